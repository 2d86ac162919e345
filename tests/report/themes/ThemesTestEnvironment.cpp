// The test program registers the toolbar classes and the themes before any
// test runs, as the program's start-up does. Settings go to the program's
// own settings folder (the shared test main's).

#include "report/themes/ThemesClasses.h"
#include "report/toolbar/ppWKDReg.h"

#include <gtest/gtest.h>

namespace {

class TThemesEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        RegisterToolbarClasses();
        RegisterThemesClasses();
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new TThemesEnvironment);

} // namespace
