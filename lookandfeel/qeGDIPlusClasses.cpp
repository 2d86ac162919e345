/*
 * Wraps GDI+ graphics and images as canvas and image objects that paint on ordinary TCanvas
 * contexts. Drawing an image goes through GPPaintOn, which opens the shared paint canvas on the
 * target, and ends in GPDrawImage; where the target needs it, the painting runs in a buffer bitmap
 * that EndPaint copies back. An image holds a GDI+ handle, and loading, assigning or resizing
 * replaces it and then reports Changed. The paint canvas and the alpha attributes are shared, and
 * have to be freed before GDI+ is unloaded.
 */
#include "lookandfeel/qeGDIPlusClasses.h"

#include "platform/graphics/Picture.h"
#include "platform/graphics/Resources.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Clipbrd.h"

#include <algorithm>
#include <array>

namespace {

QUuid ImageFormat(uint32_t first)
{
    // The identifiers differ only in their first field.
    return QUuid(first, 0x0728, 0x11d3, 0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e);
}

} // namespace

QUuid GPRawFormatMemoryBmp() { return ImageFormat(0xb96b3caa); }
QUuid GPRawFormatBmp() { return ImageFormat(0xb96b3cab); }
QUuid GPRawFormatEmf() { return ImageFormat(0xb96b3cac); }
QUuid GPRawFormatWmf() { return ImageFormat(0xb96b3cad); }
QUuid GPRawFormatJpeg() { return ImageFormat(0xb96b3cae); }
QUuid GPRawFormatPng() { return ImageFormat(0xb96b3caf); }
QUuid GPRawFormatGif() { return ImageFormat(0xb96b3cb0); }
QUuid GPRawFormatTiff() { return ImageFormat(0xb96b3cb1); }
QUuid GPRawFormatIcon() { return ImageFormat(0xb96b3cb5); }

TqeImageDataFormat GPImageFormatFromRawFormat(const QUuid& formatID)
{
    for (const QUuid& bitmap : {GPRawFormatBmp(), GPRawFormatMemoryBmp(), GPRawFormatEmf(), GPRawFormatWmf(),
                                GPRawFormatIcon()})
        if (formatID == bitmap)
            return qeImageBitmap;
    if (formatID == GPRawFormatJpeg())
        return qeImageJpeg;
    if (formatID == GPRawFormatPng())
        return qeImagePng;
    if (formatID == GPRawFormatTiff())
        return qeImageTiff;
    if (formatID == GPRawFormatGif())
        return qeImageGif;
    return qeImageUnknown;
}

namespace {

// The encoders by format: BMP, JPEG, PNG, TIFF, GIF (the formats' order).
std::array<QUuid, 5>& Encoders()
{
    // All null until GPInitEncoders fills them; they survive an unload, so a later start looks up
    // only those still null.
    static std::array<QUuid, 5> encoders;
    return encoders;
}

struct TShared {
    std::unique_ptr<TqeGPPaintCanvas> PaintCanvas;
    std::unique_ptr<TqeGPAlphaBlendAttributes> AlphaBlend;
};

// Never destroyed on its own: the finalisation frees the objects, while
// GDI+ still runs, whenever it comes.
TShared& GPShared()
{
    static TShared& shared = *new TShared;
    return shared;
}

GpDashStyle DashOf(TPenStyle style)
{
    // Indexed by the style's number, so a style must lie in 0 to 6 and the entries must keep the
    // order of TPenStyle.
    static constexpr GpDashStyle dashes[] = {DashStyleSolid,      DashStyleDash,   DashStyleDot,   DashStyleDashDot,
                                             DashStyleDashDotDot, DashStyleCustom, DashStyleCustom};
    return dashes[style];
}

std::vector<GpPoint> ToGpPoints(const std::vector<TPoint>& points)
{
    std::vector<GpPoint> out;
    for (const TPoint& p : points)
        out.push_back({p.X, p.Y});
    return out;
}

// The rounded rectangle as a closed figure of lines and quarter arcs.
GpPath* RoundRectPath(const TRect& r, int32_t radiusX, int32_t radiusY)
{
    // Capping each radius at a third of its side keeps the straight parts from running backwards.
    // With a width of 30 and a radius of 20, rx becomes 10, and the top line runs from left + 10
    // to right - 20, the same point.
    const float rx = float(std::min(radiusX, r.Width() / 3)), ry = float(std::min(radiusY, r.Height() / 3));
    const float left = float(r.Left), top = float(r.Top), right = float(r.Right), bottom = float(r.Bottom);
    GpPath* path = nullptr;
    GPCheckStatus(GP_CALL(GdipCreatePath)(FillModeAlternate, &path));
    GPCheckStatus(GP_CALL(GdipAddPathLine)(path, left + rx, top, right - 2 * rx, top));
    // GDI+ counts angles clockwise from the right, so 270 with a sweep of 90 turns the top right
    // corner, in a box twice the radius wide and high. It joins an arc to the preceding point with
    // a straight line, which closes the gap the line above leaves.
    GPCheckStatus(GP_CALL(GdipAddPathArc)(path, right - 2 * rx, top, 2 * rx, 2 * ry, 270, 90));
    GPCheckStatus(GP_CALL(GdipAddPathLine)(path, right, top + ry, right, bottom - 2 * ry));
    GPCheckStatus(GP_CALL(GdipAddPathArc)(path, right - 2 * rx, bottom - 2 * ry, 2 * rx, 2 * ry, 0, 90));
    GPCheckStatus(GP_CALL(GdipAddPathLine)(path, right - 2 * rx, bottom, left + rx, bottom));
    GPCheckStatus(GP_CALL(GdipAddPathArc)(path, left, bottom - 2 * ry, 2 * rx, 2 * ry, 90, 90));
    GPCheckStatus(GP_CALL(GdipAddPathLine)(path, left, bottom - 2 * ry, left, top + ry));
    GPCheckStatus(GP_CALL(GdipAddPathArc)(path, left, top, 2 * rx, 2 * ry, 180, 90));
    GPCheckStatus(GP_CALL(GdipClosePathFigure)(path));
    return path;
}

TqeImageDataFormat FormatOf(GpImage* image)
{
    QUuid raw;
    GPCheckStatus(GP_CALL(GdipGetImageRawFormat)(image, &raw));
    return GPImageFormatFromRawFormat(raw);
}

} // namespace

