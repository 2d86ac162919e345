#pragma once
// The data packet: one self-describing table (columns, table properties, rows)
// whose columns may be nested tables, as the client dataset loads and saves it.
// This unit holds the packet in memory; DataPacketBinary and DataPacketXml read
// and write its two file forms, and LoadDataPacket/SaveDataPacket below pick
// the form.
//
// How the model stands for a packet
// - TPacketTable is the top table: its columns in order, its table properties
//   and its rows in the order they stand in the file.
// - A column of kind pfkNested carries its child table: the child's columns in
//   Children and the child's table properties (its CHANGE_LOG among them) in
//   TableProperties. The child table's rows live inside the parent rows: the
//   value of a nested column in a row is the std::vector<TPacketRow> of the
//   child rows that belong to that parent row.
// - A row has a state byte (prs* bits below), one TPacketValue per column of
//   its table (Status tells value, null or "no value in this row") and a Number.
//   The Number is the row's number in its table, counted from 1 in the order
//   the rows were stored. For a top-level row read from a file it is its
//   position. For a nested row it is read from the hidden LINK_FIELD column
//   when the file has one, else counted in the order read across the whole
//   nested table (all parent rows together).
// - LINK_FIELD never appears in the model: readers take it out (after using
//   it for the numbers) and writers put it back, holding each row's Number,
//   exactly when the nested table has change-log entries and none of its
//   columns already carries pfaLink.
// - The change log is the table property CHANGE_LOG (array of ui4, three per
//   entry: row number, replaced row number or 0, change kind pck*).
//   GetChangeLog/SetChangeLog read and write it. A table without changes has no
//   CHANGE_LOG property.
// - A freed slot is a row whose state has prsFreed: it keeps its number and
//   holds no row (its values are null).
//
// What the writers do with the rows (both forms alike)
// - Top table with change-log entries: all rows, freed slots included, sorted
//   by Number (so the stored rows must be passed, numbered 1..n).
// - Top table without entries: the rows in the order given (the caller passes
//   them in the default order of its index), freed slots left out.
// - Nested rows of each parent row: sorted by Number; freed slots kept or left
//   out as for the top table.
//
// Values are kept exactly as the file holds them; the alternative of
// TPacketData that each kind uses:
//   pfkInteger (size 1, 2, 4, 8)     int64_t
//   pfkUnsigned (size 1, 2, 4, 8)    uint64_t
//   pfkBoolean (size 2)              bool
//   pfkFloat size 8 ("r8")           double
//   pfkFloat size 10 ("r10")         TPacketExtended, the 80-bit value's bytes
//   pfkSingle (size 4, "r4")         float
//   pfkFixed, pfkFixedFMT (size 32)  TPacketDecimal
//   pfkDate (size 4)                 int32_t day number, 1 = 0001-01-01, 0 = no date
//   pfkTime (size 4)                 int32_t milliseconds since midnight
//   pfkDateTime (size 8)             double milliseconds, day 1 = 0001-01-01
//   pfkString                        QString (Windows-1252 in the binary form)
//   pfkWideString                    QString (UTF-16 in the binary form)
//   pfkBlob                          QByteArray (memo text too: see MemoText)
//   pfkSQLDateTime (size 16),
//   pfkSQLDateTimeOffset (size 20)   TPacketTimeStamp
//   pfkNested, pfkStruct, pfkArray   std::vector<TPacketRow>
// For the variable-length kinds (string, string.uni, bin.hex) Size is the width
// of the binary length prefix in bytes (1, 2 or 4); for the composite kinds it
// is computed by the writers and ignored in the model. Column names longer than
// 31 characters are refused by the binary writer (its readers keep 31).
//
// Our own coding of the kinds whose coding is ours to choose
// - fixed / fixedFMT, 32 bytes: byte 0 the number of digits held (1..60),
//   byte 1 the sign in bit 7 and the number of those digits after the decimal
//   point in bits 0..5 (bit 6 clear), bytes 2..31 the digits as packed BCD,
//   most significant first, high nibble first, unused nibbles zero. XML text:
//   "-" when negative, the digits with "." before the last Scale of them
//   (".05" when every digit is a decimal), so digits and scale survive as held.
// - SQLdateTime, 16 bytes: year (int16), month, day, hour, minute, second
//   (uint16 each), milliseconds (uint32, 0..999). SQLdateTimeOffset, 20 bytes:
//   the same, then the offset hours and minutes (int16 each, same sign).
// - struct (kind 12): the descriptor's size is the number of descriptors under
//   it, which follow it at once (no table properties after them); its value is
//   one row of its child columns without the state byte (status bytes, then
//   values). In XML the FIELD has fieldtype "struct" and its own FIELDS; the
//   value is an element named after the column holding one "ROW"+name element.
// - array (kind 13): like struct, but its value is a 4-byte element count and
//   then that many rows of its child columns without state bytes. In XML the
//   fieldtype is "array" and the element holds one "ROW"+name per element.
//   No nested column stands under a struct or an array.
// - A composite value with no rows is written as an empty element in XML; a
//   null one is left out.
// - boolean true is written 0xFFFF; any non-zero value reads as true.
// - r10: XML text is the shortest decimal that reads back to the same 80-bit
//   value (up to 21 significant digits).
// - Infinite and not-a-number floats are written "INF", "-INF" and "NAN".
// - The date and the date part of a dateTime with day number 0 are written
//   "00000000".
// - Property arrays hold numeric elements only (integers, floats, dates ...),
//   never strings, blobs or composites. In XML a property that is not written
//   as an attribute is a PARAM element whose Type is the type name, or for an
//   array the element type name followed by "Array" ("IntArray" and
//   "UIntArray" are i4 and ui4 elements). A column property that cannot be an
//   attribute of its FIELD is such a PARAM element inside the FIELD.
// - MINVALUE, MAXVALUE and DEFVALUE have their column's type; MD_FIELDLINKS is
//   an array of ui4.
// What the XML form cannot carry: a value's "no value in this row" status
// (it reads back as null), field attribute bits above 8, the type-word flag
// bits 24..31, dateTime fractions of a millisecond and r8 digits past the 16th.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

