/*
 * Holds the rules for what a data packet may contain, and carries packets between bytes, streams
 * and tables held in memory. Reading tells the form from the first bytes and hands the rest to the
 * binary or XML reader, which feeds a row sink; a sink needs the structure first, then the rows
 * with child rows ahead of their parent, then the finish. Writing runs the other way: a row source
 * is walked from parent to child. Both directions name tables by one shared numbering: 0 for the
 * top table, then the nested ones depth first, each before the tables inside it.
 */
#include "platform/data/DataPacket.h"

#include "platform/data/DataPacketBinary.h"
#include "platform/data/DataPacketXml.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>


namespace {

// Days are counted with 0001-01-01 as day 1; PacketDateFits lets day 0 in as well.
constexpr int32_t LastDayNumber = 3652059;  // 9999-12-31
constexpr int32_t MSecsInDay = 86400000;
// The last millisecond of the last day. The product is formed in double because it is far beyond
// the range of int32_t.
constexpr double LastDateTimeMSecs = (static_cast<double>(LastDayNumber) + 1) * MSecsInDay - 1;
constexpr int MaxDecimalDigits = 60;

// Whether a signed value fits in `size` bytes: for size 1 the limit is 1 << 7 = 128, so -128 to
// 127 pass.
bool IntegerFits(int64_t value, uint16_t size)
{
    // Eight bytes hold every int64_t, and the shift below would land on the sign bit and give no
    // usable limit.
    if (size == 8)
        return true;
    const int64_t limit = int64_t{1} << (size * 8 - 1);
    return value >= -limit && value < limit;
}

// For size 2 the value must be below 1 << 16 = 65536. Size 8 has to be answered before the shift,
// since shifting a 64-bit number by 64 is undefined.
bool UnsignedFits(uint64_t value, uint16_t size)
{
    return size == 8 || value < (uint64_t{1} << (size * 8));
}

// Scale may equal the number of digits but not pass it: the digits "05" go with a Scale of up to
// 2, and a Scale of 3 is refused. An empty digit string is refused too.
bool ValidDecimal(const TPacketDecimal& value)
{
    const qsizetype count = value.Digits.size();
    if (count < 1 || count > MaxDecimalDigits || value.Scale > count)
        return false;
    return std::all_of(value.Digits.begin(), value.Digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The year is bounded separately because QDate accepts years outside 1 to 9999. A kind without an
// offset must carry zeros there, so an offset that would be lost is refused instead.
bool ValidTimeStamp(const TPacketTimeStamp& value, bool withOffset)
{
    if (value.Year < 1 || value.Year > 9999 || !QDate::isValid(value.Year, value.Month, value.Day))
        return false;
    if (value.Hour > 23 || value.Minute > 59 || value.Second > 59 || value.Fraction > 999)
        return false;
    if (!withOffset)
        return value.OffsetHour == 0 && value.OffsetMinute == 0;
    // Hour and minute of an offset must point the same way: -3 and -30 pass, -3 and 30 do not.
    // Zero goes with either sign.
    const bool sameSign = (value.OffsetHour >= 0 && value.OffsetMinute >= 0) ||
                          (value.OffsetHour <= 0 && value.OffsetMinute <= 0);
    return sameSign && std::abs(value.OffsetHour) <= 23 && std::abs(value.OffsetMinute) <= 59;
}

// A struct is held as exactly one row; arrays and nested tables may have any number, none
// included. The rows' own values are not looked at.
bool ValidRows(TPacketFieldKind kind, const std::vector<TPacketRow>& rows)
{
    return kind != pfkStruct || rows.size() == 1;
}

// Null when the data holds another alternative, so callers test the pointer before they read
// through it.
template <typename T>
const T* As(const TPacketData& data)
{
    return std::get_if<T>(&data);
}

}  // namespace

bool IsVariableLengthKind(TPacketFieldKind kind)
{
    return kind == pfkString || kind == pfkWideString || kind == pfkBlob;
}

bool IsCompositeKind(TPacketFieldKind kind)
{
    return kind == pfkStruct || kind == pfkArray || kind == pfkNested;
}

// For the variable-length kinds the size is that of the length prefix, not of the value. Composite
// kinds have no size that passes here, and a kind value outside the enumeration falls through to
// false.
bool IsValidKindSize(TPacketFieldKind kind, uint16_t size)
{
    switch (kind) {
    case pfkInteger:
    case pfkUnsigned:
        return size == 1 || size == 2 || size == 4 || size == 8;
    case pfkBoolean:
        return size == 2;
    case pfkFloat:
        return size == 8 || size == 10;
    case pfkFixed:
    case pfkFixedFMT:
        return size == 32;
    case pfkDate:
    case pfkTime:
    case pfkSingle:
        return size == 4;
    case pfkDateTime:
        return size == 8;
    case pfkString:
    case pfkWideString:
    case pfkBlob:
        return size == 1 || size == 2 || size == 4;
    case pfkSQLDateTime:
        return size == 16;
    case pfkSQLDateTimeOffset:
        return size == 20;
    case pfkStruct:
    case pfkArray:
    case pfkNested:
        return false;
    }
    return false;
}

bool PacketDateFits(int32_t day)
{
    return day >= 0 && day <= LastDayNumber;
}

// Midnight at the end of the day, 86400000, is already outside.
bool PacketTimeFits(int32_t milliseconds)
{
    return milliseconds >= 0 && milliseconds < MSecsInDay;
}

// A NaN fits no range.
bool PacketDateTimeFits(double milliseconds)
{
    return milliseconds >= 0 && milliseconds <= LastDateTimeMSecs;
}

// Checks first that the data holds the alternative its kind calls for, then its range; the order
// keeps the null from As from being dereferenced. Text and blob lengths are not checked, and
// composite kinds ignore `size`, which is why TPacketRowList can pass 0.
bool DataFitsKind(TPacketFieldKind kind, uint16_t size, const TPacketData& data)
{
    switch (kind) {
    case pfkInteger:
        return As<int64_t>(data) && IntegerFits(*As<int64_t>(data), size);
    case pfkUnsigned:
        return As<uint64_t>(data) && UnsignedFits(*As<uint64_t>(data), size);
    case pfkBoolean:
        return As<bool>(data) != nullptr;
    case pfkFloat:
        // A 10-byte float travels as TPacketExtended, and a plain double is refused for it, just
        // as the reverse is.
        return size == 10 ? As<TPacketExtended>(data) != nullptr : As<double>(data) != nullptr;
    case pfkSingle:
        return As<float>(data) != nullptr;
    case pfkFixed:
    case pfkFixedFMT:
        return As<TPacketDecimal>(data) && ValidDecimal(*As<TPacketDecimal>(data));
    case pfkDate:
        return As<int32_t>(data) && PacketDateFits(*As<int32_t>(data));
    case pfkTime:
        return As<int32_t>(data) && PacketTimeFits(*As<int32_t>(data));
    case pfkDateTime:
        return As<double>(data) && PacketDateTimeFits(*As<double>(data));
    case pfkString:
    case pfkWideString:
        return As<QString>(data) != nullptr;
    case pfkBlob:
        return As<QByteArray>(data) != nullptr;
    case pfkSQLDateTime:
    case pfkSQLDateTimeOffset:
        return As<TPacketTimeStamp>(data) &&
               ValidTimeStamp(*As<TPacketTimeStamp>(data), kind == pfkSQLDateTimeOffset);
    case pfkStruct:
    case pfkArray:
    case pfkNested:
        return As<std::vector<TPacketRow>>(data) && ValidRows(kind, *As<std::vector<TPacketRow>>(data));
    }
    return false;
}

// Picks the length prefix from the widest value in bytes. A wide string of width 126 takes 252
// bytes and a 1-byte prefix; width 127 takes 254 and needs 2. Blobs have no width to go by and get
// 4.
uint16_t PacketPrefixWidth(TPacketFieldKind kind, int32_t width)
{
    if (kind == pfkBlob)
        return 4;
    // Widened to 64 bits before doubling, so a large width cannot overflow.
    const int64_t bytes = kind == pfkWideString ? int64_t{width} * 2 : width;
    if (bytes <= 253)
        return 1;
    return bytes <= 0xFFFF ? 2 : 4;
}

TPacketColumn PacketColumn(const QString& name, TPacketFieldKind kind, uint16_t size, uint16_t attributes)
{
    TPacketColumn column;
    column.Name = name;
    column.Kind = kind;
    column.Size = size;
    column.Attributes = attributes;
    return column;
}

TPacketColumn StringPacketColumn(const QString& name, TPacketFieldKind kind, int16_t width)
{
    TPacketColumn column = PacketColumn(name, kind, PacketPrefixWidth(kind, width));
    // The width has to be stored as int64_t: that is the alternative DataFitsKind accepts for
    // pfkInteger, and a narrower type would not say which one is meant.
    column.Properties.push_back(PacketProperty(QStringLiteral("WIDTH"), pfkInteger, 2, int64_t{width}));
    return column;
}

// IsTextMemo reads this SUBTYPE back to decide whether the blob is text.
TPacketColumn BlobPacketColumn(const QString& name, const QString& subtype)
{
    TPacketColumn column = PacketColumn(name, pfkBlob, 4);
    column.Properties.push_back(StringPacketProperty(QStringLiteral("SUBTYPE"), subtype));
    return column;
}

TPacketValue PacketValue(TPacketData data)
{
    return TPacketValue{pvsValue, std::move(data)};
}

TPacketValue PacketNull()
{
    return TPacketValue{};
}

// Returns the first match, or null. The pointer leads into the vector, so it is good only until
// the vector changes.
const TPacketProperty* FindPacketProperty(const std::vector<TPacketProperty>& properties, QStringView name)
{
    for (const TPacketProperty& property : properties)
        if (property.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &property;
    return nullptr;
}

// An existing property is replaced where it stands, which keeps the order of the list, and its
// name takes the new spelling. Only the first match is replaced.
void SetPacketProperty(std::vector<TPacketProperty>& properties, TPacketProperty property)
{
    for (TPacketProperty& existing : properties) {
        if (existing.Name.compare(property.Name, Qt::CaseInsensitive) == 0) {
            existing = std::move(property);
            return;
        }
    }
    properties.push_back(std::move(property));
}

// Takes out every property of that name, and does nothing when there is none.
void RemovePacketProperty(std::vector<TPacketProperty>& properties, QStringView name)
{
    std::erase_if(properties, [&](const TPacketProperty& property) {
        return property.Name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

TPacketProperty PacketProperty(const QString& name, TPacketFieldKind kind, uint16_t size, TPacketData value)
{
    TPacketProperty property{name, kind, size, false, 0, {}};
    property.Values.push_back(std::move(value));
    return property;
}

TPacketProperty StringPacketProperty(const QString& name, const QString& text)
{
    // The prefix is chosen by UTF-16 units: 255 still take 1 byte, 256 take 2 and 65536 take 4.
    const uint16_t width = text.size() <= 0xFF ? 1 : text.size() <= 0xFFFF ? 2 : 4;
    return PacketProperty(name, pfkString, width, text);
}

TPacketProperty PacketArrayProperty(const QString& name, TPacketFieldKind kind, uint16_t size,
                                    std::vector<TPacketData> values)
{
    return TPacketProperty{name, kind, size, true, 0, std::move(values)};
}

// Unlike FindPacketProperty, the name must match in case as well: "WIDTH" is known, "Width" is
// not. On false the three results are left untouched.
bool KnownPropertyType(QStringView name, TPacketFieldKind& kind, uint16_t& size, bool& isArray)
{
    struct TKnown {
        const char16_t* Name;
        TPacketFieldKind Kind;
        uint16_t Size;
        bool IsArray;
    };
    static constexpr TKnown known[] = {
        {u"UNIQUE_KEY", pfkUnsigned, 2, true},    {u"DEFAULT_ORDER", pfkUnsigned, 2, true},
        {u"PRIMARY_KEY", pfkUnsigned, 2, true},   {u"CHANGE_LOG", pfkUnsigned, 4, true},
        {u"MD_SEMANTICS", pfkUnsigned, 4, true},  {u"MD_FIELDLINKS", pfkUnsigned, 4, true},
        {u"SERVER_COL", pfkString, 1, false},     {u"SUBTYPE", pfkString, 1, false},
        {u"TABLENAME", pfkString, 1, false},      {u"TYPENAME", pfkString, 1, false},
        {u"DATASET_DELTA", pfkBoolean, 2, false}, {u"READONLY", pfkBoolean, 2, false},
        {u"CALCULATED", pfkBoolean, 2, false},    {u"DELTA", pfkBoolean, 2, false},
        {u"DECIMALS", pfkInteger, 2, false},      {u"WIDTH", pfkInteger, 2, false},
        {u"LCID", pfkInteger, 2, false},          {u"UPDATEMODE", pfkInteger, 2, false},
        {u"AUTOINCVALUE", pfkInteger, 4, false},
    };
    for (const TKnown& entry : known) {
        if (name == QStringView(entry.Name)) {
            kind = entry.Kind;
            size = entry.Size;
            isArray = entry.IsArray;
            return true;
        }
    }
    return false;
}

// Reads either integer alternative as signed. An unsigned number above the int64_t maximum is
// refused rather than wrapped to a negative one, and on false `value` keeps what it had.
bool PacketIntegerValue(const TPacketData& data, int64_t& value)
{
    if (const int64_t* signedValue = std::get_if<int64_t>(&data)) {
        value = *signedValue;
        return true;
    }
    const uint64_t* unsignedValue = std::get_if<uint64_t>(&data);
    if (!unsignedValue || *unsignedValue > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return false;
    value = static_cast<int64_t>(*unsignedValue);
    return true;
}

// Reads the flat list back as entries of three: six numbers give two entries. No property means an
// empty log, while a list of the wrong shape raises an error.
std::vector<TChangeLogEntry> GetChangeLog(const std::vector<TPacketProperty>& properties)
{
    std::vector<TChangeLogEntry> log;
    const TPacketProperty* property = FindPacketProperty(properties, u"CHANGE_LOG");
    if (!property)
        return log;
    const bool integer = property->Kind == pfkInteger || property->Kind == pfkUnsigned;
    if (!property->IsArray || !integer || property->Values.size() % 3 != 0)
        RaisePacketError(QStringLiteral("CHANGE_LOG não é uma lista de números em trios"));
    auto number = [&](size_t index) {
        int64_t value = 0;
        // The entries are 32 bits wide, so the range is checked before the cast could cut a number
        // short.
        if (!PacketIntegerValue(property->Values[index], value) || value < 0 ||
            value > std::numeric_limits<uint32_t>::max())
            RaisePacketError(QStringLiteral("CHANGE_LOG contém um número inválido"));
        return static_cast<uint32_t>(value);
    };
    for (size_t i = 0; i < property->Values.size(); i += 3)
        log.push_back({number(i), number(i + 1), number(i + 2)});
    return log;
}

// A property with an empty list counts as no log. The values are not validated here; GetChangeLog
// does that.
bool HasChangeLog(const std::vector<TPacketProperty>& properties)
{
    const TPacketProperty* property = FindPacketProperty(properties, u"CHANGE_LOG");
    return property && !property->Values.empty();
}

void SetChangeLog(std::vector<TPacketProperty>& properties, const std::vector<TChangeLogEntry>& log)
{
    // An empty log is stored as no property at all, so a table whose log has been emptied looks
    // the same as one that never had one.
    if (log.empty()) {
        RemovePacketProperty(properties, u"CHANGE_LOG");
        return;
    }
    std::vector<TPacketData> values;
    values.reserve(log.size() * 3);
    for (const TChangeLogEntry& entry : log) {
        // The order Row, Replaced, Kind is the one GetChangeLog reads. The numbers go in as
        // uint64_t because pfkUnsigned accepts no other alternative.
        values.emplace_back(uint64_t{entry.Row});
        values.emplace_back(uint64_t{entry.Replaced});
        values.emplace_back(uint64_t{entry.Kind});
    }
    SetPacketProperty(properties, PacketArrayProperty(QStringLiteral("CHANGE_LOG"), pfkUnsigned, 4, std::move(values)));
}

namespace {

// Declared ahead because the two functions call each other, one level of nesting per round.
void MergeRows(const std::vector<TPacketColumn>& columns, std::vector<TPacketRow>& rows);

// Merges the child rows held in each nested column. A row shorter than the column list, or a value
// that holds no rows, is passed over.
void MergeNestedColumns(const std::vector<TPacketColumn>& columns, std::vector<TPacketRow>& rows)
{
    for (size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].Kind != pfkNested)
            continue;
        for (TPacketRow& row : rows) {
            if (c < row.Values.size())
                if (auto* children = std::get_if<std::vector<TPacketRow>>(&row.Values[c].Data))
                    MergeRows(columns[c].Children, *children);
        }
    }
}

// Settles rows by their state bits alone; the log entries are not read. Originals and deleted rows
// become freed rows with null values, and the rest lose their state. No row is removed, so the
// positions of the others do not shift.
void MergeRows(const std::vector<TPacketColumn>& columns, std::vector<TPacketRow>& rows)
{
    // Children go first, while the parent's values still hold them: the loop below replaces the
    // values of dropped rows with nulls.
    MergeNestedColumns(columns, rows);
    for (TPacketRow& row : rows) {
        if (row.State & (prsOriginal | prsDeleted)) {
            row.State = prsFreed;
            std::fill(row.Values.begin(), row.Values.end(), PacketNull());
        } else if (!(row.State & prsFreed)) {
            row.State = 0;
        }
    }
}

// Logs of nested tables sit in the column that holds the table, so the whole column tree has to be
// walked.
void RemoveNestedLogs(std::vector<TPacketColumn>& columns)
{
    for (TPacketColumn& column : columns) {
        RemovePacketProperty(column.TableProperties, u"CHANGE_LOG");
        RemoveNestedLogs(column.Children);
    }
}

}  // namespace

// Makes the current data the only data, in the top table and in every nested one. The logs must go
// together with the row states, or they would describe changes the rows no longer show.
void MergeChangeLog(TPacketTable& table)
{
    MergeRows(table.Columns, table.Rows);
    RemovePacketProperty(table.Properties, u"CHANGE_LOG");
    RemoveNestedLogs(table.Columns);
}

// Wide text is little-endian UTF-16: the bytes 41 00 give "A". An odd number of bytes cannot be
// split into units and raises an error.
QString MemoText(const QByteArray& bytes, bool wide)
{
    if (!wide)
        return DecodeWin1252(bytes);
    if (bytes.size() % 2 != 0)
        RaisePacketError(QStringLiteral("texto UTF-16 com número ímpar de bytes"));
    QString text(bytes.size() / 2, Qt::Uninitialized);
    // Going through uint8_t matters where char is signed: a byte such as E9 would otherwise extend
    // its sign over the high half of the unit.
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                              (static_cast<uint8_t>(bytes[2 * i + 1]) << 8)));
    return text;
}

// The reverse of MemoText, low byte first. Surrogate pairs need no special care, since each unit
// is written separately.
QByteArray MemoBytes(const QString& text, bool wide)
{
    if (!wide)
        return EncodeWin1252(text);
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<char>(text[i].unicode() & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i].unicode() >> 8);
    }
    return bytes;
}

// `wide` may be null. It is set once a single text SUBTYPE is found, even if the answer is then
// false; without one it stays as the caller left it.
bool IsTextMemo(const TPacketColumn& column, bool* wide)
{
    if (column.Kind != pfkBlob)
        return false;
    const TPacketProperty* subtype = FindPacketProperty(column.Properties, u"SUBTYPE");
    if (!subtype || subtype->IsArray || subtype->Values.size() != 1)
        return false;
    const QString* text = std::get_if<QString>(&subtype->Values.front());
    if (!text)
        return false;
    const bool isWide = text->compare(u"WideText", Qt::CaseInsensitive) == 0;
    if (wide)
        *wide = isWide;
    return isWide || text->compare(u"Text", Qt::CaseInsensitive) == 0;
}

// A nested table with a change log needs its row numbers stored with the rows. False when some
// child column already carries the link attribute, so a second one is not added.
bool NeedsLinkColumn(const TPacketColumn& nested)
{
    if (nested.Kind != pfkNested || !HasChangeLog(nested.TableProperties))
        return false;
    return std::none_of(nested.Children.begin(), nested.Children.end(),
                        [](const TPacketColumn& child) { return child.Attributes & pfaLink; });
}

// To be recognised again by LinkColumnIndex, this column has to be the last of its table.
TPacketColumn MakeLinkColumn()
{
    return PacketColumn(LinkFieldName, pfkUnsigned, 4, pfaHidden | pfaLink);
}

namespace {

// Position of the link column, or -1. It counts only as the last column, and only if kind,
// attribute and name all agree, so an ordinary column that happens to share the name is kept as
// data.
int LinkColumnIndex(const std::vector<TPacketColumn>& columns)
{
    if (columns.empty())
        return -1;
    const TPacketColumn& last = columns.back();
    const bool integer = last.Kind == pfkInteger || last.Kind == pfkUnsigned;
    if (integer && (last.Attributes & pfaLink) && last.Name.compare(LinkFieldName, Qt::CaseInsensitive) == 0)
        return static_cast<int>(columns.size()) - 1;
    return -1;
}

// A null, zero, negative or over-32-bit link yields the fallback, so a row ends up with a number
// of at least 1 as long as the fallback is.
uint32_t LinkNumber(const TPacketValue& value, uint32_t fallback)
{
    if (value.Status != pvsValue)
        return fallback;
    uint64_t number = 0;
    if (const auto* u = std::get_if<uint64_t>(&value.Data))
        number = *u;
    else if (const auto* i = std::get_if<int64_t>(&value.Data); i && *i > 0)
        number = static_cast<uint64_t>(*i);
    return number >= 1 && number <= std::numeric_limits<uint32_t>::max() ? static_cast<uint32_t>(number)
                                                                         : fallback;
}

// Bounds the recursion of TReadRowNumbers::AddTables, whose depth comes from the packet being
// read.
constexpr int MaxNumberingDepth = 64;

}  // namespace

// Counts nested tables at every depth below these columns, not just the direct ones.
size_t NestedTableCount(const std::vector<TPacketColumn>& columns)
{
    size_t count = 0;
    for (const TPacketColumn& column : columns)
        if (column.Kind == pfkNested)
            count += 1 + NestedTableCount(column.Children);
    return count;
}

// Gives each nested column its table's number, and 0 to the others; 0 is free for that because it
// is the top table. For table 0 with a plain column, a nested one that itself contains a nested
// table, and another nested one, the result is 0, 1, 3: number 2 is the inner table.
std::vector<size_t> NestedTableNumbers(const std::vector<TPacketColumn>& columns, size_t table)
{
    std::vector<size_t> numbers(columns.size(), 0);
    size_t next = table + 1;
    for (size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].Kind != pfkNested)
            continue;
        numbers[c] = next;
        // Skips the column's own table and everything inside it.
        next += 1 + NestedTableCount(columns[c].Children);
    }
    return numbers;
}

