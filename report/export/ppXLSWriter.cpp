/*
 * Turns rows and shapes into BIFF8 records and packs them as one stream of a compound file. The
 * worksheet writer gathers row, cell and drawing records in three temporary streams, and cells
 * move into the row stream when their block closes. On saving, the globals go first and the
 * worksheet is appended to the same stream, so the shared tables must already be filled by the
 * rows. Offsets unknown at the time of writing are put in as placeholders and overwritten later.
 * Rows must come before the shapes that lie on them, because anchors are computed from the row
 * heights recorded so far.
 */
#include "report/export/ppXLSWriter.h"

#include "platform/core/TypInfo.h"
#include "platform/rtl/Files.h"
#include "report/export/ppStructuredStorage.h"
#include "report/foundation/ppPrinterSetup.h"

VELMIRA_CLASS_INFO(TppXLSWorkbookWriterBase, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSWorkBookGlobalsWriter, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSWorksheetWriter, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSWriter, table) { Q_UNUSED(table); }

// ------------------------------------------------------------ temp stream

TppXLSTempStream::TppXLSTempStream(bool aCacheToFile)
{
    // A memory stream has no file to hold: FFileHold stays null and the destructor skips the
    // removal.
    if (!aCacheToFile) {
        FStream = std::make_unique<TMemoryStream>();
        return;
    }
    // A prefix of its own: other programs' "tmp" files in the folder are no
    // leftovers of ours to sweep.
    FFileHold = std::make_unique<THeldTempFile>(GetTempPath(), QStringLiteral("xls"));
    try {
        FStream = FFileHold->Open();
    } catch (...) {
        // An object whose constructor throws gets no destructor call, so the file has to be
        // removed here before the exception goes on.
        FFileHold->Remove();
        throw;
    }
}

TppXLSTempStream::~TppXLSTempStream()
{
    // The stream is released before its file is removed, since Windows usually refuses to delete a
    // file that is still open.
    FStream.reset();
    if (FFileHold)
        FFileHold->Remove();
}

void TppXLSTempStream::Clear()
{
    FStream->SetSize(0);
    FStream->SetPosition(0);
}

void TppXLSTempStream::CopyTo(TStream& aDestination)
{
    const int64_t size = FStream->GetSize();
    if (size > 0) {
        FStream->SetPosition(0);
        aDestination.CopyFrom(*FStream, size);
    }
    // Copying moves the position. It must return to the end, because later records are appended
    // there and Position() doubles as the length.
    FStream->Seek(0, soEnd);
}

// ---------------------------------------------------------------- globals

TppXLSWorkbookWriterBase::TppXLSWorkbookWriterBase(TppXLSWorkbookInfo* aWorkbook, bool aCacheToFile)
    : FCacheToFile(aCacheToFile), FWorkbookInfo(aWorkbook)
{
}

void TppXLSWorkBookGlobalsWriter::Write(TStream& aStream)
{
    TppXLSWorkbookInfo& workbook = *GetWorkbookInfo();
    TppXLSFormatStyles& styles = *workbook.GetFormatStyles();
    TppBifWriterBof::Write(aStream, TppBifWriterBof::WorkbookGlobals);
    TppBifWriterWindowSettings::Write(aStream);
    TppBifWriterDateMode::Write(aStream);
    TppBifWriterFontTable::Write(aStream, styles);
    TppBifWriterFormatTable::Write(aStream, styles);
    TppBifWriterXFTable::Write(aStream, styles);
    TppBifWriterStyleTable::Write(aStream);
    TppBifWriterPalette::Write(aStream, styles);
    // The result is the place of the sheet's offset, which is known only after the remaining
    // globals have been written.
    const int64_t sheetPosition = TppBifWriterSheetTable::Write(aStream, workbook.GetWorksheetInfo()->GetName());
    TppBifWriterCountry::Write(aStream, workbook.GetCountryInfo()->ccExcel,
                               workbook.GetCountryInfo()->ccRegionalSettings);
    TppBifWriterMsoDrawingGroup::Write(aStream, *workbook.GetDrawingGroupInfo());
    // The cell writer was handed this same table in WriteRow, so rows have to be written before
    // the globals.
    TppBifWriterSharedStringTable::Write(aStream, *workbook.GetStringTable());
    TppBifWriterEof::Write(aStream);
    // The worksheet follows at once: its position goes into BOUNDSHEET.
    const int64_t end = aStream.GetPosition();
    aStream.SetPosition(sheetPosition);
    aStream.WriteUInt32(static_cast<uint32_t>(end));
    // Without this the worksheet, written from the current position on, would overwrite the
    // globals.
    aStream.SetPosition(end);
}

