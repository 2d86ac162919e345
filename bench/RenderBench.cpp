// Rendering and wrapping. An A4 page of 2,000 texts (plain, wrapped,
// justified, rotated), 500 lines, 50 shapes and 20 images is rendered by the
// graphics device at 600 pixels per inch, beside the same texts and lines
// drawn straight on a canvas of that size: the layout, renderers and device
// should cost at most twice the bare drawing. Word wrapping is timed at
// 1,000 and 10,000 words, reported per word: the cost per word should not
// grow with the text.

#include "BenchApplication.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/ExtCtrls.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppGraphicsDevice.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPlainText.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppUnits.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t ppiRendered = 600;
constexpr int32_t texts = 2000;
constexpr int32_t lines = 500;

template <class T> T* Add(TppPage& aPage, int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight)
{
    auto* command = new T(nullptr);
    command->SetParent(&aPage);
    command->SetLeft(aLeft);
    command->SetTop(aTop);
    command->SetWidth(aWidth);
    command->SetHeight(aHeight);
    return command;
}

// Cell i of a grid of 20 columns over the sheet, in thousandths.
TPoint Cell(int32_t i)
{
    return {10000 + (i % 20) * 9500, 10000 + (i / 20) * 2700};
}

QString TextOf(int32_t i)
{
    return QStringLiteral("Item %1 preço").arg(i);
}

// The whole page, or only its texts and lines (to set beside the straight
// drawing of the same).
void FillPage(TppPage& aPage, bool aTextsAndLinesOnly)
{
    aPage.GetPageDef()->SetmmWidth(210000);
    aPage.GetPageDef()->SetmmHeight(297000);
    aPage.SetFinal(true);
    TStrings wrapped;
    wrapped.Add(QStringLiteral("Item"));
    wrapped.Add(QStringLiteral("preço"));
    for (int32_t i = 0; i < texts; ++i) {
        const TPoint at = Cell(i);
        auto* text = Add<TppDrawText>(aPage, at.X, at.Y, 9000, 2500);
        text->SetText(TextOf(i));
        text->SetTransparent(true);
        text->GetFont()->SetName(QStringLiteral("Arial"));
        text->GetFont()->SetSize(5);
        switch (i % 10) {
        case 7: text->SetWrappedText(&wrapped); break;
        case 8:
            text->SetWrappedText(&wrapped);
            text->SetTextAlignment(taFullJustified);
            break;
        case 9: text->SetAngle(i % 20 == 9 ? 90 : 45); break;
        default: break;
        }
    }
    for (int32_t i = 0; i < lines; ++i) {
        auto* line = Add<TppDrawLine>(aPage, 10000 + (i % 25) * 7600, 10000 + (i / 25) * 13500, 7000, 1000);
        line->SetWeight(0.75f);
        line->SetLineStyle(i % 5 == 0 ? lsDouble : lsSingle);
    }
    if (aTextsAndLinesOnly)
        return;
    for (int32_t i = 0; i < 50; ++i) {
        auto* shape = Add<TppDrawShape>(aPage, 10000 + (i % 10) * 19000, 200000 + (i / 10) * 9000, 15000, 7000);
        shape->SetShapeType(i % 3 == 0 ? stEllipse : (i % 3 == 1 ? stRoundRect : stRectangle));
        shape->SetXCornerRound(2000);
        shape->SetYCornerRound(2000);
        shape->GetBrush()->SetColor(RGB(200, 220, 255));
    }
    TBitmap picture(120, 80);
    picture.GetCanvas()->FillSolidRect({0, 0, 120, 80}, RGB(0, 128, 0));
    for (int32_t i = 0; i < 20; ++i) {
        auto* image = Add<TppDrawImage>(aPage, 10000 + (i % 10) * 19000, 250000 + (i / 10) * 20000, 15000, 10000);
        image->GetPicture()->SetGraphic(&picture);
        image->SetStretch(true);
    }
}

