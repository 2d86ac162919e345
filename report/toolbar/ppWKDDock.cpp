/*
 * Keeps toolbar windows in rows along a form's edges, floats them in small frames of their own,
 * and moves them between the two by mouse or by code. A dock gathers the wished rows and positions
 * of its windows, has ArrangeToolbarRows compute a layout and writes the bounds and effective
 * places back. Changes of place go through the window's SetParent, which keeps the dock's two
 * lists, the docked and floating flags and the floating frame in step. Counters on docks and
 * windows hold layout back meanwhile, and a flag makes it up afterwards. Dragging and sizing run
 * input loops of their own under mouse capture. The last part stores and restores places through
 * callbacks.
 */
#include "report/toolbar/ppWKDDock.h"

#include "platform/core/ComponentStream.h"
#include "platform/ui/InputQueue.h"
#include "platform/ui/MessageHooks.h"
#include "report/toolbar/ppWKDCommon.h"
#include "platform/graphics/TextDraw.h"
#include "report/toolbar/ppWKDDrag.h"
#include "report/foundation/ppIniStorage.h"
#include "report/toolbar/ppWKDItem.h"

#include <algorithm>

namespace {

// A bound line is one pixel thick, so the number of lines present is also the width or height they
// take from the dock: blLeft and blRight together give 2, one of them alone gives 1.
int32_t Count(const TppWKDockBoundLines& lines, TppWKDockBoundLine a, TppWKDockBoundLine b)
{
    return (lines.Contains(a) ? 1 : 0) + (lines.Contains(b) ? 1 : 0);
}

} // namespace

// ---------------------------------------------------------------------------
// Dock

VELMIRA_CLASS_INFO(TppWKBasicBackground, table)
{
    (void)table;
}

VELMIRA_CLASS_INFO(TppWKDock, table)
{
    // SetPosition throws once the dock holds controls, so a reader has to set a differing Position
    // before it adds the dock's windows.
    table.Property("Position", &TppWKDock::GetPosition, &TppWKDock::SetPosition).Default(dpTop);
    table.Property("AllowDrag", &TppWKDock::GetAllowDrag, &TppWKDock::SetAllowDrag).Default(true);
    table.Property("BoundLines", &TppWKDock::GetBoundLines, &TppWKDock::SetBoundLines);
    table.Property("BackgroundOnToolbars", &TppWKDock::GetBackgroundOnToolbars,
                   &TppWKDock::SetBackgroundOnToolbars)
        .Default(true);
    table.Property("FixAlign", &TppWKDock::GetFixAlign, &TppWKDock::SetFixAlign).Default(false);
    table.Property("LimitToOneRow", &TppWKDock::GetLimitToOneRow, &TppWKDock::SetLimitToOneRow).Default(false);
}

// The height of 0 is a starting value: ResizeTo sets the thickness from the rows, while the length
// along the edge follows from the alignment.
TppWKDock::TppWKDock(TComponent* owner) : TCustomControl(owner)
{
    FControlStyle = TControlStyle{csAcceptsControls};
    SetColor(clBtnFace);
    SetAlign(alTop);
    SetBounds(0, 0, 150, 0);
}

// Windows may outlive their dock, so each one found here loses its pointers to it. DockList also
// holds windows that float elsewhere and merely remember this dock as their last one, and the pass
// over the children catches those not listed. A window that knows the dock just as its default is
// told through Notification, as SetDefaultDock asked for that.
TppWKDock::~TppWKDock()
{
    Destroying();
    // The registered handler captures this dock, so a background that lives on must not keep it.
    if (FBackground)
        FBackground->UnregisterChangeHandler();
    // The windows outlive these lists while the window controls free them.
    auto forget = [this](TppWKCustomDockableWindow* w) {
        // FDocked is cleared together with FCurrentDock, so that the window's frame code no longer
        // counts a docked border.
        if (w->FCurrentDock == this) {
            w->FCurrentDock = nullptr;
            w->FDocked = false;
        }
        if (w->FLastDock == this)
            w->FLastDock = nullptr;
        if (w->FDefaultDock == this)
            w->FDefaultDock = nullptr;
    };
    for (auto* w : DockList)
        forget(w);
    for (int32_t i = 0; i < GetControlCount(); ++i)
        if (auto* w = dynamic_cast<TppWKCustomDockableWindow*>(GetControl(i)))
            forget(w);
    DockList.clear();
    DockVisibleList.clear();
}

// The index runs over the visible list, so a hidden window has none outside the designer.
// ArrangeToolbars sorts that list into the arranged order, hence the same index may name another
// window after an arrangement.
TppWKCustomDockableWindow* TppWKDock::GetToolbars(int32_t index) const
{
    if (index < 0 || index >= GetToolbarCount())
        throw EListError(QStringLiteral("TppWKDock.GetToolbars: index %1 out of range").arg(index));
    return DockVisibleList[static_cast<size_t>(index)];
}

// The whole chain of ancestors is checked, so a dock on a panel inside a toolbar is refused as
// well. The exception comes before the inherited call and leaves the old parent in place; a null
// parent skips the loop and just takes the dock off its form.
void TppWKDock::SetParent(TWinControl* value)
{
    for (TWinControl* p = value; p; p = p->GetParent())
        if (dynamic_cast<TppWKCustomDockableWindow*>(p) || dynamic_cast<TppWKDock*>(p) ||
            dynamic_cast<TppWKFloatingWindowParent*>(p))
            throw EInvalidOperation(
                QStringLiteral("A TWKDock control cannot be placed inside a tool window or another TWKDock"));
    TCustomControl::SetParent(value);
}

void TppWKDock::SetPosition(TppWKDockPosition value)
{
    if (value == FPosition)
        return;
    if (GetControlCount() > 0)
        throw EInvalidOperation(QStringLiteral("Cannot change Position of a TWKDock if it already contains controls"));
    FPosition = value;
    // The position's value is the index, so this order must match the order of the enumeration.
    static constexpr TAlign aligns[] = {alTop, alBottom, alLeft, alRight};
    SetAlign(aligns[value]);
    ArrangeToolbars();
}

// The drag handle is part of each window's frame (see DockedFrameSize), so the frames are
// recalculated before the rows are arranged with the new sizes.
void TppWKDock::SetAllowDrag(bool value)
{
    if (value == FAllowDrag)
        return;
    FAllowDrag = value;
    for (auto* bar : DockVisibleList)
        bar->RecalcNCArea();
    ArrangeToolbars();
}

// The two counts must agree with what WM_NCCALCSIZE takes off, because ResizeTo adds them to the
// thickness of the rows. With blTop and blBottom set and one row of 26 pixels, the dock becomes 28
// high.
void TppWKDock::SetBoundLines(const TppWKDockBoundLines& value)
{
    FBoundLines = value;
    FNonClientWidth = Count(value, blLeft, blRight);
    FNonClientHeight = Count(value, blTop, blBottom);
    RecalcNCArea();
    ArrangeToolbars();
}

void TppWKDock::SetBackground(TppWKBasicBackground* value)
{
    if (value == FBackground)
        return;
    // The old background gives up its handler before the pointer changes; otherwise it would go on
    // repainting a dock that no longer shows it.
    if (FBackground)
        FBackground->UnregisterChangeHandler();
    FBackground = value;
    if (value) {
        // The background is a component that can be freed first: Notification then clears
        // FBackground.
        FreeNotification(value);
        value->RegisterChangeHandler([this] { InvalidateBackground(); });
    }
    InvalidateBackground();
}

void TppWKDock::SetBackgroundOnToolbars(bool value)
{
    if (value == FBkgOnToolbars)
        return;
    FBkgOnToolbars = value;
    InvalidateBackground();
}

void TppWKDock::SetFixAlign(bool value)
{
    if (value == FFixAlign)
        return;
    FFixAlign = value;
    ArrangeToolbars();
}

// SearchDocks asks this for each dock a drag could reach, so a dock with AllowDrag off is no
// target for the mouse. Code can still put a window there with SetCurrentDock.
bool TppWKDock::AcceptsToolbars(TppWKCustomDockableWindow* /*window*/)
{
    return FAllowDrag;
}

void TppWKDock::PaintBackground(TCanvas& canvas, const TRect& rect)
{
    if (FBackground)
        FBackground->PaintBackground(canvas, rect);
}

bool TppWKDock::IsBackgroundShown()
{
    return FBackground && FBackground->HasBackground();
}

bool TppWKDock::ShowsBackgroundOnToolbars()
{
    return FBkgOnToolbars && IsBackgroundShown();
}

// The background is laid out over the client area of the dock's parent, given here in the
// coordinates of the surface being painted. Dock and toolbars thus show matching parts of one
// picture. With the parent's client area at screen (100, 80) and a surface at (100, 110), the
// rectangle starts at (0, -30).
TRect TppWKDock::BackgroundRect(const TPoint& surfaceOrigin) const
{
    const TWinControl* area = GetParent() ? GetParent() : this;
    const TPoint origin = area->ClientToScreen({0, 0});
    return Bounds(origin.X - surfaceOrigin.X, origin.Y - surfaceOrigin.Y, area->GetClientWidth(),
                  area->GetClientHeight());
}

// Toolbars may draw the dock's background in their frames, so they are repainted along with the
// dock.
void TppWKDock::InvalidateBackground()
{
    Invalidate();
    for (TppWKCustomDockableWindow* window : DockVisibleList)
        window->Invalidate();
}

void TppWKDock::BoundsChanged(const TRect& oldBounds)
{
    TCustomControl::BoundsChanged(oldBounds);
    // The picture is anchored to the parent, not to the dock, so a dock that moves shows another
    // part of it and has to be repainted. A change of size alone leaves the anchoring as it was.
    if (GetBoundsRect().TopLeft() != oldBounds.TopLeft() && IsBackgroundShown())
        InvalidateBackground();
}

void TppWKDock::BeginUpdate()
{
    ++FDisableArrangeToolbars;
}

// Calls nest, and the arrangement runs when the outermost update ends, provided one was asked for
// meanwhile. A call without a matching BeginUpdate is ignored, so the counter cannot fall below
// zero.
void TppWKDock::EndUpdate()
{
    if (FDisableArrangeToolbars <= 0)
        return;
    if (--FDisableArrangeToolbars == 0 && FArrangeToolbarsNeeded)
        ArrangeToolbars();
}

// Answers -1 when the list is empty, and also when no listed window has been arranged yet, since
// SetParent sets the effective row to -1. Callers rely on this: a loop up to the result does
// nothing, and GetRowAtOffset then answers row 0.
int32_t TppWKDock::GetHighestRow(bool highestEffective) const
{
    int32_t highest = -1;
    for (auto* bar : DockList)
        highest = std::max(highest, highestEffective ? bar->FEffectiveDockRow : bar->FDockRow);
    return highest;
}

// DockList can hold windows that are elsewhere and only remember this dock, so the parent is
// compared first. In the designer hidden windows count too, as they keep their room there.
bool TppWKDock::IsVisibleChild(const TppWKCustomDockableWindow* bar) const
{
    return bar->GetParent() == this &&
           (bar->GetVisible() || GetComponentState().Contains(csDesigning));
}

// The row is as thick as its thickest window: toolbars 24 and 30 pixels high in a horizontal dock
// give 30. fullSize takes the setting of the last window found in the row. A row without visible
// windows, or a negative one, gives 0 and false.
int32_t TppWKDock::GetCurrentRowSize(int32_t row, bool& fullSize) const
{
    fullSize = false;
    if (row < 0)
        return 0;
    int32_t size = 0;
    for (auto* bar : DockList)
        if (IsVisibleChild(bar) && bar->FEffectiveDockRow == row) {
            size = std::max(size, IsVertical() ? bar->GetWidth() : bar->GetHeight());
            fullSize = bar->FFullSize;
        }
    return size;
}

// Unlike GetCurrentRowSize this goes by the row size each window was given at the last
// arrangement, not by its present bounds, and it can leave one window out of the count.
int32_t TppWKDock::GetMinRowSize(int32_t row, const TppWKCustomDockableWindow* exclude) const
{
    if (row < 0)
        return 0;
    int32_t size = 0;
    for (auto* bar : DockList)
        if (bar != exclude && IsVisibleChild(bar) && bar->FEffectiveDockRow == row)
            size = std::max(size, bar->FLastRowSize);
    return size;
}

// Adds up the row sizes until the sum passes the offset. With rows of 26 and 30 pixels, offset 40
// lies in row 1, since 26 does not pass it and 56 does; offset 60 lies behind both and gives row
// 2, a new one. Rows without visible windows are skipped.
int32_t TppWKDock::GetRowAtOffset(int32_t offset) const
{
    const int32_t highest = GetHighestRow(true);
    int32_t sum = 0;
    for (int32_t row = 0; row <= highest; ++row) {
        bool fullSize = false;
        const int32_t size = GetCurrentRowSize(row, fullSize);
        if (size == 0)
            continue;
        sum += size;
        if (sum > offset)
            return row;
    }
    return highest + 1;
}

// DockList is wider than the visible list: it holds hidden windows and those that keep this dock
// as their last. A newly added window is watched, so that Notification can drop it from both lists
// when it is freed.
void TppWKDock::UpdateDockList(bool inserting, TppWKCustomDockableWindow* bar)
{
    if (inserting) {
        if (ListAddUnique(DockList, bar))
            FreeNotification(bar);
    } else {
        ListRemoveAndRelease(DockList, bar);
    }
    UpdateVisibleList(bar, false);
}

// Brings the visible list in line with IsVisibleChild. When nothing changes there is no
// arrangement and no event, so it may be called freely. SetParent passes forceRemove because the
// leaving window is still a child of this dock at that moment.
void TppWKDock::UpdateVisibleList(TppWKCustomDockableWindow* bar, bool forceRemove)
{
    const bool member = std::find(DockVisibleList.begin(), DockVisibleList.end(), bar) != DockVisibleList.end();
    const bool belongs = !forceRemove && IsVisibleChild(bar);
    if (member == belongs)
        return;
    if (belongs)
        DockVisibleList.push_back(bar);
    else
        ListRemoveAndRelease(DockVisibleList, bar);
    ArrangeToolbars();
    if (OnInsertRemoveBar)
        OnInsertRemoveBar(this, belongs, bar);
}

