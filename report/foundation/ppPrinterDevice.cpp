/*
 * Prints the pages it receives on a printer of its own. StartJob opens the document, OutputPage
 * prints a page under that page's setup, and EndJob closes the document. Uncollated copies repeat
 * a page inside OutputPage, while collated ones make EndJob request the pages again. SendState
 * announces the stages through one shared event parameter, and the offset found when a page starts
 * shifts everything drawn on it.
 */
#include "report/foundation/ppPrinterDevice.h"

#include "platform/graphics/Canvas.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/Forms.h"
#include "report/foundation/ppForms.h"
#include "report/foundation/ppGraphicsContext.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppPrintr.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUnits.h"

#include <mutex>

TppPrinterDevice::TppPrinterDevice(TComponent* aOwner)
    : TppGraphicsDevice(aOwner), FPrinter(std::make_unique<TppPrinter>())
{
    FEventParams.AddParam(QStringLiteral("aStateChange"), daEnum, false, false,
                          QStringLiteral("TppDeviceStateType"));
    // The event parameter refers to FState itself, so SendState only has to store the new state
    // before it notifies.
    FEventParams.CreateValuePointer(0, &FState);
}

TppPrinterDevice::~TppPrinterDevice()
{
    // The context measures on the printer: it goes first.
    FreeGraphicsContext();
}

void TppPrinterDevice::SendState(TppDeviceStateType aState)
{
    FState = aState;
    SendEventNotify(this, ppevPrinterDeviceStateChange, &FEventParams);
}

void TppPrinterDevice::StartJob()
{
    if (GetBusy())
        return;
    UpdateProgress(nullptr);
    SendState(dsBeforeStartJob);
    // Checked after the notice so that a handler can cancel before the printer document is opened.
    if (GetCancelled())
        return;
    if (FStartPrintJob)
        FPrinter->BeginDoc();
    FCanvas = FPrinter->GetCanvas();
    FFirstPage = true;
    FFirstCopy = true;
    FCurrentCopy = 0;
    // Stays 1 unless the first page finds collation switched on; at 1, EndJob requests no further
    // copy.
    FCollatedCopies = 1;
    FReceivedPageNo = 0;
    TppGraphicsDevice::StartJob();
    SendState(dsAfterStartJob);
}

void TppPrinterDevice::EndJob()
{
    // While a further copy is being requested, the end of that request must not close the
    // document, so the call is ignored.
    if (!GetBusy() || FRequestingCopy)
        return;
    // Each further collated copy runs a whole request cycle of its own; they
    // follow one another here rather than each inside the end of the one
    // before, so any number of copies takes no more stack than one.
    while (!NextCollatedCopy())
        if (!GetBusy())
            return;
    SendState(dsBeforeEndJob);
    TppGraphicsDevice::EndJob();
    if (FEndPrintJob)
        FPrinter->EndDoc();
    FCanvas = nullptr;
    FreeGraphicsContext();
    SendState(dsAfterEndJob);
}

void TppPrinterDevice::CancelJob()
{
    // The flag that lets EndJob close the document also decides whether it is aborted here.
    if (FEndPrintJob)
        FPrinter->AbortDoc();
    FCanvas = nullptr;
    TppGraphicsDevice::CancelJob();
}

// Returns true when no copy is left, false after requesting one. With three collated copies the
// count goes from 3 to 2 to 1, giving two requests after the first pass.
bool TppPrinterDevice::NextCollatedCopy()
{
    if (FCollatedCopies <= 1)
        return true;
    --FCollatedCopies;
    const TppDuplexType duplex = FPrinter->GetPrinterSetup()->GetDuplex();
    // After five pages the back of the last sheet is still free, so an empty page fills it; after
    // four pages nothing is needed.
    if ((duplex == dpVertical || duplex == dpHorizontal) && FReceivedPageNo % 2 == 1) {
        // The next copy starts on a sheet of its own.
        FPrinter->StartPage();
        FPrinter->EndPage();
    }
    FRequestingCopy = true;
    try {
        MakePageRequest();
    } catch (...) {
        // Left set, the flag would make every later EndJob return at once.
        FRequestingCopy = false;
        throw;
    }
    FRequestingCopy = false;
    return false;
}

void TppPrinterDevice::BeforeDrawCommand(TppDrawCommand* aDrawCommand)
{
    FCurrentDrawCommand = aDrawCommand;
    SendState(dsBeforeDrawCommand);
}

void TppPrinterDevice::AfterDrawCommand()
{
    SendState(dsAfterDrawCommand);
    // Cleared only after the notice, so handlers can still read the command.
    FCurrentDrawCommand = nullptr;
}

