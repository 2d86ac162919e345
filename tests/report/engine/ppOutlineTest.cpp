// The outline a report builds while it generates: report, group and page
// nodes, the copy each page carries, and what the settings, the node-create
// event, keep-together and regeneration do to it.

#include "report/engine/ppOutline.h"

#include "report/engine/ppSubRpt.h"
#include "report/foundation/ppPage.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppMemo.h"
#include "tests/report/engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// One line per node below aNode: indentation by level, caption, page.
std::string DescribeTree(TppOutlineNode* aNode, int32_t aLevel = 0)
{
    std::string text;
    // The node passed in is not printed itself, so output starts with its children at level 0. A
    // null node ends the loop at once and gives an empty string, which lets callers pass the root
    // of an outline that was never built.
    for (int32_t i = 0; aNode && i < aNode->GetChildCount(); ++i) {
        TppOutlineNode* child = aNode->GetChildOutlineNode(i);
        text += std::string(aLevel * 2, ' ') + child->GetCaption().toStdString() + " [" +
                std::to_string(child->GetPageReference()) + "]\n";
        text += DescribeTree(child, aLevel + 1);
    }
    return text;
}

// Builds the report, then keeps what each sent page carried, so a test can compare a page's copy
// with the live tree. The three maps are filled by the handler RecordOutlines installs and stay
// empty if it was not called.
class ppOutlineTest : public ::testing::Test, public EngineFixture {
protected:
    // Rows 1..aRows with a visible group header over GRUPO ("G0" for rows
    // 1-9, "G1" for 10-19 ...), aPerPage rows a page.
    TppGroup* MakeGroupedReport(int32_t aRows, int32_t aPerPage)
    {
        // Both the band height and the row height below depend on this value. For 14 rows a page,
        // the space left by two headers is divided by 15 and one is added, so fifteen rows come
        // out just taller than that space while fourteen fit.
        const int32_t header = 3000;
        MakeReport(aRows, 1000);
        TppGroup* group = AddGroup();
        group->GetHeaderBand()->SetmmHeight(header);
        group->GetFooterBand()->SetmmHeight(0);
        // Room for the rows and two headers, not for one row more.
        Detail->SetmmHeight((RowsPerPage(1) - 2 * header) / (aPerPage + 1) + 1);
        // Comes after MakeReport because the handler is attached to the engine of the report built
        // there.
        RecordOutlines();
        return group;
    }

    void RecordOutlines()
    {
        TppCustomEngine* engine = Report->GetEngine();
        // The handler already in place is copied and called first, so the fixture's own
        // bookkeeping goes on working under the new one.
        const TNotifyEvent record = engine->AfterSendPage;
        engine->AfterSendPage = [this, engine, record](TObject* Sender) {
            record(Sender);
            TppPage* page = engine->GetPage();
            auto* outline = dynamic_cast<TppOutlineDrawCommand*>(page->GetOutlineDrawCommand());
            // "none" means the page has no outline command, while an empty string means it has one
            // whose tree holds no nodes. The tests rely on telling the two apart.
            PageOutlines[page->GetAbsolutePageNo()] =
                outline ? DescribeTree(outline->GetRootNode()) : "none";
            Snapshots[page->GetAbsolutePageNo()] = outline ? outline->GetRootNode()->GetSnapshot() : nullptr;
            // False also stands for a page without an outline command, not just for a tree that
            // was unfinished when the page was sent.
            Completed[page->GetAbsolutePageNo()] = outline && outline->GetCompleted();
        };
    }

    // The pages on which the rows of each group value were drawn.
    std::map<QString, std::set<int32_t>> GroupPages(const std::map<int32_t, QString>& aPages) const
    {
        // The drawn text starts at the sixth space-separated field and is divided by ten: row 9
        // gives G0, row 10 gives G1. Text that is not a number converts to 0 and therefore counts
        // as G0.
        std::map<QString, std::set<int32_t>> pages;
        for (const auto& [page, text] : aPages)
            for (const QString& line : text.split(u'\n'))
                if (line.startsWith(QLatin1String("TppDrawText")))
                    pages[QStringLiteral("G%1").arg(line.section(u' ', 5).toInt() / 10)].insert(page);
        return pages;
    }

    // Reads the report's live outline, which can be further along than the copy an earlier page
    // received.
    std::string Tree() { return DescribeTree(Report->GetOutline()->GetRootNode()); }

    // Keyed by absolute page number. A page sent again overwrites its entry, and nothing clears
    // the maps between two runs in one test, so entries of pages not sent again would remain.
    std::map<int32_t, std::string> PageOutlines;
    std::map<int32_t, TppOutlineSnapshot> Snapshots;
    std::map<int32_t, bool> Completed;
};

