#pragma once
// The compressed image formats: JPEG through libjpeg, PNG through Qt, GIF
// through giflib, TIFF through libtiff (TiffCodec), and icons through
// IcoCodec. Each has a pair of free functions working on TDib
// (for the units that need the bytes alone) and a graphic class for pictures.
//
// Decoded pixels are 24-bit when opaque, 8-bit grey for grey JPEG output and
// 32-bit with straight alpha when the image has transparency. Every reader
// raises EInvalidGraphic ("JPEG inválido: ...") for malformed or truncated
// data and EOutOfResources for images beyond TDib's limits. A decoded
// picture is held once: readers fill their bitmap in place and move it out.

#include "platform/graphics/Dib.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/TiffCodec.h"

#include <QByteArray>
#include <QRgb>
#include <cstdint>
#include <vector>

VELMIRA_ENUM(TWICImageFormat, uint8_t, wifBmp, wifPng, wifJpeg, wifGif, wifTiff, wifWMPhoto, wifOther)
VELMIRA_ENUM(TJPEGPerformance, uint8_t, jpBestQuality, jpBestSpeed)
VELMIRA_ENUM(TJPEGScale, uint8_t, jsFullSize, jsHalf, jsQuarter, jsEighth)

// The format the first bytes of a file announce; wifOther when none of
// BMP, PNG, JPEG, GIF or TIFF.
TWICImageFormat DetectImageFormat(const QByteArray& head);

struct TJpegReadOptions {
    bool Grayscale = false;
    TJPEGPerformance Performance = jpBestQuality;
    TJPEGScale Scale = jsFullSize;
};
// Baseline and progressive JPEG in grey, YCbCr, RGB, CMYK or YCCK.
TDib ReadJpeg(const QByteArray& data, const TJpegReadOptions& options = {});
// Quality 1..100; alpha is ignored.
QByteArray WriteJpeg(const TDib& image, int quality = 90, bool grayscale = false);

TDib ReadPng(const QByteArray& data);
QByteArray WritePng(const TDib& image, TDibAlpha alpha);

// The first frame, placed on the logical screen; pixels of the transparent
// index and the screen outside the frame are transparent.
TDib ReadGif(const QByteArray& data);
// Images of up to 256 colours keep them exactly (one index is kept for
// transparency when pixels are less than half opaque); others get a palette
// cut down from their own colours (median cut). With a palette given, each
// colour becomes the nearest of it.
QByteArray WriteGif(const TDib& image, TDibAlpha alpha, const std::vector<QRgb>& palette = {});

// A one-image icon file with a 32-bit image of up to 256 x 256 pixels.
QByteArray WriteIco(const TDib& image, TDibAlpha alpha);

// The common ground of the image formats: the file's bytes as loaded (or as
// last encoded) and the decoded pixels. Saving writes the loaded bytes
// unchanged; after an assignment from a bitmap it encodes the pixels.
class TRasterImage : public TGraphic {
    VELMIRA_CLASS(TRasterImage, TGraphic)

public:
    int32_t GetWidth() const override { return FImage.Width(); }
    int32_t GetHeight() const override { return FImage.Height(); }
    bool GetEmpty() const override { return FImage.Empty(); }
    // Images with an alpha channel are drawn transparent.
    bool GetTransparent() const override { return FImage.BitCount() == 32; }

    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    // From an image of the same class, a bitmap (its pixels), or null (empty).
    void Assign(TPersistent* source) override;
    void Draw(TCanvas& canvas, const TRect& rect) override;

    const TDib& GetImage() const { return FImage; }
    // The encoded bytes that SaveToStream writes.
    QByteArray GetData();

protected:
    // Gives a bitmap the pixels: pf24bit, pf8bit or pf32bit with afDefined.
    void AssignTo(TPersistent* dest) override;
    virtual TDib Decode(const QByteArray& data) = 0;
    virtual QByteArray Encode(const TDib& image) const = 0;
    // Decodes the loaded bytes again, after a change of the decoding options.
    void Redecode();
    // Forgets the encoded bytes, so the next save encodes the pixels.
    void DropData() { FData.clear(); }
    void LoadFromBytes(const QByteArray& data);
    // New pixels, to be encoded when next saved.
    void SetImage(TDib image);

private:
    QByteArray FData;
    TDib FImage;
};

class TJPEGImage : public TRasterImage {
    VELMIRA_CLASS(TJPEGImage, TRasterImage)

public:
    TJPEGImage() = default;

    int GetCompressionQuality() const { return FCompressionQuality; }
    // 1..100; EInvalidGraphicOperation outside. Used when the image is
    // next compressed.
    void SetCompressionQuality(int value);
    // Decodes in grey, and compresses in grey.
    bool GetGrayscale() const { return FReadOptions.Grayscale; }
    void SetGrayscale(bool value);
    TJPEGPerformance GetPerformance() const { return FReadOptions.Performance; }
    void SetPerformance(TJPEGPerformance value);
    // Decodes at a half, a quarter or an eighth of the size.
    TJPEGScale GetScale() const { return FReadOptions.Scale; }
    void SetScale(TJPEGScale value);
    // Compresses the pixels again with the current quality.
    void Compress();

    // A 32-bit length, then the JPEG file.
    void ReadData(TStream& stream) override;
    void WriteData(TStream& stream) override;

protected:
    TDib Decode(const QByteArray& data) override;
    QByteArray Encode(const TDib& image) const override;

private:
    int FCompressionQuality = 90;
    TJpegReadOptions FReadOptions;
};

class TPngImage : public TRasterImage {
    VELMIRA_CLASS(TPngImage, TRasterImage)

public:
    TPngImage() = default;

protected:
    TDib Decode(const QByteArray& data) override;
    QByteArray Encode(const TDib& image) const override;
};

class TGIFImage : public TRasterImage {
    VELMIRA_CLASS(TGIFImage, TRasterImage)

public:
    TGIFImage() = default;

protected:
    TDib Decode(const QByteArray& data) override;
    QByteArray Encode(const TDib& image) const override;
};

// An icon file with its images; the one shown is the best for the size
// asked for (32 x 32 until SetSize asks for another), scaled to that size
// when the file has no image of it.
class TIcon : public TRasterImage {
    VELMIRA_CLASS(TIcon, TRasterImage)

public:
    TIcon() = default;

    void SetSize(int32_t width, int32_t height) override;
    // Icons are always drawn transparent.
    bool GetTransparent() const override { return true; }

protected:
    TDib Decode(const QByteArray& data) override;
    QByteArray Encode(const TDib& image) const override;

private:
    int32_t FRequestedWidth = 0;
    int32_t FRequestedHeight = 0;
};

// The imaging component's image: reads BMP, PNG, JPEG, GIF and TIFF, and
// writes the format of ImageFormat.
class TWICImage : public TRasterImage {
    VELMIRA_CLASS(TWICImage, TRasterImage)

public:
    TWICImage() = default;

    TWICImageFormat GetImageFormat() const { return FImageFormat; }
    // The format the next save encodes; EInvalidGraphicOperation for
    // wifWMPhoto and wifOther.
    void SetImageFormat(TWICImageFormat value);

protected:
    TDib Decode(const QByteArray& data) override;
    QByteArray Encode(const TDib& image) const override;

private:
    TWICImageFormat FImageFormat = wifBmp;
};
