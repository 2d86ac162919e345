#include "platform/ui/ComCtrls.h"

#include "platform/graphics/TextDraw.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// TTabSheet

TTabSheet::TTabSheet(TComponent* owner) : TCustomControl(owner)
{
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csOpaque};
    SetVisible(false);
    SetAlign(alClient);
}

TTabSheet::~TTabSheet()
{
    if (FPageControl)
        FPageControl->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* value)
{
    if (value == FPageControl)
        return;
    if (FPageControl)
        FPageControl->RemovePage(this);
    FPageControl = value;
    SetParent(value);
    if (value)
        value->InsertPage(this);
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
    FTabVisible = value;
    if (FPageControl) {
        if (!value && FPageControl->GetActivePage() == this)
            FPageControl->SetActivePage(FPageControl->FindNextPage(this, true));
        FPageControl->Invalidate();
    }
}

void TTabSheet::Dispatch(TMessage& message)
{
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
    if (!FActivePage)
        SetActivePage(page);
    Invalidate();
}

void TPageControl::RemovePage(TTabSheet* page)
{
    TTabSheet* next = page == FActivePage ? FindNextPage(page, true) : FActivePage;
    // The sheet leaving needs no hiding.
    if (page == FActivePage)
        FActivePage = nullptr;
    std::erase(FPages, page);
    SetActivePage(next == page ? nullptr : next);
    Invalidate();
}

void TPageControl::SetActivePage(TTabSheet* value)
{
    if (value && value->FPageControl != this)
        throw EInvalidOperation(QStringLiteral("TPageControl.SetActivePage: the sheet is not one of its pages"));
    if (value == FActivePage)
        return;
    const bool hadFocus = FActivePage && Screen()->GetActiveControl() &&
                          ControlContains(FActivePage, Screen()->GetActiveControl());
    if (value)
        value->SetVisible(true);
    if (FActivePage)
        FActivePage->SetVisible(false);
    FActivePage = value;
    if (hadFocus && value && value->CanFocus())
        value->SelectFirst();
    Invalidate();
}

void TPageControl::SetActivePageIndex(int32_t value)
{
    SetActivePage(value < 0 ? nullptr : GetPage(value));
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* current, bool goForward) const
{
    const auto count = static_cast<int32_t>(FPages.size());
    if (count == 0)
        return nullptr;
    const auto it = std::find(FPages.begin(), FPages.end(), current);
    int32_t index = it == FPages.end() ? (goForward ? -1 : 0) : static_cast<int32_t>(it - FPages.begin());
    for (int32_t step = 0; step < count; ++step) {
        index = (index + (goForward ? 1 : -1) + count) % count;
        if (FPages[static_cast<size_t>(index)]->GetTabVisible())
            return FPages[static_cast<size_t>(index)];
    }
    return nullptr;
}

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
    return GetCanvas()->TextHeight(QStringLiteral("Wg")) + TabPadding;
}

TRect TPageControl::TabRect(int32_t index)
{
    GetCanvas()->SetFont(GetFont());
    int32_t left = 2;
    for (int32_t i = 0; i < GetPageCount(); ++i) {
        const TTabSheet* page = FPages[static_cast<size_t>(i)];
        if (!page->GetTabVisible())
            continue;
        const int32_t width = GetCanvas()->TextWidth(StripHotkey(page->GetCaption())) + 2 * TabPadding;
        if (i == index)
            return TRect(left, 2, left + width, 2 + TabHeight());
        left += width;
    }
    return TRect();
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
    rect.Top += TabHeight() + 2;
    InflateRect(rect, -4, -4);
}

void TPageControl::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_GETDLGCODE:
        message.Result = DLGC_WANTARROWS;
        return;
    case CM_DIALOGKEY:
        // Ctrl+Tab turns the pages while the focus is on them.
        if (message.WParam == VK_TAB && KeyDataToShiftState(message.LParam).Contains(ssCtrl) &&
            Screen()->GetActiveControl() && ControlContains(this, Screen()->GetActiveControl())) {
            SelectNextPage(!KeyDataToShiftState(message.LParam).Contains(ssShift));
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
    if (key == VK_LEFT || key == VK_RIGHT)
        SelectNextPage(key == VK_RIGHT);
}

void TPageControl::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    if (button == mbLeft)
        if (const int32_t index = IndexOfTabAt(x, y); index >= 0) {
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
            tab.Bottom += 1;
        }
        canvas.GetBrush()->SetColor(GetColor());
        canvas.FillRect(tab);
        DrawEdge(canvas, tab, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_SOFT);
        TRect text = tab;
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
    SetPosition(FPosition);
}

void TUpDown::SetMax(int32_t value)
{
    FMax = value;
    SetPosition(FPosition);
}

void TUpDown::SetPosition(int32_t value)
{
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
    int64_t next = int64_t(FPosition) + (button == btNext ? FIncrement : -FIncrement);
    if (next > high)
        next = FWrap ? low : high;
    else if (next < low)
        next = FWrap ? high : low;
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
        if (message.WParam == RepeatTimer && FHeld) {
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
        FHeldButton = y < GetClientHeight() / 2 ? btNext : btPrev;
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
    const int32_t middle = client.Height() / 2;
    TRect up(client.Left, client.Top, client.Right, middle);
    TRect down(client.Left, middle, client.Right, client.Bottom);
    const uint32_t inactive = GetEnabled() ? 0 : DFCS_INACTIVE;
    DrawFrameControl(canvas, up, DFC_SCROLL,
                     DFCS_SCROLLUP | inactive | (FHeld && FHeldButton == btNext ? DFCS_PUSHED : 0u));
    DrawFrameControl(canvas, down, DFC_SCROLL,
                     DFCS_SCROLLDOWN | inactive | (FHeld && FHeldButton == btPrev ? DFCS_PUSHED : 0u));
}

VELMIRA_CLASS_INFO(TUpDown, table)
{
    table.Property("Min", &TUpDown::GetMin, &TUpDown::SetMin).Default(0);
    table.Property("Max", &TUpDown::GetMax, &TUpDown::SetMax).Default(100);
    table.Property("Position", &TUpDown::GetPosition, &TUpDown::SetPosition).Default(0);
    table.Property("Increment", &TUpDown::GetIncrement, &TUpDown::SetIncrement).Default(1);
    table.Property("Wrap", &TUpDown::GetWrap, &TUpDown::SetWrap).Default(false);
}
