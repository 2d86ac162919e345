#pragma once
// The design event hub: the communicator through which a report designer
// hears of changes to the objects it designs. The concrete hub, with its
// groups of multicast events, belongs to a designer; this program has none.

#include "platform/ui/Messages.h"
#include "report/foundation/ppComm.h"
#include "report/foundation/ppMulticast.h"

#include <QString>

#include <cstdint>

// The parameters of the hub's before-change event.
class TppPropertyChangeParams : public TObject {
    VELMIRA_CLASS(TppPropertyChangeParams, TObject)

public:
    TppPropertyChangeParams() = default;

    TppCommunicator* Component = nullptr;
    QString PropertyName;
};

// The parameters of the viewer's mouse-down, mouse-move and mouse-up
// multicast events; the viewer keeps one and updates it for each event.
class TppMouseEventParams : public TObject {
    VELMIRA_CLASS(TppMouseEventParams, TObject)

public:
    TppMouseEventParams(TMouseButton aButton, TShiftState aShift, int32_t aX, int32_t aY);

    void Update(TMouseButton aButton, TShiftState aShift, int32_t aX, int32_t aY);

    TMouseButton GetButton() const { return FButton; }
    void SetButton(TMouseButton aValue) { FButton = aValue; }
    TShiftState GetShift() const { return FShift; }
    void SetShift(TShiftState aValue) { FShift = aValue; }
    int32_t GetX() const { return FX; }
    void SetX(int32_t aValue) { FX = aValue; }
    int32_t GetY() const { return FY; }
    void SetY(int32_t aValue) { FY = aValue; }
    TPoint GetCursorPos() const { return {FX, FY}; }

private:
    TMouseButton FButton;
    TShiftState FShift;
    int32_t FX;
    int32_t FY;
};

// The parameters of the multicast events about a page.
class TppPageEventParams : public TObject {
    VELMIRA_CLASS(TppPageEventParams, TObject)

public:
    TppPageEventParams() = default;

    TObject* GetPage() const { return FPage; }
    void SetPage(TObject* aValue) { FPage = aValue; }

private:
    TObject* FPage = nullptr;
};

class TppDesignEventHub : public TppCommunicator {
    VELMIRA_CLASS(TppDesignEventHub, TppCommunicator)

public:
    explicit TppDesignEventHub(TComponent* aOwner);

    TppMulticastEvent& GetBeforePropertyChange() { return FBeforePropertyChange; }
    TppMulticastEvent& GetAfterPropertyChange() { return FAfterPropertyChange; }
    const TppPropertyChangeParams& GetPropertyChangeParams() const { return FPropertyChangeParams; }

    // Fills the change parameters with the object and the property and fires
    // the before-change event with them.
    void PropertyChanging(TppCommunicator* aSender, const QString& aPropertyName);
    // Fires the after-change event without parameters.
    void PropertyChanged(TppCommunicator* aSender);
    // Hands a design message to the designer's events: nothing while the hub
    // is being destroyed, nothing for the ids that are not routed.
    void RouteDesignMessage(TppCommunicator* aSender, int32_t aMsg, TObject* aParam);
    // 1124..1156 except 1130, 1133, 1141, 1144 and 1150.
    static bool IsRoutedMessage(int32_t aMsg);

protected:
    // Fires the designer's event (or events) of a routed message.
    virtual void DesignMessage(TppCommunicator* aSender, int32_t aMsg, TObject* aParam) = 0;

private:
    TppMulticastEvent FBeforePropertyChange;
    TppMulticastEvent FAfterPropertyChange;
    TppPropertyChangeParams FPropertyChangeParams;
};
