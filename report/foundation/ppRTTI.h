#pragma once
// Scripting adapters and parameter lists.
//
// An adapter describes the properties, methods and events of one class by
// name, apart from the class itself: which names exist, their data types,
// whether they can be written; and it reads, writes or calls them on an
// object. The adapter of TppRelative is TraTppRelativeRTTI, and so on; each
// derives from the adapter of its class's parent, answers its own names and
// hands every other name to the inherited operation.
//
// Adapters hold no state, so every operation is a const member and each
// adapter class has exactly one instance, RTTIClass<TraFooRTTI>(), which
// stands in for the class itself wherever a class reference of adapters is
// needed (the registry, GetRTTIClass). Its ClassType() is the adapter's
// metaclass, used for inheritance tests and streaming registration.
//
// Values travel between adapters, parameter lists and their callers in two
// typed forms instead of untyped buffers:
//  - TraValue holds one value of the kinds the data types store;
//  - TraValueRef points at a caller's variable of one of those kinds (an
//    object variable of any TObject class, an enumeration variable of any
//    width), so that a receiver reads it and can change a var parameter in
//    place. It is built implicitly from the variable's address: &count,
//    &text, &page (a TppPage*), &units (a TppUnitType).
// Streams are no TObjects; a value or variable holds them as TStream*, and
// an adapter describes them with the class references ppStreamClass and
// ppMemoryStreamClass.
// The receiving side decides how a value is taken: an integer variable takes
// ordinals (integers, characters by code, Booleans as 0 or 1, enumeration
// ordinals), a character variable the low 16 bits of an ordinal, a Boolean
// variable its low byte, floats any number, a Currency variable a Currency
// or a number, a Variant variable any simple value, an object variable only
// an object of its class (or null), a TClass variable only a class, and a
// TraValue variable anything. Anything else raises EConvertError; nothing is
// ever copied with the wrong size.

#include "platform/core/Classes.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppCollectionBase.h"
#include "report/foundation/ppTypes.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <variant>

class TPersistent;

VELMIRA_ENUM(TraDataType, uint8_t, daUnknown, daInteger, daSingle, daDouble, daExtended, daCurrency, daChar,
             daString, daDateTime, daDate, daTime, daBoolean, daVariant, daObject, daClass, daEnum, daMethod,
             daInt64)

// An enumeration value, carried as its ordinal.
struct TraOrdinal {
    int64_t Value = 0;
    friend bool operator==(const TraOrdinal&, const TraOrdinal&) = default;
};

// One value of the kinds the data types store. daDateTime, daDate and daTime
// are doubles; daClass is an object, a stream or a class reference.
class TraValue {
public:
    using TStorage = std::variant<std::monostate, int32_t, int64_t, float, double, long double, Currency,
                                  QChar, QString, bool, Variant, TObject*, TClass, TraOrdinal, TStream*>;

    TraValue() = default;
    TraValue(int32_t aValue) : FValue(aValue) {}
    TraValue(int64_t aValue) : FValue(aValue) {}
    TraValue(float aValue) : FValue(aValue) {}
    TraValue(double aValue) : FValue(aValue) {}
    TraValue(long double aValue) : FValue(aValue) {}
    TraValue(Currency aValue) : FValue(aValue) {}
    TraValue(QChar aValue) : FValue(aValue) {}
    TraValue(QString aValue) : FValue(std::move(aValue)) {}
    TraValue(const char* aValue) : FValue(QString::fromUtf8(aValue)) {}
    TraValue(bool aValue) : FValue(aValue) {}
    TraValue(Variant aValue) : FValue(std::move(aValue)) {}
    TraValue(TClass aValue) : FValue(aValue) {}
    TraValue(TraOrdinal aValue) : FValue(aValue) {}
    TraValue(std::nullptr_t) : FValue(static_cast<TObject*>(nullptr)) {}
    template <class C>
    requires std::is_base_of_v<TObject, C> TraValue(C* aValue) : FValue(static_cast<TObject*>(aValue)) {}
    template <class S>
    requires std::is_base_of_v<TStream, S> TraValue(S* aValue) : FValue(static_cast<TStream*>(aValue)) {}
    template <class E>
    requires std::is_enum_v<E> TraValue(E aValue) : FValue(TraOrdinal{static_cast<int64_t>(aValue)}) {}

