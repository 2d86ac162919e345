/*
 * Implements the flat GDI+ call set over QImage, QPainter and the program's own canvas, and offers
 * the functions by name in one table. Apart from the start-up, shutdown and memory calls, the
 * entry points run their work inside Call, which needs a prior GdiplusStartup and turns exceptions
 * into status codes. Objects are plain structs handed out as raw pointers and registered with
 * their type, so that a pointer is looked up before it is followed. Shapes and pictures pass
 * through Stroke, Fill or DrawImage and mostly end in Paint, which draws straight on an image or
 * through a blended layer on a canvas. A graphics merely points at its image or canvas, while
 * pens, textures and cached bitmaps hold copies of what they were made from.
 */
#include "platform/graphics/GdiPlus.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BmpCodec.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Dib.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/RegularFile.h"
#include "platform/rtl/Streams.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

// ------------------------------------------------------------ the objects

struct GpBrush {
    // Decides which of the fields below count: Color for a solid brush; Colors, Rect, Mode and
    // Wrap for a gradient; Colors and Hatch for a hatch; Texture and Wrap for a texture. A
    // default-made brush is a solid one, which GdipCreatePen1 and GdipSetPenColor rely on when
    // they fill in nothing but Color.
    GpBrushType Type = BrushTypeSolidColor;
    ARGB Color = 0;
    // For a gradient the colours at its start and end, for a hatch the foreground and then the
    // background.
    std::array<ARGB, 2> Colors{};
    GpRect Rect{};
    LinearGradientMode Mode = LinearGradientModeHorizontal;
    GpWrapMode Wrap = WrapModeTile;
    GpHatchStyle Hatch = HatchStyleHorizontal;
    // One tile in premultiplied format, cut out when the brush is made, so later painting on the
    // source image does not show in it. FlippedTile adds the mirror images each time the brush is
    // used.
    QImage Texture;
};

// The pen holds its brush by value: the brush it was made from may be deleted or recoloured
// afterwards without any effect on the pen.
struct GpPen {
    GpBrush Fill;
    // Kept in the caller's Unit, so that GdipGetPenWidth gives back the number that was set.
    // ToQPen turns it into pixels at drawing time.
    REAL Width = 1;
    GpUnit Unit = UnitPixel;
    // Takes effect in PenBox, so it matters for shapes given by a box (arcs, pies, rectangles,
    // ellipses); lines, curves and paths are stroked centred whatever it says.
    GpPenAlignment Alignment = PenAlignmentCenter;
    // Validated when set, so ToQPen can use it as an index after its own range test.
    GpDashStyle Dash = DashStyleSolid;
};

// Serves as image and as bitmap alike: loading, drawing, locking and saving all work on this
// struct.
struct GpImage {
    // May lie in memory of the caller's when the bitmap came from GdipCreateBitmapFromScan0 with a
    // buffer; painting then writes into that buffer.
    QImage Pixels;
    // What the picture was decoded from, or the in-memory format for a bitmap that was not loaded.
    // Clones take it over from their source.
    QUuid RawFormat;
    // The pixels handed out by GdipBitmapLockBits, until unlocked.
    QImage Locked;
    // Where in Pixels the locked part belongs, so that Unlock can put it back without trusting the
    // BitmapData the caller passes.
    QRect LockedRect;
    // The flags of the current lock; Unlock looks at the write bit to decide whether the pixels go
    // back.
    UINT LockedFlags = 0;
    bool IsLocked = false;
};

// The fill rule lives inside the QPainterPath, set when the path is created, and is the one Fill
// goes by.
struct GpPath {
    QPainterPath Path;
    // True when the next piece starts a figure of its own; false when it is to be joined to the
    // last point by a straight line. AddToPath clears it, and closing or starting a figure sets
    // it.
    bool NewFigure = true;
};

// Colour adjustment for drawing images. Freshly made attributes are disabled and change nothing.
struct GpImageAttributes {
    bool Enabled = false;
    // Read only while Enabled is true; switching the adjustment off without passing a matrix
    // leaves the former values here.
    ColorMatrix Matrix{};
};

// A premultiplied snapshot of a bitmap: what happens to the bitmap later does not reach it.
struct GpCachedBitmap {
    QImage Pixels;
};

// Either Image or Canvas is set, never both: GraphicsOn sets the first, GdipCreateFromHDC the
// second, and the rest of the code branches on which one it finds. Neither is owned, so deleting
// the graphics leaves the surface alone, and the image may be freed before the graphics.
struct GpGraphics {
    GpImage* Image = nullptr;
    TCanvas* Canvas = nullptr;
    InterpolationMode Interpolation = InterpolationModeBilinear;
    CompositingMode Compositing = CompositingModeSourceOver;
    // Stored and read back, but no painting code looks at it.
    CompositingQuality Quality = CompositingQualityDefault;
    SmoothingMode Smoothing = SmoothingModeNone;
    // The canvas handed out by GdipGetDC over an image, until released.
    std::unique_ptr<TBitmap> DC;
};

namespace {

using enum GpStatus;

// ------------------------------------------------------------ bookkeeping

struct TLibrary {
    // Every object handed out and not yet freed, with its kind: a call with
    // anything else answers InvalidParameter instead of following a stale or
    // mistyped pointer.
    std::unordered_map<const void*, std::type_index> Objects;
    // Start-ups not yet matched by a shutdown. Call refuses to work while this is 0.
    int32_t Starts = 0;
    // Begins at 1 because GdiplusShutdown ignores a token of 0.
    ULONG_PTR NextToken = 1;
};

// Never destroyed: finalisations that run at exit still free their objects.
TLibrary& Library()
{
    // Made on the first call, so static initialisers elsewhere can use it whatever order they run
    // in.
    static TLibrary& library = *new TLibrary;
    return library;
}

// Passes ownership to the caller as a raw pointer and records the address under exactly the type
// T. From then on the object ends through Free with the same T.
template <class T> T* HandOut(std::unique_ptr<T> object)
{
    T* raw = object.release();
    Library().Objects.emplace(raw, std::type_index(typeid(T)));
    return raw;
}

// Looks the address up without following it, so a null, stale or foreign pointer can be tested.
// The recorded type must match as well: a pen passed where a brush is wanted is not live as a
// brush.
template <class T> bool Live(const T* object)
{
    const auto found = object ? Library().Objects.find(object) : Library().Objects.end();
    return found != Library().Objects.end() && found->second == std::type_index(typeid(T));
}

// A second deletion of the same pointer finds nothing registered and answers InvalidParameter
// instead of freeing twice.
template <class T> GpStatus Free(T* object)
{
    if (!Live(object))
        return InvalidParameter;
    // Unregistered before the memory is given back: once deleted, the same address may be handed
    // out for a new object, whose entry must not be erased.
    Library().Objects.erase(object);
    delete object;
    return Ok;
}

// A call: GdiplusNotInitialized before start-up, OutOfMemory when memory
// runs out, GenericError for any other failure underneath.
GpStatus Call(const std::function<GpStatus()>& body)
{
    // Checked before the body runs, so without a start-up no argument is even looked at.
    if (Library().Starts == 0)
        return GdiplusNotInitialized;
    // Callers expect status codes, so no exception may leave an entry point. Helpers can therefore
    // throw freely, and the two memory cases are caught ahead of the catch-all to keep their own
    // status.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return OutOfMemory;
    } catch (const EOutOfResources&) {
        return OutOfMemory;
    } catch (...) {
        return GenericError;
    }
}

// Hands out a new object through an out pointer.
template <class T, class U> GpStatus Give(std::unique_ptr<T> object, U** out)
{
    // With no out pointer the new object dies here with its unique_ptr and was never registered,
    // so nothing leaks. Callers may build the object first and leave this test to Give.
    if (!out)
        return InvalidParameter;
    *out = HandOut(std::move(object));
    return Ok;
}

// The null test for out pointers that the getters share; on failure nothing is written.
template <class T> GpStatus Read(const T& value, T* out)
{
    if (!out)
        return InvalidParameter;
    *out = value;
    return Ok;
}

// Reads a field of a live object.
template <class O, class T> GpStatus Get(O* object, T O::*field, T* out)
{
    // Liveness is tested before the field is touched, so a stale object is not read.
    return Live(object) ? Read(object->*field, out) : InvalidParameter;
}

// The caller's own range tests come in through valid. That argument is worked out before Live is
// tested here, so it must cope with a dead object itself, as ValidBrush does.
template <class O, class T> GpStatus Set(O* object, T O::*field, T value, bool valid = true)
{
    if (!Live(object) || !valid)
        return InvalidParameter;
    object->*field = value;
    return Ok;
}

// ARGB and QRgb have the same layout, alpha in the top byte. fromRgba keeps the alpha, whereas
// QColor's constructor from a QRgb would make the colour opaque.
QColor ToQColor(ARGB argb)
{
    return QColor::fromRgba(argb);
}

// ------------------------------------------------------------ brushes and pens

// An 8 x 8 pattern per hatch style, bit 7 of each row at the left, drawn
// from the style's name.
constexpr std::array<std::array<uint8_t, 8>, 53> kHatches{{
    {0xFF, 0, 0, 0, 0, 0, 0, 0},                                   // horizontal
    {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},              // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},              // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},              // backward diagonal
    {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},              // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},              // diagonal cross
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},                // 5 to 90 percent: dithered
    {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11},              // light downward diagonal
    {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88},              // light upward diagonal
    {0xCC, 0x66, 0x33, 0x99, 0xCC, 0x66, 0x33, 0x99},              // dark downward diagonal
    {0x33, 0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC, 0x99},              // dark upward diagonal
    {0xC1, 0xE0, 0x70, 0x38, 0x1C, 0x0E, 0x07, 0x83},              // wide downward diagonal
    {0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70, 0xE0, 0xC1},              // wide upward diagonal
    {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},              // light vertical
    {0xFF, 0, 0, 0, 0xFF, 0, 0, 0},                                // light horizontal
    {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA},              // narrow vertical
    {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0},                          // narrow horizontal
    {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC},              // dark vertical
    {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0},                          // dark horizontal
    {0, 0, 0x11, 0x22, 0x44, 0x88, 0, 0},                          // dashed downward diagonal
    {0, 0, 0x88, 0x44, 0x22, 0x11, 0, 0},                          // dashed upward diagonal
    {0xF0, 0, 0, 0, 0x0F, 0, 0, 0},                                // dashed horizontal
    {0x80, 0x80, 0x80, 0x80, 0x08, 0x08, 0x08, 0x08},              // dashed vertical
    {0x80, 0x04, 0x40, 0x02, 0x20, 0x01, 0x10, 0x08},              // small confetti
    {0xB1, 0x30, 0x03, 0x1B, 0xD8, 0xC0, 0x0C, 0x8D},              // large confetti
    {0x81, 0x42, 0x24, 0x18, 0x81, 0x42, 0x24, 0x18},              // zigzag
    {0x00, 0x18, 0xA4, 0x03, 0x00, 0x18, 0xA4, 0x03},              // wave
    {0x01, 0x02, 0x04, 0x08, 0x18, 0x24, 0x42, 0x81},              // diagonal brick
    {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08},              // horizontal brick
    {0x88, 0x54, 0x22, 0x45, 0x88, 0x14, 0x22, 0x51},              // weave
    {0xAA, 0x55, 0xAA, 0x55, 0xF0, 0xF0, 0xF0, 0xF0},              // plaid
    {0x00, 0x10, 0x08, 0x10, 0x00, 0x01, 0x80, 0x01},              // divot
    {0xAA, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00},              // dotted grid
    {0x80, 0x00, 0x22, 0x00, 0x08, 0x00, 0x22, 0x00},              // dotted diamond
    {0x03, 0x84, 0x48, 0x30, 0x0C, 0x02, 0x01, 0x01},              // shingle
    {0xFF, 0x66, 0xFF, 0x99, 0xFF, 0x66, 0xFF, 0x99},              // trellis
    {0x77, 0x89, 0x8F, 0x8F, 0x77, 0x98, 0xF8, 0xF8},              // sphere
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},              // small grid
    {0x99, 0x66, 0x66, 0x99, 0x99, 0x66, 0x66, 0x99},              // small checker board
    {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F},              // large checker board
    {0x82, 0x44, 0x28, 0x10, 0x28, 0x44, 0x82, 0x01},              // outlined diamond
    {0x10, 0x38, 0x7C, 0xFE, 0x7C, 0x38, 0x10, 0x00},              // solid diamond
}};

