/*
 * Declares a C-style drawing interface: objects are opaque pointers, results come back through
 * pointer parameters, and the calls that work on objects return a status. A program calls
 * GdiplusStartup first and keeps the token for GdiplusShutdown. In between it takes a graphics
 * from a device context or an image and hands it, with pens, brushes, paths and images, to the
 * draw and fill calls. The enums and structs are shared with callers as plain numbers and fields,
 * so their order and widths are part of the interface. The export table at the end reaches the
 * entry points by name.
 */
#pragma once
// GDI+'s flat interface as this platform offers it: the entry points a
// program binds by name, with the published types and Status values, over
// 32-bit pixels and QPainter. Images decode and encode through the
// platform's codecs (BMP, PNG, JPEG, GIF, TIFF); a graphics made on a device
// context draws on the canvas behind it. Where the platform has no handle
// type of its own, ours stands in: a device context is a TCanvas*, a bitmap
// handle a TBitmap* (the caller frees what GdipCreateHBITMAPFromBitmap
// makes), a stream a TStream*.
//
// Objects come from the Create calls and go back through their Delete,
// Dispose or Free call. Every call checks its arguments: null or unknown
// objects, negative sizes and values out of range answer InvalidParameter,
// calls before GdiplusStartup GdiplusNotInitialized; nothing crashes.
//
// The environment variable VELMIRA_GDIPLUS=off turns the library off.

#include <QString>
#include <QUuid>

#include <any>
#include <cstddef>
#include <cstdint>
#include <map>

// Forward declarations are enough here because these classes appear only behind pointers, so a
// user of this header need not include the canvas, bitmap or stream headers.
class TBitmap;
class TCanvas;
class TStream;

// Values follow from position, starting at Ok = 0: InvalidParameter is 2 and GdiplusNotInitialized
// is 18. Inserting or reordering a name shifts the later ones and breaks callers that compare
// numbers, so the order must stay.
enum class GpStatus : int32_t {
    Ok, GenericError, InvalidParameter, OutOfMemory, ObjectBusy, InsufficientBuffer, NotImplemented, Win32Error,
    WrongState, Aborted, FileNotFound, ValueOverflow, AccessDenied, UnknownImageFormat, FontFamilyNotFound,
    FontStyleNotFound, NotTrueTypeFont, UnsupportedGdiplusVersion, GdiplusNotInitialized, PropertyNotFound,
    PropertyNotSupported
};

using ARGB = uint32_t;
using REAL = float;
using INT = int32_t;
using UINT = uint32_t;
using BOOL = int32_t;
using ULONG_PTR = uintptr_t;
using PixelFormat = int32_t;
using HDC = TCanvas*;
using HBITMAP = TBitmap*;
using HPALETTE = void*;
using IStream = TStream;

// Numbered from UnitWorld = 0, which makes UnitPixel 2 and UnitMillimeter 6. Pens take a unit for
// their width, and the image calls take one for the source rectangle.
enum GpUnit : int32_t { UnitWorld, UnitDisplay, UnitPixel, UnitPoint, UnitInch, UnitDocument, UnitMillimeter };
enum GpBrushType : int32_t {
    BrushTypeSolidColor, BrushTypeHatchFill, BrushTypeTextureFill, BrushTypePathGradient, BrushTypeLinearGradient
};
// The five real kinds have the same numbers as GpBrushType, for instance 4 for a linear gradient
// in both, so a pen's fill type can be compared with its brush's type. Keep both lists in step; -1
// lies outside the shared range.
enum GpPenType : int32_t {
    PenTypeSolidColor, PenTypeHatchFill, PenTypeTextureFill, PenTypePathGradient, PenTypeLinearGradient,
    PenTypeUnknown = -1
};
// The flips work as bits: FlipX is 1, FlipY is 2 and FlipXY is 3, both together. Clamp, 4, is a
// separate choice and not a third flip bit.
enum GpWrapMode : int32_t { WrapModeTile, WrapModeTileFlipX, WrapModeTileFlipY, WrapModeTileFlipXY, WrapModeClamp };
enum LinearGradientMode : int32_t {
    LinearGradientModeHorizontal, LinearGradientModeVertical, LinearGradientModeForwardDiagonal,
    LinearGradientModeBackwardDiagonal
};
// HatchStyleHorizontal (0) to HatchStyleSolidDiamond (52).
using GpHatchStyle = int32_t;
// The style is a plain int32_t and not an enum, so the compiler accepts any integer as a hatch
// style. Just four of the values from 0 to 52 have names here; the others are passed as numbers.
constexpr GpHatchStyle HatchStyleHorizontal = 0, HatchStyleCross = 4, HatchStyle50Percent = 12,
                       HatchStyleSolidDiamond = 52;
