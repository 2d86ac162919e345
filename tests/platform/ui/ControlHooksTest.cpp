// What the controls built on the platform override or listen to: showing
// changes, the parents' part in Show, the edit's clipboard messages, the
// reading order and the background flags.

#include "platform/ui/Controls.h"

#include "platform/core/TypInfo.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/ui/UiHarness.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QWidget>

#include <gtest/gtest.h>
#include <vector>

namespace {

// A window that counts CM_SHOWINGCHANGED and notes what Showing() said then.
class TShowingProbe : public TCustomControl {
public:
    using TCustomControl::TCustomControl;

    std::vector<bool> Changes;

protected:
    // Showing() is read before the base class gets the message, so the entry is the state at the
    // moment the message arrives. The message is then passed on, leaving the control's normal
    // behaviour in place.
    void Dispatch(TMessage& message) override
    {
        if (message.Msg == CM_SHOWINGCHANGED)
            Changes.push_back(Showing());
        TCustomControl::Dispatch(message);
    }
};

// A container that notes the children asked to be shown through it.
class TShowRecorder : public TCustomControl {
public:
    using TCustomControl::TCustomControl;

    std::vector<TControl*> Asked;

protected:
    // The base call has to stay: it carries the request further up the chain of parents, and the
    // probe merely listens.
    void ShowControl(TControl* control) override
    {
        Asked.push_back(control);
        TCustomControl::ShowControl(control);
    }
};

// An edit that notes the clipboard messages and may refuse a paste.
class TClipboardEdit : public TEdit {
public:
    using TEdit::TEdit;

    std::vector<uint32_t> Heard;
    bool RefusePaste = false;

protected:
    // A message is logged before the refusal is looked at, so a refused paste still appears in
    // Heard. Returning without the base call is what refuses it, because the edit then never acts
    // on WM_PASTE.
    void Dispatch(TMessage& message) override
    {
        if (message.Msg == WM_CUT || message.Msg == WM_PASTE) {
            Heard.push_back(message.Msg);
            if (message.Msg == WM_PASTE && RefusePaste)
                return;
        }
        TEdit::Dispatch(message);
    }
};

// A window that shows the sizing cursor over its last 13 pixels, as a
// size grip does, and notes what the question carried.
class TGripProbe : public TCustomControl {
public:
    using TCustomControl::TCustomControl;

    std::vector<TMessage> Asked;

protected:
    // The message is copied before anything changes it, so Asked keeps the parameters as they
    // came. Over the grip, a Result of 1 and the early return keep the base class from choosing a
    // cursor; elsewhere the base class answers.
    void Dispatch(TMessage& message) override
    {
        if (message.Msg == WM_SETCURSOR) {
            Asked.push_back(message);
            // The position comes from the global cursor, not from the message. For a window 200
            // wide the grip starts at 187, so x = 190 is on it and x = 20 is not.
            if (ScreenToClient(GetCursorPos()).X >= GetWidth() - 13) {
                SetWindowCursor(crSizeNWSE);
                message.Result = 1;
                return;
            }
        }
        TCustomControl::Dispatch(message);
    }
};

// Unlike a fixture that shows its form in SetUp, this one leaves it hidden, so a test can look at
// the controls before the first showing and calls ShowForm itself when it needs a window on
// screen.
struct ControlHooksTest : ::testing::Test {
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();

    // The form owns every control, whatever its parent is. A control taken out of its parent
    // therefore still has an owner to free it.
    template <class T> T* Place(const TRect& bounds, TWinControl* parent)
    {
        auto* control = new T(Form);
        control->SetBoundsRect(bounds);
        control->SetParent(parent);
        return control;
    }
};

} // namespace

