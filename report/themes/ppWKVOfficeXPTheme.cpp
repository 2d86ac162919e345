/*
 * Paints the flat Office XP look and provides drawing, state and metric helpers as free functions
 * for related themes. Colours are derived from the system colours into one cache, at construction
 * and again on a system change. A painting method turns the item's flags into a button or menu
 * state, looks up body, text and frame colours for it and draws with them; clNone there means that
 * the part has no colour of its own. The glyph images are shared and counted by the living themes,
 * so RegisterThemeGlyphs has to run before the first theme is made, or the list stays empty.
 */
#include "report/themes/ppWKVOfficeXPTheme.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Resources.h"
#include "platform/graphics/TextDraw.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/SystemMetrics.h"
#include "report/toolbar/ppWKDCommon.h"
#include "report/toolbar/ppWKVUtils.h"

#include <algorithm>
#include <memory>

const uint8_t HorzChevronBits[5] = {0xCC, 0x66, 0x33, 0x66, 0xCC};
const uint8_t VertChevronBits[8] = {0x88, 0xD8, 0x70, 0x20, 0x88, 0xD8, 0x70, 0x20};
// One byte per row, with bit 0x80 leftmost and a set bit for a painted pixel. The same rows serve
// the glyph strip and PaintCloseButton, so a change shows in both.
const uint8_t CloseCrossBits[7] = {0xC3, 0x66, 0x3C, 0x18, 0x3C, 0x66, 0xC3};

namespace {

const QString GlyphResourceName = QStringLiteral("PPWKVGLYPHS");

// The strip's four 16 x 16 cells, black on white: the close cross, an empty
// cell, the minimise bar and the restore windows.
QByteArray GlyphStripBytes()
{
    // Draws the strip in memory and returns it as the bytes of a saved bitmap. Cell k starts at x
    // = 16 * k, which is why the offsets below are written as 32 + 4 or 48 + 6.
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(64, 16);
    TCanvas& canvas = *bitmap.GetCanvas();
    canvas.GetBrush()->SetColor(clWhite);
    canvas.FillRect(TRect(0, 0, 64, 16));
    for (int32_t i = 0; i < 7; ++i)
        for (int32_t x = 0; x < 8; ++x)
            if (CloseCrossBits[i] & (0x80 >> x))
                canvas.SetPixel(4 + x, 4 + i, clBlack);
    canvas.GetBrush()->SetColor(clBlack);
    canvas.FillRect(TRect(32 + 4, 10, 32 + 10, 12));
    canvas.FrameRect(TRect(48 + 6, 3, 48 + 12, 8));
    canvas.FillRect(TRect(48 + 6, 3, 48 + 12, 4));
    // The back window covers rows 3 to 7 and the front one rows 6 to 10. The white fill wipes the
    // area of the front window first; without it the back outline would show through.
    canvas.GetBrush()->SetColor(clWhite);
    canvas.FillRect(TRect(48 + 4, 6, 48 + 10, 11));
    canvas.GetBrush()->SetColor(clBlack);
    canvas.FrameRect(TRect(48 + 4, 6, 48 + 10, 11));
    canvas.FillRect(TRect(48 + 4, 6, 48 + 10, 7));
    TBytesStream stream;
    bitmap.SaveToStream(stream);
    return stream.GetBytes();
}

// The list exists while Count is above zero; the acquire and release functions keep the two in
// step.
struct TGlyphHolder {
    int32_t Count = 0;
    std::unique_ptr<TImageList> List;
};

TGlyphHolder& Glyphs()
{
    static TGlyphHolder holder;
    return holder;
}

TColor Blend(TColor a, TColor b, int32_t w) { return BlendColorsPercent(a, b, w); }

// Takes the colour by value because EnsureColorContrast changes its argument in place. This lets
// the cache set-up use the adjusted colour inside an expression.
TColor Contrast(TColor c, TColor background, int32_t threshold)
{
    EnsureColorContrast(c, background, threshold);
    return c;
}

bool IsToolbarView(int32_t viewType) { return IsViewOfKind(viewType, VIEW_TOOLBAR); }

} // namespace

// ---------------------------------------------------------------------------
// Shared by the Office-like themes

void SnapXPColors(TppWKVXPColors& c)
{
    // clNone is a marker for "not painted" and must survive; mapped to a nearest colour it would
    // become a real one, and empty bodies and frames would be drawn.
    auto snap = [](TColor& color) {
        if (color != clNone)
            color = NearestColor(color);
    };
    for (TColor* color : {&c.MenubarColor, &c.ToolbarColor, &c.PopupColor, &c.DockPanelColor, &c.PopupFrameColor,
                          &c.DragHandleColor, &c.PopupSeparatorColor, &c.ToolbarSeparatorColor, &c.IconShadowColor,
                          &c.StatusPanelFrameColor})
        snap(*color);
    for (auto* rows : {&c.WinFrameColors, &c.PnlFrameColors})
        for (auto& row : *rows)
            for (TColor& color : row)
                snap(color);
    for (auto& row : c.MenuItemColors)
        for (TColor& color : row)
            snap(color);
    for (auto& row : c.BtnItemColors)
        for (TColor& color : row)
            snap(color);
}


// The order of the tests is the priority: disabled, popup parent, pushed, selected, hovered. An
// item both selected and pushed is bisPressed, and one whose popup is open is bisPopupParent even
// while pushed. A disabled item reacts to keyboard hover but not to the mouse.
TBtnItemState ButtonStateOf(const TppWKVItemInfo& itemInfo)
{
    if (!itemInfo.Enabled)
        return itemInfo.HoverKind == hkKeyboardHover ? bisDisabledHot : bisDisabled;
    if (itemInfo.IsPopupParent)
        return bisPopupParent;
    if (itemInfo.Pushed)
        return bisPressed;
    if (itemInfo.Selected)
        return IsHovered(itemInfo) ? bisSelectedHot : bisSelected;
    return IsHovered(itemInfo) ? bisHot : bisNormal;
}

// Selected and Pushed play no part in a menu item's state; PaintMenuItem shows a selection through
// a box of its own.
TMenuItemState MenuStateOf(const TppWKVItemInfo& itemInfo)
{
    if (itemInfo.Enabled)
        return IsHovered(itemInfo) ? misHot : misNormal;
    return itemInfo.HoverKind == hkKeyboardHover ? misDisabledHot : misDisabled;
}

// Items in a popup menu that ask for toolbar style are coloured as buttons, so they do not count
// here.
bool IsMenuItem(const TppWKVItemInfo& itemInfo)
{
    return IsViewOfKind(itemInfo.ViewType, VIEW_POPUP_MENU) && !(itemInfo.ItemOptions & ITEM_TOOLBAR_STYLE);
}

bool IsOpaqueToolbar(int32_t viewType)
{
    return IsViewOfKind(viewType, VIEW_TOOLBAR) && (viewType & VIEW_OPAQUE_ITEMS);
}

bool IsHovered(const TppWKVItemInfo& itemInfo) { return itemInfo.HoverKind != hkNone; }

TPoint CenterOf(const TRect& r) { return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); }

void DrawMarkCentered(TCanvas& canvas, const TRect& r, int32_t width, TColor color, const uint8_t* bits,
                      int32_t height)
{
    // The pattern routine paints the clear bits, as a one-bit bitmap shows
    // black where its bits are clear.
    uint8_t pattern[8] = {};
    // The clamp protects the 8-byte pattern. The caller's array must hold as many bytes as the
    // clamped height.
    height = std::clamp(height, 0, 8);
    for (int32_t row = 0; row < height; ++row)
        pattern[row] = static_cast<uint8_t>(~bits[row]);
    DrawBitsGlyphCentered(canvas, r, width, color, pattern, height);
}

void FillTriangle(TCanvas& canvas, const TPoint& a, const TPoint& b, const TPoint& c, TColor color)
{
    // Outline and fill share one colour, so the edge pixels belong to the triangle.
    PolygonColor(canvas, {a, b, c}, color, color);
}