enum GpPenAlignment : int32_t { PenAlignmentCenter, PenAlignmentInset };
enum GpDashStyle : int32_t {
    DashStyleSolid, DashStyleDash, DashStyleDot, DashStyleDashDot, DashStyleDashDotDot, DashStyleCustom
};
// Alternate fills areas enclosed an odd number of times, while winding fills wherever the winding
// count is not zero. The middle of a five-pointed star drawn in one stroke is enclosed twice, so
// it stays empty under alternate and is filled under winding.
enum GpFillMode : int32_t { FillModeAlternate, FillModeWinding };
// Invalid is -1 so that Default falls on 0; the count then goes on to HighQualityBicubic at 7.
enum InterpolationMode : int32_t {
    InterpolationModeInvalid = -1, InterpolationModeDefault, InterpolationModeLowQuality,
    InterpolationModeHighQuality, InterpolationModeBilinear, InterpolationModeBicubic,
    InterpolationModeNearestNeighbor, InterpolationModeHighQualityBilinear, InterpolationModeHighQualityBicubic
};
// SourceOver blends a colour with what is already there by its alpha. SourceCopy replaces the
// pixel, alpha included, so a transparent colour then erases instead of leaving the target as it
// was.
enum CompositingMode : int32_t { CompositingModeSourceOver, CompositingModeSourceCopy };
enum CompositingQuality : int32_t {
    CompositingQualityInvalid = -1, CompositingQualityDefault, CompositingQualityHighSpeed,
    CompositingQualityHighQuality, CompositingQualityGammaCorrected, CompositingQualityAssumeLinear
};
// None is 3, not 0: a zero-initialised value means Default. AntiAlias follows at 4 and
// AntiAlias8x8 at 5.
enum SmoothingMode : int32_t {
    SmoothingModeInvalid = -1, SmoothingModeDefault, SmoothingModeHighSpeed, SmoothingModeHighQuality,
    SmoothingModeNone, SmoothingModeAntiAlias, SmoothingModeAntiAlias8x8
};
enum ColorAdjustType : int32_t {
    ColorAdjustTypeDefault, ColorAdjustTypeBitmap, ColorAdjustTypeBrush, ColorAdjustTypePen, ColorAdjustTypeText
};
enum ColorMatrixFlags : int32_t { ColorMatrixFlagsDefault, ColorMatrixFlagsSkipGrays, ColorMatrixFlagsAltGray };
// These are bits to be combined, which is why GdipBitmapLockBits takes its flags as UINT: reading
// and writing together is 1 | 2 = 3. With UserInputBuf the caller supplies the memory, so Scan0
// and Stride must be set before the lock.
enum ImageLockMode : UINT { ImageLockModeRead = 1, ImageLockModeWrite = 2, ImageLockModeUserInputBuf = 4 };

// Bits 8 to 15 of a format hold its bits per pixel: 0x00021808 has 0x18 there, which is 24, and
// the other three have 0x20, which is 32. In PARGB the colour channels are already multiplied by
// alpha; in ARGB they are not.
constexpr PixelFormat PixelFormat24bppRGB = 0x00021808, PixelFormat32bppRGB = 0x00022009,
                      PixelFormat32bppARGB = 0x0026200A, PixelFormat32bppPARGB = 0x000E200B;