// Makes the places the user sees the wished ones. BeginMoving does this before a drag, so that
// rows compared with the cursor and rows stored in the windows mean the same thing.
void TppWKDock::AdoptEffectivePositions()
{
    for (auto* bar : DockVisibleList) {
        bar->FDockRow = bar->FEffectiveDockRow;
        bar->FDockPos = bar->FEffectiveDockPos;
    }
}

int32_t TppWKDock::DockLength() const
{
    return std::max(0, IsVertical() ? GetClientHeight() : GetClientWidth());
}

// Takes the thickness of the rows without the bound lines and adds those itself. A dock at the
// right or bottom keeps its outer edge: with Left 500 and Width 30, a new total of 60 moves Left
// to 470 and leaves the right edge at 530.
void TppWKDock::ResizeTo(int32_t thickness)
{
    const TAlign align = GetAlign();
    if (align == alClient || align == alCustom)
        return;
    const bool vertical = IsVertical();
    const int32_t total = thickness + (vertical ? FNonClientWidth : FNonClientHeight);
    if (vertical) {
        const int32_t left = align == alRight ? GetLeft() + GetWidth() - total : GetLeft();
        SetBounds(left, GetTop(), total, GetHeight());
    } else {
        const int32_t top = align == alBottom ? GetTop() + GetHeight() - total : GetTop();
        SetBounds(GetLeft(), top, GetWidth(), total);
    }
}

// Turns the wishes of the listed windows into bounds in three steps: describe the windows in bars,
// let ArrangeToolbarRows compute, write the results back. A call that is held back leaves
// FCommitNewPositions standing, so the commit is carried out by the arrangement that follows
// later.
void TppWKDock::ArrangeToolbars()
{
    if (FDisableArrangeToolbars > 0 || GetComponentState().Contains(csLoading)) {
        FArrangeToolbarsNeeded = true;
        return;
    }
    // Setting bounds below can lead back here through AlignControls or ArrangeContent. The raised
    // counter turns those calls into mere requests, which the guard then drops, as this run
    // already covers them. The guard works on each way out, exceptions included, and ends the
    // commit, which is meant for one arrangement.
    ++FDisableArrangeToolbars;
    struct TGuard {
        TppWKDock* Dock;
        ~TGuard()
        {
            --Dock->FDisableArrangeToolbars;
            Dock->FArrangeToolbarsNeeded = false;
            Dock->FCommitNewPositions = false;
        }
    } guard{this};

    const bool designing = GetComponentState().Contains(csDesigning);
    // Without visible windows there are no rows to compute: the dock shrinks to nothing, to 1
    // pixel with FixAlign, or to 9 pixels in the designer, where Paint outlines it.
    if (std::none_of(DockList.begin(), DockList.end(), [&](auto* bar) { return IsVisibleChild(bar); })) {
        ResizeTo(designing ? 9 : (FFixAlign ? 1 : 0));
        return;
    }
    // Runs backwards so that erasing does not shift windows still to be looked at. The visible
    // list comes first, because after the erase DockList[i] is a different window.
    for (size_t i = DockList.size(); i-- > 0;)
        if (DockList[i]->GetComponentState().Contains(csDestroying)) {
            ListRemoveAndRelease(DockVisibleList, DockList[i]);
            DockList.erase(DockList.begin() + static_cast<std::ptrdiff_t>(i));
        }
    // This overwrites the wished rows themselves, so turning LimitToOneRow off later does not
    // bring the former rows back.
    if (FLimitToOneRow)
        for (auto* bar : DockList)
            bar->FDockRow = 0;

    const bool vertical = IsVertical();
    // An entry has the same index as its window in DockList. DragIndex and the indices in the
    // result's Order refer to this numbering, so DockList must not change before they are used.
    std::vector<TppWKArrangeBar> bars(DockList.size());
    for (size_t i = 0; i < DockList.size(); ++i) {
        TppWKCustomDockableWindow* w = DockList[i];
        auto& bar = bars[i];
        bar.DockRow = w->FDockRow;
        bar.DockPos = w->FDockPos;
        bar.VisibleChild = IsVisibleChild(w);
        bar.FullSize = w->FFullSize;
        bar.Stretch = w->FStretch;
        bar.InsertRowBefore = w->FInsertRowBefore;
        bar.ShrinkMode = w->EffectiveShrinkMode();
        bar.NonClientSize = {w->NonClientWidth(), w->NonClientHeight()};
        bar.BaseSize = w->BaseClientSize();
        bar.ClientSize = {w->GetClientWidth(), w->GetClientHeight()};
        // A window cannot be required to stay longer than its natural length, frame included: with
        // a base length of 100 and a frame of 10, a minimum of 150 is cut to 110.
        bar.MinShrunkSize = std::min(w->MinShrunkSize(), vertical ? bar.BaseSize.Y + bar.NonClientSize.Y
                                                                   : bar.BaseSize.X + bar.NonClientSize.X);
        bar.CurrentSize = w->FCurrentSize;
        // Lets the layout try out a length. CalcArrangedSize finds the length in FCurrentSize, so
        // it is set for the call and put back after it; the first argument false keeps this a
        // trial, and the length finally chosen is stored further down.
        bar.ArrangedSize = [this, w](int32_t currentSize) {
            const int32_t saved = w->FCurrentSize;
            w->FCurrentSize = currentSize;
            const TPoint size = w->CalcArrangedSize(false, 0, this, false);
            w->FCurrentSize = saved;
            return size;
        };
    }
    TppWKArrangeParams params;
    params.Vertical = vertical;
    params.DockLength = DockLength();
    params.LimitToOneRow = FLimitToOneRow;
    const auto drag = std::find(DockList.begin(), DockList.end(), FDragToolbar);
    // An index of -1 means that no window listed in this dock is being dragged.
    params.DragIndex = drag == DockList.end() ? -1 : static_cast<int32_t>(drag - DockList.begin());
    params.DragSplitting = FDragSplitting;
    params.Commit = FCommitNewPositions;
    const auto result = ArrangeToolbarRows(bars, params);
    // BeginMoving reads this after its first arrangement to learn whether the dragged toolbar may
    // be split off within its row.
    FDragCanSplit = result.DragCanSplit;

    std::vector<TppWKCustomDockableWindow*> ordered;
    for (int32_t index : result.Order)
        ordered.push_back(DockList[static_cast<size_t>(index)]);
    // The visible list follows the computed order, which GetToolbars hands out. A window absent
    // from the order would go to the end.
    std::stable_sort(DockVisibleList.begin(), DockVisibleList.end(), [&](auto* a, auto* b) {
        return std::find(ordered.begin(), ordered.end(), a) < std::find(ordered.begin(), ordered.end(), b);
    });
    // The bars are numbered like the list as it was before the commit, and the commit replaces
    // DockList by the ordered one. The copy keeps windows and bars together in both loops.
    const std::vector<TppWKCustomDockableWindow*> windows = DockList;
    for (size_t i = 0; i < windows.size(); ++i) {
        TppWKCustomDockableWindow* w = windows[i];
        const auto& bar = bars[i];
        w->FEffectiveDockRow = bar.EffectiveRow;
        w->FEffectiveDockPos = bar.EffectivePos;
        w->FLastRowSize = bar.LastRowSize;
        // The effective place is stored at each arrangement, the wished one just on a commit. A
        // window pushed aside for lack of room therefore keeps its wish and can return to it once
        // there is room again.
        if (FCommitNewPositions) {
            w->FDockRow = bar.DockRow;
            w->FDockPos = bar.DockPos;
        }
    }
    if (FCommitNewPositions)
        DockList = ordered;
    for (size_t i = 0; i < windows.size(); ++i) {
        TppWKCustomDockableWindow* w = windows[i];
        const auto& bar = bars[i];
        if (!IsVisibleChild(w))
            continue;
        // The raised counter tells the window's SetBounds that the dock is moving it. In the
        // designer the change would otherwise be taken for a move by hand and give the window a
        // new row and position.
        ++w->FUpdatingBounds;
        w->FArrangeNeeded = w->FArrangeNeeded || bar.NeedsArrange;
        const TRect& r = bar.Bounds;
        w->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        w->FCurrentSize = bar.CurrentSize;
        --w->FUpdatingBounds;
        // ArrangeContent lays out the items in the new bounds and then asks the dock to arrange;
        // that request ends at the raised counter, so the two do not call each other without end.
        if (w->FArrangeNeeded)
            w->ArrangeContent();
    }
    ResizeTo(result.Thickness);
}

// The rows decide where the children go, so the inherited alignment is replaced and whatever
// triggers it leads to a new arrangement.
void TppWKDock::AlignControls(TControl* /*control*/, TRect& /*rect*/)
{
    ArrangeToolbars();
}

void TppWKDock::Loaded()
{
    TCustomControl::Loaded();
    // Arrangements asked for during loading were held back; this makes up for them once the
    // windows and their properties are there.
    ArrangeToolbars();
}

void TppWKDock::Notification(TComponent* component, TOperation operation)
{
    TCustomControl::Notification(component, operation);
    if (operation != opRemove)
        return;
    if (component == FBackground)
        FBackground = nullptr;
    if (auto* bar = dynamic_cast<TppWKCustomDockableWindow*>(component)) {
        ListRemoveAndRelease(DockList, bar);
        ListRemoveAndRelease(DockVisibleList, bar);
        // A drag in progress must not leave the dock with a pointer to the freed window.
        if (FDragToolbar == bar)
            FDragToolbar = nullptr;
    }
}

// Offers a message to the floating windows that keep this dock in their last place, until one
// answers with a non-zero result, which stays in the message. The loop runs over a copy, since a
// handler may dock, float or free windows and so change DockList.
bool TppWKDock::RelayToFloatingWindows(TMessage& message)
{
    for (TppWKCustomDockableWindow* window : std::vector<TppWKCustomDockableWindow*>(DockList))
        if (window->GetControlStyle().Contains(csMenuEvents) && window->GetFloating() && window->Showing() &&
            window->GetEnabled() &&
            (message.Result = window->Perform(message.Msg, message.WParam, message.LParam)) != 0)
            return true;
    return false;
}

void TppWKDock::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_ERASEBKGND:
        // Paint draws the whole background; a control asking for what lies
        // behind it gets the dock's background through PaintBackground.
        message.Result = 0;
        return;
    case WM_SYSCOLORCHANGE:
        if (FBackground)
            FBackground->SystemColorsChanged();
        break;
    case WM_SYSCOMMAND:
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR:
        // Floating windows have left the form: the keys that would have
        // reached them there come through their dock.
        if (RelayToFloatingWindows(message))
            return;
        break;
    // One pixel per line, matching FNonClientWidth and FNonClientHeight, which ResizeTo adds to
    // the thickness.
    case WM_NCCALCSIZE: {
        auto* r = ParamToPointer<TRect>(message.LParam);
        if (FBoundLines.Contains(blLeft))
            ++r->Left;
        if (FBoundLines.Contains(blTop))
            ++r->Top;
        if (FBoundLines.Contains(blRight))
            --r->Right;
        if (FBoundLines.Contains(blBottom))
            --r->Bottom;
        return;
    }
    // The message carries the canvas to paint on in WParam. Outside the designer a dock without
    // visible toolbars draws no lines. Shadow at the top and left and highlight at the bottom and
    // right make the dock look sunken.
    case WM_NCPAINT: {
        auto* canvas = ParamToPointer<TCanvas>(message.WParam);
        const int32_t w = GetWidth(), h = GetHeight();
        if (FBoundLines.Empty() || (DockVisibleList.empty() && !GetComponentState().Contains(csDesigning)))
            return;
        canvas->FillSolidRect(Rect(0, 0, w, h), ColorToRGB(GetColor()));
        if (FBoundLines.Contains(blTop))
            canvas->FillSolidRect(Rect(0, 0, w, 1), ColorToRGB(clBtnShadow));
        if (FBoundLines.Contains(blLeft))
            canvas->FillSolidRect(Rect(0, 0, 1, h), ColorToRGB(clBtnShadow));
        if (FBoundLines.Contains(blBottom))
            canvas->FillSolidRect(Rect(0, h - 1, w, h), ColorToRGB(clBtnHighlight));
        if (FBoundLines.Contains(blRight))
            canvas->FillSolidRect(Rect(w - 1, 0, w, h), ColorToRGB(clBtnHighlight));
        return;
    }
    default:
        break;
    }
    TCustomControl::Dispatch(message);
}

void TppWKDock::Paint()
{
    TCanvas& canvas = *GetCanvas();
    if (IsBackgroundShown()) {
        PaintBackground(canvas, BackgroundRect(ClientToScreen({0, 0})));
    } else {
        canvas.GetBrush()->SetStyle(bsSolid);
        canvas.GetBrush()->SetColor(GetColor());
        canvas.FillRect(GetClientRect());
    }
    // A form being designed shows where its docks are, even empty ones.
    if (GetComponentState().Contains(csDesigning)) {
        DrawDesignOutline(canvas, GetClientRect());
    }
}

// Floating is tested first, so a dock passed along with it has no say. The answers are 0 for a
// window on its form, 1 floating, 2 in a horizontal dock and 3 in a vertical one.
int DockTypeFor(const TppWKDock* dock, bool floating)
{
    if (floating)
        return 1;
    if (!dock)
        return 0;
    return dock->IsVertical() ? 3 : 2;
}

// ---------------------------------------------------------------------------
// Dockable window

namespace {

// Border on each side of a docked window. DockedFrameSize counts it twice, and the drag handle is
// drawn inside it.
constexpr int32_t ppWKDockedFrame = 2;
// Pixels the cursor moves along its own row before a dragged toolbar splits.
constexpr int32_t ppWKSplitDistance = 10;

} // namespace

