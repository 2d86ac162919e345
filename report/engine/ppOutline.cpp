/*
 * Builds the outline tree of a report while its pages are generated. Initialize makes a tree of
 * node creators that follows the reports, subreports and groups, and these creators listen to
 * report and band events and add a node when their part starts printing. A new node hangs under
 * the current node of the nearest creator above that has one. At the end of a page of the main
 * report, the outline first takes back the nodes of groups that move to the next page, then lets
 * the creators add page nodes. The highest page handled this way locks the outline, so a page
 * generated again adds nothing. The finished tree reaches a page as a snapshot inside a draw
 * command.
 */
#include "report/engine/ppOutline.h"

#include "report/engine/ppSubRpt.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppResourceManager.h"
#include "report/model/ppBands.h"
#include "report/model/ppClass.h"
#include "report/model/ppOutlineSettings.h"

#include <algorithm>
#include <utility>

namespace {

// Depth first, a creator before the creators below it.
void ForEachCreator(TppOutlineNodeCreator* aCreator, const std::function<void(TppOutlineNodeCreator*)>& aVisit)
{
    // A child that is no creator arrives here as null from the cast below and ends that branch.
    if (!aCreator)
        return;
    // The children are read after the visit, so aVisit must not destroy the creator it is given.
    aVisit(aCreator);
    for (int32_t i = 0; i < aCreator->GetChildCount(); ++i)
        ForEachCreator(dynamic_cast<TppOutlineNodeCreator*>(aCreator->GetChildForIndex(i)), aVisit);
}

// The ids are narrowed to one byte, so they must lie within 0 to 255.
TppEvents EventSet(std::initializer_list<int32_t> aEventIDs)
{
    TppEvents events;
    for (const int32_t id : aEventIDs)
        events.Include(static_cast<uint8_t>(id));
    return events;
}

} // namespace

// ---------------------------------------------------------------------------
// TppOutlineNodeCreator

VELMIRA_CLASS_INFO(TppOutlineNodeCreator, table) {}

TppOutlineNodeCreator::TppOutlineNodeCreator(TppOutline* aOutline, TppCommunicator* aComponent,
                                             TppCustomReport* aMainReport)
    : TppRelative(nullptr), FMainReport(aMainReport), FNodeCreatorComponent(aComponent), FOutline(aOutline)
{
    // This link brings the ppopRemove on which Notify clears FNodeCreatorComponent; code that uses
    // the component must therefore expect null.
    AddNotify(aComponent);
}

void TppOutlineNodeCreator::BeforeDestruction()
{
    // The nodes can outlive their creator, as they do in TppOutline::Clear, so their way back to
    // it is cut here. The list is emptied before the loop, so a call that comes back to this
    // creator finds nothing left in it.
    for (TppOutlineNode* node : std::exchange(FNodesReceivingPageNodes, {}))
        node->SetNodeCreator(nullptr);
    inherited::BeforeDestruction();
}

void TppOutlineNodeCreator::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    if (aOperation != ppopRemove)
        return;
    if (aCommunicator == FNodeCreatorComponent)
        FNodeCreatorComponent = nullptr;
    if (auto* node = dynamic_cast<TppOutlineNode*>(aCommunicator))
        NodeDestroyed(node);
}

// Drops the pointers to a node that is going away, so that neither the page end nor ParentNode
// meets it again. The group creator extends this for the two further nodes it holds.
void TppOutlineNodeCreator::NodeDestroyed(TppOutlineNode* aNode)
{
    std::erase(FNodesReceivingPageNodes, aNode);
    if (FCurrentNode == aNode)
        FCurrentNode = nullptr;
}

// Changes one of the node fields and keeps the notify links in step. A node can sit in several
// fields at once, so the old node's link goes only when HoldsNode finds it in none of them. The
// field is exchanged first, because otherwise it would still count as a holder of the old node.
// Setting the same node again leaves its link in place.
void TppOutlineNodeCreator::HoldNode(TppOutlineNode*& aField, TppOutlineNode* aNode)
{
    TppOutlineNode* old = std::exchange(aField, aNode);
    AddNotify(aNode);
    if (old && !HoldsNode(old))
        RemoveNotify(old);
}

void TppOutlineNodeCreator::SetCurrentNode(TppOutlineNode* aNode)
{
    HoldNode(FCurrentNode, aNode);
}

