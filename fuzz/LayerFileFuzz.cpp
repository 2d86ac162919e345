// Layer files come from outside, in text or binary form: importing one into
// a report with a band of every kind must place what it can, drop what has
// no band, and refuse the rest with a clear error, never a crash, an
// over-read or a component left half in the report.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "report/model/ModelClasses.h"
#include "report/model/ppBands.h"
#include "report/model/ppDesignLayer.h"
#include "tests/report/model/ReportFixture.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct TLayeredReport {
    TComponent Form{nullptr};
    TTestReport* Report = nullptr;
    TppDesignLayers* Layers = nullptr;

    TLayeredReport()
    {
        RegisterModelClasses();
        ppSetEngineClass(TTestEngine::ClassInfo());
        Report = new TTestReport(&Form);
        Report->SetEnableProcessMessages(false);
        Report->SetColumns(2);
        Report->CreateDefaultBands();
        for (TClass bandClass : {TppTitleBand::ClassInfo(), TppSummaryBand::ClassInfo(),
                                 TppPageSummaryBand::ClassInfo()})
            dynamic_cast<TppBand*>(CreateNamedComponent(Report, bandClass))->SetReport(Report);
        auto* group = new TppGroup(&Form);
        group->SetReport(Report);
        (new TppGroupHeaderBand(&Form))->SetGroup(group);
        (new TppGroupFooterBand(&Form))->SetGroup(group);
        Layers = new TppDesignLayers(&Form);
        Layers->SetParent(Report);
        Layers->CreateDefaultLayers();
        ppCreatePageStyle(Report);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TLayeredReport report;
    TppDesignLayer* layer = report.Layers->GetForeground();
    TBytesStream stream(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    try {
        ppLoadDesignLayer(layer, stream);
    } catch (const Exception&) {
    }
    // Whatever arrived lies in a band of the report, on a layer of it.
    for (int32_t i = 0; i < report.Form.GetComponentCount(); ++i)
        if (auto* component = dynamic_cast<TppComponent*>(report.Form.GetComponent(i)))
            if (!component->GetBand() || component->GetBand()->GetReport() != report.Report)
                std::abort();
    if (!report.Layers->GetForeground())
        std::abort();
    return 0;
}
