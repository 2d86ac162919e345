/*
 * Turns bitmaps and form fields into the XObject streams that pages paint by name. Write builds
 * the whole object, dictionary and compressed data, into a buffer in memory or in a held temporary
 * file, and SaveXObject later copies that buffer to the output, so Write has to run first. The
 * subclasses supply dictionary lines and raw data; the dictionary is asked for first, because for
 * an image that step may rescale the bitmap the data is then read from.
 */
#include "report/pdf/ppPDFXObject.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Dib.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppUtils.h"
#include "report/pdf/ppPDFAction.h"
#include "report/pdf/ppPDFFont.h"
#include "report/pdf/ppPDFRendererText.h"
#include "report/pdf/ppPDFXRef.h"

#include <algorithm>
#include <cmath>

int32_t TppPDFImageManager::ImageReferenceForName(const QString& aImageName) const
{
    for (auto image = FImages.rbegin(); image != FImages.rend(); ++image)
        if (image->ImageName == aImageName)
            return image->ReferenceNumber;
    // Object numbers start at 1, so 0 cannot be mistaken for an image; ImageExists relies on that.
    return 0;
}

// ---------------------------------------------------------------------------
// TppPDFXObject

TppPDFXObject::TppPDFXObject(TppZLibCompressor& aCompressor)
    : FCompressor(aCompressor), FPDFSettings(std::make_unique<TppPDFSettings>())
{
}

TppPDFXObject::~TppPDFXObject()
{
    // The stream goes before the file it may be reading, since Windows can refuse to delete a file
    // that is still open.
    FBuffer.reset();
    if (FTempFileHold)
        FTempFileHold->Remove();
}

void TppPDFXObject::Write(TStream* aOutputStream, int32_t aReferenceNumber)
{
    // The number and the stream are handed on only here, and DictionaryLines may read the number
    // back, so the base call comes first.
    TppPDFObject::Write(aOutputStream, aReferenceNumber);
    if (FPDFSettings->GetCacheImages()) {
        FBuffer = std::make_unique<TMemoryStream>();
    } else {
        // A name of its own, so that no other image's buffer is touched.
        FTempFileHold = std::make_unique<THeldTempFile>(ppGetTempPath(), QStringLiteral("pdf"));
        FBuffer = FTempFileHold->Open();
    }
    // Two statements in this order: an image may be rescaled by DictionaryLines, and RawData must
    // read the pixels whose width and height were just declared.
    const QByteArray dictionary = DictionaryLines();
    const QByteArray data = FCompressor.Compress(RawData(), FPDFSettings->GetCompressionLevel());
    TppPDFUtils::WriteMem(*FBuffer, StreamText("<< /Type /XObject\r\n" + dictionary, data, Filter()));
}

void TppPDFXObject::SaveXObject()
{
    // The bytes reach the output only now, so the offset for the cross-reference table is taken
    // here and not when Write ran.
    ResetOffset();
    FBuffer->SetPosition(0);
    GetOutputStream()->CopyFrom(*FBuffer, FBuffer->GetSize());
}

// ---------------------------------------------------------------------------
// TppPDFXObjectImage

bool TppPDFXObjectImage::UseJpeg() const
{
    // A mask needs exact one-bit samples, which lossy JPEG cannot carry.
    return GetPDFSettings()->GetUseJPEGCompression() && !Mask;
}

bool TppPDFXObjectImage::GreyBytes() const
{
    // DictionaryLines and RawData both ask this after any rescaling, so the declared colour space
    // and the bytes agree.
    return Bitmap->GetPixelFormat() == pf4bit && GetPDFSettings()->GetScaleImages() && !UseJpeg();
}

