/*
 * Runs whole print jobs through a publisher and a printer device into the file printer and checks
 * the pages started, the states announced and, where the Poppler tools are installed, the PDF
 * itself. A test changes Setup, hooks a TNumberedReport to the publisher and mostly calls Print,
 * which hands the setup to the printer before StartJob, Publish and EndJob. During Publish the
 * report answers page requests by passing its one page to ReceivePage, and the fixture notes the
 * copy and page number of pages the device starts. Tests on cancelling drive the steps themselves,
 * as their jobs must stop part way.
 */
#include "report/foundation/ppPrinterDevice.h"

#include "platform/printing/FilePrinter.h"
#include "report/foundation/ppComm.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppPrintr.h"
#include "tests/report/foundation/ppPrinterTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Stands for a report: on each request it makes its numbered pages on one
// reused page, each with the text "Página <n>" and the report's setup.
class TNumberedReport {
public:
    // The publisher's handler is bound to this object, so the report must stay where it is and
    // outlive the last page request. A second report on the same publisher would replace the first
    // one's handler.
    TNumberedReport(TppPublisher& aPublisher, TppPrinterSetup& aSetup, int32_t aPageCount)
        : FPublisher(aPublisher), FSetup(aSetup), FPageCount(aPageCount)
    {
        aPublisher.OnPageRequest = [this](TObject*, TObject*) { Generate(); };
    }

    // Counts whole passes over the report, not pages: three collated copies take three requests,
    // two uncollated copies take one.
    int32_t FRequests = 0;
    // Runs after the publisher has taken a page, with that page's number; a test can cancel the
    // job from here, in the middle of a request.
    std::function<void(int32_t)> FAfterPage;

private:
    void Generate()
    {
        ++FRequests;
        // The publisher is asked before each page whether its requests are met, so a pass can end
        // before FPageCount.
        for (int32_t pageNo = 1; pageNo <= FPageCount && !FPublisher.GetPageRequestsGranted(); ++pageNo) {
            // The page is reused, so the previous text has to go before the next one is added;
            // otherwise page 2 would carry two texts.
            FPage.Clear();
            FPage.SetPrinterSetup(&FSetup);
            FPage.SetAbsolutePageNo(pageNo);
            FPage.SetAbsolutePageCount(FPageCount);
            FPage.SetPageNo(pageNo);
            FPage.SetPageCount(FPageCount);
            FPage.SetFirstPage(pageNo == 1);
            FPage.SetLastPage(pageNo == FPageCount);
            FPage.SetFinal(true);
            // The percent signs are there for the status test: a name read as a format would lose
            // or misread them.
            FPage.SetDocumentName(QStringLiteral("Relatório %s 100%"));
            auto* text = new TppDrawText(nullptr);
            text->SetParent(&FPage);
            text->SetText(QStringLiteral("Página %1").arg(pageNo));
            text->SetLeft(25400);
            text->SetTop(25400);
            text->SetWidth(80000);
            text->SetHeight(10000);
            text->SetTransparent(true);
            text->GetFont()->SetName(QStringLiteral("Arial"));
            text->GetFont()->SetSize(20);
            FPublisher.ReceivePage(&FPage);
            if (FAfterPage)
                FAfterPage(pageNo);
        }
    }

    TppPublisher& FPublisher;
    TppPrinterSetup& FSetup;
    int32_t FPageCount;
    TppPage FPage{nullptr};
};

// Records what the device announces.
class TStateListener : public TppCommunicator {
public:
    TStateListener() : TppCommunicator(nullptr)
    {
        // The listener names the one event it wants; EventNotify still checks the id before it
        // reads the parameters as a state.
        SetEventNotifies(TppEvents{static_cast<uint8_t>(ppevPrinterDeviceStateChange)});
    }
    void EventNotify(TppCommunicator*, int32_t aEventID, TraParamList* aParams) override
    {
        if (aEventID != ppevPrinterDeviceStateChange)
            return;
        TppDeviceStateType state = dsBeforeStartJob;
        aParams->GetParamValue(0, &state);
        // Recorded before OnState runs, so a state stays in the list even when the handler cancels
        // the job on it.
        States.push_back(state);
        if (OnState)
            OnState(state);
    }
    std::vector<TppDeviceStateType> States;
    std::function<void(TppDeviceStateType)> OnState;
};

