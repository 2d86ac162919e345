/*
 * Keeps a tree of tables in memory: fixed-size rows in chunks, each pointing to a packed record in
 * an arena, with a nested table for each dataset column. Values go in through SetValues, or
 * through a TClientRecord and SetRecord, and come back through Value or CopyValue. While the root
 * table logs, Insert, Modify and Delete keep old versions and add log entries, which
 * MergeChangeLog or CancelUpdates later settles. Row numbers start at 1, and nested rows hang on
 * their parent's Origin. The columns must be complete before the first record is stored, and rows
 * added without Insert need IndexRows before keys or links are used.
 */
#include "platform/data/ClientTable.h"

#include "platform/rtl/CodePage.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <type_traits>
#include <utility>
#include <variant>

#include <sys/mman.h>

int64_t NewRowKeys(int64_t count)
{
    // One counter serves the whole process, so keys never repeat between tables. The result is the
    // first key of the run: with next at 1, a count of 5 returns 1 and leaves 6 for the next
    // caller.
    static std::atomic<int64_t> next{1};
    return next.fetch_add(count);
}

TClientTable::TClientTable(TClientTable* parent, int32_t place) : FParent(parent), FPlace(place) {}

// ---- Blocks

namespace {

constexpr size_t HugeBlock = size_t{2} << 20;

}  // namespace

void TClientBlockRelease::operator()(void* memory) const
{
    std::free(memory);
}

TClientBlock NewClientBlock(size_t bytes, bool huge)
{
    // aligned_alloc wants a size that is a multiple of the alignment, so a huge request is rounded
    // up: 3 MiB becomes 4 MiB. A request of zero bytes asks malloc for one, because a null answer
    // to zero would be taken for lack of memory.
    void* memory = huge ? std::aligned_alloc(HugeBlock, (bytes + HugeBlock - 1) & ~(HugeBlock - 1))
                        : std::malloc(std::max<size_t>(bytes, 1));
    if (!memory)
        throw std::bad_alloc();
    // Only a hint to the kernel: its result is ignored, since the block works just as well on
    // ordinary pages.
    if (huge)
        madvise(memory, bytes, MADV_HUGEPAGE);
    return TClientBlock(static_cast<uint8_t*>(memory));
}

// ---- Rows

static_assert(std::is_trivially_copyable_v<TClientRow> && std::is_trivially_destructible_v<TClientRow>,
              "rows are copied and dropped as bytes");

TClientRows& TClientRows::operator=(TClientRows&& other) noexcept
{
    // Rows stay where they are in memory; only the block ownership and the biases change hands.
    // The source ends up with no chunks and no rows, so it can be filled again.
    FBiases = std::exchange(other.FBiases, {});
    FChunkCount = std::exchange(other.FChunkCount, 0);
    FSize = std::exchange(other.FSize, 0);
    FBlocks = std::move(other.FBlocks);
    other.FBlocks.clear();
    return *this;
}

void TClientRows::AddChunks(size_t chunk)
{
    // Checked before anything is allocated, because the loop below writes FBiases at every index
    // up to this chunk.
    if (chunk >= MaxChunks)
        DatabaseError(QStringLiteral("Linhas demais para a tabela (%1)").arg(ChunkStart(MaxChunks)));
    const size_t first = ChunkStart(FChunkCount);
    // One block covers every chunk still missing up to the requested one, so a reserve for many
    // rows makes a single allocation. Blocks already there are not touched, which keeps references
    // to existing rows valid while the table grows.
    const size_t rows = ChunkStart(chunk + 1) - first;
    FBlocks.push_back(NewClientBlock(rows * sizeof(TClientRow), rows * sizeof(TClientRow) >= HugeBlock));
    // The block's first row is row `first`.
    const uintptr_t bias = reinterpret_cast<uintptr_t>(FBlocks.back().get()) - first * sizeof(TClientRow);
    // Chunks of one block share a bias: the bias plus a row's index times the row size is its
    // address, with no need to know where its chunk starts. If the block begins at row 1000, the
    // bias lies 1000 rows before the block, which is why it is kept as an integer and not as a
    // pointer.
    for (; FChunkCount <= chunk; ++FChunkCount)
        FBiases[FChunkCount] = bias;
}

TClientRow& TClientRows::emplace_back()
{
    const size_t chunk = ChunkOf(FSize);
    if (chunk >= FChunkCount)
        AddChunks(chunk);
    TClientRow* row = new (At(FSize)) TClientRow();
    ++FSize;
    return *row;
}

void TClientRows::resize(size_t count)
{
    if (count > FSize)
        reserve(count);
    // Growing builds each new row in its default state. Shrinking only lowers FSize: the chunks
    // are kept, and emplace_back later constructs new rows over the dropped ones.
    while (FSize < count)
        emplace_back();
    FSize = count;
}

void TClientRows::reserve(size_t count)
{
    // The last row wanted has index count - 1. Asking for the chunk of count itself would allocate
    // one chunk too many whenever count falls exactly on a chunk's start.
    if (count > ChunkStart(FChunkCount))
        AddChunks(ChunkOf(count - 1));
}

// ---- The arena

