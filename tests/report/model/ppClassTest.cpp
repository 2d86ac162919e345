// The report, band and component bases: orders, clamps, anchors, columns,
// the no-data message, the page limit and the code-module trigger pairs.

#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPlainText.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppRTTI.h"
#include "platform/ui/Forms.h"
#include "report/foundation/ppUnits.h"
#include "report/foundation/ppUtils.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppDBPipe.h"
#include "report/model/ppMemo.h"
#include "tests/report/model/ReportFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <vector>

namespace {

// Gives each test a fresh report on a test engine. The helpers hang bands, components and
// listeners on it with Owner as their owner, and a test then drives the report through its setters
// and event calls and compares the getters, the page's draw commands or the ids gathered in
// Events. What the test engine counts (resets, completed traversals, the limit flag) shows what
// the report asked of it.
class ppClassTest : public ::testing::Test {
protected:
    ppClassTest() : Report(new TTestReport(&Owner)) {}

    // Bounds are in thousandths of a millimetre. The component joins its band first, so that the
    // bounds are set on a component that already has one.
    TppCustomComponent* AddComponent(TppBand* aBand, int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight)
    {
        auto* component = new TppCustomComponent(&Owner);
        component->SetBand(aBand);
        component->mmSetBounds(aLeft, aTop, aWidth, aHeight);
        return component;
    }

    // Every event id the report sends, in order.
    std::vector<int32_t> Listen(TppCommunicator* aSender)
    {
        // The ids gather in the fixture's Events, so call this before the action under test and
        // compare that member afterwards.
        auto* listener = new TppCommunicator(&Owner);
        TppEvents all;
        // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not
        // end.
        for (int id = 0; id < 256; ++id)
            all.Include(static_cast<uint8_t>(id));
        listener->SetEventNotifies(all);
        listener->OnEventNotify = [this](TObject*, TppCommunicator*, int32_t aEventID, TraParamList*) {
            Events.push_back(aEventID);
        };
        aSender->AddEventNotify(listener);
        return {};
    }

    // Members are built in this order and destroyed in reverse: the engine scope must stand before
    // the report is created, and must still stand while Owner goes.
    TTestEngineScope EngineScope;
    TComponent Owner{nullptr};
    TTestReport* Report;
    std::vector<int32_t> Events;
};

} // namespace

TEST_F(ppClassTest, BandsStayInRankOrderWhateverTheOrderTheyJoin)
{
    // The ranks join out of order, so a list that merely appended would give 10, 5, 1 and so on.
    for (int32_t rank : {10, 5, 1, 7, 2, 99999998, 3})
        AddTestBand(Report, rank);
    std::vector<int32_t> ranks;
    for (int32_t i = 0; i < Report->GetBandCount(); ++i)
        ranks.push_back(static_cast<TTestBand*>(Report->GetTheBand(i))->Rank);
    EXPECT_EQ(ranks, (std::vector<int32_t>{1, 2, 3, 5, 7, 10, 99999998}));
    // The band of rank 1 joined third, yet its index is 0: the index is the place in rank order,
    // not the order of joining.
    EXPECT_EQ(Report->GetTheBand(0)->GetIndex(), 0);
}

TEST_F(ppClassTest, ColumnsAndNoDataBehavioursAreCorrected)
{
    // Zero and negative counts both become 1, so a column count can serve as a divisor.
    Report->SetColumns(0);
    EXPECT_EQ(Report->GetColumns(), 1);
    Report->SetColumns(-3);
    EXPECT_EQ(Report->GetColumns(), 1);

    using B = TppNoDataBehaviors;
    // From is stored first and Set over it, because the outcome depends on what the report already
    // held.
    struct TCase {
        B From, Set, Expected;
    };
    // An empty set is refused and the old value stays. Of the two blank behaviours just one
    // survives, and when both are handed in the one not yet held wins: from ndBlankPage the result
    // is ndBlankReport, and from ndBlankReport it is ndBlankPage. ndMessageOnPage is dropped
    // beside ndBlankPage, and a set with no blank behaviour gains ndBlankPage.
    const TCase cases[] = {
        {B{ndBlankPage}, B{}, B{ndBlankPage}},
        {B{ndBlankPage}, B{ndBlankPage, ndMessageOnPage}, B{ndBlankPage}},
        {B{ndBlankPage}, B{ndBlankPage, ndBlankReport, ndMessageOnPage}, B{ndBlankReport, ndMessageOnPage}},
        {B{ndBlankReport}, B{ndBlankPage, ndBlankReport}, B{ndBlankPage}},
        {B{ndBlankReport}, B{ndMessageDialog}, B{ndMessageDialog, ndBlankPage}},
    };
    for (const TCase& c : cases) {
        // Each row sets its own starting value, so no row leans on the result of the row before.
        Report->SetNoDataBehaviors(c.From);
        Report->SetNoDataBehaviors(c.Set);
        EXPECT_EQ(Report->GetNoDataBehaviors(), c.Expected);
    }
}

TEST_F(ppClassTest, ColumnWidthIsCutToThePageAndLowersTheColumnCount)
{
    const int32_t printable = Report->GetPrintableWidth();
    // The expectations below divide this width, and with a width of zero they would prove nothing.
    ASSERT_GT(printable, 0);
    // In these units the float given to SetColumnWidth is the stored number itself, so no unit
    // conversion blurs the comparisons.
    Report->SetUnits(utMMThousandths);
    Report->SetColumns(3);
    EXPECT_EQ(Report->GetmmColumnWidth(), printable / 3);
    // A width beyond the page is cut to the printable width, and since only one such column fits,
    // the count falls from 3 to 1.
    Report->SetColumnWidth(static_cast<float>(printable + 5000));
    EXPECT_EQ(Report->GetmmColumnWidth(), printable);
    EXPECT_EQ(Report->GetColumns(), 1);
    Report->SetColumns(3);
    // With a printable width of 200000, for example, the column is 99990 wide: two take 199980 and
    // fit, a third would need 299970, so the count falls from 3 to 2.
    Report->SetColumnWidth(static_cast<float>(printable / 2 - 10));
    EXPECT_EQ(Report->GetColumns(), 2);
    TTestBand* band = AddTestBand(Report, 5);
    EXPECT_EQ(band->GetmmWidth(), printable / 2 - 10) << "a columnar band is one column wide";
}

