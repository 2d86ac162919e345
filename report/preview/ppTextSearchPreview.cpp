/*
 * Runs the search panel of a report preview: it owns the engine, steps through hits, highlights
 * them on the viewer's pages and writes the status text. The buttons and Enter lead to
 * PerformSearchAction, which calls the engine through the Goto and Search methods. Viewer, screen
 * device and engine answer through EventNotify and PageReceiveEvent, where drawn or arriving pages
 * are searched and highlighted. FListenToControlChangesCount must be 0 for an action other than
 * cancel to start, and FBroadcastChangesCount must be above 0 for page draws to be answered. A
 * viewer has to be set before BeforePreview, which creates the engine.
 */
#include "report/preview/ppTextSearchPreview.h"

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Messages.h"
#include "platform/ui/StdCtrls.h"
#include "report/foundation/ppDesignEventHub.h"
#include "report/foundation/ppMulticast.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppPage.h"
#include "report/preview/ppPageRenderer.h"
#include "report/preview/ppScreenDevice.h"
#include "report/preview/ppScrollableScreenDevice.h"
#include "report/preview/ppTextSearchCustomEngine.h"
#include "report/preview/ppTextSearchToolbox.h"
#include "report/preview/ppViewr.h"
#include "report/toolbar/ppPopupMenuBase.h"
#include "report/toolbar/ppToolResources.h"
#include "report/toolbar/ppWKVDkPanels.h"
#include "report/toolbar/ppWKVStatusBars.h"

#include <algorithm>
#include <optional>

VELMIRA_CLASS_INFO(TppCustomSearchPreview, table) {}

VELMIRA_CLASS_INFO(TppTextSearchPreview, table)
{
    // HookViewer looks this method up by the same string, so the name here and the literal there
    // have to change together.
    table.Method("PageReceiveEvent", &TppTextSearchPreview::PageReceiveEvent);
}

namespace {

// Holds a counter lowered for the scope of an action, whatever way it ends.
class TCountDown {
public:
    // A count instead of a flag lets holders nest: from 0 an outer scope goes to -1 and an inner
    // one to -2, and when the inner one ends the count is still -1, so the outer hold stays in
    // force.
    explicit TCountDown(int32_t& aCount) : FCount(aCount) { --FCount; }
    ~TCountDown() { ++FCount; }
    TCountDown(const TCountDown&) = delete;
    TCountDown& operator=(const TCountDown&) = delete;

private:
    int32_t& FCount;
};

// The engine every search panel can fall back to.
const QString FullSearch = QStringLiteral("Full Search");

// Sets a flag for a scope and puts it back.
class TFlagScope {
public:
    // The old value is saved by the initializer list, before the body overwrites the flag. The
    // destructor restores that value rather than false, so a scope opened inside another one
    // leaves the outer setting intact.
    TFlagScope(bool& aFlag, bool aValue) : FFlag(aFlag), FSaved(aFlag) { FFlag = aValue; }
    ~TFlagScope() { FFlag = FSaved; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& FFlag;
    bool FSaved;
};

} // namespace

TppTextSearchPreview::TppTextSearchPreview(TComponent* aOwner)
    : TppCustomSearchPreview(aOwner), FTextSearchSettings(std::make_unique<TppTextSearchSettings>())
{
    TppEvents events = GetEventNotifies();
    // These are the ids EventNotify branches on. A new branch there needs its id in this list too.
    for (int32_t id : {ppevPageDrawStart, ppevPageDrawEnd, ppevViewerReset, ppevDevicePageReceive, ppevSearchPageAdded,
                       ppevPagesGenerated, ppevPagesChange})
        events.Include(static_cast<uint8_t>(id));
    SetEventNotifies(events);
    if (TScreen* screen = Screen())
        FSaveCursor = screen->GetCursor();
}

// The viewer is let go first, while the engine still exists, because SetViewer also hands the null
// viewer on to the engine. Only then is listening to the engine and its off-screen device ended,
// before the members are destroyed.
TppTextSearchPreview::~TppTextSearchPreview()
{
    FDestroying = true;
    SetViewer(nullptr);
    if (FSearchEngine)
        ListenToEngine(false);
}

void TppTextSearchPreview::ListenTo(TppCommunicator* aCommunicator, bool aListen)
{
    if (!aCommunicator)
        return;
    // Two registrations are kept in step: event notifies bring the ppev events to EventNotify,
    // plain notifies bring the removal of a communicator to Notify. Whoever adds one must remove
    // both, or a sender would keep a pointer to this panel.
    if (aListen) {
        aCommunicator->AddEventNotify(this);
        aCommunicator->AddNotify(this);
    } else {
        aCommunicator->RemoveEventNotify(this);
        aCommunicator->RemoveNotify(this);
    }
}

void TppTextSearchPreview::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    TppCustomSearchPreview::Notify(aCommunicator, aOperation);
    if (aOperation != ppopRemove || !FViewer)
        return;
    // A viewer (or its parts) going away is forgotten, never kept dangling.
    if (aCommunicator == FViewer->GetWalkieTalkie() || aCommunicator == FViewer->GetScreenDevice()) {
        // The pointer is just dropped here. SetViewer(nullptr) would call back into the viewer and
        // both of its communicators to unregister, and one of them is the object now being
        // removed.
        FViewer = nullptr;
        if (FSearchEngine)
            FSearchEngine->SetViewer(nullptr);
    }
}

// The sender decides the meaning of an event, so the same id from another communicator is ignored.
// Without a viewer nothing is handled, which also lets the branches below use FViewer unchecked. A
// change of pages is highlighted again only with show-all on and while the panel is not itself
// causing draws.
void TppTextSearchPreview::EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams)
{
    TppCustomSearchPreview::EventNotify(aCommunicator, aEventID, aParams);
    if (!FViewer)
        return;
    // The engine's own device tells of each page it asks the report for.
    if (FSearchEngine &&
        (aCommunicator == FSearchEngine.get() || aCommunicator == FSearchEngine->GetOffScreenDevice())) {
        if (aEventID == ppevSearchPageAdded)
            StatusChange();
        else if (aEventID == ppevDevicePageReceive)
            ShowPageReceived(aParams);
    } else if (aCommunicator == FViewer->GetWalkieTalkie()) {
        if (aEventID == ppevViewerReset)
            ResetSearch();
        else if (aEventID == ppevPagesChange && FTextSearchSettings->GetShowAll() && FBroadcastChangesCount > 0)
            HighlightPage();
    } else if (aCommunicator == FViewer->GetScreenDevice()) {
        if (aEventID == ppevPageDrawStart)
            PageDrawStart();
        else if (aEventID == ppevPageDrawEnd)
            PageDrawEnd();
        else if (aEventID == ppevPagesGenerated && ContinuousViewer())
            HandlePagesGenerated();
    }
}

void TppTextSearchPreview::SetViewer(TppViewer* aViewer)
{
    if (FViewer == aViewer)
        return;
    // The old viewer is unhooked before FViewer changes, because HookViewer and both ListenTo
    // calls reach their targets through FViewer. Setting the same viewer again returns early, so
    // nothing is registered twice from here.
    if (FViewer) {
        ListenTo(FViewer->GetWalkieTalkie(), false);
        ListenTo(FViewer->GetScreenDevice(), false);
        HookViewer(false);
    }
    FViewer = aViewer;
    if (FViewer) {
        ListenTo(FViewer->GetWalkieTalkie(), true);
        ListenTo(FViewer->GetScreenDevice(), true);
        HookViewer(true);
    }
    if (FSearchEngine)
        FSearchEngine->SetViewer(FViewer);
}

