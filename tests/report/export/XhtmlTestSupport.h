#pragma once
// What the web-export tests share: xmllint's verdict on a page against its
// document type, and a job of the "HTMLFile" device in a folder of its own
// whose renderers a test drives one command at a time.

#include "report/export/ppHTMLDevice.h"
#include "report/export/ppXHTMLLinkCreator.h"
#include "tests/support/TestOutput.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <memory>
#include <optional>

// xmllint's complaints about the file against its document type; nullopt
// when xmllint or the XHTML document types are not installed.
inline std::optional<QString> XhtmlErrors(const QString& aFileName)
{
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty() || !QFile::exists(QStringLiteral("/etc/xml/catalog")))
        return std::nullopt;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XML_CATALOG_FILES"), QStringLiteral("/etc/xml/catalog"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(xmllint, {QStringLiteral("--nonet"), QStringLiteral("--noout"), QStringLiteral("--valid"),
                            aFileName});
    process.waitForFinished();
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    // Without the document types in the catalog nothing can be validated.
    if (errors.contains(QLatin1String("failed to load external entity")) ||
        errors.contains(QLatin1String("Could not load the external subset")))
        return std::nullopt;
    return process.exitCode() == 0 ? QString() : errors;
}

// An empty folder for the test's files, with a trailing "/".
inline QString FreshFolder(const QString& aName)
{
    const QString folder = TestOutput::FilePath(aName) + u'/';
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

template <class T> std::unique_ptr<T> Place(int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight)
{
    auto command = std::make_unique<T>(nullptr);
    command->SetLeft(aLeft);
    command->SetTop(aTop);
    command->SetWidth(aWidth);
    command->SetHeight(aHeight);
    return command;
}

// A started SingleFile job writing NAME.htm into a fresh folder; the job is
// cancelled when the test ends.
class THtmlRenderJob {
public:
    explicit THtmlRenderJob(const QString& aName, int32_t aScalePercentage = 100)
        : FFolder(FreshFolder(aName))
    {
        Device.SetScalePercentage(aScalePercentage);
        Device.SetFileName(FFolder + aName + QStringLiteral(".htm"));
        Device.StartJob();
    }
    ~THtmlRenderJob() { Device.CancelJob(); }

    // The command's instructions, as a page hands it over.
    TppXHTMLInstructionList Render(TppDrawCommand& aCommand)
    {
        TppXHTMLInstructionList instructions;
        if (TppXHTMLRenderer* renderer = Device.GetRendererManager()->GetRendererForDrawCommand(&aCommand))
            renderer->GetInstructionsForDrawCommand(&aCommand, instructions);
        // The pictures in place, as the job's end puts them.
        Device.GetStagedFiles().Commit();
        return instructions;
    }
    QString ImagePath() { return Device.GetLinkCreator()->GetImagePath(); }
    int32_t ImageCount() { return int32_t(QDir(ImagePath()).entryList({QStringLiteral("T*")}, QDir::Files).size()); }

    TppHTMLDevice Device{nullptr};

private:
    QString FFolder;
};
