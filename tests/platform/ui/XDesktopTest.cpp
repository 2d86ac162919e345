// What the X desktop tells the program, off X (Qt's offscreen platform), and
// the reading of a settings manager's XSETTINGS bytes, whatever they hold.

#include "platform/ui/XDesktop.h"
#include "tests/platform/ui/XSettingsBytes.h"

#include <QWidget>

#include <gtest/gtest.h>

using XSettingsTest::Property;
using XSettingsTest::TColour;

TEST(XDesktop, AnIntegerSettingIsFoundAmongOthersInEitherByteOrder)
{
    const std::vector<XSettingsTest::TSetting> settings{
        {"Net/ThemeName", QByteArray("Adwaita")},
        {"Gtk/CursorThemeSize", 24},
        {"Gtk/ColorScheme", TColour{1, 2, 3, 0xffff}},
        {"Net/EnableEventSounds", 0},
        {"Net/EnableInputFeedbackSounds", 1},
        {"Xft/DPI", -1},
    };
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "most significant byte first" : "least significant byte first");
        const QByteArray bytes = Property(settings, bigEndian);
        EXPECT_EQ(XSettingsInteger(bytes, "Net/EnableEventSounds"), 0);
        EXPECT_EQ(XSettingsInteger(bytes, "Net/EnableInputFeedbackSounds"), 1);
        EXPECT_EQ(XSettingsInteger(bytes, "Gtk/CursorThemeSize"), 24);
        EXPECT_EQ(XSettingsInteger(bytes, "Xft/DPI"), -1);
        // A string or a colour is not an integer; a name must match whole.
        EXPECT_EQ(XSettingsInteger(bytes, "Net/ThemeName"), std::nullopt);
        EXPECT_EQ(XSettingsInteger(bytes, "Gtk/ColorScheme"), std::nullopt);
        EXPECT_EQ(XSettingsInteger(bytes, "Net/EnableEventSound"), std::nullopt);
        EXPECT_EQ(XSettingsInteger(bytes, "Net/NoSuchSetting"), std::nullopt);
    }
}

TEST(XDesktop, SettingsBytesCutShortOrMalformedGiveNoValueAndAreNotOverRead)
{
    const QByteArray whole = Property({{"Net/ThemeName", QByteArray("Adwaita")}, {"Net/EnableEventSounds", 0}});
    ASSERT_EQ(XSettingsInteger(whole, "Net/EnableEventSounds"), 0);
    // Every shorter prefix, each a copy of its own, so that a read past its
    // end is the sanitizer's to catch.
    for (qsizetype length = 0; length < whole.size(); ++length) {
        const QByteArray cut(whole.constData(), length);
        EXPECT_EQ(XSettingsInteger(cut, "Net/EnableEventSounds"), std::nullopt) << length << " bytes";
    }
    QByteArray badOrder = whole;
    badOrder[0] = 2;
    EXPECT_EQ(XSettingsInteger(badOrder, "Net/EnableEventSounds"), std::nullopt);
    // More settings said than there are, a name longer than the bytes, and a
    // type no manager writes.
    QByteArray tooMany = whole;
    tooMany[8] = char(0xff);
    EXPECT_EQ(XSettingsInteger(tooMany, "Net/NoSuchSetting"), std::nullopt);
    QByteArray longName = whole;
    longName[14] = char(0xff);
    longName[15] = char(0xff);
    EXPECT_EQ(XSettingsInteger(longName, "Net/EnableEventSounds"), std::nullopt);
    QByteArray unknownType = whole;
    unknownType[12] = 7;
    EXPECT_EQ(XSettingsInteger(unknownType, "Net/EnableEventSounds"), std::nullopt);
}

TEST(XDesktop, OffXThereIsNoFrameNoSelectionAndNoSetting)
{
    QWidget window;
    EXPECT_EQ(ExpectedFrameExtents(window), std::nullopt);
    window.show();
    EXPECT_EQ(AnnouncedFrameExtents(window), std::nullopt);
    EXPECT_FALSE(SelectionOwned("_XSETTINGS_S0"));
    EXPECT_EQ(DesktopIntegerSetting("Net/EnableEventSounds"), std::nullopt);
    NoteGeometryRequest(window);
}