void TppTextSearchPreview::HookViewer(bool aHook)
{
    // Adding and removing build the same pair of object and method address, which is how the
    // removal finds the entry that was added. FViewer must not be null here; SetViewer calls this
    // only inside its null checks.
    const TMethod received{this, MethodAddress(QStringLiteral("PageReceiveEvent"))};
    if (aHook)
        FViewer->GetmcPageReceive()->AddNotify(received);
    else
        FViewer->GetmcPageReceive()->RemoveNotify(received);
}

void TppTextSearchPreview::SetStatusBar(TStatusBar* aStatusBar)
{
    FStatusBar = aStatusBar;
}

void TppTextSearchPreview::SetStatusBarWkv(TppWKVStatusBar* aStatusBar)
{
    FStatusBarWkv = aStatusBar;
}

void TppTextSearchPreview::SetTextSearchSettings(TppTextSearchSettings* aSettings)
{
    FTextSearchSettings->Assign(aSettings);
}

// ---- controls

void TppTextSearchPreview::CreateControls(TPanel* aSearchPanel)
{
    // The panel passed in is the owner and parent of every control made here, so the pointers kept
    // in the fields are valid only as long as that panel lives.
    FSearchPanel = aSearchPanel;
    FSearchPanel->SetVisible(FControlsEnabled);

    FSearchEdit = new TEdit(aSearchPanel);
    FSearchEdit->SetParent(aSearchPanel);
    FSearchEdit->SetWidth(115);
    FSearchEdit->SetText(FTextSearchSettings->GetDefaultString());
    FSearchEdit->SetAutoSelect(true);
    FSearchEdit->SetTabStop(false);
    FSearchEdit->SetTag(101);
    FSearchEdit->OnKeyDown = [this](TObject* Sender, uint16_t& aKey, TShiftState Shift) {
        SearchEditKeyDown(Sender, aKey, Shift);
    };

    const auto addStepButton = [this, aSearchPanel](const char* aGlyph, int32_t aTag, TppSearchActionType aAction) {
        auto* button = new TppWKVButton(aSearchPanel);
        button->SetParent(aSearchPanel);
        button->SetButtonStyle(bsFlat);
        button->SetBounds(0, 0, 23, 22);
        button->SetImages(GetToolImageList());
        button->SetImageIndex(GetToolImageList()->AddTool(QString::fromLatin1(aGlyph)));
        // Step buttons start disabled. UpdateButtons turns them on once there is a hit to move to
        // or pages are left to search.
        button->SetEnabled(false);
        button->SetShowHint(true);
        button->SetTag(aTag);
        button->OnClick = [this, aAction](TObject*) { PerformSearchAction(aAction); };
        return button;
    };
    FFirstButton = addStepButton("PPFIRSTPAGE", 102, saFirst);
    FPriorButton = addStepButton("PPPRIORPAGE", 103, saPrior);
    FNextButton = addStepButton("PPNEXTPAGE", 104, saNext);
    FLastButton = addStepButton("PPLASTPAGE", 105, saLast);

    const auto addButton = [aSearchPanel](int32_t aTag) {
        auto* button = new TButton(aSearchPanel);
        button->SetParent(aSearchPanel);
        button->SetBounds(0, 0, 55, 23);
        button->SetTabStop(false);
        button->SetShowHint(true);
        button->SetTag(aTag);
        return button;
    };
    FSearchButton = addButton(106);
    FSearchButton->OnClick = [this](TObject*) {
        try {
            PerformSearchAction(saSearch);
        } catch (...) {
            if (TApplication* application = Application())
                application->HandleException(std::current_exception(), this);
        }
    };
    FSearchDoneButton = addButton(107);
    FSearchDoneButton->SetEnabled(false);
    FSearchDoneButton->OnClick = [this](TObject*) { SearchDoneButtonClick(); };

    // LanguageChanged writes the captions of the menu items as soon as FSearchEdit exists, so the
    // menu has to be built before that call.
    CreatePopupMenu();
    LanguageChanged();
}

// Builds one option item that flips a boolean of the settings through the getter and setter passed
// in. The tag holds the number of the caption string, which LanguageChanged reads back. A click
// starts no search: it marks the settings as changed, so SearchRequired returns true at the next
// one.
TppWKVItem* TppTextSearchPreview::AddMenuItem(int32_t aTextNo, bool (TppTextSearchSettings::*aGet)() const,
                                              void (TppTextSearchSettings::*aSet)(bool))
{
    TppWKVItem* item = FPopupMenu->AddChildItem();
    item->SetTag(aTextNo);
    item->OnClick = [this, aGet, aSet](TObject*) {
        const bool checked = !(FTextSearchSettings.get()->*aGet)();
        (FTextSearchSettings.get()->*aSet)(checked);
        UpdateMenuChecks();
        FTextSearchSettingsChanged = true;
        if (FSearchButton)
            FSearchButton->SetEnabled(true);
    };
    return item;
}

void TppTextSearchPreview::CreatePopupMenu()
{
    FPopupMenu = new TppPopupMenuBase(FSearchPanel);
    FShowAllMenuItem = AddMenuItem(1062, &TppTextSearchSettings::GetShowAll, &TppTextSearchSettings::SetShowAll);
    FCaseSensitiveMenuItem =
        AddMenuItem(1063, &TppTextSearchSettings::GetCaseSensitive, &TppTextSearchSettings::SetCaseSensitive);
    FWholeWordMenuItem = AddMenuItem(1064, &TppTextSearchSettings::GetWholeWord, &TppTextSearchSettings::SetWholeWord);
    FPopupMenu->AddSeparator();
    // The two start items are one choice: checking one unchecks the other.
    FFirstPageMenuItem = FPopupMenu->AddChildItem();
    FFirstPageMenuItem->SetTag(1057);
    FFirstPageMenuItem->OnClick = [this](TObject*) {
        // Both start items share this handler and flip one boolean, so a click on either of them,
        // even on the checked one, moves the choice to the other. UpdateMenuChecks then shows the
        // two as opposites.
        FTextSearchSettings->SetSearchFromCurrentPage(!FTextSearchSettings->GetSearchFromCurrentPage());
        UpdateMenuChecks();
        FTextSearchSettingsChanged = true;
        FSearchButton->SetEnabled(true);
    };
    FCurrentPageMenuItem = FPopupMenu->AddChildItem();
    FCurrentPageMenuItem->SetTag(1056);
    FCurrentPageMenuItem->OnClick = FFirstPageMenuItem->OnClick;
    FSearchPanel->SetPopupMenu(FPopupMenu);
}

void TppTextSearchPreview::UpdateMenuChecks()
{
    if (!FPopupMenu)
        return;
    FShowAllMenuItem->SetChecked(FTextSearchSettings->GetShowAll());
    FCaseSensitiveMenuItem->SetChecked(FTextSearchSettings->GetCaseSensitive());
    FWholeWordMenuItem->SetChecked(FTextSearchSettings->GetWholeWord());
    FFirstPageMenuItem->SetChecked(!FTextSearchSettings->GetSearchFromCurrentPage());
    FCurrentPageMenuItem->SetChecked(FTextSearchSettings->GetSearchFromCurrentPage());
}