// -------------------------------------------------------------- worksheet

TppXLSWorksheetWriter::TppXLSWorksheetWriter(TppXLSWorkbookInfo* aWorkbook, bool aCacheToFile)
    : TppXLSWorkbookWriterBase(aWorkbook, aCacheToFile), FRowStream(aCacheToFile), FCellStream(aCacheToFile),
      FDrawingStream(aCacheToFile)
{
}

TppXLSWorksheetWriter::~TppXLSWorksheetWriter() = default;

// Splits a row in two: its row record goes to FRowStream, its cells wait in FCellStream until the
// block closes. Rows are expected in ascending order, as nothing here sorts them and only a higher
// index closes a block. An empty row leaves neither a record nor a height and starts no block.
void TppXLSWorksheetWriter::WriteRow(TppXLSRow* aRow)
{
    if (aRow->GetCount() == 0)
        return;
    // Both limits are checked before anything is written, so a refused row leaves the streams
    // unchanged. Indexes count from 0 and the messages from 1: index 65535 is the last one
    // accepted, and 65536 is reported as row 65537.
    if (aRow->RowIndex >= MaxRows)
        throw EPrintError(QStringLiteral("A planilha passa do limite de %1 linhas do formato XLS (linha %2).")
                              .arg(MaxRows)
                              .arg(aRow->RowIndex + 1));
    if (aRow->ColIndexLast() >= MaxColumns)
        throw EPrintError(QStringLiteral("A planilha passa do limite de %1 colunas do formato XLS (coluna %2).")
                              .arg(MaxColumns)
                              .arg(aRow->ColIndexLast() + 1));
    // A block holds 32 consecutive row indexes; a row past them closes it.
    if (FRowBlockStartIndex >= 0 && aRow->RowIndex > FRowBlockStartIndex + 31)
        CloseRowBlock();
    // A start index of -1 means that no block is open. A block opened at row 5 takes rows up to
    // 36; row 36 closes it at once, and row 40 would close it before being written.
    const bool first = FRowBlockStartIndex < 0;
    if (first) {
        FRowBlockStartIndex = aRow->RowIndex;
        FRowBlockStartPos = FRowStream.Position();
    }
    TppBifWriterRow::Write(FRowStream.Stream(), *aRow);
    // The end of the first row record is kept because the block's first cell offset is counted
    // from there.
    if (first)
        FRowBlockRow1EndPos = FRowStream.Position();
    const int64_t cellsStart = FCellStream.Position();
    TppStringTable& strings = *GetWorkbookInfo()->GetStringTable();
    for (int32_t i = 0; i < aRow->GetCount(); ++i)
        TppBifWriterCell::Write(FCellStream.Stream(), *aRow->GetCells(i), strings);
    // For now this is the byte size of the row's cells; CloseRowBlock turns the sizes into
    // offsets.
    FDBCellIndex.push_back(static_cast<int32_t>(FCellStream.Position() - cellsStart));
    // Skipped rows get the default height. After row 0, row 4 grows the list to five entries, of
    // which 1 to 3 hold the default.
    if (static_cast<size_t>(aRow->RowIndex) >= FRowHeights.size())
        FRowHeights.resize(static_cast<size_t>(aRow->RowIndex) + 1, GetWorkbookInfo()->GetWorksheetInfo()->GetDefaultRowHeight());
    FRowHeights[static_cast<size_t>(aRow->RowIndex)] = aRow->Height;
    if (aRow->RowIndex == FRowBlockStartIndex + 31)
        CloseRowBlock();
}

