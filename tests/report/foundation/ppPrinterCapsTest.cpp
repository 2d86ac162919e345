/*
 * Checks how the raw paper and bin lists of a driver become the lists a printer offers. Given and
 * expected lists are written as text with a bar between items: Split turns the text into the
 * vectors of TppRawCapabilities, Load normalises them, and CapsItems with a join gives text again
 * for one comparison per list. Names, codes, widths and heights run in parallel, so item i of each
 * describes the same paper. Sizes are in tenths of a millimetre: 2100 is 210 mm. The last two
 * tests take lists from TppScreenPrinterInfo and from the file printer of the fixture.
 */
#include "report/foundation/ppPrinterCaps.h"

#include "ppPrinterTestSupport.h"

#include <QStringList>

namespace {

QStringList CapsItems(const TStringList& aList)
{
    QStringList items;
    for (int i = 0; i < aList.GetCount(); ++i)
        items << aList.GetStrings(i);
    return items;
}

// Empty parts are skipped, so "" gives an empty vector rather than one empty item. A gap in the
// middle of a list therefore cannot be written in a table row: a shorter list always lacks items
// at its end.
std::vector<QString> Split(const char* aText)
{
    std::vector<QString> values;
    for (const QString& value : QString::fromUtf8(aText).split(u'|', Qt::SkipEmptyParts))
        values.push_back(value);
    return values;
}

} // namespace

