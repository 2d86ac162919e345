/*
 * Paints toolbars, menus, docks, edit fields and window frames in a brushed-metal look.
 * SetupColorCache, run by the constructor, derives the palette from fixed greys and the system
 * colours, and the paint methods read it, mostly through ButtonPartColor and ItemPartColor. In
 * that palette clNone marks a part that isn't painted, so code that shades or mixes a colour first
 * puts a real one in its place. The free functions draw rounded frames, grip dots, caption
 * gradients and crosses. Metal areas go through FillMetal, which holds recently composed tiles for
 * reuse.
 */
#include "report/themes/ppWKVAluminumTheme.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Dib.h"
#include "platform/graphics/TextDraw.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/SystemMetrics.h"
#include "report/toolbar/ppWKDCommon.h"
#include "report/toolbar/ppWKVUtils.h"

#include <algorithm>
#include <cstdlib>
#include <deque>

namespace {

// The metal itself is built from these greys, so it keeps its tone under different system colour
// schemes, while the accents follow clHighlight.
constexpr TColor Grey159 = RGB(159, 159, 159), Grey199 = RGB(199, 199, 199), Grey223 = RGB(223, 223, 223),
                 Grey63 = RGB(63, 63, 63);
constexpr uint8_t EmbossedCross[6] = {0xC6, 0x6C, 0x38, 0x38, 0x6C, 0xC6};

TColor Blend(TColor a, TColor b, int32_t w)
{
    return BlendColorsPercent(a, b, w);
}

// EnsureColorContrast adjusts the colour it is handed. Working on a by-value copy turns that into
// a result which can be nested in the rows of SetupColorCache and leaves the caller's colour as it
// was.
TColor Contrast(TColor color, TColor background, int32_t threshold)
{
    EnsureColorContrast(color, background, threshold);
    return color;
}

TColor Plus(TColor color, int32_t d)
{
    return OffsetColor(color, d);
}

// Blends the pixel (X, Y) towards Color, or sets it to Color mixed with the
// background when there is one.
void CornerPixel(TCanvas& canvas, int32_t x, int32_t y, TColor color, int32_t alpha, TColor background,
                 int32_t mix)
{
    // Each call uses one of the two strengths: alpha when the pixel is blended with what is
    // already on the canvas, mix when the background is given. In the second case the result
    // doesn't depend on what was painted there before.
    if (background == clNone)
        BlendPixel(canvas, x, y, color, alpha);
    else
        canvas.SetPixel(x, y, WeightedColorMix(color, background, mix));
}

const TppWKVSharedState& Shared()
{
    return WKVSharedState();
}

} // namespace

// ---------------------------------------------------------------------------
// Drawing routines

void RoundFrame(TCanvas& canvas, const TRect& rect, int32_t tl, int32_t tr, int32_t br, int32_t bl,
                TColor color)
{
    if (color == clNone || rect.IsEmpty())
        return;
    // r and b are the last column and row inside the rectangle, and the far end of each line is
    // passed one past its last pixel. With Left 0, Right 10 and radii of 2, r is 9 and the top
    // line goes from 2 to 8, covering 2 to 7; the corners fill in 0, 1, 8 and 9.
    const int32_t l = rect.Left, t = rect.Top, r = rect.Right - 1, b = rect.Bottom - 1;
    DrawLineColor(canvas, l + tl, t, r - tr + 1, t, color);
    DrawLineColor(canvas, l + bl, b, r - br + 1, b, color);
    DrawLineColor(canvas, l, t + tl, l, b - bl + 1, color);
    DrawLineColor(canvas, r, t + tr, r, b - br + 1, color);
    struct TCornerPixel {
        int32_t I, J, Alpha;
    };
    // Indexed by radius: the offsets of a corner's pixels, counted inwards from the corner, and
    // how strongly each takes the frame colour. Radius 0 has no entries because the two straight
    // lines already meet in the corner.
    static const std::vector<TCornerPixel> Corners[4] = {
        {},
        {{0, 0, 63}, {1, 1, 63}},
        {{0, 0, 31}, {1, 0, 127}, {0, 1, 127}, {1, 1, 159}},
        {{0, 0, 0}, {1, 0, 47}, {0, 1, 47}, {2, 0, 143}, {0, 2, 143}, {1, 1, 175}, {2, 1, 63}, {1, 2, 63}},
    };
    // x and y are the corner pixel, and dx and dy point from it into the rectangle, so one table
    // serves the four corners. At the bottom right, (-1, -1) turns the entry {1, 0} into the pixel
    // left of the corner.
    auto corner = [&](int32_t radius, int32_t x, int32_t y, int32_t dx, int32_t dy) {
        // Radii belong in 0 to 3. The lines above are shortened by the full radius, while the
        // table has nothing larger than 3, so a bigger value would leave gaps beside the corner.
        for (const TCornerPixel& p : Corners[std::clamp(radius, 0, 3)])
            BlendPixel(canvas, x + dx * p.I, y + dy * p.J, color, p.Alpha);
    };
    corner(tl, l, t, 1, 1);
    corner(tr, r, t, -1, 1);
    corner(br, r, b, -1, -1);
    corner(bl, l, b, 1, -1);
}

void RoundFill(TCanvas& canvas, const TRect& rect, int32_t tl, int32_t tr, int32_t br, int32_t bl,
               TColor color)
{
    if (color == clNone || rect.IsEmpty())
        return;
    const int32_t l = rect.Left, t = rect.Top, r = rect.Right - 1, b = rect.Bottom - 1;
    // An octagon whose points lie on the last pixels inside the rectangle; a radius of 0 makes the
    // two points of its corner coincide. Callers fill first and then draw RoundFrame with the same
    // radii, whose blended pixels soften the slanted corners.
    PolygonColor(canvas,
                 {{l + tl, t},
                  {r - tr, t},
                  {r, t + tr},
                  {r, b - br},
                  {r - br, b},
                  {l + bl, b},
                  {l, b - bl},
                  {l, t + tl}},
                 color, color);
}

void RoundFrame3D(TCanvas& canvas, const TRect& rect, int32_t tl, int32_t tr, int32_t br, int32_t bl,
                  TColor background, TColor dark, TColor light)
{
    // Below two pixels there is no room for a light and a dark edge side by side. Unlike
    // RoundFrame, this function doesn't test its edge colours for clNone, so callers pass real
    // ones.
    if (rect.Width() < 2 || rect.Height() < 2)
        return;
    const int32_t l = rect.Left, t = rect.Top, r = rect.Right - 1, b = rect.Bottom - 1;
    // Light falls on the top and left edges, which makes the frame look raised. Callers that want
    // it sunken pass the two colours the other way round.
    DrawLineColor(canvas, l + tl, t, r - tr + 1, t, light);
    DrawLineColor(canvas, l, t + tl, l, b - bl + 1, light);
    DrawLineColor(canvas, l + bl, b, r - br + 1, b, dark);
    DrawLineColor(canvas, r, t + tr, r, b - br + 1, dark);
    // Top-left and bottom-right round off their own edge colour.
    auto round = [&](int32_t radius, int32_t x, int32_t y, int32_t dx, int32_t dy, TColor color) {
        // Radii here are 0 to 2, one less than RoundFrame takes. For 0 the straight lines have
        // already drawn the corner; for a larger radius the lines would stop short and nothing
        // would fill the gap.
        if (radius == 1) {
            CornerPixel(canvas, x, y, color, 63, background, 127);
            BlendPixel(canvas, x + dx, y + dy, color, 63);
        } else if (radius == 2) {
            CornerPixel(canvas, x, y, color, 31, background, 31);
            CornerPixel(canvas, x + dx, y, color, 143, background, 175);
            CornerPixel(canvas, x, y + dy, color, 143, background, 175);
            BlendPixel(canvas, x + dx, y + dy, color, 207);
        }
    };
    // Top-right and bottom-left join a light edge to a dark one.
    const TColor half = WeightedColorMix(light, dark, 128);
    // lightAlongX tells which arm of the corner continues the light edge: at the top right it is
    // the horizontal one, at the bottom left the vertical one. With radius 2 that arm's pixel is
    // mixed with weight 191 towards light and the other with 63, so the edge turns gradually.
    // Without a background, radius 2 leaves these pixels untouched.
    auto join = [&](int32_t radius, int32_t x, int32_t y, int32_t dx, int32_t dy, bool lightAlongX) {
        if (radius == 1) {
            CornerPixel(canvas, x, y, dark, 63, background, 63);
            if (background != clNone)
                canvas.SetPixel(x, y, WeightedColorMix(half, background, 63));
            BlendPixel(canvas, x, y, half, 63);
        } else if (radius == 2 && background != clNone) {
            canvas.SetPixel(x, y, ColorToRGB(background));
            const TColor alongX = WeightedColorMix(light, dark, lightAlongX ? 191 : 63);
            const TColor alongY = WeightedColorMix(light, dark, lightAlongX ? 63 : 191);
            canvas.SetPixel(x + dx, y, WeightedColorMix(background, alongX, 128));
            canvas.SetPixel(x, y + dy, WeightedColorMix(background, alongY, 128));
        }
    };
    round(tl, l, t, 1, 1, light);
    join(tr, r, t, -1, 1, true);
    round(br, r, b, -1, -1, dark);
    join(bl, l, b, 1, -1, false);
}

