/*
 * Turns the pages a device receives into pixels, on its own 32-bit bitmap or on a canvas set from
 * outside. A requested page is copied into FPage, then sized, cleared to the page colour and
 * drawn; Draw scales a command to the canvas and lets the command or a renderer paint it. Pages
 * that were not requested only bring the counts of the held page up to date. The scale, the
 * offsets and the scaled page size are shared state that RenderPage settles before drawing begins.
 */
#include "report/foundation/ppGraphicsDevice.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/Forms.h"
#include "report/foundation/ppGraphicsContext.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppGraphicsRenderer.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUnits.h"

#include <mutex>

namespace {

int32_t Round(long double aValue)
{
    return ppRoundToInt32(aValue);
}

} // namespace

TppGraphicsDevice::TppGraphicsDevice(TComponent* aOwner)
    : TppDevice(aOwner), FPage(std::make_unique<TppPage>(nullptr)), FPageImage(std::make_unique<TBitmap>())
{
    // Runs for every device made and again from the class registration, so it must bear repeated
    // calls.
    ppRegisterGraphicsRenderers();
    FPageImage->SetPixelFormat(pf32bit);
}

TppGraphicsDevice::~TppGraphicsDevice()
{
    // The context may point to the canvas of FPageImage, so it goes before the bitmap does.
    FGraphicsContext.reset();
}

void TppGraphicsDevice::ReceivePage(TppPage* aPage)
{
    TppDevice::ReceivePage(aPage);
    OutputPage(aPage);
}

void TppGraphicsDevice::SetStatusForPage(TppPage* aPage)
{
    // The document name is the user's text: it is put in place of its tag,
    // never read as a format.
    const bool completed = GetPublisher() && GetPublisher()->GetReportCompleted();
    // The total goes into the text only once the report is complete; until then, or without a
    // publisher, the page number stands alone.
    if (completed)
        SetStatus(ppFmtLoadStr(10, {aPage->GetAbsolutePageNo(), aPage->GetAbsolutePageCount(),
                                    aPage->GetDocumentName()}));
    else
        SetStatus(ppFmtLoadStr(4, {aPage->GetAbsolutePageNo(), aPage->GetDocumentName()}));
}

void TppGraphicsDevice::OutputPage(TppPage* aPage)
{
    if (GetIsRequestedPage()) {
        if (GetIsMessagePage()) {
            SetStatusForPage(aPage);
            return;
        }
        // Rendering works on a copy, so the counts set later by TakeCalculationPage change FPage
        // and not the sender's page.
        FPage->Assign(aPage);
        RenderPage();
        // Reached even when RenderPage returned early because the page has no size.
        AfterRenderPage(FPage.get());
        return;
    }
    if (aPage->GetCalculation())
        TakeCalculationPage(aPage);
}

void TppGraphicsDevice::TakeCalculationPage(TppPage* aPage)
{
    SetStatus(ppFmtLoadStr(4, {aPage->GetAbsolutePageNo(), aPage->GetDocumentName()}));
    // The document's total applies to whichever page is held, but the page count only within the
    // same control group: with group 1 held and a page of group 2 arriving, a total going from 5
    // to 6 is taken over and PageCount stays.
    if (aPage->GetAbsolutePageCount() != FPage->GetAbsolutePageCount()) {
        FPage->SetAbsolutePageCount(aPage->GetAbsolutePageCount());
        if (aPage->GetControlGroupBreakNo() == FPage->GetControlGroupBreakNo())
            FPage->SetPageCount(aPage->GetPageCount());
    }
    if (!FPage->HasUpdateables())
        return;
    FPage->Update(this);
    // Lets a page on screen show the growing page count; only the main
    // thread has a message queue to run.
    if (TThread::IsMainThread() && Application())
        Application()->ProcessMessages();
}

void TppGraphicsDevice::AfterRenderPage(TppPage*) {}

void TppGraphicsDevice::DoOnPageRendered()
{
    if (OnPageRendered)
        OnPageRendered(this);
}