uint8_t* TClientArena::Allocate(size_t bytes)
{
    // Sizes are rounded up to 8, so each record starts on an 8-byte boundary and its slots are
    // aligned: 13 bytes take 16, and zero bytes take 8.
    bytes = (std::max<size_t>(bytes, 1) + 7) & ~size_t{7};
    if (bytes > FLeft) {
        // Blocks grow with the table, so a small table stays small and a
        // large one takes few blocks; a value larger than a block gets its own.
        // Huge pages only once the table is large, where the part of the
        // last one not yet used is small beside what the table holds.
        constexpr size_t LargestBlock = size_t{1} << 20;
        // The block size doubles up to 1 MiB and stays there until the arena holds 4 MiB; from
        // then on blocks are 2 MiB.
        if (FBlockSize < HugeBlock)
            FBlockSize = std::min(FBlockSize * 2, FHeld >= 2 * HugeBlock ? HugeBlock : LargestBlock);
        const size_t size = std::max(FBlockSize, bytes);
        FHeld += size;
        // Whatever was left of the previous block is given up, as FNext moves to the new one.
        // Nothing is handed back record by record: the bytes of a replaced or freed record stay in
        // FBlocks.
        FBlocks.push_back(NewClientBlock(size, size == HugeBlock));
        FNext = FBlocks.back().get();
        FLeft = size;
    }
    uint8_t* memory = FNext;
    FNext += bytes;
    FLeft -= bytes;
    return memory;
}

void TClientArena::Expect(size_t bytes)
{
    // Only an arena that holds nothing yet takes the hint, and only for 4 MiB or more; it then
    // skips the small blocks and starts with huge ones.
    if (FHeld == 0 && bytes >= 2 * HugeBlock)
        FBlockSize = HugeBlock;
}

// ---- Values

TFieldData TClientTable::Value(const TClientRow& row, size_t column) const
{
    if (!row.Record)
        return {};
    // A record is one 8-byte slot per column, then one kind byte per column, then the units of its
    // texts and bytes. With 3 columns the slots take bytes 0 to 23, the kinds 24 to 26, and units
    // start at 27. The kind is the value's index in TFieldData, with 0 for null.
    const uint8_t* slot = row.Record + column * sizeof(uint64_t);
    switch (row.Record[Columns.size() * sizeof(uint64_t) + column]) {
    case 1:
        return SlotAs<int64_t>(slot);
    case 2:
        return SlotAs<double>(slot);
    case 3:
        return *slot != 0;
    case 4:
        return Text(row.Record, SlotAs<TClientTextSlot>(slot));
    case 5: {
        const auto bytes = SlotAs<TClientTextSlot>(slot);
        return QByteArray(reinterpret_cast<const char*>(row.Record + bytes.Offset),
                          static_cast<qsizetype>(bytes.Header >> 1));
    }
    case 6:
        return Currency::FromRaw(SlotAs<int64_t>(slot));
    default:
        return {};
    }
}

QString TClientTable::Text(const uint8_t* record, const TClientTextSlot& slot)
{
    // The offset also carries the SharedText flag, which has to be masked off before it is used.
    // For a shared text the units are the address of a QString, so the string is returned from
    // there and the header's length is not needed.
    const uint8_t* units = record + (slot.Offset & ~TClientTextSlot::SharedText);
    if (slot.Offset & TClientTextSlot::SharedText)
        return *SlotAs<const QString*>(units);
    const auto length = static_cast<qsizetype>(slot.Header >> 1);
    if (!(slot.Header & 1))
        return QString::fromLatin1(reinterpret_cast<const char*>(units), length);
    QString wide(length, Qt::Uninitialized);
    std::memcpy(wide.data(), units, static_cast<size_t>(length) * 2);
    return wide;
}

uint64_t TClientTable::ShareText(const QString& text)
{
    // The address is written into records, so FSharedTexts must keep its elements where they are
    // as it grows, and must live as long as the records that point into it.
    return std::bit_cast<uint64_t>(&FSharedTexts.emplace_back(text));
}

bool TClientTable::Latin1Text(const TClientRow& row, size_t column, std::string_view& units) const
{
    // The view points into the record itself, without a copy. False means that the caller has to
    // go through Value: the column is null, is not a text, or its text is wide or shared.
    if (!row.Record || row.Record[Columns.size() * sizeof(uint64_t) + column] != 4)
        return false;
    const auto text = SlotAs<TClientTextSlot>(row.Record + column * sizeof(uint64_t));
    if (text.Header & 1)
        return false;
    units = std::string_view(reinterpret_cast<const char*>(row.Record + text.Offset), text.Header >> 1);
    return true;
}

bool TClientTable::IsNull(const TClientRow& row, size_t column) const
{
    return !row.Record || row.Record[Columns.size() * sizeof(uint64_t) + column] == 0;
}

std::vector<TFieldData> TClientTable::Values(const TClientRow& row) const
{
    std::vector<TFieldData> values(Columns.size());
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = Value(row, i);
    return values;
}

// ---- Records put together value by value