void DrawMetalGripDots(TCanvas& canvas, const TRect& rect, TColor color, int32_t inset)
{
    TRect r = rect;
    InflateRect(r, -inset, -inset);
    const int32_t w = r.Width(), h = r.Height();
    if (w < 2 || h < 2 || color == clNone)
        return;
    // Cuts the size down to whole cells of four pixels plus two. A width of 11 gives (9 & ~3) + 2
    // = 10, with dots starting at 0, 4 and 8. A width of 10 also gives 10, but the dot at 8 would
    // need column 10, so two dots are drawn.
    const int32_t aw = ((w - 2) & ~3) + 2, ah = ((h - 2) & ~3) + 2;
    const int32_t left = r.Left + (w - aw) / 2, top = r.Top + (h - ah) / 2;
    // Darkest for the middle, darker than the metal for the pixels above and to the left, lighter
    // for those below and to the right, so that a dot reads as a hole. The top right and bottom
    // left pixels of the three by three block keep the metal.
    const TColor shades[5] = {NearestOffsetColor(color, -96), NearestOffsetColor(color, -24),
                              NearestOffsetColor(color, -32), NearestOffsetColor(color, 24),
                              NearestOffsetColor(color, 18)};
    // A dot takes three pixels of its cell: the last one of an area that
    // ends on a part cell is left out rather than spill over R.
    for (int32_t y = top; y < top + ah && y + 2 < r.Bottom; y += 4)
        for (int32_t x = left; x < left + aw && x + 2 < r.Right; x += 4) {
            canvas.SetPixel(x + 1, y + 1, shades[0]);
            canvas.SetPixel(x, y, shades[1]);
            canvas.SetPixel(x, y + 1, shades[2]);
            canvas.SetPixel(x + 1, y, shades[2]);
            canvas.SetPixel(x + 2, y + 1, shades[3]);
            canvas.SetPixel(x + 1, y + 2, shades[3]);
            canvas.SetPixel(x + 2, y + 2, shades[4]);
        }
}

// A bright band that fades to the plain colour over the first third, then a slight darkening over
// the rest. A height of 17 splits into 5 and 12 rows. Both parts have the plain colour where they
// meet, so no step shows. Below 3 pixels the first part is empty and the second covers the whole
// area.
void MetalCaptionGradient(TCanvas& canvas, const TRect& r, TColor color, bool vertical)
{
    if (r.IsEmpty() || color == clNone)
        return;
    TRect first = r, rest = r;
    if (vertical)
        first.Bottom = rest.Top = r.Top + r.Height() / 3;
    else
        first.Right = rest.Left = r.Left + r.Width() / 3;
    const int32_t direction = vertical ? 1 : 0;
    FillGradientRect(canvas, first, Plus(color, 24), direction, color);
    FillGradientRect(canvas, rest, color, direction, Plus(color, -8));
}

// Draws the cross three times for a relief: a lighter copy one pixel down and right, a darker one
// up and left, and the mark itself last so that it lies over both. The shift by -2 starts from the
// place already moved by +1 and so ends at -1. The colour is the ground the relief is shaded from
// and must not be clNone.
void DrawEmbossedCross(TCanvas& canvas, const TRect& r, TColor color, bool active)
{
    TRect moved = r;
    OffsetRect(moved, 1, 1);
    DrawMarkCentered(canvas, moved, 7, Plus(color, 24), EmbossedCross, 6);
    OffsetRect(moved, -2, -2);
    DrawMarkCentered(canvas, moved, 7, Plus(color, -32), EmbossedCross, 6);
    DrawMarkCentered(canvas, r, 7, active ? clBlack : Grey63, EmbossedCross, 6);
}

// ---------------------------------------------------------------------------
// TppWKVAluminumTheme

// The metal last composed, newest first.
struct TAluminumMetalTiles {
    // What the look of a tile depends on. The offset is part of it because two areas of equal size
    // show different pieces of the pattern when they lie at different distances from its origin.
    struct TKey {
        int32_t Width, Height, OffsetX, OffsetY, Strength;
        TColor Color;
        bool operator==(const TKey&) const = default;
    };
    // Together with MaxPixels this bounds the store: eight tiles of at most 1,048,576 pixels each.
    static constexpr size_t Capacity = 8;
    // Larger areas are filled directly rather than held.
    static constexpr int64_t MaxPixels = int64_t(1) << 20;
    std::deque<std::pair<TKey, TDib>> Tiles;

    // Finds the tile for the key or composes it. The reference is good until the next call, which
    // may move another tile into its place or drop it, so the caller has to copy from it at once.
    // The size isn't tested here; FillMetal lets through only areas that aren't empty and stay
    // within MaxPixels.
    const TDib& Get(const TKey& key)
    {
        const auto found =
            std::find_if(Tiles.begin(), Tiles.end(), [&key](const auto& tile) { return tile.first == key; });
        if (found != Tiles.end()) {
            // Rotating moves the tile found to the front and keeps the order of the others: A, B,
            // C, D with C found becomes C, A, B, D. The tile used longest ago therefore ends up at
            // the back, where it is the one dropped when the store is full.
            if (found != Tiles.begin())
                std::rotate(Tiles.begin(), found, found + 1);
            return Tiles.front().second;
        }
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf32bit);
        bitmap.SetSize(key.Width, key.Height);
        // Places the pattern's origin as seen from the tile's own corner. For an area starting at
        // 50 with the origin at 20 the offset is 30, so the origin lies at -30 in the tile; the
        // tile's first column is then 30 away from it, just as column 50 is on the canvas.
        const TPoint origin(-key.OffsetX, -key.OffsetY);
        const TRect area(0, 0, key.Width, key.Height);
        FillBrushedMetal(*bitmap.GetCanvas(), &origin, area, key.Strength, key.Color);
        if (Tiles.size() == Capacity)
            Tiles.pop_back();
        Tiles.emplace_front(key, bitmap.GetCanvas()->CopyToDib(area));
        return Tiles.front().second;
    }
};

TppWKVAluminumTheme::TppWKVAluminumTheme(const QString& aName)
    : TppWKVDefaultTheme(aName), FMetalTiles(std::make_unique<TAluminumMetalTiles>())
{
    SetupColorCache();
    // Paired with the release in the destructor. PaintMDIButton draws from the glyph list held in
    // between.
    AcquireThemeGlyphs();
}

TppWKVAluminumTheme::~TppWKVAluminumTheme()
{
    ReleaseThemeGlyphs();
}

void TppWKVAluminumTheme::FillMetal(TCanvas& canvas, const TPoint* origin, const TRect& rect, int32_t strength,
                                    TColor color)
{
    // An area outside the clip is dropped before a tile is composed for it, which would push out
    // one still in use. The test for an empty rectangle also ensures that the width and height
    // below are positive.
    if (color == clNone || rect.IsEmpty() || !canvas.RectVisible(rect))
        return;
    const TPoint org = origin ? *origin : TPoint(0, 0);
    // Taken in 64 bits because the difference of two 32-bit coordinates may not fit in 32.
    const int64_t offsetX = int64_t(rect.Left) - org.X, offsetY = int64_t(rect.Top) - org.Y;
    const int64_t width = int64_t(rect.Right) - rect.Left, height = int64_t(rect.Bottom) - rect.Top;
    constexpr int64_t reach = int64_t(1) << 30;
    // An area of 1024 by 1024 is exactly the limit and is still held; one column more is painted
    // straight to the canvas. Offsets are kept below 2^30 either way so that they, and their
    // negated values in Get, fit the key's 32-bit fields.
    if (width * height > TAluminumMetalTiles::MaxPixels || std::abs(offsetX) >= reach || std::abs(offsetY) >= reach) {
        FillBrushedMetal(canvas, origin, rect, strength, color);
        return;
    }
    // The colour goes into the key as plain RGB. A system colour kept by its symbolic value would
    // go on finding the old tile after the user's colours had changed.
    const TAluminumMetalTiles::TKey key{int32_t(width),   int32_t(height), int32_t(offsetX),
                                        int32_t(offsetY), strength,        ColorToRGB(color)};
    canvas.BitBlt(rect.Left, rect.Top, key.Width, key.Height, FMetalTiles->Get(key), 0, 0, SRCCOPY);
}