void PaintPageScrollArrow(TCanvas& canvas, const TRect& inner, int32_t buttonType, TColor color)
{
    const TPoint c = CenterOf(inner);
    const int32_t m = std::min(c.X - inner.Left, c.Y - inner.Top);
    // For an inner area of 16 by 16 the centre is 8, m is 8, d is 6 and h is 3. Type 1 then has
    // its base on row 11 and its tip on row 5, pointing up.
    const int32_t d = 3 * m / 4, h = 3 * m / 8;
    switch (buttonType) {
    case 1:
        FillTriangle(canvas, {c.X + d, c.Y + h}, {c.X, c.Y + h - d}, {c.X - d, c.Y + h}, color);
        break;
    case 2: {
        // Subtracting 1 before halving mirrors the upward arrow: in 16 rows the base is on row 7 -
        // 3 = 4 and the tip on row 10, against 11 and 5 for type 1. Type 4 mirrors type 3 in the
        // same way across columns.
        const int32_t y = (inner.Top + inner.Bottom - 1) / 2 - h;
        FillTriangle(canvas, {c.X + d, y}, {c.X, y + d}, {c.X - d, y}, color);
        break;
    }
    case 3:
        FillTriangle(canvas, {c.X + h, c.Y + d}, {c.X + h - d, c.Y}, {c.X + h, c.Y - d}, color);
        break;
    case 4: {
        const int32_t x = (inner.Left + inner.Right - 1) / 2 - h;
        FillTriangle(canvas, {x, c.Y + d}, {x + d, c.Y}, {x, c.Y - d}, color);
        break;
    }
    default:
        break;
    }
}

// Kind 1 is a square box with a tick, another kind a circle with a dot. A fill of clNone leaves
// the inside of the circle clear, while dithered takes precedence over fill in both shapes.
void PaintFlatFrameControl(TCanvas& canvas, const TRect& r, int32_t kind, bool checked, TColor frame, TColor fill,
                           bool dithered, TColor mark)
{
    TRect box = r;
    InflateRect(box, -1, -1);
    const TPoint c = CenterOf(r);
    if (kind == 1) {
        FrameRectColor(canvas, box, frame, true);
        // The halftone of window and face colour marks the mixed state, so it is drawn in place of
        // the fill and not over it.
        if (dithered)
            FillHalftone(canvas, box, ColorToRGB(clWindow), ColorToRGB(clBtnFace));
        else
            FillRectColor(canvas, box, fill);
        if (checked)
            PolygonColor(canvas,
                         {{c.X - 3, c.Y + 1}, {c.X - 1, c.Y + 3}, {c.X + 3, c.Y - 1}, {c.X + 3, c.Y - 3},
                          {c.X - 1, c.Y + 1}, {c.X - 3, c.Y - 1}, {c.X - 3, c.Y + 1}},
                         mark, mark);
        return;
    }
    canvas.GetPen()->SetColor(ColorToRGB(frame));
    // The dither pattern and the clear style both replace the caller's brush, so its data is kept
    // and put back after the ellipse. The dot further down sets pen and brush colour once more and
    // leaves them so.
    const TBrushData kept = canvas.GetBrush()->GetData();
    if (dithered)
        canvas.GetBrush()->SetData(CreateDitherBrush(clWindow, clBtnFace));
    else if (fill == clNone)
        canvas.GetBrush()->SetStyle(bsClear);
    else
        canvas.GetBrush()->SetData(TBrush::Solid(ColorToRGB(fill)));
    canvas.Ellipse(box);
    canvas.GetBrush()->SetData(kept);
    if (checked && mark != clNone) {
        // The dot is the outer circle drawn in by 3 on each side: a control of 13 pixels has a
        // circle of 11 and a dot of 5.
        InflateRect(box, -3, -3);
        canvas.GetPen()->SetColor(ColorToRGB(mark));
        canvas.GetBrush()->SetColor(ColorToRGB(mark));
        canvas.Ellipse(box);
    }
}

// Paints over the stretch of popup frame that touches the parent item, so that the two look
// joined. It finds the touching side by comparing edges; an empty parent or one that touches
// nowhere draws nothing.
void PaintPopupJoint(TCanvas& canvas, const TRect& inside, const TRect& p, int32_t widen, TColor color)
{
    if (p.IsEmpty())
        return;
    if (p.Bottom == inside.Top || p.Top == inside.Bottom) {
        // With a parent from 10 to 60, an inside from 11 to 150 and widen 1, left is max(10, 10) =
        // 10 and right is 60. The line then runs from 11 to 59, which leaves the parent's own side
        // borders standing.
        const int32_t left = std::max(p.Left, inside.Left - widen), right = std::min(p.Right, inside.Right + widen);
        const int32_t y = p.Bottom == inside.Top ? p.Bottom - 1 : p.Top;
        // An overlap of two pixels or less leaves no room between the borders, so no line is
        // drawn.
        if (left + 1 < right - 1)
            DrawLineColor(canvas, left + 1, y, right - 1, y, color);
    } else if (p.Right == inside.Left || p.Left == inside.Right) {
        const int32_t top = std::max(p.Top, inside.Top - widen), bottom = std::min(p.Bottom, inside.Bottom + widen);
        const int32_t x = p.Right == inside.Left ? p.Right - 1 : p.Left;
        if (top + 1 < bottom - 1)
            DrawLineColor(canvas, x, top + 1, x, bottom - 1, color);
    }
}

// An index without a value here gives -1, which keeps it apart from a real metric.
int32_t OfficeIntegerMetric(int32_t index)
{
    switch (index) {
    case TMI_SPLITBTN_ARROWWIDTH:
        return 12;
    case TMI_DROPDOWN_ARROWWIDTH:
        return 8;
    case TMI_DROPDOWN_ARROWMARGIN:
    case TMI_MENU_LCAPTIONMARGIN:
    case TMI_MENU_RCAPTIONMARGIN:
    case TMI_MENU_SEPARATORSIZE:
        return 3;
    case TMI_MENU_IMGTEXTSPACE:
        return 5;
    case TMI_MENU_MDI_DW:
    case TMI_MENU_MDI_DH:
    case TMI_EDIT_TEXTMARGINHORZ:
    case TMI_EDIT_TEXTMARGINVERT:
        return 2;
    case TMI_TLBR_SEPARATORSIZE:
        return 6;
    case TMI_EDIT_FRAMEWIDTH:
    case TMI_EDIT_MENURIGHTINDENT:
        return 1;
    case TMI_EDIT_BTNWIDTH:
        return 14;
    default:
        return -1;
    }
}

void OfficeMargins(int32_t marginID, TppWKVMargins& margins)
{
    switch (marginID) {
    case MARGIN_TOOLBAR_ITEM:
        margins = {2, 2, 2, 2};
        break;
    case MARGIN_MENU_ITEM:
        margins = {1, 1, 3, 3};
        break;
    case MARGIN_STATUS_PANEL:
        margins = {1, 3, 1, 1};
        break;
    // Unknown kinds are zeroed, so the caller does not go on with values left in the structure.
    default:
        margins = {};
    }
}

TPoint OfficeImageOffset(const TppWKVItemInfo& itemInfo)
{
    // An open popup's parent counts as not pushed.
    const bool pushed = itemInfo.Pushed && !itemInfo.IsPopupParent;
    // The shift to the upper left goes with the raised image of a hovered item. Disabled, selected
    // and pushed items stay in place.
    if (itemInfo.Enabled && IsHovered(itemInfo) && !itemInfo.Selected && !pushed)
        return TPoint(-1, -1);
    return TPoint(0, 0);
}

TPoint OfficeViewBorder(int32_t viewType, const TPoint& floatingFrame)
{
    // Popups are tested first, so the frame for floating windows applies to toolbars and dock
    // panels alone. A popup menu has a border of 1 by 2, other popups 2 by 2, and a docked bar or
    // panel 2 by 2.
    if (viewType & VIEW_POPUP)
        return TPoint(IsViewOfKind(viewType, VIEW_POPUP_MENU) ? 1 : 2, 2);
    if ((viewType & VIEW_TOOLBAR) || (viewType & VIEW_DOCK_PANEL))
        return viewType & VIEW_FLOATING ? floatingFrame : TPoint(2, 2);
    return TPoint(0, 0);
}

TPoint SystemFloatingFrame(bool resizable)
{
    // One pixel less than the system frame on each axis: a system width of 4 gives 3.
    return resizable ? TPoint(GetSystemMetrics(SM_CXFRAME) - 1, GetSystemMetrics(SM_CYFRAME) - 1)
                     : TPoint(GetSystemMetrics(SM_CXDLGFRAME) - 1, GetSystemMetrics(SM_CYDLGFRAME) - 1);
}

void PaintOfficeCheckMark(TCanvas& canvas, const TRect& r, TColor color)
{
    const TPoint c = CenterOf(r);
    // The path draws the tick, then the same tick one row lower on the way back to its start,
    // which makes the mark two pixels thick.
    PolylineColor(canvas,
                  {{c.X - 4, c.Y - 1}, {c.X - 2, c.Y + 1}, {c.X + 2, c.Y - 3}, {c.X + 2, c.Y - 2}, {c.X - 2, c.Y + 2},
                   {c.X - 4, c.Y}, {c.X - 4, c.Y - 1}},
                  color);
}

