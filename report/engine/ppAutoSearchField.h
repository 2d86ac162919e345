#pragma once
// Search criteria: one restriction of a report's data (a field, an operator,
// one or several values), written as a SQL condition, as a filter condition
// for a data view, or described to the user in words.
//
// Values are kept in a stored form that does not depend on the locale (dates
// as day numbers, numbers with "." as decimal point) and shown and typed in
// the display form of the user's locale. Values are user input that ends up
// in SQL text: a delimiter inside a value is doubled, so a value can never
// close its own quotes.

#include "platform/core/Classes.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Variant.h"
#include "report/foundation/ppRTTINames.h"
#include "report/foundation/ppRelatv.h"
#include "report/foundation/ppTypes.h"

#include <memory>
#include <tuple>
#include <vector>

class TppAutoSearchField;
class TppDataPipeline;
class TppDataPipelineList;
class TppParameter;

// The lookup list's sort order shares "soNone" with TppSortOrderType, so it
// lives in a namespace of its own.
namespace ppLookup {
VELMIRA_ENUM(TppLookupListSortOrder, uint8_t, soName, soValue, soNone)
}
using ppLookup::TppLookupListSortOrder;
VELMIRA_ENUM(TppLookupListDisplayType, uint8_t, dtNameOnly, dtValueAndName, dtNameAndValue)

// The search values of one criterion in stored form, one entry per value.
class TppSearchValueList : public TStringList {
public:
    explicit TppSearchValueList(TppAutoSearchField* aField) : FField(aField) {}
    // The values of a parameter's search settings: its data type, the
    // settings' operator.
    explicit TppSearchValueList(TppParameter* aParameter) : FParameter(aParameter) {}

    TppDataType GetDataType() const;
    bool IsMultiValue() const;
    QString GetDateTimeFormat() const;

    // The display form; writing parses it into stored entries (never raises:
    // what does not read as a date stays as typed).
    QString GetSearchExpression() const;
    void SetSearchExpression(const QString& aText);

    // The entry as a value of the data type; empty text for an empty entry,
    // 0 (False) for an entry that is no number.
    Variant GetValues(int aIndex) const;
    // The display text of one entry.
    QString GetSubExpressions(int aIndex) const;

private:
    void ParseDates(const QString& aText);
    void ParseNumbers(const QString& aText);
    void ParseOthers(const QString& aText);
    QString DisplayText(const Variant& aValue) const;

    TppAutoSearchField* FField = nullptr;
    TppParameter* FParameter = nullptr;
};

// A settings object's pipeline: dropped when the pipeline is freed, streamed
// as its component name under "DataPipelineName" (when it differs from the
// ancestor's) and found by that name once the pipelines exist.
class TppPipelineReference : public TObject {
    VELMIRA_CLASS(TppPipelineReference, TObject)

public:
    TppPipelineReference() = default;
    ~TppPipelineReference() override;

    TppDataPipeline* Get() const { return FDataPipeline; }
    // False when unchanged.
    bool Set(TppDataPipeline* aValue);
    void DefineProperty(TFiler* aFiler, const TppPipelineReference* aAncestor);
    // The pipeline named in the stream, when none is set yet.
    TppDataPipeline* Find(TppDataPipelineList* aPipelineList) const;

    // The pipeline's free notification.
    void PipelineFreeNotify(TObject* Sender, TObject* aParameters);

private:
    TppDataPipeline* FDataPipeline = nullptr;
    QString FDataPipelineName;
};

// Where a lookup list's choices come from: a pipeline and the fields that
// give each choice's name and value, and how the choices are shown and sorted.
class TppLookupSettings : public TPersistent {
    VELMIRA_CLASS(TppLookupSettings, TPersistent)

public:
    TppLookupSettings() = default;

    void Assign(TPersistent* aSource) override;
    void DefineProperties(TFiler* aFiler) override;
    // Finds the pipeline named in the stream, when none is set.
    void ResolvePipelineReferences(TppDataPipelineList* aPipelineList);

