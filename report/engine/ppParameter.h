#pragma once
// Report parameters: named, typed values the application or a script supplies
// before generation and report code reads while generating. The list keeps
// them as its ordered children; insert mode lets a script write a value under
// a name no parameter has yet, which then adds that parameter.

#include "platform/rtl/Variant.h"
#include "report/engine/ppAutoSearchField.h"
#include "report/foundation/ppRTTINames.h"
#include "report/foundation/ppRelatv.h"

#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>

class TppParameter;

// How a parameter offers itself as a search criterion: on when Enabled. The
// search values live here in stored form; the parameter's value mirrors the
// first of them.
class TppAutoSearchSettings : public TPersistent {
    VELMIRA_CLASS(TppAutoSearchSettings, TPersistent)

public:
    explicit TppAutoSearchSettings(TppParameter* aParameter = nullptr);

    // From other settings, or back from the parameter's criterion (Enabled stays).
    void Assign(TPersistent* aSource) override;
    void DefineProperties(TFiler* aFiler) override;
    void ResolvePipelineReferences(TppDataPipelineList* aPipelineList);
    bool IsMultiValue() const;

    TppDataPipeline* GetDataPipeline() const { return FDataPipeline.Get(); }
    void SetDataPipeline(TppDataPipeline* aValue);
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool aValue) { FEnabled = aValue; }
    QString GetFieldAlias() const { return FFieldAlias; }
    void SetFieldAlias(const QString& aValue) { FFieldAlias = aValue; }
    TppLogicalOperatorTypes GetLogicalPrefix() const { return FLogicalPrefix; }
    void SetLogicalPrefix(TppLogicalOperatorTypes aValue) { FLogicalPrefix = aValue; }
    bool GetMandatory() const { return FMandatory; }
    void SetMandatory(bool aValue) { FMandatory = aValue; }
    // Display form; the stored form while the parameter is written, and
    // taken unparsed while it is read.
    QString GetSearchExpression() const;
    void SetSearchExpression(const QString& aValue);
    TppSearchOperatorType GetSearchOperator() const { return FSearchOperator; }
    void SetSearchOperator(TppSearchOperatorType aValue);
    bool GetShowAllValues() const { return FShowAllValues; }
    void SetShowAllValues(bool aValue);
    const TppSearchValueList& GetValueList() const { return FValueList; }

    // Copies the settings into the parameter's criterion, each only when different.
    void AssignTo(TPersistent* aDest) override;

    std::function<void(TObject* Sender)> OnChange;

private:
    void DoOnChange();
    void ValueChanged();
    bool ParameterHas(TComponentStateItem aState) const;

    TppPipelineReference FDataPipeline;
    bool FEnabled = false;
    QString FFieldAlias;
    TppLogicalOperatorTypes FLogicalPrefix;
    bool FMandatory = true;
    TppParameter* FParameter;
    TppSearchOperatorType FSearchOperator = soEqual;
    bool FShowAllValues = false;
    TppSearchValueList FValueList;
    bool FUpdating = false;
};

class TppParameter : public TppRelative {
    VELMIRA_CLASS(TppParameter, TppRelative)

public:
    explicit TppParameter(TComponent* aOwner = nullptr);
    ~TppParameter() override;

    void Assign(TPersistent* aSource) override;
    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;
    // The design message of a renamed parameter follows the rename.
    void SetUserName(const QString& aValue) override;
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
    // The first search value for multi-valued settings that hold one.
    Variant GetValue() const;
    virtual void SetValue(const Variant& aValue);
    Variant GetValues(int32_t aIndex) const { return FAutoSearchSettings->GetValueList().GetValues(aIndex); }
    int32_t GetValueCount() const { return FAutoSearchSettings->GetValueList().GetCount(); }
    TppAutoSearchSettings* GetAutoSearchSettings() const { return FAutoSearchSettings.get(); }
    void SetAutoSearchSettings(TppAutoSearchSettings* aValue) { FAutoSearchSettings->Assign(aValue); }
    TppAutoSearchField* GetAutoSearchField() const { return FAutoSearchField; }
    TppLookupList* GetLookupList() const { return FLookupList.get(); }
    void SetLookupList(TppLookupList* aValue) { FLookupList->Assign(aValue); }
    TppLookupSettings* GetLookupSettings() const { return FLookupList->GetLookupSettings(); }
    void SetLookupSettings(TppLookupSettings* aValue) { FLookupList->SetLookupSettings(aValue); }
    // The lookup list as plain strings; assigning copies them in.
    TppLookupList* GetPickList() const { return FLookupList.get(); }
    void SetPickList(TppLookupList* aValue) { FLookupList->TStrings::Assign(static_cast<const TStringList&>(*aValue)); }

    // Per print run: the criterion is made anew when the settings are on;
    // otherwise the lookup list is rebuilt from its pipeline.
    void InitializeForReport(TppRelative* aReport);
    virtual void CreateAutoSearchField(TppRelative* aReport);
    virtual void ResolvePipelineReferences(TppDataPipelineList* aPipelineList);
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

    // Runs the change notification: the criterion takes the settings, then
    // the handler and event 153 to the parameter's and its list's listeners.
    virtual void DoOnValueChange();

protected:
    // The criterion changed (the search dialog): the settings and the value follow.
    virtual void AutoSearchFieldChange(TObject* Sender);
    void AssignTo(TPersistent* aDest) override;

private:
    friend class TppAutoSearchSettings;
    bool IsReading() const { return GetComponentState().Contains(csReading); }
    // Stores a value the settings' search values gave, without conversion.
    void StoreSearchValue(const Variant& aValue) { FValue = aValue; }
    void FreeAutoSearchField();

    TppAutoSearchField* FAutoSearchField = nullptr;
    std::unique_ptr<TppAutoSearchSettings> FAutoSearchSettings;
    std::unique_ptr<TppLookupList> FLookupList;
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
    // A string parameter.
    TppParameter* Add(const QString& aName, const QString& aValue) { return Add(aName, dtString, aValue); }
    // Copies of another list's parameters (name, type, value).
    void Add(TppParameterList* aParameters);
    // A new parameter named by the report's naming rules.
    TppParameter* Add();
    void Clear();
    void Remove(const QString& aName);
    void Remove(std::initializer_list<QString> aNames);
    bool ContainsAutoSearch() const;
    void InitializeForReport(TppRelative* aReport);
    void ResolvePipelineReferences(TppDataPipelineList* aPipelineList);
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
    // The indexed Values (Index, Result), read through GetValues.
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                    TraParamList* aParams) const override;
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

// Registers the parameter, its list and its settings for streaming and the adapters.
void RegisterParameterClasses();
