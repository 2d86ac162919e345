#pragma once
// The calculated texts: TppVariable keeps a typed value that the report
// recalculates on one generation event and clears on another, in a fixed
// order within its band; TppSystemVariable shows what the report knows by
// itself (dates, page numbers, the document name ...); TppCalc is the older
// control of the same kind, still printed when a definition holds one.
//
// A variable takes care of the two things that make totals hard: a record
// whose band moves to the next page after it was counted (the value rolls
// back and the next page gets it again), and totals shown before their
// records are read (look-ahead, in two-pass reports).

#include "report/foundation/ppRTTINames.h"
#include "report/model/ppCtrls.h"

#include <map>

class TppVariable;

class TppCustomVariable : public TppCustomText {
    VELMIRA_CLASS(TppCustomVariable, TppCustomText)

public:
    explicit TppCustomVariable(TComponent* aOwner);

    virtual TppDataType GetDataType() const = 0;

    void PropertiesToDrawCommand(TppDrawCommand* aDrawCommand) override;
};

class TppVariable : public TppCustomVariable {
    VELMIRA_CLASS(TppVariable, TppCustomVariable)

public:
    // A string variable calculated on every record, cleared at the report's
    // end, with a 72-byte page record.
    explicit TppVariable(TComponent* aOwner);
    ~TppVariable() override;

    TppDataType GetDataType() const override { return FDataType; }
    // End-of-page bookkeeping: a rolled-back record counts again, page and
    // column values are saved for the page.
    virtual void EndOfPage();
    // The band of the record just counted ran out of space before the
    // variable printed: the record leaves this page's value.
    virtual void RollBack();
    virtual void SaveValues(TppVariableSaveRec& aRecord) const;
    virtual void RestoreValues(const TppVariableSaveRec& aRecord);

    // ---- Value
    Variant GetValue() const;
    // Empty and Null values are ignored; others are converted to DataType.
    void SetValue(const Variant& aValue);
    bool GetAsBoolean() const { return FBoolean; }
    void SetAsBoolean(bool aValue);
    QChar GetAsChar() const { return FChar; }
    void SetAsChar(QChar aValue);
    Currency GetAsCurrency() const { return FCurrency; }
    void SetAsCurrency(Currency aValue);
    TDateTime GetAsDateTime() const { return FDateTime; }
    void SetAsDateTime(TDateTime aValue);
    double GetAsDouble() const { return FDouble; }
    void SetAsDouble(double aValue);
    Extended GetAsExtended() const { return FExtended; }
    void SetAsExtended(Extended aValue);
    int32_t GetAsInteger() const { return FInteger; }
    void SetAsInteger(int32_t aValue);
    int64_t GetAsInt64() const { return FInt64; }
    void SetAsInt64(int64_t aValue);
    float GetAsSingle() const { return FSingle; }
    void SetAsSingle(float aValue);
    const QString& GetAsString() const { return FString; }
    void SetAsString(const QString& aValue);
    void SetText(const QString& aValue) override;

    // ---- Settings
    // Only dtBoolean .. dtLargeInt.
    void SetDataType(TppDataType aValue);
    bool GetBlankWhenZero() const { return FBlankWhenZero; }
    void SetBlankWhenZero(bool aValue);
    TppVarEventType GetCalcType() const { return FCalcType; }
    void SetCalcType(TppVarEventType aValue);
    TppVarEventType GetResetType() const { return FResetType; }
    void SetResetType(TppVarEventType aValue);
    TppCommunicator* GetCalcComponent() const { return FCalcComponent; }
    void SetCalcComponent(TppCommunicator* aValue);
    TppCommunicator* GetResetComponent() const { return FResetComponent; }
    void SetResetComponent(TppCommunicator* aValue);
    int32_t GetCalcEventType() const { return FCalcEventType; }
    int32_t GetResetEventType() const { return FResetEventType; }
    // The place in the band's calculation order; -1 without band.
    int32_t GetCalcOrder() const;
    void SetCalcOrder(int32_t aValue);
    // Moves the variable to that place of its band's list (clamped).
    void UpdateCalcOrder(int32_t aValue);
    int32_t GetStoredCalcOrder() const { return FCalcOrder; }
    bool GetLookAhead() const { return FLookAhead; }
    void SetLookAhead(bool aValue);
    TppLookAheadList* GetLookAheadList() const { return FLookAheadList.get(); }
    QString GetLookAheadKey();
    int32_t GetTraversalCount();

    // ---- Generation
    void Init() override;
    void Clear() override;
    void Compute() override;
    void PageStart() override;
    void StartOfMainReport() override;
    void EndOfMainReport() override;
    QString GetTextValue() override;
    void PropertiesToDrawCommand(TppDrawCommand* aDrawCommand) override;
    void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams) override;
    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;
    void FreeCache(int32_t aCachePageNo) override;
    void SaveToCache(int32_t aCachePageNo) override;
    void RestoreFromCache(int32_t aCachePageNo) override;
    // Band rank, then calculation order.
    QString EventOrder() const override;

    void SetUserName(const QString& aValue) override;
    void SetDisplayFormat(const QString& aValue) override;
    QString GetDescription() override;
    void DefineProperties(TFiler* aFiler) override;
    void ResolvePipelineReferences(TppDataPipelineList* aPipelineList) override;

    TppVarCalcEvent OnCalc;
    TppVarCalcEvent OnReset;
    // The older calculation event: works on the typed properties.
    TNotifyEvent OldOnCalc;

