/*
 * Builds outline trees on the child lists of TppRelative, walks them in document order, copies
 * them and offers them to scripts. A root's active nodes can be copied into a snapshot, whose
 * children several roots then list without copying them. Such a root holds the snapshot alive, and
 * its first AddChild or InsertChild replaces the shared children with copies of its own. The
 * adapter at the end is driven by two tables, one of properties and one of methods, which the
 * listing, parameter and call functions read alike.
 */
#include "report/foundation/ppOutlineNode.h"

#include "platform/core/Classes.h"
#include "report/foundation/ppUtils.h"

#include <unordered_set>
#include <utility>

// ---------------------------------------------------------------------------
// TppTreeNode

VELMIRA_CLASS_INFO(TppTreeNode, table) {}

TppTreeNode::TppTreeNode(TComponent* aOwner) : TppRelative(aOwner) {}

TppTreeNode::~TppTreeNode()
{
    // The shown children belong to the snapshot, so they leave this node's list before the base
    // class is torn down.
    UnlistShownChildren();
}

// A plain tree node has no content to compare; descendants with content override this, and
// IsEqualTo calls it for each pair of nodes.
bool TppTreeNode::EqualTo(TppTreeNode*)
{
    return true;
}

TppTreeNode* TppTreeNode::GetParentNode() const
{
    // Null also when the parent is not a tree node, so a node below some other kind of parent
    // counts as a top node.
    return dynamic_cast<TppTreeNode*>(GetParent());
}

void TppTreeNode::SetParentNode(TppTreeNode* aValue)
{
    SetParent(aValue);
}

TppTreeNode* TppTreeNode::GetChildNodes(int32_t aIndex) const
{
    // An index out of range answers null instead of failing, which GetFirstChild and GetLastChild
    // rely on for a node without children.
    return aIndex >= 0 && aIndex < GetChildCount() ? dynamic_cast<TppTreeNode*>(GetChildForIndex(aIndex)) : nullptr;
}

TppTreeNode* TppTreeNode::GetFirstChild() const
{
    return GetChildNodes(0);
}

TppTreeNode* TppTreeNode::GetLastChild() const
{
    // Without children the index is -1, which GetChildNodes answers with null.
    return GetChildNodes(GetChildCount() - 1);
}

// The last node of the subtree in document order, found by following last children down; null for
// a leaf, not the leaf itself.
TppTreeNode* TppTreeNode::GetLastChildDescendent() const
{
    TppTreeNode* node = GetLastChild();
    while (node && node->GetLastChild())
        node = node->GetLastChild();
    return node;
}

TppTreeNode* TppTreeNode::SiblingAt(int32_t aOffset) const
{
    // The plain parent is used, not GetParentNode, so top nodes under a parent of another kind
    // still find their siblings. Without a parent there are none.
    TppRelative* parent = GetParent();
    if (!parent)
        return nullptr;
    const int32_t index = parent->IndexOfChild(this) + aOffset;
    return index >= 0 && index < parent->GetChildCount() ? dynamic_cast<TppTreeNode*>(parent->GetChildForIndex(index))
                                                         : nullptr;
}

TppTreeNode* TppTreeNode::GetNextSibling() const
{
    return SiblingAt(1);
}

TppTreeNode* TppTreeNode::GetPreviousSibling() const
{
    return SiblingAt(-1);
}

// Document order: a node, then its children, then what follows it. Without a child, the nearest
// sibling after this node or after one of its ancestors is next. In a root holding A with a1 and
// a2, then B, the node after a2 is B, and after B comes null if the root has no sibling.
TppTreeNode* TppTreeNode::GetNext() const
{
    if (TppTreeNode* child = GetFirstChild())
        return child;
    for (const TppTreeNode* node = this; node; node = node->GetParentNode())
        if (TppTreeNode* sibling = node->GetNextSibling())
            return sibling;
    return nullptr;
}