// Copies the edit's text both to the settings, from where BeforePreview fills the edit again, and
// to FSearchText, the text handed to the engine. Afterwards the two texts agree, so the text
// comparison in SearchRequired no longer asks for a new search. Without an edit both keep their
// values.
void TppTextSearchPreview::UpdateSettingsFromControls()
{
    if (!FSearchEdit)
        return;
    FTextSearchSettings->SetDefaultString(FSearchEdit->GetText());
    FSearchText = FSearchEdit->GetText();
}

void TppTextSearchPreview::SearchEditKeyDown(TObject* Sender, uint16_t& aKey, TShiftState Shift)
{
    // The outside handler sees the key first and gets it by reference, so it can change Enter into
    // something else and keep the search from starting.
    if (FOnKeyDown)
        FOnKeyDown(Sender, aKey, Shift);
    if (aKey != VK_RETURN)
        return;
    // A key set to 0 counts as handled, so the edit does not process Enter any further.
    aKey = 0;
    // Enter always searches anew, even for the same text.
    FSearchText = FSearchEdit->GetText();
    FTextSearchSettingsChanged = true;
    try {
        PerformSearchAction(saSearch);
    } catch (...) {
        if (TApplication* application = Application())
            application->HandleException(std::current_exception(), this);
    }
}

void TppTextSearchPreview::SearchDoneButtonClick()
{
    // One button has two jobs. While an action runs, a click that arrives through ProcessMessages
    // cancels it; at rest the click clears the hits and highlights.
    if (FBusy) {
        // The running action holds this counter one lower. The cancel raises it for its own
        // duration and lowers it again on both ways out, so the running action's own restore still
        // ends at the value it started from.
        ++FListenToControlChangesCount;
        try {
            PerformSearchAction(saCancel);
        } catch (...) {
            --FListenToControlChangesCount;
            throw;
        }
        --FListenToControlChangesCount;
    } else {
        PerformSearchAction(saClear);
    }
}

void TppTextSearchPreview::ArrangeControlsHorizontally()
{
    if (!FSearchEdit)
        return;
    // In a row as in a stack, no caption is cut off.
    FitButtonsToCaptions();
    // Each control starts 5 to the right of the one before. With the widths set in CreateControls
    // the edit lies at 2, the step buttons at 122, 150, 178 and 206 and the search button at 234.
    // With both text buttons at 55, the last one starts at 294 and the panel becomes 349 wide.
    TControl* previous = nullptr;
    for (TControl* control : std::initializer_list<TControl*>{FSearchEdit, FFirstButton, FPriorButton, FNextButton,
                                                              FLastButton, FSearchButton, FSearchDoneButton}) {
        control->SetTop(2);
        control->SetLeft(previous ? previous->GetLeft() + previous->GetWidth() + 5 : 2);
        previous = control;
    }
    FTranslatedMinWidth = FSearchDoneButton->GetLeft() + FSearchDoneButton->GetWidth();
    FSearchPanel->SetWidth(FTranslatedMinWidth);
}

void TppTextSearchPreview::ArrangeControlsVertically()
{
    if (!FSearchEdit)
        return;
    FSearchEdit->SetLeft(5);
    FSearchEdit->SetTop(5);
    const int32_t stepTop = FSearchEdit->GetTop() + FSearchEdit->GetHeight() + 2;
    int32_t left = 11;
    for (TppWKVButton* button : {FFirstButton, FPriorButton, FNextButton, FLastButton}) {
        button->SetLeft(left);
        button->SetTop(stepTop);
        left += button->GetWidth();
    }
    const int32_t buttonTop = stepTop + FFirstButton->GetHeight() + 2;
    // The widths must be fitted before the bounds below are set, since the second button is placed
    // from the first one's width. At 55 each, the first starts at 5, the second at 5 + 55 + 6 =
    // 66, and the minimum width is 66 + 55 + 5 = 126.
    FitButtonsToCaptions();
    FSearchButton->SetBounds(5, buttonTop, FSearchButton->GetWidth(), FSearchButton->GetHeight());
    FSearchDoneButton->SetBounds(FSearchButton->GetLeft() + FSearchButton->GetWidth() + 6, buttonTop,
                                 FSearchDoneButton->GetWidth(), FSearchDoneButton->GetHeight());
    FTranslatedMinWidth = FSearchDoneButton->GetLeft() + FSearchDoneButton->GetWidth() + 5;
}

void TppTextSearchPreview::FitButtonsToCaptions()
{
    // The bitmap is there only for its canvas: it measures a caption in the button's own font
    // without needing the button to be on screen.
    TBitmap bitmap;
    const auto captionWidth = [&bitmap](TButton* aButton) {
        bitmap.GetCanvas()->GetFont()->Assign(aButton->GetFont());
        return bitmap.GetCanvas()->TextWidth(aButton->GetCaption()) + 10;
    };
    // A caption 40 wide needs 50 and stays at the minimum of 55, while one 60 wide gives 70. The
    // second button is never narrower than the first, so the order of these two lines matters.
    FSearchButton->SetWidth(std::max(55, captionWidth(FSearchButton)));
    FSearchDoneButton->SetWidth(std::max(FSearchButton->GetWidth(), captionWidth(FSearchDoneButton)));
}

void TppTextSearchPreview::LanguageChanged()
{
    if (FSearchEdit) {
        FSearchEdit->SetHint(ppLoadStr(1052));
        FFirstButton->SetHint(ppLoadStr(1058));
        FPriorButton->SetHint(ppLoadStr(1061));
        FNextButton->SetHint(ppLoadStr(1060));
        FLastButton->SetHint(ppLoadStr(1059));
        FSearchButton->SetCaption(ppLoadStr(1072));
        FSearchButton->SetHint(ppLoadStr(1053));
        // The choice by FBusy mirrors the one in SetBusy, so a change of language in the middle of
        // a search keeps the cancel caption. Both places must use the same string numbers.
        FSearchDoneButton->SetCaption(ppLoadStr(FBusy ? 5 : 1046));
        FSearchDoneButton->SetHint(ppLoadStr(FBusy ? 5 : 1049));
        for (TppWKVItem* item :
             {FShowAllMenuItem, FCaseSensitiveMenuItem, FWholeWordMenuItem, FFirstPageMenuItem, FCurrentPageMenuItem})
            item->SetCaption(ppLoadStr(static_cast<int32_t>(item->GetTag())));
    }
    UpdateStatus();
}

// ---- the preview's calls

QString TppTextSearchPreview::EngineDescription() const
{
    return FullSearch;
}

// Looks up the engine class by description, falls back to the full search and throws if neither is
// registered. An engine already of that class is kept, with its listeners. A new one gets no
// viewer or settings here; RunSearch passes them before it searches.
void TppTextSearchPreview::CreateSearchEngine()
{
    const QString description = EngineDescription();
    TClass engineClass = TppTextSearchEngineRegistry::GetEngineForDescription(description);
    if (!engineClass)
        engineClass = TppTextSearchEngineRegistry::GetEngineForDescription(FullSearch);
    if (!engineClass)
        throw ESearchError(
            QStringLiteral("TppCustomSearchPreview.CreateSearchEngine: Text search engine not found in registry: ") +
            description);
    if (FSearchEngine && FSearchEngine->ClassType() == engineClass)
        return;
    // The old engine is still alive at this point. It has to be unhooked before the reset below
    // destroys it together with the chance to unregister.
    if (FSearchEngine)
        ListenToEngine(false);
    // The component is held by a smart pointer until the cast has succeeded, so a registered class
    // that is no search engine is freed when the exception is thrown. The release then passes sole
    // ownership to FSearchEngine.
    std::unique_ptr<TComponent> component(CreateComponent(engineClass, nullptr));
    auto* engine = dynamic_cast<TppTextSearchCustomEngine*>(component.get());
    if (!engine)
        throw ESearchError(QStringLiteral("TppCustomSearchPreview.CreateSearchEngine: %1 is no search engine.")
                               .arg(engineClass->ClassName()));
    component.release();
    FSearchEngine.reset(engine);
    ListenToEngine(true);
}