// The top table is entered first so that an index into FTables equals the table number that
// NestedTableNumbers gives.
TReadRowNumbers::TReadRowNumbers(const std::vector<TPacketColumn>& columns)
{
    FTables.push_back({});
    AddTables(columns, 0);
}

void TReadRowNumbers::AddTables(const std::vector<TPacketColumn>& columns, int depth)
{
    if (depth > MaxNumberingDepth)
        RaisePacketError(QStringLiteral("tabelas aninhadas em profundidade excessiva"));
    for (const TPacketColumn& column : columns) {
        if (column.Kind != pfkNested)
            continue;
        FTables.push_back({LinkColumnIndex(column.Children), 0});
        AddTables(column.Children, depth + 1);
    }
}

// Numbers a row as it is read. The counter belongs to the table and runs on from one parent row to
// the next. A stored link wins over it: the third row with link 7 gets number 7, with a null link
// 3.
void TReadRowNumbers::Number(size_t table, TPacketRow& row)
{
    TTableNumbers& numbers = FTables[table];
    // Counted even when a link follows, so that the fallback still tells the row's position in its
    // table.
    row.Number = ++numbers.Counter;
    const auto link = static_cast<size_t>(numbers.Link);
    if (table > 0 && numbers.Link >= 0 && link < row.Values.size()) {
        row.Number = LinkNumber(row.Values[link], numbers.Counter);
        // The link value leaves the row because ModelColumns drops its column; otherwise values
        // and columns would no longer line up.
        row.Values.erase(row.Values.begin() + numbers.Link);
    }
}

