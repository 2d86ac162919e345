#pragma once
// Run-time type information: enumeration and set descriptors, the published
// properties of a class, the table that describes a class, and access to
// properties by name.
//
// Declaring a class: VELMIRA_CLASS(TppLabel, TppCustomText) at the top of its
// body, and its one table in its .cpp:
//
//   VELMIRA_CLASS_INFO(TppLabel, table)
//   {
//       table.Property("Caption", &TppLabel::GetCaption, &TppLabel::SetCaption);
//       table.Property("Units", &TppLabel::FUnits, &TppLabel::SetUnits).Default(utInches);
//       table.Property("Visible", &TppLabel::GetVisible, &TppLabel::SetVisible).Default(true);
//       table.Property("Text", &TppLabel::GetText, &TppLabel::SetText).Stored(&TppLabel::IsTextStored);
//       table.Property("OnGetText", &TppLabel::FOnGetText, &TppLabel::FOnGetText);
//       table.Method("LabelClick", &TppLabel::LabelClick);
//   }
//
// A getter is a member function, a data member or any callable taking the
// object; the property's type is what it returns. A setter is a member
// function, a data member or a callable taking the object and the value; a
// property without one is read-only. The type decides the kind: integers up to
// 32 bits tkInteger, 64-bit integers tkInt64, bool the enumeration "Boolean",
// char tkChar, QChar tkWChar, enumerations declared with VELMIRA_ENUM
// tkEnumeration, TSet of such an enumeration tkSet, float/double/long double
// and Currency tkFloat, QString tkUString, pointers to classes of the model
// tkClass, Variant tkVariant, std::function tkMethod.
//
// Events. An event is a std::function member, so code calls and assigns it as
// any callable. When the component streaming (or anyone) binds an event to a
// published method by name, BindMethod stores in the std::function a
// TMethodThunk that carries the method value (object + published method);
// MethodOf takes it back out, which is how an event is written back by name
// and how two handlers compare. A lambda assigned by code has no method value
// (MethodOf gives an unassigned TMethod), so it is neither streamed nor
// compared. Binding checks that the method's function type is the event's.

#include "platform/core/System.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Variant.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <bitset>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

enum TTypeKind : uint8_t {
    tkUnknown,
    tkInteger,
    tkChar,
    tkEnumeration,
    tkFloat,
    tkString,
    tkSet,
    tkClass,
    tkMethod,
    tkWChar,
    tkLString,
    tkWString,
    tkVariant,
    tkArray,
    tkRecord,
    tkInterface,
    tkInt64,
    tkDynArray,
    tkUString,
    tkClassRef,
    tkPointer,
    tkProcedure
};

// How an ordinal is stored; the codes 0..5 are the platform's.
enum TOrdType : uint8_t { otSByte, otUByte, otSWord, otUWord, otSLong, otULong };

// Scoped, because the dataset's field types reuse ftSingle and ftExtended.
enum class TFloatType : uint8_t { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

// Bytes of storage (1, 2 or 4) and whether the ordinal is signed.
int OrdTypeSize(TOrdType ordType);
bool OrdTypeSigned(TOrdType ordType);

template <class T> constexpr TOrdType OrdTypeOf()
{
    static_assert(std::is_integral_v<T> && sizeof(T) <= 4, "ordinals are stored in 1, 2 or 4 bytes");
    constexpr bool isSigned = std::is_signed_v<T>;
    if constexpr (sizeof(T) == 1)
        return isSigned ? otSByte : otUByte;
    else if constexpr (sizeof(T) == 2)
        return isSigned ? otSWord : otUWord;
    else
        return isSigned ? otSLong : otULong;
}

// ---------------------------------------------------------------------------
// Enumerations

// An enumeration type: its name, its storage and its value names; the values
// count from 0 in the order of the names.
class TEnumInfo {
public:
    // names: the value names separated by commas, as the declaration lists them.
    TEnumInfo(QString name, TOrdType ordType, const char* names);

