/*
 * Turns the viewer's navigation into page requests to the publisher and draws each page that comes
 * back into an off-screen page image, which the viewer's paint box then shows. A navigation call
 * sets the wanted page on the device and asks for it; the job methods keep a copy of the old page
 * until the new one is there, and the render hooks size, fill and scale the image and then refresh
 * the viewer. Navigation shares the highest page received and a flag for a run that ended early,
 * and both hold until Reset.
 */
#include "report/preview/ppScreenDevice.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/Forms.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppProd.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUnits.h"
#include "report/preview/ppScrollBox.h"
#include "report/preview/ppScrollableScreenDevice.h"
#include "report/preview/ppViewr.h"

#include <algorithm>
#include <mutex>

namespace {

// Rounded to the nearest whole number, halves to even.
int32_t Nearest(long double aValue)
{
    return ppRoundToInt32(aValue);
}

int32_t ScreenPPI()
{
    return ppScreenPixelsPerInch();
}

} // namespace

// ---------------------------------------------------------------------------
// TppCustomScreenDevice

VELMIRA_CLASS_INFO(TppCustomScreenDevice, table) {}

TppCustomScreenDevice::TppCustomScreenDevice(TComponent* aOwner)
    : TppGraphicsDevice(aOwner), FViewer(dynamic_cast<TppViewer*>(aOwner))
{
    SetFinalPagesOnly(false);
    SetStackable(true);
    SetPageSetting(psFirstPage);
    SetPageRequested(1);
}

TppCustomScreenDevice::~TppCustomScreenDevice() = default;

std::vector<TppPage*> TppCustomScreenDevice::GetPages() const
{
    return {};
}

void TppCustomScreenDevice::SetStatus(const QString& aValue)
{
    if (!FShowStatus || aValue == GetStatus())
        return;
    // Stored before the viewer is told, so that a status handler reading GetStatus gets the new
    // text.
    TppGraphicsDevice::SetStatus(aValue);
    if (FViewer)
        FViewer->DoOnStatusChange();
    // Lets the screen show it while the main thread makes pages itself (its
    // job keeps the window from closing meanwhile). Pages that a worker
    // makes arrive from the message loop, which shows them anyway: a pump
    // there could run the free of a window closed just before, beneath the
    // handler of the window's own device, and that free waits for the
    // worker the handler answers.
    if (GetBusy() && TThread::IsMainThread() && Application())
        Application()->ProcessMessages();
}

bool TppCustomScreenDevice::ShowsFirstPage() const
{
    // Page number 0, a device that has no page yet, counts as the first as well.
    return GetPage()->GetAbsolutePageNo() <= 1;
}

bool TppCustomScreenDevice::ShowsLastPage() const
{
    return GetPage()->GetLastPage();
}

void TppCustomScreenDevice::Cancel()
{
    if (FViewer && FViewer->GetReport())
        FViewer->GetReport()->Cancel();
}

// ---------------------------------------------------------------------------
// TppScreenDevice

VELMIRA_CLASS_INFO(TppScreenDevice, table) {}

TppScreenDevice::TppScreenDevice(TComponent* aOwner) : TppCustomScreenDevice(aOwner)
{
    // Only a starting size; UpdatePageImageSize sets the real one before a page is drawn.
    if (TppViewer* viewer = GetViewer())
        GetPageImage()->SetSize(viewer->GetWidth(), viewer->GetHeight());
    TppEvents events = GetEventNotifies();
    // EventNotify acts on this event, so it has to be among those the device asks to hear.
    events.Include(static_cast<uint8_t>(ppevNoData));
    SetEventNotifies(events);
}

bool TppScreenDevice::ShowsFirstPage() const
{
    // A run that ended with no page within reach has 0 as its last page. This test and the one in
    // ShowsLastPage are then both true, so navigation stops in both directions.
    return GetPage()->GetAbsolutePageNo() == 1 || (FRunEnded && LastPageWithinReach() == 0);
}

bool TppScreenDevice::ShowsLastPage() const
{
    return GetPage()->GetLastPage() || (FRunEnded && GetPage()->GetAbsolutePageNo() >= LastPageWithinReach());
}

int32_t TppScreenDevice::LastPageWithinReach() const
{
    // A run stopped on page 5 gives 4 here, so if the device itself was shown only pages up to 3,
    // page 4 can still be reached. Without a publisher only the pages received count.
    const TppPublisher* publisher = GetPublisher();
    const int32_t beforeStop = publisher ? publisher->GetRunStop().PageNo - 1 : 0;
    return std::max(FLastPageMade, beforeStop);
}

bool TppScreenDevice::AtFirst() const
{
    return GetBusy() || ShowsFirstPage();
}

