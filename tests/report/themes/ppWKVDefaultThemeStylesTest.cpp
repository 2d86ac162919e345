// The platform-look painter while a visual-style library is bound (a
// recording one: it draws nothing, it notes each class, part and state
// asked for): which part and state each item state takes, where it goes,
// what the painter still draws itself, and the colours, margins and sizes
// it takes from the style. The Aluminum theme draws nothing through the
// style whatever the library. Without a library, as in the program, the
// classic road of the other tests holds.

#include "ThemeCanvas.h"
#include "platform/ui/SystemMetrics.h"
#include "report/themes/ppWKVAluminumTheme.h"
#include "report/toolbar/ppWKVUtils.h"
#include "tests/report/toolbar/RecordingVisualStyles.h"

#include <gtest/gtest.h>

namespace {

QString RectText(const TRect& r)
{
    // The expected strings in the tests below use this order of left, top, right and bottom, with
    // the last two exclusive.
    return QStringLiteral("%1,%2,%3,%4").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom);
}

// The parts drawn, each with its rectangle.
QStringList DrawnWithRects(const TRecordingVisualStyles& library)
{
    // The list keeps the order of the calls, so comparing it with an expected list also checks
    // what was drawn before what.
    QStringList parts;
    for (const auto& drawn : library.Drawn)
        parts.append(drawn.Part + QLatin1Char(' ') + RectText(drawn.Rect));
    return parts;
}

// Counts the pixels that differ between two canvases. The size is taken from the first one, so the
// second must be at least as large.
int32_t Differing(TThemeCanvas& a, TThemeCanvas& b)
{
    int32_t count = 0;
    for (int32_t y = 0; y < a.Bitmap().GetHeight(); ++y)
        for (int32_t x = 0; x < a.Bitmap().GetWidth(); ++x)
            count += a.Pixel(x, y) != b.Pixel(x, y);
    return count;
}

// Pixels of text in the colour over the ground: exactly the colour or
// between it and the ground, channel by channel.
int32_t InkOf(TThemeCanvas& canvas, TColor color)
{
    const TColor ink = ColorToRGB(color);
    // The ink may be darker or lighter than the ground, so the bounds are accepted in either
    // order.
    auto between = [](int32_t v, int32_t a, int32_t b) { return v >= std::min(a, b) && v <= std::max(a, b); };
    int32_t count = 0;
    for (int32_t y = 0; y < canvas.Bitmap().GetHeight(); ++y)
        for (int32_t x = 0; x < canvas.Bitmap().GetWidth(); ++x) {
            const TColor p = canvas.Pixel(x, y);
            // The ground lies inside the accepted range itself, so without this skip every blank
            // pixel would count as ink.
            if (p == TThemeCanvas::Ground)
                continue;
            // One channel out of range is enough to reject the pixel: a foreign colour may match
            // in red and still be wrong in blue.
            bool inside = true;
            for (int32_t shift : {0, 8, 16})
                inside = inside && between((p >> shift) & 0xFF, (ink >> shift) & 0xFF,
                                           (TThemeCanvas::Ground >> shift) & 0xFF);
            count += inside;
        }
    return count;
}

// Builds an item from the fields these tests vary. The remaining ones, such as ItemOptions, keep
// their defaults and are set by the test that needs them.
TppWKVItemInfo Item(int32_t viewType, bool enabled, TppWKVHoverKind hover = hkNone, bool pushed = false,
                    bool selected = false, TppWKVComboPart part = cpNone)
{
    TppWKVItemInfo info;
    info.ViewType = viewType;
    info.Enabled = enabled;
    info.HoverKind = hover;
    info.Pushed = pushed;
    info.Selected = selected;
    info.ComboPart = part;
    return info;
}

// Binds a recording library for the length of one test. FStyles is declared before FTheme, so the
// library is in place when the theme is built and is released after the theme is gone. Each test
// gets a fixture of its own, so colours or sizes set in one do not reach the next.
class DefaultThemeStyles : public ::testing::Test {
protected:
    TVisualStylesOn FStyles;
    TppWKVDefaultTheme FTheme{QStringLiteral("Platform")};
    TRecordingVisualStyles& Library() { return FStyles.Library(); }
    // Returns the parts drawn since the last call and forgets them, so each check sees just its
    // own painting. A second call in a row returns an empty list.
    QStringList TakeDrawn()
    {
        QStringList parts = DrawnWithRects(Library());
        Library().Drawn.clear();
        return parts;
    }
};

