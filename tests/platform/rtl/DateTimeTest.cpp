/*
 * Checks date and time values stored as a double: whole days counted from 30 December 1899, with
 * the time of day as the fraction. The cases move from encoding and decoding through month
 * arithmetic and Qt conversions to formatting by picture and parsing of text. Before day zero the
 * fraction still adds time to the day, so -1.25 is 06:00 on day -1, and many cases guard this
 * rule. Parsing tables share ExpectParses, which tries the bool form on each text and the raising
 * form on the refused ones. Defaults are Brazilian, and tests that need others pass their own
 * settings.
 */
#include "platform/rtl/DateTime.h"

#include "platform/rtl/Exceptions.h"

#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

// Expected texts and values below were produced by Free Pascal with the same
// Brazilian conventions, except where a comment says the platform differs.

TFormatSettings Settings(const QString& shortDateFormat, QChar dateSeparator)
{
    // Starts from the Brazilian settings and changes only the date side. The format gives the
    // order of the parts and the separator is the character expected in the text, so callers set
    // both together.
    TFormatSettings s = TFormatSettings::PtBR();
    s.ShortDateFormat = shortDateFormat;
    s.DateSeparator = dateSeparator;
    return s;
}

// Holds the current date for cases where the parser fills in missing parts. The parser reads the
// clock by itself, so an instance should be created right before it is used.
struct Today {
    uint16_t Year = 0;
    uint16_t Month = 0;
    uint16_t Day = 0;
    Today() { DecodeDate(Date(), Year, Month, Day); }
};

template <typename E> auto Raises(const QString& message)
{
    // The matcher calls the function it is given, which is why callers wrap the raising call in a
    // lambda. It requires the exception type E and the whole message, compared as UTF-8.
    return testing::ThrowsMessage<E>(testing::StrEq(message.toStdString()));
}

// Expected is ignored when Ok is false; such rows carry 0 as a filler.
struct ParseCase {
    QString Text;
    bool Ok;
    TDateTime Expected;
};

// Each text parses to the expected value, or fails leaving the value alone
// and, through the raising form, names itself in the error.
void ExpectParses(const std::vector<ParseCase>& cases,
                  bool (*tryParse)(const QString&, TDateTime&, const TFormatSettings&),
                  TDateTime (*parse)(const QString&, const TFormatSettings&), const QString& what)
{
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        // No row may expect -7, since that value shows that a failed parse left the variable
        // alone.
        TDateTime value = -7;
        // Default arguments are lost when a function is called through a pointer, so the current
        // settings are passed explicitly.
        EXPECT_EQ(tryParse(c.Text, value, FormatSettings()), c.Ok);
        EXPECT_EQ(value, c.Ok ? c.Expected : -7);
        if (!c.Ok) {
            // The raising form is called only for refused texts, and its message is built from the
            // quoted text and the caller's noun phrase.
            EXPECT_THAT([&] { parse(c.Text, FormatSettings()); },
                        Raises<EConvertError>(u"'"_qs + c.Text + u"' não é uma "_qs + what));
        }
    }
}

} // namespace

TEST(DateTime, EncodeDateCountsDaysFrom1899December30)
{
    struct Case {
        int Year, Month, Day;
        TDateTime Serial;
        int DayOfWeek;
    };
    // Day zero is a Saturday, and weekdays run from 1 for Sunday to 7 for Saturday. 1 March 1900
    // is 61 because 1 January is 2 and 31 + 28 days follow; a leap day in 1900 would make it 62.
    const std::vector<Case> cases = {
        {1, 1, 1, -693593, 2},   {1600, 12, 31, -109206, 1}, {1899, 12, 29, -1, 6},   {1899, 12, 30, 0, 7},
        {1900, 1, 1, 2, 2},      {1900, 3, 1, 61, 5},        {2000, 2, 29, 36585, 3}, {2017, 4, 4, 42829, 3},
        {2100, 2, 28, 73109, 1}, {9999, 12, 31, 2958465, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1-%2-%3").arg(c.Year).arg(c.Month).arg(c.Day).toStdString());
        const TDateTime value = EncodeDate(c.Year, c.Month, c.Day);
        EXPECT_EQ(value, c.Serial);
        uint16_t y = 0, m = 0, d = 0, dow = 0;
        // Time moves a value away from zero on both sides, so 18:00 on day -1 is -1.75. Adding
        // 0.75 there would give -0.25, which is 06:00 on day zero.
        const TDateTime evening = value < 0 ? value - 0.75 : value + 0.75; // 18:00 of the same day
        // The return value tells whether the decoded year is a leap year, not whether decoding
        // succeeded.
        EXPECT_EQ(DecodeDateFully(evening, y, m, d, dow), IsLeapYear(c.Year));
        EXPECT_EQ(y, c.Year);
        EXPECT_EQ(m, c.Month);
        EXPECT_EQ(d, c.Day);
        EXPECT_EQ(dow, c.DayOfWeek);
        EXPECT_EQ(DayOfWeek(value), c.DayOfWeek);
    }
    // 13:05:07.089 is 46800000 + 300000 + 7000 + 89 milliseconds.
    EXPECT_EQ(EncodeTime(13, 5, 7, 89), 47107089.0 / MSecsPerDay);
}

TEST(DateTime, LeapYearsAndMonthLengths)
{
    // A century year is a leap year only when 400 divides it, so 1900 and 2100 are ordinary and
    // 2000 is not.
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(2016));
    EXPECT_FALSE(IsLeapYear(2017));
    EXPECT_FALSE(IsLeapYear(2100));
    EXPECT_EQ(DaysInAMonth(2016, 2), 29);
    EXPECT_EQ(DaysInAMonth(2017, 2), 28);
    EXPECT_EQ(DaysInAMonth(2017, 4), 30);
    EXPECT_EQ(DaysInAMonth(2017, 12), 31);
    // The half day shows that a time part does not disturb the month lookup.
    EXPECT_EQ(DaysInMonth(EncodeDate(2000, 2, 10) + 0.5), 29);
    EXPECT_THROW(DaysInAMonth(2017, 13), EConvertError);
}

