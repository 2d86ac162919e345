#pragma once
// Common controls: a page control with its tab sheets, up-down buttons, a
// tree view, a header and a status bar.

#include "platform/rtl/DateTime.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/StdCtrls.h"

#include <functional>
#include <memory>
#include <vector>

class TPageControl;

// TTabSheet: one page of a page control; its Caption is its tab's text.
class TTabSheet : public TCustomControl {
    VELMIRA_CLASS(TTabSheet, TCustomControl)

public:
    explicit TTabSheet(TComponent* owner);
    ~TTabSheet() override;

    TPageControl* GetPageControl() const { return FPageControl; }
    // Moves the sheet to the end of the page control's pages (null takes it out).
    void SetPageControl(TPageControl* value);
    // The sheet's place among the pages, -1 outside a page control.
    int32_t GetPageIndex() const;
    // Moves the sheet to that place (clamped to the pages).
    void SetPageIndex(int32_t value);
    // The image of the page control's Images shown on the tab; -1 for none.
    int32_t GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int32_t value);
    bool GetTabVisible() const { return FTabVisible; }
    void SetTabVisible(bool value);

protected:
    void Dispatch(TMessage& message) override;
    void Paint() override;

private:
    friend class TPageControl;
    TPageControl* FPageControl = nullptr;
    bool FTabVisible = true;
    int32_t FImageIndex = -1;
};

// TPageControl: tabs along the top and the active sheet below them in a
// raised frame. A click on a tab, Ctrl+Tab (Ctrl+Shift+Tab back) or, with the
// focus on the control, the Left and Right keys change the page: OnChanging
// may refuse, OnChange follows.
class TPageControl : public TCustomControl {
    VELMIRA_CLASS(TPageControl, TCustomControl)

public:
    // 289 x 193, tab stop.
    explicit TPageControl(TComponent* owner);
    ~TPageControl() override;

    int32_t GetPageCount() const { return static_cast<int32_t>(FPages.size()); }
    // EListError outside the pages.
    TTabSheet* GetPage(int32_t index) const;
    TTabSheet* GetActivePage() const { return FActivePage; }
    // Shows the sheet (one of this control's, or null for none) without
    // asking OnChanging.
    void SetActivePage(TTabSheet* value);
    int32_t GetActivePageIndex() const { return FActivePage ? FActivePage->GetPageIndex() : -1; }
    void SetActivePageIndex(int32_t value);
    // The next (or previous) page with a visible tab after current, wrapping.
    TTabSheet* FindNextPage(TTabSheet* current, bool goForward) const;
    // Selects as the user does: asks OnChanging, then fires OnChange.
    void SelectNextPage(bool goForward);
    // The tab's rectangle in client coordinates (empty for a hidden tab).
    TRect TabRect(int32_t index);
    // The page under a client point among the tabs, -1 for none.
    int32_t IndexOfTabAt(int32_t x, int32_t y);
    // The images the tabs show left of their captions (not owned).
    TCustomImageList* GetImages() const { return FImages; }
    void SetImages(TCustomImageList* value);

    std::function<void(TObject*)> OnChange;
    std::function<void(TObject*, bool&)> OnChanging;

protected:
    void AdjustClientRect(TRect& rect) override;
    void Dispatch(TMessage& message) override;
    void Paint() override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
    friend class TTabSheet;
    void InsertPage(TTabSheet* page);
    void RemovePage(TTabSheet* page);
    void ChangeByUser(TTabSheet* page);
    int32_t TabHeight();

    // The room a tab keeps for an image.
    int32_t ImageSpace() const;

    std::vector<TTabSheet*> FPages;
    TTabSheet* FActivePage = nullptr;
    TCustomImageList* FImages = nullptr;
};

VELMIRA_ENUM(TUDBtnType, uint8_t, btNext, btPrev)
// Up-down buttons stacked (up is next) or side by side (right is next).
VELMIRA_ENUM(TUDOrientation, uint8_t, udHorizontal, udVertical)