TEST_F(ppClassTest, AssigningThePipelineSetsAutoStopAndTheSameOneChangesNothing)
{
    auto* pipeline = new TppDBPipeline(&Owner);
    // A report with a pipeline ends with its data, so assigning one turns AutoStop off, and taking
    // it away turns AutoStop on again.
    Report->SetDataPipeline(pipeline);
    EXPECT_FALSE(Report->GetAutoStop());
    // Counted after the first assignment, so that only a reset caused by assigning the same
    // pipeline again would show.
    const int32_t resets = Report->TestEngine()->ResetCount;
    Report->SetDataPipeline(pipeline);
    EXPECT_EQ(Report->TestEngine()->ResetCount, resets);
    Report->SetDataPipeline(nullptr);
    EXPECT_TRUE(Report->GetAutoStop());
    Report->SetDataPipeline(pipeline);
    // Deleting a pipeline that is still assigned must clear the report's pointer, which would
    // otherwise dangle, and it restores AutoStop just as assigning null does.
    delete pipeline;
    EXPECT_EQ(Report->GetDataPipeline(), nullptr);
    EXPECT_TRUE(Report->GetAutoStop());
}

TEST_F(ppClassTest, UpdatesNestAndDonePrintingFalseDoesNothing)
{
    Report->BeginUpdate();
    Report->BeginUpdate();
    // Two begins need two ends: after the first end pppcUpdating is still in the design state.
    Report->EndUpdate();
    EXPECT_TRUE(Report->GetDesignState().Contains(pppcUpdating));
    Report->EndUpdate();
    EXPECT_FALSE(Report->GetDesignState().Contains(pppcUpdating));
    // An end without a begin leaves the state clear. The count must not go below zero in a way
    // that shows here.
    Report->EndUpdate();
    EXPECT_FALSE(Report->GetDesignState().Contains(pppcUpdating));
    // Only true passes the completion on to the engine; false leaves its count at 0.
    Report->SetDonePrinting(false);
    EXPECT_EQ(Report->TestEngine()->TraversalCompletedCount, 0);
    Report->SetDonePrinting(true);
    EXPECT_EQ(Report->TestEngine()->TraversalCompletedCount, 1);
}

TEST_F(ppClassTest, UserObjectsAreFoundIgnoringCaseBandsBeforeComponents)
{
    TTestBand* band = AddTestBand(Report, 5);
    band->SetUserName(QStringLiteral("Label1"));
    TppCustomComponent* component = AddComponent(band, 0, 0, 1000, 1000);
    component->SetUserName(QStringLiteral("Total"));
    // The stored names are "Label1" and "Total", and each is asked for in another case.
    EXPECT_EQ(Report->FindUserObject(QStringLiteral("LABEL1")), band);
    EXPECT_EQ(Report->FindUserObject(QStringLiteral("total")), component);
    // The report itself can be found too, not only what lies on it; an unknown name gives null.
    EXPECT_EQ(Report->FindUserObject(QStringLiteral("REPORT")), Report);
    EXPECT_EQ(Report->FindUserObject(QStringLiteral("Nothing")), nullptr);
}

TEST_F(ppClassTest, ThePageLimitEndsGenerationAfterTheEndPageEvent)
{
    int32_t endPages = 0;
    // Counts the pages whose end event ran, which must include the page that reaches the limit.
    Report->OnEndPage = [&](TObject*) { ++endPages; };
    // Zero and negative limits mean no limit. With a limit of 2, page 1 passes and page 2 sets the
    // flag.
    for (int32_t limit : {0, -1, 2}) {
        Report->SetPageLimit(limit);
        // Cleared for each limit, so that the flag read below was set under this limit alone.
        Report->TestEngine()->LimitReached = false;
        for (int32_t page = 1; page <= 2; ++page) {
            // The report compares the engine's absolute page number with its limit, so the number
            // must be set before the page end is reported.
            Report->GetEngine()->SetAbsolutePageNo(page);
            Report->EnginePageEnd(Report->GetEngine());
            EXPECT_EQ(Report->TestEngine()->LimitReached, limit > 0 && page >= limit) << limit << " " << page;
        }
    }
    // Three limits of two pages each make 6: the event ran on the limiting page as well.
    EXPECT_EQ(endPages, 6);
}

TEST_F(ppClassTest, TheNoDataMessageIsCentredOnTheEnginePage)
{
    Report->SetNoDataBehaviors(TppNoDataBehaviors{ndBlankReport, ndMessageOnPage});
    // The used space serves as the height in which the message is centred, so the top expected
    // below is taken from 100000.
    Report->GetEngine()->SetSpaceUsed(100000);
    Listen(Report);
    Report->DoOnNoData();
    TppPage* page = Report->GetEngine()->GetPage();
    // Asserted, because the next line reads command 0 and would have nothing to read on an empty
    // page.
    ASSERT_EQ(page->GetDrawCommandCount(), 1);
    auto* text = dynamic_cast<TppDrawText*>(page->GetDrawCommandForIndex(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), QStringLiteral("Nenhum Dado Encontrado"));
    EXPECT_EQ(text->GetFont()->GetName(), QStringLiteral("Arial"));
    EXPECT_EQ(text->GetFont()->GetSize(), 12);
    // The message box is 110 by 18 screen pixels, converted separately for each direction. A box
    // 4000 high would start at (100000 - 4000) / 2 = 48000.
    const int32_t width = ppToMMThousandths(110, utScreenPixels, pprtHorizontal);
    const int32_t height = ppToMMThousandths(18, utScreenPixels, pprtVertical);
    EXPECT_EQ(text->GetLeft(), (Report->GetPrintableWidth() - width) / 2);
    EXPECT_EQ(text->GetTop(), (100000 - height) / 2);
    EXPECT_EQ(Events, std::vector<int32_t>{ppevNoData});
}

TEST_F(ppClassTest, ANoDataHandlerMayKeepTheMessageOffThePageOrRaise)
{
    Report->SetNoDataBehaviors(TppNoDataBehaviors{ndBlankReport, ndMessageOnPage});
    // The handler gets the finished draw command before it is put on the page, and clearing aAdd
    // keeps it off.
    Report->OnNoData = [](TObject*, TObject*, bool&, TObject* aDrawCommand, bool& aAdd) {
        EXPECT_NE(aDrawCommand, nullptr);
        aAdd = false;
    };
    Report->DoOnNoData();
    EXPECT_EQ(Report->GetEngine()->GetPage()->GetDrawCommandCount(), 0);
    // An exception from the handler passes through DoOnNoData to the caller, and the command made
    // for the message must not reach the page.
    Report->OnNoData = [](TObject*, TObject*, bool&, TObject*, bool&) { throw EAbort(QStringLiteral("stop")); };
    EXPECT_THROW(Report->DoOnNoData(), EAbort);
    EXPECT_EQ(Report->GetEngine()->GetPage()->GetDrawCommandCount(), 0) << "nothing is left behind";
}

TEST_F(ppClassTest, CodeModuleTriggersPairBeforeAndAfterPrint)
{
    Listen(Report);
    // A repeated before-print trigger sends nothing while the first is still open, and a repeated
    // after-print trigger sends nothing once the pair is closed. The four calls therefore give two
    // events.
    Report->TriggerCodeModuleBeforePrint();
    Report->TriggerCodeModuleBeforePrint();
    Report->TriggerCodeModuleAfterPrint();
    Report->TriggerCodeModuleAfterPrint();
    Report->TriggerCodeModuleBeforePrint();
    // Destroying the module while a pair is open closes it first: ppevAfterPrint goes out ahead of
    // ppevCodeModuleDestroy.
    Report->TriggerCodeModuleDestroy();
    EXPECT_EQ(Events, (std::vector<int32_t>{ppevBeforePrint, ppevAfterPrint, ppevBeforePrint, ppevAfterPrint,
                                            ppevCodeModuleDestroy}));
}