void TppOutlineNodeCreator::Listen(TppCommunicator* aSender)
{
    // A group may lack a header, a footer or a detail band; there is then nothing to listen to.
    if (!aSender)
        return;
    aSender->AddEventNotify(this);
    // The link takes this creator off the sender's listeners when either goes.
    AddNotify(aSender);
}

// Null when the main report takes no part in outlines or its settings are of another class. The
// callers treat that as an outline that is switched off.
TppOutlineReportSettings* TppOutlineNodeCreator::MainSettings() const
{
    auto* participant = dynamic_cast<IppOutlineParticipant*>(FMainReport);
    return participant ? dynamic_cast<TppOutlineReportSettings*>(participant->iOutlineSettings()) : nullptr;
}

// Gives 0 without a main report or engine. Report nodes raise that to 1, while group nodes take
// the number as it is.
int32_t TppOutlineNodeCreator::MainAbsolutePageNo() const
{
    return FMainReport && FMainReport->GetEngine() ? FMainReport->GetEngine()->GetAbsolutePageNo() : 0;
}

// Starts above this creator, so successive nodes of one creator become siblings. Creators without
// a current node are passed over: a group in a child subreport, which gets no node itself, hangs
// under the next creator above that has one, or else under the root.
TppOutlineNode* TppOutlineNodeCreator::ParentNode() const
{
    for (auto* creator = dynamic_cast<TppOutlineNodeCreator*>(GetParent()); creator;
         creator = dynamic_cast<TppOutlineNodeCreator*>(creator->GetParent()))
        if (creator->FCurrentNode)
            return creator->FCurrentNode;
    return FOutline->GetRootNode();
}

// Puts a new open node into the tree and makes it this creator's current node, which replaces the
// one before. A node that the settings or the event refuse stays in the tree as inactive, so the
// nodes made below it still find their parent.
TppOutlineNode* TppOutlineNodeCreator::CreateNode(const QString& aCaption, TppOutlineNodeType aNodeType,
                                                  int32_t aPageReference)
{
    auto* node = new TppOutlineNode(nullptr);
    node->SetCaption(aCaption);
    node->SetNodeType(aNodeType);
    node->SetOpen(true);
    node->SetPageReference(aPageReference);
    node->SetParent(ParentNode());
    auto* participant = dynamic_cast<IppOutlineParticipant*>(FNodeCreatorComponent);
    bool active = participant && participant->iOutlineSettings() && participant->iOutlineSettings()->GetCreateNode();
    // The event is raised only when the component's own settings ask for a node. The node already
    // has its parent by then, and the handler can still turn it inactive.
    if (active)
        FOutline->DoOnOutlineNodeCreate(FNodeCreatorComponent, node, active);
    node->SetActive(active);
    SetCurrentNode(node);
    RegisterForPageNodes(node);
    FOutline->TreeChanged();
    return node;
}

// Notes that a node is to get a page node at the next page end. CreatePageNodes empties the list,
// so a node that stays open over several pages has to be registered again after each of them.
void TppOutlineNodeCreator::RegisterForPageNodes(TppOutlineNode* aNode)
{
    TppOutlineReportSettings* settings = MainSettings();
    if (!settings || !settings->GetCreatePageNodes())
        return;
    // A node listed twice would get two page nodes for the same page.
    if (std::find(FNodesReceivingPageNodes.begin(), FNodesReceivingPageNodes.end(), aNode) ==
        FNodesReceivingPageNodes.end())
        FNodesReceivingPageNodes.push_back(aNode);
    aNode->SetNodeCreator(this);
}

// Adds a page node under the nodes registered since the last page end and then releases them. They
// are released even when page nodes are not wanted, so none is carried over to a later page.
void TppOutlineNodeCreator::CreatePageNodes()
{
    TppOutlineReportSettings* settings = MainSettings();
    const bool wanted = settings && settings->GetEnabled() && settings->GetCreatePageNodes();
    const int32_t pageNo = MainAbsolutePageNo();
    // The event may do anything; the list is taken first.
    const std::vector<TppOutlineNode*> nodes = std::exchange(FNodesReceivingPageNodes, {});
    for (TppOutlineNode* node : nodes) {
        // A node whose subnodes receive the page gets no page node of its own. The outline visits
        // a creator before the ones below it, so this question is asked while the lower creators
        // still have their nodes registered.
        if (!wanted || node->HasSubnodesReceivingPage())
            continue;
        auto* page = new TppOutlineNode(nullptr);
        page->SetCaption(ppLoadStr(18) + QLatin1Char(' ') + QString::number(pageNo));
        page->SetNodeType(ntPage);
        page->SetPageReference(pageNo);
        page->SetParent(node);
        bool accept = true;
        FOutline->DoOnOutlineNodeCreate(FNodeCreatorComponent, page, accept);
        // Unlike a node refused in CreateNode, a refused page node is removed altogether.
        if (accept)
            FOutline->TreeChanged();
        else
            delete page;
    }
    // Done only after the loop above, so that the nodes of this list keep their creator while
    // HasSubnodesReceivingPage is asked.
    for (TppOutlineNode* node : nodes)
        node->SetNodeCreator(nullptr);
}

