/*
 * Puts a report viewer into a host window and surrounds it with a toolbar, popup menu, side panel,
 * splitter and status text. Commands go down as action values: clicks and some keys reach
 * PerformPreviewAction, which calls the viewer between the search panel's before and after hooks.
 * State comes back as numbered events, and the handlers read the viewer again to set the buttons,
 * so the controls hold little state of their own. A session runs from BeforePreview, which picks
 * up the viewer's report, to AfterPreview, which lets go of it. The cancelled flag and the two
 * registered classes are shared by all previews in the process.
 */
#include "report/preview/ppPreview.h"

#include "platform/graphics/Dib.h"
#include "platform/graphics/IcoCodec.h"
#include "platform/graphics/Resources.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/StdCtrls.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppEmailSettings.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPreviewFormSettings.h"
#include "report/foundation/ppProd.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUnits.h"
#include "report/foundation/ppUtils.h"
#include "report/model/ppOutlineSettings.h"
#include "report/preview/ppOutlineNotebook.h"
#include "report/preview/ppOutlineViewer.h"
#include "report/preview/ppScreenDevice.h"
#include "report/preview/ppThumbnailViewer.h"
#include "report/preview/ppWKVPanel.h"
#include "report/preview/ppTextSearchPreview.h"
#include "report/preview/ppViewr.h"
#include "report/toolbar/ppPopupMenuBase.h"
#include "report/toolbar/ppToolResources.h"
#include "report/toolbar/ppToolbarWKV.h"
#include "report/toolbar/ppWKVStatusBars.h"

#include <array>
#include <cmath>
#include <optional>

namespace {

// The slot is made on first use and returned by reference, so registering from another unit's
// start-up code works whatever order the units are initialised in.
TClass& PreviewClass()
{
    static TClass value = nullptr;
    return value;
}

// Unlike the preview class, this slot has no default: null means that there is no search panel,
// and CreateSearchPlugin then returns null.
TClass& SearchClass()
{
    static TClass value = nullptr;
    return value;
}

// Plain unit-level state: every preview runs on the main thread.
bool& CancelledFlag()
{
    static bool value = false;
    return value;
}

// Keeps the toolbar's arrangement suspended while a block changes items.
class TToolbarUpdate {
public:
    // Blocks nest: BeforePreview holds one while LanguageChanged opens another, so the toolbar has
    // to count its BeginUpdate calls. The destructor ends the update on an exception as well.
    explicit TToolbarUpdate(TppToolbar* aToolbar) : FToolbar(aToolbar) { FToolbar->BeginUpdate(); }
    ~TToolbarUpdate() { FToolbar->EndUpdate(); }
    // A copy would call EndUpdate a second time for a single BeginUpdate.
    TToolbarUpdate(const TToolbarUpdate&) = delete;
    TToolbarUpdate& operator=(const TToolbarUpdate&) = delete;

private:
    TppToolbar* FToolbar;
};

// The integer a typed text starts with after trimming; 0 for anything
// that is no number.
int32_t TextToInt(const QString& aText)
{
    bool ok = false;
    // toInt takes the whole trimmed text or nothing: " 7 " gives 7, while "12a", an empty text and
    // a number beyond 32 bits give 0. Callers therefore can't tell a typed 0 from an unreadable
    // text, and treat both as no request.
    const int32_t value = aText.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// --- The zoom tool's cursors: a magnifier with a plus or a minus, the hot
// spot in the middle of the lens.

constexpr int32_t CursorSize = 32;
// The lens covers pixels 3 to 21 in both directions. Its outer two pixels of radius, from 7 to 9,
// form the black ring.
constexpr int32_t LensX = 12, LensY = 12, LensRadius = 9;

// Draws the cursor pixel by pixel and returns it as the bytes of a cursor file. The inside of the
// lens is tested first, then ring and handle together, and whatever is left stays transparent.
QByteArray ZoomCursorFile(bool aZoomIn)
{
    TDib image(CursorSize, CursorSize, 32);
    const uint32_t black = 0xFF000000u, white = 0xFFFFFFFFu;
    for (int32_t y = 0; y < CursorSize; ++y)
        for (int32_t x = 0; x < CursorSize; ++x) {
            const double distance = std::hypot(x - LensX, y - LensY);
            // The handle is a diagonal band from 18 to 29 that reaches two pixels to either side
            // of the diagonal. Its first pixel (18, 18) is about 8.5 from the centre of the lens
            // and so lies in the ring, which joins the two without a gap.
            const bool handle = x >= 18 && y >= 18 && x <= 29 && y <= 29 && std::abs(x - y) <= 2;
            // This is the horizontal stroke, 11 pixels wide and 3 high, which both cursors show.
            // The vertical stroke below is added for zooming in and turns the minus into a plus.
            const bool plus = std::abs(y - LensY) <= 1 && std::abs(x - LensX) <= 5;
            const bool bar = aZoomIn && std::abs(x - LensX) <= 1 && std::abs(y - LensY) <= 5;
            // An alpha of zero keeps the pixels outside the magnifier transparent.
            uint32_t pixel = 0;
            if (distance <= LensRadius - 2)
                pixel = plus || bar ? black : white;
            else if (distance <= LensRadius || handle)
                pixel = black;
            image.SetPixelArgb(x, y, pixel);
        }
    return WriteCursorFile(image, LensX, LensY);
}

// ppRegisterPreview stores the drawn cursors under these names and LoadZoomCursors looks them up
// again, so both have to use the same constants.
const char* const ZoomInCursorName = "PPZOOMINCURSOR";
const char* const ZoomOutCursorName = "PPZOOMOUTCURSOR";

// A name that isn't found is skipped and its cursor number stays as it was. ppRegisterPreview
// therefore has to run before the first TppPreview is constructed if the drawn cursors are to be
// used.
void LoadZoomCursors()
{
    for (auto [number, name] : {std::pair{crppZoomIn, ZoomInCursorName}, std::pair{crppZoomOut, ZoomOutCursorName}})
        if (const std::optional<QByteArray> file = FindResource(QString::fromLatin1(name)))
            Screen()->SetCursors(number, *file);
}

} // namespace

// ---------------------------------------------------------------------------
// TppPreviewPlugIn

void TppPreviewPlugIn::Register(TClass aPreviewClass)
{
    // The last registration wins. It affects previews created afterwards, while those that exist
    // keep their class.
    PreviewClass() = aPreviewClass;
}

// The argument isn't looked at: the slot is emptied whichever class it holds. The next
// GetPreviewClass then falls back to TppPreview.
void TppPreviewPlugIn::UnRegister(TClass)
{
    PreviewClass() = nullptr;
}

// Does not return null: an empty slot is filled with TppPreview first, and that default then
// counts as registered.
TClass TppPreviewPlugIn::GetPreviewClass()
{
    if (!PreviewClass())
        PreviewClass() = TppPreview::ClassInfo();
    return PreviewClass();
}

TppCustomPreview* TppPreviewPlugIn::CreatePreviewPlugin(TWinControl* aParent)
{
    // The unique_ptr frees the new component when the cast fails and the exception leaves the
    // method. It is released only after the component has proved to be a preview.
    std::unique_ptr<TComponent> component(CreateComponent(GetPreviewClass(), aParent));
    auto* preview = dynamic_cast<TppCustomPreview*>(component.get());
    if (!preview)
        throw EFolioforgeError(QStringLiteral("TppPreviewPlugIn.CreatePreviewPlugin: %1 is no preview.")
                                   .arg(GetPreviewClass()->ClassName()));
    component.release();
    return preview;
}

// True for descendants of TppPreview as well, not just for the class itself.
bool TppPreviewPlugIn::UsingDefaultPreviewClass()
{
    return GetPreviewClass()->InheritsFrom(TppPreview::ClassInfo());
}

void TppPreviewPlugIn::RegisterSearchClass(TClass aSearchClass)
{
    SearchClass() = aSearchClass;
}

void TppPreviewPlugIn::UnRegisterSearchClass(TClass)
{
    SearchClass() = nullptr;
}

// Returns null when no search class is registered, which is a normal state that callers have to
// test for. A registered class of the wrong kind throws ESearchError, and the component made from
// it is freed.
TppCustomSearchPreview* TppPreviewPlugIn::CreateSearchPlugin(TComponent* aOwner)
{
    if (!SearchClass())
        return nullptr;
    std::unique_ptr<TComponent> component(CreateComponent(SearchClass(), aOwner));
    auto* search = dynamic_cast<TppCustomSearchPreview*>(component.get());
    if (!search)
        throw ESearchError(QStringLiteral("TppPreviewPlugIn.CreateSearchPlugin: %1 is no search panel.")
                               .arg(SearchClass()->ClassName()));
    component.release();
    return search;
}

// ---------------------------------------------------------------------------
// TppCustomPreview

VELMIRA_CLASS_INFO(TppCustomPreview, table) {}

// The owner doubles as the parent window of the viewer, so it has to be a windowed control. Null
// or any other component makes the constructor throw before anything is created.
TppCustomPreview::TppCustomPreview(TComponent* aOwner)
    : TppCommunicator(aOwner), FParent(dynamic_cast<TWinControl*>(aOwner))
{
    if (!FParent)
        throw EFolioforgeError(QStringLiteral("TppCustomPreview.Create: the parent must be a windowed control."));
    // The host owns the viewer, which is why the destructor only detaches from it and doesn't
    // delete it.
    FViewer = new TppViewer(FParent);
    FViewer->SetParent(FParent);
    FViewer->SetAlign(alClient);
    // One set serves both senders, the viewer and the search panel, and TppPreview adds the
    // outline's event to it. A new case in EventNotify needs its number here too.
    TppEvents events;
    for (int32_t id : {ppevPageChange, ppevPrintStateChange, ppevStatusChange, ppevViewerReset,
                       ppevSearchPanelVisibilityChange, ppevSearchToggle, ppevViewerMouseDown, ppevPageControlScroll})
        events.Include(static_cast<uint8_t>(id));
    SetEventNotifies(events);
    FViewer->GetWalkieTalkie()->AddEventNotify(this);
    // The parent frees the viewer, possibly before this preview.
    FViewer->FreeNotification(this);
}

TppCustomPreview::~TppCustomPreview()
{
    // Has to be set before the search panel is deleted: the panel's removal can arrive in Notify,
    // which throws unless this flag is up, and an exception can't leave a destructor.
    FDestroying = true;
    // Callbacks handed out by WaitForTheRun hold a weak pointer to this object. Once it is gone
    // they return without touching the freed preview.
    FLife.reset();
    if (FSearchPreview) {
        FSearchPreview->RemoveEventNotify(this);
        delete FSearchPreview;
        FSearchPreview = nullptr;
    }
    // Null when the host freed the viewer first, because Notification has cleared the pointer by
    // then.
    if (FViewer) {
        FViewer->GetWalkieTalkie()->RemoveEventNotify(this);
        FViewer->RemoveFreeNotification(this);
    }
}

// Clears the pointer when the host frees the viewer ahead of the preview, so that the destructor
// and IsWalkieTalkie don't use a dead object.
void TppCustomPreview::Notification(TComponent* aComponent, TOperation aOperation)
{
    inherited::Notification(aComponent, aOperation);
    if (aOperation == opRemove && aComponent == FViewer)
        FViewer = nullptr;
}

bool TppCustomPreview::Cancelled()
{
    return CancelledFlag();
}

void TppCustomPreview::SetCancelled(bool aValue)
{
    // The flag belongs to the process and not to one preview, so starting a preview also clears a
    // cancel that another one set.
    CancelledFlag() = aValue;
}

// The search panel belongs to this preview from creation to destruction. If it is removed by
// anyone else in between, the exception tells so at once instead of leaving FSearchPreview
// dangling.
void TppCustomPreview::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    if (aOperation == ppopRemove && aCommunicator == FSearchPreview && !FDestroying)
        throw ESearchError(
            QStringLiteral("TppCustomPreview.Notify: Do not attempt to free the embedded search preview object."));
}