VELMIRA_CLASS_INFO(TppWKCustomDockableWindow, table)
{
    using W = TppWKCustomDockableWindow;
    table.Property("Width", &W::GetWidth, &W::SetWidth).Stored(&W::IsSizeStored);
    table.Property("Height", &W::GetHeight, &W::SetHeight).Stored(&W::IsSizeStored);
    table.Property("ActivateParent", &W::GetActivateParent, &W::SetActivateParent).Default(true);
    table.Property("AutoResize", &W::GetAutoResize, &W::SetAutoResize).Default(true);
    table.Property("BorderStyle", &W::GetBorderStyle, &W::SetBorderStyle).Default(bsSingle).TypeName("TBorderStyle");
    table.Property("CloseButtonWhenDocked", &W::GetCloseButtonWhenDocked, &W::SetCloseButtonWhenDocked)
        .Default(false);
    // SetCurrentDock ignores values while loading: a window read from a form gets its dock through
    // the parent it is read into, because SetParent sets FCurrentDock.
    table.Property("CurrentDock", &W::GetCurrentDock, &W::SetCurrentDock);
    table.Property("DblClickUndock", &W::GetDblClickUndock, &W::SetDblClickUndock).Default(true);
    table.Property("DefaultDock", &W::GetDefaultDock, &W::SetDefaultDock);
    table.Property("DockableTo", &W::GetDockableTo, &W::SetDockableTo)
        .Default(TppWKDockableTo{dpTop, dpBottom, dpLeft, dpRight});
    table.Property("DragHandleStyle", &W::GetDragHandleStyle, &W::SetDragHandleStyle).Default(dhSingle);
    table.Property("FloatingMode", &W::GetFloatingMode, &W::SetFloatingMode).Default(fmOnTopOfParentForm);
    table.Property("HideWhenInactive", &W::GetHideWhenInactive, &W::SetHideWhenInactive).Default(true);
    table.Property("LastDock", &W::GetLastDock, &W::SetLastDock).Stored(&W::IsLastDockStored);
    table.Property("Resizable", &W::GetResizable, &W::SetResizable).Default(true);
    table.Property("ShowCaption", &W::GetShowCaption, &W::SetShowCaption).Default(true);
    table.Property("SmoothDrag", &W::GetSmoothDrag, &W::SetSmoothDrag).Default(true);
    table.Property("UseLastDock", &W::GetUseLastDock, &W::SetUseLastDock).Default(true);
    table.Property("OnClose", &W::OnClose, &W::OnClose);
    table.Property("OnCloseQuery", &W::OnCloseQuery, &W::OnCloseQuery);
    table.Property("OnDockChanged", &W::OnDockChanged, &W::OnDockChanged);
    table.Property("OnDockChanging", &W::OnDockChanging, &W::OnDockChanging);
    table.Property("OnDockChangingHidden", &W::OnDockChangingHidden, &W::OnDockChangingHidden);
    table.Property("OnMove", &W::OnMove, &W::OnMove);
    table.Property("OnRecreated", &W::OnRecreated, &W::OnRecreated);
    table.Property("OnRecreating", &W::OnRecreating, &W::OnRecreating);
    table.Property("OnVisibleChanged", &W::OnVisibleChanged, &W::OnVisibleChanged);
    table.Property("DockPos", &TppWKCustomDockableWindow::GetDockPos, &TppWKCustomDockableWindow::SetDockPos)
        .Default(-1);
    table.Property("DockRow", &TppWKCustomDockableWindow::GetDockRow, &TppWKCustomDockableWindow::SetDockRow)
        .Default(0);
    table.Property("FullSize", &TppWKCustomDockableWindow::GetFullSize, &TppWKCustomDockableWindow::SetFullSize)
        .Default(false);
    table.Property("Stretch", &TppWKCustomDockableWindow::GetStretch, &TppWKCustomDockableWindow::SetStretch)
        .Default(false);
    table.Property("CloseButton", &TppWKCustomDockableWindow::GetCloseButton,
                   &TppWKCustomDockableWindow::SetCloseButton)
        .Default(true);
    table.Property("DockMode", &TppWKCustomDockableWindow::GetDockMode, &TppWKCustomDockableWindow::SetDockMode)
        .Default(dmCanFloat);
}

namespace {

// The windows that float now: they follow their forms and the program's
// activation.
std::vector<TppWKCustomDockableWindow*>& FloatingWindows()
{
    // One list for the whole program. SetParent enters a window when it starts to float and
    // removes it when it goes elsewhere; the destructor removes it for good.
    static std::vector<TppWKCustomDockableWindow*> windows;
    return windows;
}

// Activation of the program concerns the floating windows in general, a changed form position just
// those that stay on top of that very form.
void DockableWindowHook(TppWKHookEvent code, TWinControl* wnd, uintptr_t /*wParam*/, intptr_t /*lParam*/)
{
    // UpdateVisibility can run code that docks or frees other windows. So the loop goes over a
    // copy and looks each window up in the live list before it touches it; the lookup compares
    // addresses and does not read the window.
    const auto windows = FloatingWindows();
    for (TppWKCustomDockableWindow* window : windows) {
        const auto& current = FloatingWindows();
        if (std::find(current.begin(), current.end(), window) == current.end())
            continue;
        if (code == hkeActivateApp ||
            (code == hkeWindowPosChanged && window->GetFloatingMode() == fmOnTopOfParentForm && wnd &&
             wnd == window->HostForm()))
            window->UpdateVisibility();
    }
}

} // namespace

TppWKCustomDockableWindow::TppWKCustomDockableWindow(TComponent* owner) : TCustomControl(owner)
{
    FControlStyle = TControlStyle{csAcceptsControls, csClickEvents, csDoubleClicks, csSetCaption};
    SetColor(clBtnFace);
    // Each window subscribes the one shared procedure and its destructor takes it back once, so
    // the two calls must stay paired for the hook service's count to come out right.
    SubscribeHooks(DockableWindowHook, {hkeActivateApp, hkeWindowPosChanged},
                   GetComponentState().Contains(csDesigning));
}

// The lists are cleaned directly, not through UpdateDockList, so a dying window causes no
// arrangement and no OnInsertRemoveBar. The last dock is handled apart, since a floating window is
// still listed there.
TppWKCustomDockableWindow::~TppWKCustomDockableWindow()
{
    Destroying();
    UnsubscribeHooks(DockableWindowHook);
    ListRemoveAndRelease(FloatingWindows(), this);
    if (FCurrentDock) {
        ListRemoveAndRelease(FCurrentDock->DockList, this);
        ListRemoveAndRelease(FCurrentDock->DockVisibleList, this);
    }
    if (FLastDock)
        ListRemoveAndRelease(FLastDock->DockList, this);
    if (FFloatParent) {
        // The pointer is cleared before the frame is deleted, and the window leaves the frame
        // first so that it is no longer its child. The inherited SetParent is called by name to
        // avoid this class's own, with its events and layout.
        TppWKFloatingWindowParent* floatParent = FFloatParent;
        FFloatParent = nullptr;
        if (GetParent() == floatParent)
            TCustomControl::SetParent(nullptr);
        delete floatParent;
    }
}

// A floating frame is not a child of any form, so walking up the parents would find none. The
// frame remembers the form it was created for and answers in its place.
TForm* TppWKCustomDockableWindow::HostForm() const
{
    if (FFloatParent && GetParent() == FFloatParent)
        return FFloatParent->GetParentForm();
    return GetParentForm(this);
}

// The close button decides before the handle style: with it the handle takes 14 pixels even for
// dhNone. DockedCloseButtonBox derives the button's size from this value.
int32_t TppWKCustomDockableWindow::DragHandleSize() const
{
    if (FCloseButtonWhenDocked)
        return 14;
    switch (FDragHandleStyle) {
    case dhDouble:
        return 9;
    case dhNone:
        return 0;
    case dhSingle:
        return 6;
    }
    return 0;
}

// What the frame adds to the content in both directions together. With a single handle in a
// horizontal dock that is 10 by 4 pixels (2 + 2 + 6 and 2 + 2), in a vertical one 4 by 10, and
// without AllowDrag 4 by 4. It has to agree with the margins WM_NCCALCSIZE takes.
TPoint TppWKCustomDockableWindow::DockedFrameSize()
{
    if (!FDocked || !FCurrentDock)
        return {0, 0};
    TPoint size{2 * ppWKDockedFrame, 2 * ppWKDockedFrame};
    if (FCurrentDock->GetAllowDrag())
        (FCurrentDock->IsVertical() ? size.Y : size.X) += DragHandleSize();
    return size;
}

int32_t TppWKCustomDockableWindow::NonClientWidth()
{
    return DockedFrameSize().X;
}

int32_t TppWKCustomDockableWindow::NonClientHeight()
{
    return DockedFrameSize().Y;
}

// Works for a dock the window is not in yet, so BeginMoving can compute sizes for possible
// targets. leftRight stands for a vertical dock, whose handle lies on top. The handle is counted
// whatever AllowDrag says; WM_NCCALCSIZE corrects that case itself.
void TppWKCustomDockableWindow::GetDockedNCArea(TPoint& topLeft, TPoint& bottomRight, bool leftRight) const
{
    topLeft = {ppWKDockedFrame, ppWKDockedFrame};
    bottomRight = {ppWKDockedFrame, ppWKDockedFrame};
    (leftRight ? topLeft.Y : topLeft.X) += DragHandleSize();
}

TPoint TppWKCustomDockableWindow::GetFloatingBorderSize() const
{
    return FResizable ? TPoint{4, 4} : TPoint{3, 3};
}

// The caption lies inside the border at the top, so just the top margin grows by it. Without a
// caption the four margins equal the border.
void TppWKCustomDockableWindow::GetFloatingNCArea(TPoint& topLeft, TPoint& bottomRight) const
{
    const TPoint border = GetFloatingBorderSize();
    topLeft = border;
    bottomRight = border;
    if (FShowCaption)
        topLeft.Y += ppWKSmallCaptionHeight;
}

void TppWKCustomDockableWindow::AddDockedNCAreaToSize(TPoint& size, bool leftRight) const
{
    TPoint tl, br;
    GetDockedNCArea(tl, br, leftRight);
    size.X += tl.X + br.X;
    size.Y += tl.Y + br.Y;
}

void TppWKCustomDockableWindow::AddFloatingNCAreaToSize(TPoint& size) const
{
    TPoint tl, br;
    GetFloatingNCArea(tl, br);
    size.X += tl.X + br.X;
    size.Y += tl.Y + br.Y;
}

bool TppWKCustomDockableWindow::IsMovable() const
{
    return (FDocked && FCurrentDock && FCurrentDock->GetAllowDrag()) || FFloating;
}

bool TppWKCustomDockableWindow::AcceptsDock(TppWKDock* dock)
{
    return dock && FDockableTo.Contains(dock->GetPosition());
}

// A press on a visible child belongs to the child and starts no move, unless ChildIsClickThrough
// lets it pass to the window.
bool TppWKCustomDockableWindow::PointOverChild(const TPoint& point)
{
    for (int32_t i = 0; i < GetControlCount(); ++i) {
        TControl* c = GetControl(i);
        if (c->GetVisible() && c->GetBoundsRect().Contains(point.X, point.Y) && !ChildIsClickThrough(c))
            return true;
    }
    return false;
}

bool TppWKCustomDockableWindow::ChildIsClickThrough(TControl*)
{
    return false;
}

void TppWKCustomDockableWindow::LoadedHook() {}

int32_t TppWKCustomDockableWindow::MinShrunkSize()
{
    return 0;
}

// BeginSizing starts the four limits at 0 and a maximum of 0 means none, so leaving them alone
// allows any size down to the frame's own. The limits are those of the content, without the frame.
void TppWKCustomDockableWindow::FloatingSizeLimits(int32_t&, int32_t&, int32_t&, int32_t&) {}

TppWKShrinkMode TppWKCustomDockableWindow::EffectiveShrinkMode()
{
    return wksmNone;
}

// BeginSizing calls these four: Started once, Tracked for each new rectangle, which it may change,
// Accepted just before a size is applied, and Ended at the finish, after a cancel or an exception
// too.
void TppWKCustomDockableWindow::SizingStarted(TppWKSizeHandle) {}
void TppWKCustomDockableWindow::SizingTracked(TRect&, const TRect&) {}
void TppWKCustomDockableWindow::SizingAccepted() {}
void TppWKCustomDockableWindow::SizingEnded() {}

void TppWKCustomDockableWindow::ReadPositionData(const TppWKReadPositionData& /*data*/) {}

// ReadPositionData comes before the window is put in its stored place; this one comes after the
// windows have been placed and the docks have ended their updates.
void TppWKCustomDockableWindow::DoneReadingPositionData(const TppWKReadPositionData& /*data*/) {}

void TppWKCustomDockableWindow::WritePositionData(const TppWKWritePositionData& /*data*/) {}

void TppWKCustomDockableWindow::DockChangingHidden(bool floating, TppWKDock* dockingTo)
{
    if (OnDockChangingHidden)
        OnDockChangingHidden(this, floating, dockingTo);
}

void TppWKCustomDockableWindow::BeginUpdate()
{
    ++FDisableArrange;
}

void TppWKCustomDockableWindow::EndUpdate()
{
    if (FDisableArrange > 0 && --FDisableArrange == 0 && FArrangeNeeded)
        ArrangeContent();
}

// Lays out the items and then lets the window follow them. A docked window leaves its bounds to
// the dock, a floating one takes the computed size and has its frame fitted, and one on a form
// does so if AutoResize is on. A request that comes too early is noted in FArrangeNeeded.
void TppWKCustomDockableWindow::ArrangeContent()
{
    if (FDisableArrange > 0 || GetComponentState().Contains(csLoading) || !GetParent()) {
        FArrangeNeeded = true;
        return;
    }
    FArrangeNeeded = false;
    const TPoint size = CalcArrangedSize(true, 0, FCurrentDock, FFloating);
    if (!(FAutoResize || FDocked || FFloating))
        return;
    if (FDocked && FCurrentDock) {
        FCurrentDock->ArrangeToolbars();
        return;
    }
    // The bounds set here come from the layout, so SetBounds must not take them for a move in the
    // designer.
    ++FUpdatingBounds;
    int32_t w = size.X + NonClientWidth(), h = size.Y + NonClientHeight();
    // On a form, anchors to two opposite sides already fix that extent, so the computed one gives
    // way to it.
    if (!FFloating) {
        const TAnchors& anchors = GetAnchors();
        if (anchors.Contains(akLeft) && anchors.Contains(akRight))
            w = GetWidth();
        if (anchors.Contains(akTop) && anchors.Contains(akBottom))
            h = GetHeight();
    }
    SetBounds(GetLeft(), GetTop(), w, h);
    --FUpdatingBounds;
    if (FFloating && FFloatParent)
        FFloatParent->FitContent({w, h});
}

