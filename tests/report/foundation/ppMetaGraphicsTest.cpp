/*
 * Exercises two ways of consuming a recorded metafile: converting it into a list of draw commands,
 * and replaying it onto a canvas through a reader that drives a meta-graphics target. The
 * conversion tests compare command types, brushes and geometry in the order of recording. The
 * replay tests give the reader its metafile before executing it, then look at pixels or at the
 * mapping left on the canvas. Other tests call a target directly to check its saved states, its
 * attributes and its handling of extreme coordinates. The last one runs loading, both players and
 * the conversion in a child process with capped memory.
 */
#include "report/foundation/ppMetaGraphics.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PainterCanvas.h"
#include "report/foundation/ppUnits.h"
#include "tests/platform/graphics/MetafileTestSupport.h"
#include "tests/support/AddressSpaceCap.h"
#include "tests/support/TestOutput.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The returned vector owns the commands, so raw pointers and references taken from its elements
// hold only while the caller keeps the vector.
std::vector<std::unique_ptr<TppDrawCommand>> Convert(TMetafile& metafile)
{
    std::vector<std::unique_ptr<TppDrawCommand>> commands;
    TppMetaFileToDrawCommandConverter::Convert(&metafile, commands);
    return commands;
}

// Expected positions go through the same unit conversion as the library offers, so the tests need
// not hard-code a screen resolution.
int32_t Thousandths(int32_t screenPixels)
{
    return ppToMMThousandths(float(screenPixels), utScreenPixels);
}

} // namespace

TEST(ppMetaGraphics, ConvertTurnsShapesAndTextsIntoDrawCommandsInOrder)
{
    const std::unique_ptr<TMetafile> metafile = Record(200, 100, [](TCanvas& canvas) {
        canvas.GetBrush()->SetColor(clRed);
        canvas.Rectangle(10, 10, 60, 40);
        canvas.GetBrush()->SetStyle(bsClear);
        canvas.TextOut(20, 50, QStringLiteral("Total"));
        // The empty string produces no command: seven drawing calls are recorded here, but six
        // commands are expected.
        canvas.TextOut(20, 70, QString());
        canvas.GetBrush()->SetColor(clBlue);
        canvas.Ellipse(100, 10, 150, 60);
        canvas.RoundRect(100, 70, 150, 90, 6, 6);
        canvas.FillRect({160, 10, 190, 30});
        // Changing the brush after FillRect shows that a command keeps the brush current when its
        // record was made: the fill must still be blue.
        canvas.GetBrush()->SetColor(clYellow);
        canvas.TextRect({120, 60, 180, 80}, 122, 62, QStringLiteral("Boxed"));
    });
    const auto commands = Convert(*metafile);
    ASSERT_EQ(commands.size(), 6u);

    const auto* rectangle = dynamic_cast<TppDrawShape*>(commands[0].get());
    ASSERT_NE(rectangle, nullptr);
    EXPECT_EQ(rectangle->GetShapeType(), stRectangle);
    EXPECT_EQ(rectangle->GetBrush()->GetColor(), clRed);
    EXPECT_NEAR(rectangle->GetLeft(), Thousandths(10), 5);
    EXPECT_NEAR(rectangle->GetTop(), Thousandths(10), 5);
    // The right edge is exclusive of nothing but arithmetic: 60 - 10 gives 50 pixels, and the
    // tolerance of 5 thousandths of a millimetre leaves room for rounding.
    EXPECT_NEAR(rectangle->GetWidth(), Thousandths(50), 5);
    EXPECT_NEAR(rectangle->GetHeight(), Thousandths(30), 5);

    // Text without a clip box: measured, and sized by its font.
    const auto* text = dynamic_cast<TppDrawText*>(commands[1].get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), "Total");
    EXPECT_TRUE(text->GetAutoSize());
    EXPECT_NEAR(text->GetLeft(), Thousandths(20), 5);
    // The measured width depends on the font that is found, so it is only bounded, between 15 and
    // 40 pixels.
    EXPECT_GT(text->GetWidth(), Thousandths(15));
    EXPECT_LT(text->GetWidth(), Thousandths(40));

    // A cast to a reference throws std::bad_cast on the wrong type, which fails the test without a
    // separate null check.
    EXPECT_EQ(dynamic_cast<TppDrawShape&>(*commands[2]).GetShapeType(), stEllipse);
    EXPECT_EQ(dynamic_cast<TppDrawShape&>(*commands[3]).GetShapeType(), stRoundRect);

    // A pattern fill is a rectangle of the brush without an outline.
    const auto& fill = dynamic_cast<TppDrawShape&>(*commands[4]);
    EXPECT_EQ(fill.GetShapeType(), stRectangle);
    EXPECT_EQ(fill.GetPen()->GetStyle(), psClear);
    EXPECT_EQ(fill.GetBrush()->GetColor(), clBlue);

    // A clipped text takes its clip box.
    const auto& boxed = dynamic_cast<TppDrawText&>(*commands[5]);
    EXPECT_EQ(boxed.GetText(), "Boxed");
    EXPECT_FALSE(boxed.GetAutoSize());
    // Left is that of the box, 120, not the text position 122; the size is 180 - 120 = 60 by 80 -
    // 60 = 20 pixels.
    EXPECT_NEAR(boxed.GetLeft(), Thousandths(120), 5);
    EXPECT_NEAR(boxed.GetWidth(), Thousandths(60), 5);
    EXPECT_NEAR(boxed.GetHeight(), Thousandths(20), 5);
}

