/*
 * Shows a report's generated pages in a panel and lets the user scroll, zoom, click, print and
 * export them. The pages are drawn by a screen device into an image, from which the paint box
 * copies; the device gets its pages through the producer's publisher. One page at a time uses a
 * scroll box around an image-sized paint box, continuous pages a paint box filling the panel, so a
 * change of mode replaces both device and controls. A communicator ties the viewer to device,
 * producer and listeners. Printing and export borrow the producer and therefore queue until
 * generation has ended.
 */
#include "report/preview/ppViewr.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "report/foundation/ppDesignEventHub.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPreviewFormSettings.h"
#include "report/foundation/ppPrinterDevice.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppProd.h"
#include "report/preview/ppScreenDevice.h"
#include "report/preview/ppScrollBox.h"
#include "report/preview/ppScrollableScreenDevice.h"

#include <QProcess>
#include <QRegularExpression>

#include <cmath>
#include <mutex>

namespace {

// The target is passed as one argument without a shell, so blanks or special characters in it are
// not interpreted. True means only that the process was started, not that the target could be
// opened.
bool OpenWithDesktop(const QString& aTarget)
{
    // The desktop's handler opens the link or file; nothing is run as a program.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {aTarget});
}

TppOpenLinkProc& OpenLinkProc()
{
    // A function-local static is built at the first call, so ppSetOpenLinkProc can be used even
    // while other static objects are still being initialised. The reference returned is what lets
    // the setter replace it.
    static TppOpenLinkProc proc = OpenWithDesktop;
    return proc;
}

bool IsWebLink(const QString& aLink)
{
    static const QRegularExpression web(QStringLiteral("^(https?://|mailto:)"),
                                        QRegularExpression::CaseInsensitiveOption);
    return web.match(aLink).hasMatch();
}

// Commands other than text and images give an empty link, which FollowHyperlink ignores.
QString HyperlinkOf(TppDrawCommand* aCommand)
{
    if (auto* text = dynamic_cast<TppDrawText*>(aCommand))
        return text->GetHyperlink();
    if (auto* image = dynamic_cast<TppDrawImage*>(aCommand))
        return image->GetHyperlink();
    return {};
}

} // namespace

void ppSetOpenLinkProc(TppOpenLinkProc aProc)
{
    // An empty function brings back the desktop opener, so the stored one can be called without a
    // test; calling an empty std::function would throw.
    OpenLinkProc() = aProc ? std::move(aProc) : TppOpenLinkProc(OpenWithDesktop);
}

// ---------------------------------------------------------------------------
// TppViewerPaintBox

VELMIRA_CLASS_INFO(TppViewerPaintBox, table) {}

TppViewerPaintBox::TppViewerPaintBox(TComponent* aOwner) : TPaintBox(aOwner) {}

// ---------------------------------------------------------------------------
// TppViewer: creation and binding

VELMIRA_CLASS_INFO(TppViewer, table)
{
    using V = TppViewer;
    table.Property("Alignment", &V::GetAlignment, &V::SetAlignment).Default(taCenter);
    table.Property("BevelInner", &V::GetBevelInner, &V::SetBevelInner).Default(bvNone);
    // The viewer starts without an outer bevel, so a raised one is what a
    // definition carries and reads back.
    table.Property("BevelOuter", &V::GetBevelOuter, &V::SetBevelOuter).Default(bvNone);
    table.Property("BevelWidth", &V::GetBevelWidth, &V::SetBevelWidth).Default(1);
    table.Property("BorderWidth", &V::GetBorderWidth, &V::SetBorderWidth).Default(0);
    table.Property("BorderStyle", &V::GetBorderStyle, &V::SetBorderStyle).Default(bsNone);
    table.Property("Ctl3D", &V::GetCtl3D, &V::SetCtl3D).Default(true);
    table.Property("DeadSpace", &V::GetDeadSpace, &V::SetDeadSpace);
    table.Property("MouseMode", &V::GetMouseMode, &V::SetMouseMode).Default(vmmScroll);
    table.Property("PageColor", &V::GetPageColor, &V::SetPageColor);
    table.Property("PageDisplay", &V::GetPageDisplay, &V::SetPageDisplay).Default(pdSingle);
    table.Property("PageIncrement", &V::GetPageIncrement, &V::SetPageIncrement).Default(100);
    table.Property("PageSeparation", &V::GetPageSeparation, &V::SetPageSeparation).Default(2);
    table.Property("PageBorder", &V::GetPageBorder, &V::SetPageBorder);
    table.Property("SinglePageOnly", &V::GetSinglePageOnly, &V::SetSinglePageOnly).Default(false);
    table.Property("ParentCtl3D", &V::GetParentCtl3D, &V::SetParentCtl3D).Default(true);
    table.Property("Report", &V::GetReport, &V::SetReport);
    // Setting the percentage also switches ZoomSetting to zsPercentage. Applied in the order
    // listed here, a definition's own ZoomSetting comes afterwards and prevails.
    table.Property("ZoomPercentage", &V::GetZoomPercentage, &V::SetZoomPercentage);
    table.Property("ZoomSetting", &V::GetZoomSetting, &V::SetZoomSetting);
    table.Property("OnDragDrop", &V::OnDragDrop, &V::OnDragDrop);
    table.Property("OnDragOver", &V::OnDragOver, &V::OnDragOver);
    table.Property("OnPageChange", &V::OnPageChange, &V::OnPageChange);
    table.Property("OnPrintStateChange", &V::OnPrintStateChange, &V::OnPrintStateChange);
    table.Property("OnHyperlinkClick", &V::OnHyperlinkClick, &V::OnHyperlinkClick)
        .TypeName("TppHyperLinkClickEvent");
    table.Property("OnStatusChange", &V::OnStatusChange, &V::OnStatusChange);
}

