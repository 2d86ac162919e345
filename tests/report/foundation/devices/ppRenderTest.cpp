// Laying out and rendering draw commands: draw infos, renderers and their
// registry, the graphics device and rotated text.

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/ExtCtrls.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDrawInfo.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppFileDeviceUtils.h"
#include "report/foundation/ppGraphicsContext.h"
#include "report/foundation/ppGraphicsDevice.h"
#include "report/foundation/ppGraphicsRenderer.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPlainText.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppRotatedText.h"
#include "report/foundation/ppUnits.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A context at any resolution over a bitmap, standing for a printer.
class TDeviceContext : public TppGraphicsContext {
public:
    // The resolution and the bitmap's size are independent: 600 pixels to the inch over 100 pixels
    // covers a sixth of an inch. That is enough for layout tests, which read numbers and do not
    // look at pixels.
    TDeviceContext(int32_t aPixelsPerInch, int32_t aSize) : FBitmap(aSize, aSize)
    {
        SetPixelsPerInch({aPixelsPerInch, aPixelsPerInch});
        SetScale(1.0);
        FBitmap.GetCanvas()->FillSolidRect({0, 0, aSize, aSize}, clWhite);
    }
    // The method is const in the base while a bitmap hands out its canvas from a non-const method,
    // hence the cast.
    TCanvas* GetCanvas() const override { return const_cast<TBitmap&>(FBitmap).GetCanvas(); }
    TColor Pixel(int32_t x, int32_t y) const { return GetCanvas()->GetPixel(x, y); }

private:
    TBitmap FBitmap;
};

// A screen context over a white bitmap.
struct TScreen {
    // The white ground matters to the pixel tests, which take whatever is not white as drawn.
    // aScale is the zoom, so 0.1 draws at a tenth of the size.
    explicit TScreen(int32_t aSize = 400, double aScale = 1.0)
        : Bitmap(aSize, aSize), Context(Bitmap.GetCanvas(), aScale)
    {
        Bitmap.GetCanvas()->FillSolidRect({0, 0, aSize, aSize}, clWhite);
    }
    // The context is built on this bitmap's canvas, so the bitmap has to stay declared before it.
    TBitmap Bitmap;
    TppGraphicsContextScreen Context;
};

// Thousandths of a millimetre of n screen pixels.
int32_t SP(int32_t n)
{
    // Lets a test give a command's place in pixels and expect the same pixels back at scale 1. At
    // 96 pixels to the inch, SP(96) is 25400.
    return ppToMMThousandths(static_cast<float>(n), utScreenPixels);
}

// Makes a command with no owner, parent or page; the caller owns it. Tests can thus lay out and
// draw a single command without building a page.
template <class T> std::unique_ptr<T> Command(int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight)
{
    auto command = std::make_unique<T>(nullptr);
    command->SetLeft(aLeft);
    command->SetTop(aTop);
    command->SetWidth(aWidth);
    command->SetHeight(aHeight);
    return command;
}

void Render(TppDrawCommand* aCommand, TppGraphicsContext& aContext)
{
    // The registry must be filled before a renderer is looked up. Tests may run alone or in any
    // order, so the registration is asked for on each call.
    ppRegisterGraphicsRenderers();
    TppGraphicsRendererManager::CreateInstance(aCommand)->Draw(aCommand, &aContext);
}

// ---- Draw infos

TEST(TppDrawInfo, AThinBorderStillTakesOnePixelOnEachSide)
{
    TScreen screen;
    auto text = Command<TppDrawText>(SP(10), SP(10), SP(100), SP(20));
    text->GetBorder()->SetVisible(true);
    // 0.1 points is about 0.13 pixels at 96 to the inch and would round to nothing; a visible
    // border is still given one pixel, and the draw rectangle shrinks by it on the four sides.
    text->GetBorder()->SetWeight(0.1f);
    text->GetBorder()->SetBorderPositions(TppBorderPositions{bpLeft, bpTop, bpRight, bpBottom});
    const TppDrawInfoText info(text.get(), &screen.Context);
    EXPECT_EQ(info.GetBorderWidth(), (TPoint{1, 1}));
    const TRect border = info.GetBorderRect();
    EXPECT_EQ(info.GetDrawRect(), (TRect{border.Left + 1, border.Top + 1, border.Right - 1, border.Bottom - 1}));
}

// One point at 600 dpi is 600 / 72 = 8.3, so 8 pixels. A stroke is made of coordinate pairs one
// pixel row apart: rows 0 to 7, a gap as wide as a stroke, then rows 16 to 23, which makes 16
// pairs.
TEST(TppDrawInfo, ADoubleLineAt600DpiHasTwoStrokesOfEightPixels)
{
    TDeviceContext context(600, 100);
    auto line = Command<TppDrawLine>(0, 0, 25400, 25400);
    line->SetWeight(1);
    line->SetLineStyle(lsDouble);
    line->SetLinePosition(lpTop);
    const TppDrawInfoLine info(line.get(), &context);
    EXPECT_EQ(info.GetLineWidth(), 8);
    const TppLineCoordinates& pairs = info.GetLineCoordinates();
    ASSERT_EQ(pairs.size(), 16u);
    EXPECT_EQ(pairs[0].Origin.Y, 0);
    EXPECT_EQ(pairs[7].Origin.Y, 7);
    EXPECT_EQ(pairs[8].Origin.Y, 16);
    EXPECT_EQ(pairs[15].Origin.Y, 23);
}

