/*
 * Encodes the records of a BIFF8 workbook stream, from the workbook-wide tables to a worksheet's
 * settings, rows and cells. Each Write method fills a buffer field by field in little-endian
 * order, and WriteRecord puts the type and size in front of it. Cells carry indexes instead of
 * formats and texts, so the order in which table entries are written decides what those indexes
 * mean. A text cell without an index adds its text to the string table while it is written, so the
 * shared string table has to be written after the cells.
 */
#include "report/export/ppXLSRecordBif.h"

#include "platform/graphics/Colors.h"
#include "report/export/ppXLSWorkbook.h"
#include "report/foundation/ppUtils.h"

#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

constexpr uint16_t rtFont = 0x0031;
constexpr uint16_t rtFormat = 0x041E;
constexpr uint16_t rtXF = 0x00E0;
constexpr uint16_t rtStyle = 0x0293;
constexpr uint16_t rtPalette = 0x0092;
constexpr uint16_t rtBoundSheet = 0x0085;
constexpr uint16_t rtCountry = 0x008C;
constexpr uint16_t rtSST = 0x00FC;
constexpr uint16_t rtContinue = 0x003C;
constexpr uint16_t rtRow = 0x0208;
constexpr uint16_t rtBlank = 0x0201;
constexpr uint16_t rtBoolErr = 0x0205;
constexpr uint16_t rtNumber = 0x0203;
constexpr uint16_t rtRK = 0x027E;
constexpr uint16_t rtLabelSST = 0x00FD;

// Texts past this length are cut: the format counts characters in 16 bits.
constexpr int32_t MaxStringLength = 32767;

// The first three parts go out little-endian, but the last eight bytes go from the highest down: a
// value beginning 0x8C82 is written as 8C, then 82.
void AddGuid(TppBifData& aData, uint32_t aData1, uint16_t aData2, uint16_t aData3, uint64_t aData4)
{
    aData.Add32(aData1);
    aData.Add16(aData2);
    aData.Add16(aData3);
    for (int i = 7; i >= 0; --i)
        aData.Add8(static_cast<uint8_t>(aData4 >> (8 * i)));
}

// The format index is written unchanged, so it must already allow for the 21 records that
// TppBifWriterXFTable puts ahead of the element formats.
void AddCellHead(TppBifData& aData, const TppXLSCell& aCell)
{
    aData.Add16(static_cast<uint16_t>(aCell.RowIndex));
    aData.Add16(static_cast<uint16_t>(aCell.ColumnIndex));
    aData.Add16(static_cast<uint16_t>(aCell.FormatIndex));
}

void WriteNumber(TStream& aStream, const TppXLSCell& aCell, double aValue)
{
    TppBifData data;
    AddCellHead(data, aCell);
    if (!std::isfinite(aValue)) {
        // No number stands for NaN or an infinity: the cell shows #NUM!.
        data.Add8(0x24);
        // A 1 here marks the byte before it as an error code; Boolean cells write 0 in this place.
        data.Add8(1);
        TppBifWriterBase::WriteRecord(aStream, rtBoolErr, data);
        return;
    }
    data.AddDouble(aValue);
    TppBifWriterBase::WriteRecord(aStream, rtNumber, data);
}

void WriteText(TStream& aStream, const TppXLSCell& aCell, TppStringTable& aStrings)
{
    // A negative index means the text is not in the string table yet. A null or empty text then
    // becomes a blank record, which still carries the cell's format, and adds nothing to the
    // table.
    int32_t index = aCell.StringIndex;
    if (index < 0) {
        const QString text = VarIsNull(aCell.Value) ? QString() : aCell.Value.AsString();
        if (text.isEmpty()) {
            TppBifData data;
            AddCellHead(data, aCell);
            TppBifWriterBase::WriteRecord(aStream, rtBlank, data);
            return;
        }
        index = aStrings.Add(text);
    }
    TppBifData data;
    AddCellHead(data, aCell);
    data.Add32(static_cast<uint32_t>(index));
    TppBifWriterBase::WriteRecord(aStream, rtLabelSST, data);
}

}  // namespace

// -------------------------------------------------------------- basics

