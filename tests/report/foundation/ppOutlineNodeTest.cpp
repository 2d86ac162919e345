// Tree nodes and the outline a page carries: the walks, the copy of the
// shown nodes only, equality and the outline command's stored form.

#include "report/foundation/ppOutlineNode.h"

#include "platform/core/ComponentStream.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/foundation/ppPage.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace {

// The shown copy of the tree as the page's completed outline.
TppOutlineDrawCommand* AddCompletedOutline(TppPage& aPage, TppOutlineNode& aRoot)
{
    auto* command = new TppOutlineDrawCommand(nullptr);
    command->SetCompleted(true);
    command->SetRootNode(TppOutlineNode::CloneActiveRootNode(&aRoot));
    command->SetPage(&aPage);
    return command;
}

class OutlineNodeTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterReportFoundationClasses(); }

    static TppOutlineNode* Node(TppTreeNode* aParent, const char* aCaption, TppOutlineNodeType aType = ntGroup,
                                int32_t aPage = 1, bool aActive = true)
    {
        auto* node = dynamic_cast<TppOutlineNode*>(aParent->Add());
        node->SetCaption(QLatin1String(aCaption));
        node->SetNodeType(aType);
        node->SetPageReference(aPage);
        node->SetActive(aActive);
        return node;
    }

    static QString Describe(TppOutlineNode* aNode)
    {
        QString text = aNode->GetCaption();
        if (aNode->GetChildCount() == 0)
            return text;
        QStringList children;
        for (int32_t i = 0; i < aNode->GetChildCount(); ++i)
            children << Describe(aNode->GetChildOutlineNode(i));
        return text + u'(' + children.join(u' ') + u')';
    }

    // root(report(A(p1) B(p1 p2)) C)
    void MakeTree()
    {
        Root.SetNodeType(ntRoot);
        Root.SetCaption(QStringLiteral("root"));
        Root.SetPageReference(-1);
        Report = Node(&Root, "report", ntReport);
        A = Node(Report, "A");
        Node(A, "p1", ntPage, 1);
        B = Node(Report, "B");
        Node(B, "p1", ntPage, 1);
        Node(B, "p2", ntPage, 2);
        C = Node(&Root, "C");
    }

    // The tree's shown outline (completed) on the page, then a text.
    TppDrawText* FillPage(TppPage& aPage)
    {
        MakeTree();
        AddCompletedOutline(aPage, Root);
        auto* text = new TppDrawText(nullptr);
        text->SetText(QStringLiteral("Item 1"));
        text->SetPage(&aPage);
        return text;
    }

    TppOutlineNode Root{nullptr};
    TppOutlineNode* Report = nullptr;
    TppOutlineNode* A = nullptr;
    TppOutlineNode* B = nullptr;
    TppOutlineNode* C = nullptr;
};

} // namespace

TEST_F(OutlineNodeTest, WalksGoInPreOrderBothWays)
{
    MakeTree();
    QStringList forward;
    for (TppTreeNode* node = &Root; node; node = node->GetNext())
        forward << dynamic_cast<TppOutlineNode*>(node)->GetCaption();
    EXPECT_EQ(forward.join(u' '), QStringLiteral("root report A p1 B p1 p2 C"));

    QStringList backward;
    for (TppTreeNode* node = C; node; node = node->GetPrevious())
        backward << dynamic_cast<TppOutlineNode*>(node)->GetCaption();
    EXPECT_EQ(backward.join(u' '), QStringLiteral("C p2 p1 B p1 A report root"));

    EXPECT_EQ(Root.GetAbsoluteChildNodeCount(), 7);
    EXPECT_EQ(B->GetLevel(), 2);
    EXPECT_EQ(C->GetAbsoluteIndex(), 7);
    EXPECT_EQ(Root.GetLastChildDescendent(), C);
    EXPECT_EQ(Report->GetLastChildDescendent(), B->GetLastChild());
    EXPECT_EQ(C->GetLastChildDescendent(), nullptr);
    EXPECT_EQ(A->GetNextSibling(), B);
    EXPECT_EQ(A->GetPreviousSibling(), nullptr);
    TppOutlineNode lone(nullptr);
    EXPECT_EQ(lone.GetNext(), nullptr) << "a node without parent and children";

    C->SetParentNode(A);
    EXPECT_EQ(A->GetLastChild(), C);
    EXPECT_EQ(Describe(&Root), QStringLiteral("root(report(A(p1 C) B(p1 p2)))"));
}

