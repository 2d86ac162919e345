// The preview's left pane without a report behind it: the tabbed notebook,
// the outline viewer fed with the outline pages carry, the thumbnail strip
// fed with pages, and the outline notebook that switches between them.

#include "report/preview/ppOutlineNotebook.h"

#include "platform/graphics/Bitmap.h"
#include "platform/core/Classes.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Notebook.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppOutlineNode.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppRTTI.h"
#include "report/preview/ppOutlineViewer.h"
#include "report/preview/ppTabbedNoteBook.h"
#include "report/preview/ppThumbnailViewer.h"
#include "report/preview/ppViewr.h"
#include "report/toolbar/ppPopupMenuBase.h"
#include "tests/support/PublishedTable.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

namespace {

// Hears the events of a walkie-talkie: id and the "Visible" parameter.
class TListener : public TppCommunicator {
public:
    TListener() : TppCommunicator(nullptr)
    {
        // Only the event included in this set is asked for, so each entry in Visible stands for
        // one outline visibility change.
        TppEvents events;
        events.Include(static_cast<uint8_t>(ppevOutlineVisibilityChange));
        SetEventNotifies(events);
    }
    void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams) override
    {
        TppCommunicator::EventNotify(aCommunicator, aEventID, aParams);
        // This starts as false and stays so when the event comes without parameters, so such an
        // event is still recorded, as false. The tests compare the whole list, which makes a
        // missing or an extra event show up as well as a wrong value.
        bool visible = false;
        if (aParams && aParams->GetCount() > 0)
            aParams->GetParamValue(0, &visible);
        Visible.push_back(visible);
    }
    std::vector<bool> Visible;
};

// A page carrying an outline: a report node with the groups below it,
// each with its page nodes.
std::unique_ptr<TppPage> OutlinePage(int32_t aPageNo, const std::vector<std::pair<QString, int32_t>>& aGroups,
                                     bool aCompleted)
{
    // The report node always points at page 1, while aPageNo is the number of the page that
    // carries the outline. The two may differ: a page numbered 2 can bring groups of pages 1 and
    // 2. Each group adds two nodes, so n groups give 1 + 2n nodes below the root.
    auto page = std::make_unique<TppPage>(nullptr);
    page->SetAbsolutePageNo(aPageNo);
    auto root = std::make_unique<TppOutlineNode>(nullptr);
    root->SetNodeType(ntRoot);
    auto* report = static_cast<TppOutlineNode*>(root->Add());
    report->SetCaption(QStringLiteral("Principal"));
    report->SetNodeType(ntReport);
    report->SetPageReference(1);
    for (const auto& [caption, pageNo] : aGroups) {
        auto* group = static_cast<TppOutlineNode*>(report->Add());
        group->SetCaption(caption);
        group->SetNodeType(ntGroup);
        group->SetPageReference(pageNo);
        auto* pageNode = static_cast<TppOutlineNode*>(group->Add());
        pageNode->SetCaption(QStringLiteral("Página %1").arg(pageNo));
        pageNode->SetNodeType(ntPage);
        pageNode->SetPageReference(pageNo);
    }
    // The command takes over the finished node tree by move, so root must not be used after this.
    // The completed flag tells the viewer whether more outline is still to come. The command is
    // then hung on the page, which is all the caller gets back.
    auto* command = new TppOutlineDrawCommand(nullptr);
    command->SetRootNode(std::move(root));
    command->SetCompleted(aCompleted);
    command->SetParent(page.get());
    return page;
}

// Flattens the tree into one line per node, in item order, with two spaces per level. A group at
// level 1 reads as "  G1" and its page node at level 2 as "    Página 1", so one list comparison
// checks text, order and nesting together.
QStringList TreeTexts(TTreeView* aTree)
{
    QStringList texts;
    for (int32_t i = 0; i < aTree->GetItems()->GetCount(); ++i) {
        TTreeNode* node = aTree->GetItems()->GetItem(i);
        texts << QString(node->GetLevel() * 2, u' ') + node->GetText();
    }
    return texts;
}

// Ui must stay declared before Form: members are initialised in declaration order, and Form is
// created from the application that Ui holds.
struct ppOutlinePanesTest : ::testing::Test {
    UiTest::TUiApp Ui;
    TForm* Form = Ui.App().CreateForm<TForm>();

    ppOutlinePanesTest() { Form->SetClientSize(600, 400); }
};

} // namespace

// --- The tabbed notebook

