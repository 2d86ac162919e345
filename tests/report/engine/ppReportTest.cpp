// The report around its engine: the events of a print road in their order,
// the pipelines it opens and closes, code modules run on the main thread,
// what a template's report hands over and the settings the print dialog and
// file devices get.

#include "report/engine/ppEngine.h"
#include "report/engine/ppParameter.h"
#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Threads.h"
#include "report/foundation/ppFileDevice.h"
#include "report/foundation/ppLanguage.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPreviewFormSettings.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppRTTI.h"
#include "report/foundation/ppUtils.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppModule.h"
#include "tests/report/engine/EngineFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>

#include <atomic>
#include <optional>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Hears the events of the communicators it is attached to, as "id".
class TEventLog : public TppCommunicator {
public:
    // Takes the event ids to listen for and builds the set the communicator filters by. It has no
    // owner, so a test can hold it as a local variable.
    explicit TEventLog(std::initializer_list<int32_t> aEvents) : TppCommunicator(nullptr)
    {
        TppEvents events;
        for (int32_t event : aEvents)
            events.Include(static_cast<uint8_t>(event));
        SetEventNotifies(events);
        // Runs on whatever thread sends the event and records that thread, so a test can check
        // where a handler was called as well as when.
        OnEventNotify = [this](TObject*, TppCommunicator*, int32_t aEventID, TraParamList*) {
            Events << QString::number(aEventID);
            Threads.push_back(std::this_thread::get_id());
        };
    }

    QStringList Events;
    // Filled together with Events: entry i is the thread on which event i was heard.
    std::vector<std::thread::id> Threads;
};

// Joins the test framework's base with the engine fixture, so each test starts with its own report
// and tables.
class ppReportTest : public ::testing::Test, public EngineFixture {};

// One log listens to the engine and one to the report, as the events are sent by different
// objects. The ids are joined in the order they arrive, so one comparison covers order and number.
TEST_F(ppReportTest, APrintRunSendsItsEventsInOrder)
{
    MakeReport(2 * RowsPerPage() - 1);
    TEventLog engineLog({ppevReportStart, ppevReportEnd, ppevAfterSendPage, ppevPageRequestBackward});
    TEventLog reportLog({ppevBeforeOpenDataPipelines, ppevAfterOpenDataPipelines, ppevStartPage, ppevEndPage});
    Report->GetEngine()->AddEventNotify(&engineLog);
    Report->AddEventNotify(&reportLog);
    QStringList handlers;
    Report->BeforeOpenDataPipelines = [&handlers](TObject*) { handlers << QStringLiteral("before"); };
    Report->AfterOpenDataPipelines = [&handlers](TObject*) { handlers << QStringLiteral("after"); };

    Request(psAll);
    EXPECT_EQ(handlers, (QStringList{QStringLiteral("before"), QStringLiteral("after")}));
    // The first pair comes once for the whole run, and the second pair comes once for each of the
    // two pages.
    EXPECT_EQ(reportLog.Events.join(u' '), QStringLiteral("134 135 21 17 21 17"));
    EXPECT_EQ(engineLog.Events.join(u' '), QStringLiteral("13 90 14 90"));

    // Cached pages asked for again: the pipelines are not opened a second
    // time, and a page before the current one is announced.
    reportLog.Events.clear();
    engineLog.Events.clear();
    // The full run ended on page 2, so page 1 now lies behind it. The handlers list was not
    // cleared with the logs; its size of 2 shows that neither handler ran again.
    Request(psSinglePage, 1);
    EXPECT_EQ(reportLog.Events.join(u' '), QStringLiteral("21 17"));
    EXPECT_EQ(engineLog.Events.join(u' '), QStringLiteral("141 13 90"));
    EXPECT_EQ(handlers.size(), 2);
}

