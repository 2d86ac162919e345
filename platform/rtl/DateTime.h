#pragma once
// Dates and times as the platform keeps them: a TDateTime is a double counting
// days since 1899-12-30, its fraction the time of day. Before that day the
// integer part counts days backwards while the fraction is still the time
// (-1.25 is 1899-12-29 06:00). Values are rounded to whole milliseconds before
// they are taken apart, ties to even.

#include "platform/rtl/FormatSettings.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <cstdint>

using TDateTime = double;

constexpr int32_t HoursPerDay = 24;
constexpr int32_t MinsPerHour = 60;
constexpr int32_t SecsPerMin = 60;
constexpr int32_t MSecsPerSec = 1000;
constexpr int32_t MSecsPerDay = HoursPerDay * MinsPerHour * SecsPerMin * MSecsPerSec;
// Days from 0001-01-01 to 1899-12-30.
constexpr int32_t DateDelta = 693594;
constexpr TDateTime MinDateTime = -693593.0;        // 0001-01-01 00:00:00.000
constexpr TDateTime MaxDateTime = 2958465.99999999; // 9999-12-31 23:59:59.999

bool IsLeapYear(int year);
// Days of the month in that year; raises EConvertError for a month outside 1..12.
uint16_t DaysInAMonth(int year, int month);
uint16_t DaysInMonth(TDateTime value);

// Encoding raises EConvertError for a year outside 1..9999, a day outside the
// month, or a time outside 00:00:00.000..23:59:59.999; the Try forms answer false.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time);

// Decoding raises EConvertError for values that are not finite or lie outside
// the years 1..9999.
void DecodeDate(TDateTime value, uint16_t& year, uint16_t& month, uint16_t& day);
void DecodeTime(TDateTime value, uint16_t& hour, uint16_t& min, uint16_t& sec, uint16_t& msec);
// Also gives the day of the week (1 = Sunday); answers whether the year is a leap year.
bool DecodeDateFully(TDateTime value, uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& dow);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);

TDateTime Now();
TDateTime Date();
TDateTime Time();

// Same day and time of day that many months later (or earlier), the day cut to
// the length of the target month.
TDateTime IncMonth(TDateTime value, int32_t numberOfMonths = 1);
// The integer part (midnight of the day) and the signed fraction.
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

// Conversions to Qt take the date and wall-clock time as they stand; a
// QDateTime is built in local time, so prefer QDate for pure dates (local time
// can skip midnight on a daylight-saving change). An invalid Qt value raises
// EConvertError.
QDate DateTimeToQDate(TDateTime value);
QTime DateTimeToQTime(TDateTime value);
QDateTime DateTimeToQDateTime(TDateTime value);
TDateTime QDateToDateTime(const QDate& date);
TDateTime QTimeToDateTime(const QTime& time);
TDateTime QDateTimeToDateTime(const QDateTime& dateTime);

// The picture dialect: c, d..dddddd, m..mmmm (more m = long month name), yy,
// yyyy, h hh n nn s ss z zzz, t tt, am/pm a/p ampm, / and : as the locale's
// separators, '...' and "..." literals; m right after an h means minutes.
QString FormatDateTime(const QString& picture, TDateTime value,
                       const TFormatSettings& settings = FormatSettings());
QString DateToStr(TDateTime value, const TFormatSettings& settings = FormatSettings());
QString TimeToStr(TDateTime value, const TFormatSettings& settings = FormatSettings());
QString DateTimeToStr(TDateTime value, const TFormatSettings& settings = FormatSettings());

// Parsing follows the order of day, month and year in ShortDateFormat and the
// locale's separators: one to three numbers (a missing year is this year, a
// missing month this month), two-digit years placed by TwoDigitYearCenturyWindow;
// times are hours with optional minutes, seconds and milliseconds and an
// optional AM/PM marker. The raising forms throw EConvertError.
bool TryStrToDate(const QString& text, TDateTime& value, const TFormatSettings& settings = FormatSettings());
bool TryStrToTime(const QString& text, TDateTime& value, const TFormatSettings& settings = FormatSettings());
bool TryStrToDateTime(const QString& text, TDateTime& value,
                      const TFormatSettings& settings = FormatSettings());
TDateTime StrToDate(const QString& text, const TFormatSettings& settings = FormatSettings());
TDateTime StrToTime(const QString& text, const TFormatSettings& settings = FormatSettings());
TDateTime StrToDateTime(const QString& text, const TFormatSettings& settings = FormatSettings());
TDateTime StrToDateDef(const QString& text, TDateTime defaultValue,
                       const TFormatSettings& settings = FormatSettings());