TEST(TppDrawInfo, DamagedWeightsStayWithinThePage)
{
    // The context is 50 pixels wide while the inch-wide box is 600 at this resolution, so the
    // limit of 50 shows that widths are held to the canvas and not to the command's box.
    TDeviceContext context(600, 50);
    auto line = Command<TppDrawLine>(0, 0, 25400, 25400);
    // Far beyond what an int32_t can hold, as a damaged file might bring; the limit has to apply
    // before the value becomes a whole number.
    line->SetWeight(3.0e30f);
    const TppDrawInfoLine lineInfo(line.get(), &context);
    EXPECT_LE(lineInfo.GetLineWidth(), 50);
    auto shape = Command<TppDrawShape>(0, 0, 25400, 25400);
    // This one fits in an int32_t as it stands but would overflow once scaled to the resolution.
    shape->GetPen()->SetWidth(2000000000);
    shape->GetBorder()->SetVisible(true);
    shape->GetBorder()->SetWeight(3.0e30f);
    const TppDrawInfoShape shapeInfo(shape.get(), &context);
    EXPECT_LE(shapeInfo.GetPenWidth(), 50);
    EXPECT_LE(shapeInfo.GetBorderWidth().X, 50);
}

TEST(TppDrawInfo, CentredSingleLineTextsStartInTheMiddle)
{
    TScreen screen;
    auto text = Command<TppDrawText>(SP(10), SP(10), SP(200), SP(30));
    text->SetText(QStringLiteral("Centre"));
    text->SetTextAlignment(taCentered);
    {
        const TppDrawInfoText info(text.get(), &screen.Context);
        EXPECT_EQ(info.GetTextAlign(), TA_CENTER);
        // For TA_CENTER the canvas takes the position as the middle of the text, so the start is
        // the centre of the draw rectangle and not its left edge.
        EXPECT_EQ(info.GetStartingHPos(), info.GetDrawRect().Left + info.GetDrawWidth() / 2);
    }
    text->SetAutoSize(true);
    // The command's box in screen pixels. Auto-sizing fits the rectangle to the text but must keep
    // the middle at (10 + 210) / 2 = 110; one pixel is allowed for texts of odd width.
    const TRect box{10, 10, 210, 40};
    const TppDrawInfoText info(text.get(), &screen.Context);
    const TRect& rect = info.GetTextRect();
    EXPECT_NEAR((rect.Left + rect.Right) / 2.0, (box.Left + box.Right) / 2.0, 1.0);
    EXPECT_EQ(info.GetDrawRect(), rect);
}

TEST(TppDrawInfo, ATooWideSingleLineShrinksOnceAndKeepsTheHeightItWasMeasuredWith)
{
    TScreen screen;
    // Much too narrow but taller than the line, so the width alone causes the shrink.
    auto text = Command<TppDrawText>(SP(10), SP(10), SP(20), SP(60));
    text->SetText(QStringLiteral("Much too wide for its box"));
    text->GetFont()->SetSize(12);
    // One pixel is enough: the bitmap is there just to lend a canvas for measuring fonts.
    TBitmap bitmap(1, 1);
    bitmap.GetCanvas()->SetFont(text->GetFont());
    const TTextMetric measured = bitmap.GetCanvas()->GetTextMetrics();
    TFont smaller;
    smaller.Assign(text->GetFont());
    // Font heights are negative here, so adding 1 makes the font smaller: -16 becomes -15.
    smaller.SetHeight(smaller.GetHeight() + 1);
    bitmap.GetCanvas()->SetFont(&smaller);
    // Guards the test itself. If both sizes had the same tmHeight, the checks below could not tell
    // which of them the layout had measured with.
    ASSERT_NE(bitmap.GetCanvas()->GetTextMetrics().tmHeight, measured.tmHeight) << "the shrink must show";
    for (const TppAlignVerticalType alignment : {avTop, avCenter, avBottom}) {
        SCOPED_TRACE(static_cast<int>(alignment));
        text->SetVerticalAlignment(alignment);
        const TppDrawInfoText info(text.get(), &screen.Context);
        EXPECT_EQ(info.GetFont()->GetHeight(), text->GetFont()->GetHeight() + 1);
        EXPECT_EQ(info.GetFontMetrics().tmHeight, measured.tmHeight);
        const TRect& draw = info.GetDrawRect();
        const int32_t lineHeight = measured.tmHeight + info.GetLeading();
        // The place is worked out from the height measured before the shrink. In a box of 60
        // pixels, a line of 20 starts at the top, 20 pixels down or 40 pixels down. Taking the
        // smaller font's height would move centred and bottom texts.
        const int32_t top = alignment == avTop      ? draw.Top
                            : alignment == avCenter ? draw.Top + (info.GetDrawHeight() - lineHeight) / 2
                                                    : draw.Bottom - lineHeight;
        EXPECT_EQ(info.GetStartingVPos(), top);
    }
}

TEST(TppDrawInfo, LinesCloseToTheBoxFillItExactly)
{
    TScreen screen;
    auto text = Command<TppDrawText>(0, 0, SP(300), SP(100));
    TStrings lines;
    lines.Add(QStringLiteral("one"));
    lines.Add(QStringLiteral("two"));
    text->SetWrappedText(&lines);
    // The font's own line height, then a box 5 % taller for two lines.
    int32_t lineHeight = 0;
    {
        const TppDrawInfoText probe(text.get(), &screen.Context);
        lineHeight = probe.GetLineHeight();
    }
    // Two pixels over two lines are one more for each: with a line height of 16 the box is 34 and
    // the lines become 17, filling the box with nothing left over.
    text->SetHeight(SP(2 * lineHeight + 2));
    const TppDrawInfoText info(text.get(), &screen.Context);
    EXPECT_EQ(info.GetLineHeight(), lineHeight + 1);
    EXPECT_EQ(info.GetLineHeight() * 2, info.GetDrawHeight());
}

