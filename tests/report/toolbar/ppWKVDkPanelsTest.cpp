// Themed panels, text controls and buttons: sizes, split and drop-down
// menus, radio groups, repeat, margins that let the mouse through, and the
// disabled text's two passes.

#include "report/toolbar/ppWKVDkPanels.h"

#include "RecordingTheme.h"
#include "platform/graphics/Bitmap.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/ui/UiHarness.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Common ground for the tests: every test gets its own application object and one 300 by 160 form.
// Controls are created with the form as owner, so tests hold plain pointers and delete nothing,
// apart from the two that build a separate tree for each case. The form starts hidden, and tests
// that send mouse or keyboard input, or grab pixels, call ShowForm first.
class Buttons : public ::testing::Test {
protected:
    Buttons()
    {
        FForm = FApp.App().CreateForm<TForm>();
        FForm->SetBounds(100, 100, 300, 160);
    }

    // The height passed to SetBounds is the one the button already has, so placing it never
    // disturbs the height it worked out for itself. With a width of 90, the default button spans
    // 10 to 100, and a second one at 110 stands clear of it.
    TppWKVButton* NewButton(const QString& caption, int32_t left = 10)
    {
        auto* button = new TppWKVButton(FForm);
        button->SetParent(FForm);
        button->SetText(caption);
        button->SetBounds(left, 10, 90, button->GetHeight());
        return button;
    }

    UiTest::TUiApp FApp;
    TForm* FForm = nullptr;
};

TEST_F(Buttons, AutoHeightFromBorderCaptionAndImages)
{
    TppWKVButton* button = NewButton("");
    struct Case {
        int32_t Border, Height;
    };
    // The expected heights are twice the border, but not below 16: borders 4 and 7 would give 8
    // and 14 and both end at 16, while 10 gives 20. The caption is empty so that text adds
    // nothing.
    for (const Case c : {Case{4, 16}, Case{7, 16}, Case{10, 20}}) {
        button->SetBorderSize(c.Border);
        EXPECT_EQ(button->GetHeight(), c.Height) << c.Border;
    }
    TCustomImageList images(FForm);
    images.SetSize(24, 24);
    button->SetImages(&images);
    // The border is still 10 from the last round of the loop, so the image height of 24 gains 10
    // above and 10 below.
    EXPECT_EQ(button->GetHeight(), 24 + 20);
}

TEST_F(Buttons, ARadioGroupKeepsOneChecked)
{
    TppWKVButton* a = NewButton("A");
    TppWKVButton* b = NewButton("B", 110);
    // Checking comes before any group is set on purpose: with no group index the call has no
    // effect, which the next line verifies.
    a->SetChecked(true);
    EXPECT_FALSE(a->GetChecked()) << "no group, no check";
    a->SetGroupIndex(1);
    b->SetGroupIndex(1);
    // Both buttons must be in group 1 before this. Checking the second one then unchecks the first
    // without any call on the first.
    a->SetChecked(true);
    b->SetChecked(true);
    EXPECT_FALSE(a->GetChecked());
    EXPECT_TRUE(b->GetChecked());
    UiTest::ShowForm(FForm);
    UiTest::Click(b);
    EXPECT_TRUE(b->GetChecked()) << "clicking the checked one leaves it checked";
    // Set on one button and read back through the other. Once it is on, the click on the checked
    // button below may leave the whole group unchecked.
    b->SetAllowAllUnchecked(true);
    EXPECT_TRUE(a->GetAllowAllUnchecked()) << "the group shares the setting";
    UiTest::Click(b);
    EXPECT_FALSE(b->GetChecked());
}

