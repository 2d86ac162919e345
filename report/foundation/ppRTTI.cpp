/*
 * Lets scripts reach objects by name. Values travel in a tagged TraValue, the caller's variables
 * are reached through TraValueRef, and method arguments sit in a TraParamList bound to such
 * variables. TraRTTI answers from published property information, while the adapters for TObject,
 * TPersistent and TComponent handle their own names first and pass the rest to inherited. A record
 * from GetPropRec gives the type and parameters; the value then moves through GetPropValue,
 * SetPropValue or CallMethod. A locked registry, filled at start-up for TObject and TComponent,
 * maps the name of a described class to its adapter.
 */
#include "report/foundation/ppRTTI.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FloatFormat.h"
#include "report/foundation/ppUtils.h"

#include <limits>

namespace {

// Merges several lambdas into one visitor for std::visit. The using-declaration puts the call
// operators of the bases into one overload set; without it a call would be ambiguous between the
// bases. In the visitors below an exact overload beats the generic const auto& lambda, and the
// generic one beats a conversion, so AsFloat refuses a bool and does not promote it to int32_t.
template <class... F> struct TOverloaded : F... {
    using F::operator()...;
};
// Lets TOverloaded{...} deduce its bases from the lambdas it is given, whose types have no name to
// write out.
template <class... F> TOverloaded(F...) -> TOverloaded<F...>;

// Names the stored kind for error messages. The table is indexed by the variant's alternative
// number, so its order must follow the alternatives of TStorage; one added or moved there needs
// the same change here.
const char* KindName(const TraValue::TStorage& aValue)
{
    static const char* const names[] = {"empty",    "Integer",  "Int64", "Single",     "Double",
                                        "Extended", "Currency", "Char",  "String",     "Boolean",
                                        "Variant",  "object",   "class", "enumeration", "stream"};
    return names[aValue.index()];
}

// The ordinal as the storage kind keeps it.
int64_t CutToWidth(int64_t aValue, TOrdType aOrdType)
{
    // The narrowing casts keep the low bits and then apply the sign of the storage kind: 300
    // becomes 44 as otUByte, and 200 becomes -56 as otSByte but stays 200 as otUByte. A storage
    // kind outside the cases leaves the value whole.
    switch (aOrdType) {
    case otSByte:
        return static_cast<int8_t>(aValue);
    case otUByte:
        return static_cast<uint8_t>(aValue);
    case otSWord:
        return static_cast<int16_t>(aValue);
    case otUWord:
        return static_cast<uint16_t>(aValue);
    case otSLong:
        return static_cast<int32_t>(aValue);
    case otULong:
        return static_cast<uint32_t>(aValue);
    }
    return aValue;
}

// Tells which data types have no value to transfer through a parameter. Fits accepts them with
// whatever target is given, and SetParamValue and GetParamValue return for them before they look
// at the variable, so such a parameter may stay unbound.
bool IsNeverCopied(TraDataType aDataType)
{
    return aDataType == daUnknown || aDataType == daObject || aDataType == daMethod;
}

} // namespace

// ---------------------------------------------------------------------------
// TraValue

void TraValue::Unfit(const char* aMethod) const
{
    // Throws on every path, which is why the As methods can call it where they would otherwise
    // have to return a value.
    throw EConvertError(QStringLiteral("TraValue.%1: a value of kind %2 does not convert")
                            .arg(QString::fromLatin1(aMethod), QString::fromLatin1(KindName(FValue))));
}

// Widens the ordinal kinds to int64_t: a character gives its UTF-16 code, so 'A' is 65, and a
// Boolean gives 0 or 1. Floating-point kinds, Currency, strings and Variants are refused with
// EConvertError; nothing is rounded or parsed.
int64_t TraValue::AsOrdinal() const
{
    return std::visit(TOverloaded{
                          [](int32_t v) -> int64_t { return v; },
                          [](int64_t v) -> int64_t { return v; },
                          [](QChar v) -> int64_t { return v.unicode(); },
                          [](bool v) -> int64_t { return v ? 1 : 0; },
                          [](TraOrdinal v) -> int64_t { return v.Value; },
                          [this](const auto&) -> int64_t { Unfit("AsOrdinal"); },
                      },
                      FValue);
}

// Integers and floating-point kinds widen to long double, and Currency goes through ToExtended.
// Characters, Booleans and enumerations are refused here although AsOrdinal takes them.
long double TraValue::AsFloat() const
{
    return std::visit(TOverloaded{
                          [](int32_t v) -> long double { return v; },
                          [](int64_t v) -> long double { return static_cast<long double>(v); },
                          [](float v) -> long double { return v; },
                          [](double v) -> long double { return v; },
                          [](long double v) -> long double { return v; },
                          [](Currency v) -> long double { return v.ToExtended(); },
                          [this](const auto&) -> long double { Unfit("AsFloat"); },
                      },
                      FValue);
}

// A stored Currency comes back as it is, without a detour through long double. Other kinds have to
// pass AsFloat, so a string or a Boolean throws there, and the error then names AsFloat as the
// method.
Currency TraValue::AsCurrency() const
{
    if (const Currency* amount = std::get_if<Currency>(&FValue))
        return *amount;
    return Currency(AsFloat());
}

// Returns a reference into the stored value, so it holds only while this TraValue lives and keeps
// its string. No kind is turned into text: an Integer throws.
const QString& TraValue::AsString() const
{
    const QString* text = std::get_if<QString>(&FValue);
    if (!text)
        Unfit("AsString");
    return *text;
}

// Wraps the plain kinds and hands a stored Variant through. An Extended is narrowed to double
// first and can lose digits. Characters, enumerations, objects, classes, streams and the empty
// value land in the generic lambda and throw.
Variant TraValue::AsVariant() const
{
    return std::visit(TOverloaded{
                          [](int32_t v) { return Variant(v); },
                          [](int64_t v) { return Variant(v); },
                          [](float v) { return Variant(v); },
                          [](double v) { return Variant(v); },
                          [](long double v) { return Variant(static_cast<double>(v)); },
                          [](Currency v) { return Variant(v); },
                          [](const QString& v) { return Variant(v); },
                          [](bool v) { return Variant(v); },
                          [](const Variant& v) { return v; },
                          [this](const auto&) -> Variant { Unfit("AsVariant"); },
                      },
                      FValue);
}

// A stored null object is returned as null; only a value of another kind throws, so a caller can
// tell "no object" from "not an object".
TObject* TraValue::AsObject() const
{
    TObject* const* object = std::get_if<TObject*>(&FValue);
    if (!object)
        Unfit("AsObject");
    return *object;
}

TClass TraValue::AsClass() const
{
    const TClass* cls = std::get_if<TClass>(&FValue);
    if (!cls)
        Unfit("AsClass");
    return *cls;
}