TEST_F(ControlHooksTest, ShowingChangesReachEveryWindowOnceEachWay)
{
    auto* outer = Place<TShowingProbe>(Rect(0, 0, 200, 100), Form);
    auto* inner = Place<TShowingProbe>(Rect(10, 10, 50, 50), outer);
    EXPECT_TRUE(inner->Changes.empty()) << "the form is not shown yet";

    UiTest::ShowForm(Form);
    EXPECT_EQ(outer->Changes, std::vector<bool>{true});
    EXPECT_EQ(inner->Changes, std::vector<bool>{true});

    outer->Hide();
    // Hiding the outer window reaches the inner one too, although the inner window's own visible
    // setting hasn't been touched.
    EXPECT_EQ(inner->Changes, (std::vector<bool>{true, false}));
    // Hiding a window that is not showing changes nothing it can see.
    inner->Hide();
    EXPECT_EQ(inner->Changes.size(), 2u);
    // The order matters: inner is made visible while outer is still hidden, so it isn't showing
    // yet and logs nothing. Its single new true comes when outer is shown.
    inner->Show();
    outer->Show();
    EXPECT_EQ(outer->Changes, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(inner->Changes, (std::vector<bool>{true, false, true}));

    // Leaving the parent takes the window off screen; joining brings it back.
    inner->SetParent(nullptr);
    inner->SetParent(outer);
    EXPECT_EQ(inner->Changes, (std::vector<bool>{true, false, true, false, true}));
    Form->Hide();
    // The message also travels down two levels, from the form through outer to inner.
    EXPECT_EQ(inner->Changes.back(), false);
}

TEST_F(ControlHooksTest, ShowAsksEveryParentOnTheWayUp)
{
    auto* top = Place<TShowRecorder>(Rect(0, 0, 200, 100), Form);
    auto* middle = Place<TCustomControl>(Rect(0, 0, 100, 50), top);
    auto* child = Place<TCustomControl>(Rect(0, 0, 20, 20), middle);
    child->Hide();
    child->Show();
    EXPECT_TRUE(child->GetVisible());
    // Each parent is asked about its direct child: child asks middle, and middle then asks top
    // about itself. So top hears of middle, not of child, and the single entry shows that Hide
    // asks no one.
    EXPECT_EQ(top->Asked, std::vector<TControl*>{middle});
    // Without a parent there is no one to ask.
    auto* loose = new TCustomControl(Form);
    loose->Hide();
    loose->Show();
    EXPECT_TRUE(loose->GetVisible());
}

TEST_F(ControlHooksTest, EditCutsAndPastesThroughMessages)
{
    auto* edit = Place<TClipboardEdit>(Rect(10, 10, 130, 31), Form);
    UiTest::ShowForm(Form);
    // The key presses below name no control, so they reach the edit through the focus.
    edit->SetFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("15/04"));
    UiTest::Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->GetText(), "15/04");
    edit->RefusePaste = true;
    UiTest::Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->GetText(), "15/04") << "a refused paste leaves the text";

    // A cut takes the selection, so all the text is selected first to leave the edit empty.
    edit->SelectAll();
    UiTest::Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit->GetText(), "");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "15/04");
    edit->PasteFromClipboard();
    // The log holds the accepted paste, the refused one, the cut, and the paste asked for by
    // PasteFromClipboard. The last shows that the method sends the same message as the keyboard,
    // so an override of Dispatch can catch both.
    EXPECT_EQ(edit->Heard, (std::vector<uint32_t>{WM_PASTE, WM_PASTE, WM_CUT, WM_PASTE}));
}

TEST_F(ControlHooksTest, ReadingOrderFollowsTheBiDiMode)
{
    struct TCase {
        TBiDiMode Mode;
        bool Reading;
        bool Alignment;
    };
    // All three right-to-left modes change the reading order, but bdRightToLeft alone also swaps
    // the alignment.
    const std::vector<TCase> cases{{bdLeftToRight, false, false},
                                   {bdRightToLeft, true, true},
                                   {bdRightToLeftNoAlign, true, false},
                                   {bdRightToLeftReadingOnly, true, false}};
    auto* control = Place<TCustomControl>(Rect(0, 0, 20, 20), Form);
    EXPECT_EQ(control->GetBiDiMode(), bdLeftToRight);
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Mode));
        control->SetBiDiMode(c.Mode);
        EXPECT_EQ(control->UseRightToLeftReading(), c.Reading);
        EXPECT_EQ(control->UseRightToLeftAlignment(), c.Alignment);
    }
}

