/*
 * Draws a panel with two nested frames, a solid or gradient fill, a grid and a caption, and lets
 * it act as a dock site. The framing setters store a value, realign the children when the frame's
 * depth can change, and invalidate; Paint then works inward from the frame and hands the remaining
 * rectangle to the later steps. Docking goes through one manager, created once both docking flags
 * are on, which sees each message before the panel does. Colours come from the panel's fields, its
 * frame controller, the colour scheme or the active style, so the panel's own colour is kept apart
 * in FPanelColor.
 */
#include "controls/KvPanel.h"

#include "platform/core/ComponentStream.h"
#include "platform/graphics/TextDraw.h"

// Publishes no properties at this level; the table of TKvPanel below lists them, so a class
// derived from TKvCustomPanel can choose its own set.
VELMIRA_CLASS_INFO(TKvCustomPanel, table) {}

VELMIRA_CLASS_INFO(TKvPanel, table)
{
    using P = TKvPanel;
    table.Property("Alignment", &P::GetAlignment, &P::SetAlignment).Default(taCenter);
    table.Property("BevelWidth", &P::GetBevelWidth, &P::SetBevelWidth).Default(1);
    table.Property("BorderWidth", &P::GetBorderWidth, &P::SetBorderWidth).Default(0);
    table.Property("Caption", &P::GetCaption, &P::SetCaption);
    table.Property("FullRepaint", &P::GetFullRepaint, &P::SetFullRepaint).Default(true);
    table.Property("Locked", &P::GetLocked, &P::SetLocked).Default(false);
    table.Property("AlignmentVertical", &P::GetAlignmentVertical, &P::SetAlignmentVertical).Default(avCenter);
    table.Property("BorderInner", &P::GetBorderInner, &P::SetBorderInner).Default(fsNone);
    table.Property("BorderOuter", &P::GetBorderOuter, &P::SetBorderOuter).Default(fsRaised);
    table.Property("BorderSides", &P::GetBorderSides, &P::SetBorderSides).Default(AllSides);
    table.Property("BorderColor", &P::GetBorderColor, &P::SetBorderColor).Default(clBtnFace).TypeName("TColor");
    table.Property("BorderHighlight", &P::GetBorderHighlight, &P::SetBorderHighlight)
        .Default(clBtnHighlight)
        .TypeName("TColor");
    table.Property("BorderShadow", &P::GetBorderShadow, &P::SetBorderShadow).Default(clBtnShadow).TypeName("TColor");
    table.Property("DockSite", &P::GetDockSite, &P::SetDockSite).Default(false);
    table.Property("FlatColor", &P::GetFlatColor, &P::SetFlatColor).Default(clBtnShadow).TypeName("TColor");
    table.Property("FlatColorAdjustment", &P::GetFlatColorAdjustment, &P::SetFlatColorAdjustment).Default(30);
    table.Property("GradientColorStyle", &P::GetGradientColorStyle, &P::SetGradientColorStyle).Default(gcsSystem);
    table.Property("GradientColorStart", &P::GetGradientColorStart, &P::SetGradientColorStart)
        .Default(clWhite)
        .TypeName("TColor");
    table.Property("GradientColorStop", &P::GetGradientColorStop, &P::SetGradientColorStop)
        .Default(clBtnFace)
        .TypeName("TColor");
    table.Property("GradientDirection", &P::GetGradientDirection, &P::SetGradientDirection)
        .Default(gdHorizontalEnd);
    table.Property("GridColor", &P::GetGridColor, &P::SetGridColor).Default(clBtnShadow).TypeName("TColor");
    table.Property("GridStyle", &P::GetGridStyle, &P::SetGridStyle).Default(gsDots);
    // The cast gives the default the 16-bit type in which the grid sizes are held, where a bare 8
    // would be an int.
    table.Property("GridXSize", &P::GetGridXSize, &P::SetGridXSize).Default(uint16_t(8));
    table.Property("GridYSize", &P::GetGridYSize, &P::SetGridYSize).Default(uint16_t(8));
    table.Property("PaintClientArea", &P::GetPaintClientArea, &P::SetPaintClientArea).Default(true);
    table.Property("TextMargin", &P::GetTextMargin, &P::SetTextMargin).Default(0);
    table.Property("TextMarginVertical", &P::GetTextMarginVertical, &P::SetTextMarginVertical).Default(0);
    table.Property("ShowDockClientCaptions", &P::GetShowDockClientCaptions, &P::SetShowDockClientCaptions)
        .Default(true);
    table.Property("ShowGrid", &P::GetShowGrid, &P::SetShowGrid).Default(false);
    table.Property("Transparent", &P::GetTransparent, &P::SetTransparent).Default(false);
    table.Property("UseDockManager", &P::GetUseDockManager, &P::SetUseDockManager).Default(true);
    table.Property("VisualStyle", &P::GetVisualStyle, &P::SetVisualStyle).Default(vsWinXP);
    table.Property("WordWrap", &P::GetWordWrap, &P::SetWordWrap).Default(true);
    table.Property("FrameController", &P::GetFrameController, &P::SetFrameController);
    table.Property("FrameControllerNotifications", &P::GetFrameControllerNotifications,
                   &P::SetFrameControllerNotifications)
        .Default(AllFrameControllerNotifications());
    // OnPaint is a plain member without accessors, so the same member pointer serves for reading
    // and writing.
    table.Property("OnPaint", &P::OnPaint, &P::OnPaint);
}