bool TppScreenDevice::AtLast() const
{
    return GetBusy() || ShowsLastPage();
}

void TppScreenDevice::Request(TppPageSettingType aSetting, int32_t aPageNo)
{
    // MakePageRequest takes no arguments, so the setting and the number must be on the device
    // before it is called.
    SetPageSetting(aSetting);
    SetPageRequested(aPageNo);
    MakePageRequest();
}

void TppScreenDevice::FirstPage()
{
    if (!AtFirst())
        Request(psFirstPage);
}

void TppScreenDevice::LastPage()
{
    if (AtLast())
        return;
    // A run that was cut short may have no last page to deliver, so the highest page within reach
    // is asked for by number instead.
    if (FRunEnded)
        GotoPage(LastPageWithinReach());
    else
        Request(psLastPage);
}

void TppScreenDevice::NextPage()
{
    if (!AtLast())
        GotoPage(GetPage()->GetAbsolutePageNo() + 1);
}

void TppScreenDevice::PriorPage()
{
    if (!AtFirst())
        GotoPage(GetPage()->GetAbsolutePageNo() - 1);
}

void TppScreenDevice::GotoPage(int32_t aPageNo)
{
    // After an ended run with 4 pages within reach, a request for page 9 becomes 4, and if page 4
    // is already in view nothing is asked for. The clamp comes before the comparison for that
    // reason.
    const int32_t pageNo = FRunEnded ? std::min(aPageNo, LastPageWithinReach()) : aPageNo;
    if (GetBusy() || pageNo == GetPage()->GetAbsolutePageNo() || (FRunEnded && pageNo < 1))
        return;
    Request(psSinglePage, pageNo);
}

TppDrawCommand* TppScreenDevice::FindClickableDrawCommand(int32_t aX, int32_t aY)
{
    TppPage* page = GetPage();
    // The search goes in list order, so where two commands overlap the one with the lower index is
    // found.
    for (int32_t i = 0; i < page->GetClickableCount(); ++i) {
        TppDrawCommand* command = page->GetClickable(i);
        if (command->GetClickable() && command->GetDrawLeft() <= aX && aX <= command->GetDrawRight() &&
            command->GetDrawTop() <= aY && aY <= command->GetDrawBottom())
            return command;
    }
    return nullptr;
}

void TppScreenDevice::ReceivePage(TppPage* aPage)
{
    // In the designer the page is dropped: it is neither counted nor passed on to be drawn.
    if (GetComponentState().Contains(csDesigning))
        return;
    // Calculation pages and non-final pages do not count, as this number limits navigation once
    // the run has ended. The maximum keeps it at 7 when the user goes back from page 7 to page 2.
    if (aPage->GetFinal() && !aPage->GetCalculation())
        FLastPageMade = std::max(FLastPageMade, aPage->GetAbsolutePageNo());
    TppCustomScreenDevice::ReceivePage(aPage);
}

// Redraws one command in the page image and copies just its rectangle to the paint box, so the
// rest of the page is not painted again. Without a viewer or paint box only the image changes.
bool TppScreenDevice::DrawUpdateable(TppDrawCommand* aDrawCommand)
{
    if (!GetCanvas())
        return true;
    // The new text paints over the old one.
    auto* text = dynamic_cast<TppDrawText*>(aDrawCommand);
    const bool transparent = text && text->GetTransparent();
    // The command belongs to the page and may be drawn again, so its transparency is put back on
    // both ways out, the exception included.
    if (transparent)
        text->SetTransparent(false);
    bool drawn = false;
    try {
        drawn = Draw(aDrawCommand);
    } catch (...) {
        if (transparent)
            text->SetTransparent(true);
        throw;
    }
    if (transparent)
        text->SetTransparent(true);
    TppViewer* viewer = GetViewer();
    if (!drawn || !viewer || !viewer->GetPaintBox())
        return drawn;
    // The flag covers just the copy and is cleared on failure too; left set, it would make the
    // viewer treat later paints as incremental.
    viewer->SetIncrementalPainting(true);
    const TppRect r = aDrawCommand->GetDrawRect();
    // One rectangle serves as source and target because the image and the paint box share the same
    // coordinates.
    const TRect rect(r.Left, r.Top, r.Right, r.Bottom);
    try {
        viewer->GetPaintBox()->GetCanvas()->CopyRect(rect, *GetPageImage()->GetCanvas(), rect);
    } catch (...) {
        viewer->SetIncrementalPainting(false);
        throw;
    }
    viewer->SetIncrementalPainting(false);
    return drawn;
}