// The pages are generated on a worker while the event that code modules hang on has to be
// delivered on the main thread. The main thread must therefore keep serving calls while the worker
// runs.
TEST_F(ppReportTest, CodeModulesOfAWorkersRunHappenOnTheMainThread)
{
    MakeReport(3);
    TEventLog log({ppevBeforePrint});
    Report->AddEventNotify(&log);
    // Atomic, because the worker sets it and the main thread reads it without a lock.
    std::atomic<bool> done = false;
    std::thread worker([&] {
        ppBeginThreadedGeneration();
        Request(psAll);
        ppEndThreadedGeneration();
        done = true;
    });
    // Carries out the calls the worker hands over. Joining the worker straight away would block
    // both sides: the main thread would wait for the worker, and the worker for the main thread.
    while (!done)
        CheckSynchronize(10);
    worker.join();
    // The event must have come exactly once, and from the thread that runs this test, not from the
    // worker.
    ASSERT_EQ(log.Threads.size(), 1u);
    EXPECT_EQ(log.Threads[0], std::this_thread::get_id());
    EXPECT_EQ(Drawn.size(), 1u);
}

// A text bound to a pipeline other than the report's own makes that pipeline a lookup. The engine
// gathers such pipelines for the run, opens them once, and lets them go when the pipelines are
// closed.
TEST_F(ppReportTest, PipelinesOfOtherComponentsAreLookupsOpenedForTheRunAndClosedWithIt)
{
    MakeReport(3);
    TPipelineTable names = Tables.AddTable(QStringLiteral("Names"), {{"NOME", ftString, 20}},
                                           {{Variant(QStringLiteral("Ana"))}});
    // Counted, since an in-memory table cannot be closed and opened again.
    int32_t opened = 0;
    // Counts the closing of the master and the lookup together, so one number shows that both were
    // closed.
    int32_t closed = 0;
    names.Pipeline->AfterOpen = [&opened](TObject*) { ++opened; };
    for (TppDBPipeline* pipeline : {names.Pipeline, Rows.Pipeline})
        pipeline->AfterClose = [&closed](TObject*) { ++closed; };
    TppDBText* name = AddText(Detail, "NOME", 50000);
    // Points the new text at the second table. This is what turns its pipeline into a lookup,
    // while the text taken from place 0 stays with the report's rows.
    name->SetDataPipeline(names.Pipeline);
    auto* row = dynamic_cast<TppDBText*>(Detail->GetObject(0));

    Request(psAll);
    auto* engine = dynamic_cast<TppEngine*>(Report->GetEngine());
    EXPECT_TRUE(name->GetLookupPipeline());
    EXPECT_FALSE(row->GetLookupPipeline());
    // Only the other pipeline is listed: the master is handled apart from the lookups.
    EXPECT_EQ(engine->GetLookupDataPipelines(), std::vector<TppDataPipeline*>{names.Pipeline});
    EXPECT_EQ(opened, 1) << "opened once for the run";
    EXPECT_TRUE(Drawn[1].contains(QStringLiteral("Ana")));

    // Closing also empties the engine's list, so a later run has to gather the lookups afresh.
    Report->CloseDataPipelines();
    EXPECT_EQ(closed, 2) << "the master and the lookup";
    EXPECT_TRUE(engine->GetLookupDataPipelines().empty());

    // A lookup pipeline freed between runs leaves the list.
    Report->Reset();
    Request(psAll);
    ASSERT_EQ(engine->GetLookupDataPipelines().size(), 1u);
    // The text is cut loose before the pipeline is freed, so what remains to be shown is that the
    // engine's list drops the pipeline by itself.
    name->SetDataPipeline(nullptr);
    delete names.Pipeline;
    EXPECT_TRUE(engine->GetLookupDataPipelines().empty());
}

