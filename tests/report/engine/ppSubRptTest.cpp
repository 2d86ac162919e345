// Subreports printed by the engine: a child report continued over pages,
// master and detail rows in order, fixed boxes, sections on pages of their
// own, drill-down instances, the per-page record and the property rules.

#include "report/engine/ppSubRpt.h"

#include "platform/rtl/StringList.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppRTTI.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppRegion.h"
#include "report/model/ppVar.h"
#include "tests/report/engine/CodeModuleLog.h"
#include "tests/report/engine/EngineFixture.h"
#include "tests/support/QStringPrint.h"

#include <gtest/gtest.h>

namespace {

// The tests share one pattern: MakeReport builds the master report, MakeItems or a table of the
// test's own fills Items, and AddSubReport hangs a child report over Items below a band. That
// order matters, since AddSubReport reads Report and Items.Pipeline when it is called. The drawn
// pages come back as text dumps by page number, and PrintedTexts or VariableTexts reduce them to
// the printed strings in page order, which are compared with an expected list.
class ppSubRptTest : public ::testing::Test, public EngineFixture {
protected:
    // Items 1..aPerMaster for each master row N, named "iN.k".
    void MakeItems(int32_t aMasters, int32_t aPerMaster)
    {
        // With aPerMaster 0 the inner loop adds nothing and the table stays empty.
        std::vector<std::vector<Variant>> rows;
        for (int32_t n = 1; n <= aMasters; ++n)
            for (int32_t k = 1; k <= aPerMaster; ++k)
                rows.push_back({Variant(n), Variant(QStringLiteral("i%1.%2").arg(n).arg(k))});
        // Counts across all calls in the process, so that a test or loop that makes several item
        // tables gives each a name of its own.
        static int32_t tables = 0;
        Items = Tables.AddTable(QStringLiteral("Items%1").arg(++tables), {{"N", ftInteger}, {"ITEM", ftString, 20}},
                                rows, QStringLiteral("N"));
        // Links the items to the master's current row: while the report stands on row 2, the child
        // sees only the items whose N is 2.
        Items.DataSet->SetMasterSource(Rows.Source);
        Items.DataSet->SetMasterFields(QStringLiteral("N"));
    }

    // A subreport below the master's number whose child report lists ITEM.
    TppSubReport* AddSubReport(TppBand* aBand, TppPrintBehaviorType aBehavior, int32_t aItemHeight = 5000)
    {
        // Owned by the form of the test tables, like the text below, so no test has to delete them
        // by hand unless it wants them gone early.
        auto* subReport = new TppSubReport(Tables.Form());
        subReport->SetBand(aBand);
        subReport->SetPrintBehavior(aBehavior);
        // Sizes are in thousandths of a millimetre: 20 mm from the left and 4 mm down. Tests that
        // need another box call mmSetBounds again afterwards.
        subReport->mmSetBounds(20000, 4000, 100000, 5000);
        // Has to come before GetReport is used, because this call makes the child report that the
        // following lines fill.
        subReport->CreateReport(Report);
        auto* child = dynamic_cast<TppChildReport*>(subReport->GetReport());
        child->SetDataPipeline(Items.Pipeline);
        TppDetailBand* detail = child->GetDetailBand();
        // Page and box counts in the tests rest on this height: at 5 mm a row, a 15 mm box holds
        // three rows and 70 rows take 350 mm.
        detail->SetmmHeight(aItemHeight);
        auto* text = new TppDBText(Tables.Form());
        text->SetBand(detail);
        // At the child's left edge, so a drawn item has the same left position as the subreport
        // itself; a test relies on this.
        text->mmSetBounds(0, 0, 30000, 4000);
        text->SetDataPipeline(Items.Pipeline);
        text->SetDataField(QStringLiteral("ITEM"));
        return subReport;
    }

    // A report of one row over one item, with a title and a summary band.
    struct TTitleAndSummary {
        TppBand* Title;
        TppBand* Summary;
    };
    // Makes the report before adding the bands, and fills Items so that AddSubReport can be called
    // on any of the bands right away.
    TTitleAndSummary MakeReportWithTitleAndSummary()
    {
        MakeReport(1);
        MakeItems(1, 1);
        return {dynamic_cast<TppBand*>(Report->AddBand(btTitle)),
                dynamic_cast<TppBand*>(Report->AddBand(btSummary))};
    }

    // The texts of every drawn page in page order.
    QStringList PrintedTexts(const std::map<int32_t, QString>& aPages)
    {
        // The map iterates by page number, so the result is in page order even when the pages were
        // drawn in another.
        QStringList texts;
        for (const auto& [page, text] : aPages)
            for (const QString& line : text.split(u'\n'))
                if (line.startsWith(QLatin1String("TppDrawText")))
                    texts << line.section(u' ', 5);
        return texts;
    }

    // A section in a new summary band over aRows items of its own, and a
    // page footer showing aVarType in the main report and in the section.
    TppSubReport* AddSectionWithFooters(const QString& aTable, int32_t aRows, TppVarType aVarType)
    {
        // N is 0 in these rows and the table is not linked to the master, so the section lists all
        // aRows of them whatever row the main report stands on. With aRows 0 the section has no
        // data.
        std::vector<std::vector<Variant>> rows;
        for (int32_t k = 1; k <= aRows; ++k)
            rows.push_back({Variant(0), Variant(QStringLiteral("s%1").arg(k))});
        // Replaces Items before AddSubReport runs, because the child report takes its pipeline
        // from there.
        Items = Tables.AddTable(aTable, {{"N", ftInteger}, {"ITEM", ftString, 20}}, rows);
        TppSubReport* subReport = AddSubReport(dynamic_cast<TppBand*>(Report->AddBand(btSummary)), pbSection);
        // Both reports get a footer because a section's pages carry the section's own bands: a
        // main page shows its number through the main footer, a section page through the
        // section's. Each printed page thus gives one variable text. The cast gives both list
        // entries one pointer type.
        for (TppCustomReport* report : {static_cast<TppCustomReport*>(Report), subReport->GetReport()}) {
            auto* footer = new TppFooterBand(Tables.Form());
            footer->SetReport(report);
            footer->SetmmHeight(6000);
            auto* variable = new TppSystemVariable(Tables.Form());
            variable->SetBand(footer);
            variable->mmSetBounds(100000, 0, 60000, 4000);
            variable->SetVarType(aVarType);
        }
        return subReport;
    }

