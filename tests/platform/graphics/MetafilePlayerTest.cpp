// The player: records our canvas never writes (paths, map modes, layouts),
// metafiles of another program, placeable Windows metafiles, and broken
// metafiles, which fail with a clear error.

#include "CanvasTestSupport.h"
#include "MetafileTestSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

QByteArray Fixture(const QString& name)
{
    // A missing file fails the test but does not stop it: the bytes come back empty, and
    // LoadMetafile rejects those with an exception.
    QFile file(TestOutput::DataPath(QStringLiteral("images/emf/") + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// A 16-bit point list record body: bounds, count, points.
QByteArray Points16(std::initializer_list<TPoint> points)
{
    // The bounds stay zero here and in the cases below, so a picture that comes out right was not
    // drawn from them. Negative coordinates keep their low 16 bits, -1 becoming 0xFFFF.
    QByteArray body = TEmfBuilder::Values({0, 0, 0, 0, int32_t(points.size())});
    for (const TPoint& p : points) {
        TEmfBuilder::Append16(body, uint16_t(p.X));
        TEmfBuilder::Append16(body, uint16_t(p.Y));
    }
    return body;
}

constexpr int32_t Stock(uint32_t index)
{
    // The stock flag is the top bit, so the index turns negative once cast to the signed values
    // the builder takes.
    return int32_t(ENHMETA_STOCK_OBJECT | index);
}

// A red brush and no pen, the start of most cases.
TEmfBuilder RedFill()
{
    // Without a pen the pixels near a shape's edge show the fill alone, so the probes can sit
    // close to it. Slot 1 stays taken, and cases that create more objects on top of this must use
    // other slots.
    TEmfBuilder b;
    b.Add(EMR_CREATEBRUSHINDIRECT, {1, int32_t(BS_SOLID), clRed, 0})
        .Add(EMR_SELECTOBJECT, {1})
        .Add(EMR_SELECTOBJECT, {Stock(NULL_PEN)});
    return b;
}

// A 2 x 1 bitmap, red then blue: its BITMAPINFOHEADER and its bits.
QByteArray RedBlueInfo()
{
    // The fourth value packs two 16-bit fields, one plane in the low half and 24 bits a pixel in
    // the high one. The image size is 8 because a row of 2 * 3 = 6 bytes is padded to a multiple
    // of four.
    return TEmfBuilder::Values({40, 2, 1, 1 | 24 << 16, int32_t(BI_RGB), 8, 0, 0, 0, 0});
}

QByteArray RedBlueBits()
{
    return QByteArray::fromHex("0000ffff00000000");
}

// The BITBLT family: destination, raster operation (or colour), source
// origin, identity source transform, then the bitmap right behind.
QByteArray Transfer(uint32_t type, const TRect& dest, uint32_t rop)
{
    // Offsets count from the record's start: 8 bytes of type and size, 11 values, 6 floats and 6
    // values make 8 + 44 + 24 + 24 = 100. The stretching kinds add the source's width and height,
    // 8 bytes more. A field added to the body has to move this offset as well.
    const int32_t infoOffset = type == EMR_BITBLT ? 100 : 108;
    // The record keeps a position with a width and a height, not the right and bottom edges of the
    // TRect.
    QByteArray body = TEmfBuilder::Values({0, 0, 0, 0, dest.Left, dest.Top, dest.Width(), dest.Height(),
                                           int32_t(rop), 0, 0}) +
                      TEmfBuilder::Floats({1, 0, 0, 1, 0, 0}) +
                      TEmfBuilder::Values({0, 0, infoOffset, 40, infoOffset + 40, 8});
    if (type != EMR_BITBLT)
        body += TEmfBuilder::Values({2, 1});
    return body + RedBlueInfo() + RedBlueBits();
}

struct TPixel {
    // A position on the finished rendering, in device pixels.
    int32_t X, Y;
    TColor Color;
};

struct TPlayCase {
    const char* Name;
    TEmfBuilder Records;
    // Probes inside and outside the expected shape; white ones show where nothing may be drawn.
    std::vector<TPixel> Pixels;
};

std::vector<TPlayCase> PlayCases()
{
    std::vector<TPlayCase> cases;
    // The curve leaves (50, 10) and returns to (50, 50) with both control points at (60, 30).
    // Halfway its x is (50 + 3 * 60 + 3 * 60 + 50) / 8 = 57.5, so 54 is inside and 62 outside,
    // while straight lines would have ended at 50.
    cases.push_back(
        {"filled path of lines and curves",
         RedFill()
             .Add(EMR_BEGINPATH, {})
             .Add(EMR_MOVETOEX, {10, 10})
             .Add(EMR_LINETO, {50, 10})
             .Add(EMR_POLYBEZIERTO16, Points16({{60, 30}, {60, 30}, {50, 50}}))
             .Add(EMR_POLYLINETO16, Points16({{10, 50}}))
             .Add(EMR_CLOSEFIGURE, {})
             .Add(EMR_ENDPATH, {})
             .Add(EMR_FILLPATH, {0, 0, 0, 0}),
         {{30, 30, clRed}, {54, 30, clRed}, {62, 30, clWhite}, {5, 5, clWhite}, {30, 52, clWhite}}});
    // Five pixels centred on y = 20 cover 18..22, so 22 is blue and 17 is not.
    cases.push_back({"stroked path with a wide pen",
                     TEmfBuilder()
                         .Add(EMR_CREATEPEN, {1, int32_t(PS_SOLID), 5, 0, clBlue})
                         .Add(EMR_SELECTOBJECT, {1})
                         .Add(EMR_BEGINPATH, {})
                         .Add(EMR_MOVETOEX, {20, 20})
                         .Add(EMR_LINETO, {80, 20})
                         .Add(EMR_ENDPATH, {})
                         .Add(EMR_STROKEPATH, {0, 0, 0, 0}),
                     {{50, 20, clBlue}, {50, 22, clBlue}, {50, 25, clWhite}, {50, 17, clWhite}}});
    // The rectangle covers the whole picture and only the clip gives it its shape. (22, 22) lies
    // in the ellipse's box but about 40 from its centre, beyond the radius of 30.
    cases.push_back({"path as clip",
                     RedFill()
                         .Add(EMR_BEGINPATH, {})
                         .Add(EMR_ELLIPSE, {20, 20, 80, 80})
                         .Add(EMR_ENDPATH, {})
                         .Add(EMR_SELECTCLIPPATH, {RGN_COPY})
                         .Add(EMR_RECTANGLE, {0, 0, 100, 100}),
                     {{50, 50, clRed}, {22, 22, clWhite}, {50, 21, clRed}, {90, 50, clWhite}}});
    cases.push_back(
        {"poly-polygon with a hole",
         RedFill().Add(EMR_POLYPOLYGON16,
                       [] {
                           // Two polygons, eight points in all, four in each, then the points.
                           // Both squares run the same way round, so the hole appears only under
                           // the alternate fill rule; the winding rule would fill it.
                           QByteArray body = TEmfBuilder::Values({0, 0, 0, 0, 2, 8, 4, 4});
                           for (int32_t v : {10, 10, 90, 10, 90, 90, 10, 90, 40, 40, 60, 40, 60, 60, 40, 60})
                               TEmfBuilder::Append16(body, uint16_t(v));
                           return body;
                       }()),
         {{20, 20, clRed}, {50, 50, clWhite}, {70, 70, clRed}}});
    // Mode 3 counts hundredths of a millimetre with y pointing up, so the bottom at -1000 lies
    // below the origin on the page. 1000 units are 10 mm, about 37.8 pixels at 96 an inch, between
    // the probes at 34 and 40.
    cases.push_back({"metric mapping, y up",
                     RedFill().Add(EMR_SETMAPMODE, {3}).Add(EMR_RECTANGLE, {0, 0, 1000, -1000}),
                     {{20, 20, clRed}, {34, 34, clRed}, {40, 20, clWhite}, {20, 40, clWhite}}});
    // The scales are 50 / 10 = 5 across and 20 / 10 = 2 down. With the window's origin at 1, x
    // runs from (2 - 1) * 5 = 5 to 15 and y from 4 to 8.
    cases.push_back({"anisotropic window and viewport",
                     RedFill()
                         .Add(EMR_SETMAPMODE, {MM_ANISOTROPIC})
                         .Add(EMR_SETWINDOWEXTEX, {10, 10})
                         .Add(EMR_SETVIEWPORTEXTEX, {50, 20})
                         .Add(EMR_SETWINDOWORGEX, {1, 0})
                         .Add(EMR_RECTANGLE, {2, 2, 4, 4}),
                     {{5, 4, clRed}, {13, 6, clRed}, {16, 4, clWhite}, {5, 9, clWhite}}});
    // The axes ask for 5 and 10 pixels a unit and both get the smaller, so the square ends at 50
    // and y = 60 stays white.
    cases.push_back({"isotropic mapping keeps units square",
                     RedFill()
                         .Add(EMR_SETMAPMODE, {MM_ISOTROPIC})
                         .Add(EMR_SETWINDOWEXTEX, {10, 10})
                         .Add(EMR_SETVIEWPORTEXTEX, {50, 100})
                         .Add(EMR_RECTANGLE, {0, 0, 10, 10}),
                     {{25, 25, clRed}, {25, 60, clWhite}}});
    // The four values are a numerator and a denominator for each axis. Halving the window to 5 x 5
    // doubles the scale to 10 pixels a unit, which puts the square at 10..20.
    cases.push_back({"scaled window extent",
                     RedFill()
                         .Add(EMR_SETMAPMODE, {MM_ANISOTROPIC})
                         .Add(EMR_SETWINDOWEXTEX, {10, 10})
                         .Add(EMR_SETVIEWPORTEXTEX, {50, 50})
                         .Add(EMR_SCALEWINDOWEXTEX, {1, 2, 1, 2})
                         .Add(EMR_RECTANGLE, {1, 1, 2, 2}),
                     {{15, 15, clRed}, {8, 8, clWhite}, {21, 15, clWhite}}});
    // Multiplying on the right applies the shift after the scaling: x becomes 2 * x + 30, so the
    // square covers 30..50 by 0..20. In the other order the shift would be doubled and the square
    // would start at 60.
    cases.push_back({"world transforms",
                     RedFill()
                         .Add(EMR_SETWORLDTRANSFORM, TEmfBuilder::Floats({2, 0, 0, 2, 0, 0}))
                         .Add(EMR_MODIFYWORLDTRANSFORM, TEmfBuilder::Floats({1, 0, 0, 1, 30, 0}) +
                                                            TEmfBuilder::Values({MWT_RIGHTMULTIPLY}))
                         .Add(EMR_RECTANGLE, {0, 0, 10, 10}),
                     {{35, 15, clRed}, {45, 5, clRed}, {25, 5, clWhite}, {35, 25, clWhite}}});
    // In the picture's 100 pixels of width 0..10 becomes 90..100.
    cases.push_back({"right-to-left layout mirrors",
                     RedFill().Add(EMR_SETLAYOUT, {1}).Add(EMR_RECTANGLE, {0, 0, 10, 10}),
                     {{95, 5, clRed}, {5, 5, clWhite}}});
    // The pie goes from the right-hand point (100, 50) to the top (50, 0). Clockwise that is the
    // long way round, which leaves just the upper right quarter white; the default direction would
    // fill only that quarter.
    cases.push_back({"clockwise arcs",
                     RedFill().Add(EMR_SETARCDIRECTION, {2}).Add(EMR_PIE, {0, 0, 100, 100, 100, 50, 50, 0}),
                     {{80, 30, clWhite}, {20, 60, clRed}}});
    // A brush deleted while selected goes on painting, and selecting its freed slot or one never
    // created changes nothing, so the first square is still red. The last square has an outline
    // and no fill, hence black at x = 40 and white at 45.
    cases.push_back({"stock objects, deleted and unknown slots",
                     RedFill()
                         .Add(EMR_DELETEOBJECT, {1})
                         .Add(EMR_SELECTOBJECT, {1})
                         .Add(EMR_SELECTOBJECT, {5000})
                         .Add(EMR_RECTANGLE, {0, 0, 10, 10})
                         .Add(EMR_SELECTOBJECT, {Stock(BLACK_BRUSH)})
                         .Add(EMR_RECTANGLE, {20, 0, 30, 10})
                         .Add(EMR_SELECTOBJECT, {Stock(NULL_BRUSH)})
                         .Add(EMR_SELECTOBJECT, {Stock(BLACK_PEN)})
                         .Add(EMR_RECTANGLE, {40, 0, 50, 10}),
                     {{5, 5, clRed}, {25, 5, clBlack}, {45, 5, clWhite}, {40, 5, clBlack}}});
    // Each refused record must leave the state as it was, so the closing rectangle still lands on
    // 0..10 in red. The zeros would otherwise lead to a division by zero or a transform that
    // cannot be inverted, and EMR_RESTOREDC asks for a state that was never saved. The text's two
    // advances of 1 << 30 add up to 2^31, one more than an int32_t holds.
    cases.push_back({"values the platform refuses are ignored",
                     RedFill()
                         .Add(EMR_SETBKMODE, {9})
                         .Add(EMR_SETROP2, {0})
                         .Add(EMR_SETMAPMODE, {99})
                         .Add(EMR_SETMAPMODE, {MM_ANISOTROPIC})
                         .Add(EMR_SETWINDOWEXTEX, {0, 10})
                         .Add(EMR_SETWORLDTRANSFORM, TEmfBuilder::Floats({0, 0, 0, 0, 0, 0}))
                         .Add(EMR_MODIFYWORLDTRANSFORM,
                              TEmfBuilder::Floats({2, 0, 0, 2, 0, 0}) + TEmfBuilder::Values({9}))
                         .Add(EMR_RESTOREDC, {-3})
                         .Add(EMR_SCALEVIEWPORTEXTEX, {1, 0, 1, 0})
                         .Add(EMR_EXTTEXTOUTW,
                              TEmfBuilder::Values({0,  0, 0, 0, 1,  0,  0,  50,         50,      2,
                                                   76, 0, 0, 0, -1, -1, 80, 0x00420041, 1 << 30, 1 << 30}))
                         .Add(EMR_RECTANGLE, {0, 0, 10, 10}),
                     {{5, 5, clRed}, {15, 5, clWhite}, {55, 55, clWhite}}});
    // EMR_TRANSPARENTBLT carries its transparent colour where the others have the raster
    // operation, so with red left out only the blue half is drawn. EMR_STRETCHDIBITS takes one
    // source pixel, the blue one at x = 1, and spreads it over 10 x 10.
    cases.push_back({"bitmap transfers",
                     TEmfBuilder()
                         .Add(EMR_STRETCHBLT, Transfer(EMR_STRETCHBLT, {0, 0, 20, 10}, SRCCOPY))
                         .Add(EMR_BITBLT, Transfer(EMR_BITBLT, {30, 0, 32, 1}, SRCCOPY))
                         .Add(EMR_TRANSPARENTBLT, Transfer(EMR_TRANSPARENTBLT, {40, 0, 60, 10}, clRed))
                         .Add(EMR_STRETCHDIBITS, TEmfBuilder::Values({0, 0, 0, 0, 70, 0, 1, 0, 1, 1, 80, 40,
                                                                      120, 8, 0, int32_t(SRCCOPY), 10, 10}) +
                                                     RedBlueInfo() + RedBlueBits()),
                     {{5, 5, clRed},
                      {15, 5, clBlue},
                      {30, 0, clRed},
                      {31, 0, clBlue},
                      {45, 5, clWhite},
                      {55, 5, clBlue},
                      {75, 5, clBlue}}});
    // The flat cap adds nothing before the line's start at 10, so (8, 50) stays white, and a width
    // of 6 reaches from y = 47 to 52. The two-pixel bitmap repeats as a pattern: even columns are
    // red and odd ones blue.
    cases.push_back({"geometric pen and pattern brush",
                     TEmfBuilder()
                         .Add(EMR_EXTCREATEPEN, {1, 0, 0, 0, 0, int32_t(PS_GEOMETRIC | PS_ENDCAP_FLAT), 6,
                                                 int32_t(BS_SOLID), clBlue, 0, 0})
                         .Add(EMR_SELECTOBJECT, {1})
                         .Add(EMR_MOVETOEX, {10, 50})
                         .Add(EMR_LINETO, {90, 50})
                         .Add(EMR_CREATEDIBPATTERNBRUSHPT,
                              TEmfBuilder::Values({2, 0, 32, 40, 72, 8}) + RedBlueInfo() + RedBlueBits())
                         .Add(EMR_SELECTOBJECT, {2})
                         .Add(EMR_SELECTOBJECT, {Stock(NULL_PEN)})
                         .Add(EMR_RECTANGLE, {0, 0, 40, 20}),
                     {{50, 48, clBlue},
                      {50, 52, clBlue},
                      {50, 54, clWhite},
                      {8, 50, clWhite},
                      {4, 5, clRed},
                      {5, 5, clBlue}}});
    // The region's 64 bytes are a 32-byte header and two rectangles of 16, with a gap at x =
    // 50..60 that must stay white. A later record with size 0 and RGN_COPY carries no region and
    // lifts the clip, so the second rectangle is held only by the band at 80..90.
    cases.push_back(
        {"clip regions and rectangles",
         RedFill()
             .Add(EMR_EXTSELECTCLIPRGN, TEmfBuilder::Values({64, RGN_COPY, 32, 1, 2, 32, 0, 0, 100, 50, 0, 0,
                                                             50, 50, 60, 0, 100, 50}))
             .Add(EMR_EXCLUDECLIPRECT, {0, 0, 10, 10})
             .Add(EMR_RECTANGLE, {0, 0, 100, 100})
             .Add(EMR_EXTSELECTCLIPRGN, {0, RGN_COPY})
             .Add(EMR_INTERSECTCLIPRECT, {0, 80, 100, 90})
             .Add(EMR_RECTANGLE, {0, 60, 100, 100}),
         {{20, 20, clRed},
          {5, 5, clWhite},
          {55, 20, clWhite},
          {80, 20, clRed},
          {20, 70, clWhite},
          {20, 85, clRed}}});
    // A gradient vertex is its position and four 16-bit colour parts packed in two values, so
    // 0xFF00 is red in the first value and blue in the second. EMR_FILLRGN names its brush between
    // the region's size and its data, a field EMR_INVERTRGN lacks. Inverting red gives aqua in the
    // lower half of the square.
    cases.push_back(
        {"gradients, pixels and region fills",
         RedFill()
             .Add(EMR_GRADIENTFILL, TEmfBuilder::Values({0, 0, 0, 0, 2, 1, int32_t(GRADIENT_FILL_RECT_H), 0,
                                                         0, 0xFF00, 0, 10, 10, 0, 0xFF00, 0, 1}))
             .Add(EMR_SETPIXELV, {50, 50, clBlue})
             .Add(EMR_FILLRGN,
                  TEmfBuilder::Values({0, 0, 0, 0, 48, 1, 32, 1, 1, 16, 60, 0, 70, 10, 60, 0, 70, 10}))
             .Add(EMR_INVERTRGN,
                  TEmfBuilder::Values({0, 0, 0, 0, 48, 32, 1, 1, 16, 60, 5, 70, 10, 60, 5, 70, 10})),
         {{0, 5, clRed}, {9, 5, clBlue}, {50, 50, clBlue}, {65, 2, clRed}, {65, 7, clAqua}}});
    return cases;
}

// A corrupt record and what its error names.
struct TBroken {
    const char* Name;
    // One broken record behind the header, so it is the second of the metafile.
    TEmfBuilder Records;
};

std::vector<TBroken> BrokenRecords()
{
    // Each record's own size is right, so the metafile loads; what is wrong is a count or an
    // offset inside it, found only when the record is played. The first promises 1000 points and
    // brings 4 bytes. The poly-polygon's counts 1 + 5 exceed its total of 2 points. In the text
    // case the string's offset 76 is already the end of a record of 8 + 17 * 4 bytes.
    return {
        {"points beyond the record",
         TEmfBuilder().Add(EMR_POLYGON16, TEmfBuilder::Values({0, 0, 0, 0, 1000, 1}))},
        {"a value missing", TEmfBuilder().Add(EMR_SETBKMODE, {})},
        {"poly-polygon counts beyond the points",
         TEmfBuilder().Add(EMR_POLYPOLYGON16, TEmfBuilder::Values({0, 0, 0, 0, 2, 2, 1, 5, 0, 0}))},
        {"text beyond the record",
         TEmfBuilder().Add(EMR_EXTTEXTOUTW,
                           TEmfBuilder::Values({0, 0, 0, 0, 1, 0, 0, 0, 0, 50, 76, 0, 0, 0, 0, 0, 0}))},
        {"advances beyond the record",
         TEmfBuilder().Add(EMR_EXTTEXTOUTW, TEmfBuilder::Values({0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 76, 0, 0, 0, 0,
                                                                 0, 400, 0x41}))},
        {"bitmap beyond the record",
         TEmfBuilder().Add(EMR_STRETCHDIBITS, TEmfBuilder::Values({0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 80, 40, 120,
                                                                   4, 0, int32_t(SRCCOPY), 1, 1}))},
        {"region beyond the record",
         TEmfBuilder().Add(EMR_EXTSELECTCLIPRGN,
                           TEmfBuilder::Values({48, RGN_COPY, 32, 1, 100, 1600, 0, 0, 1, 1}))},
        {"font without its face",
         TEmfBuilder().Add(EMR_EXTCREATEFONTINDIRECTW, TEmfBuilder::Values({1, -12, 0, 0, 0, 400}))},
        {"pattern brush without its bitmap",
         TEmfBuilder().Add(EMR_CREATEDIBPATTERNBRUSHPT, TEmfBuilder::Values({1, 0, 32, 40, 72, 4}))},
    };
}

// Two squares of an inch's half, red then blue (the brush of the freed
// slot), and a text below them.
TWmfBuilder WindowsMetafile()
{
    // The string is padded to an even length, then come y and x, in that order, as 16-bit words.
    QByteArray text("Ola");
    text.append('\0');
    for (int32_t w : {600, 10})
        TEmfBuilder::Append16(text, uint16_t(w));
    // 1000 units to the inch make 500 units 48 pixels on a 96 x 96 canvas. Objects take the lowest
    // free slot in the order of their creation, so the numbers in SELECTOBJECT depend on the order
    // of these records: the blue brush goes into the slot red has left, and the font gets 2
    // because the pen still holds 1. The font's 18 bytes are five 16-bit words and eight single
    // bytes, ahead of a 32-byte face name; 0xFF6A is -150 in 16 bits.
    TWmfBuilder b(1000, 1000, 1000);
    b.Add(0x02FC, {0, clRed, 0, 0})                  // CREATEBRUSHINDIRECT: slot 0
        .Add(0x02FA, {int32_t(PS_NULL), 0, 0, 0, 0}) // CREATEPENINDIRECT: slot 1
        .Add(0x012D, {0})                            // SELECTOBJECT
        .Add(0x012D, {1})
        .Add(0x041B, {500, 500, 0, 0}) // RECTANGLE: bottom, right, top, left
        .Add(0x01F0, {0})              // DELETEOBJECT
        .Add(0x02FC, {0, 0, 0xFF, 0})  // blue, in slot 0 again
        .Add(0x012D, {0})
        .Add(0x041B, {1000, 1000, 500, 500})
        .Add(0x02FB, TEmfBuilder::Values({0xFF6A, 0, 400, 0, 0}).left(18) +
                         QByteArray("Arial").leftJustified(32, '\0'))
        .Add(0x012D, {2}) // CREATEFONTINDIRECT (height -150, weight 400) into slot 2, selected
        .Add(0x0521, QByteArray::fromHex("0300") + text); // TEXTOUT: count, string, y, x
    return b;
}

} // namespace

TEST(MetafilePlayer, ConvertsPlaceableWindowsMetafiles)
{
    QFile wmf(TestOutput::FilePath(QStringLiteral("squares.wmf")));
    ASSERT_TRUE(wmf.open(QIODevice::WriteOnly));
    wmf.write(WindowsMetafile().Bytes());
    wmf.close();
    const auto metafile = LoadMetafile(WindowsMetafile().Bytes());
    EXPECT_FALSE(metafile->GetEnhanced());
    EXPECT_EQ(metafile->GetInch(), 1000);
    // 1000 units at 1000 an inch are one inch: 2540 hundredths of a millimetre, or 96 pixels.
    EXPECT_EQ(metafile->GetMMWidth(), 2540);
    EXPECT_EQ(metafile->GetWidth(), 96);
    TTestCanvas canvas(96, 96);
    canvas->StretchDraw({0, 0, 96, 96}, metafile.get());
    canvas.Save(QStringLiteral("wmf"));
    EXPECT_EQ(canvas.Pixel(10, 10), clRed);
    EXPECT_EQ(canvas.Pixel(70, 70), clBlue);
    EXPECT_EQ(canvas.Pixel(70, 10), clWhite);
    // The text starts at y = 600, which is 57.6 pixels, and is 150 units or 14.4 pixels high,
    // hence rows 58..71. Counting ink rather than testing single pixels keeps the check free of
    // the exact glyph shapes.
    int ink = 0;
    for (int y = 58; y < 72; ++y)
        for (int x = 0; x < 30; ++x)
            ink += canvas.Pixel(x, y) != clWhite && canvas.Pixel(x, y) != clBlue;
    EXPECT_GT(ink, 20); // the text
    // Saved, it is an enhanced metafile.
    TMemoryStream saved;
    metafile->SaveToStream(saved);
    saved.Seek(0, soBeginning);
    EXPECT_EQ(saved.ReadUInt32(), EMR_HEADER);
    // Windows metafile records are converted while loading, so a broken one fails here and not
    // when drawn. Their count starts behind the two headers, which makes the first record number
    // 1.
    try {
        LoadMetafile(TWmfBuilder(10, 10, 96).Add(0x0324, {500, 1, 2}).Bytes());
        ADD_FAILURE() << "a polygon beyond its record loads";
    } catch (const EInvalidGraphic& e) {
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral("(registro nº 1, tipo 0x324)")))
            << e.Message().toStdString();
    }
}