// Whether the foreground covers the pixel: the drawn patterns, or for the
// percent styles as many pixels of an ordered dither as the percentage.
bool HatchCovers(GpHatchStyle style, int x, int y)
{
    // Percentages of styles 6 to 17, indexed by style minus 6. The rows of kHatches for these
    // styles are empty, so they must be dealt with before that table is read.
    constexpr int kPercents[] = {5, 10, 20, 25, 30, 40, 50, 60, 70, 75, 80, 90};
    if (style >= 6 && style <= 17) {
        // An ordered dither matrix holding each value from 0 to 63 once, so comparing with a
        // threshold of n covers exactly n of the 64 pixels, well spread.
        static constexpr int bayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                            {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                            {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                            {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
        // The threshold is the percentage of 64, rounded: 5 percent gives (320 + 50) / 100 = 3
        // pixels, 50 percent gives 32 and 90 percent gives 58.
        return bayer[y][x] < (kPercents[style - 6] * 64 + 50) / 100;
    }
    // Bit 7 is the leftmost pixel: x = 0 shifts by 7 and x = 7 by 0. The style must be below 53
    // and y below 8; GdipCreateHatchBrush guards the first, HatchTile's loops the second.
    return (kHatches[size_t(style)][size_t(y)] >> (7 - x)) & 1;
}

// Builds one 8 by 8 period of the pattern; the texture brush made from it repeats it over the
// shape. The tile is not premultiplied, because setPixel stores the brush's colours as they are.
QImage HatchTile(const GpBrush& brush)
{
    QImage tile(8, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            tile.setPixel(x, y, HatchCovers(brush.Hatch, x, y) ? brush.Colors[0] : brush.Colors[1]);
    return tile;
}

// A tile with its mirror images beside and below it, for the flip modes.
QImage FlippedTile(const QImage& tile, GpWrapMode wrap)
{
    // Qt's texture brush can repeat a tile but not mirror it, so the mirroring is built into a
    // larger tile: a 10 by 6 tile flipped both ways becomes 20 by 12, with the original in the top
    // left quarter.
    const bool flipX = wrap == WrapModeTileFlipX || wrap == WrapModeTileFlipXY;
    const bool flipY = wrap == WrapModeTileFlipY || wrap == WrapModeTileFlipXY;
    // Without a flip the tile already is the whole period.
    if (!flipX && !flipY)
        return tile;
    QImage out(tile.width() * (flipX ? 2 : 1), tile.height() * (flipY ? 2 : 1), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&out);
    // The new image's memory is not initialised, so the tiles must replace its pixels; blending
    // translucent ones over it would mix in garbage.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, tile);
    if (flipX)
        painter.drawImage(tile.width(), 0, CheckedImage(tile.mirrored(true, false), tile.size()));
    if (flipY)
        painter.drawImage(0, tile.height(), CheckedImage(tile.mirrored(false, true), tile.size()));
    // With both flips a quarter is left over, diagonally opposite the original, which takes the
    // tile mirrored in both directions.
    if (flipX && flipY)
        painter.drawImage(tile.width(), tile.height(), CheckedImage(tile.mirrored(true, true), tile.size()));
    return out;
}

// Translates a brush at the moment of use, so changes to the brush show in the next shape. Called
// for pens too, whose fill is a brush.
QBrush ToQBrush(const GpBrush& brush)
{
    switch (brush.Type) {
    case BrushTypeHatchFill:
        return QBrush(HatchTile(brush));
    case BrushTypeTextureFill:
        return QBrush(FlippedTile(brush.Texture, brush.Wrap));
    case BrushTypeLinearGradient: {
        const QRectF r(brush.Rect.X, brush.Rect.Y, brush.Rect.Width, brush.Rect.Height);
        // Start x, start y, end x and end y as fractions of the rectangle, one row per gradient
        // mode. For a rectangle at (10, 20) of 100 by 50, the last row runs from (110, 20) to (10,
        // 70). The mode indexes the table unchecked here, as GdipCreateLineBrushFromRectI has
        // tested its range.
        static constexpr std::array<std::array<int, 4>, 4> ends{{{0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, 1, 1}, {1, 0, 0, 1}}};
        const auto& e = ends[size_t(brush.Mode)];
        QLinearGradient gradient(r.left() + e[0] * r.width(), r.top() + e[1] * r.height(),
                                 r.left() + e[2] * r.width(), r.top() + e[3] * r.height());
        gradient.setColorAt(0, ToQColor(brush.Colors[0]));
        gradient.setColorAt(1, ToQColor(brush.Colors[1]));
        // Beyond the rectangle a plain tile starts over and the flip modes run back and forth. A
        // gradient has one axis, so the three flip modes come out alike; clamping is refused when
        // the brush is made or changed.
        gradient.setSpread(brush.Wrap == WrapModeTile ? QGradient::RepeatSpread : QGradient::ReflectSpread);
        return QBrush(gradient);
    }
    default:
        return QBrush(ToQColor(brush.Color));
    }
}

// Pen widths in pixels at 96 pixels per inch; false for units a pen does
// not take.
bool PixelsOf(REAL width, GpUnit unit, REAL& pixels)
{
    // Pixels per unit, indexed by GpUnit in the order world, display, pixel, point, inch,
    // document, millimetre. 3 points give 3 * 96 / 72 = 4 pixels, 25.4 millimetres give 96. The 0
    // for display is a placeholder, since that unit is refused below.
    static constexpr REAL perUnit[] = {1, 0, 1, 96.0f / 72, 96, 96.0f / 300, 96 / 25.4f};
    // Written as a negated comparison so that NaN fails too. On refusal pixels keeps the value it
    // had, which ToQPen makes use of.
    if (unit < UnitWorld || unit > UnitMillimeter || unit == UnitDisplay || !(width >= 0) || !std::isfinite(width))
        return false;
    pixels = width * perUnit[unit];
    return true;
}

// Translates a pen at the moment of use. PenBox also calls it, so that an inset goes by the very
// width that will be drawn.
QPen ToQPen(const GpPen& pen)
{
    // Stays in place should PixelsOf refuse the pen's width.
    REAL width = 1;
    PixelsOf(pen.Width, pen.Unit, width);
    // No line is thinner than one pixel: a width of 0 draws as 1. Qt counts a width of 0 as a
    // cosmetic pen, which would also give Stroke no width for its margin.
    QPen qpen(ToQBrush(pen.Fill), std::max<REAL>(width, 1), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // The dash patterns, in pen widths.
    static const QList<qreal> dashes[] = {{}, {3, 1}, {1, 1}, {3, 1, 1, 1}, {3, 1, 1, 1, 1, 1}};
    // The styles from dash to dash-dot-dot are the indices 1 to 4 of the table; solid and custom
    // lie outside that range and draw an unbroken line. Patterns count in pen widths, so {3, 1}
    // with a 2 pixel pen is 6 pixels on and 2 off.
    if (pen.Dash >= DashStyleDash && pen.Dash <= DashStyleDashDotDot)
        qpen.setDashPattern(dashes[pen.Dash]);
    return qpen;
}

// Tests the kind of brush on top of liveness, since gradient, hatch, texture and solid brushes
// share one struct and the registry cannot tell them apart.
bool ValidBrush(const GpBrush* brush, GpBrushType type)
{
    return Live(brush) && brush->Type == type;
}

// ------------------------------------------------------------ painting

constexpr int64_t kLargestImage = int64_t(1) << 26; // pixels

// On a canvas this is the clip rectangle, which keeps Paint's layers down to the part that can
// show.
QRect TargetBounds(const GpGraphics& g)
{
    if (g.Image)
        return g.Image->Pixels.rect();
    const TRect clip = g.Canvas->GetClipRect();
    return QRect(clip.Left, clip.Top, clip.Width(), clip.Height());
}

// Paint calls this for every painter it opens, as a new QPainter knows nothing of the graphics'
// modes. It runs before the drawing callback, so the callback can override a setting, as Clear
// does.
void SetUp(QPainter& painter, const GpGraphics& g)
{
    // The antialiasing and high quality modes switch smoothing on; the remaining modes draw hard
    // edges.
    painter.setRenderHint(QPainter::Antialiasing, g.Smoothing == SmoothingModeAntiAlias ||
                                                      g.Smoothing == SmoothingModeHighQuality ||
                                                      g.Smoothing == SmoothingModeAntiAlias8x8);
    // Qt offers two ways of scaling, so any mode but nearest neighbour becomes smooth scaling.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, g.Interpolation != InterpolationModeNearestNeighbor);
    painter.setCompositionMode(g.Compositing == CompositingModeSourceCopy ? QPainter::CompositionMode_Source
                                                                          : QPainter::CompositionMode_SourceOver);
}

// Paints on the graphics' pixels: straight on an image, through a layer
// blended over the canvas otherwise (only the part inside bounds).
GpStatus Paint(GpGraphics* g, const QRectF& bounds, const std::function<void(QPainter&)>& draw)
{
    // The image may have been freed since the graphics was made, so its pointer is looked up again
    // on each call. The callback runs before Paint returns, so callers can capture their locals by
    // reference.
    if (g->Image) {
        if (!Live(g->Image))
            return InvalidParameter;
        // Unlock copies the locked part back over the image, which would wipe out anything painted
        // meanwhile.
        if (g->Image->IsLocked)
            return WrongState;
        QPainter painter(&g->Image->Pixels);
        SetUp(painter, *g);
        draw(painter);
        return Ok;
    }
    // Rounded outwards to whole pixels and widened by one on each side, for soft edges and the
    // half pixel shift of ToPixelCentres, then cut to what is visible.
    const QRect area = bounds.toAlignedRect().adjusted(-1, -1, 1, 1) & TargetBounds(*g);
    // Drawing wholly outside the clip rectangle is no error.
    if (area.isEmpty())
        return Ok;
    // Multiplied in 64 bits, as the product of two int sides can overflow. The limit of 2^26
    // pixels is 256 MiB at 4 bytes each.
    if (int64_t(area.width()) * area.height() > kLargestImage)
        return OutOfMemory;
    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    // Pixels the callback does not touch stay transparent and so leave the canvas as it is when
    // the layer is blended.
    layer.fill(Qt::transparent);
    {
        // The inner block ends the painter before the layer is read.
        QPainter painter(&layer);
        // Lets the callback draw in canvas coordinates: the point at area's top left lands on
        // pixel (0, 0) of the layer.
        painter.translate(-area.topLeft());
        SetUp(painter, *g);
        draw(painter);
    }
    const TDib dib = TDib::FromQImage(layer);
    TBlendFunction blend;
    // Makes the blend use the alpha of each pixel, for which the colours must already be
    // multiplied by it, as they are in the layer's format.
    blend.AlphaFormat = AC_SRC_ALPHA;
    g->Canvas->AlphaBlend(Bounds(area.x(), area.y(), area.width(), area.height()), TBlitSource(dib),
                          Rect(0, 0, area.width(), area.height()), blend);
    return Ok;
}

// Antialiased, integer coordinates name pixel centres, as ImageMagick's
// do; QPainter's pixel centres lie half a pixel further. Aliased shapes
// cover the pixels from their integer corner on, as QPainter's do.
bool ToPixelCentres(QPainter& painter)
{
    // The answer tells the caller whether the painter moved; Fill needs that to hold its patterns
    // in place.
    const bool shift = painter.testRenderHint(QPainter::Antialiasing);
    if (shift)
        painter.translate(0.5, 0.5);
    return shift;
}

// The common end of the line drawing calls. Both objects are tested before ToQPen reads the pen.
GpStatus Stroke(GpGraphics* g, GpPen* pen, const QPainterPath& path)
{
    if (!Live(g) || !Live(pen))
        return InvalidParameter;
    const QPen qpen = ToQPen(*pen);
    // The stroke reaches beyond the path's own bounds, so the area handed to Paint grows by the
    // pen width and 2 pixels more: a 3 pixel pen gives a margin of 5. Without it a canvas layer
    // would cut the line's outer edge off.
    const qreal margin = qpen.widthF() + 2;
    return Paint(g, path.boundingRect().adjusted(-margin, -margin, margin, margin), [&](QPainter& painter) {
        ToPixelCentres(painter);
        painter.strokePath(path, qpen);
    });
}

// The common end of the filling calls. A fill stays within the path, so unlike Stroke it adds no
// margin of its own and relies on the one pixel Paint adds.
GpStatus Fill(GpGraphics* g, GpBrush* brush, const QPainterPath& path)
{
    if (!Live(g) || !Live(brush))
        return InvalidParameter;
    return Paint(g, path.boundingRect(), [&](QPainter& painter) {
        const bool shifted = ToPixelCentres(painter);
        QBrush qbrush = ToQBrush(*brush);
        // The shift to pixel centres would carry the pattern half a pixel along and blur it; the
        // brush is moved back by the same amount. Gradients are smooth and keep the shift.
        if (shifted && (brush->Type == BrushTypeHatchFill || brush->Type == BrushTypeTextureFill))
            qbrush.setTransform(QTransform::fromTranslate(-0.5, -0.5)); // patterns start at the surface's origin
        painter.fillPath(path, qbrush);
    });
}

// ------------------------------------------------------------ shapes

bool ValidSize(INT width, INT height)
{
    // Zero is allowed and makes a flat or empty shape; images have the stricter ValidImageSize.
    return width >= 0 && height >= 0;
}

QRectF Box(INT x, INT y, INT width, INT height)
{
    return QRectF(x, y, width, height);
}

// GDI+ counts angles clockwise on the screen, QPainterPath counter-clockwise.
QPainterPath ArcPath(const QRectF& box, REAL start, REAL sweep)
{
    QPainterPath path;
    // Starts the path on the arc itself. arcTo joins from the current point, which in a fresh path
    // is (0, 0), and would add a line from there. A start of 0 and a sweep of 90 turn into 0 and
    // -90: from the right edge down to the bottom.
    path.arcMoveTo(box, -start);
    path.arcTo(box, -start, -sweep);
    return path;
}

QPainterPath PiePath(const QRectF& box, REAL start, REAL sweep)
{
    // Begins at the centre, so arcTo adds the first radius by itself and closing the path adds the
    // second.
    QPainterPath path(box.center());
    path.arcTo(box, -start, -sweep);
    path.closeSubpath();
    return path;
}

QPainterPath EllipsePath(const QRectF& box)
{
    QPainterPath path;
    path.addEllipse(box);
    return path;
}

QPainterPath RectPath(const QRectF& box)
{
    QPainterPath path;
    path.addRect(box);
    return path;
}

// To be called ahead of PolyPath and CurvePath, which read the first point without a test. The
// least count is up to the shape: 2 for open lines, 3 for filled outlines and closed curves.
bool ValidPoints(const GpPoint* points, INT count, INT least)
{
    return points && count >= least;
}

QPainterPath PolyPath(const GpPoint* points, INT count, bool closed)
{
    QPainterPath path(QPointF(points[0].X, points[0].Y));
    for (INT i = 1; i < count; ++i)
        path.lineTo(points[i].X, points[i].Y);
    // Closing, as against a line back to the first point, gives the corner there a proper join
    // when stroked.
    if (closed)
        path.closeSubpath();
    return path;
}

// A cardinal spline through the points as Bézier curves: each tangent is
// the tension times the chord between the neighbours, a third of it per
// control point.
QPainterPath CurvePath(const GpPoint* points, INT count, REAL tension, bool closed)
{
    // Fetches a point by an index that may lie outside the array. A closed curve wraps round: with
    // 4 points, -1 becomes 3 and 4 becomes 0; the extra addition is there because % keeps the sign
    // in C++. An open curve repeats its end points instead, as these lack a neighbour.
    const auto at = [&](INT i) {
        const INT k = closed ? (i % count + count) % count : std::clamp(i, 0, count - 1);
        return QPointF(points[k].X, points[k].Y);
    };
    QPainterPath path(at(0));
    // A closed curve has one more segment, from the last point back to the first.
    const INT segments = closed ? count : count - 1;
    for (INT i = 0; i < segments; ++i) {
        // For the open points (0, 0), (30, 0), (30, 30) and tension 0.5, the first segment gets c1
        // = (0, 0) + (30, 0) / 6 = (5, 0) and c2 = (30, 0) - (30, 30) / 6 = (25, -5). A tension of
        // 0 puts the control points on the ends and gives straight lines.
        const QPointF c1 = at(i) + (at(i + 1) - at(i - 1)) * (tension / 3);
        const QPointF c2 = at(i + 1) - (at(i + 2) - at(i)) * (tension / 3);
        path.cubicTo(c1, c2, at(i + 1));
    }
    if (closed)
        path.closeSubpath();
    return path;
}

// An inset pen stays inside the shape's outline.
QRectF PenBox(const GpPen* pen, const QRectF& box)
{
    // The box is worked out before Stroke has tested the pen, so a dead pen must get through here;
    // Stroke then refuses it.
    if (!Live(pen) || pen->Alignment != PenAlignmentInset)
        return box;
    // Half the drawn width goes in on each side: a 4 pixel pen on a 100 by 50 box strokes a 96 by
    // 46 one moved by (2, 2), and its outer edge falls on the original outline.
    const qreal half = ToQPen(*pen).widthF() / 2;
    return box.adjusted(half, half, -half, -half);
}

// ------------------------------------------------------------ images

struct TGpPixelLayout {
    // Pairs a GDI+ pixel format with the QImage format of the same memory layout, so buffers can
    // be exchanged without reordering bytes.
    PixelFormat Gdi;
    QImage::Format Qt;
};
// The formats that locking, caller's buffers and area clones accept; one missing here is refused
// by QtFormat. GDI+ stores 24 bit pixels blue first, hence BGR888.
constexpr TGpPixelLayout kFormats[] = {{PixelFormat32bppPARGB, QImage::Format_ARGB32_Premultiplied},
                                {PixelFormat32bppARGB, QImage::Format_ARGB32},
                                {PixelFormat32bppRGB, QImage::Format_RGB32},
                                {PixelFormat24bppRGB, QImage::Format_BGR888}};

// Leaves qt untouched when the format is not in the table, so callers must test the result before
// using it.
bool QtFormat(PixelFormat format, QImage::Format& qt)
{
    for (const TGpPixelLayout& f : kFormats)
        if (f.Gdi == format) {
            qt = f.Qt;
            return true;
        }
    return false;
}

// Limits the sides and the area. The product is taken in 64 bits, and the area limit is inclusive:
// 8192 times 8192 is exactly 2^26.
bool ValidImageSize(INT width, INT height)
{
    return width > 0 && height > 0 && width <= TDib::MaxDimension && height <= TDib::MaxDimension &&
           int64_t(width) * height <= kLargestImage;
}

// The format identifiers differ in their first field alone, so the code passes just that field
// around.
QUuid ImageFormat(uint32_t first)
{
    return QUuid(first, 0x0728, 0x11d3, 0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e);
}

// Makes the image unregistered; Give registers it, so an image dropped on the way there simply
// goes away.
std::unique_ptr<GpImage> NewImage(QImage pixels, const QUuid& rawFormat)
{
    auto image = std::make_unique<GpImage>();
    image->Pixels = std::move(pixels);
    image->RawFormat = rawFormat;
    return image;
}

// One row ties together what the file detection reports, the identifiers callers see and the texts
// of the encoder list. Clsid and Format are the first fields of the two identifiers.
struct TCodec {
    uint32_t Clsid;
    uint32_t Format;
    TWICImageFormat Detected;
    const char16_t* Name;
    const char16_t* Description;
    const char16_t* Extensions;
    const char16_t* Mime;
};
// Decode takes the raw format from here, so each format its switch can read needs a row; without
// one it would answer Ok with no image. The rows also set the order and the size of the encoder
// list.
constexpr TCodec kCodecs[] = {
    {0x557cf400, 0xb96b3cab, wifBmp, u"Built-in BMP Codec", u"BMP", u"*.BMP;*.DIB;*.RLE", u"image/bmp"},
    {0x557cf401, 0xb96b3cae, wifJpeg, u"Built-in JPEG Codec", u"JPEG", u"*.JPG;*.JPEG;*.JPE;*.JFIF", u"image/jpeg"},
    {0x557cf402, 0xb96b3cb0, wifGif, u"Built-in GIF Codec", u"GIF", u"*.GIF", u"image/gif"},
    {0x557cf405, 0xb96b3cb1, wifTiff, u"Built-in TIFF Codec", u"TIFF", u"*.TIF;*.TIFF", u"image/tiff"},
    {0x557cf406, 0xb96b3caf, wifPng, u"Built-in PNG Codec", u"PNG", u"*.PNG", u"image/png"},
};

QUuid EncoderClsid(const TCodec& codec)
{
    return QUuid(codec.Clsid, 0x1a04, 0x11d3, 0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e);
}

// A null identifier matches no codec and gives a null pointer, so callers need no test of their
// own.
const TCodec* CodecByClsid(const QUuid* clsid)
{
    for (const TCodec& codec : kCodecs)
        if (clsid && EncoderClsid(codec) == *clsid)
            return &codec;
    return nullptr;
}

GpStatus Decode(const QByteArray& bytes, std::unique_ptr<GpImage>& image)
{
    // The format comes from the bytes; a misleading file extension makes no difference.
    const TWICImageFormat format = DetectImageFormat(bytes);
    try {
        TDib dib;
        switch (format) {
        case wifBmp: dib = ReadBmp(bytes); break;
        case wifJpeg: dib = ReadJpeg(bytes); break;
        case wifPng: dib = ReadPng(bytes); break;
        case wifGif: dib = ReadGif(bytes); break;
        case wifTiff: dib = ReadTiff(bytes); break;
        default: return UnknownImageFormat;
        }
        // Alpha is taken over from PNG, GIF and TIFF and ignored for BMP and JPEG.
        const bool alpha = format == wifPng || format == wifGif || format == wifTiff;
        // Loaded pictures are held premultiplied, which is one of the conditions DrawsUnscaled
        // sets for the quick way onto a canvas.
        QImage pixels = ConvertedImage(dib.ToQImage(alpha ? TDibAlpha::Straight : TDibAlpha::Ignored),
                                       QImage::Format_ARGB32_Premultiplied);
        for (const TCodec& codec : kCodecs)
            if (codec.Detected == format)
                image = NewImage(std::move(pixels), ImageFormat(codec.Format));
        return Ok;
    } catch (const std::bad_alloc&) {
        // Lack of memory is no fault of the file: both memory exceptions go on to Call, which
        // answers OutOfMemory, while anything else the readers throw means the data could not be
        // read.
        throw;
    } catch (const EOutOfResources&) {
        throw;
    } catch (...) {
        return UnknownImageFormat;
    }
}

// The pixels are turned back to straight alpha first, which is what the GIF, TIFF and PNG writers
// are told they get. PNG is the default branch, so a new codec needs a case of its own here.
QByteArray Encode(const QImage& pixels, const TCodec& codec)
{
    const TDib dib = TDib::FromQImage(ConvertedImage(pixels, QImage::Format_ARGB32));
    switch (codec.Detected) {
    case wifBmp: return WriteBmp(dib);
    case wifJpeg: return WriteJpeg(dib);
    case wifGif: return WriteGif(dib, TDibAlpha::Straight);
    case wifTiff: return WriteTiff(dib, TDibAlpha::Straight);
    default: return WritePng(dib, TDibAlpha::Straight);
    }
}

// The stream from its position to its end.
bool ReadRest(TStream& stream, QByteArray& bytes)
{
    const int64_t rest = stream.GetSize() - stream.GetPosition();
    // A position past the end gives a negative rest. The upper limit is tested before the buffer
    // is sized, so a huge stream is turned down without trying to allocate for it.
    if (rest < 0 || rest > int64_t(TDib::MaxBitsSize))
        return false;
    bytes.resize(qsizetype(rest));
    stream.ReadBuffer(bytes.data(), rest);
    return true;
}

GpStatus LoadStream(IStream* stream, GpImage** image)
{
    QByteArray bytes;
    // The tests run left to right, so with a null out pointer nothing has been read and the stream
    // keeps its position.
    if (!stream || !image || !ReadRest(*stream, bytes))
        return InvalidParameter;
    std::unique_ptr<GpImage> loaded;
    const GpStatus status = Decode(bytes, loaded);
    return status == Ok ? Give(std::move(loaded), image) : status;
}

GpStatus LoadFile(const char16_t* filename, GpImage** image)
{
    if (!filename || !image)
        return InvalidParameter;
    QByteArray bytes;
    // These failures get statuses that Call would otherwise lump together as GenericError. The
    // case of a file that cannot be opened is caught ahead of the general stream error, so it
    // answers FileNotFound rather than Win32Error.
    try {
        bytes = ReadFileBytes(QString::fromUtf16(filename));
    } catch (const EFOpenError&) {
        return FileNotFound;
    } catch (const EOutOfResources&) {
        return OutOfMemory;
    } catch (const EStreamError&) {
        return Win32Error;
    }
    std::unique_ptr<GpImage> loaded;
    const GpStatus status = Decode(bytes, loaded);
    return status == Ok ? Give(std::move(loaded), image) : status;
}

// The source pixels through the colour matrix (rows map red, green, blue,
// alpha and the constant onto the channels, as a row vector times it).
QImage Transformed(const QImage& source, const ColorMatrix& m)
{
    // The matrix applies to straight colours, so premultiplied pixels are converted first. Writing
    // through scanLine detaches the image, so the source keeps its pixels.
    QImage out = ConvertedImage(source, QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // The fifth input is the constant 1, which makes the last matrix row an offset added
            // to each channel.
            const float in[5] = {qRed(line[x]) / 255.0f, qGreen(line[x]) / 255.0f, qBlue(line[x]) / 255.0f,
                                 qAlpha(line[x]) / 255.0f, 1.0f};
            int channel[4];
            for (int j = 0; j < 4; ++j) {
                float v = 0;
                for (int i = 0; i < 5; ++i)
                    v += in[i] * m.m[i][j];
                // Rounded, then held within a byte. A red of 255 through a red scale of 0.5 gives
                // 127.5 and is stored as 128; sums below 0 or above 1 end at 0 or 255. The
                // matrix's fifth column is not used.
                channel[j] = std::clamp(int(std::lround(v * 255)), 0, 255);
            }
            line[x] = qRgba(channel[0], channel[1], channel[2], channel[3]);
        }
    }
    return out;
}

// Only the alpha scale differs from the identity: a plain opacity.
bool AlphaOnly(const ColorMatrix& m)
{
    // The comparison is exact, so a matrix off by the smallest fraction takes the slower way
    // through Transformed. The result allows the scale to be applied as a single opacity.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            if (!(i == 3 && j == 3) && m.m[i][j] != (i == j ? 1.0f : 0.0f))
                return false;
    return true;
}

// Whole pixels at their own size, blended over: the canvas's own blend does
// it without a layer (the glyphs of image lists are drawn so, many at a time).
bool DrawsUnscaled(const GpGraphics& g, const GpImage& image, const QRectF& dest, const QRectF& source)
{
    // Equal sizes, whole coordinates and a source within the image mean pixels map one to one,
    // with nothing to interpolate. The premultiplied format is needed because BlendOnCanvas passes
    // the pixels on unconverted.
    return g.Compositing == CompositingModeSourceOver && dest.size() == source.size() && dest.toRect() == dest &&
           source.toRect() == source && image.Pixels.rect().contains(source.toRect()) &&
           image.Pixels.format() == QImage::Format_ARGB32_Premultiplied;
}

void BlendOnCanvas(TCanvas& canvas, const QImage& pixels, const QRect& dest, const QRect& source, float opacity)
{
    const TDib dib = TDib::FromQImage(pixels);
    TBlendFunction blend;
    blend.AlphaFormat = AC_SRC_ALPHA;
    // Scales the opacity to a byte, limited to 0 to 1 beforehand: 0.5 gives 127.5 and is rounded
    // to 128. It multiplies the alpha of each pixel.
    blend.SourceConstantAlpha = uint8_t(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 255));
    canvas.AlphaBlend(Bounds(dest.x(), dest.y(), dest.width(), dest.height()), TBlitSource(dib),
                      Bounds(source.x(), source.y(), source.width(), source.height()), blend);
}

GpStatus DrawImage(GpGraphics* g, GpImage* image, const QRectF& dest, const QRectF& source,
                   const GpImageAttributes* attributes)
{
    // Attributes are optional, but when given they must be live.
    if (!Live(g) || !Live(image) || (attributes && !Live(attributes)))
        return InvalidParameter;
    if (image->IsLocked)
        return WrongState;
    // An empty source is an error, whereas an empty destination just draws nothing. The order
    // counts: with both empty the answer is InvalidParameter.
    if (source.width() <= 0 || source.height() <= 0)
        return InvalidParameter;
    if (dest.width() == 0 || dest.height() == 0)
        return Ok;
    const bool adjusted = attributes && attributes->Enabled;
    // Worked out once, as it both opens the quick way below and decides how the slower one applies
    // the matrix.
    const bool opacityOnly = adjusted && AlphaOnly(attributes->Matrix);
    // Spares the layer that Paint would build and blend for a canvas. On an image target Paint
    // draws directly anyway.
    if (g->Canvas && (!adjusted || opacityOnly) && DrawsUnscaled(*g, *image, dest, source)) {
        BlendOnCanvas(*g->Canvas, image->Pixels, dest.toRect(), source.toRect(),
                      opacityOnly ? attributes->Matrix.m[3][3] : 1.0f);
        return Ok;
    }
    // The bounds are normalised because a destination may have negative sides, which would
    // otherwise make an empty area.
    return Paint(g, dest.normalized(), [&](QPainter& painter) {
        if (opacityOnly)
            painter.setOpacity(std::clamp(attributes->Matrix.m[3][3], 0.0f, 1.0f));
        if (adjusted && !opacityOnly) {
            // Just the part that is needed goes through the matrix, and the source rectangle moves
            // along with it: (10, 10, 20, 20) of a 100 by 100 picture becomes (0, 0, 20, 20) of a
            // 20 by 20 copy.
            const QRect area = source.toAlignedRect() & image->Pixels.rect();
            painter.drawImage(
                dest, Transformed(CheckedImage(image->Pixels.copy(area), area.size()), attributes->Matrix),
                source.translated(-area.topLeft()));
        } else
            painter.drawImage(dest, image->Pixels, source);
    });
}

// Only pixel (and world, the same here) source rectangles are drawn.
GpStatus DrawImageIn(GpGraphics* g, GpImage* image, const QRectF& dest, const QRectF& source, GpUnit unit,
                     const GpImageAttributes* attributes)
{
    // Tested ahead of the objects, so another unit answers NotImplemented even for a dead image.
    if (unit != UnitPixel && unit != UnitWorld)
        return NotImplemented;
    return DrawImage(g, image, dest, source, attributes);
}

GpStatus MakePen(const GpBrush& fill, REAL width, GpUnit unit, GpPen** pen)
{
    // Worked out just to have PixelsOf judge width and unit; the pen keeps both as given.
    REAL pixels = 0;
    if (!PixelsOf(width, unit, pixels))
        return InvalidParameter;
    auto made = std::make_unique<GpPen>();
    made->Fill = fill;
    made->Width = width;
    made->Unit = unit;
    return Give(std::move(made), pen);
}

// ------------------------------------------------------------ locking

GpStatus Lock(GpImage* image, const GpRect* rect, UINT flags, PixelFormat format, BitmapData* data)
{
    QImage::Format qt{};
    // Flags may hold the read, write and user buffer bits and nothing else, and must ask for
    // reading or writing; a user buffer alone is not enough.
    if (!Live(image) || !data || !QtFormat(format, qt) || (flags & ~7u) || !(flags & 3u))
        return InvalidParameter;
    // One lock at a time per image, as there is one set of lock fields.
    if (image->IsLocked)
        return WrongState;
    const QRect all = image->Pixels.rect();
    const QRect area = rect ? QRect(rect->X, rect->Y, rect->Width, rect->Height) : all;
    if (area.isEmpty() || !all.contains(area))
        return InvalidParameter;
    // The caller works on a converted copy, never on Pixels itself. Lines are padded to 4 bytes,
    // so 5 pixels of 24 bits take 15 bytes and a stride of 16.
    QImage part = ConvertedImage(CheckedImage(image->Pixels.copy(area), area.size()), qt);
    if (flags & ImageLockModeUserInputBuf) {
        // Here the BitmapData is also input: the caller puts its buffer and stride in before the
        // call. Whole lines with their padding are copied into it, hence the least stride.
        if (!data->Scan0 || data->Stride < part.bytesPerLine())
            return InvalidParameter;
        // Wraps the caller's memory without copying it, so the lines written next land in that
        // buffer.
        QImage user(static_cast<uchar*>(data->Scan0), area.width(), area.height(), data->Stride, qt);
        for (int y = 0; y < area.height(); ++y)
            std::copy_n(part.constScanLine(y), part.bytesPerLine(), user.scanLine(y));
        // From here the lock refers to the caller's buffer, which must therefore stay valid until
        // the bitmap is unlocked.
        part = user;
    }
    // Moved, so that the pixels are not shared and bits() hands out these.
    image->Locked = std::move(part);
    // The lock fields are written after the tests and conversions above, so a refused call leaves
    // the image unlocked.
    image->LockedRect = area;
    image->LockedFlags = flags;
    image->IsLocked = true;
    *data = {UINT(area.width()), UINT(area.height()), INT(image->Locked.bytesPerLine()), format,
             image->Locked.bits(), 0};
    return Ok;
}

GpStatus Unlock(GpImage* image, BitmapData* data)
{
    // The BitmapData must be present but is not read: the pixels, their place and the flags come
    // from the image.
    if (!Live(image) || !data)
        return InvalidParameter;
    if (!image->IsLocked)
        return WrongState;
    // After a lock for reading alone, changes made to the buffer are dropped.
    if (image->LockedFlags & ImageLockModeWrite) {
        QPainter painter(&image->Pixels);
        // The locked pixels replace those of the image, alpha included; blending would keep the
        // old ones showing through translucent ones. The painter converts to the image's own
        // format.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(image->LockedRect.topLeft(), image->Locked);
    }
    // Unless the caller supplied the buffer, its Scan0 pointer ends here.
    image->Locked = QImage();
    image->IsLocked = false;
    return Ok;
}

// A packed header and colour table (as BITMAPINFO holds them) with bits
// elsewhere: the sizes come from the header itself.
GpStatus FromGdiDib(const void* info, void* bits, GpBitmap** bitmap)
{
    if (!info || !bits || !bitmap)
        return InvalidParameter;
    const auto* header = static_cast<const uint8_t*>(info);
    // Reads little-endian numbers byte by byte, so the header may lie at any address.
    const auto u32 = [header](int o) {
        return uint32_t(header[o]) | uint32_t(header[o + 1]) << 8 | uint32_t(header[o + 2]) << 16 |
               uint32_t(header[o + 3]) << 24;
    };
    const uint32_t headerSize = u32(0);
    // From the 40 bytes of BITMAPINFOHEADER to the 124 of BITMAPV5HEADER; the older 12 byte header
    // has other field sizes and is refused.
    if (headerSize < 40 || headerSize > 124)
        return InvalidParameter;
    // A negative height marks rows stored from the top down, so sizes are worked out with its
    // absolute value and the sign is left to FromBitmapInfo.
    const int32_t width = int32_t(u32(4)), height = int32_t(u32(8));
    const int bitCount = header[14] | header[15] << 8;
    const uint32_t compression = u32(16), used = u32(32);
    // Limiting the colour count keeps the table size below small and free of overflow.
    if (!ValidImageSize(width, std::abs(height)) || used > 256)
        return InvalidParameter;
    // Up to 8 bits per pixel a count of 0 stands for a full table: 4 bits give 16 colours. Above
    // that there is a table only if the header says so.
    const uint32_t colours = bitCount <= 8 ? (used ? used : 1u << bitCount) : used;
    // With a 40 byte header three 4 byte channel masks follow it; the longer headers have the
    // masks inside.
    const uint32_t masks = compression == BI_BITFIELDS && headerSize == 40 ? 12 : 0;
    // Where the caller's header memory is taken to end: an 8 bit bitmap with a full table has 40 +
    // 0 + 4 * 256 = 1064 bytes.
    const size_t infoSize = headerSize + masks + 4 * colours;
    const size_t bitsSize = size_t(TDib::StrideFor(width, bitCount)) * size_t(std::abs(height));
    const TDib dib = TDib::FromBitmapInfo(header, infoSize, static_cast<const uint8_t*>(bits), bitsSize);
    return Give(NewImage(ConvertedImage(dib.ToQImage(), QImage::Format_ARGB32_Premultiplied),
                         ImageFormat(0xb96b3caa)),
                bitmap);
}

GpStatus FromScan0(INT width, INT height, INT stride, PixelFormat format, uint8_t* scan0, GpBitmap** bitmap)
{
    QImage::Format qt{};
    if (!bitmap || !ValidImageSize(width, height) || !QtFormat(format, qt))
        return InvalidParameter;
    QImage pixels;
    if (scan0) {
        // The throwaway image tells the bytes per pixel. 10 pixels of 24 bits need 30 bytes, so 32
        // is the least stride that is also a multiple of 4. Negative strides fall short and are
        // refused.
        if (stride < QImage(1, 1, qt).depth() / 8 * width || stride % 4 != 0)
            return InvalidParameter;
        // Wraps the caller's buffer without copying: it must outlive the image, and what is
        // painted on the image appears in it.
        pixels = QImage(scan0, width, height, stride, qt);
    } else {
        // Without a buffer the stride is not looked at; QImage picks its own. A failed allocation
        // shows as a null image rather than an exception, hence the test.
        pixels = QImage(width, height, qt);
        if (pixels.isNull())
            return OutOfMemory;
        // New QImage memory is not initialised, so it has to be cleared before anyone draws over
        // it.
        pixels.fill(Qt::transparent);
    }
    return Give(NewImage(std::move(pixels), ImageFormat(0xb96b3caa)), bitmap);
}

GpStatus ToHBitmap(GpBitmap* bitmap, HBITMAP* result, ARGB background)
{
    if (!Live(bitmap) || !result)
        return InvalidParameter;
    QImage out(bitmap->Pixels.size(), QImage::Format_ARGB32_Premultiplied);
    // The picture is drawn over the background colour, which shows through wherever it is
    // transparent; an opaque background gives an opaque result.
    out.fill(ToQColor(background));
    QPainter(&out).drawImage(0, 0, bitmap->Pixels);
    // The result is a TBitmap and is not in the registry, so the image calls here do not accept it
    // as an object of theirs.
    auto made = std::make_unique<TBitmap>();
    made->SetPixelFormat(pf32bit);
    made->AssignDib(TDib::FromQImage(out), afPremultiplied);
    *result = made.release(); // the caller's, as the handle would be
    return Ok;
}

GpStatus SaveStream(GpImage* image, IStream* stream, const QUuid* clsid)
{
    const TCodec* codec = CodecByClsid(clsid);
    if (!Live(image) || !stream)
        return InvalidParameter;
    // An unknown encoder has a status of its own, given only after the image and stream have
    // passed.
    if (!codec)
        return FileNotFound;
    // The whole file is built in memory first, so a failing encoder leaves the stream as it was.
    const QByteArray bytes = Encode(image->Pixels, *codec);
    stream->WriteBuffer(bytes.constData(), bytes.size());
    return Ok;
}

// The encoder list: the records, then the texts they point at.
UINT EncodersSize()
{
    // Must add up exactly what Encoders writes. Each text counts with its terminator: the 9
    // characters of image/bmp take 10 units, or 20 bytes.
    UINT size = sizeof(ImageCodecInfo) * std::size(kCodecs);
    for (const TCodec& codec : kCodecs)
        for (const char16_t* text : {codec.Name, codec.Description, codec.Extensions, codec.Mime})
            size += UINT(sizeof(char16_t) * (std::char_traits<char16_t>::length(text) + 1));
    return size;
}

GpStatus Encoders(UINT count, UINT size, ImageCodecInfo* encoders)
{
    // The size must match to the byte, because the writing below has no further bounds test.
    // Callers get both numbers from GdipGetImageEncodersSize.
    if (!encoders || count != std::size(kCodecs) || size != EncodersSize())
        return InvalidParameter;
    // The texts start right behind the last record in the same buffer, so the pointers in the
    // records hold as long as the caller keeps that buffer.
    auto* text = reinterpret_cast<char16_t*>(encoders + count);
    // Copies one text with its terminator, moves the write position past it and returns where the
    // copy starts.
    const auto place = [&text](const char16_t* value) {
        const size_t length = std::char_traits<char16_t>::length(value) + 1;
        std::copy_n(value, length, text);
        const char16_t* placed = text;
        text += length;
        return placed;
    };
    for (size_t i = 0; i < std::size(kCodecs); ++i) {
        const TCodec& codec = kCodecs[i];
        ImageCodecInfo& info = encoders[i];
        // Clears the fields that are not set below.
        info = {};
        info.Clsid = EncoderClsid(codec);
        info.FormatID = ImageFormat(codec.Format);
        info.CodecName = place(codec.Name);
        info.FormatDescription = place(codec.Description);
        info.FilenameExtension = place(codec.Extensions);
        info.MimeType = place(codec.Mime);
        info.Flags = 0x00010007; // encoder, decoder, supports bitmaps, built in
        info.Version = 1;
    }
    return Ok;
}

// ------------------------------------------------------------ graphics

GpStatus Clear(GpGraphics* g, ARGB color)
{
    if (!Live(g))
        return InvalidParameter;
    const QRect all = TargetBounds(*g);
    return Paint(g, all, [&](QPainter& painter) {
        // Overrides the mode SetUp chose, so that on an image the colour replaces the old pixels,
        // alpha included, even when the graphics is set to blend.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(all, ToQColor(color));
    });
}

GpStatus GetDC(GpGraphics* g, HDC* hdc)
{
    if (!Live(g) || !hdc)
        return InvalidParameter;
    // For an image one context can be out at a time. A canvas never sets DC, so it can be asked
    // for repeatedly.
    if (g->DC)
        return ObjectBusy;
    // The canvas is handed out itself, and drawing on it takes effect at once.
    if (g->Canvas) {
        *hdc = g->Canvas;
        return Ok;
    }
    if (!Live(g->Image))
        return InvalidParameter;
    g->DC = std::make_unique<TBitmap>();
    g->DC->SetPixelFormat(pf32bit);
    // The context of an image is a bitmap holding a copy of its pixels. Drawing on it reaches the
    // image in ReleaseDC, so the caller has to release it to see the result.
    g->DC->AssignDib(TDib::FromQImage(ConvertedImage(g->Image->Pixels, QImage::Format_ARGB32_Premultiplied)),
                     afPremultiplied);
    *hdc = g->DC->GetCanvas();
    return Ok;
}

GpStatus ReleaseDC(GpGraphics* g, HDC hdc)
{
    if (!Live(g))
        return InvalidParameter;
    // There is nothing to copy for a canvas; the call just confirms that the right one came back.
    if (g->Canvas)
        return hdc == g->Canvas ? Ok : InvalidParameter;
    if (!g->DC || hdc != g->DC->GetCanvas())
        return InvalidParameter;
    // The image may have been freed while the context was out; then the bitmap is dropped without
    // copying.
    if (Live(g->Image)) {
        QPainter painter(&g->Image->Pixels);
        // The bitmap's pixels take the place of the image's instead of being blended. Its alpha is
        // ignored, so the transparency it holds is not carried back.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, g->DC->GetDib().ToQImage(TDibAlpha::Ignored));
    }
    g->DC.reset();
    return Ok;
}

// Goes by the clip rectangle or the image's size; a rectangle without area is not visible, and
// that is an answer, not an error.
GpStatus Visible(GpGraphics* g, const QRectF& r, BOOL* result)
{
    if (!Live(g) || !result)
        return InvalidParameter;
    *result = r.width() > 0 && r.height() > 0 && QRectF(TargetBounds(*g)).intersects(r);
    return Ok;
}

GpStatus GraphicsOn(GpImage* image, GpGraphics** graphics)
{
    if (!Live(image))
        return InvalidParameter;
    auto g = std::make_unique<GpGraphics>();
    // A plain pointer, not ownership: the image can be disposed of first, after which Paint
    // refuses to draw.
    g->Image = image;
    return Give(std::move(g), graphics);
}

// ------------------------------------------------------------ paths

GpStatus AddToPath(GpPath* path, const QPainterPath& piece)
{
    if (!Live(path))
        return InvalidParameter;
    // A piece in an open figure is joined to the last point with a straight line; otherwise it
    // starts apart. So an arc followed by a line gives one connected outline.
    if (path->NewFigure)
        path->Path.addPath(piece);
    else
        path->Path.connectPath(piece);
    path->NewFigure = false;
    return Ok;
}

GpStatus Startup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output)
{
    if (!token || !input)
        return InvalidParameter;
    // Versions 1 to 3 are accepted and treated alike.
    if (input->GdiplusVersion < 1 || input->GdiplusVersion > 3)
        return UnsupportedGdiplusVersion;
    // A caller that suppresses the background thread has to be given the two hooks, for which it
    // must supply the output.
    if (input->SuppressBackgroundThread && !output)
        return InvalidParameter;
    if (output) {
        // There is no background thread: the hooks have nothing to do.
        output->NotificationHook = input->SuppressBackgroundThread ? [](ULONG_PTR* t) {
            // The hook hands out a token, as callers expect one to pass to the unhook function,
            // which does nothing with it.
            if (!t)
                return InvalidParameter;
            *t = 1;
            return Ok;
        } : NotificationHookProc(nullptr);
        output->NotificationUnhook = input->SuppressBackgroundThread ? [](ULONG_PTR) {} : NotificationUnhookProc(nullptr);
    }
    // Reached after the tests have passed, so a refused start-up needs no shutdown.
    ++Library().Starts;
    *token = Library().NextToken++;
    return Ok;
}

} // namespace

// ------------------------------------------------------------ entry points

void* GdipAlloc(size_t size)
{
    // Plain heap memory, not registered with the objects, and null before a start-up. It must be
    // returned through GdipFree.
    return Library().Starts ? std::malloc(size) : nullptr;
}

void GdipFree(void* ptr)
{
    // Works without a start-up, so memory can still be returned after the shutdown; null is
    // ignored, as free does.
    std::free(ptr);
}

GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output)
{
    // Not wrapped in Call, which would refuse it while the start count is 0.
    return Startup(token, input, output);
}

