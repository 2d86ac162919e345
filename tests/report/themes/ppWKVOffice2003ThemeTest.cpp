// The Office 2003 theme: its colour cache per scheme, the two gradients, the
// pixels of its borders, handles, popups and marks, and the scheme object
// and menu. Derived colours and gradient bands were worked out apart from
// this code (derive_colors.py beside this file, over the platform's system
// colour table).

#include "report/themes/ppWKVOffice2003Theme.h"
#include "report/themes/ppWKVOffice2007Theme.h"

#include "ThemeCanvas.h"
#include "report/foundation/ppIniStorage.h"
#include "report/toolbar/ppWKV.h"
#include "report/toolbar/ppWKVUtils.h"
#include "platform/ui/MessageWindows.h"
#include "report/themes/ppWKVVclStyleTheme.h"
#include "tests/report/toolbar/RecordingVisualStyles.h"

#include <gtest/gtest.h>

namespace {

// The scheme object is one for the process; each test sets what it needs.
class Office2003 : public ::testing::Test {
protected:
    // The scheme object outlives each test, so it is put back to adaptive both before and after. A
    // test that ends on green or metallic would otherwise hand that choice to the next one.
    void SetUp() override { Office2003SchemeInstance().SetUserScheme(usAdaptive); }
    void TearDown() override { Office2003SchemeInstance().SetUserScheme(usAdaptive); }