    TppDataPipeline* GetDataPipeline() const { return FDataPipeline.Get(); }
    void SetDataPipeline(TppDataPipeline* aValue) { FDataPipeline.Set(aValue); }
    QString GetNameField() const { return FNameField; }
    void SetNameField(const QString& aValue) { FNameField = aValue; }
    QString GetValueField() const { return FValueField; }
    void SetValueField(const QString& aValue) { FValueField = aValue; }
    TppLookupListDisplayType GetDisplayType() const { return FDisplayType; }
    void SetDisplayType(TppLookupListDisplayType aValue) { FDisplayType = aValue; }
    TppLookupListSortOrder GetSortOrder() const { return FSortOrder; }
    void SetSortOrder(TppLookupListSortOrder aValue) { FSortOrder = aValue; }

private:
    TppPipelineReference FDataPipeline;
    QString FNameField;
    TppLookupListDisplayType FDisplayType = dtNameOnly;
    TppLookupListSortOrder FSortOrder = ppLookup::soName;
    QString FValueField;
};

// The choices for a value: plain values, or "name=value" pairs.
class TppLookupList : public TStrings {
    VELMIRA_CLASS(TppLookupList, TStrings)

public:
    TppLookupList();

    TppLookupSettings* GetLookupSettings() const { return FLookupSettings.get(); }
    void SetLookupSettings(TppLookupSettings* aValue) { FLookupSettings->Assign(aValue); }
    QString GetNameField() const { return FLookupSettings->GetNameField(); }
    void SetNameField(const QString& aValue) { FLookupSettings->SetNameField(aValue); }
    QString GetValueField() const { return FLookupSettings->GetValueField(); }
    void SetValueField(const QString& aValue) { FLookupSettings->SetValueField(aValue); }
    TppLookupListDisplayType GetDisplayType() const { return FLookupSettings->GetDisplayType(); }
    void SetDisplayType(TppLookupListDisplayType aValue) { FLookupSettings->SetDisplayType(aValue); }
    TppLookupListSortOrder GetSortOrder() const { return FLookupSettings->GetSortOrder(); }
    void SetSortOrder(TppLookupListSortOrder aValue) { FLookupSettings->SetSortOrder(aValue); }

    // From another lookup list the settings, then the entries; from other
    // strings only the entries.
    void Assign(TPersistent* aSource) override;
    void Assign(const TppLookupList& aSource);
    using TStrings::Assign;
    bool HasNameValuePairs() const;
    // Orders the entries by name or value (ignoring case) and drops the ones
    // that compare equal to an earlier entry; nothing for soNone.
    void Sort();
    // Refills the list from the settings' pipeline (name=value with both
    // fields named); nothing without a pipeline. Its errors pass on.
    void BuildList();
    // Sorted unless the order is soNone, then built.
    void Initialize();

    QString GetDisplayNameForIndex(int aIndex) const;
    QString GetDisplayNameForValue(const QString& aValue) const;
    QString GetValueForIndex(int aIndex) const;
    QString GetValueForDisplayName(const QString& aName) const;
    int IndexOfValue(const QString& aValue) const;
    int IndexOfDisplayName(const QString& aName) const;
    void GetDisplayNames(TStringList& aNameList) const;
    void GetValues(TStringList& aValueList) const;

private:
    int CompareEntries(const QString& a, const QString& b) const;

    std::unique_ptr<TppLookupSettings> FLookupSettings;
    bool FSorted = false;
};

class TppAutoSearchField : public TppRelative {
    VELMIRA_CLASS(TppAutoSearchField, TppRelative)

public:
    explicit TppAutoSearchField(TComponent* aOwner = nullptr);

    void Assign(TPersistent* aSource) override;
    bool EqualTo(const TppAutoSearchField* aSource) const;
    // Takes the other criterion's search expression and ShowAllValues when
    // either differs; true when something changed.
    virtual bool AssignSearchValuesFromField(TppAutoSearchField* aField);

