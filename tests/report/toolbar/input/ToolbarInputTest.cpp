// Toolbars under real input on an X server of the test's own, driven by
// xdotool: dragging along a row (splitting only after 10 pixels), into
// another dock, out to float and back by a double click; Ctrl and Escape
// during a drag; resizing a floating toolbar; a menu bar opened by Alt plus
// a letter and walked by the arrow keys. The places the drags leave are
// stored and read back.

#include "report/toolbar/ppWKDPopup.h"
#include "report/toolbar/ppWKDToolbar.h"

#include "tests/support/ui/UiHarness.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace {

using UiTest::TInputScript;

// Waits until xdotool has exited, which does not mean the program has handled the event; the
// scripts therefore wait for a visible effect after most inputs. A failed assertion leaves only
// this function, so the caller carries on with the test marked as failed.
void Xdo(const QStringList& args)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0) << args.join(' ').toStdString();
}

void MoveMouse(const TPoint& p)
{
    Xdo({"mousemove", QString::number(p.X), QString::number(p.Y)});
}

// The client origin lies inside the border, so the margins are taken off to reach the outer
// corner; width and height are already those of the whole control. A client origin of (110,130)
// with margins of 4 left and 20 top gives a corner at (106,110).
TRect ScreenRect(TWinControl* control)
{
    const TPoint origin = control->ClientToScreen({0, 0});
    const TRect nc = control->GetNCMargins();
    return Bounds(origin.X - nc.Left, origin.Y - nc.Top, control->GetWidth(), control->GetHeight());
}

TPoint Middle(const TRect& r)
{
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

// Stored places, as a settings file would hold them ("window/value").
struct TPlaces {
    // Numbers and texts are kept apart because the store and read callbacks come in one pair for
    // each type.
    std::map<QString, int32_t> Ints;
    std::map<QString, QString> Strings;

    // Both directions build their keys here, and the tests spell them out: window "Segunda" and
    // value "FloatLeft" give "Segunda/FloatLeft".
    static QString Key(const QString& window, const QString& value) { return window + '/' + value; }
    // Saving again overwrites equal keys and leaves the others, so the tests use a new TPlaces for
    // each snapshot.
    void Save(TComponent* owner)
    {
        ppWKCustomSavePositions(
            owner, {[this](const QString& w, const QString& v, int32_t data, void*) { Ints[Key(w, v)] = data; },
                    [this](const QString& w, const QString& v, const QString& data, void*) {
                        Strings[Key(w, v)] = data;
                    },
                    nullptr});
    }
    // A key that was never saved answers the default passed in, as a settings file without that
    // entry would. Looking up with find() keeps the maps unchanged.
    void Load(TComponent* owner)
    {
        ppWKCustomLoadPositions(owner, {[this](const QString& w, const QString& v, int32_t d, void*) {
                                            const auto at = Ints.find(Key(w, v));
                                            return at == Ints.end() ? d : at->second;
                                        },
                                        [this](const QString& w, const QString& v, const QString& d, void*) {
                                            const auto at = Strings.find(Key(w, v));
                                            return at == Strings.end() ? d : at->second;
                                        },
                                        nullptr});
    }
};

// Marks itself as a submenu while being built, so the menu test can add entries to it and open it
// from the bar.
class TSubmenuItem : public TppWKCustomItem {
public:
    explicit TSubmenuItem(TComponent* owner) : TppWKCustomItem(owner) { FItemStyle.Include(wkisSubmenu); }
};

class RealInput : public ::testing::Test {
protected:
    RealInput()
    {
        // The form is made through FApp, which as a member is already built when this body runs.
        // The form owns the docks created below, so the fixture does not delete them.
        FForm = FApp.App().CreateForm<TForm>();
        FForm->SetBounds(100, 100, 640, 420);
        FTop = new TppWKDock(FForm);
        // The names matter: saved places refer to a dock by name, and the tests expect "Top" and
        // "Left" under "DockedTo".
        FTop->SetName(QStringLiteral("Top"));
        FTop->SetParent(FForm);
        FLeft = new TppWKDock(FForm);
        FLeft->SetName(QStringLiteral("Left"));
        FLeft->SetPosition(dpLeft);
        FLeft->SetParent(FForm);
    }

    // Makes a toolbar in the top dock with numbered captions: prefix "Um" and 14 buttons give Um1
    // to Um14. The name also becomes the window part of the saved keys, so it has to differ
    // between toolbars whose places a test reads. The form is the owner; callers must not delete
    // the result.
    TppWKCustomToolbar* MakeToolbar(const QString& name, int buttons, int32_t pos, const QString& prefix = "B")
    {
        auto* toolbar = new TppWKCustomToolbar(FForm);
        toolbar->SetName(name);
        toolbar->SetText(name);
        for (int i = 0; i < buttons; ++i) {
            auto* item = new TppWKCustomItem(FForm);
            item->SetCaption(QStringLiteral("%1%2").arg(prefix).arg(i + 1));
            toolbar->GetItems()->Add(item);
        }
        // Position and buttons are set before the parent, so the toolbar enters the dock already
        // complete.
        toolbar->SetDockPos(pos);
        toolbar->SetParent(FTop);
        return toolbar;
    }

    void Show()
    {
        UiTest::ShowForm(FForm);
        // Key presses go to the active window, so no input is sent before the form is active.
        ASSERT_TRUE(UiTest::WaitUntil([this] { return FForm->GetActive(); }));
    }

    // Where to grab a docked toolbar: its drag handle.
    static TPoint Handle(TppWKCustomToolbar* toolbar)
    {
        // Four pixels in from the left edge at half height: a toolbar at (100,120,400,146) is
        // grabbed at (104,133). This fits a horizontal toolbar only.
        const TRect r = ScreenRect(toolbar);
        return {r.Left + 4, (r.Top + r.Bottom) / 2};
    }

    UiTest::TUiApp FApp;
    TForm* FForm = nullptr;
    TppWKDock* FTop = nullptr;
    TppWKDock* FLeft = nullptr;
};

} // namespace

