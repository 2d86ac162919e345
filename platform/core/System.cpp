/*
 * Implements the metaclass objects that let code ask an object for its class, look up published
 * properties and methods by name, and build instances from a class reference. Each TClassInfo
 * copies its parent's property table and index and then adds its own entries, so a property lookup
 * is one hash probe, while method lookups walk the parent chain. TObject forwards its questions to
 * the metaclass that the virtual ClassType() returns. Freeing an object passes through a
 * destroying operator delete, which runs a hook before any destructor.
 */
#include "platform/core/System.h"

#include "platform/core/TypInfo.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StrUtils.h"

#include <algorithm>

TMethodInfo::TMethodInfo(QString name, const std::type_info& signature)
    : FName(std::move(name)), FSignature(&signature)
{
}

TMethodInfo::~TMethodInfo() = default;

TClassInfo::TClassInfo(QString name, TClass parent, std::vector<std::unique_ptr<TPropInfo>> properties,
                       std::vector<std::unique_ptr<TMethodInfo>> methods, TFactory factory,
                       const std::type_info& factoryArg)
    : FName(std::move(name)), FParent(parent), FProperties(std::move(properties)),
      FMethods(std::move(methods)), FFactory(factory), FFactoryArg(&factoryArg)
{
    // The copied entries point to descriptors the parent owns, so the parent must outlive this
    // class.
    if (FParent) {
        FAllProperties = FParent->FAllProperties;
        FPropertyIndex = FParent->FPropertyIndex;
    }
    for (const auto& prop : FProperties) {
        const QString key = LowerCase(prop->Name);
        const auto inherited = FPropertyIndex.constFind(key);
        if (inherited != FPropertyIndex.constEnd()) {
            // A republished name takes over the ancestor's slot. With Left at 0 and Top at 1 in
            // the parent, a class that publishes Top and Caption gets Top at 1 and Caption at 2.
            prop->Index = (*inherited)->Index;
            FAllProperties[static_cast<std::size_t>(prop->Index)] = prop.get();
        } else {
            prop->Index = static_cast<int32_t>(FAllProperties.size());
            FAllProperties.push_back(prop.get());
        }
        FPropertyIndex.insert(key, prop.get());
    }
}

// The raw pointers in the list and the index stay valid after a move, because the descriptors sit
// in their own heap blocks.
TClassInfo::TClassInfo(TClassInfo&&) noexcept = default;

TClassInfo::~TClassInfo() = default;

bool TClassInfo::InheritsFrom(TClass ancestor) const
{
    for (TClass cls = this; cls; cls = cls->FParent)
        if (cls == ancestor)
            return true;
    return false;
}

// Readers, the preview and the exports look names up by the thousand: the
// lower-case key is written into a buffer this thread keeps for the next one.
const TPropInfo* TClassInfo::FindProperty(const QString& name) const
{
    thread_local QString key;
    key.resize(name.size());
    // Must fold names exactly as LowerCase did for the stored keys, since the hash compares them
    // character by character.
    std::transform(name.cbegin(), name.cend(), key.begin(), [](QChar c) {
        return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + (u'a' - u'A')) : c;
    });
    return FPropertyIndex.value(key, nullptr);
}

const TMethodInfo* TClassInfo::MethodAddress(const QString& name) const
{
    // Starting at the class itself lets a descendant's method hide an ancestor's of the same name.
    for (TClass cls = this; cls; cls = cls->FParent) {
        const auto found = std::find_if(cls->FMethods.begin(), cls->FMethods.end(),
                                        [&](const auto& method) { return SameText(method->Name(), name); });
        if (found != cls->FMethods.end())
            return found->get();
    }
    return nullptr;
}

QString TClassInfo::MethodName(const TMethodInfo* code) const
{
    for (TClass cls = this; cls; cls = cls->FParent)
        for (const auto& method : cls->FMethods)
            if (method.get() == code)
                return method->Name();
    return {};
}

bool TClassInfo::CanConstruct(const std::type_info& argType) const
{
    return FFactory && *FFactoryArg == argType;
}

TObject* TClassInfo::ConstructWith(const std::type_info& argType, TObject* arg) const
{
    // The types must match exactly. The factory casts arg to its declared type without checking,
    // so argType has to describe arg truthfully.
    if (!CanConstruct(argType))
        throw EInvalidOperation(QStringLiteral("Não é possível criar uma instância de %1").arg(FName));
    return FFactory(arg);
}

TObject::~TObject() = default;

void TObject::operator delete(TObject* object, std::destroying_delete_t)
{
    // An override must not let an exception out: a deallocation function is implicitly noexcept,
    // so the program would terminate.
    object->BeforeDestruction();
    // The block begins at the most derived object, which need not be where
    // its TObject part lies.
    void* block = dynamic_cast<void*>(object);
    object->~TObject();
    ::operator delete(block);
}

void TObject::BeforeDestruction() {}

VELMIRA_CLASS_INFO(TObject, table) {}

TClass TObject::ClassType() const
{
    return ClassInfo();
}

QString TObject::ClassName() const
{
    return ClassType()->ClassName();
}

TClass TObject::ClassParent() const
{
    return ClassType()->ClassParent();
}

bool TObject::InheritsFrom(TClass ancestor) const
{
    return ClassType()->InheritsFrom(ancestor);
}

const TMethodInfo* TObject::MethodAddress(const QString& name) const
{
    return ClassType()->MethodAddress(name);
}

QString TObject::MethodName(const TMethodInfo* code) const
{
    return ClassType()->MethodName(code);
}
