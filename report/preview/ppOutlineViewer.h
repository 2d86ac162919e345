#pragma once
// The report's outline beside the preview's pages: a tree of the report,
// group and page nodes the generation builds page by page. Clicking a node
// shows its page. While the outline is incomplete the tree ends with an
// empty node and a "more" node that asks the viewer for the next page, so
// the report generates further.

#include "platform/ui/ComCtrls.h"
#include "report/foundation/ppComm.h"

#include <memory>

class TppOutlineDrawCommand;
class TppOutlineNode;
class TppPage;
class TppPopupMenuBase;
class TppViewer;

class TppOutlineViewer : public TTreeView {
    VELMIRA_CLASS(TppOutlineViewer, TTreeView)

public:
    explicit TppOutlineViewer(TComponent* aOwner);
    ~TppOutlineViewer() override;

    // Brings the tree up to the outline the page carries.
    void UpdateOutline(TppPage* aPage);
    // The first node of the page becomes the top row, unless a node is
    // selected (the user's place is kept).
    void ScrollToPage(int32_t aPageNumber);
    void Reset();
    void OutlineFullExpand();
    // A single report node stays open with its groups folded.
    void OutlineFullCollapse();
    void EnablePopupMenu();
    void LanguageChanged(TppOutlineDrawCommand* aOutlineDrawCommand);

    bool GetOutlineVisible() const { return GetVisible(); }
    void SetOutlineVisible(bool aValue);
    TppCommunicator* GetWalkieTalkie() const { return FWalkieTalkie.get(); }
    TObject* GetPreview() const { return FPreview; }
    void SetPreview(TObject* aValue) { FPreview = aValue; }
    TppViewer* GetViewer() const { return FViewer; }
    void SetViewer(TppViewer* aValue);
    bool GetComplete() const { return FComplete; }
    int32_t GetNodeCount() const { return FNodeCount; }
    TppPopupMenuBase* GetOutlinePopupMenu() const { return FOutlinePopupMenu; }

    // The page a tree node leads to; 0 for the marker nodes.
    static int32_t PageOf(const TTreeNode* aNode);

protected:
    void Dispatch(TMessage& message) override;
    void Notification(TComponent* aComponent, TOperation aOperation) override;

private:
    void BuildTree(TppOutlineDrawCommand* aCommand);
    void AddNodes(TppOutlineNode* aNode, TTreeNode* aParent);
    void SetHintsAndTracking(bool aValue);
    void UpdatePopupItems();
    void NodeMouseDown(TMouseButton aButton, int32_t X, int32_t Y);
    void NodeChange(TTreeNode* aNode);
    void ShowPage(int32_t aPageNo);
    void SendVisibilityChange();

    std::unique_ptr<TppCommunicator> FWalkieTalkie;
    bool FComplete = false;
    int32_t FNodeCount = 0;
    TppPopupMenuBase* FOutlinePopupMenu = nullptr;
    TObject* FPreview = nullptr;
    TppViewer* FViewer = nullptr;
    int32_t FUpdatingStateCount = 0;
};
