/*
 * Keeps an ordered list of handlers, each an object paired with one of its methods, and calls them
 * in turn when the event fires. TppMulticastEvent hands its work to a TppMethodPointerList, where
 * Add and Prepend both end in Insert, which checks the method and asks to hear of the end of its
 * object. That news comes back through Notify or Notification, which drop the object's entries.
 */
#include "report/foundation/ppMulticast.h"

#include <vector>

VELMIRA_CLASS_INFO(TppMethodPointer, table) {}

VELMIRA_CLASS_INFO(TppMethodPointerList, table) {}

TppMethodPointerList::TppMethodPointerList(TComponent* aOwner) : TppCommunicator(aOwner) {}

int32_t TppMethodPointerList::IndexOf(const TMethod& aMethod) const
{
    for (int32_t i = 0; i < GetCount(); ++i)
        if (GetMethodForIndex(i) == aMethod)
            return i;
    return -1;
}

TMethod TppMethodPointerList::GetMethodForIndex(int32_t aIndex) const
{
    return static_cast<const TppMethodPointer*>(FInnerList.GetItem(aIndex))->GetMethod();
}

void TppMethodPointerList::Insert(int32_t aIndex, const TMethod& aMethod)
{
    // Checked before the list changes, so a refused method leaves no entry behind.
    CheckMethodBinding(aMethod, typeid(void(TObject*, TObject*)));
    // A repeat keeps its old place: Prepend of a method already listed does not move it to the
    // front.
    if (IndexOf(aMethod) >= 0)
        return;
    FInnerList.Insert(aIndex, std::make_unique<TppMethodPointer>(aMethod).release());
    if (auto* communicator = dynamic_cast<TppCommunicator*>(aMethod.Data))
        AddNotify(communicator);
    else if (auto* component = dynamic_cast<TComponent*>(aMethod.Data))
        FreeNotification(component);
}

void TppMethodPointerList::Add(const TMethod& aMethod)
{
    Insert(GetCount(), aMethod);
}

void TppMethodPointerList::Prepend(const TMethod& aMethod)
{
    Insert(0, aMethod);
}

void TppMethodPointerList::Remove(const TMethod& aMethod)
{
    const int32_t index = IndexOf(aMethod);
    if (index >= 0)
        FInnerList.Delete(index);
}

void TppMethodPointerList::Remove(TObject* aInstance)
{
    // Backwards, because a deletion shifts the later entries down by one.
    for (int32_t i = GetCount() - 1; i >= 0; --i)
        if (GetMethodForIndex(i).Data == aInstance)
            FInnerList.Delete(i);
}

void TppMethodPointerList::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    if (aOperation == ppopRemove)
        Remove(static_cast<TObject*>(aCommunicator));
}

void TppMethodPointerList::Notification(TComponent* aComponent, TOperation aOperation)
{
    inherited::Notification(aComponent, aOperation);
    if (aOperation == opRemove)
        Remove(static_cast<TObject*>(aComponent));
}

VELMIRA_CLASS_INFO(TppMulticastEvent, table) {}

TppMulticastEvent::TppMulticastEvent() : FMethodPointers(std::make_unique<TppMethodPointerList>(nullptr)) {}

void TppMulticastEvent::AddNotify(const TMethod& aHandler)
{
    FMethodPointers->Add(aHandler);
}

void TppMulticastEvent::PrependNotify(const TMethod& aHandler)
{
    FMethodPointers->Prepend(aHandler);
}

void TppMulticastEvent::RemoveNotify(const TMethod& aHandler)
{
    FMethodPointers->Remove(aHandler);
}

void TppMulticastEvent::RemoveNotify(TObject* aListener)
{
    FMethodPointers->Remove(aListener);
}

void TppMulticastEvent::Notify(TObject* Sender, TObject* aParameters)
{
    // A copy is walked because a handler may add or remove others while it runs. With A, B and C
    // listed, A removing B leaves C still called, and one added meanwhile waits for the next
    // Notify.
    std::vector<TMethod> handlers;
    for (int32_t i = 0; i < FMethodPointers->GetCount(); ++i)
        handlers.push_back(FMethodPointers->GetMethodForIndex(i));
    for (const TMethod& handler : handlers)
        if (FMethodPointers->IndexOf(handler) >= 0)
            BindMethod<void(TObject*, TObject*)>(handler)(Sender, aParameters);
}