TppViewer::TppViewer(TComponent* aOwner)
    : TCustomPanel(aOwner), FWalkieTalkie(std::make_unique<TppCommunicator>(nullptr)),
      FPageBorder(std::make_unique<TppPageBorder>(nullptr))
{
    SetFullRepaint(false);
    GetFont()->SetSize(8);
    SetColor(clBtnShadow);
    SetBevelOuter(bvNone);
    SetBounds(GetLeft(), GetTop(), 320, 120);
    FResizeTimer = std::make_unique<TTimer>(nullptr);
    FResizeTimer->SetEnabled(false);
    FResizeTimer->SetInterval(1000);
    // Works as a one-shot timer. Resize turns background erasing off and restarts the 1000 ms, so
    // erasing comes back only after a full second without another resize.
    FResizeTimer->OnTimer = [this](TObject*) {
        FResizeTimer->SetEnabled(false);
        FEraseBackground = true;
    };
    TppEvents events;
    events.Include(static_cast<uint8_t>(ppevProducingComplete));
    FWalkieTalkie->SetEventNotifies(events);
    FWalkieTalkie->OnEventNotify = [this](TObject*, TppCommunicator* aCommunicator, int32_t aEventID,
                                          TraParamList*) { WalkieTalkieEvent(aCommunicator, aEventID); };
    FWalkieTalkie->OnNotify = [this](TObject*, TppCommunicator* aCommunicator, TppOperationType aOperation) {
        WalkieTalkieNotify(aCommunicator, aOperation);
    };
    FScreenDevice = CreateScrollableScreenDevice();
    // The device listens to the viewer's own communicator, so it hears the events sent from here,
    // such as ppevViewerReset. A device made later has to be registered in the same way.
    FWalkieTalkie->AddEventNotify(FScreenDevice.get());
}

TppViewer::~TppViewer()
{
    // Set before anything is taken apart: Lives() then answers false for calls still queued, and
    // Reset and Resize return at once.
    FDestroying = true;
    // Whoever listens to the viewer lets go of it first, while its parts
    // still answer as its own: stopping the worker below runs the calls
    // posted meanwhile, and a part being freed no longer answers.
    FWalkieTalkie->SendNotify(FWalkieTalkie.get(), ppopRemove);
    // The worker takes the life token on its own thread while it runs: the
    // token goes only once the worker has stopped.
    FScreenDevice->StopGeneration();
    FLife.reset();
    // Detaching the report uses both the communicator and the screen device, so it has to come
    // before either is freed.
    SetReport(nullptr);
    FWalkieTalkie.reset();
    FResizeTimer.reset();
    FScreenDevice.reset();
    FreePaintControls();
    FSavePrinterSetup.reset();
}

std::unique_ptr<TppCustomScreenDevice> TppViewer::CreateScreenDevice()
{
    auto device = std::make_unique<TppScreenDevice>(this);
    HookDevice(device.get());
    return device;
}

std::unique_ptr<TppCustomScreenDevice> TppViewer::CreateScrollableScreenDevice()
{
    auto device = std::make_unique<TppScrollableScreenDevice>(this);
    HookDevice(device.get());
    return device;
}

// Start, end and cancel of a job all lead to DoOnPrintStateChange, which asks GetBusy to find out
// whether the run is over. The start also sets FEnabled, without which nothing is painted, and
// creates the controls if they do not exist yet.
void TppViewer::HookDevice(TppCustomScreenDevice* aDevice)
{
    aDevice->OnStartJob = [this](TObject*) {
        FEnabled = true;
        Initialize();
        DoOnPrintStateChange();
    };
    aDevice->OnEndJob = [this](TObject*) { DoOnPrintStateChange(); };
    aDevice->OnCancelJob = [this](TObject*) { DoOnPrintStateChange(); };
}

void TppViewer::Loaded()
{
    TCustomPanel::Loaded();
    Initialize();
}

void TppViewer::Initialize()
{
    // Called from Loaded, from a job's start and from every ReadyToPaint, but it builds the
    // controls only once. While properties are still being read it does nothing, because
    // SinglePageOnly decides which controls are needed and may not have been read yet.
    if (FInitialized || GetComponentState().Contains(csLoading) || GetComponentState().Contains(csReading))
        return;
    FInitialized = true;
    CreatePaintControls();
}

void TppViewer::FreePaintControls()
{
    if (FmcMouseMove)
        FmcMouseMove->RemoveNotify(this);
    // The wrapper goes before the paint box it was given, and the paint box before the scroll box
    // that is its parent. The raw pointers are cleared because other methods test them to learn
    // which controls exist.
    FScrollablePaintBox.reset();
    delete FPaintBox;
    FPaintBox = nullptr;
    delete FScrollBox;
    FScrollBox = nullptr;
}

void TppViewer::CreatePaintControls()
{
    FreePaintControls();
    // At design time the scroll box is used whatever FSinglePageOnly says, unless FDesignViewer is
    // set.
    const bool single = FSinglePageOnly || (GetComponentState().Contains(csDesigning) && !FDesignViewer);
    if (single) {
        FScrollBox = new TppScrollBox(this);
        FScrollBox->SetBorderStyle(bsNone);
        FScrollBox->GetHorzScrollBar()->SetTracking(true);
        FScrollBox->GetVertScrollBar()->SetTracking(true);
        FScrollBox->SetAutoScroll(false);
        FScrollBox->SetDoubleBuffered(true);
        FScrollBox->SetVisible(false);
        FScrollBox->SetParent(this);
        FScrollBox->SetAlign(alClient);
        auto* box = new TppViewerPaintBox(this);
        box->ScreenDevice = FScreenDevice.get();
        box->SetParent(FScrollBox);
        FPaintBox = box;
    } else {
        FPaintBox = new TPaintBox(this);
        FScrollablePaintBox = std::make_unique<TppScrollablePaintBox>(this);
        FScrollablePaintBox->SetPaintBox(FPaintBox);
        FScrollablePaintBox->SetVisible(false);
        FPaintBox->SetAlign(alClient);
        SetDoubleBuffered(true);
    }
    FPaintBox->SetVisible(false);
    FPaintBox->SetColor(clBtnShadow);
    FPaintBox->SetCursor(GetCursor());
    FPaintBox->OnPaint = [this](TObject*) { PaintBoxPaint(); };
    FPaintBox->OnClick = [this](TObject*) { PaintBoxClick(); };
    FPaintBox->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int32_t x, int32_t y) {
        PaintBoxMouseDown(b, s, x, y);
    };
    FPaintBox->OnMouseMove = [this](TObject*, TShiftState s, int32_t x, int32_t y) { PaintBoxMouseMove(s, x, y); };
    FPaintBox->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState s, int32_t x, int32_t y) {
        PaintBoxMouseUp(b, s, x, y);
    };
    FPaintBox->OnDblClick = OnDblClick;
    FPaintBox->OnDragDrop = OnDragDrop;
    FPaintBox->OnDragOver = OnDragOver;
    // The cursor UpdateCursor goes back to when the mouse leaves something clickable.
    FSaveCursor = GetCursor();
    FEraseBackground = true;
    Invalidate();
}

