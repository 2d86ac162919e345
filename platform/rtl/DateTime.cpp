/*
 * Converts between TDateTime values, calendar fields, Qt date types and locale text. Decoding into
 * fields goes through ToTimeStamp, which rounds and range-checks the value, and then
 * CivilFromStamp or Fields splits the result. Encoding goes through TryEncodeDate and
 * TryEncodeTime, and ComposeDateTime joins the two halves with the right sign. For formatting, a
 * PictureWriter walks the picture and appends to one output string, following locale formats one
 * level deep. For parsing, ScanDate and ScanTime share the position of one TextScanner, and the
 * raising conversions wrap the Try forms.
 */
#include "platform/rtl/DateTime.h"

#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

// The Gregorian cycles nest: 1461 is 4 * 365 + 1, 36524 is 25 * 1461 - 1 because a century year
// normally has no leap day, and 146097 is 4 * 36524 + 1 because one century year in four has it.
constexpr int64_t DaysPer400Years = 146097;
constexpr int64_t DaysPer100Years = 36524;
constexpr int64_t DaysPer4Years = 1461;
constexpr int MaxNestedPictures = 1; // a locale format that names itself must not recurse forever

// A TDateTime taken apart: whole days from 1899-12-30 (counted toward zero, as
// the platform does for negative values) and the milliseconds of the day.
struct TimeStamp {
    // Signed and cut toward zero, so -0.25 and 0.25 both give day 0 at 06:00.
    int64_t Days = 0;
    // From 0 to 86399999, for negative values too, since ToTimeStamp drops the sign of the
    // remainder.
    int32_t MSecs = 0;
};

struct CivilDate {
    uint16_t Year = 0;
    uint16_t Month = 0;
    uint16_t Day = 0;
};

[[noreturn]] void RaiseInvalidValue(TDateTime value)
{
    // Seventeen significant digits tell any two doubles apart, so the message shows the very value
    // that failed.
    throw EConvertError(QStringLiteral("'") + QString::number(value, 'g', 17) +
                        QStringLiteral("' não é uma data e hora válida"));
}

TimeStamp ToTimeStamp(TDateTime value)
{
    // Checked before the multiplication so the conversion to int64 is defined.
    if (!std::isfinite(value) || value <= MinDateTime - 1.0 || value >= MaxDateTime + 1.0)
        RaiseInvalidValue(value);
    // The whole product is rounded, not the fraction alone, so a time just short of midnight
    // carries into the next day: 1.9999999999 becomes 172800000 ms, which is day 2 at 00:00.
    const auto total = static_cast<int64_t>(std::nearbyint(value * MSecsPerDay));
    // Integer division truncates toward zero and the remainder keeps the sign, hence llabs. -1.25
    // is -108000000 ms and splits into day -1 and 21600000 ms, 06:00.
    const TimeStamp stamp{total / MSecsPerDay, static_cast<int32_t>(std::llabs(total % MSecsPerDay))};
    // The first check is loose by a day at the upper end, and rounding can carry past the last
    // valid day: 2958465.999999999 rounds up to day 2958466 and is refused here.
    if (stamp.Days < static_cast<int64_t>(MinDateTime) || stamp.Days > static_cast<int64_t>(MaxDateTime))
        RaiseInvalidValue(value);
    return stamp;
}

// Days since 0001-01-01 (0 for that day) to year, month and day.
CivilDate CivilFromDays(int64_t days)
{
    // Works down from 400-year blocks to centuries, leap cycles and single years, leaving in days
    // the offset within the year. The input must not be negative, because truncating division
    // would then pick the wrong year.
    int64_t year = 1 + days / DaysPer400Years * 400;
    days %= DaysPer400Years;
    // Day 146096, which is 0400-12-31, divides to century 4. Held at 3 it leaves 36524 days, then
    // 24 leap cycles and 1460 days, then a year count of 4 that is held at 3 as well: year 1 + 300
    // + 96 + 3 = 400, offset 365.
    int64_t centuries = days / DaysPer100Years;
    if (centuries == 4) // the last day of a 400-year cycle
        centuries = 3;
    days -= centuries * DaysPer100Years;
    year += centuries * 100 + days / DaysPer4Years * 4;
    days %= DaysPer4Years;
    int64_t years = days / 365;
    if (years == 4) // the last day of a leap cycle
        years = 3;
    days -= years * 365;
    year += years;
    CivilDate date;
    date.Year = static_cast<uint16_t>(year);
    date.Month = 1;
    // The offset reaches 365 only in a leap year, so the loop stops by December and DaysInAMonth
    // is not asked for month 13.
    while (days >= DaysInAMonth(date.Year, date.Month)) {
        days -= DaysInAMonth(date.Year, date.Month);
        ++date.Month;
    }
    date.Day = static_cast<uint16_t>(days + 1);
    return date;
}

