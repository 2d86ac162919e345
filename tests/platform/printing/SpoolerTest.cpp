// Jobs printed to the spooler's queue named by VELMIRA_TEST_PRINTER, a
// cups-pdf queue (docs/PRINTING.md tells how to set one up): cups-pdf writes
// each job it receives as a PDF into ~/PDF, whose page size shows what paper
// the queue was told to use. Skipped while the variable is unset.

#include "platform/printing/PrintJob.h"

#include "PrintingTestSupport.h"
#include "platform/printing/PaperSizes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "tests/support/TestAlone.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QFile>
#include <QThread>

#include <cmath>
#include <map>
#include <cups/cups.h>
#include <sys/stat.h>

namespace {

struct TSheet {
    int32_t Width = 0; // tenths of a millimetre
    int32_t Height = 0;
};

// Sizes agree within a millimetre: PPD sizes are whole points and
// ghostscript rounds what it writes.
void ExpectSameSheet(const TSheet& actual, const TSheet& expected)
{
    EXPECT_NEAR(actual.Width, expected.Width, 10) << "width";
    EXPECT_NEAR(actual.Height, expected.Height, 10) << "height";
}

class SpoolerPrinter : public ::testing::Test {
protected:
    void SetUp() override
    {
        Queue = qEnvironmentVariable("VELMIRA_TEST_PRINTER");
        if (Queue.isEmpty())
            GTEST_SKIP() << "VELMIRA_TEST_PRINTER is not set";
        Queues.emplace(false);
        Caps = PrinterCapabilities(Queue);
        ASSERT_TRUE(Caps) << "the queue is not installed";
    }

    // Prints one page and answers the size of the page that arrived; the
    // title carries a number of its own, by which the PDF is found.
    std::optional<TSheet> PrintAndReceive(const TDeviceMode& mode)
    {
        const QString token = QString::number(QDateTime::currentMSecsSinceEpoch());
        TPrintJob job(Queue, mode);
        job.BeginDoc(QStringLiteral("Velmira spooler test %1").arg(token));
        job.StartPage().TextOut(100, 100, QStringLiteral("Velmira"));
        job.EndDoc();
        EXPECT_EQ(job.GetOutputFileName(), QString());
        const QString pdf = Arrived(token);
        if (pdf.isEmpty()) {
            ADD_FAILURE() << "no PDF with " << token.toStdString() << " arrived in ~/PDF within a minute";
            return std::nullopt;
        }
        std::optional<TSheet> sheet = PageSize(pdf);
        QFile::remove(pdf);
        return sheet;
    }

    QString Queue;
    std::optional<TPrinterCapabilities> Caps;
    std::optional<TSpoolerQueues> Queues;

private:
    static bool Whole(const QString& pdf)
    {
        QFile file(pdf);
        if (!file.open(QIODevice::ReadOnly) || file.size() < 32)
            return false;
        file.seek(file.size() - 32);
        return file.read(32).contains("%%EOF");
    }

    static QString Arrived(const QString& token)
    {
        const QDir folder(QDir::homePath() + QStringLiteral("/PDF"));
        for (int wait = 0; wait < 240; ++wait) {
            const QStringList found = folder.entryList({QStringLiteral("*%1*.pdf").arg(token)}, QDir::Files);
            // cups-pdf writes the file in place: it has arrived once its end is there.
            if (!found.isEmpty() && Whole(folder.filePath(found.front())))
                return folder.filePath(found.front());
            QThread::msleep(250);
        }
        return {};
    }

    static std::optional<TSheet> PageSize(const QString& pdf)
    {
        const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf}).value_or(QString());
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
        if (!match.hasMatch()) {
            ADD_FAILURE() << "pdfinfo gave no page size: " << info.toStdString();
            return std::nullopt;
        }
        const auto tenths = [](const QString& points) {
            return static_cast<int32_t>(std::lround(points.toDouble() * 254 / 72));
        };
        return TSheet{tenths(match.captured(1)), tenths(match.captured(2))};
    }
};

// The queue's default page size as the spooler's own tool shows it: the
// starred choice of "lpoptions -l".
std::optional<TSheet> QueueDefaultSheet(const QString& queue)
{
    const QString options =
        RunTool(QStringLiteral("lpoptions"), {QStringLiteral("-p"), queue, QStringLiteral("-l")}).value_or(QString());
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^PageSize/[^:]*:.*\\*(\\S+)"), QRegularExpression::MultilineOption)
            .match(options);
    const pwg_media_t* media = match.hasMatch() ? pwgMediaForPPD(match.captured(1).toUtf8().constData()) : nullptr;
    if (!media)
        return std::nullopt;
    return TSheet{(media->width + 5) / 10, (media->length + 5) / 10};
}

} // namespace

