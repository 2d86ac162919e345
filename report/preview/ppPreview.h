#pragma once
// The preview: what surrounds the viewer while a report is shown on screen.
// A docked toolbar (print, e-mail, searches, zooms, page navigation, page
// layouts, cancel/close), a left accessory panel for the outline notebook
// and the text-search panel, a splitter, the viewer in its panel, a
// zero-sized key catcher that keeps the keyboard, and the viewer's popup
// menu. It lives on any windowed parent (the preview form is its usual
// host), which owns every control it makes.
//
// TppCustomPreview owns the binding between viewer and report, turns the
// viewer's events into hooks, maps keys and actions to viewer operations
// and writes the status bar; TppPreview builds the controls and keeps them
// in step. TppPreviewPlugIn says which preview class a host makes and which
// text-search panel a preview embeds.

#include "platform/ui/Controls.h"
#include "report/foundation/ppComm.h"
#include "report/foundation/ppTypes.h"

#include <functional>
#include <memory>
#include <optional>

class TEdit;
class TPanel;
class TSplitter;
class TWinControl;
class TppCustomPreview;
class TppCustomSearchPreview;
class TppDock;
class TppOutlineNotebook;
class TppOutlineViewer;
class TppPopupMenuBase;
class TppProducer;
class TppToolbar;
class TppViewer;
class TppWKVEditItem;
class TppWKVItem;
class TppWKVStatusBar;
class TStatusBar;

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Process-wide: the preview class hosts make and the text-search panel
// class previews embed.
class TppPreviewPlugIn {
public:
    TppPreviewPlugIn() = delete;

    static void Register(TClass aPreviewClass);
    // Clears the class whatever the argument.
    static void UnRegister(TClass aPreviewClass);
    // TppPreview when nothing is registered.
    static TClass GetPreviewClass();
    // A preview of the registered class, owned by the parent.
    static TppCustomPreview* CreatePreviewPlugin(TWinControl* aParent);
    static bool UsingDefaultPreviewClass();

    static void RegisterSearchClass(TClass aSearchClass);
    static void UnRegisterSearchClass(TClass aSearchClass);
    // None when no search class is registered.
    static TppCustomSearchPreview* CreateSearchPlugin(TComponent* aOwner);
};

class TppCustomPreview : public TppCommunicator {
    VELMIRA_CLASS(TppCustomPreview, TppCommunicator)

public:
    // The owner is the parent and must be a windowed control; the viewer is
    // made on it, client-aligned.
    explicit TppCustomPreview(TComponent* aOwner);
    ~TppCustomPreview() override;

    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;
    void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams) override;
    void Notification(TComponent* aComponent, TOperation aOperation) override;

    // The host calls it once the viewer knows its report, before the run.
    virtual void BeforePreview();
    virtual void AfterPreview();
    virtual void BeforeDesignerTabChange();
    virtual void PerformPreviewAction(TppPreviewActionType aPreviewAction);
    // The preview's key map; the host passes its key-down events here.
    virtual void KeyDown(uint16_t& Key, TShiftState Shift);
    // Asked while pages are made, a print or an e-mail waits for the run
    // and goes once it has ended whole; a cancel or a failure that ends the
    // run takes it along (told as the run's end, with print and e-mail
    // grey from then on).
    virtual void Print();
    // The bound report sends itself by e-mail.
    virtual void SendEmail();
    virtual void Zoom(TppZoomSettingType aZoomSetting);
    virtual void Cancel();
    virtual void LanguageChanged();
    void ZoomToPercentage(int32_t aZoomPercentage);
    void GotoPage(int32_t aPageNo);

    virtual bool GetOutlineEnabled();
    virtual bool GetOutlineVisible() const;
    virtual void SetOutlineVisible(bool aValue);

    TWinControl* GetParent() const { return FParent; }
    TppViewer* GetViewer() const { return FViewer; }
    TppProducer* GetReport() const { return FReport; }
    TStatusBar* GetStatusBar() const { return FStatusBar; }
    void SetStatusBar(TStatusBar* aValue);
    TppWKVStatusBar* GetStatusBarWkv() const { return FStatusBarWkv; }
    void SetStatusBarWkv(TppWKVStatusBar* aValue);
    TppCustomSearchPreview* GetSearchPreview() const { return FSearchPreview; }

    TNotifyEvent AfterPrint;
    TNotifyEvent BeforePrint;
    // The close action: the host closes itself.
    TNotifyEvent OnClose;
    TNotifyEvent OnPageChange;

    // Set by Cancel while a report prints and shared by every preview:
    // the toolbar stays frozen until the next run or auto-search.
    static bool Cancelled();

