/*
 * Keeps the answers to a report's search criteria and turns them into SQL conditions, filter
 * conditions and readable text. Text typed in the user's formats is parsed by data type into a
 * value list whose numbers and dates no longer depend on those formats; values, operands and
 * descriptions are read back from that list, and streams carry its entries as they are. Criteria
 * are collected in groups keyed by the description of their data view, and groups can be copied,
 * compared or handed each other's answers. The data type and operator steer the parsing, so they
 * have to be set before the expression.
 */
#include "report/engine/ppAutoSearchField.h"

#include "platform/core/Classes.h"
#include "platform/core/ComponentStream.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/StrUtils.h"
#include "report/engine/ppParameter.h"
#include "report/foundation/ppDisplayFormat.h"
#include "report/foundation/ppMulticast.h"
#include "report/model/daDataView.h"
#include "report/model/ppDB.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUtils.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsDateType(TppDataType aDataType)
{
    return aDataType == dtDate || aDataType == dtTime || aDataType == dtDateTime;
}

bool IsIntegerType(TppDataType aDataType)
{
    return aDataType == dtInteger || aDataType == dtLargeInt || aDataType == dtLongint;
}

bool IsFloatType(TppDataType aDataType)
{
    return aDataType == dtSingle || aDataType == dtDouble || aDataType == dtExtended || aDataType == dtCurrency;
}

bool IsNumericType(TppDataType aDataType)
{
    return IsIntegerType(aDataType) || IsFloatType(aDataType);
}

// GUIDs count as text here, so they are stored and shown unchanged, but
// TppAutoSearchField::GetValues gives them no wildcard.
bool IsTextType(TppDataType aDataType)
{
    return aDataType == dtChar || aDataType == dtString || aDataType == dtMemo || aDataType == dtGUID;
}

// Only the first character decides, in either case: "yes", "True" and "1" are true, while "0",
// "no" and an empty text are false.
bool StartsTrue(const QString& aText)
{
    return !aText.isEmpty() && QStringLiteral("1TY").contains(aText.at(0).toUpper());
}

// A stored number: "." as decimal point; 0 when the text is none.
double StoredNumber(const QString& aText)
{
    double value = 0;
    // The finite test keeps infinities and NaN out, which would otherwise spread into formats and
    // values computed from the entry.
    return TryStrToFloat(aText, value, TFormatSettings::Invariant()) && std::isfinite(value) ? value : 0;
}

// A stored date: a day number inside the calendar's range.
bool TryStoredDate(const QString& aText, TDateTime& aValue)
{
    return TryStrToFloat(aText, aValue, TFormatSettings::Invariant()) && aValue >= MinDateTime &&
           aValue <= MaxDateTime;
}

// Blanks without quotes mean the user typed "a, b": cut at the commas only.
bool SplitsAtCommas(const QString& aText)
{
    // With "New York, Oslo" this is true and gives two entries; comma text would also break at the
    // blank inside the first name. One quote anywhere turns it off, because the user is then
    // writing proper comma text.
    return aText.contains(u' ') && !aText.contains(u'"');
}

// One row of wording per operator: two resource string numbers, the first used for date types,
// then the operator as SQL and as a filter. An empty filter word marks the operators that
// MultiValueOperand has to spell out as separate comparisons.
struct TOperatorInfo {
    int32_t DateDescription;
    int32_t Description;
    const char* SQL;
    const char* Filter;
};

// Blank tests take no operand, so they carry their SQL words into filters too.
constexpr TOperatorInfo cOperators[] = {
    {92, 93, "=", "="},
    {94, 95, "<>", "<>"},
    {96, 97, "<", "<"},
    {98, 99, "<=", "<="},
    {100, 1000, ">", ">"},
    {1001, 1002, ">=", ">="},
    {1003, 1003, "LIKE", "="},
    {1004, 1004, "NOT LIKE", "<>"},
    {1005, 1005, "BETWEEN", ""},
    {1006, 1006, "NOT BETWEEN", ""},
    {1007, 1007, "IN", ""},
    {1027, 1027, "NOT IN", ""},
    {1008, 1008, "IS NULL", "IS NULL"},
    {1009, 1009, "IS NOT NULL", "IS NOT NULL"},
};

const TOperatorInfo& OperatorInfo(TppSearchOperatorType aOperator)
{
    // The operator itself is the row number, so the rows of the table must stand in the order of
    // the enum. A number past the end gets the last row, which keeps the lookup inside the array.
    return cOperators[std::min<size_t>(aOperator, std::size(cOperators) - 1)];
}

bool IsBlankTest(TppSearchOperatorType aOperator)
{
    return aOperator == soBlank || aOperator == soNotBlank;
}

} // namespace

// ---------------------------------------------------------------------------
// TppSearchValueList

TppDataType TppSearchValueList::GetDataType() const
{
    // The criterion that holds the list decides first, then the parameter. A list with neither
    // treats its entries as strings.
    if (FField)
        return FField->GetDataType();
    return FParameter ? FParameter->GetDataType() : dtString;
}

bool TppSearchValueList::IsMultiValue() const
{
    // Whether the typed text is cut into several entries depends on this, so a changed operator
    // affects later parsing but not the entries already stored.
    if (FField)
        return FField->IsMultiValue();
    return FParameter && FParameter->GetAutoSearchSettings()->IsMultiValue();
}

QString TppSearchValueList::GetDateTimeFormat() const
{
    return FField ? FField->GetDateTimeFormat() : QString();
}

// Replaces the entries by parsing the text for the current data type; an empty text leaves the
// list empty. GetSearchExpression is the way back, and its output is meant to be readable by the
// parsers used here.
void TppSearchValueList::SetSearchExpression(const QString& aText)
{
    BeginUpdate();
    Clear();
    if (!aText.isEmpty()) {
        const TppDataType dataType = GetDataType();
        if (IsDateType(dataType))
            ParseDates(aText);
        else if (IsNumericType(dataType))
            ParseNumbers(aText);
        else
            ParseOthers(aText);
    }
    EndUpdate();
}

// Stores each readable date as a day number with "." as decimal point: noon on 1 January 2024
// becomes "45292.5". The entry then no longer depends on the user's date format. The cut at commas
// happens even when the operator takes a single value.
void TppSearchValueList::ParseDates(const QString& aText)
{
    TStringList pieces;
    ppCommaTextToList(aText, pieces);
    for (int i = 0; i < pieces.GetCount(); ++i) {
        QString piece = pieces[i];
        // A quoted piece would not read as a date, and the quotes are no part of the value.
        piece.remove(u'"');
        TDateTime value = 0;
        if (ppTryStrToDateTime(piece, value))
            Add(FloatToStr(value, TFormatSettings::Invariant()));
        else
            Add(piece);
    }
}

// Cuts the text into entries, then rewrites each one with "." as decimal point and no thousands
// marks. The difficulty is a locale whose decimal separator is the comma, since the same sign may
// then also part two values.
void TppSearchValueList::ParseNumbers(const QString& aText)
{
    const TFormatSettings& settings = FormatSettings();
    const bool quoted = aText.contains(u'"');
    // The branches go from clear to doubtful. With a decimal comma and a single value, "3,14"
    // stays one entry. With several values, quotes protect the decimals, so "1,5","2,5" gives two
    // entries, while an unquoted "1,2" is taken as the two values 1 and 2.
    if (SplitsAtCommas(aText))
        ppCommaTextToList(aText, *this);
    else if (IsIntegerType(GetDataType()) || settings.DecimalSeparator != u',')
        SetCommaText(aText);
    else if (!IsMultiValue())
        Add(aText);
    else if (quoted)
        SetCommaText(aText);
    else
        ppCommaTextToList(aText, *this);

    for (int i = 0; i < GetCount(); ++i) {
        QString entry = GetStrings(i);
        entry.remove(u'"');
        // Thousands marks must go before the decimal sign is changed. Where "." groups thousands,
        // "1.234,5" becomes "1234,5" and then "1234.5"; in the other order the new decimal point
        // would be removed as well.
        if (!settings.ThousandSeparator.isNull())
            entry.remove(settings.ThousandSeparator);
        const auto decimal = entry.indexOf(settings.DecimalSeparator);
        if (decimal >= 0)
            entry[decimal] = u'.';
        SetStrings(i, entry);
    }
}