CivilDate CivilFromStamp(const TimeStamp& stamp)
{
    // DateDelta counts 0001-01-01 as day 1 while CivilFromDays starts at 0, hence the extra 1. The
    // lowest valid stamp, -693593, gives exactly 0.
    return CivilFromDays(stamp.Days + DateDelta - 1);
}

// The platform's rule for joining a date and a time: before 1899-12-30 the
// time is subtracted, because the fraction of a negative value still counts
// forward from midnight.
TDateTime ComposeDateTime(TDateTime date, TDateTime time)
{
    // Day -1 at 06:00 gives -1.25. Plain addition would give -0.75, which decodes as 1899-12-30
    // 18:00.
    return date >= 0 ? date + time : date - time;
}

// A value taken apart once, so that the letters of a picture all print from the same rounded
// instant.
struct DateTimeFields {
    CivilDate Date;
    // 1 = Sunday to 7 = Saturday; the day name tables are indexed with this less one.
    uint16_t DayOfWeek = 0;
    uint16_t Hour = 0;
    uint16_t Min = 0;
    uint16_t Sec = 0;
    uint16_t MSec = 0;
};

DateTimeFields Fields(TDateTime value)
{
    const TimeStamp stamp = ToTimeStamp(value);
    DateTimeFields f;
    f.Date = CivilFromStamp(stamp);
    // Adding DateDelta makes the count at least 1 for a valid stamp, so the remainder is not
    // negative. Day 0 gives 693594 % 7 + 1 = 7, a Saturday.
    f.DayOfWeek = static_cast<uint16_t>((stamp.Days + DateDelta) % 7 + 1);
    // 45296789 ms comes apart as 12 hours, 34 minutes, 56 seconds and 789 milliseconds.
    f.Hour = static_cast<uint16_t>(stamp.MSecs / 3600000);
    f.Min = static_cast<uint16_t>(stamp.MSecs / 60000 % 60);
    f.Sec = static_cast<uint16_t>(stamp.MSecs / 1000 % 60);
    f.MSec = static_cast<uint16_t>(stamp.MSecs % 1000);
    return f;
}

// ---- FormatDateTime ----------------------------------------------------------

char16_t AsciiUpper(QChar c)
{
    // Only a to z are folded, so accented letters and symbols keep their code and are not taken
    // for picture letters.
    const char16_t u = c.unicode();
    return u >= u'a' && u <= u'z' ? static_cast<char16_t>(u - 32) : u;
}

bool IsAsciiUpper(char16_t c)
{
    return c >= u'A' && c <= u'Z';
}

bool StartsWithAt(const QString& text, qsizetype at, QStringView word)
{
    return QStringView(text).mid(at).startsWith(word, Qt::CaseInsensitive);
}

enum class AmPmMarker { None, AmSlashPm, ASlashP, AmPm };

AmPmMarker MarkerAt(const QString& picture, qsizetype at)
{
    // Letter case is ignored here; AppendAmPm goes back to the picture for the spelling.
    if (StartsWithAt(picture, at, u"am/pm"))
        return AmPmMarker::AmSlashPm;
    if (StartsWithAt(picture, at, u"a/p"))
        return AmPmMarker::ASlashP;
    if (StartsWithAt(picture, at, u"ampm"))
        return AmPmMarker::AmPm;
    return AmPmMarker::None;
}

// Index just past a literal opened by the quote at `at` (the whole rest when unclosed).
qsizetype LiteralEnd(const QString& picture, qsizetype at)
{
    // Only the same kind of quote closes a literal, so a double quote inside single quotes is
    // plain text.
    const qsizetype close = picture.indexOf(picture[at], at + 1);
    return close < 0 ? picture.size() : close + 1;
}

bool IsQuote(QChar c)
{
    return c == u'\'' || c == u'"';
}

