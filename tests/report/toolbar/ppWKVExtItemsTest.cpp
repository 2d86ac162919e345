// Edit items in a themed toolbar: the in-place edit's keys, clicks outside,
// the accepted and refused texts, case, and the change reports.

#include "report/toolbar/ppToolbarWKV.h"

#include "RecordingTheme.h"
#include "report/toolbar/ppWKDCommon.h"
#include "tests/support/ui/UiHarness.h"

#include <QApplication>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Runs the in-place edit of a themed toolbar's edit item with key, mouse and input-method events,
// and checks the stored text, the change reports and the kind of viewer shown. Each fixture test
// starts with a form whose top dock holds a toolbar with an edit reading "7" and a button after
// it. An edit keeps its caller waiting until it ends, so the keys are queued first as steps of a
// TLoopScript, and then Execute, a click or StartEditing opens the edit. FChanges gathers the
// reported texts. The last test opens a popup menu the same way and compares its shadow strips
// with its bounds.
class EditItems : public ::testing::Test {
protected:
    EditItems()
    {
        FForm = FApp.App().CreateForm<TForm>();
        FForm->SetBounds(100, 100, 360, 160);
        FTop = new TppDock(FForm);
        FTop->SetParent(FForm);
        FToolbar = new TppToolbar(FForm);
        FToolbar->SetParent(FTop);
        FEdit = FToolbar->AddEdit();
        FEdit->SetText("7");
        // Attached after the text is set, so storing "7" cannot put an entry in FChanges.
        FEdit->OnChange = [this](TObject*, const QString& text) { FChanges.append(text); };
        FNext = FToolbar->AddButton();
        FNext->SetCaption("Seguinte");
        UiTest::ShowForm(FForm);
        FToolbar->GetView()->ValidatePositions();
    }

    // Looked up at each call and not kept, because turning the toolbar replaces the viewer and a
    // stored pointer would then refer to the old one.
    TppWKItemViewer* Viewer() const { return FToolbar->GetView()->Find(FEdit); }

    // Runs the in-place edit while the steps type into it.
    void EditWith(std::vector<std::function<void()>> steps)
    {
        // A test may edit several times; the list then holds the reports of the latest run alone.
        FChanges.clear();
        // Must exist before Execute, since the steps run inside the loop of the edit, and must
        // live until Execute returns.
        UiTest::TLoopScript script(std::move(steps));
        Viewer()->Execute(true);
        // Lets events still queued when the edit ends be handled before the caller checks
        // anything.
        UiTest::ProcessEvents();
    }

    // Declared first because members are built in order and the constructor body needs the
    // application to create the form. The components below belong to the form, so the fixture
    // deletes none of them.
    UiTest::TUiApp FApp;
    TForm* FForm = nullptr;
    TppDock* FTop = nullptr;
    TppToolbar* FToolbar = nullptr;
    TppWKVEditItem* FEdit = nullptr;
    TppWKVItem* FNext = nullptr;
    QStringList FChanges;
};

TEST_F(EditItems, EnterAcceptsTheTypedText)
{
    QString offered;
    FEdit->OnAcceptText = [&](TObject*, QString& text, bool& accept) {
        // Keeps what the handler was given, so the test can tell the text offered from the text
        // stored afterwards.
        offered = text;
        accept = true;
    };
    EditWith({[] { UiTest::TypeText("42"); }, [] { UiTest::Key(Qt::Key_Return); }});
    EXPECT_EQ(offered, "42");
    EXPECT_EQ(FEdit->GetText(), "42");
    // Typing reports each change; the accepted text was reported already.
    EXPECT_EQ(FChanges, (QStringList{"4", "42"}));
    EXPECT_FALSE(dynamic_cast<TppWKEditItemViewer*>(Viewer())->GetEditControl()) << "the edit lives only while editing";
}