TEST_F(ControlHooksTest, BackgroundFlagsAndKeyboardCues)
{
    auto* control = Place<TCustomControl>(Rect(0, 0, 20, 20), Form);
    EXPECT_FALSE(control->GetDoubleBuffered());
    control->SetDoubleBuffered(true);
    EXPECT_TRUE(control->GetDoubleBuffered());

    EXPECT_FALSE(control->GetParentBackground());
    control->SetParentBackground(true);
    // The setting is kept as a flag in the control style, so code that tests the style sees the
    // change as well.
    EXPECT_TRUE(control->GetControlStyle().Contains(csParentBackground));
    control->SetParentBackground(false);
    EXPECT_FALSE(control->GetControlStyle().Contains(csParentBackground));

    // Cues stay shown: asking to hide them leaves the query at 0.
    UiTest::ShowForm(Form);
    // The first parameter packs the action in its low word and the flags in its high word, which
    // is why MakeLParam serves for it here.
    control->Perform(WM_CHANGEUISTATE, MakeLParam(UIS_INITIALIZE, UISF_HIDEFOCUS | UISF_HIDEACCEL));
    EXPECT_EQ(control->Perform(WM_QUERYUISTATE), 0);
}

TEST_F(ControlHooksTest, CustomPanelFramesWithoutPublishingAndTPanelPublishes)
{
    // A panel of another look builds on TCustomPanel and publishes its own set.
    auto* custom = Place<TCustomPanel>(Rect(0, 0, 100, 60), Form);
    // Without the outer bevel, the border width alone takes room from the children.
    custom->SetBevelOuter(bvNone);
    custom->SetBorderWidth(3);
    EXPECT_EQ(custom->GetClientRect(), Rect(0, 0, 100, 60));
    auto* child = Place<TCustomControl>(Rect(0, 0, 10, 10), custom);
    child->SetAlign(alClient);
    // The border insets aligned children but not the client rectangle, which stays 100 by 60. With
    // a width of 3 the child runs from (3, 3) to 100 - 3 = 97 and 60 - 3 = 57.
    EXPECT_EQ(child->GetBoundsRect(), Rect(3, 3, 97, 57));
    EXPECT_TRUE(custom->GetFullRepaint());
    EXPECT_FALSE(custom->GetLocked());

    // The setter works from C++ on either class, but a property can be found by name only where
    // the class publishes it, so the lookup gives null for TCustomPanel and an entry for TPanel.
    EXPECT_EQ(GetPropInfo(custom, QStringLiteral("BevelOuter")), nullptr);
    auto* panel = Place<TPanel>(Rect(0, 0, 100, 60), Form);
    EXPECT_NE(GetPropInfo(panel, QStringLiteral("BevelOuter")), nullptr);
    EXPECT_TRUE(panel->InheritsFrom(TCustomPanel::ClassInfo()));
}

