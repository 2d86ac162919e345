/*
 * Implements a set of custom-painted controls: tabbed pages, up-down buttons, a tree view, a
 * header, a date and time picker with its drop-down calendar, and a status bar. Sheets and their
 * page control point at each other and unlink when either goes. Tree nodes are owned by their
 * parent's list, or by the root list, and report changes through the node collection to the view,
 * which measures rows, scrolls and paints. The picker opens the calendar and drives it by keys,
 * and the calendar ends by calling the picker's CloseUp.
 */
#include "platform/ui/ComCtrls.h"

#include "platform/graphics/TextDraw.h"
#include "platform/rtl/FormatSettings.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// TTabSheet

TTabSheet::TTabSheet(TComponent* owner) : TCustomControl(owner)
{
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csOpaque};
    // Hidden until it becomes the active page: SetActivePage shows one sheet and hides the one
    // before it.
    SetVisible(false);
    SetAlign(alClient);
}

TTabSheet::~TTabSheet()
{
    // The page control's list holds bare pointers, so a sheet must take itself out before it goes.
    if (FPageControl)
        FPageControl->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* value)
{
    if (value == FPageControl)
        return;
    if (FPageControl)
        FPageControl->RemovePage(this);
    // Must be set before InsertPage, which may activate the sheet: SetActivePage throws for a
    // sheet whose FPageControl is not itself.
    FPageControl = value;
    SetParent(value);
    if (value)
        value->InsertPage(this);
}

void TTabSheet::SetPageIndex(int32_t value)
{
    if (!FPageControl)
        return;
    std::vector<TTabSheet*>& pages = FPageControl->FPages;
    std::erase(pages, this);
    // Clamped after the sheet has left the list, so with 3 pages an index of 9 becomes 2, which
    // puts the sheet last.
    const auto place = std::clamp<int32_t>(value, 0, static_cast<int32_t>(pages.size()));
    pages.insert(pages.begin() + place, this);
    FPageControl->Invalidate();
}

void TTabSheet::SetImageIndex(int32_t value)
{
    FImageIndex = value;
    if (FPageControl)
        FPageControl->Invalidate();
}

int32_t TTabSheet::GetPageIndex() const
{
    if (!FPageControl)
        return -1;
    const auto& pages = FPageControl->FPages;
    return static_cast<int32_t>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetTabVisible(bool value)
{
    // Set before the search below, so FindNextPage passes over this sheet. When no other tab is
    // visible it answers null and no page stays active.
    FTabVisible = value;
    if (FPageControl) {
        if (!value && FPageControl->GetActivePage() == this)
            FPageControl->SetActivePage(FPageControl->FindNextPage(this, true));
        FPageControl->Invalidate();
    }
}

void TTabSheet::Dispatch(TMessage& message)
{
    // The page control draws the caption on the tab, and a new text also changes the width of that
    // tab and the place of those after it.
    if (message.Msg == CM_TEXTCHANGED && FPageControl)
        FPageControl->Invalidate();
    TCustomControl::Dispatch(message);
}

void TTabSheet::Paint()
{
    GetCanvas()->GetBrush()->SetColor(GetColor());
    GetCanvas()->FillRect(GetClientRect());
}

// ---------------------------------------------------------------------------
// TPageControl

namespace {

constexpr int32_t TabPadding = 6;

} // namespace

TPageControl::TPageControl(TComponent* owner) : TCustomControl(owner)
{
    FControlStyle = {csAcceptsControls, csCaptureMouse, csDoubleClicks, csOpaque};
    SetBounds(0, 0, 289, 193);
    SetTabStop(true);
    SetColor(clBtnFace);
}

TPageControl::~TPageControl()
{
    // Cuts the back pointers, so a sheet destroyed later does not call RemovePage on a control
    // that is gone.
    for (TTabSheet* page : FPages)
        page->FPageControl = nullptr;
}

TTabSheet* TPageControl::GetPage(int32_t index) const
{
    if (index < 0 || index >= GetPageCount())
        throw EListError(QStringLiteral("TPageControl.GetPage: index %1 out of bounds").arg(index));
    return FPages[static_cast<size_t>(index)];
}

void TPageControl::InsertPage(TTabSheet* page)
{
    FPages.push_back(page);
    // The first sheet put in becomes the active one.
    if (!FActivePage)
        SetActivePage(page);
    Invalidate();
}

void TPageControl::RemovePage(TTabSheet* page)
{
    // The successor is looked up while the page is still in the list, because FindNextPage counts
    // from the page's place there.
    TTabSheet* next = page == FActivePage ? FindNextPage(page, true) : FActivePage;
    // The sheet leaving needs no hiding.
    if (page == FActivePage)
        FActivePage = nullptr;
    std::erase(FPages, page);
    // FindNextPage comes round to the page itself when it is the only one with a visible tab; then
    // nothing is left to activate. If another page was active, next is that page and the call
    // returns at once.
    SetActivePage(next == page ? nullptr : next);
    Invalidate();
}

void TPageControl::SetActivePage(TTabSheet* value)
{
    if (value && value->FPageControl != this)
        throw EInvalidOperation(QStringLiteral("TPageControl.SetActivePage: the sheet is not one of its pages"));
    if (value == FActivePage)
        return;
    // Read before anything is hidden, while the focus can still lie inside the old page.
    const bool hadFocus = FActivePage && Screen()->GetActiveControl() &&
                          ControlContains(FActivePage, Screen()->GetActiveControl());
    // The new page is shown before the old one is hidden, so there is no moment with neither on
    // screen.
    if (value)
        value->SetVisible(true);
    if (FActivePage)
        FActivePage->SetVisible(false);
    FActivePage = value;
    // The focus follows only if it was inside the old page; a focus on the tabs or elsewhere stays
    // where it is.
    if (hadFocus && value && value->CanFocus())
        value->SelectFirst();
    Invalidate();
}

void TPageControl::SetActivePageIndex(int32_t value)
{
    // A negative index means no active page, while one past the end throws in GetPage.
    SetActivePage(value < 0 ? nullptr : GetPage(value));
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* current, bool goForward) const
{
    const auto count = static_cast<int32_t>(FPages.size());
    if (count == 0)
        return nullptr;
    const auto it = std::find(FPages.begin(), FPages.end(), current);
    // A page not in the list, such as null when none is active, gets a start from which the first
    // step lands on an end: -1 goes forward to 0, and 0 goes backward to the last page.
    int32_t index = it == FPages.end() ? (goForward ? -1 : 0) : static_cast<int32_t>(it - FPages.begin());
    // Taking count steps brings the search back to the starting page, so a lone visible page is
    // its own successor. Adding count keeps the remainder from going negative: among 3 pages,
    // going back from 0 gives (0 - 1 + 3) % 3 = 2.
    for (int32_t step = 0; step < count; ++step) {
        index = (index + (goForward ? 1 : -1) + count) % count;
        if (FPages[static_cast<size_t>(index)]->GetTabVisible())
            return FPages[static_cast<size_t>(index)];
    }
    return nullptr;
}

// The path for clicks and keys. It raises OnChanging, which may refuse, and OnChange afterwards;
// setting the active page from code goes straight to SetActivePage and raises neither.
void TPageControl::ChangeByUser(TTabSheet* page)
{
    if (!page || page == FActivePage)
        return;
    bool allow = true;
    if (OnChanging)
        OnChanging(this, allow);
    if (!allow)
        return;
    SetActivePage(page);
    if (OnChange)
        OnChange(this);
}

void TPageControl::SelectNextPage(bool goForward)
{
    ChangeByUser(FindNextPage(FActivePage, goForward));
}

int32_t TPageControl::TabHeight()
{
    GetCanvas()->SetFont(GetFont());
    // Measured on fixed letters, one tall and one with a descender, so the height does not depend
    // on the captions.
    return GetCanvas()->TextHeight(QStringLiteral("Wg")) + TabPadding;
}

TRect TPageControl::TabRect(int32_t index)
{
    GetCanvas()->SetFont(GetFont());
    int32_t left = 2;
    // Tabs have no stored places: each call adds up the widths of the visible tabs before this
    // one. A hidden tab or an index past the end gives an empty rectangle, which Paint skips and
    // IndexOfTabAt cannot hit.
    for (int32_t i = 0; i < GetPageCount(); ++i) {
        const TTabSheet* page = FPages[static_cast<size_t>(i)];
        if (!page->GetTabVisible())
            continue;
        // The hotkey mark is stripped since it is not drawn as a character. A caption 40 wide
        // needs 40 + 12 = 52 pixels, or 71 with 16-pixel images.
        const int32_t width = GetCanvas()->TextWidth(StripHotkey(page->GetCaption())) + 2 * TabPadding + ImageSpace();
        if (i == index)
            return TRect(left, 2, left + width, 2 + TabHeight());
        left += width;
    }
    return TRect();
}

void TPageControl::SetImages(TCustomImageList* value)
{
    FImages = value;
    Invalidate();
}

int32_t TPageControl::ImageSpace() const
{
    return FImages ? FImages->GetWidth() + 3 : 0;
}

int32_t TPageControl::IndexOfTabAt(int32_t x, int32_t y)
{
    for (int32_t i = 0; i < GetPageCount(); ++i)
        if (TabRect(i).Contains(x, y))
            return i;
    return -1;
}

void TPageControl::AdjustClientRect(TRect& rect)
{
    TCustomControl::AdjustClientRect(rect);
    // Sheets go below the tabs, which start 2 pixels down and are TabHeight tall; the next line
    // then leaves 4 pixels free on each side for the frame.
    rect.Top += TabHeight() + 2;
    InflateRect(rect, -4, -4);
}

void TPageControl::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_GETDLGCODE:
        // Asks for the arrow keys, which dialog handling would otherwise use to move the focus, so
        // that KeyDown can turn pages with them.
        message.Result = DLGC_WANTARROWS;
        return;
    case CM_DIALOGKEY:
        // Ctrl+Tab turns the pages while the focus is on them.
        if (message.WParam == VK_TAB && KeyDataToShiftState(message.LParam).Contains(ssCtrl) &&
            Screen()->GetActiveControl() && ControlContains(this, Screen()->GetActiveControl())) {
            SelectNextPage(!KeyDataToShiftState(message.LParam).Contains(ssShift));
            // Marks the key as handled; the early return also keeps it from the inherited
            // dispatch.
            message.Result = 1;
            return;
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case CM_FONTCHANGED:
        Invalidate();
        break;
    default:
        break;
    }
    TCustomControl::Dispatch(message);
}

void TPageControl::KeyDown(uint16_t& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    // The inherited handling runs first and may clear key, in which case no page is turned.
    if (key == VK_LEFT || key == VK_RIGHT)
        SelectNextPage(key == VK_RIGHT);
}