// ---------------------------------------------------------------------------
// TppOutlineReportNodeCreator

VELMIRA_CLASS_INFO(TppOutlineReportNodeCreator, table) {}

// For a subreport this is the report inside it, since that is the one that raises the events and
// has the engine ReportDone asks.
TppCustomReport* TppOutlineReportNodeCreator::GetReport() const
{
    if (auto* subReport = dynamic_cast<TppSubReport*>(GetNodeCreatorComponent()))
        return subReport->GetReport();
    return dynamic_cast<TppCustomReport*>(GetNodeCreatorComponent());
}

void TppOutlineReportNodeCreator::Initialize()
{
    SetEventNotifies(EventSet({ppevBeforeGenerate}));
    Listen(GetReport());
}

bool TppOutlineReportNodeCreator::ReportDone() const
{
    TppCustomReport* report = GetReport();
    return report && report->GetEngine() && report->GetEngine()->GetLastBandGenerated();
}

void TppOutlineReportNodeCreator::EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams)
{
    inherited::EventNotify(aCommunicator, aEventID, aParams);
    if (aEventID != ppevBeforeGenerate || !aCommunicator || aCommunicator != GetReport() || GetOutline()->GetLocked())
        return;
    if (!GetNodeCreatorComponent())
        throw EOutlineError(QStringLiteral("TppOutlineReportNodeCreator.EventNotify: NodeCreatorComponent is nil"));
    // Child and fixed subreports print inside the parent's pages: their
    // groups' nodes hang under the node above.
    auto* subReport = dynamic_cast<TppSubReport*>(GetNodeCreatorComponent());
    if (subReport && subReport->GetPrintBehavior() != pbSection)
        return;
    TppOutlineReportSettings* settings = MainSettings();
    // The event may come again while the node is still open; the running node then goes on and no
    // second one is made.
    if (!settings || !settings->GetEnabled() || HasOpenNode())
        return;
    const QString caption = GetReport()->GetCaption();
    // The node is named by the part before the first colon: "Orders: Main" gives "Orders". A
    // caption without a colon, or one that starts with it, gives an empty name and takes the
    // resource string instead.
    const int32_t colon = caption.indexOf(QLatin1Char(':'));
    QString name = colon < 0 ? QString() : caption.left(colon);
    if (name.isEmpty())
        name = ppLoadStr(1040);
    // A page number of 0, as MainAbsolutePageNo gives without an engine, becomes 1.
    CreateNode(name, subReport ? ntSubReport : ntReport, std::max(1, MainAbsolutePageNo()));
}

// The order matters. A report that is done is closed first but still gets its node for this page,
// because it is registered already. Only a node that is still open is then registered for the next
// page.
void TppOutlineReportNodeCreator::ProcessPageEnd()
{
    if (HasOpenNode() && ReportDone())
        GetCurrentNode()->SetOpen(false);
    CreatePageNodes();
    if (HasOpenNode())
        RegisterForPageNodes(GetCurrentNode());
}

// ---------------------------------------------------------------------------
// TppOutlineGroupNodeCreator

VELMIRA_CLASS_INFO(TppOutlineGroupNodeCreator, table) {}

TppGroup* TppOutlineGroupNodeCreator::GetGroup() const
{
    return dynamic_cast<TppGroup*>(GetNodeCreatorComponent());
}

// The detail band is listened to as well, because it has to start the node when the header does
// not show.
void TppOutlineGroupNodeCreator::Initialize()
{
    TppGroup* group = GetGroup();
    if (!group)
        return;
    SetEventNotifies(EventSet({ppevBandAfterGenerate, ppevBandBeforeGenerate}));
    Listen(group->GetHeaderBand());
    Listen(group->GetFooterBand());
    if (group->GetReport())
        Listen(group->GetReport()->GetBand(btDetail));
}