// The viewer sends its events through its walkie-talkie, so the sender is compared with that
// object and not with the viewer. Without a viewer the answer is false.
bool TppCustomPreview::IsWalkieTalkie(TppCommunicator* aCommunicator) const
{
    return FViewer && aCommunicator == FViewer->GetWalkieTalkie();
}

// Sorts events by sender first and by number second, then calls one virtual method for each.
// Descendants react by overriding those methods, and events from other senders pass through
// without effect here.
void TppCustomPreview::EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams)
{
    inherited::EventNotify(aCommunicator, aEventID, aParams);
    if (IsWalkieTalkie(aCommunicator)) {
        switch (aEventID) {
        case ppevPageChange:
            PageChange();
            break;
        case ppevPrintStateChange:
            PrintStateChange();
            break;
        case ppevStatusChange:
            StatusChange();
            break;
        case ppevViewerReset:
            ViewerReset();
            break;
        case ppevViewerMouseDown:
            ViewerMouseDown();
            break;
        case ppevPageControlScroll:
            PageControlScroll();
            break;
        default:
            break;
        }
    } else if (FSearchPreview && aCommunicator == FSearchPreview) {
        if (aEventID == ppevSearchPanelVisibilityChange)
            UpdateAccessoryPanel();
        else if (aEventID == ppevSearchToggle)
            SearchToggle();
    }
}

// An existing search panel gets the bar at once. One that is created later receives it in
// BeforePreview.
void TppCustomPreview::SetStatusBar(TStatusBar* aValue)
{
    FStatusBar = aValue;
    if (FSearchPreview)
        FSearchPreview->SetStatusBar(aValue);
}

void TppCustomPreview::SetStatusBarWkv(TppWKVStatusBar* aValue)
{
    FStatusBarWkv = aValue;
    if (FSearchPreview)
        FSearchPreview->SetStatusBarWkv(aValue);
}

// Creates the panel on first demand and subscribes to its events. When no search class is
// registered the result stays null, and the next call tries again.
TppCustomSearchPreview* TppCustomPreview::ObtainSearchPreview()
{
    if (!FSearchPreview) {
        FSearchPreview = TppPreviewPlugIn::CreateSearchPlugin(this);
        if (FSearchPreview)
            FSearchPreview->AddEventNotify(this);
    }
    return FSearchPreview;
}

// Takes the report from the viewer and copies its preview settings over. The screen device is
// activated and the viewer initialised even without a report, but then the settings and the search
// panel are left as they were.
void TppCustomPreview::BeforePreview()
{
    // A cancel from the run before would otherwise keep TppPreview from passing page changes on to
    // the host.
    SetCancelled(false);
    FViewer->DropWaitingOutput();
    FReport = FViewer->GetReport();
    FViewer->GetScreenDevice()->SetActive(true);
    FViewer->Initialize();
    if (!FReport)
        return;
    const TppPreviewFormSettings* settings = FReport->GetPreviewFormSettings();
    FViewer->SetSinglePageOnly(settings->GetSinglePageOnly());
    FViewer->SetPageIncrement(settings->GetPageIncrement());
    FViewer->SetPageDisplay(settings->GetPageDisplay());
    FViewer->SetPageSeparation(settings->GetPageSeparation());
    FViewer->SetPageBorder(settings->GetPageBorder());
    if (FReport->GetTextSearchSettings()->GetEnabled())
        ObtainSearchPreview();
    // A panel made for an earlier report stays in place, so it is connected to the current
    // report's settings even when that report has search switched off.
    if (FSearchPreview) {
        FSearchPreview->SetViewer(FViewer);
        FSearchPreview->SetStatusBar(FStatusBar);
        FSearchPreview->SetStatusBarWkv(FStatusBarWkv);
        FSearchPreview->SetTextSearchSettings(FReport->GetTextSearchSettings());
    }
}

// Dropping the report turns Print and SendEmail into no-ops until the next BeforePreview.
void TppCustomPreview::AfterPreview()
{
    FViewer->GetScreenDevice()->SetActive(false);
    if (FSearchPreview)
        FSearchPreview->AfterPreview();
    FReport = nullptr;
}

// A search in progress is cancelled, while an idle panel is initialised again.
void TppCustomPreview::BeforeDesignerTabChange()
{
    if (!FSearchPreview)
        return;
    if (FSearchPreview->GetActiveSearch())
        FSearchPreview->Cancel();
    else
        FSearchPreview->Initialize();
}

