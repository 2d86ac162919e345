/*
 * Implements a tab strip: a collection of tabs, a replaceable painter that measures and draws
 * them, and the bar that lays them out, scrolls, selects, closes and reorders them. A change to a
 * tab reaches the bar's TabsChanged, which settles the selection, repaints and refits the scroll
 * buttons. LayoutTabs stores a left edge in each tab, which painting and hit testing read through
 * GetDisplayRect, so a layout has to come first. The mouse code remembers tabs by pointer, and
 * TabRemoving clears those pointers before a tab goes. Once FDestroying is set, layout and
 * selection do nothing.
 */
#include "report/preview/ppHnTabBar.h"

#include "platform/graphics/Bitmap.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"

#include <algorithm>
#include <cmath>

namespace {

// The scroll buttons' arrows: black triangles on an 8 x 8 glyph.
std::unique_ptr<TBitmap> ArrowGlyph(bool aLeft)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(8, 8);
    TCanvas* canvas = bitmap->GetCanvas();
    canvas->GetBrush()->SetColor(clBtnFace);
    canvas->FillRect({0, 0, 8, 8});
    canvas->GetBrush()->SetColor(clBlack);
    canvas->GetPen()->SetColor(clBlack);
    if (aLeft)
        canvas->Polygon({{4, 0}, {4, 6}, {1, 3}});
    else
        canvas->Polygon({{2, 0}, {2, 6}, {5, 3}});
    return bitmap;
}

// The right and bottom edges count as outside, so tabs side by side share no pixel and the {-1,
// -1, -1, -1} of a hidden tab contains no point.
bool ContainsPoint(const TRect& aRect, int32_t X, int32_t Y)
{
    return X >= aRect.Left && X < aRect.Right && Y >= aRect.Top && Y < aRect.Bottom;
}

} // namespace

// ---------------------------------------------------------------------------
// TppHnTabBarItem

VELMIRA_CLASS_INFO(TppHnTabBarItem, table)
{
    table.Property("Caption", &TppHnTabBarItem::GetCaption, &TppHnTabBarItem::SetCaption);
    table.Property("ImageIndex", &TppHnTabBarItem::GetImageIndex, &TppHnTabBarItem::SetImageIndex).Default(-1);
    table.Property("Enabled", &TppHnTabBarItem::GetEnabled, &TppHnTabBarItem::SetEnabled).Default(true);
    table.Property("Visible", &TppHnTabBarItem::GetVisible, &TppHnTabBarItem::SetVisible).Default(true);
    table.Property("Tag", &TppHnTabBarItem::GetTag, &TppHnTabBarItem::SetTag).Default(0);
    table.Property("Hint", &TppHnTabBarItem::GetHint, &TppHnTabBarItem::SetHint);
    table.Property("Name", &TppHnTabBarItem::GetName, &TppHnTabBarItem::SetName);
    table.Property("Modified", &TppHnTabBarItem::GetModified, &TppHnTabBarItem::SetModified).Default(false);
    table.Property("ShowHint", &TppHnTabBarItem::GetShowHint, &TppHnTabBarItem::SetShowHint).Default(true);
}

// The bar lays its tabs out as soon as one joins: the tab joins only once
// it is whole, and leaves while it still is.
TppHnTabBarItem::TppHnTabBarItem(TCollection* aCollection) : TCollectionItem(nullptr)
{
    SetCollection(aCollection);
}

TppHnTabBarItem::~TppHnTabBarItem()
{
    // The menu goes first because SetPopupMenu reaches the bar through the collection, which the
    // last step gives up. TabRemoving then runs while the tab still has its index, from which the
    // bar looks for a neighbour to select.
    SetPopupMenu(nullptr);
    if (TppHnCustomTabBar* bar = GetTabBar())
        bar->TabRemoving(this);
    SetCollection(nullptr);
}

// Null for a tab in no collection or in a collection of another class, so callers test the result
// before they use it.
TppHnCustomTabBar* TppHnTabBarItem::GetTabBar() const
{
    auto* items = dynamic_cast<TppHnTabBarItems*>(GetCollection());
    return items ? items->GetTabBar() : nullptr;
}

TCustomImageList* TppHnTabBarItem::GetImages() const
{
    TppHnCustomTabBar* bar = GetTabBar();
    return bar ? bar->GetImages() : nullptr;
}

void TppHnTabBarItem::Assign(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppHnTabBarItem*>(aSource);
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    // The fields are written directly so that the bar is told once at the end instead of once per
    // setter. The popup menu and the OnGetEnabled and OnGetModified handlers are not copied.
    FImageIndex = source->FImageIndex;
    FEnabled = source->FEnabled;
    FVisible = source->FVisible;
    FTag = source->FTag;
    FData = source->FData;
    FHint = source->FHint;
    FShowHint = source->FShowHint;
    FName = source->FName;
    FCaption = source->FCaption;
    FModified = source->FModified;
    FImages = source->FImages;
    TabChanged();
}

void TppHnTabBarItem::TabChanged()
{
    if (TppHnCustomTabBar* bar = GetTabBar())
        bar->TabsChanged();
}

void TppHnTabBarItem::SetCaption(const QString& aValue)
{
    if (aValue == FCaption)
        return;
    FCaption = aValue;
    TabChanged();
}

void TppHnTabBarItem::SetImageIndex(int32_t aValue)
{
    if (aValue == FImageIndex)
        return;
    FImageIndex = aValue;
    TabChanged();
}

// The stored flag is the starting value, and a handler may overrule it for this one call.
// SetEnabled compares with the stored flag, not with the handler's answer.
bool TppHnTabBarItem::GetEnabled() const
{
    bool enabled = FEnabled;
    if (OnGetEnabled)
        OnGetEnabled(const_cast<TppHnTabBarItem*>(this), enabled);
    return enabled;
}

void TppHnTabBarItem::SetEnabled(bool aValue)
{
    if (aValue == FEnabled)
        return;
    FEnabled = aValue;
    TabChanged();
}

void TppHnTabBarItem::SetVisible(bool aValue)
{
    if (aValue == FVisible)
        return;
    FVisible = aValue;
    TabChanged();
}

// DrawCloseBox asks twice during one drawing, for the cross colour and for its centre, so an
// OnGetModified handler has to give the same answer both times.
bool TppHnTabBarItem::GetModified() const
{
    bool modified = FModified;
    if (OnGetModified)
        OnGetModified(const_cast<TppHnTabBarItem*>(this), modified);
    return modified;
}

void TppHnTabBarItem::SetModified(bool aValue)
{
    if (aValue == FModified)
        return;
    FModified = aValue;
    TabChanged();
}

// The bar registers for the menu's destruction on the tab's behalf, and its Notification then
// clears FPopupMenu. The old menu is let go before the new one is watched. A tab without a bar
// just stores the pointer.
void TppHnTabBarItem::SetPopupMenu(TPopupMenu* aValue)
{
    TppHnCustomTabBar* bar = GetTabBar();
    if (FPopupMenu && bar)
        FPopupMenu->RemoveFreeNotification(bar);
    FPopupMenu = aValue;
    if (FPopupMenu && bar)
        FPopupMenu->FreeNotification(bar);
}

