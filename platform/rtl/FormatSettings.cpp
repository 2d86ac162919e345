/*
 * Fills the settings that number and date formatting read, either from a Qt locale or from two
 * fixed sets, and holds the shared instance. FromLocale derives the currency layouts from sample
 * amounts formatted by Qt, and the date and time pictures by translating Qt's patterns. The shared
 * instance is built from the system locale on first use and is handed out by reference, so
 * SetFormatSettings replaces its contents for everyone who holds it. The currency layout numbers
 * must match the tables in CurrencyText.
 */
#include "platform/rtl/FormatSettings.h"

#include <QLocale>

#include <utility>

namespace {

// Qt's date pattern letters differ from the picture dialect: months are "M",
// minutes "m", 24-hour "H", literals single-quoted.
QString PictureFromQtPattern(const QString& pattern)
{
    // The pattern is translated in one pass, so a letter already changed is not changed again:
    // "HH:mm" becomes "hh:nn", and the 'm' made from 'M' never turns into 'n'.
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            if (i + 1 < pattern.size() && pattern[i + 1] == u'\'' && !quoted) {
                out += u'\'';
                ++i;
                continue;
            }
            // Literals change from single to double quotes: "d 'de' MMMM" becomes "d "de" mmmm".
            quoted = !quoted;
            out += u'"';
            continue;
        }
        // Text inside a literal is copied untouched; otherwise an 'M' or 't' in a word would be
        // altered or lost.
        if (quoted) {
            out += c;
            continue;
        }
        switch (c.unicode()) {
        case u'M': out += u'm'; break;
        case u'm': out += u'n'; break;
        case u'H': out += u'h'; break;
        case u'a':
        case u'A':
            // Qt writes the marker with one letter or two, "a" or "ap" in either case; the second
            // letter is swallowed so that one AMPM comes out.
            if (i + 1 < pattern.size() && (pattern[i + 1] == u'p' || pattern[i + 1] == u'P'))
                ++i;
            out += QStringLiteral("AMPM");
            break;
        case u't': break;  // time-zone names have no counterpart
        default: out += c;
        }
    }
    // Dropping a zone mark leaves the blank before it, which trimming removes: "HH:mm:ss t" ends
    // as "hh:nn:ss".
    return out.trimmed();
}

// Takes the first character that is not a letter, a quote or a blank: '/' from "dd/MM/yyyy", '.'
// from "d. M. yyyy". A pattern without one gives the fallback.
QChar SeparatorIn(const QString& pattern, QChar fallback)
{
    for (QChar c : pattern)
        if (!c.isLetter() && c != u'\'' && c != u'"' && !c.isSpace())
            return c;
    return fallback;
}

}  // namespace

namespace {

// The countries whose conventions the program meets; any other is unknown.
int CountryCodeOf(QLocale::Territory territory)
{
    static const std::pair<QLocale::Territory, int> codes[] = {
        {QLocale::Brazil, 55},        {QLocale::Portugal, 351},    {QLocale::Angola, 244},
        {QLocale::Mozambique, 258},   {QLocale::UnitedStates, 1},  {QLocale::Canada, 2},
        {QLocale::UnitedKingdom, 44}, {QLocale::Spain, 34},        {QLocale::France, 33},
        {QLocale::Germany, 49},       {QLocale::Italy, 39},        {QLocale::Argentina, 54},
        {QLocale::Mexico, 52},        {QLocale::Chile, 56},        {QLocale::Colombia, 57},
        {QLocale::Uruguay, 598},      {QLocale::Paraguay, 595},    {QLocale::Netherlands, 31},
        {QLocale::Japan, 81},         {QLocale::China, 86},
    };
    for (const auto& [known, code] : codes)
        if (known == territory)
            return code;
    // The same number as for the United States, so callers cannot tell an unlisted territory from
    // that one.
    return 1;
}

}  // namespace

