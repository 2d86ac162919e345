// Every painting operation of every theme, look and scheme over empty,
// inverted, one-pixel and ordinary rectangles, with item records from all
// zeros to every flag: nothing divides by zero or reads out of bounds (the
// sanitizers watch), and nothing lands outside the clip.

#include "report/themes/ppWKVAluminumTheme.h"
#include "report/themes/ppWKVOffice2003Theme.h"
#include "report/themes/ppWKVOutLook2007Theme.h"
#include "report/themes/ppWKVVclStyleTheme.h"
#include "report/themes/ppWKVWhidbeyTheme.h"
#include "report/themes/ppWKVqztThemes.h"

#include "ThemeCanvas.h"
#include "tests/report/toolbar/RecordingVisualStyles.h"
#include "platform/ui/ImgList.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// Seven rectangles in this order: empty, inverted, one pixel, one pixel wide, one pixel high, and
// two ordinary ones. All of them keep at least five pixels from the edges of the 60 by 60 canvas
// in Sweep, so a stroke that strays past its rectangle still has pixels to land on and be counted.
std::vector<TRect> Rects()
{
    return {TRect(20, 20, 20, 20), TRect(30, 30, 10, 10), TRect(20, 20, 21, 21), TRect(20, 20, 21, 40),
            TRect(20, 20, 40, 21), TRect(10, 12, 50, 34), TRect(5, 5, 55, 55)};
}

// Returns one value-initialised record followed by ten drawn from a generator with a fixed seed.
// The same build draws the same records on every run, so a failure can be repeated. Adding,
// removing or moving a draw shifts the values that come after it.
std::vector<TppWKVItemInfo> Infos()
{
    std::vector<TppWKVItemInfo> infos(1);
    std::mt19937 random(7);
    const int32_t views[] = {0, VIEW_PLAIN_TOOLBAR, VIEW_MENU_BAR, VIEW_POPUP_MENU, VIEW_POPUP_CONTROL,
                             VIEW_POPUP_TOOLBOX, VIEW_DOCK_PANEL, VIEW_STATUS_BAR};
    for (int32_t i = 0; i < 10; ++i) {
        TppWKVItemInfo info;
        // One view type is picked, and each of the two flags is multiplied by 0 or 1, so it joins
        // about half the time. The flags can also appear on view type 0.
        info.ViewType = views[random() % std::size(views)] | static_cast<int32_t>(random() % 2) * VIEW_OPAQUE_ITEMS |
                        static_cast<int32_t>(random() % 2) * VIEW_FLOATING;
        info.ItemOptions = static_cast<int32_t>(random() % 64);
        info.Enabled = random() % 2;
        info.Pushed = random() % 2;
        info.HoverKind = static_cast<TppWKVHoverKind>(random() % 3);
        info.Selected = random() % 2;
        info.IsVertical = random() % 2;
        info.ComboPart = static_cast<TppWKVComboPart>(random() % 4);
        info.IsPopupParent = random() % 2;
        // Ranges from -5 to 24. The cast comes before the subtraction because the generator's
        // values are unsigned, and 0 - 5 would wrap to a huge number instead of giving -5.
        info.PopupMargin = static_cast<int32_t>(random() % 30) - 5;
        infos.push_back(info);
    }
    return infos;
}

using TPaint = std::function<void(TppWKVTheme&, TCanvas&, TRect, TppWKVItemInfo&)>;

