// Item trees: insertion rules, notifications and their relays, options,
// check groups, action links, shortcuts and deferred clicks.

#include "report/toolbar/ppWKDItem.h"

#include "platform/graphics/Bitmap.h"
#include "platform/ui/SystemMetrics.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Listens to an item and keeps what it hears in order. Tests register it on a root, clear Heard
// after the setup, make one change and look at what arrived. It has to be unregistered before it
// goes out of scope, since the items belong to the fixture and outlive it.
struct TRecorder : IppWKItemNotify {
    struct TEntry {
        TppWKCustomItem* Sender;
        bool Relayed;
        TppWKItemChangedAction Action;
        int32_t Index;
    };
    std::vector<TEntry> Heard;
    // Runs inside the notification, so a test can change the list of listeners while the item is
    // walking it.
    std::function<void()> During;

    void ItemNotification(TppWKCustomItem* sender, bool relayed, TppWKItemChangedAction action, int32_t index,
                          TppWKCustomItem*) override
    {
        // The entry is stored before During runs, so it is there whatever the hook does.
        Heard.push_back({sender, relayed, action, index});
        if (During)
            During();
    }
    bool HeardAction(TppWKItemChangedAction action) const
    {
        return std::any_of(Heard.begin(), Heard.end(), [&](const TEntry& e) { return e.Action == action; });
    }
};

// An item that shows its children in place of itself.
class TGroupItem : public TppWKCustomItem {
public:
    explicit TGroupItem(TComponent* owner) : TppWKCustomItem(owner) { FItemStyle.Include(wkisEmbeddedGroup); }
};

// Items are created with FOwner as their owner and may have no parent, so a test can build several
// separate trees and leave them standing.
class ItemTree : public ::testing::Test {
protected:
    // Without a parent the item is a root of its own. The caption is set before the item is added,
    // so a recorder on the parent does not hear that change.
    TppWKCustomItem* Make(TppWKCustomItem* parent = nullptr, const QString& caption = QString())
    {
        auto* item = new TppWKCustomItem(&FOwner);
        item->SetCaption(caption);
        if (parent)
            parent->Add(item);
        return item;
    }

    TComponent FOwner{nullptr};
};

} // namespace

TEST_F(ItemTree, InsertionRulesChangeNothingOnError)
{
    auto* root = Make();
    auto* a = Make(root);
    auto* other = Make();
    try {
        other->Insert(0, a);
        // Reached only when Insert did not throw. FAIL then ends the test before the checks that
        // follow.
        FAIL();
    } catch (const EWKItemError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Toolbar item already inserted"));
    }
    // The refused item keeps its old parent and the new one stays empty: the check comes before
    // any change.
    EXPECT_EQ(a->GetParent(), root);
    EXPECT_EQ(other->GetCount(), 0);
    auto* b = Make();
    // The root has one child here, so 0 and 1 are the valid places to insert and 0 is the only
    // valid index to read.
    EXPECT_THROW(root->Insert(3, b), EWKItemError);
    EXPECT_THROW(root->GetItem(1), EWKItemError);
    root->Insert(1, b); // at Count appends
    EXPECT_EQ(root->IndexOf(b), 1);
    // An item never goes below itself: that tree could never be freed.
    EXPECT_THROW(a->Add(root), EWKItemError);
    EXPECT_THROW(b->Add(b), EWKItemError);
    EXPECT_EQ(root->GetParent(), nullptr);
}

TEST_F(ItemTree, MoveDeleteAndClear)
{
    auto* root = Make();
    auto* a = Make(root, "a");
    Make(root, "b");
    TRecorder recorder;
    root->RegisterNotification(&recorder);
    // A move to the same place is no change and must not reach the listeners.
    root->Move(0, 0);
    EXPECT_TRUE(recorder.Heard.empty());
    // An index equal to the count is refused here, although Insert accepts it: a move adds no
    // place to the list.
    EXPECT_THROW(root->Move(0, 2), EWKItemError);
    root->Move(0, 1);
    EXPECT_EQ(root->IndexOf(a), 1);
    // A move is reported as a deletion followed by an insertion, so a listener that follows those
    // two needs no separate case for it.
    EXPECT_TRUE(recorder.HeardAction(wkicDeleting));
    EXPECT_TRUE(recorder.HeardAction(wkicInserted));
    root->Remove(a);
    EXPECT_EQ(a->GetParent(), nullptr);
    root->Clear();
    EXPECT_EQ(root->GetCount(), 0);
    // The item has no children, and a name that is not found gives -1.
    EXPECT_EQ(a->IndexForName("x"), -1);
    root->UnregisterNotification(&recorder);
}

