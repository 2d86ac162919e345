/*
 * Lets callers that hold only a name as text read, write and call members of report data
 * pipelines, their fields and dataset pipelines. Plain values come from three tables that pair a
 * name with a getter and, where writing is offered, a setter; each table feeds the constructor of
 * one adapter class. Events, indexed access and methods of pipelines have name lists of their own:
 * GetPropRec describes such a name, GetParams gives its parameter list, and CallMethod reads its
 * arguments from such a list and writes the result back into it. The parameter positions in
 * GetParams and CallMethod must therefore agree. The adapters take effect through
 * RegisterDBAdapters, which registers them once.
 */
#include "report/model/ppDBRTTI.h"

#include "platform/graphics/Picture.h"
#include "report/foundation/ppUtils.h"
#include "report/model/daDataView.h"
#include "report/model/ppDBPipe.h"
#include "report/foundation/ppRTTINames.h"

#include <functional>
#include <vector>

namespace {

// Each entry holds the name, its data type, an enum type name, a class-info function, the getter
// and the setter. The enum name is filled for daEnum entries and the class-info function for
// daClass entries; otherwise they are null. An empty last member means the table offers no setter:
// BOF can only be read here, while Visible can also be set.
const std::vector<TAdapterName<TppDataPipeline>>& PipelineNames()
{
    using P = TppDataPipeline;
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. The setter of MasterDataPipeline uses a dynamic_cast, so an object of another
    // class arrives at SetMasterDataPipeline as null, just as a null object does.
    static const std::vector<TAdapterName<P>> names = {
        {"Active", daBoolean, nullptr, nullptr, [](P& p) { return TraValue(p.GetActive()); }, {}},
        {"BOF", daBoolean, nullptr, nullptr, [](P& p) { return TraValue(p.GetBOF()); }, {}},
        {"EOF", daBoolean, nullptr, nullptr, [](P& p) { return TraValue(p.GetEOF()); }, {}},
        {"DataTraversed", daBoolean, nullptr, nullptr, [](P& p) { return TraValue(p.GetDataTraversed()); }, {}},
        {"FirstRecord", daBoolean, nullptr, nullptr,
         [](P& p) { return TraValue(p.GetState().Contains(ppdaFirstRecord)); }, {}},
        {"LastRecord", daBoolean, nullptr, nullptr,
         [](P& p) { return TraValue(p.GetState().Contains(ppdaLastRecord)); }, {}},
        {"NoRecords", daBoolean, nullptr, nullptr,
         [](P& p) { return TraValue(p.GetState().Contains(ppdaNoRecords)); }, {}},
        {"TraversalCount", daInteger, nullptr, nullptr, [](P& p) { return TraValue(p.GetTraversalCount()); }, {}},
        {"FieldCount", daInteger, nullptr, nullptr, [](P& p) { return TraValue(p.GetFieldCount()); }, {}},
        {"LinkCount", daInteger, nullptr, nullptr, [](P& p) { return TraValue(p.GetLinkCount()); }, {}},
        {"SkipWhenNoRecords", daBoolean, nullptr, nullptr,
         [](P& p) { return TraValue(p.GetSkipWhenNoRecords()); },
         [](P& p, const TraValue& v) { p.SetSkipWhenNoRecords(AsBool(v)); }},
        {"Visible", daBoolean, nullptr, nullptr, [](P& p) { return TraValue(p.GetVisible()); },
         [](P& p, const TraValue& v) { p.SetVisible(AsBool(v)); }},
        {"DataView", daClass, nullptr, &TComponent::ClassInfo,
         [](P& p) { return TraValue(static_cast<TComponent*>(p.GetDataView())); }, {}},
        {"CurrentField", daClass, nullptr, &TppField::ClassInfo, [](P& p) { return TraValue(p.GetCurrentField()); },
         {}},
        {"MasterDataPipeline", daClass, nullptr, &TppDataPipeline::ClassInfo,
         [](P& p) { return TraValue(p.GetMasterDataPipeline()); },
         [](P& p, const TraValue& v) { p.SetMasterDataPipeline(dynamic_cast<TppDataPipeline*>(v.AsObject())); }},
    };
    return names;
}

// Pairs an event's spelling with the ID that GetPropRec passes on to EventToRec.
struct TEventName {
    const char* Name;
    int32_t EventID;
};

const TEventName PipelineEvents[] = {
    {"AfterClose", ppevAfterClose},
    {"AfterOpen", ppevAfterOpen},
    {"BeforeClose", ppevBeforeClose},
    {"BeforeOpen", ppevBeforeOpen},
    {"OnRecordPositionChange", ppevRecordPositionChange},
    {"OnMasterRecordPositionChange", ppevMasterRecordPositionChange},
    {"OnTraversal", ppevDataPipelineTraversal},
    {"OnGotoBookmark", ppevGotoBookmark},
    {"OnDataChange", ppevDataChange},
    {"OnFirst", ppevFirst},
    {"OnNext", ppevNext},
    {"OnPrior", ppevPrior},
    {"OnLast", ppevLast},
};

// Returns a pointer into the static table, so it stays valid and carries the table's spelling of
// the name; null when the name is no pipeline event.
const TEventName* FindEvent(const QString& aName)
{
    for (const TEventName& entry : PipelineEvents)
        if (ppSameText(aName, QLatin1String(entry.Name)))
            return &entry;
    return nullptr;
}

// Indexed access: the default (empty) name is FieldValues.
const char* const AccessNames[] = {"FieldValues", "FieldObjects", "Fields", "Links"};
// A name added here also needs its branch in GetParams and in CallMethod. CallMethod treats
// whatever its earlier branches leave over as AddLink, so a new name without a branch would run
// AddLink with the wrong parameters.
const char* const MethodNames[] = {"GetFieldValue", "AddLink", "IsLinked", "FreeLinks"};

// Returns the table's own spelling rather than the caller's text. That is what allows GetParams
// and CallMethod to compare the found name with plain == afterwards.
const char* FindIn(const char* const* aNames, size_t aCount, const QString& aName)
{
    for (size_t i = 0; i < aCount; ++i)
        if (ppSameText(aName, QLatin1String(aNames[i])))
            return aNames[i];
    return nullptr;
}

const char* FindAccess(const QString& aName)
{
    // The first entry of AccessNames serves as the default, so FieldValues has to stay first. An
    // empty name thus always finds an access name and never reaches the method list or the
    // inherited lookup.
    return aName.isEmpty() ? AccessNames[0] : FindIn(AccessNames, std::size(AccessNames), aName);
}

const char* FindMethod(const QString& aName)
{
    return FindIn(MethodNames, std::size(MethodNames), aName);
}

// Hands the parameter back by value, so that a conversion such as AsString can follow directly
// within a call's argument list.
TraValue Param(const TraParamList& aParams, int32_t aIndex)
{
    TraValue value;
    aParams.GetParamValue(aIndex, &value);
    return value;
}

// Turns the optional list pointer into a reference, or throws EArgumentException naming the member
// that was called. CallMethod goes through it before touching any parameter.
TraParamList& Needed(TraParamList* aParams, const char* aName)
{
    if (!aParams)
        throw EArgumentException(
            QStringLiteral("TraTppDataPipelineRTTI.CallMethod: %1 needs its parameters").arg(QLatin1String(aName)));
    return *aParams;
}

const std::vector<TAdapterName<TppField>>& FieldNames()
{
    using F = TppField;
    static const std::vector<TAdapterName<F>> names = {
        {"AsDouble", daDouble, nullptr, nullptr, [](F& f) { return TraValue(f.GetAsDouble()); }, {}},
        {"AsPicture", daClass, nullptr, &TPicture::ClassInfo, [](F& f) { return TraValue(f.GetAsPicture()); }, {}},
        {"AsString", daString, nullptr, nullptr, [](F& f) { return TraValue(f.GetAsString()); }, {}},
        {"IsNull", daBoolean, nullptr, nullptr, [](F& f) { return TraValue(f.GetIsNull()); }, {}},
        {"DataPipeline", daClass, nullptr, &TppDataPipeline::ClassInfo,
         [](F& f) { return TraValue(f.GetDataPipeline()); }, {}},
        {"Value", daVariant, nullptr, nullptr, [](F& f) { return TraValue(f.GetValue()); }, {}},
    };
    return names;
}

// The entries that the dataset pipeline adapter adds. RangeEnd and RangeBegin travel as ordinals
// with their enum type's name beside them, and their setters cast the ordinal back to the enum.
// DataSource takes an object that is no TDataSource as null.
const std::vector<TAdapterName<TppDBPipeline>>& DBPipelineNames()
{
    using P = TppDBPipeline;
    static const std::vector<TAdapterName<P>> names = {
        {"AutoCreateFields", daBoolean, nullptr, nullptr, [](P& p) { return TraValue(p.GetAutoCreateFields()); },
         [](P& p, const TraValue& v) { p.SetAutoCreateFields(AsBool(v)); }},
        {"MoveBy", daInteger, nullptr, nullptr, [](P& p) { return TraValue(p.GetMoveBy()); },
         [](P& p, const TraValue& v) { p.SetMoveBy(static_cast<int32_t>(v.AsOrdinal())); }},
        {"RangeEnd", daEnum, "TppRangeEndType", nullptr, [](P& p) { return TraValue(p.GetRangeEnd()); },
         [](P& p, const TraValue& v) { p.SetRangeEnd(static_cast<TppRangeEndType>(v.AsOrdinal())); }},
        {"RangeEndCount", daInteger, nullptr, nullptr, [](P& p) { return TraValue(p.GetRangeEndCount()); },
         [](P& p, const TraValue& v) { p.SetRangeEndCount(static_cast<int32_t>(v.AsOrdinal())); }},
        {"RangeBegin", daEnum, "TppRangeBeginType", nullptr, [](P& p) { return TraValue(p.GetRangeBegin()); },
         [](P& p, const TraValue& v) { p.SetRangeBegin(static_cast<TppRangeBeginType>(v.AsOrdinal())); }},
        {"DataSource", daClass, nullptr, &TDataSource::ClassInfo, [](P& p) { return TraValue(p.GetDataSource()); },
         [](P& p, const TraValue& v) { p.SetDataSource(dynamic_cast<TDataSource*>(v.AsObject())); }},
        {"CloseDataSource", daBoolean, nullptr, nullptr, [](P& p) { return TraValue(p.GetCloseDataSource()); },
         [](P& p, const TraValue& v) { p.SetCloseDataSource(AsBool(v)); }},
        {"OpenDataSource", daBoolean, nullptr, nullptr, [](P& p) { return TraValue(p.GetOpenDataSource()); },
         [](P& p, const TraValue& v) { p.SetOpenDataSource(AsBool(v)); }},
        {"RefreshAfterPost", daBoolean, nullptr, nullptr, [](P& p) { return TraValue(p.GetRefreshAfterPost()); },
         [](P& p, const TraValue& v) { p.SetRefreshAfterPost(AsBool(v)); }},
        {"SQL", daClass, nullptr, &TObject::ClassInfo, [](P& p) { return TraValue(p.GetSQL()); }, {}},
    };
    return names;
}

} // namespace

