#pragma once
// Display formats: how report controls print field values and computed
// values, and the standard formats offered for each data type. Everything
// formats through the library's locale (ppFormatSettings).

#include "platform/core/System.h"
#include "report/foundation/ppTypes.h"

#include <QString>

class TStringList;
class Variant;

// The display-format class; another class may take its place
// (ppRegisterDisplayFormatClass), and every caller goes through ppFormat.
class TppDisplayFormat : public TObject {
    VELMIRA_CLASS(TppDisplayFormat, TObject)
public:
    TppDisplayFormat() = default;

    // The text of a value (empty for Null): Booleans by a "true;false" pair,
    // dates and times by date-time pictures (the locale's short date, long
    // time, or "c" when empty), numbers by numeric pictures ("$" standing for
    // the locale's currency symbol; general format with 15 digits when
    // empty), texts through an edit mask. Other types give the empty text.
    // A value the type cannot read raises the variant conversion error; a
    // picture the formatting rejects its error.
    virtual QString Format(const QString& aDisplayFormat, TppDataType aDataType, const Variant& aValue) const;
    // Clears the list and adds the standard formats of the type, each as
    // sample, U+0001 and format; nothing without a list.
    virtual void GetDisplayFormats(TppDataType aDataType, TStringList* aFormatList) const;
};

// Makes a class (a descendant of TppDisplayFormat) the display-format class.
// EInvalidOperation for any other class.
void ppRegisterDisplayFormatClass(TClass aClass);
// The registered class's object; TppDisplayFormat's until another one is registered.
const TppDisplayFormat& ppDisplayFormat();
// Format of the registered display-format class.
QString ppFormat(const QString& aDisplayFormat, TppDataType aDataType, const Variant& aValue);
// A number that arrives as text in the locale's form (thousands separators
// allowed) formatted with the display format; without one it keeps its
// decimals and prints them with a "." (1.234,50 gives 1234.5). Empty for a
// text that is no number.
QString ppFormatFloatStr(const QString& aText, const QString& aDisplayFormat);
