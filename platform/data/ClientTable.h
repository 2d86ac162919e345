#pragma once
// The storage beneath the client dataset: one table of rows with its change
// log, and the tables nested in its columns. Rows are numbered from 1 in the
// order they were stored and never move; a change stores a new version at the
// end, and every change is an entry of the change log (row, replaced row,
// kind), mirrored as a "nested change" entry in each ancestor's log.
//
// A nested table holds the child rows of every parent row together; each row
// carries the link to its parent row: the number under which the parent row
// was first stored (its origin). All versions of one logical row share their
// origin, their bookmark key and their place in the natural order.

#include "platform/data/DB.h"
#include "platform/data/DataPacket.h"

#include <QHash>

#include <array>
#include <bit>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

struct TClientColumn {
    QString Name;
    TFieldType DataType = ftUnknown;
    // Characters of a string, decimals of a fixed-point number.
    int32_t Size = 0;
    int32_t Precision = 0;
    TFieldAttributes Attributes;
    // The column's properties as a packet gave them, written back.
    std::vector<TPacketProperty> Properties;
    uint8_t TypeFlags = 0;
    // The nested table of an ftDataSet column (index into Nested), else -1.
    int32_t NestedIndex = -1;
    // The member columns of a structure or array column, as the packet gave them.
    std::vector<TPacketColumn> Children;
};

// A value as a packet held it, for a column whose stored value cannot give
// back that form (a decimal's digits and scale, a structure ...). It is
// written back while the stored value is still the one it was read as.
struct TPacketHeldValue {
    size_t Column = 0;
    TPacketData Data;
};

struct TClientRow {
    // The row's record in its table's arena (see TClientTable::Value); none
    // for a freed slot, whose values are all null.
    uint8_t* Record = nullptr;
    int64_t Key = 0;
    double Seq = 0;
    int32_t Origin = 0;
    int32_t Link = 0;
    uint8_t State = 0;
    // The values a packet held for the row, by number from 1 in the table's
    // list of them (0: none); every version of the row shares them.
    uint32_t Held = 0;
};

// Memory of a table's rows and records. A `huge` block lies on whole huge
// pages (2 MB) where the system gives them, so that filling it takes a page
// fault per 2 MB instead of one per 4 KB page: on a virtual machine each
// fault is dear, and a table is written right after it is allocated.
struct TClientBlockRelease {
    void operator()(void* memory) const;
};
using TClientBlock = std::unique_ptr<uint8_t[], TClientBlockRelease>;
TClientBlock NewClientBlock(size_t bytes, bool huge);

// The rows of a table, in chunks that never move: a reference to a row holds
// while more rows are stored. Chunk 0 holds the first 16 rows and chunk k
// the next 16 * 2^(k-1), so a row's chunk is the bit width of its index
// shifted by 4. Rows announced to come (reserve) share one block.
class TClientRows {
public:
    TClientRows() = default;
    // That many rows, all fields at their defaults.
    explicit TClientRows(size_t count) { resize(count); }
    TClientRows(TClientRows&& other) noexcept { *this = std::move(other); }
    TClientRows& operator=(TClientRows&& other) noexcept;
    TClientRows(const TClientRows&) = delete;
    TClientRows& operator=(const TClientRows&) = delete;

    size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    TClientRow& operator[](size_t index) { return *At(index); }
    const TClientRow& operator[](size_t index) const { return *At(index); }
    TClientRow& emplace_back();
    void push_back(const TClientRow& row) { emplace_back() = row; }
    // Rows taken back leave their room to the rows to come; rows added have
    // all fields at their defaults.
    void resize(size_t count);
    // Room for that many rows in all, taken in one block.
    void reserve(size_t count);

