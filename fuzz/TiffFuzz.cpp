// TIFF files from outside, read through libtiff: whatever the bytes, the
// reader either returns an image that writes back cleanly or raises one of
// the platform's exceptions; libtiff never prints or ends the program.

#include "platform/graphics/ImageCodecs.h"
#include "platform/rtl/Exceptions.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const TDib image = ReadTiff(bytes);
        WriteTiff(image, image.BitCount() == 32 ? TDibAlpha::Straight : TDibAlpha::Ignored);
    } catch (const Exception&) {
    }
    return 0;
}
