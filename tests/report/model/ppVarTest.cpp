// Variables, system variables and old calculations: counting on the engine's
// events, the roll-back of a record whose band moved to the next page, the
// calculation order, the 72-byte page record, string values that come back
// with their page, look-ahead totals, page texts and the conversion of old
// calculation components.

#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Forms.h"
#include "report/foundation/ppDisplayFormat.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppResourceManager.h"
#include "report/model/ppVar.h"
#include "tests/report/model/PipelineFixture.h"
#include "tests/report/model/ReportFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Components are constructed with the form that Tables provides, and nothing in the fixture
// deletes Report, Band or the added components.
class ppVarTest : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration, so EngineScope and Tables exist
    // before Report asks for Tables.Form(). Band needs a finished Report and is therefore set in
    // the body. Keep that order when adding members.
    ppVarTest() : Report(new TTestReport(Tables.Form())) { Band = AddTestBand(Report, 5); }
    // Printing is switched off while Tables and EngineScope still exist, since members are
    // destroyed after this body has run.
    ~ppVarTest() override { Report->SetPrinting(false); }

    template <class T> T* Add()
    {
        // The component is placed at the band's origin with a width of 30000; the conversion test
        // later expects this width on the converted component.
        auto* component = new T(Tables.Form());
        component->SetBand(Band);
        component->mmSetBounds(0, 0, 30000, 5000);
        return component;
    }

    // A variable adding the amounts, in the order they are traversed.
    TppVariable* Total(TppVarEventType aResetType, const std::vector<double>& aAmounts, size_t& aNext)
    {
        // The handler captures the amounts and the index by reference, so both must outlive the
        // calculations. It reads the amount at aNext without advancing it, which lets two totals
        // add the same amount for one record. An index past the end throws std::out_of_range from
        // at() instead of adding garbage.
        auto* total = Add<TppVariable>();
        total->SetDataType(dtCurrency);
        total->SetResetType(aResetType);
        total->OnCalc = [&aAmounts, &aNext](TObject*, Variant& aValue) {
            aValue = aValue + Variant(Currency(aAmounts.at(aNext)));
        };
        return total;
    }

    // One record more: the engine's traversal event, the report's pipeline
    // (when it has one) counting the record as the engine does.
    void Traverse(size_t& aNext)
    {
        // The pipeline counts from one while aNext is an index from zero: for the first record
        // aNext is 0 and the count is 1. The count is set before the event, so a variable that
        // looks at the pipeline during its calculation finds the current record.
        if (TppDataPipeline* pipeline = Report->GetDataPipeline())
            pipeline->SetTraversalCount(static_cast<int32_t>(aNext) + 1);
        Engine()->SendEventNotify(Engine(), ppevTraversal, nullptr);
        // The index moves on after the event, because the OnCalc handlers of the totals still read
        // the amount of the current record while it is sent.
        ++aNext;
    }

    TTestEngine* Engine() const { return Report->TestEngine(); }

    TTestEngineScope EngineScope;
    TPipelineForm Tables;
    TTestReport* Report;
    TTestBand* Band;
};

} // namespace

TEST_F(ppVarTest, ACountingVariableCountsTheTraversedRecordsUntilCleared)
{
    auto* count = Add<TppVariable>();
    count->SetDataType(dtInteger);
    count->OnCalc = [](TObject*, Variant& aValue) { aValue = Variant(aValue.AsInteger() + 1); };
    Report->SetPrinting(true);
    count->Init();
    // Taken after Init, so that the comparison below covers the three traversals alone.
    const int32_t resets = Engine()->ResetCount;
    for (int i = 0; i < 3; ++i)
        Engine()->SendEventNotify(Engine(), ppevTraversal, nullptr);
    EXPECT_EQ(count->GetAsInteger(), 3);
    EXPECT_EQ(Engine()->ResetCount, resets) << "a calculation never resets the generating engine";
    EXPECT_EQ(count->GetText(), QStringLiteral("3"));
    // No reset type was set on this variable, so the clearing shown here at the report's end is
    // the default behaviour.
    Engine()->SendEventNotify(Engine(), ppevReportEnd, nullptr);
    EXPECT_EQ(count->GetAsInteger(), 0);
}

