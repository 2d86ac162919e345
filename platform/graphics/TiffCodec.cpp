#include "platform/graphics/TiffCodec.h"

#include "platform/graphics/Dib.h"
#include "platform/rtl/Exceptions.h"

#include <QImage>

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

const QString TiffKind = QStringLiteral("TIFF");

// Errors that libtiff raises where no file is open yet would go to its
// process-wide handlers, which print to the error output: those say
// nothing, and every file opened here has handlers of its own.
void SilenceLibtiff()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

// The bytes libtiff reads or writes, in memory, and the first error it
// reported on them.
class TTiffMemory {
public:
    explicit TTiffMemory(QByteArray bytes = {}) : FBytes(std::move(bytes)) {}

    // libtiff on these bytes, with mode "r" or "w..."; EInvalidGraphic when
    // it cannot start.
    std::unique_ptr<TIFF, void (*)(TIFF*)> Open(const char* mode)
    {
        SilenceLibtiff();
        const std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                                 TIFFOpenOptionsFree);
        // No single buffer beyond the largest bitmap we would make.
        TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(TDib::MaxBitsSize));
        TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Error, this);
        TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Warning, this);
        TIFF* tiff = TIFFClientOpenExt(Name, mode, this, Read, Write, Seek, Close, Size, Map, Unmap,
                                       options.get());
        if (!tiff)
            Fail();
        return {tiff, TIFFClose};
    }

    const QByteArray& Bytes() const { return FBytes; }
    bool Failed() const { return !FError.isEmpty(); }
    const QString& ErrorText() const { return FError; }
    // EInvalidGraphic with the first error libtiff reported.
    [[noreturn]] void Fail(const QString& what = {}) const
    {
        RaiseInvalidGraphic(TiffKind, !FError.isEmpty() ? FError : !what.isEmpty() ? what : QStringLiteral("dados inválidos"));
    }

private:
    // Far beyond any file, near enough to zero that sums stay in range.
    static constexpr int64_t MaxPosition = int64_t(1) << 48;

    static TTiffMemory& Of(thandle_t handle) { return *static_cast<TTiffMemory*>(handle); }

    static tmsize_t Read(thandle_t handle, void* buffer, tmsize_t size)
    {
        TTiffMemory& m = Of(handle);
        const qsizetype count = std::clamp<qsizetype>(m.FBytes.size() - m.FPosition, 0, size);
        std::memcpy(buffer, m.FBytes.constData() + m.FPosition, size_t(count));
        m.FPosition += count;
        return count;
    }
    static tmsize_t Write(thandle_t handle, void* buffer, tmsize_t size)
    {
        TTiffMemory& m = Of(handle);
        if (m.FPosition + size > m.FBytes.size())
            m.FBytes.resize(m.FPosition + size);
        std::memcpy(m.FBytes.data() + m.FPosition, buffer, size_t(size));
        m.FPosition += size;
        return size;
    }
    static toff_t Seek(thandle_t handle, toff_t offset, int whence)
    {
        TTiffMemory& m = Of(handle);
        const int64_t base = whence == SEEK_CUR ? m.FPosition : whence == SEEK_END ? m.FBytes.size() : 0;
        int64_t position = 0;
        if (__builtin_add_overflow(base, int64_t(offset), &position) || position < 0 || position > MaxPosition)
            return toff_t(-1);
        m.FPosition = qsizetype(position);
        return toff_t(position);
    }
    static int Close(thandle_t) { return 0; }
    static toff_t Size(thandle_t handle) { return toff_t(Of(handle).FBytes.size()); }
    // Reading takes the bytes where they are; libtiff never writes to them.
    static int Map(thandle_t handle, void** base, toff_t* size)
    {
        TTiffMemory& m = Of(handle);
        *base = const_cast<char*>(m.FBytes.constData());
        *size = toff_t(m.FBytes.size());
        return 1;
    }
    static void Unmap(thandle_t, void*, toff_t) {}

    // The first error is kept. A warning of an input error is one too:
    // libtiff goes on without the field the file's end cut off (a palette
    // image without its palette reads as grey), and a file cut short is an
    // error to us.
    static int Error(TIFF*, void* user, const char* module, const char* format, va_list arguments)
    {
        static_cast<TTiffMemory*>(user)->Record(module, Text(format, arguments));
        return 1;
    }
    static int Warning(TIFF*, void* user, const char* module, const char* format, va_list arguments)
    {
        const QString text = Text(format, arguments);
        if (text.contains(QLatin1String("IO error")))
            static_cast<TTiffMemory*>(user)->Record(module, text);
        return 1;
    }
    static QString Text(const char* format, va_list arguments)
    {
        char text[512];
        std::vsnprintf(text, sizeof text, format, arguments);
        return QString::fromUtf8(text);
    }
    void Record(const char* module, const QString& text)
    {
        if (!FError.isEmpty())
            return;
        // The file's name, which libtiff puts first in some messages, says nothing here.
        const bool named = module && *module && std::strcmp(module, Name) != 0;
        FError = named ? QStringLiteral("%1: %2").arg(QString::fromUtf8(module), text) : text;
    }

    static constexpr const char* Name = "TIFF";
    QByteArray FBytes;
    qsizetype FPosition = 0;
    QString FError;
};

