// The paint box: what OnPrint draws on its canvas prints in its box, drawing
// nothing prints an empty picture, the designer shows its name on a
// button-face box, and scripts call the canvas's drawing methods by name.

#include "PageCapture.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/Picture.h"
#include "report/components/ppPaintBox.h"
#include "report/engine/ppReport.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppRTTI.h"
#include "report/model/ppBands.h"
#include "tests/report/foundation/ppPrinterTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The picture replayed on white at its box's size in screen pixels.
std::unique_ptr<TBitmap> Replay(TGraphic& aPicture, int32_t aWidth, int32_t aHeight)
{
    auto bitmap = std::make_unique<TBitmap>(aWidth, aHeight);
    // A metafile paints only what was recorded, so the background must be set first; otherwise
    // untouched pixels would keep whatever the new bitmap holds.
    bitmap->GetCanvas()->FillSolidRect(TRect{0, 0, aWidth, aHeight}, clWhite);
    bitmap->GetCanvas()->StretchDraw(TRect{0, 0, aWidth, aHeight}, &aPicture);
    return bitmap;
}

bool IsDark(TBitmap& aBitmap, int32_t aX, int32_t aY)
{
    // System colours are resolved to RGB before the three bytes are read. All of them must be
    // below 128, so black counts as dark but pure red does not.
    const TColor rgb = ColorToRGB(aBitmap.GetCanvas()->GetPixel(aX, aY));
    return (rgb & 0xFF) < 128 && ((rgb >> 8) & 0xFF) < 128 && ((rgb >> 16) & 0xFF) < 128;
}

// Looks at every pixel, so zero means that nothing dark was drawn anywhere; light drawing is not
// counted.
int32_t CountDark(TBitmap& aBitmap)
{
    int32_t dark = 0;
    for (int32_t y = 0; y < aBitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < aBitmap.GetWidth(); ++x)
            dark += IsDark(aBitmap, x, y) ? 1 : 0;
    return dark;
}

// Puts one paint box on a title band and hides the detail band. A test sets OnPrint first if it
// needs it, then calls Generate, which fills Bounds, DirectDraw and Picture from the printed image
// command. Picture stays null when no such command appears, so tests assert it before use.
class ppPaintBoxTest : public ReportPagesTest {
protected:
    void SetUp() override
    {
        ReportPagesTest::SetUp();
        Report->GetDetailBand()->SetVisible(false);
        auto* title = new TppTitleBand(&Owner);
        title->SetReport(Report);
        title->SetmmHeight(30000);
        Box = new TppPaintBox(&Owner);
        Box->SetBand(title);
        // Thousandths of a millimetre: a box of 60 by 12 mm that ends 16 mm down, inside the 30 mm
        // band.
        Box->mmSetBounds(5000, 4000, 60000, 12000);
    }

    // The image command the box printed, with a copy of its picture.
    void Generate()
    {
        GeneratePages(*Report, [this](int32_t, TppDrawCommand* aCommand) {
            // The callback sees all kinds of commands; those that are not images fail the cast and
            // are passed over.
            auto* image = dynamic_cast<TppDrawImage*>(aCommand);
            if (!image)
                return;
            Bounds = TRect{image->GetLeft(), image->GetTop(), image->GetLeft() + image->GetWidth(),
                           image->GetTop() + image->GetHeight()};
            DirectDraw = image->GetDirectDraw();
            Picture = std::make_unique<TMetafile>();
            // The graphic is copied, so the checks after Generate do not depend on how long the
            // command lives.
            Picture->Assign(image->GetPicture()->GetGraphic());
        });
    }

    TppPaintBox* Box = nullptr;
    TRect Bounds;
    bool DirectDraw = false;
    std::unique_ptr<TMetafile> Picture;
};

TEST_F(ppPaintBoxTest, ALineToTheFarCornerPrintsADiagonalAcrossTheBox)
{
    // The handler runs inside Generate, when the box prints. It draws in screen pixels, the unit
    // of GetspWidth and GetspHeight.
    Box->OnPrint = [this](TObject*) {
        Box->GetCanvas()->MoveTo(0, 0);
        Box->GetCanvas()->LineTo(Box->GetspWidth(), Box->GetspHeight());
    };
    Generate();
    ASSERT_TRUE(Picture);
    EXPECT_TRUE(DirectDraw);
    EXPECT_EQ(Bounds.Width(), 60000);
    EXPECT_EQ(Bounds.Height(), 12000);
    // The metafile measures in hundredths of a millimetre, the box in thousandths, so 60000
    // becomes 6000.
    EXPECT_EQ(Picture->GetMMWidth(), 6000);
    EXPECT_EQ(Picture->GetMMHeight(), 1200);
    const int32_t w = Box->GetspWidth();
    const int32_t h = Box->GetspHeight();
    auto bitmap = Replay(*Picture, w, h);
    for (const int32_t x : {w / 4, w / 2, 3 * w / 4}) {
        // The height of the diagonal at x: in a box of 200 by 40, x = 50 gives y = 10. Integer
        // division and line drawing may round differently, so the pixels just above and below
        // count too.
        const int32_t y = x * h / w;
        EXPECT_TRUE(IsDark(*bitmap, x, y) || IsDark(*bitmap, x, y - 1) || IsDark(*bitmap, x, y + 1)) << x;
    }
    // The two corners off the diagonal must stay blank, which rules out a filled box or a line the
    // other way.
    EXPECT_FALSE(IsDark(*bitmap, w - 2, 1));
    EXPECT_FALSE(IsDark(*bitmap, 1, h - 2));
}

