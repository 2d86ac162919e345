/*
 * Runs a spreadsheet export as a file job: the job start creates a writer with its workbook, each
 * page is turned into rows or a laid-out page and passed to that writer, and the job end saves the
 * workbook to the output stream. The base class owns the writer and keeps a plain pointer to the
 * workbook inside it, so the two are set and cleared together. The data and report devices each
 * add a builder working on that same workbook, which is why they create it after the base has
 * started the workbook. A page that arrives while there is no writer is ignored.
 */
#include "report/export/ppXLSDevice.h"

#include "platform/rtl/StringList.h"
#include "report/export/ppXLSReportBuilder.h"
#include "report/export/ppXLSRowBuilder.h"
#include "report/export/ppXLSWriter.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppResourceManager.h"

#include <mutex>

VELMIRA_CLASS_INFO(TppXLSDeviceBase, table)
{
    table.Property("XLSSettings", &TppXLSDeviceBase::GetXLSSettings, &TppXLSDeviceBase::SetXLSSettings);
}
VELMIRA_CLASS_INFO(TppXLSDataDevice, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSReportDevice, table) { Q_UNUSED(table); }

// ------------------------------------------------------------------- base

TppXLSDeviceBase::TppXLSDeviceBase(TComponent* aOwner)
    : TppFileDevice(aOwner), FXLSSettings(std::make_unique<TppXLSSettings>())
{
}

TppXLSDeviceBase::~TppXLSDeviceBase() = default;

void TppXLSDeviceBase::SetXLSSettings(TppXLSSettings* aValue)
{
    FXLSSettings->Assign(aValue);
    SetDefaultBands(FXLSSettings->GetDefaultBands());
}

// Either switch is enough: the device's own or the one in the spreadsheet settings.
bool TppXLSDeviceBase::GetOpenFile() const
{
    return TppFileDevice::GetOpenFile() || FXLSSettings->GetOpenXLSFile();
}

void TppXLSDeviceBase::StartJob()
{
    if (!GetStartPrintJob())
        return;
    TppFileDevice::StartJob();
    StartWorkbook();
}

void TppXLSDeviceBase::EndJob()
{
    if (!GetEndPrintJob())
        return;
    // This has to come before the base ends the job, because FinishWorkbook saves only while
    // GetOutputStream still returns a stream.
    FinishWorkbook();
    TppFileDevice::EndJob();
}

// The order is the reverse of EndJob: the base cancels first, then FinishWorkbook releases the
// writer and saves only if a stream is still there.
void TppXLSDeviceBase::CancelJob()
{
    TppFileDevice::CancelJob();
    FinishWorkbook();
}

std::unique_ptr<TppXLSWriterBase> TppXLSDeviceBase::CreateXLSWriter()
{
    return std::make_unique<TppXLSWriter>();
}

void TppXLSDeviceBase::StartWorkbook()
{
    FXLSWriter = CreateXLSWriter();
    FXLSWriter->SetCacheToFile(FXLSSettings->GetCacheToFile());
    // A borrowed pointer into the writer; it must be cleared whenever FXLSWriter is released.
    FWorkbookInfo = FXLSWriter->GetWorkbookInfo();
    FWorkbookInfo->GetWorksheetInfo()->SetName(FXLSSettings->GetWorksheetName());
    FFirstPage = true;
}

void TppXLSDeviceBase::FinishWorkbook()
{
    // Moving the writer into a local frees it on each way out, including an exception from
    // SaveToStream. The member is empty from here on, so a second call returns without saving
    // again.
    const std::unique_ptr<TppXLSWriterBase> writer = std::move(FXLSWriter);
    FWorkbookInfo = nullptr;
    if (!writer || !GetOutputStream())
        return;
    // The document properties are read from the settings at the end, so changes made during the
    // job still reach the file.
    TppDocSummaryInfo& summary = *writer->GetWorkbookInfo()->GetDocSummaryInfo();
    summary.AppName = FXLSSettings->GetAppName();
    summary.Author = FXLSSettings->GetAuthor();
    summary.Subject = FXLSSettings->GetSubject();
    summary.Title = FXLSSettings->GetTitle();
    summary.LastSaveBy = FXLSSettings->GetAuthor();
    writer->SaveToStream(*GetOutputStream());
}

void TppXLSDeviceBase::TakeFirstPageSetup(TppPage* aPage)
{
    if (!FFirstPage)
        return;
    FFirstPage = false;
    TppPrinterSetup* setup = FWorkbookInfo->GetWorksheetInfo()->GetPrinterSetup();
    setup->Assign(aPage->GetPrinterSetup());
    // Set after Assign, which would otherwise bring the page's own margin back.
    setup->SetMarginRight(0);
}

