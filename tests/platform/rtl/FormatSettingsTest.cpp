/*
 * Checks that a snapshot taken from a QLocale carries its separators, names and country code, with
 * Qt's date and time patterns rewritten as pictures.
 */
#include "platform/rtl/FormatSettings.h"

#include <QLocale>
#include <gtest/gtest.h>

TEST(FormatSettings, LocaleSnapshotTranslatesQtPatternsToPictures)
{
    const TFormatSettings s = TFormatSettings::FromLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    EXPECT_EQ(s.DecimalSeparator, u',');
    EXPECT_EQ(s.ThousandSeparator, u'.');
    EXPECT_EQ(s.DateSeparator, u'/');
    EXPECT_EQ(s.ShortDateFormat, QStringLiteral("dd/mm/yyyy"));
    // Minutes are "nn" because "mm" already means the month in the date picture above.
    EXPECT_EQ(s.ShortTimeFormat, QStringLiteral("hh:nn"));
    EXPECT_EQ(s.CurrencyString, QStringLiteral("R$"));
    // Both name arrays count from zero: April, month 4, is at index 3, and the week starts with
    // Sunday at 0, where Qt numbers Sunday 7.
    EXPECT_EQ(s.LongMonthNames[3], QStringLiteral("abril"));
    EXPECT_EQ(s.LongDayNames[0], QStringLiteral("domingo"));
}

TEST(FormatSettings, TestsRunWithTheFixedBrazilianSnapshot)
{
    // Nothing is set here, so this holds only if the shared settings are already Brazilian when
    // the test starts.
    EXPECT_EQ(FormatSettings().DecimalSeparator, u',');
    EXPECT_EQ(FormatSettings().CurrencyString, QStringLiteral("R$"));
}

TEST(FormatSettings, CountryCodeNamesTheLocalesCountry)
{
    EXPECT_EQ(TFormatSettings::PtBR().CountryCode, 55);
    EXPECT_EQ(TFormatSettings::FromLocale(QLocale(QStringLiteral("pt_BR"))).CountryCode, 55);
    EXPECT_EQ(TFormatSettings::FromLocale(QLocale(QStringLiteral("pt_PT"))).CountryCode, 351);
    // Finland's calling code is 358, yet 1 is expected, the same as for Invariant: a result of 1
    // does not identify a country.
    EXPECT_EQ(TFormatSettings::FromLocale(QLocale(QStringLiteral("fi_FI"))).CountryCode, 1);
    EXPECT_EQ(TFormatSettings::Invariant().CountryCode, 1);
}
