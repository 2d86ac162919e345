/*
 * Lays out and paints a status bar made of panels, which may carry text, an image or a hosted
 * control. Panel setters lead either to a repaint or to RefreshPanels, which has LayoutPanels
 * compute the cached bounds and then moves the hosted controls into them. Painting, hit tests,
 * clicks and hints read those cached values, so a change that affects sizes must go through
 * RefreshPanels first. Controls put on the bar gain a panel and controls taken off lose theirs;
 * FUpdateCount suppresses this while the bar moves controls itself. The bar also offers a size
 * grip that resizes its form.
 */
#include "report/toolbar/ppWKVStatusBars.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/SystemMetrics.h"
#include "report/toolbar/ppWKVPublish.h"

#include <algorithm>

VELMIRA_CLASS_INFO(TppWKVStatusPanel, table)
{
    table.Property("Text", &TppWKVStatusPanel::GetText, &TppWKVStatusPanel::SetText);
    table.Property("Enabled", &TppWKVStatusPanel::GetEnabled, &TppWKVStatusPanel::SetEnabled).Default(true);
    table.Property("Framed", &TppWKVStatusPanel::GetFramed, &TppWKVStatusPanel::SetFramed).Default(false);
    table.Property("ImageIndex", &TppWKVStatusPanel::GetImageIndex, &TppWKVStatusPanel::SetImageIndex).Default(-1);
    table.Property("MaxSize", &TppWKVStatusPanel::GetMaxSize, &TppWKVStatusPanel::SetMaxSize).Default(0);
    table.Property("Separator", &TppWKVStatusPanel::GetSeparator, &TppWKVStatusPanel::SetSeparator).Default(true);
    table.Property("ViewPriority", &TppWKVStatusPanel::GetViewPriority, &TppWKVStatusPanel::SetViewPriority)
        .Default(100);
    table.Property("Width", &TppWKVStatusPanel::GetWidth, &TppWKVStatusPanel::SetWidth).Default(50);
    table.Property("StretchPriority", &TppWKVStatusPanel::GetStretchPriority,
                   &TppWKVStatusPanel::SetStretchPriority)
        .Default(0);
    table.Property("Tag", &TppWKVStatusPanel::GetTag, &TppWKVStatusPanel::SetTag).Default(0);
    table.Property("Alignment", &TppWKVStatusPanel::GetAlignment, &TppWKVStatusPanel::SetAlignment)
        .Default(taLeftJustify);
    table.Property("Control", &TppWKVStatusPanel::GetControl, &TppWKVStatusPanel::SetControl);
    table.Property("FontSettings", &TppWKVStatusPanel::GetFontSettings, &TppWKVStatusPanel::SetFontSettings);
    table.Property("Hint", &TppWKVStatusPanel::GetHint, &TppWKVStatusPanel::SetHint);
    table.Property("TextTruncation", &TppWKVStatusPanel::GetTextTruncation, &TppWKVStatusPanel::SetTextTruncation)
        .Default(twNone);
}

VELMIRA_CLASS_INFO(TppWKVStatusPanels, table)
{
    (void)table;
}

VELMIRA_CLASS_INFO(TppWKVCustomStatusBar, table)
{
    (void)table;
}

VELMIRA_CLASS_INFO(TppWKVStatusBar, table)
{
    using B = TppWKVStatusBar;
    table.Property("Action", &B::GetAction, &B::SetAction);
    table.Property("Align", &B::GetAlign, &B::SetAlign).Default(alBottom);
    // Every window here paints through a back buffer: the flag is only kept
    // and written back.
    table.Property("DoubleBuffered", &B::GetDoubleBuffered, &B::SetDoubleBuffered).Default(true);
    table.Property("FixAlign", &B::GetFixAlign, &B::SetFixAlign).Default(false);
    table.Property("Images", &B::GetImages, &B::SetImages);
    table.Property("Panels", &B::GetPanels, &B::SetPanels);
    table.Property("SimplePanel", &B::GetSimplePanel, &B::SetSimplePanel).Default(false);
    table.Property("SimpleText", &B::GetSimpleText, &B::SetSimpleText);
    table.Property("SizeGrip", &B::GetSizeGrip, &B::SetSizeGrip).Default(true);
    table.Property("UseSystemFont", &B::GetUseSystemFont, &B::SetUseSystemFont).Default(false);
    table.Property("OnAdjustContentRect", &B::OnAdjustContentRect, &B::OnAdjustContentRect);
    table.Property("OnAdjustFont", &B::OnAdjustFont, &B::OnAdjustFont);
    table.Property("OnPanelClick", &B::OnPanelClick, &B::OnPanelClick);
    table.Property("OnPanelDblClick", &B::OnPanelDblClick, &B::OnPanelDblClick);
    PublishDragProperties(table);
    PublishDragAndDockEvents(table);
}

