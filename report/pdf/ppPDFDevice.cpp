/*
 * Turns report pages into one PDF file, written front to back through the cross-reference object,
 * which numbers and owns the objects handed to it. StartJob puts out the header and the objects
 * that later ones refer to, SavePageToFile draws a page and holds it back, and FinishPage writes
 * it when the next page comes or EndJob runs. EndJob closes the page tree, adds the catalog, saves
 * XObjects and fonts, and ends with the table and trailer. FPageTree is the sign of an open
 * document: StartJob sets it last, EndJob and CancelJob clear it, and pages are ignored without
 * it.
 */
#include "report/pdf/ppPDFDevice.h"

#include "platform/rtl/Streams.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppResourceManager.h"
#include "report/pdf/ppPDFAction.h"
#include "report/pdf/ppPDFEncrypt.h"
#include "report/pdf/ppPDFFont.h"
#include "report/pdf/ppPDFMetaData.h"
#include "report/pdf/ppPDFRenderer.h"
#include "report/pdf/ppPDFXObject.h"
#include "report/pdf/ppPDFXRef.h"

#include <QUuid>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

VELMIRA_CLASS_INFO(TppPDFDevice, table)
{
    table.Property("PDFSettings", &TppPDFDevice::GetPDFSettings, &TppPDFDevice::SetPDFSettings);
}

