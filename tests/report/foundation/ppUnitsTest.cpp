/*
 * Exercises conversions between thousandths of a millimetre and screen, printer and metric units,
 * then the borders, gradients, fonts and off-screen canvases that depend on them. Small helpers
 * stand in for the surroundings: a printer with fixed resolutions, a guard for the screen's
 * resolution, an image whose pixels can be read back after drawing, and a hub that accepts design
 * messages. The screen's resolution is shared by the whole process, and many expected figures
 * assume 96 pixels per inch. A test that needs another value therefore holds a guard, which puts
 * 96 back when its scope ends.
 */
#include "report/foundation/ppUnits.h"

#include "platform/graphics/Metafile.h"
#include "platform/graphics/PainterCanvas.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppComm.h"
#include "report/foundation/ppDesignEventHub.h"
#include "report/foundation/ppDeviceCanvas.h"
#include "tests/report/foundation/StringListItems.h"

#include <QImage>

#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

namespace {

// A printer of 600 x 300 pixels per inch.
class TTestPrinter : public IppDeviceResolution {
public:
    // The two directions differ on purpose of the checks: a conversion that used the wrong axis
    // would be off by a factor of two.
    int32_t GetPixelsPerInch(TppResolutionType aResolution) const override
    {
        return aResolution == pprtVertical ? 300 : 600;
    }
};

// Sets the screen's resolution for one test.
class TScreenResolution {
public:
    explicit TScreenResolution(int32_t aPixelsPerInch) { ppSetScreenPixelsPerInch(aPixelsPerInch); }
    // Puts back 96, not the value found at construction, so guards must not be nested: the end of
    // an inner one would leave the outer one's scope at 96.
    ~TScreenResolution() { ppSetScreenPixelsPerInch(96); }
    // A copy's destructor would reset the resolution while the first guard is still in use.
    TScreenResolution(const TScreenResolution&) = delete;
    TScreenResolution& operator=(const TScreenResolution&) = delete;
};

// A white image with a canvas of the given resolution.
struct TImageCanvas {
    // A new QImage has undefined pixels, so the comma expression fills it with white before its
    // address goes to the canvas. The tests read white as "nothing was drawn here".
    TImageCanvas(int32_t aSize, int32_t aPixelsPerInch)
        : Image(aSize, aSize, QImage::Format_RGB32),
          Canvas((Image.fill(Qt::white), &Image),
                 TDeviceCaps{DT_RASDISPLAY, aSize, aSize, aPixelsPerInch, aPixelsPerInch})
    {
    }
    // Rebuilds the colour as a TColor so that it compares directly with constants such as clRed.
    // The coordinates must lie inside the image.
    TColor Pixel(int32_t x, int32_t y) const
    {
        const QRgb p = Image.pixel(x, y);
        return RGB(qRed(p), qGreen(p), qBlue(p));
    }
    // Counts over the half-open range from..to, so 0 and the image's width cover a full row. The
    // comparison adds 1 for a match and 0 otherwise.
    int32_t CountInRow(int32_t y, int32_t from, int32_t to, TColor color) const
    {
        int32_t count = 0;
        for (int32_t x = from; x < to; ++x)
            count += Pixel(x, y) == color;
        return count;
    }
    int32_t CountInColumn(int32_t x, int32_t from, int32_t to, TColor color) const
    {
        int32_t count = 0;
        for (int32_t y = from; y < to; ++y)
            count += Pixel(x, y) == color;
        return count;
    }

    // Members are initialised in the order of declaration. Image must stay ahead of Canvas, whose
    // initialiser fills it and takes its address; in turn Canvas is destroyed first.
    QImage Image;
    TPainterCanvas Canvas;
};

// A hub that ignores design messages. The tests read the last announced change from the base class
// through GetPropertyChangeParams.
class TTestHub : public TppDesignEventHub {
    VELMIRA_CLASS(TTestHub, TppDesignEventHub)
public:
    explicit TTestHub(TComponent* aOwner) : TppDesignEventHub(aOwner) {}

protected:
    void DesignMessage(TppCommunicator*, int32_t, TObject*) override {}
};

VELMIRA_CLASS_INFO(TTestHub, table) {}

} // namespace

