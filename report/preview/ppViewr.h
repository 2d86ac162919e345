#pragma once
// The viewer: the control that shows a report's pages. A panel owning one
// screen device and the paint controls on which the device's page image is
// shown, and the glue between the user (mouse, wheel, clicks on draw
// commands, hyperlinks), the report and the device. The preview places one
// on its form, binds it to the report, applies the preview form settings
// and forwards its toolbar, keys and outline to it; the outline, the
// thumbnails and the text search navigate it and listen to it.
//
// Two modes, chosen by SinglePageOnly: one page at a time (a TppScreenDevice
// drawing into a TppScrollBox) or continuous (a TppScrollableScreenDevice
// with its own bars in a TppScrollablePaintBox), the default.
//
// Everything it announces goes out through its walkie-talkie, a plain
// communicator it owns: 94 page change ("PageNo"), 95 print state, 96
// status, 97 reset, 129 mouse down, 160 page-control scroll, 202 painted,
// 204 pages on screen changed.

#include "platform/ui/ExtCtrls.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppComm.h"
#include "report/foundation/ppMulticast.h"
#include "report/foundation/ppTypes.h"

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class TppCustomScreenDevice;
class TppDrawCommand;
class TppPage;
class TppPrinterSetup;
class TppProducer;
class TppScrollBox;
class TppScrollablePaintBox;

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TppScrollEvent = std::function<void(TObject* Sender, int32_t aX, int32_t aY)>;

// Where unhandled links go: http, https and mailto to the desktop's
// handler; anything else only after the user said Yes to a warning that
// names it. Nothing is started as a program. Tests replace it.
using TppOpenLinkProc = std::function<bool(const QString& aTarget)>;
void ppSetOpenLinkProc(TppOpenLinkProc aProc);

// The paint box of single-page mode, knowing the device it shows.
class TppViewerPaintBox : public TPaintBox {
    VELMIRA_CLASS(TppViewerPaintBox, TPaintBox)

public:
    explicit TppViewerPaintBox(TComponent* aOwner);

    TppCustomScreenDevice* ScreenDevice = nullptr;
};

class TppViewer : public TCustomPanel {
    VELMIRA_CLASS(TppViewer, TCustomPanel)

public:
    explicit TppViewer(TComponent* aOwner);
    ~TppViewer() override;

    void Loaded() override;
    // Makes the paint controls, once.
    void Initialize();

    // --- Settings (what the producer and the preview apply)
    TppZoomSettingType GetZoomSetting() const { return FZoomSetting; }
    void SetZoomSetting(TppZoomSettingType aValue);
    int32_t GetZoomPercentage() const { return FZoomPercentage; }
    // Held within 25..250; the zoom setting becomes zsPercentage.
    void SetZoomPercentage(int32_t aValue);
    int32_t GetPageIncrement() const { return FPageIncrement; }
    // 1..99 ask for 100; 0 and multiples of 100 stay; else the nearest
    // multiple of 100, halves to even.
    void SetPageIncrement(int32_t aValue);
    int32_t GetPageSeparation() const { return FPageSeparation; }
    void SetPageSeparation(int32_t aValue);
    TppPageDisplayType GetPageDisplay() const { return FPageDisplay; }
    // Ignored by the single-page device.
    void SetPageDisplay(TppPageDisplayType aValue);
    TppPageBorder* GetPageBorder() const { return FPageBorder.get(); }
    void SetPageBorder(TppPageBorder* aValue);
    TColor GetPageColor() const { return FPageColor; }
    void SetPageColor(TColor aValue);
    int32_t GetDeadSpace() const;
    void SetDeadSpace(int32_t aValue);
    TppViewerMouseMode GetMouseMode() const { return FMouseMode; }
    void SetMouseMode(TppViewerMouseMode aValue) { FMouseMode = aValue; }
    bool GetSinglePageOnly() const { return FSinglePageOnly; }
    // Replaces the device and the paint controls when it changes.
    void SetSinglePageOnly(bool aValue);
    TppProducer* GetReport() const { return FProducer; }
    void SetReport(TppProducer* aValue);
    // Windows' sunken look of 3-D controls, and whether the viewer takes it
    // from its parent. The viewer's border is drawn the same either way
    // here, so both only keep what a stored definition says; setting
    // Ctl3D stops following the parent, whose controls are always 3-D.
    bool GetCtl3D() const { return FCtl3D; }
    void SetCtl3D(bool aValue);
    bool GetParentCtl3D() const { return FParentCtl3D; }
    void SetParentCtl3D(bool aValue);
    bool GetDesignViewer() const { return FDesignViewer; }
    void SetDesignViewer(bool aValue) { FDesignViewer = aValue; }