TEST_F(OutlineNodeTest, TheShownCopyLeavesOutInactiveNodesAndRepeatedPages)
{
    MakeTree();
    // B is rejected: its pages hang under the report, page 1 only once.
    Node(Report, "p1", ntPage, 1);
    B->SetActive(false);
    A->SetExpanded(false);

    std::unique_ptr<TppOutlineNode> copy = TppOutlineNode::CloneActiveRootNode(&Root);

    ASSERT_TRUE(copy);
    EXPECT_EQ(Describe(copy.get()), QStringLiteral("root(report(A(p1) p1 p2) C)"));
    EXPECT_EQ(copy->GetPageReference(), -1);
    EXPECT_FALSE(copy->GetChildOutlineNode(0)->GetChildOutlineNode(0)->GetExpanded());
    EXPECT_EQ(TppOutlineNode::CloneActiveRootNode(Report), nullptr) << "only a root is copied so";
}

TEST_F(OutlineNodeTest, PagesHoistedThroughInactiveNodesAreLeftOutWhereTheParentHasThemAlready)
{
    Root.SetNodeType(ntRoot);
    // report(p1 X~(p1 p3 Y~(p3 p1 p4) G(p1)) p4 g1), ~ inactive; g1 is a
    // group that leads to page 1, not a page node.
    Report = Node(&Root, "report", ntReport);
    Node(Report, "p1", ntPage, 1);
    TppOutlineNode* x = Node(Report, "X", ntGroup, 1, false);
    Node(x, "p1", ntPage, 1);
    Node(x, "p3", ntPage, 3);
    TppOutlineNode* y = Node(x, "Y", ntGroup, 3, false);
    Node(y, "p3", ntPage, 3);
    Node(y, "p1", ntPage, 1);
    Node(y, "p4", ntPage, 4);
    Node(Node(x, "G"), "p1", ntPage, 1);
    Node(Report, "p4", ntPage, 4);
    Node(Report, "g1", ntGroup, 1);

    std::unique_ptr<TppOutlineNode> copy = TppOutlineNode::CloneActiveRootNode(&Root);

    ASSERT_TRUE(copy);
    EXPECT_EQ(Describe(copy.get()), QStringLiteral("(report(p1 p3 p4 G(p1) g1))"));
    std::unique_ptr<TppOutlineNode> again = TppOutlineNode::CloneActiveRootNode(copy.get());
    EXPECT_TRUE(again->EqualTo(copy.get())) << "a copy of the copy changes nothing";
}

TEST_F(OutlineNodeTest, EqualityComparesCaptionsPagesKindsAndChildren)
{
    MakeTree();
    TppOutlineNode other(nullptr);
    TppTreeNode* clone = Root.CloneNode(&other, true);
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(Root.IsEqualTo(clone, true));
    EXPECT_TRUE(Root.EqualTo(clone));

    dynamic_cast<TppOutlineNode*>(clone->GetNext()->GetNext()->GetNext())->SetPageReference(9);
    EXPECT_FALSE(Root.IsEqualTo(clone, true));
    EXPECT_FALSE(Root.EqualTo(clone));
    EXPECT_TRUE(Root.IsEqualTo(&Root, true));
    EXPECT_FALSE(Root.IsEqualTo(nullptr, false));
}