// The inherited outer bevel is switched off because the frame is drawn from FBorderOuter and
// FBorderInner instead. csOpaque must agree with FTransparent, which is why SetTransparent changes
// both together.
TKvCustomPanel::TKvCustomPanel(TComponent* owner) : TCustomPanel(owner), TDockSite(this)
{
    SetBevelOuter(bvNone);
    FControlStyle.Exclude(csSetCaption);
    FControlStyle.Exclude(csParentBackground);
    FControlStyle.Include(csOpaque);
}

// Unregisters from the controller so that it keeps no pointer to a destroyed panel. If the
// controller went first, Notification has already cleared FFrameController and nothing is left to
// do.
TKvCustomPanel::~TKvCustomPanel()
{
    if (FFrameController)
        FFrameController->RemoveControl(this);
}

void TKvCustomPanel::SetFrameController(TKvFrameController* value)
{
    TKvFrameController::Relink(this, FFrameController, value);
}

// Forgets the controller when it is being removed; otherwise FramingSettingsChanged and the
// destructor would use a dangling pointer.
void TKvCustomPanel::Notification(TComponent* component, TOperation operation)
{
    TCustomPanel::Notification(component, operation);
    if (operation == opRemove && component == FFrameController)
        FFrameController = nullptr;
}

// Copies from the controller just the settings chosen in FFrameControllerNotifications, and
// nothing at all while there is no controller or its frame is not visible. The frame fields are
// written directly rather than through their setters, so one Realign and one Invalidate at the end
// cover them together.
void TKvCustomPanel::FramingSettingsChanged()
{
    const TKvFrameController* c = FFrameController;
    if (!c || !c->GetFrameVisible())
        return;
    const TKvFrameControllerNotifications& n = FFrameControllerNotifications;
    if (n.Contains(fcpFrameStyle))
        FBorderOuter = c->GetFrameStyle();
    if (n.Contains(fcpFrameSides))
        FBorderSides = c->GetFrameSides();
    if (n.Contains(fcpFrameColor)) {
        FFlatColor = c->GetFrameColor();
        // The controller's colour is meant to be used as given, so the panel's own adjustment must
        // not be added to it.
        FFlatColorAdjustment = 0;
    }
    if (n.Contains(fcpColor))
        SetColor(c->GetColor());
    if (n.Contains(fcpParentColor))
        SetParentColor(c->GetParentColor());
    // Comes after the fcpParentColor step because taking the parent's colour can change
    // GetColor(), from which both edge colours are derived.
    if (n.Contains(fcpColor)) {
        FBorderHighlight = LighterColor(GetColor(), 100);
        FBorderShadow = DarkerColor(GetColor(), 50);
    }
    Realign();
    Invalidate();
}

void TKvCustomPanel::SetBorderInner(TFrameStyleEx value)
{
    if (FBorderInner == value)
        return;
    FBorderInner = value;
    Realign();
    Invalidate();
}

void TKvCustomPanel::SetBorderOuter(TFrameStyleEx value)
{
    if (FBorderOuter == value)
        return;
    FBorderOuter = value;
    Realign();
    Invalidate();
}

