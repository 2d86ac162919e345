/*
 * Exercises the report library's helper functions by feeding them small literal inputs and
 * comparing the exact results, mostly Brazilian Portuguese texts and formats. Tables of cases
 * drive the parsing and comparison checks, while the helpers on strings, properties and bitmaps
 * are called directly. PageList and TPublishing supply what several checks share: a page list read
 * back as strings, and an object with published members. Two tests touch process-wide state, the
 * format settings and the threaded generation mark, and each puts it back before it ends, so the
 * tests do not depend on their order.
 */
#include "report/foundation/ppUtils.h"

#include "platform/core/Classes.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Variant.h"
#include "report/foundation/ppStrUtils.h"
#include "report/foundation/ppUnits.h"
#include "tests/report/foundation/StringListItems.h"

#include <QUuid>

#include <gtest/gtest.h>
#include <limits>
#include <thread>
#include <vector>

namespace {

// Parses with trimming on, so the pages come back without padding. Nothing is caught here: the
// EConvertError of a bad text reaches the caller, which the tests of invalid lists rely on.
QStringList PageList(const QString& aText, int32_t aMaxPage = ppMaxPageListPage)
{
    TStringList list;
    ppTextToPageList(aText, list, true, aMaxPage);
    return Items(list);
}

// The starting values matter to the property test: it reads 3 and the accented caption back by
// name before it changes anything.
class TPublishing : public TComponent {
    VELMIRA_CLASS(TPublishing, TComponent)
public:
    using TComponent::TComponent;
    int32_t FCount = 3;
    QString FCaption = QStringLiteral("Título");
    std::function<void(TObject*)> FOnClick;
    void Clicked(TObject*) {}
};

// Only members entered in this table can be found by name. The same field serves as reader and
// writer, so a value set by name shows up directly in the field.
VELMIRA_CLASS_INFO(TPublishing, table)
{
    table.Property("Count", &TPublishing::FCount, &TPublishing::FCount);
    table.Property("Caption", &TPublishing::FCaption, &TPublishing::FCaption);
    table.Property("OnClick", &TPublishing::FOnClick, &TPublishing::FOnClick);
    table.Method("Clicked", &TPublishing::Clicked);
}

} // namespace

TEST(ppUtils, TheLocaleIsTakenOnceForTheWholeLibrary)
{
    // Read before the process settings change, so that the same check afterwards proves the
    // library's settings did not follow them.
    EXPECT_EQ(ppFormatSettings().DecimalSeparator, u',');
    // Later changes of the process's settings leave report output alone.
    SetFormatSettings(TFormatSettings::Invariant());
    EXPECT_EQ(ppFormatSettings().DecimalSeparator, u',');
    EXPECT_EQ(ppFormatSettings().CurrencyString, QStringLiteral("R$"));
    TStringList lines;
    lines.SetText(QStringLiteral("1.5\n2.500.3\nx"));
    // The process settings are invariant at this moment, so the commas can only come from the
    // library's own settings. Just the first point of a line is replaced: 2.500.3 becomes 2,500.3,
    // and a line without a point stays as it is.
    ppDotToDecimalSeparator(lines);
    // The settings belong to the whole process; without this line later tests would run with the
    // invariant ones.
    SetFormatSettings(TFormatSettings::PtBR());
    EXPECT_EQ(Items(lines), QStringList({"1,5", "2,500.3", "x"}));
}

// Stored positions leave with points and are read in any of the forms they
// are found in; a fractional one is rounded to whole thousandths.
TEST(ppUtils, StoredPositionsAreWrittenWithPointsAndReadWithEitherSeparator)
{
    // Each text is put through two independent conversions: Written is what the separator
    // replacement makes of it, Number and Thousandths what the parser does. A half goes to the
    // even neighbour, so 1270.5 gives 1270, while 12700.75 gives 12701.
    const struct {
        const char* Text;
        const char* Written;
        bool Number;
        int32_t Thousandths;
    } cases[] = {
        {"25400", "25400", true, 25400},
        {"1270.5", "1270.5", true, 1270},
        {"1270,5", "1270.5", true, 1270},
        {" 12700,75 ", " 12700.75 ", true, 12701},
        {"-3,4", "-3.4", true, -3},
        {"1,2,3", "1.2,3", false, 0},
        {"abc", "abc", false, 0},
        {"", "", false, 0},
    };
    for (const auto& c : cases) {
        // A value no case expects from a successful parse: finding it still there shows that a
        // failed parse leaves the output alone.
        int32_t value = -99;
        EXPECT_EQ(ppTryStrToThousandths(QLatin1String(c.Text), value), c.Number) << c.Text;
        EXPECT_EQ(value, c.Number ? c.Thousandths : -99) << c.Text;
        TStringList lines;
        lines.Add(QLatin1String(c.Text));
        // This is plain text replacement, not parsing: spaces survive, non-numbers pass through,
        // and only the first comma changes, so 1,2,3 becomes 1.2,3.
        ppDecimalSeparatorToDot(lines);
        EXPECT_EQ(lines[0], QLatin1String(c.Written)) << c.Text;
    }
}