// With a single-value operator the whole text is taken as it stands, so commas and blanks remain
// part of the value. Only the operators with several values cut it.
void TppSearchValueList::ParseOthers(const QString& aText)
{
    if (!IsMultiValue())
        SetText(aText);
    else if (SplitsAtCommas(aText))
        ppCommaTextToList(aText, *this);
    else
        SetCommaText(aText);
}

// Builds the text the user sees, in a form that SetSearchExpression can parse again. Dates are
// joined with ", " because ParseDates cuts at commas.
QString TppSearchValueList::GetSearchExpression() const
{
    if (GetCount() == 0)
        return QString();
    const TppDataType dataType = GetDataType();
    if (IsDateType(dataType)) {
        QStringList texts;
        for (int i = 0; i < GetCount(); ++i)
            texts << GetSubExpressions(i);
        return texts.join(QStringLiteral(", "));
    }
    // A lone text entry is shown bare, so "New York" gets no quotes although comma text would add
    // them. Parsed again, its blank without quotes keeps it whole.
    if (!IsMultiValue() || (!IsNumericType(dataType) && GetCount() == 1))
        return GetSubExpressions(0);
    if (!IsNumericType(dataType))
        return GetCommaText();
    // Numbers are first put into the user's format and only then made comma text. With a decimal
    // comma, 1.5 and 2.5 become "1,5" and "2,5", each in quotes, which ParseNumbers can tell apart
    // again.
    TStringList texts;
    for (int i = 0; i < GetCount(); ++i)
        texts.Add(GetSubExpressions(i));
    return texts.GetCommaText();
}

// Turns a stored entry into a Variant of the list's data type. An empty entry gives an empty
// string whatever the type, and a number or date that cannot be read gives zero of its type, so
// callers get no exception for bad text.
Variant TppSearchValueList::GetValues(int aIndex) const
{
    QString entry = GetStrings(aIndex);
    const TppDataType dataType = GetDataType();
    if (entry.isEmpty() || IsTextType(dataType))
        return Variant(entry);
    // The decimal point of a stored entry is ".", so a comma can be dropped as a thousands mark:
    // "12,345" reads as 12345. Text types have already returned, so their commas survive.
    entry.remove(u',');
    if (dataType == dtBoolean)
        return Variant(StartsTrue(entry));
    if (IsDateType(dataType)) {
        TDateTime value = 0;
        return VarFromDateTime(TryStoredDate(entry, value) ? value : 0);
    }
    if (dataType == dtInteger || dataType == dtLongint) {
        int32_t value = 0;
        return Variant(TryStrToInt(entry, value) ? value : 0);
    }
    if (dataType == dtLargeInt) {
        int64_t value = 0;
        return Variant(TryStrToInt64(entry, value) ? value : int64_t(0));
    }
    // Currency is read by its own routine instead of StoredNumber, so the amount does not pass
    // through a binary floating point value. This test must come before IsFloatType, which also
    // covers dtCurrency.
    if (dataType == dtCurrency) {
        Currency value;
        return Variant(TryStrToCurr(entry, value, TFormatSettings::Invariant()) ? value : Currency());
    }
    if (IsFloatType(dataType))
        return Variant(StoredNumber(entry));
    return Variant(QString());
}

// Gives one entry as display text by way of its typed value. For numbers this means that an
// unreadable entry shows as 0.
QString TppSearchValueList::GetSubExpressions(int aIndex) const
{
    const TppDataType dataType = GetDataType();
    // A date nobody could read is kept as the user typed it.
    if (IsDateType(dataType)) {
        const QString entry = GetStrings(aIndex);
        TDateTime value = 0;
        // Without this test an unreadable date would pass through GetValues as day 0 and be shown
        // as a value the user never entered.
        if (!TryStoredDate(entry, value))
            return entry;
    }
    return DisplayText(GetValues(aIndex));
}

QString TppSearchValueList::DisplayText(const Variant& aValue) const
{
    const TppDataType dataType = GetDataType();
    if (dataType == dtBoolean)
        return StartsTrue(aValue.AsString()) ? QStringLiteral("True") : QStringLiteral("False");
    if (IsTextType(dataType))
        return aValue.AsString();
    // Text types have returned above, so a string at this point is what GetValues hands out for an
    // empty entry. It has to be caught before the conversions to date and number below.
    if (aValue.Type() == varString)
        return QString(); // an empty entry
    if (IsDateType(dataType)) {
        const TDateTime value = aValue.AsDateTime();
        // A criterion picks the format by the value itself, so two entries of one list may differ:
        // one shown as a date, the other as a date with a time.
        const QString format = FField ? FField->GetDateTimeFormat(value) : GetDateTimeFormat();
        return FormatDateTime(format, value);
    }
    if (IsIntegerType(dataType))
        return QString::number(aValue.AsInt64());
    if (dataType == dtCurrency)
        return CurrToStr(aValue.AsCurrency());
    if (IsFloatType(dataType))
        return FloatToStr(aValue.AsExtended());
    return QString();
}

// ---------------------------------------------------------------------------
// TppPipelineReference

VELMIRA_CLASS_INFO(TppPipelineReference, table)
{
    // Set finds the handler by this name at run time, so the two strings must stay the same.
    table.Method("PipelineFreeNotify", &TppPipelineReference::PipelineFreeNotify);
}

TppPipelineReference::~TppPipelineReference()
{
    // Takes the handler off the pipeline, which would otherwise call into a freed object when it
    // is freed itself later.
    Set(nullptr);
}

// Keeps the pointer and the free notification in step: the old pipeline loses the handler before
// the new one gets it. Returns false when nothing changed, in which case the handler is not added
// a second time.
bool TppPipelineReference::Set(TppDataPipeline* aValue)
{
    if (FDataPipeline == aValue)
        return false;
    const TMethod handler{this, MethodAddress(QStringLiteral("PipelineFreeNotify"))};
    if (FDataPipeline)
        FDataPipeline->GetmcFreeNotify()->RemoveNotify(handler);
    FDataPipeline = aValue;
    if (FDataPipeline)
        FDataPipeline->GetmcFreeNotify()->AddNotify(handler);
    return true;
}

// Drops the pointer when the pipeline goes away. No RemoveNotify is needed as the pipeline and its
// list of handlers are ending; the sender is compared so that only the current pipeline can clear
// the reference.
void TppPipelineReference::PipelineFreeNotify(TObject* Sender, TObject*)
{
    if (Sender == FDataPipeline)
        FDataPipeline = nullptr;
}

// Streams the reference as a component name, since the pipeline may not exist yet while reading.
// Reading only notes the name; Find turns it into a pipeline later. The name is written only when
// the pipeline differs from the ancestor's, or from none when there is no ancestor.
void TppPipelineReference::DefineProperty(TFiler* aFiler, const TppPipelineReference* aAncestor)
{
    aFiler->DefineProperty(
        QStringLiteral("DataPipelineName"), [this](TReader* r) { FDataPipelineName = r->ReadString(); },
        [this](TWriter* w) { w->WriteString(FDataPipeline ? FDataPipeline->GetName() : QString()); },
        FDataPipeline != (aAncestor ? aAncestor->FDataPipeline : nullptr));
}

