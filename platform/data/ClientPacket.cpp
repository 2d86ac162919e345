#include "platform/data/ClientPacket.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/StrUtils.h"

#include <QStringList>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <span>

namespace {

// ---- Field types and packet kinds

QString SubtypeOf(const std::vector<TPacketProperty>& properties)
{
    const TPacketProperty* subtype = FindPacketProperty(properties, u"SUBTYPE");
    if (!subtype || subtype->Values.empty())
        return {};
    const QString* text = std::get_if<QString>(&subtype->Values.front());
    return text ? *text : QString();
}

int32_t IntegerProperty(const std::vector<TPacketProperty>& properties, QStringView name, int32_t fallback)
{
    const TPacketProperty* property = FindPacketProperty(properties, name);
    if (!property || property->Values.empty())
        return fallback;
    int64_t value = 0;
    if (!PacketIntegerValue(property->Values.front(), value))
        return fallback;
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}

TFieldType IntegerType(bool isSigned, uint16_t size, const QString& subtype)
{
    if (isSigned) {
        if (size == 4)
            return subtype.compare(QLatin1String("Autoinc"), Qt::CaseInsensitive) == 0 ? ftAutoInc : ftInteger;
        return size == 8 ? ftLargeint : (size == 1 ? ftShortint : ftSmallint);
    }
    if (size == 4)
        return ftLongWord;
    return size == 8 ? ftLargeint : (size == 1 ? ftByte : ftWord);
}

TFieldType BlobType(const QString& subtype)
{
    if (subtype.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0)
        return ftMemo;
    if (subtype.compare(QLatin1String("WideText"), Qt::CaseInsensitive) == 0)
        return ftWideMemo;
    if (subtype.compare(QLatin1String("Formatted"), Qt::CaseInsensitive) == 0)
        return ftFmtMemo;
    if (subtype.compare(QLatin1String("Graphics"), Qt::CaseInsensitive) == 0)
        return ftGraphic;
    return ftBlob;
}

TFieldType FieldTypeOf(const TPacketColumn& column)
{
    const QString subtype = SubtypeOf(column.Properties);
    switch (column.Kind) {
    case pfkInteger:
    case pfkUnsigned:
        return IntegerType(column.Kind == pfkInteger, column.Size, subtype);
    case pfkBoolean:
        return ftBoolean;
    case pfkFloat:
        if (column.Size == 10)
            return ftExtended;
        return subtype.compare(QLatin1String("Money"), Qt::CaseInsensitive) == 0 ? ftCurrency : ftFloat;
    case pfkSingle:
        return ftSingle;
    case pfkFixed:
        return ftBCD;
    case pfkFixedFMT:
        return ftFMTBcd;
    case pfkDate:
        return ftDate;
    case pfkTime:
        return ftTime;
    case pfkDateTime:
        return ftDateTime;
    case pfkSQLDateTime:
        return ftTimeStamp;
    case pfkString:
        return subtype.compare(QLatin1String("FixedChar"), Qt::CaseInsensitive) == 0 ? ftFixedChar : ftString;
    case pfkWideString:
        return subtype.compare(QLatin1String("FixedChar"), Qt::CaseInsensitive) == 0 ? ftFixedWideChar
                                                                                      : ftWideString;
    case pfkBlob:
        return BlobType(subtype);
    case pfkNested:
        return ftDataSet;
    case pfkStruct:
        return ftADT;
    case pfkArray:
        return ftArray;
    case pfkSQLDateTimeOffset:
        return ftTimeStampOffset;
    default:
        RaisePacketError(QStringLiteral("a coluna '%1' é de um tipo que a tabela não guarda (%2)")
                             .arg(column.Name, QString::number(column.Kind)));
    }
}

uint16_t AttributeBits(TFieldAttributes attributes)
{
    uint16_t bits = 0;
    if (attributes.Contains(faHiddenCol))
        bits |= pfaHidden;
    if (attributes.Contains(faReadonly))
        bits |= pfaReadOnly;
    if (attributes.Contains(faRequired))
        bits |= pfaRequired;
    if (attributes.Contains(faLink))
        bits |= pfaLink;
    return bits;
}

TFieldAttributes AttributesOf(uint16_t bits)
{
    TFieldAttributes attributes;
    if (bits & pfaHidden)
        attributes.Include(faHiddenCol);
    if (bits & pfaReadOnly)
        attributes.Include(faReadonly);
    if (bits & pfaRequired)
        attributes.Include(faRequired);
    if (bits & pfaLink)
        attributes.Include(faLink);
    return attributes;
}

void SetSubtype(TPacketColumn& packet, const char* subtype)
{
    SetPacketProperty(packet.Properties, StringPacketProperty(QStringLiteral("SUBTYPE"), QString::fromLatin1(subtype)));
}

void SetShortProperty(TPacketColumn& packet, const char* name, int32_t value)
{
    SetPacketProperty(packet.Properties, PacketProperty(QString::fromLatin1(name), pfkInteger, 2, int64_t{value}));
}

void SetKind(TPacketColumn& packet, TPacketFieldKind kind, uint16_t size)
{
    packet.Kind = kind;
    packet.Size = size;
}

// The kind, size and type-dependent properties of a column.
void DescribeColumn(const TClientColumn& column, TPacketColumn& packet)
{
    switch (column.DataType) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar: {
        const bool wide = column.DataType == ftWideString || column.DataType == ftFixedWideChar;
        SetKind(packet, wide ? pfkWideString : pfkString, PacketPrefixWidth(wide ? pfkWideString : pfkString,
                                                                            column.Size));
        SetShortProperty(packet, "WIDTH", column.Size);
        if (column.DataType == ftFixedChar || column.DataType == ftFixedWideChar)
            SetSubtype(packet, "FixedChar");
        break;
    }
    case ftShortint:
        SetKind(packet, pfkInteger, 1);
        break;
    case ftSmallint:
        SetKind(packet, pfkInteger, 2);
        break;
    case ftInteger:
        SetKind(packet, pfkInteger, 4);
        break;
    case ftAutoInc:
        SetKind(packet, pfkInteger, 4);
        SetSubtype(packet, "Autoinc");
        break;
    case ftLargeint:
        SetKind(packet, pfkInteger, 8);
        break;
    case ftByte:
        SetKind(packet, pfkUnsigned, 1);
        break;
    case ftWord:
        SetKind(packet, pfkUnsigned, 2);
        break;
    case ftLongWord:
        SetKind(packet, pfkUnsigned, 4);
        break;
    case ftBoolean:
        SetKind(packet, pfkBoolean, 2);
        break;
    case ftFloat:
        SetKind(packet, pfkFloat, 8);
        break;
    case ftCurrency:
        SetKind(packet, pfkFloat, 8);
        SetSubtype(packet, "Money");
        break;
    case ftExtended:
        SetKind(packet, pfkFloat, 10);
        break;
    case ftSingle:
        SetKind(packet, pfkSingle, 4);
        break;
    case ftBCD:
    case ftFMTBcd:
        SetKind(packet, column.DataType == ftBCD ? pfkFixed : pfkFixedFMT, 32);
        // Both zero is what a packet without them reads as: it gets none back.
        if (column.Size != 0 || column.Precision != 0) {
            SetShortProperty(packet, "DECIMALS", column.Size);
            SetShortProperty(packet, "WIDTH", column.Precision);
        }
        break;
    case ftDate:
        SetKind(packet, pfkDate, 4);
        break;
    case ftTime:
        SetKind(packet, pfkTime, 4);
        break;
    case ftDateTime:
        SetKind(packet, pfkDateTime, 8);
        break;
    case ftTimeStamp:
        SetKind(packet, pfkSQLDateTime, 16);
        break;
    case ftMemo:
    case ftOraClob:
        SetKind(packet, pfkBlob, 4);
        SetSubtype(packet, "Text");
        break;
    case ftWideMemo:
        SetKind(packet, pfkBlob, 4);
        SetSubtype(packet, "WideText");
        break;
    case ftFmtMemo:
        SetKind(packet, pfkBlob, 4);
        SetSubtype(packet, "Formatted");
        break;
    case ftGraphic:
        SetKind(packet, pfkBlob, 4);
        SetSubtype(packet, "Graphics");
        break;
    case ftDataSet:
        SetKind(packet, pfkNested, 0);
        break;
    case ftADT:
        SetKind(packet, pfkStruct, 0);
        break;
    case ftArray:
        SetKind(packet, pfkArray, 0);
        break;
    case ftTimeStampOffset:
        SetKind(packet, pfkSQLDateTimeOffset, 20);
        break;
    default:
        SetKind(packet, pfkBlob, 4);
        break;
    }
}

