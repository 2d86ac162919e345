/*
 * Lays out, draws and runs a tab control, and a page control built on it whose tabs mirror its
 * sheets. Tabs are placed in strip coordinates, along the row and across it, that know nothing of
 * the side they end up on; MapPoint turns them into client coordinates for drawing and hit tests.
 * Changes mostly just mark the layout stale, and the next paint, hit test or selection runs
 * CalcTabs, whose steps depend on each other's results. FFirstInView and FTabIndex steer scrolling
 * and drawing order. A selection passes through SetTabIndex and CanSelectTab to DoChanging, where
 * the page control swaps its sheets before the tab index changes.
 */
#include "controls/KvTabs.h"

#include "platform/rtl/StrFormat.h"
#include "platform/ui/DockTree.h"
#include "platform/ui/Forms.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <map>

namespace {

// Id of the window timer TrackHot starts. Dispatch handles WM_TIMER for this id alone and passes
// timers with another id to the base class.
constexpr uintptr_t HoverTimerId = 1;
// Pixels kept along a tab for the close button of the active tab. CalcLayout adds them to each
// visible tab, not just the selected one, so a new selection does not change tab lengths. The
// button itself takes at most 15 of them.
constexpr int32_t CloseButtonSpace = 20;

// The parent's background under a card's shadow lines, painted on small
// bitmaps of the strips the lines run along only: the shadow blends over it
// pixel by pixel, and no copy of the whole control is needed for that.
class TShadowBackdrop {
public:
    // Takes the shadow lines as rectangles in the control's coordinates, groups them into a few
    // strips and paints the parent's background into one bitmap per strip. The strips keep control
    // coordinates throughout, so no caller has to translate.
    TShadowBackdrop(TControl* control, const std::vector<TRect>& lines)
    {
        std::vector<TRect> strips;
        for (const TRect& line : lines) {
            // Lines side by side share a strip; the right edge and the
            // bottom edge stay apart.
            auto joined = std::find_if(strips.begin(), strips.end(), [&](const TRect& strip) {
                TRect both;
                UnionRect(both, strip, line);
                // Joining is worth it only if the union covers no more pixels than the two
                // rectangles apart. Two 1 x 50 lines side by side give 2 x 50 = 100, equal to 50 +
                // 50, and are joined; a 1 x 50 right edge and a 100 x 1 bottom edge would give up
                // to 5000 against 150 and stay separate. The products are 64-bit so that large
                // controls cannot overflow them.
                return int64_t(both.Width()) * both.Height() <=
                       int64_t(strip.Width()) * strip.Height() + int64_t(line.Width()) * line.Height();
            });
            if (joined == strips.end())
                strips.push_back(line);
            else
                UnionRect(*joined, *joined, line);
        }
        for (TRect strip : strips) {
            // Starting on a multiple of eight pixels keeps brush patterns
            // where the control's origin puts them.
            strip.Left &= ~7;
            // Clearing the low three bits rounds down, for negative values too: 13 becomes 8 and
            // -3 becomes -8. Only the left and top edges move, and they move outwards, so the
            // lines stay inside their strip.
            strip.Top &= ~7;
            auto bitmap = std::make_unique<TBitmap>(strip.Width(), strip.Height());
            TCanvas& canvas = *bitmap->GetCanvas();
            // Shifts the origin so that drawing at the strip's left top corner lands on pixel 0, 0
            // of the bitmap. The shift stays in force, which is why At can hand control
            // coordinates straight to GetPixel.
            canvas.SetViewportOrg({-strip.Left, -strip.Top});
            // The flat fill lies under whatever PaintParentBackground adds, and without a parent
            // it is the whole backdrop.
            canvas.FillSolidRect(strip, control->GetParent() ? control->GetParent()->GetColor() : clBtnFace);
            if (control->GetParent())
                PaintParentBackground(control, canvas, false);
            FStrips.emplace_back(strip, std::move(bitmap));
        }
    }

    // Looks the point up in the first strip that contains it. Strips may overlap without harm
    // since they show the same background. A point outside all strips gives clNone, so ask only
    // for points on the lines given to the constructor, as PlayOutline does.
    TColor At(int32_t x, int32_t y) const
    {
        for (const auto& [strip, bitmap] : FStrips)
            if (strip.Contains(x, y))
                return bitmap->GetCanvas()->GetPixel(x, y);
        return clNone;
    }

private:
    // Each strip's rectangle in control coordinates with a bitmap of the same size.
    std::vector<std::pair<TRect, std::unique_ptr<TBitmap>>> FStrips;
};

// Covers the square corners as well as the round ones: these are the two styles whose selected tab
// is drawn enlarged by TabStripRect, and for which Extra, TabAreaDepth and ScrollOffset keep room.
bool IsRoundStyle(TKvTabStyle style)
{
    return style == tsRoundCorners || style == tsSquareCorners;
}

// The face shared by the small buttons: a gradient (or flat) face inside a
// frame, darker while pressed and lighter while hot.
void PaintButtonFace(TCanvas& canvas, const TRect& rect, const TKvCustomTabControl& tabs, TColor frameColor,
                     bool enabled, bool down, bool hot)
{
    const bool system = UsingSystemStyle();
    const TColor frame = system ? LighterColor(frameColor, 30) : StyledSystemColor(clBtnShadow);
    // Down is tested before hot, so a pressed button is darkened even when the caller passes hot
    // as true at the same time, as TKvActiveTabCloseButton::Paint does.
    auto shade = [&](TColor c) { return down ? DarkerColor(c, 30) : hot ? LighterColor(c, 30) : c; };
    // A disabled face is one flat colour and ignores down, hot and the gradient setting.
    if (!enabled) {
        canvas.FillSolidRect(rect,
                             system ? LighterColor(clBtnShadow, 30) : StyledElementColor(scButtonDisabled));
    } else {
        const TColor base = system ? tabs.GetButtonColor() : StyledElementColor(scButtonNormal);
        if (tabs.GetUseGradients()) {
            TRect inner = rect;
            InflateRect(inner, -1, -1);
            FillGradient(canvas, inner, gdHorizontalEnd, shade(LighterColor(base, 20)),
                         shade(DarkerColor(base, 20)), 1);
        } else {
            canvas.FillSolidRect(rect, shade(base));
        }
    }
    // The frame has to come last: the flat fills cover the border pixels too, and only the
    // gradient leaves a margin of one pixel for it.
    canvas.GetBrush()->SetColor(frame);
    canvas.FrameRect(rect);
}

// Splits at CR LF pairs only, so a lone line feed stays inside its line. An empty caption yields
// one empty line, not none, so loops over the result run at least once.
QStringList CaptionLines(const QString& caption)
{
    return caption.split(QStringLiteral("\r\n"));
}

} // namespace

// ===========================================================================
// Tab data

void TKvTabData::Assign(TPersistent* source)
{
    auto* other = dynamic_cast<TKvTabData*>(source);
    if (!other) {
        // A tab sheet ends up here: the base class turns to the source's AssignTo, which
        // TKvTabSheet implements for tab data. That is how TKvPageControl::TabsChanged fills its
        // tabs.
        TPersistent::Assign(source);
        return;
    }
    FCaption = other->FCaption;
    FDisabledIndex = other->FDisabledIndex;
    FImageIndex = other->FImageIndex;
    FColor = other->FColor;
    FEnabled = other->FEnabled;
    FVisible = other->FVisible;
    FHint = other->FHint;
}

// The list owns its items. Add and Insert take an item over, Delete, Put, Clear and this
// destructor free items, and Remove alone hands one back alive to the caller.
TKvTabDataList::~TKvTabDataList()
{
    Clear();
}

int32_t TKvTabDataList::Add(TKvTabData* item)
{
    FTabList.push_back(item);
    return Count() - 1;
}

// An index equal to Count() is valid and appends. When the index is refused the list is unchanged
// and the item still belongs to the caller.
void TKvTabDataList::Insert(int32_t index, TKvTabData* item)
{
    if (index < 0 || index > Count())
        throw EListError(Format(QStringLiteral("List index out of bounds (%d)"), {index}));
    FTabList.insert(FTabList.begin() + index, item);
}

// Get throws on a bad index before anything changes. The pointer leaves the list before the item
// is freed, so the list never holds a dead one.
void TKvTabDataList::Delete(int32_t index)
{
    TKvTabData* item = Get(index);
    FTabList.erase(FTabList.begin() + index);
    delete item;
}

// Takes the item out without freeing it; the caller owns it afterwards. Returns the index it had,
// or -1 when it was not in the list.
int32_t TKvTabDataList::Remove(TKvTabData* item)
{
    const int32_t index = IndexOf(item);
    if (index >= 0)
        FTabList.erase(FTabList.begin() + index);
    return index;
}

// The items are swapped into a local vector first, so the list is already empty while they are
// being freed.
void TKvTabDataList::Clear()
{
    std::vector<TKvTabData*> items;
    items.swap(FTabList);
    for (TKvTabData* item : items)
        delete item;
}

// newIndex is the item's place after the move, counted without the item at its old place: moving
// index 0 to 2 in A, B, C, D first leaves B, C, D and then gives B, C, A, D.
void TKvTabDataList::Move(int32_t curIndex, int32_t newIndex)
{
    if (curIndex == newIndex)
        return;
    TKvTabData* item = Get(curIndex);
    // Called for its range check only: a bad target must throw before the item is taken out, or
    // the item would be lost.
    Get(newIndex);
    FTabList.erase(FTabList.begin() + curIndex);
    FTabList.insert(FTabList.begin() + newIndex, item);
}

int32_t TKvTabDataList::IndexOf(const TKvTabData* item) const
{
    const auto it = std::find(FTabList.begin(), FTabList.end(), item);
    return it == FTabList.end() ? -1 : static_cast<int32_t>(it - FTabList.begin());
}

TKvTabData* TKvTabDataList::Get(int32_t index) const
{
    if (index < 0 || index >= Count())
        throw EListError(Format(QStringLiteral("List index out of bounds (%d)"), {index}));
    return FTabList[static_cast<size_t>(index)];
}

// Replaces and frees the item at the index. Putting back the item that is already there must not
// free it, hence the comparison.
void TKvTabDataList::Put(int32_t index, TKvTabData* item)
{
    TKvTabData* old = Get(index);
    FTabList[static_cast<size_t>(index)] = item;
    if (old != item)
        delete old;
}

void TKvTabDataList::Assign(TPersistent* source)
{
    auto* other = dynamic_cast<TKvTabDataList*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Clear below would empty the source as well if a list were assigned to itself.
    if (other == this)
        return;
    Clear();
    for (const TKvTabData* item : other->FTabList) {
        // The copy is held by a smart pointer until Add takes it, so it is freed if Assign throws.
        // The copies are independent items; the source keeps its own.
        auto copy = std::make_unique<TKvTabData>();
        copy->Assign(const_cast<TKvTabData*>(item));
        Add(copy.release());
    }
}

// Colours do not affect tab sizes, so a change asks for a repaint and not for a new layout.
// Without a tab control the value is just stored.
void TKvTabColorSet::Set(TColor& field, TColor value)
{
    if (field == value)
        return;
    field = value;
    if (FTabControl)
        FTabControl->InvalidateTabs();
}

void TKvTabColors::Assign(TPersistent* source)
{
    auto* other = dynamic_cast<TKvTabColors*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Going through the setters repaints the tab control for colours that differ. The link to the
    // tab control is not copied, so each set stays with its own control.
    SetHighlightBar(other->FHighlightBar);
    SetShadow(other->FShadow);
    SetUnselected(other->FUnselected);
}

void TKvTextColors::Assign(TPersistent* source)
{
    auto* other = dynamic_cast<TKvTextColors*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    SetDisabled(other->FDisabled);
    SetSelected(other->FSelected);
    SetUnselected(other->FUnselected);
}

// ===========================================================================
// Region cache

const TRegion* TKvTabRegionCache::Find(const TRect& rect) const
{
    // The tab's client rectangle is the only key, so the cache has to be cleared when tabs change
    // shape or place; CalcTabs and RotateRows do that. The returned pointer leads into the cache
    // and holds only until the cache changes next.
    for (const TKvTabRegionCacheItem& item : FCache)
        if (item.FTabRect == rect)
            return &item.FTabRegion;
    return nullptr;
}

// The newest entry stands first and Trim cuts from the back. Find does not reorder anything, so
// entries leave by the age of their last Add and not by their last use.
void TKvTabRegionCache::Add(const TRect& rect, const TRegion& region)
{
    const auto it =
        std::find_if(FCache.begin(), FCache.end(), [&](const auto& item) { return item.FTabRect == rect; });
    // A rectangle that is already cached moves to the front and keeps its old region; the region
    // passed in is then ignored. With A, B, C cached, adding C again rotates the list to C, A, B.
    if (it != FCache.end())
        std::rotate(FCache.begin(), it, it + 1);
    else
        FCache.insert(FCache.begin(), TKvTabRegionCacheItem{rect, region});
    Trim();
}

// -1 lifts the limit; 0 and values below -1 throw and leave the capacity as it was. With a
// capacity of 0 the region TabRegion has just added would be trimmed away before it could be found
// again.
void TKvTabRegionCache::SetCapacity(int32_t value)
{
    if (value < -1 || value == 0)
        throw EKvTabControlError(QStringLiteral("Capacity must be -1 (to cache all regions) or > 0"));
    FCapacity = value;
    Trim();
}

// Drops the entries at the back beyond the capacity: with a capacity of 3 and 4 entries, the one
// added longest ago goes.
void TKvTabRegionCache::Trim()
{
    if (FCapacity != -1 && Count() > FCapacity)
        FCache.resize(static_cast<size_t>(FCapacity));
}

// ===========================================================================
// Small buttons

TKvTabButton::TKvTabButton(TComponent* owner) : TCustomControl(owner)
{
    FControlStyle = {csCaptureMouse, csOpaque};
}

void TKvTabButton::SetFrameColor(TColor value)
{
    StoreAndInvalidate(*this, FFrameColor, value);
}

// Handles enter and leave messages whose LParam names this very button, so those concerning other
// controls are left alone. In the designer the enter is refused while a leave is still taken. A
// true result tells the caller to repaint; it does not mean that the state differs from before.
bool TKvButtonTracking::Hover(const TControl& button, const TMessage& message)
{
    if ((message.Msg != CM_MOUSEENTER && message.Msg != CM_MOUSELEAVE) ||
        reinterpret_cast<const TControl*>(message.LParam) != &button)
        return false;
    const bool over = message.Msg == CM_MOUSEENTER;
    if (over && button.GetComponentState().Contains(csDesigning))
        return false;
    FMouseOverButton = over;
    return true;
}

// FPressed lasts from the press to the release. FDown says whether the pointer is on the button
// meanwhile, and it is what the button is drawn by and what Release decides on.
void TKvButtonTracking::Press()
{
    FPressed = true;
    FDown = true;
}

// Follows the pointer while the button is held. Returns true only when the pressed look changes,
// so moves within the button or without a press cause no repaint.
bool TKvButtonTracking::Move(bool onButton)
{
    if (!FPressed || onButton == FDown)
        return false;
    FDown = onButton;
    return true;
}

// Tells whether the release counts as a click: the pointer has to be on the button as of the last
// Move. Both flags are cleared in any case, so dragging off the button and letting go cancels the
// press.
bool TKvButtonTracking::Release()
{
    const bool act = FPressed && FDown;
    FPressed = false;
    FDown = false;
    return act;
}

void TKvTabButton::Dispatch(TMessage& message)
{
    if (FState.Hover(*this, message))
        Invalidate();
    TCustomControl::Dispatch(message);
}

// Any mouse button presses a strip button; the platform captures only for
// the left one, so the others are captured here.
void TKvTabButton::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    SetMouseCapture(true);
    FState.Press();
    Invalidate();
}

void TKvTabButton::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    TCustomControl::MouseMove(shift, x, y);
    if (FState.Move(PtInRect(GetClientRect(), {x, y})))
        Invalidate();
}

void TKvTabButton::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TCustomControl::MouseUp(button, shift, x, y);
    // A release without a press of its own, for instance one that began elsewhere, must neither
    // drop the mouse capture nor act.
    if (!FState.FPressed)
        return;
    SetMouseCapture(false);
    const bool act = FState.Release();
    Invalidate();
    // The action comes last, after the capture and the pressed state are settled, since it may
    // open a menu or close a tab.
    if (act)
        Action();
}

void TKvTabButton::PaintFace(const TRect& rect, bool enabled, bool down)
{
    PaintButtonFace(*GetCanvas(), rect, *FTabControl, FFrameColor, enabled, down,
                    FState.FMouseOverButton && !down);
}

TKvTabScroller::TKvTabScroller(TComponent* owner) : TKvTabButton(owner) {}

TKvTabScroller::~TKvTabScroller() = default;

void TKvTabScroller::SetOrientation(TOrientation value)
{
    StoreAndInvalidate(*this, FOrientation, value);
}

// Splits the button in the middle. At a width of 33 the middle is 16: x = 15 is in the down-left
// half and x = 16 in the up-right one. On a vertical scroller the upper half is the up-right one.
TKvTabScrollerBtn TKvTabScroller::HalfAt(int32_t x, int32_t y) const
{
    if (FOrientation == orHorizontal)
        return x >= GetWidth() / 2 ? sbUpRight : sbDownLeft;
    return y <= GetHeight() / 2 ? sbUpRight : sbDownLeft;
}

// Remembers the half that was pressed and starts the repeat timer. The pressed half stays in
// FCurrent until the next press, so moving to the other half does not switch the direction.
void TKvTabScroller::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TKvTabButton::MouseDown(button, shift, x, y);
    FCurrent = HalfAt(x, y);
    if (!FRepeatTimer) {
        FRepeatTimer = std::make_unique<TTimer>(nullptr);
        FRepeatTimer->OnTimer = [this](TObject*) { RepeatTick(); };
    }
    // Off, new interval, on: each press begins with the full initial delay, even when the timer
    // has been left at the shorter-lived repeat interval FDelay by an earlier press.
    FRepeatTimer->SetEnabled(false);
    FRepeatTimer->SetInterval(FInitialDelay);
    FRepeatTimer->SetEnabled(true);
}

// Scrolls on while the button is held. The first tick comes after FInitialDelay and the following
// ones after FDelay. Ticks do nothing while the pointer is off the pressed half or after the mouse
// capture has gone; the timer runs on until MouseUp stops it.
void TKvTabScroller::RepeatTick()
{
    FRepeatTimer->SetInterval(FDelay);
    if (FState.FDown && GetCaptureControl() == this) {
        try {
            Action();
        } catch (...) {
            // Without this a handler that throws would be called again, and throw again, at every
            // tick.
            FRepeatTimer->SetEnabled(false);
            throw;
        }
    }
}

void TKvTabScroller::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    // Calls the base of TKvTabButton on purpose: TKvTabButton::MouseMove counts the whole button
    // as pressed area, while here only the half that was pressed counts.
    TCustomControl::MouseMove(shift, x, y);
    const TKvTabScrollerBtn over = HalfAt(x, y);
    const bool moved = over != FOver;
    FOver = over;
    // Move has to stand first in the condition, for it updates FDown; behind a true moved it would
    // be skipped and FDown would go stale. A change of the half under the pointer needs a repaint
    // of its own, since only that half is drawn hot.
    if (FState.Move(PtInRect(GetClientRect(), {x, y}) && over == FCurrent) || moved)
        Invalidate();
}

void TKvTabScroller::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    if (FRepeatTimer)
        FRepeatTimer->SetEnabled(false);
    // The pointer may have gone since the last move message, so FDown is brought up to date with
    // the release point before the base class decides whether this was a click.
    FState.Move(PtInRect(GetClientRect(), {x, y}) && HalfAt(x, y) == FCurrent);
    TKvTabButton::MouseUp(button, shift, x, y);
}

// Runs once on release and once for each repeat tick, for the half that was pressed. CreateButtons
// connects both handlers to ScrollTabs.
void TKvTabScroller::Action()
{
    const auto& handler = FCurrent == sbUpRight ? FOnUpRightClick : FOnDownLeftClick;
    if (handler)
        handler(this);
}

bool TKvTabScroller::HalfEnabled(TKvTabScrollerBtn half) const
{
    return FTabControl && FTabControl->GetEnabled() && FTabControl->ScrollerHalfEnabled(half);
}

void TKvTabScroller::Paint()
{
    const int32_t w = GetWidth(), h = GetHeight();
    const bool horizontal = FOrientation == orHorizontal;
    // With an odd length the two halves share one line: at a width of 33 they are 0 to 17 and 16
    // to 33, so their frames meet without doubling. PlaceButtons gives the scroller an odd length,
    // 2 * l - 1, for this.
    const TRect downLeft = horizontal ? TRect{0, 0, w - w / 2, h} : TRect{0, h / 2, w, h};
    const TRect upRight = horizontal ? TRect{w / 2, 0, w, h} : TRect{0, 0, w, h - h / 2};
    const int32_t look = UsingSystemStyle() ? 0 : 3;
    for (TKvTabScrollerBtn half : {sbDownLeft, sbUpRight}) {
        const TRect& r = half == sbDownLeft ? downLeft : upRight;
        const bool enabled = HalfEnabled(half);
        const bool down = FState.FPressed && FState.FDown && FCurrent == half;
        PaintButtonFace(*GetCanvas(), r, *FTabControl, FFrameColor, enabled, down,
                        FState.FMouseOverButton && FOver == half && !down);
        const int32_t direction = horizontal ? (half == sbDownLeft ? 2 : 3) : (half == sbDownLeft ? 1 : 0);
        PaintArrowGlyph(*GetCanvas(), r, look, direction, enabled);
    }
}