void TppTextSearchPreview::ListenToEngine(bool aListen)
{
    ListenTo(FSearchEngine.get(), aListen);
    ListenTo(FSearchEngine->GetOffScreenDevice(), aListen);
}

void TppTextSearchPreview::BeforePreview()
{
    if (!FViewer)
        throw ESearchError(QStringLiteral("TppCustomSearchPreview.BeforePreview: Must assign viewer first."));
    if (!FViewer->GetScreenDevice())
        throw ESearchError(QStringLiteral("TppCustomSearchPreview.BeforePreview: Screen device is nil."));
    ListenTo(FViewer->GetScreenDevice(), true);
    CreateSearchEngine();
    InitializeStatusBar();
    FCancelled = false;
    FTextSearchSettingsChanged = false;
    // Arms the search on opening. The flag is used up once, by RunPendingSearchWhenPreview, when
    // the first page is drawn or received; until then PageDrawEnd and PageReceiveEvent do nothing
    // but wait for that search.
    FInternalSearchWhenPreview = FTextSearchSettings->GetSearchWhenPreview();
    FControlsEnabled = FTextSearchSettings->GetEnabled() && FTextSearchSettings->GetVisible();
    UpdatePanelVisibility();
    if (!FControlsEnabled) {
        if (FActiveSearch)
            CancelActiveSearch();
        else
            ResetSearch();
    }
    if (FSearchEdit)
        FSearchEdit->SetText(FTextSearchSettings->GetDefaultString());
    UpdateMenuChecks();
    UpdateStatus();
}

void TppTextSearchPreview::AfterPreview()
{
    FSearchingPage = false;
    FTextSearchSettingsChanged = false;
    FPageNavigationClicked = false;
    FSearchIndex = -1;
    FSearchText.clear();
    FStartingPageNo = 1;
    if (FSearchEngine) {
        FSearchEngine->Reset();
        FSearchEngine->ForgetPagesWithoutHits();
    }
    if (FSearchDoneButton)
        FSearchDoneButton->SetEnabled(false);
    // This runs after FSearchText was cleared and fills it again from the edit. It also stores the
    // typed text as the default string, which BeforePreview puts back into the edit.
    UpdateSettingsFromControls();
    UpdateStatus();
}

void TppTextSearchPreview::BeforePreviewActionPerformed(TppPreviewActionType aPreviewAction)
{
    // Pairs with the raise in AfterPreviewActionPerformed. In between, PerformSearchAction turns
    // away everything but a cancel, so a preview action and a search action do not run into each
    // other. Both calls must be made for each action, or the panel would stay shut.
    --FListenToControlChangesCount;
    if (!FActiveSearch) {
        FCancelled = false;
        FSearchingPage = false;
        return;
    }
    switch (aPreviewAction) {
    case paAutoSearch:
    case paCancel:
    case paClose:
        PerformSearchAction(saCancel);
        if (aPreviewAction == paCancel) {
            if (FSearchPanel)
                FSearchPanel->SetEnabled(false);
            UpdateStatus();
        }
        break;
    case paFirst:
    case paPrior:
    case paNext:
        // The user has left the page of the current hit, so the next saSearch has to run anew
        // instead of returning to the first known hit. RunSearch clears the flag.
        FPageNavigationClicked = true;
        break;
    case paLast:
        FPageNavigationClicked = true;
        // Pages up to the highest searched one have their hits already. Only a viewer standing at
        // or past it needs the rest searched before it goes to the last page: on page 6 with 4
        // searched the engine runs on, on page 2 it does not. Afterwards the engine's index is put
        // back to the panel's current hit.
        if (FSearchEngine && FViewer && FViewer->GetAbsolutePageNo() >= FSearchEngine->GetHighestPageNoSearched()) {
            TFlagScope searching(FSearchingPage, true);
            FSearchEngine->EraseHighlights();
            FSearchEngine->NavigateForwardToLastOccurrence(FSearchText);
            if (FSearchEngine->GetCancelled())
                UpdateStatus();
            else
                FSearchEngine->ResetSearchIndex(FSearchIndex);
        }
        break;
    default:
        break;
    }
}

void TppTextSearchPreview::AfterPreviewActionPerformed(TppPreviewActionType)
{
    ++FListenToControlChangesCount;
}

void TppTextSearchPreview::BeforePageJump(int32_t aGoToPageNo)
{
    if (!FActiveSearch || !FSearchEngine || !FViewer)
        return;
    FPageNavigationClicked = true;
    const int32_t highest = FSearchEngine->GetHighestPageNoSearched();
    // Fills the gap a jump would leave between searched pages. With pages up to 4 searched and the
    // viewer on 4 or later, a jump to 9 searches 5 to 8 first. A jump to a page already searched
    // needs nothing.
    if (FViewer->GetAbsolutePageNo() >= highest && highest < aGoToPageNo) {
        FSearchEngine->EraseHighlights();
        SearchPageRange(highest + 1, aGoToPageNo - 1);
        FSearchEngine->ResetSearchIndex(FSearchIndex);
    }
}

void TppTextSearchPreview::SearchPageRange(int32_t aFirstPageNo, int32_t aLastPageNo)
{
    if (aFirstPageNo > aLastPageNo)
        return;
    FSearchEngine->GoToPage(aFirstPageNo);
    // Each step goes on after the page the previous one stopped at: from the
    // viewer's page it would find the same page again and again.
    int32_t pageNo = aFirstPageNo - 1;
    // For the range 5 to 8, pageNo starts at 4. If the engine stops at a hit on page 6, the next
    // step goes on from 6, and the loop ends once 8 is reached or passed. A result of 0 ends it
    // early, and so does a cancel.
    while (pageNo < aLastPageNo && !FSearchEngine->GetCancelled()) {
        pageNo = FSearchEngine->NavigateForwardToNextOccurrence(FSearchText, pageNo);
        if (pageNo == 0)
            return;
    }
}

void TppTextSearchPreview::ToggleSearch()
{
    FControlsEnabled = !FControlsEnabled;
    FTextSearchSettings->SetVisible(FControlsEnabled);
    UpdatePanelVisibility();
    if (FControlsEnabled) {
        ResetSearch();
    } else {
        if (FActiveSearch)
            CancelActiveSearch();
        else
            ResetSearch();
        RefreshViewer();
    }
    UpdateStatus();
    SendEventNotify(this, ppevSearchToggle, nullptr);
}

void TppTextSearchPreview::Cancel()
{
    // The flag holds back the ppevSearchToggle event at the end of PerformSearchAction, so
    // listeners are not told about a cancel requested through this call.
    TFlagScope performing(FPerformingCancel, true);
    PerformSearchAction(saCancel);
}

void TppTextSearchPreview::Initialize()
{
    ResetSearch();
    FControlsEnabled = true;
    // Undoes the disabling done by BeforePreviewActionPerformed when the preview is cancelled.
    if (FSearchPanel)
        FSearchPanel->SetEnabled(true);
    if (FSearchEdit) {
        FSearchEdit->SetEnabled(true);
        FSearchButton->SetEnabled(true);
    }
}

// ---- actions