TEST_F(ControlHooksTest, MouseMovesAskTheControlUnderThemForTheCursor)
{
    auto* bar = Place<TGripProbe>(Rect(0, 0, 200, 20), Form);
    UiTest::ShowForm(Form);
    UiTest::MouseMove(bar, {20, 5});
    ASSERT_FALSE(bar->Asked.empty());
    // The question carries the window under the pointer in WParam, and in LParam the hit-test code
    // in the low word and the mouse message that caused it in the high word.
    EXPECT_EQ(bar->Asked.back().WParam, reinterpret_cast<uintptr_t>(bar));
    EXPECT_EQ(LoWord(static_cast<uintptr_t>(bar->Asked.back().LParam)), HTCLIENT);
    EXPECT_EQ(HiWord(static_cast<uintptr_t>(bar->Asked.back().LParam)), WM_MOUSEMOVE);
    EXPECT_EQ(bar->Widget()->cursor().shape(), Qt::ArrowCursor);
    UiTest::MouseMove(bar, {190, 5});
    EXPECT_EQ(bar->Widget()->cursor().shape(), Qt::SizeFDiagCursor);
    UiTest::MouseMove(bar, {20, 5});
    // The sizing cursor doesn't stick: each move asks again, and off the grip the base class puts
    // the arrow back.
    EXPECT_EQ(bar->Widget()->cursor().shape(), Qt::ArrowCursor);

    // A windowless child answers for its part of the window.
    auto* bevel = new TBevel(Form);
    bevel->SetBounds(50, 2, 40, 15);
    bevel->SetCursor(crHandPoint);
    bevel->SetParent(bar);
    // The point (60, 5) lies inside the bevel, which spans x from 50 to 90 and y from 2 to 17. The
    // bevel has no window of its own, so its cursor shows on the bar's widget.
    UiTest::MouseMove(bar, {60, 5});
    EXPECT_EQ(bar->Widget()->cursor().shape(), Qt::PointingHandCursor);
    // Outside any question the call changes nothing.
    SetWindowCursor(crSizeNWSE);
    // SetWindowCursor takes effect only while a WM_SETCURSOR is being answered, so the bevel's
    // hand cursor stays.
    EXPECT_EQ(bar->Widget()->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(ControlHooksTest, EditDrawsItsTextInTheAreaItIsGiven)
{
    auto* edit = Place<TEdit>(Rect(10, 10, 131, 31), Form);
    // Right-justified text ends at the right edge of its area, so the last inked column tells
    // where that edge is.
    edit->SetAlignment(taRightJustify);
    edit->SetText(QStringLiteral("WWW"));
    UiTest::ShowForm(Form);
    // Returns the rightmost column holding a pixel that isn't white, or -1 for a blank edit. Two
    // pixels are skipped on every side so that the border isn't taken for text.
    auto rightmostInk = [edit] {
        const QImage shot = UiTest::Grab(edit);
        int32_t right = -1;
        for (int32_t x = 2; x < shot.width() - 2; ++x)
            for (int32_t y = 2; y < shot.height() - 2; ++y)
                if (UiTest::PixelColor(shot, x, y) != clWhite)
                    right = std::max(right, x);
        return right;
    };
    TRect area;
    edit->Perform(EM_GETRECT, 0, PointerToParam(&area));
    // Rect takes left, top, right and bottom, so the edit is 121 by 21. The default area leaves 3
    // pixels at each side and 2 above and below: 121 - 3 = 118 and 21 - 2 = 19.
    EXPECT_EQ(area, Rect(3, 2, 118, 19));
    EXPECT_GT(rightmostInk(), 110);

    // Room for a button at the right: the text ends before it. The area
    // stays inside the border.
    TRect narrow = Rect(0, 0, 98, 22);
    edit->Perform(EM_SETRECT, 0, PointerToParam(&narrow));
    edit->Perform(EM_GETRECT, 0, PointerToParam(&area));
    // The requested (0, 0, 98, 22) is clipped to the inside of the border: left and top rise to 2
    // and the bottom drops to 19, while the right edge of 98 already fits and is kept.
    EXPECT_EQ(area, Rect(2, 2, 98, 19));
    const int32_t inkRight = rightmostInk();
    EXPECT_LT(inkRight, 98);
    // The lower bound matters as much as the upper one: it shows that the text moved up against
    // the new edge and wasn't merely cut off or left out.
    EXPECT_GT(inkRight, 90);

    // A null rectangle drops the custom area and brings the default one back.
    edit->Perform(EM_SETRECT, 0, 0);
    edit->Perform(EM_GETRECT, 0, PointerToParam(&area));
    EXPECT_EQ(area, Rect(3, 2, 118, 19));
}