class PrinterDeviceTest : public ppPrinterTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first here and last in TearDown, so the device is set up and
        // detached while the base's own set-up is in force.
        ppPrinterTest::SetUp();
        ppRegisterPrinterDeviceClasses();
        Setup.SetPrinterName(FilePrinterName());
        Setup.SetPaperName(QStringLiteral("A4"));
        Device.SetPublisher(&Publisher);
        // Fires for report pages as the device starts them. The blank sheets' backs put in for
        // duplex copies do not show up here, which is why 15 recorded pages can stand beside 17
        // pages in the PDF.
        Device.OnStartPage = [this](TObject*, TObject* aPage) {
            CopyNos.push_back(static_cast<TppPage*>(aPage)->GetCopyNo());
            PageNos.push_back(static_cast<TppPage*>(aPage)->GetAbsolutePageNo());
        };
    }
    void TearDown() override
    {
        Device.SetPublisher(nullptr);
        ppPrinterTest::TearDown();
    }

    // The whole job as the producer runs it.
    void Print(const QString& aDocumentName)
    {
        // The printer gets its setup and document name before the job starts, since StartJob is
        // what opens the document.
        Device.GetPrinter()->SetPrinterSetup(&Setup);
        Device.GetPrinter()->SetDocumentName(aDocumentName);
        Publisher.StartJob();
        Publisher.Publish();
        Publisher.EndJob();
    }

    static QString Run(const QString& aProgram, const QStringList& aArguments)
    {
        QProcess process;
        process.start(aProgram, aArguments);
        process.waitForFinished(60000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // The text of each page of the PDF, by pdftotext; empty without it.
    static QStringList PageTexts(const QString& aPdf)
    {
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        // The dash makes pdftotext write to standard output, where Run picks the text up.
        const QString text = Run(pdftotext, {QStringLiteral("-layout"), aPdf, QStringLiteral("-")});
        QStringList pages = text.split(QChar(u'\f'));
        // pdftotext ends a page with a form feed, so two pages split into three parts with an
        // empty last one. One part is dropped, not all empty ones: a blank page in the middle must
        // keep its place in the list.
        if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
            pages.removeLast();
        for (QString& page : pages)
            page = page.trimmed();
        return pages;
    }

    // Takes the number from pdfinfo's line such as "Pages:          17", where 6 is the length of
    // the label. Without such a line, as when the tool gave no output, the result is -1 and
    // matches no expected count.
    static int32_t PdfPageCount(const QString& aPdf)
    {
        const QString info = Run(QStandardPaths::findExecutable(QStringLiteral("pdfinfo")), {aPdf});
        for (const QString& line : info.split(u'\n'))
            if (line.startsWith(QStringLiteral("Pages:")))
                return line.mid(6).trimmed().toInt();
        return -1;
    }

    static bool HavePoppler()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
    }

    // The device is declared after the setup and the publisher and so is destroyed before them.
    TppPrinterSetup Setup{nullptr};
    TppPublisher Publisher{nullptr};
    TppPrinterDevice Device{nullptr};
    std::vector<int32_t> CopyNos;
    std::vector<int32_t> PageNos;
};

TEST_F(PrinterDeviceTest, CollatedDuplexCopiesStartEachCopyOnANewSheet)
{
    Setup.SetCopies(3);
    Setup.SetCollation(true);
    Setup.SetDuplex(dpVertical);
    TNumberedReport report(Publisher, Setup, 5);
    Print(QStringLiteral("collated"));

    // Collated copies come from asking the report again, one request for each copy.
    EXPECT_EQ(report.FRequests, 3);
    EXPECT_EQ(PageNos, (std::vector<int32_t>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));
    EXPECT_EQ(CopyNos, (std::vector<int32_t>{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2}));
    EXPECT_FALSE(Device.GetBusy());

    const QString pdf = Device.GetPrinter()->GetOutputFileName();
    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    // The checks above need no tools and have run by now; the skip covers just the look into the
    // PDF.
    if (!HavePoppler())
        GTEST_SKIP() << "pdfinfo and pdftotext are not installed";
    // Three copies of 5 pages are 15. An odd page count leaves a copy's last sheet with an empty
    // back, so a blank follows the first and the second copy, but not the last: 17.
    EXPECT_EQ(PdfPageCount(pdf), 17);
    const QStringList pages = PageTexts(pdf);
    ASSERT_EQ(pages.size(), 17);
    for (int i = 0; i < 17; ++i) {
        const bool blank = i == 5 || i == 11;
        // Five pages and a blank make a period of 6: index 6 gives page 1 again and index 16 gives
        // page 5. The blanks sit at 5 and 11.
        const int32_t number = i % 6 + 1;
        EXPECT_EQ(pages[i], blank ? QString() : QStringLiteral("Página %1").arg(number)) << i;
    }
}

TEST_F(PrinterDeviceTest, UncollatedCopiesRepeatEachPageInARow)
{
    Setup.SetCopies(2);
    Setup.SetCollation(false);
    Setup.SetDuplex(dpVertical);
    TNumberedReport report(Publisher, Setup, 5);
    Print(QStringLiteral("uncollated"));

    // Here the device repeats the page it has just received, so one pass of the report is enough
    // and no blank is put between copies.
    EXPECT_EQ(report.FRequests, 1);
    EXPECT_EQ(PageNos, (std::vector<int32_t>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5}));
    EXPECT_EQ(CopyNos, (std::vector<int32_t>{0, 1, 0, 1, 0, 1, 0, 1, 0, 1}));

    const QString pdf = Device.GetPrinter()->GetOutputFileName();
    ASSERT_TRUE(QFile::exists(pdf));
    if (!HavePoppler())
        GTEST_SKIP() << "pdfinfo and pdftotext are not installed";
    // The file printer makes no copies of its own on top of the device's.
    EXPECT_EQ(PdfPageCount(pdf), 10);
    const QStringList pages = PageTexts(pdf);
    ASSERT_EQ(pages.size(), 10);
    // Two neighbours share a number: indexes 0 and 1 give page 1, 8 and 9 give page 5.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(pages[i], QStringLiteral("Página %1").arg(i / 2 + 1)) << i;
}