// ---------------------------------------------------------------------------
// TraTppDataPipelineRTTI

VELMIRA_CLASS_INFO(TraTppDataPipelineRTTI, table) {}

// The table covers only plain values. Events, indexed access and methods are not in it, which is
// why GetPropRec, GetParams and CallMethod are overridden below.
TraTppDataPipelineRTTI::TraTppDataPipelineRTTI() : TraNamedRTTI(PipelineNames()) {}

void TraTppDataPipelineRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    // GetFieldValue is listed among the properties although GetPropRec describes it as a method.
    // Fields and Links are not added here, yet GetPropRec and CallMethod answer to them by name.
    for (const char* name : {"FieldObjects", "FieldValues", "GetFieldValue", "FirstRecord", "LastRecord", "NoRecords"})
        aPropList.AddProp(QLatin1String(name));
    for (const char* name : {"IsLinked", "AddLink", "FreeLinks"})
        aPropList.AddMethod(QLatin1String(name));
}

TClass TraTppDataPipelineRTTI::RefClass() const
{
    return TppDataPipeline::ClassInfo();
}

bool TraTppDataPipelineRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    // The special names are tried before the value table. For example, "OnFirst" ends at the event
    // test, an empty name becomes the FieldValues access, "AddLink" gets a method record, and
    // "Visible" passes all three tests and is left to TraNamedRTTI.
    if (const TEventName* event = FindEvent(aPropName))
        aPropRec = EventToRec(QLatin1String(event->Name), event->EventID, true);
    else if (const char* access = FindAccess(aPropName))
        aPropRec = AccessSpecifierToRec(QLatin1String(access));
    else if (const char* method = FindMethod(aPropName))
        aPropRec = MethodToRec(QLatin1String(method), true);
    else
        return TraNamedRTTI::GetPropRec(aClass, aPropName, aPropRec);
    return true;
}