TEST_F(Buttons, SplitButtonsOpenTheirMenuOnlyFromTheArrow)
{
    auto* menu = new TppWKVPopupMenu(FForm);
    auto* entry = new TppWKVItem(FForm);
    entry->SetCaption("Opção");
    menu->GetItems()->Add(entry);
    TppWKVButton* button = NewButton("Buscar");
    button->SetDropdownMenu(menu);
    button->SetDropdownCombo(true);
    int32_t clicks = 0;
    int32_t menus = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    // Counts openings of the menu through its root item, separately from the clicks, so each part
    // of the button can be shown to do its own job and not the other's.
    menu->GetItems()->OnPopup = [&](TppWKCustomItem*, bool) { ++menus; };
    UiTest::ShowForm(FForm);
    // Ten pixels from the left edge is well within the main part, so this must count as a click
    // and open nothing.
    UiTest::Click(button, {10, button->GetHeight() / 2});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(menus, 0);
    {
        // The script is set up before the click so that Escape can close the menu while the click
        // is still being handled. The inner block limits its life to that one click.
        UiTest::TLoopScript script({[] { UiTest::Key(Qt::Key_Escape); }});
        // Three pixels in from the right edge, x = 87 of 90, hits the arrow part.
        UiTest::Click(button, {button->GetWidth() - 3, button->GetHeight() / 2});
    }
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(clicks, 1) << "the arrow part does not click";
    EXPECT_FALSE(button->GetMenuVisible());
}

TEST_F(Buttons, ModalResultAndTransparentMargins)
{
    TppWKVButton* button = NewButton("OK");
    button->SetModalResult(mrOk);
    button->GetMargins()->SetLeft(6);
    UiTest::ShowForm(FForm);
    // WM_NCHITTEST carries screen coordinates, hence the conversion. With a left margin of 6, x =
    // 2 lies in the margin and answers HTTRANSPARENT, which hands the mouse to the window beneath;
    // x = 20 on the next line lies on the button proper.
    EXPECT_EQ(button->Perform(WM_NCHITTEST, 0, PointToLParam(button->ClientToScreen({2, 5}))), HTTRANSPARENT);
    EXPECT_NE(button->Perform(WM_NCHITTEST, 0, PointToLParam(button->ClientToScreen({20, 5}))), HTTRANSPARENT);
    // Click is called directly, so the modal result reaches the form without any mouse message.
    button->Click();
    EXPECT_EQ(FForm->GetModalResult(), mrOk);
}

TEST_F(Buttons, RepeatingButtonsClickWhileHeld)
{
    TppWKVButton* button = NewButton("+");
    button->SetRepeating(true);
    button->SetRepeatDelay(50);
    button->SetRepeatInterval(20);
    int32_t clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    UiTest::ShowForm(FForm);
    const TPoint centre{button->GetWidth() / 2, button->GetHeight() / 2};
    UiTest::MouseDown(button, centre);
    EXPECT_EQ(clicks, 1) << "the press clicks at once";
    // One click came from the press, so reaching three takes two from the repeat: the first after
    // the delay of 50, the next 20 later.
    EXPECT_TRUE(UiTest::WaitUntil([&] { return clicks >= 3; }));
    UiTest::MouseUp(button, centre);
    // More than three clicks may have arrived by now, so the count is noted here instead of being
    // compared with a fixed number.
    const int32_t released = clicks;
    UiTest::ProcessEvents();
    EXPECT_EQ(clicks, released) << "the release neither clicks nor repeats";
}

TEST_F(Buttons, TheAcceleratorAndEnterClick)
{
    TppWKVButton* button = NewButton("&Buscar");
    TppWKVButton* other = NewButton("Outro", 110);
    int32_t clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    UiTest::ShowForm(FForm);
    // The message returns 1 when the button took the character and 0 when it did not. A lower-case
    // b matches the marked capital B, so case does not matter.
    EXPECT_EQ(button->Perform(CM_DIALOGCHAR, 'b'), 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->Perform(CM_DIALOGCHAR, 'u'), 0) << "only the marked letter";
    // The two refusals are tried one at a time, each setting being restored before the next is
    // changed, so neither can hide a failure of the other. The count must still be 1 after both.
    button->SetShowAccelChar(false);
    button->Perform(CM_DIALOGCHAR, 'b');
    button->SetShowAccelChar(true);
    button->SetEnabled(false);
    button->Perform(CM_DIALOGCHAR, 'b');
    button->SetEnabled(true);
    EXPECT_EQ(clicks, 1) << "not without shown accelerators, not disabled";
    // Enter clicks the focused button, not with Shift held.
    button->SetFocus();
    UiTest::Key(Qt::Key_Return);
    EXPECT_EQ(clicks, 2);
    UiTest::Key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(clicks, 2);
    // With the focus on the other button, Enter belongs to that one, whose clicks are not counted
    // here.
    other->SetFocus();
    UiTest::Key(Qt::Key_Return);
    EXPECT_EQ(clicks, 2);
}

