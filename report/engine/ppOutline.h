#pragma once
// The outline a report builds while it generates its pages: a node for the
// report, one for each section subreport, one for each group instance
// (captioned with its break value) and, when wanted, one per page under the
// nodes that were open on it. Each page carries the tree as it stood at
// that page: pages generated while the tree stays as it was share one
// snapshot of it. A tree of node creators mirrors the report's outline
// participants (report, subreports, groups) and listens to their
// generation events; the outline drives them at every page end.

#include "report/foundation/ppOutlineNode.h"
#include "report/foundation/ppRelatv.h"

#include <functional>
#include <memory>
#include <vector>

class TppCustomReport;
class TppGroup;
class TppOutline;
class TppOutlineReportSettings;

// Sender is the participant (report, subreport or group) the node is for;
// clearing aAccept hides the node (its children show under its parent).
using TppOutlineNodeCreateEvent = std::function<void(TObject* Sender, TppOutlineNode* aNode, bool& aAccept)>;

class TppOutlineNodeCreator : public TppRelative {
    VELMIRA_CLASS(TppOutlineNodeCreator, TppRelative)

public:
    TppOutlineNodeCreator(TppOutline* aOutline, TppCommunicator* aComponent, TppCustomReport* aMainReport);
    // The nodes still waiting for a page node forget this creator.
    void BeforeDestruction() override;

    // Starts listening to the participant's generation events.
    virtual void Initialize() = 0;
    // Hangs the page's page nodes and readies the open node for the next page.
    virtual void ProcessPageEnd() = 0;
    // The node went: the creator forgets it.
    virtual void NodeDestroyed(TppOutlineNode* aNode);

    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;

    TppOutlineNode* GetCurrentNode() const { return FCurrentNode; }
    TppCommunicator* GetNodeCreatorComponent() const { return FNodeCreatorComponent; }
    TppCustomReport* GetMainReport() const { return FMainReport; }
    TppOutline* GetOutline() const { return FOutline; }

protected:
    // A new open node below the nearest open node of the creators above,
    // active as the participant's settings and the node-create event say,
    // registered for page nodes; it becomes the current node.
    TppOutlineNode* CreateNode(const QString& aCaption, TppOutlineNodeType aNodeType, int32_t aPageReference);
    // The node will get a page node at the page end (when pages get nodes).
    void RegisterForPageNodes(TppOutlineNode* aNode);
    // One page node under each registered node none of whose children still
    // waits for one; the list is emptied.
    void CreatePageNodes();
    void SetCurrentNode(TppOutlineNode* aNode);
    // Points a field at a node, linked so that the node's end clears it; a
    // node no field holds any more is let go.
    void HoldNode(TppOutlineNode*& aField, TppOutlineNode* aNode);
    virtual bool HoldsNode(const TppOutlineNode* aNode) const { return aNode == FCurrentNode; }
    void Listen(TppCommunicator* aSender);
    // The main report's outline settings.
    TppOutlineReportSettings* MainSettings() const;
    int32_t MainAbsolutePageNo() const;
    bool HasOpenNode() const { return FCurrentNode && FCurrentNode->GetOpen(); }

private:
    TppOutlineNode* ParentNode() const;

    TppOutlineNode* FCurrentNode = nullptr;
    TppCustomReport* FMainReport;
    TppCommunicator* FNodeCreatorComponent;
    std::vector<TppOutlineNode*> FNodesReceivingPageNodes;
    TppOutline* FOutline;
};

// For the main report and subreports: the main report and section
// subreports get a node when their report starts generating; a child or
// fixed subreport makes none, its groups' nodes hang under the node above.
class TppOutlineReportNodeCreator : public TppOutlineNodeCreator {
    VELMIRA_CLASS(TppOutlineReportNodeCreator, TppOutlineNodeCreator)

public:
    using TppOutlineNodeCreator::TppOutlineNodeCreator;

    void Initialize() override;
    void ProcessPageEnd() override;
    void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams) override;

    // The report whose generation the node follows: the main report, or
    // the subreport's child report.
    TppCustomReport* GetReport() const;

private:
    bool ReportDone() const;
};

// For groups: a node per group instance, made when the header starts (the
// detail band when the header does not show), closed after the footer.
class TppOutlineGroupNodeCreator : public TppOutlineNodeCreator {
    VELMIRA_CLASS(TppOutlineGroupNodeCreator, TppOutlineNodeCreator)

public:
    using TppOutlineNodeCreator::TppOutlineNodeCreator;

    void Initialize() override;
    void ProcessPageEnd() override;
    void NodeDestroyed(TppOutlineNode* aNode) override;
    void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams) override;

    // A kept-together group moved to the next page makes its node there:
    // the node made on this page goes, the previous one is current again.
    void KeepTogetherRewind();
    TppGroup* GetGroup() const;

protected:
    bool HoldsNode(const TppOutlineNode* aNode) const override;

private:
    bool CreatorBelowKeptTogether() const;

    TppOutlineNode* FFirstNodeOnPage = nullptr;
    bool FIsHeaderVisible = false;
    TppOutlineNode* FPreviousNode = nullptr;
};

class TppOutline : public TppCommunicator {
    VELMIRA_CLASS(TppOutline, TppCommunicator)

public:
    explicit TppOutline(TComponent* aOwner);
    ~TppOutline() override;

    // Starts a run: a fresh root and creator tree, or no outline when the
    // report's outline is not enabled. EOutlineError without a report.
    void Initialize();
    // A page's outline command with the shown nodes, put on the report's
    // engine page; a new snapshot only when the tree changed since the last.
    virtual void GenerateDrawCommand();
    // The creators tell each change they make to the tree.
    void TreeChanged() { ++FTreeRevision; }
    virtual void DoOnOutlineNodeCreate(TObject* aParticipant, TppOutlineNode* aNode, bool& aAccept);

    void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams) override;
    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;

    TppCustomReport* GetReport() const { return FReport; }
    void SetReport(TppCustomReport* aValue);
    TppOutlineNode* GetRootNode() const { return FRootNode.get(); }
    TppOutlineNodeCreator* GetReportNodeCreator() const { return FReportNodeCreator.get(); }
    // Pages generated again (from the cache, in a second pass) leave the
    // tree as it is.
    bool GetLocked() const;
    // Once the report has generated its last band (or runs its second pass).
    bool GetComplete();
    int32_t GetHighPageNo() const { return FHighPageNo; }

    TppOutlineNodeCreateEvent OnOutlineNodeCreate;

private:
    void Clear();
    void ListenToPages(bool aListen);
    void ProcessPageEnd();
    // EOutlineError when the participant takes no part in the outline.
    void CreateNodeCreator(TppCommunicator* aParticipant, TppOutlineNodeCreator* aParent);
    bool HoldsCollapsedDrillDown(TppCustomReport* aReport) const;

    bool FComplete = false;
    int32_t FHighPageNo = 0;
    TppCustomReport* FReport = nullptr;
    std::unique_ptr<TppOutlineNodeCreator> FReportNodeCreator;
    std::unique_ptr<TppOutlineNode> FRootNode;
    // The last page's snapshot and the tree revision it was made at.
    TppOutlineSnapshot FSnapshot;
    int64_t FTreeRevision = 0;
    int64_t FSnapshotRevision = -1;
};