void TPageControl::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    if (button == mbLeft)
        if (const int32_t index = IndexOfTabAt(x, y); index >= 0) {
            // Taking the focus first means it no longer lies in the old page, so SetActivePage
            // leaves it on the tabs.
            if (CanFocus())
                SetFocus();
            ChangeByUser(FPages[static_cast<size_t>(index)]);
        }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TPageControl::Paint()
{
    TCanvas& canvas = *GetCanvas();
    const TRect client = GetClientRect();
    canvas.GetBrush()->SetColor(GetColor());
    canvas.FillRect(client);
    // The frame begins where the tabs end: TabRect places them from 2 to 2 + TabHeight.
    TRect frame(client.Left, client.Top + 2 + TabHeight(), client.Right, client.Bottom);
    DrawEdge(canvas, frame, EDGE_RAISED, BF_RECT);
    canvas.SetFont(GetFont());
    const int32_t active = GetActivePageIndex();
    for (int32_t i = 0; i < GetPageCount(); ++i) {
        TRect tab = TabRect(i);
        if (tab.Width() == 0)
            continue;
        // The active tab stands out: larger, joined to the page.
        if (i == active) {
            InflateRect(tab, 2, 0);
            tab.Top -= 2;
            // One extra row covers the top edge of the frame below the tab.
            tab.Bottom += 1;
        }
        canvas.GetBrush()->SetColor(GetColor());
        canvas.FillRect(tab);
        DrawEdge(canvas, tab, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_SOFT);
        TRect text = tab;
        const TTabSheet* page = FPages[static_cast<size_t>(i)];
        if (FImages) {
            if (page->GetImageIndex() >= 0)
                FImages->Draw(canvas, tab.Left + TabPadding, tab.Top + (tab.Height() - FImages->GetHeight()) / 2,
                              page->GetImageIndex());
            // The text moves over even for a page without an image, because TabRect reserves the
            // image space in each tab.
            text.Left += ImageSpace();
        }
        canvas.GetBrush()->SetStyle(bsClear);
        canvas.GetFont()->SetColor(GetEnabled() ? GetFont()->GetColor() : clGrayText);
        DrawText(canvas, FPages[static_cast<size_t>(i)]->GetCaption(), text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        if (i == active && Focused()) {
            InflateRect(text, -3, -3);
            canvas.DrawFocusRect(text);
        }
    }
}

VELMIRA_CLASS_INFO(TTabSheet, table)
{
    table.Property("Caption", &TTabSheet::GetCaption, &TTabSheet::SetCaption);
    table.Property("TabVisible", &TTabSheet::GetTabVisible, &TTabSheet::SetTabVisible).Default(true);
}

VELMIRA_CLASS_INFO(TPageControl, table)
{
    table.Property("OnChange", &TPageControl::OnChange, &TPageControl::OnChange);
}

// ---------------------------------------------------------------------------
// TUpDown

namespace {

constexpr uintptr_t RepeatTimer = 1;
// A held button steps at once, again after 400 ms, and then every 100 ms until it is released.
constexpr uint32_t FirstRepeatMs = 400;
constexpr uint32_t RepeatMs = 100;

} // namespace

TUpDown::TUpDown(TComponent* owner) : TCustomControl(owner)
{
    FControlStyle = {csCaptureMouse, csDoubleClicks, csOpaque};
    SetBounds(0, 0, 17, 25);
    SetColor(clBtnFace);
}

void TUpDown::SetMin(int32_t value)
{
    FMin = value;
    // Setting the position again pulls it into the new range and refreshes the associated
    // control's text.
    SetPosition(FPosition);
}

void TUpDown::SetMax(int32_t value)
{
    FMax = value;
    SetPosition(FPosition);
}

void TUpDown::SetPosition(int32_t value)
{
    // Min may be greater than Max, and std::clamp needs its ends in order. With Min 100 and Max 0,
    // a value of 120 becomes 100.
    FPosition = std::clamp(value, std::min(FMin, FMax), std::max(FMin, FMax));
    UpdateAssociate();
}

void TUpDown::SetAssociate(TWinControl* value)
{
    if (FAssociate)
        FAssociate->RemoveFreeNotification(this);
    FAssociate = value;
    if (!value)
        return;
    // Without this, FAssociate would dangle once the control is freed; Notification clears it
    // then.
    value->FreeNotification(this);
    // The buttons sit at the control's right, as tall as it.
    SetParent(value->GetParent());
    SetBounds(value->GetLeft() + value->GetWidth(), value->GetTop(), GetWidth(), value->GetHeight());
    UpdateAssociate();
}

void TUpDown::Notification(TComponent* component, TOperation operation)
{
    TCustomControl::Notification(component, operation);
    if (operation == opRemove && component == FAssociate)
        FAssociate = nullptr;
}

void TUpDown::UpdateAssociate()
{
    if (FAssociate)
        FAssociate->SetText(QString::number(FPosition));
}

void TUpDown::Step(TUDBtnType button)
{
    const int32_t low = std::min(FMin, FMax);
    const int32_t high = std::max(FMin, FMax);
    // Added in 64 bits, so a position near the end of the 32-bit range does not overflow before
    // the range tests.
    int64_t next = int64_t(FPosition) + (button == btNext ? FIncrement : -FIncrement);
    // In a range of 0 to 100, stepping up by 10 from 95 gives 105, which becomes 0 with Wrap and
    // 100 without.
    if (next > high)
        next = FWrap ? low : high;
    else if (next < low)
        next = FWrap ? high : low;
    // OnChanging is asked before the position moves and can stop the step; OnClick comes after the
    // new position has reached the associated control.
    bool allow = true;
    if (OnChanging)
        OnChanging(this, allow);
    if (!allow)
        return;
    SetPosition(static_cast<int32_t>(next));
    if (OnClick)
        OnClick(this, button);
}

void TUpDown::StopRepeat()
{
    // One press can end in several ways, by release, lost capture or cancel, so later calls must
    // find nothing left to do.
    if (!FHeld)
        return;
    FHeld = false;
    KillTimer(RepeatTimer);
    Invalidate();
}

void TUpDown::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_TIMER:
        // The FHeld test drops a timer message that arrives after the button was released.
        if (message.WParam == RepeatTimer && FHeld) {
            // Setting the same timer again replaces its interval, turning the long first delay
            // into the short one. Done before Step, so a stop during the step's events is not
            // undone here.
            SetTimer(RepeatTimer, RepeatMs);
            Step(FHeldButton);
        }
        return;
    case CM_CANCELMODE:
    case WM_CAPTURECHANGED:
        StopRepeat();
        break;
    default:
        break;
    }
    TCustomControl::Dispatch(message);
}

void TUpDown::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    if (button == mbLeft && GetEnabled()) {
        FHeld = true;
        // The upper or the right half counts up. In a vertical control 25 high, y 0 to 11 is the
        // next button and 12 onwards the previous one.
        if (FOrientation == udVertical)
            FHeldButton = y < GetClientHeight() / 2 ? btNext : btPrev;
        else
            FHeldButton = x < GetClientWidth() / 2 ? btPrev : btNext;
        Step(FHeldButton);
        SetTimer(RepeatTimer, FirstRepeatMs);
        Invalidate();
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TUpDown::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    if (button == mbLeft)
        StopRepeat();
    TCustomControl::MouseUp(button, shift, x, y);
}

void TUpDown::Paint()
{
    TCanvas& canvas = *GetCanvas();
    const TRect client = GetClientRect();
    const bool vertical = FOrientation == udVertical;
    // The next button is the upper or the right one.
    TRect next = client, prev = client;
    if (vertical) {
        next.Bottom = prev.Top = client.Height() / 2;
    } else {
        prev.Right = next.Left = client.Width() / 2;
    }
    const uint32_t inactive = GetEnabled() ? 0 : DFCS_INACTIVE;
    DrawFrameControl(canvas, next, DFC_SCROLL,
                     (vertical ? DFCS_SCROLLUP : DFCS_SCROLLRIGHT) | inactive |
                         (FHeld && FHeldButton == btNext ? DFCS_PUSHED : 0u));
    DrawFrameControl(canvas, prev, DFC_SCROLL,
                     (vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLLEFT) | inactive |
                         (FHeld && FHeldButton == btPrev ? DFCS_PUSHED : 0u));
}

void TUpDown::SetOrientation(TUDOrientation value)
{
    if (value == FOrientation)
        return;
    FOrientation = value;
    Invalidate();
}

VELMIRA_CLASS_INFO(TUpDown, table)
{
    table.Property("Min", &TUpDown::GetMin, &TUpDown::SetMin).Default(0);
    table.Property("Max", &TUpDown::GetMax, &TUpDown::SetMax).Default(100);
    table.Property("Position", &TUpDown::GetPosition, &TUpDown::SetPosition).Default(0);
    table.Property("Increment", &TUpDown::GetIncrement, &TUpDown::SetIncrement).Default(1);
    table.Property("Wrap", &TUpDown::GetWrap, &TUpDown::SetWrap).Default(false);
    table.Property("Orientation", &TUpDown::GetOrientation, &TUpDown::SetOrientation).Default(udVertical);
}

// ===========================================================================
// The tree view

namespace {

// The width of one level of indentation, and of the +/- buttons.
constexpr int32_t TreeIndent = 19;
// Odd, so the box has a middle pixel for the minus and the plus: it spans 4 pixels either side of
// it.
constexpr int32_t TreeButtonSize = 9;

// The tree's dotted lines: every other pixel, in step across rows.
void DottedLine(TCanvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Both end points belong to the line, so a vertical line simply has x1 equal to x2.
    for (int32_t x = x1; x <= x2; ++x)
        for (int32_t y = y1; y <= y2; ++y)
            if ((x + y) % 2 == 0)
                canvas.SetPixel(x, y, clGray);
}

} // namespace

VELMIRA_CLASS_INFO(TTreeNode, table) {}

VELMIRA_CLASS_INFO(TTreeNodes, table) {}

VELMIRA_CLASS_INFO(TCustomTreeView, table)
{
    table.Property("ReadOnly", &TCustomTreeView::GetReadOnly, &TCustomTreeView::SetReadOnly).Default(false);
    table.Property("ShowLines", &TCustomTreeView::GetShowLines, &TCustomTreeView::SetShowLines).Default(true);
    table.Property("ShowButtons", &TCustomTreeView::GetShowButtons, &TCustomTreeView::SetShowButtons).Default(true);
    table.Property("ShowRoot", &TCustomTreeView::GetShowRoot, &TCustomTreeView::SetShowRoot).Default(true);
    table.Property("HideSelection", &TCustomTreeView::GetHideSelection, &TCustomTreeView::SetHideSelection)
        .Default(true);
    table.Property("RowSelect", &TCustomTreeView::GetRowSelect, &TCustomTreeView::SetRowSelect).Default(false);
    table.Property("BorderStyle", &TCustomTreeView::GetBorderStyle, &TCustomTreeView::SetBorderStyle)
        .Default(bsSingle);
    table.Property("Images", &TCustomTreeView::GetImages, &TCustomTreeView::SetImages);
    table.Property("OnChange", &TCustomTreeView::OnChange, &TCustomTreeView::OnChange);
    table.Property("OnChanging", &TCustomTreeView::OnChanging, &TCustomTreeView::OnChanging);
    table.Property("OnExpanding", &TCustomTreeView::OnExpanding, &TCustomTreeView::OnExpanding);
    table.Property("OnExpanded", &TCustomTreeView::OnExpanded, &TCustomTreeView::OnExpanded);
    table.Property("OnCollapsing", &TCustomTreeView::OnCollapsing, &TCustomTreeView::OnCollapsing);
    table.Property("OnCollapsed", &TCustomTreeView::OnCollapsed, &TCustomTreeView::OnCollapsed);
}

VELMIRA_CLASS_INFO(TTreeView, table) {}

// ---------------------------------------------------------------------------
// TTreeNode

TTreeNode::TTreeNode(TTreeNodes* owner) : FOwner(owner) {}

TTreeNode::~TTreeNode() = default;

TCustomTreeView* TTreeNode::GetTreeView() const
{
    return FOwner->GetOwnerView();
}

void TTreeNode::Changed()
{
    // Goes through the collection, which holds the news back between BeginUpdate and EndUpdate.
    FOwner->Changed();
}

void TTreeNode::SetText(const QString& value)
{
    FText = value;
    Changed();
}

void TTreeNode::SetImageIndex(int32_t value)
{
    FImageIndex = value;
    Changed();
}

void TTreeNode::SetSelectedIndex(int32_t value)
{
    FSelectedIndex = value;
    Changed();
}

std::vector<std::unique_ptr<TTreeNode>>& TTreeNode::Siblings() const
{
    // The list that owns this node. Erasing the node's entry from it destroys the node.
    return FParent ? FParent->FChildren : FOwner->FRoots;
}

