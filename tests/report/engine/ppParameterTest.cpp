/*
 * Checks report parameters from a single value up to a list streamed with its report. The
 * parameter tests set a type or value and read back what the conversion left, including refused
 * types, failed conversions and changes made inside an event. The list tests cover lookup by name,
 * insertion on write, copying, script access and the link to the owning report. Streaming tests
 * write an owner component, read it back and compare the result, sometimes through the text form
 * or under two locales. Later tests follow a value into its search settings and into the report's
 * search criterion, and back again.
 */
#include "report/engine/ppParameter.h"

#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/core/TypInfo.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Forms.h"
#include "report/engine/ppReport.h"
#include "report/model/ppDB.h"
#include "tests/report/model/PipelineFixture.h"
#include "tests/support/PublishedTable.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// The names are joined before they are compared, so their order is pinned along with their number.
// A refused type must leave the parameter as it was, which is why type and value are both read
// after the exception.
TEST(ppParameterTest, AcceptsTheTenParameterTypesOnly)
{
    QStringList names;
    TppParameterDataTypeInfo::GetEnumNames(names);
    EXPECT_EQ(
        names.join(QLatin1Char(',')),
        QStringLiteral("dtBoolean,dtDate,dtTime,dtDateTime,dtInteger,dtSingle,dtDouble,dtCurrency,dtString,"
                       "dtLargeInt"));
    EXPECT_FALSE(TppParameterDataTypeInfo::IsValidType(static_cast<TppDataType>(40)));

    // The type is not set here, so the dtString expected further down is also the type a new
    // parameter starts with.
    TppParameter parameter;
    parameter.SetValue(QStringLiteral("kept"));
    // Caught by hand instead of with EXPECT_THROW, because the message has to be compared too.
    try {
        parameter.SetDataType(dtExtended);
        FAIL() << "dtExtended was taken";
    } catch (const EParameterError& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("TppParameter.SetDataType: dtExtended data type is not supported"));
    }
    EXPECT_EQ(parameter.GetDataType(), dtString);
    EXPECT_EQ(parameter.GetValue().AsString(), QStringLiteral("kept"));
}

// Changing the type carries the current value over: what cannot be converted falls back to a
// default for the new type and raises nothing. SetValue on a typed parameter is stricter, as
// AFailedConversionLeavesValueAndUpdateCount shows.
TEST(ppParameterTest, ChangingTheTypeConvertsTheValue)
{
    TppParameter parameter;
    parameter.SetDataType(dtInteger);
    EXPECT_EQ(VarType(parameter.GetValue()), varInteger);
    EXPECT_EQ(parameter.GetValue().AsInteger(), 0) << "the empty string becomes 0";
    // The way back is not a plain number format: integer 0 gives an empty text, not "0". An
    // untouched parameter switched to dtInteger and back therefore ends as empty as it began.
    parameter.SetDataType(dtString);
    EXPECT_EQ(parameter.GetValue().AsString(), QString()) << "0 becomes the empty string";
    parameter.SetValue(QStringLiteral("no number"));
    parameter.SetDataType(dtDouble);
    EXPECT_EQ(parameter.GetValue().AsDouble(), 0.0) << "a failed conversion gives 0";

    // The value passes from 0.0 through text to a date and comes out as the current day, not as
    // day zero.
    parameter.SetDataType(dtString);
    parameter.SetDataType(dtDate);
    EXPECT_EQ(parameter.GetValue().AsDateTime(), Date());
    // 45000.0 is a whole day number without a time part, so an equal value after the change to
    // dtDateTime shows that neither the day nor the time moved.
    parameter.SetValue(VarFromDateTime(45000.0));
    parameter.SetDataType(dtDateTime);
    EXPECT_EQ(parameter.GetValue().AsDateTime(), 45000.0) << "date to date-time keeps the date";
}