TEST(ppUnits, ThousandthsToEveryUnitAndBack)
{
    const TTestPrinter printer;
    struct TCase {
        int32_t Thousandths;
        TppUnitType Unit;
        TppResolutionType Resolution;
        const IppDeviceResolution* Printer;
        float Value;
    };
    // Values that convert both ways without loss.
    const std::vector<TCase> cases = {
        {25400, utInches, pprtHorizontal, nullptr, 1.0f}, // 0.999998 rounded to four decimals
        {12700, utInches, pprtHorizontal, nullptr, 0.5f},
        {-25400, utInches, pprtHorizontal, nullptr, -1.0f},
        {25400, utScreenPixels, pprtHorizontal, nullptr, 96}, // 95.9998 rounded
        {25400, utMillimeters, pprtHorizontal, nullptr, 25.4f},
        {-1500, utMillimeters, pprtHorizontal, nullptr, -1.5f},
        {25400, utPrinterPixels, pprtHorizontal, &printer, 600},
        {25400, utPrinterPixels, pprtVertical, &printer, 300},
        {25400, utPrinterPixels, pprtVertical, nullptr, 96}, // without printer the screen's resolution
        {123456, utMMThousandths, pprtHorizontal, nullptr, 123456},
        {0, utInches, pprtHorizontal, nullptr, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.Thousandths << " unit " << int(c.Unit) << " resolution " << int(c.Resolution));
        // 25400 thousandths of a millimetre are one inch, hence 600 or 300 on the test printer and
        // 96 on the screen. Floats are compared with a small tolerance, while the way back below
        // must give the exact integer.
        EXPECT_FLOAT_EQ(ppFromMMThousandths(c.Thousandths, c.Unit, c.Resolution, c.Printer), c.Value);
        EXPECT_EQ(ppToMMThousandths(c.Value, c.Unit, c.Resolution, c.Printer), c.Thousandths);
    }
}

TEST(ppUnits, RoundingTruncationAndLimits)
{
    struct TCase {
        float Value;
        TppUnitType Unit;
        int32_t Thousandths;
    };
    // Apart from truncation and ties, the table fixes what happens at the edges: results beyond
    // the 32-bit range stop at its nearest end, while a value that is not a number and an unknown
    // unit both give 0. For example, 1e12 millimetres would be 1e15 thousandths and end as
    // 2147483647.
    const std::vector<TCase> toThousandths = {
        {1234.9f, utMMThousandths, 1234}, // truncated, not rounded
        {-1234.9f, utMMThousandths, -1234},
        {1.2349f, utMillimeters, 1235},
        {0.0625f, utMillimeters, 62}, // 62.5: ties go to the even neighbour
        {0.1875f, utMillimeters, 188},
        {-0.0625f, utMillimeters, -62},
        {1.0f, utInches, 25400}, // 25400.05
        {1e12f, utMillimeters, std::numeric_limits<int32_t>::max()},
        {-1e12f, utInches, std::numeric_limits<int32_t>::min()},
        {3e9f, utMMThousandths, std::numeric_limits<int32_t>::max()},
        {std::numeric_limits<float>::quiet_NaN(), utMillimeters, 0},
        {5.0f, static_cast<TppUnitType>(9), 0},
    };
    for (const TCase& c : toThousandths) {
        SCOPED_TRACE(testing::Message() << c.Value << " unit " << int(c.Unit));
        EXPECT_EQ(ppToMMThousandths(c.Value, c.Unit), c.Thousandths);
    }
    // The float factor drifts over long distances: 960 pixels are 254000.5.
    EXPECT_FLOAT_EQ(ppFromMMThousandths(254000, utScreenPixels), 960.0f);
    // There and back is not exact at this size: 254000 gives 960 pixels, but 960 pixels give
    // 254001. Code that converts repeatedly can drift.
    EXPECT_EQ(ppToMMThousandths(960, utScreenPixels), 254001);
    EXPECT_FLOAT_EQ(ppFromMMThousandths(1000, utInches), 0.0394f);    // 0.03937 to four decimals
    // Screen pixels come out as whole numbers, whereas inches keep four decimals.
    EXPECT_FLOAT_EQ(ppFromMMThousandths(1000, utScreenPixels), 4.0f); // 3.7795
    EXPECT_FLOAT_EQ(ppFromMMThousandths(1, utMillimeters), 0.001f);
    EXPECT_FLOAT_EQ(ppFromMMThousandths(5, static_cast<TppUnitType>(9)), 0.0f);
    // The PPI variants take the resolution as an argument, for printer pixels too, so neither a
    // printer nor the screen's 96 enters the result.
    EXPECT_FLOAT_EQ(ppFromMMThousandthsPPI(25400, utScreenPixels, 300), 300.0f);
    EXPECT_FLOAT_EQ(ppFromMMThousandthsPPI(25400, utPrinterPixels, 72), 72.0f);
    EXPECT_EQ(ppToMMThousandthsPPI(72, utPrinterPixels, 72), 25400);

    EXPECT_FLOAT_EQ(ppFromScreenPixels(96, utInches), 1.0f);
    // 48 pixels at 96 per inch are half an inch, which is 12.7 millimetres.
    EXPECT_FLOAT_EQ(ppFromScreenPixels(48, utMillimeters), 12.7f);
    EXPECT_EQ(ppToScreenPixels(1.0f, utInches), 96);
    EXPECT_EQ(ppToScreenPixels(12.7f, utMillimeters), 48);
}