// TUpDown: a pair of arrow buttons stepping Position by Increment between
// Min and Max (wrapping round with Wrap). Held down, a button repeats. An
// Associate control sits to the left and shows the position as its text.
// OnChanging may refuse a step; OnClick tells which button stepped.
class TUpDown : public TCustomControl {
    VELMIRA_CLASS(TUpDown, TCustomControl)

public:
    // 17 x 25, 0 to 100.
    explicit TUpDown(TComponent* owner);

    int32_t GetMin() const { return FMin; }
    void SetMin(int32_t value);
    int32_t GetMax() const { return FMax; }
    void SetMax(int32_t value);
    int32_t GetPosition() const { return FPosition; }
    // Kept between Min and Max.
    void SetPosition(int32_t value);
    int32_t GetIncrement() const { return FIncrement; }
    void SetIncrement(int32_t value) { FIncrement = value; }
    bool GetWrap() const { return FWrap; }
    void SetWrap(bool value) { FWrap = value; }
    TUDOrientation GetOrientation() const { return FOrientation; }
    void SetOrientation(TUDOrientation value);
    TWinControl* GetAssociate() const { return FAssociate; }
    void SetAssociate(TWinControl* value);
    // One step as a press of the button does.
    void Step(TUDBtnType button);

    std::function<void(TObject*, TUDBtnType)> OnClick;
    std::function<void(TObject*, bool&)> OnChanging;

protected:
    void Dispatch(TMessage& message) override;
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void UpdateAssociate();
    void StopRepeat();

    int32_t FMin = 0;
    int32_t FMax = 100;
    int32_t FPosition = 0;
    int32_t FIncrement = 1;
    bool FWrap = false;
    TUDOrientation FOrientation = udVertical;
    TWinControl* FAssociate = nullptr;
    // The button held down, while the mouse holds it.
    bool FHeld = false;
    TUDBtnType FHeldButton = btNext;
};

// ===========================================================================
// The tree view

class TCustomTreeView;
class TTreeNodes;

// Where a client point lies relative to a tree's rows (GetHitTestInfoAt):
// above, below or beside the client area, in a row's indent, on its button,
// image or text (htOnItem: on the image or the text), right of its text, or
// below the last row.
VELMIRA_ENUM(THitTest, uint8_t, htAbove, htBelow, htNowhere, htOnItem, htOnButton, htOnIcon, htOnIndent, htOnLabel,
             htOnRight, htOnStateIcon, htToLeft, htToRight)
using THitTests = TSet<THitTest, 16>;

// One item of a tree: a text, a pointer of the user's (Data), the images it
// shows (ImageIndex, SelectedIndex while selected) and its children. Its
// parent node owns it (the tree's node list owns the top level).
class TTreeNode : public TPersistent {
    VELMIRA_CLASS(TTreeNode, TPersistent)

public:
    explicit TTreeNode(TTreeNodes* owner);
    ~TTreeNode() override;

    TTreeNodes* GetOwnerNodes() const { return FOwner; }
    TCustomTreeView* GetTreeView() const;
    const QString& GetText() const { return FText; }
    void SetText(const QString& value);
    void* GetData() const { return FData; }
    void SetData(void* value) { FData = value; }
    int32_t GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int32_t value);
    int32_t GetSelectedIndex() const { return FSelectedIndex; }
    void SetSelectedIndex(int32_t value);

    // The parent node, null at the top level.
    TTreeNode* GetParent() const { return FParent; }
    // 0 at the top level.
    int32_t GetLevel() const;
    // The place among its siblings, from 0.
    int32_t GetIndex() const;
    int32_t GetCount() const { return static_cast<int32_t>(FChildren.size()); }
    bool GetHasChildren() const { return !FChildren.empty(); }
    // EListError outside 0 .. Count - 1.
    TTreeNode* GetItem(int32_t index) const;
    TTreeNode* getFirstChild() const;
    TTreeNode* GetLastChild() const;
    TTreeNode* getNextSibling() const;
    TTreeNode* getPrevSibling() const;
    // The next node in the whole tree (children first), null after the last.
    TTreeNode* GetNext() const;
    // Whether the node or another is an ancestor of it.
    bool HasAsParent(const TTreeNode* node) const;

    bool GetExpanded() const { return FExpanded; }
    // Through Expand and Collapse (the events may refuse).
    void SetExpanded(bool value);
    void Expand(bool recurse);
    void Collapse(bool recurse);
    bool GetSelected() const;
    void SetSelected(bool value);
    // The node with the focus mark: in this single-selection tree, the
    // selected node.
    bool GetFocused() const { return GetSelected(); }
    void SetFocused(bool value) { SetSelected(value); }
    // Every parent expanded.
    bool IsVisible() const;
    // Expands the parents and scrolls the node into view.
    void MakeVisible();
    // The node's row (or its text only) in the client area; empty when it
    // is not shown.
    TRect DisplayRect(bool textOnly) const;
    // Removes the node (and its children) from the tree and frees it.
    void Delete();