TEST_F(ppOutlinePanesTest, TheNotebookSwitchesPagesWithItsTabsWithoutWrappingAround)
{
    TppTabbedNoteBook book(nullptr);
    EXPECT_EQ(book.GetActivePageIndex(), -1);
    book.Initialize(Form);
    EXPECT_EQ(book.GetActivePageIndex(), -1) << "an empty notebook";
    EXPECT_EQ(book.GetActivePage(), nullptr);
    TPage* a = book.AddPage(QStringLiteral("A"));
    book.AddPage(QStringLiteral("B"));
    TPage* c = book.AddPage(QStringLiteral("C"));
    // Nobody selected a page up to here, so the first page added became the active one and stayed
    // so while B and C were added.
    EXPECT_EQ(book.GetActivePage(), a);
    book.SelectNextPage(false);
    EXPECT_EQ(book.GetActivePageIndex(), 0) << "no wrap at the first page";
    book.SetActivePage(c);
    book.SelectNextPage(true);
    EXPECT_EQ(book.GetActivePageIndex(), 2) << "no wrap at the last page";
    EXPECT_EQ(book.GetPageList()->GetActivePage(), c);
    // A refused change keeps the tab and the page.
    book.OnTabChanging = [](TObject*, int32_t, bool& aAllow) { aAllow = false; };
    // The handler clears aAllow, so the index must stay at 2, and both the tab set and the page
    // list must still agree on C.
    book.SetActivePageIndex(0);
    EXPECT_EQ(book.GetActivePageIndex(), 2);
    EXPECT_EQ(book.GetPageList()->GetActivePage(), c);
    book.OnTabChanging = nullptr;
    // With the handler gone the same assignment goes through. The move then takes A from position
    // 0 to position 2 and shifts the others down, giving B, C, A; a mere swap of the two places
    // would give C, B, A. Tabs and pages are compared separately because both lists have to be
    // reordered.
    book.SetActivePageIndex(0);
    book.MovePage(0, 2);
    EXPECT_EQ(QStringList({book.GetCaptions(0), book.GetCaptions(1), book.GetCaptions(2)}),
              QStringList({"B", "C", "A"}));
    EXPECT_EQ(QStringList({book.GetPages(0)->GetCaption(), book.GetPages(1)->GetCaption(),
                           book.GetPages(2)->GetCaption()}),
              QStringList({"B", "C", "A"}));
    // Removing a page takes its tab along; the selection stays on a page.
    book.SetActivePage(book.GetPages(1));
    // The order is B, C, A here, so this removes C while it is active. The checks below do not fix
    // which neighbour is selected next, only that the tab index, the active page and the page list
    // name the same one.
    book.RemovePage(book.GetPages(1));
    EXPECT_EQ(book.GetPageCount(), 2);
    EXPECT_EQ(book.GetTabSet()->GetTabs()->GetCount(), 2);
    EXPECT_EQ(book.GetCaptions(book.GetActivePageIndex()), book.GetActivePage()->GetCaption());
    EXPECT_EQ(book.GetPageList()->GetActivePage(), book.GetActivePage());
}

namespace {

// A form with a published handler for each of the notebook's events.
class TNotebookHandlers : public TComponent {
    VELMIRA_CLASS(TNotebookHandlers, TComponent)

public:
    using TComponent::TComponent;

    // The flag is left as it came, so this handler records the change without refusing it. The
    // number it stores is the index about to be selected, not the current one.
    void TabChanging(TObject*, int32_t aNewIndex, bool&)
    {
        Calls.push_back(QStringLiteral("changing %1").arg(aNewIndex));
    }
    void TabChanged(TObject*) { Calls.push_back(QStringLiteral("changed")); }

    QStringList Calls;
};

} // namespace

// Entering the methods by name is what lets a form text such as "OnTabChanged = TabChanged" find
// its handler on the form.
VELMIRA_CLASS_INFO(TNotebookHandlers, table)
{
    table.Method("TabChanging", &TNotebookHandlers::TabChanging);
    table.Method("TabChanged", &TNotebookHandlers::TabChanged);
}