TEST(ppUnits, ScreenResolutionScalesDesignSizes)
{
    // These two run before the guard exists, at 96 pixels per inch, where scaling changes nothing.
    EXPECT_EQ(ppScaleToScreenDPI(10), 10);
    EXPECT_EQ(ppScaleFromScreenDPI(10), 10);
    const TScreenResolution screen(120);
    // The factor is 120 / 96 = 1.25 towards the screen and its inverse, 0.8, on the way back: 12 *
    // 0.8 = 9.6, which rounds to 10.
    EXPECT_EQ(ppScaleToScreenDPI(10), 12);   // 12.5 to the even neighbour
    EXPECT_EQ(ppScaleToScreenDPI(11), 14);   // 13.75
    EXPECT_EQ(ppScaleFromScreenDPI(12), 10); // 9.6
    EXPECT_FLOAT_EQ(ppFromMMThousandths(25400, utScreenPixels), 120.0f);
    EXPECT_EQ(ppToMMThousandths(120, utScreenPixels), 25400);

    // The smaller of the two ratios wins so that both dimensions fit: 100 / 200 = 0.5 against 100
    // / 100 = 1 here, and 100 / 50 = 2 against 400 / 100 = 4 below. A source size of zero or less
    // gives 0 instead of a division by zero or a negative scale.
    EXPECT_DOUBLE_EQ(ppCalcFitScale(200, 100, 100, 100), 0.5);
    EXPECT_DOUBLE_EQ(ppCalcFitScale(50, 100, 100, 400), 2.0);
    EXPECT_DOUBLE_EQ(ppCalcFitScale(0, 100, 100, 100), 0.0);
    EXPECT_DOUBLE_EQ(ppCalcFitScale(100, -1, 100, 100), 0.0);
}

TEST(ppUnits, PropertyEditorListsFollowTheLibrarysLocale)
{
    TStringList lines;
    lines.SetText(QStringLiteral("25400\nx\n12700\n-1500"));
    // The list is converted in place, line by line. Text that is no number becomes 0 and keeps its
    // line, so positions still match; decimals use a comma, as in -1500 / 25400 = -0,0591.
    ppFromMMThousandthsList(lines, utInches);
    EXPECT_EQ(Items(lines), QStringList({"1", "0", "0,5", "-0,0591"}));
    lines.SetText(QStringLiteral("1\nabc\n0,5\n2,54"));
    ppToMMThousandthsList(lines, utMillimeters);
    EXPECT_EQ(Items(lines), QStringList({"1000", "0", "500", "2540"}));
}

