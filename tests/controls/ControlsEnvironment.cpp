// The test program registers the enhanced controls as the program's start-up does.

#include "controls/KvRegister.h"

#include <gtest/gtest.h>

namespace {

class TControlsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { RegisterControlsClasses(); }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new TControlsEnvironment);

}  // namespace