void TKvCustomPanel::SetBorderSides(const TSides& value)
{
    if (FBorderSides == value)
        return;
    FBorderSides = value;
    Realign();
    Invalidate();
}

void TKvCustomPanel::SetDockSite(bool value)
{
    FDockSite = value;
    UpdateDockManager();
}

void TKvCustomPanel::SetUseDockManager(bool value)
{
    FUseDockManager = value;
    UpdateDockManager();
}

// Called by both flag setters, so the flags may be set in either order; the manager appears with
// the second one. An existing manager is kept, whatever the flags become later, so the clients it
// holds are not lost.
void TKvCustomPanel::UpdateDockManager()
{
    if (FDockManager || !FDockSite || !FUseDockManager)
        return;
    FDockManager = std::make_unique<TKvPanelDockManager>(this);
    SetDoubleBuffered(true);
}

// The inherited alignment runs first, since the manager is to get the rectangle as that call
// leaves it and not the one passed in.
void TKvCustomPanel::AlignControls(TControl* control, TRect& rect)
{
    TCustomPanel::AlignControls(control, rect);
    if (FDockManager)
        FDockManager->ResetBounds(rect);
}

// The manager is offered left clicks first. When it returns true the click is used up, and the
// inherited handling must not see it as well.
void TKvCustomPanel::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    if (button == mbLeft && FDockManager && FDockManager->MouseDown(TPoint(x, y)))
        return;
    TCustomPanel::MouseDown(button, shift, x, y);
}

bool TKvCustomPanel::HoldsDocked(const TControl* control) const
{
    if (!FDockManager)
        return false;
    const auto& clients = FDockManager->GetDockClients();
    return std::find(clients.begin(), clients.end(), control) != clients.end();
}

// Gives the manager's next free zone in screen coordinates. Only the corner is converted and the
// size is added to it, which works because client and screen units are equal. The control plays no
// part in the result. FDockManager must exist, as it must for DockClient and ReleaseClient.
TRect TKvCustomPanel::DockRectFor(TControl* /*control*/) const
{
    const TRect zone = FDockManager->NextZone();
    const TPoint origin = ClientToScreen(TPoint(zone.Left, zone.Top));
    return {origin.X, origin.Y, origin.X + zone.Width(), origin.Y + zone.Height()};
}

void TKvCustomPanel::DockClient(TControl* control)
{
    FDockManager->InsertControl(control);
}

// With a new target the control is only taken out of the manager, as the target will place it.
// Without one it becomes a floating window at the mouse position.
void TKvCustomPanel::ReleaseClient(TControl* control, TWinControl* newTarget)
{
    if (newTarget)
        FDockManager->RemoveControl(control);
    else
        FDockManager->FloatControl(control, GetCursorPos());
}

// Sets both sizes with a single repaint. Zero is allowed: DrawGrid then draws no lines in that
// direction.
void TKvCustomPanel::SetGridSize(uint16_t x, uint16_t y)
{
    FGridXSize = x;
    FGridYSize = y;
    Invalidate();
}

void TKvCustomPanel::SetTransparent(bool value)
{
    if (FTransparent == value)
        return;
    FTransparent = value;
    if (value)
        FControlStyle.Exclude(csOpaque);
    else
        FControlStyle.Include(csOpaque);
    // The children are invalidated too, since one that shows the panel's background through itself
    // would otherwise keep the old picture.
    Invalidate();
    for (int32_t i = 0; i < GetControlCount(); ++i)
        GetControl(i)->Invalidate();
}

// Keeps the far edge in place when a bottom- or right-aligned panel changes size and the caller
// passes the present position. For a bottom-aligned panel with top 300 and height 100, a new
// height of 120 gives top 300 - 20 = 280, so the bottom edge stays at 400.
void TKvCustomPanel::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    if (GetAlign() == alBottom && height != GetHeight())
        top -= height - GetHeight();
    else if (GetAlign() == alRight && width != GetWidth())
        left -= width - GetWidth();
    TCustomPanel::SetBounds(left, top, width, height);
}

