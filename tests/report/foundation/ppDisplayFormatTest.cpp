/*
 * Checks how report values turn into text: a display format, a data type and a Variant go into
 * ppFormat, and the result is compared with a fixed string or with what FormatFloat and FormatCurr
 * give. The standard formats are not repeated from memory in each test; StandardFormats takes them
 * from GetDisplayFormats, and the tables of expected texts are looked up against that list. The
 * expected texts need Brazilian settings, with a point for thousands, a comma for decimals and R$
 * as currency. The class that does the formatting is state shared by the whole process, so the
 * test that replaces it also puts it back.
 */
#include "report/foundation/ppDisplayFormat.h"

#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Variant.h"
#include "report/foundation/ppUtils.h"
#include "tests/report/foundation/StringListItems.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

// Expected texts: FormatFloat, FormatDateTime and FormatMaskText of Free Pascal
// 3.2.2 with the Brazilian conventions the tests run under; a "$" of the
// standard formats stands for "R$".

namespace {

// One row holds for each numeric type whose values can carry Value unchanged; the test leaves out
// the other pairings.
struct TNumberCase {
    const char* Format;
    double Value;
    const char* Text;
};

// Nine formats, each with the same four values. The part after the semicolon serves negatives and
// brings its own sign, so -1234.4 under "(#,0.00)" gives "(1.234,40)" with no minus. 0.005 shows
// the rounding: "0,01" with two decimals, "0" with none. A percent sign is plain text here and
// does not multiply by 100, so 1234.4 prints "1234 %".
const std::vector<TNumberCase> NumberCases = {
    {"#,0;-#,0", 1234.4, "1.234"},
    {"#,0;-#,0", -1234.4, "-1.234"},
    {"#,0;-#,0", 0, "0"},
    {"#,0;-#,0", 0.005, "0"},
    {"#,0.00;-#,0.00", 1234.4, "1.234,40"},
    {"#,0.00;-#,0.00", -1234.4, "-1.234,40"},
    {"#,0.00;-#,0.00", 0, "0,00"},
    {"#,0.00;-#,0.00", 0.005, "0,01"},
    {"#,0.00;(#,0.00)", 1234.4, "1.234,40"},
    {"#,0.00;(#,0.00)", -1234.4, "(1.234,40)"},
    {"#,0.00;(#,0.00)", 0, "0,00"},
    {"#,0.00;(#,0.00)", 0.005, "0,01"},
    {"$#,0.00;($#,0.00)", 1234.4, "R$1.234,40"},
    {"$#,0.00;($#,0.00)", -1234.4, "(R$1.234,40)"},
    {"$#,0.00;($#,0.00)", 0, "R$0,00"},
    {"$#,0.00;($#,0.00)", 0.005, "R$0,01"},
    {"$#,0.00;-$#,0.00", 1234.4, "R$1.234,40"},
    {"$#,0.00;-$#,0.00", -1234.4, "-R$1.234,40"},
    {"$#,0.00;-$#,0.00", 0, "R$0,00"},
    {"$#,0.00;-$#,0.00", 0.005, "R$0,01"},
    {"$#,0;-$#,0", 1234.4, "R$1.234"},
    {"$#,0;-$#,0", -1234.4, "-R$1.234"},
    {"$#,0;-$#,0", 0, "R$0"},
    {"$#,0;-$#,0", 0.005, "R$0"},
    {"$#,0;($#,0)", 1234.4, "R$1.234"},
    {"$#,0;($#,0)", -1234.4, "(R$1.234)"},
    {"$#,0;($#,0)", 0, "R$0"},
    {"$#,0;($#,0)", 0.005, "R$0"},
    {"0 %", 1234.4, "1234 %"},
    {"0 %", -1234.4, "-1234 %"},
    {"0 %", 0, "0 %"},
    {"0 %", 0.005, "0 %"},
    {"0.00 %", 1234.4, "1234,40 %"},
    {"0.00 %", -1234.4, "-1234,40 %"},
    {"0.00 %", 0, "0,00 %"},
    {"0.00 %", 0.005, "0,01 %"},
};

// 1995-03-04 13:30:55 by each date and time format.
const std::map<QString, QString> DateTimeTexts = {
    {"m/d/yy", "3/4/95"},
    {"mm/dd/yy", "03/04/95"},
    {"mm/dd/yyyy", "03/04/1995"},
    {"d-mmm-yy", "4-mar-95"},
    {"dd-mmm-yy", "04-mar-95"},
    {"mmmm d, yyyy", "março 4, 1995"},
    {"m/d", "3/4"},
    {"mmm-yy", "mar-95"},
    {"mmmm-yy", "março-95"},
    {"h:nn AM/PM", "1:30 PM"},
    {"h:nn", "13:30"},
    {"h:nn:ss AM/PM", "1:30:55 PM"},
    {"h:nn:ss", "13:30:55"},
    {"m/d/yy h:nn:ss AM/PM", "3/4/95 1:30:55 PM"},
    {"m/d/yy h:nn:ss", "3/4/95 13:30:55"},
};

// The formats of the standard list of a data type (the part after U+0001).
QStringList StandardFormats(TppDataType aDataType)
{
    TStringList list;
    ppDisplayFormat().GetDisplayFormats(aDataType, &list);
    QStringList formats;
    // Each entry is a sample, then U+0001, then the format. section(..., 1) takes all that follows
    // the first separator, and gives an empty string if an entry has none.
    for (const QString& entry : Items(list))
        formats << entry.section(QChar(1), 1);
    return formats;
}

} // namespace

