// A report template is an outside file: whatever bytes it holds, loading
// them into a report (format detection, UTF-16 conversion, text parsing,
// reading, taking over the read report's content) must end in a clean
// exception or a report, never a crash, an over-read or an endless loop;
// a failed load leaves nothing behind in the report's form.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "report/components/ComponentsClasses.h"
#include "report/engine/EngineClasses.h"
#include "report/engine/ppReport.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/model/ModelClasses.h"
#include "report/model/ppTmplat.h"

#include <QByteArray>

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        RegisterReportFoundationClasses();
        RegisterModelClasses();
        RegisterEngineClasses();
        RegisterComponentsClasses();
        return true;
    }();
    (void)registered;
    static TComponent form(nullptr);
    auto report = std::make_unique<TppReport>(&form);
    report->SetName(QStringLiteral("ppReport1"));
    report->CreateDefaultBands();
    report->GetTemplate()->SetSuppressErrorDialog(true);
    const int32_t components = form.GetComponentCount();
    TBytesStream stream(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    try {
        report->GetTemplate()->LoadFromStream(stream);
        TBytesStream saved;
        report->GetTemplate()->SaveToStream(saved);
    } catch (const Exception&) {
        // The report keeps its bands; nothing the reading made stays.
        if (form.GetComponentCount() != components || report->GetBandCount() == 0)
            std::abort();
    }
    report.reset();
    while (form.GetComponentCount() > 0)
        delete form.GetComponent(0);
    return 0;
}