void TppTextSearchPreview::PerformSearchAction(TppSearchActionType aAction)
{
    // A cancel must get through while another action is running, since that is what it ends. It
    // therefore neither checks nor lowers the counter, whereas any other action is dropped without
    // a message when the counter is not 0.
    const bool counted = aAction != saCancel;
    if (counted && FListenToControlChangesCount != 0)
        return;
    if (FSearchEngine) {
        // Every other action waits until this one is over.
        std::optional<TCountDown> busyControls;
        // Held in an optional so that each exit below can give the counter back early, before
        // UpdateStatus and the final event. A listener that starts an action from that event would
        // otherwise be turned away.
        if (counted)
            busyControls.emplace(FListenToControlChangesCount);
        BeginActiveSearch();
        SetBusy(true);
        try {
            switch (aAction) {
            case saSearch:
                StartSearch();
                break;
            case saFirst:
                GotoFirstHit();
                break;
            case saNext:
                GotoNextHit();
                break;
            case saPrior:
                GotoPriorHit();
                break;
            case saLast:
                GotoLastHit();
                break;
            case saRefresh:
                RefreshHighlights();
                break;
            case saCancel:
                CancelActiveSearch();
                break;
            case saClear:
                ClearSearch();
                break;
            }
        } catch (const ESearchError&) {
            if (counted && FCancelled)
                ClearSearch();
            busyControls.reset();
            UpdateStatus();
            SetBusy(false);
            HandleSearchError(std::current_exception());
            return;
        } catch (...) {
            busyControls.reset();
            UpdateStatus();
            SetBusy(false);
            throw;
        }
        // Reached when a cancel came in while this action was letting messages through: the nested
        // call set FCancelled and returned, and the engine calls here gave up. ClearSearch resets
        // the flag along with the rest, so it is set again for UpdateStatus to show.
        if (counted && FCancelled) {
            // The cancelled search is cleared away; its message stays until
            // the next search starts.
            ClearSearch();
            FCancelled = true;
        }
        busyControls.reset();
        UpdateStatus();
        SetBusy(false);
    }
    if (!FPerformingCancel)
        SendEventNotify(this, ppevSearchToggle, nullptr);
}

void TppTextSearchPreview::HandleSearchError(std::exception_ptr aError)
{
    if (TApplication* application = Application())
        application->HandleException(aError, this);
    // The cancel may fail as the search did (an engine without publisher):
    // its error is shown too, and answered by no further cancel.
    if (!FHandlingSearchError) {
        TFlagScope handling(FHandlingSearchError, true);
        PerformSearchAction(saCancel);
    }
    SetBusy(false);
    if (FSearchEdit)
        FSearchEdit->SetText(FSearchText);
}

void TppTextSearchPreview::BeginActiveSearch()
{
    // CancelActiveSearch ends the active state, so the first action after a cancel comes past this
    // check and clears FCancelled. During an active search nothing is touched, so stepping from
    // hit to hit keeps its state.
    if (FActiveSearch)
        return;
    FCancelled = false;
    FActiveSearch = true;
    if (FSearchPanel)
        FSearchPanel->SetColor(clBtnFace);
}

void TppTextSearchPreview::EndActiveSearch()
{
    FActiveSearch = false;
}

void TppTextSearchPreview::SetBusy(bool aValue)
{
    // The early return protects the saved cursor. A cancel nested in a running action calls this
    // with true again, and without the check the hourglass would be stored as the cursor to go
    // back to.
    if (FBusy == aValue)
        return;
    FBusy = aValue;
    if (TScreen* screen = Screen()) {
        if (aValue) {
            FSaveCursor = screen->GetCursor();
            screen->SetCursor(crHourGlass);
        } else {
            screen->SetCursor(FSaveCursor);
        }
    }
    if (FSearchDoneButton) {
        FSearchDoneButton->SetCaption(ppLoadStr(aValue ? 5 : 1046));
        FSearchDoneButton->SetHint(ppLoadStr(aValue ? 5 : 1049));
    }
}

// Decides between a new search and a return to the first known hit. Changed options, a moved page,
// no hits so far, unsearched pages in a search meant to reach the last page, or a different text
// in the edit each ask for a new one. With the search-when-preview setting on, it is always new.
// The engine must exist.
bool TppTextSearchPreview::SearchRequired() const
{
    return FTextSearchSettingsChanged || FPageNavigationClicked || FTextSearchSettings->GetSearchWhenPreview() ||
           FSearchEngine->GetTotalFound() == 0 ||
           (!FSearchEngine->GetAllPagesSearched() && FSearchEngine->GetSearchToLastPage()) ||
           (FSearchEdit && FSearchEdit->GetText() != FSearchText);
}

bool TppTextSearchPreview::RunSearch()
{
    if (FSearchDoneButton)
        FSearchDoneButton->SetEnabled(true);
    bool found = false;
    if (SearchRequired()) {
        // While this flag is set, PageReceiveEvent leaves arriving pages alone and UpdateButtons
        // treats the search as under way even with no hit yet.
        TFlagScope searching(FSearchingPage, true);
        UpdateSettingsFromControls();
        FSearchEngine->Reset();
        FPageNavigationClicked = false;
        FSearchEngine->SetTextSearchSettings(FTextSearchSettings.get());
        FSearchEngine->SetViewer(FViewer);
        FSearchIndex = -1;
        // The viewer's page number is 0 before a page is shown, and max turns that into page 1,
        // the first one the engine can start from.
        FStartingPageNo =
            FTextSearchSettings->GetSearchFromCurrentPage() && FViewer ? std::max(1, FViewer->GetAbsolutePageNo()) : 1;
        FSearchEngine->SetStartingPageNo(FStartingPageNo);
        {
            // Pages drawn by the search itself must not be answered: with the counter lowered,
            // PageDrawStart and PageDrawEnd leave the highlights alone. UpdateStatus runs inside
            // the block, so the status shows the reset search before the engine starts.
            const TCountDown pageDraws(FBroadcastChangesCount);
            UpdateStatus();
            found = FSearchEngine->Search(FSearchText);
        }
        FTextSearchSettingsChanged = false;
    } else if (FSearchEngine->GetTotalFound() > 0) {
        // The same text and options again: back to the first hit.
        GotoFirstHit();
        return false;
    }
    if (FCancelled)
        return found;
    // FGotoFirst is off during the search on opening, where RunSearchWhenPreview moves to the
    // first hit itself after ending the device's job. When nothing was found, the page is drawn
    // again so that highlights of the previous search disappear.
    if (found && FGotoFirst) {
        GotoFirstHit();
    } else if (!found) {
        const TCountDown pageDraws(FBroadcastChangesCount);
        RefreshViewer();
    }
    return found;
}

void TppTextSearchPreview::StartSearch()
{
    FWaitingForPages = false;
    const bool found = RunSearch();
    if (found || FCancelled || !ContinuousViewer())
        return;
    TppCustomScreenDevice* device = FViewer->GetScreenDevice();
    // A continuous viewer may have only part of the report so far. If the pages made up to now
    // hold no hit and more are to come, the viewer goes to the newest page and FWaitingForPages
    // makes PageReceiveEvent search each final page that arrives, until one has a hit or the
    // search is cancelled.
    if (FSearchEngine->GetTotalFound() == 0 && !device->LastPageGenerated() && device->PagesGenerated() > 0) {
        FWaitingForPages = true;
        FViewer->GotoPage(device->PagesGenerated());
    }
}