private:
    friend class TTreeNodes;
    friend class TCustomTreeView;
    std::vector<std::unique_ptr<TTreeNode>>& Siblings() const;
    void Changed();

    TTreeNodes* FOwner;
    TTreeNode* FParent = nullptr;
    std::vector<std::unique_ptr<TTreeNode>> FChildren;
    QString FText;
    void* FData = nullptr;
    int32_t FImageIndex = -1;
    int32_t FSelectedIndex = -1;
    bool FExpanded = false;
};

// The nodes of a tree view. Count and Item[i] go through the whole tree in
// order (each node followed by its children).
class TTreeNodes : public TPersistent {
    VELMIRA_CLASS(TTreeNodes, TPersistent)

public:
    explicit TTreeNodes(TCustomTreeView* owner);
    ~TTreeNodes() override;

    TCustomTreeView* GetOwnerView() const { return FOwner; }
    int32_t GetCount() const;
    // EListError outside 0 .. Count - 1.
    TTreeNode* GetItem(int32_t index) const;
    TTreeNode* GetFirstNode() const;
    // A node after the last sibling of sibling (the top level when null).
    TTreeNode* Add(TTreeNode* sibling, const QString& text);
    // A node before the first sibling of sibling (the top level when null).
    TTreeNode* AddFirst(TTreeNode* sibling, const QString& text);
    // A node after the last child of parent (the top level when null).
    TTreeNode* AddChild(TTreeNode* parent, const QString& text);
    // A node just before sibling (after the last top-level node when null).
    TTreeNode* Insert(TTreeNode* sibling, const QString& text);
    // Frees the node and its children (EInvalidOperation for a node of
    // another tree).
    void Delete(TTreeNode* node);
    // Frees every node; the selection goes without OnChange.
    void Clear();
    // Painting and the scroll bar wait until the last EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return FUpdateCount > 0; }

private:
    friend class TTreeNode;
    friend class TCustomTreeView;
    // Makes a node and puts it into list at index.
    TTreeNode* InsertNode(TTreeNode* parent, std::vector<std::unique_ptr<TTreeNode>>& list, size_t index,
                          const QString& text);
    void CheckOwn(const TTreeNode* node, const char* method) const;
    void Changed();

    TCustomTreeView* FOwner;
    std::vector<std::unique_ptr<TTreeNode>> FRoots;
    int32_t FUpdateCount = 0;
};

// A tree view painted by itself: rows of nodes indented by level, dotted
// lines between them (ShowLines), +/- buttons on nodes with children
// (ShowButtons), both also for the top level (ShowRoot), the images of
// Images, and the selection (kept in grey while unfocused unless
// HideSelection; the whole row with RowSelect). A vertical scroll bar shows
// when the rows overflow. A click selects a node, a click on its button or a
// double click expands or collapses it; the arrows, Home, End, Page Up/Down,
// "+" and "-" move and fold. OnChanging may refuse a selection, OnExpanding
// and OnCollapsing a fold. There is no label editing: ReadOnly is kept for
// the code that sets it.
class TCustomTreeView : public TCustomControl {
    VELMIRA_CLASS(TCustomTreeView, TCustomControl)

public:
    // 121 x 97, tab stop, window colour, lines, buttons and root shown.
    explicit TCustomTreeView(TComponent* owner);
    ~TCustomTreeView() override;