void GdiplusShutdown(ULONG_PTR token)
{
    // Tokens are not matched against those given out; any but 0 undoes one start-up, and the count
    // never falls below 0. Objects stay registered and can be used again after a new start-up.
    if (token != 0 && Library().Starts > 0)
        --Library().Starts;
}

GpStatus GdipCloneBrush(GpBrush* brush, GpBrush** clone)
{
    // Copies the struct; QImage shares a texture's pixels until one side writes, so cloning is
    // cheap.
    return Call([&] { return Live(brush) ? Give(std::make_unique<GpBrush>(*brush), clone) : InvalidParameter; });
}
GpStatus GdipDeleteBrush(GpBrush* brush)
{
    return Call([&] { return Free(brush); });
}
GpStatus GdipGetBrushType(GpBrush* brush, GpBrushType* type)
{
    return Call([&] { return Get(brush, &GpBrush::Type, type); });
}
GpStatus GdipCreateSolidFill(ARGB color, GpSolidFill** brush)
{
    return Call([&] {
        auto made = std::make_unique<GpBrush>();
        made->Color = color;
        return Give(std::move(made), brush);
    });
}
GpStatus GdipSetSolidFillColor(GpSolidFill* brush, ARGB color)
{
    // A live brush of another kind is refused here, as its Color field has no meaning.
    return Call([&] { return Set(brush, &GpBrush::Color, color, ValidBrush(brush, BrushTypeSolidColor)); });
}
GpStatus GdipGetSolidFillColor(GpSolidFill* brush, ARGB* color)
{
    return Call([&] { return ValidBrush(brush, BrushTypeSolidColor) ? Read(brush->Color, color) : InvalidParameter; });
}
GpStatus GdipCreateLineBrushFromRectI(const GpRect* rect, ARGB color1, ARGB color2, LinearGradientMode mode,
                                      GpWrapMode wrapMode, GpLineGradient** lineGradient)
{
    return Call([&] {
        // An empty rectangle would give a gradient line of no length. The mode's range is what
        // ToQBrush relies on for its table, and clamping is refused although textures accept it.
        if (!rect || rect->Width <= 0 || rect->Height <= 0 || mode < LinearGradientModeHorizontal ||
            mode > LinearGradientModeBackwardDiagonal || wrapMode < WrapModeTile || wrapMode >= WrapModeClamp)
            return InvalidParameter;
        auto made = std::make_unique<GpBrush>();
        made->Type = BrushTypeLinearGradient;
        made->Rect = *rect;
        made->Colors = {color1, color2};
        made->Mode = mode;
        made->Wrap = wrapMode;
        return Give(std::move(made), lineGradient);
    });
}
GpStatus GdipGetLineRectI(GpLineGradient* brush, GpRect* rect)
{
    return Call([&] { return ValidBrush(brush, BrushTypeLinearGradient) ? Read(brush->Rect, rect) : InvalidParameter; });
}
GpStatus GdipSetLineColors(GpLineGradient* brush, ARGB color1, ARGB color2)
{
    return Call([&] {
        return Set(brush, &GpBrush::Colors, std::array<ARGB, 2>{color1, color2},
                   ValidBrush(brush, BrushTypeLinearGradient));
    });
}
GpStatus GdipGetLineColors(GpLineGradient* brush, ARGB* colors)
{
    return Call([&] {
        if (!ValidBrush(brush, BrushTypeLinearGradient) || !colors)
            return InvalidParameter;
        // The caller's array must have room for two colours.
        std::copy(brush->Colors.begin(), brush->Colors.end(), colors);
        return Ok;
    });
}
GpStatus GdipSetLineWrapMode(GpLineGradient* brush, GpWrapMode wrapMode)
{
    return Call([&] {
        return Set(brush, &GpBrush::Wrap, wrapMode,
                   ValidBrush(brush, BrushTypeLinearGradient) && wrapMode >= WrapModeTile && wrapMode < WrapModeClamp);
    });
}
GpStatus GdipGetLineWrapMode(GpLineGradient* brush, GpWrapMode* wrapMode)
{
    return Call([&] { return ValidBrush(brush, BrushTypeLinearGradient) ? Read(brush->Wrap, wrapMode) : InvalidParameter; });
}
GpStatus GdipCreateHatchBrush(GpHatchStyle hatchStyle, ARGB foreColor, ARGB backColor, GpHatch** brush)
{
    return Call([&] {
        // This range keeps HatchCovers inside its tables; the style is not changed after creation.
        if (hatchStyle < HatchStyleHorizontal || hatchStyle > HatchStyleSolidDiamond)
            return InvalidParameter;
        auto made = std::make_unique<GpBrush>();
        made->Type = BrushTypeHatchFill;
        made->Hatch = hatchStyle;
        made->Colors = {foreColor, backColor};
        return Give(std::move(made), brush);
    });
}
GpStatus GdipGetHatchStyle(GpHatch* brush, GpHatchStyle* hatchStyle)
{
    return Call([&] { return ValidBrush(brush, BrushTypeHatchFill) ? Read(brush->Hatch, hatchStyle) : InvalidParameter; });
}
GpStatus GdipGetHatchForegroundColor(GpHatch* brush, ARGB* foreColor)
{
    return Call([&] { return ValidBrush(brush, BrushTypeHatchFill) ? Read(brush->Colors[0], foreColor) : InvalidParameter; });
}
GpStatus GdipGetHatchBackgroundColor(GpHatch* brush, ARGB* backColor)
{
    return Call([&] { return ValidBrush(brush, BrushTypeHatchFill) ? Read(brush->Colors[1], backColor) : InvalidParameter; });
}
GpStatus GdipCreateTexture2I(GpImage* image, GpWrapMode wrapMode, INT x, INT y, INT width, INT height,
                             GpTexture** texture)
{
    return Call([&] {
        // The tile must lie wholly within the image: nothing is cut to fit.
        if (!Live(image) || wrapMode < WrapModeTile || wrapMode > WrapModeClamp || width <= 0 || height <= 0 ||
            !image->Pixels.rect().contains(QRect(x, y, width, height)))
            return InvalidParameter;
        auto made = std::make_unique<GpBrush>();
        made->Type = BrushTypeTextureFill;
        // The pixels are copied, so the image may be changed or disposed of while the brush lives
        // on.
        made->Texture =
            ConvertedImage(CheckedImage(image->Pixels.copy(x, y, width, height), QSize(width, height)),
                           QImage::Format_ARGB32_Premultiplied);
        made->Wrap = wrapMode;
        return Give(std::move(made), texture);
    });
}