// Builds a new list that the caller owns. Inputs come first and Result last, in the positions that
// CallMethod uses: for AddLink the inputs are 0 to 2 and Result is 3, while for IsLinked Result is
// 0.
std::unique_ptr<TraParamList> TraTppDataPipelineRTTI::GetParams(const QString& aMethodName) const
{
    auto params = std::make_unique<TraParamList>();
    // Every pipeline event shares the single Sender parameter, so the event's ID does not matter
    // here.
    if (FindEvent(aMethodName)) {
        params->AddParam(QStringLiteral("Sender"), daClass, false, false, QString(), TObject::ClassInfo());
        return params;
    }
    const char* access = FindAccess(aMethodName);
    const char* method = FindMethod(aMethodName);
    // A name found in neither list becomes empty text, which equals none of the names below and so
    // ends at the inherited call.
    const QString name = QLatin1String(access ? access : (method ? method : ""));
    if (name == QLatin1String("FieldValues") || name == QLatin1String("GetFieldValue")) {
        params->AddParam(QStringLiteral("FieldName"), daString);
        params->AddParam(QStringLiteral("Result"), daVariant);
    } else if (name == QLatin1String("FieldObjects")) {
        params->AddParam(QStringLiteral("FieldName"), daString);
        params->AddParam(QStringLiteral("Result"), daClass, false, false, QString(), TppField::ClassInfo());
    } else if (name == QLatin1String("Fields") || name == QLatin1String("Links")) {
        params->AddParam(QStringLiteral("Index"), daInteger);
        params->AddParam(QStringLiteral("Result"), daClass, false, false, QString(),
                         name == QLatin1String("Fields") ? TppField::ClassInfo() : TppMasterFieldLink::ClassInfo());
    } else if (name == QLatin1String("AddLink")) {
        params->AddParam(QStringLiteral("MasterPipeline"), daClass, false, false, QString(),
                         TppDataPipeline::ClassInfo());
        params->AddParam(QStringLiteral("MasterFieldAlias"), daString);
        params->AddParam(QStringLiteral("DetailFieldAlias"), daString);
        params->AddParam(QStringLiteral("Result"), daClass, false, false, QString(), TppMasterFieldLink::ClassInfo());
    } else if (name == QLatin1String("IsLinked")) {
        // FreeLinks has neither inputs nor a result; it matches no branch and returns the empty
        // list, whereas unknown names go to the base class.
        params->AddParam(QStringLiteral("Result"), daBoolean);
    } else if (name != QLatin1String("FreeLinks")) {
        return inherited::GetParams(aMethodName);
    }
    return params;
}