    // --- Navigation and state
    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();
    void GotoPage(int32_t aAbsolutePageNo);
    void Cancel();
    int32_t GetAbsolutePageNo() const;
    bool GetBusy() const;
    int32_t GetCalculatedZoom() const;
    QString GetStatus() const;
    TppPage* GetCurrentPage() const;
    std::vector<TppPage*> GetCurrentPages() const;
    TppCustomScreenDevice* GetScreenDevice() const { return FScreenDevice.get(); }
    TppDrawCommand* FindClickableDrawCommand(int32_t aX, int32_t aY) const;
    // Under the mouse pointer.
    TppDrawCommand* FindClickableDrawCommand() const;
    // The width less the continuous mode's vertical bar when shown (and the
    // height less the horizontal one).
    int32_t GetViewableWidth() const;
    int32_t GetViewableHeight() const;
    bool IsResizing() const { return FResizeCount > 0; }

    // --- Scrolling
    void Scroll(TppDirectionType aDirection);
    void VerticalScroll(int32_t aDelta);
    void HorizontalScroll(int32_t aDelta);
    void UpdateScrollPos(int32_t aX, int32_t aY);
    void UpdateScrollBars();

    // --- Painting
    bool ReadyToPaint();
    void RefreshPage();
    bool GetEraseBackground() const { return FEraseBackground; }
    void SetEraseBackground(bool aValue) { FEraseBackground = aValue; }
    bool GetIncrementalPainting() const { return FIncrementalPainting; }
    void SetIncrementalPainting(bool aValue) { FIncrementalPainting = aValue; }
    TPaintBox* GetPaintBox() const { return FPaintBox; }
    TppScrollBox* GetScrollBox() const { return FScrollBox; }
    TppScrollablePaintBox* GetScrollablePaintBox() const { return FScrollablePaintBox.get(); }

    // --- Mouse zoom
    bool AllowMouseZoom() const;
    void PerformMouseZoom(int32_t aChange);

    // --- Announcements
    void DoOnPageChange();
    void DoOnStatusChange();
    void DoOnPagesChange();
    void DoOnReset();
    // From any thread: carried out on the main thread.
    void DoOnPrintStateChange();
    void DoOnEndGenerate();
    void DoOnPageReceive(TppPage* aPage);

    // --- Report actions
    void Reset();
    void RegenerateReport();
    void DisplayAutoSearchDialog();
    // Prints through the print dialog; the preview shows the new layout
    // when the printer or paper changed.
    void Print();
    // Sends the report to a file; the report's settings come back also when
    // that failed.
    void ExportToFile(const QString& aDeviceType = QString(), const QString& aFileName = QString());
    // An output (print, file, e-mail) asked while pages are made waits for
    // the run and goes, once, when it ends whole; a run that ends cancelled
    // or failed drops it. Each one asked waits, and they go one after the
    // other in the order asked. True when it waits.
    bool WaitForTheRun(std::function<void()> aOutput);
    void DropWaitingOutput() { FWaitingOutputs.clear(); }

    TppCommunicator* GetWalkieTalkie() const { return FWalkieTalkie.get(); }
    // Expires once the viewer is gone, after its worker has stopped (the
    // worker takes it on its own thread). A call posted for later keeps it
    // and asks Lives before it reaches the viewer.
    std::weak_ptr<void> GetLife() const { return FLife; }
    // Whether a call posted with aLife may reach aViewer: the viewer is
    // there and not on its way out. Stopping the worker on the way out runs
    // the calls posted meanwhile, which then do nothing.
    static bool Lives(const std::weak_ptr<void>& aLife, const TppViewer* aViewer);
    TppMulticastEvent* GetmcEndGenerate();
    TppMulticastEvent* GetmcMouseDown();
    TppMulticastEvent* GetmcMouseMove();
    TppMulticastEvent* GetmcMouseUp();
    TppMulticastEvent* GetmcPageReceive();