void TKvTabControlCloseButton::Paint()
{
    // Greyed while no tab is selected. A click then still arrives at CloseActiveTab, which returns
    // at once for a negative index.
    const bool enabled = GetEnabled() && FTabControl->GetTabIndex() >= 0;
    PaintFace(GetClientRect(), enabled, FState.FPressed && FState.FDown);
    PaintCloseGlyph(*GetCanvas(), GetClientRect(), UsingSystemStyle() ? 0 : 3, enabled);
}

void TKvTabControlCloseButton::Action()
{
    if (FOnClose)
        FOnClose(this);
}

TKvTabMenuButton::TKvTabMenuButton(TComponent* owner)
    : TKvTabButton(owner), FMenu(std::make_unique<TPopupMenu>(nullptr))
{
}

TKvTabMenuButton::~TKvTabMenuButton() = default;

void TKvTabMenuButton::Paint()
{
    PaintFace(GetClientRect(), GetEnabled(), FState.FPressed && FState.FDown);
    // Arrow directions indexed by the value of the tab orientation, so the entries have to stay in
    // the order of that enum.
    static constexpr int32_t towardCard[] = {1, 3, 0, 2};
    PaintArrowGlyph(*GetCanvas(), GetClientRect(), UsingSystemStyle() ? 0 : 3,
                    towardCard[FTabControl->GetTabOrientation()], GetEnabled());
}

void TKvTabMenuButton::Action()
{
    DisplayMenu();
}

// Rebuilds the menu from the visible tabs each time it opens, so nothing has to be kept up to date
// between openings. Disabled tabs are listed but cannot be chosen.
void TKvTabMenuButton::DisplayMenu()
{
    TKvCustomTabControl& tabs = *FTabControl;
    TMenuItem* items = FMenu->GetItems();
    items->Clear();
    FMenu->SetImages(tabs.GetImages());
    std::vector<int32_t> order;
    for (int32_t i = 0; i < tabs.Tabs().Count(); ++i)
        if (tabs.Tabs().Get(i)->FVisible)
            order.push_back(i);
    // Sorts tab indexes and not menu items; the stable sort leaves tabs with equal captions in tab
    // order.
    if (tabs.GetSortTabMenu())
        std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
            return QString::localeAwareCompare(tabs.Tabs().Get(a)->FCaption, tabs.Tabs().Get(b)->FCaption) <
                   0;
        });
    for (int32_t index : order) {
        const TKvTabData& tab = *tabs.Tabs().Get(index);
        auto* item = new TMenuItem(FMenu.get());
        item->SetCaption(tab.FCaption);
        item->SetEnabled(tab.FEnabled);
        item->SetChecked(index == tabs.GetTabIndex());
        item->SetHint(tab.FHint);
        item->SetImageIndex(!tab.FEnabled && tab.FDisabledIndex >= 0 ? tab.FDisabledIndex : tab.FImageIndex);
        // The tag carries the tab's index, since after sorting the place in the menu says nothing
        // about the tab.
        item->SetTag(index);
        // Capturing the tab control by reference holds because it owns this button, and the button
        // owns the menu and its items.
        item->OnClick = [&tabs](TObject* sender) {
            tabs.SetTabIndex(static_cast<int32_t>(static_cast<TMenuItem*>(sender)->GetTag()));
        };
        items->Add(item);
    }
    // Runs after the items are filled in and before the menu shows, so a handler still can change
    // them.
    if (FOnDisplayMenu)
        FOnDisplayMenu(this);
    // Beside the button, on the side away from the card.
    const int32_t w = GetWidth(), h = GetHeight();
    // The button stands at the far end of the strip. For tabs on top in the standard sequence that
    // is the right end, so the menu is aligned by its right edge and opens back over the control;
    // in the reverse sequence it is the left end and the menu is aligned by its left edge.
    const bool reverse = tabs.GetTabSequence() == tsReverse;
    TPoint at;
    TPopupAlignment alignment = paLeft;
    switch (tabs.GetTabOrientation()) {
    case toTop:
        at = reverse ? TPoint{0, h} : TPoint{w - 1, h};
        alignment = reverse ? paLeft : paRight;
        break;
    case toLeft:
        at = {w, 0};
        break;
    case toBottom:
        at = reverse ? TPoint{0, 0} : TPoint{w, 0};
        alignment = reverse ? paLeft : paRight;
        break;
    case toRight:
        at = {0, 0};
        alignment = paRight;
        break;
    }
    FMenu->SetAlignment(alignment);
    const TPoint screen = ClientToScreen(at);
    FMenu->Popup(screen.X, screen.Y);
}

TKvActiveTabCloseButton::TKvActiveTabCloseButton(TComponent* owner) : TGraphicControl(owner)
{
    // Not marked opaque: while the pointer is elsewhere, Paint draws just the cross, and the tab's
    // own face has to show around it.
    FControlStyle = {};
}

void TKvActiveTabCloseButton::Dispatch(TMessage& message)
{
    if (FState.Hover(*this, message))
        Invalidate();
    TGraphicControl::Dispatch(message);
}

void TKvActiveTabCloseButton::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TGraphicControl::MouseDown(button, shift, x, y);
    // Only the left button presses here, unlike the strip buttons, which take any mouse button.
    if (button != mbLeft)
        return;
    FState.Press();
    Invalidate();
}

void TKvActiveTabCloseButton::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    TGraphicControl::MouseMove(shift, x, y);
    if (FState.Move(PtInRect(GetClientRect(), {x, y})))
        Invalidate();
}

void TKvActiveTabCloseButton::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TGraphicControl::MouseUp(button, shift, x, y);
    if (!FState.FPressed)
        return;
    const bool act = FState.Release();
    Invalidate();
    // Nothing of the button is touched after the handler, since closing the tab can hide it or
    // move it to another tab.
    if (act && FOnClose)
        FOnClose(this);
}

void TKvActiveTabCloseButton::Paint()
{
    TCanvas& canvas = *GetCanvas();
    const TRect r = GetClientRect();
    const bool system = UsingSystemStyle();
    if (FState.FMouseOverButton) {
        PaintButtonFace(canvas, r, *FTabControl, FFrameColor, true, FState.FPressed && FState.FDown, true);
        PaintCrossGlyph(canvas, r,
                        system ? FTabControl->GetTabColors()->GetHighlightBar()
                               : StyledFontColor(sfButtonTextHot));
        return;
    }
    PaintCrossGlyph(canvas, r, system ? LighterColor(FFrameColor, 30) : StyledFontColor(sfButtonTextNormal));
}

// ===========================================================================
// The tab control: creation and properties

TKvCustomTabControl::TKvCustomTabControl(TComponent* owner)
    : TCustomControl(owner), FTabDataList(std::make_unique<TKvTabDataList>()),
      FMeasuring(std::make_unique<TBitmap>()), FTabRegionCache(std::make_unique<TKvTabRegionCache>()),
      FTextFont(std::make_unique<TFont>()), FImageChangeLink(std::make_unique<TChangeLink>()),
      FTabColors(std::make_unique<TKvTabColors>(this)), FTextColors(std::make_unique<TKvTextColors>(this))
{
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
    SetBounds(0, 0, 300, 100);
    SetTabStop(true);
    SetColor(clBtnFace);
    SetParentColor(true);
    // Measuring and drawing use this copy of the control's font. CM_FONTCHANGED renews it, so a
    // font change has to arrive as that message to take effect.
    FTextFont->Assign(GetFont());
    // A changed image list causes a repaint only. The tabs are measured again when something marks
    // the layout stale.
    FImageChangeLink->OnChange = [this](TObject*) { InvalidateTabs(); };
    // Starts with focus rectangle and accelerator underlines hidden, the state that
    // FocusCuesHidden and AcceleratorsHidden ask for while painting.
    if (WindowsAtLeast(1))
        Perform(WM_CHANGEUISTATE, MakeLParam(UIS_INITIALIZE, UISF_HIDEFOCUS | UISF_HIDEACCEL));
}

TKvCustomTabControl::~TKvCustomTabControl()
{
    // Sets csDestroying before anything is taken apart, so calls that come back meanwhile can see
    // that no new layout is wanted.
    Destroying();
    StopHoverTimer();
    // The link object dies with this control, so the image list, which may live on, must forget it
    // first.
    if (FImages)
        FImages->UnRegisterChanges(FImageChangeLink.get());
}

bool TKvCustomTabControl::IsLoading() const
{
    return GetComponentState().Contains(csLoading) || GetComponentState().Contains(csReading);
}

// Only marks the layout stale and asks for a repaint; the work is done by CalcTabsIfNeeded. A run
// of property changes thus costs a single layout.
void TKvCustomTabControl::SetCalcNeeded(bool value)
{
    FCalcNeeded = value;
    if (value)
        Invalidate();
}

// Call this for anything that changes the number, size or order of tabs. TKvPageControl overrides
// it to rebuild the tab data from its pages first.
void TKvCustomTabControl::TabsChanged()
{
    SetCalcNeeded(true);
}

// For changes of colour or state that leave the layout as it is. Clearing the flag makes the next
// paint a full one; RecordCardOutline leaves the shadow out while the flag is set.
void TKvCustomTabControl::InvalidateTabs()
{
    FHotTrackRepaint = false;
    Invalidate();
}

void TKvCustomTabControl::SetShowCard(bool value)
{
    Layout(FShowCard, value);
}

void TKvCustomTabControl::SetAlignTabs(bool value)
{
    if (FAlignTabs == value)
        return;
    FAlignTabs = value;
    // Only rows of a multi-line strip are stretched, so a single-line strip needs no new layout.
    if (FMultiLine)
        TabsChanged();
}

void TKvCustomTabControl::SetBackgroundColor(TColor value)
{
    if (FBackgroundColor == value)
        return;
    FBackgroundColor = value;
    // Choosing a colour ends following the parent. The flag also decides whether the colour is
    // stored with the form.
    FParentBackgroundColor = false;
    InvalidateTabs();
}

void TKvCustomTabControl::SetParentBackgroundColor(bool value)
{
    if (FParentBackgroundColor == value)
        return;
    FParentBackgroundColor = value;
    // The message handler copies the parent's colour into FBackgroundColor. Switching the flag off
    // keeps the colour that was taken last.
    if (value && GetParent())
        Perform(CM_PARENTCOLORCHANGED);
}

// A negative size is ignored without an error. The new size is kept for later when another tab
// style is in use, as only cut corners depend on it.
void TKvCustomTabControl::SetCutCornerSize(int32_t value)
{
    if (value < 0 || value == FCutCornerSize)
        return;
    FCutCornerSize = value;
    if (FTabStyle == tsCutCorner)
        TabsChanged();
}

// Buttons are made on demand, so any of the pointers may still be null; CreateButtons calls this
// again for new ones. The close button on the active tab is not a TKvTabButton and gets its colour
// separately.
void TKvCustomTabControl::ApplyButtonFrameColor()
{
    const TColor frame = AdjustedColor(FFlatColor, FFlatColorAdjustment);
    for (TKvTabButton* button : std::initializer_list<TKvTabButton*>{FScroller, FCloseButton, FMenuButton})
        if (button)
            button->SetFrameColor(frame);
    if (FActiveTabCloseButton) {
        FActiveTabCloseButton->FFrameColor = frame;
        FActiveTabCloseButton->Invalidate();
    }
}

void TKvCustomTabControl::SetFlatColor(TColor value)
{
    if (FFlatColor == value)
        return;
    FFlatColor = value;
    ApplyButtonFrameColor();
    InvalidateTabs();
}

void TKvCustomTabControl::SetFlatColorAdjustment(int32_t value)
{
    if (FFlatColorAdjustment == value)
        return;
    FFlatColorAdjustment = value;
    ApplyButtonFrameColor();
    InvalidateTabs();
}

void TKvCustomTabControl::SetHotTrack(bool value)
{
    if (FHotTrack == value)
        return;
    FHotTrack = value;
    // Hot tracking and tab hints share the one timer, so it stops only when neither needs it.
    if (!FHotTrack && !FTabHints)
        StopHoverTimer();
}

void TKvCustomTabControl::SetTabHints(bool value)
{
    if (FTabHints == value)
        return;
    FTabHints = value;
    if (!FHotTrack && !FTabHints)
        StopHoverTimer();
}

void TKvCustomTabControl::SetImages(TCustomImageList* value)
{
    if (FImages == value)
        return;
    if (FImages)
        FImages->UnRegisterChanges(FImageChangeLink.get());
    FImages = value;
    if (FImages) {
        FImages->RegisterChanges(FImageChangeLink.get());
        // Asks to be told when the image list is freed; Notification then sets FImages to null, so
        // no dead list is drawn from.
        FImages->FreeNotification(this);
    }
    if (!GetComponentState().Contains(csDestroying))
        TabsChanged();
}

void TKvCustomTabControl::Notification(TComponent* component, TOperation operation)
{
    TCustomControl::Notification(component, operation);
    if (operation == opRemove && component == FImages)
        SetImages(nullptr);
}

// The shadow needs the full frame, so the two settings pull each other along: frame off turns the
// shadow off, and shadow on turns the frame on. Both setters write the other's field directly
// instead of calling its setter, which would call back.
void TKvCustomTabControl::SetShowFullFrame(bool value)
{
    if (FShowFullFrame == value)
        return;
    FShowFullFrame = value;
    if (!value)
        FShowShadow = false;
    TabsChanged();
    InvalidateTabs();
}

void TKvCustomTabControl::SetShowShadow(bool value)
{
    if (FShowShadow == value)
        return;
    FShowShadow = value;
    if (value)
        FShowFullFrame = true;
    TabsChanged();
    InvalidateTabs();
}

// Makes the buttons that are wanted and do not exist yet. An existing one is kept, so this can run
// with every layout. The control owns them, and they are never freed here, only hidden or moved
// out of sight.
void TKvCustomTabControl::CreateButtons()
{
    const bool designing = GetComponentState().Contains(csDesigning);
    auto setUp = [&](TControl* button) {
        button->SetParent(this);
        if (designing)
            button->SetVisible(false);
    };
    if (FShowCloseButton && !FCloseButton) {
        FCloseButton = new TKvTabControlCloseButton(this);
        FCloseButton->FTabControl = this;
        FCloseButton->FOnClose = [this](TObject*) { CloseActiveTab(); };
        setUp(FCloseButton);
    }
    if (FShowMenuButton && !FMenuButton) {
        FMenuButton = new TKvTabMenuButton(this);
        FMenuButton->FTabControl = this;
        setUp(FMenuButton);
    }
    if (FShowCloseButtonOnActiveTab && !FActiveTabCloseButton) {
        FActiveTabCloseButton = new TKvActiveTabCloseButton(this);
        FActiveTabCloseButton->FTabControl = this;
        FActiveTabCloseButton->FOnClose = [this](TObject*) { CloseActiveTab(); };
        setUp(FActiveTabCloseButton);
    }
    // FScrollerNeeded comes from CheckScrollerNeeded, so CalcTabs has to set it before it calls
    // this method.
    if (FScrollerNeeded && !FScroller) {
        FScroller = new TKvTabScroller(this);
        FScroller->FTabControl = this;
        // The direction is worked out at the click, so a later change of orientation or sequence
        // needs no rewiring.
        FScroller->FOnUpRightClick = [this](TObject*) { ScrollTabs(HalfScrollsForward(sbUpRight)); };
        FScroller->FOnDownLeftClick = [this](TObject*) { ScrollTabs(HalfScrollsForward(sbDownLeft)); };
        setUp(FScroller);
    }
    ApplyButtonFrameColor();
}

void TKvCustomTabControl::SetShowCloseButton(bool value)
{
    if (FShowCloseButton == value)
        return;
    FShowCloseButton = value;
    CreateButtons();
    // In the designer the button stays invisible, as CreateButtons set it, whatever the property
    // says.
    if (FCloseButton && !GetComponentState().Contains(csDesigning))
        FCloseButton->SetVisible(value);
    TabsChanged();
    InvalidateTabs();
}

void TKvCustomTabControl::SetShowCloseButtonOnActiveTab(bool value)
{
    if (FShowCloseButtonOnActiveTab == value)
        return;
    FShowCloseButtonOnActiveTab = value;
    CreateButtons();
    // This button belongs to a tab, so it also stays hidden while none is selected.
    if (FActiveTabCloseButton && !GetComponentState().Contains(csDesigning))
        FActiveTabCloseButton->SetVisible(value && FTabIndex >= 0);
    TabsChanged();
    InvalidateTabs();
}

void TKvCustomTabControl::SetShowMenuButton(bool value)
{
    if (FShowMenuButton == value)
        return;
    FShowMenuButton = value;
    CreateButtons();
    if (FMenuButton && !GetComponentState().Contains(csDesigning))
        FMenuButton->SetVisible(value);
    TabsChanged();
    InvalidateTabs();
}

void TKvCustomTabControl::SetTabOrientation(TKvTabOrientation value)
{
    if (FTabOrientation == value)
        return;
    FTabOrientation = value;
    // During loading no layout is asked for, since Loaded marks it stale anyway.
    if (!IsLoading())
        TabsChanged();
}

// While a form is being read the font is left alone, for its own properties may still follow;
// Loaded then makes the same check.
void TKvCustomTabControl::SetTextOrientation(TOrientation value)
{
    if (FTextOrientation == value)
        return;
    FTextOrientation = value;
    // Turned text needs an outline font.
    if (!IsLoading() && value == orVertical && !FontIsTrueType(*GetFont()))
        GetFont()->SetName(QStringLiteral("Verdana"));
    TabsChanged();
}

void TKvCustomTabControl::SetTabRegionCacheSize(int32_t value)
{
    if (value == FTabRegionCacheSize)
        return;
    // SetCapacity throws on a bad size, so it has to run before the field is stored.
    FTabRegionCache->SetCapacity(value);
    FTabRegionCacheSize = value;
}

void TKvCustomTabControl::DefineProperties(TFiler* filer)
{
    TCustomControl::DefineProperties(filer);
    // The last tab depth goes with the form, so pages loaded with it sit
    // where they will be before the first paint lays the tabs out.
    filer->DefineProperty(
        QStringLiteral("FixedDimension"),
        [this](TReader* reader) { FFixedDimension = reader->ReadInteger(); },
        [this](TWriter* writer) { writer->WriteInteger(FFixedDimension); }, true);
}

void TKvCustomTabControl::Loaded()
{
    TCustomControl::Loaded();
    FOriginalHint = GetHint();
    SetCalcNeeded(true);
    // While loading, SetTabIndex only stored a number. Starting again from -1 makes the call below
    // see a change, so that the default tab goes through the normal selection with its checks and
    // events.
    FTabIndex = -1;
    if (FTextOrientation == orVertical && !FontIsTrueType(*GetFont()))
        GetFont()->SetName(QStringLiteral("Verdana"));
    SetTabIndex(FTabIndexDefault);
}

// ===========================================================================
// Layout

int32_t TKvCustomTabControl::Slant(int32_t depth) const
{
    // How far neighbouring tabs overlap along the strip for a given tab depth. For a depth of 24
    // it is 12 with one slanted side and 24 with two. The other styles use FTabOverlap: at -1 it
    // puts a small gap between tabs, and square corners count one more, giving 0.
    switch (FTabStyle) {
    case tsSingleSlant:
    case tsBackSlant:
        return depth / 2;
    case tsDoubleSlant:
        return depth;
    case tsSquareCorners:
        return FTabOverlap + 1;
    default:
        return FTabOverlap;
    }
}

// Room along the strip for the selected tab of the enlarged styles, which sticks out by 2 pixels
// at either end.
int32_t TKvCustomTabControl::Extra() const
{
    return IsRoundStyle(FTabStyle) ? 4 : 0;
}

// True when the text runs in the direction of the strip: horizontal text on top or bottom tabs,
// vertical text on side tabs. Only then is there a close button on the active tab, and CalcLayout,
// TextRect and ActiveCloseButtonRect have to agree on that.
bool TKvCustomTabControl::TextAlongTabs() const
{
    return Vertical() == (FTextOrientation == orVertical);
}

int32_t TKvCustomTabControl::TabAreaDepth() const
{
    // Without a card the strip takes the whole depth of the control.
    if (!FShowCard)
        return Vertical() ? GetWidth() - 1 : GetHeight() - 1;
    // One full row plus the visible part of each further row. With a row depth of 22, an overlap
    // of 5 and 3 rows that is 22 + 17 * 2 = 56, and 3 more for the styles that enlarge the
    // selected tab. Needs FFixedDimension and FRowExtent from the layout.
    return (IsRoundStyle(FTabStyle) ? 3 : 0) + FFixedDimension +
           (FFixedDimension - FRowOverlap) * (FRowExtent - 1);
}

TRect TKvCustomTabControl::TabArea() const
{
    // Edges are counted to the last pixel, so a control of 300 by 100 has w = 299 and h = 99. With
    // the shadow on top tabs the strip ends 2 pixels earlier, at 297, in line with the card's
    // frame, which moves in for the shadow too.
    const int32_t w = GetWidth() - 1, h = GetHeight() - 1, d = TabAreaDepth();
    switch (FTabOrientation) {
    case toTop:
        return {0, 0, w - (FShowShadow && FTabSequence == tsStandard ? 2 : 0), d};
    case toLeft:
        return {0, 0, d, h};
    case toBottom:
        return {0, h - d, w, h};
    case toRight:
        return {w - d, 0, w, h};
    }
    return {};
}

int32_t TKvCustomTabControl::StripLength() const
{
    const TRect area = TabArea();
    return Vertical() ? area.Height() : area.Width();
}

// Length of a strip button along the strip: one text line plus a margin. With a fixed tab depth
// and text along the strip it grows with the tabs, so the button becomes square instead of a
// narrow bar.
int32_t TKvCustomTabControl::ButtonLength() const
{
    TCanvas& canvas = *FMeasuring->GetCanvas();
    canvas.SetFont(FTextFont.get());
    int32_t q = canvas.TextExtent(QStringLiteral("A")).cy + (FTextOrientation == orHorizontal ? 4 : 2);
    const int32_t fixed = Vertical() ? FTabWidth : FTabHeight;
    if (TextAlongTabs() && fixed >= 1)
        q = std::max(q, FFixedDimension - 2);
    return q;
}

