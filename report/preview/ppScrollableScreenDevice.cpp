/*
 * Prints nothing itself: the print job's end arms a timer, the timer hands the report to the
 * threaded page cache, and the cache's callbacks drive the rest. Pages that come in go to the
 * grid, which lays them out, then to the renderer and the page control. A jump to a page not yet
 * stored is parked in the page control's navigating flag, FNavigateTo and FWaitForLastPage, and is
 * finished when a suitable page arrives or the run ends. While the renderer is marked as
 * generating, zooming is held off and a new print job keeps the stored pages.
 */
#include "report/preview/ppScrollableScreenDevice.h"

#include "platform/rtl/Threads.h"
#include "platform/ui/ExtCtrls.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppProd.h"
#include "report/foundation/ppUtils.h"
#include "report/preview/ppPageControl.h"
#include "report/preview/ppPageGrid.h"
#include "report/preview/ppPageRenderer.h"
#include "report/preview/ppScrollBox.h"
#include "report/preview/ppThreadedPageCache.h"
#include "report/preview/ppViewr.h"

#include <cmath>

VELMIRA_CLASS_INFO(TppScrollableScreenDevice, table)
{
    // The constructor finds this method by its name through MethodAddress, so the two strings must
    // stay the same.
    table.Method("GridGenerated", &TppScrollableScreenDevice::GridGenerated);
}

TppScrollableScreenDevice::TppScrollableScreenDevice(TComponent* aOwner) : TppCustomScreenDevice(aOwner)
{
    if (!GetViewer())
        throw EPrintError(QStringLiteral("TppScrollableScreenDevice.Create: the continuous screen device shows "
                                         "its pages in a viewer, which must own it"));
    // The objects are built from the cache upwards because each later one is handed raw pointers
    // to those before it; the destructor releases them in the opposite order.
    FPageCache = std::make_unique<TppThreadedPageCache>();
    FPageCache->OnGenerateStart = [this](TObject*) { GenerateStart(); };
    FPageCache->OnGenerateComplete = [this](TObject*) { GenerateComplete(); };
    FPageCache->OnGenerateCancel = [this](TObject*) { GenerateCancel(); };
    FPageCache->OnPageReceive = [this](TObject*, TObject* aPage) { PageReceived(static_cast<TppPage*>(aPage)); };
    FPageGrid = std::make_unique<TppPageGrid>(FPageCache.get(), GetViewer());
    FPageGrid->GetmcGenerate()->AddNotify({this, MethodAddress(QStringLiteral("GridGenerated"))});
    FPageRenderer = std::make_unique<TppPageRenderer>(FPageCache.get(), FPageGrid.get(), GetViewer());
    FPageControl =
        std::make_unique<TppPageControl>(FPageGrid.get(), FPageRenderer.get(), FPageCache.get(), GetViewer());
    SetPageSetting(psNone);
    FThreadedRequestTimer = std::make_unique<TTimer>(nullptr);
    // Idle until EndJob enables it. The interval of 1 starts the request almost at once, yet from
    // the timer's own call and not from inside EndJob.
    FThreadedRequestTimer->SetEnabled(false);
    FThreadedRequestTimer->SetInterval(1);
    FThreadedRequestTimer->OnTimer = [this](TObject*) { StartThreadedRequest(); };
    // The current set is read, extended and written back, so events the base class asked for stay
    // in it.
    TppEvents events = GetEventNotifies();
    for (int32_t id : {ppevNoData, ppevPageChange, ppevViewerPaint, ppevCodeModuleDestroy})
        events.Include(static_cast<uint8_t>(id));
    SetEventNotifies(events);
}

TppScrollableScreenDevice::~TppScrollableScreenDevice()
{
    // The page control points at the other three objects and the renderer at the grid and the
    // cache, so the users go before what they use.
    FPageControl.reset();
    FPageRenderer.reset();
    // The grid's notification refers to this device, so it is withdrawn while the grid still
    // exists.
    FPageGrid->GetmcGenerate()->RemoveNotify(this);
    FPageGrid.reset();
    // Stops the worker without calling back here and deletes the page files.
    FPageCache.reset();
    FThreadedRequestTimer.reset();
}

TppProducer* TppScrollableScreenDevice::Report() const
{
    return GetViewer()->GetReport();
}