    TNotifyEvent OnReset;
    TppScrollEvent OnScroll;
    TNotifyEvent OnStatusChange;
    TNotifyEvent OnPageChange;
    TNotifyEvent OnPagesChange;
    TNotifyEvent OnPrintStateChange;
    TppHyperLinkClickEvent OnHyperlinkClick;
    TppPageEvent OnPageReceive;
    TNotifyEvent OnEndGenerate;

    // The factories of the two modes; each device gets the viewer as owner
    // and its job events.
    virtual std::unique_ptr<TppCustomScreenDevice> CreateScreenDevice();
    virtual std::unique_ptr<TppCustomScreenDevice> CreateScrollableScreenDevice();

protected:
    void Dispatch(TMessage& message) override;
    bool DoMouseWheel(TShiftState shift, int32_t wheelDelta, const TPoint& mousePos) override;
    void Resize() override;

private:
    void CreatePaintControls();
    void FreePaintControls();
    void HookDevice(TppCustomScreenDevice* aDevice);
    void WalkieTalkieEvent(TppCommunicator* aCommunicator, int32_t aEventID);
    void WalkieTalkieNotify(TppCommunicator* aCommunicator, TppOperationType aOperation);
    void ConnectDevice();
    // The first output kept is posted once the run is over (its end is
    // still being told beneath the notice), and each next one once the one
    // before has gone: an output lets messages through, and the next must
    // not start beneath it.
    void ResumeOutput();
    void GoNextOutput();
    void PaintBoxPaint();
    void PaintBoxClick();
    void PaintBoxMouseDown(TMouseButton aButton, TShiftState aShift, int32_t aX, int32_t aY);
    void PaintBoxMouseMove(TShiftState aShift, int32_t aX, int32_t aY);
    void PaintBoxMouseUp(TMouseButton aButton, TShiftState aShift, int32_t aX, int32_t aY);
    void UpdateCursor(int32_t aX, int32_t aY);
    void FollowHyperlink(const QString& aLink);
    void RedrawFromCommand(TppDrawCommand* aCommand);
    void PrintingComplete();
    TScrollBar* Bar(bool aVertical) const;

    bool FDesignViewer = false;
    bool FIncrementalPainting = false;
    bool FNeedToUpdateScrollBars = true;
    TPaintBox* FPaintBox = nullptr;
    TColor FPageColor = clWhite;
    TppProducer* FProducer = nullptr;
    int32_t FPageIncrement = 100;
    TCursor FSaveCursor = crDefault;
    std::unique_ptr<TppCustomScreenDevice> FScreenDevice;
    TppScrollBox* FScrollBox = nullptr;
    bool FSettingCursor = false;
    int32_t FZoomPercentage = 100;
    TppZoomSettingType FZoomSetting = zsWholePage;
    bool FEnabled = false;
    int32_t FResizeCount = 0;
    QString FSaveDevice;
    std::unique_ptr<TppPrinterSetup> FSavePrinterSetup;
    bool FSaveShowAutoSearchDialog = false;
    std::unique_ptr<TppCommunicator> FWalkieTalkie;
    std::unique_ptr<TppMulticastEvent> FmcMouseMove;
    std::unique_ptr<TppMulticastEvent> FmcMouseDown;
    std::unique_ptr<TppMulticastEvent> FmcMouseUp;
    std::unique_ptr<TppMulticastEvent> FmcPageReceive;
    std::unique_ptr<TppMulticastEvent> FmcEndGenerate;
    std::unique_ptr<TTimer> FResizeTimer;
    TppViewerMouseMode FMouseMode = vmmScroll;
    std::unique_ptr<TppScrollablePaintBox> FScrollablePaintBox;
    bool FSinglePageOnly = false;
    TppPageDisplayType FPageDisplay = pdSingle;
    int32_t FPageSeparation = 2;
    std::unique_ptr<TppPageBorder> FPageBorder;
    bool FEraseBackground = true;
    bool FInitialized = false;
    bool FDestroying = false;
    bool FCtl3D = true;
    bool FParentCtl3D = true;
    std::deque<std::function<void()>> FWaitingOutputs;
    // An output waiting is posted or going.
    bool FOutputGoing = false;
    std::shared_ptr<bool> FLife = std::make_shared<bool>(true);
    // Where the mouse last was over the paint box: clicks land there.
    TPoint FMousePos;
};

// Streaming of the viewer; safe to call again.
void ppRegisterViewerClasses();
