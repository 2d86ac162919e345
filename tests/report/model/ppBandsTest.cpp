// Band generation with a small engine of our own that places bands page
// after page: the fit test, fixed positions, print times, overflow and
// continuation, chains and keep-together inside bands, placing on the page,
// the per-page record, the band kinds' page rules, group breaks, the detail
// band's engine and the page style.

#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Forms.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppEmailSettings.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/model/ppBands.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppDBPipe.h"
#include "tests/report/model/ReportFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Places bands on a simulated page whose body runs from 10000 to 270000 thousandths of a
// millimetre, then compares counts, rectangles and draw commands with numbers worked out by hand.
// The base fixture builds report, bands and components, and its page runner stands in for the code
// that turns pages. A test adds its bands first, then calls Start, which initialises them and
// opens a page. After that it either lets the runner generate to completion or calls Generate
// itself to see the state one call leaves. Derived fixtures add a group or a plug-in detail
// engine, and the last tests write and read components through streams.
constexpr int32_t PageTop = 10000;

// Drives bands as the generation engine does: pages of a fixed body area,
// the print position moving down, a band out of space called again on a
// fresh page. A band that makes no progress on an empty page is reported
// (-1) instead of being retried forever.
class TPageRun {
public:
    // aBodyBottom is a position on the page, not a height. With the fixture's 270000 and a body
    // starting at PageTop, an empty page offers 260000. The report is borrowed and must outlive
    // this object.
    TPageRun(TTestReport* aReport, int32_t aBodyBottom) : FReport(aReport), FBottom(aBodyBottom) {}

    TTestEngine* Engine() const { return FReport->TestEngine(); }

    // Opens the next page by resetting the engine, not by creating a page. The page object is
    // reused, so a pointer to it taken earlier stays valid but describes the new page after this
    // call.
    void StartPage()
    {
        TTestEngine* engine = Engine();
        // The number goes up before the bands hear PageStart below, so a band that decides by page
        // number, such as the header of an odd-page group, already sees the new page.
        engine->SetAbsolutePageNo(engine->GetAbsolutePageNo() + 1);
        engine->PageBottom = FBottom;
        engine->SetPrintPosition(PageTop, PageTop, 200000, PageTop);
        engine->SetSpaceUsed(0);
        // Marks the page as empty. Run relies on this to tell a band that merely ran out of room
        // from one that can never fit.
        engine->SetPageStarted(false);
        // Emptying the reused page is what makes PageCommands count the current page alone.
        engine->GetPage()->FreeDrawCommands();
        for (int32_t i = 0; i < FReport->GetBandCount(); ++i) {
            // The flag has to reach the bands before PageStart. A test that changes DrawPage
            // therefore sees the effect only from the next StartPage or Start.
            FReport->GetTheBand(i)->SetDrawPage(DrawPage);
            FReport->GetTheBand(i)->PageStart();
        }
    }

    // Generates the band under the condition until it completes; the number
    // of pages it took, or -1 when it could not fit on an empty page.
    int32_t Run(TppCustomBand* aBand, const TppPrintConditions& aCondition)
    {
        // The condition stays set in the engine after Run returns, so a later direct call to
        // Generate still runs under it.
        Engine()->SetPrintCondition(aCondition);
        for (int32_t pages = 1; pages <= 50; ++pages) {
            aBand->Generate();
            // Any space used counts as progress. A band that reported space without printing would
            // mark the page as started, and the check for an empty page below would no longer stop
            // it.
            if (aBand->GetSpaceUsed() > 0)
                Engine()->SetPageStarted(true);
            if (!aBand->GetOutOfSpace())
                return pages;
            // Out of space on a page where nothing has been placed means a fresh page would not
            // help. The flag may also have been set by another band run earlier on the page, or by
            // the test itself, in which case one more page is tried.
            if (!Engine()->GetPageStarted())
                return -1;
            StartPage();
        }
        // Fifty calls were not enough. Zero differs from both a page count and -1, so a test
        // expecting either of those fails instead of hanging.
        return 0;
    }

    bool DrawPage = true;

private:
    TTestReport* FReport;
    int32_t FBottom;
};

class ppBandsTest : public ::testing::Test {
protected:
    // The members are built in the order of their declaration, so Owner exists before Report takes
    // its address and Report is set before Run copies the pointer.
    ppBandsTest() : Report(new TTestReport(&Owner)), Run(Report, 270000)
    {
        Report->SetEnableProcessMessages(false);
        Report->SetUnits(utMMThousandths);
    }

    // Joins the report first and sets the height afterwards. A page style takes the page's
    // printable height when it joins, so the other order would lose the height asked for here.
    template <class B> B* AddBand(int32_t aHeight, TppPrintHeightType aPrintHeight = phStatic)
    {
        auto* band = new B(&Owner);
        band->SetReport(Report);
        band->SetmmHeight(aHeight);
        band->SetPrintHeight(aPrintHeight);
        return band;
    }

    // Left edge and width are fixed because the tests reason about vertical placement. aTop is
    // measured from the top of the band, not of the page.
    template <class T> T* Add(TppBand* aBand, int32_t aTop, int32_t aHeight)
    {
        auto* component = new T(&Owner);
        component->SetBand(aBand);
        component->mmSetBounds(1000, aTop, 40000, aHeight);
        return component;
    }

    // The design height is a token 5000. What the memo needs on paper is aContent, and Printed
    // reports how much of it has been placed, possibly over several pages.
    TTestStretchable* AddMemo(TppBand* aBand, int32_t aTop, int32_t aContent)
    {
        auto* memo = Add<TTestStretchable>(aBand, aTop, 5000);
        memo->SetStretch(true);
        memo->Content = aContent;
        return memo;
    }

    // Must follow the creation of the bands, since it initialises those the report holds at that
    // moment. It may be called again in one test to begin afresh, but the page number goes on
    // counting unless the test sets it back.
    void Start()
    {
        for (int32_t i = 0; i < Report->GetBandCount(); ++i)
            Report->GetTheBand(i)->Init();
        Run.StartPage();
    }

    int32_t PageCommands() const { return Report->TestEngine()->GetPage()->GetDrawCommandCount(); }

    // Declared first and so destroyed last: the scope is still in place while Owner and the
    // components it holds are torn down.
    TTestEngineScope EngineScope;
    TComponent Owner{nullptr};
    TTestReport* Report;
    TPageRun Run;
};

} // namespace

// ---------------------------------------------------------------------------
// Fit test, fixed position, print times

TEST_F(ppBandsTest, StaticBandThatDoesNotFitWaitsWholeDynamicOneStarts)
{
    auto* band = AddBand<TppHeaderBand>(20000);
    auto* label = Add<TppLabel>(band, 0, 4000);
    Start();
    // Leaves 270000 - 255000 = 15000. The static band needs its whole 20000 and must wait,
    // although its 4000 label would fit.
    Report->TestEngine()->SetPrintPosition(PageTop, 255000, 200000, 255000);
    Report->TestEngine()->SetPrintCondition({pppcStartOfPage});
    band->Generate();
    EXPECT_TRUE(band->GetOutOfSpace());
    EXPECT_EQ(band->GetSpaceUsed(), 0);
    EXPECT_EQ(band->GetCount(), 0);
    EXPECT_TRUE(band->GetPrintQueue().Empty());
    EXPECT_EQ(PageCommands(), 0);

    // The same position is tried again without a new page. Now the components decide, and the 4000
    // label fits into the 15000 that are left.
    band->SetPrintHeight(phDynamic);
    band->Generate();
    EXPECT_FALSE(band->GetOutOfSpace());
    EXPECT_EQ(band->GetCount(), 1);
    EXPECT_GT(label->GetSpaceUsed(), 0);
    // The label's top is 0, so this is the distance from the band's start at 255000 to the label's
    // printed bottom. A dynamic band is measured by what it printed and not by its design height
    // of 20000.
    EXPECT_EQ(band->GetSpaceUsed(), label->GetPrintPosRect().Bottom - (255000 + label->GetmmTop()));
}

