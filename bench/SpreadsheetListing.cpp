/*
 * Turns plain listing pages into typed rows and runs an export job over them. TypeListing rewrites
 * the draw commands in place, giving each text a band, a component number and a value; Export then
 * hands the pages in order to the device class that ExportSpreadsheetListing picks from the enum.
 * The caller keeps the pages and may export them again.
 */
#include "bench/SpreadsheetListing.h"

#include "report/export/ExportClasses.h"
#include "report/export/ppXLSDevice.h"
#include "report/export/ppXlsxDevice.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppOutputSettings.h"
#include "tests/report/pdf/ListingPages.h"

namespace {

void TypeListing(const std::vector<std::unique_ptr<TppPage>>& aPages)
{
    // Kept outside the page loop so that row numbers run on: after 32 items on the first page, the
    // second starts at 33.
    int32_t item = 0;
    for (const auto& page : aPages) {
        // Gathered first because the footer is known only as the last text, which needs the page's
        // full count.
        std::vector<TppDrawText*> texts;
        for (int32_t i = 0; i < page->GetDrawCommandCount(); ++i)
            if (auto* text = dynamic_cast<TppDrawText*>(page->GetDrawCommandForIndex(i)))
                texts.push_back(text);
        for (size_t i = 0; i < texts.size(); ++i) {
            TppDrawText& text = *texts[i];
            text.SetBandSaveNo(1);
            // Position alone decides the band. Text 8 is component 0 of the page's first item,
            // text 18 component 0 of the next.
            text.SetBandType(i < 8 ? btHeader : i + 1 == texts.size() ? btFooter : btDetail);
            text.SetComponentSaveNo(static_cast<int32_t>(i < 8 ? i : (i - 8) % 10));
            text.SetDataType(dtString);
            text.SetValue(text.GetText());
            if (text.GetBandType() != btDetail)
                continue;
            if (text.GetComponentSaveNo() == 0)
                ++item;
            text.SetRowSaveNo(item);
            switch (text.GetComponentSaveNo()) {
            case 0:
            case 4:
                text.SetDataType(dtInteger);
                text.SetValue(text.GetText().toInt());
                break;
            case 6:
            case 7:
                text.SetDataType(dtCurrency);
                text.SetDisplayFormat(QStringLiteral("#,0.00"));
                text.SetValue(Currency(text.GetText().toDouble()));
                break;
            default:
                break;
            }
        }
    }
}

template <class TDevice>
void Export(const std::vector<std::unique_ptr<TppPage>>& aPages, const QString& aFileName, bool aCacheToFile)
{
    // Declared before the device, which is given its address, so it is destroyed after it.
    TppXLSSettings settings;
    settings.SetCacheToFile(aCacheToFile);
    TDevice device(nullptr);
    device.SetXLSSettings(&settings);
    device.SetFileName(aFileName);
    device.StartJob();
    for (const auto& page : aPages)
        device.ReceivePage(page.get());
    device.EndJob();
}

} // namespace

std::vector<std::unique_ptr<TppPage>> SpreadsheetListingPages(int32_t aItems)
{
    std::vector<std::unique_ptr<TppPage>> pages = ListingPages(aItems);
    TypeListing(pages);
    return pages;
}

void ExportSpreadsheetListing(TSpreadsheetDevice aDevice, const std::vector<std::unique_ptr<TppPage>>& aPages,
                              const QString& aFileName, bool aCacheToFile)
{
    RegisterExportClasses();
    switch (aDevice) {
    case TSpreadsheetDevice::XlsData:
        return Export<TppXLSDataDevice>(aPages, aFileName, aCacheToFile);
    case TSpreadsheetDevice::XlsReport:
        return Export<TppXLSReportDevice>(aPages, aFileName, aCacheToFile);
    case TSpreadsheetDevice::XlsxData:
        return Export<TppXlsxDataDevice>(aPages, aFileName, aCacheToFile);
    case TSpreadsheetDevice::XlsxReport:
        return Export<TppXlsxReportDevice>(aPages, aFileName, aCacheToFile);
    }
}
