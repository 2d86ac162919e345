// The parts of the zipped XML workbook, checked on their XML: conversions,
// content types and relationships, the style sheet and shared strings built
// from style tables, worksheet rows and the package's zip entries.

#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Streams.h"
#include "report/export/ppFormatStyles.h"
#include "report/export/ppOmlPackage.h"
#include "report/export/ppSmlStyles.h"
#include "report/export/ppSmlUtils.h"
#include "report/export/ppSmlWorksheet.h"
#include "report/export/ppXLSWorkbook.h"
#include "report/foundation/ppDrwCmd.h"
#include "tests/support/TestOutput.h"

#include <QProcess>
#include <QStandardPaths>

#include <cmath>
#include <gtest/gtest.h>
#include <iomanip>
#include <limits>
#include <random>

// Each expected text is written out by hand, so that the conversions are held to the file format
// and not to one another.
TEST(ppSmlUtils, Conversions)
{
    // Column names count in base 26 without a zero: 26 is Z, 27 starts again as AA, and 702 = 26 *
    // 26 + 26 is ZZ. Columns start at 1, so 0 has no name; 16384 is the last column of the format.
    const std::pair<int32_t, const char*> columns[] = {{0, ""},     {1, "A"},     {26, "Z"},
                                                       {27, "AA"},  {52, "AZ"},   {53, "BA"},
                                                       {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
    for (const auto& [column, name] : columns)
        EXPECT_EQ(TppSmlUtils::ColIndexToName(column), QString::fromLatin1(name)) << column;
    EXPECT_EQ(TppSmlUtils::CellIndexToName(1, 1), QStringLiteral("A1"));
    EXPECT_EQ(TppSmlUtils::ColorToString(clRed), QStringLiteral("00FF0000"));
    EXPECT_EQ(TppSmlUtils::ColorToString6(clBlue), QStringLiteral("0000FF"));
    // A TColor holds blue in its high byte and red in its low one, the reverse of the markup. In
    // 0x00336699 red is 99, green 66 and blue 33, which gives 996633.
    EXPECT_EQ(TppSmlUtils::ColorToString6(TColor(0x00336699)), QStringLiteral("996633"));
    EXPECT_EQ(TppSmlUtils::ColorToString6(clWindow), QStringLiteral("FFFFFF"))
        << "a system colour by its value";
    // A point is 20 twips, so 255 / 20 = 12.75. The same 20 twips are 12700 EMU, the size of one
    // point in drawings.
    EXPECT_EQ(TppSmlUtils::TwipsToPoints(255), QStringLiteral("12.75"));
    EXPECT_EQ(TppSmlUtils::TwipsToEmu(20), QStringLiteral("12700"));
    EXPECT_EQ(TppSmlUtils::XlsWidthToEmu(255), QStringLiteral("12650"));
    // Widths come in 256ths of a character, so 2560 is ten characters.
    EXPECT_EQ(TppSmlUtils::XlsWidthToPoints(2560), QStringLiteral("10"));
    // Fifteen digits hide the binary rest of 0.1 + 0.2 and give 0.3. Large numbers change to an
    // exponent written without a plus sign, and minus zero loses its sign.
    const std::pair<double, const char*> numbers[] = {{2.5, "2.5"},
                                                      {-1234.5678, "-1234.5678"},
                                                      {0.1 + 0.2, "0.3"},
                                                      {1e20, "1E20"},
                                                      {123456789012345678.0, "1.23456789012346E17"},
                                                      {1.0 / 3, "0.333333333333333"},
                                                      {42, "42"},
                                                      {-0.0, "0"}};
    for (const auto& [value, text] : numbers)
        EXPECT_EQ(TppSmlUtils::FloatToStr(value), QString::fromLatin1(text)) << value;
}

// Cell numbers are the general form of 15 digits, whichever way they are
// reached: amounts, the borders of the fixed form, ties past the 15th
// digit and numbers of every size.
TEST(ppSmlUtils, NumbersAreTheGeneralFormOfFifteenDigits)
{
    // These values sit where the form changes or rounding carries over: around 0.0001 and 0.00001,
    // just below 1e15, ties after the 15th digit, and the smallest and largest doubles.
    std::vector<double> values = {0.0001,          0.00012345,        0.00001,           1.5e-5,
                                  -0.000125,       0.1,               2.675,             1e-4 * (1 - 1e-16),
                                  1.0 / 3,         2.0 / 3,           99999999999999.9,  999999999999999.5,
                                  123456789012345.5, 123456789012344.5, 999999999999999.4, 1e15 - 0.25,
                                  0.30000000000000004, 5e-324,         1.7976931348623157e308};
    // Amounts from -2000.00 to about 20000.00 in steps of seven cents. As 7 and 100 share no
    // factor, the steps pass through every pair of cents.
    for (int32_t cents = -200000; cents <= 2000000; cents += 7)
        values.push_back(cents / 100.0);
    // The fixed seed gives the same numbers on each run with one standard library, so a mismatch
    // can be reproduced.
    std::mt19937_64 random(65);
    std::uniform_real_distribution<double> mantissa(1, 10);
    std::uniform_int_distribution<int> exponent(-8, 17);
    // The exponents from -8 to 17 reach past both ends of the fixed form, and odd turns of the
    // loop are negative.
    for (int i = 0; i < 50000; ++i)
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)) * (i % 2 ? -1 : 1));
    int32_t wrong = 0;
    const TFormatSettings invariant = TFormatSettings::Invariant();
    // FloatToStr with invariant settings is the yardstick. The counter moves only on a mismatch
    // and goes on to the end, while the first nine are printed; 17 digits are enough to tell any
    // two doubles apart.
    for (const double value : values)
        if (TppSmlUtils::FloatToStr(value) != FloatToStr(value, invariant) && ++wrong < 10)
            ADD_FAILURE() << std::setprecision(17) << value << ": " << TppSmlUtils::FloatToStr(value).toStdString()
                          << " for " << FloatToStr(value, invariant).toStdString();
    EXPECT_EQ(wrong, 0);
}