// Commands from toolbar, popup menu and keys meet here, so the search panel can prepare before
// each one and follow up after it.
void TppCustomPreview::PerformPreviewAction(TppPreviewActionType aPreviewAction)
{
    if (FSearchPreview)
        FSearchPreview->BeforePreviewActionPerformed(aPreviewAction);
    switch (aPreviewAction) {
    case paPrint:
        Print();
        break;
    case paEmail:
        SendEmail();
        break;
    case paAutoSearch:
        // The dialog leads to a new run, and a cancel left from the previous one would still mute
        // its page changes.
        SetCancelled(false);
        FViewer->DisplayAutoSearchDialog();
        break;
    case paTextSearch:
        ToggleTextSearch();
        break;
    case paWholePage:
        Zoom(zsWholePage);
        break;
    case paPageWidth:
        Zoom(zsPageWidth);
        break;
    case pa100Percent:
        Zoom(zs100Percent);
        break;
    case paFirst:
        FViewer->FirstPage();
        break;
    case paPrior:
        FViewer->PriorPage();
        break;
    case paNext:
        FViewer->NextPage();
        break;
    case paLast:
        FViewer->LastPage();
        break;
    case paCancel:
        Cancel();
        break;
    case paClose:
        // What closing means is up to the host's handler; without one the action does nothing.
        if (OnClose)
            OnClose(this);
        break;
    // Nothing happens here because the action carries no page number. Jumps go through GotoPage,
    // which takes one.
    case paGoToPage:
        break;
    case paSingle:
        FViewer->SetPageDisplay(pdSingle);
        break;
    case paTwoUp:
        FViewer->SetPageDisplay(pdTwoUp);
        break;
    case paContinuous:
        FViewer->SetPageDisplay(pdContinuous);
        break;
    case paContinuousTwoUp:
        FViewer->SetPageDisplay(pdContinuousTwoUp);
        break;
    }
    // The close action may have freed the host and this preview with it.
    if (aPreviewAction != paClose && FSearchPreview)
        FSearchPreview->AfterPreviewActionPerformed(aPreviewAction);
}

// With Ctrl held, Page Up, Page Down, Home and End move by whole pages, and the early return keeps
// the other Ctrl combinations from scrolling or closing. Without Ctrl the same paging keys and the
// arrows scroll, and Escape closes.
void TppCustomPreview::KeyDown(uint16_t& Key, TShiftState Shift)
{
    if (Shift.Contains(ssCtrl)) {
        switch (Key) {
        case VK_PRIOR:
            PerformPreviewAction(paPrior);
            break;
        case VK_NEXT:
            PerformPreviewAction(paNext);
            break;
        case VK_HOME:
            PerformPreviewAction(paFirst);
            break;
        case VK_END:
            PerformPreviewAction(paLast);
            break;
        default:
            break;
        }
        return;
    }
    switch (Key) {
    case VK_ESCAPE:
        PerformPreviewAction(paClose);
        break;
    case VK_PRIOR:
    case VK_UP:
        FViewer->Scroll(dtUp);
        break;
    case VK_NEXT:
    case VK_DOWN:
        FViewer->Scroll(dtDown);
        break;
    case VK_LEFT:
        FViewer->Scroll(dtLeft);
        break;
    case VK_RIGHT:
        FViewer->Scroll(dtRight);
        break;
    default:
        break;
    }
}

// Returns true when the viewer has taken the action for later, in which case the caller has to
// stop. After the run the callback sends the same action through PerformPreviewAction again,
// provided that the preview still exists and nothing was cancelled.
bool TppCustomPreview::WaitForTheRun(TppPreviewActionType aAction)
{
    return FViewer->WaitForTheRun([this, life = std::weak_ptr<bool>(FLife), aAction] {
        if (!life.expired() && !Cancelled())
            PerformPreviewAction(aAction);
    });
}

void TppCustomPreview::SendEmail()
{
    // The report is tested first, so without one no action is left waiting either.
    if (FReport && !WaitForTheRun(paEmail))
        FReport->SendMail();
}

// Postpones itself while pages are still being made. BeforePrint comes after that test, so a
// postponed print raises it when printing starts and not once more when it was asked for.
void TppCustomPreview::Print()
{
    if (!FReport || WaitForTheRun(paPrint))
        return;
    if (BeforePrint)
        BeforePrint(this);
    // AfterPrint is raised on failure too, before the exception moves on, so a host that changes
    // something in BeforePrint can undo it there.
    try {
        FViewer->Print();
    } catch (...) {
        if (AfterPrint)
            AfterPrint(this);
        throw;
    }
    if (AfterPrint)
        AfterPrint(this);
}

void TppCustomPreview::Zoom(TppZoomSettingType aZoomSetting)
{
    FViewer->SetZoomSetting(aZoomSetting);
}

// The explicit PageChange brings the zoom box and the zoom buttons of TppPreview in line with the
// new percentage and tells the host.
void TppCustomPreview::ZoomToPercentage(int32_t aZoomPercentage)
{
    FViewer->SetZoomPercentage(aZoomPercentage);
    PageChange();
}

// The search panel hears of the target page before the viewer moves, while the old page is still
// the current one.
void TppCustomPreview::GotoPage(int32_t aPageNo)
{
    if (FSearchPreview)
        FSearchPreview->BeforePageJump(aPageNo);
    FViewer->GotoPage(aPageNo);
}

// The busy state has to be read before the viewer is cancelled, since it ends with that call. With
// an idle viewer the shared flag stays down, so later page changes are still reported.
void TppCustomPreview::Cancel()
{
    // Pages are made by the viewer's worker, so "while the report prints"
    // is while the viewer is busy.
    if (FViewer->GetBusy())
        SetCancelled(true);
    FViewer->Cancel();
}

void TppCustomPreview::LanguageChanged()
{
    if (FSearchPreview)
        FSearchPreview->LanguageChanged();
}

// The base preview has no outline: both getters answer false and the setter ignores its value.
// TppPreview overrides all three.
bool TppCustomPreview::GetOutlineEnabled()
{
    return false;
}

bool TppCustomPreview::GetOutlineVisible() const
{
    return false;
}

void TppCustomPreview::SetOutlineVisible(bool) {}

void TppCustomPreview::UpdateAccessoryPanel() {}

// Tells the host only. TppPreview brings its controls up to date first and then calls this, except
// after a cancel.
void TppCustomPreview::PageChange()
{
    if (OnPageChange)
        OnPageChange(this);
}

// Left empty for descendants, as are the other handlers without a body; EventNotify calls them
// whether or not there are controls to update.
void TppCustomPreview::PrintStateChange() {}

void TppCustomPreview::SearchToggle() {}

// The plain bar takes precedence over the themed one. The search panel is told directly only when
// there is no bar at all, because ShowViewerStatus informs it otherwise, so it hears of each
// change once.
void TppCustomPreview::StatusChange()
{
    if (FStatusBar)
        UpdateStatusBar();
    else if (FStatusBarWkv)
        UpdateThemedStatusBar();
    else if (FSearchPreview)
        FSearchPreview->StatusChange();
}

// The plain and the themed bar take the same texts and the same panels.
template <class TBar>
void TppCustomPreview::ShowViewerStatus(TBar* aBar)
{
    auto* panels = aBar->GetPanels();
    // An empty bar gets its first panel here and, unless it is in simple mode, a second one below.
    // Panels beyond those two are left alone.
    if (panels->GetCount() == 0)
        panels->Add();
    panels->GetItems(0)->SetText(FViewer->GetStatus());
    if (!aBar->GetSimplePanel()) {
        if (panels->GetCount() == 1)
            panels->Add();
        panels->GetItems(0)->SetWidth(275);
        panels->GetItems(0)->SetAlignment(taLeftJustify);
        panels->GetItems(1)->SetWidth(FViewer->GetParent() ? FViewer->GetParent()->GetWidth() : 0);
        panels->GetItems(1)->SetText(QString());
    }
    // Last, so that the hit count it writes into panel 1 stays when the
    // viewer's status changes during a search.
    if (FSearchPreview)
        FSearchPreview->StatusChange();
}