    const TStorage& Storage() const { return FValue; }
    bool IsEmpty() const { return std::holds_alternative<std::monostate>(FValue); }

    // The readings the receiving variables use (see the top of this file);
    // EConvertError when the value has none.
    int64_t AsOrdinal() const;
    long double AsFloat() const;
    Currency AsCurrency() const;
    const QString& AsString() const;
    Variant AsVariant() const;
    TObject* AsObject() const;
    TClass AsClass() const;
    // A stream, or none for a null object.
    TStream* AsStream() const;

    friend bool operator==(const TraValue&, const TraValue&) = default;

private:
    [[noreturn]] void Unfit(const char* aMethod) const;

    TStorage FValue;
};

// A caller's object variable of class C (C** given): reading gives the object,
// writing takes only objects of class C or null.
class TraObjectRef {
public:
    template <class C>
    requires std::is_base_of_v<TObject, C>
    explicit TraObjectRef(C** aVariable)
        : FGet([aVariable] { return static_cast<TObject*>(*aVariable); }),
          FSet([aVariable](TObject* aValue) { *aVariable = CastTo<C>(aValue); })
    {
    }

    TObject* Get() const { return FGet(); }
    void Set(TObject* aValue) const { FSet(aValue); }

private:
    template <class C> static C* CastTo(TObject* aValue)
    {
        if (!aValue)
            return nullptr;
        C* typed = dynamic_cast<C*>(aValue);
        if (!typed)
            Mismatch(aValue, C::ClassInfo());
        return typed;
    }
    [[noreturn]] static void Mismatch(TObject* aValue, TClass aVariableClass);

    std::function<TObject*()> FGet;
    std::function<void(TObject*)> FSet;
};

// A caller's enumeration variable: the ordinal in the variable's own width.
class TraOrdinalRef {
public:
    template <class E>
    requires std::is_enum_v<E>
    explicit TraOrdinalRef(E* aVariable)
        : FGet([aVariable] {
              return static_cast<int64_t>(static_cast<std::underlying_type_t<E>>(*aVariable));
          }),
          FSet([aVariable](int64_t aValue) {
              *aVariable = static_cast<E>(static_cast<std::underlying_type_t<E>>(aValue));
          })
    {
    }

    int64_t Get() const { return FGet(); }
    void Set(int64_t aValue) const { FSet(aValue); }

private:
    std::function<int64_t()> FGet;
    std::function<void(int64_t)> FSet;
};

// A typed reference to a caller's variable (see the top of this file).
class TraValueRef {
public:
    using TTarget =
        std::variant<std::monostate, int32_t*, int64_t*, float*, double*, long double*, Currency*, QChar*,
                     QString*, bool*, Variant*, TClass*, TraObjectRef, TraOrdinalRef, TraValue*, TStream**>;

    TraValueRef() = default;
    template <class T> TraValueRef(T* aVariable) : FTarget(Target(aVariable)) {}

    bool Assigned() const { return !std::holds_alternative<std::monostate>(FTarget); }
    // Whether the variable is of the storage of the data type (a TraValue
    // variable fits every type; a type that is never copied takes any variable).
    bool Fits(TraDataType aDataType) const;
    // EInvalidOperation when no variable is set.
    TraValue Read() const;
    // Stores the value as the variable's kind takes it; EConvertError when it
    // does not, EInvalidOperation when no variable is set.
    void Write(const TraValue& aValue) const;

private:
    template <class T> static TTarget Target(T* aVariable)
    {
        if constexpr (std::is_enum_v<T>)
            return TraOrdinalRef(aVariable);
        else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<TObject, std::remove_pointer_t<T>>)
            return TraObjectRef(aVariable);
        else
            return aVariable;
    }
    [[noreturn]] static void Unassigned(const char* aMethod);

    TTarget FTarget;
};

// One named, typed parameter; Value points at the caller's variable.
class TraParamRec : public TObject {
    VELMIRA_CLASS(TraParamRec, TObject)

public:
    TraParamRec() = default;

    QString Name;
    TraDataType DataType = daUnknown;
    // For daClass the expected class. (Named apart from TObject::ClassType,
    // the record's own class.)
    TClass ParamClassType = nullptr;
    // For daEnum the enumeration's registered type name.
    QString EnumTypeName;
    bool IsConst = false;
    bool IsVar = false;
    TraValueRef Value;
};