TEST(DateTime, InvalidEncodesRaiseConvertErrors)
{
    // One struct serves both tables; date rows leave D unused.
    struct Case {
        int A, B, C, D;
    };
    // The last two years do not fit in 16 bits. 70000 cut to 16 bits would be 4464, an acceptable
    // year, so the range must be judged before any narrowing.
    const std::vector<Case> badDates = {{0, 1, 1, 0},     {10000, 1, 1, 0}, {2017, 0, 1, 0},
                                        {2017, 13, 1, 0}, {2017, 2, 29, 0}, {2017, 4, 31, 0},
                                        {2017, 4, 0, 0},  {-2017, 4, 4, 0}, {70000, 1, 1, 0}};
    for (const Case& c : badDates) {
        SCOPED_TRACE(QStringLiteral("%1-%2-%3").arg(c.A).arg(c.B).arg(c.C).toStdString());
        TDateTime value = 7;
        EXPECT_FALSE(TryEncodeDate(c.A, c.B, c.C, value));
        // The target keeps its former 7 when the date is refused.
        EXPECT_EQ(value, 7);
        EXPECT_THAT([&] { EncodeDate(c.A, c.B, c.C); },
                    Raises<EConvertError>(QStringLiteral("Argumento de data inválido")));
    }
    // Each row puts one part just past its limit. Second 60 is refused, so leap seconds cannot be
    // expressed.
    const std::vector<Case> badTimes = {
        {24, 0, 0, 0}, {23, 60, 0, 0}, {23, 59, 60, 0}, {23, 59, 59, 1000}, {-1, 0, 0, 0}};
    for (const Case& c : badTimes) {
        SCOPED_TRACE(QStringLiteral("%1:%2:%3.%4").arg(c.A).arg(c.B).arg(c.C).arg(c.D).toStdString());
        TDateTime value = 0;
        EXPECT_FALSE(TryEncodeTime(c.A, c.B, c.C, c.D, value));
        EXPECT_THAT([&] { EncodeTime(c.A, c.B, c.C, c.D); },
                    Raises<EConvertError>(QStringLiteral("Argumento de hora inválido")));
    }
}

TEST(DateTime, DecodingRoundsToMillisecondsAndReadsNegativeValuesAsThePlatform)
{
    struct Case {
        TDateTime Value;
        uint16_t Year, Month, Day, Hour, Min, Sec, MSec;
    };
    // The last millisecond of a day makes rounding visible: a little more must carry into the next
    // date.
    const TDateTime lastMs = EncodeDate(2017, 4, 4) + EncodeTime(23, 59, 59, 999);
    // -1.99999999 is 0.86 ms short of -2 and rounds to 23:59:59.999 on day -1. -1.9999999999 is
    // less than 0.01 ms short, so it becomes -2, midnight one calendar day earlier. On the
    // positive side, 0.4 ms after the last millisecond is dropped, while 0.6 ms moves to midnight
    // of 5 April.
    const std::vector<Case> cases = {
        {-1.25, 1899, 12, 29, 6, 0, 0, 0},
        {-0.75, 1899, 12, 30, 18, 0, 0, 0},
        {-1.99999999, 1899, 12, 29, 23, 59, 59, 999},
        {-1.9999999999, 1899, 12, 28, 0, 0, 0, 0}, // rounds to -2.0 as a whole
        {lastMs + 0.4 / MSecsPerDay, 2017, 4, 4, 23, 59, 59, 999},
        {lastMs + 0.6 / MSecsPerDay, 2017, 4, 5, 0, 0, 0, 0},
        {EncodeTime(1, 2, 3, 4) + 0.6 / MSecsPerDay, 1899, 12, 30, 1, 2, 3, 5},
        {MinDateTime, 1, 1, 1, 0, 0, 0, 0},
        {MaxDateTime, 9999, 12, 31, 23, 59, 59, 999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::number(c.Value, 'g', 17).toStdString());
        uint16_t y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, z = 0;
        // Date and time are decoded by separate calls, so both must apply the same rounding. If
        // only the time carried, the last millisecond of 4 April plus 0.6 ms would read as
        // midnight of 4 April, a day too early.
        DecodeDate(c.Value, y, m, d);
        DecodeTime(c.Value, h, n, s, z);
        EXPECT_EQ(std::vector<uint16_t>({y, m, d, h, n, s, z}),
                  std::vector<uint16_t>({c.Year, c.Month, c.Day, c.Hour, c.Min, c.Sec, c.MSec}));
    }
}