namespace {

constexpr int32_t StatusFlags = 2 << 8;

// An equal value ends here without layout or repaint. The field is stored before the callback
// runs, because the callback reads it through the panel.
template <class T> void StorePanelValue(T& field, const T& value, const std::function<void()>& changed)
{
    if (field == value)
        return;
    field = value;
    changed();
}

} // namespace

// ---------------------------------------------------------------------------
// Panels

TppWKVStatusPanel::TppWKVStatusPanel(TCollection* collection) : TCollectionItem(collection)
{
    FFontSettings.OnChange = [this] { Repaint(); };
    // The collection's Update passes over a panel still under construction, so the panel asks for
    // the layout itself.
    Relayout();
}

TppWKVStatusPanel::~TppWKVStatusPanel()
{
    // The link is cut before the control is touched, so FindPanel no longer connects the two if
    // these calls lead back to the bar. The control is not freed; it stays where it is, is raised
    // and repaints.
    TControl* control = FControl;
    FControl = nullptr;
    if (control && !control->GetComponentState().Contains(csDestroying)) {
        control->BringToFront();
        control->Invalidate();
    }
}

TppWKVCustomStatusBar* TppWKVStatusPanel::StatusBar() const
{
    // Null for a panel without a collection or in one of another type, so callers test the result
    // before they use the bar.
    auto* panels = dynamic_cast<TppWKVStatusPanels*>(GetCollection());
    return panels ? panels->StatusBar() : nullptr;
}

void TppWKVStatusPanel::Repaint()
{
    if (TppWKVCustomStatusBar* bar = StatusBar())
        bar->Invalidate();
}

void TppWKVStatusPanel::Relayout()
{
    // RefreshPanels invalidates the bar as well, so setters that call this need no Repaint.
    if (TppWKVCustomStatusBar* bar = StatusBar())
        bar->RefreshPanels();
}

void TppWKVStatusPanel::SetAlignment(TAlignment value)
{
    FAlignment = value;
    Repaint();
}

void TppWKVStatusPanel::SetText(const QString& value) { StorePanelValue(FText, value, [this] { Repaint(); }); }

void TppWKVStatusPanel::SetEnabled(bool value) { StorePanelValue(FEnabled, value, [this] { Repaint(); }); }

void TppWKVStatusPanel::SetFramed(bool value) { StorePanelValue(FFramed, value, [this] { Repaint(); }); }

void TppWKVStatusPanel::SetImageIndex(int32_t value)
{
    StorePanelValue(FImageIndex, value, [this] {
        // Without an image list the index is not drawn, so there is nothing to repaint.
        if (StatusBar() && StatusBar()->GetImages())
            Repaint();
    });
}

void TppWKVStatusPanel::SetMaxSize(int32_t value) { StorePanelValue(FMaxSize, value, [this] { Relayout(); }); }

void TppWKVStatusPanel::SetSeparator(bool value) { StorePanelValue(FSeparator, value, [this] { Repaint(); }); }

void TppWKVStatusPanel::SetViewPriority(int32_t value)
{
    // Clamped before the comparison, so setting 150 on a panel already at 100 changes nothing. A
    // priority of 0 hides the panel, and one of 100 keeps it from being dropped when the widths
    // exceed the bar.
    StorePanelValue(FViewPriority, std::clamp(value, 0, 100), [this] { Relayout(); });
}