void PaintOfficeDropDownArrow(TCanvas& canvas, const TRect& r, bool vertical, TColor color)
{
    const TPoint c = CenterOf(r);
    // The vertical form points left, the other one down.
    if (vertical)
        FillTriangle(canvas, {c.X, c.Y + 1}, {c.X, c.Y - 3}, {c.X - 2, c.Y - 1}, color);
    else
        FillTriangle(canvas, {c.X - 2, c.Y - 1}, {c.X + 2, c.Y - 1}, {c.X, c.Y + 1}, color);
}

void PaintChevronGlyph(TCanvas& canvas, const TRect& r, bool vertical, TColor color)
{
    // The mark gets a box of its own size across the bar and is centred along the other direction.
    // On a vertical bar the box is 5 wide and ends 4 pixels from the right edge; otherwise it is 5
    // high and starts 4 below the top.
    if (vertical)
        DrawMarkCentered(canvas, TRect(r.Right - 9, r.Top, r.Right - 4, r.Bottom), 5, color, VertChevronBits, 8);
    else
        DrawMarkCentered(canvas, TRect(r.Left, r.Top + 4, r.Right, r.Top + 9), 8, color, HorzChevronBits, 5);
}

void PaintSpinArrows(TCanvas& canvas, const TRect& upper, const TRect& lower, TColor color)
{
    // The 1 taken off makes the upper arrow a mirror image of the lower: in a half of 10 rows it
    // covers rows 3 to 5, where the lower arrow would cover rows 4 to 6.
    const TPoint up((upper.Left + upper.Right) / 2, (upper.Top + upper.Bottom - 1) / 2);
    FillTriangle(canvas, {up.X - 2, up.Y + 1}, {up.X + 2, up.Y + 1}, {up.X, up.Y - 1}, color);
    const TPoint down((lower.Left + lower.Right) / 2, (lower.Top + lower.Bottom) / 2);
    FillTriangle(canvas, {down.X - 2, down.Y - 1}, {down.X + 2, down.Y - 1}, {down.X, down.Y + 1}, color);
}

void PaintMDIGlyph(TCanvas& canvas, const TRect& r, uint32_t buttonKind, TColor color)
{
    // Maps the button kind to a cell of the glyph strip; -1 marks a kind without a glyph. The
    // range test before the lookup keeps the index inside the four entries.
    static constexpr int32_t glyphOfKind[] = {0, 2, -1, 3};
    if (buttonKind > 3 || glyphOfKind[buttonKind] < 0)
        return;
    DrawGlyphColoredCentered(canvas, TRect(r.Left, r.Top, r.Right, r.Bottom - 1), ThemeGlyphs(), color,
                             glyphOfKind[buttonKind]);
}

void PaintFloatingRing(TCanvas& canvas, const TRect& outer, const TRect& inner, TColor ring, TColor outline,
                       bool dockPanel)
{
    // Top and bottom strips take the full width and the side strips just the height between them,
    // so no pixel is filled twice and the inner area stays untouched.
    FillRectColor(canvas, TRect(outer.Left, outer.Top, outer.Right, inner.Top), ring);
    FillRectColor(canvas, TRect(outer.Left, inner.Bottom, outer.Right, outer.Bottom), ring);
    FillRectColor(canvas, TRect(outer.Left, inner.Top, inner.Left, inner.Bottom), ring);
    FillRectColor(canvas, TRect(inner.Right, inner.Top, outer.Right, inner.Bottom), ring);
    const int32_t l = inner.Left, t = inner.Top, r = inner.Right, b = inner.Bottom;
    // A dock panel cuts only its top corners.
    if (dockPanel)
        PolylineColor(canvas, {{l, t - 1}, {r - 1, t - 1}, {r, t}, {r, b}, {l - 1, b}, {l - 1, t}, {l, t - 1}}, outline);
    else
        PolylineColor(canvas,
                      {{l, t - 1}, {r - 1, t - 1}, {r, t}, {r, b - 1}, {r - 1, b}, {l, b}, {l - 1, b - 1}, {l - 1, t},
                       {l, t - 1}},
                      outline);
}

void PaintOfficeCaption(TCanvas& canvas, const TRect& r, const QString& caption, uint32_t format, bool rotated)
{
    // A clear brush keeps the background behind the letters. Afterwards the brush is solid
    // whatever it was before, so a caller that needs another style has to set it again.
    canvas.GetBrush()->SetStyle(bsClear);
    TRect text = r;
    if (rotated)
        DrawRotatedText(canvas, caption, text, format);
    else
        DrawText(canvas, caption, text, format);
    canvas.GetBrush()->SetStyle(bsSolid);
}

// Builds the edit field from the outside in: the theme's own frame, the client area, then the
// button. It calls back into the theme for frame and button, so a theme that overrides those
// changes the field as well.
void PaintOfficeEditFrame(TppWKVTheme& theme, TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo,
                          const TppWKVEditInfo& editInfo, bool framed, TColor disabledFrame, TColor edge)
{
    theme.PaintFrame(canvas, aRect, itemInfo);
    const int32_t frame = theme.EditFrameWidth();
    TRect r = aRect;
    InflateRect(r, -frame, -frame);
    const TRect inner = r;
    if (!itemInfo.Enabled && !IsOpaqueToolbar(itemInfo.ViewType))
        FrameRectColor(canvas, r, disabledFrame, false);
    // The client area reaches 2 pixels under the button. In a field 100 wide with a frame of 1 and
    // a button of 14, the client ends at 99 - 12 = 87 while the button starts at 85. The button
    // therefore has to be painted last.
    if (editInfo.RightBtnWidth > 0)
        r.Right -= editInfo.RightBtnWidth - 2;
    if (itemInfo.Enabled) {
        const bool toolbar = (itemInfo.ViewType & VIEW_TOOLBAR) != 0;
        const TColor window = theme.GetSystemColor(clWindow);
        FrameRectColor(canvas, r, toolbar || framed ? window : edge, true);
        FillRectColor(canvas, r, window);
        // Off a toolbar and without a frame colour the field would blend into its surroundings, so
        // two rings in the edge colour surround the window-coloured middle.
        if (!toolbar && !framed) {
            TRect outline = aRect;
            InflateRect(outline, -1, -1);
            FrameRectColor(canvas, outline, edge, false);
        }
    }
    if (editInfo.RightBtnWidth >= 1) {
        // PaintEditButton takes its info by non-const reference, so it gets a copy and editInfo
        // stays unchanged.
        TppWKVEditBtnInfo button = editInfo.RightBtnInfo;
        theme.PaintEditButton(canvas, TRect(inner.Right - editInfo.RightBtnWidth, inner.Top, inner.Right, inner.Bottom),
                              itemInfo, button);
    }
}

// A name that is already registered is left alone, so glyphs supplied by the application take
// precedence and repeated calls do no harm.
void RegisterThemeGlyphs()
{
    // The Office 2007 look asks for the same marks under a name of its own.
    for (const QString& name : {GlyphResourceName, QStringLiteral("WKVGLYPHS")})
        if (!FindResource(name))
            RegisterResource(name, GlyphStripBytes());
}

// Loads the glyph list for the first user and just counts the later ones. Each call needs one
// ReleaseThemeGlyphs, which the theme's constructor and destructor pair up.
void AcquireThemeGlyphs()
{
    TGlyphHolder& holder = Glyphs();
    if (holder.Count++ > 0)
        return;
    holder.List = std::make_unique<TImageList>(nullptr);
    // Without the resource the list stays empty and the glyphs are skipped.
    holder.List->GetResource(rtBitmap, GlyphResourceName, 16, {}, clWhite);
}

void ReleaseThemeGlyphs()
{
    TGlyphHolder& holder = Glyphs();
    // The test for a positive count keeps a surplus release from driving it below zero, after
    // which a later acquire would load too often.
    if (holder.Count > 0 && --holder.Count == 0)
        holder.List.reset();
}

// Null while no theme holds the glyphs. The pointer ends with the last release, so it should be
// fetched when needed and not stored.
TCustomImageList* ThemeGlyphs() { return Glyphs().List.get(); }

TFont* SmallCaptionFont()
{
    static TFont font;
    // The initialiser of this static runs once, at the first call, and fills the font before it is
    // handed out. Later calls return the same object, so a change made to it would reach all
    // captions.
    static const bool made = [] {
        font.SetData(SystemMenuFont());
        return true;
    }();
    (void)made;
    return &font;
}