bool TReadRowNumbers::HasLinks() const
{
    return std::any_of(FTables.begin(), FTables.end(), [](const TTableNumbers& numbers) { return numbers.Link >= 0; });
}

// The columns as the program sees them, without link columns at any depth. It must be paired with
// rows that went through Number.
std::vector<TPacketColumn> TReadRowNumbers::ModelColumns(std::vector<TPacketColumn> columns)
{
    for (TPacketColumn& column : columns) {
        if (column.Kind != pfkNested)
            continue;
        if (const int link = LinkColumnIndex(column.Children); link >= 0)
            column.Children.erase(column.Children.begin() + link);
        column.Children = ModelColumns(std::move(column.Children));
    }
    return columns;
}

namespace {

// The size of the list before the push is the number of the table being added, which holds because
// parents are entered before their children.
void AddTableNumbers(const std::vector<TPacketColumn>& columns, std::vector<std::vector<size_t>>& numbers)
{
    numbers.push_back(NestedTableNumbers(columns, numbers.size()));
    for (const TPacketColumn& column : columns)
        if (column.Kind == pfkNested)
            AddTableNumbers(column.Children, numbers);
}

}  // namespace

// Indexed by table number, then by column: the entry is the number of the table nested there, or
// 0.
std::vector<std::vector<size_t>> PacketTableNumbers(const std::vector<TPacketColumn>& columns)
{
    std::vector<std::vector<size_t>> numbers;
    AddTableNumbers(columns, numbers);
    return numbers;
}