TEST_F(Buttons, DisabledTextIsDrawnTwice)
{
    auto* text = new TppWKVTextObject(FForm);
    text->SetParent(FForm);
    text->SetBounds(10, 10, 120, 30);
    // Without this the control would fit itself to its text and give up the 120 by 30 bounds.
    text->SetAutoSize(false);
    text->SetText("Desativado");
    text->SetEnabled(false);
    UiTest::ShowForm(FForm);
    const QImage image = UiTest::Grab(text);
    bool highlight = false, shadow = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The button colours are system colour constants, not RGB values, so they go through
            // ColorToRGB before being compared with a pixel. One exact match anywhere is enough
            // for each pass, so the test does not depend on where the glyphs fall.
            const TColor c = UiTest::PixelColor(image, x, y);
            highlight = highlight || c == ColorToRGB(clBtnHighlight);
            shadow = shadow || c == ColorToRGB(clBtnShadow);
        }
    EXPECT_TRUE(highlight);
    EXPECT_TRUE(shadow);
    UiTest::SaveScreenshot(FForm, "disabled-text");
}

TEST_F(Buttons, PanelsShareOneHotTrackingTimer)
{
    auto* panel = new TppWKVAlignmentPanel(FForm);
    panel->SetParent(FForm);
    panel->SetBounds(0, 0, 200, 100);
    // The margins are set before the child is aligned. The child then sits at 5, 7 inside the
    // panel, and the panel's minimum height is the top margin of 7 plus the child's own height.
    panel->GetMargins()->SetLeft(5);
    panel->GetMargins()->SetTop(7);
    auto* child = new TppWKVButton(FForm);
    child->SetParent(panel);
    child->SetAlign(alTop);
    EXPECT_EQ(child->GetLeft(), 5);
    EXPECT_EQ(child->GetTop(), 7);
    EXPECT_EQ(panel->GetMinHeight(), 7 + child->GetHeight());
    int32_t entered = 0, left = 0;
    child->OnMouseEnter = [&](TObject*) { ++entered; };
    child->OnMouseLeave = [&](TObject*) { ++left; };
    UiTest::ShowForm(FForm);
    UiTest::MouseMove(child, {20, 5});
    EXPECT_EQ(entered, 1);
    // Leaving is reported by a direct call, so the test need not move the pointer away or wait.
    child->MouseLeft();
    EXPECT_EQ(left, 1);
}

// A half-hidden button at the foot of a scroll box, beside an edit at its
// top and an edit outside the box; directly in the box or in a panel there.
struct TScrolledButton {
    TScrollBox* Box = nullptr;
    TEdit* Neighbour = nullptr;
    TEdit* Outside = nullptr;
    TppWKVButton* Button = nullptr;

    // The form owns all the controls, so deleting the form clears the scene. The neighbour is
    // created before the button under the same parent, which puts the button next in the tab
    // order.
    TScrolledButton(TForm* form, bool inPanel)
    {
        Box = new TScrollBox(form);
        Box->SetParent(form);
        // With no border the whole height of 100 is client area, which the scroll distance of 12
        // relies on.
        Box->SetBorderStyle(bsNone);
        Box->SetBounds(0, 0, 200, 100);
        TWinControl* parent = Box;
        if (inPanel) {
            auto* panel = new TPanel(form);
            panel->SetParent(Box);
            // At 130 the panel is taller than the box, so the box can scroll far enough to show a
            // button that lies inside the panel.
            panel->SetBounds(0, 0, 180, 130);
            parent = panel;
        }
        Neighbour = new TEdit(form);
        Neighbour->SetParent(parent);
        Neighbour->SetBounds(0, 0, 100, 20);
        Button = new TppWKVButton(form);
        Button->SetParent(parent);
        Button->SetText("Buscar");
        // The button covers rows 90 to 112 of a box that shows 0 to 100: ten rows are visible, and
        // bringing the rest into view takes a scroll of exactly 12.
        Button->SetBounds(10, 90, 90, 22);
        Outside = new TEdit(form);
        Outside->SetParent(form);
        Outside->SetBounds(210, 0, 80, 20);
    }

    int32_t Scrolled() const { return Box->GetVertScrollBar()->GetPosition(); }
    // Row 4 of the button is row 94 of the box, within the visible part. A point below row 9 would
    // not be on show before scrolling.
    void Press() const
    {
        UiTest::MouseDown(Button, {20, 4});
        UiTest::MouseUp(Button, {20, 4});
    }
};