TEST_F(EditItems, TextComposedByAnInputMethodTypesIntoTheBox)
{
    bool methodsEnabled = false;
    // Looks up the focused widget at the moment a step runs, as the box has the focus only while
    // it edits. Sending is synchronous, so the event may live on the step's stack.
    auto send = [](QInputMethodEvent& event) { QCoreApplication::sendEvent(QApplication::focusWidget(), &event); };
    EditWith({[&] {
                  methodsEnabled = QApplication::focusWidget()->testAttribute(Qt::WA_InputMethodEnabled);
                  // A dead tilde shows as it is composed, and types nothing yet.
                  QInputMethodEvent preedit(QStringLiteral("~"), {});
                  send(preedit);
              },
              [&] {
                  // A commit event made without a preedit text also clears the composed tilde,
                  // leaving "ã" alone in the box.
                  QInputMethodEvent commit;
                  commit.setCommitString(QStringLiteral("ã"));
                  send(commit);
              },
              [] { UiTest::TypeText("o"); }, [] { UiTest::Key(Qt::Key_Return); }});
    EXPECT_TRUE(methodsEnabled) << "the box takes input methods while it edits";
    EXPECT_EQ(FEdit->GetText(), QStringLiteral("ão"));
    // The tilde shown while composing is absent: the first report is the committed "ã", the second
    // adds the typed "o".
    EXPECT_EQ(FChanges, (QStringList{QStringLiteral("ã"), QStringLiteral("ão")}));
}