void TppHnTabBarItem::SetIndexValue(int32_t aValue)
{
    SetIndex(aValue);
}

// Scans upward from this tab's index by the stored visible flag. The result is null when no
// visible tab follows or the tab is in no collection.
TppHnTabBarItem* TppHnTabBarItem::GetNextVisible() const
{
    TCollection* tabs = GetCollection();
    for (int32_t i = GetIndex() + 1; tabs && i < tabs->GetCount(); ++i)
        if (auto* tab = static_cast<TppHnTabBarItem*>(tabs->GetItem(i)); tab->FVisible)
            return tab;
    return nullptr;
}

TppHnTabBarItem* TppHnTabBarItem::GetPreviousVisible() const
{
    TCollection* tabs = GetCollection();
    for (int32_t i = GetIndex() - 1; tabs && i >= 0; --i)
        if (auto* tab = static_cast<TppHnTabBarItem*>(tabs->GetItem(i)); tab->FVisible)
            return tab;
    return nullptr;
}

void TppHnTabBarItem::MakeVisible()
{
    if (TppHnCustomTabBar* bar = GetTabBar())
        bar->MakeVisible(this);
}

bool TppHnTabBarItem::GetClosing() const
{
    TppHnCustomTabBar* bar = GetTabBar();
    return bar && bar->GetClosingTab() == this;
}

bool TppHnTabBarItem::GetHot() const
{
    TppHnCustomTabBar* bar = GetTabBar();
    return bar && bar->GetHotTab() == this;
}

bool TppHnTabBarItem::GetSelected() const
{
    TppHnCustomTabBar* bar = GetTabBar();
    return bar && bar->GetSelectedTab() == this;
}

// False is ignored: a tab loses the selection when another one is selected, not through this
// setter.
void TppHnTabBarItem::SetSelected(bool aValue)
{
    if (TppHnCustomTabBar* bar = GetTabBar(); aValue && bar)
        bar->SetSelectedTab(this);
}

// Gives client coordinates. A left edge of -1 marks a tab without a position and makes the bar lay
// its tabs out first. With toBottom a tab hangs from the top edge, otherwise it stands on the
// bottom one: client height 23 and tab height 20 give top 3 and bottom 23. The size is measured
// afresh, so a painter must return the same width here as it did for LayoutTabs, or rectangles
// overlap or leave gaps.
TRect TppHnTabBarItem::GetDisplayRect() const
{
    TppHnCustomTabBar* bar = GetTabBar();
    if (!FVisible || !bar)
        return {-1, -1, -1, -1};
    if (FLeft == -1)
        bar->LayoutTabs();
    const TSize size = bar->GetPainter()->TabSize(*bar->GetCanvas(), const_cast<TppHnTabBarItem*>(this));
    if (bar->GetOrientation() == toBottom)
        return {FLeft, 0, FLeft + size.cx, size.cy};
    const int32_t bottom = bar->GetClientHeight();
    return {FLeft, bottom - size.cy, FLeft + size.cx, bottom};
}

// ---------------------------------------------------------------------------
// TppHnTabBarItems

VELMIRA_CLASS_INFO(TppHnTabBarItems, table) {}

TppHnTabBarItems::TppHnTabBarItems(TppHnCustomTabBar* aTabBar)
    : TOwnedCollection(aTabBar, TppHnTabBarItem::ClassInfo()), FTabBar(aTabBar)
{
}

// Copies the values into the tab already at that index, so the object and pointers to it stay
// valid. Null or the tab itself changes nothing.
void TppHnTabBarItems::SetItems(int32_t aIndex, TppHnTabBarItem* aValue)
{
    TppHnTabBarItem* item = GetItems(aIndex);
    if (aValue && aValue != item)
        item->Assign(aValue);
}

int32_t TppHnTabBarItems::IndexOf(const TppHnTabBarItem* aItem) const
{
    for (int32_t i = 0; i < GetCount(); ++i)
        if (GetItem(i) == aItem)
            return i;
    return -1;
}

// Which item changed does not matter, since one tab's new width moves those after it.
void TppHnTabBarItems::Update(TCollectionItem*)
{
    FTabBar->TabsChanged();
}

// ---------------------------------------------------------------------------
// TppHnTabBarPainter

VELMIRA_CLASS_INFO(TppHnTabBarPainter, table) {}

void TppHnTabBarPainter::PainterChanged()
{
    if (OnChange)
        OnChange(this);
}

// ---------------------------------------------------------------------------
// TppHnModernTabBarPainter

VELMIRA_CLASS_INFO(TppHnModernTabBarPainter, table)
{
    using T = TppHnModernTabBarPainter;
    table.Property("Font", &T::GetFont, &T::SetFont);
    table.Property("DisabledFont", &T::GetDisabledFont, &T::SetDisabledFont);
    table.Property("SelectedFont", &T::GetSelectedFont, &T::SetSelectedFont);
    // The role travels as a type, an integral_constant, because GetRoleColor and SetRoleColor take
    // it as a template argument and a plain lambda parameter would not be a constant expression.
    const auto color = [&table](auto aRole, const char* aName) {
        constexpr T::TColorRole role = decltype(aRole)::value;
        table.Property(aName, &T::GetRoleColor<role>, &T::SetRoleColor<role>)
            .Default(T::DefaultColors[role])
            .TypeName("TColor");
    };
    using R = T::TColorRole;
    color(std::integral_constant<R, T::crColor>{}, "Color");
    color(std::integral_constant<R, T::crTabColor>{}, "TabColor");
    color(std::integral_constant<R, T::crControlDivideColor>{}, "ControlDivideColor");
    color(std::integral_constant<R, T::crBorderColor>{}, "BorderColor");
    color(std::integral_constant<R, T::crModifiedCrossColor>{}, "ModifiedCrossColor");
    color(std::integral_constant<R, T::crCloseRectColor>{}, "CloseRectColor");
    color(std::integral_constant<R, T::crCloseRectColorDisabled>{}, "CloseRectColorDisabled");
    color(std::integral_constant<R, T::crCloseCrossColorDisabled>{}, "CloseCrossColorDisabled");
    color(std::integral_constant<R, T::crCloseCrossColorSelected>{}, "CloseCrossColorSelected");
    color(std::integral_constant<R, T::crCloseCrossColor>{}, "CloseCrossColor");
    color(std::integral_constant<R, T::crCloseColor>{}, "CloseColor");
    color(std::integral_constant<R, T::crCloseColorSelected>{}, "CloseColorSelected");
    color(std::integral_constant<R, T::crDividerColor>{}, "DividerColor");
    color(std::integral_constant<R, T::crMoveDividerColor>{}, "MoveDividerColor");
}