// Position and row are wishes: the dock works out the effective values and can place the window
// elsewhere if there is no room. A window outside a dock just keeps the value for its next
// docking.
void TppWKCustomDockableWindow::SetDockPos(int32_t value)
{
    FDockPos = value;
    if (FCurrentDock)
        FCurrentDock->ArrangeToolbars();
}

void TppWKCustomDockableWindow::SetDockRow(int32_t value)
{
    FDockRow = value;
    if (FCurrentDock)
        FCurrentDock->ArrangeToolbars();
}

void TppWKCustomDockableWindow::SetFullSize(bool value)
{
    if (value == FFullSize)
        return;
    FFullSize = value;
    if (FCurrentDock)
        FCurrentDock->ArrangeToolbars();
}

void TppWKCustomDockableWindow::SetStretch(bool value)
{
    if (value == FStretch)
        return;
    FStretch = value;
    if (FCurrentDock)
        FCurrentDock->ArrangeToolbars();
}

void TppWKCustomDockableWindow::SetAutoResize(bool value)
{
    FAutoResize = value;
    if (value)
        ArrangeContent();
}

void TppWKCustomDockableWindow::SetCloseButton(bool value)
{
    FCloseButton = value;
    if (FFloatParent)
        FFloatParent->Invalidate();
}

void TppWKCustomDockableWindow::SetCloseButtonWhenDocked(bool value)
{
    FCloseButtonWhenDocked = value;
    RecalcNCArea();
}

void TppWKCustomDockableWindow::SetDragHandleStyle(TppWKDragHandleStyle value)
{
    FDragHandleStyle = value;
    RecalcNCArea();
}

void TppWKCustomDockableWindow::SetBorderStyle(TFormBorderStyle value)
{
    if (value == FBorderStyle)
        return;
    FBorderStyle = value;
    RecalcNCArea();
    Invalidate();
}

// The border is 4 pixels wide when resizable and 3 when not, so the frame is fitted again round
// the unchanged content and grows or shrinks by 2 in each direction.
void TppWKCustomDockableWindow::SetResizable(bool value)
{
    if (value == FResizable)
        return;
    FResizable = value;
    if (FFloatParent)
        FFloatParent->FitContent({GetWidth(), GetHeight()});
}

void TppWKCustomDockableWindow::SetShowCaption(bool value)
{
    FShowCaption = value;
    if (FFloatParent)
        FFloatParent->FitContent({GetWidth(), GetHeight()});
}

// The flag is set first because SetLastDock reads it: while it is on, a docked window takes its
// current dock whatever value is passed, and with it off the null pointer gets through and clears
// the last dock.
void TppWKCustomDockableWindow::SetUseLastDock(bool value)
{
    FUseLastDock = value;
    SetLastDock(value ? FCurrentDock : nullptr);
}

void TppWKCustomDockableWindow::SetLastDock(TppWKDock* value)
{
    if (FUseLastDock && FDocked)
        value = FCurrentDock;
    if (value == FLastDock)
        return;
    // The former last dock forgets the window unless the window still sits in it; as a child it
    // has to stay in that dock's list.
    if (FLastDock && FLastDock != GetParent())
        FLastDock->UpdateDockList(false, this);
    FLastDock = value;
    if (value) {
        // Naming a last dock switches its use on, and the window joins that dock's list even while
        // it floats, which keeps its row and position known there.
        FUseLastDock = true;
        FreeNotification(value);
        value->UpdateDockList(true, this);
    }
}

void TppWKCustomDockableWindow::SetDefaultDock(TppWKDock* value)
{
    FDefaultDock = value;
    if (value)
        FreeNotification(value);
}

// A null dock puts the window on its form itself, not in a floating frame; SetFloating does the
// latter. Without a form there is nowhere to go, hence the exception.
void TppWKCustomDockableWindow::SetCurrentDock(TppWKDock* value)
{
    if (GetComponentState().Contains(csLoading))
        return;
    if (value) {
        SetParent(value);
        return;
    }
    TForm* form = HostForm();
    if (!form)
        throw EInvalidOperation(QStringLiteral("Control '%1' has no parent window").arg(GetName()));
    SetParent(form);
}

// A window that does not float just remembers the point, and SetParent uses it when floating
// starts.
void TppWKCustomDockableWindow::SetFloatingPosition(const TPoint& value)
{
    FFloatingPosition = value;
    if (FFloating && FFloatParent)
        FFloatParent->SetBounds(value.X, value.Y, FFloatParent->GetWidth(), FFloatParent->GetHeight());
}

// False means lying on the form, not going back to a dock. In the designer a window does not
// float, so true leads to the form there as well.
void TppWKCustomDockableWindow::SetFloating(bool value)
{
    if (!value || GetComponentState().Contains(csDesigning)) {
        TForm* form = HostForm();
        if (!form)
            throw EInvalidOperation(QStringLiteral("Control '%1' has no parent window").arg(GetName()));
        if (GetParent() != form)
            SetParent(form);
        return;
    }
    if (FFloating)
        return;
    TForm* form = HostForm();
    if (!form)
        throw EInvalidOperation(QStringLiteral("Control '%1' has no parent window").arg(GetName()));
    // A frame belongs to the form it was made for, so one left from another form is replaced. The
    // window is not inside it at this point, as a floating window has returned above.
    if (FFloatParent && FFloatParent->GetParentForm() != form) {
        delete FFloatParent;
        FFloatParent = nullptr;
    }
    if (!FFloatParent)
        FFloatParent = CreateFloatingParent(form);
    SetParent(FFloatParent);
}

TppWKFloatingWindowParent* TppWKCustomDockableWindow::CreateFloatingParent(TForm* form)
{
    return new TppWKFloatingWindowParent(this, form);
}

// The one way between form, dock and floating frame. The order is: events that announce the
// change, updates begun on both docks and the window, lists and flags switched, updates ended,
// then visibility and the events that report it. OnDockChanging runs before anything has changed,
// so an exception from it leaves the window where it was.
void TppWKCustomDockableWindow::SetParent(TWinControl* value)
{
    // Events and list updates during a change may ask for another parent; such nested calls are
    // ignored, since the flags and lists are half switched.
    if (FChangingParent)
        return;
    auto* oldDock = dynamic_cast<TppWKDock*>(GetParent());
    auto* newDock = dynamic_cast<TppWKDock*>(value);
    auto* floatParent = dynamic_cast<TppWKFloatingWindowParent*>(value);
    const bool floating = floatParent != nullptr;
    const bool destroying = GetComponentState().Contains(csDestroying);
    if (value == GetParent()) {
        FCurrentDock = newDock;
        FDocked = newDock != nullptr;
        FFloating = floating;
        return;
    }
    if (!destroying && value) {
        if (OnDockChanging)
            OnDockChanging(this, floating, newDock);
        if (OnRecreating)
            OnRecreating(this);
    }
    FChangingParent = true;
    if (oldDock)
        oldDock->BeginUpdate();
    if (newDock)
        newDock->BeginUpdate();
    ++FUpdatingBounds;
    if (value)
        DockChangingHidden(floating, newDock);
    BeginUpdate();
    // The length given by the former dock has no meaning in the new place.
    FCurrentSize = 0;
    // After an exception the flags are read back from the parent the window really has, as the
    // failure may have come before or after the inherited SetParent.
    auto restore = [&] {
        TWinControl* actual = GetParent();
        FCurrentDock = dynamic_cast<TppWKDock*>(actual);
        FDocked = FCurrentDock != nullptr;
        FFloating = dynamic_cast<TppWKFloatingWindowParent*>(actual) != nullptr;
    };
    // The window's update ends first. Its ArrangeContent asks the new dock for an arrangement,
    // which is still held back there and then runs once when that dock's update ends.
    auto finish = [&] {
        --FUpdatingBounds;
        FChangingParent = false;
        EndUpdate();
        if (newDock)
            newDock->EndUpdate();
        if (oldDock)
            oldDock->EndUpdate();
    };
    try {
        if (oldDock) {
            // A dock that stays the last dock keeps the window in its list, so that a floating
            // window can return to its place and still gets its keys relayed.
            if (!(FUseLastDock && FLastDock == oldDock))
                ListRemoveAndRelease(oldDock->DockList, this);
            // Removal is forced, because the window's parent is still the old dock and
            // IsVisibleChild would keep it.
            oldDock->UpdateVisibleList(this, true);
        }
        FCurrentDock = newDock;
        FDocked = newDock != nullptr;
        FFloating = floating;
        FEffectiveDockRow = -1;
        TCustomControl::SetParent(value);
        RecalcNCArea();
        // During a smooth drag the window may go back and forth between frame and docks, so the
        // frame is kept and BeginMoving removes it at the end. Otherwise a frame the window has
        // left is deleted here.
        TppWKFloatingWindowParent* oldFloat =
            FFloatParent && value != FFloatParent && !FSmoothDragging ? FFloatParent : nullptr;
        if (oldFloat) {
            FFloatParent = nullptr;
            delete oldFloat;
        }
        // While dragging smoothly the window joins the lists of the docks it passes without making
        // any of them its last dock; BeginMoving settles that at the end.
        if (newDock) {
            if (!FUseLastDock || FSmoothDragging)
                newDock->UpdateDockList(true, this);
            else
                SetLastDock(newDock);
            newDock->UpdateVisibleList(this, false);
        }
        if (floating) {
            // The content fills the frame from its client origin, and the stored floating position
            // belongs to the frame.
            SetBounds(0, 0, GetWidth(), GetHeight());
            floatParent->SetBounds(FFloatingPosition.X, FFloatingPosition.Y, floatParent->GetWidth(),
                                   floatParent->GetHeight());
        }
    } catch (...) {
        restore();
        finish();
        throw;
    }
    finish();
    if (floating)
        ListAddUnique(FloatingWindows(), this);
    else
        ListRemoveAndRelease(FloatingWindows(), this);
    ArrangeContent();
    UpdateVisibility();
    if (value && !GetComponentState().Contains(csLoading) && OnMove)
        OnMove(this);
    if (!destroying && value) {
        if (OnRecreated)
            OnRecreated(this);
        if (OnDockChanged)
            OnDockChanged(this);
    }
}

void TppWKCustomDockableWindow::SetVisible(bool value)
{
    if (value == GetVisible())
        return;
    // A hidden window leaves the dock's visible list, which closes the gap, but stays in DockList
    // with its row and position. In the designer it keeps its room, so the list is left alone.
    TCustomControl::SetVisible(value);
    if (FCurrentDock && !GetComponentState().Contains(csDesigning))
        FCurrentDock->UpdateVisibleList(this, false);
    UpdateVisibility();
    if (OnVisibleChanged)
        OnVisibleChanged(this);
}

void TppWKCustomDockableWindow::SetEnabled(bool value)
{
    TCustomControl::SetEnabled(value);
    // For a window on top of all forms FloatingTopmost depends on being enabled, so its order
    // among the windows has to be worked out again.
    if (FFloatingMode == fmOnTopOfAllForms)
        UpdateVisibility();
}

// A docked window moved in the designer gets its new place from the drop: the row from its middle,
// the position from its leading edge. With two rows of 26 pixels, a toolbar 26 high dropped at Top
// 20 has its middle at 33 and goes to row 1. At run time a move has no such effect.
void TppWKCustomDockableWindow::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    const bool moved = left != GetLeft() || top != GetTop();
    TCustomControl::SetBounds(left, top, width, height);
    const TComponentState state = GetComponentState();
    if (!moved || FUpdatingBounds > 0 || !FDocked || !FCurrentDock || !state.Contains(csDesigning) ||
        state.Contains(csLoading))
        return;
    const bool vertical = FCurrentDock->IsVertical();
    FDockRow = FCurrentDock->GetRowAtOffset(vertical ? GetLeft() + GetWidth() / 2 : GetTop() + GetHeight() / 2);
    FDockPos = vertical ? GetTop() : GetLeft();
    FCurrentDock->ArrangeToolbars();
}

void TppWKCustomDockableWindow::BoundsChanged(const TRect& oldBounds)
{
    TCustomControl::BoundsChanged(oldBounds);
    if (GetBoundsRect().TopLeft() == oldBounds.TopLeft())
        return;
    // The dock's background is fixed to the form, so a window at another place shows another part
    // of it.
    if (FDocked && FCurrentDock && FCurrentDock->IsBackgroundShown())
        Invalidate();
    // A change of place tells of the move itself once it is done.
    if (OnMove && !FChangingParent && !GetComponentState().Contains(csLoading))
        OnMove(this);
}

void TppWKCustomDockableWindow::DefineProperties(TFiler* filer)
{
    TCustomControl::DefineProperties(filer);
    // The mark is written outside the designer. When it is missing, Loaded treats the stored Left
    // and Top as a point on the form and not as screen coordinates.
    filer->DefineProperty(
        QStringLiteral("SavedAtRunTime"), [this](TReader* reader) { FSavedAtRunTime = reader->ReadBoolean(); },
        [](TWriter* writer) { writer->WriteBoolean(true); }, !GetComponentState().Contains(csDesigning));
}

void TppWKCustomDockableWindow::Loaded()
{
    TCustomControl::Loaded();
    // A floating window saved by the designer has its place relative to the form. It is turned
    // into a screen position for the frame, the window itself moves to the frame's origin, and
    // MoveOnScreen brings the whole frame into the work area.
    if (FFloating && FFloatParent && !FSavedAtRunTime) {
        TForm* form = FFloatParent->GetParentForm();
        const TPoint origin{GetLeft(), GetTop()};
        FFloatingPosition = form ? form->ClientToScreen(origin) : origin;
        ++FUpdatingBounds;
        SetBounds(0, 0, GetWidth(), GetHeight());
        --FUpdatingBounds;
        FFloatParent->SetBounds(FFloatingPosition.X, FFloatingPosition.Y, FFloatParent->GetWidth(),
                                FFloatParent->GetHeight());
        MoveOnScreen(false);
    }
    LoadedHook();
    ArrangeContent();
}