void TppScreenDevice::EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams)
{
    TppCustomScreenDevice::EventNotify(aCommunicator, aEventID, aParams);
    if (aEventID == ppevNoData && GetViewer() && aCommunicator == GetViewer()->GetReport())
        RenderPage();
}

void TppScreenDevice::StartJob()
{
    TppCustomScreenDevice::StartJob();
    SetStatus(ppLoadStr(2));
    FPageInView.reset();
    // The copy must be made before Clear empties the page. With no page shown yet there is nothing
    // to keep, and CancelJob then leaves the page as it is.
    if (GetPage()->GetAbsolutePageNo() > 0) {
        FPageInView = std::make_unique<TppPage>(nullptr);
        FPageInView->Assign(GetPage());
    }
    GetPage()->Clear();
}

void TppScreenDevice::EndJob()
{
    FPageInView.reset();
    const bool completed = GetPublisher() && GetPublisher()->GetReportCompleted();
    SetStatus(completed ? GetPage()->GetDescription() : GetPage()->GetPageNoDescription());
    TppCustomScreenDevice::EndJob();
}

void TppScreenDevice::CancelJob()
{
    // The picture still shows the page in view: its number and status do too.
    if (FPageInView && GetPage()->GetAbsolutePageNo() == 0)
        GetPage()->Assign(FPageInView.get());
    FPageInView.reset();
    // From here on navigation is held to LastPageWithinReach, until Reset clears the flag.
    FRunEnded = true;
    SetStatus(GetPage()->GetPageNoDescription());
    TppCustomScreenDevice::CancelJob();
}

void TppScreenDevice::Reset()
{
    FPageInView.reset();
    FLastPageMade = 0;
    FRunEnded = false;
    TppCustomScreenDevice::Reset();
    if (GetViewer() && GetViewer()->GetEnabled())
        ShowEmptyPage();
    // Navigation leaves its last setting on the device, so it is put back here; otherwise the next
    // run would open on the page last asked for.
    SetPageSetting(psFirstPage);
    SetPageRequested(1);
}

// Uses the viewer without a check, so the caller must make sure there is one, as Reset does.
void TppScreenDevice::ShowEmptyPage()
{
    TppViewer* viewer = GetViewer();
    GetPage()->FreeDrawCommands();
    // Gives the blank page the report's own paper size.
    if (viewer->GetReport())
        GetPage()->SetPrinterSetup(viewer->GetReport()->GetPrinterSetup());
    GetPageImage()->SetSize(viewer->GetWidth(), viewer->GetHeight());
    RenderPage();
    viewer->RefreshPage();
}

int32_t TppScreenDevice::ZoomPercentage()
{
    TppViewer* viewer = GetViewer();
    if (!viewer || viewer->GetZoomSetting() == zs100Percent)
        return 100;
    if (viewer->GetZoomSetting() == zsPercentage)
        return viewer->GetZoomPercentage();
    const TppPageDef* def = GetPage()->GetPageDef();
    const long double width = def->GetspWidth();
    const long double height = def->GetspHeight();
    // A page without a size would make the divisions below divide by zero.
    if (width <= 0 || height <= 0)
        return 100;
    const long double ratio = width / height;
    const int32_t ppi = ScreenPPI();
    const TControl* box = viewer->GetScrollBox();
    const int32_t boxWidth = box ? box->GetWidth() : viewer->GetWidth();
    const int32_t boxHeight = box ? box->GetHeight() : viewer->GetHeight();
    int32_t scaledHeight = 0;
    if (viewer->GetZoomSetting() == zsPageWidth) {
        // At 96 pixels per inch this takes off 2 * 12 and 14. A box 1262 wide leaves 1224, and for
        // a page of 816 x 1056 that gives a height of 1584, or 150 percent.
        const int32_t scaledWidth = boxWidth - 2 * Nearest(ppi * 0.125L) - Nearest(ppi * 0.1458L);
        scaledHeight = Nearest(scaledWidth / ratio);
    } else {
        const int32_t q = Nearest(ppi * 0.25L);
        // Resizes the image although only a number is wanted, so UpdatePageImageSize must ask for
        // the zoom before it sets the final size.
        GetPageImage()->SetSize(boxWidth, boxHeight);
        scaledHeight = boxHeight - 2 * q;
        int32_t scaledWidth = Nearest(scaledHeight * ratio);
        // Smaller steps until the page fits across.
        if (GetPageImage()->GetWidth() > 2 * q && GetPageImage()->GetHeight() > 2 * q)
            while (GetPageImage()->GetWidth() <= scaledWidth && scaledHeight > q) {
                // With a box of 400 x 600 and a page of 816 x 1056, height 552 needs width 427 and
                // 528 needs 408, both too wide; 504 needs 389, which fits and gives 48 percent.
                // The test against q keeps the height above zero.
                scaledHeight -= q;
                scaledWidth = Nearest(scaledHeight * ratio);
            }
    }
    return Nearest(scaledHeight / height * 100);
}