// An explicit choice ends following the parent, so the parent flag is dropped along with it.
void TppViewer::SetCtl3D(bool aValue)
{
    FCtl3D = aValue;
    FParentCtl3D = false;
}

void TppViewer::SetParentCtl3D(bool aValue)
{
    FParentCtl3D = aValue;
    if (aValue)
        FCtl3D = true;
}

void TppViewer::ConnectDevice()
{
    // A null publisher is passed on too, so the device does not keep the publisher of a report
    // that was taken away. Both callers remove the device's earlier registration with the producer
    // first, so that it is not registered twice.
    FScreenDevice->SetPublisher(FProducer ? FProducer->GetPublisher() : nullptr);
    if (!FProducer)
        return;
    FProducer->AddEventNotify(FScreenDevice.get());
}

void TppViewer::SetReport(TppProducer* aValue)
{
    const bool another = aValue != FProducer;
    if (FProducer) {
        // The worker is stopped before any link is cut, since it works from the old report. This
        // also happens when the same report is set again; in that case the links are renewed but
        // the pages are not reset.
        FScreenDevice->StopGeneration();
        FWalkieTalkie->RemoveEventNotify(FProducer);
        FWalkieTalkie->RemoveNotify(FProducer);
        FProducer->RemoveEventNotify(FWalkieTalkie.get());
        FProducer->RemoveEventNotify(FScreenDevice.get());
    }
    FProducer = aValue;
    ConnectDevice();
    if (!FProducer)
        return;
    FWalkieTalkie->AddNotify(FProducer);
    FWalkieTalkie->AddEventNotify(FProducer);
    // Nothing of the last report's run (its pages, where it ended) holds
    // for this one.
    if (another)
        Reset();
}

void TppViewer::WalkieTalkieNotify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    if (aOperation != ppopRemove || aCommunicator != FProducer)
        return;
    // The worker lets go of the report while it is still whole.
    FScreenDevice->StopGeneration();
    // Cleared before Reset, which would otherwise read the printer setup of a report that is being
    // destroyed.
    FProducer = nullptr;
    FScreenDevice->SetPublisher(nullptr);
    Reset();
}

void TppViewer::WalkieTalkieEvent(TppCommunicator* aCommunicator, int32_t aEventID)
{
    // The viewer's communicator is registered with the report only by Print, so this event marks
    // the end of a print job, and PrintingComplete puts back what Print changed.
    if (aEventID == ppevProducingComplete && aCommunicator == FProducer)
        PrintingComplete();
}

void TppViewer::SetSinglePageOnly(bool aValue)
{
    if (aValue == FSinglePageOnly)
        return;
    FSinglePageOnly = aValue;
    // The old device is taken off both notification lists before it is freed; otherwise the report
    // or the viewer would go on notifying a deleted object.
    if (FProducer)
        FProducer->RemoveEventNotify(FScreenDevice.get());
    FWalkieTalkie->RemoveEventNotify(FScreenDevice.get());
    FScreenDevice.reset();
    FScreenDevice = aValue ? CreateScreenDevice() : CreateScrollableScreenDevice();
    // The new device hears the viewer and the report as the first one did.
    FWalkieTalkie->AddEventNotify(FScreenDevice.get());
    ConnectDevice();
    // Before initialisation there is nothing to replace: Initialize creates the controls later and
    // reads the new mode then.
    if (FInitialized)
        CreatePaintControls();
}

// ---------------------------------------------------------------------------
// Settings

void TppViewer::SetZoomSetting(TppZoomSettingType aValue)
{
    // The value is kept even when nothing can be shown yet. While properties are read, or until a
    // job's start sets FEnabled, only the field changes; a hidden viewer is merely invalidated.
    FZoomSetting = aValue;
    if (GetComponentState().Contains(csReading) || GetComponentState().Contains(csLoading) || !FEnabled)
        return;
    if (!GetVisible()) {
        Invalidate();
        return;
    }
    if (FSinglePageOnly) {
        // In single-page mode the paint box is hidden while the image, its size and the scroll
        // bars change, so no half-updated state appears. The flag set below sends both bars back
        // to 0 for the new zoom.
        if (FPaintBox)
            FPaintBox->SetVisible(false);
        FScreenDevice->RenderPage();
        FNeedToUpdateScrollBars = true;
        UpdateScrollBars();
        if (FPaintBox)
            FPaintBox->SetVisible(true);
        RefreshPage();
        return;
    }
    FScreenDevice->CalculateZoom();
    // The zoom is a percentage and the scale a factor: a calculated zoom of 150 gives a scale of
    // 1.5.
    FScreenDevice->SetScale(FScreenDevice->GetCalculatedZoom() / 100.0);
}

void TppViewer::SetZoomPercentage(int32_t aValue)
{
    FZoomPercentage = ppValidZoomPercentage(aValue);
    SetZoomSetting(zsPercentage);
}