void TppCustomPreview::UpdateStatusBar()
{
    ShowViewerStatus(FStatusBar);
}

void TppCustomPreview::UpdateThemedStatusBar()
{
    ShowViewerStatus(FStatusBarWkv);
}

void TppCustomPreview::ViewerReset() {}

void TppCustomPreview::ViewerMouseDown() {}

void TppCustomPreview::PageControlScroll() {}

void TppCustomPreview::ToggleTextSearch()
{
    if (FSearchPreview)
        FSearchPreview->ToggleSearch();
}

// ---------------------------------------------------------------------------
// TppPreview

VELMIRA_CLASS_INFO(TppPreview, table) {}

// Builds the controls around the viewer that the base constructor made. The order matters: the
// notebook sits on the panel that CreateToolbars makes, and the splitter takes its position from
// the notebook. The controls are owned by the host or by one of its panels, so there is no cleanup
// to do here.
TppPreview::TppPreview(TComponent* aOwner) : TppCustomPreview(aOwner)
{
    TppEvents events = GetEventNotifies();
    events.Include(static_cast<uint8_t>(ppevOutlineVisibilityChange));
    SetEventNotifies(events);
    TWinControl* parent = GetParent();
    CreateToolbars();
    FPopupMenu = new TppPopupMenuBase(parent);
    CreatePopupMenuItems();
    CreateOutlineNotebook();
    FSplitter = new TSplitter(parent);
    // Stays hidden until UpdateAccessoryPanel finds the notebook shown.
    FSplitter->SetVisible(false);
    FSplitter->SetParent(parent);
    FSplitter->SetLeft(FOutlineNotebook->GetOutlineParent()->GetWidth());
    FSplitter->SetMinSize(FOutlineNotebook->GetOutlineParent()->GetWidth());
    FSplitter->SetAlign(alLeft);
    FSplitter->SetWidth(2);
    TppViewer* viewer = GetViewer();
    viewer->Initialize();
    // The device rests until BeforePreview activates it for a report.
    viewer->GetScreenDevice()->SetActive(false);
    FPnlViewer = new TPanel(parent);
    FPnlViewer->SetParent(parent);
    FPnlViewer->SetAlign(alClient);
    FPnlViewer->SetBevelOuter(bvNone);
    // Moves the viewer from the host onto its own panel. The alignment is switched off before the
    // bounds are set, as an aligned control would take its size from the panel. On a panel of 600
    // by 400 the viewer gets 596 by 396, and the four anchors keep that margin of 2 when the
    // window is resized.
    viewer->SetParent(FPnlViewer);
    viewer->SetAlign(alNone);
    viewer->SetBounds(2, 2, FPnlViewer->GetWidth() - 4, FPnlViewer->GetHeight() - 4);
    viewer->SetAnchors({akLeft, akTop, akRight, akBottom});
    CreateKeyCatcher();
    LoadZoomCursors();
}

// The notebook gets both the preview and its viewer, and its events arrive in this class's
// EventNotify through its own walkie-talkie.
void TppPreview::CreateOutlineNotebook()
{
    FOutlineNotebook = new TppOutlineNotebook(FAccessoryToolbar);
    FOutlineNotebook->SetPreview(this);
    FOutlineNotebook->SetViewer(GetViewer());
    FOutlineNotebook->Initialize(FAccessoryToolbar);
    FOutlineNotebook->GetThumbnailViewer()->SetAutoGenerate(true);
    FOutlineNotebook->GetWalkieTalkie()->AddEventNotify(this);
    // The accessory panel frees the notebook, possibly before this preview.
    FOutlineNotebook->FreeNotification(this);
}

void TppPreview::Notification(TComponent* aComponent, TOperation aOperation)
{
    inherited::Notification(aComponent, aOperation);
    if (aOperation == opRemove && aComponent == FOutlineNotebook)
        FOutlineNotebook = nullptr;
}

// Null once the panel has freed the notebook. GetOutlineVisible then answers false, so code that
// tests it first can use the viewer directly.
TppOutlineViewer* TppPreview::GetOutlineViewer() const
{
    return FOutlineNotebook ? FOutlineNotebook->GetOutlineViewer() : nullptr;
}

void TppPreview::CreateToolbars()
{
    TWinControl* parent = GetParent();
    FTopDock = new TppDock(parent);
    FTopDock->SetParent(parent);
    FTopDock->SetAlign(alTop);
    FTopDock->SetShowHint(true);
    FTopDock->BeginUpdate();
    // The dock's update has to be ended on both ways out, or a failure while the items are made
    // would leave the dock suspended.
    try {
        FToolbar = new TppToolbar(parent);
        FToolbar->SetImages(GetToolImageList());
        FToolbar->SetDockMode(dmCannotFloatOrChangeDocks);
        FToolbar->Initialize(FTopDock);
        CreateToolbarItems();
    } catch (...) {
        FTopDock->EndUpdate();
        throw;
    }
    FTopDock->EndUpdate();
    FAccessoryToolbar = new TPanel(parent);
    FAccessoryToolbar->SetVisible(false);
    FAccessoryToolbar->SetParent(parent);
    FAccessoryToolbar->SetAlign(alLeft);
    // A starting width only: ArrangeSearchToolbar replaces it once with the width that the search
    // controls need.
    FAccessoryToolbar->SetWidth(125);
    FAccessoryToolbar->SetBevelOuter(bvNone);
    FAccessoryToolbar->SetShowHint(true);
    FAccessoryToolbar->SetColor(clBtnFace);
    FAccessoryToolbar->SetParentColor(true);
    FAccessoryToolbar->SetParentBackground(true);
    // Without a parent until a search panel puts its controls on it.
    FTextSearchToolbar = new TPanel(parent);
    FTextSearchToolbar->SetBevelInner(bvNone);
    FTextSearchToolbar->SetBevelOuter(bvNone);
    FTextSearchToolbar->SetColor(clBtnFace);
    FTextSearchToolbar->SetParentColor(true);
    FTextSearchToolbar->SetParentBackground(true);
}

// The action is kept in the button's tag, so one click handler serves all buttons. A null glyph
// leaves the button without an image, and group 0 makes it a plain push button. Any other group
// makes it a check button: zooms share group 1 and layouts group 3.
TppWKVItem* TppPreview::AddToolButton(const char* aGlyph, TppPreviewActionType aAction, int32_t aGroup)
{
    TppWKVItem* button = FToolbar->AddButton();
    if (aGlyph)
        button->SetImageIndex(GetToolImageList()->AddTool(QString::fromLatin1(aGlyph)));
    button->SetTag(aAction);
    button->OnClick = [this](TObject* Sender) { ToolButtonClick(Sender); };
    if (aGroup != 0) {
        button->SetGroupIndex(aGroup);
        button->SetAutoCheck(true);
    }
    return button;
}

TppWKVEditItem* TppPreview::AddToolEdit(void (TppPreview::*aAccept)(QString&))
{
    TppWKVEditItem* edit = FToolbar->AddEdit();
    edit->SetEditWidth(ppScaleToScreenDPI(37));
    edit->SetExtendedAccept(true);
    // The text is passed by reference, so the accepting method can replace what was typed with the
    // value that really applies.
    edit->OnAcceptText = [this, aAccept](TObject*, QString& aText, bool&) { (this->*aAccept)(aText); };
    return edit;
}

void TppPreview::AddGap()
{
    FToolbar->AddSpacer();
    FToolbar->AddSpacer();
}