    template <class Rows, class Row> class Iterator {
    public:
        Iterator(Rows* rows, size_t index) : FRows(rows), FIndex(index) {}
        Row& operator*() const { return (*FRows)[FIndex]; }
        Iterator& operator++()
        {
            ++FIndex;
            return *this;
        }
        bool operator==(const Iterator& other) const { return FIndex == other.FIndex; }

    private:
        Rows* FRows;
        size_t FIndex;
    };
    Iterator<TClientRows, TClientRow> begin() { return {this, 0}; }
    Iterator<TClientRows, TClientRow> end() { return {this, FSize}; }
    Iterator<const TClientRows, const TClientRow> begin() const { return {this, 0}; }
    Iterator<const TClientRows, const TClientRow> end() const { return {this, FSize}; }

private:
    static constexpr int FirstChunkBits = 4;
    // Enough chunks for every row number an int32_t holds.
    static constexpr size_t MaxChunks = 32 - FirstChunkBits;
    static size_t ChunkOf(size_t index) { return static_cast<size_t>(std::bit_width(index >> FirstChunkBits)); }
    static size_t ChunkStart(size_t chunk) { return chunk == 0 ? 0 : size_t{1} << (FirstChunkBits + chunk - 1); }
    // Gives the chunks from the first without room up to `chunk` one block.
    void AddChunks(size_t chunk);
    // Each chunk's address is kept less the offset of its first row, so that
    // finding a row takes its chunk's number and one addition.
    TClientRow* At(size_t index) const
    {
        return reinterpret_cast<TClientRow*>(FBiases[ChunkOf(index)] + index * sizeof(TClientRow));
    }

    std::array<uintptr_t, MaxChunks> FBiases{};
    // Chunks with room so far.
    size_t FChunkCount = 0;
    size_t FSize = 0;
    std::vector<TClientBlock> FBlocks;
};

// Memory handed out in blocks that never move, all freed with the arena: a
// stored row's record and texts stay where they were written.
class TClientArena {
public:
    TClientArena() = default;
    TClientArena(const TClientArena&) = delete;
    TClientArena& operator=(const TClientArena&) = delete;
    // `bytes` bytes aligned to 8; the contents are undefined.
    uint8_t* Allocate(size_t bytes);
    // About that many bytes are to come: a large table takes huge blocks
    // from its first one.
    void Expect(size_t bytes);

private:
    std::vector<TClientBlock> FBlocks;
    uint8_t* FNext = nullptr;
    size_t FLeft = 0;
    size_t FBlockSize = 1024;
    size_t FHeld = 0;
};

// The slot of a text or bytes: where they stand from the record's start and
// their length in units, shifted left once, bit 0 set for UTF-16 units. A
// long text is not copied into the record: the table keeps the string itself
// and shares it with every reader, and the record keeps its address where
// the offset, marked with SharedText, points.
struct TClientTextSlot {
    static constexpr uint32_t SharedText = uint32_t{1} << 31;
    uint32_t Offset;
    uint32_t Header;
};

// A record put together value by value and then stored whole
// (TClientTable::SetRecord): a reader stores a row without making a
// TFieldData of each text it reads.
class TClientRecord {
public:
    // Every value null.
    void Reset(size_t columns);
    void Set(size_t column, const TFieldData& value);
    // A text of characters below U+0100, a byte each.
    void SetLatin1(size_t column, std::string_view units);
    void SetBytes(size_t column, std::string_view bytes);
    // As Set stores an int64_t, a double or a bool.
    void SetInteger(size_t column, int64_t value) { SetBits(column, 1, std::bit_cast<uint64_t>(value)); }
    void SetReal(size_t column, double value) { SetBits(column, 2, std::bit_cast<uint64_t>(value)); }
    void SetBoolean(size_t column, bool value) { SetBits(column, 3, value ? 1 : 0); }

private:
    // `kind` is the index of the value's TFieldData alternative.
    void SetBits(size_t column, uint8_t kind, uint64_t bits)
    {
        FSlots[column] = bits;
        FKinds[column] = kind;
    }
    friend class TClientTable;
    // Appends the units (or room for them, when `units` is null) as the
    // column's text or bytes.
    void SetUnits(size_t column, uint8_t kind, uint64_t header, const void* units, size_t size);
    void SetShared(size_t column, const QString& text);

    std::vector<uint64_t> FSlots;
    std::vector<uint8_t> FKinds;
    std::vector<uint8_t> FUnits;
    // The shared texts, whose place among them stands in the units.
    std::vector<QString> FShared;
};

class TClientTable {
public:
    // parent: the table this one is nested in; place: the nested table's
    // position among the parent's nested tables, from 1.
    explicit TClientTable(TClientTable* parent = nullptr, int32_t place = 0);
    TClientTable(const TClientTable&) = delete;
    TClientTable& operator=(const TClientTable&) = delete;

