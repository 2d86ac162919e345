// The themed road of the push and bitmap buttons, the status bar and its
// panes: what the style services ask a visual-styles library that records
// it (class, part, state, rectangle), and where the controls place their
// focus rectangle, caption and glyph under a style. The classic road is the
// one the other tests of this program check, with the styles switched off.

#include "controls/KvButton.h"
#include "controls/KvStatus.h"
#include "platform/graphics/TextDraw.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/VisualStyles.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/ui/RecordingStyles.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using UiTest::TRecordingStyles;
using UiTest::TStyleCall;

// "Class part state left,top,right,bottom" of a call.
QString Described(const TStyleCall& call)
{
    return QStringLiteral("%1 %2 %3 %4,%5,%6,%7")
        .arg(call.Class)
        .arg(call.Part)
        .arg(call.State)
        .arg(call.Rect.Left)
        .arg(call.Rect.Top)
        .arg(call.Rect.Right)
        .arg(call.Rect.Bottom);
}

QStringList DescribedBackgrounds(const TRecordingStyles& styles)
{
    QStringList list;
    for (const TStyleCall& call : styles.CallsOf(QStringLiteral("DrawThemeBackground")))
        list.append(Described(call));
    return list;
}

struct ThemedPaintingTest : ::testing::Test {
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();
    TRecordingStyles Styles;
    std::optional<UiTest::TStyleServicesScope> Scope{std::in_place, &Styles.Exports()};

    template <class T> T* Add(TWinControl* parent, int32_t left, int32_t top, int32_t width, int32_t height)
    {
        auto* control = new T(Form);
        control->SetBounds(left, top, width, height);
        control->SetParent(parent);
        return control;
    }
    // The calls made while the control paints once.
    void PaintAgain(TWinControl* control)
    {
        UiTest::ProcessEvents();
        Styles.Calls.clear();
        control->Invalidate();
        UiTest::Grab(control);
    }
};

// A button that shows where it puts its caption and glyph.
class TProbeBitBtn : public TKvBitBtn {
public:
    using TKvBitBtn::TKvBitBtn;
    using TKvBitBtn::GetCaptionRect;
    using TKvBitBtn::GetGlyphRect;
    TRect PlainCaptionRect() { return TKvButton::GetCaptionRect(); }
};