// ---- Values

constexpr double MSecsPerDayF = MSecsPerDay;

bool IsWideMemo(TFieldType type)
{
    return type == ftWideMemo;
}

bool IsTextType(TFieldType type)
{
    return FieldDataIndex(type) == 4;
}

TPacketDecimal CurrencyToDecimal(Currency value)
{
    TPacketDecimal decimal;
    const int64_t raw = value.Raw();
    decimal.Negative = raw < 0;
    // The magnitude of the most negative amount does not fit int64_t.
    const uint64_t magnitude = raw < 0 ? uint64_t{0} - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
    decimal.Digits = QByteArray::number(static_cast<qulonglong>(magnitude)).rightJustified(5, '0');
    decimal.Scale = 4;
    return decimal;
}

Currency DecimalToCurrency(const TPacketDecimal& decimal)
{
    // Exact to four decimals; further digits are rounded, halves to even.
    Extended value = 0;
    for (char digit : decimal.Digits)
        value = value * 10 + (digit - '0');
    value /= std::pow(10.0L, decimal.Scale);
    return Currency(decimal.Negative ? -value : value);
}

TPacketExtended ExtendedBytes(double value)
{
    static_assert(LDBL_MANT_DIG == 64, "long double must be the 80-bit extended type");
    TPacketExtended bytes{};
    const long double extended = value;
    std::memcpy(bytes.data(), &extended, bytes.size());
    return bytes;
}

double ExtendedValue(const TPacketExtended& bytes)
{
    long double extended = 0;
    std::memcpy(&extended, bytes.data(), bytes.size());
    return static_cast<double>(extended);
}

int32_t DayNumber(TDateTime value)
{
    return DateDelta + static_cast<int32_t>(std::trunc(value));
}

int32_t MillisecondsOfDay(TDateTime value)
{
    const double fraction = std::fabs(value - std::trunc(value));
    return std::min(static_cast<int32_t>(std::llround(fraction * MSecsPerDayF)), MSecsPerDay - 1);
}

double DateTimeMilliseconds(TDateTime value)
{
    return static_cast<double>(DayNumber(value)) * MSecsPerDayF + MillisecondsOfDay(value);
}

TDateTime FromMilliseconds(double milliseconds)
{
    const double days = std::floor(milliseconds / MSecsPerDayF);
    const double time = (milliseconds - days * MSecsPerDayF) / MSecsPerDayF;
    const double date = days - DateDelta;
    return date < 0 ? date - time : date + time;
}

// A packet's day number as a date value; day 0 is none.
TFieldData DateOfDay(int32_t day)
{
    if (day == 0)
        return {};
    return static_cast<double>(day - DateDelta);
}

TFieldData TimeOfMilliseconds(int32_t milliseconds)
{
    return static_cast<double>(milliseconds) / MSecsPerDayF;
}

TPacketTimeStamp TimeStampOf(TDateTime value)
{
    TPacketTimeStamp stamp;
    uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, msec);
    stamp.Year = static_cast<int16_t>(year);
    stamp.Month = month;
    stamp.Day = day;
    stamp.Hour = hour;
    stamp.Minute = minute;
    stamp.Second = second;
    stamp.Fraction = msec;
    return stamp;
}

TDateTime FromTimeStamp(const TPacketTimeStamp& stamp)
{
    TDateTime date = 0;
    TDateTime time = 0;
    if (!TryEncodeDate(stamp.Year, stamp.Month, stamp.Day, date) ||
        !TryEncodeTime(stamp.Hour, stamp.Minute, stamp.Second, static_cast<int>(std::min(stamp.Fraction, 999u)),
                       time))
        RaisePacketError(QStringLiteral("data e hora inválidas"));
    return date < 0 ? date - time : date + time;
}

TPacketData ToPacketData(const TClientColumn& column, TPacketFieldKind kind, const TFieldData& value)
{
    switch (kind) {
    case pfkInteger:
        return std::get<int64_t>(value);
    case pfkUnsigned:
        if (std::get<int64_t>(value) < 0)
            RaisePacketError(QStringLiteral("valor negativo na coluna sem sinal '%1'").arg(column.Name));
        return static_cast<uint64_t>(std::get<int64_t>(value));
    case pfkBoolean:
        return std::get<bool>(value);
    case pfkFloat:
        if (column.DataType == ftExtended)
            return ExtendedBytes(std::get<double>(value));
        return std::get<double>(value);
    case pfkSingle:
        return static_cast<float>(std::get<double>(value));
    case pfkFixed:
    case pfkFixedFMT:
        return CurrencyToDecimal(std::get<Currency>(value));
    case pfkDate:
        return DayNumber(std::get<double>(value));
    case pfkTime:
        return MillisecondsOfDay(std::get<double>(value));
    case pfkDateTime:
        return DateTimeMilliseconds(std::get<double>(value));
    case pfkSQLDateTime:
        return TimeStampOf(std::get<double>(value));
    case pfkString:
    case pfkWideString:
        return std::get<QString>(value);
    case pfkStruct:
    case pfkArray:
    case pfkSQLDateTimeOffset:
        // Only the packet's own value can be written (TPacketHeldValue).
        RaisePacketError(QStringLiteral("a coluna '%1' não guarda um valor lido de um pacote").arg(column.Name));
    default:
        if (IsTextType(column.DataType))
            return MemoBytes(std::get<QString>(value), IsWideMemo(column.DataType));
        return std::get<QByteArray>(value);
    }
}

