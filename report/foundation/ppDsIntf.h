#pragma once
// The hooks through which a report designer attaches to report objects. This
// program ships no designer, so no object ever gets one; the types exist for
// the code that asks for them (and takes its no-designer branch).

#include "platform/core/Classes.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <typeinfo>

class TppFormDesigner;

// A designer's hook on one object; the communicator asks it only for the
// form designer.
class IppComponentDesigner {
public:
    virtual ~IppComponentDesigner() = default;
    virtual TppFormDesigner* GetFormDesigner() const = 0;
};

// The designer of the form that holds the report: creates and names
// components and manages event handler methods for the designer.
class TppFormDesigner : public TObject {
    VELMIRA_CLASS(TppFormDesigner, TObject)

public:
    TppFormDesigner() = default;

    virtual TComponent* CreateComponent(TComponentClass aComponentClass, TComponent* aParent, int32_t aLeft,
                                        int32_t aTop, int32_t aWidth, int32_t aHeight) = 0;
    virtual void GetComponentNames(TClass aClass, const std::function<void(const QString&)>& aProc) = 0;
    virtual bool MethodExists(const QString& aName) = 0;
    virtual void Modified() = 0;
    virtual void Revert(TPersistent* aInstance, const TPropInfo* aPropInfo) = 0;
    virtual TMethod GetMethodAddress(const QString& aMethodName) = 0;
    virtual TComponent* GetComponent(const QString& aName) = 0;
    virtual TMethod CreateMethod(const QString& aName, const std::type_info& aSignature) = 0;
    virtual void GetMethods(const std::type_info& aSignature,
                            const std::function<void(const QString&)>& aProc) = 0;
    virtual QString UniqueName(const QString& aBaseName) = 0;
};