void TppPreview::CreateToolbarItems()
{
    TToolbarUpdate update(FToolbar);
    FPrintButton = AddToolButton("PPPRINT", paPrint);
    FEmailButton = AddToolButton("PPEMAIL", paEmail);
    FEmailButton->SetHint(ppLoadStr(1093));
    AddGap();
    FAutoSearchButton = AddToolButton("PPAUTOSEARCH", paAutoSearch);
    // Alone in its group on the toolbar, this button works as an on and off switch.
    FTextSearchButton = AddToolButton("PPTEXTSEARCH", paTextSearch, 2);
    FTextSearchButton->SetHint(ppLoadStr(1054));
    AddGap();
    FWholePageButton = AddToolButton("PPZOOMWHOLEPAGE", paWholePage, 1);
    FWholePageButton->SetChecked(true);
    FPageWidthButton = AddToolButton("PPZOOMPAGEWIDTH", paPageWidth, 1);
    FPercent100Button = AddToolButton("PPZOOM100PERCENT", pa100Percent, 1);
    FZoomPercentageEdit = AddToolEdit(&TppPreview::ZoomPercentageEditAcceptText);
    AddGap();
    FFirstButton = AddToolButton("PPFIRSTPAGE", paFirst);
    FPriorButton = AddToolButton("PPPRIORPAGE", paPrior);
    FPageNoEdit = AddToolEdit(&TppPreview::PageNoEditAcceptText);
    FNextButton = AddToolButton("PPNEXTPAGE", paNext);
    FLastButton = AddToolButton("PPLASTPAGE", paLast);
    AddGap();
    FSinglePageButton = AddToolButton("PPPAGESINGLE", paSingle, 3);
    FSinglePageButton->SetChecked(true);
    FContinuousButton = AddToolButton("PPPAGECONTINUOUS", paContinuous, 3);
    FTwoUpButton = AddToolButton("PPPAGETWOUP", paTwoUp, 3);
    FContinuousTwoUpButton = AddToolButton("PPPAGECONTINUOUSTWOUP", paContinuousTwoUp, 3);
    AddGap();
    // The caption of this button is also state: ClickedAction compares it with text 5 to choose
    // between cancelling and closing. Changing the caption elsewhere changes what a click does.
    FCancelButton = AddToolButton(nullptr, paCancel);
    FCancelButton->SetCaption(ppLoadStr(5));
    FCancelButton->SetEnabled(false);
}

// The order of the items is fixed by LanguageChanged, which sets captions by index: scroll tool,
// zoom tool, separator, print, text search. A new item has to be entered in its table as well.
void TppPreview::CreatePopupMenuItems()
{
    FPopupMenu->OnPopup = [this](TObject*) { PopupMenuPopup(); };
    FPopupMenu->SetImages(GetToolImageList());
    // PopupMenuPopup finds these items by name when it sets the check marks, so the names have to
    // match there.
    const auto addMouseMode = [this](const char* aName, TppViewerMouseMode aMode) {
        TppWKVItem* item = FPopupMenu->AddChildItem();
        item->SetName(QString::fromLatin1(aName));
        item->SetTag(aMode);
        item->SetGroupIndex(1);
        item->OnClick = [this](TObject* Sender) { MouseModeItemClick(Sender); };
        return item;
    };
    addMouseMode("ScrollTool", vmmScroll)->SetChecked(true);
    addMouseMode("ZoomTool", vmmZoom);
    FPopupMenu->AddSeparator();
    // These items carry the same action tags as the toolbar buttons and can therefore share their
    // click handler.
    for (auto [action, glyph] : {std::pair{paPrint, "PPPRINT"}, std::pair{paTextSearch, "PPTEXTSEARCH"}}) {
        TppWKVItem* item = FPopupMenu->AddChildItem();
        item->SetTag(action);
        item->SetImageIndex(GetToolImageList()->AddTool(QString::fromLatin1(glyph)));
        // The print item is remembered because UpdateOutputButtons enables and disables it
        // together with the toolbar's print button.
        if (action == paTextSearch)
            item->SetGroupIndex(2);
        else
            FPrintMenuItem = item;
        item->OnClick = [this](TObject* Sender) { ToolButtonClick(Sender); };
    }
}

// An edit box without size holds the keyboard focus for the preview and passes keys and wheel
// movements on. FocusKeyCatcher gives the focus back to it after clicks that took it away.
void TppPreview::CreateKeyCatcher()
{
    FKeyCatcher = new TEdit(GetParent());
    FKeyCatcher->SetParent(GetParent());
    FKeyCatcher->SetBounds(0, 0, 0, 0);
    FKeyCatcher->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState Shift) { KeyCatcherKeyDown(Key, Shift); };
    FKeyCatcher->OnKeyUp = [this](TObject*, uint16_t& Key, TShiftState Shift) { KeyCatcherKeyUp(Key, Shift); };
    // Enter types nothing into the hidden box.
    FKeyCatcher->OnKeyPress = [](TObject*, QChar& Key) {
        if (Key == QChar(13))
            Key = QChar(0);
    };
    // One notch of 120 scrolls 24 pixels; the division truncates, so small
    // deltas of touch pads scroll nothing.
    FKeyCatcher->OnMouseWheel = [this](TObject*, TShiftState, int32_t aWheelDelta, TPoint, bool&) {
        GetViewer()->VerticalScroll(aWheelDelta / 5);
    };
}

void TppPreview::FocusKeyCatcher()
{
    FocusControl(FKeyCatcher);
}

// CanFocus alone isn't enough, as SetFocus may still throw for a control whose form isn't ready,
// and losing the focus is no reason to fail the click.
void TppPreview::FocusControl(TWinControl* aControl)
{
    try {
        if (aControl->CanFocus())
            aControl->SetFocus();
    } catch (const EInvalidOperation&) {
        // Not focusable yet (the form is still hidden): the next click tries again.
    }
}

// Reads the action from the sender's tag and returns nothing for a sender that is no component.
// Only paCancel is looked at further: with text 5 on the button, or while a page is being
// searched, it stays a cancel, and otherwise it becomes paClose.
std::optional<TppPreviewActionType> TppPreview::ClickedAction(TObject* Sender)
{
    auto* item = dynamic_cast<TComponent*>(Sender);
    if (!item)
        return std::nullopt;
    const auto action = static_cast<TppPreviewActionType>(item->GetTag());
    // The same button cancels while it reads "Cancelar" and closes while it
    // reads "Fechar": it does what it shows, not what the viewer turned to
    // since. A run that began after it read "Fechar" ends first, so the
    // window closes instead of only stopping the run.
    if (action != paCancel || FCancelButton->GetCaption() == ppLoadStr(5) ||
        (GetSearchPreview() && GetSearchPreview()->GetSearchingPage()))
        return action;
    if (GetViewer()->GetBusy())
        GetViewer()->Cancel();
    return paClose;
}

void TppPreview::ToolButtonClick(TObject* Sender)
{
    if (const std::optional<TppPreviewActionType> action = ClickedAction(Sender))
        PerformPreviewAction(*action);
}

// Like ToolButtonClick, but returns the focus to the key catcher so that scrolling by keys goes
// on. The action is a local copy, so testing it after a close doesn't read the preview.
void TppPreview::ButtonClickAndRefocus(TObject* Sender)
{
    const std::optional<TppPreviewActionType> action = ClickedAction(Sender);
    if (!action)
        return;
    PerformPreviewAction(*action);
    // Closing may have freed the host, and this preview with it.
    if (*action != paClose)
        FocusKeyCatcher();
}

void TppPreview::MouseModeItemClick(TObject* Sender)
{
    auto* item = dynamic_cast<TComponent*>(Sender);
    if (!item)
        return;
    // The tag holds the mode that CreatePopupMenuItems stored. The cursor is set along with it,
    // starting with the plus until Shift is pressed.
    const auto mode = static_cast<TppViewerMouseMode>(item->GetTag());
    GetViewer()->SetMouseMode(mode);
    GetViewer()->SetCursor(mode == vmmZoom ? crppZoomIn : crDefault);
}

// The marks are taken from the viewer each time the menu opens, so they are right even if the mode
// was changed by other means.
void TppPreview::PopupMenuPopup()
{
    const TppViewerMouseMode mode = GetViewer()->GetMouseMode();
    for (auto [name, itemMode] : {std::pair{"ScrollTool", vmmScroll}, std::pair{"ZoomTool", vmmZoom}}) {
        const int32_t index = FPopupMenu->GetItems()->IndexForName(QString::fromLatin1(name));
        if (index >= 0)
            FPopupMenu->GetItems()->GetItem(index)->SetChecked(mode == itemMode);
    }
}

void TppPreview::ShowCalculatedZoom()
{
    // Shows the percentage worked out by the viewer, not the chosen setting: a whole page that
    // comes out at 75 appears as "75%".
    FZoomPercentageEdit->SetText(QString::number(GetViewer()->GetCalculatedZoom()) + QLatin1Char('%'));
}