struct GpPoint {
    INT X;
    INT Y;
};
// Holds a size, not a second corner: the right edge is X + Width, so X = 10 with Width = 5 covers
// columns 10 to 14.
struct GpRect {
    INT X;
    INT Y;
    INT Width;
    INT Height;
};
// Applied to a colour as the row vector red, green, blue, alpha, 1, with channels scaled to 0..1.
// Rows are therefore inputs and columns outputs, and the fifth row adds constants. An identity
// matrix with 0.5 at row 3, column 3 halves the alpha and keeps the colours.
struct ColorMatrix {
    REAL m[5][5];
};
struct BitmapData {
    UINT Width;
    UINT Height;
    // Bytes from one row to the next, not pixels, and it can be larger than the pixels need: five
    // 24-bit pixels take 15 bytes, padded to 16 for rows aligned to four bytes. It is signed
    // because a bottom-up image has a negative stride.
    INT Stride;
    // Typed INT because a member named PixelFormat that also used the alias PixelFormat as its
    // type would change the meaning of that name inside the struct. Both are int32_t, so no
    // conversion is lost.
    INT PixelFormat; // a PixelFormat value
    // Address of the first row. Row y begins at Scan0 plus y * Stride, computed on a byte pointer,
    // which also holds when Stride is negative.
    void* Scan0;
    uintptr_t Reserved;
};
// Clsid is what GdipSaveImageToStream takes to choose an encoder, whereas FormatID names the file
// format and compares with the answer of GdipGetImageRawFormat. Mixing the two up selects no
// encoder.
struct ImageCodecInfo {
    QUuid Clsid;
    QUuid FormatID;
    const char16_t* CodecName;
    const char16_t* DllName;
    const char16_t* FormatDescription;
    const char16_t* FilenameExtension;
    const char16_t* MimeType;
    uint32_t Flags;
    uint32_t Version;
    // SigCount signatures of SigSize bytes each lie one after another in SigPattern, with a mask
    // of the same length in SigMask. Two signatures of 4 bytes make 8 bytes in each array.
    uint32_t SigCount;
    uint32_t SigSize;
    const uint8_t* SigPattern;
    const uint8_t* SigMask;
};
struct EncoderParameter {
    QUuid Guid;
    // Counts elements of the kind given by Type, not bytes. Value points at the first of them.
    uint32_t NumberOfValues;
    uint32_t Type;
    void* Value;
};
// A variable-length block: Parameter is declared with one element, but Count elements follow in
// memory. Room for three takes sizeof(EncoderParameters) plus two more EncoderParameter, so
// copying the struct by value keeps just the first.
struct EncoderParameters {
    UINT Count;
    EncoderParameter Parameter[1];
};

using NotificationHookProc = GpStatus (*)(ULONG_PTR* token);
using NotificationUnhookProc = void (*)(ULONG_PTR token);
using DebugEventProc = void (*)(int32_t level, char* message);
// The defaults ask for version 1 with no debug callback and nothing suppressed, so a
// default-constructed input is ready for GdiplusStartup.
struct GdiplusStartupInput {
    UINT GdiplusVersion = 1;
    DebugEventProc DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = 0;
    BOOL SuppressExternalCodecs = 0;
};
// The hook and unhook are given only when the background thread is
// suppressed; the caller then calls them itself.
struct GdiplusStartupOutput {
    NotificationHookProc NotificationHook = nullptr;
    NotificationUnhookProc NotificationUnhook = nullptr;
};
using DrawImageAbort = BOOL (*)(void* data);

// These types stay incomplete here, so callers can hold pointers to them but cannot create, copy
// or delete the objects themselves; that goes through the calls below.
struct GpGraphics;
// One type stands for solid, gradient, hatch and texture brushes through the aliases below. The
// compiler therefore does not notice a hatch brush passed to a gradient call; GdipGetBrushType
// tells the kinds apart at run time.
struct GpBrush;
struct GpPen;
// GpBitmap is an alias of this type, so bitmaps go to the GpImage calls without a cast and
// GdipDisposeImage releases them too.
struct GpImage;
struct GpPath;
struct GpImageAttributes;
struct GpCachedBitmap;
using GpSolidFill = GpBrush;
using GpLineGradient = GpBrush;
using GpHatch = GpBrush;
using GpTexture = GpBrush;
using GpBitmap = GpImage;

// clang-format off
void* GdipAlloc(size_t size);
// Takes back memory from GdipAlloc. Objects made by the Create calls have their own release calls.
void GdipFree(void* ptr);
GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
// Takes the token that GdiplusStartup wrote. Objects should be released before this, since their
// release calls belong to the running library.
void GdiplusShutdown(ULONG_PTR token);