TFormatSettings TFormatSettings::FromLocale(const QLocale& locale)
{
    TFormatSettings s;
    s.LocaleName = locale.name();
    s.CountryCode = CountryCodeOf(locale.territory());
    s.CurrencyString = locale.currencySymbol(QLocale::CurrencySymbol);
    // A sample amount without decimals shows on which side the symbol stands and whether a blank
    // parts it from the digit.
    const QString positive = locale.toCurrencyString(1.0, s.CurrencyString, 0);
    const bool symbolFirst = positive.startsWith(s.CurrencyString);
    // Locales often use the no-break space 0xA0 here, so both kinds count.
    const bool spaced = positive.contains(QChar(u' ')) || positive.contains(QChar(0xA0));
    // Side and blank add up to the index of CurrencyText's positive table: symbol first with a
    // blank is 0 + 2, the layout "$ 1".
    s.CurrencyFormat = static_cast<uint8_t>((symbolFirst ? 0 : 1) + (spaced ? 2 : 0));
    const QString negative = locale.toCurrencyString(-1.0, s.CurrencyString, 0);
    // Three shapes are told apart: parentheses, a leading minus, and anything else. Side and blank
    // come from the positive sample. Each number picks the matching row of CurrencyText's negative
    // table, for example 14 for "($ 1)", 9 for "-$ 1" and 13 for "1- $".
    if (negative.startsWith(u'('))
        s.NegCurrFormat = symbolFirst ? (spaced ? 14 : 0) : (spaced ? 15 : 4);
    else if (negative.startsWith(u'-'))
        s.NegCurrFormat = symbolFirst ? (spaced ? 9 : 1) : (spaced ? 8 : 5);
    else
        s.NegCurrFormat = symbolFirst ? (spaced ? 12 : 2) : (spaced ? 13 : 6);
    // The same for each locale, not read from it.
    s.CurrencyDecimals = 2;
    // Qt returns a string, but the settings hold one character: the first is kept, and an empty
    // string gives the default.
    s.ThousandSeparator = locale.groupSeparator().isEmpty() ? QChar(u',') : locale.groupSeparator()[0];
    s.DecimalSeparator = locale.decimalPoint().isEmpty() ? QChar(u'.') : locale.decimalPoint()[0];
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
    s.DateSeparator = SeparatorIn(shortDate, u'/');
    s.TimeSeparator = SeparatorIn(shortTime, u':');
    // A list of numbers could not be split if its separator were also the decimal one, so a
    // decimal comma calls for a semicolon.
    s.ListSeparator = s.DecimalSeparator == u',' ? QChar(u';') : QChar(u',');
    s.ShortDateFormat = PictureFromQtPattern(shortDate);
    s.LongDateFormat = PictureFromQtPattern(locale.dateFormat(QLocale::LongFormat));
    s.ShortTimeFormat = PictureFromQtPattern(shortTime);
    s.LongTimeFormat = PictureFromQtPattern(locale.timeFormat(QLocale::LongFormat));
    s.TimeAMString = locale.amText();
    s.TimePMString = locale.pmText();
    for (int m = 0; m < 12; ++m) {
        // Qt numbers months from 1, the arrays start at 0.
        s.ShortMonthNames[m] = locale.monthName(m + 1, QLocale::ShortFormat);
        s.LongMonthNames[m] = locale.monthName(m + 1, QLocale::LongFormat);
    }
    // Index 0 is Sunday, the order PtBR and Invariant use too.
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d;  // Qt counts Monday as 1 and Sunday as 7
        s.ShortDayNames[d] = locale.dayName(qtDay, QLocale::ShortFormat);
        s.LongDayNames[d] = locale.dayName(qtDay, QLocale::LongFormat);
    }
    return s;
}

