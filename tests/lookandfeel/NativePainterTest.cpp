// The native-style painter's themed choices, over a visual-styles library
// that records what it is asked (this platform has none, so the classic
// drawing is what shows elsewhere), and what visual styles change in the
// settings and the Office 2003 colours.

#include "lookandfeel/qaLookAndFeels.h"
#include "lookandfeel/qaWinXPLookAndFeelPainter.h"
#include "lookandfeel/qeOffice11.h"
#include "lookandfeel/qeThemeManager.h"

#include "tests/lookandfeel/LookAndFeelTestTools.h"

#include <gtest/gtest.h>
#include <map>

namespace {

struct TDrawn {
    QString Class;
    int32_t Part, State;
    TRect Rect;
    TRect Clip;
};

// A visual-styles library with one theme per class and fixed answers.
struct TRecordingUxTheme {
    std::map<TqeThemeHandle, QString> Themes;
    TqeThemeHandle Next = 500;
    std::vector<TDrawn> Drawn;
    std::vector<uint32_t> TextFlags;
    std::vector<TRect> TextRects;
    QString ThemeFile = QStringLiteral("C:\\Windows\\Resources\\Themes\\Luna\\Luna.msstyles");
    QString ColorName = QStringLiteral("NormalColor");
    TSize TrueSize{13, 13};
    bool SizeFails = false;
    // The part and state whose region was asked for last.
    std::pair<int32_t, int32_t> RegionAsked{-1, -1};

    TqeLibraryExports Exports()
    {
        TqeLibraryExports e;
        e[QStringLiteral("OpenThemeData")] = TOpenThemeData([this](TqeWindowHandle, const QString& list) {
            Themes[Next] = list;
            return Next++;
        });
        e[QStringLiteral("CloseThemeData")] = TCloseThemeData([](TqeThemeHandle) { return 0; });
        e[QStringLiteral("IsThemeActive")] = TIsThemeActive([] { return true; });
        e[QStringLiteral("DrawThemeBackground")] =
            TDrawThemeBackground([this](TqeThemeHandle theme, TCanvas&, int32_t part, int32_t state,
                                        const TRect& r, const TRect* clip) {
                Drawn.push_back({Themes[theme], part, state, r, clip ? *clip : TRect()});
                return 0;
            });
        // An edge is recorded with its edge kind as part and its sides as state.
        e[QStringLiteral("DrawThemeEdge")] =
            TDrawThemeEdge([this](TqeThemeHandle theme, TCanvas&, int32_t, int32_t, const TRect& r, uint32_t edge,
                                  uint32_t flags, TRect*) {
                Drawn.push_back({Themes[theme] + QStringLiteral(" edge"), int32_t(edge), int32_t(flags), r, TRect()});
                return 0;
            });
        e[QStringLiteral("DrawThemeText")] =
            TDrawThemeText([this](TqeThemeHandle, TCanvas&, int32_t, int32_t, const QString&, int32_t,
                                  uint32_t flags, uint32_t, const TRect& r) {
                TextFlags.push_back(flags);
                TextRects.push_back(r);
                return 0;
            });
        e[QStringLiteral("GetThemePartSize")] = TGetThemePartSize(
            [this](TqeThemeHandle, TCanvas*, int32_t, int32_t, const TRect*, int32_t, TSize& size) {
                if (SizeFails)
                    return int32_t(0x80004005);
                size = TrueSize;
                return 0;
            });
        e[QStringLiteral("GetThemeMargins")] = TGetThemeMargins(
            [](TqeThemeHandle, TCanvas*, int32_t, int32_t, int32_t, const TRect*, TRect& margins) {
                margins = Rect(2, 3, 4, 5);
                return 0;
            });
        e[QStringLiteral("GetThemeBackgroundContentRect")] = TGetThemeBackgroundContentRect(
            [](TqeThemeHandle, TCanvas*, int32_t, int32_t, const TRect& bounding, TRect& content) {
                content = Rect(bounding.Left + 3, bounding.Top + 4, bounding.Right - 3, bounding.Bottom - 4);
                return 0;
            });
        // A part's region is the left half of its rectangle.
        e[QStringLiteral("GetThemeBackgroundRegion")] = TGetThemeBackgroundRegion(
            [this](TqeThemeHandle, TCanvas*, int32_t part, int32_t state, const TRect& r, TRegion& region) {
                RegionAsked = {part, state};
                region = TRegion(Rect(r.Left, r.Top, (r.Left + r.Right) / 2, r.Bottom));
                return 0;
            });
        e[QStringLiteral("GetThemeColor")] =
            TGetThemeColor([](TqeThemeHandle, int32_t, int32_t state, int32_t property, TColor& color) {
                // The text colour fails; the fill colour is told by state.
                if (property == 3803)
                    return int32_t(0x80004005);
                color = RGB(state, 0, 0);
                return 0;
            });
        e[QStringLiteral("GetCurrentThemeName")] =
            TGetCurrentThemeName([this](QString& file, QString& color, QString& size) {
                file = ThemeFile;
                color = ColorName;
                size = QStringLiteral("NormalSize");
                return 0;
            });
        return e;
    }
};

class NativeWithStyles : public ::testing::Test {
protected:
    void SetUp() override
    {
        Exports = Fake.Exports();
        Styles = std::make_unique<LookAndFeelTest::TVisualStylesScope>(&Exports);
        Painter = PaintersManager()->GetPainter(lfsNative);
    }
    void TearDown() override { Styles.reset(); }
    const TDrawn& Last() const { return Fake.Drawn.back(); }
    // A drawing and the class, part and state it should draw last.
    struct TCase {
        std::function<void()> Draw;
        const char* Class;
        int32_t Part, State;
    };
    void ExpectLastDrawn(const std::vector<TCase>& cases)
    {
        for (size_t i = 0; i < cases.size(); ++i) {
            Fake.Drawn.clear();
            cases[i].Draw();
            ASSERT_FALSE(Fake.Drawn.empty()) << "case " << i;
            EXPECT_TRUE(Last().Class.startsWith(QString::fromLatin1(cases[i].Class), Qt::CaseInsensitive))
                << "case " << i << " " << Last().Class.toStdString();
            EXPECT_EQ(Last().Part, cases[i].Part) << "case " << i;
            EXPECT_EQ(Last().State, cases[i].State) << "case " << i;
        }
    }