TEST(ppMetaGraphics, ConvertScalesToTheScreen)
{
    // A picture recorded for a 300-pixels-per-inch device keeps its size
    // in millimetres.
    TMetafile metafile;
    metafile.SetMMWidth(2540);
    metafile.SetMMHeight(2540);
    {
        // The inner scope destroys the canvas before the metafile is converted, so that the
        // recording is finished by then.
        TDeviceCaps printer{DT_RASPRINTER, 2480, 3508, 300, 300};
        TMetafileCanvas canvas(&metafile, printer);
        canvas.Rectangle(0, 0, 150, 150); // half an inch
    }
    const auto commands = Convert(metafile);
    ASSERT_EQ(commands.size(), 1u);
    // 150 pixels at 300 per inch are half an inch, 12.7 mm or 12700 thousandths; the tolerance of
    // 254 is two percent of that.
    EXPECT_NEAR(commands[0]->GetWidth(), 12700, 254);
    EXPECT_NEAR(commands[0]->GetHeight(), 12700, 254);
}

TEST(ppMetaGraphics, CanvasReplayMapsThePictureOntoTheCanvas)
{
    // The view places the bounds of what was drawn at the canvas's origin:
    // pixels in two corners make them the whole picture.
    const std::unique_ptr<TMetafile> metafile = Record(100, 100, [](TCanvas& canvas) {
        canvas.SetPixel(0, 0, clWhite);
        canvas.SetPixel(99, 99, clWhite);
        canvas.GetBrush()->SetColor(clRed);
        // Without an outline, the red area is the brush's fill alone.
        canvas.GetPen()->SetStyle(psClear);
        canvas.Rectangle(10, 10, 60, 60);
    });
    TBitmap bitmap(200, 200);
    bitmap.GetCanvas()->GetBrush()->SetColor(clWhite);
    bitmap.GetCanvas()->FillRect({0, 0, 200, 200});
    TppMetaFileReader reader;
    reader.SetMetafile(metafile.get());
    TppCanvasMetaGraphics metaGraphics(bitmap.GetCanvas());
    reader.Execute(&metaGraphics, {0, 0, 200, 200});
    EXPECT_EQ(reader.GetErrorLog()->GetCount(), 0);
    TCanvas& canvas = *bitmap.GetCanvas();
    EXPECT_EQ(canvas.GetMapMode(), MM_ANISOTROPIC);
    // The corner pixels at 0 and 99 give bounds 99 wide, and showing them on 200 pixels makes the
    // viewport about twice the window.
    EXPECT_NEAR(canvas.GetWindowExt().cx, 99, 1);
    EXPECT_NEAR(canvas.GetViewportExt().cx, 2 * canvas.GetWindowExt().cx, 1);
    // The replay leaves its scaling on the canvas. Mapping and origin are reset so that the
    // coordinates given to GetPixel are plain bitmap pixels.
    canvas.SetMapMode(MM_TEXT);
    canvas.SetViewportOrg({0, 0});
    // Doubled, the rectangle from 10 to 60 covers about 20 to 120: 70 lies inside it, 10 before it
    // and 130 beyond it.
    EXPECT_EQ(canvas.GetPixel(70, 70), clRed);
    EXPECT_EQ(canvas.GetPixel(10, 10), clWhite);
    EXPECT_EQ(canvas.GetPixel(130, 130), clWhite);
}