void TppViewer::SetPageIncrement(int32_t aValue)
{
    FPageIncrement = ppValidPageIncrement(aValue);
}

void TppViewer::SetPageSeparation(int32_t aValue)
{
    // Negative distances become 0, so pages can touch but not overlap.
    FPageSeparation = std::max(aValue, 0);
}

void TppViewer::SetPageDisplay(TppPageDisplayType aValue)
{
    // Only the continuous device can arrange pages in different ways. In single-page mode the call
    // has no effect and the property keeps its former value.
    auto* device = dynamic_cast<TppScrollableScreenDevice*>(FScreenDevice.get());
    if (!device)
        return;
    FPageDisplay = aValue;
    device->SetPageDisplay(aValue);
}

void TppViewer::SetPageBorder(TppPageBorder* aValue)
{
    // The viewer keeps its own border object and takes over the values; the object passed in stays
    // with the caller.
    FPageBorder->Assign(aValue);
}

void TppViewer::SetPageColor(TColor aValue)
{
    FPageColor = aValue;
    FScreenDevice->SetPageColor(aValue);
    Invalidate();
}

int32_t TppViewer::GetDeadSpace() const
{
    return FScreenDevice->GetDeadSpace();
}

void TppViewer::SetDeadSpace(int32_t aValue)
{
    FScreenDevice->SetDeadSpace(aValue);
}

// ---------------------------------------------------------------------------
// Navigation and state

void TppViewer::FirstPage()
{
    FScreenDevice->FirstPage();
}

void TppViewer::PriorPage()
{
    FScreenDevice->PriorPage();
}

void TppViewer::NextPage()
{
    FScreenDevice->NextPage();
}

void TppViewer::LastPage()
{
    FScreenDevice->LastPage();
}

void TppViewer::GotoPage(int32_t aAbsolutePageNo)
{
    FScreenDevice->GotoPage(aAbsolutePageNo);
}

void TppViewer::Cancel()
{
    FScreenDevice->Cancel();
}

int32_t TppViewer::GetAbsolutePageNo() const
{
    return FScreenDevice->GetAbsolutePageNo();
}

bool TppViewer::GetBusy() const
{
    if (FScreenDevice->GetBusy())
        return true;
    // The worker's generation, as the main thread knows it.
    auto* device = dynamic_cast<TppScrollableScreenDevice*>(FScreenDevice.get());
    return device && FProducer && device->GetPageCacheBusy();
}

int32_t TppViewer::GetCalculatedZoom() const
{
    return FScreenDevice->GetCalculatedZoom();
}

QString TppViewer::GetStatus() const
{
    return FScreenDevice->GetStatus();
}

TppPage* TppViewer::GetCurrentPage() const
{
    return FScreenDevice->GetPage();
}

std::vector<TppPage*> TppViewer::GetCurrentPages() const
{
    return FScreenDevice->GetPages();
}

TppDrawCommand* TppViewer::FindClickableDrawCommand(int32_t aX, int32_t aY) const
{
    return FScreenDevice->FindClickableDrawCommand(aX, aY);
}

// Uses the position stored by the last mouse event on the paint box, for callers such as a click
// that carry no coordinates.
TppDrawCommand* TppViewer::FindClickableDrawCommand() const
{
    return FindClickableDrawCommand(FMousePos.X, FMousePos.Y);
}

TScrollBar* TppViewer::Bar(bool aVertical) const
{
    // The wrapper exists only for continuous pages, so callers must expect null in single-page
    // mode, where the scroll box has bars of its own.
    if (!FScrollablePaintBox)
        return nullptr;
    return aVertical ? FScrollablePaintBox->GetVerticalScrollbar() : FScrollablePaintBox->GetHorizontalScrollBar();
}

int32_t TppViewer::GetViewableWidth() const
{
    // The vertical bar is the one that takes away width, and only while it is visible: a panel 800
    // wide with a bar of 17 leaves 783. A panel narrower than its bar gives 0 rather than a
    // negative width.
    const TScrollBar* bar = Bar(true);
    return std::max(GetWidth() - (bar && bar->GetVisible() ? bar->GetWidth() : 0), 0);
}

int32_t TppViewer::GetViewableHeight() const
{
    const TScrollBar* bar = Bar(false);
    return std::max(GetHeight() - (bar && bar->GetVisible() ? bar->GetHeight() : 0), 0);
}

// ---------------------------------------------------------------------------
// Scrolling

void TppViewer::Scroll(TppDirectionType aDirection)
{
    const bool vertical = aDirection == dtUp || aDirection == dtDown;
    const bool back = aDirection == dtUp || aDirection == dtLeft;
    // Moves by one whole view. With a view 600 high, dtUp from position 900 asks for 300 and
    // dtDown for 1500. The scroll box serves single pages, the wrapper's bars continuous ones.
    if (FScrollBox) {
        TControlScrollBar* bar = vertical ? FScrollBox->GetVertScrollBar() : FScrollBox->GetHorzScrollBar();
        const int32_t page = vertical ? FScrollBox->GetHeight() : FScrollBox->GetWidth();
        bar->SetPosition(bar->GetPosition() + (back ? -page : page));
        return;
    }
    if (TScrollBar* bar = Bar(vertical)) {
        const int32_t page = vertical ? FPaintBox->GetHeight() : FPaintBox->GetWidth();
        bar->SetPosition(bar->GetPosition() + (back ? -page : page));
    }
}

// A positive delta moves towards the top, matching the wheel turned away from the user: from
// position 100, a delta of 24 leads to 76.
void TppViewer::VerticalScroll(int32_t aDelta)
{
    if (FScrollBox)
        FScrollBox->GetVertScrollBar()->SetPosition(FScrollBox->GetVertScrollBar()->GetPosition() - aDelta);
    else if (TScrollBar* bar = Bar(true))
        bar->SetPosition(bar->GetPosition() - aDelta);
}

