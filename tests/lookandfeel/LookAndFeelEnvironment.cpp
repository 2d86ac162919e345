// The look-and-feel classes registered once before any test runs, as the
// program's start-up does.

#include "lookandfeel/LookAndFeel.h"

#include <gtest/gtest.h>

namespace {

class TLookAndFeelEnvironment : public ::testing::Environment {
public:
    void SetUp() override { RegisterLookAndFeelClasses(); }
};

const auto* const Environment = ::testing::AddGlobalTestEnvironment(new TLookAndFeelEnvironment);

} // namespace