TEST(ppUtils, Texts)
{
    // The last argument picks the side that is filled: true pads on the left, false on the right.
    EXPECT_EQ(ppIntToStrPadded(42, 5, u'0', true), QStringLiteral("00042"));
    EXPECT_EQ(ppIntToStrPadded(42, 5, u'*', false), QStringLiteral("42***"));
    // The width is a minimum. Eight... characters asked to fit in three are returned whole, since
    // cutting them would change the number.
    EXPECT_EQ(ppIntToStrPadded(-123456, 3, u'0', true), QStringLiteral("-123456"));
    EXPECT_EQ(ppAlignToLength(QStringLiteral("abc"), 8, taLeftJustified), QStringLiteral("abc     "));
    EXPECT_EQ(ppAlignToLength(QStringLiteral("abc"), 8, taRightJustified), QStringLiteral("     abc"));
    // Five spaces are left over for three letters in eight places; the odd one goes to the right,
    // giving two before and three after.
    EXPECT_EQ(ppAlignToLength(QStringLiteral("abc"), 8, taCentered), QStringLiteral("  abc   "));
    // Unlike the padded numbers, a text that is too long is cut, and from its end even when
    // centred. A negative length counts as no room at all.
    EXPECT_EQ(ppAlignToLength(QStringLiteral("abcdef"), 4, taCentered), QStringLiteral("abcd"));
    EXPECT_EQ(ppAlignToLength(QStringLiteral("abc"), -1, taLeftJustified), QString());
    EXPECT_EQ(ppRemoveChar(u'.', QStringLiteral("1.234.567")), QStringLiteral("1234567"));
    EXPECT_EQ(ppProperCase(QStringLiteral("times new roman"), true), QStringLiteral("Times New Roman"));
    // A word also starts after an underscore here, and capitals inside a word are lowered.
    EXPECT_EQ(ppProperCase(QStringLiteral("ARIAL bold_italic"), true), QStringLiteral("Arial Bold_Italic"));
    EXPECT_EQ(ppProperCase(QStringLiteral("a_b c_d"), false), QStringLiteral("A_b C_D"));
    // The accented letters must survive, and the closing space has no letter after it to raise.
    EXPECT_EQ(ppProperCase(QStringLiteral("ação "), true), QStringLiteral("Ação "));
    EXPECT_EQ(ppProperCase(QString(), true), QString());

    TStringList list;
    // Spaces belong to the items and an empty item between two commas is kept, but the comma at
    // the end opens no further item: five pieces become four.
    ppCommaTextToList(QStringLiteral(" a, b ,,c,"), list);
    EXPECT_EQ(Items(list), QStringList({" a", " b ", "", "c"}));
    // The list still holds the four items from above, so a count of zero shows that it is cleared
    // first.
    ppCommaTextToList(QString(), list);
    EXPECT_EQ(list.GetCount(), 0);
    list.SetText(QStringLiteral("a\n\nb\n\r\n \n"));
    // Added as an item of its own, so that the lone carriage return does not depend on how SetText
    // splits lines. It counts as empty, whereas a line holding one space does not.
    list.Add(QStringLiteral("\r"));
    ppRemoveEmptyLines(list);
    EXPECT_EQ(Items(list), QStringList({"a", "b", " "}));

    TMemoryStream stream;
    // This byte must be gone afterwards: the strings replace the stream's content rather than
    // follow it.
    stream.WriteUInt8(7);
    list.SetText(QStringLiteral("Aé\nb"));
    ppStringsToStream(&list, &stream);
    // Two bytes per character, low byte first, with a carriage return and line feed after each
    // line, the last included: 4 + 4 + 2 + 4 = 14. The length is given because the zero bytes
    // would otherwise end the literal early.
    EXPECT_EQ(QByteArray(static_cast<const char*>(stream.Memory()), int(stream.GetSize())),
              QByteArray("A\0\xe9\0\r\0\n\0b\0\r\0\n\0", 14));
    // A null on either side has to be tolerated; getting past both calls is the whole check.
    ppStringsToStream(nullptr, &stream);
    ppStringsToStream(&list, nullptr);

    // The folder keeps its closing separator, so a file name can be appended directly; a bare name
    // gives an empty folder.
    EXPECT_EQ(ppExtractFilePath(QStringLiteral("C:\\dir\\f.txt")), QStringLiteral("C:\\dir\\"));
    EXPECT_EQ(ppExtractFilePath(QStringLiteral("/home/u\\x/f.txt")), QStringLiteral("/home/u\\x/"));
    EXPECT_EQ(ppExtractFilePath(QStringLiteral("f.txt")), QString());
    const QString guid = ppCreateGuidStr();
    // 32 hexadecimal digits and four hyphens make 36, which leaves no place for braces.
    EXPECT_EQ(guid.size(), 36);
    EXPECT_EQ(guid, guid.toUpper());
    EXPECT_FALSE(QUuid::fromString(guid).isNull());

    struct TVersion {
        QString Text;
        int32_t Number;
    };
    // The part after the point counts as a decimal fraction, in thousandths: 4.21 is 4000 + 210,
    // and 10.05 is 10000 + 50. Text after the number is ignored. Without a point the scale
    // differs, and 5 gives 50.
    for (const TVersion& v : std::vector<TVersion>{{"18.0", 18000},
                                                   {"4.0", 4000},
                                                   {"4.21", 4210},
                                                   {"10.05 build 3", 10050},
                                                   {"5", 50},
                                                   {"", 0},
                                                   {"7.123", 7123}}) {
        SCOPED_TRACE(v.Text.toStdString());
        EXPECT_EQ(ppVersionToInt(v.Text), v.Number);
    }
    // Too large for 32 bits, which must raise an error and not wrap round to some other version.
    EXPECT_THROW(ppVersionToInt(QStringLiteral("99999999999")), EConvertError);
}