void GPInitEncoders()
{
    static const char* const mimes[] = {"image/bmp", "image/jpeg", "image/png", "image/tiff", "image/gif"};
    // An encoder that is not found raises and leaves the later entries null. Entries already
    // filled are skipped on a second call.
    for (size_t i = 0; i < Encoders().size(); ++i)
        GPInitEncoder(QString::fromLatin1(mimes[i]), Encoders()[i]);
}

QUuid qeGetImageEncoder(TqeImageDataFormat format)
{
    if (format == qeImageUnknown)
        throw EqeException(QStringLiteral("qeGetImageEncoder fails"));
    // The unknown format has no slot, hence the minus one: the first known format, the bitmap,
    // reads slot 0. The result is null if GPInitEncoders has not filled the slot.
    return Encoders()[size_t(format) - 1];
}

GpPen* GPCreatePen(TColor color, TPenStyle style, uint8_t alpha, float width)
{
    GpPen* pen = nullptr;
    GPCheckStatus(GP_CALL(GdipCreatePen1)(MakeGPColor(color, alpha), width, UnitPixel, &pen));
    GPCheckStatus(GP_CALL(GdipSetPenDashStyle)(pen, DashOf(style)));
    return pen;
}

bool GPDoubleBufferRequired(TCanvas* dc)
{
    // True for 16 bits per pixel or fewer, for printers, and for devices that report a colour
    // table. Devices of more than 8 bits report -1 for NUMCOLORS, so a 32-bit screen is painted
    // directly.
    return dc->GetDeviceCaps(BITSPIXEL) < 17 || dc->GetDeviceCaps(TECHNOLOGY) == DT_RASPRINTER ||
           dc->GetDeviceCaps(NUMCOLORS) > 1;
}

bool GPIsRectVisible(GpGraphics* graphics, const TRect& r)
{
    BOOL visible = 0;
    GPCheckStatus(GP_CALL(GdipIsVisibleRectI)(graphics, r.Left, r.Top, r.Width(), r.Height(), &visible));
    return visible != 0;
}

void GPDrawImage(GpGraphics* graphics, const TRect& dest, const TRect& source, uint8_t alpha, TqeGPImage* image)
{
    if (source.Width() < 1 || source.Height() < 1 || dest.Width() < 1)
        return;
    // Only this copy is shortened, and each direction by itself: a 10 x 10 source drawn at 20 x 10
    // is read as 9 x 10. A source one pixel wide or high is left alone, as nothing would remain of
    // it.
    TRect s = source;
    // Enlarging, the interpolation would sample beyond the source's edge.
    if (s.Width() < dest.Width() && s.Width() > 1)
        --s.Right;
    if (s.Height() < dest.Height() && s.Height() > 1)
        --s.Bottom;
    if (dest.Height() <= 0 || !GPIsRectVisible(graphics, dest))
        return;
    GpImageAttributes* attributes = nullptr;
    // Full opacity needs no colour matrix. The attributes are shared, so the alpha is set right
    // before each use; an earlier drawing may have left another value.
    if (alpha != 255) {
        GPAlphaBlendAttributes()->SetAlpha(alpha);
        attributes = GPAlphaBlendAttributes()->GetHandle();
    }
    GPCheckStatus(GP_CALL(GdipDrawImageRectRectI)(graphics, image->GetHandle(), dest.Left, dest.Top, dest.Width(),
                                                  dest.Height(), s.Left, s.Top, s.Width(), s.Height(), UnitPixel,
                                                  attributes, nullptr, nullptr));
}

std::unique_ptr<TqeGPCustomPaintCanvas> GPBeginPaint(TCanvas* dc, const TRect& r)
{
    // The caller gets a canvas of its own, not the shared one, and closes it with GPEndPaint.
    // Letting it go out of scope instead would skip EndPaint, and with it the copy back from a
    // buffer.
    auto canvas = std::make_unique<TqeGPCustomPaintCanvas>();
    canvas->BeginPaint(dc, r);
    return canvas;
}