TEST_F(ppBandsTest, FixedPrintPositionMovesDownOrBreaksOnce)
{
    struct TCase {
        const char* Name;
        int32_t EngineTop;      // first call
        int32_t NextPageTop;    // where the next page's body starts for the band
        bool Breaks;
        int32_t PrintedAt;
    };
    const TCase cases[] = {
        {"room below", 30000, 0, false, 50000},
        {"past it: next page at the position", 60000, PageTop, true, 50000},
        {"past it again: next page where it stands", 60000, 70000, true, 70000},
    };
    // With the position fixed at 50000, an engine at 30000 simply moves down. At 60000 the
    // position has been passed and a page break is needed. If the next body starts at 70000 the
    // position is passed again, but a second break could repeat forever, so the band prints where
    // the engine stands.
    auto* band = AddBand<TppTitleBand>(10000);
    Add<TppLabel>(band, 0, 4000);
    band->SetmmPrintPosition(50000);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Start();
        TTestEngine* engine = Report->TestEngine();
        engine->SetPrintPosition(PageTop, c.EngineTop, 200000, c.EngineTop);
        engine->SetPrintCondition({pppcStartOfReport});
        band->Generate();
        EXPECT_EQ(band->GetOutOfSpace(), c.Breaks);
        EXPECT_EQ(band->GetPrintPositionBreak(), c.Breaks);
        if (c.Breaks) {
            Run.StartPage();
            // Overrides the position StartPage has just set, so that a case can pretend other
            // bands already fill the top of the new page.
            engine->SetPrintPosition(PageTop, c.NextPageTop, 200000, c.NextPageTop);
            band->Generate();
            EXPECT_FALSE(band->GetPrintPositionBreak());
        }
        EXPECT_FALSE(band->GetOutOfSpace());
        EXPECT_EQ(band->GetPrintPosRect().Top, c.PrintedAt);
    }
}

TEST_F(ppBandsTest, FixedPrintPositionAtThePageBottomCancelsTheJob)
{
    auto* band = AddBand<TppTitleBand>(10000);
    // The fixed position equals the bottom of the body, which leaves no room under it on this page
    // or on any following one. Breaking would never end, hence the exception.
    band->SetmmPrintPosition(270000);
    Start();
    Report->TestEngine()->SetPrintCondition({pppcStartOfReport});
    EXPECT_THROW(band->Generate(), EFolioforgeError);
}

TEST_F(ppBandsTest, PrintTimesLimitThePassesOfOneCall)
{
    struct TCase {
        TppPrintTimesType Times;
        int32_t Count;
        int32_t Expected;
    };
    auto* band = AddBand<TppHeaderBand>(10000);
    Add<TppLabel>(band, 0, 4000);
    // The passes happen inside one Generate call. Three passes of the 10000 band move the engine
    // from 10000 to 40000, while ptOne stops at 20000 and does without a count.
    for (const TCase& c : {TCase{ptOne, 0, 1}, TCase{ptCount, 3, 3}}) {
        band->SetPrintTimes(c.Times);
        band->SetPrintCount(c.Count);
        Start();
        Report->TestEngine()->SetPrintCondition({pppcStartOfPage});
        band->Generate();
        EXPECT_EQ(band->GetCount(), c.Expected);
        EXPECT_EQ(Report->TestEngine()->GetPrintPosRect().Top, PageTop + c.Expected * 10000);
    }
}

TEST_F(ppBandsTest, InvisibleBandPassesOnceAndLeavesNoTrace)
{
    auto* band = AddBand<TppHeaderBand>(10000);
    Add<TppLabel>(band, 0, 4000);
    band->SetVisible(false);
    Start();
    Report->TestEngine()->SetPrintCondition({pppcStartOfPage});
    band->Generate();
    // The band must still report completion, or the caller would go on asking for it. Its count,
    // the engine's band count, the page and the print position all stay as they were.
    EXPECT_TRUE(band->GetGenerationComplete());
    EXPECT_EQ(band->GetCount(), 0);
    EXPECT_EQ(Report->TestEngine()->GetReportBandCount(), 0);
    EXPECT_EQ(PageCommands(), 0);
    EXPECT_EQ(Report->TestEngine()->GetPrintPosRect().Top, PageTop);
}

TEST_F(ppBandsTest, BottomOffsetMovesTheEnginePastTheBand)
{
    auto* band = AddBand<TppHeaderBand>(10000);
    band->SetmmBottomOffset(2000);
    Start();
    Report->TestEngine()->SetPrintCondition({pppcStartOfPage});
    band->Generate();
    // The offset is part of the band's own space: 10000 + 2000 = 12000, which takes the engine to
    // 22000. The band has no components, so a static band uses its space even when it prints
    // nothing.
    EXPECT_EQ(band->GetSpaceUsed(), 12000);
    EXPECT_EQ(Report->TestEngine()->GetPrintPosRect().Top, PageTop + 12000);
    EXPECT_EQ(Report->TestEngine()->GetSpaceUsed(), 12000);
}

// ---------------------------------------------------------------------------
// Overflow, continuation, chains, keep-together

TEST_F(ppBandsTest, OverflowingMemoContinuesWithTheStaticsPrintedAgain)
{
    auto* band = AddBand<TppTitleBand>(20000, phDynamic);
    auto* caption = Add<TppLabel>(band, 0, 3000);
    auto* memo = AddMemo(band, 4000, 400000);
    int32_t captions = 0;
    caption->OnPrint = [&captions](TObject*) { ++captions; };
    Start();
    // The memo starts 4000 below the band's top, so the first page takes 270000 - 10000 - 4000 =
    // 256000 of it. The whole-number division 400000 / 256000 gives 1, hence two pages, and the
    // remaining 144000 fit on the second.
    EXPECT_EQ(Run.Run(band, {pppcStartOfReport}), 1 + 400000 / (270000 - PageTop - 4000));
    EXPECT_EQ(memo->Printed, 400000);
    EXPECT_EQ(captions, 2);  // the first page and its one continuation

    // The first page as it ended.
    Start();
    // Generate is called directly here because Run would go on to the second page and wipe the
    // state of the break.
    Report->TestEngine()->SetPrintCondition({pppcStartOfReport});
    band->Generate();
    EXPECT_TRUE(band->GetOverFlow());
    EXPECT_TRUE(band->GetOutOfSpace());
    // The two indexes say where the next call resumes: the list of stretchables, at its first
    // entry, which is the memo.
    EXPECT_EQ(band->GetObjectListIndex(), ppIndexOfObjectList(band->GetObjectLists(), ppolStretchables));
    EXPECT_EQ(band->GetObjectIndex(), 0);
    EXPECT_EQ(band->GetCurrentObject(), nullptr);  // the report is not printing
}

TEST_F(ppBandsTest, ChainOfThreeRegionsStacksBelowTheStretchedBottoms)
{
    auto* band = AddBand<TppTitleBand>(101336, phDynamic);
    auto* a = AddMemo(band, 0, 50000);
    auto* b = AddMemo(band, 40000, 20000);
    auto* c = AddMemo(band, 70000, 10000);
    // The design tops 0, 40000 and 70000 only give the order here. B starts where A ends, at 10000
    // + 50000 = 60000, and C where B ends, at 60000 + 20000 = 80000. The designed gap between A
    // and B is not kept.
    b->SetShiftRelativeTo(a);
    c->SetShiftRelativeTo(b);
    a->SetmmMinHeight(0);
    Start();
    ASSERT_EQ(Run.Run(band, {pppcStartOfReport}), 1);
    EXPECT_EQ(a->GetPrintPosRect().Top, PageTop);
    EXPECT_EQ(b->GetPrintPosRect().Top, PageTop + 50000);
    EXPECT_EQ(c->GetPrintPosRect().Top, PageTop + 70000);
    // The sum of the three contents, 50000 + 20000 + 10000. The dynamic band thus ends up lower
    // than its design height of 101336.
    EXPECT_EQ(band->GetSpaceUsed(), 80000);
    // Only the head stands in the band's lists; its queue holds the chain.
    ASSERT_EQ(band->GetObjectLists().size(), 1u);
    EXPECT_EQ(band->GetObjectLists()[0].Objects, (std::vector<TppComponent*>{a}));
    EXPECT_EQ(band->GetPrintQueue().GetCount(), 1);
}

TEST_F(ppBandsTest, ChainRunsOnOverTheFollowingPages)
{
    auto* band = AddBand<TppTitleBand>(30000, phDynamic);
    auto* a = AddMemo(band, 0, 200000);
    auto* b = AddMemo(band, 10000, 300000);
    b->SetShiftRelativeTo(a);
    Start();
    // Page 1: all of A and 60000 of B below it; page 2: the rest of B at the
    // top, A printing nothing more.
    EXPECT_EQ(Run.Run(band, {pppcStartOfReport}), 2);
    // The rectangle describes B's last piece. On page 2 nothing of A stands above it, so it begins
    // at the top of the body and not at its design top 10000 further down.
    EXPECT_EQ(b->GetPrintPosRect().Top, PageTop);
    EXPECT_EQ(a->Printed, 200000);
    EXPECT_EQ(b->Printed, 300000);
}