// Pixels that one frame takes on each side it is drawn on. Styles not named here count as 2, among
// them fsRaised and fsFlatRounded.
int32_t TKvCustomPanel::BorderDepth(TFrameStyleEx style) const
{
    switch (style) {
    case fsNone: return 0;
    case fsFlat: return 1;
    case fsStatus:
    case fsPopup: return GetBevelWidth();
    default: return 2;
    }
}

// Shrinks rect to the area inside the frames. The border width is taken from all four sides, but
// the frame depth only from those in FBorderSides. With a raised outer frame, no inner one and
// only left and top set, {0, 0, 100, 50} becomes {2, 2, 100, 50}, plus any border width.
void TKvCustomPanel::AdjustForBorders(TRect& rect, bool includeBorderWidth) const
{
    if (includeBorderWidth)
        InflateRect(rect, -GetBorderWidth(), -GetBorderWidth());
    const int32_t depth = BorderDepth(FBorderOuter) + BorderDepth(FBorderInner);
    if (FBorderSides.Contains(sdLeft))
        rect.Left += depth;
    if (FBorderSides.Contains(sdTop))
        rect.Top += depth;
    if (FBorderSides.Contains(sdRight))
        rect.Right -= depth;
    if (FBorderSides.Contains(sdBottom))
        rect.Bottom -= depth;
}

TPoint TKvCustomPanel::MouseClientPos() const
{
    return ScreenToClient(GetCursorPos());
}

// Invalidates as little as it can after a size change. FLastSize is updated before the early
// return, so that the next call compares with the right size even after a full repaint. A caption
// forces the full repaint because its position depends on the panel's size.
void TKvCustomPanel::RepaintAfterResize()
{
    const TSize old = FLastSize;
    FLastSize = {GetWidth(), GetHeight()};
    if (GetFullRepaint() || !GetCaption().isEmpty()) {
        Invalidate();
        return;
    }
    // Only the borders along the old right and bottom edges move.
    TRect inner{0, 0, old.cx, old.cy};
    AdjustForBorders(inner, true);
    const TPoint edge = GetEdgeRepaintSize();
    // For an old size of 100 x 50 with a raised outer frame on all sides and no border width,
    // inner.Right is 98, so a new width repaints from 98 - edge.X to 100.
    if (old.cx != FLastSize.cx)
        InvalidateRect({inner.Right - edge.X, 0, old.cx, old.cy});
    if (old.cy != FLastSize.cy)
        InvalidateRect({0, inner.Bottom - edge.Y, old.cx, old.cy});
}

// Passes false because the border width is not to be taken off here; only the depth of this
// class's own frames is added to the inherited adjustment.
void TKvCustomPanel::AdjustClientRect(TRect& rect)
{
    TCustomPanel::AdjustClientRect(rect);
    AdjustForBorders(rect, false);
}

TGradientColors TKvCustomPanel::GetGradientColors() const
{
    if (FGradientColorStyle == gcsCustom)
        return {FGradientColorStart, FGradientColorStop};
    return SchemeGradientColors(FGradientColorStyle);
}

// Colour of flat frames and the adjustment to apply to it. A gradient panel in one of the scheme
// styles takes the scheme's frame colour unadjusted; otherwise the panel's own pair applies.
std::pair<TColor, int32_t> TKvCustomPanel::GetFlatColors() const
{
    if (FVisualStyle != vsGradient || FGradientColorStyle == gcsCustom)
        return {FFlatColor, FFlatColorAdjustment};
    return {SchemeFrameColor(FGradientColorStyle), 0};
}