enum TPacketFieldKind : uint8_t {
    pfkInteger = 1,
    pfkUnsigned = 2,
    pfkBoolean = 3,
    pfkFloat = 4,
    pfkFixed = 5,
    pfkDate = 6,
    pfkTime = 7,
    pfkDateTime = 8,
    pfkString = 9,
    pfkWideString = 10,
    pfkBlob = 11,
    pfkStruct = 12,
    pfkArray = 13,
    pfkNested = 14,
    pfkSQLDateTime = 17,
    pfkFixedFMT = 18,
    pfkSingle = 27,
    pfkSQLDateTimeOffset = 36,
};

// Field attributes (a 16-bit set).
constexpr uint16_t pfaHidden = 1;
constexpr uint16_t pfaReadOnly = 2;
constexpr uint16_t pfaRequired = 4;
constexpr uint16_t pfaLink = 8;

// Row state bits; 0 is a row unchanged since the last merge.
constexpr uint8_t prsOriginal = 1;  // an earlier version, replaced by a later stored row
constexpr uint8_t prsDeleted = 2;
constexpr uint8_t prsInserted = 4;
constexpr uint8_t prsModified = 8;  // the changed version of a row
constexpr uint8_t prsFreed = 32;    // a slot holding no row

// Kinds of change-log entries.
constexpr uint32_t pckDelete = 2;
constexpr uint32_t pckInsert = 4;
constexpr uint32_t pckModify = 8;
constexpr uint32_t pckNested = 64;  // rows of a nested table changed under this row

inline const QString LinkFieldName = QStringLiteral("LINK_FIELD");

// A fixed-point decimal as held: ASCII digits '0'..'9' (1 to 60 of them,
// leading zeros kept) and how many of them follow the decimal point.
struct TPacketDecimal {
    bool Negative = false;
    QByteArray Digits;
    uint8_t Scale = 0;
    bool operator==(const TPacketDecimal&) const = default;
};

