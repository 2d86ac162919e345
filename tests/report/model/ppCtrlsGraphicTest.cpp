// Shapes and lines: the outline geometry in screen pixels and its draw
// command, the line's weight and pen width following each other at the
// screen's resolution, the colour operations, and a page of shapes and lines
// rendered to a picture.

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Dib.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppGraphicsDevice.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppRTTI.h"
#include "report/foundation/ppUnits.h"
#include "report/model/ppCtrls.h"
#include "tests/report/model/PipelineFixture.h"
#include "tests/report/model/ReportFixture.h"
#include "tests/support/TestOutput.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Holds the process-wide screen resolution at a given value for one scope. The destructor writes
// 96, not the value found on entry, so these objects don't nest: the end of an inner one would put
// an outer scope back to 96 too early.
class TScreenResolution {
public:
    explicit TScreenResolution(int32_t aPixelsPerInch) { ppSetScreenPixelsPerInch(aPixelsPerInch); }
    ~TScreenResolution() { ppSetScreenPixelsPerInch(96); }
};

class ppCtrlsGraphicTest : public ::testing::Test {
protected:
    // Report is built from Tables.Form(), so Tables has to stay declared before Report: members
    // are initialised in declaration order. EngineScope comes first for the same reason and is
    // therefore destroyed last.
    ppCtrlsGraphicTest() : Report(new TTestReport(Tables.Form())) { Band = AddTestBand(Report, 5); }

    // Builds a component on the form and puts it on the fixture's band. Callers keep a bare
    // pointer and delete nothing.
    template <class T> T* Add()
    {
        auto* component = new T(Tables.Form());
        component->SetBand(Band);
        return component;
    }

    TTestEngineScope EngineScope;
    TPipelineForm Tables;
    TTestReport* Report;
    TTestBand* Band;
};

// The tests also use this for tops and heights, although it converts with the horizontal
// resolution, so their expected values take the screen to have the same resolution both ways.
int32_t MM(int32_t aPixels)
{
    return ppToMMThousandths(static_cast<float>(aPixels), utScreenPixels, pprtHorizontal);
}

} // namespace

TEST_F(ppCtrlsGraphicTest, ShapeOutlinesRunHalfAPenInsideAndSquaresAreCentred)
{
    // Edges move in by half the pen in whole pixels, and the square kinds are centred by half the
    // difference of the sides. For the 60 x 100 square with pen 2 the top is (100 - 60) / 2 + 1 =
    // 21 and the bottom 100 - 21 = 79. Both sides move by the same amount, so 51 x 50 stays 51
    // wide: 1 / 2 is 0. The corner is a quarter of the shorter side, 50 / 4 = 12, and may reach 0,
    // as with a height of 3.
    const struct {
        TShapeType Shape;
        int32_t Width, Height, Pen;
        TppShapeDimensions Expected;
        // The command knows no circles or squares: they arrive as an ellipse or a rectangle whose
        // bounds are already square.
        TShapeType Drawn;
    } cases[] = {
        {stRectangle, 100, 60, 3, {1, 1, 99, 59, 15, 15}, stRectangle},
        {stCircle, 100, 60, 1, {20, 0, 80, 60, 15, 15}, stEllipse},
        {stSquare, 60, 100, 2, {1, 21, 59, 79, 15, 15}, stRectangle},
        {stRoundSquare, 51, 50, 0, {0, 0, 51, 50, 12, 12}, stRoundRect},
        {stEllipse, 50, 50, 5, {2, 2, 48, 48, 12, 12}, stEllipse},
        {stRoundRect, 10, 3, 1, {0, 0, 10, 3, 0, 0}, stRoundRect},
        {stCircle, 7, 40, 4, {2, 18, 5, 22, 1, 1}, stEllipse},
    };
    for (const auto& test : cases) {
        auto* shape = Add<TppShape>();
        shape->SetShape(test.Shape);
        shape->GetPen()->SetWidth(test.Pen);
        // The position 10, 20 must not show in the result, because CalcDimensions measures from
        // the shape's own corner.
        shape->spSetBounds(10, 20, test.Width, test.Height);
        const TppShapeDimensions d = shape->CalcDimensions();
        const std::string name = GetEnumName(test.Shape).toStdString();
        EXPECT_EQ(d.Left, test.Expected.Left) << name;
        EXPECT_EQ(d.Top, test.Expected.Top) << name;
        EXPECT_EQ(d.Right, test.Expected.Right) << name;
        EXPECT_EQ(d.Bottom, test.Expected.Bottom) << name;
        EXPECT_EQ(d.XCornerRound, test.Expected.XCornerRound) << name;
        EXPECT_EQ(d.YCornerRound, test.Expected.YCornerRound) << name;

        // While printing the same geometry comes from the printed rectangle.
        Report->SetPrinting(true);
        // The printed corner differs from the design position, so a command that took its place
        // from the design bounds would fail the checks below.
        shape->SetPrintPosRect(TppRect{5000, 7000, 5000 + shape->GetmmWidth(), 7000 + shape->GetmmHeight()});
        TppDrawShape command(nullptr);
        shape->PropertiesToDrawCommand(&command);
        Report->SetPrinting(false);
        EXPECT_EQ(command.GetShapeType(), test.Drawn) << name;
        EXPECT_EQ(command.GetLeft(), 5000 + MM(test.Expected.Left)) << name;
        EXPECT_EQ(command.GetTop(), 7000 + MM(test.Expected.Top)) << name;
        // The two edges are converted first and then subtracted, since rounding makes that differ
        // from converting the size. At 96 pixels per inch a top of 1 and a bottom of 59 give 15610
        // - 265 = 15345, while 58 pixels converted at once give 15346.
        EXPECT_EQ(command.GetWidth(), MM(test.Expected.Right) - MM(test.Expected.Left)) << name;
        EXPECT_EQ(command.GetHeight(), MM(test.Expected.Bottom) - MM(test.Expected.Top)) << name;
        EXPECT_EQ(command.GetXCornerRound(), MM(test.Expected.XCornerRound)) << name;
        EXPECT_EQ(command.GetPen()->GetWidth(), test.Pen) << name;
    }
}