// The range ends at the record where the data stands when the run begins, and the run must not
// lose that place although it moves through the data itself.
TEST_F(ppReportTest, ARangeUpToTheCurrentRecordEndsWhereTheApplicationLeftTheData)
{
    MakeReport(10);
    Rows.DataSet->First();
    // From the first record, three steps on lead to the fourth, whose N is 4. Of the ten rows, 1
    // to 4 are therefore printed.
    Rows.DataSet->MoveBy(3);
    Rows.Pipeline->SetRangeEnd(reCurrentRecord);
    Request(psAll);
    // Takes the number at the end of each drawn text line. The multiline option makes the anchors
    // fit every line; without it they would fit only the start and end of the whole page.
    static const QRegularExpression number(QStringLiteral("^TppDrawText .* (\\d+)$"), QRegularExpression::MultilineOption);
    QStringList printed;
    for (auto match = number.globalMatch(Drawn[1]); match.hasNext();)
        printed << match.next().captured(1);
    EXPECT_EQ(printed.join(u' '), QStringLiteral("1 2 3 4"));
    EXPECT_EQ(Rows.DataSet->FieldByName(QStringLiteral("N"))->GetAsInteger(), 4) << "back where it was";
    auto* engine = dynamic_cast<TppEngine*>(Report->GetEngine());
    // The engine keeps the bookmark of the record the range ends at, and after the run the
    // pipeline must stand on that same record.
    EXPECT_NE(engine->GetCurrentBookmark(), 0);
    EXPECT_EQ(Rows.Pipeline->GetCurrentBookmark(), engine->GetCurrentBookmark());
}

// The new report has no pipeline assigned and finds them through its owner, the form. An unknown
// name gives null and does not raise.
TEST_F(ppReportTest, PipelinesAreFoundByTheirUserName)
{
    MakeReport(1);
    auto* report = new TppReport(Tables.Form());
    Rows.Pipeline->SetUserName(QStringLiteral("Itens"));
    EXPECT_EQ(report->GetDataPipeline(QStringLiteral("Itens")), Rows.Pipeline);
    EXPECT_EQ(report->GetDataPipeline(QStringLiteral("Nada")), nullptr);
    // This pipeline is added after the report has already been asked for others, so a list
    // gathered once and never renewed would miss it.
    TPipelineTable later = Tables.AddTable(QStringLiteral("Later"), {{"A", ftInteger}}, {});
    later.Pipeline->SetUserName(QStringLiteral("Depois"));
    EXPECT_EQ(report->GetDataPipeline(QStringLiteral("Depois")), later.Pipeline) << "the list is refreshed";
}

// A text-file device by its class name, as the export library names it.
class TppTextFileDevice : public TppFileDevice {
    VELMIRA_CLASS(TppTextFileDevice, TppFileDevice)

public:
    explicit TppTextFileDevice(TComponent* aOwner) : TppFileDevice(aOwner) {}
};

// The class publishes nothing of its own; the entry is needed so that its class name can be asked
// for at run time.
VELMIRA_CLASS_INFO(TppTextFileDevice, table) {}

// The report adjusts the bands of a text file device when one is created for it. The plain file
// device runs through the same call to show that the adjustment depends on the device's class.
TEST_F(ppReportTest, ATextFileOfAReportWithSavedBandsWritesThoseBandsOnly)
{
    MakeReport(1);
    TppTextFileDevice device(nullptr);
    TppFileDevice other(nullptr);
    Report->DoOnFileDeviceCreate(&device);
    EXPECT_EQ(device.GetDefaultBands(), TppBandTypes{btDetail}) << "no band saved";
    // With a band marked to be saved, the device's default of detail bands is emptied, so that the
    // marked bands alone decide what is written. Before this line the same call left the default
    // in place.
    Detail->SetSave(true);
    Report->DoOnFileDeviceCreate(&device);
    Report->DoOnFileDeviceCreate(&other);
    EXPECT_EQ(device.GetDefaultBands(), TppBandTypes{});
    EXPECT_EQ(other.GetDefaultBands(), TppBandTypes{btDetail}) << "other file devices keep theirs";
}

