/*
 * Turns the workbook model that the spreadsheet devices fill into a package of XML parts. Rows and
 * shapes go into one worksheet as the pages arrive, while styles, shared strings, column widths,
 * merged cells and page setup are taken from the workbook info at save time, so a save has to
 * follow the last page. The two devices differ from their base classes here in the writer they
 * create and in their description.
 */
#include "report/export/ppXlsxDevice.h"

#include "report/export/ppOmlPackage.h"
#include "report/export/ppSmlStyles.h"
#include "report/export/ppSmlWorksheet.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppTypes.h"

#include <mutex>

VELMIRA_CLASS_INFO(TppXlsxWriter, table)
{
    Q_UNUSED(table);
}
VELMIRA_CLASS_INFO(TppXlsxDataDevice, table)
{
    Q_UNUSED(table);
}
VELMIRA_CLASS_INFO(TppXlsxReportDevice, table)
{
    Q_UNUSED(table);
}

// ----------------------------------------------------------------- writer

TppXlsxWriter::TppXlsxWriter() : FXlsxPackage(std::make_unique<TppXlsxPackage>()) {}

// Defaulted here because the header only declares TppXlsxPackage, and the unique_ptr needs the
// whole type to delete it.
TppXlsxWriter::~TppXlsxWriter() = default;

TppSmlWorksheet& TppXlsxWriter::Worksheet()
{
    if (!FWorksheet)
        FWorksheet =
            FXlsxPackage->GetWorkbook()->AddWorkSheet(GetWorkbookInfo()->GetWorksheetInfo()->GetName());
    return *FWorksheet;
}

void TppXlsxWriter::WriteRow(TppXLSRow* aRow)
{
    // Indexes count from 0: row 1048575 is the last one accepted, and 1048576 is reported to the
    // user as row 1048577. Both checks come before Worksheet(), so a refused first row creates no
    // sheet.
    if (aRow->RowIndex >= MaxRows)
        throw EPrintError(
            QStringLiteral("A planilha passa do limite de %1 linhas do formato XLSX (linha %2).")
                .arg(MaxRows)
                .arg(aRow->RowIndex + 1));
    if (aRow->ColIndexLast() >= MaxColumns)
        throw EPrintError(
            QStringLiteral("A planilha passa do limite de %1 colunas do formato XLSX (coluna %2).")
                .arg(MaxColumns)
                .arg(aRow->ColIndexLast() + 1));
    // The row is given the same string table that CompleteWorkbook later passes to the shared
    // strings part; the two calls must keep using one table.
    Worksheet().AddRow(*aRow, *GetWorkbookInfo()->GetStringTable());
}

void TppXlsxWriter::WritePage(TppXLSPage* aExcelPage)
{
    const TppXLSRowCollection& rows = *aExcelPage->GetRows();
    for (int32_t i = 0; i < rows.GetCount(); ++i)
        WriteRow(rows.GetRows(i));
    // The drawing is asked for at the first page with shapes and then kept, so later pages add to
    // the same one and a job without shapes never requests it.
    const TppXLSDrawingShapeCollection& shapes = *aExcelPage->GetShapes();
    if (shapes.GetCount() > 0 && !FDrawing)
        FDrawing = Worksheet().GetDrawing();
    for (int32_t i = 0; i < shapes.GetCount(); ++i)
        FDrawing->AddShape(*shapes.GetItems(i));
}

void TppXlsxWriter::CompleteWorkbook()
{
    TppXLSWorkbookInfo& workbook = *GetWorkbookInfo();
    TppSmlWorkbook& parts = *FXlsxPackage->GetWorkbook();
    const TppDocSummaryInfo& summary = *workbook.GetDocSummaryInfo();
    FXlsxPackage->SetTime(summary.Created);
    FXlsxPackage->GetDocPropsApp()->AddDocInfo(summary);
    FXlsxPackage->GetDocPropsCore()->AddDocInfo(summary);
    TppXLSFormatStyles& styles = *workbook.GetFormatStyles();
    parts.GetStyles()->Add(styles);
    TppXLSWorksheetInfo& sheet = *workbook.GetWorksheetInfo();
    TppSmlWorksheet& worksheet = Worksheet();
    // The table is written only now because each WriteRow call hands it to the worksheet.
    parts.GetSharedStrings()->Add(*workbook.GetStringTable(), *styles.GetFonts());
    worksheet.AddDimension(0, 0, sheet.GetColCount(), sheet.GetRowCount());
    worksheet.AddDefRowHeight(sheet.GetDefaultRowHeight());
    const std::vector<int32_t>& widths = sheet.GetColWidths();
    // Neighbouring columns of equal width share one entry: widths 64, 64, 80 give AddCol(64, 0, 1)
    // and AddCol(80, 2, 2). The inner loop always advances at least once, since widths[first]
    // equals itself, and an empty list adds nothing.
    for (size_t first = 0, last = 0; first < widths.size(); first = last) {
        while (last < widths.size() && widths[last] == widths[first])
            ++last;
        worksheet.AddCol(widths[first], static_cast<int32_t>(first), static_cast<int32_t>(last - 1));
    }
    const TppXLSCellRangeCollection& merged = *sheet.GetMergedCells();
    for (int32_t i = 0; i < merged.GetCount(); ++i) {
        const TppXLSCellRange& range = *merged.GetItems(i);
        // Column comes before row in both corners, as in AddDimension.
        worksheet.AddMergeCell(range.ColIndexFirst, range.RowIndexFirst, range.ColIndexLast,
                               range.RowIndexLast);
    }
    worksheet.AddPageSetup(*sheet.GetPrinterSetup());
}

void TppXlsxWriter::SaveToFile(const QString& aFileName)
{
    CompleteWorkbook();
    FXlsxPackage->SaveToFile(aFileName);
}

void TppXlsxWriter::SaveToStream(TStream& aStream)
{
    CompleteWorkbook();
    FXlsxPackage->SaveToStream(aStream);
}

// ---------------------------------------------------------------- devices

TppXlsxDataDevice::TppXlsxDataDevice(TComponent* aOwner) : TppXLSDataDevice(aOwner) {}

QString TppXlsxDataDevice::DeviceDescription(int32_t) const
{
    return QStringLiteral("Xlsx ") + ppLoadStr(71) + u' ' + ppLoadStr(1074);
}

std::unique_ptr<TppXLSWriterBase> TppXlsxDataDevice::CreateXLSWriter()
{
    return std::make_unique<TppXlsxWriter>();
}

TppXlsxReportDevice::TppXlsxReportDevice(TComponent* aOwner) : TppXLSReportDevice(aOwner) {}

QString TppXlsxReportDevice::DeviceDescription(int32_t) const
{
    return QStringLiteral("Xlsx ") + ppLoadStr(1076) + u' ' + ppLoadStr(1074);
}

std::unique_ptr<TppXLSWriterBase> TppXlsxReportDevice::CreateXLSWriter()
{
    return std::make_unique<TppXlsxWriter>();
}

void RegisterXlsxDevices()
{
    static std::once_flag once;
    // Concurrent callers wait for the first to finish; if a registration throws, the flag stays
    // unset and the next call tries again.
    std::call_once(once, [] {
        ppRegisterDeviceClass<TppXlsxDataDevice>();
        ppRegisterDeviceClass<TppXlsxReportDevice>();
    });
}
