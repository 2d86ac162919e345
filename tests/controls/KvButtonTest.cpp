// Push and bitmap buttons driven through the UI harness.

#include "controls/KvButton.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

namespace {

struct KvButtonTest : ::testing::Test {
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();

    template <class T> T* Add(int32_t left, int32_t top, const QString& caption = QString())
    {
        auto* control = new T(Form);
        control->SetBounds(left, top, control->GetWidth(), control->GetHeight());
        control->SetCaption(caption);
        control->SetParent(Form);
        return control;
    }
};

TEST_F(KvButtonTest, PressReleasedOutsideDoesNotClick)
{
    auto* button = Add<TKvButton>(10, 10, QStringLiteral("&Ok"));
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    UiTest::ShowForm(Form);
    UiTest::MouseDown(button, {5, 5});
    EXPECT_TRUE(button->ShowingDownVersion());
    UiTest::MouseMove(button, {100, 5});
    EXPECT_FALSE(button->ShowingDownVersion());
    UiTest::MouseUp(button, {100, 5});
    EXPECT_EQ(clicks, 0);
    // Back inside before the release: pressed again, and it clicks.
    UiTest::MouseDown(button, {5, 5});
    UiTest::MouseMove(button, {100, 5});
    UiTest::MouseMove(button, {6, 6});
    EXPECT_TRUE(button->ShowingDownVersion());
    UiTest::MouseUp(button, {6, 6});
    EXPECT_EQ(clicks, 1);
    // Space on the focused button clicks on its release.
    UiTest::Key(Qt::Key_Space);
    EXPECT_EQ(clicks, 2);
}

TEST_F(KvButtonTest, GroupKeepsOneButtonDown)
{
    TKvButton* b[3];
    for (int i = 0; i < 3; ++i) {
        b[i] = Add<TKvButton>(10 + 80 * i, 10, QStringLiteral("B%1").arg(i));
        b[i]->SetGroupIndex(1);
    }
    auto* loose = Add<TKvButton>(10, 50, QStringLiteral("Loose"));
    loose->SetDown(true);
    EXPECT_FALSE(loose->GetDown());
    UiTest::ShowForm(Form);
    UiTest::Click(b[0]);
    EXPECT_TRUE(b[0]->GetDown());
    EXPECT_EQ(b[0]->GetState(), bsExclusive);
    // Pressing the down button again does not raise it.
    UiTest::Click(b[0]);
    EXPECT_TRUE(b[0]->GetDown());
    UiTest::Click(b[2]);
    EXPECT_TRUE(b[2]->GetDown());
    EXPECT_FALSE(b[0]->GetDown());
    EXPECT_FALSE(b[1]->GetDown());
    // AllowAllUp travels through the group; then a click raises the last one.
    b[1]->SetAllowAllUp(true);
    EXPECT_TRUE(b[2]->GetAllowAllUp());
    UiTest::Click(b[2]);
    EXPECT_FALSE(b[2]->GetDown());
}

TEST_F(KvButtonTest, DefaultFollowsTheFocusAndCancelAnswersEscape)
{
    auto* edit = Add<TEdit>(10, 10);
    auto* ok = Add<TKvButton>(10, 40, QStringLiteral("OK"));
    auto* other = Add<TKvButton>(100, 40, QStringLiteral("Other"));
    auto* cancel = Add<TKvButton>(190, 40, QStringLiteral("Cancel&ar"));
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    std::vector<QString> clicked;
    for (TKvButton* b : {ok, other, cancel})
        b->OnClick = [&clicked, b](TObject*) { clicked.push_back(b->GetCaption()); };
    UiTest::ShowForm(Form);
    edit->SetFocus();
    UiTest::ProcessEvents();
    EXPECT_TRUE(ok->GetActive());
    UiTest::Key(Qt::Key_Return);
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked.back(), "OK");
    EXPECT_EQ(Form->GetModalResult(), mrOk);
    // A focused push button is the drawn default while it has the focus.
    other->SetFocus();
    UiTest::ProcessEvents();
    EXPECT_FALSE(ok->GetActive());
    EXPECT_TRUE(other->GetActive());
    UiTest::Key(Qt::Key_Return);
    EXPECT_EQ(clicked.back(), "Other");
    edit->SetFocus();
    UiTest::ProcessEvents();
    EXPECT_TRUE(ok->GetActive());
    UiTest::Key(Qt::Key_Escape);
    EXPECT_EQ(clicked.back(), "Cancel&ar");
    EXPECT_EQ(Form->GetModalResult(), mrCancel);
    // The accelerator clicks too.
    UiTest::Key(Qt::Key_A, Qt::AltModifier, QStringLiteral("a"));
    EXPECT_EQ(clicked.size(), 4u);
    EXPECT_EQ(clicked.back(), "Cancel&ar");
}