// Over all forms a window is topmost while enabled; otherwise it follows its form and is topmost
// just when that form is.
bool TppWKCustomDockableWindow::FloatingTopmost() const
{
    if (FFloatingMode == fmOnTopOfAllForms)
        return GetEnabled();
    const TForm* host = HostForm();
    return host && host->GetFormStyle() == fsStayOnTop;
}

// Decides whether the frame is shown; UpdateVisibility carries it out. In the designer being
// visible is enough. HideWhenInactive is tested last and counts for both floating modes.
bool TppWKCustomDockableWindow::FloatingWindowShouldShow() const
{
    if (!GetVisible())
        return false;
    if (GetComponentState().Contains(csDesigning))
        return true;
    if (FFloatingMode == fmOnTopOfParentForm) {
        // With its form: gone, hidden or minimised, or the program
        // minimised (its main form is).
        TForm* host = HostForm();
        if (!host || !host->HandleAllocated() || !host->GetVisible() || host->GetWindowState() == wsMinimized)
            return false;
        TForm* main = Application() ? Application()->GetMainForm() : nullptr;
        if (main && main->HandleAllocated() && main->GetWindowState() == wsMinimized)
            return false;
    }
    return !(FHideWhenInactive && !ApplicationActive());
}

// Call this after anything that FloatingWindowShouldShow or FloatingTopmost depends on has
// changed. It does nothing for a window that does not float.
void TppWKCustomDockableWindow::UpdateVisibility()
{
    if (!FFloating || !FFloatParent)
        return;
    // The inactive caption is for windows that stay on screen while another program is active;
    // those that hide then have no need of it.
    const bool inactive =
        !GetComponentState().Contains(csDesigning) && !FHideWhenInactive && !ApplicationActive();
    if (inactive != FInactiveCaption) {
        FInactiveCaption = inactive;
        FFloatParent->RecalcNCArea();
        FFloatParent->Invalidate();
    }
    const bool show = FloatingWindowShouldShow();
    // Order comes before showing, so that the frame appears with the right owner and topmost
    // state. On top of all forms means having no owner form.
    if (show)
        FFloatParent->SetOrder(FFloatingMode == fmOnTopOfAllForms ? nullptr : FFloatParent->GetParentForm(),
                               FloatingTopmost());
    if (show != FFloatParent->GetVisible())
        FFloatParent->SetVisible(show);
}

// The right and bottom edges are corrected first and the left and top last, so the latter win for
// a window larger than the area: 1200 pixels at x 100 in an area from 0 to 1000 goes to -200 and
// then to 0. With onlyIfFullyOffscreen any overlap is enough to leave it.
void TppWKCustomDockableWindow::MoveOnScreen(bool onlyIfFullyOffscreen)
{
    if (!FFloating || !FFloatParent)
        return;
    const TRect window = FFloatParent->GetBoundsRect();
    const TRect area = MonitorRectOfRect(window, true);
    TRect common;
    if (onlyIfFullyOffscreen && IntersectRect(common, window, area))
        return;
    int32_t x = window.Left, y = window.Top;
    if (x + window.Width() > area.Right)
        x = area.Right - window.Width();
    if (y + window.Height() > area.Bottom)
        y = area.Bottom - window.Height();
    x = std::max(x, area.Left);
    y = std::max(y, area.Top);
    FFloatingPosition = {x, y};
    FFloatParent->SetBounds(x, y, window.Width(), window.Height());
}

// Besides the window's own form, BeginMoving searches these forms for docks. Notification takes a
// freed form out again.
void TppWKCustomDockableWindow::AddDockForm(TForm* form)
{
    if (ListAddUnique(FDockForms, form))
        FreeNotification(form);
}

void TppWKCustomDockableWindow::RemoveDockForm(TForm* form)
{
    ListRemoveAndRelease(FDockForms, form);
}

// Undocking needs both DblClickUndock and a mode that allows floating. On the way back the last
// dock is preferred, where the window's row and position still apply; for the default dock they
// are set anew before SetParent arranges it. With neither dock the window goes on floating.
void TppWKCustomDockableWindow::DoubleClickDock()
{
    if (FDocked) {
        if (FDblClickUndock && FDockMode == dmCanFloat) {
            SetFloating(true);
            MoveOnScreen(true);
        }
        return;
    }
    if (!FFloating)
        return;
    if (FLastDock) {
        SetParent(FLastDock);
    } else if (FDefaultDock) {
        FDockRow = 0;
        FDockPos = -8;
        SetParent(FDefaultDock);
    }
}

// Closing hides the window and does not free it, so showing it again brings it back in its place.
// OnCloseQuery can refuse; OnClose hears of it after the window is hidden.
void TppWKCustomDockableWindow::CloseByButton()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    if (!canClose)
        return;
    SetVisible(false);
    if (OnClose)
        OnClose(this);
}

void TppWKCustomDockableWindow::SetCloseButtonHover(bool value)
{
    // Mouse moves over the frame call this again and again, so an unchanged value must not cause a
    // repaint.
    if (value == FCloseButtonHover)
        return;
    FCloseButtonHover = value;
    RecalcNCArea();
    Invalidate();
}

// The cursor is converted to coordinates counted from the window's outer corner, because the
// handle lies outside the client area. The 2 added is the frame before the handle: a single handle
// of 6 pixels answers for positions 0 to 7. The close button's box is left out, so it keeps the
// normal cursor.
bool TppWKCustomDockableWindow::OverDragHandle() const
{
    if (!FDocked || !FCurrentDock || !FCurrentDock->GetAllowDrag() || FDragHandleStyle == dhNone)
        return false;
    const TPoint origin = ClientToScreen({0, 0});
    const TRect nc = GetNCMargins();
    const TPoint cursor = GetCursorPos();
    const TPoint p{cursor.X - origin.X + nc.Left, cursor.Y - origin.Y + nc.Top};
    const int32_t along = FCurrentDock->IsVertical() ? p.Y : p.X;
    return along >= 0 && along < DragHandleSize() + 2 && p.X < GetWidth() && p.Y < GetHeight() &&
           !(FCloseButtonWhenDocked && DockedCloseButtonBox().Contains(p.X, p.Y));
}

// Counted from the window's outer corner like the frame. With the close button the handle takes 14
// pixels and the box 11: in a horizontal dock it spans (3, 2) to (14, 13). In a vertical dock with
// a client width of 100, thus 104 with the frame, it runs from x 91 to 102.
TRect TppWKCustomDockableWindow::DockedCloseButtonBox() const
{
    const int32_t size = DragHandleSize() - 3;
    if (FCurrentDock && FCurrentDock->IsVertical())
        return Bounds(GetClientWidth() - size + 2, 3, size, size);
    return Bounds(3, 2, size, size);
}

void TppWKCustomDockableWindow::DrawDockedNCArea(TCanvas& canvas)
{
    TRect r = Rect(0, 0, GetWidth(), GetHeight());
    // The surface here is the window itself, so its outer corner on the screen is passed as the
    // origin; the picture then continues that of the dock without a break.
    if (FCurrentDock && FCurrentDock->ShowsBackgroundOnToolbars())
        FCurrentDock->PaintBackground(canvas, FCurrentDock->BackgroundRect(FCurrentDock->ClientToScreen(GetBoundsRect().TopLeft())));
    else
        canvas.FillSolidRect(r, ColorToRGB(GetColor()));
    if (FBorderStyle == bsSingle) {
        DrawEdge(canvas, r, BDR_RAISEDINNER, BF_RECT);
    } else {
        canvas.GetBrush()->SetColor(clWindow);
        canvas.FrameRect(r);
    }
    if (!FCurrentDock || !FCurrentDock->GetAllowDrag() || FDragHandleStyle == dhNone)
        return;
    const bool vertical = FCurrentDock->IsVertical();
    const int32_t bars = FDragHandleStyle == dhDouble ? 2 : 1;
    // The handle lines give up the close button's stretch. Each is 3 pixels thick and they lie
    // side by side: a double handle in a horizontal dock covers x 2 to 5 and 5 to 8.
    const int32_t skip = FCloseButtonWhenDocked ? DragHandleSize() : 0;
    for (int32_t b = 0; b < bars; ++b) {
        // The close button takes the top end of a horizontal dock's handle
        // and the right end of a vertical one's.
        TRect bar = vertical ? Rect(2, 2 + b * 3, GetWidth() - 2 - skip, 5 + b * 3)
                             : Rect(2 + b * 3, 2 + skip, 5 + b * 3, GetHeight() - 2);
        DrawEdge(canvas, bar, BDR_RAISEDINNER, BF_RECT);
    }
    if (FCloseButtonWhenDocked) {
        TRect box = DockedCloseButtonBox();
        if (FCloseButtonDown)
            DrawEdge(canvas, box, BDR_SUNKENOUTER, BF_RECT);
        else if (FCloseButtonHover)
            DrawEdge(canvas, box, BDR_RAISEDINNER, BF_RECT);
        const int32_t shift = FCloseButtonDown ? 1 : 0;
        canvas.GetPen()->SetColor(clBtnText);
        canvas.MoveTo(box.Left + 2 + shift, box.Top + 2 + shift);
        canvas.LineTo(box.Right - 2 + shift, box.Bottom - 2 + shift);
        canvas.MoveTo(box.Right - 3 + shift, box.Top + 2 + shift);
        canvas.LineTo(box.Left + 1 + shift, box.Bottom - 2 + shift);
    }
}

// Follows the mouse after a press on the close button until it is released, pressed again or the
// capture is lost. The button looks pressed just while the cursor is over it, and a release
// outside closes nothing.
void TppWKCustomDockableWindow::TrackCloseButton(bool floating)
{
    // Compares in screen coordinates: the client origin less the frame margins is the window's
    // outer corner, from which the button's box is counted.
    auto inside = [&] {
        const TPoint p = GetCursorPos();
        if (floating && FFloatParent) {
            const TRect r = FFloatParent->CloseButtonRect();
            const TPoint origin = FFloatParent->ClientToScreen({0, 0});
            const TRect nc = FFloatParent->GetNCMargins();
            return Bounds(origin.X - nc.Left + r.Left, origin.Y - nc.Top + r.Top, r.Width(), r.Height())
                .Contains(p.X, p.Y);
        }
        const TRect r = DockedCloseButtonBox();
        const TPoint origin = ClientToScreen({0, 0});
        const TRect nc = GetNCMargins();
        return Bounds(origin.X - nc.Left + r.Left, origin.Y - nc.Top + r.Top, r.Width(), r.Height())
            .Contains(p.X, p.Y);
    };
    auto setDown = [&](bool down) {
        if (floating && FFloatParent)
            FFloatParent->SetCloseButtonDown(down);
        else if (down != FCloseButtonDown) {
            FCloseButtonDown = down;
            RecalcNCArea();
            Invalidate();
        }
    };
    bool clicked = false;
    {
        TInputQueue queue;
        TWinControl* captureWindow = floating && FFloatParent ? static_cast<TWinControl*>(FFloatParent) : this;
        SetCaptureControl(captureWindow);
        setDown(true);
        // Something else may take the capture away, for example a window that opens; the loop then
        // ends without a click.
        while (GetCaptureControl() == captureWindow) {
            TMsg msg;
            if (!queue.PeekMessage(msg)) {
                queue.WaitMessage();
                continue;
            }
            queue.RemoveMessage();
            if (msg.Message == WM_MOUSEMOVE) {
                setDown(inside());
            } else if (msg.Message == WM_LBUTTONUP) {
                clicked = inside();
                break;
            } else if (msg.Message == WM_LBUTTONDOWN || msg.Message == WM_LBUTTONDBLCLK) {
                // A new press means the release was missed, so the loop ends without closing.
                break;
            } else if (msg.Message >= WM_KEYDOWN && msg.Message <= WM_SYSCHAR) {
                continue;
            } else if (msg.Message >= WM_MOUSEFIRST && msg.Message <= WM_MOUSELAST) {
                continue;
            } else {
                // Keys and other mouse messages are swallowed above, while the rest, painting
                // among them, goes on, so that the button's changes show during the loop.
                queue.DispatchMessage(msg);
            }
        }
        if (GetCaptureControl() == captureWindow)
            ReleaseCapture();
        setDown(false);
    }
    // The close events run after the capture and the input queue have been given up, so a handler
    // may open a dialog. Nothing of the window is used after them.
    if (clicked)
        CloseByButton();
}

// The frame does not take activation by itself (WS_EX_NOACTIVATE), so a press raises it and, with
// ActivateParent, hands the focus to the form it belongs to. A form that is active already, hidden
// or disabled is left alone.
void TppWKCustomDockableWindow::FloatingWindowPressed()
{
    if (!FFloatParent || GetParent() != FFloatParent || GetComponentState().Contains(csDesigning))
        return;
    FFloatParent->BringToFront();
    TForm* host = FFloatParent->GetParentForm();
    if (FFloatingMode == fmOnTopOfParentForm && FActivateParent && host && !host->GetActive() &&
        host->GetVisible() && host->GetEnabled())
        host->SetFocus();
}

// Catches presses on the window's content; those on the floating frame reach FloatingWindowPressed
// through the frame's own Dispatch.
void TppWKCustomDockableWindow::WndProc(TMessage& message)
{
    // Before the window's own handling, which may start a loop.
    if (message.Msg == WM_LBUTTONDOWN || message.Msg == WM_RBUTTONDOWN || message.Msg == WM_MBUTTONDOWN ||
        message.Msg == WM_LBUTTONDBLCLK)
        FloatingWindowPressed();
    TCustomControl::WndProc(message);
}