// The order of the steps matters, since later colours are derived from earlier ones: PopupColor
// from DockColor, most contrasts from ToolbarColor or PopupColor, and the hot menu row is a copy
// of the hot button row. Rounding to display colours comes last, so the mixing above works with
// the exact values.
void TppWKVAluminumTheme::SetupColorCache()
{
    TppWKVAluminumColors& c = FColors;
    c.DefaultRoughness = 12;
    double hue = 0, saturation = 0, lightness = 0;
    ColorToHSL(clHighlight, hue, saturation, lightness);
    // Raises a dark highlight colour to a lightness of 0.4 and keeps its hue, so that the tints
    // mixed from it don't turn muddy: 0.25 becomes 0.4, while 0.6 stays.
    const TColor h = HSLToColor(hue, saturation, std::max(lightness, 0.4));
    c.DockColor = Plus(Grey223, -24);
    c.MenuBarColor = c.ToolbarColor = Grey223;
    c.StatusbarColor = Plus(Grey223, -16);
    c.PopupColor = c.DockPanelColor = Blend(c.DockColor, clWindow, 100);
    c.PopupFrameColor = Contrast(Blend(clBlack, Grey159, 20), c.PopupColor, 100);
    const TColor p = Blend(h, clWindow, 30), q = Blend(Grey159, clWindow, 90);
    const TColor border = Contrast(Blend(clBlack, Grey159, 15), c.ToolbarColor, 120);
    c.WinFrameColors[wfsActive] = {border, Grey159, Contrast(Grey223, Grey159, 180)};
    c.WinFrameColors[wfsInactive] = {border, Grey199, Contrast(q, Grey199, 120)};
    c.PnlFrameColors[wfsActive] = {Grey159, Grey199, clBlack};
    c.PnlFrameColors[wfsInactive] = {Grey159, Grey199, Contrast(q, Grey199, 120)};
    const TColor text = Contrast(clBlack, c.ToolbarColor, 180);
    // Worked out ahead of the table because it serves twice: as the body of bisSelectedHot, set
    // apart from the toolbar, and as the ground against which that row's text and frame get their
    // contrast. p does the same for the text of bisHot.
    const TColor s = Contrast(Blend(h, clWindow, 50), c.ToolbarColor, 30);
    // Each row holds body, text and frame in that order. A clNone body lets the toolbar's metal
    // show through, and a clNone frame leaves the button without an outline.
    c.BtnItemColors[bisNormal] = {clNone, text, clNone};
    c.BtnItemColors[bisDisabled] = {clNone, Contrast(Grey159, c.ToolbarColor, 80), clNone};
    c.BtnItemColors[bisSelected] = {Contrast(Blend(h, Blend(Grey199, clWindow, 50), 10), c.ToolbarColor, 5),
                                    text, clHighlight};
    c.BtnItemColors[bisPressed] = {Blend(h, clWindow, 50), clHighlightText, clHighlight};
    c.BtnItemColors[bisHot] = {p, Contrast(clMenuText, p, 180), Contrast(clHighlight, c.ToolbarColor, 100)};
    c.BtnItemColors[bisDisabledHot] = {p, q, clHighlight};
    c.BtnItemColors[bisSelectedHot] = {s, Contrast(clHighlightText, s, 180), Contrast(clHighlight, s, 100)};
    c.BtnItemColors[bisPopupParent] = {Blend(c.ToolbarColor, c.PopupColor, 50), text, c.PopupFrameColor};
    const TColor grayText = Blend(clGrayText, clWindow, 70);
    c.MenuItemColors[misNormal] = {clNone, Contrast(clWindowText, c.PopupColor, 180), clNone};
    c.MenuItemColors[misDisabled] = {clNone, Contrast(grayText, c.PopupColor, 80), clNone};
    c.MenuItemColors[misHot] = c.BtnItemColors[bisHot];
    c.MenuItemColors[misDisabledHot] = {c.PopupColor, grayText, clHighlight};
    c.SeparatorColor = Contrast(Grey159, c.ToolbarColor, 50);
    // clNone is a marker and has to survive. Rounded to a display colour it would become a real
    // one, and parts meant to stay unpainted would be filled.
    auto snap = [](TColor& color) {
        if (color != clNone)
            color = NearestColor(color);
    };
    for (TColor* color : {&c.MenuBarColor, &c.ToolbarColor, &c.PopupColor, &c.DockPanelColor,
                          &c.PopupFrameColor, &c.SeparatorColor})
        snap(*color);
    for (auto* table : {&c.WinFrameColors, &c.PnlFrameColors})
        for (auto& row : *table)
            for (TColor& color : row)
                snap(color);
    for (auto& row : c.MenuItemColors)
        for (TColor& color : row)
            snap(color);
    for (auto& row : c.BtnItemColors)
        for (TColor& color : row)
            snap(color);
}

// The colour of one part of an item taken as a button, even when the item belongs to a menu.
// PaintMenuItem depends on that for the box around the image, and PaintCheckMark for a mark that
// matches the box.
TColor TppWKVAluminumTheme::ButtonPartColor(const TppWKVItemInfo& itemInfo, TItemPart part)
{
    TColor color = FColors.BtnItemColors[ButtonStateOf(itemInfo)][part];
    // On an opaque toolbar a missing body becomes the toolbar's colour and a missing frame becomes
    // grey, so an idle button is still outlined. A selected one gets clWindowFrame whatever its
    // row says, while a hot, unselected one keeps the frame of its row.
    if (IsOpaqueToolbar(itemInfo.ViewType)) {
        if (part == ipBody && color == clNone)
            color = FColors.ToolbarColor;
        else if (part == ipFrame)
            color = itemInfo.Selected ? clWindowFrame : color == clNone ? Grey159 : color;
    }
    return color;
}

// Picks the menu table for menu items and the button table for the rest. Unlike ButtonPartColor it
// gives selected items on an opaque toolbar no special frame colour; there it replaces just the
// missing body and frame.
TColor TppWKVAluminumTheme::ItemPartColor(const TppWKVItemInfo& itemInfo, TItemPart part)
{
    if (IsMenuItem(itemInfo))
        return FColors.MenuItemColors[MenuStateOf(itemInfo)][part];
    TColor color = FColors.BtnItemColors[ButtonStateOf(itemInfo)][part];
    if (color == clNone && IsOpaqueToolbar(itemInfo.ViewType))
        color = part == ipBody ? FColors.ToolbarColor : part == ipFrame ? Grey159 : color;
    return color;
}

// No shift, because PaintImage gets its raised and pressed looks from extra copies drawn around an
// image that stays where it is.
TPoint TppWKVAluminumTheme::GetImageOffset(TCanvas&, const TppWKVItemInfo&, TCustomImageList*)
{
    return {};
}

// The colour seen behind an item: a body of clNone isn't painted, so the view's own colour stands
// in for it.
TColor TppWKVAluminumTheme::GetItemColor(const TppWKVItemInfo& itemInfo)
{
    const TColor color = ItemPartColor(itemInfo, ipBody);
    return color == clNone ? GetViewColor(itemInfo.ViewType) : color;
}

TColor TppWKVAluminumTheme::GetItemTextColor(const TppWKVItemInfo& itemInfo)
{
    return ItemPartColor(itemInfo, ipText);
}

// Asks for the button body, since the image of a menu item sits in a box painted by PaintButton.
// PaintImage uses the answer to tell a dark ground from a light one.
TColor TppWKVAluminumTheme::GetItemImageBackground(const TppWKVItemInfo& itemInfo)
{
    const TColor color = ButtonPartColor(itemInfo, ipBody);
    return color == clNone ? GetViewColor(itemInfo.ViewType) : color;
}

void TppWKVAluminumTheme::GetMargins(int32_t marginID, TppWKVMargins& margins)
{
    // The inherited call comes first so that it can't overwrite the two heights set below; the
    // side margins of a menu item stay as the base class gives them.
    TppWKVDefaultTheme::GetMargins(marginID, margins);
    if (marginID == MARGIN_MENU_ITEM)
        margins.TopHeight = margins.BottomHeight = 2;
}

int32_t TppWKVAluminumTheme::GetPopupShadowType()
{
    return SHADOW_ATTACHED;
}

// The tests go from popup to docked to floating, and the first that fits decides. The 2 pixels for
// docked views match the painting: PaintToolbarNCArea and PaintDockPanelNCArea each take two
// pixels off the rectangle's sides for the border. Floating views follow the system's frame sizes
// less one, with the thicker frame for resizable ones.
void TppWKVAluminumTheme::GetViewBorder(int32_t viewType, TPoint& border)
{
    if (viewType & VIEW_POPUP)
        border = TPoint(2, 2);
    else if (!(viewType & (VIEW_TOOLBAR | VIEW_DOCK_PANEL)))
        border = TPoint(0, 0);
    else if (!(viewType & VIEW_FLOATING))
        border = TPoint(2, 2);
    else if (viewType & VIEW_RESIZABLE)
        border = TPoint(GetSystemMetrics(SM_CXFRAME) - 1, GetSystemMetrics(SM_CYFRAME) - 1);
    else
        border = TPoint(GetSystemMetrics(SM_CXDLGFRAME) - 1, GetSystemMetrics(SM_CYDLGFRAME) - 1);
}