void TppOutlineGroupNodeCreator::NodeDestroyed(TppOutlineNode* aNode)
{
    inherited::NodeDestroyed(aNode);
    if (FFirstNodeOnPage == aNode)
        FFirstNodeOnPage = nullptr;
    if (FPreviousNode == aNode)
        FPreviousNode = nullptr;
}

void TppOutlineGroupNodeCreator::EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams)
{
    inherited::EventNotify(aCommunicator, aEventID, aParams);
    TppGroup* group = GetGroup();
    if (!group || !aCommunicator || GetOutline()->GetLocked())
        return;
    TppBand* header = group->GetHeaderBand();
    if (aEventID == ppevBandAfterGenerate) {
        auto* footer = dynamic_cast<TppCustomBand*>(group->GetFooterBand());
        // A footer that overflows goes on printing on the next page, so the group's node stays
        // open until the footer has printed to its end.
        if (aCommunicator == footer && HasOpenNode() && !footer->GetOverFlow())
            GetCurrentNode()->SetOpen(false);
        return;
    }
    if (aEventID != ppevBandBeforeGenerate)
        return;
    // The node comes with the header; a header that does not show leaves it
    // to the first detail band.
    if (aCommunicator == header) {
        // Kept for the detail bands that follow: they make the node only when this is false. A
        // header of height 0 counts as not visible, even if its Visible is set.
        FIsHeaderVisible = header->GetmmHeight() > 0 && header->GetVisible();
        if (!FIsHeaderVisible)
            return;
    } else if (FIsHeaderVisible || !group->GetReport() || aCommunicator != group->GetReport()->GetBand(btDetail)) {
        return;
    }
    TppOutlineReportSettings* settings = MainSettings();
    // An open node means the group is only going on, as with a header repeated on a further page
    // or the second detail band under a hidden header.
    if (!settings || !settings->GetEnabled() || HasOpenNode())
        return;
    // Read before CreateNode replaces the current node. KeepTogetherRewind returns to it if the
    // new node is taken back.
    TppOutlineNode* previous = GetCurrentNode();
    TppOutlineNode* node = CreateNode(group->GetBreakValue(), ntGroup, MainAbsolutePageNo());
    HoldNode(FPreviousNode, previous);
    if (!FFirstNodeOnPage)
        HoldNode(FFirstNodeOnPage, node);
}

// HoldNode relies on this to keep the link of a node that has left one field but still sits in
// another, so a further node field has to be added here too.
bool TppOutlineGroupNodeCreator::HoldsNode(const TppOutlineNode* aNode) const
{
    return inherited::HoldsNode(aNode) || aNode == FPreviousNode || aNode == FFirstNodeOnPage;
}

// Looks through the creators at any depth below this one, leaving itself out. It asks for
// GetKeptTogether, not for the GetKeepTogether setting that KeepTogetherRewind reads from its own
// group.
bool TppOutlineGroupNodeCreator::CreatorBelowKeptTogether() const
{
    bool kept = false;
    for (int32_t i = 0; i < GetChildCount(); ++i)
        ForEachCreator(dynamic_cast<TppOutlineNodeCreator*>(GetChildForIndex(i)), [&kept](TppOutlineNodeCreator* c) {
            auto* groupCreator = dynamic_cast<TppOutlineGroupNodeCreator*>(c);
            if (groupCreator && groupCreator->GetGroup() && groupCreator->GetGroup()->GetKeptTogether())
                kept = true;
        });
    return kept;
}

// Takes back the node of a keep-together group that is still open at the page end, since the group
// starts again on the next page. If group A is finished and B is open at the end of page 1, B's
// node is deleted, A's becomes current again, and B's header makes a new node on page 2. A group
// whose node is the first on the page is left alone, as it did not start below another one there.
void TppOutlineGroupNodeCreator::KeepTogetherRewind()
{
    TppOutlineNode* node = GetCurrentNode();
    TppGroup* group = GetGroup();
    if (!node || !node->GetOpen() || node == FFirstNodeOnPage || !group || !group->GetKeepTogether() ||
        CreatorBelowKeptTogether())
        return;
    TppOutlineNode* previous = FPreviousNode;
    // The delete comes back through NodeDestroyed, which also takes the node off the list for page
    // nodes, so the page end that follows does not touch it.
    delete node;
    GetOutline()->TreeChanged();
    SetCurrentNode(previous);
}