TEST_F(ItemTree, ACallbackMayUnregisterItselfDuringANotification)
{
    auto* root = Make();
    TRecorder first, second, third;
    // The first listener leaves the list while it is being walked. The walk must neither skip the
    // second listener nor stop early.
    first.During = [&] { root->UnregisterNotification(&first); };
    root->RegisterNotification(&first);
    root->RegisterNotification(&second);
    root->RegisterNotification(&third);
    root->RegisterNotification(&third); // counted, not called twice
    Make(root);
    EXPECT_FALSE(first.Heard.empty());
    // Equal numbers show that the double registration did not double the calls.
    EXPECT_EQ(second.Heard.size(), third.Heard.size());
    EXPECT_FALSE(second.Heard.empty());
    // Two registrations need two removals. After this one the third recorder still listens, so it
    // hears the next insertion just as the second does.
    root->UnregisterNotification(&third);
    Make(root);
    EXPECT_EQ(second.Heard.size(), third.Heard.size());
    root->UnregisterNotification(&second);
    root->UnregisterNotification(&third);
}

// A change in an embedded group shows in the view of an outer item, so the groups pass it upwards.
// With 11 groups below the root the new item's insertion still arrives; with 12 it is lost on the
// way.
TEST_F(ItemTree, EmbeddedGroupsRelayAtMostElevenLevels)
{
    struct Case {
        int depth;
        bool relayed;
    };
    for (const auto& c : {Case{11, true}, Case{12, false}}) {
        auto* root = Make();
        TRecorder recorder;
        root->RegisterNotification(&recorder);
        TppWKCustomItem* parent = root;
        for (int i = 0; i < c.depth; ++i) {
            auto* group = new TGroupItem(&FOwner);
            parent->Add(group);
            parent = group;
        }
        // Adding the groups was itself reported to the root, so those entries are dropped before
        // the insertion that counts.
        recorder.Heard.clear();
        Make(parent);
        EXPECT_EQ(recorder.HeardAction(wkicInserted), c.relayed) << c.depth;
        root->UnregisterNotification(&recorder);
    }
}

TEST_F(ItemTree, EffectiveOptionsInheritButNeverTheDefault)
{
    auto* root = Make();
    auto* child = Make(root);
    auto* grandChild = Make(child);
    // The child inherits the hint option but not wkoDefault, which belongs to the one item it is
    // set on.
    root->SetOptions({wkoDefault, wkoShowHint});
    EXPECT_TRUE(child->GetEffectiveOptions().Contains(wkoShowHint));
    EXPECT_FALSE(child->GetEffectiveOptions().Contains(wkoDefault));
    EXPECT_TRUE(grandChild->GetEffectiveOptions().Contains(wkoShowHint));
    // The mask takes the option away from what the child passes on, so the grandchild loses it
    // although the root still sets it.
    child->SetMaskOptions({wkoShowHint});
    EXPECT_FALSE(grandChild->GetEffectiveOptions().Contains(wkoShowHint));
    // wkoToolbarSize does not stand without wkoToolbarStyle: set alone it is dropped and the
    // options are empty, set together both are kept and inherited.
    child->SetOptions({wkoToolbarSize});
    EXPECT_TRUE(child->GetOptions().Empty());
    child->SetOptions({wkoToolbarSize, wkoToolbarStyle});
    EXPECT_TRUE(grandChild->GetEffectiveOptions().Contains(wkoToolbarSize));
}

TEST_F(ItemTree, ImageIndexRelaysOutOnlyWhenAnImageComesOrGoes)
{
    auto* root = Make();
    auto* item = Make(root);
    TRecorder recorder;
    root->RegisterNotification(&recorder);
    struct Case {
        int32_t from, to;
        TppWKItemChangedAction action;
    };
    // From 2 to 5 the item keeps its size, so repainting is enough. From -1 to 5 or back an image
    // appears or goes, and the layout has to be done again.
    for (const auto& c : {Case{2, 5, wkicInvalidate}, Case{-1, 5, wkicInvalidateAndResize},
                          Case{5, -1, wkicInvalidateAndResize}}) {
        // The starting value is set before the recorder is cleared, so just the second change is
        // counted.
        item->SetImageIndex(c.from);
        recorder.Heard.clear();
        item->SetImageIndex(c.to);
        // Stops the test when nothing was heard, because the next line reads the first entry.
        ASSERT_EQ(recorder.Heard.size(), 1u);
        EXPECT_EQ(recorder.Heard[0].Action, c.action) << c.from << " -> " << c.to;
    }
    root->UnregisterNotification(&recorder);
}

