// Item trees edited at random (insert, remove, move, free, links, embedded
// groups, visibility) while a docked toolbar and one of its submenus are
// open; after every step each open view must show exactly the items of its
// tree, in order, and nothing that is gone.

#include "report/toolbar/ppWKDPopup.h"
#include "report/toolbar/ppWKDToolbar.h"

#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// FItemStyle is set from within a subclass, so the tests need a class for it. What marks an item
// as a submenu afterwards is the style flag, which Step and OpenSomePopup test when they choose
// parents and popups.
class TSubmenu : public TppWKCustomItem {
public:
    explicit TSubmenu(TComponent* owner) : TppWKCustomItem(owner) { FItemStyle.Include(wkisSubmenu); }
};

// Expected lists such an item itself and then its children, so an edit inside it has to reach the
// view that shows the group.
class TGroup : public TppWKCustomItem {
public:
    explicit TGroup(TComponent* owner) : TppWKCustomItem(owner) { FItemStyle.Include(wkisEmbeddedGroup); }
};

// The root's children are level 0, and a group at level 10 is listed without its children. The
// limit also ends the recursion when links make a group contain itself.
constexpr int ppMaxLevel = 10;

// What a view over parent shows: its (linked) children in order, the
// children of embedded groups in place after the group, ten levels deep.
void Expected(TppWKCustomItem* parent, int level, std::vector<TppWKCustomItem*>& out)
{
    // A link replaces the parent's own children with those of the linked item, so the walk has to
    // start from the source and not from the parent.
    TppWKCustomItem* source = parent->SubitemsSource();
    for (int32_t i = 0; i < source->GetCount(); ++i) {
        TppWKCustomItem* child = source->GetItem(i);
        out.push_back(child);
        if (child->GetItemStyle().Contains(wkisEmbeddedGroup) && level < ppMaxLevel)
            Expected(child, level + 1, out);
    }
}

// The tree below an item, for failure messages: groups marked [G],
// submenus [S], links after "->".
std::string Dump(TppWKCustomItem* item, int depth = 0)
{
    // Each level is indented by two spaces.
    std::string s = std::string(static_cast<size_t>(depth) * 2, ' ') + item->GetCaption().toStdString();
    if (item->GetItemStyle().Contains(wkisEmbeddedGroup))
        s += "[G]";
    if (item->GetItemStyle().Contains(wkisSubmenu))
        s += "[S]";
    if (item->GetLinkSubitems())
        s += "->" + item->GetLinkSubitems()->GetCaption().toStdString();
    s += "\n";
    // The walk follows own children and names links without entering them, so a cycle of links
    // cannot trap it. Depths 0 to 4 are printed, which keeps a failure message readable.
    if (depth < 4)
        for (int32_t i = 0; i < item->GetCount(); ++i)
            s += Dump(item->GetItem(i), depth + 1);
    return s;
}

// Captions stand in for the items in comparisons. NewItem numbers them, and later edits append
// only an "x", so two different items never share one and a mismatch can be read directly.
std::string Names(const std::vector<TppWKCustomItem*>& items)
{
    std::ostringstream s;
    for (auto* item : items)
        s << item->GetCaption().toStdString() << ' ';
    return s.str();
}

// The view's invariants: its viewers are the expected items (besides its
// own chevron), each once in the priority list when it keeps one, the
// selection and the open viewer among them, and shown viewers never
// overlap once laid out.
void CheckView(TppWKView* view, TppWKCustomItem* chevron, const std::string& where)
{
    // A failed ASSERT leaves just this function. The test's loop notices it through
    // HasFatalFailure and takes no further steps.
    std::vector<TppWKCustomItem*> expected, shown;
    Expected(view->GetParentItem(), 0, expected);
    std::vector<TppWKItemViewer*> viewers;
    for (int32_t i = 0; i < view->GetViewerCount(); ++i) {
        TppWKItemViewer* viewer = view->GetViewer(i);
        ASSERT_EQ(viewer->GetView(), view) << where;
        // The chevron belongs to the toolbar and not to the edited tree, so Expected does not list
        // it. Popups pass null here and have every viewer compared.
        if (viewer->GetItem() == chevron)
            continue;
        viewers.push_back(viewer);
        shown.push_back(viewer->GetItem());
    }
    ASSERT_EQ(Names(shown), Names(expected)) << where << "\n" << Dump(view->GetParentItem());
    if (view->GetUsePriorityList()) {
        // Both lists are sorted by address because the priority order is free to differ from the
        // display order. Equality then still catches a missing viewer, a stale one and a
        // duplicate.
        auto priority = view->GetPriorityList();
        auto sorted = viewers;
        std::sort(priority.begin(), priority.end());
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(priority, sorted) << where;
    }
    // The lambda compares addresses and never dereferences its argument, so a selection left
    // pointing at a freed viewer gives a failure and not a crash.
    auto isViewer = [&](TppWKItemViewer* v) {
        for (int32_t i = 0; i < view->GetViewerCount(); ++i)
            if (view->GetViewer(i) == v)
                return true;
        return false;
    };
    if (view->GetSelected()) {
        EXPECT_TRUE(isViewer(view->GetSelected())) << where;
    }
    if (view->GetOpenViewer()) {
        EXPECT_TRUE(isViewer(view->GetOpenViewer())) << where;
    }
    // The layout has to be brought up to date first, or the overlap test would read bounds from
    // before the edit.
    view->ValidatePositions();
    for (int32_t i = 0; i < view->GetViewerCount(); ++i)
        for (int32_t j = i + 1; j < view->GetViewerCount(); ++j) {
            const TppWKItemViewer *a = view->GetViewer(i), *b = view->GetViewer(j);
            TRect common;
            // Hidden viewers and those with an empty rectangle take no room, so their bounds say
            // nothing about overlap.
            if (a->GetShow() && b->GetShow() && !a->GetBoundsRect().IsEmpty() && !b->GetBoundsRect().IsEmpty()) {
                EXPECT_FALSE(IntersectRect(common, a->GetBoundsRect(), b->GetBoundsRect()))
                    << where << ": " << a->GetItem()->GetCaption().toStdString() << " and "
                    << b->GetItem()->GetCaption().toStdString();
            }
        }
}