void TppTextSearchPreview::PageReceiveEvent(TObject*, TObject* aParameters)
{
    const auto* params = dynamic_cast<TppPageEventParams*>(aParameters);
    auto* page = params ? dynamic_cast<TppPage*>(params->GetPage()) : nullptr;
    // The first pass's pages are replaced by the final ones.
    if (!page || !page->GetFinal() || !FSearchEngine || !ContinuousViewer())
        return;
    // The continuous viewer draws its pages with devices of their own that
    // tell nobody: the search on opening runs once the first page has come.
    // Not inside the page's hand-over, which the worker waits for: the search
    // lets messages through, the close of this window among them, and the
    // window's end waits for the worker. Tied to this panel's life and the
    // viewer's: a viewer on its way out runs what was posted while it stops
    // its worker, and searches nothing more.
    if (FInternalSearchWhenPreview) {
        if (!FSearchWhenPreviewPosted) {
            FSearchWhenPreviewPosted = true;
            TThread::ForceQueue(nullptr, [this, alive = std::weak_ptr<bool>(FAlive), viewer = FViewer->GetLife()] {
                // This check has to come first, because the queued call may run after the panel is
                // gone and no member may be read then. The posted flag is cleared next, whatever
                // follows, so a later page can queue the search again if this one is not carried
                // out.
                if (alive.expired())
                    return;
                FSearchWhenPreviewPosted = false;
                if (TppViewer::Lives(viewer, FViewer) && FInternalSearchWhenPreview)
                    RunPendingSearchWhenPreview();
            });
        }
        return;
    }
    // FSearchingPage keeps a page that arrives during a search from starting a second one inside
    // it. While FPageCacheBusy is set, the step waiting for pages belongs to HandlePagesGenerated,
    // which searches the increment as a whole.
    if (!FWaitingForPages || FSearchingPage || FCancelled || !FActiveSearch || FPageCacheBusy)
        return;
    // Searched as soon as it is stored, not once the whole increment is
    // there: the pages known without hits are not read again.
    bool found = false;
    {
        const TFlagScope searching(FSearchingPage, true);
        const TCountDown pageDraws(FBroadcastChangesCount);
        // The page is searched where it is, not read back from the page file.
        const TppSearchArrivedPage arrived(*FSearchEngine, page);
        found = FSearchEngine->Search(FSearchText, false);
    }
    if (!found || FCancelled)
        return;
    FWaitingForPages = false;
    if (FGotoFirst)
        GotoFirstHit();
    UpdateStatus();
}

void TppTextSearchPreview::GotoFirstHit()
{
    if (FCancelled || !FSearchEngine->FirstDrawCommand())
        return;
    // Messages are let through before the move and again after it, so a click on cancel is taken
    // at either point. Each time FCancelled is checked before going on, and FSearchIndex becomes 0
    // only when the hit is really shown.
    ProcessMessages();
    if (FCancelled)
        return;
    GotoOccurrencePage(FSearchEngine->GetCurrentPageNo());
    ProcessMessages();
    if (FCancelled)
        return;
    HighlightPage();
    FSearchIndex = 0;
}

void TppTextSearchPreview::GotoPriorHit()
{
    // Index 0 is the first hit and -1 means none is current, so there is nothing before either of
    // them.
    if (FCancelled || FSearchIndex <= 0 || !FSearchEngine->PriorDrawCommand())
        return;
    GotoOccurrencePage(FSearchEngine->GetCurrentPageNo());
    HighlightPage();
    --FSearchIndex;
}

bool TppTextSearchPreview::IsLastHitFound() const
{
    // The index counts from 0: with 3 hits, index 2 gives 2 + 1 >= 3 and is the last. With no hits
    // at all the answer is false, so an empty result does not pass for having reached the end.
    return FSearchEngine->GetTotalFound() > 0 && FSearchIndex + 1 >= FSearchEngine->GetTotalFound();
}

void TppTextSearchPreview::GotoNextHit()
{
    if (IsLastHitFound() && !FSearchEngine->GetAllPagesSearched()) {
        if (ContinuousViewer() && !FViewer->GetScreenDevice()->LastPageGenerated()) {
            // The pages still to come are searched as they arrive.
            FPageCacheBusy = true;
            FViewer->GotoPage(FViewer->GetScreenDevice()->PagesGenerated());
            // The index is moved ahead of the hit it stands for. With 3 hits and index 2 it
            // becomes 3, and HandlePagesGenerated either confirms it when the new pages bring a
            // hit or takes it back.
            ++FSearchIndex;
            return;
        }
        FSearchEngine->NavigateForwardToNextOccurrence(FSearchText);
        // Searching on moves the engine's own position. It is set back to the panel's hit, so that
        // NextDrawCommand below yields the one right after it.
        FSearchEngine->ResetSearchIndex(FSearchIndex);
    }
    ProcessMessages();
    // The test is repeated because the search above may have reached the end without a new hit;
    // the panel then stays on the current one.
    if (FCancelled || IsLastHitFound() || !FSearchEngine->NextDrawCommand())
        return;
    GotoOccurrencePage(FSearchEngine->GetCurrentPageNo());
    HighlightPage();
    ++FSearchIndex;
}

void TppTextSearchPreview::GotoLastHit()
{
    if (!FSearchEngine->GetAllPagesSearched()) {
        if (ContinuousViewer() && !FViewer->GetScreenDevice()->LastPageGenerated()) {
            FPageCacheBusy = true;
            FViewer->LastPage();
            // With FPageCacheBusy set, -1 tells HandlePagesGenerated that the last hit is wanted,
            // not the next one.
            FSearchIndex = -1;
            return;
        }
        FSearchEngine->NavigateForwardToLastOccurrence(FSearchText);
    }
    ProcessMessages();
    if (FCancelled || !FSearchEngine->LastDrawCommand())
        return;
    GotoOccurrencePage(FSearchEngine->GetCurrentPageNo());
    HighlightPage();
    FSearchIndex = FSearchEngine->GetTotalFound() - 1;
}

void TppTextSearchPreview::HandlePagesGenerated()
{
    if (!FSearchEngine || FCancelled)
        return;
    if (FPageCacheBusy) {
        FPageCacheBusy = false;
        FSearchEngine->Search(FSearchText, false);
        // Finishes a step left open by GotoNextHit or GotoLastHit. With the index advanced from 2
        // to 3, the engine is set to 2 and asked for the next hit, which exists only if the new
        // pages brought one. If not, the last known hit is taken, so 3 hits give index 2 again;
        // with no hits the index ends at -1.
        FSearchEngine->ResetSearchIndex(FSearchIndex - 1);
        const bool moved =
            FSearchIndex == -1 ? FSearchEngine->LastDrawCommand() : FSearchEngine->NextDrawCommand();
        if (moved) {
            FSearchIndex = FSearchEngine->GetCurrentSearchIndex();
        } else if (FSearchEngine->LastDrawCommand()) {
            FSearchIndex = FSearchEngine->GetTotalFound() - 1;
        } else {
            FSearchIndex = -1;
        }
        if (FSearchIndex >= 0) {
            GotoOccurrencePage(FSearchEngine->GetCurrentPageNo());
            HighlightPage();
        }
    } else if (FActiveSearch && FSearchEngine->GetTotalFound() == 0) {
        StartSearch();
    }
    // Panel 0 keeps the viewer's progress while pages come.
    UpdateSearchStatus();
    UpdateButtons();
}