// Hours of a picture run on the 12-hour clock when the picture holds an AM/PM
// marker outside its literals.
bool UsesTwelveHourClock(const QString& picture)
{
    // The picture is searched before anything is written because the marker usually follows the
    // hours: in "hh:nn am/pm" the hours are printed before the marker is reached. Literals are
    // jumped over so that quoted text does not change the clock.
    for (qsizetype i = 0; i < picture.size();) {
        if (IsQuote(picture[i])) {
            i = LiteralEnd(picture, i);
            continue;
        }
        if (MarkerAt(picture, i) != AmPmMarker::None)
            return true;
        ++i;
    }
    return false;
}

qsizetype RunLength(const QString& picture, qsizetype at)
{
    // Case does not break a run: "Dd" counts as two. The position must lie inside the picture.
    const char16_t letter = AsciiUpper(picture[at]);
    qsizetype end = at + 1;
    while (end < picture.size() && AsciiUpper(picture[end]) == letter)
        ++end;
    return end - at;
}

class PictureWriter {
public:
    // The value is decoded here, so an invalid one raises before any text is produced. The
    // settings are kept by reference and must outlive the writer.
    PictureWriter(TDateTime value, const TFormatSettings& settings)
        : FFields(Fields(value)), FSettings(settings)
    {
    }

    void Append(const QString& picture, int depth);
    QString Text() const { return FOut; }

private:
    void AppendNumber(int value, int digits)
    {
        // The width is a minimum: 12 with one digit still prints as "12", and 5 with three prints
        // as "005".
        FOut += QStringLiteral("%1").arg(value, digits, 10, QChar(u'0'));
    }
    // The outer picture has depth 0 and a locale format reached from it depth 1, where further
    // references write nothing. A ShortDateFormat of "ddddd" is thus entered once and its
    // reference to itself is dropped without an error.
    void AppendNested(const QString& picture, int depth)
    {
        if (depth < MaxNestedPictures)
            Append(picture, depth + 1);
    }
    void AppendDay(qsizetype count, int depth);
    void AppendMonth(qsizetype count);
    void AppendDateTime(int depth);
    qsizetype AppendAmPm(const QString& picture, qsizetype at);
    qsizetype AppendLiteral(const QString& picture, qsizetype at);
    qsizetype AppendToken(const QString& picture, qsizetype at, char16_t token, int depth);
    int DisplayHour() const
    {
        // On the 12-hour clock both 0 and 12 show as 12, and 13 shows as 1.
        if (!FTwelveHour)
            return FFields.Hour;
        return FFields.Hour % 12 == 0 ? 12 : FFields.Hour % 12;
    }
    bool IsMidnight() const
    {
        return FFields.Hour == 0 && FFields.Min == 0 && FFields.Sec == 0 && FFields.MSec == 0;
    }

    DateTimeFields FFields;
    const TFormatSettings& FSettings;
    // Belongs to the picture being written at the moment; Append sets it and puts the outer value
    // back.
    bool FTwelveHour = false;
    QString FOut;
};

void PictureWriter::AppendDay(qsizetype count, int depth)
{
    // The run length picks the form: on Tuesday the 5th, d gives "5", dd gives "05" and ddd the
    // short name at index 2.
    switch (count) {
    case 1:
    case 2:
        AppendNumber(FFields.Date.Day, static_cast<int>(count));
        break;
    case 3:
        FOut += FSettings.ShortDayNames[FFields.DayOfWeek - 1];
        break;
    case 4:
        FOut += FSettings.LongDayNames[FFields.DayOfWeek - 1];
        break;
    case 5:
        AppendNested(FSettings.ShortDateFormat, depth);
        break;
    default:
        AppendNested(FSettings.LongDateFormat, depth);
    }
}

void PictureWriter::AppendMonth(qsizetype count)
{
    if (count <= 2)
        AppendNumber(FFields.Date.Month, static_cast<int>(count));
    else if (count == 3)
        FOut += FSettings.ShortMonthNames[FFields.Date.Month - 1];
    else
        FOut += FSettings.LongMonthNames[FFields.Date.Month - 1];
}

void PictureWriter::AppendDateTime(int depth)
{
    AppendNested(FSettings.ShortDateFormat, depth);
    // At midnight, judged after rounding to milliseconds, the text ends with the date and has no
    // trailing blank. 00:00:00.001 still gets its time.
    if (IsMidnight())
        return;
    FOut += u' ';
    AppendNested(FSettings.LongTimeFormat, depth);
}

