// Shared main of the test executables: a Qt application object (a QApplication on
// the offscreen platform for tests that draw or open windows) and the fixed pt_BR
// conventions, so no expectation depends on the machine's locale or display.

#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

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
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    SetFormatSettings(TFormatSettings::PtBR());
#ifdef VELMIRA_TEST_REGISTER
    VELMIRA_TEST_REGISTER();
#endif
    return RUN_ALL_TESTS();
}
