// The test program registers the toolbar classes before any test runs, as
// the program's start-up does, and hands the themed layer its themes: a
// recording theme as "Default" and as the stored default "Office2003".
// Settings go to the program's own settings folder (the shared test main's).

#include "report/toolbar/ppWKDReg.h"

#include "RecordingTheme.h"
#include "report/toolbar/ppWKV.h"

#include <gtest/gtest.h>

namespace {

class TToolbarEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        RegisterToolbarClasses();
        RegisterDefaultThemeClass(ppWKVThemeClass<TRecordingTheme>());
        RegisterTheme("Office2003", ppWKVThemeClass<TRecordingTheme>());
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new TToolbarEnvironment);

} // namespace