TppHnModernTabBarPainter::TppHnModernTabBarPainter(TComponent* aOwner)
    : TppHnTabBarPainter(aOwner), FFont(std::make_unique<TFont>()), FDisabledFont(std::make_unique<TFont>()),
      FSelectedFont(std::make_unique<TFont>())
{
    FFont->SetColor(clWindowText);
    FDisabledFont->SetColor(clGrayText);
    FSelectedFont->Assign(FFont.get());
    // The handlers are attached after the fonts have been set up, so the setup raises no change;
    // later edits to a font reach the bar through PainterChanged.
    for (TFont* font : {FFont.get(), FDisabledFont.get(), FSelectedFont.get()})
        font->OnChange = [this](TObject*) { PainterChanged(); };
    std::copy(std::begin(DefaultColors), std::end(DefaultColors), std::begin(FColors));
}

TppHnModernTabBarPainter::~TppHnModernTabBarPainter() = default;

void TppHnModernTabBarPainter::SetColorOf(TColorRole aRole, TColor aValue)
{
    if (FColors[aRole] == aValue)
        return;
    FColors[aRole] = aValue;
    PainterChanged();
}

// The width has to match the offsets in DrawTab: the text starts 6 pixels in, or 20 with a close
// box, and about 5 stay free behind it. A 40 pixel caption with a close box and a 16 pixel image
// takes 40 + 11 + 15 + 18 = 84. The normal or disabled font decides, so selecting a tab does not
// change its width. The canvas keeps that font afterwards.
TSize TppHnModernTabBarPainter::TabSize(TCanvas& Canvas, TppHnTabBarItem* Tab)
{
    Canvas.SetFont(Tab->GetEnabled() ? FFont.get() : FDisabledFont.get());
    int32_t width = Canvas.TextWidth(Tab->GetCaption()) + 11;
    TppHnCustomTabBar* bar = Tab->GetTabBar();
    if (bar && bar->GetCloseButton())
        width += 15;
    if (TCustomImageList* images = Tab->GetImages(); images && Tab->GetImageIndex() >= 0)
        width += images->GetWidth() + 2;
    // The added letters give a tab with an empty caption the height of a line of text, with room
    // for a descender.
    return {width, Canvas.TextHeight(Tab->GetCaption() + QStringLiteral("Ag")) + 7};
}

int32_t TppHnModernTabBarPainter::DividerWidth(TCanvas&, TppHnTabBarItem*)
{
    return 1;
}

// The box is 12 x 11 pixels, set 5 in from the tab's left and top. DrawCloseBox and the bar's
// PointInCloseBox both use it, so what is drawn and what can be clicked stay together.
TRect TppHnModernTabBarPainter::CloseRect(TCanvas&, TppHnTabBarItem*, const TRect& TabRect)
{
    return {TabRect.Left + 5, TabRect.Top + 5, TabRect.Left + 17, TabRect.Top + 16};
}

// The frame is drawn from 0, 0 by Rect's width and height, so Rect has to start at the origin, as
// the client rectangle passed by Paint does.
void TppHnModernTabBarPainter::DrawBackground(TCanvas& Canvas, TppHnCustomTabBar* TabBar, const TRect& Rect)
{
    Canvas.GetBrush()->SetColor(FColors[crColor]);
    Canvas.FillRect(Rect);
    Canvas.GetBrush()->SetStyle(bsClear);
    Canvas.GetPen()->SetWidth(1);
    const int32_t W = Rect.Width();
    const int32_t H = Rect.Height();
    const bool bottom = TabBar->GetOrientation() == toBottom;
    // The edge that meets the pages is drawn in the divide colour.
    Canvas.GetPen()->SetColor(FColors[crBorderColor]);
    Canvas.MoveTo(0, H - 1);
    Canvas.LineTo(0, 0);
    Canvas.GetPen()->SetColor(FColors[bottom ? crControlDivideColor : crBorderColor]);
    Canvas.LineTo(W - 1, 0);
    Canvas.GetPen()->SetColor(FColors[crBorderColor]);
    Canvas.LineTo(W - 1, H - 1);
    Canvas.GetPen()->SetColor(FColors[bottom ? crBorderColor : crControlDivideColor]);
    Canvas.LineTo(0, H - 1);
}

void TppHnModernTabBarPainter::DrawCloseBox(TCanvas& Canvas, TppHnTabBarItem* Tab, const TRect& Rect,
                                            bool Selected)
{
    const bool enabled = Tab->GetEnabled();
    const bool closing = Tab->GetClosing();
    Canvas.GetBrush()->SetColor(FColors[Selected ? crCloseColorSelected : crCloseColor]);
    Canvas.GetBrush()->SetStyle(bsSolid);
    TRect box = CloseRect(Canvas, Tab, Rect);
    Canvas.GetPen()->SetColor(FColors[enabled ? crCloseRectColor : crCloseRectColorDisabled]);
    // While the tab is being closed the frame shrinks by one pixel on each side, which shows the
    // box as pressed. The cross keeps its place because it is computed from the full box.
    const TRect frame = closing ? TRect{box.Left + 1, box.Top + 1, box.Right - 1, box.Bottom - 1} : box;
    Canvas.Rectangle(frame);
    // The modified colour wins over the others. Next comes the selected colour, unless the box is
    // pressed, and last the enabled or disabled one.
    TColorRole cross = enabled ? crCloseCrossColor : crCloseCrossColorDisabled;
    if (Tab->GetModified())
        cross = crModifiedCrossColor;
    else if (Selected && !closing)
        cross = crCloseCrossColorSelected;
    Canvas.GetPen()->SetColor(FColors[cross]);
    const int32_t L = box.Left, T = box.Top, R = box.Right, B = box.Bottom;
    // Each diagonal is two strokes that start one pixel apart, which thickens the cross.
    const std::pair<TPoint, TPoint> strokes[] = {{{L + 3, T + 3}, {R - 3, B - 3}},
                                                 {{L + 4, T + 3}, {R - 4, B - 3}},
                                                 {{R - 4, T + 3}, {L + 2, B - 3}},
                                                 {{R - 5, T + 3}, {L + 3, B - 3}}};
    for (const auto& [from, to] : strokes) {
        Canvas.MoveTo(from.X, from.Y);
        Canvas.LineTo(to.X, to.Y);
    }
    // Opens the middle of the cross with the brush colour: in the 12 x 11 box this clears 2 x 3
    // pixels and sets a modified tab apart by shape as well as colour.
    if (Tab->GetModified())
        Canvas.FillRect({L + 5, T + 4, R - 5, B - 4});
}

