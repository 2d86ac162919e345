// Bitmap data from form streams, plain or QKBM: whatever the bytes, reading
// them gives a picture (which then writes back in both forms) or one of the
// platform's exceptions; never a crash, an over-read or an unbounded
// allocation.

#include "lookandfeel/qaGraphics.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

// Writing runs the same code at any size; huge pictures only slow the search.
constexpr int64_t ExercisedPixels = int64_t(1) << 16;

template <class TBitmapClass> void Read(const QByteArray& bytes)
{
    TBytesStream stream(bytes);
    TBitmapClass bitmap;
    bitmap.ReadData(stream);
    if (int64_t(bitmap.GetWidth()) * bitmap.GetHeight() > ExercisedPixels)
        return;
    TBytesStream plain;
    bitmap.WriteData(plain);
    bitmap.SetCompressData(true);
    TBytesStream compressed;
    bitmap.WriteData(compressed);
    compressed.SetPosition(0);
    TBitmapClass again;
    again.ReadData(compressed);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (auto read : {Read<TqaBitmap>, Read<TqaBitmap32>}) {
        try {
            read(bytes);
        } catch (const Exception&) {
        }
    }
    try {
        QkbmDecompress(bytes);
    } catch (const Exception&) {
    }
    return 0;
}