TEST_F(ppCtrlsGraphicTest, AShapeWithoutFillIsTransparent)
{
    auto* shape = Add<TppShape>();
    EXPECT_EQ(shape->GetspWidth(), 50);
    EXPECT_EQ(shape->GetspHeight(), 50);
    EXPECT_FALSE(shape->GetTransparent());
    shape->GetBrush()->SetStyle(bsClear);
    EXPECT_TRUE(shape->GetTransparent());
    shape->SetBackgroundColor(clRed, false);
    EXPECT_FALSE(shape->GetTransparent());
    EXPECT_EQ(shape->GetBrush()->GetColor(), clRed);
    // Both variables start with the opposite of what is expected, so a getter that wrote nothing
    // would be caught.
    TColor color = 0;
    bool clear = true;
    shape->GetBackgroundColor(color, clear);
    EXPECT_EQ(color, clRed);
    EXPECT_FALSE(clear);
    shape->SetBackgroundColor(clBlue, true);
    EXPECT_EQ(shape->GetBrush()->GetColor(), clRed) << "clearing keeps the colour";
    EXPECT_TRUE(shape->GetTransparent());

    TppGradient gradient(nullptr);
    gradient.SetStartColor(clYellow);
    gradient.SetStyle(gsVertical);
    shape->SetGradient(&gradient);
    TppDrawShape command(nullptr);
    // The brush is still clear from the step above, which shows that assigning a gradient leaves
    // the brush style as it was.
    shape->PropertiesToDrawCommand(&command);
    EXPECT_TRUE(command.GetGradient()->IsEqualTo(gradient));
    EXPECT_EQ(command.GetBrush()->GetStyle(), bsClear);
}