// Must come before the first row: Row indexes the lists sized here. Rows in the header are not
// taken.
void TPacketCollector::Structure(const TPacketTable& header)
{
    Table.Columns = header.Columns;
    Table.Properties = header.Properties;
    FNested = PacketTableNumbers(Table.Columns);
    FWaiting.resize(FNested.size());
}

// Child rows arrive before their parent and wait in FWaiting under their table's number. The
// parent's row then takes the whole list, and the exchange leaves an empty one for the next
// parent. `row` is moved from.
void TPacketCollector::Row(size_t table, TPacketRow& row)
{
    const std::vector<size_t>& nested = FNested[table];
    for (size_t c = 0; c < nested.size() && c < row.Values.size(); ++c)
        if (nested[c] != 0 && row.Values[c].Status == pvsValue)
            row.Values[c].Data = std::exchange(FWaiting[nested[c]], {});
    (table == 0 ? Table.Rows : FWaiting[table]).push_back(std::move(row));
}

// The columns are taken again at the end, so what the sender changed in them while sending rows is
// kept. The properties stay as Structure took them.
void TPacketCollector::Finish(const TPacketTable& header)
{
    Table.Columns = header.Columns;
}

namespace {

// Sends a row's children, with theirs before them, and only then the row itself, which is the
// order TPacketCollector::Row relies on.
void SendRows(std::vector<TPacketRow>& rows, const std::vector<TPacketColumn>& columns, size_t table,
              TPacketRowSink& sink)
{
    const std::vector<size_t> nested = NestedTableNumbers(columns, table);
    for (TPacketRow& row : rows) {
        for (size_t c = 0; c < nested.size() && c < row.Values.size(); ++c) {
            auto* children = std::get_if<std::vector<TPacketRow>>(&row.Values[c].Data);
            if (nested[c] == 0 || !children || row.Values[c].Status != pvsValue)
                continue;
            SendRows(*children, columns[c].Children, nested[c], sink);
            // The children have been handed over, so the parent goes out with an empty list and a
            // sink puts in the rows it received.
            children->clear();
        }
        sink.Row(table, row);
    }
}

}  // namespace