template <class T> T& Expect(TPacketData& data, const QString& columnName)
{
    T* value = std::get_if<T>(&data);
    if (!value)
        RaisePacketError(QStringLiteral("valor de tipo inesperado na coluna '%1'").arg(columnName));
    return *value;
}

QString PacketValueText(const TPacketColumn& column, TPacketValue& value);
QString CompositeText(TPacketFieldKind kind, const QString& name, const std::vector<TPacketColumn>& members,
                      TPacketData& data);

// Takes strings and bytes out of `data`, which the caller releases afterwards.
TFieldData FromPacketData(const TClientColumn& column, TPacketFieldKind kind, TPacketData& data)
{
    switch (kind) {
    case pfkInteger:
        return Expect<int64_t>(data, column.Name);
    case pfkUnsigned: {
        const uint64_t value = Expect<uint64_t>(data, column.Name);
        if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            RaisePacketError(QStringLiteral("valor fora do intervalo na coluna '%1'").arg(column.Name));
        return static_cast<int64_t>(value);
    }
    case pfkBoolean:
        return Expect<bool>(data, column.Name);
    case pfkFloat:
        if (std::holds_alternative<TPacketExtended>(data))
            return ExtendedValue(std::get<TPacketExtended>(data));
        return Expect<double>(data, column.Name);
    case pfkSingle:
        return static_cast<double>(Expect<float>(data, column.Name));
    case pfkFixed:
    case pfkFixedFMT:
        return DecimalToCurrency(Expect<TPacketDecimal>(data, column.Name));
    case pfkDate:
        return DateOfDay(Expect<int32_t>(data, column.Name));
    case pfkTime:
        return TimeOfMilliseconds(Expect<int32_t>(data, column.Name));
    case pfkDateTime:
        return FromMilliseconds(Expect<double>(data, column.Name));
    case pfkSQLDateTime:
        return FromTimeStamp(Expect<TPacketTimeStamp>(data, column.Name));
    case pfkStruct:
    case pfkArray:
        // The value stays whole, held beside its text: its members are
        // read one by one, never copied together.
        return CompositeText(kind, column.Name, column.Children, data);
    case pfkSQLDateTimeOffset: {
        TPacketValue value = PacketValue(data);
        return PacketValueText(PacketColumn(column.Name, kind, 0), value);
    }
    case pfkString:
    case pfkWideString: {
        QString& text = Expect<QString>(data, column.Name);
        return text.isEmpty() ? TFieldData() : TFieldData(std::move(text));
    }
    default: {
        // A text memo an XML packet gave as text: one holding a character
        // its code page lacks.
        if (QString* text = std::get_if<QString>(&data); text && IsTextType(column.DataType))
            return text->isEmpty() ? TFieldData() : TFieldData(std::move(*text));
        QByteArray& bytes = Expect<QByteArray>(data, column.Name);
        if (bytes.isEmpty())
            return {};
        if (IsTextType(column.DataType))
            return MemoText(bytes, IsWideMemo(column.DataType));
        return std::move(bytes);
    }
    }
}

// ---- Readable texts of the values kept as held (see TPacketValueField)

QString DecimalText(const TPacketDecimal& decimal)
{
    const QString digits = QString::fromLatin1(decimal.Digits);
    const qsizetype integerDigits = digits.size() - decimal.Scale;
    QString whole = digits.left(std::max<qsizetype>(integerDigits, 0));
    while (whole.size() > 1 && whole.front() == u'0')
        whole.remove(0, 1);
    QString text = decimal.Negative ? QStringLiteral("-") : QString();
    text += whole.isEmpty() ? QStringLiteral("0") : whole;
    if (decimal.Scale > 0)
        text += FormatSettings().DecimalSeparator + digits.right(decimal.Scale).rightJustified(decimal.Scale, u'0');
    return text;
}

QString OffsetTimeStampText(const TPacketTimeStamp& stamp)
{
    const bool negative = stamp.OffsetHour < 0 || stamp.OffsetMinute < 0;
    return QStringLiteral("%1 %2%3:%4")
        .arg(DateTimeToStr(FromTimeStamp(stamp)), negative ? QStringLiteral("-") : QStringLiteral("+"))
        .arg(std::abs(stamp.OffsetHour), 2, 10, QLatin1Char('0'))
        .arg(std::abs(stamp.OffsetMinute), 2, 10, QLatin1Char('0'));
}

QString FieldDataText(TFieldType type, const TFieldData& data)
{
    if (const int64_t* number = std::get_if<int64_t>(&data))
        return QString::number(*number);
    if (const bool* flag = std::get_if<bool>(&data))
        return *flag ? QStringLiteral("True") : QStringLiteral("False");
    if (const QString* text = std::get_if<QString>(&data))
        return *text;
    if (std::holds_alternative<QByteArray>(data))
        return QStringLiteral("(BLOB)");
    if (const double* value = std::get_if<double>(&data)) {
        if (type == ftDate)
            return DateToStr(*value);
        if (type == ftTime)
            return TimeToStr(*value);
        return type == ftDateTime || type == ftTimeStamp ? DateTimeToStr(*value) : FloatToStr(*value);
    }
    return {};
}

// A member's text is made of a copy of its value: the texts of some kinds
// take their strings out of the value they are given.
QString MembersText(const std::vector<TPacketColumn>& members, const TPacketRow& row)
{
    QStringList texts;
    for (size_t i = 0; i < members.size() && i < row.Values.size(); ++i) {
        TPacketValue member = row.Values[i];
        texts.append(PacketValueText(members[i], member));
    }
    return texts.join(QLatin1String("; "));
}