bool TraTppDataPipelineRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                                        TraParamList* aParams) const
{
    // A null object or one that is no pipeline gives null here and is passed to the inherited
    // method, as is a name in neither list. Event names take that way too, since they are not
    // looked up here.
    auto* pipeline = dynamic_cast<TppDataPipeline*>(aObject);
    const char* access = FindAccess(aMethodName);
    const char* method = FindMethod(aMethodName);
    if (!pipeline || (!access && !method))
        return inherited::CallMethod(aObject, aMethodName, aGet, aParams);
    const QString name = QLatin1String(access ? access : method);
    // Handled before the parameters are required, so FreeLinks may be called with a null list.
    // IsLinked has no inputs but still needs the list, because its result is written there.
    if (name == QLatin1String("FreeLinks")) {
        pipeline->FreeLinks();
        return true;
    }
    TraParamList& params = Needed(aParams, access ? access : method);
    // FieldValues looks its argument up as a field alias, while GetFieldValue passes the same kind
    // of text as a field name. Both read position 0 and write position 1.
    if (name == QLatin1String("FieldValues"))
        params.SetParamValue(1, pipeline->GetFieldValueForAlias(Param(params, 0).AsString()));
    else if (name == QLatin1String("GetFieldValue"))
        params.SetParamValue(1, pipeline->GetFieldValue(Param(params, 0).AsString()));
    else if (name == QLatin1String("FieldObjects"))
        params.SetParamValue(1, pipeline->GetFieldObjectForAlias(Param(params, 0).AsString()));
    else if (name == QLatin1String("Fields"))
        params.SetParamValue(1, pipeline->GetFieldForIndex(static_cast<int32_t>(Param(params, 0).AsOrdinal())));
    else if (name == QLatin1String("Links"))
        params.SetParamValue(1, pipeline->GetLinkForIndex(static_cast<int32_t>(Param(params, 0).AsOrdinal())));
    else if (name == QLatin1String("IsLinked"))
        params.SetParamValue(0, pipeline->IsLinked());
    else
        params.SetParamValue(3, pipeline->AddLink(dynamic_cast<TppDataPipeline*>(Param(params, 0).AsObject()),
                                                  Param(params, 1).AsString(), Param(params, 2).AsString()));
    return true;
}

