#pragma once
// The GDI+ canvas and image classes. Without GDI+ they are not registered
// with the streaming or the picture formats, and creating a canvas raises
// EqeGdipException. The format mapping and the encoder choice work without
// GDI+.

#include "lookandfeel/qeGDIPlusAPI.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphics.h"

#include <functional>
#include <memory>
#include <vector>

VELMIRA_ENUM(TqeImageDataFormat, uint8_t, qeImageUnknown, qeImageBitmap, qeImageJpeg, qeImagePng, qeImageTiff,
             qeImageGif)

// The raw-format identifiers GDI+ gives its images.
QUuid GPRawFormatMemoryBmp();
QUuid GPRawFormatBmp();
QUuid GPRawFormatEmf();
QUuid GPRawFormatWmf();
QUuid GPRawFormatJpeg();
QUuid GPRawFormatPng();
QUuid GPRawFormatGif();
QUuid GPRawFormatTiff();
QUuid GPRawFormatIcon();

// BMP, memory bitmap, EMF, WMF and icon are bitmaps; JPEG, PNG, TIFF and GIF
// their own; anything else unknown.
TqeImageDataFormat GPImageFormatFromRawFormat(const QUuid& formatID);
// The encoders of the five formats looked up (status checked), once.
void GPInitEncoders();
// The encoder class of a format (empty until GDI+ initialised the encoders);
// EqeException "qeGetImageEncoder fails" for qeImageUnknown.
QUuid qeGetImageEncoder(TqeImageDataFormat format);

struct TqeGPPaintCanvasState {
    GpGraphics* Handle = nullptr;
    std::unique_ptr<TBitmap> Buffer;
    TRect DrawRect;
    TCanvas* DC = nullptr;
};

class TqeGPImage;

// A drawing surface over a GDI+ graphics: filled shapes and outlines with
// their own alpha, and images. clNone leaves the fill or the outline out.
class TqeGPCanvas : public TqeGPBase {
    VELMIRA_CLASS(TqeGPCanvas, TqeGPBase)

public:
    // No graphics yet (paint canvases make theirs when painting begins).
    TqeGPCanvas() = default;
    // Wraps the graphics, which the canvas then deletes.
    explicit TqeGPCanvas(GpGraphics* handle);
    // A new graphics on the device context.
    explicit TqeGPCanvas(TCanvas* dc);
    ~TqeGPCanvas() override;

    GpGraphics* GetHandle() const { return FHandle; }
    void Clear(TColor color);
    void Draw(TqeGPImage* image, const TRect& r, uint8_t alpha = 255);
    void Draw(TqeGPImage* image, const TRect& destRect, const TRect& sourceRect, uint8_t alpha = 255);
    void DrawBitmap(TBitmap* bitmap, const TRect& r, uint8_t alpha = 255);
    void Rectangle(const TRect& r, TColor penColor, TColor brushColor, float penWidth = 1, TPenStyle penStyle = psSolid,
                   uint8_t penAlpha = 255, uint8_t brushAlpha = 255);
    void Ellipse(const TRect& r, TColor penColor, TColor brushColor, float penWidth = 1, TPenStyle penStyle = psSolid,
                 uint8_t penAlpha = 255, uint8_t brushAlpha = 255);
    void Pie(const TRect& r, float startAngle, float sweepAngle, TColor penColor, TColor brushColor, float penWidth = 1,
             TPenStyle penStyle = psSolid, uint8_t penAlpha = 255, uint8_t brushAlpha = 255);
    void Polygon(const std::vector<TPoint>& points, TColor penColor, TColor brushColor, float penWidth = 1,
                 TPenStyle penStyle = psSolid, uint8_t penAlpha = 255, uint8_t brushAlpha = 255);
    void Polyline(const std::vector<TPoint>& points, TColor penColor, float penWidth = 1, TPenStyle penStyle = psSolid,
                  uint8_t penAlpha = 255);
    void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor penColor, float penWidth = 1,
              TPenStyle penStyle = psSolid, uint8_t penAlpha = 255);
    void RoundRect(const TRect& r, TColor penColor, TColor brushColor, int32_t radiusX, int32_t radiusY,
                   float penWidth = 1, uint8_t penAlpha = 255, uint8_t brushAlpha = 255);
    TCanvas* GetHDC();
    void ReleaseHDC(TCanvas* dc);
    InterpolationMode GetInterpolationMode() const;
    void SetInterpolationMode(InterpolationMode value);
    SmoothingMode GetSmoothingMode() const;
    void SetSmoothingMode(SmoothingMode value);