void GPEndPaint(std::unique_ptr<TqeGPCustomPaintCanvas>& canvas)
{
    canvas->EndPaint();
    canvas.reset();
}

void GPPaintOn(TCanvas* dc, const TRect& r, const std::function<void(TqeGPCanvas& canvas)>& paint)
{
    // The shared canvas may already be painting elsewhere; BeginPaint puts that painting aside and
    // EndPaint brings it back, so paint may itself call GPPaintOn.
    TqeGPPaintCanvas* canvas = GPPaintCanvas();
    canvas->BeginPaint(dc, r);
    try {
        paint(*canvas);
    } catch (...) {
        // Without this an outer painting would stay on the saved stack and the canvas would keep
        // this one's handle. What was painted before the exception still reaches the target.
        canvas->EndPaint();
        throw;
    }
    canvas->EndPaint();
}

TqeGPPaintCanvas* GPPaintCanvas()
{
    // Created on first request, and again after FinalizeGDIPlusClasses has dropped it, so the
    // pointer should be fetched anew rather than kept.
    if (!GPShared().PaintCanvas)
        GPShared().PaintCanvas = std::make_unique<TqeGPPaintCanvas>();
    return GPShared().PaintCanvas.get();
}

TqeGPAlphaBlendAttributes* GPAlphaBlendAttributes()
{
    if (!GPShared().AlphaBlend)
        GPShared().AlphaBlend = std::make_unique<TqeGPAlphaBlendAttributes>();
    return GPShared().AlphaBlend.get();
}

// ------------------------------------------------------------ TqeGPCanvas

VELMIRA_CLASS_INFO(TqeGPCanvas, table) {}

TqeGPCanvas::TqeGPCanvas(GpGraphics* handle) : FHandle(handle) {}

TqeGPCanvas::TqeGPCanvas(TCanvas* dc)
{
    GPCheckStatus(GP_CALL(GdipCreateFromHDC)(dc, &FHandle));
}

TqeGPCanvas::~TqeGPCanvas()
{
    DeleteHandle();
}

void TqeGPCanvas::SetHandle(GpGraphics* handle, bool owned)
{
    // Only replaces the fields: a handle still owned has to be deleted or put aside first, or it
    // is lost.
    FHandle = handle;
    FOwned = owned;
}

void TqeGPCanvas::DeleteHandle()
{
    // A borrowed graphics is only forgotten. The status goes unchecked: the destructor runs this,
    // and an exception leaving it would end the program.
    if (FHandle && FOwned)
        GP_CALL(GdipDeleteGraphics)(FHandle);
    FHandle = nullptr;
}

void TqeGPCanvas::Clear(TColor color)
{
    GPCheckStatus(GP_CALL(GdipGraphicsClear)(FHandle, MakeGPColor(color)));
}

void TqeGPCanvas::Draw(TqeGPImage* image, const TRect& r, uint8_t alpha)
{
    Draw(image, r, image->GetClientRect(), alpha);
}

void TqeGPCanvas::Draw(TqeGPImage* image, const TRect& destRect, const TRect& sourceRect, uint8_t alpha)
{
    GPDrawImage(FHandle, destRect, sourceRect, alpha, image);
}

void TqeGPCanvas::DrawBitmap(TBitmap* bitmap, const TRect& r, uint8_t alpha)
{
    if (!bitmap || bitmap->GetEmpty())
        return;
    const std::unique_ptr<TqeGPImage> image = TqeGPImage::CreateFromBitmap(bitmap);
    Draw(image.get(), r, alpha);
}

void TqeGPCanvas::Shape(TColor penColor, TColor brushColor, float penWidth, TPenStyle penStyle, uint8_t penAlpha,
                        uint8_t brushAlpha, const std::function<GpStatus(GpBrush*)>& fill,
                        const std::function<GpStatus(GpPen*)>& outline)
{
    // The fill comes first so that the outline lies on top of it. clNone leaves a part out and its
    // function is then not called, which lets Polyline and Line pass an empty one.
    if (brushColor != clNone) {
        GpSolidFill* brush = nullptr;
        GPCheckStatus(GP_CALL(GdipCreateSolidFill)(MakeGPColor(brushColor, brushAlpha), &brush));
        // The status is held until the brush is deleted, as checking it at once would raise past
        // the deletion.
        const GpStatus status = fill(brush);
        GP_CALL(GdipDeleteBrush)(brush);
        GPCheckStatus(status);
    }
    if (penColor != clNone) {
        GpPen* pen = GPCreatePen(penColor, penStyle, penAlpha, penWidth);
        const GpStatus status = outline(pen);
        GP_CALL(GdipDeletePen)(pen);
        GPCheckStatus(status);
    }
}

void TqeGPCanvas::Rectangle(const TRect& r, TColor penColor, TColor brushColor, float penWidth, TPenStyle penStyle,
                            uint8_t penAlpha, uint8_t brushAlpha)
{
    Shape(penColor, brushColor, penWidth, penStyle, penAlpha, brushAlpha,
          [&](GpBrush* b) { return GP_CALL(GdipFillRectangleI)(FHandle, b, r.Left, r.Top, r.Width(), r.Height()); },
          [&](GpPen* p) { return GP_CALL(GdipDrawRectangleI)(FHandle, p, r.Left, r.Top, r.Width(), r.Height()); });
}