    // The texts of the system variables of every drawn page in page order.
    static QStringList VariableTexts(const std::map<int32_t, QString>& aPages)
    {
        // Works like PrintedTexts but keeps only the variables. Everything from the sixth field on
        // is taken, so a text with spaces such as "Página 1 de 2" stays whole.
        QStringList texts;
        for (const auto& [page, text] : aPages)
            for (const QString& line : text.split(u'\n'))
                if (line.startsWith(QLatin1String("TppDrawVar")))
                    texts << line.section(u' ', 5);
        return texts;
    }

    // Builds the list in print order, each master number followed by its items: Expected(2, 2)
    // gives 1, i1.1, i1.2, 2, i2.1, i2.2.
    static QStringList Expected(int32_t aMasters, int32_t aPerMaster, bool aWithMasters = true)
    {
        QStringList texts;
        for (int32_t n = 1; n <= aMasters; ++n) {
            if (aWithMasters)
                texts << QString::number(n);
            for (int32_t k = 1; k <= aPerMaster; ++k)
                texts << QStringLiteral("i%1.%2").arg(n).arg(k);
        }
        return texts;
    }

    // The table that the next AddSubReport call lists. Subreports added earlier keep the pipeline
    // they were given, so a test may assign a new table here between calls.
    TPipelineTable Items;
};

} // namespace

TEST_F(ppSubRptTest, AChildSubreportContinuesOverPagesAndCountsOnlyAfterItsLastPage)
{
    MakeReport(1);
    MakeItems(1, 150);
    // Lets the band grow with the child's rows, so that it can run on over several pages.
    Detail->SetPrintHeight(phDynamic);
    TppSubReport* subReport = AddSubReport(Detail, pbChild);
    std::vector<std::pair<int32_t, int32_t>> states;
    TppCustomEngine* engine = Report->GetEngine();
    // The handler already in place is kept and called first from the new one, so that whatever it
    // does for a sent page still happens.
    const TNotifyEvent record = engine->AfterSendPage;
    engine->AfterSendPage = [&](TObject* Sender) {
        record(Sender);
        // Sampled after each page is sent, while the child is between two of its pages; after the
        // whole run only the final state could be seen.
        states.emplace_back(subReport->GetReportPageNo(), subReport->GetCount());
    };

    const std::map<int32_t, QString> pages = AllPagesInOrder();

    // The 4 mm above the child and 150 rows of 5 mm make 754 mm, which fill three pages as long as
    // a page holds a little over 250 mm.
    ASSERT_EQ(pages.size(), 3u);
    // Comparing the whole list shows that no row is lost or printed twice where the child breaks
    // from one page to the next.
    EXPECT_EQ(PrintedTexts(pages), Expected(1, 150));
    // After each page: the next child page to ask for, and completed prints.
    EXPECT_EQ(states, (std::vector<std::pair<int32_t, int32_t>>{{2, 0}, {3, 0}, {3, 1}}));
    // The child's rows start at the subreport's place and keep inside it.
    for (const auto& [page, text] : pages) {
        // The second field of a dumped line is the left position. The leading space in the filter
        // ties the match to the start of an item's text, so the master's number, which stands
        // elsewhere, is passed over.
        for (const QString& line : text.split(u'\n')) {
            if (line.contains(QLatin1String(" i1."))) {
                EXPECT_EQ(line.section(u' ', 1, 1).toInt(),
                          Report->GetPrinterSetup()->GetPageDef()->GetmmMarginLeft() + 20000)
                    << line.toStdString();
            }
        }
    }
}

TEST_F(ppSubRptTest, EachMasterRowPrintsItsOwnDetailRowsInOrder)
{
    MakeReport(30);
    MakeItems(30, 4);
    Detail->SetPrintHeight(phDynamic);
    AddSubReport(Detail, pbChild);

    const std::map<int32_t, QString> pages = AllPagesInOrder();

    // Each row needs at least 4 mm plus four items of 5 mm, so 30 rows take 720 mm or more. Only a
    // lower bound is checked, since the order of the texts is what counts here.
    EXPECT_GE(pages.size(), 3u);
    EXPECT_EQ(PrintedTexts(pages), Expected(30, 4));
}

TEST_F(ppSubRptTest, PagesAskedForInAnyOrderEqualTheirSequentialDrawing)
{
    MakeReport(12);
    MakeItems(12, 9);
    Detail->SetPrintHeight(phDynamic);
    AddSubReport(Detail, pbChild);
    const std::map<int32_t, QString> sequential = AllPagesInOrder();
    // Has to stop the test when it fails, because page 3 is looked up by number below and at()
    // throws for a page that was never drawn.
    ASSERT_GE(sequential.size(), 3u);

    // Jumps forward, then back to the start, then on again. A page that begins in the middle of a
    // child's rows must come out right from the state kept for it, not from whatever page was
    // printed last. With three pages in all, the last request asks for page 3 a second time.
    for (int32_t page : {3, 1, 2, static_cast<int32_t>(sequential.size())}) {
        Request(psSinglePage, page);
        ASSERT_EQ(Drawn.count(page), 1u) << page;
        EXPECT_EQ(Drawn[page].toStdString(), sequential.at(page).toStdString()) << page;
    }
}