int32_t TTreeNode::GetLevel() const
{
    int32_t level = 0;
    for (const TTreeNode* node = FParent; node; node = node->FParent)
        ++level;
    return level;
}

int32_t TTreeNode::GetIndex() const
{
    const auto& siblings = Siblings();
    // Nodes do not store their place, so it is searched for on each call; inserting and deleting
    // then need no renumbering.
    const auto found = std::find_if(siblings.begin(), siblings.end(), [this](const auto& node) {
        return node.get() == this;
    });
    return static_cast<int32_t>(found - siblings.begin());
}

TTreeNode* TTreeNode::GetItem(int32_t index) const
{
    if (index < 0 || index >= GetCount())
        throw EListError(QStringLiteral("TTreeNode.GetItem: índice %1 fora da lista (%2 nós)").arg(index).arg(GetCount()));
    return FChildren[static_cast<size_t>(index)].get();
}

TTreeNode* TTreeNode::getFirstChild() const
{
    return FChildren.empty() ? nullptr : FChildren.front().get();
}

TTreeNode* TTreeNode::GetLastChild() const
{
    return FChildren.empty() ? nullptr : FChildren.back().get();
}

TTreeNode* TTreeNode::getNextSibling() const
{
    const auto& siblings = Siblings();
    const size_t index = static_cast<size_t>(GetIndex()) + 1;
    return index < siblings.size() ? siblings[index].get() : nullptr;
}

TTreeNode* TTreeNode::getPrevSibling() const
{
    const int32_t index = GetIndex();
    return index > 0 ? Siblings()[static_cast<size_t>(index - 1)].get() : nullptr;
}

TTreeNode* TTreeNode::GetNext() const
{
    if (TTreeNode* child = getFirstChild())
        return child;
    // Without a child, the next node is the next sibling of the nearest node on the way up that
    // has one. For A with children B and C, followed by D, the order is A, B, C, D: C finds
    // nothing beside it, and A leads to D. Folding plays no part here.
    for (const TTreeNode* node = this; node; node = node->FParent)
        if (TTreeNode* next = node->getNextSibling())
            return next;
    return nullptr;
}

bool TTreeNode::HasAsParent(const TTreeNode* node) const
{
    // Looks at ancestors at any distance; a node does not count as its own parent.
    for (const TTreeNode* parent = FParent; parent; parent = parent->FParent)
        if (parent == node)
            return true;
    return false;
}

void TTreeNode::SetExpanded(bool value)
{
    value ? Expand(false) : Collapse(false);
}

void TTreeNode::Expand(bool recurse)
{
    // The answer is not looked at, so the recursion goes on into the children even if this node
    // could not be expanded. The parent opens first, so children added by an OnExpanding handler
    // are included.
    GetTreeView()->SetNodeExpanded(this, true);
    if (recurse)
        for (const auto& child : FChildren)
            child->Expand(true);
}

void TTreeNode::Collapse(bool recurse)
{
    // The outermost node folds first, so a selection deep below it moves up to it in one step
    // rather than level by level.
    GetTreeView()->SetNodeExpanded(this, false);
    if (recurse)
        for (const auto& child : FChildren)
            child->Collapse(true);
}

bool TTreeNode::GetSelected() const
{
    return GetTreeView()->GetSelected() == this;
}

void TTreeNode::SetSelected(bool value)
{
    // Passing false clears the selection only if this node holds it; another node's selection is
    // left alone.
    if (value)
        GetTreeView()->SetSelected(this);
    else if (GetSelected())
        GetTreeView()->SetSelected(nullptr);
}

// True when all the ancestors are expanded. It says nothing about scrolling: the node may still
// lie above or below the client area.
bool TTreeNode::IsVisible() const
{
    for (const TTreeNode* parent = FParent; parent; parent = parent->FParent)
        if (!parent->FExpanded)
            return false;
    return true;
}

void TTreeNode::MakeVisible()
{
    std::vector<TTreeNode*> parents;
    // Each parent goes in front of the ones found so far, so the ancestors are opened from the
    // root inwards.
    for (TTreeNode* parent = FParent; parent; parent = parent->FParent)
        parents.insert(parents.begin(), parent);
    for (TTreeNode* parent : parents)
        GetTreeView()->SetNodeExpanded(parent, true);
    GetTreeView()->ScrollIntoView(this);
}

TRect TTreeNode::DisplayRect(bool textOnly) const
{
    const TCustomTreeView* tree = GetTreeView();
    if (!IsVisible())
        return {};
    // Counted from the first row on show, so it is negative for a node scrolled off above: row 3
    // with a top index of 5 and rows 16 high gives -32.
    const int32_t top = (tree->RowOf(this) - tree->FTopIndex) * tree->GetItemHeight();
    return textOnly ? tree->TextRect(this, top) : TRect(0, top, tree->GetClientWidth(), top + tree->GetItemHeight());
}

void TTreeNode::Delete()
{
    FOwner->Delete(this);
}

// ---------------------------------------------------------------------------
// TTreeNodes

TTreeNodes::TTreeNodes(TCustomTreeView* owner) : FOwner(owner) {}

TTreeNodes::~TTreeNodes() = default;

int32_t TTreeNodes::GetCount() const
{
    // Walks the nodes at all depths, folded away or not, so a call takes time in proportion to the
    // size of the tree.
    int32_t count = 0;
    for (const TTreeNode* node = GetFirstNode(); node; node = node->GetNext())
        ++count;
    return count;
}

TTreeNode* TTreeNodes::GetItem(int32_t index) const
{
    // The index runs through the whole tree in GetNext order: for A with children B and C,
    // followed by D, index 3 is D. Each call walks from the first node, so visiting nodes by
    // GetNext is much cheaper than by index.
    int32_t at = 0;
    for (TTreeNode* node = GetFirstNode(); node && index >= 0; node = node->GetNext(), ++at)
        if (at == index)
            return node;
    throw EListError(QStringLiteral("TTreeNodes.GetItem: índice %1 fora da lista (%2 nós)").arg(index).arg(GetCount()));
}

TTreeNode* TTreeNodes::GetFirstNode() const
{
    return FRoots.empty() ? nullptr : FRoots.front().get();
}

void TTreeNodes::CheckOwn(const TTreeNode* node, const char* method) const
{
    // Null passes, since callers take it to mean the root level or no node.
    if (node && node->FOwner != this)
        throw EInvalidOperation(QStringLiteral("%1: o nó é de outra árvore").arg(QLatin1String(method)));
}

// The list must be the one that belongs to parent, its children or the roots for null; otherwise
// Siblings would later search a list that does not hold the node.
TTreeNode* TTreeNodes::InsertNode(TTreeNode* parent, std::vector<std::unique_ptr<TTreeNode>>& list, size_t index,
                                  const QString& text)
{
    auto node = std::make_unique<TTreeNode>(this);
    node->FParent = parent;
    node->FText = text;
    // Taken before the move, which leaves node empty.
    TTreeNode* result = node.get();
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(node));
    Changed();
    return result;
}

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const QString& text)
{
    CheckOwn(sibling, "TTreeNodes.Add");
    // The sibling only names the level: the new node goes last among its siblings, not next to it.
    // Null stands for the roots.
    TTreeNode* parent = sibling ? sibling->FParent : nullptr;
    auto& list = parent ? parent->FChildren : FRoots;
    return InsertNode(parent, list, list.size(), text);
}

TTreeNode* TTreeNodes::AddFirst(TTreeNode* sibling, const QString& text)
{
    CheckOwn(sibling, "TTreeNodes.AddFirst");
    TTreeNode* parent = sibling ? sibling->FParent : nullptr;
    return InsertNode(parent, parent ? parent->FChildren : FRoots, 0, text);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const QString& text)
{
    CheckOwn(parent, "TTreeNodes.AddChild");
    auto& list = parent ? parent->FChildren : FRoots;
    return InsertNode(parent, list, list.size(), text);
}

TTreeNode* TTreeNodes::Insert(TTreeNode* sibling, const QString& text)
{
    CheckOwn(sibling, "TTreeNodes.Insert");
    if (!sibling)
        return InsertNode(nullptr, FRoots, FRoots.size(), text);
    // Taking the sibling's own index puts the new node directly before it, and the sibling and
    // those after it move down one.
    return InsertNode(sibling->FParent, sibling->Siblings(), static_cast<size_t>(sibling->GetIndex()), text);
}

void TTreeNodes::Delete(TTreeNode* node)
{
    if (!node)
        throw EInvalidOperation(QStringLiteral("TTreeNodes.Delete: nenhum nó"));
    CheckOwn(node, "TTreeNodes.Delete");
    // Lets the view move its selected and hot nodes off this branch while the links to siblings
    // and parent still stand; after the erase those pointers would dangle.
    FOwner->NodeDeleting(node);
    auto& siblings = node->Siblings();
    // Erasing the owning pointer destroys the node together with its whole subtree.
    siblings.erase(siblings.begin() + node->GetIndex());
    Changed();
}

void TTreeNodes::Clear()
{
    // The view's pointers are cleared before the nodes they refer to are destroyed. Unlike Delete,
    // this does not raise OnChange.
    FOwner->FSelected = nullptr;
    FOwner->FHotNode = nullptr;
    FRoots.clear();
    Changed();
}

void TTreeNodes::BeginUpdate()
{
    ++FUpdateCount;
}