// The reverse of GetNext: the deepest last node below the previous sibling, or that sibling if it
// is a leaf, else the parent. With A holding a1 and a2 before B, the node before B is a2 and the
// node before a1 is A.
TppTreeNode* TppTreeNode::GetPrevious() const
{
    if (TppTreeNode* sibling = GetPreviousSibling()) {
        TppTreeNode* last = sibling->GetLastChildDescendent();
        return last ? last : sibling;
    }
    return GetParentNode();
}

// Counts the nodes below this one at any depth, without the node itself: a root holding A with a1
// and a2, then B, answers 4. A child that is not a tree node is passed over with all below it.
int32_t TppTreeNode::GetAbsoluteChildNodeCount() const
{
    int32_t count = 0;
    for (int32_t i = 0; i < GetChildCount(); ++i)
        if (TppTreeNode* child = GetChildNodes(i))
            count += 1 + child->GetAbsoluteChildNodeCount();
    return count;
}

int32_t TppTreeNode::GetLevel() const
{
    int32_t level = 0;
    // A top node has level 0, its children 1.
    for (TppTreeNode* node = GetParentNode(); node; node = node->GetParentNode())
        ++level;
    return level;
}

int32_t TppTreeNode::GetAbsoluteIndex() const
{
    const TppTreeNode* top = this;
    while (top->GetParentNode())
        top = top->GetParentNode();
    // Top nodes can have siblings under a parent that is no tree node, so counting starts at the
    // first of them. With T1 holding x, followed by T2, the index of T2 is 2. The walk visits the
    // nodes before this one, so the cost grows with the index.
    while (TppTreeNode* previous = top->GetPreviousSibling())
        top = previous;
    int32_t index = 0;
    for (const TppTreeNode* node = top; node && node != this; node = node->GetNext())
        ++index;
    return index;
}

TppTreeNode* TppTreeNode::Add()
{
    // The new node gets the runtime class of this one, so a descendant adds nodes of its own kind.
    auto* node = dynamic_cast<TppTreeNode*>(CreateComponent(ClassType(), this));
    if (node)
        node->SetParent(this);
    return node;
}

TppTreeNode* TppTreeNode::CloneNode(TppTreeNode* aNewParent, bool aRecurse)
{
    // Held by the unique_ptr until it is complete, so an exception while copying does not leak it.
    // With a null aNewParent the caller receives a copy without a parent.
    std::unique_ptr<TppTreeNode> clone(dynamic_cast<TppTreeNode*>(CreateComponent(ClassType(), nullptr)));
    if (!clone)
        return nullptr;
    clone->Assign(this);
    if (aRecurse)
        for (int32_t i = 0; i < GetChildCount(); ++i)
            if (TppTreeNode* child = GetChildNodes(i))
                child->CloneNode(clone.get(), true);
    // Placed last, so that a copy put inside the subtree it copies holds the
    // subtree as it stood, instead of copying itself without end.
    clone->SetParent(aNewParent);
    return clone.release();
}

bool TppTreeNode::IsEqualTo(TppTreeNode* aNode, bool aRecurse)
{
    if (aNode == this)
        return true;
    if (!aNode || !EqualTo(aNode))
        return false;
    if (!aRecurse)
        return true;
    // Both walks stay inside their own subtree.
    const TppTreeNode* end = GetLastChildDescendent();
    const TppTreeNode* otherEnd = aNode->GetLastChildDescendent();
    TppTreeNode* other = aNode->GetFirstChild();
    // After the last descendant GetNext would climb out to a sibling of this node or of an
    // ancestor, so each walk ends at its own last descendant. With A holding a1 and a2 beside B,
    // the walk from A ends at a2.
    for (TppTreeNode* node = GetFirstChild(); node; node = node == end ? nullptr : node->GetNext()) {
        if (!other || !node->EqualTo(other))
            return false;
        other = other == otherEnd ? nullptr : other->GetNext();
    }
    return true;
}

bool TppTreeNode::FreesReadChildren() const
{
    return true;
}