TEST_F(ppVarTest, ARecordMovedToTheNextPageLeavesThisPagesTotalAndCountsOnTheNext)
{
    // Three records bring both totals to 10 + 20 + 30 = 60. The roll-back takes the 30 off again,
    // and after the page change the page total restarts at 30 while the running total returns to
    // 60. The fourth record then adds 5, giving 35 and 65.
    const std::vector<double> amounts = {10, 20, 30, 5};
    size_t next = 0;
    TppVariable* pageTotal = Total(vePageEnd, amounts, next);
    TppVariable* runningTotal = Total(veReportEnd, amounts, next);
    Report->SetPrinting(true);
    pageTotal->Init();
    runningTotal->Init();
    for (int i = 0; i < 3; ++i)
        Traverse(next);
    // The third record's band ran out of space before the totals printed.
    Engine()->SendEventNotify(Engine(), ppevBandOutOfSpace, nullptr);
    EXPECT_EQ(pageTotal->GetAsCurrency(), Currency(30));
    EXPECT_EQ(runningTotal->GetAsCurrency(), Currency(30));
    // The page end is sent by the report, not by the engine. By now next is 3, so another run of
    // OnCalc would add 5; the 30 expected below has to come from what was kept at the roll-back.
    Report->SendEventNotify(Report, ppevEndPage, nullptr);
    EXPECT_EQ(pageTotal->GetAsCurrency(), Currency(30)) << "the next page starts with the moved record";
    EXPECT_EQ(runningTotal->GetAsCurrency(), Currency(60)) << "the running total gets the record back";
    Traverse(next);
    EXPECT_EQ(pageTotal->GetAsCurrency(), Currency(35));
    EXPECT_EQ(runningTotal->GetAsCurrency(), Currency(65));
}

TEST_F(ppVarTest, VariablesOfABandCalculateInTheirCalcOrder)
{
    auto* first = Add<TppVariable>();
    auto* second = Add<TppVariable>();
    QStringList calculated;
    // The handlers leave the value alone and just note their turn, so the list shows the order of
    // calculation.
    first->OnCalc = [&](TObject*, Variant&) { calculated << QStringLiteral("first"); };
    second->OnCalc = [&](TObject*, Variant&) { calculated << QStringLiteral("second"); };
    // The variables start in the order they were added, 0 and 1. Moving the second to 0 pushes the
    // first to 1, so the orders stay distinct.
    second->SetCalcOrder(0);
    EXPECT_EQ(first->GetCalcOrder(), 1);
    Report->SetPrinting(true);
    // Init runs in the opposite order to the calculation expected below, so the order of Init
    // cannot account for the result.
    first->Init();
    second->Init();
    Engine()->SendEventNotify(Engine(), ppevTraversal, nullptr);
    EXPECT_EQ(calculated, QStringList({QStringLiteral("second"), QStringLiteral("first")}));
    Report->SetPrinting(false);

    auto* third = Add<TppVariable>();
    // With three variables in the band the valid orders are 0 to 2. A value outside is brought to
    // the nearest end: -5 gives 0 and 99 gives 2.
    third->SetCalcOrder(-5);
    EXPECT_EQ(third->GetCalcOrder(), 0);
    third->SetCalcOrder(99);
    EXPECT_EQ(third->GetCalcOrder(), 2);
}

TEST_F(ppVarTest, DataTypesValuesAndBlankZeros)
{
    auto* variable = Add<TppVariable>();
    for (TppDataType type : {dtBoolean, dtDate, dtInteger, dtCurrency, dtChar, dtString, dtLargeInt}) {
        variable->SetDataType(type);
        EXPECT_EQ(variable->GetDataType(), type);
    }
    // The loop ended with dtLargeInt, and the refused assignment leaves that type in place.
    variable->SetDataType(dtVariant);
    EXPECT_EQ(variable->GetDataType(), dtLargeInt) << "types above dtLargeInt are refused";

    variable->SetDataType(dtInteger);
    variable->SetValue(Variant(int32_t(7)));
    variable->SetValue(Null());
    variable->SetValue(Variant());
    EXPECT_EQ(variable->GetAsInteger(), 7) << "null and empty values change nothing";
    // A char variable keeps the first character of a longer string, here the x of "xyz", and an
    // empty string does not erase it.
    variable->SetDataType(dtChar);
    variable->SetValue(Variant(QStringLiteral("xyz")));
    variable->SetValue(Variant(QString()));
    EXPECT_EQ(variable->GetAsChar(), QChar(u'x'));

    Report->SetPrinting(true);
    // A currency value of 0 prints as empty text. The string "0" prints as it is, because blanking
    // looks at numeric values and not at how a text reads.
    variable->SetBlankWhenZero(true);
    variable->SetAsCurrency(Currency(0));
    EXPECT_TRUE(variable->GetText().isEmpty());
    variable->SetAsString(QString());
    variable->SetAsString(QStringLiteral("0"));
    EXPECT_EQ(variable->GetText(), QStringLiteral("0")) << "a string is never blanked";
}

