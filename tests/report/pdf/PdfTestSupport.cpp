#include "tests/report/pdf/PdfTestSupport.h"

#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/pdf/ppPDFDevice.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

TToolResult RunTool(const QString& aTool, const QStringList& aArguments)
{
    TToolResult result;
    const QString program = QStandardPaths::findExecutable(aTool);
    if (program.isEmpty())
        return result;
    result.Found = true;
    QProcess process;
    process.start(program, aArguments);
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
        device->CancelJob();
        throw;
    }
}

QByteArray ReadFile(const QString& aFileName)
{
    QFile file(aFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ExpectQpdfClean(const QString& aFileName)
{
    const TToolResult check = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), aFileName});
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
    return run.Found && run.ExitCode == 0 ? ReadFile(qdf) : QByteArray();
}
