#pragma once
// Tree nodes: TppTreeNode is a relative whose children are its child nodes
// in order, with the walks a tree view needs (pre-order next and previous,
// siblings, levels, absolute indexes). TppOutlineNode is the outline's
// bookmark: a caption, the page it leads to and its kind; a page's outline
// draw command holds the tree as it stood at that page, with only the nodes
// the outline shows. The pages of a run whose outline did not change share
// one snapshot of it: each page's root lists the snapshot's nodes as its
// children without owning them, so a page copies nothing however long the
// report.

#include "report/foundation/ppRTTINames.h"
#include "report/foundation/ppRelatv.h"
#include "report/foundation/ppTypes.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <unordered_set>

class TppTreeNode : public TppRelative {
    VELMIRA_CLASS(TppTreeNode, TppRelative)

public:
    explicit TppTreeNode(TComponent* aOwner);
    // The shown snapshot's nodes leave the list unfreed.
    ~TppTreeNode() override;

    // Whether the node shows the same as another; every node does here.
    virtual bool EqualTo(TppTreeNode* aNode);

    TppTreeNode* GetParentNode() const;
    // Re-parents the node.
    void SetParentNode(TppTreeNode* aValue);
    int32_t GetChildNodeCount() const { return GetChildCount(); }
    TppTreeNode* GetChildNodes(int32_t aIndex) const;
    TppTreeNode* GetFirstChild() const;
    TppTreeNode* GetLastChild() const;
    // The deepest last child; none for a leaf.
    TppTreeNode* GetLastChildDescendent() const;
    // Pre-order: the first child, else the next sibling, else the next
    // sibling of the nearest ancestor that has one; none at the end.
    TppTreeNode* GetNext() const;
    TppTreeNode* GetNextSibling() const;
    // The previous sibling's last descendant, else the previous sibling,
    // else the parent.
    TppTreeNode* GetPrevious() const;
    TppTreeNode* GetPreviousSibling() const;
    // Every descendant.
    int32_t GetAbsoluteChildNodeCount() const;
    // The number of ancestor nodes.
    int32_t GetLevel() const;
    // The place in the pre-order walk from the first top-level node.
    int32_t GetAbsoluteIndex() const;

    // A new child node of this node's class, owned by this node.
    TppTreeNode* Add();
    // An unowned copy of this node's class under the new parent, with copies
    // of the children when aRecurse.
    TppTreeNode* CloneNode(TppTreeNode* aNewParent, bool aRecurse);
    // The same object; else EqualTo, and with aRecurse every descendant
    // pairwise in pre-order.
    bool IsEqualTo(TppTreeNode* aNode, bool aRecurse);
    // Child nodes read from a stream belong to the tree, as copied ones do.
    bool FreesReadChildren() const override;
    // A node that shows a snapshot gets copies of its nodes as children of
    // its own before it gains another: the snapshot never changes.
    void AddChild(TppRelative* aChild) override;
    void InsertChild(int32_t aPosition, TppRelative* aChild) override;
    // The listed children, streamed as the node's own; none of a shown
    // snapshot while a TppOutlineSnapshotLeftOut lives on the thread.
    void GetChildren(const TppGetChildProc& aProc, TComponent* aRoot) override;

protected:
    // Lists the snapshot's children as this node's, their parent staying
    // the snapshot's root; the node must have no children yet.
    void ShowChildrenOf(std::shared_ptr<const TppTreeNode> aSnapshot);
    const std::shared_ptr<const TppTreeNode>& GetShownSnapshot() const { return FShownSnapshot; }

private:
    TppTreeNode* SiblingAt(int32_t aOffset) const;
    // Takes the shown snapshot's children off the list; the snapshot is
    // returned and no longer shown.
    std::shared_ptr<const TppTreeNode> UnlistShownChildren();
    // Copies of the shown snapshot's children become the node's own.
    void OwnShownChildren();

    std::shared_ptr<const TppTreeNode> FShownSnapshot;
};

class TppOutlineNode;
// An outline tree pages share; never changed once made.
using TppOutlineSnapshot = std::shared_ptr<const TppOutlineNode>;