// ---------------------------------------------------------------------------
// TppWKVOfficeXPTheme

TppWKVOfficeXPTheme::TppWKVOfficeXPTheme(const QString& aName) : TppWKVTheme(aName)
{
    AcquireThemeGlyphs();
    // A constructor reaches this class's own set-up; a twin with colours of
    // its own sets them up again in its constructor.
    SetupColorCache();
}

TppWKVOfficeXPTheme::~TppWKVOfficeXPTheme() { ReleaseThemeGlyphs(); }

void TppWKVOfficeXPTheme::WKVMessage(TMessage& message)
{
    if (message.Msg == WKVM_SYSTEMCHANGE && message.WParam == 2)
        SetupColorCache();
}

// Readers go through this method and not to FColors, so that BeforeColorRead runs before the
// values are used. The set-up methods write FColors directly.
const TppWKVXPColors& TppWKVOfficeXPTheme::Colors()
{
    BeforeColorRead();
    return FColors;
}

// Fills the cache by mixing system colours and then pushing the results away from the background
// they will stand on. The order matters: toolbar and popup colours come first because the later
// contrast steps measure against them. A low-colour display takes plain system colours instead.
void TppWKVOfficeXPTheme::SetupColorCache()
{
    if (WKVSharedState().LowColorDisplay) {
        SetupLowColorCache();
        return;
    }
    TppWKVXPColors& c = FColors;
    c.MenubarColor = clBtnFace;
    c.ToolbarColor = Blend(clWindow, clBtnFace, 165);
    c.PopupColor = c.DockPanelColor = Blend(clBtnFace, clWindow, 143);
    c.PopupFrameColor = Contrast(Blend(clBtnText, clBtnShadow, 20), c.PopupColor, 100);
    const TColor hl = Contrast(Blend(clHighlight, clWindow, 30), c.ToolbarColor, 50);
    const TColor g = Blend(clBtnShadow, clWindow, 90);
    const TColor border = Contrast(Blend(clBtnText, clBtnShadow, 15), c.ToolbarColor, 120);
    // These rows hold border, caption and caption text. The text is contrasted with the caption
    // colour in the same row.
    c.WinFrameColors[wfsActive] = {border, clBtnShadow, Contrast(clBtnHighlight, clBtnShadow, 180)};
    c.WinFrameColors[wfsInactive] = {border, clBtnFace, Contrast(g, clBtnFace, 120)};
    c.PnlFrameColors[wfsActive] = {clBtnShadow, clBtnFace, clBtnText};
    c.PnlFrameColors[wfsInactive] = {clBtnShadow, clBtnFace, Contrast(g, clBtnFace, 120)};
    const TColor t = Contrast(clBtnText, c.ToolbarColor, 180);
    const TColor s = Contrast(Blend(clHighlight, clWindow, 50), c.ToolbarColor, 30);
    // Button and menu rows hold body, text and frame. With clNone for body and frame, an idle
    // button shows the view's background.
    c.BtnItemColors[bisNormal] = {clNone, t, clNone};
    c.BtnItemColors[bisDisabled] = {clNone, Contrast(g, c.ToolbarColor, 80), clNone};
    c.BtnItemColors[bisSelected] = {Contrast(Blend(clHighlight, Blend(clBtnFace, clWindow, 50), 10), c.ToolbarColor, 5),
                                    t, clHighlight};
    c.BtnItemColors[bisPressed] = {Blend(clHighlight, clWindow, 50), clHighlightText, clHighlight};
    c.BtnItemColors[bisHot] = {hl, Contrast(clMenuText, hl, 180), Contrast(clHighlight, c.ToolbarColor, 100)};
    c.BtnItemColors[bisDisabledHot] = {hl, g, clHighlight};
    c.BtnItemColors[bisSelectedHot] = {s, Contrast(clHighlightText, s, 180), Contrast(clHighlight, s, 100)};
    // The button of an open popup wears the popup's frame colour and the toolbar colour that
    // PaintPopupNCArea uses for the joint, so button and popup read as one shape.
    c.BtnItemColors[bisPopupParent] = {c.ToolbarColor, t, c.PopupFrameColor};
    const TColor grayText = Blend(clGrayText, clWindow, 70);
    c.MenuItemColors[misNormal] = {clNone, Contrast(clWindowText, c.PopupColor, 180), clNone};
    c.MenuItemColors[misDisabled] = {clNone, Contrast(grayText, c.PopupColor, 80), clNone};
    // Copies the finished hot button row, so it has to come after that row is set.
    c.MenuItemColors[misHot] = c.BtnItemColors[bisHot];
    c.MenuItemColors[misDisabledHot] = {c.PopupColor, grayText, clHighlight};
    c.DragHandleColor = Contrast(Blend(clBtnShadow, clWindow, 75), c.ToolbarColor, 85);
    c.IconShadowColor = Blend(clBlack, hl, 25);
    c.ToolbarSeparatorColor = c.PopupSeparatorColor =
        Contrast(Blend(clBtnShadow, clWindow, 70), c.ToolbarColor, 50);
    c.StatusPanelFrameColor = Contrast(Blend(clWindow, clBtnFace, 30), clBtnFace, 30);
    // Comes last so that blending and contrast work on the exact colours, with rounding to
    // displayable ones as the final step.
    SnapXPColors(c);
}

void TppWKVOfficeXPTheme::SetupLowColorCache()
{
    TppWKVXPColors& c = FColors;
    c.MenubarColor = c.ToolbarColor = clBtnFace;
    c.PopupColor = c.DockPanelColor = clWindow;
    c.PopupFrameColor = clBtnText;
    c.StatusPanelFrameColor = clBtnShadow;
    c.WinFrameColors[wfsActive] = c.WinFrameColors[wfsInactive] = {clBtnShadow, clBtnShadow, clBtnHighlight};
    c.PnlFrameColors[wfsActive] = c.PnlFrameColors[wfsInactive] = {clBtnShadow, clBtnFace, clBtnText};
    // The rows are matched to the states by position, so a new or moved TMenuItemState value needs
    // the same change here. The button rows below depend on TBtnItemState in the same way.
    c.MenuItemColors = {{{clNone, clWindowText, clNone},
                         {clNone, clGrayText, clNone},
                         {clWindow, clWindowText, clHighlight},
                         {clWindow, clGrayText, clHighlight}}};
    c.BtnItemColors = {{{clNone, clBtnText, clNone},
                        {clNone, clBtnShadow, clNone},
                        {clWindow, clWindowText, clHighlight},
                        {clHighlight, clHighlightText, clHighlight},
                        {clWindow, clWindowText, clHighlight},
                        {clWindow, clBtnShadow, clHighlight},
                        {clHighlight, clHighlightText, clHighlight},
                        {clBtnFace, clBtnText, clBtnText}}};
    c.DragHandleColor = clBtnText;
    c.IconShadowColor = clBtnFace;
    c.PopupSeparatorColor = c.ToolbarSeparatorColor = clBtnShadow;
}

// Looks in the button rows even for a menu item; ItemPartColor is the one that switches to the
// menu rows. The check box and image background of a menu item rely on this.
TColor TppWKVOfficeXPTheme::ButtonPartColor(const TppWKVItemInfo& itemInfo, TItemPart part)
{
    TColor color = Colors().BtnItemColors[ButtonStateOf(itemInfo)][part];
    // Items on an opaque toolbar paint their own background, so a missing body or frame gets a
    // real colour. A selected item takes the window frame colour here even if its row has a frame.
    if (IsOpaqueToolbar(itemInfo.ViewType)) {
        if (part == ipBody && color == clNone)
            color = Colors().ToolbarColor;
        else if (part == ipFrame && itemInfo.Selected)
            color = SystemColor(clWindowFrame);
        else if (part == ipFrame && color == clNone)
            color = SystemColor(clBtnShadow);
    }
    return color;
}

TColor TppWKVOfficeXPTheme::ItemPartColor(const TppWKVItemInfo& itemInfo, TItemPart part)
{
    if (IsMenuItem(itemInfo))
        return Colors().MenuItemColors[MenuStateOf(itemInfo)][part];
    TColor color = Colors().BtnItemColors[ButtonStateOf(itemInfo)][part];
    if (IsOpaqueToolbar(itemInfo.ViewType) && color == clNone) {
        if (part == ipBody)
            color = Colors().ToolbarColor;
        else if (part == ipFrame)
            color = SystemColor(clBtnShadow);
    }
    return color;
}