TEST(ppDisplayFormat, EveryStandardNumberFormatOfEveryNumericType)
{
    for (const TppDataType type :
         {dtInteger, dtSingle, dtDouble, dtExtended, dtCurrency, dtLargeInt, dtLongint}) {
        SCOPED_TRACE(int(type));
        const QStringList formats = StandardFormats(type);
        // The size of nine and the contains check below work together: the table has nine
        // different formats, so a format added to the list fails here until the table has rows for
        // it.
        ASSERT_EQ(formats.size(), 9);
        for (const TNumberCase& c : NumberCases) {
            SCOPED_TRACE(testing::Message() << c.Format << " " << c.Value);
            ASSERT_TRUE(formats.contains(QString::fromUtf8(c.Format)));
            const bool whole = type == dtInteger || type == dtLargeInt || type == dtLongint;
            // A whole type cannot hold 1234.4 or 0.005, and the cast below would cut them to 1234
            // and 0. Of the four values only 0 is left for these types.
            if (whole && c.Value != int(c.Value))
                continue;
            // The Variant carries the kind of value that belongs to the type: Currency for
            // dtCurrency, a 32-bit integer for the whole types, dtLargeInt included, and a double
            // for the rest.
            const Variant value = type == dtCurrency ? Variant(Currency(c.Value))
                                  : whole            ? Variant(int32_t(c.Value))
                                                     : Variant(c.Value);
            EXPECT_EQ(ppFormat(QString::fromUtf8(c.Format), type, value), QString::fromUtf8(c.Text));
        }
    }
}