    TRecordingUxTheme Fake;
    TqeLibraryExports Exports;
    std::unique_ptr<LookAndFeelTest::TVisualStylesScope> Styles;
    TqaCustomLookAndFeelPainter* Painter = nullptr;
    TqaBitmap Sheet{40, 40, pf32bit};
};

} // namespace

TEST_F(NativeWithStyles, PartsAndStatesOfTheThemedElements)
{
    TqaCanvas* c = Sheet.GetqaCanvas();
    const TRect r = Rect(2, 3, 20, 21);
    const std::vector<TCase> cases = {
        // A grayed check is drawn unchecked: hot is state 2 of part 3.
        {[&] { Painter->DrawCheckButton(c, r, qabsHot, cbsGrayed); }, "Button", 3, 2},
        {[&] { Painter->DrawCheckButton(c, r, qabsDisabled, cbsChecked); }, "Button", 3, 8},
        {[&] { Painter->DrawRadioButton(c, 1, 1, qabsPressed, true, false, clDefault); }, "Button", 2, 7},
        {[&] { Painter->DrawButton(c, r, QStringLiteral("Ok"), qabsDefault); }, "Button", 1, 5},
        {[&] {
             Painter->DrawButton(c, r, QStringLiteral("Ok"), qabsHot, true, clDefault, clDefault, false,
                                 true);
         },
         "Toolbar", 1, 2},
        {[&] { Painter->DrawArrow(c, r, qabsPressed, adLeft, true); }, "ScrollBar", 1, 11},
        {[&] { Painter->DrawArrow(c, r, qabsDisabled, adDown, true); }, "ScrollBar", 1, 8},
        {[&] { Painter->DrawScrollBarPart(c, true, r, sbpPageDown, qabsHot); }, "ScrollBar", 5, 2},
        {[&] { Painter->DrawScrollBarPart(c, false, r, sbpPageUp, qabsNormal); }, "ScrollBar", 6, 1},
        {[&] { Painter->DrawExpandButton(c, r, true); }, "TreeView", 2, 2},
        {[&] { Painter->DrawGroupExpandButton(c, r, false, qabsPressed); }, "ExplorerBar", 7, 3},
        {[&] { Painter->DrawSeparator(c, r, true); }, "Toolbar", 5, 1},
        {[&] { Painter->DrawFilterCloseButton(c, r, qabsDefault); }, "Window", 19, 1},
        {[&] { Painter->DrawSizeGrip(c, r, clDefault, coBottomRight); }, "ScrollBar", 10, 1},
    };
    ExpectLastDrawn(cases);
    // The themed caption: centred on one line.
    Fake.TextFlags.clear();
    Painter->DrawButton(c, r, QStringLiteral("Ok"), qabsNormal);
    EXPECT_EQ(Fake.TextFlags, std::vector<uint32_t>{37});
}