// The clone is a separate object with its own GdipDeleteBrush; deleting the original does not
// release it.
GpStatus GdipCloneBrush(GpBrush* brush, GpBrush** clone);
GpStatus GdipDeleteBrush(GpBrush* brush);
GpStatus GdipGetBrushType(GpBrush* brush, GpBrushType* type);
// Colours are packed as 0xAARRGGBB, so 0x80FF0000 is red at about half opacity, and a colour with
// a zero top byte is fully transparent.
GpStatus GdipCreateSolidFill(ARGB color, GpSolidFill** brush);
GpStatus GdipSetSolidFillColor(GpSolidFill* brush, ARGB color);
GpStatus GdipGetSolidFillColor(GpSolidFill* brush, ARGB* color);
GpStatus GdipCreateLineBrushFromRectI(const GpRect* rect, ARGB color1, ARGB color2, LinearGradientMode mode,
                                      GpWrapMode wrapMode, GpLineGradient** lineGradient);
GpStatus GdipGetLineRectI(GpLineGradient* brush, GpRect* rect);
GpStatus GdipSetLineColors(GpLineGradient* brush, ARGB color1, ARGB color2);
// colors receives two values.
GpStatus GdipGetLineColors(GpLineGradient* brush, ARGB* colors);
GpStatus GdipSetLineWrapMode(GpLineGradient* brush, GpWrapMode wrapMode);
GpStatus GdipGetLineWrapMode(GpLineGradient* brush, GpWrapMode* wrapMode);
GpStatus GdipCreateHatchBrush(GpHatchStyle hatchStyle, ARGB foreColor, ARGB backColor, GpHatch** brush);
GpStatus GdipGetHatchStyle(GpHatch* brush, GpHatchStyle* hatchStyle);
GpStatus GdipGetHatchForegroundColor(GpHatch* brush, ARGB* foreColor);
GpStatus GdipGetHatchBackgroundColor(GpHatch* brush, ARGB* backColor);
// x, y, width and height pick the part of the image that becomes the tile; the wrap mode says how
// tiles repeat outside it.
GpStatus GdipCreateTexture2I(GpImage* image, GpWrapMode wrapMode, INT x, INT y, INT width, INT height,
                             GpTexture** texture);

GpStatus GdipCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** pen);
GpStatus GdipCreatePen2(GpBrush* brush, REAL width, GpUnit unit, GpPen** pen);
GpStatus GdipClonePen(GpPen* pen, GpPen** clonePen);
GpStatus GdipDeletePen(GpPen* pen);
GpStatus GdipGetPenFillType(GpPen* pen, GpPenType* type);
GpStatus GdipSetPenBrushFill(GpPen* pen, GpBrush* brush);
// A new brush the caller deletes.
GpStatus GdipGetPenBrushFill(GpPen* pen, GpBrush** brush);
GpStatus GdipSetPenColor(GpPen* pen, ARGB argb);
GpStatus GdipGetPenColor(GpPen* pen, ARGB* argb);
// The pen mode is its alignment: centred on the outline, or inset within it.
GpStatus GdipSetPenMode(GpPen* pen, GpPenAlignment penMode);
GpStatus GdipGetPenMode(GpPen* pen, GpPenAlignment* penMode);
GpStatus GdipSetPenWidth(GpPen* pen, REAL width);
GpStatus GdipGetPenWidth(GpPen* pen, REAL* width);
GpStatus GdipGetPenDashStyle(GpPen* pen, GpDashStyle* dashStyle);
GpStatus GdipSetPenDashStyle(GpPen* pen, GpDashStyle dashStyle);

GpStatus GdipCreateFromHDC(HDC hdc, GpGraphics** graphics);
GpStatus GdipDeleteGraphics(GpGraphics* graphics);
// A canvas over the graphics' pixels until GdipReleaseDC.
GpStatus GdipGetDC(GpGraphics* graphics, HDC* hdc);
// Expects the canvas that GdipGetDC gave for this same graphics, so the two calls come in pairs.
GpStatus GdipReleaseDC(GpGraphics* graphics, HDC hdc);
GpStatus GdipGraphicsClear(GpGraphics* graphics, ARGB color);
GpStatus GdipSetInterpolationMode(GpGraphics* graphics, InterpolationMode mode);
GpStatus GdipGetInterpolationMode(GpGraphics* graphics, InterpolationMode* mode);
GpStatus GdipSetCompositingMode(GpGraphics* graphics, CompositingMode mode);
GpStatus GdipGetCompositingMode(GpGraphics* graphics, CompositingMode* mode);
GpStatus GdipSetCompositingQuality(GpGraphics* graphics, CompositingQuality quality);
GpStatus GdipGetCompositingQuality(GpGraphics* graphics, CompositingQuality* quality);
GpStatus GdipSetSmoothingMode(GpGraphics* graphics, SmoothingMode mode);
GpStatus GdipGetSmoothingMode(GpGraphics* graphics, SmoothingMode* mode);
// The answer arrives in result while the return value tells whether the question could be asked.
// Check the status first, because Ok with a zero result means not visible.
GpStatus GdipIsVisibleRect(GpGraphics* graphics, REAL x, REAL y, REAL width, REAL height, BOOL* result);
GpStatus GdipIsVisibleRectI(GpGraphics* graphics, INT x, INT y, INT width, INT height, BOOL* result);

