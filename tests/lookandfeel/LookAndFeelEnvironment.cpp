// The look-and-feel classes registered once before any test runs, as the
// program's start-up does, with the platform's stand-ins off: the classic
// roads are what most tests check, and the tests of the stand-ins load them
// themselves.

#include "lookandfeel/LookAndFeel.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

class TLookAndFeelEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        qputenv("VELMIRA_VISUAL_STYLES", "off");
        qputenv("VELMIRA_GDIPLUS", "off");
        RegisterLookAndFeelClasses();
    }
};

const auto* const Environment = ::testing::AddGlobalTestEnvironment(new TLookAndFeelEnvironment);

} // namespace