// The notebook's events bind by name and fire around a tab change; its
// pages, selection and images are reached by name but never stored, since
// code makes them after the notebook.
TEST_F(ppOutlinePanesTest, TheNotebooksEventsBindByNameAndItsPagesAreReachedByName)
{
    PublishedTable::ExpectNames(
        TppTabbedNoteBook::ClassInfo(),
        {"ActivePage", "ActivePageIndex", "Images", "PageCount", "OnTabChanged", "OnTabChanging"});
    // The form text names the notebook's class only as a string, so the class has to be registered
    // before the text is read back.
    RegisterClasses({TppTabbedNoteBook::ClassInfo()});
    TNotebookHandlers form(nullptr);
    const PublishedTable::TPlace place{"Form1: TNotebookHandlers", "Book1: TppTabbedNoteBook"};
    // Reading the text creates Book1 inside the form and binds both events. The test then works on
    // that very component, so the calls counted below come through handlers bound by name and not
    // assigned in code.
    PublishedTable::ExpectReadBack(&form, place,
                                   {{"OnTabChanged", "TabChanged"}, {"OnTabChanging", "TabChanging"}});
    auto* book = dynamic_cast<TppTabbedNoteBook*>(form.FindComponent(QStringLiteral("Book1")));
    ASSERT_NE(book, nullptr);
    book->Initialize(Form);
    book->AddPage(QStringLiteral("A"));
    TPage* second = book->AddPage(QStringLiteral("B"));
    // Calls recorded while the pages were added are dropped, so the list holds just those of the
    // one index change that follows.
    form.Calls.clear();
    SetOrdProp(book, "ActivePageIndex", 1);
    // The order matters as well as the count: "changing" comes first, with the new index, while a
    // refusal is still possible, and "changed" follows once the change is made.
    EXPECT_EQ(form.Calls, QStringList({"changing 1", "changed"}));
    EXPECT_EQ(GetObjectProp(book, "ActivePage"), second);
    EXPECT_EQ(GetOrdProp(book, "PageCount"), 2);
    TImageList images(nullptr);
    SetObjectProp(book, "Images", &images);
    EXPECT_EQ(book->GetTabSet()->GetImages(), &images);
    // At this point the notebook has two pages, index 1 selected and an image list set. The
    // properties are therefore missing from the written text because they are not stored, and not
    // merely because they hold their defaults.
    PublishedTable::ExpectNotWritten(PublishedTable::Written(&form), place,
                                     {"ActivePage", "ActivePageIndex", "Images", "PageCount"});
    // The image list is declared after the form and so is destroyed before it and the notebook
    // inside it. Clearing the property first keeps the notebook from holding a pointer to a list
    // that is gone.
    SetObjectProp(book, "Images", nullptr);
}

// --- The outline viewer

TEST_F(ppOutlinePanesTest, TheOutlineEndsWithMarkerNodesWhileIncompleteAndOnlyTheMoreNodeGoes)
{
    TppOutlineViewer outline(nullptr);
    outline.SetParent(Form);
    auto page1 = OutlinePage(1, {{"G1", 1}, {"G2", 1}}, false);
    outline.UpdateOutline(page1.get());
    // One report, two groups and two page nodes make 5. The tree itself holds 7 items, because the
    // two markers at its end are not part of the node count.
    EXPECT_EQ(outline.GetNodeCount(), 5);
    EXPECT_EQ(TreeTexts(&outline),
              QStringList({"Principal", "  G1", "    Página 1", "  G2", "    Página 1", "", "...mais..."}));
    // Completed without new nodes: "...mais..." goes, the empty node stays.
    auto same = OutlinePage(1, {{"G1", 1}, {"G2", 1}}, true);
    // The same five nodes arrive, now marked as completed. The tree shrinks from 7 items to 6, and
    // what is left from index 5 on is the single empty marker.
    outline.UpdateOutline(same.get());
    EXPECT_EQ(TreeTexts(&outline).mid(5), QStringList({""}));
    // New nodes build the tree anew; complete, it has no markers.
    outline.Reset();
    // Page 1 is fed again after the reset so that the tree is back in its incomplete state, with
    // markers, before page 2 brings the larger outline.
    outline.UpdateOutline(page1.get());
    auto page2 = OutlinePage(2, {{"G1", 1}, {"G2", 1}, {"G3", 2}}, true);
    outline.UpdateOutline(page2.get());
    // One report plus three groups of two nodes each. The last line being the page node of G3
    // shows that no marker follows it.
    EXPECT_EQ(outline.GetNodeCount(), 7);
    EXPECT_EQ(TreeTexts(&outline).last(), QStringLiteral("    Página 2"));
    EXPECT_TRUE(outline.GetComplete());
    // A page without outline changes nothing.
    TppPage plain(nullptr);
    // A page with no outline command must neither empty the tree nor bring the markers back, so
    // the count stays at 7.
    outline.UpdateOutline(&plain);
    EXPECT_EQ(outline.GetNodeCount(), 7);
}