// An SQL timestamp; the offset is used by pfkSQLDateTimeOffset only.
struct TPacketTimeStamp {
    int16_t Year = 0;
    uint16_t Month = 0;
    uint16_t Day = 0;
    uint16_t Hour = 0;
    uint16_t Minute = 0;
    uint16_t Second = 0;
    uint32_t Fraction = 0;  // milliseconds
    int16_t OffsetHour = 0;
    int16_t OffsetMinute = 0;
    bool operator==(const TPacketTimeStamp&) const = default;
};

// The ten bytes of an 80-bit extended value, little-endian.
using TPacketExtended = std::array<uint8_t, 10>;

struct TPacketRow;

using TPacketData = std::variant<std::monostate, int64_t, uint64_t, bool, double, float,
                                 TPacketExtended, TPacketDecimal, TPacketTimeStamp, int32_t,
                                 QString, QByteArray, std::vector<TPacketRow>>;

// The two status bits of a column in a row: bit 0 null, bit 1 no value in this
// row. Only pvsValue carries Data.
enum TPacketValueStatus : uint8_t { pvsValue = 0, pvsNull = 1, pvsNoValue = 2, pvsNullNoValue = 3 };

struct TPacketValue {
    TPacketValueStatus Status = pvsNull;
    TPacketData Data;
    bool operator==(const TPacketValue&) const = default;
};

struct TPacketRow {
    uint8_t State = 0;
    uint32_t Number = 0;
    std::vector<TPacketValue> Values;  // one per column of the row's table
    bool operator==(const TPacketRow&) const = default;
};

// A named, typed value of a table or a column. A scalar holds exactly one
// element in Values; an array (IsArray) any number.
struct TPacketProperty {
    QString Name;
    TPacketFieldKind Kind = pfkInteger;
    uint16_t Size = 4;
    bool IsArray = false;
    uint8_t TypeFlags = 0;  // bits 24..31 of the binary type word, kept as read
    std::vector<TPacketData> Values;
    bool operator==(const TPacketProperty&) const = default;
};

struct TPacketColumn {
    QString Name;
    TPacketFieldKind Kind = pfkInteger;
    uint16_t Size = 4;
    uint8_t TypeFlags = 0;  // bits 24..31 of the binary type word, kept as read
    uint16_t Attributes = 0;
    std::vector<TPacketProperty> Properties;
    std::vector<TPacketColumn> Children;          // nested, struct and array columns
    std::vector<TPacketProperty> TableProperties;  // nested columns: the child table's
    bool operator==(const TPacketColumn&) const = default;
};

struct TPacketTable {
    std::vector<TPacketColumn> Columns;
    std::vector<TPacketProperty> Properties;
    std::vector<TPacketRow> Rows;
    bool operator==(const TPacketTable&) const = default;
};

struct TChangeLogEntry {
    uint32_t Row = 0;       // the row the change stored or touched
    uint32_t Replaced = 0;  // the version it replaces, 0 when none
    uint32_t Kind = 0;      // pck*
    bool operator==(const TChangeLogEntry&) const = default;
};

bool IsVariableLengthKind(TPacketFieldKind kind);
bool IsCompositeKind(TPacketFieldKind kind);
// Whether `size` is a valid size for a non-composite kind.
bool IsValidKindSize(TPacketFieldKind kind, uint16_t size);
// Whether `data` holds the alternative that the kind and size use.
bool DataFitsKind(TPacketFieldKind kind, uint16_t size, const TPacketData& data);
// The ranges of a date (a day number, 0 for none), a time (milliseconds of
// the day) and a date-time (milliseconds) in a packet.
bool PacketDateFits(int32_t day);
bool PacketTimeFits(int32_t milliseconds);
bool PacketDateTimeFits(double milliseconds);

// The length-prefix width the writers of this platform use for a string column
// of `width` characters (string.uni: UTF-16 units); blobs always take 4.
uint16_t PacketPrefixWidth(TPacketFieldKind kind, int32_t width);