    const QString& Name() const { return FName; }
    TOrdType OrdType() const { return FOrdType; }
    int32_t Count() const { return static_cast<int32_t>(FNames.size()); }
    int32_t MaxValue() const { return Count() - 1; }
    const QStringList& Names() const { return FNames; }

private:
    QString FName;
    TOrdType FOrdType;
    QStringList FNames;
};

// The value's name; empty for a value outside the enumeration or without one.
QString GetEnumName(const TEnumInfo* info, int64_t value);
// The value of a name, ignoring case; -1 when the name is unknown.
int32_t GetEnumValue(const TEnumInfo* info, const QString& name);

// Enumerations known by type name (ignoring case). "Boolean" is always there;
// registering a name again replaces its descriptor.
void RegisterEnumInfo(const TEnumInfo* info);
void UnregisterEnumInfo(const QString& typeName);
const TEnumInfo* FindEnumInfo(const QString& typeName);

template <class T> struct TTypeTag {
};

// The Boolean enumeration (False, True), stored in one byte.
const TEnumInfo* EnumTypeInfo(TTypeTag<bool>);

template <class E>
concept DescribedEnum = std::same_as<decltype(EnumTypeInfo(TTypeTag<E>{})), const TEnumInfo*>;

// The descriptor of an enumeration declared with VELMIRA_ENUM (or bool).
template <DescribedEnum E> const TEnumInfo* TypeInfo()
{
    return EnumTypeInfo(TTypeTag<E>{});
}

template <DescribedEnum E> QString GetEnumName(E value)
{
    return GetEnumName(TypeInfo<E>(), static_cast<int64_t>(value));
}

template <class E, std::size_t N> constexpr bool EnumValuesCountFromZero(const E (&values)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(values[i]) != i)
            return false;
    return true;
}

