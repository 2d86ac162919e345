/*
 * Tests reading, writing and calling members of objects by name. The registry finds the adapter
 * nearest to a class in its ancestry; the adapter describes a member in a record, moves values
 * through typed references, and runs methods with a parameter list whose entries point at the
 * caller's variables. Small helper classes stand beside the tests: an adapter with names of its
 * own, a rival adapter for a class already served, and an object that counts its deaths.
 * Registered adapters and enumeration types are shared between tests, so a test that changes them
 * has to put them back before it ends.
 */
#include "report/foundation/ppRTTI.h"

#include "FoundationTestClasses.h"
#include "platform/rtl/DateTime.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Two bytes wide, so that a value above 255 shows whether it was cut to one byte.
VELMIRA_ENUM(TRttiWideKind, uint16_t, wkZero, wkOne)

// How a report class's adapter is written: own names first, the rest to the parent adapter.
class TraTTestThingRTTI : public TraTppCommunicatorRTTI {
    VELMIRA_CLASS(TraTTestThingRTTI, TraTppCommunicatorRTTI)

public:
    TraTTestThingRTTI() = default;

    // Ties the adapter to the class it describes. It is not registered here: the text test takes
    // it directly with RTTIClass, and the registry test relies on TTestThing having no adapter of
    // its own.
    TClass RefClass() const override { return TTestThing::ClassInfo(); }
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override
    {
        const TraDataType type = DateType(aPropName);
        // Unknown here only means that the name is not one of this adapter's; the parent may still
        // know it, as it does "UserName".
        if (type == daUnknown)
            return inherited::GetPropRec(aClass, aPropName, aPropRec);
        aPropRec = PropToRec(aPropName, type, false);
        return true;
    }
    bool GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const override
    {
        if (DateType(aPropName) == daUnknown)
            return inherited::GetPropValue(aObject, aPropName, std::move(aValue));
        // "Stamp", "Day" and "Clock" all read this one field; only the data type in the record
        // tells them apart. The object must be a TTestThing, as the cast does not check.
        aValue.Write(static_cast<TTestThing*>(aObject)->FStamp);
        return true;
    }
    bool SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const override
    {
        if (DateType(aPropName) == daUnknown)
            return inherited::SetPropValue(aObject, aPropName, aValue);
        // Date, time and both together are stored as one floating-point number of days, so a
        // single conversion serves the three names.
        static_cast<TTestThing*>(aObject)->FStamp = static_cast<TDateTime>(aValue.AsFloat());
        return true;
    }

private:
    // Decides for all three overrides whether a name belongs to this adapter. A name added here
    // must also suit the reading and writing of FStamp, since neither looks at which name was
    // asked for.
    static TraDataType DateType(const QString& aName)
    {
        // Letter case counts here: "stamp" is daUnknown and goes on to the parent adapter.
        return aName == "Stamp"   ? daDateTime
               : aName == "Day"   ? daDate
               : aName == "Clock" ? daTime
                                  : daUnknown;
    }
};

VELMIRA_CLASS_INFO(TraTTestThingRTTI, table) {}

// A second adapter for TComponent, which the registry must ignore.
class TraTestSecondComponentRTTI : public TraTComponentRTTI {
    // RefClass is left as inherited, so this adapter claims the same class as its parent.
    VELMIRA_CLASS(TraTestSecondComponentRTTI, TraTComponentRTTI)

public:
    TraTestSecondComponentRTTI() = default;
};

VELMIRA_CLASS_INFO(TraTestSecondComponentRTTI, table) {}

// Counts its deaths, to see who frees it.
class TCountedObject : public TObject {
    VELMIRA_CLASS(TCountedObject, TObject)

public:
    explicit TCountedObject(int& aDeaths) : FDeaths(aDeaths) {}
    ~TCountedObject() override { ++FDeaths; }

private:
    // A reference to the test's counter, which must outlive the object as the destructor writes to
    // it.
    int& FDeaths;
};

VELMIRA_CLASS_INFO(TCountedObject, table) {}

// Copies the names in their order, so that a whole list can be compared, and shown on failure, in
// one step.
QStringList ListLines(const TStringList& list)
{
    QStringList lines;
    for (int i = 0; i < list.GetCount(); ++i)
        lines.append(list[i]);
    return lines;
}

} // namespace