TEST(DateTime, ValuesOutsideTheCalendarRaise)
{
    // 2958466 would be 1 January 10000 and -693594 the day before 1 January of year 1. MaxDateTime
    // + 1e-8 is about 0.86 ms later and rounds up to that first invalid day, so the limit has to
    // hold after rounding too. NaN, the infinities and 1e300 cannot be converted to an integer in
    // C++ with a defined result, so they must be caught while still doubles.
    const std::vector<TDateTime> bad = {std::numeric_limits<double>::quiet_NaN(),
                                        std::numeric_limits<double>::infinity(),
                                        -std::numeric_limits<double>::infinity(),
                                        1e300,
                                        -1e300,
                                        2958466.0,
                                        MaxDateTime + 1e-8,
                                        -693594.0};
    for (TDateTime value : bad) {
        SCOPED_TRACE(QString::number(value, 'g', 17).toStdString());
        uint16_t y = 0, m = 0, d = 0;
        // Decoding, formatting and the Qt conversion must agree on which values are dates.
        EXPECT_THROW(DecodeDate(value, y, m, d), EConvertError);
        EXPECT_THROW(FormatDateTime(QStringLiteral("c"), value), EConvertError);
        EXPECT_THROW(DateTimeToQDateTime(value), EConvertError);
    }
    // The value appears in the message as a plain number because it has no date text.
    EXPECT_THAT([] { DayOfWeek(2958466.0); },
                Raises<EConvertError>(QStringLiteral("'2958466' não é uma data e hora válida")));
}

TEST(DateTime, IncMonthKeepsTheTimeAndCutsTheDay)
{
    struct Case {
        TDateTime Value;
        int32_t Months;
        TDateTime Expected;
    };
    // A day the target month lacks becomes its last day: 31 March 2017 minus 13 months is 29
    // February 2016. For -1.25 the fraction must change sign when the result crosses day zero. 29
    // January 1900 is day 30, so 06:00 there is 30.25; carrying -0.25 over unchanged would give
    // 29.75, which is 18:00 on 28 January.
    const std::vector<Case> cases = {
        {EncodeDate(2017, 1, 31) + 0.25, 1, EncodeDate(2017, 2, 28) + 0.25},
        {EncodeDate(2016, 2, 29), -12, EncodeDate(2015, 2, 28)},
        {EncodeDate(2017, 3, 31), -13, EncodeDate(2016, 2, 29)},
        {EncodeDate(2017, 1, 15), 25, EncodeDate(2019, 2, 15)},
        {EncodeDate(2017, 1, 15), 0, EncodeDate(2017, 1, 15)},
        {-1.25, 1, 30.25}, // 1899-12-29 06:00 -> 1900-01-29 06:00
        {EncodeDate(1900, 1, 29) + 0.25, -1, -1.25},
        {EncodeDate(9999, 11, 30), 1, EncodeDate(9999, 12, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.Value).arg(c.Months).toStdString());
        // Taking the fraction off and adding it to another day can change the last bits, so a few
        // units of rounding are allowed.
        EXPECT_DOUBLE_EQ(IncMonth(c.Value, c.Months), c.Expected);
    }
    // Leaving the calendar by a single month at either end raises.
    EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 31), 1), EConvertError);
    EXPECT_THROW(IncMonth(EncodeDate(1, 1, 31), -1), EConvertError);
    // The smallest int32_t cannot be negated in its own type, so the month count needs care before
    // any sign change or sum.
    EXPECT_THROW(IncMonth(EncodeDate(2017, 1, 1), std::numeric_limits<int32_t>::min()), EConvertError);
}

TEST(DateTime, DateOfAndTimeOfSplitTheValue)
{
    EXPECT_EQ(DateOf(42829.75), 42829.0);
    EXPECT_EQ(TimeOf(42829.75), 0.75);
    // Both parts truncate toward zero and keep the sign, so they add up to the value again.
    // Rounding down would give -2 and 0.75 instead.
    EXPECT_EQ(DateOf(-1.25), -1.0);
    EXPECT_EQ(TimeOf(-1.25), -0.25);
}

TEST(DateTime, NowDateAndTimeFollowTheClock)
{
    // Two Qt readings enclose the call, so the test needs no tolerance and does not depend on how
    // long the call takes.
    const TDateTime before = QDateTimeToDateTime(QDateTime::currentDateTime());
    const TDateTime now = Now();
    const TDateTime after = QDateTimeToDateTime(QDateTime::currentDateTime());
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    // The date must carry no fraction.
    EXPECT_EQ(Date(), std::trunc(Date()));
    // The current moment lies less than a day after its own midnight.
    EXPECT_NEAR(Date(), now, 1.0);
    EXPECT_GE(Time(), 0.0);
    EXPECT_LT(Time(), 1.0);
}

