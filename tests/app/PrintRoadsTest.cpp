// A proposal printed where its file cannot be written, or whose file the
// user declines to name: the failure reaches the user once, nothing of the
// job stays behind (no busy report, no device, no half-written file beside
// the target) and the next print of the same heading writes its file. On
// every file device, on the PDF printer and from the preview's print button.

#include "tests/app/GeneratedQuotation.h"
#include "tests/app/PrincipalFixture.h"
#include "tests/app/ProposalPrinting.h"
#include "tests/support/FileSizeLimit.h"

#include "platform/printing/PdfPrinter.h"
#include "platform/rtl/FormatSettings.h"
#include "report/toolbar/ppWKV.h"
#include "tests/support/SpoolerQueues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace {

// Every file in the folder, sorted, with its size.
QStringList Contents(const QString& aFolder)
{
    QStringList found;
    for (const QFileInfo& file : QDir(aFolder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                                             QDir::Name))
        found << file.fileName();
    return found;
}

qint64 LargestFile(const QString& aFolder)
{
    qint64 largest = 0;
    for (const QFileInfo& file : QDir(aFolder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        largest = std::max(largest, file.size());
    return largest;
}

QString EmptyFolder(const QString& aPath)
{
    QDir(aPath).removeRecursively();
    QDir().mkpath(aPath);
    return aPath;
}

} // namespace

class PrintRoadsTest : public PrincipalTest {
protected:
    void SetUp() override
    {
        PrincipalTest::SetUp();
        FSettings = FormatSettings();
        SetFormatSettings(TFormatSettings::PtBR());
        FPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(SemVisualizador()) + ':' + FPath);
        WriteAndLoad(GeneratedQuotation(12), QStringLiteral("gerada.xml"));
    }
    void TearDown() override
    {
        qputenv("PATH", FPath);
        SetFormatSettings(FSettings);
        PrincipalTest::TearDown();
        // The previews' toolbars took the stored theme: the later tests of
        // the program find the one nothing has chosen yet.
        SelectTheme(QStringLiteral("Default"));
    }

    // VYPrint as the heading's menu item runs it; the message of the
    // failure that reached the caller, none when it printed.
    std::optional<QString> Print(TppReport* aReport)
    {
        try {
            Form->VYPrint(aReport);
        } catch (const Exception& error) {
            return error.Message();
        }
        return std::nullopt;
    }

    // The job failed once and left nothing: no dialog shown by the way, no
    // busy report, no device.
    void ExpectFailedCleanly(TppReport* aReport, const std::optional<QString>& aFailure)
    {
        EXPECT_TRUE(aFailure.has_value()) << "the failure did not reach the caller";
        for (const TDialogRequest& request : NewRequests())
            ADD_FAILURE() << "the failure was shown besides: " << request.Caption.toStdString() << " / " << request.Text.toStdString();
        EXPECT_EQ(JobLeftovers(aReport), QStringList());
    }

private:
    TFormatSettings FSettings;
    QByteArray FPath;
};

// Every file device, its file refused at the first byte and half way
// through: the job fails, the folder stays empty, and the same print with
// room writes the file.
TEST_F(PrintRoadsTest, AFileDeviceThatCannotWriteFailsOnceAndTheNextPrintWritesTheFile)
{
    const struct {
        const char* Device;
        const char* Ext;
    } devices[] = {
        {"PDF", "pdf"},        {"PDFA", "pdf"},          {"TextFile", "txt"},  {"ReportTextFile", "txt"},
        {"HTMLFile", "html"},  {"RTF", "rtf"},           {"DOC", "doc"},       {"DOCFORM", "doc"},
        {"XLSData", "xls"},    {"XLSReport", "xls"},     {"XlsxData", "xlsx"}, {"XlsxReport", "xlsx"},
        {"BMP", "bmp"},        {"JPEG", "jpg"},          {"GIF", "gif"},       {"PNG", "png"},
        {"Metafile", "emf"},   {"ArchiveFile", "raf"},
    };
    TppReport* report = Form->Relatorio();
    NewRequests();
    for (const auto& device : devices) {
        SCOPED_TRACE(device.Device);
        const QString folder = EmptyFolder(PathOf(QStringLiteral("saida-") + QLatin1String(device.Device)));
        const QString target = folder + QStringLiteral("/proposta.") + QLatin1String(device.Ext);
        ASSERT_EQ(SendToFile(report, QLatin1String(device.Device), target), QLatin1String(device.Device));
        ASSERT_EQ(Print(report), std::nullopt);
        const QStringList written = Contents(folder);
        ASSERT_FALSE(written.isEmpty());
        const qint64 whole = LargestFile(folder);
        for (const rlim_t limit : {rlim_t(0), rlim_t(whole / 2)}) {
            SCOPED_TRACE(limit == 0 ? "at once" : "part way");
            EmptyFolder(folder);
            std::optional<QString> failure;
            {
                const TFileSizeLimit full(limit);
                failure = Print(report);
            }
            ExpectFailedCleanly(report, failure);
            EXPECT_EQ(Contents(folder), QStringList()) << "the failed job left files";
            EXPECT_EQ(Print(report), std::nullopt);
            EXPECT_EQ(Contents(folder), written) << "the next print did not write the file";
        }
    }
}

