// The test program registers the toolbar classes before any test runs, as
// the program's start-up does.

#include "report/toolbar/ppWKDReg.h"

#include <gtest/gtest.h>

namespace {

class TToolbarEnvironment : public ::testing::Environment {
public:
    void SetUp() override { RegisterToolbarClasses(); }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new TToolbarEnvironment);

} // namespace
