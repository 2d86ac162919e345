#include "tests/support/TestAlone.h"

#include <QCoreApplication>

namespace {

// TMPDIR as this program was started with it: a test that names a temporary
// folder of its own changes it, an inherited one is not the test's.
const QByteArray InheritedTemporaryFolder = qgetenv("TMPDIR");

}  // namespace

std::unique_ptr<QProcess> StartTestAlone(const QString& aTest, const char* aVariable, const QString& aValue,
                                         const QProcessEnvironment& aMore, const QString& aProgram)
{
    auto program = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(aVariable), aValue);
    // Some of these programs are killed on purpose: what they leave goes
    // into a folder this program removes, unless the test named a temporary
    // folder of its own.
    if (env.contains(QStringLiteral("VELMIRA_TEST_CHILD_TMP")) && qgetenv("TMPDIR") == InheritedTemporaryFolder)
        env.insert(QStringLiteral("TMPDIR"), env.value(QStringLiteral("VELMIRA_TEST_CHILD_TMP")));
    env.insert(aMore);
    program->setProcessEnvironment(env);
    program->setProcessChannelMode(QProcess::MergedChannels);
    program->start(aProgram.isEmpty() ? QCoreApplication::applicationFilePath() : aProgram,
                   {QStringLiteral("--gtest_filter=") + aTest});
    return program;
}

::testing::AssertionResult PassedAlone(QProcess& aProgram)
{
    const bool finished = aProgram.waitForFinished(120000);
    const QString output = QString::fromLocal8Bit(aProgram.readAll());
    if (finished && aProgram.exitStatus() == QProcess::NormalExit && aProgram.exitCode() == 0 &&
        output.contains(QStringLiteral("[  PASSED  ] 1 test")))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (finished ? "" : "(no end within two minutes) ") << output.toStdString();
}