TStream* TraValue::AsStream() const
{
    if (TStream* const* stream = std::get_if<TStream*>(&FValue))
        return *stream;
    // A null stored as an object also counts as a null stream, because it holds nothing that could
    // be of the wrong type. An object that is not null falls through to the error.
    if (const TObject* const* object = std::get_if<TObject*>(&FValue); object && !*object)
        return nullptr;
    Unfit("AsStream");
}

// ---------------------------------------------------------------------------
// References to the caller's variables

void TraObjectRef::Mismatch(TObject* aValue, TClass aVariableClass)
{
    // Both class names go into the message, so aValue and aVariableClass must not be null here.
    throw EConvertError(
        QStringLiteral("TraObjectRef.Set: an object of class %1 does not fit a variable of class %2")
            .arg(aValue->ClassName(), aVariableClass->ClassName()));
}

void TraValueRef::Unassigned(const char* aMethod)
{
    throw EInvalidOperation(
        QStringLiteral("TraValueRef.%1: no variable is set").arg(QString::fromLatin1(aMethod)));
}

// Decides at binding time whether the variable's C++ type can hold the script type, so that a
// wrong pairing shows up before a call. A TraValue target takes every type. The three date types
// share double with daDouble, and daClass accepts an object reference, a class reference or a
// stream. An unset target fits only the types that are never copied. The class or enumeration name
// is not compared here.
bool TraValueRef::Fits(TraDataType aDataType) const
{
    if (IsNeverCopied(aDataType) || std::holds_alternative<TraValue*>(FTarget))
        return true;
    switch (aDataType) {
    case daInteger:
        return std::holds_alternative<int32_t*>(FTarget);
    case daSingle:
        return std::holds_alternative<float*>(FTarget);
    case daDouble:
    case daDateTime:
    case daDate:
    case daTime:
        return std::holds_alternative<double*>(FTarget);
    case daExtended:
        return std::holds_alternative<long double*>(FTarget);
    case daCurrency:
        return std::holds_alternative<Currency*>(FTarget);
    case daChar:
        return std::holds_alternative<QChar*>(FTarget);
    case daString:
        return std::holds_alternative<QString*>(FTarget);
    case daBoolean:
        return std::holds_alternative<bool*>(FTarget);
    case daVariant:
        return std::holds_alternative<Variant*>(FTarget);
    case daClass:
        return std::holds_alternative<TraObjectRef>(FTarget) || std::holds_alternative<TClass*>(FTarget) ||
               std::holds_alternative<TStream**>(FTarget);
    case daEnum:
        return std::holds_alternative<TraOrdinalRef>(FTarget);
    case daInt64:
        return std::holds_alternative<int64_t*>(FTarget);
    default:
        return false;
    }
}

// Copies the variable's present content into a TraValue. Object and ordinal references have
// overloads of their own because they are read through Get; plain pointers share the generic one,
// where the pointed-to type picks the stored kind.
TraValue TraValueRef::Read() const
{
    return std::visit(TOverloaded{
                          [](std::monostate) -> TraValue { Unassigned("Read"); },
                          [](const TraObjectRef& r) { return TraValue(r.Get()); },
                          [](const TraOrdinalRef& r) { return TraValue(TraOrdinal{r.Get()}); },
                          [](const auto* v) { return TraValue(*v); },
                      },
                      FTarget);
}

// Converts the value to the type of the target. The conversion runs before the assignment, so a
// value of an unfit kind throws and leaves a plain variable as it was. A character keeps the low
// 16 bits. A Boolean looks at the low byte alone: 2 gives true, 256 gives false. A TraValue target
// takes the value with its kind unchanged.
void TraValueRef::Write(const TraValue& aValue) const
{
    std::visit(TOverloaded{
                   [](std::monostate) { Unassigned("Write"); },
                   [&](int32_t* v) {
                       // An Integer is the one ordinal target checked for range instead of cut:
                       // 2147483648 throws, where a cast would store -2147483648.
                       const int64_t ordinal = aValue.AsOrdinal();
                       if (ordinal < std::numeric_limits<int32_t>::min() ||
                           ordinal > std::numeric_limits<int32_t>::max())
                           throw EConvertError(
                               QStringLiteral("TraValueRef.Write: %1 does not fit an Integer").arg(ordinal));
                       *v = static_cast<int32_t>(ordinal);
                   },
                   [&](int64_t* v) { *v = aValue.AsOrdinal(); },
                   [&](float* v) { *v = static_cast<float>(aValue.AsFloat()); },
                   [&](double* v) { *v = static_cast<double>(aValue.AsFloat()); },
                   [&](long double* v) { *v = aValue.AsFloat(); },
                   [&](Currency* v) { *v = aValue.AsCurrency(); },
                   [&](QChar* v) { *v = QChar(static_cast<char16_t>(aValue.AsOrdinal() & 0xFFFF)); },
                   [&](QString* v) { *v = aValue.AsString(); },
                   [&](bool* v) { *v = (aValue.AsOrdinal() & 0xFF) != 0; },
                   [&](Variant* v) { *v = aValue.AsVariant(); },
                   [&](TClass* v) { *v = aValue.AsClass(); },
                   [&](const TraObjectRef& r) { r.Set(aValue.AsObject()); },
                   [&](const TraOrdinalRef& r) { r.Set(aValue.AsOrdinal()); },
                   [&](TraValue* v) { *v = aValue; },
                   [&](TStream** v) { *v = aValue.AsStream(); },
               },
               FTarget);
}

// ---------------------------------------------------------------------------
// TraParamRec, TraParamList

VELMIRA_CLASS_INFO(TraParamRec, table) {}

VELMIRA_CLASS_INFO(TraParamList, table) {}

TraParamList::TraParamList()
{
    // The inner list deletes the records it holds, so AddParam can hand its record over and
    // RemoveParam needs no delete of its own.
    FInnerList.SetOwnsObjects(true);
}

// Appends a parameter and returns its index. Order matters: CallMethod reads arguments by
// position, and HasResult looks at the last entry only. The new parameter has no variable yet;
// CreateValuePointer has to bind one before a value can be copied.
int32_t TraParamList::AddParam(const QString& aParamName, TraDataType aDataType, bool aIsVar, bool aIsConst,
                               const QString& aEnumTypeName, TClass aClassType)
{
    auto param = std::make_unique<TraParamRec>();
    param->Name = aParamName;
    param->DataType = aDataType;
    param->ParamClassType = aClassType;
    param->EnumTypeName = aEnumTypeName;
    param->IsConst = aIsConst;
    param->IsVar = aIsVar;
    return FInnerList.Add(param.release());
}

TraParamRec* TraParamList::GetParam(int32_t aIndex) const
{
    return static_cast<TraParamRec*>(FInnerList.GetItem(aIndex));
}

// Gives the first match, so of two parameters with the same name the later one cannot be found
// this way. Returns -1 when there is none.
int32_t TraParamList::IndexOf(const QString& aParamName) const
{
    for (int32_t i = 0; i < GetCount(); ++i)
        if (ppSameText(GetParam(i)->Name, aParamName))
            return i;
    return -1;
}