    QString GetFieldAlias() const { return FFieldAlias; }
    void SetFieldAlias(const QString& aValue) { FFieldAlias = aValue; }
    QString GetFieldName() const { return FFieldName; }
    // The alias follows the name while the two are equal.
    void SetFieldName(const QString& aValue);
    TppDataType GetDataType() const { return FDataType; }
    void SetDataType(TppDataType aValue) { FDataType = aValue; }
    QString GetDisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString& aValue) { FDisplayFormat = aValue; }
    bool GetMandatory() const { return FMandatory; }
    // Mandatory and ShowAllValues exclude each other.
    void SetMandatory(bool aValue);
    bool GetShowAllValues() const { return FShowAllValues; }
    void SetShowAllValues(bool aValue);
    QString GetTableName() const { return FTableName; }
    void SetTableName(const QString& aValue) { FTableName = aValue; }
    QString GetDelimiter() const { return FDelimiter; }
    void SetDelimiter(const QString& aValue) { FDelimiter = aValue; }
    QString GetWildCard() const { return FWildCard; }
    void SetWildCard(const QString& aValue) { FWildCard = aValue; }
    TppSearchOperatorType GetSearchOperator() const { return FSearchOperator; }
    void SetSearchOperator(TppSearchOperatorType aValue);
    TppLogicalOperatorTypes GetLogicalPrefix() const { return FLogicalPrefix; }
    void SetLogicalPrefix(TppLogicalOperatorTypes aValue) { FLogicalPrefix = aValue; }
    bool GetFirstField() const { return FFirstField; }
    void SetFirstField(bool aValue) { FFirstField = aValue; }
    bool GetEnabled() const { return FEnabled; }
    void DisableCriteria();
    QString GetDataPipelineName() const { return FDataPipelineName; }
    void SetDataPipelineName(const QString& aValue);
    // The data view the criterion belongs to; forgotten when it is freed.
    TppCommunicator* GetDataView() const { return FDataView; }
    void SetDataView(TppCommunicator* aValue);
    // The data view's description; empty without one.
    QString GetGroupDescription() const;
    // Where the search dialog puts the criterion's panel, and that panel.
    TComponent* GetParentControl() const { return FParentControl; }
    void SetParentControl(TComponent* aValue) { FParentControl = aValue; }
    TComponent* GetAutoSearchPanel() const { return FAutoSearchPanel; }
    void SetAutoSearchPanel(TComponent* aValue) { FAutoSearchPanel = aValue; }
    TppLookupSettings* GetLookupSettings() const { return FLookupList.GetLookupSettings(); }
    void SetLookupSettings(TppLookupSettings* aValue) { FLookupList.SetLookupSettings(aValue); }
    // The lookup list as the streamed property.
    TppLookupList* GetLookupListObject() const { return const_cast<TppLookupList*>(&FLookupList); }
    // A linked criteria object of a data view; forgotten when it is freed.
    TppCommunicator* GetCriteria() const { return FCriteria; }
    void SetCriteria(TppCommunicator* aValue);
    // Carried for data views: stored, streamed, copied and compared only.
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment aValue) { FAlignment = aValue; }
    int32_t GetFieldLength() const { return FFieldLength; }
    void SetFieldLength(int32_t aValue) { FFieldLength = aValue; }
    bool GetIsDetail() const { return FIsDetail; }
    int32_t GetGroupOrder() const { return FGroupOrder; }
    int32_t GetDisplayWidth() const { return FDisplayWidth; }
    bool GetSelectable() const { return FSelectable; }
    bool GetSortable() const { return FSortable; }
    TppSortOrderType GetSortType() const { return FSortType; }
    void SetSortType(TppSortOrderType aValue) { FSortType = aValue; }
    QString GetSortExpression() const { return FSortExpression; }
    QString GetTableAlias() const { return FTableAlias; }
    void SetTableAlias(const QString& aValue) { FTableAlias = aValue; }
    bool GetAutoSearch() const { return FAutoSearch; }
    void SetAutoSearch(bool aValue) { FAutoSearch = aValue; }
    int32_t GetColumnWidth() const { return FColumnWidth; }
    void SetColumnWidth(int32_t aValue) { FColumnWidth = aValue; }
    int32_t GetSelectedIndex() const { return FSelectedIndex; }
    void SetSelectedIndex(int32_t aValue) { FSelectedIndex = aValue; }
    bool GetLastField() const { return FLastField; }
    void SetLastField(bool aValue) { FLastField = aValue; }
    TppCommunicator* GetReportComponent() const { return FReportComponent; }
    void SetReportComponent(TppCommunicator* aValue) { FReportComponent = aValue; }
    TppCommunicator* GetReportLabel() const { return FReportLabel; }
    void SetReportLabel(TppCommunicator* aValue) { FReportLabel = aValue; }
    int32_t GetPositionProp() const { return GetPosition(); }
    void SetLookupListObject(TppLookupList* aValue) { FLookupList.Assign(aValue); }
    // Rebuilds the lookup list from its pipeline, before the dialog opens.
    void Initialize() { FLookupList.Initialize(); }
    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;

    // The display form, but the stored form while the criterion is written
    // to a stream; while read from one the text is taken as stored.
    QString GetSearchExpression() const;
    void SetSearchExpression(const QString& aValue);
    const TppSearchValueList& GetValueList() const { return FValueList; }
    TppLookupList& GetLookupList() { return FLookupList; }
    const TppLookupList& GetLookupList() const { return FLookupList; }
    bool HasLookupList() const { return FLookupList.GetCount() > 0; }

    bool IsMultiValue() const;
    // ShowAllValues off and a search expression given.
    bool Valid() const;
    Variant GetValue() const { return GetValues(0); }
    // Typed values; a string value gets the wildcard unless it holds it.
    Variant GetValues(int aIndex) const;
    int GetValueCount() const { return FValueList.GetCount(); }
    QString GetSubExpressions(int aIndex) const { return FValueList.GetSubExpressions(aIndex); }

    QString GetDateTimeFormat() const;
    QString GetDateTimeFormat(TDateTime aValue) const;

    QString FormatValue(const QString& aValue) const;
    QString FormattedExpression() const { return Operand(false); }
    QString OperatorAsString() const { return OperatorText(false); }
    QString OperatorDesc() const;
    QString LogicalPrefixDescr() const;
    QString SQLString() const;
    QString FilterString() const;
    QString Description() const;

    std::function<void(TObject* Sender)> OnChange;