// The GetAs and SetAs methods convert between the stored value and the type asked for. Reading
// falls back to 0, false or an empty text where the stored value does not fit, so these getters
// can be called whatever the parameter holds in the cases below.
TEST(ppParameterTest, TypedAccessorsFollowTheDataType)
{
    TppParameter parameter;
    // The parameter is still dtString here, so each text is stored as it stands and judged when it
    // is read. "yes" counts as false: only the spellings marked true in this table are expected to
    // read as true.
    const struct {
        const char* Text;
        bool Expected;
    } booleans[] = {{"true", true}, {"TRUE", true}, {"1", true}, {"T", true}, {"yes", false}, {"0", false}};
    for (const auto& c : booleans) {
        parameter.SetValue(QString::fromLatin1(c.Text));
        EXPECT_EQ(parameter.GetAsBoolean(), c.Expected) << c.Text;
    }
    // The whole text must be a number. A reader that stopped at the first odd character would give
    // 12 here.
    parameter.SetValue(QStringLiteral("12x"));
    EXPECT_EQ(parameter.GetAsInteger(), 0) << "bad integer text reads as 0";

    parameter.SetDataType(dtDouble);
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Rounding halves up would give
    // 3 for the first, and cutting off the fraction would give 3 for the second.
    parameter.SetValue(2.5);
    EXPECT_EQ(parameter.GetAsInteger(), 2);
    parameter.SetValue(3.5);
    EXPECT_EQ(parameter.GetAsInteger(), 4);

    parameter.SetDataType(dtBoolean);
    // The text is turned into the parameter's own type before it is kept, so reading it back gives
    // the standard spelling "True" and not the "t" that went in.
    parameter.SetAsString(QStringLiteral("t"));
    EXPECT_TRUE(parameter.GetValue().AsBoolean());
    EXPECT_EQ(parameter.GetAsString(), QStringLiteral("True"));

    parameter.SetDataType(dtDate);
    parameter.SetAsInteger(45000);
    EXPECT_EQ(parameter.GetValue().AsDateTime(), 45000.0) << "an integer becomes that day";

    // Null is kept as null although the type is dtDate. The typed getters then answer with their
    // empty value instead of raising.
    parameter.SetValue(Null());
    EXPECT_TRUE(parameter.IsNull());
    EXPECT_EQ(parameter.GetAsString(), QString());
    EXPECT_EQ(parameter.GetAsInteger(), 0);
}

// SetValue has to convert before it stores, and has to end its update even when the conversion
// raises. Otherwise the 7 would be lost, or IsUpdating would stay true after the exception.
TEST(ppParameterTest, AFailedConversionLeavesValueAndUpdateCount)
{
    TppParameter parameter;
    parameter.SetDataType(dtLargeInt);
    parameter.SetValue(int64_t(7));
    EXPECT_ANY_THROW(parameter.SetValue(QStringLiteral("seven")));
    EXPECT_EQ(parameter.GetValue().AsInt64(), 7);
    EXPECT_FALSE(parameter.IsUpdating());
}