void TTreeNodes::EndUpdate()
{
    // Pairs may nest: only the call that brings the count back to 0 refreshes the view, and a
    // surplus call is ignored.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}

void TTreeNodes::Changed()
{
    if (!Updating())
        FOwner->NodesChanged();
}

// ---------------------------------------------------------------------------
// TCustomTreeView

TCustomTreeView::TCustomTreeView(TComponent* owner)
    : TCustomControl(owner), FItems(std::make_unique<TTreeNodes>(this))
{
    FControlStyle = {csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
    // Images of another size change the row height, so the scroll bar has to be worked out again
    // along with the repaint.
    FImageLink.OnChange = [this](TObject*) { NodesChanged(); };
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    SetColor(clWindow);
}

TCustomTreeView::~TCustomTreeView()
{
    FSelected = nullptr;
    // The nodes go while the rest of the view still exists. NodesChanged tests FItems for null, so
    // a late call does nothing.
    FItems.reset();
}

void TCustomTreeView::NodesChanged()
{
    if (!FItems || FItems->Updating())
        return;
    UpdateScrollBar();
    Invalidate();
}

// --- Options

void TCustomTreeView::SetShowLines(bool value)
{
    FShowLines = value;
    Invalidate();
}

void TCustomTreeView::SetShowButtons(bool value)
{
    FShowButtons = value;
    Invalidate();
}

void TCustomTreeView::SetShowRoot(bool value)
{
    FShowRoot = value;
    Invalidate();
}

void TCustomTreeView::SetHideSelection(bool value)
{
    FHideSelection = value;
    Invalidate();
}

void TCustomTreeView::SetHotTrack(bool value)
{
    FHotTrack = value;
    if (!value)
        SetHotNode(nullptr);
}

void TCustomTreeView::SetToolTips(bool value)
{
    FToolTips = value;
    if (!value)
        UpdateToolTip(nullptr);
}

void TCustomTreeView::SetHotNode(TTreeNode* node)
{
    // Called on each mouse move, so an unchanged node must not cause a repaint.
    if (node == FHotNode)
        return;
    FHotNode = node;
    Invalidate();
}

void TCustomTreeView::UpdateToolTip(TTreeNode* node)
{
    // Only a text that the client area cuts off needs a tip.
    const bool clipped = node && TextRect(node, 0).Right > GetClientWidth();
    const QString tip = clipped ? node->FText : QString();
    // While the pointer stays on the same text the hint is left alone; cancelling it on each move
    // would keep it from showing.
    if (tip == GetHint())
        return;
    if (Application())
        Application()->CancelHint();
    SetHint(tip);
    SetShowHint(clipped);
}

// A point outside the client area gets only its directions, which can combine: (-5, -5) is both
// above and to the left. A point inside is placed from left to right along its row: button,
// indent, icon, label, and the space after the label.
THitTests TCustomTreeView::GetHitTestInfoAt(int32_t x, int32_t y) const
{
    THitTests result;
    if (y < 0)
        result.Include(htAbove);
    else if (y >= GetClientHeight())
        result.Include(htBelow);
    if (x < 0)
        result.Include(htToLeft);
    else if (x >= GetClientWidth())
        result.Include(htToRight);
    if (!result.Empty())
        return result;
    TTreeNode* node = GetNodeAt(x, y);
    if (!node) {
        result.Include(htNowhere);
        return result;
    }
    // The button takes the last indentation step before the content. At depth 2 it covers x from
    // 19 to 37, and the content starts at 40.
    const int32_t buttonLeft = (Depth(node) - 1) * TreeIndent;
    const int32_t content = ContentLeft(node);
    const int32_t textLeft = content + (FImages ? FImages->GetWidth() + 1 : 0);
    // Tested before the indent, because the button's column lies within it.
    if (HasButton(node) && x >= buttonLeft && x < buttonLeft + TreeIndent)
        result.Include(htOnButton);
    else if (x < content)
        result.Include(htOnIndent);
    else if (x < textLeft)
        result += THitTests{htOnIcon, htOnItem};
    else if (x < TextRect(node, 0).Right)
        result += THitTests{htOnLabel, htOnItem};
    else
        result.Include(htOnRight);
    return result;
}

void TCustomTreeView::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    const THitTests hit = GetHitTestInfoAt(x, y);
    // Only the icon and the label count as being over the node; its indent and the empty space to
    // the right do not.
    TTreeNode* node = hit.Contains(htOnItem) ? GetNodeAt(x, y) : nullptr;
    SetHotNode(FHotTrack ? node : nullptr);
    if (FToolTips)
        UpdateToolTip(node);
    TCustomControl::MouseMove(shift, x, y);
}

void TCustomTreeView::SetRowSelect(bool value)
{
    FRowSelect = value;
    Invalidate();
}

void TCustomTreeView::SetBorderStyle(TBorderStyle value)
{
    FBorderStyle = value;
    // The border belongs to the non-client area, so the client size has to be settled before
    // NodesChanged works out how many rows fit.
    RecalcNCArea();
    NodesChanged();
}

void TCustomTreeView::SetImages(TCustomImageList* value)
{
    // Both ties to the old list, the change link and the free notification, are undone before the
    // pointer is replaced.
    if (FImages) {
        FImages->UnRegisterChanges(&FImageLink);
        FImages->RemoveFreeNotification(this);
    }
    FImages = value;
    if (FImages) {
        FImages->RegisterChanges(&FImageLink);
        FImages->FreeNotification(this);
    }
    NodesChanged();
}

void TCustomTreeView::Notification(TComponent* component, TOperation operation)
{
    TCustomControl::Notification(component, operation);
    if (operation == opRemove && component == FImages) {
        FImages = nullptr;
        NodesChanged();
    }
}

// --- Layout

int32_t TCustomTreeView::GetItemHeight() const
{
    TCanvas* canvas = GetCanvas();
    canvas->SetFont(GetFont());
    // A text 13 high needs 16 with its spacing; 16-pixel images need 17 and then set the height
    // for all rows.
    const int32_t text = canvas->TextHeight(QStringLiteral("Wg")) + 3;
    return std::max(text, FImages ? FImages->GetHeight() + 1 : 0);
}

int32_t TCustomTreeView::PageRows() const
{
    // Only whole rows count, and at least one, so paging still moves when the client area is lower
    // than a row.
    return std::max(GetClientHeight() / GetItemHeight(), 1);
}

std::vector<TTreeNode*> TCustomTreeView::VisibleNodes() const
{
    // Lists the nodes whose ancestors are all expanded, in display order and whether or not they
    // are scrolled into sight. A row number elsewhere in the view is a place in this list, which
    // is built anew on each call.
    std::vector<TTreeNode*> nodes;
    TTreeNode* node = FItems->GetFirstNode();
    while (node) {
        nodes.push_back(node);
        // Past a collapsed node's children.
        TTreeNode* next = node->FExpanded ? node->getFirstChild() : nullptr;
        // With no open child, climbs until some ancestor has a next sibling; after the last node
        // none has, and the walk ends with null.
        for (const TTreeNode* up = node; !next && up; up = up->FParent)
            next = up->getNextSibling();
        node = next;
    }
    return nodes;
}

int32_t TCustomTreeView::RowOf(const TTreeNode* node) const
{
    const std::vector<TTreeNode*> nodes = VisibleNodes();
    const auto found = std::find(nodes.begin(), nodes.end(), node);
    // A node folded away under a collapsed parent has no row, which callers see as -1.
    return found == nodes.end() ? -1 : static_cast<int32_t>(found - nodes.begin());
}

int32_t TCustomTreeView::Depth(const TTreeNode* node) const
{
    // The number of indentation steps before the node's content. With ShowRoot a root has 1;
    // without it a root has 0, which leaves no room for a button or a line.
    return node->GetLevel() + (FShowRoot ? 1 : 0);
}

int32_t TCustomTreeView::ContentLeft(const TTreeNode* node) const
{
    return Depth(node) * TreeIndent + 2;
}

TRect TCustomTreeView::TextRect(const TTreeNode* node, int32_t top) const
{
    TCanvas* canvas = GetCanvas();
    canvas->SetFont(GetFont());
    const int32_t left = ContentLeft(node) + (FImages ? FImages->GetWidth() + 1 : 0);
    // Four pixels wider than the text, which PaintRow draws 2 pixels in, so 2 remain on either
    // side.
    return {left, top, left + canvas->TextWidth(node->FText) + 4, top + GetItemHeight()};
}

bool TCustomTreeView::HasButton(const TTreeNode* node) const
{
    return FShowButtons && node->GetHasChildren() && Depth(node) > 0;
}

TTreeNode* TCustomTreeView::GetNodeAt(int32_t /*x*/, int32_t y) const
{
    // Needed before the division below, which rounds towards zero and would take y = -1 for the
    // top row.
    if (y < 0)
        return nullptr;
    const std::vector<TTreeNode*> nodes = VisibleNodes();
    // With rows 16 high and a top index of 5, y = 40 falls in row 5 + 2 = 7.
    const size_t row = static_cast<size_t>(FTopIndex + y / GetItemHeight());
    return row < nodes.size() ? nodes[row] : nullptr;
}

// --- Scrolling

void TCustomTreeView::UpdateScrollBar()
{
    const int32_t rows = static_cast<int32_t>(VisibleNodes().size());
    const int32_t itemHeight = GetItemHeight();
    // The first test always says no; the second asks for a bar when the rows do not fit in the
    // room it is given.
    FBars.ShowNeeded([](int32_t) { return false; },
                     [&](int32_t room) { return rows > std::max(room / itemHeight, 1); });
    // Folding or deleting can leave the top index too far down. With 10 rows and 6 to a page it
    // may be 4 at most, so the last page is full.
    FTopIndex = std::clamp(FTopIndex, 0, std::max(rows - PageRows(), 0));
    FBars.SetInfo(sbVertical, {0, rows - 1, PageRows(), FTopIndex});
}

void TCustomTreeView::SetTopIndex(int32_t value)
{
    const int32_t rows = static_cast<int32_t>(VisibleNodes().size());
    const int32_t top = std::clamp(value, 0, std::max(rows - PageRows(), 0));
    if (top == FTopIndex)
        return;
    FTopIndex = top;
    UpdateScrollBar();
    Invalidate();
}

TTreeNode* TCustomTreeView::GetTopItem() const
{
    return GetNodeAt(0, 0);
}

void TCustomTreeView::SetTopItem(TTreeNode* value)
{
    FItems->CheckOwn(value, "TCustomTreeView.SetTopItem");
    // A node hidden by folding has no row, so the request is ignored rather than opening its
    // parents.
    if (value && value->IsVisible())
        SetTopIndex(RowOf(value));
}

void TCustomTreeView::ScrollIntoView(const TTreeNode* node)
{
    // Scrolls no further than needed: a node above becomes the top row, and one below becomes the
    // last whole row. For row 12 with 6 rows to a page, the top index becomes 7.
    const int32_t row = RowOf(node);
    if (row < 0)
        return;
    if (row < FTopIndex)
        SetTopIndex(row);
    else if (row >= FTopIndex + PageRows())
        SetTopIndex(row - PageRows() + 1);
}

void TCustomTreeView::Resize()
{
    UpdateScrollBar();
    TCustomControl::Resize();
}

// A notch is 120 units: one notch with a delta of -120 takes the top index from 5 to 8. The
// inherited handling goes first and can keep the turn for itself.
bool TCustomTreeView::DoMouseWheel(TShiftState shift, int32_t wheelDelta, const TPoint& mousePos)
{
    if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos))
        return true;
    if (wheelDelta == 0)
        return false;
    // Three rows a notch.
    SetTopIndex(FTopIndex - wheelDelta * 3 / 120);
    // Reported as handled even if the rows were already at their end and did not move.
    return true;
}

// --- Selection and folding

namespace {

// Asks a node event whether something may happen (yes when unset).
bool Allowed(const std::function<void(TObject*, TTreeNode*, bool&)>& event, TObject* sender, TTreeNode* node)
{
    bool allowed = true;
    if (event)
        event(sender, node, allowed);
    return allowed;
}

void Tell(const std::function<void(TObject*, TTreeNode*)>& event, TObject* sender, TTreeNode* node)
{
    if (event)
        event(sender, node);
}

} // namespace

bool TCustomTreeView::CanChange(TTreeNode* node)
{
    return Allowed(OnChanging, this, node);
}

void TCustomTreeView::Change(TTreeNode* node)
{
    Tell(OnChange, this, node);
}

bool TCustomTreeView::CanExpand(TTreeNode* node)
{
    return Allowed(OnExpanding, this, node);
}

void TCustomTreeView::Expand(TTreeNode* node)
{
    Tell(OnExpanded, this, node);
}

bool TCustomTreeView::CanCollapse(TTreeNode* node)
{
    return Allowed(OnCollapsing, this, node);
}

void TCustomTreeView::Collapse(TTreeNode* node)
{
    Tell(OnCollapsed, this, node);
}

void TCustomTreeView::SetSelected(TTreeNode* value)
{
    FItems->CheckOwn(value, "TCustomTreeView.SetSelected");
    // OnChanging is asked only about a real change, and a refusal leaves the selection and the
    // scrolling as they are.
    if (value == FSelected || !CanChange(value))
        return;
    // Set before MakeVisible, which may raise expand events, so their handlers already see the new
    // selection. OnChange comes last, once the node has been brought into view.
    FSelected = value;
    if (value)
        value->MakeVisible();
    Invalidate();
    Change(value);
}

bool TCustomTreeView::SetNodeExpanded(TTreeNode* node, bool value)
{
    // Nothing happens, and no event is raised, if the state is already the one asked for or there
    // are no children to show.
    if (node->FExpanded == value || (value && !node->GetHasChildren()))
        return false;
    if (value ? !CanExpand(node) : !CanCollapse(node))
        return false;
    node->FExpanded = value;
    // A selection folded away moves up to the folded node.
    const bool hidden = !value && FSelected && FSelected->HasAsParent(node);
    if (hidden)
        FSelected = node;
    NodesChanged();
    // A selection moved by folding is not put to OnChanging and cannot be refused there. OnChange
    // comes before OnCollapsed.
    if (hidden)
        Change(node);
    value ? Expand(node) : Collapse(node);
    return true;
}

