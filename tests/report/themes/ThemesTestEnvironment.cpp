// The test program registers the toolbar classes and the themes before any
// test runs, as the program's start-up does. Settings go to a folder of the
// test output.

#include "report/themes/ThemesClasses.h"
#include "report/toolbar/ppWKDReg.h"
#include "tests/support/TestOutput.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

class TThemesEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const QString home = TestOutput::Folder() + QStringLiteral("/xdg-data");
        QDir(home).removeRecursively();
        QDir().mkpath(home);
        qputenv("XDG_DATA_HOME", QFile::encodeName(home));
        RegisterToolbarClasses();
        RegisterThemesClasses();
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new TThemesEnvironment);

} // namespace
