/*
 * Gives named access to enumerations, sets and published properties. A by-name accessor resolves
 * the property on the object, checks its kind, and then moves a TPropValue through the getter or
 * setter closure that the class table built. That variant is the common currency, so each accessor
 * must put in or take out the alternative belonging to the property's kind. The enumeration
 * registry and the placeholder methods are shared by the whole process, each behind its own mutex.
 */
#include "platform/core/TypInfo.h"

#include "platform/rtl/StrUtils.h"

#include <QHash>

#include <algorithm>
#include <map>
#include <mutex>
#include <typeindex>
#include <utility>

int OrdTypeSize(TOrdType ordType)
{
    switch (ordType) {
    case otSByte:
    case otUByte:
        return 1;
    case otSWord:
    case otUWord:
        return 2;
    case otSLong:
    case otULong:
        return 4;
    }
    // Reached only by a value outside the listed codes, which is treated as four bytes wide.
    return 4;
}

bool OrdTypeSigned(TOrdType ordType)
{
    return ordType == otSByte || ordType == otSWord || ordType == otSLong;
}

// ---------------------------------------------------------------------------
// Enumerations

TEnumInfo::TEnumInfo(QString name, TOrdType ordType, const char* names)
    : FName(std::move(name)), FOrdType(ordType)
{
    // A name's position becomes its ordinal: "False, True" splits into "False" and " True", and
    // trimming leaves False at 0 and True at 1.
    for (const QString& part : QString::fromLatin1(names).split(QLatin1Char(',')))
        FNames.append(part.trimmed());
}

QString GetEnumName(const TEnumInfo* info, int64_t value)
{
    // The range test must come before the cast and the at() call, which requires a valid index.
    // With two names, 2 and -1 both give an empty string.
    if (!info || value < 0 || value >= info->Count())
        return {};
    return info->Names().at(static_cast<qsizetype>(value));
}

int32_t GetEnumValue(const TEnumInfo* info, const QString& name)
{
    if (!info)
        return -1;
    const QStringList& names = info->Names();
    const auto found = std::find_if(names.begin(), names.end(),
                                    [&](const QString& candidate) { return SameText(candidate, name); });
    // The distance from the start of the list is the ordinal. If two names differ only in case,
    // the first one wins.
    return found == names.end() ? -1 : static_cast<int32_t>(found - names.begin());
}

const TEnumInfo* EnumTypeInfo(TTypeTag<bool>)
{
    static const TEnumInfo info(QStringLiteral("Boolean"), otUByte, "False, True");
    return &info;
}

namespace {

// Maps lower-case type names to descriptors it does not own, so a descriptor must stay alive while
// it is registered.
class TEnumRegistry {
public:
    TEnumRegistry() { Add(TypeInfo<bool>()); }

    void Add(const TEnumInfo* info)
    {
        std::lock_guard lock(FLock);
        FInfos.insert(LowerCase(info->Name()), info);
    }
    void Remove(const QString& typeName)
    {
        std::lock_guard lock(FLock);
        FInfos.remove(LowerCase(typeName));
    }
    const TEnumInfo* Find(const QString& typeName)
    {
        // The lock covers the map only. The pointer is used after the lock is released, so the
        // caller relies on the descriptor's own lifetime.
        std::lock_guard lock(FLock);
        return FInfos.value(LowerCase(typeName), nullptr);
    }

private:
    std::mutex FLock;
    QHash<QString, const TEnumInfo*> FInfos;
};

TEnumRegistry& EnumRegistry()
{
    // Built on first use, so a registration made during static initialisation in another source
    // file finds the registry ready.
    static TEnumRegistry registry;
    return registry;
}

} // namespace

void RegisterEnumInfo(const TEnumInfo* info)
{
    // Add reads the name through the pointer, so null has to be stopped here.
    if (!info)
        throw EArgumentException(QStringLiteral("RegisterEnumInfo: descritor nulo"));
    EnumRegistry().Add(info);
}

void UnregisterEnumInfo(const QString& typeName)
{
    EnumRegistry().Remove(typeName);
}

const TEnumInfo* FindEnumInfo(const QString& typeName)
{
    return EnumRegistry().Find(typeName);
}

// ---------------------------------------------------------------------------
// Sets