void TCustomTreeView::Toggle(TTreeNode* node)
{
    SetNodeExpanded(node, !node->FExpanded);
}

void TCustomTreeView::NodeDeleting(TTreeNode* node)
{
    // The hot node may lie anywhere in the branch that goes, not just at its top.
    if (FHotNode && (FHotNode == node || FHotNode->HasAsParent(node)))
        FHotNode = nullptr;
    if (!FSelected || (FSelected != node && !FSelected->HasAsParent(node)))
        return;
    // The selection passes to the next sibling, else the previous one, else the parent; it becomes
    // null when the last root goes.
    TTreeNode* next = node->getNextSibling();
    if (!next)
        next = node->getPrevSibling();
    if (!next)
        next = node->FParent;
    FSelected = next;
    // Runs while the node is still in its list, since the collection erases it only after this
    // method returns.
    Change(next);
}

void TCustomTreeView::FullExpand()
{
    // GetNext goes through folded branches too, so a node that refuses to open does not keep the
    // walk from those below it.
    for (TTreeNode* node = FItems->GetFirstNode(); node; node = node->GetNext())
        SetNodeExpanded(node, true);
}

void TCustomTreeView::FullCollapse()
{
    for (TTreeNode* node = FItems->GetFirstNode(); node; node = node->GetNext())
        SetNodeExpanded(node, false);
}

// --- Keys and the mouse

void TCustomTreeView::SelectByKey(TTreeNode* node)
{
    // Null stands for a missing parent or child, and the key then leaves the selection where it
    // is.
    if (node)
        SetSelected(node);
}

void TCustomTreeView::KeyDown(uint16_t& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    const std::vector<TTreeNode*> nodes = VisibleNodes();
    if (key == 0 || nodes.empty())
        return;
    const int32_t last = static_cast<int32_t>(nodes.size()) - 1;
    // Without a selection the row is -1: Down goes to row 0, and Up, at -2, is clamped to row 0 as
    // well.
    const int32_t row = FSelected ? RowOf(FSelected) : -1;
    const auto at = [&](int32_t index) { return nodes[static_cast<size_t>(std::clamp(index, 0, last))]; };
    switch (key) {
    case VK_UP: SelectByKey(at(row - 1)); break;
    case VK_DOWN: SelectByKey(at(row + 1)); break;
    // Moves one row less than a page, so one row stays in common: with 6 rows to a page, row 10
    // goes to row 5.
    case VK_PRIOR: SelectByKey(at(row - PageRows() + 1)); break;
    case VK_NEXT: SelectByKey(at(row + PageRows() - 1)); break;
    case VK_HOME: SelectByKey(at(0)); break;
    case VK_END: SelectByKey(at(last)); break;
    // The first press folds an open node; on a folded one the key moves to its parent. Right
    // mirrors this: it opens the node, then moves to its first child.
    case VK_LEFT:
        if (FSelected && FSelected->FExpanded)
            SetNodeExpanded(FSelected, false);
        else if (FSelected)
            SelectByKey(FSelected->FParent);
        break;
    case VK_RIGHT:
        if (FSelected && FSelected->GetHasChildren() && !FSelected->FExpanded)
            SetNodeExpanded(FSelected, true);
        else if (FSelected)
            SelectByKey(FSelected->getFirstChild());
        break;
    // Returns before key is cleared below, so a key the tree has no use for is passed on.
    default: return;
    }
    key = 0;
}

void TCustomTreeView::KeyPress(QChar& key)
{
    TCustomControl::KeyPress(key);
    if (!FSelected || (key != u'+' && key != u'-'))
        return;
    SetNodeExpanded(FSelected, key == u'+');
    // Clearing the key marks it as used.
    key = QChar();
}

