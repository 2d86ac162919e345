// The painters' own drop-down lists, breadcrumb buttons, bevels and alert
// backgrounds, the native painter's classic answers without visual styles,
// and the sizing panel painted over a pop-up window's whole area.

#include "lookandfeel/qaFlatLookAndFeelPainters.h"
#include "lookandfeel/qaGeometry.h"
#include "lookandfeel/qaLookAndFeelPainters.h"
#include "lookandfeel/qaOffice11LookAndFeelPainter.h"
#include "lookandfeel/qaWinXPLookAndFeelPainter.h"
#include "lookandfeel/qeOffice11.h"
#include "tests/support/ui/UiHarness.h"

#include "platform/ui/Forms.h"

#include <gtest/gtest.h>

namespace {

// Fill colour of the sheets. A pixel that still reads as this value counts as unpainted, which is
// how the tests show where a line or frame stops. Its top byte is zero, so it compares directly
// with the masked value that At returns.
constexpr TColor kListMagenta = RGB(255, 0, 255);

// A 32-bit picture for one drawing, wiped to magenta first, so a check can ask both what colour
// was painted and whether anything was painted at all.
struct TListSheet {
    TqaBitmap Bitmap;
    TListSheet(int32_t w, int32_t h) : Bitmap(w, h, pf32bit)
    {
        Bitmap.GetqaCanvas()->FillRect(Bitmap.GetClientRect(), kListMagenta);
    }
    TqaCanvas* Canvas() { return Bitmap.GetqaCanvas(); }
    // The mask drops the top byte, which in a 32-bit bitmap is not part of the colour, so the
    // result compares directly with an RGB value. A system colour must go through ListRgb before
    // it is compared with this.
    TColor At(int32_t x, int32_t y) { return Bitmap.GetCanvas()->GetPixel(x, y) & 0xFFFFFF; }
    // Walks this sheet's own width and height and stops at the first difference, so the other
    // sheet must be at least as large. Top bytes are ignored because both sides are read through
    // At.
    bool SameAs(TListSheet& other)
    {
        for (int32_t y = 0; y < Bitmap.GetHeight(); ++y)
            for (int32_t x = 0; x < Bitmap.GetWidth(); ++x)
                if (At(x, y) != other.At(x, y))
                    return false;
        return true;
    }
    // True only while each pixel still has the fill colour. One stray pixel anywhere makes it
    // false, so it also catches drawing outside the rectangle a painter was given.
    bool Untouched()
    {
        for (int32_t y = 0; y < Bitmap.GetHeight(); ++y)
            for (int32_t x = 0; x < Bitmap.GetWidth(); ++x)
                if (At(x, y) != kListMagenta)
                    return false;
        return true;
    }
};

// A painted pixel holds a real RGB value, while an expected colour may be a system colour constant
// such as clBtnShadow. Resolving the constant here lets both kinds of expectation stand in the
// same probe table.
TColor ListRgb(TColor c)
{
    return ColorToRGB(c);
}

// The painter comes from the shared manager, and the tests do not free it. Repeated calls with one
// style are used as if they gave the same painter.
TqaCustomLookAndFeelPainter* ListPainter(TqaLookAndFeelStyle style)
{
    return PaintersManager()->GetPainter(style);
}

// Gives the painter as its concrete class, through which the breadcrumb test calls
// DrawBreadcrumbButtonFace. The cast yields null if the painter registered for lfsOffice11 is of
// some other class.
TqaOffice11LookAndFeelPainter* Office11()
{
    return dynamic_cast<TqaOffice11LookAndFeelPainter*>(ListPainter(lfsOffice11));
}

// One pixel probe of a drawing on a 40 x 20 sheet.
struct TListProbe {
    // Printed when the probe fails. The loop in CheckListProbes has one EXPECT line for the whole
    // table, so this text is what tells the cases apart.
    const char* What;
    // Paints one element on the fresh sheet it is handed. The tables capture the painters and
    // rectangles by reference, so a probe has to run while the test's locals still exist.
    std::function<void(TqaCanvas*)> Draw;
    int32_t X, Y;
    // A callable rather than a value, so the colour is looked up when the probe is checked, after
    // the drawing, and not when the table is built. It may return a system colour.
    std::function<TColor()> Expected;
};

// Runs each probe on its own, so the order of a table does not matter and several probes can
// repeat the same drawing to look at different pixels.
void CheckListProbes(const std::vector<TListProbe>& probes)
{
    for (const TListProbe& probe : probes) {
        // A new sheet for each probe keeps one drawing from hiding or completing another. Valid
        // probe points are therefore 0 to 39 across and 0 to 19 down.
        TListSheet sheet(40, 20);
        probe.Draw(sheet.Canvas());
        EXPECT_EQ(sheet.At(probe.X, probe.Y), ListRgb(probe.Expected())) << probe.What;
    }
}

} // namespace