TPoint TppWKVOfficeXPTheme::GetImageOffset(TCanvas&, const TppWKVItemInfo& itemInfo, TCustomImageList*)
{
    return OfficeImageOffset(itemInfo);
}

TColor TppWKVOfficeXPTheme::GetItemColor(const TppWKVItemInfo& itemInfo)
{
    const TColor color = ItemPartColor(itemInfo, ipBody);
    // Callers want a colour they can paint with, so an item without a body reports the colour of
    // the view beneath it.
    return color == clNone ? GetViewColor(itemInfo.ViewType) : color;
}

TColor TppWKVOfficeXPTheme::GetItemTextColor(const TppWKVItemInfo& itemInfo)
{
    return ItemPartColor(itemInfo, ipText);
}

TColor TppWKVOfficeXPTheme::GetItemImageBackground(const TppWKVItemInfo& itemInfo)
{
    // Uses the button colours because the image of a checked menu item lies on a box painted in
    // them. PaintThemeImage decides from this value whether the background is dark.
    const TColor color = ButtonPartColor(itemInfo, ipBody);
    return color == clNone ? GetViewColor(itemInfo.ViewType) : color;
}

void TppWKVOfficeXPTheme::GetMargins(int32_t marginID, TppWKVMargins& margins) { OfficeMargins(marginID, margins); }

int32_t TppWKVOfficeXPTheme::GetPopupShadowType() { return SHADOW_ATTACHED; }

void TppWKVOfficeXPTheme::GetFloatingFrame(bool resizable, TPoint& border) const
{
    border = SystemFloatingFrame(resizable);
}

void TppWKVOfficeXPTheme::GetViewBorder(int32_t viewType, TPoint& border)
{
    TPoint frame;
    // The frame size is asked for in advance, but OfficeViewBorder uses it for floating toolbars
    // and panels alone.
    GetFloatingFrame((viewType & VIEW_RESIZABLE) != 0, frame);
    border = OfficeViewBorder(viewType, frame);
}

TColor TppWKVOfficeXPTheme::GetViewColor(int32_t viewType)
{
    // The toolbar test comes first and includes the menu bar, which has a colour of its own. A
    // view that is neither toolbar, popup nor dock panel gets the button face.
    if (viewType & VIEW_TOOLBAR)
        return IsViewOfKind(viewType, VIEW_MENU_BAR) ? Colors().MenubarColor : Colors().ToolbarColor;
    if (viewType & VIEW_POPUP)
        return IsViewOfKind(viewType, VIEW_POPUP_CONTROL) ? SystemColor(clWindow) : Colors().PopupColor;
    if (viewType & VIEW_DOCK_PANEL)
        return Colors().DockPanelColor;
    return SystemColor(clBtnFace);
}

void TppWKVOfficeXPTheme::GetViewMargins(int32_t, TppWKVMargins& margins) { margins = {}; }

void TppWKVOfficeXPTheme::PaintBackgnd(TCanvas& canvas, const TRect&, const TRect& aRect, const TRect& aClipRect,
                                       TColor aColor, bool transparent, int32_t)
{
    TRect r;
    if (!transparent && IntersectRect(r, aClipRect, aRect))
        FillRectColor(canvas, r, aColor);
}

void TppWKVOfficeXPTheme::PaintButton(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    TRect r = aRect;
    // The right half of a split button starts one pixel earlier to share the edge with the left
    // half. This precedes the design-time frame, so that frame is widened too.
    if (itemInfo.ComboPart == cpSplitRight)
        --r.Left;
    if ((itemInfo.ItemOptions & ITEM_DESIGNING) && !itemInfo.Selected) {
        FrameRectColor(canvas, r, NearestWeightedColorMix(SystemColor(clBtnShadow), SystemColor(clBtnFace), 100),
                       false);
        return;
    }
    // While the popup is open the left half grows over the shared edge, so its frame takes in that
    // column.
    if (itemInfo.ComboPart == cpSplitLeft && itemInfo.IsPopupParent)
        ++r.Right;
    FrameRectColor(canvas, r, ButtonPartColor(itemInfo, ipFrame), true);
    FillRectColor(canvas, r, ButtonPartColor(itemInfo, ipBody));
    // The arrow is centred in the original rectangle, so widening the half does not move it.
    if (itemInfo.ComboPart == cpSplitRight)
        PaintDropDownArrow(canvas, aRect, itemInfo);
}

void TppWKVOfficeXPTheme::PaintCaption(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo,
                                       const QString& aCaption, uint32_t aFormat, bool rotated)
{
    canvas.GetFont()->SetColor(ItemPartColor(itemInfo, ipText));
    PaintOfficeCaption(canvas, aRect, aCaption, aFormat, rotated);
}

void TppWKVOfficeXPTheme::PaintCheckMark(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    // The tick stands on the box that PaintMenuItem fills with button colours, so its own colour
    // comes from the same rows.
    PaintOfficeCheckMark(canvas, aRect, ButtonPartColor(itemInfo, ipText));
}

void TppWKVOfficeXPTheme::PaintChevron(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    PaintButton(canvas, aRect, itemInfo);
    PaintChevronGlyph(canvas, aRect, itemInfo.IsVertical, ItemPartColor(itemInfo, ipText));
}

void TppWKVOfficeXPTheme::PaintEditFrame(TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo,
                                         const TppWKVEditInfo& editInfo)
{
    PaintOfficeEditFrame(*this, canvas, aRect, itemInfo, editInfo, ItemPartColor(itemInfo, ipFrame) != clNone,
                         Colors().BtnItemColors[bisDisabled][ipText], Colors().ToolbarColor);
}

void TppWKVOfficeXPTheme::PaintEditButtonFace(TCanvas& canvas, const TRect& r, const TppWKVItemInfo& itemInfo,
                                              bool disabled, bool hot, bool pushed)
{
    if (disabled)
        return;
    if (pushed || hot || IsOpaqueToolbar(itemInfo.ViewType)) {
        // A copy carries the pushed state of this one button, which differs from the item's own
        // when half of a spin button is held down. The caller's info stays as it was.
        TppWKVItemInfo info = itemInfo;
        info.Pushed = pushed;
        PaintButton(canvas, r, info);
    } else if (IsToolbarView(itemInfo.ViewType)) {
        // An idle button on a toolbar gets a window-coloured frame and an extra column to its
        // left, which ties it to the client area of the edit field.
        TRect frame = r;
        FrameRectColor(canvas, frame, SystemColor(clWindow), false);
        DrawLineColor(canvas, r.Left - 1, r.Top, r.Left - 1, r.Bottom, SystemColor(clWindow));
    }
}

void TppWKVOfficeXPTheme::PaintEditButton(TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo,
                                          TppWKVEditBtnInfo& buttonInfo)
{
    const int32_t state = buttonInfo.ButtonState;
    // State bits: 1 disabled, 2 hot, 4 pushed and, for the lower half of a spin button, 8 pushed.
    // A state of 10 is hot with the lower half held down.
    const bool disabled = state & 1, hot = state & 2;
    // One pixel larger at the top, right and bottom, so that the button's frame falls on the frame
    // of the edit field and not inside it.
    const TRect r(aRect.Left, aRect.Top - 1, aRect.Right + 1, aRect.Bottom + 1);
    if (buttonInfo.ButtonType == 1) {
        PaintEditButtonFace(canvas, r, itemInfo, disabled, hot, state & 4);
        PaintDropDownArrow(canvas, r, itemInfo);
        return;
    }
    if (buttonInfo.ButtonType != 2)
        return;
    const TColor arrow = ItemPartColor(itemInfo, ipText);
    // Where top and bottom add up to an odd number the halves share the middle row: from -1 to 20
    // the upper ends at 10 and the lower begins at 9. From -1 to 21 both meet at 10 without
    // overlap.
    const TRect upper(r.Left, r.Top, r.Right, (r.Top + r.Bottom + 1) / 2);
    const TRect lower(r.Left, (r.Top + r.Bottom) / 2, r.Right, r.Bottom);
    PaintEditButtonFace(canvas, upper, itemInfo, disabled, hot, state & 4);
    PaintEditButtonFace(canvas, lower, itemInfo, disabled, hot, state & 8);
    PaintSpinArrows(canvas, upper, lower, arrow);
}

void TppWKVOfficeXPTheme::PaintDock(TCanvas&, const TRect&, const TRect&, int32_t) {}

int32_t TppWKVOfficeXPTheme::CaptionHeight() const { return GetSystemMetrics(SM_CYSMCAPTION); }