void TppPDFXObjectImage::ScaleToPaintedSize()
{
    const int32_t width = TppPDFUtils::PointsToPixels(Width);
    const int32_t height = TppPDFUtils::PointsToPixels(Height);
    // Nothing happens if the painted size is at least the bitmap's on both sides. A 400 x 300
    // bitmap painted at 200 x 400 pixels is still redrawn, because one side shrinks.
    if (width <= 0 || height <= 0 || (width >= Bitmap->GetWidth() && height >= Bitmap->GetHeight()))
        return;
    TBitmap scaled(width, height);
    scaled.SetPixelFormat(pf24bit);
    scaled.GetCanvas()->StretchDraw({0, 0, width, height}, Bitmap);
    // The copy was drawn in 24 bits; a monochrome source gets its flag back so that the dictionary
    // can still declare one bit per pixel.
    if (Bitmap->GetMonochrome())
        scaled.SetMonochrome(true);
    Bitmap->Assign(&scaled);
}

QByteArray TppPDFXObjectImage::Filter() const
{
    // A reader applies filters from left to right: it inflates first and then decodes the JPEG,
    // the reverse of RawData followed by Compress.
    return UseJpeg() ? "[/FlateDecode /DCTDecode]" : "/FlateDecode";
}

QByteArray TppPDFXObjectImage::DictionaryLines()
{
    if (GetPDFSettings()->GetScaleImages() && Stretch)
        ScaleToPaintedSize();
    QByteArray lines = "/Subtype /Image\r\n";
    lines += "/Width " + QByteArray::number(Bitmap->GetWidth()) + "\r\n";
    lines += "/Height " + QByteArray::number(Bitmap->GetHeight()) + "\r\n";
    // Each branch must match the layout RawData produces. With /Decode [0 1] a mask's 0 bits are
    // painted and its 1 bits leave the page alone, so light pixels stay clear.
    if (Mask)
        lines += "/BitsPerComponent 1\r\n/ImageMask true\r\n/Decode [0 1]\r\n";
    else if (Bitmap->GetMonochrome() && !UseJpeg())
        lines += "/ColorSpace /DeviceGray\r\n/BitsPerComponent 1\r\n";
    else if (GreyBytes())
        lines += "/ColorSpace /DeviceGray\r\n/BitsPerComponent 8\r\n";
    else
        lines += "/ColorSpace /DeviceRGB\r\n/BitsPerComponent 8\r\n";
    // The mask must be the very next object added, as numbers are dense: image 7 refers to "8 0
    // R".
    if (Transparent)
        lines += "/Mask " + QByteArray::number(GetReferenceNumber() + 1) + " 0 R\r\n";
    return lines;
}

QByteArray TppPDFXObjectImage::RawData()
{
    const TDib& dib = Bitmap->GetDib();
    const int32_t width = dib.Width();
    const int32_t height = dib.Height();
    // Pixels with an alpha channel are laid on the white paper, as the
    // screen shows them; their colour alone would often be black.
    const TAlphaFormat alphaFormat = Bitmap->GetAlphaFormat();
    auto pixel = [&](int32_t aX, int32_t aY) {
        const uint32_t argb = dib.PixelArgb(aX, aY);
        if (alphaFormat == afIgnored)
            return argb;
        const uint32_t alpha = argb >> 24;
        auto channel = [&](int aShift) {
            const uint32_t value = (argb >> aShift) & 0xFF;
            // Premultiplied channels already contain the alpha factor. A straight value of 100 at
            // alpha 128 gives 100 * 128 / 255 = 50, plus 127 of white = 177. The cap keeps a
            // premultiplied value above its alpha from spilling into the next channel.
            const uint32_t straight = alphaFormat == afPremultiplied ? value : value * alpha / 255;
            return (std::min<uint32_t>(straight + 255 - alpha, 255)) << aShift;
        };
        return 0xFF000000u | channel(16) | channel(8) | channel(0);
    };
    auto grey = [](uint32_t aArgb) {
        // The weights add up to 100, so white stays 255; pure red gives 76 and counts as dark
        // below, pure green gives 150 and counts as light.
        return static_cast<uint8_t>((((aArgb >> 16) & 0xFF) * 30 + ((aArgb >> 8) & 0xFF) * 59 + (aArgb & 0xFF) * 11) /
                                    100);
    };
    if (UseJpeg()) {
        TDib rgb(width, height, 24);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                rgb.SetPixelArgb(x, y, pixel(x, y));
        // The scale is turned round: level 1 passes 100 and level 100 passes 1.
        return WriteJpeg(rgb, 101 - GetPDFSettings()->GetImageCompressionLevel());
    }
    QByteArray data;
    if (Mask || dib.BitCount() == 1) {
        // Light pixels are 1, whatever order the palette keeps its colours in.
        const int32_t rowBytes = (width + 7) / 8;
        // Each row fills whole bytes, so 10 pixels take 2. The zeroed buffer leaves padding and
        // dark pixels at 0, and only light ones are set, leftmost in the highest bit: x = 10 is
        // 0x20 in byte 1.
        data = QByteArray(static_cast<qsizetype>(rowBytes) * height, '\0');
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (grey(pixel(x, y)) >= 128)
                    data[y * rowBytes + x / 8] = static_cast<char>(data[y * rowBytes + x / 8] | (0x80 >> (x % 8)));
        return data;
    }
    const bool greyBytes = GreyBytes();
    data.reserve(static_cast<qsizetype>(width) * height * (greyBytes ? 1 : 3));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t argb = pixel(x, y);
            if (greyBytes) {
                data += static_cast<char>(grey(argb));
                continue;
            }
            data += static_cast<char>((argb >> 16) & 0xFF);
            data += static_cast<char>((argb >> 8) & 0xFF);
            data += static_cast<char>(argb & 0xFF);
        }
    return data;
}