TEST(DateTime, QtConversionsKeepTheWallClock)
{
    // All four time parts are non-zero and different, so a swapped or dropped part shows in the
    // results below.
    const TDateTime value = EncodeDate(2017, 4, 4) + EncodeTime(13, 5, 7, 89);
    EXPECT_EQ(DateTimeToQDate(value), QDate(2017, 4, 4));
    EXPECT_EQ(DateTimeToQTime(value), QTime(13, 5, 7, 89));
    EXPECT_EQ(DateTimeToQDateTime(value), QDateTime(QDate(2017, 4, 4), QTime(13, 5, 7, 89)));
    // The return trip is compared exactly, so the Qt side must combine day and time into the same
    // double as EncodeDate plus EncodeTime.
    EXPECT_EQ(QDateTimeToDateTime(QDateTime(QDate(2017, 4, 4), QTime(13, 5, 7, 89))), value);
    EXPECT_EQ(QDateToDateTime(QDate(2017, 4, 4)), EncodeDate(2017, 4, 4));
    EXPECT_EQ(QTimeToDateTime(QTime(13, 5, 7, 89)), EncodeTime(13, 5, 7, 89));

    // Before 1899-12-30 the fraction still counts forward from midnight.
    EXPECT_EQ(DateTimeToQDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    // The time has to be subtracted from a negative day: -1 - 0.25, not -1 + 0.25.
    EXPECT_EQ(QDateTimeToDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);

    // Sub-millisecond parts round, across midnight too.
    EXPECT_EQ(DateTimeToQTime(EncodeTime(1, 2, 3, 4) + 0.6 / MSecsPerDay), QTime(1, 2, 3, 5));
    // The date must carry together with the time when rounding reaches midnight.
    EXPECT_EQ(DateTimeToQDateTime(EncodeDate(2017, 4, 4) + EncodeTime(23, 59, 59, 999) + 0.6 / MSecsPerDay),
              QDateTime(QDate(2017, 4, 5), QTime(0, 0)));

    // Invalid Qt values raise instead of turning into some number, and so does a year that Qt
    // accepts but that lies beyond 9999.
    EXPECT_THROW(QDateToDateTime(QDate()), EConvertError);
    EXPECT_THROW(QDateToDateTime(QDate(10000, 1, 1)), EConvertError);
    EXPECT_THROW(QTimeToDateTime(QTime()), EConvertError);
    EXPECT_THROW(QDateTimeToDateTime(QDateTime()), EConvertError);
}

TEST(FormatDateTime, PicturesWithBrazilianSettings)
{
    struct Case {
        QString Picture;
        TDateTime Value;
        QString Expected;
    };
    // Day and month are both 4, so the pictures tell months from minutes (05) rather than days
    // from months.
    const TDateTime t = EncodeDate(2017, 4, 4) + EncodeTime(13, 5, 7, 89);
    const TDateTime day = EncodeDate(2017, 4, 4);
    // An m directly after an hour code means minutes, so hh:mm gives 13:05, but a second or day
    // code in between makes it the month again, as in "h d m". An am/pm code anywhere outside
    // quotes turns the h codes to twelve hours, even those before it, while tt keeps 13. Unquoted
    // letters are risky: in "d de mmmm" the second d is a day code and the e comes out as a
    // capital. A "c" omits the time after rounding, so -1.9999999999 shows the date alone.
    const std::vector<Case> cases = {
        {u"c"_qs, t, u"04/04/2017 13:05:07"_qs},
        {u"c"_qs, day, u"04/04/2017"_qs},
        {u"c"_qs, 0, u"30/12/1899"_qs},
        {u"c"_qs, -1.25, u"29/12/1899 06:00:00"_qs},
        {u"c"_qs, -0.75, u"30/12/1899 18:00:00"_qs},
        {u"c"_qs, -0.5, u"30/12/1899 12:00:00"_qs},
        {u"c"_qs, EncodeDate(1900, 1, 1), u"01/01/1900"_qs},
        {u"c"_qs, -1.99999999, u"29/12/1899 23:59:59"_qs},
        {u"c"_qs, -1.9999999999, u"28/12/1899"_qs},
        {u"c"_qs, EncodeDate(2017, 4, 4) + EncodeTime(23, 59, 59, 999) + 0.6 / 86400000, u"05/04/2017"_qs},
        {u"c"_qs, EncodeDate(2017, 4, 4) + EncodeTime(23, 59, 59, 999) + 0.4 / 86400000,
         u"04/04/2017 23:59:59"_qs},
        {u""_qs, t, u"04/04/2017 13:05:07"_qs},
        {u"d dd ddd dddd"_qs, t, u"4 04 ter terça-feira"_qs},
        {u"ddddd"_qs, t, u"04/04/2017"_qs},
        {u"dddddd"_qs, t, u"terça-feira, 4 de abril de 2017"_qs},
        {u"ddddddd"_qs, t, u"terça-feira, 4 de abril de 2017"_qs},
        {u"m mm mmm mmmm"_qs, t, u"4 04 abr abril"_qs},
        {u"mmmmm"_qs, t, u"abril"_qs},
        {u"dd \"de\" mmmmmmmm \"de\" yyyy"_qs, t, u"04 de abril de 2017"_qs},
        {u"Dddd MMM"_qs, t, u"terça-feira abr"_qs},
        {u"y yy yyy yyyy yyyyy"_qs, t, u"17 17 2017 2017 2017"_qs},
        {u"yy yyyy"_qs, EncodeDate(5, 1, 1), u"05 0005"_qs},
        {u"yyyy mm dd"_qs, EncodeDate(9999, 12, 31), u"9999 12 31"_qs},
        {u"d/m/yy"_qs, EncodeDate(2000, 2, 29), u"29/2/00"_qs},
        {u"dd/mm/yyyy"_qs, EncodeDate(1900, 3, 1), u"01/03/1900"_qs},
        {u"h hh n nn s ss z zz zzz"_qs, t, u"13 13 5 05 7 07 89 089 089"_qs},
        {u"hhh nnn sss zzzz"_qs, t, u"13 05 07 089"_qs},
        {u"z zzz"_qs, EncodeTime(1, 2, 3, 4), u"4 004"_qs},
        {u"t"_qs, t, u"13:05"_qs},
        {u"tt"_qs, t, u"13:05:07"_qs},
        {u"tt"_qs, EncodeTime(1, 2, 3, 4), u"01:02:03"_qs},
        {u"hh:nn am/pm"_qs, t, u"01:05 pm"_qs},
        {u"hh:nn AM/PM"_qs, t, u"01:05 PM"_qs},
        {u"h:nn Am/pM"_qs, t, u"1:05 pM"_qs},
        {u"h:nn a/p"_qs, t, u"1:05 p"_qs},
        {u"h:nn A/P"_qs, t, u"1:05 P"_qs},
        {u"h:nn ampm"_qs, t, u"1:05 "_qs},
        {u"h:nn AMPM"_qs, t, u"1:05 "_qs},
        {u"hh AM/PM"_qs, EncodeTime(12, 0, 0, 0), u"12 PM"_qs},
        {u"hh AM/PM"_qs, 0, u"12 AM"_qs},
        {u"h am/pm"_qs, EncodeTime(0, 30, 0, 0), u"12 am"_qs},
        {u"hh am/pm"_qs, EncodeTime(11, 59, 59, 999), u"11 am"_qs},
        {u"hh am/pm"_qs, EncodeTime(23, 0, 0, 0), u"11 pm"_qs},
        {u"a/p"_qs, EncodeTime(11, 59, 59, 999), u"a"_qs},
        {u"a/p hh"_qs, t, u"p 01"_qs},
        {u"tt am/pm"_qs, t, u"13:05:07 pm"_qs},
        {u"hh \"x\" tt am/pm"_qs, t, u"01 x 13:05:07 pm"_qs},
        {u"c a/p"_qs, t, u"04/04/2017 13:05:07 p"_qs},
        {u"h \"am/pm\" h am/pm"_qs, t, u"1 am/pm 1 pm"_qs},
        {u"DD/MM/YYYY HH:MM:SS"_qs, t, u"04/04/2017 13:05:07"_qs},
        {u"hh:mm"_qs, t, u"13:05"_qs},
        {u"h:m"_qs, t, u"13:5"_qs},
        {u"hh/mm"_qs, t, u"13/05"_qs},
        {u"H:M"_qs, t, u"13:5"_qs},
        {u"mm/dd"_qs, t, u"04/04"_qs},
        {u"mm:ss"_qs, t, u"04:07"_qs},
        {u"hh:nn:ss mm"_qs, t, u"13:05:07 04"_qs},
        {u"h:m:s m"_qs, t, u"13:5:7 4"_qs},
        {u"nn:mm"_qs, t, u"05:04"_qs},
        {u"h:nn:mm"_qs, t, u"13:05:04"_qs},
        {u"h d m"_qs, t, u"13 4 4"_qs},
        {u"hh nn mm"_qs, t, u"13 05 04"_qs},
        {u"'lit' \"x\" dd"_qs, t, u"lit x 04"_qs},
        {u"dd \"it's\" yy"_qs, t, u"04 it's 17"_qs},
        {u"dd 'it\"s' yy"_qs, t, u"04 it\"s 17"_qs},
        {u"\"a\"\"b\""_qs, t, u"ab"_qs},
        {u"\"unterminated"_qs, t, u"unterminated"_qs},
        {u"d de mmmm"_qs, t, u"4 4E abril"_qs},
        {u"x"_qs, t, u"X"_qs},
        {u"AMPMx"_qs, t, u"X"_qs},
        {u"é"_qs, t, u"é"_qs},
        {u"dd-mm-yyyy"_qs, t, u"04-04-2017"_qs},
        {u"/:"_qs, t, u"/:"_qs},
        {u"c"_qs, EncodeDate(1, 1, 1) - 0.5, u"01/01/0001 12:00:00"_qs},
        {u"dd/mm/yyyy hh:nn:ss.zzz"_qs, EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 991),
         u"31/12/9999 23:59:59.991"_qs},
        // Free Pascal differs on these and the platform decides: an m after an
        // h means minutes even with literals or blanks in between, and "c"
        // leaves out the time only when it is exactly midnight.
        {u"h \"x\" mm"_qs, t, u"13 x 05"_qs},
        {u"hh mm"_qs, t, u"13 05"_qs},
        {u"c"_qs, day + EncodeTime(0, 0, 0, 500), u"04/04/2017 00:00:00"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Picture.toStdString());
        EXPECT_EQ(FormatDateTime(c.Picture, c.Value), c.Expected);
    }
}

