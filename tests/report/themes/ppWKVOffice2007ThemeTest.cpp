// The Office 2007 and Outlook 2007 themes: their colour caches per scheme
// (written out for reading elsewhere), the glass gradients, what their
// items, popups and status bars paint, the Office 12.0 detection and the
// scheme object and menu they share. The glass strips and bands were worked
// out apart from this code, in Python from the gradient formulas.

#include "report/themes/ppWKVOffice2007Theme.h"

#include "ThemeCanvas.h"
#include "ThemeColorsCsv.h"
#include "report/foundation/ppIniStorage.h"
#include "report/themes/ppWKVOutLook2007Theme.h"
#include "report/toolbar/ppWKV.h"
#include "report/toolbar/ppWKVUtils.h"

#include <gtest/gtest.h>

namespace {

// Writes the value as raw text, so a test can store entries that SetUserScheme would never
// produce, such as "Black" or "2x". The storage is created for this one write and given back
// through ppFreeIniStorage.
void StoreScheme(const QString& value)
{
    std::unique_ptr<TppIniStorage> storage = TppIniStoragePlugIn::CreateInstance();
    storage->WriteString(QStringLiteral("ThemeInfo"), QStringLiteral("Office2007UserScheme"), value);
    ppFreeIniStorage(std::move(storage));
}

// Reads the same key through a fresh storage. The fallback of -1 lies outside the scheme numbers 0
// to 3 and differs from the marker 9 used below, so a missing entry can't pass for a stored one.
int32_t StoredScheme()
{
    std::unique_ptr<TppIniStorage> storage = TppIniStoragePlugIn::CreateInstance();
    const int32_t value =
        storage->ReadInteger(QStringLiteral("ThemeInfo"), QStringLiteral("Office2007UserScheme"), -1);
    ppFreeIniStorage(std::move(storage));
    return value;
}

// The scheme object is one for the process; each test starts at Adaptive
// with no Office 12.0 value (Blue).
class Office2007Test : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    static void Reset()
    {
        // The reader has to go first: setting Adaptive asks for the Office 12.0 value at once, so
        // a reader left by the previous test would turn the scheme Silver or Black instead of
        // Blue.
        SetOffice12ThemeReader(nullptr);
        Office2007SchemeInstance().SetUserScheme(Office2007::usAdaptive);
    }

    // Sets the scheme on the new theme itself and leaves the shared scheme object alone. The same
    // name is passed for both classes, so T alone decides whether the Office or the Outlook
    // colours are built.
    template <class T> static std::unique_ptr<T> Theme(TOffice2007Scheme scheme)
    {
        auto theme = std::make_unique<T>(QStringLiteral("Office2007"));
        theme->SetColorScheme(scheme);
        return theme;
    }
};

// Expected cache entries for one scheme. A pair such as Hot0 and Hot1 holds the two ends of a body
// gradient. Values are TColor, with blue in the high byte: 0xFFDBBF is red BF, green DB, blue FF.
struct SchemeRow {
    TOffice2007Scheme Scheme;
    // The rows below fill these fields by position and all of them have the same type, so a field
    // moved or inserted here shifts the colours after it without a compile error.
    TColor Dock, Toolbar1, Toolbar2, Frame1, Separator1, Drag1, Popup, PopupFrame, HotFrame, Checked0,
        Checked1, Pushed0, Pushed1, Hot0, Hot1, Parent1;
};

const SchemeRow SchemeRows[] = {
    {Office2007::osBlue, 0xFFDBBF, 0xFFEFE3, 0xFFD3B1, 0xD99D6F, 0xC5C5C5, 0xD99D6F, 0xF6F6F6, 0xCF9365,
     0x3FABFF, 0x92CFFF, 0x69BDFF, 0x3D97FC, 0x5EB8FF, 0xCCF5FF, 0x84DFFF, 0xF0BF99},
    {Office2007::osSilver, 0xDDD4D0, 0xFAF4F3, 0xB59799, 0x947C7C, 0x8F6D6E, 0x755454, 0xFFFAFD, 0x947C7C,
     0x69BDFF, 0x3FABFF, 0x3FABFF, 0xC2EEFF, 0x3E80FE, 0xCCF5FF, 0x7ADCFF, 0xC8B3B4},
    {Office2007::osBlack, 0x535353, 0xD5D0CD, 0xA69C94, 0xA49991, 0xA49991, 0x433C37, 0xF6F6F6, 0xA49991,
     0x69BDFF, 0x3FABFF, 0x3FABFF, 0xA2E7FF, 0x3FABFF, 0xCCF5FF, 0x7ADCFF, 0x7C7067},
};