TEST_F(OutlineNodeTest, APagesOutlineTravelsAsTheCommandsChildAndCopiesOnlyWhatIsShown)
{
    MakeTree();
    B->SetActive(false);
    TppOutlineDrawCommand command(nullptr);
    command.SetCompleted(true);
    command.SetRootNode(TppOutlineNode::CloneActiveRootNode(&Root));

    TBytesStream stream;
    WriteComponentToStream(stream, &command);
    stream.SetPosition(0);
    std::unique_ptr<TComponent> read(ReadComponentFromStream(stream, nullptr));
    auto* readCommand = dynamic_cast<TppOutlineDrawCommand*>(read.get());
    ASSERT_NE(readCommand, nullptr);
    ASSERT_NE(readCommand->GetRootNode(), nullptr);
    EXPECT_EQ(Describe(readCommand->GetRootNode()), QStringLiteral("root(report(A(p1) p1 p2) C)"));
    EXPECT_TRUE(readCommand->GetCompleted());
    EXPECT_TRUE(readCommand->EqualTo(&command));

    TppOutlineDrawCommand copy(nullptr);
    copy.Assign(&command);
    EXPECT_TRUE(copy.EqualTo(&command));
    copy.GetRootNode()->GetChildOutlineNode(1)->SetCaption(QStringLiteral("D"));
    EXPECT_FALSE(copy.EqualTo(&command));
    copy.SetRootNode(nullptr);
    EXPECT_EQ(copy.GetRootNode(), nullptr);
}

TEST_F(OutlineNodeTest, APageReadBackKeepsItsOutlineButRefusesOtherChildrenAndWildNesting)
{
    MakeTree();
    TppPage page(nullptr);
    auto* command = new TppOutlineDrawCommand(nullptr);
    command->SetRootNode(TppOutlineNode::CloneActiveRootNode(&Root));
    command->SetPage(&page);
    TBytesStream stream;
    ppWritePage(stream, &page);
    stream.SetPosition(0);
    const std::unique_ptr<TppPage> read = ppReadPage(stream);
    auto* readCommand = dynamic_cast<TppOutlineDrawCommand*>(read->GetOutlineDrawCommand());
    ASSERT_NE(readCommand, nullptr);
    EXPECT_TRUE(readCommand->EqualTo(command));

    // A chain of nodes deeper than any report nests.
    TppTreeNode* deepest = command->GetRootNode();
    for (int32_t i = 0; i < 300; ++i)
        deepest = deepest->Add();
    TBytesStream deep;
    ppWritePage(deep, &page);
    deep.SetPosition(0);
    EXPECT_THROW(ppReadPage(deep), EReadError);
}

// A page read back holds its outline as the nodes' parents hold them: no
// node is owned by the page (which would tell each new node to every node
// read before it), each is freed with its parent, and a read that fails
// inside the tree leaves nothing behind (ASan's leak check).
TEST_F(OutlineNodeTest, AnOutlineReadBackBelongsToItsTreeAndAFailedReadFreesIt)
{
    TppPage page(nullptr);
    FillPage(page);
    TBytesStream stream;
    ppWritePage(stream, &page);
    stream.SetPosition(0);
    const std::unique_ptr<TppPage> read = ppReadPage(stream);
    EXPECT_TRUE(read->EqualTo(&page));
    auto* readCommand = dynamic_cast<TppOutlineDrawCommand*>(read->GetOutlineDrawCommand());
    ASSERT_NE(readCommand, nullptr);
    EXPECT_EQ(Describe(readCommand->GetRootNode()), QStringLiteral("root(report(A(p1) B(p1 p2)) C)"));
    EXPECT_EQ(read->GetComponentCount(), 2);
    for (TppTreeNode* node = readCommand->GetRootNode(); node; node = node->GetNext())
        EXPECT_EQ(node->GetOwner(), nullptr) << qPrintable(dynamic_cast<TppOutlineNode*>(node)->GetCaption());
    // Written again, the same bytes.
    TBytesStream again;
    ppWritePage(again, read.get());
    EXPECT_EQ(again.GetBytes(), stream.GetBytes());

    // The last node's caption under a name no node publishes: the read
    // fails after the nodes before it were built.
    QByteArray bytes = stream.GetBytes();
    const qsizetype at = bytes.lastIndexOf("Caption");
    ASSERT_GT(at, 0);
    bytes[at + 6] = 'x';
    TBytesStream broken(bytes);
    EXPECT_THROW(ppReadPage(broken), EReadError);
}