// Column makers. A string column carries its WIDTH (in characters) and the
// prefix width that goes with it; a blob its SUBTYPE ("Text" for a memo,
// "WideText", "Binary", "Graphics" ...).
TPacketColumn PacketColumn(const QString& name, TPacketFieldKind kind, uint16_t size, uint16_t attributes = 0);
TPacketColumn StringPacketColumn(const QString& name, TPacketFieldKind kind, int16_t width);
TPacketColumn BlobPacketColumn(const QString& name, const QString& subtype);

TPacketValue PacketValue(TPacketData data);
TPacketValue PacketNull();

// Property look-up by name, ignoring case; nullptr when absent.
const TPacketProperty* FindPacketProperty(const std::vector<TPacketProperty>& properties, QStringView name);
// Replaces the property of the same name, or appends it.
void SetPacketProperty(std::vector<TPacketProperty>& properties, TPacketProperty property);
void RemovePacketProperty(std::vector<TPacketProperty>& properties, QStringView name);
TPacketProperty PacketProperty(const QString& name, TPacketFieldKind kind, uint16_t size, TPacketData value);
// A string property with the narrowest length prefix that holds the text.
TPacketProperty StringPacketProperty(const QString& name, const QString& text);
TPacketProperty PacketArrayProperty(const QString& name, TPacketFieldKind kind, uint16_t size,
                                    std::vector<TPacketData> values);
// The fixed type of a known property name (WIDTH is i2, CHANGE_LOG an array of
// ui4 ...); false for other names and for MINVALUE, MAXVALUE and DEFVALUE,
// whose type is their column's.
bool KnownPropertyType(QStringView name, TPacketFieldKind& kind, uint16_t& size, bool& isArray);

// A value of either integer kind as a signed number; false for any other
// value and for an unsigned one past the signed range. Known properties are
// read by value, whatever integer kind a writer gave them (the original
// platform writes WIDTH unsigned and LCID in four bytes).
bool PacketIntegerValue(const TPacketData& data, int64_t& value);

// The CHANGE_LOG property as entries; raises EDBClient when it is not an
// array of non-negative integers in threes.
std::vector<TChangeLogEntry> GetChangeLog(const std::vector<TPacketProperty>& properties);
// Whether the properties hold a CHANGE_LOG with entries.
bool HasChangeLog(const std::vector<TPacketProperty>& properties);
// Sets CHANGE_LOG, or removes it when the log is empty.
void SetChangeLog(std::vector<TPacketProperty>& properties, const std::vector<TChangeLogEntry>& log);

// Merges the change log of the table and of every nested table: rows with
// prsOriginal or prsDeleted become freed slots (values null), the other rows
// get state 0, the CHANGE_LOG properties go. Row numbers are kept.
void MergeChangeLog(TPacketTable& table);

// A memo's bytes as text by its SUBTYPE: "WideText" is UTF-16, anything else
// Windows-1252; and back (raises EEncodingError for a character the code page
// lacks, EDBClient for an odd count of UTF-16 bytes).
QString MemoText(const QByteArray& bytes, bool wide);
QByteArray MemoBytes(const QString& text, bool wide);
// Whether the column is a memo whose XML value is plain text (SUBTYPE "Text"
// or "WideText"), and whether that text is UTF-16.
bool IsTextMemo(const TPacketColumn& column, bool* wide = nullptr);

// Helpers shared by the two forms' readers and writers.
// What a value belongs to ("coluna NOME", "propriedade WIDTH"), put into
// words only when an error message names it.
struct TPacketValueOwner {
    const char* What;
    const QString& Name;
    QString Text() const;
};

// Raises the writers' EEncodingError, naming the character and the owner,
// when the text holds a character Windows-1252 lacks: a single-byte text no
// packet could keep.
void CheckSingleByteText(const QString& text, const TPacketValueOwner& owner);

