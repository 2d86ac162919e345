/*
 * Passes property changes and design messages on to a designer's listeners. A change is announced
 * in two steps, PropertyChanging with the shared parameter object and PropertyChanged without
 * parameters, while RouteDesignMessage filters message ids before the derived hub's DesignMessage
 * sees them.
 */
#include "report/foundation/ppDesignEventHub.h"

VELMIRA_CLASS_INFO(TppPropertyChangeParams, table) {}

VELMIRA_CLASS_INFO(TppMouseEventParams, table) {}

TppMouseEventParams::TppMouseEventParams(TMouseButton aButton, TShiftState aShift, int32_t aX, int32_t aY)
    : FButton(aButton), FShift(aShift), FX(aX), FY(aY)
{
}

void TppMouseEventParams::Update(TMouseButton aButton, TShiftState aShift, int32_t aX, int32_t aY)
{
    FButton = aButton;
    FShift = aShift;
    FX = aX;
    FY = aY;
}

VELMIRA_CLASS_INFO(TppPageEventParams, table) {}

VELMIRA_CLASS_INFO(TppDesignEventHub, table) {}

TppDesignEventHub::TppDesignEventHub(TComponent* aOwner) : TppCommunicator(aOwner) {}

void TppDesignEventHub::PropertyChanging(TppCommunicator* aSender, const QString& aPropertyName)
{
    // One object serves every change, so a listener that keeps the pointer sees the values of the
    // next change.
    FPropertyChangeParams.Component = aSender;
    FPropertyChangeParams.PropertyName = aPropertyName;
    FBeforePropertyChange.Notify(aSender, &FPropertyChangeParams);
}

void TppDesignEventHub::PropertyChanged(TppCommunicator* aSender)
{
    FAfterPropertyChange.Notify(aSender, nullptr);
}

// For example, 1134 is routed, while 1133 is excluded by its case and 1157 lies past the range.
bool TppDesignEventHub::IsRoutedMessage(int32_t aMsg)
{
    switch (aMsg) {
    case 1130:
    case 1133:
    case 1141:
    case 1144:
    case 1150:
        return false;
    default:
        return aMsg >= 1124 && aMsg <= 1156;
    }
}

void TppDesignEventHub::RouteDesignMessage(TppCommunicator* aSender, int32_t aMsg, TObject* aParam)
{
    if (!GetComponentState().Contains(csDestroying) && IsRoutedMessage(aMsg))
        DesignMessage(aSender, aMsg, aParam);
}