// Report texts in the markup: shared strings keep every character through
// the format's _xHHHH_ escape; other texts lose only what XML cannot carry.
TEST(ppSmlUtils, TextsXmlCannotCarryAsTheyStand)
{
    EXPECT_EQ(TppSmlUtils::EncodeString(QStringLiteral("a&b<c>\"'")),
              QStringLiteral("a&amp;b&lt;c&gt;&quot;&apos;"));
    // Tab and line feed may stand in XML text. A carriage return may too, but a parser would turn
    // it into a line feed, so it is escaped like the bell.
    EXPECT_EQ(TppSmlUtils::EncodeString(QStringLiteral("bell\x07 cr\r tab\t lf\n")),
              QStringLiteral("bell_x0007_ cr_x000D_ tab\t lf\n"));
    // A text that looks like an escape gets its first underscore escaped: _x005F_ followed by
    // x0041_ reads back as _x0041_. Two digits or letters beyond F make no escape, so those texts
    // stay as they are.
    EXPECT_EQ(TppSmlUtils::EncodeString(QStringLiteral("_x0041_ _x41_ _xZZZZ_")),
              QStringLiteral("_x005F_x0041_ _x41_ _xZZZZ_"));
    EXPECT_EQ(TppSmlUtils::EncodeString(QString(QChar(0xFFFF))), QStringLiteral("_xFFFF_"));
    const QString lone = QString(QChar(0xD800)) + u'x' + QChar(0xDC00);
    // Half a surrogate pair is no character and cannot be kept even by an escape. Each half is
    // replaced on its own, so the length stays the same.
    EXPECT_EQ(TppSmlUtils::EncodeString(lone), QString(QChar(0xFFFD)) + u'x' + QChar(0xFFFD));
    const QString pair = QString::fromUcs4(U"\U0001F600");
    EXPECT_EQ(TppSmlUtils::EncodeString(pair), pair);
    // Readers do not decode the escape outside of strings in cells, so the control character is
    // replaced instead. ValidText makes the same replacement but leaves the ampersand for whoever
    // writes the markup.
    EXPECT_EQ(TppSmlUtils::EncodeText(QStringLiteral("R&D\x01")), QStringLiteral("R&amp;D\uFFFD"));
    EXPECT_EQ(TppSmlUtils::ValidText(QStringLiteral("R&D\x01")), QStringLiteral("R&D\uFFFD"));
}