// The first bit that is set wins, in the order toolbar, popup, dock panel. Menu bars and popup
// controls are told apart inside the wider test for their kind, and a view with none of the three
// bits gets the toolbar's colour.
TColor TppWKVAluminumTheme::GetViewColor(int32_t viewType)
{
    if (viewType & VIEW_TOOLBAR)
        return IsViewOfKind(viewType, VIEW_MENU_BAR) ? FColors.MenuBarColor : FColors.ToolbarColor;
    if (viewType & VIEW_POPUP)
        return IsViewOfKind(viewType, VIEW_POPUP_CONTROL) ? clWindow : FColors.PopupColor;
    if (viewType & VIEW_DOCK_PANEL)
        return FColors.DockPanelColor;
    return FColors.ToolbarColor;
}

bool TppWKVAluminumTheme::GetBooleanMetrics(int32_t index)
{
    switch (index) {
    case TMB_OFFICEXPPOPUPALIGNMENT:
    case TMB_EDITMENUFULLSELECT:
    case TMB_PAINTDOCKBACKGROUND:
    case TMB_SOLIDTOOLBARNCAREA:
    case TMB_SOLIDTOOLBARCLIENTAREA:
        return true;
    case TMB_EDITHEIGHTEVEN:
        return false;
    default:
        return TppWKVDefaultTheme::GetBooleanMetrics(index);
    }
}

int32_t TppWKVAluminumTheme::GetIntegerMetrics(int32_t index)
{
    switch (index) {
    case TMI_SPLITBTN_ARROWWIDTH:
        return 12;
    case TMI_MENU_MDI_DW:
    case TMI_EDIT_TEXTMARGINVERT:
        return 1;
    case TMI_MENU_MDI_DH:
    // PaintEditFrame reads TMI_EDIT_FRAMEWIDTH back as the distance from the frame to the field,
    // so changing it moves the field and the gap before the button.
    case TMI_EDIT_FRAMEWIDTH:
    case TMI_EDIT_TEXTMARGINHORZ:
        return 2;
    case TMI_EDIT_BTNWIDTH:
        return 14;
    case TMI_EDIT_MENURIGHTINDENT:
        return 0;
    default:
        return TppWKVDefaultTheme::GetIntegerMetrics(index);
    }
}

void TppWKVAluminumTheme::PaintBackgnd(TCanvas& canvas, const TRect& aDockRect, const TRect& aRect,
                                       const TRect& aClipRect, TColor aColor, bool transparent,
                                       int32_t aViewType)
{
    if (Shared().LowColorDisplay) {
        TppWKVDefaultTheme::PaintBackgnd(canvas, aDockRect, aRect, aClipRect, aColor, transparent, aViewType);
        return;
    }
    TRect r;
    if (transparent || !IntersectRect(r, aClipRect, aRect))
        return;
    // Metal is anchored to the canvas origin here, not to the clipped piece. A partial repaint
    // therefore continues the pattern of what is already on screen instead of starting it anew at
    // the clip's corner.
    if (IsOpaqueToolbar(aViewType) || (aViewType & VIEW_POPUP))
        FillRectColor(canvas, r, aColor);
    else
        FillMetal(canvas, nullptr, r, FColors.DefaultRoughness, aColor);
}

void TppWKVAluminumTheme::PaintDock(TCanvas& canvas, const TRect& clientRect, const TRect& dockRect, int32_t)
{
    // Anchors the pattern at the client area's corner, so that dock pieces painted in separate
    // calls join without a visible seam.
    const TPoint origin = clientRect.TopLeft();
    FillMetal(canvas, &origin, dockRect, 8, FColors.DockColor);
}

void TppWKVAluminumTheme::PaintButton(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    TRect r = aRect;
    // At design time an unselected button gets a plain outline without a body, so that its extent
    // can be seen even while it is idle.
    if ((itemInfo.ItemOptions & ITEM_DESIGNING) && !itemInfo.Selected) {
        if (itemInfo.ComboPart == cpSplitRight)
            --r.Left;
        RoundFrame(canvas, r, 1, 1, 1, 1, NearestWeightedColorMix(Grey159, Grey199, 100));
        return;
    }
    // The corners are squared on the side where the two halves of a split button meet. The right
    // half also starts one pixel earlier: if the left one covers 0 to 20 and the right one 20 to
    // 32, the right frame begins at 19, on the left half's last column, and the two share a single
    // dividing line.
    const int32_t radius = itemInfo.IsPopupParent ? 1 : 2;
    int32_t tl = radius, tr = radius, br = radius, bl = radius;
    if (itemInfo.ComboPart == cpSplitRight) {
        --r.Left;
        tl = bl = 0;
    } else if (itemInfo.ComboPart == cpSplitLeft)
        tr = br = 0;
    const TColor body = ButtonPartColor(itemInfo, ipBody);
    RoundFill(canvas, r, tl, tr, br, bl, body);
    RoundFrame(canvas, r, tl, tr, br, bl, ButtonPartColor(itemInfo, ipFrame));
    // While its popup is open, the right half paints over the dividing line with its body colour,
    // sparing the top and bottom rows that belong to the frame.
    if (itemInfo.ComboPart == cpSplitRight && itemInfo.IsPopupParent && body != clNone)
        DrawLineColor(canvas, r.Left, r.Top + 1, r.Left, r.Bottom - 1, body);
    // The arrow is centred in aRect rather than in the widened r, so that the shared column
    // doesn't pull it to the left.
    if (itemInfo.ComboPart == cpSplitRight)
        PaintDropDownArrow(canvas, aRect, itemInfo);
}

void TppWKVAluminumTheme::PaintFrame(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    const TColor light = Plus(FColors.ToolbarColor, 16), dark = Plus(FColors.ToolbarColor, -16);
    TRect inner = aRect;
    InflateRect(inner, -1, -1);
    // A disabled item reached by the keyboard skips this branch and gets the highlighted frame
    // below, so the focus stays visible on it.
    if (!itemInfo.Enabled && itemInfo.HoverKind != hkKeyboardHover) {
        // light and dark are passed in swapped order for the outer ring, which sinks it, and in
        // plain order for the inner one, which raises it. Together they look like a groove etched
        // into the metal.
        RoundFrame3D(canvas, aRect, 1, 1, 1, 1, clNone, light, dark);
        RoundFrame3D(canvas, inner, 1, 1, 1, 1, clNone, dark, light);
        return;
    }
    if (itemInfo.Pushed || itemInfo.Selected || itemInfo.HoverKind != hkNone ||
        (itemInfo.ItemOptions & ITEM_DESIGNING)) {
        FrameRectColor(canvas, inner, clWindow, false);
        RoundFrame(canvas, aRect, 2, 2, 2, 2, ButtonPartColor(itemInfo, ipFrame));
        return;
    }
    // An idle field on an opaque toolbar or in a popup has no frame. The etched one is shaded from
    // the metal and is drawn where the metal shows.
    if (IsOpaqueToolbar(itemInfo.ViewType) || (itemInfo.ViewType & VIEW_POPUP))
        return;
    RoundFrame3D(canvas, aRect, 1, 1, 1, 1, clNone, light, dark);
    RoundFrame(canvas, inner, 1, 1, 1, 1, Grey159);
}

void TppWKVAluminumTheme::PaintEditFrame(TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo,
                                         const TppWKVEditInfo& editInfo)
{
    PaintFrame(canvas, aRect, itemInfo);
    const int32_t m = GetIntegerMetrics(TMI_EDIT_FRAMEWIDTH);
    TRect inner = aRect;
    InflateRect(inner, -m, -m);
    // Leaves room for the button and a gap as wide as the frame. With aRect from 0 to 100 and a
    // button of 14, the field goes from 2 to 82 and the button from 86 to 100.
    if (editInfo.RightBtnWidth > 0)
        inner.Right -= editInfo.RightBtnWidth + m;
    const bool idle = !itemInfo.Pushed && !itemInfo.Selected && itemInfo.HoverKind == hkNone;
    // In the idle state the outermost pixels of the field are a rounded ring, which softens its
    // corners, and the fill covers the rest. When the item is active, PaintFrame has already put a
    // ring of the window colour around the field. A disabled field isn't filled and shows the
    // background.
    if (itemInfo.Enabled && idle) {
        RoundFrame(canvas, inner, 1, 1, 1, 1, clWindow);
        InflateRect(inner, -1, -1);
    }
    if (itemInfo.Enabled)
        FillRectColor(canvas, inner, clWindow);
    if (editInfo.RightBtnWidth > 0) {
        const TRect button(aRect.Right - editInfo.RightBtnWidth, aRect.Top, aRect.Right, aRect.Bottom);
        // A copy, because editInfo is constant here while PaintEditButton takes the button's data
        // by a modifiable reference.
        TppWKVEditBtnInfo info = editInfo.RightBtnInfo;
        PaintEditButton(canvas, button, itemInfo, info);
    }
}