bool TppScrollableScreenDevice::TwoUp() const
{
    return FPageDisplay == pdTwoUp || FPageDisplay == pdContinuousTwoUp;
}

bool TppScrollableScreenDevice::GetPageCacheBusy() const
{
    return FPageCache->GetBusy();
}

// ---------------------------------------------------------------------------
// The print job

void TppScrollableScreenDevice::StartJob()
{
    TppCustomScreenDevice::StartJob();
    // A regeneration from a given page keeps the pages before it, so nothing is cleared while the
    // renderer is marked as generating.
    if (!FPageRenderer->GetGenerating()) {
        FPageCache->Clear();
        FPageGrid->Clear();
        FPageRenderer->ClearPageInfo();
    }
    FNoDataReport = false;
    // GenerateCancel hides the paint box when a run ends without a page; a new job brings it back.
    if (TppScrollablePaintBox* box = GetViewer()->GetScrollablePaintBox())
        box->SetVisible(true);
    SetStatus(ppLoadStr(2));
}

void TppScrollableScreenDevice::EndJob()
{
    // A job that ends on another thread arms no timer, so only a job of the main thread leads to a
    // new request.
    TppCustomScreenDevice::EndJob();
    // The pages come from the worker, handed over once this job is done.
    if (TThread::IsMainThread())
        FThreadedRequestTimer->SetEnabled(true);
}

void TppScrollableScreenDevice::StartThreadedRequest()
{
    // Disabled first, which makes the timer fire once per print job.
    FThreadedRequestTimer->SetEnabled(false);
    if (!Report())
        return;
    // These are reset only here. Requests started later by GotoPage, LastPage or ResetFromPageNo
    // leave the two first-page flags as they are, so their pages are added without initialising
    // the page control again.
    FFirstPageReceived = false;
    FFirstFinal = false;
    FPagesReceived = 0;
    FNoDataReport = false;
    // An increment of 0 means no limit: the call without a page count is the one LastPage also
    // uses to run to the end of the report.
    if (GetViewer()->GetPageIncrement() == 0)
        FPageCache->GeneratePages(Report());
    else
        FPageCache->GeneratePages(Report(), GetViewer()->GetPageIncrement());
}

void TppScrollableScreenDevice::CancelJob()
{
    // GenerateCancel ends here as well, so the cache may be told to cancel when its run has
    // already been cancelled.
    FPageCache->Cancel();
    TppCustomScreenDevice::CancelJob();
}

void TppScrollableScreenDevice::Cancel()
{
    EndNavigation();
    // Without a request running, the print job before the first one runs:
    // the report stops, and the run is over all the same, so the request
    // that job would hand to the worker never starts.
    const bool requesting = FPageCache->GetBusy();
    FPageCache->Cancel();
    if (!requesting)
        TppCustomScreenDevice::Cancel();
}

void TppScrollableScreenDevice::StopGeneration()
{
    // Goes first so that a request still waiting on the timer cannot start on a report that is
    // about to be destroyed.
    FThreadedRequestTimer->SetEnabled(false);
    EndNavigation();
    FPageCache->Stop();
    FPageRenderer->SetGenerating(false);
}

void TppScrollableScreenDevice::Reset()
{
    FPageCache->Clear();
    FPageGrid->Clear();
    FPageRenderer->Reset();
    // FindClickableDrawCommand recognises the page it holds by number alone, so a page kept over
    // the reset would answer for a new page of the same number.
    FCursorPage.reset();
    TppCustomScreenDevice::Reset();
    SetPageSetting(psNone);
    GetViewer()->RefreshPage();
}

// Makes the report again from one page onwards. For page 5 the count of received pages drops to 4,
// so the new page 5 raises it to 5 again; 0 or a negative number counts as page 1.
void TppScrollableScreenDevice::ResetFromPageNo(int32_t aPageNo)
{
    const int32_t pageNo = std::max(aPageNo, 1);
    FPageRenderer->Reset();
    FCursorPage.reset();
    FPageCache->ClearFromPageNo(pageNo);
    FPagesReceived = pageNo - 1;
    // From here StartJob clears nothing and CalculateZoom returns at once. GenerateComplete,
    // GenerateCancel and StopGeneration lift the mark again.
    FPageRenderer->SetGenerating(true);
    // Only final pages while regenerating: the earlier ones stay as they were.
    FPageCache->SetFinalPagesOnly(true);
    FPageCache->GeneratePages(Report(), GetViewer()->GetPageIncrement(), GetPageRequest()->GetExpansionKey(),
                              GetPageRequest()->GetDrawCommandClickIndex());
}