TEST(TraParamList, ParametersOfEveryKindReadAndWriteTheCallersVariables)
{
    // One variable for each kind of parameter. They start out unlike the values the cases write,
    // so a write that never arrives is noticed.
    struct TVariables {
        int32_t Integer = 0;
        float Single = 0;
        double Double = 0, DateTime = 0, Date = 0, Time = 0;
        long double Extended = 0;
        Currency Amount;
        QChar Char;
        QString String;
        bool Boolean = false;
        Variant Value;
        TComponent* Object = nullptr;
        TClass Class = nullptr;
        TppUnitType Units = utInches;
        int64_t Big = 0;
    } v;
    TComponent component(nullptr);
    // VariableHolds looks at the variable itself, so a fault in writing cannot be hidden by the
    // same fault in reading back.
    struct TCase {
        TraDataType DataType;
        TraValueRef Variable;
        TraValue Written;
        std::function<bool()> VariableHolds;
    };
    // References and lambdas point into v and component, which therefore have to live as long as
    // this table. Objects and class references both travel as daClass, and -9000000000 is a number
    // that does not fit in 32 bits.
    const std::vector<TCase> cases = {
        {daInteger, &v.Integer, -123456, [&] { return v.Integer == -123456; }},
        {daSingle, &v.Single, 1.5f, [&] { return v.Single == 1.5f; }},
        {daDouble, &v.Double, 2.25, [&] { return v.Double == 2.25; }},
        {daExtended, &v.Extended, 1.0L / 3, [&] { return v.Extended == 1.0L / 3; }},
        {daCurrency, &v.Amount, Currency::FromRaw(123456789), [&] { return v.Amount.Raw() == 123456789; }},
        {daChar, &v.Char, QChar(u'ç'), [&] { return v.Char == u'ç'; }},
        {daString, &v.String, QStringLiteral("texto"), [&] { return v.String == "texto"; }},
        {daDateTime, &v.DateTime, 45000.5, [&] { return v.DateTime == 45000.5; }},
        {daDate, &v.Date, 45000.0, [&] { return v.Date == 45000.0; }},
        {daTime, &v.Time, 0.75, [&] { return v.Time == 0.75; }},
        {daBoolean, &v.Boolean, true, [&] { return v.Boolean; }},
        {daVariant, &v.Value, Variant(QStringLiteral("v")),
         [&] { return v.Value == Variant(QStringLiteral("v")); }},
        {daClass, &v.Object, &component, [&] { return v.Object == &component; }},
        {daClass, &v.Class, TComponent::ClassInfo(), [&] { return v.Class == TComponent::ClassInfo(); }},
        {daEnum, &v.Units, utMMThousandths, [&] { return v.Units == utMMThousandths; }},
        {daInt64, &v.Big, int64_t(-9000000000), [&] { return v.Big == -9000000000; }},
    };
    TraParamList params;
    for (const TCase& c : cases) {
        // The two flags are var and const, so every parameter here is a var. Only an enumeration
        // also needs the name of its type.
        const int32_t index =
            params.AddParam(GetEnumName(c.DataType), c.DataType, true, false,
                            c.DataType == daEnum ? QStringLiteral("TppUnitType") : QString());
        SCOPED_TRACE(params.GetParam(index)->Name.toStdString());
        // From here on the parameter refers to the caller's variable; SetParamValue writes through
        // to it and GetParamValue reads from it.
        params.CreateValuePointer(index, c.Variable);
        params.SetParamValue(index, c.Written);
        EXPECT_TRUE(c.VariableHolds()) << "the value went into the caller's variable";
        TraValue read;
        params.GetParamValue(index, &read);
        // An enumeration comes back as a bare ordinal without its C++ type, so the expected value
        // is put in that form.
        EXPECT_EQ(read, c.DataType == daEnum ? TraValue(TraOrdinal{utMMThousandths}) : c.Written);
    }
    EXPECT_EQ(params.GetParamCount(), 16);

    TppUnitType units = utInches;
    // Indexes count from zero: 14 is the enumeration and 5 the character in the table above.
    params.GetParamValue(14, &units);
    EXPECT_EQ(units, utMMThousandths) << "an enumeration variable of the receiver";
    int32_t code = 0;
    params.GetParamValue(5, &code);
    EXPECT_EQ(code, 0xE7) << "an integer variable takes a character's code";
}

TEST(TraParamList, VariablesMustFitTheirParameters)
{
    TraParamList params;
    // An Integer, an object limited to communicators, and a parameter of no particular kind.
    params.AddParam(QStringLiteral("Count"), daInteger);
    params.AddParam(QStringLiteral("Sender"), daClass, false, false, QString(), TppCommunicator::ClassInfo());
    params.AddParam(QStringLiteral("Anything"), daObject);
    QString text;
    // A variable of the wrong type is turned away when it is hung on, before any value moves.
    EXPECT_THROW(params.CreateValuePointer(0, &text), EConvertError);
    EXPECT_THROW(params.SetParamValue(0, 1), EInvalidOperation) << "no variable yet";
    // Caught by hand and not with EXPECT_THROW because the message matters too: it has to begin
    // with the accessor that failed.
    try {
        static_cast<void>(TraValue(1).AsString());
        ADD_FAILURE() << "an Integer is no string";
    } catch (const EConvertError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("TraValue.AsString: ")))
            << e.Message().toStdString();
    }
    // The refused variable was not kept, so there is still nothing to read from; that is why this
    // is an invalid operation and not a conversion error.
    EXPECT_THROW(params.GetParamValue(0, &text), EInvalidOperation);
    int64_t wide = 0;
    EXPECT_THROW(params.CreateValuePointer(0, &wide), EConvertError) << "an Integer is 32 bits";

    int32_t count = 0;
    params.CreateValuePointer(0, &count);
    // Text is not turned into a number here, even when it looks like one.
    EXPECT_THROW(params.SetParamValue(0, QStringLiteral("7")), EConvertError);
    // 2 to the power of 40 does not fit in 32 bits; it is refused and not cut down.
    EXPECT_THROW(params.SetParamValue(0, int64_t(1) << 40), EConvertError);
    params.SetParamValue(0, 7);
    EXPECT_THROW(params.GetParamValue(0, &text), EConvertError);
    EXPECT_EQ(count, 7);

    TppCommunicator* sender = nullptr;
    params.SetValuePointer(1, &sender);
    TComponent notACommunicator(nullptr);
    // A plain TComponent is not a TppCommunicator, so it is refused and the caller's pointer stays
    // null. A TTestListener descends from one and is accepted.
    EXPECT_THROW(params.SetParamValue(1, &notACommunicator), EConvertError);
    EXPECT_EQ(sender, nullptr);
    TTestListener listener(nullptr, nullptr);
    params.SetParamValue(1, &listener);
    EXPECT_EQ(sender, &listener);
    // Null fits any class and is the way to clear the pointer.
    params.SetParamValue(1, nullptr);
    EXPECT_EQ(sender, nullptr);

    params.SetParamValue(2, 5); // never copied, even without a variable
    params.GetParamValue(2, &text);
    EXPECT_TRUE(text.isEmpty());
    // Three parameters have the indexes 0 to 2, so 3 is the first one out of range.
    EXPECT_THROW(params.GetParam(3), EListError);
}