void TppWKVStatusPanel::SetWidth(int32_t value) { StorePanelValue(FWidth, value, [this] { Relayout(); }); }

void TppWKVStatusPanel::SetStretchPriority(int32_t value)
{
    // A priority of 0 keeps the panel at its set width; among the others the highest is the first
    // to take free space.
    StorePanelValue(FStretchPriority, std::clamp(value, 0, 100), [this] { Relayout(); });
}

void TppWKVStatusPanel::SetTextTruncation(TTextTruncation value)
{
    FTextTruncation = value;
    Repaint();
}

void TppWKVStatusPanel::SetControl(TControl* value)
{
    if (FControl == value)
        return;
    TppWKVCustomStatusBar* bar = StatusBar();
    if (value && bar) {
        // Walks from the bar up through its parents: hosting one of them, or the bar itself, would
        // make a control its own ancestor. The check comes before any field changes.
        for (const TControl* c = bar; c; c = c->GetParent())
            if (c == value)
                throw EInvalidOperation(QStringLiteral("Can't insert own parent"));
        // A control belongs to one panel of the bar at a time. The other panel just loses the
        // link, and the Relayout below covers both.
        if (TppWKVStatusPanel* other = bar->GetPanels()->FindPanel(value))
            other->FControl = nullptr;
    }
    TControl* previous = FControl;
    FControl = value;
    if (value && bar) {
        // While the count is above zero ControlListChanged ignores the bar's changes of its
        // control list, so SetParent neither adds nor deletes panels. The count must come down on
        // the exception path too, or the bar would stay deaf to later changes.
        ++bar->FUpdateCount;
        try {
            value->SetParent(bar);
        } catch (...) {
            --bar->FUpdateCount;
            throw;
        }
        --bar->FUpdateCount;
        // The control may belong to another owner, so the bar asks to be told when it is freed;
        // Notification then drops the panel.
        value->FreeNotification(bar);
    }
    Relayout();
    // The former control is neither freed nor moved to another parent here; it only repaints.
    if (previous)
        previous->Invalidate();
}

void TppWKVStatusPanel::Assign(TPersistent* source)
{
    auto* other = dynamic_cast<TppWKVStatusPanel*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    SetViewPriority(other->FViewPriority);
    TppWKVCustomStatusBar* bar = StatusBar();
    TComponent* owner = bar ? bar->GetOwner() : nullptr;
    // The control is looked up by name in this bar's own owner, so a panel copied between forms
    // links to the control of its own form. When no such control is found, the panel ends up
    // without one.
    TComponent* found =
        owner && other->FControl ? owner->FindComponent(other->FControl->GetName()) : nullptr;
    SetControl(dynamic_cast<TControl*>(found));
}

QString TppWKVStatusPanel::GetDisplayName() const
{
    if (!FText.isEmpty())
        return FText;
    // For a panel without text that hosts a control named Edit1 this gives "[ Edit1 ]".
    if (FControl)
        return QStringLiteral("[ ") + FControl->GetName() + QStringLiteral(" ]");
    return TCollectionItem::GetDisplayName();
}

TppWKVStatusPanels::TppWKVStatusPanels(TppWKVCustomStatusBar* statusBar)
    : TOwnedCollection(statusBar, TppWKVStatusPanel::ClassInfo()), FStatusBar(statusBar)
{
}

TppWKVStatusPanel* TppWKVStatusPanels::FindPanel(const TControl* control) const
{
    // A null argument would match the first panel that hosts nothing, so callers make sure they
    // have a control before they ask.
    for (int32_t i = 0; i < GetCount(); ++i)
        if (GetItems(i)->GetControl() == control)
            return GetItems(i);
    return nullptr;
}

void TppWKVStatusPanels::Update(TCollectionItem*)
{
    // A panel joins the collection before it is whole; it lays the bar out
    // itself once it is.
    for (int32_t i = 0; i < GetCount(); ++i)
        if (!dynamic_cast<TppWKVStatusPanel*>(GetItem(i)))
            return;
    FStatusBar->RefreshPanels();
}