// A group that is still open counts as the first on the next page. KeepTogetherRewind then leaves
// its node alone there, so the pages already entered under it are kept.
void TppOutlineGroupNodeCreator::ProcessPageEnd()
{
    CreatePageNodes();
    HoldNode(FFirstNodeOnPage, nullptr);
    if (HasOpenNode()) {
        RegisterForPageNodes(GetCurrentNode());
        HoldNode(FFirstNodeOnPage, GetCurrentNode());
    }
}

// ---------------------------------------------------------------------------
// TppOutline

VELMIRA_CLASS_INFO(TppOutline, table) {}

TppOutline::TppOutline(TComponent* aOwner) : TppCommunicator(aOwner)
{
    SetEventNotifies(EventSet({ppevEndPage}));
}

TppOutline::~TppOutline()
{
    Clear();
}

void TppOutline::Clear()
{
    // The creators go first: the nodes they hold need not tell them.
    FReportNodeCreator.reset();
    FRootNode.reset();
    FSnapshot.reset();
    TreeChanged();
}

// The old report is let go while FReport still points to it, because ListenToPages works on that
// field. Listening to the new report's pages starts only with Initialize.
void TppOutline::SetReport(TppCustomReport* aValue)
{
    if (FReport == aValue)
        return;
    if (FReport) {
        ListenToPages(false);
        RemoveNotify(FReport);
    }
    FReport = aValue;
    AddNotify(aValue);
}

void TppOutline::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    if (aOperation == ppopRemove && aCommunicator == FReport) {
        // The creators hold a plain pointer to the main report that their own Notify does not
        // clear, so they have to go together with it.
        Clear();
        FReport = nullptr;
    }
}

void TppOutline::ListenToPages(bool aListen)
{
    if (!FReport)
        return;
    if (aListen)
        FReport->AddEventNotify(this);
    else
        FReport->RemoveEventNotify(this);
}

// Searches the bands for a drill-down subreport that is not expanded, going down into nested
// subreports. An expanded drill-down does not count itself, but its inner report is still
// searched. A null report gives false.
bool TppOutline::HoldsCollapsedDrillDown(TppCustomReport* aReport) const
{
    for (int32_t b = 0; aReport && b < aReport->GetBandCount(); ++b) {
        TppBand* band = aReport->GetTheBand(b);
        for (int32_t i = 0; i < band->GetObjectCount(); ++i) {
            auto* subReport = dynamic_cast<TppSubReport*>(band->GetObject(i));
            if (!subReport)
                continue;
            if ((subReport->IsDrillDown() && !subReport->GetExpandAll()) ||
                HoldsCollapsedDrillDown(subReport->GetReport()))
                return true;
        }
    }
    return false;
}

// Prepares the outline for a new run and can be called repeatedly. With the outline disabled no
// root node is made, and GenerateDrawCommand then adds nothing to the pages.
void TppOutline::Initialize()
{
    if (!FReport)
        throw EOutlineError(QStringLiteral("TppOutline.Initialize: Report is nil."));
    // With 0 GetLocked is false for all pages, so the new run can build the tree from its first
    // page.
    FHighPageNo = 0;
    FComplete = false;
    Clear();
    // Taken off first, so that a repeated call does not register twice and a run without creators
    // gets no page events.
    ListenToPages(false);
    auto* participant = dynamic_cast<IppOutlineParticipant*>(FReport);
    auto* settings = participant ? dynamic_cast<TppOutlineReportSettings*>(participant->iOutlineSettings()) : nullptr;
    if (!settings || !settings->GetEnabled())
        return;
    FRootNode = std::make_unique<TppOutlineNode>(nullptr);
    FRootNode->SetNodeType(ntRoot);
    FRootNode->SetPageReference(-1);
    // A collapsed drill-down leaves the outline with a single note node. It is complete at once,
    // as no creators are made and no pages are listened to.
    if (HoldsCollapsedDrillDown(FReport)) {
        FComplete = true;
        auto* node = new TppOutlineNode(nullptr);
        node->SetCaption(QStringLiteral("NoOutline: DrillDown not supported"));
        node->SetNodeType(ntNoOutline);
        node->SetOpen(true);
        node->SetPageReference(-1);
        node->SetParent(FRootNode.get());
        return;
    }
    CreateNodeCreator(FReport, nullptr);
    ListenToPages(true);
}

