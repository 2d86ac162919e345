#pragma once
// The report controls: TppCustomComponent places a component inside its
// band (or container) on the page; the text controls measure and print
// captions (TppLabel) and field values (TppDBText), and TppDBCalc prints a
// running total over a field.

#include "report/foundation/ppDrwCmd.h"
#include "report/model/ppClass.h"

#include <QPoint>

class TStrings;

class TppCustomComponent : public TppComponent {
    VELMIRA_CLASS(TppCustomComponent, TppComponent)

public:
    // Keeps one byte per page: whether it still has to print.
    explicit TppCustomComponent(TComponent* aOwner);

    // Where the component prints on the page, relative to its band's
    // position; marks it out of space in a dynamic band that cannot hold it.
    virtual void CalcPrintPosRect();
    // Measures the space the content takes; nothing here.
    virtual void CalcSpaceUsed() {}

    void Generate() override;
    void SaveToCache(int32_t aCachePageNo) override;
    void RestoreFromCache(int32_t aCachePageNo) override;
    void DefineProperties(TFiler* aFiler) override;
};

// ---------------------------------------------------------------------------
// Texts

using TppGetTextEvent = std::function<void(TObject* Sender, QString& Text)>;

class TppCustomText : public TppCustomComponent {
    VELMIRA_CLASS(TppCustomText, TppCustomComponent)

public:
    // Sizes itself, white, drawn as a TppDrawText; listens to column starts.
    explicit TppCustomText(TComponent* aOwner);
    ~TppCustomText() override;
    void BeforeDestruction() override;

    virtual void ColumnStart();
    // The text before the ellipsis and OnGetText.
    virtual QString GetTextValue();
    // Whether the text is a link of its own ("www.", "http://", an e-mail
    // address); sets the automatic link.
    virtual bool AutoDetectHyperlink(const QString& aText);
    virtual void SetDisplayFormat(const QString& aValue);
    virtual void SetEllipsis(bool aValue);
    virtual void SetVerticalAlignment(TppAlignVerticalType aValue);
    virtual void SetFormField(bool aValue);
    virtual void SetSignatureField(bool aValue);
    virtual void SavePriorValue();

    QString GetText() override;
    void SetCaption(const QString& aValue) override;
    void SetAutoSize(bool aValue) override;
    void SetWordWrap(bool aValue) override;
    void SetTextAlignment(TppTextAlignment aValue) override;
    void CalcSpaceUsed() override;
    void PropertiesToDrawCommand(TppDrawCommand* aDrawCommand) override;
    void Init() override;
    void Clear() override;
    void PageStart() override;
    void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams) override;
    void SaveToCache(int32_t aCachePageNo) override;
    void RestoreFromCache(int32_t aCachePageNo) override;
    void SetName(const QString& aNewName) override;
    void Loaded() override;
    void WriteState(TWriter* aWriter) override;
    void DefineProperties(TFiler* aFiler) override;
    QString GetDescription() override;
    void Convert(int32_t aVersionNo) override;

    void AddBreakFieldForGroup(TppGroup* aGroup);
    void RemoveBreakFieldForGroup(TppGroup* aGroup);

    int32_t GetAngle() const { return FAngle; }
    void SetAngle(int32_t aValue);
    bool GetCharWrap() const { return FCharWrap; }
    void SetCharWrap(bool aValue);
    const QString& GetDisplayFormat() const { return FDisplayFormat; }
    bool GetEllipsis() const { return FEllipsis; }
    QString GetHyperlink() const;
    void SetHyperlink(const QString& aValue);
    TColor GetHyperlinkColor() const { return FHyperlinkColor; }
    void SetHyperlinkColor(TColor aValue);
    bool GetHyperlinkEnabled() const { return FHyperLinkEnabled; }
    void SetHyperlinkEnabled(bool aValue);
    bool GetFormField() const { return FFormField; }
    bool GetSignatureField() const { return FSignatureField; }
    TppAlignVerticalType GetVerticalAlignment() const { return FVerticalAlignment; }
    bool GetSuppressRepeatedValues() const { return FSuppressRepeatedValues; }
    void SetSuppressRepeatedValues(bool aValue);
    bool GetReprintOnSubsequent() const { return FReprintOnSubsequent; }
    void SetReprintOnSubsequent(bool aValue);
    bool GetAlreadyPrinted() const { return FAlreadyPrinted; }
    void SetAlreadyPrinted(bool aValue) { FAlreadyPrinted = aValue; }
    int32_t GetFirstPage() const { return FFirstPage; }
    int32_t GetFirstColumn() const { return FFirstColumn; }
    const QString& GetPriorValue() const { return FPriorValue; }
    void SetPriorValue(const QString& aValue) { FPriorValue = aValue; }
    bool GetPriorValueSame() const { return FPriorValueSame; }
    TStrings* GetWrappedText() const { return FWrappedText.get(); }
    const QPoint& GetRotatedOrigin() const { return FRotatedOrigin; }
    bool GetOnGetTextUsed() const { return FOnGetTextUsed; }

    TppGetTextEvent OnGetText;
    TppFormatEvent OnFormat;