// ---------------------------------------------------------------------------
// The bar

TppWKVCustomStatusBar::TppWKVCustomStatusBar(TComponent* owner)
    : TCustomControl(owner), FPanels(std::make_unique<TppWKVStatusPanels>(this))
{
    // The initializer list has already made the panels, which matters because a resize ends up in
    // RefreshPanels and that reads them.
    SetBounds(0, 0, 150, 22);
    SetAlign(alBottom);
    SetDoubleBuffered(true);
    AddNexusNotification(this);
}

TppWKVCustomStatusBar::~TppWKVCustomStatusBar()
{
    RemoveNexusNotification(this);
    // Freed while the bar's other members still exist. The pointer is null before the panels are
    // deleted, so a Notification arriving meanwhile stops at its test for it.
    FPanels.reset();
}

void TppWKVCustomStatusBar::SetImages(TCustomImageList* value)
{
    if (ReplaceNotifiedReference(this, FImages, value))
        Invalidate();
}

void TppWKVCustomStatusBar::SetSimplePanel(bool value)
{
    StorePanelValue(FSimplePanel, value, [this] { Invalidate(); });
}

void TppWKVCustomStatusBar::SetSimpleText(const QString& value)
{
    StorePanelValue(FSimpleText, value, [this] { Invalidate(); });
}

void TppWKVCustomStatusBar::SetSizeGrip(bool value)
{
    FSizeGrip = value;
    Invalidate();
}

void TppWKVCustomStatusBar::SetVisible(bool value)
{
    // Applies only when a hidden bar is about to show: its top goes to the lower edge of the
    // parent's client area before the inherited method makes it visible.
    if (value && !GetVisible() && FFixAlign)
        if (TWinControl* parent = GetParent())
            SetTop(parent->GetClientHeight());
    TCustomControl::SetVisible(value);
}

void TppWKVCustomStatusBar::SetUseSystemFont(bool value)
{
    StorePanelValue(FUseSystemFont, value, [this] { RefreshPanels(); });
}

TppWKVStatusPanel* TppWKVCustomStatusBar::GetPanelAt(const TPoint& point) const
{
    for (int32_t i = 0; i < FPanels->GetCount(); ++i) {
        TppWKVStatusPanel* panel = FPanels->GetItems(i);
        // PtInRect leaves out the right and bottom edges, so neighbours never both match. With
        // panels at 0 to 50 and 50 to 120, x = 50 belongs to the second.
        if (panel->CachedVisible && PtInRect(panel->CachedBounds, point))
            return panel;
    }
    return nullptr;
}

TRect TppWKVCustomStatusBar::GetPanelRect(const TppWKVStatusPanel* panel) const
{
    return panel && panel->CachedVisible ? panel->CachedBounds : TRect();
}

void TppWKVCustomStatusBar::InsetPanelContent(TppWKVStatusPanel* panel, TRect& rect)
{
    // Uses the margins fetched by the last LayoutPanels, and serves both painting and the placing
    // of hosted controls, so the two agree for a framed panel.
    if (panel->GetFramed()) {
        rect.Left += CachedPanelMargins.LeftWidth;
        rect.Top += CachedPanelMargins.TopHeight;
        rect.Right -= CachedPanelMargins.RightWidth;
        rect.Bottom -= CachedPanelMargins.BottomHeight;
    }
}

void TppWKVCustomStatusBar::AdjustPanelFont(TppWKVStatusPanel* panel, TFont* font)
{
    if (OnAdjustFont)
        OnAdjustFont(this, panel, font);
}

void TppWKVCustomStatusBar::PanelClicked(TppWKVStatusPanel* panel)
{
    if (OnPanelClick)
        OnPanelClick(this, panel);
}

void TppWKVCustomStatusBar::PanelDoubleClicked(TppWKVStatusPanel* panel)
{
    if (OnPanelDblClick)
        OnPanelDblClick(this, panel);
}