// The handler writes to the parameter that is just announcing its change. Without a guard the
// inner write would fire the event again and recurse without end; with it the event comes once and
// the outer value stays.
TEST(ppParameterTest, AValueSetInsideTheChangeEventIsIgnored)
{
    TppParameter parameter;
    int calls = 0;
    parameter.OnValueChange = [&](TObject*) {
        ++calls;
        parameter.SetValue(QStringLiteral("inner"));
    };
    parameter.SetValue(QStringLiteral("outer"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(parameter.GetValue().AsString(), QStringLiteral("outer"));
}

// Equality compares names by exact case, unlike the lookup in a list, which ignores case. Each
// step changes one thing, so a failure points to the name or to the value.
TEST(ppParameterTest, EqualToComparesExactNamesTypesAndValues)
{
    TppParameter a, b;
    a.SetName(QStringLiteral("Cidade"));
    b.SetName(QStringLiteral("cidade"));
    EXPECT_FALSE(a.EqualTo(&b));
    b.SetName(QStringLiteral("Cidade"));
    EXPECT_TRUE(a.EqualTo(&b));
    b.SetValue(QStringLiteral("Recife"));
    EXPECT_FALSE(a.EqualTo(&b));
    // Assign brings over the value that differed one step before, so the two are equal again.
    a.Assign(&b);
    EXPECT_TRUE(a.EqualTo(&b));
}

// A parameter answers to its Name and to its UserName, and the list is searched in order.
// Removing, adding and looking up all go by the same names, ignoring case.
TEST(ppParameterListTest, NamesAreLookedUpIgnoringCaseUserNameFirst)
{
    TppParameterList list;
    // "b" fits the Name of the first parameter and the UserName of the second. The first is
    // expected, so the place in the list decides and not the kind of name that matched.
    TppParameter* first = list.Add(QStringLiteral("B"));
    first->SetUserName(QStringLiteral("A"));
    list.Add(QStringLiteral("C"))->SetUserName(QStringLiteral("B"));
    EXPECT_EQ(list.GetItemForName(QStringLiteral("b")), first) << "the first match wins";
    EXPECT_TRUE(list.InList(QStringLiteral("a")));
    try {
        // "c" is taken by the second parameter's Name "C", although its UserName is "B". The
        // refusal leaves the count at 2, and the message repeats the name as it was asked for.
        list.Add(QStringLiteral("c"));
        FAIL() << "a taken name was added";
    } catch (const EParameterError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TppParameterList.Add: a Parameter named, c, already exists."));
    }
    EXPECT_EQ(list.GetCount(), 2);

    // With insert mode off, an unknown name raises. With it on, the same call hands out a
    // parameter that is not yet in the list, as the next test shows.
    list.SetInsertMode(false);
    try {
        list.GetItemForName(QStringLiteral("Nada"));
        FAIL() << "an unknown name was found";
    } catch (const EParameterError& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("TppParameterList.GetItemForName: No parameter named, Nada, exists"));
    }
    // "A" is the first parameter's UserName, so removal too accepts either name.
    list.Remove(QStringLiteral("A"));
    EXPECT_EQ(list.GetCount(), 1);
}

// In insert mode an unknown name yields a parameter that stays outside the list until a value is
// written to it. A misspelt name that is only read therefore leaves no entry behind.
TEST(ppParameterListTest, InsertModeAddsOnWriteOnly)
{
    TppParameterList list;
    EXPECT_EQ(list.GetValueForName(QStringLiteral("Novo")).AsString(), QString());
    EXPECT_EQ(list.GetCount(), 0) << "reading adds nothing";

    // The write is what puts the parameter into the list. Its type is still dtString, so the
    // integer 3 is kept as the text "3".
    list.GetItemForName(QStringLiteral("Novo"))->SetValue(int32_t(3));
    ASSERT_EQ(list.GetCount(), 1);
    TppParameter* adopted = list.GetParameterForIndex(0);
    EXPECT_EQ(adopted->GetName(), QStringLiteral("Novo"));
    EXPECT_EQ(adopted->GetDataType(), dtString);
    EXPECT_EQ(adopted->GetValue().AsString(), QStringLiteral("3"));

    // The earlier parameter now belongs to the list, so the next unknown name must get another
    // object. Handing out the same one again would rename or overwrite an entry in use.
    TppParameter* fresh = list.GetItemForName(QStringLiteral("Outro"));
    EXPECT_NE(fresh, adopted);
    EXPECT_EQ(list.GetCount(), 1);
    // A second write to the adopted parameter changes its value only; adding it again would make
    // the count 2.
    adopted->SetValue(QStringLiteral("4"));
    EXPECT_EQ(list.GetCount(), 1) << "the adopted parameter no longer feeds the list";
}

// Assign makes a full copy. AssignValues keeps the target's own parameters and takes over a value
// where the name fits, ignoring case, and the type is the same.
TEST(ppParameterListTest, AssignCopiesAndAssignValuesMatchesByNameAndType)
{
    TppParameterList source;
    source.Add(QStringLiteral("Cidade"), dtString, QStringLiteral("Recife"));
    source.Add(QStringLiteral("Qtd"), dtInteger, int32_t(7));
    TppParameterList copy;
    copy.Assign(&source);
    EXPECT_TRUE(copy.EqualTo(&source));

    TppParameterList target;
    // "cidade" is dtString on both sides, so "Olinda" gives way to "Recife". "QTD" is dtDouble
    // here and dtInteger in the source, so it keeps 1.0 and does not become 7.
    target.Add(QStringLiteral("cidade"), dtString, QStringLiteral("Olinda"));
    target.Add(QStringLiteral("QTD"), dtDouble, 1.0);
    target.AssignValues(&source);
    EXPECT_EQ(target.GetValueForName(QStringLiteral("Cidade")).AsString(), QStringLiteral("Recife"));
    EXPECT_EQ(target.GetValueForName(QStringLiteral("Qtd")).AsDouble(), 1.0)
        << "another type keeps its value";
    // Values alone do not make the lists equal: the names differ in case, and one type differs.
    EXPECT_FALSE(target.EqualTo(&source));
}

// Writes a module holding a list and its parameters, reads it into a new module, and writes that
// again. The parameters belong to the module as owner and to the list as parent, and the parent
// link is what brings them back into the list.
TEST(ppParameterListTest, StreamsWithTheListAsParent)
{
    // Reading without an existing root makes the module from its stored class name, so the class
    // has to be known first.
    RegisterClasses({TDataModule::ClassInfo()});
    TDataModule module(nullptr);
    module.SetName(QStringLiteral("dm"));
    auto* list = new TppParameterList(&module);
    list->SetName(QStringLiteral("ppParameterList1"));
    // The values are picked for what could get lost on the way: a quote inside a text, a negative
    // number, 2 to the power of 40, which does not fit in 32 bits, and types whose values are
    // neither plain integers nor texts.
    const struct {
        const char* Name;
        TppDataType DataType;
        Variant Value;
    } cases[] = {{"pTexto", dtString, Variant(QStringLiteral("O'Brien"))},
                 {"pInteiro", dtInteger, Variant(int32_t(-12))},
                 {"pGrande", dtLargeInt, Variant(int64_t(1) << 40)},
                 {"pDouble", dtDouble, Variant(1.25)},
                 {"pMoeda", dtCurrency, Variant(Currency::FromRaw(12345))},
                 {"pData", dtDate, VarFromDateTime(45000.0)},
                 {"pLogico", dtBoolean, Variant(true)}};
    for (const auto& c : cases) {
        auto* parameter = new TppParameter(&module);
        parameter->SetName(QLatin1String(c.Name));
        // The type goes first, because SetValue converts to the type in force. Under the starting
        // dtString the values would be turned into text before their own type was set.
        parameter->SetDataType(c.DataType);
        parameter->SetValue(c.Value);
        parameter->SetParent(list);
    }
    // One property off its usual setting and one null value, so that the stream is shown to carry
    // both. Index 1 is pInteiro, whose -12 is dropped here.
    list->GetParameterForIndex(0)->SetBindable(false);
    list->GetParameterForIndex(1)->SetValue(Null());

    TBytesStream out;
    WriteComponentToStream(out, &module);
    const QByteArray text = ObjectBinaryToText(out.GetBytes());
    EXPECT_LT(text.indexOf("DataType = dtInteger"), text.indexOf("pGrande")) << text.constData();

    TBytesStream in(out.GetBytes());
    std::unique_ptr<TComponent> read(ReadComponentFromStream(in, nullptr));
    auto* readList = dynamic_cast<TppParameterList*>(read->FindComponent(QStringLiteral("ppParameterList1")));
    ASSERT_TRUE(readList);
    ASSERT_EQ(readList->GetCount(), std::ssize(cases));
    EXPECT_TRUE(readList->EqualTo(list));
    // Compares the kind of each value as well as its content: the large integer must come back as
    // a 64-bit integer and not as a double, and the null must still be null.
    for (int32_t i = 0; i < readList->GetCount(); ++i)
        EXPECT_EQ(VarType(readList->GetParameterForIndex(i)->GetValue()),
                  VarType(list->GetParameterForIndex(i)->GetValue()))
            << i;
    EXPECT_FALSE(readList->GetParameterForIndex(0)->GetBindable());
    EXPECT_TRUE(readList->GetParameterForIndex(1)->IsNull());

    // Equal bytes show more than equal values: reading has neither added a property nor changed
    // the order in which they are written.
    TBytesStream again;
    WriteComponentToStream(again, read.get());
    EXPECT_EQ(again.GetBytes(), out.GetBytes()) << "a read definition writes back unchanged";
}

// Drives the list through its script adapter, as a script would: properties and methods are found
// by name ignoring case, and arguments travel in a parameter list of pointers to local variables.
TEST(ppParameterListTest, ScriptsReachTheListsMembers)
{
    TppParameterList list;
    TppParameter* parameter = list.Add(QStringLiteral("Qtd"), dtInteger, int32_t(5));
    TraRTTIClass listAdapter = TraRTTIClassRegistry::GetRTTIClass(TppParameterList::ClassInfo());
    // The adapter must be the one made for the list itself; one found for a base class would not
    // know Count or Values.
    ASSERT_EQ(listAdapter->RefClass(), TppParameterList::ClassInfo());
    Variant value;
    ASSERT_TRUE(listAdapter->GetPropValue(&list, QStringLiteral("count"), &value));
    EXPECT_EQ(value.AsInteger(), 1);
    ASSERT_TRUE(listAdapter->SetPropValue(&list, QStringLiteral("InsertMode"), TraValue(false)));
    EXPECT_FALSE(list.GetInsertMode());

    // The slots hold addresses, not copies, so these variables must outlive the calls. Slot 0
    // takes the name and slot 1 carries the value, out when reading and in when writing.
    QString name = QStringLiteral("qtd");
    Variant result;
    std::unique_ptr<TraParamList> params = listAdapter->GetParams(QString());
    ASSERT_EQ(params->GetParamCount(), 2) << "the default access is Values";
    params->CreateValuePointer(0, &name);
    params->CreateValuePointer(1, &result);
    ASSERT_TRUE(listAdapter->CallMethod(&list, QString(), true, params.get()));
    EXPECT_EQ(result.AsInteger(), 5);
    // The same parameter list serves for writing: with the get flag false, the 9 now in slot 1
    // goes to the parameter that slot 0 names.
    result = Variant(int32_t(9));
    ASSERT_TRUE(listAdapter->CallMethod(&list, QStringLiteral("Values"), false, params.get()));
    EXPECT_EQ(parameter->GetValue().AsInteger(), 9);

    name = QStringLiteral("Ativo");
    TppDataType dataType = dtBoolean;
    // An integer 1 is handed in for a dtBoolean parameter, and the list converts it, so the new
    // parameter reads as true.
    Variant addedValue(int32_t(1));
    TObject* added = nullptr;
    params = listAdapter->GetParams(QStringLiteral("Add"));
    ASSERT_EQ(params->GetParamCount(), 4);
    params->CreateValuePointer(0, &name);
    params->CreateValuePointer(1, &dataType);
    params->CreateValuePointer(2, &addedValue);
    // The last slot takes the method's result, here the parameter that was added.
    params->CreateValuePointer(3, &added);
    ASSERT_TRUE(listAdapter->CallMethod(&list, QStringLiteral("add"), true, params.get()));
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(added, list.GetParameterForIndex(1));
    EXPECT_TRUE(list.GetParameterForIndex(1)->GetValue().AsBoolean());

    name = QStringLiteral("ATIVO");
    params = listAdapter->GetParams(QStringLiteral("Remove"));
    params->CreateValuePointer(0, &name);
    ASSERT_TRUE(listAdapter->CallMethod(&list, QStringLiteral("Remove"), true, params.get()));
    EXPECT_EQ(list.GetCount(), 1);

    TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(TppParameter::ClassInfo());
    // Writing AsString goes through the conversion to the parameter's type: the text "42" comes
    // out of Value as the integer 42.
    ASSERT_TRUE(adapter->SetPropValue(parameter, QStringLiteral("AsString"), TraValue(QStringLiteral("42"))));
    ASSERT_TRUE(adapter->GetPropValue(parameter, QStringLiteral("Value"), &value));
    EXPECT_EQ(value.AsInteger(), 42);
}

// The report makes its list when it is first asked for and keeps it. The list sits beside the
// report under the same owner, so it is streamed as a component of its own and has to be taken
// over on reading and freed by the report.
TEST(ppParameterListTest, TheReportOwnsItsListAndPassesValueChangesOn)
{
    RegisterClasses({TDataModule::ClassInfo()});
    TDataModule module(nullptr);
    module.SetName(QStringLiteral("dm"));
    auto* report = new TppReport(&module);
    report->SetName(QStringLiteral("ppReport1"));
    TppParameterList* list = report->GetParameters();
    ASSERT_EQ(report->GetParameters(), list) << "made once";
    EXPECT_EQ(list->GetOwner(), &module);
    EXPECT_EQ(list->GetParent(), report);
    EXPECT_EQ(report->GetChildCount(), 0) << "the list is no band or group child";
    list->Add(QStringLiteral("Cidade"), dtString, QStringLiteral("Recife"));
    EXPECT_EQ(report->FindUserObject(QStringLiteral("CIDADE")), list->GetParameterForIndex(0));

    TppCommunicator listener(nullptr);
    // The listener names the one event it wants; a communicator is sent only what its set holds.
    listener.SetEventNotifies(TppEvents{static_cast<uint8_t>(ppevParameterValueChange)});
    std::vector<TppCommunicator*> senders;
    listener.OnEventNotify = [&](TObject*, TppCommunicator* aSender, int32_t aEventID, TraParamList*) {
        if (aEventID == ppevParameterValueChange)
            senders.push_back(aSender);
    };
    report->AddEventNotify(&listener);
    // The change travels from the parameter through the list to the report's listeners. The sender
    // must still be the parameter, so that a listener can tell which one changed.
    list->GetParameterForIndex(0)->SetValue(QStringLiteral("Olinda"));
    EXPECT_EQ(senders, std::vector<TppCommunicator*>{list->GetParameterForIndex(0)});
    // The listener is declared after the module and so is destroyed before it; it is taken off the
    // report while both still exist.
    report->RemoveEventNotify(&listener);

    TBytesStream out;
    WriteComponentToStream(out, &module);
    TBytesStream in(out.GetBytes());
    std::unique_ptr<TComponent> read(ReadComponentFromStream(in, nullptr));
    auto* readReport = dynamic_cast<TppReport*>(read->FindComponent(QStringLiteral("ppReport1")));
    ASSERT_TRUE(readReport);
    // This call must find the list that was streamed. A report that made a fresh one here would
    // give an empty list under another name.
    TppParameterList* readList = readReport->GetParameters();
    EXPECT_EQ(readList->GetName(), list->GetName()) << "the streamed list is taken over";
    EXPECT_TRUE(readList->EqualTo(list));

    // The list's owner is the module, which lives on, so the report has to free the list itself. A
    // name still found here would be a list left behind.
    delete readReport;
    EXPECT_FALSE(read->FindComponent(list->GetName())) << "the list dies with its report";
}

} // namespace

