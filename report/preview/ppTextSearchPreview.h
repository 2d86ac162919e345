#pragma once
// What the preview asks of the text-search panel it embeds: the panel is a
// plug-in (its class is registered with TppPreviewPlugIn), made on the
// first preview of a report whose text search is enabled, given the
// viewer, the status bar, the report's search settings and a panel for its
// controls, and told of every preview action and page jump. It announces
// 102 (its panel was shown or hidden) and 103 (the search was toggled) to
// its listeners.

#include "report/foundation/ppComm.h"
#include "report/foundation/ppTypes.h"

class TPanel;
class TppTextSearchSettings;
class TppViewer;
class TppWKVStatusBar;

class TppCustomSearchPreview : public TppCommunicator {
    VELMIRA_CLASS(TppCustomSearchPreview, TppCommunicator)

public:
    using TppCommunicator::TppCommunicator;

    virtual void SetViewer(TppViewer* aViewer) = 0;
    virtual void SetStatusBarWkv(TppWKVStatusBar* aStatusBar) = 0;
    // Copies the settings into the panel's own.
    virtual void SetTextSearchSettings(TppTextSearchSettings* aSettings) = 0;
    virtual TppTextSearchSettings* GetTextSearchSettings() const = 0;
    // The width its controls need in the current language.
    virtual int32_t GetTranslatedMinWidth() const = 0;
    virtual bool GetSearchingPage() const = 0;
    virtual bool GetActiveSearch() const = 0;

    // Places its controls on the panel, once.
    virtual void CreateControls(TPanel* aSearchPanel) = 0;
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
};
