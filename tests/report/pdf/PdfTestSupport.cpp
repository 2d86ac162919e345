/*
 * Gives the PDF tests their path from page to verdict: make a page, write it through a PDF device,
 * read the file back and have outside tools judge it. The tools are started through RunTool, which
 * reports a missing program separately from a failed one, so that a check can skip instead of
 * failing.
 */
#include "tests/report/pdf/PdfTestSupport.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageCodecs.h"
#include "report/foundation/ppGraphicsDevice.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/pdf/ppPDFDevice.h"
#include "tests/support/TestOutput.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

TToolResult RunTool(const QString& aTool, const QStringList& aArguments)
{
    TToolResult result;
    const QString program = QStandardPaths::findExecutable(aTool);
    // A missing program returns early with Found false and the exit code still at -1.
    if (program.isEmpty())
        return result;
    result.Found = true;
    QProcess process;
    process.start(program, aArguments);
    // The wait is limited to 120000 ms, two minutes, instead of the 30 seconds QProcess allows by
    // default.
    process.waitForFinished(120000);
    result.ExitCode = process.exitCode();
    result.Output = QString::fromUtf8(process.readAllStandardOutput());
    result.Errors = QString::fromUtf8(process.readAllStandardError());
    return result;
}

std::unique_ptr<TppPage> MakePdfPage(int32_t aPageNo)
{
    auto page = std::make_unique<TppPage>(nullptr);
    page->GetPageDef()->SetmmWidth(210000);
    page->GetPageDef()->SetmmHeight(297000);
    page->SetAbsolutePageNo(aPageNo);
    page->SetFinal(true);
    return page;
}

void WritePdf(const QString& aFileName, const std::vector<TppPage*>& aPages, TppPDFSettings* aSettings,
              bool aArchived)
{
    const std::unique_ptr<TppPDFDevice> device =
        aArchived ? std::make_unique<TppPDFADevice>(nullptr) : std::make_unique<TppPDFDevice>(nullptr);
    TppPDFSettings defaults;
    device->SetPDFSettings(aSettings ? aSettings : &defaults);
    device->SetFileName(aFileName);
    device->StartJob();
    try {
        for (TppPage* page : aPages)
            device->ReceivePage(page);
        device->EndJob();
    } catch (...) {
        // A page that throws cancels the started job before the exception goes on to the test.
        device->CancelJob();
        throw;
    }
}

QByteArray ReadFile(const QString& aFileName)
{
    QFile file(aFileName);
    // A file that cannot be opened gives the same empty result as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ExpectQpdfClean(const QString& aFileName)
{
    const TToolResult check = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), aFileName});
    // GTEST_SKIP returns from this helper alone; the calling test is marked as skipped but goes on
    // with its next statement.
    if (!check.Found)
        GTEST_SKIP() << "qpdf is not installed";
    EXPECT_EQ(check.ExitCode, 0) << check.Output.toStdString() << check.Errors.toStdString();
    EXPECT_FALSE(check.Output.contains(QStringLiteral("WARNING"))) << check.Output.toStdString();
    EXPECT_TRUE(check.Errors.isEmpty()) << check.Errors.toStdString();
}

QByteArray UncompressedFile(const QString& aFileName)
{
    const QString qdf = aFileName + QStringLiteral(".qdf");
    const TToolResult run = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--qdf"), aFileName, qdf});
    // The uncompressed copy is written beside the original, and a nonzero exit code yields an
    // empty result too.
    return run.Found && run.ExitCode == 0 ? ReadFile(qdf) : QByteArray();
}

QString WriteReferencePng(TppPage& aPage, const QString& aFileName)
{
    TppGraphicsDevice device(nullptr);
    // The page is assigned to the device's own page, which is the one rendered.
    device.GetPage()->Assign(&aPage);
    device.RenderPage();
    QFile file(aFileName);
    // An ASSERT cannot be used here, because the function returns a value.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(WritePng(device.GetPageImage()->GetDib(), TDibAlpha::Ignored));
    return aFileName;
}

void ExpectArchiveRulesKept(const QString& aFileName)
{
    const QString python = PythonWith(QStringLiteral("pikepdf, fontTools, PIL.ImageCms"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 lacks pikepdf, fontTools or Pillow";
    const TToolResult run = RunTool(python, {TestOutput::SourcePath(QStringLiteral("tests/report/pdf/scripts/check_pdfa.py")),
                                             aFileName});
    EXPECT_EQ(run.ExitCode, 0) << run.Output.toStdString() << run.Errors.toStdString();
    // The script must print "ok" and nothing else but surrounding white space, besides exiting
    // with 0.
    EXPECT_EQ(run.Output.trimmed(), QStringLiteral("ok"));
}
