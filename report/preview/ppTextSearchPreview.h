#pragma once
// What the preview asks of the text-search panel it embeds: the panel is a
// plug-in (its class is registered with TppPreviewPlugIn), made on the
// first preview of a report whose text search is enabled, given the
// viewer, the status bar, the report's search settings and a panel for its
// controls, and told of every preview action and page jump. It announces
// 102 (its panel was shown or hidden) and 103 (the search was toggled) to
// its listeners.

#include "platform/ui/Messages.h"
#include "report/foundation/ppComm.h"
#include "report/foundation/ppTypes.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>

// Sender, key (0 swallows it), shift state.
using TppSearchKeyEvent = std::function<void(TObject*, uint16_t&, TShiftState)>;

class TPanel;
class TppTextSearchSettings;
class TppViewer;
class TppWKVStatusBar;
class TStatusBar;

class TppCustomSearchPreview : public TppCommunicator {
    VELMIRA_CLASS(TppCustomSearchPreview, TppCommunicator)

public:
    using TppCommunicator::TppCommunicator;

    virtual void SetViewer(TppViewer* aViewer) = 0;
    virtual void SetStatusBar(TStatusBar* aStatusBar) = 0;
    virtual void SetStatusBarWkv(TppWKVStatusBar* aStatusBar) = 0;
    // Copies the settings into the panel's own.
    virtual void SetTextSearchSettings(TppTextSearchSettings* aSettings) = 0;
    virtual TppTextSearchSettings* GetTextSearchSettings() const = 0;
    // The width its controls need in the current language.
    virtual int32_t GetTranslatedMinWidth() const = 0;
    virtual bool GetSearchingPage() const = 0;
    virtual bool GetActiveSearch() const = 0;
    // The host hears the keys typed into the panel's text box first.
    void SetOnKeyDown(TppSearchKeyEvent aValue) { FOnKeyDown = std::move(aValue); }
    const TppSearchKeyEvent& GetOnKeyDown() const { return FOnKeyDown; }

    // Places its controls on the panel, once.
    virtual void CreateControls(TPanel* aSearchPanel) = 0;
    // In one row, for a bar across the preview.
    virtual void ArrangeControlsHorizontally() = 0;
    // Stacked, for the accessory panel.
    virtual void ArrangeControlsVertically() = 0;
    virtual void BeforePreview() = 0;
    virtual void AfterPreview() = 0;
    virtual void BeforePreviewActionPerformed(TppPreviewActionType aPreviewAction) = 0;
    virtual void AfterPreviewActionPerformed(TppPreviewActionType aPreviewAction) = 0;
    virtual void BeforePageJump(int32_t aGoToPageNo) = 0;
    // Shows or hides the search bar.
    virtual void ToggleSearch() = 0;
    virtual void Cancel() = 0;
    // Starts over with the preview's current report.
    virtual void Initialize() = 0;
    virtual void LanguageChanged() = 0;
    virtual void StatusChange() = 0;

protected:
    TppSearchKeyEvent FOnKeyDown;
};

// What the search bar's controls ask for.
VELMIRA_ENUM(TppSearchActionType, uint8_t, saSearch, saFirst, saNext, saPrior, saLast, saRefresh, saCancel, saClear)

class TButton;
class TEdit;
class TppPopupMenuBase;
class TppTextSearchCustomEngine;
class TppWKVButton;
class TppWKVItem;

// The search bar of the preview: a text box, buttons that step through the
// hits (first, prior, next, last), a search button, a done button that
// cancels while a search runs, and a popup menu with the options. It owns
// the engine, moves the viewer to the hits and writes the hit count into
// the second panel of the status bar.
class TppTextSearchPreview : public TppCustomSearchPreview {
    VELMIRA_CLASS(TppTextSearchPreview, TppCustomSearchPreview)

public:
    explicit TppTextSearchPreview(TComponent* aOwner);
    ~TppTextSearchPreview() override;

    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;
    void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams) override;

    void SetViewer(TppViewer* aViewer) override;
    TppViewer* GetViewer() const { return FViewer; }
    void SetStatusBar(TStatusBar* aStatusBar) override;
    void SetStatusBarWkv(TppWKVStatusBar* aStatusBar) override;
    void SetTextSearchSettings(TppTextSearchSettings* aSettings) override;
    TppTextSearchSettings* GetTextSearchSettings() const override { return FTextSearchSettings.get(); }
    int32_t GetTranslatedMinWidth() const override { return FTranslatedMinWidth; }
    bool GetSearchingPage() const override { return FSearchingPage; }
    bool GetActiveSearch() const override { return FActiveSearch; }
    bool GetCancelled() const { return FCancelled; }
    TppTextSearchCustomEngine* GetSearchEngine() const { return FSearchEngine.get(); }

    void CreateControls(TPanel* aSearchPanel) override;
    void ArrangeControlsHorizontally() override;
    void ArrangeControlsVertically() override;
    void BeforePreview() override;
    void AfterPreview() override;
    void BeforePreviewActionPerformed(TppPreviewActionType aPreviewAction) override;
    void AfterPreviewActionPerformed(TppPreviewActionType aPreviewAction) override;
    void BeforePageJump(int32_t aGoToPageNo) override;
    void ToggleSearch() override;
    void Cancel() override;
    void Initialize() override;
    void LanguageChanged() override;
    void StatusChange() override;

    void PerformSearchAction(TppSearchActionType aAction);

    TEdit* GetSearchEdit() const { return FSearchEdit; }
    TppWKVButton* GetFirstButton() const { return FFirstButton; }
    TppWKVButton* GetPriorButton() const { return FPriorButton; }
    TppWKVButton* GetNextButton() const { return FNextButton; }
    TppWKVButton* GetLastButton() const { return FLastButton; }
    TButton* GetSearchButton() const { return FSearchButton; }
    TButton* GetSearchDoneButton() const { return FSearchDoneButton; }
    TppPopupMenuBase* GetPopupMenu() const { return FPopupMenu; }
    // 0-based index of the hit shown, -1 for none.
    int32_t GetSearchIndex() const { return FSearchIndex; }

