// The generation engine over a table of numbered rows: pages in order,
// pages again in any order and on another thread, the page settings of a
// request, passes, groups, no data and the band engine's rules.

#include "report/engine/ppBandEngine.h"
#include "report/engine/ppEngine.h"
#include "report/foundation/ppRTTI.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppResourceManager.h"
#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/rtl/StringList.h"
#include "report/model/ppCache.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppMemo.h"
#include "report/model/ppVar.h"
#include "tests/report/engine/EngineFixture.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <random>
#include <thread>

#include <gtest/gtest.h>

namespace {

// The row numbers a page shows, in order.
std::vector<int32_t> NumbersOn(const QString& aPage)
{
    std::vector<int32_t> numbers;
    // The page text holds one line per drawing command: its class, left, top, width, height, then
    // the text. Only a text made of digits alone matches, so captions and "Página 1 de 4" are
    // passed over. Left and top may be negative, which is why only they allow a minus sign.
    static const QRegularExpression line(QStringLiteral("^TppDrawText -?\\d+ -?\\d+ \\d+ \\d+ (\\d+)$"),
                                         QRegularExpression::MultilineOption);
    for (auto match = line.globalMatch(aPage); match.hasNext();)
        numbers.push_back(match.next().captured(1).toInt());
    return numbers;
}

// Each test gets a fresh fixture object, so Report, Detail, Rows, Drawn and PagesSent start anew
// per test. Tests that loop over cases stay on one object and clear what they measure themselves.
class ppEngineTest : public ::testing::Test, public EngineFixture {};

TEST_F(ppEngineTest, EveryRowPrintsOnceInOrderAndTheDatasetKeepsItsRecord)
{
    MakeReport(130);
    Rows.DataSet->First();
    // From the first record, 36 steps lead to record 37. The run has to read all 130 rows, so
    // finding 37 again at the end shows that the position was put back and not merely left alone.
    Rows.DataSet->MoveBy(36);
    const std::map<int32_t, QString> pages = AllPagesInOrder();
    // With a single page the test would say nothing about rows lost or repeated at a page break.
    ASSERT_GE(pages.size(), 2u);
    std::vector<int32_t> numbers;
    // The map is sorted by page number, so joining the pages in this order gives the rows as the
    // report prints them.
    for (const auto& [page, text] : pages)
        for (int32_t n : NumbersOn(text))
            numbers.push_back(n);
    std::vector<int32_t> expected(130);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(Rows.DataSet->FieldByName(QStringLiteral("N"))->GetAsInteger(), 37);
    EXPECT_EQ(Report->GetEngine()->GetAbsolutePageCount(), static_cast<int32_t>(pages.size()));
}

// The pipeline is made once; the dataset behind its data source is rebuilt,
// replaced or taken away between runs, as a form reloading its tables does.
// Each run prints what the source holds then; without a dataset it stops
// with the pipeline's error.
TEST_F(ppEngineTest, APipelineFollowsItsDataSourceAcrossRuns)
{
    MakeReport(3);
    const auto numbers = [this] {
        std::vector<int32_t> printed;
        for (const auto& [page, text] : AllPagesInOrder())
            for (int32_t n : NumbersOn(text))
                printed.push_back(n);
        return printed;
    };
    // The dataset is closed before its field definitions change, and CreateDataSet then builds an
    // empty table from the new ones. Rows.Pipeline and Rows.Source stay the same objects
    // throughout, so only the link through the source can bring in the rows 7 and 8.
    Rows.DataSet->Close();
    Rows.DataSet->GetFieldDefs()->Clear();
    Rows.DataSet->GetFieldDefs()->Add(QStringLiteral("N"), ftInteger);
    Rows.DataSet->CreateDataSet();
    for (int32_t n : {7, 8}) {
        Rows.DataSet->Append();
        Rows.DataSet->FieldByName(QStringLiteral("N"))->SetAsInteger(n);
        Rows.DataSet->Post();
    }
    EXPECT_EQ(numbers(), (std::vector<int32_t>{7, 8})) << "rebuilt";

    TPipelineTable other = Tables.AddTable(QStringLiteral("Other"), {{"N", ftInteger}}, {{Variant(40)}});
    // Only the data source is pointed elsewhere. The report still names Rows.Pipeline, so printing
    // 40 shows that the dataset is looked up for the run and not kept from the one before.
    Rows.Source->SetDataSet(other.DataSet);
    EXPECT_EQ(numbers(), std::vector<int32_t>{40}) << "replaced";

    Rows.Source->SetDataSet(nullptr);
    try {
        numbers();
        // ADD_FAILURE records the failure and goes on, so a run that raises nothing still reaches
        // the delete below.
        ADD_FAILURE() << "gone, and no error";
    } catch (const Exception& error) {
        // The user name followed by a colon tells the pipeline's own error from another exception
        // that happens to be raised on the way.
        EXPECT_TRUE(error.Message().contains(Rows.Pipeline->GetUserName() + u':')) << error.Message().toStdString();
    }
    // Rows.Source let go of this dataset when it was set to null above, so it no longer points at
    // it when it is deleted.
    delete other.DataSet;
}


TEST_F(ppEngineTest, PagesAskedForInAnyOrderEqualTheirSequentialDrawing)
{
    MakeReport(400);
    AddGroup();
    const std::map<int32_t, QString> sequential = AllPagesInOrder();
    const int32_t count = static_cast<int32_t>(sequential.size());
    // The fixed pages 5, 3, 1 and count - 1 asked for below must all exist. With six pages, count
    // - 1 is 5.
    ASSERT_GE(count, 6);
    std::vector<int32_t> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 1);
    // A fixed seed gives the same order each time the test runs with the same standard library, so
    // a failure can be repeated.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (int32_t page : order) {
        EXPECT_EQ(Request(psSinglePage, page), std::vector<int32_t>{page});
        // Equal text means equal positions too, since each line carries left, top, width and
        // height. A page made out of order must therefore start from the same record, group state
        // and height as it did in sequence.
        EXPECT_EQ(Drawn[page], sequential.at(page)) << "page " << page;
    }
    Report->ResetFromPageNo(3);
    // Page 5 is asked for before page 3, so a page beyond the reset point is needed before those
    // leading up to it. Page 1 lies before the reset point and must be unaffected.
    for (int32_t page : {5, 3, count, 1}) {
        Request(psSinglePage, page);
        EXPECT_EQ(Drawn[page], sequential.at(page)) << "page " << page << " after the reset";
    }
    // A worker thread generates as the main thread does.
    std::thread worker([&] { Request(psSinglePage, count - 1); });
    // The join comes before Drawn is read, so the two threads never touch the map at the same
    // time.
    worker.join();
    EXPECT_EQ(Drawn[count - 1], sequential.at(count - 1));
}

// Request sequences of a one-pass report of 6 pages and the pages each
// request generates (drawn or not) and draws.
struct TRequestCase {
    const char* Name;
    // Requests made first, to put the engine and its page cache in a given state. Their pages are
    // left out of the expected values.
    std::vector<std::pair<TppPageSettingType, int32_t>> Before;
    TppPageSettingType Setting;
    int32_t Page;
    // Counts pages sent, not different pages: a page made undrawn and then made again to be drawn
    // counts twice.
    int32_t Generated;
    std::vector<int32_t> Drawn;
};

TEST_F(ppEngineTest, PageSettingsGenerateOnlyWhatTheRequestNeeds)
{
    // A page can be made only after those before it, or from its own cached record. Page 3 on a
    // fresh report takes three pages, and page 5 after page 3 takes two. The last page is unknown
    // until the data ends, so psLastPage takes six undrawn pages and one more to draw page 6,
    // which makes seven.
    const TRequestCase cases[] = {
        {"first request of page 3: pages 1 and 2 undrawn", {}, psSinglePage, 3, 3, {3}},
        {"page 5 after pages 1..3: 4 undrawn, then 5", {{psSinglePage, 3}}, psSinglePage, 5, 2, {5}},
        {"a cached page restarts from its record", {{psSinglePage, 4}}, psSinglePage, 2, 1, {2}},
        {"page 0 is page 1", {}, psSinglePage, 0, 1, {1}},
        {"first page", {}, psFirstPage, 0, 1, {1}},
        {"all pages", {}, psAll, 0, 6, {1, 2, 3, 4, 5, 6}},
        {"past the end after the whole run: the last page", {{psAll, 0}}, psSinglePage, 99, 1, {6}},
        {"last page: found undrawn, then drawn from the cache", {}, psLastPage, 0, 7, {6}},
    };
    for (const TRequestCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Three rows short of six full pages keeps the end of the data inside page 6. If a page
        // took 50 rows, this would be 297 rows: five full pages and 47 rows on the sixth.
        MakeReport(6 * RowsPerPage() - 3);
        for (const auto& [setting, page] : c.Before)
            Request(setting, page);
        // Zeroed after the preparing requests, so that the count belongs to the measured request
        // alone.
        PagesSent = 0;
        const std::vector<int32_t> drawn = Request(c.Setting, c.Page);
        EXPECT_EQ(drawn, c.Drawn);
        EXPECT_EQ(PagesSent, c.Generated);
        delete Report;
        // The next turn makes its own report. Clearing the pointer keeps the shared member from
        // naming a deleted object in between.
        Report = nullptr;
    }
}