GpStatus GdipDrawLineI(GpGraphics* graphics, GpPen* pen, INT x1, INT y1, INT x2, INT y2);
// count is the number of points, not of segments: four points give three connected lines.
GpStatus GdipDrawLinesI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, INT count);
GpStatus GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height);
// The rectangle bounds the whole ellipse, of which the arc is a part. Angles are in degrees,
// clockwise from the positive x axis, and the second one is a sweep and not an end angle: 90 and
// 45 end at 135.
GpStatus GdipDrawArcI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);
// The first and last points are the ends of the curve; the two between them are control points
// that the curve is pulled towards.
GpStatus GdipDrawBezierI(GpGraphics* graphics, GpPen* pen, INT x1, INT y1, INT x2, INT y2, INT x3, INT y3, INT x4, INT y4);
GpStatus GdipDrawRectangleI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height);
GpStatus GdipDrawEllipseI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height);
GpStatus GdipDrawPieI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);
GpStatus GdipDrawPolygonI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, INT count);
// The curve passes through the points themselves. A tension of 0 gives straight segments, and
// larger values bend it more.
GpStatus GdipDrawCurve2I(GpGraphics* graphics, GpPen* pen, const GpPoint* points, INT count, REAL tension);
GpStatus GdipDrawClosedCurve2I(GpGraphics* graphics, GpPen* pen, const GpPoint* points, INT count, REAL tension);
GpStatus GdipFillPolygonI(GpGraphics* graphics, GpBrush* brush, const GpPoint* points, INT count, GpFillMode fillMode);
GpStatus GdipFillEllipseI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height);
GpStatus GdipFillPieI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);
GpStatus GdipFillClosedCurveI(GpGraphics* graphics, GpBrush* brush, const GpPoint* points, INT count);

GpStatus GdipLoadImageFromStream(IStream* stream, GpImage** image);
GpStatus GdipSaveImageToStream(GpImage* image, IStream* stream, const QUuid* clsidEncoder, const EncoderParameters* encoderParams);
GpStatus GdipGetImageRawFormat(GpImage* image, QUuid* format);
GpStatus GdipCreateHBITMAPFromBitmap(GpBitmap* bitmap, HBITMAP* hbmReturn, ARGB background);
GpStatus GdipCreateBitmapFromHBITMAP(HBITMAP hbm, HPALETTE hpal, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromFile(const char16_t* filename, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromStream(IStream* stream, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromStreamICM(IStream* stream, GpBitmap** bitmap);
GpStatus GdipLoadImageFromFile(const char16_t* filename, GpImage** image);
GpStatus GdipGetImageDimension(GpImage* image, REAL* width, REAL* height);
GpStatus GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT width, INT height);
GpStatus GdipDisposeImage(GpImage* image);
// A packed bitmap header (and colour table) with its pixel bits apart.
GpStatus GdipCreateBitmapFromGdiDib(const void* gdiBitmapInfo, void* gdiBitmapData, GpBitmap** bitmap);
// With scan0 the bitmap uses that memory, which must outlive it.
GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, uint8_t* scan0, GpBitmap** bitmap);
// Gives access to the pixels of rect and fills lockedBitmapData with its layout, in the requested
// format. Keep that structure and pass it to GdipBitmapUnlockBits; pixels written through it count
// as part of the bitmap once unlocked.
GpStatus GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags, PixelFormat format, BitmapData* lockedBitmapData);
GpStatus GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* lockedBitmapData);
GpStatus GdipDrawImageRectRectI(GpGraphics* graphics, GpImage* image, INT dstx, INT dsty, INT dstwidth, INT dstheight,
                                INT srcx, INT srcy, INT srcwidth, INT srcheight, GpUnit srcUnit,
                                const GpImageAttributes* imageAttributes, DrawImageAbort callback, void* callbackData);
