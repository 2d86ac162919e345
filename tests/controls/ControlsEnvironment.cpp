// The test program registers the enhanced controls as the program's start-up
// does, with the platform's visual styles switched off: the classic road is
// what most tests check, and the tests of the themed road install the style
// services they draw with.

#include "controls/KvRegister.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

class TControlsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        qputenv("VELMIRA_VISUAL_STYLES", "off");
        RegisterControlsClasses();
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new TControlsEnvironment);

}  // namespace