TEST_F(ppOutlinePanesTest, ScrollingToAPageWaitsWhileTheUserHasANodeSelected)
{
    TppOutlineViewer outline(nullptr);
    outline.SetParent(Form);
    // The box is only 60 high while the outline has 1 + 12 * 2 = 25 nodes, so there is something
    // to scroll and the top item can change.
    outline.SetBounds(0, 0, 150, 60);
    std::vector<std::pair<QString, int32_t>> groups;
    for (int32_t i = 1; i <= 12; ++i)
        groups.emplace_back(QStringLiteral("G%1").arg(i), i);
    auto page = OutlinePage(12, groups, true);
    outline.UpdateOutline(page.get());
    // Two nodes refer to page 9, the group G9 and the page node below it. The group comes first in
    // the tree, so it is the one brought to the top.
    outline.ScrollToPage(9);
    ASSERT_NE(outline.GetTopItem(), nullptr);
    EXPECT_EQ(outline.GetTopItem()->GetText(), QStringLiteral("G9")) << "the first node of the page";
    outline.SetSelected(outline.GetItems()->GetItem(1));
    // The top item is read after the selection, not before, since selecting a node may itself
    // scroll the tree. The check is then only about the call to ScrollToPage.
    TTreeNode* top = outline.GetTopItem();
    outline.ScrollToPage(7);
    EXPECT_EQ(outline.GetTopItem(), top);
    // A page other than the selected node's clears the selection.
    auto other = OutlinePage(5, groups, true);
    // Item 1, the selected node, is G1 and refers to page 1. This page is number 5 and carries the
    // same outline, so the page number is what makes the selection go.
    outline.UpdateOutline(other.get());
    EXPECT_EQ(outline.GetSelected(), nullptr);
}

TEST_F(ppOutlinePanesTest, HidingTheOutlineSendsItsVisibilityAndRenamesTheMenu)
{
    TppOutlineViewer outline(nullptr);
    outline.SetParent(Form);
    // Starting hidden makes the first showing a real change, which creates the menu and sends an
    // event.
    outline.SetVisible(false);
    TListener listener;
    outline.GetWalkieTalkie()->AddEventNotify(&listener);
    outline.SetOutlineVisible(true);
    ASSERT_NE(outline.GetOutlinePopupMenu(), nullptr) << "made on first showing";
    EXPECT_EQ(outline.GetPopupMenu(), outline.GetOutlinePopupMenu());
    // Asking for the state already in force sends nothing: three calls leave two entries, true and
    // false, in the listener.
    outline.SetOutlineVisible(true);
    outline.SetOutlineVisible(false);
    EXPECT_EQ(listener.Visible, (std::vector<bool>{true, false}));
    TppWKRootItem* items = outline.GetOutlinePopupMenu()->GetItems();
    // While the outline is hidden the first item offers to show it, and the next two are disabled.
    EXPECT_EQ(items->GetItem(0)->GetCaption(), QStringLiteral("Mostrar Croqui"));
    EXPECT_FALSE(items->GetItem(1)->GetEnabled());
    EXPECT_FALSE(items->GetItem(2)->GetEnabled());
    outline.Reset();
    EXPECT_EQ(outline.GetOutlinePopupMenu(), nullptr);
    EXPECT_EQ(outline.GetPopupMenu(), nullptr);
    // The listener is declared after the outline and is destroyed first, so it has to be taken off
    // before the walkie-talkie could be left with a dangling pointer.
    outline.GetWalkieTalkie()->RemoveEventNotify(&listener);
}

