#pragma once
// Image lists: a row of same-sized images with transparency, drawn by
// index, normal or disabled (embossed in the 3-D colours), and the change
// links through which controls that show them hear of changes.

#include "platform/core/Classes.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/ImageCodecs.h"

#include <functional>
#include <memory>
#include <vector>

class QWidget;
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

VELMIRA_ENUM(TDrawingStyle, uint8_t, dsFocus, dsSelected, dsNormal, dsTransparent)
VELMIRA_ENUM(TImageType, uint8_t, itImage, itMask)
VELMIRA_ENUM(TColorDepth, uint8_t, cdDeviceDependent, cd4Bit, cd8Bit, cd16Bit, cd24Bit, cd32Bit)
VELMIRA_ENUM(TResType, uint8_t, rtBitmap, rtCursor, rtIcon)
VELMIRA_ENUM(TLoadResource, uint8_t, lrDefaultColor, lrDefaultSize, lrFromFile, lrMap3DColors, lrTransparent,
             lrMonoChrome)
using TLoadResources = TSet<TLoadResource, 8>;

// The draw styles of an image list's drawing hook.
constexpr uint32_t ILD_NORMAL = 0x0, ILD_TRANSPARENT = 0x1, ILD_FOCUS = 0x2, ILD_SELECTED = 0x4, ILD_MASK = 0x10;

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
    // The icon at the list's size with its transparency; -1 for none or an
    // empty icon.
    int32_t AddIcon(TIcon* icon);

    // Replaces the list by the images of a bitmap, icon or cursor: from the
    // program's named resources, or from the file the name gives with
    // lrFromFile. A bitmap is cut into images `width` wide and as high as
    // itself, transparent where it has maskColor (clNone: opaque; clDefault:
    // the colour of its top-left pixel); an icon or cursor is one image.
    // lrTransparent turns the top-left pixel's colour into the window colour,
    // lrMap3DColors the three greys into the 3-D colours, lrMonoChrome the
    // picture into black and white. False, and the list unchanged, when
    // nothing can be read. Modules do not exist here: every instance is the
    // program, and a numeric identifier names the resource "#<id>".
    bool GetInstRes(uintptr_t instance, TResType resType, const QString& name, int32_t width,
                    TLoadResources loadFlags, TColor maskColor);
    bool GetInstRes(uintptr_t instance, TResType resType, uint32_t resId, int32_t width, TLoadResources loadFlags,
                    TColor maskColor);
    bool GetResource(TResType resType, const QString& name, int32_t width, TLoadResources loadFlags,
                     TColor maskColor);
    // The forms at the list's own width.
    bool ResourceLoad(TResType resType, const QString& name, TColor maskColor);
    bool ResInstLoad(uintptr_t instance, TResType resType, const QString& name, TColor maskColor);
    bool FileLoad(TResType resType, const QString& name, TColor maskColor);
    // EListError for an index outside the list.
    void Delete(int32_t index);
    void Clear();
    // Copies image index into the bitmap (32 bits, alpha defined); false for
    // an index outside the list.
    bool GetBitmap(int32_t index, TBitmap* image) const;

    // The image's mask (1 bit, the list's size): white where the image is
    // transparent; false for an index outside the list.
    bool GetMask(int32_t index, TBitmap* mask) const;
    // Exchanges two neighbouring images, as the platform's copy with the
    // swap flag does; EListError for an index outside the list.
    void Swap(int32_t index1, int32_t index2);

    // Draws image index with its top-left corner at (x, y) through DoDraw,
    // with the draw style of DrawingStyle and ImageType. An index outside the
    // list draws nothing.
    void Draw(TCanvas& canvas, int32_t x, int32_t y, int32_t index, bool enabled = true) const;
    // ILD_* flags of DrawingStyle or'ed with those of ImageType.
    uint32_t DrawStyleFlags() const;

    // Published settings of the list. The colour depth only names how the
    // platform kept the images; here every image is kept in 32 bits.
    TColor GetBkColor() const { return FBkColor; }
    void SetBkColor(TColor value) { FBkColor = value; }
    TColor GetBlendColor() const { return FBlendColor; }
    void SetBlendColor(TColor value) { FBlendColor = value; }
    TColorDepth GetColorDepth() const { return FColorDepth; }
    void SetColorDepth(TColorDepth value) { FColorDepth = value; }
    TDrawingStyle GetDrawingStyle() const { return FDrawingStyle; }
    void SetDrawingStyle(TDrawingStyle value) { FDrawingStyle = value; }
    TImageType GetImageType() const { return FImageType; }
    void SetImageType(TImageType value) { FImageType = value; }
    bool GetShareImages() const { return FShareImages; }
    void SetShareImages(bool value) { FShareImages = value; }
    // Bits per pixel of the images kept.
    int32_t ImageBitsPerPixel() const { return 32; }

    // The legacy "Bitmap" property holds the platform's own image-list
    // stream (ImageListStream), read through ReadData. It is never written.
    void DefineProperties(TFiler* filer) override;

    void RegisterChanges(TChangeLink* link);
    void UnRegisterChanges(TChangeLink* link);

    std::function<void(TObject*)> OnChange;

