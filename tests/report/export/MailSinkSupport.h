#pragma once
// A mail server for the tests: aiosmtpd on the loopback, or, when
// VELMIRA_TEST_SMTP names host:port, that server (whose messages the tests
// cannot read back).

#include "report/export/ppSMTPClient.h"
#include "report/export/ppSMTPMapi.h"
#include "tests/support/PythonTools.h"
#include "tests/support/TestOutput.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

const QString Scripts = TestOutput::SourcePath(QStringLiteral("tests/report/export/scripts/"));

// The sink while it lives, with the messages it keeps.
class TMailSink {
public:
    TMailSink() : FFolder(TestOutput::FilePath(QStringLiteral("smtp-sink")))
    {
        QDir(FFolder).removeRecursively();
        QDir().mkpath(FFolder);
        const QByteArray outside = qgetenv("VELMIRA_TEST_SMTP");
        if (!outside.isEmpty()) {
            Host = QString::fromUtf8(outside).section(u':', 0, 0);
            Port = QString::fromUtf8(outside).section(u':', 1).toInt();
            Outside = true;
            return;
        }
        FPython = PythonWith(QStringLiteral("aiosmtpd"));
        if (FPython.isEmpty())
            return;
        FServer.start(FPython, {Scripts + QStringLiteral("smtp_sink.py"), FFolder});
        if (FServer.waitForReadyRead(20000))
            Port = FServer.readLine().trimmed().toInt();
        Host = QStringLiteral("127.0.0.1");
    }

    ~TMailSink()
    {
        if (FServer.state() == QProcess::NotRunning)
            return;
        FServer.closeWriteChannel();
        if (!FServer.waitForFinished(10000))
            FServer.kill();
    }

    bool Ready() const { return Port > 0; }

    // The n-th message kept (from 1), as read_mail.py tells it.
    QJsonObject Message(int aNumber) const
    {
        QProcess reader;
        reader.start(FPython, {Scripts + QStringLiteral("read_mail.py"),
                               FFolder + QStringLiteral("/message%1.json").arg(aNumber)});
        reader.waitForFinished(30000);
        EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    }

    int Count() const { return int(QDir(FFolder).entryList({QStringLiteral("message*.json")}).size()); }

    QString Host;
    int Port = 0;
    bool Outside = false;

private:
    QString FFolder;
    QString FPython;
    QProcess FServer;
};

// While it lives the SMTP sender is the mail plug-in.
struct TSMTPClientRegistered {
    TSMTPClientRegistered() { RegisterSMTPClient(); }
    ~TSMTPClientRegistered() { RegisterSMTPMapi(); }
};

} // namespace
