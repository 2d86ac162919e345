/*
 * Stateless helpers, followed by a thin layer over the file layer's set replacement. Device names
 * are resolved through the device registry: GetFileDeviceClassForName searches the list
 * GetFileDeviceClasses builds, and building it creates one short-lived device per file device
 * class. DrawCommandToBitmap borrows the caller's command for a private page, renders that page
 * and copies the command's rectangle out. TppStagedFiles collects files through Write and Adopt
 * until Commit or Discard settles them.
 */
#include "report/foundation/ppFileDeviceUtils.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Dib.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/ExtCtrls.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppFileDevice.h"
#include "report/foundation/ppZLibCompressor.h"
#include "report/foundation/ppGraphicsDevice.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppUtils.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

// A quarter of an inch beyond the command's right and bottom edges.
constexpr int32_t ppBitmapMargin = 6350;

} // namespace

int32_t TppFileDeviceUtils::MicronsToTwips(int32_t aMicrons)
{
    // The cast drops the fraction: 25400 microns give 25400 * 3.93701e-05 * 1440 = 1440.0008, so
    // 1440, and 1000 microns give 56.69, so 56.
    return static_cast<int32_t>(static_cast<long double>(aMicrons) * InchPerMicron * TwipsPerInch);
}

int32_t TppFileDeviceUtils::PixelsToTwips(int32_t aPixels, int32_t aPixelsPerInch)
{
    // In the default rounding mode a tie goes to the even number: one pixel at 64 per inch is 22.5
    // twips and gives 22. aPixelsPerInch must not be zero, as the quotient would then fit no
    // int32_t.
    return static_cast<int32_t>(std::nearbyint(double(TwipsPerInch) * aPixels / aPixelsPerInch));
}

int32_t TppFileDeviceUtils::PointsToTwips(double aPoints)
{
    return static_cast<int32_t>(std::nearbyint(TwipsPerInch * aPoints / 72));
}

int32_t TppFileDeviceUtils::TwipsToPixels(int32_t aTwips, int32_t aPixelsPerInch)
{
    // 100 twips at 96 pixels per inch are 6.67 pixels and give 6.
    return static_cast<int32_t>(double(aTwips) / TwipsPerInch * aPixelsPerInch);
}

QByteArray TppFileDeviceUtils::CompressStream(const QByteArray& aData, TCompressionLevel aLevel)
{
    return TppZLibCompressor().Compress(aData, aLevel);
}

bool TppFileDeviceUtils::IsFileDevice(const QString& aDeviceName)
{
    const TClass deviceClass = FindDeviceClass(aDeviceName);
    return deviceClass && deviceClass->InheritsFrom(TppFileDevice::ClassInfo());
}

void TppFileDeviceUtils::GetFileDeviceClasses(TppFileDeviceClasses& aFileDeviceClasses)
{
    TStringList names;
    std::vector<TClass> classes;
    ListDeviceNames(names, &classes);
    // Results are appended, so entries already in the caller's vector stay in front.
    for (auto deviceClass = classes.rbegin(); deviceClass != classes.rend(); ++deviceClass) {
        if (!(*deviceClass)->InheritsFrom(TppFileDevice::ClassInfo()))
            continue;
        // The description belongs to the class; a device of its own is asked.
        std::unique_ptr<TComponent> prototype(CreateComponent(*deviceClass, nullptr));
        // The InheritsFrom test above is what makes this cast valid. The prototype dies at the end
        // of the round; only its description and the class are kept.
        aFileDeviceClasses.emplace_back(static_cast<TppFileDevice*>(prototype.get())->DeviceDescription(0),
                                        *deviceClass);
    }
}

TClass TppFileDeviceUtils::GetFileDeviceClassForName(const QString& aDeviceName)
{
    TppFileDeviceClasses classes;
    GetFileDeviceClasses(classes);
    // Both names are tested on one class before the next is looked at, so of two classes sharing a
    // description the one registered later wins.
    for (const auto& [description, deviceClass] : classes)
        if (ppDeviceClassName(deviceClass) == aDeviceName || description == aDeviceName)
            return deviceClass;
    return nullptr;
}

bool TppFileDeviceUtils::ShellExec(const QString& aPathStr, const QString& aCmdStr, const QString& aDefaultDir)
{
    return ppShellExecute(aPathStr, aCmdStr, aDefaultDir);
}