TEST_F(ppSubRptTest, AFixedSubreportShowsOnlyTheFirstPageOfItsChildInItsBox)
{
    MakeReport(3);
    MakeItems(3, 10);
    Detail->SetmmHeight(20000);
    TppSubReport* subReport = AddSubReport(Detail, pbFixed);
    // Replaces the 5 mm height from AddSubReport. The box ends at 4 + 15 = 19 mm, inside the 20 mm
    // band.
    subReport->mmSetBounds(20000, 4000, 100000, 15000);

    const QStringList texts = PrintedTexts(AllPagesInOrder());

    // Three item rows of 5 mm fit the 15 mm box; the rest is never shown.
    EXPECT_EQ(texts, (QStringList{"1", "i1.1", "i1.2", "i1.3", "2", "i2.1", "i2.2", "i2.3", "3", "i3.1", "i3.2",
                                  "i3.3"}));
    // One for each master row: a fixed print counts as complete once its box is filled, even with
    // seven of the ten items left over.
    EXPECT_EQ(subReport->GetCount(), 3);
}

// A fixed box that goes through all the child's data prints box by box
// while the band keeps its own height: printing changes nothing the band or
// the box would store.
TEST_F(ppSubRptTest, AFixedSubreportGoingThroughAllItsDataKeepsTheBandsHeight)
{
    MakeReport(3);
    MakeItems(3, 2);
    Detail->SetmmHeight(20000);
    TppSubReport* subReport = AddSubReport(Detail, pbFixed);
    // Holds exactly the two 5 mm items of a master row and ends at 14 mm, so nothing here calls
    // for a band higher than its 20 mm.
    subReport->mmSetBounds(20000, 4000, 100000, 10000);
    subReport->SetTraverseAllData(true);
    subReport->SetAnchors(TppAnchors{atBottom});
    // Read back after setting, so that the comparison at the end is with what the subreport really
    // holds and not with what was passed in.
    const TppAnchors anchors = subReport->GetAnchors();
    // A new subreport stretches as a child and made its band dynamic.
    Detail->SetPrintHeight(phStatic);

    const std::map<int32_t, QString> pages = AllPagesInOrder();

    ASSERT_EQ(pages.size(), 1u);
    // Collects the top positions, the third field, of the master numbers only: item texts begin
    // with "i" and are left out. The distance between two tops is the height the band took on the
    // page.
    std::vector<int32_t> rowTops;
    for (const QString& line : pages.at(1).split(u'\n'))
        if (line.startsWith(QLatin1String("TppDrawText")) && !line.section(u' ', 5).startsWith(u'i'))
            rowTops.push_back(line.section(u' ', 2, 2).toInt());
    // Stops the test if a row is missing, since the elements are indexed next.
    ASSERT_EQ(rowTops.size(), 3u);
    EXPECT_EQ(rowTops[1] - rowTops[0], 20000);
    EXPECT_EQ(rowTops[2] - rowTops[1], 20000);
    // The band and the subreport are looked at again after printing, because a height, anchor or
    // stretch changed for the run and not put back would end up in a saved report.
    EXPECT_EQ(Detail->GetPrintHeight(), phStatic);
    EXPECT_EQ(subReport->GetAnchors(), anchors);
    EXPECT_TRUE(subReport->GetStretch());
}

TEST_F(ppSubRptTest, AFixedSubreportWithTooLittleRoomMovesWholeToTheNextPage)
{
    MakeReport(1);
    MakeItems(1, 2);
    Detail->SetPrintHeight(phDynamic);
    // The box starts where less than its height is left on the first page.
    TppPageDef* pageDef = Report->GetPrinterSetup()->GetPageDef();
    // The height a page has between its margins. With the box starting 8 mm above that limit and
    // 10 mm high, it is 2 mm too tall for the first page.
    const int32_t room = pageDef->GetmmHeight() - pageDef->GetmmMarginTop() - pageDef->GetmmMarginBottom();
    TppSubReport* subReport = AddSubReport(Detail, pbFixed);
    subReport->mmSetBounds(0, room - 8000, 100000, 10000);

    const std::map<int32_t, QString> pages = AllPagesInOrder();

    ASSERT_EQ(pages.size(), 2u);
    // The box could have shown its first 5 mm item in the 8 mm left on page 1; that it is missing
    // there shows that a fixed box is not split.
    EXPECT_FALSE(pages.at(1).contains(QLatin1String("i1.1")));
    EXPECT_TRUE(pages.at(2).contains(QLatin1String("i1.1")));
    EXPECT_TRUE(pages.at(2).contains(QLatin1String("i1.2")));
}

TEST_F(ppSubRptTest, ADrillDownSubreportPrintsOnlyTheExpandedInstances)
{
    MakeReport(3);
    MakeItems(3, 2);
    Detail->SetPrintHeight(phDynamic);
    TppSubReport* subReport = AddSubReport(Detail, pbChild);
    // The master's number, which MakeReport put into the band before the subreport was added.
    // Index 0 therefore depends on the order in which the band was filled.
    auto* number = dynamic_cast<TppComponent*>(Detail->GetObject(0));
    subReport->SetDrillDownComponent(number);
    ASSERT_TRUE(subReport->IsDrillDown());

    EXPECT_EQ(PrintedTexts(AllPagesInOrder()), (QStringList{"1", "2", "3"}));

    // The second master's instance: no report key above, one completed print.
    subReport->AddExpansion(QStringLiteral("%1").arg(1, 8));
    // Starts the report over, so that the next print takes the new expansion into account instead
    // of going on from the earlier run.
    Report->Reset();
    EXPECT_EQ(PrintedTexts(AllPagesInOrder()), (QStringList{"1", "2", "i2.1", "i2.2", "3"}));

    // Expanding everything also drops the single keys added before, which is why the count falls
    // to 0.
    subReport->SetExpandAll(true);
    EXPECT_EQ(subReport->GetExpansionCount(), 0);
    EXPECT_EQ(PrintedTexts(AllPagesInOrder()), Expected(3, 2));
}