// Consumes the packet: its child lists are emptied and a sink may move its rows away. The header
// is a copy without rows, so it stays whole until Finish.
void SendPacket(TPacketTable& packet, TPacketRowSink& sink)
{
    const TPacketTable header{packet.Columns, packet.Properties, {}};
    sink.Structure(header);
    SendRows(packet.Rows, packet.Columns, 0, sink);
    sink.Finish(header);
}

QString TPacketValueOwner::Text() const
{
    return QLatin1String(What) + u' ' + Name;
}

namespace {

// A negative length means the exact count is not known, and the message then names only the width.
QString TextTooLongMessage(const QString& field, qsizetype length, int64_t width)
{
    if (length < 0)
        return QStringLiteral("Pacote de dados recusado: o valor da coluna %1 passa dos %2 caracteres de sua "
                              "largura")
            .arg(field)
            .arg(width);
    return QStringLiteral("Pacote de dados recusado: o valor da coluna %1 tem %2 caracteres, mais que os %3 "
                          "de sua largura")
        .arg(field)
        .arg(length)
        .arg(width);
}

}  // namespace

EPacketTextTooLong::EPacketTextTooLong(QString table, QString field, qsizetype length, int64_t width)
    : EDBClient(TextTooLongMessage(field, length, width)),
      Table(std::move(table)),
      Field(std::move(field)),
      Length(length),
      Width(width)
{
}