// A field goes in as its little-endian bytes at once: every cell of a
// sheet is a record built field by field.
void TppBifData::AddDouble(double aValue)
{
    // Copying the bytes gives the number's bit pattern without converting its value.
    uint64_t bits = 0;
    std::memcpy(&bits, &aValue, sizeof bits);
    AddLittleEndian(bits);
}

void TppBifData::AddZeros(int aCount)
{
    if (aCount <= 0)
        return;
    if (FSize + aCount > FCapacity)
        Grow(aCount);
    std::memset(FData + FSize, 0, size_t(aCount));
    FSize += aCount;
}

// Capacity at least doubles, which keeps many small additions cheap: with 60 of 64 bytes used,
// adding 10 gives max(70, 128) = 128. FData may point into the old FHeap, so the bytes are copied
// before FHeap is replaced.
void TppBifData::Grow(qsizetype aCount)
{
    const qsizetype capacity = std::max(FSize + aCount, 2 * FCapacity);
    auto heap = std::make_unique_for_overwrite<char[]>(size_t(capacity));
    std::memcpy(heap.get(), FData, size_t(FSize));
    FHeap = std::move(heap);
    FData = FHeap.get();
    FCapacity = capacity;
}

// Characters take one byte each if they are all below 0x100; a single higher one makes the whole
// text two bytes per character. "A" followed by U+20AC becomes 41 00 AC 20. CharCount counts
// UTF-16 units, so a surrogate pair counts as two, and an empty text counts as compressed.
TppBifCharsRec ppBifChars(const QString& aText)
{
    TppBifCharsRec chars;
    chars.CharCount = static_cast<uint32_t>(aText.size());
    chars.Compressed = std::all_of(aText.begin(), aText.end(), [](QChar c) { return c.unicode() < 0x100; });
    chars.Bytes.resize(aText.size() * (chars.Compressed ? 1 : 2));
    char* bytes = chars.Bytes.data();
    for (QChar c : aText) {
        *bytes++ = static_cast<char>(c.unicode() & 0xFF);
        if (!chars.Compressed)
            *bytes++ = static_cast<char>(c.unicode() >> 8);
    }
    return chars;
}

TppBifContinuedRecord::~TppBifContinuedRecord()
{
    // A destructor must not throw, so a write error is swallowed here; a caller that needs to see
    // it calls Flush itself.
    if (!FFlushed) {
        try {
            Flush();
        } catch (...) {
        }
    }
}

// The first record goes out under the type given at construction, and what follows it under
// rtContinue.
void TppBifContinuedRecord::NewRecord()
{
    TppBifWriterBase::WriteRecord(FStream, FType, FData);
    FData.Clear();
    FType = rtContinue;
}

void TppBifContinuedRecord::Flush()
{
    // Set before writing, so that the destructor does not try again after a failed write.
    FFlushed = true;
    if (FData.Size() > 0)
        TppBifWriterBase::WriteRecord(FStream, FType, FData);
}

// The header is the type and the body size, 16 bits each, so a longer body must be split by the
// caller beforehand, as TppBifContinuedRecord does. A body of up to 60 bytes fits the array
// together with its header.
void TppBifWriterBase::WriteRecord(TStream& aStream, uint16_t aType, const char* aData, qsizetype aSize)
{
    // A cell's record goes to the stream in one piece: a sheet writes one
    // for every cell.
    std::array<char, 64> record{static_cast<char>(aType & 0xFF), static_cast<char>(aType >> 8),
                                static_cast<char>(aSize & 0xFF), static_cast<char>((aSize >> 8) & 0xFF)};
    if (aSize <= qsizetype(record.size()) - 4) {
        std::copy_n(aData, aSize, record.data() + 4);
        aStream.WriteBuffer(record.data(), 4 + aSize);
        return;
    }
    aStream.WriteBuffer(record.data(), 4);
    aStream.WriteBuffer(aData, aSize);
}

// The length field has 8 bits, hence the cut at 255 characters. The byte after it tells the reader
// whether one or two bytes follow for each character.
void TppBifWriterBase::AddShortString(TppBifData& aData, const QString& aText)
{
    const TppBifCharsRec chars = ppBifChars(ppCutText(ppValidText(aText), 255));
    aData.Add8(static_cast<uint8_t>(chars.CharCount));
    aData.Add8(chars.Compressed ? 0 : 1);
    aData.AddBytes(chars.Bytes);
}