TEST(TppDrawInfo, TooManyLinesGiveUpLeadingBeforeTheFont)
{
    TScreen screen;
    auto text = Command<TppDrawText>(0, 0, SP(300), SP(100));
    TStrings lines;
    for (int i = 0; i < 4; ++i)
        lines.Add(QStringLiteral("line"));
    text->SetWrappedText(&lines);
    int32_t fontHeight = 0;
    int32_t metricHeight = 0;
    {
        // Laid out in a roomy box first, to learn the height the font and its metrics have when
        // nothing needs to give way.
        const TppDrawInfoText probe(text.get(), &screen.Context);
        fontHeight = probe.GetFont()->GetHeight();
        metricHeight = probe.GetFontMetrics().tmHeight;
    }
    // One pixel too little per line: the leading goes, the font stays.
    text->SetHeight(SP(4 * (metricHeight - 1)));
    {
        const TppDrawInfoText info(text.get(), &screen.Context);
        EXPECT_EQ(info.GetFont()->GetHeight(), fontHeight);
        // With a metric height of 16 the box is 60 pixels for 4 lines, 15 for each, so a leading
        // of -1 makes them fit at the full font size.
        EXPECT_EQ(info.GetLeading(), -1);
    }
    // Far too little: the font shrinks.
    text->SetHeight(SP(2 * metricHeight));
    // Now the box is 32 pixels, 8 for each line of 16. Negative leading cannot make up for that
    // much, so the font has to get smaller until four lines fit.
    const TppDrawInfoText info(text.get(), &screen.Context);
    EXPECT_LT(std::abs(info.GetFont()->GetHeight()), std::abs(fontHeight));
    EXPECT_LE(info.GetLineHeight() * 4, info.GetDrawHeight());
}

TEST(TppDrawInfo, JustifiedLinesEndOnTheRightEdgeAndParagraphEndsStayLeft)
{
    TScreen screen;
    auto text = Command<TppDrawText>(0, 0, SP(300), SP(100));
    text->SetTextAlignment(taFullJustified);
    TStrings lines;
    lines.Add(QStringLiteral("aa bb cc"));
    // The two characters at the end mark the end of a paragraph. They are not part of the text
    // shown: the line comes back as "dd ee".
    lines.Add(QStringLiteral("dd ee$\u00B6"));
    text->SetWrappedText(&lines);
    TppDrawInfoText info(text.get(), &screen.Context);
    EXPECT_EQ(info.GetTextLines(0), QStringLiteral("aa bb cc"));
    const TppTextAlignInfo* first = info.GetTextAlignObjects(0);
    ASSERT_NE(first, nullptr);
    // The last piece of a justified line must end on the right edge of the line's rectangle, with
    // no rounding left over from spreading the spaces.
    EXPECT_EQ(first->GetRectArray().back().Right, info.GetTextRects()[0].Right);
    EXPECT_EQ(info.GetTextLines(1), QStringLiteral("dd ee"));
    // A paragraph's last line has no align object, which means it is drawn as plain left text;
    // setting ForceJustifyLastLine below gives it one.
    EXPECT_EQ(info.GetTextAlignObjects(1), nullptr);
    text->SetForceJustifyLastLine(true);
    TppDrawInfoText forced(text.get(), &screen.Context);
    // The line is fetched before its align object, in the same order as for info above; its text
    // is not needed here.
    forced.GetTextLines(1);
    ASSERT_NE(forced.GetTextAlignObjects(1), nullptr);
    EXPECT_EQ(forced.GetTextAlignObjects(1)->GetRectArray().back().Right, forced.GetTextRects()[1].Right);
}

// A memo's tab stop reaches the screen and the printer whether it came with
// a point, a comma or none: a fractional one is rounded to whole thousandths.
TEST(TppDrawInfo, TabStopsAreReadWithEitherDecimalSeparator)
{
    // Lays out a memo with one tab stop and returns that stop in the context's pixels. A fresh
    // screen and text are made each time, so no stop carries over.
    const auto firstStop = [](const QString& aStop) {
        TScreen screen;
        auto text = Command<TppDrawText>(0, 0, SP(300), SP(100));
        text->GetWrappedText()->Add(QStringLiteral("a\tb"));
        text->GetTabStopPositions()->Add(aStop);
        const TppDrawInfoText info(text.get(), &screen.Context);
        return info.GetTabStops()[0];
    };
    const int32_t whole = firstStop(QStringLiteral("50800"));
    // Without this, a reader that turned each stop into 0 would pass the comparisons below.
    EXPECT_GT(whole, 0);
    // 50800.4 rounds down and 50799.6 rounds up, both to 50800, two inches. Reading that stopped
    // at the separator would make 50799 of the second.
    for (const char* stop : {"50800.4", "50800,4", "50799.6", "50799,6"})
        EXPECT_EQ(firstStop(QLatin1String(stop)), whole) << stop;
}

