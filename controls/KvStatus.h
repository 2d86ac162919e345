#pragma once
// The status bar and its panes.
//
// TKvStatusBar is a panel made into a window's status bar: bottom-aligned,
// frameless, with a size grip in its bottom-right corner that sizes the form
// (a press there sends the form SC_SIZE + WMSZ_BOTTOMRIGHT), a simple-status
// mode that hides the panes and shows one caption, and panes that can grow
// and shrink with it in proportion.
//
// TKvStatusPane is a windowless cell of the bar: one line of text in a flat
// or framed cell, filled in the parent's colour unless set, optionally as
// wide as its caption, and optionally blinking in a second colour.
//
// Blinking: every blinking control of the process blinks in step from one
// timer, owned by TKvBlinkingControlsList. Each tick flips the phase, re-arms
// the timer with the new phase's length and asks every registered control
// CM_KVBLINKQUERY; a control answering 1 gets CM_KVBLINKSTATE with the new
// phase (0 bsOn, 1 bsOff) in WParam. Panes show their blink colour in phase 1.

#include "controls/KvPanel.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ExtCtrls.h"

#include <memory>
#include <vector>

constexpr uint32_t CM_KVBLINKQUERY = 0xB3E8, CM_KVBLINKSTATE = 0xB3E9;

class TKvBlinkingControlsList : public TObject {
    VELMIRA_CLASS(TKvBlinkingControlsList, TObject)

public:
    // Phase bsOff, both intervals 500 ms, the timer running.
    TKvBlinkingControlsList();
    ~TKvBlinkingControlsList() override;

    void Add(TControl* control);
    // EListError for a control that is not registered.
    void Remove(TControl* control);
    virtual int32_t Count() const { return static_cast<int32_t>(FControls.size()); }
    void TimerFired(TObject* sender);

    TBlinkState GetBlinkState() const { return FBlinkState; }
    uint16_t FIntervalOff = 500;
    uint16_t FIntervalOn = 500;

private:
    TBlinkState FBlinkState = bsOff;
    std::vector<TControl*> FControls;
    std::unique_ptr<TTimer> FTimer;
};

// The shared list: created by the first pane, freed with the last one.
TKvBlinkingControlsList* BlinkingControls();

class TKvStatusBar : public TKvCustomPanel {
    VELMIRA_CLASS(TKvStatusBar, TKvCustomPanel)

public:
    explicit TKvStatusBar(TComponent* owner);

    bool GetAutoScalePanes() const { return FAutoScalePanes; }
    void SetAutoScalePanes(bool value) { FAutoScalePanes = value; }
    bool GetAutoStyle() const { return FAutoStyle; }
    void SetAutoStyle(bool value) { FAutoStyle = value; }
    bool GetShowSizeGrip() const { return FShowSizeGrip; }
    void SetShowSizeGrip(bool value);
    const QString& GetSimpleCaption() const { return FSimpleCaption; }
    void SetSimpleCaption(const QString& value) { Store(FSimpleCaption, value); }
    TFrameStyle GetSimpleFrameStyle() const { return FSimpleFrameStyle; }
    void SetSimpleFrameStyle(TFrameStyle value);
    bool GetSimpleStatus() const { return FSimpleStatus; }
    void SetSimpleStatus(bool value);
    // A changed border turns the automatic style off.
    void SetBorderInner(TFrameStyleEx value) override;
    void SetBorderOuter(TFrameStyleEx value) override;
    void SetBorderSides(const TSides& value) override;

    // The grip may be shown now: a sizeable form that is not maximized.
    bool SizeGripValid();
    TRect SizeGripRect() const { return {GetWidth() - 13, 0, GetWidth(), GetHeight()}; }
    // The style paints the bar and its panes: the Windows XP look with
    // visual styles enabled.
    bool Themed() const;
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;

protected:
    virtual void DrawSimpleFrame(const TRect& rect);
    virtual void ApplyAutoStyle();
    TGradientColors GetGradientColors() const override;
    void AdjustClientRect(TRect& rect) override;
    void Paint() override;
    void Loaded() override;
    void Dispatch(TMessage& message) override;

private:
    void DrawSizeGrip(const TRect& rect);
    // After the bar and its panes, on the paint device.
    void PaintSizeGrip(const TCanvas& dc);
    void PaintSimpleStatus(const TRect& client);
    void ScalePanes();

    bool FAutoStyle = true;
    bool FSimpleStatus = false;
    QString FSimpleCaption;
    TFrameStyle FSimpleFrameStyle = fsFlat;
    bool FShowSizeGrip = true;
    bool FAutoScalePanes = false;
    bool FFirst = true;
    int32_t FDelta = 0;
    int32_t FLastWidth = 0;
};