// Size of a strip button across the strip, kept 2 pixels below the row depth. At a text height of
// 13, horizontal, q is 17: a fixed tab height of 30 gives 28 here and in ButtonLength, while a
// height of 14 gives min(17, 12) = 12, so the button never stands out of the row.
int32_t TKvCustomTabControl::ButtonBreadth() const
{
    TCanvas& canvas = *FMeasuring->GetCanvas();
    canvas.SetFont(FTextFont.get());
    const int32_t q = canvas.TextExtent(QStringLiteral("A")).cy + (FTextOrientation == orHorizontal ? 4 : 2);
    const int32_t fixed = Vertical() ? FTabWidth : FTabHeight;
    if (TextAlongTabs() && fixed >= q)
        return std::max(q, FFixedDimension - 2);
    return std::min(q, FFixedDimension - 2);
}

int32_t TKvCustomTabControl::FirstVisibleTab() const
{
    for (int32_t i = 0; i < FTabDataList->Count(); ++i)
        if (FTabDataList->Get(i)->FVisible)
            return i;
    return -1;
}

int32_t TKvCustomTabControl::LastVisibleTab() const
{
    for (int32_t i = FTabDataList->Count() - 1; i >= 0; --i)
        if (FTabDataList->Get(i)->FVisible)
            return i;
    return -1;
}

// Widest line by summed line heights, without the accelerator marks, swapped for vertical text to
// the size on screen. Lines of 40 x 13 and 55 x 13 give 55 x 26, or 26 x 55 when turned.
TSize TKvCustomTabControl::CaptionSize(TCanvas& canvas, const QString& caption)
{
    TSize size;
    for (const QString& line : CaptionLines(caption)) {
        const TSize extent = canvas.TextExtent(StripAccelerators(line));
        size.cx = std::max(size.cx, extent.cx);
        size.cy += extent.cy;
    }
    if (FTextOrientation == orVertical)
        std::swap(size.cx, size.cy);
    return size;
}

// Turns the size of a tab's content into the outer size of the tab, adding slants, corners and
// margins. A single-slant tab on top with content 50 x 13 gets a depth of 19, a slant of 9 and so
// a length of 2 * 9 + 50 + 2 + 4 = 74. ContentRect is the way back, and the two have to be changed
// together.
TSize TKvCustomTabControl::TabSizeOf(int32_t w, int32_t h) const
{
    TSize size;
    const int32_t c = FCutCornerSize;
    const bool vertText = FTextOrientation == orVertical;
    switch (FTabStyle) {
    case tsSingleSlant:
    case tsBackSlant:
        size = Vertical() ? TSize{w + 6, 2 * Slant(w + 6) + h + 2 + FTabHeight / 2 + 4}
                          : TSize{2 * Slant(h + 6) + w + 2 + FTabHeight / 2 + 4, h + 6};
        break;
    case tsDoubleSlant:
        size = Vertical() ? TSize{w + 6, 2 * (w + 2) + h + 2 + FTabHeight + 4}
                          : TSize{2 * (h + 2) + w + 2 + FTabHeight + 4, h + 6};
        break;
    case tsCutCorner:
        if (Vertical())
            size = vertText ? TSize{w + 7, 2 * c + h + 8} : TSize{w + c + 7, h + 10};
        else
            size = vertText ? TSize{w + 10, h + c + 7} : TSize{2 * c + w + 8, h + 7};
        break;
    case tsRoundCorners:
    case tsSquareCorners:
        size = {w + 6, h + 6};
        break;
    }
    // A fixed width or height replaces the computed one, even when the content does not fit.
    if (FTabWidth > 0)
        size.cx = FTabWidth;
    if (FTabHeight > 0)
        size.cy = FTabHeight;
    return size;
}

// Measures the visible tabs and gives each its row and its rectangle in strip coordinates. The
// steps build on each other: contents, then the common depth, then lengths, then the number of
// rows, then the places.
void TKvCustomTabControl::CalcLayout()
{
    TCanvas& canvas = *FMeasuring->GetCanvas();
    TFont font;
    font.Assign(FTextFont.get());
    // Any tab may become the current one, so all are measured in bold. Otherwise tabs would change
    // length with the selection.
    if (FBoldCurrentTab) {
        TFontStyles style = font.GetStyle();
        style.Include(fsBold);
        font.SetStyle(style);
    }
    canvas.SetFont(&font);
    const bool vertText = FTextOrientation == orVertical;
    const TSize imageSize = FImages ? TSize{FImages->GetWidth(), FImages->GetHeight()} : TSize{};
    const int32_t fontHeight = canvas.TextExtent(QStringLiteral("A")).cy;
    // Least length of a tab without a fixed size, so that a tab with an empty caption still can be
    // seen and clicked.
    const int32_t minAlong =
        canvas.TextExtent(IsRoundStyle(FTabStyle) ? QStringLiteral("AAA") : QStringLiteral("A")).cx;
    const int32_t minW = vertText ? fontHeight : minAlong, minH = vertText ? minAlong : fontHeight;

    std::vector<int32_t> visible;
    std::vector<TSize> contents;
    TSize maxContent;
    for (int32_t i = 0; i < FTabDataList->Count(); ++i) {
        TKvTabData& tab = *FTabDataList->Get(i);
        tab.FRow = 0;
        if (!tab.FVisible) {
            // A hidden tab gets an empty rectangle, so no place from an earlier layout is left
            // behind.
            tab.FRawRect = {};
            continue;
        }
        const TSize image = tab.FImageIndex >= 0 ? imageSize : TSize{};
        const TSize text = CaptionSize(canvas, tab.FCaption);
        TSize c;
        // Space the image and the text need together. Beside or above each other the sizes add up
        // along one axis; behind the text the larger one counts; a stretched image adapts to the
        // tab and asks for nothing. The image margin is counted for tabs without an image as well.
        switch (FImagePosition) {
        case ipLeft:
        case ipRight:
            c = {FImageMargin + image.cx + text.cx, std::max(image.cy, text.cy)};
            break;
        case ipTop:
        case ipBottom:
            c = {std::max(image.cx, text.cx), FImageMargin + image.cy + text.cy};
            break;
        case ipBack:
            c = {std::max(image.cx, text.cx), std::max(image.cy, text.cy)};
            break;
        case ipStretch:
            c = text;
            break;
        }
        if (FTabWidth == 0)
            c.cx = std::max(c.cx, minW);
        if (FTabHeight == 0)
            c.cy = std::max(c.cy, minH);
        // Added to every visible tab because any of them can become the active one.
        if (FShowCloseButtonOnActiveTab && TextAlongTabs())
            (Vertical() ? c.cy : c.cx) += CloseButtonSpace;
        maxContent = {std::max(maxContent.cx, c.cx), std::max(maxContent.cy, c.cy)};
        visible.push_back(i);
        contents.push_back(c);
    }
    // First pass: the row depth is that of the deepest tab.
    FFixedDimension = 0;
    for (const TSize& c : contents) {
        const TSize size = TabSizeOf(c.cx, c.cy);
        FFixedDimension = std::max(FFixedDimension, Vertical() ? size.cx : size.cy);
    }
    // Second pass: each tab is measured again with the largest content across the strip, because
    // the length of a slanted tab grows with its depth. With text heights of 13 and 26 both tabs
    // get the slant that goes with 26.
    std::vector<int32_t> lengths;
    for (TSize c : contents) {
        (Vertical() ? c.cx : c.cy) = Vertical() ? maxContent.cx : maxContent.cy;
        const TSize size = TabSizeOf(c.cx, c.cy);
        lengths.push_back(Vertical() ? size.cy : size.cx);
    }
    // Has to be set before PlaceTabs, whose row positions come from TabAreaDepth.
    FRowExtent = FMultiLine ? CountRows(lengths) : 1;
    int32_t available = StripLength() - 2 * FMargin;
    if (FMultiLine) {
        available -= (FRowExtent - 1) * FRowIndent;
    } else {
        const int32_t l = ButtonLength();
        const bool any = FTabDataList->Count() > 0;
        if (FShowCloseButton)
            available -= (any ? l : 0) + 2;
        if (FShowMenuButton)
            available -= (any ? l : 0) + 2;
        // Room for the scroller is taken off here even if it turns out not to be needed. The
        // result only limits how long a single tab may be, so that one tab always fits beside the
        // buttons: with a strip of 299, l = 17 and no other buttons, 299 - 36 = 263.
        available -= 2 * l + 2;
    }
    for (int32_t& length : lengths)
        length = std::max(1, std::min(length, available - Extra()));
    PlaceTabs(visible, lengths, available);
    // Rows are stretched only when tab lengths are free; fixed lengths stay as set.
    if (FAlignTabs && FMultiLine && (Vertical() ? FTabHeight : FTabWidth) == 0)
        StretchRows();
}

// Finds how many rows the tabs need. Each row costs all rows FRowIndent pixels, so when the rows
// allowed so far run out, one is added, the width shrinks and the count starts again at the first
// tab. Three tabs of 100 in 250 pixels, with an indent of 5 and no slant: the third would end at
// 302, so rows becomes 2, the width 245, and the second try fits with 2 tabs in the first row.
int32_t TKvCustomTabControl::CountRows(const std::vector<int32_t>& lengths)
{
    const int32_t n = static_cast<int32_t>(lengths.size());
    const int32_t s = Slant(FFixedDimension);
    int32_t rows = 1, row = 1, p = FMargin, a = StripLength() - 2 * FMargin;
    bool rowEmpty = true;
    for (int32_t i = 0; i < n;) {
        const int32_t length = std::max(1, std::min(lengths[static_cast<size_t>(i)], a - Extra()));
        if (p + length < a) {
            p += length - s + 1;
            rowEmpty = false;
            ++i;
        } else if (row < rows) {
            // A tab too long for an empty row stays there alone.
            if (rowEmpty)
                ++i;
            ++row;
            p = FMargin;
            rowEmpty = true;
        } else if (!rowEmpty || i < n - 1) {
            ++rows;
            a -= FRowIndent;
            row = 1;
            p = FMargin;
            rowEmpty = true;
            i = 0;
        } else {
            // The last tab, too long even for an empty last row, is accepted there. One more row
            // would only leave that row empty.
            ++i;
        }
    }
    return row;
}

// Gives each visible tab its row and rectangle. Row 0 lies against the card at the greatest y, and
// later rows go outwards by step. The reverse sequence is built leftwards into negative
// coordinates and shifted at the end.
void TKvCustomTabControl::PlaceTabs(const std::vector<int32_t>& visible, const std::vector<int32_t>& lengths,
                                    int32_t available)
{
    const int32_t fd = FFixedDimension, s = Slant(fd), step = fd - FRowOverlap;
    const bool reverse = FTabSequence == tsReverse;
    int32_t p = reverse ? -FMargin : FMargin;
    int32_t y = TabAreaDepth() - fd;
    int32_t row = 0;
    bool rowEmpty = true;
    auto newRow = [&] {
        ++row;
        p = reverse ? -FMargin : FMargin;
        y -= step;
        rowEmpty = true;
    };
    for (size_t k = 0; k < visible.size(); ++k) {
        TKvTabData& tab = *FTabDataList->Get(visible[k]);
        const int32_t length = lengths[k];
        // The same test as in CountRows. If the two differ, tabs land in more rows than
        // TabAreaDepth has made room for.
        const bool overflows = reverse ? p - length <= -available : p + length >= available;
        // A tab too long for an empty row stays in it alone, and the next tab begins a new row.
        const bool alone = FMultiLine && overflows && rowEmpty;
        if (FMultiLine && overflows && !rowEmpty)
            newRow();
        tab.FRow = row;
        tab.FRawRect = reverse ? TRect{p - length, y, p, y + fd} : TRect{p, y, p + length, y + fd};
        // The next tab starts inside this one by the slant: a length of 74 with a slant of 9 moves
        // on by 66, so the sloping sides cross. With a slant of 0 there is one pixel between the
        // tabs.
        p += reverse ? -length + s - 1 : length - s + 1;
        rowEmpty = false;
        if (alone)
            newRow();
    }
    if (!reverse)
        return;
    // Positive strip coordinates, the first tab at the far end.
    const int32_t shift = FMultiLine ? GetWidth() : std::abs(p);
    // In a single line the shift is the distance to the end of the last tab. Two tabs of 50
    // without slant or margin stand at -50 to 0 and -101 to -51 with p at -102; shifted by 102
    // they become 52 to 102 and 1 to 51.
    for (int32_t index : visible)
        OffsetRect(FTabDataList->Get(index)->FRawRect, shift, 0);
}

// Widens the tabs of each row until the row fills its width. Works on the rows as placed, so it
// has to run after PlaceTabs and before RotateRows.
void TKvCustomTabControl::StretchRows()
{
    const int32_t room = StripLength() - 2 * FMargin - (FRowExtent - 1) * FRowIndent;
    const bool reverse = FTabSequence == tsReverse;
    for (int32_t row = 0; row < FRowExtent; ++row) {
        std::vector<TKvTabData*> tabs;
        for (int32_t i = 0; i < FTabDataList->Count(); ++i)
            if (TKvTabData* tab = FTabDataList->Get(i); tab->FVisible && tab->FRow == row)
                tabs.push_back(tab);
        if (tabs.empty())
            continue;
        const int32_t extent = (reverse ? tabs.front()->FRawRect.Right - tabs.back()->FRawRect.Left
                                        : tabs.back()->FRawRect.Right - tabs.front()->FRawRect.Left) +
                               (IsRoundStyle(FTabStyle) ? 4 : 0);
        const int32_t spare = room - extent;
        if (spare < 1)
            continue;
        const int32_t n = static_cast<int32_t>(tabs.size());
        int32_t moved = 0;
        for (int32_t j = 0; j < n; ++j) {
            // Shares the spare pixels out evenly, the first tabs taking the remainder: 11 pixels
            // over 3 tabs give 4, 4 and 3. Each tab also moves by what the tabs before it have
            // grown, here 0, 4 and 8.
            const int32_t grow = spare / n + (j < spare % n ? 1 : 0);
            TRect& r = tabs[static_cast<size_t>(j)]->FRawRect;
            if (reverse) {
                r.Right -= moved;
                r.Left -= moved + grow;
            } else {
                r.Left += moved;
                r.Right += moved + grow;
            }
            moved += grow;
        }
    }
}

// Turns the rows in a circle until the row of the given tab lies against the card. Places along
// the strip stay, only row number and depth change. Does nothing for a hidden tab or one already
// in the front row.
void TKvCustomTabControl::RotateRows(int32_t index)
{
    if (!FMultiLine || index < 0 || index >= FTabDataList->Count() || !FTabDataList->Get(index)->FVisible)
        return;
    const int32_t r = FTabDataList->Get(index)->FRow;
    if (r == 0)
        return;
    int32_t n = 0;
    // Depth of each row before the turn. A tab takes over the edges of the row it moves to, read
    // from here since the tabs' own rectangles are overwritten on the way.
    std::map<int32_t, std::pair<int32_t, int32_t>> rowEdges;
    for (int32_t i = 0; i < FTabDataList->Count(); ++i)
        if (const TKvTabData* tab = FTabDataList->Get(i); tab->FVisible) {
            n = std::max(n, tab->FRow);
            rowEdges.try_emplace(tab->FRow, tab->FRawRect.Top, tab->FRawRect.Bottom);
        }
    for (int32_t i = 0; i < FTabDataList->Count(); ++i)
        if (TKvTabData* tab = FTabDataList->Get(i); tab->FVisible) {
            // With rows 0 to 2 and the tab in row 2, row 2 becomes (2 + 2 - 2 + 1) % 3 = 0, row 0
            // becomes 1 and row 1 becomes 2.
            tab->FRow = (tab->FRow + n - r + 1) % (n + 1);
            if (const auto edges = rowEdges.find(tab->FRow); edges != rowEdges.end()) {
                tab->FRawRect.Top = edges->second.first;
                tab->FRawRect.Bottom = edges->second.second;
            }
        }
    // The regions were cached for the old rectangles.
    FTabRegionCache->Clear();
}

bool TKvCustomTabControl::CheckScrollerNeeded() const
{
    // The tab that reaches farthest to the right in strip coordinates: the last visible one, or
    // the first in the reverse sequence.
    const int32_t last = FTabSequence == tsStandard ? LastVisibleTab() : FirstVisibleTab();
    if (FMultiLine || last < 0)
        return false;
    const int32_t l = ButtonLength();
    const int32_t room =
        StripLength() - 2 * FMargin - (FShowCloseButton ? l + 2 : 0) - (FShowMenuButton ? l + 2 : 0);
    // Compares with the room beside the close and menu buttons, without the scroller itself. With
    // a strip of 299, l = 17 and a close button the room is 280, so a last tab ending at 285 needs
    // the scroller.
    return FTabDataList->Get(last)->FRawRect.Right > room;
}

// Whether the whole tab lies in the visible part of the strip. The answer depends on FFirstInView
// through ScrollOffset, so code that looks for a scroll position changes that field and asks
// again. Once the scroller is there its length is taken off too. Hidden tabs are never in view.
bool TKvCustomTabControl::TabIndexInView(int32_t index) const
{
    if (index < 0 || index >= FTabDataList->Count() || !FTabDataList->Get(index)->FVisible)
        return false;
    if (!FScrollerNeeded)
        return true;
    const int32_t l = ButtonLength();
    const int32_t view =
        StripLength() - 2 * l - 2 * FMargin - (FShowCloseButton ? l + 2 : 0) - (FShowMenuButton ? l + 2 : 0);
    const int32_t a = ScrollOffset();
    const TRect& r = FTabDataList->Get(index)->FRawRect;
    if (FTabSequence == tsStandard)
        return r.Left >= a && r.Right - a <= view;
    return r.Right <= a && a - r.Left <= view;
}

// Strip coordinate shown at the start of the strip, so that the tab at FFirstInView comes first.
// At the first tab it is 0, or -2 for the enlarged styles, which keeps the selected tab from being
// cut at the edge. An index out of range counts as not scrolled.
int32_t TKvCustomTabControl::ScrollOffset() const
{
    if (FFirstInView < 0 || FFirstInView >= FTabDataList->Count())
        return 0;
    const int32_t e = IsRoundStyle(FTabStyle) ? 2 : 0;
    const TRect& r = FTabDataList->Get(FFirstInView)->FRawRect;
    return FTabSequence == tsStandard ? r.Left - e - FMargin : r.Right + e + FMargin;
}

void TKvCustomTabControl::FixFirstInView()
{
    const int32_t count = FTabDataList->Count();
    if (!FScrollerNeeded) {
        FFirstInView = FirstVisibleTab();
        return;
    }
    const int32_t old = FFirstInView;
    // The field itself is the loop variable because TabIndexInView measures from it: each tab is
    // tried as the first in view. Starting at the present one keeps the scroll position where
    // possible; hidden tabs are passed over.
    for (FFirstInView = std::max(old, 0); FFirstInView < count; ++FFirstInView)
        if (TabIndexInView(FFirstInView))
            return;
    // Nothing at or after the old position will do, for instance when tabs at the end have gone,
    // so the search goes back from there.
    for (FFirstInView = std::min(old, count) - 1; FFirstInView >= 0; --FFirstInView)
        if (TabIndexInView(FFirstInView))
            return;
    FFirstInView = FirstVisibleTab();
}

// Moves the selection off a tab that has been hidden, disabled or removed: to the next tab that
// can be selected, else to the one before. If none can be, the index stays. Each candidate may ask
// OnChanging.
void TKvCustomTabControl::FixSelection()
{
    const int32_t count = FTabDataList->Count();
    if (FirstVisibleTab() < 0 || FTabIndex < 0)
        return;
    int32_t i = FTabIndex;
    while (i < count && !CanSelectTab(i))
        ++i;
    if (i >= count)
        for (i = std::min(FTabIndex, count - 1); i >= 0 && !CanSelectTab(i);)
            --i;
    if (i == FTabIndex || i < 0)
        return;
    // CanSelectTab has already asked OnChanging for this tab, so SetTabIndex must not ask a second
    // time. The flag has to be cleared on an exception too, or later selections would go unasked.
    FChangingDone = true;
    try {
        SetTabIndex(i);
    } catch (...) {
        FChangingDone = false;
        throw;
    }
    FChangingDone = false;
}

void TKvCustomTabControl::CalcTabs()
{
    // Cleared first because FixSelection calls SetTabIndex, which calls CalcTabsIfNeeded; with the
    // flag still set the layout would start again inside itself.
    FCalcNeeded = false;
    CalcLayout();
    FTabRegionCache->Clear();
    // From here on the order matters: CheckScrollerNeeded reads the new rectangles, CreateButtons
    // needs its answer to make the scroller, and finding the first tab in view needs both.
    FScrollerNeeded = CheckScrollerNeeded();
    CreateButtons();
    FixFirstInView();
    FixSelection();
    if (!FScrollerNeeded)
        RotateRows(FTabIndex);
    // The number or depth of rows may have changed the card, so the children are aligned anew. The
    // comparison with the area used last keeps each layout from causing another alignment.
    if (DisplayRect() != FPrevDisplayRect)
        Realign();
}

void TKvCustomTabControl::CalcTabsIfNeeded()
{
    if (FCalcNeeded)
        CalcTabs();
}

