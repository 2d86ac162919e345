#pragma once
// Outside readers of the workbooks the tests write: python3-xlrd and
// python3-olefile through read_xls.py, and LibreOffice's converter. Each
// answers nothing when its tool is missing, so the test can skip.

#include "report/foundation/ppFileDevice.h"
#include "tests/support/TestOutput.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

class TppPage;

// The pages through a file device as a print job does; a failure cancels
// the job.
inline void Export(TppFileDevice& aDevice, const QString& aFileName, const std::vector<TppPage*>& aPages)
{
    aDevice.SetFileName(aFileName);
    aDevice.StartJob();
    try {
        for (TppPage* page : aPages)
            aDevice.ReceivePage(page);
        aDevice.EndJob();
    } catch (...) {
        aDevice.CancelJob();
        throw;
    }
}

inline std::optional<QString> RunProgram(const QString& aTool, const QStringList& aArguments, int aTimeoutMs = 120000)
{
    const QString program = QStandardPaths::findExecutable(aTool);
    if (program.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(program, aArguments);
    process.waitForFinished(aTimeoutMs);
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 0) << aTool.toStdString() << ": " << errors.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// What olefile and xlrd read (see read_xls.py).
inline std::optional<QJsonObject> ReadWorkbook(const QString& aFileName)
{
    const std::optional<QString> output = RunProgram(
        QStringLiteral("python3"), {QStringLiteral(VELMIRA_SOURCE_DIR "/tests/report/export/scripts/read_xls.py"), aFileName});
    if (!output || output->trimmed() == QStringLiteral("SKIP"))
        return std::nullopt;
    return QJsonDocument::fromJson(output->toUtf8()).object();
}

// The cell read at the row and column; empty when there is none.
inline QJsonObject CellAt(const QJsonObject& aBook, int aRow, int aCol)
{
    for (const QJsonValue& cell : aBook[QStringLiteral("cells")].toArray())
        if (cell[QStringLiteral("row")].toInt() == aRow && cell[QStringLiteral("col")].toInt() == aCol)
            return cell.toObject();
    return {};
}

// The file converted by LibreOffice into a folder of its own; the
// converted file's name, or nothing without LibreOffice.
inline std::optional<QString> LibreOfficeConvert(const QString& aFileName, const QString& aFormat)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        return std::nullopt;
    const QString folder = QFileInfo(aFileName).absolutePath() + QLatin1Char('/') +
                           QFileInfo(aFileName).completeBaseName() + QStringLiteral("-lo");
    QDir().mkpath(folder);
    RunProgram(QStringLiteral("soffice"),
               {QStringLiteral("-env:UserInstallation=file://") + folder + QStringLiteral("/profile"),
                QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"), aFormat,
                QStringLiteral("--outdir"), folder, aFileName},
               300000);
    return folder + QLatin1Char('/') + QFileInfo(aFileName).completeBaseName() + QLatin1Char('.') +
           aFormat.section(QLatin1Char(':'), 0, 0);
}

inline std::optional<QString> ConvertWithLibreOffice(const QString& aFileName, const QString& aFormat)
{
    const std::optional<QString> converted = LibreOfficeConvert(aFileName, aFormat);
    if (!converted)
        return std::nullopt;
    QFile file(*converted);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << converted->toStdString();
    return QString::fromUtf8(file.readAll());
}

struct TDrawingCount {
    int Pictures = 0;
    int Shapes = 0;
};

// The pictures and shapes LibreOffice found, counted in its .xlsx.
inline std::optional<TDrawingCount> LibreOfficeDrawing(const QString& aFileName)
{
    const std::optional<QString> converted = LibreOfficeConvert(aFileName, QStringLiteral("xlsx"));
    if (!converted)
        return std::nullopt;
    const std::optional<QString> counts = RunProgram(
        QStringLiteral("python3"), {QStringLiteral(VELMIRA_SOURCE_DIR "/tests/report/export/scripts/count_drawing.py"),
                                    *converted});
    if (!counts)
        return std::nullopt;
    const QStringList parts = counts->split(QLatin1Char(' '));
    if (parts.size() != 2)
        return TDrawingCount{-1, -1};
    return TDrawingCount{parts[0].toInt(), parts[1].trimmed().toInt()};
}
