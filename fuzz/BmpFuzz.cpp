// Bitmap files and packed DIBs from outside: whatever the bytes, the readers
// either return a bitmap that converts and writes back cleanly or raise one
// of the platform's exceptions.

#include "platform/graphics/BmpCodec.h"
#include "platform/rtl/Exceptions.h"

#include <cstddef>
#include <cstdint>

namespace {

// Conversion runs the same code at any size; huge bitmaps (which a few RLE
// bytes can declare) would only slow the search down.
constexpr int64_t ExercisedPixels = int64_t(1) << 22;

void Exercise(const TDib& dib)
{
    if (int64_t(dib.Width()) * dib.Height() > ExercisedPixels)
        return;
    dib.ToQImage(TDibAlpha::Straight);
    WriteBmp(dib);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        Exercise(ReadBmp(data, size));
    } catch (const Exception&) {
    }
    // The same bytes past a file header are a packed DIB.
    constexpr size_t fileHeaderSize = 14;
    if (size > fileHeaderSize) {
        try {
            Exercise(TDib::FromPacked(data + fileHeaderSize, size - fileHeaderSize));
        } catch (const Exception&) {
        }
    }
    return 0;
}