// Returns a pipeline only while the reference is still open: one that is already set is left
// alone, so a name read earlier cannot replace a pipeline assigned since then.
TppDataPipeline* TppPipelineReference::Find(TppDataPipelineList* aPipelineList) const
{
    if (FDataPipeline || FDataPipelineName.isEmpty() || !aPipelineList)
        return nullptr;
    return aPipelineList->GetPipelineForComponentName(FDataPipelineName);
}

// ---------------------------------------------------------------------------
// TppLookupSettings

VELMIRA_CLASS_INFO(TppLookupSettings, table)
{
    using S = TppLookupSettings;
    // Streamed as the pipeline's name (DataPipelineName), resolved once the
    // report's pipelines are there.
    table.Property("DataPipeline", &S::GetDataPipeline, &S::SetDataPipeline).Stored(false);
    table.Property("NameField", &S::GetNameField, &S::SetNameField);
    table.Property("DisplayType", &S::GetDisplayType, &S::SetDisplayType);
    table.Property("SortOrder", &S::GetSortOrder, &S::SetSortOrder);
    table.Property("ValueField", &S::GetValueField, &S::SetValueField);
}

void TppLookupSettings::Assign(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppLookupSettings*>(aSource);
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    // The setter is used here because the pipeline reference must subscribe to the new pipeline's
    // free notification; the plain values below need nothing of the kind.
    SetDataPipeline(source->GetDataPipeline());
    FNameField = source->FNameField;
    FDisplayType = source->FDisplayType;
    FSortOrder = source->FSortOrder;
    FValueField = source->FValueField;
}

void TppLookupSettings::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    auto* ancestor = dynamic_cast<TppLookupSettings*>(aFiler->GetAncestor());
    FDataPipeline.DefineProperty(aFiler, ancestor ? &ancestor->FDataPipeline : nullptr);
}

// Call this once the report's pipelines exist. A name that is not found leaves the reference as it
// is, and a later call can try again.
void TppLookupSettings::ResolvePipelineReferences(TppDataPipelineList* aPipelineList)
{
    if (TppDataPipeline* pipeline = FDataPipeline.Find(aPipelineList))
        SetDataPipeline(pipeline);
}

// ---------------------------------------------------------------------------
// TppLookupList

VELMIRA_CLASS_INFO(TppLookupList, table) {}

TppLookupList::TppLookupList() : FLookupSettings(std::make_unique<TppLookupSettings>()) {}

void TppLookupList::Assign(TPersistent* aSource)
{
    if (auto* source = dynamic_cast<TppLookupList*>(aSource))
        Assign(*source);
    else
        inherited::Assign(aSource);
}

void TppLookupList::Assign(const TppLookupList& aSource)
{
    // Assigning a list to itself would otherwise clear the entries it is about to copy.
    if (&aSource == this)
        return;
    // Each list owns its settings object, so the contents are copied and not the pointer.
    FLookupSettings->Assign(aSource.FLookupSettings.get());
    TStrings::Assign(static_cast<const TStringList&>(aSource));
}

// Tells "name=value" entries from plain ones. With both fields named the answer is yes even for an
// empty list; otherwise the first entry speaks for the whole list, so a list filled by hand must
// not mix the two kinds.
bool TppLookupList::HasNameValuePairs() const
{
    if (!GetNameField().isEmpty() && !GetValueField().isEmpty())
        return true;
    return GetCount() > 0 && GetStrings(0).contains(u'=');
}

// Refills the list from the pipeline, one entry per row: name "Oslo" and value "12" give
// "Oslo=12", and without a name field just "12". Without a pipeline the entries filled in by hand
// stay. The pipeline is left open and at its end, so a caller that needs its position has to keep
// it.
void TppLookupList::BuildList()
{
    TppDataPipeline* pipeline = FLookupSettings->GetDataPipeline();
    if (!pipeline)
        return;
    const QString nameField = GetNameField();
    const QString valueField = GetValueField();
    BeginUpdate();
    try {
        Clear();
        // The data view is activated before the pipeline is opened, since the pipeline takes its
        // rows from it.
        if (auto* view = dynamic_cast<TdaDataView*>(pipeline->GetDataView()); view && !view->GetActive())
            view->SetActive(true);
        if (!pipeline->GetActive())
            pipeline->Open();
        pipeline->First();
        while (!pipeline->GetEOF()) {
            const QString value = valueField.isEmpty() ? QString() : pipeline->GetFieldAsString(valueField);
            // Without a value field no branch applies and the list ends up empty.
            if (!nameField.isEmpty() && !valueField.isEmpty())
                Add(pipeline->GetFieldAsString(nameField) + u'=' + value);
            else if (!valueField.isEmpty())
                Add(value);
            pipeline->Next();
        }
    } catch (...) {
        // The update must be closed on failure too, or the list would stay in its updating state
        // after a database error.
        EndUpdate();
        throw;
    }
    EndUpdate();
    if (FSorted)
        Sort();
}

void TppLookupList::Initialize()
{
    // Has to be set before BuildList, which reads it at the end to decide whether to sort.
    FSorted = GetSortOrder() != ppLookup::soNone;
    BuildList();
}

// Orders pairs by their name or their value part, as the sort order asks, and plain entries by the
// whole text. The cut is at the first "=", so "a=b=c" has the name "a" and the value "b=c"; an
// entry without "=" counts as a name with an empty value.
int TppLookupList::CompareEntries(const QString& a, const QString& b) const
{
    if (!HasNameValuePairs())
        return AnsiCompareText(a, b);
    const bool byValue = GetSortOrder() == ppLookup::soValue;
    const auto part = [byValue](const QString& aEntry) {
        const auto equals = aEntry.indexOf(u'=');
        if (equals < 0)
            return byValue ? QString() : aEntry;
        return byValue ? aEntry.mid(equals + 1) : aEntry.left(equals);
    };
    return AnsiCompareText(part(a), part(b));
}

// Sorts the entries and drops those that compare equal. Only the compared part counts: sorted by
// name, "Oslo=1" and "Oslo=2" leave one entry, and the stable sort makes it the one that came
// first in the list.
void TppLookupList::Sort()
{
    if (GetSortOrder() == ppLookup::soNone)
        return;
    // A copy is sorted because CompareEntries may look at the list's own first entry to tell pairs
    // from plain texts, so the list must stay filled until the sort is done.
    QStringList entries;
    for (int i = 0; i < GetCount(); ++i)
        entries << GetStrings(i);
    std::stable_sort(entries.begin(), entries.end(),
                     [this](const QString& a, const QString& b) { return CompareEntries(a, b) < 0; });
    BeginUpdate();
    Clear();
    // After sorting, equal entries are neighbours, so comparing with the last one added is enough.
    // The count is tested first as there is no last entry at the start.
    for (const QString& entry : entries)
        if (GetCount() == 0 || CompareEntries(GetStrings(GetCount() - 1), entry) != 0)
            Add(entry);
    EndUpdate();
}

// Composes the text shown for an entry: "Oslo=12" gives "12 - Oslo", "Oslo - 12" or "Oslo" by
// display type. The index is not checked here, so it must be inside the list.
QString TppLookupList::GetDisplayNameForIndex(int aIndex) const
{
    if (!HasNameValuePairs())
        return GetStrings(aIndex);
    const QString name = GetNames(aIndex);
    const QString value = GetValueFromIndex(aIndex);
    switch (GetDisplayType()) {
    case dtValueAndName:
        return value + QStringLiteral(" - ") + name;
    case dtNameAndValue:
        return name + QStringLiteral(" - ") + value;
    default:
        return name;
    }
}

QString TppLookupList::GetDisplayNameForValue(const QString& aValue) const
{
    const int index = IndexOfValue(aValue);
    return index < 0 ? QString() : GetDisplayNameForIndex(index);
}

// An index outside the list gives an empty text. GetValueForDisplayName relies on this when its
// search returns -1.
QString TppLookupList::GetValueForIndex(int aIndex) const
{
    if (aIndex < 0 || aIndex >= GetCount())
        return QString();
    return HasNameValuePairs() ? GetValueFromIndex(aIndex) : GetStrings(aIndex);
}