// While the outline is left out, a page comes with its outline command but
// without the tree, which is passed over once; the rest is as written.
TEST_F(OutlineNodeTest, APageReadWithItsOutlineLeftOutKeepsEverythingElse)
{
    TppPage page(nullptr);
    TppDrawText* text = FillPage(page);
    TBytesStream stream;
    ppWritePage(stream, &page);
    {
        const TppPageOutlineLeftOut withoutOutline;
        {
            const TppPageOutlineLeftOut nested;
        }
        stream.SetPosition(0);
        const std::unique_ptr<TppPage> read = ppReadPage(stream);
        ASSERT_EQ(read->GetDrawCommandCount(), 2);
        auto* readCommand = dynamic_cast<TppOutlineDrawCommand*>(read->GetOutlineDrawCommand());
        ASSERT_NE(readCommand, nullptr);
        EXPECT_TRUE(readCommand->GetCompleted());
        EXPECT_EQ(readCommand->GetRootNode(), nullptr);
        auto* readText = dynamic_cast<TppDrawText*>(read->GetDrawCommandForIndex(1));
        ASSERT_NE(readText, nullptr);
        EXPECT_TRUE(readText->EqualTo(text));
        EXPECT_EQ(stream.GetPosition(), stream.GetSize());
    }
    stream.SetPosition(0);
    const std::unique_ptr<TppPage> whole = ppReadPage(stream);
    EXPECT_TRUE(whole->EqualTo(&page));
}

// Pages already stored in page files and archives must read the same and be
// written the same: a page with a deep and wide outline of every kind, odd
// captions and pages, and commands of many property kinds, written exactly
// as it was (its bytes' digest and length, taken from the writer of record).
TEST_F(OutlineNodeTest, APageWithAVariedOutlineIsWrittenToTheSameBytesAsEver)
{
    TppOutlineNode root(nullptr);
    root.SetNodeType(ntRoot);
    root.SetCaption(QStringLiteral("raiz"));
    root.SetPageReference(-1);
    const QString captions[] = {QString(), QStringLiteral("Straße ﬁ \u05D0\u05D1 \U0001F600"), QStringLiteral("'\"<page>%1 \t\r\n"),
                                QString(300, QChar(u'é')), QString(260, QChar(u'x')), QStringLiteral("True")};
    const TppOutlineNodeType kinds[] = {ntRoot, ntReport, ntSubReport, ntGroup, ntPage, ntOther};
    const int32_t pages[] = {0, 1, -1, 127, 128, -129, 32767, 32768, -32769, 2147483647, -2147483647 - 1};
    TppTreeNode* deep = &root;
    for (int32_t i = 0; i < 40; ++i) {
        auto* node = dynamic_cast<TppOutlineNode*>(deep->Add());
        node->SetCaption(captions[i % 6] + QString::number(i));
        node->SetNodeType(kinds[i % 6]);
        node->SetPageReference(pages[i % 11]);
        node->SetExpanded(i % 3 != 0);
        node->SetActive(i % 7 != 3);
        deep = node;
    }
    for (int32_t i = 0; i < 60; ++i) {
        TppOutlineNode* node = Node(&root, "", kinds[(i + 2) % 6], pages[(i + 5) % 11], i % 5 != 1);
        node->SetCaption(captions[(i + 1) % 6]);
        node->SetExpanded(i % 2 == 0);
        if (i % 4 == 0)
            Node(node, "folha", ntPage, i)->SetExpanded(false);
    }

    TppPage page(nullptr);
    TppOutlineDrawCommand* outline = AddCompletedOutline(page, root);
    auto* text = new TppDrawText(nullptr);
    text->SetText(QStringLiteral("Preço unitário \U0001F600"));
    text->SetColor(0x0000FF);
    text->SetTransparent(true);
    text->SetTextAlignment(taRightJustified);
    text->SetLeading(-3);
    text->SetPage(&page);
    auto* shape = new TppDrawShape(nullptr);
    shape->SetShapeType(stRoundRect);
    shape->SetXCornerRound(40000);
    shape->SetPage(&page);
    auto* line = new TppDrawLine(nullptr);
    line->SetWeight(1.5);
    line->SetPage(&page);

    TBytesStream stream;
    ppWritePage(stream, &page);
    const QByteArray bytes = stream.GetBytes();
    EXPECT_EQ(bytes.size(), 19791);
    EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString(),
              "d8b6a8cd3ef63a41e817aa3933f4db2ad932ec26075c4901831f220e5d6b063e");

    TBytesStream outlineOnly;
    WriteComponentToStream(outlineOnly, outline);
    EXPECT_EQ(QCryptographicHash::hash(outlineOnly.GetBytes(), QCryptographicHash::Sha256).toHex().toStdString(),
              "3346875707c70f52a9e2d64dac003907dedb4506fa625b16c20774a38922c07f");
}