TEST_F(RealInput, DragAlongTheRowIntoAnotherDockOutToFloatAndBack)
{
    // Two toolbars too long for one row: dragging the second along the row
    // splits it off only after 10 pixels, and it then stays in its row.
    MakeToolbar("Primeira", 14, 0, "Um");
    auto* second = MakeToolbar("Segunda", 14, 300, "Dois");
    Show();
    // Both toolbars have to start in the same row, or the drag below would not show a split.
    ASSERT_EQ(second->GetEffectiveDockRow(), 0);
    // Reassigned before each later drag, because the toolbar has moved by then. The script steps
    // capture it by reference and run before the statement ends, so they see the current value.
    TPoint grab = Handle(second);
    const int32_t before = second->GetEffectiveDockPos();
    TInputScript({TInputScript::Act([&] {
                      MoveMouse(grab);
                      Xdo({"mousedown", "1"});
                  }),
                  [&] { return FTop->GetDragToolbar() == second; },
                  TInputScript::Act([&] { MoveMouse({grab.X + 5, grab.Y}); }), TInputScript::Settle(),
                  [&] {
                      // A move of 5 is below the 10 pixel threshold. The step returns true
                      // whatever the check finds, so the script still goes on to the 40 pixel move
                      // and releases the button.
                      EXPECT_FALSE(FTop->GetDragSplitting());
                      return true;
                  },
                  TInputScript::Act([&] { MoveMouse({grab.X + 40, grab.Y}); }),
                  [&] { return FTop->GetDragSplitting(); },
                  TInputScript::Act([] { Xdo({"mouseup", "1"}); }),
                  [&] { return !GetCaptureControl(); }})
        .Run();
    EXPECT_EQ(second->GetCurrentDock(), FTop);
    EXPECT_EQ(second->GetEffectiveDockRow(), 0);
    // The row is unchanged and the position has grown, so the toolbar moved along the row and did
    // not drop into a new one.
    EXPECT_GT(second->GetEffectiveDockPos(), before);
    // Into the left dock, below the top one.
    grab = Handle(second);
    // The target is computed inside the step, from where the left dock and the form are at that
    // moment.
    TInputScript({TInputScript::Act([&] {
                      MoveMouse(grab);
                      Xdo({"mousedown", "1"});
                  }),
                  [&] { return FTop->GetDragToolbar() == second; },
                  TInputScript::Act([&] { MoveMouse({ScreenRect(FLeft).Left + 2, ScreenRect(FForm).Top + 250}); }),
                  [&] { return second->GetCurrentDock() == FLeft; },
                  TInputScript::Act([] { Xdo({"mouseup", "1"}); }),
                  [&] { return !GetCaptureControl(); }})
        .Run();
    EXPECT_EQ(second->GetCurrentDock(), FLeft);
    // Away from every dock: it floats where it is released.
    const TRect docked = ScreenRect(second);
    // In the left dock the grip is taken near the top edge, so the point is centred across the
    // width and 3 pixels down; Handle() would aim at the left side.
    grab = {(docked.Left + docked.Right) / 2, docked.Top + 3};
    TInputScript({TInputScript::Act([&] {
                      MoveMouse(grab);
                      Xdo({"mousedown", "1"});
                  }),
                  [&] { return FLeft->GetDragToolbar() == second; },
                  TInputScript::Act([&] {
                      // With the form at its set bounds the middle is (420,310), so the mouse goes
                      // to (480,390), well away from both docks.
                      const TPoint middle = Middle(ScreenRect(FForm));
                      MoveMouse({middle.X + 60, middle.Y + 80});
                  }),
                  [&] { return second->GetFloating(); },
                  TInputScript::Act([] { Xdo({"mouseup", "1"}); }),
                  [&] { return !GetCaptureControl(); }})
        .Run();
    // Stops the test here if the toolbar did not float, since the lines below use its floating
    // parent.
    ASSERT_TRUE(second->GetFloating());
    UiTest::SaveScreenshot(second->GetFloatParent(), "floating");
    // The places as stored: the floating one where it was released.
    TPlaces floatingPlaces;
    floatingPlaces.Save(FForm);
    // The stored place is compared with the window's own corner, not with the mouse, which holds
    // the toolbar at some distance from that corner.
    const TPoint released = second->GetFloatParent()->GetBoundsRect().TopLeft();
    EXPECT_EQ(floatingPlaces.Strings["Segunda/DockedTo"], "");
    EXPECT_EQ(floatingPlaces.Ints["Segunda/FloatLeft"], released.X);
    EXPECT_EQ(floatingPlaces.Ints["Segunda/FloatTop"], released.Y);
    EXPECT_EQ(floatingPlaces.Ints["Segunda/Visible"], 1);
    EXPECT_EQ(floatingPlaces.Ints["Segunda/FloatRightX"], second->GetFloatingWidth());
    EXPECT_EQ(floatingPlaces.Strings["Primeira/DockedTo"], "Top");
    EXPECT_EQ(floatingPlaces.Ints["Primeira/DockRow"], 0);
    // A double click on the floating caption docks it where it last was.
    const TRect caption = ScreenRect(second->GetFloatParent());
    // The two clicks come 60 ms apart at one spot just inside the window's top left corner, where
    // the caption is, so that they count as a double click.
    TInputScript({TInputScript::Act([&] {
                      MoveMouse({caption.Left + 10, caption.Top + 8});
                      Xdo({"click", "--repeat", "2", "--delay", "60", "1"});
                  }),
                  [&] { return second->GetDocked(); }})
        .Run();
    // It returns to the left dock, the last one it was in, and not to the top dock where it began.
    EXPECT_EQ(second->GetCurrentDock(), FLeft);
    TPlaces dockedPlaces;
    dockedPlaces.Save(FForm);
    EXPECT_EQ(dockedPlaces.Strings["Segunda/DockedTo"], "Left");
    EXPECT_EQ(dockedPlaces.Ints["Segunda/DockRow"], second->GetEffectiveDockRow());
    // Read back, each set of places puts the toolbar where it was.
    floatingPlaces.Load(FForm);
    ASSERT_TRUE(second->GetFloating());
    EXPECT_EQ(second->GetFloatParent()->GetBoundsRect().TopLeft(), released);
    // Only the first toolbar is left in the top dock; loading must not put the floating one back
    // there as well.
    EXPECT_EQ(FTop->GetToolbarCount(), 1);
    dockedPlaces.Load(FForm);
    EXPECT_EQ(second->GetCurrentDock(), FLeft);
}