void TCustomTreeView::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    if (CanFocus() && !Focused())
        SetFocus();
    TTreeNode* node = GetNodeAt(x, y);
    if (button == mbLeft && node) {
        // The same button column as in GetHitTestInfoAt; the two have to change together.
        const int32_t buttonLeft = (Depth(node) - 1) * TreeIndent;
        if (HasButton(node) && x >= buttonLeft && x < buttonLeft + TreeIndent) {
            // The second press of a double click does not toggle, so double clicking the button
            // folds or opens the node once instead of twice.
            if (!shift.Contains(ssDouble))
                Toggle(node);
        } else if (FRowSelect || (x >= ContentLeft(node) && x < TextRect(node, 0).Right)) {
            SetSelected(node);
        }
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomTreeView::DblClick()
{
    // A double click on the selected node's image or text folds it.
    const TPoint point = ScreenToClient(GetCursorPos());
    // The pointer must be on the selected node, and the left limit keeps out double clicks on its
    // button or indent unless whole rows can be selected.
    if (FSelected && GetNodeAt(point.X, point.Y) == FSelected &&
        (FRowSelect || point.X >= ContentLeft(FSelected)))
        Toggle(FSelected);
    TCustomControl::DblClick();
}

void TCustomTreeView::Dispatch(TMessage& message)
{
    // The scroll bars see the message first; what they handle goes no further.
    if (FBars.Handle(message))
        return;
    if (message.Msg == CM_MOUSELEAVE)
        SetHotNode(nullptr);
    switch (message.Msg) {
    case WM_GETDLGCODE:
        // The arrows are wanted for KeyDown and the characters for the plus and minus keys in
        // KeyPress.
        message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return;
    case WM_VSCROLL:
        // The rows follow the thumb as it moves.
        SetTopIndex(ScrollPosition(LoWord(message.WParam), static_cast<int16_t>(HiWord(message.WParam)), FTopIndex, 1,
                                   PageRows(), 0, FBars.MaxPos(sbVertical), true));
        return;
    case WM_NCCALCSIZE: {
        auto* rect = ParamToPointer<TRect>(message.LParam);
        // The border comes off first and the scroll bars then take their share of what is left, so
        // they lie inside it.
        if (FBorderStyle == bsSingle)
            InflateRect(*rect, -2, -2);
        FBars.CalcSize(*rect);
        return;
    }
    case WM_NCPAINT: {
        TCustomControl::Dispatch(message);
        auto* canvas = ParamToPointer<TCanvas>(message.WParam);
        if (FBorderStyle == bsSingle) {
            TRect edge = Rect(0, 0, GetWidth(), GetHeight());
            DrawEdge(*canvas, edge, EDGE_SUNKEN, BF_RECT);
        }
        FBars.Paint(*canvas);
        return;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The inherited handling comes before the repaint, because PaintRow chooses its colours by
        // Focused().
        TCustomControl::Dispatch(message);
        Invalidate();
        return;
    default:
        TCustomControl::Dispatch(message);
    }
}

// --- Painting

void TCustomTreeView::Paint()
{
    TCanvas* canvas = GetCanvas();
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect(GetClientRect());
    const std::vector<TTreeNode*> nodes = VisibleNodes();
    const int32_t height = GetItemHeight();
    for (size_t row = static_cast<size_t>(FTopIndex); row < nodes.size(); ++row) {
        const int32_t top = (static_cast<int32_t>(row) - FTopIndex) * height;
        // Stops at the first row wholly below the client area, so a row cut off by the bottom edge
        // is still painted.
        if (top >= GetClientHeight())
            break;
        PaintRow(*canvas, nodes[row], top);
    }
}

void TCustomTreeView::PaintLines(TCanvas& canvas, const TTreeNode* node, int32_t top)
{
    const int32_t height = GetItemHeight();
    const int32_t middle = top + height / 2;
    // The middle of a node's own indentation step: at depth 2 that is 19 + 9 = 28.
    const auto column = [this](const TTreeNode* of) { return (Depth(of) - 1) * TreeIndent + TreeIndent / 2; };
    // The lines of the ancestors that have more children below.
    for (const TTreeNode* up = node->FParent; up; up = up->FParent)
        if (Depth(up) > 0 && up->getNextSibling())
            DottedLine(canvas, column(up), top, column(up), top + height - 1);
    // A root without ShowRoot has no indentation step of its own to draw in.
    if (Depth(node) == 0)
        return;
    const int32_t x = column(node);
    DottedLine(canvas, x, middle, ContentLeft(node) - 2, middle);
    // The upper half leads to the parent or to the previous sibling, so only the very first root
    // goes without it.
    if (node->FParent || node->getPrevSibling())
        DottedLine(canvas, x, top, x, middle);
    if (node->getNextSibling())
        DottedLine(canvas, x, middle, x, top + height - 1);
}

void TCustomTreeView::PaintRow(TCanvas& canvas, TTreeNode* node, int32_t top)
{
    const int32_t height = GetItemHeight();
    // Drawn first, so the button's filled box covers the lines that cross beneath it.
    if (FShowLines)
        PaintLines(canvas, node, top);
    if (HasButton(node)) {
        // A small box with a minus, and a plus while collapsed.
        const int32_t x = (Depth(node) - 1) * TreeIndent + TreeIndent / 2;
        const int32_t y = top + height / 2;
        const TRect box = Bounds(x - TreeButtonSize / 2, y - TreeButtonSize / 2, TreeButtonSize, TreeButtonSize);
        canvas.GetBrush()->SetColor(clWindow);
        canvas.FillRect(box);
        canvas.GetBrush()->SetColor(clGray);
        canvas.FrameRect(box);
        canvas.GetBrush()->SetColor(clWindowText);
        // The minus is 5 pixels wide and 1 high about the middle of the box; the upright stroke
        // below makes it a plus.
        canvas.FillRect(TRect(x - 2, y, x + 3, y + 1));
        if (!node->FExpanded)
            canvas.FillRect(TRect(x, y - 2, x + 1, y + 3));
    }
    const bool selected = node == FSelected;
    const bool focused = Focused();
    // Without the focus the selection is unmarked if HideSelection is set, and otherwise shown in
    // the button-face colour instead of the highlight.
    const bool marked = selected && (focused || !FHideSelection);
    const TRect text = TextRect(node, top);
    const TRect mark = FRowSelect ? TRect(0, top, GetClientWidth(), top + height) : text;
    canvas.SetFont(GetFont());
    canvas.GetBrush()->SetColor(marked ? (focused ? clHighlight : clBtnFace) : GetColor());
    if (marked) {
        canvas.GetFont()->SetColor(focused ? clHighlightText : clWindowText);
        canvas.FillRect(mark);
    }
    if (FImages)
        FImages->Draw(canvas, ContentLeft(node), top + (height - FImages->GetHeight()) / 2,
                      selected ? node->FSelectedIndex : node->FImageIndex);
    // On a marked row the hot colour would replace the highlight's text colour, so the selection
    // takes precedence.
    if (node == FHotNode && !marked) {
        canvas.GetFont()->SetColor(clHotLight);
        canvas.GetFont()->SetStyle(canvas.GetFont()->GetStyle() + TFontStyles{fsUnderline});
    }
    canvas.TextRect(text, text.Left + 2, top + (height - canvas.TextHeight(QStringLiteral("Wg"))) / 2, node->FText);
    if (selected && focused)
        canvas.DrawFocusRect(mark);
}

// ---------------------------------------------------------------------------
// THeaderControl

VELMIRA_CLASS_INFO(THeaderControl, table) {}

THeaderControl::THeaderControl(TComponent* owner) : TCustomControl(owner)
{
    FControlStyle = {csOpaque};
    SetBounds(0, 0, 100, 17);
    SetAlign(alTop);
    SetColor(clBtnFace);
}

void THeaderControl::AddSection(const QString& text, int32_t width)
{
    // A negative width is stored as 0, so a section cannot move the ones after it to the left.
    FSections.push_back({text, std::max(0, width)});
    Invalidate();
}

const THeaderControl::TSection& THeaderControl::Section(int32_t index) const
{
    if (index < 0 || index >= GetSectionCount())
        throw EListError(QStringLiteral("THeaderControl.Sections: index %1 out of bounds").arg(index));
    return FSections[static_cast<size_t>(index)];
}

const QString& THeaderControl::GetSectionText(int32_t index) const
{
    return Section(index).Text;
}

void THeaderControl::SetSectionText(int32_t index, const QString& text)
{
    // Called only for its bounds check, which throws before the list is written to.
    Section(index);
    FSections[static_cast<size_t>(index)].Text = text;
    Invalidate();
}

void THeaderControl::Paint()
{
    TCanvas& canvas = *GetCanvas();
    const TRect client = GetClientRect();
    canvas.GetBrush()->SetColor(GetColor());
    canvas.FillRect(client);
    canvas.SetFont(GetFont());
    int32_t left = client.Left;
    for (size_t i = 0; i < FSections.size(); ++i) {
        // The last section fills up to the right edge: in a client 300 wide, sections of 100 and
        // 50 give 0 to 100 and 100 to 300.
        const bool last = i + 1 == FSections.size();
        TRect face(left, client.Top, last ? std::max(client.Right, left + FSections[i].Width)
                                          : left + FSections[i].Width,
                   client.Bottom);
        // Kept before DrawEdge, which shrinks face to the inside of the edge.
        left = face.Right;
        DrawEdge(canvas, face, EDGE_RAISED, BF_RECT | BF_ADJUST);
        canvas.GetBrush()->SetColor(GetColor());
        canvas.GetFont()->SetColor(GetEnabled() ? clBtnText : clGrayText);
        canvas.TextRect(face, face.Left + 2, face.Top + (face.Height() - canvas.TextHeight(FSections[i].Text)) / 2,
                        FSections[i].Text);
    }
}

// ---------------------------------------------------------------------------
// TDateTimePicker

VELMIRA_CLASS_INFO(TDateTimePicker, table)
{
    table.Property("Kind", &TDateTimePicker::GetKind, &TDateTimePicker::SetKind).Default(dtkDate);
    table.Property("Format", &TDateTimePicker::GetFormat, &TDateTimePicker::SetFormat);
    table.Property("OnChange", &TDateTimePicker::OnChange, &TDateTimePicker::OnChange);
}

namespace {

bool IsPickerLetter(QChar c)
{
    // The letters that stand for a part of the date or time; other characters in a format are
    // shown as they are.
    return QStringLiteral("dMyhHmst").contains(c);
}

QString Padded(int value, int width)
{
    // Fills up with zeros but cuts nothing off: 7 in a width of 2 gives 07, while 123 stays 123.
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// Before 30 December 1899 the day count is negative and the time of day
// counts away from zero.
TDateTime DateAndTime(int year, int month, int day, int hour, int minute, int second)
{
    const TDateTime date = EncodeDate(year, month, day);
    // Time values out of range are pulled in, so a typed 75 for the minutes becomes 59.
    // Milliseconds are set to 0.
    const TDateTime time = EncodeTime(std::clamp(hour, 0, 23), std::clamp(minute, 0, 59), std::clamp(second, 0, 59), 0);
    // For 18:00 on 29 December 1899 the date is -1 and the time 0.75. The value must be -1.75, as
    // -0.25 would fall on the next day.
    return date < 0 ? date - time : date + time;
}

constexpr int32_t PickerButtonWidth = 16;

} // namespace

TDateTimePicker::TDateTimePicker(TComponent* owner) : TCustomControl(owner), FDateTime(Date())
{
    FControlStyle = {csSetCaption, csOpaque, csDoubleClicks};
    SetBounds(0, 0, 186, 21);
    SetTabStop(true);
    SetColor(clWindow);
}

// The calendar lives on the form, which may outlive the picker. Closed
// first, so the calendar losing the mouse calls back no one.
TDateTimePicker::~TDateTimePicker()
{
    FDropped = false;
    delete FCalendar;
}

// The form frees its controls, the calendar among them, before the picker
// may: it is forgotten then.
void TDateTimePicker::Notification(TComponent* component, TOperation operation)
{
    TCustomControl::Notification(component, operation);
    if (operation == opRemove && component == FCalendar) {
        FCalendar = nullptr;
        FDropped = false;
    }
}

TRect TDateTimePicker::ButtonRect() const
{
    const TRect client = GetClientRect();
    // A time picker has no drop-down button. The empty rectangle keeps Paint from drawing one and
    // MouseDown from hitting one.
    if (FKind != dtkDate)
        return TRect();
    return TRect(client.Right - 2 - PickerButtonWidth, client.Top + 2, client.Right - 2, client.Bottom - 2);
}

void TDateTimePicker::SetDroppedDown(bool value)
{
    if (value == FDropped)
        return;
    if (!value) {
        // Closing it this way counts as a cancel: the picker keeps its date.
        CloseUp(false);
        return;
    }
    if (FKind != dtkDate)
        return;
    // Made on the first drop-down and then kept for later ones.
    if (!FCalendar)
        FCalendar = new TDateTimeCalendar(this);
    FCalendar->SetFont(GetFont());
    FCalendar->Open(FDateTime);
    const TPoint extent = FCalendar->Extent();
    const TRect area = Screen()->GetWorkAreaRect();
    TPoint corner = ClientToScreen(TPoint(0, GetHeight()));
    // Goes above the picker if it would cross the bottom of the work area and there is room above.
    // For a picker 21 high with its lower edge at 900, a calendar 160 high moves to 719 and ends
    // at 879, the picker's upper edge.
    if (corner.Y + extent.Y > area.Bottom && corner.Y - GetHeight() - extent.Y >= area.Top)
        corner.Y -= GetHeight() + extent.Y;
    // The left edge has the last word, so a calendar wider than the work area still shows its
    // beginning.
    corner.X = std::max(area.Left, std::min(corner.X, area.Right - extent.X));
    FCalendar->SetBounds(corner.X, corner.Y, extent.X, extent.Y);
    FDropped = true;
    FCalendar->Show();
    // With the capture, presses outside the calendar come to it as well, and its MouseDown closes
    // it on them.
    FCalendar->SetMouseCapture(true);
    Invalidate();
}

void TDateTimePicker::CloseUp(bool accept)
{
    if (!FDropped)
        return;
    // Cleared first, because giving up the capture makes the calendar call CloseUp(false) in turn.
    // That call returns at the test above, and an accepted choice is not lost.
    FDropped = false;
    if (FCalendar->GetMouseCapture())
        FCalendar->SetMouseCapture(false);
    FCalendar->Hide();
    Invalidate();
    if (!accept)
        return;
    // Only the date comes from the calendar; hour, minute and second stay those of the picker.
    uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDate(FCalendar->GetDate(), year, month, day);
    DecodeTime(FDateTime, hour, minute, second, msec);
    FDateTime = DateAndTime(year, month, day, hour, minute, second);
    Change();
}

void TDateTimePicker::SetDateTime(TDateTime value)
{
    // Setting the value from code does not raise OnChange, unlike edits by the user, which end in
    // Change.
    FDateTime = value;
    Invalidate();
}

void TDateTimePicker::SetKind(TDateTimeKind value)
{
    FKind = value;
    FField = 0;
    Invalidate();
}

void TDateTimePicker::SetFormat(const QString& value)
{
    FFormat = value;
    // The new format may have fewer parts or other ones, so the choice returns to the first and
    // half-typed digits are dropped.
    FField = 0;
    FTyped.clear();
    Invalidate();
}

// An empty format stands for the locale's, written in the picker's letters.
std::vector<TDateTimePicker::TPart> TDateTimePicker::Parts() const
{
    QString format = FFormat;
    if (format.isEmpty()) {
        const TFormatSettings& settings = FormatSettings();
        // Lowered first, since only one letter may then be raised: M sets months apart from
        // minutes, and H asks for the 24-hour clock. DD/MM/YYYY becomes dd/MM/yyyy, and hh:mm:ss
        // becomes HH:mm:ss.
        format = FKind == dtkDate ? settings.ShortDateFormat.toLower().replace(QLatin1Char('m'), QLatin1Char('M'))
                                  : settings.LongTimeFormat.toLower().replace(QLatin1Char('h'), QLatin1Char('H'));
    }
    std::vector<TPart> parts;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        // Quoted text is shown as it is, even where it holds picker letters. Without a closing
        // quote it takes the rest of the format.
        if (c == u'\'') {
            const qsizetype end = format.indexOf(u'\'', i + 1);
            const qsizetype stop = end < 0 ? format.size() : end;
            parts.push_back({QChar(), 0, format.mid(i + 1, stop - i - 1)});
            i = stop + 1;
            continue;
        }
        // Repeats of one character form one part: dd/MM/yyyy gives five, of which the two slashes
        // are plain text.
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run) == c)
            ++run;
        if (IsPickerLetter(c))
            parts.push_back({c, static_cast<int>(run), QString()});
        else
            parts.push_back({QChar(), 0, format.mid(i, run)});
        i += run;
    }
    return parts;
}

QString TDateTimePicker::PartText(const TPart& part) const
{
    if (part.Letter.isNull())
        return part.Text;
    uint16_t year = 0, month = 0, day = 0, dow = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateFully(FDateTime, year, month, day, dow);
    DecodeTime(FDateTime, hour, minute, second, msec);
    const TFormatSettings& settings = FormatSettings();
    const int width = std::min(part.Width, 2);
    // The 12-hour clock has no 0: hour 0 shows as 12, 12 stays 12 and 13 shows as 1.
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    switch (part.Letter.unicode()) {
    case u'd':
        // Three letters give the short name and more the long one. The name lists begin with
        // Sunday, which is day 1, and (1 + 6) % 7 is 0.
        if (part.Width >= 3)
            return (part.Width == 3 ? settings.ShortDayNames : settings.LongDayNames)[(dow + 6) % 7];
        return Padded(day, width);
    case u'M':
        if (part.Width >= 3)
            return (part.Width == 3 ? settings.ShortMonthNames : settings.LongMonthNames)[month - 1];
        return Padded(month, width);
    case u'y':
        // One or two letters show the last two digits of the year, and more show four.
        return part.Width <= 2 ? Padded(year % 100, 2) : Padded(year, 4);
    case u'h':
        return Padded(hour12, width);
    case u'H':
        return Padded(hour, width);
    case u'm':
        return Padded(minute, width);
    case u's':
        return Padded(second, width);
    default: {
        const QString text = hour < 12 ? settings.TimeAMString : settings.TimePMString;
        // A single letter shows only the first character of the morning or afternoon text.
        return part.Width == 1 ? text.left(1) : text;
    }
    }
}

QString TDateTimePicker::GetText() const
{
    QString text;
    for (const TPart& part : Parts())
        text += PartText(part);
    return text;
}

std::vector<int> TDateTimePicker::Fields() const
{
    // Places in Parts() of the parts that stand for a value. FField counts within this list: for
    // dd/MM/yyyy it holds 0, 2 and 4, so FField 1 is the month.
    std::vector<int> fields;
    const std::vector<TPart> parts = Parts();
    for (size_t i = 0; i < parts.size(); ++i)
        if (!parts[i].Letter.isNull())
            fields.push_back(static_cast<int>(i));
    return fields;
}

void TDateTimePicker::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_GETDLGCODE:
        // While the calendar is down, Enter and Escape are the calendar's.
        message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (FDropped ? DLGC_WANTALLKEYS : 0);
        return;
    case WM_KILLFOCUS:
    case CM_CANCELMODE:
        // Losing the focus or a cancel closes the calendar without taking over its date.
        CloseUp(false);
        Invalidate();
        break;
    case WM_SETFOCUS:
        Invalidate();
        break;
    default:
        break;
    }
    TCustomControl::Dispatch(message);
}

