#include "platform/data/DataPacketBinary.h"

#include "platform/rtl/Characters.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace {

constexpr uint32_t PacketMagic = 0xBDE01996;
constexpr uint32_t OldPacketMagic = 0xABCD;
constexpr uint16_t HighestVersion = 3;
constexpr qsizetype HeaderSize = 24;
constexpr uint32_t TypeVariable = 1u << 22;
constexpr uint32_t TypeArray = 1u << 23;
constexpr uint32_t HeaderFlagColumnByColumn = 1;
constexpr uint32_t HeaderFlagFirstRowOffset = 2;
constexpr int MaxNameLength = 31;
constexpr int MaxDepth = 32;
constexpr int MaxDecimalDigits = 60;

struct TTypeWord {
    TPacketFieldKind Kind = pfkInteger;
    uint16_t Size = 0;
    bool IsArray = false;
    uint8_t Flags = 0;
};

bool IsKnownKind(uint32_t kind)
{
    return (kind >= pfkInteger && kind <= pfkNested) || kind == pfkSQLDateTime || kind == pfkFixedFMT ||
           kind == pfkSingle || kind == pfkSQLDateTimeOffset;
}

qsizetype StatusBytes(size_t columns)
{
    return static_cast<qsizetype>((columns + 3) / 4);
}

[[noreturn]] void RaiseBadValue(const TPacketValueOwner& owner)
{
    RaisePacketError(QStringLiteral("valor inválido em %1").arg(owner.Text()));
}

[[noreturn]] void RaiseTooDeep()
{
    RaisePacketError(QStringLiteral("tabelas aninhadas em profundidade excessiva"));
}

// What the reader holds of a stream at a time, unless a single value needs more.
constexpr qsizetype WindowSize = qsizetype{256} << 10;

class TBinaryReader {
public:
    explicit TBinaryReader(const QByteArray& bytes)
        : FData(bytes.constData()), FSize(bytes.size()), FEnd(bytes.size()), FMemory(static_cast<uint64_t>(FSize))
    {
    }
    // From the stream's position to its end, read a piece at a time.
    explicit TBinaryReader(TStream& stream)
        : FData(nullptr), FSize(stream.GetSize() - stream.GetPosition()), FStream(&stream),
          FMemory(static_cast<uint64_t>(std::max<qsizetype>(FSize, 0)))
    {
    }

