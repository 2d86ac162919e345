// The tree view: its nodes, selection and folding with their events, keys,
// the mouse, the scroll bar and the picture.

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

namespace {

// Gives each test a fresh application, form and empty tree. The order of the members is the order
// of construction: the form needs the application, the tree needs the form as owner, and Items is
// taken from the tree.
struct TreeViewTest : ::testing::Test {
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();
    // The form is passed as owner, which is why the fixture has no delete for the tree.
    TTreeView* Tree = new TTreeView(Form);
    TTreeNodes* Items = Tree->GetItems();
    QStringList Log;

    TreeViewTest()
    {
        Form->SetClientSize(320, 240);
        Tree->SetParent(Form);
        Tree->SetBounds(10, 10, 200, 150);
    }

    // Relatório: Capa; Itens (Materiais, Serviços); Totais.
    void Outline()
    {
        // Gives the flat indexes 0 Relatório, 1 Capa, 2 Itens, 3 Materiais, 4 Serviços and 5
        // Totais. Nothing is expanded, and calling it again adds a second outline instead of
        // replacing the first.
        TTreeNode* report = Items->Add(nullptr, QStringLiteral("Relatório"));
        Items->AddChild(report, QStringLiteral("Capa"));
        TTreeNode* items = Items->AddChild(report, QStringLiteral("Itens"));
        Items->AddChild(items, QStringLiteral("Materiais"));
        Items->AddChild(items, QStringLiteral("Serviços"));
        Items->AddChild(report, QStringLiteral("Totais"));
    }

    // Walks the nodes in flat order, folded ones included, and returns the first with that text.
    // With two outlines in the tree it therefore finds the older node. The result is null once the
    // node is deleted, so chained calls need a text that is present.
    TTreeNode* Node(const QString& text) const
    {
        for (TTreeNode* node = Items->GetFirstNode(); node; node = node->GetNext())
            if (node->GetText() == text)
                return node;
        return nullptr;
    }

    // No selection gives an empty string, so a comparison with a node's text fails without
    // dereferencing null.
    QString SelectedText() const { return Tree->GetSelected() ? Tree->GetSelected()->GetText() : QString(); }

    // Records the events that follow a completed change, not the asking ones, so a refused change
    // leaves no entry. Tests call it after Outline and compare the entries in order.
    void LogEvents()
    {
        Tree->OnChange = [this](TObject*, TTreeNode* node) { Log << "change " + (node ? node->GetText() : "-"); };
        Tree->OnExpanded = [this](TObject*, TTreeNode* node) { Log << "expanded " + node->GetText(); };
        Tree->OnCollapsed = [this](TObject*, TTreeNode* node) { Log << "collapsed " + node->GetText(); };
    }