TEST_F(ItemTree, CheckingUnchecksTheGroupOnly)
{
    auto* root = Make();
    auto* a = Make(root);
    auto* b = Make(root);
    auto* c = Make(root);
    auto* none = Make(root);
    auto* otherParent = Make();
    auto* d = Make(otherParent);
    // a, b and d share index 3, but d has another parent. Checking a must therefore uncheck b
    // alone.
    for (auto* item : {a, b, d})
        item->SetGroupIndex(3);
    c->SetGroupIndex(4);
    // Everything except a is checked first, so each item that must stay checked really had
    // something to lose.
    for (auto* item : {b, c, d, none})
        item->SetChecked(true);
    a->SetChecked(true);
    EXPECT_FALSE(b->GetChecked());
    EXPECT_TRUE(c->GetChecked());
    EXPECT_TRUE(d->GetChecked());
    EXPECT_TRUE(none->GetChecked());
    // Index 0 means no group: two items that both have it can be checked at the same time.
    none->SetGroupIndex(0);
    auto* zero = Make(root);
    zero->SetChecked(true);
    EXPECT_TRUE(none->GetChecked());
}

TEST_F(ItemTree, ActionLinksFollowOnlyWhileEqual)
{
    UiTest::TUiApp app;
    TAction action(&FOwner);
    action.SetCaption("Salvar");
    action.SetAutoCheck(true);
    int executed = 0;
    // The sender is the action and not the clicked item, because the click goes through the
    // action.
    action.OnExecute = [&](TObject* sender) {
        EXPECT_EQ(sender, &action);
        ++executed;
    };
    auto* item = Make();
    item->SetAction(&action);
    EXPECT_EQ(item->GetCaption(), "Salvar");
    // A caption equal to the action's need not be saved with the item, since the link supplies it
    // again.
    EXPECT_FALSE(item->IsCaptionStored());
    action.SetCaption("Gravar");
    EXPECT_EQ(item->GetCaption(), "Gravar");
    // A caption of its own is stored with the item; the action's next
    // change copies the action's values again.
    item->SetCaption("Meu");
    EXPECT_TRUE(item->IsCaptionStored());
    action.SetCaption("Outro");
    EXPECT_EQ(item->GetCaption(), "Outro");
    EXPECT_FALSE(item->IsCaptionStored());
    // The action supplies AutoCheck: the item does not toggle itself, the
    // action does (and the link copies the check).
    item->Click();
    EXPECT_EQ(executed, 1);
    EXPECT_TRUE(action.GetChecked());
    EXPECT_TRUE(item->GetChecked());
    // A handler of its own runs instead of the action.
    int own = 0;
    // The counts show which one ran: own goes to 1 and executed stays at 1.
    item->OnClick = [&](TObject*) { ++own; };
    EXPECT_TRUE(item->IsOnClickStored());
    item->Click();
    EXPECT_EQ(own, 1);
    EXPECT_EQ(executed, 1);
    item->SetAction(nullptr);
    EXPECT_EQ(item->GetAction(), nullptr);
}

TEST_F(ItemTree, AHandlerCopiedFromAnEarlierActionRunsInsteadOfTheNewAction)
{
    UiTest::TUiApp app;
    TAction first(&FOwner), second(&FOwner);
    std::vector<QString> ran;
    first.OnExecute = [&](TObject*) { ran.push_back("first"); };
    second.OnExecute = [&](TObject*) { ran.push_back("second"); };
    auto* item = Make();
    item->SetAction(&first);
    // Removing the action leaves the copied handler in OnClick, so the item goes into the next
    // assignment with a handler already set.
    item->SetAction(nullptr);
    // Assigned while loading, the second action only fills defaults: the
    // item keeps the first action's handler, which is now its own.
    second.Loading();
    item->SetAction(&second);
    item->Click();
    EXPECT_EQ(ran, std::vector<QString>{"first"});
    EXPECT_TRUE(item->IsOnClickStored());
    // The action's own handler executes the action.
    item->SetAction(nullptr);
    // Clears the leftover handler, so the one the item holds after the next line comes from the
    // action assigned there.
    item->OnClick = nullptr;
    item->SetAction(&first);
    item->Click();
    EXPECT_EQ(ran, (std::vector<QString>{"first", "first"}));
    // The handler matches the one of the linked action, so it is not stored with the item.
    EXPECT_FALSE(item->IsOnClickStored());
}