TEST(ppMetaGraphics, SavedStatesStackUp)
{
    TBitmap bitmap(10, 10);
    TppCanvasMetaGraphics metaGraphics(bitmap.GetCanvas());
    TCanvas& canvas = *bitmap.GetCanvas();
    metaGraphics.SetBkColor(clRed);
    metaGraphics.SaveDC();
    metaGraphics.SetBkColor(clLime);
    metaGraphics.SaveDC();
    metaGraphics.SetBkColor(clBlue);
    // Saves nest, last in first out: the first restore undoes blue and gives lime, the second
    // gives red, and one more without a saved state changes nothing.
    metaGraphics.RestoreDC();
    EXPECT_EQ(canvas.GetBkColor(), clLime);
    metaGraphics.RestoreDC();
    EXPECT_EQ(canvas.GetBkColor(), clRed);
    metaGraphics.RestoreDC(); // nothing left to restore
    EXPECT_EQ(canvas.GetBkColor(), clRed);
}

TEST(ppMetaGraphics, NestedSavesInAMetafileComeBackOneByOne)
{
    // Each restore record counts back one saved state (-1): after two
    // nested saves the second restore brings back the state before the
    // first, without either clip.
    const std::unique_ptr<TMetafile> metafile = Record(100, 100, [](TCanvas& canvas) {
        canvas.SaveDC();
        canvas.IntersectClipRect({0, 0, 50, 100});
        canvas.SaveDC();
        canvas.IntersectClipRect({0, 0, 50, 50});
        canvas.RestoreDC(-1);
        canvas.RestoreDC(-1);
        // The brush is set after both restores, so neither of them can undo it.
        canvas.GetBrush()->SetColor(clRed);
        canvas.FillRect({0, 0, 100, 100});
    });
    TBitmap played(100, 100);
    played.GetCanvas()->FillSolidRect({0, 0, 100, 100}, clWhite);
    played.GetCanvas()->Draw(0, 0, metafile.get());
    TBitmap replayed(100, 100);
    replayed.GetCanvas()->FillSolidRect({0, 0, 100, 100}, clWhite);
    TppMetaFileReader reader;
    reader.SetMetafile(metafile.get());
    TppCanvasMetaGraphics metaGraphics(replayed.GetCanvas());
    reader.Execute(&metaGraphics, {0, 0, 100, 100});
    EXPECT_EQ(reader.GetErrorLog()->GetCount(), 0);
    // One point in each quarter tells which clip was left behind: the inner one would keep only
    // 25,25 red, the outer one only the two points at x = 25.
    for (const TPoint point : {TPoint{25, 25}, TPoint{25, 75}, TPoint{75, 25}, TPoint{75, 75}}) {
        SCOPED_TRACE(testing::Message() << point.X << "," << point.Y);
        EXPECT_EQ(played.GetCanvas()->GetPixel(point.X, point.Y), clRed) << "the platform's own player";
        EXPECT_EQ(replayed.GetCanvas()->GetPixel(point.X, point.Y), clRed);
    }
}