// Only the length field is wider than in AddShortString; the text is cut at the same 255
// characters.
void TppBifWriterBase::AddString(TppBifData& aData, const QString& aText)
{
    const TppBifCharsRec chars = ppBifChars(ppCutText(ppValidText(aText), 255));
    aData.Add16(static_cast<uint16_t>(chars.CharCount));
    aData.Add8(chars.Compressed ? 0 : 1);
    aData.AddBytes(chars.Bytes);
}

// -------------------------------------------------------------- globals

void TppBifWriterBof::Write(TStream& aStream, uint16_t aSubstreamType)
{
    TppBifData data;
    data.Add16(0x0600);
    data.Add16(aSubstreamType);
    data.Add16(0x27F3);
    data.Add16(0x07CD);
    data.Add32(0x40C9);
    data.Add32(0x0106);
    WriteRecord(aStream, 0x0809, data);
}

void TppBifWriterWindowSettings::Write(TStream& aStream)
{
    TppBifData data;
    for (uint16_t value : {240, 45, 15255, 10710, 0x0038, 0, 0, 1, 600})
        data.Add16(value);
    WriteRecord(aStream, 0x003D, data);
}

void TppBifWriterDateMode::Write(TStream& aStream)
{
    TppBifData data;
    // Zero selects the 1900 date system, so date cells must hold day numbers of that system.
    data.Add16(0);
    WriteRecord(aStream, 0x0022, data);
}

void TppBifWriterFontTable::Write(TStream& aStream, TppXLSFormatStyles& aStyles)
{
    TppFontTable* fonts = aStyles.GetFonts();
    // Used when the table has no fonts: five records of it are then written. A table of two fonts
    // instead gets three more copies of its first font.
    TppFont fallback;
    const auto writeFont = [&](const TFont& font) {
        TppBifData data;
        // Heights are in twentieths of a point, so size 10 is written as 200. The sign is dropped
        // because the field holds a plain height.
        data.Add16(static_cast<uint16_t>(std::abs(font.GetSize()) * 20));
        uint16_t flags = 0;
        if (font.GetStyle().Contains(fsItalic))
            flags |= 0x02;
        if (font.GetStyle().Contains(fsUnderline))
            flags |= 0x04;
        if (font.GetStyle().Contains(fsStrikeOut))
            flags |= 0x08;
        data.Add16(flags);
        data.Add16(static_cast<uint16_t>(aStyles.GetColorIndex(font.GetColor())));
        data.Add16(font.GetStyle().Contains(fsBold) ? 700 : 400);
        data.Add16(0);
        // Underlining has a field of its own besides the flag bit set above.
        data.Add8(font.GetStyle().Contains(fsUnderline) ? 1 : 0);
        data.Add8(0);
        data.Add8(font.GetCharset());
        data.Add8(0);
        AddShortString(data, font.GetName());
        WriteRecord(aStream, rtFont, data);
    };
    for (int32_t i = 0; i < fonts->GetCount(); ++i)
        writeFont(*fonts->GetItemForIndex(i));
    // Record 4 is never referred to, but must exist.
    for (int32_t i = fonts->GetCount(); i < 5; ++i)
        writeFont(fonts->GetCount() > 0 ? *fonts->GetItemForIndex(0) : fallback);
}

void TppBifWriterFormatTable::Write(TStream& aStream, TppXLSFormatStyles& aStyles)
{
    TStringList* formats = aStyles.GetDisplayFormats();
    for (int i = 0; i < formats->GetCount(); ++i) {
        TppBifData data;
        // WriteCellXF asks for the same index, and this number is what ties a cell format to its
        // format text.
        data.Add16(static_cast<uint16_t>(aStyles.GetDisplayFormatIndex(formats->GetStrings(i))));
        AddString(data, formats->GetStrings(i));
        WriteRecord(aStream, rtFormat, data);
    }
}