// Compares a scheme's cache with its row. Entries compared with a literal, such as
// ToolbarFrameColor2 or EmbeddedColor, must stay the same in all three schemes.
TEST_F(Office2007Test, EachSchemeFillsTheCacheFromItsRow)
{
    for (const SchemeRow& row : SchemeRows) {
        SCOPED_TRACE(GetEnumName(row.Scheme).toStdString());
        const auto theme = Theme<TppWKVOffice2007Theme>(row.Scheme);
        const TppWKV2003Colors& c = theme->Colors();
        EXPECT_EQ(c.DockColor, row.Dock);
        EXPECT_EQ(c.ToolbarColor1, row.Toolbar1);
        EXPECT_EQ(c.DockPanelColor, row.Toolbar1);
        EXPECT_EQ(c.ToolbarColor2, row.Toolbar2);
        EXPECT_EQ(c.ToolbarFrameColor1, row.Frame1);
        EXPECT_EQ(c.ToolbarFrameColor2, 0xFFDBBF);
        EXPECT_EQ(c.SeparatorColor1, row.Separator1);
        EXPECT_EQ(c.SeparatorColor2, 0xFFFFFF);
        EXPECT_EQ(c.DragHandleColor1, row.Drag1);
        EXPECT_EQ(c.EmbeddedColor, 0xFFEFE3);
        EXPECT_EQ(c.EmbeddedFrameColor, 0xFFFFFF);
        EXPECT_EQ(c.EmbeddedDisabledColor, 0xDDDDDD);
        EXPECT_EQ(c.PopupColor, row.Popup);
        EXPECT_EQ(c.PopupFrameColor, row.PopupFrame);
        // States 2 to 6 share one frame colour, while state 7 takes the popup's frame.
        for (int32_t state = 2; state <= 6; ++state)
            EXPECT_EQ(c.BtnItemColors[state][1], row.HotFrame) << state;
        EXPECT_EQ(c.BtnItemColors[7][1], row.PopupFrame);
        EXPECT_EQ(c.WinFrameColors, (std::array<TColor, 3>{0xC9662A, 0xC9662A, 0xFFFFFF}));
        // State 0 has no body: both ends are clNone, a colour for which FillGlassGradient leaves
        // the canvas untouched.
        EXPECT_EQ(c.BtnBodyColors[0], (std::array<TColor, 2>{clNone, clNone}));
        EXPECT_EQ(c.BtnBodyColors[2], (std::array<TColor, 2>{row.Checked0, row.Checked1}));
        // States 3 and 6 share the pushed pair, and states 4 and 5 below share the hot pair.
        for (int32_t state : {3, 6})
            EXPECT_EQ(c.BtnBodyColors[state], (std::array<TColor, 2>{row.Pushed0, row.Pushed1})) << state;
        for (int32_t state : {4, 5})
            EXPECT_EQ(c.BtnBodyColors[state], (std::array<TColor, 2>{row.Hot0, row.Hot1})) << state;
        // The first end is a fixed light blue, even under Silver and Black; the second end is what
        // follows the scheme.
        EXPECT_EQ(c.BtnBodyColors[7], (std::array<TColor, 2>{0xFFEFE3, row.Parent1}));
        EXPECT_EQ(c.MenuItemColors[2], (std::array<TColor, 3>{0xA2E7FF, 0x000000, row.HotFrame}));
        // The first entry equals the popup's own colour, so a body painted with it doesn't stand
        // out from the popup. The middle one is the same grey as the disabled button text.
        EXPECT_EQ(c.MenuItemColors[3], (std::array<TColor, 3>{row.Popup, 0x8D8D8D, row.HotFrame}));
        // The expected value comes from the same blend helper, so this pins the inputs
        // (ToolbarColor2, black, 90) and not the blend's arithmetic.
        EXPECT_EQ(c.StatusPanelFrameColor, BlendColorsPercent(row.Toolbar2, clBlack, 90));
        EXPECT_EQ(theme->GetMDIAreaColor(), 0xAE9990);
        EXPECT_EQ(c.GradientFactor, row.Scheme == Office2007::osBlack ? 25 : 8);
        // Black turns the normal and the popup parent's text white.
        const TColor text = row.Scheme == Office2007::osBlack ? 0xFFFFFF : 0x000000;
        EXPECT_EQ(c.BtnItemColors[bisNormal][0], text);
        EXPECT_EQ(c.BtnItemColors[bisPopupParent][0], text);
        EXPECT_EQ(c.BtnItemColors[bisHot][0], 0x000000);
        EXPECT_EQ(c.BtnItemColors[bisDisabled][0], 0x8D8D8D);
    }
}