TEST_F(ppPaintBoxTest, DrawingNothingPrintsAnEmptyPicture)
{
    // OnPrint is not set, yet an image command with a picture must still arrive.
    Generate();
    ASSERT_TRUE(Picture);
    EXPECT_EQ(CountDark(*Replay(*Picture, Box->GetspWidth(), Box->GetspHeight())), 0);
}

TEST(ppPaintBox, TheDesignerShowsTheNameInParenthesesOnButtonFace)
{
    TppPaintBox box(nullptr);
    box.SetName(QStringLiteral("PaintBox1"));
    box.mmSetBounds(0, 0, 40000, 20000);
    TMetafile* picture = box.GetDesignPicture();
    EXPECT_EQ(picture->GetMMWidth(), 4000);
    EXPECT_EQ(picture->GetMMHeight(), 2000);
    auto bitmap = Replay(*picture, box.GetspWidth(), box.GetspHeight());
    // clBtnFace is a system colour, so both sides are resolved to RGB before they are compared.
    // The pixel lies near the corner, where only the background is expected.
    EXPECT_EQ(ColorToRGB(bitmap->GetCanvas()->GetPixel(2, 2)), ColorToRGB(clBtnFace));
    EXPECT_GT(CountDark(*bitmap), 0);
    const QString name = QStringLiteral("(PaintBox1)");
    // The metafile keeps text as UTF-16, two bytes a character, so the 11 characters make 22
    // bytes. Finding them in the raw data shows that the name was recorded as text, not as an
    // image.
    const QByteArray utf16(reinterpret_cast<const char*>(name.utf16()), name.size() * 2);
    EXPECT_TRUE(picture->GetData().contains(utf16));
}

TEST(ppPaintBox, ANewSizeStartsANewRecordingOfThatSize)
{
    TppPaintBox box(nullptr);
    box.mmSetBounds(0, 0, 30000, 10000);
    // Drawing first makes sure that a recording of the old size exists before the bounds change.
    box.GetCanvas()->Rectangle(TRect{0, 0, 10, 10});
    box.mmSetBounds(0, 0, 50000, 25000);
    EXPECT_EQ(box.GetMetaFile()->GetMMWidth(), 5000);
    EXPECT_EQ(box.GetMetaFile()->GetMMHeight(), 2500);
}

// Every canvas method a script may call, with its parameter list.
TEST(ppPaintBox, ScriptsCallTheCanvasMethodsByNameWithTheirParameterLists)
{
    const TraRTTI* adapter = TraRTTIClassRegistry::GetRTTIClass(TCanvas::ClassInfo());
    ASSERT_NE(adapter, nullptr);
    // Each list gives the parameters in call order, joined by spaces; where a method returns a
    // value, Result comes last.
    const std::pair<const char*, const char*> methods[] = {
        {"Arc", "X1 Y1 X2 Y2 X3 Y3 X4 Y4"},   {"Draw", "X Y aGraphic"},
        {"StretchDraw", "X Y Width Height aGraphic"}, {"Ellipse", "X1 Y1 X2 Y2"},
        {"FillRect", "X1 Y1 X2 Y2"},            {"FrameRect", "X1 Y1 X2 Y2"},
        {"Rectangle", "X1 Y1 X2 Y2"},           {"LineTo", "X Y"},
        {"MoveTo", "X Y"},                      {"TextOut", "X Y Text"},
        {"TextRect", "X Y Width Height Text"},  {"TextHeight", "Text Result"},
        {"TextWidth", "Text Result"}};
    for (const auto& [method, names] : methods) {
        SCOPED_TRACE(method);
        // Asked for in lower case here and in mixed case further down, so the lookup must ignore
        // case.
        const auto params = adapter->GetParams(QString::fromLatin1(method).toLower());
        ASSERT_TRUE(params);
        QStringList found;
        for (int32_t i = 0; i < params->GetParamCount(); ++i)
            found << params->GetParam(i)->Name;
        EXPECT_EQ(found.join(u' '), QLatin1String(names));
    }

    TBitmap bitmap(100, 40);
    TCanvas* canvas = bitmap.GetCanvas();
    auto params = adapter->GetParams(QStringLiteral("TextWidth"));
    QString text = QStringLiteral("Linhas 40");
    // No text has a width of -1, so a call that wrote nothing would show.
    int32_t result = -1;
    // The slots follow the parameter list: Text is 0 and Result is 1.
    params->CreateValuePointer(0, &text);
    params->CreateValuePointer(1, &result);
    EXPECT_TRUE(adapter->CallMethod(canvas, QStringLiteral("TextWidth"), false, params.get()));
    params->GetParamValue(1, &result);
    // The same canvas measures the text directly, so both widths come from the same font.
    EXPECT_EQ(result, canvas->TextWidth(text));
    EXPECT_GT(result, 0);
}

} // namespace