// A packet as a writer writes it: its bytes are put in place and the array
// grows by doubling, so a number or a text costs a copy and no general
// insert of the byte array.
class TPacketBytes {
public:
    qsizetype Size() const { return FSize; }
    char* Extend(qsizetype count)
    {
        if (FSize + count > FBytes.size())
            FBytes.resize(std::max({FBytes.capacity(), FSize * 2, FSize + count + 4096}));
        char* at = FBytes.data() + FSize;
        FSize += count;
        return at;
    }
    void Append(const char* bytes, qsizetype count) { std::memcpy(Extend(count), bytes, static_cast<size_t>(count)); }
    char& operator[](qsizetype at) { return FBytes.data()[at]; }
    char At(qsizetype at) const { return FBytes.constData()[at]; }
    // The bytes written so far as an array to append to directly; Resume
    // goes on after what was appended.
    QByteArray& Array()
    {
        FBytes.truncate(FSize);
        return FBytes;
    }
    void Resume() { FSize = FBytes.size(); }
    QByteArray Take() { return std::move(Array()); }

private:
    QByteArray FBytes;
    qsizetype FSize = 0;
};

// Whether a nested column is written with a LINK_FIELD column.
bool NeedsLinkColumn(const TPacketColumn& nested);
// The LINK_FIELD column that writers add.
TPacketColumn MakeLinkColumn();
// The tables of a packet as readers and sinks number them: 0 is the top
// table, then each nested table in the order of its column, depth first.
// Answers the number of the nested table in each column of a table numbered
// `table` (0 for a column that is not nested).
std::vector<size_t> NestedTableNumbers(const std::vector<TPacketColumn>& columns, size_t table);
// How many nested tables stand under the columns, at any depth.
size_t NestedTableCount(const std::vector<TPacketColumn>& columns);
// NestedTableNumbers of every table of a packet of those columns, by table.
std::vector<std::vector<size_t>> PacketTableNumbers(const std::vector<TPacketColumn>& columns);

// Numbers the rows of a packet as a reader hands them on (top-level rows by
// position) and takes the LINK_FIELD values out of the nested rows: the last
// column of a nested table, named LINK_FIELD, of an integer kind and with
// pfaLink. A nested table's rows are counted across all of its parent rows,
// in the order read; LINK_FIELD, where there is one, gives the number.
class TReadRowNumbers {
public:
    // The columns as the file describes them, LINK_FIELD included.
    explicit TReadRowNumbers(const std::vector<TPacketColumn>& columns);
    void Number(size_t table, TPacketRow& row);
    // Whether some nested table has a LINK_FIELD; where none has, the next
    // row of a table is numbered by NextNumber alone.
    bool HasLinks() const;
    uint32_t NextNumber(size_t table) { return ++FTables[table].Counter; }
    // The columns without the LINK_FIELD columns.
    static std::vector<TPacketColumn> ModelColumns(std::vector<TPacketColumn> columns);

private:
    struct TTableNumbers {
        int Link = -1;
        uint32_t Counter = 0;
    };
    void AddTables(const std::vector<TPacketColumn>& columns, int depth);

    std::vector<TTableNumbers> FTables;
};

// A string value longer than its column's declared WIDTH, refused for a sink
// that bounds texts by width. Table is the nested column the value's table
// stands in, empty for the top table; Length counts characters as the code
// page keeps them, or is -1 for a value too long to be held and counted so,
// refused by its code points alone: past the width by how much untold. Row
// holds the other integer and text values of the row it stands in, by
// column name, as the sink stored them: what names the row (its key),
// whichever column comes first in the file.
class EPacketTextTooLong : public EDBClient {
public:
    EPacketTextTooLong(QString table, QString field, qsizetype length, int64_t width);
    QString Table;
    QString Field;
    qsizetype Length;
    int64_t Width;
    std::map<QString, QString> Row;
};

// What a load takes of a string value longer than its column's declared
// WIDTH: any length (the XML form widens a length prefix for it), or none.
enum TPacketTextLength { ptlAny, ptlWithinWidth };

// The width a program keeps a column's texts in, for a load bounded by
// width: by the nested column the column's table stands in (empty for the
// top table) and the column's name; 0 where it keeps no bound. It bounds a
// column that declares no WIDTH, which would otherwise take a text of any
// length only for the program to refuse it after the copy.
using TPacketOwnWidths = std::function<int64_t(const QString& table, const QString& column)>;

