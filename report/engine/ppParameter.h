#pragma once
// Report parameters: named, typed values the application or a script supplies
// before generation and report code reads while generating. The list keeps
// them as its ordered children; insert mode lets a script write a value under
// a name no parameter has yet, which then adds that parameter.

#include "platform/rtl/Variant.h"
#include "report/foundation/ppRTTINames.h"
#include "report/foundation/ppRelatv.h"

#include <QStringList>

#include <functional>
#include <memory>

class TppParameter : public TppRelative {
    VELMIRA_CLASS(TppParameter, TppRelative)

public:
    explicit TppParameter(TComponent* aOwner = nullptr);

    void Assign(TPersistent* aSource) override;
    // Equal component names (case-sensitive), equal types and equal values,
    // or both null.
    bool EqualTo(TppParameter* aParameter) const;
    bool IsNull() const;

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate() { FUpdateCount = std::max(0, FUpdateCount - 1); }
    bool IsUpdating() const { return FUpdateCount > 0; }

    TppDataType GetDataType() const { return FDataType; }
    // Converts the value to the new type; a value that does not convert
    // becomes 0 of that type. While read from a stream the type is taken as is.
    void SetDataType(TppDataType aValue);
    Variant GetValue() const { return FValue; }
    virtual void SetValue(const Variant& aValue);
    bool GetBindable() const { return FBindable; }
    void SetBindable(bool aValue) { FBindable = aValue; }

    QString GetAsString() const;
    void SetAsString(const QString& aText);
    bool GetAsBoolean() const;
    void SetAsBoolean(bool aValue);
    int32_t GetAsInteger() const;
    void SetAsInteger(int32_t aValue);

    // The variant type a data type stores its value as; varEmpty for the
    // types a parameter refuses.
    virtual TVarType DataTypeToVarType(TppDataType aDataType) const;

    std::function<void(TObject* Sender)> OnValueChange;

protected:
    virtual void DoOnValueChange();

private:
    bool IsReading() const { return GetComponentState().Contains(csReading); }

    TppDataType FDataType = dtString;
    bool FNull = false;
    int32_t FUpdateCount = 0;
    Variant FValue = Variant(QString());
    bool FBindable = true;
};

class TppParameterList : public TppRelative {
    VELMIRA_CLASS(TppParameterList, TppRelative)

public:
    explicit TppParameterList(TComponent* aOwner = nullptr);
    ~TppParameterList() override;

    void Assign(TPersistent* aSource) override;
    void AssignValues(TppParameterList* aSource);
    bool EqualTo(TppParameterList* aSource) const;

    // EParameterError when the name is taken (ignoring case).
    TppParameter* Add(const QString& aName);
    TppParameter* Add(const QString& aName, TppDataType aDataType, const Variant& aValue);
    void Clear();
    void Remove(const QString& aName);
    bool InList(const QString& aName) const { return FindParameter(aName) != nullptr; }

    int32_t GetCount() const { return GetChildCount(); }
    TppParameter* GetParameterForIndex(int32_t aIndex) const;
    // Without a match: the placeholder in insert mode, else EParameterError.
    virtual TppParameter* GetItemForName(const QString& aName);
    virtual Variant GetValueForName(const QString& aName);
    void GetNames(QStringList& aNames) const;
    // Only the parameters offered for binding.
    void GetVisibleNames(QStringList& aNames) const;

    bool GetInsertMode() const { return FInsertMode; }
    void SetInsertMode(bool aValue) { FInsertMode = aValue; }

private:
    // User name first, then component name, ignoring case; first match.
    TppParameter* FindParameter(const QString& aName) const;
    void CreateNullParameter();
    // A value reached the placeholder: it joins the list for good.
    void NullParameterValueChange(TObject* aSender);

    std::unique_ptr<TppParameter> FNullParameter;
    bool FInsertMode = true;
};

class TppParameterDataTypeInfo {
public:
    static bool IsValidType(TppDataType aDataType);
    static QString GetEnumName(TppDataType aDataType);
    static void GetEnumNames(QStringList& aList);
};

class TraTppParameterRTTI : public TraNamedRTTI<TraTppRelativeRTTI, TppParameter> {
    VELMIRA_CLASS(TraTppParameterRTTI, TraTppRelativeRTTI)

public:
    TraTppParameterRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
};

// Count and InsertMode as properties; Items (by name), ItemsByIndex and
// Values (by name, also the default access) as indexed access, whose write
// takes the value from the last parameter; and the list's methods.
class TraTppParameterListRTTI : public TraNamedRTTI<TraTppRelativeRTTI, TppParameterList> {
    VELMIRA_CLASS(TraTppParameterListRTTI, TraTppRelativeRTTI)

public:
    TraTppParameterListRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                    TraParamList* aParams) const override;
};

// Registers both classes for streaming and their adapters.
void RegisterParameterClasses();