TEST(TppDrawInfo, AStretchedPictureKeepingItsProportionsIsCentred)
{
    TScreen screen;
    auto image = Command<TppDrawImage>(0, 0, SP(200), SP(100));
    TBitmap picture(50, 50);
    image->GetPicture()->SetGraphic(&picture);
    image->SetStretch(true);
    image->SetMaintainAspectRatio(true);
    image->SetAlignHorizontal(ahCenter);
    const TppDrawInfoImage info(image.get(), &screen.Context);
    // The factors are 200 / 50 = 4 across and 100 / 50 = 2 down. The smaller one keeps the whole
    // picture visible, giving 100 by 100, and half of the 100 pixels left over goes to each side:
    // 50 to 150.
    EXPECT_EQ(info.GetImageRect(), (TRect{50, 0, 150, 100}));
    EXPECT_EQ(info.GetClipRect(), info.GetDrawRect());
}

// ---- Renderers

class TDerivedText : public TppDrawText {
    // Has no renderer of its own, so the lookup has to find the one for its ancestor TppDrawText.
    VELMIRA_CLASS(TDerivedText, TppDrawText)
public:
    explicit TDerivedText(TComponent* aOwner) : TppDrawText(aOwner) {}
};

// Descends straight from TppDrawCommand, so no specific renderer fits and the lookup ends at the
// generic one.
class TOwnCommand : public TppDrawCommand {
    VELMIRA_CLASS(TOwnCommand, TppDrawCommand)
public:
    explicit TOwnCommand(TComponent* aOwner) : TppDrawCommand(aOwner) {}
};

// Serves the same command class as its base, which makes it a rival for TppDrawText in the
// registry.
class TSecondTextRenderer : public TppGraphicsRendererText {
    VELMIRA_CLASS(TSecondTextRenderer, TppGraphicsRendererText)
public:
    TSecondTextRenderer() = default;
};

TEST(TppGraphicsRenderer, LookupWalksUpTheAncestryAndTheFirstRegistrationWins)
{
    ppRegisterGraphicsRenderers();
    TppGraphicsRendererPlugins& plugins = TppGraphicsRendererManager::Plugins();
    EXPECT_EQ(plugins.GetClassForDrawCommand(TDerivedText::ClassInfo()), TppGraphicsRendererText::ClassInfo());
    EXPECT_EQ(plugins.GetClassForDrawCommand(TppDrawVar::ClassInfo()), TppGraphicsRendererText::ClassInfo());
    EXPECT_EQ(plugins.GetClassForDrawCommand(TOwnCommand::ClassInfo()), TppGraphicsRendererGeneric::ClassInfo());
    EXPECT_EQ(plugins.GetClassForDrawCommand(TppDrawLine::ClassInfo()), TppGraphicsRendererLine::ClassInfo());
    // Registered after the standard text renderer for the same command, so it must not take its
    // place.
    TppGraphicsRendererManager::RegisterRenderer(TSecondTextRenderer::ClassInfo());
    TppGraphicsRendererManager::RegisterRenderer(TppDrawText::ClassInfo()); // no renderer: ignored
    EXPECT_EQ(plugins.GetClassForDrawCommand(TppDrawText::ClassInfo()), TppGraphicsRendererText::ClassInfo());
    // The registry is shared by the whole test program, so the extra renderer is taken out again
    // before other tests run.
    TppGraphicsRendererManager::UnRegisterRenderer(TSecondTextRenderer::ClassInfo());
}

TEST(TppGraphicsRenderer, ARendererRefusesACommandOfAnotherKind)
{
    TScreen screen;
    auto line = Command<TppDrawLine>(0, 0, 1000, 1000);
    TppGraphicsRendererText renderer;
    try {
        // A command of the wrong class is refused with an error that names the renderer's class
        // and the class it expects.
        renderer.Draw(line.get(), &screen.Context);
        FAIL() << "no error";
    } catch (const EFolioforgeError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TppGraphicsRendererText.Draw: aDrawCommand is not of type TppDrawText"));
    }
    // The error leaves Draw early; a canvas lock still held at this point would stay on the
    // canvas.
    EXPECT_EQ(screen.Bitmap.GetCanvas()->GetLockCount(), 0);
}

TEST(TppGraphicsRenderer, AnOutlinedRectangleUsesASquareCappedGeometricPen)
{
    TScreen screen;
    auto shape = Command<TppDrawShape>(SP(10), SP(10), SP(50), SP(30));
    shape->GetBrush()->SetStyle(bsClear);
    shape->GetPen()->SetWidth(3);
    Render(shape.get(), screen.Context);
    // The renderer leaves its pen on the canvas, so the pen can be examined after drawing. Square
    // caps fill the corners where the thick sides meet.
    const TPen& pen = *screen.Bitmap.GetCanvas()->GetPen();
    EXPECT_TRUE(pen.GetGeometric());
    EXPECT_EQ(pen.GetEndCap(), pecSquare);
    EXPECT_EQ(pen.GetWidth(), 3);
    // The outline is painted, the inside is not.
    EXPECT_EQ(screen.Bitmap.GetCanvas()->GetPixel(10, 30), clBlack);
    EXPECT_EQ(screen.Bitmap.GetCanvas()->GetPixel(35, 25), clWhite);
}