// Deletes the record along with its entry; an unknown name changes nothing. The parameters behind
// it move down by one, so indexes obtained earlier no longer hold.
void TraParamList::RemoveParam(const QString& aParamName)
{
    const int32_t index = IndexOf(aParamName);
    if (index >= 0)
        FInnerList.Delete(index);
}

// Binds the caller's variable to the parameter; no value is copied yet. The list keeps just the
// reference, so the variable must outlive each later SetParamValue or GetParamValue. A variable of
// the wrong type throws and leaves the earlier binding in place.
void TraParamList::CreateValuePointer(int32_t aIndex, TraValueRef aValue)
{
    TraParamRec* param = GetParam(aIndex);
    if (!aValue.Fits(param->DataType))
        throw EConvertError(
            QStringLiteral("TraParamList.CreateValuePointer: the variable given for %1 cannot hold %2")
                .arg(param->Name, GetParamDataTypeDescription(aIndex)));
    param->Value = std::move(aValue);
}

// Does the same as CreateValuePointer, including the check of the variable's type.
void TraParamList::SetValuePointer(int32_t aIndex, TraValueRef aValuePointer)
{
    CreateValuePointer(aIndex, std::move(aValuePointer));
}

void TraParamList::SetParamClassType(int32_t aIndex, TClass aClass)
{
    GetParam(aIndex)->ParamClassType = aClass;
}

// Gives the parameter once a variable is bound to it and throws EInvalidOperation otherwise.
// aMethod is only used to name the caller in the message.
const TraParamRec& TraParamList::Bound(int32_t aIndex, const char* aMethod) const
{
    const TraParamRec& param = *GetParam(aIndex);
    if (!param.Value.Assigned())
        throw EInvalidOperation(QStringLiteral("TraParamList.%1: parameter %2 points at no variable")
                                    .arg(QString::fromLatin1(aMethod), param.Name));
    return param;
}

// Brings an enumeration value to the width of its type before it is copied, in both directions, so
// bits beyond that width do not get through: for a type stored as otUByte, 257 becomes 1. Other
// data types pass unchanged. A value that is no ordinal throws in AsOrdinal.
TraValue TraParamList::Stored(const TraParamRec& aParam, const TraValue& aValue) const
{
    if (aParam.DataType != daEnum)
        return aValue;
    return TraOrdinal{CutToWidth(aValue.AsOrdinal(), ppEnumOrdType(aParam.EnumTypeName))};
}

// Writes through to the caller's variable, which is why the method can be const: the list itself
// does not change. The test for types that are never copied must come before Bound, or an unbound
// parameter of such a type would throw instead of being skipped.
void TraParamList::SetParamValue(int32_t aIndex, const TraValue& aValue) const
{
    if (IsNeverCopied(GetParam(aIndex)->DataType))
        return;
    const TraParamRec& param = Bound(aIndex, "SetParamValue");
    param.Value.Write(Stored(param, aValue));
}

// Copies the bound variable into aValue, converting to the type of that target. For a type that is
// never copied aValue is left as it was, so a caller should start from a known value.
void TraParamList::GetParamValue(int32_t aIndex, TraValueRef aValue) const
{
    if (IsNeverCopied(GetParam(aIndex)->DataType))
        return;
    const TraParamRec& param = Bound(aIndex, "GetParamValue");
    aValue.Write(Stored(param, param.Value.Read()));
}

// Gives the type name used in signatures and messages. A class or method parameter with a class
// shows the class name, and an enumeration shows its type name.
QString TraParamList::GetParamDataTypeDescription(int32_t aIndex) const
{
    const TraParamRec& param = *GetParam(aIndex);
    if ((param.DataType == daClass || param.DataType == daMethod) && param.ParamClassType)
        return param.ParamClassType->ClassName();
    if (param.DataType == daEnum)
        return param.EnumTypeName;
    // Drops the two-letter prefix of the enumerator, so daInteger reads "Integer".
    return GetEnumName(param.DataType).mid(2);
}

// Compares all that the signature text shows apart from the name. Class types are compared by
// pointer, so two descriptions of one class would count as different. The bound variables play no
// part.
bool TraParamList::CompareParamTypes(const TraParamRec& aParam1, const TraParamRec& aParam2)
{
    return aParam1.DataType == aParam2.DataType && aParam1.ParamClassType == aParam2.ParamClassType &&
           aParam1.EnumTypeName == aParam2.EnumTypeName && aParam1.IsConst == aParam2.IsConst &&
           aParam1.IsVar == aParam2.IsVar;
}

// A function is recognised by its last parameter being named Result. A parameter of that name in
// another position counts as an ordinary one.
bool TraParamList::HasResult() const
{
    return GetCount() > 0 && ppSameText(GetParam(GetCount() - 1)->Name, QStringLiteral("Result"));
}