// Appends the waiting cells behind the block's row records and ends the block with its DBCELL
// record. Without an open block it does nothing, so calling it again is harmless.
void TppXLSWorksheetWriter::CloseRowBlock()
{
    if (FRowBlockStartIndex < 0)
        return;
    const int64_t cellsStart = FRowStream.Position();
    FCellStream.CopyTo(FRowStream.Stream());
    const int64_t dbCellPosition = FRowStream.Position();
    // Each entry is the distance from the previous row's first cell, and the first one is counted
    // from the end of the first row record. The last row's size has no successor and is dropped.
    // With three row records of 20 bytes and cell sizes 50, 60 and 20, the list becomes 40, 50,
    // 60.
    FDBCellIndex.insert(FDBCellIndex.begin(), static_cast<int32_t>(cellsStart - FRowBlockRow1EndPos));
    FDBCellIndex.pop_back();
    // This position counts from the start of FRowStream; Write adds the place where the rows land
    // in the workbook stream.
    FIndex.push_back(static_cast<uint32_t>(dbCellPosition));
    TppBifWriterDBCell::Write(FRowStream.Stream(), static_cast<uint32_t>(dbCellPosition - FRowBlockStartPos),
                              FDBCellIndex);
    FDBCellIndex.clear();
    FRowBlockStartIndex = -1;
    FCellStream.Clear();
}

void TppXLSWorksheetWriter::WritePage(TppXLSPage* aPage)
{
    // Rows go first, because Anchor clamps a shape to the rows written so far and scales by their
    // heights.
    for (int32_t i = 0; i < aPage->GetRows()->GetCount(); ++i)
        WriteRow(aPage->GetRows()->GetRows(i));
    for (int32_t i = 0; i < aPage->GetShapes()->GetCount(); ++i)
        WriteShape(*aPage->GetShapes()->GetItems(i));
}

// Unwritten rows and heights of zero or less give the default height, which keeps a zero height in
// the list from becoming a divisor in Anchor.
int32_t TppXLSWorksheetWriter::RowHeight(int32_t aRow) const
{
    const bool known = aRow >= 0 && static_cast<size_t>(aRow) < FRowHeights.size() && FRowHeights[size_t(aRow)] > 0;
    return known ? FRowHeights[size_t(aRow)] : GetWorkbookInfo()->GetWorksheetInfo()->GetDefaultRowHeight();
}

int32_t TppXLSWorksheetWriter::ColumnWidth(int32_t aColumn) const
{
    const TppXLSWorksheetInfo& sheet = *GetWorkbookInfo()->GetWorksheetInfo();
    const bool known = aColumn >= 0 && aColumn < sheet.GetColCount() && sheet.GetColWidths()[size_t(aColumn)] > 0;
    // The default is multiplied by 256 to bring it to the unit of the stored widths: a default of
    // 10 gives 2560.
    return known ? sheet.GetColWidths()[size_t(aColumn)] : sheet.GetDefaultColWidth() * 256;
}

// The model's offsets (twips down, column units across) as fractions of
// their cell: 1/256 of the row's height, 1/1024 of the column's width.
TppMsoAnchor TppXLSWorksheetWriter::Anchor(const TppXLSDrawingShape& aShape) const
{
    // A shape reaching below the last recorded row is pulled up to it; with no rows at all, row 0
    // is used.
    const int32_t lastRow = std::max<int32_t>(static_cast<int32_t>(FRowHeights.size()) - 1, 0);
    const auto row = [&](int32_t aRow) { return std::clamp(aRow, 0, std::max(lastRow, 0)); };
    const auto col = [](int32_t aCol) { return std::clamp(aCol, 0, MaxColumns - 1); };
    // An offset of 640 in a column 2560 wide gives 640 * 1024 / 2560 = 256. The product is 64-bit
    // because a large offset would overflow 32 bits, and an offset of the full width is cut from
    // 1024 to 1023.
    const auto dx = [&](int32_t aColumn, int32_t aOffset) {
        return static_cast<uint16_t>(std::clamp<int64_t>(int64_t(aOffset) * 1024 / ColumnWidth(aColumn), 0, 1023));
    };
    // An offset of 150 in a row 300 high gives 150 * 256 / 300 = 128.
    const auto dy = [&](int32_t aRow, int32_t aOffset) {
        return static_cast<uint16_t>(std::clamp<int64_t>(int64_t(aOffset) * 256 / RowHeight(aRow), 0, 255));
    };
    TppMsoAnchor anchor;
    anchor.Col1 = static_cast<uint16_t>(col(aShape.Col1));
    anchor.Dx1 = dx(anchor.Col1, aShape.Dx1);
    anchor.Row1 = static_cast<uint16_t>(row(aShape.Row1));
    anchor.Dy1 = dy(anchor.Row1, aShape.Dy1);
    anchor.Col2 = static_cast<uint16_t>(col(aShape.Col2));
    anchor.Dx2 = dx(anchor.Col2, aShape.Dx2);
    anchor.Row2 = static_cast<uint16_t>(row(aShape.Row2));
    anchor.Dy2 = dy(anchor.Row2, aShape.Dy2);
    return anchor;
}