TEST_F(EditItems, AClickOnTheBoxEditsInPlace)
{
    int32_t clicks = 0;
    FEdit->OnClick = [&](TObject*) { ++clicks; };
    const TRect box = Viewer()->GetBoundsRect();
    FChanges.clear();
    // In place before the click, since the click itself opens the edit these steps type into.
    UiTest::TLoopScript script({[] { UiTest::TypeText("12"); }, [] { UiTest::Key(Qt::Key_Return); }});
    UiTest::Click(FToolbar, {(box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2});
    UiTest::ProcessEvents();
    EXPECT_EQ(FEdit->GetText(), "12");
    EXPECT_EQ(clicks, 1) << "Enter reports the item as executed";
}

TEST_F(EditItems, TabAcceptsAndMovesOn)
{
    EditWith({[] { UiTest::TypeText("9"); }, [] { UiTest::Key(Qt::Key_Tab); }});
    EXPECT_EQ(FEdit->GetText(), "9");
    // Stops the test here when nothing is selected, because the next check dereferences the
    // selection.
    ASSERT_NE(FToolbar->GetView()->GetSelected(), nullptr);
    EXPECT_EQ(FToolbar->GetView()->GetSelected()->GetItem(), FNext);
}

TEST_F(EditItems, EscapeKeepsTheOldTextAndReportsItAgain)
{
    EditWith({[] { UiTest::TypeText("55"); }, [] { UiTest::Key(Qt::Key_Escape); }});
    EXPECT_EQ(FEdit->GetText(), "7");
    // Typing replaces the old text, so the first report is "5" and not "75". The closing "7" is
    // the restored text, which lets a listener that followed the typing return to the stored
    // value.
    EXPECT_EQ(FChanges, (QStringList{"5", "55", "7"}));
}

// Code may start the in-place edit of the box a view shows, without a menu
// loop around it, and hears whether the text changed. A view that shows
// the item as a button edits nothing; one without it says so.
TEST_F(EditItems, StartEditingAnswersWhetherTheTextChanged)
{
    // The rows run in order on the same item, each starting from the text the one before left:
    // "7", "42", "8", "8". The third row types "8" over "8", which is why Enter answers false
    // there; moving a row changes what the others must expect.
    const struct {
        const char* Name;
        const char* Typed;
        Qt::Key Ending;
        bool Changed;
        const char* Text;
    } cases[] = {
        {"Enter with a new text", "42", Qt::Key_Return, true, "42"},
        {"Tab with a new text", "8", Qt::Key_Tab, true, "8"},
        {"Enter with the same text", "8", Qt::Key_Return, false, "8"},
        {"Escape", "55", Qt::Key_Escape, false, "8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString typed = QString::fromLatin1(c.Typed);
        const Qt::Key ending = c.Ending;
        UiTest::TLoopScript script({[typed] { UiTest::TypeText(typed); }, [ending] { UiTest::Key(ending); }});
        EXPECT_EQ(FEdit->StartEditing(FToolbar->GetView()), c.Changed);
        // Shows that both steps ran, so the answer above belongs to an edit ended by the row's
        // key.
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(FEdit->GetText(), c.Text);
        EXPECT_FALSE(dynamic_cast<TppWKEditItemViewer*>(Viewer())->GetEditControl());
    }

    // A second toolbar that never gets FEdit, for the case of a view without a viewer for the
    // item.
    auto* other = new TppToolbar(FForm);
    other->SetParent(FTop);
    auto* left = new TppDock(FForm);
    left->SetPosition(dpLeft);
    left->SetParent(FForm);
    FToolbar->SetParent(left);
    // Validated before the look-up, so that Viewer() gives the viewer that suits the vertical
    // dock.
    FToolbar->GetView()->ValidatePositions();
    ASSERT_FALSE(dynamic_cast<TppWKEditItemViewer*>(Viewer())) << "a button in a vertical toolbar";
    FChanges.clear();
    EXPECT_FALSE(FEdit->StartEditing(FToolbar->GetView()));
    // No view at all counts as nothing to edit and answers false, unlike a real view that lacks
    // the item, which throws.
    EXPECT_FALSE(FEdit->StartEditing(nullptr));
    EXPECT_THROW(FEdit->StartEditing(other->GetView()), EWKItemError) << "the item has no viewer there";
    EXPECT_EQ(FEdit->GetText(), "8");
    EXPECT_TRUE(FChanges.isEmpty());
}

// However the in-place edit was started (executed by the toolbar, clicked,
// or by code), it reports each typed text and, when it ends without
// storing, the text it restored.
TEST_F(EditItems, EveryRoadIntoTheEditReportsTheRestoredText)
{
    const struct {
        const char* Name;
        // Each starter looks up the viewer or its bounds when it is run, not when the table is
        // built.
        std::function<void()> Start;
    } roads[] = {
        {"executed", [this] { Viewer()->Execute(true); }},
        {"clicked",
         [this] {
             const TRect box = Viewer()->GetBoundsRect();
             UiTest::Click(FToolbar, {(box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2});
         }},
        {"started by code", [this] { FEdit->StartEditing(FToolbar->GetView()); }},
    };
    // The two expected lists differ only in the final "7", the report of the restored text; an
    // ending that stores must not add it.
    const QStringList typed{"5", "55"}, restored{"5", "55", "7"};
    const struct {
        const char* Name;
        std::function<void()> End;
        QStringList Changes;
    } endings[] = {
        {"Escape", [] { UiTest::Key(Qt::Key_Escape); }, restored},
        {"Alt with a letter", [] { UiTest::Key(Qt::Key_F, Qt::AltModifier); }, restored},
        {"a click elsewhere", [this] { UiTest::Click(FForm, {300, 120}); }, restored},
        {"Enter", [] { UiTest::Key(Qt::Key_Return); }, typed},
    };
    // Three roads by four endings make twelve runs on one item, so each run has to set its own
    // starting point.
    for (const auto& road : roads)
        for (const auto& ending : endings) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(road.Name, ending.Name).toStdString());
            // Enter leaves "55" stored, so the next run would otherwise restore the wrong text.
            // The list is cleared afterwards, so a report caused by this reset does not count.
            FEdit->SetText("7");
            FChanges.clear();
            // A toolbar loop that the edit left running is left by Escape;
            // once no loop runs, that step is not needed.
            UiTest::TLoopScript script({[] { UiTest::TypeText("55"); }, ending.End, [this] {
                                            if (FToolbar->GetView()->GetState().Contains(vsModal))
                                                UiTest::Key(Qt::Key_Escape);
                                        }});
            road.Start();
            UiTest::ProcessEvents();
            EXPECT_EQ(FChanges, ending.Changes);
        }
}

TEST_F(EditItems, ARefusedOrFailingAcceptKeepsTheOldText)
{
    FEdit->OnAcceptText = [](TObject*, QString&, bool& accept) { accept = false; };
    EditWith({[] { UiTest::TypeText("3"); }, [] { UiTest::Key(Qt::Key_Return); }});
    EXPECT_EQ(FEdit->GetText(), "7");
    FEdit->OnAcceptText = [](TObject*, QString&, bool&) { throw Exception("recusado"); };
    FForm->SetFocus();
    // The handler's exception has to come out through Execute and EditWith to the caller. The
    // checks below then show that this path, too, keeps "7" and removes the edit control.
    EXPECT_THROW(EditWith({[] { UiTest::TypeText("3"); }, [] { UiTest::Key(Qt::Key_Return); }}), Exception);
    EXPECT_EQ(FEdit->GetText(), "7");
    EXPECT_FALSE(dynamic_cast<TppWKEditItemViewer*>(Viewer())->GetEditControl());
}

TEST_F(EditItems, AClickElsewhereStoresOnlyWithExtendedAccept)
{
    for (const bool extended : {false, true}) {
        // The second pass must start from "7" again whatever the first one left.
        FEdit->SetText("7");
        FEdit->SetExtendedAccept(extended);
        EditWith({[] { UiTest::TypeText("8"); }, [this] { UiTest::Click(FForm, {300, 120}); }});
        // The same click drops the typed "8" when the flag is off and stores it when it is on.
        EXPECT_EQ(FEdit->GetText(), extended ? "8" : "7") << extended;
    }
}

TEST_F(EditItems, AltEndsEditingButKeypadDigitsType)
{
    // The keypad key carries an empty text, so it adds nothing by itself: after "1" and "2" the
    // box reads "12". Only then does Alt with a letter end the edit.
    EditWith({[] { UiTest::TypeText("1"); }, [] { UiTest::Key(Qt::Key_0, Qt::AltModifier | Qt::KeypadModifier, ""); },
              [] { UiTest::TypeText("2"); }, [] { UiTest::Key(Qt::Key_F, Qt::AltModifier); }});
    EXPECT_EQ(FEdit->GetText(), "7") << "Alt+F ends the edit without storing";
    // Had the keypad key ended the edit, the second report could not be "12". On a list that is
    // too short value() gives an empty string, so the check fails cleanly.
    EXPECT_EQ(FChanges.value(1), "12") << "Alt with a keypad digit stays in the edit";
}

TEST_F(EditItems, CaseAppliesToEveryText)
{
    FEdit->SetText("abc");
    // Setting the case converts the text already stored, "abc" to "ABC"; texts set or typed later
    // are converted as they come in.
    FEdit->SetCharCase(ecUpperCase);
    EXPECT_EQ(FEdit->GetText(), "ABC");
    FEdit->SetText("def");
    EXPECT_EQ(FEdit->GetText(), "DEF");
    EditWith({[] { UiTest::TypeText("xy"); }, [] { UiTest::Key(Qt::Key_Return); }});
    EXPECT_EQ(FEdit->GetText(), "XY");
}

TEST_F(EditItems, AVerticalToolbarShowsAButtonUnlessAsked)
{
    auto* left = new TppDock(FForm);
    left->SetPosition(dpLeft);
    left->SetParent(FForm);
    FToolbar->SetParent(left);
    FToolbar->GetView()->ValidatePositions();
    ASSERT_EQ(FToolbar->GetView()->GetOrientation(), wkvoVertical);
    // The box's viewer gave way to a button when the toolbar turned, and
    // comes back when it turns again.
    EXPECT_FALSE(dynamic_cast<TppWKEditItemViewer*>(Viewer()));
    EXPECT_TRUE(dynamic_cast<TppWKVItemViewer*>(Viewer()));
    // The button viewer already suits the vertical toolbar, so the view has no cause to replace it
    // again.
    EXPECT_FALSE(FEdit->ViewerNeedsRecreate(Viewer()));
    FToolbar->SetParent(FTop);
    FToolbar->GetView()->ValidatePositions();
    ASSERT_EQ(FToolbar->GetView()->GetOrientation(), wkvoHorizontal);
    EXPECT_TRUE(dynamic_cast<TppWKVEditItemViewer*>(Viewer()));
    FToolbar->SetParent(left);
    FToolbar->GetView()->ValidatePositions();
    // This item is added while the toolbar is already vertical, so it covers the first choice of a
    // viewer, where FEdit covered the exchange of one.
    TppWKVEditItem* added = FToolbar->AddEdit();
    FToolbar->GetView()->ValidatePositions();
    TppWKItemViewer* viewer = FToolbar->GetView()->Find(added);
    EXPECT_FALSE(dynamic_cast<TppWKEditItemViewer*>(viewer));
    EXPECT_TRUE(dynamic_cast<TppWKVItemViewer*>(viewer)) << "a themed button instead";
    // Asked to, it shows its box there too.
    added->SetEditOptions({wkoUseEditWhenVertical});
    FToolbar->GetView()->ValidatePositions();
    EXPECT_TRUE(dynamic_cast<TppWKVEditItemViewer*>(FToolbar->GetView()->Find(added)));
}

// Completes every typed text that begins a fruit's name.
class TFruitEditItem : public TppWKVEditItem {
public:
    using TppWKVEditItem::TppWKVEditItem;

    // Replaces the text in place and returns true at the first name that begins with it; "b"
    // becomes "banana". The match is case-sensitive, and an empty text begins every name, so it
    // would become "abacaxi".
    bool CompleteText(QString& text) override
    {
        for (const char* fruit : {"abacaxi", "banana"})
            if (QString::fromLatin1(fruit).startsWith(text)) {
                text = QString::fromLatin1(fruit);
                return true;
            }
        // No name matched, and the text is left as it was typed.
        return false;
    }
};

TEST_F(EditItems, TypingIsCompletedWithTheAddedPartSelected)
{
    auto* fruit = new TFruitEditItem(FForm);
    // AddEdit makes a plain themed edit, so the derived item is created here and added by hand.
    FToolbar->GetItems()->Add(fruit);
    fruit->OnChange = [this](TObject*, const QString& text) { FChanges.append(text); };
    FToolbar->GetView()->ValidatePositions();
    FChanges.clear();
    QString selected;
    UiTest::TLoopScript script(
        {[] { UiTest::TypeText("ab"); },
         [&] {
             auto* viewer = dynamic_cast<TppWKEditItemViewer*>(FToolbar->GetView()->Find(fruit));
             // Read during the edit, as the control is gone once it ends.
             selected = viewer->GetEditControl()->GetSelText();
         },
         // Deleting the offer is no typing: nothing is completed again.
         [] { UiTest::Key(Qt::Key_Backspace); }, [] { UiTest::Key(Qt::Key_Return); }});
    FToolbar->GetView()->Find(fruit)->Execute(true);
    UiTest::ProcessEvents();
    // After "a" the box reads "abacaxi" with "bacaxi" selected; the "b" replaces that selection,
    // giving "ab", which is completed again with "acaxi" selected.
    EXPECT_EQ(selected, "acaxi");
    EXPECT_EQ(fruit->GetText(), "ab");
    // "a" and "ab" both complete to the same offer, reported once; then
    // the deletion.
    EXPECT_EQ(FChanges, (QStringList{"abacaxi", "ab"}));
}

TEST_F(EditItems, MeasuredByTheThemesMetrics)
{
    TRecordingTheme::IntegerMetrics()[TMI_EDIT_FRAMEWIDTH] = 1;
    TRecordingTheme::IntegerMetrics()[TMI_EDIT_TEXTMARGINVERT] = 2;
    TCanvas& canvas = *FForm->GetCanvas();
    // The natural height is computed from the view's font, so the canvas must have it before its
    // metrics are read.
    canvas.SetFont(FToolbar->GetView()->GetFont());
    const TTextMetric metrics = canvas.GetTextMetrics();
    // The 4 is the vertical margin of 2 counted twice and the 2 is the frame width of 1 counted
    // twice; the last 1 is fixed.
    const int32_t natural = metrics.tmHeight + metrics.tmExternalLeading + 4 + 2 + 1;
    for (const bool even : {false, true}) {
        TRecordingTheme::BooleanMetrics()[TMB_EDITHEIGHTEVEN] = even;
        int32_t w = 0, h = 0;
        Viewer()->MeasureItem(canvas, w, h);
        EXPECT_EQ(w, 64);
        // The metric decides the parity both ways: a natural height of 20 stays 20 when even is
        // asked for and becomes 21 when it is not, while 21 becomes 22 or stays.
        EXPECT_EQ(h % 2 == 0, even);
        EXPECT_TRUE(h == natural || h == natural + 1);
    }
    // The recorded theme's metrics are shared by the tests of the process, so they are put back
    // for those that follow.
    TRecordingTheme::IntegerMetrics() = TRecordingTheme::DefaultIntegerMetrics();
    TRecordingTheme::BooleanMetrics().clear();
}

} // namespace

