/*
 * Turns variant values into report text and lists the standard formats for each data type.
 * ppFormat hands a value to the registered TppDisplayFormat object, whose Format picks the route
 * by data type: a Boolean pair, a date-time picture, an edit mask or a numeric picture. Numeric
 * pictures are parsed once and kept per thread, with the locale's currency already put in.
 * Registering a class replaces the one shared object, which starts out as a plain
 * TppDisplayFormat. ppFormatFloatStr stands apart: it parses a number from text first and does not
 * go through the registered object.
 */
#include "report/foundation/ppDisplayFormat.h"

#include "platform/core/TypInfo.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/EditMask.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Variant.h"
#include "report/foundation/ppUtils.h"

#include <initializer_list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace {

using TEntries = std::initializer_list<std::pair<const char*, const char*>>;

// Each entry is the sample shown to the user, then the format behind it. A pair with one side
// empty prints nothing for that value: "OK;" is blank for False, ";Not OK" is blank for True.
constexpr TEntries BooleanFormats = {{"Yes", "Yes;No"}, {"Y", "Y;N"},     {"True", "True;False"},
                                     {"T", "T;F"},      {"OK", "OK;"},    {"Done", "Done;"},
                                     {"", ";Not OK"},   {"", ";Not Done"}};
constexpr TEntries DateFormats = {{"3/4/95", "m/d/yy"},
                                  {"03/04/95", "mm/dd/yy"},
                                  {"03/04/1995", "mm/dd/yyyy"},
                                  {"4-Mar-95 ", "d-mmm-yy"},
                                  {"04-Mar-95 ", "dd-mmm-yy"},
                                  {"March 4, 1995", "mmmm d, yyyy"},
                                  {"3/4", "m/d"},
                                  {"Mar-95", "mmm-yy"},
                                  {"March-95", "mmmm-yy"}};
constexpr TEntries TimeFormats = {
    {"1:30 PM", "h:nn AM/PM"}, {"13:30", "h:nn"}, {"1:30:55 PM", "h:nn:ss AM/PM"}, {"13:30:55", "h:nn:ss"}};
constexpr TEntries DateTimeFormats = {{"3/4/95 1:30:55 PM", "m/d/yy h:nn:ss AM/PM"},
                                      {"3/4/95 13:30:55", "m/d/yy h:nn:ss"}};
constexpr TEntries NumberFormats = {{"-1,234", "#,0;-#,0"},
                                    {"-1,234.40", "#,0.00;-#,0.00"},
                                    {"(1,234.40)", "#,0.00;(#,0.00)"},
                                    {"($1,234.40)", "$#,0.00;($#,0.00)"},
                                    {"-$1,234.40", "$#,0.00;-$#,0.00"},
                                    {"-$1,234", "$#,0;-$#,0"},
                                    {"($1,234)", "$#,0;($#,0)"},
                                    {"-1234 %", "0 %"},
                                    {"-1234.40 %", "0.00 %"}};
// These are edit masks in three parts: the mask, whether literals belong to the stored text (0
// means they don't), and the character for blanks. With the phone mask, 5551234567 prints as (555)
// 123-4567.
constexpr TEntries StringFormats = {
    {"Phone", "!\\(999\\)\\ 000\\-0000;0; "},   {"Extension", "!99999;0; "},
    {"Social Security", "000\\-00\\-0000;0; "}, {"Short Zip Code", "00000;0; "},
    {"Long Zip Code", "00000\\-9999;0; "},      {"Date", "!99/99/00;0; "},
    {"Long Time", "!90:00:00\\ >LL;0; "},       {"Short Time", "!90:00;0; "}};

// Both Format and GetDisplayFormats ask this, so a numeric type added here gets formatting and the
// list of standard formats together.
bool IsNumber(TppDataType aDataType)
{
    switch (aDataType) {
    case dtInteger:
    case dtSingle:
    case dtDouble:
    case dtExtended:
    case dtCurrency:
    case dtLargeInt:
    case dtLongint:
        return true;
    default:
        return false;
    }
}