void TppViewer::HorizontalScroll(int32_t aDelta)
{
    if (FScrollBox)
        FScrollBox->GetHorzScrollBar()->SetPosition(FScrollBox->GetHorzScrollBar()->GetPosition() - aDelta);
    else if (TScrollBar* bar = Bar(false))
        bar->SetPosition(bar->GetPosition() - aDelta);
}

bool TppViewer::DoMouseWheel(TShiftState shift, int32_t wheelDelta, const TPoint& mousePos)
{
    TCustomPanel::DoMouseWheel(shift, wheelDelta, mousePos);
    // A notch of 120 scrolls 24 pixels.
    VerticalScroll(wheelDelta / 5);
    return true;
}

void TppViewer::UpdateScrollPos(int32_t aX, int32_t aY)
{
    if (OnScroll)
        OnScroll(this, aX, aY);
}

void TppViewer::UpdateScrollBars()
{
    if (!FSinglePageOnly) {
        if (auto* device = dynamic_cast<TppScrollableScreenDevice*>(FScreenDevice.get()))
            device->UpdateScrollBars();
        return;
    }
    if (GetComponentState().Contains(csReading) || GetComponentState().Contains(csLoading) || !ReadyToPaint() ||
        !FScrollBox)
        return;
    const TBitmap* image = FScreenDevice->GetPageImage();
    // The paint box takes the full size of the page image, and the scroll box moves it about. An
    // image 1000 wide in a box of 800 gets a visible bar with a range of 1000; one 600 wide hides
    // the bar and falls back to the client width.
    FPaintBox->SetBounds(0, 0, image->GetWidth(), image->GetHeight());
    TControlScrollBar* horizontal = FScrollBox->GetHorzScrollBar();
    TControlScrollBar* vertical = FScrollBox->GetVertScrollBar();
    const bool wide = FScrollBox->GetWidth() < image->GetWidth();
    horizontal->SetRange(wide ? image->GetWidth() : GetClientWidth());
    horizontal->SetVisible(wide);
    const bool tall = FScrollBox->GetHeight() < image->GetHeight();
    vertical->SetRange(tall ? image->GetHeight() : GetClientHeight());
    vertical->SetVisible(tall);
    // Only a change of zoom asks for the bars to start at 0 again; a resize comes through here too
    // and keeps the place the user had scrolled to.
    if (!FNeedToUpdateScrollBars)
        return;
    horizontal->SetPosition(0);
    vertical->SetPosition(0);
    FNeedToUpdateScrollBars = false;
}

// ---------------------------------------------------------------------------
// Painting

bool TppViewer::ReadyToPaint()
{
    // Asking creates the controls if they are still to be made, so callers that get true can use
    // FPaintBox. A caller that must not create them has to test FInitialized first, as Resize
    // does.
    Initialize();
    return FEnabled && !GetComponentState().Contains(csDesigning) && !FIncrementalPainting;
}

void TppViewer::RefreshPage()
{
    if (FPaintBox)
        FPaintBox->Invalidate();
}

void TppViewer::PaintBoxPaint()
{
    if (!ReadyToPaint())
        return;
    const TRect rect(0, 0, FPaintBox->GetWidth(), FPaintBox->GetHeight());
    // Source and target rectangle are the same, so the image is copied unscaled from its top left
    // corner. The event sent afterwards lets whatever a listener draws lie over the page.
    FPaintBox->GetCanvas()->CopyRect(rect, *FScreenDevice->GetPageImage()->GetCanvas(), rect);
    FWalkieTalkie->SendEventNotify(FWalkieTalkie.get(), ppevViewerPaint, nullptr);
}

void TppViewer::Dispatch(TMessage& message)
{
    // Answering 1 tells the system the background is already erased. This avoids flicker while the
    // panel is being resized.
    if (message.Msg == WM_ERASEBKGND && !FEraseBackground) {
        message.Result = 1;
        return;
    }
    TCustomPanel::Dispatch(message);
    if (message.Msg != CM_CURSORCHANGED || !FPaintBox)
        return;
    FPaintBox->SetCursor(GetCursor());
    // UpdateCursor raises FSettingCursor around its own change. Any other change comes from
    // outside and becomes the cursor to return to; without the flag the hand shown over a link
    // would stay for good.
    if (!FSettingCursor)
        FSaveCursor = GetCursor();
}

void TppViewer::Resize()
{
    TCustomPanel::Resize();
    // The constructor calls SetBounds before it creates the screen device, hence the null test.
    // FInitialized is tested before ReadyToPaint, which would otherwise create the controls during
    // a resize.
    if (FDestroying || !FScreenDevice || GetComponentState().Contains(csReading) || !FInitialized ||
        !ReadyToPaint() || (FSinglePageOnly && !FProducer))
        return;
    ++FResizeCount;
    try {
        TScrollBar* vertical = Bar(true);
        // The place is remembered as a share of the range, because the new zoom changes the range:
        // position 500 of 2000 is 0.25, and with a new maximum of 3000 the bar is set to 750. An
        // empty range gives 0 instead of a division by zero.
        const double fraction =
            vertical && vertical->GetMax() > 0 ? static_cast<double>(vertical->GetPosition()) / vertical->GetMax() : 0;
        FResizeTimer->SetEnabled(false);
        FResizeTimer->SetEnabled(true);
        FEraseBackground = false;
        FScreenDevice->CalculateZoom();
        FScreenDevice->RenderPage();
        if (FSinglePageOnly) {
            UpdateScrollBars();
            Repaint();
        }
        if (!GetComponentState().Contains(csLoading))
            DoOnPageChange();
        if (vertical)
            vertical->SetPosition(static_cast<int32_t>(std::trunc(vertical->GetMax() * fraction)));
    } catch (...) {
        // The count must drop on this path as well, or the viewer would look as if it were still
        // resizing after an error.
        --FResizeCount;
        throw;
    }
    --FResizeCount;
}

// ---------------------------------------------------------------------------
// Mouse