// The first shape also writes the head of the drawing container, and later ones add only
// themselves. Each shape's drawing record is followed directly by its object record.
void TppXLSWorksheetWriter::WriteShape(const TppXLSDrawingShape& aShape)
{
    if (aShape.ShapeId == 0)
        return;  // a picture without graphic was never numbered
    TppXLSDrawingContainerInfo& container = *GetWorkbookInfo()->GetWorksheetInfo()->GetDrawingContainerInfo();
    TStream& stream = FDrawingStream.Stream();
    const int64_t before = FDrawingStream.Position();
    const bool first = before == 0;
    if (first)
        TppBifWriterMsoDrawing::WriteContainer(stream, container, aShape, Anchor(aShape));
    else
        TppBifWriterMsoDrawing::WriteShape(stream, aShape, Anchor(aShape));
    // Taken before the object record is written, so only drawing data counts. A first shape that
    // adds 200 bytes raises the size by 188, a later one by 196.
    container.StreamedSize += static_cast<int32_t>(FDrawingStream.Position() - before) - (first ? 12 : 4);
    // Whatever is not an image, a line or an oval is written as a rectangle.
    if (dynamic_cast<const TppXLSDrawingImage*>(&aShape))
        TppBifWriterObjPicture::Write(stream, aShape);
    else if (dynamic_cast<const TppXLSDrawingLine*>(&aShape))
        TppBifWriterObjLine::Write(stream, aShape);
    else if (dynamic_cast<const TppXLSDrawingOval*>(&aShape))
        TppBifWriterObjOval::Write(stream, aShape);
    else
        TppBifWriterObjRectangle::Write(stream, aShape);
}