QString CompositeText(TPacketFieldKind kind, const QString& name, const std::vector<TPacketColumn>& members,
                      TPacketData& data)
{
    const auto& rows = Expect<std::vector<TPacketRow>>(data, name);
    if (kind == pfkStruct)
        return QLatin1Char('(') + (rows.empty() ? QString() : MembersText(members, rows.front())) + QLatin1Char(')');
    QStringList elements;
    for (const TPacketRow& row : rows) {
        const QString text = MembersText(members, row);
        elements.append(members.size() > 1 ? QLatin1Char('(') + text + QLatin1Char(')') : text);
    }
    return QLatin1Char('[') + elements.join(QLatin1String("; ")) + QLatin1Char(']');
}

QString PacketValueText(const TPacketColumn& column, TPacketValue& value)
{
    if (value.Status != pvsValue)
        return {};
    switch (column.Kind) {
    case pfkFixed:
    case pfkFixedFMT:
        return DecimalText(Expect<TPacketDecimal>(value.Data, column.Name));
    case pfkSQLDateTimeOffset:
        return OffsetTimeStampText(Expect<TPacketTimeStamp>(value.Data, column.Name));
    case pfkStruct:
    case pfkArray:
        return CompositeText(column.Kind, column.Name, column.Children, value.Data);
    default: {
        TClientColumn member;
        member.Name = column.Name;
        member.DataType = FieldTypeOf(column);
        return FieldDataText(member.DataType, FromPacketData(member, column.Kind, value.Data));
    }
    }
}

// Whether a packet value of the kind may hold more than the stored value of
// its field type gives back: its digits and scale, or a timestamp's parts
// past what a TDateTime keeps.
bool MayHoldMore(TPacketFieldKind kind)
{
    return kind == pfkFixed || kind == pfkFixedFMT || kind == pfkSQLDateTime;
}

// The packet form of a stored value: the value as held while it is unchanged.
TPacketData RowPacketData(const TClientTable& table, TPacketFieldKind kind, const TClientRow& row, size_t index)
{
    const TClientColumn& column = table.Columns[index];
    const TFieldData value = table.Value(row, index);
    for (const TPacketHeldValue& held : table.HeldValues(row)) {
        if (held.Column != index)
            continue;
        TPacketData data = held.Data;
        if (FromPacketData(column, kind, data) == value)
            return held.Data;
    }
    return ToPacketData(column, kind, value);
}

// ---- Storage to packet

// A text of the Windows-1252 code page without a byte of 0x80..0x9F is
// Latin-1 as it stands. Eight bytes are looked at together: a byte is in
// that range when its top three bits are 100, that is when it becomes zero
// once masked and flipped.
bool IsLatin1AsRead(std::string_view bytes)
{
    constexpr uint64_t Ones = 0x0101010101010101u;
    constexpr uint64_t Highs = 0x8080808080808080u;
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        const uint64_t flipped = (word & (Ones * 0xE0)) ^ Highs;
        if (((flipped - Ones) & ~flipped & Highs) != 0)
            return false;
    }
    return std::none_of(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end(), [](char byte) {
        return static_cast<uint8_t>(byte) >= 0x80 && static_cast<uint8_t>(byte) <= 0x9F;
    });
}

// A string or memo column's text that the record holds as the bytes the
// packet takes: characters below U+0100 a byte each, none in U+0080..U+009F
// (which Windows-1252 codes otherwise).
bool SingleByteText(const TClientTable& table, const TClientRow& row, size_t index, TPacketFieldKind kind,
                    std::string_view& text)
{
    const TFieldType type = table.Columns[index].DataType;
    const bool singleByte = kind == pfkString || (kind == pfkBlob && IsTextType(type) && !IsWideMemo(type));
    std::string_view units;
    if (!singleByte || !table.Latin1Text(row, index, units) || !IsLatin1AsRead(units))
        return false;
    text = units;
    return true;
}

template <class T> bool PlainData(const TStoredValues& values, size_t column, TPacketData& data)
{
    const std::optional<T> value = values.Plain<T>(column);
    if (value)
        data = *value;
    return value.has_value();
}

// A number the record holds as the packet takes it, put into `data`
// without a TFieldData between; false for any other value.
bool PlainPacketData(const TClientTable& table, const TClientRow& row, size_t column, TPacketFieldKind kind,
                     TPacketData& data)
{
    const TStoredValues values(table, row);
    switch (kind) {
    case pfkInteger:
        return PlainData<int64_t>(values, column, data);
    case pfkBoolean:
        return PlainData<bool>(values, column, data);
    case pfkFloat:
        return table.Columns[column].DataType != ftExtended && PlainData<double>(values, column, data);
    default:
        return false;
    }
}

// The numbers of a nested table's rows grouped by their parent row's
// origin, ascending in each group: the rows under a parent row are found
// without passing over the whole table.
class TChildRows {
public:
    TChildRows(const TClientTable& nested, int32_t parentRows)
        : FStarts(static_cast<size_t>(parentRows) + 2, 0)
    {
        const auto parents = static_cast<uint32_t>(parentRows);
        for (int32_t child = 1; child <= nested.RowCount(); ++child)
            if (const auto link = static_cast<uint32_t>(nested.Row(child).Link); link >= 1 && link <= parents)
                ++FStarts[link + 1];
        std::partial_sum(FStarts.begin(), FStarts.end(), FStarts.begin());
        FNumbers.resize(FStarts.back());
        std::vector<uint32_t> next(FStarts.begin(), FStarts.end() - 1);
        for (int32_t child = 1; child <= nested.RowCount(); ++child)
            if (const auto link = static_cast<uint32_t>(nested.Row(child).Link); link >= 1 && link <= parents)
                FNumbers[next[link]++] = child;
    }
    std::span<const int32_t> Of(int32_t origin) const
    {
        const auto link = static_cast<size_t>(origin);
        if (origin < 1 || link + 1 >= FStarts.size())
            return {};
        return {FNumbers.data() + FStarts[link], FNumbers.data() + FStarts[link + 1]};
    }

private:
    std::vector<uint32_t> FStarts;
    std::vector<int32_t> FNumbers;
};

std::vector<TPacketProperty> TableProperties(const TClientTable& table)
{
    std::vector<TPacketProperty> properties = table.Properties;
    SetChangeLog(properties, table.Log);
    const bool autoInc = std::any_of(table.Columns.begin(), table.Columns.end(),
                                     [](const TClientColumn& column) { return column.DataType == ftAutoInc; });
    if (autoInc)
        SetPacketProperty(properties, PacketProperty(QStringLiteral("AUTOINCVALUE"), pfkInteger, 4,
                                                     table.GetAutoIncValue()));
    return properties;
}