TEST_F(ppClassTest, AGenerationErrorCarriesTheReportsTextAndItsOwnClass)
{
    try {
        // The inner handler hands the error to the report while it is being handled, and the outer
        // one receives whatever comes out of RaiseException.
        try {
            throw EDataError(QStringLiteral("campo ausente"));
        } catch (EDataError& error) {
            Report->RaiseException(error);
        }
        // Reached only if RaiseException returns, which it must not do while exceptions are not
        // silent.
        FAIL() << "the error must pass";
    } catch (const EDataError& error) {
        // The original message follows the report's own sentence after an empty line, and being
        // caught as EDataError shows that the class was not replaced by a general one.
        EXPECT_EQ(error.Message(), QStringLiteral("Não foi possível gerar o relatório.\r\n\r\ncampo ausente"));
    }
    // With silent exceptions the same call returns normally, so the caller carries on after it.
    Report->GetEngine()->SetSilentExceptions(true);
    EDataError silent(QStringLiteral("x"));
    EXPECT_NO_THROW(Report->RaiseException(silent));
}

TEST_F(ppClassTest, DumpingAChildReportDumpsEveryReportAbove)
{
    auto* child = new TTestReport(&Owner);
    // The link to the parent is the road DumpCache climbs: the call is made on the child, and the
    // effect is looked for in the parent's cache.
    child->SetParentReport(Report);
    auto* parentCache = new TppCacheManager(Report);
    parentCache->ResetCache();
    // Something is written to the cache first, so that the dump has a state to undo.
    parentCache->WriteCache(0);
    EXPECT_EQ(child->GetMainReport(), Report);
    child->DumpCache();
    // -1 is the page count after a dump, distinct from an empty count of 0.
    EXPECT_EQ(parentCache->GetCachePageCount(), -1);
}

TEST_F(ppClassTest, ANewBandHasItsDefaults)
{
    TTestBand* band = AddTestBand(Report, 5);
    EXPECT_EQ(band->GetmmHeight(), 13229);
    EXPECT_TRUE(band->GetVisible());
    EXPECT_EQ(band->GetPrintHeight(), phStatic);
    EXPECT_FALSE(band->GetSave());
    EXPECT_EQ(band->GetPrintTimes(), ptOne);
    EXPECT_EQ(band->GetBandType(), btNotKnown);
    // PrintTimes follows PrintCount: a positive count switches it to ptCount, and zero brings it
    // back to ptOne, without SetPrintTimes being called.
    band->SetPrintCount(3);
    EXPECT_EQ(band->GetPrintTimes(), ptCount);
    band->SetPrintCount(0);
    EXPECT_EQ(band->GetPrintTimes(), ptOne);
}

TEST_F(ppClassTest, AHeightChangeCanBeRefusedByAListener)
{
    TTestBand* band = AddTestBand(Report, 5);
    auto* listener = new TppCommunicator(&Owner);
    // Just the question before the change and the notice after it are heard, so the list of seen
    // ids stays exact.
    listener->SetEventNotifies(TppEvents{uint8_t(ppevBandHeightChanging), uint8_t(ppevBandHeightChange)});
    std::vector<int32_t> seen;
    bool refuse = true;
    listener->OnEventNotify = [&](TObject*, TppCommunicator*, int32_t aEventID, TraParamList* aParams) {
        seen.push_back(aEventID);
        // Parameter 1 of the changing event is the permission. Setting it to false stops the
        // change, and no other listener is involved here.
        if (aEventID == ppevBandHeightChanging && refuse)
            aParams->SetParamValue(1, TraValue(false));
    };
    band->AddEventNotify(listener);
    band->SetmmHeight(5000);
    EXPECT_EQ(band->GetmmHeight(), 13229);
    // After a refusal the height keeps its default and the change notice is not sent.
    EXPECT_EQ(seen, std::vector<int32_t>{ppevBandHeightChanging});
    refuse = false;
    // Once allowed, a negative height is raised to 0, and the notice follows the change.
    band->SetmmHeight(-20);
    EXPECT_EQ(band->GetmmHeight(), 0);
    EXPECT_EQ(seen.back(), ppevBandHeightChange);
}

TEST_F(ppClassTest, ComponentDefaultsAndClamps)
{
    TTestBand* band = AddTestBand(Report, 5);
    auto* component = new TppCustomComponent(&Owner);
    EXPECT_EQ(component->GetAnchors(), (TppAnchors{atLeft, atTop}));
    // Without a band the component reports btDetail; once it has joined one, it reports the band's
    // own type, btNotKnown here.
    EXPECT_EQ(component->GetBandType(), btDetail);
    EXPECT_EQ(component->GetGroupNo(), -1);
    EXPECT_TRUE(component->GetParentDataPipeline());
    EXPECT_EQ(component->GetSaveOrder(), -1);
    EXPECT_EQ(component->GetmmWidth(), ppToMMThousandths(65, utScreenPixels, pprtHorizontal));
    EXPECT_EQ(component->GetmmHeight(), ppToMMThousandths(17, utScreenPixels, pprtVertical));
    EXPECT_EQ(component->GetColor(), 0xFFFFFF);
    component->SetBand(band);
    EXPECT_EQ(component->GetBandType(), btNotKnown);
    // The left edge is held between 0 and the band's width, at both ends, whether designing or
    // not.
    component->SetmmLeft(-5);
    EXPECT_EQ(component->GetmmLeft(), 0);
    component->SetmmLeft(band->GetmmWidth() + 100);
    EXPECT_EQ(component->GetmmLeft(), band->GetmmWidth());
    // The top is treated differently from the left: it is cut to the band's height only in the
    // designing state, so at run time a component may start below its band.
    component->SetmmTop(band->GetmmHeight() + 100);
    EXPECT_EQ(component->GetmmTop(), band->GetmmHeight() + 100) << "at run time the top is kept";
    component->DSInclude(TppDesignStates{pppcDesigning});
    component->SetmmTop(band->GetmmHeight() + 200);
    EXPECT_EQ(component->GetmmTop(), band->GetmmHeight()) << "designing cuts it to the band";
    // Leaves the designing state again, so that the width rule below is seen at run time.
    component->DSExclude(TppDesignStates{pppcDesigning});
    // With ParentWidth on, the component fills the band: a left of 10 is put back to 0 and the
    // width is the band's.
    component->SetParentWidth(true);
    component->SetmmLeft(10);
    EXPECT_EQ(component->GetmmLeft(), 0);
    EXPECT_EQ(component->GetmmWidth(), band->GetmmWidth());
}