// Writes the marker at `at` (or the letter itself when no marker starts there)
// and answers how many picture characters it used. The two-letter markers copy
// the picture's own spelling, so "am/pm" gives "pm" and "AM/PM" gives "PM".
qsizetype PictureWriter::AppendAmPm(const QString& picture, qsizetype at)
{
    // Noon counts as PM and midnight as AM, matching DisplayHour, which shows both as 12.
    const bool pm = FFields.Hour >= 12;
    switch (MarkerAt(picture, at)) {
    case AmPmMarker::AmSlashPm:
        // Offset 3 steps over "am/" to the second half; the 5 returned covers the whole marker
        // whichever half was written.
        FOut += picture.mid(pm ? at + 3 : at, 2);
        return 5;
    case AmPmMarker::ASlashP:
        FOut += picture[pm ? at + 2 : at];
        return 3;
    case AmPmMarker::AmPm:
        FOut += pm ? FSettings.TimePMString : FSettings.TimeAMString;
        return 4;
    case AmPmMarker::None:
        break;
    }
    FOut += u'A';
    return 1;
}

// Writes the text of a quoted literal (up to the end when never closed).
qsizetype PictureWriter::AppendLiteral(const QString& picture, qsizetype at)
{
    const qsizetype end = LiteralEnd(picture, at);
    // A quote that is the last character of the picture has end - 1 equal to at. Without the first
    // test it would pass for its own closing quote and the length below would become -1.
    const bool closed = end - 1 > at && picture[end - 1] == picture[at];
    FOut += QStringView(picture).mid(at + 1, (closed ? end - 1 : end) - at - 1);
    return end - at;
}

// Writes one token and answers how many picture characters it used, at least one, so that Append
// moves forward. The token can differ from the character in the picture, because Append may have
// turned a month letter into minutes; the run length is still taken from the picture.
qsizetype PictureWriter::AppendToken(const QString& picture, qsizetype at, char16_t token, int depth)
{
    const qsizetype count = RunLength(picture, at);
    const int width = count == 1 ? 1 : 2;
    switch (token) {
    case u'Y':
        // For 2005, y and yy give "05", and three or more letters give "2005".
        AppendNumber(count <= 2 ? FFields.Date.Year % 100 : FFields.Date.Year, count <= 2 ? 2 : 4);
        break;
    case u'M':
        AppendMonth(count);
        break;
    case u'D':
        AppendDay(count, depth);
        break;
    case u'H':
        AppendNumber(DisplayHour(), width);
        break;
    case u'N':
        AppendNumber(FFields.Min, width);
        break;
    case u'S':
        AppendNumber(FFields.Sec, width);
        break;
    case u'Z':
        // 5 ms prints as "5" for z and as "005" for a longer run.
        AppendNumber(FFields.MSec, count == 1 ? 1 : 3);
        break;
    case u'T':
        AppendNested(count == 1 ? FSettings.ShortTimeFormat : FSettings.LongTimeFormat, depth);
        break;
    case u'C':
        AppendDateTime(depth);
        break;
    case u'A':
        return AppendAmPm(picture, at);
    case u'\'':
    case u'"':
        return AppendLiteral(picture, at);
    case u'/':
        FOut += FSettings.DateSeparator;
        return 1;
    case u':':
        FOut += FSettings.TimeSeparator;
        return 1;
    default:
        // Other letters come out as the upper-case letter, as the platform writes them.
        FOut += IsAsciiUpper(token) ? QChar(token) : picture[at];
        return 1;
    }
    return count;
}

void PictureWriter::Append(const QString& picture, int depth)
{
    // A nested format chooses its own clock. In "t h" with an AM/PM marker in ShortTimeFormat, the
    // nested hours run to 12 while the outer h still runs to 23, so the flag is saved here and
    // restored at the end.
    const bool outerTwelveHour = FTwelveHour;
    FTwelveHour = UsesTwelveHourClock(picture);
    char16_t lastLetter = u' ';
    for (qsizetype i = 0; i < picture.size();) {
        char16_t token = AsciiUpper(picture[i]);
        if (IsAsciiUpper(token)) {
            // "hh:mm" means minutes: an m following an h (literals and
            // separators in between do not count) is read as n.
            if (token == u'M' && lastLetter == u'H')
                token = u'N';
            // The changed token is remembered, so in "h:m m" the first m gives minutes and the
            // second, now following an n, gives the month.
            lastLetter = token;
        }
        i += AppendToken(picture, i, token, depth);
    }
    FTwelveHour = outerTwelveHour;
}

// ---- Parsing -----------------------------------------------------------------

