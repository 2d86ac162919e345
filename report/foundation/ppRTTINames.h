#pragma once
// The name tables the model's scripting adapters answer from: one entry per
// property with its data type and how it is read (and written, when it is
// not read-only).

#include "report/foundation/ppRTTI.h"
#include "report/foundation/ppUtils.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// How a name is described: read-only exactly when it has no setter, or,
// where the tables say so, read-only although written, or writable although
// never written.
enum TAdapterAccess : uint8_t { aaBySetter, aaReadOnly, aaWritable };

// One property an adapter answers for: read through Get, written through
// Set when it has one.
template <class C> struct TAdapterName {
    const char* Name;
    TraDataType DataType;
    const char* EnumType;  // daEnum
    TClass (*Class)();     // daClass
    std::function<TraValue(C&)> Get;
    std::function<void(C&, const TraValue&)> Set;
    TAdapterAccess Access = aaBySetter;
};

template <class C>
const TAdapterName<C>* FindName(const std::vector<TAdapterName<C>>& aNames, const QString& aName)
{
    for (const TAdapterName<C>& entry : aNames)
        if (ppSameText(aName, QLatin1String(entry.Name)))
            return &entry;
    return nullptr;
}

template <class C> TraPropRec NameToRec(const TAdapterName<C>& aEntry)
{
    const QString name = QLatin1String(aEntry.Name);
    const bool readOnly = aEntry.Access == aaBySetter ? !aEntry.Set : aEntry.Access == aaReadOnly;
    if (aEntry.DataType == daClass)
        return TraRTTI::ClassPropToRec(name, aEntry.Class(), readOnly);
    if (aEntry.DataType == daEnum)
        return TraRTTI::EnumPropToRec(name, QLatin1String(aEntry.EnumType), readOnly);
    return TraRTTI::PropToRec(name, aEntry.DataType, readOnly);
}

// Reads a property of the table; false when the object is no C or the name
// is not in the table.
template <class C>
bool GetNamedValue(const std::vector<TAdapterName<C>>& aNames, TObject* aObject, const QString& aName,
                   const TraValueRef& aValue)
{
    auto* object = dynamic_cast<C*>(aObject);
    const TAdapterName<C>* entry = FindName(aNames, aName);
    if (!object || !entry)
        return false;
    aValue.Write(entry->Get(*object));
    return true;
}

// Writes a writable property of the table; false otherwise.
template <class C>
bool SetNamedValue(const std::vector<TAdapterName<C>>& aNames, TObject* aObject, const QString& aName,
                   const TraValue& aValue)
{
    auto* object = dynamic_cast<C*>(aObject);
    const TAdapterName<C>* entry = FindName(aNames, aName);
    if (!object || !entry || !entry->Set)
        return false;
    entry->Set(*object, aValue);
    return true;
}

// An event an adapter describes, with its communicator id.
struct TAdapterEvent {
    const char* Name;
    int32_t EventID;
    bool WithParams;
};

inline const TAdapterEvent* FindEvent(const std::vector<TAdapterEvent>& aEvents, const QString& aName)
{
    for (const TAdapterEvent& event : aEvents)
        if (ppSameText(aName, QLatin1String(event.Name)))
            return &event;
    return nullptr;
}

// The record of an event or property of the tables; false when neither
// holds the name.
template <class C>
bool NamedRec(const TraRTTI& aAdapter, const std::vector<TAdapterEvent>& aEvents,
              const std::vector<TAdapterName<C>>& aNames, const QString& aName, TraPropRec& aPropRec)
{
    if (const TAdapterEvent* event = FindEvent(aEvents, aName)) {
        aPropRec = aAdapter.EventToRec(QLatin1String(event->Name), event->EventID, event->WithParams);
        return true;
    }
    if (const TAdapterName<C>* entry = FindName(aNames, aName)) {
        aPropRec = NameToRec(*entry);
        return true;
    }
    return false;
}

inline bool AsBool(const TraValue& aValue)
{
    return aValue.AsOrdinal() != 0;
}

inline const std::vector<TAdapterEvent>& NoAdapterEvents()
{
    static const std::vector<TAdapterEvent> none;
    return none;
}

// Stands between an adapter and the adapter of its class's parent: the
// adapter's own tables answer first, the parent's adapter the names they
// lack. An adapter that answers more than its tables overrides a step and
// calls this class's step for the rest.
template <class Parent, class C> class TraNamedRTTI : public Parent {
public:
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override
    {
        return NamedRec(*this, FEvents, FNames, aPropName, aPropRec) ||
               Parent::GetPropRec(aClass, aPropName, aPropRec);
    }

    bool GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const override
    {
        return GetNamedValue(FNames, aObject, aPropName, aValue) ||
               Parent::GetPropValue(aObject, aPropName, std::move(aValue));
    }

    bool SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const override
    {
        return SetNamedValue(FNames, aObject, aPropName, aValue) || Parent::SetPropValue(aObject, aPropName, aValue);
    }

protected:
    explicit TraNamedRTTI(const std::vector<TAdapterName<C>>& aNames,
                          const std::vector<TAdapterEvent>& aEvents = NoAdapterEvents())
        : FNames(aNames), FEvents(aEvents)
    {
    }

private:
    const std::vector<TAdapterName<C>>& FNames;
    const std::vector<TAdapterEvent>& FEvents;
};
