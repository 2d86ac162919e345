// Visual styles, composition and GDI+ as this platform has them (absent),
// and the theme manager's rules over a fake visual-styles library.

#include "lookandfeel/qaDWMApi.h"
#include "lookandfeel/qeGDIPlusAPI.h"
#include "lookandfeel/qeGDIPlusClasses.h"
#include "lookandfeel/qeThemeManager.h"

#include "platform/graphics/Colors.h"

#include <gtest/gtest.h>

namespace {

// A visual-styles library that records what it is asked.
struct TFakeUxTheme {
    // Holds each requested class list in call order, refused ones included, since the list is
    // recorded before the refusal is decided.
    std::vector<QString> Opened;
    std::vector<TqeThemeHandle> Closed;
    // Handles count up from 100, so every successful open gives a new nonzero value that can't be
    // mistaken for the 0 of a refusal.
    TqeThemeHandle Next = 100;
    QString Refuse;
    bool Active = true;

    // The returned functions capture this, so the fake must stay in place for as long as the
    // library made from them is loaded.
    TqeLibraryExports Exports()
    {
        TqeLibraryExports exports;
        exports[QStringLiteral("OpenThemeData")] = TOpenThemeData([this](TqeWindowHandle, const QString& list) {
            Opened.push_back(list);
            return list == Refuse ? TqeThemeHandle(0) : Next++;
        });
        exports[QStringLiteral("CloseThemeData")] = TCloseThemeData([this](TqeThemeHandle theme) {
            Closed.push_back(theme);
            return 0;
        });
        exports[QStringLiteral("IsThemeActive")] = TIsThemeActive([this] { return Active; });
        return exports;
    }
};

// The manager over the fake for one test, then back to the platform's
// state (no library).
class ThemeManagerWithFake : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manager is stopped before the library is swapped and started after, so it never runs
        // across the change.
        EndThemeManager();
        Exports = Fake.Exports();
        LoadUxTheme(&Exports);
        StartThemeManager();
    }
    void TearDown() override
    {
        // Runs before the fixture's members are destroyed. Stopping the manager first leaves the
        // fake loaded for any handle still to be closed.
        EndThemeManager();
        LoadUxTheme(nullptr);
        StartThemeManager();
    }

    TFakeUxTheme Fake;
    TqeLibraryExports Exports;
};

} // namespace

TEST(qeThemeManager, WithoutTheLibraryEveryAnswerIsClassic)
{
    EXPECT_FALSE(IsUxThemeLoaded());
    EXPECT_FALSE(VisualStylesEnabled({totButton}));
    EXPECT_FALSE(IsThemeActive());
    EXPECT_EQ(AcquireThemeHandle(totButton), 0u);
    EXPECT_EQ(ReleaseThemeHandle(totButton), 1);
    EXPECT_EQ(ThemeChangeReceiverHandle(), 0u);
    {
        // Without a library a listener isn't counted; under the fake the same construction gives a
        // count of 1.
        TqeThemeChangedNotificator listener;
        EXPECT_EQ(ThemeChangedListenerCount(), 0);
    }
    // Unbound entry points answer failure rather than being called.
    TColor color = clNone;
    EXPECT_EQ(GetThemeColor(1, 0, 0, 0, color), qeUnboundResult);
    EXPECT_EQ(OpenThemeData(0, QStringLiteral("Button")), 0u);
    EXPECT_FALSE(IsDwmAvailable());
    EXPECT_FALSE(IsDwmCompositionEnabled());
}

TEST_F(ThemeManagerWithFake, OpensOnDemandOnceAndInOrder)
{
    EXPECT_TRUE(VisualStylesEnabled());
    EXPECT_TRUE(Fake.Opened.empty());
    EXPECT_TRUE(VisualStylesEnabled({totScrollBar, totButton}));
    // Asked for as scroll bar then button but opened the other way round: the order of the request
    // doesn't decide the order of opening.
    EXPECT_EQ(Fake.Opened, (std::vector<QString>{QStringLiteral("Button"), QStringLiteral("ScrollBar")}));
    const TqeThemeHandle button = AcquireThemeHandle(totButton);
    EXPECT_EQ(Fake.Opened.size(), 2u);
    const QString lower = QStringLiteral("button");
    // The list name is compared without regard to case, so "button" gets the handle already held
    // for "Button".
    EXPECT_EQ(AcquireThemeHandle(totButton, &lower), button);
    const QString other = QStringLiteral("Edit");
    const TqeThemeHandle edit = AcquireThemeHandle(totButton, &other);
    EXPECT_NE(edit, button);
    // One element holds one handle at a time: asking for it under another list closes 100 (Button)
    // and opens 102 (Edit), 101 being the scroll bar's.
    EXPECT_EQ(Fake.Closed, std::vector<TqeThemeHandle>{button});

    Fake.Refuse = QStringLiteral("Header");
    EXPECT_FALSE(VisualStylesEnabled({totHeader, totTab}));
    EXPECT_EQ(Fake.Opened.back(), QStringLiteral("Header")); // stopped there
    EXPECT_EQ(ReleaseThemeHandle(totHeader), 0);
}