TEST(ppMetaGraphics, StateComesFromTheCanvas)
{
    TBitmap bitmap(10, 10);
    TppCanvasMetaGraphics metaGraphics(bitmap.GetCanvas());
    EXPECT_EQ(metaGraphics.GetFontMapperFlags(), 0u);
    metaGraphics.SetFontMapperFlags(ASPECT_FILTERING);
    EXPECT_EQ(metaGraphics.GetFontMapperFlags(), 1u);
    metaGraphics.SetFontAngle(900);
    // The angle just set is not reported back; the getter still answers 0.
    EXPECT_EQ(metaGraphics.GetFontAngle(), 0);
    metaGraphics.SetArcDirection(AD_CLOCKWISE);
    EXPECT_EQ(metaGraphics.GetArcDirection(), AD_CLOCKWISE);
    metaGraphics.SetTextColor(clRed);
    EXPECT_EQ(metaGraphics.GetTextColor(), clRed);
    EXPECT_EQ(bitmap.GetCanvas()->GetTextColor(), clBlack); // until text is drawn
}

TEST(ppMetaGraphics, ShapesSpanningEveryCoordinateSaturate)
{
    TppDrawCommandMetaGraphics recorder;
    // This view is replaced by the next call before any shape is recorded, so it does not affect
    // the results below.
    recorder.InitializeView({INT32_MIN, INT32_MIN, 0, 0}, 1, 1); // a view at the far end maps too
    recorder.InitializeView({0, 0, 64, 48}, 1, 1);
    recorder.Rectangle({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
    recorder.Ellipse({INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN});
    ASSERT_EQ(recorder.GetDrawCommands().size(), 2u);
    const TppDrawCommand& whole = *recorder.GetDrawCommands()[0];
    // The true width, INT32_MAX - INT32_MIN = 4294967295, does not fit in 32 bits and is held at
    // the largest value instead of wrapping round to -1.
    EXPECT_EQ(whole.GetWidth(), INT32_MAX);
    EXPECT_EQ(whole.GetHeight(), INT32_MAX);
    EXPECT_LT(whole.GetLeft(), 0);
    const TppDrawCommand& reversed = *recorder.GetDrawCommands()[1];
    // Reversed corners keep their sign, so the extent is held at the negative limit.
    EXPECT_EQ(reversed.GetWidth(), INT32_MIN);
    EXPECT_GT(reversed.GetLeft(), 0);
}

// Metafiles found by fuzzing: texts in a font 33,554,418 pixels high, and a
// header whose bounds span almost every coordinate. Replayed onto a small
// canvas, by the platform's player and by ours, and converted into draw
// commands, they take memory in proportion to what is shown.
TEST(ppMetaGraphics, AReplayCostsWhatItShowsWhateverTheRecordsClaim)
{
    // In this style the child process starts the test program afresh instead of going on from a
    // bare fork, and runs this test again up to its death test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The number beside each file is the count of draw commands its conversion must give.
    const std::pair<const char*, size_t> cases[] = {{"emf-huge-font-height.emf", 13}, {"emf-huge-bounds.emf", 0}};
    for (const auto& [name, texts] : cases) {
        QFile file(TestOutput::DataPath(QStringLiteral("emf/") + QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QByteArray bytes = file.readAll();
        // The init capture makes a copy of texts, because C++17 does not let a lambda capture a
        // structured binding directly.
        const auto replayed = [&bytes, texts = texts] {
            // Called inside the lambda, which runs only in the child, so the test program itself
            // is not capped; 128 << 20 is 134217728 bytes.
            CapAddressSpaceGrowth(128 << 20);
            const std::unique_ptr<TMetafile> metafile = LoadMetafile(bytes);
            QImage image(64, 48, QImage::Format_RGB32);
            {
                // The canvas paints on the image, so it is declared after it and gone before it.
                TPainterCanvas canvas(&image);
                metafile->Draw(canvas, {0, 0, 64, 48});
                TppMetaFileReader reader;
                reader.SetMetafile(metafile.get());
                TppCanvasMetaGraphics metaGraphics(&canvas);
                reader.Execute(&metaGraphics, {0, 0, 64, 48});
            }
            return Convert(*metafile).size() == texts ? 0 : 1;
        };
        // std::_Exit passes the result on as the exit code without running static destructors or
        // exit handlers; a crash or a wrong command count fails the expectation.
        EXPECT_EXIT(std::_Exit(replayed()), testing::ExitedWithCode(0), "") << name;
    }
}
