/*
 * Converts between the value a field stores, a variant of a few kinds with std::monostate for
 * null, and the types callers read and write. In most classes the setters funnel into one method
 * that applies the size, range or rounding rule and calls SetData, while the getters start from
 * the stored value and convert it. Numeric, boolean and date getters read null as zero or false;
 * only IsNull and the Variant form tell it apart. The Keeps methods say which raw values those
 * setters would store unchanged, so they must change together with them. FieldClassOf maps a data
 * type to the class that handles it.
 */
#include "platform/data/Fields.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Picture.h"

#include "platform/rtl/Characters.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Streams.h"

#include <bit>
#include <cmath>
#include <limits>

namespace {

// KeepsKind of a field that keeps nulls, asks each value of kind T and keeps
// no other kind.
template <class T> std::optional<bool> KeepsNullsAndAsksOf(size_t kind)
{
    // No answer fits the whole kind, since a number may be out of range or a text too long, so the
    // caller has to take each value to KeepsData. For T = int64_t, an integer gives no answer
    // here, null gives true and a double gives false.
    if (kind == FieldDataKind<T>)
        return std::nullopt;
    return kind == FieldDataKind<std::monostate>;
}

// What a kept range measures of a value: an integer itself, a text its length.
int64_t Measure(int64_t number)
{
    return number;
}

qsizetype Measure(const QString& text)
{
    return text.size();
}

// KeepsData of a field keeping nulls and the values of kind T whose measure
// lies within `range`.
template <class T, class N> bool KeepsNullOrWithin(const TFieldData& data, const std::optional<std::pair<N, N>>& range)
{
    const T* value = std::get_if<T>(&data);
    if (!value)
        return std::holds_alternative<std::monostate>(data);
    // Both ends belong to the range: with 1 to 20, a text of 20 units passes and an empty one,
    // measuring 0, does not. Without a range no value of kind T passes, only null.
    return range && Measure(*value) >= range->first && Measure(*value) <= range->second;
}

// The fallback answers for null and also for a value of another kind: nothing is converted, so
// asking for a double where an int64_t is stored gives the fallback, not the number.
template <class T> T StoredOr(const TFieldData& data, T fallback)
{
    const T* value = std::get_if<T>(&data);
    return value ? *value : fallback;
}

// Integers and Currency are tried by kind first because StoredOr converts nothing. Null, text and
// bytes fall through to 0.
Extended StoredExtended(const TFieldData& data)
{
    if (const auto* integer = std::get_if<int64_t>(&data))
        return static_cast<Extended>(*integer);
    if (const auto* amount = std::get_if<Currency>(&data))
        return amount->ToExtended();
    return StoredOr<double>(data, 0.0);
}

// Null and unassigned are two states of a Variant; the setters take both as a request to clear the
// field.
bool IsNullOrEmpty(const Variant& value)
{
    return VarIsNull(value) || VarIsEmpty(value);
}

// Rounds halves to even, as the platform's Round; ERangeError when the
// result leaves the range.
int64_t RoundToInt64(Extended value, int64_t minValue, int64_t maxValue)
{
    // Follows the current floating-point rounding mode, by default to nearest with halves to even:
    // 2.5 gives 2 and 3.5 gives 4.
    const Extended rounded = std::nearbyint(value);
    // The rounded value is what must fit: with a maximum of 32767, 32767.4 passes as 32767 while
    // 32767.5 becomes 32768 and is refused. NaN compares false with both limits, so isfinite has
    // to catch it; casting NaN or a number out of range to int64_t is undefined.
    if (!std::isfinite(rounded) || rounded < static_cast<Extended>(minValue) ||
        rounded > static_cast<Extended>(maxValue))
        throw ERangeError(QStringLiteral("Valor fora do intervalo: %1").arg(static_cast<double>(value)));
    return static_cast<int64_t>(rounded);
}

}  // namespace

// ---------------------------------------------------------------------------
// TStringField

VELMIRA_CLASS_INFO(TStringField, table)
{
    // The same 20 the constructor sets; the two must change together.
    table.Property("Size", &TStringField::GetSize, &TStringField::SetSize).Default(20);
}

TStringField::TStringField(TComponent* owner) : TField(owner)
{
    SetDataType(ftString);
    SetSize(20);
}

QString TStringField::GetAsString() const
{
    return StoredOr<QString>(GetData(), QString());
}

// Size counts characters as the code page keeps them: a surrogate pair is
// one. A longer text is refused, never cut: what was typed past the size
// would otherwise be lost while the record posts and saves as if whole.
void TStringField::SetAsString(const QString& value)
{
    // Counts UTF-16 units first, which are never fewer than the characters, so the slower count
    // runs only for a text that might be too long. With Size 3, two emoji make 4 units but 2
    // characters and are accepted. A Size of 0 sets no limit.
    if (GetSize() > 0 && value.size() > GetSize()) {
        const qsizetype length = CharacterCount(value);
        if (length > GetSize())
            throw EDatabaseError(QStringLiteral("O valor de %1 tem %2 caracteres, mais que os %3 do campo: encurte-o.")
                                     .arg(GetDisplayName())
                                     .arg(length)
                                     .arg(GetSize()));
    }
    // An empty text is stored as null, so afterwards IsNull is true and the two can't be told
    // apart.
    SetData(value.isEmpty() ? TFieldData() : TFieldData(value));
}

// Null arrives at StrToInt as an empty text, unlike a numeric field, where null reads as 0.
int32_t TStringField::GetAsInteger() const
{
    return StrToInt(GetAsString());
}