bool TppFileDeviceUtils::ShellExec(const QString& aFileName)
{
    return ShellExec(aFileName, QString(), QFileInfo(aFileName).absolutePath());
}

void TppFileDeviceUtils::WriteLine(TStream& aOutputStream, const QByteArray& aLine)
{
    WriteMem(aOutputStream, aLine);
    // The count of 2 leaves out the literal's terminating null.
    aOutputStream.WriteBuffer("\r\n", 2);
}

void TppFileDeviceUtils::WriteMem(TStream& aOutputStream, const QByteArray& aBuffer)
{
    aOutputStream.WriteBuffer(aBuffer.constData(), aBuffer.size());
}

QByteArray TppFileDeviceUtils::AnsiBytes(const QString& aText)
{
    return EncodeSingleByte(aText, 1252);
}

std::unique_ptr<TBitmap> TppFileDeviceUtils::DrawCommandToBitmap(TppDrawCommand* aDrawCommand,
                                                                 int32_t aScalePercentage, TColor aBackgroundColor)
{
    TppGraphicsDevice device(nullptr);
    TppPage* page = device.GetPage();
    // The command keeps its own position, so the page must reach from the origin to beyond it:
    // left 10000 and width 20000 give 10000 + 20000 + 6350 = 36350.
    const int32_t width = aDrawCommand->GetLeft() + aDrawCommand->GetWidth() + ppBitmapMargin;
    const int32_t height = aDrawCommand->GetTop() + aDrawCommand->GetHeight() + ppBitmapMargin;
    page->GetPageDef()->SetmmWidth(width);
    page->GetPageDef()->SetmmHeight(height);
    page->SetFinal(true);

    // The background goes on the page before the command so that it lies beneath it; psClear keeps
    // an outline from showing at its edges.
    auto* background = new TppDrawShape(nullptr);
    background->SetParent(page);
    background->SetWidth(width);
    background->SetHeight(height);
    background->GetBrush()->SetColor(aBackgroundColor);
    background->GetPen()->SetStyle(psClear);
    background->SetShapeType(stRectangle);
    page->AddDrawCommand(aDrawCommand);
    // The command belongs to the caller, so it must leave the page even when rendering raises. The
    // guard is declared after the device and is therefore destroyed first, while the page still
    // exists.
    struct TTakeOff {
        TppPage* Page;
        TppDrawCommand* Command;
        ~TTakeOff() { Page->RemoveDrawCommand(Command); }
    } takeOff{page, aDrawCommand};

    device.SetScale(aScalePercentage / 100.0);
    device.RenderPage();
    const TRect area{aDrawCommand->GetDrawLeft(), aDrawCommand->GetDrawTop(), aDrawCommand->GetDrawRight(),
                     aDrawCommand->GetDrawBottom()};
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf32bit);
    // A negative extent counts as zero; the bitmap is then returned empty and nothing is copied.
    bitmap->SetSize(std::max(area.Width(), 0), std::max(area.Height(), 0));
    if (!bitmap->GetEmpty())
        bitmap->GetCanvas()->CopyRect({0, 0, area.Width(), area.Height()}, *device.GetPageImage()->GetCanvas(),
                                      area);
    return bitmap;
}

// ---------------------------------------------------------------------------
// TppStagedFiles

void TppStagedFiles::Write(const QString& aFileName, const QByteArray& aBytes)
{
    FFiles.Add(aFileName, aBytes);
}

void TppStagedFiles::Adopt(std::unique_ptr<TFileReplacement> aFile, const QString& aFileName)
{
    FFiles.Adopt(std::move(aFile), aFileName);
}

void TppStagedFiles::Commit()
{
    // Cleared first, so a Commit that raises leaves no names of an earlier set behind.
    FCommitted.clear();
    FCommitted = FFiles.Commit();
    // The loop walks FCommitted itself, so a handler must not call Commit or Discard on this
    // object. If it raises, the files are already in place and the remaining names are not
    // announced.
    if (OnCommitted)
        for (const QString& fileName : FCommitted)
            OnCommitted(fileName);
}

void TppStagedFiles::Discard()
{
    FFiles.Discard();
    FCommitted.clear();
}