TFormatSettings TFormatSettings::PtBR()
{
    TFormatSettings s;
    s.LocaleName = QStringLiteral("pt_BR");
    s.CountryCode = 55;
    s.CurrencyString = QStringLiteral("R$");
    // Layouts "$ 1" and "-$ 1" of CurrencyText, so amounts read R$ 10,00 and -R$ 10,00.
    s.CurrencyFormat = 2;
    s.NegCurrFormat = 9;
    s.CurrencyDecimals = 2;
    s.ThousandSeparator = u'.';
    s.DecimalSeparator = u',';
    s.DateSeparator = u'/';
    s.TimeSeparator = u':';
    s.ListSeparator = u';';
    s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    // The word "de" is quoted so that its 'd' is not taken for a day mark.
    s.LongDateFormat = QStringLiteral("dddd, d \"de\" mmmm \"de\" yyyy");
    s.ShortTimeFormat = QStringLiteral("hh:nn");
    s.LongTimeFormat = QStringLiteral("hh:nn:ss");
    s.TimeAMString = QString();
    s.TimePMString = QString();
    s.ShortMonthNames = {u"jan"_qs, u"fev"_qs, u"mar"_qs, u"abr"_qs, u"mai"_qs, u"jun"_qs,
                         u"jul"_qs, u"ago"_qs, u"set"_qs, u"out"_qs, u"nov"_qs, u"dez"_qs};
    s.LongMonthNames = {u"janeiro"_qs, u"fevereiro"_qs, u"março"_qs,   u"abril"_qs,
                        u"maio"_qs,    u"junho"_qs,     u"julho"_qs,   u"agosto"_qs,
                        u"setembro"_qs, u"outubro"_qs,  u"novembro"_qs, u"dezembro"_qs};
    s.ShortDayNames = {u"dom"_qs, u"seg"_qs, u"ter"_qs, u"qua"_qs, u"qui"_qs, u"sex"_qs, u"sáb"_qs};
    s.LongDayNames = {u"domingo"_qs,      u"segunda-feira"_qs, u"terça-feira"_qs, u"quarta-feira"_qs,
                      u"quinta-feira"_qs, u"sexta-feira"_qs,   u"sábado"_qs};
    s.TwoDigitYearCenturyWindow = 50;
    return s;
}

// Fixed English conventions that do not depend on the system. LocaleName and CountryCode are not
// set here and keep the defaults of TFormatSettings.
TFormatSettings TFormatSettings::Invariant()
{
    TFormatSettings s;
    // U+00A4 is the generic currency sign, which names no particular currency.
    s.CurrencyString = QStringLiteral("\u00A4");
    // Layout 0 in both tables: the sign directly before the number, with negative amounts in
    // parentheses.
    s.CurrencyFormat = 0;
    s.NegCurrFormat = 0;
    s.CurrencyDecimals = 2;
    s.ThousandSeparator = u',';
    s.DecimalSeparator = u'.';
    s.DateSeparator = u'/';
    s.TimeSeparator = u':';
    s.ListSeparator = u',';
    s.ShortDateFormat = QStringLiteral("mm/dd/yyyy");
    s.LongDateFormat = QStringLiteral("dddd, dd mmmmm yyyy");
    s.ShortTimeFormat = QStringLiteral("hh:nn");
    s.LongTimeFormat = QStringLiteral("hh:nn:ss");
    s.TimeAMString = QStringLiteral("AM");
    s.TimePMString = QStringLiteral("PM");
    s.ShortMonthNames = {u"Jan"_qs, u"Feb"_qs, u"Mar"_qs, u"Apr"_qs, u"May"_qs, u"Jun"_qs,
                         u"Jul"_qs, u"Aug"_qs, u"Sep"_qs, u"Oct"_qs, u"Nov"_qs, u"Dec"_qs};
    s.LongMonthNames = {u"January"_qs, u"February"_qs, u"March"_qs,     u"April"_qs,
                        u"May"_qs,     u"June"_qs,     u"July"_qs,      u"August"_qs,
                        u"September"_qs, u"October"_qs, u"November"_qs, u"December"_qs};
    s.ShortDayNames = {u"Sun"_qs, u"Mon"_qs, u"Tue"_qs, u"Wed"_qs, u"Thu"_qs, u"Fri"_qs, u"Sat"_qs};
    s.LongDayNames = {u"Sunday"_qs,   u"Monday"_qs, u"Tuesday"_qs, u"Wednesday"_qs,
                      u"Thursday"_qs, u"Friday"_qs, u"Saturday"_qs};
    s.TwoDigitYearCenturyWindow = 50;
    return s;
}

TFormatSettings& FormatSettings()
{
    // Initialised once, on the first call; a later change of the system locale is not picked up.
    // The reference is writable, so callers can also change single fields for the whole program.
    static TFormatSettings settings = TFormatSettings::FromLocale(QLocale::system());
    return settings;
}

// Assigns into the shared instance, so references already taken stay valid and see the new values.
// Formatters that default to FormatSettings() use them from their next call.
void SetFormatSettings(const TFormatSettings& settings) { FormatSettings() = settings; }