// ---------------------------------------------------------------------------
// TppPDFXObjectForm

TppPDFXObjectForm::TppPDFXObjectForm(const TppDrawText& aDrawText, TppPDFXref& aXref)
    : TppPDFXObject(aXref.GetCompressor()), FDrawText(aDrawText), FPDFXRef(aXref)
{
}

void TppPDFXObjectForm::Write(TStream* aOutputStream, int32_t aReferenceNumber)
{
    TppDrawText field(nullptr);
    // The changes below are made to a copy, so the report's own command keeps its settings.
    field.Assign(const_cast<TppDrawText*>(&FDrawText));
    field.SetFormField(false);
    field.SetHyperlink(QString());
    // The form has its own origin, with a /BBox from 0 0, so the field's place on the page is
    // dropped.
    field.SetLeft(0);
    field.SetTop(0);
    TMemoryStream content;
    TppPDFRendererText renderer;
    renderer.SetReferences(&content, GetPDFSettings(), &FPDFXRef, Height);
    const QString check = TppPDFActionForm::CheckCharacter(field.GetFormFieldType());
    if (!check.isEmpty()) {
        field.GetFont()->SetName(QStringLiteral("ZapfDingbats"));
        field.SetAlignment(taCenter);
        // The off state is drawn with empty text, so its appearance carries no mark.
        field.SetText(State ? check : QString());
        renderer.GetPDFCanvas().AddType1Font(QStringLiteral("ZapfDingbats"));
    }
    renderer.SetDrawCommand(&field);
    renderer.RenderToPDF();
    FAppearance = "/Tx BMC\r\n" + QByteArray(static_cast<const char*>(content.Memory()), content.GetSize()) + "EMC\r\n";
    // FAppearance must be complete by now: the base Write fetches it through RawData.
    TppPDFXObject::Write(aOutputStream, aReferenceNumber);
}

QByteArray TppPDFXObjectForm::DictionaryLines()
{
    QByteArray lines = "/Subtype /Form\r\n/BBox[0 0 " + TppPDFUtils::FormatValue(Width) + ' ' +
                       TppPDFUtils::FormatValue(Height) + "]\r\n/Resources <<\r\n/ProcSet[/PDF/Text]\r\n/Font <<\r\n";
    // Lists the document's fonts known at this moment, not just the field's own, which is why the
    // text is rendered before the dictionary is built.
    const TppPDFFontManager& fonts = FPDFXRef.GetPDFFontManager();
    for (int32_t i = 0; i < fonts.GetPDFFontCount(); ++i) {
        const TppPDFFont& font = fonts.GetPDFFontForIndex(i);
        lines += '/' + TppPDFUtils::AnsiBytes(font.GetResourceName()) + ' ' + QByteArray::number(font.GetReferenceNumber()) +
                 " 0 R\r\n";
    }
    return lines + ">>\r\n>>\r\n";
}