TEST_F(ppOutlineTest, OneGroupOverThreeValuesOnTwoPagesGivesTheGroupsPageNodesUnderTheReport)
{
    // Rows 1-9 and 10-14 fill page 1 with two headers, leaving 15-25 for page 2. That splits G1
    // and starts G2 on the second page.
    MakeGroupedReport(25, 14);
    const std::map<int32_t, QString> pages = AllPagesInOrder();
    ASSERT_EQ(pages.size(), 2u);
    const auto groups = GroupPages(pages);
    ASSERT_EQ(groups.at("G1"), (std::set<int32_t>{1, 2})) << "the middle group spans both pages";

    const std::string expected = std::string("Principal [1]\n"
                                            "  G0 [1]\n"
                                            "    Página 1 [1]\n"
                                            "  G1 [1]\n"
                                            "    Página 1 [1]\n"
                                            "    Página 2 [2]\n"
                                            "  G2 [2]\n"
                                            "    Página 2 [2]\n");
    EXPECT_EQ(Tree(), expected);
    // Each page carries the tree as it stood at its end.
    EXPECT_EQ(PageOutlines.at(2), expected);
    EXPECT_EQ(PageOutlines.at(1), std::string("Principal [1]\n"
                                                 "  G0 [1]\n"
                                                 "    Página 1 [1]\n"
                                                 "  G1 [1]\n"
                                                 "    Página 1 [1]\n"));
    // Page 1 was sent while groups were still to come, so its copy is not marked complete; the
    // last page's copy is.
    EXPECT_FALSE(Completed.at(1));
    EXPECT_TRUE(Completed.at(2));

    // Pages made again change nothing.
    Request(psSinglePage, 1);
    // Making page 1 again finds the outline locked, so the groups it passes add no second set of
    // nodes.
    EXPECT_TRUE(Report->GetOutline()->GetLocked());
    EXPECT_EQ(Tree(), expected);
    EXPECT_EQ(PageOutlines.at(1), expected) << "page 1 now carries the whole tree";
}

TEST_F(ppOutlineTest, WithoutPageNodesOnlyTheGroupsAndWithoutOutlineNoCommand)
{
    MakeGroupedReport(25, 14);
    // Has to be set before the pages are generated, since the nodes are created during that run.
    Report->GetOutlineSettings()->SetCreatePageNodes(false);
    AllPagesInOrder();
    EXPECT_EQ(Tree(), std::string("Principal [1]\n  G0 [1]\n  G1 [1]\n  G2 [2]\n"));

    Report->GetOutlineSettings()->SetEnabled(false);
    EXPECT_FALSE(Report->GetOutlineSettings()->GetVisible());
    Report->GetOutlineSettings()->SetVisible(true);
    EXPECT_FALSE(Report->GetOutlineSettings()->GetVisible()) << "hidden while not enabled";
    AllPagesInOrder();
    // The second run sent page 1 again, replacing the tree recorded for it by the first run.
    EXPECT_EQ(PageOutlines.at(1), std::string("none"));
    EXPECT_EQ(Report->GetOutline()->GetRootNode(), nullptr);
}

// A page copies the tree only when it changed since the page before: pages
// in between share the snapshot, and pages made again share the last one.
TEST_F(ppOutlineTest, PagesShareTheSnapshotUntilTheTreeChanges)
{
    MakeGroupedReport(45, 4);
    // With page nodes on, every page would add one and no two neighbouring pages could have the
    // same tree. Without them the tree changes only where a group starts.
    Report->GetOutlineSettings()->SetCreatePageNodes(false);
    AllPagesInOrder();
    ASSERT_GE(PageOutlines.size(), 4u);
    int32_t shared = 0;
    int32_t made = 0;
    // Starts at the second page because each page is compared with the one before. The lookups by
    // pageNo - 1 throw if the numbering has a gap.
    for (auto page = std::next(Snapshots.begin()); page != Snapshots.end(); ++page) {
        const auto& [pageNo, snapshot] = *page;
        ASSERT_TRUE(snapshot) << pageNo;
        const bool same = PageOutlines.at(pageNo) == PageOutlines.at(pageNo - 1);
        // Checked in both directions: equal trees must share one snapshot, and different trees
        // must not.
        EXPECT_EQ(snapshot == Snapshots.at(pageNo - 1), same) << pageNo;
        (same ? shared : made) += 1;
    }
    // Without these two counts the loop could pass on a run where only one of the cases occurred.
    EXPECT_GT(shared, 0);
    EXPECT_GT(made, 0);

    // Copied before the request below, which sends page 1 again and overwrites its entry. The map
    // is ordered, so its last element belongs to the highest page.
    const TppOutlineSnapshot last = Snapshots.rbegin()->second;
    Request(psSinglePage, 1);
    EXPECT_EQ(Snapshots.at(1), last);
    EXPECT_EQ(PageOutlines.at(1), Tree());
}