void BM_RenderPage600dpi(benchmark::State& state)
{
    EnsureBenchApplication();
    TppGraphicsDevice device(nullptr);
    FillPage(*device.GetPage(), state.range(0) != 0);
    device.SetScale(static_cast<double>(ppiRendered) / ppScreenPixelsPerInch());
    for (auto _ : state)
        device.RenderPage();
    state.counters["commands"] = device.GetPage()->GetDrawCommandCount();
}
BENCHMARK(BM_RenderPage600dpi)->ArgName("textsAndLinesOnly")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same texts and lines, each one call on the canvas: every line of a
// wrapped text, every word of a justified one, rotated texts with a turned
// font, every stroke of a line.
void BM_DrawTextsAndLinesStraight600dpi(benchmark::State& state)
{
    EnsureBenchApplication();
    const auto px = [](int32_t aValue) {
        return ppRoundToInt32(static_cast<long double>(aValue) / 1000 * ppInchesPerMillimetre * ppiRendered);
    };
    TBitmap image(px(210000), px(297000));
    TCanvas& canvas = *image.GetCanvas();
    // The bitmap counts 96 pixels per inch: a 5-point font drawn as at 600
    // pixels per inch is as many of its pixels high.
    TFont font;
    font.SetName(QStringLiteral("Arial"));
    font.SetHeight(-MulDiv(5, ppiRendered, 72));
    const int32_t lineHeight = [&] {
        canvas.SetFont(&font);
        return canvas.GetTextMetrics().tmHeight;
    }();
    for (auto _ : state) {
        canvas.FillSolidRect({0, 0, image.GetWidth(), image.GetHeight()}, clWhite);
        canvas.GetBrush()->SetStyle(bsClear);
        for (int32_t i = 0; i < texts; ++i) {
            const TPoint at = Cell(i);
            const int32_t x = px(at.X);
            const int32_t y = px(at.Y);
            switch (i % 10) {
            case 7:
            case 8:
                canvas.SetFont(&font);
                canvas.TextOut(x, y, QStringLiteral("Item"));
                canvas.TextOut(x, y + lineHeight, QStringLiteral("preço"));
                break;
            case 9: ppTextOutRotated(canvas, font, x, y + px(2500), TextOf(i), i % 20 == 9 ? 90 : 45); break;
            default:
                canvas.SetFont(&font);
                canvas.TextOut(x, y, TextOf(i));
                break;
            }
        }
        canvas.GetPen()->SetWidth(1);
        for (int32_t i = 0; i < lines; ++i) {
            const int32_t x = px(10000 + (i % 25) * 7600);
            const int32_t y = px(10000 + (i / 25) * 13500);
            const int32_t strokes = i % 5 == 0 ? 2 : 1;
            for (int32_t n = 0; n < 6 * strokes; ++n) {
                canvas.MoveTo(x, y + n);
                canvas.LineTo(x + px(7000), y + n);
            }
        }
    }
}
BENCHMARK(BM_DrawTextsAndLinesStraight600dpi)->Unit(benchmark::kMillisecond);

void BM_WordWrap(benchmark::State& state)
{
    EnsureBenchApplication();
    const auto words = static_cast<int32_t>(state.range(0));
    QString text;
    for (int32_t i = 0; i < words; ++i)
        text += (i % 13 == 12 ? QStringLiteral("parágrafo\r\n") : QStringLiteral("palavra%1 ").arg(i % 97));
    TFont font;
    font.SetName(QStringLiteral("Times New Roman"));
    font.SetSize(10);
    TStrings wrapped;
    for (auto _ : state) {
        int32_t charPos = 0;
        TppPlainText::WordWrap(text, {0, 0, 80000, 100000000}, taFullJustified, false, &font, false, 0, nullptr, nullptr,
                               charPos, &wrapped);
        benchmark::DoNotOptimize(wrapped.GetCount());
    }
    state.counters["per_word"] =
        benchmark::Counter(static_cast<double>(words), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_WordWrap)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
