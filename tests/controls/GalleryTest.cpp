// A gallery of the enhanced controls in their looks and states, written as
// screenshots under the test output folder to be looked at.

#include "controls/KvButton.h"
#include "controls/KvPanel.h"
#include "controls/KvStatus.h"
#include "controls/KvTabs.h"
#include "platform/ui/Forms.h"
#include "tests/support/ui/RecordingStyles.h"
#include "tests/support/ui/UiHarness.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <optional>

namespace {

// App is declared before Form because members are initialised in that order and Form's initialiser
// already calls App. Googletest builds a new fixture for each test, so the tests share no
// controls.
struct GalleryTest : ::testing::Test {
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();

    // Form goes to the constructor whatever the parent is, so a pane placed on the status bar is
    // still created with the form. Bounds and caption are set before the parent, so the control
    // joins it already placed and named.
    template <class T> T* Add(TWinControl* parent, int32_t x, int32_t y, int32_t w, int32_t h, const QString& caption = {})
    {
        auto* control = new T(Form);
        control->SetBounds(x, y, w, h);
        control->SetCaption(caption);
        control->SetParent(parent);
        return control;
    }
};

// The gallery in both looks: the classic road (the styles switched off)
// and the platform's visual styles painting the controls.
struct LookGalleryTest : GalleryTest, ::testing::WithParamInterface<const char*> {
    // Empty in the classic look. In the themed look it holds the style services until the fixture
    // goes, and as a member of the derived struct it is destroyed before the base's Form and App.
    std::optional<UiTest::TStyleServicesScope> Styles;