// The tab must belong to a bar, which is used here without a test. The canvas modes are set afresh
// because earlier drawing may have left others.
void TppHnModernTabBarPainter::DrawTab(TCanvas& Canvas, TppHnTabBarItem* Tab, const TRect& Rect)
{
    TppHnCustomTabBar* bar = Tab->GetTabBar();
    const bool selected = Tab->GetSelected();
    const bool enabled = Tab->GetEnabled();
    Canvas.GetBrush()->SetColor(FColors[crColor]);
    Canvas.GetBrush()->SetStyle(bsSolid);
    Canvas.GetPen()->SetMode(pmCopy);
    Canvas.GetPen()->SetStyle(psSolid);
    Canvas.GetPen()->SetWidth(1);
    // A selected tab gets its own fill and outline. The others keep what DrawBackground painted,
    // and a hot one that is enabled adds just a line along its top.
    if (selected) {
        Canvas.GetBrush()->SetColor(FColors[crTabColor]);
        Canvas.FillRect(Rect);
        Canvas.GetPen()->SetColor(FColors[crControlDivideColor]);
        // Open towards the bar's body, where the pages join.
        if (bar->GetOrientation() == toBottom)
            Canvas.Polyline({{Rect.Left, Rect.Top},
                             {Rect.Left, Rect.Bottom - 1},
                             {Rect.Right - 1, Rect.Bottom - 1},
                             {Rect.Right - 1, Rect.Top - 1}});
        else
            Canvas.Polyline({{Rect.Left, Rect.Bottom - 1},
                             {Rect.Left, Rect.Top},
                             {Rect.Right - 1, Rect.Top},
                             {Rect.Right - 1, Rect.Bottom}});
    } else if (enabled && Tab->GetHot()) {
        Canvas.GetPen()->SetColor(FColors[crDividerColor]);
        Canvas.MoveTo(Rect.Left, Rect.Top);
        Canvas.LineTo(Rect.Right - 2, Rect.Top);
    }
    // Tracks where the next part begins. Without a close box or image the text starts at Left + 3
    // + 3 = 6; with the box it starts at Left + 17 + 3 = 20, and an image moves it by its width
    // plus 2.
    int32_t textLeft = Rect.Left + 1 + 2;
    if (bar->GetCloseButton()) {
        DrawCloseBox(Canvas, Tab, Rect, selected);
        textLeft = CloseRect(Canvas, Tab, Rect).Right;
    }
    const TRect inner{Rect.Left + 1, Rect.Top + 1, Rect.Right - 1, Rect.Bottom - 1};
    if (TCustomImageList* images = bar->GetImages(); images && Tab->GetImageIndex() >= 0) {
        images->Draw(Canvas, textLeft, inner.Top + (inner.Height() - images->GetHeight()) / 2, Tab->GetImageIndex(),
                     enabled);
        textLeft += images->GetWidth() + 2;
    }
    Canvas.SetFont(selected ? FSelectedFont.get() : enabled ? FFont.get() : FDisabledFont.get());
    // A clear brush keeps the text from painting a block of colour over the tab's background.
    Canvas.GetBrush()->SetStyle(bsClear);
    Canvas.TextRect(inner, textLeft + 3, inner.Top + 3, Tab->GetCaption());
}

void TppHnModernTabBarPainter::DrawDivider(TCanvas& Canvas, TppHnTabBarItem* LeftTab, const TRect& Rect)
{
    // The selected tab's own outline separates it from its neighbours.
    TppHnTabBarItem* next = LeftTab->GetNextVisible();
    if (LeftTab->GetSelected() || (next && next->GetSelected()))
        return;
    Canvas.GetPen()->SetColor(FColors[crDividerColor]);
    Canvas.MoveTo(Rect.Right - 1, Rect.Top + 3);
    Canvas.LineTo(Rect.Right - 1, Rect.Bottom - 3);
}

// Marks where a dragged tab would land: a bar 4 pixels wide at the left side of the target tab or
// at its right. It takes the tab's position from the bar's last layout.
void TppHnModernTabBarPainter::DrawMoveDivider(TCanvas& Canvas, TppHnTabBarItem* Tab, bool MoveLeft)
{
    const TRect rect = Tab->GetDisplayRect();
    Canvas.GetBrush()->SetColor(FColors[crMoveDividerColor]);
    Canvas.GetBrush()->SetStyle(bsSolid);
    if (MoveLeft)
        Canvas.FillRect({rect.Left - 1, rect.Top + 4, rect.Left + 3, rect.Bottom - 2});
    else
        Canvas.FillRect({rect.Right - 5, rect.Top + 4, rect.Right - 1, rect.Bottom - 2});
}

// ---------------------------------------------------------------------------
// TppHnCustomTabBar

VELMIRA_CLASS_INFO(TppHnCustomTabBar, table) {}

VELMIRA_CLASS_INFO(TppHnTabBar, table)
{
    using B = TppHnTabBar;
    table.Property("AllowTabMoving", &B::GetAllowTabMoving, &B::SetAllowTabMoving).Default(false);
    table.Property("AllowUnselected", &B::GetAllowUnselected, &B::SetAllowUnselected).Default(false);
    table.Property("AutoFreeClosed", &B::GetAutoFreeClosed, &B::SetAutoFreeClosed).Default(true);
    table.Property("CloseButton", &B::GetCloseButton, &B::SetCloseButton).Default(true);
    table.Property("FlatScrollButtons", &B::GetFlatScrollButtons, &B::SetFlatScrollButtons).Default(true);
    // The bar's own hint, where no tab's applies.
    table.Property("Hint", &B::GetBarHint, &B::SetBarHint);
    table.Property("HotTracking", &B::GetHotTracking, &B::SetHotTracking).Default(false);
    table.Property("Images", &B::GetImages, &B::SetImages);
    table.Property("Margin", &B::GetMargin, &B::SetMargin).Default(6);
    table.Property("Orientation", &B::GetOrientation, &B::SetOrientation).Default(toTop);
    table.Property("PageList", &B::GetPageList, &B::SetPageList);
    table.Property("Painter", &B::GetAssignedPainter, &B::SetPainter);
    table.Property("RightClickSelect", &B::GetRightClickSelect, &B::SetRightClickSelect).Default(true);
    table.Property("SelectBeforeClose", &B::GetSelectBeforeClose, &B::SetSelectBeforeClose).Default(false);
    table.Property("Tabs", &B::GetTabs, &B::SetTabs);
    table.Property("OnChange", &B::OnChange, &B::OnChange).TypeName("TNotifyEvent");
    table.Property("OnTabChange", &B::OnTabChange, &B::OnTabChange).TypeName("TppHnTabBarChangeEvent");
    table.Property("OnTabChanged", &B::OnTabChanged, &B::OnTabChanged).TypeName("TNotifyEvent");
    table.Property("OnTabClosed", &B::OnTabClosed, &B::OnTabClosed).TypeName("TppHnTabBarItemEvent");
    table.Property("OnTabClosing", &B::OnTabClosing, &B::OnTabClosing).TypeName("TppHnTabBarClosingEvent");
    table.Property("OnTabSelected", &B::OnTabSelected, &B::OnTabSelected).TypeName("TppHnTabBarItemEvent");
    table.Property("OnTabSelecting", &B::OnTabSelecting, &B::OnTabSelecting).TypeName("TppHnTabBarSelectingEvent");
}

TppHnCustomTabBar::TppHnCustomTabBar(TComponent* aOwner)
    : TCustomControl(aOwner), FTabs(std::make_unique<TppHnTabBarItems>(this))
{
    FControlStyle = {csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks};
    FChangeLink.OnChange = [this](TObject*) { ImageListChanged(); };
    SetAlign(alTop);
    const int32_t ppi = Screen() ? Screen()->GetPixelsPerInch() : 96;
    // 23 pixels at 96 per inch grow with the screen: 120 gives 28.75, rounded to 29. Without a
    // screen object 96 is assumed.
    SetHeight(static_cast<int32_t>(std::lround(23.0 * ppi / 96.0)));
}

