/*
 * Gives drawing surfaces the font resolution of a target device, so that text measured on them
 * matches it. The bitmap canvas and the metafile canvas both hook OnChanging and pass their font
 * through ppKeepFontResolution before drawing goes on. The bitmap is stretched onto its reference
 * device at the end, while the metafile records for it. TppReferenceDevice supplies such a device
 * from a printer, or from the screen's resolution when no printer context can be had.
 */
#include "report/foundation/ppDeviceCanvas.h"

#include "platform/core/TypInfo.h"
#include "platform/graphics/Metafile.h"
#include "platform/printing/PrintJob.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Threads.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrintr.h"
#include "report/foundation/ppUnits.h"

#include <algorithm>

TppDeviceCompatibleCanvas::TppDeviceCompatibleCanvas(TCanvas& aReference, int32_t aHeight, int32_t aWidth)
    : FReference(aReference), FBitmap(aWidth, aHeight)
{
    TCanvas& canvas = GetCanvas();
    canvas.FillSolidRect({0, 0, aWidth, aHeight}, clWhite);
    canvas.SetMapMode(MM_TEXT);
    KeepFontResolution();
    // Checked before every drawing call, after the bitmap's own bookkeeping.
    canvas.OnChanging = [this, previous = canvas.OnChanging](TObject* aSender) {
        if (previous)
            previous(aSender);
        KeepFontResolution();
    };
}

void TppDeviceCompatibleCanvas::RenderToDevice(const TRect& aDestRect, TCopyMode aCopyMode)
{
    FReference.StretchBlt(aDestRect, GetCanvas(), {0, 0, GetWidth(), GetHeight()},
                          static_cast<uint32_t>(aCopyMode));
}

void TppDeviceCompatibleCanvas::KeepFontResolution()
{
    ppKeepFontResolution(GetCanvas(), FReference.GetDeviceCaps(LOGPIXELSY));
}

void ppKeepFontResolution(TCanvas& aCanvas, int32_t aResolution)
{
    TFont& font = *aCanvas.GetFont();
    // A resolution of zero or less leaves the font as it is.
    if (aResolution <= 0 || font.GetPixelsPerInch() == aResolution)
        return;
    // The size is read before the resolution changes and set again afterwards, so the pixel height
    // follows: 12 points are 16 pixels at 96 per inch and 100 at 600.
    const int32_t size = font.GetSize();
    font.SetPixelsPerInch(aResolution);
    font.SetSize(size);
}

namespace {

TMetafile& CheckedMetafile(TMetafile* aMetafile)
{
    // Runs while the base constructor's arguments are evaluated, so a null metafile is reported
    // before the base sees it.
    if (!aMetafile)
        throw EArgumentException(QStringLiteral("TppMetaFileCanvas.CreateCanvas: Metafile is nil."));
    return *aMetafile;
}

} // namespace

VELMIRA_CLASS_INFO(TppMetaFileCanvas, table) {}

TppMetaFileCanvas::TppMetaFileCanvas(TMetafile* aMetafile, const TCanvas& aReferenceDevice)
    : TMetafileCanvas(aMetafile, aReferenceDevice.DeviceCaps(), CheckedMetafile(aMetafile).GetCreatedBy(),
                      CheckedMetafile(aMetafile).GetDescription()),
      FPixelsPerInch{aReferenceDevice.GetDeviceCaps(LOGPIXELSX), aReferenceDevice.GetDeviceCaps(LOGPIXELSY)}
{
    ppKeepFontResolution(*this, FPixelsPerInch.Y);
    // Checked before every drawing call, so a font assigned later follows too.
    OnChanging = [this](TObject*) { ppKeepFontResolution(*this, FPixelsPerInch.Y); };
}

TppReferenceDevice::TppReferenceDevice(TppPage* aPage)
{
    // The page's setup is written into the printer below, so another thread must not use the
    // shared one.
    if (!TThread::IsMainThread())
        FOwnPrinter = std::make_unique<TppPrinter>();
    TppPrinter* printer = FOwnPrinter ? FOwnPrinter.get() : ppGetPrinter();
    if (aPage && aPage->GetPrinterSetup())
        printer->SetPrinterSetup(aPage->GetPrinterSetup());
    try {
        FCanvas = printer->GetDC();
    } catch (const EPrintError&) {
        // A print error counts like a missing context; other exceptions leave the constructor.
        FCanvas = nullptr;
    }
    if (!FCanvas) {
        TPrinterMetrics screen;
        screen.PixelsPerInchX = screen.PixelsPerInchY = ppScreenPixelsPerInch();
        // FScreen owns this canvas; FCanvas only points to it.
        FScreen = CreatePrinterInfoCanvas(screen, true);
        FCanvas = FScreen.get();
    }
}

TppReferenceDevice::~TppReferenceDevice() = default;

int32_t TppReferenceDevice::PixelsPerInch(int32_t aIndex) const
{
    // The lower bound lets callers divide by the result.
    return std::max(FCanvas->GetDeviceCaps(aIndex), 1);
}