TEST(ppAttributes, BorderSidesVisibilityAndWeights)
{
    TppBorder border(nullptr);
    int changes = 0;
    border.OnChange = [&changes](TObject*) { ++changes; };
    EXPECT_FALSE(border.GetVisible());
    EXPECT_TRUE(border.GetNone());
    border.SetVisible(true); // a visible border without sides gets all four
    EXPECT_TRUE(border.GetAll());
    border.SetBorderPositions({bpTop});
    EXPECT_TRUE(border.GetVisible());
    // The border remembers the sides it had before the latest change, here the four that
    // SetVisible(true) filled in.
    EXPECT_TRUE(border.GetPreviousBorderPositions() ==
                (TppBorderPositions{bpLeft, bpTop, bpRight, bpBottom}));
    border.SetNone(true);
    EXPECT_FALSE(border.GetVisible());
    border.SetNone(false);
    border.SetAll(false);
    EXPECT_TRUE(border.GetNone());
    // Five setter calls precede this, yet the handler ran three times: a call does not always
    // count as a change.
    EXPECT_EQ(changes, 3);

    // Weights are in points, 72 to the inch. 0.75 points are 0.75 * 25400 / 72 = 264.6
    // thousandths, rounded to 265, and 0.75 * 96 / 72 = 1 screen pixel.
    border.SetWeight(0.75f);
    EXPECT_EQ(border.GetMMWeight(), 265); // 0.75 / 72 inch
    EXPECT_EQ(border.GetSPWeight(), 1);
    border.SetWeight(0.1f);
    EXPECT_EQ(border.GetSPWeight(), 1); // at least one pixel
    border.SetSPWeight(3);
    // 3 pixels are 3 * 72 / 96 = 2.25 points; the tolerance leaves room for rounding on the way.
    EXPECT_NEAR(border.GetWeight(), 2.25, 0.01);
    border.SetMMWeight(25400);
    EXPECT_FLOAT_EQ(border.GetWeight(), 72.0f);

    TppBorder copy(nullptr);
    copy.Assign(&border);
    EXPECT_TRUE(copy.EqualTo(border));
    copy.SetColor(clRed);
    EXPECT_FALSE(copy.EqualTo(border));
    TFont font;
    // A font is not a border, so Assign refuses it with an exception rather than copying nothing
    // in silence.
    EXPECT_THROW(copy.Assign(&font), EConvertError);
}

TEST(ppAttributes, ChangesAreAnnouncedToTheHubAndLoadingOnlyStores)
{
    // The root owns the hub and the communicator, which are therefore not deleted here. The border
    // and the gradient are declared later and so are destroyed first, while their owner still
    // exists.
    TComponent root(nullptr);
    auto* hub = new TTestHub(&root);
    auto* owner = new TppCommunicator(&root);
    owner->SetDesignEventHub(hub);
    TppPageBorder border(owner);
    TppGradient gradient(owner);
    // Pairs a change with the name the hub should receive. Neighbouring names differ, so a change
    // that went unannounced would leave the previous name in the hub and fail. Shadow carries the
    // prefix PageBorder, while properties shared with the plain border keep Border even on a page
    // border.
    const std::vector<std::pair<std::function<void()>, QString>> changes = {
        {[&] { border.SetColor(clRed); }, "Border.Color"},
        {[&] { border.SetBorderPositions({bpLeft}); }, "Border.Positions"},
        {[&] { border.SetStyle(psDash); }, "Border.Style"},
        {[&] { border.SetWeight(2); }, "Border.Weight"},
        {[&] { border.SetVisible(false); }, "Border.Visible"},
        {[&] { border.SetShadow(true); }, "PageBorder.Shadow"},
        {[&] { gradient.SetStartColor(clRed); }, "Gradient.StartColor"},
        {[&] { gradient.SetEndColor(clBlue); }, "Gradient.EndColor"},
        {[&] { gradient.SetStyle(gsVertical); }, "Gradient.Style"},
    };
    for (const auto& [change, name] : changes) {
        SCOPED_TRACE(name.toStdString());
        change();
        EXPECT_EQ(hub->GetPropertyChangeParams().PropertyName, name);
        EXPECT_EQ(hub->GetPropertyChangeParams().Component, owner);
    }

    owner->Loading();
    // Stored properties may arrive in any order while the owner loads. Once loaded, removing the
    // sides also hides a border, so applying that rule here would lose a visibility read earlier.
    border.SetBorderPositions({});
    border.SetVisible(true);
    border.SetBorderPositions({});
    EXPECT_TRUE(border.GetVisible()) << "a loading owner's border keeps its stored visibility";
    owner->Loaded();

    // A page border made visible without weight gets one screen pixel.
    TppPageBorder page(nullptr);
    page.SetVisible(true);
    EXPECT_EQ(page.GetSPWeight(), 1);
    EXPECT_GT(page.GetWeight(), 0);
    TppPageBorder copy(nullptr);
    copy.Assign(&border);
    EXPECT_TRUE(copy.GetShadow());
    TppBorder plain(nullptr);
    // A plain border has no shadow to copy, so assigning one clears the flag left by the page
    // border.
    copy.Assign(&plain);
    EXPECT_FALSE(copy.GetShadow());

    TppGradient other(nullptr);
    int announced = 0;
    other.OnChange = [&announced](TObject*) { ++announced; };
    other.Assign(&gradient);
    // Assign copies the gradient's values without calling OnChange, unlike the single setters,
    // which announce to the hub above.
    EXPECT_EQ(announced, 0);
    EXPECT_TRUE(other.IsEqualTo(gradient));
}