// Named, typed parameters of an event or method call. A parameter does not
// hold its value: it points at the caller's variable, so a receiver reads the
// value and changes a var parameter in place. A parameter must point at a
// variable before its value is read or written.
class TraParamList : public TppCollectionBase {
    VELMIRA_CLASS(TraParamList, TppCollectionBase)

public:
    TraParamList();

    // Appends a parameter without variable; its index.
    int32_t AddParam(const QString& aParamName, TraDataType aDataType, bool aIsVar = false,
                     bool aIsConst = false, const QString& aEnumTypeName = QString(),
                     TClass aClassType = nullptr);
    // EListError for an index outside the list.
    TraParamRec* GetParam(int32_t aIndex) const;
    int32_t GetParamCount() const { return GetCount(); }
    // The first parameter of that name, ignoring case; -1 when none.
    int32_t IndexOf(const QString& aParamName) const;
    void RemoveParam(const QString& aParamName);

    // Points the parameter at the caller's variable; EConvertError when the
    // variable cannot hold the parameter's data type.
    void CreateValuePointer(int32_t aIndex, TraValueRef aValue);
    void SetValuePointer(int32_t aIndex, TraValueRef aValuePointer);
    void SetParamClassType(int32_t aIndex, TClass aClass);

    // Copies a value into the parameter's variable, and out of it into the
    // caller's, with the storage of the parameter's data type; an enumeration
    // is cut to the width its registered type declares (one byte when the type
    // is not registered). Types that are never copied (daUnknown, daObject,
    // daMethod) are left alone.
    void SetParamValue(int32_t aIndex, const TraValue& aValue) const;
    void GetParamValue(int32_t aIndex, TraValueRef aValue) const;

    // The class name for daClass and daMethod with a class, the enumeration
    // name for daEnum, else the data type's name without its prefix ("Integer").
    QString GetParamDataTypeDescription(int32_t aIndex) const;
    static bool CompareParamTypes(const TraParamRec& aParam1, const TraParamRec& aParam2);
    // "(a, b)": the names without a last "Result"; empty when none is left.
    QString GetEditorText() const;
    // The declaration, a last "Result" being the result: "(a, b:Integer; var c:String):Boolean;".
    QString GetSignatureText() const;

private:
    bool HasResult() const;
    TraValue Stored(const TraParamRec& aParam, const TraValue& aValue) const;
    const TraParamRec& Bound(int32_t aIndex, const char* aMethod) const;
};

// How an adapter describes one name.
struct TraPropRec {
    QString Name;
    TClass ClassType = nullptr;
    QString EnumTypeName;
    TraDataType DataType = daUnknown;
    bool IsPublished = false;
    bool IsReadOnly = false;
    bool IsConstructor = false;
    bool IsAccessSpecifier = false;
    // The communicator event id of an event, -1 otherwise.
    int32_t EventID = -1;
    // The parameters of a method, or none.
    std::unique_ptr<TraParamList> Params;
};

// Property and method names of an adapter. An adapter may hang an object of
// its own on an entry; the list frees it with the entry (RemoveProp,
// RemoveMethod) or with itself.
class TraPropList : public TStringList {
public:
    TraPropList() = default;
    ~TraPropList();
    TraPropList(const TraPropList&) = delete;
    TraPropList& operator=(const TraPropList&) = delete;

    void AddProp(const QString& aPropName);
    void AddMethod(const QString& aMethodName);
    // Delete the first entry of that name, ignoring case, when present.
    void RemoveProp(const QString& aPropName);
    void RemoveMethod(const QString& aMethodName);

private:
    void RemoveName(const QString& aName);
};

class TraRTTI;
using TraRTTIClass = const TraRTTI*;

// The one instance of an adapter class, which stands for the class.
template <class A> TraRTTIClass RTTIClass()
{
    static const A adapter;
    return &adapter;
}

class TraRTTI : public TPersistent {
    VELMIRA_CLASS(TraRTTI, TPersistent)

public:
    TraRTTI() = default;

