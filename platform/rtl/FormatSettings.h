#pragma once
// The user's number, currency and date conventions. The program takes one
// snapshot of the locale at start; everything shown to the user formats through
// it, everything stored formats through Invariant() instead.

#include <QChar>
#include <QString>
#include <array>
#include <cstdint>

class QLocale;

struct TFormatSettings {
    QString CurrencyString;
    uint8_t CurrencyFormat = 0;   // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    uint8_t NegCurrFormat = 0;    // the sixteen Windows negative-currency layouts
    uint8_t CurrencyDecimals = 2;
    QChar ThousandSeparator;
    QChar DecimalSeparator;
    QChar DateSeparator;
    QChar TimeSeparator;
    QChar ListSeparator;
    QString ShortDateFormat;
    QString LongDateFormat;
    QString TimeAMString;
    QString TimePMString;
    QString ShortTimeFormat;
    QString LongTimeFormat;
    std::array<QString, 12> ShortMonthNames;
    std::array<QString, 12> LongMonthNames;
    std::array<QString, 7> ShortDayNames;  // Sunday first
    std::array<QString, 7> LongDayNames;
    int TwoDigitYearCenturyWindow = 50;
    // The locale whose collation orders texts ("pt_BR"; "C" for the invariant one).
    QString LocaleName = QStringLiteral("C");
    // The country's telephone code, as documents name a country (55 Brazil,
    // 1 when the country is not known).
    int CountryCode = 1;

    // Conventions read from a Qt locale, with its date patterns translated to
    // the picture dialect of FormatDateTime.
    static TFormatSettings FromLocale(const QLocale& locale);
    // Fixed Brazilian Portuguese conventions as Windows reports them; tests
    // format against this so their expectations do not depend on the machine.
    static TFormatSettings PtBR();
    // Locale-independent conventions for files and streams.
    static TFormatSettings Invariant();
};

// The process-wide snapshot (taken from the system locale on first use).
TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& settings);