// Works in three passes: drop panels until the rest fit, hand out free width, then assign
// positions in collection order. With 300 available, take A at width 100 and view priority 100, B
// at 150 and 50, C at 100 and 20. The sum of 350 is too much, so C goes and 50 is free. If B may
// stretch without a limit it grows to 200, giving A 0 to 100 and B 100 to 300.
void TppWKVCustomStatusBar::LayoutPanels()
{
    if (FPanels->GetCount() == 0)
        return;
    CurrentTheme()->GetMargins(MARGIN_STATUS_PANEL, CachedPanelMargins);
    TRect area = GetClientRect();
    area.Top += 2;
    const int32_t available = area.Width();
    std::vector<TppWKVStatusPanel*> list;
    int32_t sum = 0;
    for (int32_t i = 0; i < FPanels->GetCount(); ++i) {
        TppWKVStatusPanel* panel = FPanels->GetItems(i);
        panel->CachedGripper = false;
        // A view priority of 0 takes the panel out of the layout before any widths are added up.
        panel->CachedVisible = panel->GetViewPriority() > 0;
        if (!panel->CachedVisible)
            continue;
        panel->CachedSize = panel->GetWidth();
        sum += panel->CachedSize;
        list.push_back(panel);
    }
    // Highest priority first, so the panel to drop is at the back. The sort is stable, so among
    // equal priorities the one latest in the collection goes first.
    std::stable_sort(list.begin(), list.end(), [](const TppWKVStatusPanel* a, const TppWKVStatusPanel* b) {
        return a->GetViewPriority() > b->GetViewPriority();
    });
    // Stops at the last remaining panel and at priority 100; since the list is sorted, a 100 at
    // the back means the rest are 100 as well. The sum may then still exceed the bar.
    while (sum > available && list.size() >= 2 && list.back()->GetViewPriority() < 100) {
        list.back()->CachedVisible = false;
        sum -= list.back()->CachedSize;
        list.pop_back();
    }
    int32_t free = available - sum;
    if (free > 0) {
        // Dropped panels have already left the list, so free width goes to visible panels alone.
        std::erase_if(list, [](const TppWKVStatusPanel* panel) { return panel->GetStretchPriority() == 0; });
        // Ascending this time, so the back holds the highest stretch priority and, among equals,
        // the latest panel.
        std::stable_sort(list.begin(), list.end(), [](const TppWKVStatusPanel* a, const TppWKVStatusPanel* b) {
            return a->GetStretchPriority() < b->GetStretchPriority();
        });
        while (!list.empty() && free > 0) {
            TppWKVStatusPanel* panel = list.back();
            list.pop_back();
            const int32_t maxSize = panel->GetMaxSize();
            int32_t size = panel->CachedSize + free;
            // A panel already at its upper limit takes nothing more.
            if (maxSize > 0)
                size = std::min(size, std::max(maxSize, panel->CachedSize));
            // What a limit keeps one panel from taking passes on to the next. A panel of 50 with a
            // limit of 100 and 80 free grows to 100 and leaves 30.
            free -= size - panel->CachedSize;
            panel->CachedSize = size;
        }
    }
    int32_t x = 0;
    for (int32_t i = 0; i < FPanels->GetCount(); ++i) {
        TppWKVStatusPanel* panel = FPanels->GetItems(i);
        // When the widths still exceed the bar, a panel that would start at or past the right edge
        // is hidden. One that starts before it keeps its full width and runs beyond the edge.
        if (panel->CachedVisible && x >= available)
            panel->CachedVisible = false;
        if (!panel->CachedVisible) {
            panel->CachedBounds = TRect();
            continue;
        }
        panel->CachedBounds = TRect(x, area.Top, x + panel->CachedSize, area.Bottom);
        x += panel->CachedSize;
        // True for a panel that ends exactly at the bar's right edge.
        panel->CachedGripper = panel->CachedBounds.Right == available;
    }
}