// In a plain list the name is its own value and comes back without being looked up, so a text the
// user typed freely passes through. With pairs, an unknown name gives an empty text.
QString TppLookupList::GetValueForDisplayName(const QString& aName) const
{
    if (GetCount() == 0)
        return QString();
    return HasNameValuePairs() ? GetValueForIndex(IndexOfDisplayName(aName)) : aName;
}

// The first match wins and -1 means none. Going through GetValueForIndex makes the search work for
// pairs and plain entries alike.
int TppLookupList::IndexOfValue(const QString& aValue) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (ppSameText(GetValueForIndex(i), aValue))
            return i;
    return -1;
}

// Compares with the composed text, so the name must be given as the current display type shows it:
// with dtNameAndValue, "Oslo - 12" is found and "Oslo" alone is not.
int TppLookupList::IndexOfDisplayName(const QString& aName) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (ppSameText(GetDisplayNameForIndex(i), aName))
            return i;
    return -1;
}

void TppLookupList::GetDisplayNames(TStringList& aNameList) const
{
    aNameList.Clear();
    for (int i = 0; i < GetCount(); ++i)
        aNameList.Add(GetDisplayNameForIndex(i));
}

// Entry i here belongs to entry i of GetDisplayNames, so a control can show the one list and take
// its answer from the other. That holds as long as the list is not changed between the two calls.
void TppLookupList::GetValues(TStringList& aValueList) const
{
    aValueList.Clear();
    for (int i = 0; i < GetCount(); ++i)
        aValueList.Add(GetValueForIndex(i));
}

// ---------------------------------------------------------------------------
// TppAutoSearchField

VELMIRA_CLASS_INFO(TppAutoSearchField, table)
{
    using F = TppAutoSearchField;
    // Properties bound straight to a member change silently, while those bound to a setter may
    // call OnChange or adjust other properties. A value equal to its Default is left out of the
    // stream, so the defaults must match the values a new object starts with.
    table.Property("Alignment", &F::FAlignment, &F::FAlignment).Default(taLeftJustify);
    table.Property("FieldAlias", &F::GetFieldAlias, &F::SetFieldAlias);
    table.Property("FieldName", &F::GetFieldName, &F::SetFieldName);
    table.Property("FieldLength", &F::FFieldLength, &F::FFieldLength).Default(10);
    table.Property("IsDetail", &F::FIsDetail, &F::FIsDetail).Default(false);
    table.Property("Linkable", &F::FLinkable, &F::FLinkable).Default(true);
    table.Property("GroupOrder", &F::FGroupOrder, &F::FGroupOrder).Default(-1);
    table.Property("DataType", &F::GetDataType, &F::SetDataType).Default(dtString);
    table.Property("DisplayFormat", &F::GetDisplayFormat, &F::SetDisplayFormat);
    table.Property("DisplayWidth", &F::FDisplayWidth, &F::FDisplayWidth).Default(10);
    table.Property("Mandatory", &F::GetMandatory, &F::SetMandatory).Default(false);
    table.Property("Position", &F::GetPositionProp, &F::SetPosition).Default(-1);
    table.Property("Selectable", &F::FSelectable, &F::FSelectable).Default(true);
    table.Property("SelectOrder", &F::FSelectOrder, &F::FSelectOrder).Default(-1);
    table.Property("Searchable", &F::FSearchable, &F::FSearchable).Default(true);
    table.Property("Search", &F::FSearch, &F::FSearch).Default(false);
    // While streaming, the setter takes this as plain comma text, so it does not matter that
    // SearchOperator stands further down in the table.
    table.Property("SearchExpression", &F::GetSearchExpression, &F::SetSearchExpression);
    table.Property("SearchOrder", &F::FSearchOrder, &F::FSearchOrder).Default(-1);
    table.Property("ShowAllValues", &F::GetShowAllValues, &F::SetShowAllValues).Default(false);
    table.Property("Sortable", &F::FSortable, &F::FSortable).Default(true);
    table.Property("Sort", &F::FSort, &F::FSort).Default(false);
    table.Property("SortOrder", &F::FSortOrder, &F::FSortOrder).Default(-1);
    table.Property("SortType", &F::FSortType, &F::FSortType).Default(soAscending);
    table.Property("SortExpression", &F::FSortExpression, &F::FSortExpression);
    table.Property("TableAlias", &F::FTableAlias, &F::FTableAlias);
    table.Property("TableName", &F::GetTableName, &F::SetTableName);
    table.Property("Delimiter", &F::GetDelimiter, &F::SetDelimiter);
    table.Property("LogicalPrefix", &F::GetLogicalPrefix, &F::SetLogicalPrefix);
    table.Property("LookupList", &F::GetLookupListObject, &F::SetLookupListObject);
    table.Property("LookupSettings", &F::GetLookupSettings, &F::SetLookupSettings);
    table.Property("SearchOperator", &F::GetSearchOperator, &F::SetSearchOperator).Default(soEqual);
    table.Property("WildCard", &F::GetWildCard, &F::SetWildCard);
}

TppAutoSearchField::TppAutoSearchField(TComponent* aOwner) : TppRelative(aOwner) {}

// Copies the criterion with its answers and lookup list. Most members are written directly and not
// through their setters, which would call OnChange again and again and let Mandatory and
// ShowAllValues switch each other off.
void TppAutoSearchField::Assign(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppAutoSearchField*>(aSource);
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    Carried() = source->Carried();
    SetPosition(source->GetPosition());
    FFieldAlias = source->FFieldAlias;
    FFieldName = source->FFieldName;
    FDataType = source->FDataType;
    FDisplayFormat = source->FDisplayFormat;
    FLogicalPrefix = source->FLogicalPrefix;
    FMandatory = source->FMandatory;
    // The stored entries are copied one by one instead of going through the expression, so nothing
    // is formatted and parsed again and no precision is lost on the way.
    FValueList.BeginUpdate();
    FValueList.Clear();
    for (int i = 0; i < source->FValueList.GetCount(); ++i)
        FValueList.Add(source->FValueList[i]);
    FValueList.EndUpdate();
    FShowAllValues = source->FShowAllValues;
    FTableName = source->FTableName;
    FDelimiter = source->FDelimiter;
    FSearchOperator = source->FSearchOperator;
    FWildCard = source->FWildCard;
    FLookupList.Assign(source->FLookupList);
}

// Compares the answers by their displayed expression and leaves the lookup list out, although
// Assign copies it. A member added to Assign usually has to be added here too. No source counts as
// different.
bool TppAutoSearchField::EqualTo(const TppAutoSearchField* aSource) const
{
    return aSource && Carried() == aSource->Carried() && GetPosition() == aSource->GetPosition() &&
           FFieldAlias == aSource->FFieldAlias && FFieldName == aSource->FFieldName &&
           FDataType == aSource->FDataType && FDisplayFormat == aSource->FDisplayFormat &&
           FLogicalPrefix == aSource->FLogicalPrefix && FMandatory == aSource->FMandatory &&
           GetSearchExpression() == aSource->GetSearchExpression() &&
           FShowAllValues == aSource->FShowAllValues && FTableName == aSource->FTableName &&
           FDelimiter == aSource->FDelimiter && FSearchOperator == aSource->FSearchOperator &&
           FWildCard == aSource->FWildCard;
}

// Takes over just the answer, not the operator or any other setting, and tells whether something
// changed. The source must not be null.
bool TppAutoSearchField::AssignSearchValuesFromField(TppAutoSearchField* aField)
{
    if (GetSearchExpression() == aField->GetSearchExpression() && FShowAllValues == aField->FShowAllValues)
        return false;
    // The displayed text is handed over, so it is parsed anew for this criterion's own data type
    // and operator.
    SetSearchExpression(aField->GetSearchExpression());
    SetShowAllValues(aField->FShowAllValues);
    return true;
}