TppMulticastEvent* TppViewer::GetmcEndGenerate()
{
    // Each multicast event is made at its first request, whether that comes from a listener
    // hooking in or from the viewer notifying before anyone listens. The viewer owns the object;
    // callers only borrow the pointer.
    if (!FmcEndGenerate)
        FmcEndGenerate = std::make_unique<TppMulticastEvent>();
    return FmcEndGenerate.get();
}

TppMulticastEvent* TppViewer::GetmcMouseDown()
{
    if (!FmcMouseDown)
        FmcMouseDown = std::make_unique<TppMulticastEvent>();
    return FmcMouseDown.get();
}

TppMulticastEvent* TppViewer::GetmcMouseMove()
{
    if (!FmcMouseMove)
        FmcMouseMove = std::make_unique<TppMulticastEvent>();
    return FmcMouseMove.get();
}

TppMulticastEvent* TppViewer::GetmcMouseUp()
{
    if (!FmcMouseUp)
        FmcMouseUp = std::make_unique<TppMulticastEvent>();
    return FmcMouseUp.get();
}

TppMulticastEvent* TppViewer::GetmcPageReceive()
{
    if (!FmcPageReceive)
        FmcPageReceive = std::make_unique<TppMulticastEvent>();
    return FmcPageReceive.get();
}

void TppViewer::PaintBoxMouseDown(TMouseButton aButton, TShiftState aShift, int32_t aX, int32_t aY)
{
    // Stored before anyone is told, since a listener may ask FindClickableDrawCommand for what
    // lies under the mouse. The parameters below live on the stack, so listeners must not keep a
    // pointer to them.
    FMousePos = TPoint(aX, aY);
    FWalkieTalkie->SendEventNotify(FWalkieTalkie.get(), ppevViewerMouseDown, nullptr);
    TppMouseEventParams params(aButton, aShift, aX, aY);
    GetmcMouseDown()->Notify(this, &params);
    MouseDown(aButton, aShift, aX, aY);
}

void TppViewer::PaintBoxMouseUp(TMouseButton aButton, TShiftState aShift, int32_t aX, int32_t aY)
{
    FMousePos = TPoint(aX, aY);
    TppMouseEventParams params(aButton, aShift, aX, aY);
    GetmcMouseUp()->Notify(this, &params);
    MouseUp(aButton, aShift, aX, aY);
}

void TppViewer::PaintBoxMouseMove(TShiftState aShift, int32_t aX, int32_t aY)
{
    FMousePos = TPoint(aX, aY);
    // A move has no button of its own; mbLeft only fills the parameter, and aShift is what tells
    // the state.
    TppMouseEventParams params(mbLeft, aShift, aX, aY);
    GetmcMouseMove()->Notify(this, &params);
    UpdateCursor(aX, aY);
    MouseMove(aShift, aX, aY);
}

void TppViewer::UpdateCursor(int32_t aX, int32_t aY)
{
    // Lets Dispatch tell this change from one made by the application, so the hand does not
    // overwrite FSaveCursor.
    FSettingCursor = true;
    SetCursor(FindClickableDrawCommand(aX, aY) ? crHandPoint : FSaveCursor);
    FSettingCursor = false;
}

bool TppViewer::AllowMouseZoom() const
{
    // Something clickable under the mouse has precedence: the click belongs to it and does not
    // zoom.
    return !FSinglePageOnly && !FindClickableDrawCommand();
}

void TppViewer::PerformMouseZoom(int32_t aChange)
{
    if (!AllowMouseZoom())
        return;
    // Starts from the scale in use, not from the stored percentage, so it also continues from a
    // fitted zoom: a scale of 0.756 counts as 75, and a change of 10 asks for 85.
    // SetZoomPercentage then validates the result and leaves the fitted setting.
    SetZoomPercentage(static_cast<int32_t>(std::trunc(FScreenDevice->GetScale() * 100)) + aChange);
    DoOnPageChange();
}

void TppViewer::PaintBoxClick()
{
    if (TppDrawCommand* command = FindClickableDrawCommand()) {
        command->DoOnClick();
        if (command->HyperlinkPresent())
            FollowHyperlink(HyperlinkOf(command));
        if (command->GetRedrawPage())
            RedrawFromCommand(command);
        // The page under the mouse may be another now: its cursor is asked again.
        UpdateCursor(FMousePos.X, FMousePos.Y);
    }
    // The panel's own click follows whether or not a draw command was hit.
    Click();
}

void TppViewer::FollowHyperlink(const QString& aLink)
{
    if (aLink.isEmpty())
        return;
    bool number = false;
    // A link that is nothing but a number, blanks around it allowed, is a page of this report: "
    // 12 " goes to page 12, while "12a" is treated as an outside link.
    const int32_t pageNo = aLink.trimmed().toInt(&number);
    if (number) {
        GotoPage(pageNo);
        return;
    }
    QString link = aLink;
    if (link.toUpper().startsWith(QLatin1String("FILE://")))
        link.remove(link.indexOf(QLatin1String("file://"), 0, Qt::CaseInsensitive), 7);
    bool handled = false;
    if (OnHyperlinkClick)
        OnHyperlinkClick(this, link, handled);
    if (handled || link.isEmpty())
        return;
    if (!IsWebLink(link)) {
        // Anything but a web or mail link could be a program or a document
        // of any kind: the user decides, seeing what it is.
        const QString text = QStringLiteral("O link deste relatório abre fora do programa:\n\n%1\n\nDeseja abri-lo?");
        // Any answer but yes, closing the box included, leaves the link unopened. Web and mail
        // links skip the question.
        if (MessageBox(QString(text).replace(QLatin1String("%1"), link), Application() ? Application()->GetTitle()
                                                                                        : QString(),
                       MB_YESNO | MB_ICONWARNING) != IDYES)
            return;
    }
    OpenLinkProc()(link);
}