// The test parameter seeds FRandom and every choice is drawn from it, so a failing seed can be run
// again with the same edits.
class RandomItemTrees : public ::testing::TestWithParam<unsigned> {
protected:
    // The form is shown with the toolbar already docked, so the edits meet a view that is on
    // screen.
    RandomItemTrees()
    {
        FForm = FApp.App().CreateForm<TForm>();
        FForm->SetBounds(100, 100, 500, 300);
        auto* dock = new TppWKDock(FForm);
        dock->SetParent(FForm);
        FToolbar = new TppWKCustomToolbar(FForm);
        FToolbar->SetParent(dock);
        UiTest::ShowForm(FForm);
    }

    // Of six draws, one gives a separator, two a submenu, one a group and two a plain item. The
    // item starts without a parent; it goes into FPool, from which later steps pick their targets.
    TppWKCustomItem* NewItem()
    {
        TppWKCustomItem* item;
        switch (FRandom() % 6) {
        case 0:
            item = new TppWKSeparatorItem(FForm);
            break;
        case 1:
        case 2:
            item = new TSubmenu(FForm);
            break;
        case 3:
            item = new TGroup(FForm);
            break;
        default:
            item = new TppWKCustomItem(FForm);
        }
        item->SetCaption(QStringLiteral("I%1").arg(++FMade));
        FPool.push_back(item);
        return item;
    }

    // The items in the toolbar's tree, the root first.
    std::vector<TppWKCustomItem*> Attached()
    {
        // The vector grows while it is walked, which is why the loop uses an index: push_back may
        // invalidate iterators. Links are not followed, so the walk ends even when they form
        // cycles.
        std::vector<TppWKCustomItem*> items{FToolbar->GetItems()};
        for (size_t i = 0; i < items.size(); ++i)
            for (int32_t c = 0; c < items[i]->GetCount(); ++c)
                items.push_back(items[i]->GetItem(c));
        return items;
    }

    // Returns null for an empty list, so callers have to check the result.
    template <class T> T* Pick(const std::vector<T*>& list)
    {
        return list.empty() ? nullptr : list[FRandom() % list.size()];
    }

    // Must run before the delete, because it reads the children to find what else leaves the pool.
    // A pointer left in FPool would be picked by a later step.
    void Forget(TppWKCustomItem* item)
    {
        // Freeing an item frees its children.
        std::vector<TppWKCustomItem*> gone{item};
        for (size_t i = 0; i < gone.size(); ++i)
            for (int32_t c = 0; c < gone[i]->GetCount(); ++c)
                gone.push_back(gone[i]->GetItem(c));
        for (auto* g : gone)
            std::erase(FPool, g);
    }

    // The toolbar's view opens a submenu of one of its items, outside any
    // menu loop, so that edits meet an open popup.
    void OpenSomePopup()
    {
        TppWKView* view = FToolbar->GetView();
        // A popup that is already open stays, so the following edits keep hitting it.
        if (view->GetOpenViewer())
            return;
        std::vector<TppWKItemViewer*> submenus;
        for (int32_t i = 0; i < view->GetViewerCount(); ++i)
            if (view->GetViewer(i)->GetShow() && view->GetViewer(i)->GetItem()->GetItemStyle().Contains(wkisSubmenu) &&
                view->GetViewer(i)->GetItem() != FToolbar->GetChevronItem())
                submenus.push_back(view->GetViewer(i));
        if (TppWKItemViewer* viewer = Pick(submenus)) {
            // OpenChildPopup is not told which viewer to open, so the selection has to be made
            // first.
            view->Select(viewer, false);
            view->OpenChildPopup(false);
        }
    }