void TppWKVCustomStatusBar::RefreshPanels()
{
    if (GetComponentState().Contains(csDestroying))
        return;
    Invalidate();
    // Must come before the loop, which places the hosted controls by the bounds computed here.
    LayoutPanels();
    ++FUpdateCount;
    for (int32_t i = 0; i < FPanels->GetCount(); ++i) {
        TppWKVStatusPanel* panel = FPanels->GetItems(i);
        if (TControl* control = panel->GetControl()) {
            // The control of a hidden panel gets an empty rectangle, which takes it out of sight
            // without changing its own visibility flag.
            TRect r = panel->CachedVisible ? panel->CachedBounds : TRect();
            if (panel->CachedVisible)
                InsetPanelContent(panel, r);
            control->SetBoundsRect(r);
        }
    }
    --FUpdateCount;
}

bool TppWKVCustomStatusBar::GripShown() const
{
    const TForm* form = GetParentForm(this);
    if (!FSizeGrip || !form || form->GetWindowState() != wsNormal)
        return false;
    const TPoint barCorner = ClientToScreen({GetClientWidth(), GetClientHeight()});
    const TPoint formCorner = form->ClientToScreen({form->GetClientWidth(), form->GetClientHeight()});
    // The grip shows only where the bar's lower right corner is also the form's, in screen
    // coordinates. A bar with another control below it, or one on a maximized form, has none.
    return barCorner == formCorner;
}

TRect TppWKVCustomStatusBar::GripRect() const
{
    const TRect client = GetClientRect();
    // As wide as a vertical scroll bar: with a client width of 300 and a scroll bar of 17 it
    // covers 283 to 300.
    return TRect(client.Right - GetSystemMetrics(SM_CXVSCROLL), client.Top + 3, client.Right, client.Bottom);
}

void TppWKVCustomStatusBar::DrawPanelContent(TCanvas& canvas, const TRect& rect, TppWKVStatusPanel* panel, bool)
{
    TRect r = rect;
    InflateRect(r, -1, 0);
    // The lowest bit tells the painting helpers that the panel is disabled; the simple text in
    // Paint uses it the same way.
    const int32_t flags = StatusFlags | (panel->GetEnabled() ? 0 : 1);
    const int32_t index = panel->GetImageIndex();
    if (FImages && index >= 0) {
        const int32_t w = FImages->GetWidth(), h = FImages->GetHeight();
        const int32_t y = r.Top + (r.Height() - h) / 2;
        int32_t x = r.Left;
        if (panel->GetAlignment() == taRightJustify) {
            x = r.Right - w;
            // The text gives up the image's width and a gap of 4. With the content at 0 to 100 and
            // a 16 pixel image, the image starts at 84 and the text ends at 80. The left case
            // mirrors this, while a centred image takes no room from the text.
            r.Right -= w + 4;
        } else if (panel->GetAlignment() == taCenter) {
            x = r.Left + (r.Width() - w) / 2;
        } else {
            r.Left += w + 4;
        }
        if (panel->GetEnabled())
            FImages->Draw(canvas, x, y, index);
        else
            PaintThemedImage(canvas, Bounds(x, y, w, h), FImages, flags, index);
    }
    uint32_t format = DT_SINGLELINE | DT_VCENTER;
    if (panel->GetAlignment() == taRightJustify)
        format |= DT_RIGHT;
    else if (panel->GetAlignment() == taCenter)
        format |= DT_CENTER;
    if (panel->GetTextTruncation() == twEndEllipsis)
        format |= DT_END_ELLIPSIS;
    else if (panel->GetTextTruncation() == twPathEllipsis)
        format |= DT_PATH_ELLIPSIS;
    canvas.GetBrush()->SetStyle(bsClear);
    PaintThemedCaption(canvas, r, panel->GetText(), flags, format);
}

