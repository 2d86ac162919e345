#pragma once
// Settings a report producer owns and streams with the report: the preview's
// text search, background printing, the rich-text and spreadsheet writers'
// options; and the event a background print thread waits on.

#include "platform/core/Classes.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Threads.h"
#include "report/foundation/ppComm.h"
#include "report/foundation/ppTypes.h"

#include <QString>

#include <functional>
#include <memory>

// What the settings ask of a report producer: its switch that opens a file
// after export. The producer implements it; the settings follow it while
// their Report is such a producer.
class IppOpenFileSwitch {
public:
    virtual ~IppOpenFileSwitch();
    virtual bool GetOpenFile() const = 0;
    virtual void SetOpenFile(bool aValue) = 0;
};

// The producer's switch when aReport has one, else the stored value.
bool ppGetOpenFile(const TObject* aReport, bool aStored);
// Stores the value and, when aReport has a switch, sets that too.
void ppSetOpenFile(TObject* aReport, bool& aStored, bool aValue);
// A Boolean of older streams passed to a setter, never written.
void ppDefineLegacyBoolean(TFiler* aFiler, const char* aName, std::function<void(bool)> aSetter);

class TppTextSearchSettings : public TPersistent {
    VELMIRA_CLASS(TppTextSearchSettings, TPersistent)

public:
    TppTextSearchSettings();
    ~TppTextSearchSettings() override;

    void Assign(TPersistent* aSource) override;
    // The default search text in the current language again.
    void LanguageChanged();

    bool GetCaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool aValue) { FCaseSensitive = aValue; }
    const QString& GetDefaultString() const { return FDefaultString; }
    void SetDefaultString(const QString& aValue) { FDefaultString = aValue; }
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool aValue) { FEnabled = aValue; }
    bool GetSearchFromCurrentPage() const { return FSearchFromCurrentPage; }
    void SetSearchFromCurrentPage(bool aValue) { FSearchFromCurrentPage = aValue; }
    bool GetSearchWhenPreview() const { return FSearchWhenPreview; }
    // Searching as the preview opens shows the search panel.
    void SetSearchWhenPreview(bool aValue);
    bool GetShowAll() const { return FShowAll; }
    void SetShowAll(bool aValue) { FShowAll = aValue; }
    bool GetVisible() const { return FVisible; }
    // Only while enabled.
    void SetVisible(bool aValue);
    bool GetWholeWord() const { return FWholeWord; }
    void SetWholeWord(bool aValue) { FWholeWord = aValue; }
    // The settings' own listener; they alone free it.
    TppCommunicator& GetWalkieTalkie() const { return *FWalkieTalkie; }

private:
    bool FCaseSensitive = false;
    QString FDefaultString;
    bool FEnabled = true;
    bool FSearchFromCurrentPage = false;
    bool FSearchWhenPreview = false;
    bool FShowAll = false;
    bool FVisible = false;
    bool FWholeWord = false;
    const std::unique_ptr<TppCommunicator> FWalkieTalkie;
};

class TppBackgroundPrintSettings : public TPersistent {
    VELMIRA_CLASS(TppBackgroundPrintSettings, TPersistent)

public:
    TppBackgroundPrintSettings() = default;

    void Assign(TPersistent* aSource) override;

    bool GetActive() const { return FActive; }
    // Only while enabled.
    void SetActive(bool aValue);
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool aValue) { FEnabled = aValue; }

private:
    bool FActive = false;
    bool FEnabled = false;
};

class TppRTFSettings : public TPersistent {
    VELMIRA_CLASS(TppRTFSettings, TPersistent)

public:
    TppRTFSettings();
    ~TppRTFSettings() override;

    void Assign(TPersistent* aSource) override;
    // Older templates kept "OpenRTFFile"; it is read, never written.
    void DefineProperties(TFiler* aFiler) override;

    bool GetCacheToFile() const { return FCacheToFile; }
    void SetCacheToFile(bool aValue) { FCacheToFile = aValue; }
    bool GetMergeRichText() const { return FMergeRichText; }
    void SetMergeRichText(bool aValue) { FMergeRichText = aValue; }
    const TppExportComponents& GetExportComponents() const { return FExportComponents; }
    void SetExportComponents(const TppExportComponents& aValue) { FExportComponents = aValue; }
    TFont* GetDefaultFont() const { return FDefaultFont.get(); }
    void SetDefaultFont(TFont* aValue) { FDefaultFont->Assign(aValue); }
    bool GetUsePrecisionLines() const { return FUsePrecisionLines; }
    void SetUsePrecisionLines(bool aValue) { FUsePrecisionLines = aValue; }
    int32_t GetShiftThreshold() const { return FShiftThreshold; }
    void SetShiftThreshold(int32_t aValue) { FShiftThreshold = aValue; }
    bool GetUseTextBoxes() const { return FUseTextBoxes; }
    void SetUseTextBoxes(bool aValue) { FUseTextBoxes = aValue; }
    bool GetRichTextAsMemo() const { return FRichTextAsMemo; }
    void SetRichTextAsMemo(bool aValue) { FRichTextAsMemo = aValue; }
    TObject* GetReport() const { return FReport; }
    void SetReport(TObject* aValue) { FReport = aValue; }
    bool GetOpenRTFFile() const { return ppGetOpenFile(FReport, FOpenRTFFile); }
    void SetOpenRTFFile(bool aValue) { ppSetOpenFile(FReport, FOpenRTFFile, aValue); }

private:
    bool FCacheToFile = false;
    bool FMergeRichText = true;
    TppExportComponents FExportComponents;
    std::unique_ptr<TFont> FDefaultFont;
    bool FUsePrecisionLines = true;
    int32_t FShiftThreshold = 20;
    bool FUseTextBoxes = false;
    bool FRichTextAsMemo = false;
    TObject* FReport = nullptr;
    bool FOpenRTFFile = false;
};