void TKvCustomPanel::Paint()
{
    TCanvas& canvas = *GetCanvas();
    TRect r = GetControlRect();
    // The classic look counts as system here, so such a panel keeps its own frame and fill colours
    // even while a style is active.
    const bool system = UsingSystemStyle() || FVisualStyle == vsClassic;
    auto [flat, adjustment] = GetFlatColors();
    TPanelBorderColors colors{FBorderColor,
                              FBorderHighlight,
                              FBorderShadow,
                              flat,
                              adjustment,
                              GetColor(),
                              GetParent() ? GetParent()->GetColor() : clBtnFace};
    if (!system)
        TakeStyleColors(colors);
    canvas.GetPen()->SetStyle(psSolid);
    // Must come first: the fill, the grid and the caption all use r as this call leaves it, inside
    // the frame.
    PaintPanelBorders(canvas, r, FBorderOuter, FBorderInner, GetBorderWidth(), FBorderSides, GetBevelWidth(), colors,
                      FTransparent, r);
    if (!FTransparent && FPaintClientArea) {
        // A rounded frame matters to the fill only when it is the innermost one. An outer rounded
        // frame therefore counts only with no inner frame and no border width between it and the
        // fill.
        const bool rounded = (FBorderOuter == fsFlatRounded && FBorderInner == fsNone && GetBorderWidth() == 0) ||
                             FBorderInner == fsFlatRounded;
        TRect fill = r;
        // The fill reaches one pixel under the frame on each side that has one, and the corner
        // pixels are then set back to the frame colour to round it. With all sides, r {2, 2, 98,
        // 48} gives fill {1, 1, 99, 49} and corners at (1, 1), (98, 1), (98, 48) and (1, 48).
        if (rounded)
            fill = {r.Left - (FBorderSides.Contains(sdLeft) ? 1 : 0), r.Top - (FBorderSides.Contains(sdTop) ? 1 : 0),
                    r.Right + (FBorderSides.Contains(sdRight) ? 1 : 0),
                    r.Bottom + (FBorderSides.Contains(sdBottom) ? 1 : 0)};
        if (FVisualStyle == vsGradient) {
            const TGradientColors g = GetGradientColors();
            FillGradient(canvas, fill, FGradientDirection, g.Start, g.Stop, 1);
        } else {
            canvas.FillSolidRect(fill, colors.Color);
        }
        if (rounded) {
            const TColor corner = AdjustedColor(colors.Flat, colors.FlatAdjustment);
            // A corner is rounded only where both of its sides are drawn; at an open side the fill
            // stays square.
            auto has = [&](TSide a, TSide b) { return FBorderSides.Contains(a) && FBorderSides.Contains(b); };
            if (has(sdLeft, sdTop))
                canvas.SetPixel(fill.Left, fill.Top, corner);
            if (has(sdRight, sdTop))
                canvas.SetPixel(fill.Right - 1, fill.Top, corner);
            if (has(sdRight, sdBottom))
                canvas.SetPixel(fill.Right - 1, fill.Bottom - 1, corner);
            if (has(sdLeft, sdBottom))
                canvas.SetPixel(fill.Left, fill.Bottom - 1, corner);
        }
    }
    if (FShowGrid)
        DrawGrid(r);
    // A clear brush keeps the caption from painting a box over the gradient or grid. It goes back
    // to solid before the dock manager draws.
    canvas.GetBrush()->SetStyle(bsClear);
    DrawCaption(r);
    canvas.GetBrush()->SetStyle(bsSolid);
    if (FDockManager)
        FDockManager->PaintSite(canvas);
    // Runs last, so a handler's drawing lies on top of everything the panel has drawn.
    if (OnPaint)
        OnPaint(this);
}

// Replaces the colours Paint has gathered with those of the active style. The flat colour is
// rebuilt from the panel's own fields, so a scheme colour from GetFlatColors does not survive
// here.
void TKvCustomPanel::TakeStyleColors(TPanelBorderColors& colors) const
{
    const TCustomStyleServices& style = StyleServices();
    colors.Flat = StyledSystemColor(FFlatColor);
    colors.FlatAdjustment = FFlatColorAdjustment;
    // The panel's own colour steps in when the style has no fill colour for panels or reports
    // clNone.
    if (!style.GetElementColor(tpPanelBackground, ecFillColor, colors.Color) || colors.Color == clNone)
        colors.Color = GetColor();
    style.GetElementColor(tpPanelBevel, ecEdgeHighLightColor, colors.Highlight);
    style.GetElementColor(tpPanelBevel, ecEdgeShadowColor, colors.Shadow);
    colors.Border = StyledSystemColor(FBorderColor);
    colors.ParentColor = colors.Color;
}