TEST_F(ppVarTest, ThePageRecordIsSeventyTwoBytesWithTheExtendedAsTenBytes)
{
    auto* variable = Add<TppVariable>();
    TppCacheManager manager(nullptr);
    // The manager gets a list holding just this variable, which gives it a cache stream to save to
    // and restore from.
    manager.ResetCacheWithObjectList({variable});
    Report->SetPrinting(true);
    variable->Init();
    variable->SetDataType(dtExtended);
    variable->OnCalc = [](TObject*, Variant& aValue) { aValue = Variant(1.5); };
    // Computed directly, without an engine event, so the record holds a value that does not depend
    // on event timing.
    variable->Compute();
    variable->SaveToCache(0);
    // These two checks are ASSERTs because the buffer below is exactly 72 bytes long. One record
    // was saved, under index 0, so the stream is one record long.
    ASSERT_EQ(variable->GetCacheRecordSize(), 72);
    TStream* stream = variable->GetCacheStream();
    ASSERT_EQ(stream->GetSize(), 72);
    uint8_t bytes[72] = {};
    stream->Seek(0, soBeginning);
    stream->ReadBuffer(bytes, 72);
    const uint8_t extended[10] = {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F};
    // The value takes bytes 56 to 65 of the record. Comparing raw bytes fixes the stored layout,
    // which a save and restore through the same code would not reveal if both sides changed
    // together.
    EXPECT_EQ(std::memcmp(bytes + 56, extended, 10), 0) << "1.5 as 80-bit little-endian";
    // Overwriting the value first makes sure that the 1.5 read afterwards comes from the record
    // and is not left over in the variable.
    variable->SetAsExtended(0);
    variable->RestoreFromCache(0);
    EXPECT_EQ(variable->GetAsExtended(), 1.5L);
}

TEST_F(ppVarTest, AStringVariableComesBackWithItsPage)
{
    auto* text = Add<TppVariable>();
    int32_t pageStarts = 0;
    // The variable is set to calculate at the report's start and no traversal is sent, so the plus
    // signs below come from the calls of PageStart.
    text->SetCalcType(veReportStart);
    text->OnCalc = [&](TObject*, Variant& aValue) { aValue = aValue + Variant(QStringLiteral("+")); };
    TppCacheManager manager(nullptr);
    manager.ResetCacheWithObjectList({text});
    Report->SetPrinting(true);
    text->Init();
    for (int32_t page = 1; page <= 3; ++page) {
        // The page is started before it is saved, so the record of page n holds n plus signs: "+"
        // for page 1, "++" for page 2.
        text->PageStart();
        ++pageStarts;
        text->SaveToCache(page);
    }
    EXPECT_EQ(text->GetAsString(), QStringLiteral("+++")) << "a string calculates at every page start";
    // Going back to page 1 brings back "+", and the page start after it appends one more. Without
    // the restore the text would grow from "+++" to "++++".
    text->RestoreFromCache(1);
    text->PageStart();
    EXPECT_EQ(text->GetAsString(), QStringLiteral("++")) << "page 2 made again equals the first page 2";
}

TEST_F(ppVarTest, ALookAheadGroupTotalShowsTheFinalTotalInTheSecondPass)
{
    auto* group = new TppGroup(Tables.Form());
    group->SetReport(Report);
    TPipelineTable table = Tables.AddTable(QStringLiteral("Rows"), {{"V", ftInteger}}, {});
    Report->SetDataPipeline(table.Pipeline);
    const std::vector<double> amounts = {10, 20, 30};
    size_t next = 0;
    TppVariable* total = Total(veGroupEnd, amounts, next);
    total->SetResetComponent(group);
    // Turning look-ahead on also switches the report to two passes, since a header can show a
    // total of later records only after a first pass has collected it.
    total->SetLookAhead(true);
    EXPECT_EQ(Report->GetPassSetting(), psTwoPass);
    Report->SetPrinting(true);
    total->StartOfMainReport();
    total->Init();
    Engine()->ESInclude(TppEngineStates{esFirstPass});
    auto* header = new TppDrawVariable(nullptr);
    Traverse(next);
    // The command is filled after the first record, when the total is still 10. The two records
    // that follow raise the total to 60 and nothing here touches the command again, so the
    // variable itself must update it.
    total->PropertiesToDrawCommand(header);
    for (int i = 0; i < 2; ++i)
        Traverse(next);
    EXPECT_EQ(header->GetText(), total->GetText()) << "the first pass rewrites the header's total";
    Engine()->ESExclude(TppEngineStates{esFirstPass});
    Engine()->ESInclude(TppEngineStates{esSecondPass});
    // The running value is emptied before the second command is filled, so the 60 shown there
    // comes from the total kept in the first pass.
    total->Clear();
    auto* second = new TppDrawVariable(nullptr);
    total->PropertiesToDrawCommand(second);
    EXPECT_EQ(second->GetText(), ppFormat(QString(), dtCurrency, Variant(Currency(60))));
    total->EndOfMainReport();
    // The variable writes to a command after filling it, so the commands are deleted once
    // EndOfMainReport has been called.
    delete header;
    delete second;
}

