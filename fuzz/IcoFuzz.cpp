// Icon and cursor files from outside: the directory and every image either
// read cleanly or raise one of the platform's exceptions.

#include "platform/graphics/IcoCodec.h"
#include "platform/rtl/Exceptions.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const TIcoReader icon(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
        icon.IndexForSize(32, 32);
        for (int i = 0; i < icon.Count(); ++i) {
            try {
                icon.Image(i).ToQImage(TDibAlpha::Straight);
            } catch (const Exception&) {
            }
        }
    } catch (const Exception&) {
    }
    return 0;
}