protected:
    // Replaces the list by the images of the platform's image-list stream:
    // their size, background colour and images, each transparent where its
    // mask is white, or with its own alpha in a 32-bit list without masks.
    // EReadError naming the list, and the list unchanged, for a stream that
    // is cut short or does not hold together.
    virtual void ReadData(TStream& stream);
    // Runs OnChange and the change links.
    virtual void Change();
    // Draws one image (index valid) with the ILD_* style: the image blended
    // at (x, y), or with ILD_MASK its mask in black on white. Disabled, the
    // image's opaque pixels that are not white are drawn embossed: once in
    // the button-highlight colour one pixel right and down, then in the
    // button-shadow colour.
    virtual void DoDraw(int32_t index, TCanvas& canvas, int32_t x, int32_t y, uint32_t style, bool enabled) const;

private:
    int32_t AddCells(const TDib& pixels, const std::function<uint8_t(int32_t, int32_t)>& alphaAt);

    int32_t FWidth = 16;
    int32_t FHeight = 16;
    // Each image premultiplied, 32 bits.
    std::vector<TDib> FImages;
    std::vector<TChangeLink*> FLinks;
    TColor FBkColor = clNone;
    TColor FBlendColor = clNone;
    TColorDepth FColorDepth = cdDeviceDependent;
    TDrawingStyle FDrawingStyle = dsNormal;
    TImageType FImageType = itImage;
    bool FShareImages = false;
};

class TImageList : public TCustomImageList {
    VELMIRA_CLASS(TImageList, TCustomImageList)

public:
    using TCustomImageList::TCustomImageList;
};

class TDragImageWindow;

// The list a drag between controls shows its image with: one image of the
// list follows the pointer in a window of its own above every other, with
// the image's hot spot under the pointer. The window lets the pointer
// through and, where the desktop composes, lets what lies below show
// through the image's transparent pixels (elsewhere those are cut away).
class TDragImageList : public TCustomImageList {
    VELMIRA_CLASS(TDragImageList, TCustomImageList)

public:
    explicit TDragImageList(TComponent* owner);
    ~TDragImageList() override;

    // The image dragged and its hot spot (in the image); false, nothing
    // changed, for an index outside the list.
    bool SetDragImage(int32_t index, int32_t hotSpotX, int32_t hotSpotY);
    int32_t GetDragImageIndex() const { return FDragIndex; }
    TPoint GetHotSpot() const { return FHotSpot; }
    // Shows the image with its hot spot at the screen point; false when the
    // image to drag is not in the list. A drag already under way moves.
    bool BeginDrag(const TPoint& screen);
    // Moves the image's hot spot to the screen point.
    bool DragMove(const TPoint& screen);
    // Hides and shows the image of the drag under way, which keeps its place.
    void HideDragImage();
    void ShowDragImage();
    // The image goes; false when no drag was under way.
    bool EndDrag();
    bool GetDragging() const;
    // The window that shows the image while dragging; null otherwise.
    QWidget* DragWindow() const;

private:
    std::unique_ptr<TDragImageWindow> FDragWindow;
    int32_t FDragIndex = 0;
    TPoint FHotSpot;
};
