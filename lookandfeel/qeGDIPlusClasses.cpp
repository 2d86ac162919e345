#include "lookandfeel/qeGDIPlusClasses.h"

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

QUuid qeGetImageEncoder(TqeImageDataFormat format)
{
    if (format == qeImageUnknown)
        throw EqeException(QStringLiteral("qeGetImageEncoder fails"));
    // The encoders are looked up when GDI+ starts; without it none is known.
    return QUuid();
}

VELMIRA_CLASS_INFO(TqeGPCanvas, table) {}
VELMIRA_CLASS_INFO(TqeGPGraphics, table) {}
VELMIRA_CLASS_INFO(TqeGPCustomPaintCanvas, table) {}
VELMIRA_CLASS_INFO(TqeGPPaintCanvas, table) {}
VELMIRA_CLASS_INFO(TqeGPAlphaBlendAttributes, table) {}

void InitializeGDIPlusClasses()
{
    // With GDI+ the picture classes would be registered here; without it
    // (always, on this platform) nothing is.
    GPCheckAvailable(false);
}