TEST_F(NativeWithStyles, GroupButtonHitsAndRecordCaptionsFromTheTheme)
{
    // Hits follow the collapsed button's hot region, not its rectangle.
    const TRect r = Rect(0, 0, 20, 10);
    EXPECT_TRUE(Painter->IsPointOverGroupExpandButton(r, TPoint{3, 5}));
    EXPECT_FALSE(Painter->IsPointOverGroupExpandButton(r, TPoint{15, 5}));
    EXPECT_EQ(Fake.RegionAsked, std::make_pair(7, 2));
    // A record caption is a tab without sides: standing on top, else on its side.
    TqaCanvas* c = Sheet.GetqaCanvas();
    ExpectLastDrawn({
        {[&] { Painter->LayoutViewDrawRecordCaption(c, Rect(2, 2, 30, 12), qagpTop, qabsHot); }, "Tab", 1, 2},
        {[&] { Painter->LayoutViewDrawRecordCaption(c, Rect(2, 2, 12, 30), qagpLeft, qabsNormal); }, "Tab", 1, 1},
    });
}

TEST_F(NativeWithStyles, SizesAndColoursFromTheTheme)
{
    EXPECT_EQ(Painter->ButtonBorderSize(qabsNormal), 3); // left inset of a 100 x 100 content rectangle
    EXPECT_EQ(Painter->CheckBorderSize(), 0);
    EXPECT_EQ(Painter->CheckButtonSize(), (TSize{13, 13}));
    EXPECT_EQ(Painter->FilterCloseButtonSize(), (TPoint{17, 17}));
    // The thumb's smallest length and its content margins (2, 3, 4, 5) along the bar.
    EXPECT_EQ(Painter->ScrollBarMinimalThumbSize(true), 13 + 3 + 5);
    EXPECT_EQ(Painter->ScrollBarMinimalThumbSize(false), 13 + 2 + 4);
    EXPECT_EQ(Painter->BorderSize(), 1);
    EXPECT_EQ(Painter->ButtonFocusRect(Sheet.GetqaCanvas(), Rect(0, 0, 30, 20)), Rect(3, 4, 27, 16));
    EXPECT_EQ(Painter->ButtonColor(qabsHot), RGB(2, 0, 0));
    // A colour the theme does not give: the base painter's.
    EXPECT_EQ(Painter->ButtonSymbolColor(qabsNormal), clBtnText);
    EXPECT_TRUE(Painter->NeedRedrawOnResize());
}

TEST_F(NativeWithStyles, GripperOnlyWhenTheThumbIsLongEnough)
{
    TqaCanvas* c = Sheet.GetqaCanvas();
    const auto parts = [&](const TRect& r, bool horizontal) {
        Fake.Drawn.clear();
        Painter->DrawScrollBarPart(c, horizontal, r, sbpThumbnail, qabsNormal);
        std::vector<int32_t> drawn;
        for (const TDrawn& d : Fake.Drawn)
            drawn.push_back(d.Part);
        return drawn;
    };
    EXPECT_EQ(parts(Rect(0, 0, 17, 30), false), (std::vector<int32_t>{3, 9}));
    EXPECT_EQ(parts(Rect(0, 0, 17, 12), false), (std::vector<int32_t>{3}));
    EXPECT_EQ(parts(Rect(0, 0, 30, 17), true), (std::vector<int32_t>{2, 8}));
    Fake.SizeFails = true;
    EXPECT_EQ(parts(Rect(0, 0, 17, 12), false), (std::vector<int32_t>{3, 9}));
}

