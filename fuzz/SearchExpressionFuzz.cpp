// Search values arrive from the user (display form) and from stored report
// definitions (stored form): whatever text either holds, for every data type
// and operator, under the Brazilian and the invariant conventions, parsing,
// showing, typing and writing the conditions must give texts, or the one
// conversion error a date display format may raise, never a crash.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "report/engine/ppAutoSearchField.h"

#include <QString>

#include <cstdlib>

namespace {

void Exercise(TppAutoSearchField& aField, const TppSearchValueList& aList)
{
    (void)aList.GetSearchExpression();
    for (int i = 0; i < aList.GetCount(); ++i) {
        (void)aList.GetValues(i).AsString();
        (void)aList.GetSubExpressions(i);
    }
    (void)aField.Description();
    try {
        (void)aField.SQLString();
        (void)aField.FilterString();
    } catch (const EConvertError&) {
        // a date the display format cannot read
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const auto dataType = static_cast<TppDataType>(data[0] % (dtGUID + 1));
    const auto searchOperator = static_cast<TppSearchOperatorType>(data[1] % (soNotBlank + 1));
    SetFormatSettings(data[0] & 0x80 ? TFormatSettings::PtBR() : TFormatSettings::Invariant());
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));

    TppAutoSearchField field;
    field.SetFieldName(QStringLiteral("F"));
    field.SetTableName(QStringLiteral("T"));
    field.SetDataType(dataType);
    field.SetSearchOperator(searchOperator);
    field.SetDelimiter(data[1] & 0x80 ? QStringLiteral("'") : QString());
    field.SetWildCard(data[1] & 0x40 ? QStringLiteral("%") : QString());
    field.SetDisplayFormat(data[1] & 0x20 ? QStringLiteral("yyyy-mm-dd") : QString());
    field.SetSearchExpression(text);
    Exercise(field, field.GetValueList());
    field.SetSearchExpression(field.GetSearchExpression());

    TppSearchValueList stored(&field);
    stored.SetCommaText(text);
    Exercise(field, stored);
    return 0;
}