// Pins the layout of the drop-down list elements pixel by pixel for two painters. Columns 0, 1 and
// 2 of the UltraFlat background separate outer frame, inner frame and face. For the separators a
// painted pixel is paired with a magenta neighbour, which fixes the exact start of the line.
TEST(qaPainterLists, UltraFlatAndOffice11DropDownLists)
{
    TqaCustomLookAndFeelPainter* ultra = ListPainter(lfsUltraFlat);
    TqaCustomLookAndFeelPainter* office = ListPainter(lfsOffice11);
    // The gutter is the left 10 columns of the 40 x 20 item. Its right edge is what the separators
    // are measured from: UltraFlat starts at 10 + 4 = 14, Office11 at 10 + 8 = 18.
    const TRect r = Rect(0, 0, 40, 20), gutter = Rect(0, 0, 10, 20);
    // Expected colour for points the separators must leave alone: the pixel just before the start
    // of the line, and the row below it.
    const auto magenta = [] { return kListMagenta; };
    CheckListProbes({
        {"ultraflat outer frame", [&](TqaCanvas* c) { ultra->DrawDropDownListBoxBackground(c, r, true); }, 0, 10,
         [] { return clBtnShadow; }},
        {"ultraflat inner frame", [&](TqaCanvas* c) { ultra->DrawDropDownListBoxBackground(c, r, true); }, 1, 10,
         [] { return clBtnHighlight; }},
        {"ultraflat face", [&](TqaCanvas* c) { ultra->DrawDropDownListBoxBackground(c, r, true); }, 2, 10,
         [] { return clWindow; }},
        {"ultraflat unbordered", [&](TqaCanvas* c) { ultra->DrawDropDownListBoxBackground(c, r, false); }, 0, 0,
         [] { return clWindow; }},
        {"ultraflat selection frame", [&](TqaCanvas* c) { ultra->DrawDropDownListBoxSelection(c, r, gutter); }, 0,
         5, [] { return clHighlight; }},
        // The unmapped mix of the system colours.
        {"ultraflat selection", [&](TqaCanvas* c) { ultra->DrawDropDownListBoxSelection(c, r, gutter); }, 20, 5,
         [] { return MixSystemColors(-2, 30, 72); }},
        {"ultraflat gutter", [&](TqaCanvas* c) { ultra->DrawDropDownListBoxGutterBackground(c, gutter); }, 5, 5,
         [] { return clBtnFace; }},
        // Row (0 + 20 - 1) div 2, from the gutter's right edge + 4.
        {"ultraflat separator", [&](TqaCanvas* c) { ultra->DrawDropDownListBoxSeparator(c, r, gutter); }, 14, 9,
         [] { return clBtnShadow; }},
        {"ultraflat separator start", [&](TqaCanvas* c) { ultra->DrawDropDownListBoxSeparator(c, r, gutter); },
         13, 9, magenta},
        {"ultraflat separator row", [&](TqaCanvas* c) { ultra->DrawDropDownListBoxSeparator(c, r, gutter); }, 20,
         10, magenta},
        {"office outer frame", [&](TqaCanvas* c) { office->DrawDropDownListBoxBackground(c, r, true); }, 0, 10,
         [] { return Office11BorderColor; }},
        {"office inner frame", [&](TqaCanvas* c) { office->DrawDropDownListBoxBackground(c, r, true); }, 1, 10,
         [] { return Office11DropDownBackgroundColor; }},
        {"office face", [&](TqaCanvas* c) { office->DrawDropDownListBoxBackground(c, r, true); }, 20, 10,
         [] { return Office11DropDownBackgroundColor; }},
        {"office gutter ramp start",
         [&](TqaCanvas* c) { office->DrawDropDownListBoxGutterBackground(c, gutter); }, 0, 5,
         [] { return Office11DropDownGutterLightColor; }},
        {"office selection", [&](TqaCanvas* c) { office->DrawDropDownListBoxSelection(c, r, gutter); }, 20, 5,
         [] { return Office11HotColor; }},
        {"office selection frame", [&](TqaCanvas* c) { office->DrawDropDownListBoxSelection(c, r, gutter); }, 0,
         5, [] { return Office11HighlightBorderColor; }},
        {"office separator", [&](TqaCanvas* c) { office->DrawDropDownListBoxSeparator(c, r, gutter); }, 18, 9,
         [] { return Office11SeparatorDarkColor; }},
        {"office separator start", [&](TqaCanvas* c) { office->DrawDropDownListBoxSeparator(c, r, gutter); }, 17,
         9, magenta},
        {"office alert frame", [&](TqaCanvas* c) { office->DrawAlertWindowBackground(c, r); }, 0, 10,
         [] { return Office11FrameColor; }},
        {"office alert gradient", [&](TqaCanvas* c) { office->DrawAlertWindowBackground(c, r); }, 20, 1,
         [] { return Office11LightFaceColor; }},
        {"office scheduler border", [&](TqaCanvas* c) { office->DrawSchedulerBorder(c, r); }, 20, 19,
         [] { return Office11SchedulerBorderColor; }},
    });
    // Compared without ListRgb, so the painter has to return the symbolic menu text colour itself
    // and not its current RGB value.
    EXPECT_EQ(ultra->DropDownListBoxItemTextColor(true), clMenuText);
    // A separator of an item off the canvas or inverted stays inside it.
    TListSheet sheet(40, 20);
    // Top 15 lies below bottom 3. The row formula would still give (15 + 3 - 1) div 2 = 8, a row
    // on the sheet but outside the item, so the painter must not draw merely because the row is
    // visible.
    ultra->DrawDropDownListBoxSeparator(sheet.Canvas(), Rect(5, 15, 30, 3), gutter);
    // The whole item lies left of and above the canvas. Its right edge of -10 is also left of the
    // separator's start at 18, so the line would run backwards.
    office->DrawDropDownListBoxSeparator(sheet.Canvas(), Rect(-50, -9, -10, -2), gutter);
    EXPECT_TRUE(sheet.Untouched());
}

