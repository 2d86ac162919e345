// Bitmap files and packed DIBs from outside: whatever the bytes, the readers
// either return a bitmap that converts and writes back cleanly or raise one
// of the platform's exceptions.

#include <cstddef>
#include <cstdint>

#include "platform/graphics/BmpCodec.h"
#include "platform/rtl/Exceptions.h"

namespace {

void Exercise(const TDib& dib)
{
    dib.ToQImage(TDibAlpha::Straight);
    WriteBmp(dib);
}

}  // namespace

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