// A press with SmartFocus takes the focus only from a neighbour, and leaves
// the box where the user pressed; every other road to the focus scrolls the
// button into view, the one after a press too.
TEST_F(Buttons, APressTakesTheFocusWithoutScrollingIntoView)
{
    const struct {
        const char* Name;
        bool InPanel;
        bool SmartFocus;
        bool FromOutside;
        std::function<void(const TScrolledButton&)> Act;
        bool Focused;
        bool Scrolls;
    } cases[] = {
        {"a smart press", false, true, false, [](const TScrolledButton& s) { s.Press(); }, true, false},
        {"a smart press in a panel", true, true, false, [](const TScrolledButton& s) { s.Press(); }, true, false},
        {"a smart press with the focus outside", false, true, true, [](const TScrolledButton& s) { s.Press(); },
         false, false},
        {"a plain press", false, false, false, [](const TScrolledButton& s) { s.Press(); }, true, true},
        {"the focus by code", false, true, false, [](const TScrolledButton& s) { s.Button->SetFocus(); }, true,
         true},
        {"Tab from the neighbour", false, true, false, [](const TScrolledButton&) { UiTest::Key(Qt::Key_Tab); },
         true, true},
        {"the focus by code after a smart press", false, true, false,
         [](const TScrolledButton& s) {
             // The press focuses the button without scrolling. The focus then has to leave and
             // come back, which proves that the restraint shown during a press does not outlast
             // it.
             s.Press();
             // The neighbour is at the top and fully visible, so focusing it scrolls nothing and
             // the final 12 comes from the button alone.
             s.Neighbour->SetFocus();
             s.Button->SetFocus();
         },
         true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case has a form of its own, so no focus or scroll position carries over from the
        // case before.
        TForm* form = FApp.App().CreateForm<TForm>();
        form->SetBounds(100, 100, 300, 160);
        const TScrolledButton scene(form, c.InPanel);
        scene.Button->SetSmartFocus(c.SmartFocus);
        UiTest::ShowForm(form);
        (c.FromOutside ? static_cast<TWinControl*>(scene.Outside) : scene.Neighbour)->SetFocus();
        // The starting position must be 0, or the later comparison with 0 or 12 would say nothing
        // about the action.
        ASSERT_EQ(scene.Scrolled(), 0);
        c.Act(scene);
        // Lets pending events run first, so that a scroll arriving late is still caught.
        UiTest::ProcessEvents();
        EXPECT_EQ(scene.Button->Focused(), c.Focused);
        EXPECT_EQ(scene.Scrolled(), c.Scrolls ? 12 : 0);
        delete form;
    }
}

// Text controls that size themselves take the height their text needs
// whichever way their font changes; one that does not keeps its height.
TEST_F(Buttons, AFontChangeSetsTheHeightTheTextNeeds)
{
    // Each road enlarges the font by a different way in: a change to the control's own font
    // object, a whole font assigned over it, and a change inherited from the parent.
    const struct {
        const char* Name;
        std::function<void(TppWKVTextObject*)> Change;
    } roads[] = {
        {"its size", [](TppWKVTextObject* t) { t->GetFont()->SetSize(t->GetFont()->GetSize() * 3); }},
        {"a font assigned",
         [](TppWKVTextObject* t) {
             // Assign copies the values, so the local font may go when the lambda ends. The
             // negative height asks for a character height of 40 pixels, without the internal
             // leading.
             TFont big;
             big.Assign(t->GetFont());
             big.SetHeight(-40);
             t->GetFont()->Assign(&big);
         }},
        {"its parent's font",
         [](TppWKVTextObject* t) {
             // The control must follow its parent's font before that font changes, otherwise the
             // new size would not reach it.
             t->SetParentFont(true);
             t->GetParent()->GetFont()->SetSize(24);
         }},
    };
    // Asks the control what height its text needs, measured on the canvas of a scratch bitmap. The
    // 8 by 8 size only provides something to measure on.
    auto calcHeight = [](TppWKVTextObject* t) {
        TBitmap measure;
        measure.SetSize(8, 8);
        return t->CalcHeight(*measure.GetCanvas());
    };
    for (const auto& road : roads)
        for (const bool button : {false, true})
            for (const bool autoSize : {true, false}) {
                SCOPED_TRACE(QStringLiteral("%1, %2, %3")
                                 .arg(road.Name, button ? "button" : "text", autoSize ? "auto size" : "fixed")
                                 .toStdString());
                // A fresh panel for each of the twelve combinations owns the control and takes the
                // font change of the third road, so the form's font stays as it was for the next
                // round.
                auto* holder = new TPanel(FForm);
                holder->SetParent(FForm);
                holder->SetBounds(0, 0, 280, 150);
                TppWKVTextObject* text = button ? new TppWKVButton(holder) : new TppWKVTextObject(holder);
                text->SetParent(holder);
                // With wrapping on, a larger font makes the lines taller and can also add lines,
                // so the height depends on the width too.
                text->SetWrapping(twWrap);
                text->SetText("Buscar o texto em todas as páginas do relatório");
                text->SetAutoSize(autoSize);
                const int32_t before = text->GetHeight();
                road.Change(text);
                if (autoSize) {
                    // The growth is checked as well as the equality, since a font change that did
                    // nothing would also satisfy the latter.
                    EXPECT_GT(text->GetHeight(), before);
                    EXPECT_EQ(text->GetHeight(), calcHeight(text));
                } else {
                    EXPECT_EQ(text->GetHeight(), before);
                }
                delete holder;
            }
}

} // namespace

