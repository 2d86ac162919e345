#pragma once
// The printers the report tests see: the machine's queues never, and the
// file printer (printing into a folder of the test's own) or nothing at all.
// The user's paper follows LC_ALL, set here to the program's Brazilian locale.

#include "platform/printing/FilePrinter.h"
#include "report/foundation/ppPrintr.h"
#include "tests/support/SpoolerQueues.h"
#include "tests/support/TestOutput.h"

#include <QDir>

#include <optional>

#include <gtest/gtest.h>

class ppPrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FSavedLocale = qgetenv("LC_ALL");
        qputenv("LC_ALL", "pt_BR.UTF-8");
        FQueues.emplace(true);
        Folder = TestOutput::FilePath(QStringLiteral("printer"));
        QDir(Folder).removeRecursively();
        QDir().mkpath(Folder);
        UseFilePrinter(true);
    }
    void TearDown() override
    {
        ppGetPrinter()->AbortDoc();
        FQueues.reset();
        UseFilePrinter(false);
        if (FSavedLocale.isNull())
            qunsetenv("LC_ALL");
        else
            qputenv("LC_ALL", FSavedLocale);
    }

    // Installs the file printer, or no printer at all, and reads the list again.
    void UseFilePrinter(bool aOn)
    {
        SetFilePrinterFolder(aOn ? Folder : QString());
        ppGetPrinterList()->Refresh();
        ppGetPrinter()->SetPrinterName(QStringLiteral("Default"));
    }

    QString Folder;

private:
    QByteArray FSavedLocale;
    std::optional<TSpoolerQueues> FQueues;
};