// The declared widths of a packet's string columns, kept by a reader whose
// sink bounds texts by width, so that it can refuse a value by its length
// before copying it; a column without one by the program's own width for
// it. The columns are the reader's own and stay in place while it reads.
// Default-made, it bounds nothing.
class TPacketRowSink;

class TPacketWidthBound {
public:
    TPacketWidthBound() = default;
    TPacketWidthBound(const std::vector<TPacketColumn>& columns, const TPacketOwnWidths& own);
    // The column's declared width, 0 when it is not bounded.
    int64_t Width(const TPacketColumn& column) const;
    // Whether `length` is past the column's width. The reader then passes
    // over the value and leaves it out of its row; the first refusal waits
    // for the end of its row (RaiseRefused), so that it can name the row by
    // values that come after it in the file.
    bool Refuses(const TPacketColumn& column, qsizetype length);
    // Refuses a value of the column found past its width by its code points
    // alone, too long to be held and counted as the page keeps it: its length
    // goes untold. False when the column is not bounded.
    bool RefusesUncounted(const TPacketColumn& column);
    // Once a row of these columns has gone to the sink, the refusal of a
    // value in it, if any, raised as EPacketTextTooLong with the row's
    // values as the sink names them.
    void RaiseRefused(TPacketRowSink& sink, size_t table, const std::vector<TPacketColumn>& columns);

private:
    struct TBound {
        QString Table;
        int64_t Width;
        const std::vector<TPacketColumn>* Columns;
    };
    void Add(const std::vector<TPacketColumn>& columns, const QString& table, const TPacketOwnWidths& own);
    void Refuse(const TPacketColumn& column, const TBound& bound, qsizetype length);
    std::unordered_map<const TPacketColumn*, TBound> FBounds;
    std::optional<EPacketTextTooLong> FRefused;
    const std::vector<TPacketColumn>* FRefusedIn = nullptr;
};

// The elements a packet may hold in lists, all its tables and columns
// together: the elements of its array properties and of its array values.
// Each is a value of its own in memory, tens of bytes
// where the binary form spends one on it, so a file of a few megabytes made
// of them would take gigabytes; a program's packets hold a few per changed
// row (the change log's three).
constexpr uint64_t MaxPacketElements = uint64_t{1} << 18;

// The elements a reader has met so far.
class TPacketElementCount {
public:
    // Raises EDBClient when `count` more elements would take the packet past
    // MaxPacketElements; asked before they are read.
    void Add(uint64_t count);

private:
    uint64_t FCount = 0;
};

// What a packet makes in memory as it is read, against what its file may
// make. A value costs what it takes in memory, not what it takes in the
// file: a null is two bits of a binary row and nothing at all of an XML one,
// yet a slot of its row's record in a table, and a whole TPacketValue (with
// its share of the value's text) in a row of a structure or an array; a row
// of no attributes makes one of every column. A packet makes at most
// PacketMemoryPerByte bytes for each byte of its file beyond a first
// PacketMemoryFloor, which small packets never reach: so a file of a few
// hundred kilobytes cannot take gigabytes, while a binary table, whose rows
// spend at least two bits on each null, always fits.
constexpr uint64_t PacketMemoryPerByte = 48;
constexpr uint64_t PacketMemoryFloor = uint64_t{32} << 20;

// What a row of that many columns costs a client table: the row, its place
// in the reader's lists, and a record of an 8-byte slot and a kind byte per
// column (its texts come from the file's own bytes).
constexpr uint64_t PacketTableRowBytes(size_t columns)
{
    return 48 + 9 * uint64_t{columns};
}

