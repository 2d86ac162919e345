#pragma once
// The zipped XML spreadsheet devices, "XlsxData" and "XlsxReport": the
// spreadsheet devices with another writer. They build the same workbook
// model page by page, so the .xls and .xlsx of one report hold the same
// cells, values and formats; TppXlsxWriter writes it as a package of XML
// parts in a zip archive.

#include "report/export/ppXLSDevice.h"
#include "report/export/ppXLSWorkbook.h"

#include <memory>

class TppSmlDrawing;
class TppSmlWorksheet;
class TppXlsxPackage;

class TppXlsxWriter : public TppXLSWriterBase {
    VELMIRA_CLASS(TppXlsxWriter, TppXLSWriterBase)
public:
    TppXlsxWriter();
    ~TppXlsxWriter() override;

    // Both complete the workbook first. A job that wrote no row still gets
    // its worksheet.
    void SaveToFile(const QString& aFileName) override;
    void SaveToStream(TStream& aStream) override;
    void WritePage(TppXLSPage* aExcelPage) override;
    // The worksheet is made at the first row, under the sheet name of that
    // moment. Raises EPrintError for a row or column past the format's
    // 1,048,576 rows and 16,384 columns.
    void WriteRow(TppXLSRow* aRow) override;

    TppXlsxPackage* GetXlsxPackage() const { return FXlsxPackage.get(); }

    static constexpr int32_t MaxRows = 1048576;
    static constexpr int32_t MaxColumns = 16384;

private:
    TppSmlWorksheet& Worksheet();
    void CompleteWorkbook();

    std::unique_ptr<TppXlsxPackage> FXlsxPackage;
    TppSmlWorksheet* FWorksheet = nullptr;
    TppSmlDrawing* FDrawing = nullptr;
};

class TppXlsxDataDevice : public TppXLSDataDevice {
    VELMIRA_CLASS(TppXlsxDataDevice, TppXLSDataDevice)
public:
    explicit TppXlsxDataDevice(TComponent* aOwner);

    static QString DeviceName() { return QStringLiteral("XlsxData"); }
    QString DefaultExt() const override { return QStringLiteral("xlsx"); }
    QString DefaultExtFilter() const override { return QStringLiteral("Xlsx |*.xlsx"); }
    QString DeviceDescription(int32_t aLanguageIndex) const override;

protected:
    std::unique_ptr<TppXLSWriterBase> CreateXLSWriter() override;
};

class TppXlsxReportDevice : public TppXLSReportDevice {
    VELMIRA_CLASS(TppXlsxReportDevice, TppXLSReportDevice)
public:
    explicit TppXlsxReportDevice(TComponent* aOwner);

    static QString DeviceName() { return QStringLiteral("XlsxReport"); }
    QString DefaultExt() const override { return QStringLiteral("xlsx"); }
    QString DefaultExtFilter() const override { return QStringLiteral("Xlsx |*.xlsx"); }
    QString DeviceDescription(int32_t aLanguageIndex) const override;

protected:
    std::unique_ptr<TppXLSWriterBase> CreateXLSWriter() override;
};

// Both devices in the device registry; safe to call again.
void RegisterXlsxDevices();