void TppWKVAluminumTheme::PaintEditButtonFace(TCanvas& canvas, const TRect& r, const TppWKVItemInfo& itemInfo,
                                              TColor frame, bool topCorner)
{
    if (r.IsEmpty())
        return;
    if (itemInfo.Pushed || itemInfo.HoverKind != hkNone) {
        const TColor body = ItemPartColor(itemInfo, ipBody);
        FillRectColor(canvas, r, body);
        // The outer corner of a flat face touches the rounded frame, so its pixel is mixed halfway
        // with the frame's colour. topCorner chooses the top or the bottom one; the halves of a
        // spin button have theirs at opposite ends. Without a body there is nothing to mix.
        if (body != clNone)
            canvas.SetPixel(r.Right - 1, topCorner ? r.Top : r.Bottom - 1,
                            WeightedColorMix(frame, body, 128));
        return;
    }
    FillGradientRect(canvas, r, Plus(Grey223, 16), 1, Plus(Grey223, -16));
    // The corners on the left stay square against the dividing line, and those on the right are
    // rounded to follow the field's frame.
    RoundFrame3D(canvas, r, 0, 1, 1, 0, clNone, Plus(Grey223, -24), Plus(Grey223, 24));
}

void TppWKVAluminumTheme::PaintEditButton(TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo,
                                          TppWKVEditBtnInfo& buttonInfo)
{
    const int32_t state = buttonInfo.ButtonState;
    // The state is a set of bits: 1 disabled, 2 hot, 4 upper half pressed, 8 lower half pressed. A
    // value of 6 is a hot button whose upper half is down. The drop-down button has no halves and
    // uses bit 4 for its whole face.
    const bool disabled = state & 1, hot = state & 2, upper = state & 4, lower = state & 8;
    TRect r = aRect;
    --r.Left;
    TColor frame = ItemPartColor(itemInfo, ipFrame);
    if (frame == clNone)
        frame = Grey159;
    if (buttonInfo.ButtonType == 1) {
        // A hot or pressed face grows by one pixel on each side. For aRect from 86 to 100, r
        // starts at 85 after the step above; idle, the face covers 87 to 98 with the dividing line
        // on column 86, and hot it covers 86 to 99 with the line on 85.
        InflateRect(r, hot || upper ? -1 : -2, hot || upper ? -1 : -2);
        if (!disabled && !r.IsEmpty()) {
            DrawLineColor(canvas, r.Left - 1, r.Top, r.Left - 1, r.Bottom, frame);
            // Pushed is set on a copy, so that the pressed look applies to this face alone and the
            // caller's item stays unchanged. The arrow below is coloured from the item itself and
            // is drawn for a disabled button too.
            TppWKVItemInfo info = itemInfo;
            info.Pushed = upper;
            PaintEditButtonFace(canvas, r, info, frame, true);
        }
        PaintDropDownArrow(canvas, r, itemInfo);
        return;
    }
    if (buttonInfo.ButtonType != 2 || disabled)
        return;
    InflateRect(r, hot || upper || lower ? -1 : -2, hot || upper || lower ? -1 : -2);
    if (r.IsEmpty())
        return;
    const TColor arrow = ItemPartColor(itemInfo, ipText);
    // An odd height leaves one row between the halves, an even one none. From 2 to 19 they are 2
    // to 10 and 11 to 19 with row 10 free; from 2 to 20 they meet at 11.
    const TRect top(r.Left, r.Top, r.Right, (r.Top + r.Bottom) / 2);
    const TRect bottom(r.Left, (r.Top + r.Bottom + 1) / 2, r.Right, r.Bottom);
    TppWKVItemInfo info = itemInfo;
    info.Pushed = upper;
    PaintEditButtonFace(canvas, top, info, frame, true);
    const int32_t cx = (r.Left + r.Right) / 2;
    // The arrows are three rows high and centred in their halves. In a top half from 2 to 10 the
    // base is on row 6 and the tip on 4; in a bottom half from 11 to 19 the base is on 14 and the
    // tip on 16.
    const int32_t up = (top.Top + top.Bottom - 1) / 2 + 1;
    FillTriangle(canvas, {cx - 2, up}, {cx + 2, up}, {cx, up - 2}, arrow);
    info.Pushed = lower;
    PaintEditButtonFace(canvas, bottom, info, frame, false);
    const int32_t down = (bottom.Top + bottom.Bottom) / 2 - 1;
    FillTriangle(canvas, {cx - 2, down}, {cx + 2, down}, {cx, down + 2}, arrow);
    DrawLineColor(canvas, r.Left - 1, r.Top, r.Left - 1, r.Bottom, frame);
    // The two lines fall together when the height is odd: for 2 to 19 both land on the free row
    // 10. For 2 to 20 they take rows 10 and 11, the last of the upper half and the first of the
    // lower. They come after the faces, which would otherwise cover them.
    DrawLineColor(canvas, r.Left, (r.Top + r.Bottom - 1) / 2, r.Right, (r.Top + r.Bottom - 1) / 2, frame);
    DrawLineColor(canvas, r.Left, (r.Top + r.Bottom) / 2, r.Right, (r.Top + r.Bottom) / 2, frame);
}

void TppWKVAluminumTheme::PaintDropDownArrow(TCanvas& canvas, const TRect& aRect,
                                             const TppWKVItemInfo& itemInfo)
{
    const TPoint c = CenterOf(aRect);
    const TColor color = ItemPartColor(itemInfo, ipText);
    // Five pixels along the base and two from base to tip. On a vertical toolbar the triangle
    // points left, elsewhere down.
    if (itemInfo.IsVertical)
        FillTriangle(canvas, {c.X, c.Y + 1}, {c.X, c.Y - 3}, {c.X - 2, c.Y - 1}, color);
    else
        FillTriangle(canvas, {c.X - 2, c.Y - 1}, {c.X + 2, c.Y - 1}, {c.X, c.Y + 1}, color);
}

void TppWKVAluminumTheme::PaintChevron(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    PaintButton(canvas, aRect, itemInfo);
    TColor face = ButtonPartColor(itemInfo, ipBody);
    // The relief is shaded from the face colour, so a missing body is replaced by the toolbar's
    // colour before an offset is applied to it.
    if (face == clNone)
        face = FColors.ToolbarColor;
    // The lighter copy below right and the darker one above left go first; the chevron in its own
    // colour must come last to lie over them.
    PaintChevronBits(canvas, aRect, itemInfo.IsVertical, 1, 1, Plus(face, 24));
    PaintChevronBits(canvas, aRect, itemInfo.IsVertical, -1, -1, Plus(face, -32));
    PaintChevronBits(canvas, aRect, itemInfo.IsVertical, 0, 0,
                     itemInfo.HoverKind != hkNone ? clBlack : Grey63);
}

void TppWKVAluminumTheme::PaintCaption(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo,
                                       const QString& aCaption, uint32_t aFormat, bool rotated)
{
    TFont* font = canvas.GetFont();
    // Read before the text is drawn, because the helper below sets the same font's colour. A
    // caller that has put a real colour in the font keeps it; clNone asks for the theme's text
    // colour.
    const TColor color = font->GetColor() == clNone ? GetItemTextColor(itemInfo) : font->GetColor();
    // With a solid brush each pass would fill the ground behind its letters, and the second would
    // wipe out the light copy drawn by the first.
    canvas.GetBrush()->SetStyle(bsClear);
    auto text = [&](int32_t d, TColor c) {
        font->SetColor(c);
        TRect r = aRect;
        OffsetRect(r, d, d);
        if (rotated)
            DrawRotatedText(canvas, aCaption, r, aFormat);
        else
            DrawText(canvas, aCaption, r, aFormat);
    };
    // A light copy one pixel down and right, drawn before the text proper, makes the letters look
    // engraved in the metal. It is drawn for items in toolbar style and on status bars; other
    // captions are plain.
    if (itemInfo.ItemOptions & ITEM_TOOLBAR_STYLE) {
        const TColor body = ButtonPartColor(itemInfo, ipBody);
        text(1, Plus(body == clNone ? FColors.ToolbarColor : body, 16));
    } else if (itemInfo.ViewType & VIEW_STATUS_BAR)
        text(1, Plus(FColors.StatusbarColor, 16));
    text(0, color);
    canvas.GetBrush()->SetStyle(bsSolid);
}

void TppWKVAluminumTheme::PaintCheckMark(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    const TPoint c = CenterOf(aRect);
    const int32_t x = c.X, y = c.Y;
    // Two parallel strokes one pixel apart, joined at both ends, give a tick two pixels thick. The
    // first point is repeated at the end because a polyline doesn't close by itself. The mark
    // reaches from x - 4 to x + 2 and from y - 3 to y + 2.
    PolylineColor(canvas,
                  {{x - 4, y - 1},
                   {x - 2, y + 1},
                   {x + 2, y - 3},
                   {x + 2, y - 2},
                   {x - 2, y + 2},
                   {x - 4, y},
                   {x - 4, y - 1}},
                  ButtonPartColor(itemInfo, ipText));
}