TEST(TraParamList, EnumerationsAreCutToTheWidthOfTheirRegisteredType)
{
    // Registration lets the list find the width of the type by its name; the name used for the
    // second parameter is not registered.
    RegisterEnumType(QStringLiteral("TRttiWideKind"), TypeInfo<TRttiWideKind>());
    TraParamList params;
    params.AddParam(QStringLiteral("Registered"), daEnum, false, false, QStringLiteral("TRttiWideKind"));
    params.AddParam(QStringLiteral("Unregistered"), daEnum, false, false, QStringLiteral("TNotRegistered"));
    auto registered = static_cast<TRttiWideKind>(0);
    // All bits are set beforehand to tell two outcomes apart. The value 0x1234 cut to one byte and
    // stored in the whole variable gives 0x0034, while writing just the low byte would leave
    // 0xFF34.
    auto unregistered = static_cast<TRttiWideKind>(0xFFFF);
    params.CreateValuePointer(0, &registered);
    params.CreateValuePointer(1, &unregistered);
    params.SetParamValue(0, TraOrdinal{0x1234});
    params.SetParamValue(1, TraOrdinal{0x1234});
    EXPECT_EQ(registered, 0x1234);
    EXPECT_EQ(unregistered, 0x34) << "one byte, and nothing written beside the variable";
    // Reading is cut in the same way: of 0x0102 only the low byte, 2, comes back.
    unregistered = static_cast<TRttiWideKind>(0x0102);
    TraValue read;
    params.GetParamValue(1, &read);
    EXPECT_EQ(read, TraValue(TraOrdinal{2}));
    // Leaves the shared list of enumeration types as it was found.
    UnregisterEnumType(QStringLiteral("TRttiWideKind"));
}

TEST(TraParamList, NamesDescriptionsAndSignatures)
{
    TraParamList params;
    params.AddParam(QStringLiteral("a"), daInteger);
    params.AddParam(QStringLiteral("b"), daInteger);
    params.AddParam(QStringLiteral("c"), daString, true);
    // A parameter named "Result" stands for what the method returns: the signature shows it after
    // the closing parenthesis, and the editor text leaves it out.
    params.AddParam(QStringLiteral("Result"), daBoolean);
    EXPECT_EQ(params.IndexOf(QStringLiteral("result")), 3);
    EXPECT_EQ(params.IndexOf(QStringLiteral("d")), -1);
    EXPECT_EQ(params.GetEditorText(), QStringLiteral("(a, b, c)"));
    // Neighbours with the same type and the same var or const share one type name, as a and b do;
    // c differs and starts a new group.
    EXPECT_EQ(params.GetSignatureText(), QStringLiteral("(a, b:Integer; var c:String):Boolean;"));
    params.RemoveParam(QStringLiteral("C"));
    EXPECT_EQ(params.GetEditorText(), QStringLiteral("(a, b)"));
    params.RemoveParam(QStringLiteral("absent"));
    // Four were added and only c was found and removed. "Result" is still counted, though the
    // editor text shows just two; removing an absent name does nothing.
    EXPECT_EQ(params.GetParamCount(), 3);

    TraParamList typed;
    typed.AddParam(QStringLiteral("Sender"), daClass, false, false, QString(), TComponent::ClassInfo());
    typed.AddParam(QStringLiteral("aUnits"), daEnum, false, true, QStringLiteral("TppUnitType"));
    typed.AddParam(QStringLiteral("aOther"), daEnum, false, true, QStringLiteral("TppUnitType"));
    typed.AddParam(QStringLiteral("aHandler"), daMethod);
    EXPECT_EQ(typed.GetParamDataTypeDescription(0), QStringLiteral("TComponent"));
    // A method parameter has no type name of its own and is described by its kind, until a class
    // type is set and takes that place.
    EXPECT_EQ(typed.GetParamDataTypeDescription(3), QStringLiteral("Method"));
    typed.SetParamClassType(3, TTestThing::ClassInfo());
    EXPECT_EQ(typed.GetParamDataTypeDescription(3), QStringLiteral("TTestThing"));
    EXPECT_EQ(typed.GetSignatureText(),
              QStringLiteral("(Sender:TComponent; const aUnits, aOther:TppUnitType; aHandler:TTestThing);"));
    // Names play no part: aUnits and aOther match because both are TppUnitType.
    EXPECT_TRUE(TraParamList::CompareParamTypes(*typed.GetParam(1), *typed.GetParam(2)));
    EXPECT_FALSE(TraParamList::CompareParamTypes(*typed.GetParam(0), *typed.GetParam(1)));

    TraParamList onlyResult;
    onlyResult.AddParam(QStringLiteral("Result"), daBoolean);
    // With nothing but a result there are no parentheses at all, not an empty pair.
    EXPECT_EQ(onlyResult.GetEditorText(), QString());
    EXPECT_EQ(onlyResult.GetSignatureText(), QStringLiteral(":Boolean;"));
    EXPECT_EQ(TraParamList().GetSignatureText(), QStringLiteral(";"));
    EXPECT_EQ(TraParamList().GetEditorText(), QString());
}