// "12" jumps to page 12, "-3" goes to page 1, and "0" or "abc" jumps nowhere. In each case the box
// then shows the viewer's page number, so an unusable entry is overwritten.
void TppPreview::PageNoEditAcceptText(QString& aText)
{
    const int32_t pageNo = TextToInt(aText);
    if (pageNo < 0)
        GotoPage(1);
    else if (pageNo > 0)
        GotoPage(pageNo);
    aText = QString::number(GetViewer()->GetAbsolutePageNo());
    FocusKeyCatcher();
}

void TppPreview::ZoomPercentageEditAcceptText(QString& aText)
{
    // The percent sign is taken out before the conversion, which would otherwise reject it: "150%"
    // gives 150. A result of 0 or less leaves the zoom alone, and the box returns to the current
    // value.
    const int32_t percentage = TextToInt(QString(aText).remove(QLatin1Char('%')));
    if (percentage > 0)
        ZoomToPercentage(percentage);
    FocusKeyCatcher();
    aText = QString::number(GetViewer()->GetCalculatedZoom()) + QLatin1Char('%');
}

// The key is handled as a command first. In zoom mode, holding Shift then shows the minus cursor,
// and KeyCatcherKeyUp brings back the plus once a key goes up with Shift no longer held.
void TppPreview::KeyCatcherKeyDown(uint16_t& Key, TShiftState Shift)
{
    KeyDown(Key, Shift);
    TppViewer* viewer = GetViewer();
    if (viewer && viewer->GetMouseMode() == vmmZoom && Shift.Contains(ssShift) && viewer->AllowMouseZoom())
        viewer->SetCursor(crppZoomOut);
}

void TppPreview::KeyCatcherKeyUp(uint16_t&, TShiftState Shift)
{
    TppViewer* viewer = GetViewer();
    if (viewer && viewer->GetMouseMode() == vmmZoom && !Shift.Contains(ssShift) && viewer->AllowMouseZoom())
        viewer->SetCursor(crppZoomIn);
}

void TppPreview::EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams)
{
    inherited::EventNotify(aCommunicator, aEventID, aParams);
    // The sender is checked as well as the number, since the base class has already dealt with the
    // viewer and the search panel.
    if (aEventID != ppevOutlineVisibilityChange || !FOutlineNotebook ||
        aCommunicator != FOutlineNotebook->GetWalkieTalkie())
        return;
    // PageChange skips the outline while it is hidden, so it is filled from the current page at
    // the moment it appears.
    if (GetOutlineVisible())
        if (TppOutlineViewer* outline = GetOutlineViewer())
            outline->UpdateOutline(GetViewer()->GetCurrentPage());
    UpdateAccessoryPanel();
}

void TppPreview::Zoom(TppZoomSettingType aZoomSetting)
{
    inherited::Zoom(aZoomSetting);
    ShowCalculatedZoom();
    TStatusBar* statusBar = GetStatusBar();
    TWinControl* parent = GetParent();
    // The focus moves to the status bar only when both windows exist and the host is visible. A
    // zoom set before the form is shown leaves it alone.
    if (statusBar && statusBar->HandleAllocated() && parent && parent->HandleAllocated() && parent->GetVisible())
        FocusControl(statusBar);
}

void TppPreview::UpdateZoomButtons()
{
    const TppZoomSettingType zoom = GetViewer()->GetZoomSetting();
    const std::array<std::pair<TppWKVItem*, TppZoomSettingType>, 3> buttons{
        {{FWholePageButton, zsWholePage}, {FPageWidthButton, zsPageWidth}, {FPercent100Button, zs100Percent}}};
    // The marks follow the viewer and not the click, so a zoom setting that none of the three
    // stands for leaves them all unchecked.
    for (auto [button, setting] : buttons) {
        button->SetEnabled(PagesAllowUse());
        button->SetChecked(zoom == setting);
    }
}

void TppPreview::UpdateLayoutButtons()
{
    const TppPageDisplayType display = GetViewer()->GetPageDisplay();
    const std::array<std::pair<TppWKVItem*, TppPageDisplayType>, 4> buttons{{{FSinglePageButton, pdSingle},
                                                                             {FTwoUpButton, pdTwoUp},
                                                                             {FContinuousButton, pdContinuous},
                                                                             {FContinuousTwoUpButton,
                                                                              pdContinuousTwoUp}}};
    // As with the zoom buttons, the viewer decides the marks, so a layout taken from the report's
    // settings shows up here as well.
    for (auto [button, setting] : buttons) {
        button->SetEnabled(PagesAllowUse());
        button->SetChecked(display == setting);
    }
}

void TppPreview::PageChange()
{
    TppViewer* viewer = GetViewer();
    // The pages a cancelled run made are still browsed, zoomed and laid out:
    // the toolbar follows them as on any run, and only the page change
    // itself is told to nobody.
    {
        // The inner block ends the toolbar's update before the host is told, so a handler of
        // OnPageChange finds the toolbar arranged.
        TToolbarUpdate update(FToolbar);
        FPageNoEdit->SetText(QString::number(viewer->GetAbsolutePageNo()));
        ShowCalculatedZoom();
        UpdateOutputButtons();
        UpdateZoomButtons();
        UpdateLayoutButtons();
        if (TppPage* page = viewer->GetCurrentPage()) {
            UpdateNavigation();
            // On the first page the outline opens by itself if the report asks for it and the page
            // carries outline data. A resize is left out, so it doesn't reopen an outline that was
            // hidden in the meantime.
            if (!GetOutlineVisible() && FShowOutlineWhenPreview && page->GetFirstPage() && !viewer->IsResizing())
                SetOutlineVisible(page->GetOutlineDrawCommand() != nullptr);
            // Asked again because the lines above may just have shown the outline. It is updated
            // before it scrolls, so that the entry for the page is there to scroll to.
            if (GetOutlineVisible()) {
                GetOutlineViewer()->UpdateOutline(page);
                GetOutlineViewer()->ScrollToPage(page->GetAbsolutePageNo());
            }
        }
        UpdateSearchButtons();
        ArrangeSearchToolbar();
    }
    if (!Cancelled())
        inherited::PageChange();
}

void TppPreview::BusyChanged(bool aBusy)
{
    TppViewer* viewer = GetViewer();
    const TCursor cursor = aBusy ? crHourGlass : crDefault;
    viewer->SetCursor(cursor);
    FToolbar->SetCursor(cursor);
    if (GetStatusBar())
        GetStatusBar()->SetCursor(cursor);
    // Both boxes are locked during a run, so no page or zoom can be typed while pages are still
    // being made.
    FZoomPercentageEdit->SetEnabled(!aBusy);
    FPageNoEdit->SetEnabled(!aBusy);
    UpdateOutputButtons();
    // During a run the button is enabled and cancels. When the run ends it turns into the close
    // button in a normal preview, but is disabled in a design viewer, where its caption isn't
    // switched here.
    if (aBusy) {
        FCancelButton->SetEnabled(true);
        if (!viewer->GetDesignViewer())
            FCancelButton->SetCaption(ppLoadStr(5));
    } else if (viewer->GetDesignViewer()) {
        FCancelButton->SetEnabled(false);
    } else {
        FCancelButton->SetEnabled(true);
        FCancelButton->SetCaption(ppLoadStr(6));
    }
}

void TppPreview::PrintStateChange()
{
    TToolbarUpdate update(FToolbar);
    UpdateSearchButtons();
    BusyChanged(GetViewer()->GetBusy());
    // Runs last, because after a cancel the state set above has to be narrowed to what the
    // finished pages allow.
    if (GetViewer()->GetScreenDevice()->GetCancelled())
        DisableControls();
}

// Without a report the buttons keep their state. Otherwise the report decides whether they are
// visible, and the run and the pages decide whether they are enabled.
void TppPreview::UpdateSearchButtons()
{
    TppProducer* report = GetReport();
    if (!report)
        return;
    const bool busy = GetViewer()->GetBusy();
    FAutoSearchButton->SetEnabled(!busy);
    FAutoSearchButton->SetVisible(report->GetShowAutoSearchDialog());
    // The button shows only where a search panel can answer it.
    const bool searchable = report->GetTextSearchSettings()->GetEnabled() && GetSearchPreview();
    FTextSearchButton->SetEnabled(searchable && !busy && PagesAllowUse());
    FTextSearchButton->SetVisible(searchable);
}