    // ---- Structure
    // Builds the columns (and nested tables) from field definitions; raises
    // EDatabaseError for a type the table cannot keep.
    void SetStructure(TFieldDefs* defs);
    void GetStructure(TFieldDefs* defs) const;
    // Adds a column, and its nested table for ftDataSet.
    TClientColumn& AddColumn(const QString& name, TFieldType dataType);
    int32_t ColumnCount() const { return static_cast<int32_t>(Columns.size()); }
    TClientTable* Root();
    TClientTable* GetParent() const { return FParent; }
    int32_t GetPlace() const { return FPlace; }

    // ---- Rows
    static bool IsVisible(const TClientRow& row) { return (row.State & (prsOriginal | prsDeleted | prsFreed)) == 0; }
    TClientRow& Row(int32_t number) { return Rows[static_cast<size_t>(number - 1)]; }
    const TClientRow& Row(int32_t number) const { return Rows[static_cast<size_t>(number - 1)]; }
    int32_t RowCount() const { return static_cast<int32_t>(Rows.size()); }
    // Numbers of the visible rows under the parent row (0 at the top), in
    // the order they were stored.
    std::vector<int32_t> VisibleRows(int32_t link) const;
    // Runs visit(number, row) for each of those rows, in that order: a view
    // built from them looks each row up once.
    template <class Visit> void ForEachVisibleRow(int32_t link, Visit&& visit) const
    {
        if (link < 0 || static_cast<size_t>(link) >= FRowsOfLink.size())
            return;
        for (const int32_t number : FRowsOfLink[static_cast<size_t>(link)])
            if (const TClientRow& row = Row(number); IsVisible(row))
                visit(number, row);
    }
    // The current version of the row with that key; 0 when it has none.
    int32_t NumberOfKey(int64_t key) const;
    // A fresh record: nulls, and the next number of an auto-increment column.
    std::vector<TFieldData> NewValues();

    // ---- Values. A record holds an 8-byte slot per column (the number, or
    // where in the record a text or bytes stand and their length), a byte
    // per column telling the slot's TFieldData alternative (0: null), and
    // then the texts and bytes. Texts of characters below U+0100 take a byte
    // a character.
    TFieldData Value(const TClientRow& row, size_t column) const;
    bool IsNull(const TClientRow& row, size_t column) const;
    // The units of a text stored a byte a character; false for any other
    // value, a wide text among them.
    bool Latin1Text(const TClientRow& row, size_t column, std::string_view& units) const;
    std::vector<TFieldData> Values(const TClientRow& row) const;
    // Gives the row a new record holding the values (null past their end);
    // raises EDatabaseError for a record of 2 GB or more.
    void SetValues(TClientRow& row, const std::vector<TFieldData>& values);
    void SetRecord(TClientRow& row, const TClientRecord& values);
    // The order of two rows' values of a column as the view's index orders
    // them (null first, then by kind, then by value: -1, 0 or 1) where
    // neither is a text or bytes, which need their collation; else none.
    // Inline: a view's sort and its check of the order ask it for each pair.
    std::optional<int> ComparePlain(const TClientRow& a, const TClientRow& b, size_t column) const
    {
        const size_t kindAt = Columns.size() * sizeof(uint64_t) + column;
        const uint8_t kindA = a.Record ? a.Record[kindAt] : 0;
        const uint8_t kindB = b.Record ? b.Record[kindAt] : 0;
        if (HasUnits(kindA) || HasUnits(kindB))
            return std::nullopt;
        if (kindA != kindB || kindA == 0)
            return kindA == kindB ? 0 : (kindA < kindB ? -1 : 1);
        const uint8_t* slotA = a.Record + column * sizeof(uint64_t);
        const uint8_t* slotB = b.Record + column * sizeof(uint64_t);
        const auto order = [](const auto& x, const auto& y) { return x < y ? -1 : (y < x ? 1 : 0); };
        switch (kindA) {
        case 2:
            return order(SlotAs<double>(slotA), SlotAs<double>(slotB));
        case 3:
            return order(*slotA != 0, *slotB != 0);
        default:
            // Integers and currency (its raw count of ten-thousandths).
            return order(SlotAs<int64_t>(slotA), SlotAs<int64_t>(slotB));
        }
    }
    // The TFieldData alternative of each stored value of the row, by column
    // (0: null); none for a freed slot, whose values are all null.
    const uint8_t* Kinds(const TClientRow& row) const
    {
        return row.Record ? row.Record + Columns.size() * sizeof(uint64_t) : nullptr;
    }
    // The stored value put into the record's column as it is, without a
    // TFieldData between (a text in the form SetValues would give it).
    void CopyValue(const TClientRow& row, size_t column, TClientRecord& target, size_t targetColumn) const;
    // Puts a double, or null, in place of the stored value: the record keeps
    // its size; nothing is logged.
    void PutReal(TClientRow& row, size_t column, std::optional<double> value)
    {
        if (!row.Record || column >= Columns.size())
            NoStoredValue(column);
        // A null's slot holds zero, as a stored null's does.
        const double number = value.value_or(0.0);
        std::memcpy(row.Record + column * sizeof(uint64_t), &number, sizeof number);
        row.Record[Columns.size() * sizeof(uint64_t) + column] = value ? FieldDataKind<double> : 0;
    }
    const std::vector<TPacketHeldValue>& HeldValues(const TClientRow& row) const;
    // Whether a row keeps a value in the form its packet gave it.
    bool HoldsValues() const { return !FHeld.empty(); }
    void HoldValue(TClientRow& row, size_t column, TPacketData data);