TEST_F(ppClassTest, ComponentsFollowTheBandByTheirAnchors)
{
    TTestBand* band = AddTestBand(Report, 5);
    // All three start with the same bounds, so any difference after the band grows comes from
    // their anchors.
    TppCustomComponent* fixed = AddComponent(band, 1000, 2000, 3000, 4000);
    TppCustomComponent* shifting = AddComponent(band, 1000, 2000, 3000, 4000);
    shifting->SetAnchors(TppAnchors{atLeft, atBottom});
    TppCustomComponent* growing = AddComponent(band, 1000, 2000, 3000, 4000);
    growing->SetAnchors(TppAnchors{atLeft, atTop, atBottom});
    // The band grows by 1000. Anchored to the top the component stays at 2000, anchored to the
    // bottom it moves to 3000, and anchored to both it keeps its top while its height goes from
    // 4000 to 5000.
    band->SetmmHeight(band->GetmmHeight() + 1000);
    EXPECT_EQ(fixed->GetmmTop(), 2000);
    EXPECT_EQ(shifting->GetmmTop(), 3000);
    EXPECT_EQ(growing->GetmmTop(), 2000);
    EXPECT_EQ(growing->GetmmHeight(), 5000);
    // ShiftWithParent is another way to set the anchors: it trades atTop for atBottom and leaves
    // atLeft alone.
    fixed->SetShiftWithParent(true);
    EXPECT_EQ(fixed->GetAnchors(), (TppAnchors{atLeft, atBottom}));
}

TEST_F(ppClassTest, UserNameIndexes)
{
    struct TCase {
        const char* UserName;
        bool Expected;
        int32_t Number;
    };
    // The text after the prefix must be a number above 0. "Label0" and "Labelx" are refused with 0
    // as the number, while for "MyLabel1", where the prefix does not stand at the start, the
    // number remains -1.
    const TCase cases[] = {{"Label12", true, 12}, {"Label0", false, 0}, {"Labelx", false, 0}, {"MyLabel1", false, -1}};
    for (const TCase& c : cases) {
        TppCommunicator named(nullptr);
        named.SetUserName(QLatin1String(c.UserName));
        // Starts at -1 so that a name without the prefix can be told from one whose number came
        // out as 0.
        int32_t number = -1;
        EXPECT_EQ(GetUserNameIndex(QStringLiteral("Label"), &named, number), c.Expected) << c.UserName;
        EXPECT_EQ(number, c.Number) << c.UserName;
    }
    // An object that carries no user name is refused rather than read as one.
    TObject plain;
    int32_t number = 0;
    EXPECT_FALSE(GetUserNameIndex(QStringLiteral("Label"), &plain, number));
    // No component and no reference is a valid pair, so clearing the reference can pass the same
    // check.
    EXPECT_TRUE(ValidShiftRelativeTo(nullptr, nullptr));
}

TEST_F(ppClassTest, PrintPositionsFollowTheBandAndTheStretchedReference)
{
    TTestBand* band = AddTestBand(Report, 5);
    band->SetPrintHeight(phDynamic);
    // The band is printed from 5000 across and 20000 down; the positions expected below are
    // counted from there.
    band->SetPrintPosRect(TppRect{5000, 20000, 0, 0});
    band->SetPageBottom(100000);
    band->SetCurrentPosition(60000);
    auto* reference = new TppStretchable(&Owner);
    reference->SetBand(band);
    // Designed from 1000 to 4000, the reference ends 1000 above the component that follows at
    // 5000.
    reference->mmSetBounds(0, 1000, 2000, 3000);
    // In print the reference starts at 21000 and takes 33000, so it ends at 54000 instead of the
    // 24000 its designed height would give.
    reference->SetPrintPosRect(TppRect{0, 21000, 2000, 0});
    reference->SetSpaceUsed(33000);
    // The component below shifts with this reference, the band's furthest stretched one, and not
    // with the band's edge.
    band->SetMaxStretchable(reference);
    band->SetSpaceUsed(1);
    TppCustomComponent* below = AddComponent(band, 100, 5000, 2000, 1000);
    below->SetShiftWithParent(true);
    below->SetDrawComponent(true);
    // BeforePrint must come before Generate, which works out the position and marks the generation
    // complete.
    below->BeforePrint();
    below->Generate();
    EXPECT_TRUE(below->GetGenerationComplete());
    // Designed 1000 below the reference's bottom, which grew by 30000.
    EXPECT_EQ(below->GetPrintPosRect().Top, 21000 + 33000 + 1000);
    EXPECT_EQ(below->GetPrintPosRect().Left, 5100);
    EXPECT_EQ(below->GetPrintPosRect().Bottom, 21000 + 33000 + 1000 + 1000);

    TppCustomComponent* stretcher = AddComponent(band, 0, 0, 2000, 1000);
    // A component that stretches with its parent takes the space from its own top to the band's
    // current position: 40000 here, in place of its designed 1000.
    stretcher->SetStretchWithParent(true);
    stretcher->CalcPrintPosRect();
    EXPECT_EQ(stretcher->GetSpaceUsed(), 60000 - 20000);
    // A position beyond the page would make the bottom 150000, so it is cut to the page bottom of
    // 100000.
    band->SetCurrentPosition(150000);
    stretcher->CalcPrintPosRect();
    EXPECT_EQ(stretcher->GetPrintPosRect().Bottom, 100000) << "never past the page bottom";

    // Starting at the band's top of 20000 and being 80001 high, it ends at 100001, one past the
    // page bottom, which is still allowed. At 80002 it ends at 100002 and is out of space.
    TppCustomComponent* low = AddComponent(band, 0, 0, 2000, 80001);
    // Cleared first, so that the flag read below is the one CalcPrintPosRect leaves.
    low->SetOutOfSpace(false);
    low->CalcPrintPosRect();
    EXPECT_FALSE(low->GetOutOfSpace()) << "page bottom + 1 fits";
    low->SetmmHeight(80002);
    low->CalcPrintPosRect();
    EXPECT_TRUE(low->GetOutOfSpace());
}