void TDateTimePicker::Change()
{
    Invalidate();
    if (OnChange)
        OnChange(this);
}

// Sets one part, keeping the others; a day past the month's end becomes its last day.
void TDateTimePicker::SetPartValue(QChar letter, int value)
{
    uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDate(FDateTime, year, month, day);
    DecodeTime(FDateTime, hour, minute, second, msec);
    int y = year, mo = month, d = day, h = hour, mi = minute, s = second;
    switch (letter.unicode()) {
    case u'd':
        d = value;
        break;
    case u'M':
        mo = value;
        break;
    case u'y':
        y = value;
        break;
    case u'h':
    case u'H':
        h = value;
        break;
    case u'm':
        mi = value;
        break;
    case u's':
        s = value;
        break;
    default:
        // Only the morning or afternoon letter gets here. The value is ignored and the hour moves
        // by half a day: 9 becomes 21, and 21 becomes 9.
        h = (h + 12) % 24;
        break;
    }
    mo = std::clamp(mo, 1, 12);
    y = std::clamp(y, 1, 9999);
    // Limited last, once month and year are settled: 31 January 2023 set to month 2 becomes 28
    // February.
    d = std::clamp(d, 1, static_cast<int>(DaysInAMonth(y, mo)));
    FDateTime = DateAndTime(y, mo, d, h, mi, s);
    Change();
}

void TDateTimePicker::Step(int delta)
{
    const std::vector<int> fields = Fields();
    if (fields.empty())
        return;
    // The remainder keeps FField within the list whatever the number of fields.
    const TPart part = Parts()[static_cast<size_t>(fields[static_cast<size_t>(FField) % fields.size()])];
    const QString shown = PartText(part);
    const struct {
        char16_t Letter;
        int Low, High;
    } ranges[] = {{u'd', 1, 31}, {u'M', 1, 12}, {u'y', 1, 9999}, {u'h', 0, 23}, {u'H', 0, 23},
                  {u'm', 0, 59}, {u's', 0, 59}};
    uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDate(FDateTime, year, month, day);
    DecodeTime(FDateTime, hour, minute, second, msec);
    // Must keep the order of ranges, as the loop uses one index for both.
    const int current[] = {day, month, year, hour, hour, minute, second};
    for (size_t i = 0; i < std::size(ranges); ++i)
        if (part.Letter == QChar(ranges[i].Letter)) {
            // The last day depends on the month being shown, so the 31 in the table is not used
            // for days.
            const int high = part.Letter == u'd' ? DaysInAMonth(year, month) : ranges[i].High;
            int value = current[i] + delta;
            // Stepping past an end wraps within the part and carries nothing over: 31 January plus
            // one day gives 1 January.
            value = value > high ? ranges[i].Low : value < ranges[i].Low ? high : value;
            SetPartValue(part.Letter, value);
            return;
        }
    // No range matched, so this is the morning or afternoon part. It is left alone when the locale
    // has no text for it, as nothing would be seen to change.
    if (!shown.isEmpty())
        SetPartValue(part.Letter, 0);
}

// Digits fill the chosen part; once it is full the next part is chosen.
void TDateTimePicker::TypeDigit(int digit)
{
    const std::vector<int> fields = Fields();
    if (fields.empty())
        return;
    const TPart part = Parts()[static_cast<size_t>(fields[static_cast<size_t>(FField) % fields.size()])];
    // Parts shown as words take no digits.
    if (part.Letter == u't' || (part.Letter == u'd' && part.Width >= 3) || (part.Letter == u'M' && part.Width >= 3))
        return;
    FTyped += QChar(u'0' + digit);
    const int maxDigits = part.Letter == u'y' && part.Width > 2 ? 4 : 2;
    int value = FTyped.toInt();
    // Two typed digits mean a year from 2000 on: 24 gives 2024.
    if (part.Letter == u'y' && part.Width <= 2)
        value += 2000;
    // A day or month of 0 is kept as typed but not applied. Typing 0 and then 7 waits at the first
    // digit and sets 7 at the second.
    if (value > 0 || (part.Letter != u'd' && part.Letter != u'M'))
        SetPartValue(part.Letter, value);
    if (FTyped.size() >= maxDigits) {
        FTyped.clear();
        FField = (FField + 1) % static_cast<int>(fields.size());
    }
}

void TDateTimePicker::KeyDown(uint16_t& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    // Tested before the keys of the open calendar, so the same keys that open it close it too,
    // leaving the date unchanged.
    if (FKind == dtkDate && (key == VK_F4 || ((key == VK_DOWN || key == VK_UP) && shift.Contains(ssAlt)))) {
        SetDroppedDown(!FDropped);
        key = 0;
        return;
    }
    if (FDropped) {
        // Arrows move a day or a week, Page Up and Page Down a month.
        const TDateTime date = FCalendar->GetDate();
        const struct {
            uint16_t Key;
            int Days;
            int Months;
        } moves[] = {{VK_LEFT, -1, 0}, {VK_RIGHT, 1, 0}, {VK_UP, -7, 0}, {VK_DOWN, 7, 0}, {VK_PRIOR, 0, -1},
                     {VK_NEXT, 0, 1}};
        for (const auto& move : moves)
            if (key == move.Key)
                FCalendar->MoveTo(move.Months ? IncMonth(date, move.Months) : date + move.Days);
        if (key == VK_RETURN || key == VK_ESCAPE)
            CloseUp(key == VK_RETURN);
        // While the calendar is down, keys that mean nothing to it are swallowed as well, so they
        // cannot edit the picker behind it.
        key = 0;
        return;
    }
    const int count = static_cast<int>(Fields().size());
    if (count == 0)
        return;
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
        FTyped.clear();
        // Adding count - 1 steps back without going below zero: among 3 parts, Left from part 0
        // goes to part 2.
        FField = (FField + (key == VK_RIGHT ? 1 : count - 1)) % count;
        Invalidate();
        key = 0;
        break;
    case VK_UP:
    case VK_DOWN:
        // Digits typed so far are dropped, so the next digit starts the part afresh instead of
        // joining them.
        FTyped.clear();
        Step(key == VK_UP ? 1 : -1);
        key = 0;
        break;
    default:
        break;
    }
}

void TDateTimePicker::KeyPress(QChar& key)
{
    TCustomControl::KeyPress(key);
    if (key.isDigit()) {
        TypeDigit(key.digitValue());
        // Clearing the key marks the digit as used.
        key = QChar();
    }
}

void TDateTimePicker::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    if (CanFocus() && !Focused())
        SetFocus();
    if (button == mbLeft && ButtonRect().Contains(x, y))
        SetDroppedDown(!FDropped);
}

void TDateTimePicker::Paint()
{
    TCanvas& canvas = *GetCanvas();
    TRect client = GetClientRect();
    canvas.GetBrush()->SetColor(GetEnabled() ? GetColor() : clBtnFace);
    canvas.FillRect(client);
    DrawEdge(canvas, client, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    if (TRect button = ButtonRect(); !button.IsEmpty())
        DrawFrameControl(canvas, button, DFC_SCROLL,
                         DFCS_SCROLLCOMBOBOX | (FDropped ? DFCS_PUSHED | DFCS_FLAT : 0u) |
                             (GetEnabled() ? 0u : DFCS_INACTIVE));
    canvas.SetFont(GetFont());
    canvas.GetFont()->SetColor(GetEnabled() ? clWindowText : clGrayText);
    const std::vector<TPart> parts = Parts();
    const std::vector<int> fields = Fields();
    // Without the focus no part is highlighted, as -1 matches no index.
    const int chosen = Focused() && !fields.empty() ? fields[static_cast<size_t>(FField) % fields.size()] : -1;
    int32_t x = client.Left + 2;
    // Measured once on a digit, so the parts all share one height whatever their text.
    const int32_t y = client.Top + (client.Height() - canvas.TextHeight(QStringLiteral("0"))) / 2;
    for (size_t i = 0; i < parts.size(); ++i) {
        const QString text = PartText(parts[i]);
        const int32_t width = canvas.TextWidth(text);
        const bool highlighted = static_cast<int>(i) == chosen;
        canvas.GetBrush()->SetColor(highlighted ? clHighlight : GetEnabled() ? GetColor() : clBtnFace);
        canvas.GetFont()->SetColor(highlighted ? clHighlightText : GetEnabled() ? clWindowText : clGrayText);
        canvas.TextOut(x, y, text);
        x += width;
    }
}

// ---------------------------------------------------------------------------
// TDateTimeCalendar

VELMIRA_CLASS_INFO(TDateTimeCalendar, table) {}

namespace {

constexpr int32_t CalendarMargin = 4;
constexpr int32_t CalendarCellWidth = 25;
constexpr int32_t CalendarCellHeight = 16;
constexpr int32_t CalendarTitleHeight = 24;
constexpr int32_t CalendarNamesHeight = 18;
constexpr int32_t CalendarTodayHeight = 18;
// A month can touch six weeks: 31 days beginning on a Saturday need 6 + 31 = 37 cells, and five
// rows have only 35.
constexpr int32_t CalendarWeeks = 6;
constexpr int32_t CalendarArrowSize = 16;

// The 1 is the frame. The first week starts at 1 + 24 + 18 = 43, and six rows of 16 end at 139.
constexpr int32_t CalendarDaysTop = 1 + CalendarTitleHeight + CalendarNamesHeight;
constexpr int32_t CalendarDaysBottom = CalendarDaysTop + CalendarWeeks * CalendarCellHeight;

} // namespace

TDateTimeCalendar::TDateTimeCalendar(TDateTimePicker* picker) : TCustomControl(picker), FPicker(picker)
{
    // It holds the mouse from dropping down to closing, not per press.
    FControlStyle = {csOpaque};
    TWinControl::SetVisible(false);
    SetTabStop(false);
    SetColor(clWindow);
}

void TDateTimeCalendar::CreateParams(TCreateParams& params)
{
    params.Style = WS_POPUP;
    // Not being activated leaves the focus with the picker, which handles the calendar's keys and
    // would close it on losing the focus.
    params.ExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
}

TPoint TDateTimeCalendar::Extent() const
{
    const int32_t today = FPicker->GetShowToday() ? CalendarTodayHeight + 2 : CalendarMargin;
    // The width is 2 + 8 + 175 = 185. The height with the line for today is 139 + 20 + 1 = 160,
    // and 144 without it.
    return TPoint(2 + 2 * CalendarMargin + 7 * CalendarCellWidth, CalendarDaysBottom + today + 1);
}

void TDateTimeCalendar::Open(TDateTime date)
{
    FYear = 0;
    MoveTo(date);
}

void TDateTimeCalendar::MoveTo(TDateTime date)
{
    uint16_t year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    // Decoding and encoding again drops the time of day, so PaintDays can compare whole days for
    // equality. The month on show follows the date.
    FDate = EncodeDate(year, month, day);
    FYear = year;
    FMonth = month;
    Invalidate();
}

TDateTime TDateTimeCalendar::FirstShown() const
{
    const TDateTime first = EncodeDate(FYear, FMonth, 1);
    // Goes back to the Sunday on or before the first of the month. DayOfWeek gives 1 for Sunday,
    // so a month that begins on a Wednesday (4) starts 3 days earlier.
    return first - (DayOfWeek(first) - 1);
}

TRect TDateTimeCalendar::DayRect(TDateTime date) const
{
    // The cell number counts from the first day shown. Cell 10 is column 3 of the second row, at x
    // = 1 + 4 + 75 = 80 and y = 43 + 16 = 59; a day outside the 42 cells gets an empty rectangle.
    const double index = std::floor(date) - FirstShown();
    if (index < 0 || index >= 7 * CalendarWeeks)
        return TRect();
    const auto cell = static_cast<int32_t>(index);
    const int32_t left = 1 + CalendarMargin + cell % 7 * CalendarCellWidth;
    const int32_t top = CalendarDaysTop + cell / 7 * CalendarCellHeight;
    return TRect(left, top, left + CalendarCellWidth, top + CalendarCellHeight);
}

TRect TDateTimeCalendar::TodayRect() const
{
    // The empty rectangle makes MouseUp miss the line and PaintToday skip it.
    if (!FPicker->GetShowToday())
        return TRect();
    const int32_t top = CalendarDaysBottom + 2;
    return TRect(1 + CalendarMargin, top, Extent().X - 1 - CalendarMargin, top + CalendarTodayHeight);
}

TRect TDateTimeCalendar::PriorRect() const
{
    const int32_t top = 1 + (CalendarTitleHeight - CalendarArrowSize) / 2;
    return TRect(1 + CalendarMargin, top, 1 + CalendarMargin + CalendarArrowSize, top + CalendarArrowSize);
}

TRect TDateTimeCalendar::NextRect() const
{
    const int32_t right = Extent().X - 1 - CalendarMargin;
    const TRect prior = PriorRect();
    return TRect(right - CalendarArrowSize, prior.Top, right, prior.Bottom);
}

void TDateTimeCalendar::Dispatch(TMessage& message)
{
    // A capture change that names the calendar itself is no loss and must not close it.
    if ((message.Msg == WM_CAPTURECHANGED && message.LParam != PointerToParam(this)) ||
        message.Msg == CM_CANCELMODE)
        FPicker->CloseUp(false);
    TCustomControl::Dispatch(message);
}

void TDateTimeCalendar::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    // A press outside closes the calendar; the arrows turn the months.
    if (!GetClientRect().Contains(x, y)) {
        FPicker->CloseUp(false);
        return;
    }
    // The chosen date moves by a month along with the page, and the calendar stays open: the
    // arrows lie above the day cells, so the release picks no day.
    if (button == mbLeft && (PriorRect().Contains(x, y) || NextRect().Contains(x, y)))
        MoveTo(IncMonth(FDate, PriorRect().Contains(x, y) ? -1 : 1));
    TControl::MouseDown(button, shift, x, y);
}