// ---------------------------------------------------------------------------
// What the device shows

bool TppScrollableScreenDevice::Draw(TppDrawCommand* aDrawCommand)
{
    FPageRenderer->DrawCommand(aDrawCommand);
    return true;
}

TppPage* TppScrollableScreenDevice::GetPage() const
{
    // Prefers the page the renderer counts as current, then the first page in view, and falls back
    // to the base class when none is in view. The renderer owns the viewed pages, so the pointer
    // must not be kept once they are cleared.
    const auto& pages = FPageRenderer->GetPagesViewed();
    for (const auto& page : pages)
        if (page->GetAbsolutePageNo() == FPageRenderer->GetRelativePageNo())
            return page.get();
    return pages.empty() ? TppCustomScreenDevice::GetPage() : pages.front().get();
}

// The pointers are borrowed from the renderer's list of viewed pages and last no longer than that
// list does.
std::vector<TppPage*> TppScrollableScreenDevice::GetPages() const
{
    std::vector<TppPage*> pages;
    for (const auto& page : FPageRenderer->GetPagesViewed())
        pages.push_back(page.get());
    return pages;
}

TBitmap* TppScrollableScreenDevice::GetPageImage() const
{
    return FPageRenderer->GetPageImage();
}

int32_t TppScrollableScreenDevice::GetAbsolutePageNo() const
{
    return FPageRenderer->GetRelativePageNo();
}

int32_t TppScrollableScreenDevice::GetDeadSpace() const
{
    return FPageRenderer->GetDeadSpace();
}

void TppScrollableScreenDevice::SetDeadSpace(int32_t aValue)
{
    FPageRenderer->SetDeadSpace(aValue);
}

void TppScrollableScreenDevice::SetScale(double aValue)
{
    TppCustomScreenDevice::SetScale(aValue);
    FPageControl->SetScale(aValue);
}

void TppScrollableScreenDevice::BeforeRenderPage()
{
    // PageReceived and ShowNoDataPage call this before they initialise the page control, so that
    // the device's canvas is the one of the renderer's image.
    SetCanvas(GetPageImage()->GetCanvas());
}

void TppScrollableScreenDevice::RenderPage()
{
    BeforeRenderPage();
    // Cleared before the update so that the pages are drawn afresh and not taken from kept
    // pictures.
    FPageRenderer->ClearPageImageCache();
    FPageRenderer->UpdateImage();
    FPageControl->RefreshScrollBars();
}

void TppScrollableScreenDevice::UpdateScrollBars()
{
    FPageControl->RefreshScrollBars();
}

int32_t TppScrollableScreenDevice::PagesGenerated() const
{
    return FPageCache->GetPageCount();
}

bool TppScrollableScreenDevice::LastPageGenerated() const
{
    return FPageCache->GetLastPageReceived();
}

std::unique_ptr<TppPage> TppScrollableScreenDevice::PageFromCache(int32_t aPageNo)
{
    return FPageCache->GetPage(aPageNo);
}

void TppScrollableScreenDevice::SetPageDisplay(TppPageDisplayType aValue)
{
    if (FPageCache->GetPageCount() == 1)
        return;
    // Kept here as well as in the page control because TwoUp reads it to choose the step of
    // NextPage and PriorPage.
    FPageDisplay = aValue;
    FPageControl->SetPageDisplay(aValue);
}

void TppScrollableScreenDevice::GridGenerated(TObject*, TObject*)
{
    // The zoom is worked out from the grid's width and row height, so a newly made grid needs a
    // new one.
    CalculateZoom();
}