QString SetToString(const TEnumInfo* info, const TSetBits& bits, bool brackets)
{
    QStringList names;
    // Walks the bits upwards, so names come out in ordinal order whatever order they were included
    // in. For Boolean, bits 0 and 1 give "False,True", and a set bit 2 would add "2".
    for (std::size_t i = 0; i < bits.size(); ++i) {
        if (!bits[i])
            continue;
        const QString name = GetEnumName(info, static_cast<int64_t>(i));
        names.append(name.isEmpty() ? QString::number(i) : name);
    }
    const QString text = names.join(QLatin1Char(','));
    return brackets ? QLatin1Char('[') + text + QLatin1Char(']') : text;
}

TSetBits StringToSet(const TEnumInfo* info, const QString& text)
{
    QString body = text.trimmed();
    const bool opens = body.startsWith(QLatin1Char('['));
    // The brackets must come as a pair or not at all: "[a" and "a]" both raise.
    if (opens != body.endsWith(QLatin1Char(']')) || (opens && body.size() < 2))
        RaiseInvalidPropValue();
    if (opens)
        body = body.mid(1, body.size() - 2);
    TSetBits bits;
    for (const QString& part : body.split(QLatin1Char(','))) {
        const QString name = part.trimmed();
        // Splitting an empty body still yields one empty part, so this skip is what makes "" and
        // "[]" read as the empty set. It also makes "a,,b" read like "a,b".
        if (name.isEmpty())
            continue;
        const int32_t value = GetEnumValue(info, name);
        if (value < 0)
            throw EPropertyError(QStringLiteral("Elemento de propriedade inválido: %1").arg(name));
        bits.set(static_cast<std::size_t>(value));
    }
    return bits;
}

// ---------------------------------------------------------------------------
// Carried values

void RaiseInvalidPropValue()
{
    throw EPropertyError(QStringLiteral("Valor de propriedade inválido"));
}

// Both bounds are inclusive. Checking before the caller narrows the value matters: 300 cast to a
// byte would silently become 44, whereas here it raises.
int64_t PropOrdinal(const TPropValue& value, int64_t minValue, int64_t maxValue)
{
    const int64_t ordinal = PropCarried<int64_t>(value);
    if (ordinal < minValue || ordinal > maxValue)
        RaiseInvalidPropValue();
    return ordinal;
}

TSetBits PropSetBits(const TPropValue& value, const TEnumInfo* info)
{
    const TSetBits& bits = PropCarried<TSetBits>(value);
    // The shift drops the bits that have names, so whatever remains is out of range. With three
    // names, bits 0 to 2 fall away and a set bit 3 lands at position 0 and raises. The info
    // pointer must not be null.
    if ((bits >> static_cast<std::size_t>(info->Count())).any())
        RaiseInvalidPropValue();
    return bits;
}

QString IntegerTypeName(int size, bool isSigned)
{
    switch (size) {
    case 1:
        return isSigned ? QStringLiteral("ShortInt") : QStringLiteral("Byte");
    case 2:
        return isSigned ? QStringLiteral("SmallInt") : QStringLiteral("Word");
    case 4:
        return isSigned ? QStringLiteral("Integer") : QStringLiteral("Cardinal");
    default:
        return isSigned ? QStringLiteral("Int64") : QStringLiteral("UInt64");
    }
}

// These two tests are what make the unchecked casts valid when the event fires: the signature test
// covers the cast in TMethodThunk, and Accepts covers the cast to the declaring class in
// TPublishedMethod. The method must be assigned, which BindMethod ensures before calling.
void CheckMethodBinding(const TMethod& method, const std::type_info& signature)
{
    if (method.Code->Signature() != signature)
        throw EPropertyError(QStringLiteral("O método %1 não tem a assinatura do evento").arg(method.Name()));
    if (!method.Code->Accepts(method.Data))
        throw EPropertyError(
            QStringLiteral("O método %1 não pertence ao objeto indicado").arg(method.Name()));
}