// Transfer moves the parameter list itself and carries over settings and the load handler, so that
// a report read from a template can take the place of another.
TEST_F(ppReportTest, ATemplatesReportHandsOverParametersCacheAndOutlineSettings)
{
    TppReport source(Tables.Form());
    TppParameterList* parameters = source.GetParameters();
    parameters->Add(QStringLiteral("Cliente"), dtString, Variant(QStringLiteral("X")));
    source.SetCachePages(true);
    source.GetOutlineSettings()->SetCreatePageNodes(false);
    source.GetThumbnailSettings()->SetDeadSpace(7);
    bool loaded = false;
    source.OnLoadTemplate = [&loaded](TObject*) { loaded = true; };
    // A different owner than the source's, so that the list's change of owner can be seen.
    TComponent otherOwner(nullptr);
    auto* target = new TppReport(&otherOwner);
    target->Transfer(&source);
    // The same object is expected, not an equal copy. Its owner and its parent both change to the
    // target's side, so freeing the source afterwards does not take the list along.
    EXPECT_EQ(target->GetParameters(), parameters);
    EXPECT_EQ(parameters->GetParent(), target);
    EXPECT_EQ(parameters->GetOwner(), &otherOwner);
    EXPECT_EQ(source.GetParameters()->GetCount(), 0) << "the source made a new, empty list";
    EXPECT_TRUE(target->GetCachePages());
    EXPECT_FALSE(target->GetOutlineSettings()->GetCreatePageNodes());
    EXPECT_EQ(target->GetThumbnailSettings()->GetDeadSpace(), 7);
    // The handler was assigned to the source, so a true flag here shows that the event came across
    // as well.
    target->DoOnLoadTemplate();
    EXPECT_TRUE(loaded);
}

// The adapter hands back the report's own settings objects and not copies, so what a script
// changes on them takes effect on the report.
TEST_F(ppReportTest, ScriptsReachTheOutlineAndThumbnailSettings)
{
    TppReport report(nullptr);
    TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(TppReport::ClassInfo());
    ASSERT_NE(adapter, nullptr);
    TObject* value = nullptr;
    EXPECT_TRUE(adapter->GetPropValue(&report, QStringLiteral("OutlineSettings"), &value));
    EXPECT_EQ(value, report.GetOutlineSettings());
    EXPECT_TRUE(adapter->GetPropValue(&report, QStringLiteral("ThumbnailSettings"), &value));
    EXPECT_EQ(value, report.GetThumbnailSettings());
}

// The report's adapter answers the producer's names it does not describe
// itself: the icon, the dialogs and forms of a job, and its two methods.
TEST_F(ppReportTest, ScriptsReachTheProducersIconFormsAndMethodsOfAReport)
{
    TppReport report(nullptr);
    TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(TppReport::ClassInfo());
    ASSERT_NE(adapter, nullptr);
    // Each row gives what the description of a name must say and which object must come back. The
    // dialogs and the preview form are null, since this report has not run a job that would make
    // them.
    const struct {
        const char* Name;
        TraDataType DataType;
        const char* ClassName;
        bool ReadOnly;
        TObject* Value;
    } cases[] = {
        {"CancelDialog", daClass, "TppCustomCancelDialog", true, nullptr},
        {"Icon", daClass, "TIcon", false, report.GetIcon()},
        {"PrintDialog", daClass, "TppCustomPrintDialog", true, nullptr},
        {"PreviewForm", daClass, "TppCustomPreviewer", true, nullptr},
        {"PreviewFormSettings", daClass, "TppPreviewFormSettings", false, report.GetPreviewFormSettings()},
        {"Cancel", daMethod, "", true, nullptr},
        {"SendMail", daMethod, "", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TraPropRec rec;
        ASSERT_TRUE(adapter->GetPropRec(TppReport::ClassInfo(), QLatin1String(c.Name), rec));
        EXPECT_EQ(rec.DataType, c.DataType);
        EXPECT_EQ(rec.IsReadOnly, c.ReadOnly);
        // Methods have neither a class nor a value, so the remaining checks apply to the objects
        // only.
        if (c.DataType != daClass)
            continue;
        ASSERT_NE(rec.ClassType, nullptr);
        EXPECT_EQ(rec.ClassType->ClassName(), QLatin1String(c.ClassName));
        // Starts at something other than null. Where null is expected, the check then also shows
        // that the adapter wrote the answer and did not leave the variable alone.
        TObject* value = &report;
        ASSERT_TRUE(adapter->GetPropValue(&report, QLatin1String(c.Name), &value));
        EXPECT_EQ(value, c.Value);
    }
    // Called without a parameter list, as Cancel takes no arguments. The effect is read from the
    // report, which must now count as cancelled.
    ASSERT_TRUE(adapter->CallMethod(&report, QStringLiteral("Cancel"), false, nullptr));
    EXPECT_TRUE(report.GetPrintCancelled());
}

} // namespace