TEST_F(ppOutlineTest, AGroupWithoutHeightGetsItsNodesFromTheDetailBand)
{
    TppGroup* group = MakeGroupedReport(25, 14);
    // The row height was already computed with room for headers and stays as it is. G1 still
    // starts on page 1 and G2 on page 2, giving the same tree as with visible headers.
    group->GetHeaderBand()->SetmmHeight(0);
    Report->GetOutlineSettings()->SetCreatePageNodes(false);
    AllPagesInOrder();
    EXPECT_EQ(Tree(), std::string("Principal [1]\n  G0 [1]\n  G1 [1]\n  G2 [2]\n"));
}

TEST_F(ppOutlineTest, ARejectedGroupNodeLeavesItsPageNodesToTheReportNode)
{
    MakeGroupedReport(25, 14);
    std::vector<int32_t> heard;
    Report->OnOutlineNodeCreate = [&heard](TObject* Sender, TppOutlineNode* aNode, bool& aAccept) {
        heard.push_back(aNode->GetNodeType());
        // Only group nodes are refused; the report node and the page nodes keep the value aAccept
        // came with.
        if (dynamic_cast<TppGroup*>(Sender) && aNode->GetNodeType() == ntGroup)
            aAccept = false;
    };
    AllPagesInOrder();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), ntGroup), 3);
    // Four are announced, as in the full tree: page 1 under G0 and G1, page 2 under G1 and G2.
    // With the groups refused they meet under the report node, where each page shows once.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), ntPage), 4);
    // The page's copy shows the active nodes only, one page node a page.
    EXPECT_EQ(PageOutlines.at(2), std::string("Principal [1]\n  Página 1 [1]\n  Página 2 [2]\n"));
}

TEST_F(ppOutlineTest, TheNodeCreateEventReachesTheReportsListeners)
{
    MakeGroupedReport(5, 14);
    TppCommunicator listener(nullptr);
    TppEvents events;
    // The listener has to subscribe to this event by its number before it is registered with the
    // report.
    events.Include(static_cast<uint8_t>(ppevOutlineNodeCreate));
    listener.SetEventNotifies(events);
    QStringList nodes;
    listener.OnEventNotify = [&nodes](TObject*, TppCommunicator*, int32_t, TraParamList* aParams) {
        TraValue node;
        // Parameter 1 carries the new node and parameter 2 the accept flag, which is written back
        // to refuse it.
        aParams->GetParamValue(1, &node);
        nodes << dynamic_cast<TppOutlineNode*>(node.AsObject())->GetCaption();
        aParams->SetParamValue(2, TraValue(false));
    };
    Report->AddEventNotify(&listener);
    AllPagesInOrder();
    // Five rows make one group on one page, hence three nodes, announced from the top down.
    // Refusing a parent does not stop its children from being announced.
    EXPECT_EQ(nodes, (QStringList{"Principal", "G0", "Página 1"}));
    EXPECT_EQ(PageOutlines.at(1), "") << "the listener rejected every node";
    // The listener and the list it fills end with this test body, while the report belongs to the
    // fixture, so the link is cut first.
    Report->RemoveEventNotify(&listener);
}

TEST_F(ppOutlineTest, AKeptTogetherGroupMovedToTheNextPageHasItsNodeThereOnly)
{
    TppGroup* group = MakeGroupedReport(25, 14);
    group->SetKeepTogether(true);
    Report->Reset();
    const std::map<int32_t, QString> pages = AllPagesInOrder();
    // Nine rows of G0 plus ten of G1 exceed the fourteen that fit, so G1 moves to page 2. There
    // its ten rows and the six of G2 are again too many, which sends G2 to page 3.
    ASSERT_EQ(GroupPages(pages).at("G1"), (std::set<int32_t>{2})) << "the group moved whole";
    ASSERT_EQ(GroupPages(pages).at("G2"), (std::set<int32_t>{3})) << "and so did the next";
    EXPECT_EQ(Tree(), std::string("Principal [1]\n"
                                  "  G0 [1]\n"
                                  "    Página 1 [1]\n"
                                  "  G1 [2]\n"
                                  "    Página 2 [2]\n"
                                  "  G2 [3]\n"
                                  "    Página 3 [3]\n"));
}