// Expected strings read as class, part and state. The states are 1 idle, 2 hot, 3 pushed, 4
// disabled, 5 checked and 6 checked and hot; the combo part of the item picks the part number.
TEST_F(DefaultThemeStyles, ButtonPartAndStateFollowTheItem)
{
    const TRect r(10, 10, 30, 32);
    struct TCase {
        const char* Name;
        TppWKVItemInfo Info;
        const char* Part;
    };
    const int32_t bar = VIEW_PLAIN_TOOLBAR;
    // The rows fix which state wins. Pushed goes before hovered, and disabled goes before pushed
    // and checked. Keyboard hover on a disabled item is the exception and gives 2, because
    // IsHotItem counts such an item as hot.
    const TCase cases[] = {
        {"idle", Item(bar, true), "TOOLBAR 1 1"},
        {"hovered", Item(bar, true, hkMouseHover), "TOOLBAR 1 2"},
        {"keyboard hovered", Item(bar, true, hkKeyboardHover), "TOOLBAR 1 2"},
        {"pushed", Item(bar, true, hkMouseHover, true), "TOOLBAR 1 3"},
        {"checked", Item(bar, true, hkNone, false, true), "TOOLBAR 1 5"},
        {"checked and hovered", Item(bar, true, hkMouseHover, false, true), "TOOLBAR 1 6"},
        {"disabled", Item(bar, false), "TOOLBAR 1 4"},
        {"disabled, mouse over", Item(bar, false, hkMouseHover), "TOOLBAR 1 4"},
        {"disabled, keyboard over", Item(bar, false, hkKeyboardHover), "TOOLBAR 1 2"},
        {"disabled and pushed", Item(bar, false, hkNone, true, true), "TOOLBAR 1 4"},
        {"combo", Item(bar, true, hkNone, false, false, cpCombo), "TOOLBAR 2 1"},
        {"split left", Item(bar, true, hkMouseHover, false, false, cpSplitLeft), "TOOLBAR 3 2"},
        // No narrowing of the split part here, unlike the classic road.
        {"split right", Item(bar, true, hkNone, true, false, cpSplitRight), "TOOLBAR 4 3"},
        {"popup menu image cell", Item(VIEW_POPUP_MENU, true, hkNone, false, true), "TOOLBAR 1 5"},
    };
    for (const TCase& c : cases) {
        TThemeCanvas canvas(40, 40);
        FTheme.PaintButton(canvas.Canvas(), r, c.Info);
        EXPECT_EQ(TakeDrawn(), QStringList{QString::fromLatin1(c.Part) + " 10,10,30,32"}) << c.Name;
        // The recording library draws nothing, so any pixel that is not ground would come from the
        // painter itself.
        EXPECT_EQ(canvas.Count(TThemeCanvas::Ground), 40 * 40) << c.Name << ": the style paints it all";
    }
    // Menu bars keep the classic road: nothing through the style.
    TThemeCanvas canvas(40, 40);
    FTheme.PaintButton(canvas.Canvas(), r, Item(VIEW_MENU_BAR, true, hkMouseHover));
    EXPECT_TRUE(TakeDrawn().isEmpty());
    EXPECT_LT(canvas.Count(TThemeCanvas::Ground), 40 * 40);
}

TEST_F(DefaultThemeStyles, OpaqueAndDesigningButtonsFrameTheHotRegionFirst)
{
    // With an inset of 0 the library hands out a region as large as the rectangle asked about, so
    // the frame falls on its outermost pixels, such as column 9 and the corner (29, 31).
    Library().RegionInset = 0;
    const TRect r(10, 10, 30, 32);
    const TColor face = ColorToRGB(clBtnFace), shadow = ColorToRGB(clBtnShadow);
    for (bool opaque : {true, false}) {
        // Either condition alone brings the frame: opaque items through the view type, designing
        // through the item options. The item is idle in both turns, yet the region asked for is
        // that of the hot state, 2, while the part is drawn in state 1.
        TppWKVItemInfo info = Item(VIEW_PLAIN_TOOLBAR | (opaque ? VIEW_OPAQUE_ITEMS : 0), true, hkNone, false,
                                   false, cpSplitRight);
        info.ItemOptions = opaque ? 0 : ITEM_DESIGNING;
        Library().Asked.clear();
        TThemeCanvas canvas(40, 40);
        FTheme.PaintButton(canvas.Canvas(), r, info);
        // The region of the hot state, one pixel wider to the left for the
        // split part; the part itself over the item's own rectangle.
        EXPECT_EQ(Library().Asked, QStringList{"region TOOLBAR 4 2 9,10,30,32"}) << opaque;
        EXPECT_EQ(TakeDrawn(), QStringList{"TOOLBAR 4 1 10,10,30,32"}) << opaque;
        EXPECT_EQ(canvas.Pixel(9, 20), shadow) << opaque;
        EXPECT_EQ(canvas.Pixel(29, 31), shadow) << opaque;
        // The middle tells the two apart: an opaque item has its region filled with the face
        // colour first, while designing draws just the frame and leaves the inside alone.
        EXPECT_EQ(canvas.Pixel(20, 20), opaque ? face : TThemeCanvas::Ground) << opaque;
        EXPECT_EQ(canvas.CountOutside(TRect(9, 10, 30, 32)), 0) << opaque;
    }
    // A plain toolbar's idle item asks for no region.
    Library().Asked.clear();
    // The same idle item without either flag must not ask for a region, which shows that the frame
    // depends on the flags and not on the bound library.
    TThemeCanvas canvas(40, 40);
    FTheme.PaintButton(canvas.Canvas(), r, Item(VIEW_PLAIN_TOOLBAR, true));
    EXPECT_TRUE(Library().Asked.isEmpty());
}

