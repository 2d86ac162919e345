// The platform's visual-styles and GDI+ libraries on the look-and-feel
// library's paths. Goals: an image list of 64 alpha glyphs blended through
// the GDI+ road within twice the plain alpha-blend road; a themed button
// painted through the visual-styles library within three times the classic
// painter's button.

#include "bench/BenchApplication.h"
#include "lookandfeel/LookAndFeel.h"
#include "lookandfeel/qaGraphics.h"
#include "lookandfeel/qaLookAndFeelPainters.h"
#include "lookandfeel/qeGDIPlusClasses.h"
#include "lookandfeel/qeThemeManager.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t kGlyphs = 64, kGlyphSize = 24;

// Each glyph gets its own alpha pattern, so no blend works on a uniform picture. The caller owns
// the bitmaps.
std::vector<std::unique_ptr<TqaBitmap32>> Glyphs()
{
    std::vector<std::unique_ptr<TqaBitmap32>> glyphs;
    for (int32_t i = 0; i < kGlyphs; ++i) {
        auto glyph = std::make_unique<TqaBitmap32>(kGlyphSize, kGlyphSize, true);
        TRGBColors bits(size_t(kGlyphSize * kGlyphSize));
        for (size_t p = 0; p < bits.size(); ++p) {
            // Pixel 10 of glyph 2 gives (70 + 26) % 256 = 96, and so the colour bytes 32, 48 and
            // 96. None exceeds the alpha, as premultiplied pixels require.
            const uint8_t a = uint8_t((p * 7 + size_t(i) * 13) % 256);
            bits[p] = TRGBQuad{uint8_t(a / 3), uint8_t(a / 2), a, a};
        }
        WriteBitmapPixels(glyph.get(), bits, true);
        glyphs.push_back(std::move(glyph));
    }
    return glyphs;
}

void StartGdiPlus()
{
    EnsureBenchApplication();
    RegisterLookAndFeelClasses();
    // The loader goes in before the initialisation, so the exports are within reach when the
    // classes start.
    GPSetLibraryLoader([] { return &GdiPlusExports(); });
    InitializeGDIPlusClasses();
}

// The list drawn one glyph beside the other on a 64 x 24 strip of cells.
template <class F> void DrawList(benchmark::State& state, F&& draw)
{
    // Start-up and glyph building stay ahead of the state loop and are not timed.
    StartGdiPlus();
    const auto glyphs = Glyphs();
    TqaBitmap32 target(kGlyphs * kGlyphSize, kGlyphSize, false);
    for (auto _ : state)
        for (int32_t i = 0; i < kGlyphs; ++i)
            draw(*target.GetCanvas(), *glyphs[size_t(i)], Bounds(i * kGlyphSize, 0, kGlyphSize, kGlyphSize));
    // One iteration draws the whole list, so the rate counts single glyphs: 10 iterations make 640
    // items.
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}

void BM_GlyphListPlainAlphaBlend(benchmark::State& state)
{
    DrawList(state, [](TCanvas& dest, TqaBitmap32& glyph, const TRect& r) {
        AlphaBlendDC(dest, *glyph.GetCanvas(), r, glyph.GetClientRect(), false, 200);
    });
}
BENCHMARK(BM_GlyphListPlainAlphaBlend);

void BM_GlyphListThroughGdiPlus(benchmark::State& state)
{
    // Same cells, glyphs and 200 as the plain road, so the two times differ only by the blending
    // call.
    DrawList(state, [](TCanvas& dest, TqaBitmap32& glyph, const TRect& r) {
        GdiPlusAlphaBlend(dest, &glyph, r, false, 200);
    });
}
BENCHMARK(BM_GlyphListThroughGdiPlus);

template <class F> void PaintButton(benchmark::State& state, TqaLookAndFeelStyle style, F&& setUp)
{
    EnsureBenchApplication();
    RegisterLookAndFeelClasses();
    // Runs before the painter is fetched, so the painter is asked for with the wanted library
    // already loaded.
    setUp();
    TqaBitmap button(75, 23, pf32bit);
    TqaCustomLookAndFeelPainter* painter = PaintersManager()->GetPainter(style);
    for (auto _ : state)
        painter->DrawButton(button.GetqaCanvas(), button.GetClientRect(), QString(), qabsNormal);
    // Undoes what setUp may have loaded, so that a later benchmark does not inherit it. The
    // library is swapped while the manager is ended, the same order as in the visual-styles
    // set-up; after the classic run this is merely a restart.
    EndThemeManager();
    LoadUxTheme(nullptr);
    StartThemeManager();
}

void BM_ButtonClassic(benchmark::State& state)
{
    PaintButton(state, lfsStandard, [] {});
}
BENCHMARK(BM_ButtonClassic);

void BM_ButtonThroughVisualStyles(benchmark::State& state)
{
    PaintButton(state, lfsNative, [] {
        EndThemeManager();
        LoadUxTheme(&VisualStylesExports());
        StartThemeManager();
    });
}
BENCHMARK(BM_ButtonThroughVisualStyles);

} // namespace