protected:
    // The search panel, made when the report's text search is enabled and
    // a search class is registered.
    virtual TppCustomSearchPreview* ObtainSearchPreview();
    virtual void UpdateAccessoryPanel();
    virtual void PageChange();
    virtual void PrintStateChange();
    virtual void SearchToggle();
    virtual void StatusChange();
    virtual void ViewerReset();
    virtual void ViewerMouseDown();
    virtual void PageControlScroll();
    virtual void ToggleTextSearch();
    virtual void UpdateStatusBar();
    virtual void UpdateThemedStatusBar();

    static void SetCancelled(bool aValue);

private:
    bool IsWalkieTalkie(TppCommunicator* aCommunicator) const;
    // True when the action has to wait for the run, which the viewer keeps
    // it for.
    bool WaitForTheRun(TppPreviewActionType aAction);
    template <class TBar>
    void ShowViewerStatus(TBar* aBar);

    TWinControl* FParent;
    TppViewer* FViewer = nullptr;
    TppProducer* FReport = nullptr;
    TppCustomSearchPreview* FSearchPreview = nullptr;
    TStatusBar* FStatusBar = nullptr;
    TppWKVStatusBar* FStatusBarWkv = nullptr;
    bool FDestroying = false;
    std::shared_ptr<bool> FLife = std::make_shared<bool>(true);
};

class TppPreview : public TppCustomPreview {
    VELMIRA_CLASS(TppPreview, TppCustomPreview)

public:
    explicit TppPreview(TComponent* aOwner);

    void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams) override;
    void BeforePreview() override;
    void Zoom(TppZoomSettingType aZoomSetting) override;
    void LanguageChanged() override;
    void Cancel() override;
    bool GetOutlineEnabled() override;
    bool GetOutlineVisible() const override;
    void SetOutlineVisible(bool aValue) override;

    // After a run that ended short (cancelled or failed): output, zoom,
    // layout and search go grey only when it made no page; the moving
    // buttons and the page box follow the pages that can still be reached.
    void DisableControls();

    TPanel* GetAccessoryToolbar() const { return FAccessoryToolbar; }
    TPanel* GetTextSearchToolbar() const { return FTextSearchToolbar; }
    TppDock* GetTopDock() const { return FTopDock; }
    TppToolbar* GetToolbar() const { return FToolbar; }
    TSplitter* GetSplitter() const { return FSplitter; }
    TppPopupMenuBase* GetPopupMenu() const { return FPopupMenu; }
    TEdit* GetKeyCatcher() const { return FKeyCatcher; }
    TPanel* GetViewerPanel() const { return FPnlViewer; }
    TppWKVItem* GetPrintButton() const { return FPrintButton; }
    TppWKVItem* GetEmailButton() const { return FEmailButton; }
    TppWKVItem* GetAutoSearchButton() const { return FAutoSearchButton; }
    TppWKVItem* GetTextSearchButton() const { return FTextSearchButton; }
    TppWKVItem* GetWholePageButton() const { return FWholePageButton; }
    TppWKVItem* GetPageWidthButton() const { return FPageWidthButton; }
    TppWKVItem* GetPercent100Button() const { return FPercent100Button; }
    TppWKVEditItem* GetZoomPercentageEdit() const { return FZoomPercentageEdit; }
    TppWKVItem* GetFirstButton() const { return FFirstButton; }
    TppWKVItem* GetPriorButton() const { return FPriorButton; }
    TppWKVEditItem* GetPageNoEdit() const { return FPageNoEdit; }
    TppWKVItem* GetNextButton() const { return FNextButton; }
    TppWKVItem* GetLastButton() const { return FLastButton; }
    TppWKVItem* GetSinglePageButton() const { return FSinglePageButton; }
    TppWKVItem* GetContinuousButton() const { return FContinuousButton; }
    TppWKVItem* GetTwoUpButton() const { return FTwoUpButton; }
    TppWKVItem* GetContinuousTwoUpButton() const { return FContinuousTwoUpButton; }
    TppWKVItem* GetCancelButton() const { return FCancelButton; }
    TppOutlineNotebook* GetOutlineNotebook() const { return FOutlineNotebook; }
    TppOutlineViewer* GetOutlineViewer() const;
    bool GetSinglePageOnly() const { return FSinglePageOnly; }
    void SetSinglePageOnly(bool aValue) { FSinglePageOnly = aValue; }