    // Sets the scheme on the theme itself, so a test can ask for blue or green colours while the
    // shared scheme object stays on adaptive.
    static std::unique_ptr<TppWKVOffice2003Theme> Theme(TOffice2003Scheme scheme)
    {
        auto theme = std::make_unique<TppWKVOffice2003Theme>(QStringLiteral("Office2003"));
        theme->SetColorScheme(scheme);
        return theme;
    }
};

// Checks the cache field by field against literal rows. Fields that come out the same in all three
// schemes are compared with a constant and have no column in the row.
TEST_F(Office2003, EachTableSchemeFillsTheCacheFromItsRow)
{
    // Colours are TColor values, with blue in the high byte and red in the low one: 0x8CD5FF is
    // blue 8C, green D5, red FF, which is an orange. The columns follow the order of the
    // initialisers below, so a new column has to go into the same place in each row.
    struct Row {
        TOffice2003Scheme Scheme;
        TColor Dock, Toolbar1, Toolbar2, Frame1, Frame2, Separator1, Separator2, Drag1, Embedded, EmbeddedFrame, Popup,
            PopupFrame, HotFrame, WinFrame, Checked0, Checked1, Pushed0, Pushed1, Hot0, Hot1, Parent0, Parent1, HotMenu,
            MdiArea;
        int32_t Factor;
    };
    const Row rows[] = {
        {osBlue, 0xF5BE9E, 0xFEECDD, 0xE2A981, 0x9C613B, 0xFAD5BD, 0xCB8C6A, 0xFFF9F1, 0x764127, 0xF0C7A9, 0xB99D7F,
         0xF6F6F6, 0x962D00, 0x800000, 0xC9662A, 0x8CD5FF, 0x55ADFF, 0x4E91FE, 0x8ED3FF, 0xCCF4FF, 0x91D0FF, 0xFFEFE3,
         0xE7B593, 0xC2EEFF, 0xAE9990, 8},
        {osMetallic, 0xE5D7D7, 0xFAF4F3, 0xB59799, 0x947C7C, 0xEFE5E5, 0x8F6D6E, 0xFFFFFF, 0x755454, 0xD3C0C0,
         0xB2ACA5, 0xFFFAFD, 0x947C7C, 0x6F4B4B, 0x99797A, 0x8CD5FF, 0x55ADFF, 0x4E91FE, 0x8ED3FF, 0xCCF4FF, 0x91D0FF,
         0xF1E9E8, 0xCDB9BA, 0xC2EEFF, 0xB39A9B, 8},
        {osGreen, 0xA7D9D9, 0xDEF7F4, 0x91C6B7, 0x588060, 0xC0E7E5, 0x588060, 0xDEF7F4, 0x335E51, 0x9FD4C5, 0x7FB9A4,
         0xEEF4F4, 0x5E8D75, 0x385D3F, 0x5E8674, 0x8CD5FF, 0x55ADFF, 0x4E91FE, 0x8ED3FF, 0xCCF4FF, 0x91D0FF, 0xD5F0EC,
         0x9FCEC2, 0xC2EEFF, 0x7BA097, 25},
    };
    for (const Row& row : rows) {
        // Names the scheme in a failure message, since the same checks run once per row.
        SCOPED_TRACE(GetEnumName(row.Scheme).toStdString());
        const auto theme = Theme(row.Scheme);
        const TppWKV2003Colors& c = theme->Colors();
        EXPECT_EQ(c.DockColor, row.Dock);
        EXPECT_EQ(c.ToolbarColor1, row.Toolbar1);
        // The dock panel takes the first toolbar colour, so it shares that column.
        EXPECT_EQ(c.DockPanelColor, row.Toolbar1);
        EXPECT_EQ(c.ToolbarColor2, row.Toolbar2);
        EXPECT_EQ(c.ToolbarFrameColor1, row.Frame1);
        EXPECT_EQ(c.ToolbarFrameColor2, row.Frame2);
        EXPECT_EQ(c.SeparatorColor1, row.Separator1);
        EXPECT_EQ(c.SeparatorColor2, row.Separator2);
        EXPECT_EQ(c.DragHandleColor1, row.Drag1);
        EXPECT_EQ(c.DragHandleColor2, 0xFFFFFF);
        EXPECT_EQ(c.EmbeddedColor, row.Embedded);
        EXPECT_EQ(c.EmbeddedFrameColor, row.EmbeddedFrame);
        EXPECT_EQ(c.EmbeddedDisabledColor, 0xDEDEDE);
        EXPECT_EQ(c.PopupColor, row.Popup);
        EXPECT_EQ(c.PopupFrameColor, row.PopupFrame);
        // The first index is the button state and the second the part: 0 is the text, 1 the frame.
        // States 1 and 5 are the disabled ones and have grey text, the other six black.
        for (int32_t state : {0, 2, 3, 4, 6, 7})
            EXPECT_EQ(c.BtnItemColors[state][0], 0x000000) << state;
        for (int32_t state : {1, 5})
            EXPECT_EQ(c.BtnItemColors[state][0], 0x8D8D8D) << state;
        for (int32_t state = 2; state <= 6; ++state)
            EXPECT_EQ(c.BtnItemColors[state][1], row.HotFrame) << state;
        // The two idle states have no frame. State 7, the button whose popup is open, borrows the
        // popup's own frame colour so that the two join up.
        EXPECT_EQ(c.BtnItemColors[0][1], clNone);
        EXPECT_EQ(c.BtnItemColors[1][1], clNone);
        EXPECT_EQ(c.BtnItemColors[7][1], row.PopupFrame);
        EXPECT_EQ(c.WinFrameColors, (std::array<TColor, 3>{row.WinFrame, row.WinFrame, 0xFFFFFF}));
        // A body is a pair of gradient ends. clNone in both means that nothing is filled and the
        // toolbar shows through.
        EXPECT_EQ(c.BtnBodyColors[0], (std::array<TColor, 2>{clNone, clNone}));
        EXPECT_EQ(c.BtnBodyColors[1], (std::array<TColor, 2>{clNone, clNone}));
        EXPECT_EQ(c.BtnBodyColors[2], (std::array<TColor, 2>{row.Checked0, row.Checked1}));
        // States 3 and 6 share the pushed pair, and 4 and 5 the hot pair, so a disabled item under
        // keyboard focus has a hot body with grey text.
        for (int32_t state : {3, 6})
            EXPECT_EQ(c.BtnBodyColors[state], (std::array<TColor, 2>{row.Pushed0, row.Pushed1})) << state;
        for (int32_t state : {4, 5})
            EXPECT_EQ(c.BtnBodyColors[state], (std::array<TColor, 2>{row.Hot0, row.Hot1})) << state;
        EXPECT_EQ(c.BtnBodyColors[7], (std::array<TColor, 2>{row.Parent0, row.Parent1}));
        // Menu entries hold body, text and frame in that order. A disabled hot item (3) keeps the
        // popup's own colour as its body and is marked by its frame alone.
        EXPECT_EQ(c.MenuItemColors[0], (std::array<TColor, 3>{clNone, 0x000000, clNone}));
        EXPECT_EQ(c.MenuItemColors[1], (std::array<TColor, 3>{clNone, 0x8D8D8D, clNone}));
        EXPECT_EQ(c.MenuItemColors[2], (std::array<TColor, 3>{row.HotMenu, 0x000000, row.HotFrame}));
        EXPECT_EQ(c.MenuItemColors[3], (std::array<TColor, 3>{row.Popup, 0x8D8D8D, row.HotFrame}));
        // The percentage is the share of the first colour, here 90 parts toolbar end colour to 10
        // parts black. With the adaptive 0xF1 this gives 241 * 0.9 = 216.9, so 0xD9, the value the
        // adaptive test expects.
        EXPECT_EQ(c.StatusPanelFrameColor, BlendColorsPercent(row.Toolbar2, clBlack, 90));
        EXPECT_EQ(theme->GetMDIAreaColor(), row.MdiArea);
        EXPECT_EQ(c.GradientFactor, row.Factor);
    }
}

// With no visual style to name a scheme, adaptive resolves to osUnknown and the colours are
// blended from the system colours instead of being read from a table row.
TEST_F(Office2003, AdaptiveWithoutVisualStylesBlendsTheSystemColours)
{
    // A precondition for the rest: if a style were detected here, the theme would take a table row
    // and the derived values below would not apply.
    EXPECT_EQ(TppOffice2003Scheme::DetectColorScheme(), osUnknown);
    const auto theme = Theme(Office2003SchemeInstance().GetColorScheme());
    EXPECT_EQ(theme->GetColorScheme(), osUnknown);
    const TppWKV2003Colors& c = theme->Colors();
    EXPECT_EQ(c.GradientFactor, 15);
    // Pairs of actual and expected colour. As an example, the second pushed colour 0xEBBC80 lies
    // halfway between the hot frame 0xD77800 and white: (D7 + FF) / 2 = EB, (78 + FF) / 2 rounds
    // up to BC, and (00 + FF) / 2 rounds up to 80.
    const std::pair<TColor, TColor> derived[] = {
        {c.DockColor, 0xF0F0F0},          {c.ToolbarColor1, 0xFCFCFC},      {c.ToolbarColor2, 0xF1F1F1},
        {c.ToolbarFrameColor1, 0xF2F2F2}, {c.ToolbarFrameColor2, 0xF6F6F6}, {c.SeparatorColor1, 0xBDBDBD},
        {c.SeparatorColor2, 0xFFFFFF},    {c.DragHandleColor1, 0xB8B8B8},   {c.DragHandleColor2, 0xFFFFFF},
        {c.PopupColor, 0xFDFDFD},         {c.PopupFrameColor, 0x808080},    {c.DockPanelColor, 0xFCFCFC},
        {c.WinFrameColors[0], 0x888888},  {c.BtnBodyColors[2][0], 0xF5EBDF}, {c.BtnBodyColors[3][1], 0xEBBC80},
        {c.BtnBodyColors[4][0], 0xF3D7B3}, {c.BtnBodyColors[7][0], 0xFDFDFD}, {c.BtnBodyColors[7][1], 0xF9F9F9},
        {c.MenuItemColors[2][0], 0xF3D7B3}, {c.StatusPanelFrameColor, 0xD9D9D9}, {c.BtnItemColors[2][1], 0xD77800},
        {c.BtnItemColors[7][1], 0x808080},
    };
    // The index is printed on failure, counted from 0 across the list above, because the pairs
    // carry no names.
    for (size_t i = 0; i < std::size(derived); ++i)
        EXPECT_EQ(derived[i].first, derived[i].second) << i;
}

// The visual style's colour name, in any letter case, picks the scheme;
// another name, a failed question or no style in use leaves it unknown.
TEST_F(Office2003, TheStylesColourNamePicksTheDetectedScheme)
{
    // Styles says whether a visual style is in use and Fails whether asking for its name fails.
    // The last two rows use a name that would otherwise give blue, so the unknown result can come
    // only from those flags.
    const struct {
        const char* ColorName;
        bool Styles, Fails;
        TOffice2003Scheme Scheme;
    } cases[] = {
        {"NormalColor", true, false, osBlue},   {"normalcolor", true, false, osBlue},
        {"Metallic", true, false, osMetallic},  {"METALLIC", true, false, osMetallic},
        {"HomeStead", true, false, osGreen},    {"homestead", true, false, osGreen},
        {"Royale", true, false, osUnknown},     {"", true, false, osUnknown},
        {"NormalColor", true, true, osUnknown}, {"NormalColor", false, false, osUnknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ColorName) + (c.Styles ? "" : ", no styles") + (c.Fails ? ", failing" : ""));
        auto library = std::make_shared<TRecordingVisualStyles>();
        library->ColorName = QString::fromLatin1(c.ColorName);
        library->NameFails = c.Fails;
        library->ThemeActive = c.Styles;
        // Stays in force until the end of the loop body, so both the direct detection and the
        // adaptive scheme below see this case's library.
        TVisualStylesOn styles(library);
        EXPECT_EQ(DetectOffice2003Scheme(), c.Scheme);
        // Adaptive follows it.
        Office2003SchemeInstance().SetUserScheme(usMetallic);
        // The step over metallic makes this a real change. Setting adaptive while it is already in
        // force leaves the resolved scheme as it was, and the result of the previous case would
        // still stand.
        Office2003SchemeInstance().SetUserScheme(usAdaptive);
        EXPECT_EQ(Office2003SchemeInstance().GetColorScheme(), c.Scheme);
    }
}