void TKvCustomTabControl::ScrollTabs(bool forward)
{
    const int32_t count = FTabDataList->Count();
    const int32_t old = FFirstInView;
    // Forward is possible only while the last visible tab is not fully shown, and the loop then
    // steps to the next tab that can stand first in view.
    if (forward && FFirstInView < count - 1 && !TabIndexInView(LastVisibleTab())) {
        do
            ++FFirstInView;
        while (FFirstInView < count && !TabIndexInView(FFirstInView));
        // No tab was found, so the old position is restored and nothing scrolls.
        if (FFirstInView >= count)
            FFirstInView = old;
    } else if (!forward && FFirstInView > 0 && !TabIndexInView(FirstVisibleTab())) {
        do
            --FFirstInView;
        while (FFirstInView >= 0 && !TabIndexInView(FFirstInView));
        if (FFirstInView < 0)
            FFirstInView = old;
    }
    if (FFirstInView != old) {
        InvalidateTabs();
        if (FScroller)
            FScroller->Invalidate();
    }
    // The close button is a control of its own and would stay behind when its tab scrolls out of
    // view.
    if (FShowCloseButtonOnActiveTab && FActiveTabCloseButton)
        FActiveTabCloseButton->SetVisible(TabIndexInView(FTabIndex));
    if (OnScrolledTabs)
        OnScrolledTabs(this);
}

// Top and bottom strips run to the right and a left one runs upwards, so there the up-right half
// goes forward; a right strip runs down, which turns it round, and the reverse sequence turns it
// once more. On a right strip in reverse sequence the upper half therefore scrolls forward.
bool TKvCustomTabControl::HalfScrollsForward(TKvTabScrollerBtn half) const
{
    bool forward = half == sbUpRight;
    if (FTabOrientation == toRight)
        forward = !forward;
    return FTabSequence == tsReverse ? !forward : forward;
}

bool TKvCustomTabControl::ScrollerHalfEnabled(TKvTabScrollerBtn half) const
{
    if (HalfScrollsForward(half))
        return !TabIndexInView(LastVisibleTab());
    // Hidden tabs before the first visible one never come into view: going
    // back ends at that tab, not at index 0, or the half would stay enabled
    // with nowhere to scroll.
    return FFirstInView > FirstVisibleTab();
}

int32_t TKvCustomTabControl::GetExtentOfAllTabs() const
{
    const int32_t index = FTabSequence == tsStandard ? LastVisibleTab() : FirstVisibleTab();
    if (FMultiLine || index < 0)
        return 0;
    // A shadowed card on top tabs takes 2 more pixels at the end. Multi-line strips report 0,
    // since their rows have no common length.
    const bool shadowed = FTabOrientation == toTop && FTabSequence == tsStandard && FShowShadow;
    return FTabDataList->Get(index)->FRawRect.Right + (shadowed ? 3 : 1);
}

// The one place where strip coordinates become client coordinates: x runs along the tabs from the
// first to the last, less the scrolling, and y from the outer edge towards the card. On a left
// strip the standard sequence runs upwards: in a control 100 high, unscrolled, x = 10 gives a
// client y of 99 - 10 = 89.
TPoint TKvCustomTabControl::MapPoint(int32_t x, int32_t y) const
{
    const TRect area = TabArea();
    const bool reverse = FTabSequence == tsReverse;
    const int32_t along = x - ScrollOffset();
    switch (FTabOrientation) {
    case toTop:
        return {(reverse ? area.Right : area.Left) + along, area.Top + y};
    case toLeft:
        return {area.Left + y, (reverse ? area.Top : area.Bottom) - along};
    case toBottom:
        return {(reverse ? area.Right : area.Left) + along, area.Bottom - y};
    case toRight:
        return {area.Right - y, (reverse ? area.Bottom : area.Top) + along};
    }
    return {};
}

// The tab's rectangle as drawn: moved by the indent of its row, 10 pixels for row 2 at an indent
// of 5, and enlarged when selected in the styles that do so. The enlargement goes to both ends and
// outwards, not towards the card.
TRect TKvCustomTabControl::TabStripRect(int32_t index) const
{
    const TKvTabData& tab = *FTabDataList->Get(index);
    TRect r = tab.FRawRect;
    OffsetRect(r, (FTabSequence == tsStandard ? 1 : -1) * tab.FRow * FRowIndent, 0);
    if (index == FTabIndex && IsRoundStyle(FTabStyle)) {
        r.Left -= 2;
        r.Right += 2;
        r.Top -= 2;
    }
    return r;
}