TEST(TppGraphicsRenderer, TransparentImagesAreCombinedWithSrcAnd)
{
    TScreen screen(100);
    TCanvas& canvas = *screen.Bitmap.GetCanvas();
    // On a white ground the AND would give back the picture unchanged, just like plain copying.
    // Blue tells them apart: the picture's white half lets it through and the red half turns
    // black.
    canvas.FillSolidRect({0, 0, 100, 100}, RGB(0, 0, 255));
    TBitmap picture(10, 10);
    picture.GetCanvas()->FillSolidRect({0, 0, 10, 10}, clWhite);
    picture.GetCanvas()->FillSolidRect({0, 0, 5, 10}, RGB(255, 0, 0));
    auto image = Command<TppDrawImage>(0, 0, SP(10), SP(10));
    image->GetPicture()->SetGraphic(&picture);
    image->SetTransparent(true);
    Render(image.get(), screen.Context);
    EXPECT_EQ(canvas.GetPixel(7, 5), RGB(0, 0, 255)); // white AND blue
    EXPECT_EQ(canvas.GetPixel(2, 5), RGB(0, 0, 0));   // red AND blue
}

TEST(TppGraphicsRenderer, ATextBorderOfHalfAPointIsOnePixelOnEachSide)
{
    TScreen screen;
    auto text = Command<TppDrawText>(SP(10), SP(10), SP(40), SP(20));
    text->SetTransparent(true);
    text->GetBorder()->SetVisible(true);
    // Half a point is about 0.67 pixels at 96 to the inch and becomes one. The box covers columns
    // 10 to 49 and rows 10 to 29, so the right and bottom lines lie at 49 and 29, and row 30 is
    // already outside.
    text->GetBorder()->SetWeight(0.5f);
    text->GetBorder()->SetBorderPositions(TppBorderPositions{bpLeft, bpTop, bpRight, bpBottom});
    Render(text.get(), screen.Context);
    TCanvas& canvas = *screen.Bitmap.GetCanvas();
    EXPECT_EQ(canvas.GetPixel(10, 20), clBlack);
    EXPECT_EQ(canvas.GetPixel(11, 20), clWhite);
    EXPECT_EQ(canvas.GetPixel(49, 20), clBlack);
    EXPECT_EQ(canvas.GetPixel(48, 20), clWhite);
    EXPECT_EQ(canvas.GetPixel(30, 10), clBlack);
    EXPECT_EQ(canvas.GetPixel(30, 29), clBlack);
    EXPECT_EQ(canvas.GetPixel(30, 30), clWhite);
    // A screen records what it measured.
    EXPECT_NE(text->GetDeviceFontHeight(), 0);
}

TEST(TppGraphicsRenderer, AtATinyZoomSingleLinesAreNotClipped)
{
    // At this zoom the box of 5 pixels shrinks to half a pixel. The count below starts at column
    // 5, well to the right of it, so ink found there can come just from text that was not clipped.
    TScreen screen(400, 0.1);
    auto text = Command<TppDrawText>(0, 0, SP(5), SP(5));
    text->SetText(QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"));
    text->SetTransparent(true);
    text->GetFont()->SetSize(400);
    Render(text.get(), screen.Context);
    TCanvas& canvas = *screen.Bitmap.GetCanvas();
    int32_t inked = 0;
    for (int x = 5; x < 200; ++x)
        for (int y = 0; y < 40; ++y)
            inked += canvas.GetPixel(x, y) != clWhite;
    EXPECT_GT(inked, 0);
}

// The separate dark runs met walking aCount pixels from aStart by aStep.
int32_t InkRuns(TCanvas& aCanvas, TPoint aStart, TPoint aStep, int32_t aCount)
{
    // A run is counted where white turns to ink: white, ink, ink, white, ink makes 2. Smoothed
    // grey pixels count as ink too, so two strokes are told apart only if a pure white pixel lies
    // between them.
    int32_t runs = 0;
    bool inked = false;
    for (int32_t i = 0; i < aCount; ++i) {
        const bool dark = aCanvas.GetPixel(aStart.X + i * aStep.X, aStart.Y + i * aStep.Y) != clWhite;
        runs += dark && !inked;
        inked = dark;
    }
    return runs;
}

TEST(TppGraphicsRenderer, DoubleDiagonalLinesShowTwoStrokes)
{
    // Steep, even and shallow slopes; both diagonals.
    struct Case {
        int32_t Width, Height;
        TppLinePositionType Position;
    };
    for (const Case c : {Case{100, 100, lpDiagLeft}, Case{100, 100, lpDiagRight}, Case{300, 30, lpDiagLeft},
                         Case{300, 30, lpDiagRight}, Case{30, 300, lpDiagLeft}}) {
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << " position " << int(c.Position));
        // The box starts at 50 and the longest side is 300, so it ends at 350 of 400. Both scans
        // therefore begin and end on white.
        TScreen screen(400);
        auto line = Command<TppDrawLine>(SP(50), SP(50), SP(c.Width), SP(c.Height));
        line->SetWeight(1);
        line->SetLineStyle(lsDouble);
        line->SetLinePosition(c.Position);
        Render(line.get(), screen.Context);
        TCanvas& canvas = *screen.Bitmap.GetCanvas();
        // Across the middle of the box, both along its row and its column.
        EXPECT_EQ(InkRuns(canvas, {0, 50 + c.Height / 2}, {1, 0}, 400), 2);
        // Scanning both ways matters for slanted lines: a gap that is clear along the row of a
        // steep line may vanish along its column, and the other way round for a shallow one.
        EXPECT_EQ(InkRuns(canvas, {50 + c.Width / 2, 0}, {0, 1}, 400), 2);
    }
}