const TMethodInfo* InternPlaceholderMethod(const QString& name, const std::type_info& signature,
                                           std::unique_ptr<TMethodInfo> (*make)(const QString& name))
{
    // Templates are read on worker threads too (background printing).
    static std::mutex lock;
    // The signature is part of the key because the same name under another function type needs a
    // different TCallableMethod. Names are compared with their case, so each spelling is kept as
    // it was read.
    static std::map<std::pair<std::type_index, QString>, std::unique_ptr<TMethodInfo>> placeholders;
    const std::lock_guard guard(lock);
    // A new key first gets a null entry. If make throws, that entry stays null and the next
    // request tries again. Returned pointers survive growth of the map because each method has its
    // own heap block, and repeated requests give the same pointer, so equal bindings compare
    // equal.
    std::unique_ptr<TMethodInfo>& method = placeholders[{std::type_index(signature), name}];
    if (!method)
        method = make(name);
    return method.get();
}

// A declared name wins, so TypeName("TColor") hides "Integer". The class is asked next and the
// enumeration last. An event with no declared name gives an empty string.
QString TPropInfo::TypeName() const
{
    if (!DeclaredTypeName.isEmpty())
        return DeclaredTypeName;
    if (const TClass cls = ClassType())
        return cls->ClassName();
    return EnumType ? EnumType->Name() : QString();
}

// ---------------------------------------------------------------------------
// Properties by name

const TPropInfo* GetPropInfo(TClass cls, const QString& name)
{
    return cls ? cls->FindProperty(name) : nullptr;
}

const TPropInfo* GetPropInfo(const TObject* obj, const QString& name)
{
    return obj ? GetPropInfo(obj->ClassType(), name) : nullptr;
}

std::vector<const TPropInfo*> GetPropList(TClass cls, bool sorted)
{
    if (!cls)
        return {};
    // A copy, so sorting leaves the class's own order alone. After sorting, a position in this
    // list no longer matches the property's Index.
    std::vector<const TPropInfo*> list = cls->Properties();
    if (sorted)
        std::stable_sort(list.begin(), list.end(), [](const TPropInfo* a, const TPropInfo* b) {
            return CompareText(a->Name, b->Name) < 0;
        });
    return list;
}

bool IsPublishedProp(TClass cls, const QString& name)
{
    return GetPropInfo(cls, name) != nullptr;
}

bool IsPublishedProp(const TObject* obj, const QString& name)
{
    return GetPropInfo(obj, name) != nullptr;
}

namespace {

// Sets of up to this many elements also read and write as an ordinal mask.
constexpr int32_t MaxOrdinalSetSize = 32;

const TPropInfo& Resolve(TObject* obj, const TPropRef& ref)
{
    // A descriptor is used as given and only a name is looked up, so callers that loop over
    // properties can avoid the hash search.
    const TPropInfo* info = ref.Info() ? ref.Info() : GetPropInfo(obj, ref.Name());
    // A descriptor may come from an unrelated class, and the getter and setter cast the object
    // without checking. Accepts must therefore pass before either of them runs.
    if (!obj || !info || !info->Accepts(obj))
        throw EPropertyError(QStringLiteral("Propriedade %1 não encontrada").arg(ref.Name()));
    return *info;
}

bool IsIntegral(TTypeKind kind)
{
    // The kinds whose values travel as int64_t.
    return kind == tkInteger || kind == tkChar || kind == tkWChar || kind == tkEnumeration || kind == tkInt64;
}

bool IsString(TTypeKind kind)
{
    return kind == tkString || kind == tkLString || kind == tkWString || kind == tkUString;
}

// Objects of the model and pointers to others.
bool IsReference(TTypeKind kind)
{
    return kind == tkClass || kind == tkPointer;
}

bool IsOrdinalSet(const TPropInfo& info)
{
    // The kind is tested first because EnumType may be null for other kinds. The size limit keeps
    // the shift in SetOrdProp within 64 bits.
    return info.Kind == tkSet && info.EnumType->Count() <= MaxOrdinalSetSize;
}

// Raises unless the property's kind passes the test.
const TPropInfo& Require(const TPropInfo& info, bool kindFits)
{
    if (!kindFits)
        throw EPropertyError(QStringLiteral("Tipo de propriedade inválido: %1").arg(info.TypeName()));
    return info;
}

const TPropInfo& Require(TObject* obj, const TPropRef& ref, TTypeKind kind)
{
    const TPropInfo& info = Resolve(obj, ref);
    return Require(info, info.Kind == kind);
}

TPropValue Read(TObject* obj, const TPropInfo& info)
{
    return info.Getter(*obj);
}

void Write(TObject* obj, const TPropInfo& info, const TPropValue& value)
{
    // Calling an empty std::function would throw a standard library exception, so a read-only
    // property is reported here by name instead.
    if (!info.Setter)
        throw EPropertyError(QStringLiteral("A propriedade %1 é somente leitura").arg(info.Name));
    // The setter closure converts the value before it assigns, so a value of the wrong type or
    // range raises and leaves the property unchanged.
    info.Setter(*obj, value);
}

bool IsEmptyValue(const TPropValue& value)
{
    return std::visit(
        [](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // Sets, strings, methods and variants have their own test of emptiness. The remaining
            // alternatives compare with their zero value: 0, 0.0, zero Currency or a null object.
            if constexpr (std::is_same_v<T, QString>)
                return v.isEmpty();
            else if constexpr (std::is_same_v<T, TSetBits>)
                return v.none();
            else if constexpr (std::is_same_v<T, TMethod>)
                return !v.Assigned();
            else if constexpr (std::is_same_v<T, Variant>)
                return VarIsClear(v);
            else
                return v == T{};
        },
        value);
}

} // namespace