void TppScreenDevice::UpdatePageImageSize()
{
    // Marks the zoom as not worked out; it is filled in at the end unless something on the way has
    // set it.
    SetCalculatedZoom(-1);
    const TppPageDef* def = GetPage()->GetPageDef();
    const int32_t width = def->GetspWidth();
    const int32_t height = def->GetspHeight();
    const int32_t margin = Nearest(ScreenPPI() * 0.125L);
    const long double zoom = ZoomPercentage() / 100.0L;
    const int32_t scaledHeight = Nearest(height * zoom);
    const int32_t scaledWidth = Nearest(width * zoom);
    SetScaledPageSize(scaledWidth, scaledHeight);
    TppViewer* viewer = GetViewer();
    if (!viewer) {
        GetPageImage()->SetSize(width + 2 * margin, height + 2 * margin);
    } else {
        const TControl* box = viewer->GetScrollBox();
        const int32_t boxWidth = box ? box->GetWidth() : viewer->GetWidth();
        const int32_t boxHeight = box ? box->GetHeight() : viewer->GetHeight();
        // The image is never smaller than the box, so the background fills the space around a
        // small page. At 96 pixels per inch a page scaled to 816 needs 840, but a box 1000 wide
        // makes the image 1000.
        GetPageImage()->SetSize(std::max(scaledWidth + 2 * margin, boxWidth),
                                std::max(scaledHeight + 2 * margin, boxHeight));
    }
    if (GetCalculatedZoom() == -1 && height > 0)
        SetCalculatedZoom(Nearest(static_cast<long double>(scaledHeight) / height * 100));
}

void TppScreenDevice::PreparePageImage()
{
    // Sizing comes first because the fill below has to cover the image at its new size.
    UpdatePageImageSize();
    SetCanvas(GetPageImage()->GetCanvas());
    TCanvas* canvas = GetPageImage()->GetCanvas();
    canvas->GetBrush()->SetColor(GetViewer() ? GetViewer()->GetColor() : clBtnShadow);
    canvas->FillRect(TRect(0, 0, GetPageImage()->GetWidth(), GetPageImage()->GetHeight()));
}

void TppScreenDevice::BeforeRenderPage()
{
    TppViewer* viewer = GetViewer();
    TppScrollBox* box = viewer ? viewer->GetScrollBox() : nullptr;
    if (!box || box->GetVisible()) {
        PreparePageImage();
    } else {
        // The box shows once, with the page already in it.
        const bool locked = viewer->GetParent() && LockWindowUpdate(viewer->GetParent());
        // Windows locks one window at a time, so the lock is released only if this call obtained
        // it, and on failure too, or the parent would stay unpainted.
        try {
            box->SetVisible(true);
            PreparePageImage();
        } catch (...) {
            if (locked)
                LockWindowUpdate(nullptr);
            throw;
        }
        if (locked)
            LockWindowUpdate(nullptr);
        viewer->Invalidate();
    }
    const int32_t width = GetPage()->GetPageDef()->GetspWidth();
    // Needs the scaled width that PreparePageImage has just set: 612 for a page 816 wide gives a
    // scale of 0.75.
    if (width > 0)
        SetScale(static_cast<double>(GetScaledPageWidth()) / width);
}

void TppScreenDevice::AfterDrawCommands()
{
    if (GetViewer() && GetViewer()->GetPaintBox() && !GetViewer()->GetPaintBox()->GetVisible())
        GetViewer()->GetPaintBox()->SetVisible(true);
}

void TppScreenDevice::AfterRenderPage(TppPage* aPage)
{
    TppViewer* viewer = GetViewer();
    if (!viewer || (GetComponentState().Contains(csDesigning) && !viewer->GetDesignViewer()))
        return;
    // Scroll bars and status are brought up to date before the page change is announced, so its
    // handlers find them matching the new page.
    viewer->UpdateScrollBars();
    const bool completed = GetPublisher() && GetPublisher()->GetReportCompleted();
    SetStatus(completed ? aPage->GetDescription() : aPage->GetPageNoDescription());
    viewer->RefreshPage();
    viewer->DoOnPageChange();
}

void ppRegisterScreenDeviceClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ppRegisterDeviceClass<TppCustomScreenDevice>();
        RegisterClasses({TppScreenDevice::ClassInfo(), TppScrollableScreenDevice::ClassInfo()});
    });
}