TEST_F(ppBandsTest, KeepTogetherUndoesTheAttemptAndBreaksOnTheNextPage)
{
    // Takes 100000 of the page so that the region starts at 110000 with 160000 left. The memo's
    // 200000 cannot fit there but do fit into the 260000 of an empty page, which is when keeping
    // together pays off.
    auto* header = AddBand<TppHeaderBand>(100000);
    Add<TppLabel>(header, 0, 4000);
    auto* band = AddBand<TppTitleBand>(30000, phDynamic);
    auto* region = Add<TppStretchableContainer>(band, 0, 30000);
    auto* memo = Add<TTestStretchable>(band, 1000, 5000);
    memo->SetStretch(true);
    memo->Content = 200000;
    region->AddObject(memo);
    region->SetKeepTogether(true);
    Start();
    // Run also marks the page as started. Without that the region would stand on an empty page,
    // where keeping together is not attempted.
    Run.Run(header, {pppcStartOfPage});
    const int32_t before = PageCommands();
    Report->TestEngine()->SetPrintCondition({pppcStartOfReport});
    band->Generate();
    EXPECT_EQ(PageCommands(), before) << "the page's commands as before the attempt";
    EXPECT_TRUE(band->GetOutOfSpace());
    EXPECT_EQ(band->GetSpaceUsed(), 0);
    // Remembers that the region was held back once. The next page must let it print, broken if
    // need be, and the flag is cleared when it has.
    EXPECT_TRUE(region->GetKeptTogether());
    EXPECT_EQ(memo->Printed, 0);

    // Next page: the region starts at the top and may break.
    Run.StartPage();
    band->Generate();
    EXPECT_EQ(region->GetPrintPosRect().Top, PageTop);
    EXPECT_FALSE(band->GetOutOfSpace());
    EXPECT_EQ(memo->Printed, 200000);
    EXPECT_FALSE(region->GetKeptTogether());
}

TEST_F(ppBandsTest, KeepTogetherIsNotTriedAtTheTopOfAnEmptyPage)
{
    auto* band = AddBand<TppTitleBand>(30000, phDynamic);
    auto* region = Add<TppStretchableContainer>(band, 0, 30000);
    auto* memo = Add<TTestStretchable>(band, 1000, 5000);
    memo->SetStretch(true);
    // More than the 260000 an empty page offers. Holding the region back would move it from one
    // empty page to the next, so it breaks at once and takes two pages.
    memo->Content = 400000;
    region->AddObject(memo);
    region->SetKeepTogether(true);
    Start();
    EXPECT_EQ(Run.Run(band, {pppcStartOfReport}), 2);
    EXPECT_EQ(memo->Printed, 400000);
}

// Every kind reports a band that cannot fit on an empty page the same way:
// out of space, nothing queued, no space used, the print position unmoved.
TEST_F(ppBandsTest, NoProgressOnAnEmptyPageIsReportedAlikeByEveryKind)
{
    struct TCase {
        const char* Name;
        TppCustomBand* Band;
        TppPrintConditions Condition;
    };
    // At 300000 these static bands are higher than the 260000 body, so no page can take them.
    auto* header = AddBand<TppHeaderBand>(300000);
    auto* title = AddBand<TppTitleBand>(300000);
    auto* columnHeader = AddBand<TppColumnHeaderBand>(300000);
    auto* summary = AddBand<TppSummaryBand>(300000);
    auto* dynamic = AddBand<TppTitleBand>(10000, phDynamic);
    // The band itself is only 10000 high. What cannot fit is the label of 300000, which does not
    // split over pages.
    Add<TppLabel>(dynamic, 0, 300000);
    auto* offset = AddBand<TppSummaryBand>(10000, phDynamic);
    // The offset must not count when nothing was printed. If the band reported 3000 as used, Run
    // would take the page as started and turn pages until its limit, returning 0 instead of -1.
    offset->SetmmBottomOffset(3000);
    Add<TppLabel>(offset, 0, 300000);
    const TCase cases[] = {
        {"static header", header, {pppcStartOfPage}},
        {"static title", title, {pppcStartOfReport}},
        {"static column header", columnHeader, {pppcStartOfColumn}},
        {"static summary", summary, {pppcEndOfReport}},
        {"dynamic band with a tall label", dynamic, {pppcStartOfReport}},
        {"dynamic band with a bottom offset", offset, {pppcEndOfReport}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Start();
        EXPECT_EQ(Run.Run(c.Band, c.Condition), -1);
        EXPECT_TRUE(c.Band->GetOutOfSpace());
        EXPECT_EQ(c.Band->GetSpaceUsed(), 0);
        EXPECT_TRUE(c.Band->GetPrintQueue().Empty());
        EXPECT_EQ(Report->TestEngine()->GetPrintPosRect().Top, PageTop);
        EXPECT_EQ(PageCommands(), 0);
    }
}

// ---------------------------------------------------------------------------
// Placing on the page

// Every listener of a component hears each command it creates, with the
// command as parameter, also when a listener makes the component create
// another command while the first is being announced.
TEST_F(ppBandsTest, EveryListenerHearsEachCreatedCommandEvenWhenOneIsCreatedDuringTheAnnouncement)
{
    auto* band = AddBand<TppHeaderBand>(10000);
    auto* label = Add<TppLabel>(band, 0, 4000);
    // Looks the command up by parameter name, so the listeners do not depend on its place in the
    // list.
    const auto heard = [](TraParamList* aParams) {
        TraValue value;
        aParams->GetParamValue(aParams->IndexOf(QStringLiteral("aDrawCommand")), &value);
        return value.AsObject();
    };
    TppCommunicator nesting(nullptr);
    TppCommunicator last(nullptr);
    std::vector<TObject*> heardLast;
    bool nested = false;
    // Prints the label once more in the middle of the first announcement. The exchange lets this
    // happen a single time, since the second command is announced to this same listener and would
    // otherwise start another print without end.
    nesting.OnEventNotify = [&](TObject*, TppCommunicator*, int32_t, TraParamList*) {
        if (!std::exchange(nested, true))
            label->Print(Report->TestEngine()->GetPage());
    };
    last.OnEventNotify = [&](TObject*, TppCommunicator*, int32_t, TraParamList* aParams) {
        heardLast.push_back(heard(aParams));
    };
    // The order of registration matters: the nesting listener is told first, so the inner command
    // is announced from start to finish before the last listener has heard of the outer one.
    for (TppCommunicator* listener : {&nesting, &last}) {
        listener->SetEventNotifies({static_cast<uint8_t>(ppevDrawCommandCreate)});
        label->AddEventNotify(listener);
    }
    Start();
    Run.Run(band, {pppcStartOfPage});
    ASSERT_EQ(band->GetDrawCommands().size(), 2u);
    TppDrawCommand* outer = band->GetDrawCommands()[0];
    TppDrawCommand* inner = band->GetDrawCommands()[1];
    // The band's list holds the commands in order of creation, outer before inner, but the last
    // listener hears them the other way round. It must still receive the outer command and not the
    // inner one twice.
    EXPECT_EQ(heardLast, (std::vector<TObject*>{inner, outer}));
}

TEST_F(ppBandsTest, BackgroundAndBorderPrecedeTheComponentsOnlyWhenSomethingPrints)
{
    auto* band = AddBand<TppHeaderBand>(10000);
    band->GetBackground()->GetBrush()->SetStyle(bsSolid);
    band->GetBackground()->GetBrush()->SetColor(clRed);
    band->GetBorder()->SetVisible(true);
    // The sides are a set, so naming the bottom first does not matter: the line commands checked
    // below come left before bottom.
    band->GetBorder()->SetBorderPositions(TppBorderPositions{bpBottom, bpLeft});
    int32_t created = 0;
    // Counts only calls that hand over a page, so the counter also checks the argument.
    band->OnCreateDrawCommand = [&created](TObject*, TObject* aPage) { created += aPage != nullptr; };
    Start();
    Run.Run(band, {pppcStartOfPage});
    EXPECT_EQ(PageCommands(), 0) << "nothing queued, nothing placed";
    EXPECT_EQ(created, 0);

    Add<TppLabel>(band, 0, 4000);
    Start();
    Run.Run(band, {pppcStartOfPage});
    // One background shape, two border lines and the label's text, in the order they are to be
    // painted. Anything placed after the text would cover it.
    ASSERT_EQ(PageCommands(), 4);
    TppPage* page = Report->TestEngine()->GetPage();
    auto* background = dynamic_cast<TppDrawShape*>(page->GetDrawCommandForIndex(0));
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->GetHeight(), 10000);
    EXPECT_EQ(background->GetBrush()->GetColor(), clRed);
    // Only the brush was given a colour, so the shape's outline has taken the colour of its fill.
    EXPECT_EQ(background->GetPen()->GetColor(), clRed);
    auto* left = dynamic_cast<TppDrawLine*>(page->GetDrawCommandForIndex(1));
    auto* bottom = dynamic_cast<TppDrawLine*>(page->GetDrawCommandForIndex(2));
    ASSERT_TRUE(left && bottom);
    EXPECT_EQ(left->GetLinePosition(), lpLeft);
    EXPECT_EQ(bottom->GetLinePosition(), lpBottom);
    EXPECT_NE(dynamic_cast<TppDrawText*>(page->GetDrawCommandForIndex(3)), nullptr);
    // The event came once for the band, although four commands were placed.
    EXPECT_EQ(created, 1);
    EXPECT_EQ(band->GetDrawCommands().size(), 4u);

    // A page that is only computed gets nothing.
    Run.DrawPage = false;
    Start();
    Run.Run(band, {pppcStartOfPage});
    EXPECT_EQ(PageCommands(), 0);
}