TEST_F(PrinterDeviceTest, DelegatedCopiesPrintEachPageOnce)
{
    Setup.SetCopies(4);
    // With the copies left to the printer, the device must not repeat pages as well, or 4 copies
    // would come out as 16.
    Setup.SetDelegateCopies(true);
    TNumberedReport report(Publisher, Setup, 2);
    Print(QStringLiteral("delegated"));
    EXPECT_EQ(PageNos, (std::vector<int32_t>{1, 2}));
}

TEST_F(PrinterDeviceTest, ManyCollatedCopiesRunOneAfterAnother)
{
    // Deep enough that copies nested inside each other's ends would run
    // out of stack.
    constexpr int32_t copies = 3000;
    Setup.SetCopies(copies);
    Setup.SetCollation(true);
    TNumberedReport report(Publisher, Setup, 1);
    // With both switches off the device still announces the start and the end of the job, which
    // the counts below rely on.
    Device.SetStartPrintJob(false);
    Device.SetEndPrintJob(false);
    TStateListener listener;
    Device.AddEventNotify(&listener);
    Print(QStringLiteral("many"));
    EXPECT_EQ(report.FRequests, copies);
    ASSERT_EQ(static_cast<int32_t>(CopyNos.size()), copies);
    EXPECT_EQ(CopyNos.back(), copies - 1);
    // One job: started once, ended once, after the last copy.
    EXPECT_EQ(std::count(listener.States.begin(), listener.States.end(), dsBeforeStartJob), 1);
    EXPECT_EQ(std::count(listener.States.begin(), listener.States.end(), dsAfterEndJob), 1);
    EXPECT_EQ(listener.States.back(), dsAfterEndJob);
}

TEST_F(PrinterDeviceTest, StatesComeInTheOrderOfTheJob)
{
    TNumberedReport report(Publisher, Setup, 1);
    TStateListener listener;
    Device.AddEventNotify(&listener);
    Print(QStringLiteral("states"));
    // One page with a single text gives one pair of draw states; a second command on the page
    // would add another pair.
    EXPECT_EQ(listener.States,
              (std::vector<TppDeviceStateType>{dsBeforeStartJob, dsAfterStartJob, dsBeforeStartPage,
                                               dsAfterStartPage, dsBeforeDrawCommand, dsAfterDrawCommand,
                                               dsBeforeEndPage, dsAfterEndPage, dsBeforeEndJob, dsAfterEndJob}));
    // The document name is shown as it stands, never read as a format.
    EXPECT_TRUE(Device.GetStatus().contains(QStringLiteral("Relatório %s 100%"))) << Device.GetStatus().toStdString();
}

TEST_F(PrinterDeviceTest, ACancelledJobPrintsNothing)
{
    TNumberedReport report(Publisher, Setup, 5);
    report.FAfterPage = [this](int32_t aPageNo) {
        if (aPageNo == 2)
            Publisher.CancelJob();
    };
    // Print is not used because it would go on to EndJob; the cancel alone has to close the
    // document and leave no file in the folder.
    Device.GetPrinter()->SetPrinterSetup(&Setup);
    Device.GetPrinter()->SetDocumentName(QStringLiteral("cancelled"));
    Publisher.StartJob();
    Publisher.Publish();
    EXPECT_TRUE(Device.GetCancelled());
    EXPECT_FALSE(Device.GetPrinter()->GetPrinting());
    // Page 2 had been started before its callback cancelled, so it is recorded; page 3 is not.
    EXPECT_EQ(PageNos, (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(QDir(Folder).entryList(QDir::Files).isEmpty()) << QDir(Folder).entryList().join(' ').toStdString();
}

TEST_F(PrinterDeviceTest, AListenerCancellingBeforeTheStartKeepsTheDocumentClosed)
{
    TNumberedReport report(Publisher, Setup, 1);
    TStateListener listener;
    listener.OnState = [this](TppDeviceStateType aState) {
        if (aState == dsBeforeStartJob)
            Device.CancelJob();
    };
    Device.AddEventNotify(&listener);
    Device.GetPrinter()->SetPrinterSetup(&Setup);
    Device.StartJob();
    // The cancel arrives before the document is opened, so the device must be idle again, with no
    // canvas, when StartJob returns.
    EXPECT_FALSE(Device.GetBusy());
    EXPECT_TRUE(Device.GetCancelled());
    EXPECT_FALSE(Device.GetPrinter()->GetPrinting());
    EXPECT_EQ(Device.GetCanvas(), nullptr);
    // The earlier cancel does not block a new attempt: the first state is announced again, the
    // listener cancels again, and no dsAfterStartJob appears.
    Device.StartJob();
    EXPECT_EQ(listener.States, (std::vector<TppDeviceStateType>{dsBeforeStartJob, dsBeforeStartJob}));
}

} // namespace