// Treats the Outlook cache as the Office cache of the same scheme plus a short list of exceptions,
// so a change to a shared colour needs no second table here.
TEST_F(Office2007Test, OutlookDiffersInTwoEntriesAndOnlyTheNormalTextTurnsWhite)
{
    for (const SchemeRow& row : SchemeRows) {
        SCOPED_TRACE(GetEnumName(row.Scheme).toStdString());
        const auto office = Theme<TppWKVOffice2007Theme>(row.Scheme);
        const auto outlook = Theme<TppWKVOutlook2007Theme>(row.Scheme);
        // A copy, because the exceptions are patched into it before the comparison. Silver has
        // none and must match the Office entries as they are.
        TppWKV2003Colors expected = office->Colors();
        if (row.Scheme == Office2007::osBlue)
            expected.SeparatorColor1 = 0xFFC69A;
        // Under Black the popup parent's body starts at 0x7C7067, which is also its second end
        // (Parent1 in the row), so the gradient is flat. Its text stays black where Office turns
        // it white.
        if (row.Scheme == Office2007::osBlack) {
            expected.BtnBodyColors[bisPopupParent][0] = 0x7C7067;
            expected.BtnItemColors[bisPopupParent][0] = 0x000000;
        }
        // Six fields are compared from here on. A new difference in another field, such as
        // PopupColor, would not show up in this test.
        const TppWKV2003Colors& c = outlook->Colors();
        EXPECT_EQ(c.SeparatorColor1, expected.SeparatorColor1);
        EXPECT_EQ(c.BtnBodyColors, expected.BtnBodyColors);
        EXPECT_EQ(c.BtnItemColors, expected.BtnItemColors);
        EXPECT_EQ(c.MenuItemColors, expected.MenuItemColors);
        EXPECT_EQ(c.DockColor, expected.DockColor);
        EXPECT_EQ(c.ToolbarColor2, expected.ToolbarColor2);
    }
}

TEST_F(Office2007Test, LowColourAndTheSetUpEventComeLast)
{
    // Built directly and not through Theme, because the handler has to be attached before the
    // first SetColorScheme.
    TppWKVOffice2007Theme theme(QStringLiteral("Office2007"));
    std::vector<TColor> seen;
    theme.OnSetupColorCache = [&](TObject* sender) {
        EXPECT_EQ(sender, &theme);
        seen.push_back(theme.Colors().DockColor);
    };
    // The event sees the finished cache each time, in low colour too (the
    // display change itself reruns the set-up); the black scheme's white
    // text does not reach the low-colour set.
    theme.SetColorScheme(Office2007::osBlack);
    // Stops the test here if no event came, since back() on an empty vector is undefined. It also
    // comes before low colour is forced, so leaving early can't skip the line that turns it off.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 0x535353);
    WKVThemeManager().ForceLowColorDisplay(true);
    // The low-colour set keeps the symbolic system colour, so it is compared with clBtnFace itself
    // and not with an RGB value.
    EXPECT_EQ(seen.back(), clBtnFace);
    EXPECT_EQ(theme.Colors().BtnItemColors[bisNormal][0], clBtnText);
    // A direct call to SetupColorCache must raise the event exactly once; the calls above may
    // raise it more often, which is why they look at the last entry only.
    const size_t before = seen.size();
    theme.SetupColorCache();
    EXPECT_EQ(seen.size(), before + 1);
    // The theme manager is shared and Reset doesn't touch it, so low colour left on would change
    // the caches of later tests.
    WKVThemeManager().ForceLowColorDisplay(false);
    EXPECT_EQ(seen.back(), 0x535353);
    // The handler refers to the local vector, which is declared after the theme and therefore
    // destroyed before it. Clearing the handler keeps a late event from reaching a dead vector.
    theme.OnSetupColorCache = nullptr;
}

// Every colour field after the set-up, in Blue, Silver and Black.
TEST_F(Office2007Test, ColourTablesAreWrittenOut)
{
    // Indexed by the number that is cast to TOffice2007Scheme below, so the order here must follow
    // that enum or the files get the wrong names.
    const char* names[] = {"Blue", "Silver", "Black"};
    for (const char* theme : {"Office2007", "Outlook2007"})
        for (int32_t s = 0; s < 3; ++s) {
            std::unique_ptr<TppWKVOffice2007ThemeBase> t;
            // The QByteArray makes this a comparison of text; two plain char pointers would
            // compare addresses.
            if (QByteArray(theme) == "Office2007")
                t = Theme<TppWKVOffice2007Theme>(static_cast<TOffice2007Scheme>(s));
            else
                t = Theme<TppWKVOutlook2007Theme>(static_cast<TOffice2007Scheme>(s));
            const QString file =
                QStringLiteral("theme-%1-%2-colors.csv").arg(QLatin1String(theme), QLatin1String(names[s]));
            // Asks only that something was written. The file name carries theme and scheme, as in
            // theme-Outlook2007-Black-colors.csv, so the six files don't overwrite each other.
            EXPECT_GT(WriteOffice2003Colors(file, t->Colors()), 0) << file.toStdString();
        }
}