// On a low colour display the cache holds system colour constants in place of the scheme's blends,
// while the gradient factor still comes from the scheme.
TEST_F(Office2003, ALowColourDisplayKeepsSystemColoursAndTheFactor)
{
    const auto theme = Theme(osGreen);
    WKVThemeManager().ForceLowColorDisplay(true);
    // A copy, not a reference as in the other tests: the values must survive the switch back on
    // the next line, after which the theme returns its full colours again.
    const TppWKV2003Colors c = theme->Colors();
    // Switched off before the checks, so that a failing one cannot leave the flag set for later
    // tests and the last check sees the normal display.
    WKVThemeManager().ForceLowColorDisplay(false);
    EXPECT_EQ(c.ToolbarColor2, clBtnFace);
    EXPECT_EQ(c.DragHandleColor1, clBtnText);
    EXPECT_EQ(c.BtnItemColors[3][0], clHighlightText);
    EXPECT_EQ(c.BtnBodyColors[3][0], clHighlight);
    EXPECT_EQ(c.MenuItemColors[2][0], clWindow);
    EXPECT_EQ(c.GradientFactor, 25);
    // The same theme object gives green's table colour again without its scheme being set a second
    // time.
    EXPECT_EQ(theme->Colors().ToolbarColor1, 0xDEF7F4);
}

// Covers the path from an item's flags to a state and from the state to a colour, including the
// fallbacks used where the cache holds clNone.
TEST_F(Office2003, ItemStatesPickTheirColoursAndOpaqueToolbarsFillTheGaps)
{
    const auto theme = Theme(osBlue);
    TppWKVItemInfo info;
    info.ViewType = VIEW_PLAIN_TOOLBAR;
    info.Enabled = true;
    EXPECT_EQ(theme->ButtonPartColor(info, ipBody), clNone);
    // An idle button has neither body nor frame in the cache. With opaque items the gaps are
    // filled from the embedded colours, here 0xF0C7A9 and 0xB99D7F of the blue row.
    info.ViewType |= VIEW_OPAQUE_ITEMS;
    EXPECT_EQ(theme->ButtonPartColor(info, ipBody), 0xF0C7A9);
    EXPECT_EQ(theme->ButtonPartColor(info, ipFrame), 0xB99D7F);
    info.Enabled = false;
    info.Selected = true;
    // For the same disabled, selected item the two lookups differ: the button lookup leaves the
    // frame at clNone, while the general item lookup still gives the embedded frame colour.
    EXPECT_EQ(theme->ButtonPartColor(info, ipFrame), clNone);
    EXPECT_EQ(theme->ItemPartColor(info, ipFrame), 0xB99D7F);
    // Keyboard focus on a disabled item is its own state; the mouse is not.
    info = {};
    info.ViewType = VIEW_PLAIN_TOOLBAR;
    info.HoverKind = hkKeyboardHover;
    EXPECT_EQ(ButtonStateOf(info), bisDisabledHot);
    info.HoverKind = hkMouseHover;
    EXPECT_EQ(ButtonStateOf(info), bisDisabled);
    info = {};
    info.ViewType = VIEW_POPUP_MENU;
    info.Enabled = true;
    // The hot menu item has a body of its own. Without hover its cached body is clNone, so the
    // lookup falls back to the popup colour 0xF6F6F6.
    info.HoverKind = hkMouseHover;
    EXPECT_EQ(theme->GetItemColor(info), 0xC2EEFF);
    info.HoverKind = hkNone;
    EXPECT_EQ(theme->GetItemColor(info), 0xF6F6F6);
}

