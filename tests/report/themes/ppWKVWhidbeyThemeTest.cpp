// The Whidbey theme and its linear gradient: colours worked out apart from
// this code by derive_colors.py over the platform's system colours (also a
// dark window that swaps the gradient and near-equal face and window), the
// gradient's bands with and without the platform fill, the toolbar border's
// shading and grip clusters, and the size grip's lines by size.

#include "report/themes/ppWKVWhidbeyTheme.h"
#include "report/themes/ppWKVqztThemes.h"

#include "ThemeCanvas.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/ui/MessageWindows.h"
#include "report/toolbar/ppWKDDock.h"
#include "report/toolbar/ppWKVUtils.h"
#include "tests/support/TestOutput.h"

#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

// The checked fields in the order of derive_colors.py's Whidbey lists.
std::vector<TColor> Fields(const TppWKVWhidbeyTheme& theme)
{
    // The position in this list is all that ties a value to its field, so a new field must go to
    // the same place in each expected list. Position 3, for example, is ToolbarColor.
    const TppWKVXPColors& c = theme.Colors();
    // The gradient colours come from a free function and not from the theme passed in.
    const TppWhidbeyGradientColors& u = WhidbeyGradientColors();
    const auto& b = c.BtnItemColors;
    return {u.GradientColor1,
            u.GradientColor2,
            u.ToolbarShadowColor,
            c.ToolbarColor,
            c.PopupColor,
            c.PopupFrameColor,
            c.WinFrameColors[wfsActive][wfpBorder],
            c.WinFrameColors[wfsActive][wfpCaptionText],
            c.WinFrameColors[wfsInactive][wfpCaptionText],
            b[bisNormal][ipText],
            b[bisDisabled][ipText],
            b[bisSelected][ipBody],
            b[bisPressed][ipBody],
            b[bisPressed][ipFrame],
            b[bisHot][ipBody],
            b[bisHot][ipText],
            b[bisHot][ipFrame],
            b[bisSelectedHot][ipBody],
            b[bisSelectedHot][ipText],
            b[bisSelectedHot][ipFrame],
            b[bisPopupParent][ipBody],
            c.MenuItemColors[misNormal][ipText],
            c.MenuItemColors[misDisabledHot][ipText],
            c.DragHandleColor,
            c.IconShadowColor,
            c.ToolbarSeparatorColor,
            c.PopupSeparatorColor,
            c.StatusPanelFrameColor};
}