QString FormatBoolean(const QString& aDisplayFormat, const Variant& aValue)
{
    // A value that is not a Boolean variant prints as its own text, whatever the format says.
    if (aDisplayFormat.isEmpty() || VarType(aValue) != varBoolean)
        return aValue.AsString();
    // Only the first semicolon separates: "Yes;No" gives Yes or No, and any later semicolon stays
    // in the False text. Without one, the whole format is the True text and False prints empty.
    const qsizetype separator = aDisplayFormat.indexOf(u';');
    const QString trueText = separator < 0 ? aDisplayFormat : aDisplayFormat.left(separator);
    const QString falseText = separator < 0 ? QString() : aDisplayFormat.mid(separator + 1);
    return aValue.AsBoolean() ? trueText : falseText;
}

// A report prints a whole column by one display format: each is read once
// per thread. The library's locale, whose currency goes into the pictures,
// is taken once for the whole run.
const TFloatPicture& NumberPicture(const QString& aDisplayFormat, const TFormatSettings& aSettings)
{
    constexpr size_t MaxPictures = 256; // far more than a report's formats
    thread_local std::unordered_map<QString, TFloatPicture> pictures;
    if (const auto found = pictures.find(aDisplayFormat); found != pictures.end())
        return found->second;
    // The whole cache is dropped when full, so a returned picture holds only until a later call on
    // this thread. FormatNumber uses it at once and keeps no reference.
    if (pictures.size() >= MaxPictures)
        pictures.clear();
    // The quotes make the currency literal, so letters in it are not read as picture characters:
    // with kr as currency, "$#,0" becomes "\"kr\"#,0". The cache key stays the format as it was
    // passed in.
    QString picture = aDisplayFormat;
    // The picture's "$" is the user's currency, printed as it stands.
    if (picture.contains(u'$') && aSettings.CurrencyString != u"$")
        picture.replace(u'$', u'"' + aSettings.CurrencyString + u'"');
    return pictures.emplace(aDisplayFormat, TFloatPicture(picture)).first->second;
}

QString FormatNumber(const QString& aDisplayFormat, TppDataType aDataType, const Variant& aValue)
{
    const TFormatSettings& settings = ppFormatSettings();
    if (!aDisplayFormat.isEmpty()) {
        const TFloatPicture& picture = NumberPicture(aDisplayFormat, settings);
        return aDataType == dtCurrency ? FormatCurr(picture, aValue.AsCurrency(), settings)
                                       : picture.Format(aValue.AsExtended(), settings);
    }
    // Without a format, currency values take the locale's currency style and number of decimals;
    // other numbers print in general form.
    if (aDataType == dtCurrency)
        return FloatToStrF(aValue.AsExtended(), ffCurrency, 15, settings.CurrencyDecimals, settings);
    return FloatToStrF(aValue.AsExtended(), ffGeneral, 15, 0, settings);
}

std::unique_ptr<TppDisplayFormat>& Registered()
{
    // Created on the first call, so a class can be registered while other static objects are still
    // being set up.
    static std::unique_ptr<TppDisplayFormat> instance = std::make_unique<TppDisplayFormat>();
    return instance;
}

std::mutex& RegisteredLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

VELMIRA_CLASS_INFO(TppDisplayFormat, table) {}

QString TppDisplayFormat::Format(const QString& aDisplayFormat, TppDataType aDataType,
                                 const Variant& aValue) const
{
    // Tested before the type is looked at, so that no conversion below meets a Null.
    if (VarIsNull(aValue))
        return {};
    const TFormatSettings& settings = ppFormatSettings();
    // The default applies only to an empty format, and differs for each of the three date and time
    // types.
    const auto dateTime = [&](const QString& aDefault) {
        return FormatDateTime(aDisplayFormat.isEmpty() ? aDefault : aDisplayFormat, aValue.AsDateTime(),
                              settings);
    };
    switch (aDataType) {
    case dtBoolean:
        return FormatBoolean(aDisplayFormat, aValue);
    case dtDate:
        return dateTime(settings.ShortDateFormat);
    case dtTime:
        return dateTime(settings.LongTimeFormat);
    case dtDateTime:
        return dateTime(QStringLiteral("c"));
    case dtChar:
    case dtString:
    case dtMemo:
    case dtGUID:
        return aDisplayFormat.isEmpty() ? aValue.AsString()
                                        : FormatMaskText(aDisplayFormat, aValue.AsString());
    default:
        return IsNumber(aDataType) ? FormatNumber(aDisplayFormat, aDataType, aValue) : QString();
    }
}