TEST(ppAttributes, BordersAreRunsOfLinesAsThickAsTheDeviceNeeds)
{
    struct TCase {
        int32_t PixelsPerInch;
        float Weight;
        int32_t PenWidth;
        int32_t Lines;
    };
    // The line count is points * pixels per inch / 72, rounded, and at least 1. With a pen width
    // of 0 the weight supplies the points: 3 * 96 / 72 = 4. A given pen width is itself counted in
    // points: 2 * 600 / 72 = 16.67 gives 17 lines although the weight is 1.
    const std::vector<TCase> cases = {
        {300, 0.5f, 0, 1},                    // the weight rounds to 0 points: one line still
        {300, 0.5f, 1, 4},                    // 300 / 72 = 4.17
        {96, 3.0f, 0, 4},   {96, 2.5f, 0, 3}, // 2.5 points round to 2: 2.67 pixels round to 3
        {600, 1.0f, 2, 17},                   // 16.67
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.PixelsPerInch << " ppi, weight " << c.Weight << ", pen " << c.PenWidth);
        TImageCanvas image(60, c.PixelsPerInch);
        TppBorder border(nullptr);
        border.SetWeight(c.Weight);
        border.SetBorderPositions({bpLeft, bpBottom});
        TppBorder::DrawBorder(image.Canvas, {5, 5, 50, 50}, c.PenWidth, border);
        // Row 30 and column 30 each cross a single side. Even with 17 lines the left side covers
        // columns 5 to 21 and the bottom side rows 34 to 50, so the two counts do not disturb each
        // other.
        EXPECT_EQ(image.CountInRow(30, 0, 60, clBlack), c.Lines); // the left side, inside the rectangle
        EXPECT_EQ(image.Pixel(5, 30), clBlack);
        EXPECT_EQ(image.CountInColumn(30, 0, 60, clBlack), c.Lines); // the bottom side from its edge upwards
        EXPECT_EQ(image.Pixel(30, 50), clBlack);
        // The rectangle's bottom coordinate is itself drawn on, and nothing goes below it.
        EXPECT_EQ(image.Pixel(30, 51), clWhite);
    }
    // A stored weight no device could draw is bounded, not drawn for ever.
    TImageCanvas image(60, 300);
    TppBorder heavy(nullptr);
    heavy.SetWeight(1e30f);
    heavy.SetBorderPositions({bpLeft});
    TppBorder::DrawBorder(image.Canvas, {5, 5, 50, 50}, heavy);
    // Columns 5 to 59 are black: the band starts at the left edge, runs past the rectangle's right
    // side and ends with the image.
    EXPECT_EQ(image.CountInRow(30, 0, 60, clBlack), 55);
}