TEST(FormatDateTime, SeparatorsAndMarkersComeFromTheSettings)
{
    TFormatSettings s = TFormatSettings::PtBR();
    // In a picture, / and : stand for whatever the settings hold, so changing the two separators
    // changes the output of an unchanged picture.
    s.DateSeparator = u'-';
    s.TimeSeparator = u'.';
    s.TimeAMString = QStringLiteral("AM");
    s.TimePMString = QStringLiteral("PM");
    const TDateTime t = EncodeDate(2017, 4, 4) + EncodeTime(13, 5, 7, 89);
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss ampm"), t, s),
              QStringLiteral("04-04-2017 01.05.07 PM"));
    // Five past midnight shows as 12 on the twelve-hour clock, with the morning marker from these
    // settings.
    EXPECT_EQ(FormatDateTime(QStringLiteral("h:nn AMPM"), EncodeTime(0, 5, 0, 0), s),
              QStringLiteral("12.05 AM"));
    // The slashes in the short date format that "c" expands to are replaced as well, so the format
    // itself need not be edited.
    EXPECT_EQ(FormatDateTime(QStringLiteral("c"), t, s), QStringLiteral("04-04-2017 13.05.07"));
    // Inside quotes the same characters are copied as they are.
    EXPECT_EQ(FormatDateTime(QStringLiteral("\"a/b:c\""), t, s), QStringLiteral("a/b:c"));

    // Without a settings argument the defaults apply, so the changes made to s must not reach
    // these calls.
    EXPECT_EQ(DateToStr(t), QStringLiteral("04/04/2017"));
    EXPECT_EQ(TimeToStr(t), QStringLiteral("13:05:07"));
    EXPECT_EQ(DateTimeToStr(t), QStringLiteral("04/04/2017 13:05:07"));
    EXPECT_EQ(DateTimeToStr(EncodeDate(2017, 4, 4)), QStringLiteral("04/04/2017"));
    EXPECT_EQ(DateToStr(t, s), QStringLiteral("04-04-2017"));
}