// A theme caches its colours when they are built, so a change of system colours has to reach
// objects that already exist. Both themes are made before the change for that reason.
TEST_F(Office2003, AChangeOfSystemColoursRebuildsTheColours)
{
    // The unknown scheme is used because its colours derive from the button face; the table
    // schemes are checked against fixed values.
    const auto office2003 = Theme(osUnknown);
    TppWKVVclStyleTheme standard(QStringLiteral("Default"));
    // The button face (15) turns light grey; both looks follow it.
    ASSERT_TRUE(ChangeSystemColors({{15, RGB(0xD0, 0xD0, 0xD0)}}));
    EXPECT_EQ(office2003->Colors().DockColor, 0xD0D0D0);
    // 23 parts button face to 77 parts white: 208 * 0.23 + 255 * 0.77 = 244.2, so 0xF4. With the
    // usual 0xF0 the same blend gives 251.55 and rounds to 0xFC.
    EXPECT_EQ(office2003->Colors().ToolbarColor1, BlendColorsPercent(0xD0D0D0, clWhite, 23));
    EXPECT_EQ(standard.Colors().ToolbarColor, 0xD0D0D0);
    // Puts the button face back to 0xF0F0F0, which the adaptive test and the solid gradient below
    // count on, and shows that a second change is followed too.
    ASSERT_TRUE(ChangeSystemColors({{15, RGB(0xF0, 0xF0, 0xF0)}}));
    EXPECT_EQ(office2003->Colors().DockColor, 0xF0F0F0);
}

// The gradient is two runs joined at band n div 2. The first run is shallow and the second steep:
// blue drops by 5 from 0xFE to 0xF9 up to the middle, then by 23 to 0xE2.
TEST(Office2003Gradient, ToolbarBandsMeetAtTheMiddle)
{
    const TColor c1 = 0xFEECDD, c2 = 0xE2A981;
    // Expected bands for 1, 2, 3 and 22 rows. One band is just the start colour, two stop at the
    // middle colour, and the end colour first appears with three. With 22 the middle 0xF9DFCB is
    // at index 11.
    const std::vector<std::vector<TColor>> expected = {
        {0xFEECDD},
        {0xFEECDD, 0xF9DFCB},
        {0xFEECDD, 0xF9DFCB, 0xE2A981},
        {0xFEECDD, 0xFEEBDC, 0xFEEADA, 0xFDE9D8, 0xFDE8D7, 0xFCE6D5, 0xFCE5D3, 0xFBE4D1, 0xFBE3D0, 0xFAE1CE, 0xFAE0CC,
         0xF9DFCB, 0xF6D8C1, 0xF4D3BA, 0xF2CDB3, 0xF0C8AC, 0xEDC3A5, 0xEBBE9E, 0xE9B997, 0xE7B490, 0xE5AF89, 0xE2A981},
    };
    for (const auto& bands : expected) {
        const int32_t n = static_cast<int32_t>(bands.size());
        for (bool columns : {false, true}) {
            TThemeCanvas canvas(30, 30);
            // The gradient runs along the side that is n long; the other side is fixed at 4 or 7
            // pixels. The offset (2, 3) would expose code that measures from the canvas origin.
            const TRect r = columns ? TRect(2, 3, 2 + n, 7) : TRect(2, 3, 9, 3 + n);
            TppWKVOffice2003Theme::FillToolbarGradient(canvas.Canvas(), r, c1, c2, columns, 8);
            for (int32_t i = 0; i < n; ++i) {
                EXPECT_EQ(canvas.Pixel(columns ? 2 + i : 5, columns ? 5 : 3 + i), bands[i]) << n << " band " << i;
                // Compares two pixels of the same band, so a band has to have one colour across
                // its width. For columns these are rows 3 and 6, the first and last of the
                // rectangle.
                EXPECT_EQ(canvas.Pixel(columns ? 2 + i : 5, columns ? 3 : 3 + i),
                          canvas.Pixel(columns ? 2 + i : 8, columns ? 6 : 3 + i));
            }
            EXPECT_EQ(canvas.CountOutside(r), 0) << n;
        }
    }
    // clBtnFace stands for 0xF0F0F0 in the system table, so the two ends are equal once resolved
    // and the whole 10 x 10 area comes out in one colour.
    TThemeCanvas solid(10, 10);
    TppWKVOffice2003Theme::FillToolbarGradient(solid.Canvas(), TRect(0, 0, 10, 10), clBtnFace, 0xF0F0F0, false, 8);
    EXPECT_EQ(solid.Count(0xF0F0F0), 100);
}