namespace {

// A value as a record keeps it: a number in its slot's bits; a text or bytes
// as units after the slots, with the header their slot carries. A text of
// characters below U+0100 takes a byte a character.
struct TStoredForm {
    uint64_t Bits = 0;
    // Points into the value given to StoredForm, as Shared does, so the form may be used only
    // while that value is alive and unchanged.
    const void* Units = nullptr;
    // Bytes the units take in the record.
    size_t Size = 0;
    uint64_t Header = 0;
    bool Narrowed = false;
    // A long text the record shares (TClientTextSlot): its units are its address.
    const QString* Shared = nullptr;
};

// A text costs less to copy than to share below this many characters; from
// it on, one copy of a memo of many megabytes is all the memory can spare.
constexpr qsizetype LongText = qsizetype{1} << 16;

// A shared text's header: its length in UTF-16 units, which a slot holds
// only below 2^31, marked wide, so that a reader of Latin-1 units in place
// (Latin1Text, CopyValue) takes it through Text instead.
uint64_t SharedHeader(qsizetype length)
{
    if (length > std::numeric_limits<int32_t>::max())
        DatabaseError(QStringLiteral("Texto grande demais para a tabela (%1 caracteres)").arg(length));
    return static_cast<uint64_t>(length) << 1 | 1;
}

TStoredForm StoredForm(const TFieldData& value)
{
    TStoredForm form;
    switch (value.index()) {
    case 1:
        std::memcpy(&form.Bits, &std::get<int64_t>(value), sizeof form.Bits);
        break;
    case 2:
        std::memcpy(&form.Bits, &std::get<double>(value), sizeof form.Bits);
        break;
    case 3:
        form.Bits = std::get<bool>(value) ? 1 : 0;
        break;
    case 4: {
        // The header is the length shifted left once, with the low bit set for wide text. "ab" is
        // stored in 2 bytes with header 4; "a€" has a character above U+00FF, so it takes 4 bytes
        // with header 5. From 65536 characters on, the record holds only the 8 bytes of an
        // address.
        const QString& text = std::get<QString>(value);
        if (text.size() >= LongText) {
            form.Shared = &text;
            form.Size = sizeof(uint64_t);
            form.Header = SharedHeader(text.size());
            break;
        }
        const auto length = static_cast<size_t>(text.size());
        form.Units = text.constData();
        form.Narrowed = AllUnitsBelow(text, 0x100);
        form.Size = form.Narrowed ? length : length * 2;
        form.Header = static_cast<uint64_t>(length) << 1 | (form.Narrowed ? 0 : 1);
        break;
    }
    case 5: {
        const QByteArray& bytes = std::get<QByteArray>(value);
        form.Units = bytes.constData();
        form.Size = static_cast<size_t>(bytes.size());
        form.Header = static_cast<uint64_t>(form.Size) << 1;
        break;
    }
    case 6: {
        const int64_t raw = std::get<Currency>(value).Raw();
        std::memcpy(&form.Bits, &raw, sizeof form.Bits);
        break;
    }
    }
    return form;
}

void WriteUnits(const TStoredForm& form, uint8_t* target)
{
    if (!form.Narrowed) {
        if (form.Size > 0)
            std::memcpy(target, form.Units, form.Size);
        return;
    }
    // For narrowed text Size counts characters as well as bytes, and each unit is below 0x100, so
    // dropping its high byte loses nothing.
    const auto* characters = static_cast<const char16_t*>(form.Units);
    for (size_t i = 0; i < form.Size; ++i)
        target[i] = static_cast<uint8_t>(characters[i]);
}

}  // namespace

void TClientRecord::Reset(size_t columns)
{
    // Every column starts out null, so a column that is never set is stored as null. The setters
    // index these lists directly, which makes a Reset with the table's column count necessary
    // before each record.
    FSlots.assign(columns, 0);
    FKinds.assign(columns, 0);
    // A very long text read once need not stay reserved with the table.
    if (FUnits.capacity() > (size_t{1} << 20))
        FUnits = std::vector<uint8_t>();
    FUnits.clear();
    FShared.clear();
}

void TClientRecord::SetUnits(size_t column, uint8_t kind, uint64_t header, const void* units, size_t size)
{
    // The offset counts from the start of FUnits; SetRecord moves it to its place in the final
    // record. Setting a column twice leaves the first units in FUnits and so in the record. The
    // units passed in must not lie inside FUnits, which may be reallocated by the insert.
    const TClientTextSlot slot{static_cast<uint32_t>(FUnits.size()), static_cast<uint32_t>(header)};
    if (units)
        FUnits.insert(FUnits.end(), static_cast<const uint8_t*>(units), static_cast<const uint8_t*>(units) + size);
    else
        FUnits.resize(FUnits.size() + size);
    std::memcpy(&FSlots[column], &slot, sizeof slot);
    FKinds[column] = kind;
}

void TClientRecord::SetLatin1(size_t column, std::string_view units)
{
    if (static_cast<qsizetype>(units.size()) >= LongText) {
        SetShared(column, QString::fromLatin1(units));
        return;
    }
    SetUnits(column, 4, static_cast<uint64_t>(units.size()) << 1, units.data(), units.size());
}

// The units hold the text's place in FShared until the table stores the
// record and puts the address of its own share there.
void TClientRecord::SetShared(size_t column, const QString& text)
{
    // The place is an index into FShared: the first long text of a record stores 0, the second 1.
    // The flag goes onto the offset only after SetUnits has built the slot.
    const uint64_t place = FShared.size();
    SetUnits(column, 4, SharedHeader(text.size()), &place, sizeof place);
    FShared.push_back(text);
    auto slot = std::bit_cast<TClientTextSlot>(FSlots[column]);
    slot.Offset |= TClientTextSlot::SharedText;
    FSlots[column] = std::bit_cast<uint64_t>(slot);
}

void TClientRecord::SetBytes(size_t column, std::string_view bytes)
{
    SetUnits(column, 5, static_cast<uint64_t>(bytes.size()) << 1, bytes.data(), bytes.size());
}

// The kinds SetInteger, SetReal and SetBoolean store are those Set gives the same values.
static_assert(std::is_same_v<std::variant_alternative_t<1, TFieldData>, int64_t> &&
              std::is_same_v<std::variant_alternative_t<2, TFieldData>, double> &&
              std::is_same_v<std::variant_alternative_t<3, TFieldData>, bool>);

void TClientRecord::Set(size_t column, const TFieldData& value)
{
    const TStoredForm form = StoredForm(value);
    const auto kind = static_cast<uint8_t>(value.index());
    if (form.Shared) {
        SetShared(column, *form.Shared);
        return;
    }
    if (TClientTable::HasUnits(kind)) {
        SetUnits(column, kind, form.Header, nullptr, form.Size);
        // SetUnits has just added form.Size bytes at the end of FUnits, so the new units begin
        // that far from its end.
        WriteUnits(form, FUnits.data() + (FUnits.size() - form.Size));
        return;
    }
    FSlots[column] = form.Bits;
    FKinds[column] = kind;
}