TEST_F(ppBandsTest, RecordCarriesTheContinuationAndAMissChangesNothing)
{
    auto* band = AddBand<TppTitleBand>(10000, phDynamic);
    auto manager = std::make_unique<TppCacheManager>(nullptr);
    // The manager works on this list of objects, and the page number given to WriteCache and
    // ReadCache picks the record.
    manager->ResetCacheWithObjectList({band});
    EXPECT_EQ(band->GetCacheRecordSize(), 20);
    // The values are chosen to stand out from those of a freshly initialised band, so a field left
    // out of the record shows up after the read.
    band->SetObjectListIndex(2);
    band->SetObjectIndex(7);
    band->SetOverFlow(true);
    band->SetPartialAdjustment(-1);
    band->SetPrintPositionBreak(true);
    band->SetAlreadyPageBreak(true);
    manager->WriteCache(4);
    // Wipes the continuation so that the values checked below can only come from the record. The
    // print position break is cleared by hand as well.
    band->Init();
    band->SetPrintPositionBreak(false);
    manager->ReadCache(4);
    EXPECT_EQ(band->GetObjectListIndex(), 2);
    EXPECT_EQ(band->GetObjectIndex(), 7);
    EXPECT_TRUE(band->GetOverFlow());
    EXPECT_EQ(band->GetPartialAdjustment(), -1);
    EXPECT_TRUE(band->GetPrintPositionBreak());
    EXPECT_TRUE(band->GetAlreadyPageBreak());

    band->SetObjectIndex(3);
    // No record was written for 11. The read must leave the band as it is, so the index keeps the
    // 3 set just before.
    manager->ReadCache(11);
    EXPECT_EQ(band->GetObjectIndex(), 3);
}

// ---------------------------------------------------------------------------
// Report and page bands

// A report of N pages: the title on page 1, page bands on each page. The
// table gives the pages a header prints on.
TEST_F(ppBandsTest, PageBandsFollowTheFirstAndLastPageRulesInBothPasses)
{
    struct TCase {
        int32_t Pages;
        bool TwoPass, OnFirst, OnLast;
        std::vector<int32_t> Printed;
    };
    // On a report of one page the last-page setting decides alone. Off for the first and on for
    // the last prints it, while on for the first and off for the last does not.
    const TCase cases[] = {
        {1, false, false, true, {1}},  // the first page is also the last
        {1, false, false, false, {}},
        {1, true, true, false, {}},
        {2, false, false, true, {2}},
        {2, true, true, false, {1}},
        {5, false, true, false, {1, 2, 3, 4}},
        {5, true, true, false, {1, 2, 3, 4}},
        {5, true, false, false, {2, 3, 4}},
    };
    auto* header = AddBand<TppHeaderBand>(10000);
    Add<TppLabel>(header, 0, 4000);
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Pages << " pages, two pass " << c.TwoPass << ", first "
                                        << c.OnFirst << ", last " << c.OnLast);
        header->SetPrintOnFirstPage(c.OnFirst);
        header->SetPrintOnLastPage(c.OnLast);
        TTestEngine* engine = Report->TestEngine();
        // Start opens a page and adds one, so the loop begins on page 1. Without the reset the
        // numbers would run on from the previous case.
        engine->SetAbsolutePageNo(0);
        engine->SetAbsolutePageCount(c.Pages);
        engine->SetState(TppEngineStates{c.TwoPass ? esSecondPass : esFirstPass});
        std::vector<int32_t> printed;
        Start();
        for (int32_t page = 1; page <= c.Pages; ++page) {
            // A one-pass report knows its last page when the last band is done.
            engine->SetLastBandGenerated(!c.TwoPass && page == c.Pages);
            Run.Run(header, {pppcStartOfPage});
            if (header->GetCount() > 0)
                printed.push_back(page);
            Run.StartPage();
        }
        EXPECT_EQ(printed, c.Printed);
    }
}

TEST_F(ppBandsTest, FooterSitsAtTheBottomMarginWhereverTheBodyEnds)
{
    auto* footer = AddBand<TppFooterBand>(13229);
    Add<TppLabel>(footer, 1323, 3000);
    footer->SetPrintHeight(phDynamic);  // ignored: always static
    EXPECT_EQ(footer->GetPrintHeight(), phStatic);
    Start();
    TppPageDef* pageDef = Report->TestEngine()->GetPage()->GetPageDef();
    // Taken from the page definition and not from the engine's body bottom, because the footer
    // stands below the body. Its top follows as this position less its own 13229, whatever body
    // position the loop sets.
    const int32_t bottom = pageDef->GetmmHeight() - pageDef->GetmmMarginBottom();
    for (int32_t bodyTop : {PageTop, 150000, 250000}) {
        Report->TestEngine()->SetPrintPosition(PageTop, bodyTop, 200000, bodyTop);
        Run.Run(footer, {pppcEndOfPage});
        EXPECT_EQ(footer->GetPrintPosRect().Top, bottom - 13229);
        EXPECT_EQ(footer->GetPrintPosRect().Bottom, bottom);
    }
}

TEST_F(ppBandsTest, TitleWithNewPageStandsAloneOnItsPage)
{
    auto* title = AddBand<TppTitleBand>(20000);
    Add<TppLabel>(title, 0, 4000);
    title->SetNewPage(true);
    Start();
    Report->TestEngine()->SetPrintCondition({pppcStartOfReport});
    // Generate is called by hand because Run would turn the page before the state between the two
    // calls could be looked at.
    title->Generate();
    EXPECT_EQ(title->GetCount(), 1);
    // Here out of space does not mean that something is left to print, as the title is already
    // counted. It is the way a band asks for a page break, and the second call then prints nothing
    // and takes back the title state.
    EXPECT_TRUE(title->GetOutOfSpace()) << "the engine ends the page after the title";
    EXPECT_TRUE(Report->TestEngine()->GetState().Contains(esPrintingTitle));
    Run.StartPage();
    title->Generate();
    EXPECT_EQ(title->GetCount(), 0);
    EXPECT_FALSE(Report->TestEngine()->GetState().Contains(esPrintingTitle));
}

TEST_F(ppBandsTest, SummaryWithNewPageBreaksOnlyAfterSomethingPrinted)
{
    auto* summary = AddBand<TppSummaryBand>(20000);
    Add<TppLabel>(summary, 0, 4000);
    summary->SetNewPage(true);
    Start();
    // Pretends that the page already carries something. On an empty page the summary would skip
    // the break, as the last part of this test shows.
    Report->TestEngine()->SetPageStarted(true);
    Report->TestEngine()->SetPrintCondition({pppcEndOfReport});
    summary->Generate();
    EXPECT_TRUE(summary->GetOutOfSpace());
    EXPECT_EQ(summary->GetCount(), 0);
    // This flag carries the break over to the next call. Without it the summary would see its
    // new-page setting again and ask for a further page instead of printing.
    EXPECT_TRUE(summary->GetAlreadyPageBreak());
    Run.StartPage();
    summary->Generate();
    EXPECT_EQ(summary->GetCount(), 1);
    EXPECT_EQ(summary->GetPrintPosRect().Top, PageTop);

    // On a fresh page it prints at once: a second break would only leave a
    // blank page behind.
    summary->Init();
    Run.StartPage();
    EXPECT_EQ(Run.Run(summary, {pppcEndOfReport}), 1);
    EXPECT_EQ(summary->GetCount(), 1);
}

TEST_F(ppBandsTest, SummaryAlignedToTheBottomMeetsThePageBottom)
{
    auto* summary = AddBand<TppSummaryBand>(20000);
    Add<TppLabel>(summary, 0, 4000);
    summary->SetAlignToBottom(true);
    Start();
    // Leaves 50000 for a band of 20000. It must come down to 250000 so that its bottom meets
    // 270000, and the label's command is checked because that is what ends up on paper.
    Report->TestEngine()->SetPrintPosition(PageTop, 220000, 200000, 220000);
    Run.Run(summary, {pppcEndOfReport});
    ASSERT_EQ(summary->GetDrawCommands().size(), 1u);
    EXPECT_EQ(summary->GetDrawCommands()[0]->GetTop(), 270000 - 20000);
}

TEST_F(ppBandsTest, PageSummaryGivesWayToTheReportSummary)
{
    auto* pageSummary = AddBand<TppPageSummaryBand>(10000);
    Add<TppLabel>(pageSummary, 0, 4000);
    auto* summary = AddBand<TppSummaryBand>(20000);
    Add<TppLabel>(summary, 0, 4000);
    // This setting makes the page summary give way. It cannot know yet that the page is the last
    // one, so it prints and is withdrawn when the report summary arrives.
    pageSummary->SetPrintOnLastPage(false);
    Start();
    Run.Run(pageSummary, {pppcEndOfPage});
    EXPECT_EQ(PageCommands(), 1);
    Run.Run(summary, {pppcEndOfReport});
    // One command both before and after: the page summary's label has gone and the summary's has
    // come. Two would mean that the first was left on the page.
    EXPECT_EQ(PageCommands(), 1) << "only the summary stays";
    EXPECT_TRUE(pageSummary->GetDrawCommands().empty());
}