TEST_F(ppClassTest, UnitViewsAndTheClickableRule)
{
    TTestBand* band = AddTestBand(Report, 5);
    TppCustomComponent* component = AddComponent(band, 25400, 0, 2000, 1000);
    component->SetUnits(utMillimeters);
    // The stored value stays in thousandths of a millimetre and only the view changes: 25400 is
    // read as 25.4.
    EXPECT_FLOAT_EQ(component->GetLeft(), 25.4f);
    // Alignment and TextAlignment are two views of one setting, so taCenter set through the first
    // is read as taCentered through the second.
    component->SetAlignment(taCenter);
    EXPECT_EQ(component->GetTextAlignment(), taCentered);
    component->SetTextAlignment(taFullJustified);
    EXPECT_EQ(component->GetTextAlignment(), taCentered) << "a component that cannot justify ignores it";

    // Print creates a command of this class, so a component of the base class needs one before it
    // can put anything on a page.
    component->SetDrawCommandClass(TppDrawText::ClassInfo());
    component->SetDrawComponent(true);
    TppPage page(nullptr);
    component->Print(&page);
    ASSERT_EQ(page.GetDrawCommandCount(), 1);
    EXPECT_FALSE(page.GetDrawCommandForIndex(0)->GetClickable());
    int32_t clicks = 0;
    // Whether a command is clickable is decided when it is printed, by whether the component has a
    // click handler at that moment. Hence the second Print, whose command is found at index 1.
    component->OnDrawCommandClick = [&](TObject*, TObject*) { ++clicks; };
    component->Print(&page);
    TppDrawCommand* clickable = page.GetDrawCommandForIndex(1);
    EXPECT_TRUE(clickable->GetClickable());
    // The click is made on the command and must come back to the component's handler.
    clickable->DoOnClick();
    EXPECT_EQ(clicks, 1);
}

namespace {

// A form that publishes the handler old definitions name by "OnPrint".
class TLegacyForm : public TComponent {
    VELMIRA_CLASS(TLegacyForm, TComponent)

public:
    using TComponent::TComponent;
    // Keeps each sender, so a test can tell both that the handler ran and which band it was called
    // for.
    void Imprimir(TObject* Sender) { Senders.push_back(Sender); }
    std::vector<TObject*> Senders;
};

} // namespace

// Publishing the method makes it available under its name in a stored definition. A name missing
// from this table, such as "Sumiu" in the legacy test, finds nothing to bind to.
VELMIRA_CLASS_INFO(TLegacyForm, table)
{
    table.Method("Imprimir", &TLegacyForm::Imprimir);
}

// A band of a definition older than 1.27 names its handler "OnPrint": the
// owner's published method of that name, called on the owner; a name the
// owner does not publish, or a newer definition, binds nothing.
// The scripting adapters of the report, band, group and component: names
// in any case, the indexed bands in band order, the anchor names as a view
// of Anchors, the event parameters, and names described read-only though
// written (and the other way round) as the tables have them.
TEST_F(ppClassTest, ScriptsReachTheReportBandGroupAndComponentByName)
{
    // The band of rank 10 is added first, so band order differs from the order of joining and the
    // index checks below can tell the two apart.
    TppBand* later = AddTestBand(Report, 10);
    TppBand* first = AddTestBand(Report, 5);
    // No adapter is asked for by its own class here: the lookup for TTestReport yields the adapter
    // of its ancestor TppCustomReport.
    TraRTTIClass reportAdapter = TraRTTIClassRegistry::GetRTTIClass(TTestReport::ClassInfo());
    ASSERT_NE(reportAdapter, nullptr);
    EXPECT_EQ(reportAdapter->RefClass(), TppCustomReport::ClassInfo());
    TraPropRec rec;
    // A record carries the name as the adapter spells it, whatever was asked.
    const struct {
        const char* Asked;
        const char* Name;
        TraDataType DataType;
    } names[] = {
        {"findUSEROBJECT", "FindUserObject", daMethod}, {"stop", "Stop", daMethod}, {"BANDS", "Bands", daMethod}};
    for (const auto& name : names) {
        ASSERT_TRUE(reportAdapter->GetPropRec(TTestReport::ClassInfo(), QLatin1String(name.Asked), rec));
        EXPECT_EQ(rec.Name, QLatin1String(name.Name));
        EXPECT_EQ(rec.DataType, name.DataType);
    }
    ASSERT_TRUE(reportAdapter->GetPropRec(TTestReport::ClassInfo(), QStringLiteral("Modified"), rec));
    EXPECT_FALSE(rec.IsReadOnly);
    EXPECT_FALSE(reportAdapter->SetPropValue(Report, QStringLiteral("Modified"), TraValue(true)))
        << "described writable, yet never written";

    TraParamList params;
    params.AddParam(QStringLiteral("Index"), daInteger);
    params.AddParam(QStringLiteral("Result"), daClass);
    int32_t index = 0;
    TObject* band = nullptr;
    // The two parameters are tied to the local variables. Changing index alters what the next call
    // reads, and each call leaves its result in band.
    params.CreateValuePointer(0, &index);
    params.CreateValuePointer(1, &band);
    ASSERT_TRUE(reportAdapter->CallMethod(Report, QStringLiteral("bands"), false, &params));
    EXPECT_EQ(band, first);
    index = 1;
    ASSERT_TRUE(reportAdapter->CallMethod(Report, QStringLiteral("Bands"), false, &params));
    EXPECT_EQ(band, later);
    // Two bands take indexes 0 and 1. An index past the end still counts as a successful call, but
    // its result is null.
    index = 2;
    ASSERT_TRUE(reportAdapter->CallMethod(Report, QStringLiteral("Bands"), false, &params));
    EXPECT_EQ(band, nullptr);

    TraPropList events;
    reportAdapter->GetEventList(TTestReport::ClassInfo(), events);
    // IndexOf is negative for a name that is absent, so OnNoData must be listed and
    // OnPrintingComplete must not.
    EXPECT_GE(events.IndexOf(QStringLiteral("OnNoData")), 0);
    EXPECT_LT(events.IndexOf(QStringLiteral("OnPrintingComplete")), 0);
    const std::unique_ptr<TraParamList> noData = reportAdapter->GetParams(QStringLiteral("OnNoData"));
    ASSERT_EQ(noData->GetParamCount(), 5);
    // Of the five parameters only those at 1 and 3 are passed by reference, so a script can change
    // just these two.
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(noData->GetParam(i)->IsVar, i == 1 || i == 3) << i;

    TraRTTIClass bandAdapter = TraRTTIClassRegistry::GetRTTIClass(TTestBand::ClassInfo());
    ASSERT_TRUE(bandAdapter->GetPropRec(TTestBand::ClassInfo(), QStringLiteral("CaptionIndex"), rec));
    EXPECT_TRUE(rec.IsReadOnly);
    EXPECT_TRUE(bandAdapter->SetPropValue(first, QStringLiteral("CaptionIndex"), TraValue(int32_t(7))))
        << "described read-only, yet written";
    EXPECT_EQ(first->GetCaptionIndex(), 7);
    ASSERT_TRUE(bandAdapter->GetPropRec(TTestBand::ClassInfo(), QStringLiteral("mmHeight"), rec));
    EXPECT_FALSE(rec.IsReadOnly);
    // GetPropValue writes through the pointer it is given, so the variable needs the property's
    // type: a string for Rank, an int32_t for Index, a bool for the anchors.
    QString rank;
    ASSERT_TRUE(bandAdapter->GetPropValue(first, QStringLiteral("Rank"), &rank));
    EXPECT_EQ(rank, first->GetRank());
    ASSERT_TRUE(bandAdapter->GetPropRec(TTestBand::ClassInfo(), QStringLiteral("objects"), rec));
    EXPECT_EQ(rec.Name, QStringLiteral("Objects"));

    auto* group = new TppGroup(&Owner);
    // Joining the report gives the group its place, index 0 as the first one, which is read
    // through the adapter below.
    group->SetReport(Report);
    TraRTTIClass groupAdapter = TraRTTIClassRegistry::GetRTTIClass(TppGroup::ClassInfo());
    ASSERT_TRUE(groupAdapter->GetPropRec(TppGroup::ClassInfo(), QStringLiteral("NewColumn"), rec));
    EXPECT_TRUE(rec.IsReadOnly);
    EXPECT_TRUE(groupAdapter->SetPropValue(group, QStringLiteral("NewColumn"), TraValue(true)));
    EXPECT_TRUE(group->GetNewColumn());
    int32_t groupIndex = -1;
    ASSERT_TRUE(groupAdapter->GetPropValue(group, QStringLiteral("Index"), &groupIndex));
    EXPECT_EQ(groupIndex, 0);
    const std::unique_ptr<TraParamList> breakValue = groupAdapter->GetParams(QStringLiteral("OnGetBreakValue"));
    ASSERT_EQ(breakValue->GetParamCount(), 1);
    EXPECT_TRUE(breakValue->GetParam(0)->IsVar);

    TppCustomComponent* component = AddComponent(first, 0, 0, 1000, 1000);
    TraRTTIClass componentAdapter = TraRTTIClassRegistry::GetRTTIClass(TppCustomComponent::ClassInfo());
    // AnchorLeft stands for the exact set {atLeft} and not for one flag. Writing it, even with
    // false, replaces the default {atLeft, atTop} by {atLeft}.
    EXPECT_TRUE(componentAdapter->SetPropValue(component, QStringLiteral("AnchorLeft"), TraValue(false)));
    EXPECT_TRUE(component->GetAnchors() == TppAnchors{atLeft});
    // With atTop added, AnchorLeft reads false although atLeft is in the set, and AnchorLeftTop
    // reads true, asked for in lower case.
    component->SetAnchors({atLeft, atTop});
    bool anchored = true;
    ASSERT_TRUE(componentAdapter->GetPropValue(component, QStringLiteral("AnchorLeft"), &anchored));
    EXPECT_FALSE(anchored);
    ASSERT_TRUE(componentAdapter->GetPropValue(component, QStringLiteral("anchorlefttop"), &anchored));
    EXPECT_TRUE(anchored);
}

