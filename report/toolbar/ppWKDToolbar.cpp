/*
 * Lays out, paints and runs a toolbar whose content is a tree of items shown through a view. The
 * toolbar owns the root item, the chevron item and the view. Layout limits go to the view in
 * ApplyViewSettings, and the resulting size comes back through BaseSizeChanged, which resizes the
 * window or asks the dock to arrange its toolbars; FUpdatingBounds keeps the two from triggering
 * each other. Dispatch turns window messages into selections and modal loops of the view. Toolbars
 * that take shortcuts share one static list and one application hook.
 */
#include "report/toolbar/ppWKDToolbar.h"

#include "platform/ui/Dialogs.h"
#include "report/toolbar/ppWKDAcc.h"
#include "report/toolbar/ppWKDCommon.h"

#include <algorithm>
#include <memory>
#include <utility>

const QString SppWKMoreButtons = QStringLiteral("More Buttons|");

// ---------------------------------------------------------------------------
// Toolbar view

VELMIRA_CLASS_INFO(TppWKToolbarView, table)
{
    (void)table;
}

TppWKToolbarView::TppWKToolbarView(TppWKCustomToolbar* toolbar, TppWKCustomItem* root, bool usePriorityList)
    : TppWKView(nullptr, nullptr, root, toolbar, true, false, usePriorityList), FToolbar(toolbar)
{
}

TppWKCustomItem* TppWKToolbarView::FindChevronItem()
{
    return FToolbar ? FToolbar->GetChevronItem() : nullptr;
}

void TppWKToolbarView::ApplyLayoutSize(int32_t width, int32_t height)
{
    if (FToolbar)
        FToolbar->BaseSizeChanged({width, height});
}

void TppWKToolbarView::RecalculateLayout(TPoint& size)
{
    // A raised FUpdatingBounds means that the settings were just applied by CalcArrangedSize or
    // that BaseSizeChanged is setting bounds from a finished layout, so they are not applied
    // again.
    if (FToolbar && FToolbar->FUpdatingBounds == 0)
        FToolbar->ApplyViewSettings();
    TppWKView::RecalculateLayout(size);
}

TFont* TppWKToolbarView::GetFont()
{
    // The toolbar's own font counts only while its system font switch is off; in other cases, also
    // without a toolbar, the menu font is used.
    return FToolbar && !FToolbar->GetSystemFont() ? FToolbar->GetFont() : ppWKMenuFont();
}

void TppWKToolbarView::InvalidatePositions()
{
    TppWKView::InvalidatePositions();
}

void TppWKToolbarView::ComputeMargins(TppWKViewOrientation orientation, TRect& margins)
{
    if (FToolbar)
        FToolbar->ComputeViewMargins(orientation, margins);
    else
        TppWKView::ComputeMargins(orientation, margins);
}

// ---------------------------------------------------------------------------
// Chevron

VELMIRA_CLASS_INFO(TppWKChevronItem, table)
{
    (void)table;
}

TppWKChevronItem::TppWKChevronItem(TComponent* owner, TppWKCustomToolbar* toolbar)
    : TppWKCustomItem(owner), FToolbar(toolbar)
{
    FItemStyle.Include(wkisSubmenu);
    FItemStyle.Include(wkisNoAutoOpen);
    SetHint(SppWKMoreButtons);
    // The caption is the part of the hint before the bar, here "More Buttons", with ampersands
    // doubled so that none marks an accelerator.
    SetCaption(DoubleAmpersands(GetShortHint(SppWKMoreButtons)));
}

TppWKView* TppWKChevronItem::GetChevronParentView()
{
    return FToolbar->GetView();
}

std::unique_ptr<TppWKItemViewer> TppWKChevronItem::CreateItemViewer(TppWKView* view, int32_t groupLevel)
{
    return std::make_unique<TppWKChevronItemViewer>(view, this, groupLevel);
}

VELMIRA_CLASS_INFO(TppWKChevronItemViewer, table)
{
    (void)table;
}

void TppWKChevronItemViewer::MeasureItem(TCanvas& /*canvas*/, int32_t& width, int32_t& height)
{
    // ApplyViewSettings gives the view this same constant as its chevron size, so the room
    // reserved in the layout and the size measured here have to stay equal.
    width = ppWKChevronSize;
    height = ppWKChevronSize;
}