namespace {

void WriteStyleXF(TStream& aStream, uint16_t aFormat)
{
    TppBifData data;
    data.Add16(0);
    data.Add16(aFormat);
    // The low bits mark a style record and the upper twelve say that it has no parent; WriteCellXF
    // writes 0x0001 here, a cell format whose parent is record 0. With the zeros that follow, the
    // record is 20 bytes long.
    data.Add16(0xFFF5);
    data.AddZeros(14);
    TppBifWriterBase::WriteRecord(aStream, rtXF, data);
}

uint32_t BorderLineStyle(TPenStyle aStyle)
{
    switch (aStyle) {
    case psDash:
        return 3;
    case psDot:
        return 4;
    case psDashDot:
        return 9;
    case psDashDotDot:
        return 11;
    // Any other pen style, the solid one included, becomes the thin line.
    default:
        return 1;
    }
}

uint8_t HorizontalAlignment(TppTextAlignment aAlignment)
{
    switch (aAlignment) {
    case taRightJustified:
        return 3;
    case taCentered:
        return 2;
    case taFullJustified:
        return 5;
    default:
        return 1;
    }
}

void WriteCellXF(TStream& aStream, TppXLSFormatStyles& aStyles, const TppElementFormat& aFormat)
{
    // These bits say which groups of settings the record supplies itself instead of leaving them
    // to its parent style. Font and alignment are set from the start; number format, border and
    // fill are added below when the element has them.
    uint8_t attributes = 0x08 | 0x10;
    uint16_t formatIndex = 0;
    if (!aFormat.GetDisplayFormat().isEmpty()) {
        formatIndex = static_cast<uint16_t>(aStyles.GetDisplayFormatIndex(aFormat.GetDisplayFormat()));
        attributes |= 0x04;
    }
    uint8_t alignment = HorizontalAlignment(aFormat.GetTextAlignment());
    if (aFormat.GetWrapText())
        alignment |= 0x08;
    // The horizontal code takes the low three bits, wrapping bit 3, and the vertical code starts
    // at bit 4. Right-aligned wrapped text with a vertical value of 2 gives 3 | 8 | 32 = 0x2B. The
    // enumeration's values are used directly as the format's codes, so they must not be
    // renumbered.
    alignment |= static_cast<uint8_t>(aFormat.GetVerticalAlignment() * 16);
    uint32_t border = 0;
    uint32_t borderFill = 0;
    const TppBorder& frame = *aFormat.GetBorder();
    // The border field packs four line styles of 4 bits, in the order left, right, top, bottom,
    // then the left and right colours of 7 bits. The top and bottom colours go into the low 14
    // bits of borderFill. Solid left and right lines in colour 8 give 0x04080011.
    if (frame.GetVisible()) {
        attributes |= 0x20;
        const uint32_t style = BorderLineStyle(frame.GetStyle());
        const uint32_t color = static_cast<uint32_t>(aStyles.GetColorIndex(frame.GetColor())) & 0x7F;
        const TppBorderPositions& sides = frame.GetBorderPositions();
        if (sides.Contains(bpLeft))
            border |= style | color << 16;
        if (sides.Contains(bpRight))
            border |= style << 4 | color << 23;
        if (sides.Contains(bpTop)) {
            border |= style << 8;
            borderFill |= color;
        }
        if (sides.Contains(bpBottom)) {
            border |= style << 12;
            borderFill |= color << 7;
        }
    }
    uint16_t fillColors = 0;
    if (aFormat.GetColor() != clNone) {
        attributes |= 0x40;
        // Selects the solid fill, which shows the pattern colour. That is why the element's colour
        // goes into the low seven bits of fillColors, with 64, the system colour, above it: colour
        // 10 gives 0x200A.
        borderFill |= 1u << 26;
        fillColors = static_cast<uint16_t>((aStyles.GetColorIndex(aFormat.GetColor()) & 0x7F) | 64 << 7);
    }
    TppBifData data;
    data.Add16(static_cast<uint16_t>(aStyles.GetFontIndex(*aFormat.GetFont())));
    data.Add16(formatIndex);
    data.Add16(0x0001);
    data.Add8(alignment);
    data.Add8(aFormat.GetAngle() != 0 ? static_cast<uint8_t>(ppXLSRotation(aFormat.GetAngle())) : 0);
    // The attribute bits belong in the upper byte of this field; the lower byte stays zero.
    data.Add16(static_cast<uint16_t>(attributes << 8));
    data.Add32(border);
    data.Add32(borderFill);
    data.Add16(fillColors);
    TppBifWriterBase::WriteRecord(aStream, rtXF, data);
}

}  // namespace