TEST(ppPrinterCapabilities, DriverListsAreNormalised)
{
    struct TCase {
        const char* Name;
        const char* Names;
        const char* Codes;
        const char* Widths;
        const char* Heights;
        const char* WantNames;
        const char* WantCodes;
        const char* WantWidths;
        const char* WantHeights;
    };
    // In the first row two names face three codes, so neither "x" nor "y" is used. Codes 9 and 1
    // give the names of A4 and Letter, and 999, a code without a name, is named from its size:
    // 2100 by 2970 becomes "210 x 297 mm". The custom paper, code 256 with size 0, is then added
    // at the end.
    const TCase cases[] = {
        {"fewer names than codes: names from the codes or the size", "x|y", "9|1|999", "2100|2159|2100",
         "2970|2794|2970", "A4 210 x 297 mm|Letter 8 1/2 x 11 in|210 x 297 mm|Custom", "9|1|999|256",
         "2100|2159|2100|0", "2970|2794|2970|0"},
        {"a code with neither name nor size", "", "999", "", "", "Custom", "256", "0", "0"},
        {"surplus names are dropped", "A|B|C", "9|1", "2100|2159", "2970|2794", "A|B|Custom", "9|1|256",
         "2100|2159|0", "2970|2794|0"},
        {"a user paper becomes the custom one, last", "Papel do usuário (USER)|A4", "300|9", "1000|2100",
         "1000|2970", "A4|Custom", "9|300", "2100|1000", "2970|1000"},
        {"a custom paper named in small letters", "a4|Tamanho custom", "9|300", "2100|1000", "2970|1000",
         "a4|Custom", "9|300", "2100|1000", "2970|1000"},
        {"the custom code keeps its place until moved last", "Own|A4", "256|9", "0|2100", "0|2970",
         "A4|Custom", "9|256", "2100|0", "2970|0"},
        {"a paper without width disappears", "A|B", "9|1", "0|2159", "2970|2794", "B|Custom", "1|256",
         "2159|0", "2794|0"},
        {"missing sizes come from the table", "A|B", "9|1", "2100", "", "A|B|Custom", "9|1|256",
         "2100|2159|0", "2970|2794|0"},
        {"a driver that reports nothing", "", "", "", "", "Custom", "256", "0", "0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TppRawCapabilities raw;
        raw.PaperNames = Split(c.Names);
        raw.PaperCodes = Split(c.Codes);
        raw.PaperWidths = Split(c.Widths);
        raw.PaperHeights = Split(c.Heights);
        // A new object for each row, so that no list of the row before can show up in this one.
        TppPrinterCapabilities caps(QStringLiteral("Driver"));
        caps.Load(raw);
        EXPECT_EQ(CapsItems(*caps.GetPaperNames()).join(u'|'), QString::fromUtf8(c.WantNames));
        EXPECT_EQ(CapsItems(*caps.GetPaperSizes()).join(u'|'), QString::fromUtf8(c.WantCodes));
        EXPECT_EQ(CapsItems(*caps.GetPaperWidths()).join(u'|'), QString::fromUtf8(c.WantWidths));
        EXPECT_EQ(CapsItems(*caps.GetPaperHeights()).join(u'|'), QString::fromUtf8(c.WantHeights));
        // No row supplies bins, and the result is still one usable entry: "Default" with code 7.
        EXPECT_EQ(CapsItems(*caps.GetBinNames()).join(u'|'), QStringLiteral("Default"));
        EXPECT_EQ(CapsItems(*caps.GetBins()).join(u'|'), QStringLiteral("7"));
    }
}

TEST(ppPrinterCapabilities, BinsAreCutToTheShorterListWithDefaultFirst)
{
    TppRawCapabilities raw;
    raw.BinNames = Split("Upper|Lower|Manual");
    raw.BinCodes = Split("1|2");
    TppPrinterCapabilities caps(QStringLiteral("Driver"));
    caps.Load(raw);
    EXPECT_EQ(CapsItems(*caps.GetBinNames()).join(u'|'), QStringLiteral("Default|Upper|Lower"));
    EXPECT_EQ(CapsItems(*caps.GetBins()).join(u'|'), QStringLiteral("7|1|2"));
    // The same object is loaded again, so Load has to replace the earlier lists. The driver now
    // has a "Default" of its own: it keeps its code 15 and no second one with code 7 is put in
    // front. The third code has no name and is dropped.
    raw.BinNames = Split("Default|Upper");
    raw.BinCodes = Split("15|1|2");
    caps.Load(raw);
    EXPECT_EQ(CapsItems(*caps.GetBinNames()).join(u'|'), QStringLiteral("Default|Upper"));
    EXPECT_EQ(CapsItems(*caps.GetBins()).join(u'|'), QStringLiteral("15|1"));
}

TEST(ppPrinterCapabilities, ScreenLists)
{
    TppScreenPrinterInfo screen;
    TppPrinterCapabilities& caps = *screen.GetCapabilities();
    // Here the custom paper comes first, while in lists loaded from a driver it comes last. The
    // indexes below follow this order: index 1 is code 1, Letter, and index 4 is code 9, A4.
    EXPECT_EQ(CapsItems(*caps.GetPaperSizes()).join(u'|'), QStringLiteral("256|1|5|8|9|17|39|40|19|20|21|22|23"));
    EXPECT_EQ(caps.GetPaperNames()->GetStrings(0), QStringLiteral("Custom"));
    EXPECT_EQ(caps.GetPaperNames()->GetStrings(4), QStringLiteral("A4 210 x 297 mm"));
    EXPECT_EQ(caps.GetPaperWidths()->GetStrings(1), QStringLiteral("2159"));
    EXPECT_EQ(CapsItems(*caps.GetBinNames()).join(u'|'), QStringLiteral("Default"));
    EXPECT_FALSE(screen.GetDefaultDevMode());
}

TEST_F(ppPrinterTest, FilePrinterCapabilities)
{
    TppPrinterCapabilities& caps = *ppGetPrinterList()->GetPrinterInfo(FilePrinterName())->GetCapabilities();
    EXPECT_EQ(CapsItems(*caps.GetPaperNames()).join(u'|'), QStringLiteral("A4|Letter|Custom"));
    EXPECT_EQ(CapsItems(*caps.GetPaperSizes()).join(u'|'), QStringLiteral("9|1|256"));
    EXPECT_EQ(CapsItems(*caps.GetBinNames()).join(u'|'), QStringLiteral("Default|Upper|Lower"));
    EXPECT_EQ(CapsItems(*caps.GetBins()).join(u'|'), QStringLiteral("7|1|2"));
    // Reading the printer name "None" ends in the same paper list as a driver that reports
    // nothing: the custom paper alone.
    TppPrinterCapabilities none(QStringLiteral("None"));
    none.Load(ppReadRawCapabilities(QStringLiteral("None")));
    EXPECT_EQ(CapsItems(*none.GetPaperNames()).join(u'|'), QStringLiteral("Custom"));
}