TEST(ppXlsxPackage, FixedPartsContentTypesAndRelationships)
{
    TppXlsxPackage package;
    // An assertion, because the loop below asks for parts 0 to 7 by index.
    ASSERT_EQ(package.GetPartCount(), 8);
    const char* names[] = {"[Content_Types].xml", "docProps/app.xml",    "docProps/core.xml",
                           "_rels/.rels",         "xl/workbook.xml",     "xl/_rels/workbook.xml.rels",
                           "xl/styles.xml",       "xl/sharedStrings.xml"};
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(package.GetParts(i)->GetFileName(), QString::fromLatin1(names[i]));
    EXPECT_TRUE(package.GetParts(0)->GetXmlText().startsWith(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types ")));
    // A Default added later goes before the Overrides.
    package.GetContentTypes()->AddContentType_Default(QStringLiteral("image/png"), QStringLiteral("png"));
    // This text is taken before the worksheet is added, which is why the check for sheet1.xml at
    // the end asks the part for its text again.
    const QString types = package.GetContentTypes()->GetXmlElement()->GetXMLText();
    EXPECT_LT(types.indexOf(QStringLiteral("Extension=\"png\"")), types.indexOf(QStringLiteral("<Override")));
    // The new Default goes behind the existing ones, so its place is between the last Default and
    // the first Override.
    EXPECT_GT(types.indexOf(QStringLiteral("Extension=\"png\"")),
              types.indexOf(QStringLiteral("Extension=\"xml\"")));
    EXPECT_TRUE(package.GetRels()->GetXmlText().contains(
        QStringLiteral("<Relationship Target=\"docProps/core.xml\" Type=\"http://schemas.openxmlformats.org/"
                       "officeDocument/2006/relationships/metadata/core-properties\" Id=\"rId2\" />")));
    TppSmlWorkbook& workbook = *package.GetWorkbook();
    // One call has to enter the sheet in several places: the workbook's list, its relationships
    // and the content types. The checks that follow look at each of them.
    TppSmlWorksheet* sheet = workbook.AddWorkSheet(QStringLiteral("R&D <1>"));
    EXPECT_EQ(workbook.GetWorksheet1(), sheet);
    EXPECT_EQ(sheet->GetFileName(), QStringLiteral("xl/worksheets/sheet1.xml"));
    const QString book = workbook.GetXmlElement()->GetXMLText();
    // In an attribute the ampersand and the opening bracket must be escaped, while the closing
    // bracket may stand. The rId3 here must be the Id given in the workbook's relationships, or
    // the sheet could not be found.
    EXPECT_TRUE(
        book.contains(QStringLiteral("<sheet sheetId=\"1\" name=\"R&amp;D &lt;1>\" r:id=\"rId3\" />")))
        << book.toStdString();
    EXPECT_TRUE(book.contains(QStringLiteral(
        "<workbookView xWindow=\"480\" yWindow=\"105\" windowWidth=\"21075\" windowHeight=\"12585\" />")));
    EXPECT_TRUE(workbook.GetWorkbookRels()->GetXmlText().contains(
        QStringLiteral("<Relationship Id=\"rId3\" "
                       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                       "worksheet\" Target=\"worksheets/sheet1.xml\" />")));
    EXPECT_TRUE(types.contains(QStringLiteral("/xl/styles.xml")));
    EXPECT_TRUE(package.GetContentTypes()->GetXmlText().contains(
        QStringLiteral("PartName=\"/xl/worksheets/sheet1.xml\"")));
}

TEST(ppXlsxPackage, CorePropertiesAreUtcDateTimesAndTheAuthorIsEscaped)
{
    TppXlsxPackage package;
    TppDocSummaryInfo info;
    info.Author = QStringLiteral("Silva & Filhos <Ltda>");
    // Created is a local time, while the part holds UTC.
    info.Created = EncodeDate(2026, 3, 14) + EncodeTime(15, 9, 26, 0);
    package.GetDocPropsCore()->AddDocInfo(info);
    const QString core = package.GetDocPropsCore()->GetXmlText();
    EXPECT_TRUE(core.contains(QStringLiteral("<dc:creator>Silva &amp; Filhos &lt;Ltda&gt;</dc:creator>")));
    // The expected text is worked out with the machine's own time zone, so the test passes
    // wherever it runs.
    const QString utc =
        DateTimeToQDateTime(info.Created).toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
    // The one date fills two properties, the last printing as well as the creation.
    EXPECT_TRUE(
        core.contains(QStringLiteral("<cp:lastPrinted>") + utc + QStringLiteral("</cp:lastPrinted>")));
    EXPECT_TRUE(core.contains(QStringLiteral("<dcterms:created xsi:type=\"dcterms:W3CDTF\">") + utc));
    package.GetDocPropsApp()->AddDocInfo(info);
    // The title Report is there although no worksheet was added, so it does not come from the
    // sheet list.
    EXPECT_TRUE(
        package.GetDocPropsApp()->GetXmlText().contains(QStringLiteral("<vt:lpstr>Report</vt:lpstr>")));
}

namespace {

// The entries of a zip archive as unzip lists them; empty without unzip.
QStringList ZipEntries(const QString& aFileName)
{
    // The empty list means that unzip is missing, and callers skip on it.
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        return {};
    QProcess unzip;
    // This option prints the bare entry names, one a line, in the order of the archive's
    // directory, so the result can be compared with a list in order.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), aFileName});
    unzip.waitForFinished();
    QProcess test;
    // The second run reads each entry and checks it against its checksum; listing the names alone
    // would not notice damaged data.
    test.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), aFileName});
    test.waitForFinished();
    EXPECT_EQ(test.exitCode(), 0) << test.readAllStandardOutput().toStdString();
    return QString::fromUtf8(unzip.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// A package without worksheet holds the eight fixed entries; the archive
// starts where the stream stood.
TEST(ppXlsxPackage, APackageWithoutWorksheetIsTheEightFixedEntries)
{
    TppXlsxPackage package;
    TMemoryStream stream;
    // Four bytes ahead of the archive put the stream at a position other than 0 when the save
    // begins.
    stream.WriteBuffer("head", 4);
    package.SaveToStream(stream);
    const QString fileName = TestOutput::FilePath(QStringLiteral("bare.xlsx"));
    {
        TMemoryStream archive;
        // The copy starts after those four bytes and must be a proper archive by itself. Offsets
        // counted from the start of the stream instead of the archive would be off by four.
        stream.SetPosition(4);
        archive.CopyFrom(stream, stream.GetSize() - 4);
        archive.SaveToFile(fileName);
    }
    const QStringList entries = ZipEntries(fileName);
    if (entries.isEmpty())
        GTEST_SKIP() << "unzip is not installed";
    EXPECT_EQ(entries, QStringList({"[Content_Types].xml", "docProps/app.xml", "docProps/core.xml",
                                    "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                    "xl/styles.xml", "xl/sharedStrings.xml"}));
}

// The tables as a new workbook holds them, then a text with a display
// format holding blanks (one inside quotes), a border on top, a fill.
TEST(ppSmlStyles, StyleSheetFromTheFormatTables)
{
    // The format tables start with entries of their own, which come first; the text's font, border
    // and fill are therefore expected behind them.
    TppXLSFormatStyles formats;
    TppDrawText text(nullptr);
    text.SetDisplayFormat(QStringLiteral("#,0.00 \"R$ x\" ;-#"));
    text.GetBorder()->SetBorderPositions(TppBorderPositions{bpTop});
    text.GetBorder()->SetColor(clRed);
    text.SetTransparent(false);
    text.SetColor(clYellow);
    text.GetFont()->SetStyle(TFontStyles{fsBold, fsUnderline});
    formats.Add(&text);
    TppXlsxPackage package;
    TppSmlStyles& styles = *package.GetWorkbook()->GetStyles();
    styles.Add(formats);
    const QString xml = styles.GetXmlElement()->GetXMLText();
    // The blanks before the quoted part and before the semicolon get a backslash, the one inside
    // the quotes does not. The attribute itself is in single quotes, as its value holds double
    // ones; 164 is the first number open to custom formats.
    EXPECT_TRUE(
        xml.contains(QStringLiteral("<numFmt formatCode='#,0.00\\ \"R$ x\"\\ ;-#' numFmtId=\"164\" />")))
        << xml.toStdString();
    // The order gives the fill numbers used by the cell formats: 0 is none, 1 the grey pattern, 2
    // the transparent entry of the table and 3 the yellow of the text.
    EXPECT_TRUE(xml.contains(
        QStringLiteral("<fill>      <patternFill patternType=\"none\" />    </fill>    <fill>      "
                       "<patternFill patternType=\"gray125\" />    </fill>    <fill>      "
                       "<patternFill patternType=\"none\" />    </fill>    <fill>      "
                       "<patternFill patternType=\"solid\">        <fgColor rgb=\"00FFFF00\" />")))
        << "the two fixed fills, then the table's transparent entry";
    EXPECT_TRUE(
        xml.contains(QStringLiteral("<border>      <left />      <right />      <top />      <bottom />      "
                                    "<diagonal />    </border>")));
    // The sides without a line are still written, as empty elements in their fixed order; only the
    // top has a style and a colour.
    EXPECT_TRUE(xml.contains(
        QStringLiteral("<left />      <right />      <top style=\"thin\">        "
                       "<color rgb=\"00FF0000\" />      </top>      <bottom />      <diagonal />")));
    EXPECT_TRUE(xml.contains(
        QStringLiteral("<xf numFmtId=\"0\" borderId=\"0\" fillId=\"0\" fontId=\"1\" "
                       "applyProtection=\"1\" xfId=\"0\" applyAlignment=\"1\" applyFont=\"1\">")));
    // The text's own format joins the tables: number format 164, border 1 with the red top, fill 3
    // and font 2. The apply flags for number, border and fill appear here but not in the plain
    // format above.
    EXPECT_TRUE(xml.contains(
        QStringLiteral("numFmtId=\"164\" borderId=\"1\" fillId=\"3\" fontId=\"2\" applyProtection=\"1\" "
                       "xfId=\"0\" applyAlignment=\"1\" applyFont=\"1\" applyNumberFormat=\"1\" "
                       "applyBorder=\"1\" applyFill=\"1\"")));
    EXPECT_TRUE(xml.contains(
        QStringLiteral("<sz val=\"8\" />      <charset val=\"1\" />      <color rgb=\"00000000\" />      "
                       "<b />      <u />")))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<rgbColor rgb=\"0000FFFF\" />")));
}

TEST(ppSmlStyles, AnEmptyCellFormatListIsLeftOutAndTurnedTextStaysInTheFormat)
{
    TppXlsxPackage bare;
    // The step before saving is called by hand, as no tables were added and nothing is saved. The
    // list of cell formats is then missing altogether, not written with no entries.
    bare.GetWorkbook()->GetStyles()->BeforeSave();
    EXPECT_FALSE(bare.GetWorkbook()->GetStyles()->GetXmlText().contains(QStringLiteral("cellXfs")));
    // Angles up to 90 are written as they are. Downward ones become 90 plus the degrees below the
    // horizontal: 315 is 45 below and gives 135, 270 is 90 below and gives 180. The format has no
    // value for 135, so it becomes 90.
    const std::pair<int32_t, const char*> angles[] = {{0, ""},
                                                      {45, " textRotation=\"45\""},
                                                      {90, " textRotation=\"90\""},
                                                      {135, " textRotation=\"90\""},
                                                      {270, " textRotation=\"180\""},
                                                      {315, " textRotation=\"135\""}};
    for (const auto& [angle, attribute] : angles) {
        TppXLSFormatStyles formats;
        TppDrawText text(nullptr);
        text.SetAngle(angle);
        formats.Add(&text);
        // A package and a table for each angle keep the formats of the earlier turns out of the
        // text that is searched.
        TppXlsxPackage package;
        package.GetWorkbook()->GetStyles()->Add(formats);
        const QString xml = package.GetWorkbook()->GetStyles()->GetXmlText();
        EXPECT_TRUE(xml.contains(QStringLiteral("<alignment horizontal=\"left\" vertical=\"top\"") +
                                 QString::fromLatin1(attribute) + QStringLiteral(" />")))
            << angle << xml.toStdString();
    }
}

TEST(ppSmlSharedStrings, PlainAndRichStrings)
{
    TppXLSFormatStyles formats;
    TppFont bold;
    bold.SetName(QStringLiteral("Arial"));
    bold.SetSize(12);
    bold.SetStyle(TFontStyles{fsBold});
    bold.SetColor(clRed);
    for (int i = 0; i < 4; ++i) { // fills the table past the skipped index 4
        TppFont font;
        font.SetName(QStringLiteral("F%1").arg(i));
        formats.GetFontIndex(font);
    }
    // The run below refers to the font by this index, which must lie beyond 4 to show that the gap
    // in the numbering is allowed for.
    const int32_t fontIndex = formats.GetFontIndex(bold);
    ASSERT_GT(fontIndex, 4);
    TppStringTable strings;
    strings.Add(QStringLiteral("a & b  c"));
    const int32_t rich = strings.Add(QStringLiteral("ab cd"));
    // Adding the first text again raises the total but makes no new entry, hence a count of 3 with
    // 2 unique strings below.
    strings.Add(QStringLiteral("a & b  c"));
    // Position 2 leaves the three characters "ab " in the first run, and the bold font begins with
    // "cd".
    strings.GetItemForIndex(rich)->GetFormatRuns().push_back({2, uint16_t(fontIndex)});
    TppXlsxPackage package;
    TppSmlSharedStrings& shared = *package.GetWorkbook()->GetSharedStrings();
    // The fonts are passed along because the runs hold nothing but font indexes; name, size and
    // colour are looked up there.
    shared.Add(strings, *formats.GetFonts());
    EXPECT_EQ(shared.GetCount(), 3);
    EXPECT_EQ(shared.GetUniqueCount(), 2);
    const QString xml = shared.GetXmlText();
    EXPECT_TRUE(xml.contains(QStringLiteral("<si>    <t>a &amp; b  c</t>  </si>")))
        << "no preserve on a plain string";
    // The first run has no properties of its own. It ends in a blank, which a reader could drop
    // without the preserve attribute; "cd" needs none. The colour has six digits here, against
    // eight in the style sheet.
    EXPECT_TRUE(xml.contains(QStringLiteral("<r>      <t xml:space=\"preserve\">ab </t>    </r>    <r>      "
                                            "<rPr>        <rFont val=\"Arial\" />        "
                                            "<sz val=\"12\" />        <charset val=\"1\" />        <color "
                                            "rgb=\"FF0000\" />        <b />      </rPr>      "
                                            "<t>cd</t>    </r>")))
        << xml.toStdString();
}

// A sheet far longer than what is kept as text reads the same from the
// part and, through unzip, from the archive, whose entry checks.
TEST(ppSmlWorksheet, ALongSheetReadsWholeFromThePartAndTheArchive)
{
    TppXlsxPackage package;
    TppSmlWorksheet& sheet = *package.GetWorkbook()->AddWorkSheet(QStringLiteral("Report"));
    TppStringTable strings;
    constexpr int32_t rows = 5000;
    for (int32_t i = 0; i < rows; ++i) {
        TppXLSRow row;
        row.RowIndex = i;
        row.Height = 255;
        TppXLSCell* cell = row.Add();
        cell->DataType = dtInteger;
        // Each row gets a different number, so a lost or repeated stretch would show. The last is
        // 4999 * 7919 = 39587081, expected in A5000 because row indexes start at 0 and cell names
        // at 1.
        cell->Value = i * 7919;
        // Index 21 is the first format for cells in the tables and becomes style 0 in the markup.
        cell->FormatIndex = 21;
        sheet.AddRow(row, strings);
    }
    // The dimension is given after the rows, although the markup places it before them.
    sheet.AddDimension(0, 0, 1, rows);
    const QString xml = sheet.GetXmlText();
    EXPECT_EQ(xml.count(QStringLiteral("<row ")), rows);
    EXPECT_TRUE(xml.contains(QStringLiteral("<c r=\"A5000\" s=\"0\" t=\"n\">        <v>39587081</v>")));
    EXPECT_TRUE(xml.endsWith(QStringLiteral("</sheetData></worksheet>"))) << xml.right(80).toStdString();
    const QString fileName = TestOutput::FilePath(QStringLiteral("long.xlsx"));
    package.SaveToFile(fileName);
    if (ZipEntries(fileName).isEmpty())
        GTEST_SKIP() << "unzip is not installed";
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), fileName, QStringLiteral("xl/worksheets/sheet1.xml")});
    unzip.waitForFinished();
    // The text is read again after the save, so the part must still give its whole content once
    // the archive has been written.
    const QString saved = sheet.GetXmlText();
    EXPECT_EQ(saved.count(QStringLiteral("<row ")), rows);
    // The texts are compared inside EXPECT_TRUE so that a failure prints a short message and not
    // two complete worksheets.
    EXPECT_TRUE(QString::fromUtf8(unzip.readAllStandardOutput()) == saved) << "the entry is not the part's text";
}