void TppWKCustomDockableWindow::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_NCCALCSIZE: {
        // A window that is not docked has no frame of its own: when it floats, the frame belongs
        // to its parent.
        if (!FDocked || !FCurrentDock)
            return;
        auto* r = ParamToPointer<TRect>(message.LParam);
        TPoint tl, br;
        GetDockedNCArea(tl, br, FCurrentDock->IsVertical());
        if (!FCurrentDock->GetAllowDrag())
            tl = {ppWKDockedFrame, ppWKDockedFrame};
        *r = Rect(r->Left + tl.X, r->Top + tl.Y, r->Right - br.X, r->Bottom - br.Y);
        return;
    }
    case WM_NCPAINT:
        if (FDocked)
            DrawDockedNCArea(*ParamToPointer<TCanvas>(message.WParam));
        return;
    case WM_NCHITTEST: {
        TCustomControl::Dispatch(message);
        // Whatever the base class does not call client area is the docked frame, so the window can
        // be dragged by its border as well as by the handle. The hit code comes back as WParam of
        // the mouse messages below.
        if (message.Result != HTCLIENT && FDocked) {
            const TPoint p = LParamToPoint(message.LParam);
            const TPoint origin = ClientToScreen({0, 0});
            const TRect nc = GetNCMargins();
            const TPoint local{p.X - origin.X + nc.Left, p.Y - origin.Y + nc.Top};
            const bool closeBox = FCloseButtonWhenDocked && FCurrentDock && FCurrentDock->GetAllowDrag() &&
                                  DockedCloseButtonBox().Contains(local.X, local.Y);
            message.Result = closeBox ? HT_WK_CLOSE : HT_WK_DRAG;
        }
        return;
    }
    case WM_NCLBUTTONDOWN:
        if (message.WParam == static_cast<uintptr_t>(HT_WK_DRAG) && IsMovable()) {
            // BeginMoving expects client coordinates; on the frame they are negative or beyond the
            // client area, which is fine for finding the grabbed point.
            const TPoint p = ScreenToClient(LParamToPoint(message.LParam));
            BeginMoving(p.X, p.Y);
        } else if (message.WParam == static_cast<uintptr_t>(HT_WK_CLOSE)) {
            TrackCloseButton(false);
        }
        return;
    case WM_NCLBUTTONDBLCLK:
        if (message.WParam == static_cast<uintptr_t>(HT_WK_DRAG) && IsMovable())
            DoubleClickDock();
        return;
    case WM_NCRBUTTONUP:
        // The frame's context menu is the window's own.
        Perform(WM_CONTEXTMENU, 0, message.LParam);
        return;
    case CM_TEXTCHANGED:
        // The floating caption is the window's text.
        if (FFloatParent)
            FFloatParent->SetText(GetText());
        break;
    case WM_NCMOUSEMOVE:
        // Moving into the client area leaves the close button without
        // leaving the window.
        StartMouseTracking(this, TME_LEAVE | TME_NONCLIENT);
        SetCloseButtonHover(message.WParam == static_cast<uintptr_t>(HT_WK_CLOSE));
        break;
    case CM_MOUSELEAVE:
    case WM_NCMOUSELEAVE:
        SetCloseButtonHover(false);
        break;
    case WM_SETCURSOR:
        if (OverDragHandle()) {
            SetWindowCursor(crSizeAll);
            message.Result = 1;
            return;
        }
        break;
    // A press on a free spot of the content moves the window too. The move's loop swallows the
    // button's release, so one is sent afterwards to end the press the base class has begun; the
    // point (-1, -1) lies outside, so it is not taken for a click.
    case WM_LBUTTONDOWN: {
        TCustomControl::Dispatch(message);
        const TPoint p = LParamToPoint(message.LParam);
        if (IsMovable() && !PointOverChild(p) && !GetComponentState().Contains(csDesigning)) {
            BeginMoving(p.X, p.Y);
            Perform(WM_LBUTTONUP, 0, MakeLParam(-1, -1));
        }
        return;
    }
    case WM_LBUTTONDBLCLK: {
        const TPoint p = LParamToPoint(message.LParam);
        if (IsMovable() && !PointOverChild(p)) {
            DoubleClickDock();
            return;
        }
        break;
    }
    default:
        break;
    }
    TCustomControl::Dispatch(message);
}

// FDocked keeps its value when the current dock goes this way, so code that uses the dock has to
// test FCurrentDock as well.
void TppWKCustomDockableWindow::Notification(TComponent* component, TOperation operation)
{
    TCustomControl::Notification(component, operation);
    if (operation != opRemove)
        return;
    if (component == FDefaultDock)
        FDefaultDock = nullptr;
    if (component == FLastDock)
        FLastDock = nullptr;
    if (component == FCurrentDock)
        FCurrentDock = nullptr;
    // A freed form is only a component by now: matched by address.
    std::erase_if(FDockForms, [component](const TForm* form) { return form == component; });
}

// ---------------------------------------------------------------------------
// Dragging and sizing

namespace {

// A dock the drag may end in, with a snapshot taken before the loop starts: its screen rectangle,
// the size the window would have there, and the rows as they were. The docks change while the
// window passes through them, yet the comparison goes on with these first values, so the targets
// do not shift under the cursor.
struct TDragCandidate {
    explicit TDragCandidate(TppWKDock* dock) : Dock(dock) {}
    TppWKDock* Dock = nullptr;
    TRect ScreenRect;
    TPoint Size;
    std::vector<TppWKDragRow> Rows;
};

// Collects docks depth first, and their order is their rank: the drag takes the first one that
// catches the cursor. Among siblings docks come before other controls, in the order top, bottom,
// left, right. Hidden branches and whatever lies inside the dragged window are skipped.
void SearchDocks(TWinControl* control, TppWKCustomDockableWindow* window, std::vector<TDragCandidate>& found)
{
    if (!control->Showing() || ControlContains(window, control))
        return;
    std::vector<TWinControl*> children;
    for (int32_t i = 0; i < control->GetControlCount(); ++i)
        if (auto* w = dynamic_cast<TWinControl*>(control->GetControl(i)))
            children.push_back(w);
    for (auto position : {dpTop, dpBottom, dpLeft, dpRight})
        for (auto* child : children)
            if (auto* dock = dynamic_cast<TppWKDock*>(child); dock && dock->GetPosition() == position)
                SearchDocks(dock, window, found);
    for (auto* child : children)
        if (!dynamic_cast<TppWKDock*>(child))
            SearchDocks(child, window, found);
    // The control itself is judged after its children. The test for duplicates keeps a dock
    // entered before, such as the starting one, in its earlier and higher rank.
    auto* dock = dynamic_cast<TppWKDock*>(control);
    if (dock && dock->AcceptsToolbars(window) && window->AcceptsDock(dock) &&
        std::none_of(found.begin(), found.end(), [&](const TDragCandidate& c) { return c.Dock == dock; }))
        found.emplace_back(dock);
}

TRect ScreenRectOf(TWinControl* control)
{
    const TPoint origin = control->ClientToScreen({0, 0});
    const TRect nc = control->GetNCMargins();
    return Bounds(origin.X - nc.Left, origin.Y - nc.Top, control->GetWidth(), control->GetHeight());
}

} // namespace

// Runs a whole drag, from the press to the release, in its own input loop. With SmoothDrag the
// window really changes place at each step; otherwise an outline moves and the place is taken on
// release. The point is in client coordinates. It returns when the drag is over.
void TppWKCustomDockableWindow::BeginMoving(int32_t initX, int32_t initY)
{
    TppWKDock* startDock = FDocked ? FCurrentDock : nullptr;
    // One committed arrangement turns the present layout into the wished one and tells whether the
    // toolbar can be split off in its row. The dock must know the dragged window before that, as
    // the answer depends on it.
    if (startDock) {
        startDock->SetDragToolbar(this);
        startDock->SetDragSplitting(false);
        startDock->SetDragCanSplit(false);
        startDock->SetCommitNewPositions(true);
        startDock->ArrangeToolbars();
    }
    bool canSplit = startDock && startDock->GetDragCanSplit();
    // SetParent reads this flag to keep the floating frame and the last dock unchanged during the
    // drag; cleanup clears it.
    FSmoothDragging = FSmoothDrag;
    TWinControl* outer = FFloating && FFloatParent ? static_cast<TWinControl*>(FFloatParent) : this;
    const TPoint screenInit = ClientToScreen({initX, initY});
    const TRect outerRect = ScreenRectOf(outer);
    // Where the outer window was grabbed, with its extents less one. These are held at 1 or more,
    // so a tiny window gives no zero extent.
    TppWKGrab grab{{screenInit.X - outerRect.Left, screenInit.Y - outerRect.Top}, std::max(1, outer->GetWidth() - 1),
                   std::max(1, outer->GetHeight() - 1)};
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool mayFloat = FDockMode == dmCanFloat;

    std::vector<TDragCandidate> candidates;
    // Tied to its dock the window has that dock as its one candidate, and without a dock it has
    // none.
    if (FDockMode == dmCannotFloatOrChangeDocks) {
        if (startDock)
            candidates.emplace_back(startDock);
    } else {
        // The starting dock goes in first, so it wins where several docks would catch the cursor.
        if (startDock && startDock->AcceptsToolbars(this) && AcceptsDock(startDock))
            candidates.emplace_back(startDock);
        TForm* host = HostForm();
        if (host)
            SearchDocks(host, this, candidates);
        for (TForm* form : FDockForms)
            if (form != host)
                SearchDocks(form, this, candidates);
    }
    for (auto& c : candidates) {
        c.Dock->AdoptEffectivePositions();
        c.ScreenRect = ScreenRectOf(c.Dock);
        // In its own dock the window keeps its present size; for another dock the size is computed
        // for that direction and the docked frame added.
        if (c.Dock == startDock) {
            c.Size = {GetWidth(), GetHeight()};
        } else {
            c.Size = CalcArrangedSize(false, 0, c.Dock, false);
            AddDockedNCAreaToSize(c.Size, c.Dock->IsVertical());
        }
        for (int32_t row = 0; row <= c.Dock->GetHighestRow(true); ++row) {
            bool full = false;
            c.Rows.push_back({c.Dock->GetCurrentRowSize(row, full), full});
        }
    }
    TPoint floatSize = CalcArrangedSize(false, 0, nullptr, true);
    AddFloatingNCAreaToSize(floatSize);
    // The loop below reads the input itself: windows waiting to be painted
    // would stay stale under the moving window or outline until it ends.
    FlushPaintMessages();

    const TPoint start = GetCursorPos();
    TPoint last = start;
    // Holds docking back during the first step for a window that floats, so a mere press near a
    // dock does not dock it. It is switched on right after that step.
    bool dockingAllowed = startDock != nullptr;
    TppWKDock* splitDock = nullptr;
    TRect dragRect;
    bool accepted = false;
    // Where the last step would put the window (an outline drag docks
    // there once the button is released).
    TppWKDock* lastTarget = nullptr;
    // Points into candidates, so that vector must not grow or shrink from here on.
    const TDragCandidate* lastCandidate = nullptr;
    std::unique_ptr<TppWKDragOutline> outline;
    if (!FSmoothDragging)
        outline = std::make_unique<TppWKDragOutline>();

    // Puts the window where dragRect says, in target or, without one, in its floating frame.
    // Smooth drags call it at each step, outline drags once after the release.
    auto dockAt = [&](TppWKDock* target, const TDragCandidate* candidate) {
        if (target) {
            int32_t row;
            bool insertBefore = false;
            const TRect local = Bounds(dragRect.Left - candidate->ScreenRect.Left, dragRect.Top - candidate->ScreenRect.Top,
                                       dragRect.Width(), dragRect.Height());
            // While splitting, the window keeps its row whatever the cursor does across it;
            // otherwise the middle of the dragged rectangle picks the row, or a new row before it.
            if (target->GetDragSplitting()) {
                row = FDockRow;
            } else {
                const int32_t middle = target->IsVertical() ? (local.Left + local.Right) / 2 : (local.Top + local.Bottom) / 2;
                row = RowAtMiddle(candidate->Rows, middle, FFullSize, insertBefore);
                if (insertBefore)
                    canSplit = false;
            }
            // A split begins when the cursor has gone 10 pixels along the toolbar's own row: a
            // drag begun at x 200 in a horizontal dock splits at 190 or 210. Once the window has
            // left that row or dock, splitting is off for the rest of the drag.
            if (canSplit && !target->GetDragSplitting()) {
                if (target == startDock && row == FDockRow) {
                    const int32_t along = target->IsVertical() ? last.Y - start.Y : last.X - start.X;
                    if (std::abs(along) >= ppWKSplitDistance) {
                        target->SetDragSplitting(true);
                        splitDock = target;
                    }
                } else {
                    canSplit = false;
                }
            }
            // Row, position and the wish for a new row are stored before SetParent, because the
            // arrangement it triggers already reads them.
            FDockRow = row;
            FDockPos = target->IsVertical() ? local.Top : local.Left;
            FInsertRowBefore = insertBefore;
            if (GetParent() != target)
                SetParent(target);
            // An outline drag comes here just once, with the final place, so its arrangement is
            // committed.
            if (!FSmoothDragging)
                target->SetCommitNewPositions(true);
            target->ArrangeToolbars();
            // The new row is wanted for this placement alone; left on, it would count again at the
            // next arrangement.
            FInsertRowBefore = false;
        } else {
            // Leaving the dock ends the split there; otherwise step would go on choosing that
            // dock.
            if (splitDock)
                splitDock->SetDragSplitting(false);
            splitDock = nullptr;
            FFloatingPosition = dragRect.TopLeft();
            if (!FFloating)
                SetFloating(true);
            else if (FFloatParent)
                FFloatParent->SetBounds(dragRect.Left, dragRect.Top, FFloatParent->GetWidth(),
                                        FFloatParent->GetHeight());
            MoveOnScreen(true);
        }
        Invalidate();
    };

    // Finds the target for the last cursor position and the rectangle the window would take, then
    // moves the outline or the window itself.
    auto step = [&] {
        const TPoint cursor = last;
        TppWKDock* target = nullptr;
        const TDragCandidate* candidate = nullptr;
        if (FCurrentDock && FCurrentDock->GetDragSplitting()) {
            target = FCurrentDock;
        } else if (dockingAllowed && !ctrl) {
            for (const auto& c : candidates) {
                const TRect r = DragRectFor(cursor, c.Size, grab);
                if (!DockCatches(c.ScreenRect, c.Dock->IsVertical(), grab, cursor, r))
                    continue;
                bool accept = true;
                // A handler can refuse the dock for this window; the search then goes on with the
                // next candidate.
                if (c.Dock->OnRequestDock)
                    c.Dock->OnRequestDock(c.Dock, this, accept);
                if (accept) {
                    target = c.Dock;
                    break;
                }
            }
        }
        for (const auto& c : candidates)
            if (c.Dock == target)
                candidate = &c;
        if (target) {
            dragRect = DragRectFor(cursor, candidate ? candidate->Size : TPoint{GetWidth(), GetHeight()}, grab);
        } else {
            const TRect area = MonitorRectOfPoint(cursor, true);
            // The cursor is held within the monitor's work area, so the rectangle does not follow
            // it under a bar at the screen's edge.
            const TPoint limited{std::clamp(cursor.X, area.Left, std::max(area.Left, area.Right - 1)),
                                 std::clamp(cursor.Y, area.Top, std::max(area.Top, area.Bottom - 1))};
            dragRect = DragRectFor(limited, floatSize, grab);
            const TPoint border = GetFloatingBorderSize();
            // A strip of the border plus 4 pixels stays reachable. With a border of 4 that is 8
            // pixels: a window 100 wide in an area that starts at 0 can go left as far as -92. The
            // limit on y lets the top border and caption go above the area except for 4 pixels.
            const int32_t keep = border.X + 4;
            int32_t x = std::clamp(dragRect.Left, area.Left - dragRect.Width() + keep, area.Right - keep);
            int32_t y = std::clamp(dragRect.Top, area.Top - dragRect.Height() + keep, area.Bottom - keep);
            y = std::max(y, area.Top - (border.Y + ppWKSmallCaptionHeight) + 4);
            dragRect = Bounds(x, y, dragRect.Width(), dragRect.Height());
        }
        // A window that may not float has no place outside the docks. The empty rectangle marks
        // that: the outline gets nothing to show, the window stays put and a release there is not
        // carried out.
        if (!mayFloat && !target) {
            dragRect = TRect{};
            Screen()->SetCursor(crNo);
        } else {
            const bool splitting = FCurrentDock && FCurrentDock->GetDragSplitting();
            Screen()->SetCursor(splitting ? (FCurrentDock->IsVertical() ? crSizeNS : crSizeWE) : crDefault);
        }
        lastTarget = target;
        lastCandidate = candidate;
        if (outline)
            outline->MoveTo(dragRect, target ? 1 : GetFloatingBorderSize().X);
        else if (!dragRect.IsEmpty())
            dockAt(target, candidate);
    };

    // Runs after a normal end and after an exception. It makes up for what SetParent put off
    // during a smooth drag: the unused frame is deleted and the dock reached becomes the last
    // dock. The docks' drag marks are cleared so that later arrangements treat the window like any
    // other.
    auto cleanup = [&] {
        if (GetCaptureControl() == this)
            ReleaseCapture();
        outline.reset();
        Screen()->SetCursor(crDefault);
        FSmoothDragging = false;
        if (FFloatParent && GetParent() != FFloatParent) {
            TppWKFloatingWindowParent* old = FFloatParent;
            FFloatParent = nullptr;
            delete old;
        }
        if (FUseLastDock && FCurrentDock)
            SetLastDock(FCurrentDock);
        for (auto& c : candidates)
            if (c.Dock->GetDragToolbar() == this) {
                c.Dock->SetDragToolbar(nullptr);
                c.Dock->SetDragSplitting(false);
            }
    };
    try {
        TInputQueue queue;
        SetCaptureControl(this);
        step();
        dockingAllowed = true;
        // The loop also ends when the capture goes elsewhere; accepted then stays false and an
        // outline drag changes nothing.
        while (GetCaptureControl() == this) {
            TMsg msg;
            if (!queue.PeekMessage(msg)) {
                queue.WaitMessage();
                continue;
            }
            queue.RemoveMessage();
            bool end = false;
            switch (msg.Message) {
            case WM_KEYDOWN:
            case WM_KEYUP:
            case WM_SYSKEYDOWN:
            case WM_SYSKEYUP:
                // Pressing or releasing Ctrl takes effect at once, without waiting for the mouse
                // to move.
                if (msg.WParam == VK_CONTROL) {
                    ctrl = msg.Message == WM_KEYDOWN || msg.Message == WM_SYSKEYDOWN;
                    step();
                } else if (msg.WParam == VK_ESCAPE) {
                    // Escape drops an outline drag. A smooth drag has already moved the window,
                    // which stays where the last step put it.
                    end = true;
                }
                break;
            case WM_MOUSEMOVE:
                if (msg.Pt != last) {
                    last = msg.Pt;
                    step();
                }
                break;
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
                end = true;
                break;
            case WM_LBUTTONUP:
                accepted = true;
                end = true;
                break;
            default:
                // Remaining mouse and character messages are dropped, so that no control reacts
                // during the drag. Others are dispatched, which keeps painting and timers going.
                if (msg.Message >= WM_MOUSEFIRST && msg.Message <= WM_MOUSEWHEEL)
                    break;
                if (msg.Message == WM_CHAR || msg.Message == WM_SYSCHAR)
                    break;
                queue.DispatchMessage(msg);
            }
            if (end)
                break;
        }
        if (GetCaptureControl() == this)
            ReleaseCapture();
        // The outline is taken off the screen before the window moves and the docks are painted
        // anew.
        outline.reset();
        if (accepted && !dragRect.IsEmpty() && !FSmoothDragging)
            dockAt(lastTarget, lastCandidate);
    } catch (...) {
        cleanup();
        throw;
    }
    cleanup();
}