TEST_F(ppVarTest, SystemVariablesShowPagesDatesAndDescriptions)
{
    auto* pages = Add<TppSystemVariable>();
    pages->SetVarType(vtPageSetDesc);
    EXPECT_EQ(Report->GetPassSetting(), psTwoPass);
    // Put back by hand, so that the next check can tell whether a page count switches the report
    // to two passes as well.
    Report->SetPassSetting(psOnePass);
    auto* count = Add<TppSystemVariable>();
    count->SetVarType(vtPageCount);
    EXPECT_EQ(Report->GetPassSetting(), psOnePass) << "a page count alone needs no second pass";
    auto* search = Add<TppSystemVariable>();
    search->SetVarType(vtSearchDesc);
    EXPECT_EQ(search->GetText(), ppLoadStr(1172));

    Engine()->SetAbsolutePageNo(3);
    Engine()->SetAbsolutePageCount(10);
    Report->SetPrinting(true);
    EXPECT_EQ(pages->GetText(), QStringLiteral("Página 3 de 10"));
    // The starting number shifts both figures by one less than itself: 3 + 5 - 1 = 7 and 10 + 5 -
    // 1 = 14.
    pages->SetStartingPageNo(5);
    EXPECT_EQ(pages->GetText(), QStringLiteral("Página 7 de 14"));
    auto* number = Add<TppSystemVariable>();
    number->SetVarType(vtPageNo);
    number->SetDisplayFormat(QStringLiteral("000"));
    EXPECT_EQ(number->GetText(), QStringLiteral("003"));
    EXPECT_EQ(number->GetDataType(), dtInteger);

    TppPage page(nullptr);
    page.SetPageNo(4);
    page.SetPageCount(9);
    auto* command = new TppDrawVar(nullptr);
    // The command is filled while the engine stands on page 3. Update then replaces the text with
    // the number of the page it was given, 4, still formatted with "000".
    number->PropertiesToDrawCommand(command);
    command->SetPage(&page);
    ASSERT_TRUE(command->IsUpdateable());
    command->Update();
    EXPECT_EQ(command->GetText(), QStringLiteral("004")) << "the page's number in the component's format";
}

TEST_F(ppVarTest, OldCalculationsPrintAndConvertToVariables)
{
    auto* calc = Add<TppCalc>();
    calc->SetCalcType(ctPageSet);
    auto* system = Add<TppSystemVariable>();
    system->SetVarType(vtPageSet);
    // A starting number of 1 leaves the page numbers unshifted, so both components should print
    // the same text.
    system->SetStartingPageNo(1);
    Engine()->SetAbsolutePageNo(2);
    Engine()->SetAbsolutePageCount(5);
    Report->SetPrinting(true);
    EXPECT_EQ(calc->GetText(), system->GetText());
    Report->SetPrinting(false);

    auto* custom = Add<TppCalc>();
    custom->SetCalcType(ctDate);
    // The date type implied by ctDate stays, and dtInteger is ignored until the calculation type
    // becomes ctCustom.
    custom->SetCustomType(dtInteger);
    EXPECT_EQ(custom->GetCustomType(), dtDate) << "only a custom calculation changes its type";
    custom->SetCalcType(ctCustom);
    int32_t calls = 0;
    custom->OnCalc = [&](TObject*) { custom->SetAsInteger(custom->GetAsInteger() + 1), ++calls; };
    Report->SetPrinting(true);
    custom->Init();
    for (int i = 0; i < 2; ++i)
        Engine()->SendEventNotify(Engine(), ppevTraversal, nullptr);
    EXPECT_EQ(calls, 2) << "a custom calculation is computed on each record";
    EXPECT_EQ(custom->GetText(), QStringLiteral("2"));
    Report->SetPrinting(false);

    custom->SetName(QStringLiteral("ppCalc2"));
    // Accepted this time, because the calculation is custom by now.
    custom->SetCustomType(dtInteger);
    custom->SetDisplayFormat(QStringLiteral("#,0"));
    calc->SetName(QStringLiteral("ppCalc1"));
    Band->Convert(3000);
    // The count is still three, the two calculations and the system variable, so conversion
    // replaces components instead of adding to them.
    ASSERT_EQ(Band->GetObjectCount(), 3);
    // Looked up by name instead of through the old pointers, because the name now belongs to a
    // converted component of another class.
    auto* converted = dynamic_cast<TppVariable*>(Tables.Form()->FindComponent(QStringLiteral("ppCalc2")));
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->GetDataType(), dtInteger);
    EXPECT_EQ(converted->GetDisplayFormat(), QStringLiteral("#,0"));
    // The old handler takes just the sender, so it is carried over to OldOnCalc and not to the
    // variable's two-argument OnCalc.
    EXPECT_TRUE(converted->OldOnCalc);
    auto* pageSet = dynamic_cast<TppSystemVariable*>(Tables.Form()->FindComponent(QStringLiteral("ppCalc1")));
    ASSERT_TRUE(pageSet);
    EXPECT_EQ(pageSet->GetVarType(), vtPageSet);
    EXPECT_EQ(pageSet->GetmmWidth(), 30000);
}