TppHnCustomTabBar::~TppHnCustomTabBar()
{
    // Set before anything else, because the setters below and the removal of the tabs would
    // otherwise lay out and select again on a half-destroyed bar. Clearing the handlers keeps the
    // owner's code from being called meanwhile.
    FDestroying = true;
    OnTabSelecting = nullptr;
    OnTabChange = nullptr;
    OnTabSelected = nullptr;
    OnTabChanged = nullptr;
    OnChange = nullptr;
    SetPainter(nullptr);
    SetImages(nullptr);
    FTabs.reset();
    FSelectedTab = nullptr;
}

TppHnTabBarItem* TppHnCustomTabBar::AddTab(const QString& aCaption)
{
    // The tab joins the bar before it has its caption, so handlers run by the joining see an empty
    // one. Setting a caption that is not empty then triggers a second layout.
    auto* tab = static_cast<TppHnTabBarItem*>(FTabs->Add());
    tab->SetCaption(aCaption);
    return tab;
}

// The comparison is exact and respects case; of several tabs with the same caption the one with
// the lowest index is returned.
TppHnTabBarItem* TppHnCustomTabBar::FindTab(const QString& aCaption) const
{
    for (int32_t i = 0; i < FTabs->GetCount(); ++i)
        if (FTabs->GetItems(i)->GetCaption() == aCaption)
            return FTabs->GetItems(i);
    return nullptr;
}

TppHnTabBarItem* TppHnCustomTabBar::FindData(const TObject* aData) const
{
    // Null is compared like other values, so a search for it finds the first tab that carries no
    // data.
    for (int32_t i = 0; i < FTabs->GetCount(); ++i)
        if (FTabs->GetItems(i)->GetData() == aData)
            return FTabs->GetItems(i);
    return nullptr;
}

TppHnTabBarPainter* TppHnCustomTabBar::GetPainter()
{
    // An assigned painter has precedence. The default one is made on first need and owned by the
    // bar, so the bar can always draw, even after an assigned painter has been destroyed and
    // Notification has cleared FPainter.
    if (FPainter)
        return FPainter;
    if (!FDefaultPainter) {
        FDefaultPainter = new TppHnModernTabBarPainter(this);
        FDefaultPainter->OnChange = [this](TObject*) { Invalidate(); };
    }
    return FDefaultPainter;
}

void TppHnCustomTabBar::SetPainter(TppHnTabBarPainter* aValue)
{
    if (aValue == FPainter)
        return;
    // The old painter may outlive the bar, so its handler, which captures this bar, and its
    // notification are both taken back. The default painter is deleted as well; GetPainter makes a
    // new one when it is needed again.
    if (FPainter) {
        FPainter->OnChange = nullptr;
        FPainter->RemoveFreeNotification(this);
    }
    delete FDefaultPainter;
    FDefaultPainter = nullptr;
    FPainter = aValue;
    if (FPainter) {
        FPainter->FreeNotification(this);
        FPainter->OnChange = [this](TObject*) { ImageListChanged(); };
    }
    if (!FDestroying)
        TabsChanged();
}

void TppHnCustomTabBar::SetImages(TCustomImageList* aValue)
{
    if (aValue == FImages)
        return;
    // Two links are undone and made again: one reports changes to the images, the other the list's
    // destruction, upon which Notification clears the pointer.
    if (FImages) {
        FImages->UnRegisterChanges(&FChangeLink);
        FImages->RemoveFreeNotification(this);
    }
    FImages = aValue;
    if (FImages) {
        FImages->RegisterChanges(&FChangeLink);
        FImages->FreeNotification(this);
    }
    if (!FDestroying)
        ImageListChanged();
}

void TppHnCustomTabBar::SetPageList(TCustomControl* aValue)
{
    auto* pages = dynamic_cast<IppHnPageList*>(aValue);
    // A control that does not offer the page list interface is refused and the present one stays.
    // Null passes this test and disconnects the pages.
    if (aValue && !pages)
        return;
    if (FPageList)
        FPageList->RemoveFreeNotification(this);
    FPageList = aValue;
    if (!FPageList)
        return;
    FPageList->FreeNotification(this);
    // Brings the new page list in step at once; with no tab selected it shows page 0.
    pages->ShowPage(FSelectedTab ? FSelectedTab->GetIndex() : 0);
}

void TppHnCustomTabBar::Notification(TComponent* aComponent, TOperation aOperation)
{
    TCustomControl::Notification(aComponent, aOperation);
    if (aOperation != opRemove)
        return;
    // Separate tests rather than a chain, and the loop covers the tabs because they leave it to
    // the bar to watch their menus. A pointer left standing here would later be used after its
    // object is gone.
    if (aComponent == FPainter)
        FPainter = nullptr;
    if (aComponent == FImages)
        FImages = nullptr;
    if (aComponent == FPageList)
        FPageList = nullptr;
    for (int32_t i = 0; FTabs && i < FTabs->GetCount(); ++i)
        if (FTabs->GetItems(i)->FPopupMenu == aComponent)
            FTabs->GetItems(i)->FPopupMenu = nullptr;
}

// Both change where the tabs stand: their rectangles follow at once.
void TppHnCustomTabBar::SetCloseButton(bool aValue)
{
    FCloseButton = aValue;
    LayoutTabs();
    Invalidate();
}

void TppHnCustomTabBar::SetMargin(int32_t aValue)
{
    FMargin = aValue;
    LayoutTabs();
    Invalidate();
}

void TppHnCustomTabBar::SetFlatScrollButtons(bool aValue)
{
    if (aValue == FFlatScrollButtons)
        return;
    FFlatScrollButtons = aValue;
    // The flat look is given to a button when it is created, so existing ones are thrown away and
    // made anew if they are still needed.
    FreeScrollButtons();
    UpdateScrollButtons();
}

void TppHnCustomTabBar::SetOrientation(TppHnTabBarOrientation aValue)
{
    if (aValue == FOrientation)
        return;
    FOrientation = aValue;
    LayoutTabs();
    Invalidate();
}

// --- Layout