TEST(FormatDateTime, SelfReferringLocaleFormatsStopExpanding)
{
    // Each of these formats consists of the very code that expands to it, so expansion without a
    // limit would recurse until the stack ran out.
    TFormatSettings s = TFormatSettings::PtBR();
    s.ShortDateFormat = QStringLiteral("c");
    s.LongTimeFormat = QStringLiteral("tt");
    s.ShortTimeFormat = QStringLiteral("t");
    const TDateTime t = EncodeDate(2017, 4, 4) + EncodeTime(13, 5, 7, 89);
    EXPECT_EQ(FormatDateTime(QStringLiteral("c"), t, s), QStringLiteral("  "));
    // A code that leads only back to itself writes nothing, while the text around it stays.
    EXPECT_EQ(FormatDateTime(QStringLiteral("[t]"), t, s), QStringLiteral("[]"));
}

TEST(StrToDate, DayMonthYearTexts)
{
    // A single separator may follow a complete date, but two may not, and none may come first.
    // Blanks around a number are skipped, while signs and full-width digits are refused. Years of
    // three or four digits are literal, so 017 is year 17 and 000 is refused as year zero. Since
    // day comes first here, 2017/04/04 fails on its day rather than being read in another order.
    const std::vector<ParseCase> cases = {
        {u"04/04/2017"_qs, true, EncodeDate(2017, 4, 4)},
        {u"4/4/2017"_qs, true, EncodeDate(2017, 4, 4)},
        {u"4/4/0017"_qs, true, EncodeDate(17, 4, 4)},
        {u"4/4/017"_qs, true, EncodeDate(17, 4, 4)},
        {u"4/4/100"_qs, true, EncodeDate(100, 4, 4)},
        {u" 04/04/2017 "_qs, true, EncodeDate(2017, 4, 4)},
        {u"04 / 04 / 2017"_qs, true, EncodeDate(2017, 4, 4)},
        {u"04/04/2017/"_qs, true, EncodeDate(2017, 4, 4)},
        {u"4/4/2017/ "_qs, true, EncodeDate(2017, 4, 4)},
        {u""_qs, false, 0},
        {u"04/04/2017 10:00"_qs, false, 0},
        {u"31/02/2017"_qs, false, 0},
        {u"29/02/2016"_qs, true, EncodeDate(2016, 2, 29)},
        {u"29/02/2017"_qs, false, 0},
        {u"00/01/2017"_qs, false, 0},
        {u"1/13/2017"_qs, false, 0},
        {u"04-04-2017"_qs, false, 0},
        {u"04.04.2017"_qs, false, 0},
        {u"2017/04/04"_qs, false, 0},
        {u"/04/2017"_qs, false, 0},
        {u"04//2017"_qs, false, 0},
        {u"4/4/2017//"_qs, false, 0},
        {u"a"_qs, false, 0},
        {u"04/04/2017x"_qs, false, 0},
        {u"04/04/99999"_qs, false, 0},
        {u"4/4/+17"_qs, false, 0},
        {u"4/4/-17"_qs, false, 0},
        {u"+4/4/2017"_qs, false, 0},
        {u"1/1/000"_qs, false, 0},
        {u"1/1/0000"_qs, false, 0},
        {u"04/04/10000"_qs, false, 0},
        {u"99999999999/1/2000"_qs, false, 0},
        {u"４/4/2017"_qs, false, 0},
    };
    ExpectParses(cases, TryStrToDate, StrToDate, u"data válida"_qs);
}

TEST(StrToDate, MissingPartsComeFromToday)
{
    const Today today;
    // Three orders of the same parts show which number is taken for which part when some are left
    // out.
    const TFormatSettings mdy = Settings(QStringLiteral("mm/dd/yyyy"), u'/');
    const TFormatSettings ymd = Settings(QStringLiteral("yyyy/mm/dd"), u'/');
    // Two numbers are day and month in the order the format gives them, and the year comes from
    // the clock. 4/5 is therefore 4 May here, but 5 April under both settings below, even though
    // one of them starts with the year.
    EXPECT_EQ(StrToDate(QStringLiteral("4/5")), EncodeDate(today.Year, 5, 4));
    EXPECT_EQ(StrToDate(QStringLiteral("04/05/")), EncodeDate(today.Year, 5, 4));
    EXPECT_EQ(StrToDate(QStringLiteral("4/5"), mdy), EncodeDate(today.Year, 4, 5));
    EXPECT_EQ(StrToDate(QStringLiteral("4/5"), ymd), EncodeDate(today.Year, 4, 5));
    for (const TFormatSettings& s : {TFormatSettings::PtBR(), mdy, ymd}) {
        SCOPED_TRACE(s.ShortDateFormat.toStdString());
        // A lone number is the day in each of the orders, even where the format begins with the
        // month or the year.
        EXPECT_EQ(StrToDate(QStringLiteral(" 1 "), s), EncodeDate(today.Year, today.Month, 1));
        EXPECT_EQ(StrToDate(QStringLiteral("1/"), s), EncodeDate(today.Year, today.Month, 1));
    }
    // Filling in the year must also work when a time follows, so the date part has to be cut off
    // before its numbers are counted.
    EXPECT_EQ(StrToDateTime(QStringLiteral("4/5 13:05")),
              EncodeDate(today.Year, 5, 4) + EncodeTime(13, 5, 0, 0));
}