GpStatus GdipDrawImageRectRect(GpGraphics* graphics, GpImage* image, REAL dstx, REAL dsty, REAL dstwidth, REAL dstheight,
                               REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight, GpUnit srcUnit,
                               const GpImageAttributes* imageAttributes, DrawImageAbort callback, void* callbackData);
// Takes a destination point but no destination size, unlike the calls with two rectangles, so it
// cannot be used to stretch to a chosen size.
GpStatus GdipDrawImagePointRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL srcx, REAL srcy, REAL srcwidth,
                                REAL srcheight, GpUnit srcUnit);
GpStatus GdipCloneImage(GpImage* image, GpImage** cloneImage);
GpStatus GdipCreateBitmapFromGraphics(INT width, INT height, GpGraphics* target, GpBitmap** bitmap);
// Drawing on this graphics changes the image's own pixels. Release it with GdipDeleteGraphics,
// separately from the image.
GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics);
GpStatus GdipGetImageWidth(GpImage* image, UINT* width);
GpStatus GdipGetImageHeight(GpImage* image, UINT* height);
GpStatus GdipCloneBitmapAreaI(INT x, INT y, INT width, INT height, PixelFormat format, GpBitmap* srcBitmap, GpBitmap** dstBitmap);

// First half of a two-step query: allocate size bytes, then pass both numbers to
// GdipGetImageEncoders. size can exceed numEncoders * sizeof(ImageCodecInfo), because the strings
// the entries point to share the block.
GpStatus GdipGetImageEncodersSize(UINT* numEncoders, UINT* size);
GpStatus GdipGetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders);
// Asks for the byte count that GdipGetEncoderParameterList needs for the same encoder; the list
// varies in length, so sizeof(EncoderParameters) is not enough in general.
GpStatus GdipGetEncoderParameterListSize(GpImage* image, const QUuid* clsidEncoder, UINT* size);
GpStatus GdipGetEncoderParameterList(GpImage* image, const QUuid* clsidEncoder, UINT size, EncoderParameters* buffer);

GpStatus GdipCreateImageAttributes(GpImageAttributes** imageattr);
GpStatus GdipDisposeImageAttributes(GpImageAttributes* imageattr);
// A zero enableFlag switches the adjustment off for that type. grayMatrix matters with
// ColorMatrixFlagsAltGray, where greys get a matrix of their own.
GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes* imageattr, ColorAdjustType type, BOOL enableFlag,
                                           const ColorMatrix* colorMatrix, const ColorMatrix* grayMatrix, ColorMatrixFlags flags);

// Within an open figure the arc is joined to the previous end point by a straight line; call
// GdipStartPathFigure first to keep them apart.
GpStatus GdipAddPathArc(GpPath* path, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
GpStatus GdipAddPathLine(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2);
// Joins the last point of the current figure to its first and ends the figure. GdipStartPathFigure
// ends it too, but leaves it open.
GpStatus GdipClosePathFigure(GpPath* path);
GpStatus GdipCreatePath(GpFillMode brushMode, GpPath** path);
GpStatus GdipDeletePath(GpPath* path);
GpStatus GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path);
GpStatus GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path);
GpStatus GdipStartPathFigure(GpPath* path);

// Prepares the bitmap for drawing on this kind of graphics, which is why it needs one at creation
// as well as at drawing.
GpStatus GdipCreateCachedBitmap(GpBitmap* bitmap, GpGraphics* graphics, GpCachedBitmap** cachedBitmap);
GpStatus GdipDeleteCachedBitmap(GpCachedBitmap* cachedBitmap);
GpStatus GdipDrawCachedBitmap(GpGraphics* graphics, GpCachedBitmap* cachedBitmap, INT x, INT y);
// clang-format on

// The library's exports by name: each value holds a pointer to the entry
// point of that name.
using TGdiPlusExports = std::map<QString, std::any>;
// Whether the library is switched on (VELMIRA_GDIPLUS is not "off").
bool GdiPlusSwitchedOn();
// The library, or null when switched off.
const TGdiPlusExports* GdiPlusLibrary();
// The library itself, whatever the switch says.
const TGdiPlusExports& GdiPlusExports();