TEST_F(ThemedPaintingTest, EachButtonStateDrawsItsPushButtonOverTheParentBackground)
{
    Form->SetClientSize(300, 200);
    auto* edit = Add<TEdit>(Form, 10, 150, 80, 20);
    UiTest::ShowForm(Form);
    const struct {
        const char* Name;
        std::function<void(TKvButton*)> Setup;
        int32_t State; // 0: the style draws nothing
    } cases[] = {
        {"normal", [](TKvButton*) {}, 1},
        {"mouse over", [](TKvButton* b) { UiTest::MouseMove(b, {10, 10}); }, 2},
        {"pressed", [](TKvButton* b) { UiTest::MouseDown(b, {5, 5}); }, 3},
        {"disabled", [](TKvButton* b) { b->SetEnabled(false); }, 4},
        {"default", [](TKvButton* b) { b->SetDefault(true); }, 5},
        {"focused", [](TKvButton* b) { b->SetFocus(); }, 5},
        {"grouped and focused",
         [](TKvButton* b) {
             b->SetGroupIndex(1);
             b->SetFocus();
         },
         1},
        {"grouped and down",
         [](TKvButton* b) {
             b->SetGroupIndex(1);
             b->SetDown(true);
         },
         3},
        {"hot track yields to the style", [](TKvButton* b) { b->SetHotTrack(true); }, 1},
        {"disabled before pressed",
         [](TKvButton* b) {
             b->SetGroupIndex(1);
             b->SetDown(true);
             b->SetEnabled(false);
         },
         4},
        {"not theme aware", [](TKvButton* b) { b->SetThemeAware(false); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        edit->SetFocus();
        auto* button = Add<TKvButton>(Form, 10, 10, 90, 27);
        button->SetCaption(QStringLiteral("Botão"));
        UiTest::ProcessEvents();
        c.Setup(button);
        PaintAgain(button);
        const auto backgrounds = Styles.CallsOf(QStringLiteral("DrawThemeBackground"));
        const auto parents = Styles.CallsOf(QStringLiteral("DrawThemeParentBackground"));
        if (c.State == 0) {
            EXPECT_TRUE(Styles.Calls.empty());
        } else {
            ASSERT_EQ(Styles.Calls.size(), 2u);
            EXPECT_EQ(Styles.Calls[0].Entry, QStringLiteral("DrawThemeParentBackground"));
            EXPECT_EQ(parents[0].Window, reinterpret_cast<uintptr_t>(button));
            EXPECT_EQ(parents[0].Rect, TRect(0, 0, 90, 27));
            EXPECT_EQ(Described(backgrounds[0]), QStringLiteral("BUTTON 1 %1 0,0,90,27").arg(c.State));
        }
        EXPECT_EQ(Styles.OpenThemes, 0);
        UiTest::MouseUp(button, {5, 5});
        delete button;
    }
}

// Under the platform's own visual styles a push button's rounded corners
// show the panel it stands on, not a colour of the style's palette.
TEST_F(ThemedPaintingTest, AThemedButtonsCornersShowItsParentsPixels)
{
    Scope.reset();
    Scope.emplace(&VisualStylesExports());
    auto* panel = Add<TPanel>(Form, 0, 0, 200, 100);
    panel->SetBevelOuter(bvNone);
    panel->SetCaption(QString());
    panel->SetColor(clRed);
    auto* button = Add<TKvButton>(panel, 20, 30, 90, 27);
    button->SetCaption(QStringLiteral("Botão"));
    UiTest::ShowForm(Form);
    const QImage shot = UiTest::Grab(button);
    ASSERT_EQ(shot.size(), QSize(90, 27));
    for (const QPoint corner : {QPoint(0, 0), QPoint(89, 0), QPoint(0, 26), QPoint(89, 26)})
        EXPECT_EQ(shot.pixelColor(corner), QColor(Qt::red)) << corner.x() << "," << corner.y();
}

TEST_F(ThemedPaintingTest, AnInactiveOrAbsentStyleLeavesTheButtonClassic)
{
    auto* button = Add<TKvButton>(Form, 10, 10, 75, 25);
    auto* edit = Add<TEdit>(Form, 10, 50, 75, 20);
    UiTest::ShowForm(Form);
    edit->SetFocus();
    PaintAgain(button);
    EXPECT_EQ(Styles.Calls.size(), 2u);
    Styles.Active = false;
    PaintAgain(button);
    EXPECT_TRUE(Styles.Calls.empty());
    Styles.Active = true;
    Scope.emplace(nullptr);
    PaintAgain(button);
    EXPECT_TRUE(Styles.Calls.empty());
    // The classic face: the 3-D border's dark outer line at the right.
    EXPECT_EQ(UiTest::PixelColor(UiTest::Grab(button), 74, 12), ColorToRGB(cl3DDkShadow));
}

// The focus rectangle, the caption and the glyph sit where each look puts
// them: a pressed classic button moves its face's content by one pixel
// right and down, a themed one moves only its glyph, one pixel right.
TEST_F(ThemedPaintingTest, FocusCaptionAndGlyphPlacesInBothLooks)
{
    const struct {
        const char* Name;
        bool Themed;
        int32_t FocusInset;
        TPoint CaptionShift, GlyphShift;
    } looks[] = {
        {"classic", false, 4, {1, 1}, {1, 1}},
        {"themed", true, 3, {0, 0}, {1, 0}},
    };
    for (const auto& look : looks) {
        SCOPED_TRACE(look.Name);
        if (look.Themed)
            Scope.emplace(&Styles.Exports());
        else
            Scope.emplace(nullptr);
        auto* button = Add<TProbeBitBtn>(Form, 10, 10, 100, 30);
        button->SetKind(bkOK);
        UiTest::ShowForm(Form);
        button->SetFocus();
        UiTest::ProcessEvents();
        // The dotted focus rectangle inverts its first dot, one below its
        // top-left corner, and nothing left of it.
        const QImage shot = UiTest::Grab(button);
        const int32_t f = look.FocusInset;
        const auto pixel = [&](int32_t x, int32_t y) { return UiTest::PixelColor(shot, x, y); };
        EXPECT_EQ(pixel(f, f + 1), XorColors(pixel(f, f + 2), clWhite));
        EXPECT_EQ(pixel(f - 1, f + 1), pixel(f - 1, f + 2));
        const TRect caption = button->PlainCaptionRect(), glyph = button->GetGlyphRect();
        UiTest::MouseDown(button, {5, 5});
        ASSERT_TRUE(button->ShowingDownVersion());
        const TRect pressedCaption = button->PlainCaptionRect(), pressedGlyph = button->GetGlyphRect();
        EXPECT_EQ(TPoint(pressedCaption.Left - caption.Left, pressedCaption.Top - caption.Top), look.CaptionShift);
        EXPECT_EQ(TPoint(pressedGlyph.Left - glyph.Left, pressedGlyph.Top - glyph.Top), look.GlyphShift);
        UiTest::MouseUp(button, {200, 5});
        delete button;
    }
}

// The status bar in every look, over the recording library: the parts the
// style draws, and the room the bar leaves its panes (a client-aligned pane
// shows it) or its simple caption.
TEST_F(ThemedPaintingTest, StatusBarPartsAndRoomInEachLook)
{
    Form->SetClientSize(300, 100);
    UiTest::ShowForm(Form);
    const auto simpleText = [](const TRecordingStyles& styles) {
        const auto texts = styles.CallsOf(QStringLiteral("DrawThemeText"));
        return texts.empty() ? QString()
                             : Described(texts[0]) + QStringLiteral(" %1 %2").arg(texts[0].Text).arg(texts[0].Flags, 0, 16);
    };
    const struct {
        const char* Name;
        bool Library, Active, Simple;
        TKvVisualStyle Style;
        QStringList Backgrounds;
        QString Text;
        TRect PaneBounds;
    } cases[] = {
        {"themed", true, true, false, vsWinXP,
         // the bar, the pane (top moved down by 2), the bar again under the
         // pane's text, and the grip over the panes
         {"STATUS 0 0 0,0,300,19", "STATUS 1 0 0,2,300,19", "STATUS 0 0 0,0,300,19", "STATUS 3 0 280,0,300,18"},
         {}, {0, 0, 300, 19}},
        {"themed, simple", true, true, true, vsWinXP,
         {"STATUS 0 0 0,0,300,19", "STATUS 3 0 279,1,299,18"},
         "STATUS 1 0 1,1,299,19 Modo simples 824", {0, 0, 300, 19}},
        {"classic look with styles", true, true, false, vsClassic, {}, {}, {0, 0, 300, 19}},
        {"gradient look with styles", true, true, false, vsGradient, {}, {}, {0, 0, 300, 19}},
        {"style inactive", true, false, false, vsWinXP, {}, {}, {0, 0, 300, 19}},
        {"styles off", false, true, false, vsWinXP, {}, {}, {-1, 1, 301, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Styles.Active = c.Active;
        if (c.Library)
            Scope.emplace(&Styles.Exports());
        else
            Scope.emplace(nullptr);
        auto* bar = Add<TKvStatusBar>(Form, 0, 0, 300, 19);
        bar->SetVisualStyle(c.Style);
        auto* pane = Add<TKvStatusPane>(bar, 0, 0, 100, 19);
        pane->SetAlign(alClient);
        bar->SetSimpleCaption(QStringLiteral("Modo simples"));
        EXPECT_EQ(pane->GetBoundsRect(), c.PaneBounds);
        bar->SetSimpleStatus(c.Simple);
        PaintAgain(bar);
        EXPECT_EQ(DescribedBackgrounds(Styles), c.Backgrounds);
        EXPECT_EQ(simpleText(Styles), c.Text);
        EXPECT_EQ(pane->UseThemes(), c.Library && c.Active && c.Style == vsWinXP);
        EXPECT_EQ(Styles.OpenThemes, 0);
        delete bar;
    }
}

// A themed pane is the style's pane with the bar's own background under its
// text, so the bar's gradient runs on behind the caption.
TEST_F(ThemedPaintingTest, APaneShowsTheBarsBackgroundUnderItsText)
{
    Form->SetClientSize(300, 100);
    auto* bar = Add<TKvStatusBar>(Form, 0, 0, 300, 19);
    bar->SetShowSizeGrip(false);
    Add<TKvStatusPane>(bar, 40, 0, 100, 19);
    UiTest::ShowForm(Form);
    const QImage shot = UiTest::Grab(bar);
    const TColor barColor = TRecordingStyles::PartColor(0, 0), paneColor = TRecordingStyles::PartColor(1, 0);
    EXPECT_EQ(UiTest::PixelColor(shot, 40 + 50, 0), barColor);   // above the pane's element
    EXPECT_EQ(UiTest::PixelColor(shot, 40 + 1, 10), paneColor);  // its edge
    EXPECT_EQ(UiTest::PixelColor(shot, 40 + 50, 18), paneColor); // below the text
    EXPECT_EQ(UiTest::PixelColor(shot, 40 + 3, 10), barColor);   // the text's room
    EXPECT_EQ(UiTest::PixelColor(shot, 20, 10), barColor);
}

// The bar's simple frame, when a descendant asks for it, is the style's
// pane over the rectangle given.
class TFramingBar : public TKvStatusBar {
public:
    using TKvStatusBar::TKvStatusBar;
    using TKvStatusBar::DrawSimpleFrame;
};

TEST_F(ThemedPaintingTest, TheSimpleFrameIsTheStylesPane)
{
    auto* bar = Add<TFramingBar>(Form, 0, 0, 200, 19);
    UiTest::ShowForm(Form);
    TBitmap sheet(200, 19);
    Styles.Calls.clear();
    static_cast<TControlCanvas*>(bar->GetCanvas())->PaintOn(*sheet.GetCanvas(),
                                                          [&] { bar->DrawSimpleFrame({2, 3, 150, 18}); });
    EXPECT_EQ(DescribedBackgrounds(Styles), QStringList{QStringLiteral("STATUS 1 0 2,3,150,18")});
}

} // namespace