TEST_F(ppSubRptTest, ASectionStartsOnAPageOfItsOwnAfterWhatThePageHolds)
{
    MakeReport(3);
    // Gives no master row an item of its own. Items is then pointed at the section's table, which
    // has no link to the master.
    MakeItems(3, 0);
    std::vector<std::vector<Variant>> rows;
    for (int32_t k = 1; k <= 70; ++k)
        rows.push_back({Variant(0), Variant(QStringLiteral("s%1").arg(k))});
    Items = Tables.AddTable(QStringLiteral("Section"), {{"N", ftInteger}, {"ITEM", ftString, 20}}, rows);
    auto* summary = dynamic_cast<TppBand*>(Report->AddBand(btSummary));
    // The section hangs in the summary band, so it comes up after the third row, while the first
    // page still has plenty of room.
    TppSubReport* subReport = AddSubReport(summary, pbSection);

    const std::map<int32_t, QString> pages = AllPagesInOrder();

    ASSERT_EQ(pages.size(), 3u) << "the three rows, then the section's two pages";
    // Looks for "s1" as a part of the text, so s10 to s19 on the first page would be caught as
    // well.
    EXPECT_FALSE(pages.at(1).contains(QLatin1String("s1")));
    QStringList expected{"1", "2", "3"};
    for (int32_t k = 1; k <= 70; ++k)
        expected << QStringLiteral("s%1").arg(k);
    EXPECT_EQ(PrintedTexts(pages), expected);
    // Counts completed prints and not pages: the section's 70 rows run over two pages but are one
    // print.
    EXPECT_EQ(subReport->GetCount(), 1);
}

TEST_F(ppSubRptTest, PropertyRulesKeepSectionsOutOfRegionsAndDrillDownsOnChildren)
{
    MakeReport(1);
    MakeItems(1, 1);
    // The steps below build on one another, as each leaves the subreport in the behavior that the
    // next one starts from: child, section, then fixed.
    TppSubReport* subReport = AddSubReport(Detail, pbChild);
    EXPECT_TRUE(subReport->GetStretch());

    // Only a section can be a print job of its own, so setting this on a child subreport turns it
    // into a section.
    subReport->SetNewPrintJob(true);
    EXPECT_EQ(subReport->GetPrintBehavior(), pbSection);

    // The subreport is a section by now, so the component is turned down and the property stays
    // null.
    subReport->SetDrillDownComponent(dynamic_cast<TppComponent*>(Detail->GetObject(0)));
    EXPECT_EQ(subReport->GetDrillDownComponent(), nullptr) << "a section never drills down";

    auto* region = new TppRegion(Tables.Form());
    region->SetBand(Detail);
    // The move itself changes the behavior: a section cannot stay one inside a region and becomes
    // fixed, which also switches stretching off.
    subReport->SetRegion(region);
    EXPECT_EQ(subReport->GetPrintBehavior(), pbFixed) << "a section moved into a region";
    EXPECT_FALSE(subReport->GetStretch());
    subReport->SetPrintBehavior(pbSection);
    EXPECT_EQ(subReport->GetPrintBehavior(), pbFixed) << "no section inside a region";

    // The subreport is fixed at this point, so the value is not taken over and the property goes
    // on reading true.
    subReport->SetResetPageNo(false);
    EXPECT_TRUE(subReport->GetResetPageNo()) << "only sections choose their numbering";
    // The child report carries its subreport's caption, and that caption begins with the
    // subreport's user name, a colon and a blank.
    EXPECT_EQ(subReport->GetReport()->GetCaption(), subReport->GetCaption());
    EXPECT_TRUE(subReport->GetCaption().startsWith(subReport->GetUserName() + QStringLiteral(": ")));
}

TEST_F(ppSubRptTest, ThePageRecordIs48BytesWithTheContinuationState)
{
    MakeReport(1);
    MakeItems(1, 150);
    Detail->SetPrintHeight(phDynamic);
    TppSubReport* subReport = AddSubReport(Detail, pbChild);
    // The buffer below has this size, so a larger record would need a larger buffer there as well.
    EXPECT_EQ(subReport->GetCacheRecordSize(), 48);
    // Prints just the first page, so that the record is read while the child still has rows to go.
    Request(psSinglePage, 1);

    uint8_t record[48] = {};
    // Page 1 is the page just printed. The checks that follow fix the byte offset of each field,
    // so moving a field in the record breaks them even if the total stays 48.
    ASSERT_TRUE(subReport->ReadCacheRecord(1, record));
    EXPECT_EQ(record[16], 1) << "StartReport: the child goes on";
    EXPECT_EQ(ppGetRecordInt(record, 12), 0) << "Count";
    EXPECT_EQ(ppGetRecordInt(record, 24), 1) << "LastPageCached";
    EXPECT_EQ(record[28], 0) << "ReportCompleted";
    // The next child page to print, the same 2 that the continuation test above sees after its
    // first page, together with a count of 0.
    EXPECT_EQ(ppGetRecordInt(record, 32), 2) << "ReportPageNo";
    EXPECT_EQ(record[8], 1) << "overflow";
}