TEST_F(NativeWithStyles, SettingsAndOffice11Colours)
{
    TqaLookAndFeel lookAndFeel(nullptr);
    lookAndFeel.SetSkinName(QStringLiteral("Flat"));
    lookAndFeel.SetNativeStyle(true);
    EXPECT_EQ(lookAndFeel.GetActiveStyle(), lfsNative);
    EXPECT_EQ(lookAndFeel.GetPainter(), Painter);
    EXPECT_EQ(lookAndFeel.GetSkinPainter(), nullptr);

    Office11ColorsRefresh();
    EXPECT_EQ(GetOffice11Scheme(), 1);
    EXPECT_TRUE(IsOffice11Themed());
    EXPECT_EQ(Office11HotColor, RGB(0xFF, 0xF4, 0xCC));
    EXPECT_EQ(Office11GroupRowSeparatorColor, Office11GroupByBoxMixColor2);
    EXPECT_EQ(Office11GradientMidPercent, 41);
    // Pressed symbols stay the scheme's symbol colour with a recognised style.
    EXPECT_EQ(PaintersManager()->GetPainter(lfsOffice11)->ButtonSymbolColor(qabsPressed),
              Office11SymbolColor);
    struct TCase {
        const char* File;
        const char* Color;
        uint8_t Scheme;
    };
    // From version 6 on any style file passes; the colour name decides.
    const std::vector<TCase> cases = {{"x\\Luna.msstyles", "HomeStead", 2},
                                      {"Luna.msstyles", "Metallic", 3},
                                      {"Royale.msstyles", "NormalColor", 1},
                                      {"Luna.msstyles", "Aero", 0}};
    for (const TCase& c : cases) {
        Fake.ThemeFile = QString::fromLatin1(c.File);
        Fake.ColorName = QString::fromLatin1(c.Color);
        Office11ColorsRefresh();
        EXPECT_EQ(GetOffice11Scheme(), c.Scheme) << c.File << " " << c.Color;
    }
}

TEST_F(NativeWithStyles, APressedTabReachesOnePixelLower)
{
    TqaCanvas* c = Sheet.GetqaCanvas();
    const TRect tab = Rect(5, 5, 30, 20);
    Fake.Drawn.clear();
    Fake.TextFlags.clear();
    Painter->DrawTab(c, tab, {bTop}, QStringLiteral("Tab"), qabsNormal, false, nullptr, clBlack, clNone);
    ASSERT_EQ(Fake.Drawn.size(), 1u);
    EXPECT_EQ(Fake.Drawn[0].Part, 1);
    EXPECT_EQ(Fake.Drawn[0].State, 1);
    // No left or right side: 2 pixels more on each; clipped one above the bottom.
    EXPECT_EQ(Fake.Drawn[0].Rect, Rect(3, 5, 32, 20));
    EXPECT_EQ(Fake.Drawn[0].Clip, Rect(5, 5, 30, 19));
    // Centred on one line, no prefix, as an edit control writes.
    EXPECT_EQ(Fake.TextFlags, std::vector<uint32_t>{0x2825});
    Fake.Drawn.clear();
    Painter->DrawTab(c, tab, qaAllBorders, QString(), qabsPressed, false, nullptr, clBlack, clNone);
    ASSERT_EQ(Fake.Drawn.size(), 1u);
    EXPECT_EQ(Fake.Drawn[0].State, 3);
    EXPECT_EQ(Fake.Drawn[0].Rect, Rect(5, 5, 30, 21));
    EXPECT_EQ(Fake.Drawn[0].Clip, tab);
    EXPECT_TRUE(Painter->IsDrawTabImplemented(true));
    EXPECT_TRUE(Painter->IsTabHotTrack(false));
    // The tab strips belong to the theme.
    Fake.Drawn.clear();
    TqaBitmap untouched(40, 40, pf32bit);
    Painter->DrawTabBorder(untouched.GetqaCanvas(), tab, bLeft, qaAllBorders, false);
    EXPECT_TRUE(Fake.Drawn.empty());
}