bool TppAutoSearchField::IsStreaming() const
{
    const auto state = GetComponentState();
    return state.Contains(csReading) || state.Contains(csWriting);
}

// Stays silent while the component is being loaded or read, when the criterion is only half filled
// and the change does not come from a user.
void TppAutoSearchField::DoOnChange()
{
    const auto state = GetComponentState();
    if (OnChange && !state.Contains(csLoading) && !state.Contains(csReading))
        OnChange(this);
}

void TppAutoSearchField::SetFieldName(const QString& aValue)
{
    // The alias follows the name until it gets a text of its own: with both "City", renaming to
    // "Town" changes both, while an alias "Home town" is kept. The comparison must happen before
    // the new name is stored.
    if (FFieldName == FFieldAlias)
        FFieldAlias = aValue;
    FFieldName = aValue;
    PropertyChange();
    DoOnChange();
}

void TppAutoSearchField::SetMandatory(bool aValue)
{
    if (FMandatory == aValue)
        return;
    FMandatory = aValue;
    // A criterion that needs an answer cannot also accept all values. The other flag is written
    // directly because its setter would call OnChange a second time; SetShowAllValues does the
    // same the other way round.
    if (aValue)
        FShowAllValues = false;
    DoOnChange();
}

void TppAutoSearchField::SetShowAllValues(bool aValue)
{
    if (FShowAllValues == aValue)
        return;
    FShowAllValues = aValue;
    if (aValue)
        FMandatory = false;
    DoOnChange();
}

// The entries already stored are not parsed again. The text "a,b" set under soEqual is one entry
// and stays one after a change to soInList, so set the operator first and the expression after it.
void TppAutoSearchField::SetSearchOperator(TppSearchOperatorType aValue)
{
    FSearchOperator = aValue;
    DoOnChange();
}

void TppAutoSearchField::DisableCriteria()
{
    FEnabled = false;
    DoOnChange();
}

void TppAutoSearchField::SetDataPipelineName(const QString& aValue)
{
    FDataPipelineName = aValue;
    DoOnChange();
}

void TppAutoSearchField::SetDataView(TppCommunicator* aValue)
{
    // The old view must stop notifying this object before the pointer is replaced; afterwards
    // there would be no way left to reach it. SetCriteria follows the same order.
    if (FDataView)
        FDataView->RemoveNotify(this);
    FDataView = aValue;
    if (FDataView)
        FDataView->AddNotify(this);
}

void TppAutoSearchField::SetCriteria(TppCommunicator* aValue)
{
    if (FCriteria)
        FCriteria->RemoveNotify(this);
    FCriteria = aValue;
    if (FCriteria)
        FCriteria->AddNotify(this);
}

void TppAutoSearchField::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    if (aOperation != ppopRemove)
        return;
    // Both pointers are tested on their own because one communicator may serve as data view and as
    // criteria. Left standing, either would point to a freed object.
    if (aCommunicator == FDataView)
        FDataView = nullptr;
    if (aCommunicator == FCriteria)
        FCriteria = nullptr;
}

// This text is the key by which TppAutoSearchGroups files the criterion. Without a TdaDataView it
// is empty, so all such criteria share one group.
QString TppAutoSearchField::GetGroupDescription() const
{
    auto* view = dynamic_cast<TdaDataView*>(FDataView);
    return view ? view->GetDescription() : QString();
}

// Writing to a stream takes the stored entries, which read the same under other regional settings;
// at other times the text is in the user's formats.
QString TppAutoSearchField::GetSearchExpression() const
{
    return GetComponentState().Contains(csWriting) ? FValueList.GetCommaText() : FValueList.GetSearchExpression();
}

void TppAutoSearchField::SetSearchExpression(const QString& aValue)
{
    // A stream holds the entries in their stored form, so parsing them as user input would garble
    // them: "1.5" would lose its point where "." groups thousands. No change is reported either.
    if (IsStreaming()) {
        FValueList.SetCommaText(aValue);
        return;
    }
    if (aValue == FValueList.GetSearchExpression())
        return;
    FValueList.SetSearchExpression(aValue);
    PropertyChange();
    DoOnChange();
}

bool TppAutoSearchField::IsMultiValue() const
{
    return FSearchOperator == soBetween || FSearchOperator == soNotBetween || FSearchOperator == soInList ||
           FSearchOperator == soNotInList;
}

bool TppAutoSearchField::Valid() const
{
    return !FShowAllValues && !GetSearchExpression().isEmpty();
}

// Gives the typed value, or an empty string for an index outside the list. For text types the
// wildcard is appended when the value does not hold it yet: with "%" the entry "Sm" becomes "Sm%"
// and "S%h" stays.
Variant TppAutoSearchField::GetValues(int aIndex) const
{
    if (aIndex < 0 || aIndex >= FValueList.GetCount())
        return Variant(QString());
    Variant value = FValueList.GetValues(aIndex);
    const bool wildText = FDataType == dtChar || FDataType == dtString || FDataType == dtMemo;
    if (wildText && !FWildCard.isEmpty() && !value.AsString().contains(FWildCard))
        value = Variant(value.AsString() + FWildCard);
    return value;
}

QString TppAutoSearchField::GetDateTimeFormat() const
{
    // The first entry sets the format for the whole criterion. Only when there is none does the
    // data type choose, with the time format for dtTime and the short date otherwise.
    if (FValueList.GetCount() > 0)
        return GetDateTimeFormat(StoredNumber(FValueList[0]));
    const TFormatSettings& settings = FormatSettings();
    return FDataType == dtTime ? settings.LongTimeFormat : settings.ShortDateFormat;
}

// Splits the day number into whole days and the rest of the day: 45292.5 needs date and time,
// 45292 the date alone and 0.5 the time alone. Midnight of a day is therefore shown as just the
// date.
QString TppAutoSearchField::GetDateTimeFormat(TDateTime aValue) const
{
    const TFormatSettings& settings = FormatSettings();
    const double days = std::trunc(aValue);
    if (days > 0 && aValue - days > 0)
        return settings.ShortDateFormat + u' ' + settings.LongTimeFormat;
    return days > 0 ? settings.ShortDateFormat : settings.LongTimeFormat;
}

// Writes one value as a condition needs it, by data type, and then puts it between delimiters if
// there are any. Dates without a display format and text are passed on unchanged.
QString TppAutoSearchField::FormatValue(const QString& aValue) const
{
    QString result = aValue;
    if ((FDataType == dtDate || FDataType == dtDateTime) && !FDisplayFormat.isEmpty())
        result = FormatDateTime(FDisplayFormat, ppStrToDateTime(aValue));
    else if (FDataType == dtBoolean) {
        // "Yes" and "true" become TRUE, while "1" and "0" stay digits for databases that store
        // them so. Everything else, an empty text included, becomes FALSE.
        const QChar first = aValue.isEmpty() ? QChar() : aValue.at(0).toUpper();
        if (first == u'T' || first == u'Y')
            result = QStringLiteral("TRUE");
        else if (first == u'1' || first == u'0')
            result = first;
        else
            result = QStringLiteral("FALSE");
    } else if (IsNumericType(FDataType))
        result = ppFormatFloatStr(aValue, FDisplayFormat);
    if (FDelimiter.isEmpty())
        return result;
    // A delimiter inside the value is doubled so that it does not end the literal early: with a
    // single quote as delimiter, O'Brien becomes 'O''Brien'.
    return FDelimiter + result.replace(FDelimiter, FDelimiter + FDelimiter) + FDelimiter;
}