TEST_F(ppSubRptTest, ScriptsReachTheSubreportsTable)
{
    MakeReport(1);
    MakeItems(1, 1);
    TppSubReport* subReport = AddSubReport(Detail, pbChild);
    // The adapter is looked up by class, so one adapter serves any subreport; the object itself is
    // passed with each call.
    TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(TppSubReport::ClassInfo());
    ASSERT_NE(adapter, nullptr);
    TraPropRec rec;
    ASSERT_TRUE(adapter->GetPropRec(TppSubReport::ClassInfo(), QStringLiteral("Report"), rec));
    EXPECT_TRUE(rec.IsReadOnly);
    ASSERT_TRUE(adapter->GetPropRec(TppSubReport::ClassInfo(), QStringLiteral("PrintBehavior"), rec));
    EXPECT_FALSE(rec.IsReadOnly);

    TObject* report = nullptr;
    // An object property is written through a pointer to a TObject pointer, which is why the local
    // has the base type and not that of the child report.
    ASSERT_TRUE(adapter->GetPropValue(subReport, QStringLiteral("Report"), &report));
    EXPECT_EQ(report, subReport->GetReport());
    // An enum goes in as an integer value; the getter on the next line shows that it arrived as
    // the property's own type.
    EXPECT_TRUE(adapter->SetPropValue(subReport, QStringLiteral("PrintBehavior"), TraValue(int64_t(pbFixed))));
    EXPECT_EQ(subReport->GetPrintBehavior(), pbFixed);

    // Parameters are matched by position: the argument comes first and the result last. Both slots
    // point at locals, so the call reads index and writes key directly, and the two must live
    // until it has returned.
    TraParamList params;
    params.AddParam(QStringLiteral("Index"), daInteger);
    params.AddParam(QStringLiteral("Result"), daString);
    int32_t index = 0;
    QString key;
    params.CreateValuePointer(0, &index);
    params.CreateValuePointer(1, &key);
    // Gives the call something to find: index 0 is this key, the only expansion there is.
    subReport->AddExpansion(QStringLiteral("k"));
    EXPECT_TRUE(adapter->CallMethod(subReport, QStringLiteral("Expansions"), false, &params));
    EXPECT_EQ(key, QStringLiteral("k"));
    EXPECT_EQ(adapter->GetParams(QStringLiteral("CreateReport"))->GetParamCount(), 1);
}
TEST_F(ppSubRptTest, AMasterRowWithoutDetailRowsPrintsUnlessItsDetailPipelineSkipsIt)
{
    // Five masters, but items only for 1, 2 and 4. Row 3 tests a gap in the middle and row 5 one
    // at the very end, where no later row follows.
    MakeReport(5);
    std::vector<std::vector<Variant>> rows = {{Variant(1), Variant(QStringLiteral("i1.1"))},
                                              {Variant(2), Variant(QStringLiteral("i2.1"))},
                                              {Variant(4), Variant(QStringLiteral("i4.1"))}};
    Items = Tables.AddTable(QStringLiteral("Sparse"), {{"N", ftInteger}, {"ITEM", ftString, 20}}, rows,
                            QStringLiteral("N"));
    Items.DataSet->SetMasterSource(Rows.Source);
    Items.DataSet->SetMasterFields(QStringLiteral("N"));
    Detail->SetPrintHeight(phDynamic);
    AddSubReport(Detail, pbChild);

    EXPECT_EQ(PrintedTexts(AllPagesInOrder()), (QStringList{"1", "i1.1", "2", "i2.1", "4", "i4.1"}));
    // Until here the pipeline skips by default, and a master row without items is left out
    // altogether, its number included. Now 3 and 5 print as bare numbers.
    Items.Pipeline->SetSkipWhenNoRecords(false);
    Report->Reset();
    EXPECT_EQ(PrintedTexts(AllPagesInOrder()), (QStringList{"1", "i1.1", "2", "i2.1", "3", "4", "i4.1", "5"}));
}

TEST_F(ppSubRptTest, TheOutlineChildrenFollowThePrintOrderWithTheFirstGroupInTheDetailsPlace)
{
    const auto [title, summary] = MakeReportWithTitleAndSummary();
    // Added in the opposite order to the one expected, so the list can only come out right if it
    // follows the bands and not the order of creation.
    TppSubReport* inSummary = AddSubReport(summary, pbChild);
    TppSubReport* inDetail = AddSubReport(Detail, pbChild);
    TppSubReport* inTitle = AddSubReport(title, pbChild);
    std::vector<TppCommunicator*> children;

    Report->GetOutlineChildren(children);
    EXPECT_EQ(children, (std::vector<TppCommunicator*>{inTitle, inDetail, inSummary}));

    // With a group in the report, the detail's subreport no longer shows up at this level; the
    // group stands in its place between title and summary.
    TppGroup* group = AddGroup();
    // Emptied before the next question, so that the list compared holds that answer alone.
    children.clear();
    Report->GetOutlineChildren(children);
    EXPECT_EQ(children, (std::vector<TppCommunicator*>{inTitle, group, inSummary}));

    // A report without detail band (the designer can delete it) offers the
    // subreports of its bands and never reads past its band list.
    TppChildReport* child = dynamic_cast<TppChildReport*>(inTitle->GetReport());
    // Leaves the child report without its detail band; the title band added next is the only one
    // that offers a subreport.
    delete child->GetDetailBand();
    auto* childTitle = dynamic_cast<TppBand*>(child->AddBand(btTitle));
    TppSubReport* nested = AddSubReport(childTitle, pbChild);
    children.clear();
    child->GetOutlineChildren(children);
    EXPECT_EQ(children, (std::vector<TppCommunicator*>{nested}));
}

// Every participant finds the one it stands directly below, searched from
// the main report through the subreports' bodies; the main report heads
// the outline and what is not in its tree has no parent.
TEST_F(ppSubRptTest, EachOutlineParticipantFindsItsParentFromTheMainReport)
{
    const auto [title, summary] = MakeReportWithTitleAndSummary();
    TppSubReport* inTitle = AddSubReport(title, pbSection);
    TppSubReport* inSummary = AddSubReport(summary, pbChild);
    // The group added first is the outer one, so the expected chain is report, outer, inner, and
    // then the detail's subreport.
    TppGroup* outer = AddGroup();
    TppGroup* inner = AddGroup();
    TppSubReport* inDetail = AddSubReport(Detail, pbChild);
    // The body stands in a section here and in a child subreport elsewhere, so the search has to
    // go into both kinds.
    auto* body = dynamic_cast<TppChildReport*>(inTitle->GetReport());
    auto* bodyGroup = new TppGroup(Tables.Form());
    bodyGroup->SetReport(body);
    body->ValidateBands();
    TppSubReport* nested = AddSubReport(body->GetDetailBand(), pbChild);
    // These two are never given a band or a report, so they belong to no tree and must come back
    // without a parent. They are deleted at the end of the test.
    auto* loose = new TppSubReport(Tables.Form());
    auto* looseGroup = new TppGroup(Tables.Form());

    // Pairs of participant and expected parent. A group inside a body has the subreport as its
    // parent and not the body's report: bodyGroup leads to inTitle, and nested goes through
    // bodyGroup.
    const std::vector<std::pair<TppCommunicator*, TppCommunicator*>> cases = {
        {Report, nullptr}, {inTitle, Report},    {outer, Report},      {inner, outer},
        {inDetail, inner}, {inSummary, Report},  {bodyGroup, inTitle}, {nested, bodyGroup},
        {loose, nullptr},  {looseGroup, nullptr}};
    for (const auto& [participant, parent] : cases)
        EXPECT_EQ(dynamic_cast<IppOutlineParticipant*>(participant)->iOutlineGetParent(), parent)
            << participant->GetUserName().toStdString();
    EXPECT_EQ(TppCustomReport::GetOutlineParent(Report, looseGroup), nullptr);
    // Starting from a subreport in the title gives the same answer as starting from the main
    // report.
    EXPECT_EQ(TppCustomReport::GetOutlineParent(inTitle, nested), bodyGroup)
        << "searched from any participant";
    delete looseGroup;
    delete loose;
}