TEST(ppAttributes, GradientsFillTheShapeOnly)
{
    TImageCanvas image(40, 96);
    TppGradient gradient(nullptr);
    gradient.SetStartColor(clBlack);
    gradient.SetEndColor(clBlue);
    gradient.SetStyle(gsHorizontal);
    TppGradient::FillGradient(image.Canvas, gradient, TPoint{}, {0, 0, 40, 20}, stEllipse);
    EXPECT_EQ(image.Pixel(0, 0), clWhite); // the corner lies outside the ellipse
    EXPECT_EQ(image.Pixel(0, 10), clBlack);
    // Column 39 would get the full end colour, so the 40 columns make 39 steps.
    EXPECT_EQ(image.Pixel(38, 10), RGB(0, 0, 248)); // 255 * 38 / 39, truncated
    EXPECT_EQ(image.Pixel(20, 25), clWhite);
    // Filling changes the canvas's brush and clipping. Callers find a clear brush afterwards and
    // no clip region, which would otherwise cut off later drawing.
    EXPECT_EQ(image.Canvas.GetBrush()->GetStyle(), bsClear);
    TRegion clip;
    EXPECT_EQ(image.Canvas.GetClipRgn(clip), 0) << "no clip region is left behind";

    gradient.SetStyle(gsNone); // top to bottom
    TppGradient::FillGradient(image.Canvas, gradient, {0, 20, 40, 40});
    EXPECT_EQ(image.Pixel(0, 20), clBlack);
    // Both ends of row 20 are black, so the colour changes from row to row and not across.
    EXPECT_EQ(image.Pixel(39, 20), clBlack);
    EXPECT_EQ(image.Pixel(0, 39), clBlue);

    TImageCanvas polygon(40, 96);
    TppGradient::FillGradient(polygon.Canvas, gradient, {0, 0, 40, 40},
                              TppPointArray{{0, 0}, {40, 0}, {0, 40}});
    EXPECT_EQ(polygon.Pixel(1, 0), clBlack);
    // The triangle's long side runs along x + y = 40. This point lies beyond it and must stay
    // white, while (1, 0) is inside on the first, black row.
    EXPECT_EQ(polygon.Pixel(38, 38), clWhite);
}

TEST(ppAttributes, ShadowBordersAreBevelledGradientBands)
{
    TImageCanvas image(100, 96);
    TppBorder border(nullptr);
    border.SetColor(clBlack);
    border.SetBorderPositions({bpLeft, bpBottom});
    // 6 points at 96 pixels per inch are 6 * 96 / 72 = 8 pixels, so the left band covers columns 0
    // to 7 and the bottom band rows 92 to 99. The border supplies the sides and the inner colour;
    // its own weight is not what sets the width.
    TppPageBorder::DrawShadowBorder(image.Canvas, {0, 0, 100, 100}, 6, clWhite, border); // bands of 8 pixels
    EXPECT_EQ(image.Pixel(0, 50), clWhite);  // the given colour at the outer edge
    EXPECT_NE(image.Pixel(7, 50), clWhite);  // darkening towards the border colour
    EXPECT_EQ(image.Pixel(8, 50), clWhite);  // outside the band
    EXPECT_EQ(image.Pixel(99, 50), clWhite); // no right side
    EXPECT_EQ(image.Pixel(50, 99), clWhite);
    EXPECT_NE(image.Pixel(50, 93), clWhite);
    EXPECT_EQ(image.Pixel(50, 91), clWhite);
}