// Lists the parameter names for the call, such as "(A, B)", and leaves out Result. Without
// ordinary parameters the text is empty, with no bare parentheses.
QString TraParamList::GetEditorText() const
{
    const int32_t ordinary = HasResult() ? GetCount() - 1 : GetCount();
    QStringList names;
    for (int32_t i = 0; i < ordinary; ++i)
        names.append(GetParam(i)->Name);
    return names.isEmpty() ? QString()
                           : QLatin1Char('(') + names.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Builds a Pascal-style signature in which neighbours of equal type share one type name. Integers
// A and B, a const String C and a Boolean Result give "(A, B:Integer; const C:String):Boolean;". A
// method with neither parameters nor a result gives just ";".
QString TraParamList::GetSignatureText() const
{
    const int32_t ordinary = HasResult() ? GetCount() - 1 : GetCount();
    QString text;
    for (int32_t i = 0; i < ordinary; ++i) {
        const TraParamRec& param = *GetParam(i);
        // The type of a group is written when the next group starts, taken from parameter i - 1.
        // For A, B and C above, A opens the parenthesis, B adds ", B", and C first closes the
        // group with ":Integer; " and then adds "const C".
        const bool sameType = i > 0 && CompareParamTypes(*GetParam(i - 1), param);
        if (i == 0)
            text += QLatin1Char('(');
        else if (sameType)
            text += QStringLiteral(", ");
        else
            text += QLatin1Char(':') + GetParamDataTypeDescription(i - 1) + QStringLiteral("; ");
        // The modifier stands once, at the head of a group. CompareParamTypes includes IsConst and
        // IsVar, so the members of a group agree on it. If both flags are set, const is shown.
        if (!sameType && param.IsConst)
            text += QStringLiteral("const ");
        else if (!sameType && param.IsVar)
            text += QStringLiteral("var ");
        text += param.Name;
    }
    // The last group has no successor to write its type, so it is closed here.
    if (ordinary > 0)
        text += QLatin1Char(':') + GetParamDataTypeDescription(ordinary - 1) + QLatin1Char(')');
    if (HasResult())
        text += QLatin1Char(':') + GetParamDataTypeDescription(GetCount() - 1);
    return text + QLatin1Char(';');
}

// ---------------------------------------------------------------------------
// TraPropList

TraPropList::~TraPropList()
{
    // The list owns the objects attached to its names and deletes them here. An object must
    // therefore not be attached to two entries or deleted elsewhere. Names added through AddProp
    // and AddMethod are added without an object.
    for (int i = 0; i < GetCount(); ++i)
        delete GetObjects(i);
}

void TraPropList::AddProp(const QString& aPropName)
{
    Add(aPropName);
}

void TraPropList::AddMethod(const QString& aMethodName)
{
    Add(aMethodName);
}

void TraPropList::RemoveProp(const QString& aPropName)
{
    RemoveName(aPropName);
}

void TraPropList::RemoveMethod(const QString& aMethodName)
{
    RemoveName(aMethodName);
}

// Removes the first entry of that name, together with its object; properties and methods share one
// list, so the kind makes no difference. An unknown name is ignored.
void TraPropList::RemoveName(const QString& aName)
{
    for (int i = 0; i < GetCount(); ++i)
        if (ppSameText(GetStrings(i), aName)) {
            // Takes the object over before the entry goes, since it could not be fetched
            // afterwards. It is deleted on return, when the list no longer refers to it.
            std::unique_ptr<TObject> object(GetObjects(i));
            Delete(i);
            return;
        }
}

// ---------------------------------------------------------------------------
// TraRTTI: published properties

namespace {

// Picks the published properties that GetPropList offers. tkMethod is absent because events are
// listed by GetEventList. Being listed does not mean the value can be read: PublishedPropRec
// leaves tkDynArray, tkClassRef, tkPointer and tkProcedure as daUnknown.
bool IsScriptedKind(TTypeKind aKind)
{
    switch (aKind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkFloat:
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
    case tkClass:
    case tkVariant:
    case tkInt64:
    case tkDynArray:
    case tkClassRef:
    case tkPointer:
    case tkProcedure:
        return true;
    default:
        return false;
    }
}

TraDataType FloatDataType(TFloatType aFloatType)
{
    switch (aFloatType) {
    case TFloatType::ftSingle:
        return daSingle;
    case TFloatType::ftDouble:
        return daDouble;
    case TFloatType::ftCurr:
        return daCurrency;
    case TFloatType::ftExtended:
    case TFloatType::ftComp:
        break;
    }
    // ftComp has no data type of its own and is handled as Extended.
    return daExtended;
}

// The record of a published property.
TraPropRec PublishedPropRec(const TPropInfo& aInfo)
{
    // Starts as daUnknown, and kinds outside the cases keep it. FromPropValue and ToPropValue have
    // no case for it, so such a property has a record but can be neither read nor written through
    // the base class.
    TraPropRec rec = TraRTTI::PropToRec(aInfo.Name, daUnknown, !aInfo.HasSetter());
    rec.IsPublished = true;
    switch (aInfo.Kind) {
    case tkInteger:
        rec.DataType = daInteger;
        break;
    case tkChar:
    case tkWChar:
        rec.DataType = daChar;
        break;
    case tkEnumeration:
        // A Boolean is published as an enumeration and is told apart by its type information;
        // otherwise scripts would see it as a daEnum.
        if (aInfo.EnumType == TypeInfo<bool>()) {
            rec.DataType = daBoolean;
        } else {
            rec.DataType = daEnum;
            rec.EnumTypeName = aInfo.EnumType->Name();
        }
        break;
    case tkFloat:
        rec.DataType = FloatDataType(aInfo.FloatType);
        break;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
        rec.DataType = daString;
        break;
    case tkClass:
        rec.DataType = daClass;
        rec.ClassType = aInfo.ClassType();
        break;
    case tkVariant:
        rec.DataType = daVariant;
        break;
    case tkInt64:
        rec.DataType = daInt64;
        break;
    default:
        break;
    }
    return rec;
}

// A published property's value as the data type stores it; empty for types
// that have no storage.
TraValue FromPropValue(TraDataType aDataType, const TPropValue& aValue)
{
    // Published values arrive in a few wide carriers: ordinals as int64_t and floating-point
    // values as long double. Each case must ask for the carrier that ToPropValue produces for the
    // same type; the cast then restores the narrower type, which decides the kind stored in the
    // TraValue.
    switch (aDataType) {
    case daInteger:
        return static_cast<int32_t>(PropCarried<int64_t>(aValue));
    case daChar:
        return QChar(static_cast<char16_t>(PropCarried<int64_t>(aValue)));
    case daBoolean:
        return PropCarried<int64_t>(aValue) != 0;
    case daEnum:
        return TraOrdinal{PropCarried<int64_t>(aValue)};
    case daInt64:
        return PropCarried<int64_t>(aValue);
    case daSingle:
        return static_cast<float>(PropCarried<long double>(aValue));
    case daDouble:
        return static_cast<double>(PropCarried<long double>(aValue));
    case daExtended:
        return PropCarried<long double>(aValue);
    case daCurrency:
        return PropCarried<Currency>(aValue);
    case daString:
        return PropCarried<QString>(aValue);
    case daVariant:
        return PropCarried<Variant>(aValue);
    case daClass:
        return PropCarried<TObject*>(aValue);
    default:
        return {};
    }
}

// A character takes the first 16 bits of the value, a Boolean its first byte.
std::optional<TPropValue> ToPropValue(TraDataType aDataType, const TraValue& aValue)
{
    switch (aDataType) {
    case daInteger:
    case daEnum:
    case daInt64:
        return aValue.AsOrdinal();
    case daChar:
        return aValue.AsOrdinal() & 0xFFFF;
    case daBoolean:
        // The cast makes the result an int64_t, the carrier FromPropValue expects for a Boolean;
        // the bare conditional would be an int.
        return int64_t((aValue.AsOrdinal() & 0xFF) != 0 ? 1 : 0);
    case daSingle:
    case daDouble:
    case daExtended:
        return aValue.AsFloat();
    case daCurrency:
        return aValue.AsCurrency();
    case daString:
        return aValue.AsString();
    case daVariant:
        return aValue.AsVariant();
    case daClass:
        return aValue.AsObject();
    default:
        return std::nullopt;
    }
}

QString FormatFloatValue(TraDataType aDataType, long double aValue)
{
    // The number of digits follows the type so that the noise of a narrower one stays hidden. A
    // Single 0.1 widened to long double is about 0.10000000149: eight digits show 0.1, while
    // fifteen would show the tail.
    const int precision = aDataType == daSingle ? 8 : aDataType == daDouble ? 15 : 18;
    return FloatToStrF(aValue, ffGeneral, precision, 0, ppFormatSettings());
}

// The enumeration of a name: the published property's own, else the registered one.
const TEnumInfo* EnumInfoOf(TObject* aObject, const TraPropRec& aPropRec)
{
    const TPropInfo* info = GetPropInfo(aObject, aPropRec.Name);
    if (info && info->EnumType)
        return info->EnumType;
    // Serves enumeration properties that exist only as an adapter's record, as EnumPropToRec
    // builds them, with no published property behind them.
    return ppFindEnumType(aPropRec.EnumTypeName);
}

} // namespace

VELMIRA_CLASS_INFO(TraRTTI, table) {}

// Appends to the list without clearing it, which lets the adapters call inherited and then add
// their own names. A null class adds nothing.
void TraRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    if (!aClass)
        return;
    // The leading :: is needed because the member function of the same name hides the global one.
    for (const TPropInfo* info : ::GetPropList(aClass, true))
        if (IsScriptedKind(info->Kind))
            aPropList.AddProp(info->Name);
}