TEST_F(ppBandsTest, FixedUserNamesAndRanks)
{
    struct TCase {
        TppCustomBand* Band;
        const char* Name;
        int32_t Rank;
    };
    const TCase cases[] = {
        {AddBand<TppTitleBand>(1000), "Title", 1},     {AddBand<TppHeaderBand>(1000), "Header", 2},
        {AddBand<TppColumnHeaderBand>(1000), "ColumnHeader", 3}, {AddBand<TppDetailBand>(1000), "Detail", 5},
        {AddBand<TppColumnFooterBand>(1000), "ColumnFooter", 7}, {AddBand<TppPageSummaryBand>(1000), "PageSummary", 8},
        {AddBand<TppFooterBand>(1000), "Footer", 9},   {AddBand<TppSummaryBand>(1000), "Summary", 10},
        {AddBand<TppPageStyle>(1000), "PageStyle", 11},
    };
    for (const TCase& c : cases) {
        // These kinds have fixed names, so the assignment must have no effect.
        c.Band->SetUserName(QStringLiteral("Other"));
        EXPECT_EQ(c.Band->GetUserName(), QLatin1String(c.Name));
        // The number is padded on the left to eight characters, so that comparing ranks as text
        // gives the numeric order. Without the padding "10" would sort before "2".
        EXPECT_EQ(c.Band->GetRank(), QStringLiteral("%1").arg(c.Rank, 8));
    }
    EXPECT_EQ(Report->GetBand(btDetail), cases[3].Band);
    EXPECT_EQ(Report->GetBand(btPageStyle), cases[8].Band);
}

// ---------------------------------------------------------------------------
// Group bands

class ppGroupBandsTest : public ppBandsTest {
protected:
    // Only the group is given the report. The bands receive theirs through SetGroup, so the group
    // has to join the report before they join the group.
    ppGroupBandsTest()
    {
        Group = new TppGroup(&Owner);
        Group->SetReport(Report);
        Header = new TppGroupHeaderBand(&Owner);
        Header->SetGroup(Group);
        Header->SetmmHeight(10000);
        Add<TppLabel>(Header, 0, 4000);
        Footer = new TppGroupFooterBand(&Owner);
        Footer->SetGroup(Group);
        Footer->SetmmHeight(10000);
        Add<TppLabel>(Footer, 0, 4000);
    }

    TppGroup* Group;
    TppGroupHeaderBand* Header;
    TppGroupFooterBand* Footer;
};

TEST_F(ppGroupBandsTest, GroupBandsJoinTheirGroupWithCountingDownFooterRanks)
{
    EXPECT_EQ(Group->GetHeaderBand(), Header);
    EXPECT_EQ(Group->GetFooterBand(), Footer);
    EXPECT_EQ(Header->GetReport(), Report);
    // A group band's rank has two fields of eight characters: the rank of its kind, here 4, and
    // the position of its group, here 0.
    EXPECT_EQ(Header->GetRank(), QStringLiteral("       4       0"));
    // The second field of a footer counts down from a high number. Footers therefore sort from the
    // inner group outwards, while headers sort from the outer group inwards.
    EXPECT_EQ(Footer->GetRank(), QStringLiteral("       699999998"));
    auto* inner = new TppGroup(&Owner);
    inner->SetReport(Report);
    auto* innerFooter = new TppGroupFooterBand(&Owner);
    innerFooter->SetGroup(inner);
    EXPECT_LT(innerFooter->GetRank(), Footer->GetRank()) << "the inner footer prints first";
    EXPECT_EQ(Report->GetBand(btGroupHeader, 0), Header);
    // Deleting a band must also clear the group's pointer to it, or the group would keep a
    // dangling one.
    delete Header;
    EXPECT_EQ(Group->GetHeaderBand(), nullptr);
}

TEST_F(ppGroupBandsTest, NewPageBreaksOnceAndNotOnAFreshPage)
{
    Group->SetNewPage(true);
    Start();
    Header->Init();
    EXPECT_TRUE(Header->GetAlreadyPageBreak()) << "nothing printed yet on the page";
    // The page now counts as used, so initialising again leaves the break still to be taken. It
    // also lets Run go on to a second page, where an unstarted page would have made it return -1.
    Report->TestEngine()->SetPageStarted(true);
    Header->Init();
    EXPECT_FALSE(Header->GetAlreadyPageBreak());
    // The first call only asks for the break and the second prints, which makes two pages.
    EXPECT_EQ(Run.Run(Header, {pppcStartOfGroup}), 2);
    EXPECT_EQ(Report->TestEngine()->GetAbsolutePageNo(), 2);
    EXPECT_FALSE(Header->GetGeneration()) << "printed whole";
}

TEST_F(ppGroupBandsTest, StartOnOddPageLeavesABlankEvenPageWithoutPageBands)
{
    auto* pageHeader = AddBand<TppHeaderBand>(5000);
    auto* pageFooter = AddBand<TppFooterBand>(5000);
    Group->SetNewPage(true);
    Group->SetStartOnOddPage(true);
    Start();
    TTestEngine* engine = Report->TestEngine();
    // The group starts on page 3. A single break would land on the even page 4, so a second one is
    // needed to reach 5.
    engine->SetAbsolutePageNo(3);
    engine->SetPageStarted(true);
    // Comes after the page is marked as started, because Init on an empty page would regard the
    // break as already taken.
    Header->Init();
    engine->SetPrintCondition({pppcStartOfGroup});
    Header->Generate();
    EXPECT_TRUE(Header->GetOutOfSpace());
    Run.StartPage();  // page 4
    // StartPage did this by passing PageStart to the header, which found itself on an even page.
    // The visibility has to be put back on page 5, or the page bands would stay hidden for the
    // rest of the report.
    EXPECT_FALSE(pageHeader->GetVisible());
    EXPECT_FALSE(pageFooter->GetVisible());
    engine->SetPageStarted(true);
    Header->Generate();
    EXPECT_TRUE(Header->GetOutOfSpace()) << "page 4 stays blank";
    EXPECT_EQ(Header->GetCount(), 0);
    Run.StartPage();  // page 5
    EXPECT_TRUE(pageHeader->GetVisible());
    EXPECT_TRUE(pageFooter->GetVisible());
    Header->Generate();
    EXPECT_EQ(Header->GetCount(), 1);
    EXPECT_EQ(engine->GetAbsolutePageNo(), 5);
}

TEST_F(ppGroupBandsTest, ThresholdMovesTheHeaderToTheNextPage)
{
    // The threshold is given in the group's units, so these are set first to make 50000 mean the
    // same as the other measures here.
    Group->SetUnits(utMMThousandths);
    Group->SetNewPageThreshold(50000);
    Start();
    Report->TestEngine()->SetPageStarted(true);
    Header->Init();
    Report->TestEngine()->SetPrintPosition(PageTop, 230000, 200000, 230000);  // 40000 left
    Report->TestEngine()->SetPrintCondition({pppcStartOfGroup});
    // The header's own 10000 would fit into the 40000 left. It is the larger threshold that sends
    // it to the next page.
    Header->Generate();
    EXPECT_TRUE(Header->GetOutOfSpace());
    EXPECT_EQ(Header->GetCount(), 0);
    Run.StartPage();
    Header->Generate();
    EXPECT_EQ(Header->GetCount(), 1);
}

TEST_F(ppGroupBandsTest, HeaderStaysAwayFromTitleAndSummaryAndFooterHidesAfterOneDetail)
{
    Start();
    // While the summary is printing, a group header called under its proper condition must still
    // print nothing.
    Report->TestEngine()->SetState(TppEngineStates{esPrintingSummary});
    Report->TestEngine()->SetPrintCondition({pppcStartOfGroup});
    Header->Generate();
    EXPECT_EQ(Header->GetCount(), 0);

    Footer->SetHideWhenOneDetail(true);
    // Set by hand because no group break has run in this test. It must be cleared even though the
    // footer hides, or the footer would remain due.
    Footer->SetGeneration(true);
    Run.Run(Footer, {pppcEndOfGroup});
    EXPECT_FALSE(Footer->GetVisible()) << "a run of one record (or none)";
    EXPECT_EQ(PageCommands(), 0);
    EXPECT_FALSE(Footer->GetGeneration());
}

