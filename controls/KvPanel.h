#pragma once
// Panels of the enhanced controls: a container with a two-part frame (outer
// border, a band of BorderWidth, inner border, each on the chosen sides and
// in any frame style), a caption aligned both ways with margins, a client
// area filled solid or with a gradient, an optional grid, and transparency.
// Children align inside the frame. Disabling the panel disables its children
// and re-enabling gives back exactly the enabled states they had. A panel
// that is a dock site with a dock manager lays the controls docked on it out
// in zones with caption grabbers (TKvPanelDockManager) and takes controls
// dropped on it by a dock drag.

#include "controls/KvCommon.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/DockTree.h"
#include "platform/ui/ExtCtrls.h"

#include <memory>
#include <vector>

VELMIRA_ENUM(TKvGridStyle, uint8_t, gsDots, gsDottedLines, gsSolidLines)

class TKvCustomPanel;

// The panel's dock tree: each docked control's grabber carries its caption
// in Verdana 8 and a close glyph in Marlett, on the active caption colours
// for a windowed control that has the focus (itself or a control inside it)
// or a graphic one, else on the inactive ones; on the left of the zone for
// a panel aligned to the top or bottom, on top otherwise, where the caption
// runs upwards in the active caption's text colour.
class TKvPanelDockManager : public TDockTree {
public:
    explicit TKvPanelDockManager(TKvCustomPanel* panel);

    // Ahead of the site's own handling: the focus moving into, out of or
    // between the docked controls repaints the site, so the grabbers show
    // which control has it.
    void SiteMessage(const TMessage& message);
    TRect CloseRect(const TRect& zone) const override;

protected:
    void AdjustDockRect(TControl* control, TRect& rect) override;
    // The platform's grabber unless the panel shows the docked controls'
    // captions.
    void PaintDockFrame(TCanvas& canvas, TControl* control, const TRect& rect) override;

private:
    TKvCustomPanel* FPanel;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TFont> FCloseFont;
    int32_t FGrabberSize = 14;
    // The focus was in a docked control when it last moved.
    bool FFocusInClient = false;
};

class TKvCustomPanel : public TCustomPanel, public IKvCustomFramingNotification, public TDockSite {
    VELMIRA_CLASS(TKvCustomPanel, TCustomPanel)

public:
    explicit TKvCustomPanel(TComponent* owner);
    ~TKvCustomPanel() override;

    TKvFrameController* GetFrameController() const { return FFrameController; }
    void SetFrameController(TKvFrameController* value);
    const TKvFrameControllerNotifications& GetFrameControllerNotifications() const { return FFrameControllerNotifications; }
    void SetFrameControllerNotifications(const TKvFrameControllerNotifications& value)
    {
        FFrameControllerNotifications = value;
    }
    // Takes the controller's frame style, sides, frame colour and colours
    // this panel follows, when the controller's frame is visible.
    void FramingSettingsChanged() override;

    TAlignmentVertical GetAlignmentVertical() const { return FAlignmentVertical; }
    void SetAlignmentVertical(TAlignmentVertical value) { Store(FAlignmentVertical, value); }
    TFrameStyleEx GetBorderInner() const { return FBorderInner; }
    virtual void SetBorderInner(TFrameStyleEx value);
    TFrameStyleEx GetBorderOuter() const { return FBorderOuter; }
    virtual void SetBorderOuter(TFrameStyleEx value);
    const TSides& GetBorderSides() const { return FBorderSides; }
    virtual void SetBorderSides(const TSides& value);
    TColor GetBorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor value) { Store(FBorderColor, value); }
    TColor GetBorderHighlight() const { return FBorderHighlight; }
    void SetBorderHighlight(TColor value) { Store(FBorderHighlight, value); }
    TColor GetBorderShadow() const { return FBorderShadow; }
    void SetBorderShadow(TColor value) { Store(FBorderShadow, value); }
    TColor GetFlatColor() const { return FFlatColor; }
    void SetFlatColor(TColor value) { Store(FFlatColor, value); }
    int32_t GetFlatColorAdjustment() const { return FFlatColorAdjustment; }
    void SetFlatColorAdjustment(int32_t value) { Store(FFlatColorAdjustment, value); }
    bool GetPaintClientArea() const { return FPaintClientArea; }
    void SetPaintClientArea(bool value) { Store(FPaintClientArea, value); }
    TKvVisualStyle GetVisualStyle() const { return FVisualStyle; }
    void SetVisualStyle(TKvVisualStyle value) { Store(FVisualStyle, value); }
    TKvGradientColorStyle GetGradientColorStyle() const { return FGradientColorStyle; }
    void SetGradientColorStyle(TKvGradientColorStyle value) { Store(FGradientColorStyle, value); }
    TColor GetGradientColorStart() const { return FGradientColorStart; }
    void SetGradientColorStart(TColor value) { StoreGradient(FGradientColorStart, value); }
    TColor GetGradientColorStop() const { return FGradientColorStop; }
    void SetGradientColorStop(TColor value) { StoreGradient(FGradientColorStop, value); }
    TGradientDirection GetGradientDirection() const { return FGradientDirection; }
    void SetGradientDirection(TGradientDirection value) { StoreGradient(FGradientDirection, value); }
    TColor GetGridColor() const { return FGridColor; }
    void SetGridColor(TColor value) { Store(FGridColor, value); }
    TKvGridStyle GetGridStyle() const { return FGridStyle; }
    void SetGridStyle(TKvGridStyle value) { Store(FGridStyle, value); }
    uint16_t GetGridXSize() const { return FGridXSize; }
    void SetGridXSize(uint16_t value) { Store(FGridXSize, value); }
    uint16_t GetGridYSize() const { return FGridYSize; }
    void SetGridYSize(uint16_t value) { Store(FGridYSize, value); }
    void SetGridSize(uint16_t x, uint16_t y);
    bool GetShowGrid() const { return FShowGrid; }
    void SetShowGrid(bool value) { Store(FShowGrid, value); }
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool value);
    int32_t GetTextMargin() const { return FTextMargin; }
    void SetTextMargin(int32_t value) { Store(FTextMargin, value); }
    int32_t GetTextMarginVertical() const { return FTextMarginVertical; }
    void SetTextMarginVertical(int32_t value) { Store(FTextMarginVertical, value); }
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value) { Store(FWordWrap, value); }
    bool GetShowDockClientCaptions() const { return FShowDockClientCaptions; }
    void SetShowDockClientCaptions(bool value) { FShowDockClientCaptions = value; }
    bool GetDockSite() const { return FDockSite; }
    void SetDockSite(bool value);
    bool GetUseDockManager() const { return FUseDockManager; }
    void SetUseDockManager(bool value);
    // Made when the panel is a dock site that uses a dock manager.
    TKvPanelDockManager* GetDockManager() const { return FDockManager.get(); }

    // Bottom- and right-aligned panels keep their bottom and right edges.
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;

    std::function<void(TObject*)> OnPaint;

