// Background printing to the file printer: queued jobs print one after the
// other on a worker, each exactly its queued pages; refusals, cancelling and
// the errors of the worker as the main thread hears of them.

#include "report/engine/ppBackgroundPrint.h"

#include "platform/data/DBClient.h"
#include "platform/data/Fields.h"
#include "platform/ui/Forms.h"
#include "report/engine/ppReport.h"
#include "report/foundation/ppFileDevice.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppDBPipe.h"
#include "tests/report/foundation/ppPrinterTestSupport.h"
#include "tests/report/model/PipelineFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace {

// What a worker rebuilds: a table of numbered rows, its pipeline and a
// report "Report1" over it, a row per detail band, made in its owner.
TppReport* BuildReport(TComponent* aOwner, int32_t aCriteria)
{
    // The data set, source, pipeline, report and text all take aOwner as their owner, so they go
    // when it goes and the caller has nothing to free.
    auto* dataSet = new TClientDataSet(aOwner);
    dataSet->SetName(QStringLiteral("cdsRows"));
    dataSet->GetFieldDefs()->Add(QStringLiteral("N"), ftInteger, 0);
    dataSet->CreateDataSet();
    // Without a change log the appended rows go straight into the data instead of also being kept
    // as pending changes.
    dataSet->SetLogChanges(false);
    for (int32_t i = 1; i <= 150; ++i) {
        dataSet->Append();
        dataSet->GetFields(0)->SetAsVariant(Variant(i));
        dataSet->Post();
    }
    // Appending leaves the cursor on the last row, so it is moved back before anything reads the
    // table.
    dataSet->First();
    auto* source = new TDataSource(aOwner);
    source->SetName(QStringLiteral("dsRows"));
    source->SetDataSet(dataSet);
    auto* pipeline = new TppDBPipeline(aOwner);
    pipeline->SetName(QStringLiteral("ppRows"));
    pipeline->SetDataSource(source);
    auto* report = new TppReport(aOwner);
    report->SetName(QStringLiteral("Report1"));
    report->SetDataPipeline(pipeline);
    report->SetEnableProcessMessages(false);
    report->GetPrinterSetup()->SetPaperName(QStringLiteral("A4"));
    // The mm sizes count thousandths of a millimetre, so a row is 5 mm high. The 150 rows need 750
    // mm, more than two A4 pages of 297 mm can hold, so the report has at least three pages and a
    // request for page 3 finds one.
    report->GetDetailBand()->SetmmHeight(5000);
    auto* text = new TppDBText(aOwner);
    text->SetName(QStringLiteral("txtN"));
    text->SetBand(report->GetDetailBand());
    text->mmSetBounds(0, 0, 30000, 4000);
    text->SetDataPipeline(pipeline);
    text->SetDataField(QStringLiteral("N"));
    // The criteria are all alike, N greater than 0, which every row from 1 to 150 meets. Two
    // builds therefore differ in the number of criteria and not in the rows they print.
    for (int32_t i = 0; i < aCriteria; ++i)
        report->CreateAutoSearchField(QStringLiteral("T"), QStringLiteral("N"), QStringLiteral("N"), dtInteger,
                                      soGreaterThan, QStringLiteral("0"), false);
    return report;
}

// Stands for the form or data module that owns a report. The worker makes an instance of its own,
// out of the test's reach, so the test steers that copy through the static members, which the
// constructor reads each time it runs.
class TBackgroundOwner : public TComponent {
    VELMIRA_CLASS(TBackgroundOwner, TComponent)

public:
    explicit TBackgroundOwner(TComponent* aOwner) : TComponent(aOwner)
    {
        // Throws before anything is built. The flag acts on the test's own instances too, so a job
        // meant to fail in the worker has to be made before the flag is set.
        if (FailCreation)
            throw EFolioforgeError(QStringLiteral("the owner cannot be built"));
        Report = BuildReport(this, Criteria);
    }

    TppReport* Report = nullptr;
    // Atomic because the main thread sets it while a worker may be reading it in the constructor.
    static inline std::atomic<bool> FailCreation = false;
    // Criteria the report is built with.
    static inline std::atomic<int32_t> Criteria = 0;
};

// A form holding the report, shown as it is made.
class TBackgroundForm : public TForm {
    VELMIRA_CLASS(TBackgroundForm, TForm)

public:
    explicit TBackgroundForm(TComponent* aOwner) : TForm(aOwner)
    {
        Report = BuildReport(this, 0);
        // The form shows itself while it is being constructed, so a worker's copy can end hidden
        // only if the printing code sees to it.
        SetVisible(true);
    }
    // The test has no pointer to the worker's copy, so the form leaves its last visibility in a
    // static as it dies.
    ~TBackgroundForm() override { ShownAtTheEnd = GetVisible(); }