// A gradient between two different colours needs a row for each end, so a single row is left
// unpainted. Equal colours need no steps and fill even one row.
TEST(Office2003Gradient, VerticalRowsNeedTwoRows)
{
    TThemeCanvas canvas(10, 10);
    TppWKVOffice2003Theme::FillVerticalGradient(canvas.Canvas(), TRect(1, 1, 5, 2), 0x8CD5FF, 0x55ADFF);
    // With an empty rectangle the whole canvas counts as outside, so zero means that nothing was
    // painted at all.
    EXPECT_EQ(canvas.CountOutside(TRect()), 0);
    TppWKVOffice2003Theme::FillVerticalGradient(canvas.Canvas(), TRect(1, 1, 5, 5), 0x8CD5FF, 0x55ADFF);
    // Each row is the start less the truncated share of the difference. Blue falls by 55 over
    // three steps: 18, 36 and 55 off 0x8C give 0x7A, 0x68 and 0x55.
    const TColor rows[] = {0x8CD5FF, 0x7AC8FF, 0x68BBFF, 0x55ADFF};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(canvas.Pixel(3, 1 + i), rows[i]) << i;
    TppWKVOffice2003Theme::FillVerticalGradient(canvas.Canvas(), TRect(6, 6, 8, 7), 0x123456, 0x123456);
    EXPECT_EQ(canvas.Pixel(7, 6), 0x123456);
}

// The lighter frame colour runs along the top and left, the shadow along the bottom and right.
// Most probes sit next to a corner, where an offset of one pixel would show.
TEST_F(Office2003, TheRoundedBorderHasItsCornersAndShadow)
{
    const auto theme = Theme(osBlue);
    const TppWKV2003Colors& c = theme->Colors();
    TThemeCanvas canvas(60, 30);
    TppWKVToolbarInfo info;
    info.ViewType = VIEW_PLAIN_TOOLBAR;
    info.BorderStyle = bsSingle;
    // Passed by reference: the paint call shrinks it to the area left for the content, which the
    // last check reads.
    TRect r(0, 0, 60, 30);
    theme->PaintToolbarNCArea(canvas.Canvas(), r, info);
    // The border takes the outer pixels: last column 59, last row 29.
    EXPECT_EQ(canvas.Pixel(1, 0), c.ToolbarFrameColor2);
    EXPECT_EQ(canvas.Pixel(0, 1), c.ToolbarFrameColor2);
    EXPECT_EQ(canvas.Pixel(58, 0), c.ToolbarFrameColor2);
    EXPECT_EQ(canvas.Pixel(59, 1), c.ToolbarFrameColor2);
    EXPECT_EQ(canvas.Pixel(58, 28), c.ToolbarFrameColor1);
    // The bottom left corner leaves two pixels bare, because the shadow row starts at column 2.
    for (const TPoint& corner : {TPoint(0, 0), TPoint(59, 0), TPoint(0, 29), TPoint(1, 29), TPoint(59, 29)})
        EXPECT_EQ(canvas.Pixel(corner.X, corner.Y), TThemeCanvas::Ground) << corner.X << "," << corner.Y;
    EXPECT_EQ(canvas.Pixel(2, 0), c.ToolbarColor1);
    EXPECT_EQ(canvas.Pixel(57, 0), c.ToolbarColor1);
    EXPECT_EQ(canvas.Pixel(1, 28), c.ToolbarColor2);
    EXPECT_EQ(canvas.Pixel(2, 29), c.ToolbarFrameColor1);
    EXPECT_EQ(canvas.Pixel(58, 29), c.ToolbarFrameColor1);
    // The left columns run the toolbar gradient down to its end colour; the
    // right column runs on from it to the shadow.
    EXPECT_EQ(canvas.Pixel(0, 28), c.ToolbarColor2);
    EXPECT_EQ(canvas.Pixel(57, 28), c.ToolbarColor2);
    EXPECT_EQ(canvas.Pixel(59, 28), c.ToolbarFrameColor1);
    // The call paints the border only; the middle keeps the canvas ground for the client area to
    // fill.
    EXPECT_EQ(canvas.Pixel(30, 15), TThemeCanvas::Ground);
    EXPECT_EQ(r, TRect(2, 2, 58, 28));
}

// A vertical toolbar's border mirrors the horizontal one: its bottom row
// runs left to right from the toolbar's end colour into the shadow, as the
// horizontal border's right column runs down. Office 2007 keeps the border.
TEST_F(Office2003, AVerticalRoundedBorderShadesItsBottomRowAcross)
{
    std::vector<std::unique_ptr<TppWKVOffice2003Look>> themes;
    themes.push_back(Theme(osBlue));
    themes.push_back(std::make_unique<TppWKVOffice2007Theme>(QStringLiteral("Office2007")));
    for (const auto& theme : themes) {
        SCOPED_TRACE(theme->GetName().toStdString());
        const TppWKV2003Colors& c = theme->Colors();
        // If the two ends were equal, a flat row would pass the shading checks below and prove
        // nothing.
        ASSERT_NE(c.ToolbarColor2, c.ToolbarFrameColor1);
        TThemeCanvas canvas(30, 60);
        TppWKVToolbarInfo info;
        info.ViewType = VIEW_PLAIN_TOOLBAR;
        info.BorderStyle = bsSingle;
        info.IsVertical = true;
        TRect r(0, 0, 30, 60);
        theme->PaintToolbarNCArea(canvas.Canvas(), r, info);
        // The last column is 29 and the last row 59; the row runs from 2 to 28.
        EXPECT_EQ(canvas.Pixel(2, 59), c.ToolbarColor2);
        EXPECT_EQ(canvas.Pixel(28, 59), c.ToolbarFrameColor1);
        // Walks the red, green and blue bytes separately. A gradient may rise in one channel and
        // fall in another, so the whole colour values cannot be compared.
        for (int32_t shift : {0, 8, 16}) {
            auto channel = [&](TColor color) { return static_cast<int32_t>((color >> shift) & 0xFF); };
            // The direction the channel has to keep. In the blue scheme it goes from 0xE2A981 to
            // 0x9C613B, so each channel falls, the step is -1 and no column may be brighter than
            // the one to its left. Equal neighbours are allowed.
            const int32_t step = channel(c.ToolbarFrameColor1) >= channel(c.ToolbarColor2) ? 1 : -1;
            for (int32_t x = 3; x <= 28; ++x)
                EXPECT_GE(step * (channel(canvas.Pixel(x, 59)) - channel(canvas.Pixel(x - 1, 59))), 0)
                    << "column " << x << " channel " << shift;
        }
        for (const TPoint& corner : {TPoint(0, 59), TPoint(1, 59), TPoint(29, 59)})
            EXPECT_EQ(canvas.Pixel(corner.X, corner.Y), TThemeCanvas::Ground) << corner.X << "," << corner.Y;
        EXPECT_EQ(canvas.Pixel(1, 58), c.ToolbarColor2);
        EXPECT_EQ(canvas.Pixel(28, 58), c.ToolbarFrameColor1);
        EXPECT_EQ(r, TRect(2, 2, 28, 58));
    }
}

