#pragma once
// Touch gestures. Qt recognises them from a touch screen's or a touch pad's
// input; a control takes the interactive gestures its Touch settings name
// (its window then accepts touch input and asks Qt for them) and hears each
// step of one as WM_GESTURE, with the system's gesture ids and flags. Qt has
// no two-finger tap: that gesture is never heard here.

#include "platform/core/Classes.h"
#include "platform/graphics/Region.h"

#include <cstdint>
#include <functional>

class QGesture;
class QWidget;

VELMIRA_ENUM(TInteractiveGesture, uint8_t, igZoom, igPan, igRotate, igTwoFingerTap, igPressAndTap)
using TInteractiveGestures = TSet<TInteractiveGesture, 8>;
VELMIRA_ENUM(TInteractiveGestureFlag, uint8_t, gfBegin, gfInertia, gfEnd)
using TInteractiveGestureFlags = TSet<TInteractiveGestureFlag, 8>;

// The system's ids of the interactive gestures.
constexpr int32_t igiZoom = 3, igiPan = 4, igiRotate = 5, igiTwoFingerTap = 6, igiPressAndTap = 7;

// A gesture's step; LParam points at its TGestureEventInfo, a handled step
// answers 1.
constexpr uint32_t WM_GESTURE = 0x0119;

struct TGestureEventInfo {
    int32_t GestureID = 0;
    // Where it happens, in the control's client coordinates: the middle of
    // a zoom or a turn, the finger of a pan or a press.
    TPoint Location;
    TInteractiveGestureFlags Flags;
    // A zoom's spread against its start, in percent.
    int32_t Distance = 0;
    // A turn's angle from its start, in radians, counter-clockwise.
    double Angle = 0;
};

// The touch settings of a control.
class TTouchManager : public TPersistent {
    VELMIRA_CLASS(TTouchManager, TPersistent)

public:
    const TInteractiveGestures& GetInteractiveGestures() const { return FInteractiveGestures; }
    void SetInteractiveGestures(const TInteractiveGestures& value);
    void Assign(TPersistent* source) override;

    std::function<void(TObject*)> OnChange;

private:
    TInteractiveGestures FInteractiveGestures;
};

// Makes the window accept touch input and ask Qt for the gestures named,
// and for no others.
void GrabGestures(QWidget& widget, const TInteractiveGestures& gestures);
// The step of a gesture Qt recognised, for a control whose window is
// widget; false for a gesture not among those taken.
bool GestureInfoOf(const QGesture& gesture, const QWidget& widget, const TInteractiveGestures& taken,
                   TGestureEventInfo& info);