TEST_F(ppCtrlsGraphicTest, ANewLineIsAThinTransparentTopEdge)
{
    auto* line = Add<TppLine>();
    EXPECT_EQ(line->GetspWidth(), 50);
    EXPECT_EQ(line->GetspHeight(), 15);
    EXPECT_TRUE(line->GetTransparent());
    // 0.75 points are one pixel at 96 pixels per inch: 0.75 * 96 / 72 = 1.
    EXPECT_FLOAT_EQ(line->GetWeight(), 0.75F);
    EXPECT_EQ(line->GetPosition(), lpTop);
    EXPECT_EQ(line->GetBrush()->GetStyle(), bsClear);
    line->SetWeight(1.5F);
    EXPECT_EQ(line->GetPen()->GetWidth(), 2);

    // Clearing the pen leaves its colour alone.
    line->GetPen()->SetColor(clGreen);
    // The red passed here is ignored because the second argument asks for clearing. The same call
    // with false, further down, sets both the solid style and the colour.
    line->SetForegroundColor(clRed, true);
    EXPECT_EQ(line->GetPen()->GetStyle(), psClear);
    EXPECT_EQ(line->GetPen()->GetColor(), clGreen);
    TColor color = 0;
    bool clear = false;
    line->GetForegroundColor(color, clear);
    EXPECT_TRUE(clear);
    line->SetForegroundColor(clRed, false);
    EXPECT_EQ(line->GetPen()->GetStyle(), psSolid);
    EXPECT_EQ(line->GetPen()->GetColor(), clRed);
    line->SetColor(clRed);
    EXPECT_EQ(line->GetColor(), clWhite) << "a line has no colour of its own";
}

TEST_F(ppCtrlsGraphicTest, WeightAndPenWidthFollowEachOther)
{
    // The pen is weight * pixels per inch / 72, with halves going to the even neighbour. At 96,
    // 1.125 points are 1.5 pixels and give 2, 1.875 points are 2.5 and also give 2, and 0.375
    // points are 0.5 and give 0.
    const struct {
        int32_t PixelsPerInch;
        float Weight;
        int32_t PenWidth;
    } weights[] = {
        {96, 0.75F, 1}, {96, 1.5F, 2},   {96, 0.375F, 0}, {96, 1.125F, 2}, {96, 1.875F, 2},
        {96, 3.0F, 4},  {120, 0.6F, 1}, {120, 3.0F, 5},  {144, 0.25F, 0}, {144, 0.75F, 2},
    };
    for (const auto& test : weights) {
        // Has to exist before SetWeight runs, because the weight is turned into pixels at the
        // resolution in force at that moment.
        TScreenResolution screen(test.PixelsPerInch);
        auto* line = Add<TppLine>();
        line->SetWeight(test.Weight);
        EXPECT_EQ(line->GetPen()->GetWidth(), test.PenWidth) << test.Weight << " at " << test.PixelsPerInch;
        // At 96 pixels per inch 1.125 points draw with a 2 pixel pen, and reading that pen back
        // would give 1.5.
        EXPECT_FLOAT_EQ(line->GetWeight(), test.Weight) << "the weight is not derived back from the rounded pen";
    }

    const struct {
        int32_t PixelsPerInch;
        int32_t PenWidth;
        float Weight;
    } widths[] = {{96, 4, 3.0F}, {96, 1, 0.75F}, {120, 5, 3.0F}, {72, 2, 2.0F}};
    for (const auto& test : widths) {
        TScreenResolution screen(test.PixelsPerInch);
        auto* line = Add<TppLine>();
        // A start value that no row expects, so that the weight has to change for the check to
        // pass.
        line->SetWeight(10);
        line->SetPenWidth(test.PenWidth);
        EXPECT_FLOAT_EQ(line->GetWeight(), test.Weight) << test.PenWidth << " at " << test.PixelsPerInch;
        // Goes straight to the pen and past the line's own setter: the line has to notice its
        // pen's change and derive the weight anew, 5 * 72 / 96 = 3.75 in the first row.
        line->GetPen()->SetWidth(test.PenWidth + 1);
        EXPECT_FLOAT_EQ(line->GetWeight(), (test.PenWidth + 1) * 72.0F / test.PixelsPerInch);
    }
}

TEST_F(ppCtrlsGraphicTest, WeightsFromADesignStayWithinWhatDevicesCanDraw)
{
    auto* line = Add<TppLine>();
    // A finite weight is clamped to the range from 0 to ppMaxLineWeight, but infinity becomes 0
    // and not the maximum, just as NaN does.
    const struct {
        float Given;
        float Kept;
        int32_t PenWidth;
    } cases[] = {
        {1e30F, ppMaxLineWeight, 1333},
        {-4.0F, 0.0F, 0},
        {std::nanf(""), 0.0F, 0},
        {std::numeric_limits<float>::infinity(), 0.0F, 0},
    };
    for (const auto& test : cases) {
        line->SetWeight(test.Given);
        // An exact comparison is enough for clamped values, and a NaN that was kept would fail it,
        // since NaN equals nothing.
        EXPECT_EQ(line->GetWeight(), test.Kept) << test.Given;
        EXPECT_EQ(line->GetPen()->GetWidth(), test.PenWidth) << test.Given;
    }
}