void ExpectColours(const TppWKVWhidbeyTheme& theme, const std::vector<TColor>& expected)
{
    const auto fields = Fields(theme);
    // A list of the wrong length would make the loop read past an end, so the helper stops here.
    // ASSERT leaves only this function; the calling test goes on.
    ASSERT_EQ(fields.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(fields[i], expected[i]) << "field " << i;
}

TEST(Whidbey, ColoursAreDerivedFromTheSystemColours)
{
    TppWKVWhidbeyTheme theme(QStringLiteral("Whidbey"));
    // There are 28 values, nine to a full row. The first two are the gradient: the window is 0x0F
    // lighter than the face 0xF0F0F0, and the face darkened by that same difference gives
    // 0xE1E1E1.
    ExpectColours(theme, {0xE1E1E1, 0xFFFFFF, 0xA3A3A3, 0xF0F0F0, 0xFDFDFD, 0x808080, 0x888888, 0x383838, 0x808080,
                          0x000000, 0x808080, 0xF5EBDF, 0xEBBC80, 0xD77800, 0xF7E4CC, 0x000000, 0xD77800, 0xEFC999,
                          0x5A5A5A, 0xD77800, 0xFCFCFC, 0x000000, 0x999999, 0xB8B8B8, 0xB9AB99, 0xBDBDBD, 0xBDBDBD,
                          0xDFDFDF});
    const TppWKVXPColors& c = theme.Colors();
    // The idle body is clNone, which is no colour at all, so it is checked here and not in the
    // list.
    EXPECT_EQ(c.BtnItemColors[bisNormal][ipBody], clNone);
    EXPECT_EQ(c.MenuItemColors[misHot], c.BtnItemColors[bisHot]);
    EXPECT_EQ(c.BtnItemColors[bisPopupParent][ipFrame], c.PopupFrameColor);
    // The unit-wide grip colours stay system colours: they are not snapped.
    EXPECT_EQ(WhidbeyGradientColors().GripShadowColor, clBtnShadow);
    EXPECT_EQ(WhidbeyGradientColors().GripBaseColor, 0xE1E1E1);
}

TEST(Whidbey, ADarkWindowSwapsTheGradientAndNearEqualShadesAreShifted)
{
    // One theme object lives through all the changes of system colours below, so its table must be
    // derived again each time and not just once when it is built.
    TppWKVWhidbeyTheme theme(QStringLiteral("Whidbey"));
    // The window (5) darker than the face: the window's colour comes first
    // and the face is lightened by the difference.
    ASSERT_TRUE(ChangeSystemColors({{5, RGB(0x20, 0x20, 0x20)}}));
    // The face 0xF0 is 0xD0 lighter than the window 0x20. Adding that to the face would pass 0xFF,
    // and the second gradient colour is plain white.
    ExpectColours(theme, {0x202020, 0xFFFFFF, 0x9A9A9A, 0x909090, 0x3E3E3E, 0x969696, 0x4B4B4B, 0x383838, 0x808080,
                          0x000000, 0x808080, 0x90867A, 0x7C4C10, 0xD77800, 0x45321A, 0xD7D7D7, 0xD77800, 0x694313,
                          0xFFFFFF, 0xE3A04B, 0x464646, 0xDCDCDC, 0x565656, 0x5F5F5F, 0x342614, 0x7A7A7A, 0x7A7A7A,
                          0xB2B2B2});
    // The window is now only 8 lighter than the face, so the first gradient colour is 0xF0 - 8 =
    // 0xE8. ASSERT is used because the values below mean nothing if the change did not take place.
    ASSERT_TRUE(ChangeSystemColors({{5, RGB(0xF8, 0xF8, 0xF8)}}));
    ExpectColours(theme, {0xE8E8E8, 0xF8F8F8, 0xA4A4A4, 0xF0F0F0, 0xF7F7F7, 0x808080, 0x888888, 0x383838, 0x7C7C7C,
                          0x000000, 0x7C7C7C, 0xF1E8DC, 0xE8B87C, 0xD77800, 0xF1DEC6, 0x000000, 0xD77800, 0xEBC595,
                          0x565656, 0xD77800, 0xF7F7F7, 0x000000, 0x979797, 0xB6B6B6, 0xB5A795, 0xBABABA, 0xBABABA,
                          0xDFDFDF});
    // The system colours outlast this test, so the window goes back to white. The gradient then
    // returns to its usual first colour.
    ASSERT_TRUE(ChangeSystemColors({{5, RGB(0xFF, 0xFF, 0xFF)}}));
    EXPECT_EQ(WhidbeyGradientColors().GradientColor1, 0xE1E1E1);
}

TEST(Whidbey, MetricsLeaveTheSeparatorSizeToTheFramework)
{
    TppWKVWhidbeyTheme theme(QStringLiteral("Whidbey"));
    // Each pair is a raw metric index and its expected value. For 50 and 99 the theme gives no
    // measure of its own and answers -1.
    const std::pair<int32_t, int32_t> integers[] = {{10, 12}, {20, 8}, {33, 8}, {21, 3}, {32, 3}, {34, 3}, {35, 3},
                                                    {36, 2},  {62, 2}, {60, 1}, {66, 1}, {65, 14}, {50, -1}, {99, -1}};
    for (const auto& [index, value] : integers)
        EXPECT_EQ(theme.GetIntegerMetrics(index), value) << index;
    // The two loops together go through the indexes 0 to 8, so a metric that changes sides is
    // noticed in either direction.
    for (int32_t index : {1, 5, 6, 7})
        EXPECT_TRUE(theme.GetBooleanMetrics(index)) << index;
    for (int32_t index : {0, 2, 3, 4, 8})
        EXPECT_FALSE(theme.GetBooleanMetrics(index)) << index;
    TppWKVMargins m;
    theme.GetMargins(MARGIN_STATUS_PANEL, m);
    EXPECT_EQ(m.LeftWidth, 3);
    EXPECT_EQ(m.TopHeight, 1);
    EXPECT_EQ(theme.GetPopupShadowType(), SHADOW_ATTACHED);
    // The theme hands back the system colour constant and not its RGB value, so the caller
    // resolves it when painting.
    EXPECT_EQ(theme.GetViewColor(VIEW_POPUP_CONTROL), clWindow);
    EXPECT_EQ(theme.GetViewColor(VIEW_STATUS_BAR), clBtnFace);
}

// Writes the gradient over a whole image as a PNG to look at.
void SaveGradient(TThemeCanvas& canvas, int32_t w, int32_t h, bool vertical, TColor c1, TColor c2, bool bands)
{
    // TColor keeps red in the low byte, so the channels are taken out one by one to write them in
    // the usual order: 0x0000FF becomes FF0000. Two digits with a leading zero keep the length at
    // six.
    auto hex = [](TColor c) {
        return QStringLiteral("%1%2%3").arg(GetRValue(c), 2, 16, QLatin1Char('0')).arg(GetGValue(c), 2, 16, QLatin1Char('0'))
            .arg(GetBValue(c), 2, 16, QLatin1Char('0')).toUpper();
    };
    TPngImage png;
    png.Assign(&canvas.Bitmap());
    // Size, direction, colours and kind of painting all go into the name, so no case overwrites
    // the picture of another. A name reads, for example,
    // linear-gradient-3x22-v-000000-FFFFFF-bands.png.
    png.SaveToFile(TestOutput::FilePath(QStringLiteral("linear-gradient-%1x%2-%3-%4-%5-%6.png")
                                            .arg(w)
                                            .arg(h)
                                            .arg(vertical ? QStringLiteral("v") : QStringLiteral("h"))
                                            .arg(hex(c1), hex(c2), bands ? QStringLiteral("bands") : QStringLiteral("fill"))));
}

class LinearGradient : public ::testing::Test {
protected:
    // The switch is shared by the whole process. Resetting it in the destructor brings the
    // platform fill back even when a test ends early.
    ~LinearGradient() override { HideGradientFillForTesting(false); }
};

TEST_F(LinearGradient, BandsStepFromPastTheFirstColourToExactlyTheSecond)
{
    HideGradientFillForTesting(true);
    // This first makes sure that the switch works. If the platform fill still answered, the checks
    // below would not be looking at the bands.
    EXPECT_FALSE(GradientFillProc(TThemeCanvas(2, 2).Canvas(), {TTriVertex{}, TTriVertex{}}, {TGradientRect{0, 1}},
                                  GRADIENT_FILL_RECT_H));
    struct Case {
        int32_t Length;
        std::vector<int32_t> Grey;
    };
    // Pixel i of n is 255 x (i + 1) div n. With 22 pixels the first is 255 div 22 = 11 and the
    // eleventh 2805 div 22 = 127. Black itself is thus never painted, the last pixel is exactly
    // white, and a length of 1 shows white alone.
    const Case cases[] = {
        {0, {}},
        {1, {255}},
        {2, {127, 255}},
        {22, {11, 23, 34, 46, 57, 69, 81, 92, 104, 115, 127, 139, 150, 162, 173, 185, 197, 208, 220, 231, 243, 255}},
    };
    for (const Case& k : cases)
        for (bool vertical : {false, true}) {
            // The canvas is at least one pixel long even for length 0, while the rectangle below
            // keeps the true length and is then empty.
            const int32_t w = vertical ? 3 : std::max(k.Length, 1), h = vertical ? std::max(k.Length, 1) : 3;
            TThemeCanvas canvas(w, h);
            const TRect r = vertical ? TRect(0, 0, 3, k.Length) : TRect(0, 0, k.Length, 3);
            PaintLinearGradient(canvas.Canvas(), r, clBlack, clWhite, vertical);
            // No picture of an empty gradient: an image cannot be 0 pixels
            // long, and a 1-pixel one would take the name of length 1.
            if (k.Length == 0) {
                // The canvas is 3 x 1 or 1 x 3 here, so 3 untouched pixels mean that nothing was
                // painted.
                EXPECT_EQ(canvas.Count(TThemeCanvas::Ground), 3) << vertical;
                continue;
            }
            for (int32_t i = 0; i < k.Length; ++i) {
                const int32_t g = k.Grey[i];
                EXPECT_EQ(canvas.Pixel(vertical ? 1 : i, vertical ? i : 1), RGB(g, g, g)) << k.Length << " " << i;
            }
            SaveGradient(canvas, w, h, vertical, clBlack, clWhite, true);
        }
    // The end colour first: from the last argument to the one before.
    TThemeCanvas swapped(2, 1);
    // The run goes from blue to red. At the first of two pixels red is 255 div 2 = 127, or 0x7F,
    // and blue is 255 - 127 = 128, or 0x80; the last pixel is exactly red.
    PaintLinearGradientOnCanvas(swapped.Canvas(), TRect(0, 0, 2, 1), 0x0000FF, 0xFF0000, false);
    EXPECT_EQ(swapped.Pixel(1, 0), 0x0000FF);
    EXPECT_EQ(swapped.Pixel(0, 0), 0x80007F);
}

TEST_F(LinearGradient, ThePlatformFillRunsFromCornerToCorner)
{
    HideGradientFillForTesting(false);
    EXPECT_TRUE(GradientFillProc(TThemeCanvas(2, 2).Canvas(), {TTriVertex{}, TTriVertex{}}, {TGradientRect{0, 1}},
                                 GRADIENT_FILL_RECT_H));
    TThemeCanvas untouched(3, 3);
    // Left and right are both 1, so the rectangle is empty and all 3 x 3 pixels must stay as they
    // were.
    PaintLinearGradient(untouched.Canvas(), TRect(1, 0, 1, 3), 0x0000FF, 0xFF0000, false);
    EXPECT_EQ(untouched.Count(TThemeCanvas::Ground), 9);
    // Lengths 1, 2 and 24 are run in each direction, since very short gradients are where an end
    // colour is most easily lost.
    for (const auto& [w, h, vertical] : {std::tuple{1, 4, false}, std::tuple{2, 4, false}, std::tuple{24, 4, false},
                                         std::tuple{4, 1, true}, std::tuple{4, 2, true}, std::tuple{4, 24, true}}) {
        TThemeCanvas canvas(w, h);
        PaintLinearGradient(canvas.Canvas(), TRect(0, 0, w, h), 0x0000FF, 0xFF0000, vertical);
        EXPECT_EQ(canvas.Count(TThemeCanvas::Ground), 0);
        const TColor first = canvas.Pixel(0, 0), last = canvas.Pixel(w - 1, h - 1);
        // Equality has to be allowed: with a length of 1 both corners lie on the same step and
        // have the same colour.
        EXPECT_GE(GetRValue(first), GetRValue(last));
        EXPECT_LE(GetBValue(first), GetBValue(last));
        // The bounds are loose, which leaves the exact rounding to the platform. They still tell
        // the two ways of painting apart: at length 2 the bands would give the first pixel a red
        // of only 128, below 0xE0.
        if ((vertical ? h : w) > 1) {
            EXPECT_GT(GetRValue(first), 0xE0);
            EXPECT_GT(GetBValue(last), 0xE0);
        }
        SaveGradient(canvas, w, h, vertical, 0x0000FF, 0xFF0000, false);
    }
}

TEST(Whidbey, HorizontalToolbarBordersShadeAndGripsComeInClustersOfSeven)
{
    // The exact values below hold for the bands only. Row 0, for instance, is 255 - 30 div 26 =
    // 254, or 0xFE, where 30 is the distance from 0xFF to 0xE1.
    HideGradientFillForTesting(true);
    TppWKVWhidbeyTheme theme(QStringLiteral("Whidbey"));
    const TppWhidbeyGradientColors& u = WhidbeyGradientColors();
    TThemeCanvas canvas(60, 26);
    TppWKVToolbarInfo info;
    info.ViewType = VIEW_PLAIN_TOOLBAR;
    info.BorderStyle = bsSingle;
    info.AllowDrag = true;
    info.DragHandleStyle = dhSingle;
    TRect r(0, 0, 60, 26);
    theme.PaintToolbarNCArea(canvas.Canvas(), r, info);
    // The call shrinks the rectangle it is given to what is left inside the border, 2 pixels less
    // on each side.
    EXPECT_EQ(r, TRect(2, 2, 58, 24));
    // The gradient runs from GradientColor2 down to GradientColor1; the
    // shadow line is the last row; the corners.
    // Row 0 is one band of 26 past $FFFFFF towards $E1E1E1.
    EXPECT_EQ(canvas.Pixel(30, 0), 0xFEFEFE);
    // The shadow line replaces the last band of the gradient, but it stops short of the corners:
    // (0, 25) and (59, 25) have the first gradient colour.
    EXPECT_EQ(canvas.Pixel(30, 25), u.ToolbarShadowColor);
    EXPECT_EQ(canvas.Pixel(0, 25), u.GradientColor1);
    EXPECT_EQ(canvas.Pixel(0, 0), BlendColorsPercent(u.GradientColor1, u.GradientColor2, 60));
    EXPECT_EQ(canvas.Pixel(59, 25), u.GradientColor1);
    // First cluster at (Left + 1, Top + 4) of the handle inside the border.
    const TColor s64 = NearestWeightedColorMix(u.GripBaseColor, u.GripShadowColor, 64);
    const TColor h128 = NearestWeightedColorMix(u.GripBaseColor, u.GripHighlightColor, 128);
    // The border of 2 puts the handle at (2, 2), so the first dot is at 2 + 1 and 2 + 4. Its
    // highlight lies two pixels right and down, and shadow dots follow every 4 rows, at 10 and 14.
    EXPECT_EQ(canvas.Pixel(3, 6), s64);
    EXPECT_EQ(canvas.Pixel(5, 8), h128);
    EXPECT_EQ(canvas.Pixel(3, 10), s64);
    EXPECT_EQ(canvas.Pixel(3, 14), s64);
    // Without a single border: the gradient, but no handle.
    TThemeCanvas plain(60, 26);
    info.BorderStyle = bsNone;
    // A new rectangle is needed because the first call has shrunk the other one.
    TRect p(0, 0, 60, 26);
    theme.PaintToolbarNCArea(plain.Canvas(), p, info);
    // The gradient runs downwards, so a row has one colour from side to side. A difference between
    // these two pixels would be a grip dot.
    EXPECT_EQ(plain.Pixel(3, 6), plain.Pixel(10, 6));
    EXPECT_EQ(plain.Count(s64), 0);
    // This test does not use the LinearGradient fixture, so it has to put the shared switch back
    // itself.
    HideGradientFillForTesting(false);
}

TEST(Whidbey, SizeGripLinesFollowTheGripSize)
{
    TppWKVWhidbeyTheme theme(QStringLiteral("Whidbey"));
    const TColor s = ColorToRGB(clBtnShadow), h = ColorToRGB(clBtnHighlight), f = ColorToRGB(clBtnFace);
    struct Case {
        int32_t Size;
        std::vector<TColor> Lines;
    };
    // The lines are listed from the bottom right corner to the left: s is shadow, h highlight and
    // f face. The grip size sets both their width and their gaps: size 8 gives three pairs, 6
    // lines, and size 16 gives 13.
    const Case cases[] = {
        {8, {s, h, s, h, s, h}},
        {10, {f, s, h, f, s, h, f, s, h}},
        {13, {s, s, h, s, s, h, s, s, h}},
        {16, {s, s, h, f, s, s, s, h, f, s, s, s, h}},
    };
    for (const Case& k : cases) {
        TThemeCanvas canvas(20, 20);
        // The grip square sits in the bottom right corner of the canvas, so that its last row is
        // row 19 for each size.
        TRect r(20 - k.Size, 20 - k.Size, 20, 20);
        theme.PaintStatusBar(canvas.Canvas(), r, 3);
        // Line k starts at (Right - k - 1, Bottom - 1).
        for (size_t i = 0; i < k.Lines.size(); ++i)
            EXPECT_EQ(canvas.Pixel(20 - static_cast<int32_t>(i) - 1, 19), k.Lines[i]) << k.Size << " line " << i;
        // The pixel left of the last line is still inside the grip square, at column 13 for size
        // 8, where the square starts at 12. Untouched ground there proves that no further line is
        // drawn.
        EXPECT_EQ(canvas.Pixel(20 - static_cast<int32_t>(k.Lines.size()) - 1, 19), TThemeCanvas::Ground);
    }
}

TEST(Whidbey, ItemsGetFlatFillsAndOneFrame)
{
    TppWKVWhidbeyTheme theme(QStringLiteral("Whidbey"));
    const TppWKVXPColors& c = theme.Colors();
    TThemeCanvas canvas(20, 20);
    TppWKVItemInfo info;
    info.ViewType = VIEW_PLAIN_TOOLBAR;
    info.Enabled = true;
    info.HoverKind = hkMouseHover;
    theme.PaintButton(canvas.Canvas(), TRect(2, 2, 18, 18), info);
    // The frame takes the outermost pixel of the rectangle and the flat body fills the inside.
    EXPECT_EQ(canvas.Pixel(2, 2), c.BtnItemColors[bisHot][ipFrame]);
    EXPECT_EQ(canvas.Pixel(10, 10), c.BtnItemColors[bisHot][ipBody]);
    // An idle button on a transparent toolbar paints nothing.
    TThemeCanvas idle(20, 20);
    info.HoverKind = hkNone;
    theme.PaintButton(idle.Canvas(), TRect(2, 2, 18, 18), info);
    // All 20 x 20 pixels are untouched, since the idle body is clNone.
    EXPECT_EQ(idle.Count(TThemeCanvas::Ground), 400);
    // A designed item is framed in red only.
    TThemeCanvas design(20, 20);
    // The hover is still off, so the red frame comes from the design option alone, and the body
    // stays unpainted.
    info.ItemOptions = ITEM_DESIGNING;
    theme.PaintButton(design.Canvas(), TRect(2, 2, 18, 18), info);
    EXPECT_EQ(design.Pixel(2, 2), 0x0000FF);
    EXPECT_EQ(design.Pixel(10, 10), TThemeCanvas::Ground);
}

// Every colour field after the set-up, for reading outside.
TEST(Whidbey, ColourTableIsWrittenOut)
{
    TppWKVWhidbeyTheme theme(QStringLiteral("Whidbey"));
    QFile file(TestOutput::FilePath(QStringLiteral("theme-Whidbey-colors.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
    QTextStream out(&file);
    auto row = [&](const QString& field, TColor color) {
        // clNone has to be caught before ColorToRGB, as it names no colour to resolve. Other
        // values are resolved, turned from blue-first to red-first order and cut to six digits:
        // 0xD77800 is written as 0078D7.
        const QString value = color == clNone ? QStringLiteral("none")
                                              : QStringLiteral("%1").arg(SwapRedBlue(ColorToRGB(color)) & 0xFFFFFF, 6,
                                                                         16, QLatin1Char('0')).toUpper();
        out << field << ',' << value << '\n';
    };
    out << "Field,RRGGBB\n";
    const TppWKVXPColors& c = theme.Colors();
    const TppWhidbeyGradientColors& u = WhidbeyGradientColors();
    // A vector of pairs keeps the rows in the order written here, so the files of two runs can be
    // compared line by line.
    for (const auto& [name, color] : std::vector<std::pair<const char*, TColor>>{
             {"MenubarColor", c.MenubarColor},
             {"ToolbarColor", c.ToolbarColor},
             {"PopupColor", c.PopupColor},
             {"DockPanelColor", c.DockPanelColor},
             {"PopupFrameColor", c.PopupFrameColor},
             {"DragHandleColor", c.DragHandleColor},
             {"PopupSeparatorColor", c.PopupSeparatorColor},
             {"ToolbarSeparatorColor", c.ToolbarSeparatorColor},
             {"IconShadowColor", c.IconShadowColor},
             {"StatusPanelFrameColor", c.StatusPanelFrameColor},
             {"GradientColor1", u.GradientColor1},
             {"GradientColor2", u.GradientColor2},
             {"GripBaseColor", u.GripBaseColor},
             {"GripShadowColor", u.GripShadowColor},
             {"GripHighlightColor", u.GripHighlightColor},
             {"ToolbarShadowColor", u.ToolbarShadowColor}})
        row(QString::fromLatin1(name), color);
    // The parameter is generic because the frame and item tables differ in size. A row is named by
    // its two indexes, as in BtnItemColors[0][1].
    auto table = [&](const char* name, const auto& rows) {
        for (size_t i = 0; i < rows.size(); ++i)
            for (size_t j = 0; j < rows[i].size(); ++j)
                row(QStringLiteral("%1[%2][%3]").arg(QString::fromLatin1(name)).arg(i).arg(j), rows[i][j]);
    };
    table("WinFrameColors", c.WinFrameColors);
    table("PnlFrameColors", c.PnlFrameColors);
    table("MenuItemColors", c.MenuItemColors);
    table("BtnItemColors", c.BtnItemColors);
    // Closing writes out the text still held in the buffer, so it has to come before the size is
    // read.
    file.close();
    EXPECT_GT(file.size(), 0);
}

} // namespace