// r is passed by value because FrameRectColor moves it inside the frame, and the caller's
// rectangle must not shrink along with it.
void TppWKVOfficeXPTheme::PaintCloseButton(TCanvas& canvas, TRect r, TBtnItemState state)
{
    const auto& colors = Colors().BtnItemColors[state];
    FrameRectColor(canvas, r, colors[ipFrame], true);
    FillRectColor(canvas, r, colors[ipBody]);
    DrawMarkCentered(canvas, r, 8, colors[ipText], CloseCrossBits, 7);
}

void TppWKVOfficeXPTheme::PaintDockPanelNCArea(TCanvas& canvas, TRect& r, const TppWKVDockPanelInfo& info)
{
    const int32_t s = CaptionHeight();
    const TColor e = info.EffectiveColor;
    const int32_t y = ColorLuminance(SystemColor(clBtnFace));
    // Worked out before the frame calls shrink r. For a vertical panel of 100 by 50 it is (98, 1),
    // the top right pixel of the second ring; otherwise it is the bottom left one. Together with
    // the top left pixel it marks the two corners on the caption side.
    const TPoint second(info.IsVertical ? r.Right - 2 : r.Left + 1, info.IsVertical ? r.Top + 1 : r.Bottom - 2);
    // With a very dark or very light button face, or few colours, a solid face-coloured ring is
    // replaced by a halftone one. The luminance limits are 64 and 250, and below 64 the halftone
    // mixes in white instead of the shadow colour.
    if (WKVSharedState().LowColorDisplay || y < 64 || y > 250) {
        FrameRectColor(canvas, r, e, true);
        const TRect ring = r;
        FillHalftone(canvas, TRect(ring.Left, ring.Top, ring.Right, ring.Top + 1), e, y >= 64 ? SystemColor(clBtnShadow) : clWhite);
        FillHalftone(canvas, TRect(ring.Left, ring.Bottom - 1, ring.Right, ring.Bottom), e, y >= 64 ? SystemColor(clBtnShadow) : clWhite);
        FillHalftone(canvas, TRect(ring.Left, ring.Top, ring.Left + 1, ring.Bottom), e, y >= 64 ? SystemColor(clBtnShadow) : clWhite);
        FillHalftone(canvas, TRect(ring.Right - 1, ring.Top, ring.Right, ring.Bottom), e, y >= 64 ? SystemColor(clBtnShadow) : clWhite);
        canvas.SetPixel(ring.Left, ring.Top, ColorToRGB(e));
        canvas.SetPixel(second.X, second.Y, ColorToRGB(e));
        InflateRect(r, -1, -1);
        FrameRectColor(canvas, r, e, true);
    } else {
        FrameRectColor(canvas, r, SystemColor(clBtnFace), true);
        const TRect ring = r;
        FrameRectColor(canvas, r, e, true);
        // Setting these two pixels back to the outer ring's colour cuts the corners at the caption
        // end, which makes the border look rounded there.
        canvas.SetPixel(ring.Left, ring.Top, ColorToRGB(SystemColor(clBtnFace)));
        canvas.SetPixel(second.X, second.Y, ColorToRGB(SystemColor(clBtnFace)));
    }
    if (!info.ShowCaption)
        return;
    TRect strip = r;
    if (info.IsVertical) {
        // The caption takes one pixel less than the system height, and the line below it uses the
        // remaining one. The min keeps the strip inside a panel smaller than its caption.
        strip.Bottom = std::min(strip.Bottom, strip.Top + s - 1);
        DrawLineColor(canvas, strip.Left, strip.Bottom, strip.Right, strip.Bottom, e);
    } else {
        strip.Right = std::min(strip.Right, strip.Left + s - 1);
        DrawLineColor(canvas, strip.Right, strip.Top, strip.Right, strip.Bottom, e);
    }
    FillRectColor(canvas, strip, SystemColor(clBtnFace));
    if (info.CloseButtonState & CDBS_VISIBLE) {
        TRect button = strip;
        if (info.IsVertical) {
            // The button is a square of s - 1 at the end of the strip, and the strip is then cut
            // short so the text stops before it. The max keeps the button inside a very narrow
            // panel.
            button.Left = std::max(strip.Left, strip.Right - (s - 1));
            strip.Right = button.Left;
        } else {
            button.Top = std::max(strip.Top, strip.Bottom - (s - 1));
            strip.Bottom = button.Top;
        }
        const int32_t state = info.CloseButtonState;
        PaintCloseButton(canvas, button, state & CDBS_PRESSED ? bisPressed : state & CDBS_HOT ? bisHot : bisNormal);
    }
    canvas.SetFont(SmallCaptionFont());
    canvas.GetBrush()->SetStyle(bsClear);
    // DT_NOPREFIX shows an ampersand in the caption as it is, where the default would underline
    // the next letter.
    const uint32_t format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    if (info.IsVertical) {
        TRect text(strip.Left + 4, strip.Top, strip.Right - 4, strip.Bottom);
        DrawText(canvas, info.Caption, text, format);
    } else
        DrawRotatedText(canvas, info.Caption, TRect(strip.Left, strip.Top + 4, strip.Right, strip.Bottom - 4), format);
    canvas.GetBrush()->SetStyle(bsSolid);
}

void TppWKVOfficeXPTheme::PaintDropDownArrow(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    PaintOfficeDropDownArrow(canvas, aRect, itemInfo.IsVertical, ItemPartColor(itemInfo, ipText));
}