// Derives the percentage from the viewer's zoom setting and applies it through SetScale. Example
// for page width: a grid 800 wide with a dead space of 10 on both sides makes 820; across 1000
// that is a factor of 1.2195, cut to 121 percent, and the scale becomes 1.21.
void TppScrollableScreenDevice::CalculateZoom(bool aRefresh)
{
    if (FPageRenderer->GetGenerating() || FPageGrid->GetPageCount() == 0)
        return;
    TppViewer* viewer = GetViewer();
    const int32_t dead = FPageRenderer->GetDeadSpace();
    // The page's own size, unscaled.
    FPageGrid->SetUseScale(false);
    const TppPageInfo info = FPageGrid->GetPageInfo(FPageRenderer->GetRelativePageNo());
    const double width = FPageGrid->GetWidth() + 2.0 * dead;
    const double height = FPageGrid->ScaledRowHeight(info.RowNo) + 2.0 * dead;
    FPageGrid->SetUseScale(true);
    const double across = FPageGrid->Continuous() && FPageGrid->GetPageCount() > 1 ? viewer->GetViewableWidth()
                                                                                    : viewer->GetWidth();
    double factor = 1;
    switch (viewer->GetZoomSetting()) {
    case zsWholePage:
        // The smaller ratio wins, so the page fits in both directions: 1.2 across and 0.8 down
        // gives 0.8.
        factor = std::min(across / width, viewer->GetHeight() / height);
        break;
    case zsPageWidth:
        factor = across / width;
        break;
    case zsPercentage:
        factor = viewer->GetZoomPercentage() / 100.0;
        break;
    case zs100Percent:
        break;
    }
    const double percent = factor * 100;
    // Cutting the fraction off keeps a fitted page from growing past its space, and the scale is
    // taken from the whole number so that the two agree.
    SetCalculatedZoom(static_cast<int32_t>(std::trunc(percent)));
    // Must be set before SetScale, which passes the new scale on to the page control.
    FPageControl->SetScaleRefresh(aRefresh);
    SetScale(GetCalculatedZoom() / 100.0);
}

// ---------------------------------------------------------------------------
// Pages from the worker

void TppScrollableScreenDevice::PageReceived(TppPage* aPage)
{
    // Preliminary pages set the status only until the first final page has come; after that only
    // final pages do.
    if (aPage->GetFinal())
        SetStatus(aPage->GetAbsolutePageNo() < aPage->GetAbsolutePageCount()
                      ? ppFmtLoadStr(10, {aPage->GetAbsolutePageNo(), aPage->GetAbsolutePageCount(),
                                          aPage->GetDocumentName()})
                      : ppFmtLoadStr(2006, {aPage->GetAbsolutePageNo(), aPage->GetDocumentName()}));
    else if (!FFirstFinal)
        SetStatus(ppFmtLoadStr(4, {aPage->GetAbsolutePageNo(), aPage->GetDocumentName()}));
    // A page marked as calculation moves the status on but never enters the grid or the view.
    if (aPage->GetCalculation())
        return;
    TppViewer* viewer = GetViewer();
    const TppScreenInfo& current = FPageRenderer->GetCurrentScreenInfo();
    // The page must be in the grid before the grid is asked which pages fall inside the viewer's
    // rectangle at the current scroll position.
    FPageGrid->AddPage(aPage);
    TppScreenInfo screen;
    FPageGrid->GetScreenInfo(current.PosX, current.PosY, viewer->GetWidth(), viewer->GetHeight(), screen);
    const bool visible = screen.Shows(aPage->GetAbsolutePageNo());
    if (visible)
        CalculateZoom();
    if (!FFirstFinal) {
        if (aPage->GetFinal()) {
            // The final pages take the place of the preliminary ones, and
            // so do their pictures.
            FPageRenderer->ClearPagesViewed();
            FPageRenderer->ClearPageImageCache();
            FFirstFinal = true;
        }
        // The page control is initialised once per timer request, with the first page that enters
        // the grid, be it preliminary or final.
        if (!FFirstPageReceived) {
            FFirstPageReceived = true;
            BeforeRenderPage();
            FPageControl->Init();
        }
    }
    if (visible) {
        FPageRenderer->UpdateImage();
        viewer->DoOnPageChange();
    }
    // Counts each page number once, though it may arrive as a preliminary and again as a final
    // page: 1, 2, 3 followed by 1, 2, 3 leaves the count at 3.
    if (FPagesReceived < aPage->GetAbsolutePageNo())
        ++FPagesReceived;
    FPageControl->RefreshScrollBars();
    // Comes after the page is in the grid and the scroll bars know of it, because it may scroll
    // straight to the wanted page.
    CompleteNavigation(aPage);
    viewer->DoOnPageReceive(aPage);
}