TEST(ppDisplayFormat, FormatsReadOnceGiveTheTextOfTheFormat)
{
    // Formats met again and again, in turn, print each value as the format
    // read afresh does ("$" being the locale's currency).
    const std::vector<QString> formats = {"#,0.00###;-#,0.00###", "#,0.00;-#,0.00", "$#,0.00;($#,0.00)",
                                          "0.00 %", "#,0;-#,0;'nada'", "'Qtde: '0.###", "0.00E+00", ";"};
    // Values picked for the edges: -0.004 rounds to zero under two decimals, 2.675 has no exact
    // binary form, and 1e13 needs many digit groups yet still fits a Currency.
    const std::vector<double> values = {0, 1234.4, -1234.4, 0.005, -0.004, 2.675, 1e13};
    const TFormatSettings& settings = ppFormatSettings();
    // The second pass meets formats that have already been used. The formats are the innermost
    // loop, so each call changes to another format, and anything remembered from the previous one
    // would show up as a wrong text.
    for (int pass = 0; pass < 2; ++pass)
        for (const double value : values)
            for (const QString& format : formats) {
                SCOPED_TRACE(format.toStdString() + " with " + std::to_string(value));
                QString picture = format;
                // FormatFloat does not know "$" as the currency, so the picture gets the currency
                // string in quotes, which makes it literal: "$#,0.00" becomes "\"R$\"#,0.00". The
                // "$" inside the inserted text is not replaced again.
                picture.replace(u'$', u'"' + settings.CurrencyString + u'"');
                EXPECT_EQ(ppFormat(format, dtDouble, Variant(value)), FormatFloat(picture, value, settings));
                EXPECT_EQ(ppFormat(format, dtCurrency, Variant(Currency(value))),
                          FormatCurr(picture, Currency(value), settings));
            }
    // A written-out text, because the comparisons above take both sides from the same settings and
    // could agree on a wrong currency string.
    EXPECT_EQ(ppFormat(QStringLiteral("$#,0.00;($#,0.00)"), dtDouble, Variant(-2.5)), QStringLiteral("(R$2,50)"));
}

TEST(ppDisplayFormat, EmptyFormatsFollowTheLocale)
{
    // With no format a whole number gets no thousands separators, while a Currency further down
    // does.
    EXPECT_EQ(ppFormat(QString(), dtInteger, Variant(1234)), QStringLiteral("1234"));
    EXPECT_EQ(ppFormat(QString(), dtDouble, Variant(1234.5)), QStringLiteral("1234,5"));
    // 0.1f is widened to a double before it is printed, and fifteen significant digits bring out
    // the error of the single: 0,100000001490116.
    EXPECT_EQ(ppFormat(QString(), dtSingle, Variant(0.1f)), QStringLiteral("0,100000001490116"));
    // The locale's own currency layout has a space after R$, unlike the "$" formats, which put the
    // sign right against the digits.
    EXPECT_EQ(ppFormat(QString(), dtCurrency, Variant(Currency(1234.4))), QStringLiteral("R$ 1.234,40"));
    EXPECT_EQ(ppFormat(QString(), dtCurrency, Variant(Currency(-2))), QStringLiteral("-R$ 2,00"));
    const TDateTime moment = EncodeDate(1995, 3, 4) + EncodeTime(13, 30, 55, 0);
    EXPECT_EQ(ppFormat(QString(), dtDate, VarFromDateTime(moment)), QStringLiteral("04/03/1995"));
    EXPECT_EQ(ppFormat(QString(), dtTime, VarFromDateTime(moment)), QStringLiteral("13:30:55"));
    EXPECT_EQ(ppFormat(QString(), dtDateTime, VarFromDateTime(moment)),
              QStringLiteral("04/03/1995 13:30:55"));
    // A moment at midnight has no fraction of a day, and the time is then left out instead of
    // printing 00:00:00.
    EXPECT_EQ(ppFormat(QString(), dtDateTime, VarFromDateTime(EncodeDate(1995, 3, 4))),
              QStringLiteral("04/03/1995"));
    EXPECT_EQ(ppFormat(QString(), dtString, Variant(QStringLiteral("texto"))), QStringLiteral("texto"));
    // Null prints nothing, whatever the type; types without a format print nothing.
    EXPECT_EQ(ppFormat(QStringLiteral("#,0"), dtInteger, Null()), QString());
    // The value 5 is not null, so the empty text here comes from the type alone.
    EXPECT_EQ(ppFormat(QString(), dtBLOB, Variant(5)), QString());
    EXPECT_EQ(ppFormat(QString(), dtVariant, Variant(5)), QString());
}