// Covers the button face, the drop-down button, the editor's borders and the separator of the
// button area. Probes at columns 0 and 39 look at the two sides of a button, row 0 at its top and
// row 19 at its bottom.
TEST(qaPainterLists, BreadcrumbButtonsPerPainter)
{
    TqaCustomLookAndFeelPainter* standard = ListPainter(lfsStandard);
    TqaCustomLookAndFeelPainter* ultra = ListPainter(lfsUltraFlat);
    TqaOffice11LookAndFeelPainter* office = Office11();
    const TRect r = Rect(0, 0, 40, 20);
    // At rest nothing shows in any of them.
    for (TqaCustomLookAndFeelPainter* painter : {standard, ultra, static_cast<TqaCustomLookAndFeelPainter*>(office)})
        for (TqeBreadcrumbEditButtonState state : {qebcbsNormal, qebcbsDisabled}) {
            // One sheet for each painter and state, so the failure message names the pair that
            // painted something.
            TListSheet sheet(40, 20);
            painter->DrawBreadcrumbEditButton(sheet.Canvas(), r, state, false, false);
            EXPECT_TRUE(sheet.Untouched()) << painter->LookAndFeelName().toStdString() << int(state);
        }
    // Where UltraFlat leaves out a side line, the hot face must reach the edge. The expected
    // colour is the painter's own hot button colour, not the magenta of the sheet.
    const auto ultraHotFace = [&] { return ultra->ButtonColor(qabsHot); };
    // For Standard, a raised edge is light on the left and dark on the right, and a pressed one is
    // dark on the left. For UltraFlat, the first and last flags are checked at both outer columns,
    // because dropping one side must not drop the other.
    CheckListProbes({
        {"standard hot raised", [&](TqaCanvas* c) { standard->DrawBreadcrumbEditButton(c, r, qebcbsHot, 0, 0); },
         0, 10, [] { return clBtnHighlight; }},
        {"standard focused raised",
         [&](TqaCanvas* c) { standard->DrawBreadcrumbEditButton(c, r, qebcbsFocused, 0, 0); }, 39, 10,
         [] { return clBtnShadow; }},
        {"standard pressed sunken",
         [&](TqaCanvas* c) { standard->DrawBreadcrumbEditButton(c, r, qebcbsPressed, 0, 0); }, 0, 10,
         [] { return clBtnShadow; }},
        // The first button has no left side; the last no right one.
        {"ultraflat first: no left line",
         [&](TqaCanvas* c) { ultra->DrawBreadcrumbEditButton(c, r, qebcbsHot, true, false); }, 0, 10,
         ultraHotFace},
        {"ultraflat first: right line",
         [&](TqaCanvas* c) { ultra->DrawBreadcrumbEditButton(c, r, qebcbsHot, true, false); }, 39, 10,
         [] { return clHighlight; }},
        {"ultraflat last: no right line",
         [&](TqaCanvas* c) { ultra->DrawBreadcrumbEditButton(c, r, qebcbsHot, false, true); }, 39, 10,
         ultraHotFace},
        {"ultraflat focused line",
         [&](TqaCanvas* c) { ultra->DrawBreadcrumbEditButton(c, r, qebcbsFocused, false, false); }, 0, 10,
         [] { return clBtnShadow; }},
        {"ultraflat no top line",
         [&](TqaCanvas* c) { ultra->DrawBreadcrumbEditButton(c, r, qebcbsPressed, false, false); }, 20, 0,
         [&] { return ultra->ButtonColor(qabsPressed); }},
        // A drop-down button at rest outside the editor: the face, no line.
        {"ultraflat drop-down at rest",
         [&](TqaCanvas* c) { ultra->DrawBreadcrumbEditDropDownButton(c, r, qebcbsNormal, false); }, 0, 10,
         [] { return clBtnFace; }},
        {"ultraflat drop-down hot",
         [&](TqaCanvas* c) { ultra->DrawBreadcrumbEditDropDownButton(c, r, qebcbsHot, false); }, 0, 10,
         [] { return clHighlight; }},
        {"ultraflat drop-down hot: no right line",
         [&](TqaCanvas* c) { ultra->DrawBreadcrumbEditDropDownButton(c, r, qebcbsHot, false); }, 39, 10,
         ultraHotFace},
        {"ultraflat borders focused",
         [&](TqaCanvas* c) { ultra->DrawBreadcrumbEditBorders(c, r, {bTop}, qebcsFocused); }, 20, 0,
         [] { return clHighlight; }},
        {"ultraflat borders normal",
         [&](TqaCanvas* c) { ultra->DrawBreadcrumbEditBorders(c, r, {bTop}, qebcsNormal); }, 20, 0,
         [] { return clBtnShadow; }},
        {"ultraflat area separator: left only",
         [&](TqaCanvas* c) { ultra->DrawBreadcrumbEditButtonAreaSeparator(c, r, qebcsNormal); }, 0, 10,
         [] { return clBtnShadow; }},
        {"ultraflat area separator: no top",
         [&](TqaCanvas* c) { ultra->DrawBreadcrumbEditButtonAreaSeparator(c, r, qebcsNormal); }, 20, 0,
         [] { return kListMagenta; }},
        // Office 2003: a two-ramp gradient from the hot colour, framed.
        {"office hot gradient start",
         [&](TqaCanvas* c) { office->DrawBreadcrumbEditButton(c, r, qebcbsHot, false, false); }, 20, 0,
         [] { return Office11HotColor; }},
        {"office pressed gradient start",
         [&](TqaCanvas* c) { office->DrawBreadcrumbEditButton(c, r, qebcbsPressed, false, false); }, 20, 0,
         [] { return Office11PressedColor2; }},
        {"office frame", [&](TqaCanvas* c) { office->DrawBreadcrumbEditButton(c, r, qebcbsHot, false, false); },
         0, 10, [] { return Office11BorderColor; }},
        {"office borders", [&](TqaCanvas* c) { office->DrawBreadcrumbEditBorders(c, r, {bBottom}, qebcsHot); },
         20, 19, [] { return Office11FrameColor; }},
        {"office drop-down at rest",
         [&](TqaCanvas* c) { office->DrawBreadcrumbEditDropDownButton(c, r, qebcbsNormal, false); }, 20, 10,
         [&] { return office->HeaderFaceColor(); }},
    });
    // The rectangle holds four distances, not a position. A side with its line needs 3 pixels and
    // a side without one needs 2, so the first button has 2 on the left and the last has 2 on the
    // right.
    EXPECT_EQ(ultra->BreadcrumbEditButtonContentOffsets(true, false), Rect(2, 3, 3, 3));
    EXPECT_EQ(ultra->BreadcrumbEditButtonContentOffsets(false, true), Rect(3, 3, 2, 3));
    EXPECT_EQ(ultra->BreadcrumbEditButtonAreaSeparatorSize(), 1);
    // The hot editor background has to agree with the face that the drop-down button shows at
    // rest, which the last probe of the table compares with the same HeaderFaceColor.
    EXPECT_EQ(office->BreadcrumbEditBackgroundColor(qebcsHot), office->HeaderFaceColor());
    // An empty face draws nothing.
    TListSheet empty(40, 20);
    // The rectangle runs from column 10 to column 10, so it has no width although it is 10 rows
    // high. With all borders requested, a painter that drew its frame without testing for
    // emptiness would leave a vertical line here.
    office->DrawBreadcrumbButtonFace(empty.Canvas(), Rect(10, 10, 10, 20), qaAllBorders, qebcbsHot);
    EXPECT_TRUE(empty.Untouched());
}

