// The style services over the visual-styles library, and the fixed
// operating-system profile.

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/TextDraw.h"
#include "platform/rtl/OSVersion.h"
#include "platform/ui/Themes.h"
#include "tests/support/ui/RecordingStyles.h"

#include <gtest/gtest.h>

namespace {

using UiTest::TRecordingStyles;

// The services of the program follow the library's switch: on, a style
// paints (the application is themed); off, the classic road, and nothing
// is drawn by a style.
TEST(ThemesTest, TheSystemStyleIsEnabledWhileTheLibraryIsSwitchedOn)
{
    // The reference is taken once, ahead of both switch settings, so the checks in the loop hold
    // only if the services ask for the library at the time of the call instead of keeping an early
    // answer.
    TCustomStyleServices& s = StyleServices();
    EXPECT_EQ(s.Name(), "Windows");
    EXPECT_TRUE(s.IsSystemStyle());
    // Colours come back as they went in: symbolic ones such as clBtnFace stay symbolic, 0x123456
    // stays a plain value and clNone stays clNone.
    for (TColor c : {clBtnFace, clWindow, clRed, clNone, static_cast<TColor>(0x123456)})
        EXPECT_EQ(s.GetSystemColor(c), c);
    for (const char* value : {"on", "off"}) {
        SCOPED_TRACE(value);
        // The switch lives for one pass of the loop and must be set before Available and Enabled
        // are asked.
        UiTest::TVisualStylesSwitch styles(value);
        // QByteArray compares the characters; comparing the two char pointers directly would
        // compare addresses.
        const bool on = QByteArray(value) == "on";
        EXPECT_EQ(s.Available(), on);
        EXPECT_EQ(s.Enabled(), on);
        // The style's push button over a white sheet, or nothing.
        TBitmap sheet(40, 20);
        // A known white ground is what lets the pixel count below tell painting from no painting.
        sheet.GetCanvas()->FillSolidRect({0, 0, 40, 20}, clWhite);
        EXPECT_EQ(s.DrawElement(*sheet.GetCanvas(), GetElementDetails(tbPushButtonNormal), {0, 0, 40, 20}), on);
        // One row through the middle (y = 10 of 20) is enough: a painted button leaves at least
        // one pixel there that is not white.
        int32_t changed = 0;
        for (int32_t x = 0; x < 40; ++x)
            changed += sheet.GetCanvas()->GetPixel(x, 10) != clWhite;
        EXPECT_EQ(changed > 0, on);
    }
}

// Each element goes to its class, part and state; the theme opened for it
// is closed again; an inactive style or no library draws nothing and says so.
TEST(ThemesTest, ElementsReachTheLibraryAsClassPartAndState)
{
    // Declared before the scope that receives its exports, so it is destroyed after it and the
    // table outlives its user.
    TRecordingStyles styles;
    UiTest::TStyleServicesScope scope(&styles.Exports());
    TCustomStyleServices& s = StyleServices();
    EXPECT_TRUE(s.Available());
    EXPECT_TRUE(s.Enabled());
    // A state of a button changes the state number and leaves the part at 1, so pressed is part 1,
    // state 3. The status bar's elements differ by part and carry state 0, with the root as part
    // 0.
    const struct {
        TThemedElementDetails Details;
        const char* Class;
        int32_t Part, State;
    } cases[] = {
        {GetElementDetails(tbPushButtonNormal), "BUTTON", 1, 1},
        {GetElementDetails(tbPushButtonHot), "BUTTON", 1, 2},
        {GetElementDetails(tbPushButtonPressed), "BUTTON", 1, 3},
        {GetElementDetails(tbPushButtonDisabled), "BUTTON", 1, 4},
        {GetElementDetails(tbPushButtonDefaulted), "BUTTON", 1, 5},
        {GetElementDetails(tsStatusRoot), "STATUS", 0, 0},
        {GetElementDetails(tsPane), "STATUS", 1, 0},
        {GetElementDetails(tsGripperPane), "STATUS", 2, 0},
        {GetElementDetails(tsGripper), "STATUS", 3, 0},
    };
    TBitmap sheet(30, 30);
    TCanvas& canvas = *sheet.GetCanvas();
    // The clip ends at x = 10 while the element reaches from 2 to 20, so x = 9 lies in both and x
    // = 12 in the element alone.
    const TRect clip{0, 0, 10, 30};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Class + std::to_string(c.Part) + std::to_string(c.State));
        // The recorder is shared by the cases; without clearing, the count of two calls would hold
        // from the first case only.
        styles.Calls.clear();
        EXPECT_TRUE(s.DrawElement(canvas, c.Details, {2, 3, 20, 25}, &clip));
        EXPECT_TRUE(s.DrawText(canvas, c.Details, QStringLiteral("Pronto"), {4, 5, 28, 20}, DT_SINGLELINE));
        // An assertion that stops the test, because the checks below index calls 0 and 1.
        ASSERT_EQ(styles.Calls.size(), 2u);
        for (const UiTest::TStyleCall& call : styles.Calls) {
            EXPECT_EQ(call.Class, QLatin1String(c.Class));
            EXPECT_EQ(call.Part, c.Part);
            EXPECT_EQ(call.State, c.State);
        }
        // Calls are kept in the order they were made: the element's background first, its text
        // second, each with its own rectangle.
        EXPECT_EQ(styles.Calls[0].Rect, TRect(2, 3, 20, 25));
        EXPECT_EQ(styles.Calls[1].Rect, TRect(4, 5, 28, 20));
        EXPECT_EQ(styles.Calls[1].Text, QStringLiteral("Pronto"));
        EXPECT_EQ(styles.Calls[1].Flags, uint32_t(DT_SINGLELINE));
        // Drawn within the clip only.
        EXPECT_EQ(canvas.GetPixel(9, 10), TRecordingStyles::PartColor(c.Part, c.State));
        // At x = 12 the element would have painted if the clip had been dropped on the way to the
        // library.
        EXPECT_NE(canvas.GetPixel(12, 10), TRecordingStyles::PartColor(c.Part, c.State));
        // Wipes this case's colour so the next one cannot pass or fail on leftover pixels.
        canvas.FillSolidRect({0, 0, 30, 30}, clWhite);
        EXPECT_EQ(styles.OpenThemes, 0);
    }
    styles.Calls.clear();
    const TRect under{1, 2, 3, 4};
    EXPECT_TRUE(s.DrawParentBackground(nullptr, canvas, &under));
    ASSERT_EQ(styles.Calls.size(), 1u);
    EXPECT_EQ(styles.Calls[0].Rect, under);

    // Inactive is not the same as absent: the library is still Available, but Enabled turns false
    // and the three drawing calls return false.
    styles.Active = false;
    // Emptied here so that the empty list below proves the refused calls stopped before reaching
    // the library.
    styles.Calls.clear();
    EXPECT_FALSE(s.Enabled());
    EXPECT_TRUE(s.Available());
    EXPECT_FALSE(s.DrawElement(canvas, GetElementDetails(tsPane), {0, 0, 9, 9}));
    EXPECT_FALSE(s.DrawText(canvas, GetElementDetails(tsPane), QStringLiteral("x"), {0, 0, 9, 9}, 0));
    EXPECT_FALSE(s.DrawParentBackground(nullptr, canvas, &under));
    EXPECT_TRUE(styles.Calls.empty());

    // A null export table plays the absent library, and now Available is false too. The services
    // are fetched again instead of through s, which was taken under the outer scope.
    UiTest::TStyleServicesScope none(nullptr);
    EXPECT_FALSE(StyleServices().Available());
    EXPECT_FALSE(StyleServices().Enabled());
    EXPECT_FALSE(StyleServices().DrawElement(canvas, GetElementDetails(tsPane), {0, 0, 9, 9}));
}