std::vector<TPacketColumn> PacketColumns(const TClientTable& table)
{
    std::vector<TPacketColumn> columns;
    for (const TClientColumn& column : table.Columns) {
        TPacketColumn packet;
        packet.Name = column.Name;
        packet.Attributes = AttributeBits(column.Attributes);
        packet.TypeFlags = column.TypeFlags;
        packet.Properties = column.Properties;
        packet.Children = column.Children;
        DescribeColumn(column, packet);
        if (column.NestedIndex >= 0) {
            const TClientTable& nested = *table.Nested[static_cast<size_t>(column.NestedIndex)];
            packet.Children = PacketColumns(nested);
            packet.TableProperties = TableProperties(nested);
        }
        columns.push_back(std::move(packet));
    }
    return columns;
}

TPacketTable PacketHeader(const TClientTable& table)
{
    TPacketTable packet;
    packet.Columns = PacketColumns(table);
    packet.Properties = TableProperties(table);
    return packet;
}

std::vector<TPacketFieldKind> PacketKinds(const TClientTable& table)
{
    std::vector<TPacketFieldKind> kinds;
    for (const TClientColumn& column : table.Columns) {
        TPacketColumn packet;
        DescribeColumn(column, packet);
        kinds.push_back(packet.Kind);
    }
    return kinds;
}

// A freed slot's values are null; a nested column's value, its rows, never is.
TPacketValueStatus StoredStatus(const TClientTable& table, const TClientRow& row, size_t column)
{
    if (row.State & prsFreed)
        return pvsNull;
    return table.Columns[column].NestedIndex >= 0 || !table.IsNull(row, column) ? pvsValue : pvsNull;
}

// The child rows stand under the parent row's first stored version.
std::span<const int32_t> ChildrenUnder(const TChildRows& children, const TClientRow& parent, int32_t number)
{
    return parent.Origin == number ? children.Of(number) : std::span<const int32_t>();
}

// Without a log the rows go out in the table's natural order, so a row
// inserted between others comes back in its place (with one, a row's number
// has to be its position in the packet). The freed slots, which are left out
// when written, keep their places.
void InNaturalOrder(const TClientTable& table, std::vector<int32_t>& numbers)
{
    std::vector<size_t> places;
    std::vector<int32_t> live;
    for (size_t place = 0; place < numbers.size(); ++place) {
        if (!(table.Row(numbers[place]).State & prsFreed)) {
            places.push_back(place);
            live.push_back(numbers[place]);
        }
    }
    std::stable_sort(live.begin(), live.end(),
                     [&table](int32_t a, int32_t b) { return table.Row(a).Seq < table.Row(b).Seq; });
    for (size_t i = 0; i < live.size(); ++i)
        numbers[places[i]] = live[i];
}

// The numbers of the top table's rows in the order they are written.
std::vector<int32_t> TopRowNumbers(const TClientTable& table)
{
    std::vector<int32_t> numbers(static_cast<size_t>(table.RowCount()));
    for (int32_t number = 1; number <= table.RowCount(); ++number)
        numbers[static_cast<size_t>(number - 1)] = number;
    if (table.Log.empty())
        InNaturalOrder(table, numbers);
    return numbers;
}

// Stored rows as packet rows, each value converted: a whole table's packet.
class TPacketRows {
public:
    std::vector<TPacketRow> Rows(const TClientTable& table, std::span<const int32_t> numbers)
    {
        std::vector<TPacketRow> rows(numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i)
            Row(table, numbers[i], rows[i]);
        return rows;
    }

private:
    struct TTableRows {
        std::vector<TPacketFieldKind> Kinds;
        // Of a nested table: its rows by parent row.
        std::optional<TChildRows> Children;
    };

    void Row(const TClientTable& table, int32_t number, TPacketRow& packet)
    {
        const TTableRows& rows = Of(table);
        const TClientRow& row = table.Row(number);
        packet.State = row.State;
        packet.Number = static_cast<uint32_t>(number);
        packet.Values.resize(table.Columns.size());
        for (size_t i = 0; i < table.Columns.size(); ++i) {
            const TClientColumn& column = table.Columns[i];
            TPacketValue& value = packet.Values[i];
            value.Status = StoredStatus(table, row, i);
            if (value.Status != pvsValue)
                continue;
            if (column.NestedIndex >= 0) {
                const TClientTable& nested = *table.Nested[static_cast<size_t>(column.NestedIndex)];
                value.Data = Rows(nested, ChildrenUnder(*Of(nested).Children, row, number));
            } else {
                value.Data = RowPacketData(table, rows.Kinds[i], row, i);
            }
        }
    }

    const TTableRows& Of(const TClientTable& table)
    {
        auto found = FTables.find(&table);
        if (found == FTables.end()) {
            TTableRows rows{PacketKinds(table), std::nullopt};
            if (const TClientTable* parent = table.GetParent())
                rows.Children.emplace(table, parent->RowCount());
            found = FTables.emplace(&table, std::move(rows)).first;
        }
        return found->second;
    }

    std::map<const TClientTable*, TTableRows> FTables;
};

// The stored rows read in place as a writer asks for them: no row becomes a
// TPacketRow, a text the record holds as the very bytes the packet takes is
// handed on as it stands, and any other value is converted into one reused
// packet value.
class TStoredRows : public TPacketRowSource {
public:
    explicit TStoredRows(const TClientTable& table) : FKeepFreed(!table.Log.empty())
    {
        AddTable(table, 0, 0);
        FTop = TopRowNumbers(table);
        // Without a log the freed slots are left out, as the writers leave
        // them out of a packet held whole.
        if (!FKeepFreed)
            std::erase_if(FTop, [&table](int32_t number) { return table.Row(number).State & prsFreed; });
        FTables.front().Next = FTop.data();
    }
    size_t Count() const override { return FTop.size(); }
    size_t BeginRows(size_t table) override
    {
        TTable& rows = FTables[table];
        const TTable& parent = FTables[rows.Parent];
        const std::span<const int32_t> numbers = ChildrenUnder(*rows.Children, *parent.Row, parent.Number);
        rows.Next = numbers.data();
        if (FKeepFreed)
            return numbers.size();
        return static_cast<size_t>(std::count_if(numbers.begin(), numbers.end(), [&rows](int32_t number) {
            return !(rows.Table->Row(number).State & prsFreed);
        }));
    }
    void NextRow(size_t table) override
    {
        TTable& rows = FTables[table];
        do {
            rows.Number = *rows.Next++;
            rows.Row = &rows.Table->Row(rows.Number);
        } while (table != 0 && !FKeepFreed && (rows.Row->State & prsFreed));
    }
    uint8_t State(size_t table) const override { return FTables[table].Row->State; }
    uint32_t Number(size_t table) const override { return static_cast<uint32_t>(FTables[table].Number); }
    TPacketValueStatus Status(size_t table, size_t column) const override
    {
        return StoredStatus(*FTables[table].Table, *FTables[table].Row, column);
    }
    TPacketCell Value(size_t table, size_t column) override
    {
        const TTable& rows = FTables[table];
        const TPacketFieldKind kind = rows.Kinds[column];
        if (rows.Row->Held == 0) {
            if (PlainPacketData(*rows.Table, *rows.Row, column, kind, FData))
                return {&FData, {}};
            if (std::string_view bytes; SingleByteText(*rows.Table, *rows.Row, column, kind, bytes))
                return {nullptr, bytes};
        }
        FData = RowPacketData(*rows.Table, kind, *rows.Row, column);
        return {&FData, {}};
    }

private:
    struct TTable {
        const TClientTable* Table = nullptr;
        std::vector<TPacketFieldKind> Kinds;
        // The parent table's number; a nested table's rows by parent row.
        size_t Parent = 0;
        std::optional<TChildRows> Children;
        const int32_t* Next = nullptr;
        int32_t Number = 0;
        const TClientRow* Row = nullptr;
    };

