#pragma once
// A small picture of every generated page in a vertical strip beside the
// preview's pages; clicking one shows its page. Each page is rendered once,
// through a graphics device of its own, into the strip the paint box paints
// from. The strip is kept in bands of bitmaps, allocated as thumbnails reach
// them: a bitmap cannot hold the rows of a long report, and a new page never
// copies what is drawn already. Thumbnails arrive with the pages the viewer receives during
// generation, or are made again from the continuous viewer's page cache.
// The thumbnail of the page the viewer shows is framed as selected and kept
// in the strip's view while the pages move.

#include "report/foundation/ppCollectionBase.h"
#include "report/preview/ppScrollBox.h"

#include <memory>
#include <vector>

class TBitmap;
class TCanvas;
class TPaintBox;
class TppCommunicator;
class TppPage;
class TppViewer;

class TppThumbnailInfo : public TObject {
    VELMIRA_CLASS(TppThumbnailInfo, TObject)

public:
    TppThumbnailInfo() = default;

    int32_t GetPageNo() const { return FPageNo; }
    void SetPageNo(int32_t aValue) { FPageNo = aValue; }
    int32_t GetLeft() const { return FLeft; }
    void SetLeft(int32_t aValue) { FLeft = aValue; }
    int32_t GetTop() const { return FTop; }
    void SetTop(int32_t aValue) { FTop = aValue; }
    int32_t GetWidth() const { return FWidth; }
    void SetWidth(int32_t aValue) { FWidth = aValue; }
    int32_t GetHeight() const { return FHeight; }
    void SetHeight(int32_t aValue) { FHeight = aValue; }
    virtual int32_t GetRight() const { return FLeft + FWidth; }
    virtual int32_t GetBottom() const { return FTop + FHeight; }
    // Edges included.
    bool InBounds(const TPoint& aPoint) const;

private:
    int32_t FPageNo = 0;
    int32_t FLeft = 0;
    int32_t FTop = 0;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
};

// The thumbnails' rectangles; entry n belongs to page n (1-based).
class TppThumbnailInfoCollection : public TppCollectionBase {
    VELMIRA_CLASS(TppThumbnailInfoCollection, TppCollectionBase)

public:
    TppThumbnailInfoCollection();

    // Appended only while the collection holds fewer entries than the
    // entry's page number (an existing page keeps its entry); the
    // collection frees an entry it does not take.
    void Add(std::unique_ptr<TppThumbnailInfo> aThumbnailInfo);
    TppThumbnailInfo* Add();
    void Delete(int32_t aThumbnailNo);
    TppThumbnailInfo* GetThumbs(int32_t aIndex) const;
    // The page of the last entry containing the point, 0 for none.
    int32_t PageForPos(const TPoint& aPoint) const;
};

class TppThumbnailViewer : public TppScrollBox {
    VELMIRA_CLASS(TppThumbnailViewer, TppScrollBox)

public:
    explicit TppThumbnailViewer(TComponent* aOwner);
    ~TppThumbnailViewer() override;

    // Renders every page generated so far.
    void Generate();
    // Centres the strip in the paint box.
    void Redraw();
    void Reset();

    TppViewer* GetViewer() const { return FViewer; }
    virtual void SetViewer(TppViewer* aValue);
    bool GetAutoGenerate() const { return FAutoGenerate; }
    virtual void SetAutoGenerate(bool aValue);
    bool GetAutoFit() const { return FAutoFit; }
    virtual void SetAutoFit(bool aValue) { FAutoFit = aValue; }
    int32_t GetDeadSpace() const { return FDeadSpace; }
    // Rebuilds the strip from the page cache on a change.
    virtual void SetDeadSpace(int32_t aValue);
    bool GetThumbnailsVisible() const { return GetVisible(); }
    void SetThumbnailsVisible(bool aValue);
    TPaintBox* GetPaintBox() const { return FPaintBox; }
    TppThumbnailInfoCollection* GetThumbnailCollection() const { return FThumbnailCollection.get(); }
    // Rows of the strip that hold bitmaps; the rest shows the background.
    int32_t GetStripHeight() const;
    // Copies the strip's aSource to aCanvas with its top left at aDest.
    void CopyStrip(const TRect& aSource, TCanvas& aCanvas, const TPoint& aDest) const;
    int32_t GetSpaceUsed() const { return FSpaceUsed; }
    bool GetGenerationComplete() const { return FGenerationComplete; }
    // The page whose thumbnail is framed: the viewer's page in view.
    int32_t GetSelectedPageNo() const { return FSelectedPageNo; }

    // The handlers on the viewer's multicast events.
    void PageReceiveEvent(TObject* Sender, TObject* aParameters);
    void EndGenerateEvent(TObject* Sender, TObject* aParameters);

protected:
    virtual double CalculateScale(TppPage* aPage);
    virtual void AddThumbnail(TBitmap* aBitmap, int32_t aPageNo);
    virtual std::unique_ptr<TBitmap> ThumbnailFromCache(int32_t aPageNo);
    virtual std::unique_ptr<TBitmap> RenderThumbnail(TppPage* aPage);

    void Notification(TComponent* aComponent, TOperation aOperation) override;
    void Resize() override;

private:
    // Dead space that leaves room for a picture: from 0 to less than half
    // the strip's width. Any other keeps the thumbnails empty.
    bool DeadSpaceUsable() const;
    int32_t StartPos() const { return DeadSpaceUsable() ? FDeadSpace : 0; }
    void Relayout();
    void ClearStrip();
    std::unique_ptr<TBitmap> NewBand(int32_t aWidth) const;
    void EnsureStripHeight(int32_t aHeight);
    void DrawOnStrip(int32_t aLeft, int32_t aTop, TBitmap* aBitmap);
    void PaintBoxPaint();
    void PaintBoxClick();
    void PaintBoxMouseMove(int32_t X, int32_t Y);
    void HookViewer(bool aHook);
    void SelectPage(int32_t aPageNo);
    // The selected thumbnail with its frame, in paint-box coordinates; empty
    // while the page has no picture.
    TRect SelectionFrame() const;
    void ScrollSelectionInView();

    bool FAutoGenerate = false;
    bool FAutoFit = false;
    TColor FColor = clBtnShadow;
    int32_t FCurrentPos = 0;
    TPaintBox* FPaintBox = nullptr;
    TppViewer* FViewer = nullptr;
    std::vector<std::unique_ptr<TBitmap>> FBands;
    int32_t FStripWidth = 0;
    std::unique_ptr<TppThumbnailInfoCollection> FThumbnailCollection;
    int32_t FSpaceUsed = 0;
    int32_t FDeadSpace = 30;
    int32_t FInitialWidth = 0;
    bool FGenerationComplete = false;
    int32_t FSelectedPageNo = 0;
    // Hears the viewer's page changes.
    std::unique_ptr<TppCommunicator> FPageListener;
};