TEST(ppAttributes, RotatedTextMovesOffTheLinesItStartsOn)
{
    const TTestPrinter printer;
    TppBorder border(nullptr);
    border.SetWeight(3); // 4 screen pixels; 25 x 12.5 printer pixels
    struct TCase {
        double Angle;
        TppBorderPositions Sides;
        const IppDeviceResolution* Printer;
        int32_t Left;
        int32_t Top;
    };
    // The angle decides which sides the start of the text touches, and only lines present there
    // push it inwards by their thickness. At 45 degrees left and bottom count: 100 + 4 and 100 -
    // 4. At 90 degrees the top line is ignored, and at 300 degrees right and bottom lines move
    // nothing. With the printer the left shift uses 600 pixels per inch (25) and the top shift 300
    // (12.5, rounded to 12).
    const std::vector<TCase> cases = {
        {45, {bpLeft, bpBottom}, nullptr, 104, 96},  {90, {bpLeft, bpTop}, nullptr, 104, 100},
        {135, {bpRight, bpBottom}, nullptr, 96, 96}, {270, {bpRight, bpTop}, nullptr, 96, 104},
        {0, {bpLeft, bpTop}, nullptr, 104, 104},     {300, {bpRight, bpBottom}, nullptr, 100, 100},
        {45, {bpLeft, bpBottom}, &printer, 125, 88}, // 12.5 to the even neighbour
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Angle);
        border.SetBorderPositions(c.Sides);
        int32_t left = 100;
        int32_t top = 100;
        TppBorder::AdjustRotatedText(border, c.Angle, c.Printer, left, top);
        EXPECT_EQ(left, c.Left);
        EXPECT_EQ(top, c.Top);
    }
    // An absurd weight moves the origin to the edge of the range, no further.
    border.SetWeight(1e30f);
    border.SetBorderPositions({bpLeft, bpBottom});
    int32_t left = 100;
    int32_t top = 100;
    TppBorder::AdjustRotatedText(border, 45, &printer, left, top);
    // The shift is bounded to the largest 32-bit integer, and adding it to 100 must stop there
    // instead of wrapping round. Subtracting it from 100 still fits, so the top is not cut off.
    EXPECT_EQ(left, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(top, 100 - std::numeric_limits<int32_t>::max());
}

TEST(ppAttributes, FontsCompareAllTheirParts)
{
    TppFont font;
    font.SetName(QStringLiteral("Arial"));
    font.SetSize(10);
    font.SetStyle({fsBold});
    const std::unique_ptr<TFont> clone = TppFont::Clone(font);
    EXPECT_TRUE(font.EqualTo(*clone));
    clone->SetName(QStringLiteral("arial"));
    // Names are compared with regard to case.
    EXPECT_FALSE(TppFont::Compare(font, *clone));
    clone->SetName(QStringLiteral("Arial"));
    // The name is restored first, so the orientation is the one remaining difference.
    clone->SetOrientation(900);
    EXPECT_FALSE(TppFont::Compare(font, *clone));
    // Both classes must be registered to be found by name, and Size must be published to be
    // reachable as a property.
    EXPECT_NE(GetClass(QStringLiteral("TppFont")), nullptr);
    EXPECT_NE(GetClass(QStringLiteral("TppPageBorder")), nullptr);
    EXPECT_TRUE(IsPublishedProp(&font, QStringLiteral("Size")));

    EXPECT_GT(ppGetTextWidth(font, QStringLiteral("Relatório")), ppGetTextWidth(font, QStringLiteral("R")));
    // 10 points at 96 pixels per inch are an em of about 13 pixels, so a line of text is taller
    // than 10.
    EXPECT_GT(ppGetTextHeight(font, QStringLiteral("R")), 10);
    EXPECT_GT(ppGetAverageCharWidth(font), 0);
}

// Arial 10 measured in screen pixels, whatever device the font was made for.
// The figures are Liberation Sans's tables (OS/2 winAscent 1854, winDescent
// 434, xAvgCharWidth and hmtx over 2048 units) scaled to a 13 pixel em at 96
// pixels per inch and an 83 pixel em at 600.
TEST(ppUnits, TextIsMeasuredInScreenPixelsWhateverTheFontsResolution)
{
    const QString sample = QStringLiteral("Velmira / Proposta Escrita");
    struct TCase {
        int32_t Screen;
        int32_t Height, Average, Width;
    };
    // The heights follow from (1854 + 434) / 2048 of the em: 13 pixels give 14.5, expected as 15,
    // and 83 pixels give 92.7, expected as 93.
    for (const TCase& c : {TCase{96, 15, 8, 153}, TCase{600, 93, 48, 958}}) {
        // Declared inside the loop so that 96 is back in force before the next case sets its own
        // resolution.
        const TScreenResolution screen(c.Screen);
        for (const int32_t fontPpi : {96, 600, 300}) {
            SCOPED_TRACE(QStringLiteral("screen %1, font made at %2").arg(c.Screen).arg(fontPpi).toStdString());
            TFont font;
            font.SetPixelsPerInch(fontPpi);
            font.SetName(QStringLiteral("Arial"));
            font.SetSize(10);
            EXPECT_EQ(ppGetTextHeight(font, sample), c.Height);
            EXPECT_EQ(ppGetAverageCharWidth(font), c.Average);
            EXPECT_EQ(ppGetTextWidth(font, sample), c.Width);
            EXPECT_EQ(font.GetPixelsPerInch(), fontPpi) << "the font itself is left alone";
        }
    }
}