namespace {

// A child report passes its resets and changes up to the report that holds it, up to the point
// where its body is saved as a template of its own.
TEST(ppChildReport, ResetsAndChangesReachTheMainReport)
{
    TppReport main(nullptr);
    TppChildReport child(nullptr);
    child.SetParentReport(&main);
    TppCustomEngine* engine = main.GetEngine();
    // Gives the engine a state that differs from a fresh one, so that the reset started from the
    // child can be seen.
    engine->SetAbsolutePageCount(5);
    child.Reset();
    EXPECT_EQ(engine->GetAbsolutePageCount(), 0) << "the main report's engine was reset";

    child.SetModified(true);
    EXPECT_TRUE(main.GetModified());
    // Cleared so that a second change passed up from the child would show again.
    main.SetModified(false);
    child.SetSaveAsTemplate(true);
    child.SetModified(true);
    EXPECT_FALSE(main.GetModified()) << "a body saved as a template changes alone";
    EXPECT_TRUE(child.GetModified());
}

} // namespace

namespace {

// A form publishing the handlers a stored report names.
class TReportForm : public TComponent {
    // The handlers are published under their names below, which is how a stored definition refers
    // to them. Each call is noted with its sender, in the order of arrival.
    VELMIRA_CLASS(TReportForm, TComponent)

public:
    using TComponent::TComponent;
    void AntesDoDialogo(TObject* Sender)
    {
        Calls << QStringLiteral("antes");
        Senders.push_back(Sender);
    }
    void Parametros(TObject* Sender, bool& aCancel)
    {
        Calls << QStringLiteral("parametros");
        Senders.push_back(Sender);
        // Cancelling makes the report's InitializeParameters return false, which the test uses to
        // show that this handler was really called.
        aCancel = true;
    }
    QStringList Calls;
    std::vector<TObject*> Senders;
};

} // namespace

VELMIRA_CLASS_INFO(TReportForm, table)
{
    // These names have to match the ones in the stored definition, since the reader binds a
    // handler by looking its name up in the form's class.
    table.Method("AntesDoDialogo", &TReportForm::AntesDoDialogo);
    table.Method("Parametros", &TReportForm::Parametros);
}

