#pragma once
// The test's own X display under a real window manager (openbox): the
// manager started and stopped by a test, and what the X server says of the
// program's windows (properties, frames, the stacking order).

#include "platform/graphics/Region.h"

#include "tests/support/ui/UiHarness.h"

#include <QProcess>
#include <QString>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace XTest {

xcb_connection_t* Connection();
xcb_window_t Root();
xcb_atom_t Atom(const char* aName);
// The 32-bit values of a window's property; empty when it is not set.
std::vector<uint32_t> Property(xcb_window_t aWindow, const char* aName);
// The window's frame on the screen as the X server has it: the client area's
// place on the root window less the frame extents; none until the window is
// mapped and framed.
std::optional<TRect> Frame(xcb_window_t window);

// openbox on the test's display, for as long as the object lives.
class TWindowManager {
public:
    TWindowManager();
    ~TWindowManager();
    TWindowManager(const TWindowManager&) = delete;
    TWindowManager& operator=(const TWindowManager&) = delete;

    bool Available() const { return !FPath.isEmpty(); }
    // Started and managing the screen: it has announced itself on the root
    // window and frames a window mapped now.
    bool Start();

private:
    QString FPath;
    QProcess FProcess;
};

} // namespace XTest

// openbox on the test's own display, from the test's start to its end.
class PreviewUnderAWindowManager : public testing::Test {
protected:
    void SetUp() override
    {
        if (!FWindowManager.Available())
            GTEST_SKIP() << "openbox is not installed";
        ASSERT_TRUE(FWindowManager.Start()) << "openbox did not take the screen";
    }

    UiTest::TUiApp& Ui() { return FApp; }

private:
    // Declared first: the application goes before the window manager does.
    XTest::TWindowManager FWindowManager;
    UiTest::TUiApp FApp;
};