// The main report answers for the whole tree of reports below it: the
// groups of its subreports' bodies, their pipelines and the subreports'
// names.
TEST_F(ppSubRptTest, TheMainReportAnswersForTheBodiesOfItsSubreports)
{
    MakeReport(3);
    MakeItems(3, 2);
    TppSubReport* first = AddSubReport(Detail, pbChild);
    auto* body = dynamic_cast<TppChildReport*>(first->GetReport());
    EXPECT_FALSE(Report->HasNewFileGroups());
    EXPECT_FALSE(Report->HasEmailGroups());
    // Put into the body and not into the main report, so the answers below can turn true only if
    // the main report looks into its subreports' reports.
    auto* group = new TppGroup(Tables.Form());
    group->SetReport(body);
    group->GetGroupFileSettings()->SetNewFile(true);
    EXPECT_TRUE(Report->HasNewFileGroups());
    EXPECT_FALSE(Report->HasEmailGroups());
    group->GetGroupFileSettings()->SetEmailFile(true);
    EXPECT_TRUE(Report->HasEmailGroups());
    // Taken out again so that the print further down runs without a group in the body.
    delete group;

    // Has no child report of its own, as only its name is wanted; it is deleted before anything is
    // printed.
    auto* nested = new TppSubReport(Tables.Form());
    nested->SetBand(body->GetDetailBand());
    EXPECT_EQ(first->GetUserName(), QStringLiteral("SubReport1"));
    EXPECT_EQ(nested->GetUserName(), QStringLiteral("SubReport2")) << "numbered across the tree";
    delete nested;

    // Counted, since an in-memory table cannot be closed and opened again.
    QStringList closed;
    Rows.Pipeline->AfterClose = [&closed](TObject*) { closed << QStringLiteral("rows"); };
    Items.Pipeline->AfterClose = [&closed](TObject*) { closed << QStringLiteral("items"); };
    // The pipelines must have been opened by a print before closing them can be observed.
    AllPagesInOrder();
    Report->CloseDataPipelines();
    EXPECT_TRUE(closed.contains(QStringLiteral("rows")));
    EXPECT_TRUE(closed.contains(QStringLiteral("items"))) << "the body's engine closed its pipeline";
    // Both handlers refer to the local list, so they are removed before it goes out of scope.
    Rows.Pipeline->AfterClose = nullptr;
    Items.Pipeline->AfterClose = nullptr;
}

TEST_F(ppSubRptTest, ANewPrintJobStartsTheBodiesAfresh)
{
    MakeReport(3);
    MakeItems(3, 2);
    TppSubReport* subReport = AddSubReport(Detail, pbChild);
    // The child report has an engine of its own, with a page count separate from the main
    // engine's.
    TppCustomEngine* body = subReport->GetReport()->GetEngine();
    const QStringList first = PrintedTexts(AllPagesInOrder());
    EXPECT_EQ(first, Expected(3, 2));
    const int32_t pages = body->GetAbsolutePageCount();
    // Done before the count is falsified, so that this reset cannot be what puts it right; that is
    // left to PrintToDevices.
    Report->Reset();
    // A wrong start value on purpose. If the new job went on from it instead of resetting the
    // body's engine, the count would not come back to the one of the first print.
    body->SetAbsolutePageCount(pages + 7);
    // Leaves only the pages of the new job in the comparison that follows.
    Drawn.clear();
    Report->PrintToDevices();
    EXPECT_EQ(body->GetAbsolutePageCount(), pages) << "the body's engine was reset with the job";
    EXPECT_EQ(PrintedTexts(Drawn), first);
}

TEST_F(ppSubRptTest, ABodyOnAnotherPageNoLongerSharesItsParentsPrinterSetup)
{
    MakeReport(3);
    MakeItems(1, 1);
    TppSubReport* subReport = AddSubReport(Detail, pbChild);
    ASSERT_TRUE(subReport->GetParentPrinterSetup());
    // Changing the child's own setup is enough to end the sharing; the flag is not touched
    // directly.
    subReport->GetReport()->GetPrinterSetup()->SetOrientation(poLandscape);
    EXPECT_FALSE(subReport->GetParentPrinterSetup());
    // Sharing again takes over the parent's setup, so the landscape setting from above is lost and
    // the child is back to portrait.
    subReport->SetParentPrinterSetup(true);
    EXPECT_TRUE(subReport->GetParentPrinterSetup());
    EXPECT_EQ(subReport->GetReport()->GetPrinterSetup()->GetOrientation(), poPortrait);
}

TEST_F(ppSubRptTest, TheReportExpandsAndCollapsesEveryDrillDown)
{
    MakeReport(3);
    MakeItems(3, 2);
    Detail->SetPrintHeight(phDynamic);
    TppSubReport* subReport = AddSubReport(Detail, pbChild);
    subReport->SetDrillDownComponent(dynamic_cast<TppComponent*>(Detail->GetObject(0)));
    EXPECT_EQ(PrintedTexts(AllPagesInOrder()), (QStringList{"1", "2", "3"}));
    // Called on the report and not on the subreport, which shows that it reaches the drill-downs
    // in its bands.
    Report->ExpandDrillDowns();
    EXPECT_TRUE(subReport->GetExpandAll());
    EXPECT_EQ(PrintedTexts(AllPagesInOrder()), Expected(3, 2));
    Report->CollapseDrillDowns();
    EXPECT_EQ(PrintedTexts(AllPagesInOrder()), (QStringList{"1", "2", "3"}));
}

