// Range formatting: fitting, line breaking, alignment, and drawing what was measured.

#include "platform/graphics/FontEngine.h"
#include "platform/graphics/PainterCanvas.h"
#include "platform/richtext/RichTextLayout.h"
#include "platform/richtext/RtfReader.h"

#include "tests/support/TestOutput.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

struct TPage {
    explicit TPage(int width = 400, int height = 200) : Image(width, height, QImage::Format_RGB32)
    {
        Image.fill(Qt::white);
        Canvas = std::make_unique<TPainterCanvas>(&Image);
    }
    // The smallest rectangle holding every non-white pixel.
    QRect Ink() const
    {
        QRect ink;
        for (int y = 0; y < Image.height(); ++y) {
            for (int x = 0; x < Image.width(); ++x) {
                if (Image.pixel(x, y) != qRgb(255, 255, 255)) {
                    ink |= QRect(x, y, 1, 1);
                }
            }
        }
        return ink;
    }
    QImage Image;
    std::unique_ptr<TPainterCanvas> Canvas;
};

TRichTextDocument Doc(const char* body)
{
    return ReadRtf(QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ") + body + "}");
}

// Twips of pixels at 96 per inch.
int32_t Tw(int32_t pixels) { return pixels * 15; }

TRichFormatResult Format(const TRichTextDocument& d, TPage& page, TRect rect, bool render = true, int32_t start = 0)
{
    return FormatRichTextRange(d, TRichFormatRange{page.Canvas.get(), page.Canvas.get(), rect, start, -1}, render);
}

int32_t LineHeight12()
{
    TLogFont font{.FaceName = "Arial", .Height = -16};
    const TTextMetric& m = TFontEngine::Font(font)->TextMetric();
    return m.tmAscent + m.tmDescent;
}

TEST(RichTextLayout, FitsWhatTheRectangleHolds)
{
    TPage page;
    const TRichTextDocument d = Doc("alpha beta gamma delta");
    const int32_t line = LineHeight12();
    const TRichFormatResult wide = Format(d, page, TRect{0, 0, Tw(400), Tw(200)}, false);
    EXPECT_EQ(wide.NextChar, d.Length());
    EXPECT_EQ(wide.Height, line);
    // Narrow: a line per word or two; one line tall: the next line's first
    // character comes after a space.
    const TRichFormatResult narrow = Format(d, page, TRect{0, 0, Tw(80), Tw(line)}, false);
    ASSERT_GT(narrow.NextChar, 0);
    ASSERT_LT(narrow.NextChar, d.Length());
    EXPECT_EQ(d.Text()[narrow.NextChar - 1], u' ');
    EXPECT_EQ(Format(d, page, TRect{0, 0, Tw(400), Tw(line - 1)}, false).NextChar, 0);
    // Starting inside the text formats from there.
    EXPECT_EQ(Format(d, page, TRect{0, 0, Tw(80), Tw(200)}, false, narrow.NextChar).NextChar, d.Length());
}

TEST(RichTextLayout, EveryLineTakesACharacterAndAPixel)
{
    TPage page;
    const TRichTextDocument d = Doc("unbreakable\\par\\par\\pard\\sl-1\\slmult0 x");
    // One twip wide: a character a line, and still done.
    const TRichFormatResult r = Format(d, page, TRect{0, 0, 1, Tw(100000)}, false);
    EXPECT_EQ(r.NextChar, d.Length());
    EXPECT_EQ(Format(d, page, TRect{0, 0, 0, 0}, false).NextChar, 0);
    TRichTextDocument empty;
    EXPECT_EQ(Format(empty, page, TRect{0, 0, Tw(100), Tw(100)}).NextChar, 0);
}

TEST(RichTextLayout, AlignsWithinTheRectangle)
{
    struct TCase {
        const char* Body;
        int Left, Right; // where the ink may lie, pixels
    };
    const TCase cases[] = {
        {"\\qr right", 330, 300},  // ink ends at the right edge
        {"\\qc mid", 120, 180},
        {"\\qj aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq rr ss tt uu vv ww xx yy zz", 0, 300},
        {"\\tx2880 a\\tab b", 0, 210},
    };
    for (const TCase& c : cases) {
        TPage page;
        Format(Doc(c.Body), page, TRect{0, 0, Tw(300), Tw(200)});
        const QRect ink = page.Ink();
        SCOPED_TRACE(c.Body);
        ASSERT_FALSE(ink.isNull());
        if (c.Left > c.Right) {
            EXPECT_GE(ink.right(), 294);
            EXPECT_LE(ink.right(), 299);
        } else {
            EXPECT_GE(ink.left(), c.Left);
            EXPECT_LE(ink.right(), c.Right);
        }
    }
    TPage justified;
    Format(Doc(cases[2].Body), justified, TRect{0, 0, Tw(300), Tw(200)});
    // The first line is spread to the right edge.
    QRect firstLine;
    for (int x = 0; x < 300; ++x) {
        for (int y = 0; y < LineHeight12(); ++y) {
            if (justified.Image.pixel(x, y) != qRgb(255, 255, 255)) {
                firstLine |= QRect(x, y, 1, 1);
            }
        }
    }
    EXPECT_GE(firstLine.right(), 294);
    TPage tabbed;
    Format(Doc("\\tx2880 \\tab b"), tabbed, TRect{0, 0, Tw(300), Tw(200)});
    EXPECT_GE(tabbed.Ink().left(), 192);
    EXPECT_LE(tabbed.Ink().left(), 194);
}

TEST(RichTextLayout, MeasuredAtOneResolutionDrawnAtAnother)
{
    // Measured for a 600 dpi printer, drawn on a 96 dpi screen: the lines
    // break where the printer breaks them, and nothing leaves the rectangle.
    const TRichTextDocument d =
        Doc("The quick brown fox jumps over the lazy dog, \\b again and again\\b0 , until the page ends.");
    QImage printerImage(10, 10, QImage::Format_RGB32);
    TDeviceCaps printerCaps;
    printerCaps.LogPixelsX = printerCaps.LogPixelsY = 600;
    TPainterCanvas printer(&printerImage, printerCaps);
    TPage page;
    const TRect rect{Tw(20), Tw(10), Tw(180), Tw(190)};
    const TRichFormatResult drawn =
        FormatRichTextRange(d, TRichFormatRange{page.Canvas.get(), &printer, rect, 0, -1}, true);
    const TRichFormatResult measured =
        FormatRichTextRange(d, TRichFormatRange{nullptr, &printer, rect, 0, -1}, false);
    EXPECT_EQ(drawn.NextChar, measured.NextChar);
    EXPECT_EQ(drawn.Height, measured.Height);
    const QRect ink = page.Ink();
    EXPECT_GE(ink.left(), 20);
    EXPECT_LE(ink.right(), 180);
    EXPECT_GE(ink.top(), 10);
    page.Image.save(TestOutput::FilePath("printer-measured.png"));
}

} // namespace