// A job for the queue is written to a file of the program's own folder,
// which no other user can swap for a link; where others may write the
// temporary folder without the sticky bit, the job is refused in words and
// nothing of it is left there.
TEST_F(SpoolerPrinter, AJobsFileLiesWhereNoOtherUserCanSwapIt)
{
    const char* alone = "VELMIRA_SPOOLER_JOB_IN_OPEN_FOLDER";
    const auto jobFiles = [](const QString& folder) {
        return QDir(folder).entryList({QStringLiteral("velmira-*")}, QDir::AllEntries | QDir::NoDotAndDotDot);
    };
    if (qEnvironmentVariableIsSet(alone)) {
        TPrintJob job(Queue, Caps->Defaults);
        try {
            job.BeginDoc(QStringLiteral("Velmira spooler test"));
            ADD_FAILURE() << "the job began in a folder others may swap";
        } catch (const Exception& error) {
            EXPECT_TRUE(error.Message().contains(QStringLiteral("não pode ser usada"))) << error.Message().toStdString();
        }
        EXPECT_EQ(jobFiles(qEnvironmentVariable(alone)), QStringList());
        return;
    }
    {
        TPrintJob job(Queue, Caps->Defaults);
        job.BeginDoc(QStringLiteral("Velmira spooler test"));
        EXPECT_EQ(QDir::temp().entryList({QStringLiteral("velmira-job-*")}, QDir::Files), QStringList());
        EXPECT_EQ(QDir(GetPrivateTempPath()).entryList({QStringLiteral("velmira-job-*")}, QDir::Files).size(), 1);
        job.Abort();
    }
    QTemporaryDir open;
    ASSERT_EQ(::chmod(QFile::encodeName(open.path()).constData(), 0777), 0);
    QProcessEnvironment more;
    more.insert(QStringLiteral("TMPDIR"), open.path());
    const std::unique_ptr<QProcess> program = StartTestAlone(
        QStringLiteral("SpoolerPrinter.AJobsFileLiesWhereNoOtherUserCanSwapIt"), alone, open.path(), more);
    EXPECT_TRUE(PassedAlone(*program));
}

TEST_F(SpoolerPrinter, APageWithThePrintersDefaultsArrivesOnItsDefaultPaper)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "pdfinfo is not installed";
    const std::vector<TPrinterEntry> printers = EnumPrinters();
    EXPECT_TRUE(std::any_of(printers.begin(), printers.end(),
                            [&](const TPrinterEntry& p) { return p.Name == Queue; }));
    EXPECT_FALSE(Caps->Papers.empty());
    const TPrinterStatus status = TPrinterHandle(Queue).GetStatus();
    EXPECT_NE(status.State, TPrinterState::Stopped) << status.Message.toStdString();
    EXPECT_FALSE(status.Model.isEmpty());

    const TDeviceMode& defaults = Caps->Defaults;
    const TSheet ours{defaults.PaperWidth, defaults.PaperLength};
    if (const std::optional<TSheet> queue = QueueDefaultSheet(Queue)) {
        SCOPED_TRACE("the default paper against lpoptions");
        ExpectSameSheet(ours, *queue);
    }
    const std::optional<TSheet> arrived = PrintAndReceive(defaults);
    ASSERT_TRUE(arrived);
    ExpectSameSheet(*arrived, ours);
}

TEST_F(SpoolerPrinter, APaperOfTheJobsOwnSizeArrivesInThatSize)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "pdfinfo is not installed";
    TDeviceMode mode = Caps->Defaults;
    mode.Set(DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH);
    mode.PaperSize = DMPAPER_USER;
    mode.PaperWidth = 1000;
    mode.PaperLength = 1480;
    const std::optional<TSheet> arrived = PrintAndReceive(mode);
    ASSERT_TRUE(arrived);
    ExpectSameSheet(*arrived, {1000, 1480});
}

// A PPD gives its sizes in whole points (A4 595 x 842): the papers of the
// standard sizes are nevertheless exactly their standard's, so a report
// keeps storing A4 as 210 x 297 mm whatever queue is the default.
TEST_F(SpoolerPrinter, StandardPapersAreExactlyTheirStandardSizes)
{
    const std::map<QString, TSheet> standard = {{QStringLiteral("iso_a4_210x297mm"), {2100, 2970}},
                                                {QStringLiteral("iso_a5_148x210mm"), {1480, 2100}},
                                                {QStringLiteral("iso_a3_297x420mm"), {2970, 4200}},
                                                {QStringLiteral("na_letter_8.5x11in"), {2159, 2794}},
                                                {QStringLiteral("na_legal_8.5x14in"), {2159, 3556}}};
    int32_t seen = 0;
    for (const TPrinterPaper& paper : Caps->Papers) {
        // A queue whose PPD has no margins lists the borderless variants.
        const auto found = standard.find(QString(paper.Media).remove(QStringLiteral("_borderless")));
        if (found == standard.end())
            continue;
        ++seen;
        EXPECT_EQ(paper.Width, found->second.Width) << paper.Media.toStdString();
        EXPECT_EQ(paper.Height, found->second.Height) << paper.Media.toStdString();
    }
    if (seen == 0)
        GTEST_SKIP() << Queue.toStdString() << " offers none of the standard sizes checked here";
}
