// Groups: exact breaks, the layout setters that exclude each other, the page
// count of a run written back into its cached pages, keep-together moves
// (at most once per run), streaming and the conversion of old definitions.

#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Forms.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPage.h"
#include "report/model/ppCtrls.h"
#include "tests/report/model/PipelineFixture.h"
#include "tests/report/model/ReportFixture.h"

#include <gtest/gtest.h>

namespace {

// A group band as the band kinds make it: it knows its group and carries the
// new-run and page-break flags the group drives.
class TTestGroupBand : public TTestBand {
    // A test band is enough here because the group reaches its bands through virtual getters and
    // setters. Overriding them with plain fields lets a test set a flag beforehand and read
    // afterwards what the group did to it.
    VELMIRA_CLASS(TTestGroupBand, TTestBand)

public:
    explicit TTestGroupBand(TComponent* aOwner) : TTestBand(aOwner) {}

    TppGroup* GetGroup() const override { return Group; }
    bool GetGeneration() const override { return Generation; }
    void SetGeneration(bool aValue) override { Generation = aValue; }
    bool GetAlreadyPageBreak() const override { return AlreadyPageBreak; }
    void SetAlreadyPageBreak(bool aValue) override { AlreadyPageBreak = aValue; }
    void GroupChanged() override { ++Changes; }
    // The flag as a snapshot of the generation state records it.
    void SaveToCache(int32_t) override { SnapshotAlreadyPageBreak = AlreadyPageBreak; }

    // Null until AddGroupBand fills it in, so a band made in any other way reports no group.
    TppGroup* Group = nullptr;
    // Set on header and footer when the group breaks. The orphan test also sets it by hand to
    // stand for a header that opens a new run.
    bool Generation = false;
    bool AlreadyPageBreak = false;
    // The group may change the live flag just for the time of a snapshot. This copy, taken inside
    // SaveToCache, keeps the value of that moment after the live flag has been put back.
    bool SnapshotAlreadyPageBreak = false;
    int32_t Changes = 0;
};

VELMIRA_CLASS_INFO(TTestGroupBand, table) {}


// Gives each test a fresh report with one detail band and one group around it. The tests play the
// part of the engine: they set page numbers and flags by hand and call the group's steps directly,
// so the order of calls in a test body matters.
class ppGroupTest : public ::testing::Test {
protected:
    // The group must exist before AddGroupBand runs, because that helper copies the Group pointer
    // into the band. Ranks 4, 5 and 6 put the header before the detail band and the footer after
    // it.
    ppGroupTest() : Report(new TTestReport(Tables.Form()))
    {
        Detail = AddTestBand(Report, 5);
        Group = new TppGroup(Tables.Form());
        Group->SetReport(Report);
        Header = AddGroupBand(4);
        Footer = AddGroupBand(6);
        Group->SetHeaderBand(Header);
        Group->SetFooterBand(Footer);
    }

    // Makes the band with the form as its owner and links it to the group. The link from group to
    // band is a separate step, done by the constructor through SetHeaderBand and SetFooterBand.
    TTestGroupBand* AddGroupBand(int32_t aRank)
    {
        auto* band = new TTestGroupBand(Tables.Form());
        band->Rank = aRank;
        band->Group = Group;
        return band;
    }

    // Builds a table with one row per string, in the order given, under the single field GRUPO.
    // The field holds 10 characters, so test values should stay within that length.
    TPipelineTable Values(std::initializer_list<const char*> aValues)
    {
        std::vector<std::vector<Variant>> rows;
        for (const char* value : aValues)
            rows.push_back({Variant(QString::fromUtf8(value))});
        return Tables.AddTable(QStringLiteral("Values"), {{"GRUPO", ftString, 10}}, rows);
    }

    TTestEngine* Engine() const { return Report->TestEngine(); }

    TTestEngineScope EngineScope;
    // Declared before Report because members are initialized in declaration order and the report
    // takes its owner from Tables.Form().
    TPipelineForm Tables;
    TTestReport* Report;
    TTestBand* Detail;
    TppGroup* Group;
    TTestGroupBand* Header;
    TTestGroupBand* Footer;
};

} // namespace