// Runs for each page added to the grid and performs a parked jump once enough pages are there. A
// wait for the last page ends only when the cache has received it.
void TppScrollableScreenDevice::CompleteNavigation(TppPage* aPage)
{
    if (!FPageControl->GetNavigating())
        return;
    const bool last = FPageCache->GetLastPageReceived();
    const int32_t onScreen = FPageRenderer->GetCurrentScreenInfo().PageCount();
    if (FWaitForLastPage) {
        if (!last)
            return;
        EndNavigation();
        FPageControl->GotoPage(FPagesReceived);
        return;
    }
    // Matches the number of pages GotoPage orders. With 4 pages stored, 2 on screen and page 10
    // wanted, it asks for 2 + 10 - 4 = 8 pages, 5 to 12, and the jump happens when page 12
    // arrives, or earlier with the report's last page.
    if (aPage->GetAbsolutePageNo() != FNavigateTo + onScreen && !last)
        return;
    EndNavigation();
    // If the report ended at page 7 when page 10 was wanted, the jump goes to 7. EndNavigation
    // leaves FNavigateTo alone, so it can still be read here.
    FPageControl->GotoPage(std::min(FNavigateTo, FPageCache->GetPageCount()));
}

void TppScrollableScreenDevice::EndNavigation()
{
    FPageControl->SetNavigating(false);
    FWaitForLastPage = false;
}

void TppScrollableScreenDevice::RetryNavigation()
{
    if (!FPageControl->GetNavigating())
        return;
    // Saved because EndNavigation clears it, and EndNavigation has to come first because GotoPage
    // and LastPage return at once while the navigating flag is set.
    const bool toLast = FWaitForLastPage;
    EndNavigation();
    if (toLast)
        LastPage();
    else
        GotoPage(FNavigateTo);
}

void TppScrollableScreenDevice::GenerateStart()
{
    GetViewer()->DoOnPrintStateChange();
}

void TppScrollableScreenDevice::GenerateComplete()
{
    // Lifted before the navigation is retried and the status is set, so that zooming works again
    // for what follows.
    FPageRenderer->SetGenerating(false);
    FPageCache->SetFinalPagesOnly(false);
    RetryNavigation();
    // A regenerated report can be shorter than before: with page 8 in view and only 6 pages made,
    // the view moves to the last page.
    if (FPageCache->GetPageCount() < FPageRenderer->GetRelativePageNo())
        LastPage();
    SetStatusForCurrentPage();
    // FNoDataReport was set by EventNotify during the run; the report is cancelled here only if
    // the viewer is still busy.
    if (FNoDataReport && GetViewer()->GetBusy() && Report())
        Report()->Cancel();
    GetViewer()->DoOnPrintStateChange();
    SendEventNotify(this, ppevPagesGenerated, nullptr);
}

void TppScrollableScreenDevice::GenerateCancel()
{
    // A regeneration, or a jump or the last page on its way, ends with the
    // run: the jump lands on the nearest page made, as it would have on the
    // ended run, and every road moves again.
    FPageRenderer->SetGenerating(false);
    FPageCache->SetFinalPagesOnly(false);
    RetryNavigation();
    // Emptied first because SetStatusForCurrentPage leaves the text alone when there is no page to
    // name.
    SetStatus(QString());
    // What was made stays in view, and the status names it.
    SetStatusForCurrentPage();
    // With no page received and none in the grid there is nothing to show, so the paint box is
    // hidden until the next StartJob.
    if (FPagesReceived == 0 && FPageGrid->GetPageCount() == 0)
        if (TppScrollablePaintBox* box = GetViewer()->GetScrollablePaintBox())
            box->SetVisible(false);
    CancelJob();
    GetViewer()->DoOnPrintStateChange();
}