    // Store a change and log it (when the root logs changes); answer the
    // number of the stored row.
    int32_t Insert(const std::vector<TFieldData>& values, int32_t link, double seq);
    int32_t Insert(const TClientRecord& values, int32_t link, double seq);
    int32_t Modify(int32_t number, const std::vector<TFieldData>& values);
    void Delete(int32_t number);

    // About that many rows are to be inserted under the link: room for them,
    // their keys and their log entries (here and in the ancestors' logs) is
    // taken at once.
    void ExpectInserts(size_t count, int32_t link);
    // The place in the natural order of a row appended at the end.
    double NextSeq() { return ++FMaxSeq; }
    // A place in the natural order just before the row `after` and after the
    // row `before` (0 for none), making room when there is none.
    double SeqBetween(int32_t before, int32_t after);

    // ---- The change log (of this table and its nested tables)
    bool GetLogChanges() const { return FLogChanges; }
    void SetLogChanges(bool value) { FLogChanges = value; }
    // Rows replaced or deleted become freed slots (a deleted row's nested rows
    // with it), the others unchanged; logs emptied.
    void MergeChangeLog();
    // Every logged change undone, newest first; logs emptied.
    void CancelUpdates();

    // ---- An insertion under way in a dataset of this table: the rows and
    // log entries added meanwhile below it can be taken back.
    void BeginPendingInsert(int32_t link);
    void CancelPendingInsert();
    int32_t PendingNumber() const { return RowCount() + 1; }

    // A table of the same structure holding copies of the given rows, as
    // unchanged rows numbered from 1, with their current nested rows.
    std::unique_ptr<TClientTable> CopyRows(const std::vector<int32_t>& numbers) const;

    // ---- Filling from a packet
    // The rows to be stored hold about that many bytes.
    void ExpectRecordBytes(size_t bytes) { FArena.Expect(bytes); }
    // About that many rows are to be stored: their room is taken at once.
    void ExpectRows(size_t rows);
    // Registers the rows just placed in Rows: keys by origin, natural order.
    void IndexRows();
    void SetAutoIncValue(int64_t value) { FAutoIncValue = value; }
    int64_t GetAutoIncValue() const { return FAutoIncValue; }

    std::vector<TClientColumn> Columns;
    std::vector<std::unique_ptr<TClientTable>> Nested;
    TClientRows Rows;
    std::vector<TChangeLogEntry> Log;
    // Table properties a packet gave, written back (the change log aside).
    std::vector<TPacketProperty> Properties;

    // Kinds whose slot tells where their units stand in the record: texts and bytes.
    static bool HasUnits(uint8_t kind) { return kind == 4 || kind == 5; }

private:
    friend class TStoredValues;
    template <class T> static T SlotAs(const uint8_t* slot)
    {
        T value;
        std::memcpy(&value, slot, sizeof value);
        return value;
    }
    [[noreturn]] static void NoStoredValue(size_t column);
    static QString Text(const uint8_t* record, const TClientTextSlot& slot);
    // The address a record keeps of a long text, which the table keeps.
    uint64_t ShareText(const QString& text);

    struct TSnapshot {
        TClientTable* Table;
        size_t Rows;
        size_t Log;
    };

