#pragma once
// The scripting adapters of pipelines and field objects: the events, indexed
// field access, link methods and state flags a script reaches by name.

#include "report/foundation/ppRTTINames.h"
#include "report/foundation/ppRelatv.h"

class TppDataPipeline;
class TppDBPipeline;
class TppField;

class TraTppDataPipelineRTTI : public TraNamedRTTI<TraTppRelativeRTTI, TppDataPipeline> {
    VELMIRA_CLASS(TraTppDataPipelineRTTI, TraTppRelativeRTTI)

public:
    TraTppDataPipelineRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet, TraParamList* aParams) const override;
};

class TraTppFieldRTTI : public TraNamedRTTI<TraTppRelativeRTTI, TppField> {
    VELMIRA_CLASS(TraTppFieldRTTI, TraTppRelativeRTTI)

public:
    TraTppFieldRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
};

class TraTppDBPipelineRTTI : public TraNamedRTTI<TraTppDataPipelineRTTI, TppDBPipeline> {
    VELMIRA_CLASS(TraTppDBPipelineRTTI, TraTppDataPipelineRTTI)

public:
    TraTppDBPipelineRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
};

// Registers the three adapters (once).
void RegisterDBAdapters();