void TppScrollableScreenDevice::SetStatusForCurrentPage()
{
    TppPage* page = GetPage();
    // A page number of 0 means the page has not been numbered, and the status stays as it is.
    if (!page || page->GetAbsolutePageNo() == 0)
        return;
    // Page 3 of 10 uses its own description. Page 10 of 10 is named together with the number of
    // stored pages once the last page has been received; until then only its page number text is
    // shown.
    if (page->GetAbsolutePageNo() < page->GetAbsolutePageCount())
        SetStatus(page->GetDescription());
    else if (FPageCache->GetLastPageReceived())
        SetStatus(QStringLiteral("%1 %2 %3 %4")
                      .arg(ppLoadStr(18))
                      .arg(page->GetAbsolutePageNo())
                      .arg(ppLoadStr(16))
                      .arg(FPageCache->GetPageCount()));
    else
        SetStatus(page->GetPageNoDescription());
}

// ---------------------------------------------------------------------------
// Navigation to pages that may not exist yet

void TppScrollableScreenDevice::GotoPage(int32_t aPageNo)
{
    // One jump at a time: a call made while another waits is dropped, as is a call before any page
    // is in both grid and cache.
    if (FPageControl->GetNavigating() || FPageGrid->GetPageCount() == 0 || FPageCache->GetPageCount() == 0)
        return;
    FPageControl->SetNavigating(true);
    FNavigateTo = aPageNo;
    const int32_t onScreen = FPageRenderer->GetCurrentScreenInfo().PageCount();
    const int32_t stored = FPageCache->GetPageCount();
    // A cancelled run makes no more pages: the jump ends on the last made.
    if (aPageNo > stored && (FPageCache->GetLastPageReceived() || FPageCache->GetCancelled()))
        FNavigateTo = stored;
    if (stored < FNavigateTo) {
        // The page asked and a screen's worth after it are made first; the
        // pages on screen stay scrollable and zoomable meanwhile.
        if (!FPageCache->GetBusy() && Report())
            FPageCache->GeneratePages(Report(), onScreen + FNavigateTo - stored);
        return;
    }
    FPageControl->SetNavigating(false);
    FPageControl->GotoPage(std::min(FNavigateTo, stored));
}

void TppScrollableScreenDevice::LastPage()
{
    if (FPageControl->GetNavigating() || FPageGrid->GetPageCount() == 0 || FPageCache->GetPageCount() == 0)
        return;
    // When the end is known, or the run was cancelled, this is an ordinary jump to a stored page.
    if (FPageCache->GetLastPageReceived()) {
        GotoPage(FPagesReceived);
        return;
    }
    if (FPageCache->GetCancelled()) {
        GotoPage(FPageCache->GetPageCount());
        return;
    }
    // Both flags stay set until the last page arrives or the run ends. The request carries no page
    // count, so it runs to the report's end.
    FPageControl->SetNavigating(true);
    FWaitForLastPage = true;
    if (!FPageCache->GetBusy() && Report())
        FPageCache->GeneratePages(Report());
}

// In a two-up display with 10 pages, page 9 in view already counts, since 9 + 1 reaches 10; in a
// single display only page 10 does.
bool TppScrollableScreenDevice::ShowsLastPage() const
{
    if (!FPageCache->GetLastPageReceived() && !FPageCache->GetCancelled())
        return false;
    // Two pages side by side show the last made beside the one in view.
    return GetAbsolutePageNo() + (TwoUp() ? 1 : 0) >= FPageCache->GetPageCount();
}

void TppScrollableScreenDevice::FirstPage()
{
    GotoPage(1);
}

void TppScrollableScreenDevice::NextPage()
{
    const int32_t target = FPageRenderer->GetRelativePageNo() + (TwoUp() ? 2 : 1);
    // In two-up from page 9 of 10 the target is 11, which goes to the last page. If the last page
    // is not known yet, GotoPage orders the missing pages.
    if (target > FPageCache->GetPageCount() && FPageCache->GetLastPageReceived())
        LastPage();
    else
        GotoPage(target);
}

void TppScrollableScreenDevice::PriorPage()
{
    // In two-up from page 2 the target is 0, so the first page is shown.
    const int32_t target = FPageRenderer->GetRelativePageNo() - (TwoUp() ? 2 : 1);
    if (target > 0)
        GotoPage(target);
    else
        FirstPage();
}

// ---------------------------------------------------------------------------
// Hit-testing and events