void TraRTTI::GetEventList(TClass aClass, TraPropList& aPropList) const
{
    if (!aClass)
        return;
    for (const TPropInfo* info : ::GetPropList(aClass, true))
        if (info->Kind == tkMethod)
            aPropList.AddProp(info->Name);
}

// The base class describes no class. The null also keeps it out of the registry, as KeyOf rejects
// an adapter without a described class.
TClass TraRTTI::RefClass() const
{
    return nullptr;
}

// On false, for a null class or an unknown name, aPropRec stays untouched. Adapters try their own
// names first and end here with the rest.
bool TraRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    const TPropInfo* info = aClass ? GetPropInfo(aClass, aPropName) : nullptr;
    if (!info)
        return false;
    aPropRec = PublishedPropRec(*info);
    return true;
}

// End of the chain of inherited calls: false tells the caller that no adapter knew the method.
bool TraRTTI::CallMethod(TObject*, const QString&, bool, TraParamList*) const
{
    return false;
}

std::unique_ptr<TraParamList> TraRTTI::GetParams(const QString&) const
{
    return nullptr;
}

// Reads a published property into aValue. A null object, an unknown name or a kind without storage
// gives false and leaves the target alone. A target that cannot take the value throws instead, in
// Write.
bool TraRTTI::GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const
{
    const TPropInfo* info = aObject ? GetPropInfo(aObject, aPropName) : nullptr;
    if (!info)
        return false;
    // The type comes from PublishedPropRec and not from GetPropRec, so the value is unpacked from
    // its carrier correctly whatever type an adapter's record names.
    const TraValue value = FromPropValue(PublishedPropRec(*info).DataType, info->Getter(*aObject));
    if (value.IsEmpty())
        return false;
    aValue.Write(value);
    return true;
}

// Returns false for a null object, an unknown or read-only property, or a kind that cannot be
// written. A value of the wrong kind throws in ToPropValue, before the setter has run, so the
// object is unchanged in that case.
bool TraRTTI::SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const
{
    const TPropInfo* info = aObject ? GetPropInfo(aObject, aPropName) : nullptr;
    if (!info || !info->HasSetter())
        return false;
    const std::optional<TPropValue> value = ToPropValue(PublishedPropRec(*info).DataType, aValue);
    if (!value)
        return false;
    info->Setter(*aObject, *value);
    return true;
}

// Gives the value as text, formatted with ppFormatSettings. An empty result is ambiguous: it can
// be an empty string or a null Variant, but also an unknown property or a type without a text
// form, such as daClass.
QString TraRTTI::GetPropValueAsString(TObject* aObject, const QString& aPropName) const
{
    TraPropRec rec;
    TraValue value;
    if (!aObject || !GetPropRec(aObject->ClassType(), aPropName, rec) ||
        !GetPropValue(aObject, aPropName, &value))
        return {};
    switch (rec.DataType) {
    // A character is shown as its code, 'A' as "65", which matches SetPropValueFromString reading
    // a number for daChar.
    case daInteger:
    case daChar:
    case daInt64:
        return QString::number(value.AsOrdinal());
    case daSingle:
    case daDouble:
    case daExtended:
        return FormatFloatValue(rec.DataType, value.AsFloat());
    case daCurrency:
        return FloatToStrF(value.AsCurrency().ToExtended(), ffCurrency, 15, 2, ppFormatSettings());
    case daString:
        return value.AsString();
    // PublishedPropRec does not produce the date types. These cases serve adapters whose own
    // GetPropRec names one for a property kept as a floating-point day number.
    case daDateTime:
        return DateTimeToStr(static_cast<TDateTime>(value.AsFloat()), ppFormatSettings());
    case daDate:
        return DateToStr(static_cast<TDateTime>(value.AsFloat()), ppFormatSettings());
    case daTime:
        return TimeToStr(static_cast<TDateTime>(value.AsFloat()), ppFormatSettings());
    case daBoolean:
        return value.AsOrdinal() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case daVariant: {
        const Variant variant = value.AsVariant();
        return VarIsNull(variant) ? QString() : variant.AsString();
    }
    case daEnum:
        return GetEnumName(EnumInfoOf(aObject, rec), value.AsOrdinal());
    default:
        return {};
    }
}

// Parses the text by the data type of the record and then goes through SetPropValue, so its rules
// for read-only properties apply here too. Types without a text form, such as daClass, give false.
bool TraRTTI::SetPropValueFromString(TObject* aObject, const QString& aPropName, const QString& aText) const
{
    TraPropRec rec;
    if (!aObject || !GetPropRec(aObject->ClassType(), aPropName, rec))
        return false;
    TraValue value;
    TDateTime dateTime = 0;
    switch (rec.DataType) {
    case daInteger:
    case daChar:
        value = StrToInt(aText);
        break;
    case daSingle:
    case daDouble:
    case daExtended:
        value = StrToFloat(aText, ppFormatSettings());
        break;
    case daCurrency:
        value = StrToCurr(aText, ppFormatSettings());
        break;
    case daString:
        value = aText;
        break;
    case daDateTime:
        // The format settings are tried first; text they do not fit is left to the Variant
        // conversion. daDate works the same way, while daTime has no second attempt.
        value =
            TryStrToDateTime(aText, dateTime, ppFormatSettings()) ? dateTime : Variant(aText).AsDateTime();
        break;
    case daDate:
        value = TryStrToDate(aText, dateTime, ppFormatSettings()) ? dateTime : Variant(aText).AsDateTime();
        break;
    case daTime:
        value = StrToTime(aText, ppFormatSettings());
        break;
    case daBoolean:
        // Only the exact spellings that GetPropValueAsString writes are accepted; "true" or "1"
        // gives false and changes nothing.
        if (aText != QLatin1String("True") && aText != QLatin1String("False"))
            return false;
        value = aText == QLatin1String("True");
        break;
    case daVariant:
        value = Variant(aText);
        break;
    case daEnum: {
        const int32_t ordinal = GetEnumValue(EnumInfoOf(aObject, rec), aText);
        // A negative ordinal means the name does not belong to the enumeration, so it is rejected
        // before it could reach the setter.
        if (ordinal < 0)
            return false;
        value = TraOrdinal{ordinal};
        break;
    }
    case daInt64:
        value = StrToInt64(aText);
        break;
    default:
        return false;
    }
    return SetPropValue(aObject, aPropName, value);
}