// Sizes the floating frame from one of its edges or corners in an input loop of its own. With
// SmoothDrag the window follows at once, otherwise an outline does and the size is applied on
// release.
void TppWKCustomDockableWindow::BeginSizing(TppWKSizeHandle handle)
{
    if (!FFloating || !FFloatParent)
        return;
    int32_t minW = 0, minH = 0, maxW = 0, maxH = 0;
    FloatingSizeLimits(minW, minH, maxW, maxH);
    TPoint frame;
    // The limits are for the content, while the loop compares the frame's outer size, so the frame
    // is added. A maximum of 0 must stay 0, as it means no limit.
    AddFloatingNCAreaToSize(frame);
    minW += frame.X;
    minH += frame.Y;
    if (maxW > 0)
        maxW += frame.X;
    if (maxH > 0)
        maxH += frame.Y;
    const bool left = handle == twshLeft || handle == twshTopLeft || handle == twshBottomLeft;
    const bool right = handle == twshRight || handle == twshTopRight || handle == twshBottomRight;
    const bool top = handle == twshTop || handle == twshTopLeft || handle == twshTopRight;
    const bool bottom = handle == twshBottom || handle == twshBottomLeft || handle == twshBottomRight;
    const TRect initial = FFloatParent->GetBoundsRect();
    SizingStarted(handle);
    const TPoint start = GetCursorPos();
    TPoint last = start;
    TRect tracked = initial;
    TWinControl* window = FFloatParent;
    std::unique_ptr<TppWKDragOutline> outline;
    if (!FSmoothDrag) {
        outline = std::make_unique<TppWKDragOutline>();
        outline->MoveTo(initial, GetFloatingBorderSize().X);
    }
    // The content gets the frame's size less its margins. The update holds the layout back until
    // both have their bounds; ArrangeContent may then choose another size for the items, and the
    // frame is fitted to it.
    auto apply = [&](const TRect& r) {
        BeginUpdate();
        SizingAccepted();
        FFloatParent->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        FFloatingPosition = r.TopLeft();
        ++FUpdatingBounds;
        SetBounds(0, 0, r.Width() - frame.X, r.Height() - frame.Y);
        --FUpdatingBounds;
        EndUpdate();
        ArrangeContent();
        MoveOnScreen(true);
    };
    auto cleanup = [&] {
        if (GetCaptureControl() == window)
            ReleaseCapture();
        outline.reset();
        SizingEnded();
    };
    try {
        TInputQueue queue;
        SetCaptureControl(window);
        while (GetCaptureControl() == window) {
            TMsg msg;
            if (!queue.PeekMessage(msg)) {
                queue.WaitMessage();
                continue;
            }
            queue.RemoveMessage();
            if (msg.Message == WM_MOUSEMOVE && msg.Pt != last) {
                last = msg.Pt;
                const int32_t dx = last.X - start.X, dy = last.Y - start.Y;
                // Each rectangle is computed from the first one and the whole distance moved, so
                // limits hit on the way leave no error behind.
                TRect r = initial;
                if (left)
                    r.Left += dx;
                if (right)
                    r.Right += dx;
                if (top)
                    r.Top += dy;
                if (bottom)
                    r.Bottom += dy;
                auto limit = [](int32_t extent, int32_t lo, int32_t hi) {
                    extent = std::max(extent, lo);
                    return hi > 0 ? std::min(extent, hi) : extent;
                };
                const int32_t w = limit(r.Width(), minW, maxW), h = limit(r.Height(), minH, maxH);
                // The edge opposite the dragged one stays fixed. With a minimum of 60, a window
                // from 100 to 200 whose left edge is dragged 70 to the right would be 30 wide; it
                // becomes 60 and runs from 140 to 200.
                if (left)
                    r.Left = r.Right - w;
                else
                    r.Right = r.Left + w;
                if (top)
                    r.Top = r.Bottom - h;
                else
                    r.Bottom = r.Top + h;
                // Subclasses may change the rectangle here, and what they leave is used without
                // checking the limits again.
                SizingTracked(r, initial);
                tracked = r;
                if (outline)
                    outline->MoveTo(r, GetFloatingBorderSize().X);
                else
                    apply(r);
            } else if (msg.Message == WM_LBUTTONUP) {
                // An outline sizes the window only now it is accepted.
                if (outline) {
                    outline.reset();
                    apply(tracked);
                }
                break;
            } else if ((msg.Message == WM_KEYDOWN && msg.WParam == VK_ESCAPE) || msg.Message == WM_LBUTTONDOWN ||
                       msg.Message == WM_RBUTTONDOWN) {
                // Escape or another press ends sizing. An outline is thrown away; a window sized
                // as it went keeps its last size.
                break;
            } else if (!(msg.Message >= WM_MOUSEFIRST && msg.Message <= WM_MOUSEWHEEL) &&
                       !(msg.Message >= WM_KEYDOWN && msg.Message <= WM_SYSCHAR)) {
                queue.DispatchMessage(msg);
            }
        }
    } catch (...) {
        cleanup();
        throw;
    }
    cleanup();
}

// ---------------------------------------------------------------------------
// Floating window

VELMIRA_CLASS_INFO(TppWKFloatingWindowParent, table)
{
    (void)table;
}

// The frame has no component owner, so the dockable window has to delete it. The form owns it just
// as a window, which keeps it above the form. The name is made unique from the lower 32 bits of
// the address as eight hex digits.
TppWKFloatingWindowParent::TppWKFloatingWindowParent(TppWKCustomDockableWindow* window, TForm* parentForm)
    : TCustomControl(nullptr), FDockableWindow(window), FParentForm(parentForm), FOwnerForm(parentForm)
{
    SetName(QString::asprintf("NBFloatingWindowParent_%.8llx",
                              static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this) & 0xFFFFFFFFu)));
    SetVisible(false);
    SetShowHint(true);
    SetColor(clBtnFace);
    SetText(window->GetText());
    SetWindowOwner(parentForm);
    if (parentForm)
        FreeNotification(parentForm);
    FitContent({window->GetWidth(), window->GetHeight()});
}

// Some callers clear the window's pointer before deleting the frame, SetFloating leaves that to
// this place; the comparison covers both.
TppWKFloatingWindowParent::~TppWKFloatingWindowParent()
{
    if (FDockableWindow && FDockableWindow->FFloatParent == this)
        FDockableWindow->FFloatParent = nullptr;
}

void TppWKFloatingWindowParent::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    // A popup without a standard caption, since PaintFrame draws its own. As a tool window it has
    // no taskbar button, and with WS_EX_NOACTIVATE a click does not take activation from the form.
    params.Style = WS_POPUP;
    params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    if (FTopmost)
        params.ExStyle |= WS_EX_TOPMOST;
}

void TppWKFloatingWindowParent::SetOrder(TForm* owner, bool topmost)
{
    if (owner != FOwnerForm) {
        FOwnerForm = owner;
        SetWindowOwner(owner);
    }
    // The topmost style is read in CreateParams, so an existing window has to be created again.
    // Without a handle the next creation picks the value up.
    if (topmost != FTopmost) {
        FTopmost = topmost;
        if (HandleAllocated())
            RecreateWnd();
    }
}

// Takes the size of the content and makes the frame that much larger by its margins; the position
// stays.
void TppWKFloatingWindowParent::FitContent(const TPoint& contentSize)
{
    TPoint size = contentSize;
    FDockableWindow->AddFloatingNCAreaToSize(size);
    SetBounds(GetLeft(), GetTop(), size.X, size.Y);
    RecalcNCArea();
}

TRect TppWKFloatingWindowParent::CaptionRect() const
{
    const TPoint border = FDockableWindow->GetFloatingBorderSize();
    // One pixel lower than the space GetFloatingNCArea reserves: PaintFrame fills the remaining
    // line between caption and content.
    return Bounds(border.X, border.Y, GetWidth() - 2 * border.X, ppWKSmallCaptionHeight - 1);
}

TRect TppWKFloatingWindowParent::CloseButtonRect() const
{
    const TRect caption = CaptionRect();
    const int32_t size = ppWKSmallCaptionHeight - 1;
    return Rect(caption.Right - size, caption.Top, caption.Right, caption.Top + size);
}

void TppWKFloatingWindowParent::SetCloseButtonDown(bool value)
{
    if (value == FCloseButtonDown)
        return;
    FCloseButtonDown = value;
    RecalcNCArea();
    Invalidate();
}

