#pragma once
// The themed status bar: a row of panels showing a text and an image or
// hosting a child control, laid out by width, visibility priority and
// stretch priority, painted by the current theme with separators and a
// size grip that resizes the form.

#include "report/toolbar/ppWKV.h"

VELMIRA_ENUM(TTextTruncation, uint8_t, twNone, twEndEllipsis, twPathEllipsis, twWrap)

class TppWKVCustomStatusBar;

class TppWKVStatusPanel : public TCollectionItem {
    VELMIRA_CLASS(TppWKVStatusPanel, TCollectionItem)

public:
    explicit TppWKVStatusPanel(TCollection* collection);
    ~TppWKVStatusPanel() override;

    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    const QString& GetText() const { return FText; }
    void SetText(const QString& value);
    TControl* GetControl() const { return FControl; }
    // "Can't insert own parent" for the bar or one of its parents.
    void SetControl(TControl* value);
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool value);
    // Content and control inset by the theme's panel margins.
    bool GetFramed() const { return FFramed; }
    void SetFramed(bool value);
    TFontSettings* GetFontSettings() { return &FFontSettings; }
    void SetFontSettings(TFontSettings* value) { FFontSettings.Assign(value); }
    const QString& GetHint() const { return FHint; }
    void SetHint(const QString& value) { FHint = value; }
    int32_t GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int32_t value);
    // The upper limit when stretching; 0 for none.
    int32_t GetMaxSize() const { return FMaxSize; }
    void SetMaxSize(int32_t value);
    bool GetSeparator() const { return FSeparator; }
    void SetSeparator(bool value);
    // 0 never shown, 100 never hidden for lack of room.
    int32_t GetViewPriority() const { return FViewPriority; }
    void SetViewPriority(int32_t value);
    int32_t GetWidth() const { return FWidth; }
    void SetWidth(int32_t value);
    // The order free space is given in; 0 never stretches.
    int32_t GetStretchPriority() const { return FStretchPriority; }
    void SetStretchPriority(int32_t value);
    TTextTruncation GetTextTruncation() const { return FTextTruncation; }
    void SetTextTruncation(TTextTruncation value);
    int32_t GetTag() const { return FTag; }
    void SetTag(int32_t value) { FTag = value; }

    // From the last layout.
    const TRect& GetBoundsRect() const { return CachedBounds; }
    bool GetVisible() const { return CachedVisible; }
    QString GetDisplayName() const override;
    TppWKVCustomStatusBar* StatusBar() const;
    // From another panel only its view priority and its control, the one
    // of the same name among the components of this bar's owner.
    void Assign(TPersistent* source) override;

private:
    friend class TppWKVCustomStatusBar;
    void Repaint();
    void Relayout();

    TAlignment FAlignment = taLeftJustify;
    QString FText;
    TControl* FControl = nullptr;
    bool FEnabled = true;
    bool FFramed = false;
    TFontSettings FFontSettings;
    QString FHint;
    int32_t FImageIndex = -1;
    int32_t FMaxSize = 0;
    bool FSeparator = true;
    int32_t FWidth = 50;
    int32_t FStretchPriority = 0;
    int32_t FTag = 0;
    TTextTruncation FTextTruncation = twNone;
    int32_t FViewPriority = 100;
    TRect CachedBounds;
    int32_t CachedSize = 0;
    bool CachedVisible = false;
    bool CachedGripper = false;
};

class TppWKVStatusPanels : public TOwnedCollection {
    VELMIRA_CLASS(TppWKVStatusPanels, TOwnedCollection)

public:
    explicit TppWKVStatusPanels(TppWKVCustomStatusBar* statusBar);

    TppWKVStatusPanel* Add() { return static_cast<TppWKVStatusPanel*>(TCollection::Add()); }
    TppWKVStatusPanel* GetItems(int32_t index) const { return static_cast<TppWKVStatusPanel*>(GetItem(index)); }
    TppWKVStatusPanel* FindPanel(const TControl* control) const;
    TppWKVCustomStatusBar* StatusBar() const { return FStatusBar; }

protected:
    void Update(TCollectionItem* item) override;

private:
    TppWKVCustomStatusBar* FStatusBar;
};