// Of the rows A, A, a, B, the second equals its predecessor and gives no break. The third differs
// from it by case alone and must still break, so the comparison may not fold case.
TEST_F(ppGroupTest, BreaksCompareTheExactTextAndAnEmptyPipelineAlwaysBreaks)
{
    TPipelineTable table = Values({"A", "A", "a", "B"});
    Group->SetDataPipeline(table.Pipeline);
    Group->SetBreakName(QStringLiteral("GRUPO"));
    // The first row must not count as a break, so the expected list starts with the change at the
    // third row.
    Group->Init();
    QStringList breaks;
    for (table.Pipeline->First(); !table.Pipeline->GetEOF(); table.Pipeline->Next()) {
        // Cleared for every row, so that a true value after CheckForBreak can come from this row
        // alone and not from an earlier one.
        Group->SetBreaking(false);
        Header->Generation = false;
        Group->CheckForBreak();
        if (Group->GetBreaking()) {
            EXPECT_TRUE(Header->Generation && Footer->Generation);
            breaks << Group->GetPriorValue() + u'>' + Group->GetBreakValue();
        }
    }
    EXPECT_EQ(breaks, QStringList({QStringLiteral("A>a"), QStringLiteral("a>B")}));

    // Without any row there is no value that could differ from the last one, yet the group has to
    // report a break.
    TPipelineTable empty = Tables.AddTable(QStringLiteral("Empty"), {{"GRUPO", ftString, 10}}, {});
    Group->SetDataPipeline(empty.Pipeline);
    Group->Init();
    Group->CheckForBreak();
    EXPECT_TRUE(Group->GetBreaking());
}

// The steps build on one another: the label supplies the value, its renaming must carry over to
// the group, and the handler then alters the value the label gave.
TEST_F(ppGroupTest, BreakValuesComeFromHandlersAndTheBreakComponent)
{
    auto* label = new TppLabel(Tables.Form());
    label->SetName(QStringLiteral("lblRegion"));
    label->SetBand(Detail);
    label->SetCaption(QStringLiteral("Norte"));
    // With this break type the name is looked up as a component, so the current value is the
    // label's caption and no pipeline is needed.
    Group->SetBreakType(btCustomField);
    Group->SetBreakName(QStringLiteral("lblRegion"));
    EXPECT_EQ(Group->GetBreakComponent(), label);
    EXPECT_EQ(Group->GetCurrentValue(), QStringLiteral("Norte"));
    label->SetName(QStringLiteral("lblZone"));
    EXPECT_EQ(Group->GetBreakName(), QStringLiteral("lblZone")) << "a renamed break component keeps its group";
    // The handler receives the value already read and changes it in place: Norte comes in and
    // Norte! goes out.
    Group->OnGetBreakValue = [](TObject*, QString& aValue) { aValue += QStringLiteral("!"); };
    EXPECT_EQ(Group->GetCurrentValue(), QStringLiteral("Norte!"));
    Group->SetBreakName(QStringLiteral("NoSuchComponent"));
    EXPECT_TRUE(Group->GetBreakName().isEmpty()) << "a name that is no text component is cleared";
    EXPECT_EQ(Group->GetDescription(), QStringLiteral("Grupo[0]: Quebra personalizada"));
}

// Keep-together excludes new page, new column and orphan control, in both directions. The second
// half checks settings that work the other way and switch a further one on.
TEST_F(ppGroupTest, LayoutChoicesExcludeEachOther)
{
    Group->SetNewPage(true);
    Group->SetNewColumn(true);
    Group->SetPreventOrphans(true);
    Group->SetKeepTogether(true);
    EXPECT_FALSE(Group->GetNewPage() || Group->GetNewColumn() || Group->GetPreventOrphans());
    // Each of the three setters is tried alone, so that one which fails to clear keep-together
    // cannot hide behind another.
    const std::function<void(bool)> setters[] = {[this](bool v) { Group->SetNewPage(v); },
                                                 [this](bool v) { Group->SetNewColumn(v); },
                                                 [this](bool v) { Group->SetPreventOrphans(v); }};
    for (const auto& setter : setters) {
        // Needed in every pass, because the setter of the pass before has just switched
        // keep-together off.
        Group->SetKeepTogether(true);
        setter(true);
        EXPECT_FALSE(Group->GetKeepTogether());
    }

    Group->SetNewPage(false);
    Group->SetStartOnOddPage(true);
    EXPECT_TRUE(Group->GetNewPage());
    // Switched off again so that the true value expected below can come from the file settings
    // alone.
    Group->SetNewPage(false);
    // One call sets off a chain: a file to be mailed has to be a new file, a new file has to start
    // on a new page, and the report then counts as having email groups.
    Group->GetGroupFileSettings()->SetEmailFile(true);
    EXPECT_TRUE(Group->GetGroupFileSettings()->GetNewFile());
    EXPECT_TRUE(Group->GetNewPage());
    EXPECT_TRUE(Report->HasEmailGroups());

    TppGroup loose(nullptr);
    loose.SetBreakType(btCustomField);
    EXPECT_EQ(loose.GetBreakType(), btDataField) << "a group without report keeps its break type";
}