// The order fixes the indexes used elsewhere: 0 to 14 are style records, 15 is the default cell
// format that TppBifWriterColInfo refers to, 16 to 20 are the number styles that
// TppBifWriterStyleTable names, and the element formats start at 21. Adding or moving a record
// shifts the ones after it.
void TppBifWriterXFTable::Write(TStream& aStream, TppXLSFormatStyles& aStyles)
{
    for (int i = 0; i < 15; ++i)
        WriteStyleXF(aStream, 0);
    TppBifData cell;
    cell.AddZeros(20);
    WriteRecord(aStream, rtXF, cell);
    for (uint16_t format : {3, 4, 5, 7, 9})
        WriteStyleXF(aStream, format);
    TppElementFormatTable* formats = aStyles.GetElementFormats();
    for (int32_t i = 0; i < formats->GetCount(); ++i)
        WriteCellXF(aStream, aStyles, *formats->GetItemForIndex(i));
}

void TppBifWriterStyleTable::Write(TStream& aStream)
{
    const std::pair<uint16_t, uint8_t> styles[] = {{0, 0}, {16, 3}, {17, 6}, {18, 4}, {19, 7}, {20, 5}};
    for (const auto& [xf, builtIn] : styles) {
        TppBifData data;
        // The top bit marks a built-in style and the rest is its index in the XF table, so record
        // 16 is written as 0x8010.
        data.Add16(xf | 0x8000);
        data.Add8(builtIn);
        data.Add8(255);
        WriteRecord(aStream, rtStyle, data);
    }
}

void TppBifWriterPalette::Write(TStream& aStream, TppXLSFormatStyles& aStyles)
{
    static constexpr TColor Standard[] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
                                          0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF,
                                          0xFFFF00, 0xC0C0C0, 0x808080, 0xFFFFFF, 0xC0DCC0, 0xF0CAA6};
    TppColorTable* colors = aStyles.GetColors();
    std::vector<TColor> palette;
    // The report's own colours come first and in table order, so that indexes stored in fonts and
    // cell formats keep their meaning. Standard colours fill the places left, then white; colours
    // beyond the palette size are dropped.
    for (int32_t i = 0; i < colors->GetCount() && i < XLSPaletteSize; ++i)
        palette.push_back(ColorToRGB(colors->GetItemForIndex(i)));
    for (TColor standard : Standard)
        if (palette.size() < size_t(XLSPaletteSize))
            palette.push_back(standard);
    palette.resize(XLSPaletteSize, 0xFFFFFF);
    TppBifData data;
    data.Add16(XLSPaletteSize);
    for (TColor color : palette) {
        // A TColor holds red in its lowest byte, so pure red, 0x0000FF, is written as FF 00 00 00.
        data.Add8(static_cast<uint8_t>(color & 0xFF));
        data.Add8(static_cast<uint8_t>((color >> 8) & 0xFF));
        data.Add8(static_cast<uint8_t>((color >> 16) & 0xFF));
        data.Add8(0);
    }
    WriteRecord(aStream, rtPalette, data);
}

int64_t TppBifWriterSheetTable::Write(TStream& aStream, const QString& aSheetName)
{
    // Past the 4-byte record header lies the zero written below, a placeholder for the worksheet's
    // start in the stream. The caller gets its position to fill it in later: with the stream at
    // 1000 the result is 1004.
    const int64_t position = aStream.GetPosition() + 4;
    TppBifData data;
    data.Add32(0);
    data.Add16(0);
    AddShortString(data, aSheetName);
    WriteRecord(aStream, rtBoundSheet, data);
    return position;
}

void TppBifWriterCountry::Write(TStream& aStream, int32_t aExcelCountry, int32_t aRegionalCountry)
{
    TppBifData data;
    data.Add16(static_cast<uint16_t>(aExcelCountry));
    data.Add16(static_cast<uint16_t>(aRegionalCountry));
    WriteRecord(aStream, rtCountry, data);
}