TEST_F(NativeWithStyles, HeadersAndFootersFromTheTheme)
{
    TqaCanvas* c = Sheet.GetqaCanvas();
    const TRect r = Rect(2, 2, 30, 18), text = Rect(4, 4, 28, 16);
    const auto header = [&](TqaButtonState state, bool isLast) {
        Fake.Drawn.clear();
        Fake.TextRects.clear();
        Painter->DrawHeader(c, r, text, {}, qaAllBorders, state, taLeftJustify, vaCenter, false, true,
                            QStringLiteral("Name"), nullptr, clBlack, clWindow, nullptr, isLast);
        EXPECT_EQ(Fake.Drawn.size(), 1u);
        EXPECT_EQ(Fake.TextRects.size(), 1u);
        return Fake.Drawn.empty() ? TDrawn{} : Fake.Drawn.back();
    };
    struct TCase {
        const char* Color;
        TqaButtonState State;
        bool IsLast;
        int32_t Part, ThemeState;
    };
    // The last header's own part only in its normal look and only for the
    // blue and olive schemes.
    const std::vector<TCase> cases = {
        {"NormalColor", qabsNormal, true, 3, 1}, {"HomeStead", qabsDisabled, true, 3, 1},
        {"Metallic", qabsNormal, true, 1, 1},    {"Aero", qabsNormal, true, 1, 1},
        {"NormalColor", qabsHot, true, 1, 2},    {"NormalColor", qabsNormal, false, 1, 1},
        {"NormalColor", qabsPressed, false, 1, 3},
    };
    for (const TCase& k : cases) {
        Fake.ColorName = QString::fromLatin1(k.Color);
        Office11ColorsRefresh();
        const TDrawn d = header(k.State, k.IsLast);
        EXPECT_TRUE(d.Class.startsWith(QStringLiteral("Header"))) << k.Color;
        EXPECT_EQ(d.Part, k.Part) << k.Color << " state " << k.State;
        EXPECT_EQ(d.State, k.ThemeState) << k.Color << " state " << k.State;
        EXPECT_EQ(d.Rect, r);
        // A pressed caption sits one pixel lower and further right.
        if (!Fake.TextRects.empty()) {
            EXPECT_EQ(Fake.TextRects[0], k.State == qabsPressed ? Rect(5, 5, 29, 17) : text);
        }
    }
    // Content 3 in from the left and 4 from the top of 100 x 100.
    EXPECT_EQ(Painter->HeaderBorderSize(), 3);
    EXPECT_EQ(Painter->HeaderControlSectionBorderSize(qabsPressed), 3);
    EXPECT_EQ(Painter->HeaderControlSectionContentBounds(r, qabsNormal), Rect(5, 5, 27, 15));
    EXPECT_EQ(Painter->FooterCellBorderSize(), 3);
    EXPECT_EQ(Painter->FooterCellOffset(), 1);
    EXPECT_EQ(Painter->FooterBorderSize(), 1);

    Fake.Drawn.clear();
    Painter->DrawFooterBorder(c, r);
    ASSERT_EQ(Fake.Drawn.size(), 1u);
    EXPECT_EQ(Fake.Drawn[0].Class, QStringLiteral("Edit edge"));
    EXPECT_EQ(Fake.Drawn[0].Part, 4);  // sunken outer
    EXPECT_EQ(Fake.Drawn[0].State, 15); // every side
    Fake.Drawn.clear();
    Fake.TextRects.clear();
    Painter->DrawFooterCell(c, r, taRightJustify, vaCenter, false, QStringLiteral("12"), nullptr, clBlack,
                            clWindow);
    ASSERT_EQ(Fake.Drawn.size(), 1u);
    EXPECT_TRUE(Fake.Drawn[0].Class.startsWith(QStringLiteral("TrackBar")));
    EXPECT_EQ(Fake.Drawn[0].Part, 1);
    ASSERT_EQ(Fake.TextRects.size(), 1u);
    EXPECT_EQ(Fake.TextRects[0], Rect(7, 7, 25, 13)); // 3 of the cell's border, 2 more
}