// The length of a run is known when it ends, after its earlier pages have been cached.
// UpdatePageCount therefore has to go back and correct the records of that run, and leave those of
// other runs alone.
TEST_F(ppGroupTest, TheRunsPageCountReachesItsEarlierCachedPages)
{
    TppCacheManager manager(nullptr);
    manager.ResetCacheWithObjectList({Group});
    // Pages 0..1 belong to run 0, pages 2..4 to run 1, which started on page 5.
    for (int32_t page = 0; page < 5; ++page) {
        Group->SetBreakNo(page < 2 ? 0 : 1);
        Group->SetFirstPageNo(page < 2 ? 1 : 5);
        Group->SaveToCache(page);
    }
    // The run began on page 5 and ends on page 8, so its count is 8 - 5 + 1 = 4.
    Engine()->SetAbsolutePageNo(8);
    Group->UpdatePageCount();
    EXPECT_EQ(Group->GetPageCount(), 4);
    // Page 7 is the third page of a run that began on page 5: 7 - 5 + 1 = 3.
    Engine()->SetAbsolutePageNo(7);
    EXPECT_EQ(Group->GetPageNo(), 3);
    // Indexed by cached page. The two records of run 0 must not take over the 8 that belongs to
    // run 1.
    const int32_t expectedLast[] = {1, 1, 8, 8, 8};
    for (int32_t page = 0; page < 5; ++page) {
        // Restoring overwrites the live state of the group, so the checks on the page count and
        // page number have to come before this loop.
        Group->RestoreFromCache(page);
        EXPECT_EQ(Group->GetLastPageNo(), expectedLast[page]) << "page " << page;
    }
    // Pins the size of one cached record, so a change to what the group stores per page shows up
    // here.
    EXPECT_EQ(Group->GetCacheRecordSize(), 24);
}

// Walks one run through its life: a snapshot before the header, a first lack of space that rolls
// the page back, a second one that changes nothing, and the footer that makes the group ready for
// the next run.
TEST_F(ppGroupTest, AKeptTogetherRunMovesOnceAndTellsTheReport)
{
    TPipelineTable table = Values({"A"});
    Group->SetDataPipeline(table.Pipeline);
    Group->SetBreakName(QStringLiteral("GRUPO"));
    Group->SetKeepTogether(true);
    Engine()->SetControlKeepTogether(Group);
    Report->SetPrinting(true);
    Report->StartOfMainReport();
    // The rollback below depends on this page, so the test stops here if starting the report did
    // not create it.
    ASSERT_TRUE(Group->GetSnapshotPage());
    int32_t keptNotices = 0;
    auto* listener = new TppCommunicator(Tables.Form());
    TppEvents events;
    // A listener names the events it wants. The handler still compares the id, so that no other
    // event could raise the count.
    events.Include(static_cast<uint8_t>(ppevGroupKeptTogether));
    listener->SetEventNotifies(events);
    listener->OnEventNotify = [&](TObject*, TppCommunicator*, int32_t aEventID, TraParamList*) {
        keptNotices += aEventID == ppevGroupKeptTogether;
    };
    // Registered with the report and not with the group, because it is the report that has to pass
    // the news on.
    Report->AddEventNotify(listener);

    Group->Init();
    Engine()->SetPageStarted(true);
    // Set before GroupHeaderBeforeGenerate, so that 3 is the value the snapshot takes.
    Group->SetFirstPageNo(3);
    Group->GroupHeaderBeforeGenerate();
    EXPECT_FALSE(Group->GetKeptTogether());
    // Stands for the printed header. It reaches the page after the snapshot, so the rollback has
    // to remove it.
    auto* text = new TppDrawText(nullptr);
    text->SetText(QStringLiteral("header"));
    text->SetPage(Engine()->GetPage());
    // A marker that has to disappear: if 99 survived, the state would not have been restored.
    Group->SetFirstPageNo(99);
    Group->DetailOutOfSpace();
    EXPECT_EQ(Group->GetFirstPageNo(), 3) << "the run's state comes back from the snapshot";
    EXPECT_EQ(Engine()->GetPage()->GetDrawCommandCount(), 0) << "the page goes back to before the header";
    EXPECT_TRUE(Group->GetKeptTogether());
    EXPECT_EQ(keptNotices, 1);
    // Differs from the 3 in the snapshot, so a second restore would be noticed.
    Group->SetFirstPageNo(4);
    Group->DetailOutOfSpace();
    EXPECT_EQ(Group->GetFirstPageNo(), 4) << "a run moves at most once";
    EXPECT_EQ(keptNotices, 1);
    int32_t breaks = 0;
    Group->AfterGroupBreak = [&](TObject*) { ++breaks; };
    // Ends the run. Clearing the kept-together mark lets the next run move once in its turn, and
    // the break number goes from 0 to 1 so that its cached pages can be told from those of this
    // run.
    Group->GroupFooterAfterPrint();
    EXPECT_EQ(breaks, 1);
    EXPECT_EQ(Group->GetDetailCount(), 0);
    EXPECT_FALSE(Group->GetKeptTogether());
    EXPECT_EQ(Group->GetBreakNo(), 1);
    Report->SetPrinting(false);
}