    TTreeNodes* GetItems() const { return FItems.get(); }
    TTreeNode* GetSelected() const { return FSelected; }
    // Asks OnChanging, then selects and shows the node and fires OnChange;
    // null clears the selection.
    void SetSelected(TTreeNode* value);
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    bool GetShowLines() const { return FShowLines; }
    void SetShowLines(bool value);
    bool GetShowButtons() const { return FShowButtons; }
    void SetShowButtons(bool value);
    bool GetShowRoot() const { return FShowRoot; }
    void SetShowRoot(bool value);
    bool GetHideSelection() const { return FHideSelection; }
    void SetHideSelection(bool value);
    bool GetRowSelect() const { return FRowSelect; }
    void SetRowSelect(bool value);
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    TCustomImageList* GetImages() const { return FImages; }
    void SetImages(TCustomImageList* value);
    // The first row shown (among the visible nodes).
    TTreeNode* GetTopItem() const;
    void SetTopItem(TTreeNode* value);
    // The node on the row at a client point, null below the last.
    TTreeNode* GetNodeAt(int32_t x, int32_t y) const;
    // The height of a row: the font's or the images', the larger.
    int32_t GetItemHeight() const;
    THitTests GetHitTestInfoAt(int32_t x, int32_t y) const;
    // The node whose text lies under the mouse is drawn underlined in the
    // hot-light colour while HotTrack is set.
    bool GetHotTrack() const { return FHotTrack; }
    void SetHotTrack(bool value);
    TTreeNode* GetHotNode() const { return FHotNode; }
    // A node whose text runs past the client area shows it whole as the
    // tree's hint while the mouse rests on it.
    bool GetToolTips() const { return FToolTips; }
    void SetToolTips(bool value);
    // Whether the rows overflow and the vertical bar shows.
    bool GetVertScrollBarVisible() const { return FBars.GetVisible(sbVertical); }
    void FullExpand();
    void FullCollapse();

    std::function<void(TObject*, TTreeNode*)> OnChange;
    std::function<void(TObject*, TTreeNode*, bool&)> OnChanging;
    std::function<void(TObject*, TTreeNode*, bool&)> OnExpanding;
    std::function<void(TObject*, TTreeNode*)> OnExpanded;
    std::function<void(TObject*, TTreeNode*, bool&)> OnCollapsing;
    std::function<void(TObject*, TTreeNode*)> OnCollapsed;

protected:
    virtual bool CanChange(TTreeNode* node);
    virtual void Change(TTreeNode* node);
    virtual bool CanExpand(TTreeNode* node);
    virtual void Expand(TTreeNode* node);
    virtual bool CanCollapse(TTreeNode* node);
    virtual void Collapse(TTreeNode* node);
    void Dispatch(TMessage& message) override;
    void Paint() override;
    void Resize() override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(QChar& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void DblClick() override;
    bool DoMouseWheel(TShiftState shift, int32_t wheelDelta, const TPoint& mousePos) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TTreeNode;
    void SetHotNode(TTreeNode* node);
    void UpdateToolTip(TTreeNode* node);
    friend class TTreeNodes;
    // The nodes whose parents are all expanded, top to bottom.
    std::vector<TTreeNode*> VisibleNodes() const;
    int32_t RowOf(const TTreeNode* node) const;
    int32_t PageRows() const;
    // Indents before a node's button column: its level, one more with ShowRoot.
    int32_t Depth(const TTreeNode* node) const;
    // Where the node's image (or text, without images) starts.
    int32_t ContentLeft(const TTreeNode* node) const;
    TRect TextRect(const TTreeNode* node, int32_t top) const;
    bool HasButton(const TTreeNode* node) const;
    void SetTopIndex(int32_t value);
    void ScrollIntoView(const TTreeNode* node);
    // Expands or collapses through the events; answers whether it changed.
    bool SetNodeExpanded(TTreeNode* node, bool value);
    // The node is about to go: a selection on it (or inside it) moves to a
    // sibling or the parent, with OnChange.
    void NodeDeleting(TTreeNode* node);
    void NodesChanged();
    void UpdateScrollBar();
    void PaintRow(TCanvas& canvas, TTreeNode* node, int32_t top);
    void PaintLines(TCanvas& canvas, const TTreeNode* node, int32_t top);
    void Toggle(TTreeNode* node);
    void SelectByKey(TTreeNode* node);

    std::unique_ptr<TTreeNodes> FItems;
    TTreeNode* FSelected = nullptr;
    int32_t FTopIndex = 0;
    bool FReadOnly = false;
    bool FShowLines = true;
    bool FShowButtons = true;
    bool FShowRoot = true;
    bool FHideSelection = true;
    bool FRowSelect = false;
    TBorderStyle FBorderStyle = bsSingle;
    TCustomImageList* FImages = nullptr;
    TChangeLink FImageLink;
    TWindowScrollBars FBars{this};
    bool FHotTrack = false;
    TTreeNode* FHotNode = nullptr;
    bool FToolTips = true;
};

class TTreeView : public TCustomTreeView {
    VELMIRA_CLASS(TTreeView, TCustomTreeView)

public:
    using TCustomTreeView::TCustomTreeView;
};

// A header over a list: a row of sections, each a raised face with its text
// at its own width, the last running on to the right edge.
class THeaderControl : public TCustomControl {
    VELMIRA_CLASS(THeaderControl, TCustomControl)

public:
    // Aligned to the top, 17 high.
    explicit THeaderControl(TComponent* owner);