// Numbers, dates and booleans are written through SetAsString, so their text must fit Size as
// well: 12345 is refused by a field of Size 4.
void TStringField::SetAsInteger(int32_t value)
{
    SetAsString(IntToStr(value));
}

int64_t TStringField::GetAsLargeInt() const
{
    return StrToInt64(GetAsString());
}

void TStringField::SetAsLargeInt(int64_t value)
{
    SetAsString(IntToStr(value));
}

double TStringField::GetAsFloat() const
{
    return static_cast<double>(StrToFloat(GetAsString()));
}

void TStringField::SetAsFloat(double value)
{
    SetAsString(FloatToStr(value));
}

Currency TStringField::GetAsCurrency() const
{
    return StrToCurr(GetAsString());
}

void TStringField::SetAsCurrency(Currency value)
{
    SetAsString(CurrToStr(value));
}

bool TStringField::GetAsBoolean() const
{
    const QString text = GetAsString();
    // Only the first letter decides, in either case: "yes" and "T" are true, "no" and "False" are
    // false. An empty text, and so null, leaves a null character that matches none of them and
    // ends in EConvertError.
    const QChar first = text.isEmpty() ? QChar() : text[0].toUpper();
    if (first == QLatin1Char('T') || first == QLatin1Char('Y'))
        return true;
    if (first == QLatin1Char('F') || first == QLatin1Char('N'))
        return false;
    throw EConvertError(QStringLiteral("'%1' não é um valor booleano válido").arg(text));
}

void TStringField::SetAsBoolean(bool value)
{
    // One letter fits whatever the Size is, and GetAsBoolean reads it back.
    SetAsString(value ? QStringLiteral("T") : QStringLiteral("F"));
}

TDateTime TStringField::GetAsDateTime() const
{
    return StrToDateTime(GetAsString());
}

void TStringField::SetAsDateTime(TDateTime value)
{
    SetAsString(DateTimeToStr(value));
}

Variant TStringField::GetAsVariant() const
{
    return IsNull() ? Null() : Variant(GetAsString());
}

void TStringField::SetAsVariant(const Variant& value)
{
    if (IsNullOrEmpty(value))
        Clear();
    else
        SetAsString(value.AsString());
}

// A text within the size and not empty: SetAsString neither cuts nor clears it.
// Size counts characters as the code page keeps them: a text of more units
// than Size may still fit, its emoji's pairs a character each.
bool TStringField::KeepsData(const TFieldData& data) const
{
    if (KeepsNullOrWithin<QString>(data, KeepsTextLengths()))
        return true;
    const auto* text = std::get_if<QString>(&data);
    // Reached by a text longer in units than Size, by an empty text or by another kind; the last
    // two give false. With Size 2, an emoji and a letter make 3 units but 2 characters, so the
    // text is kept.
    return text && GetSize() > 0 && text->size() > GetSize() && CharacterCount(*text) <= GetSize();
}

// The lengths in units that surely fit, as the quicker copies compare them;
// a longer text may still fit, and is asked of KeepsData.
std::optional<std::pair<qsizetype, qsizetype>> TStringField::KeepsTextLengths() const
{
    // Starts at 1 because SetAsString turns an empty text into null and so would not keep it as it
    // stands. A Size of 0 leaves the upper end open.
    return std::pair<qsizetype, qsizetype>(1, GetSize() > 0 ? GetSize() : std::numeric_limits<qsizetype>::max());
}

std::optional<bool> TStringField::KeepsKind(size_t kind) const
{
    return KeepsNullsAndAsksOf<QString>(kind);
}

VELMIRA_CLASS_INFO(TWideStringField, table) {}

TWideStringField::TWideStringField(TComponent* owner) : TStringField(owner)
{
    // Runs after the base constructor and replaces its ftString; the Size of 20 and the text rules
    // stay those of TStringField.
    SetDataType(ftWideString);
}

VELMIRA_CLASS_INFO(TGuidField, table) {}

TGuidField::TGuidField(TComponent* owner) : TStringField(owner)
{
    SetDataType(ftGuid);
    // A GUID's text is 32 hexadecimal digits, 4 hyphens and 2 braces, 38 characters in all.
    SetSize(38);
}

QUuid StringToGUID(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QUuid guid = QUuid::fromString(trimmed);
    // Two lengths are taken: 38 when the text opens with a brace, or 36 for the bare form. Blanks
    // around the text were trimmed before and don't count.
    const bool braced = trimmed.size() == 38 && trimmed.startsWith(QLatin1Char('{'));
    // QUuid::fromString returns a null GUID both for a text it can't parse and for the GUID made
    // of zeros alone. Counting 32 zeros lets the second through, so that a null GUID written by
    // SetAsGuid can be read again.
    if ((!braced && trimmed.size() != 36) || (guid.isNull() && trimmed.count(QLatin1Char('0')) != 32))
        throw EConvertError(QStringLiteral("'%1' não é um valor de GUID válido").arg(text));
    return guid;
}

QUuid TGuidField::GetAsGuid() const
{
    // Null is answered before parsing, since StringToGUID raises EConvertError on an empty text.
    return IsNull() ? QUuid() : StringToGUID(GetAsString());
}

void TGuidField::SetAsGuid(const QUuid& value)
{
    // Writes the braced form of 38 characters that the constructor's Size allows. A null GUID is
    // stored as its text of zeros and does not clear the field.
    SetAsString(value.toString(QUuid::WithBraces).toUpper());
}

