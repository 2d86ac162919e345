/*
 * Turns the outline carried by a page into tree nodes and clicks on those nodes into page changes.
 * UpdateOutline takes the page's draw command and rebuilds the whole tree when the outline has
 * grown, judged by FNodeCount; FComplete, which must be set before BuildTree runs, decides whether
 * marker nodes follow. Each outline node keeps its page number in its data slot, which the mouse
 * and selection handlers read back to reach ShowPage. Showing and hiding is a separate path that
 * holds back painting and ignores nested requests until the change is done.
 */
#include "report/preview/ppOutlineViewer.h"

#include "report/foundation/ppOutlineNode.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppRTTI.h"
#include "report/foundation/ppResourceManager.h"
#include "report/preview/ppPreview.h"
#include "report/preview/ppViewr.h"
#include "report/toolbar/ppPopupMenuBase.h"
#include "report/toolbar/ppToolResources.h"

namespace {

// Inside one update of the tree's nodes, also when the work fails.
class TNodesUpdate {
public:
    explicit TNodesUpdate(TTreeNodes* aNodes) : FNodes(aNodes) { FNodes->BeginUpdate(); }
    ~TNodesUpdate() { FNodes->EndUpdate(); }
    TNodesUpdate(const TNodesUpdate&) = delete;
    TNodesUpdate& operator=(const TNodesUpdate&) = delete;

private:
    TTreeNodes* FNodes;
};

// The "more" node is recognised by comparing its text with this one, so text and tree must be in
// the same language; LanguageChanged rebuilds the tree for that reason.
QString MoreText()
{
    return ppLoadStr(1045);
}

} // namespace

VELMIRA_CLASS_INFO(TppOutlineViewer, table) {}

TppOutlineViewer::TppOutlineViewer(TComponent* aOwner)
    : TTreeView(aOwner), FWalkieTalkie(std::make_unique<TppCommunicator>(nullptr))
{
    SetBorderStyle(bsNone);
    SetDoubleBuffered(true);
    SetHotTrack(true);
    SetReadOnly(true);
    SetShowRoot(false);
    SetTabStop(false);
    OnMouseDown = [this](TObject*, TMouseButton aButton, TShiftState, int32_t X, int32_t Y) {
        NodeMouseDown(aButton, X, Y);
    };
    OnChange = [this](TObject*, TTreeNode* aNode) { NodeChange(aNode); };
}

TppOutlineViewer::~TppOutlineViewer()
{
    SetViewer(nullptr);
}

// The data slot holds the page number itself as an integer, not a pointer, so it must never be
// dereferenced. A null node and a node whose slot was never set both give 0, which callers treat
// as no page.
int32_t TppOutlineViewer::PageOf(const TTreeNode* aNode)
{
    return aNode ? static_cast<int32_t>(reinterpret_cast<intptr_t>(aNode->GetData())) : 0;
}

void TppOutlineViewer::SetViewer(TppViewer* aValue)
{
    if (aValue == FViewer)
        return;
    if (FViewer)
        FViewer->RemoveFreeNotification(this);
    FViewer = aValue;
    if (FViewer)
        FViewer->FreeNotification(this);
}

void TppOutlineViewer::Notification(TComponent* aComponent, TOperation aOperation)
{
    TTreeView::Notification(aComponent, aOperation);
    if (aOperation != opRemove)
        return;
    if (aComponent == FViewer)
        FViewer = nullptr;
    if (aComponent == FOutlinePopupMenu)
        FOutlinePopupMenu = nullptr;
    if (aComponent == FPreview)
        FPreview = nullptr;
}

// --- Building the tree

void TppOutlineViewer::AddNodes(TppOutlineNode* aNode, TTreeNode* aParent)
{
    TTreeNode* node = aParent;
    // The root gets no tree node: its children are added under aParent, which BuildTree passes as
    // null, and so become the top level. The expanded state is set after the recursion because a
    // node without children has nothing to open.
    if (aNode->GetNodeType() != ntRoot) {
        node = GetItems()->AddChild(aParent, aNode->GetCaption());
        node->SetData(reinterpret_cast<void*>(static_cast<intptr_t>(aNode->GetPageReference())));
    }
    for (int32_t i = 0; i < aNode->GetChildNodeCount(); ++i)
        AddNodes(aNode->GetChildOutlineNode(i), node);
    if (node)
        node->SetExpanded(aNode->GetExpanded());
}

void TppOutlineViewer::BuildTree(TppOutlineDrawCommand* aCommand)
{
    TppOutlineNode* root = aCommand->GetRootNode();
    {
        TNodesUpdate update(GetItems());
        GetItems()->Clear();
        if (root)
            AddNodes(root, nullptr);
        // Counts outline nodes only, not the two markers. An unfinished outline of 3 nodes leaves
        // FNodeCount at 3 while the tree holds 5, and UpdateOutline compares like with like when
        // the next page arrives.
        FNodeCount = root ? root->GetAbsoluteChildNodeCount() : 0;
        if (FNodeCount > 0 && !FComplete) {
            GetItems()->AddChild(nullptr, QString());
            GetItems()->AddChild(nullptr, MoreText());
        }
    }
    if (FNodeCount == 1 && aCommand->GetCompleted())
        SetHintsAndTracking(false);
}