// The state is a set of bits: 1 disabled, 2 hot, 4 pressed for a drop-down or the upper spin half,
// and 8 pressed for the lower half. Type 1 takes the combo box part and type 2 the two spin parts;
// type 3 draws nothing.
TEST_F(DefaultThemeStyles, EditButtonsTakeComboAndSpinPartsByHalf)
{
    const TRect r(0, 0, 13, 20);
    struct TCase {
        int32_t Type;
        int32_t State;
        QStringList Parts;
    };
    // Disabled wins over hot and pressed in the state number, but the hot bit still widens the
    // rectangle: 1 | 2 gives state 4 at -1,-1,14,21. A height of 20 splits into rows 0 to 8 and 10
    // to 19 with row 9 left free, and a hot spin grows on its outer sides while the two inner
    // edges stay at 9 and 10.
    const TCase cases[] = {
        {1, 0, {"COMBOBOX 1 1 0,0,13,20"}},
        {1, 2, {"COMBOBOX 1 2 -1,-1,14,21"}},
        {1, 4, {"COMBOBOX 1 3 0,0,13,20"}},
        {1, 1 | 2, {"COMBOBOX 1 4 -1,-1,14,21"}},
        {2, 0, {"SPIN 1 1 0,0,13,9", "SPIN 2 1 0,10,13,20"}},
        {2, 4, {"SPIN 1 3 0,0,13,9", "SPIN 2 1 0,10,13,20"}},
        {2, 8, {"SPIN 1 1 0,0,13,9", "SPIN 2 3 0,10,13,20"}},
        {2, 2, {"SPIN 1 2 -1,-1,14,9", "SPIN 2 2 -1,10,14,21"}},
        {2, 1 | 4, {"SPIN 1 4 0,0,13,9", "SPIN 2 4 0,10,13,20"}},
        {3, 0, {}},
    };
    for (const TCase& c : cases) {
        // The item is enabled and not hovered in each case, so the states seen come from the
        // button's own bits.
        TppWKVItemInfo info = Item(VIEW_PLAIN_TOOLBAR, true);
        TppWKVEditBtnInfo button{c.Type, c.State};
        TThemeCanvas canvas(20, 24);
        FTheme.PaintEditButton(canvas.Canvas(), r, info, button);
        EXPECT_EQ(TakeDrawn(), c.Parts) << c.Type << "/" << c.State;
        EXPECT_EQ(canvas.Count(TThemeCanvas::Ground), 20 * 24) << "no classic arrow or edges";
    }
}

// The outer frame takes column 0 and the inner one column 2. Column 1 between them is where the
// combo face would show; it keeps the ground even when hot, because the library records the part
// without drawing it.
TEST_F(DefaultThemeStyles, EditFramesLayTheComboFaceBetweenTwoFrames)
{
    const TRect r(0, 0, 40, 20);
    const TColor shadow = ColorToRGB(clBtnShadow), face = ColorToRGB(clBtnFace),
                 window = ColorToRGB(clWindow);
    for (bool opaque : {false, true})
        for (bool hot : {false, true}) {
            TThemeCanvas canvas(40, 20);
            FTheme.PaintFrame(canvas.Canvas(), r,
                              Item(VIEW_PLAIN_TOOLBAR | (opaque ? VIEW_OPAQUE_ITEMS : 0), true,
                                   hot ? hkMouseHover : hkNone));
            EXPECT_EQ(TakeDrawn(), hot ? QStringList{"COMBOBOX 0 0 0,0,40,20"} : QStringList{});
            // The outer frame melts into the toolbar face unless the items are opaque, when it
            // turns to the shadow colour. Hovering changes neither frame; it just adds the combo
            // box part over the whole rectangle.
            EXPECT_EQ(canvas.Pixel(0, 10), opaque ? shadow : face);
            EXPECT_EQ(canvas.Pixel(1, 10), TThemeCanvas::Ground);
            EXPECT_EQ(canvas.Pixel(2, 10), window);
            EXPECT_EQ(canvas.Pixel(3, 10), TThemeCanvas::Ground);
        }
}