class TppWKVCustomStatusBar : public TCustomControl {
    VELMIRA_CLASS(TppWKVCustomStatusBar, TCustomControl)

public:
    explicit TppWKVCustomStatusBar(TComponent* owner);
    ~TppWKVCustomStatusBar() override;

    TppWKVStatusPanels* GetPanels() const { return FPanels.get(); }
    void SetPanels(TppWKVStatusPanels* value) { FPanels->Assign(value); }
    TCustomImageList* GetImages() const { return FImages; }
    void SetImages(TCustomImageList* value);
    bool GetSimplePanel() const { return FSimplePanel; }
    void SetSimplePanel(bool value);
    const QString& GetSimpleText() const { return FSimpleText; }
    void SetSimpleText(const QString& value);
    bool GetSizeGrip() const { return FSizeGrip; }
    void SetSizeGrip(bool value);
    bool GetUseSystemFont() const { return FUseSystemFont; }
    void SetUseSystemFont(bool value);
    // Shown again, the bar goes below the other controls at its parent's
    // bottom edge.
    bool GetFixAlign() const { return FFixAlign; }
    void SetFixAlign(bool value) { FFixAlign = value; }
    void SetVisible(bool value) override;

    TppWKVStatusPanel* GetPanelAt(const TPoint& point) const;
    TppWKVStatusPanel* GetPanelAt(int32_t x, int32_t y) const { return GetPanelAt(TPoint{x, y}); }
    TRect GetPanelRect(const TppWKVStatusPanel* panel) const;
    // The grip shows: the bar's bottom-right corner is the normal form's.
    bool GripShown() const;
    TRect GripRect() const;

    virtual void InsetPanelContent(TppWKVStatusPanel* panel, TRect& rect);
    virtual void AdjustPanelFont(TppWKVStatusPanel* panel, TFont* font);
    virtual void PanelClicked(TppWKVStatusPanel* panel);
    virtual void PanelDoubleClicked(TppWKVStatusPanel* panel);
    virtual void DrawPanelContent(TCanvas& canvas, const TRect& rect, TppWKVStatusPanel* panel, bool isLast);
    virtual void LayoutPanels();
    virtual void RefreshPanels();

    std::function<void(TObject* sender, TppWKVStatusPanel* panel, TRect& rect)> OnAdjustContentRect;
    std::function<void(TObject* sender, TppWKVStatusPanel* panel, TFont* font)> OnAdjustFont;
    std::function<void(TObject* sender, TppWKVStatusPanel* panel)> OnPanelClick;
    std::function<void(TObject* sender, TppWKVStatusPanel* panel)> OnPanelDblClick;

protected:
    void Dispatch(TMessage& message) override;
    void Paint() override;
    void Resize() override;
    void Notification(TComponent* component, TOperation operation) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void Click() override;
    void DblClick() override;

private:
    friend class TppWKVStatusPanel;
    void ControlListChanged(TControl* control, bool inserting);
    void BeginGripDrag(const TPoint& screenPoint);

    std::unique_ptr<TppWKVStatusPanels> FPanels;
    TCustomImageList* FImages = nullptr;
    bool FSimplePanel = false;
    QString FSimpleText;
    bool FSizeGrip = true;
    int32_t FUpdateCount = 0;
    bool FUseSystemFont = false;
    bool FFixAlign = false;
    TppWKVMargins CachedPanelMargins;
    // A drag of the size grip: where it began and the form's size then.
    bool FGripDragging = false;
    TPoint FGripStart;
    TPoint FGripFormSize;
};

class TppWKVStatusBar : public TppWKVCustomStatusBar {
    VELMIRA_CLASS(TppWKVStatusBar, TppWKVCustomStatusBar)

public:
    using TppWKVCustomStatusBar::TppWKVCustomStatusBar;
};
