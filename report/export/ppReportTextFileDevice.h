#pragma once
// "ReportTextFile" writes each page as a grid of characters, the way a line
// printer would print it: every text lands in the character cell its
// position falls in, so the file looks like the report. Lines, shapes and
// pictures are not written. The file is UTF-8.

#include "report/foundation/ppFileDevice.h"

#include <memory>

class TFont;

class TppReportTextFileDevice : public TppFileDevice {
    VELMIRA_CLASS(TppReportTextFileDevice, TppFileDevice)

public:
    explicit TppReportTextFileDevice(TComponent* aOwner);
    ~TppReportTextFileDevice() override;

    static QString DeviceName() { return QStringLiteral("ReportTextFile"); }
    QString DefaultExt() const override { return QStringLiteral("txt"); }
    QString DefaultExtFilter() const override { return QStringLiteral("Text files|*.TXT|All files|*.*"); }
    QString DeviceDescription(int32_t aLanguageIndex) const override;

    // Fixes the grid for every page whatever the fonts; a count below 1
    // counts as 1.
    void CharacterGrid(int32_t aCharsPerLine, int32_t aLinesPerPage);

    bool GetAutoCalcGrid() const { return FAutoCalcGrid; }
    void SetAutoCalcGrid(bool aValue) { FAutoCalcGrid = aValue; }
    bool GetCalculateOutputFontSize() const { return FCalculateOutputFontSize; }
    void SetCalculateOutputFontSize(bool aValue) { FCalculateOutputFontSize = aValue; }
    int32_t GetCharsPerLine() const { return FCharsPerLine; }
    int32_t GetLinesPerPage() const { return FLinesPerPage; }
    int32_t GetOutputFontSize() const { return FOutputFontSize; }
    // A size of one's own also stops the size being calculated.
    void SetOutputFontSize(int32_t aValue);

protected:
    void SavePageToFile(TppPage* aPage) override;

private:
    // The Courier New size whose "0" is nearest that of the report font.
    int32_t CalcOutputFontSize(TFont* aReportFont);
    void WriteLine(QString aLine, bool aLastPage);

    bool FAutoCalcGrid = true;
    bool FCalculateOutputFontSize = true;
    int32_t FCharsPerLine = 80;
    int32_t FLinesPerPage = 66;
    int32_t FOutputFontSize = 12;
    int32_t FLineNo = 0;
    std::unique_ptr<TppPrinter> FPrinter;
};

void RegisterReportTextFileDevices();