// Bounds are keyed by the address of each column, so the column tree must outlive this object and
// must not be copied, moved or resized meanwhile.
TPacketWidthBound::TPacketWidthBound(const std::vector<TPacketColumn>& columns, const TPacketOwnWidths& own)
{
    Add(columns, QString(), own);
}

void TPacketWidthBound::Add(const std::vector<TPacketColumn>& columns, const QString& table,
                            const TPacketOwnWidths& own)
{
    for (const TPacketColumn& column : columns) {
        // A nested table goes by the name of its column; the top table goes by an empty name.
        if (column.Kind == pfkNested)
            Add(column.Children, column.Name, own);
        if (column.Kind != pfkString && column.Kind != pfkWideString)
            continue;
        const TPacketProperty* width = FindPacketProperty(column.Properties, u"WIDTH");
        int64_t value = 0;
        const bool declared = width && !width->IsArray && width->Values.size() == 1 &&
                              PacketIntegerValue(width->Values.front(), value) && value > 0;
        // A missing, malformed or non-positive WIDTH falls back to the caller's own widths. If
        // those give nothing above zero either, the column is left unbounded.
        if (!declared)
            value = own ? own(table, column.Name) : 0;
        // The address of the column list is stored to tell later, in RaiseRefused, which table the
        // column belongs to.
        if (value > 0)
            FBounds.emplace(&column, TBound{table, value, &columns});
    }
}

// 0 stands for a column without a bound.
int64_t TPacketWidthBound::Width(const TPacketColumn& column) const
{
    const auto found = FBounds.find(&column);
    return found == FBounds.end() ? 0 : found->second.Width;
}

// The width itself is allowed: with a width of 10, ten characters pass and eleven are refused. A
// refusal is only recorded here; RaiseRefused throws it.
bool TPacketWidthBound::Refuses(const TPacketColumn& column, qsizetype length)
{
    const auto found = FBounds.find(&column);
    if (found == FBounds.end() || length <= found->second.Width)
        return false;
    Refuse(column, found->second, length);
    return true;
}

// No length is compared: for a bounded column, the call itself says that the value is too long.
// The -1 selects the message without a count.
bool TPacketWidthBound::RefusesUncounted(const TPacketColumn& column)
{
    const auto found = FBounds.find(&column);
    if (found == FBounds.end())
        return false;
    Refuse(column, found->second, -1);
    return true;
}