// The report's events are published: a stored report binds its form's
// handlers, and an old report's "OnAutoSearchDialogCreate" becomes the
// handler before the search dialog is made.
TEST(ppReportEvents, StoredHandlersOfTheReportBindToTheFormsMethods)
{
    RegisterClasses({TReportForm::ClassInfo()});
    TBytesStream stream(ObjectTextToBinary(QByteArrayLiteral("object frmProposta: TReportForm\n"
                                                             "  object ppReport: TppReport\n"
                                                             "    OnInitializeParameters = Parametros\n"
                                                             "    OnAutoSearchDialogCreate = AntesDoDialogo\n"
                                                             "  end\n"
                                                             "end\n")));
    std::unique_ptr<TComponent> form(ReadComponentFromStream(stream, nullptr));
    auto* owner = dynamic_cast<TReportForm*>(form.get());
    ASSERT_NE(owner, nullptr);
    auto* report = dynamic_cast<TppReport*>(form->FindComponent(QStringLiteral("ppReport")));
    ASSERT_NE(report, nullptr);
    // Both events must be set before they are used. The second one stands in the stored text under
    // its older name, so this also shows that the old name was understood.
    ASSERT_TRUE(report->OnInitializeParameters);
    ASSERT_TRUE(report->BeforeAutoSearchDialogCreate);
    EXPECT_FALSE(report->InitializeParameters()) << "the form's handler cancels";
    report->BeforeAutoSearchDialogCreate(report);
    EXPECT_EQ(owner->Calls, (QStringList{"parametros", "antes"}));
    // Both handlers get the report as sender, whether the report raised the event or the test
    // called it.
    EXPECT_EQ(owner->Senders, (std::vector<TObject*>{report, report}));
}

namespace {

// A report given a language while it is read, as a stored definition of an
// older version names its legacy language, and that counts the language
// changes its bands and listeners hear of.
class TLanguageReport : public TppReport {
public:
    using TppReport::TppReport;

    // The name to set in the middle of reading; the test fills it in before the stream is read.
    QString LanguageWhileRead;
    int32_t LanguageChanges = 0;

protected:
    void ReadState(TReader* aReader) override
    {
        // The stored properties are read first and the language is set after them, still inside
        // the reader's call. The report therefore counts as being read, and a name that cannot be
        // loaded is kept instead of refused.
        TppReport::ReadState(aReader);
        SetLanguageID(LanguageWhileRead);
    }
    void LanguageChanged() override
    {
        // Counts first and then passes the call on, so the bands and listeners still hear of the
        // change.
        ++LanguageChanges;
        TppReport::LanguageChanged();
    }
};

} // namespace

// A language whose texts cannot be loaded is refused outside reading and kept
// by name while reading, with the program's own texts; only a real change
// reaches the bands and listeners, and none while the report is read.
TEST(ppReportLanguage, ALanguageIdentifierTakesWhatCanBeLoadedAndKeepsAStoredName)
{
    TLanguageReport report(nullptr);
    // None of the three changes anything: two languages cannot be loaded and the third is already
    // in use. The count of changes must therefore stay at 0 each time.
    const struct {
        const char* Language;
        const char* Expected;
        int32_t Changes;
    } cases[] = {
        {"Spanish (Spain)", "Default", 0}, // no texts of that language here
        {"Default", "Default", 0},
        {"Klingon", "Default", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Language);
        report.LanguageChanges = 0;
        report.SetLanguageID(QString::fromUtf8(c.Language));
        EXPECT_EQ(report.GetLanguageID(), QString::fromUtf8(c.Expected));
        EXPECT_EQ(report.GetLanguage(), lgDefault);
        EXPECT_EQ(report.LanguageChanges, c.Changes);
        // The texts belong to the whole program and not to one report, so a refused language must
        // leave them alone too.
        EXPECT_EQ(ppResourceManager()->GetLanguageExt(), QStringLiteral("dft"));
    }

    report.LanguageWhileRead = QStringLiteral("Spanish (Spain)");
    TBytesStream stream(ObjectTextToBinary("object ppReport1: TppReport\nend\n"));
    report.LanguageChanges = 0;
    // Reads into the existing report, so the class above with its changed ReadState is the one in
    // use. The report keeps the Spanish name and type while the program's texts stay at the
    // default.
    ReadComponentFromStream(stream, &report);
    EXPECT_EQ(report.GetLanguageID(), QStringLiteral("Spanish (Spain)"));
    EXPECT_EQ(report.GetLanguage(), lgSpanish);
    EXPECT_EQ(ppResourceManager()->GetLanguageExt(), QStringLiteral("dft"));
    EXPECT_EQ(ppResourceManager()->GetLanguageName(), QStringLiteral("Default"));

    report.LanguageChanges = 0;
    // Leaving the kept name is a real change for the report, although the texts in use were the
    // default ones all along. It is therefore announced once.
    report.SetLanguageID(QStringLiteral("Default"));
    EXPECT_EQ(report.GetLanguageID(), QStringLiteral("Default"));
    EXPECT_EQ(report.GetLanguage(), lgDefault);
    EXPECT_EQ(report.LanguageChanges, 1);
}

