// A report definition arrives as a component stream (a template or a form):
// whatever bytes it holds, reading them into a report with the report
// model's classes registered, and writing the report back, must end in a
// clean exception, never a crash, an over-read or an endless loop. Bounds,
// band kinds, group numbers and versions out of range are clamped or refused.

#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/model/ModelClasses.h"
#include "report/model/ppBands.h"
#include "report/model/ppCtrls.h"

#include <QByteArray>

namespace {

class TFuzzReport : public TppCustomReport {
    VELMIRA_CLASS(TFuzzReport, TppCustomReport)

public:
    explicit TFuzzReport(TComponent* aOwner) : TppCustomReport(aOwner) {}
    QString GetCaption() override { return QStringLiteral("Fuzz"); }
    void ESExclude(const TppEngineStates&) override {}
    void ESInclude(const TppEngineStates&) override {}
    QString GetReportKey() override { return QString(); }
    void ValidateBands() override {}
};

class TFuzzBand : public TppCustomBand {
    VELMIRA_CLASS(TFuzzBand, TppCustomBand)

public:
    explicit TFuzzBand(TComponent* aOwner) : TppCustomBand(aOwner) {}
    QString GetRank() override { return QStringLiteral("       5"); }
    TppPrintConditions GetPrintCondition() override { return {}; }
    void Generate() override {}
    QString GetDescription() override { return QStringLiteral("Fuzz band"); }
};

} // namespace

VELMIRA_CLASS_INFO(TFuzzReport, table) {}
VELMIRA_CLASS_INFO(TFuzzBand, table) {}

namespace {

void ReadReport(const QByteArray& bytes)
{
    TComponent owner(nullptr);
    auto* report = new TFuzzReport(&owner);
    TBytesStream stream(bytes);
    ReadComponentFromStream(stream, report);
    TBytesStream copy;
    WriteComponentToStream(copy, report);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        RegisterReportFoundationClasses();
        RegisterModelClasses();
        RegisterClasses({TFuzzReport::ClassInfo(), TFuzzBand::ClassInfo()});
        return true;
    }();
    (void)registered;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        ReadReport(bytes);
    } catch (const Exception&) {
    }
    try {
        TBytesStream input(bytes);
        TBytesStream output;
        ObjectTextToBinary(input, output);
        ReadReport(output.GetBytes());
    } catch (const Exception&) {
    }
    return 0;
}