TEST(MetafilePlayer, PlaysRecordsOtherProgramsWrite)
{
    for (const TPlayCase& c : PlayCases()) {
        SCOPED_TRACE(c.Name);
        const auto metafile = LoadMetafile(c.Records.Bytes());
        TTestCanvas canvas(100, 100);
        // The target is 100 x 100, so the probes read in the same units as the records unless a
        // case maps or transforms them.
        metafile->Draw(*canvas, {0, 0, 100, 100});
        const QString name = QString::fromUtf8(c.Name).replace(QLatin1Char(' '), QLatin1Char('-'));
        canvas.Save(name);
        metafile->SaveToFile(TestOutput::FilePath(name + QStringLiteral(".emf")));
        // EXPECT_EQ goes on after a mismatch, so one run reports all wrong pixels of all cases.
        for (const TPixel& p : c.Pixels)
            EXPECT_EQ(canvas.Pixel(p.X, p.Y), p.Color) << "at " << p.X << ", " << p.Y;
    }
}

TEST(MetafilePlayer, DrawsTextOfEveryRecordKind)
{
    // UTF-16 has a zero in every second byte here, so the length is given: five letters, 10 bytes,
    // padded to the 64 of the face name.
    QByteArray face = QByteArray::fromRawData(reinterpret_cast<const char*>(u"Arial"), 10);
    face = face.leftJustified(64, '\0');
    // The font record stops after its LOGFONTW, 8 + 32 + 64 = 104 bytes, and must be accepted
    // without the rest. The first text holds single bytes and its own advances of 14, which put
    // the third letter at 5 + 2 * 14 = 33. The options 0x300 of EMR_SMALLTEXTOUT mean no rectangle
    // and 8-bit characters, so its string follows the seven values directly. The option 0x10 of
    // the last text marks its values as glyph indexes.
    const auto metafile = LoadMetafile(
        TEmfBuilder(120, 90)
            .Add(EMR_EXTCREATEFONTINDIRECTW,
                 TEmfBuilder::Values({1, -20, 0, 0, 0, 400, 0x01000000, 0}) + face)
            .Add(EMR_SELECTOBJECT, {1})
            .Add(EMR_EXTTEXTOUTA,
                 TEmfBuilder::Values({0, 0, 0, 0, 1, 0, 0, 5, 5, 3, 76, 0, 0, 0, -1, -1, 80}) +
                     QByteArray::fromHex("4f6ce100") + TEmfBuilder::Values({14, 14, 14}))
            .Add(EMR_SMALLTEXTOUT,
                 TEmfBuilder::Values({5, 35, 3, int32_t(0x300), 1, 0, 0}) + QByteArray("abc", 4))
            .Add(EMR_EXTTEXTOUTW,
                 TEmfBuilder::Values({0, 0, 0, 0, 1, 0, 0, 5, 65, 2, 76, 0x10, 0, 0, -1, -1, 0}) +
                     TEmfBuilder::Values({0x00420041}))
            .Bytes());
    TTestCanvas canvas(120, 90);
    metafile->Draw(*canvas, {0, 0, 120, 90});
    canvas.Save(QStringLiteral("text"));
    // Counts the pixels that are no longer white; right and bottom are left out, as usual for a
    // TRect.
    const auto ink = [&](const TRect& area) {
        int count = 0;
        for (int y = area.Top; y < area.Bottom; ++y)
            for (int x = area.Left; x < area.Right; ++x)
                count += canvas.Pixel(x, y) != clWhite;
        return count;
    };
    EXPECT_GT(ink({5, 5, 20, 28}), 20);  // "O"
    EXPECT_GT(ink({33, 5, 48, 28}), 20); // "á", 14 pixels on
    EXPECT_GT(ink({5, 35, 45, 58}), 20);
    EXPECT_EQ(ink({0, 62, 120, 90}), 0); // glyph indexes of another program's font are not drawn
}

