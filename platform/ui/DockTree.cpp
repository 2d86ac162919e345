#include "platform/ui/DockTree.h"

#include <algorithm>

namespace {

constexpr int32_t GrabberSize = 12;

} // namespace

TDockTree::TDockTree(TWinControl* site) : FSite(site) {}

TDockTree::~TDockTree() = default;

bool TDockTree::Horizontal() const
{
    return FSite->GetAlign() == alTop || FSite->GetAlign() == alBottom;
}

void TDockTree::InsertControl(TControl* control)
{
    if (std::find(FClients.begin(), FClients.end(), control) != FClients.end())
        return;
    FClients.push_back(control);
    control->SetAlign(alNone);
    control->SetParent(FSite);
    FSite->Realign();
    FSite->Invalidate();
}

void TDockTree::RemoveControl(TControl* control)
{
    std::erase(FClients, control);
    std::erase_if(FZones, [control](const TZone& zone) { return zone.Control == control; });
    FSite->Realign();
    FSite->Invalidate();
}

TForm* FloatControl(TControl* control, const TPoint& screenPoint)
{
    const int32_t width = control->GetWidth(), height = control->GetHeight();
    auto* floating = new TForm(Application());
    floating->SetBorderStyle(bsSizeToolWin);
    floating->SetCaption(control->GetText());
    floating->SetBounds(screenPoint.X, screenPoint.Y, width, height);
    floating->SetClientSize(width, height);
    control->SetParent(floating);
    control->SetAlign(alClient);
    control->Show();
    floating->Show();
    return floating;
}

TForm* TDockTree::FloatControl(TControl* control, const TPoint& screenPoint)
{
    RemoveControl(control);
    return ::FloatControl(control, screenPoint);
}

void TDockTree::ResetBounds(const TRect& clientRect)
{
    FZones.clear();
    std::vector<TControl*> shown;
    std::copy_if(FClients.begin(), FClients.end(), std::back_inserter(shown),
                 [this](TControl* c) { return c->GetVisible() && c->GetParent() == FSite; });
    if (shown.empty())
        return;
    const bool across = Horizontal();
    const int32_t length = across ? clientRect.Width() : clientRect.Height();
    const auto count = static_cast<int32_t>(shown.size());
    for (int32_t i = 0; i < count; ++i) {
        // The last zone takes what the division leaves.
        const int32_t from = length * i / count, to = length * (i + 1) / count;
        const TRect zone = across ? TRect(clientRect.Left + from, clientRect.Top, clientRect.Left + to, clientRect.Bottom)
                                  : TRect(clientRect.Left, clientRect.Top + from, clientRect.Right, clientRect.Top + to);
        FZones.push_back({shown[static_cast<size_t>(i)], zone});
        TRect rect = zone;
        AdjustDockRect(shown[static_cast<size_t>(i)], rect);
        shown[static_cast<size_t>(i)]->SetBoundsRect(rect);
    }
}

TRect TDockTree::ZoneOf(const TControl* control) const
{
    const auto zone =
        std::find_if(FZones.begin(), FZones.end(), [control](const TZone& z) { return z.Control == control; });
    return zone == FZones.end() ? TRect() : zone->Rect;
}

void TDockTree::PaintSite(TCanvas& canvas)
{
    for (const TZone& zone : FZones)
        PaintDockFrame(canvas, zone.Control, zone.Rect);
}

bool TDockTree::MouseDown(const TPoint& point)
{
    for (const TZone& zone : FZones) {
        TRect client = zone.Rect;
        AdjustDockRect(zone.Control, client);
        if (!PtInRect(zone.Rect, point) || PtInRect(client, point))
            continue;
        TControl* control = zone.Control;
        if (PtInRect(CloseRect(zone.Rect), point)) {
            control->Hide();
            FSite->Realign();
            FSite->Invalidate();
        } else {
            FloatControl(control, FSite->ClientToScreen(point));
        }
        return true;
    }
    return false;
}

TRect TDockTree::CloseRect(const TRect& zone) const
{
    if (Horizontal())
        return {zone.Left + 1, zone.Top + 1, zone.Left + GrabberSize - 1, zone.Top + GrabberSize - 1};
    return {zone.Right - GrabberSize, zone.Top + 1, zone.Right - 2, zone.Top + GrabberSize - 1};
}

void TDockTree::AdjustDockRect(TControl* /*control*/, TRect& rect)
{
    if (Horizontal())
        rect.Left += GrabberSize;
    else
        rect.Top += GrabberSize;
}

void TDockTree::PaintDockFrame(TCanvas& canvas, TControl* /*control*/, const TRect& rect)
{
    TRect close = CloseRect(rect);
    for (int32_t offset : {3, 6}) {
        TRect line = Horizontal() ? TRect(rect.Left + offset, close.Bottom + 2, rect.Left + offset + 3, rect.Bottom - 2)
                                  : TRect(rect.Left + 2, rect.Top + offset, close.Left - 2, rect.Top + offset + 3);
        DrawEdge(canvas, line, BDR_RAISEDINNER, BF_RECT);
    }
    DrawFrameControl(canvas, close, DFC_CAPTION, DFCS_CAPTIONCLOSE);
}