    TppReport* Report = nullptr;
    // Holds the state of whichever form was destroyed last. It starts as true, so a copy that is
    // never destroyed cannot pass for a hidden one.
    static inline bool ShownAtTheEnd = true;
};

// A file device that writes a line a page.
class TBackgroundLineDevice : public TppFileDevice {
    VELMIRA_CLASS(TBackgroundLineDevice, TppFileDevice)

public:
    explicit TBackgroundLineDevice(TComponent* aOwner = nullptr) : TppFileDevice(aOwner) {}
    static QString DeviceName() { return QStringLiteral("LinhasDeFundo"); }
    QString DefaultExt() const override { return QStringLiteral("txt"); }

protected:
    void SavePageToFile(TppPage* aPage) override
    {
        WriteText(QStringLiteral("page %1\n").arg(aPage->GetAbsolutePageNo()));
    }
};

VELMIRA_CLASS_INFO(TBackgroundLineDevice, table) {}
VELMIRA_CLASS_INFO(TBackgroundForm, table) {}
VELMIRA_CLASS_INFO(TBackgroundOwner, table) {}

class ppBackgroundPrintTest : public ppPrinterTest {
protected:
    void SetUp() override
    {
        ppPrinterTest::SetUp();
        // The worker builds a fresh owner from its class instead of using the caller's, so the
        // classes are registered before any test queues a job.
        RegisterClasses({TBackgroundOwner::ClassInfo(), TBackgroundForm::ClassInfo()});
        Manager = std::make_unique<TppBackgroundPrintManager>();
        // The three handlers change plain members without a lock. That holds because they are
        // called on the main thread, from within CheckSynchronize, and not on the worker.
        Manager->OnException = [this](TObject*, const Exception& e) { Errors << e.Message(); };
        Manager->OnAllThreadsTerminated = [this](TObject*) { ++AllTerminated; };
        // Notes the queue size as each worker ends. The job that has just finished no longer
        // counts by then, so the last of a run of jobs notes 0.
        Manager->OnThreadTerminated = [this](TObject*) { Sizes << Manager->GetQueueSize(); };
    }
    void TearDown() override
    {
        // The manager goes first because freeing it waits for a running worker, which may still
        // read the statics reset below or print through the printer set up by the base class. Its
        // handlers also capture this fixture.
        Manager.reset();
        TBackgroundOwner::FailCreation = false;
        TBackgroundOwner::Criteria = 0;
        ppPrinterTest::TearDown();
    }

    // A report of the owner, printing to the file printer under that name.
    TppReport* Job(const QString& aDocument)
    {
        // The fixture keeps the owner until the end of the test, so the returned report stays
        // valid after printing. The number of its criteria is whatever Criteria holds at the
        // moment of this call.
        Owners.push_back(std::make_unique<TBackgroundOwner>(nullptr));
        TppReport* report = Owners.back()->Report;
        report->GetPrinterSetup()->SetPrinterName(FilePrinterName());
        report->GetPrinterSetup()->SetDocumentName(aDocument);
        return report;
    }

    // Builds a request for single pages by number: Pages({"2", "3"}) prints those two and leaves
    // out page 1 and whatever follows page 3. The caller owns the request and has to keep it at
    // least until Print returns.
    static std::unique_ptr<TppPageRequest> Pages(std::initializer_list<const char*> aPages)
    {
        auto request = std::make_unique<TppPageRequest>();
        request->SetPageSetting(psPageList);
        TStrings list;
        for (const char* page : aPages)
            list.Add(QLatin1String(page));
        request->SetPageList(&list);
        return request;
    }

    // Runs the main thread's side until the workers are done.
    void WaitForWorkers()
    {
        // The limit turns a worker that hangs into a failed check instead of a test run that never
        // ends.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        // Calls that a worker hands to the main thread run inside CheckSynchronize, which waits up
        // to 10 ms for one. A plain sleep here would leave such a call unserved, and the worker
        // would wait for it until the deadline.
        while (Manager->GetWorking() && std::chrono::steady_clock::now() < deadline)
            CheckSynchronize(10);
        ASSERT_FALSE(Manager->GetWorking()) << "the workers did not end";
    }