TEST(ppBandLegacy, OnPrintBindsTheOwnersPublishedMethodOrNothing)
{
    TTestEngineScope engineScope;
    struct TCase {
        const char* Handler;
        int32_t Version;
        bool Bound;
    };
    // The first row is bound. The second changes only the name, to one the form does not publish,
    // and the third changes only the version, to the first that no longer binds.
    for (const TCase& c : {TCase{"Imprimir", 1269, true}, TCase{"Sumiu", 1269, false},
                           TCase{"Imprimir", 1270, false}}) {
        SCOPED_TRACE(c.Handler + std::to_string(c.Version));
        TLegacyForm form(nullptr);
        // The form must own the report, because the handler is looked for among the owner's
        // published methods.
        auto* report = new TTestReport(&form);
        TTestBand* band = AddTestBand(report, 5);
        TBytesStream text(QByteArray("object Banda: TTestBand\n  OnPrint = ") + c.Handler + "\nend\n");
        TBytesStream binary;
        ObjectTextToBinary(text, binary);
        // Writing leaves the position at the end, so the stream is rewound before it is read.
        binary.Seek(0, soBeginning);
        ReadComponentFromStream(binary, band);
        // The version is decided here, after reading, and the same stored text binds or does not
        // bind according to it.
        band->Convert(c.Version);
        ASSERT_EQ(bool(band->BeforePrint), c.Bound);
        if (c.Bound) {
            // Calling the bound event must reach the form's method with the band as sender.
            band->BeforePrint(band);
            EXPECT_EQ(form.Senders, std::vector<TObject*>{band});
        }
    }
}

// Every published event of the report classes takes a handler, from a
// stream as from code.
TEST(ppReportEvents, PublishedEventsTakeHandlers)
{
    // Counted so that the test cannot pass by finding no events at all.
    int32_t events = 0;
    for (const char* name : {"TppLabel", "TppDBText", "TppDBCalc", "TppMemo", "TppDBMemo", "TppDBImage",
                             "TppVariable", "TppSystemVariable", "TppGroup", "TppDetailBand", "TppHeaderBand"}) {
        // The classes are found by name, as a stream finds them, so this also needs them to be
        // registered.
        const TPersistentClass cls = FindClass(QLatin1String(name));
        ASSERT_NE(cls, nullptr) << name;
        for (const TPropInfo* property : GetPropList(cls))
            if (property->Kind == tkMethod) {
                ++events;
                // An event without a setter could be listed but would take no handler from a
                // stored definition.
                EXPECT_TRUE(property->HasSetter()) << name << "." << property->Name.toStdString();
            }
    }
    for (const TPropInfo* property : GetPropList(TTestReport::ClassInfo()))
        if (property->Kind == tkMethod) {
            ++events;
            EXPECT_TRUE(property->HasSetter()) << "report." << property->Name.toStdString();
        }
    // A lower bound and not an exact count, so that adding an event does not break the test, while
    // lists that come back almost empty do.
    EXPECT_GT(events, 40);
}

// Under a comma locale, loading a report leaves the memos' stored tab stops
// alone: they are written back as read, with their points.
TEST(ppReportLoading, StoredPositionListsKeepTheirPoints)
{
    // The test means something only under a comma, so it stops at once under another separator.
    ASSERT_EQ(ppFormatSettings().DecimalSeparator, u',');
    TTestEngineScope engineScope;
    // The reader creates objects from the class names in the text, so the test's own classes and
    // the module have to be registered first.
    RegisterClasses({TTestReport::ClassInfo(), TTestBand::ClassInfo(), TDataModule::ClassInfo()});
    const QByteArray text = "object dmRelatorio: TDataModule\n"
                            "  object ppReport: TTestReport\n"
                            "    object ppBand: TTestBand\n"
                            "      object ppMemo: TppMemo\n"
                            "        TabStopPositions.Strings = (\n"
                            "          '1270.5'\n"
                            "          '25400')\n"
                            "      end\n"
                            "    end\n"
                            "  end\n"
                            "end\n";
    TBytesStream source(text);
    TBytesStream binary;
    ObjectTextToBinary(source, binary);
    binary.Seek(0, soBeginning);
    // The module is the root and owns what was read, so holding it keeps the report, band and memo
    // alive.
    std::unique_ptr<TComponent> module(ReadComponentFromStream(binary, nullptr));
    ASSERT_NE(module->FindComponent(QStringLiteral("ppMemo")), nullptr);
    TBytesStream written;
    WriteComponentToStream(written, module.get());
    written.Seek(0, soBeginning);
    TBytesStream back;
    ObjectBinaryToText(written, back);
    const QString again = QString::fromUtf8(back.GetBytes());
    // Both checks are needed: the first shows that the value was written with its point, the
    // second that no copy with a comma was written.
    EXPECT_TRUE(again.contains(QStringLiteral("'1270.5'"))) << again.toStdString();
    EXPECT_FALSE(again.contains(QStringLiteral("1270,5")));
}