// The strip is one pixel shorter than the area, so stretching repeats the first pixel. Its upper
// 10 pixels go from C2 towards C1 in steps of 150/10 = 15 in blue: FF, F0, E1 down to 78. The
// lower 11 belong to a ramp from a deep 0x0591FF to C1 over all 21 pixels, entered at pixel 10: 5
// + 100 * 10 / 21 = 52, or 0x34.
TEST(Office2007Glass, StripsRunFromWhiteToTheColourAndDeeper)
{
    // 22 rows of the hot end colour over white: a strip of 21 stretched.
    const TColor vertical[22] = {0xFFFFFF, 0xFFFFFF, 0xF0F9FF, 0xE1F2FF, 0xD2ECFF, 0xC3E5FF,
                                 0xB4DEFF, 0xA5D8FF, 0x96D1FF, 0x87CBFF, 0x78C4FF, 0x34A5FF,
                                 0x39A8FF, 0x3EAAFF, 0x42ACFF, 0x47AEFF, 0x4CB0FF, 0x51B2FF,
                                 0x55B4FF, 0x5AB6FF, 0x5FB8FF, 0x64BAFF};
    // The first half matches the vertical one, but the second runs the other way, from C1 towards
    // the deep colour. At pixel 10 the blue is 105 - 47 = 58, or 0x3A, and at pixel 20 it is 105 -
    // 95 = 10, or 0x0A.
    const TColor across[22] = {0xFFFFFF, 0xFFFFFF, 0xF0F9FF, 0xE1F2FF, 0xD2ECFF, 0xC3E5FF, 0xB4DEFF, 0xA5D8FF,
                               0x96D1FF, 0x87CBFF, 0x78C4FF, 0x3AA9FF, 0x35A6FF, 0x30A4FF, 0x2CA2FF, 0x27A0FF,
                               0x229EFF, 0x1D9CFF, 0x199AFF, 0x1498FF, 0x0F96FF, 0x0A94FF};
    TThemeCanvas rows(30, 30), columns(30, 30);
    TppWKVOffice2007ThemeBase::FillGlassGradient(rows.Canvas(), TRect(2, 3, 7, 25), 0x69BDFF, clWhite, true);
    TppWKVOffice2007ThemeBase::FillGlassGradient(columns.Canvas(), TRect(3, 2, 25, 7), 0x69BDFF, clWhite,
                                                 false);
    for (int32_t i = 0; i < 22; ++i) {
        // One sample per row and one per column is enough for the ramp; the counts below cover
        // painting beyond the rectangle.
        EXPECT_EQ(rows.Pixel(4, 3 + i), vertical[i]) << i;
        EXPECT_EQ(columns.Pixel(3 + i, 4), across[i]) << i;
    }
    EXPECT_EQ(rows.CountOutside(TRect(2, 3, 7, 25)), 0);
    EXPECT_EQ(columns.CountOutside(TRect(3, 2, 25, 7)), 0);
    // C2 redder than C1: X is C1 itself, so the lower half is flat C1.
    TThemeCanvas redder(10, 10);
    TppWKVOffice2007ThemeBase::FillGlassGradient(redder.Canvas(), TRect(0, 0, 4, 6), 0x3D97FC, 0x5EB8FF,
                                                 true);
    // Six rows make a strip of five: two pixels from C2 towards C1, then three rising towards C1,
    // with the first pixel shown twice. The blue step in the upper part is 33/2 = 16, which takes
    // 5E to 4E.
    const TColor shades[6] = {0x5EB8FF, 0x5EB8FF, 0x4EA8FE, 0x2F89FA, 0x348EFB, 0x3892FB};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(redder.Pixel(1, i), shades[i]) << i;
    // Two rows make a strip of one pixel, taken by both.
    TThemeCanvas two(10, 10);
    TppWKVOffice2007ThemeBase::FillGlassGradient(two.Canvas(), TRect(0, 0, 3, 2), 0x69BDFF, clWhite, true);
    // Half of a one-pixel strip is zero, so there is no upper part and the single pixel is the
    // deep start of the lower ramp.
    EXPECT_EQ(two.Pixel(1, 0), 0x0591FF);
    EXPECT_EQ(two.Pixel(1, 1), 0x0591FF);
}