// Finds the dots by their pattern rather than at fixed rows, then checks the first position, the
// spacing and the lower limit.
TEST_F(Office2003, DragHandleDotsComeInPairsEveryFourPixels)
{
    const auto theme = Theme(osBlue);
    const TppWKV2003Colors& c = theme->Colors();
    TThemeCanvas canvas(60, 40);
    TppWKVToolbarInfo info;
    info.ViewType = VIEW_PLAIN_TOOLBAR;
    info.AllowDrag = true;
    info.DragHandleStyle = 0;
    TRect r(0, 0, 60, 40);
    theme->PaintToolbarNCArea(canvas.Canvas(), r, info);
    // No border: the area loses 1 and then 1 more; the grip is offset 2 in
    // the handle, dots from S div 2 = 4 below its start.
    const int32_t x = 2 + 2, top = 2 + 4;
    // A dot is a dark square with a light one showing below and to its right. Two dark pixels on
    // the diagonal followed by a light one mark its top left corner.
    std::vector<int32_t> dots;
    for (int32_t y = 0; y < 40; ++y)
        if (canvas.Pixel(x, y) == c.DragHandleColor1 && canvas.Pixel(x + 1, y + 1) == c.DragHandleColor1 &&
            canvas.Pixel(x + 2, y + 2) == c.DragHandleColor2)
            dots.push_back(y);
    // Has to stop the test here, since front() and back() on an empty vector are undefined.
    ASSERT_FALSE(dots.empty());
    EXPECT_EQ(dots.front(), top);
    for (size_t i = 1; i < dots.size(); ++i)
        EXPECT_EQ(dots[i] - dots[i - 1], 4);
    // The area ends at 40 - 2 = 38, less the same 4 as at the start and 2 for a dot, so a dot must
    // start above row 32. Counting from 6 in fours, 30 is the last row that fits.
    EXPECT_LT(dots.back(), 38 - 4 - 2);
}

TEST_F(Office2003, TheDockedCloseButtonShowsItsCross)
{
    const auto theme = Theme(osBlue);
    TThemeCanvas canvas(40, 30);
    TppWKVToolbarInfo info;
    info.ViewType = VIEW_PLAIN_TOOLBAR;
    info.AllowDrag = true;
    info.CloseButtonState = CDBS_VISIBLE;
    TRect r(0, 0, 40, 30);
    theme->PaintToolbarNCArea(canvas.Canvas(), r, info);
    // The square (2, 2, 16, 16) loses its frame; the 8 x 7 cross is centred
    // at (5, 6) in the normal text colour.
    for (const TPoint& p : {TPoint(5, 6), TPoint(6, 6), TPoint(11, 6), TPoint(12, 6), TPoint(8, 9), TPoint(9, 9),
                            TPoint(5, 12), TPoint(12, 12)})
        EXPECT_EQ(canvas.Pixel(p.X, p.Y), 0x000000) << p.X << "," << p.Y;
    // Gaps between the two-pixel strokes: beside the top left pair, between the arms one row down,
    // and left of the crossing. They are compared with black only, because the button's own
    // background lies there.
    for (const TPoint& p : {TPoint(7, 6), TPoint(8, 7), TPoint(5, 9)})
        EXPECT_NE(canvas.Pixel(p.X, p.Y), 0x000000) << p.X << "," << p.Y;
}

// Where a popup touches its parent item, its frame line is replaced by the popup colour so that
// the two look like one shape. The outermost pixels of the contact stay closed and meet the
// parent's own frame.
TEST_F(Office2003, APopupOpensItsFrameTowardsItsParent)
{
    const auto theme = Theme(osBlue);
    const TppWKV2003Colors& c = theme->Colors();
    // Open is a pixel on the popup's edge that must take the popup colour, Closed one that must
    // keep the frame. The parent overlaps the popup by one pixel: a bottom of 1 covers row 0.
    struct Case {
        TRect Parent;
        TPoint Open, Closed;
    };
    // Popup 40 x 30 at the origin; its inside is (1, 1, 39, 29).
    const Case cases[] = {
        {TRect(5, -20, 25, 1), TPoint(10, 0), TPoint(5, 0)},  // above
        {TRect(5, 29, 25, 50), TPoint(10, 29), TPoint(24, 29)}, // below
        {TRect(-20, 5, 1, 20), TPoint(0, 10), TPoint(0, 19)},   // left
        // Only the corner region: the line stays inside the popup.
        {TRect(-20, -20, 6, 1), TPoint(2, 0), TPoint(0, 0)},
    };
    for (const Case& k : cases) {
        TThemeCanvas canvas(40, 30);
        // Made anew for each case, as the paint call takes it by reference.
        TRect r(0, 0, 40, 30);
        TppWKVPopupInfo info;
        info.ParentRect = k.Parent;
        theme->PaintPopupNCArea(canvas.Canvas(), r, info);
        EXPECT_EQ(canvas.Pixel(k.Open.X, k.Open.Y), c.PopupColor) << k.Parent.Left << "," << k.Parent.Top;
        EXPECT_EQ(canvas.Pixel(k.Closed.X, k.Closed.Y), c.PopupFrameColor) << k.Parent.Left << "," << k.Parent.Top;
        // Unlike a toolbar's border, the popup call fills the inside as well.
        EXPECT_EQ(canvas.Pixel(20, 15), c.PopupColor);
    }
}