    // The centre of a node's text, in client coordinates.
    TPoint TextCentre(const QString& text) const
    {
        // With true the rectangle covers the text alone, so its centre is a spot where a click
        // means the node itself. The node has to exist, and for mouse tests its parents have to be
        // expanded so that it has a row.
        const TRect rect = Node(text)->DisplayRect(true);
        return TPoint((rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2);
    }
};

// Lists by flat index, which counts nodes whether or not their parents are expanded.
QStringList Texts(TTreeNodes* items)
{
    QStringList texts;
    for (int32_t i = 0; i < items->GetCount(); ++i)
        texts << items->GetItem(i)->GetText();
    return texts;
}

} // namespace

TEST_F(TreeViewTest, NodesKeepTheirOrderLevelsAndIndexes)
{
    Outline();
    EXPECT_EQ(Texts(Items), QStringList({"Relatório", "Capa", "Itens", "Materiais", "Serviços", "Totais"}));
    TTreeNode* report = Node(QStringLiteral("Relatório"));
    TTreeNode* items = Node(QStringLiteral("Itens"));
    // Counts direct children only: Capa, Itens and Totais, not the two nodes below Itens.
    EXPECT_EQ(report->GetCount(), 3);
    EXPECT_EQ(report->GetItem(2)->GetText(), "Totais");
    EXPECT_EQ(items->GetParent(), report);
    // The level counts from 0 at the top, so Itens is at 1; its index is the place among its
    // siblings, where Capa is 0.
    EXPECT_EQ(items->GetLevel(), 1);
    EXPECT_EQ(items->GetIndex(), 1);
    EXPECT_EQ(Node(QStringLiteral("Serviços"))->GetLevel(), 2);
    EXPECT_EQ(report->getFirstChild()->getNextSibling(), items);
    EXPECT_EQ(items->getPrevSibling()->GetText(), "Capa");
    EXPECT_EQ(Node(QStringLiteral("Totais"))->getNextSibling(), nullptr);
    // GetNext climbs out of a finished branch: after Serviços, the last child of Itens, comes the
    // next node of the level above.
    EXPECT_EQ(Node(QStringLiteral("Serviços"))->GetNext()->GetText(), "Totais");
    // Add, AddFirst and Insert place siblings; AddChild under a parent.
    Items->AddFirst(items, QStringLiteral("Sumário"));
    // Insert goes directly before the given node, while Add goes to the end of that node's
    // siblings. Notas thus lands between Capa and Itens, and Anexos after Totais.
    Items->Insert(items, QStringLiteral("Notas"));
    Items->Add(items, QStringLiteral("Anexos"));
    // With a null node the calls work on the top level: Insert appends, so Fim is last, and
    // AddFirst puts Início ahead of Relatório.
    Items->Insert(nullptr, QStringLiteral("Fim"));
    Items->AddFirst(nullptr, QStringLiteral("Início"));
    EXPECT_EQ(Texts(Items), QStringList({"Início", "Relatório", "Sumário", "Capa", "Notas", "Itens", "Materiais",
                                         "Serviços", "Totais", "Anexos", "Fim"}));
    int payload = 7;
    // The pointer leads to a local variable, so the deletion of the node below must leave the data
    // alone.
    items->SetData(&payload);
    EXPECT_EQ(items->GetData(), &payload);
    // Deleting takes the children along.
    items->Delete();
    // Eleven nodes less Itens and its two children.
    EXPECT_EQ(Items->GetCount(), 8);
    EXPECT_EQ(Node(QStringLiteral("Materiais")), nullptr);
    // Bad indexes and nodes of another tree are refused.
    TTreeView other(nullptr);
    TTreeNode* stranger = other.GetItems()->Add(nullptr, QStringLiteral("x"));
    // With eight nodes the valid indexes are 0 to 7, so 8 is the first one past the end.
    EXPECT_THROW(Items->GetItem(8), EListError);
    EXPECT_THROW(Items->GetItem(-1), EListError);
    // Report has five children left, Sumário, Capa, Notas, Totais and Anexos, so index 5 is again
    // just past the end.
    EXPECT_THROW(report->GetItem(5), EListError);
    // A node of another tree is a different error from a bad index: EInvalidOperation instead of
    // EListError. A null node given to Delete is refused in the same way.
    EXPECT_THROW(Items->AddChild(stranger, QStringLiteral("y")), EInvalidOperation);
    EXPECT_THROW(Items->Delete(stranger), EInvalidOperation);
    EXPECT_THROW(Items->Delete(nullptr), EInvalidOperation);
    EXPECT_THROW(Tree->SetSelected(stranger), EInvalidOperation);
    Items->Clear();
    EXPECT_EQ(Items->GetCount(), 0);
    EXPECT_EQ(Items->GetFirstNode(), nullptr);
}

TEST_F(TreeViewTest, SelectionAndFoldingAskAndTell)
{
    Outline();
    LogEvents();
    bool allowChange = true;
    // The handlers read the flags by reference, so the test can switch between allowing and
    // refusing without installing new handlers.
    Tree->OnChanging = [&](TObject*, TTreeNode*, bool& allowed) { allowed = allowChange; };
    bool allowExpand = true;
    Tree->OnExpanding = [&](TObject*, TTreeNode*, bool& allowed) { allowed = allowExpand; };
    // Selecting a hidden node expands its parents.
    Node(QStringLiteral("Serviços"))->SetSelected(true);
    EXPECT_TRUE(Node(QStringLiteral("Relatório"))->GetExpanded());
    EXPECT_TRUE(Node(QStringLiteral("Itens"))->GetExpanded());
    EXPECT_TRUE(Node(QStringLiteral("Serviços"))->GetFocused());
    // The parents open from the outside in, and the change is told last, when the node is already
    // visible.
    EXPECT_EQ(Log, QStringList({"expanded Relatório", "expanded Itens", "change Serviços"}));
    Log.clear();
    allowChange = false;
    // Refused by OnChanging: the selection stays where it was and no change is logged, as the list
    // checked further down shows.
    Tree->SetSelected(Node(QStringLiteral("Capa")));
    EXPECT_EQ(SelectedText(), "Serviços");
    allowChange = true;
    // Collapsing over the selection moves it to the collapsed node.
    Node(QStringLiteral("Itens"))->Collapse(false);
    EXPECT_EQ(SelectedText(), "Itens");
    allowExpand = false;
    // Refused by OnExpanding, so the node stays closed and no expanded event follows.
    Node(QStringLiteral("Itens"))->Expand(false);
    EXPECT_FALSE(Node(QStringLiteral("Itens"))->GetExpanded());
    allowExpand = true;
    // A node without children does not expand.
    Node(QStringLiteral("Capa"))->SetExpanded(true);
    EXPECT_FALSE(Node(QStringLiteral("Capa"))->GetExpanded());
    // The selection leaves the branch before the collapse is told. The refused selection, the
    // refused expansion and the attempt on the childless Capa left no entries.
    EXPECT_EQ(Log, QStringList({"change Itens", "collapsed Itens"}));
    Log.clear();
    // Deleting the selected node selects a sibling, then the parent.
    Node(QStringLiteral("Itens"))->Delete();
    // The next sibling comes first: Itens stood between Capa and Totais, and Totais is chosen.
    // When Totais goes there is no next one, so the previous sibling Capa follows, and after that
    // the parent.
    EXPECT_EQ(SelectedText(), "Totais");
    Node(QStringLiteral("Totais"))->Delete();
    EXPECT_EQ(SelectedText(), "Capa");
    Node(QStringLiteral("Capa"))->Delete();
    EXPECT_EQ(SelectedText(), "Relatório");
    // One change per deletion, straight to the new node, without a step through an empty
    // selection.
    EXPECT_EQ(Log, QStringList({"change Totais", "change Capa", "change Relatório"}));
    // Recursive folding and the whole tree.
    Outline();
    // The old Relatório is still at index 0 without children and is the one Node finds, so the new
    // outline is its next sibling. The new nodes start at index 1, which puts Itens at 3.
    Node(QStringLiteral("Relatório"))->getNextSibling()->Expand(true);
    EXPECT_TRUE(Items->GetItem(1)->GetExpanded());
    EXPECT_TRUE(Items->GetItem(3)->GetExpanded());
    Tree->FullCollapse();
    // Checked on the nested node, since closing only the top nodes would leave Itens marked as
    // expanded.
    EXPECT_FALSE(Items->GetItem(3)->GetExpanded());
    Tree->FullExpand();
    EXPECT_TRUE(Items->GetItem(1)->GetExpanded());
}

TEST_F(TreeViewTest, KeysMoveAndFold)
{
    Outline();
    // Opens one level, so the rows at the start are Relatório, Capa, Itens and Totais, with Itens
    // closed.
    Node(QStringLiteral("Relatório"))->Expand(false);
    UiTest::ShowForm(Form);
    // Keys go to the focused control, so the form is shown and the tree focused before the first
    // one is sent.
    Tree->SetFocus();
    Tree->SetSelected(Items->GetFirstNode());
    struct Case {
        int Key;
        const char* Selected;
        bool ItemsExpanded;
    };
    // Every row goes on from the state the previous one left, so their order matters. Right opens
    // a closed node without moving, and on an open one steps to the first child. Left on a leaf
    // goes to the parent and on an open node closes it. Up from Totais reaches Serviços because
    // Itens is open at that point, and Up on the first row stays there.
    for (const Case& c : std::vector<Case>{{Qt::Key_Down, "Capa", false},
                                           {Qt::Key_Down, "Itens", false},
                                           {Qt::Key_Right, "Itens", true},
                                           {Qt::Key_Right, "Materiais", true},
                                           {Qt::Key_End, "Totais", true},
                                           {Qt::Key_Up, "Serviços", true},
                                           {Qt::Key_Left, "Itens", true},
                                           {Qt::Key_Minus, "Itens", false},
                                           {Qt::Key_Plus, "Itens", true},
                                           {Qt::Key_Left, "Itens", false},
                                           {Qt::Key_Home, "Relatório", false},
                                           {Qt::Key_PageDown, "Totais", false},
                                           {Qt::Key_PageUp, "Relatório", false},
                                           {Qt::Key_Up, "Relatório", false}}) {
        SCOPED_TRACE(c.Selected);
        UiTest::Key(c.Key);
        EXPECT_EQ(SelectedText(), c.Selected);
        // Checks the fold of Itens after all keys, also those that only move, so a movement key
        // that folds by accident is caught.
        EXPECT_EQ(Node(QStringLiteral("Itens"))->GetExpanded(), c.ItemsExpanded);
    }
    // The arrows belong to the tree, not to the form's focus moves.
    EXPECT_TRUE(Tree->Focused());
}

TEST_F(TreeViewTest, ClicksSelectButtonsAndDoubleClicksFold)
{
    Outline();
    LogEvents();
    int clicks = 0;
    Tree->OnClick = [&](TObject*) { ++clicks; };
    UiTest::ShowForm(Form);
    // The button of the top node sits in the first indent.
    UiTest::Click(Tree, TPoint(9, TextCentre(QStringLiteral("Relatório")).Y));
    EXPECT_TRUE(Node(QStringLiteral("Relatório"))->GetExpanded());
    // A click on the button folds without selecting, though it still gives the tree the focus.
    EXPECT_EQ(Tree->GetSelected(), nullptr);
    EXPECT_TRUE(Tree->Focused());
    UiTest::Click(Tree, TextCentre(QStringLiteral("Itens")));
    EXPECT_EQ(SelectedText(), "Itens");
    // Both clicks so far count, the one on the button as well as the one on the text.
    EXPECT_EQ(clicks, 2);
    // Right of the text selects nothing, unless the whole row selects.
    UiTest::Click(Tree, TPoint(180, TextCentre(QStringLiteral("Capa")).Y));
    // x = 180 is inside the tree, 200 wide, but right of the short text "Capa".
    EXPECT_EQ(SelectedText(), "Itens");
    Tree->SetRowSelect(true);
    UiTest::Click(Tree, TPoint(180, TextCentre(QStringLiteral("Capa")).Y));
    EXPECT_EQ(SelectedText(), "Capa");
    // A double click on a node's text folds it.
    UiTest::DoubleClick(Tree, TextCentre(QStringLiteral("Itens")));
    EXPECT_TRUE(Node(QStringLiteral("Itens"))->GetExpanded());
    UiTest::DoubleClick(Tree, TextCentre(QStringLiteral("Itens")));
    EXPECT_FALSE(Node(QStringLiteral("Itens"))->GetExpanded());
    // The double click selects Itens first and then folds it, so "change Itens" stands before
    // "expanded Itens". The second double click finds Itens already selected and adds only the
    // collapse.
    EXPECT_EQ(Log, QStringList({"expanded Relatório", "change Itens", "change Capa", "change Itens",
                                "expanded Itens", "collapsed Itens"}));
    // Below the last row there is no node.
    EXPECT_EQ(Tree->GetNodeAt(10, 140), nullptr);
}

TEST_F(TreeViewTest, ScrollsWhenTheRowsOverflow)
{
    // The additions are bracketed as one update. Afterwards the root has index 0 and "Página n"
    // has index n, which the checks below use as row numbers.
    Items->BeginUpdate();
    TTreeNode* root = Items->Add(nullptr, QStringLiteral("Páginas"));
    for (int i = 1; i <= 30; ++i)
        Items->AddChild(root, QStringLiteral("Página %1").arg(i));
    Items->EndUpdate();
    // All thirty children are folded away, so there is a single row and no need for a bar.
    EXPECT_FALSE(Tree->GetVertScrollBarVisible());
    root->Expand(false);
    ASSERT_TRUE(Tree->GetVertScrollBarVisible());
    UiTest::ShowForm(Form);
    // Whole rows that fit; the integer division drops a row that is cut off at the bottom.
    const int32_t rows = Tree->GetClientHeight() / Tree->GetItemHeight();
    // The wheel scrolls three rows; the arrows one, the track a page.
    UiTest::Wheel(Tree, TPoint(50, 50), -120);
    // One wheel notch of -120 moves the top row from 0 to 3.
    EXPECT_EQ(Tree->GetTopItem(), Items->GetItem(3));
    // The bar lies right of the client area, so the point goes 8 pixels beyond its width, and 4
    // pixels above the bottom is inside the down arrow.
    const TPoint downArrow(Tree->GetClientWidth() + 8, Tree->GetClientHeight() - 4);
    UiTest::Click(Tree, downArrow);
    EXPECT_EQ(Tree->GetTopItem(), Items->GetItem(4));
    // 24 pixels above the bottom is past the arrow and on the track below the thumb, so the click
    // moves a full page of rows.
    UiTest::Click(Tree, TPoint(downArrow.X, Tree->GetClientHeight() - 24));
    EXPECT_EQ(Tree->GetTopItem(), Items->GetItem(4 + rows));
    // Selecting a node out of sight scrolls it in.
    Tree->SetSelected(Items->GetItem(30));
    // The tree scrolls just far enough to make item 30 the last whole row. With 8 rows, for
    // example, the top becomes 23 and rows 23 to 30 show.
    EXPECT_EQ(Tree->GetTopItem(), Items->GetItem(31 - rows));
    UiTest::SaveScreenshot(Form, QStringLiteral("tree-view-scrolled"));
    Tree->SetSelected(Items->GetItem(1));
    // Upwards the same rule makes the selected node the top row, not the root above it.
    EXPECT_EQ(Tree->GetTopItem(), Items->GetItem(1));
    // Collapsing brings the bar away and the rows back to the top.
    root->Collapse(false);
    EXPECT_FALSE(Tree->GetVertScrollBarVisible());
    // With the bar gone a scrolled position could not be undone by the user, so the top has to
    // return to the root.
    EXPECT_EQ(Tree->GetTopItem(), root);
}

TEST_F(TreeViewTest, PaintsLinesButtonsImagesAndTheSelection)
{
    auto* images = new TImageList(Form);
    // One strip holds two pictures of 16 by 16, index 0 yellow and index 1 navy. The mask colour
    // clFuchsia occurs in neither, so both stay opaque.
    TBitmap strip(32, 16);
    strip.GetCanvas()->GetBrush()->SetColor(clYellow);
    strip.GetCanvas()->FillRect(Rect(0, 0, 16, 16));
    strip.GetCanvas()->GetBrush()->SetColor(clNavy);
    strip.GetCanvas()->FillRect(Rect(16, 0, 32, 16));
    images->AddMasked(&strip, clFuchsia);
    Tree->SetImages(images);
    Outline();
    for (TTreeNode* node = Items->GetFirstNode(); node; node = node->GetNext()) {
        // All nodes get the same pair, so the colour seen beside a text depends on the selection
        // alone.
        node->SetImageIndex(0);
        node->SetSelectedIndex(1);
    }
    Tree->FullExpand();
    Tree->SetSelected(Node(QStringLiteral("Itens")));
    UiTest::ShowForm(Form);
    Tree->SetFocus();
    UiTest::ProcessEvents();
    QImage shot = UiTest::Grab(Tree);
    UiTest::SaveScreenshot(Form, QStringLiteral("tree-view"));
    // Captures shot by reference, so assigning a new grab further down changes what it reads. The
    // grab includes the border, hence the non-client margins added to client coordinates.
    const auto pixel = [&](const TPoint& point) {
        return UiTest::PixelColor(shot, point.X + Tree->GetNCMargins().Left, point.Y + Tree->GetNCMargins().Top);
    };
    const TRect selected = Node(QStringLiteral("Itens"))->DisplayRect(true);
    const TRect plain = Node(QStringLiteral("Capa"))->DisplayRect(true);
    // Two pixels in from the corner of the text's rectangle, where the background shows and no
    // letter is in the way.
    EXPECT_EQ(pixel(TPoint(selected.Right - 2, selected.Top + 2)), ColorToRGB(clHighlight));
    EXPECT_EQ(pixel(TPoint(plain.Right - 2, plain.Top + 2)), ColorToRGB(clWindow));
    // The selected node shows its selected image, the others their image.
    EXPECT_EQ(pixel(TPoint(selected.Left - 8, selected.Top + 8)), clNavy);
    // Eight pixels left of the text is the middle of the 16 pixel picture.
    EXPECT_EQ(pixel(TPoint(plain.Left - 8, plain.Top + 8)), clYellow);
    // The expanded top node's button has its minus and no plus stroke.
    const int32_t middle = Items->GetFirstNode()->DisplayRect(false).Top + Tree->GetItemHeight() / 2;
    EXPECT_EQ(pixel(TPoint(9, middle)), ColorToRGB(clWindowText));
    // Two pixels above the centre is where the upright stroke of a plus would run.
    EXPECT_EQ(pixel(TPoint(9, middle - 2)), ColorToRGB(clWindow));
    // Unfocused the selection turns grey, or goes with HideSelection.
    Tree->SetHideSelection(false);
    // A second control on the form is needed to take the focus away from the tree under test.
    auto* other = new TTreeView(Form);
    other->SetParent(Form);
    other->SetBounds(220, 10, 90, 60);
    other->SetFocus();
    UiTest::ProcessEvents();
    // The rectangles measured earlier still hold, since nothing scrolled or folded; only the
    // picture has to be taken again after the repaint.
    shot = UiTest::Grab(Tree);
    EXPECT_EQ(pixel(TPoint(selected.Right - 2, selected.Top + 2)), ColorToRGB(clBtnFace));
    Tree->SetHideSelection(true);
    UiTest::ProcessEvents();
    shot = UiTest::Grab(Tree);
    EXPECT_EQ(pixel(TPoint(selected.Right - 2, selected.Top + 2)), ColorToRGB(clWindow));
    // A freed image list leaves the tree without images.
    delete images;
    // The list goes before its owner, the form, and before the tree that uses it, so the tree has
    // to drop its pointer at that moment.
    EXPECT_EQ(Tree->GetImages(), nullptr);
}

TEST_F(TreeViewTest, HitTestsTellTheButtonIndentImageTextAndOutside)
{
    Outline();
    Node(QStringLiteral("Relatório"))->Expand(false);
    Node(QStringLiteral("Itens"))->Expand(false);
    const TRect items = Node(QStringLiteral("Itens"))->DisplayRect(true);
    const int32_t y = (items.Top + items.Bottom) / 2;
    // A hit on the text carries two flags, so they are tested one by one with Contains. The places
    // compared by equality below must give exactly one flag.
    const THitTests onLabel = Tree->GetHitTestInfoAt(items.Left + 3, y);
    EXPECT_TRUE(onLabel.Contains(htOnLabel));
    EXPECT_TRUE(onLabel.Contains(htOnItem));
    EXPECT_EQ(Tree->GetHitTestInfoAt(items.Right + 5, y), THitTests{htOnRight});
    // Itens has children: its button sits left of the text, the indent before it.
    const THitTests button = Tree->GetHitTestInfoAt(items.Left - 12, y);
    EXPECT_TRUE(button.Contains(htOnButton)) << "left of the text";
    EXPECT_EQ(Tree->GetHitTestInfoAt(1, y), THitTests{htOnIndent});
    // Inside the client area but under the last row gives htNowhere; htBelow is kept for points
    // outside.
    EXPECT_EQ(Tree->GetHitTestInfoAt(10, Tree->GetClientHeight() - 2), THitTests{htNowhere});
    EXPECT_EQ(Tree->GetHitTestInfoAt(10, -1), THitTests{htAbove});
    // The client height is the first y outside, since the rows of pixels run from 0 to height - 1.
    // The client width is the first x outside in the same way.
    EXPECT_EQ(Tree->GetHitTestInfoAt(10, Tree->GetClientHeight()), THitTests{htBelow});
    EXPECT_EQ(Tree->GetHitTestInfoAt(-1, y), THitTests{htToLeft});
    EXPECT_EQ(Tree->GetHitTestInfoAt(Tree->GetClientWidth(), y), THitTests{htToRight});
}

TEST_F(TreeViewTest, HotTrackingUnderlinesTheTextUnderTheMouseUntilItLeaves)
{
    Outline();
    Node(QStringLiteral("Relatório"))->Expand(false);
    UiTest::ShowForm(Form);
    EXPECT_FALSE(Tree->GetHotTrack());
    UiTest::MouseMove(Tree, TextCentre(QStringLiteral("Capa")));
    EXPECT_EQ(Tree->GetHotNode(), nullptr) << "off by default";
    Tree->SetHotTrack(true);
    UiTest::MouseMove(Tree, TextCentre(QStringLiteral("Capa")));
    // Switching hot tracking on is not enough; the move after it is what makes the node hot.
    EXPECT_EQ(Tree->GetHotNode(), Node(QStringLiteral("Capa")));
    const TRect capa = Node(QStringLiteral("Capa"))->DisplayRect(true);
    const QImage hot = UiTest::Grab(Tree);
    // The underline in the hot-light colour runs below the text.
    bool underline = false;
    // The underline's exact row depends on the font, so the column through the middle of the text
    // is searched from half height down to the first match.
    for (int32_t y = (capa.Top + capa.Bottom) / 2; y < capa.Bottom && !underline; ++y)
        underline = UiTest::PixelColor(hot, capa.Left + capa.Width() / 2, y) == ColorToRGB(clHotLight);
    EXPECT_TRUE(underline);
    UiTest::MouseMove(Tree, {capa.Right + 30, capa.Top + 2});
    EXPECT_EQ(Tree->GetHotNode(), nullptr) << "right of the text is no item";
    UiTest::MouseMove(Tree, TextCentre(QStringLiteral("Totais")));
    // The mouse rests on Totais when it is deleted, so a kept pointer would lead to a node that is
    // gone.
    Node(QStringLiteral("Totais"))->Delete();
    EXPECT_EQ(Tree->GetHotNode(), nullptr) << "a deleted node is forgotten";
    UiTest::MouseMove(Tree, TextCentre(QStringLiteral("Capa")));
    // Sends the leave notice directly, so the test does not depend on where the real pointer is.
    Tree->Perform(CM_MOUSELEAVE, 0, PointerToParam(Tree));
    EXPECT_EQ(Tree->GetHotNode(), nullptr);
    UiTest::SaveScreenshot(Form, QStringLiteral("outline-tree-hot"));
}

TEST_F(TreeViewTest, ToolTipsShowOnlyTextsTheClientAreaCutsOff)
{
    const QString longText = QStringLiteral("Grupo de materiais de escritório e limpeza com entrega parcelada");
    Items->Add(nullptr, QStringLiteral("Curto"));
    Items->Add(nullptr, longText);
    UiTest::ShowForm(Form);
    ASSERT_TRUE(Tree->GetToolTips());
    UiTest::MouseMove(Tree, TextCentre(QStringLiteral("Curto")));
    // "Curto" fits into the tree, so the hint stays empty although tool tips are on.
    EXPECT_TRUE(Tree->GetHint().isEmpty());
    const TRect cut = Node(longText)->DisplayRect(true);
    // A point near the left end, because the centre of this long text may lie outside the client
    // area.
    UiTest::MouseMove(Tree, {cut.Left + 5, cut.Top + 3});
    EXPECT_EQ(Tree->GetHint(), longText);
    EXPECT_TRUE(Tree->GetShowHint());
    Tree->SetToolTips(false);
    // Switching tool tips off clears the hint at once, without another mouse move.
    EXPECT_TRUE(Tree->GetHint().isEmpty());
}