TEST(ppDisplayFormat, EveryStandardDateTimeFormat)
{
    const Variant moment = VarFromDateTime(EncodeDate(1995, 3, 4) + EncodeTime(13, 30, 55, 0));
    for (const TppDataType type : {dtDate, dtTime, dtDateTime}) {
        const QStringList formats = StandardFormats(type);
        // The three lists hold 24 formats in all against 15 entries in DateTimeTexts, so some
        // formats stand in more than one list and must print the same under each type.
        EXPECT_EQ(formats.size(), type == dtDate ? 9 : type == dtTime ? 4 : 11);
        for (const QString& format : formats) {
            SCOPED_TRACE(format.toStdString());
            // Stops the test before at(), which would throw for a format without an expected text.
            ASSERT_TRUE(DateTimeTexts.count(format));
            EXPECT_EQ(ppFormat(format, type, moment), DateTimeTexts.at(format));
        }
    }
}

TEST(ppDisplayFormat, BooleansAndMasks)
{
    struct TCase {
        QString Format;
        bool Value;
        QString Text;
    };
    // The format is split at the first semicolon only: true takes what stands before it and false
    // all the rest, so "Sim;Não;Talvez" gives "Não;Talvez" for false. Without a semicolon false
    // prints nothing.
    const std::vector<TCase> cases = {
        {"Yes;No", true, "Yes"},
        {"Yes;No", false, "No"},
        {";Not OK", true, ""},
        {";Not OK", false, "Not OK"},
        {"OK", true, "OK"},
        {"OK", false, ""},
        {"Sim;Não;Talvez", false, "Não;Talvez"},
        {"", true, "True"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Format.toStdString());
        EXPECT_EQ(ppFormat(c.Format, dtBoolean, Variant(c.Value)), c.Text);
    }
    // The Variant must hold a boolean for the format to apply; the integer 1 prints as a number,
    // not as "Yes".
    EXPECT_EQ(ppFormat(QStringLiteral("Yes;No"), dtBoolean, Variant(1)), QStringLiteral("1"));
    EXPECT_EQ(StandardFormats(dtBoolean).size(), 8);

    // Pairs of input and expected text, matched to the standard string formats by position. A
    // change in the order of that list needs the same change here. An empty input marks a format
    // that is not checked.
    const std::vector<std::pair<QString, QString>> masks = {
        {"6135551234", "(613) 555-1234"},
        {"123", "  123"},
        {"123456789", "123-45-6789"},
        {"12345", "12345"},
        {"123456789", "12345-6789"},
        {"040395", "04/03/95"},
        {"", ""},
        {"0130", "01:30"},
    };
    const QStringList formats = StandardFormats(dtString);
    // Must be fatal, since the loop below uses the index of a format to reach into the eight
    // masks.
    ASSERT_EQ(formats.size(), 8);
    for (int i = 0; i < formats.size(); ++i) {
        if (masks[i].first.isEmpty())
            continue;
        SCOPED_TRACE(formats[i].toStdString());
        EXPECT_EQ(ppFormat(formats[i], dtString, Variant(masks[i].first)), masks[i].second);
    }
}

TEST(ppDisplayFormat, StandardListsHoldSampleAndFormat)
{
    TStringList list;
    list.Add(QStringLiteral("old"));
    ppDisplayFormat().GetDisplayFormats(dtDate, &list);
    // The sample is fixed text and not what ppFormat prints: it reads "4-Mar-95 ", with a trailing
    // space, where the format gives "4-mar-95".
    EXPECT_EQ(list[3], QStringLiteral("4-Mar-95 ") + QChar(1) + QStringLiteral("d-mmm-yy"));
    ppDisplayFormat().GetDisplayFormats(dtDateTime, &list);
    EXPECT_EQ(list[0],
              QStringLiteral("3/4/95 1:30:55 PM") + QChar(1) + QStringLiteral("m/d/yy h:nn:ss AM/PM"));
    // Exactly eleven entries show that each call replaces the contents: neither "old" nor the date
    // formats of the calls before remain.
    EXPECT_EQ(list.GetCount(), 11);
    ppDisplayFormat().GetDisplayFormats(dtBoolean, &list);
    EXPECT_EQ(list[6], QChar(1) + QStringLiteral(";Not OK"));
    ppDisplayFormat().GetDisplayFormats(dtString, &list);
    EXPECT_EQ(list[0], QStringLiteral("Phone") + QChar(1) + QStringLiteral("!\\(999\\)\\ 000\\-0000;0; "));
    for (const TppDataType type : {dtChar, dtMemo, dtBLOB, dtGraphic, dtVariant, dtNotKnown, dtGUID}) {
        ppDisplayFormat().GetDisplayFormats(type, &list);
        // The list still holds the string formats when the loop starts, so a count of 0 means that
        // it is emptied for types without formats, not merely left alone.
        EXPECT_EQ(list.GetCount(), 0);
    }
    // Nothing to compare: a null list has to be accepted, and the test passes by getting through
    // the call.
    ppDisplayFormat().GetDisplayFormats(dtDate, nullptr);
}