void TppPrinterDevice::UpdateProgress(TppPage* aPage)
{
    TppCustomCancelDialog* dialog = GetCancelDialog();
    // Without a publisher the report counts as completed. Only then does the text for a normal
    // page include the page count.
    const bool completed = !GetPublisher() || GetPublisher()->GetReportCompleted();
    QString text;
    if (!aPage)
        text = ppLoadStr(2);
    else if (GetIsMessagePage() && !completed)
        text = dialog ? dialog->GetPrintProgress() : QString();
    else if (completed)
        text = ppFmtLoadStr(28, {aPage->GetAbsolutePageNo(), aPage->GetAbsolutePageCount(), aPage->GetDocumentName(),
                                 FPrinter->GetPrinterDescription()});
    else
        text = ppFmtLoadStr(27, {aPage->GetAbsolutePageNo(), aPage->GetDocumentName(),
                                 FPrinter->GetPrinterDescription()});
    SetStatus(text);
    if (!dialog || text == dialog->GetPrintProgress())
        return;
    dialog->SetPrintProgress(text);
    // Keeps the cancel dialog usable while printing; only the main thread
    // has a message queue to run.
    if (TThread::IsMainThread() && Application())
        Application()->ProcessMessages();
}

void TppPrinterDevice::OutputPage(TppPage* aPage)
{
    if (!GetBusy() || GetCancelled() || !GetIsRequestedPage())
        return;
    UpdateProgress(aPage);
    if (GetIsMessagePage())
        return;
    const TppPrinterSetup* current = FPrinter->GetPrinterSetup();
    // Collation repeats the whole report and delegated copies are left to the printer, so in both
    // cases the page is printed once here.
    const int32_t copies =
        current->GetCollation() || current->GetDelegateCopies() ? 1 : aPage->GetPrinterSetup()->GetCopies();
    FCurrentPage = aPage;
    FReceivedPageNo = aPage->GetAbsolutePageNo();
    // Page 1 marks the start of a pass through the report. The first pass keeps copy number 0, the
    // second gets 1.
    if (FReceivedPageNo == 1) {
        if (FFirstCopy)
            FFirstCopy = false;
        else
            ++FCurrentCopy;
    }
    // The job can end between copies, so its state is tested before each one.
    for (int32_t i = 0; i < copies && GetBusy(); ++i) {
        aPage->SetCopyNo(FPrinter->GetPrinterSetup()->GetCollation() ? FCurrentCopy : i);
        StartPrintedPage(aPage);
        DrawPage(aPage);
        EndPrintedPage(aPage);
    }
    FCurrentPage = nullptr;
}

void TppPrinterDevice::StartPrintedPage(TppPage* aPage)
{
    if (FFirstPage) {
        // The collation and copy count must be read before the page's setup replaces the printer's
        // below.
        const TppPrinterSetup* before = FPrinter->GetPrinterSetup();
        if (before->GetCollation())
            FCollatedCopies = before->GetCopies();
        FFirstPage = false;
    }
    FPrinter->SetPrinterSetup(aPage->GetPrinterSetup());
    SendState(dsBeforeStartPage);
    FPrinter->StartPage();
    // Drawing starts at the corner of the printable area, not of the paper. With a left gutter of
    // 50 pixels, a position 600 pixels from the paper edge is drawn at 550.
    const TRect gutters = FPrinter->GetPageGutters();
    FOffset = {-gutters.Left, -gutters.Top};
    GetGraphicsContext()->SetOffset(FOffset);
    if (OnStartPage)
        OnStartPage(this, aPage);
    SendState(dsAfterStartPage);
}

void TppPrinterDevice::EndPrintedPage(TppPage* aPage)
{
    SendState(dsBeforeEndPage);
    FPrinter->EndPage();
    if (OnEndPage)
        OnEndPage(this, aPage);
    SendState(dsAfterEndPage);
}

void TppPrinterDevice::ScaleVertices(TppDrawCommand* aDrawCommand)
{
    const TppPrinter* printer = FPrinter.get();
    const auto convert = [printer](int32_t aValue, TppResolutionType aAxis) {
        return static_cast<int32_t>(ppFromMMThousandths(aValue, utPrinterPixels, aAxis, printer));
    };
    const int32_t left = aDrawCommand->GetLeft();
    const int32_t top = aDrawCommand->GetTop();
    aDrawCommand->SetDrawLeft(convert(left, pprtHorizontal) + FOffset.X);
    aDrawCommand->SetDrawTop(convert(top, pprtVertical) + FOffset.Y);
    // The far edge is converted as a whole rather than by adding a converted width. Items from 0
    // to 1000 and from 1000 to 2000 therefore meet on the same pixel.
    aDrawCommand->SetDrawRight(convert(left + aDrawCommand->GetWidth(), pprtHorizontal) + FOffset.X);
    aDrawCommand->SetDrawBottom(convert(top + aDrawCommand->GetHeight(), pprtVertical) + FOffset.Y);
}

void TppPrinterDevice::CreateGraphicsContext()
{
    auto context = std::make_unique<TppGraphicsContextPrinter>(FPrinter.get());
    // A context created after a page has started must take over the offset already found for it.
    context->SetOffset(FOffset);
    SetGraphicsContext(std::move(context));
}

void ppRegisterPrinterDeviceClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ppRegisterGraphicsDeviceClasses();
        ppRegisterDeviceClass<TppPrinterDevice>();
    });
}

VELMIRA_CLASS_INFO(TppPrinterDevice, table) {}