protected:
    void Notification(TComponent* aComponent, TOperation aOperation) override;
    void UpdateAccessoryPanel() override;
    void PageChange() override;
    void PrintStateChange() override;
    void SearchToggle() override;
    void ViewerReset() override;
    void ViewerMouseDown() override;
    void PageControlScroll() override;
    void ToggleTextSearch() override;
    // What a tool button does, then the keyboard goes back to the viewer:
    // for buttons a descendant adds outside the toolbar.
    virtual void ButtonClickAndRefocus(TObject* Sender);
    // The search panel stacked at the top of the accessory panel; a
    // descendant may lay it out elsewhere.
    virtual void ArrangeSearchToolbar();

private:
    void CreateOutlineNotebook();
    void CreateToolbars();
    void CreateToolbarItems();
    void CreatePopupMenuItems();
    void CreateKeyCatcher();
    TppWKVItem* AddToolButton(const char* aGlyph, TppPreviewActionType aAction, int32_t aGroup = 0);
    TppWKVEditItem* AddToolEdit(void (TppPreview::*aAccept)(QString&));
    void AddGap();

    // The action a button or menu item stands for; none for a sender
    // without one.
    std::optional<TppPreviewActionType> ClickedAction(TObject* Sender);
    void ToolButtonClick(TObject* Sender);
    void MouseModeItemClick(TObject* Sender);
    void PopupMenuPopup();
    void PageNoEditAcceptText(QString& aText);
    void ZoomPercentageEditAcceptText(QString& aText);
    void KeyCatcherKeyDown(uint16_t& Key, TShiftState Shift);
    void KeyCatcherKeyUp(uint16_t& Key, TShiftState Shift);
    void FocusKeyCatcher();
    static void FocusControl(TWinControl* aControl);
    void ShowCalculatedZoom();

    // The pages on screen are printed, zoomed, laid out and searched as any
    // others: only a run that ended short before its first page leaves
    // nothing for these.
    bool PagesAllowUse() const;
    void UpdateSearchButtons();
    // A print or an e-mail asked while the pages are being made would be
    // dropped: their buttons wait for the run to end.
    void UpdateOutputButtons();
    // First and prior, next and last as the screen device can still move;
    // the page box while idle.
    void UpdateNavigation();
    void ApplyOutlineSettings();
    void UpdateZoomButtons();
    void UpdateLayoutButtons();
    void BusyChanged(bool aBusy);

    bool FAccessoryToolbarWidthSet = false;
    bool FShowOutlineWhenPreview = true;
    bool FShowThumbnailsWhenPreview = true;
    bool FBeforePreview = false;
    bool FSinglePageOnly = false;
    bool FAccessoryVisible = false;
    TPanel* FAccessoryToolbar = nullptr;
    TPanel* FTextSearchToolbar = nullptr;
    TppDock* FTopDock = nullptr;
    TppToolbar* FToolbar = nullptr;
    TSplitter* FSplitter = nullptr;
    TPanel* FPnlViewer = nullptr;
    TEdit* FKeyCatcher = nullptr;
    TppPopupMenuBase* FPopupMenu = nullptr;
    TppWKVItem* FPrintButton = nullptr;
    TppWKVItem* FPrintMenuItem = nullptr;
    TppWKVItem* FEmailButton = nullptr;
    TppWKVItem* FAutoSearchButton = nullptr;
    TppWKVItem* FTextSearchButton = nullptr;
    TppWKVItem* FWholePageButton = nullptr;
    TppWKVItem* FPageWidthButton = nullptr;
    TppWKVItem* FPercent100Button = nullptr;
    TppWKVEditItem* FZoomPercentageEdit = nullptr;
    TppWKVItem* FFirstButton = nullptr;
    TppWKVItem* FPriorButton = nullptr;
    TppWKVEditItem* FPageNoEdit = nullptr;
    TppWKVItem* FNextButton = nullptr;
    TppWKVItem* FLastButton = nullptr;
    TppWKVItem* FSinglePageButton = nullptr;
    TppWKVItem* FContinuousButton = nullptr;
    TppWKVItem* FTwoUpButton = nullptr;
    TppWKVItem* FContinuousTwoUpButton = nullptr;
    TppWKVItem* FCancelButton = nullptr;
    TppOutlineNotebook* FOutlineNotebook = nullptr;
};

// The zoom cursors of the preview's zoom tool, as screen cursors 1 (zoom
// in) and 2 (zoom out).
constexpr TCursor crppZoomIn = 1;
constexpr TCursor crppZoomOut = 2;

// The preview class, and the zoom cursors among the program's resources;
// safe to call again.
void ppRegisterPreview();