// Measures the caption first and then draws it at the height the vertical alignment asks for. rect
// is a copy, so moving it does not affect the caller.
void TKvCustomPanel::DrawCaption(TRect rect)
{
    const QString caption = GetCaption();
    if (caption.isEmpty())
        return;
    TCanvas& canvas = *GetCanvas();
    canvas.SetFont(GetFont());
    InflateRect(rect, -FTextMargin, -FTextMarginVertical);
    const uint32_t flags = DT_EXPANDTABS | DT_VCENTER | AlignmentFlags(GetAlignment()) | WordWrapFlags(FWordWrap);
    // Under a style of its own the style measures and draws the caption, in
    // the panel's text colour.
    const bool styled = !UsingSystemStyle();
    TColor color = GetFont()->GetColor();
    if (styled)
        StyleServices().GetElementColor(tpPanelBackground, ecTextColor, color);
    if (!GetEnabled())
        color = styled ? StyledSystemColor(clGrayText) : clGrayText;
    auto draw = [&](TRect& r, uint32_t format) {
        if (styled)
            return StyleServices().DrawText(canvas, tpPanelBackground, caption, r, format, color);
        canvas.GetFont()->SetColor(color);
        return DrawText(canvas, caption, r, format);
    };
    // Measuring can change the rectangle it is given, so it works on a copy. The same flags are
    // used both times, so that the text wraps alike when measured and when drawn.
    TRect measured = rect;
    const int32_t h = draw(measured, DT_CALCRECT | flags);
    switch (FAlignmentVertical) {
    case avTop:
        rect.Bottom = std::min(rect.Bottom, rect.Top + h);
        break;
    case avCenter:
        // With rect from 0 to 40 and a text height of 13, Top becomes (40 + 0 - 13) / 2 = 13 and
        // Bottom 26. Text taller than the area starts above it, while Bottom stays at the area's
        // edge.
        rect.Top = (rect.Bottom + rect.Top - h) / 2;
        rect.Bottom = std::min(rect.Bottom, rect.Top + h);
        break;
    case avBottom:
        // Leaves one pixel below the text: for a bottom of 40 and a height of 13, Top is 26. Text
        // that is too tall starts at the top of the area instead.
        rect.Top = std::max(rect.Top, rect.Bottom - h - 1);
        break;
    }
    draw(rect, flags);
}

void TKvCustomPanel::DrawGrid(const TRect& rect)
{
    TCanvas& canvas = *GetCanvas();
    // Counts whole cells and guards against division by zero. A width of 100 with a size of 8
    // gives 12 columns, whose marks fall on the last pixel of each cell: Left + 7, Left + 15 and
    // so on up to Left + 95.
    const int32_t nx = FGridXSize ? rect.Width() / FGridXSize : 0;
    const int32_t ny = FGridYSize ? rect.Height() / FGridYSize : 0;
    const TColor color = StyledSystemColor(FGridColor);
    if (FGridStyle == gsDots) {
        for (int32_t i = 1; i <= nx; ++i)
            for (int32_t j = 1; j <= ny; ++j)
                canvas.SetPixel(rect.Left + FGridXSize * i - 1, rect.Top + FGridYSize * j - 1, color);
        return;
    }
    canvas.GetPen()->SetColor(color);
    canvas.GetPen()->SetStyle(psSolid);
    // Solid lines as lines, dotted ones as every second pixel from one past the start.
    auto line = [&](TPoint from, TPoint to) {
        if (FGridStyle == gsSolidLines) {
            canvas.MoveTo(from.X, from.Y);
            canvas.LineTo(to.X, to.Y);
            return;
        }
        const bool vertical = from.X == to.X;
        for (int32_t p = (vertical ? from.Y : from.X) + 1; p < (vertical ? to.Y : to.X); p += 2)
            canvas.SetPixel(vertical ? from.X : p, vertical ? p : from.Y, color);
    };
    for (int32_t i = 1; i <= nx; ++i)
        line({rect.Left + FGridXSize * i - 1, rect.Top}, {rect.Left + FGridXSize * i - 1, rect.Bottom});
    for (int32_t j = 1; j <= ny; ++j)
        line({rect.Left, rect.Top + FGridYSize * j - 1}, {rect.Right, rect.Top + FGridYSize * j - 1});
}