TEST(ppDeviceCanvas, FontsKeepTheDevicesResolutionAndTheBitmapReachesTheDevice)
{
    TImageCanvas device(40, 300);
    // The height comes before the width in this constructor; the two expectations below would
    // catch a swap.
    TppDeviceCompatibleCanvas buffer(device.Canvas, 10, 20);
    EXPECT_EQ(buffer.GetWidth(), 20);
    EXPECT_EQ(buffer.GetHeight(), 10);
    TFont screenFont;
    screenFont.SetName(QStringLiteral("Arial"));
    screenFont.SetSize(12); // at 96 pixels per inch
    // Assign brings the screen font's 96 pixels per inch along, which would make text far too
    // small on a 300 pixel device until the font is adapted.
    buffer.GetCanvas().GetFont()->Assign(&screenFont);
    buffer.GetCanvas().LineTo(1, 1); // any drawing call brings the font to the device's resolution
    EXPECT_EQ(buffer.GetCanvas().GetFont()->GetPixelsPerInch(), 300);
    EXPECT_EQ(buffer.GetCanvas().GetFont()->GetSize(), 12);
    // The point size stays and the height is recomputed: 12 * 300 / 72 = 50. The minus sign marks
    // a height measured on the em rather than on the whole character cell.
    EXPECT_EQ(buffer.GetCanvas().GetFont()->GetHeight(), -50);

    buffer.GetCanvas().FillSolidRect({0, 0, 20, 10}, clRed);
    // Marks the last column and row of the buffer, so a copy that is one pixel short would show.
    buffer.GetCanvas().SetPixel(19, 9, clBlue);
    // The target is 20 x 10 pixels like the buffer, so pixels map one to one: (19, 9) lands on
    // (29, 19). Right and bottom coordinates lie outside the copied area.
    buffer.RenderToDevice({10, 10, 30, 20}, cmSrcCopy);
    EXPECT_EQ(device.Pixel(9, 10), clWhite);
    EXPECT_EQ(device.Pixel(10, 10), clRed);
    EXPECT_EQ(device.Pixel(29, 19), clBlue);
    EXPECT_EQ(device.Pixel(30, 19), clWhite);
}

TEST(ppDeviceCanvas, MetafileCanvasRecordsForTheReferenceDeviceAtItsFontResolution)
{
    TImageCanvas device(40, 300);
    TMetafile metafile;
    EXPECT_THROW(TppMetaFileCanvas(nullptr, device.Canvas), EArgumentException);
    {
        // The block ends the canvas's life before the metafile is examined, because a metafile
        // canvas hands over its recording when it is destroyed.
        TppMetaFileCanvas canvas(&metafile, device.Canvas);
        EXPECT_EQ(canvas.GetPixelsPerInch(), (TPoint{300, 300}));
        TFont screenFont;
        screenFont.SetName(QStringLiteral("Arial"));
        screenFont.SetSize(12); // at 96 pixels per inch
        canvas.GetFont()->Assign(&screenFont);
        // This call does two jobs: it adapts the font to the reference device's 300 pixels per
        // inch, and it gives the metafile something to hold.
        canvas.TextOut(0, 0, QStringLiteral("Proposta"));
        EXPECT_EQ(canvas.GetFont()->GetPixelsPerInch(), 300);
        EXPECT_EQ(canvas.GetFont()->GetHeight(), -50);
    }
    EXPECT_FALSE(metafile.GetEmpty());
}