// Whole strings share a record while they fit; a string longer than a whole
// record continues in CONTINUE records, each part of its characters after
// an option byte of its own.
void TppBifWriterSharedStringTable::Write(TStream& aStream, const TppStringTable& aStrings)
{
    if (aStrings.GetCount() == 0)
        return;
    TppBifContinuedRecord record(aStream, rtSST);
    // The first count includes repeated uses of a text, the second only the distinct entries that
    // follow.
    record.Data().Add32(static_cast<uint32_t>(aStrings.GetOccurenceCount()));
    record.Data().Add32(static_cast<uint32_t>(aStrings.GetCount()));
    for (int32_t i = 0; i < aStrings.GetCount(); ++i) {
        const TppStringTableItem* item = aStrings.GetItemForIndex(i);
        const TppBifCharsRec chars = ppBifChars(ppCutText(ppValidText(item->GetText()), MaxStringLength));
        const auto& runs = item->GetFormatRuns();
        const int32_t charSize = chars.Compressed ? 1 : 2;
        // The character count and option byte take 3 bytes; rich text adds 2 for its number of
        // runs.
        const int32_t header = item->IsRichText() ? 5 : 3;
        const int32_t whole = header + chars.Bytes.size() + 4 * static_cast<int32_t>(runs.size());
        // A string that would fit an empty record is moved there whole: ten two-byte characters
        // need 3 + 20 = 23 bytes, so with 22 left a new record starts. A longer one begins in the
        // space left, provided that its header and first character fit.
        if (whole > record.Room() && (whole <= TppBifContinuedRecord::MaxRecordData || record.Room() < header + charSize))
            record.NewRecord();
        record.Data().Add16(static_cast<uint16_t>(chars.CharCount));
        record.Data().Add8(static_cast<uint8_t>((chars.Compressed ? 0 : 1) | (item->IsRichText() ? 8 : 0)));
        if (item->IsRichText())
            record.Data().Add16(static_cast<uint16_t>(runs.size()));
        qsizetype written = 0;
        while (written < chars.Bytes.size()) {
            if (record.Room() < charSize) {
                record.NewRecord();
                record.Data().Add8(chars.Compressed ? 0 : 1);
            }
            // Rounds the space down to whole characters, since one must not be split between
            // records: 7 bytes left hold three two-byte characters, and the last byte stays
            // unused.
            const qsizetype part = std::min<qsizetype>(chars.Bytes.size() - written, record.Room() / charSize * charSize);
            record.Data().AddBytes(chars.Bytes.constData() + written, part);
            written += part;
        }
        for (const TppStringFormatRun& run : runs) {
            // A run of 4 bytes is kept in one piece. A record that begins with runs gets no option
            // byte, as that belongs to character data.
            if (record.Room() < 4)
                record.NewRecord();
            // The model keeps the character before the run; the format
            // names the run's first character.
            record.Data().Add16(static_cast<uint16_t>(run.CharIndex + 1));
            record.Data().Add16(run.FontIndex);
        }
    }
    // Called here and not left to the destructor, which would hide a write error.
    record.Flush();
}

void TppBifWriterEof::Write(TStream& aStream) { WriteRecord(aStream, 0x000A, QByteArray()); }

// ------------------------------------------------------------- worksheet

void TppBifWriterIndex::Write(TStream& aStream, int32_t aRowCount, uint32_t aDefColWidthPos,
                              const std::vector<uint32_t>& aDBCellPositions)
{
    TppBifData data;
    // Rows are counted from 0 up to but not including aRowCount. The positions that follow are
    // stream offsets and must be in the order of the row blocks.
    data.Add32(0);
    data.Add32(0);
    data.Add32(static_cast<uint32_t>(aRowCount));
    data.Add32(aDefColWidthPos);
    for (uint32_t position : aDBCellPositions)
        data.Add32(position);
    WriteRecord(aStream, 0x020B, data);
}

void TppBifWriterMargins::Write(TStream& aStream, int32_t aLeft, int32_t aRight, int32_t aTop, int32_t aBottom)
{
    // The four record types are consecutive, so the list in the loop must stay in the order left,
    // right, top, bottom. Margins come in thousandths of a millimetre and are stored in inches:
    // 12700 becomes 0.5.
    uint16_t type = 0x0026;
    for (int32_t margin : {aLeft, aRight, aTop, aBottom}) {
        TppBifData data;
        data.AddDouble(margin / 25400.0);
        WriteRecord(aStream, type++, data);
    }
}