TEST_F(ppCtrlsGraphicTest, TheLineCommandCarriesPositionStyleAndWeight)
{
    auto* line = Add<TppLine>();
    line->SetPosition(lpDiagLeft);
    line->SetStyle(lsDouble);
    line->SetWeight(2.25F);
    line->SetPrintPosRect(TppRect{100, 200, 30100, 4200});
    TppDrawLine command(nullptr);
    // The bounds come from the printed rectangle, here 30100 - 100 wide and 4200 - 200 high, and
    // the pen from the weight: 2.25 * 96 / 72 = 3 pixels.
    line->PropertiesToDrawCommand(&command);
    EXPECT_EQ(command.GetLinePosition(), lpDiagLeft);
    EXPECT_EQ(command.GetLineStyle(), lsDouble);
    EXPECT_FLOAT_EQ(command.GetWeight(), 2.25F);
    EXPECT_EQ(command.GetPen()->GetWidth(), 3);
    EXPECT_EQ(command.GetLeft(), 100);
    EXPECT_EQ(command.GetWidth(), 30000);
    EXPECT_EQ(command.GetHeight(), 4000);

}

TEST_F(ppCtrlsGraphicTest, ScriptsReachPensShapesAndLinePositions)
{
    auto* line = Add<TppLine>();
    TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(TppLine::ClassInfo());
    ASSERT_NE(adapter, nullptr);
    // Written as Position and read back as LinePosition: both names have to lead to the same
    // value.
    EXPECT_TRUE(adapter->SetPropValue(line, QStringLiteral("Position"), TraValue(lpRight)));
    TppLinePositionType position = lpTop;
    EXPECT_TRUE(adapter->GetPropValue(line, QStringLiteral("LinePosition"), &position));
    EXPECT_EQ(position, lpRight);
    TObject* pen = nullptr;
    EXPECT_TRUE(adapter->GetPropValue(line, QStringLiteral("Pen"), &pen));
    // A script gets the line's own pen object, not a copy, so what it changes there acts on the
    // line.
    EXPECT_EQ(pen, line->GetPen());
    TraPropRec rec;
    ASSERT_TRUE(adapter->GetPropRec(TppLine::ClassInfo(), QStringLiteral("Style"), rec));

    auto* shape = Add<TppShape>();
    TraRTTIClass shapes = TraRTTIClassRegistry::GetRTTIClass(TppShape::ClassInfo());
    EXPECT_TRUE(shapes->SetPropValue(shape, QStringLiteral("Shape"), TraValue(stCircle)));
    EXPECT_EQ(shape->GetShape(), stCircle);
    EXPECT_TRUE(shapes->GetPropRec(TppShape::ClassInfo(), QStringLiteral("Brush"), rec));
}