void TppXLSWorksheetWriter::Write(TStream& aStream)
{
    // The last block usually holds fewer than 32 rows and is still open at this point.
    CloseRowBlock();
    TppXLSWorksheetInfo& sheet = *GetWorkbookInfo()->GetWorksheetInfo();
    if (FDrawingStream.Position() > 0) {
        // The drawing's head again, now with its final sizes and counts.
        FDrawingStream.Stream().SetPosition(4);
        // This overwrites the head in place, so it must take up as many bytes as it did with the
        // first shape.
        TppBifWriterMsoDrawing::WriteContainer(FDrawingStream.Stream(), *sheet.GetDrawingContainerInfo());
        FDrawingStream.Stream().Seek(0, soEnd);
    }
    TppBifWriterBof::Write(aStream, TppBifWriterBof::Worksheet);
    const int64_t indexPosition = aStream.GetPosition();
    // The index is written twice. The first pass, with zeros, reserves the space, and the second
    // must have the same number of entries to fit exactly over it.
    std::vector<uint32_t> dbCells(FIndex.size(), 0);
    TppBifWriterIndex::Write(aStream, sheet.GetRowCount(), 0, dbCells);
    const TppPageDef& page = *sheet.GetPrinterSetup()->GetPageDef();
    TppBifWriterMargins::Write(aStream, page.GetmmMarginLeft(), page.GetmmMarginRight(), page.GetmmMarginTop(),
                               page.GetmmMarginBottom());
    TppPrinterSetup& setup = *sheet.GetPrinterSetup();
    TppBifWriterPageSetup::Write(aStream, setup.GetPaperSize(), setup.GetOrientation() == poPortrait,
                                 setup.GetCopies());
    TppBifWriterDefaultRowHeight::Write(aStream, sheet.GetDefaultRowHeight());
    const int64_t defColWidthPosition = aStream.GetPosition();
    TppBifWriterDefColWidth::Write(aStream, sheet.GetDefaultColWidth());
    TppBifWriterColInfo::Write(aStream, sheet);
    TppBifWriterDimension::Write(aStream, sheet.GetRowCount(), sheet.GetColCount());
    const int64_t rowsPosition = aStream.GetPosition();
    FRowStream.CopyTo(aStream);
    if (sheet.GetMergedCells()->GetCount() > 0)
        TppBifWriterMergedCells::Write(aStream, *sheet.GetMergedCells());
    for (int32_t i = 0; i < sheet.GetHyperLinks()->GetCount(); ++i)
        TppBifWriterHypeLinks::Write(aStream, *sheet.GetHyperLinks()->GetItems(i));
    FDrawingStream.CopyTo(aStream);
    TppBifWriterWorksheetViewSettings::Write(aStream);
    TppBifWriterEof::Write(aStream);

    const int64_t end = aStream.GetPosition();
    // If the rows start at 5000 and a block's DBCELL lies at 190 in FRowStream, its entry becomes
    // 5190.
    for (size_t i = 0; i < FIndex.size(); ++i)
        dbCells[i] = static_cast<uint32_t>(rowsPosition + FIndex[i]);
    aStream.SetPosition(indexPosition);
    TppBifWriterIndex::Write(aStream, sheet.GetRowCount(), static_cast<uint32_t>(defColWidthPosition), dbCells);
    aStream.SetPosition(end);
}

// ----------------------------------------------------------------- writer

TppXLSWriter::TppXLSWriter() = default;

TppXLSWriter::~TppXLSWriter() = default;

TppXLSWorkBookGlobalsWriter& TppXLSWriter::GlobalsWriter()
{
    if (!FWorkbookGlobalsWriter)
        FWorkbookGlobalsWriter = std::make_unique<TppXLSWorkBookGlobalsWriter>(GetWorkbookInfo(), GetCacheToFile());
    return *FWorkbookGlobalsWriter;
}

// Created on first use with the workbook info and cache setting of that moment, so a later change
// of the setting does not reach it. Saving without any rows creates it too and gives an empty
// sheet.
TppXLSWorksheetWriter& TppXLSWriter::WorksheetWriter()
{
    if (!FWorksheetWriter)
        FWorksheetWriter = std::make_unique<TppXLSWorksheetWriter>(GetWorkbookInfo(), GetCacheToFile());
    return *FWorksheetWriter;
}

void TppXLSWriter::WritePage(TppXLSPage* aExcelPage) { WorksheetWriter().WritePage(aExcelPage); }

void TppXLSWriter::WriteRow(TppXLSRow* aRow) { WorksheetWriter().WriteRow(aRow); }

void TppXLSWriter::WriteWorkbook(TppStructuredStorage& aStorage)
{
    // The stream object ends with this method, before SaveToStream has the storage written out.
    TppStructuredStorageStream stream(QStringLiteral("Workbook"), &aStorage, 1, true);
    GlobalsWriter().Write(stream);
    WorksheetWriter().Write(stream);
}

void TppXLSWriter::SaveToFile(const QString& aFileName)
{
    // The workbook replaces the file only once it is whole on disk: a
    // failure part way leaves the earlier file as it was and nothing beside
    // it.
    TFileReplacement file(aFileName);
    SaveToStream(file);
    file.Commit();
}

void TppXLSWriter::SaveToStream(TStream& aStream)
{
    TppStructuredStorage storage;
    // The workbook is complete in the storage before the first byte goes to aStream, so a failure
    // while building it leaves aStream untouched.
    WriteWorkbook(storage);
    storage.SaveToStream(aStream);
}