// Applies changed settings to the hits already found, without a new search. With no search text
// there is nothing to show again, and the index is then read back from the engine.
void TppTextSearchPreview::RefreshHighlights()
{
    if (FSearchText.isEmpty())
        return;
    FSearchEngine->SetTextSearchSettings(FTextSearchSettings.get());
    FSearchEngine->SetViewer(FViewer);
    HighlightPage();
    FSearchIndex = FSearchEngine->GetCurrentSearchIndex();
}

void TppTextSearchPreview::CancelActiveSearch()
{
    FWaitingForPages = false;
    // The flag is set before the engine is told to stop, so code waiting in the middle of a search
    // sees the cancel when it gets control back. Text and hits are kept here; dropping them is
    // left to ResetSearch.
    FCancelled = true;
    EndActiveSearch();
    if (FSearchEngine)
        FSearchEngine->CancelSearch();
    FPageCacheBusy = false;
    UpdateStatus();
    RefreshViewer();
}

void TppTextSearchPreview::ClearSearch()
{
    UpdateStatus();
    ResetSearch();
    RefreshViewer();
    if (FSearchDoneButton)
        FSearchDoneButton->SetEnabled(false);
}

// Brings panel and engine back to the state before any search, text and remembered pages without
// hits included. It also clears FCancelled, so a caller that wants the cancel message shown
// afterwards must set it again, as PerformSearchAction does.
void TppTextSearchPreview::ResetSearch()
{
    FWaitingForPages = false;
    FSearchingPage = false;
    FCancelled = false;
    EndActiveSearch();
    FPageNavigationClicked = false;
    FPageCacheBusy = false;
    FSearchIndex = -1;
    FSearchText.clear();
    FStartingPageNo = 1;
    if (FSearchEngine) {
        FSearchEngine->Reset();
        FSearchEngine->ForgetPagesWithoutHits();
    }
    UpdateStatus();
}

void TppTextSearchPreview::GotoOccurrencePage(int32_t aPageNo)
{
    if (aPageNo == -1 || FCancelled || !FViewer || aPageNo == FViewer->GetAbsolutePageNo())
        return;
    // The highlights are erased before the viewer leaves the page. The draw of the new page is
    // kept from PageDrawEnd by the lowered counter, since the caller highlights that page itself
    // right after this.
    const TCountDown pageDraws(FBroadcastChangesCount);
    FSearchEngine->EraseHighlights();
    FViewer->GotoPage(aPageNo);
}

void TppTextSearchPreview::HighlightPage()
{
    if (!FSearchEngine || !FViewer || FSearchEngine->GetTotalFound() == 0)
        return;
    {
        const TCountDown pageDraws(FBroadcastChangesCount);
        try {
            FSearchEngine->EraseHighlights();
            // Only a continuous viewer with show-all on has several pages to mark at once. In the
            // other cases the current page is enough.
            if (!ContinuousViewer() || !FTextSearchSettings->GetShowAll()) {
                FSearchEngine->HighlightPage(FViewer->GetCurrentPage());
            } else {
                for (TppPage* page : FViewer->GetCurrentPages())
                    FSearchEngine->HighlightPage(page);
            }
            // PageDrawEnd compares against this number to tell whether a page drawn again should
            // get its highlights back.
            FLastPageNoHighlighted = FViewer->GetAbsolutePageNo();
        } catch (const ESearchEngineError& error) {
            throw ESearchPreviewError(QStringLiteral("TppCustomSearchPreview.HighlightPage: Cannot highlight page.\r\n") +
                                      error.Message());
        }
        if (FCancelled)
            return;
        RefreshViewer();
    }
}

void TppTextSearchPreview::PageDrawStart()
{
    if (FBroadcastChangesCount > 0 && FSearchEngine)
        FSearchEngine->EraseHighlights();
}

void TppTextSearchPreview::PageDrawEnd()
{
    if (!FViewer || FViewer->GetAbsolutePageNo() == 0 || !FSearchEngine)
        return;
    // The first page drawn starts the search on opening, and this draw is then done with: the
    // search places its own highlights.
    if (FInternalSearchWhenPreview) {
        RunPendingSearchWhenPreview();
        return;
    }
    if (FBroadcastChangesCount <= 0)
        return;
    // RefreshViewer below draws the page again and would lead back into this method. The lowered
    // counter stops that second round at the check above.
    const TCountDown pageDraws(FBroadcastChangesCount);
    if (FSearchEngine->GetTotalFound() == 0)
        return;
    const int32_t pageNo = FViewer->GetAbsolutePageNo();
    bool highlight = false;
    // With show-all on, any page may need marking and PrepareShowAllPage decides. Otherwise only
    // the page with the current hit gets its marks back, so paging to another page shows none
    // there.
    if (FTextSearchSettings->GetShowAll()) {
        highlight = PrepareShowAllPage(pageNo);
    } else if (pageNo == FLastPageNoHighlighted) {
        if (pageNo > FSearchEngine->GetHighestPageNoSearched())
            FSearchEngine->SearchPage(FViewer->GetCurrentPage(), FSearchText);
        highlight = true;
    }
    TppPage* page = FViewer->GetCurrentPage();
    if (highlight && page && page->GetDrawCommandCount() > 0) {
        FSearchEngine->HighlightPage(page);
        StatusChange();
        RefreshViewer();
        FLastPageNoHighlighted = pageNo;
    }
    UpdateStatus();
}

// Returns whether the drawn page should be highlighted, searching it first if the engine has not
// come that far. A search started on page 5 leaves page 3 unmarked, as that page lies outside it.
// The page highlighted last is accepted at once, so drawing it again costs no search.
bool TppTextSearchPreview::PrepareShowAllPage(int32_t aPageNo)
{
    if (aPageNo == FLastPageNoHighlighted)
        return true;
    if (FTextSearchSettings->GetSearchFromCurrentPage() && aPageNo < FStartingPageNo)
        return false;
    if (aPageNo > FSearchEngine->GetHighestPageNoSearched() &&
        !FSearchEngine->SearchPage(FViewer->GetCurrentPage(), FSearchText))
        return false;
    if (FSearchEngine->GetTotalFound() == 0)
        return false;
    FSearchEngine->GoToPage(aPageNo);
    return true;
}

void TppTextSearchPreview::RunPendingSearchWhenPreview()
{
    // Page number 0 means that no page is shown yet. The flag then stays armed and the next draw
    // or page tries again.
    if (!FViewer || FViewer->GetAbsolutePageNo() == 0)
        return;
    // Cleared before the search runs, because the search itself draws pages and PageDrawEnd would
    // otherwise start it a second time.
    FInternalSearchWhenPreview = false;
    const TFlagScope notFirst(FGotoFirst, false);
    RunSearchWhenPreview();
}

void TppTextSearchPreview::RunSearchWhenPreview()
{
    FSearchEngine->SetSearchToLastPage(true);
    PerformSearchAction(saSearch);
    if (FSearchEngine->GetTotalFound() > 0 && !FCancelled) {
        const TCountDown pageDraws(FBroadcastChangesCount);
        // The steps of GotoFirstHit are done here without letting messages through, and the
        // device's job is ended before the viewer is sent to the hit's page. The lowered counter
        // covers the whole sequence, so the draws it causes are not answered.
        FSearchEngine->EraseHighlights();
        FSearchEngine->FirstDrawCommand();
        // On a single page the search ran inside the screen device's job for
        // the first page: that job is done, so the device takes the request
        // for the hit's page. The continuous device's job ended before its
        // first page; ending it again would generate the report anew.
        TppCustomScreenDevice* device = FViewer->GetScreenDevice();
        if (!ContinuousViewer() && device->GetPublisher())
            device->EndJob();
        GotoOccurrencePage(FSearchEngine->GetCurrentPageNo());
        FSearchEngine->HighlightPage(FViewer->GetCurrentPage());
        FLastPageNoHighlighted = FViewer->GetAbsolutePageNo();
        FSearchIndex = 0;
        RefreshViewer();
    }
    UpdateStatus();
}