protected:
    void SetHandle(GpGraphics* handle, bool owned);
    void DeleteHandle();

private:
    // Fill first (unless brushColor is clNone), then the outline (unless
    // penColor is clNone).
    void Shape(TColor penColor, TColor brushColor, float penWidth, TPenStyle penStyle, uint8_t penAlpha,
               uint8_t brushAlpha, const std::function<GpStatus(GpBrush*)>& fill,
               const std::function<GpStatus(GpPen*)>& outline);

    GpGraphics* FHandle = nullptr;
    bool FOwned = true;
};

class TqeGPGraphics : public TqeGPCanvas {
    VELMIRA_CLASS(TqeGPGraphics, TqeGPCanvas)

public:
    using TqeGPCanvas::TqeGPCanvas;
};

// Paints into a device context, through a buffer one pixel larger than the
// rectangle where the device needs one.
class TqeGPCustomPaintCanvas : public TqeGPGraphics {
    VELMIRA_CLASS(TqeGPCustomPaintCanvas, TqeGPGraphics)

public:
    TqeGPCustomPaintCanvas() = default;
    ~TqeGPCustomPaintCanvas() override;
    void BeginPaint(TCanvas* dc, const TRect& r);
    void BeginPaint(GpGraphics* handle);
    void EndPaint();
    TBitmap* GetBuffer() const { return FBuffer.get(); }

protected:
    virtual void SaveState() {}
    virtual void RestoreState() {}
    TqeGPPaintCanvasState TakeState();
    void PutState(TqeGPPaintCanvasState state);

private:
    std::unique_ptr<TBitmap> FBuffer;
    TRect FDrawRect;
    TCanvas* FDrawDC = nullptr;
};

// Keeps the states of the paintings it is in, so that painting nests.
class TqeGPPaintCanvas : public TqeGPCustomPaintCanvas {
    VELMIRA_CLASS(TqeGPPaintCanvas, TqeGPCustomPaintCanvas)

public:
    int32_t GetCounter() const { return static_cast<int32_t>(FSavedStates.size()); }

protected:
    void SaveState() override;
    void RestoreState() override;

private:
    std::vector<TqeGPPaintCanvasState> FSavedStates;
};

// The constant-alpha image attributes: the colour matrix scales alpha.
class TqeGPAlphaBlendAttributes : public TqeGPBase {
    VELMIRA_CLASS(TqeGPAlphaBlendAttributes, TqeGPBase)

public:
    TqeGPAlphaBlendAttributes();
    ~TqeGPAlphaBlendAttributes() override;
    uint8_t GetAlpha() const { return FAlpha; }
    void SetAlpha(uint8_t value);
    GpImageAttributes* GetHandle() const { return FHandle; }
    const ColorMatrix& GetColorMatrix() const { return FColorMatrix; }

private:
    uint8_t FAlpha = 255;
    ColorMatrix FColorMatrix{};
    GpImageAttributes* FHandle = nullptr;
};

// A picture that holds any image GDI+ decodes and draws it with alpha. It
// keeps the source it was made from (pixels or encoded bytes) as long as the
// GDI+ image lives, because GDI+ reads from it.
class TqeGPImage : public TGraphic {
    VELMIRA_CLASS(TqeGPImage, TGraphic)

public:
    TqeGPImage();
    ~TqeGPImage() override;
    static std::unique_ptr<TqeGPImage> CreateFromBitmap(TBitmap* bitmap);
    static std::unique_ptr<TqeGPImage> CreateFromBits(int32_t width, int32_t height, const TRGBColors& bits,
                                                      bool hasAlphaChannel);