// Disabling records the state of each child and then disables them all; enabling restores from
// that record. If A was enabled, B disabled and C was added in the meantime, A and C are enabled
// and B is left as it is. The record's pointers are only compared here, so an entry for a child
// that is gone does no harm.
void TKvCustomPanel::EnableChildControls(bool enable)
{
    if (!enable) {
        FEnabledList.clear();
        for (int32_t i = 0; i < GetControlCount(); ++i)
            FEnabledList.emplace_back(GetControl(i), GetControl(i)->GetEnabled());
        // A second loop, so that all states are recorded before the first SetEnabled call can set
        // anything off.
        for (int32_t i = 0; i < GetControlCount(); ++i)
            GetControl(i)->SetEnabled(false);
        return;
    }
    for (int32_t i = 0; i < GetControlCount(); ++i) {
        TControl* child = GetControl(i);
        const auto entry = std::find_if(FEnabledList.begin(), FEnabledList.end(),
                                        [child](const auto& e) { return e.first == child; });
        if (entry == FEnabledList.end() || entry->second)
            child->SetEnabled(true);
    }
}

// Under the system style the panel returns to the colour remembered in FPanelColor; under another
// style it takes that style's button face.
void TKvCustomPanel::UpdateColor()
{
    if (UsingSystemStyle())
        SetColor(FPanelColor);
    else
        SetColor(StyledSystemColor(clBtnFace));
}

// Runs after the inherited call, when the stored properties have been read, so that the final
// colour fits the active style.
void TKvCustomPanel::Loaded()
{
    TCustomPanel::Loaded();
    UpdateColor();
}

void TKvCustomPanel::Dispatch(TMessage& message)
{
    // The manager needs to see focus changes even though the panel itself does not handle them.
    if (FDockManager)
        FDockManager->SiteMessage(message);
    switch (message.Msg) {
    case WM_ERASEBKGND:
        if (FTransparent && FPaintClientArea) {
            // The message carries a canvas pointer in WParam. Result 1 reports the background as
            // erased, so the inherited handling does not fill over the parent's picture.
            if (auto* dc = ParamToPointer<TCanvas>(message.WParam))
                PaintParentBackground(this, *dc, true);
            message.Result = 1;
            return;
        }
        break;
    case WM_WINDOWPOSCHANGED:
        RepaintAfterResize();
        break;
    case CM_ENABLEDCHANGED:
        TCustomPanel::Dispatch(message);
        Invalidate();
        // Follows the inherited handling, so GetEnabled() already gives the new state for the
        // children.
        EnableChildControls(GetEnabled());
        return;
    case CM_COLORCHANGED:
        TCustomPanel::Dispatch(message);
        // Only a colour set under the system style is remembered. Otherwise the SetColor call in
        // UpdateColor would overwrite the panel's own colour with the style's.
        if (UsingSystemStyle())
            FPanelColor = GetColor();
        return;
    case WM_THEMECHANGED:
        TCustomPanel::Dispatch(message);
        XPColorScheme = ReadXPColorScheme();
        return;
    case CM_STYLECHANGED:
        TCustomPanel::Dispatch(message);
        UpdateColor();
        return;
    default:
        break;
    }
    TCustomPanel::Dispatch(message);
}

void TKvCustomPanel::DefineProperties(TFiler* filer)
{
    TCustomPanel::DefineProperties(filer);
    // Older forms: sides and theme awareness are read and dropped; a true
    // "UseGradients" is the gradient look.
    filer->DefineProperty(QStringLiteral("FrameSides"), [](TReader* reader) { reader->ReadSetNames(); }, nullptr,
                          false);
    filer->DefineProperty(QStringLiteral("ThemeAware"), [](TReader* reader) { reader->ReadBoolean(); }, nullptr,
                          false);
    filer->DefineProperty(
        QStringLiteral("UseGradients"),
        [this](TReader* reader) {
            if (reader->ReadBoolean())
                SetVisualStyle(vsGradient);
        },
        nullptr, false);
}

// ---------------------------------------------------------------------------
// TKvPanelDockManager

namespace {

// The control has the focus, or a control inside it has.
bool HoldsFocus(const TWinControl* control)
{
    if (control->Focused())
        return true;
    // Searches the windowed children depth first; other controls cannot hold the focus and are
    // skipped.
    for (int32_t i = 0; i < control->GetControlCount(); ++i)
        if (const auto* child = dynamic_cast<const TWinControl*>(control->GetControl(i)); child && HoldsFocus(child))
            return true;
    return false;
}

std::unique_ptr<TFont> GrabberFont(const char* name)
{
    auto font = std::make_unique<TFont>();
    font->SetName(QString::fromLatin1(name));
    font->SetSize(8);
    return font;
}

} // namespace