TEST_F(ItemTree, DeferredClicksRunAfterwardsAndNeverForAFreedItem)
{
    UiTest::TUiApp app;
    int clicks = 0;
    auto* kept = Make();
    kept->OnClick = [&](TObject*) { ++clicks; };
    auto* freed = Make();
    // Adds 100 so that a click on the freed item could not be mistaken for one on the kept item:
    // the sum would be 101 and not 1.
    freed->OnClick = [&](TObject*) { clicks += 100; };
    kept->PostClick();
    freed->PostClick();
    // PostClick only queues the click, so no handler has run yet.
    EXPECT_EQ(clicks, 0);
    // Freed while its click is still waiting. The queue must drop that click, not call into a
    // deleted item.
    delete freed;
    UiTest::ProcessEvents();
    EXPECT_EQ(clicks, 1);
}

TEST_F(ItemTree, ShortcutsWalkThroughSubmenusAndLinks)
{
    UiTest::TUiApp app;
    auto* root = Make();
    auto* file = Make(root, "&Arquivo");
    auto* save = Make(file, "&Salvar");
    save->SetShortCut(ShortCut('S', {ssCtrl}));
    auto* linked = Make(root, "Outros");
    auto* library = Make();
    auto* print = Make(library, "Imprimir");
    print->SetShortCut(ShortCut('P', {ssCtrl}));
    // The library is not below the root, so Ctrl+P can be found only by following this link.
    linked->SetLinkSubitems(library);
    std::vector<QString> order;
    // The popup handler runs before the walk looks inside the submenu, so it can still enable, add
    // or remove the items to be matched. The recorded order, popup and then save, shows this.
    file->OnPopup = [&](TppWKCustomItem*, bool) { order.push_back("popup"); };
    save->OnClick = [&](TObject*) { order.push_back("save"); };
    int printed = 0;
    print->OnClick = [&](TObject*) { ++printed; };

    // The key message carries only the letter; Ctrl comes from this recorded state.
    RecordInputState({ssCtrl});
    EXPECT_TRUE(root->IsShortCut(TMessage{WM_KEYDOWN, 'S', 0, 0}));
    EXPECT_EQ(order, (std::vector<QString>{"popup", "save"}));
    EXPECT_TRUE(root->IsShortCut(TMessage{WM_KEYDOWN, 'P', 0, 0}));
    EXPECT_EQ(printed, 1);
    EXPECT_FALSE(root->IsShortCut(TMessage{WM_KEYDOWN, 'Q', 0, 0}));
    // A disabled submenu blocks the shortcuts of everything below it, even though the item itself
    // is still enabled.
    file->SetEnabled(false);
    EXPECT_FALSE(root->IsShortCut(TMessage{WM_KEYDOWN, 'S', 0, 0}));
    file->SetEnabled(true);

    // Handlers that keep moving the match between two submenus: the walk
    // starts over a bounded number of times, then gives up.
    auto* a = Make(root, "A");
    auto* b = Make(root, "B");
    auto* target = Make(a, "Alvo");
    target->SetShortCut(ShortCut('M', {ssCtrl}));
    int clicked = 0;
    target->OnClick = [&](TObject*) { ++clicked; };
    // The removal comes first, because Add refuses an item that still has a parent.
    auto moveTo = [&](TppWKCustomItem* to) {
        target->GetParent()->Remove(target);
        to->Add(target);
    };
    // Entering A sends the target to B and entering B sends it back to A, so it has always left
    // the submenu being searched. Without a limit the search would never end.
    a->OnPopup = [&](TppWKCustomItem*, bool) { moveTo(b); };
    b->OnPopup = [&](TppWKCustomItem*, bool) { moveTo(a); };
    EXPECT_FALSE(root->IsShortCut(TMessage{WM_KEYDOWN, 'M', 0, 0}));
    EXPECT_EQ(clicked, 0);
    // The recorded state is not part of the fixture, so Ctrl is released here for the tests that
    // follow.
    RecordInputState({});
}