// libtiff's RGBA reader premultiplies unassociated alpha, which loses the
// colour of faint pixels; told the alpha is associated, it hands the samples
// over as they are. Answers whether the file's alpha really is associated.
bool TakeAlphaAsStored(TIFF* tiff)
{
    uint16_t count = 0;
    uint16_t* kinds = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds) || count == 0)
        return false;
    if (kinds[0] != EXTRASAMPLE_UNASSALPHA)
        return kinds[0] == EXTRASAMPLE_ASSOCALPHA;
    std::vector<uint16_t> stored(kinds, kinds + count);
    stored[0] = EXTRASAMPLE_ASSOCALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, count, stored.data());
    return false;
}

// The kinds libtiff's reader refuses, in the program's words; empty for any
// other refusal, whose reason libtiff gives.
QString RefusedKind(TIFF* tiff)
{
    uint16_t format = SAMPLEFORMAT_UINT, photometric = 0, inkSet = INKSET_CMYK;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inkSet);
    if (format == SAMPLEFORMAT_IEEEFP)
        return QStringLiteral("imagens de amostras em ponto flutuante não são lidas");
    if (photometric == PHOTOMETRIC_ICCLAB || photometric == PHOTOMETRIC_ITULAB)
        return QStringLiteral("imagens em cores Lab ICC ou ITU não são lidas");
    if (photometric == PHOTOMETRIC_SEPARATED && inkSet != INKSET_CMYK)
        return QStringLiteral("imagens em tintas que não sejam as quatro do CMYK não são lidas");
    return {};
}

// libtiff's pixels are red, green, blue, alpha bytes; a bitmap's blue,
// green, red, alpha, with straight alpha.
void ToBgra(TDib& image, bool premultiplied)
{
    uint8_t* p = image.Bits();
    for (size_t pixel = size_t(image.Width()) * size_t(image.Height()); pixel-- > 0; p += 4) {
        std::swap(p[0], p[2]);
        const uint32_t alpha = p[3];
        if (premultiplied && alpha > 0 && alpha < 255)
            for (int channel = 0; channel < 3; ++channel)
                p[channel] = uint8_t(std::min<uint32_t>((p[channel] * 255 + alpha / 2) / alpha, 255));
    }
}

} // namespace

TDib ReadTiff(const QByteArray& data)
{
    TTiffMemory memory(data);
    const auto tiff = memory.Open("r");
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    CheckImageDimensions(TiffKind, width, height);
    const bool premultiplied = TakeAlphaAsStored(tiff.get());
    char message[1024] = {};
    TIFFRGBAImage reader{};
    if (!TIFFRGBAImageOK(tiff.get(), message) || !TIFFRGBAImageBegin(&reader, tiff.get(), 1, message)) {
        const QString kind = RefusedKind(tiff.get());
        memory.Fail(kind.isEmpty() ? QString::fromUtf8(message) : kind);
    }
    reader.req_orientation = ORIENTATION_TOPLEFT;
    TDib image(int32_t(width), int32_t(height), 32);
    const int read = TIFFRGBAImageGet(&reader, reinterpret_cast<uint32_t*>(image.Bits()), width, height);
    TIFFRGBAImageEnd(&reader);
    if (!read || memory.Failed())
        memory.Fail();
    ToBgra(image, premultiplied);
    image.DropOpaqueAlpha();
    return image;
}

QByteArray WriteTiff(const TDib& image, TDibAlpha alpha)
{
    if (image.Empty())
        throw EInvalidGraphicOperation(QStringLiteral("WriteTiff: imagem vazia"));
    const bool withAlpha = alpha != TDibAlpha::Ignored;
    const QImage source =
        ConvertedImage(image.ToQImage(alpha), withAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    TTiffMemory memory;
    {
        const auto tiff = memory.Open("wl");
        TIFF* t = tiff.get();
        const auto dpi = [](int perMeter) { return perMeter > 0 ? double((perMeter * 254 + 5000) / 10000) : 96.0; };
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(source.width()));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(source.height()));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(withAlpha ? 4 : 3));
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // Strips of some kilobytes, so a reader needs no buffer of the image's size.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
        TIFFSetField(t, TIFFTAG_XRESOLUTION, dpi(source.dotsPerMeterX()));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, dpi(source.dotsPerMeterY()));
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        if (withAlpha) {
            const uint16_t unassociated = EXTRASAMPLE_UNASSALPHA;
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(1), &unassociated);
        }
        for (int y = 0; y < source.height(); ++y)
            if (TIFFWriteScanline(t, const_cast<uchar*>(source.constScanLine(y)), uint32_t(y), 0) < 0)
                break;
    }
    if (memory.Failed())
        throw EInvalidGraphicOperation(QStringLiteral("WriteTiff: ") + memory.ErrorText());
    return memory.Bytes();
}
