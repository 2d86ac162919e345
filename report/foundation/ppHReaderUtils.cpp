/*
 * Peeks at property values further on in a component stream. Both public methods hold a position
 * keeper, so the helpers may stop anywhere in the stream, and the reader returns to its start even
 * when a read throws.
 */
#include "report/foundation/ppHReaderUtils.h"

#include "platform/core/ComponentStream.h"
#include "platform/rtl/StringList.h"
#include "report/foundation/ppUtils.h"

namespace {

// Puts the reader back where it was, however the look-ahead ends.
class TPositionKeeper {
public:
    explicit TPositionKeeper(TReader* aReader) : FReader(aReader), FPosition(aReader->GetPosition()) {}
    ~TPositionKeeper() { FReader->SetPosition(FPosition); }
    TPositionKeeper(const TPositionKeeper&) = delete;
    TPositionKeeper& operator=(const TPositionKeeper&) = delete;

private:
    TReader* FReader;
    int64_t FPosition;
};

QString FindIdentPropValue(TReader* aReader, const QString& aPropName)
{
    while (!aReader->EndOfList()) {
        if (!ppSameText(aReader->ReadPropName(), aPropName)) {
            aReader->SkipValue();
            continue;
        }
        // The first property of that name decides; if its value is no identifier, the search ends.
        if (aReader->NextValue() != vaIdent)
            return {};
        const QString value = aReader->ReadIdent();
        // Without a dot lastIndexOf gives -1, so the text is taken from 0, whole; in
        // "Report.Pipeline1" the dot at 6 makes it start at 7.
        return value.mid(value.lastIndexOf(QLatin1Char('.')) + 1);
    }
    return {};
}

void SkipProperties(TReader* aReader)
{
    while (!aReader->EndOfList()) {
        aReader->ReadPropName();
        aReader->SkipValue();
    }
    aReader->ReadListEnd();
}

} // namespace

QString TppHReaderUtils::ExtractIdentPropValue(TReader* aReader, const QString& aPropName)
{
    const TPositionKeeper keeper(aReader);
    return FindIdentPropValue(aReader, aPropName);
}

void TppHReaderUtils::ExtractChildIdentValues(TReader* aReader, const QString& aPropName,
                                              TStringList& aValues)
{
    const TPositionKeeper keeper(aReader);
    // The children follow the property list, so it must be consumed with its end marker first.
    SkipProperties(aReader);
    while (!aReader->EndOfList()) {
        TFilerFlags flags;
        int32_t childPos = 0;
        QString className, name;
        aReader->ReadComponentHeader(flags, childPos, className, name);
        // This nested call rewinds to the child's property list, where SkipComponent(false) must
        // start, the header being read already.
        const QString value = ExtractIdentPropValue(aReader, aPropName);
        if (!value.isEmpty())
            aValues.Add(name + QLatin1Char('=') + value);
        aReader->SkipComponent(false);
    }
}