TEST(ppUtils, StrUtils)
{
    // Positions count from 1 and the last occurrence wins; 0 means not found.
    EXPECT_EQ(TppStrUtils::PosBack(QStringLiteral("."), QStringLiteral("name.bmp")), 5);
    EXPECT_EQ(TppStrUtils::PosBack(QStringLiteral("."), QStringLiteral("name")), 0);
    EXPECT_EQ(TppStrUtils::PosBack(QStringLiteral("ab"), QStringLiteral("abcab")), 4);
    // The index limits how far to the right the search may look: with 3 the occurrence at 4 is out
    // of reach and the one at 1 is found, with 4 it is in reach again.
    EXPECT_EQ(TppStrUtils::PosBack(QStringLiteral("ab"), QStringLiteral("abcab"), 3), 1);
    EXPECT_EQ(TppStrUtils::PosBack(QStringLiteral("ab"), QStringLiteral("abcab"), 4), 4);
    EXPECT_EQ(TppStrUtils::PosBack(QStringLiteral("a"), QStringLiteral("abc"), 0), 1);
    EXPECT_EQ(TppStrUtils::PosBack(QStringLiteral("abc"), QStringLiteral("abc"), 1), 0);
    EXPECT_EQ(TppStrUtils::PosBack(QString(), QStringLiteral("abc")), 0);
    // An index beyond the text limits nothing.
    EXPECT_EQ(TppStrUtils::PosBack(QStringLiteral("."), QStringLiteral("a.b"), 5), 2);
    EXPECT_EQ(TppStrUtils::PosBack(QStringLiteral("ab"), QStringLiteral("abcab"), 4000), 4);
    EXPECT_EQ(TppStrUtils::PosBack(QStringLiteral("abcd"), QStringLiteral("abc"), 9), 0);
    // The two positions count from 0 and are themselves kept: between 1 and 4 lie c and d, which
    // XY replaces. Hence -1 and a position past the end replace the whole text.
    EXPECT_EQ(TppStrUtils::ReplaceSubstring(QStringLiteral("XY"), QStringLiteral("abcdef"), 1, 4),
              QStringLiteral("abXYef"));
    EXPECT_EQ(TppStrUtils::ReplaceSubstring(QStringLiteral("X"), QStringLiteral("abc"), -1, 99),
              QStringLiteral("X"));
    EXPECT_EQ(TppStrUtils::LeftString(QStringLiteral("abcdef"), 2), QStringLiteral("ab"));
    EXPECT_EQ(TppStrUtils::LeftString(QStringLiteral("abc"), -2), QString());
}