// The first refusal is kept and later ones are ignored, so the error names the value met first.
void TPacketWidthBound::Refuse(const TPacketColumn& column, const TBound& bound, qsizetype length)
{
    if (!FRefused) {
        FRefused.emplace(bound.Table, column.Name, length, bound.Width);
        FRefusedIn = bound.Columns;
    }
}

// Throws only for the table whose column was refused; a call for another table leaves the refusal
// waiting. Tables are told apart by address, so `columns` must be the very list the bounds were
// built from.
void TPacketWidthBound::RaiseRefused(TPacketRowSink& sink, size_t table,
                                     const std::vector<TPacketColumn>& columns)
{
    if (!FRefused || FRefusedIn != &columns)
        return;
    EPacketTextTooLong refusal = std::move(*FRefused);
    // Moving out of an optional leaves it engaged, so it has to be reset or the same refusal would
    // be raised again.
    FRefused.reset();
    // Lets the sink add to the error which row it concerns before it is thrown.
    sink.NameRefusedRow(table, refusal);
    throw refusal;
}

void TPacketElementCount::Add(uint64_t count)
{
    // Compared by subtraction so that a huge count cannot wrap the sum. This check also keeps
    // FCount within the maximum, so the subtraction does not wrap either.
    if (count > MaxPacketElements - FCount)
        RaisePacketError(
            QStringLiteral("o pacote tem mais de %1 elementos em listas").arg(MaxPacketElements));
    FCount += count;
}

// A fixed floor plus a multiple of the packet's size. The division tests for overflow beforehand,
// and a size too large for the formula gets the highest possible limit.
uint64_t TPacketMemory::Limit(uint64_t fileBytes)
{
    return fileBytes > (UINT64_MAX - PacketMemoryFloor) / PacketMemoryPerByte
               ? UINT64_MAX
               : PacketMemoryFloor + PacketMemoryPerByte * fileBytes;
}

// Product and sum both stop at UINT64_MAX instead of wrapping, so an enormous count still ends
// above an ordinary limit. Testing `each` for zero avoids a division by zero.
void TPacketMemory::Add(uint64_t count, uint64_t each)
{
    const uint64_t bytes = each != 0 && count > UINT64_MAX / each ? UINT64_MAX : count * each;
    FBytes = bytes > UINT64_MAX - FBytes ? UINT64_MAX : FBytes + bytes;
    if (FBytes > FLimit)
        RaisePacketError(
            QStringLiteral("o pacote ocuparia na memória mais de %1 vezes o seu tamanho").arg(PacketMemoryPerByte));
}

// Puts the bytes counted so far to a fresh counter made for `fileBytes`, which raises the usual
// error; this object's own count does not change.
void TPacketMemory::Check(uint64_t fileBytes) const
{
    TPacketMemory read(fileBytes);
    read.Add(1, FBytes);
}

// Does not return, so the checks that call it can go on as if the condition held.
void RaisePacketError(const QString& message)
{
    throw EDBClient(QStringLiteral("Pacote de dados inválido: ") + message);
}

// Whatever lacks the binary signature goes to the XML reader, so bytes of neither form are
// reported by that one.
void ReadDataPacket(const QByteArray& bytes, TPacketRowSink& sink)
{
    if (IsBinaryDataPacket(bytes))
        ReadBinaryDataPacket(bytes, sink);
    else
        ReadXmlDataPacket(bytes, sink);
}

// Reads from the current position. The form is told by looking ahead and going back, so a stream
// that is not in memory has to allow its position to be set.
void ReadDataPacket(TStream& stream, TPacketRowSink& sink)
{
    const int64_t count = stream.GetSize() - stream.GetPosition();
    // The count is negative when the position is past the end of the stream.
    if (count < 0 || count > std::numeric_limits<qsizetype>::max() / 2)
        RaisePacketError(QStringLiteral("tamanho do fluxo inválido"));
    // A memory stream is read in place: the readers copy what they keep.
    if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
        // Taken before the seek, which changes the position the address depends on.
        const auto* start = static_cast<const char*>(memory->Memory()) + memory->GetPosition();
        memory->Seek(0, soEnd);
        // fromRawData copies nothing: the stream's memory must stay unchanged until the reader
        // returns. The stream already stands at its end, and stays there if the reading fails.
        ReadDataPacket(QByteArray::fromRawData(start, static_cast<qsizetype>(count)), sink);
        return;
    }
    // Either form is read a piece at a time.
    QByteArray magic(4, '\0');
    const int64_t start = stream.GetPosition();
    // Read may give fewer than four bytes or a negative result. The buffer is cut to what came, so
    // a short stream is not judged by its padding.
    magic.resize(static_cast<qsizetype>(std::max<int64_t>(stream.Read(magic.data(), 4), 0)));
    // The reader needs the signature too, so the stream goes back to where it stood.
    stream.SetPosition(start);
    if (IsBinaryDataPacket(magic)) {
        ReadBinaryDataPacket(stream, sink);
        return;
    }
    ReadXmlDataPacket(stream, sink);
}

TPacketTable LoadDataPacket(const QByteArray& bytes)
{
    TPacketCollector collector;
    ReadDataPacket(bytes, collector);
    // A member of a local is not moved by itself on return; without the move the whole table would
    // be copied.
    return std::move(collector.Table);
}

TPacketTable LoadDataPacket(TStream& stream)
{
    TPacketCollector collector;
    ReadDataPacket(stream, collector);
    return std::move(collector.Table);
}