void TppHnCustomTabBar::LayoutTabs()
{
    // Safe to repeat: positions are worked out from the start each time, so callers run it
    // whenever they are about to read them.
    if (FDestroying || !FTabs)
        return;
    TppHnTabBarPainter* painter = GetPainter();
    TCanvas& canvas = *GetCanvas();
    int32_t x = FMargin;
    int32_t sum = 0;
    int32_t placed = 0;
    for (int32_t i = 0; i < FTabs->GetCount(); ++i) {
        TppHnTabBarItem* tab = FTabs->GetItems(i);
        if (!tab->GetVisible()) {
            tab->FLeft = -1;
            continue;
        }
        // With margin 6, widths 50 and 40, dividers of 1 and one tab scrolled out, the first tab
        // adds 6 + 50 + 1 = 57 to the sum and is parked at -67, ending at -17. The second then
        // starts at 0, without the margin.
        tab->FLeft = x;
        const int32_t w = painter->TabSize(canvas, tab).cx;
        const int32_t d = painter->DividerWidth(canvas, tab);
        if (placed < FLeftIndex) {
            // Scrolled out: parked left of the bar, out of view.
            sum += x + w + d;
            tab->FLeft = -sum - 10;
            x = 0;
        } else {
            x += w + d;
        }
        ++placed;
    }
    // The required width counts the parked tabs too, so scrolling does not alter it: in the
    // example above 41 + 57 = 98, the same as 6 + 51 + 41 unscrolled. FLastTabRight is just where
    // the shown tabs end, here 41.
    FRequiredWidth = x + sum;
    FLastTabRight = x;
}

TppHnTabBarItem* TppHnCustomTabBar::TabAt(int32_t X, int32_t Y)
{
    // A tab may extend beneath the scroll buttons, where a click must not reach it.
    if (FBtnLeftScroll && X >= FBarWidth)
        return nullptr;
    LayoutTabs();
    for (int32_t i = 0; i < FTabs->GetCount(); ++i) {
        TppHnTabBarItem* tab = FTabs->GetItems(i);
        if (tab->GetVisible() && ContainsPoint(tab->GetDisplayRect(), X, Y))
            return tab;
    }
    return nullptr;
}

TppHnTabBarItem* TppHnCustomTabBar::GetLeftTab() const
{
    // The index can point past the end after tabs have been removed; null then means that there is
    // no left tab.
    if (FLeftIndex >= FTabs->GetCount())
        return nullptr;
    TppHnTabBarItem* tab = FTabs->GetItems(FLeftIndex);
    return tab->GetVisible() ? tab : tab->GetNextVisible();
}

void TppHnCustomTabBar::SetLeftTab(TppHnTabBarItem* aValue)
{
    // Null scrolls back to the start. A hidden tab stands for the next visible one, and if none
    // follows, the scroll position stays as it is.
    if (!aValue || aValue->GetIndex() == 0) {
        FLeftIndex = 0;
    } else {
        TppHnTabBarItem* tab = aValue->GetVisible() ? aValue : aValue->GetNextVisible();
        if (tab)
            FLeftIndex = tab->GetIndex();
    }
    UpdateScrollButtons();
    Invalidate();
}

void TppHnCustomTabBar::MakeVisible(TppHnTabBarItem* aTab)
{
    if (!aTab || !aTab->GetVisible())
        return;
    const int32_t before = FLeftIndex;
    // The bar has no usable width before its first sizing, so there is nothing to measure against
    // and scrolling starts from the beginning.
    if (FBarWidth <= 0) {
        FLeftIndex = 0;
    } else {
        LayoutTabs();
        // Scrolls one tab at a time and lays out after each step, since the test reads the new
        // positions. The bound on the index ends the loop at the last tab.
        while (aTab->GetDisplayRect().Right > FBarWidth && FLeftIndex < FTabs->GetCount() - 1) {
            ++FLeftIndex;
            LayoutTabs();
        }
        // Takes back one step too many. With a bar of 100 pixels, a tab 150 wide still ends at 150
        // when it stands at 0, so the loop goes on and parks it; stepping back shows its
        // beginning.
        if (aTab->GetDisplayRect().Left < 0 && FLeftIndex > 0) {
            --FLeftIndex;
            LayoutTabs();
        }
    }
    if (FLeftIndex != before) {
        UpdateScrollButtons();
        Invalidate();
    }
}

// --- Scroll buttons

TSpeedButton* TppHnCustomTabBar::CreateScrollButton(bool aLeft)
{
    // The glyph is kept in the bar and used again, as the buttons themselves come and go with the
    // width.
    std::unique_ptr<TBitmap>& glyph = aLeft ? FBmpLeftScroll : FBmpRightScroll;
    if (!glyph)
        glyph = ArrowGlyph(aLeft);
    auto* button = new TSpeedButton(this);
    button->SetCaption(QString());
    button->SetFlat(FFlatScrollButtons);
    button->SetGlyph(glyph.get());
    button->OnClick = [this](TObject* Sender) { ScrollButtonClick(Sender); };
    button->SetParent(this);
    return button;
}

void TppHnCustomTabBar::FreeScrollButtons()
{
    delete FBtnLeftScroll;
    delete FBtnRightScroll;
    FBtnLeftScroll = nullptr;
    FBtnRightScroll = nullptr;
}

void TppHnCustomTabBar::UpdateScrollButtons()
{
    if (FDestroying)
        return;
    LayoutTabs();
    const int32_t width = GetClientWidth();
    const int32_t height = GetClientHeight();
    // Unscrolled, the required width equals FLastTabRight, so the second test adds the exact fit
    // that the first leaves out. When the tabs fit, the buttons go and the scroll position returns
    // to 0, so no tab stays parked without a way to reach it.
    if (FRequiredWidth < width || (FLeftIndex == 0 && width >= FLastTabRight)) {
        FreeScrollButtons();
        FLeftIndex = 0;
        FBarWidth = width;
        Invalidate();
        return;
    }
    if (!FBtnLeftScroll)
        FBtnLeftScroll = CreateScrollButton(true);
    if (!FBtnRightScroll)
        FBtnRightScroll = CreateScrollButton(false);
    // In a client 300 wide the buttons stand at 274 and 286 and the tabs may use 274 - 2 = 272.
    FBtnLeftScroll->SetBounds(width - 26, height - 14, 12, 12);
    FBtnRightScroll->SetBounds(width - 14, height - 14, 12, 12);
    FBarWidth = FBtnLeftScroll->GetLeft() - 2;
    FBtnLeftScroll->SetEnabled(FLeftIndex > 0);
    FBtnRightScroll->SetEnabled(width < FLastTabRight);
}

void TppHnCustomTabBar::ScrollButtonClick(TObject* Sender)
{
    // The left end is clamped here. The right end has no clamp and relies on UpdateScrollButtons,
    // which disables the button once the last tab ends within the client width.
    if (Sender == FBtnLeftScroll)
        FLeftIndex = std::max(FLeftIndex - 1, 0);
    else if (Sender == FBtnRightScroll)
        ++FLeftIndex;
    UpdateScrollButtons();
    Invalidate();
}

// --- Painting

void TppHnCustomTabBar::Paint()
{
    LayoutTabs();
    const TRect client = GetClientRect();
    // Everything is drawn off screen and then copied, which together with the suppressed erasing
    // in Dispatch avoids flicker.
    TBitmap buffer;
    buffer.SetSize(client.Width(), client.Height());
    TCanvas& canvas = *buffer.GetCanvas();
    canvas.SetFont(GetFont());
    GetPainter()->DrawBackground(canvas, this, client);
    if (FBarWidth > 0)
        for (int32_t i = 0; i < FTabs->GetCount(); ++i)
            if (TppHnTabBarItem* tab = FTabs->GetItems(i); tab->GetVisible())
                PaintTab(canvas, tab);
    // The part under the scroll buttons stays as the background drew it.
    const int32_t right = FBtnLeftScroll && FBarWidth > 0 ? FBarWidth : client.Width();
    if (FBtnLeftScroll) {
        TCanvas& own = *GetCanvas();
        own.CopyRect({right, 0, client.Width(), client.Height()}, canvas, {right, 0, client.Width(), client.Height()});
    }
    GetCanvas()->CopyRect({0, 0, right, client.Height()}, canvas, {0, 0, right, client.Height()});
}

