#pragma once
// Image lists: a row of same-sized images with transparency, drawn by
// index, normal or disabled (embossed in the 3-D colours), and the change
// links through which controls that show them hear of changes.

#include "platform/core/Classes.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

#include <functional>
#include <vector>

class TCustomImageList;

// Registered with an image list (RegisterChanges), a change link runs its
// OnChange whenever the list changes; the list clears the link's Sender
// when it is freed, and a link unregisters itself when it is freed.
class TChangeLink : public TObject {
    VELMIRA_CLASS(TChangeLink, TObject)

public:
    TChangeLink() = default;
    ~TChangeLink() override;

    TCustomImageList* GetSender() const { return FSender; }
    void SetSender(TCustomImageList* value) { FSender = value; }
    virtual void Change();

    std::function<void(TObject*)> OnChange;

private:
    TCustomImageList* FSender = nullptr;
};

class TCustomImageList : public TComponent {
    VELMIRA_CLASS(TCustomImageList, TComponent)

public:
    // 16 x 16, empty.
    explicit TCustomImageList(TComponent* owner);
    ~TCustomImageList() override;

    int32_t GetWidth() const { return FWidth; }
    int32_t GetHeight() const { return FHeight; }
    // A new size empties the list; sizes below 1 raise EInvalidOperation.
    void SetWidth(int32_t value) { SetSize(value, FHeight); }
    void SetHeight(int32_t value) { SetSize(FWidth, value); }
    void SetSize(int32_t width, int32_t height);
    int32_t GetCount() const { return static_cast<int32_t>(FImages.size()); }

    // Cuts the bitmap into images of the list's width, left to right (a
    // taller bitmap is cut at the list's height, a shorter one left
    // transparent below), and appends them; answers the index of the first.
    // Where the mask (a bitmap of the same size) is white the images are
    // transparent; without a mask a 32-bit bitmap with alpha keeps its alpha
    // and any other is opaque. EInvalidOperation for a null bitmap or one
    // narrower than an image.
    int32_t Add(TBitmap* image, TBitmap* mask);
    // The same, transparent where the pixels have maskColor (clDefault: the
    // bitmap's transparent colour).
    int32_t AddMasked(TBitmap* image, TColor maskColor);
    // EListError for an index outside the list.
    void Delete(int32_t index);
    void Clear();
    // Copies image index into the bitmap (32 bits, alpha defined); false for
    // an index outside the list.
    bool GetBitmap(int32_t index, TBitmap* image) const;

    // Draws image index with its top-left corner at (x, y); disabled, the
    // image's opaque pixels that are not white are drawn embossed: once in
    // the button-highlight colour one pixel right and down, then in the
    // button-shadow colour. An index outside the list draws nothing.
    void Draw(TCanvas& canvas, int32_t x, int32_t y, int32_t index, bool enabled = true) const;

    void RegisterChanges(TChangeLink* link);
    void UnRegisterChanges(TChangeLink* link);

    std::function<void(TObject*)> OnChange;

protected:
    // Runs OnChange and the change links.
    virtual void Change();

private:
    int32_t AddCells(const TDib& pixels, const std::function<uint8_t(int32_t, int32_t)>& alphaAt);

    int32_t FWidth = 16;
    int32_t FHeight = 16;
    // Each image premultiplied, 32 bits.
    std::vector<TDib> FImages;
    std::vector<TChangeLink*> FLinks;
};

class TImageList : public TCustomImageList {
    VELMIRA_CLASS(TImageList, TCustomImageList)

public:
    using TCustomImageList::TCustomImageList;
};