TBitmap* TppGraphicsDevice::GetPageImage() const
{
    return FPageImage.get();
}

int32_t TppGraphicsDevice::GetAbsolutePageNo() const
{
    return FPage->GetAbsolutePageNo();
}

int32_t TppGraphicsDevice::GetAbsolutePageCount() const
{
    return FPage->GetAbsolutePageCount();
}

TppPage* TppGraphicsDevice::GetPage() const
{
    return FPage.get();
}

TppGraphicsContext* TppGraphicsDevice::GetGraphicsContext()
{
    // Built on first use and again after a reset; the device keeps ownership, so a pointer from
    // here ends with the next reset or replacement.
    if (!FGraphicsContext)
        CreateGraphicsContext();
    return FGraphicsContext.get();
}

void TppGraphicsDevice::SetGraphicsContext(std::unique_ptr<TppGraphicsContext> aContext)
{
    FGraphicsContext = std::move(aContext);
}

void TppGraphicsDevice::FreeGraphicsContext()
{
    FGraphicsContext.reset();
}

void TppGraphicsDevice::SizePageImage()
{
    const TppPageDef* pageDef = FPage->GetPageDef();
    FScaledPageHeight = Round(static_cast<long double>(pageDef->GetspHeight()) * FScale);
    FScaledPageWidth = Round(static_cast<long double>(pageDef->GetspWidth()) * FScale);
    // Multiplied in 64 bits, since 50000 x 50000 would overflow 32. A negative side counts as 0
    // here and would pass the limit, hence its own test below.
    const int64_t pixels = int64_t(std::max(FScaledPageWidth, 0)) * std::max(FScaledPageHeight, 0);
    if (FScaledPageWidth < 0 || FScaledPageHeight < 0 || pixels > ppMaxPageImagePixels)
        throw EPrintError(QStringLiteral("Uma página de %1 x %2 pixels é grande demais para ser "
                                         "desenhada.")
                              .arg(FScaledPageWidth)
                              .arg(FScaledPageHeight));
}

void TppGraphicsDevice::UpdatePageImageSize()
{
    SizePageImage();
    FPageImage->SetSize(FScaledPageWidth, FScaledPageHeight);
}

void TppGraphicsDevice::CreateGraphicsContext()
{
    if (!FCanvas) {
        // The old context is dropped before the bitmap it may point into is replaced.
        FGraphicsContext.reset();
        FPageImage = std::make_unique<TBitmap>();
        FPageImage->SetPixelFormat(pf32bit);
        UpdatePageImageSize();
        FCanvas = FPageImage->GetCanvas();
    }
    auto context = std::make_unique<TppGraphicsContextScreen>(FCanvas, FScale);
    context->SetOffset({FOffsetX, FOffsetY});
    FGraphicsContext = std::move(context);
}

void TppGraphicsDevice::SetCanvas(TCanvas* aValue)
{
    // Set first, because GetGraphicsContext may have to build the context from it. A context of
    // another kind keeps its own canvas.
    FCanvas = aValue;
    if (auto* screen = dynamic_cast<TppGraphicsContextScreen*>(GetGraphicsContext()))
        screen->SetCanvas(aValue);
}

void TppGraphicsDevice::SetScale(double aValue)
{
    FScale = aValue;
    if (FGraphicsContext)
        FGraphicsContext->SetScale(aValue);
    // Only the size follows the new scale here; the page is drawn at it by the next RenderPage.
    UpdatePageImageSize();
}