void TppWKChevronItemViewer::PaintItem(TCanvas& canvas, const TRect& r, bool isSelected, bool isPushed,
                                       bool /*useDisabledShadow*/)
{
    const bool enabled = GetItem()->GetEnabled();
    // A disabled chevron gets no edge, and a pushed one is drawn sunken even when it is also
    // selected.
    if (enabled && (isPushed || isSelected)) {
        TRect edge = r;
        DrawEdge(canvas, edge, isPushed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    }
    const bool horizontal = GetView()->GetOrientation() != wkvoVertical;
    const int32_t shift = isPushed ? 1 : 0;
    // Two arrows: right-pointing beside each other, or down-pointing one
    // above the other.
    auto glyph = [&](int32_t x0, int32_t y0, TColor color) {
        // Each arrow takes three steps with two mirrored strokes per step. For the sideways form,
        // steps 0, 1 and 2 fill two-pixel runs in rows 0 and 4, rows 1 and 3, then row 2 twice at
        // the tip, each step one pixel further right. The second arrow starts four pixels on, so
        // the pair is 8 pixels wide and 5 high; the downward form swaps the axes.
        for (int32_t arrow = 0; arrow < 2; ++arrow)
            for (int32_t i = 0; i < 3; ++i) {
                if (horizontal) {
                    const int32_t x = x0 + arrow * 4 + i, y = y0 + i;
                    canvas.FillSolidRect(Rect(x, y, x + 2, y + 1), ColorToRGB(color));
                    canvas.FillSolidRect(Rect(x, y0 + 4 - i, x + 2, y0 + 5 - i), ColorToRGB(color));
                } else {
                    const int32_t y = y0 + arrow * 4 + i, x = x0 + i;
                    canvas.FillSolidRect(Rect(x, y, x + 1, y + 2), ColorToRGB(color));
                    canvas.FillSolidRect(Rect(x0 + 4 - i, y, x0 + 5 - i, y + 2), ColorToRGB(color));
                }
            }
    };
    const int32_t x = horizontal ? r.Left + 2 + shift : r.Right - 9 + shift;
    const int32_t y = horizontal ? r.Top + 4 + shift : r.Top + 2 + shift;
    if (enabled) {
        glyph(x, y, clBtnText);
    } else {
        // The highlight copy goes first, one pixel down and right, so that the shadow copy drawn
        // over it leaves just a light rim, the usual engraved look.
        glyph(x + 1, y + 1, clBtnHighlight);
        glyph(x, y, clBtnShadow);
    }
}

// ---------------------------------------------------------------------------
// Floating sizes

std::vector<TppWKFloatingSize> CollectFloatingSizes(
    const std::function<TppWKFloatingSize(int32_t floatingWidth)>& sizeAt, int32_t minWidth)
{
    // Walks from the unwrapped width downwards and keeps one entry per run of equal line counts,
    // the narrowest found. For example, if the unwrapped size is 100 wide on one line, and asking
    // for 99 gives 80 on two lines with SameFrom 70, an entry of 70 is added and the next width
    // asked for is 69. If that gives 65, still on two lines, 65 replaces 70.
    std::vector<TppWKFloatingSize> sizes;
    const TppWKFloatingSize unwrapped = sizeAt(0);
    sizes.push_back(unwrapped);
    // A width of zero asks for the unwrapped layout, so the search must end at 1 even when
    // minWidth is zero or negative.
    const int32_t least = std::max(1, minWidth);
    int32_t i = unwrapped.Width - 1;
    while (i >= least) {
        TppWKFloatingSize size = sizeAt(i);
        // Lines that all fit in a narrower width break there just the same:
        // a result narrower than asked for is what its own width gives.
        if (size.Width > i || size.Width < least)
            break;
        // Going straight to SameFrom skips the widths that would give the same lines again; it is
        // held at the least width so that the entry stays within range.
        if (size.SameFrom > 0 && size.SameFrom < size.Width)
            size.Width = std::max(size.SameFrom, least);
        if (sizes.back().Lines == size.Lines)
            sizes.back() = size;
        else
            sizes.push_back(size);
        // The width is at most the i just asked for, so i drops by one or more on each pass and
        // the loop ends.
        i = size.Width - 1;
    }
    return sizes;
}

// ---------------------------------------------------------------------------
// Shortcuts for the form: the toolbars that process them are asked through
// one application hook, present while any toolbar is registered.

namespace {

std::vector<TppWKCustomToolbar*>& ShortCutToolbars()
{
    // As a function-local static, the list is built on first use, whatever order other static
    // objects are set up in.
    static std::vector<TppWKCustomToolbar*> toolbars;
    return toolbars;
}

bool ToolbarsTakeShortCut(TForm* form, const TMessage& key)
{
    // A shortcut can run code that destroys or unregisters toolbars, so the loop walks a copy of
    // the list. Each pointer is looked up in the live list before it is used, and a toolbar that
    // has left is skipped.
    for (TppWKCustomToolbar* toolbar : std::vector<TppWKCustomToolbar*>(ShortCutToolbars())) {
        const auto& list = ShortCutToolbars();
        if (std::find(list.begin(), list.end(), toolbar) == list.end())
            continue;
        // A toolbar answers only for the form that hosts it, and only while both the toolbar is
        // showing and the form is enabled. The first one to take the key ends the search.
        if (toolbar->Showing() && toolbar->GetProcessShortCuts() && toolbar->HostForm() == form &&
            form->GetEnabled() && toolbar->IsShortCut(key))
            return true;
    }
    return false;
}

bool ShortCutHook(TMessage& message)
{
    if (message.Msg != CM_APPKEYDOWN)
        return false;
    // The application's key notice is rewritten as an ordinary WM_KEYDOWN with the same
    // parameters, the form in which the toolbars and their handlers receive it.
    const TMessage key{WM_KEYDOWN, message.WParam, message.LParam, 0};
    TForm* active = Screen()->GetActiveForm();
    if (active && ToolbarsTakeShortCut(active, key))
        return true;
    TForm* main = Application() ? Application()->GetMainForm() : nullptr;
    // The main form gets its turn after the active one, so a main menu still works from a
    // secondary window. The comparison keeps a main form that is also active from being asked
    // twice.
    return main && main != active && ToolbarsTakeShortCut(main, key);
}

} // namespace

// ---------------------------------------------------------------------------
// Toolbar

VELMIRA_CLASS_INFO(TppWKCustomToolbar, table)
{
    using T = TppWKCustomToolbar;
    table.Property("ChevronHint", &T::GetChevronHint, &T::SetChevronHint).Stored(&T::IsChevronHintStored);
    table.Property("ChevronPriorityForNewItems", &T::GetChevronPriorityForNewItems,
                   &T::SetChevronPriorityForNewItems)
        .Default(wkcpHighest);
    table.Property("Images", &T::GetImages, &T::SetImages);
    table.Property("Items", &T::GetItems);
    table.Property("View", &T::GetView);
    table.Property("LinkSubitems", &T::GetLinkSubitems, &T::SetLinkSubitems);
    table.Property("Options", &T::GetOptions, &T::SetOptions).Default(TppWKItemOptions{});
    table.Property("ProcessShortCuts", &T::GetProcessShortCuts, &T::SetProcessShortCuts).Default(false);
    table.Property("UpdateActions", &T::GetUpdateActions, &T::SetUpdateActions).Default(true);
    table.Property("OnShortCut", &T::OnShortCut, &T::OnShortCut);
    table.Property("ChevronMoveItems", &TppWKCustomToolbar::GetChevronMoveItems,
                   &TppWKCustomToolbar::SetChevronMoveItems)
        .Default(true);
    table.Property("FloatingWidth", &TppWKCustomToolbar::GetFloatingWidth, &TppWKCustomToolbar::SetFloatingWidth)
        .Default(0);
    table.Property("MenuBar", &TppWKCustomToolbar::GetMenuBar, &TppWKCustomToolbar::SetMenuBar).Default(false);
    table.Property("ShrinkMode", &TppWKCustomToolbar::GetShrinkMode, &TppWKCustomToolbar::SetShrinkMode)
        .Default(wksmChevron);
    table.Property("SystemFont", &TppWKCustomToolbar::GetSystemFont, &TppWKCustomToolbar::SetSystemFont)
        .Default(true);
}

TppWKCustomToolbar::TppWKCustomToolbar(TComponent* owner) : TppWKCustomDockableWindow(owner)
{
    SetDockableWindowStyles({});
    // The root item has to exist first, since the chevron links to it for its subitems and the
    // view is built on it. Through that link the chevron draws on the toolbar's own items and
    // keeps no list of its own.
    FItem = new TppWKRootItem(this);
    FItem->SetParentComponentValue(this);
    FChevronItem = new TppWKChevronItem(this, this);
    FChevronItem->SetLinkSubitems(FItem);
    // The last argument switches the priority list on outside design mode only;
    // SetChevronMoveItems keeps to the same rule.
    FView = new TppWKToolbarView(this, FItem, !GetComponentState().Contains(csDesigning));
    FView->SetBackgroundColor(clBtnFace);
    FView->RecreateAllViewers();
    SetBounds(GetLeft(), GetTop(), 23, 22);
    // SetUpdateActions returns at once when the value is unchanged, so the flag is cleared first
    // to make the next call register the idle handler.
    FUpdateActions = false;
    SetUpdateActions(true);
}

void TppWKCustomToolbar::ComputeViewMargins(TppWKViewOrientation orientation, TRect& margins)
{
    // The qualified call goes past TppWKToolbarView's override. A plain ComputeMargins call would
    // lead back to this method and recurse without end.
    FView->TppWKView::ComputeMargins(orientation, margins);
}

void TppWKCustomToolbar::ReplaceChevronItem(TppWKChevronItem* item)
{
    // Takes ownership of a non-null item. The texts are copied while FChevronItem still points to
    // the outgoing chevron.
    item->SetHint(FChevronItem->GetHint());
    item->SetCaption(FChevronItem->GetCaption());
    item->SetLinkSubitems(FItem);
    // The outgoing chevron lives until this function returns, after the viewers have been
    // recreated, so no viewer is left pointing to a freed item.
    std::unique_ptr<TppWKChevronItem> old(std::exchange(FChevronItem, item));
    FView->RecreateAllViewers();
}

TppWKCustomToolbar::~TppWKCustomToolbar()
{
    Destroying();
    // Either flag alone keeps the toolbar registered, so both are cleared before the hook is
    // updated. Otherwise the shared list would go on holding a pointer to a destroyed toolbar.
    FProcessShortCuts = FMenuBar = false;
    UpdateShortCutHook();
    // The idle handler reads FView, so it has to be removed before the view is deleted.
    SetUpdateActions(false);
    // Teardown runs against the order of construction: the view, whose viewers refer to items,
    // then the chevron, which links to the root item, and the root item last. FView is cleared
    // before the deletion, so code reached from the view's destructor through the toolbar finds
    // null.
    TppWKToolbarView* view = FView;
    FView = nullptr;
    delete view;
    delete FChevronItem;
    FChevronItem = nullptr;
    delete FItem;
    FItem = nullptr;
}

void TppWKCustomToolbar::SetUpdateActions(bool value)
{
    if (value == FUpdateActions)
        return;
    FUpdateActions = value;
    TApplication* app = Application();
    // Without an application object only the flag changes, and no handler is added or removed.
    if (!app)
        return;
    if (!value) {
        app->RemoveIdleHandler(this);
        return;
    }
    // The toolbar's address is the key under which the handler is added and later removed. On
    // idle, each viewer's item gets the chance to update itself from its action, except on a form
    // being designed.
    app->AddIdleHandler(this, [this] {
        if (GetComponentState().Contains(csDesigning))
            return;
        for (int32_t i = 0; i < FView->GetViewerCount(); ++i)
            FView->GetViewer(i)->GetItem()->InitiateAction();
    });
}

void TppWKCustomToolbar::SetProcessShortCuts(bool value)
{
    FProcessShortCuts = value;
    UpdateShortCutHook();
}

void TppWKCustomToolbar::UpdateShortCutHook()
{
    // Design mode and a missing application both count as not wanted, whatever the two flags say.
    const bool wanted =
        (FProcessShortCuts || FMenuBar) && !GetComponentState().Contains(csDesigning) && Application();
    // FMainWindowHookInstalled records whether this toolbar is in the shared list, so repeated
    // calls neither add it twice nor remove it twice.
    if (wanted == FMainWindowHookInstalled)
        return;
    FMainWindowHookInstalled = wanted;
    auto& list = ShortCutToolbars();
    if (wanted) {
        // The first toolbar to enter installs the one hook and the last to leave removes it. The
        // address of the static list serves as the hook's key, so both calls must pass the same
        // one.
        if (list.empty())
            Application()->HookMainWindow(&list, ShortCutHook);
        list.push_back(this);
        return;
    }
    std::erase(list, this);
    if (list.empty() && Application())
        Application()->UnhookMainWindow(&list);
}

void TppWKCustomToolbar::WrapControl(TControl* control)
{
    // Nothing is wrapped while the toolbar loads, because the wrappers may still be on their way
    // from the stream; Loaded catches up afterwards. A control that is being destroyed gets no
    // wrapper either.
    if (!FItem || GetComponentState().Contains(csLoading) || GetComponentState().Contains(csUpdating) ||
        control->GetComponentState().Contains(csDestroying))
        return;
    // A control has at most one wrapper, so a second notice or the pass in Loaded leaves an
    // existing one as it is.
    for (int32_t i = 0; i < FItem->GetCount(); ++i)
        if (auto* wrapper = dynamic_cast<TppWKControlItem*>(FItem->GetItem(i)); wrapper && wrapper->GetControl() == control)
            return;
    TComponent* owner = GetOwner() ? GetOwner() : this;
    auto* wrapper = new TppWKControlItem(owner, control);
    if (GetComponentState().Contains(csDesigning)) {
        // Takes the first free number: with WKControlItem1 and WKControlItem2 present under the
        // owner, the new wrapper becomes WKControlItem3.
        int n = 1;
        while (owner->FindComponent(QStringLiteral("WKControlItem%1").arg(n)))
            ++n;
        wrapper->SetName(QStringLiteral("WKControlItem%1").arg(n));
    }
    FItem->Add(wrapper);
}

void TppWKCustomToolbar::UnwrapControl(TControl* control)
{
    if (!FItem)
        return;
    // Counting down keeps the remaining indexes right when deleting a wrapper takes it out of the
    // root item.
    for (int32_t i = FItem->GetCount() - 1; i >= 0; --i)
        if (auto* wrapper = dynamic_cast<TppWKControlItem*>(FItem->GetItem(i)); wrapper && wrapper->GetControl() == control) {
            // The control is leaving the toolbar and may live on elsewhere, or is already being
            // destroyed, so deleting its wrapper must not free it.
            wrapper->SetDontFreeControl(true);
            delete wrapper;
        }
}

void TppWKCustomToolbar::GetChildren(const TGetChildProc& proc, TComponent* root)
{
    // Items are reported before controls, and a child control is reported only when root owns it.
    FItem->GetChildren(proc, root);
    for (int32_t i = 0; i < GetControlCount(); ++i)
        if (GetControl(i)->GetOwner() == root)
            proc(GetControl(i));
}

void TppWKCustomToolbar::SetChildOrder(TComponent* child, int32_t order)
{
    FItem->SetChildOrder(child, order);
}

void TppWKCustomToolbar::Loaded()
{
    // The inherited call comes first because it ends the loading state, in which WrapControl does
    // nothing.
    TppWKCustomDockableWindow::Loaded();
    for (int32_t i = 0; i < GetControlCount(); ++i)
        WrapControl(GetControl(i));
}

void TppWKCustomToolbar::SetChevronHint(const QString& value)
{
    FChevronItem->SetHint(value);
    // The caption follows the short half of the hint: "More|Show the hidden buttons" gives the
    // caption "More".
    FChevronItem->SetCaption(DoubleAmpersands(GetShortHint(value)));
}

void TppWKCustomToolbar::SetChevronMoveItems(bool value)
{
    FChevronMoveItems = value;
    // In design mode only the flag is kept, and the view stays without a priority list as the
    // constructor made it.
    if (!GetComponentState().Contains(csDesigning))
        FView->SetUsePriorityList(value);
}

void TppWKCustomToolbar::SetChevronPriorityForNewItems(TppWKChevronPriorityForNewItems value)
{
    FChevronPriorityForNewItems = value;
    FView->SetNewViewersGetHighestPriority(value == wkcpHighest);
}

void TppWKCustomToolbar::ReadPositionData(const TppWKReadPositionData& data)
{
    // The key name must match the one in WritePositionData. A position saved without it yields 0,
    // which leaves the floating toolbar unwrapped.
    SetFloatingWidth(data.ReadIntProc(GetName(), QStringLiteral("FloatRightX"), 0, data.ExtraData));
}

void TppWKCustomToolbar::WritePositionData(const TppWKWritePositionData& data)
{
    data.WriteIntProc(GetName(), QStringLiteral("FloatRightX"), FFloatingWidth, data.ExtraData);
}

void TppWKCustomToolbar::SetFloatingWidth(int32_t value)
{
    if (value == FFloatingWidth)
        return;
    // Negative widths become 0, meaning no wrapping. Only a floating toolbar is laid out again, as
    // WrapLimitFor reads this width just for the floating case.
    FFloatingWidth = std::max(0, value);
    if (GetFloating()) {
        ApplyViewSettings();
        ArrangeContent();
    }
}

void TppWKCustomToolbar::SetShrinkMode(TppWKShrinkMode value)
{
    if (value == FShrinkMode)
        return;
    FShrinkMode = value;
    // A docked toolbar's new length can move its neighbours, so the whole dock is arranged. A
    // floating one needs nothing, since neither of its limits depends on the shrink mode.
    if (GetDocked() && GetCurrentDock())
        GetCurrentDock()->ArrangeToolbars();
    else if (!GetFloating())
        ArrangeContent();
}

void TppWKCustomToolbar::SetSystemFont(bool value)
{
    if (value == FSystemFont)
        return;
    FSystemFont = value;
    // Item positions were measured with the previous font, so they are dropped before the content
    // is arranged again.
    FView->InvalidatePositions();
    ArrangeContent();
}

void TppWKCustomToolbar::SetMenuBar(bool value)
{
    if (value == FMenuBar)
        return;
    FMenuBar = value;
    if (value)
        FControlStyle.Include(csMenuEvents);
    else
        FControlStyle.Exclude(csMenuEvents);
    TppWKViewStyle style = FView->GetStyle();
    if (value)
        style += TppWKViewStyle{vsMenuBar, vsUseHiddenAccels};
    else
        style -= TppWKViewStyle{vsMenuBar, vsUseHiddenAccels};
    FView->SetStyle(style);
    FView->SetAccelsVisibility(false);
    // While loading, the dependent properties keep the values that come from the stream. Otherwise
    // a menu bar takes the full row, wraps, loses its close button and takes shortcuts, and
    // switching it off reverses all four.
    if (!GetComponentState().Contains(csLoading)) {
        SetFullSize(value);
        SetShrinkMode(value ? wksmWrap : wksmChevron);
        SetCloseButton(!value);
        // The field is set directly because the single UpdateShortCutHook call below accounts for
        // this flag and FMenuBar together.
        FProcessShortCuts = value;
    }
    UpdateShortCutHook();
}

int32_t TppWKCustomToolbar::WrapLimitFor(TppWKDock* dock)
{
    // A null dock stands for floating, and a result of 0 means no wrap limit. For a horizontal
    // dock 600 wide and a frame of 12, a wrapping toolbar may run to 588.
    if (!dock)
        return FFloatingWidth;
    if (FShrinkMode != wksmWrap)
        return 0;
    // The point starts at zero, so adding the non-client area to it leaves the size of the frame
    // alone.
    TPoint frame;
    AddDockedNCAreaToSize(frame, dock->IsVertical());
    return dock->IsVertical() ? dock->GetClientHeight() - frame.Y : dock->GetClientWidth() - frame.X;
}

int32_t TppWKCustomToolbar::ChevronLimitFor(TppWKDock* dock, TppWKViewOrientation orientation)
{
    // The current size says something only about the dock the toolbar sits in now, so a trial for
    // another dock gets 0, no chevron limit. In its own dock, a size of 200 with a frame of 14
    // gives 186.
    if (FShrinkMode != wksmChevron || !dock || GetCurrentDock() != dock || !GetDocked())
        return 0;
    const int32_t frame = orientation == wkvoVertical ? NonClientHeight() : NonClientWidth();
    return std::max(0, GetCurrentSize() - frame);
}

namespace {

TppWKViewOrientation OrientationFor(int dockType)
{
    return dockType == 1 ? wkvoFloating : dockType == 3 ? wkvoVertical : wkvoHorizontal;
}

} // namespace

void TppWKCustomToolbar::ApplyViewSettings()
{
    // Fills in the view's orientation and limits from where the toolbar is now; it has to run
    // before a layout that should reflect that place.
    const TppWKViewOrientation orientation = OrientationFor(DockTypeFor(GetCurrentDock(), GetFloating()));
    FView->SetOrientation(orientation);
    FView->SetChevronSize(ppWKChevronSize);
    if (GetDocked() || GetFloating()) {
        FView->SetChevronOffset(ChevronLimitFor(GetCurrentDock(), orientation));
        FView->SetWrapOffset(WrapLimitFor(GetFloating() ? nullptr : GetCurrentDock()));
        TPoint minSize;
        if (GetDocked() && GetCurrentDock()) {
            // The row's minimum thickness is a width in a vertical dock and a height in a
            // horizontal one, so a thin toolbar still fills its row. A full-size toolbar also
            // stretches along the dock to its wrap limit.
            const int32_t across = GetCurrentDock()->GetMinRowSize(GetEffectiveDockRow(), this);
            (GetCurrentDock()->IsVertical() ? minSize.X : minSize.Y) = across;
            if (GetFullSize())
                (GetCurrentDock()->IsVertical() ? minSize.Y : minSize.X) = FView->GetWrapOffset();
        }
        FView->FMinTotalSize = minSize;
        return;
    }
    FView->SetChevronOffset(0);
    FView->SetWrapOffset(0);
    FView->FMinTotalSize = {};
    const TAnchors& anchors = GetAnchors();
    // Off the docks and not floating, the toolbar's width limits its content only if the content
    // does not set that width: auto-resize is off, or both left and right are anchored. A width of
    // 300 with a frame of 4 then gives a limit of 296, used for the chevron or for wrapping
    // according to the shrink mode.
    if (!(GetAutoResize() && !(anchors.Contains(akLeft) && anchors.Contains(akRight)))) {
        const int32_t length = GetWidth() - NonClientWidth();
        if (FShrinkMode == wksmChevron)
            FView->SetChevronOffset(length);
        else if (FShrinkMode == wksmWrap)
            FView->SetWrapOffset(length);
    }
}

TPoint TppWKCustomToolbar::CalcArrangedSize(bool moveItems, int /*previousDockType*/, TppWKDock* dockingTo,
                                            bool floating)
{
    // With moveItems the items really take their new places. Without it the layout is only
    // computed for the proposed dock, and the view's settings are left unchanged.
    if (moveItems) {
        ApplyViewSettings();
        TPoint size;
        // While the counter is raised, BaseSizeChanged records the new size but leaves the window
        // and the dock alone; the caller acts on the returned size.
        ++FUpdatingBounds;
        FView->UpdatePositions(size);
        --FUpdatingBounds;
        return size;
    }
    const TppWKViewOrientation orientation = OrientationFor(DockTypeFor(dockingTo, floating));
    const auto result =
        FView->ComputeLayout(false, orientation, WrapLimitFor(floating ? nullptr : dockingTo),
                             floating ? 0 : ChevronLimitFor(dockingTo, orientation), ppWKChevronSize, {});
    FLastWrappedLines = result.WrappedLines;
    return result.TotalSize;
}

TPoint TppWKCustomToolbar::BaseClientSize()
{
    // Validating may run a layout, which refreshes FBaseSize through BaseSizeChanged, so it must
    // come before the read.
    FView->ValidatePositions();
    return FBaseSize;
}

int32_t TppWKCustomToolbar::MinShrunkSize()
{
    const bool vertical = GetCurrentDock() && GetCurrentDock()->IsVertical();
    // A shrunken toolbar must still hold its highest-priority item, the chevron and the frame. An
    // item 24 long with a frame of 10 needs 34 plus the chevron size; without such an item the
    // first part is 0.
    TppWKItemViewer* highest = FView->HighestPriorityViewer();
    const int32_t along = highest ? (vertical ? highest->GetBoundsRect().Height() : highest->GetBoundsRect().Width())
                                  : 0;
    return along + (vertical ? NonClientHeight() : NonClientWidth()) + ppWKChevronSize;
}

bool TppWKCustomToolbar::PointOverChild(const TPoint& point)
{
    if (TppWKCustomDockableWindow::PointOverChild(point))
        return true;
    if (GetComponentState().Contains(csDesigning))
        return false;
    const TPoint screen = ClientToScreen(point);
    // This test also moves the view's selection to the point, and the mouse-press code in Dispatch
    // relies on finding that selection afterwards.
    FView->UpdateSelection(&screen, true);
    TppWKItemViewer* selected = FView->GetSelected();
    return selected && !selected->GetItem()->GetItemStyle().Contains(wkisClicksTransparent);
}

void TppWKCustomToolbar::BaseSizeChanged(const TPoint& size)
{
    // The size is recorded before the early exits, as BaseClientSize needs it even when no bounds
    // may change.
    FBaseSize = FView->GetBaseSize();
    if (!(GetAutoResize() || GetDocked() || GetFloating()) || FUpdatingBounds > 0)
        return;
    // The dock decides the bounds of its toolbars, so it is asked to arrange them and the window
    // is not resized here.
    if (GetDocked() && GetCurrentDock()) {
        GetCurrentDock()->ArrangeToolbars();
        return;
    }
    int32_t w = size.X + NonClientWidth(), h = size.Y + NonClientHeight();
    const TAnchors& anchors = GetAnchors();
    // Anchoring to both opposite sides fixes that dimension from the form, so the content may not
    // change it.
    if (!GetFloating() && anchors.Contains(akLeft) && anchors.Contains(akRight))
        w = GetWidth();
    if (!GetFloating() && anchors.Contains(akTop) && anchors.Contains(akBottom))
        h = GetHeight();
    // Resizing can start another layout that ends up here again; the raised counter stops that
    // round before it sets bounds.
    ++FUpdatingBounds;
    SetBounds(GetLeft(), GetTop(), w, h);
    --FUpdatingBounds;
    if (GetFloating() && GetFloatParent())
        GetFloatParent()->FitContent({w, h});
}

// Returns whether the view's loop was entered. A null key selects the first selectable item
// without executing it. Another key looks for an item with that accelerator: a sole match is
// executed at once, while with several matches a menu bar selects the first and waits, and other
// toolbars do not enter the loop.
bool TppWKCustomToolbar::KeyboardOpen(QChar key, bool requirePrimaryAccel)
{
    FView->SetAccelsVisibility(true);
    bool entered = false;
    bool found = false;
    if (key.isNull()) {
        if (TppWKItemViewer* first = FView->FirstSelectable()) {
            found = true;
            FView->Select(first, false);
            FView->EnterToolbarLoop({});
            entered = true;
        }
    } else {
        bool only = false;
        TppWKItemViewer* viewer = FView->NextSelectableWithAccel(nullptr, key, requirePrimaryAccel, only);
        if (viewer && viewer->GetItem()->GetEnabled()) {
            found = true;
            if (only) {
                FView->Select(viewer, false);
                FView->EnterToolbarLoop({wketExecuteSelected});
                entered = true;
            } else if (FMenuBar) {
                FView->Select(viewer, false);
                FView->EnterToolbarLoop({});
                entered = true;
            }
        }
    }
    if (found)
        FView->SetAccelsVisibility(false);
    return entered;
}

bool TppWKCustomToolbar::IsShortCut(const TMessage& message)
{
    if (OnShortCut) {
        // The handler works on a copy, so changes it makes to the message do not reach the search
        // through the items.
        TMessage copy = message;
        bool handled = false;
        OnShortCut(copy, handled);
        if (handled)
            return true;
    }
    return FItem->IsShortCut(message);
}

void TppWKCustomToolbar::SizingStarted(TppWKSizeHandle handle)
{
    FSizeData = std::make_unique<TSizeData>();
    auto& data = *FSizeData;
    data.Handle = handle;
    if (TppWKFloatingWindowParent* parent = GetFloatParent()) {
        data.Initial = parent->GetBoundsRect();
        data.ClientOffset = GetFloatingBorderSize().X;
    }
    // The trial layouts below overwrite FFloatingWidth, so the real value is kept here and put
    // back when they are done.
    const int32_t saved = FFloatingWidth;
    TRect margins;
    FView->ComputeMargins(wkvoFloating, margins);
    data.Sizes = CollectFloatingSizes(
        [&](int32_t width) {
            FFloatingWidth = width;
            const auto result = FView->ComputeLayout(false, wkvoFloating, width, 0, ppWKChevronSize, {});
            TPoint size = result.TotalSize;
            AddFloatingNCAreaToSize(size);
            TPoint frame;
            AddFloatingNCAreaToSize(frame);
            // Width is reported without the frame because the collector compares it with the
            // content width it asked for; height already includes the frame. The frame's width is
            // added to all entries afterwards, which makes them window sizes.
            return TppWKFloatingSize{size.X - frame.X, size.Y, result.WrappedLines, result.FlowLength};
        },
        margins.Left + margins.Right);
    FFloatingWidth = saved;
    TPoint frame;
    AddFloatingNCAreaToSize(frame);
    for (auto& size : data.Sizes)
        size.Width += frame.X;
    const bool byHeight = handle == twshTop || handle == twshBottom;
    std::sort(data.Sizes.begin(), data.Sizes.end(), [&](const auto& a, const auto& b) {
        return byHeight ? a.Height > b.Height : a.Width > b.Width;
    });
    data.SnapDistance = 12;
    for (size_t i = 0; i < data.Sizes.size(); ++i) {
        const int32_t extent = byHeight ? data.Sizes[i].Height : data.Sizes[i].Width;
        if (extent != (byHeight ? data.Initial.Height() : data.Initial.Width()))
            continue;
        // For the first entry, i - 1 wraps round to a huge unsigned value, which the range check
        // rejects like an index past the end.
        for (size_t n : {i - 1, i + 1})
            if (n < data.Sizes.size())
                data.SnapDistance = std::min(
                    data.SnapDistance,
                    std::abs((byHeight ? data.Sizes[n].Height : data.Sizes[n].Width) - extent) - 1);
    }
    // The snap zone stops one pixel short of the nearest neighbour: with sizes 100, 92 and 60 and
    // an initial 92, it shrinks from 12 to 7. Neighbours of equal extent would give -1, which
    // becomes 0 here.
    data.SnapDistance = std::max(0, data.SnapDistance);
    // Starting from the current width means that accepting without any tracking changes nothing.
    data.NewFloatingWidth = FFloatingWidth;
}

void TppWKCustomToolbar::SizingTracked(TRect& newRect, const TRect& initialRect)
{
    if (!FSizeData || FSizeData->Sizes.empty())
        return;
    auto& data = *FSizeData;
    const bool byHeight = data.Handle == twshTop || data.Handle == twshBottom;
    const bool leadingEdge = data.Handle == twshLeft || data.Handle == twshTop || data.Handle == twshTopLeft ||
                             data.Handle == twshBottomLeft || data.Handle == twshTopRight;
    const int32_t initialExtent = byHeight ? initialRect.Height() : initialRect.Width();
    const int32_t candidate = byHeight ? newRect.Height() : newRect.Width();
    const bool growing = candidate > initialExtent;
    int32_t extent = candidate;
    // Close to the starting size the drag holds to that size, but only until it first leaves it or
    // when the direction has just reversed. LastShrank holds the previous direction, so equality
    // with growing means a reversal. With an initial 200 and a snap distance of 7, a candidate of
    // 205 counts as 200.
    if ((!data.Moved || growing == data.LastShrank) && std::abs(candidate - initialExtent) <= data.SnapDistance)
        extent = initialExtent;
    if (extent != initialExtent)
        data.Moved = true;
    data.LastShrank = !growing;
    auto extentOf = [&](const TppWKFloatingSize& s) { return byHeight ? s.Height : s.Width; };
    // Sizes are sorted from the largest extent down.
    const TppWKFloatingSize* picked = nullptr;
    // Picks a size the layout can really take, in the direction of the drag. With widths 300, 200
    // and 120 and an initial 200, dragging to 240 gives 300, the smallest that is large enough,
    // and dragging to 150 gives 120, the largest that fits. Beyond either end, the last size on
    // that side is used.
    if (growing) {
        for (auto it = data.Sizes.rbegin(); it != data.Sizes.rend(); ++it)
            if (extentOf(*it) >= extent) {
                picked = &*it;
                break;
            }
        if (!picked)
            picked = &data.Sizes.front();
    } else {
        for (const auto& s : data.Sizes)
            if (extentOf(s) <= extent) {
                picked = &s;
                break;
            }
        if (!picked)
            picked = &data.Sizes.back();
    }
    if (leadingEdge && !byHeight)
        newRect.Left = newRect.Right - picked->Width;
    else
        newRect.Right = newRect.Left + picked->Width;
    if (leadingEdge && byHeight)
        newRect.Top = newRect.Bottom - picked->Height;
    else
        newRect.Bottom = newRect.Top + picked->Height;
    // The unwrapped layout is the widest and lowest one, so it stands first when sorted by width
    // and last when sorted by height. It is stored as 0; other sizes lose the border on both
    // sides, so 220 with an offset of 4 is stored as 212.
    const bool unwrapped = picked == (byHeight ? &data.Sizes.back() : &data.Sizes.front());
    data.NewFloatingWidth = unwrapped ? 0 : picked->Width - 2 * data.ClientOffset;
}

void TppWKCustomToolbar::SizingAccepted()
{
    // The result is read from FSizeData, so this has to be called before SizingEnded releases it.
    if (FSizeData)
        SetFloatingWidth(FSizeData->NewFloatingWidth);
}

void TppWKCustomToolbar::SizingEnded()
{
    FSizeData.reset();
}

void TppWKCustomToolbar::Paint()
{
    TCanvas& canvas = *GetCanvas();
    TppWKDock* dock = GetCurrentDock();
    if (dock && dock->ShowsBackgroundOnToolbars()) {
        // The background is placed by the toolbar's screen position, so that it lines up with what
        // the dock paints around it.
        dock->PaintBackground(canvas, dock->BackgroundRect(ClientToScreen({0, 0})));
    } else {
        canvas.GetBrush()->SetStyle(bsSolid);
        canvas.GetBrush()->SetColor(GetColor());
        canvas.FillRect(GetClientRect());
    }
    // Off the docks, a toolbar on a form being designed shows its extent.
    if (!dock && GetComponentState().Contains(csDesigning)) {
        DrawDesignOutline(canvas, GetClientRect());
    }
    FView->DrawSubitems(canvas);
}

void TppWKCustomToolbar::Dispatch(TMessage& message)
{
    // Cases that return have dealt with the message completely; those that break let the base
    // class handle it as well.
    switch (message.Msg) {
    case WM_GETOBJECT:
        AnswerAccObjectRequest(FView, message);
        return;
    case WM_LBUTTONDOWN:
    // The second press of a quick pair is a press on an item too.
    case WM_LBUTTONDBLCLK: {
        const TPoint p = LParamToPoint(message.LParam);
        if (!GetComponentState().Contains(csDesigning) && PointOverChild(p)) {
            TppWKItemViewer* selected = FView->GetSelected();
            if (selected && !selected->GetItem()->GetItemStyle().Contains(wkisClicksTransparent)) {
                // The modal loop can cause mouse-leave messages that would clear the selection it
                // works on. The flag holds them off and is reset on an exception too, or later
                // leaves would be ignored.
                FIgnoreMouseLeave = true;
                try {
                    FView->EnterToolbarLoop({wketMouseDown});
                } catch (...) {
                    FIgnoreMouseLeave = false;
                    throw;
                }
                FIgnoreMouseLeave = false;
            }
            return;
        }
        break;
    }
    case WM_MOUSEMOVE:
        // During a modal loop the view follows the pointer itself, so ordinary moves must not
        // change the selection.
        if (!FView->GetState().Contains(vsModal)) {
            // Moving onto the frame leaves the items without leaving the window.
            StartMouseTracking(this, TME_LEAVE);
            const TPoint screen = ClientToScreen(LParamToPoint(message.LParam));
            FView->UpdateSelection(&screen, true);
            TppWKItemViewer* selected = FView->GetSelected();
            const bool longInMenuOnly =
                selected && selected->GetItem()->GetEffectiveOptions().Contains(wkoLongHintInMenuOnly);
            // The toolbar's own hint follows the item under the pointer, and is emptied when there
            // is none or when its long hint is meant for menus only.
            SetHint(selected && !longInMenuOnly ? selected->GetItem()->GetHint() : QString());
            if (selected) {
                const TPoint p = selected->ScreenToClient(screen);
                selected->PointerMove(p.X, p.Y);
            }
        }
        break;
    case CM_HINTSHOW: {
        auto& info = *ParamToPointer<THintInfo>(message.LParam);
        TppWKItemViewer* viewer = FView->ViewerFromPoint(info.CursorPos);
        if (!viewer) {
            // A nonzero result suppresses the hint, so the gaps between items show none.
            message.Result = 1;
            return;
        }
        info.CursorRect = viewer->GetBoundsRect();
        info.HintStr = viewer->GetHintText();
        message.Result = 0;
        return;
    }
    case WM_SETCURSOR:
        if (TppWKItemViewer* viewer = FView->ViewerFromPoint(ScreenToClient(GetCursorPos()))) {
            TCursor cursor = crDefault;
            viewer->CursorAt(viewer->ScreenToClient(GetCursorPos()), cursor);
            if (cursor != crDefault) {
                SetWindowCursor(cursor);
                // A result of 1 tells Windows that the cursor is already set; with the default
                // cursor the message goes on to the base class.
                message.Result = 1;
                return;
            }
        }
        break;
    case CM_SHOWHINTCHANGED:
        FView->SetStyle(GetShowHint() ? FView->GetStyle() + TppWKViewStyle{vsAlwaysShowHints}
                                      : FView->GetStyle() - TppWKViewStyle{vsAlwaysShowHints});
        break;
    case CM_COLORCHANGED:
        FView->SetBackgroundColor(GetColor());
        break;
    case CM_MOUSELEAVE:
    case WM_MOUSELEAVE:
        if (!FIgnoreMouseLeave && !FView->GetState().Contains(vsModal))
            FView->Select(nullptr, false);
        break;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command internally, so they are masked off before
        // the comparison.
        if ((message.WParam & 0xFFF0) == SC_KEYMENU) {
            const QChar key(static_cast<char16_t>(message.LParam));
            message.Result = 0;
            // Alt with space is left alone because it opens the window's system menu. A null key,
            // from Alt pressed by itself, reaches KeyboardOpen and selects the first item.
            if (FMenuBar && GetEnabled() && Showing() && key != u' ' && !GetCaptureControl()) {
                if (!KeyboardOpen(key, false) && key != u'-')
                    MessageBeep(0);
                // A hyphen is tried as an accelerator too, but it causes no beep and is reported
                // as not handled.
                message.Result = key != u'-' ? 1 : 0;
            }
            return;
        }
        break;
    case CM_DIALOGKEY:
        // The platform's controls offer their form only Tab, the arrows,
        // Enter and Escape as dialog keys, so Alt reaches a menu bar here
        // only from code that sends it.
        if (FMenuBar && message.WParam == VK_MENU)
            FView->SetAccelsVisibility(true);
        break;
    case CM_CONTROLLISTCHANGE:
        if (auto* control = ParamToPointer<TControl>(message.WParam)) {
            // A nonzero LParam means that the control was added to the toolbar, and zero that it
            // was removed.
            if (message.LParam != 0)
                WrapControl(control);
            else
                UnwrapControl(control);
        }
        break;
    case CM_DIALOGCHAR:
        // A zero character is refused because KeyboardOpen would take it as a request for the
        // first item. Menu bars are left out here, as their accelerators come in through
        // WM_SYSCOMMAND.
        if (!FMenuBar && GetEnabled() && Showing() && message.WParam != 0 &&
            KeyboardOpen(QChar(static_cast<char16_t>(message.WParam)), true)) {
            message.Result = 1;
            return;
        }
        break;
    default:
        break;
    }
    TppWKCustomDockableWindow::Dispatch(message);
}
