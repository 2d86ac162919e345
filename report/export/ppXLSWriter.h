#pragma once
// The BIFF8 workbook writer: a compound file holding one stream "Workbook"
// with the workbook globals and one worksheet. Rows and pages become records
// as they arrive, in temporary streams (memory, or files with CacheToFile);
// the globals, which need the final tables, and the worksheet, whose index
// needs the final row-block positions, are assembled when the workbook is
// saved.

#include "report/export/ppXLSRecordMso.h"
#include "report/export/ppXLSWorkbook.h"

#include <memory>

class THeldTempFile;
#include <vector>

class TppStructuredStorage;

// A stream of the writer's intermediate records; a file stream's file is
// deleted with it.
class TppXLSTempStream {
public:
    explicit TppXLSTempStream(bool aCacheToFile);
    ~TppXLSTempStream();
    TppXLSTempStream(const TppXLSTempStream&) = delete;
    TppXLSTempStream& operator=(const TppXLSTempStream&) = delete;

    TStream& Stream() { return *FStream; }
    int64_t Position() { return FStream->GetPosition(); }
    void Clear();
    // Appends the whole content to another stream.
    void CopyTo(TStream& aDestination);

private:
    std::unique_ptr<TStream> FStream;
    // Held while the file lives: a later run sweeps it only once this run is gone.
    std::unique_ptr<THeldTempFile> FFileHold;
};

class TppXLSWorkbookWriterBase : public TObject {
    VELMIRA_CLASS(TppXLSWorkbookWriterBase, TObject)
public:
    TppXLSWorkbookWriterBase(TppXLSWorkbookInfo* aWorkbook, bool aCacheToFile);

    bool GetCacheToFile() const { return FCacheToFile; }
    TppXLSWorkbookInfo* GetWorkbookInfo() const { return FWorkbookInfo; }

private:
    bool FCacheToFile;
    TppXLSWorkbookInfo* FWorkbookInfo;
};

class TppXLSWorkBookGlobalsWriter : public TppXLSWorkbookWriterBase {
    VELMIRA_CLASS(TppXLSWorkBookGlobalsWriter, TppXLSWorkbookWriterBase)
public:
    using TppXLSWorkbookWriterBase::TppXLSWorkbookWriterBase;
    void Write(TStream& aStream);
};

class TppXLSWorksheetWriter : public TppXLSWorkbookWriterBase {
    VELMIRA_CLASS(TppXLSWorksheetWriter, TppXLSWorkbookWriterBase)
public:
    TppXLSWorksheetWriter(TppXLSWorkbookInfo* aWorkbook, bool aCacheToFile);
    ~TppXLSWorksheetWriter() override;

    // Raises EPrintError for a row or column past the format's 65,536 rows
    // and 256 columns.
    void WriteRow(TppXLSRow* aRow);
    void WritePage(TppXLSPage* aPage);
    void Write(TStream& aStream);

    static constexpr int32_t MaxRows = 65536;
    static constexpr int32_t MaxColumns = 256;

private:
    void CloseRowBlock();
    void WriteShape(const TppXLSDrawingShape& aShape);
    TppMsoAnchor Anchor(const TppXLSDrawingShape& aShape) const;
    int32_t RowHeight(int32_t aRow) const;
    int32_t ColumnWidth(int32_t aColumn) const;

    TppXLSTempStream FRowStream;
    TppXLSTempStream FCellStream;
    TppXLSTempStream FDrawingStream;
    std::vector<int32_t> FDBCellIndex;
    std::vector<uint32_t> FIndex;
    int32_t FRowBlockStartIndex = -1;
    int64_t FRowBlockStartPos = 0;
    int64_t FRowBlockRow1EndPos = 0;
    // Heights of the rows written so far, for the shapes' anchors.
    std::vector<int32_t> FRowHeights;
};

class TppXLSWriter : public TppXLSWriterBase {
    VELMIRA_CLASS(TppXLSWriter, TppXLSWriterBase)
public:
    TppXLSWriter();
    ~TppXLSWriter() override;

    // Through a replacement of the file: EFCreateError or EWriteError naming
    // the file with the system's reason when it cannot be saved.
    void SaveToFile(const QString& aFileName) override;
    // The compound file is made in memory and written straight into the
    // stream: no file of its own.
    void SaveToStream(TStream& aStream) override;
    void WritePage(TppXLSPage* aExcelPage) override;
    void WriteRow(TppXLSRow* aRow) override;

private:
    void WriteWorkbook(TppStructuredStorage& aStorage);
    TppXLSWorkBookGlobalsWriter& GlobalsWriter();
    TppXLSWorksheetWriter& WorksheetWriter();

    std::unique_ptr<TppXLSWorkBookGlobalsWriter> FWorkbookGlobalsWriter;
    std::unique_ptr<TppXLSWorksheetWriter> FWorksheetWriter;
};