TEST_F(DefaultThemeStyles, SeparatorsStatusBarsMdiAndScrollButtonsByPart)
{
    const TRect r(0, 0, 20, 16);
    // Runs one painter on a fresh canvas and returns what it drew. Taking the list also empties
    // it, so each expectation stands for a single call.
    auto paint = [&](const std::function<void(TCanvas&)>& f) {
        TThemeCanvas canvas(24, 24);
        f(canvas.Canvas());
        return TakeDrawn();
    };
    TppWKVItemInfo separator = Item(VIEW_PLAIN_TOOLBAR, true);
    TRect s = r;
    // The fourth argument gives the direction of the line: true, for a line running across, takes
    // part 6, and false takes part 5.
    EXPECT_EQ(paint([&](TCanvas& c) { FTheme.PaintSeparator(c, s, separator, true, true); }),
              QStringList{"TOOLBAR 6 1 0,0,20,16"});
    EXPECT_EQ(paint([&](TCanvas& c) { FTheme.PaintSeparator(c, s, separator, false, true); }),
              QStringList{"TOOLBAR 5 1 0,0,20,16"});
    // Popup menus keep their etched lines; a blank separator paints nothing.
    TppWKVItemInfo menuSeparator = Item(VIEW_POPUP_MENU, true);
    EXPECT_TRUE(paint([&](TCanvas& c) { FTheme.PaintSeparator(c, s, menuSeparator, true, true); }).isEmpty());
    TppWKVItemInfo blank = Item(VIEW_PLAIN_TOOLBAR, false);
    EXPECT_TRUE(paint([&](TCanvas& c) { FTheme.PaintSeparator(c, s, blank, true, true); }).isEmpty());

    // The status bar part is passed to the style under the same number with state 0, and this
    // includes the grip, part 3.
    for (int32_t part = 0; part <= 3; ++part) {
        TRect p = r;
        EXPECT_EQ(paint([&](TCanvas& c) { FTheme.PaintStatusBar(c, p, part); }),
                  QStringList{QStringLiteral("STATUS %1 0 0,0,20,16").arg(part)});
    }

    struct TMdi {
        uint32_t Kind;
        TppWKVItemInfo Info;
        const char* Part;
    };
    // Kinds 0, 1 and 3 map to the window parts 20, 16 and 22, while kind 2 has no part of its own
    // and ends up as part 0. The rows also run through the states: 1 idle, 2 hovered and 3 pushed
    // while hovered.
    const TMdi mdi[] = {
        {0, Item(VIEW_MENU_BAR, true), "WINDOW 20 1"},
        {1, Item(VIEW_MENU_BAR, true, hkMouseHover), "WINDOW 16 2"},
        {3, Item(VIEW_MENU_BAR, true, hkMouseHover, true), "WINDOW 22 3"},
        {2, Item(VIEW_MENU_BAR, true), "WINDOW 0 1"},
    };
    for (const TMdi& m : mdi) {
        TRect b = r;
        EXPECT_EQ(paint([&](TCanvas& c) { FTheme.PaintMDIButton(c, b, m.Info, m.Kind); }),
                  QStringList{QString::fromLatin1(m.Part) + " 0,0,20,16"});
    }

    for (bool hot : {false, true}) {
        TThemeCanvas canvas(24, 24);
        // Red is a marker: it does not appear in the style's output, so finding it proves that the
        // arrow of a button that is not hot was drawn with the pen the caller had set.
        canvas.Canvas().GetPen()->SetColor(clRed);
        FTheme.PaintPageScrollButton(canvas.Canvas(), r, 2, hot);
        // Such a button starts one state higher than a toolbar button: 2 when not hot and 3 when
        // hot, so it is raised even at rest.
        EXPECT_EQ(TakeDrawn(), QStringList{hot ? "TOOLBAR 1 3 0,0,20,16" : "TOOLBAR 1 2 0,0,20,16"});
        // The arrow is still drawn, in the button text colour when hot and
        // in the canvas pen's otherwise.
        EXPECT_GT(canvas.Count(hot ? ColorToRGB(clBtnText) : ColorToRGB(clRed)), 0) << hot;
    }
}

// The state number is a base plus an offset. The base is 1, or 5 with bit 1 for checked, or 9 with
// bit 2 for a check box in its third state. The offset is 1 for bit 8, 2 for bit 16 and 3 for bit
// 4. So 2 | 4 on a check box gives 9 + 3 = 12.
TEST_F(DefaultThemeStyles, CheckAndRadioStatesCountFromTheirBase)
{
    const struct {
        int32_t Kind;
        int32_t State;
        const char* Part;
    } cases[] = {
        {1, 0, "BUTTON 3 1"},          {1, 8, "BUTTON 3 2"}, {1, 16, "BUTTON 3 3"},    {1, 4, "BUTTON 3 4"},
        {1, 4 | 16, "BUTTON 3 4"},     {1, 1, "BUTTON 3 5"}, {1, 1 | 8, "BUTTON 3 6"}, {1, 2, "BUTTON 3 9"},
        {1, 2 | 4, "BUTTON 3 12"},     {2, 0, "BUTTON 2 1"}, {2, 1, "BUTTON 2 5"},     {2, 2, "BUTTON 2 1"},
        {2, 1 | 8 | 16, "BUTTON 2 7"},
    };
    for (const auto& c : cases) {
        TThemeCanvas canvas(16, 16);
        TRect r(0, 0, 13, 13);
        FTheme.PaintFrameControl(canvas.Canvas(), r, c.Kind, c.State, nullptr);
        EXPECT_EQ(TakeDrawn(), QStringList{QString::fromLatin1(c.Part) + " 0,0,13,13"})
            << c.Kind << "/" << c.State;
    }
}

