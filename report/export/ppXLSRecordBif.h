#pragma once
// The records of a BIFF8 workbook stream: a 16-bit type, a 16-bit length and
// the data, little-endian. Each writer class writes one record or one group
// of records of the workbook globals or of the worksheet.

#include "platform/rtl/Streams.h"

#include <QByteArray>
#include <QtEndian>
#include <QString>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

class TppStringTable;
class TppXLSCell;
class TppXLSCellRangeCollection;
class TppXLSFormatStyles;
class TppXLSHyperLink;
class TppXLSRow;
class TppXLSWorksheetInfo;

// Record data built field by field. A cell's or a row's whole record fits
// in the object itself: a sheet makes one for every cell.
class TppBifData {
public:
    TppBifData() = default;
    TppBifData(const TppBifData&) = delete;
    TppBifData& operator=(const TppBifData&) = delete;

    void Add8(uint8_t aValue) { Append(reinterpret_cast<const char*>(&aValue), 1); }
    void Add16(uint16_t aValue) { AddLittleEndian(aValue); }
    void Add32(uint32_t aValue) { AddLittleEndian(aValue); }
    void AddDouble(double aValue);
    void AddBytes(const QByteArray& aBytes) { Append(aBytes.constData(), aBytes.size()); }
    void AddBytes(const char* aBytes, qsizetype aCount) { Append(aBytes, aCount); }
    void AddZeros(int aCount);
    void Clear() { FSize = 0; }
    const char* Data() const { return FData; }
    // A copy of the data.
    QByteArray Bytes() const { return QByteArray(FData, FSize); }
    int32_t Size() const { return static_cast<int32_t>(FSize); }

private:
    template <class T> void AddLittleEndian(T aValue)
    {
        char bytes[sizeof(T)];
        qToLittleEndian(aValue, bytes);
        Append(bytes, qsizetype(sizeof bytes));
    }
    void Append(const char* aBytes, qsizetype aCount)
    {
        if (FSize + aCount > FCapacity)
            Grow(aCount);
        std::memcpy(FData + FSize, aBytes, size_t(aCount));
        FSize += aCount;
    }
    // Room for aCount more bytes, on the heap once the object's own is full.
    void Grow(qsizetype aCount);

    char FInline[64];
    std::unique_ptr<char[]> FHeap;
    char* FData = FInline;
    qsizetype FSize = 0;
    qsizetype FCapacity = sizeof FInline;
};

// A text as the records hold it: UTF-16LE, or only the low bytes
// ("compressed") when every high byte is 0.
struct TppBifCharsRec {
    bool Compressed = true;
    QByteArray Bytes;
    uint32_t CharCount = 0;
};
TppBifCharsRec ppBifChars(const QString& aText);

// A record whose data may run past one record's limit: the rest follows
// in CONTINUE records. Fields never straddle two records.
class TppBifContinuedRecord {
public:
    TppBifContinuedRecord(TStream& aStream, uint16_t aType) : FStream(aStream), FType(aType) {}
    ~TppBifContinuedRecord();
    TppBifData& Data() { return FData; }
    // Bytes left in the current record.
    int32_t Room() const { return MaxRecordData - FData.Size(); }
    // Ends the current record; the next bytes go to a CONTINUE record.
    void NewRecord();
    // Writes the last record; the destructor's flush would not tell of a failure.
    void Flush();

    static constexpr int32_t MaxRecordData = 8224;

private:
    TStream& FStream;
    uint16_t FType;
    TppBifData FData;
    bool FFlushed = false;
};

class TppBifWriterBase {
public:
    static void WriteRecord(TStream& aStream, uint16_t aType, const char* aData, qsizetype aSize);
    static void WriteRecord(TStream& aStream, uint16_t aType, const QByteArray& aData)
    {
        WriteRecord(aStream, aType, aData.constData(), aData.size());
    }
    static void WriteRecord(TStream& aStream, uint16_t aType, const TppBifData& aData)
    {
        WriteRecord(aStream, aType, aData.Data(), aData.Size());
    }
    // 8-bit count, option byte, characters.
    static void AddShortString(TppBifData& aData, const QString& aText);
    // 16-bit count, option byte, characters.
    static void AddString(TppBifData& aData, const QString& aText);
};