void TqeGPCanvas::Ellipse(const TRect& r, TColor penColor, TColor brushColor, float penWidth, TPenStyle penStyle,
                          uint8_t penAlpha, uint8_t brushAlpha)
{
    Shape(penColor, brushColor, penWidth, penStyle, penAlpha, brushAlpha,
          [&](GpBrush* b) { return GP_CALL(GdipFillEllipseI)(FHandle, b, r.Left, r.Top, r.Width(), r.Height()); },
          [&](GpPen* p) { return GP_CALL(GdipDrawEllipseI)(FHandle, p, r.Left, r.Top, r.Width(), r.Height()); });
}

void TqeGPCanvas::Pie(const TRect& r, float startAngle, float sweepAngle, TColor penColor, TColor brushColor,
                      float penWidth, TPenStyle penStyle, uint8_t penAlpha, uint8_t brushAlpha)
{
    // The caller's angles count counter-clockwise, as GDI's do.
    Shape(penColor, brushColor, penWidth, penStyle, penAlpha, brushAlpha,
          [&](GpBrush* b) {
              // GDI+ counts clockwise, so both angles change sign: start 0 and sweep 90 become 0
              // and -90, the upper right quarter.
              return GP_CALL(GdipFillPieI)(FHandle, b, r.Left, r.Top, r.Width(), r.Height(), -startAngle, -sweepAngle);
          },
          [&](GpPen* p) {
              return GP_CALL(GdipDrawPieI)(FHandle, p, r.Left, r.Top, r.Width(), r.Height(), -startAngle, -sweepAngle);
          });
}

void TqeGPCanvas::Polygon(const std::vector<TPoint>& points, TColor penColor, TColor brushColor, float penWidth,
                          TPenStyle penStyle, uint8_t penAlpha, uint8_t brushAlpha)
{
    // The winding mode also fills areas the outline goes round twice in the same direction, such
    // as the middle of a five-pointed star drawn in one stroke.
    const std::vector<GpPoint> gp = ToGpPoints(points);
    const INT count = INT(gp.size());
    Shape(penColor, brushColor, penWidth, penStyle, penAlpha, brushAlpha,
          [&](GpBrush* b) { return GP_CALL(GdipFillPolygonI)(FHandle, b, gp.data(), count, FillModeWinding); },
          [&](GpPen* p) { return GP_CALL(GdipDrawPolygonI)(FHandle, p, gp.data(), count); });
}

void TqeGPCanvas::Polyline(const std::vector<TPoint>& points, TColor penColor, float penWidth, TPenStyle penStyle,
                           uint8_t penAlpha)
{
    // Unlike in Polygon, the figure stays open: no line joins the last point to the first.
    const std::vector<GpPoint> gp = ToGpPoints(points);
    Shape(penColor, clNone, penWidth, penStyle, penAlpha, 0, {},
          [&](GpPen* p) { return GP_CALL(GdipDrawLinesI)(FHandle, p, gp.data(), INT(gp.size())); });
}

void TqeGPCanvas::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor penColor, float penWidth,
                       TPenStyle penStyle, uint8_t penAlpha)
{
    Shape(penColor, clNone, penWidth, penStyle, penAlpha, 0, {},
          [&](GpPen* p) { return GP_CALL(GdipDrawLineI)(FHandle, p, x1, y1, x2, y2); });
}

void TqeGPCanvas::RoundRect(const TRect& r, TColor penColor, TColor brushColor, int32_t radiusX, int32_t radiusY,
                            float penWidth, uint8_t penAlpha, uint8_t brushAlpha)
{
    // One path serves the fill and the outline, so both have the same corners. It is deleted on
    // both ways out, since Shape raises on a failed status.
    GpPath* path = RoundRectPath(r, radiusX, radiusY);
    try {
        Shape(penColor, brushColor, penWidth, psSolid, penAlpha, brushAlpha,
              [&](GpBrush* b) { return GP_CALL(GdipFillPath)(FHandle, b, path); },
              [&](GpPen* p) { return GP_CALL(GdipDrawPath)(FHandle, p, path); });
    } catch (...) {
        GP_CALL(GdipDeletePath)(path);
        throw;
    }
    GP_CALL(GdipDeletePath)(path);
}

TCanvas* TqeGPCanvas::GetHDC()
{
    TCanvas* dc = nullptr;
    // GDI+ refuses other calls on this graphics until ReleaseHDC hands the context back, so the
    // two belong in a close pair.
    GPCheckStatus(GP_CALL(GdipGetDC)(FHandle, &dc));
    return dc;
}

void TqeGPCanvas::ReleaseHDC(TCanvas* dc)
{
    GPCheckStatus(GP_CALL(GdipReleaseDC)(FHandle, dc));
}

InterpolationMode TqeGPCanvas::GetInterpolationMode() const
{
    InterpolationMode mode = InterpolationModeInvalid;
    GPCheckStatus(GP_CALL(GdipGetInterpolationMode)(FHandle, &mode));
    return mode;
}