TEST(ppSmlWorksheet, RowsAndCells)
{
    TppXlsxPackage package;
    TppSmlWorksheet& sheet = *package.GetWorkbook()->AddWorkSheet(QStringLiteral("Report"));
    TppStringTable strings;
    strings.Add(QStringLiteral("zero"));
    TppXLSRow lone;
    lone.RowIndex = 0;
    lone.Height = 255;
    // A blank cell without a format leaves nothing to write, so the row is expected below as an
    // empty element that keeps its height and span.
    lone.Add()->IsBlank = true;
    sheet.AddRow(lone, strings);
    TppXLSRow row;
    row.RowIndex = 1;
    row.Height = 300;
    // Calls add cells from left to right, so the order of the calls gives the columns A to I. The
    // returned pointer lets a caller set what the parameters leave out.
    const auto add = [&row](TppDataType aType, const Variant& aValue, int32_t aFormat = 21) {
        TppXLSCell* cell = row.Add();
        cell->DataType = aType;
        cell->Value = aValue;
        cell->FormatIndex = aFormat;
        return cell;
    };
    // The day count of 1 January 1900 is 2 here and noon adds a half, so the cell holds 2.5. Dates
    // are written without a type attribute.
    add(dtDateTime, EncodeDate(1900, 1, 1) + 0.5);
    add(dtString, QStringLiteral("zero"))->StringIndex = 0;
    // No string index is given, so AddRow has to enter the text in the table, where it gets index
    // 1 after "zero". Format 0 is below the cell formats, and the cell is written without a style.
    add(dtString, QStringLiteral("new"), 0);
    add(dtBoolean, true, 22);
    // This is 2 to the power of 53 plus 1, the first whole number a double cannot hold. Passing
    // through a double would give a last digit of 2.
    add(dtLargeInt, int64_t(9007199254740993));
    add(dtDouble, std::numeric_limits<double>::quiet_NaN());
    // A blank cell and an empty string both become a cell with a style and no value, G2 and H2
    // below.
    add(dtString, QString())->IsBlank = true;
    add(dtString, QString());
    // A variant column says nothing about the kind, so the type comes from the value, here a
    // number.
    add(dtVariant, 2.25);
    sheet.AddRow(row, strings);
    const QString xml = sheet.GetXmlText();
    EXPECT_TRUE(
        xml.contains(QStringLiteral("<row r=\"1\" customHeight=\"1\" ht=\"12.75\" spans=\"1:1\" />")));
    const char* cells[] = {
        "<c r=\"A2\" s=\"0\">        <v>2.5</v>      </c>",
        "<c r=\"B2\" s=\"0\" t=\"s\">        <v>0</v>      </c>",
        "<c r=\"C2\" t=\"s\">        <v>1</v>      </c>",
        "<c r=\"D2\" s=\"1\" t=\"b\">        <v>1</v>      </c>",
        "<c r=\"E2\" s=\"0\" t=\"n\">        <v>9007199254740993</v>      </c>",
        "<c r=\"F2\" s=\"0\" t=\"e\">        <v>#NUM!</v>      </c>",
        "<c r=\"G2\" s=\"0\" />",
        "<c r=\"H2\" s=\"0\" />",
        "<c r=\"I2\" s=\"0\" t=\"n\">        <v>2.25</v>      </c>",
    };
    for (const char* cell : cells)
        EXPECT_TRUE(xml.contains(QString::fromLatin1(cell))) << cell << "\n" << xml.toStdString();
    EXPECT_EQ(strings.GetCount(), 2) << "a text without string index enters the table; an empty one does not";
    // The last two numbers are counts, or ends not included: 3 columns and 10 rows from the origin
    // give A1:C10.
    sheet.AddDimension(0, 0, 3, 10);
    // Here both ends are included: columns 0 to 2 become 1 to 3, with a width of 2560 / 256 = 10.
    sheet.AddCol(2560, 0, 2);
    // The corners are column and row, counted from 0 with both ends included: (0, 1) to (2, 1) is
    // A2:C2.
    sheet.AddMergeCell(0, 1, 2, 1);
    EXPECT_TRUE(sheet.GetXmlText().contains(QStringLiteral("<dimension ref=\"A1:C10\" />")));
    EXPECT_TRUE(sheet.GetXmlText().contains(
        QStringLiteral("<col customWidth=\"1\" width=\"10\" min=\"1\" max=\"3\" />")));
    EXPECT_TRUE(sheet.GetXmlText().contains(
        QStringLiteral("<mergeCells count=\"1\">    <mergeCell ref=\"A2:C2\" />")));
}
