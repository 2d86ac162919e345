/*
 * Turns report pages into XHTML, as one document with the pages stacked below each other or as one
 * file per page behind a redirecting document. A style, found by name in a locked registry,
 * decides which. The device's StartJob makes the style, opens the output and then prepares the
 * link creator and the renderers, in that order. For each page the renderers turn draw commands
 * into instructions, and the style makes divs of them. EndJob lets the style write the main
 * document, commits the staged files and only then removes what an earlier export left behind.
 */
#include "report/export/ppHTMLDevice.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "report/export/ppXHTMLLinkCreator.h"
#include "report/export/ppXHTMLPage.h"
#include "report/export/ppXHTMLRenderers.h"
#include "report/export/ppXHTMLStyles.h"
#include "report/export/ppXHTMLUtils.h"
#include "report/export/ppXMLNode.h"
#include "report/foundation/ppGraphicsDevice.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppTypes.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <mutex>
#include <utility>
#include <vector>

VELMIRA_CLASS_INFO(TppHTMLDevice, table) { Q_UNUSED(table); }

namespace {

QString PageFileName(int32_t aPageNo)
{
    // Four is a minimum width: page 7 gives 0007.htm and page 12345 gives 12345.htm. The pattern
    // for page files in CleanUp has to keep matching these names.
    return QStringLiteral("%1.htm").arg(aPageNo, 4, 10, QChar(u'0'));
}

// Only what this export writes: its page files, its pictures and the image
// directory; anything else of the user's in those folders stays, and so
// does what the new pages use (aKeep, cleaned paths).
void RemoveOwnFiles(const QString& aFolder, const QRegularExpression& aPattern, const QSet<QString>& aKeep)
{
    // Names are joined to the folder as they are, so aFolder must end with a slash. The list is
    // complete before the first deletion.
    for (const QString& name : QDir(aFolder).entryList(QDir::Files | QDir::Hidden)) {
        const QString path = aFolder + name;
        if (aPattern.match(name).hasMatch() && !aKeep.contains(QDir::cleanPath(path)) && !DeleteFile(path))
            throw EPrintError(QStringLiteral("Não foi possível apagar \"%1\".").arg(path));
    }
}

void RemoveOwnImages(const QString& aFolder, const QSet<QString>& aKeep)
{
    // Anchored at both ends, so T3_Z12_0001.gif matches while a picture with a longer name around
    // that, or another extension, stays.
    static const QRegularExpression images(QStringLiteral("^(T\\d+_Z\\d+_\\d{4,}\\.(gif|jpg)|ImageDirectory\\.txt)$"));
    RemoveOwnFiles(aFolder, images, aKeep);
}

struct TStyleEntry {
    QString Name;
    TppXHTMLStyleFactory Factory;
};

std::vector<TStyleEntry>& Styles()
{
    // Built at the first call, so a registration made during static initialisation finds the list
    // ready. Callers hold StylesLock while they use the reference.
    static std::vector<TStyleEntry> styles;
    return styles;
}

std::mutex& StylesLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

// ---------------------------------------------------------------------------
// Styles

bool TppXHTMLStyle::RenderTextAsGraphic(const TFont& aFont) const
{
    return aFont.GetCharset() == SYMBOL_CHARSET || !TppXHTMLUtilities::IsStandardWebFont(aFont);
}

std::vector<std::unique_ptr<TppXMLElementNode>>
TppXHTMLStyle::CreateDivElements(const TppXHTMLInstructionList& aInstructions, TppXHTMLCSSSheet* aCSSSheet) const
{
    TppXHTMLInstructionDivCreator creator(*FDevice->GetLinkCreator());
    creator.CSSSheet = aCSSSheet;
    std::vector<std::unique_ptr<TppXMLElementNode>> divs;
    // The position in the list is passed on even after an instruction that gave no div, so the
    // numbers the creator sees can have gaps among the divs.
    for (size_t i = 0; i < aInstructions.size(); ++i)
        if (std::unique_ptr<TppXMLElementNode> div = creator.CreateDivElement(*aInstructions[i], int32_t(i)))
            divs.push_back(std::move(div));
    return divs;
}

TppXHTMLStyleSingleFile::TppXHTMLStyleSingleFile(TppHTMLDevice* aDevice) : TppXHTMLStyle(aDevice) {}

TppXHTMLStyleSingleFile::~TppXHTMLStyleSingleFile() = default;

void TppXHTMLStyleSingleFile::StartJob()
{
    FPageTop = 0;
    TppXHTMLLinkCreator& links = *GetDevice()->GetLinkCreator();
    // Output out/sales.html gives the content path out/ and the image folder sales_html_images.
    // The extension stays in the name, so sales.htm beside it gets a folder of its own.
    const QFileInfo output(GetDevice()->GetFileName());
    links.SetContentPath(output.path() + u'/');
    links.SetImageFolderName(output.fileName().replace(u'.', u'_') + QStringLiteral("_images"));
}

void TppXHTMLStyleSingleFile::ProcessPage(TppXHTMLInstructionList& aInstructions, TppPage* aPage)
{
    // Made with the first page and not in StartJob: EndJob takes a missing page object as a job
    // without pages.
    if (!FXHTMLPage) {
        FXHTMLPage = std::make_unique<TppXHTMLPage>(GetDevice()->GetDocumentTitle());
        FCSSSheet = std::make_unique<TppXHTMLCSSSheet>();
    }
    // Moves the caller's instructions in place from page to document coordinates. After a first
    // page 1100 pixels high, a Top of 50 on the second becomes 1150.
    for (const std::unique_ptr<TppXHTMLInstruction>& instruction : aInstructions)
        instruction->Top = SaturatedInt32(FPageTop + instruction->Top);
    // The divs become text at once, indented as children of the body, and their nodes are freed
    // with each page instead of piling up until the end.
    const int32_t level = FXHTMLPage->GetBodyNode()->GetLevel() + 1;
    for (const std::unique_ptr<TppXMLElementNode>& div : CreateDivElements(aInstructions, FCSSSheet.get()))
        div->AppendXMLText(FBodyText, level);
    // The paper's height at the output scale, as every measure on it: at
    // the paper's own height a page drawn larger would run into the next.
    FPageTop += TppXHTMLRenderer::MicronsToScreenPixels(aPage->GetPageDef()->GetmmHeight(),
                                                        GetDevice()->GetScalePercentage());
}

void TppXHTMLStyleSingleFile::EndJob()
{
    // A job without pages still writes an empty document. It has no style sheet object either, so
    // the sheet may be touched only in the other branch. The sheet goes into the head here because
    // each page can still add styles to it.
    if (!FXHTMLPage)
        FXHTMLPage = std::make_unique<TppXHTMLPage>(GetDevice()->GetDocumentTitle());
    else if (FCSSSheet->GetStyleCount() > 0)
        FXHTMLPage->GetHeadNode()->AdoptChildNode(FCSSSheet->CreateStyleElement());
    // The divs' text goes in as it stands, followed by the indentation the
    // body's end tag has after element children.
    if (!FBodyText.isEmpty())
        FXHTMLPage->GetBodyNode()->AddTextNode(FBodyText + FXHTMLPage->GetBodyNode()->GetIndentString());
    // The body node has its own copy by now; this one is dropped before the whole document is
    // built as yet another text.
    FBodyText.clear();
    GetDevice()->WriteToStream(FXHTMLPage->GetXHTMLText());
}

void TppXHTMLStylePagePerFile::ProcessPage(TppXHTMLInstructionList& aInstructions, TppPage* aPage)
{
    // Each page is a complete document, so nothing is carried over and the divs are made without a
    // shared style sheet.
    TppXHTMLPage page(GetDevice()->GetDocumentTitle());
    for (std::unique_ptr<TppXMLElementNode>& div : CreateDivElements(aInstructions, nullptr))
        page.GetBodyNode()->AdoptChildNode(std::move(div));
    const QString fileName =
        GetDevice()->GetLinkCreator()->GetContentPath() + PageFileName(aPage->GetAbsolutePageNo());
    // Written as a staged file, which takes its place with the others when the device's EndJob
    // commits them.
    ppWriteXHTMLFile(fileName, page.GetXHTMLText().toUtf8(), &GetDevice()->GetStagedFiles());
    // Zero stands for no page written yet; EndJob relies on that.
    if (FFirstPageNo == 0)
        FFirstPageNo = aPage->GetAbsolutePageNo();
}

void TppXHTMLStylePagePerFile::EndJob()
{
    const TppXHTMLLinkCreator& links = *GetDevice()->GetLinkCreator();
    // A range of pages into a new folder has no page 1 to go to: the first
    // page written stands in.
    int32_t pageNo = links.GetActivePageNumber();
    if (!FileExists(links.GetContentPath() + PageFileName(pageNo)) && FFirstPageNo > 0)
        pageNo = FFirstPageNo;
    GetDevice()->WriteToStream(
        TppXHTMLUtilities::GenerateRedirectionPage(links.CreateContentLink(PageFileName(pageNo), true)));
}

void TppXHTMLStyleManager::RegisterStyle(const QString& aStyleName, const TppXHTMLStyleFactory& aFactory)
{
    const std::lock_guard guard(StylesLock());
    // An earlier entry whose name differs at most in case is removed first, so names stay unique
    // and the latest registration wins.
    std::erase_if(Styles(), [&](const TStyleEntry& aEntry) {
        return aEntry.Name.compare(aStyleName, Qt::CaseInsensitive) == 0;
    });
    Styles().push_back({aStyleName, aFactory});
}

void TppXHTMLStyleManager::UnregisterStyle(const QString& aStyleName)
{
    const std::lock_guard guard(StylesLock());
    std::erase_if(Styles(), [&](const TStyleEntry& aEntry) {
        return aEntry.Name.compare(aStyleName, Qt::CaseInsensitive) == 0;
    });
}

TppXHTMLStyleFactory TppXHTMLStyleManager::GetStyleClass(const QString& aStyleName)
{
    // The factory is returned by value and runs after the lock is released, so it may itself use
    // the registry without blocking on this mutex. An unknown name gives an empty factory, which
    // the caller must test.
    const std::lock_guard guard(StylesLock());
    for (const TStyleEntry& entry : Styles())
        if (entry.Name.compare(aStyleName, Qt::CaseInsensitive) == 0)
            return entry.Factory;
    return {};
}

// ---------------------------------------------------------------------------
// Device

TppHTMLDevice::TppHTMLDevice(TComponent* aOwner)
    : TppFileDevice(aOwner), FDocumentTitle(ppLoadStr(186)),
      FLinkCreatorClass([] { return std::make_unique<TppXHTMLLinkCreatorLocal>(); })
{
}

TppHTMLDevice::~TppHTMLDevice() = default;

QString TppHTMLDevice::DefaultExtFilter() const
{
    return QStringLiteral("HTML files (*.htm, *.html)|*.htm;*.html|All files|*.*");
}

QString TppHTMLDevice::DeviceDescription(int32_t) const
{
    return QStringLiteral("HTML ") + ppLoadStr(1074);
}

TppXHTMLLinkCreator* TppHTMLDevice::GetLinkCreator()
{
    // Made at first use and kept from job to job; FreeJob drops the style but not this. CleanUp
    // depends on that, as it runs after FreeJob.
    if (!FLinkCreator) {
        if (!FLinkCreatorClass)
            throw EPrintError(QStringLiteral("TppHTMLDevice.GetLinkCreator: LinkCreatorClass is nil."));
        FLinkCreator = FLinkCreatorClass();
    }
    return FLinkCreator.get();
}

TppXHTMLStyle* TppHTMLDevice::GetStyle()
{
    // The name is looked up once per job: the style made here serves until FreeJob drops it.
    if (!FStyle) {
        const TppXHTMLStyleFactory factory = TppXHTMLStyleManager::GetStyleClass(FStyleName);
        if (!factory)
            throw EPrintError(QStringLiteral("TppHTMLDevice.GetStyle: StyleName is invalid."));
        FStyle = factory(this);
    }
    return FStyle.get();
}

void TppHTMLDevice::WriteToStream(const QString& aText)
{
    WriteText(aText);
}

void TppHTMLDevice::StartJob()
{
    if (!GetStartPrintJob())
        return;
    if (FScalePercentage <= 0)
        throw EPrintError(
            QStringLiteral("Com a escala de %1 por cento nenhuma página pode ser desenhada.").arg(FScalePercentage));
    // An unknown style is refused before the output is opened.
    GetStyle();
    TppFileDevice::StartJob();
    SetEncoding(TppTextEncoding::teUTF8);
    SetIncludeBOM(false);
    // This call also makes the link creator when there is none yet; the rest of the job uses
    // FLinkCreator directly.
    GetLinkCreator()->SetFileName(GetFileName());
    // Has to come before the directory is created and the renderers are made, since a style may
    // change the content path and the image folder, as the single-file style does.
    FStyle->StartJob();
    if (!dynamic_cast<TMemoryStream*>(GetOutputStream()))
        FLinkCreator->CreateContentDirectory();
    FRendererManager = std::make_unique<TppXHTMLRendererManager>(FScalePercentage, FStyle.get(), FLinkCreator.get());
    FRendererManager->SetStagedFiles(&GetStagedFiles());
}

void TppHTMLDevice::CleanUp(const QSet<QString>& aKeep)
{
    const TppXHTMLLinkCreator& links = *FLinkCreator;
    const QString imagePath = links.GetImagePath();
    // True for the single-file style, which sets exactly this path. Then only pictures are
    // removed. A separate content folder is cleaned only after printing every page, so exporting
    // pages 3 to 5 leaves the other page files there.
    const bool besideOutput = links.GetContentPath() == QFileInfo(GetFileName()).path() + u'/';
    if (!besideOutput && (GetPageSetting() != psAll || !DirectoryExists(links.GetContentPath())))
        return;
    if (DirectoryExists(imagePath)) {
        RemoveOwnImages(imagePath, aKeep);
        // When the pictures lie among the pages, the folder is left for the step below, after the
        // page files have gone.
        if (imagePath != links.GetContentPath())
            RemoveDir(imagePath);
    }
    if (!besideOutput) {
        static const QRegularExpression pages(QStringLiteral("^\\d{4,}\\.htm$"));
        RemoveOwnFiles(links.GetContentPath(), pages, aKeep);
        RemoveDir(links.GetContentPath());
    }
}

// Printing every page, the last page's outline is the whole outline.
void TppHTMLDevice::KeepOutline(TppOutlineDrawCommand* aOutline)
{
    // Outside psAll each outline replaces the one before it, so the last page printed decides. A
    // command without a page is always taken.
    TppPage* page = aOutline->GetPage();
    if (GetPageSetting() == psAll && page && !page->GetLastPage())
        return;
    FStyle->SetOutlineRoot(TppOutlineNode::CloneActiveRootNode(aOutline->GetRootNode()));
    FStyle->SetOutlineComplete(aOutline->GetCompleted());
}

void TppHTMLDevice::SavePageToFile(TppPage* aPage)
{
    const TppPageDef& paper = *aPage->GetPageDef();
    // The scale counts on both sides: 800 by 1100 at 200 per cent is 1600 by 2200, or 3520000
    // pixels, four times the area. Floating point keeps the product from overflowing.
    const long double width = static_cast<long double>(paper.GetspWidth()) * FScalePercentage / 100;
    const long double height = static_cast<long double>(paper.GetspHeight()) * FScalePercentage / 100;
    if (width * height > ppMaxPageImagePixels)
        throw EPrintError(QStringLiteral("Com a escala de %1 por cento a página fica grande demais para ser "
                                         "desenhada.")
                              .arg(FScalePercentage));
    TppXHTMLInstructionList instructions;
    for (int32_t i = 0; i < aPage->GetDrawCommandCount(); ++i) {
        TppDrawCommand* command = aPage->GetDrawCommandForIndex(i);
        if (auto* outline = dynamic_cast<TppOutlineDrawCommand*>(command)) {
            KeepOutline(outline);
            continue;
        }
        // A command without a renderer is left out of the page; the others append to the one list
        // in drawing order.
        if (TppXHTMLRenderer* renderer = FRendererManager->GetRendererForDrawCommand(command))
            renderer->GetInstructionsForDrawCommand(command, instructions);
    }
    FStyle->ProcessPage(instructions, aPage);
}

void TppHTMLDevice::EndJob()
{
    if (!GetEndPrintJob())
        return;
    QSet<QString> keep;
    // Noted now because FreeJob drops the style. The used images are gathered here for the same
    // reason: their list goes with the renderer manager.
    const bool wrote = FStyle != nullptr;
    if (wrote) {
        FStyle->EndJob();
        FRendererManager->SaveImageDirectory();
        for (const QString& image : FRendererManager->GetUsedImages())
            keep.insert(QDir::cleanPath(FLinkCreator->GetImagePath() + image));
    }
    FreeJob();
    // The new set replaces the earlier one whole before what the new pages
    // no longer use goes.
    TppFileDevice::EndJob();
    if (!wrote)
        return;
    // The committed files are known only after the inherited EndJob. Without them in the set,
    // CleanUp would delete the pages just written.
    for (const QString& file : GetStagedFiles().LastCommitted())
        keep.insert(QDir::cleanPath(file));
    CleanUp(keep);
}

void TppHTMLDevice::CancelJob()
{
    // FreeJob can remove the image folder only when it is empty, so what the job staged is
    // discarded first.
    GetStagedFiles().Discard();
    FreeJob();
    TppFileDevice::CancelJob();
}

void TppHTMLDevice::FreeJob()
{
    // An image folder the job left empty goes; RemoveDir takes no other.
    if (FRendererManager && !FLinkCreator->GetImageFolderName().isEmpty())
        RemoveDir(FLinkCreator->GetImagePath());
    // The renderer manager holds plain pointers to the style and the link creator, so it goes
    // before the style.
    FRendererManager.reset();
    FStyle.reset();
}

void RegisterHTMLDevices()
{
    // Registering again would replace a style registered since under the same name, so repeated
    // calls do nothing.
    static std::once_flag once;
    std::call_once(once, [] {
        ppRegisterXHTMLRenderers();
        TppXHTMLStyleManager::RegisterStyle<TppXHTMLStyleSingleFile>();
        TppXHTMLStyleManager::RegisterStyle<TppXHTMLStylePagePerFile>();
        ppRegisterDeviceClass<TppHTMLDevice>();
    });
}