bool TraRTTI::IsValidPropName(TObject* aObject, const QString& aPropName) const
{
    return aObject && IsValidPropName(aObject->ClassType(), aPropName);
}

// Asks for the whole record and discards it, so names an adapter adds itself, methods included,
// are valid as well. Constructing that record can involve building parameter lists.
bool TraRTTI::IsValidPropName(TClass aClass, const QString& aPropName) const
{
    TraPropRec rec;
    return GetPropRec(aClass, aPropName, rec);
}

// The ancestor is looked up by name, so a name known neither to the streaming system nor to an
// adapter gives false even if aClass does descend from such a class.
bool TraRTTI::InheritsFromClassName(TClass aClass, const QString& aAncestorClassName)
{
    const TClass ancestor = TraRTTIClassRegistry::GetClass(aAncestorClassName);
    return aClass && ancestor && aClass->InheritsFrom(ancestor);
}

bool TraRTTI::InheritsFromClassName(TObject* aObject, const QString& aAncestorClassName)
{
    return aObject && InheritsFromClassName(aObject->ClassType(), aAncestorClassName);
}

// ---------------------------------------------------------------------------
// TraRTTI: records

TraPropRec TraRTTI::PropToRec(const QString& aName, TraDataType aDataType, bool aReadOnly)
{
    TraPropRec rec;
    rec.Name = aName;
    rec.DataType = aDataType;
    rec.IsReadOnly = aReadOnly;
    return rec;
}

TraPropRec TraRTTI::ClassPropToRec(const QString& aName, TClass aClass, bool aReadOnly)
{
    TraPropRec rec = PropToRec(aName, daClass, aReadOnly);
    rec.ClassType = aClass;
    return rec;
}

TraPropRec TraRTTI::EnumPropToRec(const QString& aName, const QString& aEnumTypeName, bool aReadOnly)
{
    TraPropRec rec = PropToRec(aName, daEnum, aReadOnly);
    rec.EnumTypeName = aEnumTypeName;
    return rec;
}

// Methods are marked read-only, as there is nothing to assign. With aWithParams false GetParams is
// not asked and the record carries no parameter list.
TraPropRec TraRTTI::MethodToRec(const QString& aName, bool aWithParams) const
{
    TraPropRec rec = PropToRec(aName, daMethod, true);
    if (!aWithParams)
        return rec;
    rec.Params = GetParams(aName);
    if (rec.Params && rec.Params->GetCount() > 0) {
        const TraParamRec& last = *rec.Params->GetParam(rec.Params->GetCount() - 1);
        // For a function returning an object, the record takes the class of its result, so a
        // caller can learn the type without searching the parameters.
        if (ppSameText(last.Name, QStringLiteral("Result")) && last.DataType == daClass)
            rec.ClassType = last.ParamClassType;
    }
    return rec;
}

TraPropRec TraRTTI::EventToRec(const QString& aName, int32_t aEventID, bool aWithParams) const
{
    TraPropRec rec = MethodToRec(aName, aWithParams);
    rec.EventID = aEventID;
    return rec;
}

// Adds two entries behind the constructor's own parameters: the class to create and the Result
// that receives the object. CallMethod relies on these positions. For TObject they are 0 and 1;
// for TComponent, whose list starts with Owner, they are 1 and 2. A constructor that gains a
// parameter must move its indexes too.
TraPropRec TraRTTI::ConstructorToRec(const QString& aName, TClass aClass) const
{
    TraPropRec rec = MethodToRec(aName, true);
    if (!rec.Params)
        rec.Params = std::make_unique<TraParamList>();
    rec.Params->AddParam(QStringLiteral("Class"), daClass, false, false, QString(), aClass);
    rec.Params->AddParam(QStringLiteral("Result"), daClass);
    rec.ClassType = aClass;
    rec.IsConstructor = true;
    return rec;
}

TraPropRec TraRTTI::AccessSpecifierToRec(const QString& aName) const
{
    TraPropRec rec = MethodToRec(aName, true);
    rec.IsAccessSpecifier = true;
    return rec;
}

// ---------------------------------------------------------------------------
// The adapters of the platform's classes

namespace {

// The parameters a built-in method needs; EArgumentException without them.
TraParamList& ParamsOf(TraParamList* aParams, const char* aMethodName)
{
    if (!aParams)
        throw EArgumentException(QStringLiteral("TraRTTI.CallMethod: %1 needs its parameters")
                                     .arg(QString::fromLatin1(aMethodName)));
    return *aParams;
}

// The object a built-in method runs on; EArgumentException without one.
TObject& ObjectOf(TObject* aObject, const char* aMethodName)
{
    if (!aObject)
        throw EArgumentException(
            QStringLiteral("TraRTTI.CallMethod: %1 needs an object").arg(QString::fromLatin1(aMethodName)));
    return *aObject;
}

// Fetches an argument by position. For a type that is never copied the result stays empty, and the
// As method applied to it then throws.
TraValue ParamValue(const TraParamList& aParams, int32_t aIndex)
{
    TraValue value;
    aParams.GetParamValue(aIndex, &value);
    return value;
}

std::unique_ptr<TraParamList> ParamsWith(const QString& aName, TraDataType aDataType, TClass aClass = nullptr)
{
    auto params = std::make_unique<TraParamList>();
    params->AddParam(aName, aDataType, false, false, QString(), aClass);
    return params;
}

} // namespace

VELMIRA_CLASS_INFO(TraTObjectRTTI, table) {}

void TraTObjectRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    aPropList.AddMethod(QStringLiteral("ClassName"));
    aPropList.AddMethod(QStringLiteral("Create"));
    aPropList.AddMethod(QStringLiteral("Free"));
}

TClass TraTObjectRTTI::RefClass() const
{
    return TObject::ClassInfo();
}

// Own names are answered first and the rest goes to inherited. Create gets its record from
// ConstructorToRec because the result has to carry aClass, the class actually asked about, and not
// TObject.
bool TraTObjectRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    if (ppSameText(aPropName, QStringLiteral("ClassName")))
        aPropRec = MethodToRec(QStringLiteral("ClassName"), true);
    else if (ppSameText(aPropName, QStringLiteral("Create")))
        aPropRec = ConstructorToRec(QStringLiteral("Create"), aClass);
    else if (ppSameText(aPropName, QStringLiteral("Free")))
        aPropRec = MethodToRec(QStringLiteral("Free"), false);
    else
        return inherited::GetPropRec(aClass, aPropName, aPropRec);
    return true;
}