void TqeGPCanvas::SetInterpolationMode(InterpolationMode value)
{
    GPCheckStatus(GP_CALL(GdipSetInterpolationMode)(FHandle, value));
}

SmoothingMode TqeGPCanvas::GetSmoothingMode() const
{
    SmoothingMode mode = SmoothingModeInvalid;
    GPCheckStatus(GP_CALL(GdipGetSmoothingMode)(FHandle, &mode));
    return mode;
}

void TqeGPCanvas::SetSmoothingMode(SmoothingMode value)
{
    GPCheckStatus(GP_CALL(GdipSetSmoothingMode)(FHandle, value));
}

VELMIRA_CLASS_INFO(TqeGPGraphics, table) {}

// ------------------------------------------------------------ paint canvases

VELMIRA_CLASS_INFO(TqeGPCustomPaintCanvas, table) {}

TqeGPCustomPaintCanvas::~TqeGPCustomPaintCanvas() = default;

void TqeGPCustomPaintCanvas::BeginPaint(TCanvas* dc, const TRect& r)
{
    // Has to come first: the shared canvas moves an outer painting's handle, buffer, rectangle and
    // DC to its stack here, before the lines below overwrite them.
    SaveState();
    FDrawRect = r;
    FDrawDC = dc;
    GpGraphics* graphics = nullptr;
    if (GPDoubleBufferRequired(dc)) {
        FBuffer = std::make_unique<TBitmap>(r.Width() + 1, r.Height() + 1);
        FBuffer->SetPixelFormat(pf32bit);
        TCanvas* buffer = FBuffer->GetCanvas();
        // The target's present content goes into the buffer, so that translucent or smoothed
        // drawing blends with what is already there.
        buffer->CopyRect(Rect(0, 0, r.Width(), r.Height()), *dc, r);
        // Keeps the caller's coordinates valid in the buffer: for a rectangle at (100, 50), the
        // point (100, 50) lands on buffer pixel (0, 0). It is set before the graphics is created
        // from this context.
        buffer->SetWindowOrg(r.TopLeft());
        GPCheckStatus(GP_CALL(GdipCreateFromHDC)(buffer, &graphics));
    } else
        GPCheckStatus(GP_CALL(GdipCreateFromHDC)(dc, &graphics));
    SetHandle(graphics, true);
}

void TqeGPCustomPaintCanvas::BeginPaint(GpGraphics* handle)
{
    SaveState();
    FDrawRect = TRect();
    // The null DC marks the graphics as the caller's: EndPaint then neither deletes it nor copies
    // a buffer.
    FDrawDC = nullptr;
    FBuffer.reset();
    SetHandle(handle, false);
}

void TqeGPCustomPaintCanvas::EndPaint()
{
    // Deleting the graphics finishes its pending output, so the buffer is complete before it is
    // copied below.
    if (FDrawDC)
        DeleteHandle();
    if (FBuffer) {
        FBuffer->GetCanvas()->SetWindowOrg(Point(0, 0));
        const int32_t saved = FDrawDC->SaveDC();
        FDrawDC->Draw(FDrawRect.Left, FDrawRect.Top, FBuffer.get());
        FDrawDC->RestoreDC(saved);
        FBuffer.reset();
    }
    // Comes last, since the copy above still needs this painting's rectangle and DC.
    RestoreState();
}

TqeGPPaintCanvasState TqeGPCustomPaintCanvas::TakeState()
{
    TqeGPPaintCanvasState state{GetHandle(), std::move(FBuffer), FDrawRect, FDrawDC};
    // The handle now belongs to the saved state; left here as well, it could be deleted by this
    // canvas too.
    SetHandle(nullptr, true);
    return state;
}

void TqeGPCustomPaintCanvas::PutState(TqeGPPaintCanvasState state)
{
    // An outer painting's graphics belongs to that painting when it had a DC.
    SetHandle(state.Handle, state.DC != nullptr);
    FBuffer = std::move(state.Buffer);
    FDrawRect = state.DrawRect;
    FDrawDC = state.DC;
}

VELMIRA_CLASS_INFO(TqeGPPaintCanvas, table) {}

void TqeGPPaintCanvas::SaveState()
{
    // The states form a stack, so nested paintings must end in the reverse order of their start.
    FSavedStates.push_back(TakeState());
}

void TqeGPPaintCanvas::RestoreState()
{
    if (FSavedStates.empty())
        return;
    PutState(std::move(FSavedStates.back()));
    FSavedStates.pop_back();
}

// ------------------------------------------------------------ alpha-blend attributes

VELMIRA_CLASS_INFO(TqeGPAlphaBlendAttributes, table) {}

TqeGPAlphaBlendAttributes::TqeGPAlphaBlendAttributes()
{
    GPCheckStatus(GP_CALL(GdipCreateImageAttributes)(&FHandle));
    for (int i = 0; i < 5; ++i)
        FColorMatrix.m[i][i] = 1;
}

TqeGPAlphaBlendAttributes::~TqeGPAlphaBlendAttributes()
{
    GP_CALL(GdipDisposeImageAttributes)(FHandle);
}