protected:
    void DoOnChange();

private:
    bool IsStreaming() const;
    // The attributes carried for data views, for copying and comparing.
    auto Carried() const
    {
        return std::tie(FAlignment, FFieldLength, FIsDetail, FLinkable, FGroupOrder, FDisplayWidth, FSelectable,
                        FSelectOrder, FSearchable, FSearch, FSearchOrder, FSortable, FSort, FSortOrder, FSortType,
                        FSortExpression, FTableAlias);
    }
    auto Carried()
    {
        return std::tie(FAlignment, FFieldLength, FIsDetail, FLinkable, FGroupOrder, FDisplayWidth, FSelectable,
                        FSelectOrder, FSearchable, FSearch, FSearchOrder, FSortable, FSort, FSortOrder, FSortType,
                        FSortExpression, FTableAlias);
    }
    QString Operand(bool aAsFilter) const;
    QString OperatorText(bool aAsFilter) const;
    QString MultiValueOperand(bool aAsFilter) const;
    QString DisplayNames() const;

    TppDataType FDataType = dtString;
    QString FDisplayFormat;
    QString FFieldAlias;
    QString FFieldName;
    bool FFirstField = false;
    bool FMandatory = false;
    bool FShowAllValues = false;
    QString FTableName;
    QString FDelimiter;
    bool FEnabled = true;
    TppLogicalOperatorTypes FLogicalPrefix;
    TppLookupList FLookupList;
    TppSearchOperatorType FSearchOperator = soEqual;
    TppSearchValueList FValueList{this};
    QString FWildCard;
    QString FDataPipelineName;
    TppCommunicator* FDataView = nullptr;
    TComponent* FParentControl = nullptr;
    TComponent* FAutoSearchPanel = nullptr;
    TppCommunicator* FCriteria = nullptr;
    TAlignment FAlignment = taLeftJustify;
    int32_t FFieldLength = 10;
    bool FIsDetail = false;
    bool FLinkable = true;
    int32_t FGroupOrder = -1;
    int32_t FDisplayWidth = 10;
    bool FSelectable = true;
    int32_t FSelectOrder = -1;
    bool FSearchable = true;
    bool FSearch = false;
    int32_t FSearchOrder = -1;
    bool FSortable = true;
    bool FSort = false;
    int32_t FSortOrder = -1;
    TppSortOrderType FSortType = soAscending;
    QString FSortExpression;
    QString FTableAlias;
    bool FAutoSearch = false;
    int32_t FColumnWidth = 0;
    int32_t FSelectedIndex = -1;
    bool FLastField = false;
    TppCommunicator* FReportComponent = nullptr;
    TppCommunicator* FReportLabel = nullptr;
};

// The criteria of one data view, as the search dialog shows them on one page.
// It owns only the copies it makes itself (AssignGroup); criteria it is given
// keep their parent and leave the group when they are freed.
class TppAutoSearchGroup : public TppRelative {
    VELMIRA_CLASS(TppAutoSearchGroup, TppRelative)

public:
    explicit TppAutoSearchGroup(TComponent* aOwner = nullptr);
    // Writes the tab order back into the first criterion's data view.
    ~TppAutoSearchGroup() override;

    void Assign(TPersistent* aSource) override;
    virtual void AddField(TppAutoSearchField* aField);
    virtual void AssignGroup(TppAutoSearchGroup* aSource);
    // Frees the criteria the group owns, lets the others go.
    virtual void Clear();
    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;