void TppGraphicsDevice::RenderPage()
{
    const TppPageDef* pageDef = FPage->GetPageDef();
    if (pageDef->GetmmWidth() == 0 || pageDef->GetmmHeight() == 0)
        return;
    BeforeRenderPage();
    // The device's own bitmap is fitted to the page; a canvas from outside is left as it is and
    // only the page's size is worked out.
    if (!FCanvas || FCanvas == FPageImage->GetCanvas()) {
        UpdatePageImageSize();
        // A context made for another canvas is dropped, so that GetGraphicsContext below builds
        // one on the bitmap's.
        if (FCanvas != FPageImage->GetCanvas())
            FGraphicsContext.reset();
        FCanvas = FPageImage->GetCanvas();
    } else {
        SizePageImage();
    }
    TppGraphicsContext* context = GetGraphicsContext();
    TBitmap* image = GetPageImage();
    // Centres the page on the image: 800 pixels on 1000 give an offset of 100, on 600 one of -100.
    // An image just sized to the page gives 0.
    FOffsetX = (image->GetWidth() - FScaledPageWidth) / 2;
    FOffsetY = (image->GetHeight() - FScaledPageHeight) / 2;
    TCanvas* canvas = context->GetCanvas();
    canvas->GetBrush()->SetData(TBrush::Solid(FPageColor));
    canvas->FillRect({FOffsetX, FOffsetY, FOffsetX + FScaledPageWidth, FOffsetY + FScaledPageHeight});
    // The context may have been built with the previous page's offsets, so it gets the new ones
    // before any command is drawn.
    context->SetOffset({FOffsetX, FOffsetY});
    SendEventNotify(this, ppevPageDrawStart, nullptr);
    DrawPage(FPage.get());
    SendEventNotify(this, ppevPageDrawEnd, nullptr);
    AfterDrawCommands();
    DoOnPageRendered();
}

void TppGraphicsDevice::ScaleVertices(TppDrawCommand* aDrawCommand)
{
    const auto left = static_cast<int32_t>(ppFromMMThousandths(aDrawCommand->GetLeft(), utScreenPixels, pprtHorizontal));
    const auto top = static_cast<int32_t>(ppFromMMThousandths(aDrawCommand->GetTop(), utScreenPixels, pprtVertical));
    const auto width =
        static_cast<int32_t>(ppFromMMThousandths(aDrawCommand->GetWidth(), utScreenPixels, pprtHorizontal));
    const auto height =
        static_cast<int32_t>(ppFromMMThousandths(aDrawCommand->GetHeight(), utScreenPixels, pprtVertical));
    const long double scale = FScale;
    aDrawCommand->SetDrawLeft(Round(left * scale) + FOffsetX);
    aDrawCommand->SetDrawTop(Round(top * scale) + FOffsetY);
    // The far edge is scaled from left plus width, not from a rounded width, so neighbours meet.
    // At scale 1.5, left 10 and width 5 end at 22.5, rounded to 22, just where a command with left
    // 15 begins; adding a rounded width of 8 to 15 would give 23.
    aDrawCommand->SetDrawRight(Round((static_cast<long double>(left) + width) * scale) + FOffsetX);
    aDrawCommand->SetDrawBottom(Round((static_cast<long double>(top) + height) * scale) + FOffsetY);
}

bool TppGraphicsDevice::Draw(TppDrawCommand* aDrawCommand)
{
    ScaleVertices(aDrawCommand);
    // The pixel rectangle is already set when a command draws itself. Outline commands count as
    // done with nothing painted; a renderer is made only for a command whose own Draw returns
    // false.
    if (dynamic_cast<TppOutlineDrawCommand*>(aDrawCommand) || aDrawCommand->Draw(this))
        return true;
    const std::unique_ptr<TppGraphicsRendererBase> renderer = TppGraphicsRendererManager::CreateInstance(aDrawCommand);
    renderer->Draw(aDrawCommand, GetGraphicsContext());
    return true;
}

void ppRegisterGraphicsDeviceClasses()
{
    static std::once_flag once;
    // Threads arriving together wait here until the first has finished registering.
    std::call_once(once, [] {
        ppRegisterGraphicsRenderers();
        ppRegisterDeviceClass<TppGraphicsDevice>();
    });
}

VELMIRA_CLASS_INFO(TppGraphicsDevice, table) {}