namespace {

// Returns the first themed popup among the top-level windows, or null when none is open.
TppWKVPopupWindow* OpenThemedPopup()
{
    for (TWinControl* window : UiTest::TopLevelWindows())
        if (auto* popup = dynamic_cast<TppWKVPopupWindow*>(window))
            return popup;
    return nullptr;
}

TEST(PopupShadows, DetachedShadowsHugThePopupAndLeaveWithIt)
{
    UiTest::TUiApp app;
    TForm* form = app.App().CreateForm<TForm>();
    form->SetBounds(100, 100, 300, 200);
    auto* menu = new TppWKVPopupMenu(form);
    for (const char* caption : {"Copiar", "Colar"}) {
        auto* item = new TppWKVItem(form);
        item->SetCaption(caption);
        menu->GetItems()->Add(item);
    }
    UiTest::ShowForm(form);
    // A setting shared by the whole process: kept here, switched off so that no animation runs
    // while the bounds are read, and restored at the end.
    const bool animation = ppWKSystemSettings().MenuAnimation;
    ppWKSystemSettings().MenuAnimation = false;
    for (const int32_t type : {SHADOW_NONE, SHADOW_DETACHED}) {
        TRecordingTheme::ShadowType() = type;
        std::vector<TRect> strips;
        TRect popupRect;
        // The two empty steps let the menu's loop turn before the third one looks for the window.
        UiTest::TLoopScript script({[] {}, [] {}, [&] {
                                        TppWKVPopupWindow* popup = OpenThemedPopup();
                                        ASSERT_NE(popup, nullptr);
                                        popupRect = popup->GetBoundsRect();
                                        // A popup without shadows has no shadow object, and the
                                        // list then stays empty.
                                        if (popup->Shadows())
                                            for (const TShadow* strip : popup->Shadows()->Strips())
                                                strips.push_back(strip->GetBoundsRect());
                                        if (type == SHADOW_DETACHED)
                                            UiTest::SaveScreenArea(TRect(popupRect.Left - 10, popupRect.Top - 10,
                                                                         popupRect.Right + 10, popupRect.Bottom + 10),
                                                                   "shadow");
                                        UiTest::Key(Qt::Key_Escape);
                                    }});
        // Returns only after the last step has closed the menu with Escape, so the strips and
        // bounds are filled in below.
        menu->Popup(150, 150);
        if (type == SHADOW_NONE) {
            EXPECT_TRUE(strips.empty());
            continue;
        }
        // Flat strips, half the depth: right and below.
        const TRect& w = popupRect;
        // For a popup from 150,150 to 250,200 the right strip is 250,152 to 252,200 and the bottom
        // one 152,200 to 252,202. Both start 2 in from the popup's corner, and the bottom strip
        // alone covers the corner they share.
        EXPECT_EQ(strips, (std::vector<TRect>{{w.Right, w.Top + 2, w.Right + 2, w.Bottom},
                                             {w.Left + 2, w.Bottom, w.Right + 2, w.Bottom + 2}}));
    }
    TRecordingTheme::ShadowType() = SHADOW_NONE;
    ppWKSystemSettings().MenuAnimation = animation;
}

} // namespace