TEST(Office2007Glass, OnePixelEmptyInvertedAndNoColourPaintNothing)
{
    // The flag is the vertical direction. The first two areas are one pixel long in that
    // direction, which leaves a strip of length zero; the others have no width, no height or
    // swapped edges.
    const std::pair<TRect, bool> cases[] = {
        {TRect(2, 2, 8, 3), true}, {TRect(2, 2, 3, 8), false}, {TRect(2, 2, 8, 2), true},
        {TRect(8, 8, 2, 2), true}, {TRect(8, 8, 2, 2), false}, {TRect(2, 2, 2, 9), true},
    };
    for (const auto& [r, vertical] : cases) {
        TThemeCanvas canvas(10, 10);
        TppWKVOffice2007ThemeBase::FillGlassGradient(canvas.Canvas(), r, 0x69BDFF, clWhite, vertical);
        // The background fill is tried just on the empty and inverted areas; a one-pixel area is
        // not empty and is left out.
        if (r.IsEmpty())
            TppWKVOffice2007ThemeBase::FillGlassBackground(canvas.Canvas(), r, 0xFFEFE3, 0xFFD3B1);
        // Ground is the colour of an untouched pixel, so 100 of them on a 10 by 10 canvas means
        // nothing was painted.
        EXPECT_EQ(canvas.Count(TThemeCanvas::Ground), 100)
            << r.Left << ',' << r.Top << ',' << r.Right << ',' << r.Bottom;
    }
    // The area is full size here, so the colour alone must be what stops the painting.
    TThemeCanvas none(10, 10);
    TppWKVOffice2007ThemeBase::FillGlassGradient(none.Canvas(), TRect(0, 0, 10, 10), clNone, clWhite, true);
    EXPECT_EQ(none.Count(TThemeCanvas::Ground), 100);
}

TEST(Office2007Glass, BackgroundBandIsAQuarterUnderFiftyRowsElseFifteen)
{
    // 26 rows: 6 from A to B, then 20 back from B to A.
    TThemeCanvas canvas(4, 70);
    // The band is 26 / 4 = 6 rows, so B is reached in row 5 and the way back starts with B again
    // in row 6.
    TppWKVOffice2007ThemeBase::FillGlassBackground(canvas.Canvas(), TRect(0, 0, 4, 26), 0xFFEFE3, 0xFFD3B1);
    EXPECT_EQ(canvas.Pixel(1, 0), 0xFFEFE3);
    EXPECT_EQ(canvas.Pixel(1, 5), 0xFFD3B1);
    EXPECT_EQ(canvas.Pixel(1, 6), 0xFFD3B1);
    // One of the 19 steps back over rows 6 to 25: red goes from B1 to E3, 50 / 19 = 2 after
    // truncation, giving B3, and green gains 28 / 19 = 1, giving D4.
    EXPECT_EQ(canvas.Pixel(1, 7), 0xFFD4B3);
    EXPECT_EQ(canvas.Pixel(1, 25), 0xFFEFE3);
    TThemeCanvas tall(4, 70);
    TppWKVOffice2007ThemeBase::FillGlassBackground(tall.Canvas(), TRect(0, 0, 4, 60), 0xFFEFE3, 0xFFD3B1);
    // Sixty rows take the fixed band: row 14 ends the first part and row 15 starts the second,
    // both on B.
    EXPECT_EQ(tall.Pixel(1, 14), 0xFFD3B1);
    EXPECT_EQ(tall.Pixel(1, 15), 0xFFD3B1);
    EXPECT_EQ(tall.Pixel(1, 59), 0xFFEFE3);
}