// Paints the parts of a floating window's border that RedrawPart names: ring, caption and close
// button. Each is tested separately, so a change of the button state need not repaint the rest.
void TppWKVOfficeXPTheme::PaintFloatingBorder(TCanvas& canvas, const TRect& aRect, const TppWKVWindowInfo& info)
{
    const TWinFrameState frameState = info.Active ? wfsActive : wfsInactive;
    const bool panel = (info.ViewType & VIEW_DOCK_PANEL) != 0;
    const auto& border = (panel ? Colors().PnlFrameColors : Colors().WinFrameColors)[frameState];
    // The brush colour set by the caller serves as the outline and line colour. It is read here
    // because the fills and text below change the brush.
    const TColor w = canvas.GetBrush()->GetColor();
    const TPoint b = info.FloatingBorderSize;
    const TRect inner(aRect.Left + b.X, aRect.Top + b.Y, aRect.Right - b.X, aRect.Bottom - b.Y);
    if (info.RedrawPart & WRP_BORDER)
        PaintFloatingRing(canvas, aRect, inner, border[wfpBorder], w, panel);
    if (!info.ShowCaption)
        return;
    const auto& caption = (IsViewOfKind(info.ViewType, VIEW_TOOLBAR) ? Colors().WinFrameColors
                                                                      : Colors().PnlFrameColors)[frameState];
    const int32_t h = CaptionHeight() - 1;
    // The strip is one pixel lower than the system caption, leaving room for the separating line
    // drawn along its bottom edge.
    const TRect strip = Bounds(inner.Left, inner.Top, info.ClientWidth, h);
    const bool closeShown = (info.CloseButtonState & CDBS_VISIBLE) != 0;
    if (info.RedrawPart & WRP_CAPTION) {
        DrawLineColor(canvas, strip.Left, strip.Bottom, strip.Right, strip.Bottom, w);
        TRect text = strip;
        // When the button is redrawn in the same call its square is left out of the caption, as
        // the code further down fills it.
        if (closeShown && (info.RedrawPart & WRP_CLOSEBTN))
            text.Right -= h;
        FillRectColor(canvas, text, caption[wfpCaption]);
        InflateRect(text, -2, 0);
        canvas.SetFont(SmallCaptionFont());
        canvas.GetFont()->SetColor(caption[wfpCaptionText]);
        canvas.GetBrush()->SetStyle(bsClear);
        DrawText(canvas, info.Caption, text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        canvas.GetBrush()->SetStyle(bsSolid);
    }
    if (!closeShown || !(info.RedrawPart & WRP_CLOSEBTN))
        return;
    TRect button(strip.Right - h, strip.Top, strip.Right, strip.Bottom);
    DrawLineColor(canvas, button.Left - 1, button.Bottom, button.Right, button.Bottom, w);
    FillRectColor(canvas, button, caption[wfpCaption]);
    const int32_t state = info.CloseButtonState;
    // An inactive window shows its button in the disabled colours, whatever the pressed and hot
    // bits say.
    const TBtnItemState btnState = !info.Active              ? bisDisabled
                                   : state & CDBS_PRESSED ? bisPressed
                                   : state & CDBS_HOT     ? bisHot
                                                          : bisNormal;
    const auto& colors = Colors().BtnItemColors[btnState];
    FrameRectColor(canvas, button, colors[ipFrame], true);
    // The result tells whether a body was painted. Without one the glyph stands on the caption
    // itself and takes the caption's text colour, which was chosen to contrast with it.
    const bool filled = FillRectColor(canvas, button, colors[ipBody]);
    // The list is null while no glyphs are held, and the button then stays without its cross.
    if (TCustomImageList* glyphs = ThemeGlyphs())
        DrawGlyphColored(canvas, (button.Left + button.Right - glyphs->GetWidth() + 1) / 2,
                         (button.Top + button.Bottom - glyphs->GetHeight()) / 2,
                         filled ? colors[ipText] : caption[wfpCaptionText], 0, glyphs);
}

void TppWKVOfficeXPTheme::PaintFrame(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    // A copy is needed because FrameRectColor shrinks the rectangle so that the fill stays inside
    // the frame.
    TRect r = aRect;
    FrameRectColor(canvas, r, ItemPartColor(itemInfo, ipFrame), true);
    FillRectColor(canvas, r, ItemPartColor(itemInfo, ipBody));
}

void TppWKVOfficeXPTheme::PaintImage(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo,
                                     TCustomImageList* imageList, int32_t imageIndex)
{
    PaintThemeImage(canvas, aRect, itemInfo, imageList, imageIndex);
}

// Picks one of four renderings: one colour for a disabled item, raised with a shadow for a hovered
// one, plain for a selected or pressed one, and faded for an idle one. Darkness is judged first,
// since three of these depend on it.
void TppWKVOfficeXPTheme::PaintThemeImage(TCanvas& canvas, const TRect& r, const TppWKVItemInfo& itemInfo,
                                          TCustomImageList* imageList, int32_t imageIndex)
{
    const bool dark = LuminanceBelow(GetItemImageBackground(itemInfo), 64);
    if (!itemInfo.Enabled) {
        DrawImageMonochrome(canvas, r, imageList, Colors().BtnItemColors[bisDisabled][ipText], imageIndex);
        return;
    }
    if (itemInfo.Selected || itemInfo.Pushed || IsHovered(itemInfo)) {
        // A pushed item whose popup is open still counts as raised. The shadow goes one pixel down
        // and right and the image one pixel up and left, so they lie two pixels apart; the shadow
        // has to be drawn first.
        if (!itemInfo.Selected && (!itemInfo.Pushed || itemInfo.IsPopupParent)) {
            TRect shadow = r;
            OffsetRect(shadow, 1, 1);
            DrawImageSilhouette(canvas, shadow, imageList, Colors().IconShadowColor, imageIndex);
            TRect lifted = r;
            OffsetRect(lifted, -1, -1);
            DrawImageForBackground(canvas, lifted, imageList, dark, imageIndex);
            return;
        }
        DrawImageForBackground(canvas, r, imageList, dark, imageIndex);
        return;
    }
    // Fading mixes the image with the window colour. On a dark background, a white button face or
    // few colours the image is drawn unfaded instead.
    if (!dark && !WKVSharedState().WhiteButtonFace && !WKVSharedState().LowColorDisplay)
        DrawImageFaded(canvas, r, imageList, 178, SystemColor(clWindow), imageIndex);
    else
        DrawImageForBackground(canvas, r, imageList, dark, imageIndex);
}

void TppWKVOfficeXPTheme::PaintMDIButton(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo,
                                         uint32_t buttonKind)
{
    PaintButton(canvas, aRect, itemInfo);
    PaintMDIGlyph(canvas, aRect, buttonKind, ItemPartColor(itemInfo, ipText));
}

void TppWKVOfficeXPTheme::PaintMenuItemFrame(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    TRect r = aRect;
    // In a menu the image column is filled first, PopupMargin + 2 wide, and the item frame then
    // goes over it, one pixel in from each side. A toolbox popup has no such column and frames the
    // full rectangle.
    if (!IsViewOfKind(itemInfo.ViewType, VIEW_POPUP_TOOLBOX)) {
        if (FillsImageColumn())
            FillRectColor(canvas, TRect(aRect.Left, aRect.Top, aRect.Left + itemInfo.PopupMargin + 2, aRect.Bottom),
                          Colors().ToolbarColor);
        InflateRect(r, -1, 0);
    }
    PaintFrame(canvas, r, itemInfo);
}

void TppWKVOfficeXPTheme::PaintMenuItem(TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo)
{
    const int32_t c = GetSystemMetrics(SM_CXMENUCHECK);
    PaintMenuItemFrame(canvas, aRect, itemInfo);
    const TColor t = ItemPartColor(itemInfo, ipText);
    if (itemInfo.ItemOptions & ITEM_COMBO) {
        // The dividing line before the arrow follows the frame colour under the mouse, the
        // separator colour when merely enabled, and the text colour when disabled. Keyboard hover
        // does not change it.
        const TColor line = itemInfo.HoverKind == hkMouseHover ? ItemPartColor(itemInfo, ipFrame)
                            : itemInfo.Enabled                  ? Colors().PopupSeparatorColor
                                                                : t;
        const int32_t x = aRect.Right - c - 1;
        DrawLineColor(canvas, x, aRect.Top + 1, x, aRect.Bottom - 1, line);
    }
    if (itemInfo.ItemOptions & ITEM_SUBMENU) {
        const int32_t x = aRect.Right - c * 2 / 3 - 1, y = aRect.Bottom / 2;
        FillTriangle(canvas, {x, y - 3}, {x, y + 3}, {x + 3, y}, t);
    }
    if (itemInfo.Enabled && itemInfo.Selected) {
        // For Left 0 and a PopupMargin of 20 the cell runs from 1 to 21 and the box from 2 to 20.
        // It comes after the item frame, which would otherwise cover it; the tick itself is not
        // drawn here.
        TRect box(aRect.Left + 1, aRect.Top, aRect.Left + 1 + itemInfo.PopupMargin, aRect.Bottom);
        InflateRect(box, -1, -1);
        FrameRectColor(canvas, box, ButtonPartColor(itemInfo, ipFrame), true);
        FillRectColor(canvas, box, ButtonPartColor(itemInfo, ipBody));
    }
}

void TppWKVOfficeXPTheme::PageScrollArrow(TCanvas& canvas, const TRect& inner, int32_t buttonType, TColor color)
{
    PaintPageScrollArrow(canvas, inner, buttonType, color);
}

void TppWKVOfficeXPTheme::PaintPageScrollButton(TCanvas& canvas, const TRect& aRect, int32_t buttonType, bool hot)
{
    const auto& colors = Colors().BtnItemColors[hot ? bisHot : bisNormal];
    TRect r = aRect;
    // The idle state falls back to system colours because the normal button row has neither frame
    // nor body.
    FrameRectColor(canvas, r, hot ? colors[ipFrame] : SystemColor(clBtnShadow), true);
    FillRectColor(canvas, r, hot ? colors[ipBody] : SystemColor(clBtnFace));
    PageScrollArrow(canvas, r, buttonType, colors[ipText]);
}

void TppWKVOfficeXPTheme::PaintPopupNCArea(TCanvas& canvas, TRect& r, const TppWKVPopupInfo& popupInfo)
{
    FrameRectColor(canvas, r, Colors().PopupFrameColor, true);
    FillRectColor(canvas, r, Colors().PopupColor);
    // r now lies inside the frame, which is what the joint measures against. Widening by 1 takes
    // the frame columns in, so a parent flush with the popup's outer edge is joined over its full
    // width.
    PaintPopupJoint(canvas, r, popupInfo.ParentRect, 1, Colors().ToolbarColor);
}

void TppWKVOfficeXPTheme::PaintSeparator(TCanvas& canvas, TRect& aRect, TppWKVItemInfo& itemInfo, bool horizontal,
                                         bool)
{
    if (!horizontal) {
        if (itemInfo.Enabled) {
            const int32_t x = (aRect.Left + aRect.Right) / 2;
            DrawLineColor(canvas, x, aRect.Top, x, aRect.Bottom, Colors().ToolbarSeparatorColor);
        }
        return;
    }
    int32_t left = aRect.Left;
    TColor color = Colors().ToolbarSeparatorColor;
    if (!(itemInfo.ItemOptions & ITEM_TOOLBAR_STYLE) && !IsViewOfKind(itemInfo.ViewType, VIEW_POPUP_TOOLBOX)) {
        // The image column is filled even for a disabled separator, so it runs on without a gap
        // between the items.
        if (FillsImageColumn())
            FillRectColor(canvas, TRect(aRect.Left, aRect.Top, aRect.Left + itemInfo.PopupMargin + 2, aRect.Bottom),
                          Colors().ToolbarColor);
        // With a PopupMargin of 20 the line starts at 29, past the 22 pixel column and roughly
        // level with the captions.
        left = aRect.Left + itemInfo.PopupMargin + 9;
        color = Colors().PopupSeparatorColor;
    }
    if (itemInfo.Enabled) {
        const int32_t y = (aRect.Top + aRect.Bottom) / 2;
        DrawLineColor(canvas, left, y, aRect.Right, y, color);
    }
}

void TppWKVOfficeXPTheme::PaintToolbarNCArea(TCanvas& canvas, TRect& r, const TppWKVToolbarInfo& info)
{
    TRect work(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    if (info.BorderStyle == bsSingle) {
        const int32_t y = ColorLuminance(SystemColor(clBtnFace));
        const TColor brush = canvas.GetBrush()->GetColor();
        // A solid border needs a face of medium brightness, 50 to 254, and enough colours; a menu
        // bar gets it in any case. Otherwise four halftone edges in the toolbar and disabled text
        // colours set the bar off.
        if ((!WKVSharedState().LowColorDisplay && y >= 50 && y <= 254) ||
            IsViewOfKind(info.ViewType, VIEW_MENU_BAR)) {
            const TRect o = work;
            // Eight points describe the rectangle without its four corner pixels, which gives the
            // bar slightly rounded corners.
            PolygonColor(canvas,
                         {{o.Left + 1, o.Top}, {o.Right - 2, o.Top}, {o.Right - 1, o.Top + 1}, {o.Right - 1, o.Bottom - 2},
                          {o.Right - 2, o.Bottom - 1}, {o.Left + 1, o.Bottom - 1}, {o.Left, o.Bottom - 2},
                          {o.Left, o.Top + 1}},
                         brush, brush);
            work = TRect(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2);
        } else {
            const TColor dim = Colors().BtnItemColors[bisDisabled][ipText];
            FillHalftone(canvas, TRect(r.Left + 1, r.Top, r.Right - 1, r.Top + 1), Colors().ToolbarColor, dim);
            FillHalftone(canvas, TRect(r.Left + 1, r.Bottom - 1, r.Right - 1, r.Bottom), Colors().ToolbarColor, dim);
            FillHalftone(canvas, TRect(r.Left, r.Top + 1, r.Left + 1, r.Bottom - 1), Colors().ToolbarColor, dim);
            FillHalftone(canvas, TRect(r.Right - 1, r.Top + 1, r.Right, r.Bottom - 1), Colors().ToolbarColor, dim);
            FillRectColor(canvas, work, brush);
        }
    }
    InflateRect(work, -1, -1);
    if (!info.AllowDrag)
        return;
    const int32_t size = GetDragHandleSize(info);
    const bool closeShown = (info.CloseButtonState & CDBS_VISIBLE) != 0;
    if (info.DragHandleStyle != 1) {
        // Style 0 has dashes 3 long starting 2 pixels in; the others have dashes of 1 starting 1
        // pixel in. With a close button both move to 5, in line with the button. Style 1 has no
        // grip at all.
        const int32_t offset = closeShown ? 5 : info.DragHandleStyle == 0 ? 2 : 1;
        const int32_t bandWidth = info.DragHandleStyle == 0 ? 3 : 1;
        if (!info.IsVertical) {
            const int32_t x = work.Left + offset;
            const int32_t top = work.Top + (closeShown ? size - 2 : 0);
            // Every second row gets a dash, with 3 rows free at each end: with top at 3 and the
            // bottom at 23 they lie on rows 6, 8 and so on up to 18.
            for (int32_t y = top + 3; y < work.Bottom - 3; y += 2)
                DrawLineColor(canvas, x, y, x + bandWidth, y, Colors().DragHandleColor);
        } else {
            const int32_t y = work.Top + offset;
            // On a vertical bar the close button sits at the right end, so the grip gives way
            // there; on a horizontal one it sits on top and the grip starts lower.
            const int32_t right = work.Right - (closeShown ? size - 2 : 0);
            for (int32_t x = work.Left + 3; x < right - 3; x += 2)
                DrawLineColor(canvas, x, y, x, y + bandWidth, Colors().DragHandleColor);
        }
    }
    if (closeShown) {
        const TRect button = info.IsVertical ? TRect(work.Right - (size - 1), work.Top, work.Right, work.Top + size - 1)
                                             : TRect(work.Left, work.Top, work.Left + size - 1, work.Top + size - 1);
        const int32_t state = info.CloseButtonState;
        PaintCloseButton(canvas, button, state & CDBS_PRESSED ? bisPressed : state & CDBS_HOT ? bisHot : bisNormal);
    }
}

void TppWKVOfficeXPTheme::PaintFrameControl(TCanvas& canvas, TRect& r, int32_t kind, int32_t state, void*)
{
    if (kind != 1 && kind != 2)
        return;
    const auto& colors = Colors().BtnItemColors;
    // State bits: 1 checked, 2 mixed, 4 disabled, 8 hot, 16 pushed. The choices below test
    // disabled first, then pushed, then hot, so a state of 25 is drawn as pushed and checked.
    const bool checked = state & 1, mixed = state & 2, disabled = state & 4, hot = state & 8, pushed = state & 16;
    const TColor frame = disabled ? SystemColor(clBtnShadow)
                         : pushed ? colors[bisPressed][ipFrame]
                         : hot    ? colors[bisHot][ipFrame]
                                  : SystemColor(clBtnShadow);
    const TColor fill = disabled ? clNone : pushed ? colors[bisPressed][ipBody] : hot ? colors[bisHot][ipBody] : clNone;
    const TColor mark = disabled ? colors[bisDisabled][ipText]
                        : pushed ? colors[bisPressed][ipText]
                        : mixed  ? SystemColor(clBtnShadow)
                        : hot    ? colors[bisHot][ipText]
                                 : colors[bisNormal][ipText];
    // A mixed check box shows its tick although it is not checked; a mixed radio button shows no
    // dot for that. The halftone fill gives way as soon as the control is disabled, hot or pushed,
    // since those states have looks of their own.
    PaintFlatFrameControl(canvas, r, kind, checked || (kind == 1 && mixed), frame, fill,
                          !disabled && mixed && !pushed && !hot, mark);
}

// Part 0 is the bar's background, 1 and 2 are panel frames, and 3 is the size grip in the bottom
// right corner. Another part draws nothing.
void TppWKVOfficeXPTheme::PaintStatusBar(TCanvas& canvas, TRect& r, int32_t part)
{
    switch (part) {
    case 0:
        FillRectColor(canvas, r, StatusBarBackground());
        break;
    case 1:
    case 2: {
        TRect panel = r;
        // Part 1 ends two pixels early, which leaves a gap before the next panel; part 2 uses its
        // full width.
        if (part == 1)
            panel.Right -= 2;
        FrameRectColor(canvas, panel, Colors().StatusPanelFrameColor, false);
        break;
    }
    case 3: {
        const int32_t s = std::min(r.Width(), r.Height());
        const TColor face = SystemColor(clBtnFace), shadow = SystemColor(clBtnShadow),
                     light = SystemColor(clBtnHighlight);
        int32_t n = 0;
        // Each call draws one diagonal across the bottom right corner and moves the next one a
        // pixel further out, so the order of the calls is the order of the stripes.
        auto line = [&](TColor color) {
            DrawLineColor(canvas, r.Right - n - 1, r.Bottom - 1, r.Right, r.Bottom - n - 2, color);
            ++n;
        };
        for (int32_t group = 0; group < 3; ++group) {
            // The stripes per group depend on the space: 4 from 15 pixels on, 3 from 9 on and 2
            // below that, so the three groups make 12, 9 or 6 diagonals.
            if (s >= 15) {
                line(face);
                line(shadow);
            } else if (s >= 12)
                line(shadow);
            else if (s >= 9)
                line(face);
            line(shadow);
            line(light);
        }
        break;
    }
    default:
        break;
    }
}

int32_t TppWKVOfficeXPTheme::GetIntegerMetrics(int32_t index) { return OfficeIntegerMetric(index); }

bool TppWKVOfficeXPTheme::GetBooleanMetrics(int32_t index)
{
    // Any index not named here is answered with false.
    return index == TMB_OFFICEXPPOPUPALIGNMENT || index == TMB_EDITMENUFULLSELECT ||
           index == TMB_SOLIDTOOLBARCLIENTAREA;
}