    void SetUp() override
    {
        // The classic run needs nothing here, because the global test environment has already
        // switched the visual styles off. The form exists by now, but the test's own controls are
        // created only after the styles are installed.
        if (Themed())
            Styles.emplace(&VisualStylesExports());
    }
    // The parameter is a plain char pointer; wrapping it in a QByteArray compares the text, where
    // == on two pointers would compare addresses.
    bool Themed() const { return QByteArray(GetParam()) == "themed"; }
    QString ShotName(const char* name) const
    {
        // The suffix keeps the two runs from writing over each other: "buttons" stays as it is in
        // the classic look and becomes "buttons-themed" in the other.
        return QString::fromLatin1(name) + (Themed() ? QStringLiteral("-themed") : QString());
    }
};

// The look's text becomes the end of the test's name, as in Buttons/themed. Googletest accepts
// only letters, digits and underscores there, so a new look's name must keep to them.
INSTANTIATE_TEST_SUITE_P(Looks, LookGalleryTest, ::testing::Values("classic", "themed"),
                         [](const ::testing::TestParamInfo<const char*>& look) { return std::string(look.param); });

TEST_P(LookGalleryTest, Buttons)
{
    Form->SetClientSize(560, 200);
    Form->SetColor(clBtnFace);
    auto* plain = Add<TKvButton>(Form, 10, 10, 100, 25, QStringLiteral("&Normal"));
    auto* def = Add<TKvButton>(Form, 120, 10, 100, 25, QStringLiteral("&Default"));
    def->SetDefault(true);
    auto* disabled = Add<TKvButton>(Form, 230, 10, 100, 25, QStringLiteral("Disabled"));
    disabled->SetEnabled(false);
    auto* tinted = Add<TKvButton>(Form, 340, 10, 100, 25, QStringLiteral("Tinted"));
    tinted->SetColor(0x00A0D0F0);
    auto* shadow = Add<TKvButton>(Form, 450, 10, 100, 25, QStringLiteral("Shadow"));
    shadow->SetTextStyle(tsShadow);
    for (int i = 0; i < 3; ++i) {
        auto* g = Add<TKvButton>(Form, 10 + 80 * i, 45, 75, 25, QStringLiteral("Group %1").arg(i + 1));
        // The group index comes first, since a button outside a group ignores SetDown(true). Only
        // the middle button, i == 1, is put down.
        g->SetGroupIndex(1);
        g->SetDown(i == 1);
    }
    auto* silver = Add<TKvButton>(Form, 250, 45, 90, 25, QStringLiteral("Silver down"));
    // A group of its own: in group 1 this button would compete with "Group 2" for the single down
    // place. Silver is a separate case because the down pattern turns grey on it.
    silver->SetGroupIndex(2);
    silver->SetColor(clSilver);
    silver->SetDown(true);
    auto* hot = Add<TKvButton>(Form, 350, 45, 90, 25, QStringLiteral("Hot track"));
    hot->SetHotTrack(true);
    auto* hotOver = Add<TKvButton>(Form, 450, 45, 100, 25, QStringLiteral("Hot, mouse over"));
    hotOver->SetHotTrack(true);
    int x = 10;
    for (TBitBtnKind kind : {bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose}) {
        // No caption is passed because SetKind supplies the caption and the glyph. Each 88-pixel
        // button is followed by a 4-pixel gap, so the sixth starts at 470 and ends at 558, just
        // inside the 560-pixel form.
        auto* b = Add<TKvBitBtn>(Form, x, 80, 88, 28);
        b->SetKind(kind);
        x += 92;
    }
    x = 10;
    for (TBitBtnKind kind : {bkAbort, bkRetry, bkIgnore, bkAll}) {
        auto* b = Add<TKvBitBtn>(Form, x, 115, 88, 28);
        b->SetKind(kind);
        b->SetHotTrack(true);
        x += 92;
    }
    auto* off = Add<TKvBitBtn>(Form, 380, 115, 88, 28);
    off->SetKind(bkOK);
    off->SetEnabled(false);
    auto* top = Add<TKvBitBtn>(Form, 10, 150, 120, 44);
    top->SetKind(bkYes);
    top->SetLayout(blGlyphTop);
    // A margin of -1 means centred, not a distance of minus one pixel.
    top->SetMargin(-1);
    UiTest::ShowForm(Form);
    plain->SetFocus();
    // The focus is on one button and the mouse over another, so a single shot shows both looks.
    // The point is relative to the button and lies within its 100 by 25 pixels.
    UiTest::MouseMove(hotOver, {10, 10});
    UiTest::ProcessEvents();
    // The image is never compared with a reference, so the hover state is checked here, before the
    // shot; afterwards only the file's existence is tested.
    EXPECT_TRUE(hotOver->MouseOverButton());
    const QString path = UiTest::SaveScreenshot(Form, ShotName("buttons"));
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_P(LookGalleryTest, PanelsAndStatusBar)
{
    Form->SetClientSize(560, 260);
    Form->SetColor(clBtnFace);
    const struct {
        TFrameStyleEx outer, inner;
        int border;
        const char* caption;
    } looks[] = {
        {fsRaised, fsNone, 0, "Raised"},     {fsLowered, fsNone, 0, "Lowered"},
        {fsBump, fsNone, 0, "Bump"},         {fsGroove, fsFlat, 2, "Groove, band, flat"},
        {fsFlatRounded, fsNone, 0, "Rounded"}, {fsStatus, fsPopup, 1, "Status, popup"},
        {fsButtonUp, fsNone, 0, "Button up"}, {fsFlatBold, fsNone, 0, "Flat bold"},
    };
    int i = 0;
    for (const auto& look : looks) {
        // Four panels to a row: the sixth, i = 5, falls in column 1 of row 1, at x = 10 + 135 =
        // 145 and y = 10 + 55 = 65.
        auto* p = Add<TKvPanel>(Form, 10 + (i % 4) * 135, 10 + (i / 4) * 55, 125, 45,
                                QString::fromUtf8(look.caption));
        p->SetBorderOuter(look.outer);
        p->SetBorderInner(look.inner);
        p->SetBorderWidth(look.border);
        p->SetBorderColor(clWhite);
        ++i;
    }
    auto* banner = Add<TKvPanel>(Form, 10, 120, 260, 40, QStringLiteral("Proposta escrita"));
    banner->SetBorderOuter(fsBump);
    banner->SetVisualStyle(vsGradient);
    banner->SetGradientColorStyle(gcsCustom);
    // Colours are written blue, green, red from the high byte down, so 0x00804000 is a dark blue
    // and the stop colour below a light one.
    banner->SetGradientColorStart(0x00804000);
    banner->SetGradientColorStop(0x00F0C080);
    banner->SetAlignment(taLeftJustify);
    banner->SetTextMargin(8);
    banner->GetFont()->SetColor(clWhite);
    banner->GetFont()->SetStyle({fsBold});
    auto* grid = Add<TKvPanel>(Form, 280, 120, 130, 40, QStringLiteral("Grid"));
    grid->SetShowGrid(true);
    grid->SetGridXSize(6);
    grid->SetGridYSize(6);
    auto* lines = Add<TKvPanel>(Form, 420, 120, 130, 40, QStringLiteral("Lines"));
    lines->SetShowGrid(true);
    lines->SetGridStyle(gsSolidLines);
    auto* box = Add<TKvPanel>(Form, 10, 170, 260, 40, QStringLiteral("Box gradient"));
    box->SetVisualStyle(vsGradient);
    box->SetGradientDirection(gdBigSquareBox);
    box->SetGradientColorStyle(gcsCustom);
    box->SetGradientColorStart(0x00FFEFE3);
    box->SetGradientColorStop(0x00BF7F57);
    // Created without Add, as it is given no bounds here. It then serves as the parent of the two
    // panes, the second starting at 300 where the first ends.
    auto* bar = new TKvStatusBar(Form);
    bar->SetParent(Form);
    bar->GetFont()->SetName(QStringLiteral("Tahoma"));
    auto* left = Add<TKvStatusPane>(bar, 0, 0, 300, 19, QStringLiteral("Arquivo carregado"));
    left->SetAlignment(taCenter);
    left->GetFont()->SetStyle({fsBold});
    auto* right = Add<TKvStatusPane>(bar, 300, 0, 160, 19, QStringLiteral("Velmira"));
    right->SetFrameStyle(fsLowered);
    right->SetBlinkColor(clRed);
    right->SetBlinking(true);
    // Long phases, so the shot shows the blink colour however slow the machine.
    right->SetBlinkIntervalOn(60000);
    right->SetBlinkIntervalOff(60000);
    // Two ticks are fired by hand rather than waited for. They bring the pane to its blink colour,
    // which is checked just before the shot.
    BlinkingControls()->TimerFired(nullptr);
    BlinkingControls()->TimerFired(nullptr);
    UiTest::ShowForm(Form);
    EXPECT_EQ(right->GetCurrentColor(), clRed);
    UiTest::SaveScreenshot(Form, ShotName("panels"));
    // Simple mode is switched on only after the first shot, so that one still shows the bar with
    // its panes. The same form is then shot again.
    bar->SetSimpleCaption(QStringLiteral("Modo simples"));
    bar->SetSimpleStatus(true);
    // Classic: the simple caption's own frame; themed: the style's bar.
    if (!Themed())
        bar->SetVisualStyle(vsClassic);
    UiTest::ProcessEvents();
    UiTest::SaveScreenshot(Form, ShotName("status-simple"));
}

// Page controls of three pages in every orientation and sequence, one shot per tab style.
TEST_F(GalleryTest, PageControlStyles)
{
    Form->SetClientSize(860, 440);
    Form->SetColor(clBtnFace);
    std::vector<TKvPageControl*> controls;
    const TKvTabOrientation orientations[] = {toTop, toBottom, toLeft, toRight};
    // The column, i % 4, picks the orientation and the row, i / 4, the sequence. For i = 6 that
    // gives x = 434, y = 225, tabs on the left with vertical text, in reverse sequence.
    for (int i = 0; i < 8; ++i) {
        auto* pages = new TKvPageControl(Form);
        pages->SetBounds(10 + (i % 4) * 212, 10 + (i / 4) * 215, 200, 205);
        pages->SetTabOrientation(orientations[i % 4]);
        if (i % 4 >= 2)
            pages->SetTextOrientation(orVertical);
        pages->SetTabSequence(i < 4 ? tsStandard : tsReverse);
        pages->SetBoldCurrentTab(true);
        pages->SetParent(Form);
        for (const QString& caption : {QStringLiteral("&Itens"), QStringLiteral("Dados"), QStringLiteral("Pro&posta")}) {
            auto* sheet = new TKvTabSheet(Form);
            sheet->SetCaption(caption);
            sheet->SetPageControl(pages);
        }
        // This must follow the loop, as page 1 exists only once the second sheet has joined. The
        // middle page is chosen so that the selected tab has a neighbour on either side.
        pages->SetActivePage(pages->GetPage(1));
        controls.push_back(pages);
    }
    UiTest::ShowForm(Form);
    controls[0]->SetFocus();
    for (TKvTabStyle style : {tsSingleSlant, tsDoubleSlant, tsCutCorner, tsRoundCorners, tsBackSlant, tsSquareCorners}) {
        // The same eight controls are restyled for each shot instead of being rebuilt. Events are
        // processed before the capture so that the new style is painted, and the style's name
        // gives each shot its own file.
        for (TKvPageControl* pages : controls)
            pages->SetTabStyle(style);
        UiTest::ProcessEvents();
        const QString path = UiTest::SaveScreenshot(Form, QStringLiteral("tabs-") + GetEnumName(style));
        EXPECT_TRUE(QFileInfo::exists(path));
    }
}

// Coloured tabs, turned text, two-line captions, the buttons at the strip's
// end and on the selected tab, hot tracking and tab bars.
TEST_F(GalleryTest, PageControlOptions)
{
    Form->SetClientSize(860, 300);
    Form->SetColor(clBtnFace);
    // Builds a page control with one sheet per caption, in list order, and selects the first. The
    // list must not be empty, since page 0 is then selected; the callers set orientation, style
    // and buttons afterwards.
    auto make = [&](int x, int y, int w, int h, const QStringList& captions) {
        auto* pages = new TKvPageControl(Form);
        pages->SetBounds(x, y, w, h);
        pages->SetParent(Form);
        for (const QString& caption : captions) {
            auto* sheet = new TKvTabSheet(Form);
            sheet->SetCaption(caption);
            sheet->SetPageControl(pages);
        }
        pages->SetActivePage(pages->GetPage(0));
        return pages;
    };
    auto* coloured = make(10, 10, 270, 130, {QStringLiteral("Verde"), QStringLiteral("Azul"), QStringLiteral("Branco")});
    coloured->GetPage(0)->SetSheetColor(0x00B0E0B0);
    coloured->GetPage(1)->SetSheetColor(0x00F0C0A0);
    coloured->GetPage(2)->SetSheetColor(0x00FAFAFA);
    auto* turned = make(290, 10, 200, 280, {QStringLiteral("Primeira"), QStringLiteral("Segunda\r\nlinha")});
    turned->SetTabOrientation(toLeft);
    turned->SetTextOrientation(orVertical);
    auto* right = make(500, 10, 160, 280, {QStringLiteral("Um"), QStringLiteral("Dois")});
    right->SetTabOrientation(toRight);
    right->SetTextOrientation(orVertical);
    right->SetTabStyle(tsRoundCorners);
    auto* buttons = make(10, 150, 270, 140, {QStringLiteral("Fechar"), QStringLiteral("Menu"), QStringLiteral("Terceira"),
                                              QStringLiteral("Quarta")});
    buttons->SetShowCloseButton(true);
    buttons->SetShowMenuButton(true);
    buttons->SetShowCloseButtonOnActiveTab(true);
    auto* bars = make(670, 10, 180, 130, {QStringLiteral("Barra"), QStringLiteral("Quente")});
    bars->SetHotTrackStyle(htsTabBar);
    bars->SetTabStyle(tsSquareCorners);
    auto* twoLines = make(670, 150, 180, 140, {QStringLiteral("Duas\r\nlinhas"), QStringLiteral("Uma")});
    twoLines->SetTabStyle(tsCutCorner);
    UiTest::ShowForm(Form);
    // Tab 1 is hovered while page 0 is selected, so the hot look appears on an unselected tab. Its
    // rectangle is asked for once the form is shown, and the mouse goes to its centre.
    const TRect hot = bars->TabClientRect(1);
    UiTest::MouseMove(bars, {(hot.Left + hot.Right) / 2, (hot.Top + hot.Bottom) / 2});
    UiTest::ProcessEvents();
    EXPECT_EQ(bars->GetHotTrackIndex(), 1);
    // The test never turns coloured tabs on itself; it only gives the sheets colours and expects
    // the property to be true.
    EXPECT_TRUE(coloured->GetUseColoredTabs());
    const QString path = UiTest::SaveScreenshot(Form, QStringLiteral("tabs-options"));
    EXPECT_TRUE(QFileInfo::exists(path));
}

}  // namespace