    void Read(TPacketRowSink& sink);

private:
    qsizetype Remaining() const { return FSize - FPos; }
    // Raises unless the rest of the packet holds `count` bytes: a length
    // the file declares is checked before any memory is set aside for it.
    void Holds(qsizetype count) const;
    // Bytes already in the window cannot run past the packet's end: only
    // more than that needs the checks and the stream.
    void Need(qsizetype count)
    {
        if (count < 0 || count > FEnd - FPos)
            NeedMore(count);
    }
    void NeedMore(qsizetype count);
    // Reads on from the stream until `count` bytes from FPos stand in the window.
    void Fill(qsizetype count);
    uint64_t Number(int size);
    int64_t SignedNumber(int size);
    uint8_t U8() { return static_cast<uint8_t>(Number(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Number(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Number(4)); }
    // The next `count` bytes, in place.
    const char* Take(qsizetype count);
    QByteArray Bytes(qsizetype count)
    {
        return count > WindowSize ? LongBytes(count) : QByteArray(Take(count), count);
    }
    QByteArray View(qsizetype count) { return QByteArray::fromRawData(Take(count), count); }
    QString Name() { return DecodeWin1252(View(U8())); }
    // A value longer than the window is read a piece at a time, so that the
    // window never grows to hold it whole beside what is made of it.
    std::string_view Piece(qsizetype& left);
    QString LongText(qsizetype length, bool wide);
    QByteArray LongBytes(qsizetype length);
    TTypeWord TypeWord();
    TPacketColumn Column(int depth, uint32_t& descriptors);
    void Children(TPacketColumn& column, uint16_t descendants, int depth);
    std::vector<TPacketProperty> Properties();
    TPacketProperty Property();
    // A column's value names its column, whose width bounds a string's
    // length before the string is read.
    TPacketData Data(TPacketFieldKind kind, uint16_t size, const TPacketValueOwner& owner,
                     const TPacketColumn* column = nullptr);
    // A text's length in bytes; RefusedText for one its column's width
    // refuses, which is passed over.
    qsizetype TextLength(uint16_t prefix, qsizetype unitBytes, const TPacketColumn* column);
    static constexpr qsizetype RefusedText = -1;
    // Moves past `count` bytes without reading them into the window.
    void Skip(qsizetype count);
    // A wide text's length in characters, a surrogate pair counting once, as
    // far as its column's width needs it: a text of no more units than the
    // width is within it however it counts; one of up to twice as many is
    // counted where it stands, before it is read.
    bool RefusesWide(const TPacketColumn& column, qsizetype units);
    TPacketDecimal Decimal(const TPacketValueOwner& owner);
    TPacketTimeStamp TimeStamp(bool withOffset);
    TPacketData ColumnData(const TPacketColumn& column, int depth);
    // A nested column's rows go to the sink one by one; the value says only
    // that there are rows.
    TPacketData NestedRows(const TPacketColumn& column, size_t table, int depth);
    // Raises unless `count` rows of these columns fit in the rest of the packet.
    void CheckRowCount(const std::vector<TPacketColumn>& columns, uint64_t count, bool withState);
    std::vector<TPacketRow> Rows(const std::vector<TPacketColumn>& columns, uint64_t count, bool withState,
                                 int depth);
    TPacketRow Row(const std::vector<TPacketColumn>& columns, bool withState, int depth, size_t table = 0);
    // Reads a row into `row`, whose values a sink spent (a row of the same
    // table is read into the same storage, so it need not be made anew).
    void ReadRow(TPacketRow& row, const std::vector<TPacketColumn>& columns, bool withState, int depth,
                 size_t table);
    // A row read straight into the sink's value target.
    void TargetRow(const std::vector<TPacketColumn>& columns, int depth, size_t table);
    void TargetNestedRows(const TPacketColumn& column, size_t table, int depth);
    void AddNestedTables(const std::vector<TPacketColumn>& columns, size_t table);

    // The bytes from FBase up to FEnd, in place or the stream's window.
    const char* FData;
    qsizetype FSize;
    qsizetype FPos = 0;
    qsizetype FBase = 0;
    qsizetype FEnd = 0;
    TStream* FStream = nullptr;
    QByteArray FWindow;
    // What the packet makes, counted before it is made.
    TPacketMemory FMemory;
    TPacketRowSink* FSink = nullptr;
    TReadRowNumbers* FNumbers = nullptr;
    TPacketValueTarget* FTarget = nullptr;
    TPacketWidthBound FBound;
    TPacketElementCount FElements;
    // By table: the number of the nested table in each column.
    std::vector<std::vector<size_t>> FNestedTables;
};

[[noreturn]] void RaiseTruncated(qsizetype position)
{
    RaisePacketError(QStringLiteral("o pacote termina antes do esperado (posição %1)").arg(position));
}

void TBinaryReader::Holds(qsizetype count) const
{
    if (count < 0 || count > Remaining())
        RaiseTruncated(FPos);
}

void TBinaryReader::NeedMore(qsizetype count)
{
    Holds(count);
    if (count > FEnd - FPos)
        Fill(count);
}

void TBinaryReader::Fill(qsizetype count)
{
    const qsizetype wanted = std::min(std::max(count, WindowSize), Remaining());
    const qsizetype kept = std::max<qsizetype>(FEnd - FPos, 0);
    if (FPos > FEnd)
        FStream->Seek(FPos - FEnd, soCurrent);
    if (FWindow.size() < wanted) {
        QByteArray larger(wanted, Qt::Uninitialized);
        if (kept > 0)
            std::memcpy(larger.data(), FData + (FPos - FBase), static_cast<size_t>(kept));
        FWindow = std::move(larger);
    } else if (kept > 0) {
        std::memmove(FWindow.data(), FData + (FPos - FBase), static_cast<size_t>(kept));
    }
    for (qsizetype filled = kept; filled < wanted;) {
        const int64_t read = FStream->Read(FWindow.data() + filled, wanted - filled);
        if (read <= 0)
            RaiseTruncated(FPos + filled);
        filled += static_cast<qsizetype>(read);
    }
    FData = FWindow.constData();
    FBase = FPos;
    FEnd = FPos + wanted;
}

// Little-endian bytes, read whole where the machine's order is the file's.
template <class T> uint64_t LittleEndian(const char* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

uint64_t TBinaryReader::Number(int size)
{
    Need(size);
    const char* bytes = FData + (FPos - FBase);
    FPos += size;
    if constexpr (std::endian::native == std::endian::little) {
        switch (size) {
        case 1:
            return LittleEndian<uint8_t>(bytes);
        case 2:
            return LittleEndian<uint16_t>(bytes);
        case 4:
            return LittleEndian<uint32_t>(bytes);
        case 8:
            return LittleEndian<uint64_t>(bytes);
        default:
            break;
        }
    }
    uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(bytes[i]);
    return value;
}

int64_t TBinaryReader::SignedNumber(int size)
{
    const int shift = 64 - size * 8;
    return static_cast<int64_t>(Number(size) << shift) >> shift;
}

const char* TBinaryReader::Take(qsizetype count)
{
    Need(count);
    const char* start = FData + (FPos - FBase);
    FPos += count;
    return start;
}

std::string_view TBinaryReader::Piece(qsizetype& left)
{
    const qsizetype piece = std::min(left, WindowSize);
    left -= piece;
    return {Take(piece), static_cast<size_t>(piece)};
}

// The window's size is even, so no piece but the last cuts a UTF-16 unit.
QString TBinaryReader::LongText(qsizetype length, bool wide)
{
    Holds(length);
    QString text;
    text.reserve(wide ? length / 2 : length);
    for (qsizetype left = length; left > 0;) {
        const std::string_view piece = Piece(left);
        const QByteArray bytes = QByteArray::fromRawData(piece.data(), static_cast<qsizetype>(piece.size()));
        if (wide)
            text.append(MemoText(bytes, true));
        else
            AppendDecodedWin1252(text, bytes);
    }
    return text;
}

QByteArray TBinaryReader::LongBytes(qsizetype length)
{
    Holds(length);
    QByteArray bytes;
    bytes.reserve(length);
    for (qsizetype left = length; left > 0;) {
        const std::string_view piece = Piece(left);
        bytes.append(piece.data(), static_cast<qsizetype>(piece.size()));
    }
    return bytes;
}

TTypeWord TBinaryReader::TypeWord()
{
    const uint32_t word = U32();
    const uint32_t kind = (word >> 16) & 0x3F;
    if (!IsKnownKind(kind))
        RaisePacketError(QStringLiteral("tipo de campo %1 desconhecido").arg(kind));
    TTypeWord type{static_cast<TPacketFieldKind>(kind), static_cast<uint16_t>(word & 0xFFFF),
                   (word & TypeArray) != 0, static_cast<uint8_t>(word >> 24)};
    if (((word & TypeVariable) != 0) != IsVariableLengthKind(type.Kind))
        RaisePacketError(QStringLiteral("indicador de tamanho variável incoerente no tipo %1").arg(kind));
    if (!IsCompositeKind(type.Kind) && !IsValidKindSize(type.Kind, type.Size))
        RaisePacketError(QStringLiteral("tamanho %1 inválido para o tipo %2").arg(type.Size).arg(kind));
    return type;
}

TPacketColumn TBinaryReader::Column(int depth, uint32_t& descriptors)
{
    if (depth > MaxDepth)
        RaiseTooDeep();
    TPacketColumn column;
    column.Name = Name().left(MaxNameLength);
    const TTypeWord type = TypeWord();
    if (type.IsArray)
        RaisePacketError(QStringLiteral("coluna %1 marcada como lista").arg(column.Name));
    column.Kind = type.Kind;
    column.TypeFlags = type.Flags;
    column.Attributes = U16();
    column.Properties = Properties();
    ++descriptors;
    if (!IsCompositeKind(column.Kind)) {
        column.Size = type.Size;
        return column;
    }
    column.Size = 0;
    Children(column, type.Size, depth);
    descriptors += type.Size;
    if (column.Kind == pfkNested)
        column.TableProperties = Properties();
    return column;
}

void TBinaryReader::Children(TPacketColumn& column, uint16_t descendants, int depth)
{
    uint32_t read = 0;
    while (read < descendants) {
        TPacketColumn child = Column(depth + 1, read);
        if (column.Kind != pfkNested && child.Kind == pfkNested)
            RaisePacketError(QStringLiteral("tabela aninhada dentro de %1").arg(column.Name));
        column.Children.push_back(std::move(child));
    }
    if (read != descendants)
        RaisePacketError(QStringLiteral("número de colunas sob %1 incoerente").arg(column.Name));
    if (column.Kind != pfkNested && column.Children.empty())
        RaisePacketError(QStringLiteral("%1 não tem colunas").arg(column.Name));
}

std::vector<TPacketProperty> TBinaryReader::Properties()
{
    const uint16_t count = U16();
    std::vector<TPacketProperty> properties;
    for (uint16_t i = 0; i < count; ++i)
        properties.push_back(Property());
    return properties;
}

TPacketProperty TBinaryReader::Property()
{
    FMemory.Properties(1);
    TPacketProperty property;
    property.Name = Name();
    const TTypeWord type = TypeWord();
    if (IsCompositeKind(type.Kind) || (type.IsArray && IsVariableLengthKind(type.Kind)))
        RaisePacketError(QStringLiteral("tipo da propriedade %1 não suportado").arg(property.Name));
    property.Kind = type.Kind;
    property.Size = type.Size;
    property.IsArray = type.IsArray;
    property.TypeFlags = type.Flags;
    const TPacketValueOwner owner{"propriedade", property.Name};
    if (!type.IsArray) {
        property.Values.push_back(Data(type.Kind, type.Size, owner));
        // The original writer counts a text property's terminating NUL in its
        // length ("TypedBinary\0"): the text is what stands before it.
        if (QString* text = std::get_if<QString>(&property.Values.front()); text && text->contains(QChar(u'\0')))
            text->truncate(text->indexOf(QChar(u'\0')));
        return property;
    }
    const uint32_t count = U32();
    if (count > static_cast<uint64_t>(Remaining()) / type.Size)
        RaisePacketError(QStringLiteral("lista da %1 maior que o pacote").arg(owner.Text()));
    // An element of one byte in the file takes far more in memory: the
    // count is held against what a packet may hold before any is made.
    FElements.Add(count);
    FMemory.PropertyElements(count);
    property.Values.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        property.Values.push_back(Data(type.Kind, type.Size, owner));
    return property;
}

TPacketDecimal TBinaryReader::Decimal(const TPacketValueOwner& owner)
{
    const char* raw = Take(32);
    const int count = static_cast<uint8_t>(raw[0]);
    const auto signAndScale = static_cast<uint8_t>(raw[1]);
    TPacketDecimal value{(signAndScale & 0x80) != 0, {}, static_cast<uint8_t>(signAndScale & 0x3F)};
    if (count < 1 || count > MaxDecimalDigits || (signAndScale & 0x40) || value.Scale > count)
        RaiseBadValue(owner);
    for (int i = 0; i < MaxDecimalDigits; ++i) {
        const int nibble = (static_cast<uint8_t>(raw[2 + i / 2]) >> (i % 2 == 0 ? 4 : 0)) & 0x0F;
        if (i < count && nibble <= 9)
            value.Digits.append(static_cast<char>('0' + nibble));
        else if (nibble != 0 || i < count)
            RaiseBadValue(owner);
    }
    return value;
}

TPacketTimeStamp TBinaryReader::TimeStamp(bool withOffset)
{
    TPacketTimeStamp value;
    value.Year = static_cast<int16_t>(U16());
    value.Month = U16();
    value.Day = U16();
    value.Hour = U16();
    value.Minute = U16();
    value.Second = U16();
    value.Fraction = U32();
    if (withOffset) {
        value.OffsetHour = static_cast<int16_t>(U16());
        value.OffsetMinute = static_cast<int16_t>(U16());
    }
    return value;
}

qsizetype TBinaryReader::TextLength(uint16_t prefix, qsizetype unitBytes, const TPacketColumn* column)
{
    const auto length = static_cast<qsizetype>(Number(prefix));
    if (!column)
        return length;
    const qsizetype start = FPos;
    if (!(unitBytes == 2 ? RefusesWide(*column, length / 2) : FBound.Refuses(*column, length)))
        return length;
    Skip(length - (FPos - start));
    return RefusedText;
}

void TBinaryReader::Skip(qsizetype count)
{
    Holds(count);
    FPos += count;
}

bool TBinaryReader::RefusesWide(const TPacketColumn& column, qsizetype units)
{
    const int64_t width = FBound.Width(column);
    // No unit is more than one character on the page.
    if (width == 0 || units <= width)
        return false;
    // Counted as the page keeps it: a letter typed with its accent is one
    // character, an emoji with its selector one "?".
    constexpr qsizetype Piece = qsizetype{128} << 10;
    if (units <= std::max<qsizetype>(2 * width, Piece)) {
        Need(units * 2);
        const QByteArray bytes = QByteArray::fromRawData(FData + (FPos - FBase), units * 2);
        return FBound.Refuses(column, CharacterCount(MemoText(bytes, true)));
    }
    // A text longer than that has more code points than its width and is
    // passed over, never held whole: refused, by how much untold, for its
    // code points are no count of its characters on the page.
    return FBound.RefusesUncounted(column);
}

TPacketData TBinaryReader::Data(TPacketFieldKind kind, uint16_t size, const TPacketValueOwner& owner,
                                const TPacketColumn* column)
{
    TPacketData data;
    switch (kind) {
    case pfkInteger:
        data = SignedNumber(size);
        break;
    case pfkUnsigned:
        data = Number(size);
        break;
    case pfkBoolean:
        data = U16() != 0;
        break;
    case pfkFloat:
        if (size == 10) {
            TPacketExtended bytes{};
            std::memcpy(bytes.data(), Take(10), bytes.size());
            data = bytes;
        } else {
            data = std::bit_cast<double>(Number(8));
        }
        break;
    case pfkSingle:
        data = std::bit_cast<float>(U32());
        break;
    case pfkFixed:
    case pfkFixedFMT:
        data = Decimal(owner);
        break;
    case pfkDate:
    case pfkTime:
        data = static_cast<int32_t>(U32());
        break;
    case pfkDateTime:
        data = std::bit_cast<double>(Number(8));
        break;
    case pfkString:
    case pfkWideString: {
        const qsizetype length = TextLength(size, kind == pfkString ? 1 : 2, column);
        if (length == RefusedText)
            return data;
        const bool wide = kind == pfkWideString;
        data = length > WindowSize ? LongText(length, wide) : MemoText(View(length), wide);
        break;
    }
    case pfkBlob:
        data = Bytes(static_cast<qsizetype>(Number(size)));
        break;
    case pfkSQLDateTime:
    case pfkSQLDateTimeOffset:
        data = TimeStamp(kind == pfkSQLDateTimeOffset);
        break;
    case pfkStruct:
    case pfkArray:
    case pfkNested:
        RaiseBadValue(owner);
    }
    if (!DataFitsKind(kind, size, data))
        RaiseBadValue(owner);
    return data;
}

TPacketData TBinaryReader::ColumnData(const TPacketColumn& column, int depth)
{
    switch (column.Kind) {
    case pfkArray: {
        // An element of two bytes in the file is a row in memory: the count
        // is held against what a packet may hold before any is made.
        const uint32_t count = U32();
        FElements.Add(count);
        CheckRowCount(column.Children, count, false);
        FMemory.MemberRows(count, column.Children.size());
        return Rows(column.Children, count, false, depth + 1);
    }
    case pfkStruct:
        FMemory.MemberRows(1, column.Children.size());
        return Rows(column.Children, 1, false, depth + 1);
    default:
        return Data(column.Kind, column.Size, TPacketValueOwner{"coluna", column.Name}, &column);
    }
}

std::vector<TPacketRow> TBinaryReader::Rows(const std::vector<TPacketColumn>& columns, uint64_t count,
                                            bool withState, int depth)
{
    if (depth > MaxDepth)
        RaiseTooDeep();
    CheckRowCount(columns, count, withState);
    std::vector<TPacketRow> rows;
    rows.reserve(count);
    for (uint64_t i = 0; i < count; ++i)
        rows.push_back(Row(columns, withState, depth));
    return rows;
}

void TBinaryReader::CheckRowCount(const std::vector<TPacketColumn>& columns, uint64_t count, bool withState)
{
    // Every row takes at least its state and status bytes (struct and array
    // columns have children, so never zero bytes): a count the rest of the
    // packet cannot hold is corrupt.
    const qsizetype minimum = (withState ? 1 : 0) + StatusBytes(columns.size());
    if (minimum == 0 || count > static_cast<uint64_t>(Remaining() / minimum))
        RaisePacketError(QStringLiteral("número de linhas maior que o pacote (posição %1)").arg(FPos));
}

TPacketData TBinaryReader::NestedRows(const TPacketColumn& column, size_t table, int depth)
{
    if (depth + 1 > MaxDepth)
        RaiseTooDeep();
    const uint32_t count = U32();
    CheckRowCount(column.Children, count, true);
    FMemory.Rows(count, FSink->RowBytes(column.Children.size()));
    TPacketRow row;
    for (uint32_t i = 0; i < count; ++i) {
        ReadRow(row, column.Children, true, depth + 1, table);
        FNumbers->Number(table, row);
        FSink->Row(table, row);
        FBound.RaiseRefused(*FSink, table, column.Children);
    }
    return std::vector<TPacketRow>();
}

TPacketRow TBinaryReader::Row(const std::vector<TPacketColumn>& columns, bool withState, int depth, size_t table)
{
    TPacketRow row;
    ReadRow(row, columns, withState, depth, table);
    return row;
}

void TBinaryReader::ReadRow(TPacketRow& row, const std::vector<TPacketColumn>& columns, bool withState, int depth,
                            size_t table)
{
    row.State = withState ? U8() : 0;
    row.Number = 0;
    // The window may move while the values are read.
    const qsizetype statusBytes = StatusBytes(columns.size());
    const char* taken = Take(statusBytes);
    const QVarLengthArray<char, 32> status(taken, taken + statusBytes);
    row.Values.resize(columns.size());
    std::vector<size_t> nested;
    for (size_t j = 0; j < columns.size(); ++j) {
        TPacketValue& value = row.Values[j];
        value.Status = static_cast<TPacketValueStatus>((static_cast<uint8_t>(status[j / 4]) >> (2 * (j % 4))) & 3);
        if (value.Status != pvsValue) {
            value.Data = std::monostate();
            continue;
        }
        if (columns[j].Kind != pfkNested) {
            value.Data = ColumnData(columns[j], depth);
            // A text its width refused is left out.
            if (std::holds_alternative<std::monostate>(value.Data))
                value.Status = pvsNull;
            continue;
        }
        if (nested.empty())
            nested = NestedTableNumbers(columns, table);
        value.Data = NestedRows(columns[j], nested[j], depth);
    }
}

void TBinaryReader::AddNestedTables(const std::vector<TPacketColumn>& columns, size_t table)
{
    FNestedTables.push_back(NestedTableNumbers(columns, table));
    for (const TPacketColumn& column : columns)
        if (column.Kind == pfkNested)
            AddNestedTables(column.Children, FNestedTables.size());
}

void TBinaryReader::TargetNestedRows(const TPacketColumn& column, size_t table, int depth)
{
    if (depth + 1 > MaxDepth)
        RaiseTooDeep();
    const uint32_t count = U32();
    CheckRowCount(column.Children, count, true);
    FMemory.Rows(count, FSink->RowBytes(column.Children.size()));
    FTarget->ExpectRows(table, count);
    for (uint32_t i = 0; i < count; ++i)
        TargetRow(column.Children, depth + 1, table);
}

void TBinaryReader::TargetRow(const std::vector<TPacketColumn>& columns, int depth, size_t table)
{
    const uint8_t state = U8();
    // The window may move while the values are read.
    const qsizetype statusBytes = StatusBytes(columns.size());
    const char* taken = Take(statusBytes);
    const QVarLengthArray<char, 32> status(taken, taken + statusBytes);
    for (size_t j = 0; j < columns.size(); ++j) {
        if (((static_cast<uint8_t>(status[j / 4]) >> (2 * (j % 4))) & 3) != pvsValue)
            continue;
        const TPacketColumn& column = columns[j];
        switch (column.Kind) {
        case pfkNested:
            TargetNestedRows(column, FNestedTables[table][j], depth);
            break;
        case pfkString:
        case pfkBlob: {
            const qsizetype length = TextLength(column.Size, 1, column.Kind == pfkString ? &column : nullptr);
            if (length == RefusedText)
                break;
            if (length <= WindowSize) {
                FTarget->Text(table, j, {Take(length), static_cast<size_t>(length)});
                break;
            }
            // A long text goes on as the one string it is decoded into.
            bool wide = false;
            TPacketData data = column.Kind == pfkString || (IsTextMemo(column, &wide) && !wide)
                                   ? TPacketData(LongText(length, false))
                                   : TPacketData(LongBytes(length));
            FTarget->Value(table, j, data);
            break;
        }
        case pfkInteger:
            FTarget->Integer(table, j, SignedNumber(column.Size));
            break;
        case pfkBoolean:
            FTarget->Boolean(table, j, U16() != 0);
            break;
        case pfkDate: {
            const auto day = static_cast<int32_t>(U32());
            if (!PacketDateFits(day))
                RaiseBadValue(TPacketValueOwner{"coluna", column.Name});
            FTarget->Date(table, j, day);
            break;
        }
        case pfkTime: {
            const auto milliseconds = static_cast<int32_t>(U32());
            if (!PacketTimeFits(milliseconds))
                RaiseBadValue(TPacketValueOwner{"coluna", column.Name});
            FTarget->Time(table, j, milliseconds);
            break;
        }
        case pfkDateTime: {
            const auto milliseconds = std::bit_cast<double>(Number(8));
            if (!PacketDateTimeFits(milliseconds))
                RaiseBadValue(TPacketValueOwner{"coluna", column.Name});
            FTarget->DateTime(table, j, milliseconds);
            break;
        }
        case pfkFloat:
            if (column.Size == 8) {
                FTarget->Real(table, j, std::bit_cast<double>(Number(8)));
                break;
            }
            [[fallthrough]];
        default: {
            TPacketData data = ColumnData(column, depth);
            // A text its width refused is left out.
            if (!std::holds_alternative<std::monostate>(data))
                FTarget->Value(table, j, data);
        }
        }
    }
    FTarget->EndRow(table, state, FNumbers->NextNumber(table));
    FBound.RaiseRefused(*FSink, table, columns);
}

void TBinaryReader::Read(TPacketRowSink& sink)
{
    Need(HeaderSize);
    const uint32_t magic = U32();
    const uint16_t major = U16();
    const uint16_t minor = U16();
    if (magic == PacketMagic && (major > HighestVersion || minor > HighestVersion))
        RaisePacketError(QStringLiteral("versão %1.%2 do pacote binário não suportada").arg(major).arg(minor));
    const uint32_t firstDescriptor = U32();
    const uint16_t descriptorCount = U16();
    const uint32_t rowCount = U32();
    if (firstDescriptor < HeaderSize || firstDescriptor > static_cast<uint64_t>(FSize))
        RaisePacketError(QStringLiteral("posição dos descritores de colunas fora do pacote"));
    FPos = firstDescriptor;

    std::vector<TPacketColumn> columns;
    uint32_t descriptors = 0;
    while (descriptors < descriptorCount)
        columns.push_back(Column(0, descriptors));
    if (descriptors != descriptorCount)
        RaisePacketError(QStringLiteral("número de descritores de colunas incoerente"));
    TPacketTable header;
    header.Columns = TReadRowNumbers::ModelColumns(columns);
    header.Properties = Properties();
    CheckRowCount(columns, rowCount, true);
    FMemory.Rows(rowCount, sink.RowBytes(columns.size()));
    sink.Structure(header);
    if (sink.TextsWithinWidth())
        FBound = TPacketWidthBound(columns, sink.OwnTextWidths());
    // Each row goes on as soon as it is read, numbered.
    TReadRowNumbers numbers(columns);
    FSink = &sink;
    FNumbers = &numbers;
    // Without LINK_FIELD columns a row's number is its place in the order
    // read, and its values can go to the sink's storage as they are read.
    FTarget = numbers.HasLinks() ? nullptr : sink.ValueTarget();
    if (FTarget) {
        AddNestedTables(columns, 0);
        // With nested tables the bytes are shared out among tables unknown yet.
        if (FNestedTables.size() == 1)
            FTarget->Expect(static_cast<uint64_t>(Remaining()));
        FTarget->ExpectRows(0, rowCount);
        for (uint32_t i = 0; i < rowCount; ++i)
            TargetRow(columns, 0, 0);
        sink.Finish(header);
        return;
    }
    TPacketRow row;
    for (uint32_t i = 0; i < rowCount; ++i) {
        ReadRow(row, columns, true, 0, 0);
        numbers.Number(0, row);
        sink.Row(0, row);
        FBound.RaiseRefused(sink, 0, columns);
    }
    sink.Finish(header);
}

class TBinaryWriter {
public:
    QByteArray Write(const TPacketTable& header, TPacketRowSource& rows);

private:
    void Number(uint64_t value, int size);
    void U8(uint8_t value) { Number(value, 1); }
    void U16(uint16_t value) { Number(value, 2); }
    void U32(uint32_t value) { Number(value, 4); }
    void Patch(qsizetype at, uint64_t value, int size);
    void Name(const QString& name, const TPacketValueOwner& owner);
    void TypeWord(TPacketFieldKind kind, uint32_t size, bool isArray, uint8_t flags);
    void Column(const TPacketColumn& column, int depth);
    void Properties(const std::vector<TPacketProperty>& properties);
    void Data(TPacketFieldKind kind, uint16_t size, const TPacketData& data, const TPacketValueOwner& owner);
    static void CheckPrefix(qsizetype length, uint16_t prefix, const TPacketValueOwner& owner);
    void Text(std::string_view bytes, uint16_t prefix, const TPacketValueOwner& owner);
    void SingleByteText(const QString& text, uint16_t prefix, const TPacketValueOwner& owner);
    void Decimal(const TPacketDecimal& value);
    void TimeStamp(const TPacketTimeStamp& value, bool withOffset);
    void ColumnData(const TPacketColumn& column, const TPacketData& data);
    qsizetype StatusBits(size_t columns, bool link);
    void SetStatus(qsizetype at, size_t column, TPacketValueStatus status);
    TPacketValueStatus WrittenStatus(qsizetype at, size_t column) const;
    void MemberRow(const std::vector<TPacketColumn>& columns, const TPacketRow& row);
    void Row(size_t table, const std::vector<TPacketColumn>& columns, bool link);
    void NestedRows(size_t table, const TPacketColumn& column);

    TPacketBytes FOut;
    // No packet is written that its readers would refuse for its lists or
    // for what it would make in memory.
    TPacketElementCount FElements;
    TPacketMemory FMemory;
    TPacketRowSource* FSource = nullptr;
    std::vector<std::vector<size_t>> FNested;
    // The values being written are a replaced version's (see SingleByteText).
    bool FSuperseded = false;
};

// Descriptors a column takes, itself and everything under it, the LINK_FIELD
// columns that the writer adds included.
uint32_t DescriptorCount(const TPacketColumn& column)
{
    uint32_t count = 1;
    for (const TPacketColumn& child : column.Children)
        count += DescriptorCount(child);
    return NeedsLinkColumn(column) ? count + 1 : count;
}

uint32_t DescriptorCount(const std::vector<TPacketColumn>& columns)
{
    uint32_t count = 0;
    for (const TPacketColumn& column : columns)
        count += DescriptorCount(column);
    return count;
}

[[noreturn]] void RaiseTooManyColumns()
{
    RaisePacketError(QStringLiteral("colunas demais para o formato binário"));
}

void TBinaryWriter::Number(uint64_t value, int size)
{
    // One copy a number: appending byte by byte was most of a save's time.
    char* bytes = FOut.Extend(size);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(bytes, &value, static_cast<size_t>(size));
    } else {
        for (int i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

void TBinaryWriter::Patch(qsizetype at, uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        FOut[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

[[noreturn]] void RaiseNotSingleByte(const QString& text, const TPacketValueOwner& owner)
{
    // The character the reader sees, whole, by a code point that shows: an
    // emoji with its selector, a keycap by its mark, never the selector.
    const TRefusedCharacter refused = RefusedWin1252Character(text);
    throw EEncodingError(QStringLiteral("O caractere '%1' (%2) de %3 não existe na página de código "
                                        "Windows-1252")
                             .arg(text.mid(refused.Start, refused.Units))
                             .arg(CodePointName(refused.Code))
                             .arg(owner.Text()));
}

QByteArray EncodeSingleByte(const QString& text, const TPacketValueOwner& owner)
{
    QByteArray bytes;
    if (!TryEncodeWin1252(text, bytes))
        RaiseNotSingleByte(text, owner);
    return bytes;
}

void TBinaryWriter::Name(const QString& name, const TPacketValueOwner& owner)
{
    const QByteArray bytes = EncodeSingleByte(name, owner);
    if (bytes.size() > 0xFF)
        RaisePacketError(QStringLiteral("nome longo demais: %1").arg(name));
    U8(static_cast<uint8_t>(bytes.size()));
    FOut.Append(bytes.constData(), bytes.size());
}

void TBinaryWriter::TypeWord(TPacketFieldKind kind, uint32_t size, bool isArray, uint8_t flags)
{
    uint32_t word = size | (uint32_t{kind} << 16) | (uint32_t{flags} << 24);
    if (IsVariableLengthKind(kind))
        word |= TypeVariable;
    if (isArray)
        word |= TypeArray;
    U32(word);
}

void TBinaryWriter::Column(const TPacketColumn& column, int depth)
{
    const TPacketValueOwner owner{"coluna", column.Name};
    if (depth > MaxDepth)
        RaiseTooDeep();
    // Readers keep 31 characters of a column name: a longer one would not
    // come back as written.
    if (column.Name.size() > MaxNameLength)
        RaisePacketError(QStringLiteral("nome de coluna com mais de %1 caracteres: %2").arg(MaxNameLength).arg(column.Name));
    Name(column.Name, owner);
    if (IsCompositeKind(column.Kind)) {
        if (column.Kind != pfkNested && column.Children.empty())
            RaisePacketError(QStringLiteral("%1 não tem colunas").arg(owner.Text()));
        const uint32_t descendants = DescriptorCount(column) - 1;
        if (descendants > 0xFFFF)
            RaiseTooManyColumns();
        TypeWord(column.Kind, descendants, false, column.TypeFlags);
    } else {
        if (!IsValidKindSize(column.Kind, column.Size))
            RaisePacketError(QStringLiteral("tipo ou tamanho inválido na %1").arg(owner.Text()));
        TypeWord(column.Kind, column.Size, false, column.TypeFlags);
    }
    U16(column.Attributes);
    Properties(column.Properties);
    for (const TPacketColumn& child : column.Children) {
        if (column.Kind != pfkNested && child.Kind == pfkNested)
            RaisePacketError(QStringLiteral("tabela aninhada dentro da %1").arg(owner.Text()));
        Column(child, depth + 1);
    }
    if (NeedsLinkColumn(column))
        Column(MakeLinkColumn(), depth + 1);
    if (column.Kind == pfkNested)
        Properties(column.TableProperties);
}

void TBinaryWriter::Properties(const std::vector<TPacketProperty>& properties)
{
    if (properties.size() > 0xFFFF)
        RaisePacketError(QStringLiteral("propriedades demais"));
    U16(static_cast<uint16_t>(properties.size()));
    for (const TPacketProperty& property : properties) {
        const TPacketValueOwner owner{"propriedade", property.Name};
        if (IsCompositeKind(property.Kind) || !IsValidKindSize(property.Kind, property.Size) ||
            (property.IsArray && IsVariableLengthKind(property.Kind)) ||
            (!property.IsArray && property.Values.size() != 1))
            RaisePacketError(QStringLiteral("tipo inválido na %1").arg(owner.Text()));
        if (property.IsArray) {
            FElements.Add(property.Values.size());
            FMemory.PropertyElements(property.Values.size());
        }
        FMemory.Properties(1);
        Name(property.Name, owner);
        TypeWord(property.Kind, property.Size, property.IsArray, property.TypeFlags);
        if (property.IsArray)
            U32(static_cast<uint32_t>(property.Values.size()));
        for (const TPacketData& value : property.Values)
            Data(property.Kind, property.Size, value, owner);
    }
}

void TBinaryWriter::CheckPrefix(qsizetype length, uint16_t prefix, const TPacketValueOwner& owner)
{
    const uint64_t limit = prefix == 4 ? 0xFFFFFFFFu : (uint64_t{1} << (8 * prefix)) - 1;
    if (static_cast<uint64_t>(length) > limit)
        RaisePacketError(QStringLiteral("valor de %1 longo demais para o prefixo de %2 bytes").arg(owner.Text()).arg(prefix));
}

std::string_view ByteView(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

void TBinaryWriter::Text(std::string_view bytes, uint16_t prefix, const TPacketValueOwner& owner)
{
    const auto size = static_cast<qsizetype>(bytes.size());
    CheckPrefix(size, prefix, owner);
    Number(static_cast<uint64_t>(size), prefix);
    FOut.Append(bytes.data(), size);
}

// Encoded straight into the packet, without a buffer per value; the text is
// checked for its code page before its length, as an encoded copy would be.
void TBinaryWriter::SingleByteText(const QString& text, uint16_t prefix, const TPacketValueOwner& owner)
{
    const qsizetype at = FOut.Size();
    Number(0, prefix);
    bool encoded = AppendWin1252(text, FOut.Array());
    // A version of a row that a later one replaced is kept for the change
    // log alone: a character the code page lacks there is written as the
    // code page's substitute instead of refusing every answer the row holds
    // now.
    if (!encoded && FSuperseded)
        encoded = AppendWin1252(SubstituteWin1252(text), FOut.Array());
    FOut.Resume();
    if (!encoded)
        RaiseNotSingleByte(text, owner);
    const qsizetype written = FOut.Size() - at - prefix;
    CheckPrefix(written, prefix, owner);
    Patch(at, static_cast<uint64_t>(written), prefix);
}

void TBinaryWriter::Decimal(const TPacketDecimal& value)
{
    QByteArray raw(32, '\0');
    raw[0] = static_cast<char>(value.Digits.size());
    raw[1] = static_cast<char>((value.Negative ? 0x80 : 0) | value.Scale);
    for (qsizetype i = 0; i < value.Digits.size(); ++i)
        raw[2 + i / 2] = static_cast<char>(raw[2 + i / 2] | ((value.Digits[i] - '0') << (i % 2 == 0 ? 4 : 0)));
    FOut.Append(raw.constData(), raw.size());
}

void TBinaryWriter::TimeStamp(const TPacketTimeStamp& value, bool withOffset)
{
    for (uint16_t part : {static_cast<uint16_t>(value.Year), value.Month, value.Day, value.Hour, value.Minute,
                          value.Second})
        U16(part);
    U32(value.Fraction);
    if (withOffset) {
        U16(static_cast<uint16_t>(value.OffsetHour));
        U16(static_cast<uint16_t>(value.OffsetMinute));
    }
}

void TBinaryWriter::Data(TPacketFieldKind kind, uint16_t size, const TPacketData& data, const TPacketValueOwner& owner)
{
    if (!DataFitsKind(kind, size, data))
        RaisePacketError(QStringLiteral("valor de %1 não corresponde ao seu tipo").arg(owner.Text()));
    switch (kind) {
    case pfkInteger:
        Number(static_cast<uint64_t>(std::get<int64_t>(data)), size);
        break;
    case pfkUnsigned:
        Number(std::get<uint64_t>(data), size);
        break;
    case pfkBoolean:
        U16(std::get<bool>(data) ? 0xFFFF : 0);
        break;
    case pfkFloat:
        if (size == 10) {
            const TPacketExtended& bytes = std::get<TPacketExtended>(data);
            FOut.Append(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        } else {
            Number(std::bit_cast<uint64_t>(std::get<double>(data)), 8);
        }
        break;
    case pfkSingle:
        U32(std::bit_cast<uint32_t>(std::get<float>(data)));
        break;
    case pfkFixed:
    case pfkFixedFMT:
        Decimal(std::get<TPacketDecimal>(data));
        break;
    case pfkDate:
    case pfkTime:
        U32(static_cast<uint32_t>(std::get<int32_t>(data)));
        break;
    case pfkDateTime:
        Number(std::bit_cast<uint64_t>(std::get<double>(data)), 8);
        break;
    case pfkString:
        SingleByteText(std::get<QString>(data), size, owner);
        break;
    case pfkWideString:
        Text(ByteView(MemoBytes(std::get<QString>(data), true)), size, owner);
        break;
    case pfkBlob:
        Text(ByteView(std::get<QByteArray>(data)), size, owner);
        break;
    case pfkSQLDateTime:
    case pfkSQLDateTimeOffset:
        TimeStamp(std::get<TPacketTimeStamp>(data), kind == pfkSQLDateTimeOffset);
        break;
    case pfkStruct:
    case pfkArray:
    case pfkNested:
        RaisePacketError(QStringLiteral("valor de %1 não corresponde ao seu tipo").arg(owner.Text()));
    }
}

// A value of a column that is not nested: nested rows come from the source.
void TBinaryWriter::ColumnData(const TPacketColumn& column, const TPacketData& data)
{
    if (!IsCompositeKind(column.Kind)) {
        Data(column.Kind, column.Size, data, TPacketValueOwner{"coluna", column.Name});
        return;
    }
    if (!DataFitsKind(column.Kind, 0, data))
        RaisePacketError(QStringLiteral("valor da coluna %1 não corresponde ao seu tipo").arg(column.Name));
    const auto& rows = std::get<std::vector<TPacketRow>>(data);
    FMemory.MemberRows(rows.size(), column.Children.size());
    if (column.Kind == pfkStruct) {
        MemberRow(column.Children, rows.front());
        return;
    }
    FElements.Add(rows.size());
    U32(static_cast<uint32_t>(rows.size()));
    for (const TPacketRow& row : rows)
        MemberRow(column.Children, row);
}

// Room for the status bits of a row, all clear: where they stand.
qsizetype TBinaryWriter::StatusBits(size_t columns, bool link)
{
    const qsizetype at = FOut.Size();
    const qsizetype count = StatusBytes(columns + (link ? 1 : 0));
    std::memset(FOut.Extend(count), 0, static_cast<size_t>(count));
    return at;
}

void TBinaryWriter::SetStatus(qsizetype at, size_t column, TPacketValueStatus status)
{
    FOut[at + column / 4] = static_cast<char>(FOut[at + column / 4] | ((status & 3) << (2 * (column % 4))));
}

// The status written for a column in the status bits at `at`.
TPacketValueStatus TBinaryWriter::WrittenStatus(qsizetype at, size_t column) const
{
    return static_cast<TPacketValueStatus>((static_cast<uint8_t>(FOut.At(at + column / 4)) >> (2 * (column % 4))) & 3);
}

// A structure's value, or an array's element: no state, nothing nested.
void TBinaryWriter::MemberRow(const std::vector<TPacketColumn>& columns, const TPacketRow& row)
{
    if (row.Values.size() != columns.size())
        RaisePacketError(QStringLiteral("linha com %1 valores para %2 colunas").arg(row.Values.size()).arg(columns.size()));
    const qsizetype status = StatusBits(columns.size(), false);
    for (size_t j = 0; j < columns.size(); ++j)
        SetStatus(status, j, row.Values[j].Status);
    for (size_t j = 0; j < columns.size(); ++j)
        if (row.Values[j].Status == pvsValue)
            ColumnData(columns[j], row.Values[j].Data);
}

// The source's current row of the table.
void TBinaryWriter::Row(size_t table, const std::vector<TPacketColumn>& columns, bool link)
{
    // Counted as the program's tables keep them.
    FMemory.Rows(1, PacketTableRowBytes(columns.size() + (link ? 1 : 0)));
    const uint8_t state = FSource->State(table);
    U8(state);
    const bool superseded = (state & prsOriginal) && (state & (prsModified | prsInserted));
    const qsizetype status = StatusBits(columns.size(), link);
    for (size_t j = 0; j < columns.size(); ++j)
        SetStatus(status, j, FSource->Status(table, j));
    const std::vector<size_t>& nested = FNested[table];
    for (size_t j = 0; j < columns.size(); ++j) {
        if (WrittenStatus(status, j) != pvsValue)
            continue;
        if (nested[j] != 0) {
            NestedRows(nested[j], columns[j]);
            continue;
        }
        const TPacketCell cell = FSource->Value(table, j);
        // Set again for each value: a nested row written before set its own.
        FSuperseded = superseded;
        if (cell.Data)
            ColumnData(columns[j], *cell.Data);
        else
            Text(cell.Bytes, columns[j].Size, TPacketValueOwner{"coluna", columns[j].Name});
    }
    FSuperseded = false;
    if (link)
        U32(FSource->Number(table));
}

void TBinaryWriter::NestedRows(size_t table, const TPacketColumn& column)
{
    const size_t count = FSource->BeginRows(table);
    if (count > std::numeric_limits<uint32_t>::max())
        RaisePacketError(QStringLiteral("linhas demais na coluna %1").arg(column.Name));
    U32(static_cast<uint32_t>(count));
    const bool link = NeedsLinkColumn(column);
    for (size_t i = 0; i < count; ++i) {
        FSource->NextRow(table);
        Row(table, column.Children, link);
    }
}

QByteArray TBinaryWriter::Write(const TPacketTable& table, TPacketRowSource& rows)
{
    const uint32_t descriptors = DescriptorCount(table.Columns);
    if (descriptors > 0xFFFF)
        RaiseTooManyColumns();
    FSource = &rows;
    FNested = PacketTableNumbers(table.Columns);
    const size_t count = rows.Count();
    if (count > std::numeric_limits<uint32_t>::max())
        RaisePacketError(QStringLiteral("linhas demais"));

    U32(PacketMagic);
    U16(1);
    U16(0);
    U32(HeaderSize);
    U16(static_cast<uint16_t>(descriptors));
    U32(static_cast<uint32_t>(count));
    U32(HeaderFlagColumnByColumn);
    U16(0);
    for (const TPacketColumn& column : table.Columns)
        Column(column, 0);
    Properties(table.Properties);
    if (FOut.Size() <= 0xFFFF) {
        Patch(18, HeaderFlagColumnByColumn | HeaderFlagFirstRowOffset, 4);
        Patch(22, static_cast<uint64_t>(FOut.Size()), 2);
    }
    for (size_t i = 0; i < count; ++i) {
        rows.NextRow(0);
        Row(0, table.Columns, false);
    }
    FMemory.Check(static_cast<uint64_t>(FOut.Size()));
    return FOut.Take();
}

}  // namespace

bool IsBinaryDataPacket(const QByteArray& bytes)
{
    if (bytes.size() < 4)
        return false;
    uint32_t magic = 0;
    for (int i = 3; i >= 0; --i)
        magic = (magic << 8) | static_cast<uint8_t>(bytes[i]);
    return magic == PacketMagic || magic == OldPacketMagic;
}

void ReadBinaryDataPacket(const QByteArray& bytes, TPacketRowSink& sink)
{
    TBinaryReader(bytes).Read(sink);
}

void ReadBinaryDataPacket(TStream& stream, TPacketRowSink& sink)
{
    TBinaryReader(stream).Read(sink);
}

TPacketTable ReadBinaryDataPacket(const QByteArray& bytes)
{
    TPacketCollector collector;
    ReadBinaryDataPacket(bytes, collector);
    return std::move(collector.Table);
}

QByteArray WriteBinaryDataPacket(const TPacketTable& table)
{
    return SaveDataPacket(table, dfBinary);
}

QByteArray WriteBinaryDataPacket(const TPacketTable& header, TPacketRowSource& rows)
{
    return TBinaryWriter().Write(header, rows);
}

void CheckSingleByteText(const QString& text, const TPacketValueOwner& owner)
{
    EncodeSingleByte(text, owner);
}