// Reads a report of version 1.2 from text and checks how the old properties arrive: FieldName as
// the break name, NewPage as a new column, and one reprint flag and one threshold spread over page
// and column alike.
TEST_F(ppGroupTest, OldDefinitionsAreConverted)
{
    // The stream holds class names as text, so these classes have to be registered before reading
    // can create them.
    RegisterClasses({TDataModule::ClassInfo(), TTestReport::ClassInfo(), TTestGroupBand::ClassInfo()});
    const QByteArray text = ObjectTextToBinary(QByteArrayLiteral("object dm: TDataModule\n"
                                                                 "  object ppReport1: TTestReport\n"
                                                                 "    Version = '1.2'\n"
                                                                 "    object ppGroup1: TppGroup\n"
                                                                 "      FieldName = 'GRUPO'\n"
                                                                 "      NewPage = True\n"
                                                                 "      NewPageThreshold = 1.0\n"
                                                                 "      ReprintOnSubsequent = False\n"
                                                                 "      Left = 3\n"
                                                                 "    end\n"
                                                                 "  end\n"
                                                                 "end\n"));
    TBytesStream stream(text);
    std::unique_ptr<TComponent> module(ReadComponentFromStream(stream, nullptr));
    auto* report = dynamic_cast<TTestReport*>(module->FindComponent(QStringLiteral("ppReport1")));
    ASSERT_TRUE(report);
    ASSERT_EQ(report->GetGroupCount(), 1);
    TppGroup* group = report->GetTheGroup(0);
    // The report converts its groups once loading ends.
    EXPECT_EQ(group->GetBreakName(), QStringLiteral("GRUPO"));
    EXPECT_TRUE(group->GetNewColumn());
    EXPECT_FALSE(group->GetReprintOnSubsequentPage());
    EXPECT_FALSE(group->GetReprintOnSubsequentColumn());
    // 1.0 is in inches and is stored in thousandths of a millimetre: 25.4 mm gives 25400.
    EXPECT_EQ(group->GetmmNewPageThreshold(), 25400);
    EXPECT_EQ(group->GetmmNewColumnThreshold(), 25400);
}

TEST_F(ppGroupTest, AGroupStreamsWithItsBandsAndSettings)
{
    RegisterClasses({TDataModule::ClassInfo(), TTestReport::ClassInfo(), TTestGroupBand::ClassInfo()});
    TDataModule module(nullptr);
    module.SetName(QStringLiteral("dm"));
    // Makes the module the root, so that the report is written as a component it owns.
    Report->ChangeOwner(&module);
    Report->SetName(QStringLiteral("ppReport1"));
    Group->SetName(QStringLiteral("ppGroup1"));
    Header->SetName(QStringLiteral("ppGroupHeaderBand1"));
    Footer->SetName(QStringLiteral("ppGroupFooterBand1"));
    Group->SetBreakName(QStringLiteral("GRUPO"));
    // Half an inch is 12.7 mm, written as 12700.
    Group->SetNewColumnThreshold(0.5f);
    Group->GetGroupFileSettings()->SetNewFile(true);
    Group->SetReprintOnSubsequentPage(false);
    TBytesStream out;
    WriteComponentToStream(out, Report);
    const QString written = QString::fromUtf8(ObjectBinaryToText(out.GetBytes()));
    EXPECT_TRUE(written.contains(QStringLiteral("mmNewColumnThreshold = 12700"))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("object ppGroupHeaderBand1"))) << written.toStdString();
    // The search for ppGroup1 cannot hit the header band by mistake, since there the name goes on
    // with a letter where the digit 1 is expected.
    EXPECT_LT(written.indexOf(QStringLiteral("object ppGroup1")), written.indexOf(QStringLiteral("object ppGroupHeaderBand1")))
        << "group bands are written under their group";
}