// Found by fuzzing: a font record whose escapement is the most negative
// whole number a record holds. Its text is drawn turned as the same angle
// within one turn is.
TEST(MetafilePlayer, ATextTurnedByTheMostNegativeEscapementIsDrawnAsWithinOneTurn)
{
    QFile file(TestOutput::DataPath(QStringLiteral("fuzz/EmfFuzz/font-escapement-int-min.emf")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray found = file.readAll();
    constexpr qsizetype escapement = 128; // in the font record's LOGFONTW
    constexpr int32_t least = std::numeric_limits<int32_t>::min();
    // The offset is fixed, so this makes sure it really hits the escapement before the bytes there
    // are replaced.
    ASSERT_EQ(qFromLittleEndian<int32_t>(found.constData() + escapement), least);
    QByteArray withinATurn = found;
    // Escapements are tenths of a degree, 3600 to a turn. The remainder keeps the sign:
    // -2147483648 % 3600 is -848, the same direction as the original.
    qToLittleEndian<int32_t>(least % 3600, withinATurn.data() + escapement);
    std::vector<QImage> images;
    for (const QByteArray& bytes : {found, withinATurn}) {
        TTestCanvas canvas(160, 120);
        LoadMetafile(bytes)->Draw(*canvas, {0, 0, 160, 120});
        images.push_back(canvas.Image);
    }
    // Two blank pictures would be equal as well, so the first is compared with an empty one to
    // show that the text was drawn.
    QImage blank = images[0];
    blank.fill(Qt::white);
    EXPECT_NE(images[0], blank);
    EXPECT_EQ(images[0], images[1]);
}

TEST(MetafilePlayer, ScalesTheFrameIntoTheRectangleAndRestoresTheCanvas)
{
    // The picture leaves a text colour and a clip region set at its end, to show below that
    // neither reaches the canvas it is played on.
    const auto metafile = Record(40, 20, [](TCanvas& c) {
        c.GetBrush()->SetColor(clBlue);
        c.GetPen()->SetStyle(psClear);
        // With a clear pen the last row and column are not painted, so 21 fills 20 units, the left
        // half of the picture.
        c.Rectangle(0, 0, 21, 21);
        c.SetTextColor(clRed);
        const TRegion clip(TRect{0, 0, 5, 5});
        c.SelectClipRgn(&clip);
    });
    TTestCanvas canvas(100, 60);
    canvas->SetWindowOrg({-10, -10});
    const TRegion clip(TRect{0, 0, 100, 50});
    canvas->SelectClipRgn(&clip);
    canvas->StretchDraw({0, 0, 80, 60}, metafile.get()); // device 10..90 x 10..70, clipped at 50
    // The picture is stretched by 2 across and 3 down and shifted by the window origin, so blue
    // runs from 10 to 10 + 20 * 2 = 50. (51, 20) is past its edge, while (30, 55) is inside it and
    // white only because of the canvas's own clip at 50.
    EXPECT_EQ(canvas.Pixel(12, 12), clBlue);
    EXPECT_EQ(canvas.Pixel(49, 49), clBlue);
    EXPECT_EQ(canvas.Pixel(51, 20), clWhite);
    EXPECT_EQ(canvas.Pixel(30, 55), clWhite);
    // Playing has to put back all it changed: the origin, the graphics mode, the colours and the
    // clip, the last as it was before and not narrowed to the picture's.
    EXPECT_EQ(canvas->GetWindowOrg(), (TPoint{-10, -10}));
    EXPECT_EQ(canvas->GetGraphicsMode(), GM_COMPATIBLE);
    EXPECT_EQ(canvas->GetTextColor(), clBlack);
    TRegion after;
    canvas->GetClipRgn(after);
    EXPECT_EQ(after, clip);
    // A negative width mirrors; an empty rectangle draws nothing.
    TTestCanvas mirrored(40, 20);
    // Left at 40 and right at 0 turn the blue half from 0..20 to 20..40.
    mirrored->StretchDraw({40, 0, 0, 20}, metafile.get());
    EXPECT_EQ(mirrored.Pixel(30, 5), clBlue);
    EXPECT_EQ(mirrored.Pixel(10, 5), clWhite);
    TTestCanvas empty(40, 20);
    metafile->Draw(*empty, {5, 5, 5, 20});
    EXPECT_EQ(empty.Rows(), TTestCanvas(40, 20).Rows());
}

// A frame given right to left and bottom to top still spans its size: a
// picture is never of a negative size (the data image sizes itself by it).
TEST(MetafilePlayer, AReversedFrameGivesThePictureItsSize)
{
    const QByteArray upright = TEmfBuilder(100, 50).Bytes();
    QByteArray reversed = upright;
    // The frame's left, top, right and bottom at bytes 24, 28, 32 and 36.
    reversed.replace(24, 8, upright.mid(32, 8));
    reversed.replace(32, 8, upright.mid(24, 8));
    const auto metafile = LoadMetafile(reversed);
    EXPECT_EQ(metafile->GetWidth(), LoadMetafile(upright)->GetWidth());
    EXPECT_EQ(metafile->GetHeight(), LoadMetafile(upright)->GetHeight());
    EXPECT_GT(metafile->GetHeight(), 0);
}

TEST(MetafilePlayer, PlaysMetafilesWrittenByLibreOffice)
{
    // A file without pixels of its own is held only to the ink count below.
    struct TCheck {
        const char* File;
        std::vector<TPixel> Pixels; // on a 400 x 300 rendering
    };
    const std::vector<TCheck> checks = {
        {"libreoffice-drawing.emf", {{80, 60, RGB(0x33, 0x66, 0xCC)}, {300, 80, RGB(0xFF, 0xCC, 0x00)}}},
        {"libreoffice-drawing.wmf", {{80, 60, RGB(0x33, 0x66, 0xCC)}, {300, 80, RGB(0xFF, 0xCC, 0x00)}}},
        {"libreoffice-text.emf", {}},
    };
    for (const TCheck& check : checks) {
        SCOPED_TRACE(check.File);
        const auto metafile = LoadMetafile(Fixture(QString::fromUtf8(check.File)));
        TTestCanvas canvas(400, 300);
        canvas->StretchDraw({0, 0, 400, 300}, metafile.get());
        canvas.Save(QString::fromUtf8(check.File));
        for (const TPixel& p : check.Pixels)
            EXPECT_EQ(canvas.Pixel(p.X, p.Y), p.Color) << "at " << p.X << ", " << p.Y;
        int inked = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                inked += canvas.Pixel(x, y) != clWhite;
        // More than a sixth of the 120000 pixels must be drawn, which a picture that loads but
        // skips most of its records would miss.
        EXPECT_GT(inked, 20000);
    }
    const auto wmf = LoadMetafile(Fixture(QStringLiteral("libreoffice-drawing.wmf")));
    EXPECT_FALSE(wmf->GetEnhanced());
    // At 2540 units an inch the file counts in hundredths of a millimetre.
    EXPECT_EQ(wmf->GetInch(), 2540);
    const auto emf = LoadMetafile(Fixture(QStringLiteral("libreoffice-drawing.emf")));
    // The two formats round the same drawing differently, so 0.3 mm and 2 pixels of difference are
    // let through.
    EXPECT_NEAR(wmf->GetMMWidth(), emf->GetMMWidth(), 30);
    EXPECT_NEAR(wmf->GetWidth(), emf->GetWidth(), 2);
}

TEST(MetafilePlayer, RejectsEveryTruncation)
{
    const QByteArray recorded = Record(60, 40, [](TCanvas& c) {
                                    c.Ellipse(0, 0, 60, 40);
                                    c.TextOut(5, 5, QStringLiteral("Total"));
                                })->GetData();
    // Both formats are cut at each length from 0 to one byte short of the whole. The failure must
    // come from loading, before anything is drawn, and any other type of exception ends the test
    // as a failure.
    for (const QByteArray& whole : {recorded, WindowsMetafile().Bytes()}) {
        for (qsizetype size = 0; size < whole.size(); ++size) {
            try {
                LoadMetafile(whole.left(size));
                ADD_FAILURE() << "a metafile cut at " << size << " bytes loads";
            } catch (const EInvalidGraphic& e) {
                EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Metafile inválido: ")))
                    << e.Message().toStdString();
            }
        }
    }
}

TEST(MetafilePlayer, NamesTheBrokenRecord)
{
    for (const TBroken& broken : BrokenRecords()) {
        SCOPED_TRACE(broken.Name);
        // Loading must succeed here, since it checks how the records chain and not what an
        // enhanced record holds; the error is due in Draw.
        const auto metafile = LoadMetafile(broken.Records.Bytes());
        TTestCanvas canvas(20, 20);
        try {
            metafile->Draw(*canvas, {0, 0, 20, 20});
            ADD_FAILURE() << "plays";
        } catch (const EInvalidGraphic& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Metafile inválido: ")))
                << e.Message().toStdString();
            // Numbers start at 1 with the header, so the added record is number 2 and has index 1
            // in the list. Its type is written in lower-case hexadecimal, EMR_SETBKMODE, which is
            // 18, as 0x12.
            EXPECT_TRUE(
                e.Message().endsWith(QStringLiteral("(registro nº 2, tipo 0x%1)")
                                         .arg(EnhMetaFileRecords(metafile->GetData())[1].Type, 0, 16)))
                << e.Message().toStdString();
        }
    }
    // Records that do not chain: too small, beyond the end, no end.
    QByteArray tiny = TEmfBuilder().Add(EMR_SAVEDC, {}).Bytes();
    // The first record behind the 108-byte header has its size at + 4. A size of 4 does not even
    // cover the type and the size itself, and 4000 reaches past the end. Both must fail on
    // loading, or a reader would stand still or run out of the data.
    qToLittleEndian(uint32_t(4), tiny.data() + 108 + 4);
    QByteArray beyond = TEmfBuilder().Add(EMR_SAVEDC, {}).Bytes();
    qToLittleEndian(uint32_t(4000), beyond.data() + 108 + 4);
    QByteArray unsigned_ = TEmfBuilder().Bytes();
    // Byte 40 is the first of the header's signature, without which the bytes are not taken for an
    // enhanced metafile.
    unsigned_[40] = 'X';
    for (const QByteArray& bytes : {tiny, beyond, unsigned_})
        EXPECT_THROW(LoadMetafile(bytes), EInvalidGraphic);
}