// The class has no drawing code in this document's tests beyond the base command's; its left
// border, at column 10, is enough to show that the generic renderer put something on the canvas.
TEST(TppGraphicsRenderer, ACommandWithoutRendererIsDrawnAsItsPicture)
{
    TScreen screen;
    auto command = Command<TOwnCommand>(SP(10), SP(10), SP(20), SP(20));
    command->GetBorder()->SetVisible(true);
    command->GetBorder()->SetBorderPositions(TppBorderPositions{bpLeft});
    Render(command.get(), screen.Context);
    EXPECT_EQ(screen.Bitmap.GetCanvas()->GetPixel(10, 15), clBlack);
}

// ---- Graphics device

std::unique_ptr<TppPage> A4Page()
{
    // Sizes are thousandths of a millimetre: 210 by 297 mm. The page has no printer setup, so its
    // size comes from the page definition alone.
    auto page = std::make_unique<TppPage>(nullptr);
    page->GetPageDef()->SetmmWidth(210000);
    page->GetPageDef()->SetmmHeight(297000);
    page->SetFinal(true);
    return page;
}

TEST(TppGraphicsDevice, APageWithoutWidthIsNotRendered)
{
    TppGraphicsDevice device(nullptr);
    int32_t rendered = 0;
    device.OnPageRendered = [&](TObject*) { ++rendered; };
    // A page with no width has no image to draw on, so RenderPage returns without the
    // OnPageRendered call. The same device must work once the width is set.
    device.GetPage()->GetPageDef()->SetmmWidth(0);
    device.GetPage()->GetPageDef()->SetmmHeight(297000);
    device.RenderPage();
    EXPECT_EQ(rendered, 0);
    device.GetPage()->GetPageDef()->SetmmWidth(210000);
    device.RenderPage();
    EXPECT_EQ(rendered, 1);
    EXPECT_EQ(device.GetPageImage()->GetWidth(), device.GetPage()->GetPageDef()->GetspWidth());
}

// A device drawing into a view larger than the page, as a viewer does.
class TViewDevice : public TppGraphicsDevice {
public:
    TViewDevice() : TppGraphicsDevice(nullptr), FView(600, 700) {}
    // Replaces the device's own page image by the fixed view, so the canvas keeps its size
    // whatever the page and scale. The cast is needed because the method is const but returns a
    // bitmap to draw on.
    TBitmap* GetPageImage() const override { return const_cast<TBitmap*>(&FView); }

private:
    TBitmap FView;
};

TEST(TppGraphicsDevice, ALargerCanvasCentresThePageAndSkipsOutlines)
{
    TViewDevice device;
    // The page made here lasts until the end of this statement, which is long enough for Assign to
    // read it.
    device.GetPage()->Assign(A4Page().get());
    auto* text = new TppDrawText(nullptr);
    text->SetParent(device.GetPage());
    text->SetLeft(10000);
    text->SetTop(10000);
    text->SetWidth(50000);
    text->SetHeight(10000);
    auto* outline = new TppOutlineDrawCommand(nullptr);
    outline->SetParent(device.GetPage());
    device.SetScale(0.5);
    device.SetCanvas(device.GetPageImage()->GetCanvas());
    device.RenderPage();
    // The free width is split evenly. At 96 pixels to the inch, A4 at half scale is about 397
    // pixels wide, which leaves about 101 on the left of the 600.
    const int32_t offsetX = (600 - device.GetScaledPageWidth()) / 2;
    EXPECT_EQ(device.GetOffsetX(), offsetX);
    // The order of rounding is part of the expectation: 10 mm is 37.8 pixels at 96 to the inch,
    // cut to 37 first, then scaled and rounded. Scaling the exact value could land one pixel away.
    // The page's offset is added last.
    EXPECT_EQ(text->GetDrawLeft(), ppRoundToInt32(
                                       static_cast<int32_t>(ppFromMMThousandths(10000, utScreenPixels)) * 0.5L) +
                                       offsetX);
    // An outline command has nothing to draw, so it gets no draw rectangle: left and right stay
    // equal.
    EXPECT_EQ(outline->GetDrawRight() - outline->GetDrawLeft(), 0);
}

TEST(TppGraphicsDevice, OnlyRequestedFinalPagesAreRenderedAndOthersOnlyTellTheStatus)
{
    TppPublisher publisher(nullptr);
    TppGraphicsDevice device(nullptr);
    device.SetPublisher(&publisher);
    device.SetPageSetting(psSinglePage);
    // Takes effect with psSinglePage: page 2 is the one wanted out of the three sent.
    device.SetPageRequested(2);
    std::vector<int32_t> rendered;
    device.OnPageRendered = [&](TObject*) { rendered.push_back(device.GetAbsolutePageNo()); };
    TppPage page(nullptr);
    page.GetPageDef()->SetmmWidth(210000);
    page.GetPageDef()->SetmmHeight(297000);
    page.SetDocumentName(QStringLiteral("Relatório %s %d"));
    publisher.OnPageRequest = [&](TObject*, TObject*) {
        // The loop does not ask whether more pages are wanted, so the device also receives page 3
        // and has to pass over it by itself.
        for (int32_t pageNo = 1; pageNo <= 3; ++pageNo) {
            page.SetAbsolutePageNo(pageNo);
            page.SetAbsolutePageCount(3);
            // Page 1 is a calculation page and not final, page 2 is final and requested, page 3 is
            // final but not requested; just one of the three may reach OnPageRendered.
            page.SetCalculation(pageNo == 1);
            page.SetFinal(pageNo != 1);
            publisher.ReceivePage(&page);
        }
    };
    publisher.StartJob();
    publisher.Publish();
    publisher.EndJob();
    device.SetPublisher(nullptr);
    EXPECT_EQ(rendered, (std::vector<int32_t>{2}));
    // The count is taken over even from pages that are not rendered.
    EXPECT_EQ(device.GetAbsolutePageCount(), 3);
    // The calculation page told the status, its document name put in as it
    // stands.
    EXPECT_TRUE(device.GetStatus().contains(QStringLiteral("Relatório %s %d"))) << device.GetStatus().toStdString();
}