TEST_F(ppGroupTest, OrphanControlMovesAHeaderWithoutDetailToTheNextPage)
{
    TPipelineTable table = Values({"A", "B"});
    Group->SetDataPipeline(table.Pipeline);
    Group->SetBreakName(QStringLiteral("GRUPO"));
    Group->SetPreventOrphans(true);
    Engine()->SetControlGroupOrphans(Group);
    Report->SetPrinting(true);
    Report->StartOfMainReport();
    Group->Init();
    Engine()->SetPageStarted(true);

    // No detail fits under the header: the header moves along.
    Group->SetFirstColumn(1);
    Group->GroupHeaderBeforeGenerate();
    // Another marker: the snapshot holds column 1, and the 7 has to give way to it.
    Group->SetFirstColumn(7);
    // Orphan control concerns a detail band that finds no room, so the detail band has to be the
    // current one when space runs out.
    Engine()->CurrentBand = Detail;
    Group->DetailOutOfSpace();
    EXPECT_EQ(Group->GetFirstColumn(), 1);
    EXPECT_TRUE(Group->GetKeptTogether());

    // A new run on a new page: the snapshot records the page break as made
    // (unless an odd page is still to come), and the header gets its flag
    // back afterwards.
    Group->SetNewPage(true);
    Header->Generation = true;
    struct TCase {
        bool StartOnOddPage;
        int32_t Page;
        bool Recorded;
    };
    // A moved header lands on the next page. From page 2 that is page 3, which is odd, so the one
    // break is enough. From page 3 it is page 4, so a group that starts on odd pages still needs
    // another break and the flag must not be recorded as done.
    for (const TCase c : {TCase{false, 2, true}, TCase{true, 3, false}, TCase{true, 2, true}}) {
        // The first half of the test left this set. Each case has to begin as a run that has not
        // moved yet.
        Group->SetKeptTogether(false);
        Group->SetStartOnOddPage(c.StartOnOddPage);
        Engine()->SetAbsolutePageNo(c.Page);
        Header->AlreadyPageBreak = false;
        // Starts as the opposite of the expected value, so a snapshot that is never taken fails
        // the case.
        Header->SnapshotAlreadyPageBreak = !c.Recorded;
        Group->GroupHeaderBeforeGenerate();
        EXPECT_EQ(Header->SnapshotAlreadyPageBreak, c.Recorded) << "page " << c.Page;
        EXPECT_FALSE(Header->AlreadyPageBreak);
    }

}

// The break value Norte gets -2026 from the handler and is turned to lower case by the listener,
// giving norte-2026. Both must have had their effect for the result to match.
TEST_F(ppGroupTest, FileSuffixesAndEmailSettingsGoThroughHandlersAndListeners)
{
    TPipelineTable table = Values({"Norte"});
    Group->SetDataPipeline(table.Pipeline);
    Group->SetBreakName(QStringLiteral("GRUPO"));
    Group->Init();
    Group->OnGetFileSuffix = [](TObject*, QString& aText) { aText += QStringLiteral("-2026"); };
    auto* listener = new TppCommunicator(Tables.Form());
    TppEvents events;
    events.Include(static_cast<uint8_t>(ppevGetFileSuffix));
    listener->SetEventNotifies(events);
    // The suffix travels as parameter 0. The listener reads it, changes it and writes it back to
    // the same place, which is how its change reaches the caller.
    listener->OnEventNotify = [](TObject*, TppCommunicator*, int32_t, TraParamList* aParams) {
        QString suffix;
        aParams->GetParamValue(0, &suffix);
        aParams->SetParamValue(0, TraValue(suffix.toLower()));
    };
    Group->AddEventNotify(listener);
    EXPECT_EQ(Group->DoOnGetFileSuffix(), QStringLiteral("norte-2026"));
    TObject* offered = nullptr;
    Group->OnGetEmailSettings = [&](TObject*, TObject* aSettings) { offered = aSettings; };
    // Any object will do here, as the test compares nothing but its address.
    TppPage settingsHolder(nullptr);
    Group->DoOnGetEmailSettings(&settingsHolder);
    EXPECT_EQ(offered, &settingsHolder);
}