class TPacketMemory {
public:
    // For a writer, whose file's size is known at its end (Check).
    TPacketMemory() = default;
    // For a reader of a file of that many bytes: each count raises EDBClient,
    // before what it counts is made, once the packet would make more than
    // the file may.
    explicit TPacketMemory(uint64_t fileBytes) : FLimit(Limit(fileBytes)) {}
    // Rows of a table, each of that many bytes as its sink keeps it
    // (TPacketRowSink::RowBytes).
    void Rows(uint64_t rows, uint64_t bytesEach) { Add(rows, bytesEach); }
    // Rows of a structure's or an array's members: each a TPacketRow of a
    // TPacketValue per member, and the member's part of the value's text.
    void MemberRows(uint64_t rows, size_t columns)
    {
        Add(rows, sizeof(TPacketRow) + (sizeof(TPacketValue) + MemberTextBytes) * columns);
    }
    // A property, and the elements of an array property.
    void Properties(uint64_t count) { Add(count, sizeof(TPacketProperty) + sizeof(TPacketData)); }
    void PropertyElements(uint64_t count) { Add(count, sizeof(TPacketData)); }
    // Raises unless what was counted fits a file of `fileBytes` bytes.
    void Check(uint64_t fileBytes) const;
    uint64_t Bytes() const { return FBytes; }

private:
    // A member's text is at least its separator, twice while it is joined.
    static constexpr uint64_t MemberTextBytes = 8;
    static uint64_t Limit(uint64_t fileBytes);
    void Add(uint64_t count, uint64_t each);

    uint64_t FLimit = UINT64_MAX;
    uint64_t FBytes = 0;
};

// Takes a packet as a reader goes through it: the columns and table
// properties first, then every row, of any table, as soon as it is read
// whole, numbered and without LINK_FIELD; so a whole packet never has to
// stand in memory beside the table it fills. A row's nested rows come before
// it (each right after its own nested rows), and its nested columns hold no
// rows, only whether it has them: an empty list, or null. Finish gives the
// header once more as read to the end: the XML reader widens a
// variable-length column's length prefix when a value needs it.
class TPacketValueTarget;

class TPacketRowSink {
public:
    virtual ~TPacketRowSink() = default;
    virtual void Structure(const TPacketTable& header) = 0;
    // Asked after Structure: a sink that can take the values one by one
    // answers where they go, and then gets no Row calls.
    virtual TPacketValueTarget* ValueTarget() { return nullptr; }
    // Whether a string value longer than its column's declared WIDTH is to be
    // refused before it is copied (see TPacketWidthBound); a plain load takes
    // it, as the XML form's widened length prefixes do.
    virtual bool TextsWithinWidth() const { return false; }
    // The widths it keeps texts of columns that declare none in.
    virtual TPacketOwnWidths OwnTextWidths() const { return {}; }
    // What a row of that many columns costs the sink to keep: a
    // TPacketRow of a TPacketValue per column, unless it keeps them in a
    // form of its own.
    virtual uint64_t RowBytes(size_t columns) const
    {
        return sizeof(TPacketRow) + sizeof(TPacketValue) * uint64_t{columns};
    }
    // The row is the sink's to spend.
    virtual void Row(size_t table, TPacketRow& row) = 0;
    // The row last stored in `table` held a text past its width (left out
    // of it): the sink puts the row's other values into the refusal.
    virtual void NameRefusedRow(size_t /*table*/, EPacketTextTooLong& /*refusal*/) {}
    virtual void Finish(const TPacketTable& header) = 0;
};

// Where a reader puts a row's values straight from the file's bytes,
// without a TPacketRow: the values of a row column by column (a column whose
// value is null or absent is left out; a nested column's rows come in its
// place, each ended before the parent row goes on), then EndRow with the
// row's state and number. Tables are numbered as for TPacketRowSink.
class TPacketValueTarget {
public:
    virtual ~TPacketValueTarget() = default;
    virtual void Value(size_t table, size_t column, TPacketData& data) = 0;
    // A string (Windows-1252) or bin.hex value as the binary file holds it,
    // without its length prefix; from the XML reader, a text (string or
    // memo) of characters outside U+0080..U+009F and below U+0100, a byte
    // each. The bytes hold only until the call returns.
    virtual void Text(size_t table, size_t column, std::string_view bytes) = 0;
    // From the binary reader: integers, booleans and 8-byte floats, which
    // cannot fail a check or a conversion, without a TPacketData each.
    virtual void Integer(size_t table, size_t column, int64_t value) = 0;
    virtual void Boolean(size_t table, size_t column, bool value) = 0;
    virtual void Real(size_t table, size_t column, double value) = 0;
    // From the binary reader: dates, times and date-times as the packet
    // holds them (see PacketDateFits ...), their ranges checked.
    virtual void Date(size_t table, size_t column, int32_t day) = 0;
    virtual void Time(size_t table, size_t column, int32_t milliseconds) = 0;
    virtual void DateTime(size_t table, size_t column, double milliseconds) = 0;
    virtual void EndRow(size_t table, uint8_t state, uint32_t number) = 0;
    // Before the first row of a packet without nested tables: its rows take
    // about that many bytes of the file, so the storage can be laid out for
    // their number.
    virtual void Expect(uint64_t bytes) = 0;
    // Before the rows of a table (of a nested table: under the parent row
    // being read), that many rows are to come, as the packet counts them.
    virtual void ExpectRows(size_t table, uint64_t rows) = 0;
};

