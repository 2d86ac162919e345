#pragma once
// The web-page device "HTMLFile": a report as XHTML 1.0 Transitional pages
// of absolutely positioned texts and pictures. Its style decides the files:
// "SingleFile" stacks every page in the output file with an embedded style
// sheet; "PagePerFile" writes one file per page into a folder named after
// the output file and leaves in the output a page that sends the browser on
// to the first one. Pictures go into an image folder that later exports
// into the same folder reuse.

#include "report/export/ppXHTMLRenderer.h"
#include "report/foundation/ppFileDevice.h"
#include "report/foundation/ppOutlineNode.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TFont;
class TppHTMLDevice;
class TppOutlineDrawCommand;
class TppXHTMLCSSSheet;
class TppXHTMLLinkCreator;
class TppXHTMLPage;
class TppXMLElementNode;

class TppXHTMLStyle {
public:
    explicit TppXHTMLStyle(TppHTMLDevice* aDevice) : FDevice(aDevice) {}
    virtual ~TppXHTMLStyle() = default;
    TppXHTMLStyle(const TppXHTMLStyle&) = delete;
    TppXHTMLStyle& operator=(const TppXHTMLStyle&) = delete;

    virtual void StartJob() {}
    // Places the page's instructions.
    virtual void ProcessPage(TppXHTMLInstructionList& aInstructions, TppPage* aPage) = 0;
    virtual void EndJob() {}
    // Symbol fonts and fonts a browser may lack are drawn as pictures.
    virtual bool RenderTextAsGraphic(const TFont& aFont) const;

    TppHTMLDevice* GetDevice() const { return FDevice; }
    // The report's outline as the pages brought it (the shown nodes only),
    // kept for styles that write one; the two built-in styles do not.
    TppOutlineNode* GetOutlineRoot() const { return FOutlineRoot.get(); }
    void SetOutlineRoot(std::unique_ptr<TppOutlineNode> aValue) { FOutlineRoot = std::move(aValue); }
    bool GetOutlineComplete() const { return FOutlineComplete; }
    void SetOutlineComplete(bool aValue) { FOutlineComplete = aValue; }

protected:
    // One div per instruction, the z-index its place in the list; without a
    // sheet every declaration stays in the div.
    std::vector<std::unique_ptr<TppXMLElementNode>> CreateDivElements(const TppXHTMLInstructionList& aInstructions,
                                                                      TppXHTMLCSSSheet* aCSSSheet) const;

private:
    TppHTMLDevice* FDevice;
    std::unique_ptr<TppOutlineNode> FOutlineRoot;
    bool FOutlineComplete = false;
};

class TppXHTMLStyleSingleFile : public TppXHTMLStyle {
public:
    explicit TppXHTMLStyleSingleFile(TppHTMLDevice* aDevice);
    ~TppXHTMLStyleSingleFile() override;

    static QString StyleName() { return QStringLiteral("SingleFile"); }
    // The pictures go beside the output file, into "NAME_EXT_images".
    void StartJob() override;
    // Each page below the one before, by its paper height.
    void ProcessPage(TppXHTMLInstructionList& aInstructions, TppPage* aPage) override;
    // The sheet into the head, the document into the output.
    void EndJob() override;

private:
    int64_t FPageTop = 0;
    std::unique_ptr<TppXHTMLCSSSheet> FCSSSheet;
    std::unique_ptr<TppXHTMLPage> FXHTMLPage;
    // The body's divs as text, page by page: a long report's tree would
    // hold hundreds of thousands of nodes until the end.
    QString FBodyText;
};

class TppXHTMLStylePagePerFile : public TppXHTMLStyle {
public:
    explicit TppXHTMLStylePagePerFile(TppHTMLDevice* aDevice) : TppXHTMLStyle(aDevice) {}

    static QString StyleName() { return QStringLiteral("PagePerFile"); }
    // "0012.htm" for page 12, in the content folder; EPrintError when the
    // file cannot be written.
    void ProcessPage(TppXHTMLInstructionList& aInstructions, TppPage* aPage) override;
    // The page that sends the browser on to the first page.
    void EndJob() override;

private:
    int32_t FFirstPageNo = 0;
};

