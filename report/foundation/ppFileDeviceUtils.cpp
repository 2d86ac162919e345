#include "report/foundation/ppFileDeviceUtils.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Dib.h"
#include "platform/rtl/CodePage.h"
#include "platform/ui/ExtCtrls.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppGraphicsDevice.h"
#include "report/foundation/ppPrinterSetup.h"

#include <algorithm>

namespace {

// A quarter of an inch beyond the command's right and bottom edges.
constexpr int32_t ppBitmapMargin = 6350;

} // namespace

QByteArray TppFileDeviceUtils::AnsiBytes(const QString& aText)
{
    QByteArray bytes;
    if (TryEncodeWin1252(aText, bytes))
        return bytes;
    bytes.clear();
    bytes.reserve(aText.size());
    for (const QChar c : aText) {
        QByteArray one;
        bytes.append(TryEncodeWin1252(QString(c), one) ? one : QByteArray("?"));
    }
    return bytes;
}

std::unique_ptr<TBitmap> TppFileDeviceUtils::DrawCommandToBitmap(TppDrawCommand* aDrawCommand,
                                                                 int32_t aScalePercentage, TColor aBackgroundColor)
{
    TppGraphicsDevice device(nullptr);
    TppPage* page = device.GetPage();
    const int32_t width = aDrawCommand->GetLeft() + aDrawCommand->GetWidth() + ppBitmapMargin;
    const int32_t height = aDrawCommand->GetTop() + aDrawCommand->GetHeight() + ppBitmapMargin;
    page->GetPageDef()->SetmmWidth(width);
    page->GetPageDef()->SetmmHeight(height);
    page->SetFinal(true);

    auto* background = new TppDrawShape(nullptr);
    background->SetParent(page);
    background->SetWidth(width);
    background->SetHeight(height);
    background->GetBrush()->SetColor(aBackgroundColor);
    background->GetPen()->SetStyle(psClear);
    background->SetShapeType(stRectangle);
    page->AddDrawCommand(aDrawCommand);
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
    bitmap->SetSize(std::max(area.Width(), 0), std::max(area.Height(), 0));
    if (!bitmap->GetEmpty())
        bitmap->GetCanvas()->CopyRect({0, 0, area.Width(), area.Height()}, *device.GetPageImage()->GetCanvas(),
                                      area);
    return bitmap;
}