void TppDisplayFormat::GetDisplayFormats(TppDataType aDataType, TStringList* aFormatList) const
{
    if (!aFormatList)
        return;
    // Cleared before the type is examined, so a type without standard formats leaves an empty list
    // and not the previous one.
    aFormatList->Clear();
    const auto add = [aFormatList](const TEntries& entries) {
        // No sample or format in the tables contains U+0001, so a reader can split the entry
        // there, while spaces and semicolons do occur in them.
        for (const auto& [sample, format] : entries)
            aFormatList->Add(QString::fromUtf8(sample) + QChar(1) + QString::fromUtf8(format));
    };
    switch (aDataType) {
    case dtBoolean:
        add(BooleanFormats);
        break;
    case dtDate:
        add(DateFormats);
        break;
    case dtTime:
        add(TimeFormats);
        break;
    case dtDateTime:
        // A date-time value can also be printed as a date alone, so the date formats follow its
        // own.
        add(DateTimeFormats);
        add(DateFormats);
        break;
    case dtString:
        add(StringFormats);
        break;
    default:
        if (IsNumber(aDataType))
            add(NumberFormats);
        break;
    }
}

void ppRegisterDisplayFormatClass(TClass aClass)
{
    // The descent check is what allows the static_cast below, and the CanConstruct check matches
    // the construction without arguments that follows.
    if (!aClass || !aClass->InheritsFrom(TppDisplayFormat::ClassInfo()) ||
        !aClass->CanConstruct(typeid(void)))
        throw EInvalidOperation(
            QStringLiteral("ppRegisterDisplayFormatClass: %1 is no display-format class that "
                           "can be created.")
                .arg(aClass ? aClass->ClassName() : QStringLiteral("nil")));
    // Built before the lock is taken: a constructor that throws leaves the registered object in
    // place, and one that calls ppDisplayFormat does not wait for a lock its own thread holds.
    std::unique_ptr<TObject> object(aClass->ConstructWith(typeid(void), nullptr));
    const std::lock_guard guard(RegisteredLock());
    Registered().reset(static_cast<TppDisplayFormat*>(object.release()));
}

const TppDisplayFormat& ppDisplayFormat()
{
    const std::lock_guard guard(RegisteredLock());
    return *Registered();
}

QString ppFormat(const QString& aDisplayFormat, TppDataType aDataType, const Variant& aValue)
{
    return ppDisplayFormat().Format(aDisplayFormat, aDataType, aValue);
}

QString ppFormatFloatStr(const QString& aText, const QString& aDisplayFormat)
{
    const TFormatSettings& settings = ppFormatSettings();
    QString text = aText;
    // Thousands separators go before parsing. In a locale that writes 1.234,50 the text becomes
    // 1234,50 and the value 1234.5.
    text.remove(settings.ThousandSeparator);
    Extended value = 0;
    if (!TryStrToFloat(text, value, settings))
        return {};
    if (!aDisplayFormat.isEmpty())
        return FormatFloat(aDisplayFormat, value, settings);
    // The decimals are counted in the text, since the parsed value no longer shows how many there
    // were. For 1234,50 that is 7 - 4 - 1 = 2, which gives the picture "0.##"; a "#" drops a
    // trailing zero, so 1234.5 comes out.
    const qsizetype separator = text.indexOf(settings.DecimalSeparator);
    const qsizetype decimals = separator < 0 ? 0 : text.size() - separator - 1;
    // A copy with a point as decimal separator makes the result independent of the locale, and
    // leaves the shared settings alone.
    TFormatSettings pointSettings = settings;
    pointSettings.DecimalSeparator = u'.';
    return FormatFloat(decimals == 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(decimals, u'#'),
                       value, pointSettings);
}
