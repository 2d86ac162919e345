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

#include "platform/rtl/StringList.h"
#include "platform/rtl/Variant.h"
#include "report/foundation/ppRelatv.h"
#include "report/foundation/ppTypes.h"

class TppAutoSearchField;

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

    TppAutoSearchField* FField;
};

// The choices for a value: plain values, or "name=value" pairs.
class TppLookupList : public TStringList {
public:
    QString GetNameField() const { return FNameField; }
    void SetNameField(const QString& aValue) { FNameField = aValue; }
    QString GetValueField() const { return FValueField; }
    void SetValueField(const QString& aValue) { FValueField = aValue; }
    TppLookupListDisplayType GetDisplayType() const { return FDisplayType; }
    void SetDisplayType(TppLookupListDisplayType aValue) { FDisplayType = aValue; }
    TppLookupListSortOrder GetSortOrder() const { return FSortOrder; }
    void SetSortOrder(TppLookupListSortOrder aValue) { FSortOrder = aValue; }

    // Copies the settings, then the entries.
    void Assign(const TppLookupList& aSource);
    bool HasNameValuePairs() const;
    // Orders the entries by name or value (ignoring case) and drops the ones
    // that compare equal to an earlier entry; nothing for soNone.
    void Sort();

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

    QString FNameField;
    QString FValueField;
    TppLookupListDisplayType FDisplayType = dtNameOnly;
    TppLookupListSortOrder FSortOrder = ppLookup::soName;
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
};

// Registers the criterion for streaming.
void RegisterAutoSearchClasses();