// ---------------------------------------------------------------------------
// TNumericField

VELMIRA_CLASS_INFO(TNumericField, table)
{
    table.Property("Alignment", &TNumericField::GetAlignment, &TNumericField::SetAlignment).Default(taRightJustify);
    table.Property("DisplayFormat", &TNumericField::GetDisplayFormat, &TNumericField::SetDisplayFormat);
    table.Property("EditFormat", &TNumericField::GetEditFormat, &TNumericField::SetEditFormat);
}

TNumericField::TNumericField(TComponent* owner) : TField(owner)
{
    SetAlignment(taRightJustify);
}

void TNumericField::SetDisplayFormat(const QString& value)
{
    // The format is stored before LayoutChanged, so that whatever reacts to the call reads the new
    // one.
    FDisplayFormat = value;
    LayoutChanged();
}

void TNumericField::SetEditFormat(const QString& value)
{
    FEditFormat = value;
    LayoutChanged();
}

QString TNumericField::Picture(bool displayText) const
{
    // The || binds tighter than ?:, so the edit format is used only for edited text and only when
    // there is one. With DisplayFormat "0.00" and no EditFormat, editing shows "0.00" style too;
    // an empty result tells the caller to format plainly.
    return displayText || FEditFormat.isEmpty() ? FDisplayFormat : FEditFormat;
}

// Every stored kind of number, exactly: an 80-bit value holds any int64_t.
Extended TNumericField::GetAsExtended() const
{
    // Rules that compute one field from others read the edit buffer many
    // times a row: read there, not copied.
    if (const TFieldData* stored = StoredData())
        return StoredExtended(*stored);
    // Reached when there is no stored value to point at; the copy goes through the same
    // conversion, so both ways agree.
    return StoredExtended(GetData());
}