TRect TKvCustomTabControl::TabClientRect(int32_t index) const
{
    const TRect r = TabStripRect(index);
    const TPoint a = MapPoint(r.Left, r.Top), b = MapPoint(r.Right, r.Bottom);
    // MapPoint can swap or mirror the axes, so the mapped corners come in any order and are sorted
    // here.
    return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

// Outline of a tab in strip coordinates. It begins and ends on the card's edge, and
// RecordCardOutline takes these two points as the ends of the gap in the frame. DrawTab checks the
// number of points per style, so a changed shape needs a change there too.
std::vector<TPoint> TKvCustomTabControl::TabStripPolygon(int32_t index) const
{
    const TRect r = TabStripRect(index);
    const int32_t l = r.Left, t = r.Top, rt = r.Right, b = r.Bottom, h = b - t, c = FCutCornerSize;
    switch (FTabStyle) {
    case tsSingleSlant:
        if (FSoftCorners)
            return {{l, b}, {l, t + 2}, {l + 2, t}, {rt - h - 4, t}, {rt - h + 2, t + 2}, {rt, b}};
        // The slope is as wide as the tab is deep: a tab of 74 by 19 has its upper edge end at 55
        // and its foot at 74.
        return {{l, b}, {l, t + 2}, {l + 2, t}, {rt - h, t}, {rt, b}};
    case tsDoubleSlant:
        if (FSoftCorners)
            return {{l, b},          {l + h - 2, t + 2},  {l + h + 4, t},
                    {rt - h - 4, t}, {rt - h + 2, t + 2}, {rt, b}};
        return {{l, b}, {l + h, t}, {rt - h, t}, {rt, b}};
    case tsCutCorner:
        return {{l, b}, {l, t}, {rt - c, t}, {rt, t + c}, {rt, b}};
    case tsRoundCorners:
        return {{l, b}, {l, t + 2}, {l + 2, t}, {rt - 2, t}, {rt, t + 2}, {rt, b}};
    case tsBackSlant:
        if (FSoftCorners)
            return {{l, b}, {l + h - 2, t + 2}, {l + h + 4, t}, {rt - 2, t}, {rt, t + 2}, {rt, b}};
        return {{l, b}, {l + h, t}, {rt - 2, t}, {rt, t + 2}, {rt, b}};
    case tsSquareCorners:
        return {{l, b}, {l, t}, {rt, t}, {rt, b}};
    }
    return {};
}

std::vector<TPoint> TKvCustomTabControl::TabPolygon(int32_t index) const
{
    std::vector<TPoint> points = TabStripPolygon(index);
    for (TPoint& p : points)
        p = MapPoint(p.X, p.Y);
    return points;
}

// Region for clipping and exact hit tests, built on first use. Returns null for an outline of
// fewer than three points. The pointer leads into the cache and should be used before the next
// call.
const TRegion* TKvCustomTabControl::TabRegion(int32_t index)
{
    const TRect rect = TabClientRect(index);
    if (const TRegion* cached = FTabRegionCache->Find(rect))
        return cached;
    const std::vector<TPoint> points = TabPolygon(index);
    if (points.size() < 3)
        return nullptr;
    FTabRegionCache->Add(rect, TRegion::FromPolygon(points, ALTERNATE));
    return FTabRegionCache->Find(rect);
}

// Card of a row; row 0 is the front one. Cards behind it are shifted sideways by the indent and
// outwards by the row step, all of the same width. With 3 rows, an indent of 5 and a step of 17,
// the card of row 1 on top tabs is moved in by 5 on both sides and up by 17. Right and bottom are
// the last pixels of the card, not one beyond.
TRect TKvCustomTabControl::CardRect(int32_t row) const
{
    const int32_t l = 0, t = 0, r = GetWidth() - 1, b = GetHeight() - 1;
    if (FTabDataList->Count() == 0 && FShowCard)
        return {l, t, r, b};
    const int32_t c = row * FRowIndent, k = FRowIndent * (FRowExtent - row - 1),
                  d = row * (FFixedDimension - FRowOverlap), depth = TabAreaDepth();
    const bool reverse = FTabSequence == tsReverse;
    TRect card;
    switch (FTabOrientation) {
    case toTop:
        card =
            reverse ? TRect{l + k, t + depth - d, r - c, b - d} : TRect{l + c, t + depth - d, r - k, b - d};
        break;
    case toLeft:
        card =
            reverse ? TRect{l + depth - d, t + c, r - d, b - k} : TRect{l + depth - d, t + k, r - d, b - c};
        break;
    case toBottom:
        card =
            reverse ? TRect{l + k, t + d, r - c, b - depth + d} : TRect{l + c, t + d, r - k, b - depth + d};
        break;
    case toRight:
        card =
            reverse ? TRect{l + d, t + k, r - depth + d, b - c} : TRect{l + d, t + c, r - depth + d, b - k};
        break;
    }
    // The control is too small for its tabs; DrawCard takes the empty rectangle as nothing to
    // draw.
    if (card.Right < card.Left || card.Bottom < card.Top)
        return {};
    if (!FShowCard) {
        // Beyond the control on the three sides away from the tabs: no frame shows.
        if (FTabOrientation != toRight)
            card.Right += 3;
        if (FTabOrientation != toBottom)
            card.Bottom += 3;
        if (FTabOrientation != toLeft)
            card.Left -= 3;
        if (FTabOrientation != toTop)
            card.Top -= 3;
    }
    return card;
}

TRect TKvCustomTabControl::DisplayRect() const
{
    // One pixel outside the control: without a card there is no area for children, and they are
    // kept out of sight.
    if (!FShowCard)
        return {-2, -2, -1, -1};
    // The card's right and bottom edges name its last pixels. With a full frame they hold the
    // frame line and so serve as the end of the area: at a width of 300 the frame is at 0 and 299
    // and the children get 1 to 299. Where no frame runs, 1 is added so the area reaches the edge.
    TRect r = CardRect(0);
    if (FShowCardFrame) {
        if (FShowFullFrame) {
            r.Left += 1;
            r.Top += 1;
            if (FTabOrientation == toTop && FTabSequence == tsStandard && FShowShadow) {
                r.Right -= 2;
                r.Bottom -= 2;
            }
        } else {
            r.Right += 1;
            r.Bottom += 1;
            if (FTabOrientation == toTop)
                r.Top += 1;
        }
        return r;
    }
    r.Right += 1;
    r.Bottom += 1;
    if (!FShowFullFrame) {
        if (FTabOrientation == toLeft)
            r.Left -= 1;
        else if (FTabOrientation == toBottom)
            r.Bottom += 1;
        else if (FTabOrientation == toRight)
            r.Right += 1;
    }
    return r;
}

void TKvCustomTabControl::AdjustClientRect(TRect& rect)
{
    rect = DisplayRect();
}

void TKvCustomTabControl::AlignControls(TControl* control, TRect& rect)
{
    PlaceButtons();
    // Remembered for the comparison in CalcTabs. This has to happen before the base call, which
    // gets the rectangle by reference and may use it up while aligning.
    FPrevDisplayRect = rect;
    TCustomControl::AlignControls(control, rect);
    if (OnAlignControls)
        OnAlignControls(this);
}

void TKvCustomTabControl::Resize()
{
    TCustomControl::Resize();
    TabsChanged();
}

void TKvCustomTabControl::PlaceButtons()
{
    if (IsLoading())
        return;
    const int32_t l = ButtonLength(), beta = ButtonBreadth(), m = FMargin;
    const TRect a = TabArea();
    const bool any = FTabDataList->Count() > 0;
    // The same room for the buttons as in CalcLayout and CheckScrollerNeeded; with different
    // figures here the tabs and the buttons would overlap.
    const int32_t closeRoom = FShowCloseButton ? (any ? l : 0) + 2 : 0;
    const int32_t menuRoom = FShowMenuButton ? (any ? l : 0) + 2 : 0;
    const bool horizontal = !Vertical();
    const bool standard = FTabSequence == tsStandard;
    // Whether the far end of the strip lies at the high coordinate.
    const bool farIsHigh = FTabOrientation == toLeft ? !standard : standard;
    const int32_t bias = FTabOrientation == toTop && standard ? (FShowShadow ? -1 : 1) : 1;
    // Low coordinate of a button that lies offset pixels from the far end of the strip. On top
    // tabs of 300 pixels without a shadow, with l = 17 and no margin, the close button starts at
    // 299 + 1 - 17 = 283 and the menu button, 19 further in, at 264.
    auto along = [&](int32_t length, int32_t offset) {
        return farIsHigh ? (horizontal ? a.Right : a.Bottom) + bias - length - m - offset
                         : (horizontal ? a.Left : a.Top) + m + offset;
    };
    int32_t across = 0;
    switch (FTabOrientation) {
    case toTop:
        across = a.Bottom - beta - 2;
        break;
    case toBottom:
        across = a.Top + 2;
        break;
    case toLeft:
        across = a.Right - beta - 2;
        break;
    case toRight:
        across = a.Left + 2;
        break;
    }
    auto place = [&](TControl* button, int32_t length, int32_t offset) {
        const int32_t p = along(length, offset);
        if (horizontal)
            button->SetBounds(p, across, length, beta);
        else
            button->SetBounds(across, p, beta, length);
        button->Invalidate();
    };
    if (FCloseButton)
        place(FCloseButton, l, 0);
    if (FMenuButton)
        place(FMenuButton, l, closeRoom);
    if (!FScroller)
        return;
    if (FScrollerNeeded) {
        FScroller->SetOrientation(horizontal ? orHorizontal : orVertical);
        // One pixel less than two buttons, because the halves share their middle line.
        place(FScroller, 2 * l - 1, closeRoom + menuRoom);
        if (!GetComponentState().Contains(csDesigning))
            FScroller->SetVisible(true);
    } else {
        // A scroller no longer needed is moved beyond the left top corner and kept for the next
        // time, rather than freed.
        FScroller->SetBounds(-FScroller->GetWidth() - 1, -FScroller->GetHeight() - 1, FScroller->GetWidth(),
                             FScroller->GetHeight());
    }
}

// Place of the close button at the end of the selected tab, in one of two sizes. A content height
// of 13 gives 15 x 13 at the very top; one of 12 gives 10 x 9, starting 6 - 4 = 2 pixels down. The
// result is empty when the text does not run along the strip.
TRect TKvCustomTabControl::ActiveCloseButtonRect() const
{
    if (!FShowCloseButtonOnActiveTab || !TextAlongTabs() || FTabIndex < 0)
        return {};
    const TRect content = ContentRect(TabClientRect(FTabIndex));
    const bool standard = FTabSequence == tsStandard;
    const int32_t w = content.Width(), h = content.Height();
    if (!Vertical()) {
        const bool large = h > 12;
        const int32_t bw = large ? 15 : 10, bh = large ? 13 : 9;
        const int32_t top = content.Top + h / 2 - (large ? 6 : 4);
        const int32_t left = standard ? content.Right - bw : content.Left;
        return Bounds(left, top, bw, bh);
    }
    const bool large = w > 14;
    const int32_t bw = large ? 15 : 10, bh = large ? 13 : 9;
    const int32_t left = content.Left + w / 2 - (large ? 7 : 5);
    // The end of a tab is its upper edge where the strip runs upwards: on a left strip in the
    // standard sequence and on a right one in the reverse sequence.
    const bool atTop = (FTabOrientation == toLeft) == standard;
    return Bounds(left, atTop ? content.Top : content.Bottom - bh, bw, bh);
}

// ===========================================================================
// Painting

void TKvCustomTabControl::DoPaintBackground(TCanvas& canvas, const TRect& rect, bool& handled)
{
    if (OnPaintBackground)
        OnPaintBackground(this, &canvas, rect, handled);
}

void TKvCustomTabControl::DoPaintCardBackground(TCanvas& canvas, int32_t row, const TRect& rect,
                                                bool& handled)
{
    if (OnPaintCardBackground)
        OnPaintCardBackground(this, &canvas, row, rect, handled);
}

void TKvCustomTabControl::DoPaintTabBackground(TCanvas& canvas, int32_t tabIndex, const TRect& rect,
                                               bool& handled)
{
    if (OnPaintTabBackground)
        OnPaintTabBackground(this, &canvas, tabIndex, rect, handled);
}

void TKvCustomTabControl::DoGetTextColor(int32_t tabIndex, TKvTextStyle style, TColor& color, bool& handled)
{
    if (OnGetTextColor)
        OnGetTextColor(this, tabIndex, style, color, handled);
}

TColor TKvCustomTabControl::FrameColor() const
{
    return UsingSystemStyle() ? AdjustedColor(FFlatColor, FFlatColorAdjustment)
                              : StyledSystemColor(clBtnShadow);
}

bool TKvCustomTabControl::FocusCuesHidden() const
{
    // Asking does not change the control, but Perform is not a const method, hence the cast.
    return (const_cast<TKvCustomTabControl*>(this)->Perform(WM_QUERYUISTATE) & UISF_HIDEFOCUS) != 0;
}

bool TKvCustomTabControl::AcceleratorsHidden() const
{
    return (const_cast<TKvCustomTabControl*>(this)->Perform(WM_QUERYUISTATE) & UISF_HIDEACCEL) != 0;
}

void TKvCustomTabControl::Paint()
{
    FDoneTabIndexDefault = true;
    // Has to come before anything is drawn: the background handler, the buttons and the tabs all
    // rely on a current layout.
    CalcTabsIfNeeded();
    // The window's own buffer is already off the screen: the tabs are drawn
    // straight on it, with no full-size copy in between.
    TCanvas& canvas = *GetCanvas();
    const TRect client{0, 0, GetWidth(), GetHeight()};
    bool handled = false;
    DoPaintBackground(canvas, client, handled);
    if (!handled) {
        if (FTransparent)
            PaintParentBackground(this, canvas, false);
        else
            canvas.FillSolidRect(client, StyledSystemColor(FBackgroundColor));
    }
    // Repeated at each paint, since a new layout realigns the control, and so places the buttons,
    // only when the card's area has changed.
    PlaceButtons();
    DrawTabsAndCards(canvas);
    FHotTrackRepaint = false;
}

// Draws from back to front. Within a row the last tab comes first, so each tab covers the slanted
// foot of the one after it. The selected tab and the front card follow at the end.
void TKvCustomTabControl::DrawTabsAndCards(TCanvas& canvas)
{
    const int32_t count = FTabDataList->Count();
    int32_t start = count;
    for (int32_t i = 0; i < count; ++i)
        if (FTabDataList->Get(i)->FVisible && FTabDataList->Get(i)->FRow == 0) {
            start = i;
            break;
        }
    // From the farthest row to the front one, each back card under the
    // tabs of the rows before it.
    int32_t current = FRowExtent - 1;
    for (int32_t k = 1; k <= count; ++k) {
        // Goes backwards in a circle from the tab before the front row's first. With 5 tabs and
        // the front row starting at index 2 the order is 1, 0, 4, 3, 2; the second modulo keeps
        // the index from going negative.
        const int32_t i = ((start - k) % count + count) % count;
        const TKvTabData& tab = *FTabDataList->Get(i);
        if (!tab.FVisible || !TabIndexInView(i) || i < FFirstInView || i == FTabIndex)
            continue;
        if (tab.FRow < current && current > 0) {
            DrawCard(canvas, current);
            current = tab.FRow;
        }
        DrawTab(canvas, i);
    }
    // Card 1 is normally drawn when the first tab of the front row comes up. If the selected tab
    // is the only one there, the loop has skipped it and the card is still to be drawn.
    if (current == 1)
        DrawCard(canvas, 1);
    if (FTabIndex >= 0 && FTabIndex >= FFirstInView && TabIndexInView(FTabIndex))
        DrawTab(canvas, FTabIndex);
    DrawCard(canvas, 0);
}

void TKvCustomTabControl::DrawTab(TCanvas& canvas, int32_t index)
{
    const TRect rect = TabClientRect(index);
    TRect visible;
    TRect reach = rect;
    // The outline runs on the edge of the tab's rectangle, so one pixel more is tested against the
    // area to be painted.
    InflateRect(reach, 1, 1);
    if (!IntersectRect(visible, reach, canvas.GetClipRect()))
        return;
    const std::vector<TPoint> points = TabPolygon(index);
    const size_t expected = [&]() -> size_t {
        switch (FTabStyle) {
        case tsCutCorner:
            return 5;
        case tsRoundCorners:
            return 6;
        case tsSquareCorners:
            return 4;
        case tsDoubleSlant:
            return FSoftCorners ? 6 : 4;
        default:
            return FSoftCorners ? 6 : 5;
        }
    }();
    if (points.size() != expected)
        throw EKvTabControlError(QStringLiteral("Incorrect number of points in tab shape"));
    if (const TRegion* region = TabRegion(index)) {
        // Saving the state lets RestoreDC(-1) undo the clipping and what the painting handlers
        // have set. Face and contents are cut to the tab's shape, while the outline below is drawn
        // afterwards without clipping, so its whole line shows.
        if (canvas.SaveDC() == 0)
            throw EKvTabControlError(QStringLiteral("Error saving device context"));
        canvas.SelectClipRgn(region);
        DrawTabBackground(canvas, index, rect);
        DrawTabContents(canvas, index, rect);
        canvas.RestoreDC(-1);
    }
    // Command 0 sets the pen to the frame colour, 3 moves and 4 draws a line. The last point is
    // not joined to the first, so the tab stays open towards the card.
    FCommands = {{0, 0, 0}, {3, points.front().X, points.front().Y}};
    for (size_t i = 1; i < points.size(); ++i)
        FCommands.push_back({4, points[i].X, points[i].Y});
    PlayOutline(canvas);
}

void TKvCustomTabControl::DrawTabBackground(TCanvas& canvas, int32_t index, const TRect& rect)
{
    bool handled = false;
    DoPaintTabBackground(canvas, index, rect, handled);
    if (handled)
        return;
    const TKvTabData& tab = *FTabDataList->Get(index);
    const bool system = UsingSystemStyle();
    TColor face, light, dark;
    // Coloured tabs take precedence over the visual style. The selected tab shows face alone; the
    // others run from light to dark.
    if (FUseColoredTabs) {
        face = tab.FColor;
        light = LighterColor(face, 20);
        // For a light shade close to white, a tone derived from the face would be replaced by the
        // button colour as the dark end.
        dark = ColorsAlike(light, clWhite) ? clBtnFace : DarkerColor(face, 40);
    } else if (system) {
        face = GetColor();
        light = FTabColors->GetUnselected();
        dark = FTabColors->GetShadow();
    } else {
        face = StyledSystemColor(clBtnFace);
        light = StyledElementColor(scButtonDisabled);
        dark = DarkerColor(light, 40);
    }
    // Only the style that lights up the whole tab changes the fill; the other two styles are
    // handled in DrawHighlightBar and TextColor. The selected tab is filled with face, so these
    // colours do not show on it.
    if (FHotTrack && FHotTrackStyle == htsTab && index == FHotTrackIndex) {
        if (!system) {
            light = StyledElementColor(scButtonHot);
            dark = DarkerColor(light, 20);
        } else if (FHotTrackColorSource == htcsTabColor) {
            dark = DarkerColor(dark, 30);
        } else if (FHotTrackColorType == htctActual) {
            light = LighterColor(FHotTrackColor, 60);
            dark = FHotTrackColor;
        } else {
            dark = OppositeHueColor(FHotTrackColor, 140);
            light = LighterColor(dark, 60);
        }
    }
    TRect fill = rect;
    InflateRect(fill, 1, 1);
    // The selected tab gets a flat fill, without a gradient, so that it can run into the card.
    if (index == FTabIndex) {
        canvas.GetBrush()->SetColor(face);
        canvas.FillRect(fill);
    } else if (FUseGradients && FullColorScreen) {
        // Light at the outer edge, dark on the card side.
        switch (FTabOrientation) {
        case toTop:
            FillGradient(canvas, fill, gdHorizontalEnd, light, dark, 1);
            break;
        case toBottom:
            FillGradient(canvas, fill, gdHorizontalEnd, dark, light, 1);
            break;
        case toLeft:
            FillGradient(canvas, fill, gdVerticalEnd, light, dark, 1);
            break;
        case toRight:
            FillGradient(canvas, fill, gdVerticalEnd, dark, light, 1);
            break;
        }
        canvas.GetBrush()->SetColor(dark);
    } else {
        canvas.GetBrush()->SetColor(light);
        canvas.FillRect(fill);
    }
    // DrawTabContents sets the brush back to this colour for the focus rectangle. After a
    // gradient, the dark end stands for the face.
    FFocusRectBrushColor = canvas.GetBrush()->GetColor();
}

// Area inside the tab for image, text and close button, with slants, cut corners and margins taken
// off; the counterpart of TabSizeOf.
TRect TKvCustomTabControl::ContentRect(const TRect& rect) const
{
    TRect r = rect;
    const bool top = FTabOrientation == toTop, left = FTabOrientation == toLeft;
    const bool bottom = FTabOrientation == toBottom, right = FTabOrientation == toRight;
    const bool vertText = FTextOrientation == orVertical;
    const int32_t sh = Slant(rect.Height()), sw = Slant(rect.Width()), c = FCutCornerSize;
    // Moves in the edge that faces away from the card, whichever side that is.
    auto outerIn = [&](int32_t amount) {
        if (top)
            r.Top += amount;
        else if (bottom)
            r.Bottom -= amount;
        else if (left)
            r.Left += amount;
        else
            r.Right -= amount;
    };
    switch (FTabStyle) {
    case tsSingleSlant:
        InflateRect(r, -1, -1);
        // A tab of 74 by 19 on top: shrunk by 1, the right edge less 2 * 9 + 2, moved by 3 and the
        // top by 2, it becomes 4, 3 to 56, 18. With the pixel for the focus rectangle taken off
        // below, 50 x 13 is left, just the content TabSizeOf started from.
        if (!Vertical()) {
            r.Right -= 2 * sh + 2;
            OffsetRect(r, 3, 0);
            outerIn(2);
            if (bottom)
                OffsetRect(r, 0, 1);
        } else {
            if (left) {
                r.Top += 2 * sw + 2;
                OffsetRect(r, 0, -2);
            } else {
                r.Bottom -= 2 * sw + 2;
                OffsetRect(r, 0, 2);
            }
            OffsetRect(r, 0, 1);
            outerIn(2);
            if (right)
                OffsetRect(r, 1, 0);
        }
        break;
    case tsDoubleSlant:
        if (!Vertical()) {
            InflateRect(r, 1, -1);
            r.Left += sh - 2;
            r.Right -= sh - 2;
            OffsetRect(r, 1, 0);
            outerIn(2);
            if (bottom)
                OffsetRect(r, 0, 1);
        } else {
            InflateRect(r, -1, 1);
            r.Top += sw;
            r.Bottom -= sw;
            r.Bottom += 2;
            OffsetRect(r, 0, 1);
            outerIn(2);
            if (right)
                OffsetRect(r, 1, 0);
        }
        break;
    case tsCutCorner:
        if (Vertical()) {
            if (vertText) {
                InflateRect(r, -1, -(c + 3));
                outerIn(5);
            } else {
                InflateRect(r, -1, -4);
                outerIn(c + 5);
            }
            if (right)
                OffsetRect(r, 1, 0);
        } else {
            if (vertText) {
                InflateRect(r, -4, -1);
                outerIn(c + 3);
            } else {
                InflateRect(r, -(c + 3), -1);
                outerIn(3);
            }
            if (bottom)
                OffsetRect(r, 0, 1);
        }
        break;
    case tsBackSlant:
        InflateRect(r, -1, -1);
        if (!Vertical()) {
            r.Left += 2 * sh + 2;
            OffsetRect(r, -3, 0);
            outerIn(2);
            if (bottom)
                OffsetRect(r, 0, -1);
        } else {
            if (left) {
                r.Bottom -= 2 * sw + 2;
                OffsetRect(r, 0, 2);
            } else {
                r.Top += 2 * sw + 2;
                OffsetRect(r, 0, -2);
            }
            OffsetRect(r, 0, -1);
            outerIn(2);
            if (right)
                OffsetRect(r, 1, 0);
        }
        break;
    case tsRoundCorners:
    case tsSquareCorners:
        InflateRect(r, -2, -2);
        break;
    }
    // Leaves a pixel all round for the focus rectangle, but only while it can be shown.
    if (!FocusCuesHidden() && FShowFocusRect)
        InflateRect(r, -1, -1);
    return r;
}

// What is left of the content for the caption. An image of 16 pixels on the left with a margin of
// 2 takes 18 off; images behind the text or stretched take nothing.
TRect TKvCustomTabControl::TextRect(int32_t index, const TRect& content) const
{
    const TKvTabData& tab = *FTabDataList->Get(index);
    TRect r = content;
    if (FImages && tab.FImageIndex >= 0) {
        const int32_t w = FImages->GetWidth() + FImageMargin, h = FImages->GetHeight() + FImageMargin;
        switch (FImagePosition) {
        case ipLeft:
            r.Left += w;
            break;
        case ipTop:
            r.Top += h;
            break;
        case ipRight:
            r.Right -= w;
            break;
        case ipBottom:
            r.Bottom -= h;
            break;
        default:
            break;
        }
    }
    // Only the selected tab has the button, so the others may use the space reserved for it in
    // CalcLayout for their captions.
    if (index == FTabIndex && FShowCloseButtonOnActiveTab && TextAlongTabs()) {
        const bool standard = FTabSequence == tsStandard;
        switch (FTabOrientation) {
        case toTop:
        case toBottom:
            (standard ? r.Right : r.Left) += standard ? -CloseButtonSpace : CloseButtonSpace;
            break;
        case toLeft:
            (standard ? r.Top : r.Bottom) += standard ? CloseButtonSpace : -CloseButtonSpace;
            break;
        case toRight:
            (standard ? r.Bottom : r.Top) += standard ? -CloseButtonSpace : CloseButtonSpace;
            break;
        }
    }
    return r;
}

TRect TKvCustomTabControl::ImageRect(int32_t index, const TRect& content, TSize image) const
{
    TRect r = content;
    // Beside the text the area is first cut down to the image's own size along that axis, so the
    // alignment below works only across it.
    switch (FImagePosition) {
    case ipLeft:
        r.Right = r.Left + image.cx;
        break;
    case ipTop:
        r.Bottom = r.Top + image.cy;
        break;
    case ipRight:
        r.Left = r.Right - image.cx;
        break;
    case ipBottom:
        r.Top = r.Bottom - image.cy;
        break;
    default:
        break;
    }
    if (index == FTabIndex) {
        const bool standard = FTabSequence == tsStandard;
        if (FShowCloseButtonOnActiveTab && TextAlongTabs()) {
            // Away from the close button when it sits at the image's end.
            const bool horizontal = !Vertical();
            if (horizontal && FImagePosition == ipLeft && !standard)
                OffsetRect(r, CloseButtonSpace, 0);
            else if (horizontal && FImagePosition == ipRight && standard)
                OffsetRect(r, -CloseButtonSpace, 0);
            else if (FImagePosition == ipTop && ((FTabOrientation == toLeft) == standard) && !horizontal)
                OffsetRect(r, 0, CloseButtonSpace);
            else if (FImagePosition == ipBottom && ((FTabOrientation == toLeft) != standard) && !horizontal)
                OffsetRect(r, 0, -CloseButtonSpace);
        }
        // The enlarged selected tab starts 2 pixels earlier than the others. Moving an image at
        // that end back by 2 keeps it from jumping when the tab is selected.
        if (IsRoundStyle(FTabStyle) && standard) {
            if (FImagePosition == ipLeft && !Vertical())
                OffsetRect(r, 2, 0);
            else if (FImagePosition == ipTop && FTabOrientation == toRight)
                OffsetRect(r, 0, 2);
            else if (FImagePosition == ipBottom && FTabOrientation == toLeft)
                OffsetRect(r, 0, -2);
        }
    }
    if (FImagePosition == ipStretch)
        return r;
    const int32_t spareW = r.Width() - image.cx, spareH = r.Height() - image.cy;
    const int32_t x = FImageAlignment == haLeft     ? r.Left
                      : FImageAlignment == haCenter ? r.Left + spareW / 2
                                                    : r.Right - image.cx;
    const int32_t y = FImageAlignmentVertical == vaTop      ? r.Top
                      : FImageAlignmentVertical == vaCenter ? r.Top + spareH / 2
                                                            : r.Bottom - image.cy;
    return Bounds(x, y, image.cx, image.cy);
}

// Order of precedence: hot, selected, plain, disabled. A disabled tab is never shown hot, and a
// selected one that is disabled counts as selected.
TColor TKvCustomTabControl::TextColor(int32_t index)
{
    const TKvTabData& tab = *FTabDataList->Get(index);
    const bool system = UsingSystemStyle();
    TKvTextStyle style;
    TColor color;
    if (tab.FEnabled && FHotTrack && index == FHotTrackIndex) {
        style = tsHotTrack;
        if (!system)
            color = StyledFontColor(sfButtonTextHot);
        else if (FHotTrackStyle == htsText)
            color = FHotTrackColorType == htctActual ? FHotTrackColor : OppositeHueColor(FHotTrackColor, 140);
        else
            color = FTextColors->GetSelected();
    } else if (index == FTabIndex) {
        style = tsSelected;
        color = system ? FTextColors->GetSelected() : StyledFontColor(sfButtonTextPressed);
    } else if (tab.FEnabled) {
        style = tsUnselected;
        color = system ? FTextColors->GetUnselected() : StyledFontColor(sfButtonTextNormal);
    } else {
        style = tsDisabled;
        color = system ? FTextColors->GetDisabled() : StyledFontColor(sfButtonTextDisabled);
    }
    // The handler gets a copy, and its colour is used only if it sets handled as well.
    TColor offered = color;
    bool handled = false;
    DoGetTextColor(index, style, offered, handled);
    return handled ? offered : color;
}

// Bar at the outer edge of the selected tab, and of the hot one in its own colour. It starts a
// pixel outside the tab and is cut to the tab's shape by the region set in DrawTab.
void TKvCustomTabControl::DrawHighlightBar(TCanvas& canvas, int32_t index, const TRect& rect)
{
    if (FHotTrackStyle != htsTabBar || !FHotTrack || (index != FTabIndex && index != FHotTrackIndex))
        return;
    TRect bar = rect;
    InflateRect(bar, 1, 1);
    switch (FTabOrientation) {
    case toTop:
        bar.Bottom = bar.Top + 6;
        break;
    case toLeft:
        bar.Right = bar.Left + 6;
        break;
    case toBottom:
        bar.Top = bar.Bottom - 4;
        break;
    case toRight:
        bar.Left = bar.Right - 4;
        break;
    }
    TColor color = FTabColors->GetHighlightBar();
    if (index != FTabIndex) {
        if (FHotTrackColorSource == htcsTabColor)
            color = DarkerColor(FTabDataList->Get(index)->FColor, 40);
        else
            color = FHotTrackColorType == htctActual ? FHotTrackColor : OppositeHueColor(FHotTrackColor, 140);
    }
    canvas.FillSolidRect(bar, color);
}

void TKvCustomTabControl::DrawTabContents(TCanvas& canvas, int32_t index, const TRect& rect)
{
    const TKvTabData& tab = *FTabDataList->Get(index);
    const TRect content = ContentRect(rect);
    const TSize image =
        FImages && tab.FImageIndex >= 0 ? TSize{FImages->GetWidth(), FImages->GetHeight()} : TSize{};
    const TRect textRect = TextRect(index, content);
    if (FImages) {
        // A disabled tab shows its own image if it has one; otherwise the normal image is drawn
        // greyed.
        const int32_t shown = tab.FDisabledIndex < 0 || tab.FEnabled ? tab.FImageIndex : tab.FDisabledIndex;
        const bool greyed = tab.FDisabledIndex < 0 && !tab.FEnabled;
        if (shown >= 0) {
            const TSize size{FImages->GetWidth(), FImages->GetHeight()};
            const TRect at = ImageRect(index, content, image.cx ? image : size);
            // The image list draws at its own size only here, so the image goes through a bitmap
            // with an alpha channel, which is then stretched over the tab's content.
            if (FImagePosition == ipStretch) {
                TBitmap picture(size.cx, size.cy);
                picture.SetPixelFormat(pf32bit);
                picture.SetAlphaFormat(afDefined);
                FImages->Draw(*picture.GetCanvas(), 0, 0, shown, !greyed);
                canvas.StretchDraw(at, &picture);
            } else {
                FImages->Draw(canvas, at.Left, at.Top, shown, !greyed);
            }
        }
    }
    const TColor color = TextColor(index);
    DrawHighlightBar(canvas, index, rect);
    if (!tab.FCaption.isEmpty())
        DrawCaption(canvas, index, textRect, color);
    // The close button is placed while its tab is painted, as only then is the final content
    // known. Comparing first avoids setting the same bounds, and causing another repaint, at every
    // paint.
    if (index == FTabIndex && FShowCloseButtonOnActiveTab && FActiveTabCloseButton) {
        const TRect r = ActiveCloseButtonRect();
        if (r != FActiveTabCloseButton->GetBoundsRect())
            FActiveTabCloseButton->SetBoundsRect(r);
    }
    if (!FocusCuesHidden() && FShowFocusRect && index == FTabIndex && Focused()) {
        TRect focus = textRect;
        if (!Vertical()) {
            InflateRect(focus, 1, 0);
            focus.Bottom += 1;
        } else {
            InflateRect(focus, 0, 1);
        }
        if (IsRoundStyle(FTabStyle)) {
            switch (FTabOrientation) {
            case toTop:
                focus.Top += 1;
                break;
            case toLeft:
                focus.Left += 2;
                break;
            case toBottom:
                focus.Bottom -= 1;
                break;
            case toRight:
                focus.Right -= 2;
                break;
            }
        }
        canvas.GetBrush()->SetColor(FFocusRectBrushColor);
        canvas.DrawFocusRect(focus);
    }
}

void TKvCustomTabControl::DrawCaption(TCanvas& canvas, int32_t index, const TRect& r, TColor color)
{
    TFont font;
    font.Assign(FTextFont.get());
    if (index == FTabIndex && FBoldCurrentTab) {
        TFontStyles style = font.GetStyle();
        style.Include(fsBold);
        font.SetStyle(style);
    }
    const bool vertical = FTextOrientation == orVertical;
    // Vertical text on a right strip is turned by 270 degrees and reads downwards; on the other
    // sides it is turned by 90 and reads upwards.
    const bool downward = vertical && FTabOrientation == toRight;
    if (canvas.SaveDC() == 0)
        throw EKvTabControlError(QStringLiteral("Error saving device context"));
    const std::unique_ptr<TFont> turned = CreateAngledFont(font, !vertical ? 0 : downward ? 270 : 90);
    turned->SetColor(color);
    canvas.SetFont(turned.get());
    canvas.GetBrush()->SetStyle(bsClear);
    const QStringList lines = CaptionLines(FTabDataList->Get(index)->FCaption);
    std::vector<TSize> extents;
    // Size of all lines together in the text's own direction, widest line by total height, before
    // any turning.
    TSize block;
    for (const QString& line : lines) {
        const TSize e = canvas.TextExtent(StripAccelerators(line));
        extents.push_back(e);
        block.cx = std::max(block.cx, e.cx);
        block.cy += e.cy;
    }
    // 0 is the start, 1 the middle and any other value the end. From 100 to 200, a size of 40 is
    // centred at 100 + 30 = 130.
    auto alignIn = [](int32_t start, int32_t end, int32_t size, int alignment) {
        return alignment == 0 ? start : alignment == 1 ? start + (end - start - size) / 2 : end - size;
    };
    if (!vertical) {
        int32_t y = alignIn(r.Top, r.Bottom, block.cy, FTextAlignmentVertical);
        for (int32_t i = 0; i < lines.size(); ++i) {
            const TSize e = extents[static_cast<size_t>(i)];
            DrawCaptionLine(canvas, lines[i], {alignIn(r.Left, r.Right, e.cx, FTextAlignment), y}, false,
                            false);
            y += e.cy;
        }
    } else {
        // Lines side by side across the tab, each placed along it.
        const int32_t left = alignIn(r.Left, r.Right, block.cy, FTextAlignment);
        // The point given for turned text is the top of its line. For downward text that is the
        // right side, so the lines begin at the right of the block and go left.
        int32_t x = downward ? left + block.cy : left;
        for (int32_t i = 0; i < lines.size(); ++i) {
            const TSize e = extents[static_cast<size_t>(i)];
            // Upward text starts at its lower end, so its length is added, and the alignment is
            // mirrored to count from there. Between 0 and 100 a line of 40 with alignment 0 gets y
            // = 60 + 40 = 100 and runs up to 60.
            int32_t y;
            if (downward)
                y = alignIn(r.Top, r.Bottom, e.cx, FTextAlignmentVertical);
            else
                y = alignIn(r.Top, r.Bottom, e.cx, 2 - FTextAlignmentVertical) + e.cx;
            DrawCaptionLine(canvas, lines[i], {x, y}, true, downward);
            x += downward ? -e.cy : e.cy;
        }
    }
    canvas.RestoreDC(-1);
}

void TKvCustomTabControl::DrawCaptionLine(TCanvas& canvas, const QString& line, TPoint at, bool vertical,
                                          bool downward)
{
    qsizetype mark = -1;
    // Finds the first single ampersand, which marks the key to underline; doubled ones stand for
    // the character itself and are skipped as a pair. In "Save && &Exit" it is the one before the
    // E. An ampersand at the very end marks nothing.
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        if (line[i] != QLatin1Char('&'))
            continue;
        if (line[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        mark = i;
        break;
    }
    // Draws one part of the line and moves the point on by its width: to the right, down or up,
    // depending on how the text is turned. The font's style is put back for the next part.
    auto piece = [&](const QString& text, bool underline) {
        if (text.isEmpty())
            return;
        TFont* font = canvas.GetFont();
        const TFontStyles plain = font->GetStyle();
        if (underline) {
            TFontStyles style = plain;
            style.Include(fsUnderline);
            font->SetStyle(style);
        }
        canvas.TextOut(at.X, at.Y, text);
        const int32_t advance = canvas.TextExtent(text).cx;
        font->SetStyle(plain);
        if (!vertical)
            at.X += advance;
        else
            at.Y += downward ? advance : -advance;
    };
    if (mark < 0) {
        piece(StripAccelerators(line), false);
        return;
    }
    // No extra underline while the user's setting hides accelerators, or when the whole font is
    // underlined and the mark could not be told apart.
    const bool underline = !AcceleratorsHidden() && !canvas.GetFont()->GetStyle().Contains(fsUnderline);
    piece(StripAccelerators(line.left(mark)), false);
    piece(line.mid(mark + 1, 1), underline);
    piece(StripAccelerators(line.mid(mark + 2)), false);
}

void TKvCustomTabControl::DrawCard(TCanvas& canvas, int32_t row)
{
    TRect card = CardRect(row);
    if (card == TRect{})
        return;
    TRect fill = card;
    // The card's right and bottom name its last pixels, while a fill ends before its right and
    // bottom, hence one more. Without a card the rectangle already reaches beyond the control.
    if (FShowCard) {
        fill.Right += 1;
        fill.Bottom += 1;
    }
    bool handled = false;
    DoPaintCardBackground(canvas, row, fill, handled);
    if (!handled)
        canvas.FillSolidRect(fill, FUseColoredTabs && FTabIndex >= 0 ? FTabDataList->Get(FTabIndex)->FColor
                                                                     : StyledSystemColor(GetColor()));
    if (!FShowCardFrame)
        return;
    RecordCardOutline(row);
    PlayOutline(canvas);
}

// Records the card's frame as commands for PlayOutline. On the front card the line towards the
// tabs has a gap below the selected tab, so that tab and card look like one surface.
void TKvCustomTabControl::RecordCardOutline(int32_t row)
{
    const TRect card = CardRect(row);
    const bool shadow = FTabOrientation == toTop && FTabSequence == tsStandard && FShowShadow;
    const TPoint tl{card.Left, card.Top};
    TPoint tr{card.Right, card.Top}, br{card.Right, card.Bottom}, bl{card.Left, card.Bottom};
    const TPoint trOuter = tr, brOuter = br, blOuter = bl;
    // The frame moves in by 2 pixels at the right and bottom to make room for the two shadow
    // lines, which are placed from the outer corners kept above.
    if (shadow) {
        tr.X -= 2;
        br = {br.X - 2, br.Y - 2};
        bl.Y -= 2;
    }
    FCommands = {{0, 0, 0}};
    auto move = [&](TPoint p) { FCommands.push_back({3, p.X, p.Y}); };
    auto line = [&](TPoint p) { FCommands.push_back({4, p.X, p.Y}); };
    auto walk = [&](std::initializer_list<TPoint> points) {
        bool first = true;
        for (const TPoint& p : points) {
            first ? move(p) : line(p);
            first = false;
        }
    };
    // No gap for a selected tab that is scrolled out of view, nor on the cards behind.
    const bool opening = FTabIndex >= 0 && row == 0 && TabIndexInView(FTabIndex);
    if (opening) {
        // The polygon begins and ends on the card's edge, so its first and last points are the two
        // ends of the gap.
        const std::vector<TPoint> strip = TabStripPolygon(FTabIndex);
        const TPoint g1 = MapPoint(strip.front().X + 1, strip.front().Y);
        const TPoint g2 = MapPoint(strip.back().X, strip.back().Y);
        if (FShowFullFrame) {
            switch (FTabOrientation) {
            case toTop:
                walk({tl, g1});
                walk({g2, tr, br, bl, tl});
                break;
            case toBottom:
                walk({tl, tr, br, {g2.X - 1, g2.Y}});
                walk({{g1.X - 1, g2.Y}, bl, tl});
                break;
            case toLeft:
                walk({tl, tr, br, bl, g1});
                walk({g2, tl});
                break;
            case toRight:
                walk({tl, tr, g1});
                walk({g2, br, bl, tl});
                break;
            }
        } else {
            // Without the full frame only the line on the tabs' side is drawn. LineTo leaves out
            // the end point of a line, which is why these runs end one pixel beyond the card.
            switch (FTabOrientation) {
            case toTop:
                walk({tl, g1});
                walk({g2, {tr.X + 1, tl.Y}});
                break;
            case toBottom:
                walk({{br.X, br.Y + 1}, {g2.X - 1, br.Y + 1}});
                walk({{g1.X - 1, br.Y + 1}, {bl.X - 1, br.Y + 1}});
                break;
            case toLeft:
                walk({{bl.X - 1, bl.Y}, {bl.X - 1, g1.Y}});
                walk({{bl.X - 1, g2.Y}, {bl.X - 1, tl.Y - 1}});
                break;
            case toRight:
                walk({{tr.X + 1, tr.Y}, {tr.X + 1, g1.Y}});
                walk({{tr.X + 1, g2.Y}, {tr.X + 1, br.Y + 1}});
                break;
            }
        }
        // The enlarged selected tab closes against the card.
        if (IsRoundStyle(FTabStyle))
            walk({g2, {g2.X + 1, g2.Y}});
    } else if (FShowFullFrame) {
        walk({tl, tr, br, bl, tl});
    } else {
        switch (FTabOrientation) {
        case toTop:
            walk({tl, {tr.X + 1, tl.Y}});
            break;
        case toBottom:
            walk({{br.X, br.Y + 1}, {bl.X - 1, br.Y + 1}});
            break;
        case toLeft:
            walk({{bl.X - 1, bl.Y}, {bl.X - 1, tl.Y - 1}});
            break;
        case toRight:
            walk({{tr.X + 1, tr.Y}, {tr.X + 1, br.Y + 1}});
            break;
        }
    }
    // A hot-track repaint covers only the strip, and the shadow lies beside and below the card, so
    // it is not needed then.
    if (!shadow || FHotTrackRepaint)
        return;
    auto shade = [&](int32_t code, TPoint from, TPoint to) {
        move(from);
        FCommands.push_back({code, to.X, to.Y});
    };
    const TPoint t = trOuter, b = brOuter, l = blOuter;
    // Code 5 is the stronger inner line and 6 the fainter outer one. The calls whose two points
    // are the same shade single pixels, which soften the ends.
    shade(5, {t.X - 1, t.Y + 1}, {t.X - 1, b.Y - 1});
    shade(5, {b.X - 1, l.Y - 1}, {l.X, l.Y - 1});
    shade(6, {t.X - 1, t.Y}, {t.X - 1, t.Y});
    shade(6, {t.X, t.Y}, {t.X, b.Y});
    shade(6, {b.X, l.Y}, {l.X, l.Y});
    shade(6, {l.X, l.Y - 1}, {l.X, l.Y - 1});
}

// Plays the recorded commands twice: first to find where shadow lines run, then to draw. The
// current point is followed in the first pass in the same way as the canvas does in the second.
void TKvCustomTabControl::PlayOutline(TCanvas& canvas)
{
    TColor frame = FrameColor();
    std::vector<TRect> shadowLines;
    TPoint at;
    for (const TOutlineCommand& c : FCommands) {
        if (c.Code == 5 || c.Code == 6)
            shadowLines.push_back({std::min(at.X, c.X), std::min(at.Y, c.Y), std::max(at.X, c.X) + 1,
                                   std::max(at.Y, c.Y) + 1});
        if (c.Code >= 3)
            at = {c.X, c.Y};
    }
    std::unique_ptr<TShadowBackdrop> parentBackground;
    // The backdrop costs bitmaps and a paint of the parent, so it is made only when there is a
    // shadow. Tab outlines have none.
    if (!shadowLines.empty())
        parentBackground = std::make_unique<TShadowBackdrop>(this, shadowLines);
    TPen& pen = *canvas.GetPen();
    pen.SetStyle(psSolid);
    pen.SetMode(pmCopy);
    pen.SetWidth(1);
    for (const TOutlineCommand& c : FCommands) {
        switch (c.Code) {
        case 0:
            pen.SetColor(frame);
            break;
        case 2:
            frame = FrameColor();
            break;
        case 3:
            canvas.MoveTo(c.X, c.Y);
            break;
        case 4:
            canvas.LineTo(c.X, c.Y);
            break;
        case 5:
        case 6: {
            // Black blended over the parent's background, along one line.
            const TPoint from = canvas.GetPenPos();
            const uint8_t weight = c.Code == 5 ? 30 : 15;
            const int32_t dx = c.X > from.X ? 1 : c.X < from.X ? -1 : 0;
            const int32_t dy = c.Y > from.Y ? 1 : c.Y < from.Y ? -1 : 0;
            // Walks pixel by pixel and includes the end point. The walk stops on meeting that
            // point exactly, so shadow lines have to be horizontal, vertical or at 45 degrees; a
            // line whose ends are equal is a single pixel.
            for (TPoint p = from;; p = {p.X + dx, p.Y + dy}) {
                canvas.SetPixel(
                    p.X, p.Y, MixColors(clBlack, parentBackground->At(p.X, p.Y), weight));
                if (p == TPoint{c.X, c.Y} || (dx == 0 && dy == 0))
                    break;
            }
            canvas.MoveTo(c.X, c.Y);
            break;
        }
        default:
            break;
        }
    }
}

// ===========================================================================
// Selection and input

void TKvCustomTabControl::DoChanging(int32_t newIndex, bool& allow)
{
    if (OnChanging)
        OnChanging(this, newIndex, allow);
}

void TKvCustomTabControl::DoTabClick()
{
    if (OnTabClick)
        OnTabClick(this);
}

void TKvCustomTabControl::Change()
{
    if (OnChange)
        OnChange(this);
}

void TKvCustomTabControl::PageChange()
{
    if (OnPageChange)
        OnPageChange(this);
}

void TKvCustomTabControl::DoTabOrderChange(int32_t oldIndex, int32_t newIndex)
{
    if (OnTabOrderChange)
        OnTabOrderChange(this, oldIndex, newIndex);
}

bool TKvCustomTabControl::CanDragTab(int32_t index)
{
    bool allow = true;
    if (OnTabDragging)
        OnTabDragging(this, index, allow);
    return allow;
}

// A hidden tab never can be selected and a disabled one only in the designer. For a tab other than
// the current one this asks OnChanging, and in TKvPageControl a yes already switches the page. So
// it is no mere test: after a true result the caller should select that tab.
bool TKvCustomTabControl::CanSelectTab(int32_t index)
{
    if (index < 0 || index >= FTabDataList->Count())
        return false;
    const TKvTabData& tab = *FTabDataList->Get(index);
    if (!tab.FVisible || (!tab.FEnabled && !GetComponentState().Contains(csDesigning)))
        return false;
    bool allow = true;
    if (index != FTabIndex)
        DoChanging(index, allow);
    return allow;
}

void TKvCustomTabControl::SetTabIndex(int32_t value)
{
    // While the form is loading or the index is deferred, the number is just kept: tabs may still
    // be missing, and no events are due yet.
    if (IsLoading() || IsTabIndexDeferred()) {
        FTabIndex = value;
        return;
    }
    const int32_t count = FTabDataList->Count();
    // An index outside the list clears the selection, without asking OnChanging and without
    // OnChange.
    if (value < 0 || value >= count) {
        FTabIndex = -1;
        InvalidateTabs();
    } else {
        CalcTabsIfNeeded();
        // Read after the layout has been brought up to date, since FixSelection may have moved the
        // selection in there.
        const int32_t old = FTabIndex, oldFirst = FFirstInView;
        // Selecting the current tab again is let through so that it is scrolled into view.
        // FChangingDone says that the caller has asked already.
        if (value == old || FChangingDone || CanSelectTab(value)) {
            FTabIndex = value;
            if (!FScrollerNeeded) {
                RotateRows(value);
            } else if (value < FFirstInView) {
                FFirstInView = value;
            } else {
                // Steps forward one tab at a time until the wanted one fits. The bound ends the
                // loop for a tab that never fits.
                while (!TabIndexInView(value) && FFirstInView < count - 1)
                    ++FFirstInView;
            }
        }
        if (FFirstInView != oldFirst || FTabIndex != old) {
            InvalidateTabs();
            if (FScroller)
                FScroller->Invalidate();
            // The events come only for a real change, not when the strip has merely scrolled.
            if (FTabIndex != old) {
                Change();
                PageChange();
            }
        }
    }
    if (FCloseButton && FShowCloseButton)
        FCloseButton->Invalidate();
    if (FActiveTabCloseButton && FShowCloseButtonOnActiveTab && !GetComponentState().Contains(csDesigning))
        FActiveTabCloseButton->SetVisible(FTabIndex >= 0);
    if (FMenuButton && FShowMenuButton)
        FMenuButton->Invalidate();
}

// The selected tab is tried first because it is drawn over its neighbours. Then the tabs follow in
// index order, where the earlier of two overlapping ones lies on top, so the result matches what
// is seen. Returns -1 for no tab.
int32_t TKvCustomTabControl::TabAtPos(int32_t x, int32_t y)
{
    CalcTabsIfNeeded();
    const int32_t count = FTabDataList->Count();
    if (count == 0 || FFirstInView < 0)
        return -1;
    // The rectangle test is quick and rules out most tabs; the region then decides in the corners
    // and slants, where the rectangles of two tabs overlap.
    auto hit = [&](int32_t i) {
        if (!TabIndexInView(i) || !PtInRect(TabClientRect(i), {x, y}))
            return false;
        const TRegion* region = TabRegion(i);
        return region && region->Contains(x, y);
    };
    if (FTabIndex >= 0 && FTabIndex < count && hit(FTabIndex))
        return FTabIndex;
    int32_t i = FFirstInView;
    do {
        if (i != FTabIndex && hit(i))
            return i;
        i = (i + 1) % count;
    } while (i != FFirstInView);
    return -1;
}

void TKvCustomTabControl::CloseActiveTab()
{
    if (FTabIndex < 0)
        return;
    // Without an OnClose handler nothing is closed. With one, the tab is removed unless the
    // handler refuses.
    bool allow = false;
    if (OnClose) {
        allow = true;
        OnClose(this, allow);
    }
    if (allow)
        RemoveActiveTab();
}

void TKvCustomTabControl::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    const bool designing = GetComponentState().Contains(csDesigning);
    // At run time any mouse button works on an enabled control; in the designer only the left one
    // does.
    if (!(GetEnabled() && !designing) && !(designing && button == mbLeft))
        return;
    const int32_t index = TabAtPos(x, y);
    if (index >= 0 && FTabDataList->Get(index)->FEnabled) {
        // A click on the tab that is already selected gives the control the focus. If the focus
        // cannot be had, the click ends here, with no event and no drag.
        if (GetTabStop() && index == FTabIndex && !designing) {
            if (CanFocus())
                SetFocus();
            if (!Focused())
                return;
        }
        SetTabIndex(index);
        // The selection may have been refused, so the click is reported only if the tab did become
        // the current one.
        if (FTabIndex == index)
            DoTabClick();
    }
    // Keeps the pressed tab for MouseMove, which starts a drag at the first move with the left
    // button held.
    FRawDragTabIndex = index;
}

void TKvCustomTabControl::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    if (!GetComponentState().Contains(csDesigning) && (FHotTrack || FTabHints))
        TrackHot(x, y);
    TCustomControl::MouseMove(shift, x, y);
    if (Dragging() || !FAllowTabDragging || !shift.Contains(ssLeft) || FRawDragTabIndex < 0 ||
        FRawDragTabIndex >= FTabDataList->Count() || !FTabDataList->Get(FRawDragTabIndex)->FEnabled)
        return;
    const int32_t dragged = FRawDragTabIndex;
    // Cleared before asking, so a refused drag is not asked about again at each further move.
    FRawDragTabIndex = -1;
    if (!CanDragTab(dragged))
        return;
    FLastMoveTabIndex = -1;
    // The keys come here while dragging, so Escape can cancel.
    if (CanFocus() && !Focused())
        SetFocus();
    BeginDrag(false);
}