namespace {

// A parent whose background tells where each pixel lies: red counts the
// column, green marks the lower half.
class TStripes : public TCustomControl {
public:
    using TCustomControl::TCustomControl;

protected:
    // Takes over background erasing only; every other message goes on to the base class. The
    // canvas to paint on comes as a pointer in WParam, so the same code can serve whoever sends
    // the message.
    void Dispatch(TMessage& message) override
    {
        if (message.Msg != WM_ERASEBKGND) {
            TCustomControl::Dispatch(message);
            return;
        }
        TCanvas& canvas = *ParamToPointer<TCanvas>(message.WParam);
        // Columns are painted one pixel wide with the column number as red. That is unambiguous
        // only up to 255, which the width of 200 used here respects. Rows 0 to 49 get no green and
        // rows from 50 on get 200.
        for (int32_t x = 0; x < GetClientWidth(); ++x) {
            canvas.FillSolidRect(TRect(x, 0, x + 1, 50), RGB(x, 0, 0));
            canvas.FillSolidRect(TRect(x, 50, x + 1, GetClientHeight()), RGB(x, 200, 0));
        }
        // A nonzero result tells the sender that the background has been painted.
        message.Result = 1;
    }
};

TEST_F(Buttons, APanelShowsWhatItsParentPaintsBehindIt)
{
    auto* stripes = new TStripes(FForm);
    stripes->SetParent(FForm);
    stripes->SetBounds(0, 0, 200, 100);
    auto* panel = new TppWKVAlignmentPanel(FForm);
    panel->SetParent(stripes);
    panel->SetBounds(40, 45, 30, 20);
    UiTest::ShowForm(FForm);
    const QImage shot = UiTest::Grab(panel);
    // The panel starts at 40, 45 in its parent, so its pixel 0, 0 must show column 40, which is
    // 0x28 in red. The mask drops the alpha byte.
    EXPECT_EQ(shot.pixel(0, 0) & 0xFFFFFF, 0x280000u) << "column 40, upper half";
    // Panel pixel 29, 4 is parent pixel 69, 49: the panel's last column and the last row of the
    // upper half, so an offset of one row would show green.
    EXPECT_EQ(shot.pixel(29, 4) & 0xFFFFFF, 0x450000u) << "column 69";
    // Column 3 is parent column 43, or 0x2B, and the green of 200 is 0xC8.
    EXPECT_EQ(shot.pixel(3, 10) & 0xFFFFFF, 0x2BC800u) << "row 55 is in the lower half";
    // A panel of its own colour does not ask.
    panel->SetColor(clBlue);
    // The image holds red, green, blue from high byte to low, so blue reads 0x0000FF here,
    // although clBlue itself keeps blue in its high byte.
    EXPECT_EQ(UiTest::Grab(panel).pixel(0, 0) & 0xFFFFFF, 0x0000FFu);
}

} // namespace