enum class DateOrder { DMY, MDY, YMD };

// The order of the first day, month and year letters outside the literals of
// ShortDateFormat; month first when it names none.
DateOrder ShortDateOrder(const QString& format)
{
    // The first such letter settles the order alone: "dd/mm/yyyy" stops at d and "yyyy-mm-dd" at
    // y.
    for (qsizetype i = 0; i < format.size();) {
        if (IsQuote(format[i])) {
            i = LiteralEnd(format, i);
            continue;
        }
        switch (AsciiUpper(format[i])) {
        case u'D':
            return DateOrder::DMY;
        case u'M':
            return DateOrder::MDY;
        case u'Y':
            return DateOrder::YMD;
        default:
            ++i;
        }
    }
    return DateOrder::MDY;
}

// A cursor over the text. The Scan methods skip blanks and then move past what they match. A
// failed ScanChar or ScanWord has used up blanks at most, so another choice can be tried at the
// same place, but a failed ScanNumber may already have used digits. Text and settings are held by
// reference and must outlive the scanner.
class TextScanner {
public:
    TextScanner(const QString& text, const TFormatSettings& settings) : FText(text), FSettings(settings) {}

    const TFormatSettings& Settings() const { return FSettings; }
    bool AtEnd()
    {
        SkipBlanks();
        return FPos == FText.size();
    }
    bool ScanChar(QChar c)
    {
        SkipBlanks();
        if (FPos == FText.size() || FText[FPos] != c)
            return false;
        ++FPos;
        return true;
    }
    // Unsigned decimal number of at most nine digits; `digits` tells how many it had.
    bool ScanNumber(int& value, int& digits)
    {
        // Nine digits reach 999999999, which fits an int; a tenth fails before the multiplication
        // could overflow.
        constexpr int MaxDigits = 9;
        SkipBlanks();
        value = 0;
        digits = 0;
        while (FPos < FText.size() && FText[FPos] >= u'0' && FText[FPos] <= u'9') {
            if (++digits > MaxDigits)
                return false;
            value = value * 10 + (FText[FPos].unicode() - u'0');
            ++FPos;
        }
        return digits > 0;
    }
    // Case-insensitive match of a non-empty word.
    bool ScanWord(const QString& word)
    {
        SkipBlanks();
        // An empty word is a prefix of any text. Without this test a locale that has no AM text
        // would read each time as morning.
        if (word.isEmpty() || !StartsWithAt(FText, FPos, word))
            return false;
        FPos += word.size();
        return true;
    }

private:
    void SkipBlanks()
    {
        while (FPos < FText.size() && FText[FPos] == u' ')
            ++FPos;
    }

    const QString& FText;
    const TFormatSettings& FSettings;
    qsizetype FPos = 0;
};

// Places a year written with one or two digits in the hundred years that end
// TwoDigitYearCenturyWindow years after this year.
int ExpandTwoDigitYear(int year, int thisYear, int window)
{
    // With this year 2024 and a window of 50 the base is 1974: 80 becomes 1980, while 17 first
    // becomes 1917, lies below the base and moves to 2017. With a window of 0 the year stays in
    // the current century.
    const int centuryBase = thisYear - window;
    year += centuryBase / 100 * 100;
    if (window > 0 && year < centuryBase)
        year += 100;
    return year;
}

// Reads the numbers first and gives them their meaning afterwards, once their count is known. The
// scanner is left just behind the date, so ScanTime can carry on from there.
bool ScanDate(TextScanner& scanner, TDateTime& date)
{
    std::array<int, 3> numbers{};
    std::array<int, 3> digits{};
    if (!scanner.ScanNumber(numbers[0], digits[0]))
        return false;
    int count = 1;
    // A separator may close the text ("4/4/2017/"), but never two in a row.
    while (scanner.ScanChar(scanner.Settings().DateSeparator) && count < 3 &&
           scanner.ScanNumber(numbers[count], digits[count]))
        ++count;

    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    DecodeDate(Date(), year, month, day);
    const DateOrder order = ShortDateOrder(scanner.Settings().ShortDateFormat);
    int y = year;
    int m = month;
    int d = numbers[0];
    if (count == 2) {
        // With two numbers only a day-first locale has the day in front: "4/5" is 4 May for DMY,
        // but 5 April for MDY and YMD.
        m = order == DateOrder::DMY ? numbers[1] : numbers[0];
        d = order == DateOrder::DMY ? numbers[0] : numbers[1];
    } else if (count == 3) {
        // Indexes into numbers: YMD reads year, month, day from 0, 1, 2; DMY has the day at 0 and
        // the month at 1; MDY swaps those two.
        const int yearAt = order == DateOrder::YMD ? 0 : 2;
        const int monthAt = order == DateOrder::MDY ? 0 : 1;
        const int dayAt = order == DateOrder::DMY ? 0 : (order == DateOrder::MDY ? 1 : 2);
        y = numbers[yearAt];
        // Goes by the digits typed, not by the value: 17 is expanded, 0017 stays the year 17.
        if (digits[yearAt] <= 2)
            y = ExpandTwoDigitYear(y, year, scanner.Settings().TwoDigitYearCenturyWindow);
        m = numbers[monthAt];
        d = numbers[dayAt];
    }
    return TryEncodeDate(y, m, d, date);
}