    bool EqualTo(TppAutoSearchGroup* aSource) const;
    // Same count, description, and per criterion one of the same field and operator.
    bool CompareStructure(TppAutoSearchGroup* aSource) const;
    bool AssignSearchValuesFromGroup(TppAutoSearchGroup* aSource);

    QString GetDescription() const { return FDescription; }
    void SetDescription(const QString& aValue) { FDescription = aValue; }
    int32_t GetTabOrder() const { return FTabOrder; }
    void SetTabOrder(int32_t aValue) { FTabOrder = aValue; }
    int32_t GetFieldCount() const { return GetChildCount(); }
    TppAutoSearchField* GetFieldForIndex(int32_t aIndex) const;
    TppAutoSearchField* GetFieldForName(const QString& aFieldName) const;
    TppAutoSearchField* GetFieldForNameAndOperator(const QString& aFieldName,
                                                   TppSearchOperatorType aOperator) const;

private:
    QString FDescription;
    int32_t FTabOrder = 0;
};

// The criteria of a report grouped by data view, in the order first met.
class TppAutoSearchGroups : public TppRelative {
    VELMIRA_CLASS(TppAutoSearchGroups, TppRelative)

public:
    explicit TppAutoSearchGroups(TComponent* aOwner = nullptr);
    ~TppAutoSearchGroups() override;

    void Assign(TPersistent* aSource) override;
    virtual void AssignAutoSearchFields(const std::vector<TppAutoSearchField*>& aFields);
    void AddAutoSearchField(TppAutoSearchField* aField);
    TppAutoSearchField* AddAutoSearchField(const QString& aGroupDescription, const QString& aFieldName,
                                           const QString& aSearchExpression, bool aShowAllValues);
    TppAutoSearchGroup* AddGroup(const QString& aDescription);
    void Clear();
    void GetAllFields(std::vector<TppAutoSearchField*>& aFields) const;
    int32_t GetCount() const { return GetChildCount(); }
    TppAutoSearchGroup* GetGroupForIndex(int32_t aIndex) const;
    TppAutoSearchGroup* GetGroupForDescription(const QString& aDescription) const;
    TppAutoSearchGroup* GetGroupForField(const TppAutoSearchField* aField) const;
    int32_t IndexOfDescription(const QString& aDescription) const;
    bool HasMandatoryField() const;
    bool EqualTo(TppAutoSearchGroups* aSource) const;
    bool CompareStructure(TppAutoSearchGroups* aSource) const;
    bool AssignSearchValuesFromGroups(TppAutoSearchGroups* aSource);
};

// What a producer with search criteria offers: background printing reaches
// the criteria only through it.
class IppAutosearchFields {
public:
    virtual ~IppAutosearchFields() = default;
    virtual int32_t iAutoSearchFieldCount() = 0;
    virtual TppAutoSearchField* iAutosearchFieldForIndex(int32_t aIndex) = 0;
    virtual TppAutoSearchField* iCreateAutoSearchCriteria(const QString& aDataPipelineName,
                                                          const QString& aFieldName,
                                                          TppSearchOperatorType aOperator,
                                                          const QString& aExpression, bool aMandatory) = 0;
    virtual TppAutoSearchField* iCreateAutoSearchField(const QString& aTableName, const QString& aFieldName,
                                                       const QString& aFieldAlias, TppDataType aDataType,
                                                       TppSearchOperatorType aOperator,
                                                       const QString& aExpression, bool aMandatory) = 0;
};

// The criterion for scripts: DisableCriteria, the read-only DataView,
// DataPipelineName, Description, LookupList, LookupSettings, Value and
// ValueCount, and the indexed Values.
class TraTppAutoSearchFieldRTTI : public TraNamedRTTI<TraTppRelativeRTTI, TppAutoSearchField> {
    VELMIRA_CLASS(TraTppAutoSearchFieldRTTI, TraTppRelativeRTTI)

public:
    TraTppAutoSearchFieldRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                    TraParamList* aParams) const override;
};

// The indexed "Values" of an adapter: Index (integer) and Result (variant).
std::unique_ptr<TraParamList> ppIndexedValueParams();
// Answers "Values" through aValues; false for another name.
bool ppCallIndexedValues(const QString& aMethodName, TraParamList* aParams,
                         const std::function<Variant(int32_t)>& aValues);

// Registers the criterion, the groups and the lookup settings for streaming,
// the lookup enumerations and the criterion's adapter.
void RegisterAutoSearchClasses();