class TKvCustomStatusPane : public TGraphicControl, public IKvCustomFramingNotification {
    VELMIRA_CLASS(TKvCustomStatusPane, TGraphicControl)

public:
    explicit TKvCustomStatusPane(TComponent* owner);
    ~TKvCustomStatusPane() override;

    TKvFrameController* GetFrameController() const { return FFrameController; }
    void SetFrameController(TKvFrameController* value);
    const TKvFrameControllerNotifications& GetFrameControllerNotifications() const { return FFrameControllerNotifications; }
    void SetFrameControllerNotifications(const TKvFrameControllerNotifications& value)
    {
        FFrameControllerNotifications = value;
    }
    void FramingSettingsChanged() override;

    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment value) { Store(FAlignment, value); }
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    bool GetAutoHint() const { return FAutoHint; }
    void SetAutoHint(bool value) { FAutoHint = value; }
    int32_t GetDefaultWidth() const { return FDefaultWidth; }
    void SetDefaultWidth(int32_t value);
    bool GetBlinking() const { return FBlinking; }
    void SetBlinking(bool value);
    TColor GetBlinkColor() const { return FBlinkColor; }
    void SetBlinkColor(TColor value) { Store(FBlinkColor, value); }
    // Shared by every pane: the lengths of the two phases.
    uint16_t GetBlinkIntervalOff() const;
    void SetBlinkIntervalOff(uint16_t value);
    uint16_t GetBlinkIntervalOn() const;
    void SetBlinkIntervalOn(uint16_t value);
    int32_t GetBorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int32_t value) { Store(FBorderWidth, value); }
    QString GetText() const override { return FCaption; }
    void SetText(const QString& value) override;
    int32_t GetCaptionOffset() const { return FCaptionOffset; }
    void SetCaptionOffset(int32_t value);
    TColor GetFillColor() const { return FFillColor; }
    void SetFillColor(TColor value);
    bool GetParentFillColor() const { return FParentFillColor; }
    void SetParentFillColor(bool value);
    TColor GetFlatColor() const { return FFlatColor; }
    void SetFlatColor(TColor value) { Store(FFlatColor, value); }
    int32_t GetFlatColorAdjustment() const { return FFlatColorAdjustment; }
    void SetFlatColorAdjustment(int32_t value) { Store(FFlatColorAdjustment, value); }
    TFrameStyle GetFrameStyle() const { return FFrameStyle; }
    void SetFrameStyle(TFrameStyle value);
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool value);

    TBlinkState GetBlinkState() const { return FBlinkState; }
    TColor GetCurrentColor() const { return FCurrentColor; }
    // A visual style paints the pane: its bar is themed.
    bool UseThemes() const;
    int32_t GetMinWidth();
    TRect GetTextRect() const;

protected:
    virtual void DrawCaption(const QString& text);
    virtual void DrawFrame();
    virtual void BlinkStateChange(bool blinkPhase);
    bool InSizeGripZone(const TRect& rect) const;
    void AdjustSize();
    // The bar's themed background under t.
    void DrawBarBackground(const TRect& t);
    TColor NormalTextColor() const;

    void Paint() override;
    void Loaded() override;
    void Dispatch(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;

    template <class T> void Store(T& field, const T& value) { StoreAndInvalidate(*this, field, value); }

private:
    TKvFrameController* FFrameController = nullptr;
    TKvFrameControllerNotifications FFrameControllerNotifications = AllFrameControllerNotifications();
    TAlignment FAlignment = taLeftJustify;
    bool FAutoSize = false;
    bool FAutoHint = false;
    int32_t FDefaultWidth = 40;
    TColor FBlinkColor = clHighlight;
    TBlinkState FBlinkState = bsOff;
    bool FBlinking = false;
    TColor FFontColor = clWindowText;
    int32_t FBorderWidth = 1;
    QString FCaption;
    int32_t FCaptionOffset = 2;
    bool FParentFillColor = true;
    TColor FFillColor = clBtnFace;
    TColor FFlatColor = clBtnShadow;
    int32_t FFlatColorAdjustment = 30;
    TFrameStyle FFrameStyle = fsFlat;
    bool FTransparent = true;

protected:
    TColor FCurrentColor = clWindowText;
};

class TKvStatusPane : public TKvCustomStatusPane {
    VELMIRA_CLASS(TKvStatusPane, TKvCustomStatusPane)

public:
    using TKvCustomStatusPane::TKvCustomStatusPane;
};