protected:
    void ApplyHyperlinkFont();
    void FontChanged() override;
    // Cuts the text to the component's width with "..." at its end.
    QString ApplyEllipsis(const QString& aText);
    // The report's absolute page and current column, 0 without report.
    int32_t ReportPageNo() const;
    int32_t ReportColumn() const;
    void ResetRepeatedValues();
    // Wraps GetText into the wrapped-text list within the rectangle; the
    // number of lines.
    int32_t WrapLines(const TppRect& aRect);
    void RecordNewValue(const QString& aText);

    bool FAlreadyPrinted = false;
    int32_t FFirstPage = -1;
    int32_t FFirstColumn = -1;
    QString FPriorValue;
    bool FPriorValueSame = false;

private:
    int32_t FAngle = 0;
    std::vector<TppGroup*> FBreakFieldForGroups;
    bool FCharWrap = false;
    QString FDisplayFormat;
    bool FEllipsis = false;
    bool FHyperLinkEnabled = true;
    QString FHyperlink;
    QString FHyperlinkAuto;
    TColor FHyperlinkColor = 0xFF0000;
    QPoint FRotatedOrigin;
    TColor FStdFontColor = 0;
    bool FOnGetTextUsed = false;
    TppAlignVerticalType FVerticalAlignment = avTop;
    bool FFormField = false;
    bool FSignatureField = false;
    QString FOnSave;
    bool FReprintOnSubsequent = false;
    bool FSuppressRepeatedValues = false;
    std::unique_ptr<TStrings> FWrappedText;
    bool FApplyingLinkFont = false;
};

class TppLabel : public TppCustomText {
    VELMIRA_CLASS(TppLabel, TppCustomText)

public:
    explicit TppLabel(TComponent* aOwner);

    // A caption that still reads the old user name follows the new one.
    void SetUserName(const QString& aValue) override;
    // Labels take no part in repeated-value suppression.
    void SavePriorValue() override {}
};

class TppDBText : public TppCustomText {
    VELMIRA_CLASS(TppDBText, TppCustomText)

public:
    explicit TppDBText(TComponent* aOwner);

    // Restores the previous total (totals); nothing here.
    virtual void CancelCompute() {}

    QString GetTextValue() override;
    void SetDataField(const QString& aValue) override;
    void SetUserName(const QString& aValue) override;
    void SetDisplayFormat(const QString& aValue) override;
    void SavePriorValue() override;
    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;
    void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams) override;
    void Init() override;
    void Compute() override;
    void PageStart() override;
    void PropertiesToDrawCommand(TppDrawCommand* aDrawCommand) override;
    void SaveToCache(int32_t aCachePageNo) override;
    void RestoreFromCache(int32_t aCachePageNo) override;
    QString GetDescription() override;
    bool IsCalc() const override { return true; }
    bool IsDataAware() const override { return true; }

    // The field's value; 0 without pipeline or field, or when reading it
    // failed outside printing.
    Variant GetFieldValue();
    bool GetBlankWhenZero() const { return FBlankWhenZero; }
    void SetBlankWhenZero(bool aValue);

protected:
    Variant FFieldDataValue;
    TppDataType FFieldDataType = dtString;
    QString FCurrentValue;

private:
    bool FBlankWhenZero = false;
    bool FJustRestored = false;
};