TEST(TppPlainTextJustify, TheCanvasSpreadsTheFreeWidthOverTheSpaces)
{
    TBitmap bitmap(400, 40);
    TCanvas& canvas = *bitmap.GetCanvas();
    TppTabStopPos stops{};
    QString line = QStringLiteral("  aa bb  ");
    // Changes both arguments: the line loses its outer spaces, and the canvas gets the extra
    // spacing that makes the rest 300 pixels wide. The text must be measured and drawn on this
    // same canvas while the spacing is set.
    TppPlainText::SetCanvasToJustify(canvas, {0, 0, 300, 20}, line, 0, stops);
    EXPECT_EQ(line, QStringLiteral("aa bb"));
    EXPECT_EQ(canvas.TextWidth(line), 300);
    QString word = QStringLiteral("abc");
    TppPlainText::SetCanvasToJustify(canvas, {0, 0, 300, 20}, word, 0, stops);
    // A single word has no space to widen, so spaces are put between its letters.
    EXPECT_EQ(word, QStringLiteral("a b c"));
    QString empty;
    // An empty line has neither spaces nor letters to spread and must still be accepted;
    // afterwards the width of a text equals the sum of its parts.
    TppPlainText::SetCanvasToJustify(canvas, {0, 0, 300, 20}, empty, 0, stops);
    EXPECT_EQ(canvas.TextWidth(QStringLiteral("aa bb")), canvas.TextWidth(QStringLiteral("aa")) +
                                                             canvas.TextWidth(QStringLiteral(" bb")));
}

TEST(TppGraphicsDevice, TooLargeAPageImageIsAPrintError)
{
    TppGraphicsDevice device(nullptr);
    device.GetPage()->Assign(A4Page().get());
    // At 96 pixels to the inch this would be about 79,000 by 112,000 pixels, some 35 GB at 4 bytes
    // each. The error comes when the scale is set, before a page is rendered.
    EXPECT_THROW(device.SetScale(100.0), EPrintError);
    EXPECT_THROW(device.SetScale(-1.0), EPrintError);
}

TEST(TppFileDeviceUtils, APictureOfACommandHoldsExactlyItsArea)
{
    auto shape = Command<TppDrawShape>(SP(20), SP(30), SP(40), SP(10));
    shape->GetBrush()->SetColor(RGB(255, 0, 0));
    // Without an outline the whole bitmap is brush colour, so the picture's edges cannot be
    // blurred by a pen.
    shape->GetPen()->SetStyle(psClear);
    // The 200 is a percentage: a shape of 40 by 10 pixels gives a bitmap of 80 by 20. The shape's
    // place at (20, 30) adds no margin.
    const std::unique_ptr<TBitmap> bitmap = TppFileDeviceUtils::DrawCommandToBitmap(shape.get(), 200, clWhite);
    EXPECT_EQ(bitmap->GetWidth(), 80);
    EXPECT_EQ(bitmap->GetHeight(), 20);
    EXPECT_EQ(bitmap->GetCanvas()->GetPixel(40, 10), RGB(255, 0, 0));
    // The shape came without a page and must be handed back without one.
    EXPECT_EQ(shape->GetPage(), nullptr);
}

// ---- Rotated text

std::unique_ptr<TppDrawText> Rotated(int32_t aAngle, TAlignment aAlignment)
{
    // The size is just a filler: the tests below pass the sizes that count as arguments.
    auto text = Command<TppDrawText>(0, 0, 10000, 10000);
    text->SetAngle(aAngle);
    text->SetAlignment(aAlignment);
    return text;
}

TEST(TppRotatedText, GrowingBoxesMoveByAngleAndAlignment)
{
    struct TRow {
        int32_t Angle;
        TAlignment Alignment;
        TRect Expected; // from a box at (100, 200) of 1000 x 500 grown to 1400 x 900
    };
    // The box grows by 400 both ways, and the angle and alignment decide which corner stays put.
    // At 90 degrees the top moves up, 200 - 400 = -200; at 270 the left moves out, 100 - 400 =
    // -300; centred text moves by half, 200, in both directions. 360 must behave as 0.
    const TRow rows[] = {
        {90, taLeftJustify, {100, -200, 1500, 700}},  {270, taLeftJustify, {-300, 200, 1100, 1100}},
        {0, taLeftJustify, {100, 200, 1500, 1100}},   {0, taRightJustify, {-300, -200, 1100, 700}},
        {45, taCenter, {-100, 0, 1300, 900}},         {135, taLeftJustify, {-300, -200, 1100, 700}},
        {200, taRightJustify, {100, -200, 1500, 700}}, {360, taLeftJustify, {100, 200, 1500, 1100}},
    };
    for (const TRow& row : rows) {
        const auto text = Rotated(row.Angle, row.Alignment);
        EXPECT_EQ(TppRotatedText::AdjustAutoRect(*text, 100, 200, 1400, 900, 1000, 500), row.Expected) << row.Angle;
    }
}

