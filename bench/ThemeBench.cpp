// Repainting a 1024 x 80 top dock with two toolbars of 12 items each and a
// status bar, in every registered theme. The goal: Aluminum and Office2007
// within three times the Office2003 time of the same run, the others within
// two times.

#include "bench/BenchApplication.h"
#include "platform/graphics/Bitmap.h"
#include "report/themes/ThemesClasses.h"
#include "report/toolbar/ppWKDReg.h"
#include "report/toolbar/ppWKV.h"
#include "report/toolbar/ppWKVThemes.h"

#include <benchmark/benchmark.h>

namespace {

const char* const ThemeNames[] = {"Office2003", "OfficeXP",   "Default",    "Whidbey",
                                  "Aluminum",   "Office2007", "Outlook2007"};

void PaintBars(TppWKVTheme& theme, TCanvas& canvas)
{
    const TRect dock(0, 0, 1024, 56);
    theme.PaintDock(canvas, dock, dock, 1);
    for (int32_t bar = 0; bar < 2; ++bar) {
        TRect frame(4 + bar * 510, 2, 4 + bar * 510 + 500, 28);
        const int32_t view = VIEW_PLAIN_TOOLBAR;
        theme.PaintBackgnd(canvas, dock, frame, frame, theme.GetViewColor(view), false, view);
        TppWKVToolbarInfo toolbar;
        toolbar.ViewType = view;
        toolbar.AllowDrag = true;
        toolbar.BorderStyle = bsSingle;
        toolbar.BorderSize = TPoint(2, 2);
        toolbar.ClientWidth = 496;
        toolbar.ClientHeight = 22;
        toolbar.EffectiveColor = theme.GetViewColor(view);
        theme.PaintToolbarNCArea(canvas, frame, toolbar);
        for (int32_t i = 0; i < 12; ++i) {
            TppWKVItemInfo item;
            item.ViewType = view;
            item.ItemOptions = ITEM_TOOLBAR_STYLE;
            item.Enabled = i % 5 != 4;
            item.HoverKind = i == 3 ? hkMouseHover : hkNone;
            item.Selected = i == 7;
            item.Pushed = i == 9;
            item.ComboPart = i == 10 ? cpSplitLeft : i == 11 ? cpSplitRight : cpNone;
            const TRect r(frame.Left + 12 + i * 38, 4, frame.Left + 12 + i * 38 + 36, 26);
            theme.PaintButton(canvas, r, item);
            theme.PaintCaption(canvas, r, item, QStringLiteral("Item"),
                               DT_SINGLELINE | DT_CENTER | DT_VCENTER, false);
        }
    }
    TRect status(0, 56, 1024, 80);
    theme.PaintStatusBar(canvas, status, 0);
    for (int32_t panel = 0; panel < 3; ++panel) {
        TRect r(2 + panel * 300, 58, 2 + panel * 300 + 296, 78);
        theme.PaintStatusBar(canvas, r, panel == 2 ? 2 : 1);
    }
    TRect grip(1008, 64, 1024, 80);
    theme.PaintStatusBar(canvas, grip, 3);
}

void BM_ThemeRepaint(benchmark::State& state)
{
    EnsureBenchApplication();
    RegisterToolbarClasses();
    RegisterThemesClasses();
    // "Default" joins the registry when the themed layer first picks a theme.
    CurrentTheme();
    const QString name = QString::fromLatin1(ThemeNames[state.range(0)]);
    TppWKVTheme* theme = AcquireTheme(name);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(1024, 80);
    // The first paint fills the caches (fonts, metal strips, ramps).
    PaintBars(*theme, *bitmap.GetCanvas());
    for (auto _ : state)
        PaintBars(*theme, *bitmap.GetCanvas());
    ReleaseTheme(theme);
    state.SetLabel(name.toStdString());
}
BENCHMARK(BM_ThemeRepaint)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

} // namespace