TEST_F(ItemTree, ShortcutsTakeAltFromTheKeyMessage)
{
    UiTest::TUiApp app;
    auto* root = Make();
    auto* alt = Make(root, "Alt");
    alt->SetShortCut(ShortCut('X', {ssAlt}));
    auto* plain = Make(root, "Plain");
    plain->SetShortCut(ShortCut('X', {}));
    std::vector<QString> clicked;
    alt->OnClick = [&](TObject*) { clicked.push_back("alt"); };
    plain->OnClick = [&](TObject*) { clicked.push_back("plain"); };
    // The high word of a key message's lParam holds the KF_ flags, hence the shift by 16.
    const intptr_t altDown = KF_ALTDOWN << 16;
    // The keyboard state no longer holds Alt, the message says it was down.
    RecordInputState({});
    // Alt counts as held because the message says so, and the match is the Alt+X item.
    EXPECT_TRUE(root->IsShortCut(TMessage{WM_SYSKEYDOWN, 'X', altDown, 0}));
    // And the other way round.
    RecordInputState({ssAlt});
    // Alt is in the recorded state but not in the message, so the plain X item matches. If the
    // state decided, this would click the Alt item again.
    EXPECT_TRUE(root->IsShortCut(TMessage{WM_KEYDOWN, 'X', 0, 0}));
    RecordInputState({});
    EXPECT_EQ(clicked, (std::vector<QString>{"alt", "plain"}));
}

TEST_F(ItemTree, HintTexts)
{
    UiTest::TUiApp app;
    class TSubmenuItem : public TppWKCustomItem {
    public:
        explicit TSubmenuItem(TComponent* owner) : TppWKCustomItem(owner) { FItemStyle.Include(wkisSubmenu); }
    };
    auto* root = Make();
    struct Case {
        const char* name;
        TppWKCustomItem* item;
        QString caption, hint;
        TShortCut shortCut;
        TppWKItemOptions options;
        QString expected;
    };
    const TShortCut ctrlS = ShortCut('S', {ssCtrl});
    // The expected text is built with the same function as the hint, so the names of the keys do
    // not matter to the test.
    const QString ctrlSText = ShortCutToText(ctrlS);
    // The caption "&Salvar..." loses its accelerator mark and its dots, and a hint is cut at the
    // bar. With wkoNoAutoHint no text is made from the caption, so the last case is left with the
    // shortcut and its leading space.
    const std::vector<Case> cases = {
        {"made from the caption", Make(root), "&Salvar...", "", scNone, {}, "Salvar"},
        {"the short part of the hint", Make(root), "Salvar", "Grava|Grava o arquivo", scNone, {}, "Grava"},
        {"with its shortcut", Make(root), "Salvar", "Grava", ctrlS, {}, "Grava (" + ctrlSText + ")"},
        {"a submenu showing its caption has none", new TSubmenuItem(&FOwner), "Arquivo", "", scNone, {}, ""},
        {"only the shortcut", Make(root), "Salvar", "", ctrlS, {wkoNoAutoHint}, " (" + ctrlSText + ")"},
    };
    for (const auto& c : cases) {
        // The submenu item was created without a parent, unlike those from Make(root), and must
        // join the tree before the view is built to get a viewer.
        if (!c.item->GetParent())
            root->Add(c.item);
        c.item->SetCaption(c.caption);
        c.item->SetHint(c.hint);
        c.item->SetShortCut(c.shortCut);
        c.item->SetOptions(c.options);
    }
    TppWKView view(nullptr, nullptr, root, nullptr, false, false, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(view.Find(c.item)->GetHintText(), c.expected);
    }
    // Turning the setting off removes the "(...)" part, and the same viewer returns the bare hint
    // at once.
    app.App().SetHintShortCuts(false);
    EXPECT_EQ(view.Find(cases[2].item)->GetHintText(), "Grava");
}

namespace {

// It needs both styles: the combo has a button part that acts as a command and an arrow part that
// opens the submenu.
class TComboItem : public TppWKCustomItem {
public:
    explicit TComboItem(TComponent* owner) : TppWKCustomItem(owner) { FItemStyle += TppWKItemStyle{wkisSubmenu, wkisCombo}; }
};

// A viewer painted alone on button face, as the view prepares the canvas.
std::unique_ptr<TBitmap> PaintViewer(TppWKItemViewer* viewer, int32_t w, int32_t h, bool selected)
{
    auto bitmap = std::make_unique<TBitmap>(w, h);
    TCanvas& canvas = *bitmap->GetCanvas();
    // A known background lets the tests count pixels of one colour and be sure that the viewer
    // painted them.
    canvas.FillSolidRect(Rect(0, 0, w, h), ColorToRGB(clBtnFace));
    canvas.GetFont()->Assign(ppWKMenuFont());
    // Only a selected item in menu style gets the highlight brush and text. In toolbar style the
    // brush stays clear, and the viewer shows the selection itself.
    const bool menuSelected = selected && !viewer->IsToolbarStyle();
    canvas.GetBrush()->SetColor(clHighlight);
    canvas.GetBrush()->SetStyle(menuSelected ? bsSolid : bsClear);
    canvas.GetFont()->SetColor(menuSelected ? clHighlightText : clMenuText);
    viewer->PaintItem(canvas, Rect(0, 0, w, h), selected, false, false);
    return bitmap;
}

// Right and bottom are exclusive, as in the rectangles used for painting. The colour is resolved
// first, because the canvas returns real RGB values and not system colour codes.
int CountPixels(TBitmap& bitmap, const TRect& r, TColor color)
{
    int count = 0;
    for (int32_t y = r.Top; y < r.Bottom; ++y)
        for (int32_t x = r.Left; x < r.Right; ++x)
            count += bitmap.GetCanvas()->GetPixel(x, y) == ColorToRGB(color);
    return count;
}

} // namespace