TEST_F(ppGroupBandsTest, NewFileAtTheBreakMarksThePageWithSuffixAndMail)
{
    Group->GetGroupFileSettings()->SetNewFile(true);
    Group->GetGroupFileSettings()->SetEmailFile(true);
    // The page's mail settings get this subject with a blank and the file suffix added, giving
    // "Proposta lote-7".
    Report->GetEmailSettings()->SetSubject(QStringLiteral("Proposta"));
    Group->OnGetFileSuffix = [](TObject*, QString& aSuffix) { aSuffix = QStringLiteral("lote-7"); };
    Start();
    Run.Run(Header, {pppcStartOfGroup});  // a fresh page: the break is taken already
    TppPage* page = Report->TestEngine()->GetPage();
    EXPECT_TRUE(page->GetNewJob());
    EXPECT_EQ(page->GetFileSuffix(), QStringLiteral("lote-7"));
    EXPECT_TRUE(page->GetEmailFile());
    EXPECT_EQ(page->GetEmailSettings()->GetSubject(), QStringLiteral("Proposta lote-7"));
    Run.StartPage();
    // The page object is reused, so the mark has to be taken back when the next page starts.
    // Otherwise that page would begin a new file as well.
    EXPECT_FALSE(page->GetNewJob()) << "the next page continues the file";
}

TEST_F(ppGroupBandsTest, HeaderRecordCarriesItsBreaksAndThePageBandVisibility)
{
    auto manager = std::make_unique<TppCacheManager>(nullptr);
    manager->ResetCacheWithObjectList({Header});
    // Four bytes more than the 20 of the title band's record checked earlier, to hold what a group
    // header adds.
    EXPECT_EQ(Header->GetCacheRecordSize(), 24);
    Header->SetGeneration(true);
    Header->SetAlreadyPageBreak(true);
    manager->WriteCache(1);
    Header->SetGeneration(false);
    Header->SetAlreadyPageBreak(false);
    manager->ReadCache(1);
    EXPECT_TRUE(Header->GetGeneration());
    EXPECT_TRUE(Header->GetAlreadyPageBreak());
}

// ---------------------------------------------------------------------------
// Detail band and its engine

namespace {

// A band engine of our own: each Generate places one record.
class TTestBandEngine : public TppCommunicator, public IppBandEngine {
    VELMIRA_CLASS(TTestBandEngine, TppCommunicator)

public:
    explicit TTestBandEngine(TComponent* aOwner) : TppCommunicator(aOwner) {}

    void SetBand(TppCustomBand* aBand) override { Band = aBand; }
    void Init() override { ++Inits; }
    // Acts out one record: the state is updated first, then the band is called back through its
    // events. The order matters to handlers that read the count, since the first record must
    // already see 1.
    void Generate() override
    {
        ++State.Count;
        State.SpaceUsed = 6000;
        State.PrintPosRect = TppRect{0, 0, 100000, 6000};
        if (Events.BeforePrint)
            Events.BeforePrint(nullptr);
        // The page is reached through the band, so SetBand must have been called before. An event
        // that was not set is skipped.
        if (Events.OnCreateDrawCommand)
            Events.OnCreateDrawCommand(Band->GetEngine()->GetPage());
    }
    void FinishPage() override {}
    TppBandGenerationState& GetGenerationState() override { return State; }
    int32_t GetBandsPerRecordCount() const override { return BandsPerRecordCount; }
    void SetBandsPerRecordCount(int32_t aValue) override { BandsPerRecordCount = aValue; }
    void SetEvents(const TppBandEngineEvents& aEvents) override { Events = aEvents; }
    // Generation never reaches the band's steps here.
    void BeginGeneration() override {}
    void EndGeneration() override {}
    void BeforePrint() override {}
    void BeforeGenerate() override {}
    void AfterGenerate() override {}
    void AfterPrint() override {}
    void CalcPrintPosition() override {}
    void ApplyPrintPosition() override {}
    void UpdateSpaceUsed() override {}

    // Borrowed, and null until the detail band introduces itself.
    TppCustomBand* Band = nullptr;
    TppBandGenerationState State;
    TppBandEngineEvents Events;
    // Kept beside State, not in it, so the detail band has to save and restore it separately when
    // it writes its record.
    int32_t BandsPerRecordCount = 0;
    int32_t Inits = 0;
};

// Behaves exactly like its base. It exists so that a test can tell from the class which of the two
// registered engines was chosen.
class THorizontalTestBandEngine : public TTestBandEngine {
    VELMIRA_CLASS(THorizontalTestBandEngine, TTestBandEngine)

public:
    using TTestBandEngine::TTestBandEngine;
};

VELMIRA_CLASS_INFO(TTestBandEngine, table) {}
VELMIRA_CLASS_INFO(THorizontalTestBandEngine, table) {}

class ppDetailBandTest : public ppBandsTest {
protected:
    ppDetailBandTest()
    {
        // Registered before the detail band is created and initialised, because the band picks its
        // engine from these two classes.
        ppSetBandEngineClasses(TTestBandEngine::ClassInfo(), THorizontalTestBandEngine::ClassInfo());
        Detail = AddBand<TppDetailBand>(6000);
    }
    // Takes the classes back so that later tests do not inherit them. This runs before the base
    // fixture is destroyed, so the detail band is still alive at this point.
    ~ppDetailBandTest() override { ppSetBandEngineClasses(nullptr, nullptr); }

    // Null until Init has run on the detail band, which is what creates the engine. Tests that
    // look into the engine therefore call Start first.
    TTestBandEngine* Engine() const { return dynamic_cast<TTestBandEngine*>(Detail->GetBandEngine()); }

    TppDetailBand* Detail;
};

} // namespace

TEST_F(ppDetailBandTest, StateLivesInTheEngineAndReadsEmptyWithoutOne)
{
    Detail->SetCount(5);
    Detail->SetOverFlow(true);
    EXPECT_EQ(Detail->GetCount(), 0) << "no engine: writes are lost";
    EXPECT_FALSE(Detail->GetOverFlow());
    EXPECT_EQ(Detail->GetBandsPerRecordCount(), 0);

    Start();
    ASSERT_NE(Engine(), nullptr);
    EXPECT_EQ(Engine()->Band, Detail);
    EXPECT_EQ(Engine()->Inits, 1);
    Detail->SetOverFlow(true);
    // Read straight from the engine's state, which shows that the band keeps no copy of its own
    // that could drift apart.
    EXPECT_TRUE(Engine()->State.OverFlow);
    Detail->Generate();
    EXPECT_EQ(Detail->GetCount(), 1);
    EXPECT_EQ(Detail->GetSpaceUsed(), 6000);
}

TEST_F(ppDetailBandTest, EngineFollowsTheTraversalAndTheColumns)
{
    struct TCase {
        TppColumnTraversalType Traversal;
        int32_t Columns;
        TClass Expected;
    };
    // The horizontal engine needs both left-to-right traversal and more than one column. With a
    // single column the plain engine serves either direction.
    const TCase cases[] = {
        {ctTopToBottom, 1, TTestBandEngine::ClassInfo()},
        {ctLeftToRight, 1, TTestBandEngine::ClassInfo()},
        {ctLeftToRight, 2, THorizontalTestBandEngine::ClassInfo()},
    };
    for (const TCase& c : cases) {
        Report->SetColumns(c.Columns);
        Detail->SetColumnTraversal(c.Traversal);
        // Init chooses the engine, so columns and traversal are set before it. Calling it again
        // must replace an engine of the wrong class, as the third case requires.
        Detail->Init();
        ASSERT_NE(Detail->GetBandEngine(), nullptr);
        EXPECT_EQ(Detail->GetBandEngine()->ClassType(), c.Expected);
    }
}

TEST_F(ppDetailBandTest, BackgroundsAlternateByRecord)
{
    Detail->GetBackground1()->GetBrush()->SetStyle(bsSolid);
    Detail->GetBackground1()->GetBrush()->SetColor(clRed);
    Detail->GetBackground2()->GetBrush()->SetStyle(bsSolid);
    Detail->GetBackground2()->GetBrush()->SetColor(clBlue);
    Start();
    std::vector<TColor> colours;
    for (int32_t record = 1; record <= 3; ++record) {
        // The call goes to the engine and comes back through its events, where the band creates
        // the background shape. The colour follows the engine's record count: 1 gives the first
        // background, 2 the second and 3 the first again.
        Detail->Generate();
        ASSERT_FALSE(Detail->GetDrawCommands().empty());
        // The band has no components, so the newest command is the background just created and the
        // cast can be used without a check.
        colours.push_back(dynamic_cast<TppDrawShape*>(Detail->GetDrawCommands().back())->GetBrush()->GetColor());
    }
    EXPECT_EQ(colours, (std::vector<TColor>{clRed, clBlue, clRed}));
}