// True unless a run was cancelled before it produced a page. A cancel on page 3 leaves that page
// to print, zoom and search, while a cancel before page 1 turns these functions off.
bool TppPreview::PagesAllowUse() const
{
    if (!GetViewer()->GetScreenDevice()->GetCancelled())
        return true;
    const TppPage* page = GetViewer()->GetCurrentPage();
    return page && page->GetAbsolutePageNo() > 0;
}

void TppPreview::UpdateOutputButtons()
{
    // Printing and mailing need finished pages and an idle viewer; mailing also needs a report
    // with its e-mail settings enabled.
    const bool idle = !GetViewer()->GetBusy() && PagesAllowUse();
    FPrintButton->SetEnabled(idle);
    FPrintMenuItem->SetEnabled(idle);
    FEmailButton->SetEnabled(idle && GetReport() && GetReport()->GetEmailSettings()->GetEnabled());
}

// A report of one page shows its first and its last page at once, so all four buttons are
// disabled. The page box depends only on the viewer being idle.
void TppPreview::UpdateNavigation()
{
    const TppCustomScreenDevice* device = GetViewer()->GetScreenDevice();
    const bool back = !device->ShowsFirstPage();
    const bool on = !device->ShowsLastPage();
    FFirstButton->SetEnabled(back);
    FPriorButton->SetEnabled(back);
    FNextButton->SetEnabled(on);
    FLastButton->SetEnabled(on);
    FPageNoEdit->SetEnabled(!GetViewer()->GetBusy());
}

// Works out each group of controls again instead of switching everything off, so after a cancel
// with finished pages many of them stay enabled.
void TppPreview::DisableControls()
{
    UpdateOutputButtons();
    UpdateZoomButtons();
    UpdateLayoutButtons();
    // The pages made are still browsed, by keys and buttons alike.
    UpdateNavigation();
    // With no page to search, an open search is toggled off and its button unchecked before
    // UpdateSearchButtons disables that button.
    if (!PagesAllowUse() && FTextSearchButton->GetChecked()) {
        ToggleTextSearch();
        FTextSearchButton->SetChecked(false);
    }
    UpdateSearchButtons();
}

void TppPreview::Cancel()
{
    inherited::Cancel();
    // The viewer stops being busy at once: the last button closes now.
    PrintStateChange();
    // PrintStateChange gets this far only if the screen device reports the cancel. The direct call
    // covers the case where it doesn't.
    DisableControls();
}

void TppPreview::ToggleTextSearch()
{
    inherited::ToggleTextSearch();
    // The hint follows the check mark: text 1055 while the button is checked and 1054 otherwise.
    // LanguageChanged uses the same pair.
    FTextSearchButton->SetHint(ppLoadStr(FTextSearchButton->GetChecked() ? 1055 : 1054));
}

void TppPreview::SearchToggle()
{
    FocusKeyCatcher();
}

// Empties the outline and the thumbnails along with the viewer. The notebook may already have been
// freed by its panel.
void TppPreview::ViewerReset()
{
    if (!FOutlineNotebook)
        return;
    FOutlineNotebook->GetOutlineViewer()->Reset();
    FOutlineNotebook->GetThumbnailViewer()->Reset();
    FOutlineNotebook->EnablePopupMenu();
}

// Clicking or scrolling the pages must not end keyboard control, so the focus goes back to the key
// catcher.
void TppPreview::ViewerMouseDown()
{
    FocusKeyCatcher();
}

void TppPreview::PageControlScroll()
{
    FocusKeyCatcher();
}

void TppPreview::BeforePreview()
{
    TToolbarUpdate update(FToolbar);
    // While this is set, UpdateAccessoryPanel doesn't work out the zoom again for each change of
    // the layout. It is cleared on the error path too, or later changes of the panel would leave
    // the zoom out of date.
    FBeforePreview = true;
    try {
        // The inherited call may create the search panel. Comparing before and after shows whether
        // it is new, so its controls are built only once.
        TppCustomSearchPreview* before = GetSearchPreview();
        inherited::BeforePreview();
        TppCustomSearchPreview* search = GetSearchPreview();
        if (search && !before) {
            search->CreateControls(FTextSearchToolbar);
            ArrangeSearchToolbar();
        }
        if (search) {
            try {
                search->BeforePreview();
            } catch (const ESearchError&) {
                // The preview goes on without search; the user is told why.
                if (Application())
                    Application()->HandleException(std::current_exception(), this);
            }
        }
        TppViewer* viewer = GetViewer();
        // There is no page yet; UpdateNavigation enables these buttons with the first page change.
        for (TppWKVItem* item : {FFirstButton, FPriorButton, FNextButton, FLastButton})
            item->SetEnabled(false);
        UpdateZoomButtons();
        // A viewer held to single pages has no use for a choice of layouts, so the buttons
        // disappear and the popup menu is taken away further down.
        for (TppWKVItem* item : {FSinglePageButton, FTwoUpButton, FContinuousButton, FContinuousTwoUpButton})
            item->SetVisible(!viewer->GetSinglePageOnly());
        UpdateLayoutButtons();
        UpdateOutputButtons();
        FEmailButton->SetVisible(GetReport() && GetReport()->GetEmailSettings()->GetEnabled());
        viewer->SetPopupMenu(viewer->GetSinglePageOnly() ? nullptr : FPopupMenu);
        UpdateSearchButtons();
        // Comes after the inherited call, which fetches the report that these settings are read
        // from.
        ApplyOutlineSettings();
        LanguageChanged();
        StatusChange();
    } catch (...) {
        FBeforePreview = false;
        throw;
    }
    FBeforePreview = false;
}

namespace {

// A Boolean the report publishes, false where it has none.
bool ReportFlag(TppProducer* aReport, const char* aName)
{
    const QString name = QString::fromLatin1(aName);
    // The property is looked up by name at run time, and its existence is tested first so that a
    // report without it counts as false.
    return ppIsPublishedProp(aReport, name) && ppGetOrdProp(aReport, name) != 0;
}

} // namespace

// Handles three kinds of report: those with settings objects, those with plain flags, and those
// with neither, for which the notebook is hidden. What is enabled and what is shown at the start
// are kept apart, since an enabled outline may begin hidden.
void TppPreview::ApplyOutlineSettings()
{
    TppProducer* report = GetReport();
    const auto boolProp = [report](const char* aName) { return ReportFlag(report, aName); };
    TppOutlineNotebook* notebook = FOutlineNotebook;
    bool outlineEnabled = false;
    bool thumbnailsEnabled = false;
    if (report && ppIsPublishedProp(report, QStringLiteral("OutlineSettings"))) {
        auto* outline = dynamic_cast<TppOutlineReportSettings*>(GetObjectProp(report, QStringLiteral("OutlineSettings")));
        auto* thumbnails = ppIsPublishedProp(report, QStringLiteral("ThumbnailSettings"))
                               ? dynamic_cast<TppThumbnailSettings*>(
                                     GetObjectProp(report, QStringLiteral("ThumbnailSettings")))
                               : nullptr;
        // Single pages leave no room for a strip; the report's own
        // settings stay as they are.
        thumbnailsEnabled = thumbnails && thumbnails->GetEnabled() && !GetViewer()->GetSinglePageOnly();
        outlineEnabled = outline && outline->GetEnabled();
        FShowOutlineWhenPreview = outlineEnabled && outline->GetVisible();
        FShowThumbnailsWhenPreview = thumbnailsEnabled && thumbnails->GetVisible();
        // With an outline that is enabled but not visible, the notebook stays hidden while its
        // popup menu is still assigned to the viewer.
        notebook->SetAssignPopupToViewer(outlineEnabled || thumbnailsEnabled);
        notebook->SetVisible(FShowOutlineWhenPreview || FShowThumbnailsWhenPreview);
        notebook->ThumbnailsVisibility(FShowThumbnailsWhenPreview);
        notebook->OutlineVisibility(FShowOutlineWhenPreview);
        if (thumbnails)
            notebook->GetThumbnailViewer()->SetDeadSpace(thumbnails->GetDeadSpace());
    } else if (report && ppIsPublishedProp(report, QStringLiteral("OutlineExists"))) {
        // The flags know no difference between enabled and visible, so whatever is enabled is also
        // shown at the start.
        outlineEnabled = boolProp("OutlineExists") && !boolProp("SuppressOutline");
        thumbnailsEnabled = !boolProp("SuppressThumbnails");
        FShowOutlineWhenPreview = outlineEnabled;
        FShowThumbnailsWhenPreview = thumbnailsEnabled;
        notebook->SetVisible(outlineEnabled || thumbnailsEnabled);
    } else {
        FShowOutlineWhenPreview = FShowThumbnailsWhenPreview = false;
        notebook->SetVisible(false);
    }
    notebook->SetOutlineEnabled(outlineEnabled);
    notebook->SetThumbnailsEnabled(thumbnailsEnabled);
    notebook->GetOutlineViewer()->Reset();
    // Follows the visibility calls above, since the panel and the splitter are laid out from the
    // notebook's state.
    UpdateAccessoryPanel();
    if (outlineEnabled || thumbnailsEnabled)
        notebook->EnablePopupMenu();
}