namespace {

// The search expression and the value are two views of the same data. Setting the value writes the
// expression, and an operator that takes several values lets one expression stand for all of them.
TEST(ppParameterTest, SearchSettingsMirrorTheValueAndHoldSeveralValues)
{
    TppParameter parameter;
    parameter.SetDataType(dtInteger);
    parameter.SetValue(int32_t(7));
    EXPECT_EQ(parameter.GetAutoSearchSettings()->GetSearchExpression(), QStringLiteral("7"));

    parameter.GetAutoSearchSettings()->SetSearchOperator(soBetween);
    // With soBetween, "1,5" is split at the comma into the integers 1 and 5. GetValue gives the
    // first, GetValues goes by index from 0, and index 2 raises.
    parameter.GetAutoSearchSettings()->SetSearchExpression(QStringLiteral("1,5"));
    EXPECT_EQ(parameter.GetValueCount(), 2);
    EXPECT_EQ(parameter.GetValue().AsInteger(), 1);
    EXPECT_EQ(parameter.GetValues(1).AsInteger(), 5);
    EXPECT_THROW(parameter.GetValues(2), EStringListError) << "past the end";

    // The operator is left as it starts, so the comma is part of the text. Splitting here would
    // cut the value to "a".
    TppParameter text;
    text.GetAutoSearchSettings()->SetSearchExpression(QStringLiteral("a, b"));
    EXPECT_EQ(text.GetValue().AsString(), QStringLiteral("a, b")) << "a single string value is the text itself";
}

// Builds the same parameter under a decimal comma and under a decimal point. The stored bytes must
// be equal, so a definition saved on one machine reads the same on another.
TEST(ppParameterTest, SettingsAndChoicesStreamTheSameUnderEveryLocale)
{
    RegisterClasses({TDataModule::ClassInfo()});
    // The format settings are shared by the whole program, so the current ones are kept to be put
    // back.
    const TFormatSettings saved = FormatSettings();
    const auto write = [](const TFormatSettings& aSettings) {
        SetFormatSettings(aSettings);
        TDataModule module(nullptr);
        module.SetName(QStringLiteral("dm"));
        auto* list = new TppParameterList(&module);
        list->SetName(QStringLiteral("ppParameterList1"));
        auto* parameter = new TppParameter(&module);
        parameter->SetName(QStringLiteral("pValor"));
        parameter->SetDataType(dtDouble);
        parameter->SetParent(list);
        TppAutoSearchSettings* settings = parameter->GetAutoSearchSettings();
        settings->SetEnabled(true);
        settings->SetSearchOperator(soInList);
        // Where the comma is the decimal sign it cannot also part the items, so each number is
        // quoted: "1,5","2,5" means 1.5 and 2.5, as does 1.5,2.5 under the other settings.
        settings->SetSearchExpression(aSettings.DecimalSeparator == u',' ? QStringLiteral("\"1,5\",\"2,5\"")
                                                                         : QStringLiteral("1.5,2.5"));
        parameter->GetLookupList()->Add(QStringLiteral("Um e meio=1.5"));
        parameter->GetLookupSettings()->SetSortOrder(ppLookup::soValue);
        TBytesStream out;
        WriteComponentToStream(out, &module);
        return out.GetBytes();
    };
    const QByteArray brazilian = write(TFormatSettings::PtBR());
    const QByteArray invariant = write(TFormatSettings::Invariant());
    // Put back before the checks, so a failed assertion cannot leave the changed settings to later
    // tests. The Brazilian bytes are then also read under settings other than those they were
    // written for.
    SetFormatSettings(saved);
    EXPECT_EQ(brazilian, invariant) << ObjectBinaryToText(brazilian).constData();

    const QByteArray text = ObjectBinaryToText(brazilian);
    // The expression is expected ahead of the type, so a reader meets it while the parameter still
    // has its starting type. Values of the final type can be asked for only once DataType has been
    // read.
    EXPECT_LT(text.indexOf("AutoSearchSettings.SearchExpression"), text.indexOf("DataType")) << text.constData();
    TBytesStream in(brazilian);
    std::unique_ptr<TComponent> read(ReadComponentFromStream(in, nullptr));
    auto* parameter = dynamic_cast<TppParameter*>(read->FindComponent(QStringLiteral("pValor")));
    ASSERT_TRUE(parameter);
    EXPECT_TRUE(parameter->GetAutoSearchSettings()->GetEnabled());
    ASSERT_EQ(parameter->GetValueCount(), 2);
    EXPECT_EQ(parameter->GetValues(1).AsDouble(), 2.5);
    EXPECT_EQ(parameter->GetLookupList()->GetValueForIndex(0), QStringLiteral("1.5"));
    EXPECT_EQ(parameter->GetLookupSettings()->GetSortOrder(), ppLookup::soValue);
}

// A stored PickList must fill the same list that LookupList gives, and must be written back as
// LookupList. GetPickList stays as a second way to the same entries.
TEST(ppParameterTest, OlderDefinitionsKeepTheirChoicesAsPickList)
{
    RegisterClasses({TDataModule::ClassInfo()});
    const QByteArray text = "object dm: TDataModule\n"
                            "  object ppParameterList1: TppParameterList\n"
                            "    object pUF: TppParameter\n"
                            "      PickList.Strings = (\n"
                            "        'PE'\n"
                            "        'PB')\n"
                            "      UserName = 'UF'\n"
                            "    end\n"
                            "  end\n"
                            "end\n";
    TBytesStream in(ObjectTextToBinary(text));
    std::unique_ptr<TComponent> read(ReadComponentFromStream(in, nullptr));
    auto* parameter = dynamic_cast<TppParameter*>(read->FindComponent(QStringLiteral("pUF")));
    ASSERT_TRUE(parameter);
    ASSERT_EQ(parameter->GetLookupList()->GetCount(), 2);
    EXPECT_EQ(parameter->GetPickList()->GetStrings(1), QStringLiteral("PB"));

    TBytesStream out;
    WriteComponentToStream(out, read.get());
    const QByteArray written = ObjectBinaryToText(out.GetBytes());
    EXPECT_EQ(written.indexOf("PickList"), -1) << "written under its own name only";
    EXPECT_NE(written.indexOf("LookupList.Strings"), -1) << written.constData();
}

// Follows the search criterion that a parameter puts into the report: made at the start of a
// print, kept in step with the value both ways, and gone when either side is deleted.
TEST(ppParameterTest, EachPrintMakesTheCriterionAnewAndItsAnswerFlowsBack)
{
    RegisterClasses({TDataModule::ClassInfo()});
    TDataModule module(nullptr);
    auto* report = new TppReport(&module);
    report->SetName(QStringLiteral("ppReport1"));
    TppParameterList* list = report->GetParameters();
    TppParameter* parameter = list->Add(QStringLiteral("Cidade"), dtString, QStringLiteral("Recife"));
    // This second parameter never has its search enabled, so the count of 1 below also shows that
    // it gets no criterion.
    list->Add(QStringLiteral("Outro"));
    EXPECT_FALSE(list->ContainsAutoSearch());
    parameter->GetAutoSearchSettings()->SetEnabled(true);
    parameter->GetAutoSearchSettings()->SetMandatory(false);
    EXPECT_TRUE(list->ContainsAutoSearch());

    // The second pass must drop the criterion of the first before making its own; otherwise the
    // report would hold two for one parameter.
    for (int run = 0; run < 2; ++run) {
        list->InitializeForReport(report);
        ASSERT_EQ(report->GetAutoSearchFieldCount(), 1) << "the old criterion goes, run " << run;
    }
    // Fetched after the loop, since the criterion made in the first pass no longer exists.
    TppAutoSearchField* field = report->GetAutoSearchField(0);
    EXPECT_EQ(parameter->GetAutoSearchField(), field);
    EXPECT_EQ(field->GetFieldAlias(), QStringLiteral("Cidade"));
    EXPECT_EQ(field->GetSearchExpression(), QStringLiteral("Recife"));
    EXPECT_FALSE(field->GetMandatory());

    int changes = 0;
    // One answer must give one change event. If the parameter wrote back to the criterion and that
    // answered again, the count would be higher.
    parameter->OnValueChange = [&](TObject*) { ++changes; };
    field->SetSearchExpression(QStringLiteral("Olinda"));
    EXPECT_EQ(parameter->GetValue().AsString(), QStringLiteral("Olinda"));
    EXPECT_EQ(changes, 1);
    parameter->SetValue(QStringLiteral("Caruaru"));
    EXPECT_EQ(field->GetSearchExpression(), QStringLiteral("Caruaru")) << "the criterion follows the value";

    // Deleting the criterion has to clear the parameter's pointer and the report's entry; either
    // one left would point to freed memory.
    delete field;
    EXPECT_EQ(parameter->GetAutoSearchField(), nullptr);
    EXPECT_EQ(report->GetAutoSearchFieldCount(), 0);
    // A new criterion is made first, so that deleting the parameter has something to take along.
    list->InitializeForReport(report);
    delete parameter;
    EXPECT_EQ(report->GetAutoSearchFieldCount(), 0) << "the criterion goes with its parameter";
}

// Covers adding a whole list, removing by several names at once and adding without a name.
TEST(ppParameterListTest, CopiesRemovalsAndNamedParameters)
{
    TppParameterList source;
    source.Add(QStringLiteral("A"), dtInteger, int32_t(1));
    source.Add(QStringLiteral("B"), QStringLiteral("b"));
    source.Add(QStringLiteral("C"));
    TppParameterList list;
    list.Add(&source);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetItemForName(QStringLiteral("a"))->GetValue().AsInteger(), 1);
    // Names that match go, ignoring case, and a name that matches nothing is passed over. Of A, B
    // and C only B stays.
    list.Remove({QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("none")});
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetParameterForIndex(0)->GetName(), QStringLiteral("B"));
    EXPECT_EQ(list.GetParameterForIndex(0)->GetDataType(), dtString);
    EXPECT_EQ(list.GetParameterForIndex(0)->GetValue().AsString(), QStringLiteral("b"));

    // Without a name the list makes one itself, and a different one each time, so both parameters
    // can still be told apart.
    TppParameter* named = list.Add();
    EXPECT_EQ(named->GetParent(), &list);
    EXPECT_FALSE(named->GetName().isEmpty());
    EXPECT_NE(list.Add()->GetName(), named->GetName());
}

} // namespace

