// The keyboard interface of forms: focus and tab order, dialog keys, key
// preview, characters and accelerators.

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

namespace {

// An edit-like window: takes the focus on a click, wants the keys its
// dialog code says and records what it types.
class TTestEdit : public TCustomControl {
public:
    explicit TTestEdit(TComponent* owner, intptr_t dialogCode = DLGC_WANTARROWS | DLGC_WANTCHARS)
        : TCustomControl(owner), FDialogCode(dialogCode)
    {
        SetBounds(0, 0, 100, 21);
        SetTabStop(true);
    }

    QString Typed;
    std::vector<uint16_t> KeysDown;

protected:
    void Dispatch(TMessage& message) override
    {
        switch (message.Msg) {
        case WM_GETDLGCODE:
            message.Result = FDialogCode;
            return;
        case WM_LBUTTONDOWN:
            SetFocus();
            break;
        case WM_KEYDOWN:
            KeysDown.push_back(static_cast<uint16_t>(message.WParam));
            break;
        default:
            break;
        }
        TCustomControl::Dispatch(message);
    }
    // What the window types is what reaches its own handling.
    void DefaultHandler(TMessage& message) override
    {
        if (message.Msg == WM_CHAR)
            Typed += QChar(static_cast<char16_t>(message.WParam));
        TCustomControl::DefaultHandler(message);
    }

private:
    intptr_t FDialogCode;
};

struct KeyboardTest : ::testing::Test {
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();

    template <class T, class... A> T* Add(int32_t left, int32_t top, A&&... args)
    {
        auto* control = new T(Form, std::forward<A>(args)...);
        control->SetLeft(left);
        control->SetTop(top);
        control->SetParent(Form);
        return control;
    }
};

TWinControl* FocusedControl()
{
    return Screen()->GetActiveControl();
}

} // namespace

TEST_F(KeyboardTest, TabMovesTheFocusInTabOrderWithEnterAndExit)
{
    auto* first = Add<TTestEdit>(10, 10);
    auto* second = Add<TTestEdit>(10, 40);
    auto* skipped = Add<TTestEdit>(10, 70);
    auto* third = Add<TButton>(10, 100);
    skipped->SetTabStop(false);
    second->SetTabOrder(0);
    QStringList trail;
    for (TWinControl* c : std::initializer_list<TWinControl*>{first, second, skipped, third}) {
        const QString name = QString::number(c->GetTabOrder());
        c->OnEnter = [&trail, name](TObject*) { trail << QStringLiteral("enter ") + name; };
        c->OnExit = [&trail, name](TObject*) { trail << QStringLiteral("exit ") + name; };
    }
    UiTest::ShowForm(Form);
    // The form starts at the first control in tab order.
    EXPECT_EQ(FocusedControl(), second);
    EXPECT_TRUE(second->Focused());
    UiTest::Key(Qt::Key_Tab);
    EXPECT_EQ(FocusedControl(), first);
    UiTest::Key(Qt::Key_Tab);
    EXPECT_EQ(FocusedControl(), third);
    UiTest::Key(Qt::Key_Tab);
    EXPECT_EQ(FocusedControl(), second);
    UiTest::Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(FocusedControl(), third);
    EXPECT_EQ(trail, QStringList({"enter 0", "exit 0", "enter 1", "exit 1", "enter 3", "exit 3", "enter 0",
                                  "exit 0", "enter 3"}));
    // The edits want no tab: they never saw the key.
    EXPECT_TRUE(first->KeysDown.empty());
    EXPECT_TRUE(first->Typed.isEmpty());
    // A click focuses the control that takes the focus on a click.
    UiTest::Click(skipped);
    EXPECT_EQ(FocusedControl(), skipped);
}

TEST_F(KeyboardTest, EnterUpAndDownMoveTheFocusWhereTheFormSaysSo)
{
    auto* name = Add<TTestEdit>(10, 10);
    auto* street = Add<TTestEdit>(10, 40);
    auto* city = Add<TTestEdit>(10, 70);
    // The shared key handler of the edits: Enter or Down to the next control,
    // Up to the previous one.
    auto moveOn = [this](TObject*, uint16_t& key, TShiftState) {
        if (key == VK_RETURN || key == VK_DOWN)
            Form->SelectNext(Form->GetActiveControl(), true, true);
        else if (key == VK_UP)
            Form->SelectNext(Form->GetActiveControl(), false, true);
        else
            return;
        key = 0;
    };
    for (TWinControl* c : std::initializer_list<TWinControl*>{name, street, city})
        c->OnKeyDown = moveOn;
    UiTest::ShowForm(Form);
    ASSERT_EQ(FocusedControl(), name);
    UiTest::Key(Qt::Key_Return);
    EXPECT_EQ(FocusedControl(), street);
    UiTest::Key(Qt::Key_Down);
    EXPECT_EQ(FocusedControl(), city);
    UiTest::Key(Qt::Key_Up);
    EXPECT_EQ(FocusedControl(), street);
    UiTest::Key(Qt::Key_Down);
    UiTest::Key(Qt::Key_Down);
    EXPECT_EQ(FocusedControl(), name);
    // Setting the key to 0 does not stop the character, as on the platform:
    // Enter's carriage return reached the edit it was typed in.
    EXPECT_EQ(name->Typed, QStringLiteral("\r"));
}