TEST_F(RealInput, CtrlFloatsWhileHeldAndEscapeEndsTheDrag)
{
    auto* toolbar = MakeToolbar("Ctrl", 4, 0);
    Show();
    const TPoint grab = Handle(toolbar);
    // The toolbar starts at position 0, so passing 60 proves the drag has taken hold before Ctrl
    // is pressed. The mouse then rests: the Ctrl key alone has to make the toolbar float and dock
    // again. The button is still down after Escape, so the last step releases it.
    TInputScript({TInputScript::Act([&] {
                      MoveMouse(grab);
                      Xdo({"mousedown", "1"});
                  }),
                  [&] { return FTop->GetDragToolbar() == toolbar; },
                  TInputScript::Act([&] { MoveMouse({grab.X + 120, grab.Y + 2}); }),
                  [&] { return toolbar->GetDocked() && toolbar->GetEffectiveDockPos() > 60; },
                  // Ctrl down: no dock takes it, it floats where it is.
                  TInputScript::Act([] { Xdo({"keydown", "ctrl"}); }),
                  [&] { return toolbar->GetFloating(); },
                  TInputScript::Act([] { Xdo({"keyup", "ctrl"}); }),
                  [&] { return toolbar->GetDocked(); },
                  // Escape ends the drag where the last step put it.
                  TInputScript::Act([] { Xdo({"key", "Escape"}); }),
                  [&] { return !GetCaptureControl(); },
                  TInputScript::Act([] { Xdo({"mouseup", "1"}); })})
        .Run();
    EXPECT_EQ(toolbar->GetCurrentDock(), FTop);
    // Escape keeps the dragged position; a drag that was undone would be back near 0.
    EXPECT_GT(toolbar->GetEffectiveDockPos(), 60);
    EXPECT_EQ(FTop->GetDragToolbar(), nullptr);
}