uint8_t* TClientTable::NewRecord(size_t size)
{
    // Offsets and lengths are 32-bit; a text's length in units is shifted once.
    if (size > std::numeric_limits<int32_t>::max())
        DatabaseError(QStringLiteral("Registro grande demais para a tabela (%1 bytes)").arg(size));
    return FArena.Allocate(size);
}

void TClientTable::SetRecord(TClientRow& row, const TClientRecord& values)
{
    const size_t columns = Columns.size();
    // Each column takes 9 bytes, 8 for its slot and 1 for its kind, and the units follow. With 3
    // columns this is 27, so a text at offset 5 of FUnits ends up at offset 32 of the record.
    const size_t fixed = columns * (sizeof(uint64_t) + 1);
    uint8_t* record = NewRecord(fixed + values.FUnits.size());
    for (size_t i = 0; i < columns; ++i) {
        uint64_t bits = values.FSlots[i];
        if (HasUnits(values.FKinds[i])) {
            TClientTextSlot slot{};
            std::memcpy(&slot, &bits, sizeof slot);
            slot.Offset += static_cast<uint32_t>(fixed);
            std::memcpy(&bits, &slot, sizeof bits);
        }
        std::memcpy(record + i * sizeof(uint64_t), &bits, sizeof bits);
    }
    if (columns > 0)
        std::memcpy(record + columns * sizeof(uint64_t), values.FKinds.data(), columns);
    if (!values.FUnits.empty())
        std::memcpy(record + fixed, values.FUnits.data(), values.FUnits.size());
    // A second pass, because the index of a shared text can be read only once the units are in the
    // record. The table takes its own share of the text, and the address replaces the index in the
    // same 8 bytes, which need not be aligned and are therefore copied as bytes.
    for (size_t i = 0; i < columns; ++i) {
        const auto slot = SlotAs<TClientTextSlot>(record + i * sizeof(uint64_t));
        if (values.FKinds[i] != 4 || !(slot.Offset & TClientTextSlot::SharedText))
            continue;
        uint8_t* units = record + (slot.Offset & ~TClientTextSlot::SharedText);
        const uint64_t address = ShareText(values.FShared[SlotAs<uint64_t>(units)]);
        std::memcpy(units, &address, sizeof address);
    }
    // Set last, so that a failed allocation leaves the row with its former record.
    row.Record = record;
}

// Written straight into the new record: the texts are measured first, then
// each value is put in its place.
void TClientTable::SetValues(TClientRow& row, const std::vector<TFieldData>& values)
{
    const size_t columns = Columns.size();
    // Missing values at the end become null and surplus ones are ignored.
    const size_t given = std::min(columns, values.size());
    const size_t fixed = columns * (sizeof(uint64_t) + 1);
    size_t size = fixed;
    // The pass below must arrive at the same sizes, since it advances the offset by the same
    // form.Size. For an integer and the text "ab" the fixed part is 18 bytes and the record 20;
    // the text's slot gets offset 18 and header 4.
    for (size_t i = 0; i < given; ++i)
        if (HasUnits(static_cast<uint8_t>(values[i].index())))
            size += StoredForm(values[i]).Size;
    uint8_t* record = NewRecord(size);
    uint8_t* kinds = record + columns * sizeof(uint64_t);
    size_t offset = fixed;
    for (size_t i = 0; i < columns; ++i) {
        uint64_t bits = 0;
        kinds[i] = i < given ? static_cast<uint8_t>(values[i].index()) : 0;
        if (i < given) {
            const TStoredForm form = StoredForm(values[i]);
            bits = form.Bits;
            if (HasUnits(kinds[i])) {
                TClientTextSlot slot{static_cast<uint32_t>(offset), static_cast<uint32_t>(form.Header)};
                if (form.Shared) {
                    slot.Offset |= TClientTextSlot::SharedText;
                    const uint64_t address = ShareText(*form.Shared);
                    std::memcpy(record + offset, &address, sizeof address);
                } else {
                    WriteUnits(form, record + offset);
                }
                std::memcpy(&bits, &slot, sizeof bits);
                offset += form.Size;
            }
        }
        std::memcpy(record + i * sizeof(uint64_t), &bits, sizeof bits);
    }
    row.Record = record;
}

void TClientTable::CopyValue(const TClientRow& row, size_t column, TClientRecord& target, size_t targetColumn) const
{
    if (!row.Record) {
        target.SetBits(targetColumn, 0, 0);
        return;
    }
    const uint8_t* slot = row.Record + column * sizeof(uint64_t);
    const uint8_t kind = row.Record[Columns.size() * sizeof(uint64_t) + column];
    if (!HasUnits(kind)) {
        target.SetBits(targetColumn, kind, SlotAs<uint64_t>(slot));
        return;
    }
    const auto stored = SlotAs<TClientTextSlot>(slot);
    if (kind == 4 && (stored.Header & 1)) {
        // A wide text goes as Set stores it (a byte a character where it
        // can), a shared one shared again.
        target.Set(targetColumn, Value(row, column));
        return;
    }
    // Bytes and narrow text both take one byte per unit, so the header without its low bit is the
    // size to copy, and no QString or QByteArray is built on the way.
    target.SetUnits(targetColumn, kind, stored.Header, row.Record + stored.Offset, stored.Header >> 1);
}

void TClientTable::NoStoredValue(size_t column)
{
    DatabaseError(QStringLiteral("Não há valor guardado na coluna %1 desta linha").arg(column));
}