// Shapes and lines printed on a page and rendered at the screen's
// resolution: the outlines sit where the geometry puts them.
TEST_F(ppCtrlsGraphicTest, APageOfShapesAndLinesRendersWhereTheGeometrySays)
{
    TppPrinterSetup setup(nullptr);
    TppGraphicsDevice device(nullptr);
    TppPage* page = device.GetPage();
    page->SetPrinterSetup(&setup);
    page->SetFinal(true);
    Band->SetPrintPosRect(TppRect{0, 0, 200000, 100000});
    Band->SetPageBottom(250000);
    // Must be on while the graphics are printed, as the draw commands take their geometry from the
    // printed rectangle only in this state.
    Report->SetPrinting(true);

    // Takes one graphic through the steps of a print in order, from BeforePrint to AfterPrint.
    // Bounds are in screen pixels from the band's corner, which lies at the page's corner here, so
    // the same numbers serve as picture coordinates below.
    const auto print = [&](TppCustomGraphic* aGraphic, int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight) {
        aGraphic->spSetBounds(aLeft, aTop, aWidth, aHeight);
        aGraphic->BeforePrint();
        aGraphic->SetDrawComponent(true);
        aGraphic->Generate();
        aGraphic->Print(page);
        aGraphic->AfterPrint();
    };
    auto* circle = Add<TppShape>();
    circle->SetShape(stCircle);
    circle->GetPen()->SetWidth(3);
    circle->GetBrush()->SetColor(RGB(255, 220, 0));
    print(circle, 20, 20, 200, 100);
    auto* square = Add<TppShape>();
    square->SetShape(stRoundSquare);
    square->GetBrush()->SetStyle(bsClear);
    square->GetPen()->SetColor(clBlue);
    print(square, 260, 20, 100, 160);
    auto* rect = Add<TppShape>();
    rect->GetGradient()->SetStartColor(clRed);
    rect->GetGradient()->SetEndColor(clWhite);
    rect->GetGradient()->SetStyle(gsHorizontal);
    print(rect, 400, 20, 150, 60);
    auto* separator = Add<TppLine>();
    separator->SetPosition(lpLeft);
    separator->GetPen()->SetStyle(psDot);
    print(separator, 20, 200, 30, 120);
    auto* thick = Add<TppLine>();
    thick->SetWeight(3);
    thick->GetPen()->SetColor(clMaroon);
    print(thick, 80, 200, 300, 20);
    auto* diagonal = Add<TppLine>();
    diagonal->SetPosition(lpDiagRight);
    diagonal->SetStyle(lsDouble);
    print(diagonal, 400, 200, 150, 100);
    Report->SetPrinting(false);
    // One command for each of the six print calls. The pixel checks make no sense if one is lost,
    // so the test stops here.
    ASSERT_EQ(page->GetDrawCommandCount(), 6);

    device.RenderPage();
    const QImage image = device.GetPageImage()->GetDib().ToQImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(image.save(TestOutput::FilePath(QStringLiteral("shapes-and-lines.png"))));
    // The limit separates the black outlines from the circle's fill: RGB(255, 220, 0) has a grey
    // value of about 197 and doesn't count as dark.
    const auto dark = [&image](int x, int y) { return qGray(image.pixel(x, y)) < 160; };
    // Drops the alpha byte. Qt keeps red in the high byte, so the brush RGB(255, 220, 0) reads as
    // 0xFFDC00.
    const auto colour = [&image](int x, int y) { return image.pixel(x, y) & 0xFFFFFF; };

    // The circle: a 100-pixel square centred in the 200 x 100 rectangle, so
    // its outline crosses the middle row 50 pixels in from either side.
    EXPECT_FALSE(dark(20 + 45, 70));
    // The outline's middle lies at 50 + 3 / 2 = 51 pixels, and a pen of 3 covers 50 to 52. Which
    // of them comes out dark is left open.
    EXPECT_TRUE(dark(20 + 50, 70) || dark(20 + 51, 70) || dark(20 + 52, 70));
    EXPECT_EQ(colour(120, 70), 0xFFDC00u) << "filled with the brush";
    EXPECT_FALSE(dark(20 + 155, 70));
    // The rounded square: 100 x 100 in the middle of 100 x 160, unfilled.
    EXPECT_EQ(colour(310, 20 + 30), 0x0000FFu) << "its top edge, 30 pixels down";
    EXPECT_EQ(colour(310, 20 + 10), 0xFFFFFFu);
    EXPECT_EQ(colour(310, 100), 0xFFFFFFu) << "clear inside";
    // The gradient runs from red on the left to white on the right.
    EXPECT_GT(qRed(image.pixel(410, 50)), 200);
    // Column 410 is 10 of 150 pixels into the gradient, where green has risen to about 17. Column
    // 540 is 140 pixels in, at about 238.
    EXPECT_LT(qGreen(image.pixel(410, 50)), 80);
    EXPECT_GT(qGreen(image.pixel(540, 50)), 200);
    // The separator's dots run down its left edge only.
    int dots = 0;
    for (int y = 200; y < 320; ++y)
        dots += dark(20, y) ? 1 : 0;
    // Of 120 rows a solid line would darken about 120 and a missing one none. The limits tell dots
    // from both without fixing the dot pattern.
    EXPECT_GT(dots, 20);
    EXPECT_LT(dots, 110);
    EXPECT_FALSE(dark(35, 260));
    // Three points at 96 pixels per inch: four pixels of maroon along the top.
    int thickness = 0;
    // The scan starts above the line's top at 200 and ends below it. Pixels blended with the
    // background don't match the exact colour, so the count also needs sharp edges: 3 * 96 / 72 =
    // 4.
    for (int y = 195; y < 215; ++y)
        thickness += colour(200, y) == 0x800000u ? 1 : 0;
    EXPECT_EQ(thickness, 4);
}
