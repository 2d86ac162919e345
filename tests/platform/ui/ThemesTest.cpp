// The style-services stand-in and the fixed operating-system profile.

#include "platform/rtl/OSVersion.h"
#include "platform/ui/Themes.h"

#include <gtest/gtest.h>

namespace {

TEST(ThemesTest, StandInIsTheDisabledSystemStyleNamedWindows)
{
    TCustomStyleServices& s = StyleServices();
    EXPECT_EQ(s.Name(), "Windows");
    EXPECT_FALSE(s.Enabled());
    EXPECT_FALSE(s.Available());
    EXPECT_TRUE(s.IsSystemStyle());
    for (TColor c : {clBtnFace, clWindow, clRed, clNone, static_cast<TColor>(0x123456)})
        EXPECT_EQ(s.GetSystemColor(c), c);
}

TEST(ThemesTest, ColourTablesFollowTheClassicLook)
{
    TCustomStyleServices& s = StyleServices();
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
    EXPECT_EQ(s.GetStyleColor(scEditDisabled), clBtnFace);
    EXPECT_EQ(s.GetStyleColor(scBorder), clWindowFrame);
}

class TDarkStyle : public TCustomStyleServices {
public:
    QString Name() const override { return QStringLiteral("Dark"); }
    bool IsSystemStyle() const override { return false; }
    TColor GetSystemColor(TColor) const override { return clBlack; }
};

TEST(ThemesTest, ATestCanInstallAnotherStyleAndRestoreTheStandIn)
{
    SetStyleServices(std::make_unique<TDarkStyle>());
    EXPECT_EQ(StyleServices().Name(), "Dark");
    EXPECT_EQ(StyleServices().GetSystemColor(clBtnFace), clBlack);
    SetStyleServices(nullptr);
    EXPECT_EQ(StyleServices().Name(), "Windows");
    EXPECT_TRUE(StyleServices().IsSystemStyle());
}

TEST(ThemesTest, OperatingSystemProfileIsWindows7)
{
    EXPECT_TRUE(OSVersion().NtPlatform);
    EXPECT_EQ(OSVersion().Major, 6u);
    EXPECT_EQ(OSVersion().Minor, 1u);
    EXPECT_TRUE(CheckWin32Version(5, 1));
    EXPECT_TRUE(CheckWin32Version(6, 1));
    EXPECT_TRUE(CheckWin32Version(6));
    EXPECT_FALSE(CheckWin32Version(6, 2));
    EXPECT_FALSE(CheckWin32Version(10));
}

}  // namespace