void TppOutlineViewer::SetHintsAndTracking(bool aValue)
{
    SetHotTrack(aValue);
    SetToolTips(aValue);
}

void TppOutlineViewer::UpdateOutline(TppPage* aPage)
{
    if (!aPage)
        return;
    // A selection that leads to another page is dropped, because ScrollToPage refuses to move
    // while a node is selected. The change handler then gets a null node at most, which means page
    // 0 and no jump.
    if (TTreeNode* selected = GetSelected(); selected && PageOf(selected) != aPage->GetAbsolutePageNo())
        SetSelected(nullptr);
    auto* command = dynamic_cast<TppOutlineDrawCommand*>(aPage->GetOutlineDrawCommand());
    if (!command)
        return;
    FComplete = command->GetCompleted();
    TppOutlineNode* root = command->GetRootNode();
    const int32_t count = root ? root->GetAbsoluteChildNodeCount() : 0;
    // Only growth causes a rebuild. With 5 nodes in the tree, a page carrying 8 rebuilds it, while
    // a page carrying 5 or fewer leaves the nodes and their folding alone.
    if (count > FNodeCount) {
        BuildTree(command);
        return;
    }
    if (!FComplete)
        return;
    if (!root || root->GetChildNodeCount() == 0 || root->GetChildOutlineNode(0)->GetNodeType() == ntNoOutline)
        SetHintsAndTracking(false);
    // Complete without new nodes: only the "more" node goes; the empty one
    // before it stays.
    TTreeNode* last = GetItems()->GetFirstNode();
    while (last && last->getNextSibling())
        last = last->getNextSibling();
    // The page test protects a real outline node whose caption happens to equal the "more" text,
    // since such a node has a page above 0.
    if (last && last->GetText() == MoreText() && PageOf(last) == 0)
        last->Delete();
}

void TppOutlineViewer::ScrollToPage(int32_t aPageNumber)
{
    if (GetSelected())
        return;
    TNodesUpdate update(GetItems());
    for (TTreeNode* node = GetItems()->GetFirstNode(); node; node = node->GetNext())
        if (PageOf(node) == aPageNumber) {
            // The search ends at the page's first node in tree order even when that node sits
            // inside a folded parent; then the tree does not scroll, rather than settling on a
            // later node of the same page.
            if (node->IsVisible())
                SetTopItem(node);
            return;
        }
}

void TppOutlineViewer::Reset()
{
    {
        TNodesUpdate update(GetItems());
        SetSelected(nullptr);
        GetItems()->Clear();
    }
    FNodeCount = 0;
    FComplete = false;
    // The menu is detached before the delete so that the control does not keep a pointer to it. A
    // menu set from outside is only detached, not deleted. With FNodeCount back at 0, the next
    // outline with any node rebuilds the tree.
    SetPopupMenu(nullptr);
    delete FOutlinePopupMenu;
    FOutlinePopupMenu = nullptr;
}

void TppOutlineViewer::OutlineFullExpand()
{
    TNodesUpdate update(GetItems());
    FullExpand();
}

void TppOutlineViewer::OutlineFullCollapse()
{
    TNodesUpdate update(GetItems());
    TTreeNode* first = GetItems()->GetFirstNode();
    if (!first)
        return;
    TTreeNode* second = first->getNextSibling();
    // An empty second top node is the marker before the "more" node, not another report. For tops
    // "A", "" and "more", A stays open and its children fold; for "A" and "B", both tops fold.
    const bool severalTops = second && !second->GetText().isEmpty();
    for (TTreeNode* node = severalTops ? first : first->getFirstChild(); node; node = node->getNextSibling())
        node->Collapse(true);
}

// --- Showing and hiding

void TppOutlineViewer::SetOutlineVisible(bool aValue)
{
    // The counter turns away calls that arrive while a change is under way, such as one set off by
    // SetVisible itself.
    if (FUpdatingStateCount > 0 || aValue == GetOutlineVisible())
        return;
    TWinControl* parent = GetParent();
    ++FUpdatingStateCount;
    const bool locked = parent && LockWindowUpdate(parent);
    if (FViewer)
        FViewer->SetIncrementalPainting(true);
    // Undoes the preparation on every way out. Normally the counter is already back at 0 and is
    // left alone; if SetVisible throws, it is still 1 and is lowered here. The page is refreshed
    // before the window is unlocked, so the screen shows the finished state, and the lock is
    // released only if this call obtained it.
    struct TRestore {
        TppOutlineViewer* Self;
        bool Locked;
        ~TRestore()
        {
            if (Self->FUpdatingStateCount > 0)
                --Self->FUpdatingStateCount;
            if (TppViewer* viewer = Self->FViewer) {
                viewer->SetIncrementalPainting(false);
                if (!viewer->GetSinglePageOnly())
                    viewer->RefreshPage();
            }
            if (Locked)
                LockWindowUpdate(nullptr);
        }
    } restore{this, locked};
    SetVisible(aValue);
    --FUpdatingStateCount;
    // A menu already set, such as the notebook's, is kept; the viewer makes its own only when it
    // has none.
    if (aValue && !GetPopupMenu())
        EnablePopupMenu();
    UpdatePopupItems();
    SendVisibilityChange();
}