void TppViewer::RedrawFromCommand(TppDrawCommand* aCommand)
{
    aCommand->SetRedrawPage(false);
    TppPageRequest* request = FScreenDevice->GetPageRequest();
    // The request tells the report which command was clicked, by its expansion key if it has one
    // and otherwise by its position among the page's commands.
    if (!aCommand->GetExpansionKey().isEmpty())
        request->SetExpansionKey(aCommand->GetExpansionKey());
    else if (aCommand->GetPage())
        request->SetDrawCommandClickIndex(aCommand->GetPage()->IndexOfDrawCommand(aCommand));
    // Read before the publisher is cleared; after that point the command is no longer touched. The
    // continuous device is given the page before the clicked one: a click on page 5 passes 4.
    const int32_t pageNo = aCommand->GetPage() ? aCommand->GetPage()->GetAbsolutePageNo() : GetAbsolutePageNo();
    if (FProducer)
        FProducer->GetPublisher()->Clear();
    if (FSinglePageOnly) {
        request->SetPageSetting(psSinglePage);
        request->SetPageRequested(pageNo);
        FScreenDevice->MakePageRequest();
    } else {
        FScreenDevice->ResetFromPageNo(pageNo - 1);
    }
    // The click counts for this one request only. Left in place, it would be applied again by the
    // next page request.
    request->SetExpansionKey(QString());
    request->SetDrawCommandClickIndex(-1);
}

// ---------------------------------------------------------------------------
// Announcements

void TppViewer::DoOnPageChange()
{
    if (OnPageChange)
        OnPageChange(this);
    TppPage* page = GetCurrentPage();
    // The parameter gets the address of this local, so listeners must read the number during the
    // call. It is 0 while there is no current page.
    int32_t pageNo = page ? page->GetAbsolutePageNo() : 0;
    TraParamList params;
    params.AddParam(QStringLiteral("PageNo"), daInteger);
    params.CreateValuePointer(0, &pageNo);
    FWalkieTalkie->SendEventNotify(FWalkieTalkie.get(), ppevPageChange, &params);
}

void TppViewer::DoOnStatusChange()
{
    if (OnStatusChange)
        OnStatusChange(this);
    FWalkieTalkie->SendEventNotify(FWalkieTalkie.get(), ppevStatusChange, nullptr);
}

void TppViewer::DoOnPagesChange()
{
    if (OnPagesChange)
        OnPagesChange(this);
    FWalkieTalkie->SendEventNotify(FWalkieTalkie.get(), ppevPagesChange, nullptr);
}

void TppViewer::DoOnReset()
{
    if (OnReset)
        OnReset(this);
    FWalkieTalkie->SendEventNotify(FWalkieTalkie.get(), ppevViewerReset, nullptr);
}

void TppViewer::DoOnPrintStateChange()
{
    if (!TThread::IsMainThread()) {
        // Posted without waiting: its handlers may free this viewer, whose
        // destruction waits for the worker. Stopping the worker there runs
        // what was posted meanwhile, which then finds the viewer going.
        TThread::Queue(nullptr, [this, life = GetLife()] {
            if (Lives(life, this))
                DoOnPrintStateChange();
        });
        return;
    }
    if (FSinglePageOnly)
        RefreshPage();
    if (OnPrintStateChange)
        OnPrintStateChange(this);
    FWalkieTalkie->SendEventNotify(FWalkieTalkie.get(), ppevPrintStateChange, nullptr);
    // The end of generation is derived from the state, not from a separate signal, so a cancelled
    // run is announced as ended too. Waiting outputs are resumed last, after all handlers have
    // heard of the end.
    if (!GetBusy())
        DoOnEndGenerate();
    ResumeOutput();
}

// True means the output was queued and the caller must return at once. The queued function calls
// the same method again, so the test is repeated when its turn comes. With A and B waiting, an A
// that meets a new run goes back in front of B.
bool TppViewer::WaitForTheRun(std::function<void()> aOutput)
{
    if (!GetBusy())
        return false;
    // The output going found a run again (its print changed the paper and
    // the preview lays the pages out anew): it keeps its place in front.
    if (FOutputGoing)
        FWaitingOutputs.push_front(std::move(aOutput));
    else
        FWaitingOutputs.push_back(std::move(aOutput));
    return true;
}

void TppViewer::ResumeOutput()
{
    if (FWaitingOutputs.empty() || FOutputGoing || GetBusy())
        return;
    // A cancelled run leaves an incomplete report, so the outputs waiting for it are dropped
    // rather than run.
    if (FScreenDevice->GetCancelled()) {
        FWaitingOutputs.clear();
        return;
    }
    // Set before posting, so a second state change arriving meanwhile cannot post another output.
    // ForceQueue defers the call even on the main thread, so the output does not run inside the
    // device's own job notification.
    FOutputGoing = true;
    TThread::ForceQueue(nullptr, [this, life = GetLife()] {
        if (Lives(life, this))
            GoNextOutput();
    });
}

void TppViewer::GoNextOutput()
{
    // What an output runs may free this viewer.
    const std::weak_ptr<void> life = GetLife();
    // Runs after success and failure alike. FOutputGoing stays set while the output runs, which
    // keeps nested state changes from starting the next one; ResumeOutput then posts that one
    // instead of calling it here, so a long queue does not nest.
    const auto next = [this, &life] {
        if (!Lives(life, this))
            return;
        FOutputGoing = false;
        ResumeOutput();
    };
    if (!FWaitingOutputs.empty()) {
        // Taken off the queue before it runs, because the output may put itself back through
        // WaitForTheRun.
        std::function<void()> output = std::move(FWaitingOutputs.front());
        FWaitingOutputs.pop_front();
        try {
            output();
        } catch (...) {
            // A failed output is told; those after it still go.
            next();
            throw;
        }
    }
    next();
}

bool TppViewer::Lives(const std::weak_ptr<void>& aLife, const TppViewer* aViewer)
{
    // The token is tested first, so a pointer to a freed viewer is never followed. FDestroying
    // covers the span in which the destructor has begun but the token still exists.
    return !aLife.expired() && aViewer && !aViewer->FDestroying;
}