namespace {

// A report read from its text form inside a data module, the module kept
// alive with it.
struct TReadReport {
    // Owns the report, so Report is valid only as long as this member is.
    std::unique_ptr<TComponent> Module;
    TTestReport* Report = nullptr;
};

// The properties are placed inside the report object as they stand, so they must be whole lines,
// each ending in a line break.
TReadReport ReadReport(const QByteArray& aProperties)
{
    RegisterClasses({TTestReport::ClassInfo(), TDataModule::ClassInfo()});
    TBytesStream source("object dmRelatorio: TDataModule\n"
                        "  object ppReport: TTestReport\n" +
                        aProperties +
                        "  end\n"
                        "end\n");
    TBytesStream binary;
    ObjectTextToBinary(source, binary);
    binary.Seek(0, soBeginning);
    TReadReport read;
    read.Module.reset(ReadComponentFromStream(binary, nullptr));
    // Stays null if the text gave no such report, so callers assert it before use.
    read.Report = dynamic_cast<TTestReport*>(read.Module->FindComponent(QStringLiteral("ppReport")));
    return read;
}

// Goes through the binary stream and back to text, so the result shows what storing really writes.
QString WrittenText(TComponent* aComponent)
{
    TBytesStream written;
    WriteComponentToStream(written, aComponent);
    written.Seek(0, soBeginning);
    TBytesStream text;
    ObjectBinaryToText(written, text);
    return QString::fromUtf8(text.GetBytes());
}

} // namespace

namespace {

// One stored position (a memo's tab stop and the report's column position
// alike) and what each road makes of it after the report is loaded.
struct TStoredPositionCase {
    // The text as it stands in the definition.
    const char* Stored;
    // What the lists hold after loading under a comma. Under a point they hold Stored unchanged,
    // even "1270,5".
    const char* InMemoryUnderComma;
    // What is written back and what the draw command gets: a decimal point under either separator.
    const char* Written;
    // Whole thousandths after rounding: 1270.5 gives 1270 and 12700.75 gives 12701. Zero marks
    // text that is no number.
    int32_t Printed;
};

// Whole thousandths; fractional ones written with points; the same written
// where the decimal separator is a comma (the form a comma machine's memory
// held, written back as it stood); text that is no number.
constexpr TStoredPositionCase StoredPositionCases[] = {
    {"25400", "25400", "25400", 25400},
    {"1270.5", "1270,5", "1270.5", 1270},
    {"12700.75", "12700,75", "12700.75", 12701},
    {"1270,5", "1270,5", "1270.5", 1270},
    {"abc", "abc", "abc", 0},
};

// A report with a memo on a band, both holding aStored as their one
// position, read back from its text form.
std::unique_ptr<TComponent> ReadStoredPositionReport(const char* aStored)
{
    RegisterClasses({TTestReport::ClassInfo(), TTestBand::ClassInfo(), TDataModule::ClassInfo()});
    // Closes the list as well, so each of the two places where it is inserted holds exactly one
    // position.
    const QByteArray line = "'" + QByteArray(aStored) + "')\n";
    // The current kind of version keeps the conversions for old definitions out, and the units let
    // the column positions be read without a change of unit.
    TBytesStream source("object dmRelatorio: TDataModule\n"
                        "  object ppReport: TTestReport\n"
                        "    Version = '18.0'\n"
                        "    Units = utMMThousandths\n"
                        "    ColumnPositions.Strings = (\n      " +
                        line +
                        "    object ppBand: TTestBand\n"
                        "      object ppMemo: TppMemo\n"
                        "        TabStopPositions.Strings = (\n          " +
                        line +
                        "      end\n"
                        "    end\n"
                        "  end\n"
                        "end\n");
    TBytesStream binary;
    ObjectTextToBinary(source, binary);
    binary.Seek(0, soBeginning);
    return std::unique_ptr<TComponent>(ReadComponentFromStream(binary, nullptr));
}

// Every road of the stored positions under the library's decimal
// separator: the mismatches, one a line, empty when all hold.
QString StoredPositionMismatches()
{
    // Made here and not by the callers, since this function also runs alone in the child process
    // of the point test.
    TTestEngineScope engineScope;
    const bool comma = ppFormatSettings().DecimalSeparator == u',';
    QString mismatches;
    for (const TStoredPositionCase& c : StoredPositionCases) {
        // Mismatches are collected and not asserted, because the child process can report only
        // through its output and exit code, and so one run shows them all.
        const auto expect = [&](const char* aRoad, const QString& aActual, const QString& aExpected) {
            if (aActual != aExpected)
                mismatches += QStringLiteral("'%1' %2: '%3' instead of '%4'\n")
                                  .arg(QLatin1String(c.Stored), QLatin1String(aRoad), aActual, aExpected);
        };
        const std::unique_ptr<TComponent> module = ReadStoredPositionReport(c.Stored);
        auto* report = dynamic_cast<TTestReport*>(module->FindComponent(QStringLiteral("ppReport")));
        auto* memo = dynamic_cast<TppMemo*>(module->FindComponent(QStringLiteral("ppMemo")));
        // The roads below need the memo on the report's band; a report read otherwise ends the
        // check with a text of its own, which counts as a mismatch.
        if (!report || !memo || memo->GetBand() != report->GetTheBand(0))
            return QStringLiteral("the report was not read with its memo on its band");
        // The report's units come from the definition, but the memo's are set here, so that its
        // tab stops too are read in thousandths.
        memo->SetUnits(utMMThousandths);
        const QString inMemory = QLatin1String(comma ? c.InMemoryUnderComma : c.Stored);
        expect("memo in memory", memo->GetmmTabStopPositions()->GetText().trimmed(), inMemory);
        expect("columns in memory", report->GetmmColumnPositions()->GetText().trimmed(), inMemory);

        const QString written = WrittenText(module.get());
        // Two are expected, one for the memo's tab stop and one for the report's column position.
        // The quotes are part of the search, so a longer number holding the same digits is not
        // counted.
        expect("written", QString::number(written.count(u'\'' + QLatin1String(c.Written) + u'\'')), QStringLiteral("2"));

        const QString printed = QString::number(c.Printed);
        expect("memo tab stop", memo->GetTabStopPositions()->GetText().trimmed(), printed);
        expect("column position", report->GetColumnPositions()->GetText().trimmed(), printed);
        TppDrawText command(nullptr);
        memo->PropertiesToDrawCommand(&command);
        // The draw command takes the written form with its point, neither the form in memory nor
        // the rounded number.
        expect("draw command", command.GetTabStopPositions()->GetText().trimmed(), QLatin1String(c.Written));
        // Zeroed, so that the first stop can be read as 0 when the text is no number and no stop
        // is filled in.
        TppTabStopPos stops{};
        int32_t count = 0;
        TppPlainText::ConvertTabStopPos(utScreenPixels, memo->GetmmTabStopPositions(), stops, count, nullptr);
        // The expected pixels are worked out from the rounded thousandths and then cut to a whole
        // number.
        const auto pixels = static_cast<int32_t>(ppFromMMThousandths(c.Printed, utScreenPixels, pprtHorizontal));
        const bool number = c.Printed != 0;
        // Count and first stop are compared as one text: "1 " and the pixels for a number, "0 0"
        // for "abc".
        expect("memo wrap", QString::number(count) + u' ' + QString::number(stops[0]),
               number ? QStringLiteral("1 ") + QString::number(pixels) : QStringLiteral("0 0"));
    }
    return mismatches;
}

} // namespace