TEST_F(Office2003, MarksAndArrowsSitOnTheCentre)
{
    const auto theme = Theme(osBlue);
    TppWKVItemInfo info;
    info.ViewType = VIEW_POPUP_MENU;
    info.Enabled = true;
    info.Selected = true;
    TThemeCanvas check(16, 16);
    TRect box(0, 0, 16, 16);
    theme->PaintCheckMark(check.Canvas(), box, info);
    // Centre (8, 8): the stroke from (4, 7) down to (6, 9) and up to (10, 5).
    for (const TPoint& p : {TPoint(4, 7), TPoint(5, 8), TPoint(6, 9), TPoint(9, 6), TPoint(10, 6), TPoint(4, 8)})
        EXPECT_EQ(check.Pixel(p.X, p.Y), 0x000000) << p.X << "," << p.Y;
    // One column past the end of the upstroke, so the mark must not run on to the right.
    EXPECT_EQ(check.Pixel(11, 5), TThemeCanvas::Ground);

    TThemeCanvas menu(100, 20);
    // Clearing the selection keeps the check mark out of the picture, leaving the submenu arrow as
    // the black shape to probe.
    info.Selected = false;
    info.ItemOptions = ITEM_SUBMENU;
    info.PopupMargin = 22;
    theme->PaintMenuItem(menu.Canvas(), TRect(0, 0, 100, 20), info);
    // Menu check cell 13: X = 100 - 8 = 92, Y = 10: the tip at (94, 10),
    // the base column 91 from 7 to 13.
    EXPECT_EQ(menu.Pixel(91, 7), 0x000000);
    EXPECT_EQ(menu.Pixel(91, 12), 0x000000);
    EXPECT_EQ(menu.Pixel(93, 10), 0x000000);
    // One pixel beyond the tip and one before the base. The item's background is painted here, so
    // these are tested for not being black rather than for the canvas ground.
    EXPECT_NE(menu.Pixel(95, 10), 0x000000);
    EXPECT_NE(menu.Pixel(90, 10), 0x000000);

    TThemeCanvas arrow(12, 12);
    info = {};
    info.ViewType = VIEW_PLAIN_TOOLBAR;
    info.Enabled = true;
    theme->PaintDropDownArrow(arrow.Canvas(), TRect(0, 0, 12, 12), info);
    // Centre (6, 6): a row of 5 at y 5, 3 at y 6, the tip at y 7.
    EXPECT_EQ(arrow.Count(0x000000), 9);
    EXPECT_EQ(arrow.Pixel(4, 5), 0x000000);
    EXPECT_EQ(arrow.Pixel(8, 5), 0x000000);
    EXPECT_EQ(arrow.Pixel(6, 7), 0x000000);
}

// The line is centred in the item's height, but its rows are counted from 0 and not from the
// item's top: (21 - 13) div 2 = 4. The columns do follow the item: 4 + 6 div 2 = 7.
TEST_F(Office2003, SeparatorsArePlacedFromTheOrigin)
{
    const auto theme = Theme(osBlue);
    const TppWKV2003Colors& c = theme->Colors();
    TppWKVItemInfo info;
    info.ViewType = VIEW_PLAIN_TOOLBAR;
    info.Enabled = true;
    TThemeCanvas canvas(20, 40);
    TRect r(4, 10, 10, 30);
    theme->PaintSeparator(canvas.Canvas(), r, info, false, true);
    // H = 21, L = 13: rows 4 .. 16 although the item starts at row 10.
    EXPECT_EQ(canvas.Pixel(7, 4), c.SeparatorColor1);
    EXPECT_EQ(canvas.Pixel(7, 16), c.SeparatorColor1);
    EXPECT_EQ(canvas.Pixel(7, 17), TThemeCanvas::Ground);
    // The light line lies one pixel right of the dark one and one lower, so it still covers row 17
    // where the dark line has ended.
    EXPECT_EQ(canvas.Pixel(8, 17), c.SeparatorColor2);
    // A disabled separator draws nothing, so the second canvas must stay untouched.
    info.Enabled = false;
    TThemeCanvas blank(20, 40);
    theme->PaintSeparator(blank.Canvas(), r, info, false, true);
    EXPECT_EQ(blank.CountOutside(TRect()), 0);
}

