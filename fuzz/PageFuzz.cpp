// Pages come back from page caches and archives: whatever bytes such a file
// holds, reading it as a page must end in a clean exception or a page that
// can be written, copied and compared, never a crash or an over-read.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/foundation/ppPage.h"

#include <QByteArray>

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        RegisterReportFoundationClasses();
        return true;
    }();
    (void)registered;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        TBytesStream stream(bytes);
        const std::unique_ptr<TppPage> page = ppReadPage(stream);
        TBytesStream copy;
        ppWritePage(copy, page.get());
        TppPage other(nullptr);
        other.Assign(page.get());
        other.EqualTo(page.get());
    } catch (const Exception&) {
    }
    return 0;
}