// Describes the parameters a script sees. The Class and Result entries of Create are missing here
// on purpose; ConstructorToRec appends them.
std::unique_ptr<TraParamList> TraTObjectRTTI::GetParams(const QString& aMethodName) const
{
    if (ppSameText(aMethodName, QStringLiteral("ClassName")))
        return ParamsWith(QStringLiteral("Result"), daString);
    if (ppSameText(aMethodName, QStringLiteral("Create")) || ppSameText(aMethodName, QStringLiteral("Free")))
        return std::make_unique<TraParamList>();
    return inherited::GetParams(aMethodName);
}

bool TraTObjectRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                                TraParamList* aParams) const
{
    if (ppSameText(aMethodName, QStringLiteral("ClassName"))) {
        ParamsOf(aParams, "ClassName").SetParamValue(0, ObjectOf(aObject, "ClassName").ClassName());
    } else if (ppSameText(aMethodName, QStringLiteral("Create"))) {
        TraParamList& params = ParamsOf(aParams, "Create");
        // The class comes from parameter 0, whose variable must hold a class reference. The
        // unique_ptr keeps the new object until parameter 1 has accepted it, so a result variable
        // of an unfit class throws without leaking the object.
        std::unique_ptr<TObject> created = CreateObject(ParamValue(params, 0).AsClass());
        params.SetParamValue(1, created.get());
        static_cast<void>(created.release()); // the script's variable holds it now
    } else if (ppSameText(aMethodName, QStringLiteral("Free"))) {
        // Deleting a null object does nothing, so Free needs no object, unlike ClassName.
        // References the script still holds are not cleared.
        delete aObject;
    } else {
        return inherited::CallMethod(aObject, aMethodName, aGet, aParams);
    }
    return true;
}

VELMIRA_CLASS_INFO(TraTPersistentRTTI, table) {}

void TraTPersistentRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    aPropList.AddMethod(QStringLiteral("Assign"));
}

TClass TraTPersistentRTTI::RefClass() const
{
    return TPersistent::ClassInfo();
}

bool TraTPersistentRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    if (!ppSameText(aPropName, QStringLiteral("Assign")))
        return inherited::GetPropRec(aClass, aPropName, aPropRec);
    aPropRec = MethodToRec(QStringLiteral("Assign"), true);
    return true;
}

std::unique_ptr<TraParamList> TraTPersistentRTTI::GetParams(const QString& aMethodName) const
{
    if (ppSameText(aMethodName, QStringLiteral("Assign")))
        return ParamsWith(QStringLiteral("Source"), daClass, TPersistent::ClassInfo());
    return inherited::GetParams(aMethodName);
}

bool TraTPersistentRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                                    TraParamList* aParams) const
{
    // An object that is no TPersistent, or a null one, is passed to inherited along with all
    // methods other than Assign.
    auto* persistent = dynamic_cast<TPersistent*>(aObject);
    if (!persistent || !ppSameText(aMethodName, QStringLiteral("Assign")))
        return inherited::CallMethod(aObject, aMethodName, aGet, aParams);
    TObject* source = ParamValue(ParamsOf(aParams, "Assign"), 0).AsObject();
    // A source that is null or no TPersistent reaches Assign as null.
    persistent->Assign(dynamic_cast<TPersistent*>(source));
    return true;
}

VELMIRA_CLASS_INFO(TraTComponentRTTI, table) {}

void TraTComponentRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    aPropList.AddProp(QStringLiteral("Owner"));
}

TClass TraTComponentRTTI::RefClass() const
{
    return TComponent::ClassInfo();
}

// Create is handled again here, although TObject's adapter knows the name, because the constructor
// of a component takes an Owner. Owner itself is read-only in its record.
bool TraTComponentRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    if (ppSameText(aPropName, QStringLiteral("Create")))
        aPropRec = ConstructorToRec(QStringLiteral("Create"), aClass);
    else if (ppSameText(aPropName, QStringLiteral("Owner")))
        aPropRec = ClassPropToRec(QStringLiteral("Owner"), TComponent::ClassInfo(), true);
    else
        return inherited::GetPropRec(aClass, aPropName, aPropRec);
    return true;
}

std::unique_ptr<TraParamList> TraTComponentRTTI::GetParams(const QString& aMethodName) const
{
    if (ppSameText(aMethodName, QStringLiteral("Create")))
        return ParamsWith(QStringLiteral("Owner"), daClass, TComponent::ClassInfo());
    return inherited::GetParams(aMethodName);
}

bool TraTComponentRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                                   TraParamList* aParams) const
{
    if (!ppSameText(aMethodName, QStringLiteral("Create")))
        return inherited::CallMethod(aObject, aMethodName, aGet, aParams);
    TraParamList& params = ParamsOf(aParams, "Create");
    // Positions follow ConstructorToRec: 0 is Owner, 1 the class, 2 the result. An owner that is
    // null or no component becomes null.
    auto* owner = dynamic_cast<TComponent*>(ParamValue(params, 0).AsObject());
    TComponent* created = CreateComponent(ParamValue(params, 1).AsClass(), owner);
    params.SetParamValue(2, created);
    return true;
}

// Owner and Tag are read straight from the component. Tag is written as int64_t, so a 32-bit
// target gets the range check of TraValueRef::Write. aValue is moved only in the last branch,
// where no other use follows.
bool TraTComponentRTTI::GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const
{
    auto* component = dynamic_cast<TComponent*>(aObject);
    if (component && ppSameText(aPropName, QStringLiteral("Owner")))
        aValue.Write(component->GetOwner());
    else if (component && ppSameText(aPropName, QStringLiteral("Tag")))
        aValue.Write(static_cast<int64_t>(component->GetTag()));
    else
        return inherited::GetPropValue(aObject, aPropName, std::move(aValue));
    return true;
}

// Only Tag is written here. Owner is left to inherited, as this adapter offers it for reading
// alone.
bool TraTComponentRTTI::SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const
{
    auto* component = dynamic_cast<TComponent*>(aObject);
    if (!component || !ppSameText(aPropName, QStringLiteral("Tag")))
        return inherited::SetPropValue(aObject, aPropName, aValue);
    component->SetTag(static_cast<intptr_t>(aValue.AsOrdinal()));
    return true;
}

// ---------------------------------------------------------------------------
// TraPropertyStringParser

void TraPropertyStringParser::Execute(const QString& aString, TStringList& aStrings)
{
    // Replaces the former content of aStrings with the parts of a dotted path: "Font.Color" gives
    // Font and Color.
    aStrings.Clear();
    QStringList names = aString.split(QLatin1Char('.'));
    // One trailing dot is ignored, so "Font." gives Font alone, and an empty string, which splits
    // into one empty part, gives no names. Empty parts in the middle are kept. The list from split
    // has at least one part, so last() is valid.
    if (names.last().isEmpty())
        names.removeLast();
    for (const QString& name : names)
        aStrings.Add(name);
}