// Makes the creator of one participant and then, by recursion, those of its children. The first
// call, without a parent, takes the participant itself as the main report; the calls below pass
// that report on.
void TppOutline::CreateNodeCreator(TppCommunicator* aParticipant, TppOutlineNodeCreator* aParent)
{
    auto* participant = dynamic_cast<IppOutlineParticipant*>(aParticipant);
    if (!participant)
        throw EOutlineError(QStringLiteral("TppOutline.CreateNodeCreator: The outline participant does not support "
                                           "the IppOutlineParticipant interface."));
    TppCustomReport* mainReport = aParent ? aParent->GetMainReport() : dynamic_cast<TppCustomReport*>(aParticipant);
    std::unique_ptr<TppOutlineNodeCreator> creator;
    if (dynamic_cast<TppGroup*>(aParticipant))
        creator = std::make_unique<TppOutlineGroupNodeCreator>(this, aParticipant, mainReport);
    else
        creator = std::make_unique<TppOutlineReportNodeCreator>(this, aParticipant, mainReport);
    // Kept because creator is empty after either branch below: a child goes to its parent, the
    // topmost one to FReportNodeCreator.
    TppOutlineNodeCreator* made = creator.get();
    if (aParent)
        creator.release()->SetParent(aParent);
    else
        FReportNodeCreator = std::move(creator);
    // Called before the children are made, so an outer group joins the listeners of a shared
    // detail band ahead of the groups below it.
    made->Initialize();
    std::vector<TppCommunicator*> children;
    participant->iOutlineGetChildren(children);
    for (TppCommunicator* child : children)
        CreateNodeCreator(child, made);
}

// True while the engine is on a page whose end has been handled already. With FHighPageNo at 5,
// pages 1 to 5 are locked and page 6 is open. This also covers a second pass, which counts from
// the first page again.
bool TppOutline::GetLocked() const
{
    TppCustomEngine* engine = FReport ? FReport->GetEngine() : nullptr;
    return engine && FHighPageNo > 0 && FHighPageNo >= engine->GetAbsolutePageNo();
}

// Once true it stays true until the next Initialize, even if the engine goes back to an earlier
// page. The second pass counts as complete because the first has already been through the pages.
bool TppOutline::GetComplete()
{
    if (!FComplete && FReport && FReport->GetEngine())
        FComplete = FReport->GetEngine()->GetLastBandGenerated() || FReport->GetSecondPass();
    return FComplete;
}

void TppOutline::EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams)
{
    inherited::EventNotify(aCommunicator, aEventID, aParams);
    if (aEventID == ppevEndPage && aCommunicator && aCommunicator == FReport)
        ProcessPageEnd();
}

void TppOutline::ProcessPageEnd()
{
    if (GetLocked() || !FReportNodeCreator)
        return;
    // The rewind goes through all the creators before any page node is made. Otherwise a group
    // that is about to move could still receive a node for the page it leaves.
    ForEachCreator(FReportNodeCreator.get(), [](TppOutlineNodeCreator* aCreator) {
        if (auto* group = dynamic_cast<TppOutlineGroupNodeCreator*>(aCreator))
            group->KeepTogetherRewind();
    });
    ForEachCreator(FReportNodeCreator.get(), [](TppOutlineNodeCreator* aCreator) { aCreator->ProcessPageEnd(); });
    // From here on GetLocked holds for this page and the ones before it.
    FHighPageNo = FReport->GetEngine() ? FReport->GetEngine()->GetAbsolutePageNo() : 0;
}

void TppOutline::GenerateDrawCommand()
{
    TppCustomEngine* engine = FReport ? FReport->GetEngine() : nullptr;
    if (!engine || !FRootNode)
        return;
    // Pages between which the tree does not change share one snapshot; a new one is taken only
    // when the tree's revision has moved on from the one stored with it.
    if (!FSnapshot || FSnapshotRevision != FTreeRevision) {
        FSnapshot = TppOutlineNode::SnapshotActiveRootNode(FRootNode.get());
        FSnapshotRevision = FTreeRevision;
    }
    auto* command = new TppOutlineDrawCommand(nullptr);
    command->SetRootNode(TppOutlineNode::ShowSnapshot(FSnapshot));
    command->SetCompleted(GetComplete());
    command->SetPage(engine->GetPage());
}

// Without a handler aAccept keeps the value the caller passed. Both callers pass true, so the node
// is then accepted.
void TppOutline::DoOnOutlineNodeCreate(TObject* aParticipant, TppOutlineNode* aNode, bool& aAccept)
{
    if (OnOutlineNodeCreate)
        OnOutlineNodeCreate(aParticipant, aNode, aAccept);
}