protected:
    // A search error ends the action: the user is told, the search is
    // cancelled and the edit shows the text searched for again.
    virtual void HandleSearchError(std::exception_ptr aError);
    // Names the engine to search with among the registered ones; an engine
    // not registered falls back to "Full Search".
    virtual QString EngineDescription() const;
    // The last word on the hit count's text before the options are added.
    virtual void AdjustStatusText(QString& aStatusText);

private:
    void CreatePopupMenu();
    TppWKVItem* AddMenuItem(int32_t aTextNo, bool (TppTextSearchSettings::*aGet)() const,
                            void (TppTextSearchSettings::*aSet)(bool));
    void UpdateMenuChecks();
    void UpdateSettingsFromControls();
    void SearchEditKeyDown(TObject* Sender, uint16_t& aKey, TShiftState Shift);
    void SearchDoneButtonClick();
    // The search and done buttons as wide as their captions need, the
    // search button at least 55 pixels and the done button at least as wide.
    void FitButtonsToCaptions();
    void CreateSearchEngine();
    void BeginActiveSearch();
    void EndActiveSearch();
    void SetBusy(bool aValue);
    bool SearchRequired() const;
    bool RunSearch();
    void StartSearch();
    void GotoFirstHit();
    void GotoPriorHit();
    void GotoNextHit();
    void GotoLastHit();
    void RefreshHighlights();
    // Highlights the hits of the page (or pages) on screen.
    void HighlightPage();
    void PageDrawStart();
    void PageDrawEnd();
    bool PrepareShowAllPage(int32_t aPageNo);
    // The search on opening, once, when a page is shown.
    void RunPendingSearchWhenPreview();
    void RunSearchWhenPreview();
    void ShowPageReceived(TraParamList* aParams);
    // Called by the viewer for every page it stores.
    void PageReceiveEvent(TObject* Sender, TObject* aParameters);
    void HookViewer(bool aHook);
    void CancelActiveSearch();
    void ClearSearch();
    void ResetSearch();
    void GotoOccurrencePage(int32_t aPageNo);
    void HandlePagesGenerated();
    void SearchPageRange(int32_t aFirstPageNo, int32_t aLastPageNo);
    void InitializeStatusBar();
    // Both bars show the same texts; a bar without the panel shows none.
    bool HasStatusPanel(int32_t aIndex) const;
    void SetStatusPanelText(int32_t aIndex, const QString& aText);
    void UpdateStatus();
    // Panel 0: the page shown, counted among all once the report is complete.
    void UpdatePageStatus();
    // Panel 1: the hit count and the options.
    void UpdateSearchStatus();
    void UpdatePanelVisibility();
    void UpdateButtons();
    void RefreshViewer();
    bool ContinuousViewer() const;
    bool IsLastHitFound() const;
    void ProcessMessages() const;
    void ListenTo(TppCommunicator* aCommunicator, bool aListen);
    // The engine and the device it asks the report for pages with.
    void ListenToEngine(bool aListen);

    std::unique_ptr<TppTextSearchSettings> FTextSearchSettings;
    std::unique_ptr<TppTextSearchCustomEngine> FSearchEngine;
    TppViewer* FViewer = nullptr;
    TStatusBar* FStatusBar = nullptr;
    TppWKVStatusBar* FStatusBarWkv = nullptr;
    TPanel* FSearchPanel = nullptr;
    TEdit* FSearchEdit = nullptr;
    TppWKVButton* FFirstButton = nullptr;
    TppWKVButton* FPriorButton = nullptr;
    TppWKVButton* FNextButton = nullptr;
    TppWKVButton* FLastButton = nullptr;
    TButton* FSearchButton = nullptr;
    TButton* FSearchDoneButton = nullptr;
    TppPopupMenuBase* FPopupMenu = nullptr;
    TppWKVItem* FShowAllMenuItem = nullptr;
    TppWKVItem* FCaseSensitiveMenuItem = nullptr;
    TppWKVItem* FWholeWordMenuItem = nullptr;
    TppWKVItem* FFirstPageMenuItem = nullptr;
    TppWKVItem* FCurrentPageMenuItem = nullptr;
    QString FSearchText;
    int32_t FSearchIndex = -1;
    int32_t FStartingPageNo = 1;
    int32_t FTranslatedMinWidth = 0;
    // Search actions are taken while this is 0: one action at a time.
    int32_t FListenToControlChangesCount = 0;
    // The page-draw events erase and put back the highlights while this is
    // above 0; lowered while the panel moves or redraws the viewer itself.
    int32_t FBroadcastChangesCount = 1;
    int32_t FLastPageNoHighlighted = 0;
    bool FInternalSearchWhenPreview = false;
    bool FSearchWhenPreviewPosted = false;
    // Expires with this object: a call posted to the message loop finds out
    // whether it is still there.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
    bool FGotoFirst = true;
    bool FActiveSearch = false;
    bool FCancelled = false;
    bool FSearchingPage = false;
    bool FBusy = false;
    int16_t FSaveCursor = 0;
    bool FControlsEnabled = false;
    bool FTextSearchSettingsChanged = false;
    bool FPageNavigationClicked = false;
    bool FPerformingCancel = false;
    bool FHandlingSearchError = false;
    bool FPageCacheBusy = false;
    // A search that found nothing in the pages generated so far goes on
    // with each page stored after it.
    bool FWaitingForPages = false;
    bool FDestroying = false;
};