void TppWKVAluminumTheme::PaintImage(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo,
                                     TCustomImageList* imageList, int32_t imageIndex)
{
    if (!imageList)
        return;
    // Below this luminance the ground counts as dark. A shaded grey image would hardly show on it,
    // so disabled images are drawn there in a single light grey.
    const bool dark = ColorLuminance(GetItemImageBackground(itemInfo)) < 80;
    if (!itemInfo.Enabled) {
        if (dark)
            DrawImageMonochrome(canvas, aRect, imageList, Grey159, imageIndex);
        else
            DrawImageShaded(canvas, aRect, imageList, 0, imageIndex);
        return;
    }
    const bool hovered = itemInfo.HoverKind != hkNone && !itemInfo.Selected;
    // Copies that go beneath the image. A hovered item, or one whose popup is open, gets a shadow
    // below right and seems to float. A pressed one gets a shaded copy above left and a light
    // silhouette below right instead, which makes it look pushed in.
    if (hovered && (!itemInfo.Pushed || itemInfo.IsPopupParent)) {
        TRect shadow = aRect;
        OffsetRect(shadow, 1, 1);
        DrawImageShaded(canvas, shadow, imageList, 1, imageIndex);
    } else if (hovered) {
        TRect lifted = aRect, below = aRect;
        OffsetRect(lifted, -1, -1);
        OffsetRect(below, 1, 1);
        DrawImageShaded(canvas, lifted, imageList, 1, imageIndex);
        DrawImageSilhouette(canvas, below, imageList, Plus(FColors.BtnItemColors[bisPressed][ipBody], 24),
                            imageIndex);
    }
    const bool idle = itemInfo.HoverKind == hkNone && !itemInfo.Pushed && !itemInfo.Selected;
    // The image itself comes last, over the copies above and at its unmoved place. It is slightly
    // faded when the item is idle, so that hovering brings it to full strength; on a dark ground
    // or with a white button face it isn't faded.
    if (idle && !dark && !Shared().WhiteButtonFace)
        DrawImageTranslucent(canvas, aRect, imageList, 200, imageIndex);
    else
        DrawImageForBackground(canvas, aRect, imageList, dark, imageIndex);
}

void TppWKVAluminumTheme::PaintMenuItemFrame(TCanvas& canvas, const TRect& aRect,
                                             const TppWKVItemInfo& itemInfo)
{
    // Items that aren't hot have no frame or body of their own, and the popup's background stays
    // visible.
    if (!IsHotItem(itemInfo))
        return;
    RoundFill(canvas, aRect, 1, 1, 1, 1, ItemPartColor(itemInfo, ipBody));
    RoundFrame(canvas, aRect, 1, 1, 1, 1, ItemPartColor(itemInfo, ipFrame));
}

void TppWKVAluminumTheme::PaintMenuItem(TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo)
{
    const int32_t c = GetSystemMetrics(SM_CXMENUCHECK);
    TRect frame = aRect;
    // The highlight begins to the right of the image box when there is one. A selected item has
    // the box even without an image, since it holds the check mark.
    if (itemInfo.ImageWidth > 0 || itemInfo.Selected)
        frame.Left += GetIntegerMetrics(TMI_MENU_IMGTEXTSPACE) + itemInfo.PopupMargin;
    PaintMenuItemFrame(canvas, frame, itemInfo);
    const TColor text = ItemPartColor(itemInfo, ipText);
    if (itemInfo.ItemOptions & ITEM_COMBO) {
        // The line that sets off the arrow of a combined item takes the highlight's frame colour
        // under the mouse, grey otherwise, and the text colour when the item is disabled, so that
        // it dims along with the text.
        const TColor line = itemInfo.HoverKind == hkMouseHover ? ItemPartColor(itemInfo, ipFrame)
                            : itemInfo.Enabled                 ? Grey159
                                                               : text;
        const int32_t x = aRect.Right - c - 1;
        DrawLineColor(canvas, x, aRect.Top + 1, x, aRect.Bottom + 1, line);
    }
    if (itemInfo.ItemOptions & ITEM_SUBMENU) {
        const int32_t y = aRect.Bottom / 2, x = aRect.Right - c * 2 / 3;
        PolygonColor(canvas, {{x, y - 3}, {x, y + 3}, {x + 3, y}}, text, text);
    }
    // The box spans the item's left margin, which the highlight above leaves free. It shows when
    // the item is hovered or selected; an idle, unselected item has its image without a box.
    if ((itemInfo.ImageWidth > 0 || itemInfo.Selected) && (itemInfo.HoverKind != hkNone || itemInfo.Selected))
        PaintButton(canvas, TRect(aRect.Left, aRect.Top, aRect.Left + itemInfo.PopupMargin, aRect.Bottom),
                    itemInfo);
}

void TppWKVAluminumTheme::PaintPopupNCArea(TCanvas& canvas, TRect& r, const TppWKVPopupInfo& popupInfo)
{
    // Draws the border and shrinks r to the area within it. From here on the border's top row is
    // r.Top - 1 and its bottom row is r.Bottom, which the comparisons below count on.
    FrameRectColor(canvas, r, FColors.PopupFrameColor, true);
    FillRectColor(canvas, r, FColors.PopupColor);
    const TRect p = popupInfo.ParentRect;
    if (p.IsEmpty() || r.IsEmpty())
        return;
    const TColor parent = FColors.BtnItemColors[bisPopupParent][ipFrame];
    const TColor inside = FColors.PopupColor;
    // The joint: the parent's row or column along the edge it shares with
    // the popup, clamped to the popup's extent widened by one.
    TRect strip;
    // Each side accepts a parent that just touches the popup or overlaps it by one pixel. Take a
    // popup from (10, 30) to (110, 130), so that r is (11, 31) to (109, 129), and a parent from
    // (10, 10) to (40, 30): its Bottom of 30 equals r.Top - 1, and the strip is row 30 from column
    // 11 to 39, a piece of the popup's top border.
    if (p.Bottom == r.Top - 1 || p.Bottom == r.Top)
        strip = TRect(std::max(p.Left, r.Left - 1) + 1, r.Top - 1, std::min(p.Right, r.Right + 1) - 1, r.Top);
    else if (p.Top == r.Bottom || p.Top == r.Bottom + 1)
        strip = TRect(std::max(p.Left, r.Left - 1) + 1, r.Bottom, std::min(p.Right, r.Right + 1) - 1,
                      r.Bottom + 1);
    else if (p.Right == r.Left - 1 || p.Right == r.Left)
        strip =
            TRect(r.Left - 1, std::max(p.Top, r.Top - 1) + 1, r.Left, std::min(p.Bottom, r.Bottom + 1) - 1);
    else if (p.Left == r.Right || p.Left == r.Right + 1)
        strip =
            TRect(r.Right, std::max(p.Top, r.Top - 1) + 1, r.Right + 1, std::min(p.Bottom, r.Bottom + 1) - 1);
    // Breaks the border where popup and parent meet, so that the two look joined. The strip stays
    // empty when the parent touches none of the sides, or meets one by a corner alone.
    if (!strip.IsEmpty())
        FillRectDithered(canvas, strip, inside, parent);
}

void TppWKVAluminumTheme::PaintSeparator(TCanvas& canvas, TRect& aRect, TppWKVItemInfo& itemInfo,
                                         bool horizontal, bool)
{
    if (!itemInfo.Enabled)
        return;
    const TPoint c = CenterOf(aRect);
    // The line keeps two pixels clear at both ends. A width of 5 leaves a single pixel, and from 4
    // downwards nothing is drawn.
    if (horizontal && aRect.Right - 2 > aRect.Left + 2)
        DrawLineColor(canvas, aRect.Left + 2, c.Y, aRect.Right - 2, c.Y, FColors.SeparatorColor);
    else if (!horizontal && aRect.Bottom - 2 > aRect.Top + 2)
        DrawLineColor(canvas, c.X, aRect.Top + 2, c.X, aRect.Bottom - 2, FColors.SeparatorColor);
}

void TppWKVAluminumTheme::PaintCloseButton(TCanvas& canvas, const TRect& r, TBtnItemState state,
                                           int32_t radius)
{
    const TColor body = FColors.BtnItemColors[state][ipBody];
    RoundFill(canvas, r, radius, radius, radius, radius, body);
    RoundFrame(canvas, r, radius, radius, radius, radius, FColors.BtnItemColors[state][ipFrame]);
    // The relief needs a real colour to shade from, so the toolbar's stands in when the state has
    // no body. The cross turns black when the button is hot or pressed.
    DrawEmbossedCross(canvas, r, body == clNone ? FColors.ToolbarColor : body,
                      state == bisHot || state == bisPressed);
}