void TppHnCustomTabBar::PaintTab(TCanvas& aCanvas, TppHnTabBarItem* aTab)
{
    const TRect rect = aTab->GetDisplayRect();
    // Skips tabs parked on the left and those that begin beyond the usable width; a tab cut off at
    // the edge is still drawn.
    if (rect.Right < 0 || rect.Left >= FBarWidth)
        return;
    TppHnTabBarPainter* painter = GetPainter();
    painter->DrawTab(aCanvas, aTab, rect);
    const int32_t divider = painter->DividerWidth(aCanvas, aTab);
    painter->DrawDivider(aCanvas, aTab, {rect.Right, rect.Top, rect.Right + divider - 1, rect.Bottom});
}

void TppHnCustomTabBar::Resize()
{
    TCustomControl::Resize();
    // A new width can make the scroll buttons necessary or superfluous, and FBarWidth has to
    // follow it.
    UpdateScrollButtons();
}

void TppHnCustomTabBar::ImageListChanged()
{
    // The image width is part of a tab's width, so a repaint alone would leave the positions
    // stale. An assigned painter's changes come through here as well.
    TabsChanged();
}

void TppHnCustomTabBar::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_ERASEBKGND:
        // Reports the background as erased, without passing the message on, because Paint covers
        // the whole client area.
        message.Result = 1;
        return;
    case CM_MOUSELEAVE:
        SetHotTab(nullptr);
        break;
    default:
        break;
    }
    TCustomControl::Dispatch(message);
}

// --- Selection

TppHnTabBarItem* TppHnCustomTabBar::NextSelectableTab() const
{
    // A selected tab that can still be selected is kept, so this moves the selection just when it
    // has to.
    TppHnTabBarItem* result = FSelectedTab;
    if (result && !result->CanSelect()) {
        TppHnTabBarItem* from = result;
        result = nullptr;
        if (!FAllowUnselected) {
            // The tabs after it are tried first, then those before it: with tab 2 of 0 to 4 lost,
            // the order is 3, 4, 1, 0. When unselected is allowed, neither loop runs and the
            // result is null.
            for (int32_t i = from->GetIndex() + 1; !result && i < FTabs->GetCount(); ++i)
                if (FTabs->GetItems(i)->CanSelect())
                    result = FTabs->GetItems(i);
            for (int32_t i = from->GetIndex() - 1; !result && i >= 0; --i)
                if (FTabs->GetItems(i)->CanSelect())
                    result = FTabs->GetItems(i);
        }
    }
    // Covers a bar with no selection yet, such as one that has just received its first tab.
    if (!result && !FAllowUnselected)
        for (int32_t i = 0; !result && i < FTabs->GetCount(); ++i)
            if (FTabs->GetItems(i)->CanSelect())
                result = FTabs->GetItems(i);
    return result;
}

void TppHnCustomTabBar::TabsChanged()
{
    if (FDestroying || !FTabs)
        return;
    // If the result is the tab already selected, SetSelectedTab returns without raising events. If
    // a handler refuses the new tab, the old selection stays. Dropping the selection to null
    // raises no selection event.
    TppHnTabBarItem* next = NextSelectableTab();
    if (next)
        SetSelectedTab(next);
    else
        FSelectedTab = nullptr;
    Invalidate();
    // A handler that changes a tab's caption or flags brings control back into this method, so it
    // must not make a new change on each call.
    if (OnChange)
        OnChange(this);
    UpdateScrollButtons();
}

void TppHnCustomTabBar::TabRemoving(TppHnTabBarItem* aTab)
{
    // These pointers are cleared even during destruction, as the mouse and drag code uses them
    // without checking that the tab still exists.
    for (TppHnTabBarItem** field : {&FHotTab, &FClosingTab, &FMouseDownClosingTab, &FLastInsertTab})
        if (*field == aTab)
            *field = nullptr;
    if (FDestroying || FSelectedTab != aTab)
        return;
    // Hiding it lets the selection move to a neighbour; whatever the
    // events say, the bar never keeps a tab that is going.
    aTab->FVisible = false;
    // The flag was written directly, without SetVisible, so this is the one place that announces
    // the change.
    TabsChanged();
    if (FSelectedTab == aTab)
        FSelectedTab = nullptr;
}

void TppHnCustomTabBar::SetSelectedTab(TppHnTabBarItem* aValue)
{
    // Null is ignored, so this setter cannot clear the selection. The handlers are asked last,
    // after the cheap tests, and thus hear just of changes that could really happen.
    if (FDestroying || aValue == FSelectedTab || !aValue || !aValue->CanSelect() || !QueryTabSelect(aValue))
        return;
    FSelectedTab = aValue;
    Invalidate();
    // The field is set before scrolling and before the events, so code called from here on already
    // finds the new tab selected.
    MakeVisible(aValue);
    AfterTabSelect(aValue);
}

bool TppHnCustomTabBar::QueryTabSelect(TppHnTabBarItem* aTab)
{
    // Both handlers are asked. OnTabChange receives the answer of OnTabSelecting and can reverse
    // it, so it has the last word.
    bool allow = true;
    if (OnTabSelecting)
        OnTabSelecting(this, aTab, allow);
    if (OnTabChange)
        OnTabChange(this, aTab->GetIndex(), allow);
    return allow;
}

void TppHnCustomTabBar::AfterTabSelect(TppHnTabBarItem* aTab)
{
    // The page changes before the events, so their handlers find the new page shown.
    if (auto* pages = dynamic_cast<IppHnPageList*>(FPageList))
        pages->ShowPage(aTab->GetIndex());
    if (OnTabSelected)
        OnTabSelected(this, aTab);
    if (OnTabChanged)
        OnTabChanged(this);
}

bool TppHnCustomTabBar::QueryTabClose(TppHnTabBarItem* aTab)
{
    bool allow = true;
    if (OnTabClosing)
        OnTabClosing(this, aTab, allow);
    return allow;
}

void TppHnCustomTabBar::AfterTabClose(TppHnTabBarItem* aTab)
{
    // Hiding the tab first moves the selection to another tab while this one still exists, and
    // OnTabClosed then receives a tab that can still be read.
    if (FAutoFreeClosed)
        aTab->SetVisible(false);
    // The tab goes even when the event fails.
    struct TFreeClosed {
        TppHnCustomTabBar* Bar;
        TppHnTabBarItem* Tab;
        ~TFreeClosed()
        {
            // The option is read after the handler has run, so a handler may still turn it off and
            // keep the tab, hidden. With the option on, a handler must not delete the tab itself,
            // as it is deleted here.
            if (Bar->FAutoFreeClosed)
                delete Tab;
        }
    } freeClosed{this, aTab};
    if (OnTabClosed)
        OnTabClosed(this, aTab);
}