const std::vector<TPacketHeldValue>& TClientTable::HeldValues(const TClientRow& row) const
{
    static const std::vector<TPacketHeldValue> none;
    // Held counts from 1, so that 0 can mean that the row holds nothing.
    return row.Held == 0 ? none : FHeld[row.Held - 1];
}

void TClientTable::HoldValue(TClientRow& row, size_t column, TPacketData data)
{
    if (row.Held == 0) {
        FHeld.emplace_back();
        row.Held = static_cast<uint32_t>(FHeld.size());
    }
    // Modify gives the new version the same Held as the old one, so a value added to either would
    // be seen by both.
    FHeld[row.Held - 1].push_back({column, std::move(data)});
}

// ---- Structure

TClientColumn& TClientTable::AddColumn(const QString& name, TFieldType dataType)
{
    TClientColumn column;
    column.Name = name;
    column.DataType = dataType;
    if (dataType == ftDataSet) {
        column.NestedIndex = static_cast<int32_t>(Nested.size());
        // The nested table's place counts from 1. LogNestedChange writes it into the parent's log
        // to tell which dataset column changed.
        Nested.push_back(std::make_unique<TClientTable>(this, column.NestedIndex + 1));
    }
    Columns.push_back(std::move(column));
    return Columns.back();
}

void TClientTable::SetStructure(TFieldDefs* defs)
{
    for (int32_t i = 0; i < defs->GetCount(); ++i) {
        TFieldDef* def = defs->GetItems(i);
        // A structure, array or offset timestamp column only comes with a packet.
        if (def->GetDataType() != ftDataSet &&
            (FieldDataIndex(def->GetDataType()) == 0 || IsPacketValueType(def->GetDataType())))
            DatabaseError(QStringLiteral("Tipo de campo não suportado: '%1' (%2)")
                              .arg(def->GetName(), GetEnumName(def->GetDataType())),
                          defs->GetDataSet());
        TClientColumn& column = AddColumn(def->GetName(), def->GetDataType());
        column.Size = def->GetSize();
        column.Precision = def->GetPrecision();
        column.Attributes = def->GetAttributes();
        // AddColumn has just appended the nested table for this column, so it is the last one.
        if (column.NestedIndex >= 0)
            Nested.back()->SetStructure(def->GetChildDefs());
    }
}

void TClientTable::GetStructure(TFieldDefs* defs) const
{
    defs->BeginUpdate();
    defs->Clear();
    for (const TClientColumn& column : Columns) {
        TFieldDef* def = defs->AddFieldDef();
        def->SetName(column.Name);
        def->SetDataType(column.DataType);
        def->SetSize(column.Size);
        def->SetPrecision(column.Precision);
        def->SetAttributes(column.Attributes);
        if (column.NestedIndex >= 0)
            Nested[static_cast<size_t>(column.NestedIndex)]->GetStructure(def->GetChildDefs());
    }
    defs->EndUpdate();
}

TClientTable* TClientTable::Root()
{
    TClientTable* table = this;
    while (table->FParent)
        table = table->FParent;
    return table;
}

bool TClientTable::Logging() const
{
    // The root's flag decides for the whole tree; a nested table's own FLogChanges is not
    // consulted.
    const TClientTable* table = this;
    while (table->FParent)
        table = table->FParent;
    return table->FLogChanges;
}

// ---- Rows

std::vector<int32_t> TClientTable::VisibleRows(int32_t link) const
{
    std::vector<int32_t> numbers;
    if (link < 0 || static_cast<size_t>(link) >= FRowsOfLink.size())
        return numbers;
    // Mostly every row under the link is visible: the list is not grown step by step.
    numbers.reserve(FRowsOfLink[static_cast<size_t>(link)].size());
    ForEachVisibleRow(link, [&numbers](int32_t number, const TClientRow&) { numbers.push_back(number); });
    return numbers;
}

std::vector<int32_t>& TClientTable::RowsOfLink(int32_t link)
{
    const auto index = static_cast<size_t>(link);
    if (index >= FRowsOfLink.size())
        FRowsOfLink.resize(index + 1);
    return FRowsOfLink[index];
}

// Each list is given its length first: a large table's lists are not grown
// (and copied) row by row.
void TClientTable::IndexLinks()
{
    std::vector<int32_t> counts;
    // Freed rows are counted and listed too, so whoever walks a list has to skip them. Numbers are
    // added in ascending order, as Store does, and CancelPendingInsert relies on this when it
    // takes rows off the end.
    for (const TClientRow& row : Rows) {
        const auto link = static_cast<size_t>(row.Link);
        if (link >= counts.size())
            counts.resize(link + 1);
        ++counts[link];
    }
    FRowsOfLink.clear();
    FRowsOfLink.resize(counts.size());
    for (size_t link = 0; link < counts.size(); ++link)
        FRowsOfLink[link].reserve(static_cast<size_t>(counts[link]));
    for (int32_t number = 1; number <= RowCount(); ++number)
        FRowsOfLink[static_cast<size_t>(Row(number).Link)].push_back(number);
}

std::vector<TFieldData> TClientTable::NewValues()
{
    std::vector<TFieldData> values(Columns.size());
    for (size_t i = 0; i < Columns.size(); ++i)
        if (Columns[i].DataType == ftAutoInc)
            values[i] = FAutoIncValue++;
    // The numbers are used up here, not when the row is stored: an insertion given up later leaves
    // a gap in them.
    return values;
}

int32_t TClientTable::Store(TClientRow row)
{
    const int64_t key = row.Key;
    const int32_t link = row.Link;
    Rows.push_back(std::move(row));
    const auto number = static_cast<int32_t>(Rows.size());
    SetNumberOfKey(key, number);
    // The new number is the highest so far, so the list stays in ascending order. For a new
    // version of a row, the key now leads to this version instead of the one it replaces.
    RowsOfLink(link).push_back(number);
    return number;
}