void TppViewer::DoOnEndGenerate()
{
    if (OnEndGenerate)
        OnEndGenerate(this);
    GetmcEndGenerate()->Notify(this, nullptr);
}

void TppViewer::DoOnPageReceive(TppPage* aPage)
{
    if (OnPageReceive)
        OnPageReceive(this, aPage);
    TppPageEventParams params;
    params.SetPage(aPage);
    GetmcPageReceive()->Notify(this, &params);
}

// ---------------------------------------------------------------------------
// Report actions

void TppViewer::Reset()
{
    if (FDestroying)
        return;
    // The device's page takes over the report's printer setup before the reset, so the emptied
    // preview already has the report's paper. Listeners are told only after the device has been
    // reset.
    if (FProducer)
        FScreenDevice->GetPage()->SetPrinterSetup(FProducer->GetPrinterSetup());
    FScreenDevice->Reset();
    DoOnReset();
}

void TppViewer::RegenerateReport()
{
    if (FScreenDevice->GetBusy())
        return;
    // The report runs on the main thread from here: the worker lets go first.
    FScreenDevice->StopGeneration();
    // Holds back painting and zooming while publisher and device are being emptied. It is set
    // again on both paths; left false after an error, the viewer would stay blank until the next
    // job starts.
    FEnabled = false;
    try {
        if (FProducer)
            FProducer->GetPublisher()->Reset();
        Reset();
    } catch (...) {
        FEnabled = true;
        throw;
    }
    FEnabled = true;
    if (OnReset)
        OnReset(this);
    FScreenDevice->MakePageRequest();
}

void TppViewer::DisplayAutoSearchDialog()
{
    if (FScreenDevice->GetBusy() || !FProducer)
        return;
    // Only a confirmed dialog leads to a new run; otherwise the pages shown stay as they are.
    if (FProducer->DisplayAutoSearchDialog())
        RegenerateReport();
}

void TppViewer::Print()
{
    if (!FProducer || WaitForTheRun([this] { Print(); }))
        return;
    // Disconnected so that the print run's pages do not go to the preview. Device type, printer
    // setup and search dialog flag are saved next and put back by PrintingComplete when the report
    // announces its end, not at the end of this method.
    FScreenDevice->SetPublisher(nullptr);
    const int32_t pageNo = FScreenDevice->GetAbsolutePageNo();
    // Page 0 means nothing is shown yet, and page 1 stands in for it.
    FProducer->SetCurrentPage(pageNo == 0 ? 1 : pageNo);
    FSaveDevice = FProducer->GetDeviceType();
    if (!FSavePrinterSetup)
        FSavePrinterSetup = std::make_unique<TppPrinterSetup>(nullptr);
    FSavePrinterSetup->Assign(FProducer->GetPrinterSetup());
    FSaveShowAutoSearchDialog = FProducer->GetShowAutoSearchDialog();
    TppEvents events;
    events.Include(static_cast<uint8_t>(ppevProducingComplete));
    FWalkieTalkie->SetEventNotifies(events);
    FProducer->AddEventNotify(FWalkieTalkie.get());
    FProducer->SetShowAutoSearchDialog(false);
    FProducer->SetDeviceType(TppPrinterDevice::DeviceName());
    FProducer->PrintWithSameParameters();
}

void TppViewer::PrintingComplete()
{
    FProducer->SetDeviceType(FSaveDevice);
    FProducer->SetShowAutoSearchDialog(FSaveShowAutoSearchDialog);
    // The publisher is connected again before a page request is made; without it the device would
    // have no report to ask.
    FScreenDevice->SetPublisher(FProducer->GetPublisher());
    // The printer or the paper changed in the print dialog: the preview
    // shows the new layout.
    if (FSavePrinterSetup && !FSavePrinterSetup->IsEqual(FProducer->GetPrinterSetup()))
        FScreenDevice->MakePageRequest();
    FSavePrinterSetup.reset();
    // With no events selected the communicator ignores later completions, so the end of another
    // run is not taken for the end of a print. Print selects the event again each time.
    FWalkieTalkie->SetEventNotifies({});
}

void TppViewer::ExportToFile(const QString& aDeviceType, const QString& aFileName)
{
    // The strings are captured by value, since the queued call may run long after the caller's own
    // are gone.
    if (!FProducer || WaitForTheRun([this, aDeviceType, aFileName] { ExportToFile(aDeviceType, aFileName); }))
        return;
    FScreenDevice->SetPublisher(nullptr);
    const QString deviceType = FProducer->GetDeviceType();
    const QString textFileName = FProducer->GetTextFileName();
    const bool allowFile = FProducer->GetAllowPrintToFile();
    const bool allowArchive = FProducer->GetAllowPrintToArchive();
    // Unlike Print, export puts everything back itself, as soon as PrintWithSameParameters returns
    // or throws. The publisher is reconnected last, when the report has its preview settings
    // again.
    auto restore = [&] {
        FProducer->SetDeviceType(deviceType);
        FProducer->SetTextFileName(textFileName);
        FProducer->SetAllowPrintToFile(allowFile);
        FProducer->SetAllowPrintToArchive(allowArchive);
        FScreenDevice->SetPublisher(FProducer->GetPublisher());
    };
    try {
        // An empty device type or file name keeps the one the report already has.
        if (!aDeviceType.isEmpty())
            FProducer->SetDeviceType(aDeviceType);
        if (!aFileName.isEmpty())
            FProducer->SetTextFileName(aFileName);
        FProducer->SetAllowPrintToArchive(true);
        FProducer->SetAllowPrintToFile(true);
        FProducer->PrintWithSameParameters();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void ppRegisterViewerClasses()
{
    static std::once_flag once;
    // Repeated or concurrent calls register the two classes only once.
    std::call_once(once, [] { RegisterClasses({TppViewer::ClassInfo(), TppViewerPaintBox::ClassInfo()}); });
}
