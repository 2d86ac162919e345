/*
 * Tries each interpreter by really importing the module in a child process, and answers with the
 * first that exits normally with 0.
 */
#include "tests/support/PythonTools.h"

#include <QProcess>
#include <QStandardPaths>

QString PythonWith(const QString& aModule)
{
    for (const QString& python : {QStandardPaths::findExecutable(QStringLiteral("python3")), QStringLiteral("/usr/bin/python3")}) {
        // findExecutable gives an empty path when PATH has no python3.
        if (python.isEmpty())
            continue;
        QProcess process;
        process.start(python, {QStringLiteral("-c"), QStringLiteral("import ") + aModule});
        if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            return python;
    }
    return {};
}
