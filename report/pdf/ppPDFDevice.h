#pragma once
// The "PDF" device: writes a report as one PDF 1.4 file in a single forward
// pass. The head objects go out when the job starts, one content stream and
// one page object per page, and at the end what had to wait for the whole
// document (page tree, catalog, images, fonts), the cross-reference table and
// the trailer.

#include "report/foundation/ppFileDevice.h"
#include "report/foundation/ppPDFSettings.h"

#include <QDateTime>

#include <memory>
#include <vector>

class TppPDFContent;
class TppPDFPageTree;
class TppPDFRenderer;
class TppPDFRendererManager;
class TppPDFXref;
class TppRelative;

class TppPDFDevice : public TppFileDevice {
    VELMIRA_CLASS(TppPDFDevice, TppFileDevice)

public:
    explicit TppPDFDevice(TComponent* aOwner);
    ~TppPDFDevice() override;

    static QString DeviceName() { return QStringLiteral("PDF"); }
    QString DefaultExt() const override { return QStringLiteral("pdf"); }
    QString DefaultExtFilter() const override { return QStringLiteral("PDF files|*.pdf"); }
    QString DeviceDescription(int32_t aLanguageIndex) const override;

    void StartJob() override;
    void EndJob() override;
    // The partly written file goes; an existing file of the name stays.
    void CancelJob() override;
    bool GetOpenFile() const override;

    TppPDFSettings* GetPDFSettings() const { return FPDFSettings.get(); }
    // Copies the settings; the file identifier and creation date follow
    // their UniqueFile.
    void SetPDFSettings(TppPDFSettings* aValue);
    // 36 characters, a new GUID's upper-case groups without braces.
    const QString& GetFileID() const { return FFileID; }
    bool GetAddFileID() const { return FAddFileID; }
    void SetAddFileID(bool aValue) { FAddFileID = aValue; }
    bool GetAddDate() const { return FAddDate; }
    void SetAddDate(bool aValue) { FAddDate = aValue; }

protected:
    void SavePageToFile(TppPage* aPage) override;

private:
    // A page's child is drawn by the renderer of its class: none for an
    // outline entry, or for a child that is no draw command.
    void RenderChild(TppRelative* aChild, TStream* aContent, double aPageHeight);
    TppPDFRenderer* RendererForChild(TppRelative* aChild);
    // Writes the page last drawn, if any: its content stream and its page
    // object.
    void FinishPage();
    void WriteTrailer(int64_t aXRefPos);
    // Encryption is asked for and PDF/A does not forbid it.
    bool Encrypted() const;
    // What PDF/A rules out goes before the first object: encryption, subsets
    // of Unicode fonts, characters the metadata cannot hold.
    void PrepareArchiveSettings();

    std::unique_ptr<TppPDFSettings> FPDFSettings;
    std::unique_ptr<TppPDFXref> FPDFXRef;
    std::unique_ptr<TppPDFRendererManager> FRendererManager;
    QString FFileID;
    bool FAddFileID = true;
    bool FAddDate = true;
    QDateTime FCreationDate;
    int32_t FInfoRef = 0;
    // The encryption dictionary's number, 0 in a file not encrypted.
    int32_t FEncryptRef = 0;
    int32_t FProcSetRef = 0;
    int32_t FGStateRef = 0;
    // PDF/A only.
    int32_t FMetadataRef = 0;
    int32_t FOutputIntentRef = 0;
    TppPDFPageTree* FPageTree = nullptr;
    // The page drawn last: its content compresses on while the next page is
    // made, and is written, with the page object, when that page comes or
    // the job ends. Nothing is written to the file in between, so the file
    // is the same.
    struct TPendingPage {
        TppPDFContent* Content = nullptr;
        double Height = 0;
        int32_t Width = 0;
        int32_t PageNo = 0;
    };
    TPendingPage FPendingPage;
    // The renderers that hold this job's settings already: a copy per
    // command would cost more than most commands' drawing.
    std::vector<TppPDFRenderer*> FSettledRenderers;
    // Each child class's renderer, found once a job: a page repeats a few
    // classes hundreds of times, and a cast or a walk of the class tree per
    // command cost more than drawing a line.
    struct TClassRenderer {
        TClass ChildClass;
        TppPDFRenderer* Renderer;
    };
    std::vector<TClassRenderer> FClassRenderers;
};

// The "PDFA" device: the same file as PDF/A-1b, whatever the settings say.
class TppPDFADevice : public TppPDFDevice {
    VELMIRA_CLASS(TppPDFADevice, TppPDFDevice)

public:
    using TppPDFDevice::TppPDFDevice;

    static QString DeviceName() { return QStringLiteral("PDFA"); }
    QString DefaultExtFilter() const override { return QStringLiteral("PDF/A files|*.pdf"); }
    QString DeviceDescription(int32_t aLanguageIndex) const override;
    void StartJob() override;
};

// The PDF writer's registrations: the renderers and the "PDF" and "PDFA"
// devices; safe to call again.
void RegisterPDFClasses();