// What a body's components tell the user goes to the print job's devices,
// which listen to the main report.
TEST_F(ppSubRptTest, ABodysPrintMessageIsTheMainReports)
{
    MakeReport(1);
    MakeItems(1, 1);
    TppSubReport* subReport = AddSubReport(Detail, pbChild);
    TppBand* bodyDetail = dynamic_cast<TppChildReport*>(subReport->GetReport())->GetDetailBand();
    // The text showing ITEM that AddSubReport put into the child's detail band.
    TppComponent* item = bodyDetail->GetObject(0);
    TppDevice device(nullptr);
    // The device is hooked up to the main report alone. A message set on an item two levels below
    // can reach it only by being passed up from the body.
    device.SetPublisher(Report->GetPublisher());
    item->SetPrintMessage(QStringLiteral("Itens da proposta"));
    EXPECT_EQ(device.GetStatus(), QStringLiteral("Itens da proposta"));
    EXPECT_EQ(item->GetPrintMessage(), QStringLiteral("Itens da proposta"));
    // Unhooked before the device goes out of scope, while the report it listens to still exists.
    device.SetPublisher(nullptr);
}

// A report taking over another's content (a template loading into it) leaves
// the source without bands and groups; the subreports that moved print
// under the receiver, whose owner now owns them too.
TEST_F(ppSubRptTest, ATransferEmptiesTheSourceAndTheMovedSubreportsFollowTheReceiver)
{
    MakeReport(3);
    MakeItems(3, 2);
    TppGroup* group = AddGroup();
    TppSubReport* subReport = AddSubReport(Detail, pbChild);
    // Owns the receiver and, after the transfer, the moved subreport too, so neither is deleted by
    // hand. It is declared in the test and ends with it.
    TComponent receiverOwner(nullptr);
    auto* receiver = new TppReport(&receiverOwner);
    receiver->Transfer(Report);
    EXPECT_EQ(Report->GetBandCount(), 0);
    EXPECT_EQ(Report->GetGroupCount(), 0);
    EXPECT_EQ(Detail->GetReport(), receiver);
    EXPECT_EQ(group->GetReport(), receiver);
    EXPECT_EQ(receiver->GetGroupCount(), 1);
    // The child report has to follow as well: its parent is now the receiver, although nothing was
    // called on the subreport itself.
    EXPECT_EQ(subReport->GetReport()->GetParentReport(), receiver);
    EXPECT_EQ(subReport->GetOwner(), &receiverOwner);
    EXPECT_EQ(receiver->GetDataPipeline(), Rows.Pipeline);
}

// A child subreport kept together that would not fit on the rest of the page
// starts on the next one; without KeepTogether it starts where it stands.
TEST_F(ppSubRptTest, AChildKeptTogetherThatDoesNotFitStartsOnTheNextPage)
{
    MakeReport(2);
    // One master needs 4 mm plus 30 items of 5 mm, 154 mm in all. A page has room for the first
    // and for a part of the second, but not for the 308 mm of both.
    MakeItems(2, 30);
    Detail->SetPrintHeight(phDynamic);
    TppSubReport* subReport = AddSubReport(Detail, pbChild);
    // Printed before the property is changed, to have the split layout to compare with.
    const std::map<int32_t, QString> apart = AllPagesInOrder();
    subReport->SetKeepTogether(true);
    Report->Reset();
    Drawn.clear();
    const std::map<int32_t, QString> together = AllPagesInOrder();
    // What holds in both layouts: the same texts in the same order, and two pages with the last
    // item on the second. Keeping together only moves the break.
    for (const auto* pages : {&apart, &together}) {
        EXPECT_EQ(PrintedTexts(*pages), Expected(2, 30));
        ASSERT_EQ(pages->size(), 2u);
        EXPECT_TRUE(pages->at(2).contains(QLatin1String(" i2.30")));
    }
    EXPECT_TRUE(apart.at(1).contains(QLatin1String(" i2.")));
    EXPECT_FALSE(together.at(1).contains(QLatin1String(" i2."))) << "kept together: all on page 2";
}

// A section numbers its pages afresh, or goes on with its parent's numbers;
// either way the section's own footer prints them. A section without data
// that leaves a blank page for it prints no page at all.
TEST_F(ppSubRptTest, ASectionNumbersItsPagesAfreshOrGoesOnFromItsParent)
{
    struct TCase {
        const char* Name;
        int32_t SectionRows;
        bool ResetPageNo;
        QStringList PageNos;
    };
    // The three master rows fill one page, and 70 rows of 5 mm fill two more. Numbered afresh, the
    // section prints 1 and 2 after the main page's 1; going on, it prints 2 and 3. Without rows
    // only the main page is left.
    const TCase cases[] = {
        {"reset", 70, true, {"1", "1", "2"}},
        {"continued", 70, false, {"1", "2", "3"}},
        {"empty", 0, false, {"1"}},
    };
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.Name);
        MakeReport(3);
        // The case name goes into the table name because Tables stays the same through all the
        // cases.
        TppSubReport* subReport = AddSectionWithFooters(QStringLiteral("Numbered%1").arg(QLatin1String(item.Name)),
                                                        item.SectionRows, vtPageNo);
        subReport->SetResetPageNo(item.ResetPageNo);
        // Set for all the cases but of effect only in the empty one, where the section would
        // otherwise have something to put on a page.
        subReport->GetReport()->SetNoDataBehaviors(TppNoDataBehaviors{ndBlankPage});

        const QStringList printed = VariableTexts(AllPagesInOrder());

        EXPECT_EQ(printed, item.PageNos);
        // Each case builds its report anew with MakeReport, so the old one is removed here and the
        // pointer cleared rather than left pointing at a deleted report.
        delete Report;
        Report = nullptr;
    }
}