// Holds the bevel answers of five painters side by side and then draws with UltraFlat, the one
// whose second colour is clNone.
TEST(qaPainterLists, BevelsAndGridOverlapPerPainter)
{
    // One row of expected answers for a painter. The rows are built when the test runs, so the
    // Office11 colour variables are read with the values they have at that moment.
    struct TCase {
        TqaLookAndFeelStyle Style;
        // Asked for the box shape only; the loop does not query the other shapes.
        TSize MinimalSize;
        // The pair in the order GetBevelShapeColors hands it out. A second colour of clNone means
        // that the bevel is drawn with one colour.
        TColor Color1, Color2;
        int32_t GridOverlap;
    };
    const std::vector<TCase> cases = {
        {lfsStandard, {2, 2}, clBtnShadow, clBtnHighlight, 0},
        {lfsFlat, {2, 2}, clBtnShadow, clBtnHighlight, 0},
        {lfsUltraFlat, {1, 1}, clBtnShadow, clNone, 1},
        {lfsOffice11, {2, 2}, Office11SeparatorDarkColor, Office11SeparatorLightColor, 0},
        {lfsNative, {6, 6}, clBtnShadow, clBtnHighlight, 0},
    };
    for (const TCase& c : cases) {
        TqaCustomLookAndFeelPainter* painter = ListPainter(c.Style);
        // GetBevelShapeColors answers through these two arguments. Starting from clDefault, which
        // no row expects, makes a painter that leaves one of them unset fail.
        TColor color1 = clDefault, color2 = clDefault;
        painter->GetBevelShapeColors(color1, color2);
        EXPECT_EQ(painter->GetBevelMinimalShapeSize(qebsBox), c.MinimalSize) << int(c.Style);
        // Both colours are compared as returned, not resolved to RGB. This matters for clNone,
        // which is a marker and not a colour that could be found in a pixel.
        EXPECT_EQ(color1, c.Color1) << int(c.Style);
        EXPECT_EQ(color2, c.Color2) << int(c.Style);
        EXPECT_EQ(painter->GridBordersOverlapSize(), c.GridOverlap) << int(c.Style);
    }
    // UltraFlat's single colour survives the raised style's exchange: one
    // frame in the shadow colour.
    TListSheet box(20, 10);
    // A raised bevel swaps its two colours, which would put clNone first and leave the frame
    // without a visible colour. The next three checks expect shadow at both outer columns and
    // magenta at column 1, so the frame is one pixel wide with no inner ring.
    ListPainter(lfsUltraFlat)->DrawBevelShape(box.Canvas(), Rect(0, 0, 20, 10), qebsBox, qebsRaised);
    EXPECT_EQ(box.At(0, 5), ListRgb(clBtnShadow));
    EXPECT_EQ(box.At(19, 5), ListRgb(clBtnShadow));
    EXPECT_EQ(box.At(1, 5), kListMagenta);
    TListSheet line(20, 10);
    // The top line is checked with the lowered style, where no exchange of colours takes place.
    // Row 0 is painted and row 1 is not, so the line is one pixel high.
    ListPainter(lfsUltraFlat)->DrawBevelShape(line.Canvas(), Rect(0, 0, 20, 10), qebsLineTop, qebsLowered);
    EXPECT_EQ(line.At(10, 0), ListRgb(clBtnShadow));
    EXPECT_EQ(line.At(10, 1), kListMagenta);
}