TEST(TraPropertyStringParser, SplitsDottedPaths)
{
    struct TCase {
        QString Path;
        QStringList Names;
    };
    // An empty name between two dots is kept, but a dot at the end adds none: "a.b." gives two
    // names, and "." gives the one empty name before it. An empty path gives no names.
    const std::vector<TCase> cases = {
        {QStringLiteral("Report.Band.Label"), {"Report", "Band", "Label"}},
        {QStringLiteral("a..b"), {"a", "", "b"}},
        {QStringLiteral("a.b."), {"a", "b"}},
        {QString(), {}},
        {QStringLiteral("."), {""}},
        {QStringLiteral("single"), {"single"}},
    };
    TStringList names;
    // Execute must clear the list before filling it, or this entry would turn up in the first
    // case.
    names.Add(QStringLiteral("left over"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        TraPropertyStringParser::Execute(c.Path, names);
        EXPECT_EQ(ListLines(names), c.Names);
    }
}

TEST(TraPropList, FreesTheObjectsHungOnItsEntries)
{
    int deaths = 0;
    {
        TraPropList names;
        // release() hands the object over to the list, which from then on has to free it.
        names.AddObject(QStringLiteral("Kept"), std::make_unique<TCountedObject>(deaths).release());
        names.AddObject(QStringLiteral("Removed"), std::make_unique<TCountedObject>(deaths).release());
        names.AddMethod(QStringLiteral("Plain"));
        // Removing an entry, in whatever letter case, frees its object at once, so one death is
        // counted while the list is still alive.
        names.RemoveProp(QStringLiteral("removed"));
        EXPECT_EQ(deaths, 1);
        names.RemoveMethod(QStringLiteral("Plain"));
        EXPECT_EQ(ListLines(names), QStringList({"Kept"}));
    }
    // The second death is that of "Kept", freed together with the list at the end of the block.
    EXPECT_EQ(deaths, 2);
}

TEST(TraRTTIClassRegistry, FindsTheMostDerivedAdapterOfTheAncestry)
{
    using R = TraRTTIClassRegistry;
    EXPECT_EQ(R::GetRTTIClass(TComponent::ClassInfo()), RTTIClass<TraTComponentRTTI>());
    // TTestThing has no registered adapter, so the search climbs its ancestors and stops at the
    // one for TppCommunicator.
    EXPECT_EQ(R::GetRTTIClass(TTestThing::ClassInfo()), RTTIClass<TraTppCommunicatorRTTI>());
    EXPECT_EQ(R::GetRTTIClass(TTestRelative::ClassInfo()), RTTIClass<TraTppRelativeRTTI>());
    EXPECT_EQ(R::GetRTTIClass(TPersistent::ClassInfo()), RTTIClass<TraTObjectRTTI>())
        << "the persistent adapter is not registered";
    EXPECT_EQ(R::GetRTTIClass(TppIntegerCollection::ClassInfo()), RTTIClass<TraTObjectRTTI>());
    EXPECT_EQ(R::GetRTTIClass(nullptr), nullptr);

    RegisterRTTIClass(RTTIClass<TraTestSecondComponentRTTI>());
    EXPECT_EQ(R::GetRTTIClass(TComponent::ClassInfo()), RTTIClass<TraTComponentRTTI>())
        << "a second adapter for a class is ignored";
    // The rival was never entered, and taking it out must not remove the adapter that is
    // registered for the same class.
    UnregisterRTTIClass(RTTIClass<TraTestSecondComponentRTTI>());
    EXPECT_EQ(R::GetRTTIClass(TComponent::ClassInfo()), RTTIClass<TraTComponentRTTI>());

    RegisterRTTIClass(RTTIClass<TraTComponentRTTI>());
    UnregisterRTTIClass(RTTIClass<TraTComponentRTTI>());
    // TComponent now falls back to the adapter of its remote ancestor TObject.
    EXPECT_EQ(R::GetRTTIClass(TComponent::ClassInfo()), RTTIClass<TraTObjectRTTI>())
        << "registering twice kept one entry, which is gone now";
    UnregisterRTTIClass(RTTIClass<TraTObjectRTTI>());
    // With the root adapter gone too, a class that has no nearer one gets null, while TTestThing
    // still finds its own ancestor's.
    EXPECT_EQ(R::GetRTTIClass(TppIntegerCollection::ClassInfo()), nullptr);
    EXPECT_EQ(R::GetRTTIClass(TTestThing::ClassInfo()), RTTIClass<TraTppCommunicatorRTTI>());
    // Both adapters go back in; the tests that follow look them up.
    RegisterRTTIClass(RTTIClass<TraTObjectRTTI>());
    RegisterRTTIClass(RTTIClass<TraTComponentRTTI>());
    EXPECT_EQ(R::GetRTTIClass(TComponent::ClassInfo()), RTTIClass<TraTComponentRTTI>());

    EXPECT_EQ(R::GetClass(QStringLiteral("TppCommunicator")), TppCommunicator::ClassInfo())
        << "the class described by the adapter registered under the name";
    EXPECT_EQ(R::GetClass(QStringLiteral("TraTppRelativeRTTI")), TraTppRelativeRTTI::ClassInfo())
        << "adapters are registered for streaming";
    EXPECT_EQ(R::GetClass(QStringLiteral("TNoSuchClass")), nullptr);
    // The test climbs the ancestry and ignores letter case, so a listener counts as a
    // communicator. A null object or an unknown class name gives false and does not throw.
    EXPECT_TRUE(
        TraRTTI::InheritsFromClassName(TTestListener::ClassInfo(), QStringLiteral("tppcommunicator")));
    EXPECT_FALSE(TraRTTI::InheritsFromClassName(TComponent::ClassInfo(), QStringLiteral("TppCommunicator")));
    // The cast chooses the overload that takes an object, which a bare nullptr would leave
    // unclear.
    EXPECT_FALSE(TraRTTI::InheritsFromClassName(static_cast<TObject*>(nullptr), QStringLiteral("TObject")));
    EXPECT_FALSE(TraRTTI::InheritsFromClassName(TComponent::ClassInfo(), QStringLiteral("TNoSuchClass")));
    EXPECT_THROW(RegisterRTTIClass(RTTIClass<TraRTTI>()), EArgumentException)
        << "the base describes no class";
}

TEST(TraRTTI, DescribesPublishedPropertiesAndOwnNames)
{
    const TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(TTestThing::ClassInfo());
    TraPropList names;
    adapter->GetPropList(TTestThing::ClassInfo(), names);
    // The order is part of the expectation: first the published properties by alphabet, up to
    // "Value", then the names the adapters add themselves. "Anchors" is absent, although its
    // record can be asked for below.
    EXPECT_EQ(ListLines(names),
              QStringList({"Amount", "Big",       "Char",     "Double", "Extended", "Flag",  "Integer",
                           "Link",   "Name",      "ReadOnly", "Single", "Tag",      "Text",  "Units",
                           "Value",  "ClassName", "Create",   "Free",   "Assign",   "Owner", "UserName"}));
    TraPropList events;
    adapter->GetEventList(TTestThing::ClassInfo(), events);
    // Events are kept out of the property list and have a list of their own.
    EXPECT_EQ(ListLines(events), QStringList({"OnGetText"}));
    names.RemoveProp(QStringLiteral("amount"));
    names.RemoveMethod(QStringLiteral("FREE"));
    names.RemoveMethod(QStringLiteral("absent"));
    // Of the 21 names "Amount" and "Free" are gone, whatever the letter case; "absent" changes
    // nothing.
    EXPECT_EQ(names.GetCount(), 19);

    struct TCase {
        const char* Name;
        TraDataType DataType;
        bool ReadOnly;
        QString EnumTypeName;
        TClass ClassType;
    };
    // "Anchors" is found but has a type the adapters do not handle, so its record says daUnknown.
    // Methods count as read-only, and "integer" shows that case does not matter.
    const std::vector<TCase> cases = {
        {"integer", daInteger, false, {}, nullptr},
        {"Char", daChar, false, {}, nullptr},
        {"Units", daEnum, false, "TppUnitType", nullptr},
        {"Flag", daBoolean, false, {}, nullptr},
        {"Single", daSingle, false, {}, nullptr},
        {"Double", daDouble, false, {}, nullptr},
        {"Extended", daExtended, false, {}, nullptr},
        {"Amount", daCurrency, false, {}, nullptr},
        {"Text", daString, false, {}, nullptr},
        {"Value", daVariant, false, {}, nullptr},
        {"Link", daClass, false, {}, TComponent::ClassInfo()},
        {"Big", daInt64, false, {}, nullptr},
        {"Anchors", daUnknown, false, {}, nullptr},
        {"ReadOnly", daInteger, true, {}, nullptr},
        {"UserName", daString, false, {}, nullptr},
        {"Owner", daClass, true, {}, TComponent::ClassInfo()},
        {"Free", daMethod, true, {}, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TraPropRec rec;
        ASSERT_TRUE(adapter->GetPropRec(TTestThing::ClassInfo(), QString::fromLatin1(c.Name), rec));
        EXPECT_EQ(rec.DataType, c.DataType);
        EXPECT_EQ(rec.IsReadOnly, c.ReadOnly);
        EXPECT_EQ(rec.EnumTypeName, c.EnumTypeName);
        EXPECT_EQ(rec.ClassType, c.ClassType);
        // None of these is an event, which the record marks with -1.
        EXPECT_EQ(rec.EventID, -1);
    }
    TraPropRec rec;
    EXPECT_FALSE(adapter->GetPropRec(TTestThing::ClassInfo(), QStringLiteral("Nothing"), rec));
    EXPECT_TRUE(adapter->IsValidPropName(TTestThing::ClassInfo(), QStringLiteral("username")));
    EXPECT_FALSE(RTTIClass<TraRTTI>()->IsValidPropName(TTestThing::ClassInfo(), QStringLiteral("UserName")))
        << "asked of TraRTTI itself, only published properties count";
    EXPECT_TRUE(RTTIClass<TraRTTI>()->IsValidPropName(TTestThing::ClassInfo(), QStringLiteral("Units")));

    ASSERT_TRUE(adapter->GetPropRec(TTestThing::ClassInfo(), QStringLiteral("create"), rec));
    EXPECT_TRUE(rec.IsConstructor);
    EXPECT_EQ(rec.ClassType, TTestThing::ClassInfo());
    ASSERT_TRUE(rec.Params);
    // The editor text shows the two arguments; the created object comes back in a third parameter,
    // the result.
    EXPECT_EQ(rec.Params->GetEditorText(), QStringLiteral("(Owner, Class)"));
    // The class parameter is typed by the class that was asked about, not by the one the adapter
    // was written for.
    EXPECT_EQ(rec.Params->GetParam(1)->ParamClassType, TTestThing::ClassInfo());
    ASSERT_TRUE(adapter->GetPropRec(TTestThing::ClassInfo(), QStringLiteral("ClassName"), rec));
    EXPECT_EQ(rec.Params->GetSignatureText(), QStringLiteral(":String;"));
    ASSERT_TRUE(adapter->GetPropRec(TTestThing::ClassInfo(), QStringLiteral("Assign"), rec));
    EXPECT_EQ(rec.Params->GetSignatureText(), QStringLiteral("(Source:TPersistent);"));

    const TraPropRec event = adapter->EventToRec(QStringLiteral("OnSaveText"), ppevSaveText, false);
    EXPECT_EQ(event.EventID, ppevSaveText);
    EXPECT_EQ(event.DataType, daMethod);
    // EventToRec leaves the parameters unset, while the access specifier's record below does carry
    // some.
    EXPECT_FALSE(event.Params);
    const TraPropRec access = adapter->AccessSpecifierToRec(QStringLiteral("ClassName"));
    EXPECT_TRUE(access.IsAccessSpecifier);
    EXPECT_TRUE(access.Params);
    EXPECT_EQ(
        TraRTTI::EnumPropToRec(QStringLiteral("Units"), QStringLiteral("TppUnitType"), true).EnumTypeName,
        QStringLiteral("TppUnitType"));
}

TEST(TraRTTI, ReadsAndWritesPropertiesThroughTypedValues)
{
    // Declared before thing and so destroyed after it: the owned component is gone before its
    // owner.
    TComponent owner(nullptr);
    TTestThing thing(&owner);
    const TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(TTestThing::ClassInfo());
    struct TCase {
        const char* Name;
        TraValue Value;
    };
    // Published properties and names added by the adapters, such as "UserName", go through the
    // same two calls.
    const std::vector<TCase> cases = {
        {"Integer", -42},
        {"Char", QChar(u'ß')},
        {"Units", TraOrdinal{utMillimeters}},
        {"Flag", true},
        {"Single", 0.5f},
        {"Double", 1e100},
        {"Extended", 1.0L / 7},
        {"Amount", Currency::FromRaw(-5)},
        {"Text", QStringLiteral("ação")},
        {"Value", Variant(int32_t(3))},
        {"Link", &owner},
        {"Big", int64_t(1) << 40},
        {"UserName", QStringLiteral("Thing")},
        {"Tag", int64_t(-77)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(adapter->SetPropValue(&thing, QString::fromLatin1(c.Name), c.Value));
        TraValue read;
        EXPECT_TRUE(adapter->GetPropValue(&thing, QString::fromLatin1(c.Name), &read));
        EXPECT_EQ(read, c.Value);
    }
    // The object is also looked at directly, since errors in writing and reading that cancel each
    // other would pass the loop.
    EXPECT_EQ(thing.FUnits, utMillimeters);
    EXPECT_EQ(thing.GetTag(), -77);
    EXPECT_EQ(thing.GetUserName(), QStringLiteral("Thing"));

    // A plain integer may receive a character or a Boolean.
    int32_t buffer = 0;
    EXPECT_TRUE(adapter->GetPropValue(&thing, QStringLiteral("Char"), &buffer));
    EXPECT_EQ(buffer, 0xDF) << "characters read as their code";
    EXPECT_TRUE(adapter->GetPropValue(&thing, QStringLiteral("Flag"), &buffer));
    EXPECT_EQ(buffer, 1);
    // 0x10041 loses everything above 16 bits, which leaves 0x0041, the letter A.
    EXPECT_TRUE(adapter->SetPropValue(&thing, QStringLiteral("Char"), 0x10041));
    EXPECT_EQ(thing.FChar, u'A') << "a character takes the first 16 bits";
    // The low byte of 0x100 is 0, so the flag becomes false although the number is not zero.
    EXPECT_TRUE(adapter->SetPropValue(&thing, QStringLiteral("Flag"), 0x100));
    EXPECT_FALSE(thing.FFlag) << "a Boolean takes the first byte";
    TComponent* ownerRead = nullptr;
    EXPECT_TRUE(adapter->GetPropValue(&thing, QStringLiteral("Owner"), &ownerRead));
    EXPECT_EQ(ownerRead, &owner);

    // A read-only property, an unknown name, a type not handled and a null object are all answered
    // with false.
    EXPECT_FALSE(adapter->SetPropValue(&thing, QStringLiteral("ReadOnly"), 1));
    EXPECT_FALSE(adapter->SetPropValue(&thing, QStringLiteral("Nothing"), 1));
    EXPECT_FALSE(adapter->GetPropValue(&thing, QStringLiteral("Nothing"), &buffer));
    EXPECT_FALSE(adapter->GetPropValue(&thing, QStringLiteral("Anchors"), &buffer));
    EXPECT_FALSE(adapter->GetPropValue(nullptr, QStringLiteral("Integer"), &buffer));
    // A value that does not suit a property that can be written throws instead: text cannot take a
    // number, and 9 lies outside the enumeration.
    EXPECT_THROW(adapter->SetPropValue(&thing, QStringLiteral("Text"), 5), EConvertError);
    EXPECT_THROW(adapter->SetPropValue(&thing, QStringLiteral("Units"), TraOrdinal{9}), EPropertyError);
}

TEST(TraRTTI, ConvertsPropertiesToAndFromText)
{
    TTestThing thing(nullptr);
    // Taken directly, because the registry would give the adapter for TppCommunicator, which does
    // not know "Stamp", "Day" or "Clock".
    const TraRTTIClass adapter = RTTIClass<TraTTestThingRTTI>();
    struct TCase {
        const char* Name;
        const char* Text;
        const char* Shown;
    };
    // Shown may differ from Text: money gains its symbol and two decimals, an enumeration gets its
    // declared spelling, and a day number becomes a date. Day 45000, counted from 30/12/1899, is
    // 15/03/2023. Numbers use the decimal comma, and a character is written as its code.
    const std::vector<TCase> cases = {
        {"Integer", "42", "42"},
        {"Char", "65", "65"},
        {"Single", "1,5", "1,5"},
        {"Double", "0,1", "0,1"},
        {"Extended", "2,5", "2,5"},
        {"Amount", "12,5", "R$ 12,50"},
        {"Text", "texto livre", "texto livre"},
        {"Flag", "True", "True"},
        {"Units", "utmillimeters", "utMillimeters"},
        {"Value", "abc", "abc"},
        {"Big", "9000000000", "9000000000"},
        {"UserName", "Coisa", "Coisa"},
        {"Stamp", "25/12/2023 13:45:00", "25/12/2023 13:45:00"},
        {"Day", "25/12/2023", "25/12/2023"},
        {"Day", "45000", "15/03/2023"},
        {"Clock", "13:45:10", "13:45:10"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " " + c.Text);
        EXPECT_TRUE(
            adapter->SetPropValueFromString(&thing, QString::fromLatin1(c.Name), QString::fromUtf8(c.Text)));
        EXPECT_EQ(adapter->GetPropValueAsString(&thing, QString::fromLatin1(c.Name)),
                  QString::fromUtf8(c.Shown));
    }
    EXPECT_EQ(thing.FChar, u'A');
    // Boolean text must match "True" exactly, whereas the enumeration above was accepted in lower
    // case.
    EXPECT_FALSE(adapter->SetPropValueFromString(&thing, QStringLiteral("Flag"), QStringLiteral("true")));
    EXPECT_FALSE(
        adapter->SetPropValueFromString(&thing, QStringLiteral("Units"), QStringLiteral("utNowhere")));
    EXPECT_FALSE(adapter->SetPropValueFromString(&thing, QStringLiteral("Anchors"), QStringLiteral("[]")));
    EXPECT_FALSE(adapter->SetPropValueFromString(&thing, QStringLiteral("Nothing"), QStringLiteral("1")));
    // Text that cannot be converted throws, while an unknown name, an unknown enumeration value or
    // a type not handled gives false. Which exception it is depends on the type: a bad date fails
    // as a variant cast.
    EXPECT_THROW(adapter->SetPropValueFromString(&thing, QStringLiteral("Integer"), QStringLiteral("x")),
                 EConvertError);
    EXPECT_THROW(adapter->SetPropValueFromString(&thing, QStringLiteral("Day"), QStringLiteral("nunca")),
                 EVariantTypeCastError);
    // A Null variant, an unknown name and a method all read as empty text, so an empty answer
    // alone does not tell which it was.
    thing.FValue = Null();
    EXPECT_EQ(adapter->GetPropValueAsString(&thing, QStringLiteral("Value")), QString());
    EXPECT_EQ(adapter->GetPropValueAsString(&thing, QStringLiteral("Nothing")), QString());
    EXPECT_EQ(adapter->GetPropValueAsString(&thing, QStringLiteral("Free")), QString());
}

TEST(TraRTTI, CallsTheBuiltInMethods)
{
    TComponent owner(nullptr);
    const TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(TComponent::ClassInfo());

    TraParamList nameParams;
    // What a method returns travels in a parameter named "Result", bound here to the caller's
    // variable.
    nameParams.AddParam(QStringLiteral("Result"), daString);
    QString name;
    nameParams.CreateValuePointer(0, &name);
    EXPECT_TRUE(adapter->CallMethod(&owner, QStringLiteral("classname"), true, &nameParams));
    EXPECT_EQ(name, QStringLiteral("TComponent"));

    TraPropRec create;
    ASSERT_TRUE(adapter->GetPropRec(TTestThing::ClassInfo(), QStringLiteral("Create"), create));
    // The record lists Owner, Class and the result, in that order, and each needs a variable of
    // its own before the call.
    TComponent* ownerParam = &owner;
    TClass cls = TTestThing::ClassInfo();
    TComponent* created = nullptr;
    create.Params->CreateValuePointer(0, &ownerParam);
    create.Params->CreateValuePointer(1, &cls);
    create.Params->CreateValuePointer(2, &created);
    // There is no object yet, so null is right for a constructor. The class variable decides what
    // is made: a TTestThing, although the adapter is the one for TComponent.
    EXPECT_TRUE(adapter->CallMethod(nullptr, QStringLiteral("Create"), false, create.Params.get()));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->ClassType(), TTestThing::ClassInfo());
    // The new component belongs to owner, which frees it; the test must not.
    EXPECT_EQ(created->GetOwner(), &owner);

    const TraRTTIClass objectAdapter = RTTIClass<TraTObjectRTTI>();
    TraPropRec createObject;
    ASSERT_TRUE(
        objectAdapter->GetPropRec(TppIntegerCollection::ClassInfo(), QStringLiteral("Create"), createObject));
    TClass numbersClass = TppIntegerCollection::ClassInfo();
    TObject* numbers = nullptr;
    // An object without an owner has a shorter list: index 0 is the class and 1 the result.
    createObject.Params->CreateValuePointer(0, &numbersClass);
    createObject.Params->CreateValuePointer(1, &numbers);
    EXPECT_TRUE(
        objectAdapter->CallMethod(nullptr, QStringLiteral("Create"), false, createObject.Params.get()));
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(numbers->ClassName(), QStringLiteral("TppIntegerCollection"));
    // Nothing owns this object, so the test frees it, through the adapter; numbers must not be
    // used afterwards.
    EXPECT_TRUE(objectAdapter->CallMethod(numbers, QStringLiteral("Free"), false, nullptr));

    TCollection source(TCollectionItem::ClassInfo());
    TCollection target(TCollectionItem::ClassInfo());
    // One item in the target, so that taking over the empty source can be seen in the count.
    target.Add();
    TraParamList assignParams;
    assignParams.AddParam(QStringLiteral("Source"), daClass, false, false, QString(),
                          TPersistent::ClassInfo());
    // The parameter refers to a pointer variable, so the address of source needs one to sit in,
    // typed as the parameter declares.
    TPersistent* sourceParam = &source;
    assignParams.CreateValuePointer(0, &sourceParam);
    EXPECT_TRUE(adapter->CallMethod(&target, QStringLiteral("Assign"), false, &assignParams));
    EXPECT_EQ(target.GetCount(), 0) << "the target took the source's (empty) items";

    // An unknown method is answered with false, but a known one called without its parameter list
    // or its object throws.
    EXPECT_FALSE(adapter->CallMethod(&owner, QStringLiteral("Nothing"), false, nullptr));
    EXPECT_THROW(adapter->CallMethod(&owner, QStringLiteral("ClassName"), true, nullptr), EArgumentException);
    EXPECT_THROW(adapter->CallMethod(nullptr, QStringLiteral("ClassName"), true, &nameParams),
                 EArgumentException)
        << "a class name needs an object";
    EXPECT_EQ(adapter->GetParams(QStringLiteral("Nothing")), nullptr);
}