using TppXHTMLStyleFactory = std::function<std::unique_ptr<TppXHTMLStyle>(TppHTMLDevice*)>;

// The styles by name (ignoring case), under the registry's own lock.
class TppXHTMLStyleManager {
public:
    // Replaces a style of the same name.
    static void RegisterStyle(const QString& aStyleName, const TppXHTMLStyleFactory& aFactory);
    static void UnregisterStyle(const QString& aStyleName);
    // None when no style has the name.
    static TppXHTMLStyleFactory GetStyleClass(const QString& aStyleName);
    template <class T> static void RegisterStyle()
    {
        RegisterStyle(T::StyleName(), [](TppHTMLDevice* aDevice) { return std::make_unique<T>(aDevice); });
    }
};

using TppXHTMLLinkCreatorClass = std::function<std::unique_ptr<TppXHTMLLinkCreator>()>;

class TppHTMLDevice : public TppFileDevice {
    VELMIRA_CLASS(TppHTMLDevice, TppFileDevice)

public:
    explicit TppHTMLDevice(TComponent* aOwner);
    ~TppHTMLDevice() override;

    static QString DeviceName() { return QStringLiteral("HTMLFile"); }
    QString DefaultExt() const override { return QStringLiteral("htm"); }
    QString DefaultExtFilter() const override;
    QString DeviceDescription(int32_t aLanguageIndex) const override;

    // Only when StartPrintJob: EPrintError for a scale that is not positive;
    // then the output, the folders (the earlier export's files of this kind
    // removed first) and the renderers.
    void StartJob() override;
    // Only when EndPrintJob: the document or the redirecting page, the
    // image directory, and the output closed.
    void EndJob() override;
    void CancelJob() override;
    // Text in the device's encoding, UTF-8.
    void WriteToStream(const QString& aText);

    const QString& GetDocumentTitle() const { return FDocumentTitle; }
    void SetDocumentTitle(const QString& aValue) { FDocumentTitle = aValue; }
    const TppXHTMLLinkCreatorClass& GetLinkCreatorClass() const { return FLinkCreatorClass; }
    void SetLinkCreatorClass(const TppXHTMLLinkCreatorClass& aValue) { FLinkCreatorClass = aValue; }
    // Made on first use; EPrintError without a link creator class.
    TppXHTMLLinkCreator* GetLinkCreator();
    int32_t GetScalePercentage() const { return FScalePercentage; }
    void SetScalePercentage(int32_t aValue) { FScalePercentage = aValue; }
    const QString& GetStyleName() const { return FStyleName; }
    void SetStyleName(const QString& aValue) { FStyleName = aValue; }
    // Made on first use for the job; EPrintError for a name no style has.
    TppXHTMLStyle* GetStyle();
    // The job's renderers; none outside a job.
    TppXHTMLRendererManager* GetRendererManager() const { return FRendererManager.get(); }

protected:
    void SavePageToFile(TppPage* aPage) override;

private:
    // The style keeps a copy of the outline the page carries.
    void KeepOutline(TppOutlineDrawCommand* aOutline);
    // Removes what an earlier export of this kind left where this one
    // writes, but what is in aKeep (cleaned paths).
    void CleanUp(const QSet<QString>& aKeep);
    void FreeJob();

    QString FDocumentTitle;
    TppXHTMLLinkCreatorClass FLinkCreatorClass;
    std::unique_ptr<TppXHTMLLinkCreator> FLinkCreator;
    int32_t FScalePercentage = 100;
    QString FStyleName = QStringLiteral("SingleFile");
    std::unique_ptr<TppXHTMLStyle> FStyle;
    std::unique_ptr<TppXHTMLRendererManager> FRendererManager;
};

// Registers the styles, the renderers and the device; safe to call again.
void RegisterHTMLDevices();