private:
    void UpdateEventTypes();
    // The component whose events the type's id comes from, by default.
    TppCommunicator* DefaultComponent(TppVarEventType aType, TppCommunicator* aCurrent) const;
    void SetEventComponent(TppCommunicator*& aField, TppCommunicator* aValue);
    bool IsCalcComponentStored() const;
    bool IsResetComponentStored() const;
    void DoCalc();
    void DoReset();
    // Calls the handler (then the event) with the value; stores what they change.
    void RunValueEvent(const TppVarCalcEvent& aHandler, int32_t aEventID);
    void ClearValues();
    void Changed(bool aAlways = true);
    bool IsNumericZero() const;
    bool LookAheadApplies() const;

    bool FBoolean = false;
    int16_t FCalcOrder = -1;
    TppCommunicator* FCalcComponent = nullptr;
    QString FCalcDataPipelineName;
    TppVarEventType FCalcType = veTraversal;
    int32_t FCalcEventType = ppevTraversal;
    QChar FChar;
    Currency FCurrency;
    TppDataType FDataType = dtString;
    TDateTime FDateTime = 0;
    double FDouble = 0;
    Extended FExtended = 0;
    bool FCalcPrinted = false;
    bool FLookAhead = false;
    std::unique_ptr<TppLookAheadList> FLookAheadList;
    int32_t FInteger = 0;
    TppCommunicator* FResetComponent = nullptr;
    QString FResetDataPipelineName;
    TppVarEventType FResetType = veReportEnd;
    int32_t FResetEventType = ppevReportEnd;
    bool FRestored = false;
    float FSingle = 0;
    QString FString;
    bool FBlankWhenZero = false;
    TppVariableSaveRec FCurrentSaveRec;
    TppVariableSaveRec FPriorSaveRec;
    TppVariableSaveRec FCacheableSaveRec;
    int64_t FInt64 = 0;
    // The string value of every cached page: the page record has no room for
    // it, and a page generated again must start from the same text.
    std::map<int32_t, QString> FStringCache;
};

class TppSystemVariable : public TppCustomVariable {
    VELMIRA_CLASS(TppSystemVariable, TppCustomVariable)

public:
    explicit TppSystemVariable(TComponent* aOwner);

    TppDataType GetDataType() const override;
    QString GetTextValue() override;
    void PropertiesToDrawCommand(TppDrawCommand* aDrawCommand) override;
    void SetDisplayFormat(const QString& aValue) override;
    QString GetDescription() override;

    TppVarType GetVarType() const { return FVarType; }
    // The page-set kinds need the page count: they make the report two-pass.
    void SetVarType(TppVarType aValue);
    int32_t GetStartingPageNo() const { return FStartingPageNo; }
    void SetStartingPageNo(int32_t aValue);
    // The value of the kind, as a variant of its data type.
    Variant GetValue();

private:
    void RefreshDesignCaption();

    int32_t FStartingPageNo = 1;
    TppVarType FVarType = vtDate;
};

class TppCalc : public TppCustomText {
    VELMIRA_CLASS(TppCalc, TppCustomText)

public:
    explicit TppCalc(TComponent* aOwner);

    bool IsCalc() const override { return true; }
    void Init() override;
    // A custom calculation asks OnCalc for its value on each record.
    void Compute() override;
    void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams) override;
    QString GetTextValue() override;
    void SetText(const QString& aValue) override;
    void SetDisplayFormat(const QString& aValue) override;
    void PropertiesToDrawCommand(TppDrawCommand* aDrawCommand) override;
    void SaveToCache(int32_t aCachePageNo) override;
    void RestoreFromCache(int32_t aCachePageNo) override;
    void DefineProperties(TFiler* aFiler) override;
    void Convert(int32_t aVersionNo) override;
    QString GetDescription() override;

    TppCalcType GetCalcType() const { return FCalcType; }
    void SetCalcType(TppCalcType aValue);
    TppDataType GetCustomType() const { return FCustomType; }
    // Only for custom calculations, or while being read.
    void SetCustomType(TppDataType aValue);
    bool GetAsBoolean() const { return FBoolean; }
    void SetAsBoolean(bool aValue);
    TDateTime GetAsDateTime() const { return FDateTime; }
    void SetAsDateTime(TDateTime aValue);
    double GetAsFloat() const { return FDouble; }
    void SetAsFloat(double aValue);
    int32_t GetAsInteger() const { return FInteger; }
    void SetAsInteger(int32_t aValue);
    const QString& GetAsString() const { return FString; }
    void SetAsString(const QString& aValue);
    // The value of the kind (for ctCustom the field of CustomType).
    Variant GetValue();

    TNotifyEvent OnCalc;

private:
    void ReadLegacyDataType(TReader* aReader);

    TppCalcType FCalcType = ctDate;
    TppDataType FCustomType = dtDateTime;
    bool FBoolean = false;
    TDateTime FDateTime = 0;
    int32_t FInteger = 0;
    double FDouble = 0;
    QString FString;
};

// The adapters of the variables.
class TraTppVariableRTTI : public TraNamedRTTI<TraTppCustomTextRTTI, TppVariable> {
    VELMIRA_CLASS(TraTppVariableRTTI, TraTppCustomTextRTTI)

public:
    TraTppVariableRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    void GetEventList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet, TraParamList* aParams) const override;
};

class TraTppSystemVariableRTTI : public TraNamedRTTI<TraTppCustomTextRTTI, TppSystemVariable> {
    VELMIRA_CLASS(TraTppSystemVariableRTTI, TraTppCustomTextRTTI)

public:
    TraTppSystemVariableRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
};

// Replaces an old calculation component by the variable or system variable
// of the same meaning, in the same band, with the same look and name.
void ppReplaceLegacyCalc(TppCalc* aCalc);

void RegisterVarClasses();