void TqeGPAlphaBlendAttributes::SetAlpha(uint8_t value)
{
    if (value == FAlpha)
        return;
    FAlpha = value;
    // Row and column 3 scale the alpha channel: 255 gives 1, 128 about 0.5. The matrix is sent
    // again only when the value differs from the last one set.
    FColorMatrix.m[3][3] = value / 255.0f;
    GPCheckStatus(GP_CALL(GdipSetImageAttributesColorMatrix)(FHandle, ColorAdjustTypeBitmap, 1, &FColorMatrix, nullptr,
                                                             ColorMatrixFlagsDefault));
}

// ------------------------------------------------------------ TqeGPImage

VELMIRA_CLASS_INFO(TqeGPImage, table) {}
VELMIRA_CLASS_INFO(TqePNGImage, table) {}
VELMIRA_CLASS_INFO(TqeSmartImage, table) {}

TqeGPImage::TqeGPImage() = default;

TqeGPImage::~TqeGPImage()
{
    Dispose();
}

std::unique_ptr<TqeGPImage> TqeGPImage::CreateFromBitmap(TBitmap* bitmap)
{
    auto image = std::make_unique<TqeGPImage>();
    image->SetBitmap(bitmap);
    return image;
}

std::unique_ptr<TqeGPImage> TqeGPImage::CreateFromBits(int32_t width, int32_t height, const TRGBColors& bits,
                                                       bool hasAlphaChannel)
{
    auto image = std::make_unique<TqeGPImage>();
    image->LoadFromBits(width, height, bits, hasAlphaChannel);
    return image;
}

void TqeGPImage::Dispose()
{
    if (FHandle)
        GP_CALL(GdipDisposeImage)(FHandle);
    FHandle = nullptr;
    FImageDataFormat = qeImageUnknown;
}

void TqeGPImage::Adopt(GpImage* handle)
{
    // Stored before the format is read, so if that raises, the image already owns the handle and
    // will dispose of it.
    FHandle = handle;
    FImageDataFormat = FormatOf(handle);
}

bool TqeGPImage::IsAlphaUsed()
{
    // The answer costs a full copy of the pixels, so it is kept until Changed drops it. One pixel
    // with an alpha other than 255 is enough, and an empty image answers false.
    if (!FIsAlphaUsedAssigned) {
        TRGBColors colors;
        GetBitmapBits(colors);
        FIsAlphaUsed = !GetEmpty() && std::any_of(colors.begin(), colors.end(),
                                                  [](const TRGBQuad& q) { return q.rgbReserved != 255; });
        FIsAlphaUsedAssigned = true;
    }
    return FIsAlphaUsed;
}

int32_t TqeGPImage::GetWidth() const
{
    REAL width = 0, height = 0;
    // Without a handle the size is 0 x 0, which is how GetEmpty recognises an image that holds
    // nothing.
    if (FHandle)
        GPCheckStatus(GP_CALL(GdipGetImageDimension)(FHandle, &width, &height));
    return int32_t(width);
}

int32_t TqeGPImage::GetHeight() const
{
    REAL width = 0, height = 0;
    if (FHandle)
        GPCheckStatus(GP_CALL(GdipGetImageDimension)(FHandle, &width, &height));
    return int32_t(height);
}

// A decoded picture's size is the picture's own: like the other graphics that
// hold an encoded image, it is not resized by setting a size.
void TqeGPImage::SetSize(int32_t, int32_t) {}

bool TqeGPImage::GetEmpty() const
{
    return GetWidth() < 1 || GetHeight() < 1;
}

bool TqeGPImage::GetTransparent() const
{
    return const_cast<TqeGPImage*>(this)->IsAlphaUsed();
}

void TqeGPImage::LoadFromResource(const QString& name)
{
    const std::optional<QByteArray> bytes = FindResource(name);
    if (!bytes)
        throw EReadError(QStringLiteral("Resource %1 not found").arg(name));
    TBytesStream stream(*bytes);
    LoadFromStream(stream);
}

void TqeGPImage::LoadFromStream(TStream& stream)
{
    Dispose();
    FBits.clear();
    FData = ReadGraphicBytes(stream);
    // No bytes leave an empty image rather than raising, and Changed still reports it.
    if (!FData.isEmpty()) {
        TMemoryStream source;
        source.WriteBuffer(FData.constData(), FData.size());
        source.SetPosition(0);
        GpImage* handle = nullptr;
        GPCheckStatus(GP_CALL(GdipLoadImageFromStream)(&source, &handle));
        Adopt(handle);
    }
    Changed(this);
}

void TqeGPImage::SaveToStream(TStream& stream)
{
    // Uses the format Adopt recorded when the image was loaded or made; for an image of an
    // unrecognised format qeGetImageEncoder raises.
    SaveToStreamByCodec(stream, FImageDataFormat);
}

void TqeGPImage::SaveToStreamByCodec(TStream& stream, TqeImageDataFormat format)
{
    if (!FHandle)
        return;
    const QUuid encoder = qeGetImageEncoder(format);
    // Encoded in memory first, so a failing encoder leaves the caller's stream untouched.
    TMemoryStream encoded;
    GPCheckStatus(GP_CALL(GdipSaveImageToStream)(FHandle, &encoded, &encoder, nullptr));
    stream.WriteBuffer(encoded.Memory(), encoded.GetSize());
}

