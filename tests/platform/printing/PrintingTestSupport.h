#pragma once
// A machine's own queues never show in these tests: each test sees the file
// printer alone, printing into a folder of its own, or no printer at all.

#include "platform/printing/FilePrinter.h"
#include "tests/support/SpoolerQueues.h"
#include "tests/support/TestOutput.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>
#include <optional>

class FilePrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Queues.emplace(true);
        Folder = TestOutput::FilePath(QStringLiteral("printer"));
        QDir(Folder).removeRecursively();
        QDir().mkpath(Folder);
        SetFilePrinterFolder(Folder);
        SetFilePrinterPngPages(false);
    }
    void TearDown() override
    {
        SetFilePrinterFolder(QString());
        SetFilePrinterPngPages(false);
        Queues.reset();
    }

    QStringList FolderEntries() const { return QDir(Folder).entryList(QDir::Files); }

    QString Folder;
    std::optional<TSpoolerQueues> Queues;
};

// The output of an outside tool; none when the tool is not installed.
inline std::optional<QString> RunTool(const QString& tool, const QStringList& arguments)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}