protected:
    // The mouse pointer in client coordinates.
    virtual TPoint MouseClientPos() const;
    // Shrinks rect by the border band (when asked) and by the outer and inner
    // borders on the sides that carry them.
    virtual void AdjustForBorders(TRect& rect, bool includeBorderWidth) const;
    virtual TRect GetControlRect() const { return {0, 0, GetWidth(), GetHeight()}; }
    // How far in from the old right and bottom edges a resize repaints when
    // the panel repaints only its edges (FullRepaint off and no caption).
    virtual TPoint GetEdgeRepaintSize() const { return {1, 1}; }
    virtual void EnableChildControls(bool enable);
    virtual TGradientColors GetGradientColors() const;
    // The flat colour and its adjustment.
    virtual std::pair<TColor, int32_t> GetFlatColors() const;
    virtual void DrawCaption(TRect rect);
    virtual void DrawGrid(const TRect& rect);

    void AdjustClientRect(TRect& rect) override;
    void AlignControls(TControl* control, TRect& rect) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    // A dock site with a dock manager takes docked controls into its zones.
    bool IsDockSite() const override { return FDockManager != nullptr; }
    bool HoldsDocked(const TControl* control) const override;
    TRect DockRectFor(TControl* control) const override;
    void DockClient(TControl* control) override;
    void ReleaseClient(TControl* control, TWinControl* newTarget) override;
    void Paint() override;
    void Dispatch(TMessage& message) override;
    void DefineProperties(TFiler* filer) override;
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;

    template <class T> void Store(T& field, const T& value) { StoreAndInvalidate(*this, field, value); }

private:
    template <class T> void StoreGradient(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        Invalidate();
        InvalidateTransparentChildren(this);
    }
    int32_t BorderDepth(TFrameStyleEx style) const;
    // The fill, bevel and border colours a style of its own gives the panel.
    void TakeStyleColors(TPanelBorderColors& colors) const;
    // After a move or resize: the whole panel, or the strips of the old
    // size along the edges that moved.
    void RepaintAfterResize();
    void UpdateColor();
    void UpdateDockManager();

    TAlignmentVertical FAlignmentVertical = avCenter;
    TFrameStyleEx FBorderInner = fsNone;
    TFrameStyleEx FBorderOuter = fsRaised;
    TSides FBorderSides = AllSides;
    TColor FBorderColor = clBtnFace;
    TColor FBorderHighlight = clBtnHighlight;
    TColor FBorderShadow = clBtnShadow;
    TColor FFlatColor = clBtnShadow;
    int32_t FFlatColorAdjustment = 30;
    bool FPaintClientArea = true;
    TColor FPanelColor = clBtnFace;
    TKvVisualStyle FVisualStyle = vsWinXP;
    TKvGradientColorStyle FGradientColorStyle = gcsSystem;
    TColor FGradientColorStart = clWhite;
    TColor FGradientColorStop = clBtnFace;
    TGradientDirection FGradientDirection = gdHorizontalEnd;
    TColor FGridColor = clBtnShadow;
    TKvGridStyle FGridStyle = gsDots;
    uint16_t FGridXSize = 8;
    uint16_t FGridYSize = 8;
    bool FShowGrid = false;
    bool FTransparent = false;
    int32_t FTextMargin = 0;
    int32_t FTextMarginVertical = 0;
    bool FWordWrap = true;
    bool FShowDockClientCaptions = true;
    bool FDockSite = false;
    bool FUseDockManager = true;
    std::unique_ptr<TKvPanelDockManager> FDockManager;
    TKvFrameController* FFrameController = nullptr;
    TKvFrameControllerNotifications FFrameControllerNotifications = AllFrameControllerNotifications();
    // The size the last move or resize left.
    TSize FLastSize{};
    // The children's enabled states while the panel is disabled.
    std::vector<std::pair<TControl*, bool>> FEnabledList;
};

class TKvPanel : public TKvCustomPanel {
    VELMIRA_CLASS(TKvPanel, TKvCustomPanel)

public:
    using TKvCustomPanel::TKvCustomPanel;
};