TEST_F(DefaultThemeStyles, DocksAndToolbarGripsAndCloseButtons)
{
    TThemeCanvas dock(60, 60);
    FTheme.PaintDock(dock.Canvas(), TRect(0, 0, 60, 60), TRect(0, 0, 50, 40), 1);
    // The background covers the dock's own rectangle and not the client area given before it. At
    // position 3 it reaches one row further down, so a bottom of 40 becomes 41, while position 1
    // keeps its size.
    FTheme.PaintDock(dock.Canvas(), TRect(0, 0, 60, 60), TRect(0, 0, 20, 40), 3);
    EXPECT_EQ(TakeDrawn(), (QStringList{"REBAR 0 0 0,0,50,40", "REBAR 0 0 0,0,20,41"}));

    struct TCase {
        bool Vertical;
        int32_t Width, Height;
        int32_t CloseState;
        QStringList Parts;
    };
    // Strips of 9 (14 with a close button); the grip 6 across, its length
    // cut to whole 4-pixel steps from one pixel higher unless bit 1 is set.
    const TCase cases[] = {
        {false, 100, 26, 0, {"REBAR 1 0 1,0,7,25"}},
        {false, 100, 24, 0, {"REBAR 1 0 1,-1,7,24"}},
        {true, 26, 100, 0, {"REBAR 2 0 0,1,26,7"}},
        {true, 24, 100, 0, {"REBAR 2 0 -1,1,25,7"}},
        {false, 100, 26, CDBS_VISIBLE, {"REBAR 1 0 4,12,10,25", "TOOLBAR 1 1 0,0,12,12"}},
        {false, 100, 26, CDBS_VISIBLE | CDBS_HOT, {"REBAR 1 0 4,12,10,25", "TOOLBAR 1 2 0,0,12,12"}},
        {true, 26, 100, CDBS_VISIBLE | CDBS_PRESSED, {"REBAR 2 0 -1,4,13,10", "TOOLBAR 1 3 14,0,26,12"}},
    };
    for (const TCase& c : cases) {
        TppWKVToolbarInfo info;
        info.ViewType = VIEW_PLAIN_TOOLBAR;
        info.IsVertical = c.Vertical;
        info.AllowDrag = true;
        info.ClientWidth = c.Width;
        info.ClientHeight = c.Height;
        info.CloseButtonState = c.CloseState;
        TThemeCanvas canvas(c.Width, c.Height);
        TRect r(0, 0, c.Width, c.Height);
        FTheme.PaintToolbarNCArea(canvas.Canvas(), r, info);
        EXPECT_EQ(TakeDrawn(), c.Parts)
            << c.Vertical << " " << c.Width << "x" << c.Height << " " << c.CloseState;
    }

    // A single border: lighter top and left, darker bottom and right.
    TppWKVToolbarInfo framed;
    framed.BorderStyle = bsSingle;
    framed.EffectiveColor = 0x808080;
    TThemeCanvas canvas(40, 20);
    TRect r(0, 0, 40, 20);
    FTheme.PaintToolbarNCArea(canvas.Canvas(), r, framed);
    EXPECT_EQ(canvas.Pixel(0, 10), TColor(0x989898));
    EXPECT_EQ(canvas.Pixel(20, 0), TColor(0x989898));
    EXPECT_EQ(canvas.Pixel(39, 10), TColor(0x606060));
    EXPECT_EQ(canvas.Pixel(20, 19), TColor(0x606060));
    // The painter changes the rectangle it is given. It comes back with the size inside the
    // border, 38 by 18, and with its corner at 0,0 rather than 1,1, so a caller must not take it
    // for a position in the window.
    EXPECT_EQ(RectText(r), "0,0,38,18");
}

TEST_F(DefaultThemeStyles, FloatingFramesAreWindowPartsInTheWindowsState)
{
    const int32_t c = GetSystemMetrics(SM_CYSMCAPTION);
    for (bool active : {true, false}) {
        TppWKVWindowInfo info;
        info.ViewType = VIEW_PLAIN_TOOLBAR | VIEW_FLOATING;
        // The window of 120 by 60 is the client's 114 by 40 with 3 pixels of border on each side,
        // which leaves 60 - 40 - 6 = 14 rows for the caption.
        info.FloatingBorderSize = TPoint(3, 3);
        info.ClientWidth = 114;
        info.ClientHeight = 40;
        info.ShowCaption = true;
        info.Caption = QStringLiteral("Tools");
        info.Active = active;
        info.CloseButtonState = CDBS_VISIBLE | CDBS_HOT;
        info.RedrawPart = WRP_BORDER | WRP_CAPTION | WRP_CLOSEBTN;
        TThemeCanvas canvas(120, 60);
        FTheme.PaintFloatingBorder(canvas.Canvas(), TRect(0, 0, 120, 60), info);
        // The four frame parts follow the window, 1 when active and 2 when not. The close button
        // follows its own flags instead and is in state 2 both times, because CDBS_HOT is set.
        const QString s = QString::number(active ? 1 : 2);
        // The caption part covers the top border and the small caption height c together, so the
        // side frames start at 3 + c and end where the bottom frame begins, at 57.
        const QString top = QString::number(3 + c);
        // The caption area runs from the border down to the client: 3 .. 17.
        EXPECT_EQ(TakeDrawn(),
                  (QStringList{"WINDOW 12 " + s + " 0,57,120,60", "WINDOW 2 " + s + " 0,0,120," + top,
                               "WINDOW 10 " + s + " 0," + top + ",3,57",
                               "WINDOW 11 " + s + " 117," + top + ",120,57", "WINDOW 19 2 105,5,115,14"}));
        // The text in the caption colour of the state, clear of the close
        // square; the frame itself is the style's.
        EXPECT_EQ(canvas.CountOutside(TRect(3, 3, 103, 17)), 0);
        // Ground and ink together must make up the whole canvas. A pixel of any other colour, for
        // instance a caption background painted by hand, would make the sum fall short.
        EXPECT_EQ(canvas.Count(TThemeCanvas::Ground) +
                      InkOf(canvas, active ? clCaptionText : clInactiveCaptionText),
                  120 * 60)
            << active;
        // The sum above would also hold with no text at all, so some ink has to be present as
        // well.
        EXPECT_GT(InkOf(canvas, active ? clCaptionText : clInactiveCaptionText), 10) << active;
    }
}