// Describes an enumeration declared elsewhere; the values must be listed in
// order and count from 0.
#define VELMIRA_ENUM_INFO(Type, ...)                                                                         \
    static_assert(EnumValuesCountFromZero<Type>({__VA_ARGS__}), #Type ": list every value in order");        \
    inline const TEnumInfo* EnumTypeInfo(TTypeTag<Type>)                                                     \
    {                                                                                                        \
        static const TEnumInfo info(QStringLiteral(#Type), OrdTypeOf<std::underlying_type_t<Type>>(),        \
                                    #__VA_ARGS__);                                                           \
        return &info;                                                                                        \
    }

// Declares an enumeration with its storage type and describes it:
//   VELMIRA_ENUM(TppUnitType, uint8_t, utScreenPixels, utInches, utMillimeters)
#define VELMIRA_ENUM(Type, Storage, ...)                                                                     \
    enum Type : Storage { __VA_ARGS__ };                                                                     \
    VELMIRA_ENUM_INFO(Type, __VA_ARGS__)

// ---------------------------------------------------------------------------
// Sets

// A set of the ordinals 0..N-1 of an enumeration or a small integer type, as
// the platform's "set of": bit n stands for ordinal n.
template <class E, std::size_t N = 256> class TSet {
    static_assert(std::is_enum_v<E> || std::is_integral_v<E>, "a set holds ordinals");

public:
    using TElement = E;
    static constexpr std::size_t Capacity = N;

    TSet() = default;
    TSet(std::initializer_list<E> elements)
    {
        for (E e : elements)
            Include(e);
    }
    static TSet FromBits(const std::bitset<N>& bits)
    {
        TSet set;
        set.FBits = bits;
        return set;
    }
    const std::bitset<N>& Bits() const { return FBits; }

    // An element outside 0..N-1 is never contained; including one raises ERangeError.
    bool Contains(E e) const
    {
        const int64_t i = Ordinal(e);
        return InRange(i) && FBits.test(static_cast<std::size_t>(i));
    }
    TSet& Include(E e)
    {
        const int64_t i = Ordinal(e);
        if (!InRange(i))
            throw ERangeError(QStringLiteral("TSet.Include: elemento %1 fora do conjunto").arg(i));
        FBits.set(static_cast<std::size_t>(i));
        return *this;
    }
    TSet& Exclude(E e)
    {
        const int64_t i = Ordinal(e);
        if (InRange(i))
            FBits.reset(static_cast<std::size_t>(i));
        return *this;
    }
    bool Empty() const { return FBits.none(); }

    TSet& operator+=(const TSet& other)
    {
        FBits |= other.FBits;
        return *this;
    }
    TSet& operator-=(const TSet& other)
    {
        FBits &= ~other.FBits;
        return *this;
    }
    TSet& operator*=(const TSet& other)
    {
        FBits &= other.FBits;
        return *this;
    }
    friend TSet operator+(TSet a, const TSet& b) { return a += b; }
    friend TSet operator-(TSet a, const TSet& b) { return a -= b; }
    friend TSet operator*(TSet a, const TSet& b) { return a *= b; }
    friend bool operator==(const TSet& a, const TSet& b) { return a.FBits == b.FBits; }
    // Subset and superset.
    friend bool operator<=(const TSet& a, const TSet& b) { return (a.FBits & ~b.FBits).none(); }
    friend bool operator>=(const TSet& a, const TSet& b) { return b <= a; }

private:
    static int64_t Ordinal(E e)
    {
        if constexpr (std::is_enum_v<E>)
            return static_cast<int64_t>(static_cast<std::underlying_type_t<E>>(e));
        else
            return static_cast<int64_t>(e);
    }
    static bool InRange(int64_t i) { return i >= 0 && i < static_cast<int64_t>(N); }

    std::bitset<N> FBits;
};

// The bits of any set, as the by-name property access carries them.
using TSetBits = std::bitset<256>;

// "a,b" (with brackets "[a,b]"); an ordinal without a name is written as its number.
QString SetToString(const TEnumInfo* info, const TSetBits& bits, bool brackets = false);
// Reads "a, b" or "[a,b]" (names ignoring case, blanks around them allowed);
// an unknown name raises EPropertyError.
TSetBits StringToSet(const TEnumInfo* info, const QString& text);

template <class E, std::size_t N> TSetBits ToSetBits(const TSet<E, N>& set)
{
    static_assert(N <= 256, "sets hold at most 256 ordinals");
    TSetBits bits;
    for (std::size_t i = 0; i < N; ++i)
        bits[i] = set.Bits()[i];
    return bits;
}

// Raises EPropertyError when a bit lies beyond the set's capacity.
template <class S> S FromSetBits(const TSetBits& bits)
{
    std::bitset<S::Capacity> result;
    for (std::size_t i = 0; i < bits.size(); ++i) {
        if (!bits[i])
            continue;
        if (i >= S::Capacity)
            throw EPropertyError(QStringLiteral("Elemento de propriedade inválido: %1").arg(i));
        result[i] = true;
    }
    return S::FromBits(result);
}

template <DescribedEnum E, std::size_t N> QString SetToString(const TSet<E, N>& set, bool brackets = false)
{
    return SetToString(TypeInfo<E>(), ToSetBits(set), brackets);
}

template <class S> S StringToSet(const QString& text)
{
    return FromSetBits<S>(StringToSet(TypeInfo<typename S::TElement>(), text));
}

// ---------------------------------------------------------------------------
// Published properties

// One property value as the by-name access carries it: integers, characters,
// enumerations and Booleans as int64_t, floats as long double, Currency as
// itself, strings, objects, sets as bits, events as method values, variants.
using TPropValue =
    std::variant<int64_t, long double, Currency, QString, TObject*, TSetBits, TMethod, Variant>;

struct TPropInfo {
    QString Name;
    TTypeKind Kind = tkUnknown;
    TOrdType OrdType = otSLong;
    TFloatType FloatType = TFloatType::ftDouble;
    // The enumeration of an enumeration property, the element type of a set.
    const TEnumInfo* EnumType = nullptr;
    // The class of a class property, asked on use because classes may publish
    // properties of each other's types.
    TClass (*ClassTypeOf)() = nullptr;
    // Position among all properties of the class, ancestors' first.
    int32_t Index = 0;
    // The declared default; without one, ordinals are always stored and other
    // kinds are default when empty (0, "", nil, unassigned).
    std::optional<TPropValue> Default;
    bool StoredConst = true;
    std::function<bool(TObject&)> StoredFn;
    // The accessors take an object that Accepts; a read-only property has no Setter.
    bool (*Accepts)(const TObject* obj) = nullptr;
    std::function<TPropValue(TObject&)> Getter;
    std::function<void(TObject&, const TPropValue&)> Setter;
    QString DeclaredTypeName;
    // An event's do-nothing method of that name (TPlaceholderMethod); null
    // for other kinds.
    const TMethodInfo* (*EventPlaceholder)(const QString& name) = nullptr;

    TClass ClassType() const { return ClassTypeOf ? ClassTypeOf() : nullptr; }
    // "Integer", "Boolean", "TppUnitType", the class name ...
    QString TypeName() const;
    bool HasSetter() const { return static_cast<bool>(Setter); }
};

// Conversions of a carried value back to a property's type; a value of the
// wrong kind or out of the type's range raises EPropertyError.
[[noreturn]] void RaiseInvalidPropValue();
int64_t PropOrdinal(const TPropValue& value, int64_t minValue, int64_t maxValue);
TSetBits PropSetBits(const TPropValue& value, const TEnumInfo* info);
template <class T> const T& PropCarried(const TPropValue& value)
{
    const T* typed = std::get_if<T>(&value);
    if (!typed)
        RaiseInvalidPropValue();
    return *typed;
}

// ---------------------------------------------------------------------------
// Events bound to published methods

// The callable an event keeps when it is bound to a published method.
template <class R, class... A> class TMethodThunk {
public:
    explicit TMethodThunk(TMethod method) : FMethod(method) {}
    R operator()(A... args) const
    {
        return static_cast<const TCallableMethod<R, A...>*>(FMethod.Code)
            ->Call(FMethod.Data, std::forward<A>(args)...);
    }
    const TMethod& Method() const { return FMethod; }

private:
    TMethod FMethod;
};

// The one placeholder of that name and signature, made by make on first
// request; placeholders live until the program ends.
const TMethodInfo* InternPlaceholderMethod(const QString& name, const std::type_info& signature,
                                           std::unique_ptr<TMethodInfo> (*make)(const QString& name));

// A published method that does nothing, standing for a handler a stream
// names but its root lacks: the event keeps the name, so it is written back
// as it was read, and firing it has no effect. It accepts any object.
template <class R, class... A> class TPlaceholderMethod final : public TCallableMethod<R, A...> {
public:
    explicit TPlaceholderMethod(const QString& name) : TCallableMethod<R, A...>(name, typeid(R(A...))) {}
    bool Accepts(const TObject*) const override { return true; }
    R Call(TObject*, A...) const override
    {
        if constexpr (!std::is_void_v<R>)
            return R{};
    }
    static const TMethodInfo* Named(const QString& name)
    {
        return InternPlaceholderMethod(name, typeid(R(A...)), [](const QString& n) -> std::unique_ptr<TMethodInfo> {
            return std::make_unique<TPlaceholderMethod>(n);
        });
    }
};

template <class Sig> struct TEventSignature;
template <class R, class... A> struct TEventSignature<R(A...)> {
    using TThunk = TMethodThunk<R, A...>;
};

// Raises EPropertyError unless the method can be called with this signature
// on its object.
void CheckMethodBinding(const TMethod& method, const std::type_info& signature);

// A handler that calls the published method on its object; an unassigned
// method gives an empty handler.
template <class Sig> std::function<Sig> BindMethod(const TMethod& method)
{
    if (!method.Assigned())
        return {};
    CheckMethodBinding(method, typeid(Sig));
    return typename TEventSignature<Sig>::TThunk(method);
}

// The method value of a handler bound with BindMethod; unassigned otherwise.
template <class Sig> TMethod MethodOf(const std::function<Sig>& handler)
{
    const auto* thunk = handler.template target<typename TEventSignature<Sig>::TThunk>();
    return thunk ? thunk->Method() : TMethod{};
}

// ---------------------------------------------------------------------------
// How each C++ type is published

template <class T> struct TPropTraits;

template <class T>
concept PublishedInteger = std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
                           !std::is_same_v<T, char16_t>;

template <class T> struct TOrdinalTraits {
    static TPropValue ToValue(T value) { return static_cast<int64_t>(value); }
};

template <> struct TPropTraits<bool> : TOrdinalTraits<bool> {
    static void Describe(TPropInfo& p)
    {
        p.Kind = tkEnumeration;
        p.OrdType = otUByte;
        p.EnumType = TypeInfo<bool>();
    }
    static bool FromValue(const TPropValue& v) { return PropOrdinal(v, 0, 1) != 0; }
};

template <> struct TPropTraits<char> {
    static void Describe(TPropInfo& p)
    {
        p.Kind = tkChar;
        p.OrdType = otUByte;
        p.DeclaredTypeName = QStringLiteral("AnsiChar");
    }
    static TPropValue ToValue(char c) { return static_cast<int64_t>(static_cast<unsigned char>(c)); }
    static char FromValue(const TPropValue& v) { return static_cast<char>(PropOrdinal(v, 0, 255)); }
};

template <> struct TPropTraits<QChar> {
    static void Describe(TPropInfo& p)
    {
        p.Kind = tkWChar;
        p.OrdType = otUWord;
        p.DeclaredTypeName = QStringLiteral("Char");
    }
    static TPropValue ToValue(QChar c) { return static_cast<int64_t>(c.unicode()); }
    static QChar FromValue(const TPropValue& v)
    {
        return QChar(static_cast<char16_t>(PropOrdinal(v, 0, 0xFFFF)));
    }
};

QString IntegerTypeName(int size, bool isSigned);

template <PublishedInteger T> struct TPropTraits<T> : TOrdinalTraits<T> {
    static void Describe(TPropInfo& p)
    {
        p.DeclaredTypeName = IntegerTypeName(sizeof(T), std::is_signed_v<T>);
        if constexpr (sizeof(T) == 8) {
            p.Kind = tkInt64;
        } else {
            p.Kind = tkInteger;
            p.OrdType = OrdTypeOf<T>();
        }
    }
    static T FromValue(const TPropValue& v)
    {
        if constexpr (sizeof(T) == 8)
            return static_cast<T>(
                PropOrdinal(v, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()));
        else
            return static_cast<T>(
                PropOrdinal(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    }
};

// bool, a described enumeration too, has its own traits above.
template <DescribedEnum E> struct TPropTraits<E> : TOrdinalTraits<E> {
    static void Describe(TPropInfo& p)
    {
        p.Kind = tkEnumeration;
        p.OrdType = TypeInfo<E>()->OrdType();
        p.EnumType = TypeInfo<E>();
    }
    static E FromValue(const TPropValue& v)
    {
        return static_cast<E>(PropOrdinal(v, 0, TypeInfo<E>()->MaxValue()));
    }
};

template <DescribedEnum E, std::size_t N> struct TPropTraits<TSet<E, N>> {
    static void Describe(TPropInfo& p)
    {
        p.Kind = tkSet;
        p.OrdType = otULong;
        p.EnumType = TypeInfo<E>();
        p.DeclaredTypeName = QStringLiteral("set of ") + TypeInfo<E>()->Name();
    }
    static TPropValue ToValue(const TSet<E, N>& set) { return ToSetBits(set); }
    static TSet<E, N> FromValue(const TPropValue& v)
    {
        return FromSetBits<TSet<E, N>>(PropSetBits(v, TypeInfo<E>()));
    }
};

template <std::floating_point T> struct TPropTraits<T> {
    static void Describe(TPropInfo& p)
    {
        p.Kind = tkFloat;
        if constexpr (std::is_same_v<T, float>) {
            p.FloatType = TFloatType::ftSingle;
            p.DeclaredTypeName = QStringLiteral("Single");
        } else if constexpr (std::is_same_v<T, double>) {
            p.FloatType = TFloatType::ftDouble;
            p.DeclaredTypeName = QStringLiteral("Double");
        } else {
            p.FloatType = TFloatType::ftExtended;
            p.DeclaredTypeName = QStringLiteral("Extended");
        }
    }
    static TPropValue ToValue(T value) { return static_cast<long double>(value); }
    static T FromValue(const TPropValue& v) { return static_cast<T>(PropCarried<long double>(v)); }
};

template <> struct TPropTraits<Currency> {
    static void Describe(TPropInfo& p)
    {
        p.Kind = tkFloat;
        p.FloatType = TFloatType::ftCurr;
        p.DeclaredTypeName = QStringLiteral("Currency");
    }
    static TPropValue ToValue(Currency value) { return value; }
    static Currency FromValue(const TPropValue& v) { return PropCarried<Currency>(v); }
};

template <> struct TPropTraits<QString> {
    static void Describe(TPropInfo& p)
    {
        p.Kind = tkUString;
        p.DeclaredTypeName = QStringLiteral("string");
    }
    static TPropValue ToValue(const QString& value) { return value; }
    static QString FromValue(const TPropValue& v) { return PropCarried<QString>(v); }
};

template <> struct TPropTraits<Variant> {
    static void Describe(TPropInfo& p)
    {
        p.Kind = tkVariant;
        p.DeclaredTypeName = QStringLiteral("Variant");
    }
    static TPropValue ToValue(const Variant& value) { return value; }
    static Variant FromValue(const TPropValue& v) { return PropCarried<Variant>(v); }
};

template <class C>
requires std::is_base_of_v<TObject, C>
struct TPropTraits<C*> {
    static void Describe(TPropInfo& p)
    {
        p.Kind = tkClass;
        p.ClassTypeOf = &C::ClassInfo;
    }
    static TPropValue ToValue(C* value) { return static_cast<TObject*>(value); }
    static C* FromValue(const TPropValue& v)
    {
        TObject* obj = PropCarried<TObject*>(v);
        if (!obj)
            return nullptr;
        C* typed = dynamic_cast<C*>(obj);
        if (!typed)
            RaiseInvalidPropValue();
        return typed;
    }
};

template <class R, class... A> struct TPropTraits<std::function<R(A...)>> {
    static void Describe(TPropInfo& p)
    {
        p.Kind = tkMethod;
        p.EventPlaceholder = &TPlaceholderMethod<R, A...>::Named;
    }
    static TPropValue ToValue(const std::function<R(A...)>& handler) { return MethodOf(handler); }
    static std::function<R(A...)> FromValue(const TPropValue& v)
    {
        return BindMethod<R(A...)>(PropCarried<TMethod>(v));
    }
};

// ---------------------------------------------------------------------------
// The class table

template <class C, class G> using TPropertyTypeOf = std::remove_cvref_t<std::invoke_result_t<G, C&>>;

// The options of the property just added: .Default(...), .Stored(...), .TypeName(...).
template <class C, class T> class TPropertyBuilder {
public:
    explicit TPropertyBuilder(TPropInfo& info) : FInfo(info) {}

    TPropertyBuilder& Default(const T& value)
    {
        FInfo.Default = TPropTraits<T>::ToValue(value);
        return *this;
    }
    // stored false, or stored by a predicate (a member function or data member of C).
    TPropertyBuilder& Stored(bool stored)
    {
        FInfo.StoredConst = stored;
        return *this;
    }
    template <class P> TPropertyBuilder& Stored(P predicate)
    {
        FInfo.StoredFn = [predicate](TObject& obj) {
            return static_cast<bool>(std::invoke(predicate, static_cast<C&>(obj)));
        };
        return *this;
    }
    // The platform's name of the type where the C++ type does not tell it
    // (TColor on an integer, TNotifyEvent on an event).
    TPropertyBuilder& TypeName(const char* name)
    {
        FInfo.DeclaredTypeName = QString::fromUtf8(name);
        return *this;
    }

private:
    TPropInfo& FInfo;
};

// Collects the published properties and methods of class C, in declaration
// order, and builds its metaclass.
template <class C> class TClassBuilder {
    static_assert(std::is_same_v<typename C::TThisClass, C>, "VELMIRA_CLASS is missing from the class body");

public:
    static TClassInfo Build(const char* name, void (*describe)(TClassBuilder& table))
    {
        TClassBuilder table;
        describe(table);
        return TClassInfo(QString::fromUtf8(name), Parent(), std::move(table.FProperties),
                          std::move(table.FMethods), Factory(), typeid(typename C::TCreateArg));
    }

    template <class G> TPropertyBuilder<C, TPropertyTypeOf<C, G>> Property(const char* name, G getter)
    {
        using T = TPropertyTypeOf<C, G>;
        return TPropertyBuilder<C, T>(AddProperty<T>(name, getter));
    }

    template <class G, class S>
    TPropertyBuilder<C, TPropertyTypeOf<C, G>> Property(const char* name, G getter, S setter)
    {
        using T = TPropertyTypeOf<C, G>;
        TPropInfo& info = AddProperty<T>(name, getter);
        info.Setter = [setter](TObject& obj, const TPropValue& value) {
            C& self = static_cast<C&>(obj);
            T typed = TPropTraits<T>::FromValue(value);
            if constexpr (std::is_member_object_pointer_v<S>)
                self.*setter = std::move(typed);
            else
                std::invoke(setter, self, std::move(typed));
        };
        return TPropertyBuilder<C, T>(info);
    }

    template <class D, class R, class... A> void Method(const char* name, R (D::*code)(A...))
    {
        static_assert(std::is_base_of_v<D, C>, "a published method belongs to the class or an ancestor");
        FMethods.push_back(std::make_unique<TPublishedMethod<D, R, A...>>(QString::fromUtf8(name), code));
    }

private:
    TClassBuilder() = default;

    template <class T, class G> TPropInfo& AddProperty(const char* name, G getter)
    {
        auto info = std::make_unique<TPropInfo>();
        info->Name = QString::fromUtf8(name);
        TPropTraits<T>::Describe(*info);
        info->Accepts = [](const TObject* obj) { return dynamic_cast<const C*>(obj) != nullptr; };
        info->Getter = [getter](TObject& obj) -> TPropValue {
            return TPropTraits<T>::ToValue(std::invoke(getter, static_cast<C&>(obj)));
        };
        FProperties.push_back(std::move(info));
        return *FProperties.back();
    }

    static TClass Parent()
    {
        if constexpr (std::is_same_v<C, TObject>) {
            return nullptr;
        } else {
            static_assert(std::is_base_of_v<typename C::inherited, C>, "the parent named is no base class");
            return C::inherited::ClassInfo();
        }
    }

    static TClassInfo::TFactory Factory()
    {
        using Arg = typename C::TCreateArg;
        if constexpr (std::is_abstract_v<C>) {
            return nullptr;
        } else if constexpr (std::is_void_v<Arg>) {
            if constexpr (std::is_default_constructible_v<C>)
                return [](TObject*) -> TObject* { return new C(); };
            else
                return nullptr;
        } else if constexpr (std::is_constructible_v<C, Arg>) {
            return [](TObject* arg) -> TObject* { return new C(static_cast<Arg>(arg)); };
        } else {
            return nullptr;
        }
    }

    std::vector<std::unique_ptr<TPropInfo>> FProperties;
    std::vector<std::unique_ptr<TMethodInfo>> FMethods;
};

// Defines Class::ClassInfo() and opens the body of the class's table, which
// adds the published properties and methods to `table` (empty for a class
// that publishes nothing).
#define VELMIRA_CLASS_INFO(Class, table)                                                                     \
    TClass Class::ClassInfo()                                                                                \
    {                                                                                                        \
        static const TClassInfo info = TClassBuilder<Class>::Build(#Class, &Class::DescribeClass);           \
        return &info;                                                                                        \
    }                                                                                                        \
    void Class::DescribeClass([[maybe_unused]] TClassBuilder<Class>& table)

// ---------------------------------------------------------------------------
// Properties by name

// A property given by its descriptor or by its name.
class TPropRef {
public:
    TPropRef(const TPropInfo* info) : FInfo(info) {}
    TPropRef(const QString& name) : FName(name) {}
    TPropRef(const char* name) : FName(QString::fromUtf8(name)) {}

    const TPropInfo* Info() const { return FInfo; }
    const QString& Name() const { return FInfo ? FInfo->Name : FName; }

private:
    const TPropInfo* FInfo = nullptr;
    QString FName;
};

// Searching the class and its ancestors, ignoring case; null when absent.
const TPropInfo* GetPropInfo(TClass cls, const QString& name);
const TPropInfo* GetPropInfo(const TObject* obj, const QString& name);
// Every published property, ancestors' first, or sorted by name.
std::vector<const TPropInfo*> GetPropList(TClass cls, bool sorted = false);
bool IsPublishedProp(TClass cls, const QString& name);
bool IsPublishedProp(const TObject* obj, const QString& name);

// The accessors raise EPropertyError for a property the object does not
// publish ("Propriedade X não encontrada"), a property of another kind, a
// read-only property written, or a value the property cannot take.
bool IsStoredProp(TObject* obj, TPropRef prop);
bool IsDefaultPropValue(TObject* obj, TPropRef prop);
// The same test on a value already read from the property, for writers
// that go on to store the value they tested.
bool IsDefaultPropValue(const TPropInfo& info, const TPropValue& value);

// Integers, characters, enumerations, Booleans, 64-bit integers; sets of up
// to 32 elements as a bit mask; a class property reads as its address and
// takes only 0 (nil).
int64_t GetOrdProp(TObject* obj, TPropRef prop);
void SetOrdProp(TObject* obj, TPropRef prop, int64_t value);
int64_t GetInt64Prop(TObject* obj, TPropRef prop);
void SetInt64Prop(TObject* obj, TPropRef prop, int64_t value);
// Currency properties read and take their amount.
long double GetFloatProp(TObject* obj, TPropRef prop);
void SetFloatProp(TObject* obj, TPropRef prop, long double value);
QString GetStrProp(TObject* obj, TPropRef prop);
void SetStrProp(TObject* obj, TPropRef prop, const QString& value);
// By value name (ignoring case when set).
QString GetEnumProp(TObject* obj, TPropRef prop);
void SetEnumProp(TObject* obj, TPropRef prop, const QString& value);
// As text, "a,b" or "[a,b]".
QString GetSetProp(TObject* obj, TPropRef prop, bool brackets = false);
void SetSetProp(TObject* obj, TPropRef prop, const QString& value);
// Written objects must belong to the property's class (or be null).
TObject* GetObjectProp(TObject* obj, TPropRef prop);
void SetObjectProp(TObject* obj, TPropRef prop, TObject* value);
Variant GetVariantProp(TObject* obj, TPropRef prop);
void SetVariantProp(TObject* obj, TPropRef prop, const Variant& value);
// Event properties; binding checks the method's signature against the event's.
TMethod GetMethodProp(TObject* obj, TPropRef prop);
void SetMethodProp(TObject* obj, TPropRef prop, const TMethod& value);