TEST_F(ppVarTest, OldStreamsNameTheCalculationTypeByFieldType)
{
    // The reader has to find the class named in the stream's text before it can create the module.
    RegisterClasses({TDataModule::ClassInfo()});
    struct TCase {
        const char* Ident;
        TppDataType Expected;
    };
    // The stream's DataType property holds a field type name, which ends up as the calculation's
    // custom type. The mapping is not one to one by name: ftCurrency becomes dtDouble, and
    // ftGraphic becomes dtDateTime.
    const TCase cases[] = {{"ftWord", dtInteger}, {"ftCurrency", dtDouble}, {"ftDate", dtDate},
                           {"ftGraphic", dtDateTime}};
    for (const TCase& c : cases) {
        const QByteArray text = QByteArrayLiteral("object dm: TDataModule\n  object ppCalc1: TppCalc\n    DataType = ") +
                                QByteArray(c.Ident) + QByteArrayLiteral("\n  end\nend\n");
        TBytesStream stream(ObjectTextToBinary(text));
        std::unique_ptr<TComponent> module(ReadComponentFromStream(stream, nullptr));
        // The calculation is found through the module, which is destroyed at the end of each
        // round, so the pointer must not be kept.
        auto* calc = dynamic_cast<TppCalc*>(module->FindComponent(QStringLiteral("ppCalc1")));
        ASSERT_TRUE(calc) << c.Ident;
        EXPECT_EQ(calc->GetCustomType(), c.Expected) << c.Ident;
    }
}

TEST_F(ppVarTest, ScriptsReachTheVariablesValues)
{
    auto* variable = Add<TppVariable>();
    TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(TppVariable::ClassInfo());
    ASSERT_EQ(adapter->RefClass(), TppVariable::ClassInfo());
    // The lower-case name shows that properties are found regardless of case. Setting the value
    // through it also changes the data type to dtInteger.
    ASSERT_TRUE(adapter->SetPropValue(variable, QStringLiteral("asinteger"), TraValue(int32_t(42))));
    EXPECT_EQ(variable->GetDataType(), dtInteger);
    Variant value;
    ASSERT_TRUE(adapter->GetPropValue(variable, QStringLiteral("Value"), &value));
    EXPECT_EQ(value.AsInteger(), 42);
    TraPropRec rec;
    ASSERT_TRUE(adapter->GetPropRec(TppVariable::ClassInfo(), QStringLiteral("OnCalc"), rec));
    std::unique_ptr<TraParamList> params = adapter->GetParams(QStringLiteral("OnCalc"));
    // Scripts see one parameter, although the C++ handler takes the sender as well as the value.
    ASSERT_EQ(params->GetParamCount(), 1);
    TraPropList events;
    adapter->GetEventList(TppVariable::ClassInfo(), events);
    // IndexOf gives -1 for a missing name: the handler kept for converted calculations is hidden
    // from the event list, while OnCalc is offered.
    EXPECT_EQ(events.IndexOf(QStringLiteral("OldOnCalc")), -1);
    EXPECT_GE(events.IndexOf(QStringLiteral("OnCalc")), 0);
}
