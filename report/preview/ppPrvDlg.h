#pragma once
// The print preview window: a themed status bar at the bottom and one
// preview (of the class the preview plug-in registry names) filling the
// rest. The report's producer makes one per preview run, shows it modally
// and starts generating once it is on screen; a close asked while pages are
// being made ends the run as the cancel button does and leaves the window
// open on what was made; otherwise the window frees itself when closed. Its controls are
// handed out so that a report's form-creation event can adjust them; with
// a preview class of another family they answer none.

#include "report/foundation/ppForms.h"

class TEdit;
class TPanel;
class TSplitter;
class TppCustomPreview;
class TppDock;
class TppPopupMenuBase;
class TppPreview;
class TppToolbar;
class TppViewer;
class TppWKVEditItem;
class TppWKVItem;
class TppWKVStatusBar;

class TppPrintPreview : public TppCustomPreviewer {
    VELMIRA_CLASS(TppPrintPreview, TppCustomPreviewer)

public:
    // 539 x 317 at 96 pixels per inch.
    explicit TppPrintPreview(TComponent* aOwner);
    ~TppPrintPreview() override;

    // Frees the preview while the form is whole.
    void BeforeDestruction() override;
    TObject* GetViewer() const override;
    // Ends a run still making pages before the producer hears of the close.
    bool CloseQuery() override;
    // Binds the viewer to the report and prepares the preview.
    void Init() override;

    TppCustomPreview* GetPreview() const { return FPreview; }
    TppWKVStatusBar* GetStatusBar() const { return FStatusBar; }
    TPanel* GetAccessoryToolbar() const;
    TppWKVItem* GetAutoSearchButton() const;
    TppWKVItem* GetCancelButton() const;
    TppWKVItem* GetContinuousButton() const;
    TppWKVItem* GetContinuousTwoUpButton() const;
    TppWKVItem* GetEmailButton() const;
    TppWKVItem* GetFirstButton() const;
    TppWKVItem* GetLastButton() const;
    TppWKVItem* GetNextButton() const;
    TppWKVEditItem* GetPageNoEdit() const;
    TppWKVItem* GetPageWidthButton() const;
    TppWKVItem* GetPercent100Button() const;
    TppWKVItem* GetPrintButton() const;
    TppWKVItem* GetPriorButton() const;
    TppWKVItem* GetSinglePageButton() const;
    TSplitter* GetSplitter() const;
    TppWKVItem* GetTextSearchButton() const;
    TPanel* GetTextSearchToolbar() const;
    TppToolbar* GetToolbar() const;
    TppWKVItem* GetTwoUpButton() const;
    TppWKVItem* GetWholePageButton() const;
    TppWKVEditItem* GetZoomPercentageEdit() const;

protected:
    void Activate() override;
    void LanguageChanged() override;
    // The inherited least, and as wide as the toolbar's whole line, where
    // it stands, needs.
    TSize LeastNormalSize() const override;

private:
    // The preview when it is of the default family, else none.
    TppPreview* DefaultPreview() const;
    // The same, and none for the page layout buttons of a single-page
    // preview.
    TppPreview* LayoutPreview() const;
    void FormClose(TCloseAction& Action);

    // The close under way ended a run: the window stays, showing its pages.
    bool FCancelledByClose = false;

    TppWKVStatusBar* FStatusBar = nullptr;
    TppCustomPreview* FPreview = nullptr;
};

// Registers the window for the preview form's place, and the preview
// class; safe to call again.
void ppRegisterPrintPreview();