namespace {

// Stored definitions come from files: odd types, values and expressions give
// a clear error or a sane value, never a crash.
TEST(ppParameterTest, OddStoredParametersReadSafely)
{
    RegisterClasses({TDataModule::ClassInfo()});
    // The first two cases must stop the reading with an exception: a type the parameter refuses
    // and a value that does not convert. The last two must read through, because an expression is
    // free text that a user may have typed.
    const struct {
        const char* Name;
        const char* Properties;
        bool Raises;
    } cases[] = {
        {"a refused type with a value", "DataType = dtBLOB\n      Value = 'x'\n", true},
        {"a value of another kind", "DataType = dtInteger\n      Value = 'doze'\n", true},
        {"an expression that is no number",
         "AutoSearchSettings.SearchExpression = 'abc'\n      AutoSearchSettings.SearchOperator = soBetween\n"
         "      DataType = dtInteger\n",
         false},
        {"unbalanced quotes", "AutoSearchSettings.SearchExpression = '\"1,5'\n      DataType = dtDouble\n", false},
    };
    for (const auto& c : cases) {
        const QByteArray text = QByteArray("object dm: TDataModule\n"
                                           "  object ppParameterList1: TppParameterList\n"
                                           "    object pX: TppParameter\n      ") +
                                c.Properties + "    end\n  end\nend\n";
        TBytesStream in(ObjectTextToBinary(text));
        std::unique_ptr<TComponent> read;
        if (c.Raises) {
            // The call raises before reset gets a pointer, so read stays empty and there is
            // nothing further to look at.
            EXPECT_THROW(read.reset(ReadComponentFromStream(in, nullptr)), Exception) << c.Name;
            continue;
        }
        ASSERT_NO_THROW(read.reset(ReadComponentFromStream(in, nullptr))) << c.Name;
        auto* parameter = dynamic_cast<TppParameter*>(read->FindComponent(QStringLiteral("pX")));
        ASSERT_TRUE(parameter) << c.Name;
        // Asks for each value the parameter claims to have, so a count that does not agree with
        // the split expression shows up as an exception.
        for (int32_t i = 0; i < parameter->GetValueCount(); ++i)
            EXPECT_NO_THROW(parameter->GetValues(i)) << c.Name;
        EXPECT_NO_THROW(parameter->GetAutoSearchSettings()->GetSearchExpression()) << c.Name;
    }
}

} // namespace