// Opens no visual styles scope, unlike the native gallery test in PainterSheetsTest.cpp, so what
// is checked here is the painter's classic drawing. Where that should equal Standard, the two are
// drawn side by side instead of repeating colours.
TEST(qaPainterLists, NativeWithoutVisualStyles)
{
    // The concrete class is needed for the calls below. The assertion comes first because the rest
    // of the test goes through this pointer.
    auto* native = dynamic_cast<TqaWinXPLookAndFeelPainter*>(ListPainter(lfsNative));
    ASSERT_NE(native, nullptr);
    TqaCustomLookAndFeelPainter* standard = ListPainter(lfsStandard);
    const TRect r = Rect(0, 0, 40, 20);
    // Breadcrumb buttons as the Standard painter draws them.
    for (TqeBreadcrumbEditButtonState state : {qebcbsNormal, qebcbsFocused, qebcbsHot, qebcbsPressed}) {
        TListSheet mine(40, 20), theirs(40, 20);
        native->DrawBreadcrumbEditButton(mine.Canvas(), r, state, false, false);
        standard->DrawBreadcrumbEditButton(theirs.Canvas(), r, state, false, false);
        // Read straight from the bitmap without At's mask, so the top bytes must agree here as
        // well; the right edge below is compared by colour alone.
        EXPECT_EQ(mine.Bitmap.GetCanvas()->GetPixel(0, 10), theirs.Bitmap.GetCanvas()->GetPixel(0, 10));
        EXPECT_EQ(mine.At(39, 10), theirs.At(39, 10)) << int(state);
    }
    // The drop-down button is a first-and-last button in every place.
    TListSheet dropDown(40, 20);
    native->DrawBreadcrumbEditDropDownButton(dropDown.Canvas(), r, qebcbsPressed, true);
    // The left edge is dark, as on a pressed Standard button.
    EXPECT_EQ(dropDown.At(0, 10), ListRgb(clBtnShadow));
    // The pop-up edit border: one pixel in the button-text colour, the
    // rectangle one pixel in.
    TListSheet popup(40, 20);
    // The border call takes the rectangle by reference and shrinks it, so it gets a copy and r
    // stays whole for the checks that follow. One pixel on each side turns (0, 0, 40, 20) into (1,
    // 1, 39, 19).
    TRect inner = r;
    native->DrawEditPopupWindowBorder(popup.Canvas(), inner, epbsDefault, true);
    EXPECT_EQ(popup.At(0, 10), ListRgb(clBtnText));
    EXPECT_EQ(popup.At(1, 10), kListMagenta);
    EXPECT_EQ(inner, Rect(1, 1, 39, 19));
    // Panels: a colour fills, the default colour without a control draws nothing.
    TListSheet panel(40, 20);
    // This call must leave the sheet as it was, which lets the next call use the same sheet: any
    // colour found afterwards comes from the second call.
    native->DrawPanelBackground(panel.Canvas(), nullptr, r, clDefault, clDefault);
    EXPECT_TRUE(panel.Untouched());
    native->DrawPanelBackground(panel.Canvas(), nullptr, r, clRed, clBlue);
    // Probed on the bottom row, where a vertical blend would have reached the second colour. Red
    // here shows that the first colour alone fills the panel. Red is already a plain RGB value and
    // needs no ListRgb.
    EXPECT_EQ(panel.At(20, 19), clRed);
    // The delimiter points right, down while pressed.
    TListSheet right(20, 20), down(20, 20);
    native->DrawBreadcrumbEditNodeDelimiterGlyph(right.Canvas(), Rect(0, 0, 20, 20), qebcbsHot);
    native->DrawBreadcrumbEditNodeDelimiterGlyph(down.Canvas(), Rect(0, 0, 20, 20), qebcbsPressed);
    // The corner stays magenta, so the glyph is drawn over whatever is there and does not fill its
    // rectangle first.
    EXPECT_EQ(right.At(0, 0), kListMagenta);
    EXPECT_FALSE(right.Untouched());
    // Only the difference between the two pictures is checked, not the shape of either glyph. The
    // check before it rules out that the glyph for the hot state is simply missing.
    EXPECT_FALSE(right.SameAs(down));
    // The splitter border falls back to the Standard painter's.
    TqaViewParams params;
    // Only the colour is set; the remaining parameters keep their defaults. Both painters get the
    // same object, so a difference between the sheets can come only from the painters.
    params.Color = clWindow;
    TListSheet mySplitter(40, 20), theirSplitter(40, 20);
    native->DrawSchedulerSplitterBorder(mySplitter.Canvas(), r, params, true);
    standard->DrawSchedulerSplitterBorder(theirSplitter.Canvas(), r, params, true);
    EXPECT_TRUE(mySplitter.SameAs(theirSplitter));
    // The constant answers.
    EXPECT_EQ(native->DefaultSchedulerViewContentColor(), RGB(255, 255, 213));
    // The extra parentheses are needed because the preprocessor does not treat braces as grouping
    // and would split the macro's argument at the comma.
    EXPECT_EQ(native->NavigatorButtonMinSize(), (TSize{18, 19}));
    EXPECT_EQ(native->NavigatorButtonPressedGlyphOffset(), (TPoint{0, 0}));
    EXPECT_EQ(native->AlertWindowCornerRadius(), 5);
    EXPECT_EQ(native->GetEditPopupWindowBorderWidth(epbsSingle), 1);
    EXPECT_EQ(native->GetEditPopupWindowClientEdgeWidth(epbsSingle), 2);
    EXPECT_TRUE(native->BreadcrumbEditIsFadingSupports());
    EXPECT_TRUE(native->BreadcrumbEditProgressChunkPadding().IsEmpty());
    // Compared with another answer of the same painter, so this check and the next hold the link
    // between two answers and not a particular colour.
    EXPECT_EQ(native->BreadcrumbEditBackgroundColor(qebcsNormal), native->DefaultContentColor());
    EXPECT_EQ(native->ScreenTipGetTitleTextColor(), native->ScreenTipGetDescriptionTextColor());
    EXPECT_EQ(native->SchedulerEventProgressOffsets(), Rect(3, 3, 3, 3));
}