    void Step(int step)
    {
        std::vector<TppWKCustomItem*> attached = Attached();
        // Plain items and separators are left out, so children are inserted only under the root,
        // submenus and groups.
        std::vector<TppWKCustomItem*> parents;
        for (auto* item : attached)
            if (item == FToolbar->GetItems() || item->GetItemStyle().Contains(wkisSubmenu) ||
                item->GetItemStyle().Contains(wkisEmbeddedGroup))
                parents.push_back(item);
        // The pool also holds items without a parent, so edits reach detached subtrees that may be
        // inserted later.
        TppWKCustomItem* target = Pick(FPool);
        const unsigned op = FRandom() % 9;
        // The description is built before the edit, since a free leaves no target to ask for its
        // caption.
        std::string did = "op " + std::to_string(op) + (target ? " on " + target->GetCaption().toStdString() : "");
        if (target && target->GetParent())
            did += " in " + target->GetParent()->GetCaption().toStdString();
        if (target && target->GetLinkSubitems())
            did += " linked to " + target->GetLinkSubitems()->GetCaption().toStdString();
        switch (op) {
        case 0:
        case 1: {
            // Insert a new item, or a pooled one (which may have a parent or
            // contain the new parent: refused, changing nothing).
            TppWKCustomItem* item = FRandom() % 2 ? NewItem() : target;
            TppWKCustomItem* parent = Pick(parents);
            if (!item || !parent)
                break;
            const int32_t before = parent->GetCount();
            did += " item " + item->GetCaption().toStdString() + " into " + parent->GetCaption().toStdString();
            try {
                // With 3 children the index runs from 0 to 4: 3 appends, and 4 is past the end and
                // has to be refused.
                parent->Insert(static_cast<int32_t>(FRandom() % (before + 2)), item);
            } catch (const EWKItemError&) {
                did += " refused";
                EXPECT_EQ(parent->GetCount(), before) << "step " << step;
            }
            break;
        }
        // The removed item stays in FPool, so a later insertion can bring it back together with
        // its children.
        case 2:
            if (target && target->GetParent())
                target->GetParent()->Remove(target);
            break;
        case 3:
            // With a single child there is nowhere to move to. The new index stays below the
            // count, so Move has no reason to throw, though it may equal the old one.
            if (target && target->GetParent() && target->GetParent()->GetCount() > 1) {
                TppWKCustomItem* parent = target->GetParent();
                parent->Move(parent->IndexOf(target), static_cast<int32_t>(FRandom() % parent->GetCount()));
            }
            break;
        case 4:
            if (target) {
                // Forget needs the children, which are gone after the delete.
                Forget(target);
                delete target;
            }
            break;
        // One draw in three clears the link. Otherwise any pooled item may become the source, the
        // target itself included.
        case 5:
            // Links may point anywhere, cycles included.
            if (target && !target->GetItemStyle().Contains(wkisSeparator))
                target->SetLinkSubitems(FRandom() % 3 == 0 ? nullptr : Pick(FPool));
            break;
        // A hidden item keeps its viewer: Expected ignores visibility, and only GetShow tells the
        // two states apart.
        case 6:
            if (target)
                target->SetVisible(!target->GetVisible());
            break;
        case 7:
            OpenSomePopup();
            break;
        default:
            if (target)
                target->SetCaption(target->GetCaption() + QStringLiteral("x"));
        }
        // Posted messages are handled before the views are compared, so work put off until then
        // counts as part of the step.
        UiTest::ProcessEvents();
        const std::string where = "seed " + std::to_string(GetParam()) + " step " + std::to_string(step) + " " + did;
        CheckView(FToolbar->GetView(), FToolbar->GetChevronItem(), where);
        // Each view leads to the popup of its open viewer, so the loop checks the whole chain of
        // open submenus down to the last.
        for (TppWKView* v = FToolbar->GetView()->GetOpenViewerView(); v; v = v->GetOpenViewerView())
            CheckView(v, nullptr, where + " (popup)");
    }

    // Declared first, so the application exists before the constructor body creates the form, and
    // it is destroyed after the other members.
    UiTest::TUiApp FApp;
    TForm* FForm = nullptr;
    TppWKCustomToolbar* FToolbar = nullptr;
    std::mt19937 FRandom{GetParam()};
    std::vector<TppWKCustomItem*> FPool;
    int FMade = 0;
};

} // namespace

TEST_P(RandomItemTrees, ViewsFollowEveryEdit)
{
    // Six items give the first steps something to pick and edit.
    for (int i = 0; i < 6; ++i)
        FToolbar->GetItems()->Add(NewItem());
    for (int step = 0; step < 250 && !HasFatalFailure(); ++step)
        Step(step);
    // Closes what OpenSomePopup left open before the fixture is torn down.
    FToolbar->GetView()->CloseChildPopups();
}

// Range leaves out its end, so the seeds are 1 to 16, each with up to 250 steps.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomItemTrees, ::testing::Range(1u, 17u));