TEST(ppUtils, PageLists)
{
    struct TCase {
        QString Text;
        int32_t MaxPage;
        QStringList Pages;
    };
    // The pages come out in ascending order and without repeats, whatever the order typed. A
    // falling range gives just its two ends, a third number in a chain such as 3-5-7 stands alone,
    // and hyphens with no number beside them are ignored.
    const std::vector<TCase> cases = {
        {"1,3,5-12", ppMaxPageListPage, {"1", "3", "5", "6", "7", "8", "9", "10", "11", "12"}},
        {"12-5", ppMaxPageListPage, {"5", "12"}},
        {"3,3,3", ppMaxPageListPage, {"3"}},
        {"3-5-7", ppMaxPageListPage, {"3", "4", "5", "7"}},
        {"-5", ppMaxPageListPage, {"5"}},
        {" 2 ; 1 -3", ppMaxPageListPage, {"1", "2", "3"}},
        {",", ppMaxPageListPage, {}},
        {"--,-", ppMaxPageListPage, {}},
        {"", ppMaxPageListPage, {}},
        // Limited to the page count, or to the sane maximum without one.
        {"9-11", 10, {"9", "10"}},
        {"11", 10, {}},
        {"8-2000000000", 10, {"8", "9", "10"}},
        {"99998-2000000000", ppMaxPageListPage, {"99998", "99999", "100000"}},
        // The largest 32-bit page, as a range start or as the limit.
        {"2147483647-1", ppMaxPageListPage, {"1"}},
        {"2147483646-2147483647", std::numeric_limits<int32_t>::max(), {"2147483646", "2147483647"}},
    };
    // The two huge ranges also guard the expansion itself: 8-2000000000 has to stop at page 10,
    // and a range ending at the largest 32-bit number must finish without counting past it.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        EXPECT_EQ(PageList(c.Text, c.MaxPage), c.Pages);
    }
    TStringList untrimmed;
    ppTextToPageList(QStringLiteral("12,3"), untrimmed, false);
    // Untrimmed pages are filled with spaces to eight characters, which lets a plain text sort put
    // 3 before 12.
    EXPECT_EQ(Items(untrimmed), QStringList({"       3", "      12"}));

    // Pages start at 1, so a 0 is refused even as the end of a range. The dash in 1–3 is not a
    // hyphen, and the last entry is a digit outside ASCII; both need the UTF-8 conversion below to
    // arrive intact.
    for (const char* invalid : {"1,a", "abc", "0", "2-0", "1.5", "1–3", "99999999999", "١"}) {
        SCOPED_TRACE(invalid);
        EXPECT_THROW(PageList(QString::fromUtf8(invalid)), EConvertError);
    }
    try {
        PageList(QStringLiteral("x"));
    } catch (const EConvertError& e) {
        // The message is meant for the user and has to show a sample of the accepted form.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Por exemplo: 1,3,5-12")))
            << e.Message().toStdString();
    }
}

