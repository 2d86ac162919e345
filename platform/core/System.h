#pragma once
// The root of the class model. Every class of the component world derives from
// TObject and has one metaclass object, a TClassInfo, reached through a TClass
// pointer: the class's name, its parent, the published properties and methods
// it declares, and a factory when it can be built through a class reference
// (the platform's virtual constructor).
//
// A class declares itself with VELMIRA_CLASS(Class, Parent) at the top of its
// body and describes itself once, in its .cpp, with VELMIRA_CLASS_INFO (see
// TypInfo.h). The metaclass is built on first use (safely from any thread)
// and lives until the program ends.
//
// C++ runs a constructor or destructor with the dynamic type of the class
// whose body is running, so ClassType() (and every virtual) answers the base
// class while a base constructor or destructor runs.

#include <QHash>
#include <QString>

#include <memory>
#include <new>
#include <typeinfo>
#include <utility>
#include <vector>

class TObject;
class TClassInfo;
struct TPropInfo;
template <class C> class TClassBuilder;
using TClass = const TClassInfo*;

// A published method: a member function that can be found by its name
// (MethodAddress) and bound to an object as an event handler.
class TMethodInfo {
public:
    TMethodInfo(QString name, const std::type_info& signature);
    virtual ~TMethodInfo();
    TMethodInfo(const TMethodInfo&) = delete;
    TMethodInfo& operator=(const TMethodInfo&) = delete;

    const QString& Name() const { return FName; }
    // The function type of the method, such as void(TObject*).
    const std::type_info& Signature() const { return *FSignature; }
    // True when data is an object of the class that declares the method.
    virtual bool Accepts(const TObject* data) const = 0;

private:
    QString FName;
    const std::type_info* FSignature;
};

// A published method callable with the arguments of its signature.
template <class R, class... A> class TCallableMethod : public TMethodInfo {
public:
    using TMethodInfo::TMethodInfo;
    // data must be accepted by Accepts.
    virtual R Call(TObject* data, A... args) const = 0;
};

template <class C, class R, class... A> class TPublishedMethod final : public TCallableMethod<R, A...> {
public:
    TPublishedMethod(QString name, R (C::*code)(A...))
        : TCallableMethod<R, A...>(std::move(name), typeid(R(A...))), FCode(code)
    {
    }
    bool Accepts(const TObject* data) const override { return dynamic_cast<const C*>(data) != nullptr; }
    R Call(TObject* data, A... args) const override
    {
        return (static_cast<C*>(data)->*FCode)(std::forward<A>(args)...);
    }

private:
    R (C::*FCode)(A...);
};

// A method value: the object and the published method to call on it. Two
// method values are equal when both halves are.
struct TMethod {
    TObject* Data = nullptr;
    const TMethodInfo* Code = nullptr;

    bool Assigned() const { return Code != nullptr; }
    QString Name() const { return Code ? Code->Name() : QString(); }
    friend bool operator==(const TMethod&, const TMethod&) = default;
};

class TClassInfo {
public:
    // Builds an instance; arg is the constructor's argument (null for none).
    using TFactory = TObject* (*)(TObject* arg);

    TClassInfo(QString name, TClass parent, std::vector<std::unique_ptr<TPropInfo>> properties,
               std::vector<std::unique_ptr<TMethodInfo>> methods, TFactory factory,
               const std::type_info& factoryArg);
    TClassInfo(TClassInfo&&) noexcept;
    TClassInfo& operator=(TClassInfo&&) = delete;
    ~TClassInfo();

    const QString& ClassName() const { return FName; }
    TClass ClassParent() const { return FParent; }
    // True for the class itself and its descendants.
    bool InheritsFrom(TClass ancestor) const;

    // All published properties, the ancestors' first in declaration order; a
    // property published again by a descendant keeps its ancestor's place.
    const std::vector<const TPropInfo*>& Properties() const { return FAllProperties; }
    // By name, ignoring case; null when absent.
    const TPropInfo* FindProperty(const QString& name) const;

    // The published method of that name (ignoring case) of this class or an
    // ancestor; null when absent.
    const TMethodInfo* MethodAddress(const QString& name) const;
    // The method's name when it is a published method of this class or an
    // ancestor, else empty.
    QString MethodName(const TMethodInfo* code) const;

    // Whether the class can be built with a constructor argument of that type
    // (typeid(void) for none); ConstructWith raises EInvalidOperation otherwise.
    bool CanConstruct(const std::type_info& argType) const;
    TObject* ConstructWith(const std::type_info& argType, TObject* arg) const;

private:
    QString FName;
    TClass FParent;
    std::vector<std::unique_ptr<TPropInfo>> FProperties;
    std::vector<const TPropInfo*> FAllProperties;
    QHash<QString, const TPropInfo*> FPropertyIndex;
    std::vector<std::unique_ptr<TMethodInfo>> FMethods;
    TFactory FFactory;
    const std::type_info* FFactoryArg;
};

// Declares a class of the model; the first line of the class body. It gives
// `inherited`, the static ClassInfo() and the ClassType() override, declares
// the DescribeClass that VELMIRA_CLASS_INFO defines, and leaves the body
// private as it began.
#define VELMIRA_CLASS(Class, Parent)                                                                         \
public:                                                                                                      \
    using inherited = Parent;                                                                                \
    using TThisClass = Class;                                                                                \
    static TClass ClassInfo();                                                                               \
    TClass ClassType() const override                                                                        \
    {                                                                                                        \
        return ClassInfo();                                                                                  \
    }                                                                                                        \
                                                                                                             \
private:                                                                                                     \
    static void DescribeClass(TClassBuilder<Class>& table);

class TObject {
public:
    using TThisClass = TObject;
    // The argument of the constructor that a class reference calls: none here;
    // TComponent takes the owner, TCollectionItem the collection.
    using TCreateArg = void;

    TObject() = default;
    virtual ~TObject();
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;

    // Freeing an object (delete, or a unique_ptr letting go) calls
    // BeforeDestruction while the object is still whole, so that its
    // overrides run and a receiver told of its end can still ask what it is;
    // only then does destruction begin. An object that ends without being
    // freed (on the stack, as a member) skips the hook, so a class whose
    // hook must run does the same work again, where still needed, in its
    // destructor.
    static void operator delete(TObject* object, std::destroying_delete_t);
    virtual void BeforeDestruction();

    static TClass ClassInfo();
    virtual TClass ClassType() const;
    QString ClassName() const;
    TClass ClassParent() const;
    bool InheritsFrom(TClass ancestor) const;
    const TMethodInfo* MethodAddress(const QString& name) const;
    QString MethodName(const TMethodInfo* code) const;

private:
    static void DescribeClass(TClassBuilder<TObject>& table);
};