TEST_F(ppDetailBandTest, SettersRefuseWhatTheTraversalCannotDo)
{
    Detail->SetBandsPerRecord(0);
    EXPECT_EQ(Detail->GetBandsPerRecord(), 1);
    Detail->SetBandsPerRecord(-3);
    EXPECT_EQ(Detail->GetBandsPerRecord(), 1);
    Detail->SetPrintHeight(phDynamic);
    Detail->SetPrintCount(4);
    // Balancing columns needs detail bands of a fixed height printed one per record, so turning it
    // on puts the print height back to static and the print count back to 0.
    Detail->SetColumnBalancing(true);
    EXPECT_EQ(Detail->GetPrintHeight(), phStatic);
    EXPECT_EQ(Detail->GetPrintCount(), 0);
    Detail->SetPrintHeight(phDynamic);
    EXPECT_EQ(Detail->GetPrintHeight(), phStatic) << "refused while balancing";
    // Balancing goes off again first, so that the refusal below can only come from the
    // left-to-right traversal.
    Detail->SetColumnBalancing(false);
    Detail->SetColumnTraversal(ctLeftToRight);
    Detail->SetPrintHeight(phDynamic);
    EXPECT_EQ(Detail->GetPrintHeight(), phStatic);
}

TEST_F(ppDetailBandTest, RecordGoesThroughTheEngine)
{
    // The record is read from and written to the engine, which does not exist before Start.
    Start();
    auto manager = std::make_unique<TppCacheManager>(nullptr);
    manager->ResetCacheWithObjectList({Detail});
    EXPECT_EQ(Detail->GetCacheRecordSize(), 24);
    Engine()->State.ObjectIndex = 9;
    Engine()->BandsPerRecordCount = 2;
    manager->WriteCache(2);
    // Both values are wiped in the engine itself, so what the detail band returns below has passed
    // through the record and back into the engine.
    Engine()->State.ObjectIndex = 0;
    Engine()->BandsPerRecordCount = 0;
    manager->ReadCache(2);
    EXPECT_EQ(Detail->GetObjectIndex(), 9);
    EXPECT_EQ(Detail->GetBandsPerRecordCount(), 2);
}

// ---------------------------------------------------------------------------
// Column footer and page style

// The report's upgrade reaches the detail band, which takes the row spacing
// of definitions older than 3000 (in the report's units) as bottom offset.
TEST_F(ppDetailBandTest, OldDefinitionsTakeTheRowSpacingAsBottomOffset)
{
    // A quarter of an inch is 6.35 millimetres, which makes 6350 in the stored unit, and 5
    // millimetres make 5000. From version 3000 on the spacing is ignored and the offset of 1000
    // stays.
    const struct {
        int32_t Version;
        TppUnitType Units;
        float RowSpacing;
        int32_t BottomOffset;
        bool AutoStop;
    } cases[] = {
        {2999, utInches, 0.25f, 6350, false},
        {2999, utMillimeters, 5.0f, 5000, false},
        {2999, utInches, 0.0f, 1000, false}, // no spacing keeps the offset
        {3000, utInches, 0.25f, 1000, false},
        {4100, utInches, 0.25f, 1000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Version);
        Report->SetUnits(c.Units);
        // Set again for each case because a conversion from below 4100 turns it off, and the next
        // case would start from that value.
        Report->SetAutoStop(true);
        Report->RowSpacing = c.RowSpacing;
        Detail->SetmmBottomOffset(1000);
        Report->Convert(c.Version);
        EXPECT_EQ(Detail->GetmmBottomOffset(), c.BottomOffset);
        EXPECT_EQ(Report->GetAutoStop(), c.AutoStop) << "definitions before 4100 never stopped by themselves";
    }
}

TEST_F(ppBandsTest, ColumnFooterPrintsBelowTheColumnOrAtTheBottomAndFiresNoAfterGenerate)
{
    auto* footer = AddBand<TppColumnFooterBand>(8000);
    Add<TppLabel>(footer, 0, 3000);
    bool fired = false;
    footer->AfterGenerate = [&fired](TObject*) { fired = true; };
    Start();
    Report->TestEngine()->SetPrintPosition(PageTop, 100000, 200000, 100000);
    Run.Run(footer, {pppcEndOfColumn});
    EXPECT_EQ(footer->GetPrintPosRect().Top, 100000);
    footer->SetAlignToBottom(true);
    // The first run has moved the engine down, so the position is put back to make alignment the
    // only difference.
    Report->TestEngine()->SetPrintPosition(PageTop, 100000, 200000, 100000);
    Run.Run(footer, {pppcEndOfColumn});
    // An aligned column footer begins exactly at the body bottom and extends below it. This
    // differs from the aligned summary, which ends there.
    EXPECT_EQ(footer->GetPrintPosRect().Top, 270000);
    EXPECT_FALSE(fired);

    auto* old = AddBand<TppColumnFooterBand>(8000);
    // Conversion from this older version turns the alignment on, although the band was never told
    // to align.
    old->Convert(13999);
    EXPECT_TRUE(old->GetAlignToBottom());
}

