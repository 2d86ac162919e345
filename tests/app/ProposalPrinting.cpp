#include "tests/app/ProposalPrinting.h"

#include "report/engine/ppReport.h"
#include "report/model/ppCtrls.h"
#include "report/foundation/ppPrinterSetup.h"
#include "platform/printing/FilePrinter.h"

#include <QProcess>
#include <QStandardPaths>

QString ReportLabelCaption(TComponent* aOwner, const QString& aUserName)
{
    for (int32_t i = 0; i < aOwner->GetComponentCount(); ++i)
        if (auto* label = dynamic_cast<TppLabel*>(aOwner->GetComponent(i)))
            if (label->GetUserName() == aUserName)
                return label->GetCaption();
    return QString();
}

void SendToPdf(TppReport* aReport, const QString& aFileName)
{
    aReport->SetDeviceType(QStringLiteral("PDF"));
    aReport->SetShowPrintDialog(false);
    aReport->SetShowCancelDialog(false);
    aReport->SetTextFileName(aFileName);
}

void SendToFilePrinter(TppReport* aReport)
{
    aReport->SetDeviceType(QStringLiteral("Printer"));
    aReport->SetShowPrintDialog(false);
    aReport->SetShowCancelDialog(false);
    aReport->GetPrinterSetup()->SetPrinterName(FilePrinterName());
}

std::optional<TToolRun> RunTool(const QString& aTool, const QStringList& aArguments)
{
    const QString program = QStandardPaths::findExecutable(aTool);
    if (program.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(program, aArguments);
    process.waitForFinished(300000);
    return TToolRun{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                    QString::fromUtf8(process.readAllStandardError())};
}

QStringList MissingTools(const QStringList& aTools)
{
    QStringList missing;
    for (const QString& tool : aTools)
        if (QStandardPaths::findExecutable(tool).isEmpty())
            missing << tool;
    return missing;
}