TEST_F(ppOutlineTest, ACollapsedDrillDownLeavesOnlyTheNoOutlineNode)
{
    MakeGroupedReport(5, 14);
    auto* subReport = new TppSubReport(Tables.Form());
    subReport->SetBand(Detail);
    subReport->CreateReport(Report);
    subReport->SetDrillDownComponent(dynamic_cast<TppComponent*>(Detail->GetObject(0)));
    AllPagesInOrder();
    // One placeholder node with page -1 replaces the whole tree, report node included.
    EXPECT_EQ(Tree(), std::string("NoOutline: DrillDown not supported [-1]\n"));
    EXPECT_TRUE(Completed.at(1));

    subReport->SetExpandAll(true);
    AllPagesInOrder();
    // Only the first line is compared: it is enough to show that the report node is back in place
    // of the placeholder.
    EXPECT_EQ(Tree().substr(0, Tree().find('\n')), "Principal [1]");
}

TEST_F(ppOutlineTest, ASectionGetsANodeOfItsOwnWithItsPages)
{
    MakeReport(3);
    RecordOutlines();
    auto* summary = Report->AddBand(btSummary);
    auto* subReport = new TppSubReport(Tables.Form());
    subReport->SetBand(summary);
    subReport->SetPrintBehavior(pbSection);
    subReport->CreateReport(Report);
    // The node's caption is expected to be this user name.
    subReport->SetUserName(QStringLiteral("Termos"));
    TPipelineTable terms = Tables.AddTable(QStringLiteral("Terms"), {{"N", ftInteger}}, {{Variant(1)}, {Variant(2)}});
    auto* child = dynamic_cast<TppChildReport*>(subReport->GetReport());
    child->SetDataPipeline(terms.Pipeline);
    auto* text = new TppDBText(Tables.Form());
    text->SetBand(child->GetDetailBand());
    text->mmSetBounds(0, 0, 30000, 4000);
    text->SetDataPipeline(terms.Pipeline);
    text->SetDataField(QStringLiteral("N"));
    AllPagesInOrder();
    // The section starts on a page of its own, so its node refers to page 2 and holds that page's
    // node, while page 1 stays directly under the main report.
    EXPECT_EQ(Tree(), std::string("Principal [1]\n"
                                     "  Página 1 [1]\n"
                                     "  Termos [2]\n"
                                     "    Página 2 [2]\n"));
}

TEST_F(ppOutlineTest, InitializingWithoutReportFails)
{
    // Constructing without a report is allowed; the error comes only from Initialize.
    TppOutline outline(nullptr);
    EXPECT_THROW(outline.Initialize(), EOutlineError);
}

} // namespace

TEST_F(ppOutlineTest, ATitleLongerThanAPageGoesOnWithOneOutlineCommandOnEachPage)
{
    MakeReport(5, 5000);
    AddPageSetFooter();
    auto* header = dynamic_cast<TppBand*>(Report->AddBand(btHeader));
    header->SetmmHeight(8000);
    AddText(header, "NUMERO");
    auto* title = dynamic_cast<TppBand*>(Report->AddBand(btTitle));
    // Together with the memo's stretch this lets the title band grow with its text, far beyond the
    // 4000 the memo starts with.
    title->SetPrintHeight(phDynamic);
    auto* memo = new TppMemo(Tables.Form());
    memo->SetBand(title);
    memo->mmSetBounds(10000, 0, 150000, 4000);
    memo->SetStretch(true);
    QStringList lines;
    for (int32_t i = 1; i <= 150; ++i)
        lines << QStringLiteral("linha %1 do título").arg(i);
    memo->SetText(lines.join(u'\n'));
    RecordOutlines();
    // Two pages are expected, so passing twenty means the title never finishes. The exception then
    // ends the run instead of letting the test hang.
    const int32_t bound = 20;
    // Wraps the handler RecordOutlines has just installed, so it must come after that call. The
    // capture copies the old handler before the assignment replaces it, which keeps it from
    // calling itself.
    Report->GetEngine()->AfterSendPage = [this, previous = Report->GetEngine()->AfterSendPage](TObject* aSender) {
        previous(aSender);
        if (PagesSent > bound)
            throw Exception(QStringLiteral("endless"));
    };

    const std::map<int32_t, QString> pages = AllPagesInOrder();
    // 150 lines fill page 1 and half of page 2; the page header waits for the
    // page where the title ends, the rows follow it.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(pages.at(1).contains(QStringLiteral("linha 1 do título")));
    EXPECT_TRUE(pages.at(2).contains(QStringLiteral("linha 150 do título")));
    EXPECT_TRUE(pages.at(2).contains(QStringLiteral("Página 2 de 2")));
    EXPECT_EQ(pages.at(2).count(QStringLiteral("TppDrawText 6350")), 6) << "the header and the five rows";
    // Covers the page that holds nothing but title text as well as the one where the title ends.
    for (const auto& [page, outline] : PageOutlines)
        EXPECT_NE(outline, "none") << page;
}