// A button whose window reports the keyboard cues hidden, as a platform
// that hides them until Alt is pressed would.
class THiddenCuesButton : public TKvButton {
public:
    using TKvButton::TKvButton;

protected:
    void Dispatch(TMessage& message) override
    {
        if (message.Msg == WM_QUERYUISTATE) {
            message.Result = UISF_HIDEACCEL | UISF_HIDEFOCUS;
            return;
        }
        TKvButton::Dispatch(message);
    }
};

TEST_F(KvButtonTest, HiddenCuesDropTheUnderlineAndTheFocusRectangle)
{
    auto* shown = Add<TKvButton>(10, 10, QStringLiteral("&Wide"));
    auto* hidden = new THiddenCuesButton(Form);
    hidden->SetBounds(10, 50, 75, 25);
    hidden->SetCaption(QStringLiteral("&Wide"));
    hidden->SetParent(Form);
    UiTest::ShowForm(Form);
    shown->SetFocus();
    UiTest::ProcessEvents();
    const QImage a = UiTest::Grab(shown);
    hidden->SetFocus();
    UiTest::ProcessEvents();
    const QImage b = UiTest::Grab(hidden);
    // The same face, but for the dotted focus rectangle and the underline.
    ASSERT_EQ(a.size(), b.size());
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differ += a.pixel(x, y) != b.pixel(x, y);
    EXPECT_GT(differ, 20);
    // The focus rectangle is at 4 pixels in: inverted dots on the shown one only.
    EXPECT_NE(UiTest::PixelColor(a, 4, 5), UiTest::PixelColor(b, 4, 5));
    EXPECT_EQ(UiTest::PixelColor(b, 4, 5), ColorToRGB(clBtnFace));
}

TEST_F(KvButtonTest, DownPatternTurnsGreyOnSilver)
{
    auto* b = Add<TKvButton>(10, 10, QString());
    b->SetGroupIndex(3);
    b->SetColor(clSilver);
    b->SetDown(true);
    UiTest::ShowForm(Form);
    const QImage shot = UiTest::Grab(b);
    int grey = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            grey += UiTest::PixelColor(shot, x, y) == clGray;
    EXPECT_GT(grey, 100);
}

TEST_F(KvButtonTest, GlyphCellsAndKinds)
{
    auto* b = Add<TKvBitBtn>(10, 10, QStringLiteral("Glyph"));
    const struct {
        int w, h, cells;
    } glyphs[] = {{64, 16, 4}, {80, 16, 1}, {32, 16, 2}, {30, 16, 2}, {16, 16, 1}};
    for (const auto& g : glyphs) {
        TBitmap glyph(g.w, g.h);
        b->SetGlyph(&glyph);
        EXPECT_EQ(b->GetNumGlyphs(), g.cells) << g.w;
    }
    b->SetKind(bkOK);
    EXPECT_EQ(b->GetKind(), bkOK);
    EXPECT_EQ(b->GetCaption(), "OK");
    EXPECT_TRUE(b->GetDefault());
    EXPECT_EQ(b->GetModalResult(), mrOk);
    EXPECT_EQ(b->GetGlyph()->GetWidth(), 32);
    EXPECT_EQ(b->GetNumGlyphs(), 2);
    b->SetDefault(false);
    EXPECT_EQ(b->GetKind(), bkCustom);
    for (int k = bkOK; k <= bkAll; ++k) {
        auto* kind = Add<TKvBitBtn>(10, 40);
        kind->SetKind(TBitBtnKind(k));
        EXPECT_EQ(kind->GetCaption(), TKvBitBtn::KindCaption(TBitBtnKind(k)));
        EXPECT_EQ(kind->GetGlyph()->GetHeight(), 16);
    }
    EXPECT_EQ(TKvBitBtn::KindCaption(bkNo), QStringLiteral("&Não"));
    b->SetMargin(-2);
    EXPECT_EQ(b->GetMargin(), 2);
}