TEST_F(DefaultThemeStyles, DockPanelCaptionsShadeAndTheirCloseButtonIsAToolbarPart)
{
    const int32_t s = GetSystemMetrics(SM_CYSMCAPTION);
    TppWKVDockPanelInfo panel;
    panel.ViewType = VIEW_DOCK_PANEL;
    panel.IsVertical = true;
    panel.ShowCaption = true;
    panel.CloseButtonState = CDBS_VISIBLE | CDBS_PRESSED;
    // A middle grey leaves room for 12 steps up and down without reaching either end of a channel:
    // 0x80 + 0x0C = 0x8C and 0x80 - 0x0C = 0x74.
    panel.EffectiveColor = 0x808080;
    TThemeCanvas canvas(100, 80);
    TRect r(0, 0, 100, 80);
    FTheme.PaintDockPanelNCArea(canvas.Canvas(), r, panel);
    // The toolbar frame, then the strip's raised edge: its face starts 2 in.
    const QStringList drawn = TakeDrawn();
    // The checks below read the first entry, so the test has to stop if the list is empty. Just
    // the start of the entry is compared, which leaves the button's rectangle open.
    ASSERT_EQ(drawn.size(), 1);
    EXPECT_TRUE(drawn[0].startsWith("TOOLBAR 1 3 ")) << drawn[0].toStdString();
    // From +12 at the top of the face towards -12 at its bottom.
    const std::vector<TColor>& ramp = GradientRamp(s - 2, 0x8C8C8C, 0x747474);
    EXPECT_EQ(canvas.Pixel(20, 2), TColor(0x8C8C8C));
    EXPECT_EQ(canvas.Pixel(20, s - 1), ramp.back());
    // A flat ramp would satisfy both pixel checks if the end colours were lost on the way, so the
    // two ends must differ.
    EXPECT_NE(ramp.front(), ramp.back());
}