void TqeGPImage::LoadFromBits(int32_t width, int32_t height, const TRGBColors& bits, bool hasAlphaChannel)
{
    Dispose();
    FData.clear();
    // GDI+ makes the bitmap over these pixels without copying them, so they must stay in place
    // while the handle lives. That is why Dispose comes before they are replaced, here as in
    // LoadFromStream.
    FBits = bits;
    // Whatever the fourth byte held is overwritten, as zeros there would make the picture
    // transparent. With alpha, the colours are taken as premultiplied already, which the pixel
    // format below expects.
    if (!hasAlphaChannel)
        for (TRGBQuad& q : FBits)
            q.rgbReserved = 255;
    if (width != 0 && height != 0) {
        // GDI+ gets only a pointer and would read past a short array: 4 x 3 needs exactly 12
        // pixels.
        if (FBits.size() != size_t(width) * size_t(height))
            throw EqeGdipException(InvalidParameter);
        GpBitmap* handle = nullptr;
        GPCheckStatus(GP_CALL(GdipCreateBitmapFromScan0)(width, height, 4 * width, PixelFormat32bppPARGB,
                                                         reinterpret_cast<uint8_t*>(FBits.data()), &handle));
        Adopt(handle);
    }
    Changed(this);
}

void TqeGPImage::SetBitmap(TBitmap* bitmap)
{
    TRGBColors colors;
    // An unreadable bitmap leaves the present image as it was, since nothing has been disposed of
    // yet.
    if (!ReadBitmapPixels(bitmap, colors, true))
        return;
    // Bitmaps of fewer than 32 bits have no alpha to keep, so their pixels are made opaque.
    LoadFromBits(bitmap->GetWidth(), bitmap->GetHeight(), colors, BitmapBitsPerPixel(bitmap) > 31);
}

bool TqeGPImage::LoadFromClipboardFormat()
{
    TBitmap bitmap;
    if (!ClipboardGetBitmap(bitmap))
        return false;
    SetBitmap(&bitmap);
    return true;
}

void TqeGPImage::SaveToClipboardFormat()
{
    TBitmap bitmap(GetWidth(), GetHeight());
    // Transparent parts arrive on the clipboard as white, since the image is blended over this
    // ground.
    bitmap.GetCanvas()->FillSolidRect(GetClientRect(), clWhite);
    Draw(*bitmap.GetCanvas(), GetClientRect());
    ClipboardSetBitmap(bitmap);
}

void TqeGPImage::Assign(TPersistent* source)
{
    if (auto* bitmap = dynamic_cast<TBitmap*>(source))
        SetBitmap(bitmap);
    else if (auto* image = dynamic_cast<TqeGPImage*>(source))
        AssignFromGPImage(image);
    else
        TGraphic::Assign(source);
}

void TqeGPImage::AssignFromGPImage(TqeGPImage* image)
{
    // The way depends on what the other image holds: kept pixels are taken directly, a bitmap
    // format goes through a TBitmap, and an encoded format such as PNG is saved and loaded again,
    // so it stays PNG. The pixels pass true because their alpha was settled when they were first
    // loaded.
    if (image->GetEmpty())
        Clear();
    else if (!image->FBits.empty())
        LoadFromBits(image->GetWidth(), image->GetHeight(), image->FBits, true);
    else if (image->GetImageDataFormat() == qeImageBitmap)
        // Taken as it is: the bitmap encoder would drop its alpha.
        SetBitmap(image->GetAsBitmap().get());
    else {
        TMemoryStream stream;
        image->SaveToStream(stream);
        stream.SetPosition(0);
        LoadFromStream(stream);
    }
}

void TqeGPImage::AssignTo(TPersistent* dest)
{
    if (auto* image = dynamic_cast<TqeGPImage*>(dest))
        image->Assign(this);
    else if (auto* bitmap = dynamic_cast<TBitmap*>(dest))
        bitmap->Assign(GetAsBitmap().get());
    else
        TGraphic::AssignTo(dest);
}

std::unique_ptr<TqeGPImage> TqeGPImage::Clone()
{
    // Constructed through ClassType() rather than as a fixed TqeGPImage, so that a descendant's
    // clone is of the descendant's class.
    auto clone = std::unique_ptr<TqeGPImage>(static_cast<TqeGPImage*>(ClassType()->ConstructWith(typeid(void), nullptr)));
    clone->AssignFromGPImage(this);
    return clone;
}

bool TqeGPImage::Compare(TqeGPImage* image)
{
    // Compares size and decoded pixels, not the format: a PNG and a bitmap with equal pixels are
    // the same. Two empty images of equal size match without reading pixels.
    if (GetWidth() != image->GetWidth() || GetHeight() != image->GetHeight())
        return false;
    if (GetEmpty() || image->GetEmpty())
        return true;
    TRGBColors mine, theirs;
    GetBitmapBits(mine);
    image->GetBitmapBits(theirs);
    return mine == theirs;
}

void TqeGPImage::Clear()
{
    if (!FHandle)
        return;
    Dispose();
    Changed(this);
}