// The sink that puts the whole packet together again.
class TPacketCollector : public TPacketRowSink {
public:
    void Structure(const TPacketTable& header) override;
    void Row(size_t table, TPacketRow& row) override;
    void Finish(const TPacketTable& header) override;
    TPacketTable Table;

private:
    // By table: the number of the nested table in each column, and the rows
    // read that wait for their parent row.
    std::vector<std::vector<size_t>> FNested;
    std::vector<std::vector<TPacketRow>> FWaiting;
};

// Hands a packet held whole to a sink, in the order a reader would.
void SendPacket(TPacketTable& packet, TPacketRowSink& sink);
// Raises EDBClient with `message` prefixed by the packet error text.
[[noreturn]] void RaisePacketError(const QString& message);

enum TDataPacketFormat { dfBinary, dfXML, dfXMLUTF8 };

// A value as a writer takes it from a row source: packet data, or, with
// Data null, the bytes of a string or text memo whose characters are all
// below U+0100 and none in U+0080..U+009F (so that Latin-1 and Windows-1252
// give them the same bytes, a byte each).
struct TPacketCell {
    const TPacketData* Data = nullptr;
    std::string_view Bytes;
};

// The rows of a packet as a writer reads them, where they are kept: a table
// kept elsewhere is written without being copied into a packet first, row
// by row or whole. The rows are already chosen and ordered as written (see
// above). Tables are numbered as for TPacketRowSink, and each has a current
// row: NextRow steps to the next row of a table, the top table's among the
// Count rows, a nested table's among those BeginRows counted under its
// parent table's current row. A nested column's value is its rows: for it
// Value is not asked.
class TPacketRowSource {
public:
    virtual ~TPacketRowSource() = default;
    virtual size_t Count() const = 0;
    // How many rows the nested table has under its parent's current row.
    virtual size_t BeginRows(size_t table) = 0;
    virtual void NextRow(size_t table) = 0;
    virtual uint8_t State(size_t table) const = 0;
    virtual uint32_t Number(size_t table) const = 0;
    virtual TPacketValueStatus Status(size_t table, size_t column) const = 0;
    // Of a column whose status is pvsValue; it holds until the next call.
    virtual TPacketCell Value(size_t table, size_t column) = 0;
};

// Reads either form, told by content (see DataPacketBinary/DataPacketXml for
// the errors). The stream form reads from the stream's position to its end.
TPacketTable LoadDataPacket(const QByteArray& bytes);
TPacketTable LoadDataPacket(TStream& stream);
// The same, handing the packet to a sink as it is read.
void ReadDataPacket(const QByteArray& bytes, TPacketRowSink& sink);
void ReadDataPacket(TStream& stream, TPacketRowSink& sink);
// dfXML is the single-byte (Windows-1252) XML form, dfXMLUTF8 the UTF-8 one.
QByteArray SaveDataPacket(const TPacketTable& table, TDataPacketFormat format);
void SaveDataPacket(const TPacketTable& table, TDataPacketFormat format, TStream& stream);
// The columns and properties of `header` (its Rows are not looked at) with
// the source's rows.
QByteArray SaveDataPacket(const TPacketTable& header, TPacketRowSource& rows, TDataPacketFormat format);