TEST(ppUtils, ConversionsAndComparisons)
{
    // The day comes first: this is 4 March, not 3 April.
    EXPECT_DOUBLE_EQ(ppStrToDate(QStringLiteral("04/03/1995")), EncodeDate(1995, 3, 4));
    // A TDateTime counts days, with the time of day as the fraction, so a date and a time can
    // simply be added.
    EXPECT_DOUBLE_EQ(ppStrToDateTime(QStringLiteral("04/03/1995 13:30")),
                     EncodeDate(1995, 3, 4) + EncodeTime(13, 30, 0, 0));
    EXPECT_THROW(ppStrToDate(QStringLiteral("ontem")), EConvertError);
    TDateTime value = 0;
    EXPECT_TRUE(ppTryStrToDateTime(QStringLiteral("31/12/2024"), value));
    // There is no month 13; the trying form reports that by its result, where ppStrToDate throws.
    EXPECT_FALSE(ppTryStrToDateTime(QStringLiteral("31/13/2024"), value));

    EXPECT_EQ(ppCalcTypeToVarType(ctPageSetDesc), vtPageSetDesc);
    EXPECT_EQ(ppCalcTypeToVarType(ctCustom), vtDate);
    EXPECT_EQ(ppVarEventTypeToEventId(veTraversal), 35);
    EXPECT_EQ(ppVarEventTypeToEventId(veGroupBeforeFooter), 30);
    EXPECT_EQ(ppVarTypeToDataType(varByte), dtInteger);
    EXPECT_EQ(ppVarTypeToDataType(varInt64), dtLargeInt);
    EXPECT_EQ(ppVarTypeToDataType(varDate), dtDateTime);
    EXPECT_EQ(ppVarTypeToDataType(varNull), dtNotKnown);
    EXPECT_TRUE(ppVarIsString(Variant(QStringLiteral("x"))));
    EXPECT_FALSE(ppVarIsString(Variant(1)));

    // Null sorts below a value and equals another Null, which gives empty fields a fixed place in
    // an order.
    EXPECT_EQ(ppCompareVariants(Null(), Variant(5)), -1);
    EXPECT_EQ(ppCompareVariants(Variant(5), Null()), 1);
    EXPECT_EQ(ppCompareVariants(Null(), Null()), 0);
    // An integer and a fraction are compared as numbers; as texts, 2 would come after 10.5.
    EXPECT_EQ(ppCompareVariants(Variant(2), Variant(10.5)), -1);
    EXPECT_EQ(ppCompareVariants(Variant(QStringLiteral("b")), Variant(QStringLiteral("a"))), 1);
    EXPECT_EQ(ppCompareVariants(Variant(QStringLiteral("abc")), Variant(3)), 0); // cannot be ordered

    // The pair is built so that the two comparisons disagree: low has the smaller first group but
    // the larger last byte, FF against 01. Comparing by values gives -1, comparing by node bytes
    // gives 1.
    const QUuid low = QUuid::fromString(QStringLiteral("{00000001-0000-0000-0000-0000000000FF}"));
    const QUuid high = QUuid::fromString(QStringLiteral("{00000002-0000-0000-0000-000000000001}"));
    EXPECT_EQ(ppCompareGuidValues(low, high), -1);
    EXPECT_EQ(ppCompareGuidValues(high, low), 1);
    EXPECT_EQ(ppCompareGuidValues(low, low), 0);
    EXPECT_EQ(ppCompareGuidNodeBytes(low, high), 1);
    // The third value holds bytes 8..11 read as a little-endian number.
    EXPECT_EQ(
        ppCompareGuidValues(QUuid::fromString(QStringLiteral("{00000000-0000-0000-0100-000000000000}")),
                            QUuid::fromString(QStringLiteral("{00000000-0000-0000-0001-000000000000}"))),
        -1);

    struct TBinary {
        QByteArray A;
        QByteArray B;
        bool CaseSensitive;
        int32_t Result;
    };
    // Bytes are compared as unsigned numbers, so FF lies above the letter a; read as signed it
    // would lie below. When one text begins the other, the shorter comes first.
    for (const TBinary& c : std::vector<TBinary>{{"", "", true, 0},
                                                 {"", "a", true, -1},
                                                 {"a", "", false, 1},
                                                 {"abc", "ABC", false, 0},
                                                 {"abc", "ABC", true, 1},
                                                 {"ab", "abc", true, -1},
                                                 {"\xe9", "\xc9", false, 0}, // é and É in Windows-1252
                                                 {"\xff", "a", true, 1}}) {
        SCOPED_TRACE(c.A.toHex().toStdString() + " " + c.B.toHex().toStdString());
        EXPECT_EQ(ppCompareBinaryStr(c.A, c.B, c.CaseSensitive), c.Result);
    }

    EXPECT_EQ(ppRect(1, 2, 3, 4), (TppRect{1, 2, 3, 4}));
    EXPECT_EQ(ppToTenthsOfMM(8.5f, utInches), 2159);         // letter width: 816 pixels, 215900 thousandths
    EXPECT_EQ(ppToTenthsOfMM(210.25f, utMillimeters), 2102); // 2102.5 to the even neighbour
    EXPECT_EQ(ppToTenthsOfMM(297000, utMMThousandths), 2970);
    // 96 screen pixels make an inch, that is 25.4 mm or 254 tenths.
    EXPECT_EQ(ppToTenthsOfMM(96, utScreenPixels), 254);
}