TEST_F(KeyboardTest, ArrowKeysMoveAmongControlsThatDoNotWantThem)
{
    auto* one = Add<TButton>(10, 10);
    auto* two = Add<TButton>(10, 40);
    auto* edit = Add<TTestEdit>(10, 70);
    UiTest::ShowForm(Form);
    ASSERT_EQ(FocusedControl(), one);
    UiTest::Key(Qt::Key_Down);
    EXPECT_EQ(FocusedControl(), two);
    UiTest::Key(Qt::Key_Right);
    EXPECT_EQ(FocusedControl(), edit);
    // The edit wants the arrows: they reach it and the focus stays.
    UiTest::Key(Qt::Key_Up);
    EXPECT_EQ(FocusedControl(), edit);
    EXPECT_EQ(edit->KeysDown, std::vector<uint16_t>{VK_UP});
}

TEST_F(KeyboardTest, EscapeAndEnterReachTheCancelAndDefaultButtons)
{
    auto* edit = Add<TTestEdit>(10, 10);
    auto* ok = Add<TButton>(10, 40);
    auto* exit = Add<TButton>(100, 40);
    auto* later = Add<TButton>(190, 40);
    ok->SetDefault(true);
    exit->SetCancel(true);
    later->SetCancel(true);
    int okClicks = 0, exitClicks = 0, laterClicks = 0;
    ok->OnClick = [&](TObject*) { ++okClicks; };
    exit->OnClick = [&](TObject*) { ++exitClicks; };
    later->OnClick = [&](TObject*) { ++laterClicks; };
    UiTest::ShowForm(Form);
    ASSERT_EQ(FocusedControl(), edit);
    EXPECT_TRUE(ok->GetActive());
    UiTest::Key(Qt::Key_Escape);
    EXPECT_EQ(exitClicks, 1);
    EXPECT_EQ(laterClicks, 0); // the first cancel button in the form's order takes it
    UiTest::Key(Qt::Key_Return);
    EXPECT_EQ(okClicks, 1);
    // Neither key typed anything into the edit.
    EXPECT_TRUE(edit->Typed.isEmpty());
    // The focused button is the one Enter clicks; the default one is drawn
    // plain meanwhile.
    later->SetFocus();
    EXPECT_TRUE(later->GetActive());
    EXPECT_FALSE(ok->GetActive());
    UiTest::Key(Qt::Key_Return);
    EXPECT_EQ(laterClicks, 1);
    EXPECT_EQ(okClicks, 1);
    // Back in the edit, the default button answers Enter again.
    edit->SetFocus();
    EXPECT_TRUE(ok->GetActive());

    // A control that wants every key keeps Enter and Escape for itself.
    auto* memo = Add<TTestEdit>(10, 70, DLGC_WANTALLKEYS | DLGC_WANTCHARS);
    memo->SetFocus();
    UiTest::Key(Qt::Key_Return);
    UiTest::Key(Qt::Key_Escape);
    EXPECT_EQ(okClicks, 1);
    EXPECT_EQ(exitClicks, 1);
    EXPECT_EQ(memo->Typed, QStringLiteral("\r\x1b"));
}

TEST_F(KeyboardTest, KeyPreviewShowsTheFormEveryKeyFirst)
{
    auto* edit = Add<TTestEdit>(10, 10);
    std::vector<QString> order;
    edit->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) {
        order.push_back(QStringLiteral("edit %1").arg(key));
    };
    Form->OnKeyDown = [&](TObject* sender, uint16_t& key, TShiftState shift) {
        EXPECT_EQ(sender, Form);
        order.push_back(QStringLiteral("form %1").arg(key));
        if (key == VK_F5 && shift.Empty())
            key = 0;
    };
    UiTest::ShowForm(Form);
    UiTest::Key(Qt::Key_F6);
    EXPECT_EQ(order, std::vector<QString>{QStringLiteral("edit 117")});
    order.clear();
    Form->SetKeyPreview(true);
    UiTest::Key(Qt::Key_F5);
    UiTest::Key(Qt::Key_F6);
    UiTest::Key(Qt::Key_F5, Qt::ShiftModifier);
    EXPECT_EQ(order, (std::vector<QString>{"form 116", "form 117", "edit 117", "form 116", "edit 116"}));
}

TEST_F(KeyboardTest, CharactersPassOnKeyPressWhichMayChangeThem)
{
    auto* edit = Add<TTestEdit>(10, 10);
    edit->OnKeyPress = [](TObject*, QChar& key) {
        if (key == u'.')
            key = u'/';
        else if (key == u'x')
            key = QChar();
    };
    UiTest::ShowForm(Form);
    UiTest::TypeText(QStringLiteral("1.2x3 É"));
    UiTest::Key(Qt::Key_V, Qt::ControlModifier);
    UiTest::Key(Qt::Key_Backspace);
    EXPECT_EQ(edit->Typed, QStringLiteral("1/23 É\x16\b"));
}

TEST_F(KeyboardTest, AcceleratorsClickTheirButtons)
{
    auto* edit = Add<TTestEdit>(10, 10);
    auto* quit = Add<TButton>(10, 40);
    quit->SetCaption(QStringLiteral("&Sair (Esc)"));
    int clicks = 0;
    quit->OnClick = [&](TObject*) { ++clicks; };
    UiTest::ShowForm(Form);
    ASSERT_EQ(FocusedControl(), edit);
    // The edit wants its characters; Alt reaches the accelerators anyway.
    UiTest::TypeText(QStringLiteral("s"));
    EXPECT_EQ(clicks, 0);
    UiTest::Key(Qt::Key_S, Qt::AltModifier, QStringLiteral("s"));
    EXPECT_EQ(clicks, 1);
    // A button does not want characters: the plain letter clicks.
    quit->SetFocus();
    UiTest::Key(Qt::Key_S);
    EXPECT_EQ(clicks, 2);
    // So does the space bar, on release.
    UiTest::Key(Qt::Key_Space);
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(edit->Typed, QStringLiteral("s"));
}