// Read from the report each time: its settings may change while the
// preview is open.
bool TppPreview::GetOutlineEnabled()
{
    TppProducer* report = GetReport();
    if (report && ppIsPublishedProp(report, QStringLiteral("OutlineSettings"))) {
        auto* outline = dynamic_cast<TppOutlineReportSettings*>(GetObjectProp(report, QStringLiteral("OutlineSettings")));
        return outline && outline->GetEnabled();
    }
    // For reports with plain flags this getter also acts: it renews the start setting of the
    // outline and shows or hides the notebook. Reports with a settings object only get an answer.
    if (report && ppIsPublishedProp(report, QStringLiteral("OutlineExists"))) {
        const bool enabled = ReportFlag(report, "OutlineExists") && !ReportFlag(report, "SuppressOutline");
        FShowOutlineWhenPreview = enabled;
        FOutlineNotebook->SetVisible(enabled || !ReportFlag(report, "SuppressThumbnails"));
        return enabled;
    }
    return false;
}

bool TppPreview::GetOutlineVisible() const
{
    const TppOutlineViewer* outline = GetOutlineViewer();
    return outline && outline->GetOutlineVisible();
}

void TppPreview::SetOutlineVisible(bool aValue)
{
    if (FOutlineNotebook)
        FOutlineNotebook->OutlineVisibility(aValue);
    UpdateAccessoryPanel();
}

// Shows the side panel while the notebook or the search panel needs it, and hides it when neither
// does.
void TppPreview::UpdateAccessoryPanel()
{
    // The search panel counts only while it sits on the side panel, because it has no parent until
    // ArrangeSearchToolbar puts it there.
    const bool searchPanelShown = FTextSearchToolbar->GetParent() == FAccessoryToolbar &&
                                  FTextSearchToolbar->GetVisible();
    const bool notebookShown = FOutlineNotebook && FOutlineNotebook->GetVisible();
    if (FOutlineNotebook)
        FOutlineNotebook->GetAlignPanel()->SetVisible(notebookShown);
    const bool visible = notebookShown || searchPanelShown;
    FSplitter->SetVisible(notebookShown);
    if (notebookShown) {
        TWinControl* outlineParent = FOutlineNotebook->GetOutlineParent();
        // Keeps the splitter at the right edge of the outline's parent: with a left of 0 and a
        // width of 125 it goes to 125.
        FSplitter->SetLeft(outlineParent->GetLeft() + outlineParent->GetWidth());
    }
    // Swapping notebook and search panel keeps the side panel visible, so the zoom isn't worked
    // out again for nothing.
    if (visible == FAccessoryVisible)
        return;
    FAccessoryVisible = visible;
    FAccessoryToolbar->SetVisible(visible);
    // The viewer is narrower or wider now: its zoom is worked out again.
    if (!FBeforePreview) {
        GetViewer()->SetIncrementalPainting(false);
        // Assigning the current setting once more makes the viewer fit the page to its new width.
        GetViewer()->SetZoomSetting(GetViewer()->GetZoomSetting());
    }
}

// Runs on each page change as well as on creation, so every step has to bear being repeated.
void TppPreview::ArrangeSearchToolbar()
{
    TppCustomSearchPreview* search = GetSearchPreview();
    if (!search)
        return;
    FTextSearchToolbar->SetParent(FAccessoryToolbar);
    FTextSearchToolbar->SetAlign(alTop);
    FTextSearchToolbar->SetAnchors({akLeft, akTop});
    FTextSearchToolbar->SetHeight(80);
    search->ArrangeControlsVertically();
    FTextSearchButton->SetChecked(search->GetTextSearchSettings()->GetVisible());
    // The width is set a single time, so a width that the user has dragged since then survives the
    // next page change.
    if (!FAccessoryToolbarWidthSet) {
        FAccessoryToolbarWidthSet = true;
        FAccessoryToolbar->SetWidth(search->GetTranslatedMinWidth());
    }
    FSplitter->SetMinSize(search->GetTranslatedMinWidth());
}

void TppPreview::LanguageChanged()
{
    inherited::LanguageChanged();
    if (TppOutlineViewer* outline = GetOutlineViewer()) {
        // Without a current page the outline gets a null command.
        TppPage* page = GetViewer()->GetCurrentPage();
        outline->LanguageChanged(page ? dynamic_cast<TppOutlineDrawCommand*>(page->GetOutlineDrawCommand()) : nullptr);
    }
    TToolbarUpdate update(FToolbar);
    const std::array<std::pair<TppWKVItem*, int32_t>, 12> hints{{{FPrintButton, 22},
                                                                 {FWholePageButton, 30},
                                                                 {FPageWidthButton, 31},
                                                                 {FPercent100Button, 1},
                                                                 {FFirstButton, 13},
                                                                 {FPriorButton, 29},
                                                                 {FNextButton, 15},
                                                                 {FLastButton, 14},
                                                                 {FAutoSearchButton, 1021},
                                                                 {FSinglePageButton, 2002},
                                                                 {FTwoUpButton, 2003},
                                                                 {FContinuousButton, 2004}}};
    for (auto [item, text] : hints)
        item->SetHint(ppLoadStr(text));
    // This hint has no text of its own and is put together from the continuous and the two-up
    // hints.
    FContinuousTwoUpButton->SetHint(ppLoadStr(2004) + QLatin1Char(' ') + ppLoadStr(2003));
    FTextSearchButton->SetHint(ppLoadStr(FTextSearchButton->GetChecked() ? 1055 : 1054));
    // While pages are made the button cancels, whatever the language.
    FCancelButton->SetCaption(ppLoadStr(GetViewer()->GetDesignViewer() || GetViewer()->GetBusy() ? 5 : 6));
    TppWKRootItem* items = FPopupMenu->GetItems();
    // The positions match the order in CreatePopupMenuItems, and the 0 at index 2 skips the
    // separator. The loop stops at the shorter of menu and table, so extra items keep their
    // captions.
    const std::array<int32_t, 5> popupTexts{2034, 2033, 0, 22, 1071};
    for (int32_t i = 0; i < items->GetCount() && i < int32_t(popupTexts.size()); ++i)
        if (popupTexts[size_t(i)] != 0)
            items->GetItem(i)->SetCaption(ppLoadStr(popupTexts[size_t(i)]));
}

// ---------------------------------------------------------------------------

void ppRegisterPreview()
{
    // The static initialiser runs once, however often the function is called. A cursor is drawn
    // only if no resource has its name yet, so one that the application supplies is used instead.
    // The class below is tested on every call, so a call after UnRegister brings the default back.
    static const bool registered = [] {
        for (auto [name, zoomIn] : {std::pair{ZoomInCursorName, true}, std::pair{ZoomOutCursorName, false}})
            if (!FindResource(QString::fromLatin1(name)))
                RegisterResource(QString::fromLatin1(name), ZoomCursorFile(zoomIn));
        return true;
    }();
    (void)registered;
    // A class an application registered stays.
    if (!PreviewClass())
        TppPreviewPlugIn::Register(TppPreview::ClassInfo());
}