TEST(ppUtils, PublishedPropertiesByName)
{
    TPublishing object(nullptr);
    // The lookup ignores case: the property is registered as Count.
    EXPECT_TRUE(ppIsPublishedProp(&object, QStringLiteral("count")));
    EXPECT_FALSE(ppIsPublishedProp(&object, QStringLiteral("Missing")));
    EXPECT_FALSE(ppIsPublishedProp(nullptr, QStringLiteral("Count")));
    EXPECT_EQ(ppGetOrdProp(&object, QStringLiteral("Count")), 3);
    ppSetOrdProp(&object, QStringLiteral("Count"), 9);
    EXPECT_EQ(object.FCount, 9);
    // Setting an unknown property does nothing, and reading from a null object gives 0 or an empty
    // text, so callers need not ask ppIsPublishedProp first.
    ppSetOrdProp(&object, QStringLiteral("Missing"), 1);
    EXPECT_EQ(ppGetOrdProp(nullptr, QStringLiteral("Count")), 0);
    EXPECT_EQ(ppGetStrProp(&object, QStringLiteral("Caption")), QStringLiteral("Título"));
    EXPECT_EQ(ppGetStrProp(&object, QStringLiteral("Missing")), QString());

    const TMethod method = ppGetMethod(&object, QStringLiteral("clicked"));
    // The checks below use the method, so the test stops here if it was not found.
    ASSERT_TRUE(method.Assigned());
    // The method carries the object it belongs to, not just the code to call.
    EXPECT_EQ(method.Data, &object);
    EXPECT_FALSE(ppGetMethod(&object, QStringLiteral("Missing")).Assigned());
    EXPECT_FALSE(ppGetMethod(nullptr, QStringLiteral("Clicked")).Assigned());
    ppSetMethodProp(&object, QStringLiteral("OnClick"), method);
    EXPECT_TRUE(static_cast<bool>(object.FOnClick));
    // An event that does not exist is passed over without an error.
    ppSetMethodProp(&object, QStringLiteral("OnMissing"), method);
}

TEST(ppUtils, SystemVariableTexts)
{
    // One text serves all the calls, so each check also shows that the previous content was
    // replaced, not added to.
    QString text = QStringLiteral("unchanged");
    ppGetVarTypeText(vtPageSetDesc, 3, 10, text, false, 0);
    EXPECT_EQ(text, QStringLiteral("Página 3 de 10"));
    ppGetCalcTypeText(ctPageSet, 3, 10, text, false, 0);
    EXPECT_EQ(text, QStringLiteral("3 de 10"));
    ppGetCalcTypeText(ctPageCount, 3, 10, text, false, 0);
    EXPECT_EQ(text, QStringLiteral("10"));
    ppGetVarTypeText(vtPageNoDesc, 7, 10, text, false, 0);
    EXPECT_EQ(text, QStringLiteral("Página 7"));
    ppGetVarTypeText(vtPageNo, 7, 10, text, false, 0);
    EXPECT_EQ(text, QStringLiteral("7"));
    const TDateTime printed = EncodeDate(2024, 2, 29) + EncodeTime(8, 5, 0, 0);
    ppGetVarTypeText(vtPrintDateTime, 1, 1, text, true, printed);
    EXPECT_EQ(text, QStringLiteral("29/02/2024 08:05:00"));
    // The print time passed in is not used for this kind: the expected text is today's date, not
    // 29/02/2024.
    ppGetVarTypeText(vtDate, 1, 1, text, true, printed);
    EXPECT_EQ(text, DateToStr(Date(), TFormatSettings::PtBR()));
    ppGetVarTypeText(vtDocumentName, 1, 1, text, true, printed);
    EXPECT_EQ(text, DateToStr(Date(), TFormatSettings::PtBR())) << "other kinds leave the text";
}