// A report loaded under a comma holds its stored positions with the comma in
// memory; it writes them with points, and prints them with either, a
// fractional one rounded to whole thousandths.
TEST(ppReportLoading, StoredPositionsUnderACommaLocale)
{
    ASSERT_EQ(ppFormatSettings().DecimalSeparator, u',');
    const QString mismatches = StoredPositionMismatches();
    EXPECT_TRUE(mismatches.isEmpty()) << mismatches.toStdString();
}

// The same under a point, in a program of its own: the library takes its
// decimal separator once, when it first asks for it.
TEST(ppReportLoading, StoredPositionsUnderAPointLocale)
{
    // This style runs the test program anew for the child instead of going on from a copy of the
    // current process, so the child has not yet asked for the separator.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child sets the separator before anything else, checks that it took hold, prints the
    // mismatches and ends with 0 only if there are none. _Exit leaves without running destructors
    // or the rest of the tests.
    EXPECT_EXIT(
        {
            SetFormatSettings(TFormatSettings::Invariant());
            const QString mismatches = ppFormatSettings().DecimalSeparator == u'.'
                                           ? StoredPositionMismatches()
                                           : QStringLiteral("the library's separator was taken before the test");
            std::fputs(qPrintable(mismatches), stderr);
            std::_Exit(mismatches.isEmpty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Column positions are stored in thousandths of a millimetre and come back
// from the stream as they were written.
TEST(ppReportLoading, ColumnPositionsAreStoredInThousandthsOfAMillimetre)
{
    TTestEngineScope engineScope;
    TDataModule module(nullptr);
    auto* report = new TTestReport(&module);
    report->SetName(QStringLiteral("ppReport"));
    // The positions are given in millimetres, so 10 and 105 must be stored as 10000 and 105000.
    report->SetUnits(utMillimeters);
    TStrings positions;
    positions.Add(QStringLiteral("10"));
    positions.Add(QStringLiteral("105"));
    report->SetColumnPositions(&positions);
    ASSERT_EQ(report->GetmmColumnPositions()->GetText(), QStringLiteral("10000\n105000\n"));
    const QString text = WrittenText(&module);
    EXPECT_TRUE(text.contains(QStringLiteral("'10000'"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("'105000'")));

    // The same numbers are read back: what is in the definition is already in thousandths, and
    // Units must not scale it again. Only GetColumnPositions turns 10000 into 10.
    TReadReport read = ReadReport("    Version = '18.0'\n"
                                  "    Units = utMillimeters\n"
                                  "    ColumnPositions.Strings = (\n"
                                  "      '10000'\n"
                                  "      '105000')\n");
    ASSERT_NE(read.Report, nullptr);
    EXPECT_EQ(read.Report->GetmmColumnPositions()->GetText(), QStringLiteral("10000\n105000\n"));
    EXPECT_EQ(read.Report->GetColumnPositions()->GetText(), QStringLiteral("10\n105\n"));
}

// Definitions stored before version 3000 kept their lengths in Units;
// their stored user name is read and dropped.
TEST(ppReportLoading, OlderDefinitionsAreConvertedFromTheirUnits)
{
    TTestEngineScope engineScope;
    // Properties go into the report's definition; the fields after them are the values expected
    // once it is loaded.
    struct TCase {
        const char* Name;
        QByteArray Properties;
        QString Positions;
        int32_t ColumnWidth;
        TppPassSettingType Pass;
        bool AutoStop;
    };
    // Before the change, lengths were in Units: 1.5 inches becomes 1.5 * 25400 = 38100 and 2
    // inches becomes 50800. Entries that are no number become empty lines, so the list keeps its
    // three places. In version 4.0 the 38100 is already in thousandths and stays, and only
    // AutoStop is turned off. From 4.1 on AutoStop stays on.
    const TCase cases[] = {
        {"version 2.0: positions and width from inches, two passes, no AutoStop",
         "    Version = '2.0'\n    UserName = 'Antigo'\n    ColumnWidth = 2.000000000000000000\n"
         "    ColumnPositions.Strings = (\n      '1.5'\n      'abc'\n      '')\n",
         QStringLiteral("38100\n\n\n"), 50800, psTwoPass, false},
        {"version 4.0 only loses AutoStop", "    Version = '4.0'\n    ColumnPositions.Strings = (\n      '38100')\n",
         QStringLiteral("38100\n"), 0, psOnePass, false},
        {"version 4.1 keeps AutoStop", "    Version = '4.1'\n", QString(), 0, psOnePass, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TReadReport read = ReadReport(c.Properties);
        ASSERT_NE(read.Report, nullptr);
        EXPECT_EQ(read.Report->GetmmColumnPositions()->GetText(), c.Positions);
        EXPECT_EQ(read.Report->GetmmColumnWidth(), c.ColumnWidth);
        EXPECT_EQ(read.Report->GetPassSetting(), c.Pass);
        EXPECT_EQ(read.Report->GetAutoStop(), c.AutoStop);
        // The old user name must not come back when the report is stored again.
        EXPECT_FALSE(WrittenText(read.Module.get()).contains(QStringLiteral("Antigo")));
    }

    // Three old columns wider than the page share the printable width.
    TReadReport wide = ReadReport("    Version = '2.0'\n    Columns = 3\n    ColumnWidth = 4.000000000000000000\n");
    ASSERT_NE(wide.Report, nullptr);
    // A small tolerance is left, because the width is worked out through a conversion of units and
    // may not land on the exact third.
    EXPECT_NEAR(wide.Report->GetmmColumnWidth(), wide.Report->GetPrintableWidth() / 3, 30);
}