// Exposes the layout of a bitmap button.
class TLayoutBitBtn : public TKvBitBtn {
public:
    using TKvBitBtn::TKvBitBtn;
    TRect Caption() { return GetCaptionRect(); }
    TRect Glyph() { return GetGlyphRect(); }
};

TEST_F(KvButtonTest, GlyphAndCaptionLayout)
{
    auto* b = new TLayoutBitBtn(Form);
    b->SetBounds(0, 0, 120, 30);
    b->SetCaption(QStringLiteral("Texto"));
    b->SetParent(Form);
    TBitmap glyph(32, 16);
    b->SetGlyph(&glyph);
    b->SetSpacing(4);
    b->SetMargin(-1);
    // Centred: the glyph at the caption area's left edge, 5 pixels in.
    EXPECT_EQ(b->Glyph(), (TRect{5, 7, 21, 23}));
    EXPECT_EQ(b->Caption().Left, 5 + 16 + 4 - 1);
    b->SetMargin(0);
    b->SetSpacing(0);
    EXPECT_EQ(b->Glyph().Left, 5);
    EXPECT_EQ(b->Caption().Left, 21);
    b->SetLayout(blGlyphRight);
    b->SetMargin(2);
    EXPECT_EQ(b->Glyph(), (TRect{97, 7, 113, 23}));
    EXPECT_EQ(b->Caption().Right, 115 - 2 - 16);
    b->SetLayout(blGlyphTop);
    EXPECT_EQ(b->Glyph(), (TRect{52, 7, 68, 23}));
    EXPECT_EQ(b->Caption().Top, 5 + 2 + 16);
}

TEST_F(KvButtonTest, ImageListPictureForEachState)
{
    TImageList images(Form);
    TBitmap strip(48, 16);
    strip.SetPixelFormat(pf32bit);
    strip.GetCanvas()->FillSolidRect({0, 0, 16, 16}, clRed);
    strip.GetCanvas()->FillSolidRect({16, 0, 32, 16}, clBlue);
    strip.GetCanvas()->FillSolidRect({32, 0, 48, 16}, clLime);
    images.Add(&strip, nullptr);
    auto* b = Add<TKvBitBtn>(10, 10, QStringLiteral("Img"));
    b->SetImages(&images);
    b->SetImageIndex(1);
    b->SetDisabledIndex(2);
    UiTest::ShowForm(Form);
    auto centreOfGlyph = [&] { return UiTest::PixelColor(UiTest::Grab(b), 7 + 8, 12); };
    EXPECT_EQ(centreOfGlyph(), clBlue);
    b->SetEnabled(false);
    UiTest::ProcessEvents();
    EXPECT_EQ(centreOfGlyph(), clLime);
    b->SetDisabledIndex(-1);
    UiTest::ProcessEvents();
    EXPECT_NE(centreOfGlyph(), clBlue);
}

}  // namespace