std::vector<int32_t> AllNumbers(const std::map<int32_t, QString>& aPages)
{
    std::vector<int32_t> numbers;
    for (const auto& [page, text] : aPages)
        for (int32_t n : NumbersOn(text))
            numbers.push_back(n);
    return numbers;
}

TEST_F(ppEngineTest, DetailBandRulesDecideHowOftenARecordPrints)
{
    MakeReport(3);
    Detail->SetBandsPerRecord(2);
    // Both bands of a record come before the next record: 1, 1, 2, 2 and not 1, 2, 3, 1, 2, 3.
    EXPECT_EQ(AllNumbers(AllPagesInOrder()), (std::vector<int32_t>{1, 1, 2, 2, 3, 3}));

    // A definition asking for no band per record gets one.
    Detail->SetBandsPerRecord(0);
    Report->Reset();
    EXPECT_EQ(AllNumbers(AllPagesInOrder()), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(ppEngineTest, AReportWithoutPipelinePrintsOneDetailBand)
{
    MakeReport(5);
    Report->SetDataPipeline(nullptr);
    auto* label = new TppLabel(Tables.Form());
    // The label shows its caption whatever the data does, so counting the caption counts the
    // detail bands printed without a pipeline to drive them.
    label->SetBand(Detail);
    label->SetCaption(QStringLiteral("só uma vez"));
    const std::map<int32_t, QString> pages = AllPagesInOrder();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages.begin()->second.count(QStringLiteral("só uma vez")), 1);
}

TEST_F(ppEngineTest, AutoStopPrintsOneDetailBandOverAPipelineToo)
{
    MakeReport(5);
    Report->SetAutoStop(true);
    // There are five rows to print, so the single 1 comes from the setting and not from the data
    // running out.
    EXPECT_EQ(AllNumbers(AllPagesInOrder()), (std::vector<int32_t>{1}));
}

// A band that goes on over pages is one band of the report: its pieces share
// its number, and the next band's number follows it.
TEST_F(ppEngineTest, ABandGoingOnOverPagesCountsOnce)
{
    MakeReport(2);
    // The band has to be dynamic and the memo stretching for the text to go on over pages. The
    // memo holds three pages' worth of lines in a box 4000 high.
    Detail->SetPrintHeight(phDynamic);
    auto* memo = new TppMemo(Tables.Form());
    memo->SetBand(Detail);
    memo->mmSetBounds(40000, 0, 60000, 4000);
    memo->SetStretch(true);
    QStringList lines;
    for (int32_t i = 0; i < 3 * RowsPerPage(); ++i)
        lines << QStringLiteral("linha %1").arg(i);
    memo->SetText(lines.join(u'\n'));
    std::vector<int32_t> counts;
    TppCustomEngine* engine = Report->GetEngine();
    // Takes the band count as each page is finished. The first record's memo covers several pages,
    // so the count has to stay at 1 over them and become 2 only when the second record's band
    // starts.
    engine->AfterSendPage = [&counts, engine](TObject*) { counts.push_back(engine->GetReportBandCount()); };

    Request(psAll);

    // Two memos of about three pages each give at least four pages. Checking this first also keeps
    // front and back off an empty vector.
    ASSERT_GE(counts.size(), 4u);
    EXPECT_EQ(counts.front(), 1);
    EXPECT_EQ(counts.back(), 2);
    EXPECT_EQ(Report->GetReportBandCount(), 2);
}

TEST_F(ppEngineTest, GroupFootersPrintWithTheGroupsLastRecord)
{
    MakeReport(25);
    TppGroup* group = AddGroup();
    group->GetFooterBand()->SetmmHeight(5000);
    // The same field as in the detail, set far to the right in the footer. It prints whatever
    // record the pipeline stands on, so it tells which record the footer was printed with.
    auto* last = AddText(group->GetFooterBand(), "N", 100000);
    std::vector<QString> footers;
    // Read right after the footer prints, while the text still belongs to that footer. The footer
    // of G0 must read 9, although record 10 is the one whose value ends the group.
    group->GetFooterBand()->AfterPrint = [&footers, last](TObject*) { footers.push_back(last->GetText()); };
    const std::vector<int32_t> numbers = AllNumbers(AllPagesInOrder());
    // Rows 1..9 are G0, 10..19 G1, 20..25 G2.
    EXPECT_EQ(footers, (std::vector<QString>{QStringLiteral("9"), QStringLiteral("19"), QStringLiteral("25")}));
    std::vector<int32_t> expected;
    for (int32_t n = 1; n <= 25; ++n) {
        expected.push_back(n);
        // NumbersOn looks at the text and not at the column, so each footer's number appears in
        // the list as well. The sequence runs 8, 9, 9, 10 around the first break.
        if (n == 9 || n == 19 || n == 25)
            expected.push_back(n);
    }
    EXPECT_EQ(numbers, expected);
}

TEST_F(ppEngineTest, NoDataGivesNoPageOrABlankReport)
{
    MakeReport(0);
    EXPECT_TRUE(AllPagesInOrder().empty());
    EXPECT_EQ(Report->GetEngine()->GetAbsolutePageCount(), 0);

    // The same empty table gives one page instead of none once this behavior is set. The reset
    // drops the earlier result before the report is made again.
    Report->SetNoDataBehaviors({ndBlankReport});
    Report->Reset();
    EXPECT_EQ(AllPagesInOrder().size(), 1u);
}

TEST_F(ppEngineTest, ATwoPassReportCountsItsPagesBeforeDrawing)
{
    MakeReport(3 * RowsPerPage() - 2);
    Report->SetPassSetting(psTwoPass);
    std::vector<std::pair<int32_t, int32_t>> numbering;
    TppCustomEngine* engine = Report->GetEngine();
    // Only drawn pages are noted, each with the page count known at that moment. An entry from the
    // first pass may hold an unfinished count, so the test reads the last one.
    engine->BeforeSendPage = [&numbering, engine](TObject*) {
        if (engine->GetDrawPage())
            numbering.emplace_back(engine->GetPage()->GetAbsolutePageNo(), engine->GetPage()->GetAbsolutePageCount());
    };
    // The requested page is drawn in the first pass too; the second pass
    // draws it again knowing the page count.
    EXPECT_EQ(Request(psSinglePage, 2), std::vector<int32_t>{2});
    ASSERT_FALSE(numbering.empty());
    // The page drawn last is page 2 of 3. Three pages come from the row count, two rows short of
    // three full pages.
    EXPECT_EQ(numbering.back(), (std::pair<int32_t, int32_t>{2, 3}));
    // Once the count is known, another page can be asked for by itself and comes out as the only
    // one drawn.
    EXPECT_EQ(Request(psSinglePage, 3), std::vector<int32_t>{3});
}

// A detail band taller than any page or placed below every page; a page
// whose margins leave no room for the title or page header, which start
// every page: each could only end one empty page after another.
TEST_F(ppEngineTest, ADetailBandThatNeverFitsStopsOnTheFifthPage)
{
    const auto pageStart = [this](TppBandType aBand, TppPrintHeightType aHeight) {
        auto* band = dynamic_cast<TppBand*>(Report->AddBand(aBand));
        band->SetPrintHeight(aHeight);
        band->SetmmHeight(8000);
        AddText(band, "N");
        // The bottom margin takes up nearly the whole sheet, so a band 8000 high finds no room.
        // The lambda reads Report when it is called, so it works on the report made for the
        // current case.
        Report->GetPrinterSetup()->GetPageDef()->SetmmMarginBottom(295000);
    };
    // The lambdas are stored before any report exists and run only after MakeReport in the loop.
    // Report and Detail must therefore be reached through the fixture and not copied here.
    const struct {
        const char* Name;
        std::function<void()> Make;
    } cases[] = {
        {"static detail", [this] { Detail->SetmmHeight(400000); }},
        {"dynamic detail",
         [this] {
             Detail->SetPrintHeight(phDynamic);
             // A dynamic band takes its height from its contents. Putting the field 400000 down
             // the band makes the contents too tall while the band's own height stays small.
             Detail->GetObject(0)->mmSetBounds(0, 400000, 30000, 4000);
         }},
        {"dynamic title", [&] { pageStart(btTitle, phDynamic); }},
        {"static title", [&] { pageStart(btTitle, phStatic); }},
        {"page header", [&] { pageStart(btHeader, phStatic); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        MakeReport(3);
        c.Make();
        PagesSent = 0;
        try {
            AllPagesInOrder();
            ADD_FAILURE() << "no error";
        } catch (const Exception& error) {
            EXPECT_TRUE(error.Message().endsWith(QStringLiteral("band cannot fit on page"))) << error.Message().toStdString();
        }
        // The guard lets four pages without progress go out, and raises while the fifth is made,
        // before it is sent.
        EXPECT_EQ(PagesSent, 4) << "four empty pages, the fifth raises";
        delete Report;
        Report = nullptr;
    }
}

// Each group header fills its page but for less than a detail band, so
// every other page holds no detail at all. Going back to an early page and
// then on past the cache must not count the pages in between as pages the
// detail band failed on.
TEST_F(ppEngineTest, TheCannotFitGuardCountsOnlyPagesGeneratedOneAfterTheOther)
{
    MakeReport(60);
    TppGroup* group = AddGroup();
    // Printed again on every following page, a header this tall would leave no page with room for
    // a detail band, and the run would end in the error instead of reaching its last row.
    group->SetReprintOnSubsequentPage(false);
    TppPageDef* pageDef = Report->GetPrinterSetup()->GetPageDef();
    // The header leaves 2500 free, half of a 5000 detail band, so its rows go to the next page.
    // The 60 rows form seven groups, G0 to G6, of at most ten rows each. That makes fourteen
    // pages, the odd ones holding only a header.
    group->GetHeaderBand()->SetmmHeight(pageDef->GetmmHeight() - pageDef->GetmmMarginTop() -
                                        pageDef->GetmmMarginBottom() - 2500);
    const std::map<int32_t, QString> sequential = AllPagesInOrder();
    ASSERT_GE(sequential.size(), 12u);
    ASSERT_TRUE(NumbersOn(sequential.at(9)).empty()) << "page 9 holds a group header only";
    // Puts the engine back on page 2 while the pages after it are cached. The requests from page 9
    // on then jump ahead, and the empty pages 9 and 11 must not be added to failures counted
    // before the jump.
    EXPECT_EQ(Request(psSinglePage, 2), std::vector<int32_t>{2});
    Report->ResetFromPageNo(9);
    for (int32_t page : {9, 10, 11}) {
        EXPECT_EQ(Request(psSinglePage, page), std::vector<int32_t>{page});
        EXPECT_EQ(Drawn[page], sequential.at(page)) << "page " << page;
    }
}

TEST_F(ppEngineTest, ARequestWhileTheEngineGeneratesIsIgnored)
{
    MakeReport(3 * RowsPerPage());
    TppCustomEngine* engine = Report->GetEngine();
    int32_t nested = 0;
    // Runs inside the engine's own generation, on the same thread. If the inner request were
    // served, its page would call this handler again and nested would go past one call for each of
    // the three pages.
    engine->BeforeSendPage = [&nested, engine](TObject*) {
        ++nested;
        TppPageRequest request;
        request.SetPageSetting(psSinglePage);
        request.SetPageRequested(1);
        engine->RequestPage(&request);
    };
    EXPECT_EQ(AllPagesInOrder().size(), 3u);
    EXPECT_EQ(nested, 3);
}

// Whoever is handed a page may let go of the printing flag to have another
// page made first; kept, its request is ignored. Either way each page is
// made as it is in sequence, the dataset is back at its record and every
// page is made as before afterwards.
TEST_F(ppEngineTest, ARequestFromThePageBeingSentIsServedOnceThePrintingFlagIsLetGo)
{
    MakeReport(3 * RowsPerPage() - 5);
    AddPageSetFooter();
    const std::map<int32_t, QString> sequential = AllPagesInOrder();
    ASSERT_EQ(sequential.size(), 3u);
    TppCustomEngine* engine = Report->GetEngine();
    // The handler already in place is kept, called from the new one and put back after each case,
    // so the fixture goes on collecting pages as before.
    const auto send = engine->OnPageSent;
    struct Case {
        bool LetGo;
        std::vector<int32_t> Drawn;
    };
    for (const Case& c : {Case{false, {1}}, Case{true, {1, 3}}}) {
        SCOPED_TRACE(c.LetGo);
        Report->Reset();
        Rows.DataSet->First();
        // Four steps from the first record lead to record 5, the number checked after the request.
        Rows.DataSet->MoveBy(4);
        bool asked = false;
        engine->OnPageSent = [&](TObject* Sender) {
            if (send)
                send(Sender);
            // The inner request sends pages through this same handler, so without the flag it
            // would ask again without end. Pages that are only calculated are skipped, so the
            // request is made from a page being drawn.
            if (asked || engine->GetPage()->GetCalculation())
                return;
            asked = true;
            // Letting go sets the flag to false, and the engine takes the inner request. Otherwise
            // the flag stays true and the same request is ignored, which is the whole difference
            // between {1, 3} and {1}.
            engine->SetPrinting(!c.LetGo);
            TppPageRequest request;
            request.SetPageSetting(psSinglePage);
            request.SetPageRequested(3);
            engine->RequestPage(&request);
        };
        EXPECT_EQ(Request(psSinglePage, 1), c.Drawn);
        // Page 1 is interrupted while it is being sent and page 3 is made inside it. Both must
        // still equal their sequential text, so the inner run may not disturb what the outer one
        // has left to do.
        for (const int32_t page : c.Drawn)
            EXPECT_EQ(Drawn[page], sequential.at(page)) << "page " << page;
        EXPECT_FALSE(engine->GetPrinting());
        EXPECT_EQ(Rows.DataSet->FieldByName(QStringLiteral("N"))->GetAsInteger(), 5);
        engine->OnPageSent = send;
        // Asks for the pages out of order with the plain handler back in place, which would show
        // any cached record the nested request had spoiled.
        for (const int32_t page : {2, 1, 3}) {
            EXPECT_EQ(Request(psSinglePage, page), std::vector<int32_t>{page});
            EXPECT_EQ(Drawn[page], sequential.at(page)) << "page " << page << " afterwards";
        }
    }
}

TEST_F(ppEngineTest, AColumnAtOrPastThePositionsRaises)
{
    MakeReport(1);
    Report->SetUnits(utMillimeters);
    Report->GetColumnPositions()->Add(QStringLiteral("10"));
    Report->GetColumnPositions()->Add(QStringLiteral("25"));
    // Positions are given in the report's units and returned in thousandths of a millimetre, so
    // "10" becomes 10000. Columns count from 0.
    EXPECT_EQ(ppColumnPosition(Report, 0), 10000);
    EXPECT_EQ(ppColumnPosition(Report, 1), 25000);
    // The language text ends in a full stop and the message adds one.
    const struct {
        int32_t Column;
        const char* Expected;
    } cases[] = {{2, "Não foi possível encontrar posição para a coluna 3.."},
                 {7, "Não foi possível encontrar posição para a coluna 8.."},
                 {-1, "Não foi possível encontrar posição para a coluna 0.."}};
    for (const auto& c : cases) {
        try {
            ppColumnPosition(Report, c.Column);
            ADD_FAILURE() << "column " << c.Column;
        } catch (const Exception& error) {
            EXPECT_TRUE(error.Message().endsWith(QString::fromUtf8(c.Expected))) << error.Message().toStdString();
        }
    }
}

TEST_F(ppEngineTest, BalancedColumnsSpreadTheRecordsThatFit)
{
    MakeReport(7);
    Report->SetColumns(3);
    Detail->SetColumnBalancing(true);
    const int32_t rows = 5;
    // The run comes first so that the print rectangle and the page bottom read below are those of
    // a page that was really made.
    AllPagesInOrder();
    TppCustomEngine* engine = Report->GetEngine();
    const TppRect rect = engine->GetPrintPosRect();
    // Room for five rows below the current position.
    engine->SetPrintPosition(rect.Left, engine->GetPageBottom() - rows * Detail->GetmmHeight(), rect.Right, 0);
    // The count starts at the pipeline's current record, so it must stand on the first for all
    // seven to be counted.
    Rows.Pipeline->First();
    std::vector<int32_t> counts;
    EXPECT_TRUE(TppBalancedColumnsManager::CalcPrintCounts(Detail, counts));
    // Five rows in three columns give 15 places for seven records. Spread evenly that is 7 / 3 = 2
    // each with one left over, and the extra one goes to the first column.
    EXPECT_EQ(counts, (std::vector<int32_t>{3, 2, 2}));
    EXPECT_EQ(Rows.Pipeline->GetRecordNo(), 0) << "the count walks back to where it began";
    // Seven records fill three columns of two rows anyway.
    engine->SetPrintPosition(rect.Left, engine->GetPageBottom() - 2 * Detail->GetmmHeight(), rect.Right, 0);
    // Two rows in three columns are six places, one fewer than the records, so there is nothing to
    // balance and the result is false.
    EXPECT_FALSE(TppBalancedColumnsManager::CalcPrintCounts(Detail, counts));
}

TEST_F(ppEngineTest, ThePageRecordIs88BytesWithSignedRecordNumbers)
{
    MakeReport(2 * RowsPerPage());
    AllPagesInOrder();
    auto* engine = dynamic_cast<TppEngine*>(Report->GetEngine());
    // The size is asserted before anything is read, because the buffer below has exactly 88 bytes
    // and a longer record would run past its end.
    ASSERT_EQ(engine->GetCacheRecordSize(), 88);
    uint8_t record[88] = {};
    ASSERT_TRUE(engine->ReadCacheRecord(1, record));
    // The record for page 1 is the state from which page 2 goes on, so it names the detail phase
    // and says that data is left.
    EXPECT_EQ(ppGetRecordInt(record, 8), ppblDetail) << "the phase to resume";
    EXPECT_EQ(record[28], 1) << "on traversal";
    EXPECT_EQ(record[2], 0) << "data remains after page 1";
    ASSERT_TRUE(engine->ReadCacheRecord(2, record));
    EXPECT_EQ(record[2], 1) << "all data traversed after page 2";
    EXPECT_EQ(record[36 + 3], 1) << "the master position holds a bookmark";
    // Record numbers count from 0, so with 2 x RowsPerPage rows the last one is one less than the
    // row count: 100 rows would give 99. The number sits 12 bytes into the master position, which
    // itself starts at byte 36.
    EXPECT_EQ(ppGetRecordInt(record, 36 + 12), 2 * RowsPerPage() - 1) << "the last record's number";
}


TEST_F(ppEngineTest, PageFootersNumberEveryPageOfTheWhole)
{
    MakeReport(3 * RowsPerPage());
    AddPageSetFooter();
    const std::map<int32_t, QString> pages = AllPagesInOrder();
    // The rows alone would fill exactly three pages. The footer pushes the rows that no longer fit
    // onto a fourth, and even page 1 has to say "de 4".
    ASSERT_EQ(pages.size(), 4u) << "the footer takes room from every page";
    for (const auto& [page, text] : pages)
        EXPECT_TRUE(text.contains(QStringLiteral("Página %1 de 4").arg(page))) << text.toStdString();
}

} // namespace

namespace {

// A page's texts as (left, text), in drawing order.
std::vector<std::pair<int32_t, QString>> TextsOn(const QString& aPage)
{
    std::vector<std::pair<int32_t, QString>> texts;
    // The class alternatives are in a group that captures nothing, so capture 1 is the left and
    // capture 2 the text. The text may be empty and may hold spaces.
    static const QRegularExpression line(QStringLiteral("^TppDraw(?:Text|Variable) (-?\\d+) -?\\d+ \\d+ \\d+ (.*)$"),
                                         QRegularExpression::MultilineOption);
    for (auto match = line.globalMatch(aPage); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        texts.emplace_back(m.captured(1).toInt(), m.captured(2));
    }
    return texts;
}

TEST_F(ppEngineTest, ARecordThatMovesToTheNextPageDoesNotCountOnThisOne)
{
    MakeReport(3 * RowsPerPage());
    // The band is dynamic so that it can be started at the foot of a page and then moved on whole,
    // the case in which a record could be counted on both pages.
    Detail->SetPrintHeight(phDynamic);
    auto* footer = dynamic_cast<TppBand*>(Report->AddBand(btFooter));
    footer->SetmmHeight(6000);
    auto* counter = new TppVariable(Tables.Form());
    counter->SetBand(footer);
    counter->mmSetBounds(150000, 0, 30000, 4000);
    counter->SetDataType(dtInteger);
    // Adds one for each calculation. Rows are numbered from 1 and the counter starts empty, so
    // after row k it must show k. If row 53 moves to the next page, this page has to show 52.
    counter->OnCalc = [](TObject*, Variant& aValue) { aValue = Variant(aValue.AsInteger() + 1); };
    const std::map<int32_t, QString> pages = AllPagesInOrder();
    ASSERT_GE(pages.size(), 3u);
    for (const auto& [page, text] : pages) {
        // The rows at the left edge, the counter far right.
        QString lastRow;
        QString count;
        // Later texts overwrite earlier ones, which leaves the last row and the last counter
        // value. The split at 100000 lies between the rows at left 0 and the counter at 150000.
        for (const auto& [left, value] : TextsOn(text))
            (left > 100000 ? count : lastRow) = value;
        EXPECT_EQ(count, lastRow) << "page " << page << " counts up to its last row";
    }
}

TEST_F(ppEngineTest, LeftToRightColumnsFillRowsOfThree)
{
    MakeReport(8);
    Report->SetColumns(3);
    Detail->SetColumnTraversal(ctLeftToRight);
    TppBand* columnFooter = Report->GetColumnFooterBand();
    if (!columnFooter)
        columnFooter = Report->AddBand(btColumnFooter);
    columnFooter->SetmmHeight(5000);
    auto* label = new TppLabel(Tables.Form());
    label->SetBand(columnFooter);
    label->SetCaption(QStringLiteral("fim da coluna"));
    const std::map<int32_t, QString> pages = AllPagesInOrder();
    ASSERT_EQ(pages.size(), 1u);
    const QString& page = pages.begin()->second;
    // Each row's texts: the same top, lefts growing.
    std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>> rows;
    static const QRegularExpression detail(QStringLiteral("^TppDrawText (-?\\d+) (-?\\d+) \\d+ \\d+ (\\d+)$"),
                                           QRegularExpression::MultilineOption);
    for (auto match = detail.globalMatch(page); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        rows[m.captured(2).toInt()].emplace_back(m.captured(1).toInt(), m.captured(3).toInt());
    }
    std::vector<std::vector<int32_t>> numbers;
    for (auto& [top, row] : rows) {
        std::sort(row.begin(), row.end());
        numbers.emplace_back();
        for (const auto& [left, number] : row)
            numbers.back().push_back(number);
    }
    // Eight records fill two rows of three, and the last two go into the first two columns of the
    // third row.
    EXPECT_EQ(numbers, (std::vector<std::vector<int32_t>>{{1, 2, 3}, {4, 5, 6}, {7, 8}}));
    EXPECT_EQ(page.count(QStringLiteral("fim da coluna")), 3) << "one footer per generated column";
}

TEST_F(ppEngineTest, ASecondThreadsRequestWhileTheEngineGeneratesIsIgnored)
{
    MakeReport(2 * RowsPerPage());
    TppCustomEngine* engine = Report->GetEngine();
    int32_t sentByOther = -1;
    engine->BeforeSendPage = [this, &sentByOther, engine](TObject*) {
        // Only the first page sent makes the test. The -1 means not yet tried, and the 0 expected
        // later is already past it.
        if (sentByOther >= 0)
            return;
        const int32_t before = PagesSent;
        std::thread other([engine] {
            TppPageRequest request;
            request.SetPageSetting(psSinglePage);
            request.SetPageRequested(2);
            engine->RequestPage(&request);
        });
        // Joining here holds the first thread in the middle of a page, so the engine is busy for
        // the whole life of the other thread. A request that waited for the engine, instead of
        // being turned away, would hang the test.
        other.join();
        sentByOther = PagesSent - before;
    };
    EXPECT_EQ(AllPagesInOrder().size(), 2u);
    EXPECT_EQ(sentByOther, 0) << "the other thread generated nothing while the first one did";
    engine->BeforeSendPage = nullptr;
    std::thread later([this] { Request(psSinglePage, 2); });
    later.join();
    // The first run drew two pages. One entry is left only if the later request began with an
    // empty map and drew page 2 alone.
    EXPECT_EQ(Drawn.size(), 1u) << "once the engine is free, the other thread's request is served";
}

} // namespace

namespace {

// A report shape drawn from a seed.
struct TReportShape {
    int32_t Rows = 0;
    int32_t DetailHeight = 0;
    // Values below 1 are drawn on purpose. The expectation counts them as one band per record.
    int32_t BandsPerRecord = 1;
    int32_t Columns = 1;
    bool LeftToRight = false;
    bool Group = false;
    // Like PreventOrphans, it is drawn for every shape but has an effect only when Group is set.
    bool KeepTogether = false;
    bool PreventOrphans = false;
    bool Memo = false;
    // Drawn for every shape but used only when Memo is set.
    int32_t MemoWords = 0;
    // A page footer "Página n de m", which makes the report two-pass.
    bool PageSet = false;
};

TReportShape DrawShape(std::mt19937& aRandom)
{
    // Both ends are included, and each call takes from the shared generator. Adding, removing or
    // moving a pick changes every shape after it, not just the one it belongs to.
    const auto pick = [&aRandom](int32_t aLow, int32_t aHigh) {
        return std::uniform_int_distribution<int32_t>(aLow, aHigh)(aRandom);
    };
    TReportShape shape;
    shape.Rows = pick(0, 40);
    // About one shape in eight gets a height from 100000 up, which may be taller than the page.
    // The others stay at 20000 or less, so the two ranges never meet.
    shape.DetailHeight = pick(1, 8) == 1 ? pick(100000, 320000) : pick(1000, 20000);
    shape.BandsPerRecord = pick(-1, 3);
    // Five shapes in eight have one column. The others draw from -3 to 5, so zero and negative
    // column counts come up too.
    shape.Columns = pick(1, 8) <= 5 ? 1 : pick(-3, 5);
    shape.LeftToRight = pick(0, 1) == 1;
    shape.Group = pick(0, 1) == 1;
    shape.KeepTogether = pick(0, 1) == 1;
    shape.PreventOrphans = pick(0, 1) == 1;
    shape.Memo = pick(0, 2) == 0;
    shape.MemoWords = pick(0, 1) == 0 ? pick(0, 20) : pick(100, 1500);
    shape.PageSet = pick(0, 2) == 0;
    return shape;
}

} // namespace

// Many shapes, each generated whole: every run ends within a bound of pages
// (or stops with the "cannot fit" error for a band taller than the page) and
// prints each record as many times as the detail band asks.
TEST_F(ppEngineTest, RandomReportShapesEndAndPrintEveryRecordItsNumberOfTimes)
{
    std::mt19937 random(20261212);
    for (int32_t run = 0; run < 40; ++run) {
        const TReportShape shape = DrawShape(random);
        // The trace spells out the drawn shape, so a failure names the numbers behind it. Memo
        // words of -1 mean that there is no memo.
        SCOPED_TRACE(testing::Message() << "run " << run << ": rows " << shape.Rows << ", height "
                                        << shape.DetailHeight << ", bands per record " << shape.BandsPerRecord
                                        << ", columns " << shape.Columns << ", memo words "
                                        << (shape.Memo ? shape.MemoWords : -1) << ", page set "
                                        << shape.PageSet);
        MakeReport(shape.Rows, shape.DetailHeight);
        PagesSent = 0;
        Detail->SetBandsPerRecord(shape.BandsPerRecord);
        Report->SetColumns(shape.Columns);
        Detail->SetColumnTraversal(shape.LeftToRight ? ctLeftToRight : ctTopToBottom);
        if (shape.Group) {
            TppGroup* group = AddGroup();
            group->SetKeepTogether(shape.KeepTogether);
            group->SetPreventOrphans(shape.PreventOrphans);
            group->GetHeaderBand()->SetmmHeight(6000);
            group->GetFooterBand()->SetmmHeight(6000);
        }
        if (shape.Memo) {
            Detail->SetPrintHeight(phDynamic);
            auto* memo = new TppMemo(Tables.Form());
            memo->SetBand(Detail);
            memo->mmSetBounds(40000, 0, 60000, 4000);
            memo->SetStretch(true);
            QStringList words;
            for (int32_t i = 0; i < shape.MemoWords; ++i)
                words << QStringLiteral("palavra");
            memo->SetText(words.join(u' '));
        }
        if (shape.PageSet)
            AddPageSetFooter();
        // Matches the rule that fewer than one band per record is taken as one: -1 and 0 both give
        // 1.
        const int32_t copies = std::max(shape.BandsPerRecord, 1);
        // A rough upper limit of one page per 200 words and two to spare, so 1500 words may take 9
        // pages.
        const int32_t memoPages = shape.Memo ? shape.MemoWords / 200 + 2 : 1;
        // A two-pass report sends every page once more.
        const int32_t passes = shape.PageSet ? 2 : 1;
        // Allows each band its memo's pages, with some to spare. Forty rows of three bands with
        // 1500 words in two passes give ((40 x 3 + 1) x 9 + 10) x 2 = 2198 pages, and forty plain
        // rows give 51.
        const int32_t bound = ((shape.Rows * copies + 1) * memoPages + 10) * passes;
        // The old handler is copied into the lambda before the new one takes its place, and runs
        // first. It is called without a check, so one has to be set before this line.
        Report->GetEngine()->AfterSendPage = [this, bound, previous = Report->GetEngine()->AfterSendPage](TObject* aSender) {
            previous(aSender);
            if (PagesSent > bound)
                throw Exception(QStringLiteral("endless"));
        };
        std::map<int32_t, QString> pages;
        try {
            pages = AllPagesInOrder();
        } catch (const Exception& error) {
            // Only a band taller than any page may stop the run.
            EXPECT_TRUE(error.Message().endsWith(QStringLiteral("band cannot fit on page")))
                << error.Message().toStdString();
            // 90000 lies between the two height ranges of DrawShape, so this accepts the error
            // only from a shape drawn as tall.
            EXPECT_GT(shape.DetailHeight, 90000);
            EXPECT_LE(PagesSent, 5);
            delete Report;
            Report = nullptr;
            continue;
        }
        std::map<int32_t, int32_t> printed;
        for (int32_t n : AllNumbers(pages))
            ++printed[n];
        // Indexing adds a zero for a row that was never printed, which the comparison then
        // reports. Once all rows from 1 on are in the map, its size shows whether a number outside
        // them was printed as well.
        for (int32_t n = 1; n <= shape.Rows; ++n)
            EXPECT_EQ(printed[n], copies) << "row " << n;
        EXPECT_EQ(static_cast<int32_t>(printed.size()), shape.Rows);
        // Pages asked for again out of order come out as they first did,
        // whatever groups kept together, columns or continued memos they hold.
        const int32_t count = static_cast<int32_t>(pages.size());
        if (shape.PageSet) {
            for (const auto& [page, text] : pages)
                EXPECT_TRUE(text.contains(QStringLiteral("Página %1 de %2").arg(page).arg(count))) << "page " << page;
        }
        // The page limit set above is still in force, so the count starts again or these extra
        // pages could trip it.
        PagesSent = 0;
        // At most four pages are drawn by lot, and the same one may come twice. With no pages the
        // loop does not run, so the distribution is never asked for a number from 1 to 0.
        for (int32_t i = 0; i < std::min(count, 4); ++i) {
            const int32_t page = std::uniform_int_distribution<int32_t>(1, count)(random);
            Request(psSinglePage, page);
            EXPECT_EQ(Drawn[page], pages.at(page)) << "page " << page << " of " << count << " again";
        }
        delete Report;
        Report = nullptr;
    }
}

// Definitions with numbers no designer would allow: each run ends with every
// row printed once, or with a clear error, never a crash or an endless run.
TEST_F(ppEngineTest, AbsurdSettingsEndWithEveryRowOrAClearError)
{
    const struct {
        const char* Name;
        // Takes the fixture as an argument because the report to spoil is made only inside the
        // loop.
        std::function<void(EngineFixture&)> Spoil;
    } cases[] = {
        {"huge column count", [](EngineFixture& f) { f.Report->SetColumns(INT32_MAX); }},
        {"negative column count", [](EngineFixture& f) { f.Report->SetColumns(-7); }},
        {"left to right in many columns",
         [](EngineFixture& f) {
             // The columns are filled across before a new row starts, so the twelve rows do not
             // even fill the first one.
             f.Report->SetColumns(50000);
             f.Detail->SetColumnTraversal(ctLeftToRight);
         }},
        {"negative column width",
         [](EngineFixture& f) {
             f.Report->SetColumns(3);
             f.Report->SetColumnWidth(-1000);
         }},
        {"column positions that are no numbers",
         [](EngineFixture& f) {
             f.Report->SetColumns(2);
             f.Report->GetColumnPositions()->Add(QStringLiteral("abc"));
             // The first position is no number at all. The second is a number far outside the
             // range of a 32-bit integer.
             f.Report->GetColumnPositions()->Add(QStringLiteral("-1e30"));
         }},
        {"negative page limit", [](EngineFixture& f) { f.Report->SetPageLimit(-3); }},
        {"no print count", [](EngineFixture& f) {
             f.Detail->SetPrintTimes(ptCount);
             f.Detail->SetPrintCount(0);
         }},
        {"absurd memo leading",
         [](EngineFixture& f) {
             f.Detail->SetPrintHeight(phDynamic);
             auto* memo = new TppMemo(f.Tables.Form());
             memo->SetBand(f.Detail);
             memo->mmSetBounds(40000, 0, 60000, 4000);
             memo->SetStretch(true);
             memo->SetText(QStringLiteral("uma linha\nduas linhas"));
             memo->SetUnits(utMillimeters);
             // 1e30 millimetres is far more than a 32-bit integer can hold once it is turned into
             // thousandths.
             memo->SetLeading(1e30f);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        MakeReport(12);
        PagesSent = 0;
        c.Spoil(*this);
        Report->GetEngine()->AfterSendPage = [this, previous = Report->GetEngine()->AfterSendPage](TObject* aSender) {
            previous(aSender);
            // Twelve rows need only a few pages, so 40 marks a run that does not end.
            if (PagesSent > 40)
                throw Exception(QStringLiteral("endless"));
        };
        try {
            std::map<int32_t, int32_t> printed;
            for (int32_t n : AllNumbers(AllPagesInOrder()))
                ++printed[n];
            for (int32_t n = 1; n <= 12; ++n)
                EXPECT_EQ(printed[n], 1) << "row " << n;
        } catch (const Exception& error) {
            // Either outcome is accepted: every row printed once, or an error with a text. Only
            // the error raised by the page limit above counts as a run without end.
            EXPECT_NE(error.Message(), QStringLiteral("endless"));
            EXPECT_FALSE(error.Message().isEmpty());
        }
        delete Report;
        Report = nullptr;
    }
}

TEST_F(ppEngineTest, ScriptsReachTheReportsBandsCacheAndEvents)
{
    MakeReport(3);
    TppGroup* group = AddGroup();
    // The adapter is found through the report's class information and reaches properties and
    // methods by name, as a script does.
    TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(TppReport::ClassInfo());
    ASSERT_NE(adapter, nullptr);
    TObject* band = nullptr;
    // Two names lead to the same band, so a script may use either.
    for (const char* name : {"Detail", "DetailBand"}) {
        EXPECT_TRUE(adapter->GetPropValue(Report, QLatin1String(name), &band));
        EXPECT_EQ(band, Report->GetDetailBand()) << name;
    }
    // The call succeeds because the property exists, while its value is null. The variable still
    // held the detail band before, so null here shows that it was written.
    EXPECT_TRUE(adapter->GetPropValue(Report, QStringLiteral("Title"), &band));
    EXPECT_EQ(band, nullptr) << "a report without a title band";

    TraParamList params;
    params.AddParam(QStringLiteral("Index"), daInteger);
    params.AddParam(QStringLiteral("Result"), daClass);
    int32_t index = 0;
    TObject* footer = nullptr;
    // The list is given the addresses of these locals. The call reads the index through one and
    // writes its result through the other, so both must outlive the calls.
    params.CreateValuePointer(0, &index);
    params.CreateValuePointer(1, &footer);
    EXPECT_TRUE(adapter->CallMethod(Report, QStringLiteral("GroupFooterBand"), false, &params));
    EXPECT_EQ(footer, group->GetFooterBand());
    // Changing the local is enough for the next call to see the new index, since the list still
    // points at it. There is one group, at index 0, so 5 is past the end.
    index = 5;
    EXPECT_TRUE(adapter->CallMethod(Report, QStringLiteral("GroupHeader"), false, &params));
    EXPECT_EQ(footer, nullptr) << "no group at that index";

    EXPECT_TRUE(adapter->SetPropValue(Report, QStringLiteral("CachePages"), TraValue(true)));
    EXPECT_TRUE(Report->GetCachePages());
    TObject* cache = nullptr;
    EXPECT_TRUE(adapter->GetPropValue(Report, QStringLiteral("CacheManager"), &cache));
    EXPECT_EQ(cache, Report->GetCacheManager());
    TraPropRec rec;
    ASSERT_TRUE(adapter->GetPropRec(TppReport::ClassInfo(), QStringLiteral("OnInitializeParameters"), rec));
    EXPECT_EQ(rec.EventID, 136);
    ASSERT_TRUE(rec.Params);
    EXPECT_EQ(rec.Params->GetCount(), 1);
}

// A report read from its text, with the registered classes.
std::unique_ptr<TppReport> ReportFromText(const QByteArray& aText)
{
    // The text is turned into the binary form that the component reader takes. A root object that
    // is not a TppReport gives an empty pointer.
    TBytesStream stream(ObjectTextToBinary(aText));
    return std::unique_ptr<TppReport>(dynamic_cast<TppReport*>(ReadComponentFromStream(stream, nullptr)));
}

TEST_F(ppEngineTest, OutlineAndThumbnailSettingsStreamWithTheReportAndOldReportsOpenWithoutOutline)
{
    TppReport written(nullptr);
    written.SetName(QStringLiteral("ppReport1"));
    // Three settings are moved away from their defaults while both Enabled flags are left alone.
    // The checks below then show that changes are kept and that untouched settings come back as
    // they were.
    written.GetOutlineSettings()->SetCreatePageNodes(false);
    written.GetThumbnailSettings()->SetDeadSpace(12);
    written.GetThumbnailSettings()->SetVisible(false);
    TBytesStream out;
    WriteComponentToStream(out, &written);
    const QByteArray text = ObjectBinaryToText(out.GetBytes());
    const std::unique_ptr<TppReport> read = ReportFromText(text);
    ASSERT_TRUE(read) << text.toStdString();
    EXPECT_FALSE(read->GetOutlineSettings()->GetCreatePageNodes());
    EXPECT_TRUE(read->GetOutlineSettings()->GetEnabled());
    EXPECT_EQ(read->GetThumbnailSettings()->GetDeadSpace(), 12);
    EXPECT_FALSE(read->GetThumbnailSettings()->GetVisible());
    EXPECT_TRUE(read->GetThumbnailSettings()->GetEnabled());

    // The text names a version but no outline settings, so the value comes from the conversion of
    // old reports alone. The two versions lie on either side of the change: 6.0 opens without an
    // outline and 6.1 with one.
    for (const auto& [version, enabled] : std::vector<std::pair<QByteArray, bool>>{{"6.0", false}, {"6.1", true}}) {
        const std::unique_ptr<TppReport> old =
            ReportFromText("object ppReport1: TppReport\n  Version = '" + version + "'\nend\n");
        ASSERT_TRUE(old);
        EXPECT_EQ(old->GetOutlineSettings()->GetEnabled(), enabled) << version.toStdString();
        EXPECT_TRUE(old->GetModified()) << "a converted definition differs from the stored one";
    }
}

TEST_F(ppEngineTest, APipelineClosingWhileAPageIsMadeReleasesThePositionsTheEngineHolds)
{
    MakeReport(130);
    std::vector<std::pair<int32_t, int32_t>> heldBeforeAndAfter;
    Report->OnEndPage = [&](TObject*) {
        const int32_t before = Rows.Pipeline->GetBookmarkCache().GetCount();
        // The report keeps its cached pages while it prints.
        Report->SetPrinting(true);
        // Only the notice of closing is sent and the dataset stays open, so a drop in the count is
        // the engine's answer to the notice.
        Rows.Pipeline->SendEventNotify(Rows.Pipeline, ppevBeforeClose, nullptr);
        Report->SetPrinting(false);
        heldBeforeAndAfter.emplace_back(before, Rows.Pipeline->GetBookmarkCache().GetCount());
    };
    Request(psSinglePage, 1);
    // One page was asked for, so the handler ran once. This also guards the element read below.
    ASSERT_EQ(heldBeforeAndAfter.size(), 1u);
    EXPECT_LT(heldBeforeAndAfter[0].second, heldBeforeAndAfter[0].first);
}

// Once the cached pages go, so does every position they held, the run's
// starting record included; the next run starts from where the data is.
TEST_F(ppEngineTest, FreeingTheCacheReleasesEveryPositionOfTheRun)
{
    MakeReport(3 * RowsPerPage());
    // Five steps from the first record lead to record 6, which both runs have to give back.
    Rows.DataSet->MoveBy(5);
    const std::map<int32_t, QString> first = AllPagesInOrder();
    // Makes sure that there is something to release, or the zero checked below would prove
    // nothing.
    ASSERT_GT(Rows.Pipeline->GetBookmarkCache().GetCount(), 0);

    Report->GetCacheManager()->ResetCache();

    EXPECT_EQ(Rows.Pipeline->GetBookmarkCache().GetCount(), 0);
    EXPECT_EQ(Rows.Pipeline->GetCurrentBookmark(), 0);
    Report->Reset();
    // The second run starts without any position kept from the first, and has to give the same
    // text on every page.
    EXPECT_EQ(AllPagesInOrder(), first);
    EXPECT_EQ(Rows.DataSet->GetRecNo(), 6) << "the dataset keeps its record";
}

// Errors met while pages are made reach the caller as print errors with the
// report's lead text; a report set to keep silent stops without one.
TEST_F(ppEngineTest, GenerationErrorsReachTheCallerAsPrintErrorsUnlessSilent)
{
    const QString lead = ppLoadStr(1023) + QStringLiteral("\r\n\r\n");
    const struct {
        const char* Name;
        std::function<void(EngineFixture&)> Spoil;
        QString Message;
    } cases[] = {
        {"detail taller than the page", [](EngineFixture& f) { f.Detail->SetmmHeight(400000); },
         QStringLiteral("Static height detail band cannot fit on page")},
        {"print position below the page", [](EngineFixture& f) { f.Detail->SetmmPrintPosition(400000); },
         ppLoadStr(415) + u'.'},
        {"a pipeline that does not open",
         [](EngineFixture& f) {
             // The name is set so that the start of the pipeline's message is known.
             f.Rows.Pipeline->SetUserName(QStringLiteral("Itens"));
             f.Rows.Pipeline->SetDataSource(nullptr);
         },
         QStringLiteral("Itens: ") + ppLoadStr(40)},
        {"fewer column positions than columns across",
         [](EngineFixture& f) {
             f.Report->SetColumns(2);
             f.Detail->SetColumnTraversal(ctLeftToRight);
             // One position for two columns: the first column finds its place and the second does
             // not, so the message names column 2.
             f.Report->GetColumnPositions()->Add(QStringLiteral("0"));
         },
         ppLoadStr(43).replace(QStringLiteral("<columnno>"), QStringLiteral("2")) + u'.'},
    };
    for (const auto& c : cases) {
        for (const bool silent : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (silent ? " silent" : ""));
            // A new report for each turn, since the spoiled settings would otherwise carry over
            // from the loud turn to the silent one.
            MakeReport(12);
            c.Spoil(*this);
            Report->GetEngine()->SetSilentExceptions(silent);
            try {
                Request(psAll);
                // Reached only when the request returned normally, which a silent report may do.
                // It may also stop with EAbort, so both ways out are accepted for it, while a loud
                // report must raise EPrintError.
                EXPECT_TRUE(silent) << "no error";
            } catch (const EPrintError& error) {
                EXPECT_FALSE(silent);
                EXPECT_EQ(error.Message(), lead + c.Message);
            } catch (const EAbort&) {
                EXPECT_TRUE(silent);
            }
            // The printing flag has to be down after a failure as well, because an engine that
            // still counts as printing ignores the next request.
            EXPECT_FALSE(Report->GetEngine()->GetPrinting());
            delete Report;
            Report = nullptr;
        }
    }
}

TEST_F(ppEngineTest, ASecondRunCountsTheRecordsAgain)
{
    MakeReport(30);
    EXPECT_EQ(AllNumbers(AllPagesInOrder()).size(), 30u);
    // The count is compared with its own earlier value and not with a fixed number, so the check
    // is that it grows by the five added rows and is not kept from the first run.
    const int32_t counted = Rows.Pipeline->GetRecordCount();
    ASSERT_GT(counted, 0);
    Rows.DataSet->Last();
    for (int32_t n = 31; n <= 35; ++n) {
        Rows.DataSet->Append();
        Rows.DataSet->FieldByName(QStringLiteral("N"))->SetAsInteger(n);
        Rows.DataSet->Post();
    }
    Report->Reset();
    std::vector<int32_t> expected(35);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(AllNumbers(AllPagesInOrder()), expected);
    EXPECT_EQ(Rows.Pipeline->GetRecordCount(), counted + 5);
}

namespace {

// A text's top on a page, found by its text.
std::vector<int32_t> TopsOf(const QString& aPage, const QString& aText)
{
    std::vector<int32_t> tops;
    // Any drawing class will do here. The text is escaped so that its characters stand for
    // themselves, and the end anchor keeps "1" from also matching the line of "12".
    const QRegularExpression line(QStringLiteral("^TppDraw\\w+ -?\\d+ (-?\\d+) \\d+ \\d+ ") +
                                      QRegularExpression::escape(aText) + u'$',
                                  QRegularExpression::MultilineOption);
    for (auto match = line.globalMatch(aPage); match.hasNext();)
        tops.push_back(match.next().captured(1).toInt());
    return tops;
}

TppLabel* AddLabel(TComponent* aOwner, TppBand* aBand, const QString& aCaption, int32_t aLeft = 0)
{
    auto* label = new TppLabel(aOwner);
    label->SetBand(aBand);
    label->SetCaption(aCaption);
    label->mmSetBounds(aLeft, 0, 30000, 4000);
    return label;
}

TEST_F(ppEngineTest, LeftToRightRowsStartBelowTheColumnHeaders)
{
    MakeReport(8);
    Report->SetColumns(3);
    Detail->SetColumnTraversal(ctLeftToRight);
    TppBand* header = Report->GetColumnHeaderBand();
    if (!header)
        header = Report->AddBand(btColumnHeader);
    header->SetmmHeight(7000);
    AddLabel(Tables.Form(), header, QStringLiteral("Coluna"));
    const std::map<int32_t, QString> pages = AllPagesInOrder();
    ASSERT_EQ(pages.size(), 1u);
    const QString& page = pages.begin()->second;
    const std::vector<int32_t> headers = TopsOf(page, QStringLiteral("Coluna"));
    // Three columns give three headers, although the details are filled across in rows and not
    // down one column after another.
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(headers[0], headers[1]);
    EXPECT_EQ(headers[0], headers[2]) << "every column's header on the same line";
    for (int32_t n = 1; n <= 8; ++n) {
        const std::vector<int32_t> tops = TopsOf(page, QString::number(n));
        ASSERT_EQ(tops.size(), 1u) << n;
        // Record n stands in row (n - 1) / 3, rounded down, and each row is 5000 high below the
        // 7000 of the header. Record 5 is in row 1, 12000 below the header's top, and record 7 is
        // in row 2, 17000 below it.
        EXPECT_EQ(tops[0], headers[0] + 7000 + (n - 1) / 3 * 5000) << "row " << (n - 1) / 3 << " of record " << n;
    }
}

TEST_F(ppEngineTest, TheLastPageLeavesOutTheHeaderAndFooterNotMeantForIt)
{
    MakeReport(RowsPerPage() + 3);
    auto* header = dynamic_cast<TppPageBand*>(Report->AddBand(btHeader));
    auto* footer = dynamic_cast<TppPageBand*>(Report->AddBand(btFooter));
    ASSERT_TRUE(header && footer);
    header->SetmmHeight(10000);
    footer->SetmmHeight(8000);
    AddLabel(Tables.Form(), header, QStringLiteral("Cabeçalho"));
    AddLabel(Tables.Form(), footer, QStringLiteral("Rodapé"));
    // A first run with both bands on every page gives the positions to compare with. Only the two
    // settings change before the second run.
    const std::map<int32_t, QString> printed = AllPagesInOrder();
    ASSERT_EQ(printed.size(), 2u);
    const int32_t firstRowTop = TopsOf(printed.at(1), QStringLiteral("1")).at(0);
    const int32_t lastRowTop = TopsOf(printed.at(2), QString::number(RowsPerPage() + 3)).at(0);

    header->SetPrintOnLastPage(false);
    footer->SetPrintOnLastPage(false);
    Report->Reset();
    const std::map<int32_t, QString> pages = AllPagesInOrder();
    ASSERT_EQ(pages.size(), 2u);
    for (const char* text : {"Cabeçalho", "Rodapé"}) {
        EXPECT_EQ(pages.at(1).count(QString::fromUtf8(text)), 1) << text;
        EXPECT_EQ(pages.at(2).count(QString::fromUtf8(text)), 0) << text;
    }
    // Page 1 keeps its header, so its first row must not have moved.
    EXPECT_EQ(TopsOf(pages.at(1), QStringLiteral("1")).at(0), firstRowTop);
    EXPECT_EQ(TopsOf(pages.at(2), QString::number(RowsPerPage() + 3)).at(0), lastRowTop - 10000)
        << "the last page's body moves up by the header's height";
}

} // namespace

namespace {

// Every page a request sends, drawn or only calculated, in order.
struct TSentPage {
    int32_t Page;
    bool Drawn;
    bool Last;
    bool operator==(const TSentPage&) const = default;
};

std::vector<TSentPage> SentPages(EngineFixture& aFixture, TppPageRequest& aRequest)
{
    std::vector<TSentPage> sent;
    TppCustomEngine* engine = aFixture.Report->GetEngine();
    engine->BeforeSendPage = [&sent, engine](TObject*) {
        // Noted before the page goes out. A page is the last one only when the last band has been
        // made and its number equals the page count, so both are checked.
        sent.push_back({engine->GetAbsolutePageNo(), engine->GetDrawPage(),
                        engine->GetLastBandGenerated() &&
                            engine->GetAbsolutePageNo() == engine->GetAbsolutePageCount()});
    };
    aFixture.Report->RequestPage(nullptr, &aRequest);
    // The handler holds a reference to the local list, so it must not stay on the engine after
    // this function returns.
    engine->BeforeSendPage = nullptr;
    return sent;
}

std::vector<int32_t> DrawnOf(const std::vector<TSentPage>& aSent)
{
    std::vector<int32_t> drawn;
    for (const TSentPage& page : aSent)
        if (page.Drawn)
            drawn.push_back(page.Page);
    return drawn;
}

// A report of five pages and one request of each kind the preview and the
// print dialog make: the pages it sends and those it draws.
TEST_F(ppEngineTest, PreviewAndPrintRequestsDrawThePagesTheyName)
{
    const struct {
        const char* Name;
        std::function<void(EngineFixture&, TppPageRequest&)> Prepare;
        std::vector<int32_t> Sent;
        std::vector<int32_t> Drawn;
    } cases[] = {
        {"two passes with a preview of two pages: page 1 drawn in the first pass",
         [](EngineFixture& f, TppPageRequest& r) {
             f.Report->SetPassSetting(psTwoPass);
             r.SetPageSetting(psSinglePage);
             r.SetPageRequested(3);
             // The first pass runs through all five pages to count them, and the second makes only
             // page 3. With a preview count, the first pass draws page 1 and leaves page 3 to the
             // second.
             r.SetPreviewPageCount(2);
         },
         {1, 2, 3, 4, 5, 3}, {1, 3}},
        {"two passes without a preview count: the requested page in both passes",
         [](EngineFixture& f, TppPageRequest& r) {
             f.Report->SetPassSetting(psTwoPass);
             r.SetPageSetting(psSinglePage);
             r.SetPageRequested(3);
         },
         {1, 2, 3, 4, 5, 3}, {3, 3}},
        {"incremental: the pages up to the third after page 2",
         [](EngineFixture&, TppPageRequest& r) {
             r.SetPageSetting(psIncremental);
             r.SetPageRequested(2);
             // Page 2 and the two after it make three pages, which ends at page 4. Page 1 has to
             // be made on the way, and it is drawn as well.
             r.SetPageIncrement(3);
         },
         {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"a page list skips what is no page",
         [](EngineFixture&, TppPageRequest& r) {
             r.SetPageSetting(psPageList);
             // The entries "x" and "0" name no page and are left out. Page 4 comes first, with 1
             // to 3 made undrawn on the way, and page 2 is then made again from its cached record,
             // so the pages follow the list's order and not the report's.
             TStrings list;
             list.Add(QStringLiteral("4"));
             list.Add(QStringLiteral("x"));
             list.Add(QStringLiteral("0"));
             list.Add(QStringLiteral("2"));
             r.SetPageList(&list);
         },
         {1, 2, 3, 4, 2}, {4, 2}},
        {"a page limit of two ends the report on page 2",
         [](EngineFixture& f, TppPageRequest& r) {
             f.Report->SetPageLimit(2);
             r.SetPageSetting(psAll);
         },
         {1, 2}, {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        MakeReport(5 * RowsPerPage() - 2);
        TppPageRequest request;
        c.Prepare(*this, request);
        const std::vector<TSentPage> sent = SentPages(*this, request);
        std::vector<int32_t> pages;
        for (const TSentPage& page : sent)
            pages.push_back(page.Page);
        EXPECT_EQ(pages, c.Sent);
        EXPECT_EQ(DrawnOf(sent), c.Drawn);
        if (Report->GetPageLimit() == 2) {
            EXPECT_TRUE(sent.back().Last) << "the limit's page is the last";
        }
        delete Report;
        Report = nullptr;
    }
}

// The group's values as the detail prints them: G0 for rows 1..9, G1 for
// 10..19, G2 for 20..25.
std::vector<std::vector<int32_t>> RowsPerPrintedPage(const std::map<int32_t, QString>& aPages)
{
    // One list for each page, empty for a page without rows, so one comparison checks both the
    // rows and where the pages break.
    std::vector<std::vector<int32_t>> rows;
    for (const auto& [page, text] : aPages)
        rows.push_back(NumbersOn(text));
    return rows;
}

TEST_F(ppEngineTest, NestedGroupsThatEachStartAPageBreakItOnce)
{
    MakeReport(25);
    // Both groups break on the same records. If each started its own page, an empty page would
    // stand between the groups and show up as an empty list.
    for (int32_t i = 0; i < 2; ++i)
        AddGroup()->SetNewPage(true);
    std::vector<int32_t> g0(9), g1(10), g2(6);
    std::iota(g0.begin(), g0.end(), 1);
    std::iota(g1.begin(), g1.end(), 10);
    std::iota(g2.begin(), g2.end(), 20);
    EXPECT_EQ(RowsPerPrintedPage(AllPagesInOrder()), (std::vector<std::vector<int32_t>>{g0, g1, g2}));
}

TEST_F(ppEngineTest, AGroupThatResetsPageNumbersNumbersItsOwnPages)
{
    const int32_t height = 40000;
    MakeReport(25, height);
    TppGroup* group = AddGroup();
    group->SetNewPage(true);
    group->SetResetPageNo(true);
    AddPageSetFooter();
    // RowsPerPage(1) counts bands one unit high, so it gives the printable height itself. Taking
    // off 6000 for the footer leaves the room for rows.
    const int32_t rows = (RowsPerPage(1) - 6000) / height;
    ASSERT_LT(rows, 9) << "every group takes more than one page";
    const std::map<int32_t, QString> pages = AllPagesInOrder();
    QStringList numbering;
    for (const auto& [page, text] : pages) {
        static const QRegularExpression of(QStringLiteral("Página \\d+ de \\d+"));
        numbering << of.match(text).captured(0);
    }
    // Rows of each group over pages of `rows` rows.
    QStringList expected;
    for (const int32_t groupRows : {9, 10, 6}) {
        // Rounds up to whole pages. If six rows fitted on a page, the groups of 9, 10 and 6 rows
        // would take 2, 2 and 1 pages, numbered "1 de 2", "2 de 2", "1 de 2", "2 de 2" and "1 de
        // 1".
        const int32_t count = (groupRows + rows - 1) / rows;
        for (int32_t i = 1; i <= count; ++i)
            expected << QStringLiteral("Página %1 de %2").arg(i).arg(count);
    }
    EXPECT_EQ(numbering, expected);
}

TEST_F(ppEngineTest, AMasterPrintsAllItsDetailRecordsBeforeMovingOn)
{
    MakeReport(0);
    TPipelineTable master = Tables.AddTable(QStringLiteral("Master"), {{"K", ftInteger}},
                                            {{Variant(1)}, {Variant(2)}, {Variant(3)}});
    TPipelineTable detail = Tables.AddTable(
        QStringLiteral("Detail"), {{"K", ftInteger}, {"N", ftInteger}},
        {{Variant(1), Variant(11)}, {Variant(1), Variant(12)}, {Variant(2), Variant(21)},
         {Variant(3), Variant(31)}, {Variant(3), Variant(32)}, {Variant(3), Variant(33)}},
        QStringLiteral("K"));
    // The link ties the detail's K to the master's K, so only the rows of the current master
    // record are traversed: two for 1, one for 2 and three for 3.
    detail.Pipeline->AddLink(master.Pipeline, "K", "K");
    Report->SetDataPipeline(master.Pipeline);
    Detail->SetDataPipeline(detail.Pipeline);
    // The field made by MakeReport still reads the fixture's empty table and has to be moved to
    // the detail pipeline. The report follows the master, and the band follows the detail.
    dynamic_cast<TppDBText*>(Detail->GetObject(0))->SetDataPipeline(detail.Pipeline);
    TppDBText* key = AddText(Detail, "K", 50000);
    key->SetDataPipeline(master.Pipeline);
    // The master is left on its last record before the run, so the run has to go back to the first
    // by itself and return to K = 3 afterwards.
    master.DataSet->Last();
    const std::map<int32_t, QString> pages = AllPagesInOrder();
    ASSERT_EQ(pages.size(), 1u);
    QStringList printed;
    for (const auto& [left, text] : TextsOn(pages.begin()->second))
        printed << text;
    // Each band prints the detail's N and then the master's K. The pair "21 2" shows that the
    // master moved on only after both rows of K = 1 were printed.
    EXPECT_EQ(printed.join(u' '), QStringLiteral("11 1 12 1 21 2 31 3 32 3 33 3"));
    EXPECT_EQ(master.DataSet->FieldByName(QStringLiteral("K"))->GetAsInteger(), 3) << "back on its record";
}

TEST_F(ppEngineTest, AFooterAloneOnANewPageFollowsItsGroupsHeader)
{
    const int32_t headerHeight = 6000;
    const int32_t printable = RowsPerPage(1);
    // The header and nine rows fill the page; the footer does not fit.
    MakeReport(9, (printable - headerHeight) / 9);
    TppGroup* group = AddGroup();
    group->SetReprintOnSubsequentPage(true);
    group->GetHeaderBand()->SetmmHeight(headerHeight);
    group->GetFooterBand()->SetmmHeight(6000);
    AddLabel(Tables.Form(), group->GetHeaderBand(), QStringLiteral("Cabeçalho do grupo"));
    AddLabel(Tables.Form(), group->GetFooterBand(), QStringLiteral("Rodapé do grupo"));
    for (const bool repeat : {true, false}) {
        SCOPED_TRACE(repeat ? "header for an orphaned footer" : "footer alone");
        group->SetHeaderForOrphanedFooter(repeat);
        Report->Reset();
        const std::map<int32_t, QString> pages = AllPagesInOrder();
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_EQ(NumbersOn(pages.at(1)).size(), 9u);
        EXPECT_TRUE(NumbersOn(pages.at(2)).empty());
        EXPECT_EQ(pages.at(2).count(QStringLiteral("Rodapé do grupo")), 1);
        EXPECT_EQ(pages.at(2).count(QStringLiteral("Cabeçalho do grupo")), repeat ? 1 : 0);
    }
}

TEST_F(ppEngineTest, TheDetailBandsPageRecordResumesBetweenTheBandsOfARecord)
{
    // An odd number of bands a page: page 1 ends after the first of a
    // record's two bands.
    int32_t height = 5000;
    // Raises the height until an odd number of bands fits, because with an even number page 1
    // would end between two records and not within one.
    while (RowsPerPage(height) % 2 == 0)
        height += 100;
    const int32_t perPage = RowsPerPage(height);
    MakeReport(perPage, height);
    Detail->SetBandsPerRecord(2);
    const std::map<int32_t, QString> sequential = AllPagesInOrder();
    ASSERT_GE(sequential.size(), 2u);
    // Checked before reading, since the buffer below is exactly this long.
    ASSERT_EQ(Detail->GetCacheRecordSize(), 24);
    uint8_t record[24] = {};
    ASSERT_TRUE(Detail->ReadCacheRecord(1, record));
    EXPECT_EQ(ppGetRecordInt(record, 20), 2) << "the second band of the record is next";
    EXPECT_EQ(record[8], 0) << "no overflow";
    // If 55 bands fitted, page 1 would hold 27 whole records and the first band of record 28, so
    // page 2 would open with 28 = (55 + 1) / 2.
    EXPECT_EQ(NumbersOn(sequential.at(2)).front(), (perPage + 1) / 2);
    Request(psSinglePage, 2);
    EXPECT_EQ(Drawn[2], sequential.at(2)) << "regenerated from the record";
}

} // namespace
namespace {

TEST_F(ppEngineTest, AGroupHeaderReprintedOnSubsequentPagesOpensEveryPageOfItsRun)
{
    MakeReport(150);
    TppGroup* group = AddGroup();
    // Without a break name no change of value ends the group, so it runs from the first row to the
    // last and every page after the first is a subsequent page.
    group->SetBreakName(QString());
    group->SetReprintOnSubsequentPage(true);
    group->GetHeaderBand()->SetmmHeight(6000);
    AddLabel(Tables.Form(), group->GetHeaderBand(), QStringLiteral("Cabeçalho do grupo"));
    const std::map<int32_t, QString> pages = AllPagesInOrder();
    ASSERT_EQ(pages.size(), 3u);
    const int32_t rows = (RowsPerPage(1) - 6000) / 5000;
    for (const auto& [page, text] : pages) {
        EXPECT_EQ(TopsOf(text, QStringLiteral("Cabeçalho do grupo")).size(), 1u) << "page " << page;
        // Each page holds the same number of rows under the header. With 54 to a page, page 3
        // would open with (3 - 1) x 54 + 1 = 109.
        EXPECT_EQ(NumbersOn(text).front(), (page - 1) * rows + 1) << "the header takes its room on every page";
    }
}

} // namespace

namespace {

// A footer that does not print on the last page leaves its room to the
// summary there.
TEST_F(ppEngineTest, TheSummaryTakesTheRoomOfAFooterNotPrintedOnTheLastPage)
{
    const int32_t footerHeight = 10000;
    for (const bool onLastPage : {true, false}) {
        SCOPED_TRACE(onLastPage ? "footer on the last page" : "footer not on the last page");
        // The rows fill the page down to the footer with less than 5000 to spare, too little for
        // the 8000 of the summary. Without the footer its 10000 are free as well and the summary
        // fits, which is why one case takes two pages and the other one.
        MakeReport((RowsPerPage(1) - footerHeight) / 5000);
        auto* footer = dynamic_cast<TppPageBand*>(Report->AddBand(btFooter));
        footer->SetmmHeight(footerHeight);
        footer->SetPrintOnLastPage(onLastPage);
        AddLabel(Tables.Form(), footer, QStringLiteral("Rodapé"));
        TppBand* summary = Report->AddBand(btSummary);
        summary->SetmmHeight(8000);
        AddLabel(Tables.Form(), summary, QStringLiteral("Resumo"));
        const std::map<int32_t, QString> pages = AllPagesInOrder();
        ASSERT_EQ(pages.size(), onLastPage ? 2u : 1u);
        EXPECT_EQ(pages.rbegin()->second.count(QStringLiteral("Resumo")), 1);
        EXPECT_EQ(pages.rbegin()->second.count(QStringLiteral("Rodapé")), onLastPage ? 1 : 0);
        delete Report;
        Report = nullptr;
    }
}

} // namespace