TppDrawCommand* TppScrollableScreenDevice::FindClickableDrawCommand(int32_t aX, int32_t aY)
{
    if (FPageCache->GetPageCount() == 0 || FPageGrid->GetPageCount() == 0)
        return nullptr;
    const TppScreenInfo& screen = FPageRenderer->GetCurrentScreenInfo();
    // Adding the scroll position turns a point in the viewer into a point on the whole sheet: 100
    // down with the sheet scrolled by 1500 is 1600.
    const int32_t x = aX + screen.PosX;
    const int32_t y = aY + screen.PosY;
    const TppPageInfo info = FPageGrid->GetPageInfo(x, y);
    // The page under the cursor is held between calls, so moving over one page fetches it from the
    // cache only once.
    if (!FCursorPage || FCursorPage->GetAbsolutePageNo() != info.PageNo) {
        FCursorPage.reset();
        FCursorPage = FPageCache->GetPage(info.PageNo);
    }
    if (!FCursorPage)
        return nullptr;
    const int32_t originX = FPageGrid->ScaledColumnLeft(info.ColumnNo);
    const int32_t originY = FPageGrid->ScaledRowTop(info.RowNo);
    for (int32_t i = 0; i < FCursorPage->GetClickableCount(); ++i) {
        TppDrawCommand* command = FCursorPage->GetClickable(i);
        // Scaled at each call, because the zoom may have changed since the page was fetched.
        ScaleVertices(command);
        const TRect rect(command->GetDrawLeft() + originX, command->GetDrawTop() + originY,
                         command->GetDrawRight() + originX, command->GetDrawBottom() + originY);
        // The edges count as inside, and of overlapping commands the first in the list wins. The
        // command belongs to FCursorPage and is gone once another page is fetched.
        if (command->GetClickable() && x >= rect.Left && x <= rect.Right && y >= rect.Top && y <= rect.Bottom)
            return command;
    }
    return nullptr;
}

void TppScrollableScreenDevice::ShowNoDataPage()
{
    TppProducer* report = Report();
    if (!report)
        return;
    FPageRenderer->ClearPagesViewed();
    FPageGrid->Clear();
    // Stands in for a whole report of one page, in the report's own printer setup.
    auto page = std::make_unique<TppPage>(nullptr);
    page->SetAbsolutePageNo(1);
    page->SetAbsolutePageCount(1);
    page->SetPrinterSetup(report->GetPrinterSetup());
    BeforeRenderPage();
    // The grid takes the page before the zoom is calculated, because CalculateZoom does nothing on
    // an empty grid, and before std::move hands the page to the renderer and leaves the local
    // pointer null.
    FPageGrid->AddPage(page.get());
    CalculateZoom();
    FPageRenderer->AddPageViewed(std::move(page));
    FPageControl->Init();
    FPageRenderer->UpdateImage();
}

void TppScrollableScreenDevice::EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams)
{
    TppCustomScreenDevice::EventNotify(aCommunicator, aEventID, aParams);
    TppViewer* viewer = GetViewer();
    // Only the viewer's own report counts; the same event from another sender is passed over.
    if (aEventID == ppevNoData && aCommunicator == viewer->GetReport()) {
        FNoDataReport = true;
        bool blankPage = false;
        // The request for a blank page is the fifth parameter, index 4, so at least five must be
        // present; otherwise no blank page is drawn.
        if (aParams && aParams->GetParamCount() > 4)
            aParams->GetParamValue(4, &blankPage);
        // Drawn only for a viewer still there: stopping the worker inside
        // the viewer's destruction runs what the worker posted.
        if (blankPage)
            TThread::Synchronize(nullptr, [this, viewer, life = viewer->GetLife()] {
                if (TppViewer::Lives(life, viewer))
                    ShowNoDataPage();
            });
    } else if (aEventID == ppevCodeModuleDestroy && aCommunicator == viewer->GetReport()) {
        // The report is being freed and announces it before it frees any of
        // its parts: the worker stops and lets go of it first.
        StopGeneration();
    } else if (aEventID == ppevPageChange) {
        SetStatusForCurrentPage();
    } else if (aEventID == ppevViewerPaint && FPageControl->GetScrollBarChange()) {
        // After a scroll bar change the viewer's background erasing is switched off, and clearing
        // the flag limits this to the first paint that follows.
        viewer->SetEraseBackground(false);
        FPageControl->SetScrollBarChange(false);
    }
}
