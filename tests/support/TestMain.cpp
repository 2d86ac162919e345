// Shared main of the test executables: a Qt application object (a QApplication on
// the offscreen platform for tests that draw or open windows) and the fixed pt_BR
// conventions, so no expectation depends on the machine's locale or display.

#include "platform/rtl/FormatSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string_view>

#ifdef VELMIRA_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#ifdef VELMIRA_TEST_REGISTER
// The registration of the library under test (its classes for streaming).
void VELMIRA_TEST_REGISTER();
#endif

// The printing layer's switch, weak: only the programs that print have it.
void SetSpoolerPrintersHidden(bool hidden) __attribute__((weak));

#ifdef VELMIRA_TEST_XCB
#include <QStandardPaths>

#include <cstdio>
#endif

int main(int argc, char** argv)
{
#if defined(VELMIRA_TEST_XCB)
    // Real input: an X server of the test's own (xvfb-run) driven by
    // xdotool. Without them the program skips (ctest's skip code).
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        std::puts("skipped: needs its own X server (xvfb-run) and xdotool");
        return 77;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
#elif defined(VELMIRA_TEST_GUI)
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    // The user's settings and data folders are the program's own (ctest runs
    // each test in a program of its own): tests side by side, or two runs of
    // the suite at once, never read or overwrite each other's settings files.
    // A death test's child is this program run again, and it ends in _Exit,
    // removing nothing it made: it keeps its parent's folders and makes its
    // temporary files in one its parent removes, so no run leaves them behind.
    const bool deathTestChild = std::any_of(argv, argv + argc, [](const char* argument) {
        return std::string_view(argument).starts_with("--gtest_internal_run_death_test");
    });
    std::optional<QTemporaryDir> userFolders;
    if (deathTestChild) {
        if (qEnvironmentVariableIsSet("VELMIRA_TEST_CHILD_TMP"))
            qputenv("TMPDIR", qgetenv("VELMIRA_TEST_CHILD_TMP"));
    } else if (userFolders.emplace(); userFolders->isValid()) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(userFolders->filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(userFolders->filePath(QStringLiteral("data"))));
        const QString children = userFolders->filePath(QStringLiteral("children"));
        if (QDir().mkpath(children))
            qputenv("VELMIRA_TEST_CHILD_TMP", QFile::encodeName(children));
    }
    // The machine's CUPS queues stay out of sight (the spooler tests show
    // them again): a real default printer must change no report, page or
    // template a test makes, whether or not its fixture hides them too.
    if (SetSpoolerPrintersHidden)
        SetSpoolerPrintersHidden(true);
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    SetFormatSettings(TFormatSettings::PtBR());
#ifdef VELMIRA_TEST_REGISTER
    VELMIRA_TEST_REGISTER();
#endif
    return RUN_ALL_TESTS();
}