TEST_F(KvButtonTest, ACustomActionGivesItsImageIndexUnlessTheButtonKeepsItsOwn)
{
    // The action's index is 5; the button has none (-1) or its own 2. While
    // the action loads only a button without an index takes it; assigned
    // otherwise, or changed later, the action's index is always taken. A
    // plain action has no index to give.
    struct Case {
        const char* Name;
        bool Custom;
        bool ActionLoading;
        int32_t ButtonIndex;
        int32_t Assigned;
        int32_t AfterChange;
    };
    const Case cases[] = {
        {"loading, no index", true, true, -1, 5, 7},
        {"loading, own index", true, true, 2, 2, 7},
        {"assigned, no index", true, false, -1, 5, 7},
        {"assigned, own index", true, false, 2, 5, 7},
        {"plain action", false, false, 2, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* button = Add<TKvBitBtn>(10, 10);
        button->SetImageIndex(c.ButtonIndex);
        auto* custom = new TAction(Form);
        custom->SetImageIndex(5);
        TBasicAction* action = c.Custom ? custom : new TBasicAction(Form);
        if (c.ActionLoading)
            action->Loading();
        button->SetAction(action);
        EXPECT_EQ(button->GetImageIndex(), c.Assigned);
        action->Loaded();
        custom->SetImageIndex(7);
        EXPECT_EQ(button->GetImageIndex(), c.AfterChange);
        // The action goes; the button stays usable without it.
        delete action;
        EXPECT_EQ(button->GetAction(), nullptr);
        button->SetImageIndex(1);
        button->Repaint();
    }
}

// A caption read right to left shows from its right end: "Salvar!" as a
// left-to-right "!Salvar" shows.
TEST_F(KvButtonTest, ARightToLeftCaptionReadsFromItsRightEnd)
{
    auto* button = Add<TKvButton>(10, 10, QStringLiteral("Salvar!"));
    button->SetBiDiMode(bdRightToLeft);
    UiTest::ShowForm(Form);
    const QImage rightToLeft = UiTest::Grab(button);
    button->SetBiDiMode(bdLeftToRight);
    const QImage plain = UiTest::Grab(button);
    button->SetCaption(QStringLiteral("!Salvar"));
    EXPECT_NE(UiTest::Grab(button), plain);
    EXPECT_EQ(UiTest::Grab(button), rightToLeft);
}

// A button linked to an action shows the action's caption and, pressed or
// answering Enter, runs it after setting the form's modal result.
TEST_F(KvButtonTest, AButtonRunsItsAction)
{
    auto* button = Add<TKvButton>(10, 10);
    button->SetModalResult(mrOk);
    button->SetDefault(true);
    auto* action = new TAction(Form);
    action->SetCaption(QStringLiteral("&Confirmar"));
    std::vector<TModalResult> ran;
    action->OnExecute = [&](TObject*) { ran.push_back(Form->GetModalResult()); };
    button->SetAction(action);
    EXPECT_EQ(button->GetCaption(), QStringLiteral("&Confirmar"));
    UiTest::ShowForm(Form);
    UiTest::Click(button);
    Form->SetModalResult(mrNone);
    UiTest::Key(Qt::Key_Return);
    EXPECT_EQ(ran, (std::vector<TModalResult>{mrOk, mrOk}));
}

TEST_F(KvButtonTest, ScalingAFormScalesMarginAndSpacing)
{
    // A button at (5, 7, 75, 25), margins 2 and 0 and centred (-1), spacing
    // 4; rounded half away from zero. Centred stays centred, also where -1
    // scaled would round to 0.
    struct Case {
        int32_t M;
        int32_t D;
        TRect Bounds;
        int32_t Margin;
        int32_t Spacing;
    };
    const Case cases[] = {
        {3, 2, Bounds(8, 11, 113, 38), 3, 6},
        {2, 3, Bounds(3, 5, 50, 17), 1, 3},
        {1, 3, Bounds(2, 2, 25, 8), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.M << "/" << c.D);
        auto* form = App.App().CreateForm<TForm>();
        form->SetBounds(40, 30, 300, 200);
        TKvBitBtn* buttons[3];
        for (int32_t i = 0; i < 3; ++i) {
            buttons[i] = new TKvBitBtn(form);
            buttons[i]->SetBounds(5, 7, 75, 25);
            buttons[i]->SetParent(form);
        }
        buttons[1]->SetMargin(0);
        buttons[2]->SetMargin(-1);
        form->ScaleBy(c.M, c.D);
        EXPECT_EQ(form->GetBoundsRect(), Bounds(40, 30, MulDiv(300, c.M, c.D), MulDiv(200, c.M, c.D)));
        for (TKvBitBtn* button : buttons) {
            EXPECT_EQ(button->GetBoundsRect(), c.Bounds);
            EXPECT_EQ(button->GetSpacing(), c.Spacing);
        }
        EXPECT_EQ(buttons[0]->GetMargin(), c.Margin);
        EXPECT_EQ(buttons[1]->GetMargin(), 0);
        EXPECT_EQ(buttons[2]->GetMargin(), -1);
    }
}