// ------------------------------------------------------------------- data

TppXLSDataDevice::TppXLSDataDevice(TComponent* aOwner) : TppXLSDeviceBase(aOwner) {}

TppXLSDataDevice::~TppXLSDataDevice() = default;

QString TppXLSDataDevice::DeviceDescription(int32_t) const
{
    return QStringLiteral("XLS ") + ppLoadStr(71) + u' ' + ppLoadStr(1074);
}

void TppXLSDataDevice::StartWorkbook()
{
    TppXLSDeviceBase::StartWorkbook();
    FXLSDataRowBuilder = std::make_unique<TppXLSDataRowBuilder>(GetXLSSettings(), FWorkbookInfo);
}

void TppXLSDataDevice::SavePageToFile(TppPage* aPage)
{
    if (!FXLSWriter)
        return;
    TakeFirstPageSetup(aPage);
    const std::unique_ptr<TppTextCommands> commands = GetTextCommands(
        aPage, GetXLSSettings()->GetIncludeSingleHeader(), GetXLSSettings()->GetIncludeSingleFooter());
    // A page without text commands adds no rows, but its printer setup may already have been taken
    // above.
    if (!commands)
        return;
    TStringList& list = *commands->List;
    ppXLSSortDrawCommands(list);
    const double widthScale = FWorkbookInfo->GetFormatStyles()->GetDefaultFontWidthScale();
    for (int32_t i = 0; i < list.GetCount(); ++i)
        ppXLSScaleDrawCommandVertices(static_cast<TppDrawCommand*>(list.GetObjects(i)), *aPage->GetPageDef(),
                                      widthScale, false);
    // The builder gets a pointer to the list, so the commands must be sorted and scaled by now and
    // must outlive the loop below.
    FXLSDataRowBuilder->Initialize(&list);
    // BuildRow returns null when the page has no more rows; each row is freed once it has been
    // written.
    while (const std::unique_ptr<TppXLSRow> row = FXLSDataRowBuilder->BuildRow())
        FXLSWriter->WriteRow(row.get());
}

void TppXLSDataDevice::FinishWorkbook()
{
    const std::unique_ptr<TppXLSDataRowBuilder> builder = std::move(FXLSDataRowBuilder);
    if (FWorkbookInfo && FWorkbookInfo->GetWorksheetInfo()->GetRowCount() == 0) {
        try {
            TppXLSWorksheetInfo& sheet = *FWorkbookInfo->GetWorksheetInfo();
            const std::unique_ptr<TppXLSRow> row = builder->AddBlankRow();
            if (sheet.GetColCount() == 0) {
                // The column count is set first so that there is a width at index 0 to fill in.
                sheet.SetColCount(1);
                sheet.GetColWidths()[0] = 1;
            }
            FXLSWriter->WriteRow(row.get());
        } catch (...) {
            // Dropping the writer here means that a later FinishWorkbook finds nothing to save;
            // the pointer goes first because it refers into the writer.
            FWorkbookInfo = nullptr;
            FXLSWriter.reset();
            throw;
        }
    }
    TppXLSDeviceBase::FinishWorkbook();
}

// ----------------------------------------------------------------- report

TppXLSReportDevice::TppXLSReportDevice(TComponent* aOwner) : TppXLSDeviceBase(aOwner) {}

TppXLSReportDevice::~TppXLSReportDevice() = default;

QString TppXLSReportDevice::DeviceDescription(int32_t) const
{
    return QStringLiteral("XLS ") + ppLoadStr(1076) + u' ' + ppLoadStr(1074);
}

void TppXLSReportDevice::StartWorkbook()
{
    TppXLSDeviceBase::StartWorkbook();
    FPageBuilder = std::make_unique<TppXLSReportPageBuilder>(GetXLSSettings(), FWorkbookInfo);
}

void TppXLSReportDevice::SavePageToFile(TppPage* aPage)
{
    if (!FXLSWriter)
        return;
    TakeFirstPageSetup(aPage);
    std::unique_ptr<TppXLSPage> page = FPageBuilder->BuildXLSPage(aPage);
    FXLSWriter->WritePage(page.get());
    // The written page goes back to the builder for reuse, so it must not be touched after this.
    FPageBuilder->ReusePage(std::move(page));
}

void TppXLSReportDevice::FinishWorkbook()
{
    FPageBuilder.reset();
    TppXLSDeviceBase::FinishWorkbook();
}

void RegisterXLSDevices()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ppRegisterDeviceClass<TppXLSDataDevice>();
        ppRegisterDeviceClass<TppXLSReportDevice>();
    });
}