    // The tables numbered as the writers number them.
    void AddTable(const TClientTable& table, size_t parent, int32_t parentRows)
    {
        const size_t number = FTables.size();
        TTable& rows = FTables.emplace_back();
        rows.Table = &table;
        rows.Kinds = PacketKinds(table);
        rows.Parent = parent;
        if (table.GetParent())
            rows.Children.emplace(table, parentRows);
        for (const TClientColumn& column : table.Columns)
            if (column.NestedIndex >= 0)
                AddTable(*table.Nested[static_cast<size_t>(column.NestedIndex)], number, table.RowCount());
    }

    bool FKeepFreed;
    std::vector<int32_t> FTop;
    std::vector<TTable> FTables;
    TPacketData FData;
};

}  // namespace

TPacketTable TableToPacket(const TClientTable& table)
{
    TPacketTable packet = PacketHeader(table);
    packet.Rows = TPacketRows().Rows(table, TopRowNumbers(table));
    return packet;
}

QByteArray SaveTable(const TClientTable& table, TDataPacketFormat format)
{
    TStoredRows rows(table);
    return SaveDataPacket(PacketHeader(table), rows, format);
}

namespace {

// ---- Packet to storage

void ReadColumns(TClientTable& table, const std::vector<TPacketColumn>& columns);

std::vector<TPacketProperty> KeptProperties(const std::vector<TPacketProperty>& properties, TClientTable& table)
{
    std::vector<TPacketProperty> kept = properties;
    RemovePacketProperty(kept, u"CHANGE_LOG");
    if (const TPacketProperty* autoInc = FindPacketProperty(kept, u"AUTOINCVALUE");
        autoInc && !autoInc->Values.empty())
        if (int64_t value = 0; PacketIntegerValue(autoInc->Values.front(), value))
            table.SetAutoIncValue(value);
    RemovePacketProperty(kept, u"AUTOINCVALUE");
    return kept;
}

void ReadColumns(TClientTable& table, const std::vector<TPacketColumn>& columns)
{
    for (const TPacketColumn& packet : columns) {
        TClientColumn& column = table.AddColumn(packet.Name, FieldTypeOf(packet));
        column.Attributes = AttributesOf(packet.Attributes);
        column.Properties = packet.Properties;
        column.TypeFlags = packet.TypeFlags;
        column.Children = packet.Children;
        if (column.DataType == ftBCD || column.DataType == ftFMTBcd) {
            column.Size = IntegerProperty(packet.Properties, u"DECIMALS", 0);
            column.Precision = IntegerProperty(packet.Properties, u"WIDTH", 0);
        } else if (packet.Kind == pfkString || packet.Kind == pfkWideString) {
            column.Size = IntegerProperty(packet.Properties, u"WIDTH", 0);
        }
        if (column.NestedIndex >= 0) {
            TClientTable& nested = *table.Nested.back();
            ReadColumns(nested, packet.Children);
            nested.Properties = KeptProperties(packet.TableProperties, nested);
        }
    }
}

void CheckLog(const TClientTable& table)
{
    const auto rows = static_cast<uint32_t>(table.RowCount());
    for (const TChangeLogEntry& entry : table.Log) {
        bool valid = entry.Row >= 1 && entry.Row <= rows;
        if (entry.Kind == pckNested)
            valid = valid && entry.Replaced >= 1 && entry.Replaced <= table.Nested.size();
        else if (entry.Kind == pckModify)
            valid = valid && entry.Replaced >= 1 && entry.Replaced <= rows;
        else
            valid = valid && (entry.Kind == pckInsert || entry.Kind == pckDelete);
        if (!valid)
            RaisePacketError(QStringLiteral("registro de alterações inválido (%1, %2, %3)")
                                 .arg(entry.Row)
                                 .arg(entry.Replaced)
                                 .arg(entry.Kind));
    }
}

// The value a row stores for a packet value, which the row keeps as held
// when the stored value cannot give it back; the packet's value is spent.
TFieldData StoredValue(TClientTable& table, TPacketFieldKind kind, TPacketData& data, TClientRow& row, size_t index)
{
    const TClientColumn& column = table.Columns[index];
    TFieldData value = FromPacketData(column, kind, data);
    if (IsPacketValueType(column.DataType) || (MayHoldMore(kind) && ToPacketData(column, kind, value) != data))
        table.HoldValue(row, index, std::move(data));
    data = std::monostate();
    return value;
}

// One table of the tree being filled, with what its rows need until the
// whole packet is read: rows are stored as they come and placed by their
// numbers at the end, when the parents' first stored versions are known.
// The file's numbers of a table's rows, in the order read. Mostly they are
// 1, 2, 3 ...: no list is kept until one is not.
class TReadNumbers {
public:
    void push_back(uint32_t number)
    {
        if (FList.empty() && number == FCount + 1) {
            ++FCount;
            return;
        }
        if (FList.empty()) {
            FList.resize(FCount);
            std::iota(FList.begin(), FList.end(), uint32_t{1});
        }
        FList.push_back(number);
        ++FCount;
    }
    uint32_t operator[](size_t place) const { return FList.empty() ? static_cast<uint32_t>(place + 1) : FList[place]; }
    size_t size() const { return FCount; }
    // Numbered 1, 2, 3 ... in the order read: no number is repeated.
    bool InOrder() const { return FList.empty(); }

private:
    uint32_t FCount = 0;
    std::vector<uint32_t> FList;
};

// The places of the parent rows of a nested table's rows, in the order read:
// rows under one parent row come together, so a run per parent row.
class TParentPlaces {
public:
    void push_back(uint32_t place)
    {
        if (!FRuns.empty() && FRuns.back().Place == place)
            ++FRuns.back().Count;
        else
            FRuns.push_back({place, 1});
    }
    // visit(first, count, place) for each run of rows, in order.
    template <class Visit> void ForEachRun(Visit visit) const
    {
        size_t first = 0;
        for (const TRun& run : FRuns) {
            visit(first, static_cast<size_t>(run.Count), run.Place);
            first += run.Count;
        }
    }

private:
    struct TRun {
        uint32_t Place;
        uint32_t Count;
    };
    std::vector<TRun> FRuns;
};

struct TTableFill {
    TClientTable* Table = nullptr;
    const std::vector<TPacketColumn>* Columns = nullptr;
    const std::vector<TPacketProperty>* Properties = nullptr;
    TReadNumbers Numbers;
    TParentPlaces Parents;  // of a nested table's rows
    TClientRecord Record;           // the row being stored
    std::vector<bool> Dropped;      // rows read but not kept
    TTableFill* Parent = nullptr;
    std::vector<TTableFill> Children;  // by the nested table's index
};

// Whether a column's values can go straight from the reader to the record:
// a packet value the stored one cannot give back has to be held, and a
// value whose conversion can fail is converted once its row is read whole,
// as with the rows handed on as TPacketRow.
bool StoredAsRead(const TClientColumn& column, TPacketFieldKind kind)
{
    return !IsPacketValueType(column.DataType) && !MayHoldMore(kind) && kind != pfkUnsigned &&
           !IsWideMemo(column.DataType);
}

constexpr size_t MostRowsExpected = size_t{1} << 20;

class TTableFiller : public TPacketRowSink, TPacketValueTarget {
public:
    explicit TTableFiller(TPacketTextLength textLength = ptlAny, TPacketOwnWidths ownWidths = {})
        : FTextLength(textLength), FOwnWidths(std::move(ownWidths))
    {
    }