void TppTreeNode::ShowChildrenOf(std::shared_ptr<const TppTreeNode> aSnapshot)
{
    // The shared pointer keeps the listed children alive for as long as this node shows them.
    FShownSnapshot = std::move(aSnapshot);
    for (int32_t i = 0; FShownSnapshot && i < FShownSnapshot->GetChildCount(); ++i)
        inherited::AddChild(FShownSnapshot->GetChildForIndex(i));
}

std::shared_ptr<const TppTreeNode> TppTreeNode::UnlistShownChildren()
{
    // The field is cleared first and the snapshot returned, so a caller can still read the
    // children after they have left the list. With nothing shown it returns null and changes
    // nothing.
    std::shared_ptr<const TppTreeNode> shown = std::exchange(FShownSnapshot, nullptr);
    for (int32_t i = 0; shown && i < shown->GetChildCount(); ++i)
        inherited::RemoveChild(shown->GetChildForIndex(i));
    return shown;
}

// Turns the shared children into deep copies, the step before a first change. It must be called
// only while a snapshot is shown, for the pointer is used unchecked. A pointer to a shown child
// taken earlier still means the snapshot's node, not the copy.
void TppTreeNode::OwnShownChildren()
{
    // Unlisted first: the copies join this node through AddChild.
    const std::shared_ptr<const TppTreeNode> shown = UnlistShownChildren();
    for (int32_t i = 0; i < shown->GetChildCount(); ++i)
        if (auto* child = dynamic_cast<TppTreeNode*>(shown->GetChildForIndex(i)))
            child->CloneNode(this, true);
}

void TppTreeNode::AddChild(TppRelative* aChild)
{
    if (FShownSnapshot)
        OwnShownChildren();
    inherited::AddChild(aChild);
}

void TppTreeNode::InsertChild(int32_t aPosition, TppRelative* aChild)
{
    // The copies join in the snapshot's order, so aPosition still means the same place afterwards.
    if (FShownSnapshot)
        OwnShownChildren();
    inherited::InsertChild(aPosition, aChild);
}

void TppTreeNode::GetChildren(const TppGetChildProc& aProc, TComponent* aRoot)
{
    // Only borrowed children are held back, and only while a TppOutlineSnapshotLeftOut lives on
    // this thread; a node with children of its own lists them as usual.
    if (!FShownSnapshot || !TppOutlineSnapshotLeftOut::Active())
        inherited::GetChildren(aProc, aRoot);
}

namespace {
// One flag per thread, so leaving snapshots out on one thread does not change what another one
// lists.
thread_local bool ppOutlineSnapshotLeftOutOnThread = false;
} // namespace

TppOutlineSnapshotLeftOut::TppOutlineSnapshotLeftOut()
    : FOuter(std::exchange(ppOutlineSnapshotLeftOutOnThread, true))
{
}

TppOutlineSnapshotLeftOut::~TppOutlineSnapshotLeftOut()
{
    // Restoring the outer value lets scopes nest: the inner one puts back true and the outer one
    // false. They must end in the reverse order of their start, as local objects do.
    ppOutlineSnapshotLeftOutOnThread = FOuter;
}

bool TppOutlineSnapshotLeftOut::Active()
{
    return ppOutlineSnapshotLeftOutOnThread;
}

// ---------------------------------------------------------------------------
// TppOutlineNode

VELMIRA_CLASS_INFO(TppOutlineNode, table)
{
    using N = TppOutlineNode;
    table.Property("Caption", &N::GetCaption, &N::SetCaption);
    table.Property("Expanded", &N::GetExpanded, &N::SetExpanded).Default(true);
    table.Property("NodeType", &N::GetNodeType, &N::SetNodeType).Default(ntOther);
    table.Property("PageReference", &N::GetPageReference, &N::SetPageReference).Default(0);
}

TppOutlineNode::TppOutlineNode(TComponent* aOwner) : TppTreeNode(aOwner) {}