TEST_F(ppOutlinePanesTest, ClicksOnNodesShowTheirPageAndDoubleClicksAndTheRightButtonAreSwallowed)
{
    auto* viewer = new TppViewer(Form);
    viewer->SetParent(Form);
    viewer->SetBounds(200, 0, 300, 300);
    auto* outline = new TppOutlineViewer(Form);
    outline->SetParent(Form);
    outline->SetBounds(0, 0, 190, 300);
    outline->SetViewer(viewer);
    auto page = OutlinePage(1, {{"G1", 1}, {"G2", 1}}, false);
    outline->UpdateOutline(page.get());
    UiTest::ShowForm(Form);
    // The items run Principal, G1, its page node, G2, so index 3 is the second group.
    const TTreeNode* g2 = outline->GetItems()->GetItem(3);
    const TRect rect = g2->DisplayRect(true);
    const TPoint centre{(rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2};
    // This proves that the point lies on a node. Without it, the empty selection after the right
    // click could just mean that the click missed.
    EXPECT_EQ(outline->GetHitTestInfoAt(centre.X, centre.Y).Contains(htOnItem), true);
    // A right press neither selects nor folds; a double click does not fold.
    UiTest::MouseDown(outline, centre, Qt::RightButton);
    UiTest::MouseUp(outline, centre, Qt::RightButton);
    EXPECT_EQ(outline->GetSelected(), nullptr);
    const TTreeNode* report = outline->GetItems()->GetItem(0);
    const TRect reportRect = report->DisplayRect(true);
    // The point is 4 pixels inside the left edge of the text and halfway down the row, so the
    // double click lands on the report node itself.
    UiTest::DoubleClick(outline, {reportRect.Left + 4, (reportRect.Top + reportRect.Bottom) / 2});
    EXPECT_TRUE(report->GetExpanded());
    EXPECT_EQ(TppOutlineViewer::PageOf(g2), 1);
    delete outline;
}

// --- The thumbnail strip

TEST_F(ppOutlinePanesTest, ThumbnailPositionsEdgesAndTheCollectionsRule)
{
    TppThumbnailInfoCollection thumbs;
    struct TEntry {
        int32_t Page, Left, Top, Width, Height;
    };
    for (const TEntry e : {TEntry{1, 30, 30, 140, 181}, TEntry{2, 30, 241, 140, 181}}) {
        auto info = std::make_unique<TppThumbnailInfo>();
        info->SetPageNo(e.Page);
        info->SetLeft(e.Left);
        info->SetTop(e.Top);
        info->SetWidth(e.Width);
        info->SetHeight(e.Height);
        thumbs.Add(std::move(info));
    }
    // This second entry for page 2 gets no position. Finding 241 as the top afterwards shows that
    // the entry already there was kept and the new one was not put in its place.
    auto again = std::make_unique<TppThumbnailInfo>();
    again->SetPageNo(2);
    thumbs.Add(std::move(again));
    EXPECT_EQ(thumbs.GetCount(), 2) << "an existing page keeps its entry";
    EXPECT_EQ(thumbs.GetThumbs(2)->GetTop(), 241);
    struct TCase {
        TPoint Point;
        int32_t Page;
    };
    // Both edges count as inside: page 1 spans 30 to 30 + 140 = 170 across and 30 to 30 + 181 =
    // 211 down, so (170, 211) hits and 171 or 212 misses. The gap from 212 to 240 belongs to no
    // page and gives 0. Page 2 ends at 241 + 181 = 422.
    for (const TCase c : {TCase{{30, 30}, 1}, TCase{{170, 211}, 1}, TCase{{171, 100}, 0}, TCase{{100, 212}, 0},
                          TCase{{100, 240}, 0}, TCase{{100, 241}, 2}, TCase{{29, 300}, 0}, TCase{{170, 422}, 2}})
        EXPECT_EQ(thumbs.PageForPos(c.Point), c.Page) << c.Point.X << "," << c.Point.Y;
}

namespace {

// Letter pages (816 x 1056 screen pixels) with a black block placed by page.
std::unique_ptr<TppPage> LetterPage(int32_t aPageNo, bool aFinal = true)
{
    // Sizes are in thousandths of a millimetre: 215900 / 25400 is 8.5 inches, which at 96 pixels
    // per inch gives 816, and 279400 gives 1056.
    auto page = std::make_unique<TppPage>(nullptr);
    page->GetPageDef()->SetmmWidth(215900);
    page->GetPageDef()->SetmmHeight(279400);
    page->SetAbsolutePageNo(aPageNo);
    page->SetFinal(aFinal);
    auto* block = new TppDrawShape(nullptr);
    // The remainder by 5 picks one of five places along a diagonal. For place p the block's centre
    // is at 50000 + 30000 * p across and 50000 + 40000 * p down, which the tests use to find it in
    // the thumbnail.
    block->SetLeft(20000 + 30000 * (aPageNo % 5));
    block->SetTop(20000 + 40000 * (aPageNo % 5));
    block->SetWidth(60000);
    block->SetHeight(60000);
    block->GetBrush()->SetColor(clBlack);
    block->SetShapeType(stRectangle);
    block->SetParent(page.get());
    return page;
}

// Sets up a viewer and a thumbnail strip attached to it. Both are created with the form as owner,
// so the struct has no destructor and a test can build several of them on one form.
struct TStrip {
    explicit TStrip(TForm* aForm)
    {
        Viewer = new TppViewer(aForm);
        Viewer->SetParent(aForm);
        Viewer->SetBounds(220, 0, 300, 300);
        Strip = new TppThumbnailViewer(aForm);
        Strip->SetParent(aForm);
        Strip->SetBounds(0, 0, 200, 400);
        Strip->SetViewer(Viewer);
        Strip->SetAutoGenerate(true);
        Strip->SetThumbnailsVisible(true);
    }
    // Pages are handed to the viewer, not to the strip, so the tests also cover the way from the
    // one to the other that SetViewer establishes.
    void Receive(TppPage* aPage) const { Viewer->DoOnPageReceive(aPage); }
    TppThumbnailInfo* Thumb(int32_t aPageNo) const { return Strip->GetThumbnailCollection()->GetThumbs(aPageNo); }

    TppViewer* Viewer;
    TppThumbnailViewer* Strip;
};

// The strip's colour at a point, read through its own copy.
TColor StripPixel(const TppThumbnailViewer& aStrip, const TPoint& aPoint)
{
    TBitmap pixel;
    pixel.SetPixelFormat(pf32bit);
    pixel.SetSize(1, 1);
    // The source rectangle excludes its right and bottom edges, so adding 1 to each coordinate
    // copies exactly one pixel into the 1 x 1 bitmap.
    aStrip.CopyStrip({aPoint.X, aPoint.Y, aPoint.X + 1, aPoint.Y + 1}, *pixel.GetCanvas(), {0, 0});
    return pixel.GetCanvas()->GetPixel(0, 0);
}

} // namespace

TEST_F(ppOutlinePanesTest, ThumbnailsAreScaledFromTheFirstWidthAndStackedWithDeadSpace)
{
    TStrip strip(Form);
    auto page1 = LetterPage(1);
    auto page2 = LetterPage(2);
    strip.Receive(page1.get());
    strip.Receive(page2.get());
    ASSERT_EQ(strip.Strip->GetThumbnailCollection()->GetCount(), 2);
    // 200 wide, 30 dead space each side: 140/816, sizes truncated.
    const int32_t height = static_cast<int32_t>(1056 * (140.0 / 816));
    EXPECT_EQ(strip.Thumb(1)->GetWidth(), 140);
    EXPECT_EQ(strip.Thumb(1)->GetHeight(), height);
    EXPECT_EQ(strip.Thumb(1)->GetTop(), 30);
    // The height is 1056 * 140 / 816 = 181.18, cut to 181. Page 2 therefore starts at 30 + 181 +
    // 30 = 241, and two pages use 30 + 2 * 211 = 452, which includes the dead space after the last
    // one.
    EXPECT_EQ(strip.Thumb(2)->GetTop(), 30 + height + 30);
    EXPECT_EQ(strip.Strip->GetSpaceUsed(), 30 + 2 * (height + 30));
    // Not narrower than the box less twice the dead space: at the dead space.
    EXPECT_EQ(strip.Thumb(1)->GetLeft(), 30);
    // A first pass page is not drawn; the final pass redraws page 1 in place.
    auto firstPass = LetterPage(3, false);
    strip.Receive(firstPass.get());
    EXPECT_EQ(strip.Strip->GetThumbnailCollection()->GetCount(), 2);
    const int32_t used = strip.Strip->GetSpaceUsed();
    // Page 1 comes a second time after page 2. It must reuse its own entry and place, and the used
    // space must not fall back to the end of page 1, or the next new page would be drawn over page
    // 2.
    strip.Receive(page1.get());
    EXPECT_EQ(strip.Strip->GetThumbnailCollection()->GetCount(), 2);
    EXPECT_EQ(strip.Thumb(1)->GetTop(), 30);
    EXPECT_EQ(strip.Strip->GetSpaceUsed(), used) << "the strip's end stays after page 2";
    // The block of page 1 shows in its thumbnail, scaled.
    const TPoint block{strip.Thumb(1)->GetLeft() + int32_t((50000 + 30000) / 25400.0 * 96 * 140 / 816),
                       30 + int32_t((60000 + 30000) / 25400.0 * 96 * 140 / 816)};
    EXPECT_EQ(StripPixel(*strip.Strip, block), clBlack);
    UiTest::ShowForm(Form);
    UiTest::SaveScreenshot(Form, QStringLiteral("thumbnail-strip"));
}

TEST_F(ppOutlinePanesTest, ADeadSpaceThatLeavesNoRoomGivesEmptyThumbnailsNeverNegativeSizes)
{
    // The strip is 200 wide, so 100 on each side leaves exactly nothing and 150 would leave -100.
    // Doubling 1 << 30 or INT32_MAX no longer fits in 32 bits, so those two catch arithmetic that
    // wraps around. A negative dead space has to give empty thumbnails too.
    for (const int32_t dead : {-40, 100, 150, 1 << 30, INT32_MAX}) {
        TStrip strip(Form);
        strip.Strip->SetDeadSpace(dead);
        auto page1 = LetterPage(1);
        auto page2 = LetterPage(2);
        strip.Receive(page1.get());
        strip.Receive(page2.get());
        // The pages still get their entries, so looking up a page keeps working even though its
        // thumbnail has no size.
        ASSERT_EQ(strip.Strip->GetThumbnailCollection()->GetCount(), 2) << dead;
        for (int32_t n : {1, 2}) {
            EXPECT_EQ(strip.Thumb(n)->GetWidth(), 0) << dead;
            EXPECT_EQ(strip.Thumb(n)->GetHeight(), 0) << dead;
            EXPECT_GE(strip.Thumb(n)->GetTop(), 0) << dead;
        }
        EXPECT_EQ(strip.Strip->GetStripHeight(), 0) << "the strip did not grow";
    }
}

// --- The outline notebook

TEST_F(ppOutlinePanesTest, TheNotebookShowsTabsOnlyWhileBothPanesShowAndKeepsTheMenusInStep)
{
    auto* panel = new TPanel(Form);
    panel->SetParent(Form);
    panel->SetBounds(0, 0, 200, 400);
    auto* viewer = new TppViewer(Form);
    viewer->SetParent(Form);
    viewer->SetBounds(220, 0, 300, 300);
    auto* viewerMenu = new TppPopupMenuBase(Form);
    // One item of the viewer's own is put in first, so that the positions checked later show the
    // notebook's items being added after it.
    viewerMenu->AddChildItem()->SetCaption(QStringLiteral("Zoom"));
    viewer->SetPopupMenu(viewerMenu);
    auto* book = new TppOutlineNotebook(panel);
    book->SetViewer(viewer);
    book->Initialize(panel);
    TListener listener;
    book->GetWalkieTalkie()->AddEventNotify(&listener);
    EXPECT_FALSE(book->GetVisible());
    EXPECT_EQ(book->GetCaptions(0), QStringLiteral("Croqui"));
    EXPECT_EQ(book->GetCaptions(1), QStringLiteral("Miniaturas"));

    book->OutlineVisibility(true);
    EXPECT_FALSE(book->GetTabSet()->GetVisible()) << "only the outline";
    EXPECT_EQ(book->GetActivePage(), book->GetOutlinePage());
    book->ThumbnailsVisibility(true);
    EXPECT_TRUE(book->GetTabSet()->GetVisible());
    // Showing a pane also makes it the active page, which is why the outline has to be selected
    // again below before it can be hidden as the active one.
    EXPECT_EQ(book->GetActivePage(), book->GetThumbnailPage());
    book->SetActivePage(book->GetOutlinePage());
    UiTest::ShowForm(Form);
    UiTest::SaveScreenshot(Form, QStringLiteral("outline-notebook-tabbar"));
    book->OutlineVisibility(false);
    EXPECT_EQ(book->GetActivePage(), book->GetThumbnailPage()) << "hiding the active outline";
    EXPECT_FALSE(book->GetTabSet()->GetVisible());
    // The third entry is true although the outline was just hidden: the thumbnails still show, so
    // the parameter tells whether the notebook as a whole is visible. Selecting a page by hand
    // sends nothing.
    EXPECT_EQ(listener.Visible, (std::vector<bool>{true, true, true}));

    // Repeated calls add one separator and one item of each kind.
    book->EnablePopupMenu();
    book->EnablePopupMenu();
    TppWKRootItem* items = viewerMenu->GetItems();
    // Zoom, the separator, the outline item and the thumbnail item make 4. A second call that
    // added its items again would raise the count.
    ASSERT_EQ(items->GetCount(), 4);
    EXPECT_EQ(items->GetItem(2)->GetName(), QStringLiteral("ShowOutline"));
    EXPECT_EQ(items->GetItem(2)->GetCaption(), QStringLiteral("Mostrar Croqui"));
    // Each caption names what a click would do. The outline is hidden at this point and the
    // thumbnails are shown, so the first offers to show and the second to hide.
    EXPECT_EQ(items->GetItem(3)->GetCaption(), QStringLiteral("Ocultar Miniaturas"));
    // Disabled thumbnails hide their items in both menus.
    book->SetThumbnailsEnabled(false);
    EXPECT_FALSE(book->GetPopupMenu()->GetItems()->GetItem(1)->GetVisible());
    EXPECT_FALSE(items->GetItem(3)->GetVisible());
    EXPECT_FALSE(book->GetThumbnailViewer()->GetAutoGenerate());
    // The viewer's menu item shows the outline again.
    dynamic_cast<TppWKVItem*>(items->GetItem(2))->Click();
    // The click goes through the item in the viewer's menu, yet the outline viewer changes and the
    // caption turns round, so the two stay in step in both directions.
    EXPECT_TRUE(book->GetOutlineViewer()->GetOutlineVisible());
    EXPECT_EQ(items->GetItem(2)->GetCaption(), QStringLiteral("Esconde Croqui"));
    book->SetVisible(false);
    EXPECT_FALSE(book->GetVisible());
    EXPECT_FALSE(listener.Visible.back());
    book->GetWalkieTalkie()->RemoveEventNotify(&listener);
}

TEST_F(ppOutlinePanesTest, AStripTallerThanABitmapCanHoldShowsEveryPageItsOwnPicture)
{
    TStrip strip(Form);
    const int32_t pages = 400;
    for (int32_t n = 1; n <= pages; ++n) {
        // The page is destroyed at the end of each pass. Whatever the checks after the loop find
        // must come from pictures the strip has kept itself, not from drawing the pages again.
        auto page = LetterPage(n);
        ASSERT_NO_THROW(strip.Receive(page.get())) << n;
    }
    ASSERT_EQ(strip.Strip->GetThumbnailCollection()->GetCount(), pages);
    // At 211 rows per page the strip needs 30 + 400 * 211 = 84430 rows, well beyond 65535.
    EXPECT_GT(strip.Strip->GetSpaceUsed(), 65535);
    EXPECT_EQ(strip.Strip->GetThumbnailCollection()->PageForPos({100, strip.Thumb(pages)->GetTop() + 5}), pages);
    // Each page's block sits where its page number puts it, and nowhere
    // else: a picture drawn at the wrong rows, cut at a band's edge or
    // missing past a bitmap's limit shows up on some page.
    const double scale = 96 / 25400.0 * 140 / 816;
    for (int32_t n = 1; n <= pages; ++n) {
        const TppThumbnailInfo* cell = strip.Thumb(n);
        for (int32_t place = 0; place < 5; ++place) {
            const TPoint centre{cell->GetLeft() + int32_t((50000 + 30000 * place) * scale),
                                cell->GetTop() + int32_t((50000 + 40000 * place) * scale)};
            // A page's block reaches 30000 from its centre, and the next place lies 40000 lower or
            // higher, so the centres of the other four places fall outside it and must be white.
            // Page 7, for instance, is black at place 2 only.
            EXPECT_EQ(StripPixel(*strip.Strip, centre), place == n % 5 ? clBlack : clWhite)
                << "page " << n << ", place " << place;
        }
    }
    // At the end of the report, with the bar shown and the strip centred
    // again, the paint box scrolled to the end shows the last page's picture.
    strip.Strip->EndGenerateEvent(nullptr, nullptr);
    UiTest::ShowForm(Form);
    // The entry is looked up after the end of generation, because centring the strip again may
    // have changed its left position.
    const TppThumbnailInfo* last = strip.Thumb(pages);
    strip.Strip->GetVertScrollBar()->SetPosition(last->GetTop() - 100);
    UiTest::ProcessEvents();
    // The position is read back instead of assumed. The bar is asked for 84219 - 100 = 84119, with
    // only 311 rows of the strip below that, so it may settle on a smaller value.
    const int32_t scrolled = strip.Strip->GetVertScrollBar()->GetPosition();
    ASSERT_GT(scrolled, 65535);
    const QImage shown = UiTest::Grab(strip.Strip);
    for (int32_t place : {0, 1}) {
        // The grabbed image shows the control as painted, so the scroll position is subtracted to
        // turn a strip row into a row of the image. Page 400 leaves remainder 0, so place 0 must
        // be black and place 1 white.
        const TPoint centre{last->GetLeft() + int32_t((50000 + 30000 * place) * scale),
                            last->GetTop() - scrolled + int32_t((50000 + 40000 * place) * scale)};
        EXPECT_EQ(UiTest::PixelColor(shown, centre.X, centre.Y), place == pages % 5 ? clBlack : clWhite) << place;
    }
    UiTest::SaveScreenshot(Form, QStringLiteral("thumbnail-strip-end"));
}