// Takes a point counted from the frame's outer corner. The caption is tested before the edges, and
// its rectangle lies inside the border, so the border above it still sizes the window.
intptr_t TppWKFloatingWindowParent::HitTest(const TPoint& p) const
{
    const TPoint border = FDockableWindow->GetFloatingBorderSize();
    const int32_t w = GetWidth(), h = GetHeight();
    if (FDockableWindow->GetShowCaption() && CaptionRect().Contains(p.X, p.Y)) {
        if (FDockableWindow->GetCloseButton() && CloseButtonRect().Contains(p.X, p.Y))
            return HT_WK_CLOSE;
        return HT_WK_CAPTION;
    }
    if (!FDockableWindow->GetResizable())
        return HTNOWHERE;
    // A corner reaches along each edge as far as the border and caption together, less one. The
    // right and bottom zones are one pixel deeper than the left and top: with width 100 and border
    // 4 they start at 95.
    const int32_t corner = ppWKSmallCaptionHeight + border.X - 1;
    const bool leftZone = p.X < border.X, rightZone = p.X >= w - border.X - 1;
    const bool topZone = p.Y < border.Y, bottomZone = p.Y >= h - border.Y - 1;
    if (FDockableWindow->GetDockableWindowStyles().Contains(wkdsResizeEightCorner)) {
        auto along = [&](int32_t pos, int32_t extent, intptr_t low, intptr_t mid, intptr_t high) {
            return pos < corner ? low : pos >= extent - corner ? high : mid;
        };
        if (leftZone)
            return along(p.Y, h, HTTOPLEFT, HTLEFT, HTBOTTOMLEFT);
        if (rightZone)
            return along(p.Y, h, HTTOPRIGHT, HTRIGHT, HTBOTTOMRIGHT);
        if (topZone)
            return along(p.X, w, HTTOPLEFT, HTTOP, HTTOPRIGHT);
        if (bottomZone)
            return along(p.X, w, HTBOTTOMLEFT, HTBOTTOM, HTBOTTOMRIGHT);
        return HTNOWHERE;
    }
    // Without the eight-way style there are no corners. Top and bottom are tested first, so a
    // point in a corner sizes the height.
    if (topZone)
        return HTTOP;
    if (bottomZone)
        return HTBOTTOM;
    if (leftZone)
        return HTLEFT;
    if (rightZone)
        return HTRIGHT;
    return HTNOWHERE;
}

void TppWKFloatingWindowParent::PaintFrame(TCanvas& canvas)
{
    TRect r = Rect(0, 0, GetWidth(), GetHeight());
    canvas.FillSolidRect(r, ColorToRGB(clBtnFace));
    DrawEdge(canvas, r, EDGE_RAISED, BF_RECT);
    if (!FDockableWindow->GetShowCaption())
        return;
    const TRect caption = CaptionRect();
    const bool inactive = FDockableWindow->GetInactiveCaption();
    canvas.FillSolidRect(caption, ColorToRGB(inactive ? clInactiveCaption : clActiveCaption));
    canvas.GetFont()->Assign(ppWKMenuFont());
    canvas.GetFont()->SetColor(inactive ? clInactiveCaptionText : clCaptionText);
    canvas.GetBrush()->SetStyle(bsClear);
    // Room for the close button is left free at the right, whether or not the button is shown.
    TRect text = Rect(caption.Left + 2, caption.Top, caption.Right - ppWKSmallCaptionHeight, caption.Bottom);
    DrawText(canvas, FDockableWindow->GetText(), text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    canvas.FillSolidRect(Rect(caption.Left, caption.Bottom, caption.Right, caption.Bottom + 1), ColorToRGB(clBtnFace));
    if (FDockableWindow->GetCloseButton()) {
        TRect box = CloseButtonRect();
        box = Rect(box.Left + 1, box.Top + 1, box.Right - 1, box.Bottom - 1);
        DrawFrameControl(canvas, box, DFC_CAPTION, DFCS_CAPTIONCLOSE | (FCloseButtonDown ? DFCS_PUSHED : 0));
    }
}

void TppWKFloatingWindowParent::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_NCCALCSIZE: {
        auto* r = ParamToPointer<TRect>(message.LParam);
        TPoint tl, br;
        FDockableWindow->GetFloatingNCArea(tl, br);
        *r = Rect(r->Left + tl.X, r->Top + tl.Y, r->Right - br.X, r->Bottom - br.Y);
        return;
    }
    case WM_NCPAINT:
        PaintFrame(*ParamToPointer<TCanvas>(message.WParam));
        return;
    case WM_NCHITTEST: {
        TCustomControl::Dispatch(message);
        if (message.Result == HTCLIENT)
            return;
        const TPoint p = LParamToPoint(message.LParam);
        // The frame is a popup without a parent, so its bounds are screen coordinates like the
        // point in the message.
        const TRect bounds = GetBoundsRect();
        message.Result = HitTest({p.X - bounds.Left, p.Y - bounds.Top});
        return;
    }
    case WM_NCLBUTTONDOWN: {
        FDockableWindow->FloatingWindowPressed();
        const auto hit = static_cast<intptr_t>(message.WParam);
        if (hit == HT_WK_CAPTION) {
            // A move is handled by the dockable window, so the point is converted to its client
            // coordinates; on the caption y is negative.
            const TPoint p = FDockableWindow->ScreenToClient(LParamToPoint(message.LParam));
            FDockableWindow->BeginMoving(p.X, p.Y);
        } else if (hit == HT_WK_CLOSE) {
            FDockableWindow->TrackCloseButton(true);
        } else if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT) {
            // Must follow the order of the hit codes from HTLEFT to HTBOTTOMRIGHT. HTTOPLEFT, for
            // example, lies three after HTLEFT and picks the fourth entry, twshTopLeft.
            static constexpr TppWKSizeHandle handles[] = {twshLeft,    twshRight,    twshTop,
                                                          twshTopLeft, twshTopRight, twshBottom,
                                                          twshBottomLeft, twshBottomRight};
            FDockableWindow->BeginSizing(handles[hit - HTLEFT]);
        }
        return;
    }
    case WM_NCLBUTTONDBLCLK:
        if (static_cast<intptr_t>(message.WParam) == HT_WK_CAPTION)
            FDockableWindow->DoubleClickDock();
        return;
    case WM_NCRBUTTONDOWN:
        FDockableWindow->FloatingWindowPressed();
        return;
    case WM_NCRBUTTONUP:
        FDockableWindow->Perform(WM_CONTEXTMENU, 0, message.LParam);
        return;
    case WM_CLOSE:
        // Closing a floating toolbar's window closes its form.
        if (FParentForm)
            FParentForm->Perform(WM_CLOSE);
        return;
    case CM_CHILDKEY:
        // Escape alone hands the keyboard back to the form the window
        // floats for.
        if (message.WParam == VK_ESCAPE && GetShiftState().Empty() && FParentForm && FParentForm->GetVisible() &&
            FParentForm->GetEnabled()) {
            FParentForm->SetFocus();
            message.Result = 1;
            return;
        }
        break;
    default:
        break;
    }
    TCustomControl::Dispatch(message);
}

void TppWKFloatingWindowParent::BoundsChanged(const TRect& oldBounds)
{
    TCustomControl::BoundsChanged(oldBounds);
    // While floating, the window itself stays at the frame's origin, so a move of the frame is
    // reported as the window's move. The test of the parent keeps the frame silent when the window
    // is not in it.
    if (GetBoundsRect().TopLeft() != oldBounds.TopLeft() && FDockableWindow->OnMove &&
        FDockableWindow->GetParent() == this)
        FDockableWindow->OnMove(FDockableWindow);
}

void TppWKFloatingWindowParent::Notification(TComponent* component, TOperation operation)
{
    TCustomControl::Notification(component, operation);
    // The frame outlives its form here: it forgets it and gives up its window owner, which would
    // otherwise be a freed form.
    if (operation == opRemove && component == FParentForm) {
        FParentForm = nullptr;
        SetOrder(nullptr, FTopmost);
    }
}

// ---------------------------------------------------------------------------
// Stored positions

namespace {

// The owner's named windows that sit in a dock or float (a window lying
// on its form has no place to store).
std::vector<TppWKCustomDockableWindow*> PlacedWindows(TComponent* owner)
{
    std::vector<TppWKCustomDockableWindow*> windows;
    for (int32_t i = 0; i < owner->GetComponentCount(); ++i) {
        auto* window = dynamic_cast<TppWKCustomDockableWindow*>(owner->GetComponent(i));
        if (window && !window->GetName().isEmpty() && (window->GetDocked() || window->GetFloating()))
            windows.push_back(window);
    }
    return windows;
}

// An empty name stands for floating, and LoadPosition reads it back in that sense.
QString PlaceName(const TppWKCustomDockableWindow* window)
{
    return window->GetCurrentDock() ? window->GetCurrentDock()->GetName() : QString();
}

// The present state serves as the default for each value, so settings missing from the store leave
// the window much as it is. A dock that is not found or not accepted by the window leaves it in
// its present place, with just the visibility applied.
void LoadPosition(TComponent* owner, TppWKCustomDockableWindow* window, const TppWKReadPositionData& data)
{
    const QString name = window->GetName();
    auto readInt = [&](const char* value, int32_t current) {
        return data.ReadIntProc(name, QLatin1String(value), current, data.ExtraData);
    };
    const bool visible = readInt("Visible", window->GetVisible() ? 1 : 0) != 0;
    const QString place = data.ReadStringProc(name, QStringLiteral("DockedTo"), PlaceName(window), data.ExtraData);
    const int32_t row = readInt("DockRow", window->GetEffectiveDockRow());
    const int32_t pos = readInt("DockPos", window->GetEffectiveDockPos());
    const TPoint floating(readInt("FloatLeft", window->GetFloatingPosition().X),
                          readInt("FloatTop", window->GetFloatingPosition().Y));
    // Subclasses read their own values before the window is placed, so the layout that follows can
    // already use them.
    window->ReadPositionData(data);
    if (place.isEmpty()) {
        if (window->GetDockMode() == dmCanFloat) {
            window->SetFloatingPosition(floating);
            window->SetFloating(true);
            window->MoveOnScreen(true);
        }
    } else if (auto* dock = dynamic_cast<TppWKDock*>(owner->FindComponent(place)); dock && window->AcceptsDock(dock)) {
        // Row and position are set before the dock, so the window arrives with its stored wishes.
        window->SetDockRow(row);
        window->SetDockPos(pos);
        window->SetCurrentDock(dock);
    }
    window->SetVisible(visible);
}

} // namespace

void ppWKCustomSavePositions(TComponent* owner, const TppWKWritePositionData& data)
{
    for (TppWKCustomDockableWindow* window : PlacedWindows(owner)) {
        const QString name = window->GetName();
        auto writeInt = [&](const char* value, int32_t v) {
            data.WriteIntProc(name, QLatin1String(value), v, data.ExtraData);
        };
        writeInt("Visible", window->GetVisible() ? 1 : 0);
        data.WriteStringProc(name, QStringLiteral("DockedTo"), PlaceName(window), data.ExtraData);
        // The effective places are stored, that is, what the user sees, and not wishes the dock
        // could not meet. LoadPosition must use the same names.
        writeInt("DockRow", window->GetEffectiveDockRow());
        writeInt("DockPos", window->GetEffectiveDockPos());
        writeInt("FloatLeft", window->GetFloatingPosition().X);
        writeInt("FloatTop", window->GetFloatingPosition().Y);
        window->WritePositionData(data);
    }
}

// The windows are listed before any of them is moved. The owner's docks are held in an update
// until the last one is placed, so that rows are arranged once with the windows together and not
// with half of them missing.
void ppWKCustomLoadPositions(TComponent* owner, const TppWKReadPositionData& data)
{
    const std::vector<TppWKCustomDockableWindow*> windows = PlacedWindows(owner);
    std::vector<TppWKDock*> docks;
    for (int32_t i = 0; i < owner->GetComponentCount(); ++i)
        if (auto* dock = dynamic_cast<TppWKDock*>(owner->GetComponent(i)))
            docks.push_back(dock);
    for (TppWKDock* dock : docks)
        dock->BeginUpdate();
    try {
        for (TppWKCustomDockableWindow* window : windows)
            LoadPosition(owner, window, data);
    } catch (...) {
        // Each BeginUpdate needs its EndUpdate on this way out too; without it the docks would not
        // arrange again.
        for (TppWKDock* dock : docks)
            dock->EndUpdate();
        throw;
    }
    for (TppWKDock* dock : docks)
        dock->EndUpdate();
    for (TppWKCustomDockableWindow* window : windows)
        window->DoneReadingPositionData(data);
}

// Each window gets a section named by the prefix and its own name: prefix "Bars." and window
// "Main" give "Bars.Main". The callbacks capture by reference, which holds because they are used
// just during this call.
void ppWKIniSavePositions(TComponent* owner, TppIniStorage& storage, const QString& sectionPrefix)
{
    ppWKCustomSavePositions(
        owner, {[&](const QString& toolbar, const QString& value, int32_t v,
                    void*) { storage.WriteInteger(sectionPrefix + toolbar, value, v); },
                [&](const QString& toolbar, const QString& value, const QString& v, void*) {
                    storage.WriteString(sectionPrefix + toolbar, value, v);
                },
                nullptr});
}

// Counterpart of ppWKIniSavePositions; the prefix must be the same. A value missing from the
// storage comes back as the default passed in, which is the window's present state.
void ppWKIniLoadPositions(TComponent* owner, TppIniStorage& storage, const QString& sectionPrefix)
{
    ppWKCustomLoadPositions(
        owner, {[&](const QString& toolbar, const QString& value, int32_t defaultValue,
                    void*) { return storage.ReadInteger(sectionPrefix + toolbar, value, defaultValue); },
                [&](const QString& toolbar, const QString& value, const QString& defaultValue, void*) {
                    return storage.ReadString(sectionPrefix + toolbar, value, defaultValue);
                },
                nullptr});
}