// ------------------------------------------------------------ the pop-up window's panel

namespace {

// A pop-up window whose non-client area is a 1-pixel border and a 20-pixel
// panel at the bottom.
class TPanelledPopup : public TCustomControl {
    VELMIRA_CLASS(TPanelledPopup, TCustomControl)

public:
    using TCustomControl::TCustomControl;

protected:
    // Takes over just the message that asks for the client area; all others go to the base class.
    void Dispatch(TMessage& message) override
    {
        if (message.Msg == WM_NCCALCSIZE) {
            // The parameter points to a rectangle, or to a structure whose first member is one, so
            // the same cast serves both forms of the message. It holds the window's rectangle on
            // entry and must hold the client area on return.
            TRect& r = *ParamToPointer<TRect>(message.LParam);
            // Negative amounts shrink. The bottom loses 1 for the border and 20 for the panel, so
            // a window of 100 x 80 keeps a client area of 98 x 58.
            r = RectInflateBy(r, -1, -1, -1, -21);
            // Returns without calling the base class, so no further margin is added and the result
            // stays exactly 1, 1, 1 and 21.
            return;
        }
        TCustomControl::Dispatch(message);
    }
};

VELMIRA_CLASS_INFO(TPanelledPopup, table) {}

} // namespace

// Paints the panel into a real window's non-client area and compares it with the same band painted
// on a bitmap. That ties DrawPopupNCPanel, which works in screen coordinates and with mouse flags,
// to DrawPopupPanelBand, which works in window coordinates and with a button state.
TEST(qaPainterPopupPanel, TheSizingPanelOverTheWholeWindow)
{
    UiTest::TUiApp app;
    TForm* form = app.App().CreateForm<TForm>();
    auto* popup = new TPanelledPopup(form);
    popup->SetBounds(10, 10, 100, 80);
    popup->SetParent(form);
    // Creates the window now, so that the margins and the client origin read below belong to a
    // real window.
    popup->HandleNeeded();
    // The fixed coordinates further down rest on these margins: client area from (1, 1) to (99,
    // 59), panel band from row 59 to row 79. With other margins the comparison would mean nothing,
    // so the test stops here.
    ASSERT_EQ(popup->GetNCMargins(), Rect(1, 1, 1, 21));
    // The close button's state from the mouse above it and its tracking.
    const struct {
        bool MouseAbove, Tracking;
        // Both flags together mean pressed, neither means normal, and either one alone means hot,
        // so the button also stays hot while it is tracked with the mouse elsewhere.
        TqaButtonState State;
    } states[] = {{true, true, qabsPressed}, {true, false, qabsHot}, {false, true, qabsHot}, {false, false, qabsNormal}};
    for (TqaLookAndFeelStyle style : {lfsFlat, lfsStandard, lfsUltraFlat, lfsNative, lfsOffice11})
        for (const auto& s : states) {
            // Five painters times four states share the checks below; the trace adds the
            // combination to any failure.
            SCOPED_TRACE(testing::Message() << "painter " << int(style) << ", state " << int(s.State));
            TqaCustomLookAndFeelPainter* painter = ListPainter(style);
            // The grip and button, placed as the panel's split places them,
            // in screen coordinates.
            TRect client = Rect(0, 0, 100, 80), panel, grip, close;
            painter->CalculatePopupPanelClientRect(client, panel, grip, close, coBottomRight, Rect(1, 1, 1, 1),
                                                   Rect(0, 1, 0, 0), 20, true, true);
            const TPoint origin = popup->GetClientOrigin();
            // The client area starts one pixel in and one down from the window's corner, so
            // subtracting 1 from its screen origin gives the screen position of the window's
            // corner. A window point (0, 0) lands exactly there.
            const auto onScreen = [&](const TRect& r) { return RectOffsetBy(r, origin.X - 1, origin.Y - 1, true); };
            // The close button's rectangle comes before the grip's here, while DrawPopupPanelBand
            // below takes the grip first.
            painter->DrawPopupNCPanel(popup, s.MouseAbove, s.Tracking, coBottomRight, onScreen(close),
                                      onScreen(grip), clRed);

            // What the painter draws for the same panel on a picture.
            TListSheet expected(100, 80);
            // The bitmap has the size of the whole window and uses its coordinates. The red frame
            // stands for the window's border, and the band fills the 20 rows between the client
            // area and the bottom border.
            expected.Canvas()->FrameRect(Rect(0, 0, 100, 80), clRed);
            painter->DrawPopupPanelBand(expected.Canvas(), Rect(1, 59, 99, 79), grip, close, coBottomRight, s.State,
                                        Rect(0, 1, 0, 0), clRed, true, true);
            // The band leaves the clip; read the whole picture.
            expected.Bitmap.GetCanvas()->SelectClipRgn(nullptr);
            // Reads in window coordinates, so (0, 0) is the corner of the border and not of the
            // client area. That is why the two pictures can be compared without an offset.
            TWindowCanvas window(popup);
            // Differences are counted and reported once per combination instead of pixel by pixel.
            // The client area is left out because the panel does not paint it, which leaves 8000 -
            // 5684 = 2316 pixels to compare.
            int32_t differing = 0;
            for (int32_t y = 0; y < 80; ++y)
                for (int32_t x = 0; x < 100; ++x)
                    if (!Rect(1, 1, 99, 59).Contains(x, y) &&
                        (window.GetPixel(x, y) & 0xFFFFFF) !=
                            (expected.Bitmap.GetCanvas()->GetPixel(x, y) & 0xFFFFFF))
                        ++differing;
            EXPECT_EQ(differing, 0);
            // Agreement of the two pictures does not say what colour they share, so this line and
            // the next pin the red that was passed in. Row 59 is the first one below the client
            // area.
            EXPECT_EQ(window.GetPixel(50, 59) & 0xFFFFFF, clRed); // the band's line facing the client area
            EXPECT_EQ(window.GetPixel(0, 40) & 0xFFFFFF, clRed);  // the window's border
        }
    // The hot close button is not the normal one.
    TqaCustomLookAndFeelPainter* painter = ListPainter(lfsUltraFlat);
    TRect client = Rect(0, 0, 100, 80), panel, grip, close;
    painter->CalculatePopupPanelClientRect(client, panel, grip, close, coBottomRight, Rect(1, 1, 1, 1),
                                           Rect(0, 1, 0, 0), 20, true, true);
    // Both sheets have the window's size, so the close rectangle can be used as calculated.
    TListSheet hotSheet(100, 80), normal(100, 80);
    painter->DrawSmallCloseButton(hotSheet.Canvas(), close, qabsHot);
    painter->DrawSmallCloseButton(normal.Canvas(), close, qabsNormal);
    // One differing pixel inside the button is enough. An empty close rectangle would leave this
    // false and fail the test too.
    bool hot = false;
    for (int32_t y = close.Top; y < close.Bottom; ++y)
        for (int32_t x = close.Left; x < close.Right; ++x)
            hot = hot || hotSheet.At(x, y) != normal.At(x, y);
    EXPECT_TRUE(hot);
}