// Wraps each painting operation in one common signature, so that Sweep can run them in a plain
// loop. Arguments that an item record does not have are derived from its fields by remainders. The
// image operations capture the raw list pointer, so the list must outlive the returned functions.
std::vector<TPaint> Paints(TCustomImageList* list)
{
    // The position in this list is the operation number in a failure message, counted from 0: the
    // two background calls are 0 and 1, PaintButton is 2. A new entry in the middle renumbers
    // those after it.
    return {
        [](TppWKVTheme& t, TCanvas& c, TRect r, TppWKVItemInfo& i) { t.PaintBackgnd(c, TRect(), r, r, clRed, false, i.ViewType); },
        [](TppWKVTheme& t, TCanvas& c, TRect r, TppWKVItemInfo& i) { t.PaintBackgnd(c, r, r, r, clRed, false, i.ViewType); },
        [](TppWKVTheme& t, TCanvas& c, TRect r, TppWKVItemInfo& i) { t.PaintButton(c, r, i); },
        [](TppWKVTheme& t, TCanvas& c, TRect r, TppWKVItemInfo& i) { t.PaintCaption(c, r, i, "&File", 0, i.IsVertical); },
        [](TppWKVTheme& t, TCanvas& c, TRect r, TppWKVItemInfo& i) { t.PaintCheckMark(c, r, i); },
        [](TppWKVTheme& t, TCanvas& c, TRect r, TppWKVItemInfo& i) { t.PaintChevron(c, r, i); },
        [](TppWKVTheme& t, TCanvas& c, TRect r, TppWKVItemInfo& i) {
            TppWKVEditInfo edit;
            // The margin doubles as a button width, so the frame meets negative widths and widths
            // greater than the whole rectangle, such as 24 in a rectangle one pixel wide.
            edit.RightBtnWidth = i.PopupMargin;
            edit.RightBtnInfo.ButtonType = 1 + i.ItemOptions % 2;
            // With ItemOptions 37 the type above is 1 + 37 % 2 = 2 and the state is 37 % 16 = 5.
            edit.RightBtnInfo.ButtonState = i.ItemOptions % 16;
            t.PaintEditFrame(c, r, i, edit);
        },
        [](TppWKVTheme& t, TCanvas& c, TRect r, TppWKVItemInfo& i) {
            TppWKVEditBtnInfo button{1 + i.ItemOptions % 3, i.ItemOptions % 16};
            t.PaintEditButton(c, r, i, button);
        },
        [](TppWKVTheme& t, TCanvas& c, TRect r, TppWKVItemInfo& i) { t.PaintDock(c, r, r, 1 + i.ItemOptions % 4); },
        [](TppWKVTheme& t, TCanvas& c, TRect r, TppWKVItemInfo& i) {
            TppWKVDockPanelInfo panel;
            panel.ViewType = i.ViewType;
            panel.IsVertical = i.IsVertical;
            panel.ShowCaption = i.Enabled;
            panel.CloseButtonState = i.ItemOptions % 8;
            // The remainder keeps the sign of the margin, so borders can be negative: a margin of
            // -5 gives -1 and -2, a margin of 24 gives 0 and 0.
            panel.BorderSize = TPoint(i.PopupMargin % 4, i.PopupMargin % 3);
            panel.Caption = QStringLiteral("Panel");
            panel.EffectiveColor = clBtnFace;
            t.PaintDockPanelNCArea(c, r, panel);
        },
        [](TppWKVTheme& t, TCanvas& c, TRect r, TppWKVItemInfo& i) { t.PaintDropDownArrow(c, r, i); },
        [](TppWKVTheme& t, TCanvas& c, TRect r, TppWKVItemInfo& i) {
            TppWKVWindowInfo window;
            window.ViewType = i.ViewType;
            window.ShowCaption = i.Enabled;
            window.Active = i.Pushed;
            window.CloseButtonState = i.ItemOptions % 8;
            window.RedrawPart = i.ItemOptions % 8;
            window.FloatingBorderSize = TPoint(i.PopupMargin % 4, 3);
            // Small rectangles make the client size negative: the one-pixel rectangle gives 1 - 6
            // = -5 wide and 1 - 20 = -19 high, while the 40 by 22 one gives 34 by 2.
            window.ClientWidth = r.Width() - 6;
            window.ClientHeight = r.Height() - 20;
            window.Caption = QStringLiteral("Floating");
            t.PaintFloatingBorder(c, r, window);
        },
        [](TppWKVTheme& t, TCanvas& c, TRect r, TppWKVItemInfo& i) { t.PaintFrame(c, r, i); },
        [list](TppWKVTheme& t, TCanvas& c, TRect r, TppWKVItemInfo& i) { t.PaintImage(c, r, i, list, 0); },
        [list](TppWKVTheme& t, TCanvas& c, TRect r, TppWKVItemInfo& i) { t.PaintImage(c, r, i, list, 5); },
        [](TppWKVTheme& t, TCanvas& c, TRect r, TppWKVItemInfo& i) { t.PaintMDIButton(c, r, i, i.ItemOptions % 5); },
        [](TppWKVTheme& t, TCanvas& c, TRect r, TppWKVItemInfo& i) { t.PaintMenuItem(c, r, i); },
        [](TppWKVTheme& t, TCanvas& c, TRect r, TppWKVItemInfo& i) { t.PaintPageScrollButton(c, r, i.ItemOptions % 6, i.Pushed); },
        [](TppWKVTheme& t, TCanvas& c, TRect r, TppWKVItemInfo& i) {
            TppWKVPopupInfo popup;
            popup.ViewType = i.ViewType;
            // A parent that ends at the popup's top edge or reaches up to two pixels below it. For
            // the popup (10, 12, 50, 34) with margin -5 and ItemOptions 37 it is (5, -8, 40, 13).
            // As the margin stays below 30, the parent's left remains left of its right.
            popup.ParentRect = TRect(r.Left + i.PopupMargin, r.Top - 20, r.Left + 30, r.Top + i.ItemOptions % 3);
            t.PaintPopupNCArea(c, r, popup);
        },
        [](TppWKVTheme& t, TCanvas& c, TRect r, TppWKVItemInfo& i) { t.PaintSeparator(c, r, i, i.Selected, i.Pushed); },
        [](TppWKVTheme& t, TCanvas& c, TRect r, TppWKVItemInfo& i) {
            TppWKVToolbarInfo toolbar;
            toolbar.ViewType = i.ViewType;
            toolbar.IsVertical = i.IsVertical;
            toolbar.AllowDrag = i.Enabled;
            toolbar.BorderStyle = i.Selected ? bsSingle : bsNone;
            toolbar.DragHandleStyle = i.ItemOptions % 4;
            toolbar.CloseButtonState = i.ItemOptions % 8;
            toolbar.ClientWidth = r.Width();
            toolbar.ClientHeight = r.Height();
            toolbar.EffectiveColor = clBtnFace;
            t.PaintToolbarNCArea(c, r, toolbar);
        },
        [](TppWKVTheme& t, TCanvas& c, TRect r, TppWKVItemInfo& i) { t.PaintFrameControl(c, r, i.ItemOptions % 4, i.ItemOptions, nullptr); },
        [](TppWKVTheme& t, TCanvas& c, TRect r, TppWKVItemInfo& i) { t.PaintStatusBar(c, r, i.ItemOptions % 5); },
    };
}