void TppWKVCustomStatusBar::Paint()
{
    TCanvas& canvas = *GetCanvas();
    TppWKVTheme& theme = *CurrentTheme();
    TRect client = GetClientRect();
    // The background covers the whole client area, so it has to be painted before panels, simple
    // text and grip.
    theme.PaintStatusBar(canvas, client, 0);
    TRect area = GetClientRect();
    area.Top += 2;
    if (!FSimplePanel) {
        for (int32_t i = 0; i < FPanels->GetCount(); ++i) {
            TppWKVStatusPanel* panel = FPanels->GetItems(i);
            if (!panel->CachedVisible)
                continue;
            if (panel->GetSeparator()) {
                TppWKVItemInfo info;
                info.ViewType = VIEW_STATUS_BAR;
                info.Enabled = true;
                info.IsVertical = true;
                // The separator takes the 10 pixels before the panel's left edge, which lie over
                // the end of the panel before it. Panels are painted in collection order, so that
                // panel's content is already there and the line comes out on top.
                TRect separator(panel->CachedBounds.Left - 10, panel->CachedBounds.Top, panel->CachedBounds.Left,
                                panel->CachedBounds.Bottom);
                theme.PaintSeparator(canvas, separator, info, false, true);
            }
            // Starting again from the base font keeps one panel's settings from carrying over to
            // the next. The panel's own settings follow, and the OnAdjustFont handler has the last
            // word.
            canvas.SetFont(FUseSystemFont ? ppWKMenuFont() : GetFont());
            panel->GetFontSettings()->Apply(canvas.GetFont());
            AdjustPanelFont(panel, canvas.GetFont());
            // A copy, so what the OnAdjustContentRect handler changes affects this painting alone.
            // Hit tests and hosted controls keep to the cached bounds.
            TRect content = panel->CachedBounds;
            InsetPanelContent(panel, content);
            if (OnAdjustContentRect)
                OnAdjustContentRect(this, panel, content);
            DrawPanelContent(canvas, content, panel, i == FPanels->GetCount() - 1);
        }
    } else if (!FSimpleText.isEmpty()) {
        canvas.SetFont(GetFont());
        canvas.GetBrush()->SetStyle(bsClear);
        TRect r = area;
        InflateRect(r, -4, 0);
        PaintThemedCaption(canvas, r, FSimpleText, StatusFlags | (GetEnabled() ? 0 : 1), DT_SINGLELINE | DT_VCENTER);
    }
    // Painted last, so the grip lies over a panel that reaches into the corner.
    if (GripShown()) {
        TRect grip = GripRect();
        theme.PaintStatusBar(canvas, grip, 3);
    }
}

void TppWKVCustomStatusBar::Resize()
{
    RefreshPanels();
    Invalidate();
    TCustomControl::Resize();
}

void TppWKVCustomStatusBar::Notification(TComponent* component, TOperation operation)
{
    TCustomControl::Notification(component, operation);
    if (operation != opRemove)
        return;
    if (component == FImages)
        FImages = nullptr;
    // The panels are already gone when notices arrive late in the bar's destruction.
    if (!FPanels)
        return;
    // A freed control takes its panel along.
    for (int32_t i = 0; i < FPanels->GetCount(); ++i) {
        TppWKVStatusPanel* panel = FPanels->GetItems(i);
        if (panel->FControl && static_cast<TComponent*>(panel->FControl) == component) {
            // Cleared before the delete, because the panel's destructor would otherwise raise and
            // repaint a control that is being freed.
            panel->FControl = nullptr;
            if (!GetComponentState().Contains(csDestroying))
                delete panel;
            // The delete has changed the collection, so the loop must not go on; SetControl lets
            // one panel at most hold the control.
            return;
        }
    }
}

void TppWKVCustomStatusBar::ControlListChanged(TControl* control, bool inserting)
{
    // While the bar is loading, the stored panels bring their own links to controls, so none are
    // made here. Controls without a window of their own get no panel either.
    if (FUpdateCount > 0 || GetComponentState().Contains(csLoading) || !dynamic_cast<TWinControl*>(control))
        return;
    if (inserting) {
        // A control that already has a panel keeps it, so no second one appears.
        if (!FPanels->FindPanel(control))
            FPanels->Add()->SetControl(control);
    } else if (TppWKVStatusPanel* panel = FPanels->FindPanel(control)) {
        // The control is leaving the bar, so the link is cut first and the panel's destructor
        // leaves it alone.
        panel->FControl = nullptr;
        delete panel;
    }
}