TEST(ThemesTest, ColourTablesFollowTheClassicLook)
{
    TCustomStyleServices& s = StyleServices();
    // Pressed and hot texts keep the colour of the normal one; disabled, selected and inactive
    // texts are the ones that depart from it, to clGrayText, clHighlightText and
    // clInactiveCaptionText.
    const struct {
        TStyleFont font;
        TColor color;
    } fonts[] = {
        {sfButtonTextNormal, clBtnText},      {sfButtonTextDisabled, clGrayText},
        {sfButtonTextPressed, clBtnText},     {sfStatusPanelTextNormal, clBtnText},
        {sfStatusPanelTextDisabled, clGrayText}, {sfTabTextActiveNormal, clBtnText},
        {sfEditBoxTextNormal, clWindowText},  {sfEditBoxTextSelected, clHighlightText},
        {sfListItemTextSelected, clHighlightText}, {sfMenuItemTextNormal, clMenuText},
        {sfMenuItemTextHot, clMenuText},      {sfPopupMenuItemTextSelected, clHighlightText},
        {sfCaptionTextNormal, clCaptionText}, {sfCaptionTextInactive, clInactiveCaptionText},
        {sfGridItemFixedPressed, clBtnText},  {sfGridItemNormal, clWindowText},
        {sfHeaderSectionTextPressed, clBtnText}, {sfWindowTextNormal, clWindowText},
    };
    for (const auto& f : fonts)
        EXPECT_EQ(s.GetStyleFontColor(f.font), f.color) << GetEnumName(f.font).toStdString();
    // No text may ever come out invisible.
    for (int i = 0; i <= sfWindowTextNormal; ++i)
        EXPECT_NE(s.GetStyleFontColor(static_cast<TStyleFont>(i)), clNone);
    EXPECT_EQ(s.GetStyleColor(scButtonNormal), clBtnFace);
    EXPECT_EQ(s.GetStyleColor(scPanel), clBtnFace);
    EXPECT_EQ(s.GetStyleColor(scEdit), clWindow);
    // A disabled edit takes the button face, not the window colour of an enabled one.
    EXPECT_EQ(s.GetStyleColor(scEditDisabled), clBtnFace);
    EXPECT_EQ(s.GetStyleColor(scBorder), clWindowFrame);
}