// Runs 23 operations over 7 rectangles and 11 records, 1771 paintings for each theme. The first
// stray pixel ends the sweep, because ASSERT_EQ returns from this function. It does not return
// from the caller, which still runs its own clean-up.
void Sweep(TppWKVTheme& theme, TCustomImageList* list)
{
    const std::vector<TPaint> paints = Paints(list);
    const std::vector<TppWKVItemInfo> infos = Infos();
    for (size_t p = 0; p < paints.size(); ++p)
        for (const TRect& r : Rects())
            for (TppWKVItemInfo info : infos) {
                // A fresh canvas each time ties a stray pixel to exactly one operation, rectangle
                // and record.
                TThemeCanvas canvas(60, 60);
                const int32_t saved = canvas.Canvas().SaveDC();
                canvas.Canvas().IntersectClipRect(r);
                paints[p](theme, canvas.Canvas(), r, info);
                // Pixels outside the clip read back only without it.
                canvas.Canvas().RestoreDC(saved);
                // Normalised so that the inverted rectangle (30, 30, 10, 10) is compared as (10,
                // 10, 30, 30).
                ASSERT_EQ(canvas.CountOutside(r.Normalized()), 0)
                    << theme.GetName().toStdString() << " operation " << p << " rect " << r.Left << "," << r.Top << ","
                    << r.Right << "," << r.Bottom;
            }
}

std::unique_ptr<TImageList> OneImage() { return SolidImageList(0x208040); }

TEST(ThemeSweep, ThePlatformLookThroughAStyleStaysInsideItsClipToo)
{
    const auto list = OneImage();
    auto library = std::make_shared<TRecordingVisualStyles>();
    // Regions as large as their rectangles, so the frames around them paint.
    library->RegionInset = 0;
    // Declared before the theme and therefore destroyed after it, so the style is in place for the
    // theme's whole life.
    TVisualStylesOn styles(library);
    TppWKVDefaultTheme platform(QStringLiteral("Platform"));
    Sweep(platform, list.get());
    // Shows that the painting really went through the recording style. Without this, a theme that
    // bypassed the style could pass the sweep.
    EXPECT_FALSE(library->Drawn.empty());
}

// One theme (or a few, for the low-colour display) swept per case, so the
// cases spread over the processors.
struct TSweepCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* Name;
    std::function<void(TCustomImageList*)> Run;
};

template <class TTheme> void SweepTheme(const char* aName, TCustomImageList* aList)
{
    TTheme theme((QString::fromLatin1(aName)));
    Sweep(theme, aList);
}