TEST_F(DefaultThemeStyles, ColoursMarginsAndSizesComeFromTheStyle)
{
    // Nothing has been entered in the library yet, so these four checks show the fallbacks: the
    // button face, an arrow width of 11 and margins that add up to 8.
    EXPECT_EQ(FTheme.GetToolbarColor(), clBtnFace) << "a failed colour query keeps the classic colour";
    EXPECT_EQ(FTheme.GetIntegerMetrics(TMI_SPLITBTN_ARROWWIDTH), 11);
    TppWKVMargins margins;
    FTheme.GetMargins(MARGIN_TOOLBAR_ITEM, margins);
    EXPECT_EQ(margins.LeftWidth + margins.RightWidth + margins.TopHeight + margins.BottomHeight, 8);

    // The keys are class, part, state and property or size kind. Each entry answers one query
    // exactly, so a painter asking for another part or state would still get the fallback.
    Library().Colors[{"TOOLBAR", 0, 0, TMT_FILLCOLOR}] = 0x202122;
    Library().Colors[{"TOOLBAR", 0, 0, TMT_TEXTCOLOR}] = 0x303132;
    Library().Colors[{"STATUS", 0, 0, TMT_FILLCOLOR}] = 0x404142;
    Library().Margins[{"TOOLBAR", 1, 2, TMT_CAPTIONMARGINS}] = TRect(3, 4, 5, 6);
    Library().Contents[{"STATUS", 1, 0, 0}] = TRect(7, 8, 90, 95);
    Library().PartSizes[{"TOOLBAR", 4, 1, TS_TRUE}] = TSize(13, 20);
    // The theme has already been asked for these values above, so the refresh has to come after
    // the new entries and before the next query.
    TVisualStylesOn::Refresh();
    EXPECT_EQ(FTheme.GetToolbarColor(), 0x202122);
    EXPECT_EQ(FTheme.GetToolbarText(), 0x303132);
    EXPECT_EQ(FTheme.GetStatusBarColor(), 0x404142);
    EXPECT_EQ(FTheme.GetDockPanelColor(), NearestWeightedColorMix(0x202122, clWindow, 64));
    // The arrow width is the style's width for the split part plus 2: 13 + 2 = 15.
    EXPECT_EQ(FTheme.GetIntegerMetrics(TMI_SPLITBTN_ARROWWIDTH), 15);
    FTheme.GetMargins(MARGIN_TOOLBAR_ITEM, margins);
    // The rectangle 3, 4, 5, 6 is read as left, top, right and bottom, while the array lists left,
    // right, top and bottom, hence 3, 5, 4, 6.
    EXPECT_EQ((std::array{margins.LeftWidth, margins.RightWidth, margins.TopHeight, margins.BottomHeight}),
              (std::array{3, 5, 4, 6}));
    FTheme.GetMargins(MARGIN_STATUS_PANEL, margins);
    // These margins come from a content rectangle inside a trial area of 100 by 100. Left and top
    // are taken as they are, 7 and 8, and the others are what remains: 100 - 90 = 10 and 100 - 95
    // = 5.
    EXPECT_EQ((std::array{margins.LeftWidth, margins.RightWidth, margins.TopHeight, margins.BottomHeight}),
              (std::array{7, 10, 8, 5}));
    EXPECT_TRUE(FTheme.GetBooleanMetrics(TMB_PAINTDOCKBACKGROUND));
    // A hovered menu item keeps the menu colour under a style.
    EXPECT_EQ(FTheme.GetItemColor(Item(VIEW_POPUP_MENU, true, hkMouseHover)), WKVSharedState().SysMenuColor);

    // A disabled caption is written once in the grey text colour, as an
    // enabled one in that colour would be, not engraved.
    TThemeCanvas disabled(60, 20), grey(60, 20);
    // The disabled caption has to find its grey by itself, as the font holds no usable colour,
    // while the enabled one takes it from the font.
    disabled.Canvas().GetFont()->SetColor(clNone);
    grey.Canvas().GetFont()->SetColor(clGrayText);
    FTheme.PaintCaption(disabled.Canvas(), TRect(0, 0, 60, 20), Item(VIEW_PLAIN_TOOLBAR, false), "Print",
                        DT_SINGLELINE | DT_VCENTER, false);
    FTheme.PaintCaption(grey.Canvas(), TRect(0, 0, 60, 20), Item(VIEW_PLAIN_TOOLBAR, true), "Print",
                        DT_SINGLELINE | DT_VCENTER, false);
    // An engraved caption would add a second copy of the text in the highlight colour, and those
    // pixels would be counted here. The check after it rules out that both canvases are simply
    // blank.
    EXPECT_EQ(Differing(disabled, grey), 0);
    EXPECT_LT(disabled.Count(TThemeCanvas::Ground), 60 * 20);
}

TEST_F(DefaultThemeStyles, ToolbarImagesFadeWhenIdleAndTurnForDarkFaces)
{
    const TColor image = 0x208040;
    const auto list = SolidImageList(image);
    // Paints the image in a 16 by 16 square and reads a pixel well inside it, so the edges have no
    // influence on the colour.
    auto centre = [&](const TppWKVItemInfo& info) {
        TThemeCanvas canvas(20, 20);
        TRect r(2, 2, 18, 18);
        FTheme.PaintImage(canvas.Canvas(), r, info, list.get(), 0);
        return canvas.Pixel(10, 10);
    };
    // Faded towards the window colour with opacity 178 when idle.
    const TColor window = ColorToRGB(clWindow);
    TColor faded = 0;
    // The weights are 77 for the window and 178 for the image, out of 256 and rounded down. With a
    // white window the image's 0x40 becomes (255 * 77 + 64 * 178) / 256 = 121, or 0x79. Each
    // channel is worked out by itself and shifted back into place.
    for (int32_t shift : {0, 8, 16})
        faded |= ((((window >> shift) & 0xFF) * (255 - 178) + ((image >> shift) & 0xFF) * 178) / 256)
                 << shift;
    EXPECT_EQ(centre(Item(VIEW_PLAIN_TOOLBAR, true)), faded);
    EXPECT_EQ(centre(Item(VIEW_PLAIN_TOOLBAR, true, hkMouseHover)), image);
    // On a dark toolbar face the dark image turns white and is not faded.
    Library().Colors[{"TOOLBAR", 0, 0, TMT_FILLCOLOR}] = 0x101010;
    // The image colour has not changed; the new toolbar face alone turns it white, so the choice
    // depends on the colour the theme reads after this refresh.
    TVisualStylesOn::Refresh();
    EXPECT_EQ(centre(Item(VIEW_PLAIN_TOOLBAR, true)), TColor(0xFFFFFF));
    // Menu items keep the plain drawing while menus are not flat.
    EXPECT_EQ(centre(Item(VIEW_POPUP_MENU, true)), image);
}