void TKvCustomTabControl::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    FRawDragTabIndex = -1;
    TCustomControl::MouseUp(button, shift, x, y);
}

void TKvCustomTabControl::TrackHot(int32_t x, int32_t y)
{
    const int32_t index = TabAtPos(x, y);
    if (index < 0) {
        const bool inArea = PtInRect(TabArea(), {x, y});
        if (FTabHints && (inArea || FHotTrackIndex >= 0))
            Application()->CancelHint();
        // Off the strip the control's own hint comes back, also after the
        // blank one of the strip's empty part.
        if (FHotTrackIndex >= 0 || (!inArea && FHintReplaced))
            EndHotTracking();
        if (inArea && FTabHints) {
            if (!FHintReplaced) {
                // The control's hint is saved only while it is its own; saving again later would
                // take a tab's hint for the original.
                FOriginalHint = GetHint();
                FHintReplaced = true;
            }
            SetHint(QString());
        }
        return;
    }
    if (index == FHotTrackIndex)
        return;
    FHotTrackIndex = index;
    if (FHotTrack) {
        // Only the strip is repainted for a hot tab, and the flag tells the painting to leave out
        // the shadow.
        FHotTrackRepaint = true;
        InvalidateRect(TabArea());
    }
    if (FTabHints) {
        Application()->CancelHint();
        if (!FHintReplaced) {
            FOriginalHint = GetHint();
            FHintReplaced = true;
        }
        SetHint(FTabDataList->Get(index)->FHint);
    }
    // The pointer can leave the strip without another move message arriving here, so from now on
    // HoverTick looks at its position every 60 milliseconds.
    if (!FHoverTimerRunning) {
        SetTimer(HoverTimerId, 60);
        FHoverTimerRunning = true;
    }
}

void TKvCustomTabControl::StopHoverTimer()
{
    if (!FHoverTimerRunning)
        return;
    KillTimer(HoverTimerId);
    FHoverTimerRunning = false;
}

// Undoes what TrackHot has set: the timer, the hot tab and the hint. Works as well when only a
// hint had been replaced and no tab was hot.
void TKvCustomTabControl::EndHotTracking()
{
    StopHoverTimer();
    FHotTrackIndex = -1;
    FHotTrackRepaint = true;
    InvalidateRect(TabArea());
    if (FHintReplaced) {
        SetHint(FOriginalHint);
        FHintReplaced = false;
    }
}

void TKvCustomTabControl::HoverTick()
{
    const TPoint p = ScreenToClient(GetCursorPos());
    if (TabAtPos(p.X, p.Y) < 0 || !PtInRect(GetClientRect(), p))
        EndHotTracking();
}

void TKvCustomTabControl::KeyDown(uint16_t& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    const int32_t count = FTabDataList->Count();
    // A key of 0 has been used up by the base class or its handler.
    if (key == 0 || count == 0)
        return;
    const bool standard = FTabSequence == tsStandard;
    int32_t result = FTabIndex;
    // Looks for the next tab that can be selected. Coming back to the current tab means there is
    // no other, and n limits the search to one round. Each candidate may ask OnChanging.
    auto walk = [&](int32_t start, int32_t step, bool wrap) {
        int32_t i = start;
        for (int32_t n = 0; n < count; ++n) {
            if (i == FTabIndex)
                return FTabIndex;
            if (CanSelectTab(i))
                return i;
            i += step;
            if (i < 0 || i >= count) {
                if (!wrap)
                    return FTabIndex;
                i = (i + count) % count;
            }
        }
        return FTabIndex;
    };
    if (key == VK_HOME || key == VK_END) {
        // A left strip runs upwards, so Home, meaning the upper end, is the last tab in the
        // standard sequence.
        const bool swapped = FTabOrientation == toLeft ? standard : !standard;
        const bool fromFirst = (key == VK_HOME) != swapped;
        result = fromFirst ? walk(0, 1, false) : walk(count - 1, -1, false);
    } else if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) {
        const bool leftUp = key == VK_LEFT || key == VK_UP;
        const bool next = FTabOrientation == toLeft ? leftUp == standard : leftUp != standard;
        const int32_t step = next ? 1 : -1;
        // Arrow keys wrap round: from tab 0 one step back of 5 tabs is ((0 - 1) % 5 + 5) % 5 = 4.
        // Without a selection they begin at the first or last tab.
        const int32_t start =
            FTabIndex < 0 ? (next ? 0 : count - 1) : ((FTabIndex + step) % count + count) % count;
        result = walk(start, step, true);
    } else {
        return;
    }
    if (result == FTabIndex || result < 0)
        return;
    // walk has already asked OnChanging through CanSelectTab; the flag keeps SetTabIndex from
    // asking again and is cleared on every way out.
    FChangingDone = true;
    try {
        SetTabIndex(result);
    } catch (...) {
        FChangingDone = false;
        throw;
    }
    FChangingDone = false;
    DoTabClick();
}

bool TKvCustomTabControl::SelectByAccelerator(QChar key)
{
    if (!CanFocus())
        return false;
    for (int32_t i = 0; i < FTabDataList->Count(); ++i) {
        const TKvTabData& tab = *FTabDataList->Get(i);
        if (!tab.FEnabled || !tab.FVisible || !IsAccel(key, tab.FCaption))
            continue;
        // The focus goes first, so that the control left behind can still object. If it keeps the
        // focus, the selection stays, but the key counts as used.
        SetFocus();
        if (Focused()) {
            SetTabIndex(i);
            if (FTabIndex == i)
                DoTabClick();
        }
        return true;
    }
    return false;
}

void TKvCustomTabControl::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_GETDLGCODE:
        // Without this the dialog would take the arrow keys for moving between controls, and
        // KeyDown would not see them.
        message.Result = DLGC_WANTARROWS;
        return;
    case WM_ERASEBKGND:
        // Paint covers the whole client area, so erasing beforehand would only flicker.
        message.Result = 1;
        return;
    case WM_TIMER:
        if (message.WParam == HoverTimerId) {
            HoverTick();
            return;
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        TCustomControl::Dispatch(message);
        InvalidateTabs();
        return;
    case CM_DIALOGCHAR:
        if (SelectByAccelerator(QChar(static_cast<char16_t>(message.WParam)))) {
            message.Result = 1;
            return;
        }
        break;
    case CM_FONTCHANGED:
        TCustomControl::Dispatch(message);
        FTextFont->Assign(GetFont());
        TabsChanged();
        return;
    case CM_COLORCHANGED:
        TCustomControl::Dispatch(message);
        InvalidateTabs();
        return;
    case CM_PARENTCOLORCHANGED:
        TCustomControl::Dispatch(message);
        if (FParentBackgroundColor && GetParent()) {
            FBackgroundColor = GetParent()->GetColor();
            InvalidateTabs();
        }
        return;
    case CM_CANCELMODE:
        // Ends a running drag without a drop.
        EndDrag(false);
        break;
    default:
        break;
    }
    TCustomControl::Dispatch(message);
}

// ===========================================================================
// Tab dragging: the pressed tab is carried over the strip; an arrowhead
// drawn by exclusive or marks the tab it would land on, and the strip
// scrolls while the pointer stays beyond its ends.

