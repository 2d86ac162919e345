/*
 * The stand-alone window in which a report is previewed. It makes a status bar and a preview of
 * whichever class is registered, then passes keys, language changes and the report on to that
 * preview, which does the real work. Init must come after the report is known: it binds report to
 * viewer and then starts the preview's own setup. Closing runs through CloseQuery and then
 * FormClose, which share a flag so that a close during a run stops the run and not the window. The
 * toolbar getters answer only for the default preview and give null otherwise.
 */
#include "report/preview/ppPrvDlg.h"

#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppProd.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUnits.h"
#include "report/preview/ppPreview.h"
#include "report/preview/ppViewr.h"
#include "report/toolbar/ppToolbarWKV.h"
#include "report/toolbar/ppWKVStatusBars.h"

#include <algorithm>

VELMIRA_CLASS_INFO(TppPrintPreview, table) {}

TppPrintPreview::TppPrintPreview(TComponent* aOwner) : TppCustomPreviewer(aOwner)
{
    SetName(QStringLiteral("ppPrintPreview"));
    SetCaption(QStringLiteral("Print Preview"));
    SetClientSize(ppScaleToScreenDPI(539), ppScaleToScreenDPI(317));
    SetColor(clBtnFace);
    OnClose = [this](TObject*, TCloseAction& Action) { FormClose(Action); };
    // Keys go to the preview's key map; the test matters because FPreview is null once
    // BeforeDestruction has run.
    OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState Shift) {
        if (FPreview)
            FPreview->KeyDown(Key, Shift);
    };
    FStatusBar = new TppWKVStatusBar(this);
    FStatusBar->SetParent(this);
    FStatusBar->SetSimplePanel(false);
    FStatusBar->SetAlign(alBottom);
    FStatusBar->GetPanels()->Add()->SetWidth(275);
    FPreview = TppPreviewPlugIn::CreatePreviewPlugin(this);
    FPreview->SetStatusBarWkv(FStatusBar);
    FPreview->OnClose = [this](TObject*) { Close(); };
    // Comes last so that the preview exists and gets its texts too; it also replaces the caption
    // set above.
    LanguageChanged();
}

TppPrintPreview::~TppPrintPreview()
{
    delete FPreview;
    FPreview = nullptr;
}

void TppPrintPreview::BeforeDestruction()
{
    // The preview goes while the form and its status bar are still whole. Nulling the pointer
    // makes the destructor's delete harmless and lets the guarded getters return null.
    delete FPreview;
    FPreview = nullptr;
    inherited::BeforeDestruction();
}

bool TppPrintPreview::CloseQuery()
{
    // The close box, Escape and the close action all come here. While pages
    // are made, closing is how a user says stop: the run ends at once, as
    // with the cancel button, so the producer is free for the next print.
    FCancelledByClose = FPreview && FPreview->GetViewer()->GetBusy();
    // The flag is taken before Cancel, since the viewer may be idle by the time FormClose looks.
    // Each call assigns it afresh, so no old value survives a refused close.
    if (FCancelledByClose)
        FPreview->Cancel();
    return inherited::CloseQuery();
}

void TppPrintPreview::FormClose(TCloseAction& Action)
{
    // A run cut short leaves the window open on what was made; the next
    // close frees it.
    const bool busy = FPreview && FPreview->GetViewer()->GetBusy();
    Action = FCancelledByClose || busy ? caNone : caFree;
    FCancelledByClose = false;
}

void TppPrintPreview::Activate()
{
    // Runs at each activation, so a document name replaced by LanguageChanged comes back the next
    // time the window is activated.
    if (GetDisplayDocumentName())
        if (auto* report = dynamic_cast<TppProducer*>(GetReport()))
            SetCaption(report->GetPrinterSetup()->GetDocumentName());
    inherited::Activate();
}

void TppPrintPreview::Init()
{
    // With a report that is no TppProducer the viewer keeps what it had, yet BeforePreview still
    // runs.
    if (auto* report = dynamic_cast<TppProducer*>(GetReport()))
        FPreview->GetViewer()->SetReport(report);
    FPreview->BeforePreview();
}

void TppPrintPreview::LanguageChanged()
{
    SetCaption(ppLoadStr(23));
    if (FPreview)
        FPreview->LanguageChanged();
}

TObject* TppPrintPreview::GetViewer() const
{
    return FPreview ? FPreview->GetViewer() : nullptr;
}