// Copies the node's own values only: children, parent and creator stay as they are. ShowSnapshot
// and CloneNode rely on this and attach the children themselves.
void TppOutlineNode::Assign(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppOutlineNode*>(aSource);
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    FActive = source->FActive;
    FCaption = source->FCaption;
    FExpanded = source->FExpanded;
    FNodeType = source->FNodeType;
    FPageReference = source->FPageReference;
}

void TppOutlineNode::BeforeDestruction()
{
    // The field is cleared before the call, so the creator hears of the end once, even if its
    // Notify leads back to this node.
    if (TppRelative* creator = std::exchange(FNodeCreator, nullptr))
        creator->Notify(this, ppopRemove);
    inherited::BeforeDestruction();
}

bool TppOutlineNode::HasSubnodesReceivingPage() const
{
    // Looks at direct children only; one counts when it has a node creator.
    for (int32_t i = 0; i < GetChildCount(); ++i)
        if (TppOutlineNode* child = GetChildOutlineNode(i); child && child->FNodeCreator)
            return true;
    return false;
}

TppOutlineNode* TppOutlineNode::GetChildOutlineNode(int32_t aIndex) const
{
    return aIndex >= 0 && aIndex < GetChildCount() ? dynamic_cast<TppOutlineNode*>(GetChildForIndex(aIndex)) : nullptr;
}

// Compares caption, page, type and the children in order, at every depth. The expanded and active
// states do not count, so two outlines that differ only in these are equal.
bool TppOutlineNode::EqualTo(TppTreeNode* aNode)
{
    auto* other = dynamic_cast<TppOutlineNode*>(aNode);
    if (!other || other->FCaption != FCaption || other->FPageReference != FPageReference ||
        other->FNodeType != FNodeType || other->GetChildCount() != GetChildCount())
        return false;
    // Both list the very same child objects, so walking them could find no difference.
    if (GetShownSnapshot() && GetShownSnapshot() == other->GetShownSnapshot())
        return true;
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        TppOutlineNode* child = GetChildOutlineNode(i);
        // A child of the other node that is no outline node arrives here as null, which the first
        // test of the nested call answers with false.
        if (!child || !child->EqualTo(other->GetChildOutlineNode(i)))
            return false;
    }
    return true;
}

// Answers a new root holding only the active part of the outline, or null for a null source or a
// node that is not of type ntRoot.
std::unique_ptr<TppOutlineNode> TppOutlineNode::CloneActiveRootNode(TppOutlineNode* aSource)
{
    if (!aSource || aSource->FNodeType != ntRoot)
        return nullptr;
    // A source that shows a snapshot has its children shared once more rather than copied.
    if (TppOutlineSnapshot shown = aSource->GetSnapshot())
        return ShowSnapshot(shown);
    auto root = std::make_unique<TppOutlineNode>(nullptr);
    root->FNodeType = ntRoot;
    root->FCaption = aSource->FCaption;
    root->FPageReference = aSource->FPageReference;
    std::unordered_set<int32_t> rootPages;
    CopyActiveChildren(aSource, root.get(), rootPages);
    return root;
}

TppOutlineSnapshot TppOutlineNode::SnapshotActiveRootNode(TppOutlineNode* aSource)
{
    // The new root passes into shared, const ownership here, so it can be listed by several roots;
    // a null result stays null.
    return CloneActiveRootNode(aSource);
}

std::unique_ptr<TppOutlineNode> TppOutlineNode::ShowSnapshot(const TppOutlineSnapshot& aSnapshot)
{
    if (!aSnapshot)
        return nullptr;
    auto root = std::make_unique<TppOutlineNode>(nullptr);
    // The cast only satisfies the signature of Assign, which reads an outline node source and does
    // not change it.
    root->Assign(const_cast<TppOutlineNode*>(aSnapshot.get()));
    root->ShowChildrenOf(aSnapshot);
    return root;
}

TppOutlineSnapshot TppOutlineNode::GetSnapshot() const
{
    // The static cast relies on outline nodes receiving their snapshot through ShowSnapshot, which
    // passes an outline node.
    return std::static_pointer_cast<const TppOutlineNode>(GetShownSnapshot());
}