TEST_F(ppBandsTest, PageStyleFollowsItsPageSettings)
{
    struct TCase {
        const char* Name;
        std::function<void(TppPageStyle*)> Set;
        std::vector<int32_t> Active;  // of pages 1 to 12
    };
    // The list case sets no page setting: giving valid pages is enough to select them. In the
    // last-page case nothing has announced a final page, so no page number qualifies.
    const TCase cases[] = {
        {"all", [](TppPageStyle* s) { s->SetPageSetting(psAll); }, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"list", [](TppPageStyle* s) { s->SetValidPages(QStringLiteral("1,3,5-7")); }, {1, 3, 5, 6, 7}},
        {"single", [](TppPageStyle* s) {
             s->SetSinglePage(4);
             s->SetPageSetting(psSinglePage);
         }, {4}},
        {"first", [](TppPageStyle* s) { s->SetPageSetting(psFirstPage); }, {1}},
        {"last, one pass", [](TppPageStyle* s) { s->SetPageSetting(psLastPage); }, {}},
        {"range", [](TppPageStyle* s) {
             s->SetStartPage(10);
             s->SetEndPage(11);
             s->SetPageSetting(psPageRange);
         }, {10, 11}},
        {"none", [](TppPageStyle* s) { s->SetPageSetting(psNone); }, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new style for each case starts from the defaults, so no setting leaks from one case
        // into the next. It is deleted at the end to leave the report without it.
        auto* style = AddBand<TppPageStyle>(1000);
        c.Set(style);
        std::vector<int32_t> active;
        for (int32_t page = 1; page <= 12; ++page) {
            Report->TestEngine()->SetAbsolutePageNo(page);
            if (style->IsActive())
                active.push_back(page);
        }
        EXPECT_EQ(active, c.Active);
        delete style;
    }
}

TEST_F(ppBandsTest, PageStylePrintsFirstAtTheTopMarginAndPutsThePrintPositionBack)
{
    // Built by hand because AddBand would replace the height the style takes from the page when it
    // joins the report.
    auto* style = new TppPageStyle(&Owner);
    style->SetReport(Report);
    TppPageDef* pageDef = Report->GetPrinterSetup()->GetPageDef();
    EXPECT_EQ(style->GetmmHeight(), pageDef->GetmmPrintableHeight()) << "sized to the page on joining";
    Add<TppLabel>(style, 5000, 3000);
    for (bool usePageSpace : {true, false}) {
        style->SetUsePageSpace(usePageSpace);
        Start();
        Report->TestEngine()->SetPrintPosition(PageTop, 40000, 200000, 40000);
        // A marker value. It must survive when the style uses no page space, and give way to the
        // bottom of the style's rectangle when it does.
        Report->TestEngine()->SetSpaceUsed(123);
        Run.Run(style, {pppcStartOfPage});
        EXPECT_EQ(style->GetPrintPosRect().Top, Report->TestEngine()->GetPage()->GetPageDef()->GetmmMarginTop());
        // The style prints from the top margin although the engine stood at 40000. It has to
        // restore that position in both cases, or the bands that follow would start in the wrong
        // place.
        EXPECT_EQ(Report->TestEngine()->GetPrintPosRect().Top, 40000);
        EXPECT_EQ(Report->TestEngine()->GetSpaceUsed(), usePageSpace ? style->GetPrintPosRect().Bottom : 123);
    }
}

// ---------------------------------------------------------------------------
// Scripting adapters

TEST_F(ppBandsTest, ScriptsReachBandAndStretchableStateByName)
{
    auto* title = AddBand<TppTitleBand>(20000, phDynamic);
    auto* region = Add<TppStretchableContainer>(title, 0, 20000);
    auto* memo = AddMemo(title, 1000, 8000);
    region->AddObject(memo);
    Start();
    Run.Run(title, {pppcStartOfReport});

    TraRTTIClass bandAdapter = TraRTTIClassRegistry::GetRTTIClass(TppTitleBand::ClassInfo());
    ASSERT_NE(bandAdapter, nullptr);
    // The lookup for the title band returns the adapter made for its ancestor, so properties
    // published there also serve the kinds derived from it.
    EXPECT_EQ(bandAdapter->RefClass(), TppReportBand::ClassInfo());
    Variant value;
    // Written in lower case on purpose of the check: names are matched without regard to case.
    ASSERT_TRUE(bandAdapter->GetPropValue(title, QStringLiteral("count"), &value));
    EXPECT_EQ(value.AsInteger(), 1);
    ASSERT_TRUE(bandAdapter->GetPropValue(title, QStringLiteral("SpaceUsed"), &value));
    EXPECT_EQ(value.AsInteger(), title->GetSpaceUsed());
    EXPECT_FALSE(bandAdapter->SetPropValue(title, QStringLiteral("Count"), TraValue(int32_t(9)))) << "read-only";
    EXPECT_TRUE(bandAdapter->SetPropValue(title, QStringLiteral("NewPage"), TraValue(true)));
    EXPECT_TRUE(title->GetNewPage());
    std::unique_ptr<TraParamList> params = bandAdapter->GetParams(QStringLiteral("OnCreateDrawCommand"));
    ASSERT_TRUE(params);
    EXPECT_EQ(params->GetParamCount(), 1);

    TraRTTIClass footerAdapter = TraRTTIClassRegistry::GetRTTIClass(TppFooterBand::ClassInfo());
    TraPropRec rec;
    ASSERT_TRUE(footerAdapter->GetPropRec(TppFooterBand::ClassInfo(), QStringLiteral("PrintHeight"), rec));

    TraRTTIClass regionAdapter = TraRTTIClassRegistry::GetRTTIClass(TppStretchableContainer::ClassInfo());
    ASSERT_NE(regionAdapter, nullptr);
    ASSERT_TRUE(regionAdapter->GetPropValue(region, QStringLiteral("ObjectCount"), &value));
    EXPECT_EQ(value.AsInteger(), 1);
    TObject* largest = nullptr;
    ASSERT_TRUE(regionAdapter->GetPropValue(region, QStringLiteral("MaxStretchable"), &largest));
    EXPECT_EQ(largest, memo);
    EXPECT_TRUE(regionAdapter->SetPropValue(region, QStringLiteral("KeepTogether"), TraValue(true)));
    EXPECT_TRUE(region->GetKeepTogether());
    params = regionAdapter->GetParams(QStringLiteral("Objects"));
    ASSERT_TRUE(params);
    int32_t index = 0;
    TObject* child = nullptr;
    // The parameters point at the local variables, so the call reads the index from one and writes
    // the child into the other. Both must stay alive until it returns.
    params->CreateValuePointer(0, &index);
    params->CreateValuePointer(1, &child);
    ASSERT_TRUE(regionAdapter->CallMethod(region, QStringLiteral("Objects"), true, params.get()));
    EXPECT_EQ(child, memo);
    // A stretchable cannot be placed relative to itself, as its position would wait for its own
    // bottom. The error must come through the adapter instead of being reported as a plain false.
    EXPECT_THROW(regionAdapter->SetPropValue(memo, QStringLiteral("ShiftRelativeTo"), TraValue(static_cast<TObject*>(memo))),
                 EInvalidPropertyError);
}

// ---------------------------------------------------------------------------
// Detail band in component streams

namespace {

// A module with two pipelines and a report over the first whose detail band
// reads the pipeline named (none when empty); written in binary form.
QByteArray WrittenDetailModule(const QString& aBandPipeline)
{
    // The module owns everything created below and frees it on return. Only the bytes leave the
    // function, so the reading side cannot lean on live objects.
    TDataModule module(nullptr);
    module.SetName(QStringLiteral("dmRelatorio"));
    for (const char* name : {"ppPrincipal", "ppItens"}) {
        auto* pipeline = new TppDBPipeline(&module);
        pipeline->SetName(QLatin1String(name));
    }
    auto* report = new TTestReport(&module);
    report->SetName(QStringLiteral("ppReport1"));
    report->SetDataPipeline(dynamic_cast<TppDataPipeline*>(module.FindComponent(QStringLiteral("ppPrincipal"))));
    auto* detail = new TppDetailBand(&module);
    detail->SetName(QStringLiteral("ppDetailBand1"));
    detail->SetReport(report);
    detail->SetDataPipeline(dynamic_cast<TppDataPipeline*>(module.FindComponent(aBandPipeline)));
    // A loaded report always has its layers; made here too, the round trip
    // compares like with like.
    report->GetDesignLayers();
    TBytesStream stream;
    WriteComponentToStream(stream, &module);
    return stream.GetBytes();
}

// The module is read without an owner, so the caller holds the only claim to it and frees its
// components with it.
std::unique_ptr<TComponent> ReadDetailModule(const QByteArray& aBinary)
{
    TBytesStream stream(aBinary);
    return std::unique_ptr<TComponent>(ReadComponentFromStream(stream, nullptr));
}

TppDetailBand* DetailOf(TComponent* aModule)
{
    return dynamic_cast<TppDetailBand*>(aModule->FindComponent(QStringLiteral("ppDetailBand1")));
}

} // namespace

TEST(ppDetailBandStreaming, ItsOwnPipelineGoesByNameInBinaryAndTextForm)
{
    TTestEngineScope engineScope;
    // The reader finds classes by the names in the stream, so the module and the test report must
    // be known before anything is read.
    RegisterClasses({TDataModule::ClassInfo(), TTestReport::ClassInfo()});
    const struct {
        const char* BandPipeline;
        const char* Stored; // the line the band writes, none when empty
        const char* ReadBack;
    } cases[] = {
        {"ppItens", "DataPipeline = ppItens", "ppItens"},
        {"", nullptr, nullptr},
        {"ppPrincipal", nullptr, nullptr}, // the report's own pipeline is not the band's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.BandPipeline);
        const QByteArray binary = WrittenDetailModule(QLatin1String(c.BandPipeline));
        const QByteArray text = ObjectBinaryToText(binary);
        // The search starts at the detail band because the report writes a DataPipeline line of
        // its own further up, which would make the check pass or fail for the wrong reason.
        const qsizetype band = text.indexOf("object ppDetailBand1");
        ASSERT_GE(band, 0) << text.toStdString();
        EXPECT_EQ(text.mid(band).contains("DataPipeline ="), c.Stored != nullptr) << text.toStdString();
        if (c.Stored) {
            EXPECT_TRUE(text.mid(band).contains(c.Stored)) << text.toStdString();
        }
        // The text form goes through a conversion back to binary, so both ways of storing a module
        // end in the same reader and must give the same result.
        for (const QByteArray& form : {binary, ObjectTextToBinary(text)}) {
            std::unique_ptr<TComponent> module = ReadDetailModule(form);
            TppDetailBand* detail = DetailOf(module.get());
            ASSERT_TRUE(detail);
            ASSERT_TRUE(detail->GetReport());
            EXPECT_EQ(detail->GetReport()->GetDataPipeline(), module->FindComponent(QStringLiteral("ppPrincipal")));
            // A band given the report's own pipeline reads back with none, just like a band that
            // never had one. Only a pipeline different from the report's survives the round trip.
            EXPECT_EQ(detail->GetDataPipeline(), c.ReadBack ? module->FindComponent(QLatin1String(c.ReadBack)) : nullptr);
            TBytesStream again;
            WriteComponentToStream(again, module.get());
            EXPECT_EQ(text.toStdString(), ObjectBinaryToText(again.GetBytes()).toStdString())
                << "what was read writes back the same";
        }
    }
}

TEST(ppDetailBandStreaming, LegacyPropertiesAreReadAndNeverWritten)
{
    TTestEngineScope engineScope;
    RegisterClasses({TDataModule::ClassInfo(), TTestReport::ClassInfo()});
    // The report here has no pipeline and no component is called ppGone. The reference cannot be
    // resolved, yet reading has to finish without an error.
    const QByteArray text = QByteArrayLiteral("object dmRelatorio: TDataModule\n"
                                              "  object ppReport1: TTestReport\n"
                                              "    object ppDetailBand1: TppDetailBand\n"
                                              "      DataSource = dsItens\n"
                                              "      NoRecordsAction = naSkip\n"
                                              "      SkipWhenNoRecords = True\n"
                                              "      DataPipeline = ppGone\n"
                                              "    end\n"
                                              "  end\n"
                                              "end\n");
    std::unique_ptr<TComponent> module = ReadDetailModule(ObjectTextToBinary(text));
    TppDetailBand* detail = DetailOf(module.get());
    ASSERT_TRUE(detail);
    // The old property is still kept after reading, so code that upgrades a definition can ask for
    // it, but it must not find its way back into the stream.
    EXPECT_EQ(detail->GetDataSource(), QStringLiteral("dsItens"));
    EXPECT_EQ(detail->GetDataPipeline(), nullptr) << "a pipeline nobody can reach stays unset";
    TBytesStream again;
    WriteComponentToStream(again, module.get());
    const QByteArray written = ObjectBinaryToText(again.GetBytes());
    // The whole text is searched. That works for DataPipeline too, because the report in this
    // module has none of its own to write.
    for (const char* legacy : {"DataSource", "NoRecordsAction", "SkipWhenNoRecords", "DataPipeline"})
        EXPECT_FALSE(written.contains(legacy)) << legacy << "\n" << written.toStdString();
}