// The totals recorded by the first pass of a look-ahead report, one
// updatable draw command per key; the list owns them.
class TppLookAheadList {
public:
    explicit TppLookAheadList(TppCommunicator* aOwner) : FOwner(aOwner) {}
    ~TppLookAheadList();
    TppLookAheadList(const TppLookAheadList&) = delete;
    TppLookAheadList& operator=(const TppLookAheadList&) = delete;

    void Clear();
    void UpdateTotal(const QString& aLookAheadKey, int32_t aTraversalCount, const QString& aText);
    QString RetrieveTotal(const QString& aLookAheadKey, int32_t aTraversalCount, const QString& aDefault);
    // The key's total becomes the command's text; in the first pass the
    // command also listens for the totals still to come.
    void PutTotal(TppDrawVariable* aCommand, const QString& aLookAheadKey, int32_t aTraversalCount,
                  bool aFirstPass);
    void SignOffTotals();
    int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }

private:
    // The item of the key, signing off every item met before it.
    TppDrawVariable* Find(const QString& aLookAheadKey);
    void SignOff(TppDrawVariable* aItem);

    TppCommunicator* FOwner;
    std::vector<std::unique_ptr<TppDrawVariable>> FItems;
};

class TppDBCalc : public TppDBText {
    VELMIRA_CLASS(TppDBCalc, TppDBText)

public:
    explicit TppDBCalc(TComponent* aOwner);
    ~TppDBCalc() override;

    void CancelCompute() override;
    QString GetTextValue() override;
    void SetDisplayFormat(const QString& aValue) override;
    void SetBand(TppBand* aValue) override;
    void Compute() override;
    void Clear() override;
    void Init() override;
    void StartOfMainReport() override;
    void EndOfMainReport() override;
    void SaveToCache(int32_t aCachePageNo) override;
    void RestoreFromCache(int32_t aCachePageNo) override;
    void PropertiesToDrawCommand(TppDrawCommand* aDrawCommand) override;
    QString GetDescription() override;

    void UpdateLookAheadTotal();
    QString GetLookAheadKey();
    QString GetLookAheadValue(const QString& aLookAheadKey);

    TppDBCalcType GetDBCalcType() const { return FDBCalcType; }
    void SetDBCalcType(TppDBCalcType aValue);
    bool GetLookAhead() const { return FLookAhead; }
    void SetLookAhead(bool aValue);
    double GetDivisor() const { return FDivisor; }
    void SetDivisor(double aValue) { FDivisor = aValue; }
    Variant GetValue() const { return Variant(FValue); }
    void SetValue(const Variant& aValue);
    TppLookAheadList* GetLookAheadList() const { return FLookAheadList.get(); }

    TNotifyEvent OnCalc;
    TNotifyEvent OnGroupBreak;

private:
    bool LookAheadActive();
    int32_t TraversalCount();
    QString CalcName() const;
    void ClearValues();

    TppDBCalcType FDBCalcType = dcSum;
    double FDivisor = 0;
    bool FJustSaved = false;
    bool FLookAhead = false;
    std::unique_ptr<TppLookAheadList> FLookAheadList;
    double FValue = 0;
    double FCacheableDivisor = 0;
    double FCacheableValue = 0;
    double FPriorDivisor = 0;
    double FPriorValue = 0;
};

// A total's value of a field value: numbers as they are, dates as their day
// number, a text only when all of it is a number (invariant "1234.56" or
// the locale's "1.234,56"); anything else 0.
double ppTotalValueOf(const Variant& aValue);

// The adapters of the texts and totals.
class TraTppCustomTextRTTI : public TraTppComponentRTTI {
    VELMIRA_CLASS(TraTppCustomTextRTTI, TraTppComponentRTTI)

public:
    TraTppCustomTextRTTI() = default;

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    void GetEventList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const override;
    bool SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const override;
};

class TraTppDBTextRTTI : public TraTppCustomTextRTTI {
    VELMIRA_CLASS(TraTppDBTextRTTI, TraTppCustomTextRTTI)

public:
    TraTppDBTextRTTI() = default;

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    bool GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const override;
    bool SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const override;
};

class TraTppDBCalcRTTI : public TraTppDBTextRTTI {
    VELMIRA_CLASS(TraTppDBCalcRTTI, TraTppDBTextRTTI)

public:
    TraTppDBCalcRTTI() = default;

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet, TraParamList* aParams) const override;
    bool GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const override;
    bool SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const override;
};

void RegisterCtrlsClasses();