TppPreview* TppPrintPreview::DefaultPreview() const
{
    // The registration is asked at each call, not remembered from construction, so callers must be
    // ready for null at any time.
    return TppPreviewPlugIn::UsingDefaultPreviewClass() ? dynamic_cast<TppPreview*>(FPreview) : nullptr;
}

TSize TppPrintPreview::LeastNormalSize() const
{
    TSize least = inherited::LeastNormalSize();
    const TppPreview* preview = DefaultPreview();
    TppToolbar* toolbar = preview ? preview->GetToolbar() : nullptr;
    if (!toolbar)
        return least;
    // Going through screen coordinates counts the offsets of all the containers between toolbar
    // and form. With the toolbar at 2, items 500 wide, 6 of toolbar frame and 16 of window frame,
    // the width needed is 524 plus ppWKChevronSize; a larger inherited width stands.
    const TPoint at = ScreenToClient(toolbar->ClientToScreen(TPoint(0, 0)));
    // Its items on one line, its own frame, the room its chevron keeps at
    // the line's end and the window's frame.
    least.cx = std::max(least.cx, at.X + toolbar->BaseClientSize().X + toolbar->NonClientWidth() + ppWKChevronSize +
                                      GetWidth() - GetClientWidth());
    return least;
}

TppPreview* TppPrintPreview::LayoutPreview() const
{
    TppPreview* preview = DefaultPreview();
    return preview && !preview->GetSinglePageOnly() ? preview : nullptr;
}

// Name builds both this form's getter and the preview's, so the two must be spelled alike. Source
// picks the condition: LayoutPreview also hides the page layout buttons when the preview is
// single-page only.
#define PREVIEW_ACCESSOR(Type, Name, Source)                                                                   \
    Type TppPrintPreview::Get##Name() const                                                                    \
    {                                                                                                          \
        TppPreview* preview = Source();                                                                        \
        return preview ? preview->Get##Name() : nullptr;                                                       \
    }

PREVIEW_ACCESSOR(TPanel*, AccessoryToolbar, DefaultPreview)
PREVIEW_ACCESSOR(TppWKVItem*, AutoSearchButton, DefaultPreview)
PREVIEW_ACCESSOR(TppWKVItem*, CancelButton, DefaultPreview)
PREVIEW_ACCESSOR(TppWKVItem*, ContinuousButton, LayoutPreview)
PREVIEW_ACCESSOR(TppWKVItem*, ContinuousTwoUpButton, LayoutPreview)
PREVIEW_ACCESSOR(TppWKVItem*, EmailButton, DefaultPreview)
PREVIEW_ACCESSOR(TppWKVItem*, FirstButton, DefaultPreview)
PREVIEW_ACCESSOR(TppWKVItem*, LastButton, DefaultPreview)
PREVIEW_ACCESSOR(TppWKVItem*, NextButton, DefaultPreview)
PREVIEW_ACCESSOR(TppWKVEditItem*, PageNoEdit, DefaultPreview)
PREVIEW_ACCESSOR(TppWKVItem*, PageWidthButton, DefaultPreview)
PREVIEW_ACCESSOR(TppWKVItem*, Percent100Button, DefaultPreview)
PREVIEW_ACCESSOR(TppWKVItem*, PrintButton, DefaultPreview)
PREVIEW_ACCESSOR(TppWKVItem*, PriorButton, DefaultPreview)
PREVIEW_ACCESSOR(TppWKVItem*, SinglePageButton, LayoutPreview)
PREVIEW_ACCESSOR(TSplitter*, Splitter, DefaultPreview)
PREVIEW_ACCESSOR(TppWKVItem*, TextSearchButton, DefaultPreview)
PREVIEW_ACCESSOR(TPanel*, TextSearchToolbar, DefaultPreview)
PREVIEW_ACCESSOR(TppToolbar*, Toolbar, DefaultPreview)
PREVIEW_ACCESSOR(TppWKVItem*, TwoUpButton, LayoutPreview)
PREVIEW_ACCESSOR(TppWKVItem*, WholePageButton, DefaultPreview)
PREVIEW_ACCESSOR(TppWKVEditItem*, ZoomPercentageEdit, DefaultPreview)

#undef PREVIEW_ACCESSOR

void ppRegisterPrintPreview()
{
    ppRegisterPreview();
    // Being static, the registration is made on the first call only; later calls just repeat
    // ppRegisterPreview.
    static const TppFormRegistration registration(TppCustomPreviewer::ClassInfo(), TppPrintPreview::ClassInfo());
}