TEST_F(NativeWithStyles, SchedulerListsTrackBarsAndBreadcrumbsFromTheTheme)
{
    TqaCanvas* c = Sheet.GetqaCanvas();
    const TRect r = Rect(2, 3, 30, 21);
    TqaViewParams params;
    params.Color = clWindow;
    const std::vector<TCase> cases = {
        {[&] { Painter->DrawSchedulerEventProgress(c, r, Rect(2, 3, 10, 21), params, false); }, "Progress", 3, 0},
        // The navigator's normal state is the tool bar's hot one, its hot
        // state the checked one.
        {[&] { Painter->DrawSchedulerNavigatorButton(c, r, qabsNormal); }, "Toolbar", 1, 2},
        {[&] { Painter->DrawSchedulerNavigatorButton(c, r, qabsHot); }, "Toolbar", 1, 5},
        {[&] { Painter->DrawSchedulerNavigationButtonContent(c, r, Rect(5, 5, 15, 15), true, qabsHot); }, "Tab",
         1, 2},
        {[&] { Painter->DrawGroupBoxFrame(c, r, false, qagpTop, qaAllBorders); }, "Button", 4, 2},
        {[&] { Painter->DrawHintBackground(c, r); }, "ToolTip", 1, 1},
        {[&] { Painter->DrawTrackBarTrack(c, r, TRect(), false, true, false, clDefault); }, "TrackBar", 2, 1},
        {[&] { Painter->DrawTrackBarThumb(c, r, qabsPressed, true, tbtaUp, clDefault); }, "TrackBar", 5, 3},
        {[&] { Painter->DrawTrackBarThumb(c, r, qabsDisabled, false, tbtaBoth, clDefault); }, "TrackBar", 6, 5},
        {[&] { Painter->DrawTrackBarThumb(c, r, qabsDefault, false, tbtaDown, clDefault); }, "TrackBar", 8, 2},
        {[&] {
             TRect header = r;
             Painter->DrawDateNavigatorDateHeader(c, header);
         },
         "Header", 2, 1},
        {[&] { Painter->DrawDropDownListBoxBackground(c, r, true); }, "Menu", 9, 0},
        {[&] { Painter->DrawDropDownListBoxGutterBackground(c, r); }, "Menu", 13, 0},
        {[&] { Painter->DrawDropDownListBoxSelection(c, r, TRect()); }, "Menu", 14, 2},
        {[&] { Painter->DrawDropDownListBoxSeparator(c, r, Rect(0, 0, 8, 0)); }, "Menu", 15, 0},
        // The edit's breadcrumb border element (6) from the NT 6 family on.
        {[&] { Painter->DrawBreadcrumbEditBorders(c, r, qaAllBorders, qebcsFocused); }, "Edit", 6, 5},
        {[&] { Painter->DrawBreadcrumbEditBorders(c, r, qaAllBorders, qebcsDisabled); }, "Edit", 6, 4},
        {[&] { Painter->DrawBreadcrumbEditButton(c, r, qebcbsHot, false, false); }, "Button", 1, 2},
        {[&] { Painter->DrawBreadcrumbEditDropDownButton(c, r, qebcbsFocused, false); }, "Button", 1, 1},
        {[&] { Painter->DrawBreadcrumbEditNode(c, r, qebcbsPressed, true); }, "Button", 1, 3},
        {[&] { Painter->DrawBreadcrumbEditProgressChunk(c, r); }, "Progress", 3, 1},
        {[&] { Painter->DrawBreadcrumbEditProgressChunkOverlay(c, r); }, "Progress", 8, 0},
        {[&] { Painter->DrawBevelFrame(c, r, clBtnShadow, clBtnHighlight, true); }, "Button", 4, 1},
        {[&] { Painter->DrawBevelLine(c, r, clBtnShadow, clBtnHighlight, true); }, "Toolbar", 5, 1},
        {[&] { Painter->DrawBevelLine(c, r, clBtnShadow, clBtnHighlight, false); }, "Toolbar", 6, 1},
    };
    ExpectLastDrawn(cases);
    // At rest a breadcrumb button or node shows nothing.
    Fake.Drawn.clear();
    Painter->DrawBreadcrumbEditButton(c, r, qebcbsNormal, false, false);
    Painter->DrawBreadcrumbEditNode(c, r, qebcbsDisabled, false);
    Painter->DrawBreadcrumbEditNodeDelimiter(c, Rect(5, 5, 5, 20), qebcbsHot);
    EXPECT_TRUE(Fake.Drawn.empty());
}