void TppWKVAluminumTheme::PaintToolbarNCArea(TCanvas& canvas, TRect& r, const TppWKVToolbarInfo& info)
{
    const TColor e = info.EffectiveColor;
    if (info.BorderStyle == bsSingle) {
        // The metal stops one pixel short of the edge, because that ring belongs to the frame. The
        // frame's corners are mixed with the dock's colour, which is what lies outside them.
        TRect metal = r;
        InflateRect(metal, -1, -1);
        FillMetal(canvas, nullptr, metal, 12, e);
        RoundFrame3D(canvas, r, 2, 2, 2, 2, FColors.DockColor, Plus(e, -96), Plus(e, 32));
    } else
        FillMetal(canvas, nullptr, r, 12, e);
    // Taken off with or without a border, so that the handle and the close button lie at the same
    // place in both cases. The caller's rectangle is changed as well.
    InflateRect(r, -2, -2);
    if (!info.AllowDrag || r.IsEmpty())
        return;
    const int32_t s = GetDragHandleSize(info);
    const bool horizontal = !info.IsVertical;
    const bool closeShown = (info.CloseButtonState & CDBS_VISIBLE) != 0;
    if (info.DragHandleStyle != 1) {
        TRect strip = horizontal ? TRect(r.Left, r.Top, r.Left + s - 2, r.Bottom)
                                 : TRect(r.Left, r.Top, r.Right, r.Top + s - 2);
        // The close button takes one end of the handle, the top on a horizontal toolbar and the
        // right on a vertical one, and the dots keep to the rest. With r from (2, 2) to (102, 28)
        // and a handle size of 12, the strip is (2, 2) to (12, 28) and starts at row 12 when the
        // button is shown.
        if (closeShown) {
            if (horizontal)
                strip.Top = r.Top + s - 2;
            else
                strip.Right = r.Right - (s - 2);
        }
        InflateRect(strip, -1, -1);
        DrawMetalGripDots(canvas, strip, e, 1);
    }
    if (closeShown) {
        TRect button;
        GetDockedCloseButtonRect(info, button);
        if (info.IsVertical)
            OffsetRect(button, 0, -1);
        else
            OffsetRect(button, -1, 0);
        // Pressed is tested before hot, since both bits may be set while the mouse is held down
        // over the button.
        const TBtnItemState state = info.CloseButtonState & CDBS_PRESSED ? bisPressed
                                    : info.CloseButtonState & CDBS_HOT   ? bisHot
                                                                         : bisNormal;
        PaintCloseButton(canvas, button, state, 1);
    }
}

void TppWKVAluminumTheme::PaintDockPanelNCArea(TCanvas& canvas, TRect& r, const TppWKVDockPanelInfo& info)
{
    const int32_t s = GetSystemMetrics(SM_CYSMCAPTION);
    const TColor e = info.EffectiveColor;
    FrameRectColor(canvas, r, FColors.DockColor, true);
    // Copied between the two rings, because the second call shrinks r again. The copy marks the
    // ring in the panel's colour, whose four corner pixels are then put back to the dock's colour
    // to round it off.
    TRect inner = r;
    FrameRectColor(canvas, r, e, true);
    if (!inner.IsEmpty())
        for (const TPoint& p :
             {inner.TopLeft(), TPoint(inner.Right - 1, inner.Top), TPoint(inner.Left, inner.Bottom - 1),
              TPoint(inner.Right - 1, inner.Bottom - 1)})
            canvas.SetPixel(p.X, p.Y, ColorToRGB(FColors.DockColor));
    if (!info.ShowCaption || r.IsEmpty())
        return;
    TRect strip = r;
    // The caption lies along the top of a vertical panel and along the left side of a horizontal
    // one, cut short if the panel is smaller than it. Its last row or column is a line in the
    // panel's colour and is then taken off: with r.Top 2 and a size of 17 the line is on row 18
    // and the strip covers 2 to 18.
    if (info.IsVertical) {
        strip.Bottom = std::min(r.Bottom, r.Top + s);
        DrawLineColor(canvas, strip.Left, strip.Bottom - 1, strip.Right, strip.Bottom - 1, e);
        --strip.Bottom;
    } else {
        strip.Right = std::min(r.Right, r.Left + s);
        DrawLineColor(canvas, strip.Right - 1, strip.Top, strip.Right - 1, strip.Bottom, e);
        --strip.Right;
    }
    TRect band = strip;
    InflateRect(band, -1, -1);
    MetalCaptionGradient(canvas, band, FColors.ToolbarColor, info.IsVertical);
    const TColor light = Plus(FColors.ToolbarColor, 32), dark = Plus(FColors.ToolbarColor, -64);
    // Rounds the two corners on the panel's outer side and leaves those next to its contents
    // square.
    if (info.IsVertical)
        RoundFrame3D(canvas, strip, 2, 2, 0, 0, FColors.DockColor, dark, light);
    else
        RoundFrame3D(canvas, strip, 2, 0, 0, 2, FColors.DockColor, dark, light);
    InflateRect(strip, -1, -1);
    if (info.CloseButtonState & CDBS_VISIBLE) {
        TRect button = strip;
        // The last S pixels of the strip but the one at its far end.
        if (info.IsVertical) {
            // Clamped so that the button's rectangle doesn't turn inside out in a very narrow
            // panel. With strip.Right at 100 and a size of 17 it covers 83 to 99, or 84 to 98
            // after the inset, and the strip then ends at 83, so the caption is centred in what is
            // left.
            button.Left = std::max(strip.Left, strip.Right - s);
            button.Right = std::max(button.Left, strip.Right - 1);
            strip.Right = button.Left;
        } else {
            button.Top = std::max(strip.Top, strip.Bottom - s);
            button.Bottom = std::max(button.Top, strip.Bottom - 1);
            strip.Bottom = button.Top;
        }
        InflateRect(button, -1, -1);
        const TBtnItemState state = info.CloseButtonState & CDBS_PRESSED ? bisPressed
                                    : info.CloseButtonState & CDBS_HOT   ? bisHot
                                                                         : bisNormal;
        PaintCloseButton(canvas, button, state, 1);
    }
    canvas.SetFont(SmallCaptionFont());
    canvas.GetFont()->SetColor(clBlack);
    canvas.GetBrush()->SetStyle(bsClear);
    // The text is cut with an ellipsis when it is too long, and an ampersand in it is drawn as it
    // stands instead of underlining the next letter.
    const uint32_t format = DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    if (info.IsVertical) {
        TRect text(strip.Left + 1, strip.Top, strip.Right - 1, strip.Bottom);
        DrawText(canvas, info.Caption, text, format);
    } else
        DrawRotatedText(canvas, info.Caption, TRect(strip.Left, strip.Top + 1, strip.Right, strip.Bottom - 1),
                        format);
    canvas.GetBrush()->SetStyle(bsSolid);
    canvas.GetPen()->SetColor(e);
}

