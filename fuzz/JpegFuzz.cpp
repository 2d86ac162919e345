// JPEG files from outside: whatever the bytes, the reader either returns an
// image or raises one of the platform's exceptions, with the decoding
// options that take other paths through libjpeg too.

#include "platform/graphics/ImageCodecs.h"
#include "platform/rtl/Exceptions.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const TJpegReadOptions options[] = {{}, {true, jpBestSpeed, jsQuarter}};
    for (const TJpegReadOptions& option : options) {
        try {
            ReadJpeg(bytes, option);
        } catch (const Exception&) {
        }
    }
    return 0;
}