GpStatus GdipCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** pen)
{
    return Call([&] {
        GpBrush fill;
        fill.Color = color;
        return MakePen(fill, width, unit, pen);
    });
}
GpStatus GdipCreatePen2(GpBrush* brush, REAL width, GpUnit unit, GpPen** pen)
{
    return Call([&] { return Live(brush) ? MakePen(*brush, width, unit, pen) : InvalidParameter; });
}
GpStatus GdipClonePen(GpPen* pen, GpPen** clonePen)
{
    return Call([&] { return Live(pen) ? Give(std::make_unique<GpPen>(*pen), clonePen) : InvalidParameter; });
}
GpStatus GdipDeletePen(GpPen* pen)
{
    return Call([&] { return Free(pen); });
}
GpStatus GdipGetPenFillType(GpPen* pen, GpPenType* type)
{
    // The cast works because GDI+ numbers the pen types like the brush types they stem from.
    return Call([&] { return Live(pen) ? Read(GpPenType(pen->Fill.Type), type) : InvalidParameter; });
}
GpStatus GdipSetPenBrushFill(GpPen* pen, GpBrush* brush)
{
    // The brush is copied into the pen; Set then tests the pen itself.
    return Call([&] { return Live(brush) ? Set(pen, &GpPen::Fill, *brush) : InvalidParameter; });
}
GpStatus GdipGetPenBrushFill(GpPen* pen, GpBrush** brush)
{
    // Gives out a new brush made from the pen's fill. The caller has to delete it, and changing it
    // does not change the pen.
    return Call([&] { return Live(pen) ? Give(std::make_unique<GpBrush>(pen->Fill), brush) : InvalidParameter; });
}
GpStatus GdipSetPenColor(GpPen* pen, ARGB argb)
{
    return Call([&] {
        if (!Live(pen))
            return InvalidParameter;
        // Starts again from a default brush, so a former hatch, gradient or texture leaves nothing
        // behind and its pixels are released.
        pen->Fill = GpBrush{};
        pen->Fill.Color = argb;
        return Ok;
    });
}
GpStatus GdipGetPenColor(GpPen* pen, ARGB* argb)
{
    return Call([&] {
        if (!Live(pen))
            return InvalidParameter;
        // A pen with another fill has no single colour to report.
        return pen->Fill.Type == BrushTypeSolidColor ? Read(pen->Fill.Color, argb) : WrongState;
    });
}
GpStatus GdipSetPenMode(GpPen* pen, GpPenAlignment penMode)
{
    return Call([&] {
        return Set(pen, &GpPen::Alignment, penMode, penMode == PenAlignmentCenter || penMode == PenAlignmentInset);
    });
}
GpStatus GdipGetPenMode(GpPen* pen, GpPenAlignment* penMode)
{
    return Call([&] { return Get(pen, &GpPen::Alignment, penMode); });
}
GpStatus GdipSetPenWidth(GpPen* pen, REAL width)
{
    // NaN fails the first comparison and infinity the second. The width is taken in the unit the
    // pen was made with.
    return Call([&] { return Set(pen, &GpPen::Width, width, width >= 0 && std::isfinite(width)); });
}
GpStatus GdipGetPenWidth(GpPen* pen, REAL* width)
{
    return Call([&] { return Get(pen, &GpPen::Width, width); });
}
GpStatus GdipGetPenDashStyle(GpPen* pen, GpDashStyle* dashStyle)
{
    return Call([&] { return Get(pen, &GpPen::Dash, dashStyle); });
}
GpStatus GdipSetPenDashStyle(GpPen* pen, GpDashStyle dashStyle)
{
    return Call([&] {
        // The custom style is accepted and read back, but ToQPen draws it unbroken.
        return Set(pen, &GpPen::Dash, dashStyle, dashStyle >= DashStyleSolid && dashStyle <= DashStyleCustom);
    });
}