TEST(StrToDate, TwoDigitYearsFallInTheCenturyWindow)
{
    const Today today;
    TFormatSettings s = TFormatSettings::PtBR();
    const auto twoDigits = [](int year) {
        // Pads to two digits, because the number of digits decides whether a year goes through the
        // window at all.
        return QStringLiteral("1/1/%1").arg(year % 100, 2, 10, QChar(u'0'));
    };
    // With a window of 50 years the hundred years run from 50 years ago to 49 ahead.
    EXPECT_EQ(StrToDate(twoDigits(today.Year - 50), s), EncodeDate(today.Year - 50, 1, 1));
    // If the current year were 2030, the line before would parse 80 as 1980, while 79 here would
    // become 2079, which is 49 years ahead rather than 51 back.
    EXPECT_EQ(StrToDate(twoDigits(today.Year - 51), s), EncodeDate(today.Year + 49, 1, 1));
    EXPECT_EQ(StrToDate(twoDigits(today.Year), s), EncodeDate(today.Year, 1, 1));
    // A single digit counts as a two-digit year.
    EXPECT_EQ(StrToDate(QStringLiteral("1/1/5"), s), StrToDate(QStringLiteral("1/1/05"), s));
    // A window of 0 keeps this century.
    s.TwoDigitYearCenturyWindow = 0;
    // With 2030 as the current year, 99 would give 2099, though that is 69 years ahead.
    EXPECT_EQ(StrToDate(QStringLiteral("1/1/99"), s), EncodeDate(today.Year / 100 * 100 + 99, 1, 1));
    // Three or four digits are taken as written.
    EXPECT_EQ(StrToDate(QStringLiteral("1/1/017"), s), EncodeDate(17, 1, 1));
}

TEST(StrToDate, OrderAndSeparatorFollowTheShortDateFormat)
{
    struct Case {
        QString Format;
        QChar Separator;
        QString Text;
        bool Ok;
        TDateTime Expected;
    };
    // The order in which d, m and y first appear outside quotes decides how the numbers are read;
    // the quoted d in the last row would otherwise put the day first. The separator must match the
    // settings even when the order fits, so 4/5/2017 fails where a hyphen is set.
    const std::vector<Case> cases = {
        {u"mm/dd/yyyy"_qs, u'/', u"4/5/2017"_qs, true, EncodeDate(2017, 4, 5)},
        {u"mm/dd/yyyy"_qs, u'/', u"13/5/2017"_qs, false, 0},
        {u"yyyy/mm/dd"_qs, u'/', u"2017/4/5"_qs, true, EncodeDate(2017, 4, 5)},
        {u"yyyy/mm/dd"_qs, u'/', u"4/5/2017"_qs, false, 0},
        {u"dd-mm-yyyy"_qs, u'-', u"4-5-2017"_qs, true, EncodeDate(2017, 5, 4)},
        {u"dd-mm-yyyy"_qs, u'-', u"4/5/2017"_qs, false, 0},
        {u"d.m.yy"_qs, u'.', u"4.5.2017"_qs, true, EncodeDate(2017, 5, 4)},
        {u"\"d\"m/d/y"_qs, u'/', u"4/5/2017"_qs, true, EncodeDate(2017, 4, 5)}, // literals do not count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.Format + u' ' + c.Text).toStdString());
        TDateTime value = 0;
        EXPECT_EQ(TryStrToDate(c.Text, value, Settings(c.Format, c.Separator)), c.Ok);
        // Only accepted rows compare the value; ExpectParses covers the untouched target for
        // refused texts.
        if (c.Ok) {
            EXPECT_EQ(value, c.Expected);
        }
    }
}