// A language chosen by its type loads its module under the language table's
// name, which leads back to the same language and its extension; a language
// without a module leaves the one in use. The stored report keeps only the
// type, and reading it loads the module again.
TEST(ppReportLanguage, ALanguageChosenByTypeLoadsItsModuleAndIsStoredAsItsType)
{
    // The process id keeps test runs going on side by side from sharing the folder. Anything left
    // from an earlier run with the same id is removed first.
    const QString folder = QDir::tempPath() + QStringLiteral("/velmira-report-language-%1").arg(getpid());
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    // Module tells whether a file is written for the language. English goes without one and must
    // be refused, while Default needs none because its texts are built in.
    const struct {
        TppLanguageType Language;
        const char* Name;
        const char* Ext;
        bool Module;
    } cases[] = {
        {lgPortugueseBrazil, "Portuguese (Brazil)", "ptb", true},
        {lgPortuguese, "Portuguese (Portugal)", "ptg", true},
        {lgSpanishMexico, "Spanish (Mexico)", "esm", true},
        {lgEnglish, "English (United States)", "eng", false},
        {lgNorwegian, "Norwegian (Norway)", "nor", true},
        {lgCustom, "Custom", "cst", true},
        {lgDefault, "Default", "dft", false},
    };
    for (const auto& c : cases) {
        if (!c.Module)
            continue;
        // The extension alone tells the modules apart. The file object ends with each pass, which
        // closes the file, so the content is complete before a language is loaded.
        QFile module(folder + QStringLiteral("/vyPrint.") + QLatin1String(c.Ext));
        ASSERT_TRUE(module.open(QIODevice::WriteOnly));
        // One text is enough to recognise a module: the entry written as 44023 is what
        // ppLoadStr(1023) returns below, and it holds the language's own name.
        module.write(QByteArray("FOLIOFORGE LANGUAGE 1\n44023=") + c.Name + '\n');
    }
    // The library's modules are named "vyPrint", as the program starts.
    RegisterProducerClasses();
    TppResourceManager::SetModulePath(folder);
    // Module path and language are shared by the whole program. The guard puts them back and
    // removes the folder even when an ASSERT leaves the test early, so later tests do not meet
    // them.
    const auto restore = qScopeGuard([folder] {
        TppResourceManager::SetModulePath(QString());
        ppResourceManager()->SetLanguage(QStringLiteral("Default"), QStringLiteral("dft"));
        QDir(folder).removeRecursively();
    });
    TppReport report(nullptr);
    report.SetName(QStringLiteral("ppReport1"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from the language the case before it left. When English is refused, for
        // example, the report must still be at Spanish (Mexico).
        const TppLanguageType before = report.GetLanguage();
        const QString beforeID = report.GetLanguageID();
        report.SetLanguage(c.Language);
        if (!c.Module && c.Language != lgDefault) {
            EXPECT_EQ(report.GetLanguage(), before);
            EXPECT_EQ(report.GetLanguageID(), beforeID);
            continue;
        }
        EXPECT_EQ(report.GetLanguageID().toStdString(), c.Name);
        EXPECT_EQ(ppLanguageNameToType(report.GetLanguageID()), c.Language);
        EXPECT_EQ(ppLanguageNameToExt(report.GetLanguageID()).toStdString(), c.Ext);
        EXPECT_EQ(ppResourceManager()->GetLanguageExt().toStdString(), c.Ext);
        // Shows which texts are really in use: the name written to the module, or the built-in
        // sentence for Default.
        EXPECT_EQ(ppLoadStr(1023).toStdString(), c.Module ? c.Name : "Não foi possível gerar o relatório.");
        // Setting the report's own name again must lead back to the same type, so the way from
        // type to name and the way from name to type agree.
        report.SetLanguageID(report.GetLanguageID());
        EXPECT_EQ(report.GetLanguage(), c.Language);
        EXPECT_EQ(report.GetLanguageID().toStdString(), c.Name);
    }

    report.SetLanguage(lgPortugueseBrazil);
    TBytesStream out;
    WriteComponentToStream(out, &report);
    const QByteArray text = ObjectBinaryToText(out.GetBytes());
    EXPECT_TRUE(text.contains("Language = lgPortugueseBrazil\r\n")) << text.constData();
    EXPECT_FALSE(text.contains("LanguageID")) << text.constData();
    // Takes the shared texts back to the default first. Otherwise the Portuguese text found at the
    // end could be left over from this report and would not show that reading loaded the module.
    report.SetLanguage(lgDefault);
    ASSERT_EQ(ppLoadStr(1023), QStringLiteral("Não foi possível gerar o relatório."));
    TppReport read(nullptr);
    TBytesStream in(ObjectTextToBinary(text));
    ReadComponentFromStream(in, &read);
    EXPECT_EQ(read.GetLanguage(), lgPortugueseBrazil);
    EXPECT_EQ(read.GetLanguageID(), QStringLiteral("Portuguese (Brazil)"));
    // The module was loaded while the second report was being read, as the stored text names only
    // the language type.
    EXPECT_EQ(ppLoadStr(1023), QStringLiteral("Portuguese (Brazil)"));
}

namespace {

// The scripting layer's module, found by its class name.
class TraCodeModule : public TppReportModule {
    VELMIRA_CLASS(TraCodeModule, TppReportModule)

public:
    using TppReportModule::TppReportModule;
};

// Nothing is published; the class counts here for its name, by which the report finds its code
// module.
VELMIRA_CLASS_INFO(TraCodeModule, table) {}

} // namespace

// A job after pages were asked for starts from where that run stands, unless
// the report has a code module: the job then starts with a fresh engine.
TEST_F(ppReportTest, AJobOfAReportWithACodeModuleStartsWithAFreshEngine)
{
    // Both passes take the same steps and differ only in the module, so a different state at the
    // start of the job can come from nothing else.
    for (const bool withModule : {false, true}) {
        SCOPED_TRACE(withModule ? "with a code module" : "without");
        MakeReport(3 * RowsPerPage() - 2);
        if (withModule)
            TppReportModule::CreateForReport(TraCodeModule::ClassInfo(), Report);
        ASSERT_EQ(Report->GetCodeModule() != nullptr, withModule);
        // Leaves the engine initialised and standing on page 2, so there is a run the job could go
        // on from.
        Request(psSinglePage, 2);
        TppCustomEngine* engine = Report->GetEngine();
        ASSERT_TRUE(engine->GetState().Contains(esInitialized));
        // Empty until BeforePrint fires, so an event that never came is not mistaken for an engine
        // that was not initialised.
        std::optional<bool> initializedAtStart;
        Report->BeforePrint = [&](TObject*) { initializedAtStart = engine->GetState().Contains(esInitialized); };
        Report->PrintToDevices();
        // Without a module the job meets the engine still initialised from the page request; with
        // one the engine must have been reset before BeforePrint.
        EXPECT_EQ(initializedAtStart, std::optional<bool>(!withModule));
        // The report is made anew for the second pass. The pointer is cleared so that the fixture
        // does not go on using a report that has been freed.
        delete Report;
        Report = nullptr;
    }
}