// One item info is reused and changed step by step, so each part depends on the fields left by the
// part before it.
TEST_F(Office2007Test, ButtonsAreGlassOnlyWhenTheyHaveABody)
{
    const auto theme = Theme<TppWKVOffice2007Theme>(Office2007::osBlue);
    const TppWKV2003Colors& c = theme->Colors();
    TppWKVItemInfo info;
    info.ViewType = VIEW_PLAIN_TOOLBAR;
    info.ItemOptions = ITEM_TOOLBAR_STYLE;
    info.Enabled = true;
    // Neither hovered nor checked: nothing at all, button or frame.
    TThemeCanvas idle(24, 24);
    theme->PaintButton(idle.Canvas(), TRect(2, 2, 22, 22), info);
    theme->PaintFrame(idle.Canvas(), TRect(2, 2, 22, 22), info);
    EXPECT_EQ(idle.Count(TThemeCanvas::Ground), 24 * 24);
    // Hot: glass from white down to the hot end colour inside a $C5C5C5
    // outline whose corners are cut.
    info.HoverKind = hkMouseHover;
    TThemeCanvas hot(24, 24);
    theme->PaintButton(hot.Canvas(), TRect(2, 2, 22, 22), info);
    EXPECT_EQ(hot.Pixel(10, 2), 0xC5C5C5);
    EXPECT_EQ(hot.Pixel(2, 10), 0xC5C5C5);
    EXPECT_EQ(hot.Pixel(2, 2), TThemeCanvas::Ground);
    // Row 2 belongs to the outline, so the glass starts in row 3 with its white end. Row 20 is the
    // last one inside the outline and must have moved away from white.
    EXPECT_EQ(hot.Pixel(10, 3), 0xFFFFFF);
    EXPECT_NE(hot.Pixel(10, 20), 0xFFFFFF);
    EXPECT_EQ(hot.CountOutside(TRect(2, 2, 22, 22)), 0);
    // On a menu bar the outline takes the toolbar frame colour.
    info.ViewType = VIEW_MENU_BAR;
    TThemeCanvas bar(24, 24);
    theme->PaintButton(bar.Canvas(), TRect(2, 2, 22, 22), info);
    EXPECT_EQ(bar.Pixel(10, 2), c.ToolbarFrameColor1);
    // In a popup the checked body is filled flat first; hovered it gets glass.
    info.ViewType = VIEW_POPUP_MENU;
    // Hover has to be cleared, because a hovered checked item gets glass and the flat fill
    // couldn't be seen on its own.
    info.HoverKind = hkNone;
    info.Selected = true;
    TThemeCanvas popup(24, 24);
    theme->PaintButton(popup.Canvas(), TRect(2, 2, 22, 22), info);
    // The corner is filled here, unlike the cut corner on a toolbar, and it matches the middle:
    // one flat colour, the first of the pair, over the whole rectangle.
    EXPECT_EQ(popup.Pixel(2, 2), c.BtnBodyColors[bisSelected][0]);
    EXPECT_EQ(popup.Pixel(12, 12), c.BtnBodyColors[bisSelected][0]);
}

TEST_F(Office2007Test, PopupsAndMenuMarginsFollowTheScheme)
{
    const auto blue = Theme<TppWKVOffice2007Theme>(Office2007::osBlue);
    TppWKVPopupInfo popupInfo;
    TThemeCanvas popup(30, 30);
    TRect r(0, 0, 30, 30);
    blue->PaintPopupNCArea(popup.Canvas(), r, popupInfo);
    EXPECT_EQ(popup.Pixel(0, 10), blue->Colors().PopupFrameColor);
    // The inside of the popup takes ToolbarColor1, not PopupColor.
    EXPECT_EQ(popup.Pixel(10, 10), blue->Colors().ToolbarColor1);

    TppWKVItemInfo info;
    info.ViewType = VIEW_POPUP_MENU;
    info.Enabled = true;
    info.PopupMargin = 20;
    // Blue: a solid margin and a grey line in the first column after it.
    TThemeCanvas item(100, 20);
    blue->PaintMenuItemFrame(item.Canvas(), TRect(0, 0, 100, 20), info);
    EXPECT_EQ(item.Pixel(5, 10), 0xEEE7DD);
    // With a PopupMargin of 20 the line stands in column 22, so the painted margin reaches two
    // columns past the value in the item info.
    EXPECT_EQ(item.Pixel(22, 10), 0xC5C5C5);
    // Silver: the toolbar gradient across the margin.
    const auto silver = Theme<TppWKVOffice2007Theme>(Office2007::osSilver);
    TThemeCanvas silverItem(100, 20);
    silver->PaintMenuItemFrame(silverItem.Canvas(), TRect(0, 0, 100, 20), info);
    // Column 0 is where the gradient starts, so it must show ToolbarColor1 unmixed.
    EXPECT_EQ(silverItem.Pixel(0, 10), silver->Colors().ToolbarColor1);
    // Outlook: plain button face, under every scheme.
    const auto outlook = Theme<TppWKVOutlook2007Theme>(Office2007::osBlue);
    TThemeCanvas outlookItem(100, 20);
    outlook->PaintMenuItemFrame(outlookItem.Canvas(), TRect(0, 0, 100, 20), info);
    // A pixel holds a real RGB value, so the system colour has to be resolved before the two can
    // be compared.
    EXPECT_EQ(outlookItem.Pixel(5, 10), ColorToRGB(clBtnFace));
    // A menu separator: the margin, then two lines from PopupMargin + 9.
    TThemeCanvas separator(100, 10);
    TRect line(0, 0, 100, 10);
    blue->PaintSeparator(separator.Canvas(), line, info, true, true);
    EXPECT_EQ(separator.Pixel(5, 5), 0xEEE7DD);
    // 20 + 9 = 29, so column 28 is the last one left unpainted. The darker line is in row 5, and
    // the second lies one row lower and is sampled one column further right.
    EXPECT_EQ(separator.Pixel(28, 5), TThemeCanvas::Ground);
    EXPECT_EQ(separator.Pixel(29, 5), blue->Colors().ToolbarColor2);
    EXPECT_EQ(separator.Pixel(30, 6), blue->Colors().ToolbarColor1);
}

