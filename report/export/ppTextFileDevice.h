#pragma once
// "TextFile" writes a report's data as delimited or fixed-length text: one
// line per printed band instance, one field per text. Which texts are
// written follows the save settings of bands and components, or the default
// bands when nothing is marked for saving. The file is UTF-8.

#include "report/foundation/ppFileDevice.h"

class TppDrawText;

class TppTextFileDevice : public TppFileDevice, public IppTextSaveHook {
    VELMIRA_CLASS(TppTextFileDevice, TppFileDevice)

public:
    explicit TppTextFileDevice(TComponent* aOwner);
    ~TppTextFileDevice() override;

    static QString DeviceName() { return QStringLiteral("TextFile"); }
    QString DefaultExt() const override { return QStringLiteral("txt"); }
    QString DefaultExtFilter() const override { return QStringLiteral("Text files|*.TXT|All files|*.*"); }
    QString DeviceDescription(int32_t aLanguageIndex) const override;

    // Only when StartPrintJob / EndPrintJob: the line state starts afresh.
    void StartJob() override;
    void EndJob() override;

    // The separator of the file type; none for fixed-length and custom files.
    virtual QString GetFieldDelimiter() const;
    // Also chooses the file type that goes with the separator.
    void SetFieldDelimiter(const QString& aValue);
    TppFileType GetTextFileType() const { return FTextFileType; }
    // Ignored while a job runs.
    void SetTextFileType(TppFileType aValue);
    const QString& GetQuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(const QString& aValue) { FQuoteChar = aValue; }
    bool GetQuoteAll() const { return FQuoteAll; }
    void SetQuoteAll(bool aValue) { FQuoteAll = aValue; }
    bool GetIncludeSingleHeader() const { return FIncludeSingleHeader; }
    void SetIncludeSingleHeader(bool aValue) { FIncludeSingleHeader = aValue; }
    bool GetIncludeSingleFooter() const { return FIncludeSingleFooter; }
    void SetIncludeSingleFooter(bool aValue) { FIncludeSingleFooter = aValue; }
    bool GetRetainLineBreaks() const { return FRetainLineBreaks; }
    void SetRetainLineBreaks(bool aValue) { FRetainLineBreaks = aValue; }

    // Where OnSave stands in the page and its line.
    bool GetEndingLine() const { return FEndingLine; }
    bool GetEndingPage() const { return FEndingPage; }
    bool GetFirstLine() const { return FFirstLine; }
    bool GetLastLine() const { return FLastLine; }
    int32_t GetLineItemNo() const { return FLineItemNo; }
    int32_t GetLineNo() const { return FLineNo; }
    bool GetStartingLine() const { return FStartingLine; }
    bool GetStartingPage() const { return FStartingPage; }

    // May change each field's text before it joins the line.
    TppTextDeviceSaveEvent OnSave;
    void SetOnSave(TppTextDeviceSaveEvent aValue) override { OnSave = std::move(aValue); }

protected:
    // One line per band instance of the page's chosen texts.
    void SavePageToFile(TppPage* aPage) override;

private:
    void ResetLineState();
    // The command's text as the field holds it before OnSave.
    QString FieldText(const TppDrawText& aText, const QString& aDelimiter) const;
    bool NeedsQuotes(const QString& aText, const QString& aDelimiter) const;

    QString FFieldDelimiter;
    TppFileType FTextFileType = ftComma;
    QString FQuoteChar = QStringLiteral("\"");
    bool FQuoteAll = false;
    bool FIncludeSingleHeader = false;
    bool FIncludeSingleFooter = false;
    bool FRetainLineBreaks = false;
    bool FEndingLine = false;
    bool FEndingPage = false;
    bool FFirstLine = false;
    bool FLastLine = false;
    int32_t FLineItemNo = 0;
    int32_t FLineNo = 0;
    bool FStartingLine = false;
    bool FStartingPage = false;
};

void RegisterTextFileDevices();