class TppXLSSettings : public TPersistent {
    VELMIRA_CLASS(TppXLSSettings, TPersistent)

public:
    TppXLSSettings();

    void Assign(TPersistent* aSource) override;
    // Older templates kept "OpenXLSFile"; it is read, never written.
    void DefineProperties(TFiler* aFiler) override;

    const QString& GetAppName() const { return FAppName; }
    void SetAppName(const QString& aValue) { FAppName = aValue; }
    const QString& GetAuthor() const { return FAuthor; }
    void SetAuthor(const QString& aValue) { FAuthor = aValue; }
    bool GetMergeAdjacentCells() const { return FMergeAdjacentCells; }
    void SetMergeAdjacentCells(bool aValue) { FMergeAdjacentCells = aValue; }
    bool GetCacheToFile() const { return FCacheToFile; }
    void SetCacheToFile(bool aValue) { FCacheToFile = aValue; }
    const TppBandTypes& GetDefaultBands() const { return FDefaultBands; }
    void SetDefaultBands(const TppBandTypes& aValue) { FDefaultBands = aValue; }
    const TppExportComponents& GetExportComponents() const { return FExportComponents; }
    void SetExportComponents(const TppExportComponents& aValue) { FExportComponents = aValue; }
    bool GetExportFormattedStrings() const { return FExportFormattedStrings; }
    void SetExportFormattedStrings(bool aValue) { FExportFormattedStrings = aValue; }
    bool GetExportRTFAsBitmap() const { return FExportRTFAsBitmap; }
    void SetExportRTFAsBitmap(bool aValue) { FExportRTFAsBitmap = aValue; }
    bool GetIgnorePageHeight() const { return FIgnorePageHeight; }
    void SetIgnorePageHeight(bool aValue) { FIgnorePageHeight = aValue; }
    bool GetIncludeSingleFooter() const { return FIncludeSingleFooter; }
    void SetIncludeSingleFooter(bool aValue) { FIncludeSingleFooter = aValue; }
    bool GetIncludeSingleHeader() const { return FIncludeSingleHeader; }
    void SetIncludeSingleHeader(bool aValue) { FIncludeSingleHeader = aValue; }
    bool GetScaleToPageWidth() const { return FScaleToPageWidth; }
    void SetScaleToPageWidth(bool aValue) { FScaleToPageWidth = aValue; }
    const QString& GetSubject() const { return FSubject; }
    void SetSubject(const QString& aValue) { FSubject = aValue; }
    const QString& GetTitle() const { return FTitle; }
    void SetTitle(const QString& aValue) { FTitle = aValue; }
    TObject* GetReport() const { return FReport; }
    void SetReport(TObject* aValue) { FReport = aValue; }
    bool GetOpenXLSFile() const { return ppGetOpenFile(FReport, FOpenXLSFile); }
    void SetOpenXLSFile(bool aValue) { ppSetOpenFile(FReport, FOpenXLSFile, aValue); }
    bool GetPreserveLineBreaks() const { return FPreserveLineBreaks; }
    void SetPreserveLineBreaks(bool aValue) { FPreserveLineBreaks = aValue; }
    const QString& GetWorksheetName() const { return FWorksheetName; }
    void SetWorksheetName(const QString& aValue) { FWorksheetName = aValue; }

private:
    QString FAppName = QStringLiteral("Folioforge");
    QString FAuthor = QStringLiteral("Folioforge");
    bool FMergeAdjacentCells = true;
    bool FCacheToFile = false;
    TppBandTypes FDefaultBands{btDetail};
    TppExportComponents FExportComponents;
    bool FExportFormattedStrings = false;
    bool FExportRTFAsBitmap = false;
    bool FIgnorePageHeight = false;
    bool FIncludeSingleFooter = false;
    bool FIncludeSingleHeader = false;
    bool FScaleToPageWidth = false;
    QString FSubject = QStringLiteral("Report");
    QString FTitle = QStringLiteral("Report");
    TObject* FReport = nullptr;
    bool FOpenXLSFile = false;
    bool FPreserveLineBreaks = false;
    QString FWorksheetName = QStringLiteral("Report");
};

// The event a background print thread waits on for its generator: resets
// itself after releasing one waiter, starts unsignalled. It belongs to this
// process alone, so no other program can release our waits.
class TppThreadSync : public TEvent {
public:
    TppThreadSync() : TEvent(false, false) {}
};

// All eight kinds of components.
TppExportComponents ppAllExportComponents();

// Registers the settings classes for streaming; safe to call again.
void ppRegisterOutputSettingsClasses();
