/*
 * Turns what Qt recognises into the gesture steps a control hears. GrabGestures asks Qt for the
 * gesture types behind the chosen set, going by the Kinds table. GestureInfoOf later maps each
 * recognised gesture to an id, flags and client coordinates, and tells whether the control takes
 * it. TTouchManager holds the chosen set and reports a change through OnChange.
 */
#include "platform/ui/Gestures.h"

#include <QGesture>
#include <QWidget>

#include <cmath>
#include <numbers>

namespace {

// The Qt gesture each interactive gesture comes from; a zoom and a turn are
// one pinch.
struct TGestureKind {
    TInteractiveGesture Gesture;
    Qt::GestureType Type;
};
constexpr TGestureKind Kinds[] = {{igZoom, Qt::PinchGesture},
                                  {igRotate, Qt::PinchGesture},
                                  {igPan, Qt::PanGesture},
                                  {igPressAndTap, Qt::TapAndHoldGesture}};

// A step in mid-gesture has no flags; a cancelled gesture ends like a finished one, so a listener
// hears gfEnd for both.
TInteractiveGestureFlags FlagsOf(Qt::GestureState state)
{
    switch (state) {
    case Qt::GestureStarted:
        return {gfBegin};
    case Qt::GestureFinished:
    case Qt::GestureCanceled:
        return {gfEnd};
    default:
        return {};
    }
}

TPoint ClientPoint(const QWidget& widget, const QPointF& screen)
{
    const QPoint p = widget.mapFromGlobal(screen.toPoint());
    return {p.x(), p.y()};
}

} // namespace

VELMIRA_CLASS_INFO(TTouchManager, table)
{
    table.Property("InteractiveGestures", &TTouchManager::GetInteractiveGestures,
                   &TTouchManager::SetInteractiveGestures)
        .Default(TInteractiveGestures{});
}

void TTouchManager::SetInteractiveGestures(const TInteractiveGestures& value)
{
    // An equal set stays silent, so OnChange fires for a real change only, also when Assign copies
    // the set.
    if (value == FInteractiveGestures)
        return;
    FInteractiveGestures = value;
    if (OnChange)
        OnChange(this);
}

void TTouchManager::Assign(TPersistent* source)
{
    if (const auto* other = dynamic_cast<const TTouchManager*>(source))
        SetInteractiveGestures(other->FInteractiveGestures);
    else
        inherited::Assign(source);
}

void GrabGestures(QWidget& widget, const TInteractiveGestures& gestures)
{
    widget.setAttribute(Qt::WA_AcceptTouchEvents, !gestures.Empty());
    // All types are released before the first is grabbed: in a single loop {igZoom} would grab the
    // pinch and the igRotate entry would drop it again.
    for (const TGestureKind& kind : Kinds)
        widget.ungrabGesture(kind.Type);
    for (const TGestureKind& kind : Kinds)
        if (gestures.Contains(kind.Gesture))
            widget.grabGesture(kind.Type);
}

bool GestureInfoOf(const QGesture& gesture, const QWidget& widget, const TInteractiveGestures& taken,
                   TGestureEventInfo& info)
{
    info = {};
    info.Flags = FlagsOf(gesture.state());
    TInteractiveGesture kind;
    if (const auto* pinch = qobject_cast<const QPinchGesture*>(&gesture)) {
        // One pinch reports both motions; a step in which the angle changed counts as a turn,
        // otherwise as a zoom.
        const bool turn = pinch->changeFlags().testFlag(QPinchGesture::RotationAngleChanged);
        kind = turn ? igRotate : igZoom;
        info.GestureID = turn ? igiRotate : igiZoom;
        info.Location = ClientPoint(widget, pinch->centerPoint());
        // A scale factor of 1.5 gives 150.
        info.Distance = static_cast<int32_t>(std::lround(pinch->totalScaleFactor() * 100));
        // Qt turns clockwise in degrees.
        info.Angle = -pinch->totalRotationAngle() * std::numbers::pi / 180;
    } else if (const auto* pan = qobject_cast<const QPanGesture*>(&gesture)) {
        kind = igPan;
        info.GestureID = igiPan;
        info.Location = ClientPoint(widget, (pan->hasHotSpot() ? pan->hotSpot() : QPointF()) + pan->offset());
    } else if (const auto* hold = qobject_cast<const QTapAndHoldGesture*>(&gesture)) {
        kind = igPressAndTap;
        info.GestureID = igiPressAndTap;
        info.Location = ClientPoint(widget, hold->position());
    } else {
        return false;
    }
    // Checked last, since only the step itself tells a zoom from a turn; info is filled even when
    // the answer is false.
    return taken.Contains(kind);
}