GpStatus GdipCreateFromHDC(HDC hdc, GpGraphics** graphics)
{
    return Call([&] {
        if (!hdc)
            return OutOfMemory; // what the library answers for a null device context
        auto made = std::make_unique<GpGraphics>();
        // The canvas stays the caller's and must outlive the graphics: unlike an image it cannot
        // be looked up before use.
        made->Canvas = hdc;
        return Give(std::move(made), graphics);
    });
}
GpStatus GdipDeleteGraphics(GpGraphics* graphics)
{
    return Call([&] { return Free(graphics); });
}
GpStatus GdipGetDC(GpGraphics* graphics, HDC* hdc)
{
    return Call([&] { return GetDC(graphics, hdc); });
}
GpStatus GdipReleaseDC(GpGraphics* graphics, HDC hdc)
{
    return Call([&] { return ReleaseDC(graphics, hdc); });
}
GpStatus GdipGraphicsClear(GpGraphics* graphics, ARGB color)
{
    return Call([&] { return Clear(graphics, color); });
}
GpStatus GdipSetInterpolationMode(GpGraphics* graphics, InterpolationMode mode)
{
    return Call([&] {
        // The default mode is stored as bilinear, so that is also what the getter reports
        // afterwards.
        return Set(graphics, &GpGraphics::Interpolation, mode == InterpolationModeDefault ? InterpolationModeBilinear : mode,
                   mode >= InterpolationModeDefault && mode <= InterpolationModeHighQualityBicubic);
    });
}
GpStatus GdipGetInterpolationMode(GpGraphics* graphics, InterpolationMode* mode)
{
    return Call([&] { return Get(graphics, &GpGraphics::Interpolation, mode); });
}
GpStatus GdipSetCompositingMode(GpGraphics* graphics, CompositingMode mode)
{
    return Call([&] {
        return Set(graphics, &GpGraphics::Compositing, mode,
                   mode == CompositingModeSourceOver || mode == CompositingModeSourceCopy);
    });
}
GpStatus GdipGetCompositingMode(GpGraphics* graphics, CompositingMode* mode)
{
    return Call([&] { return Get(graphics, &GpGraphics::Compositing, mode); });
}
GpStatus GdipSetCompositingQuality(GpGraphics* graphics, CompositingQuality quality)
{
    return Call([&] {
        return Set(graphics, &GpGraphics::Quality, quality,
                   quality >= CompositingQualityDefault && quality <= CompositingQualityAssumeLinear);
    });
}
GpStatus GdipGetCompositingQuality(GpGraphics* graphics, CompositingQuality* quality)
{
    return Call([&] { return Get(graphics, &GpGraphics::Quality, quality); });
}
GpStatus GdipSetSmoothingMode(GpGraphics* graphics, SmoothingMode mode)
{
    return Call([&] {
        return Set(graphics, &GpGraphics::Smoothing, mode,
                   mode >= SmoothingModeDefault && mode <= SmoothingModeAntiAlias8x8);
    });
}
GpStatus GdipGetSmoothingMode(GpGraphics* graphics, SmoothingMode* mode)
{
    return Call([&] { return Get(graphics, &GpGraphics::Smoothing, mode); });
}
GpStatus GdipIsVisibleRect(GpGraphics* graphics, REAL x, REAL y, REAL width, REAL height, BOOL* result)
{
    return Call([&] { return Visible(graphics, QRectF(x, y, width, height), result); });
}
GpStatus GdipIsVisibleRectI(GpGraphics* graphics, INT x, INT y, INT width, INT height, BOOL* result)
{
    return Call([&] { return Visible(graphics, QRectF(x, y, width, height), result); });
}