void TqeGPImage::Draw(TCanvas& canvas, const TRect& rect)
{
    StretchDraw(&canvas, rect, 255);
}

void TqeGPImage::StretchDraw(TCanvas* dc, const TRect& dest, uint8_t alpha)
{
    StretchDraw(dc, dest, GetClientRect(), alpha);
}

void TqeGPImage::StretchDraw(TCanvas* dc, const TRect& dest, const TRect& source, uint8_t alpha)
{
    if (FHandle)
        GPPaintOn(dc, dest, [&](TqeGPCanvas& canvas) { canvas.Draw(this, dest, source, alpha); });
}

std::unique_ptr<TBitmap> TqeGPImage::GetAsBitmap()
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf32bit);
    // An empty image gives an empty bitmap rather than null, so callers need not test the pointer.
    if (!FHandle)
        return bitmap;
    TBitmap* made = nullptr;
    GPCheckStatus(GP_CALL(GdipCreateHBITMAPFromBitmap)(FHandle, &made, 0));
    // Takes over the bitmap GDI+ made, so it is freed even if the assignment raises.
    std::unique_ptr<TBitmap> owned(made);
    bitmap->Assign(owned.get());
    return bitmap;
}

void TqeGPImage::GetBitmapBits(TRGBColors& colors)
{
    colors.clear();
    ReadBitmapPixels(GetAsBitmap().get(), colors, true);
}

void TqeGPImage::Resize(int32_t width, int32_t height)
{
    // The new bitmap is made while the old image is still intact, because the old one is the
    // source of the drawing; a failure to create it raises before anything has changed.
    GpBitmap* bitmap = GPCreateBitmap(width, height);
    GpGraphics* graphics = nullptr;
    const GpStatus status = GP_CALL(GdipGetImageGraphicsContext)(bitmap, &graphics);
    if (status == GpStatus::Ok && FHandle) {
        TqeGPCanvas canvas(graphics);
        canvas.Draw(this, Rect(0, 0, width, height));
    }
    if (status != GpStatus::Ok) {
        GP_CALL(GdipDisposeImage)(bitmap);
        GPCheckStatus(status);
    }
    // Saved across Dispose, which resets it, so a resized PNG is still written as PNG by
    // SaveToStream.
    const TqeImageDataFormat format = FImageDataFormat;
    Dispose();
    FHandle = bitmap;
    FImageDataFormat = format;
    Changed(this);
}

std::unique_ptr<TqeGPImage> TqeGPImage::MakeComposition(TqeGPImage* overlay, uint8_t overlayAlpha,
                                                        uint8_t sourceAlpha)
{
    const int32_t width = GetWidth(), height = GetHeight();
    // Alpha is declared present so that the fresh zero pixels stay transparent; otherwise they
    // would be made opaque and black would lie under the drawing.
    auto composition = CreateFromBits(width, height, TRGBColors(size_t(width) * size_t(height)), true);
    if (composition->GetEmpty())
        return composition;
    GpGraphics* graphics = nullptr;
    GPCheckStatus(GP_CALL(GdipGetImageGraphicsContext)(composition->GetHandle(), &graphics));
    TqeGPCanvas canvas(graphics);
    // This image goes first and the overlay above it, stretched to this image's size whatever its
    // own: a 16 x 16 overlay covers all of a 32 x 32 image.
    canvas.Draw(this, GetClientRect(), sourceAlpha);
    if (overlay && !overlay->GetEmpty())
        canvas.Draw(overlay, GetClientRect(), overlay->GetClientRect(), overlayAlpha);
    return composition;
}

void TqeGPImage::Scale(int32_t m, int32_t d)
{
    // Scales both sides by m / d: 100 x 40 with 3 and 2 becomes 150 x 60.
    Resize(MulDiv(GetWidth(), m, d), MulDiv(GetHeight(), m, d));
}

void TqeGPImage::Changed(TObject* sender)
{
    // Dropped before the base class passes the change on, so a listener asking about transparency
    // gets it computed from the new pixels.
    FIsAlphaUsedAssigned = false;
    TGraphic::Changed(sender);
}

void TqePNGImage::SaveToStream(TStream& stream)
{
    // PNG whatever the image was loaded from, unlike the base class, which uses the recorded
    // format.
    SaveToStreamByCodec(stream, qeImagePng);
}

// ------------------------------------------------------------ start and end

void InitializeGDIPlusClasses()
{
    if (!GPCheckAvailable(false))
        return;
    // Runs before the registrations, so a missing encoder raises before these classes are
    // registered.
    GPInitEncoders();
    RegisterClasses({TqePNGImage::ClassInfo(), TqeSmartImage::ClassInfo()});
    TPicture::RegisterFileFormat(QString(), QString(), TqeGPImage::ClassInfo());
}

void FinalizeGDIPlusClasses()
{
    // The streaming and picture registrations stay: this runs at exit too,
    // when those registries may already be gone, and they empty themselves.
    GPShared() = TShared{};
    // Only now: the destructors run above still call GDI+ through GP_CALL, which raises once the
    // entries are cleared.
    GPUnloadLibrary();
}