// ---------------------------------------------------------------------------
// TraRTTIClassRegistry

namespace {

// The dictionary is keyed by the name of the described class, not that of the adapter, and is used
// under Lock. It is null before Initialize and after Finalize, which the lookups allow for.
struct TRegistryState {
    TCriticalSection Lock;
    std::unique_ptr<TppClassDictionaryOf<TraRTTIClass>> Dictionary;
};

TRegistryState& Registry()
{
    // Created on first use, so registration works during static initialisation in whatever order
    // units start. As ppRTTIUnit's constructor gets here before it finishes, the state is
    // destroyed after ppRTTIUnit and is still there for its unregistering.
    static TRegistryState state;
    return state;
}

// Gives the dictionary key of an adapter. A null adapter, or one whose RefClass is null as in
// plain TraRTTI, is refused before the registry is touched.
QString KeyOf(TraRTTIClass aRTTIClass, const char* aMethod)
{
    if (!aRTTIClass || !aRTTIClass->RefClass())
        throw EArgumentException(
            QStringLiteral("TraRTTIClassRegistry.%1: an adapter describing a class is required")
                .arg(QString::fromLatin1(aMethod)));
    return aRTTIClass->RefClass()->ClassName();
}

} // namespace

// Calling it again keeps the dictionary and its adapters. Register calls it too, so no unit has to
// do so first.
void TraRTTIClassRegistry::Initialize()
{
    TRegistryState& registry = Registry();
    TCriticalSectionGuard guard(registry.Lock);
    if (!registry.Dictionary)
        registry.Dictionary = std::make_unique<TppClassDictionaryOf<TraRTTIClass>>();
}

void TraRTTIClassRegistry::Finalize()
{
    TRegistryState& registry = Registry();
    TCriticalSectionGuard guard(registry.Lock);
    registry.Dictionary.reset();
}

// The first adapter for a class stays: a later one with the same key is ignored without an error.
// The adapter's own class is registered for streaming in the same step, and UnRegister undoes
// both.
void TraRTTIClassRegistry::Register(TraRTTIClass aRTTIClass)
{
    const QString key = KeyOf(aRTTIClass, "Register");
    Initialize();
    TRegistryState& registry = Registry();
    TCriticalSectionGuard guard(registry.Lock);
    if (registry.Dictionary->ContainsKey(key))
        return;
    RegisterClass(aRTTIClass->ClassType());
    registry.Dictionary->Add(key, aRTTIClass);
}

void TraRTTIClassRegistry::UnRegister(TraRTTIClass aRTTIClass)
{
    const QString key = KeyOf(aRTTIClass, "UnRegister");
    TRegistryState& registry = Registry();
    TCriticalSectionGuard guard(registry.Lock);
    // Only the adapter that holds the key gives it up: a second adapter of the
    // same class was ignored when it registered, and its unit's end must not
    // take away the adapter everyone else still uses.
    if (!registry.Dictionary || registry.Dictionary->GetItems(key) != aRTTIClass)
        return;
    UnRegisterClass(aRTTIClass->ClassType());
    registry.Dictionary->Remove(key);
}

// Finds a class by name, first among the streaming classes, then among those the adapters
// describe. The second step lets names such as TObject resolve through their adapter. Returns null
// if neither knows the name.
TClass TraRTTIClassRegistry::GetClass(const QString& aClassName)
{
    if (const TClass streamed = ::GetClass(aClassName))
        return streamed;
    TRegistryState& registry = Registry();
    TCriticalSectionGuard guard(registry.Lock);
    const TraRTTIClass adapter = registry.Dictionary ? registry.Dictionary->GetItems(aClassName) : nullptr;
    return adapter ? adapter->RefClass() : nullptr;
}

// Finds the adapter for a class: the one registered for exactly that class name, else the most
// specialised one for an ancestor. Returns null for a null class or when nothing fits.
TraRTTIClass TraRTTIClassRegistry::GetRTTIClass(TClass aClassType)
{
    TRegistryState& registry = Registry();
    TCriticalSectionGuard guard(registry.Lock);
    if (!aClassType || !registry.Dictionary)
        return nullptr;
    TraRTTIClass choice = nullptr;
    if (registry.Dictionary->TryGetValue(aClassType->ClassName(), choice))
        return choice;
    // Several adapters can fit, as a TComponent descendant matches those of TObject and
    // TComponent. An adapter replaces the choice only if its own class derives from the chosen
    // adapter's class, so the visiting order does not matter along one line of adapters. A new
    // adapter should therefore derive from that of its nearest described ancestor.
    for (TraRTTIClass adapter : *registry.Dictionary->GetValueArray())
        if (aClassType->InheritsFrom(adapter->RefClass()) &&
            (!choice || adapter->ClassType()->InheritsFrom(choice->ClassType())))
            choice = adapter;
    return choice;
}

// Class references without a class behind them: nothing constructs them,
// and a stream's value is read and written as TStream*.
TClass ppStreamClass()
{
    // The static gives the same address on each call, which matters because class types are
    // compared by pointer, as in CompareParamTypes.
    static const TClassInfo info(QStringLiteral("TStream"), nullptr, {}, {}, nullptr, typeid(void));
    return &info;
}

TClass ppMemoryStreamClass()
{
    // Names ppStreamClass as its parent, so a memory stream counts as a descendant of TStream in
    // inheritance tests.
    static const TClassInfo info(QStringLiteral("TMemoryStream"), ppStreamClass(), {}, {}, nullptr, typeid(void));
    return &info;
}

void RegisterRTTIClass(TraRTTIClass aRTTIClass)
{
    TraRTTIClassRegistry::Register(aRTTIClass);
}

void UnregisterRTTIClass(TraRTTIClass aRTTIClass)
{
    TraRTTIClassRegistry::UnRegister(aRTTIClass);
}

namespace {

// The unit's start-up registers the adapters of the platform's classes; its end removes them.
struct TppRTTIUnit {
    TppRTTIUnit()
    {
        RegisterRTTIClass(RTTIClass<TraTObjectRTTI>());
        RegisterRTTIClass(RTTIClass<TraTComponentRTTI>());
    }
    ~TppRTTIUnit()
    {
        UnregisterRTTIClass(RTTIClass<TraTComponentRTTI>());
        UnregisterRTTIClass(RTTIClass<TraTObjectRTTI>());
    }
    // A copy would unregister the adapters in its destructor while the original still counts on
    // them, so copying is ruled out.
    TppRTTIUnit(const TppRTTIUnit&) = delete;
    TppRTTIUnit& operator=(const TppRTTIUnit&) = delete;
};

// The object exists for its constructor and destructor only; nothing refers to it by name.
const TppRTTIUnit ppRTTIUnit;

} // namespace