TEST_F(NativeWithStyles, ThemedRectanglesSizesAndColours)
{
    TqaCanvas* c = Sheet.GetqaCanvas();
    const TRect r = Rect(10, 10, 30, 30);
    const auto drawnRect = [&](const std::function<void()>& draw) {
        Fake.Drawn.clear();
        draw();
        return Fake.Drawn.empty() ? TRect() : Last().Rect;
    };
    // The tip's frame reaches 4 pixels out, clipped to the hint.
    EXPECT_EQ(drawnRect([&] { Painter->DrawHintBackground(c, r); }), Rect(6, 6, 34, 34));
    EXPECT_EQ(Last().Clip, r);
    // Content margins (2, 3, 4, 5): a button reaches 1 pixel out at its
    // sides, by the margins above and below.
    EXPECT_EQ(Painter->BreadcrumbEditButtonContentOffsets(true, false), Rect(2, 3, 4, 5));
    EXPECT_EQ(drawnRect([&] { Painter->DrawBreadcrumbEditButton(c, r, qebcbsHot, true, true); }),
              Rect(9, 7, 31, 35));
    // A node with a delimiter: the left side 1, the others by the margins.
    EXPECT_EQ(drawnRect([&] { Painter->DrawBreadcrumbEditNode(c, r, qebcbsHot, true); }), Rect(9, 7, 34, 35));
    // Borders on two sides: the others pushed out by the sizing margins.
    EXPECT_EQ(drawnRect([&] { Painter->DrawBreadcrumbEditBorders(c, r, {bLeft, bTop}, qebcsHot); }),
              Rect(10, 10, 34, 35));
    // The separator: the part's true height (13) centred, from the gutter + 2.
    EXPECT_EQ(drawnRect([&] { Painter->DrawDropDownListBoxSeparator(c, r, Rect(0, 0, 12, 0)); }),
              Rect(14, 13, 30, 26));
    EXPECT_EQ(Painter->DropDownListBoxSeparatorSize(), 13);
    // The thumb takes the theme's size, centred.
    TRect thumb = Rect(0, 0, 21, 31);
    Painter->CorrectThumbRect(c, thumb, true, tbtaBoth);
    EXPECT_EQ(thumb, Rect(4, 9, 17, 22));
    // The pop-up border: themed, and the rectangle one pixel in.
    TRect popup = r;
    EXPECT_EQ(drawnRect([&] { Painter->DrawEditPopupWindowBorder(c, popup, epbsDefault, false); }), r);
    EXPECT_EQ(Last().Part, 3);
    EXPECT_EQ(Last().State, 3);
    EXPECT_EQ(popup, Rect(11, 11, 29, 29));
    // The splitter's end lines in the combo box's border colour (state 1 of
    // the fake: red 1).
    TqaViewParams params;
    params.Color = clWindow;
    Sheet.GetqaCanvas()->FillRect(Rect(0, 0, 40, 40), clBlack);
    Painter->DrawSchedulerSplitterBorder(c, Rect(0, 0, 40, 6), params, true);
    EXPECT_EQ(Sheet.GetCanvas()->GetPixel(20, 0) & 0xFFFFFF, RGB(1, 0, 0));
    EXPECT_EQ(Sheet.GetCanvas()->GetPixel(20, 5) & 0xFFFFFF, RGB(1, 0, 0));
    EXPECT_EQ(Sheet.GetCanvas()->GetPixel(20, 3) & 0xFFFFFF, ColorToRGB(clWindow));
    EXPECT_EQ(Sheet.GetCanvas()->GetPixel(20, 6) & 0xFFFFFF, clBlack);
    EXPECT_EQ(Painter->DefaultSchedulerBorderColor(), RGB(1, 0, 0));
    EXPECT_EQ(Painter->GetHintBorderColor(), clWindowFrame);
    // The text colours fail in the fake: the base painter's answers.
    EXPECT_EQ(Painter->GroupBoxTextColor(true, qagpTop),
              PaintersManager()->GetPainter(lfsUltraFlat)->GroupBoxTextColor(true, qagpTop));
    EXPECT_EQ(Painter->DropDownListBoxItemTextColor(false), clMenuText);
    // The last month header of a row takes the blue scheme's last part.
    Office11ColorsRefresh();
    TqaViewParams headerParams;
    headerParams.Color = clBtnFace;
    headerParams.TextColor = clBtnText;
    Fake.Drawn.clear();
    Painter->DrawMonthHeader(c, r, QStringLiteral("May"), {nLeft}, headerParams, {}, 0);
    ASSERT_FALSE(Fake.Drawn.empty());
    EXPECT_EQ(Fake.Drawn.front().Part, 3);
    Fake.Drawn.clear();
    Painter->DrawMonthHeader(c, r, QStringLiteral("May"), {nRight}, headerParams, {}, 0);
    ASSERT_FALSE(Fake.Drawn.empty());
    EXPECT_EQ(Fake.Drawn.front().Part, 1);
}