bool IsStoredProp(TObject* obj, TPropRef prop)
{
    const TPropInfo& info = Resolve(obj, prop);
    // A predicate, when given, overrides the constant, even one set by Stored(false).
    return info.StoredFn ? info.StoredFn(*obj) : info.StoredConst;
}

bool IsDefaultPropValue(TObject* obj, TPropRef prop)
{
    const TPropInfo& info = Resolve(obj, prop);
    return IsDefaultPropValue(info, Read(obj, info));
}

bool IsDefaultPropValue(const TPropInfo& info, const TPropValue& value)
{
    // Variants are equal only when they hold the same alternative. That works here because the
    // builder converts the default with the same ToValue the getter uses: Default(true) is carried
    // as int64_t 1, and so is a true property.
    if (info.Default)
        return value == *info.Default;
    // With no declared default, an ordinal 0 or an empty set counts as a real value, whereas an
    // empty string or a null object counts as default.
    if (IsIntegral(info.Kind) || info.Kind == tkSet)
        return false;
    return IsEmptyValue(value);
}

int64_t GetOrdProp(TObject* obj, TPropRef prop)
{
    const TPropInfo& info = Resolve(obj, prop);
    Require(info, IsIntegral(info.Kind) || IsOrdinalSet(info) || IsReference(info.Kind));
    const TPropValue value = Read(obj, info);
    // Bit n of the result stands for ordinal n, so a set holding ordinals 0 and 2 reads as 5.
    if (info.Kind == tkSet)
        return static_cast<int64_t>(std::get<TSetBits>(value).to_ullong());
    if (info.Kind == tkClass)
        return static_cast<int64_t>(reinterpret_cast<intptr_t>(std::get<TObject*>(value)));
    return std::get<int64_t>(value);
}

void SetOrdProp(TObject* obj, TPropRef prop, int64_t value)
{
    const TPropInfo& info = Resolve(obj, prop);
    Require(info, IsIntegral(info.Kind) || IsOrdinalSet(info) || IsReference(info.Kind));
    if (IsReference(info.Kind)) {
        // A plain integer cannot be checked as a pointer to an object of the right class, so nil
        // is the one value accepted.
        if (value != 0)
            RaiseInvalidPropValue();
        // The setter looks for one exact alternative, so nil must be carried as a TObject* for a
        // class property and as an integer for a pointer.
        Write(obj, info,
              info.Kind == tkClass ? TPropValue(static_cast<TObject*>(nullptr)) : TPropValue(int64_t{0}));
    } else if (info.Kind == tkSet) {
        // With three elements the limit is 1 shifted by 3, or 8, so masks 0 to 7 pass. The shift
        // is done in 64 bits so that a full set of 32 elements also works.
        if (value < 0 || value >= (int64_t{1} << info.EnumType->Count()))
            RaiseInvalidPropValue();
        Write(obj, info, TSetBits(static_cast<unsigned long long>(value)));
    } else {
        // The range is left to the setter, which knows the bounds of the property's C++ type.
        Write(obj, info, value);
    }
}