// --- Mouse

bool TppHnCustomTabBar::PointInCloseBox(TppHnTabBarItem* aTab, int32_t X, int32_t Y)
{
    return ContainsPoint(GetPainter()->CloseRect(*GetCanvas(), aTab, aTab->GetDisplayRect()), X, Y);
}

void TppHnCustomTabBar::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    if (Button == mbLeft) {
        FMouseDownClosingTab = nullptr;
        FClosingTab = nullptr;
        TppHnTabBarItem* tab = TabAt(X, Y);
        // Noted before the click selects the tab: with FSelectBeforeClose the first click on a
        // close box merely selects, and the next one can close.
        const bool wasSelected = tab && tab == FSelectedTab;
        if (tab)
            SetSelectedTab(tab);
        // The selection is compared again because a handler may have refused it. Permission to
        // close is asked for now, on the press; the closing itself waits for the release in
        // MouseUp.
        if (tab && tab == FSelectedTab && FCloseButton && (!FSelectBeforeClose || wasSelected) &&
            PointInCloseBox(tab, X, Y) && QueryTabClose(tab)) {
            FMouseDownClosingTab = tab;
            FClosingTab = tab;
            Invalidate();
        }
        const bool onlyLeft = !Shift.Contains(ssRight) && !Shift.Contains(ssMiddle);
        // A press on a close box must not also start a drag, and neither must one with a second
        // button held.
        if (!FClosingTab && FAllowTabMoving && onlyLeft)
            BeginDrag(false);
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TppHnCustomTabBar::MouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    LayoutTabs();
    TppHnTabBarItem* under = TabAt(X, Y);
    const bool buttonDown = Shift.Contains(ssLeft) || Shift.Contains(ssRight) || Shift.Contains(ssMiddle);
    // While a button is held, the hot tab stays as it was, so dragging across the bar does not
    // light up other tabs.
    if (!FHotTracking || FDestroying)
        SetHotTab(nullptr);
    else if (!buttonDown)
        SetHotTab(under);
    if (FCloseButton && FMouseDownClosingTab && Shift.Contains(ssLeft)) {
        // The pressed look follows the pointer: leaving the box releases it, returning presses it
        // again. FMouseDownClosingTab remembers which tab the press began on.
        TppHnTabBarItem* closing = PointInCloseBox(FMouseDownClosingTab, X, Y) ? FMouseDownClosingTab : nullptr;
        if (closing != FClosingTab) {
            FClosingTab = closing;
            Invalidate();
        }
    }
    UpdateHint(under);
    TCustomControl::MouseMove(Shift, X, Y);
}

void TppHnCustomTabBar::UpdateHint(TppHnTabBarItem* aTab)
{
    // A tab that shows hints supplies its own text, even an empty one. The bar's hint is held
    // apart in FBarHint because the control's own hint is overwritten here as the pointer moves.
    const QString hint = aTab && aTab->GetShowHint() ? aTab->GetHint() : FBarHint;
    if (hint == GetHint())
        return;
    // The new hint shows at once instead of the previous tab's.
    if (Application())
        Application()->CancelHint();
    const bool shown = GetShowHint();
    // Hints are switched off around the change and then put back as they were, so a bar with hints
    // turned off keeps them off.
    SetShowHint(false);
    SetHint(hint);
    SetShowHint(shown);
}

void TppHnCustomTabBar::SetHotTab(TppHnTabBarItem* aValue)
{
    if (aValue == FHotTab)
        return;
    FHotTab = aValue;
    Invalidate();
}

void TppHnCustomTabBar::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    // A popup menu on the bar itself takes precedence: the right click then neither selects a tab
    // nor opens a tab's menu.
    if (Button == mbRight && FRightClickSelect && !GetPopupMenu()) {
        if (TppHnTabBarItem* tab = TabAt(X, Y)) {
            SetSelectedTab(tab);
            if (TPopupMenu* menu = tab->GetPopupMenu()) {
                const TPoint screen = ClientToScreen({X, Y});
                menu->Popup(screen.X, screen.Y);
            }
        }
    }
    // Both fields are cleared before the tab is closed, since closing may delete it; the local
    // copy is not used after AfterTabClose.
    TppHnTabBarItem* closing = FClosingTab;
    FMouseDownClosingTab = nullptr;
    FClosingTab = nullptr;
    if (Button == mbLeft && closing && FCloseButton) {
        LayoutTabs();
        // Released outside the box, the tab stays open, although closing was permitted on the
        // press.
        if (PointInCloseBox(closing, X, Y))
            AfterTabClose(closing);
        Invalidate();
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

// --- Moving tabs

void TppHnCustomTabBar::RemoveInsertMark()
{
    if (!FLastInsertTab)
        return;
    FLastInsertTab = nullptr;
    Invalidate();
}

void TppHnCustomTabBar::DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept)
{
    auto* drag = dynamic_cast<TDragControlObject*>(Source);
    // The source can be the bar itself or a drag object that wraps it; both count as the bar's own
    // drag.
    const bool own = Source == this || (drag && drag->GetControl() == this);
    // Leaving the bar gives no target, so the branch below removes the mark and hands the event to
    // the base class.
    TppHnTabBarItem* target = own && State != dsDragLeave ? TabAt(X, Y) : nullptr;
    if (!target || !FSelectedTab || !FAllowTabMoving) {
        RemoveInsertMark();
        TCustomControl::DragOver(Source, X, Y, State, Accept);
        return;
    }
    Accept = true;
    if (target != FLastInsertTab) {
        RemoveInsertMark();
        // The mark is painted straight onto the control, outside Paint. The bar is therefore
        // redrawn at once to wipe the old mark before the new one goes on top; a later repaint
        // would erase it.
        Repaint();
        FLastInsertTab = target;
        // The side shows where the tab will end up: before a target that lies to its left, after
        // one that lies to its right.
        GetPainter()->DrawMoveDivider(*GetCanvas(), target, target->GetIndex() < FSelectedTab->GetIndex());
    }
    if (OnDragOver)
        OnDragOver(this, Source, X, Y, State, Accept);
}

void TppHnCustomTabBar::DragDrop(TObject* Source, int32_t X, int32_t Y)
{
    TppHnTabBarItem* target = TabAt(X, Y);
    RemoveInsertMark();
    // The selected tab takes the target's index, and those between move over. Tab 3 dropped on tab
    // 1 becomes tab 1, while the old 1 and 2 become 2 and 3.
    if (target && FSelectedTab && target != FSelectedTab)
        FSelectedTab->SetIndex(target->GetIndex());
    TCustomControl::DragDrop(Source, X, Y);
}

void TppHnCustomTabBar::DoEndDrag(TObject* Target, int32_t X, int32_t Y)
{
    // A cancelled drag or a drop elsewhere leaves no mark behind.
    RemoveInsertMark();
    TCustomControl::DoEndDrag(Target, X, Y);
}