// Gives the part of a condition that follows the operator. The operators with several values have
// their own builder, and blank tests have no operand at all.
QString TppAutoSearchField::Operand(bool aAsFilter) const
{
    if (IsMultiValue())
        return MultiValueOperand(aAsFilter);
    if (IsBlankTest(FSearchOperator))
        return QString();
    QString expression = GetSearchExpression();
    const bool like = FSearchOperator == soLike || FSearchOperator == soNotLike;
    // Only LIKE and NOT LIKE get the wildcard, and only if the user typed none. It is added before
    // FormatValue so that it lands inside the delimiters, as in 'Sm%'.
    if (like && !FWildCard.isEmpty() && !expression.contains(FWildCard))
        expression += FWildCard;
    return FormatValue(expression);
}

// For SQL this gives just the operand, such as 1 AND 5 or (1,5). For a filter the whole test is
// spelled out as comparisons that name the field themselves, because the table has no filter word
// for these operators.
QString TppAutoSearchField::MultiValueOperand(bool aAsFilter) const
{
    QStringList values;
    for (int i = 0; i < FValueList.GetCount(); ++i)
        values << FormatValue(GetSubExpressions(i));
    const auto condition = [this](const char* aOperator, const QString& aValue) {
        return QStringLiteral("(") + FFieldName + QLatin1String(aOperator) + aValue + u')';
    };
    switch (FSearchOperator) {
    case soBetween:
    case soNotBetween: {
        // A range needs both ends; with fewer or more values the operand is empty.
        if (values.size() != 2)
            return QString();
        if (!aAsFilter)
            return values[0] + QStringLiteral(" AND ") + values[1];
        // For the values 1 and 5 of a field F this gives (F >= 1) AND (F <= 5). The negated form
        // below is (F < 1) OR (F > 5), so both ends belong to the range in either case.
        if (FSearchOperator == soBetween)
            return condition(" >= ", values[0]) + QStringLiteral(" AND ") + condition(" <= ", values[1]);
        return condition(" < ", values[0]) + QStringLiteral(" OR ") + condition(" > ", values[1]);
    }
    default:
        if (!aAsFilter)
            return u'(' + values.join(u',') + u')';
        const bool in = FSearchOperator == soInList;
        QStringList conditions;
        for (const QString& value : values)
            conditions << condition(in ? "=" : "<>", value);
        // A value is in the list if one comparison holds, and outside it only if all the unequal
        // tests hold, hence OR for the one and AND for the other: (F<>1) AND (F<>5).
        return conditions.join(in ? QStringLiteral(" OR ") : QStringLiteral(" AND "));
    }
}

QString TppAutoSearchField::OperatorText(bool aAsFilter) const
{
    const TOperatorInfo& info = OperatorInfo(FSearchOperator);
    return QString::fromUtf8(aAsFilter ? info.Filter : info.SQL);
}

QString TppAutoSearchField::OperatorDesc() const
{
    const TOperatorInfo& info = OperatorInfo(FSearchOperator);
    return ppLoadStr(IsDateType(FDataType) ? info.DateDescription : info.Description);
}

// The mark of the first criterion goes before its prefix, since there is nothing ahead of it to be
// linked to. For the others, anything but loOr reads as the default link.
QString TppAutoSearchField::LogicalPrefixDescr() const
{
    if (FFirstField)
        return ppLoadStr(54);
    return ppLoadStr(FLogicalPrefix.Contains(loOr) ? 1094 : 55);
}

QString TppAutoSearchField::SQLString() const
{
    const QString condition = FTableName + u'.' + FFieldName + u' ' + OperatorAsString();
    // A blank test is complete after its operator; adding the expression would leave stray text
    // behind IS NULL.
    return IsBlankTest(FSearchOperator) ? condition : condition + u' ' + FormattedExpression();
}

// Builds the condition in brackets so that several can be linked without changing their meaning.
// With several values the operand already holds the field name and its comparisons and is only
// wrapped; otherwise the result looks like (City = 'Oslo'), where LIKE also appears as "=".
QString TppAutoSearchField::FilterString() const
{
    if (IsMultiValue())
        return u'(' + Operand(true) + u')';
    QString condition = FFieldName + u' ' + OperatorText(true);
    if (!IsBlankTest(FSearchOperator))
        condition += u' ' + Operand(true);
    return u'(' + condition + u')';
}

QString TppAutoSearchField::DisplayNames() const
{
    // A single value is looked up by its whole expression. A value the lookup list does not know
    // gives an empty name.
    if (!IsMultiValue())
        return FLookupList.GetDisplayNameForValue(GetSearchExpression());
    TStringList names;
    for (int i = 0; i < GetValueCount(); ++i)
        names.Add(FLookupList.GetDisplayNameForValue(GetValues(i).AsString()));
    return names.GetCommaText();
}

// Puts the criterion into words: link, alias, operator, answer. With ShowAllValues the operator
// and answer give way to one fixed text, and with name and value pairs the names are shown instead
// of the values.
QString TppAutoSearchField::Description() const
{
    QStringList words{LogicalPrefixDescr(), FFieldAlias};
    if (FShowAllValues) {
        QString anyValue = ppLoadStr(1036);
        // The text is used inside a phrase here, so its first full stop is taken out.
        const auto stop = anyValue.indexOf(u'.');
        if (stop >= 0)
            anyValue.remove(stop, 1);
        words << anyValue;
    } else
        words << OperatorDesc() << (FLookupList.HasNameValuePairs() ? DisplayNames() : GetSearchExpression());
    return words.join(u' ');
}

// ---------------------------------------------------------------------------
// TppAutoSearchGroup

VELMIRA_CLASS_INFO(TppAutoSearchGroup, table)
{
    using G = TppAutoSearchGroup;
    table.Property("Description", &G::GetDescription, &G::SetDescription);
    table.Property("TabOrder", &G::GetTabOrder, &G::SetTabOrder).Default(0);
}

TppAutoSearchGroup::TppAutoSearchGroup(TComponent* aOwner) : TppRelative(aOwner) {}

TppAutoSearchGroup::~TppAutoSearchGroup()
{
    // Hands the tab order back to the data view, from which AddAutoSearchField takes it the next
    // time the groups are built. This must happen before Clear, because the view is reached
    // through the first field.
    if (TppAutoSearchField* first = GetFieldForIndex(0))
        if (auto* view = dynamic_cast<TdaDataView*>(first->GetDataView()))
            view->SetAutoSearchTabOrder(FTabOrder);
    Clear();
}

void TppAutoSearchGroup::Assign(TPersistent* aSource)
{
    if (auto* source = dynamic_cast<TppAutoSearchGroup*>(aSource))
        AssignGroup(source);
    else
        inherited::Assign(aSource);
}

// Links a field without becoming its parent. Such a field is only borrowed, and Clear lets go of
// it instead of deleting it.
void TppAutoSearchGroup::AddField(TppAutoSearchField* aField)
{
    AddChild(aField);
    AddNotify(aField);
}

// Fills the group with copies of its own, in contrast to AddField, so later answers do not touch
// the source's fields. The source must be another group, since Clear runs before the copying.
void TppAutoSearchGroup::AssignGroup(TppAutoSearchGroup* aSource)
{
    FDescription = aSource->FDescription;
    FTabOrder = aSource->FTabOrder;
    Clear();
    for (int32_t i = 0; i < aSource->GetFieldCount(); ++i) {
        auto field = std::make_unique<TppAutoSearchField>();
        field->Assign(aSource->GetFieldForIndex(i));
        // The group becomes the parent, which is the sign by which Clear knows that it has to
        // delete the copy.
        field->SetParent(this);
        AddNotify(field.release());
    }
}

void TppAutoSearchGroup::Clear()
{
    // Runs backwards because each step takes a child out of the list, which would shift the
    // indexes of those behind it.
    for (int32_t i = GetChildCount() - 1; i >= 0; --i) {
        TppRelative* field = GetChildForIndex(i);
        if (field->GetParent() == this) {
            delete field;
            continue;
        }
        RemoveChild(field);
        RemoveNotify(field);
    }
}