// ---------------------------------------------------------------------------
// TraTppFieldRTTI

VELMIRA_CLASS_INFO(TraTppFieldRTTI, table) {}

TraTppFieldRTTI::TraTppFieldRTTI() : TraNamedRTTI(FieldNames()) {}

void TraTppFieldRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    // Takes the names straight from the table, so a new entry in FieldNames is listed without a
    // change here.
    for (const auto& entry : FieldNames())
        aPropList.AddProp(QLatin1String(entry.Name));
}

TClass TraTppFieldRTTI::RefClass() const
{
    return TppField::ClassInfo();
}

// ---------------------------------------------------------------------------
// TraTppDBPipelineRTTI

VELMIRA_CLASS_INFO(TraTppDBPipelineRTTI, table) {}

TraTppDBPipelineRTTI::TraTppDBPipelineRTTI() : TraNamedRTTI(DBPipelineNames()) {}

void TraTppDBPipelineRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    // Only SQL is added by hand; a new entry in DBPipelineNames does not appear in the list
    // through this method unless it is added here as well.
    aPropList.AddProp(QStringLiteral("SQL"));
}

TClass TraTppDBPipelineRTTI::RefClass() const
{
    return TppDBPipeline::ClassInfo();
}

void RegisterDBAdapters()
{
    // The initializer of a local static runs once, even when threads arrive together, so repeated
    // calls register nothing twice.
    static const bool registered = [] {
        RegisterRTTIClass(RTTIClass<TraTppDataPipelineRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppFieldRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppDBPipelineRTTI>());
        return true;
    }();
    (void)registered;
}