namespace {

// Room for `more` elements, still growing by doubling: many small batches
// do not each move the whole list.
template <class T> void ReserveRoomFor(std::vector<T>& list, size_t more)
{
    // With 100 elements in a full list, room for 10 more reserves 200 rather than 110.
    if (list.size() + more > list.capacity())
        list.reserve(std::max(list.size() + more, 2 * list.capacity()));
}

}  // namespace

void TClientTable::ExpectInserts(size_t count, int32_t link)
{
    ExpectRows(count);
    FKeys.reserve(FKeys.size() + static_cast<qsizetype>(count));
    ReserveRoomFor(RowsOfLink(link), count);
    // Each logged insert adds one entry to this table's log and one to that of every table above
    // it, so all of them get the room.
    if (Logging())
        for (TClientTable* table = this; table; table = table->FParent)
            ReserveRoomFor(table->Log, count);
}

int32_t TClientTable::Insert(const std::vector<TFieldData>& values, int32_t link, double seq)
{
    TClientRow row;
    SetValues(row, values);
    return InsertRow(std::move(row), link, seq);
}

int32_t TClientTable::Insert(const TClientRecord& values, int32_t link, double seq)
{
    TClientRow row;
    SetRecord(row, values);
    return InsertRow(std::move(row), link, seq);
}

int32_t TClientTable::InsertRow(TClientRow row, int32_t link, double seq)
{
    row.Key = NewRowKey();
    row.Seq = seq;
    row.Link = link;
    // A stored row that is not a later version of another is its own origin. Nested rows may
    // already be linked to this number, because they can be inserted while their parent is still
    // pending.
    row.Origin = PendingNumber();
    row.State = Logging() ? prsInserted : 0;
    FMaxSeq = std::max(FMaxSeq, seq);
    // The pending insertion ends here. With the snapshots gone, a later CancelPendingInsert takes
    // nothing back.
    FPending.clear();
    const int32_t number = Store(std::move(row));
    if (Logging()) {
        Log.push_back({static_cast<uint32_t>(number), 0, pckInsert});
        LogNestedChange(link);
    }
    return number;
}

int32_t TClientTable::Modify(int32_t number, const std::vector<TFieldData>& values)
{
    // Without a log the row keeps its number and gets a new record. With one, the result is a new
    // number that the caller must go on with: changing row 5 of 9 stores row 10, marks row 5 as
    // original and logs 10 as replacing 5.
    if (!Logging()) {
        SetValues(Row(number), values);
        return number;
    }
    TClientRow row;
    SetValues(row, values);
    row.Held = Row(number).Held;
    // Key, place in the order, origin and link pass to the new version. Nested rows hang on the
    // origin, so they follow without being changed themselves.
    row.Key = Row(number).Key;
    row.Seq = Row(number).Seq;
    row.Origin = Row(number).Origin;
    row.Link = Row(number).Link;
    row.State = (Row(number).State & prsInserted) ? (prsInserted | prsModified) : prsModified;
    Row(number).State |= prsOriginal;
    const int32_t link = row.Link;
    const int32_t stored = Store(std::move(row));
    Log.push_back({static_cast<uint32_t>(stored), static_cast<uint32_t>(number), pckModify});
    LogNestedChange(link);
    return stored;
}

void TClientTable::Delete(int32_t number)
{
    TClientRow& row = Row(number);
    RemoveKey(row.Key);
    if (!Logging()) {
        FreeChildren(row.Origin);
        FreeRow(number);
        return;
    }
    // The record and the nested rows stay, so that CancelUpdates can bring the row back by
    // clearing this flag; MergeChangeLog frees them for good.
    row.State |= prsDeleted;
    const int32_t link = row.Link;
    Log.push_back({static_cast<uint32_t>(number), 0, pckDelete});
    LogNestedChange(link);
}

int32_t TClientTable::NumberOfKey(int64_t key) const
{
    // Keys given out by IndexRows form one run and are found by their place in it; keys of rows
    // inserted later are in the FKeys hash. While FKeysByNumber holds, the place is the row number
    // itself: with FKeyBase 500, key 503 is row 3, provided that row is visible.
    const size_t at = PlaceInKeyRun(key);
    if (at >= FKeyRun)
        return FKeys.value(key, 0);
    if (!FKeysByNumber)
        return FNumbersOfKeys[at];
    const auto number = static_cast<int32_t>(at);
    return number >= 1 && number <= RowCount() && IsVisible(Row(number)) ? number : 0;
}

void TClientTable::WriteOutKeyRun()
{
    if (!FKeysByNumber)
        return;
    // The list is filled while FKeysByNumber is still set, because NumberOfKey answers from the
    // row numbers only then. This happens once, at the first change to a key of the run; until
    // then no list is needed.
    std::vector<int32_t> numbers(FKeyRun);
    for (size_t at = 0; at < FKeyRun; ++at)
        numbers[at] = NumberOfKey(FKeyBase + static_cast<int64_t>(at));
    FNumbersOfKeys = std::move(numbers);
    FKeysByNumber = false;
}

void TClientTable::SetNumberOfKey(int64_t key, int32_t number)
{
    const size_t at = PlaceInKeyRun(key);
    if (at >= FKeyRun) {
        FKeys.insert(key, number);
        return;
    }
    WriteOutKeyRun();
    FNumbersOfKeys[at] = number;
}

void TClientTable::RemoveKey(int64_t key)
{
    const size_t at = PlaceInKeyRun(key);
    if (at >= FKeyRun) {
        FKeys.remove(key);
        return;
    }
    WriteOutKeyRun();
    FNumbersOfKeys[at] = 0;
}