GpStatus GdipDrawLineI(GpGraphics* graphics, GpPen* pen, INT x1, INT y1, INT x2, INT y2)
{
    return Call([&] {
        QPainterPath path(QPointF(x1, y1));
        path.lineTo(x2, y2);
        return Stroke(graphics, pen, path);
    });
}
GpStatus GdipDrawLinesI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, INT count)
{
    // The points are tested first, since PolyPath reads the first of them at once.
    return Call([&] { return ValidPoints(points, count, 2) ? Stroke(graphics, pen, PolyPath(points, count, false)) : InvalidParameter; });
}
GpStatus GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height)
{
    return Call([&] { return ValidSize(width, height) ? Fill(graphics, brush, RectPath(Box(x, y, width, height))) : InvalidParameter; });
}
GpStatus GdipDrawArcI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle)
{
    return Call([&] {
        return ValidSize(width, height) ? Stroke(graphics, pen, ArcPath(PenBox(pen, Box(x, y, width, height)), startAngle, sweepAngle))
                                        : InvalidParameter;
    });
}
GpStatus GdipDrawBezierI(GpGraphics* graphics, GpPen* pen, INT x1, INT y1, INT x2, INT y2, INT x3, INT y3, INT x4, INT y4)
{
    return Call([&] {
        QPainterPath path(QPointF(x1, y1));
        path.cubicTo(x2, y2, x3, y3, x4, y4);
        return Stroke(graphics, pen, path);
    });
}
GpStatus GdipDrawRectangleI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height)
{
    return Call([&] { return ValidSize(width, height) ? Stroke(graphics, pen, RectPath(PenBox(pen, Box(x, y, width, height)))) : InvalidParameter; });
}
GpStatus GdipDrawEllipseI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height)
{
    return Call([&] { return ValidSize(width, height) ? Stroke(graphics, pen, EllipsePath(PenBox(pen, Box(x, y, width, height)))) : InvalidParameter; });
}
GpStatus GdipDrawPieI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle)
{
    return Call([&] {
        return ValidSize(width, height) ? Stroke(graphics, pen, PiePath(PenBox(pen, Box(x, y, width, height)), startAngle, sweepAngle))
                                        : InvalidParameter;
    });
}
GpStatus GdipDrawPolygonI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, INT count)
{
    // Two points are enough here: the closed path runs there and back along the same line.
    return Call([&] { return ValidPoints(points, count, 2) ? Stroke(graphics, pen, PolyPath(points, count, true)) : InvalidParameter; });
}
GpStatus GdipDrawCurve2I(GpGraphics* graphics, GpPen* pen, const GpPoint* points, INT count, REAL tension)
{
    return Call([&] {
        // The tension test fails for NaN as well, which would otherwise end up in the control
        // points.
        return ValidPoints(points, count, 2) && tension >= 0 ? Stroke(graphics, pen, CurvePath(points, count, tension, false))
                                                             : InvalidParameter;
    });
}
GpStatus GdipDrawClosedCurve2I(GpGraphics* graphics, GpPen* pen, const GpPoint* points, INT count, REAL tension)
{
    return Call([&] {
        return ValidPoints(points, count, 3) && tension >= 0 ? Stroke(graphics, pen, CurvePath(points, count, tension, true))
                                                             : InvalidParameter;
    });
}
GpStatus GdipFillPolygonI(GpGraphics* graphics, GpBrush* brush, const GpPoint* points, INT count, GpFillMode fillMode)
{
    return Call([&] {
        if (!ValidPoints(points, count, 3) || (fillMode != FillModeAlternate && fillMode != FillModeWinding))
            return InvalidParameter;
        QPainterPath path = PolyPath(points, count, true);
        // Decides how overlapping parts fill, as in a five-pointed star drawn in one stroke:
        // alternate leaves its middle empty, winding fills it.
        path.setFillRule(fillMode == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill);
        return Fill(graphics, brush, path);
    });
}
GpStatus GdipFillEllipseI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height)
{
    return Call([&] { return ValidSize(width, height) ? Fill(graphics, brush, EllipsePath(Box(x, y, width, height))) : InvalidParameter; });
}
GpStatus GdipFillPieI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle)
{
    return Call([&] {
        return ValidSize(width, height) ? Fill(graphics, brush, PiePath(Box(x, y, width, height), startAngle, sweepAngle)) : InvalidParameter;
    });
}
GpStatus GdipFillClosedCurveI(GpGraphics* graphics, GpBrush* brush, const GpPoint* points, INT count)
{
    // This call has no tension argument; 0.5 is the usual default in GDI+.
    return Call([&] { return ValidPoints(points, count, 3) ? Fill(graphics, brush, CurvePath(points, count, 0.5f, true)) : InvalidParameter; });
}