void TppBifWriterPageSetup::Write(TStream& aStream, int32_t aPaperSize, bool aPortrait, int32_t aCopies)
{
    TppBifData data;
    data.Add16(static_cast<uint16_t>(aPaperSize));
    data.Add16(100);  // the scale, 10 to 400 per cent
    data.Add16(0);
    data.Add16(1);
    data.Add16(0);
    // The bit means portrait; without it the page is landscape.
    data.Add16(aPortrait ? 0x0002 : 0);
    data.Add16(0);
    data.Add16(0);
    // The header and footer margins, both zero.
    data.AddDouble(0);
    data.AddDouble(0);
    data.Add16(static_cast<uint16_t>(aCopies));
    WriteRecord(aStream, 0x00A1, data);
}

void TppBifWriterDefaultRowHeight::Write(TStream& aStream, int32_t aHeight)
{
    TppBifData data;
    data.Add16(0);
    // The record stores twentieths of a point, so 255 means 12.75 points.
    data.Add16(static_cast<uint16_t>(aHeight));
    WriteRecord(aStream, 0x0225, data);
}

void TppBifWriterDefColWidth::Write(TStream& aStream, int32_t aWidth)
{
    TppBifData data;
    // Whole characters here, unlike the widths in TppBifWriterColInfo, which are in 1/256 of a
    // character.
    data.Add16(static_cast<uint16_t>(aWidth));
    WriteRecord(aStream, 0x0055, data);
}

void TppBifWriterColInfo::Write(TStream& aStream, const TppXLSWorksheetInfo& aWorksheet)
{
    const std::vector<int32_t>& widths = aWorksheet.GetColWidths();
    for (size_t column = 0; column < widths.size(); ++column) {
        TppBifData data;
        // First and last column are the same, giving one record per column. A width of 2560 is ten
        // characters; values outside 16 bits are clamped so that they do not wrap round.
        data.Add16(static_cast<uint16_t>(column));
        data.Add16(static_cast<uint16_t>(column));
        data.Add16(static_cast<uint16_t>(std::clamp(widths[column], 0, 0xFFFF)));
        data.Add16(15);
        data.Add16(0);
        data.Add16(0);
        WriteRecord(aStream, 0x007D, data);
    }
}

void TppBifWriterDimension::Write(TStream& aStream, int32_t aRowCount, int32_t aColCount)
{
    TppBifData data;
    data.Add32(0);
    // The ends are exclusive, so with the first row and column at 0 the counts can be written as
    // they are.
    data.Add32(static_cast<uint32_t>(aRowCount));
    data.Add16(0);
    data.Add16(static_cast<uint16_t>(aColCount));
    data.Add16(0);
    WriteRecord(aStream, 0x0200, data);
}

void TppBifWriterRow::Write(TStream& aStream, const TppXLSRow& aRow)
{
    TppBifData data;
    data.Add16(static_cast<uint16_t>(aRow.RowIndex));
    data.Add16(static_cast<uint16_t>(aRow.ColIndexFirst()));
    // The format wants the column after the last one.
    data.Add16(static_cast<uint16_t>(aRow.ColIndexLast() + 1));
    // The field's top bit has a meaning of its own, so the height is limited to the 15 bits below
    // it.
    data.Add16(static_cast<uint16_t>(std::clamp(aRow.Height, 0, 0x7FFF)));
    data.Add16(0);
    data.Add16(0);
    data.Add16(0x0140);
    data.Add16(0);
    WriteRecord(aStream, rtRow, data);
}

void TppBifWriterCell::Write(TStream& aStream, const TppXLSCell& aCell, TppStringTable& aStrings)
{
    TppBifData data;
    AddCellHead(data, aCell);
    // Tested before the type, so a blank cell keeps its format and any value it holds is ignored.
    if (aCell.IsBlank) {
        WriteRecord(aStream, rtBlank, data);
        return;
    }
    const TppDataType type = ppXLSCellType(aCell);
    const bool hasValue = !VarIsNull(aCell.Value) && !VarIsEmpty(aCell.Value);
    if (type == dtBoolean) {
        // Boolean and numeric cells without a value write no record at all, while a text cell
        // without one becomes a blank record in WriteText.
        if (!hasValue)
            return;
        // The format knows 0 and 1 only; True is -1 as an integer.
        data.Add8(aCell.Value.AsBoolean() ? 1 : 0);
        data.Add8(0);
        WriteRecord(aStream, rtBoolErr, data);
        return;
    }
    if (!ppXLSIsNumericType(type)) {
        WriteText(aStream, aCell, aStrings);
        return;
    }
    if (!hasValue)
        return;
    if (ppXLSIsIntegerType(type)) {
        const int64_t value = aCell.Value.AsInt64();
        // An RK record holds a signed 30-bit integer above two flag bits, of which 2 means
        // integer: 5 is stored as 22 and -1 as 0xFFFFFFFE. Larger integers fall through to a
        // double, which is exact up to 2^53.
        if (value >= -536870912 && value <= 536870911) {
            data.Add32(static_cast<uint32_t>(value * 4 + 2));
            WriteRecord(aStream, rtRK, data);
            return;
        }
    }
    WriteNumber(aStream, aCell, aCell.Value.AsDouble());
}