void TClientTable::FreeRow(int32_t number)
{
    TClientRow& row = Row(number);
    // The slot stays in Rows, so the numbers of later rows, and the links and log entries that use
    // them, remain right. This state replaces all other flags.
    row.State = prsFreed;
    row.Record = nullptr;
    row.Held = 0;
}

void TClientTable::FreeChildren(int32_t origin)
{
    for (auto& nested : Nested) {
        for (int32_t number : nested->RowsOfLink(origin)) {
            TClientRow& child = nested->Row(number);
            if (child.State == prsFreed)
                continue;
            // Done before the row is freed, and one level down before this one, so that the whole
            // subtree loses its keys and records. Versions of one child share an origin; the
            // second finds its nested rows already freed.
            nested->RemoveKey(child.Key);
            nested->FreeChildren(child.Origin);
            nested->FreeRow(number);
        }
    }
}

int32_t TClientTable::LinkOfOrigin(int32_t origin) const
{
    // An origin that is not stored yet belongs to the row being inserted, whose link
    // BeginPendingInsert has kept.
    return origin >= 1 && origin <= RowCount() ? Row(origin).Link : FPendingLink;
}

void TClientTable::LogNestedChange(int32_t link)
{
    const TClientTable* table = this;
    while (TClientTable* parent = table->FParent) {
        // Each table above gets an entry with the parent row's origin and the place of the nested
        // table below it. A change under origin 4 in the second nested table logs 4 and 2 in the
        // parent, then goes on with the link of row 4 one level higher.
        parent->Log.push_back({static_cast<uint32_t>(link), static_cast<uint32_t>(table->FPlace), pckNested});
        link = parent->LinkOfOrigin(link);
        table = parent;
    }
}

double TClientTable::SeqBetween(int32_t before, int32_t after)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const double high = Row(after).Seq;
        const double low = before > 0 ? Row(before).Seq : high - 2;
        // Between 2 and 4 this gives 3, then 2.5 between 2 and 3. Repeated halving at one spot
        // finally leaves no double in between; RenumberSeq then sets neighbours 2 apart and the
        // second attempt succeeds. Should that fail too, the first row does not come before the
        // second. With no row before, the result is one less than the next row's place.
        const double middle = low + (high - low) / 2;
        if (middle > low && middle < high)
            return middle;
        RenumberSeq();
    }
    throw EInvalidOperation(QStringLiteral("TClientTable.SeqBetween: ordem natural inconsistente"));
}

// Spreads the places of the natural order out again (2, 4, 6 ...), keeping
// their order, so a place fits between any two.
void TClientTable::RenumberSeq()
{
    // Versions of a row share one place, and the map keeps it that way: equal old places get the
    // same new one. Places 1, 1.5, 1.5 and 3 become 2, 4, 4 and 6.
    std::map<double, double> places;
    for (const TClientRow& row : Rows)
        places.emplace(row.Seq, 0.0);
    double next = 0;
    for (auto& [old, renumbered] : places)
        renumbered = next += 2;
    for (TClientRow& row : Rows)
        row.Seq = places[row.Seq];
    FMaxSeq = next;
}

// ---- The change log

void TClientTable::MergeChangeLog()
{
    for (auto& nested : Nested)
        nested->MergeChangeLog();
    QHash<int32_t, int32_t> moves;
    for (int32_t number = 1; number <= RowCount(); ++number) {
        TClientRow& row = Row(number);
        if (row.State & (prsOriginal | prsDeleted)) {
            // A deleted row's nested rows go with it: a freed slot holds nothing.
            if (row.State & prsDeleted)
                FreeChildren(row.Origin);
            FreeRow(number);
            continue;
        }
        if (row.State == prsFreed)
            continue;
        row.State = 0;
        // The merged version is the row's first stored one from now on.
        if (row.Origin != number) {
            // If row 3 was changed and now lives in row 8, row 3 is freed, row 8 becomes its own
            // origin, and 3 to 8 is noted for the nested rows still linked to 3.
            moves.insert(row.Origin, number);
            row.Origin = number;
        }
    }
    Log.clear();
    // Left until the loop is over, because FreeChildren still finds nested rows under their old
    // links.
    if (!moves.isEmpty())
        Relink(moves);
}

void TClientTable::Relink(const QHash<int32_t, int32_t>& moves)
{
    for (auto& nested : Nested) {
        // A link without a move keeps its value. The lists by link are rebuilt afterwards, since
        // they still hold the rows under the old numbers.
        for (TClientRow& child : nested->Rows)
            child.Link = moves.value(child.Link, child.Link);
        nested->IndexLinks();
    }
}

void TClientTable::CancelUpdates()
{
    for (auto& nested : Nested)
        nested->CancelUpdates();
    // Newest first, so each step finds the state its change left behind. For a row inserted as 10,
    // changed to 11 and deleted, the deletion is undone on 11, then 11 is freed and 10 shown
    // again, and finally 10 is freed.
    for (auto entry = Log.rbegin(); entry != Log.rend(); ++entry) {
        const auto number = static_cast<int32_t>(entry->Row);
        // Nested entries need nothing here, as the nested tables have undone their own logs above.
        // Entries whose number matches no row are passed over.
        if (entry->Kind == pckNested || number < 1 || number > RowCount())
            continue;
        TClientRow& row = Row(number);
        if (entry->Kind == pckDelete) {
            row.State &= static_cast<uint8_t>(~prsDeleted);
            SetNumberOfKey(row.Key, number);
            continue;
        }
        RemoveKey(row.Key);
        FreeRow(number);
        const auto replaced = static_cast<int32_t>(entry->Replaced);
        if (entry->Kind == pckModify && replaced >= 1 && replaced <= RowCount()) {
            Row(replaced).State &= static_cast<uint8_t>(~prsOriginal);
            SetNumberOfKey(Row(replaced).Key, replaced);
        }
    }
    Log.clear();
}