// Office and Outlook must agree here. The scheme changes the top row alone; further down, at row
// 5, both show their DockColor.
TEST_F(Office2007Test, TheStatusBarStartsGreyUnderBlack)
{
    for (TOffice2007Scheme scheme : {Office2007::osBlue, Office2007::osBlack}) {
        for (bool outlook : {false, true}) {
            std::unique_ptr<TppWKVOffice2007ThemeBase> theme;
            if (outlook)
                theme = Theme<TppWKVOutlook2007Theme>(scheme);
            else
                theme = Theme<TppWKVOffice2007Theme>(scheme);
            TThemeCanvas canvas(40, 24);
            TRect r(0, 0, 40, 24);
            theme->PaintStatusBar(canvas.Canvas(), r, 0);
            EXPECT_EQ(canvas.Pixel(5, 0),
                      scheme == Office2007::osBlack ? 0x808080 : theme->Colors().ToolbarColor1);
            EXPECT_EQ(canvas.Pixel(5, 5), theme->Colors().DockColor);
        }
    }
}

TEST_F(Office2007Test, CaptionsAlwaysTakeTheItemTextColour)
{
    const auto theme = Theme<TppWKVOffice2007Theme>(Office2007::osBlack);
    TThemeCanvas canvas(60, 20);
    // Green is neither the expected text colour nor a likely default, so white afterwards can only
    // come from PaintCaption replacing the font's colour.
    canvas.Canvas().GetFont()->SetColor(0x00FF00);
    TppWKVItemInfo info;
    info.ViewType = VIEW_PLAIN_TOOLBAR;
    info.ItemOptions = ITEM_TOOLBAR_STYLE;
    info.Enabled = true;
    theme->PaintCaption(canvas.Canvas(), TRect(0, 0, 60, 20), info, QStringLiteral("Page"), DT_SINGLELINE,
                        false);
    EXPECT_EQ(canvas.Canvas().GetFont()->GetColor(), clWhite);
}

// Only the integers 2 and 3 lead away from Blue. The type counts too: a 3 held as text or as four
// raw bytes, and a 2 held as a double, are all ignored.
TEST_F(Office2007Test, TheOffice12ThemeValueChoosesTheAdaptiveScheme)
{
    const std::pair<QVariant, TOffice2007Scheme> cases[] = {
        {QVariant(), Office2007::osBlue},
        {QVariant(1), Office2007::osBlue},
        {QVariant(2), Office2007::osSilver},
        {QVariant(3), Office2007::osBlack},
        {QVariant(7), Office2007::osBlue},
        {QVariant(-3), Office2007::osBlue},
        {QVariant(QStringLiteral("3")), Office2007::osBlue},
        {QVariant(QByteArray("\x03\x00\x00\x00", 4)), Office2007::osBlue},
        {QVariant(2.0), Office2007::osBlue},
    };
    for (const auto& [value, scheme] : cases) {
        // The value is copied into the lambda under a new name, since capturing a structured
        // binding directly isn't allowed before C++20.
        SetOffice12ThemeReader([v = value] { return v; });
        EXPECT_EQ(TppOffice2007Scheme::DetectColorScheme(), scheme) << value.toString().toStdString();
    }
}