// -1 when no marker, else the hour it adds (0 for AM, 12 for PM).
int ScanAmPm(TextScanner& scanner)
{
    const TFormatSettings& s = scanner.Settings();
    // The locale's text is tried before the English one, so AM and PM also work where the locale
    // uses other words.
    if (scanner.ScanWord(s.TimeAMString) || scanner.ScanWord(QStringLiteral("AM")))
        return 0;
    if (scanner.ScanWord(s.TimePMString) || scanner.ScanWord(QStringLiteral("PM")))
        return 12;
    return -1;
}

bool ScanTime(TextScanner& scanner, TDateTime& time)
{
    // The marker may come first, as in "PM 3:15", or last; the second try is made only when this
    // one found nothing.
    int baseHour = ScanAmPm(scanner);
    int hour = 0;
    int min = 0;
    int sec = 0;
    int msec = 0;
    int digits = 0;
    if (!scanner.ScanNumber(hour, digits))
        return false;
    const QChar separator = scanner.Settings().TimeSeparator;
    if (scanner.ScanChar(separator)) {
        // A number must follow a separator that was read, so "10:" fails, while a date may end in
        // its separator.
        if (!scanner.ScanNumber(min, digits))
            return false;
        if (scanner.ScanChar(separator)) {
            if (!scanner.ScanNumber(sec, digits))
                return false;
            if (scanner.ScanChar(scanner.Settings().DecimalSeparator) && !scanner.ScanNumber(msec, digits))
                return false;
        }
    }
    if (baseHour < 0)
        baseHour = ScanAmPm(scanner);
    if (baseHour >= 0) {
        // With a marker the hour must be 1 to 12. 12 AM gives 12 % 12 + 0 = 0, 12 PM gives 12 and
        // 3 PM gives 15.
        if (hour == 0 || hour > 12)
            return false;
        hour = hour % 12 + baseHour;
    }
    return TryEncodeTime(hour, min, sec, msec, time);
}

// The whole text, blanks aside, read by one scanner; the value is only
// written on success.
bool ScanWhole(const QString& text, const TFormatSettings& settings, bool (*scan)(TextScanner&, TDateTime&),
               TDateTime& value)
{
    TextScanner scanner(text, settings);
    TDateTime scanned = 0;
    // Leftover text fails the conversion, so "4/4/2017 x" is not accepted for its valid beginning.
    if (!scan(scanner, scanned) || !scanner.AtEnd())
        return false;
    value = scanned;
    return true;
}

TDateTime ConvertOrRaise(const QString& text, const TFormatSettings& settings,
                         bool (*tryConvert)(const QString&, TDateTime&, const TFormatSettings&),
                         const char16_t* what)
{
    TDateTime value = 0;
    if (!tryConvert(text, value, settings))
        throw EConvertError(QStringLiteral("'") + text + QStringLiteral("' não é uma ") +
                            QString::fromUtf16(what));
    return value;
}

} // namespace

// ---- Calendar ----------------------------------------------------------------

