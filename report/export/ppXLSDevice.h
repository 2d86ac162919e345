#pragma once
// The spreadsheet devices: "XLSData" writes one worksheet row per data row
// of the report, "XLSReport" reproduces each page's layout as a grid of rows
// and columns with shapes for lines, rectangles, ovals and pictures. Both
// hand their rows or pages to a workbook writer during the job; the workbook
// is written to the output only when the job ends.

#include "report/foundation/ppFileDevice.h"

#include <memory>

class TppXLSDataRowBuilder;
class TppXLSReportPageBuilder;
class TppXLSSettings;
class TppXLSWorkbookInfo;
class TppXLSWriterBase;

class TppXLSDeviceBase : public TppFileDevice {
    VELMIRA_CLASS(TppXLSDeviceBase, TppFileDevice)

public:
    explicit TppXLSDeviceBase(TComponent* aOwner);
    ~TppXLSDeviceBase() override;

    QString DefaultExt() const override { return QStringLiteral("xls"); }
    QString DefaultExtFilter() const override { return QStringLiteral("XLS |*.xls"); }
    // Only when StartPrintJob: the file, then the workbook.
    void StartJob() override;
    // Only when EndPrintJob: the workbook is written, then the file closed.
    void EndJob() override;
    void CancelJob() override;
    bool GetOpenFile() const override;

    TppXLSSettings* GetXLSSettings() const { return FXLSSettings.get(); }
    // Copies the settings; their default bands become the device's.
    void SetXLSSettings(TppXLSSettings* aValue);
    // The job's workbook; none outside a job.
    TppXLSWorkbookInfo* GetWorkbookInfo() const { return FWorkbookInfo; }

protected:
    virtual std::unique_ptr<TppXLSWriterBase> CreateXLSWriter();
    // Saves the workbook while there is an output stream; the writer goes
    // whatever happens.
    virtual void FinishWorkbook();
    virtual void StartWorkbook();
    // The first page's printer setup becomes the worksheet's, with no right
    // margin; later pages leave it as it is. The page keeps its own setup.
    void TakeFirstPageSetup(TppPage* aPage);

    std::unique_ptr<TppXLSWriterBase> FXLSWriter;
    TppXLSWorkbookInfo* FWorkbookInfo = nullptr;

private:
    std::unique_ptr<TppXLSSettings> FXLSSettings;
    bool FFirstPage = false;
};

class TppXLSDataDevice : public TppXLSDeviceBase {
    VELMIRA_CLASS(TppXLSDataDevice, TppXLSDeviceBase)

public:
    explicit TppXLSDataDevice(TComponent* aOwner);
    ~TppXLSDataDevice() override;

    static QString DeviceName() { return QStringLiteral("XLSData"); }
    QString DeviceDescription(int32_t aLanguageIndex) const override;

protected:
    // The page's data texts become rows, one per band instance.
    void SavePageToFile(TppPage* aPage) override;
    // A worksheet without rows gets one blank cell in a column of width 1.
    void FinishWorkbook() override;
    void StartWorkbook() override;

private:
    std::unique_ptr<TppXLSDataRowBuilder> FXLSDataRowBuilder;
};

class TppXLSReportDevice : public TppXLSDeviceBase {
    VELMIRA_CLASS(TppXLSReportDevice, TppXLSDeviceBase)

public:
    explicit TppXLSReportDevice(TComponent* aOwner);
    ~TppXLSReportDevice() override;

    static QString DeviceName() { return QStringLiteral("XLSReport"); }
    QString DeviceDescription(int32_t aLanguageIndex) const override;

protected:
    void SavePageToFile(TppPage* aPage) override;
    void FinishWorkbook() override;
    void StartWorkbook() override;

private:
    std::unique_ptr<TppXLSReportPageBuilder> FPageBuilder;
};

// The spreadsheet devices in the device registry; safe to call again.
void RegisterXLSDevices();