TEST_F(ThemeManagerWithFake, ThemeChangeClosesThenTellsListeners)
{
    AcquireThemeHandle(totButton);
    std::vector<TqeThemeHandle> seen;
    std::vector<size_t> closedBefore;
    TqeThemeChangedNotificator listener;
    listener.OnThemeChanged = [&] {
        // The count is taken inside the callback because afterwards the order of closing and
        // notifying could no longer be told.
        closedBefore.push_back(Fake.Closed.size());
        seen.push_back(AcquireThemeHandle(totButton));
    };
    EXPECT_EQ(ThemeChangedListenerCount(), 1);
    SendMessage(ThemeChangeReceiverHandle(), WM_SYSCOLORCHANGE_MESSAGE);
    // Stops the test here if the listener didn't run, since seen[0] is read below.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(closedBefore, std::vector<size_t>{1}); // closed before the listener ran
    EXPECT_NE(seen[0], 0u);
    EXPECT_EQ(Fake.Opened.size(), 2u); // a fresh handle

    Fake.Active = false;
    SendMessage(ThemeChangeReceiverHandle(), WM_THEMECHANGED);
    EXPECT_FALSE(VisualStylesEnabled());
}

TEST(qaDWMApi, CompositionThroughAFakeLibrary)
{
    TqeLibraryExports exports;
    exports[QStringLiteral("DwmIsCompositionEnabled")] = TDwmIsCompositionEnabled([](bool& on) {
        on = true;
        return 0;
    });
    EXPECT_TRUE(LoadDwmApi(&exports));
    EXPECT_TRUE(IsDwmCompositionEnabled());
    TqeLibraryExports failing;
    failing[QStringLiteral("DwmIsCompositionEnabled")] = TDwmIsCompositionEnabled([](bool& on) {
        // Sets the flag and still fails, so the false expected below can only come from the
        // negative result, not from the flag.
        on = true;
        return int32_t(0x80004005);
    });
    LoadDwmApi(&failing);
    EXPECT_FALSE(IsDwmCompositionEnabled());
    // Unloads the fake by hand, as this test has no fixture; the test without a library expects
    // composition to be unavailable.
    LoadDwmApi(nullptr);
    EXPECT_FALSE(IsDwmAvailable());
}

TEST(qeGDIPlus, NotPresentButColoursAndFormatsWork)
{
    // Only the difference is checked, because earlier calls in the same process may have raised
    // the counter.
    const int32_t attempts = GPLoadAttempts();
    EXPECT_FALSE(GPCheckAvailable(false));
    EXPECT_FALSE(GPCheckAvailable(false));
    EXPECT_EQ(GPLoadAttempts(), attempts + 2); // tried again each time
    // clNone gives 0 whatever the alpha, here 200.
    EXPECT_EQ(MakeGPColor(clNone, 200), 0u);
    // The alpha takes the top byte, 128 being 0x80, followed by red FF, green 00 and blue 00.
    EXPECT_EQ(MakeGPColor(clRed, 128), 0x80FF0000u);
    try {
        GPCheckStatus(OutOfMemory);
        FAIL();
    } catch (const EqeGdipException& e) {
        EXPECT_EQ(e.Status(), OutOfMemory);
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid operation in GDI+ (Code: 3)"));
    }
    EXPECT_NO_THROW(GPCheckStatus(Ok));
    EXPECT_THROW(GPCheckResult(false), EqeGdipException);
    QUuid id;
    // The encoder lookup reports failure through its status, while the canvas constructor below
    // throws.
    EXPECT_EQ(GPFindEncoderByMimeType(QStringLiteral("IMAGE/PNG"), id), GenericError);
    EXPECT_THROW(TqeGPPaintCanvas(), EqeGdipException);
    EXPECT_EQ(GPImageFormatFromRawFormat(GPRawFormatPng()), qeImagePng);
    // A known format without a kind of its own here falls back to bitmap; only the null id below
    // gives unknown.
    EXPECT_EQ(GPImageFormatFromRawFormat(GPRawFormatEmf()), qeImageBitmap);
    EXPECT_EQ(GPImageFormatFromRawFormat(QUuid()), qeImageUnknown);
    EXPECT_THROW(qeGetImageEncoder(qeImageUnknown), EqeException);
    EXPECT_EQ(GetClass(QStringLiteral("TqeGPPaintCanvas")), nullptr);
}