bool IsLeapYear(int year)
{
    // 1900 is not a leap year, 2000 is.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

uint16_t DaysInAMonth(int year, int month)
{
    static constexpr std::array<uint16_t, 12> Days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Must come before the table lookup, which uses month - 1 as its index.
    if (month < 1 || month > 12)
        throw EConvertError(QStringLiteral("Argumento de data inválido"));
    return month == 2 && IsLeapYear(year) ? 29 : Days[static_cast<size_t>(month - 1)];
}

uint16_t DaysInMonth(TDateTime value)
{
    const CivilDate date = CivilFromStamp(ToTimeStamp(value));
    return DaysInAMonth(date.Year, date.Month);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& date)
{
    // The order of the tests matters: DaysInAMonth raises for a month outside 1 to 12, so the
    // month is checked before the call and this function can answer false instead.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
        return false;
    int64_t days = day;
    for (int m = 1; m < month; ++m)
        days += DaysInAMonth(year, m);
    const int64_t before = year - 1;
    // Days of the full years before this one, with their leap days. For 1900-01-01: 1899 * 365 +
    // 474 - 18 + 4 = 693595, plus day 1, less 693594, gives 2.
    days += before * 365 + before / 4 - before / 100 + before / 400 - DateDelta;
    date = static_cast<TDateTime>(days);
    return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time)
{
    if (hour < 0 || hour >= HoursPerDay || min < 0 || min >= MinsPerHour || sec < 0 || sec >= SecsPerMin ||
        msec < 0 || msec >= MSecsPerSec)
        return false;
    const int32_t total = ((hour * MinsPerHour + min) * SecsPerMin + sec) * MSecsPerSec + msec;
    // The total is at most 86399999, so the fraction stays below 1. 06:00 is 21600000 / 86400000 =
    // 0.25.
    time = static_cast<TDateTime>(total) / MSecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime date = 0;
    if (!TryEncodeDate(year, month, day, date))
        throw EConvertError(QStringLiteral("Argumento de data inválido"));
    return date;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    TDateTime time = 0;
    if (!TryEncodeTime(hour, min, sec, msec, time))
        throw EConvertError(QStringLiteral("Argumento de hora inválido"));
    return time;
}

void DecodeDate(TDateTime value, uint16_t& year, uint16_t& month, uint16_t& day)
{
    const CivilDate date = CivilFromStamp(ToTimeStamp(value));
    year = date.Year;
    month = date.Month;
    day = date.Day;
}

void DecodeTime(TDateTime value, uint16_t& hour, uint16_t& min, uint16_t& sec, uint16_t& msec)
{
    const DateTimeFields f = Fields(value);
    hour = f.Hour;
    min = f.Min;
    sec = f.Sec;
    msec = f.MSec;
}

bool DecodeDateFully(TDateTime value, uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& dow)
{
    const DateTimeFields f = Fields(value);
    year = f.Date.Year;
    month = f.Date.Month;
    day = f.Date.Day;
    dow = f.DayOfWeek;
    return IsLeapYear(year);
}

int DayOfWeek(TDateTime value)
{
    return Fields(value).DayOfWeek;
}

TDateTime Now()
{
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

TDateTime Date()
{
    // Date and Time each read the clock anew, so two calls around midnight can mix two days. Take
    // both parts from one Now value when they must agree.
    return DateOf(Now());
}

TDateTime Time()
{
    return TimeOf(Now());
}

TDateTime IncMonth(TDateTime value, int32_t numberOfMonths)
{
    const TimeStamp stamp = ToTimeStamp(value);
    const CivilDate date = CivilFromStamp(stamp);
    // Counted in 64 bits so that a large numberOfMonths cannot overflow. 2024-01-31 plus one month
    // is 2024 * 12 + 0 + 1 = 24289, which divides back into 2024 and month 2, and the day is cut
    // from 31 to 29.
    const int64_t months = int64_t{date.Year} * 12 + (date.Month - 1) + numberOfMonths;
    // 12 stands for January of year 1 and 119999 for December of 9999.
    if (months < 12 || months >= 10000 * 12)
        throw EConvertError(QStringLiteral("Argumento de data inválido"));
    const int year = static_cast<int>(months / 12);
    const int month = static_cast<int>(months % 12) + 1;
    const int day = std::min<int>(date.Day, DaysInAMonth(year, month));
    // The time is joined again by ComposeDateTime because its sign must change when the move
    // crosses 1899-12-30.
    return ComposeDateTime(EncodeDate(year, month, day), static_cast<TDateTime>(stamp.MSecs) / MSecsPerDay);
}

TDateTime DateOf(TDateTime value)
{
    // Cuts toward zero: -1.25 gives -1, where floor would give -2. Unlike the decoding functions,
    // this and TimeOf do no range check.
    return std::trunc(value);
}

TDateTime TimeOf(TDateTime value)
{
    // -1.25 gives -0.25, which still decodes as 06:00 because ToTimeStamp ignores the sign of the
    // remainder.
    return value - std::trunc(value);
}

// ---- Qt conversions ----------------------------------------------------------

QDate DateTimeToQDate(TDateTime value)
{
    const CivilDate date = CivilFromStamp(ToTimeStamp(value));
    return {date.Year, date.Month, date.Day};
}

QTime DateTimeToQTime(TDateTime value)
{
    return QTime::fromMSecsSinceStartOfDay(ToTimeStamp(value).MSecs);
}

QDateTime DateTimeToQDateTime(TDateTime value)
{
    const TimeStamp stamp = ToTimeStamp(value);
    const CivilDate date = CivilFromStamp(stamp);
    return {QDate(date.Year, date.Month, date.Day), QTime::fromMSecsSinceStartOfDay(stamp.MSecs)};
}

TDateTime QDateToDateTime(const QDate& date)
{
    if (!date.isValid())
        throw EConvertError(QStringLiteral("Argumento de data inválido"));
    // A valid QDate may lie outside the years 1 to 9999; EncodeDate then raises with the same
    // message.
    return EncodeDate(date.year(), date.month(), date.day());
}

TDateTime QTimeToDateTime(const QTime& time)
{
    if (!time.isValid())
        throw EConvertError(QStringLiteral("Argumento de hora inválido"));
    return EncodeTime(time.hour(), time.minute(), time.second(), time.msec());
}

TDateTime QDateTimeToDateTime(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        throw EConvertError(QStringLiteral("Argumento de data inválido"));
    return ComposeDateTime(QDateToDateTime(dateTime.date()), QTimeToDateTime(dateTime.time()));
}

// ---- Text --------------------------------------------------------------------

QString FormatDateTime(const QString& picture, TDateTime value, const TFormatSettings& settings)
{
    PictureWriter writer(value, settings);
    // An empty picture counts as "c", the short date followed by the long time unless it is
    // midnight.
    writer.Append(picture.isEmpty() ? QStringLiteral("c") : picture, 0);
    return writer.Text();
}

QString DateToStr(TDateTime value, const TFormatSettings& settings)
{
    // The locale format is the outer picture here, at depth 0, so a reference inside it is still
    // expanded once.
    return FormatDateTime(settings.ShortDateFormat, value, settings);
}

QString TimeToStr(TDateTime value, const TFormatSettings& settings)
{
    return FormatDateTime(settings.LongTimeFormat, value, settings);
}

QString DateTimeToStr(TDateTime value, const TFormatSettings& settings)
{
    return FormatDateTime(QStringLiteral("c"), value, settings);
}

bool TryStrToDate(const QString& text, TDateTime& value, const TFormatSettings& settings)
{
    return ScanWhole(text, settings, ScanDate, value);
}

bool TryStrToTime(const QString& text, TDateTime& value, const TFormatSettings& settings)
{
    return ScanWhole(text, settings, ScanTime, value);
}

bool TryStrToDateTime(const QString& text, TDateTime& value, const TFormatSettings& settings)
{
    TextScanner scanner(text, settings);
    TDateTime date = 0;
    TDateTime time = 0;
    // A time is optional after the date, and ScanTime goes on where ScanDate stopped.
    if (ScanDate(scanner, date) && (scanner.AtEnd() || (ScanTime(scanner, time) && scanner.AtEnd()))) {
        value = ComposeDateTime(date, time);
        return true;
    }
    // Starts over with a fresh scanner for a text that is only a time. In "10 PM" the date part
    // takes the 10 and no hour is left behind the marker, but read again it gives 22:00. A bare
    // "10" does not get here: it is the tenth of this month.
    return TryStrToTime(text, value, settings);
}

TDateTime StrToDate(const QString& text, const TFormatSettings& settings)
{
    return ConvertOrRaise(text, settings, TryStrToDate, u"data válida");
}

TDateTime StrToTime(const QString& text, const TFormatSettings& settings)
{
    return ConvertOrRaise(text, settings, TryStrToTime, u"hora válida");
}

TDateTime StrToDateTime(const QString& text, const TFormatSettings& settings)
{
    return ConvertOrRaise(text, settings, TryStrToDateTime, u"data e hora válida");
}

TDateTime StrToDateDef(const QString& text, TDateTime defaultValue, const TFormatSettings& settings)
{
    TDateTime value = 0;
    // Malformed text and impossible dates both give the default; neither raises.
    return TryStrToDate(text, value, settings) ? value : defaultValue;
}
