#pragma once
// The rich-text devices: "RTF", "DOC" (the same writer under the extension
// word processors expect) and "DOCFORM" (every text in a page-anchored text
// box, keeping the page's look). Each page becomes one section of the
// document; the body is kept while the pages arrive and written after the
// font and colour tables when the job ends, as only then are the tables
// complete.

#include "platform/rtl/Streams.h"
#include "report/export/ppFormatStyles.h"
#include "report/foundation/ppFileDevice.h"

#include <QString>

class THeldTempFile;

#include <cstdint>
#include <memory>

class TStream;
class TppPage;
class TppRTFObject;
class TppRTFPage;
class TppRTFRendererManager;
class TppRTFRow;
class TppRTFSettings;

// Fonts are one entry of the document's font table when their names
// (case-sensitive) and character sets are equal; size, style and colour are
// the characters' own.
class TppRTFFontTable : public TppFontTable {
    VELMIRA_CLASS(TppRTFFontTable, TppFontTable)
public:
    TppRTFFontTable() = default;
    int32_t Find(const TFont& aFont) const override;
};

class TppRTFDocument {
public:
    TppRTFDocument();
    virtual ~TppRTFDocument();
    TppRTFDocument(const TppRTFDocument&) = delete;
    TppRTFDocument& operator=(const TppRTFDocument&) = delete;

    // The settings' default font becomes font 0.
    void SetRTFSettings(TppRTFSettings* aSettings);
    TppRTFSettings* GetRTFSettings() const { return FRTFSettings; }
    // One section for the page.
    void WritePage(TppPage* aPage);
    // The whole body from its start.
    void SaveToStream(TStream& aOutputStream);
    // Empties the layout and the body for a new document.
    void Reset();
    // Empties the layout.
    void Clear();

    virtual void GenerateFontTable(TStream& aOutputStream);
    virtual void GenerateColorTable(TStream& aOutputStream);

    TppColorTable* GetColorTable() const { return FColorTable.get(); }
    TppRTFFontTable* GetFontTable() const { return FFontTable.get(); }
    TStream* GetDocStream() const { return FDocStream.get(); }
    TppRTFPage* GetRTFPage() const { return FRTFPage.get(); }
    bool GetFirstPage() const { return FFirstPage; }
    const QString& GetTempFileName() const { return FTempFileName; }

protected:
    virtual void CreateDocStream();
    virtual void WriteSectionHeader();
    virtual void WriteSectionBreak();
    virtual void WritePageContent();
    virtual void WriteTabStops(TppRTFRow& aRow);

private:
    void Render(TppRTFObject& aObject, int32_t aID);
    void WriteGraphicObjects();
    void WriteText(const QString& aText);
    void FreeDocStream();

    std::unique_ptr<TppColorTable> FColorTable;
    std::unique_ptr<TStream> FDocStream;
    bool FFirstPage = true;
    std::unique_ptr<TppRTFFontTable> FFontTable;
    TppRTFSettings* FRTFSettings = nullptr;
    TppPage* FReportPage = nullptr;
    std::unique_ptr<TppRTFPage> FRTFPage;
    std::unique_ptr<TppRTFRendererManager> FRTFRendererManager;
    QString FTempFileName;
    // Held while the file lives: a later run sweeps it only once this run is gone.
    std::unique_ptr<THeldTempFile> FTempFileHold;
    // The page's text until the page is complete; kept from page to page.
    TMemoryStream FPageStream;
};

class TppRTFDevice : public TppFileDevice {
    VELMIRA_CLASS(TppRTFDevice, TppFileDevice)

public:
    explicit TppRTFDevice(TComponent* aOwner);
    ~TppRTFDevice() override;

    static QString DeviceName() { return QStringLiteral("RTF"); }
    QString DefaultExt() const override { return QStringLiteral("rtf"); }
    QString DefaultExtFilter() const override { return QStringLiteral("RTF |*.rtf"); }
    QString DeviceDescription(int32_t aLanguageIndex) const override;

    // Only when StartPrintJob: the file, then the document's header.
    void StartJob() override;
    // Only when EndPrintJob: the tables and the body, then the file closed.
    void EndJob() override;
    // The file goes (an older file of that name stays as it was), and the
    // body with it.
    void CancelJob() override;
    bool GetOpenFile() const override;

    TppRTFSettings* GetRTFSettings() const { return FRTFSettings.get(); }
    // Copies the settings.
    void SetRTFSettings(TppRTFSettings* aValue);
    TppRTFDocument* GetRTFDocument() const { return FRTFDocument.get(); }

protected:
    void SavePageToFile(TppPage* aPage) override;

private:
    std::unique_ptr<TppRTFSettings> FRTFSettings;
    std::unique_ptr<TppRTFDocument> FRTFDocument;
};

class TppDocDevice : public TppRTFDevice {
    VELMIRA_CLASS(TppDocDevice, TppRTFDevice)

public:
    explicit TppDocDevice(TComponent* aOwner) : TppRTFDevice(aOwner) {}

    static QString DeviceName() { return QStringLiteral("DOC"); }
    QString DefaultExt() const override { return QStringLiteral("doc"); }
    QString DefaultExtFilter() const override { return QStringLiteral("Word(doc) |*.doc"); }
    QString DeviceDescription(int32_t aLanguageIndex) const override;
};

// Every text in a text box: its job turns the text boxes on in the device's
// own settings.
class TppDocFormDevice : public TppDocDevice {
    VELMIRA_CLASS(TppDocFormDevice, TppDocDevice)

public:
    explicit TppDocFormDevice(TComponent* aOwner) : TppDocDevice(aOwner) {}

    static QString DeviceName() { return QStringLiteral("DOCFORM"); }
    QString DeviceDescription(int32_t aLanguageIndex) const override;
    void StartJob() override;
};

// The rich-text devices in the device registry, and their renderers; safe
// to call again.
void RegisterRTFDevices();
