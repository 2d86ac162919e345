/*
 * Joins names to the folders tests read and write in, and points TMPDIR below the output folder
 * for a TOwnTempFolder's life.
 */
#include "tests/support/TestOutput.h"

#include "tests/support/SourceDir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace TestOutput {

QString Folder()
{
    // Chosen at the first call: later changes to the environment do not move it.
    static const QString folder = [] {
        const QString named = qEnvironmentVariable("VELMIRA_TEST_OUTPUT");
        if (!named.isEmpty()) {
            QDir().mkpath(named);
            return QDir(named).absolutePath();
        }
        static std::unique_ptr<QTemporaryDir> temporary = std::make_unique<QTemporaryDir>();
        return temporary->path();
    }();
    return folder;
}

QString FilePath(const QString& name)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QString stem;
    if (info)
        stem = QString::fromUtf8(info->test_suite_name()) + u'.' + QString::fromUtf8(info->name()) + u'.';
    // A parameterised test's names hold slashes: "All/Suite.Case/0." becomes "All_Suite.Case_0.",
    // one file name rather than nested folders.
    stem.replace(u'/', u'_');
    return Folder() + u'/' + stem + name;
}

QString SourcePath(const QString& relative)
{
    return QString::fromUtf8(VelmiraSourceDir) + u'/' + relative;
}

QString DataPath(const QString& relative)
{
    QString root = qEnvironmentVariable("VELMIRA_TEST_DATA");
    if (root.isEmpty())
        root = SourcePath(QStringLiteral("tests/data"));
    return root + u'/' + relative;
}

TOwnTempFolder::TOwnTempFolder()
    : FPath(FilePath(QStringLiteral("temp"))), FTempFolder("TMPDIR", QFile::encodeName(FPath))
{
    // In a kept output folder, an earlier run's files may still lie here.
    QDir(FPath).removeRecursively();
    QDir().mkpath(FPath);
}

}  // namespace TestOutput
