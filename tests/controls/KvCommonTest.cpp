// Colour arithmetic, style colours and the frame painters, pixel by pixel.

#include "controls/KvCommon.h"
#include "platform/rtl/Registry.h"
#include "tests/controls/ColorNameStyle.h"
#include "tests/controls/PixelArt.h"
#include "tests/support/TestOutput.h"
#include "tests/support/ui/RecordingStyles.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <gtest/gtest.h>

#include <tuple>

namespace {

using PixelArt::MakeBitmap;
using PixelArt::Magenta;
using PixelArt::Render;
using Art = std::vector<std::string>;

// The system colours of frames (highlight is white and button text black,
// so they have a legend of their own).
const std::map<char, TColor> FrameLegend = {
    {'M', Magenta}, {'D', cl3DDkShadow}, {'S', clBtnShadow}, {'H', clBtnHighlight}, {'L', cl3DLight}, {'T', clBtnText},
};
// Legend for the glyph, dotted and panel pictures. A highlight pixel has the same value as white,
// so it comes out as W here, as in the right and bottom edges of the banded panel below.
const std::map<char, TColor> Legend = {
    {'M', Magenta}, {'K', clBlack}, {'W', clWhite}, {'R', clRed}, {'B', clBlue},
    {'G', clLime},  {'Y', clYellow}, {'S', clBtnShadow},
};

// Names a colour in failure messages as six hex digits, red first, so clRed reads FF0000.
QString HexOf(TColor color)
{
    // System colours are resolved to plain RGB first, because the three channel getters need real
    // channel values and not a system colour's index.
    const TColor c = ColorToRGB(color);
    return QStringLiteral("%1%2%3")
        .arg(GetRValue(c), 2, 16, QChar('0'))
        .arg(GetGValue(c), 2, 16, QChar('0'))
        .arg(GetBValue(c), 2, 16, QChar('0'))
        .toUpper();
}

// --- Colours

TEST(KvColorTest, HslOfKnownColours)
{
    // All three parts run on a scale of 240, not 360 degrees or 100 percent. The primaries
    // therefore sit a third of the scale apart at hues 0, 80 and 160, and magenta, at 300 degrees,
    // is 300 / 360 * 240 = 200. Gray has channels of 128, and 128 / 255 * 240 = 120.5 gives
    // lightness 120. Colours without saturation report hue 0.
    const struct {
        TColor color;
        int h, s, l;
    } cases[] = {
        {clBlack, 0, 0, 0},   {clWhite, 0, 0, 240},   {clRed, 0, 240, 120},  {clLime, 80, 240, 120},
        {clBlue, 160, 240, 120}, {clGray, 0, 0, 120}, {RGB(255, 0, 255), 200, 240, 120},
    };
    for (const auto& c : cases) {
        const THslValues v = ColorToHslValues(c.color);
        EXPECT_EQ(v.H, c.h) << HexOf(c.color).toStdString();
        EXPECT_EQ(v.S, c.s) << HexOf(c.color).toStdString();
        EXPECT_EQ(v.L, c.l) << HexOf(c.color).toStdString();
    }
    EXPECT_EQ(HslValuesToColor(0, 240, 120), clRed);
    EXPECT_EQ(HslValuesToColor(0, 0, 0), clBlack);
    // Hue 239 and 240 fall in the red-dominant layout, not a seventh sextant.
    for (uint8_t h : {239, 240, 255}) {
        // Full saturation at lightness 120 gives pure hues, so red has to stay at 255 and blue at
        // 0 for these hues beside and past the end of the scale.
        const TColor c = HslValuesToColor(h, 240, 120);
        EXPECT_EQ(GetRValue(c), 255) << int(h);
        EXPECT_EQ(GetBValue(c), 0) << int(h);
    }
}

// Pins the limits and the rounding of the colour arithmetic. The amounts are steps on the 240
// scale of lightness, while the weight of a mix is out of 255.
TEST(KvColorTest, LighterDarkerAdjustedMixed)
{
    // Past the top of the scale everything is white, whatever the hue.
    for (TColor c : {clRed, clNavy, clBtnFace, RGB(10, 200, 30)})
        EXPECT_EQ(LighterColor(c, 240), clWhite);
    // Gray has lightness 120, and 120 + 255 = 375 must stop at 240. Kept in a byte, the sum would
    // wrap to 119 and give a middling grey instead of white.
    EXPECT_EQ(LighterColor(clGray, 255), clWhite);
    // The same limit at the bottom: 120 - 255 is negative and has to stop at 0, which is black.
    EXPECT_EQ(DarkerColor(clGray, 255), clBlack);
    // White's lightness 240 less 120 leaves 120, half the scale; half of 255 is 127.5, which
    // rounds up to 128.
    EXPECT_EQ(DarkerColor(clWhite, 120), RGB(128, 128, 128));
    // Zero leaves the colour itself, system colour and all.
    EXPECT_EQ(AdjustedColor(clBtnFace, 0), clBtnFace);
    // clNone is a marker and not a colour to compute with, so an adjustment of zero has to hand it
    // back as it came.
    EXPECT_EQ(AdjustedColor(clNone, 0), clNone);
    // The sign picks the direction and the size is passed on, so -30 is the same as darkening by
    // 30.
    EXPECT_EQ(AdjustedColor(clGray, -30), DarkerColor(clGray, 30));
    EXPECT_EQ(AdjustedColor(clGray, 30), LighterColor(clGray, 30));
    // The third argument is the weight of the first colour: 255 gives that colour alone and 0
    // gives the second alone.
    EXPECT_EQ(MixColors(clWhite, clBlack, 255), clWhite);
    EXPECT_EQ(MixColors(clWhite, clBlack, 0), clBlack);
    // A weight of 51 is a fifth of 255. Red is 255 / 5 = 51, green is four fifths of 255 = 204,
    // and blue is 100 / 5 = 20.
    EXPECT_EQ(MixColors(RGB(255, 0, 100), RGB(0, 255, 0), 51), RGB(51, 204, 20));
    // The system colour is resolved before the exclusive or: the button face has channels of 240,
    // and 240 xor 255 is 15.
    EXPECT_EQ(XorColors(clBtnFace, clWhite), RGB(15, 15, 15));
    // Alike means near, not equal: a dark grey still counts as black.
    EXPECT_TRUE(ColorsAlike(clBlack, RGB(40, 40, 40)));
    EXPECT_FALSE(ColorsAlike(clBlack, clWhite));
    EXPECT_FALSE(ColorsAlike(clRed, clBlue));
    // Hue 120 of 239 is just past the cyan sextant's start.
    EXPECT_EQ(OppositeHueColor(clRed, 120), RGB(0, 252, 255));
    // Blue has hue 160, and 160 + 120 = 280 passes the end of the scale, so it wraps by 240 to hue
    // 40.
    EXPECT_EQ(OppositeHueColor(clBlue, 120), HslValuesToColor(40, 240, 120));
}

// The desktop scheme is the colour name of the visual style in use, as the
// style services give it, whatever its case; any other name, a style that
// does not answer, or none painting, is the normal scheme. A stored key of
// the registry's stand-in plays no part.
TEST(KvColorTest, TheDesktopSchemeIsTheVisualStylesColourName)
{
    // The key is given the name Metallic, which would be scheme 2 if it were consulted. Getting 0
    // straight after the write shows that the stored value is ignored.
    const QString file = RegistryKeyFileName(QStringLiteral("hkeyCurrentUser"),
                                             QStringLiteral("Software/Microsoft/Windows/CurrentVersion"));
    TRegistryIniFile(file).WriteString(QStringLiteral("ThemeManager"), QStringLiteral("ColorName"),
                                       QStringLiteral("Metallic"));
    EXPECT_EQ(ReadXPColorScheme(), 0) << "no style paints";

    TColorNameStyle style;
    // Declared before the scope that takes its address, so that it is destroyed after the scope
    // has ended.
    const TLibraryExports exports = style.Exports();
    const UiTest::TStyleServicesScope styles(&exports);
    // The rows cover both spellings of one name, names that are no special scheme, an empty name,
    // and Metallic from a style that is inactive or gives no answer.
    const struct {
        const char* Name;
        bool Active, Answers;
        uint8_t Scheme;
    } cases[] = {
        {"HomeStead", true, true, 1}, {"METALLIC", true, true, 2}, {"metallic", true, true, 2},
        {"NormalColor", true, true, 0}, {"", true, true, 0},        {"Luna", true, true, 0},
        {"Metallic", false, true, 0},  {"Metallic", true, false, 0},
    };
    // The one style object is altered between rows while the scope stays in place.
    // ReadXPColorScheme must ask the style at each call: an answer kept from the first row, 1,
    // would fail the second, which wants 2.
    for (const auto& c : cases) {
        style.ColorName = QString::fromLatin1(c.Name);
        style.Active = c.Active;
        style.Answers = c.Answers;
        EXPECT_EQ(ReadXPColorScheme(), c.Scheme) << c.Name << (c.Active ? "" : ", inactive")
                                                 << (c.Answers ? "" : ", no answer");
    }
    // Takes the stored key away again for whatever runs later. The checks above are EXPECTs, which
    // do not leave the test, so this line is reached even when a row fails.
    QFile::remove(file);
}

// The scheme is read when first asked, not before: a style in use by then
// gives it; assigning reads it afresh.
TEST(KvColorTest, TheSchemeIsReadWhenFirstAsked)
{
    TColorNameStyle style{QStringLiteral("HomeStead")};
    const TLibraryExports exports = style.Exports();
    // Constructed while no style is in use. Reading the scheme here would already fix it at 0, and
    // the check inside the scope would fail.
    TXPColorScheme scheme;
    {
        const UiTest::TStyleServicesScope styles(&exports);
        // The conversion to uint8_t is what asks for the scheme, and so triggers the one read.
        EXPECT_EQ(uint8_t(scheme), 1);
    }
    // The style's scope has ended, so a fresh read would give 0; the 1 can only be the value kept
    // from before.
    EXPECT_EQ(uint8_t(scheme), 1) << "kept once read";
    // The right side is read now, with no style in use, and the assigned 0 replaces the kept 1.
    scheme = ReadXPColorScheme();
    EXPECT_EQ(uint8_t(scheme), 0);
}

// No styles scope is opened here, so no visual style paints and all three gradient styles have to
// give the same colours, derived from the window, button face and button shadow.
TEST(KvColorTest, SchemesFallBackToTheSystemColoursAndTheSystemStyleHasNoColoursOfItsOwn)
{
    EXPECT_EQ(ReadXPColorScheme(), 0);
    EXPECT_EQ(uint8_t(XPColorScheme), 0);
    EXPECT_TRUE(ScreenHasFullColor());
    for (TKvGradientColorStyle style : {gcsSystem, gcsMSOffice, gcsCustom}) {
        // The fallback start is the system colour itself, while the stop is computed from the
        // button face. A change to either rule also has to be made in the Office test below, which
        // repeats these values.
        EXPECT_EQ(SchemeGradientColors(style).Start, clWindow);
        EXPECT_EQ(SchemeGradientColors(style).Stop, DarkerColor(clBtnFace, 10));
        EXPECT_EQ(SchemeFrameColor(style), LighterColor(clBtnShadow, 30));
        EXPECT_EQ(SchemeBarColors(style).First, DarkerColor(clBtnFace, 20));
        EXPECT_EQ(SchemeBarColors(style).Second, clWindow);
        EXPECT_EQ(SchemeBarColors(style).Third, DarkerColor(clBtnFace, 40));
    }
    EXPECT_TRUE(UsingSystemStyle());
    // The system style hands the system colour back unresolved. For fonts and elements it answers
    // clNone, which callers have to take as no colour of its own and not paint with.
    EXPECT_EQ(StyledSystemColor(clBtnFace), clBtnFace);
    EXPECT_EQ(StyledFontColor(sfButtonTextNormal), clNone);
    EXPECT_EQ(StyledFontColor(sfStatusPanelTextDisabled), clNone);
    EXPECT_EQ(StyledElementColor(scPanel), clNone);
}

// The desktop scheme's colours (the normal scheme here) are the Office
// style's only while a visual style paints; every other case falls back.
TEST(KvColorTest, TheOfficeStyleTakesTheSchemesColoursUnderAVisualStyle)
{
    UiTest::TRecordingStyles library;
    const TBarColors fallbackBar{DarkerColor(clBtnFace, 20), clWindow, DarkerColor(clBtnFace, 40)};
    // Library says whether style services are installed at all, Active whether they paint, and
    // Scheme whether the scheme's own colours are expected. Only the row with the Office style and
    // both flags set expects them.
    const struct {
        const char* Name;
        bool Library, Active;
        TKvGradientColorStyle Style;
        bool Scheme;
    } cases[] = {
        {"office, styles", true, true, gcsMSOffice, true},   {"system, styles", true, true, gcsSystem, false},
        {"custom, styles", true, true, gcsCustom, false},    {"office, inactive", true, false, gcsMSOffice, false},
        {"office, styles off", false, true, gcsMSOffice, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        library.Active = c.Active;
        // The scope lives for one row, so each row starts without the styles of the row before. A
        // null pointer stands for a system without style services.
        UiTest::TStyleServicesScope scope(c.Library ? &library.Exports() : nullptr);
        const TGradientColors gradient = SchemeGradientColors(c.Style);
        const TBarColors bar = SchemeBarColors(c.Style);
        if (c.Scheme) {
            // Literal colours are written blue, green, red: 0x00FFEFE3 is red E3, green EF and
            // blue FF, a pale blue.
            EXPECT_EQ(gradient.Start, TColor(0x00FFEFE3));
            EXPECT_EQ(gradient.Stop, TColor(0x00EABB99));
            EXPECT_EQ(SchemeFrameColor(c.Style), TColor(0x00BF7F57));
            // Compared as tuples, so that a failure shows all three bar colours together. The bar
            // runs from the gradient's stop colour to its start colour and back.
            EXPECT_EQ(std::make_tuple(bar.First, bar.Second, bar.Third),
                      std::make_tuple(TColor(0x00EABB99), TColor(0x00FFEFE3), TColor(0x00EABB99)));
        } else {
            EXPECT_EQ(gradient.Start, clWindow);
            EXPECT_EQ(gradient.Stop, DarkerColor(clBtnFace, 10));
            EXPECT_EQ(SchemeFrameColor(c.Style), LighterColor(clBtnShadow, 30));
            EXPECT_EQ(std::make_tuple(bar.First, bar.Second, bar.Third),
                      std::make_tuple(fallbackBar.First, fallbackBar.Second, fallbackBar.Third));
        }
    }
}

TEST(KvColorTest, OtherRoutines)
{
    // A single ampersand marks the next letter and is dropped, a pair stands for one ampersand,
    // and a last one with nothing after it is kept. So "&&&" is a pair and a leftover and gives
    // "&&", while "&a&b&" loses the first two and keeps the last.
    const struct {
        const char* in;
        const char* out;
    } captions[] = {{"&Sair", "Sair"}, {"a&&b", "a&b"}, {"a&", "a&"}, {"&&", "&"}, {"&&&", "&&"}, {"", ""},
                    {"&a&b&", "ab&"}};
    for (const auto& c : captions)
        EXPECT_EQ(StripAccelerators(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // Windows 7: all but the 9x test of index 2.
    for (int i = 0; i <= 8; ++i)
        EXPECT_EQ(WindowsAtLeast(i), i != 2) << i;
    // One past the indexes of the loop above, and answered with false.
    EXPECT_FALSE(WindowsAtLeast(9));
    TFont font;
    font.SetName(QStringLiteral("Tahoma"));
    EXPECT_TRUE(FontIsTrueType(font));
    // The angle is given in degrees, but a font's orientation is held in tenths of a degree, so 90
    // becomes 900.
    EXPECT_EQ(CreateAngledFont(font, 90)->GetOrientation(), 900);
    EXPECT_EQ(AlignmentFlags(taRightJustify), DT_RIGHT);
    EXPECT_EQ(WordWrapFlags(true), DT_WORDBREAK);
}

// The HSL conversions as tables, checked against Python's colorsys.
TEST(KvColorTest, HslTablesAgreeWithPython)
{
    // Both tables go to the test output folder and are not removed by the test, so a mismatch can
    // be looked up in them afterwards.
    const QString fromRgb = TestOutput::Folder() + QStringLiteral("/hsl-from-rgb.csv");
    const QString toRgb = TestOutput::Folder() + QStringLiteral("/hsl-to-rgb.csv");
    {
        // The block matters: at its end the stream is destroyed first and flushes into the file,
        // which then closes. Without that, Python could read a table whose last rows are still in
        // a buffer.
        QFile file(fromRgb);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QTextStream out(&file);
        out << "R,G,B,H,S,L\n";
        // Writes one colour and its converted values. The header names above must stay as they
        // are, because the script looks the columns up by name.
        auto row = [&](int r, int g, int b) {
            const THslValues v = ColorToHslValues(RGB(r, g, b));
            out << r << ',' << g << ',' << b << ',' << v.H << ',' << v.S << ',' << v.L << '\n';
        };
        for (TColor c : {clBlack, clWhite, clRed, clLime, clBlue, clGray, clBtnFace})
            row(GetRValue(ColorToRGB(c)), GetGValue(ColorToRGB(c)), GetBValue(ColorToRGB(c)));
        // Steps of 15 land exactly on 255 (17 * 15), so each channel takes 18 values including
        // both ends, and the grid has 18 * 18 * 18 = 5832 rows.
        for (int r = 0; r <= 255; r += 15)
            for (int g = 0; g <= 255; g += 15)
                for (int b = 0; b <= 255; b += 15)
                    row(r, g, b);
    }
    {
        QFile file(toRgb);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QTextStream out(&file);
        out << "H,S,L,R,G,B\n";
        // Hue runs through the whole byte and not just to 240, so the table also records how hues
        // past the end of the scale are handled.
        for (int s : {240, 120})
            for (int l : {60, 120, 180})
                for (int h = 0; h <= 255; ++h) {
                    const TColor c = HslValuesToColor(uint8_t(h), uint8_t(s), uint8_t(l));
                    out << h << ',' << s << ',' << l << ',' << GetRValue(c) << ',' << GetGValue(c) << ','
                        << GetBValue(c) << '\n';
                }
    }
    // Looked up only after both tables are written, so they exist even where the comparison has to
    // be skipped.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    // colorsys's formulas in exact fractions: a value exactly halfway rounds
    // to even, as ours does, without floating-point noise deciding it.
    const QString script = QStringLiteral(
        "import csv, sys\n"
        "from fractions import Fraction as F\n"
        "def hls(r, g, b):\n"
        "    mx, mn = max(r, g, b), min(r, g, b)\n"
        "    l = (mx + mn) / 2\n"
        "    if mx == mn: return 0, l, 0\n"
        "    d = mx - mn\n"
        "    s = d / (mx + mn) if l < F(1, 2) else d / (2 - mx - mn)\n"
        "    h = (g - b) / d if r == mx else 2 + (b - r) / d if g == mx else 4 + (r - g) / d\n"
        "    h = h / 6\n"
        "    return (h + 1 if h < 0 else h), l, s\n"
        "bad = 0\n"
        "for r in csv.DictReader(open(sys.argv[1])):\n"
        "    h, l, s = hls(F(int(r['R']), 255), F(int(r['G']), 255), F(int(r['B']), 255))\n"
        "    want = [round(h * 240), round(s * 240), round(l * 240)]\n"
        "    if want != [int(r['H']), int(r['S']), int(r['L'])]:\n"
        "        bad += 1; print(r, want)\n"
        "print(bad)\n");
    QProcess process;
    // The script is passed as an argument and not through a shell, so its quotes and line breaks
    // need no escaping. After -c, the table's path is the script's sys.argv[1].
    process.start(python, {QStringLiteral("-c"), script, fromRgb});
    // The limit is in milliseconds, so one minute. The wait also fails if the process could not be
    // started.
    ASSERT_TRUE(process.waitForFinished(60000));
    // The script prints each mismatch and then their count, so the last line is the verdict.
    // Trimming removes the final line break, which would otherwise leave an empty last line. A
    // script that breaks down early does not end with a 0 and fails the check as well.
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).trimmed().split(u'\n');
    EXPECT_EQ(lines.last(), "0") << lines.join(u'\n').toStdString();
}

// --- Painters

struct TFrameCase {
    // One frame to paint on a w by h bitmap, and the expected picture: a string per row, a letter
    // of FrameLegend per pixel. M is the magenta ground, that is, a pixel the painter must leave
    // alone.
    TFrameStyle style;
    int w, h;
    TSides sides;
    Art art;
};

// The two-pixel styles are two nested rings. In the 5 by 4 groove the outer ring is shadow at left
// and top and highlight at right and bottom, and the inner ring swaps the two. Row 1 therefore
// reads S H H S H.
TEST(KvPainterTest, FrameStylesPixelByPixel)
{
    const TSides all = AllSides;
    const TFrameCase cases[] = {
        {fsNone, 4, 3, all, {"MMMM", "MMMM", "MMMM"}},
        {fsFlat, 4, 3, all, {"DDDD", "DMMD", "DDDD"}},
        {fsFlat, 4, 3, {sdLeft, sdTop}, {"DDDD", "DMMM", "DMMM"}},
        {fsStatus, 4, 3, all, {"SSSH", "SMMH", "HHHH"}},
        {fsPopup, 4, 3, {sdRight, sdBottom}, {"MMMS", "MMMS", "SSSS"}},
        {fsFlatBold, 5, 5, all, {"SSSSS", "SSSSS", "SSMSS", "SSSSS", "SSSSS"}},
        {fsGroove, 5, 4, all, {"SSSSH", "SHHSH", "SSSSH", "HHHHH"}},
        {fsBump, 5, 4, all, {"HHHHS", "HSSHS", "HHHHS", "SSSSS"}},
        // An open corner takes the other colour: the groove runs on unbroken.
        {fsGroove, 5, 4, {sdTop, sdBottom}, {"SSSSS", "HHHHH", "SSSSS", "HHHHH"}},
        {fsGroove, 5, 4, {sdLeft}, {"SHMMM", "SHMMM", "SHMMM", "SHMMM"}},
        {fsLowered, 6, 5, all, {"SSSSSH", "SDDDLH", "SDMMLH", "SLLLLH", "HHHHHH"}},
        {fsRaised, 6, 5, all, {"LLLLLD", "LHHHSD", "LHMMSD", "LSSSSD", "DDDDDD"}},
        {fsButtonUp, 6, 5, all, {"HHHHHD", "HLLLSD", "HLMMSD", "HSSSSD", "DDDDDD"}},
        {fsButtonDown, 6, 5, all, {"TTTTTT", "TSSSST", "TSMMST", "TSSSST", "TTTTTT"}},
    };
    for (const auto& c : cases) {
        auto bitmap = MakeBitmap(c.w, c.h);
        TRect out;
        PaintFrameStyleSides(*bitmap->GetCanvas(), {0, 0, c.w, c.h}, c.style, c.sides, out);
        EXPECT_EQ(Render(*bitmap, FrameLegend), c.art) << GetEnumName(c.style).toStdString() << ' '
                                                  << SetToString(c.sides).toStdString();
        // The thickness of the style: nothing for fsNone, one pixel for the single rings, two for
        // the rest. A new style of one pixel has to be added to this condition.
        const int inset = c.style == fsNone ? 0 : (c.style == fsFlat || c.style == fsStatus || c.style == fsPopup) ? 1 : 2;
        // Only painted sides move in. The groove with just top and bottom on 5 by 4 gives left 0,
        // top 2, right 5 and bottom 2, a rectangle of no height.
        auto in = [&](TSide side) { return c.sides.Contains(side) ? inset : 0; };
        EXPECT_EQ(out, (TRect{in(sdLeft), in(sdTop), c.w - in(sdRight), c.h - in(sdBottom)}))
            << GetEnumName(c.style).toStdString();
    }
}

// Saves a picture of each combination to look at, and checks only that the middle is left free.
// The exact pixels are covered by the test above.
TEST(KvPainterTest, FramePicturesOfEveryStyleAndSideSet)
{
    const std::vector<TSides> sets = {AllSides, {sdLeft, sdTop}, {sdRight, sdBottom}, {sdTop}, {sdLeft, sdRight}, {}};
    // Runs up to fsLastFrameStyle, so a style added before that mark is pictured and checked
    // without a change here.
    for (int s = fsNone; s <= fsLastFrameStyle; ++s)
        for (const TSides& sides : sets)
            for (auto [w, h] : {std::pair{8, 6}, std::pair{16, 12}}) {
                auto bitmap = MakeBitmap(w, h);
                TRect out;
                PaintFrameStyleSides(*bitmap->GetCanvas(), {0, 0, w, h}, TFrameStyle(s), sides, out);
                // Becomes the part of the file name that tells the side sets apart, in fixed
                // order: left and top give LT, and the empty set gives none.
                QString letters;
                for (auto [side, letter] : {std::pair{sdLeft, 'L'}, {sdTop, 'T'}, {sdRight, 'R'}, {sdBottom, 'B'}})
                    if (sides.Contains(side))
                        letters += QLatin1Char(letter);
                PixelArt::SavePng(*bitmap, QStringLiteral("frame-%1-%2x%3-%4.png")
                                               .arg(GetEnumName(TFrameStyle(s)))
                                               .arg(w)
                                               .arg(h)
                                               .arg(letters.isEmpty() ? QStringLiteral("none") : letters));
                // Nothing outside the rectangle's own ring(s) is touched.
                EXPECT_EQ(bitmap->GetCanvas()->GetPixel(w / 2, h / 2), Magenta);
            }
}

TEST(KvPainterTest, SideLinesMoveInEvenWithoutColour)
{
    auto bitmap = MakeBitmap(4, 3);
    TRect out;
    // The first colour is for left and top, the second for right and bottom. With clNone the left
    // and top lines are not drawn, yet the rectangle still moves in by one there, so contents do
    // not shift when a side loses its colour.
    PaintSideLines(*bitmap->GetCanvas(), {0, 0, 4, 3}, clNone, clRed, AllSides, out);
    EXPECT_EQ(out, (TRect{1, 1, 3, 2}));
    EXPECT_EQ(Render(*bitmap, Legend), (Art{"MMMR", "MMMR", "RRRR"}));
}

TEST(KvPainterTest, TintedFramesDeriveFromTheFace)
{
    auto bitmap = MakeBitmap(4, 3);
    TRect out;
    // Takes the same style as the plain painter, but shadow and highlight come from the given face
    // colour: gray of lightness 120 is darkened by 50 at left and top and lightened by 100 at
    // right and bottom.
    PaintTintedFrameStyle(*bitmap->GetCanvas(), {0, 0, 4, 3}, clGray, fsStatus, out);
    TCanvas& c = *bitmap->GetCanvas();
    EXPECT_EQ(c.GetPixel(0, 0), DarkerColor(clGray, 50));
    EXPECT_EQ(c.GetPixel(3, 2), LighterColor(clGray, 100));
    EXPECT_EQ(out, (TRect{1, 1, 3, 2}));
}

TEST(KvPainterTest, DottedRectangleAndItsInvertingFocusLook)
{
    auto bitmap = MakeBitmap(5, 4, clWhite);
    TRect out;
    // Each side sets every second pixel, starting one in from its own end: columns 1 and 3, rows 1
    // and 3. At the bottom the side lines meet the bottom line, hence RR at both ends of the last
    // row.
    PaintDottedRect(*bitmap->GetCanvas(), {0, 0, 5, 4}, clRed, out);
    EXPECT_EQ(Render(*bitmap, Legend), (Art{"WRWRW", "RWWWR", "WWWWW", "RRWRR"}));
    EXPECT_EQ(out, (TRect{1, 1, 4, 3}));
    // clNone inverts, once per pixel even where two sides share one.
    auto face = MakeBitmap(4, 4, clWhite);
    // A blue pixel on the dotted line. Inverting turns it yellow, whereas simply drawing black
    // would not.
    face->GetCanvas()->SetPixel(1, 0, clBlue);
    // The right and the bottom line both reach the pixel (3, 3). Inverted once it is black, as
    // expected; inverted by each line in turn it would be white again.
    PaintDottedRect(*face->GetCanvas(), {0, 0, 4, 4}, clNone, out);
    EXPECT_EQ(Render(*face, Legend), (Art{"WYWK", "KWWK", "WWWW", "KKWK"}));
}

TEST(KvPainterTest, RoundedSidesAndPanelBorders)
{
    auto bitmap = MakeBitmap(6, 5);
    TRect out;
    // The corners are cut by diagonal steps, so the contents move in by two pixels although the
    // line is one pixel thick.
    PaintRoundedSides(*bitmap->GetCanvas(), {0, 0, 6, 5}, clRed, AllSides, out);
    EXPECT_EQ(Render(*bitmap, Legend), (Art{"MMRRMM", "MRMMRM", "RMMMMR", "MRMMRM", "MMRRMM"}));
    EXPECT_EQ(out, (TRect{2, 2, 4, 3}));

    // As the pictures below show, the black is the band between the bevels, the red the flat line,
    // the blue the filling inside a rounded corner and the lime the area outside it.
    const TPanelBorderColors colors{clBlack, clBtnHighlight, clBtnShadow, clRed, 0, clBlue, clLime};
    auto panel = MakeBitmap(6, 5);
    // The rounded frame also fills its ring: lime outside the line and blue inside it. Only the
    // inner rectangle, two pixels in from each edge, keeps the magenta ground.
    PaintPanelBorders(*panel->GetCanvas(), {0, 0, 6, 5}, fsFlatRounded, fsNone, 0, AllSides, 1, colors, false, out);
    EXPECT_EQ(Render(*panel, Legend), (Art{"GGRRGG", "GRBBRG", "RBMMBR", "GRBBRG", "GGRRGG"}));
    EXPECT_EQ(out, (TRect{2, 2, 4, 3}));

    // Outer status bevel, a band of the border colour, inner flat ring.
    auto banded = MakeBitmap(8, 7);
    // The insets add up: one pixel of outer bevel, one of band and one of inner ring move the 8 by
    // 7 rectangle in by three to 3, 3, 5, 4. The flat ring takes the red of the colour set here,
    // not the dark shadow of the plain fsFlat frame.
    PaintPanelBorders(*banded->GetCanvas(), {0, 0, 8, 7}, fsStatus, fsFlat, 1, AllSides, 1, colors, false, out);
    EXPECT_EQ(Render(*banded, Legend),
              (Art{"SSSSSSSW", "SKKKKKKW", "SKRRRRKW", "SKRMMRKW", "SKRRRRKW", "SKKKKKKW", "WWWWWWWW"}));
    EXPECT_EQ(out, (TRect{3, 3, 5, 4}));
}

TEST(KvPainterTest, CrossGlyphSizes)
{
    // The small cross spans 6 pixels, the large one 9.
    auto span = [](int w, int h) {
        auto bitmap = MakeBitmap(w, h);
        PaintCrossGlyph(*bitmap->GetCanvas(), {0, 0, w, h}, clBlack);
        // Starts as an empty range. If nothing is drawn the result is -1 - w + 1 = -w, which can
        // never match an expected size.
        int lo = w, hi = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (bitmap->GetCanvas()->GetPixel(x, y) == clBlack)
                    lo = std::min(lo, x), hi = std::max(hi, x);
        return hi - lo + 1;
    };
    // The large cross needs both room enough in width and in height: 9 by 10 is too low for it and
    // 8 by 20 too narrow, while 9 by 11 is just enough.
    EXPECT_EQ(span(9, 10), 6);
    EXPECT_EQ(span(8, 20), 6);
    EXPECT_EQ(span(9, 11), 9);
    EXPECT_EQ(span(16, 16), 9);
}

TEST(KvPainterTest, ArrowAndCloseGlyphColours)
{
    for (int look = 0; look <= 3; ++look)
        for (int direction = 0; direction < 4; ++direction) {
            auto bitmap = MakeBitmap(16, 16, clWhite);
            TCanvas& c = *bitmap->GetCanvas();
            // Set to a known colour so that the check after painting can tell whether the painter
            // left the canvas brush as it found it.
            c.GetBrush()->SetColor(clWhite);
            PaintArrowGlyph(c, {0, 0, 16, 16}, look, direction, true);
            // GetPixel gives plain RGB, so the system colour is resolved before it is compared.
            const TColor want = look == 3 ? ColorToRGB(clBtnText) : clBlack;
            int drawn = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    if (c.GetPixel(x, y) != clWhite) {
                        ++drawn;
                        EXPECT_EQ(c.GetPixel(x, y), want) << look << ' ' << direction;
                    }
            // The loop above compares only pixels that differ from the ground, so it would pass on
            // an empty bitmap. This count makes sure that an arrow was drawn.
            EXPECT_GT(drawn, 4) << look << ' ' << direction;
            EXPECT_EQ(c.GetBrush()->GetColor(), clWhite);
            EXPECT_EQ(c.GetPen()->GetStyle(), psSolid);
        }
    auto bitmap = MakeBitmap(16, 16, clWhite);
    TCanvas& c = *bitmap->GetCanvas();
    // The last argument is false for a disabled glyph, which is drawn in the button shadow colour
    // and not in the colour of its look.
    PaintArrowGlyph(c, {0, 0, 16, 16}, 0, 1, false);
    PaintCloseGlyph(c, {0, 0, 16, 16}, 0, false);
    EXPECT_EQ(c.GetPixel(8, 7), ColorToRGB(clBtnShadow));
    // A black face gets the dark-shadow arrow so it stays visible.
    auto dark = MakeBitmap(16, 16, clBlack);
    dark->GetCanvas()->GetBrush()->SetColor(clBlack);
    PaintArrowGlyph(*dark->GetCanvas(), {0, 0, 16, 16}, 0, 0, true);
    EXPECT_EQ(dark->GetCanvas()->GetPixel(8, 6), ColorToRGB(cl3DDkShadow));
}

TEST(KvPainterTest, GradientFrameIsATwoPixelRing)
{
    auto bitmap = MakeBitmap(8, 8);
    // The ring covers columns and rows 0, 1, 6 and 7 of the 8 by 8 bitmap. The checks sit on both
    // sides of its inner edge: (2, 2) and (5, 5) must stay magenta, (1, 4) and (6, 5) must not.
    PaintGradientFrame(*bitmap->GetCanvas(), {0, 0, 8, 8}, gdHorizontalEnd, clBlack, clWhite);
    TCanvas& c = *bitmap->GetCanvas();
    EXPECT_EQ(c.GetPixel(0, 0), clBlack);
    EXPECT_NE(c.GetPixel(1, 4), Magenta);
    EXPECT_EQ(c.GetPixel(2, 2), Magenta);
    EXPECT_EQ(c.GetPixel(5, 5), Magenta);
    EXPECT_NE(c.GetPixel(6, 5), Magenta);
    // The clip region has to be the whole bitmap again afterwards, or later drawing on the same
    // canvas would be cut off.
    EXPECT_EQ(c.GetClipRect(), (TRect{0, 0, 8, 8}));
}

}  // namespace