// While one lives, outline roots written on its thread leave out the
// snapshot they show: for a page store that keeps the snapshot beside the
// page (TppOutlineNode::GetSnapshot) and gives it back on reading.
class TppOutlineSnapshotLeftOut {
public:
    TppOutlineSnapshotLeftOut();
    ~TppOutlineSnapshotLeftOut();
    TppOutlineSnapshotLeftOut(const TppOutlineSnapshotLeftOut&) = delete;
    TppOutlineSnapshotLeftOut& operator=(const TppOutlineSnapshotLeftOut&) = delete;

    static bool Active();

private:
    bool FOuter;
};

class TppOutlineNode : public TppTreeNode {
    VELMIRA_CLASS(TppOutlineNode, TppTreeNode)

public:
    explicit TppOutlineNode(TComponent* aOwner);
    // Tells the node creator that still waits to hang a page node below it.
    void BeforeDestruction() override;

    // Caption, page, kind, Expanded and Active.
    void Assign(TPersistent* aSource) override;
    // The same caption, page and kind, and pairwise equal children.
    bool EqualTo(TppTreeNode* aNode) override;

    // A copy of an ntRoot tree with its active nodes only: an inactive
    // node's children hang under the copy of its nearest active ancestor,
    // and a page node is left out where its new parent has a page node of
    // that page already. None for any other node. A root that shows a
    // snapshot gives a root showing the same snapshot, which holds active
    // nodes only already.
    static std::unique_ptr<TppOutlineNode> CloneActiveRootNode(TppOutlineNode* aSource);
    // CloneActiveRootNode's copy, to be shared.
    static TppOutlineSnapshot SnapshotActiveRootNode(TppOutlineNode* aSource);
    // A new root that shows the snapshot's nodes without copying them; none
    // without a snapshot.
    static std::unique_ptr<TppOutlineNode> ShowSnapshot(const TppOutlineSnapshot& aSnapshot);
    // The snapshot the root shows; none for a root with nodes of its own.
    TppOutlineSnapshot GetSnapshot() const;

    bool GetActive() const { return FActive; }
    void SetActive(bool aValue) { FActive = aValue; }
    const QString& GetCaption() const { return FCaption; }
    void SetCaption(const QString& aValue) { FCaption = aValue; }
    bool GetExpanded() const { return FExpanded; }
    void SetExpanded(bool aValue) { FExpanded = aValue; }
    TppOutlineNodeType GetNodeType() const { return FNodeType; }
    void SetNodeType(TppOutlineNodeType aValue) { FNodeType = aValue; }
    bool GetOpen() const { return FOpen; }
    void SetOpen(bool aValue) { FOpen = aValue; }
    int32_t GetPageReference() const { return FPageReference; }
    void SetPageReference(int32_t aValue) { FPageReference = aValue; }
    // The node creator that will still hang a page node below this node
    // while the outline is being built; none once the page is done.
    TppRelative* GetNodeCreator() const { return FNodeCreator; }
    void SetNodeCreator(TppRelative* aValue) { FNodeCreator = aValue; }
    // Some child still waits for its page node.
    bool HasSubnodesReceivingPage() const;
    TppOutlineNode* GetChildOutlineNode(int32_t aIndex) const;

private:
    // aTargetPages: the page references of the target's page children.
    static void CopyActiveChildren(TppOutlineNode* aSource, TppOutlineNode* aTarget,
                                   std::unordered_set<int32_t>& aTargetPages);

    bool FActive = true;
    bool FExpanded = true;
    QString FCaption;
    TppOutlineNodeType FNodeType = ntOther;
    bool FOpen = false;
    int32_t FPageReference = 0;
    TppRelative* FNodeCreator = nullptr;
};

// The adapter of tree nodes: the counts, the level and the parent (which a
// script may set), the child at an index ("ChildNodes"), the walks, a new
// child ("Add") and a copy ("CloneNode").
class TraTppTreeNodeRTTI : public TraNamedRTTI<TraTppRelativeRTTI, TppTreeNode> {
    VELMIRA_CLASS(TraTppTreeNodeRTTI, TraTppRelativeRTTI)

public:
    TraTppTreeNodeRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet, TraParamList* aParams) const override;
};

// Registers the node classes for streaming and the tree node's adapter;
// safe to call again.
void ppRegisterOutlineNodeClasses();