TEST(ppDisplayFormat, ErrorsReachTheCaller)
{
    EXPECT_THROW(ppFormat(QStringLiteral("#,0"), dtInteger, Variant(QStringLiteral("abc"))), EVariantError);
    EXPECT_THROW(ppFormat(QString(), dtDate, Variant(QStringLiteral("ontem"))), Exception);
}

TEST(ppDisplayFormat, NumbersArrivingAsText)
{
    // The input is read by the locale, where the point groups thousands, so "1.234" is 1234.
    // Without a format the result has a decimal point and no grouping; with one it follows the
    // locale again.
    EXPECT_EQ(ppFormatFloatStr(QStringLiteral("1.234,50"), QString()), QStringLiteral("1234.5"));
    EXPECT_EQ(ppFormatFloatStr(QStringLiteral("1.234"), QString()), QStringLiteral("1234"));
    EXPECT_EQ(ppFormatFloatStr(QStringLiteral("-0,125"), QString()), QStringLiteral("-0.125"));
    EXPECT_EQ(ppFormatFloatStr(QStringLiteral("1.234,5"), QStringLiteral("#,0.00")),
              QStringLiteral("1.234,50"));
    // Text that is no number gives an empty result here, where ppFormat throws.
    EXPECT_EQ(ppFormatFloatStr(QStringLiteral("doze"), QString()), QString());
    EXPECT_EQ(ppFormatFloatStr(QString(), QString()), QString());
}

namespace {

class TUpperDisplayFormat : public TppDisplayFormat {
    VELMIRA_CLASS(TUpperDisplayFormat, TppDisplayFormat)
public:
    QString Format(const QString& aDisplayFormat, TppDataType aDataType, const Variant& aValue) const override
    {
        // Leaves the formatting to the base class and changes only the case, so the result shows
        // both that this class was called and that the base still works beneath it.
        return TppDisplayFormat::Format(aDisplayFormat, aDataType, aValue).toUpper();
    }
};

VELMIRA_CLASS_INFO(TUpperDisplayFormat, table) {}

} // namespace

TEST(ppDisplayFormat, AnotherClassTakesItsPlace)
{
    ppRegisterDisplayFormatClass(TUpperDisplayFormat::ClassInfo());
    EXPECT_EQ(ppFormat(QStringLiteral("Sim;Não"), dtBoolean, Variant(false)), QStringLiteral("NÃO"));
    // A class that does not descend from TppDisplayFormat is refused with an exception.
    EXPECT_THROW(ppRegisterDisplayFormatClass(TObject::ClassInfo()), EInvalidOperation);
    // Puts the standard class back, or later tests in the same process would get upper-case texts.
    // The checks above are EXPECT and not ASSERT, so a failed one does not skip this line.
    ppRegisterDisplayFormatClass(TppDisplayFormat::ClassInfo());
    EXPECT_EQ(ppFormat(QStringLiteral("Sim;Não"), dtBoolean, Variant(false)), QStringLiteral("Não"));
}
