#pragma once
// The scripting adapters of pipelines and field objects: the events, indexed
// field access, link methods and state flags a script reaches by name.

#include "report/foundation/ppRelatv.h"

class TraTppDataPipelineRTTI : public TraTppRelativeRTTI {
    VELMIRA_CLASS(TraTppDataPipelineRTTI, TraTppRelativeRTTI)

public:
    TraTppDataPipelineRTTI() = default;

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet, TraParamList* aParams) const override;
    bool GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const override;
    bool SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const override;
};

class TraTppFieldRTTI : public TraTppRelativeRTTI {
    VELMIRA_CLASS(TraTppFieldRTTI, TraTppRelativeRTTI)

public:
    TraTppFieldRTTI() = default;

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    bool GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const override;
};

class TraTppDBPipelineRTTI : public TraTppDataPipelineRTTI {
    VELMIRA_CLASS(TraTppDBPipelineRTTI, TraTppDataPipelineRTTI)

public:
    TraTppDBPipelineRTTI() = default;

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    bool GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const override;
    bool SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const override;
};

// Registers the three adapters (once).
void RegisterDBAdapters();