// The PDF printer listed, and a folder for its file beside a regular file
// where a folder is wanted.
class PdfPrinterRoadsTest : public PrintRoadsTest {
protected:
    void SetUp() override
    {
        PrintRoadsTest::SetUp();
        FShown.emplace(false);
        RereadPrinters();
        PdfFolder = EmptyFolder(PathOf(QStringLiteral("pdf")));
        Pdf = PdfFolder + QStringLiteral("/proposta.pdf");
        Blocker = PdfFolder + QStringLiteral("/arquivo");
        QFile blocker(Blocker);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    void TearDown() override
    {
        FShown.reset();
        RereadPrinters();
        PrintRoadsTest::TearDown();
    }

    QString PdfFolder;
    QString Pdf;
    QString Blocker;

private:
    std::optional<TSpoolerQueues> FShown;
};

// "Imprimir em PDF" to a file under a regular file, on a full disk at
// once and half way, and with its file question cancelled: each fails
// once (the cancel silently) and the next print of the heading writes the
// PDF where the user points it.
TEST_F(PdfPrinterRoadsTest, ThePdfPrinterThatCannotWriteOrIsCancelledFailsOnceAndPrintsNextTime)
{
    const QStringList before = Contents(PdfFolder);
    TppReport* report = Form->Relatorio1();
    SendToPrinter(report, PdfPrinterName());
    App.Dialogs().AnswerFile(Pdf);
    ASSERT_EQ(Print(report), std::nullopt);
    NewRequests();
    const qint64 whole = QFileInfo(Pdf).size();
    ASSERT_GT(whole, 0);
    const struct {
        const char* Way;
        QString Answer;
        std::optional<rlim_t> Limit;
    } ways[] = {
        {"cancelled", QString(), std::nullopt},
        {"under a file", Blocker + QStringLiteral("/proposta.pdf"), std::nullopt},
        {"full at once", Pdf, rlim_t(0)},
        {"full part way", Pdf, rlim_t(whole / 2)},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Way);
        QFile::remove(Pdf);
        if (way.Answer.isEmpty())
            App.Dialogs().AnswerCancel();
        else
            App.Dialogs().AnswerFile(way.Answer);
        std::optional<QString> failure;
        {
            std::optional<TFileSizeLimit> full;
            if (way.Limit)
                full.emplace(*way.Limit);
            failure = Print(report);
        }
        EXPECT_EQ(NewRequests().size(), 1u) << "the file was not asked for once";
        ExpectFailedCleanly(report, failure);
        EXPECT_EQ(Contents(PdfFolder), before) << "the failed job left files";
        App.Dialogs().AnswerFile(Pdf);
        EXPECT_EQ(Print(report), std::nullopt);
        EXPECT_EQ(NewRequests().size(), 1u);
        EXPECT_TRUE(QFile::exists(Pdf)) << "the next print did not write the PDF";
    }
}

// From the preview's print button to "Imprimir em PDF": the file question
// cancelled prints nothing and says nothing, a file under a regular file
// shows its error once, and each time the same button prints again; after
// the preview closes, the heading opens it again.
TEST_F(PdfPrinterRoadsTest, ThePreviewPrintsAgainAfterAPdfPrinterJobWasCancelledOrFailed)
{
    for (TppReport* report : {Form->Relatorio(), Form->Relatorio1()}) {
        SCOPED_TRACE(report == Form->Relatorio() ? "Relatorio" : "Relatorio1");
        QFile::remove(Pdf);
        PreviewWithPrinter(report, PdfPrinterName());
        NewRequests();
        bool printed = false;
        WhenPreviewShows(report, [&](TForm* aPreview) {
            App.Dialogs().AnswerCancel();
            PrintFromPreview(aPreview);
            EXPECT_EQ(NewRequests().size(), 1u) << "the cancel was answered by more than the file question";
            EXPECT_FALSE(QFile::exists(Pdf));

            App.Dialogs().AnswerFile(Blocker + QStringLiteral("/proposta.pdf"));
            App.Dialogs().Answer(IDOK);
            PrintFromPreview(aPreview);
            const std::vector<TDialogRequest> asked = NewRequests();
            ASSERT_EQ(asked.size(), 2u) << "the failure was not shown once";
            EXPECT_EQ(asked[1].Kind, dkMessageBox);
            EXPECT_EQ(Contents(PdfFolder), QStringList{QStringLiteral("arquivo")});

            App.Dialogs().AnswerFile(Pdf);
            PrintFromPreview(aPreview);
            EXPECT_EQ(NewRequests().size(), 1u);
            printed = QFile::exists(Pdf);
        });
        EXPECT_EQ(Print(report), std::nullopt);
        EXPECT_TRUE(printed) << "the preview's print button no longer prints";
        EXPECT_EQ(JobLeftovers(report), QStringList());
        bool opened = false;
        WhenPreviewShows(report, [&](TForm*) { opened = true; });
        EXPECT_EQ(Print(report), std::nullopt);
        EXPECT_TRUE(opened) << "the heading no longer opens its preview";
    }
}
