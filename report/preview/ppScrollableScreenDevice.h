#pragma once
// The continuous preview's screen device, the viewer's default. It asks the
// report for no pages in the print job on the main thread: once that job
// has ended it hands a request to the worker of its threaded page cache,
// which generates the report in increments of the viewer's PageIncrement.
// Each page that arrives is stored in the page files, added to the page
// grid and, when visible, drawn by the page renderer; the page control
// handles scrolling. The device keeps the status text, navigates to pages
// that may not have been generated yet, finds clickable commands on any
// page of the sheet, regenerates from a page after a drill-down click and
// shows a blank page for a report without data when the report asks.

#include "report/preview/ppScreenDevice.h"

#include <memory>

class TTimer;
class TppPageControl;
class TppPageGrid;
class TppPageRenderer;
class TppThreadedPageCache;

class TppScrollableScreenDevice : public TppCustomScreenDevice {
    VELMIRA_CLASS(TppScrollableScreenDevice, TppCustomScreenDevice)

public:
    explicit TppScrollableScreenDevice(TComponent* aOwner);
    ~TppScrollableScreenDevice() override;

    void StartJob() override;
    void EndJob() override;
    void CancelJob() override;
    void Reset() override;
    // Pages arrive only through the page cache.
    void ReceivePage(TppPage*) override {}
    // A command of a page on screen changed (a search highlight): measured
    // at the zoom, its page drawn again at the next update.
    bool Draw(TppDrawCommand* aDrawCommand) override;
    void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams) override;

    TppPage* GetPage() const override;
    TBitmap* GetPageImage() const override;
    int32_t GetAbsolutePageNo() const override;
    void SetScale(double aValue) override;
    void UpdatePageImageSize() override {}
    void BeforeRenderPage() override;
    void RenderPage() override;

    std::vector<TppPage*> GetPages() const override;
    int32_t GetDeadSpace() const override;
    void SetDeadSpace(int32_t aValue) override;
    void FirstPage() override;
    void LastPage() override;
    void NextPage() override;
    void PriorPage() override;
    void GotoPage(int32_t aPageNo) override;
    // The last page is in view once no more pages can come: the report's
    // last, or the last an ended run made.
    bool ShowsLastPage() const override;
    TppDrawCommand* FindClickableDrawCommand(int32_t aX, int32_t aY) override;
    void CalculateZoom(bool aRefresh) override;
    void CalculateZoom() override { CalculateZoom(true); }
    void ResetFromPageNo(int32_t aPageNo) override;
    // The worker stops at its next page and cancels the report on its own
    // thread; the report is never called from here while the worker runs it.
    void Cancel() override;
    void StopGeneration() override;
    std::unique_ptr<TppPage> PageFromCache(int32_t aPageNo) override;
    int32_t PagesGenerated() const override;
    bool LastPageGenerated() const override;

    // The blank page of a report without data, in the report's paper size.
    virtual void ShowNoDataPage();
    void UpdateScrollBars();

    bool GetPageCacheBusy() const;
    TppPageDisplayType GetPageDisplay() const { return FPageDisplay; }
    // Ignored while exactly one page is stored.
    void SetPageDisplay(TppPageDisplayType aValue);
    TppPageGrid* GetPageGrid() const { return FPageGrid.get(); }
    TppThreadedPageCache* GetPageCache() const { return FPageCache.get(); }
    TppPageRenderer* GetPageRenderer() const { return FPageRenderer.get(); }
    TppPageControl* GetPageControl() const { return FPageControl.get(); }
    bool GetNoDataReport() const { return FNoDataReport; }

    // The grid was made again.
    void GridGenerated(TObject* Sender, TObject* aParameters);

private:
    void StartThreadedRequest();
    void PageReceived(TppPage* aPage);
    void GenerateStart();
    void GenerateComplete();
    void GenerateCancel();
    void SetStatusForCurrentPage();
    void CompleteNavigation(TppPage* aPage);
    // No navigation waits any more.
    void EndNavigation();
    // A navigation still waiting when a request ends is asked again: it
    // lands on what the request made.
    void RetryNavigation();
    bool TwoUp() const;
    TppProducer* Report() const;

    std::unique_ptr<TppThreadedPageCache> FPageCache;
    std::unique_ptr<TppPageGrid> FPageGrid;
    std::unique_ptr<TppPageRenderer> FPageRenderer;
    std::unique_ptr<TppPageControl> FPageControl;
    TppPageDisplayType FPageDisplay = pdSingle;
    std::unique_ptr<TTimer> FThreadedRequestTimer;
    bool FFirstPageReceived = false;
    bool FFirstFinal = false;
    int32_t FPagesReceived = 0;
    std::unique_ptr<TppPage> FCursorPage;
    int32_t FNavigateTo = 1;
    bool FWaitForLastPage = false;
    bool FNoDataReport = false;
};