void TppOutlineNode::CopyActiveChildren(TppOutlineNode* aSource, TppOutlineNode* aTarget,
                                        std::unordered_set<int32_t>& aTargetPages)
{
    // The target is new and only gains children here, so the set of its page
    // references answers what a scan of its children would, without making
    // the copy quadratic in the pages below one node.
    for (int32_t i = 0; i < aSource->GetChildCount(); ++i) {
        TppOutlineNode* child = aSource->GetChildOutlineNode(i);
        if (!child)
            continue;
        if (!child->FActive) {
            // An inactive node is dropped but its active descendants move up to the target. They
            // share the target's page set, so an inactive node holding pages 3 and 4 beside an
            // earlier page 3 adds only page 4.
            CopyActiveChildren(child, aTarget, aTargetPages);
            continue;
        }
        // The first page node with a reference wins, and a later one is left out with everything
        // below it. Nodes of other types are neither checked nor entered in the set.
        if (child->FNodeType == ntPage && !aTargetPages.insert(child->FPageReference).second)
            continue;
        auto* copy = new TppOutlineNode(nullptr);
        copy->FCaption = child->FCaption;
        copy->FPageReference = child->FPageReference;
        copy->FNodeType = child->FNodeType;
        copy->FExpanded = child->FExpanded;
        copy->SetParent(aTarget);
        // Repeats are judged per parent, so each copy starts with an empty set and page 5 may
        // stand under two different nodes.
        std::unordered_set<int32_t> copyPages;
        CopyActiveChildren(child, copy, copyPages);
    }
}

// ---------------------------------------------------------------------------
// Adapter

namespace {

const std::vector<TAdapterName<TppTreeNode>>& TreeNodeNames()
{
    using T = TppTreeNode;
    // ParentNode is the only entry with a setter; a value that is no tree node reaches it as null.
    static const std::vector<TAdapterName<T>> names = {
        {"AbsoluteChildNodeCount", daInteger, nullptr, nullptr,
         [](T& t) { return TraValue(t.GetAbsoluteChildNodeCount()); }, {}},
        {"ChildNodeCount", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetChildNodeCount()); }, {}},
        {"Level", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetLevel()); }, {}},
        {"ParentNode", daClass, nullptr, &TppTreeNode::ClassInfo, [](T& t) { return TraValue(t.GetParentNode()); },
         [](T& t, const TraValue& v) { ppSetParentFromScript(&t, dynamic_cast<TppTreeNode*>(v.AsObject())); }},
    };
    return names;
}

// A method of the node: its parameters before the node it answers, which
// is its result.
struct TTreeNodeParam {
    const char* Name;
    TraDataType DataType;
};
struct TTreeNodeMethod {
    const char* Name;
    // Without the result, which GetParams appends. The entries read aArgs by position, so the
    // order here must match the indexes used in Call.
    std::vector<TTreeNodeParam> Params;
    TppTreeNode* (*Call)(TppTreeNode& aNode, const std::vector<TraValue>& aArgs);
};

// The single source for listing, describing and calling the script methods: a new row reaches
// GetPropList, GetPropRec, GetParams and CallMethod together.
const std::vector<TTreeNodeMethod>& TreeNodeMethods()
{
    using T = TppTreeNode;
    using A = const std::vector<TraValue>&;
    static const std::vector<TTreeNodeMethod> methods = {
        {"Add", {}, [](T& t, A) { return t.Add(); }},
        {"ChildNodes", {{"Index", daInteger}},
         [](T& t, A a) { return t.GetChildNodes(static_cast<int32_t>(a[0].AsOrdinal())); }},
        {"CloneNode", {{"aNewParent", daClass}, {"aRecurse", daBoolean}},
         [](T& t, A a) { return t.CloneNode(dynamic_cast<TppTreeNode*>(a[0].AsObject()), AsBool(a[1])); }},
        {"GetFirstChild", {}, [](T& t, A) { return t.GetFirstChild(); }},
        {"GetLastChild", {}, [](T& t, A) { return t.GetLastChild(); }},
        {"GetLastChildDescendent", {}, [](T& t, A) { return t.GetLastChildDescendent(); }},
        {"GetNext", {}, [](T& t, A) { return t.GetNext(); }},
        {"GetNextSibling", {}, [](T& t, A) { return t.GetNextSibling(); }},
        {"GetPrevious", {}, [](T& t, A) { return t.GetPrevious(); }},
        {"GetPreviousSibling", {}, [](T& t, A) { return t.GetPreviousSibling(); }},
    };
    return methods;
}