// TScheme is deduced from the argument, so callers name only the theme, and the Office 2003 and
// Office 2007 enumerations both fit.
template <class TTheme, class TScheme> void SweepScheme(const char* aName, TScheme aScheme, TCustomImageList* aList)
{
    TTheme theme((QString::fromLatin1(aName)));
    theme.SetColorScheme(aScheme);
    Sweep(theme, aList);
}

// The table is built during static initialisation, but a theme is created only when its Run is
// called. By then the test environment has registered the classes.
const TSweepCase SweepCases[] = {
    // The schemes differ only in colours: one table scheme and the blend.
    {"Office2003Blue", [](TCustomImageList* l) { SweepScheme<TppWKVOffice2003Theme>("Office2003", osBlue, l); }},
    {"Office2003Blend", [](TCustomImageList* l) { SweepScheme<TppWKVOffice2003Theme>("Office2003", osUnknown, l); }},
    {"OfficeXP", [](TCustomImageList* l) { SweepTheme<TppWKVOfficeXPTheme>("OfficeXP", l); }},
    {"Default", [](TCustomImageList* l) { SweepTheme<TppWKVVclStyleTheme>("Default", l); }},
    // Whidbey's gradients through the platform fill and in bands.
    {"Whidbey", [](TCustomImageList* l) { SweepTheme<TppWKVWhidbeyTheme>("Whidbey", l); }},
    {"WhidbeyInBands",
     [](TCustomImageList* l) {
         HideGradientFillForTesting(true);
         SweepTheme<TppWKVWhidbeyTheme>("Whidbey", l);
         // The switch outlives the theme, so it must be turned back here or later cases in the
         // same process would also paint in bands. A failed sweep still reaches this line.
         HideGradientFillForTesting(false);
     }},
    {"Platform", [](TCustomImageList* l) { SweepTheme<TppWKVDefaultTheme>("Platform", l); }},
    {"Aluminum", [](TCustomImageList* l) { SweepTheme<TppWKVAluminumTheme>("Aluminum", l); }},
    {"Office2007Blue", [](TCustomImageList* l) { SweepScheme<TppWKVOffice2007Theme>("Office2007", Office2007::osBlue, l); }},
    {"Office2007Black",
     [](TCustomImageList* l) { SweepScheme<TppWKVOffice2007Theme>("Office2007", Office2007::osBlack, l); }},
    {"Office2007Blend",
     [](TCustomImageList* l) { SweepScheme<TppWKVOffice2007Theme>("Office2007", Office2007::osUnknown, l); }},
    {"Outlook2007Blue",
     [](TCustomImageList* l) { SweepScheme<TppWKVOutlook2007Theme>("Outlook2007", Office2007::osBlue, l); }},
    {"Outlook2007Black",
     [](TCustomImageList* l) { SweepScheme<TppWKVOutlook2007Theme>("Outlook2007", Office2007::osBlack, l); }},
    {"Outlook2007Blend",
     [](TCustomImageList* l) { SweepScheme<TppWKVOutlook2007Theme>("Outlook2007", Office2007::osUnknown, l); }},
    {"LowColour",
     [](TCustomImageList* l) {
         // Set before the three themes are created and undone after the last, because the theme
         // manager is shared with the other cases. The theme's name in the failure message tells
         // which of the three failed.
         WKVThemeManager().ForceLowColorDisplay(true);
         SweepTheme<TppWKVOffice2003Theme>("Office2003", l);
         SweepTheme<TppWKVAluminumTheme>("Aluminum", l);
         SweepTheme<TppWKVOffice2007Theme>("Office2007", l);
         WKVThemeManager().ForceLowColorDisplay(false);
     }},
};

class EveryPaintStaysInsideItsClipForAnyRecord : public ::testing::TestWithParam<TSweepCase> {};

TEST_P(EveryPaintStaysInsideItsClipForAnyRecord, Theme)
{
    // Owns the images until the case has finished; Run and the painting operations only borrow the
    // pointer.
    const auto list = OneImage();
    GetParam().Run(list.get());
}

// Names each test after its case instead of its index, for example
// ThemeSweep/EveryPaintStaysInsideItsClipForAnyRecord.Theme/WhidbeyInBands, so a single theme can
// be picked with a filter.
INSTANTIATE_TEST_SUITE_P(ThemeSweep, EveryPaintStaysInsideItsClipForAnyRecord, ::testing::ValuesIn(SweepCases),
                         [](const ::testing::TestParamInfo<TSweepCase>& aInfo) { return std::string(aInfo.param.Name); });

} // namespace