GpStatus GdipLoadImageFromStream(IStream* stream, GpImage** image)
{
    return Call([&] { return LoadStream(stream, image); });
}
GpStatus GdipSaveImageToStream(GpImage* image, IStream* stream, const QUuid* clsidEncoder, const EncoderParameters*)
{
    // The encoder parameters are ignored, in line with the empty parameter list the library
    // reports.
    return Call([&] { return SaveStream(image, stream, clsidEncoder); });
}
GpStatus GdipGetImageRawFormat(GpImage* image, QUuid* format)
{
    return Call([&] { return Get(image, &GpImage::RawFormat, format); });
}
GpStatus GdipCreateHBITMAPFromBitmap(GpBitmap* bitmap, HBITMAP* hbmReturn, ARGB background)
{
    return Call([&] { return ToHBitmap(bitmap, hbmReturn, background); });
}
GpStatus GdipCreateBitmapFromHBITMAP(HBITMAP hbm, HPALETTE, GpBitmap** bitmap)
{
    return Call([&] {
        if (!hbm || hbm->GetDib().Empty())
            return InvalidParameter;
        // The palette argument is not used: the colours come from the bitmap's own data.
        return Give(NewImage(ConvertedImage(hbm->GetDib().ToQImage(), QImage::Format_ARGB32_Premultiplied),
                             ImageFormat(0xb96b3caa)),
                    bitmap);
    });
}
GpStatus GdipCreateBitmapFromFile(const char16_t* filename, GpBitmap** bitmap)
{
    return Call([&] { return LoadFile(filename, bitmap); });
}
GpStatus GdipCreateBitmapFromStream(IStream* stream, GpBitmap** bitmap)
{
    return Call([&] { return LoadStream(stream, bitmap); });
}
GpStatus GdipCreateBitmapFromStreamICM(IStream* stream, GpBitmap** bitmap)
{
    // Colour management is not applied; the picture loads exactly as in the plain call.
    return Call([&] { return LoadStream(stream, bitmap); });
}
GpStatus GdipLoadImageFromFile(const char16_t* filename, GpImage** image)
{
    return Call([&] { return LoadFile(filename, image); });
}
GpStatus GdipGetImageDimension(GpImage* image, REAL* width, REAL* height)
{
    return Call([&] {
        // All pointers are tested before the first is written, so a refused call changes neither
        // value.
        if (!Live(image) || !width || !height)
            return InvalidParameter;
        *width = REAL(image->Pixels.width());
        *height = REAL(image->Pixels.height());
        return Ok;
    });
}
GpStatus GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT width, INT height)
{
    return Call([&] {
        // The image is tested here already because its size is read to make up the source
        // rectangle, before DrawImage gets to look at it.
        return Live(image) ? DrawImage(graphics, image, QRectF(x, y, width, height), image->Pixels.rect(), nullptr)
                           : InvalidParameter;
    });
}
GpStatus GdipDisposeImage(GpImage* image)
{
    return Call([&] { return Free(image); });
}
GpStatus GdipCreateBitmapFromGdiDib(const void* gdiBitmapInfo, void* gdiBitmapData, GpBitmap** bitmap)
{
    return Call([&] { return FromGdiDib(gdiBitmapInfo, gdiBitmapData, bitmap); });
}
GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, uint8_t* scan0, GpBitmap** bitmap)
{
    return Call([&] { return FromScan0(width, height, stride, format, scan0, bitmap); });
}
GpStatus GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags, PixelFormat format, BitmapData* lockedBitmapData)
{
    return Call([&] { return Lock(bitmap, rect, flags, format, lockedBitmapData); });
}
GpStatus GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* lockedBitmapData)
{
    return Call([&] { return Unlock(bitmap, lockedBitmapData); });
}
GpStatus GdipDrawImageRectRectI(GpGraphics* graphics, GpImage* image, INT dstx, INT dsty, INT dstwidth, INT dstheight,
                                INT srcx, INT srcy, INT srcwidth, INT srcheight, GpUnit srcUnit,
                                const GpImageAttributes* imageAttributes, DrawImageAbort, void*)
{
    return Call([&] {
        // The abort callback and its data are never called or read: the drawing runs to its end.
        return DrawImageIn(graphics, image, QRectF(dstx, dsty, dstwidth, dstheight),
                           QRectF(srcx, srcy, srcwidth, srcheight), srcUnit, imageAttributes);
    });
}
GpStatus GdipDrawImageRectRect(GpGraphics* graphics, GpImage* image, REAL dstx, REAL dsty, REAL dstwidth, REAL dstheight,
                               REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight, GpUnit srcUnit,
                               const GpImageAttributes* imageAttributes, DrawImageAbort, void*)
{
    return Call([&] {
        return DrawImageIn(graphics, image, QRectF(dstx, dsty, dstwidth, dstheight),
                           QRectF(srcx, srcy, srcwidth, srcheight), srcUnit, imageAttributes);
    });
}
GpStatus GdipDrawImagePointRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL srcx, REAL srcy, REAL srcwidth,
                                REAL srcheight, GpUnit srcUnit)
{
    return Call([&] {
        // The destination takes the size of the source, so nothing is scaled, and with whole
        // coordinates a canvas can take the quick way.
        return DrawImageIn(graphics, image, QRectF(x, y, srcwidth, srcheight), QRectF(srcx, srcy, srcwidth, srcheight),
                           srcUnit, nullptr);
    });
}
GpStatus GdipCloneImage(GpImage* image, GpImage** cloneImage)
{
    return Call([&] {
        if (!Live(image))
            return InvalidParameter;
        // A copy of its own: a bitmap made on the caller's memory does not share it.
        return Give(NewImage(CheckedImage(image->Pixels.copy(), image->Pixels.size()), image->RawFormat),
                    cloneImage);
    });
}
GpStatus GdipCreateBitmapFromGraphics(INT width, INT height, GpGraphics* target, GpBitmap** bitmap)
{
    return Call([&] {
        // The target must be live but does not influence the result, which is a transparent
        // premultiplied bitmap of the given size.
        return Live(target) ? FromScan0(width, height, 0, PixelFormat32bppPARGB, nullptr, bitmap) : InvalidParameter;
    });
}
GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics)
{
    return Call([&] { return GraphicsOn(image, graphics); });
}
GpStatus GdipGetImageWidth(GpImage* image, UINT* width)
{
    return Call([&] { return Live(image) ? Read(UINT(image->Pixels.width()), width) : InvalidParameter; });
}
GpStatus GdipGetImageHeight(GpImage* image, UINT* height)
{
    return Call([&] { return Live(image) ? Read(UINT(image->Pixels.height()), height) : InvalidParameter; });
}
GpStatus GdipCloneBitmapAreaI(INT x, INT y, INT width, INT height, PixelFormat format, GpBitmap* srcBitmap, GpBitmap** dstBitmap)
{
    return Call([&] {
        QImage::Format qt{};
        if (!Live(srcBitmap) || !QtFormat(format, qt) || width <= 0 || height <= 0 ||
            !srcBitmap->Pixels.rect().contains(QRect(x, y, width, height)))
            return InvalidParameter;
        // The area is copied before the conversion, so the new bitmap is independent of the source
        // but keeps its raw format.
        return Give(
            NewImage(ConvertedImage(
                         CheckedImage(srcBitmap->Pixels.copy(x, y, width, height), QSize(width, height)), qt),
                     srcBitmap->RawFormat),
            dstBitmap);
    });
}

GpStatus GdipGetImageEncodersSize(UINT* numEncoders, UINT* size)
{
    // The first half of the listing: the caller allocates this many bytes and passes both numbers
    // unchanged to GdipGetImageEncoders.
    return Call([&] {
        if (!numEncoders || !size)
            return InvalidParameter;
        *numEncoders = UINT(std::size(kCodecs));
        *size = EncodersSize();
        return Ok;
    });
}
GpStatus GdipGetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders)
{
    return Call([&] { return Encoders(numEncoders, size, encoders); });
}
GpStatus GdipGetEncoderParameterListSize(GpImage* image, const QUuid* clsidEncoder, UINT* size)
{
    // The encoders take no parameters: the list is empty.
    return Call([&] {
        if (!Live(image) || !size)
            return InvalidParameter;
        // Even an empty list takes one EncoderParameters record, and GdipGetEncoderParameterList
        // insists on exactly this size.
        return CodecByClsid(clsidEncoder) ? Read(UINT(sizeof(EncoderParameters)), size) : FileNotFound;
    });
}
GpStatus GdipGetEncoderParameterList(GpImage* image, const QUuid* clsidEncoder, UINT size, EncoderParameters* buffer)
{
    return Call([&] {
        if (!Live(image) || !buffer || size != sizeof(EncoderParameters))
            return InvalidParameter;
        if (!CodecByClsid(clsidEncoder))
            return FileNotFound;
        *buffer = {};
        return Ok;
    });
}

GpStatus GdipCreateImageAttributes(GpImageAttributes** imageattr)
{
    return Call([&] { return Give(std::make_unique<GpImageAttributes>(), imageattr); });
}
GpStatus GdipDisposeImageAttributes(GpImageAttributes* imageattr)
{
    return Call([&] { return Free(imageattr); });
}
GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes* imageattr, ColorAdjustType type, BOOL enableFlag,
                                           const ColorMatrix* colorMatrix, const ColorMatrix*, ColorMatrixFlags flags)
{
    return Call([&] {
        // Enabling needs a matrix, disabling does not. The flags are tested for range but have no
        // further effect, and the grey matrix is not used.
        if (!Live(imageattr) || type < ColorAdjustTypeDefault || type > ColorAdjustTypeText ||
            flags < ColorMatrixFlagsDefault || flags > ColorMatrixFlagsAltGray || (enableFlag && !colorMatrix))
            return InvalidParameter;
        // Only images are drawn with attributes here: brush, pen and text
        // adjustments have nothing to act on.
        if (type != ColorAdjustTypeDefault && type != ColorAdjustTypeBitmap)
            return Ok;
        imageattr->Enabled = enableFlag != 0;
        // Copied, so the caller's matrix need not outlive the call.
        if (colorMatrix)
            imageattr->Matrix = *colorMatrix;
        return Ok;
    });
}