namespace {

// The rows of a table as they are written (see DataPacket.h).
std::vector<const TPacketRow*> RowsToWrite(const std::vector<TPacketRow>& rows, bool byNumber, bool keepFreed)
{
    std::vector<const TPacketRow*> result;
    result.reserve(rows.size());
    // Only pointers are collected, so `rows` must outlive the result and stay unchanged.
    for (const TPacketRow& row : rows)
        if (keepFreed || !(row.State & prsFreed))
            result.push_back(&row);
    // A stable sort leaves rows with equal numbers in their stored order, so the output is the
    // same each time.
    if (byNumber)
        std::stable_sort(result.begin(), result.end(),
                         [](const TPacketRow* a, const TPacketRow* b) { return a->Number < b->Number; });
    return result;
}

// The rows of a packet held whole, as the writers take them.
class TPacketRowList : public TPacketRowSource {
public:
    // The top table's log decides for the whole tree: with one, freed rows are written as well and
    // the top rows go out by number; without one, freed rows are left out and the top rows keep
    // their stored order.
    explicit TPacketRowList(const TPacketTable& table) : FKeepFreed(HasChangeLog(table.Properties))
    {
        // Creates the entries of all tables, the top one in front, so it has to run before the
        // next line.
        AddTable(table.Columns, 0, 0);
        FTables.front().Rows = RowsToWrite(table.Rows, FKeepFreed, FKeepFreed);
    }
    size_t Count() const override { return FTables.front().Rows.size(); }
    // Lists the child rows under the parent's current row, so NextRow must have been called for
    // the parent. Nested rows go out by number whether or not there is a log.
    size_t BeginRows(size_t table) override
    {
        TTable& nested = FTables[table];
        const TTable& parent = FTables[nested.Parent];
        const TPacketData& data = parent.Current->Values[nested.Column].Data;
        // Makes sure that rows are held before std::get, which would otherwise throw an error that
        // names no column.
        if (!DataFitsKind(pfkNested, 0, data))
            RaisePacketError(QStringLiteral("valor da coluna %1 não corresponde ao seu tipo")
                                 .arg((*parent.Columns)[nested.Column].Name));
        nested.Rows = RowsToWrite(std::get<std::vector<TPacketRow>>(data), true, FKeepFreed);
        nested.Next = 0;
        return nested.Rows.size();
    }
    // To be called no more often than Count or BeginRows said there are rows.
    void NextRow(size_t table) override
    {
        TTable& rows = FTables[table];
        rows.Current = rows.Rows[rows.Next++];
        // Checked once per row, so that Status, Value and BeginRows can index the values by
        // column.
        if (rows.Current->Values.size() != rows.Columns->size())
            RaisePacketError(QStringLiteral("linha com %1 valores para %2 colunas")
                                 .arg(rows.Current->Values.size())
                                 .arg(rows.Columns->size()));
    }
    uint8_t State(size_t table) const override { return FTables[table].Current->State; }
    uint32_t Number(size_t table) const override { return FTables[table].Current->Number; }
    TPacketValueStatus Status(size_t table, size_t column) const override
    {
        return FTables[table].Current->Values[column].Status;
    }
    // Points at the row's own data without copying it, so it lasts as long as the table being
    // written.
    TPacketCell Value(size_t table, size_t column) override { return {&FTables[table].Current->Values[column].Data, {}}; }

private:
    struct TTable {
        const std::vector<TPacketColumn>* Columns = nullptr;
        // The parent table and the nested column there.
        size_t Parent = 0;
        size_t Column = 0;
        // For a nested table, the children of one parent row at a time; BeginRows fills it anew.
        std::vector<const TPacketRow*> Rows;
        size_t Next = 0;
        const TPacketRow* Current = nullptr;
    };

    // Enters a table before those inside it, which gives the numbers of NestedTableNumbers. The
    // recursion may reallocate FTables, so `rows` is not used after it starts, and parents are
    // kept as indexes instead of pointers.
    void AddTable(const std::vector<TPacketColumn>& columns, size_t parent, size_t column)
    {
        const size_t table = FTables.size();
        TTable& rows = FTables.emplace_back();
        rows.Columns = &columns;
        rows.Parent = parent;
        rows.Column = column;
        for (size_t c = 0; c < columns.size(); ++c)
            if (columns[c].Kind == pfkNested)
                AddTable(columns[c].Children, table, c);
    }

    bool FKeepFreed;
    std::vector<TTable> FTables;
};

}  // namespace

// The two XML forms differ only in the last argument. A format outside the enumeration gives empty
// bytes.
QByteArray SaveDataPacket(const TPacketTable& header, TPacketRowSource& rows, TDataPacketFormat format)
{
    switch (format) {
    case dfBinary:
        return WriteBinaryDataPacket(header, rows);
    case dfXML:
        return WriteXmlDataPacket(header, rows, false);
    case dfXMLUTF8:
        return WriteXmlDataPacket(header, rows, true);
    }
    return {};
}

// The table serves as header and as source of rows; its rows are only pointed to, not copied.
QByteArray SaveDataPacket(const TPacketTable& table, TDataPacketFormat format)
{
    TPacketRowList rows(table);
    return SaveDataPacket(table, rows, format);
}

void SaveDataPacket(const TPacketTable& table, TDataPacketFormat format, TStream& stream)
{
    // The packet is built whole before the stream is touched, so an error in the data leaves
    // nothing half written.
    const QByteArray bytes = SaveDataPacket(table, format);
    stream.WriteBuffer(bytes.constData(), bytes.size());
}