class TppBifWriterBof : public TppBifWriterBase {
public:
    static constexpr uint16_t WorkbookGlobals = 0x0005;
    static constexpr uint16_t Worksheet = 0x0010;
    static void Write(TStream& aStream, uint16_t aSubstreamType);
};

class TppBifWriterWindowSettings : public TppBifWriterBase {
public:
    static void Write(TStream& aStream);
};

class TppBifWriterDateMode : public TppBifWriterBase {
public:
    static void Write(TStream& aStream);
};

class TppBifWriterFontTable : public TppBifWriterBase {
public:
    static void Write(TStream& aStream, TppXLSFormatStyles& aStyles);
};

class TppBifWriterFormatTable : public TppBifWriterBase {
public:
    static void Write(TStream& aStream, TppXLSFormatStyles& aStyles);
};

class TppBifWriterXFTable : public TppBifWriterBase {
public:
    static void Write(TStream& aStream, TppXLSFormatStyles& aStyles);
};

class TppBifWriterStyleTable : public TppBifWriterBase {
public:
    static void Write(TStream& aStream);
};

class TppBifWriterPalette : public TppBifWriterBase {
public:
    static void Write(TStream& aStream, TppXLSFormatStyles& aStyles);
};

class TppBifWriterSheetTable : public TppBifWriterBase {
public:
    // Answers the position of the worksheet's stream position, written as 0.
    static int64_t Write(TStream& aStream, const QString& aSheetName);
};

class TppBifWriterCountry : public TppBifWriterBase {
public:
    static void Write(TStream& aStream, int32_t aExcelCountry, int32_t aRegionalCountry);
};

class TppBifWriterSharedStringTable : public TppBifWriterBase {
public:
    // Nothing for an empty table.
    static void Write(TStream& aStream, const TppStringTable& aStrings);
};

class TppBifWriterEof : public TppBifWriterBase {
public:
    static void Write(TStream& aStream);
};

class TppBifWriterIndex : public TppBifWriterBase {
public:
    static void Write(TStream& aStream, int32_t aRowCount, uint32_t aDefColWidthPos,
                      const std::vector<uint32_t>& aDBCellPositions);
};

class TppBifWriterMargins : public TppBifWriterBase {
public:
    // Thousandths of a millimetre, written in inches.
    static void Write(TStream& aStream, int32_t aLeft, int32_t aRight, int32_t aTop, int32_t aBottom);
};

class TppBifWriterPageSetup : public TppBifWriterBase {
public:
    static void Write(TStream& aStream, int32_t aPaperSize, bool aPortrait, int32_t aCopies);
};

class TppBifWriterDefaultRowHeight : public TppBifWriterBase {
public:
    static void Write(TStream& aStream, int32_t aHeight);
};

class TppBifWriterDefColWidth : public TppBifWriterBase {
public:
    static void Write(TStream& aStream, int32_t aWidth);
};

class TppBifWriterColInfo : public TppBifWriterBase {
public:
    static void Write(TStream& aStream, const TppXLSWorksheetInfo& aWorksheet);
};

class TppBifWriterDimension : public TppBifWriterBase {
public:
    static void Write(TStream& aStream, int32_t aRowCount, int32_t aColCount);
};

class TppBifWriterRow : public TppBifWriterBase {
public:
    static void Write(TStream& aStream, const TppXLSRow& aRow);
};

class TppBifWriterCell : public TppBifWriterBase {
public:
    // Texts without a shared string enter the table here.
    static void Write(TStream& aStream, const TppXLSCell& aCell, TppStringTable& aStrings);
};

class TppBifWriterDBCell : public TppBifWriterBase {
public:
    static void Write(TStream& aStream, uint32_t aFirstRowOffset, const std::vector<int32_t>& aCellOffsets);
};

class TppBifWriterMergedCells : public TppBifWriterBase {
public:
    static void Write(TStream& aStream, const TppXLSCellRangeCollection& aRanges);
};

class TppBifWriterHypeLinks : public TppBifWriterBase {
public:
    static void Write(TStream& aStream, const TppXLSHyperLink& aLink);
    // The target as written: "http://" before a link without a scheme, at
    // most 2000 characters.
    static QString LinkTarget(const QString& aHyperLink);
};

class TppBifWriterWorksheetViewSettings : public TppBifWriterBase {
public:
    static void Write(TStream& aStream);
};