    int32_t GetSectionCount() const { return static_cast<int32_t>(FSections.size()); }
    void AddSection(const QString& text, int32_t width);
    // EListError for an index outside the sections.
    const QString& GetSectionText(int32_t index) const;
    void SetSectionText(int32_t index, const QString& text);

protected:
    void Paint() override;

private:
    struct TSection {
        QString Text;
        int32_t Width = 0;
    };
    const TSection& Section(int32_t index) const;

    std::vector<TSection> FSections;
};

VELMIRA_ENUM(TDateTimeKind, uint8_t, dtkDate, dtkTime)

// TDateTimePicker: a date or a time in a sunken box, shown by Format, whose
// letters are the picker's own: d dd ddd dddd (day), M MM MMM MMMM (month),
// yy yyyy (year), h hh (12-hour), H HH (24-hour), m mm (minute), s ss
// (second), t tt (AM/PM); text in single quotes and anything else stands as
// it is. An empty Format shows the locale's short date or long time; a
// Format of blanks shows no value at all. Left and Right choose a part, Up
// and Down step it, digits type it; each change fires OnChange. A date
// picker drops down a month calendar from its button, F4 or Alt+Down.
class TDateTimeCalendar;

class TDateTimePicker : public TCustomControl {
    VELMIRA_CLASS(TDateTimePicker, TCustomControl)

public:
    // 186 x 21, tab stop, window colour, today.
    explicit TDateTimePicker(TComponent* owner);
    ~TDateTimePicker() override;

    // The calendar of a date picker; a time picker has none.
    bool GetDroppedDown() const { return FDropped; }
    void SetDroppedDown(bool value);
    // Closes the calendar; accepting takes its day, keeping the time of day.
    void CloseUp(bool accept);
    // The calendar while dropped down, else none.
    TDateTimeCalendar* GetCalendar() const { return FDropped ? FCalendar : nullptr; }
    // The calendar frames today's day in red and writes "Hoje:" and today's
    // date under the days; each can be switched off.
    bool GetShowToday() const { return FShowToday; }
    void SetShowToday(bool value) { FShowToday = value; }
    bool GetShowTodayCircle() const { return FShowTodayCircle; }
    void SetShowTodayCircle(bool value) { FShowTodayCircle = value; }

    TDateTime GetDateTime() const { return FDateTime; }
    void SetDateTime(TDateTime value);
    TDateTimeKind GetKind() const { return FKind; }
    void SetKind(TDateTimeKind value);
    const QString& GetFormat() const { return FFormat; }
    void SetFormat(const QString& value);
    // The value as the box shows it.
    QString GetText() const override;