TEST(StrToTime, HoursWithOptionalPartsAndMarkers)
{
    // The digits after the comma are a count of milliseconds, not a decimal fraction, so 1:05:07,1
    // is 1 ms and not 100 ms. They need seconds before them and may number one to three. With a
    // marker the hour must be 1 to 12: 12 AM is midnight, 12 PM is noon, and 13 PM or 0 AM is
    // refused. The marker may come before or after the time, but its letters must be complete and
    // unbroken. Unlike a date, a time may not end in a separator.
    const std::vector<ParseCase> cases = {
        {u"13:05"_qs, true, EncodeTime(13, 5, 0, 0)},
        {u"13:05:07"_qs, true, EncodeTime(13, 5, 7, 0)},
        {u"13:05:07,089"_qs, true, EncodeTime(13, 5, 7, 89)},
        {u"13:05:07.089"_qs, false, 0},
        {u"1:5:7"_qs, true, EncodeTime(1, 5, 7, 0)},
        {u"13"_qs, true, EncodeTime(13, 0, 0, 0)},
        {u"0:0"_qs, true, 0},
        {u"00:00:00,000"_qs, true, 0},
        {u"23:59:59,999"_qs, true, EncodeTime(23, 59, 59, 999)},
        {u"1:05:07,1"_qs, true, EncodeTime(1, 5, 7, 1)},
        {u"1:05:07,12"_qs, true, EncodeTime(1, 5, 7, 12)},
        {u"1:05:07,1234"_qs, false, 0},
        {u"1:05:07,"_qs, false, 0},
        {u"1:05,5"_qs, false, 0},
        {u"1 pm"_qs, true, EncodeTime(13, 0, 0, 0)},
        {u"1:05 PM"_qs, true, EncodeTime(13, 5, 0, 0)},
        {u"12:00 AM"_qs, true, 0},
        {u"12:00 am"_qs, true, 0},
        {u"12:30 PM"_qs, true, EncodeTime(12, 30, 0, 0)},
        {u"12 PM"_qs, true, EncodeTime(12, 0, 0, 0)},
        {u"12 AM"_qs, true, 0},
        {u"11 pm"_qs, true, EncodeTime(23, 0, 0, 0)},
        {u"1:05pm"_qs, true, EncodeTime(13, 5, 0, 0)},
        {u"1:05  pm"_qs, true, EncodeTime(13, 5, 0, 0)},
        {u"am 1:05"_qs, true, EncodeTime(1, 5, 0, 0)},
        {u"PM 1:05"_qs, true, EncodeTime(13, 5, 0, 0)},
        {u" 13:05 "_qs, true, EncodeTime(13, 5, 0, 0)},
        {u"13 : 05"_qs, true, EncodeTime(13, 5, 0, 0)},
        {u"1:05 p"_qs, false, 0},
        {u"1:05 a"_qs, false, 0},
        {u"13:05 PM"_qs, false, 0},
        {u"0 AM"_qs, false, 0},
        {u"0:30 PM"_qs, false, 0},
        {u"13:05:07 pm"_qs, false, 0},
        {u"1:05 P M"_qs, false, 0},
        {u"1:05 AMx"_qs, false, 0},
        {u"24:00"_qs, false, 0},
        {u"23:60"_qs, false, 0},
        {u"23:59:60"_qs, false, 0},
        {u""_qs, false, 0},
        {u"13:05:"_qs, false, 0},
        {u"05:"_qs, false, 0},
        {u"13.05"_qs, false, 0},
        {u"13:05:07:089"_qs, false, 0},
    };
    ExpectParses(cases, TryStrToTime, StrToTime, u"hora válida"_qs);
    TFormatSettings s = TFormatSettings::PtBR();
    // These markers contain a blank and a letter outside ASCII, so a marker cannot be found by
    // splitting at blanks.
    s.TimeAMString = QStringLiteral("da manhã");
    s.TimePMString = QStringLiteral("da tarde");
    // The match ignores case.
    EXPECT_EQ(StrToTime(QStringLiteral("1:05 DA TARDE"), s), EncodeTime(13, 5, 0, 0));
    // The plain pm is still understood when the settings define markers of their own.
    EXPECT_EQ(StrToTime(QStringLiteral("1:05 pm"), s), EncodeTime(13, 5, 0, 0));
}

TEST(StrToDateTime, DateWithOptionalTime)
{
    // A text with only a time gives a value on day zero. For earlier dates the time is subtracted:
    // 1 January 1899 is day -363, so 06:00 is -363.25, while on day zero itself it is +0.25. A
    // valid date does not excuse what follows, so a bad time or trailing letters refuse the whole
    // text. The two parts must be divided by a blank, not by a T.
    const std::vector<ParseCase> cases = {
        {u"04/04/2017 13:05:07"_qs, true, EncodeDate(2017, 4, 4) + EncodeTime(13, 5, 7, 0)},
        {u"04/04/2017 13:05:07,089"_qs, true, EncodeDate(2017, 4, 4) + EncodeTime(13, 5, 7, 89)},
        {u"04/04/2017"_qs, true, EncodeDate(2017, 4, 4)},
        {u"13:05:07"_qs, true, EncodeTime(13, 5, 7, 0)},
        {u"04/04/2017 1:05 PM"_qs, true, EncodeDate(2017, 4, 4) + EncodeTime(13, 5, 0, 0)},
        {u"04/04/2017  13:05"_qs, true, EncodeDate(2017, 4, 4) + EncodeTime(13, 5, 0, 0)},
        {u"04/04/2017T13:05"_qs, false, 0},
        {u""_qs, false, 0},
        {u"04/04/2017 13:05 x"_qs, false, 0},
        {u"04/04/2017 x"_qs, false, 0},
        {u"1/1/1899 06:00"_qs, true, EncodeDate(1899, 1, 1) - EncodeTime(6, 0, 0, 0)},
        {u"29/12/1899 06:00"_qs, true, EncodeDate(1899, 12, 29) - EncodeTime(6, 0, 0, 0)},
        {u"30/12/1899 06:00"_qs, true, EncodeTime(6, 0, 0, 0)},
        // Free Pascal refuses an hour without minutes after a date; the platform
        // reads it as it does in a time alone.
        {u"04/04/2017 13"_qs, true, EncodeDate(2017, 4, 4) + EncodeTime(13, 0, 0, 0)},
        {u"04/04/2017 1 pm"_qs, true, EncodeDate(2017, 4, 4) + EncodeTime(13, 0, 0, 0)},
    };
    ExpectParses(cases, TryStrToDateTime, StrToDateTime, u"data e hora válida"_qs);
}

TEST(StrToDate, DefaultsAndMessagesNeverReadTheTextAsAFormat)
{
    // The default is returned as given, here a 5 that no parse of the text could produce.
    EXPECT_EQ(StrToDateDef(QStringLiteral("x"), 5), 5);
    EXPECT_EQ(StrToDateDef(QStringLiteral("04/04/2017"), 5), EncodeDate(2017, 4, 4));
    // The text mixes a Qt placeholder with a C-style one, so it would come out altered if the
    // message were formatted again after the text was inserted.
    EXPECT_THAT([] { StrToDate(QStringLiteral("%1 %s")); },
                Raises<EConvertError>(QStringLiteral("'%1 %s' não é uma data válida")));
}
