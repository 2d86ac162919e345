#pragma once
// The two containers that hold the viewer's paint box. TppScrollBox is a
// scroll box that reports every movement of its bars and can leave its
// background unerased for a moment (while the viewer resizes, erasing would
// flash the paper colour). TppScrollablePaintBox is no control: two
// free-standing scroll bars at the bottom and right of a parent around a
// client-aligned paint box, which the continuous viewer drives itself.

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "report/foundation/ppTypes.h"

#include <functional>
#include <memory>

using TppScrollInViewEvent = std::function<void(TObject* Sender, TControl* aControl, bool& Accept)>;

class TppScrollBox : public TScrollBox {
    VELMIRA_CLASS(TppScrollBox, TScrollBox)

public:
    explicit TppScrollBox(TComponent* aOwner);
    ~TppScrollBox() override;

    bool GetEraseBackground() const { return FEraseBackground; }
    // Erasing comes back on its own a second after it was turned off.
    void SetEraseBackground(bool aValue);

    TppScrollInViewEvent OnScrollInView;
    TppVerticalScrollEvent OnVerticalScroll;
    TppHorizontalScrollEvent OnHorizontalScroll;

protected:
    virtual void DoVerticalScroll(int16_t aPosition, TppVerticalScrollEventType aEventType);
    virtual void DoHorizontalScroll(int16_t aPosition, TppHorizontalScrollEventType aEventType);
    void Dispatch(TMessage& message) override;
    void AutoScrollInView(TControl* control) override;

private:
    bool FEraseBackground = true;
    std::unique_ptr<TTimer> FTimer;
};

class TppScrollablePaintBox {
public:
    // The two bars on the parent, hidden: the horizontal one along the
    // bottom, the vertical one along the right, changes of 10 and 100.
    explicit TppScrollablePaintBox(TWinControl* aParent);
    ~TppScrollablePaintBox();
    TppScrollablePaintBox(const TppScrollablePaintBox&) = delete;
    TppScrollablePaintBox& operator=(const TppScrollablePaintBox&) = delete;

    TScrollBar* GetHorizontalScrollBar() const { return FHorizontalScrollBar; }
    TScrollBar* GetVerticalScrollbar() const { return FVerticalScrollbar; }
    // The paint box given from outside; else one of its own, made on the
    // parent on first use (the parent owns it).
    TPaintBox* GetPaintBox();
    // Takes the old outside paint box off the parent; a new one takes the
    // place of the own one.
    void SetPaintBox(TPaintBox* aValue);
    bool GetVisible() const { return FVisible; }
    // Shows or hides both bars and the paint box.
    void SetVisible(bool aValue);

private:
    TScrollBar* MakeBar(TScrollBarKind aKind, TAlign aAlign);

    TWinControl* FParent;
    TScrollBar* FHorizontalScrollBar = nullptr;
    TScrollBar* FVerticalScrollbar = nullptr;
    TPaintBox* FInternalPaintBox = nullptr;
    TPaintBox* FPaintBox = nullptr;
    bool FVisible = false;
};

// Streaming of the scroll box; safe to call again.
void ppRegisterScrollBoxClasses();