const TTreeNodeMethod* FindTreeNodeMethod(const QString& aName)
{
    for (const TTreeNodeMethod& method : TreeNodeMethods())
        if (ppSameText(aName, QLatin1String(method.Name)))
            return &method;
    return nullptr;
}

} // namespace

VELMIRA_CLASS_INFO(TraTppTreeNodeRTTI, table) {}

TraTppTreeNodeRTTI::TraTppTreeNodeRTTI() : TraNamedRTTI(TreeNodeNames()) {}

void TraTppTreeNodeRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    for (const auto& name : TreeNodeNames())
        aPropList.AddProp(QLatin1String(name.Name));
    for (const TTreeNodeMethod& method : TreeNodeMethods())
        aPropList.AddMethod(QLatin1String(method.Name));
}

TClass TraTppTreeNodeRTTI::RefClass() const
{
    return TppTreeNode::ClassInfo();
}

bool TraTppTreeNodeRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    // Methods are looked up before the named properties, so a method would win over a property of
    // the same name.
    if (const TTreeNodeMethod* method = FindTreeNodeMethod(aPropName)) {
        aPropRec = MethodToRec(QLatin1String(method->Name), true);
        return true;
    }
    return TraNamedRTTI::GetPropRec(aClass, aPropName, aPropRec);
}

std::unique_ptr<TraParamList> TraTppTreeNodeRTTI::GetParams(const QString& aMethodName) const
{
    const TTreeNodeMethod* method = FindTreeNodeMethod(aMethodName);
    if (!method)
        return inherited::GetParams(aMethodName);
    auto params = std::make_unique<TraParamList>();
    for (const TTreeNodeParam& param : method->Params)
        params->AddParam(QLatin1String(param.Name), param.DataType, false, true, QString(),
                         param.DataType == daClass ? TppTreeNode::ClassInfo() : nullptr);
    // The result comes after the parameters, where CallMethod writes it: for CloneNode, aNewParent
    // is 0, aRecurse 1 and Result 2.
    params->AddParam(QStringLiteral("Result"), daClass, false, false, QString(), TppTreeNode::ClassInfo());
    return params;
}

bool TraTppTreeNodeRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                                    TraParamList* aParams) const
{
    auto* node = dynamic_cast<TppTreeNode*>(aObject);
    const TTreeNodeMethod* method = FindTreeNodeMethod(aMethodName);
    // A foreign object or an unknown method name goes to the base class, so inherited methods
    // still work.
    if (!node || !method)
        return inherited::CallMethod(aObject, aMethodName, aGet, aParams);
    if (!aParams)
        return true;
    std::vector<TraValue> args(method->Params.size());
    // The arguments are fetched in table order, so args has exactly the entries that the row's
    // Call indexes.
    for (size_t i = 0; i < args.size(); ++i)
        aParams->GetParamValue(static_cast<int32_t>(i), &args[i]);
    aParams->SetParamValue(static_cast<int32_t>(args.size()), TraValue(method->Call(*node, args)));
    return true;
}

void ppRegisterOutlineNodeClasses()
{
    // A static local is initialised once, even with several threads calling, so repeated calls
    // register nothing twice.
    static const bool registered = [] {
        RegisterRTTIClass(RTTIClass<TraTppTreeNodeRTTI>());
        RegisterClasses({TppTreeNode::ClassInfo(), TppOutlineNode::ClassInfo()});
        return true;
    }();
    (void)registered;
}