TEST(ppUtils, TemporaryFilesAndThreads)
{
    EXPECT_TRUE(ppGetTempPath().endsWith(u'/'));
    // The prefix is cut to three characters, rsdummy to rsd. The call also creates the file, which
    // is why the test has to delete it.
    const QString name = ppGetTempFileName(ppGetTempPath(), QStringLiteral("rsdummy"));
    EXPECT_TRUE(FileExists(name));
    EXPECT_TRUE(ExtractFileName(name).startsWith(QStringLiteral("rsd")));
    EXPECT_TRUE(name.endsWith(QStringLiteral(".tmp")));
    DeleteFile(name);
    EXPECT_THROW(ppGetTempFileName(QStringLiteral("/nonexistent/folder"), QStringLiteral("tmp")),
                 EInOutError);
    EXPECT_TRUE(ppIsSupportedAnsiCodePage());

    EXPECT_TRUE(ppInMainThread());
    // Starts as true so that the false expected below can only have been written by the thread.
    // Joining before the check makes sure that write has happened.
    bool onWorker = true;
    std::thread([&onWorker] { onWorker = ppInMainThread(); }).join();
    EXPECT_FALSE(onWorker);
    // From here until the matching end call, a worker thread is answered as if it were the main
    // one.
    ppBeginThreadedGeneration();
    std::thread([&onWorker] { onWorker = ppInMainThread(); }).join();
    EXPECT_TRUE(onWorker) << "while pages are generated on a worker";
    ppEndThreadedGeneration();
    ppEndThreadedGeneration(); // never below 0
    // A balanced pair after the surplus end call must leave the mark off again, as the last thread
    // confirms.
    ppBeginThreadedGeneration();
    ppEndThreadedGeneration();
    std::thread([&onWorker] { onWorker = ppInMainThread(); }).join();
    EXPECT_FALSE(onWorker);
}

TEST(ppUtils, BitmapsAreStretchedAndKeepTheirTransparency)
{
    TBitmap picture(2, 2);
    picture.GetCanvas()->FillSolidRect({0, 0, 2, 2}, clRed);
    picture.GetCanvas()->SetPixel(0, 1, clLime); // the bottom-left pixel: the transparent colour
    picture.SetTransparent(true);
    // Four times the picture's size, so each source pixel covers a 4 by 4 block: the point (1, 6)
    // lies in the lime block, (1, 1) and (7, 7) in red ones.
    TBitmap target(8, 8);
    target.GetCanvas()->FillSolidRect({0, 0, 8, 8}, clWhite);
    ppDrawBitmap(*target.GetCanvas(), {0, 0, 8, 8}, picture, SRCCOPY);
    EXPECT_EQ(target.GetCanvas()->GetPixel(1, 1), clRed);
    EXPECT_EQ(target.GetCanvas()->GetPixel(1, 6), clWhite);
    // Drawn over the same target, this call ignores the transparency: the lime that ppDrawBitmap
    // left out now replaces the white.
    ppStretchDIB(*target.GetCanvas(), {0, 0, 8, 8}, picture, SRCCOPY);
    EXPECT_EQ(target.GetCanvas()->GetPixel(1, 6), clLime);
    EXPECT_EQ(target.GetCanvas()->GetPixel(7, 7), clRed);

    // Colour bitmaps are stretched colour on colour; a monochrome one in the
    // canvas's own mode (here smoothed); the mode stays the canvas's.
    struct TStretch {
        bool Monochrome;
        bool Smoothed;
    };
    for (const TStretch& c : std::vector<TStretch>{{false, false}, {true, true}}) {
        SCOPED_TRACE(c.Monochrome ? "monochrome" : "colour");
        TBitmap stripes(2, 1);
        stripes.GetCanvas()->SetPixel(0, 0, clBlack);
        stripes.GetCanvas()->SetPixel(1, 0, clWhite);
        // Converted only after drawing; black and white are colours that a monochrome bitmap can
        // hold, so both cases start from the same picture.
        stripes.SetMonochrome(c.Monochrome);
        TBitmap wide(8, 1);
        // Set for both cases: the colour bitmap must come out unsmoothed in spite of it, and the
        // mode must still be there after the call.
        wide.GetCanvas()->SetStretchBltMode(HALFTONE);
        ppStretchDIB(*wide.GetCanvas(), {0, 0, 8, 1}, stripes, SRCCOPY);
        EXPECT_EQ(wide.GetCanvas()->GetStretchBltMode(), HALFTONE);
        bool grey = false;
        for (int32_t x = 0; x < 8; ++x) {
            const TColor pixel = wide.GetCanvas()->GetPixel(x, 0);
            // Copying pixels can only yield black or white; another colour means that neighbours
            // were blended.
            grey = grey || (pixel != clBlack && pixel != clWhite);
        }
        EXPECT_EQ(grey, c.Smoothed);
    }
}