    // Published properties of the kinds scripts read (no sets, arrays,
    // records, interfaces or events), in name order; descendants add theirs.
    virtual void GetPropList(TClass aClass, TraPropList& aPropList) const;
    // The published events.
    virtual void GetEventList(TClass aClass, TraPropList& aPropList) const;
    // The class described; none for the base.
    virtual TClass RefClass() const;
    // Fills the record for a name the adapter knows; false otherwise.
    virtual bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const;
    // Runs a method; false when the adapter knows none of that name.
    virtual bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                            TraParamList* aParams) const;
    // A new list with the parameters of a method or event, or none.
    virtual std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const;
    // Reads or writes a published property through a typed value; false
    // without object or when the class publishes no such property (or it is
    // read-only when written).
    virtual bool GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const;
    virtual QString GetPropValueAsString(TObject* aObject, const QString& aPropName) const;
    virtual bool SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const;
    // Converts the text by the name's data type and writes it; conversion
    // errors reach the caller. Numbers and dates, both ways, follow the
    // library's copy of the format settings (ppFormatSettings).
    bool SetPropValueFromString(TObject* aObject, const QString& aPropName, const QString& aText) const;

    // Whether this adapter's GetPropRec knows the name for the class.
    bool IsValidPropName(TObject* aObject, const QString& aPropName) const;
    bool IsValidPropName(TClass aClass, const QString& aPropName) const;
    // Whether the class derives from the class the registry finds by the name.
    static bool InheritsFromClassName(TClass aClass, const QString& aAncestorClassName);
    static bool InheritsFromClassName(TObject* aObject, const QString& aAncestorClassName);

    // Records of the names adapters describe.
    static TraPropRec PropToRec(const QString& aName, TraDataType aDataType, bool aReadOnly);
    static TraPropRec ClassPropToRec(const QString& aName, TClass aClass, bool aReadOnly);
    static TraPropRec EnumPropToRec(const QString& aName, const QString& aEnumTypeName, bool aReadOnly);
    TraPropRec MethodToRec(const QString& aName, bool aWithParams) const;
    TraPropRec EventToRec(const QString& aName, int32_t aEventID, bool aWithParams) const;
    TraPropRec ConstructorToRec(const QString& aName, TClass aClass) const;
    TraPropRec AccessSpecifierToRec(const QString& aName) const;
};

class TraTObjectRTTI : public TraRTTI {
    VELMIRA_CLASS(TraTObjectRTTI, TraRTTI)

public:
    TraTObjectRTTI() = default;

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                    TraParamList* aParams) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
};

class TraTPersistentRTTI : public TraTObjectRTTI {
    VELMIRA_CLASS(TraTPersistentRTTI, TraTObjectRTTI)

public:
    TraTPersistentRTTI() = default;

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                    TraParamList* aParams) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
};

class TraTComponentRTTI : public TraTPersistentRTTI {
    VELMIRA_CLASS(TraTComponentRTTI, TraTPersistentRTTI)

public:
    TraTComponentRTTI() = default;

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                    TraParamList* aParams) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const override;
    bool SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const override;
};

// Splits a dotted property path into its names: "a.b.c" gives a, b, c; "a..b"
// an empty name between; a trailing dot adds nothing; an empty text nothing.
class TraPropertyStringParser {
public:
    static void Execute(const QString& aString, TStringList& aStrings);
};

// The adapters by the name of the class they describe. Safe from any thread.
class TraRTTIClassRegistry {
public:
    // Adds the adapter under its RefClass's name unless that name has one
    // already, and registers its class for component streaming.
    static void Register(TraRTTIClass aRTTIClass);
    static void UnRegister(TraRTTIClass aRTTIClass);
    // The streaming class of that name, else the class described by the
    // adapter registered under that name, else none.
    static TClass GetClass(const QString& aClassName);
    // The adapter registered for the class's own name, else the most derived
    // adapter among those describing an ancestor; none when none fits.
    static TraRTTIClass GetRTTIClass(TClass aClassType);
    static void Initialize();
    static void Finalize();
};

// The class references that describe stream-typed names and parameters
// (TMemoryStream derives from TStream).
TClass ppStreamClass();
TClass ppMemoryStreamClass();

void RegisterRTTIClass(TraRTTIClass aRTTIClass);
void UnregisterRTTIClass(TraRTTIClass aRTTIClass);
