// The platform-look painter and the Aluminum theme built on it: colours
// (against values worked out apart from this code in derive_colors.py),
// metrics, classic edges and marks, the rounded frames with their blended
// corners, grip dots, brushed metal and the status grip.

#include "report/themes/ppWKVAluminumTheme.h"

#include "ThemeCanvas.h"
#include "platform/ui/SystemMetrics.h"
#include "ThemeColorsCsv.h"
#include "report/toolbar/ppWKVUtils.h"

#include <gtest/gtest.h>

namespace {

// These values hold while no visual-style library is bound; with one, the toolbar, text and status
// bar colours come from the library where it answers. The two dock panel weights add up to 255,
// not 256, so a mix comes out slightly darker than exact shares would give.
TEST(DefaultTheme, ColoursMetricsAndMarginsOfThePlatformLook)
{
    TppWKVDefaultTheme theme(QStringLiteral("Platform"));
    EXPECT_EQ(theme.GetToolbarColor(), clBtnFace);
    EXPECT_EQ(theme.GetToolbarText(), clBtnText);
    EXPECT_EQ(theme.GetStatusBarColor(), clBtnFace);
    // 64/256 of the face and 191/256 of the window colour.
    EXPECT_EQ(theme.GetDockPanelColor(), 0xFAFAFA);
    EXPECT_EQ(theme.GetViewColor(VIEW_DOCK_PANEL), 0xFAFAFA);
    EXPECT_EQ(theme.GetViewColor(VIEW_POPUP_CONTROL), clWindow);
    EXPECT_EQ(theme.GetViewColor(VIEW_POPUP_TOOLBOX), clBtnFace);
    // Pairs of metric index and expected value. Both 35 and 99 expect -1, so a result of -1 does
    // not by itself tell which index was asked for; the index is streamed into the message for
    // that reason.
    const std::pair<int32_t, int32_t> metrics[] = {{10, 11}, {20, 8},  {21, 3}, {32, 1}, {33, 2}, {34, 2},
                                                   {35, -1}, {36, 2},  {37, 4}, {50, 6}, {60, 2}, {61, 2},
                                                   {62, 1},  {65, 13}, {66, 0}, {99, -1}};
    for (const auto& [index, value] : metrics)
        EXPECT_EQ(theme.GetIntegerMetrics(index), value) << index;
    // The Aluminum theme answers true for 1, 3, 5, 6 and 7 of these same indices, so a change to
    // the shared base shows up as a difference between the two tests.
    for (int32_t index = 0; index < 10; ++index)
        EXPECT_FALSE(theme.GetBooleanMetrics(index)) << index;
    TppWKVMargins m;
    theme.GetMargins(MARGIN_STATUS_PANEL, m);
    EXPECT_EQ(m.LeftWidth, 1);
    EXPECT_EQ(m.RightWidth, 3);
    // One point serves both queries, so the second call has to overwrite both coordinates: a value
    // left over from the popup menu would still read 3.
    TPoint border;
    theme.GetViewBorder(VIEW_POPUP_MENU, border);
    EXPECT_EQ(border, TPoint(3, 3));
    theme.GetViewBorder(VIEW_POPUP_CONTROL, border);
    EXPECT_EQ(border, TPoint(1, 1));
    EXPECT_EQ(theme.GetPopupShadowType(), SHADOW_SYSTEM);
}

// The first two checks rely on a fresh TppWKVItemInfo being disabled. The mouse then leaves the
// item cold while the keyboard makes it hot, so a disabled entry reached with the arrow keys can
// still be shown as current. Once the item is enabled, the mouse counts too.
TEST(DefaultTheme, HotCountsKeyboardHoverOnDisabledItemsOnly)
{
    TppWKVItemInfo info;
    info.HoverKind = hkMouseHover;
    EXPECT_FALSE(IsHotItem(info));
    info.HoverKind = hkKeyboardHover;
    EXPECT_TRUE(IsHotItem(info));
    info.Enabled = true;
    info.HoverKind = hkMouseHover;
    EXPECT_TRUE(IsHotItem(info));
}

TEST(DefaultTheme, ArrowsTakeTheMenuTextColourOnToolbarStyleItems)
{
    TppWKVDefaultTheme theme(QStringLiteral("Platform"));
    TppWKVItemInfo info;
    info.Enabled = true;
    info.ItemOptions = ITEM_TOOLBAR_STYLE;
    TThemeCanvas canvas(20, 20);
    // The rows narrow from five pixels to three to one: 8 to 12 at y 9, 9 to 11 at y 10, and 10
    // alone at y 11. The ground at (10, 12) proves that the arrow ends there.
    theme.PaintDropDownArrow(canvas.Canvas(), TRect(0, 0, 20, 20), info);
    // Centre (10, 10): the base row at 9 from 8 to 12, the tip at (10, 11).
    EXPECT_EQ(canvas.Pixel(8, 9), ColorToRGB(WKVSharedState().SysMenuTextColor));
    EXPECT_EQ(canvas.Pixel(10, 11), ColorToRGB(WKVSharedState().SysMenuTextColor));
    EXPECT_EQ(canvas.Pixel(10, 12), TThemeCanvas::Ground);
    // Disabled: engraved, the highlight one pixel down and right.
    info.Enabled = false;
    // A new canvas keeps the enabled arrow's pixels out of the checks. The highlight copy, moved
    // by (1, 1), has its tip at (11, 12) and also covers (10, 11), where the shadow is expected.
    // So the highlight has to be drawn first and the shadow over it.
    TThemeCanvas disabled(20, 20);
    theme.PaintDropDownArrow(disabled.Canvas(), TRect(0, 0, 20, 20), info);
    EXPECT_EQ(disabled.Pixel(11, 12), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(disabled.Pixel(10, 11), ColorToRGB(clBtnShadow));
}

TEST(DefaultTheme, ASplitRightPartIsTwoPixelsNarrowerOffMenuBars)
{
    TppWKVDefaultTheme theme(QStringLiteral("Platform"));
    TppWKVItemInfo info;
    info.ViewType = VIEW_PLAIN_TOOLBAR;
    info.Enabled = true;
    info.HoverKind = hkMouseHover;
    info.ComboPart = cpSplitRight;
    TThemeCanvas canvas(30, 30);
    // The right bound of 14 is exclusive. Two pixels narrower makes it 12, so the last painted
    // column is 11 and column 12 keeps the ground.
    theme.PaintButton(canvas.Canvas(), TRect(2, 2, 14, 22), info);
    // The raised inner edge: highlight top-left, shadow right at 11.
    EXPECT_EQ(canvas.Pixel(11, 10), ColorToRGB(clBtnShadow));
    EXPECT_EQ(canvas.Pixel(12, 10), TThemeCanvas::Ground);
    EXPECT_EQ(canvas.Pixel(2, 10), ColorToRGB(clBtnHighlight));
}

TEST(DefaultTheme, SeparatorsAreEtchedWithTheirInsets)
{
    TppWKVDefaultTheme theme(QStringLiteral("Platform"));
    TppWKVItemInfo info;
    info.Enabled = true;
    info.ViewType = VIEW_PLAIN_TOOLBAR;
    info.ItemOptions = ITEM_TOOLBAR_STYLE;
    // Line is passed on as the painter's last argument, and Inset is the first column where the
    // etched line must show.
    struct Case {
        int32_t View, Options;
        bool Line;
        int32_t Inset;
    };
    // The same toolbar style gives an inset of 0 without the line flag and 4 with it, and floating
    // cuts that 4 to 1. The popup menu case carries no toolbar style and starts at 12, so view
    // type and options both take part in the choice.
    const Case cases[] = {{VIEW_PLAIN_TOOLBAR, ITEM_TOOLBAR_STYLE, false, 0},
                          {VIEW_PLAIN_TOOLBAR, ITEM_TOOLBAR_STYLE, true, 4},
                          {VIEW_PLAIN_TOOLBAR | VIEW_FLOATING, ITEM_TOOLBAR_STYLE, true, 1},
                          {VIEW_POPUP_MENU, 0, true, 12}};
    for (const Case& c : cases) {
        info.ViewType = c.View;
        info.ItemOptions = c.Options;
        TThemeCanvas canvas(40, 10);
        TRect r(0, 0, 40, 10);
        // With a top of 0 and a bottom of 10 the shadow row is 10 div 2 - 1 = 4, and the highlight
        // row is 5.
        theme.PaintSeparator(canvas.Canvas(), r, info, true, c.Line);
        // The shadow row at (Top + Bottom) div 2 - 1, the highlight under it.
        EXPECT_EQ(canvas.Pixel(c.Inset, 4), ColorToRGB(clBtnShadow)) << c.Inset;
        EXPECT_EQ(canvas.Pixel(c.Inset, 5), ColorToRGB(clBtnHighlight)) << c.Inset;
        // An inset of 0 has no column to its left, and x = -1 is not a pixel of the canvas. For
        // the others the ground just before the inset proves that the line does not start earlier.
        if (c.Inset > 0) {
            EXPECT_EQ(canvas.Pixel(c.Inset - 1, 4), TThemeCanvas::Ground) << c.Inset;
        }
    }
    // A blank separator draws nothing.
    info.Enabled = false;
    // The item still carries the popup menu view of the loop's last case and the line flag is
    // still true, so the disabled state alone is what suppresses the drawing. All 40 x 10 = 400
    // pixels must keep the ground.
    TThemeCanvas blank(40, 10);
    TRect r(0, 0, 40, 10);
    theme.PaintSeparator(blank.Canvas(), r, info, true, true);
    EXPECT_EQ(blank.Count(TThemeCanvas::Ground), 400);
}

TEST(DefaultTheme, StatusGripLinesFollowTheGripSize)
{
    TppWKVDefaultTheme theme(QStringLiteral("Platform"));
    // Size 8: pairs only, the first shadow line from (Right - 2, Bottom - 2).
    // Size 16: each group starts with a face and a shadow line.
    for (const auto& [size, firstShadow] : {std::pair{8, 0}, std::pair{16, 1}}) {
        TThemeCanvas canvas(20, 20);
        TRect r(20 - size, 20 - size, 20, 20);
        // Part 3 is the size grip. At size 8 the shadow line is n = 0, which crosses row 18 at x
        // 18 with the highlight at 17. At size 16 the lines run face, shadow, shadow, highlight,
        // so n = 2 is the second shadow, at x 16, and the highlight is at 15.
        theme.PaintStatusBar(canvas.Canvas(), r, 3);
        // Line n runs from (Right - n - 2, Bottom - 2) to the right edge.
        const int32_t n = firstShadow + (size >= 15 ? 1 : 0);
        EXPECT_EQ(canvas.Pixel(20 - n - 2, 18), ColorToRGB(clBtnShadow)) << size;
        EXPECT_EQ(canvas.Pixel(20 - n - 3, 18), ColorToRGB(clBtnHighlight)) << size;
        EXPECT_EQ(canvas.CountOutside(r), 0);
    }
}

TEST(DefaultTheme, TheFloatingCaptionIsTheClassicSmallCaption)
{
    TppWKVDefaultTheme theme(QStringLiteral("Platform"));
    for (bool active : {true, false}) {
        TppWKVWindowInfo window;
        window.ViewType = VIEW_PLAIN_TOOLBAR | VIEW_FLOATING;
        window.ShowCaption = true;
        window.Active = active;
        // The canvas width of 106 is the client's 100 plus a border of 3 on either side. The
        // height of 52 less the client's 30 and the two borders leaves 16 rows for the caption.
        window.FloatingBorderSize = TPoint(3, 3);
        window.ClientWidth = 100;
        window.ClientHeight = 30;
        window.RedrawPart = WRP_BORDER | WRP_CAPTION;
        window.Caption = QStringLiteral("Pages");
        TThemeCanvas canvas(106, 52);
        theme.PaintFloatingBorder(canvas.Canvas(), TRect(0, 0, 106, 52), window);
        TRect caption;
        GetFloatingCaptionRect(window, true, false, caption);
        // An empty rectangle would make the pixel positions below meaningless, so the test stops
        // here instead of going on.
        ASSERT_FALSE(caption.IsEmpty());
        // From the caption colour on the left to its gradient colour on the
        // right, the line under it in the face colour.
        EXPECT_EQ(canvas.Pixel(caption.Left, caption.Top), ColorToRGB(active ? clActiveCaption : clInactiveCaption));
        // Right and Bottom are exclusive, so the last caption pixel lies one before each of them,
        // and the row at Bottom itself already belongs to the line under the caption.
        EXPECT_EQ(canvas.Pixel(caption.Right - 1, caption.Bottom - 1),
                  ColorToRGB(active ? clGradientActiveCaption : clGradientInactiveCaption));
        EXPECT_EQ(canvas.Pixel(caption.Left, caption.Bottom), ColorToRGB(clBtnFace));
    }
}

// As an example of the derivation, the popup and dock panel colours are one tenth of the dock's
// 0xC7 and nine tenths of white: 19.9 + 229.5 = 249.4, which gives 0xF9 in each channel.
TEST(Aluminum, ColoursAgainstTheirDerivation)
{
    TppWKVAluminumTheme theme(QStringLiteral("Aluminum"));
    const TppWKVAluminumColors& c = theme.Colors();
    // A TColor holds blue in its high byte, so 0xD77800 is red 0, green 0x78 and blue 0xD7. A
    // failure prints the position in this list, counted from 0, so a new entry in the middle
    // shifts the numbers after it.
    const std::pair<TColor, TColor> derived[] = {
        {c.DockColor, 0xC7C7C7},
        {c.MenuBarColor, 0xDFDFDF},
        {c.ToolbarColor, 0xDFDFDF},
        {c.StatusbarColor, 0xCFCFCF},
        {c.PopupColor, 0xF9F9F9},
        {c.DockPanelColor, 0xF9F9F9},
        {c.PopupFrameColor, 0x7F7F7F},
        {c.WinFrameColors[0][0], 0x878787},
        {c.WinFrameColors[0][1], 0x9F9F9F},
        {c.WinFrameColors[0][2], 0x373737},
        {c.WinFrameColors[1][1], 0xC7C7C7},
        {c.WinFrameColors[1][2], 0x828282},
        {c.PnlFrameColors[0][2], 0x000000},
        {c.PnlFrameColors[1][2], 0x828282},
        {c.BtnItemColors[bisNormal][1], 0x000000},
        {c.BtnItemColors[bisDisabled][1], 0x9F9F9F},
        {c.BtnItemColors[bisSelected][0], 0xE2D8CC},
        {c.BtnItemColors[bisSelected][2], 0xD77800},
        {c.BtnItemColors[bisPressed][0], 0xEBBC80},
        {c.BtnItemColors[bisPressed][1], 0xFFFFFF},
        {c.BtnItemColors[bisHot][0], 0xF3D7B3},
        {c.BtnItemColors[bisHot][1], 0x000000},
        {c.BtnItemColors[bisHot][2], 0xD77800},
        {c.BtnItemColors[bisDisabledHot][1], 0xA9A9A9},
        {c.BtnItemColors[bisSelectedHot][0], 0xEBBC80},
        {c.BtnItemColors[bisSelectedHot][1], 0x4C4C4C},
        {c.BtnItemColors[bisPopupParent][0], 0xECECEC},
        {c.BtnItemColors[bisPopupParent][2], 0x7F7F7F},
        {c.MenuItemColors[misNormal][1], 0x000000},
        {c.MenuItemColors[misDisabled][1], 0x999999},
        {c.MenuItemColors[misHot][0], 0xF3D7B3},
        {c.MenuItemColors[misDisabledHot][0], 0xF9F9F9},
        {c.SeparatorColor, 0x9F9F9F},
    };
    for (size_t i = 0; i < std::size(derived); ++i)
        EXPECT_EQ(derived[i].first, derived[i].second) << i;
    // Body and frame of a normal button are clNone, which the round drawing functions skip. This
    // is what lets an idle button on a plain toolbar leave the metal behind it untouched.
    EXPECT_EQ(c.BtnItemColors[bisNormal][0], clNone);
    EXPECT_EQ(c.BtnItemColors[bisNormal][2], clNone);
    EXPECT_EQ(c.DefaultRoughness, 12);
    // Only 10 % of the dock goes into the popup colour: tenths of a percent.
    EXPECT_EQ(BlendColorsPercent(0xC7C7C7, clWindow, 100), 0xF9F9F9);
}

// Every colour field after the set-up, for reading outside.
TEST(Aluminum, ColourTableIsWrittenOut)
{
    TppWKVAluminumTheme theme(QStringLiteral("Aluminum"));
    const TppWKVAluminumColors& c = theme.Colors();
    TThemeColorsCsv csv(QStringLiteral("theme-Aluminum-colors.csv"));
    for (const auto& [name, color] :
         std::vector<std::pair<const char*, TColor>>{{"DockColor", c.DockColor},
                                                     {"MenuBarColor", c.MenuBarColor},
                                                     {"ToolbarColor", c.ToolbarColor},
                                                     {"StatusbarColor", c.StatusbarColor},
                                                     {"PopupColor", c.PopupColor},
                                                     {"DockPanelColor", c.DockPanelColor},
                                                     {"PopupFrameColor", c.PopupFrameColor},
                                                     {"SeparatorColor", c.SeparatorColor}})
        csv.Row(QString::fromLatin1(name), color);
    csv.Table("WinFrameColors", c.WinFrameColors);
    csv.Table("PnlFrameColors", c.PnlFrameColors);
    csv.Table("MenuItemColors", c.MenuItemColors);
    csv.Table("BtnItemColors", c.BtnItemColors);
    // No colour is compared in this test. Close() comes after the last row and table, and its
    // result above zero is the one thing checked.
    EXPECT_GT(csv.Close(), 0);
}

TEST(Aluminum, MetricsAndItemColoursOnOpaqueToolbars)
{
    TppWKVAluminumTheme theme(QStringLiteral("Aluminum"));
    for (int32_t index : {1, 3, 5, 6, 7})
        EXPECT_TRUE(theme.GetBooleanMetrics(index)) << index;
    EXPECT_FALSE(theme.GetBooleanMetrics(4));
    // Compared with the platform look, indices 10, 36, 37 and 65 change, from 11, 2, 4 and 13 to
    // 12, 1, 2 and 14. The other indices listed here keep the platform value.
    const std::pair<int32_t, int32_t> metrics[] = {{10, 12}, {20, 8}, {35, -1}, {36, 1}, {37, 2},
                                                   {60, 2},  {62, 1}, {65, 14}, {66, 0}};
    for (const auto& [index, value] : metrics)
        EXPECT_EQ(theme.GetIntegerMetrics(index), value) << index;
    EXPECT_EQ(theme.GetPopupShadowType(), SHADOW_ATTACHED);
    TppWKVItemInfo info;
    info.Enabled = true;
    info.ViewType = VIEW_PLAIN_TOOLBAR | VIEW_OPAQUE_ITEMS;
    // The colour table holds clNone for body and frame of a normal button, but an opaque item
    // needs real colours. ButtonPartColor therefore answers with the toolbar colour and a grey of
    // 159 (0x9F).
    EXPECT_EQ(theme.ButtonPartColor(info, ipBody), theme.Colors().ToolbarColor);
    EXPECT_EQ(theme.ButtonPartColor(info, ipFrame), RGB(159, 159, 159));
    info.Selected = true;
    // The two functions part here: for a selected opaque item ButtonPartColor gives the window
    // frame colour, while ItemPartColor still gives the entry of the table. Swapping one for the
    // other would change the frame.
    EXPECT_EQ(theme.ButtonPartColor(info, ipFrame), clWindowFrame);
    EXPECT_EQ(theme.ItemPartColor(info, ipFrame), theme.Colors().BtnItemColors[bisSelected][ipFrame]);
    TThemeCanvas canvas(4, 4);
    EXPECT_EQ(theme.GetImageOffset(canvas.Canvas(), info, nullptr), TPoint(0, 0));
}

TEST(AluminumDrawing, RoundFrameCornersBlendByRadius)
{
    // Black over white: a blend of A leaves 255 - A (rounded) per channel.
    for (int32_t radius = 0; radius <= 3; ++radius) {
        TThemeCanvas canvas(12, 12);
        canvas.Canvas().GetBrush()->SetColor(clWhite);
        // White fills exactly the framed rectangle and the ground stays around it, so a corner
        // left alone reads as white and a pixel drawn too far out is counted by CountOutside.
        canvas.Canvas().FillRect(TRect(1, 1, 11, 11));
        // The right and bottom edges lie at 10 because 11 is exclusive. For radius 2 the top edge
        // is first solid at x 3 and the right edge last solid at y 8. At radius 3 the corner pixel
        // is not touched at all, and at 1 and 2 it is a blend.
        RoundFrame(canvas.Canvas(), TRect(1, 1, 11, 11), radius, radius, radius, radius, clBlack);
        // The edges stop short of the corners by the radius.
        EXPECT_EQ(canvas.Pixel(1 + radius, 1), 0x000000) << radius;
        EXPECT_EQ(canvas.Pixel(10, 10 - radius), 0x000000) << radius;
        const TColor corner = canvas.Pixel(1, 1);
        if (radius == 0)
            EXPECT_EQ(corner, 0x000000);
        else if (radius == 3)
            EXPECT_EQ(corner, 0xFFFFFF);
        else
            EXPECT_TRUE(corner != 0x000000 && corner != 0xFFFFFF) << radius;
        // The four corners alike.
        EXPECT_EQ(canvas.Pixel(10, 1), corner) << radius;
        EXPECT_EQ(canvas.Pixel(10, 10), corner) << radius;
        EXPECT_EQ(canvas.Pixel(1, 10), corner) << radius;
        EXPECT_EQ(canvas.CountOutside(TRect(1, 1, 11, 11)), 0);
    }
    // clNone means no drawing for both the frame and the fill, so all 12 x 12 = 144 pixels keep
    // the ground.
    TThemeCanvas none(12, 12);
    RoundFrame(none.Canvas(), TRect(1, 1, 11, 11), 2, 2, 2, 2, clNone);
    RoundFill(none.Canvas(), TRect(1, 1, 11, 11), 2, 2, 2, 2, clNone);
    EXPECT_EQ(none.Count(TThemeCanvas::Ground), 144);
}

TEST(AluminumDrawing, RoundFrame3DMixesCornersWithTheBackground)
{
    TThemeCanvas canvas(12, 12);
    // The last three colours are the background, the dark one for the bottom edge and the light
    // one for the top edge. The background is passed in rather than read from the canvas, which is
    // why the corners can be compared with 0x808080 although the canvas holds the ground colour.
    RoundFrame3D(canvas.Canvas(), TRect(1, 1, 11, 11), 2, 2, 2, 2, 0x808080, 0x000000, 0xFFFFFF);
    // Top-right and bottom-left take the background at the corner itself.
    EXPECT_EQ(canvas.Pixel(10, 1), 0x808080);
    EXPECT_EQ(canvas.Pixel(1, 10), 0x808080);
    // Top-left: 31/256 of the light colour over the background.
    EXPECT_EQ(canvas.Pixel(1, 1), WeightedColorMix(0xFFFFFF, 0x808080, 31));
    EXPECT_EQ(canvas.Pixel(5, 1), 0xFFFFFF);
    EXPECT_EQ(canvas.Pixel(5, 10), 0x000000);
    EXPECT_EQ(canvas.CountOutside(TRect(1, 1, 11, 11)), 0);
}

TEST(AluminumDrawing, GripDotsFillWholeFourPixelCells)
{
    const TColor base = RGB(223, 223, 223);
    // The expected counts fit (width + 1) div 4: 10 gives 2, 13 and 14 give 3, 3 gives 1 and 2
    // gives 0. The last cell may therefore lack its fourth column but not its third.
    for (const auto& [width, cells] :
         {std::pair{10, 2}, std::pair{13, 3}, std::pair{14, 3}, std::pair{3, 1}, std::pair{2, 0}}) {
        TThemeCanvas canvas(20, 8);
        DrawMetalGripDots(canvas.Canvas(), TRect(0, 0, width, 6), base, 0);
        // Each cell holds exactly one pixel of the darkest shade, 96 below the base (223 - 96 =
        // 127), so counting that colour counts the cells.
        EXPECT_EQ(canvas.Count(NearestOffsetColor(base, -96)), cells) << width;
        EXPECT_EQ(canvas.CountOutside(TRect(0, 0, width, 6)), 0) << width;
    }
}

TEST(Aluminum, AnIdleToolbarButtonPaintsNothingAndADisabledSpinNeither)
{
    TppWKVAluminumTheme theme(QStringLiteral("Aluminum"));
    TppWKVItemInfo info;
    info.Enabled = true;
    info.ViewType = VIEW_PLAIN_TOOLBAR;
    TThemeCanvas idle(24, 24);
    theme.PaintButton(idle.Canvas(), TRect(2, 2, 22, 22), info);
    EXPECT_EQ(idle.Count(TThemeCanvas::Ground), 24 * 24);
    // Hot: a rounded fill and frame, the corner pixel blended.
    info.HoverKind = hkMouseHover;
    TThemeCanvas hot(24, 24);
    theme.PaintButton(hot.Canvas(), TRect(2, 2, 22, 22), info);
    EXPECT_EQ(hot.Pixel(12, 12), theme.Colors().BtnItemColors[bisHot][ipBody]);
    EXPECT_EQ(hot.Pixel(12, 2), theme.Colors().BtnItemColors[bisHot][ipFrame]);
    EXPECT_EQ(hot.CountOutside(TRect(2, 2, 22, 22)), 0);
    // The first number is the type, 2 for a spin and 1 for a drop-down, and bit 1 of the second
    // marks the button as disabled. The item itself is still enabled and hovered, so the blank
    // result comes from the button's own state.
    TppWKVEditBtnInfo spin{2, 1};
    TThemeCanvas disabled(24, 24);
    theme.PaintEditButton(disabled.Canvas(), TRect(2, 2, 16, 22), info, spin);
    EXPECT_EQ(disabled.Count(TThemeCanvas::Ground), 24 * 24);
    // A disabled drop-down still shows its arrow.
    TppWKVEditBtnInfo dropDown{1, 1};
    TThemeCanvas arrow(24, 24);
    theme.PaintEditButton(arrow.Canvas(), TRect(2, 2, 16, 22), info, dropDown);
    EXPECT_LT(arrow.Count(TThemeCanvas::Ground), 24 * 24);
}

TEST(Aluminum, BackgroundsAreMetalExceptOpaqueToolbarsPopupsAndLowColour)
{
    TppWKVAluminumTheme theme(QStringLiteral("Aluminum"));
    const TColor face = theme.Colors().ToolbarColor;
    // Paints the face colour with a clip of 25 x 10 pixels and returns how many of them are
    // exactly that colour. A flat fill gives all 250; metal varies around the face, so it gives
    // fewer.
    auto paint = [&](int32_t view) {
        TThemeCanvas canvas(40, 20);
        theme.PaintBackgnd(canvas.Canvas(), TRect(), TRect(0, 0, 40, 20), TRect(5, 5, 30, 15), face, false,
                           view);
        EXPECT_EQ(canvas.CountOutside(TRect(5, 5, 30, 15)), 0) << view;
        return canvas.Count(face);
    };
    EXPECT_EQ(paint(VIEW_PLAIN_TOOLBAR | VIEW_OPAQUE_ITEMS), 25 * 10);
    EXPECT_EQ(paint(VIEW_POPUP_MENU), 25 * 10);
    EXPECT_LT(paint(VIEW_PLAIN_TOOLBAR), 25 * 10);
    // The switch belongs to the shared theme manager and outlives this test, so it has to be
    // turned back below. The check in between is an EXPECT, which lets the run reach that line
    // even when it fails.
    WKVThemeManager().ForceLowColorDisplay(true);
    EXPECT_EQ(paint(VIEW_PLAIN_TOOLBAR), 25 * 10);
    WKVThemeManager().ForceLowColorDisplay(false);
}

TEST(Aluminum, TheDockPanelCloseButtonEndsOnePixelShortOfTheCaptionStrip)
{
    TppWKVAluminumTheme theme(QStringLiteral("Aluminum"));
    const int32_t s = GetSystemMetrics(SM_CYSMCAPTION);
    const TColor frame = theme.Colors().BtnItemColors[bisHot][ipFrame];
    for (bool top : {true, false}) {
        TppWKVDockPanelInfo panel;
        panel.ViewType = VIEW_DOCK_PANEL;
        // A vertical panel has its caption strip along the top with the button at the right end.
        // Otherwise the strip runs down the left side with the button at the bottom, so the probes
        // below swap x and y.
        panel.IsVertical = top;
        panel.ShowCaption = true;
        panel.CloseButtonState = CDBS_VISIBLE | CDBS_HOT;
        panel.EffectiveColor = theme.GetViewColor(VIEW_DOCK_PANEL);
        TThemeCanvas canvas(120, 120);
        TRect r(0, 0, 120, 120);
        theme.PaintDockPanelNCArea(canvas.Canvas(), r, panel);
        // Two frames, the strip less its line and 1 pixel all round: its far
        // end at 120 - 3; the button's last S pixels but one, shrunk by 1.
        const int32_t farEnd = 120 - 3, middle = 2 + s / 2;
        // With the strip ending at 117, its last pixel is 116, the button ends one before that and
        // shrinking takes one more, giving 114. The pixel at 115 must no longer have the frame
        // colour, and the near side starts at 118 - s.
        const int32_t last = farEnd - 1 - 1 - 1;
        const TPoint edge = top ? TPoint(last, middle) : TPoint(middle, last);
        const TPoint past = top ? TPoint(last + 1, middle) : TPoint(middle, last + 1);
        const TPoint first = top ? TPoint(farEnd - s + 1, middle) : TPoint(middle, farEnd - s + 1);
        EXPECT_EQ(canvas.Pixel(edge.X, edge.Y), frame) << top;
        EXPECT_EQ(canvas.Pixel(first.X, first.Y), frame) << top;
        EXPECT_NE(canvas.Pixel(past.X, past.Y), frame) << top;
    }
}

TEST(Aluminum, MetalIsTheSameAsTheDirectFillWhereverItLandsAndHoweverClipped)
{
    TppWKVAluminumTheme theme(QStringLiteral("Aluminum"));
    const TColor dock = theme.Colors().DockColor;
    // Dock is the area to fill, Origin the point the metal pattern is tied to, and Clip the part
    // of the canvas that may change.
    struct Case {
        TRect Dock;
        TPoint Origin;
        TRect Clip;
    };
    // Twice each, so the second paint comes from what the first composed;
    // the last is larger than what the theme keeps and is filled directly.
    const Case cases[] = {{TRect(0, 0, 300, 40), TPoint(0, 0), TRect(0, 0, 300, 40)},
                          {TRect(10, 7, 290, 33), TPoint(-13, 5), TRect(50, 3, 120, 30)},
                          {TRect(10, 7, 290, 33), TPoint(-13, 5), TRect(0, 0, 300, 40)},
                          {TRect(-5, -9, 280, 38), TPoint(1021, -3000), TRect(0, 0, 300, 40)},
                          {TRect(0, 0, 1100, 1000), TPoint(3, 4), TRect(0, 0, 300, 40)}};
    for (int pass = 0; pass < 2; ++pass)
        for (const Case& c : cases) {
            TThemeCanvas themed(300, 40), direct(300, 40);
            const int32_t themedState = themed.Canvas().SaveDC(), directState = direct.Canvas().SaveDC();
            themed.Canvas().IntersectClipRect(c.Clip);
            direct.Canvas().IntersectClipRect(c.Clip);
            // Of the first rectangle just the top left corner is filled in, and the same point
            // goes to the direct fill as its origin. The direct fill has to use the same colour
            // and the same 8 as the theme, or the two pictures differ everywhere.
            theme.PaintDock(themed.Canvas(), TRect(c.Origin.X, c.Origin.Y, 0, 0), c.Dock, 1);
            FillBrushedMetal(direct.Canvas(), &c.Origin, c.Dock, 8, dock);
            // Read back without the clip, which hides the pixels outside it.
            themed.Canvas().RestoreDC(themedState);
            direct.Canvas().RestoreDC(directState);
            int32_t differing = 0;
            for (int32_t y = 0; y < 40; ++y)
                for (int32_t x = 0; x < 300; ++x)
                    differing += themed.Pixel(x, y) != direct.Pixel(x, y);
            EXPECT_EQ(differing, 0) << pass << " " << c.Dock.Left << "," << c.Dock.Top << " at " << c.Origin.X;
            EXPECT_EQ(themed.CountOutside(c.Clip), 0);
        }
}

} // namespace