// Overrides the three answers the test can tell apart from the system style's and inherits the
// rest. Black for whatever colour is asked cannot be confused with the system style, which returns
// the colour it was given.
class TDarkStyle : public TCustomStyleServices {
public:
    QString Name() const override { return QStringLiteral("Dark"); }
    bool IsSystemStyle() const override { return false; }
    TColor GetSystemColor(TColor) const override { return clBlack; }
};

TEST(ThemesTest, ATestCanInstallAnotherStyleAndRestoreTheStandIn)
{
    // The unique_ptr hands the style over, so the test keeps no pointer to it.
    SetStyleServices(std::make_unique<TDarkStyle>());
    EXPECT_EQ(StyleServices().Name(), "Dark");
    EXPECT_EQ(StyleServices().GetSystemColor(clBtnFace), clBlack);
    // Null brings the system style back. The services are shared by the whole process, so leaving
    // the dark style in place would break other tests that expect "Windows".
    SetStyleServices(nullptr);
    EXPECT_EQ(StyleServices().Name(), "Windows");
    EXPECT_TRUE(StyleServices().IsSystemStyle());
}

TEST(ThemesTest, OperatingSystemProfileIsWindows7)
{
    EXPECT_TRUE(OSVersion().NtPlatform);
    EXPECT_EQ(OSVersion().Major, 6u);
    EXPECT_EQ(OSVersion().Minor, 1u);
    // The major number decides before the minor: 5.1 passes because 6 is above 5, 6.2 fails on the
    // minor, and 10 fails on the major. A call without a minor, as in CheckWin32Version(6), asks
    // for 6.0.
    EXPECT_TRUE(CheckWin32Version(5, 1));
    EXPECT_TRUE(CheckWin32Version(6, 1));
    EXPECT_TRUE(CheckWin32Version(6));
    EXPECT_FALSE(CheckWin32Version(6, 2));
    EXPECT_FALSE(CheckWin32Version(10));
}

}  // namespace