void TppTextSearchPreview::ShowPageReceived(TraParamList* aParams)
{
    if (!aParams || aParams->GetParamCount() == 0 || !HasStatusPanel(0))
        return;
    // An object parameter is never copied: it is read where it points.
    const TraValue value = aParams->GetParam(0)->Value.Read();
    if (const auto* page = dynamic_cast<const TppPage*>(value.IsEmpty() ? nullptr : value.AsObject()))
        SetStatusPanelText(0, ppFmtLoadStr(4, {page->GetAbsolutePageNo(), page->GetDocumentName()}));
}

void TppTextSearchPreview::RefreshViewer()
{
    TppCustomScreenDevice* device = FViewer ? FViewer->GetScreenDevice() : nullptr;
    if (!device)
        return;
    // The device draws its page again, with the highlights it carries now.
    if (auto* scrollable = dynamic_cast<TppScrollableScreenDevice*>(device))
        scrollable->GetPageRenderer()->UpdateImage();
    else if (device->GetAbsolutePageNo() > 0)
        device->RenderPage();
    FViewer->RefreshPage();
}

bool TppTextSearchPreview::ContinuousViewer() const
{
    return FViewer && !FViewer->GetSinglePageOnly();
}

void TppTextSearchPreview::ProcessMessages() const
{
    // Clicks, keys and a cancel are handled inside this call, so state read before it may be out
    // of date after it. Callers check FCancelled once it returns.
    if (TApplication* application = Application())
        application->ProcessMessages();
}

// ---- status

void TppTextSearchPreview::InitializeStatusBar()
{
    if (FStatusBarWkv) {
        FStatusBarWkv->SetSimplePanel(false);
        TppWKVStatusPanels* panels = FStatusBarWkv->GetPanels();
        // Panel 0 takes the page text and panel 1 the search text, so each bar needs at least two.
        // Panels already there are kept.
        while (panels->GetCount() < 2) {
            panels->Add();
            panels->GetItems(0)->SetWidth(275);
        }
        // The designer's preview tab starts without a hit count of an
        // earlier run.
        if (FViewer && FViewer->GetDesignViewer())
            panels->GetItems(1)->SetText(QString());
    }
    if (FStatusBar) {
        FStatusBar->SetSimplePanel(false);
        while (FStatusBar->GetPanels()->GetCount() < 2)
            FStatusBar->GetPanels()->Add()->SetWidth(275);
    }
}

bool TppTextSearchPreview::HasStatusPanel(int32_t aIndex) const
{
    return (FStatusBarWkv && FStatusBarWkv->GetPanels()->GetCount() > aIndex) ||
           (FStatusBar && FStatusBar->GetPanels()->GetCount() > aIndex);
}

void TppTextSearchPreview::SetStatusPanelText(int32_t aIndex, const QString& aText)
{
    if (FStatusBarWkv && FStatusBarWkv->GetPanels()->GetCount() > aIndex)
        FStatusBarWkv->GetPanels()->GetItems(aIndex)->SetText(aText);
    if (FStatusBar && FStatusBar->GetPanels()->GetCount() > aIndex)
        FStatusBar->GetPanels()->GetItems(aIndex)->SetText(aText);
}

void TppTextSearchPreview::UpdatePanelVisibility()
{
    if (FSearchPanel)
        FSearchPanel->SetVisible(FControlsEnabled);
    SendEventNotify(this, ppevSearchPanelVisibilityChange, nullptr);
}

// Leaves panel 0 alone, unlike UpdateStatus, because ShowPageReceived writes the progress there
// while the engine is asking for pages.
void TppTextSearchPreview::StatusChange()
{
    if (!FControlsEnabled)
        return;
    UpdateSearchStatus();
    UpdateButtons();
}

void TppTextSearchPreview::UpdateStatus()
{
    UpdatePageStatus();
    UpdateSearchStatus();
    UpdateButtons();
}

void TppTextSearchPreview::UpdatePageStatus()
{
    TppPage* page = FViewer ? FViewer->GetCurrentPage() : nullptr;
    if (!page || !HasStatusPanel(0))
        return;
    const TppPublisher* publisher = FViewer->GetScreenDevice()->GetPublisher();
    // Either source is enough: the publisher may have finished the report, or the device may have
    // its last page. Until then the shorter page number text is used.
    const bool completed =
        (publisher && publisher->GetReportCompleted()) || FViewer->GetScreenDevice()->LastPageGenerated();
    SetStatusPanelText(0, completed ? page->GetDescription() : page->GetPageNoDescription());
}

void TppTextSearchPreview::UpdateSearchStatus()
{
    QString text;
    if (FCancelled) {
        text = ppLoadStr(1051);
    } else if (FActiveSearch && FSearchEngine) {
        const QString total = QString::number(FSearchEngine->GetTotalFound());
        // With index 2 and 7 hits the numbers read 3 and 7, as the index counts from 0; show-all
        // has no current hit and gives the total alone. A further text follows while pages are
        // unsearched. With no search active and none cancelled the text stays empty, which blanks
        // the panel.
        text = FTextSearchSettings->GetShowAll()
                   ? ppLoadStr(1048) + QLatin1Char(' ') + total
                   : ppLoadStr(1048) + QLatin1Char(' ') + QString::number(FSearchIndex + 1) + QLatin1Char(' ') +
                         ppLoadStr(16) + QLatin1Char(' ') + total;
        if (!FSearchEngine->GetAllPagesSearched())
            text += ppLoadStr(1045);
    }
    // Derived classes can change the text at this point, before the names of the options that are
    // on are added to it.
    AdjustStatusText(text);
    if (FActiveSearch && !FCancelled) {
        const QString gap(10, QLatin1Char(' '));
        for (auto [set, textNo] : {std::pair{FTextSearchSettings->GetShowAll(), 1062},
                                   std::pair{FTextSearchSettings->GetCaseSensitive(), 1063},
                                   std::pair{FTextSearchSettings->GetWholeWord(), 1064}})
            if (set)
                text += gap + ppLoadStr(textNo);
    }
    SetStatusPanelText(1, text);
}

void TppTextSearchPreview::AdjustStatusText(QString&) {}

void TppTextSearchPreview::UpdateButtons()
{
    if (!FFirstButton)
        return;
    bool prior = false;
    bool next = false;
    if (FTextSearchSettings->GetShowAll() || !FActiveSearch) {
        FSearchDoneButton->SetEnabled(FActiveSearch);
    } else if (FSearchEngine && (FSearchEngine->GetTotalFound() > 0 || FSearchingPage)) {
        // With 3 hits on fully searched pages, index 0 enables only next and last, index 1 all
        // four, and index 2 only first and prior. While pages are unsearched, next and last stay
        // enabled even on the last known hit, since GotoNextHit can search on from there.
        prior = FSearchIndex > 0;
        next = !FSearchEngine->GetAllPagesSearched() || !IsLastHitFound();
        FSearchDoneButton->SetEnabled(true);
    } else {
        FSearchDoneButton->SetEnabled(false);
    }
    FPriorButton->SetEnabled(prior);
    FFirstButton->SetEnabled(prior);
    FNextButton->SetEnabled(next);
    FLastButton->SetEnabled(next);
}