void TppWKVCustomStatusBar::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WKVM_THEMECHANGE:
        if (message.WParam == 2)
            RefreshPanels();
        return;
    case WM_ERASEBKGND: {
        // What hosted controls show through: the bar's own background.
        TRect client = GetClientRect();
        CurrentTheme()->PaintStatusBar(*ParamToPointer<TCanvas>(message.WParam), client, 0);
        // A nonzero result tells the sender that the background has been erased.
        message.Result = 1;
        return;
    }
    case CM_CONTROLLISTCHANGE:
        // The inherited handling goes first; panels follow the change after it. LParam is nonzero
        // for an inserted control and zero for a removed one.
        TCustomControl::Dispatch(message);
        if (auto* control = ParamToPointer<TControl>(message.WParam))
            ControlListChanged(control, message.LParam != 0);
        return;
    case WM_NCLBUTTONDOWN:
        // Follows from the hit test below: a press on the grip is answered as the lower right
        // border and so comes back as a non-client press, with its point in screen coordinates.
        if (message.WParam == HTBOTTOMRIGHT) {
            BeginGripDrag(LParamToPoint(message.LParam));
            return;
        }
        break;
    case WM_NCHITTEST:
        // The point comes in screen coordinates, while GripRect is in the bar's own.
        if (GripShown() && PtInRect(GripRect(), ScreenToClient(LParamToPoint(message.LParam)))) {
            message.Result = HTBOTTOMRIGHT;
            return;
        }
        break;
    default:
        break;
    }
    TCustomControl::Dispatch(message);
}

void TppWKVCustomStatusBar::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    // Starts the same drag for a press on the grip that arrives as an ordinary client press; the
    // point is turned into screen coordinates, as BeginGripDrag expects.
    if (button == mbLeft && GripShown() && PtInRect(GripRect(), {x, y}))
        BeginGripDrag(ClientToScreen({x, y}));
}

void TppWKVCustomStatusBar::BeginGripDrag(const TPoint& screenPoint)
{
    TForm* form = GetParentForm(this);
    if (!form)
        return;
    FGripDragging = true;
    // The start point and the form's size at that moment are the fixed base from which MouseMove
    // works out each new size.
    FGripStart = screenPoint;
    FGripFormSize = {form->GetWidth(), form->GetHeight()};
    // With the capture set, the bar keeps getting mouse moves when the pointer leaves it, until
    // MouseUp gives the capture back.
    SetCaptureControl(this);
}

void TppWKVCustomStatusBar::Click()
{
    TCustomControl::Click();
    // Click carries no position, so the panel is found from where the cursor is now. A click
    // outside the visible panels raises no panel event.
    if (TppWKVStatusPanel* panel = GetPanelAt(ScreenToClient(GetCursorPos())))
        PanelClicked(panel);
}

void TppWKVCustomStatusBar::DblClick()
{
    TCustomControl::DblClick();
    if (TppWKVStatusPanel* panel = GetPanelAt(ScreenToClient(GetCursorPos())))
        PanelDoubleClicked(panel);
}

void TppWKVCustomStatusBar::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    TCustomControl::MouseMove(shift, x, y);
    if (FGripDragging) {
        // The grip resizes the form, as the form's own corner would.
        const TPoint p = ClientToScreen({x, y});
        if (TForm* form = GetParentForm(this))
            form->SetBounds(form->GetLeft(), form->GetTop(), std::max(1, FGripFormSize.X + p.X - FGripStart.X),
                            std::max(1, FGripFormSize.Y + p.Y - FGripStart.Y));
        return;
    }
    const TppWKVStatusPanel* panel = GetPanelAt(x, y);
    // The bar's own hint follows the panel under the pointer and is emptied where there is none;
    // during a grip drag it is left as it was.
    SetHint(panel ? panel->GetHint() : QString());
}

void TppWKVCustomStatusBar::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    // Whichever button is released ends the drag, and the capture is given back before the
    // inherited handling runs.
    if (FGripDragging) {
        FGripDragging = false;
        SetCaptureControl(nullptr);
    }
    TCustomControl::MouseUp(button, shift, x, y);
}