TRect TKvCustomTabControl::DragIndicatorRect(int32_t target) const
{
    // Place of the arrowhead: 15 x 8 pixels on top and bottom strips, 8 x 15 on side strips. It
    // stands at the target's edge where the dragged tab will come to lie: the start edge when the
    // tab moves towards the start, else the end edge. On slanted edges it moves in by half the
    // depth, to the middle of the slope.
    const TRect r = TabClientRect(target);
    const int32_t f2 = FFixedDimension / 2;
    const bool towardStart = FTabSequence == tsStandard ? target < FTabIndex : target > FTabIndex;
    const bool slantStart = FTabStyle == tsDoubleSlant || FTabStyle == tsBackSlant;
    const bool slantEnd = FTabStyle == tsSingleSlant || FTabStyle == tsDoubleSlant;
    const bool cornered = FTabStyle == tsCutCorner || IsRoundStyle(FTabStyle);
    switch (FTabOrientation) {
    case toTop:
    case toBottom: {
        const int32_t top = FTabOrientation == toTop ? r.Top - 2 : r.Bottom - 6;
        // A target on top with its left edge at 100 gets 92 to 107, so the middle falls on the
        // edge; with a slanted start and a depth of 20 it is moved in by 10.
        int32_t left = towardStart ? r.Left - 8 + (slantStart ? f2 : 0)
                                   : r.Right - 7 - (slantEnd ? f2 : 0) + (cornered ? 1 : 0);
        return {left, top, left + 15, top + 8};
    }
    case toLeft: {
        const int32_t top = towardStart ? r.Bottom - 7 - (slantStart ? f2 : 0) + (cornered ? 1 : 0)
                                        : r.Top - 8 + (slantEnd ? f2 : 0);
        return {r.Left - 2, top, r.Left + 6, top + 15};
    }
    case toRight: {
        const int32_t top = towardStart ? r.Top - 8 + (slantStart ? f2 + 1 : 0)
                                        : r.Bottom - 7 - (slantEnd ? f2 : 0) + (cornered ? 1 : 0);
        return {r.Right - 5, top, r.Right + 3, top + 15};
    }
    }
    return {};
}

// Draws by exclusive or, so drawing a second time at the same place restores what was there.
// Nothing may repaint below it in between, or the second drawing would leave an arrowhead instead.
void TKvCustomTabControl::DrawDragIndicator(const TRect& rect)
{
    TWinControl* parent = GetParent();
    if (!parent)
        return;
    const int32_t w = rect.Width(), h = rect.Height();
    TBitmap arrow(w, h);
    TCanvas& dc = *arrow.GetCanvas();
    // The mask colour is the wanted colour combined with the parent's, so over the parent's own
    // colour the arrowhead shows exactly in FDragIndicatorColor.
    dc.FillSolidRect({0, 0, w, h},
                     XorColors(ColorToRGB(FDragIndicatorColor), ColorToRGB(parent->GetColor())));
    dc.GetBrush()->SetColor(clBlack);
    dc.GetPen()->SetColor(clBlack);
    std::vector<std::vector<TPoint>> triangles;
    switch (FTabOrientation) {
    case toTop:
        triangles = {{{0, 0}, {8, 8}, {0, 8}}, {{7, 8}, {15, 0}, {15, 8}}};
        break;
    case toBottom:
        triangles = {{{-1, 8}, {-1, -1}, {8, -1}}, {{7, -1}, {15, 0}, {15, 8}}};
        break;
    case toLeft:
        triangles = {{{1, 0}, {8, 0}, {8, 8}}, {{-1, 15}, {8, 7}, {8, 15}}};
        break;
    case toRight:
        triangles = {{{0, 0}, {7, 0}, {0, 7}}, {{0, 7}, {8, 15}, {0, 15}}};
        break;
    }
    // The corners outside the arrowhead become black, which leaves the screen unchanged in an
    // exclusive or.
    for (const auto& triangle : triangles)
        dc.Polygon(triangle);
    // On the parent's window, so the arrowhead may stand beyond the control.
    TControlCanvas target;
    target.SetControl(parent);
    const TPoint at{rect.Left + GetLeft(), rect.Top + GetTop()};
    target.BitBlt(at.X, at.Y, w, h, dc, 0, 0, SRCINVERT);
}

// Uses the stored rectangle, not a new one, since the target may have moved since the arrowhead
// was drawn.
void TKvCustomTabControl::EraseDragIndicator()
{
    if (!FMoveTabIndicatorVisible)
        return;
    DrawDragIndicator(FLastDragOverRect);
    FMoveTabIndicatorVisible = false;
}

void TKvCustomTabControl::UpdateDragIndicator(int32_t target)
{
    // The same target again must be left alone: drawing once more would erase the arrowhead.
    if (target == FLastMoveTabIndex)
        return;
    EraseDragIndicator();
    FLastMoveTabIndex = target;
    // A drop is taken only on a tab other than the selected one.
    if (target < 0 || target == FTabIndex)
        return;
    FLastDragOverRect = DragIndicatorRect(target);
    DrawDragIndicator(FLastDragOverRect);
    FMoveTabIndicatorVisible = true;
}

// The timer is made once and started again at each call. The first tick waits FInitialDelay, later
// ones FDelay. Ticks outside a drag do nothing; StopTabDrag ends it.
void TKvCustomTabControl::StartScrollTimer()
{
    if (!FScrollTimer) {
        FScrollTimer = std::make_unique<TTimer>(nullptr);
        FScrollTimer->SetEnabled(false);
        FScrollTimer->OnTimer = [this](TObject*) {
            FScrollTimer->SetInterval(FDelay);
            if (!Dragging())
                return;
            const TPoint p = ScreenToClient(GetCursorPos());
            int32_t direction = 0;
            switch (FTabOrientation) {
            case toTop:
            case toBottom:
                direction = p.X < 0 ? -1 : p.X > GetWidth() ? 1 : 0;
                break;
            case toLeft:
                // A left strip runs upwards, so the pointer above the control asks for scrolling
                // forward, the opposite of a right strip.
                direction = p.Y < 0 ? 1 : p.Y > GetHeight() ? -1 : 0;
                break;
            case toRight:
                direction = p.Y < 0 ? -1 : p.Y > GetHeight() ? 1 : 0;
                break;
            }
            if (FTabSequence == tsReverse)
                direction = -direction;
            if (direction == 0)
                return;
            try {
                // The arrowhead has to go before the strip moves beneath it. Forgetting the target
                // as well lets the next DragOver draw it anew, and Update paints the scrolled
                // strip at once.
                EraseDragIndicator();
                FLastMoveTabIndex = -1;
                ScrollTabs(direction > 0);
                Update();
            } catch (...) {
                FScrollTimer->SetEnabled(false);
                throw;
            }
        };
    }
    FScrollTimer->SetEnabled(false);
    FScrollTimer->SetInterval(FInitialDelay);
    FScrollTimer->SetEnabled(true);
}

void TKvCustomTabControl::DragOver(TObject* source, int32_t x, int32_t y, TDragState state, bool& accept)
{
    TCustomControl::DragOver(source, x, y, state, accept);
    if (source != this)
        return;
    // Without a handler of its own the control accepts its own tabs; with one, the handler's
    // answer stands, limited below to valid targets.
    if (!OnDragOver)
        accept = true;
    if (state == dsDragLeave) {
        // Off the strip: it scrolls toward the pointer while the drag lasts.
        EraseDragIndicator();
        FLastMoveTabIndex = -1;
        if (Dragging())
            StartScrollTimer();
        return;
    }
    const int32_t target = TabAtPos(x, y);
    if (target < 0)
        StartScrollTimer();
    accept = accept && target >= 0 && target != FTabIndex;
    UpdateDragIndicator(accept ? target : -1);
}

void TKvCustomTabControl::DragDrop(TObject* source, int32_t x, int32_t y)
{
    if (source == this) {
        // Erases the arrowhead before the tabs change places.
        StopTabDrag();
        const int32_t target = TabAtPos(x, y);
        if (target >= 0)
            MoveActiveTab(target);
    }
    TCustomControl::DragDrop(source, x, y);
}

void TKvCustomTabControl::DoEndDrag(TObject* target, int32_t x, int32_t y)
{
    StopTabDrag();
    TCustomControl::DoEndDrag(target, x, y);
}

// Common end for a drop and a cancelled drag. DragDrop and DoEndDrag may both call it; the second
// call finds nothing left to erase.
void TKvCustomTabControl::StopTabDrag()
{
    if (FScrollTimer)
        FScrollTimer->SetEnabled(false);
    EraseDragIndicator();
    FLastMoveTabIndex = -1;
}

// ===========================================================================
// Tab sheets

TKvTabSheet::TKvTabSheet(TComponent* owner) : TCustomControl(owner)
{
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
    // Calls the base version, because the sheet's own SetVisible throws on a change.
    TCustomControl::SetVisible(false);
    SetAlign(alClient);
    SetColor(clBtnFace);
}

TKvTabSheet::~TKvTabSheet()
{
    // A page control that is destroyed first clears this pointer, so a sheet never reports to one
    // that is gone.
    if (FPageControl)
        FPageControl->RemovePage(this);
}

// Tabs are copies of the sheets' data, so each stored change makes the page control rebuild them.
// Without a page control the value is just kept until the sheet is inserted.
template <class T> void TKvTabSheet::Store(T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    if (FPageControl)
        FPageControl->TabsChanged();
}

// The header's inline setters call these; an optimised build emits no copy of
// its own, so each type they store is made here.
template void TKvTabSheet::Store<bool>(bool&, const bool&);
template void TKvTabSheet::Store<int32_t>(int32_t&, const int32_t&);

void TKvTabSheet::SetPageControl(TKvPageControl* value)
{
    if (value == FPageControl)
        return;
    // Leaves the old page control completely before joining the new one, so a sheet is in one list
    // of pages at most. Null only takes it out.
    if (FPageControl)
        FPageControl->RemovePage(this);
    SetParent(value);
    if (value)
        value->InsertPage(this);
}

void TKvTabSheet::SetParentComponent(TComponent* value)
{
    // Reading a form sets the parent through here. Going by way of SetPageControl puts the sheet
    // in the list of pages too, not only on the window.
    if (auto* pageControl = dynamic_cast<TKvPageControl*>(value))
        SetPageControl(pageControl);
    else
        TCustomControl::SetParentComponent(value);
}

int32_t TKvTabSheet::GetPageIndex() const
{
    if (!FPageControl)
        return -1;
    const auto& pages = FPageControl->FPages;
    return static_cast<int32_t>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

// The index counts all pages, also those with a hidden tab. Moving page 0 of A, B, C to 2 gives B,
// C, A. TabsChanged keeps the active page selected at its new place before the event is sent.
void TKvTabSheet::SetPageIndex(int32_t value)
{
    if (!FPageControl)
        return;
    const int32_t last = FPageControl->GetPageCount() - 1;
    if (value < 0 || value > last)
        throw EKvTabControlError(
            Format(QStringLiteral("%d is an invalid PageIndex value. PageIndex must be between 0 and %d"),
                   {value, last}));
    const int32_t old = GetPageIndex();
    if (old == value)
        return;
    auto& pages = FPageControl->FPages;
    pages.erase(pages.begin() + old);
    pages.insert(pages.begin() + value, this);
    FPageControl->TabsChanged();
    FPageControl->DoTabOrderChange(old, value);
}

// Position among the visible tabs, which differs from the page index when tabs are hidden: for A,
// B hidden, C the results are 0, -1 and 1.
int32_t TKvTabSheet::GetTabIndex() const
{
    if (!FTabVisible || !FPageControl)
        return -1;
    int32_t index = 0;
    for (const TKvTabSheet* page : FPageControl->FPages) {
        if (page == this)
            return index;
        if (page->FTabVisible)
            ++index;
    }
    return -1;
}

void TKvTabSheet::SetSheetColor(TColor value)
{
    if (value == GetColor())
        return;
    // A colour of its own shows on its tab; one read from a form never
    // turns coloured tabs on.
    const bool reading = GetComponentState().Contains(csReading) || GetComponentState().Contains(csLoading);
    if (FPageControl && !reading && !FPageControl->GetUseColoredTabs() && value != FPageControl->GetColor())
        FPageControl->SetUseColoredTabs(true);
    SetColor(value);
    if (FPageControl)
        FPageControl->TabsChanged();
}

void TKvTabSheet::SetVisible(bool value)
{
    // Setting the value it already has passes without an error; a real change is left to the page
    // control, which uses ShowPage.
    if (value == GetVisible())
        return;
    throw EKvTabControlError(QStringLiteral("You cannot change the Visible property of a page"));
}

void TKvTabSheet::ShowPage(bool value)
{
    TCustomControl::SetVisible(value);
}

void TKvTabSheet::AssignTo(TPersistent* dest)
{
    // Counterpart of TKvTabData::Assign. A new property of a tab has to be copied here as well to
    // reach the strip.
    auto* tab = dynamic_cast<TKvTabData*>(dest);
    if (!tab) {
        TCustomControl::AssignTo(dest);
        return;
    }
    tab->FCaption = GetCaption();
    tab->FColor = GetColor();
    tab->FEnabled = FTabEnabled;
    tab->FVisible = FTabVisible;
    tab->FHint = GetHint();
    tab->FImageIndex = FImageIndex;
    tab->FDisabledIndex = FDisabledIndex;
}

void TKvTabSheet::Paint()
{
    bool handled = false;
    if (OnPaintBackground)
        OnPaintBackground(this, GetCanvas(), GetClientRect(), handled);
    if (!handled)
        GetCanvas()->FillSolidRect(GetClientRect(),
                                   UsingSystemStyle() ? GetColor() : StyledSystemColor(clBtnFace));
}

void TKvTabSheet::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_ERASEBKGND:
        message.Result = 1;
        return;
    case CM_TEXTCHANGED:
        TCustomControl::Dispatch(message);
        if (FPageControl)
            FPageControl->TabsChanged();
        return;
    case CM_SHOWINGCHANGED: {
        TCustomControl::Dispatch(message);
        // Chosen after the base class has handled the change, when Showing() gives the new state.
        const auto& handler = Showing() ? OnShow : OnHide;
        if (!handler)
            return;
        try {
            handler(this);
        } catch (...) {
            // A failing handler is reported here, so that the exception does not break off the
            // switch between pages halfway.
            Application()->HandleException(std::current_exception(), this);
        }
        return;
    }
    default:
        break;
    }
    TCustomControl::Dispatch(message);
}

// ===========================================================================
// Page control

TKvPageControl::TKvPageControl(TComponent* owner) : TKvCustomTabControl(owner), TDockSite(this)
{
    // Controls belong on the sheets, not on the page control itself.
    FControlStyle.Exclude(csAcceptsControls);
    SetHeight(150);
    RegisterClasses({TKvTabSheet::ClassInfo()});
}

TKvPageControl::~TKvPageControl()
{
    for (const auto& docked : FDocked)
        docked.first->SetHostDockSite(nullptr);
    // The sheets outlive this destructor; with the link cleared, their own destructors do not call
    // RemovePage on an object that is gone.
    for (TKvTabSheet* page : FPages)
        page->FPageControl = nullptr;
}

TKvTabSheet* TKvPageControl::GetPage(int32_t index) const
{
    if (index < 0 || index >= GetPageCount())
        throw EListError(Format(QStringLiteral("List index out of bounds (%d)"), {index}));
    return FPages[static_cast<size_t>(index)];
}

void TKvPageControl::InsertPage(TKvTabSheet* page)
{
    FPages.push_back(page);
    page->FPageControl = this;
    TabsChanged();
}

void TKvPageControl::RemovePage(TKvTabSheet* page)
{
    // The active page leaving sets the active page to none, with its
    // OnPageChange, so no tab is selected; the selection is not handed to a
    // neighbour here. A page control being destroyed only forgets it.
    if (page == FActivePage) {
        if (GetComponentState().Contains(csDestroying)) {
            FActivePage = nullptr;
            FTabIndex = -1;
        } else {
            SetActivePage(nullptr);
        }
    }
    // The default page may be removed without being the active one, so it is forgotten separately.
    if (page == FActivePageDefault)
        FActivePageDefault = nullptr;
    std::erase(FPages, page);
    page->FPageControl = nullptr;
    if (!GetComponentState().Contains(csDestroying))
        TabsChanged();
}

int32_t TKvPageControl::GetActivePageIndex() const
{
    return FActivePage ? FActivePage->GetPageIndex() : -1;
}

void TKvPageControl::SetActivePageIndex(int32_t value)
{
    if (value < 0 || value >= GetPageCount())
        SetTabIndex(-1);
    else
        SetActivePage(FPages[static_cast<size_t>(value)]);
}

void TKvPageControl::SetActivePageDefault(TKvTabSheet* page)
{
    if (page && page->FPageControl != this)
        return;
    FActivePageDefault = page;
}

// Shows a page through its tab where there is one, so that OnChanging can refuse. A page of
// another control is ignored, and while loading the page is only noted for Loaded.
void TKvPageControl::SetActivePage(TKvTabSheet* page)
{
    if (page && page->FPageControl != this)
        return;
    if (page && !page->GetVisible())
        page->ShowPage(true);
    if (IsLoading()) {
        FActivePage = page;
        return;
    }
    const int32_t tab = page ? page->GetTabIndex() : -1;
    // Two cases in which SetTabIndex would not reach DoChanging and the page is switched directly:
    // there is no tab to select, as for null or a hidden tab, or the tab index is right already
    // but belongs to another page.
    if (tab < 0 || (tab == GetTabIndex() && page != FActivePage)) {
        ChangeActivePage(page);
        PageChange();
    }
    SetTabIndex(tab);
}

// Exchanges the sheets and carries the focus over. FActivePage changes only near the end, since
// the steps before it work with the old page.
void TKvPageControl::ChangeActivePage(TKvTabSheet* page)
{
    if (page == FActivePage)
        return;
    TForm* form = GetParentForm(this);
    auto active = [form] { return form ? form->GetActiveControl() : nullptr; };
    // Focus inside the old page is first moved to the page itself. The control left can object at
    // this point, and the test further down has a single case to look for.
    if (FActivePage && active() && active() != FActivePage && ControlContains(FActivePage, active()) &&
        FActivePage->CanFocus())
        FActivePage->SetFocus();
    if (page) {
        // The new page is shown on top before the old one is hidden, so the card does not appear
        // bare in between and the focus always has somewhere to go.
        page->BringToFront();
        page->ShowPage(true);
        if (FActivePage && active() == FActivePage) {
            if (page->CanFocus())
                page->SetFocus();
            else if (CanFocus())
                SetFocus();
        }
    }
    if (page && HandleAllocated())
        page->HandleNeeded();
    if (FActivePage) {
        FActivePage->ShowPage(false);
        // Releases the window of the page just hidden; it is made again when the page is next
        // shown.
        if (FSaveResources && !GetComponentState().Contains(csDesigning))
            FActivePage->DestroyHandle();
    }
    FActivePage = page;
    // The page got the focus above, so it is passed on to the first control on it.
    if (page && active() == page)
        page->SelectFirst();
}

void TKvPageControl::DoChanging(int32_t newIndex, bool& allow)
{
    if (!FInitActivePage)
        TKvCustomTabControl::DoChanging(newIndex, allow);
    // The page is switched here, before the tab index changes, so in OnChange both already agree.
    // While the default tab is applied during loading, pages are left alone.
    if (allow && !FApplyingDefaultTab)
        ChangeActivePage(PageForTab(newIndex));
}

void TKvPageControl::TabsChanged()
{
    // The tab list is a copy made from the pages each time, without the hidden ones, so a position
    // in it equals TKvTabSheet::GetTabIndex. Changes made directly to the tab data would be lost
    // at the next rebuild.
    FTabDataList->Clear();
    for (TKvTabSheet* page : FPages)
        if (page->FTabVisible) {
            auto tab = std::make_unique<TKvTabData>();
            tab->Assign(page);
            FTabDataList->Add(tab.release());
        }
    TKvCustomTabControl::TabsChanged();
    if (!FActivePage)
        return;
    // The active page's tab moved when an earlier tab came or went: its new
    // position is selected as any selection is, asked, told and scrolled
    // into view.
    const int32_t tab = FActivePage->GetTabIndex();
    if (tab < 0)
        SetTabIndex(-1);
    else if (tab != GetTabIndex())
        SetTabIndex(tab);
}

TKvTabSheet* TKvPageControl::FindNextPage(TKvTabSheet* current, bool goForward, bool checkTabVisible) const
{
    const int32_t count = GetPageCount();
    if (count == 0)
        return nullptr;
    const auto it = std::find(FPages.begin(), FPages.end(), current);
    // For a page not in the list the start is chosen so that the first step lands on the first
    // page going forward or on the last going back.
    int32_t i = it != FPages.end() ? static_cast<int32_t>(it - FPages.begin()) : goForward ? count - 1 : 0;
    // A full round ends at the current page, so that page is returned when it is the only one that
    // qualifies.
    for (int32_t n = 0; n < count; ++n) {
        i = goForward ? (i + 1) % count : (i + count - 1) % count;
        if (!checkTabVisible || FPages[static_cast<size_t>(i)]->FTabVisible)
            return FPages[static_cast<size_t>(i)];
    }
    return nullptr;
}

void TKvPageControl::SelectNextPage(bool goForward)
{
    if (TKvTabSheet* page = FindNextPage(FActivePage, goForward, true))
        SetActivePage(page);
}

TKvTabSheet* TKvPageControl::PageForTab(int32_t tabIndex) const
{
    if (tabIndex < 0)
        return nullptr;
    for (TKvTabSheet* page : FPages)
        if (page->GetTabIndex() == tabIndex)
            return page;
    return nullptr;
}

// Shows the page that holds the control, or the first page if none does.
void TKvPageControl::MakeControlVisible(TControl* control)
{
    TKvTabSheet* target = FPages.empty() ? nullptr : FPages.front();
    for (TKvTabSheet* page : FPages)
        if (ControlContains(page, control)) {
            target = page;
            break;
        }
    if (target && target != FActivePage)
        SetActivePage(target);
}