// Pages whose outline did not change share one snapshot: each page's root
// lists the snapshot's nodes without copying them, yet reads, compares,
// copies and streams as a root with a copy of its own would; a change made
// through one root copies the nodes first and leaves the snapshot and the
// other pages as they were; freeing the roots leaves the snapshot whole.
TEST_F(OutlineNodeTest, PagesShareOneSnapshotThatReadsAndStreamsAsACopyOfTheirOwn)
{
    MakeTree();
    B->SetActive(false);
    const TppOutlineSnapshot snapshot = TppOutlineNode::SnapshotActiveRootNode(&Root);
    ASSERT_TRUE(snapshot);
    std::unique_ptr<TppOutlineNode> first = TppOutlineNode::ShowSnapshot(snapshot);
    std::unique_ptr<TppOutlineNode> second = TppOutlineNode::ShowSnapshot(snapshot);
    ASSERT_EQ(first->GetChildCount(), 2);
    EXPECT_EQ(first->GetChildForIndex(0), second->GetChildForIndex(0)) << "no copy";
    EXPECT_EQ(first->GetSnapshot(), snapshot);
    EXPECT_EQ(Describe(first.get()), QStringLiteral("root(report(A(p1) p1 p2) C)"));
    EXPECT_EQ(first->GetAbsoluteChildNodeCount(), 6);
    EXPECT_EQ(first->GetLastChildDescendent()->GetNext(), nullptr);
    EXPECT_EQ(TppOutlineNode::CloneActiveRootNode(first.get())->GetSnapshot(), snapshot);

    // The same bytes as a page with a copy of its own.
    TppPage shared(nullptr);
    TppPage owned(nullptr);
    auto* sharedCommand = new TppOutlineDrawCommand(nullptr);
    sharedCommand->SetRootNode(std::move(second));
    sharedCommand->SetPage(&shared);
    AddCompletedOutline(owned, Root)->SetCompleted(false);
    TBytesStream sharedBytes;
    TBytesStream ownedBytes;
    ppWritePage(sharedBytes, &shared);
    ppWritePage(ownedBytes, &owned);
    EXPECT_EQ(sharedBytes.GetBytes(), ownedBytes.GetBytes());
    EXPECT_TRUE(shared.EqualTo(&owned));
    TppOutlineDrawCommand copy(nullptr);
    copy.Assign(sharedCommand);
    EXPECT_EQ(copy.GetRootNode()->GetSnapshot(), snapshot);
    {
        // A store that keeps the snapshot beside the page writes the root alone.
        const TppOutlineSnapshotLeftOut withoutSnapshot;
        TBytesStream rootOnly;
        ppWritePage(rootOnly, &shared);
        rootOnly.SetPosition(0);
        const std::unique_ptr<TppPage> read = ppReadPage(rootOnly);
        auto* readCommand = dynamic_cast<TppOutlineDrawCommand*>(read->GetOutlineDrawCommand());
        ASSERT_TRUE(readCommand && readCommand->GetRootNode());
        EXPECT_EQ(readCommand->GetRootNode()->GetChildCount(), 0);
        EXPECT_EQ(readCommand->GetRootNode()->GetCaption(), QStringLiteral("root"));
    }

    // Copy on write, at the end or inside.
    Node(first.get(), "D");
    first->GetChildOutlineNode(0)->SetCaption(QStringLiteral("changed"));
    EXPECT_EQ(Describe(first.get()), QStringLiteral("root(changed(A(p1) p1 p2) C D)"));
    EXPECT_EQ(first->GetSnapshot(), nullptr);
    auto* inserted = new TppOutlineNode(nullptr);
    inserted->SetCaption(QStringLiteral("E"));
    std::unique_ptr<TppOutlineNode> third = TppOutlineNode::ShowSnapshot(snapshot);
    third->InsertChild(0, inserted);
    EXPECT_EQ(Describe(third.get()), QStringLiteral("root(E report(A(p1) p1 p2) C)"));
    EXPECT_NE(third->GetChildForIndex(1), snapshot->GetChildForIndex(0));
    EXPECT_EQ(Describe(copy.GetRootNode()), QStringLiteral("root(report(A(p1) p1 p2) C)"));
    EXPECT_EQ(snapshot->GetChildForIndex(0), copy.GetRootNode()->GetChildForIndex(0));
    first.reset();
    shared.FreeDrawCommands();
    EXPECT_EQ(Describe(copy.GetRootNode()), QStringLiteral("root(report(A(p1) p1 p2) C)"));
}