// ---- Pending insertions

void TClientTable::Snapshot(std::vector<TSnapshot>& snapshot, bool withRows)
{
    // SIZE_MAX marks a table whose rows are to be left alone. Tables above the pending row only
    // gain log entries from it, so only their log length is restored.
    snapshot.push_back({this, withRows ? Rows.size() : SIZE_MAX, Log.size()});
    if (!withRows)
        return;
    for (auto& nested : Nested)
        nested->Snapshot(snapshot, true);
}

void TClientTable::BeginPendingInsert(int32_t link)
{
    FPendingLink = link;
    FPending.clear();
    Snapshot(FPending, true);
    for (TClientTable* table = FParent; table; table = table->FParent)
        table->Snapshot(FPending, false);
}

void TClientTable::CancelPendingInsert()
{
    for (const TSnapshot& snapshot : FPending) {
        TClientTable* table = snapshot.Table;
        if (snapshot.Rows != SIZE_MAX && snapshot.Rows < table->Rows.size()) {
            // The rows taken back are the last of their links' lists.
            for (size_t i = snapshot.Rows; i < table->Rows.size(); ++i) {
                // Key and link are read from the row, so both are cleared before resize drops it.
                table->RemoveKey(table->Rows[i].Key);
                table->RowsOfLink(table->Rows[i].Link).pop_back();
            }
            table->Rows.resize(snapshot.Rows);
        }
        if (snapshot.Log < table->Log.size())
            table->Log.resize(snapshot.Log);
    }
    FPending.clear();
}

// ---- Copies

void TClientTable::CopyStructure(TClientTable& target) const
{
    for (const TClientColumn& column : Columns) {
        TClientColumn& copy = target.AddColumn(column.Name, column.DataType);
        // Assigning the whole column would bring along the source's nested index, while the
        // target's depends on the nested tables it already has.
        const int32_t nestedIndex = copy.NestedIndex;
        copy = column;
        copy.NestedIndex = nestedIndex;
        if (column.NestedIndex >= 0)
            Nested[static_cast<size_t>(column.NestedIndex)]->CopyStructure(*target.Nested.back());
    }
    target.Properties = Properties;
    target.FAutoIncValue = FAutoIncValue;
}

void TClientTable::CopyRowsInto(TClientTable& target, const std::vector<int32_t>& numbers, int32_t link) const
{
    for (int32_t number : numbers) {
        const TClientRow& source = Row(number);
        TClientRow row;
        target.SetValues(row, Values(source));
        for (const TPacketHeldValue& held : HeldValues(source))
            target.HoldValue(row, held.Column, held.Data);
        // The copy starts as an unchanged first version: state and log are not carried over, and
        // key and place in the order are still to be given by IndexRows.
        row.Link = link;
        row.Origin = target.PendingNumber();
        target.Rows.push_back(std::move(row));
        const int32_t copied = target.RowCount();
        // Nested rows are looked up by the source's origin and linked to the copy's number, so the
        // parent must be stored first. A source row 8 with origin 3 copied as row 1 turns children
        // under link 3 into children under link 1.
        for (size_t i = 0; i < Nested.size(); ++i)
            Nested[i]->CopyRowsInto(*target.Nested[i], Nested[i]->VisibleRows(source.Origin), copied);
    }
}

std::unique_ptr<TClientTable> TClientTable::CopyRows(const std::vector<int32_t>& numbers) const
{
    auto copy = std::make_unique<TClientTable>();
    CopyStructure(*copy);
    CopyRowsInto(*copy, numbers, 0);
    copy->IndexRows();
    return copy;
}

// ---- Filling from a packet

// Every record holds at least its slots and kind bytes.
void TClientTable::ExpectRows(size_t rows)
{
    Rows.reserve(Rows.size() + rows);
    // A lower bound, as texts and bytes come on top. A million rows of 10 columns need at least 90
    // MB, so the arena begins with huge blocks.
    FArena.Expect(rows * Columns.size() * (sizeof(uint64_t) + 1));
}

void TClientTable::IndexRows()
{
    // Origins are row numbers: all versions of a row share the key of their
    // origin, one of a run of keys given out together.
    FKeys.clear();
    // One more than the rows, because origins start at 1 and place 0 of the run stays unused. Each
    // Origin must already be set and must not exceed the number of rows.
    FKeyRun = Rows.size() + 1;
    FKeyBase = NewRowKeys(static_cast<int64_t>(FKeyRun));
    FKeysByNumber = true;
    for (int32_t number = 1; number <= RowCount(); ++number) {
        TClientRow& row = Row(number);
        row.Key = FKeyBase + row.Origin;
        row.Seq = row.Origin;
        FMaxSeq = std::max(FMaxSeq, row.Seq);
        FKeysByNumber = FKeysByNumber && row.Origin == number;
    }
    FNumbersOfKeys.clear();
    if (!FKeysByNumber) {
        // With later versions present, a key's place is its origin and not the number of the row
        // to show. If row 4 is the visible version of row 2, place 2 holds 4; an origin with no
        // visible version keeps 0.
        FNumbersOfKeys.assign(FKeyRun, 0);
        for (int32_t number = 1; number <= RowCount(); ++number)
            if (IsVisible(Row(number)))
                FNumbersOfKeys[static_cast<size_t>(Row(number).Origin)] = number;
    }
    IndexLinks();
    for (auto& nested : Nested)
        nested->IndexRows();
}