    bool TextsWithinWidth() const override { return FTextLength == ptlWithinWidth; }
    TPacketOwnWidths OwnTextWidths() const override { return FOwnWidths; }
    uint64_t RowBytes(size_t columns) const override
    {
        static_assert(sizeof(TClientRow) <= 40, "a row and its number in the lists take PacketTableRowBytes");
        return PacketTableRowBytes(columns);
    }

    void Structure(const TPacketTable& header) override
    {
        FHeader = header;
        FTable = std::make_unique<TClientTable>();
        ReadColumns(*FTable, FHeader.Columns);
        FTable->Properties = KeptProperties(FHeader.Properties, *FTable);
        Prepare(FRoot, *FTable, FHeader.Columns, FHeader.Properties, nullptr);
    }

    // A nested row's parent is the next row its parent table will store.
    void Row(size_t table, TPacketRow& row) override
    {
        TTableFill& fill = *FFills[table];
        Store(fill, row, fill.Parent ? static_cast<uint32_t>(fill.Parent->Numbers.size()) : 0);
    }

    TPacketValueTarget* ValueTarget() override
    {
        for (TTableFill* fill : FFills) {
            for (size_t i = 0; i < fill->Table->Columns.size(); ++i)
                if (!StoredAsRead(fill->Table->Columns[i], (*fill->Columns)[i].Kind))
                    return nullptr;
            fill->Record.Reset(fill->Table->Columns.size());
        }
        return this;
    }

    void Value(size_t table, size_t column, TPacketData& data) override
    {
        TTableFill& fill = *FFills[table];
        fill.Record.Set(column, FromPacketData(fill.Table->Columns[column], (*fill.Columns)[column].Kind, data));
    }

    void Integer(size_t table, size_t column, int64_t value) override
    {
        FFills[table]->Record.SetInteger(column, value);
    }

    void Boolean(size_t table, size_t column, bool value) override
    {
        FFills[table]->Record.SetBoolean(column, value);
    }

    void Real(size_t table, size_t column, double value) override
    {
        FFills[table]->Record.SetReal(column, value);
    }

    void Date(size_t table, size_t column, int32_t day) override
    {
        FFills[table]->Record.Set(column, DateOfDay(day));
    }

    void Time(size_t table, size_t column, int32_t milliseconds) override
    {
        FFills[table]->Record.Set(column, TimeOfMilliseconds(milliseconds));
    }

    void DateTime(size_t table, size_t column, double milliseconds) override
    {
        FFills[table]->Record.SetReal(column, FromMilliseconds(milliseconds));
    }

    // An empty text or blob is stored as null.
    void Text(size_t table, size_t column, std::string_view bytes) override
    {
        TTableFill& fill = *FFills[table];
        const TClientColumn& target = fill.Table->Columns[column];
        if (bytes.empty())
            return;
        if ((*fill.Columns)[column].Kind == pfkBlob && !IsTextType(target.DataType))
            fill.Record.SetBytes(column, bytes);
        else if (IsLatin1AsRead(bytes))
            fill.Record.SetLatin1(column, bytes);
        else
            fill.Record.Set(column, DecodeWin1252(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()))));
    }

    void EndRow(size_t table, uint8_t state, uint32_t number) override
    {
        TTableFill& fill = *FFills[table];
        TClientTable& target = *fill.Table;
        TClientRow& row = target.Rows.emplace_back();
        row.State = state;
        fill.Numbers.push_back(number);
        if (fill.Parent)
            fill.Parents.push_back(static_cast<uint32_t>(fill.Parent->Numbers.size()));
        target.SetRecord(row, fill.Record);
        fill.Record.Reset(target.Columns.size());
    }

    // A key is an integer or a text; other values do not name a row.
    void NameRefusedRow(size_t table, EPacketTextTooLong& refusal) override
    {
        const TClientTable& stored = *FFills[table]->Table;
        if (stored.Rows.size() == 0)
            return;
        const TClientRow& row = stored.Rows[stored.Rows.size() - 1];
        for (size_t i = 0; i < stored.Columns.size(); ++i) {
            const TFieldData value = stored.Value(row, i);
            if (const auto* number = std::get_if<int64_t>(&value))
                refusal.Row[stored.Columns[i].Name] = QString::number(*number);
            else if (const auto* text = std::get_if<QString>(&value))
                refusal.Row[stored.Columns[i].Name] = *text;
        }
    }

    void Expect(uint64_t bytes) override
    {
        FTable->ExpectRecordBytes(static_cast<size_t>(std::min<uint64_t>(bytes, std::numeric_limits<size_t>::max())));
    }

    // The count comes from the file: room is taken for a million rows at
    // most, the rows past them find it as they come.
    void ExpectRows(size_t table, uint64_t rows) override
    {
        FFills[table]->Table->ExpectRows(static_cast<size_t>(std::min<uint64_t>(rows, MostRowsExpected)));
    }

    void Finish(const TPacketTable&) override
    {
        FRoot.Dropped.assign(FRoot.Numbers.size(), false);
        Place(FRoot);
    }

    // The keys are indexed once the reader is done, so that the file's
    // bytes are gone by then.
    std::unique_ptr<TClientTable> Take()
    {
        FFills.clear();
        FRoot = TTableFill();
        FTable->IndexRows();
        return std::move(FTable);
    }