void TppAutoSearchGroup::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    // While the group itself is being destroyed, its destructor takes the children apart, and
    // changing the list from here would interfere with it.
    if (aOperation != ppopRemove || GetComponentState().Contains(csDestroying))
        return;
    // Only borrowed fields are dropped here; a field that has this group as parent leaves through
    // that tie.
    if (auto* field = dynamic_cast<TppAutoSearchField*>(aCommunicator); field && field->GetParent() != this)
        RemoveChild(field);
}

TppAutoSearchField* TppAutoSearchGroup::GetFieldForIndex(int32_t aIndex) const
{
    return aIndex >= 0 && aIndex < GetChildCount() ? static_cast<TppAutoSearchField*>(GetChildForIndex(aIndex))
                                                   : nullptr;
}

// Returns the first field of that name. One name may occur with several operators, for instance as
// a lower and an upper limit; GetFieldForNameAndOperator tells those apart.
TppAutoSearchField* TppAutoSearchGroup::GetFieldForName(const QString& aFieldName) const
{
    for (int32_t i = 0; i < GetFieldCount(); ++i)
        if (GetFieldForIndex(i)->GetFieldName() == aFieldName)
            return GetFieldForIndex(i);
    return nullptr;
}

TppAutoSearchField* TppAutoSearchGroup::GetFieldForNameAndOperator(const QString& aFieldName,
                                                                   TppSearchOperatorType aOperator) const
{
    for (int32_t i = 0; i < GetFieldCount(); ++i) {
        TppAutoSearchField* field = GetFieldForIndex(i);
        if (field->GetFieldName() == aFieldName && field->GetSearchOperator() == aOperator)
            return field;
    }
    return nullptr;
}

bool TppAutoSearchGroup::EqualTo(TppAutoSearchGroup* aSource) const
{
    if (!aSource || aSource->GetFieldCount() != GetFieldCount() || aSource->FDescription != FDescription)
        return false;
    // Fields are paired by name and not by index, and a name the source lacks gives a null that
    // EqualTo reports as different.
    for (int32_t i = 0; i < GetFieldCount(); ++i) {
        TppAutoSearchField* own = GetFieldForIndex(i);
        if (!own->EqualTo(aSource->GetFieldForName(own->GetFieldName())))
            return false;
    }
    return true;
}

// Looks at field names and operators only, not at the answers, so it tells whether two groups ask
// the same questions.
bool TppAutoSearchGroup::CompareStructure(TppAutoSearchGroup* aSource) const
{
    if (!aSource || aSource->GetFieldCount() != GetFieldCount() || aSource->FDescription != FDescription)
        return false;
    for (int32_t i = 0; i < GetFieldCount(); ++i) {
        TppAutoSearchField* own = GetFieldForIndex(i);
        if (!aSource->GetFieldForNameAndOperator(own->GetFieldName(), own->GetSearchOperator()))
            return false;
    }
    return true;
}

// Carries over the answers of matching fields and reports whether one of them changed. Fields
// without a partner keep their own answer.
bool TppAutoSearchGroup::AssignSearchValuesFromGroup(TppAutoSearchGroup* aSource)
{
    bool changed = false;
    for (int32_t i = 0; i < GetFieldCount(); ++i) {
        TppAutoSearchField* own = GetFieldForIndex(i);
        // The field at the same index is tried first, so that two criteria with the same name and
        // operator each get their own answer. The search by name would hand both of them the first
        // one's.
        TppAutoSearchField* source = aSource->GetFieldForIndex(i);
        if (!source || source->GetFieldName() != own->GetFieldName() ||
            source->GetSearchOperator() != own->GetSearchOperator())
            source = aSource->GetFieldForNameAndOperator(own->GetFieldName(), own->GetSearchOperator());
        if (source && own->AssignSearchValuesFromField(source))
            changed = true;
    }
    return changed;
}

// ---------------------------------------------------------------------------
// TppAutoSearchGroups

VELMIRA_CLASS_INFO(TppAutoSearchGroups, table) {}

TppAutoSearchGroups::TppAutoSearchGroups(TComponent* aOwner) : TppRelative(aOwner) {}

TppAutoSearchGroups::~TppAutoSearchGroups()
{
    Clear();
}

// Makes deep copies of the groups and their fields, so the two sets are independent afterwards.
// AssignAutoSearchFields, in contrast, links the given fields themselves.
void TppAutoSearchGroups::Assign(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppAutoSearchGroups*>(aSource);
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    Clear();
    for (int32_t i = 0; i < source->GetCount(); ++i) {
        auto group = std::make_unique<TppAutoSearchGroup>();
        group->AssignGroup(source->GetGroupForIndex(i));
        group.release()->SetParent(this);
    }
}

void TppAutoSearchGroups::AssignAutoSearchFields(const std::vector<TppAutoSearchField*>& aFields)
{
    Clear();
    for (TppAutoSearchField* field : aFields)
        AddAutoSearchField(field);
}

// Files the field under its data view's description, so the view must be set before. Views with
// equal descriptions share a group, and the tab order of the view added last then holds for it.
void TppAutoSearchGroups::AddAutoSearchField(TppAutoSearchField* aField)
{
    auto* view = dynamic_cast<TdaDataView*>(aField->GetDataView());
    TppAutoSearchGroup* group = AddGroup(view ? view->GetDescription() : QString());
    group->SetTabOrder(view ? view->GetAutoSearchTabOrder() : 0);
    group->AddField(aField);
}

TppAutoSearchField* TppAutoSearchGroups::AddAutoSearchField(const QString& aGroupDescription,
                                                            const QString& aFieldName,
                                                            const QString& aSearchExpression, bool aShowAllValues)
{
    TppAutoSearchGroup* group = AddGroup(aGroupDescription);
    auto* field = new TppAutoSearchField();
    field->SetFieldName(aFieldName);
    // The text is parsed with the data type and operator a new field starts with. A different
    // operator set on the returned field later does not cut it again.
    field->SetSearchExpression(aSearchExpression);
    field->SetShowAllValues(aShowAllValues);
    group->AddField(field);
    return field;
}

// Descriptions serve as keys, so an existing group is returned and no second one is made with the
// same text.
TppAutoSearchGroup* TppAutoSearchGroups::AddGroup(const QString& aDescription)
{
    if (TppAutoSearchGroup* group = GetGroupForDescription(aDescription))
        return group;
    auto* group = new TppAutoSearchGroup(this);
    group->SetDescription(aDescription);
    group->SetParent(this);
    return group;
}

void TppAutoSearchGroups::Clear()
{
    // Deleting a group takes it out of the child list, hence from the end.
    for (int32_t i = GetCount() - 1; i >= 0; --i)
        delete GetGroupForIndex(i);
}

// Replaces the contents of the vector. The order is that of the groups, and within a group that of
// its fields; the pointers stay with their owners.
void TppAutoSearchGroups::GetAllFields(std::vector<TppAutoSearchField*>& aFields) const
{
    aFields.clear();
    for (int32_t i = 0; i < GetCount(); ++i)
        for (int32_t j = 0; j < GetGroupForIndex(i)->GetFieldCount(); ++j)
            aFields.push_back(GetGroupForIndex(i)->GetFieldForIndex(j));
}

TppAutoSearchGroup* TppAutoSearchGroups::GetGroupForIndex(int32_t aIndex) const
{
    // The index -1 that IndexOfDescription gives for an unknown text ends up here and becomes a
    // null group.
    return aIndex >= 0 && aIndex < GetCount() ? static_cast<TppAutoSearchGroup*>(GetChildForIndex(aIndex))
                                              : nullptr;
}

TppAutoSearchGroup* TppAutoSearchGroups::GetGroupForDescription(const QString& aDescription) const
{
    return GetGroupForIndex(IndexOfDescription(aDescription));
}