TEST_F(Office2003, TheStatusGripHasSixDots)
{
    const auto theme = Theme(osBlue);
    const TppWKV2003Colors& c = theme->Colors();
    TThemeCanvas canvas(20, 20);
    TRect r(0, 0, 20, 20);
    theme->PaintStatusBar(canvas.Canvas(), r, 3);
    // The light corners of the dots, four pixels apart, in rows of three, two and one from the
    // bottom up. Each dark square starts two pixels up and to the left of its light corner.
    for (const TPoint& p : {TPoint(19, 19), TPoint(19, 15), TPoint(19, 11), TPoint(15, 19), TPoint(15, 15),
                            TPoint(11, 19)}) {
        EXPECT_EQ(canvas.Pixel(p.X, p.Y), c.DragHandleColor2) << p.X << "," << p.Y;
        EXPECT_EQ(canvas.Pixel(p.X - 2, p.Y - 2), c.DragHandleColor1) << p.X << "," << p.Y;
    }
    // Four dark pixels for each of the six dots, so no light square may paint over a neighbour's
    // dark one.
    EXPECT_EQ(canvas.Count(c.DragHandleColor1), 6 * 4);
}

TEST_F(Office2003, TheStoredSchemeIsReadSafelyAndWrittenOnlyOnChange)
{
    // Writes the value as text, past the scheme object, so that entries it would never store
    // itself can be planted.
    auto store = [](const QString& value) {
        std::unique_ptr<TppIniStorage> storage = TppIniStoragePlugIn::CreateInstance();
        storage->WriteString(QStringLiteral("ThemeInfo"), QStringLiteral("Office2003UserScheme"), value);
        ppFreeIniStorage(std::move(storage));
    };
    // Reads the entry back from a newly made storage object. The default of -1 matches no scheme,
    // so a missing entry cannot pass for one.
    auto stored = [] {
        std::unique_ptr<TppIniStorage> storage = TppIniStoragePlugIn::CreateInstance();
        const int32_t value = storage->ReadInteger(QStringLiteral("ThemeInfo"), QStringLiteral("Office2003UserScheme"), -1);
        ppFreeIniStorage(std::move(storage));
        return value;
    };
    TppOffice2003Scheme& scheme = Office2003SchemeInstance();
    // Numbers outside 0 to 3 and text that is no number must end in adaptive rather than be cast
    // to a scheme that does not exist.
    for (const char* bad : {"7", "-1", "Green", ""}) {
        store(QString::fromLatin1(bad));
        scheme.LoadUserScheme();
        EXPECT_EQ(scheme.GetUserScheme(), usAdaptive) << bad;
    }
    store(QStringLiteral("1"));
    scheme.LoadUserScheme();
    EXPECT_EQ(scheme.GetUserScheme(), usMetallic);

    scheme.SetUserScheme(usAdaptive);
    // A marker that no scheme has. If the next call wrote anything, the 9 would be gone.
    store(QStringLiteral("9"));
    // Adaptive again leaves the scheme in force as it was: nothing written.
    scheme.SetUserScheme(usAdaptive);
    EXPECT_EQ(stored(), 9);
    // Green changes the scheme in force, so this call does write: the marker is replaced by 2, the
    // number of usGreen.
    scheme.SetUserScheme(usGreen);
    EXPECT_EQ(scheme.GetColorScheme(), osGreen);
    EXPECT_EQ(stored(), 2);
}

// The menu and the scheme object keep separate state: a click carries the item's choice to the
// scheme, and opening the menu brings the check marks back in line with the scheme.
TEST_F(Office2003, TheSchemeMenuChecksAndSetsTheUsersScheme)
{
    std::unique_ptr<TppWKCustomItem> item = TppWKVOffice2003ThemeBase::GetSubMenu();
    // The raw pointer only gives access to the derived class; item keeps the ownership and has to
    // outlive it.
    auto* menu = dynamic_cast<TppWKVOffice2003Menu*>(item.get());
    ASSERT_NE(menu, nullptr);
    // Listed in the order of the user scheme values, so the loop index serves as the expected tag
    // as well as the scheme to compare with.
    const TppWKVItem* items[] = {menu->GetBlue(), menu->GetMetallic(), menu->GetGreen(), menu->GetAdaptive()};
    const char* captions[] = {"Blue", "Metallic", "Green", "Adaptive"};
    for (int32_t i = 0; i < 4; ++i) {
        ASSERT_NE(items[i], nullptr);
        EXPECT_EQ(items[i]->GetCaption(), QString::fromLatin1(captions[i]));
        EXPECT_EQ(items[i]->GetTag(), i);
        // The shared group together with auto check makes the four exclusive: checking one clears
        // the others, which the click on green relies on.
        EXPECT_EQ(items[i]->GetGroupIndex(), 10);
        EXPECT_TRUE(items[i]->GetAutoCheck());
        EXPECT_EQ(items[i]->GetChecked(), i == usAdaptive);
    }
    int32_t parentClicks = 0;
    menu->OnClick = [&](TObject*) { ++parentClicks; };
    // A click on a child sets the scheme, moves the check mark and also raises the parent menu's
    // OnClick, exactly once.
    menu->GetGreen()->Click();
    EXPECT_EQ(Office2003SchemeInstance().GetUserScheme(), usGreen);
    EXPECT_EQ(parentClicks, 1);
    EXPECT_TRUE(menu->GetGreen()->GetChecked());
    EXPECT_FALSE(menu->GetAdaptive()->GetChecked());

    // Changes the scheme without going through the menu, so green is still the item last clicked
    // when the popup opens.
    Office2003SchemeInstance().SetUserScheme(usMetallic);
    int32_t popups = 0;
    menu->OnPopup = [&](TppWKCustomItem*, bool) { ++popups; };
    // Opening re-reads the scheme and moves the check mark to metallic. The menu's OnPopup handler
    // is not called on this path, which the count of zero pins down.
    menu->DoPopup(menu, false);
    EXPECT_TRUE(menu->GetMetallic()->GetChecked());
    EXPECT_FALSE(menu->GetGreen()->GetChecked());
    EXPECT_EQ(popups, 0);
}

} // namespace