int32_t TNumericField::GetAsInteger() const
{
    // A number beyond 32 bits raises ERangeError and does not wrap: 2147483647.4 gives 2147483647,
    // 2147483648 is refused.
    return static_cast<int32_t>(
        RoundToInt64(GetAsExtended(), std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void TNumericField::SetAsInteger(int32_t value)
{
    // Widened to 64 bits so that one setter, the subclass's SetAsLargeInt, holds the check and the
    // conversion.
    SetAsLargeInt(value);
}

int64_t TNumericField::GetAsLargeInt() const
{
    // A stored integer is returned untouched; a double or Currency goes through rounding, so 2.5
    // reads as 2.
    const TFieldData data = GetData();
    if (const auto* integer = std::get_if<int64_t>(&data))
        return *integer;
    return RoundToInt64(GetAsExtended(), std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

double TNumericField::GetAsFloat() const
{
    return static_cast<double>(GetAsExtended());
}

// Converts a raw value without needing a field, by the rules of GetAsFloat: null gives 0.
double TNumericField::FloatOf(const TFieldData& data)
{
    return static_cast<double>(StoredExtended(data));
}

Currency TNumericField::GetAsCurrency() const
{
    // A stored Currency is returned as it is, sparing it the trip through a floating-point number.
    const TFieldData data = GetData();
    if (const auto* amount = std::get_if<Currency>(&data))
        return *amount;
    return Currency(GetAsExtended());
}

// ---------------------------------------------------------------------------
// TIntegerField and its kin

VELMIRA_CLASS_INFO(TIntegerField, table) {}

TIntegerField::TIntegerField(TComponent* owner)
    : TNumericField(owner), FMinValue(std::numeric_limits<int32_t>::min()),
      FMaxValue(std::numeric_limits<int32_t>::max())
{
    SetDataType(ftInteger);
}

// Both limits are themselves allowed. A value already stored is not checked again, so the
// subclasses below set their range in the constructor.
void TIntegerField::SetRange(int64_t minValue, int64_t maxValue)
{
    FMinValue = minValue;
    FMaxValue = maxValue;
}

QString TIntegerField::GetAsString() const
{
    // Reads 64 bits, not 32, so that TLargeintField can share this method without a range error on
    // large numbers.
    return IsNull() ? QString() : IntToStr(GetAsLargeInt());
}

void TIntegerField::SetAsString(const QString& value)
{
    // Blanks alone count as no value and clear the field; they never reach StrToInt64.
    if (value.trimmed().isEmpty())
        Clear();
    else
        SetAsLargeInt(StrToInt64(value));
}

void TIntegerField::SetAsLargeInt(int64_t value)
{
    // Text, floats, Currency and Variants all arrive here, so one check covers them: a word field
    // takes 65535 and refuses 65536, naming the field and its limits.
    if (value < FMinValue || value > FMaxValue)
        DatabaseError(QStringLiteral("%1 não é um valor válido para o campo '%2'. O intervalo permitido é de %3 a %4")
                          .arg(IntToStr(value), GetDisplayName(), IntToStr(FMinValue), IntToStr(FMaxValue)));
    SetData(value);
}

void TIntegerField::SetAsFloat(double value)
{
    // A number that rounds outside the range raises ERangeError here, before SetAsLargeInt can
    // report the field's name. Within it, halves go to even: 1.5 and 2.5 both store 2.
    SetAsLargeInt(RoundToInt64(value, FMinValue, FMaxValue));
}

void TIntegerField::SetAsCurrency(Currency value)
{
    SetAsLargeInt(RoundToInt64(value.ToExtended(), FMinValue, FMaxValue));
}

Variant TIntegerField::GetAsVariant() const
{
    return IsNull() ? Null() : Variant(GetAsInteger());
}

void TIntegerField::SetAsVariant(const Variant& value)
{
    if (IsNullOrEmpty(value))
        Clear();
    else
        SetAsLargeInt(value.AsInt64());
}

// GetValue reads a 32-bit number; SetValue checks this field's range.
bool TIntegerField::KeepsData(const TFieldData& data) const
{
    // The qualified name calls this class's KeepsIntegers without virtual dispatch, so a subclass
    // that overrides it does not change this answer unless it overrides KeepsData too.
    return KeepsNullOrWithin<int64_t>(data, TIntegerField::KeepsIntegers());
}

std::optional<std::pair<int64_t, int64_t>> TIntegerField::KeepsIntegers() const
{
    // The overlap of the field's range with 32 bits: a word field's 0 to 65535 stays whole, while
    // a 64-bit range is cut to -2147483648 to 2147483647.
    return std::pair(std::max<int64_t>(FMinValue, std::numeric_limits<int32_t>::min()),
                     std::min<int64_t>(FMaxValue, std::numeric_limits<int32_t>::max()));
}

std::optional<bool> TIntegerField::KeepsKind(size_t kind) const
{
    return KeepsNullsAndAsksOf<int64_t>(kind);
}

QString TIntegerField::GetFieldText(bool displayText) const
{
    // Null shows as an empty text; without this test it would read as 0 and be formatted as one.
    if (IsNull())
        return {};
    const QString picture = Picture(displayText);
    return picture.isEmpty() ? IntToStr(GetAsLargeInt()) : FormatFloat(picture, GetAsLargeInt());
}

VELMIRA_CLASS_INFO(TSmallintField, table) {}

TSmallintField::TSmallintField(TComponent* owner) : TIntegerField(owner)
{
    SetDataType(ftSmallint);
    SetRange(std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
}

VELMIRA_CLASS_INFO(TWordField, table) {}

TWordField::TWordField(TComponent* owner) : TIntegerField(owner)
{
    SetDataType(ftWord);
    SetRange(0, std::numeric_limits<uint16_t>::max());
}

VELMIRA_CLASS_INFO(TAutoIncField, table) {}

TAutoIncField::TAutoIncField(TComponent* owner) : TIntegerField(owner)
{
    SetDataType(ftAutoInc);
}

VELMIRA_CLASS_INFO(TLargeintField, table) {}

TLargeintField::TLargeintField(TComponent* owner) : TIntegerField(owner)
{
    SetDataType(ftLargeint);
    // Without this the 32-bit limits from the TIntegerField constructor would refuse larger
    // numbers.
    SetRange(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

Variant TLargeintField::GetAsVariant() const
{
    // Replaces the inherited form, which goes through GetAsInteger and would raise ERangeError for
    // a number beyond 32 bits.
    return IsNull() ? Null() : Variant(GetAsLargeInt());
}

// ---------------------------------------------------------------------------
// TFloatField

VELMIRA_CLASS_INFO(TFloatField, table)
{
    table.Property("Currency", &TFloatField::GetCurrency, &TFloatField::SetCurrency).Default(false);
    table.Property("Precision", &TFloatField::GetPrecision, &TFloatField::SetPrecision).Default(15);
}

TFloatField::TFloatField(TComponent* owner) : TNumericField(owner)
{
    SetDataType(ftFloat);
}

void TFloatField::SetCurrency(bool value)
{
    FCurrency = value;
    LayoutChanged();
}

void TFloatField::SetPrecision(int32_t value)
{
    // Values outside 2 to 15 are moved to the nearer end without an error: 0 is kept as 2 and 20
    // as 15. Fifteen decimal digits are what a double is sure to hold.
    FPrecision = std::clamp(value, 2, 15);
    LayoutChanged();
}

QString TFloatField::GetAsString() const
{
    return IsNull() ? QString() : FloatToStr(GetAsFloat());
}

void TFloatField::SetAsString(const QString& value)
{
    if (value.trimmed().isEmpty())
        Clear();
    else
        SetAsFloat(static_cast<double>(StrToFloat(value)));
}

void TFloatField::SetAsLargeInt(int64_t value)
{
    // A double holds integers exactly only up to 2^53, so 9007199254740993 is stored as
    // 9007199254740992.
    SetAsFloat(static_cast<double>(value));
}

void TFloatField::SetAsFloat(double value)
{
    // Stored as given, with no range or rounding; that is why KeepsData can accept a double
    // without looking at its value.
    SetData(value);
}

void TFloatField::SetAsCurrency(Currency value)
{
    SetAsFloat(value.ToDouble());
}

Variant TFloatField::GetAsVariant() const
{
    return IsNull() ? Null() : Variant(GetAsFloat());
}

void TFloatField::SetAsVariant(const Variant& value)
{
    if (IsNullOrEmpty(value))
        Clear();
    else
        SetAsFloat(value.AsDouble());
}

bool TFloatField::KeepsData(const TFieldData& data) const
{
    return std::holds_alternative<double>(data) || std::holds_alternative<std::monostate>(data);
}

std::optional<bool> TFloatField::KeepsKind(size_t kind) const
{
    // The kind alone settles it, so there is always an answer and no caller has to ask value by
    // value. A check added to SetAsFloat would have to show here and in KeepsData.
    return kind == FieldDataKind<double> || kind == FieldDataKind<std::monostate>;
}

// By a format, shown or edited, with the digits a double holds and no more:
// a digit of the binary form beyond them was never typed, and the text
// opened for editing is taken back as it stands. The proposal prints by the
// same rule (FormataNumero).
QString TFloatField::GetFieldText(bool displayText) const
{
    if (IsNull())
        return {};
    const QString picture = Picture(displayText);
    // A format takes precedence over both the Currency flag and Precision, which matter only when
    // there is none.
    if (!picture.isEmpty())
        return FormatFloatDigits(picture, GetAsFloat(), std::numeric_limits<double>::digits10);
    if (!FCurrency)
        return FloatToStrF(GetAsFloat(), ffGeneral, FPrecision, 0);
    // Shown text takes the currency form, with its symbol; edited text takes the fixed form, since
    // SetAsString hands it to StrToFloat, which reads plain numbers.
    return FloatToStrF(GetAsFloat(), displayText ? ffCurrency : ffFixed, FPrecision,
                       FormatSettings().CurrencyDecimals);
}

VELMIRA_CLASS_INFO(TCurrencyField, table)
{
    table.Property("Currency", &TCurrencyField::GetCurrency, &TCurrencyField::SetCurrency).Default(true);
}

// Despite its data type it stores a double, as TFloatField does; what differs is the type it
// reports and the currency form of its text. Exact amounts of the Currency kind are what TBCDField
// stores.
TCurrencyField::TCurrencyField(TComponent* owner) : TFloatField(owner)
{
    SetDataType(ftCurrency);
    SetCurrency(true);
}

// ---------------------------------------------------------------------------
// TBCDField

VELMIRA_CLASS_INFO(TBCDField, table)
{
    table.Property("Precision", &TBCDField::GetPrecision, &TBCDField::SetPrecision).Default(0);
    table.Property("Size", &TBCDField::GetSize, &TBCDField::SetSize).Default(4);
}

TBCDField::TBCDField(TComponent* owner) : TNumericField(owner)
{
    SetDataType(ftBCD);
    SetSize(4);
}

QString TBCDField::GetAsString() const
{
    // Printed from the Currency itself and not from a double, so 0.1 shows no trace of a binary
    // fraction.
    return IsNull() ? QString() : CurrToStr(GetAsCurrency());
}

void TBCDField::SetAsString(const QString& value)
{
    if (value.trimmed().isEmpty())
        Clear();
    else
        SetAsCurrency(StrToCurr(value));
}

void TBCDField::SetAsLargeInt(int64_t value)
{
    // Goes through Extended because it holds any int64_t exactly, where a double would lose digits
    // above 2^53.
    SetAsCurrency(Currency(static_cast<Extended>(value)));
}

void TBCDField::SetAsFloat(double value)
{
    SetAsCurrency(Currency(static_cast<Extended>(value)));
}

void TBCDField::SetAsCurrency(Currency value)
{
    // Text, integers, floats and Variants all end here, so the stored kind is Currency whichever
    // setter was used, and GetAsCurrency can return it unconverted.
    SetData(value);
}

Variant TBCDField::GetAsVariant() const
{
    return IsNull() ? Null() : Variant(GetAsCurrency());
}

void TBCDField::SetAsVariant(const Variant& value)
{
    if (IsNullOrEmpty(value))
        Clear();
    else
        SetAsCurrency(value.AsCurrency());
}

QString TBCDField::GetFieldText(bool displayText) const
{
    if (IsNull())
        return {};
    const QString picture = Picture(displayText);
    return picture.isEmpty() ? CurrToStr(GetAsCurrency()) : FormatCurr(picture, GetAsCurrency());
}

// ---------------------------------------------------------------------------
// TBooleanField

VELMIRA_CLASS_INFO(TBooleanField, table)
{
    table.Property("DisplayValues", &TBooleanField::GetDisplayValues, &TBooleanField::SetDisplayValues);
}

TBooleanField::TBooleanField(TComponent* owner) : TField(owner)
{
    SetDataType(ftBoolean);
}

void TBooleanField::SetDisplayValues(const QString& value)
{
    FDisplayValues = value;
    if (value.isEmpty()) {
        FTrueText = QStringLiteral("True");
        FFalseText = QStringLiteral("False");
    } else {
        // Splits at the first semicolon: "Sim;Não" gives "Sim" for true and "Não" for false, and a
        // further semicolon stays in the false text. With no semicolon the whole value is the true
        // text and the false one is empty, so SetAsString then has no text that means false.
        const qsizetype separator = value.indexOf(QLatin1Char(';'));
        FTrueText = separator < 0 ? value : value.left(separator);
        FFalseText = separator < 0 ? QString() : value.mid(separator + 1);
    }
    LayoutChanged();
}

QString TBooleanField::TextOf(bool value) const
{
    return value ? FTrueText : FFalseText;
}

QString TBooleanField::GetAsString() const
{
    return IsNull() ? QString() : TextOf(GetAsBoolean());
}

void TBooleanField::SetAsString(const QString& value)
{
    // Must come before the comparisons: cut to length 0, the false text would equal the empty
    // value and store false instead of null.
    if (value.isEmpty()) {
        Clear();
        return;
    }
    // The start of a word is enough, ignoring case: "t" or "Tr" matches "True", but "Trues" does
    // not. False is tried first, so with "Aberto;Aceito" a lone "a" means false.
    if (AnsiSameText(value, FFalseText.left(value.size())))
        SetAsBoolean(false);
    else if (AnsiSameText(value, FTrueText.left(value.size())))
        SetAsBoolean(true);
    else
        DatabaseError(
            QStringLiteral("'%1' não é um valor booleano válido para o campo '%2'").arg(value, GetDisplayName()));
}

bool TBooleanField::GetAsBoolean() const
{
    // Null reads as false here, while GetAsString gives an empty text and GetAsVariant gives Null.
    return StoredOr<bool>(GetData(), false);
}

void TBooleanField::SetAsBoolean(bool value)
{
    SetData(value);
}

Variant TBooleanField::GetAsVariant() const
{
    return IsNull() ? Null() : Variant(GetAsBoolean());
}

void TBooleanField::SetAsVariant(const Variant& value)
{
    if (IsNullOrEmpty(value))
        Clear();
    else
        SetAsBoolean(value.AsBoolean());
}

// ---------------------------------------------------------------------------
// Dates and times

VELMIRA_CLASS_INFO(TDateTimeField, table)
{
    table.Property("DisplayFormat", &TDateTimeField::GetDisplayFormat, &TDateTimeField::SetDisplayFormat);
}

TDateTimeField::TDateTimeField(TComponent* owner) : TField(owner)
{
    SetDataType(ftDateTime);
}

void TDateTimeField::SetDisplayFormat(const QString& value)
{
    FDisplayFormat = value;
    LayoutChanged();
}

QString TDateTimeField::GetAsString() const
{
    // Takes the edited form, so DisplayFormat never alters the text and SetAsString can read it
    // back.
    return GetFieldText(false);
}

void TDateTimeField::SetAsString(const QString& value)
{
    if (value.trimmed().isEmpty())
        Clear();
    else if (GetDataType() == ftDate)
        SetAsDateTime(StrToDate(value));
    else if (GetDataType() == ftTime)
        SetAsDateTime(StrToTime(value));
    else
        SetAsDateTime(StrToDateTime(value));
}

double TDateTimeField::GetAsFloat() const
{
    // A TDateTime counts days, with the time of day as the fraction: 1.5 is noon of day 1.
    return GetAsDateTime();
}

void TDateTimeField::SetAsFloat(double value)
{
    SetAsDateTime(value);
}

TDateTime TDateTimeField::GetAsDateTime() const
{
    // Null reads as 0, which is also a moment in its own right, so a caller that cares has to ask
    // IsNull.
    return StoredOr<double>(GetData(), 0.0);
}

// A date field keeps the day only, a time field the time of day only, in
// whole milliseconds.
TDateTime TDateTimeField::Kept(TDateTime value) const
{
    if (GetDataType() == ftDate)
        return DateOf(value);
    // The fraction of a moment before day 0 may be negative, hence fabs: -1.25 gives 0.25, six in
    // the morning. Rounding to milliseconds makes one time of day the same double whichever day it
    // was taken from: 2.5 becomes 43200000 ms, then 0.5.
    if (GetDataType() == ftTime)
        return static_cast<double>(std::llround(std::fabs(TimeOf(value)) * MSecsPerDay)) / MSecsPerDay;
    return value;
}

void TDateTimeField::SetAsDateTime(TDateTime value)
{
    SetData(Kept(value));
}

bool TDateTimeField::KeepsData(const TFieldData& data) const
{
    const auto* value = std::get_if<double>(&data);
    if (!value)
        return std::holds_alternative<std::monostate>(data);
    // Kept unchanged means the same bits: == would take -0.0 for 0.0 and would find NaN unequal to
    // itself. In a date field 2.0 is kept and 2.5 is not, since SetAsDateTime would store 2.0.
    return std::bit_cast<uint64_t>(Kept(*value)) == std::bit_cast<uint64_t>(*value);
}

std::optional<bool> TDateTimeField::KeepsKind(size_t kind) const
{
    return KeepsNullsAndAsksOf<double>(kind);
}

Variant TDateTimeField::GetAsVariant() const
{
    // Built by VarFromDateTime so that the Variant carries a date and not a bare number.
    return IsNull() ? Null() : VarFromDateTime(GetAsDateTime());
}

void TDateTimeField::SetAsVariant(const Variant& value)
{
    if (IsNullOrEmpty(value))
        Clear();
    else
        SetAsDateTime(value.AsDateTime());
}

QString TDateTimeField::GetFieldText(bool displayText) const
{
    if (IsNull())
        return {};
    // DisplayFormat applies to shown text only. Otherwise the picture follows the data type, in
    // step with the parser SetAsString picks: a date is written in ShortDateFormat and read by
    // StrToDate. "c" is the general form with date and time.
    QString picture;
    if (displayText && !FDisplayFormat.isEmpty())
        picture = FDisplayFormat;
    else if (GetDataType() == ftDate)
        picture = FormatSettings().ShortDateFormat;
    else if (GetDataType() == ftTime)
        picture = FormatSettings().LongTimeFormat;
    else
        picture = QStringLiteral("c");
    return FormatDateTime(picture, GetAsDateTime());
}

VELMIRA_CLASS_INFO(TDateField, table) {}

TDateField::TDateField(TComponent* owner) : TDateTimeField(owner)
{
    // The type is all that changes: Kept, SetAsString and GetFieldText branch on it, so from here
    // on only the day is stored, parsed and shown.
    SetDataType(ftDate);
}

VELMIRA_CLASS_INFO(TTimeField, table) {}

TTimeField::TTimeField(TComponent* owner) : TDateTimeField(owner)
{
    SetDataType(ftTime);
}

// ---------------------------------------------------------------------------
// Blobs

VELMIRA_CLASS_INFO(TBlobField, table)
{
    table.Property("Size", &TBlobField::GetSize, &TBlobField::SetSize).Default(0);
}

TBlobField::TBlobField(TComponent* owner) : TField(owner)
{
    SetDataType(ftBlob);
}

QByteArray TBlobField::GetAsBytes() const
{
    return StoredOr<QByteArray>(GetData(), QByteArray());
}

void TBlobField::SetAsBytes(const QByteArray& value)
{
    // No bytes are stored as null, so an empty blob and a null one are the same.
    SetData(value.isEmpty() ? TFieldData() : TFieldData(value));
}

QString TBlobField::GetAsString() const
{
    // The bytes are taken as Windows-1252 text whatever they hold; GetAsBytes returns them
    // unconverted.
    return DecodeWin1252(GetAsBytes());
}

void TBlobField::SetAsString(const QString& value)
{
    SetAsBytes(EncodeWin1252(value));
}

Variant TBlobField::GetAsVariant() const
{
    // The Variant carries the decoded text and not a byte array, and SetAsVariant encodes it back
    // the same way.
    return IsNull() ? Null() : Variant(GetAsString());
}

void TBlobField::SetAsVariant(const Variant& value)
{
    if (IsNullOrEmpty(value))
        Clear();
    else
        SetAsString(value.AsString());
}

void TBlobField::AssignTo(TPersistent* dest)
{
    // Only a TPicture is handled here; for another destination the cast gives null and the
    // inherited method decides.
    auto* picture = dynamic_cast<TPicture*>(dest);
    if (!picture) {
        inherited::AssignTo(dest);
        return;
    }
    const QByteArray bytes = GetAsBytes();
    if (bytes.isEmpty()) {
        // A field without bytes empties the picture, so the image of an earlier record doesn't
        // stay in it.
        picture->SetGraphic(nullptr);
        return;
    }
    TMemoryStream stream;
    stream.WriteBuffer(bytes.constData(), bytes.size());
    // Writing left the position at the end; without going back, the bitmap would find nothing to
    // read.
    stream.SetPosition(0);
    TBitmap bitmap;
    bitmap.LoadFromStream(stream);
    picture->SetGraphic(&bitmap);
}

void TBlobField::SaveToStream(TStream& stream) const
{
    const QByteArray bytes = GetAsBytes();
    stream.WriteBuffer(bytes.constData(), bytes.size());
}

void TBlobField::LoadFromStream(TStream& stream)
{
    // Takes what lies between the current position and the end: size 10 at position 4 gives 6
    // bytes. A position past the end would make the count negative, so it becomes 0 and the field
    // is cleared.
    const int64_t count = std::max<int64_t>(stream.GetSize() - stream.GetPosition(), 0);
    QByteArray bytes(static_cast<qsizetype>(count), '\0');
    stream.ReadBuffer(bytes.data(), count);
    SetAsBytes(bytes);
}

void TBlobField::SaveToFile(const QString& fileName) const
{
    WriteFileAtomically(fileName, GetAsBytes());
}

void TBlobField::LoadFromFile(const QString& fileName)
{
    // Others may go on reading the file, but not write to it, while it is loaded.
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

int64_t TBlobField::GetBlobSize() const
{
    return GetAsBytes().size();
}

QString TBlobField::GetFieldText(bool displayText) const
{
    if (!displayText)
        return GetAsString();
    // The shown text is a label and not the content: a kind named "Memo" appears as (Memo) when
    // there is a value and as (memo) when null.
    const QString kind = IsNull() ? KindName().toLower() : KindName();
    return QLatin1Char('(') + kind + QLatin1Char(')');
}

VELMIRA_CLASS_INFO(TGraphicField, table) {}

TGraphicField::TGraphicField(TComponent* owner) : TBlobField(owner)
{
    SetDataType(ftGraphic);
}

VELMIRA_CLASS_INFO(TMemoField, table) {}

TMemoField::TMemoField(TComponent* owner) : TBlobField(owner)
{
    SetDataType(ftMemo);
}

// Turns the blob's arrangement round: here the text is what is stored, as a QString, and the bytes
// are derived from it. Text written and read as text therefore passes through no code page.
QString TMemoField::GetAsString() const
{
    return StoredOr<QString>(GetData(), QString());
}

void TMemoField::SetAsString(const QString& value)
{
    SetData(value.isEmpty() ? TFieldData() : TFieldData(value));
}

// A stored text other than "" (which SetAsString clears).
bool TMemoField::KeepsData(const TFieldData& data) const
{
    return KeepsNullOrWithin<QString>(data, KeepsTextLengths());
}

std::optional<std::pair<qsizetype, qsizetype>> TMemoField::KeepsTextLengths() const
{
    // Starts at 1 because an empty text is stored as null; a memo has no size limit.
    return std::pair<qsizetype, qsizetype>(1, std::numeric_limits<qsizetype>::max());
}

std::optional<bool> TMemoField::KeepsKind(size_t kind) const
{
    return KeepsNullsAndAsksOf<QString>(kind);
}

QByteArray TMemoField::GetAsBytes() const
{
    // Encoded at each call, since no bytes are stored; SetAsBytes decodes with the same code page.
    return EncodeWin1252(GetAsString());
}

void TMemoField::SetAsBytes(const QByteArray& value)
{
    SetAsString(DecodeWin1252(value));
}

VELMIRA_CLASS_INFO(TWideMemoField, table) {}

TWideMemoField::TWideMemoField(TComponent* owner) : TMemoField(owner)
{
    SetDataType(ftWideMemo);
}

QByteArray TWideMemoField::GetAsBytes() const
{
    const QString text = GetAsString();
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    // Two bytes for each UTF-16 unit, the low one first: U+20AC becomes AC 20. A surrogate pair
    // takes four bytes, one unit after the other.
    for (QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

void TWideMemoField::SetAsBytes(const QByteArray& value)
{
    QString text;
    text.reserve(value.size() / 2);
    // Needs a full pair, so an odd last byte is dropped: 5 bytes give 2 units. The casts to
    // uint8_t matter where char is signed, as a byte such as AC would otherwise extend its sign
    // into the high half.
    for (qsizetype i = 0; i + 1 < value.size(); i += 2)
        text.append(QChar(static_cast<char16_t>(static_cast<uint8_t>(value[i]) |
                                                (static_cast<uint8_t>(value[i + 1]) << 8))));
    SetAsString(text);
}

// ---------------------------------------------------------------------------
// TDataSetField

VELMIRA_CLASS_INFO(TDataSetField, table) {}

TDataSetField::TDataSetField(TComponent* owner) : TField(owner)
{
    SetDataType(ftDataSet);
}

TDataSetField::~TDataSetField()
{
    // The nested dataset is not deleted here, only detached, so that it isn't left pointing to a
    // destroyed field.
    if (FNestedDataSet)
        FNestedDataSet->SetDataSetField(nullptr);
}

QString TDataSetField::GetAsString() const
{
    return QStringLiteral("(DATASET)");
}

Variant TDataSetField::GetAsVariant() const
{
    // Nested rows have no single value, so the Variant is Null whether or not there are rows.
    return Null();
}

QString TDataSetField::GetFieldText(bool) const
{
    return GetAsString();
}

// TPacketValueField

VELMIRA_CLASS_INFO(TPacketValueField, table) {}

TPacketValueField::TPacketValueField(TComponent* owner) : TField(owner)
{
    // Stands unless a subclass sets its own type: TADTField relies on it, while the array and time
    // stamp classes replace it.
    SetDataType(ftADT);
}

QString TPacketValueField::GetAsString() const
{
    return StoredOr<QString>(GetData(), QString());
}

Variant TPacketValueField::GetAsVariant() const
{
    return IsNull() ? Null() : Variant(GetAsString());
}

VELMIRA_CLASS_INFO(TADTField, table) {}

TADTField::TADTField(TComponent* owner) : TPacketValueField(owner) {}

VELMIRA_CLASS_INFO(TArrayField, table) {}

TArrayField::TArrayField(TComponent* owner) : TPacketValueField(owner)
{
    SetDataType(ftArray);
}

VELMIRA_CLASS_INFO(TSQLTimeStampOffsetField, table) {}

TSQLTimeStampOffsetField::TSQLTimeStampOffsetField(TComponent* owner) : TPacketValueField(owner)
{
    SetDataType(ftTimeStampOffset);
}

// Chooses the class by how the value is to be stored, so several types share one. A class's
// constructor sets its own type: a field made for ftFixedChar starts out as ftString until it is
// told otherwise. The result is null for a type without a class, such as ftCursor or ftVariant,
// and has to be tested before use.
TClass FieldClassOf(TFieldType type)
{
    switch (type) {
    case ftString:
    case ftFixedChar:
        return TStringField::ClassInfo();
    case ftWideString:
    case ftFixedWideChar:
        return TWideStringField::ClassInfo();
    case ftGuid:
        return TGuidField::ClassInfo();
    case ftSmallint:
    // The signed and unsigned 8-bit ranges, -128 to 127 and 0 to 255, both fit in the 16 bits of
    // this class.
    case ftShortint:
    case ftByte:
        return TSmallintField::ClassInfo();
    case ftInteger:
        return TIntegerField::ClassInfo();
    case ftWord:
        return TWordField::ClassInfo();
    case ftAutoInc:
        return TAutoIncField::ClassInfo();
    case ftLargeint:
    // An unsigned 32-bit number reaches 4294967295, past the 2147483647 that TIntegerField allows,
    // so it needs the 64-bit class.
    case ftLongWord:
        return TLargeintField::ClassInfo();
    case ftBoolean:
        return TBooleanField::ClassInfo();
    case ftFloat:
    case ftSingle:
    // Held as a double like the other two, so digits of an extended value beyond a double's
    // precision are not kept.
    case ftExtended:
        return TFloatField::ClassInfo();
    case ftCurrency:
        return TCurrencyField::ClassInfo();
    case ftBCD:
    // Shares the Currency storage of TBCDField, and with it the range and decimals of that type.
    case ftFMTBcd:
        return TBCDField::ClassInfo();
    case ftDate:
        return TDateField::ClassInfo();
    case ftTime:
        return TTimeField::ClassInfo();
    case ftDateTime:
    case ftTimeStamp:
        return TDateTimeField::ClassInfo();
    case ftBlob:
    case ftBytes:
    // Fixed and variable byte columns are handled as blobs, so an empty value in them is stored as
    // null too.
    case ftVarBytes:
    case ftTypedBinary:
    case ftOraBlob:
        return TBlobField::ClassInfo();
    case ftGraphic:
        return TGraphicField::ClassInfo();
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob:
        return TMemoField::ClassInfo();
    case ftWideMemo:
        return TWideMemoField::ClassInfo();
    case ftDataSet:
        return TDataSetField::ClassInfo();
    case ftADT:
        return TADTField::ClassInfo();
    case ftArray:
        return TArrayField::ClassInfo();
    case ftTimeStampOffset:
        return TSQLTimeStampOffsetField::ClassInfo();
    default:
        return nullptr;
    }
}
