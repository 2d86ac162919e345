/*
 * Passes the page's content stream, settings, document and page height from renderer to renderer,
 * and draws as a picture whatever has no renderer of its own. SetReferences has to run before a
 * command is rendered, since WriteLine and AddAction rely on the stream and document it sets. A
 * renderer that works through another calls TakeReferences on it, gives it a command and calls
 * RenderToPDF, so both write into the same page content.
 */
#include "report/pdf/ppPDFRenderer.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/Picture.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppFileDeviceUtils.h"
#include "report/foundation/ppRichTxDrwCmd.h"
#include "report/pdf/ppPDFAction.h"
#include "report/pdf/ppPDFRendererImage.h"
#include "report/pdf/ppPDFRendererLine.h"
#include "report/pdf/ppPDFRendererShape.h"
#include "report/pdf/ppPDFRendererText.h"
#include "report/pdf/ppPDFXRef.h"

#include <algorithm>
#include <mutex>

namespace {

// Classes of the libraries above this one are known by name only.
bool ppIsDrawCommandOf(const TppDrawCommand* aCommand, const QString& aClassName)
{
    for (TClass c = aCommand->ClassType(); c; c = c->ClassParent())
        if (c->ClassName() == aClassName)
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// TppPDFRenderer

TppPDFRenderer::TppPDFRenderer()
    : FPDFSettings(std::make_unique<TppPDFSettings>()), FPDFCanvas(std::make_unique<TppPDFCanvas>())
{
    // SetPDFSettings assigns into this object and never replaces it, so the pointer handed over
    // here keeps naming the current settings.
    FPDFCanvas->SetPDFSettings(FPDFSettings.get());
}

// The canvas is declared after the settings and so is destroyed before them.
TppPDFRenderer::~TppPDFRenderer() = default;

void TppPDFRenderer::SetPDFSettings(TppPDFSettings* aValue)
{
    // TakeReferences passes the renderer's own settings to skip a copy; returning here leaves the
    // copy count as it was, so renderers that took from this one stay settled too.
    if (aValue == FPDFSettings.get())
        return;
    FPDFSettings->Assign(aValue);
    ++FSettingsCopies;
    // The settings no longer stem from the renderer last taken from. TakeReferences sets the field
    // again after its own copy, which is why it does so after SetReferences.
    FTakenFrom = nullptr;
}

void TppPDFRenderer::SetPDFXRef(TppPDFXref* aValue)
{
    FPDFXRef = aValue;
    FPDFCanvas->SetPDFXRef(aValue);
}

void TppPDFRenderer::SetMemoryStream(TStream* aValue)
{
    FMemoryStream = aValue;
    FPDFCanvas->SetContentStream(aValue);
}

void TppPDFRenderer::SetPageHeight(double aValue)
{
    FPageHeight = aValue;
    FPDFCanvas->SetPageHeight(aValue);
}

void TppPDFRenderer::SetReferences(TStream* aMemoryStream, TppPDFSettings* aPDFSettings, TppPDFXref* aPDFXRef,
                                   double aPageHeight)
{
    FPDFCanvas->Clear();
    SetMemoryStream(aMemoryStream);
    SetPDFSettings(aPDFSettings);
    SetPDFXRef(aPDFXRef);
    SetPageHeight(aPageHeight);
}

void TppPDFRenderer::TakeReferences(const TppPDFRenderer& aRenderer)
{
    // Settled means the same source with the same copy count: taken at count 3, the settings are
    // copied again once the source reaches 4. Only copies through SetPDFSettings are counted, so a
    // change made directly through GetPDFSettings does not cause a new copy here.
    const bool settled = FTakenFrom == &aRenderer && FTakenCopies == aRenderer.FSettingsCopies;
    SetReferences(aRenderer.FMemoryStream, settled ? FPDFSettings.get() : aRenderer.FPDFSettings.get(),
                  aRenderer.FPDFXRef, aRenderer.FPageHeight);
    FTakenFrom = &aRenderer;
    FTakenCopies = aRenderer.FSettingsCopies;
}

void TppPDFRenderer::WriteLine(const QByteArray& aLine)
{
    TppPDFUtils::WriteLine(*FMemoryStream, aLine);
}

void TppPDFRenderer::AddAction()
{
    std::unique_ptr<TppPDFAction> action = TppPDFActionUtils::CreateAction(*FDrawCommand, FPDFSettings->GetPDFA());
    if (!action)
        return;
    action->ActionPage = FPDFXRef->GetPageCount();
    action->PageHeight = FPageHeight;
    // The field is completed while the action is still owned here; the move below gives it to the
    // document.
    if (auto* field = dynamic_cast<TppPDFActionForm*>(action.get()))
        AddFormField(*field);
    FPDFXRef->AddObject(std::move(action));
}

void TppPDFRenderer::AddFormField(TppPDFActionForm& aField)
{
    const TppDrawText& text = aField.GetDrawTextCommand();
    aField.SetPDFSettings(FPDFSettings.get());
    FPDFXRef->SetFormPDF(true);
    if (text.GetFormFieldType() == fftSignature)
        FPDFXRef->SetSigPDF(true);
    if (text.GetBorder()->GetVisible())
        TppPDFUtils::DrawBorder(*FMemoryStream, *text.GetBorder(), aField.ActionBounds, *FPDFCanvas);
    if (text.GetFormFieldType() != fftCheckInBox && text.GetFormFieldType() != fftXInBox)
        return;
    // The box around the check.
    TppDrawShape box(nullptr);
    box.SetLeft(text.GetLeft());
    box.SetTop(text.GetTop());
    box.SetWidth(text.GetWidth());
    box.SetHeight(text.GetHeight());
    box.GetPen()->SetColor(text.GetFont()->GetColor());
    box.GetPen()->SetWidth(2);
    // With a clear brush the shape renderer ends in a stroke without a fill, so the box does not
    // cover what lies beneath.
    box.GetBrush()->SetStyle(bsClear);
    TppPDFRendererShape renderer;
    renderer.TakeReferences(*this);
    renderer.SetDrawCommand(&box);
    renderer.RenderToPDF();
}

// ---------------------------------------------------------------------------
// TppPDFRendererGeneric

TClass TppPDFRendererGeneric::DrawCommandClass()
{
    return TppDrawCommand::ClassInfo();
}

void TppPDFRendererGeneric::RenderToPDF()
{
    TppDrawCommand* command = GetDrawCommand();
    std::unique_ptr<TMetafile> metafile = command->AsMetaFile();
    TppPDFRendererImage renderer;
    renderer.TakeReferences(*this);
    ++FGenericCount;
    const auto* richText = dynamic_cast<const TppDrawRichText*>(command);
    renderer.ForceImage =
        richText && (GetPDFSettings()->GetExportRTFAsBitmap() || richText->GetExportRTFAsBitmap());
    const int32_t quality = GetPDFSettings()->GetMetafileToBitmapQuality();
    std::unique_ptr<TBitmap> bitmap;
    // Without a metafile the command is drawn straight to a bitmap, with a quality of 3 passed as
    // 300. A forced image at quality 1 takes this way too; at higher qualities the image renderer
    // magnifies the metafile itself.
    if (!metafile || (renderer.ForceImage && quality == 1))
        bitmap = TppFileDeviceUtils::DrawCommandToBitmap(command, quality * 100, clWhite);
    TppDrawImage image(nullptr);
    image.GetPicture()->SetGraphic(bitmap ? static_cast<TGraphic*>(bitmap.get()) : metafile.get());
    // The number keeps the names apart: with image export optimized, a repeated name would paint
    // the picture stored first under it.
    image.SetImageName(QStringLiteral("ppGeneric%1").arg(FGenericCount));
    image.SetLeft(command->GetLeft());
    image.SetTop(command->GetTop());
    image.SetWidth(command->GetWidth());
    image.SetHeight(command->GetHeight());
    image.GetBorder()->Assign(command->GetBorder());
    image.SetStretch(true);
    // Rich text and barcodes draw in the command's own space already.
    const bool ownSpace = richText || ppIsDrawCommandOf(command, QStringLiteral("TppDrawBarCode")) ||
                          ppIsDrawCommandOf(command, QStringLiteral("TppDraw2DBarCode"));
    // This changes the image renderer's own copy of the settings, so it has to follow
    // TakeReferences, which would overwrite it, and leaves this renderer's settings as they were.
    if (ownSpace)
        renderer.GetPDFSettings()->SetCanvasInitOrigin(false);
    renderer.SetDrawCommand(&image);
    renderer.RenderToPDF();
}

// ---------------------------------------------------------------------------

void ppRegisterPDFRenderers()
{
    static std::once_flag once;
    // Threads that call at the same time wait until the first has registered everything.
    std::call_once(once, [] {
        TppPDFRendererManager::RegisterRenderer<TppPDFRendererShape>();
        TppPDFRendererManager::RegisterRenderer<TppPDFRendererText>();
        TppPDFRendererManager::RegisterRenderer<TppPDFRendererLine>();
        TppPDFRendererManager::RegisterRenderer<TppPDFRendererImage>();
        TppPDFRendererManager::RegisterRenderer<TppPDFRendererGeneric>();
    });
}
