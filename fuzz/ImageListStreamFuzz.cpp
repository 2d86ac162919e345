// The legacy "Bitmap" property of image lists from form streams: whatever
// the bytes, reading them gives a list whose stored images match its
// images, or one of the platform's exceptions; never a crash, an over-read
// or an unbounded allocation.

#include "lookandfeel/qaGraphics.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class TFuzzedList : public TqaImageList {
public:
    using TqaImageList::TqaImageList;
    using TqaImageList::ReadData;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TFuzzedList list(nullptr);
    TBytesStream stream(bytes);
    try {
        list.ReadData(stream);
    } catch (const Exception&) {
        return 0;
    }
    if (list.GetImageInfoCollection()->GetCount() != list.GetCount())
        std::abort();
    return 0;
}