TEST_F(ItemTree, ClassicLookOfDesignedButtonsAndMenuCombos)
{
    UiTest::TUiApp app;
    auto* root = Make();
    auto* button = Make(root, "Botão");
    auto* combo = new TComboItem(&FOwner);
    combo->SetCaption("Exportar");
    root->Add(combo);
    {
        // The inner block destroys this view before the menu view is built over the same items.
        TppWKView toolbar(nullptr, nullptr, root, nullptr, true, false, false);
        // Unselected buttons are flat, except on a form being designed.
        EXPECT_EQ(CountPixels(*PaintViewer(toolbar.Find(button), 40, 22, false), Rect(0, 0, 1, 22), clBtnHighlight),
                  0);
        // Only the item's state changes, so any highlight in the first column comes from the
        // raised edge. More than 10 of its 22 pixels are asked for, which leaves room for the
        // corners.
        button->SetDesigning(true);
        EXPECT_GT(CountPixels(*PaintViewer(toolbar.Find(button), 40, 22, false), Rect(0, 0, 1, 22), clBtnHighlight),
                  10);
    }
    TppWKView menu(nullptr, nullptr, root, nullptr, false, false, false);
    const int32_t w = 120, h = 20, check = GetSystemMetrics(SM_CXMENUCHECK);
    const TRect cell = Rect(w - check, 0, w, h);
    // Selected and enabled, the combo's arrow cell is pressed in: filled
    // with the face colour, its arrow in button text, one pixel further.
    auto pressed = PaintViewer(menu.Find(combo), w, h, true);
    // The inside of the cell has (check - 2) * 18 pixels. At a check width of 15 that is 234,
    // against a limit of 150, so the arrow may cover part of the face colour.
    EXPECT_GT(CountPixels(*pressed, Rect(cell.Left + 1, 1, w - 1, h - 1), clBtnFace), check * h / 2);
    EXPECT_GT(CountPixels(*pressed, cell, clBtnText), 3);
    // A disabled combo must not draw its arrow in button text, so the count drops to zero although
    // the item is still selected.
    combo->SetEnabled(false);
    auto disabled = PaintViewer(menu.Find(combo), w, h, true);
    EXPECT_EQ(CountPixels(*disabled, cell, clBtnText), 0);
    // The arrow part of a menu combo is the system's check-mark width.
    combo->SetEnabled(true);
    // The viewer has no usable width until the view has been laid out.
    menu.ValidatePositions();
    TppWKItemViewer* viewer = menu.Find(combo);
    ASSERT_GT(viewer->GetBoundsRect().Width(), 40);
    // With a width of 100 and an arrow part of 15, x = 84 is the last button pixel and x = 85 the
    // first of the arrow.
    EXPECT_EQ(viewer->InButtonPart(viewer->GetBoundsRect().Width() - check - 1, 0), true);
    EXPECT_EQ(viewer->InButtonPart(viewer->GetBoundsRect().Width() - check, 0), false);
    const int32_t saved = GetSystemMetrics(SM_CXMENUCHECK);
    // With the metric at 20, a point 15 pixels from the right lies in the arrow part: the width is
    // read at the time of the call and not kept from the layout.
    SetSystemMetric(SM_CXMENUCHECK, 20);
    EXPECT_EQ(viewer->InButtonPart(viewer->GetBoundsRect().Width() - 15, 0), false);
    // The metric is shared by the whole process, so it is put back for the other tests.
    SetSystemMetric(SM_CXMENUCHECK, saved);
}