void TKvPageControl::HideAllTabs()
{
    // Works on a copy of the list, because each change rebuilds the tabs and can run handlers that
    // alter FPages.
    for (TKvTabSheet* page : std::vector<TKvTabSheet*>(FPages))
        page->SetTabVisible(false);
}

void TKvPageControl::ShowAllTabs()
{
    for (TKvTabSheet* page : std::vector<TKvTabSheet*>(FPages))
        page->SetTabVisible(true);
}

void TKvPageControl::SetUseColoredTabs(bool value)
{
    if (value == GetUseColoredTabs())
        return;
    TKvCustomTabControl::SetUseColoredTabs(value);
    // The message handler gives all sheets the page control's colour again, which ends their own
    // colours.
    if (!value && GetParent())
        Perform(CM_COLORCHANGED);
}

void TKvPageControl::SetSaveResources(bool value)
{
    if (FSaveResources == value)
        return;
    FSaveResources = value;
    if (!value || GetComponentState().Contains(csDesigning))
        return;
    // Switching this on releases the windows of all inactive pages at once; later ones go as they
    // are left.
    for (TKvTabSheet* page : FPages)
        if (page != FActivePage)
            page->DestroyHandle();
}

void TKvPageControl::GetChildren(const TGetChildProc& proc, TComponent* root)
{
    (void)root;
    // Lists the sheets in page order, so the order in the form carries the page index, which is
    // itself not stored.
    for (TKvTabSheet* page : FPages)
        proc(page);
}

void TKvPageControl::SetChildOrder(TComponent* child, int32_t order)
{
    // The clamp is needed because SetPageIndex throws for an index out of range.
    if (auto* page = dynamic_cast<TKvTabSheet*>(child); page && page->FPageControl == this)
        page->SetPageIndex(std::clamp(order, 0, GetPageCount() - 1));
}

void TKvPageControl::ShowControl(TControl* control)
{
    if (auto* page = dynamic_cast<TKvTabSheet*>(control); page && page->FPageControl == this)
        SetActivePage(page);
    TKvCustomTabControl::ShowControl(control);
}

void TKvPageControl::DoPaintCardBackground(TCanvas& canvas, int32_t row, const TRect& rect, bool& handled)
{
    TKvCustomTabControl::DoPaintCardBackground(canvas, row, rect, handled);
    if (handled || row != 0 || GetTabIndex() < 0 || !FActivePage)
        return;
    // The front card takes the active sheet's colour, so no edge shows between the two. Setting
    // handled keeps the base class from filling it again.
    canvas.FillSolidRect(rect, UsingSystemStyle() ? FActivePage->GetColor() : StyledSystemColor(clBtnFace));
    handled = true;
}

void TKvPageControl::RemoveActiveTab()
{
    TKvTabSheet* page = FActivePage;
    if (!page)
        return;
    // Read before the sheet is freed: its destructor calls RemovePage, which clears the active
    // page and the selection.
    const int32_t index = GetTabIndex();
    delete page;
    FTabIndex = -1;
    // Selects the neighbour before: closing tab 2 gives tab 1, and closing tab 0 gives the new tab
    // 0. With no tab left, SetTabIndex finds 0 out of range and keeps -1.
    SetTabIndex(index > 0 ? index - 1 : 0);
}

void TKvPageControl::MoveActiveTab(int32_t index)
{
    if (!FActivePage)
        return;
    // The tab's place among the pages (hidden tabs have none).
    if (TKvTabSheet* target = PageForTab(index))
        FActivePage->SetPageIndex(target->GetPageIndex());
}

void TKvPageControl::Change()
{
    if (!FInitActivePage)
        TKvCustomTabControl::Change();
}

void TKvPageControl::PageChange()
{
    if (!FInitActivePage)
        TKvCustomTabControl::PageChange();
}

void TKvPageControl::Loaded()
{
    // While set, DoChanging, Change and PageChange send no events, so loading a form does not look
    // like a choice of the user. Cleared on an exception too.
    FInitActivePage = true;
    try {
        // The base class selects its default tab in Loaded, which must not switch pages yet: the
        // page to show is chosen further down.
        FApplyingDefaultTab = true;
        TKvCustomTabControl::Loaded();
        FApplyingDefaultTab = false;
        CalcTabsIfNeeded();
        SetTabIndex(-1);
        TKvTabSheet* chosen = FActivePageDefault ? FActivePageDefault : FActivePage;
        // Only the chosen page shows once loaded.
        for (TKvTabSheet* page : FPages)
            if (page != chosen)
                page->ShowPage(false);
        // Starting from no active page makes SetActivePage carry out the full switch, even to the
        // page that was noted while loading.
        FActivePage = nullptr;
        TabsChanged();
        SetActivePage(chosen);
    } catch (...) {
        FApplyingDefaultTab = false;
        FInitActivePage = false;
        throw;
    }
    FInitActivePage = false;
}

void TKvPageControl::Notification(TComponent* component, TOperation operation)
{
    TKvCustomTabControl::Notification(component, operation);
    if (operation != opRemove)
        return;
    if (component == FActivePageDefault)
        FActivePageDefault = nullptr;
    // A docked control that is freed leaves the list here, so no entry points to a dead control.
    std::erase_if(FDocked, [component](const auto& docked) { return docked.first == component; });
}

TControl* TKvPageControl::DockedControlOf(const TKvTabSheet* page) const
{
    const auto docked =
        std::find_if(FDocked.begin(), FDocked.end(), [page](const auto& d) { return d.second == page; });
    return docked == FDocked.end() ? nullptr : docked->first;
}

// Puts the control on a new sheet of its own. Returns null when docking is switched off or the
// control is docked here already.
TKvTabSheet* TKvPageControl::DockControl(TControl* control)
{
    if (!FDockSite || std::any_of(FDocked.begin(), FDocked.end(), [control](const auto& d) { return d.first == control; }))
        return nullptr;
    auto* sheet = new TKvTabSheet(this);
    try {
        sheet->SetPageControl(this);
        control->SetParent(sheet);
        control->SetAlign(alClient);
    } catch (...) {
        // Nothing has been recorded in FDocked yet, so freeing the sheet undoes the attempt.
        delete sheet;
        throw;
    }
    // Recorded before FollowDocked, which finds the sheet through this list.
    FDocked.emplace_back(control, sheet);
    FollowDocked(control);
    control->SetHostDockSite(this);
    control->FreeNotification(this);
    if (control->GetVisible())
        SetActivePage(sheet);
    return sheet;
}

void TKvPageControl::UndockControl(TControl* control, TWinControl* newParent)
{
    const auto docked =
        std::find_if(FDocked.begin(), FDocked.end(), [control](const auto& d) { return d.first == control; });
    if (docked == FDocked.end())
        return;
    TKvTabSheet* sheet = docked->second;
    // The entry goes first, so notifications sent while the control is moved no longer find it
    // here.
    FDocked.erase(docked);
    control->SetHostDockSite(nullptr);
    control->RemoveFreeNotification(this);
    control->SetAlign(alNone);
    if (newParent)
        control->SetParent(newParent);
    else
        FloatControl(control, control->ClientToScreen(TPoint(0, 0)));
    // Another page is chosen while the sheet still exists, for the search starts from its place in
    // the list.
    if (sheet == FActivePage)
        SelectNextPage(true);
    // During destruction the sheet is left to its owner, which is being taken apart anyway.
    if (!GetComponentState().Contains(csDestroying))
        delete sheet;
}

void TKvPageControl::FollowDocked(TControl* control)
{
    const auto docked =
        std::find_if(FDocked.begin(), FDocked.end(), [control](const auto& d) { return d.first == control; });
    if (docked == FDocked.end())
        return;
    // A caption of several lines names the page by its first.
    const QString caption = control->GetText();
    // Without a line break indexOf gives -1, and left(-1) returns the whole text. A caption of
    // "Log", CR LF and "errors" gives "Log".
    docked->second->SetCaption(caption.left(caption.indexOf(QRegularExpression(QStringLiteral("[\r\n]")))));
    docked->second->SetTabVisible(control->GetVisible());
}

bool TKvPageControl::HoldsDocked(const TControl* control) const
{
    return std::any_of(FDocked.begin(), FDocked.end(),
                       [control](const auto& d) { return d.first == control; });
}

TRect TKvPageControl::DockRectFor(TControl* /*control*/) const
{
    // The whole page control, in screen coordinates, whichever control is being dragged.
    const TPoint origin = ClientToScreen(TPoint(0, 0));
    return {origin.X, origin.Y, origin.X + GetWidth(), origin.Y + GetHeight()};
}

void TKvPageControl::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    // Runs first, so the pressed tab is already selected and in its final row when TabAtPos looks
    // for it below.
    TKvCustomTabControl::MouseDown(button, shift, x, y);
    if (button != mbLeft || !FDockSite)
        return;
    if (TKvTabSheet* page = PageForTab(TabAtPos(x, y)))
        if (TControl* control = DockedControlOf(page))
            BeginDock(control);
}

void TKvPageControl::DblClick()
{
    TKvCustomTabControl::DblClick();
    if (!FDblClickUndocks || !FActivePage)
        return;
    // The event brings no position, so it is read from the cursor. Only a double click on the
    // active page's own tab undocks, not one elsewhere on the control.
    const TPoint at = ScreenToClient(GetCursorPos());
    if (PageForTab(TabAtPos(at.X, at.Y)) != FActivePage)
        return;
    if (TControl* control = DockedControlOf(FActivePage))
        UndockControl(control);
}

void TKvPageControl::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case CM_DOCKNOTIFICATION:
        // A docked control reports a change, and its caption and visibility are carried over to
        // the sheet.
        FollowDocked(reinterpret_cast<TControl*>(message.WParam));
        return;
    case CM_DIALOGKEY: {
        TForm* form = GetParentForm(this);
        TWinControl* active = form ? form->GetActiveControl() : nullptr;
        // Ctrl+Tab goes to the next page and with Shift to the previous one, but only while the
        // focus is inside this control.
        if (message.WParam == VK_TAB && KeyDataToShiftState(message.LParam).Contains(ssCtrl) && active &&
            ControlContains(this, active)) {
            SelectNextPage(!KeyDataToShiftState(message.LParam).Contains(ssShift));
            message.Result = 1;
            return;
        }
        break;
    }
    case WM_SETFOCUS:
        TKvCustomTabControl::Dispatch(message);
        // A page without its tab gets the focus itself.
        if (FActivePage && !FActivePage->FTabVisible)
            for (int32_t i = 0; i < FActivePage->GetControlCount(); ++i)
                if (auto* child = dynamic_cast<TWinControl*>(FActivePage->GetControl(i));
                    child && child->CanFocus()) {
                    child->SetFocus();
                    break;
                }
        return;
    case CM_COLORCHANGED:
        TKvCustomTabControl::Dispatch(message);
        // Sheets follow the page control's colour as long as they have none of their own to show
        // on the tabs.
        if (!GetUseColoredTabs())
            for (TKvTabSheet* page : FPages)
                page->SetColor(GetColor());
        return;
    default:
        break;
    }
    TKvCustomTabControl::Dispatch(message);
}

// ===========================================================================
// Published properties

VELMIRA_CLASS_INFO(TKvTabData, table) {}
VELMIRA_CLASS_INFO(TKvTabDataList, table) {}

VELMIRA_CLASS_INFO(TKvTabColorSet, table) {}

VELMIRA_CLASS_INFO(TKvTabColors, table)
{
    using C = TKvTabColors;
    // A property that equals its Default is not written with the form. Each default in these
    // tables therefore has to match the value a new object starts with, or a form would come back
    // changed.
    table.Property("HighlightBar", &C::GetHighlightBar, &C::SetHighlightBar)
        .Default(clHighlight)
        .TypeName("TColor");
    table.Property("Shadow", &C::GetShadow, &C::SetShadow).Default(clBtnFace).TypeName("TColor");
    table.Property("Unselected", &C::GetUnselected, &C::SetUnselected).Default(clWindow).TypeName("TColor");
}

VELMIRA_CLASS_INFO(TKvTextColors, table)
{
    using C = TKvTextColors;
    table.Property("Disabled", &C::GetDisabled, &C::SetDisabled).Default(clGrayText).TypeName("TColor");
    table.Property("Selected", &C::GetSelected, &C::SetSelected).Default(clBtnText).TypeName("TColor");
    table.Property("Unselected", &C::GetUnselected, &C::SetUnselected).Default(clBtnText).TypeName("TColor");
}

VELMIRA_CLASS_INFO(TKvTabButton, table) {}

VELMIRA_CLASS_INFO(TKvTabScroller, table)
{
    using S = TKvTabScroller;
    table.Property("FrameColor", &S::GetFrameColor, &S::SetFrameColor)
        .Default(clBtnShadow)
        .TypeName("TColor");
    table.Property("Orientation", &S::GetOrientation, &S::SetOrientation).Default(orHorizontal);
}

VELMIRA_CLASS_INFO(TKvTabControlCloseButton, table) {}
VELMIRA_CLASS_INFO(TKvTabMenuButton, table) {}
VELMIRA_CLASS_INFO(TKvActiveTabCloseButton, table) {}
VELMIRA_CLASS_INFO(TKvCustomTabControl, table) {}

VELMIRA_CLASS_INFO(TKvTabSheet, table)
{
    using S = TKvTabSheet;
    table.Property("Caption", &S::GetCaption, &S::SetCaption);
    table.Property("Color", &S::GetSheetColor, &S::SetSheetColor).Default(clBtnFace).TypeName("TColor");
    table.Property("DisabledIndex", &S::GetDisabledIndex, &S::SetDisabledIndex).Default(-1);
    table.Property("ImageIndex", &S::GetImageIndex, &S::SetImageIndex).Default(-1);
    // Not stored, because the order in which GetChildren lists the sheets already carries it.
    table.Property("PageIndex", &S::GetPageIndex, &S::SetPageIndex).Stored(false);
    table.Property("TabEnabled", &S::GetTabEnabled, &S::SetTabEnabled).Default(true);
    table.Property("TabVisible", &S::GetTabVisible, &S::SetTabVisible).Default(true);
    // The page control shows and hides its pages: never streamed.
    table.Property("Visible", &S::GetVisible, &S::SetVisible).Stored(false);
    table.Property("OnPaintBackground", &S::OnPaintBackground, &S::OnPaintBackground);
    table.Property("OnShow", &S::OnShow, &S::OnShow);
    table.Property("OnHide", &S::OnHide, &S::OnHide);
}

VELMIRA_CLASS_INFO(TKvPageControl, table)
{
    using P = TKvPageControl;
    table.Property("ActivePage", &P::GetActivePage, &P::SetActivePage);
    table.Property("ActivePageDefault", &P::GetActivePageDefault, &P::SetActivePageDefault);
    table.Property("AlignTabs", &P::GetAlignTabs, &P::SetAlignTabs).Default(false);
    table.Property("AllowTabDragging", &P::GetAllowTabDragging, &P::SetAllowTabDragging).Default(false);
    table.Property("BackgroundColor", &P::GetBackgroundColor, &P::SetBackgroundColor)
        .Default(clBtnFace)
        .TypeName("TColor")
        .Stored([](P& p) { return !p.GetParentBackgroundColor(); });
    table.Property("BoldCurrentTab", &P::GetBoldCurrentTab, &P::SetBoldCurrentTab).Default(false);
    table.Property("ButtonColor", &P::GetButtonColor, &P::SetButtonColor)
        .Default(clBtnFace)
        .TypeName("TColor");
    table.Property("CutCornerSize", &P::GetCutCornerSize, &P::SetCutCornerSize).Default(6);
    table.Property("DblClickUndocks", &P::GetDblClickUndocks, &P::SetDblClickUndocks).Default(true);
    table.Property("DockSite", &P::GetDockSite, &P::SetDockSite).Default(false);
    table.Property("DragIndicatorColor", &P::GetDragIndicatorColor, &P::SetDragIndicatorColor)
        .Default(TColor(5263440))
        .TypeName("TColor");
    table.Property("FlatColor", &P::GetFlatColor, &P::SetFlatColor).Default(clBtnShadow).TypeName("TColor");
    table.Property("FlatColorAdjustment", &P::GetFlatColorAdjustment, &P::SetFlatColorAdjustment).Default(0);
    table.Property("HotTrack", &P::GetHotTrack, &P::SetHotTrack).Default(true);
    table.Property("HotTrackColor", &P::GetHotTrackColor, &P::SetHotTrackColor)
        .Default(TColor(1350640))
        .TypeName("TColor");
    table.Property("HotTrackColorSource", &P::GetHotTrackColorSource, &P::SetHotTrackColorSource)
        .Default(htcsTabColor);
    table.Property("HotTrackColorType", &P::GetHotTrackColorType, &P::SetHotTrackColorType)
        .Default(htctActual);
    table.Property("HotTrackStyle", &P::GetHotTrackStyle, &P::SetHotTrackStyle).Default(htsTab);
    table.Property("ImageAlignment", &P::GetImageAlignment, &P::SetImageAlignment).Default(haCenter);
    table.Property("ImageAlignmentVertical", &P::GetImageAlignmentVertical, &P::SetImageAlignmentVertical)
        .Default(vaCenter);
    table.Property("ImageMargin", &P::GetImageMargin, &P::SetImageMargin).Default(2);
    table.Property("ImagePosition", &P::GetImagePosition, &P::SetImagePosition).Default(ipLeft);
    table.Property("Images", &P::GetImages, &P::SetImages);
    table.Property("Margin", &P::GetMargin, &P::SetMargin).Default(0);
    table.Property("MultiLine", &P::GetMultiLine, &P::SetMultiLine).Default(false);
    table.Property("ParentBackgroundColor", &P::GetParentBackgroundColor, &P::SetParentBackgroundColor)
        .Default(true);
    table.Property("RowIndent", &P::GetRowIndent, &P::SetRowIndent).Default(5);
    table.Property("RowOverlap", &P::GetRowOverlap, &P::SetRowOverlap).Default(5);
    table.Property("SaveResources", &P::GetSaveResources, &P::SetSaveResources).Default(false);
    table.Property("ShowCardFrame", &P::GetShowCardFrame, &P::SetShowCardFrame).Default(true);
    table.Property("ShowCloseButton", &P::GetShowCloseButton, &P::SetShowCloseButton).Default(false);
    table
        .Property("ShowCloseButtonOnActiveTab", &P::GetShowCloseButtonOnActiveTab,
                  &P::SetShowCloseButtonOnActiveTab)
        .Default(false);
    table.Property("ShowFocusRect", &P::GetShowFocusRect, &P::SetShowFocusRect).Default(true);
    table.Property("ShowFullFrame", &P::GetShowFullFrame, &P::SetShowFullFrame).Default(true);
    table.Property("ShowMenuButton", &P::GetShowMenuButton, &P::SetShowMenuButton).Default(false);
    table.Property("ShowShadow", &P::GetShowShadow, &P::SetShowShadow).Default(true);
    table.Property("SoftCorners", &P::GetSoftCorners, &P::SetSoftCorners).Default(false);
    table.Property("SortTabMenu", &P::GetSortTabMenu, &P::SetSortTabMenu).Default(true);
    table.Property("TabColors", &P::GetTabColors, &P::SetTabColors);
    table.Property("TabHeight", &P::GetTabHeight, &P::SetTabHeight).Default(0);
    table.Property("TabHints", &P::GetTabHints, &P::SetTabHints).Default(false);
    table.Property("TabIndex", &P::GetTabIndex, &P::SetTabIndex).Default(-1);
    table.Property("TabOrientation", &P::GetTabOrientation, &P::SetTabOrientation).Default(toTop);
    table.Property("TabOverlap", &P::GetTabOverlap, &P::SetTabOverlap).Default(-1);
    table.Property("TabSequence", &P::GetTabSequence, &P::SetTabSequence).Default(tsStandard);
    table.Property("TabStyle", &P::GetTabStyle, &P::SetTabStyle).Default(tsSingleSlant);
    table.Property("TabWidth", &P::GetTabWidth, &P::SetTabWidth).Default(0);
    table.Property("TextAlignment", &P::GetTextAlignment, &P::SetTextAlignment).Default(haCenter);
    table.Property("TextAlignmentVertical", &P::GetTextAlignmentVertical, &P::SetTextAlignmentVertical)
        .Default(vaCenter);
    table.Property("TextColors", &P::GetTextColors, &P::SetTextColors);
    table.Property("TextOrientation", &P::GetTextOrientation, &P::SetTextOrientation).Default(orHorizontal);
    table.Property("Transparent", &P::GetTransparent, &P::SetTransparent).Default(false);
    table.Property("UseColoredTabs", &P::GetUseColoredTabs, &P::SetUseColoredTabs).Default(false);
    table.Property("UseGradients", &P::GetUseGradients, &P::SetUseGradients).Default(true);
    table.Property("OnAlignControls", &P::OnAlignControls, &P::OnAlignControls);
    table.Property("OnChange", &P::OnChange, &P::OnChange);
    table.Property("OnChanging", &P::OnChanging, &P::OnChanging);
    table.Property("OnClose", &P::OnClose, &P::OnClose);
    table.Property("OnGetTextColor", &P::OnGetTextColor, &P::OnGetTextColor);
    table.Property("OnPageChange", &P::OnPageChange, &P::OnPageChange);
    table.Property("OnPaintBackground", &P::OnPaintBackground, &P::OnPaintBackground);
    table.Property("OnPaintCardBackground", &P::OnPaintCardBackground, &P::OnPaintCardBackground);
    table.Property("OnPaintTabBackground", &P::OnPaintTabBackground, &P::OnPaintTabBackground);
    table.Property("OnScrolledTabs", &P::OnScrolledTabs, &P::OnScrolledTabs);
    table.Property("OnTabClick", &P::OnTabClick, &P::OnTabClick);
    table.Property("OnTabDragging", &P::OnTabDragging, &P::OnTabDragging);
    table.Property("OnTabOrderChange", &P::OnTabOrderChange, &P::OnTabOrderChange);
}