    GpImage* GetHandle() const { return FHandle; }
    TqeImageDataFormat GetImageDataFormat() const { return FImageDataFormat; }
    TRect GetClientRect() const { return Rect(0, 0, GetWidth(), GetHeight()); }
    // Some pixel's alpha is not 255 (kept until the next change).
    bool IsAlphaUsed();

    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    // The size follows the picture: setting it does nothing.
    void SetSize(int32_t width, int32_t height) override;
    bool GetEmpty() const override;
    bool GetTransparent() const override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    // The picture registered under the name (the program's resources);
    // EReadError naming it when there is none.
    void LoadFromResource(const QString& name);
    void SaveToStreamByCodec(TStream& stream, TqeImageDataFormat format);
    void LoadFromBits(int32_t width, int32_t height, const TRGBColors& bits, bool hasAlphaChannel);
    void SetBitmap(TBitmap* bitmap);
    void Assign(TPersistent* source) override;
    virtual void AssignFromGPImage(TqeGPImage* image);
    std::unique_ptr<TqeGPImage> Clone();
    bool Compare(TqeGPImage* image);
    void Clear();
    void Draw(TCanvas& canvas, const TRect& rect) override;
    void StretchDraw(TCanvas* dc, const TRect& dest, uint8_t alpha = 255);
    void StretchDraw(TCanvas* dc, const TRect& dest, const TRect& source, uint8_t alpha = 255);
    // The clipboard's image through a 32-bit bitmap, alpha kept; false,
    // nothing changed, when the clipboard holds no image.
    bool LoadFromClipboardFormat();
    // The picture drawn on white goes to the clipboard as an image.
    void SaveToClipboardFormat();
    // A new 32-bit bitmap of the picture over black; the caller owns it.
    std::unique_ptr<TBitmap> GetAsBitmap();
    void GetBitmapBits(TRGBColors& colors);
    void Resize(int32_t width, int32_t height);
    void Scale(int32_t m, int32_t d);
    // A new image of this one's size, transparent where nothing is drawn:
    // this image with sourceAlpha, then the overlay stretched over it with
    // overlayAlpha. The caller owns it.
    std::unique_ptr<TqeGPImage> MakeComposition(TqeGPImage* overlay, uint8_t overlayAlpha,
                                                uint8_t sourceAlpha = 255);
    void Changed(TObject* sender) override;

protected:
    void AssignTo(TPersistent* dest) override;

private:
    void Dispose();
    void Adopt(GpImage* handle);

    GpImage* FHandle = nullptr;
    TRGBColors FBits;
    QByteArray FData;
    TqeImageDataFormat FImageDataFormat = qeImageUnknown;
    bool FIsAlphaUsed = false;
    bool FIsAlphaUsedAssigned = false;
};

// Always written as PNG.
class TqePNGImage : public TqeGPImage {
    VELMIRA_CLASS(TqePNGImage, TqeGPImage)

public:
    void SaveToStream(TStream& stream) override;
};

class TqeSmartImage : public TqeGPImage {
    VELMIRA_CLASS(TqeSmartImage, TqeGPImage)
};

// The pen of that colour, alpha, width and style; the caller deletes it.
GpPen* GPCreatePen(TColor color, TPenStyle style, uint8_t alpha, float width);
// The device has fewer than 17 bits per pixel, is a raster printer or has a palette.
bool GPDoubleBufferRequired(TCanvas* dc);
bool GPIsRectVisible(GpGraphics* graphics, const TRect& r);
// The source of the image into the destination with the alpha (see the
// unit's rules for enlarging and for alpha 255).
void GPDrawImage(GpGraphics* graphics, const TRect& dest, const TRect& source, uint8_t alpha, TqeGPImage* image);
// A paint canvas that has begun painting on dc in r; GPEndPaint paints and frees it.
std::unique_ptr<TqeGPCustomPaintCanvas> GPBeginPaint(TCanvas* dc, const TRect& r);
void GPEndPaint(std::unique_ptr<TqeGPCustomPaintCanvas>& canvas);
// Paints on dc in r through the shared paint canvas (nesting as it does).
void GPPaintOn(TCanvas* dc, const TRect& r, const std::function<void(TqeGPCanvas& canvas)>& paint);
// The shared objects, made on first use.
TqeGPPaintCanvas* GPPaintCanvas();
TqeGPAlphaBlendAttributes* GPAlphaBlendAttributes();

// Registers the GDI+ picture classes when GDI+ is available; the
// finalisation frees the shared objects and shuts GDI+ down.
void InitializeGDIPlusClasses();
void FinalizeGDIPlusClasses();