    std::function<void(TObject*)> OnChange;

protected:
    virtual void Change();
    // Takes the arrow keys and characters; repaints on focus changes.
    void Dispatch(TMessage& message) override;
    void Paint() override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(QChar& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    TRect ButtonRect() const;

    struct TPart {
        QChar Letter;  // 0 for literal text
        int Width = 0;
        QString Text;
    };
    std::vector<TPart> Parts() const;
    QString PartText(const TPart& part) const;
    // The editable parts, in order.
    std::vector<int> Fields() const;
    void Step(int delta);
    void TypeDigit(int digit);
    void SetPartValue(QChar letter, int value);

    TDateTime FDateTime = 0;
    TDateTimeKind FKind = dtkDate;
    QString FFormat;
    int FField = 0;
    QString FTyped;
    TDateTimeCalendar* FCalendar = nullptr;
    bool FDropped = false;
    bool FShowToday = true;
    bool FShowTodayCircle = true;
};

// The month a date picker drops down, a window of its own above the others
// (so a small form does not cut it), under the picker or above it when the
// screen ends: a title with the month and arrows to the months around it,
// the days from Sunday on in six weeks, and the today line. The chosen day
// is highlighted. It never takes the activation and holds the mouse while
// open: a press outside closes it.
class TDateTimeCalendar : public TCustomControl {
    VELMIRA_CLASS(TDateTimeCalendar, TCustomControl)

public:
    explicit TDateTimeCalendar(TDateTimePicker* picker);

    // Shows the month of the date and chooses it.
    void Open(TDateTime date);
    TDateTime GetDate() const { return FDate; }
    // Chooses another day, showing its month.
    void MoveTo(TDateTime date);
    // Where a day of the shown weeks is drawn; empty for any other day.
    TRect DayRect(TDateTime date) const;
    // The today line; empty when the picker hides it.
    TRect TodayRect() const;
    // The arrows of the title.
    TRect PriorRect() const;
    TRect NextRect() const;
    // Its size for the picker's settings.
    TPoint Extent() const;

protected:
    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& message) override;
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
    // The Sunday the shown weeks start on.
    TDateTime FirstShown() const;
    void PaintTitle(TCanvas& canvas);
    void PaintDays(TCanvas& canvas);
    void PaintToday(TCanvas& canvas);

    TDateTimePicker* FPicker;
    TDateTime FDate = 0;
    uint16_t FYear = 0;
    uint16_t FMonth = 0;
};

// TStatusBar: a row of sunken panels at the bottom of a form, each showing
// its text at its own width with its alignment, the last running on to the
// right edge; a simple bar shows one text across its whole width instead.
class TStatusBar;

class TStatusPanel : public TCollectionItem {
    VELMIRA_CLASS(TStatusPanel, TCollectionItem)

public:
    explicit TStatusPanel(TCollection* collection);

    const QString& GetText() const { return FText; }
    void SetText(const QString& value);
    int32_t GetWidth() const { return FWidth; }
    void SetWidth(int32_t value);
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);

private:
    QString FText;
    int32_t FWidth = 50;
    TAlignment FAlignment = taLeftJustify;
};

class TStatusPanels : public TOwnedCollection {
    VELMIRA_CLASS(TStatusPanels, TOwnedCollection)

public:
    explicit TStatusPanels(TStatusBar* statusBar);

    TStatusPanel* Add() { return static_cast<TStatusPanel*>(TCollection::Add()); }
    // EListError for an index outside the panels.
    TStatusPanel* GetItems(int32_t index) const { return static_cast<TStatusPanel*>(GetItem(index)); }

protected:
    void Update(TCollectionItem* item) override;

private:
    TStatusBar* FStatusBar;
};

class TStatusBar : public TCustomControl {
    VELMIRA_CLASS(TStatusBar, TCustomControl)

public:
    // Aligned to the bottom, 19 high.
    explicit TStatusBar(TComponent* owner);
    ~TStatusBar() override;

    TStatusPanels* GetPanels() const { return FPanels.get(); }
    bool GetSimplePanel() const { return FSimplePanel; }
    void SetSimplePanel(bool value);
    const QString& GetSimpleText() const { return FSimpleText; }
    void SetSimpleText(const QString& value);

protected:
    void Paint() override;

private:
    void PaintPanel(TCanvas& canvas, TRect face, const QString& text, TAlignment alignment);

    std::unique_ptr<TStatusPanels> FPanels;
    bool FSimplePanel = false;
    QString FSimpleText;
};