TEST_F(RealInput, ResizingAFloatingToolbarWrapsItsButtons)
{
    auto* toolbar = MakeToolbar("Larga", 8, 0);
    // The form's set bounds end at 740 across and 520 down, so a window at height 600 lies clear
    // below it.
    toolbar->SetFloatingPosition({700, 600});
    toolbar->SetFloating(true);
    Show();
    TppWKFloatingWindowParent* floating = toolbar->GetFloatParent();
    // The rectangle read next is the base for all later comparisons, so the window has to be on
    // screen first.
    ASSERT_TRUE(UiTest::WaitUntil([&] { return floating->GetVisible(); }));
    const TRect before = ScreenRect(floating);
    // Two pixels inside the right edge at half height, to grab the border and not a button.
    const TPoint edge{before.Right - 2, (before.Top + before.Bottom) / 2};
    // Capture held by the floating window itself shows that the press reached it. Pulling the edge
    // left by half the width, 100 pixels for a window of 200, leaves too little room for one row,
    // so the window must grow in height.
    TInputScript({TInputScript::Act([&] {
                      MoveMouse(edge);
                      Xdo({"mousedown", "1"});
                  }),
                  [&] { return GetCaptureControl() == floating; },
                  TInputScript::Act([&] { MoveMouse({edge.X - before.Width() / 2, edge.Y}); }),
                  [&] { return floating->GetHeight() > before.Height(); },
                  TInputScript::Act([] { Xdo({"mouseup", "1"}); }),
                  [&] { return !GetCaptureControl(); }})
        .Run();
    EXPECT_LT(floating->GetWidth(), before.Width());
    EXPECT_GT(floating->GetHeight(), before.Height());
    EXPECT_GT(toolbar->GetFloatingWidth(), 0);
    // Only the right edge was pulled, so the left one has to stay where it was.
    EXPECT_EQ(floating->GetLeft(), before.Left);
}

TEST_F(RealInput, AltAndALetterOpenTheMenuBarAndArrowsWalkIt)
{
    auto* bar = new TppWKCustomToolbar(FForm);
    bar->SetMenuBar(true);
    auto* file = new TSubmenuItem(FForm);
    // The ampersand marks the letter that Alt opens the menu with, so alt+a below belongs to this
    // entry.
    file->SetCaption("&Arquivo");
    auto* edit = new TSubmenuItem(FForm);
    edit->SetCaption("&Editar");
    bar->GetItems()->Add(file);
    bar->GetItems()->Add(edit);
    std::vector<QString> clicked;
    // The order fixes the index within each menu: under the second menu "&Copiar" is item 0 and
    // "C&olar" is item 1, the one the script expects to select.
    for (const auto& [parent, caption] : {std::pair{file, "&Abrir"}, std::pair{file, "&Salvar"},
                                          std::pair{edit, "&Copiar"}, std::pair{edit, "C&olar"}}) {
        auto* item = new TppWKCustomItem(FForm);
        item->SetCaption(caption);
        // The item is captured by value because the loop variable changes with each turn; the list
        // is captured by reference and outlives the script.
        item->OnClick = [&clicked, item](TObject*) { clicked.push_back(item->GetCaption()); };
        parent->Add(item);
    }
    bar->SetParent(FTop);
    Show();
    TppWKView* view = bar->GetView();
    TInputScript({TInputScript::Act([] { Xdo({"key", "alt+a"}); }),
                  [&] { return view->GetOpenViewer() == view->Find(file); },
                  TInputScript::Act([] { Xdo({"key", "Right"}); }),
                  [&] { return view->GetOpenViewer() == view->Find(edit); },
                  TInputScript::Act([] { Xdo({"key", "Down"}); }),
                  [&] {
                      // The popup or its selection may not be there yet when this is asked, so
                      // both are checked before use and the step simply counts as not reached.
                      TppWKView* popup = view->GetOpenViewerView();
                      return popup && popup->GetSelected() && popup->GetSelected()->GetItem() == edit->GetItem(1);
                  },
                  TInputScript::Act([] { Xdo({"key", "Return"}); }),
                  [&] { return !clicked.empty(); }})
        .Run();
    // Exactly one click, from the chosen entry; a second one or a wrong item would make the lists
    // differ.
    EXPECT_EQ(clicked, std::vector<QString>{"C&olar"});
    EXPECT_EQ(view->GetOpenViewer(), nullptr);
}