    bool Logging() const;
    int32_t Store(TClientRow row);
    // Stores a new row holding its record and logs it.
    int32_t InsertRow(TClientRow row, int32_t link, double seq);
    // Room for a record of `size` bytes; EDatabaseError from 2 GB on.
    uint8_t* NewRecord(size_t size);
    // The nested-change entries in every ancestor's log for a change under link.
    void LogNestedChange(int32_t link);
    int32_t LinkOfOrigin(int32_t origin) const;
    // Where the key stands in the run of keys given out when the rows were
    // indexed; past the run's end when it is not one of them.
    size_t PlaceInKeyRun(int64_t key) const { return static_cast<size_t>(static_cast<uint64_t>(key) - static_cast<uint64_t>(FKeyBase)); }
    // The run's numbers written out, before one of them changes.
    void WriteOutKeyRun();
    void SetNumberOfKey(int64_t key, int32_t number);
    void RemoveKey(int64_t key);
    void FreeRow(int32_t number);
    void FreeChildren(int32_t origin);
    void Relink(const QHash<int32_t, int32_t>& moves);
    std::vector<int32_t>& RowsOfLink(int32_t link);
    void IndexLinks();
    void Snapshot(std::vector<TSnapshot>& snapshot, bool withRows);
    void RenumberSeq();
    void CopyStructure(TClientTable& target) const;
    void CopyRowsInto(TClientTable& target, const std::vector<int32_t>& numbers, int32_t link) const;

    TClientTable* FParent;
    int32_t FPlace;
    // The current version's number of each key. The keys given out together
    // when the rows were indexed run from FKeyBase on, one per origin; while
    // every row is its own origin and no key of the run has moved, a key
    // names the row of its origin's number when that row is visible, and no
    // list is kept (FKeysByNumber); otherwise their numbers are in a vector
    // (0: none). Keys given out since are in the hash.
    int64_t FKeyBase = 0;
    size_t FKeyRun = 0;
    bool FKeysByNumber = false;
    std::vector<int32_t> FNumbersOfKeys;
    QHash<int64_t, int32_t> FKeys;
    // The numbers of the rows under each parent row, by link, ascending: a
    // nested view finds its rows without passing over the whole table.
    std::vector<std::vector<int32_t>> FRowsOfLink;
    double FMaxSeq = 0;
    int64_t FAutoIncValue = 1;
    bool FLogChanges = true;
    int32_t FPendingLink = 0;
    std::vector<TSnapshot> FPending;
    TClientArena FArena;
    std::vector<std::vector<TPacketHeldValue>> FHeld;
    // The long texts the records share (TClientTextSlot), kept as long as
    // the arena: a record never changes while the table stands. Every
    // control and report showing a memo asks for it again at each notice,
    // and each gets the same string, neither copied nor converted; a
    // reader on the report's thread only follows an address its record
    // holds, and a string here never moves.
    std::deque<QString> FSharedTexts;
};

// A stored row's values read in place, where its kinds stand found once:
// for a reader of many values of one row.
class TStoredValues {
public:
    TStoredValues(const TClientTable& table, const TClientRow& row) : FRecord(row.Record), FKinds(table.Kinds(row)) {}

    // TClientTable::Kinds of the row.
    const uint8_t* Kinds() const { return FKinds; }
    // The length in units of a stored text; -1 for any other value.
    qsizetype TextLength(size_t column) const
    {
        if (!FKinds || FKinds[column] != FieldDataKind<QString>)
            return -1;
        return static_cast<qsizetype>(Slot<TClientTextSlot>(column).Header >> 1);
    }
    // The stored int64_t, double or bool; none for a null or a value of
    // another kind.
    template <class T> std::optional<T> Plain(size_t column) const
    {
        static_assert(std::is_same_v<T, int64_t> || std::is_same_v<T, double> || std::is_same_v<T, bool>);
        if (!FKinds || FKinds[column] != FieldDataKind<T>)
            return std::nullopt;
        if constexpr (std::is_same_v<T, bool>)
            return FRecord[column * sizeof(uint64_t)] != 0;
        else
            return Slot<T>(column);
    }

private:
    template <class T> T Slot(size_t column) const
    {
        return TClientTable::SlotAs<T>(FRecord + column * sizeof(uint64_t));
    }

    const uint8_t* FRecord;
    const uint8_t* FKinds;
};

// Bookmark keys: unique within the program's life. NewRowKeys gives the
// first of `count` keys that follow each other.
int64_t NewRowKeys(int64_t count);
inline int64_t NewRowKey()
{
    return NewRowKeys(1);
}