TEST(TppRotatedText, OriginsMoveWithTheBox)
{
    const auto left = Rotated(90, taLeftJustify);
    // With growth of 4 by 6, left-aligned text at 90 degrees moves by the full amounts, to 10 - 4
    // and 10 + 6. Centred text at angle 0 moves back by half of each, to 8 and 7.
    EXPECT_EQ(TppRotatedText::AdjustRotatedText({10, 10}, *left, 4, 6), (TPoint{6, 16}));
    const auto centre = Rotated(0, taCenter);
    EXPECT_EQ(TppRotatedText::AdjustRotatedText({10, 10}, *centre, 4, 6), (TPoint{8, 7}));
}

TEST(TppRotatedText, AtAngleZeroAFixedBoxTakesItsWholeWidth)
{
    TFont font;
    font.SetName(QStringLiteral("Arial"));
    font.SetSize(10);
    const TSize text = TppRotatedText::MeasureRotatedText(QStringLiteral("Texto"), font, 0, taLeftJustify);
    EXPECT_GT(text.cx, 0);
    EXPECT_GT(text.cy, 0);
    // Unrotated extents whatever the angle.
    EXPECT_EQ(TppRotatedText::MeasureRotatedText(QStringLiteral("Texto"), font, 90, taLeftJustify), text);
    const TPoint origin =
        TppRotatedText::CalcRotatedOrigin(nullptr, QStringLiteral("Texto"), font, 30000, 8000, 0, false,
                                          taLeftJustify, nullptr);
    // Unrotated text sits at the bottom of its box, so its origin is the box height less the text
    // height.
    EXPECT_EQ(origin, (TPoint{0, 8000 - text.cy}));
    const TRect bounds = TppRotatedText::CalcRotatedTextBounds(nullptr, QStringLiteral("Texto"), font, 5, 6, 30000,
                                                               8000, 0, false, taLeftJustify, nullptr);
    // Right and Bottom carry the width and height here, not edges: the width stays 30000 although
    // the left is 5.
    EXPECT_EQ(bounds, (TRect{5, 6, 30000, 8000}));
}

TEST(TppRotatedText, AutoSizedCentredTextGrowsEvenly)
{
    TFont font;
    font.SetName(QStringLiteral("Arial"));
    font.SetSize(10);
    const TRect bounds = TppRotatedText::CalcRotatedTextBounds(nullptr, QStringLiteral("Texto"), font, 1000, 1000,
                                                               100, 100, 90, true, taCenter, nullptr);
    // Half of the growth goes to each side. As Right holds the width, a box grown from 100 to 500
    // starts at 1000 - 400 / 2 = 800.
    EXPECT_EQ(bounds.Left, 1000 - (bounds.Right - 100) / 2);
    EXPECT_EQ(bounds.Top, 1000 - (bounds.Bottom - 100) / 2);
    EXPECT_GT(bounds.Bottom, bounds.Right); // upright text is taller than wide
}

TEST(TppRotatedText, DegenerateBoxesAndTextsDivideByNothing)
{
    TFont font;
    // Includes angles outside 0 to 360, and the quarter turns, where a sine or cosine is zero.
    // With boxes lacking a width, a height or both, these are the cases where a ratio could have a
    // zero divisor.
    for (const int32_t angle : {0, 45, 90, 180, 270, 315, -90, 720})
        for (const auto& [width, height] : {std::pair{0, 0}, std::pair{0, 5000}, std::pair{5000, 0}})
            for (const bool autoSize : {false, true}) {
                TppRotatedText::CalcRotatedOrigin(nullptr, QString(), font, width, height, angle, autoSize,
                                                  taCenter, nullptr);
                TppRotatedText::CalcRotatedTextBounds(nullptr, QStringLiteral("x"), font, 0, 0, width, height,
                                                      angle, autoSize, taRightJustify, nullptr);
            }
    // Results are not compared: a division by zero in whole numbers would end the program, so
    // reaching this line is the test.
    SUCCEED();
}

TEST(TppRotatedText, RotatedTextIsDrawnInsideItsBox)
{
    TScreen screen;
    // Tall and narrow, so the text fits only if it is really turned: laid flat it would run past
    // the 40 pixels and be counted outside.
    auto text = Command<TppDrawText>(SP(50), SP(50), SP(40), SP(200));
    text->SetText(QStringLiteral("Rotated text"));
    text->SetAngle(90);
    text->SetTransparent(true);
    text->GetFont()->SetName(QStringLiteral("Arial"));
    text->GetFont()->SetSize(12);
    Render(text.get(), screen.Context);
    TCanvas& canvas = *screen.Bitmap.GetCanvas();
    int32_t inside = 0;
    int32_t outside = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) {
            if (canvas.GetPixel(x, y) == clWhite)
                continue;
            (x >= 50 && x < 90 && y >= 50 && y < 250 ? inside : outside)++;
        }
    // A lower bound on the ink, because a renderer that drew nothing would also leave the outside
    // count at 0.
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
}

// These define the class information that the three test classes declare with VELMIRA_CLASS; the
// bodies are empty because the classes add nothing to their bases.
VELMIRA_CLASS_INFO(TDerivedText, table) {}
VELMIRA_CLASS_INFO(TOwnCommand, table) {}
VELMIRA_CLASS_INFO(TSecondTextRenderer, table) {}

} // namespace