GpStatus GdipAddPathArc(GpPath* path, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle)
{
    return Call([&] {
        // The pieces are built as separate paths, and AddToPath decides whether they join what is
        // there; it also tests the path.
        return width >= 0 && height >= 0 ? AddToPath(path, ArcPath(QRectF(x, y, width, height), startAngle, sweepAngle))
                                         : InvalidParameter;
    });
}
GpStatus GdipAddPathLine(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2)
{
    return Call([&] {
        QPainterPath line(QPointF(x1, y1));
        line.lineTo(x2, y2);
        return AddToPath(path, line);
    });
}
GpStatus GdipClosePathFigure(GpPath* path)
{
    return Call([&] {
        if (!Live(path))
            return InvalidParameter;
        // Draws back to the start of the figure. NewFigure has to be set along with it, or the
        // next piece would be joined by a line to the figure just closed.
        path->Path.closeSubpath();
        path->NewFigure = true;
        return Ok;
    });
}
GpStatus GdipCreatePath(GpFillMode brushMode, GpPath** path)
{
    return Call([&] {
        if (brushMode != FillModeAlternate && brushMode != FillModeWinding)
            return InvalidParameter;
        auto made = std::make_unique<GpPath>();
        // Fixed for the life of the path: filling it later uses this rule, as that call takes
        // none.
        made->Path.setFillRule(brushMode == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill);
        return Give(std::move(made), path);
    });
}
GpStatus GdipDeletePath(GpPath* path)
{
    return Call([&] { return Free(path); });
}
GpStatus GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path)
{
    return Call([&] { return Live(path) ? Stroke(graphics, pen, path->Path) : InvalidParameter; });
}
GpStatus GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path)
{
    return Call([&] { return Live(path) ? Fill(graphics, brush, path->Path) : InvalidParameter; });
}
GpStatus GdipStartPathFigure(GpPath* path)
{
    // Leaves the current figure open and merely makes the next piece start apart.
    return Call([&] { return Set(path, &GpPath::NewFigure, true); });
}

GpStatus GdipCreateCachedBitmap(GpBitmap* bitmap, GpGraphics* graphics, GpCachedBitmap** cachedBitmap)
{
    return Call([&] {
        if (!Live(bitmap) || !Live(graphics))
            return InvalidParameter;
        auto made = std::make_unique<GpCachedBitmap>();
        // The conversion is done once here, so repeated drawing of the snapshot does without it.
        // The graphics is tested but leaves no mark on the result.
        made->Pixels = ConvertedImage(bitmap->Pixels, QImage::Format_ARGB32_Premultiplied);
        return Give(std::move(made), cachedBitmap);
    });
}
GpStatus GdipDeleteCachedBitmap(GpCachedBitmap* cachedBitmap)
{
    return Call([&] { return Free(cachedBitmap); });
}
GpStatus GdipDrawCachedBitmap(GpGraphics* graphics, GpCachedBitmap* cachedBitmap, INT x, INT y)
{
    return Call([&] {
        if (!Live(graphics) || !Live(cachedBitmap))
            return InvalidParameter;
        const QImage& pixels = cachedBitmap->Pixels;
        // Drawn at its own size under the graphics' compositing mode, with the bounds limiting the
        // layer on a canvas.
        return Paint(graphics, QRectF(QPointF(x, y), pixels.size()),
                     [&](QPainter& painter) { painter.drawImage(x, y, pixels); });
    });
}

// ------------------------------------------------------------ the library

bool GdiPlusSwitchedOn()
{
    // On by default: anything but the word off, in whatever letter case, leaves it on, an unset
    // variable included. Read afresh on each call.
    return qEnvironmentVariable("VELMIRA_GDIPLUS").compare(QLatin1String("off"), Qt::CaseInsensitive) != 0;
}

const TGdiPlusExports* GdiPlusLibrary()
{
    // A null pointer tells the caller that the library is absent, so it must be tested before
    // looking up a function.
    return GdiPlusSwitchedOn() ? &GdiPlusExports() : nullptr;
}

// Uses the function's own name as the key, so the two cannot drift apart. The std::any holds the
// exact function pointer type: a caller has to ask for that very signature to get it out.
#define VELMIRA_GDIP_ENTRY(name) {QStringLiteral(#name), std::any(&name)}

const TGdiPlusExports& GdiPlusExports()
{
    // Built on the first call and kept from then on, so references to it stay valid. A new entry
    // point must be added here as well to be found by name.
    static const TGdiPlusExports exports{
        VELMIRA_GDIP_ENTRY(GdipAlloc), VELMIRA_GDIP_ENTRY(GdipFree), VELMIRA_GDIP_ENTRY(GdiplusStartup),
        VELMIRA_GDIP_ENTRY(GdiplusShutdown), VELMIRA_GDIP_ENTRY(GdipCloneBrush), VELMIRA_GDIP_ENTRY(GdipDeleteBrush),
        VELMIRA_GDIP_ENTRY(GdipGetBrushType), VELMIRA_GDIP_ENTRY(GdipCreateSolidFill),
        VELMIRA_GDIP_ENTRY(GdipSetSolidFillColor), VELMIRA_GDIP_ENTRY(GdipGetSolidFillColor),
        VELMIRA_GDIP_ENTRY(GdipCreateLineBrushFromRectI), VELMIRA_GDIP_ENTRY(GdipGetLineRectI),
        VELMIRA_GDIP_ENTRY(GdipSetLineColors), VELMIRA_GDIP_ENTRY(GdipGetLineColors),
        VELMIRA_GDIP_ENTRY(GdipSetLineWrapMode), VELMIRA_GDIP_ENTRY(GdipGetLineWrapMode),
        VELMIRA_GDIP_ENTRY(GdipCreateHatchBrush), VELMIRA_GDIP_ENTRY(GdipGetHatchStyle),
        VELMIRA_GDIP_ENTRY(GdipGetHatchForegroundColor), VELMIRA_GDIP_ENTRY(GdipGetHatchBackgroundColor),
        VELMIRA_GDIP_ENTRY(GdipCreateTexture2I), VELMIRA_GDIP_ENTRY(GdipCreatePen1), VELMIRA_GDIP_ENTRY(GdipCreatePen2),
        VELMIRA_GDIP_ENTRY(GdipClonePen), VELMIRA_GDIP_ENTRY(GdipDeletePen), VELMIRA_GDIP_ENTRY(GdipGetPenFillType),
        VELMIRA_GDIP_ENTRY(GdipSetPenBrushFill), VELMIRA_GDIP_ENTRY(GdipGetPenBrushFill),
        VELMIRA_GDIP_ENTRY(GdipSetPenColor), VELMIRA_GDIP_ENTRY(GdipGetPenColor), VELMIRA_GDIP_ENTRY(GdipSetPenMode),
        VELMIRA_GDIP_ENTRY(GdipGetPenMode), VELMIRA_GDIP_ENTRY(GdipSetPenWidth), VELMIRA_GDIP_ENTRY(GdipGetPenWidth),
        VELMIRA_GDIP_ENTRY(GdipGetPenDashStyle), VELMIRA_GDIP_ENTRY(GdipSetPenDashStyle),
        VELMIRA_GDIP_ENTRY(GdipCreateFromHDC), VELMIRA_GDIP_ENTRY(GdipDeleteGraphics), VELMIRA_GDIP_ENTRY(GdipGetDC),
        VELMIRA_GDIP_ENTRY(GdipReleaseDC), VELMIRA_GDIP_ENTRY(GdipGraphicsClear),
        VELMIRA_GDIP_ENTRY(GdipSetInterpolationMode), VELMIRA_GDIP_ENTRY(GdipGetInterpolationMode),
        VELMIRA_GDIP_ENTRY(GdipSetCompositingMode), VELMIRA_GDIP_ENTRY(GdipGetCompositingMode),
        VELMIRA_GDIP_ENTRY(GdipSetCompositingQuality), VELMIRA_GDIP_ENTRY(GdipGetCompositingQuality),
        VELMIRA_GDIP_ENTRY(GdipSetSmoothingMode), VELMIRA_GDIP_ENTRY(GdipGetSmoothingMode),
        VELMIRA_GDIP_ENTRY(GdipIsVisibleRect), VELMIRA_GDIP_ENTRY(GdipIsVisibleRectI), VELMIRA_GDIP_ENTRY(GdipDrawLineI),
        VELMIRA_GDIP_ENTRY(GdipDrawLinesI), VELMIRA_GDIP_ENTRY(GdipFillRectangleI), VELMIRA_GDIP_ENTRY(GdipDrawArcI),
        VELMIRA_GDIP_ENTRY(GdipDrawBezierI), VELMIRA_GDIP_ENTRY(GdipDrawRectangleI),
        VELMIRA_GDIP_ENTRY(GdipDrawEllipseI), VELMIRA_GDIP_ENTRY(GdipDrawPieI), VELMIRA_GDIP_ENTRY(GdipDrawPolygonI),
        VELMIRA_GDIP_ENTRY(GdipDrawCurve2I), VELMIRA_GDIP_ENTRY(GdipDrawClosedCurve2I),
        VELMIRA_GDIP_ENTRY(GdipFillPolygonI), VELMIRA_GDIP_ENTRY(GdipFillEllipseI), VELMIRA_GDIP_ENTRY(GdipFillPieI),
        VELMIRA_GDIP_ENTRY(GdipFillClosedCurveI), VELMIRA_GDIP_ENTRY(GdipLoadImageFromStream),
        VELMIRA_GDIP_ENTRY(GdipSaveImageToStream), VELMIRA_GDIP_ENTRY(GdipGetImageRawFormat),
        VELMIRA_GDIP_ENTRY(GdipCreateHBITMAPFromBitmap), VELMIRA_GDIP_ENTRY(GdipCreateBitmapFromHBITMAP),
        VELMIRA_GDIP_ENTRY(GdipCreateBitmapFromFile), VELMIRA_GDIP_ENTRY(GdipCreateBitmapFromStream),
        VELMIRA_GDIP_ENTRY(GdipCreateBitmapFromStreamICM), VELMIRA_GDIP_ENTRY(GdipLoadImageFromFile),
        VELMIRA_GDIP_ENTRY(GdipGetImageDimension), VELMIRA_GDIP_ENTRY(GdipDrawImageRectI),
        VELMIRA_GDIP_ENTRY(GdipDisposeImage), VELMIRA_GDIP_ENTRY(GdipCreateBitmapFromGdiDib),
        VELMIRA_GDIP_ENTRY(GdipCreateBitmapFromScan0), VELMIRA_GDIP_ENTRY(GdipBitmapLockBits),
        VELMIRA_GDIP_ENTRY(GdipBitmapUnlockBits), VELMIRA_GDIP_ENTRY(GdipDrawImageRectRectI),
        VELMIRA_GDIP_ENTRY(GdipDrawImageRectRect), VELMIRA_GDIP_ENTRY(GdipDrawImagePointRect),
        VELMIRA_GDIP_ENTRY(GdipCloneImage), VELMIRA_GDIP_ENTRY(GdipCreateBitmapFromGraphics),
        VELMIRA_GDIP_ENTRY(GdipGetImageGraphicsContext), VELMIRA_GDIP_ENTRY(GdipGetImageWidth),
        VELMIRA_GDIP_ENTRY(GdipGetImageHeight), VELMIRA_GDIP_ENTRY(GdipCloneBitmapAreaI),
        VELMIRA_GDIP_ENTRY(GdipGetImageEncodersSize), VELMIRA_GDIP_ENTRY(GdipGetImageEncoders),
        VELMIRA_GDIP_ENTRY(GdipGetEncoderParameterListSize), VELMIRA_GDIP_ENTRY(GdipGetEncoderParameterList),
        VELMIRA_GDIP_ENTRY(GdipCreateImageAttributes), VELMIRA_GDIP_ENTRY(GdipDisposeImageAttributes),
        VELMIRA_GDIP_ENTRY(GdipSetImageAttributesColorMatrix), VELMIRA_GDIP_ENTRY(GdipAddPathArc),
        VELMIRA_GDIP_ENTRY(GdipAddPathLine), VELMIRA_GDIP_ENTRY(GdipClosePathFigure), VELMIRA_GDIP_ENTRY(GdipCreatePath),
        VELMIRA_GDIP_ENTRY(GdipDeletePath), VELMIRA_GDIP_ENTRY(GdipDrawPath), VELMIRA_GDIP_ENTRY(GdipFillPath),
        VELMIRA_GDIP_ENTRY(GdipStartPathFigure), VELMIRA_GDIP_ENTRY(GdipCreateCachedBitmap),
        VELMIRA_GDIP_ENTRY(GdipDeleteCachedBitmap), VELMIRA_GDIP_ENTRY(GdipDrawCachedBitmap),
    };
    return exports;
}