// Scripts reach a tree node through its adapter: the counts and the level,
// the child at an index and every walk, each answering the node the code
// itself answers.
TEST_F(OutlineNodeTest, ScriptsWalkTheTreeThroughTheNodesAdapter)
{
    MakeTree();
    TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(TppOutlineNode::ClassInfo());
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->ClassType(), TraTppTreeNodeRTTI::ClassInfo());
    const struct {
        const char* Name;
        int32_t Expected;
    } counts[] = {{"AbsoluteChildNodeCount", 7}, {"ChildNodeCount", 2}, {"Level", 0}};
    for (const auto& count : counts) {
        int32_t value = -1;
        ASSERT_TRUE(adapter->GetPropValue(&Root, QLatin1String(count.Name), &value)) << count.Name;
        EXPECT_EQ(value, count.Expected) << count.Name;
    }
    TObject* parent = nullptr;
    ASSERT_TRUE(adapter->GetPropValue(B, QStringLiteral("ParentNode"), &parent));
    EXPECT_EQ(parent, Report);

    const struct {
        TppTreeNode* Node;
        const char* Method;
        std::vector<TraValue> Args;
        TppTreeNode* Expected;
    } cases[] = {
        {Report, "ChildNodes", {TraValue(int32_t(1))}, B},
        {Report, "ChildNodes", {TraValue(int32_t(9))}, nullptr},
        {&Root, "GetFirstChild", {}, Report},
        {B, "GetLastChild", {}, B->GetLastChild()},
        {&Root, "GetLastChildDescendent", {}, C},
        {A->GetFirstChild(), "GetNext", {}, B},
        {A, "GetNextSibling", {}, B},
        {B, "GetPrevious", {}, A->GetFirstChild()},
        {B, "GetPreviousSibling", {}, A},
        {C, "GetNextSibling", {}, nullptr},
    };
    for (const auto& test : cases) {
        std::unique_ptr<TraParamList> params = adapter->GetParams(QLatin1String(test.Method));
        ASSERT_EQ(params->GetParamCount(), static_cast<int32_t>(test.Args.size()) + 1) << test.Method;
        std::vector<TraValue> args = test.Args;
        for (size_t i = 0; i < args.size(); ++i)
            params->CreateValuePointer(static_cast<int32_t>(i), &args[i]);
        TObject* result = reinterpret_cast<TObject*>(1);
        params->CreateValuePointer(static_cast<int32_t>(args.size()), &result);
        ASSERT_TRUE(adapter->CallMethod(test.Node, QLatin1String(test.Method), true, params.get())) << test.Method;
        EXPECT_EQ(result, test.Expected) << test.Method;
    }

    std::unique_ptr<TraParamList> add = adapter->GetParams(QStringLiteral("Add"));
    TObject* added = nullptr;
    add->CreateValuePointer(0, &added);
    ASSERT_TRUE(adapter->CallMethod(C, QStringLiteral("Add"), true, add.get()));
    EXPECT_EQ(added, C->GetFirstChild());
    EXPECT_EQ(added->ClassType(), TppOutlineNode::ClassInfo());
}