void TDateTimeCalendar::MouseUp(TMouseButton button, TShiftState, int32_t x, int32_t y)
{
    if (button != mbLeft)
        return;
    // The choice is made on release, so a press may slide to another day before it counts.
    if (TodayRect().Contains(x, y)) {
        MoveTo(Date());
        FPicker->CloseUp(true);
        return;
    }
    const TDateTime first = FirstShown();
    // Days of the neighbouring months that fill the first and last weeks can be picked too.
    for (int32_t i = 0; i < 7 * CalendarWeeks; ++i)
        if (DayRect(first + i).Contains(x, y)) {
            // Must come before CloseUp, which reads the calendar's date.
            MoveTo(first + i);
            FPicker->CloseUp(true);
            return;
        }
}

void TDateTimeCalendar::Paint()
{
    TCanvas& canvas = *GetCanvas();
    const TRect client = GetClientRect();
    canvas.GetBrush()->SetColor(GetColor());
    canvas.FillRect(client);
    canvas.GetBrush()->SetColor(clWindowFrame);
    canvas.FrameRect(client);
    canvas.SetFont(GetFont());
    PaintTitle(canvas);
    PaintDays(canvas);
    PaintToday(canvas);
}

void TDateTimeCalendar::PaintTitle(TCanvas& canvas)
{
    const TRect title(1, 1, GetClientRect().Right - 1, 1 + CalendarTitleHeight);
    canvas.GetBrush()->SetColor(clActiveCaption);
    canvas.FillRect(title);
    TRect prior = PriorRect();
    TRect next = NextRect();
    DrawFrameControl(canvas, prior, DFC_SCROLL, DFCS_SCROLLLEFT);
    DrawFrameControl(canvas, next, DFC_SCROLL, DFCS_SCROLLRIGHT);
    const QString caption = FormatSettings().LongMonthNames[FMonth - 1] + u' ' + QString::number(FYear);
    canvas.GetFont()->SetColor(clCaptionText);
    canvas.GetFont()->SetStyle(TFontStyles{fsBold});
    canvas.TextOut((title.Left + title.Right - canvas.TextWidth(caption)) / 2,
                   title.Top + (title.Height() - canvas.TextHeight(caption)) / 2, caption);
    // Taken off again so that the names and numbers drawn after the title are not bold.
    canvas.GetFont()->SetStyle(TFontStyles{});
    // The names of the days, Sunday first, over a line.
    canvas.GetBrush()->SetColor(GetColor());
    canvas.GetFont()->SetColor(clActiveCaption);
    for (int32_t i = 0; i < 7; ++i) {
        const QString name = FormatSettings().ShortDayNames[static_cast<size_t>(i)];
        const int32_t left = 1 + CalendarMargin + i * CalendarCellWidth;
        canvas.TextOut(left + (CalendarCellWidth - canvas.TextWidth(name)) / 2, title.Bottom + 2, name);
    }
    canvas.GetPen()->SetColor(clGrayText);
    canvas.MoveTo(1 + CalendarMargin, CalendarDaysTop - 2);
    canvas.LineTo(1 + CalendarMargin + 7 * CalendarCellWidth, CalendarDaysTop - 2);
}

void TDateTimeCalendar::PaintDays(TCanvas& canvas)
{
    const TDateTime first = FirstShown();
    const TDateTime today = Date();
    for (int32_t i = 0; i < 7 * CalendarWeeks; ++i) {
        const TDateTime day = first + i;
        uint16_t year = 0, month = 0, number = 0;
        DecodeDate(day, year, month, number);
        const TRect cell = DayRect(day);
        // FDate and the cells' days are whole days, so exact comparison works.
        const bool chosen = day == FDate;
        canvas.GetBrush()->SetColor(chosen ? clHighlight : GetColor());
        canvas.FillRect(cell);
        // Days that belong to a neighbouring month are greyed, unless chosen.
        canvas.GetFont()->SetColor(chosen ? clHighlightText : month == FMonth ? clWindowText : clGrayText);
        const QString text = QString::number(number);
        canvas.TextOut(cell.Right - 5 - canvas.TextWidth(text), cell.Top + (cell.Height() - canvas.TextHeight(text)) / 2,
                       text);
        // Drawn after the cell is filled, so today keeps its red frame even when it is the chosen
        // day.
        if (day == today && FPicker->GetShowTodayCircle()) {
            canvas.GetBrush()->SetColor(clRed);
            canvas.FrameRect(cell);
        }
    }
}

void TDateTimeCalendar::PaintToday(TCanvas& canvas)
{
    const TRect line = TodayRect();
    if (line.IsEmpty())
        return;
    TRect mark(line.Left + 2, line.Top + 3, line.Left + 2 + 18, line.Bottom - 3);
    // Only the frame depends on the setting; the text starts after the mark's place either way and
    // does not shift.
    if (FPicker->GetShowTodayCircle()) {
        canvas.GetBrush()->SetColor(clRed);
        canvas.FrameRect(mark);
    }
    const QString text = QStringLiteral("Hoje: ") + DateToStr(Date());
    canvas.GetBrush()->SetColor(GetColor());
    canvas.GetFont()->SetColor(clWindowText);
    canvas.GetFont()->SetStyle(TFontStyles{fsBold});
    canvas.TextOut(mark.Right + 6, line.Top + (line.Height() - canvas.TextHeight(text)) / 2, text);
    canvas.GetFont()->SetStyle(TFontStyles{});
}

// ---------------------------------------------------------------------------
// TStatusBar

VELMIRA_CLASS_INFO(TStatusPanel, table)
{
    table.Property("Text", &TStatusPanel::GetText, &TStatusPanel::SetText);
    table.Property("Width", &TStatusPanel::GetWidth, &TStatusPanel::SetWidth).Default(50);
    table.Property("Alignment", &TStatusPanel::GetAlignment, &TStatusPanel::SetAlignment).Default(taLeftJustify);
}

VELMIRA_CLASS_INFO(TStatusPanels, table)
{
    (void)table;
}

VELMIRA_CLASS_INFO(TStatusBar, table)
{
    table.Property("SimplePanel", &TStatusBar::GetSimplePanel, &TStatusBar::SetSimplePanel).Default(false);
    table.Property("SimpleText", &TStatusBar::GetSimpleText, &TStatusBar::SetSimpleText);
}

TStatusPanel::TStatusPanel(TCollection* collection) : TCollectionItem(collection) {}

void TStatusPanel::SetText(const QString& value)
{
    FText = value;
    Changed(false);
}

void TStatusPanel::SetWidth(int32_t value)
{
    // A negative width is stored as 0, so a panel cannot pull the next ones back over itself.
    FWidth = std::max(0, value);
    Changed(false);
}

void TStatusPanel::SetAlignment(TAlignment value)
{
    FAlignment = value;
    Changed(false);
}

TStatusPanels::TStatusPanels(TStatusBar* statusBar)
    : TOwnedCollection(statusBar, TStatusPanel::ClassInfo()), FStatusBar(statusBar)
{
}

void TStatusPanels::Update(TCollectionItem*)
{
    // Which panel changed does not matter: a new width moves the panels after it, so the whole bar
    // is repainted.
    FStatusBar->Invalidate();
}

TStatusBar::TStatusBar(TComponent* owner) : TCustomControl(owner), FPanels(std::make_unique<TStatusPanels>(this))
{
    FControlStyle = {csOpaque};
    SetBounds(0, 0, 100, 19);
    SetAlign(alBottom);
    SetColor(clBtnFace);
}

TStatusBar::~TStatusBar() = default;

void TStatusBar::SetSimplePanel(bool value)
{
    FSimplePanel = value;
    Invalidate();
}

void TStatusBar::SetSimpleText(const QString& value)
{
    FSimpleText = value;
    Invalidate();
}

void TStatusBar::Paint()
{
    TCanvas& canvas = *GetCanvas();
    const TRect client = GetClientRect();
    canvas.GetBrush()->SetColor(GetColor());
    canvas.FillRect(client);
    canvas.SetFont(GetFont());
    // Simple mode draws one panel across the whole bar; the other panels keep their contents but
    // are not shown.
    if (FSimplePanel) {
        PaintPanel(canvas, client, FSimpleText, taLeftJustify);
        return;
    }
    int32_t left = client.Left;
    for (int32_t i = 0; i < FPanels->GetCount(); ++i) {
        const TStatusPanel* panel = FPanels->GetItems(i);
        const bool last = i + 1 == FPanels->GetCount();
        // The last panel reaches at least to the bar's right edge, and further if its own width
        // asks for it.
        const int32_t right = last ? std::max(client.Right, left + panel->GetWidth()) : left + panel->GetWidth();
        PaintPanel(canvas, TRect(left, client.Top, right, client.Bottom), panel->GetText(), panel->GetAlignment());
        left = right;
    }
}

void TStatusBar::PaintPanel(TCanvas& canvas, TRect face, const QString& text, TAlignment alignment)
{
    // Panels sit apart by two pixels, as the separate sunken boxes show.
    face.Right -= 2;
    DrawEdge(canvas, face, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    canvas.GetBrush()->SetColor(GetColor());
    canvas.GetFont()->SetColor(GetEnabled() ? clBtnText : clGrayText);
    const int32_t width = canvas.TextWidth(text);
    // Placed within the inside of the edge, which DrawEdge has left in face. In 100 pixels a
    // centred text 40 wide starts 30 in, while the other alignments keep 2 pixels from their side.
    const int32_t x = alignment == taRightJustify ? face.Right - 2 - width
                      : alignment == taCenter     ? face.Left + (face.Width() - width) / 2
                                                  : face.Left + 2;
    canvas.TextRect(face, x, face.Top + (face.Height() - canvas.TextHeight(text)) / 2, text);
}
