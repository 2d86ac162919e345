#pragma once
// Publishing a pointer to an object outside the object model (a stream,
// which the runtime layer below the model declares): the property is
// found and read by name as its address (tkPointer; the table names its
// type with .TypeName), GetOrdProp and SetOrdProp reach it as they reach
// a class property, by name it takes only nil, and it is never stored.
// Include it in the source whose table publishes such a property.

#include "platform/core/TypInfo.h"

#include <cstdint>
#include <type_traits>

template <class C>
requires(std::is_class_v<C> && !std::is_base_of_v<TObject, C>)
struct TPropTraits<C*> {
    static void Describe(TPropInfo& p) { p.Kind = tkPointer; }
    static TPropValue ToValue(C* value) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(value)); }
    static C* FromValue(const TPropValue& v)
    {
        if (PropCarried<int64_t>(v) != 0)
            RaiseInvalidPropValue();
        return nullptr;
    }
};