TKvPanelDockManager::TKvPanelDockManager(TKvCustomPanel* panel)
    : TDockTree(panel), FPanel(panel), FFont(GrabberFont("Verdana")), FCloseFont(GrabberFont("Marlett"))
{
}

// Repaints the site when the focus is in a docked client now or was there before, since either
// changes which caption looks active. A move between two controls outside the clients repaints
// nothing. A null focused control counts as outside.
void TKvPanelDockManager::SiteMessage(const TMessage& message)
{
    if (message.Msg != CM_FOCUSCHANGED)
        return;
    const auto* focused = ParamToPointer<TControl>(message.LParam);
    const auto& clients = GetDockClients();
    const bool inClient = focused && std::any_of(clients.begin(), clients.end(), [focused](const TControl* client) {
                              return ControlContains(client, focused);
                          });
    if (inClient || FFocusInClient)
        FPanel->Invalidate();
    FFocusInClient = inClient;
}

// The close button's place within the caption strip: its top end when the strip runs down the left
// side, otherwise its right end. For zone {0, 0, 200, 100} and a grabber size of 15 that is {1, 1,
// 13, 12} or {184, 1, 198, 12}.
TRect TKvPanelDockManager::CloseRect(const TRect& zone) const
{
    if (Horizontal())
        return {zone.Left + 1, zone.Top + 1, zone.Left + FGrabberSize - 2, zone.Top + 12};
    return {zone.Right - FGrabberSize - 1, zone.Top + 1, zone.Right - 2, zone.Top + 12};
}

// Keeps room for the caption strip. The side and the size must match the strip that PaintDockFrame
// fills, or the client would cover it.
void TKvPanelDockManager::AdjustDockRect(TControl* /*control*/, TRect& rect)
{
    if (Horizontal())
        rect.Left += FGrabberSize;
    else
        rect.Top += FGrabberSize;
}

void TKvPanelDockManager::PaintDockFrame(TCanvas& canvas, TControl* control, const TRect& rect)
{
    if (!FPanel->GetShowDockClientCaptions()) {
        TDockTree::PaintDockFrame(canvas, control, rect);
        return;
    }
    auto* windowed = dynamic_cast<TWinControl*>(control);
    // A control without a window can never have the focus, so its caption is drawn as active.
    const bool active = !windowed || HoldsFocus(windowed);
    canvas.GetBrush()->SetColor(active ? clActiveCaption : clInactiveCaption);
    const TColor text = active ? clCaptionText : clInactiveCaptionText;
    const bool left = Horizontal();
    const TRect strip = left ? TRect(rect.Left, rect.Top, rect.Left + FGrabberSize, rect.Bottom)
                             : TRect(rect.Left, rect.Top, rect.Right, rect.Top + FGrabberSize);
    canvas.FillRect(strip);
    canvas.GetBrush()->SetStyle(bsClear);
    const QString caption = control->GetText();
    if (left) {
        // The font is turned by 90 degrees, so the text runs upward from near the strip's bottom.
        // With baseline alignment the x position is the line the letters stand on, two pixels in
        // from the right edge. The previous alignment is put back for later drawing.
        const std::unique_ptr<TFont> turned = CreateAngledFont(*FFont, 90);
        canvas.SetFont(turned.get());
        canvas.GetFont()->SetColor(clCaptionText);
        const uint32_t align = canvas.SetTextAlign(TA_BASELINE);
        canvas.TextRect(strip, strip.Right - 2, strip.Bottom - 3, caption);
        canvas.SetTextAlign(align);
    } else {
        canvas.SetFont(FFont.get());
        canvas.GetFont()->SetColor(text);
        canvas.TextRect(strip, strip.Left + 2, strip.Top, caption);
    }
    canvas.SetFont(FCloseFont.get());
    canvas.GetFont()->SetColor(text);
    TRect close = CloseRect(rect);
    // In the Marlett font the letter r is the close symbol, so the text must be drawn with
    // FCloseFont selected.
    DrawText(canvas, QStringLiteral("r"), close, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    canvas.GetBrush()->SetStyle(bsSolid);
}