// A script that moves a node, or copies it, into the node's own subtree: the
// move would close a loop that every walk up the tree runs round for ever,
// and is refused with the tree left as it was; a copy holds the subtree as
// it stood before the copy. A move elsewhere goes through.
TEST_F(OutlineNodeTest, ANodeMovedOrCopiedIntoItsOwnSubtreeLeavesTheTreeWhole)
{
    MakeTree();
    const QString before = Describe(&Root);
    TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(TppOutlineNode::ClassInfo());
    ASSERT_NE(adapter, nullptr);
    const struct {
        const char* Property;
        TppTreeNode* Node;
        TppTreeNode* NewParent;
    } refused[] = {
        {"ParentNode", Report, Report}, {"ParentNode", Report, A}, {"ParentNode", Report, B->GetLastChild()},
        {"Parent", Report, Report},     {"Parent", &Root, C},
    };
    for (const auto& test : refused) {
        TppTreeNode* const parent = test.Node->GetParentNode();
        EXPECT_THROW(adapter->SetPropValue(test.Node, QLatin1String(test.Property), TraValue(test.NewParent)),
                     EFolioforgeError)
            << test.Property;
        EXPECT_EQ(test.Node->GetParentNode(), parent) << test.Property;
        EXPECT_EQ(Describe(&Root), before) << test.Property;
    }
    ASSERT_TRUE(adapter->SetPropValue(C, QStringLiteral("ParentNode"), TraValue(A)));
    EXPECT_EQ(Describe(&Root), QStringLiteral("root(report(A(p1 C) B(p1 p2)))"));

    std::unique_ptr<TraParamList> clone = adapter->GetParams(QStringLiteral("CloneNode"));
    TraValue newParent(B);
    TraValue recurse(true);
    TObject* copy = nullptr;
    clone->CreateValuePointer(0, &newParent);
    clone->CreateValuePointer(1, &recurse);
    clone->CreateValuePointer(2, &copy);
    ASSERT_TRUE(adapter->CallMethod(Report, QStringLiteral("CloneNode"), true, clone.get()));
    EXPECT_EQ(copy, B->GetLastChild());
    EXPECT_EQ(Describe(&Root), QStringLiteral("root(report(A(p1 C) B(p1 p2 report(A(p1 C) B(p1 p2)))))"));
    TppTreeNode* self = A->CloneNode(A, true);
    EXPECT_EQ(self, A->GetLastChild());
    EXPECT_EQ(Describe(A), QStringLiteral("A(p1 C A(p1 C))"));
}