private:
    // The fills in the order the sink numbers the tables.
    void Prepare(TTableFill& fill, TClientTable& table, const std::vector<TPacketColumn>& columns,
                 const std::vector<TPacketProperty>& properties, TTableFill* parent)
    {
        fill.Table = &table;
        fill.Columns = &columns;
        fill.Properties = &properties;
        fill.Parent = parent;
        FFills.push_back(&fill);
        fill.Children.resize(table.Nested.size());
        for (size_t i = 0; i < table.Columns.size(); ++i)
            if (const int32_t index = table.Columns[i].NestedIndex; index >= 0)
                Prepare(fill.Children[static_cast<size_t>(index)], *table.Nested[static_cast<size_t>(index)],
                        columns[i].Children, columns[i].TableProperties, &fill);
    }

    // Stores the row's values as they come (its nested rows are stored
    // already); the packet's values are spent.
    static void Store(TTableFill& fill, TPacketRow& packet, uint32_t parent)
    {
        TClientTable& table = *fill.Table;
        if (packet.Values.size() != table.Columns.size())
            RaisePacketError(QStringLiteral("linha com número de valores diferente do de colunas"));
        TClientRow& row = table.Rows.emplace_back();
        row.State = packet.State;
        fill.Numbers.push_back(packet.Number);
        if (fill.Parent)
            fill.Parents.push_back(parent);
        fill.Record.Reset(table.Columns.size());
        for (size_t i = 0; i < table.Columns.size(); ++i) {
            TPacketValue& value = packet.Values[i];
            if (value.Status == pvsValue && table.Columns[i].NestedIndex < 0)
                fill.Record.Set(i, StoredValue(table, (*fill.Columns)[i].Kind, value.Data, row, i));
        }
        table.SetRecord(row, fill.Record);
    }

    // The rows of a nested table under rows the parent table did not keep go
    // with them; a row listed twice (under two parents, or twice under one)
    // belongs to the first listing. A number past what PlaceByNumber accepts
    // is left for it to refuse.
    static void DropRepeated(TTableFill& fill, const std::vector<bool>& parentDropped)
    {
        fill.Dropped.assign(fill.Numbers.size(), false);
        size_t listed = 0;
        fill.Parents.ForEachRun([&](size_t first, size_t count, uint32_t place) {
            if (parentDropped[place])
                std::fill_n(fill.Dropped.begin() + static_cast<std::ptrdiff_t>(first), count, true);
            else
                listed += count;
        });
        if (fill.Numbers.InOrder())
            return;
        std::vector<bool> seen(2 * listed + 1025);
        for (size_t i = 0; i < fill.Numbers.size(); ++i) {
            const uint32_t number = fill.Numbers[i];
            if (fill.Dropped[i] || number >= seen.size())
                continue;
            fill.Dropped[i] = seen[number];
            seen[number] = true;
        }
    }

    // Puts each kept row at its number; the numbers no row took are freed
    // slots. Rows numbered 1, 2, 3 ... in the order read stay where they are.
    static void PlaceByNumber(TTableFill& fill)
    {
        TClientTable& table = *fill.Table;
        uint32_t highest = 0;
        size_t kept = 0;
        bool inOrder = true;
        for (size_t i = 0; i < fill.Numbers.size(); ++i) {
            if (fill.Dropped[i]) {
                inOrder = false;
                continue;
            }
            highest = std::max(highest, fill.Numbers[i]);
            inOrder = inOrder && fill.Numbers[i] == ++kept;
        }
        // Numbers come from the file: allow the gaps of left-out slots, not more.
        if (highest > 2 * kept + 1024)
            RaisePacketError(QStringLiteral("número de linha fora do intervalo (%1)").arg(highest));
        if (inOrder)
            return;
        TClientRows placed(highest);
        std::vector<bool> filled(highest, false);
        for (size_t i = 0; i < fill.Numbers.size(); ++i) {
            const uint32_t number = fill.Numbers[i];
            if (fill.Dropped[i])
                continue;
            if (number == 0 || filled[number - 1])
                RaisePacketError(QStringLiteral("número de linha repetido ou inválido (%1)").arg(number));
            filled[number - 1] = true;
            placed[number - 1] = std::move(table.Rows[i]);
        }
        for (uint32_t number = 1; number <= highest; ++number)
            if (!filled[number - 1])
                placed[number - 1].State = prsFreed;
        table.Rows = std::move(placed);
    }

    // Places the table's rows and reads its change log; then links the
    // nested rows to their parents' first stored versions and places them.
    static void Place(TTableFill& fill)
    {
        TClientTable& table = *fill.Table;
        PlaceByNumber(fill);
        for (int32_t number = 1; number <= table.RowCount(); ++number)
            table.Row(number).Origin = number;
        table.Log = GetChangeLog(*fill.Properties);
        CheckLog(table);
        for (const TChangeLogEntry& entry : table.Log)
            if (entry.Kind == pckModify)
                table.Row(static_cast<int32_t>(entry.Row)).Origin =
                    table.Row(static_cast<int32_t>(entry.Replaced)).Origin;
        for (TTableFill& child : fill.Children) {
            DropRepeated(child, fill.Dropped);
            child.Parents.ForEachRun([&](size_t first, size_t count, uint32_t place) {
                if (fill.Dropped[place])
                    return;
                const int32_t link = table.Row(static_cast<int32_t>(fill.Numbers[place])).Origin;
                for (size_t i = first; i < first + count; ++i)
                    if (!child.Dropped[i])
                        child.Table->Rows[i].Link = link;
            });
            Place(child);
        }
    }

    TPacketTextLength FTextLength;
    TPacketOwnWidths FOwnWidths;
    TPacketTable FHeader;
    std::unique_ptr<TClientTable> FTable;
    TTableFill FRoot;
    std::vector<TTableFill*> FFills;
};

}  // namespace

std::unique_ptr<TClientTable> TableFromPacket(TPacketTable packet)
{
    TTableFiller filler;
    SendPacket(packet, filler);
    return filler.Take();
}

std::unique_ptr<TClientTable> LoadTable(TStream& stream, TPacketTextLength textLength,
                                        const TPacketOwnWidths& ownWidths)
{
    TTableFiller filler(textLength, ownWidths);
    ReadDataPacket(stream, filler);
    return filler.Take();
}