TEST_F(Office2007Test, TheStoredSchemeIsReadSafelyAndWrittenOnlyOnChange)
{
    TppOffice2007Scheme& scheme = Office2007SchemeInstance();
    // Two numbers outside 0 to 3, a word, an empty text and a number with a trailing letter. Each
    // must fall back to Adaptive and not to the nearest valid scheme.
    for (const char* bad : {"4", "-1", "Black", "", "2x"}) {
        StoreScheme(QString::fromLatin1(bad));
        scheme.LoadUserScheme();
        EXPECT_EQ(scheme.GetUserScheme(), Office2007::usAdaptive) << bad;
    }
    StoreScheme(QStringLiteral("2"));
    scheme.LoadUserScheme();
    EXPECT_EQ(scheme.GetUserScheme(), Office2007::usBlack);

    // Adaptive without Office 12.0 is Blue, which the object already holds:
    // nothing is written.
    scheme.SetUserScheme(Office2007::usAdaptive);
    // 9 is a marker: no scheme has that number, so any write by SetUserScheme would replace it and
    // be noticed.
    StoreScheme(QStringLiteral("9"));
    scheme.SetUserScheme(Office2007::usAdaptive);
    EXPECT_EQ(scheme.GetColorScheme(), Office2007::osBlue);
    EXPECT_EQ(StoredScheme(), 9);
    // The user's choice changes from Adaptive to Blue but the resulting colour scheme stays Blue.
    // The write depends on the colour scheme, so the marker survives.
    scheme.SetUserScheme(Office2007::usBlue);
    EXPECT_EQ(StoredScheme(), 9);
    // Office 12.0 saying Black moves Adaptive to Black, and that is stored.
    SetOffice12ThemeReader([] { return QVariant(3); });
    scheme.SetUserScheme(Office2007::usAdaptive);
    EXPECT_EQ(scheme.GetColorScheme(), Office2007::osBlack);
    // What is stored is the user's choice, 3 for Adaptive, and not the Black it resolved to, which
    // would be 2. Adaptive therefore stays adaptive after the next load.
    EXPECT_EQ(StoredScheme(), 3);
    scheme.SetUserScheme(Office2007::usSilver);
    EXPECT_EQ(StoredScheme(), 1);
}

// The menu and the shared scheme object must stay in step both ways: a click sets the scheme, and
// opening the menu picks up a scheme set elsewhere.
TEST_F(Office2007Test, TheSchemeMenuChecksAndSetsTheUsersScheme)
{
    // The unique_ptr keeps ownership; the menu pointer below only borrows the item and is valid as
    // long as it lives.
    std::unique_ptr<TppWKCustomItem> item = TppWKVOffice2007Theme::GetSubMenu();
    auto* menu = dynamic_cast<TppWKVOffice2007Menu*>(item.get());
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(dynamic_cast<TppWKVOffice2007Menu*>(TppWKVOutlook2007Theme::GetSubMenu().get()), nullptr);
    // The base class offers no menu of its own; the two concrete themes supply it.
    EXPECT_EQ(TppWKVOffice2007ThemeBase::GetSubMenu(), nullptr);
    // The order is that of the user schemes, 0 to 3, because the loop compares the index with both
    // the tag and the checked scheme.
    const TppWKVItem* items[] = {menu->GetBlue(), menu->GetSilver(), menu->GetBlack(), menu->GetAdaptive()};
    const char* captions[] = {"Blue", "Silver", "Black", "Adaptive"};
    for (int32_t i = 0; i < 4; ++i) {
        ASSERT_NE(items[i], nullptr);
        EXPECT_EQ(items[i]->GetCaption(), QString::fromLatin1(captions[i]));
        EXPECT_EQ(items[i]->GetTag(), i);
        // A shared group together with AutoCheck makes the four exclude each other, which is why
        // Adaptive loses its check when Black is clicked below.
        EXPECT_EQ(items[i]->GetGroupIndex(), 10);
        EXPECT_TRUE(items[i]->GetAutoCheck());
        EXPECT_EQ(items[i]->GetChecked(), i == Office2007::usAdaptive);
    }
    int32_t parentClicks = 0;
    // Clicking a child must also reach the parent's OnClick, once per click, so a host can listen
    // on the submenu alone.
    menu->OnClick = [&](TObject*) { ++parentClicks; };
    menu->GetBlack()->Click();
    EXPECT_EQ(Office2007SchemeInstance().GetUserScheme(), Office2007::usBlack);
    EXPECT_EQ(Office2007SchemeInstance().GetColorScheme(), Office2007::osBlack);
    EXPECT_EQ(parentClicks, 1);
    EXPECT_TRUE(menu->GetBlack()->GetChecked());
    EXPECT_FALSE(menu->GetAdaptive()->GetChecked());

    // Changed behind the menu's back: the check marks still show Black until DoPopup reads the
    // scheme again.
    Office2007SchemeInstance().SetUserScheme(Office2007::usSilver);
    int32_t popups = 0;
    menu->OnPopup = [&](TppWKCustomItem*, bool) { ++popups; };
    menu->DoPopup(menu, false);
    EXPECT_TRUE(menu->GetSilver()->GetChecked());
    EXPECT_FALSE(menu->GetBlack()->GetChecked());
    // DoPopup refreshes the marks without passing the call on to an OnPopup handler.
    EXPECT_EQ(popups, 0);
}

} // namespace