void TppOutlineViewer::SendVisibilityChange()
{
    bool visible = GetOutlineVisible();
    TraParamList params;
    params.AddParam(QStringLiteral("Visible"), daBoolean);
    params.CreateValuePointer(0, &visible);
    FWalkieTalkie->SendEventNotify(FWalkieTalkie.get(), ppevOutlineVisibilityChange, &params);
}

// --- The popup menu

void TppOutlineViewer::EnablePopupMenu()
{
    // Made on first use and owned by this control. The positions 0, 1 and 2 are relied on by
    // UpdatePopupItems and LanguageChanged.
    if (!FOutlinePopupMenu) {
        FOutlinePopupMenu = new TppPopupMenuBase(this);
        FOutlinePopupMenu->SetImages(GetToolImageList());
        const auto add = [this](int32_t aCaption, const char* aGlyph, std::function<void()> aClick) {
            TppWKVItem* item = FOutlinePopupMenu->AddChildItem();
            item->SetCaption(ppLoadStr(aCaption));
            if (aGlyph)
                item->SetImageIndex(GetToolImageList()->AddTool(QString::fromLatin1(aGlyph)));
            item->OnClick = [aClick](TObject*) { aClick(); };
        };
        add(1041, nullptr, [this] { SetOutlineVisible(!GetOutlineVisible()); });
        add(1043, "PPEXPANDOUTLINE", [this] { OutlineFullExpand(); });
        add(1044, "PPCOLLAPSEOUTLINE", [this] { OutlineFullCollapse(); });
    }
    SetPopupMenu(FOutlinePopupMenu);
}

void TppOutlineViewer::UpdatePopupItems()
{
    if (!FOutlinePopupMenu)
        return;
    TppWKRootItem* items = FOutlinePopupMenu->GetItems();
    const bool visible = GetOutlineVisible();
    items->GetItem(0)->SetCaption(ppLoadStr(visible ? 1041 : 1042));
    items->GetItem(1)->SetEnabled(visible);
    items->GetItem(2)->SetEnabled(visible);
}

void TppOutlineViewer::LanguageChanged(TppOutlineDrawCommand* aOutlineDrawCommand)
{
    if (FOutlinePopupMenu) {
        UpdatePopupItems();
        TppWKRootItem* items = FOutlinePopupMenu->GetItems();
        items->GetItem(1)->SetCaption(ppLoadStr(1043));
        items->GetItem(2)->SetCaption(ppLoadStr(1044));
    }
    // The "more" node speaks the new language too.
    if (aOutlineDrawCommand && FNodeCount > 0) {
        FComplete = aOutlineDrawCommand->GetCompleted();
        BuildTree(aOutlineDrawCommand);
    }
}

// --- The mouse

void TppOutlineViewer::NodeMouseDown(TMouseButton aButton, int32_t X, int32_t Y)
{
    // Requiring a hit on the item itself keeps a click on an expand button or on empty space from
    // changing the page. This handler also serves a click on the node already selected, for which
    // no change event comes.
    if (aButton != mbLeft || !GetHitTestInfoAt(X, Y).Contains(htOnItem))
        return;
    TTreeNode* node = GetNodeAt(X, Y);
    if (!node)
        return;
    const int32_t page = PageOf(node);
    if (page >= 1)
        ShowPage(page);
    else if (node->GetText() == MoreText() && FViewer)
        FViewer->NextPage();
}

void TppOutlineViewer::NodeChange(TTreeNode* aNode)
{
    if (const int32_t page = PageOf(aNode); page > 0)
        ShowPage(page);
}

void TppOutlineViewer::ShowPage(int32_t aPageNo)
{
    // The preview is preferred; the viewer is driven directly only when FPreview is null or is not
    // a TppCustomPreview.
    if (auto* preview = dynamic_cast<TppCustomPreview*>(FPreview))
        preview->GotoPage(aPageNo);
    else if (FViewer)
        FViewer->GotoPage(aPageNo);
}

void TppOutlineViewer::Dispatch(TMessage& message)
{
    // A double click would fold the node the single click just opened a
    // page for; the right button belongs to the popup menu alone.
    if (message.Msg == WM_LBUTTONDBLCLK || message.Msg == WM_RBUTTONDOWN)
        return;
    TTreeView::Dispatch(message);
}