// The theme is built before the library is bound and used after it is released, so it has to
// follow both changes instead of keeping what it found when it was created.
TEST(DefaultThemeWithoutStyles, EverythingStaysClassicOnceTheLibraryIsGone)
{
    // The test keeps its own share of the library, so the record can still be read after the
    // binding has ended.
    auto library = std::make_shared<TRecordingVisualStyles>();
    TppWKVDefaultTheme theme(QStringLiteral("Platform"));
    {
        // Leaving this block releases the library again. Clearing the record afterwards drops what
        // the binding may have left in it, so an entry found later can come from the two painters
        // alone.
        TVisualStylesOn styles(library);
    }
    library->Drawn.clear();
    TThemeCanvas canvas(40, 40);
    theme.PaintButton(canvas.Canvas(), TRect(0, 0, 30, 30), Item(VIEW_PLAIN_TOOLBAR, true, hkMouseHover));
    TRect s(0, 0, 30, 30);
    theme.PaintStatusBar(canvas.Canvas(), s, 0);
    EXPECT_TRUE(library->Drawn.empty());
    // An empty record would also result from painting nothing, so the canvas must show that the
    // painter did its own drawing.
    EXPECT_LT(canvas.Count(TThemeCanvas::Ground), 40 * 40);
    EXPECT_FALSE(theme.GetBooleanMetrics(TMB_PAINTDOCKBACKGROUND));
}

// Everything the Aluminum theme paints, on one canvas.
void PaintAluminumSweep(TppWKVAluminumTheme& theme, TThemeCanvas& canvas)
{
    TCanvas& c = canvas.Canvas();
    for (TppWKVComboPart part : {cpNone, cpSplitLeft, cpSplitRight})
        for (bool hovered : {false, true}) {
            TppWKVItemInfo info = Item(VIEW_PLAIN_TOOLBAR | VIEW_OPAQUE_ITEMS, true,
                                       hovered ? hkMouseHover : hkNone, false, false, part);
            // The combo part's value picks the column and the hover the row, in cells of 24 with
            // buttons of 22, so the buttons do not overlap and a difference in one is not covered
            // by another.
            theme.PaintButton(c, TRect(part * 24, hovered * 24, part * 24 + 22, hovered * 24 + 22), info);
        }
    TppWKVItemInfo edit = Item(VIEW_PLAIN_TOOLBAR, true, hkMouseHover);
    TppWKVEditInfo editInfo;
    editInfo.RightBtnWidth = 13;
    editInfo.RightBtnInfo = {2, 2};
    theme.PaintEditFrame(c, TRect(80, 0, 140, 22), edit, editInfo);
    TRect separator(150, 0, 160, 22);
    theme.PaintSeparator(c, separator, edit, false, true);
    TRect status(0, 60, 200, 82);
    theme.PaintStatusBar(c, status, 0);
    // The grip goes over the right end of the status bar painted just before, so the order of the
    // two calls matters for the picture.
    TRect grip(180, 60, 200, 82);
    theme.PaintStatusBar(c, grip, 3);
    theme.PaintDock(c, TRect(0, 90, 200, 120), TRect(0, 90, 200, 120), 1);
    TppWKVToolbarInfo toolbar;
    toolbar.AllowDrag = true;
    toolbar.CloseButtonState = CDBS_VISIBLE | CDBS_HOT;
    toolbar.ClientWidth = 100;
    toolbar.ClientHeight = 26;
    toolbar.EffectiveColor = theme.GetViewColor(VIEW_PLAIN_TOOLBAR);
    // The rectangle is 100 by 26, the same as the client size set above. It lies away from the
    // corner of the canvas, so the sweep also covers drawing at an offset.
    TRect bar(0, 130, 100, 156);
    theme.PaintToolbarNCArea(c, bar, toolbar);
    TRect check(110, 130, 123, 143);
    theme.PaintFrameControl(c, check, 1, 1, nullptr);
    theme.PaintPageScrollButton(c, TRect(130, 130, 150, 150), 1, true);
}

TEST(AluminumWithStyles, DrawsNothingThroughTheStyleAndLooksTheSame)
{
    TppWKVAluminumTheme theme(QStringLiteral("Aluminum"));
    TThemeCanvas classic(200, 160);
    // The reference picture is painted before a library is bound. The same theme object paints the
    // second one, so anything it kept from the first is put to the test as well.
    PaintAluminumSweep(theme, classic);

    TVisualStylesOn styles;
    // This entry gives the style something the theme does take over, so the equal pictures cannot
    // be put down to a library without any answers.
    styles.Library().Margins[{"TOOLBAR", 1, 2, TMT_CAPTIONMARGINS}] = TRect(3, 4, 5, 6);
    TVisualStylesOn::Refresh();
    TThemeCanvas styled(200, 160);
    PaintAluminumSweep(theme, styled);
    EXPECT_TRUE(styles.Library().Drawn.empty());
    EXPECT_EQ(Differing(classic, styled), 0);
    // What it takes over from the platform look follows the style.
    TppWKVMargins margins;
    theme.GetMargins(MARGIN_TOOLBAR_ITEM, margins);
    EXPECT_EQ(margins.LeftWidth, 3);
    EXPECT_EQ(margins.BottomHeight, 6);
    // The arrow width is the theme's own 12, one more than the 11 the platform look gives when the
    // style has no size for the part.
    EXPECT_EQ(theme.GetIntegerMetrics(TMI_SPLITBTN_ARROWWIDTH), 12);
}

} // namespace
