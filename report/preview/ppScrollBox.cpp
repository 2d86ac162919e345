/*
 * Implements a scroll box that reports its bar movements through events, and a helper that places
 * two separate scroll bars and a paint box on a parent window. The scroll box watches its own
 * window messages: it can swallow background erasing until a timer turns it on again, and it
 * passes each scroll message to the inherited code before raising its event. The helper works with
 * either a paint box given from outside or one it makes itself, and the outside one takes
 * precedence.
 */
#include "report/preview/ppScrollBox.h"

#include "platform/ui/SystemMetrics.h"

#include <mutex>

// ---------------------------------------------------------------------------
// TppScrollBox

VELMIRA_CLASS_INFO(TppScrollBox, table)
{
    using B = TppScrollBox;
    table.Property("OnScrollInView", &B::OnScrollInView, &B::OnScrollInView).TypeName("TppScrollInViewEvent");
    table.Property("OnVerticalScroll", &B::OnVerticalScroll, &B::OnVerticalScroll)
        .TypeName("TppVerticalScrollEvent");
    table.Property("OnHorizontalScroll", &B::OnHorizontalScroll, &B::OnHorizontalScroll)
        .TypeName("TppHorizontalScrollEvent");
}

TppScrollBox::TppScrollBox(TComponent* aOwner) : TScrollBox(aOwner) {}

TppScrollBox::~TppScrollBox() = default;

void TppScrollBox::SetEraseBackground(bool aValue)
{
    FEraseBackground = aValue;
    if (!FTimer) {
        FTimer = std::make_unique<TTimer>(nullptr);
        // The box owns the timer, so the captured pointer lasts as long as the timer does.
        FTimer->OnTimer = [this](TObject*) {
            FTimer->SetEnabled(false);
            FEraseBackground = true;
        };
    }
    // Restarts the second.
    FTimer->SetEnabled(false);
    // Repeated calls, as during a resize, keep pushing the moment back, so erasing returns only
    // after the last of them.
    FTimer->SetEnabled(true);
}

void TppScrollBox::DoVerticalScroll(int16_t aPosition, TppVerticalScrollEventType aEventType)
{
    if (OnVerticalScroll)
        OnVerticalScroll(this, aPosition, aEventType);
}

void TppScrollBox::DoHorizontalScroll(int16_t aPosition, TppHorizontalScrollEventType aEventType)
{
    if (OnHorizontalScroll)
        OnHorizontalScroll(this, aPosition, aEventType);
}

void TppScrollBox::Dispatch(TMessage& message)
{
    if (message.Msg == WM_ERASEBKGND && !FEraseBackground) {
        // A result of 1 tells Windows that the background has been dealt with.
        message.Result = 1;
        return;
    }
    // The inherited handling goes first, so the bar position read below is the one after the
    // scroll.
    TScrollBox::Dispatch(message);
    if (message.Msg != WM_VSCROLL && message.Msg != WM_HSCROLL)
        return;
    // Codes above SB_ENDSCROLL are cut down to it, so the casts below stay within the known scroll
    // codes.
    const uint16_t code = std::min<uint16_t>(LoWord(message.WParam), SB_ENDSCROLL);
    const bool vertical = message.Msg == WM_VSCROLL;
    // The thumb's messages carry their own position; the others leave the
    // bar where the scrolling put it.
    const bool thumb = code == SB_THUMBPOSITION || code == SB_THUMBTRACK;
    const TControlScrollBar* bar = vertical ? GetVertScrollBar() : GetHorzScrollBar();
    const auto position = thumb ? static_cast<int16_t>(HiWord(message.WParam))
                                : static_cast<int16_t>(bar->GetPosition());
    if (vertical)
        DoVerticalScroll(position, static_cast<TppVerticalScrollEventType>(code));
    else
        DoHorizontalScroll(position, static_cast<TppHorizontalScrollEventType>(code));
}

void TppScrollBox::AutoScrollInView(TControl* control)
{
    // Scrolling goes ahead unless a handler sets this to false.
    bool accept = true;
    if (OnScrollInView)
        OnScrollInView(this, control, accept);
    if (accept)
        TScrollBox::AutoScrollInView(control);
}

// ---------------------------------------------------------------------------
// TppScrollablePaintBox

TppScrollablePaintBox::TppScrollablePaintBox(TWinControl* aParent) : FParent(aParent)
{
    FHorizontalScrollBar = MakeBar(sbHorizontal, alBottom);
    FHorizontalScrollBar->SetHeight(GetSystemMetrics(SM_CYHSCROLL));
    FVerticalScrollbar = MakeBar(sbVertical, alRight);
    FVerticalScrollbar->SetWidth(GetSystemMetrics(SM_CYVSCROLL));
}

TppScrollablePaintBox::~TppScrollablePaintBox()
{
    // Must run while the parent still exists, because the parent owns the bars as well. An own
    // paint box is left to the parent.
    delete FHorizontalScrollBar;
    delete FVerticalScrollbar;
}

TScrollBar* TppScrollablePaintBox::MakeBar(TScrollBarKind aKind, TAlign aAlign)
{
    auto* bar = new TScrollBar(FParent);
    bar->SetKind(aKind);
    bar->SetParent(FParent);
    bar->SetAlign(aAlign);
    bar->SetVisible(false);
    bar->SetSmallChange(10);
    bar->SetLargeChange(100);
    return bar;
}

TPaintBox* TppScrollablePaintBox::GetPaintBox()
{
    if (FPaintBox)
        return FPaintBox;
    if (!FInternalPaintBox) {
        FInternalPaintBox = new TPaintBox(FParent);
        FInternalPaintBox->SetParent(FParent);
        FInternalPaintBox->SetAlign(alClient);
    }
    return FInternalPaintBox;
}

void TppScrollablePaintBox::SetPaintBox(TPaintBox* aValue)
{
    // The old outside box only loses its parent; it is not freed here.
    if (FPaintBox)
        FPaintBox->SetParent(nullptr);
    FPaintBox = aValue;
    if (!aValue)
        return;
    // Pointers obtained earlier from GetPaintBox for the own box are no longer valid after this.
    // If the outside box is later taken away with null, GetPaintBox makes a new own one.
    delete FInternalPaintBox;
    FInternalPaintBox = nullptr;
    aValue->SetParent(FParent);
}

void TppScrollablePaintBox::SetVisible(bool aValue)
{
    FVisible = aValue;
    FHorizontalScrollBar->SetVisible(aValue);
    FVerticalScrollbar->SetVisible(aValue);
    // Does not create a paint box: if none has been made or given yet, only the bars change.
    if (TPaintBox* box = FPaintBox ? FPaintBox : FInternalPaintBox)
        box->SetVisible(aValue);
}

void ppRegisterScrollBoxClasses()
{
    static std::once_flag once;
    std::call_once(once, [] { RegisterClasses({TppScrollBox::ClassInfo()}); });
}