void TppBifWriterDBCell::Write(TStream& aStream, uint32_t aFirstRowOffset, const std::vector<int32_t>& aCellOffsets)
{
    TppBifData data;
    data.Add32(aFirstRowOffset);
    for (int32_t offset : aCellOffsets)
        data.Add16(static_cast<uint16_t>(offset));
    WriteRecord(aStream, 0x00D7, data);
}

void TppBifWriterMergedCells::Write(TStream& aStream, const TppXLSCellRangeCollection& aRanges)
{
    // With 8 bytes per range and 2 for the count, 1027 ranges take 8218 bytes, within the format's
    // limit of 8224; one more would pass it. So 3000 ranges become records of 1027, 1027 and 946,
    // and an empty collection writes none.
    constexpr int32_t PerRecord = 1027;
    for (int32_t first = 0; first < aRanges.GetCount(); first += PerRecord) {
        const int32_t count = std::min(PerRecord, aRanges.GetCount() - first);
        TppBifData data;
        data.Add16(static_cast<uint16_t>(count));
        for (int32_t i = first; i < first + count; ++i) {
            const TppXLSCellRange* range = aRanges.GetItems(i);
            data.Add16(static_cast<uint16_t>(range->RowIndexFirst));
            data.Add16(static_cast<uint16_t>(range->RowIndexLast));
            data.Add16(static_cast<uint16_t>(range->ColIndexFirst));
            data.Add16(static_cast<uint16_t>(range->ColIndexLast));
        }
        WriteRecord(aStream, 0x00E5, data);
    }
}

// A target that starts with a scheme, such as "mailto:", is kept; anything else is taken as a web
// address. The cut comes last, so the added prefix counts towards the 2000 characters.
QString TppBifWriterHypeLinks::LinkTarget(const QString& aHyperLink)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    QString target = ppValidText(aHyperLink.trimmed());
    if (!scheme.match(target).hasMatch())
        target.prepend(QStringLiteral("http://"));
    return ppCutText(target, 2000);
}

void TppBifWriterHypeLinks::Write(TStream& aStream, const TppXLSHyperLink& aLink)
{
    const TppXLSCellRange& range = *aLink.GetCellRange();
    TppBifData data;
    data.Add16(static_cast<uint16_t>(range.RowIndexFirst));
    data.Add16(static_cast<uint16_t>(range.RowIndexLast));
    data.Add16(static_cast<uint16_t>(range.ColIndexFirst));
    data.Add16(static_cast<uint16_t>(range.ColIndexLast));
    AddGuid(data, 0x79EAC9D0, 0xBAF9, 0x11CE, 0x8C8200AA004BA90BULL);
    data.Add32(2);
    data.Add32(3);
    AddGuid(data, 0x79EAC9E0, 0xBAF9, 0x11CE, 0x8C8200AA004BA90BULL);
    const QString target = LinkTarget(aLink.HyperLink);
    // The length is in bytes and includes the closing zero, so ten characters give 22. It is taken
    // from the prepared target, since the prefix and the cut change the size. Characters here
    // always take two bytes.
    data.Add32(static_cast<uint32_t>((target.size() + 1) * 2));
    for (QChar c : target)
        data.Add16(c.unicode());
    data.Add16(0);
    WriteRecord(aStream, 0x01B8, data);
}

void TppBifWriterWorksheetViewSettings::Write(TStream& aStream)
{
    // The values are fixed, so nothing in the report changes how the sheet is first shown.
    TppBifData data;
    data.Add16(0x0636);
    data.Add16(0);
    data.Add16(0);
    data.Add16(64);
    data.Add16(0);
    data.Add16(0);
    data.Add16(0);
    data.Add32(0);
    WriteRecord(aStream, 0x023E, data);
}