// The search and lookup settings publish their pipeline: set and read by
// name, stored only under its name (DataPipelineName), and dropped when the
// pipeline goes.
TEST(ppParameterTest, TheSettingsPipelineIsReachedByNameAndStoredByItsName)
{
    // Pins the published names of both settings classes, since stored definitions and scripts find
    // the properties by these names.
    PublishedTable::ExpectNames(TppAutoSearchSettings::ClassInfo(),
                                {"DataPipeline", "Enabled", "FieldAlias", "LogicalPrefix", "Mandatory",
                                 "SearchExpression", "SearchOperator", "ShowAllValues"});
    PublishedTable::ExpectNames(TppLookupSettings::ClassInfo(),
                                {"DataPipeline", "NameField", "DisplayType", "SortOrder", "ValueField"});
    TPipelineForm form;
    TPipelineTable cities = form.AddTable(QStringLiteral("Cidades"), {{"NOME", ftString, 20}},
                                          {{Variant(QStringLiteral("Recife"))}});
    auto* parameter = new TppParameter(form.Form());
    parameter->SetName(QStringLiteral("pCidade"));
    const struct {
        QByteArray Path;
        TPersistent* Settings;
    } settings[] = {{"AutoSearchSettings", parameter->GetAutoSearchSettings()},
                    {"LookupSettings", parameter->GetLookupSettings()}};
    // The pipeline is set through the published property and not through a setter, so the test
    // takes the same way as a caller that knows only the name.
    for (const auto& s : settings)
        SetObjectProp(s.Settings, "DataPipeline", cities.Pipeline);
    const QByteArray written = PublishedTable::Written(parameter);
    for (const auto& s : settings) {
        SCOPED_TRACE(s.Path.constData());
        EXPECT_EQ(GetObjectProp(s.Settings, "DataPipeline"), cities.Pipeline);
        EXPECT_TRUE(
            written.contains(s.Path + ".DataPipelineName = '" + cities.Pipeline->GetName().toUtf8() + "'"))
            << written.constData();
        // The trailing " = " keeps this from matching DataPipelineName, which does belong in the
        // text.
        EXPECT_FALSE(written.contains(s.Path + ".DataPipeline = "));
    }
    // The settings must let go when the pipeline is freed. After this line its pointer is only
    // compared with null through the property and never followed.
    delete cities.Pipeline;
    for (const auto& s : settings)
        EXPECT_EQ(GetObjectProp(s.Settings, "DataPipeline"), nullptr) << s.Path.constData();
}