    // Gives 0 when there is no such PDF and -1 when pdfinfo gives no answer, so a missing tool is
    // not mistaken for a missing file.
    int PdfPages(const QString& aDocument) const
    {
        const QString pdf = Folder + u'/' + aDocument + QStringLiteral(".pdf");
        if (!QFile::exists(pdf))
            return 0;
        const std::optional<QString> info = RunTool(QStringLiteral("pdfinfo"), {pdf});
        if (!info)
            return -1;
        // Takes the rest of the text after "Pages:" and cuts it at the line's end: "Pages:   2"
        // followed by more lines leaves "   2", which trims to 2.
        const auto line = info->section(QStringLiteral("Pages:"), 1).section(u'\n', 0, 0);
        return line.trimmed().toInt();
    }

    // Held by pointer so that a test can free it early. The reset in TearDown then finds it empty
    // and does nothing.
    std::unique_ptr<TppBackgroundPrintManager> Manager;
    std::vector<std::unique_ptr<TBackgroundOwner>> Owners;
    QStringList Errors;
    QList<int32_t> Sizes;
    int AllTerminated = 0;
};

TEST_F(ppBackgroundPrintTest, TwoJobsPrintOneAfterTheOtherEachItsQueuedPages)
{
    if (!RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-v")}))
        GTEST_SKIP() << "pdfinfo is not installed";
    const auto first = Pages({"2", "3"});
    const auto second = Pages({"1"});
    Manager->Print(Job(QStringLiteral("fundo-1")), first.get(), QStringLiteral("Printer"), {}, {});
    Manager->Print(Job(QStringLiteral("fundo-2")), second.get(), QStringLiteral("Printer"), {}, {});
    // The job already handed to a worker still counts, so both are in the queue here.
    EXPECT_EQ(Manager->GetQueueSize(), 2);
    WaitForWorkers();

    // One job was left when the first worker ended and none when the second did, which shows that
    // they did not finish as one batch.
    EXPECT_EQ(Sizes, (QList<int32_t>{1, 0}));
    // This event marks the queue running empty, not the end of a job, so two jobs queued together
    // raise it once.
    EXPECT_EQ(AllTerminated, 1);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
    EXPECT_EQ(PdfPages(QStringLiteral("fundo-1")), 2);
    EXPECT_EQ(PdfPages(QStringLiteral("fundo-2")), 1);
}

TEST_F(ppBackgroundPrintTest, AFormRebuiltToPrintFromStaysHidden)
{
    auto* form = new TBackgroundForm(nullptr);
    form->Report->GetPrinterSetup()->SetPrinterName(FilePrinterName());
    form->Report->GetPrinterSetup()->SetDocumentName(QStringLiteral("formulario"));
    Manager->Print(form->Report, nullptr, QStringLiteral("Printer"), {}, {});
    // The caller's form is gone as soon as the job is queued, so the request must carry what the
    // worker needs and may not point back to the form.
    delete form;
    // The destructor above has just written to the flag. Setting it to true means that a false
    // found below comes from a form destroyed later, the worker's copy.
    TBackgroundForm::ShownAtTheEnd = true;
    WaitForWorkers();
    EXPECT_FALSE(TBackgroundForm::ShownAtTheEnd);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
    EXPECT_TRUE(QFile::exists(Folder + QStringLiteral("/formulario.pdf")));
}

TEST_F(ppBackgroundPrintTest, ACancelledJobPrintsNothingAndTheQueueEmpties)
{
    // The lowest priority holds the worker back, which makes it likely that Cancel arrives before
    // the first job has written its file.
    Manager->SetThreadPriority(tpIdle);
    Manager->Print(Job(QStringLiteral("cancelado-1")), nullptr, QStringLiteral("Printer"), {}, {});
    Manager->Print(Job(QStringLiteral("cancelado-2")), nullptr, QStringLiteral("Printer"), {}, {});
    Manager->Cancel();
    // One may remain because the running job leaves the queue when its worker ends, which can be
    // after Cancel has returned.
    EXPECT_LE(Manager->GetQueueSize(), 1) << "the waiting job is dropped at once";
    WaitForWorkers();
    EXPECT_EQ(Manager->GetQueueSize(), 0);
    EXPECT_FALSE(QFile::exists(Folder + QStringLiteral("/cancelado-2.pdf")));
    EXPECT_FALSE(QFile::exists(Folder + QStringLiteral("/cancelado-1.pdf")));
    // Cancelling is a normal end for a job and must not reach OnException.
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
}

TEST_F(ppBackgroundPrintTest, WorkerErrorsAreReportedOnceOnTheMainThread)
{
    TppReport* failing = Job(QStringLiteral("falha"));
    TBackgroundOwner::FailCreation = true;
    Manager->Print(failing, nullptr, QStringLiteral("Printer"), {}, {});
    // The flag stays set until the worker is done, because it is read when the worker builds its
    // owner and not when the job is queued.
    WaitForWorkers();
    TBackgroundOwner::FailCreation = false;

    // A report made in code is not part of its owner's definition.
    TppReport* stray = Job(QStringLiteral("avulso"));
    // It shares the owner of "Report1", but the owner's constructor does not make it. A freshly
    // built owner therefore has no component of that name for the worker to find.
    auto* extra = new TppReport(stray->GetOwner());
    extra->SetName(QStringLiteral("ReportInCode"));
    Manager->Print(extra, nullptr, QStringLiteral("Printer"), {}, {});
    WaitForWorkers();

    // A copy whose criteria differ in number from the request's.
    TBackgroundOwner::Criteria = 1;
    TppReport* searched = Job(QStringLiteral("criterios"));
    // The queued report was built with one criterion. Raising the number before Print makes the
    // worker's copy come out with two, so the request's values cannot be matched to it.
    TBackgroundOwner::Criteria = 2;
    Manager->Print(searched, nullptr, QStringLiteral("Printer"), {}, {});
    WaitForWorkers();

    // Each failing job was waited for before the next was queued, so the errors stand in the order
    // of the jobs, one for each.
    ASSERT_EQ(Errors.size(), 3) << Errors.join(u'\n').toStdString();
    // The exception itself says just "the owner cannot be built". Its class name is put in front
    // on the way to OnException.
    EXPECT_EQ(Errors[0], QStringLiteral("EFolioforgeError: the owner cannot be built"));
    EXPECT_EQ(Errors[1], QStringLiteral("TppBackgroundContainerAdapter.CreateContainer: Cannot find producer in "
                                        "owner: ReportInCode"));
    EXPECT_EQ(Errors[2], QStringLiteral("TppAutoSearchRTTI.CopyAutoSearchFields: The report in the background "
                                        "thread has different autosearch fields than the request."));
    // The queue ran empty after each of the three jobs, so a failed job still ends its worker in
    // the normal way.
    EXPECT_EQ(AllTerminated, 3);
    EXPECT_FALSE(QFile::exists(Folder + QStringLiteral("/falha.pdf")));
    EXPECT_FALSE(QFile::exists(Folder + QStringLiteral("/criterios.pdf")));
}

TEST_F(ppBackgroundPrintTest, RefusedRequestsRaiseAndLeaveTheQueueAlone)
{
    TComponent notAReport(nullptr);
    // Gives the message of the refusal, or an empty string when Print accepts the job. An
    // exception of another type is not caught and fails the test.
    const auto refused = [&](TComponent* aProducer, const QString& aDevice) {
        try {
            Manager->Print(aProducer, nullptr, aDevice, {}, {});
        } catch (const EBackgroundPrintError& e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_EQ(refused(&notAReport, QStringLiteral("Printer")),
              QStringLiteral("TppBackgroundPrintManager.Print: Background printing not supported for TComponent"));
    // A null producer gets past the manager's check of the class and is stopped by the request's
    // constructor, as the prefix of the message shows.
    EXPECT_EQ(refused(nullptr, QStringLiteral("Printer")),
              QStringLiteral("TppBackgroundPrintRequest.Create: Producer cannot be nil for background printing."));
    EXPECT_EQ(refused(Job(QStringLiteral("tela")), QStringLiteral("Screen")),
              QStringLiteral("TppBackgroundPrintRequest.Create: The producer's device cannot be a screen device "
                             "for background printing."));
    // The worker finds its report by rebuilding the owner, so a report without one cannot be
    // printed this way.
    TppReport orphan(nullptr);
    EXPECT_EQ(refused(&orphan, QStringLiteral("Printer")),
              QStringLiteral("TppBackgroundPrintRequest.Create: Owner of producer cannot be nil for background "
                             "printing."));
    EXPECT_EQ(Manager->GetQueueSize(), 0);
    EXPECT_FALSE(Manager->GetWorking());
}

TEST_F(ppBackgroundPrintTest, ACloneTakesTheWholeSnapshotWithCriteriaOfItsOwn)
{
    TBackgroundOwner::Criteria = 2;
    TppReport* searched = Job(QStringLiteral("origem"));
    searched->GetAutoSearchField(1)->SetSearchExpression(QStringLiteral("7"));
    const auto pages = Pages({"2"});
    auto source = std::make_unique<TppBackgroundPrintRequest>(searched, pages.get(), QStringLiteral("PDF"),
                                                              QStringLiteral("a.raf"), QStringLiteral("a.txt"));
    // The clone starts from a report without criteria, so the two counted below can have come only
    // from Clone.
    TBackgroundOwner::Criteria = 0;
    TppBackgroundPrintRequest clone(Job(QStringLiteral("copia")), nullptr, QStringLiteral("Printer"), {}, {});
    clone.Clone(source.get());

    EXPECT_EQ(clone.GetArchiveFileName(), QStringLiteral("a.raf"));
    EXPECT_EQ(clone.GetTextFileName(), QStringLiteral("a.txt"));
    EXPECT_EQ(clone.GetOwnerClass(), source->GetOwnerClass());
    EXPECT_EQ(clone.GetProducerName(), QStringLiteral("Report1"));
    EXPECT_EQ(clone.GetPrinterSetup()->GetDocumentName(), QStringLiteral("origem"));
    EXPECT_EQ(clone.GetPageRequest()->GetPageSetting(), psPageList);
    EXPECT_EQ(clone.GetPageRequest()->GetPageList()->GetText(), source->GetPageRequest()->GetPageList()->GetText());
    // Copies a stream's content into a byte array, so that the comparison is between the saved
    // reports and not the stream objects.
    const auto bytes = [](TMemoryStream& aStream) {
        return QByteArray(static_cast<const char*>(aStream.Memory()), static_cast<int>(aStream.GetSize()));
    };
    EXPECT_EQ(bytes(clone.GetReportStream()), bytes(source->GetReportStream()));
    EXPECT_EQ(clone.GetDeviceType(), QStringLiteral("Printer")) << "the device stays the clone's own";

    // The pointers are collected while the source is alive and read after it is freed. If the
    // clone had merely taken over the source's fields, reading them would touch freed memory.
    std::vector<TppAutoSearchField*> copies;
    clone.GetAutosearchGroups()->GetAllFields(copies);
    source.reset();
    ASSERT_EQ(copies.size(), 2u) << "the clone's criteria outlive the request they came from";
    EXPECT_EQ(copies[1]->GetSearchExpression(), QStringLiteral("7"));

    // Clone must not empty its own criteria before reading them from the same object. The old
    // pointers are dropped as well, since the fields may have been made anew.
    clone.Clone(&clone);
    copies.clear();
    clone.GetAutosearchGroups()->GetAllFields(copies);
    EXPECT_EQ(copies.size(), 2u) << "cloning itself changes nothing";
}

// A report printed in the background to a file it is to open: the worker
// writes the file and the desktop's opener is started for it from the main
// thread. The opener here is the test's own, first on the path, noting the
// file it was given.
TEST_F(ppBackgroundPrintTest, AFilePrintedInTheBackgroundIsOpened)
{
    ppRegisterDeviceClass<TBackgroundLineDevice>();
    QTemporaryDir bin;
    const QString log = bin.filePath(QStringLiteral("log"));
    const QString opener = bin.filePath(QStringLiteral("xdg-open"));
    QFile script(opener);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Appends its arguments as one line to the log, so a second start would leave a second line
    // and fail the comparison at the end.
    script.write("#!/bin/sh\necho \"$*\" >> '" + QFile::encodeName(log) + "'\n");
    script.close();
    // A file that is not executable is passed over in the search of the path, and the desktop's
    // real opener could be started instead.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);

    TppReport* report = Job(QStringLiteral("aberto"));
    report->SetOpenFile(true);
    const QString file = Folder + QStringLiteral("/aberto.txt");
    Manager->Print(report, nullptr, TBackgroundLineDevice::DeviceName(), {}, file);
    WaitForWorkers();
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
    EXPECT_TRUE(QFile::exists(file));
    // The opener is a process of its own and may write its log after the workers have ended, so
    // the log gets a wait of its own.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!QFile::exists(log) && std::chrono::steady_clock::now() < deadline)
        CheckSynchronize(10);
    // Put back before the next assertion, which leaves the test when it fails and would otherwise
    // let the changed path reach later tests.
    qputenv("PATH", path);
    QFile opened(log);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly)) << "the file was not opened";
    EXPECT_EQ(QString::fromLocal8Bit(opened.readAll()).trimmed(), file);
}

TEST_F(ppBackgroundPrintTest, ShutdownWaitsForTheRunningWorker)
{
    Manager->Print(Job(QStringLiteral("fim")), nullptr, QStringLiteral("Printer"), {}, {});
    ASSERT_TRUE(Manager->GetWorking()) << "a worker runs when the manager goes";
    // Freeing it cancels the job and waits: a worker left running would use
    // the freed queue, which the sanitizer reports.
    Manager.reset();
}

} // namespace