void TppWKVAluminumTheme::PaintFloatingBorder(TCanvas& canvas, const TRect& aRect,
                                              const TppWKVWindowInfo& info)
{
    const TColor f = NearestWeightedColorMix(Grey159, clBlack, 220);
    const TColor e = info.EffectiveColor;
    const TPoint b = info.FloatingBorderSize;
    TRect ring = aRect;
    // The border is b.X - 1 rings of the dark frame colour and a last one in the window's own
    // colour, so a size of 3 gives two dark rings and one inner ring. Below 2 there is no room for
    // both kinds and nothing is drawn.
    if ((info.RedrawPart & WRP_BORDER) && b.X >= 2) {
        for (int32_t i = 0; i < b.X - 1; ++i)
            FrameRectColor(canvas, ring, f, true);
        const TRect inner = ring;
        FrameRectColor(canvas, ring, e, true);
        if (!inner.IsEmpty()) {
            // Halfway between the two ring colours, which makes the inner ring's corners look
            // rounded.
            const TColor corner = WeightedColorMix(f, e, 128);
            for (const TPoint& p :
                 {inner.TopLeft(), TPoint(inner.Right - 1, inner.Top), TPoint(inner.Left, inner.Bottom - 1),
                  TPoint(inner.Right - 1, inner.Bottom - 1)})
                canvas.SetPixel(p.X, p.Y, corner);
        }
    }
    if (!info.ShowCaption)
        return;
    const int32_t h = GetSystemMetrics(SM_CYSMCAPTION);
    const TRect caption(aRect.Left + b.X, aRect.Top + b.Y, aRect.Left + b.X + info.ClientWidth,
                        aRect.Top + b.Y + h);
    const bool closeShown = (info.CloseButtonState & CDBS_VISIBLE) != 0;
    const TColor t = FColors.ToolbarColor;
    if (info.RedrawPart & WRP_CAPTION) {
        TRect band = caption;
        // Keeps two rows free at the foot of the caption for the lines drawn below, one in the
        // frame's colour and one in the window's.
        band.Bottom -= 2;
        MetalCaptionGradient(canvas, band, t, true);
        TRect edge = band;
        InflateRect(edge, 1, 1);
        // The frame lies one pixel outside the band, on the border's innermost ring. Its bottom
        // edge falls on row band.Bottom, where the next line covers it, so the order of the two
        // calls matters.
        RoundFrame3D(canvas, edge, 2, 2, 0, 0, f, Plus(t, -16), Plus(t, 32));
        DrawLineColor(canvas, band.Left - 1, band.Bottom, band.Right + 1, band.Bottom, f);
        DrawLineColor(canvas, band.Left - 1, band.Bottom + 1, band.Right + 1, band.Bottom + 1, e);
        TRect text(band.Left + 2, band.Top - 2, band.Right - 2, band.Bottom);
        if (closeShown && (info.RedrawPart & WRP_CLOSEBTN))
            text.Right -= h;
        canvas.SetFont(SmallCaptionFont());
        canvas.GetFont()->SetColor(clBlack);
        canvas.GetBrush()->SetStyle(bsClear);
        DrawText(canvas, info.Caption, text,
                 DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        canvas.GetBrush()->SetStyle(bsSolid);
    }
    if (!closeShown || !(info.RedrawPart & WRP_CLOSEBTN))
        return;
    TRect square(caption.Right - h, caption.Top, caption.Right, caption.Bottom - 2);
    // The button can be redrawn without the caption, so its ground is painted afresh first;
    // otherwise the former state would show through a button that has no body. The square has the
    // same top and height as the caption's band, so the two gradients match row by row.
    MetalCaptionGradient(canvas, square, t, true);
    TRect button(square.Left + 3, square.Top + 1, square.Right - 1, square.Bottom - 1);
    // An inactive window comes first, so its button looks disabled even if it is hot or pressed.
    const TBtnItemState state = !info.Active                           ? bisDisabled
                                : info.CloseButtonState & CDBS_PRESSED ? bisPressed
                                : info.CloseButtonState & CDBS_HOT     ? bisHot
                                                                       : bisNormal;
    PaintCloseButton(canvas, button, state, 2);
}

void TppWKVAluminumTheme::PaintMDIButton(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo,
                                         uint32_t buttonKind)
{
    PaintButton(canvas, aRect, itemInfo);
    TCustomImageList* glyphs = ThemeGlyphs();
    // Kinds close 0, minimise 1 and restore 3 take glyphs 0, 2 and 3.
    const int32_t index = buttonKind == 0 ? 0 : buttonKind == 1 ? 2 : buttonKind == 3 ? 3 : -1;
    // For another kind, or without a matching glyph, the button is left blank.
    if (!glyphs || index < 0 || index >= glyphs->GetCount())
        return;
    TColor face = ButtonPartColor(itemInfo, ipBody);
    if (face == clNone)
        face = FColors.ToolbarColor;
    const int32_t x = (aRect.Left + aRect.Right - glyphs->GetWidth()) / 2;
    // The extra -1 favours the upper row when the space left over is even: a glyph of 10 in 20
    // rows starts at (20 - 10 - 1) / 2 = 4 rather than 5.
    const int32_t y = (aRect.Top + aRect.Bottom - glyphs->GetHeight() - 1) / 2;
    DrawGlyphColored(canvas, x + 1, y + 1, Plus(face, 24), index, glyphs);
    DrawGlyphColored(canvas, x - 1, y - 1, Plus(face, -32), index, glyphs);
    DrawGlyphColored(canvas, x, y, itemInfo.HoverKind != hkNone ? clBlack : Grey63, index, glyphs);
}

void TppWKVAluminumTheme::PaintPageScrollButton(TCanvas& canvas, const TRect& aRect, int32_t buttonType,
                                                bool hot)
{
    if (aRect.IsEmpty())
        return;
    TRect inner = aRect;
    InflateRect(inner, -1, -1);
    if (hot)
        FillRectColor(canvas, inner, FColors.BtnItemColors[bisHot][ipBody]);
    else
        FillGradientRect(canvas, inner, Plus(FColors.ToolbarColor, 12), buttonType <= 2 ? 1 : 0,
                         Plus(FColors.ToolbarColor, -8));
    // The corners get the plain button face first because RoundFrame blends its colour into what
    // is there; without this they would mix with whatever the canvas held before.
    for (const TPoint& p : {aRect.TopLeft(), TPoint(aRect.Right - 1, aRect.Top),
                            TPoint(aRect.Left, aRect.Bottom - 1), TPoint(aRect.Right - 1, aRect.Bottom - 1)})
        canvas.SetPixel(p.X, p.Y, ColorToRGB(clBtnFace));
    RoundFrame(canvas, aRect, 1, 1, 1, 1,
               hot ? FColors.BtnItemColors[bisHot][ipFrame] : WeightedColorMix(Grey159, clWindow, 192));
    PaintPageScrollArrow(canvas, inner, buttonType, clBlack);
}

void TppWKVAluminumTheme::PaintFrameControl(TCanvas& canvas, TRect& r, int32_t kind, int32_t state,
                                            void* params)
{
    if (kind != 1 && kind != 2) {
        TppWKVDefaultTheme::PaintFrameControl(canvas, r, kind, state, params);
        return;
    }
    // The state bits are 1 checked, 2 mixed, 4 disabled, 8 hot and 16 pushed. The colours below
    // test them in the order disabled, pushed, hot, mixed: a state of 25 is checked, hot and
    // pushed, and it gets the pressed colours.
    const bool checked = state & 1, mixed = state & 2, disabled = state & 4, hot = state & 8,
               pushed = state & 16;
    const auto& items = FColors.BtnItemColors;
    const TColor pen = disabled ? Grey159
                       : pushed ? items[bisPressed][ipFrame]
                       : hot    ? items[bisHot][ipFrame]
                                : Grey159;
    const TColor brush = disabled ? clNone
                         : pushed ? items[bisPressed][ipBody]
                         : hot    ? items[bisHot][ipBody]
                         : mixed  ? clNone
                                  : clWindow;
    const TColor mark = disabled ? items[bisDisabled][ipText]
                        : pushed ? items[bisPressed][ipText]
                        : hot    ? items[bisHot][ipText]
                        : mixed  ? Grey159
                                 : items[bisNormal][ipText];
    // Kind 1 shows a mixed state with a mark, in grey unless another state sets its colour; kind 2
    // has a mark just when it is checked. The argument after brush is true for a mixed control at
    // rest, the case in which the brush is clNone although the control is enabled.
    PaintFlatFrameControl(canvas, r, kind, checked || (kind == 1 && mixed), pen, brush,
                          !disabled && mixed && !hot && !pushed, mark);
}

void TppWKVAluminumTheme::PaintStatusBar(TCanvas& canvas, TRect& r, int32_t part)
{
    switch (part) {
    case 0: {
        // A soft shadow of five rows along the upper edge, with metal below it. On a bar of five
        // rows or fewer the metal's rectangle is empty, and FillMetal returns without painting.
        const TRect top(r.Left, r.Top, r.Right, std::min(r.Bottom, r.Top + 5));
        FillGradientRect(canvas, top, Plus(FColors.StatusbarColor, -16), 1, FColors.StatusbarColor);
        FillMetal(canvas, nullptr, TRect(r.Left, top.Bottom, r.Right, r.Bottom),
                         FColors.DefaultRoughness, FColors.StatusbarColor);
        break;
    }
    case 1:
    case 2: {
        // Part 1 has its line three pixels further in than part 2: with r.Right at 100 they are on
        // columns 96 and 99.
        const int32_t x = r.Right - 1 - (part == 1 ? 3 : 0);
        if (r.Bottom - 3 > r.Top + 4)
            DrawLineColor(canvas, x, r.Top + 4, x, r.Bottom - 3, FColors.SeparatorColor);
        break;
    }
    case 3: {
        const int32_t s = std::min(r.Width(), r.Height());
        if (s <= 0)
            break;
        // The clip is narrowed for the grip, whose lines may reach beyond a small r. Saving and
        // restoring the canvas state undoes that for later painting.
        const int32_t saved = canvas.SaveDC();
        canvas.IntersectClipRect(r);
        const TColor light = NearestOffsetColor(FColors.StatusbarColor, 64);
        int32_t n = 2;
        for (int32_t group = 0; group < 3; ++group) {
            for (TColor color : {light, TColor(clBlack)}) {
                // A diagonal rising to the right, n pixels further out from the corner for each
                // step. A light and a dark line side by side make one ridge, and there are three
                // ridges.
                DrawLineColor(canvas, r.Right - n - 2, r.Bottom - 2, r.Right - 1, r.Bottom - n - 3, color);
                ++n;
            }
            // The gap between ridges depends on the room. From 13 pixels up n goes 2, 3, 6, 7, 10,
            // 11, and the last line starts 13 columns from the right edge. From 9 up it goes 2, 3,
            // 5, 6, 8, 9, and below that the lines are adjacent from 2 to 7.
            if (s >= 13)
                n += 2;
            else if (s >= 9)
                n += 1;
        }
        canvas.RestoreDC(saved);
        break;
    }
    default:
        break;
    }
}