// The identifier is made once here, so jobs run one after another on the same device share it.
TppPDFDevice::TppPDFDevice(TComponent* aOwner)
    : TppFileDevice(aOwner), FPDFSettings(std::make_unique<TppPDFSettings>()),
      FPDFXRef(std::make_unique<TppPDFXref>()), FRendererManager(std::make_unique<TppPDFRendererManager>()),
      FFileID(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
{
}

// Defined here because some of the unique_ptr members hold types that the header only declares.
TppPDFDevice::~TppPDFDevice() = default;

QString TppPDFDevice::DeviceDescription(int32_t) const
{
    return QStringLiteral("PDF ") + ppLoadStr(1074);
}

void TppPDFDevice::SetPDFSettings(TppPDFSettings* aValue)
{
    FPDFSettings->Assign(aValue);
    // Renderers keep settings of their own, so forgetting them makes RenderChild hand over the new
    // values at their next use.
    FSettledRenderers.clear();
    // Both flags are overwritten here, so SetAddFileID and SetAddDate last only when called after
    // this.
    FAddFileID = FPDFSettings->GetUniqueFile();
    FAddDate = FPDFSettings->GetUniqueFile();
}

bool TppPDFDevice::Encrypted() const
{
    return FPDFSettings->GetEncryptSettings()->GetEnabled() && !FPDFSettings->GetPDFA();
}

bool TppPDFDevice::GetOpenFile() const
{
    return TppFileDevice::GetOpenFile() || FPDFSettings->GetOpenPDFFile();
}

void TppPDFDevice::StartJob()
{
    if (!GetStartPrintJob())
        return;
    // A password no reader could match is refused before the file exists.
    if (Encrypted()) {
        TppPDFEncrypt::PasswordBytes(FPDFSettings->GetEncryptSettings()->GetUserPassword());
        TppPDFEncrypt::PasswordBytes(FPDFSettings->GetEncryptSettings()->GetOwnerPassword());
    }
    TppFileDevice::StartJob();
    TStream* output = GetOutputStream();
    if (!output)
        return;
    FCreationDate = QDateTime::currentDateTime();
    FSettledRenderers.clear();
    FClassRenderers.clear();
    output->SetPosition(0);
    FPDFXRef->SetOutputStream(output);
    output = FPDFXRef->GetOutputStream();
    TppPDFUtils::WriteLine(*output, "%PDF-1.4");
    // A comment of bytes above 127 marks the file as binary for programs that would otherwise
    // treat it as text.
    TppPDFUtils::WriteLine(*output, QByteArray("%\x80\x81\x82\x83"));
    // Runs ahead of the information and metadata objects, so both are given the same filtered
    // strings.
    if (FPDFSettings->GetPDFA())
        PrepareArchiveSettings();
    FEncryptRef = 0;
    if (Encrypted()) {
        auto encrypt = std::make_unique<TppPDFEncrypt>();
        encrypt->SetEncryptSettings(FPDFSettings->GetEncryptSettings());
        encrypt->SetFileID(FFileID);
        // This is the first object added, as its Write sets the key; the trailer later points to
        // it by this number.
        FEncryptRef = FPDFXRef->AddObject(std::move(encrypt))->GetReferenceNumber();
    }
    auto info = std::make_unique<TppPDFInfo>();
    info->Creator = FPDFSettings->GetCreator();
    info->CreationDate = FCreationDate;
    info->Author = FPDFSettings->GetAuthor();
    info->Keywords = FPDFSettings->GetKeywords();
    info->Subject = FPDFSettings->GetSubject();
    info->Title = FPDFSettings->GetTitle();
    // An archive file's metadata always holds the date: so must its twin.
    info->AddDate = FAddDate || FPDFSettings->GetPDFA();
    FInfoRef = FPDFXRef->AddObject(std::move(info))->GetReferenceNumber();
    FProcSetRef = FPDFXRef->AddObject(std::make_unique<TppPDFProcSet>())->GetReferenceNumber();
    FGStateRef = FPDFXRef->AddObject(std::make_unique<TppPDFGState>())->GetReferenceNumber();
    // Cleared first, so a plain job that follows an archive job does not carry old numbers into
    // its catalog.
    FMetadataRef = FOutputIntentRef = 0;
    if (FPDFSettings->GetPDFA()) {
        auto metadata = std::make_unique<TppPDFMetaData>();
        metadata->CreationDate = FCreationDate;
        metadata->PDFSettings = FPDFSettings.get();
        FMetadataRef = FPDFXRef->AddObject(std::move(metadata))->GetReferenceNumber();
        FOutputIntentRef =
            FPDFXRef->AddObject(std::make_unique<TppPDFOutputIntent>(*FPDFXRef))->GetReferenceNumber();
    }
    FPendingPage = {};
    FPageTree = FPDFXRef->AddObject(std::make_unique<TppPDFPageTree>());
    // The tree has its number from the start because page objects name it as their parent;
    // EndPageTree completes it once the pages are known.
    FPageTree->StartPageTree();
}

void TppPDFDevice::PrepareArchiveSettings()
{
    // These changes are made in the device's own settings and outlast the job.
    TppPDFSettings& settings = *FPDFSettings;
    settings.GetEncryptSettings()->SetEnabled(false);
    if (settings.GetFontEncoding() == feUnicode)
        settings.SetEmbedFontOptions(settings.GetEmbedFontOptions() - TppPDFEmbedFontOptions{efUseSubset});
    settings.SetAuthor(TppPDFMetaData::XMLCharacters(settings.GetAuthor()));
    settings.SetCreator(TppPDFMetaData::XMLCharacters(settings.GetCreator()));
    settings.SetKeywords(TppPDFMetaData::XMLCharacters(settings.GetKeywords()));
    settings.SetSubject(TppPDFMetaData::XMLCharacters(settings.GetSubject()));
    settings.SetTitle(TppPDFMetaData::XMLCharacters(settings.GetTitle()));
}

TppPDFRenderer* TppPDFDevice::RendererForChild(TppRelative* aChild)
{
    // The match is on the exact class, so a derived class gets an entry of its own. A null answer
    // is stored too, which spares repeated tests for children that draw nothing. The first child
    // of a class settles the renderer for later ones until StartJob empties the list.
    const TClass childClass = aChild->ClassType();
    for (const TClassRenderer& known : FClassRenderers)
        if (known.ChildClass == childClass)
            return known.Renderer;
    const bool drawn = childClass->InheritsFrom(TppDrawCommand::ClassInfo()) &&
                       !childClass->InheritsFrom(TppOutlineDrawCommand::ClassInfo());
    TppPDFRenderer* renderer =
        drawn ? FRendererManager->GetRendererForDrawCommand(static_cast<TppDrawCommand*>(aChild)) : nullptr;
    FClassRenderers.push_back({childClass, renderer});
    return renderer;
}

void TppPDFDevice::RenderChild(TppRelative* aChild, TStream* aContent, double aPageHeight)
{
    TppPDFRenderer* renderer = RendererForChild(aChild);
    if (!renderer)
        return;
    // On its first use in a job a renderer gets the device's settings; after that it is given back
    // its own. If one renderer serves 300 commands, the settings are copied once and not 300
    // times.
    const bool settled = std::find(FSettledRenderers.begin(), FSettledRenderers.end(), renderer) !=
                         FSettledRenderers.end();
    if (!settled)
        FSettledRenderers.push_back(renderer);
    // A renderer's own copy given back is kept as it is.
    renderer->SetReferences(aContent, settled ? renderer->GetPDFSettings() : FPDFSettings.get(), FPDFXRef.get(),
                            aPageHeight);
    // The cast holds because RendererForChild gives a renderer only for classes derived from
    // TppDrawCommand.
    renderer->SetDrawCommand(static_cast<TppDrawCommand*>(aChild));
    renderer->RenderToPDF();
}

void TppPDFDevice::SavePageToFile(TppPage* aPage)
{
    if (!GetOutputStream() || !FPageTree)
        return;
    // Finishing the previous page first keeps the objects in page order: its page object is added
    // before the new page's content.
    FinishPage();
    FPDFXRef->IncPageNumber();
    const TppPageDef& pageDef = *aPage->GetPageDef();
    const double height = TppPDFUtils::MicronsToPoints(pageDef.GetmmHeight());
    // The width is rounded to whole points while the height keeps its fraction: 595.28 by 841.89
    // points is kept as 595 and 841.89.
    const auto width = static_cast<int32_t>(std::nearbyint(TppPDFUtils::MicronsToPoints(pageDef.GetmmWidth())));
    auto* content = FPDFXRef->AddObject(std::make_unique<TppPDFContent>(FPDFSettings->GetCompressionLevel(), *FPDFXRef));
    content->StartContentStream();
    for (int32_t i = 0; i < aPage->GetDrawCommandCount(); ++i)
        RenderChild(aPage->GetChildForIndex(i), content->GetMemoryStream(), height);
    content->CompleteContentStream();
    FPendingPage = {content, height, width, aPage->GetAbsolutePageNo()};
}

void TppPDFDevice::FinishPage()
{
    // Taking the page out at once makes a second call do nothing, so EndJob can call this whether
    // or not a page was drawn.
    const TPendingPage pending = std::exchange(FPendingPage, {});
    if (!pending.Content)
        return;
    pending.Content->EndContentStream();
    auto page = std::make_unique<TppPDFPage>();
    page->PageTreeReference = FPageTree->GetReferenceNumber();
    page->ProcSetReference = FProcSetRef;
    page->GStateReference = FGStateRef;
    page->ContentReference = pending.Content->GetReferenceNumber();
    page->PageHeight = pending.Height;
    page->PageWidth = pending.Width;
    page->PageNo = pending.PageNo;
    // The local pointer is empty after the move, so the remaining steps go through the one
    // AddObject returns.
    TppPDFPage* written = FPDFXRef->AddObject(std::move(page));
    written->CreatePage(*FPDFXRef);
    FPageTree->AddPageChild(written->GetReferenceNumber());
}

void TppPDFDevice::WriteTrailer(int64_t aXRefPos)
{
    TStream& output = *FPDFXRef->GetOutputStream();
    TppPDFUtils::WriteLine(output, "trailer");
    // The size counts the entry for object 0 as well: with 12 objects it is 13, while the root is
    // object 12.
    TppPDFUtils::WriteLine(output, "<< /Size " + QByteArray::number(FPDFXRef->GetPDFObjectCount() + 1));
    TppPDFUtils::WriteLine(output, "/Info " + QByteArray::number(FInfoRef) + " 0 R");
    // The catalog is the last object added.
    TppPDFUtils::WriteLine(output, "/Root " + QByteArray::number(FPDFXRef->GetPDFObjectCount()) + " 0 R");
    // An encrypted file needs the identifier whatever FAddFileID says, because its key was hashed
    // from the same bytes. The 36 characters become 72 hex digits.
    if (FAddFileID || FEncryptRef || FPDFSettings->GetPDFA()) {
        const QByteArray id = FFileID.toLatin1().toHex();
        TppPDFUtils::WriteLine(output, "/ID[  <" + id + "> <" + id + "> ]");
    }
    if (FEncryptRef)
        TppPDFUtils::WriteLine(output, "/Encrypt " + QByteArray::number(FEncryptRef) + " 0 R");
    TppPDFUtils::WriteLine(output, ">>");
    TppPDFUtils::WriteLine(output, "startxref");
    TppPDFUtils::WriteLine(output, QByteArray::number(aXRefPos));
    TppPDFUtils::WriteLine(output, "%%EOF");
}

void TppPDFDevice::EndJob()
{
    if (!GetEndPrintJob())
        return;
    if (GetOutputStream() && FPageTree) {
        // The last page is still pending here, and its number must be in the tree before the tree
        // is closed.
        FinishPage();
        FPageTree->EndPageTree();
        for (int32_t i = 0; i < FPDFXRef->GetPDFActionCount(); ++i)
            FPDFXRef->GetPDFActionForIndex(i).SaveAction(*FPDFXRef);
        auto catalog = std::make_unique<TppPDFCatalog>();
        catalog->PageTreeRef = FPageTree->GetReferenceNumber();
        catalog->PDFA = FPDFSettings->GetPDFA();
        catalog->MetadataRef = FMetadataRef;
        catalog->OutputIntentRef = FOutputIntentRef;
        if (FPDFXRef->GetFormPDF()) {
            catalog->FormPDF = true;
            // The form is added before the catalog, because WriteTrailer takes the object count as
            // the catalog's number.
            catalog->AcroFormRef = FPDFXRef->AddObject(std::make_unique<TppPDFForm>(*FPDFXRef))->GetReferenceNumber();
        }
        FPDFXRef->AddObject(std::move(catalog));
        for (int32_t i = 0; i < FPDFXRef->GetPDFXObjectCount(); ++i)
            FPDFXRef->GetPDFXObjectForIndex(i).SaveXObject();
        TppPDFFontManager& fonts = FPDFXRef->GetPDFFontManager();
        for (int32_t i = 0; i < fonts.GetPDFFontCount(); ++i)
            fonts.GetPDFFontForIndex(i).SaveFont();
        // The offset is read just before the table is written, because startxref must give the
        // byte where the table begins.
        const int64_t xrefPos = FPDFXRef->GetOutputStream()->GetPosition();
        FPDFXRef->WriteXref();
        WriteTrailer(xrefPos);
        FPDFXRef->FlushOutput();
    }
    // This runs even when nothing was written. FPageTree and the pending content point to objects
    // the cross-reference object owns, so they are dropped along with it.
    FPDFXRef->Clear();
    FPageTree = nullptr;
    FPendingPage = {};
    TppFileDevice::EndJob();
}

// ---------------------------------------------------------------------------
// TppPDFADevice

VELMIRA_CLASS_INFO(TppPDFADevice, table) { Q_UNUSED(table); }

QString TppPDFADevice::DeviceDescription(int32_t) const
{
    return QStringLiteral("PDF/A ") + ppLoadStr(1074);
}

void TppPDFADevice::StartJob()
{
    // Set before the base call, which reads it to skip encryption, prepare the settings and add
    // the metadata. The setting stays on afterwards.
    GetPDFSettings()->SetPDFA(true);
    TppPDFDevice::StartJob();
}

void TppPDFDevice::CancelJob()
{
    // The pending page is dropped, not finished, and no trailer is written, since the file is
    // being given up.
    TppFileDevice::CancelJob();
    FPDFXRef->Clear();
    FPageTree = nullptr;
    FPendingPage = {};
}

void RegisterPDFClasses()
{
    static std::once_flag once;
    // If a registration throws, the flag stays unset and the next call runs the block again.
    std::call_once(once, [] {
        ppRegisterPDFRenderers();
        ppRegisterDeviceClass<TppPDFDevice>();
        ppRegisterDeviceClass<TppPDFADevice>();
    });
}
