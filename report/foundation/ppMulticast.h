#pragma once
// Multicast events: a list of method values that all receive one call. A
// handler is a published method of its object (as any event bound by name)
// with the signature void(TObject* Sender, TObject* aParameters), so two
// handlers compare equal when object and method are the same. The list hears
// of the death of the handlers' objects and drops their entries.

#include "report/foundation/ppCollectionBase.h"
#include "report/foundation/ppComm.h"

#include <cstdint>
#include <functional>
#include <memory>

using TppMulticastNotifyEvent = std::function<void(TObject* Sender, TObject* aParameters)>;

// One handler: the object and the published method.
class TppMethodPointer : public TObject {
    VELMIRA_CLASS(TppMethodPointer, TObject)

public:
    explicit TppMethodPointer(const TMethod& aMethod) : FInstance(aMethod.Data), FCode(aMethod.Code) {}

    TObject* GetInstance() const { return FInstance; }
    const TMethodInfo* GetCode() const { return FCode; }
    // Both halves as one method value (the TMethod property).
    TMethod GetMethod() const { return {FInstance, FCode}; }

private:
    TObject* FInstance;
    const TMethodInfo* FCode;
};

class TppMethodPointerList : public TppCommunicator {
    VELMIRA_CLASS(TppMethodPointerList, TppCommunicator)

public:
    explicit TppMethodPointerList(TComponent* aOwner);

    int32_t GetCount() const { return FInnerList.GetCount(); }
    // Ignore a method already present; EPropertyError for a method that is not
    // a published method of its object with the multicast signature.
    void Add(const TMethod& aMethod);
    void Prepend(const TMethod& aMethod);
    int32_t IndexOf(const TMethod& aMethod) const;
    // Removes the first entry of the method.
    void Remove(const TMethod& aMethod);
    // Removes every entry of the object, the last first.
    void Remove(TObject* aInstance);
    TMethod GetMethodForIndex(int32_t aIndex) const;

    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;

protected:
    void Notification(TComponent* aComponent, TOperation aOperation) override;

private:
    void Insert(int32_t aIndex, const TMethod& aMethod);

    TppObjectList FInnerList{true};
};

class TppMulticastEvent : public TObject {
    VELMIRA_CLASS(TppMulticastEvent, TObject)

public:
    TppMulticastEvent();

    virtual void AddNotify(const TMethod& aHandler);
    virtual void RemoveNotify(const TMethod& aHandler);
    // Removes every handler of the listener.
    virtual void RemoveNotify(TObject* aListener);
    // Calls the handlers in list order; one removed meanwhile is not called.
    virtual void Notify(TObject* Sender, TObject* aParameters);
    virtual void PrependNotify(const TMethod& aHandler);
    bool GetEmpty() const { return FMethodPointers->GetCount() == 0; }

private:
    std::unique_ptr<TppMethodPointerList> FMethodPointers;
};