TppAutoSearchGroup* TppAutoSearchGroups::GetGroupForField(const TppAutoSearchField* aField) const
{
    return GetGroupForDescription(aField->GetGroupDescription());
}

int32_t TppAutoSearchGroups::IndexOfDescription(const QString& aDescription) const
{
    for (int32_t i = 0; i < GetCount(); ++i)
        if (GetGroupForIndex(i)->GetDescription() == aDescription)
            return i;
    return -1;
}

bool TppAutoSearchGroups::HasMandatoryField() const
{
    std::vector<TppAutoSearchField*> fields;
    GetAllFields(fields);
    return std::any_of(fields.begin(), fields.end(), [](TppAutoSearchField* f) { return f->GetMandatory(); });
}

bool TppAutoSearchGroups::EqualTo(TppAutoSearchGroups* aSource) const
{
    if (!aSource || aSource->GetCount() != GetCount())
        return false;
    // Groups are paired by description, so their order makes no difference; the count was compared
    // above so that extra groups in the source are noticed.
    for (int32_t i = 0; i < GetCount(); ++i) {
        TppAutoSearchGroup* own = GetGroupForIndex(i);
        if (!own->EqualTo(aSource->GetGroupForDescription(own->GetDescription())))
            return false;
    }
    return true;
}

bool TppAutoSearchGroups::CompareStructure(TppAutoSearchGroups* aSource) const
{
    if (!aSource || aSource->GetCount() != GetCount())
        return false;
    for (int32_t i = 0; i < GetCount(); ++i) {
        TppAutoSearchGroup* own = GetGroupForIndex(i);
        if (!own->CompareStructure(aSource->GetGroupForDescription(own->GetDescription())))
            return false;
    }
    return true;
}

bool TppAutoSearchGroups::AssignSearchValuesFromGroups(TppAutoSearchGroups* aSource)
{
    bool changed = false;
    for (int32_t i = 0; i < GetCount(); ++i)
        if (TppAutoSearchGroup* source = aSource->GetGroupForDescription(GetGroupForIndex(i)->GetDescription()))
            changed = GetGroupForIndex(i)->AssignSearchValuesFromGroup(source) || changed;
    return changed;
}

// ---------------------------------------------------------------------------
// The criterion's adapter

std::unique_ptr<TraParamList> ppIndexedValueParams()
{
    // The order matters: ppCallIndexedValues reads the index from position 0 and writes the result
    // to position 1.
    auto params = std::make_unique<TraParamList>();
    params->AddParam(QStringLiteral("Index"), daInteger);
    params->AddParam(QStringLiteral("Result"), daVariant);
    return params;
}

// Returns false for other method names so that the caller can pass the call on. Once the name
// fits, missing parameters are an error and raise an exception instead of being ignored.
bool ppCallIndexedValues(const QString& aMethodName, TraParamList* aParams,
                         const std::function<Variant(int32_t)>& aValues)
{
    if (!ppSameText(aMethodName, QStringLiteral("Values")))
        return false;
    if (!aParams)
        throw EArgumentException(QStringLiteral("ppCallIndexedValues: Values needs its parameters"));
    TraValue index;
    aParams->GetParamValue(0, &index);
    aParams->SetParamValue(1, aValues(static_cast<int32_t>(index.AsOrdinal())));
    return true;
}

namespace {

const std::vector<TAdapterName<TppAutoSearchField>>& AutoSearchFieldNames()
{
    using F = TppAutoSearchField;
    // Built on first use and kept. The constructor and GetPropList both read it, so a new entry
    // here is known to both at once.
    static const std::vector<TAdapterName<F>> names = {
        {"DataView", daClass, nullptr, &TComponent::ClassInfo, [](F& f) { return TraValue(f.GetDataView()); }, {}},
        {"DataPipelineName", daString, nullptr, nullptr, [](F& f) { return TraValue(f.GetDataPipelineName()); }, {}},
        {"Description", daString, nullptr, nullptr, [](F& f) { return TraValue(f.Description()); }, {}},
        {"LookupList", daClass, nullptr, &TPersistent::ClassInfo,
         [](F& f) { return TraValue(f.GetLookupListObject()); }, {}},
        {"LookupSettings", daClass, nullptr, &TPersistent::ClassInfo,
         [](F& f) { return TraValue(f.GetLookupSettings()); }, {}},
        {"Value", daVariant, nullptr, nullptr, [](F& f) { return TraValue(f.GetValue()); }, {}},
        {"ValueCount", daInteger, nullptr, nullptr, [](F& f) { return TraValue(f.GetValueCount()); }, {}},
    };
    return names;
}

} // namespace

VELMIRA_CLASS_INFO(TraTppAutoSearchFieldRTTI, table) {}

TraTppAutoSearchFieldRTTI::TraTppAutoSearchFieldRTTI() : TraNamedRTTI(AutoSearchFieldNames()) {}

void TraTppAutoSearchFieldRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    for (const auto& entry : AutoSearchFieldNames())
        aPropList.AddProp(QLatin1String(entry.Name));
    aPropList.AddMethod(QStringLiteral("DisableCriteria"));
    aPropList.AddProp(QStringLiteral("Values"));
}

TClass TraTppAutoSearchFieldRTTI::RefClass() const
{
    return TppAutoSearchField::ClassInfo();
}

// Answers the two names that the table does not hold and leaves the rest to TraNamedRTTI. A member
// added by hand must appear here and in GetPropList, GetParams and CallMethod alike.
bool TraTppAutoSearchFieldRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    if (ppSameText(aPropName, QStringLiteral("Values")))
        aPropRec = AccessSpecifierToRec(QStringLiteral("Values"));
    else if (ppSameText(aPropName, QStringLiteral("DisableCriteria")))
        aPropRec = MethodToRec(QStringLiteral("DisableCriteria"), false);
    else
        return TraNamedRTTI::GetPropRec(aClass, aPropName, aPropRec);
    return true;
}

std::unique_ptr<TraParamList> TraTppAutoSearchFieldRTTI::GetParams(const QString& aMethodName) const
{
    if (ppSameText(aMethodName, QStringLiteral("Values")))
        return ppIndexedValueParams();
    // An empty list says that the method is known and takes no parameters.
    if (ppSameText(aMethodName, QStringLiteral("DisableCriteria")))
        return std::make_unique<TraParamList>();
    return inherited::GetParams(aMethodName);
}

bool TraTppAutoSearchFieldRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                                           TraParamList* aParams) const
{
    // A null or foreign object makes the cast fail, and the call then goes on to the inherited
    // adapter.
    auto* field = dynamic_cast<TppAutoSearchField*>(aObject);
    if (field && ppSameText(aMethodName, QStringLiteral("DisableCriteria"))) {
        field->DisableCriteria();
        return true;
    }
    // An index outside the values is harmless here, because GetValues answers it with an empty
    // string.
    if (field && ppCallIndexedValues(aMethodName, aParams, [field](int32_t i) { return field->GetValues(i); }))
        return true;
    return inherited::CallMethod(aObject, aMethodName, aGet, aParams);
}

// Has to run before a stream that names these classes is read, since the reader finds them by
// their registered names.
void RegisterAutoSearchClasses()
{
    RegisterClasses({TppAutoSearchField::ClassInfo(), TppAutoSearchGroup::ClassInfo(),
                     TppAutoSearchGroups::ClassInfo(), TppLookupSettings::ClassInfo()});
    RegisterEnumType(QStringLiteral("TppLookupListSortOrder"), TypeInfo<TppLookupListSortOrder>());
    RegisterEnumType(QStringLiteral("TppLookupListDisplayType"), TypeInfo<TppLookupListDisplayType>());
    RegisterRTTIClass(RTTIClass<TraTppAutoSearchFieldRTTI>());
}