// A two-pass report whose section numbers its own pages: every page of the
// section knows the section's page count, with or without a group that
// numbers the main report's pages.
TEST_F(ppSubRptTest, ASectionOfATwoPassReportCountsItsOwnPagesOnEachOfThem)
{
    for (const bool grouped : {false, true}) {
        SCOPED_TRACE(grouped ? "grouped" : "plain");
        MakeReport(3);
        if (grouped) {
            TppGroup* group = AddGroup();
            // Makes the main report restart its own page numbers too, so two independent
            // numberings meet in one run.
            group->SetNewPage(true);
            group->SetResetPageNo(true);
        }
        TppSubReport* subReport =
            AddSectionWithFooters(QStringLiteral("Counted%1").arg(grouped ? 1 : 0), 70, vtPageSetDesc);
        subReport->SetResetPageNo(true);
        // A total such as "de 2" on the section's first page can be known only after a pass that
        // counts the pages, so the expected texts depend on this setting.
        ASSERT_EQ(Report->GetPassSetting(), psTwoPass);

        const QStringList printed = VariableTexts(AllPagesInOrder());

        // One main page and two section pages, with or without the group.
        ASSERT_EQ(printed.size(), 3);
        // Leaves out the main report's page, as the test is about the section's count alone.
        EXPECT_EQ(printed.mid(1), (QStringList{"Página 1 de 2", "Página 2 de 2"}));
        delete Report;
        Report = nullptr;
    }
}

// The pages of a section in a group's footer belong to the group's page
// count when they go on with the report's numbers, and not when the
// section numbers them afresh.
TEST_F(ppSubRptTest, AGroupCountsTheSectionPagesThatGoOnWithItsNumbers)
{
    // The group has one page of its own and the section two more. Going on with the numbers, the
    // total is 1 + 2 = 3; numbered afresh, the section is left out and the total stays 1.
    for (const auto& [reset, expected] : {std::pair{false, "Página 1 de 3"}, std::pair{true, "Página 1 de 1"}}) {
        SCOPED_TRACE(reset ? "numbered afresh" : "numbered on");
        MakeReport(3);
        TppGroup* group = AddGroup();
        group->SetNewPage(true);
        group->SetResetPageNo(true);
        std::vector<std::vector<Variant>> rows;
        for (int32_t k = 1; k <= 70; ++k)
            rows.push_back({Variant(0), Variant(QStringLiteral("s%1").arg(k))});
        Items = Tables.AddTable(QStringLiteral("InFooter%1").arg(reset ? 1 : 0),
                                {{"N", ftInteger}, {"ITEM", ftString, 20}}, rows);
        AddSubReport(group->GetFooterBand(), pbSection)->SetResetPageNo(reset);
        // Only the main report gets a footer here, so a single text is expected although three
        // pages are printed.
        AddPageSetFooter();

        EXPECT_EQ(VariableTexts(AllPagesInOrder()), QStringList{QString::fromUtf8(expected)});
        delete Report;
        Report = nullptr;
    }
}

// The code-module triggers go down the report tree level by level: a report
// passes each one on to the child reports of its own subreports (a child
// two levels down hears it from its parent, not from the main report), and
// the after-print and the end come back up from below.
TEST_F(ppSubRptTest, CodeModuleTriggersReachTheChildReportsLevelByLevel)
{
    // The last column lists who hears the call and in which order. On the way down it is main,
    // child, nested; on the way back up it is reversed. An after-print without a before-print is
    // heard by no one. Destroying with a print still open first ends that print, and the reports
    // below finish with both steps before the main report starts on its own.
    const struct {
        const char* Trigger;
        bool BeforePrintFirst;
        void (TppCustomReport::*Call)();
        const char* Heard;
    } cases[] = {
        {"create", false, &TppCustomReport::TriggerCodeModuleCreate, "main 70, child 70, nested 70"},
        {"before print", false, &TppCustomReport::TriggerCodeModuleBeforePrint, "main 1, child 1, nested 1"},
        {"after print", true, &TppCustomReport::TriggerCodeModuleAfterPrint, "nested 0, child 0, main 0"},
        {"after print with none before", false, &TppCustomReport::TriggerCodeModuleAfterPrint, ""},
        {"destroy", true, &TppCustomReport::TriggerCodeModuleDestroy,
         "nested 0, child 0, nested 71, child 71, main 0, main 71"},
        {"destroy with no print before", false, &TppCustomReport::TriggerCodeModuleDestroy,
         "nested 71, child 71, main 71"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Trigger);
        MakeReport(1);
        MakeItems(1, 1);
        TppSubReport* subReport = AddSubReport(Detail, pbChild);
        auto* child = dynamic_cast<TppChildReport*>(subReport->GetReport());
        auto* nested = new TppSubReport(Tables.Form());
        nested->SetBand(child->GetDetailBand());
        // Its parent is the child report and not the main one, which makes it the second level
        // that the triggers have to reach.
        nested->CreateReport(child);

        TStringList firstLevel;
        // Fills the list with the subreports' captions, each with its child report attached as the
        // entry's object.
        Report->GetFirstLevelSubReports(firstLevel);
        ASSERT_EQ(firstLevel.GetCount(), 1) << "the nested subreport is not of the first level";
        EXPECT_EQ(firstLevel[0], subReport->GetCaption());
        EXPECT_EQ(firstLevel.GetObjects(0), child);

        TCodeModuleLog log;
        log.Listen(Report, QStringLiteral("main"));
        log.Listen(child, QStringLiteral("child"));
        log.Listen(nested->GetReport(), QStringLiteral("nested"));
        // Puts the reports into the state of a print under way, which the after-print and the
        // destroy behave differently on.
        if (c.BeforePrintFirst)
            Report->TriggerCodeModuleBeforePrint();
        // Throws away what the preparation logged, so that only the call under test is compared.
        log.Take();
        (Report->*c.Call)();
        EXPECT_EQ(log.Take(), QLatin1String(c.Heard));
        delete Report;
        Report = nullptr;
    }
}