int64_t GetInt64Prop(TObject* obj, TPropRef prop)
{
    const TPropInfo& info = Resolve(obj, prop);
    // Unlike GetOrdProp, this refuses sets and references.
    return std::get<int64_t>(Read(obj, Require(info, IsIntegral(info.Kind))));
}

void SetInt64Prop(TObject* obj, TPropRef prop, int64_t value)
{
    const TPropInfo& info = Resolve(obj, prop);
    Write(obj, Require(info, IsIntegral(info.Kind)), value);
}

long double GetFloatProp(TObject* obj, TPropRef prop)
{
    const TPropInfo& info = Require(obj, prop, tkFloat);
    const TPropValue value = Read(obj, info);
    // Currency shares the kind tkFloat but travels as its own alternative, so it must be tried
    // before long double is taken out.
    if (const auto* amount = std::get_if<Currency>(&value))
        return amount->ToExtended();
    return std::get<long double>(value);
}

void SetFloatProp(TObject* obj, TPropRef prop, long double value)
{
    const TPropInfo& info = Require(obj, prop, tkFloat);
    // The setter of a Currency property accepts only the Currency alternative, so the amount is
    // converted before it is written.
    if (info.FloatType == TFloatType::ftCurr)
        Write(obj, info, Currency(value));
    else
        Write(obj, info, value);
}

QString GetStrProp(TObject* obj, TPropRef prop)
{
    const TPropInfo& info = Resolve(obj, prop);
    return std::get<QString>(Read(obj, Require(info, IsString(info.Kind))));
}

void SetStrProp(TObject* obj, TPropRef prop, const QString& value)
{
    const TPropInfo& info = Resolve(obj, prop);
    Write(obj, Require(info, IsString(info.Kind)), value);
}

QString GetEnumProp(TObject* obj, TPropRef prop)
{
    const TPropInfo& info = Require(obj, prop, tkEnumeration);
    // An ordinal with no name gives an empty string, not an error.
    return GetEnumName(info.EnumType, std::get<int64_t>(Read(obj, info)));
}

void SetEnumProp(TObject* obj, TPropRef prop, const QString& value)
{
    const TPropInfo& info = Require(obj, prop, tkEnumeration);
    const int32_t ordinal = GetEnumValue(info.EnumType, value);
    // GetEnumValue reports an unknown name as -1, which must be caught here so that the error can
    // quote the text.
    if (ordinal < 0)
        throw EPropertyError(QStringLiteral("Valor de propriedade inválido: %1").arg(value));
    Write(obj, info, int64_t{ordinal});
}

QString GetSetProp(TObject* obj, TPropRef prop, bool brackets)
{
    const TPropInfo& info = Require(obj, prop, tkSet);
    return SetToString(info.EnumType, std::get<TSetBits>(Read(obj, info)), brackets);
}

void SetSetProp(TObject* obj, TPropRef prop, const QString& value)
{
    const TPropInfo& info = Require(obj, prop, tkSet);
    // The text is parsed in full before the write starts, so one unknown name leaves the old set
    // in place.
    Write(obj, info, StringToSet(info.EnumType, value));
}

TObject* GetObjectProp(TObject* obj, TPropRef prop)
{
    return std::get<TObject*>(Read(obj, Require(obj, prop, tkClass)));
}

void SetObjectProp(TObject* obj, TPropRef prop, TObject* value)
{
    // The setter checks the object with a dynamic_cast to the property's class: null passes, and
    // an object of another class raises.
    Write(obj, Require(obj, prop, tkClass), value);
}

Variant GetVariantProp(TObject* obj, TPropRef prop)
{
    return std::get<Variant>(Read(obj, Require(obj, prop, tkVariant)));
}

void SetVariantProp(TObject* obj, TPropRef prop, const Variant& value)
{
    Write(obj, Require(obj, prop, tkVariant), value);
}

TMethod GetMethodProp(TObject* obj, TPropRef prop)
{
    // A handler assigned as a lambda reads as an unassigned method, so an unassigned result does
    // not prove that the event is empty.
    return std::get<TMethod>(Read(obj, Require(obj, prop, tkMethod)));
}

void SetMethodProp(TObject* obj, TPropRef prop, const TMethod& value)
{
    // The setter goes through BindMethod, so an unassigned value clears the event, and a method
    // with another signature raises before the old handler is replaced.
    Write(obj, Require(obj, prop, tkMethod), value);
}
