// The workbook model's bookkeeping and the style tables' indexes and
// conversions, on small fixtures.

#include "platform/graphics/ImageCodecs.h"
#include "platform/rtl/FormatSettings.h"
#include "report/export/ppStructuredStorage.h"
#include "report/export/ppXLSWorkbook.h"
#include "report/foundation/ppDrwCmd.h"
#include "tests/support/TestOutput.h"

#include <gtest/gtest.h>

TEST(ppXLSWorkbook, ShapesAreNumberedAndPicturesStoredOncePerName)
{
    TppXLSWorkbookInfo workbook;
    TppXLSDrawingGroupInfo& group = *workbook.GetDrawingGroupInfo();
    TppXLSDrawingContainerInfo& container = *workbook.GetWorksheetInfo()->GetDrawingContainerInfo();
    TPngImage png;
    TppXLSDrawingImage first, second, empty;
    first.ImageName = second.ImageName = QStringLiteral("logo");
    // Both images point at the same png on the stack, so false leaves its ownership with this
    // test; true would hand it over, as the writer tests do with released pictures.
    first.SetGraphic(&png, false);
    second.SetGraphic(&png, false);
    EXPECT_EQ(group.AddShape(&first, &container), 0);
    EXPECT_EQ(first.ObjectId, 1);
    EXPECT_EQ(first.ShapeId, 1026);  // the worksheet's group shape took 1025
    EXPECT_EQ(container.PatriarchShapeID, 1025);
    // The second picture carries the same name, so the store keeps its single entry and raises
    // RefCount to 2. The shape itself is still counted, which is why the line below becomes object
    // 3.
    EXPECT_EQ(group.AddShape(&second, &container), 0);
    EXPECT_EQ(group.GetBStore()->GetCount(), 1);
    EXPECT_EQ(group.GetBStore()->GetItems(0)->RefCount, 2);
    EXPECT_EQ(group.AddShape(&empty, &container), 0);  // no graphic: left out
    // A shape that is left out takes no number: had it used one, the line would get object 4 and
    // shape 1029.
    EXPECT_EQ(empty.ShapeId, 0);
    TppXLSDrawingLine line;
    group.AddShape(&line, &container);
    EXPECT_EQ(line.ObjectId, 3);
    // Shape ids run on from the group shape's 1025 and object ids start at 1, so the third
    // accepted shape has 1025 + 3 = 1028.
    EXPECT_EQ(line.ShapeId, 1028);
    EXPECT_EQ(container.ShapeCount, 4);  // group shape, two pictures, the line
    EXPECT_EQ(container.MaxShapeID, 1028);
    EXPECT_EQ(group.GetShapeCount(), 4);
    EXPECT_EQ(group.GetDrawingCount(), 1);
    EXPECT_EQ(line.ShapeName(), QStringLiteral("Line 3"));
    EXPECT_EQ(first.ShapeName(), QStringLiteral("image1"));
    // Names are case-sensitive.
    EXPECT_EQ(group.GetBStore()->IndexOf(QStringLiteral("Logo")), -1);
}

TEST(ppXLSWorkbook, RowsCellsAndWorksheetDefaults)
{
    TppXLSWorkbookInfo workbook;
    TppXLSWorksheetInfo& sheet = *workbook.GetWorksheetInfo();
    EXPECT_EQ(sheet.GetDefaultRowHeight(), 300);
    EXPECT_EQ(sheet.GetDefaultColWidth(), 6);
    EXPECT_FALSE(sheet.GetName().isEmpty());
    TppXLSPage page;
    for (int i = 0; i < 5; ++i)
        page.GetRows()->Add()->RowIndex = 40 + i;
    EXPECT_EQ(page.GetRows()->GetByAbsoluteIndex(43), page.GetRows()->GetRows(3));
    TppXLSRow row;
    row.RowIndex = 7;
    EXPECT_TRUE(row.IsEmpty());
    EXPECT_EQ(row.ColIndexFirst(), -1);
    // A blank cell leaves the row empty but still takes column 0, so the next cell lands in column
    // 1.
    row.Add()->IsBlank = true;
    EXPECT_TRUE(row.IsEmpty());
    TppXLSCell* cell = row.Add();
    EXPECT_FALSE(row.IsEmpty());
    EXPECT_EQ(cell->RowIndex, 7);
    EXPECT_EQ(cell->ColumnIndex, 1);
    EXPECT_EQ(row.GetCellForColumnIndex(1), cell);
    EXPECT_EQ(row.GetCellForColumnIndex(5), nullptr);
    // The range counts the cell itself: starting at column 1 and spanning 3, it ends at 1 + 3 - 1
    // = 3. It is set before the link is added, because the link takes its range from the cell.
    cell->ColumnRange = 3;
    cell->HyperLink = QStringLiteral("http://x");
    TppXLSHyperLink* link = sheet.GetHyperLinks()->Add(*cell);
    EXPECT_EQ(link->GetCellRange()->ColIndexLast, 3);
    EXPECT_EQ(workbook.GetCountryInfo()->ccExcel, 55);  // the tests' Brazilian conventions
}

TEST(ppXLSWorkbook, NamesTextsAndRotationsAreMadeValid)
{
    // Forbidden characters turn into underscores one for one, and a name is cut at 31 UTF-16
    // units. The last case has 30 + 2 = 32 units; cutting at 31 would split the emoji's surrogate
    // pair, so the whole pair goes and 30 remain.
    const std::pair<QString, QString> names[] = {
        {QStringLiteral("Itens"), QStringLiteral("Itens")},
        {QStringLiteral("a:b\\c/d?e*f[g]h"), QStringLiteral("a_b_c_d_e_f_g_h")},
        {QString(40, u'x'), QString(31, u'x')},
        {QString(30, u'x') + QStringLiteral("\U0001F600"), QString(30, u'x')},
    };
    for (const auto& [name, valid] : names)
        EXPECT_EQ(ppValidWorksheetName(name), valid) << name.toStdString();
    EXPECT_FALSE(ppValidWorksheetName(QString()).isEmpty());
    EXPECT_EQ(ppValidText(QString(QChar(0xDC00)) + QStringLiteral("ok\U0001F600")),
              QString(QChar(0xFFFD)) + QStringLiteral("ok\U0001F600"));
    // The format stores 0 to 90 for text turned upwards and 90 plus the angle for text turned
    // downwards: 315 is 45 down, so 135. Angles are first brought into one turn (-45 is 315, 450
    // is 90). Those that would put text upside down stop at a vertical: 135 gives 90 and 200 gives
    // 180.
    const std::pair<int, int> rotations[] = {{0, 0},    {45, 45},   {90, 90},  {135, 90}, {180, 90},
                                             {200, 180}, {270, 180}, {315, 135}, {359, 91}, {-45, 135}, {450, 90}};
    for (const auto& [angle, rotation] : rotations)
        EXPECT_EQ(ppXLSRotation(angle), rotation) << angle;
}

TEST(ppFormatStyles, TablesGiveTheFirstIndexOfAnEqualEntry)
{
    TppXLSFormatStyles styles;
    // The default font is font 0, the default text format element format 0.
    EXPECT_EQ(styles.GetDefaultFont()->GetName(), QStringLiteral("Calibri"));
    EXPECT_GT(styles.GetDefaultFontWidthScale(), 0);
    EXPECT_EQ(styles.GetElementFormats()->GetCount(), 1);
    TFont font;
    std::vector<int32_t> indexes;
    for (int size = 20; size < 26; ++size) {
        font.SetSize(size);
        indexes.push_back(styles.GetFontIndex(font));
    }
    // The default text's font took table position 1; record 4 is skipped.
    EXPECT_EQ(indexes, (std::vector<int32_t>{2, 3, 5, 6, 7, 8}));
    font.SetSize(20);
    // The same TFont object was changed between the calls, so finding 2 again relies on the table
    // holding copies.
    EXPECT_EQ(styles.GetFontIndex(font), 2);
    TppBorder hidden(nullptr);
    hidden.SetColor(clRed);
    EXPECT_EQ(styles.GetBorderIndex(hidden), 0);
    EXPECT_EQ(styles.GetDisplayFormatIndex(QStringLiteral("não listado")), 163);
    TppStringTable strings;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(strings.Add(QStringLiteral("igual")), 0);
    EXPECT_EQ(strings.Add(QStringLiteral("IGUAL")), 1);
    // The count covers repeats: three equal adds and one that differs in case make 4, though the
    // table has two entries.
    EXPECT_EQ(strings.GetOccurenceCount(), 4);
    EXPECT_EQ(strings.IndexOf(QStringLiteral("outro")), -1);

    // White text on a transparent command is kept black, and such a command
    // still finds its own format.
    TppDrawText text(nullptr);
    text.SetTransparent(true);
    text.GetFont()->SetColor(clWhite);
    const int32_t index = styles.GetElementFormatIndex(&text);
    // The returned index is 21 above the position in the table, so 21 comes off before the entry
    // is fetched.
    EXPECT_EQ(styles.GetElementFormats()->GetItemForIndex(index - 21)->GetFont()->GetColor(), clBlack);
    // The command is still white while its entry is black; the comparison has to make the same
    // substitution, or a repeated lookup would not find the entry again.
    EXPECT_EQ(styles.GetElementFormatIndex(&text), index);
    EXPECT_TRUE(styles.GetElementFormats()->GetItemForIndex(index - 21)->CompareToDrawCommand(&text));
}

TEST(ppFormatStyles, DisplayFormatsBecomeSpreadsheetFormats)
{
    // Excel multiplies by 100 for a bare percent sign, so it is quoted to stay plain text.
    // Apostrophe literals and loose letters also move into double quotes, and a section that
    // starts with a comma gets a # in front, in both halves of a two-part format.
    const std::pair<QString, QString> numeric[] = {
        {QStringLiteral("#,0.00"), QStringLiteral("#,0.00")},
        {QStringLiteral("0.00%"), QStringLiteral("0.00\"%\"")},
        {QStringLiteral("0 'un'"), QStringLiteral("0 \"un\"")},
        {QStringLiteral("0.0 kg"), QStringLiteral("0.0 \"kg\"")},
        {QStringLiteral(",0.00;-,0.00"), QStringLiteral("#,0.00;-#,0.00")},
        // The locale's "R$", whose letter is then quoted as a literal.
        {QStringLiteral("$#,0.00;($#,0.00)"), QStringLiteral("\"R\"$#,0.00;(\"R\"$#,0.00)")},
    };
    for (const auto& [format, converted] : numeric)
        EXPECT_EQ(TppXLSFormatStyles::GetCompatibleNumericDisplayFormat(format), converted) << format.toStdString();
    EXPECT_EQ(TppXLSFormatStyles::GetCompatibleDateTimeDisplayFormat(QStringLiteral("hh:nn")), QStringLiteral("hh:mm"));
    EXPECT_EQ(TppXLSFormatStyles::GetCompatibleDateTimeDisplayFormat(QStringLiteral("dd 'de' mmmm")),
              QStringLiteral("dd \"de\" mmmm"));
    TppXLSFormatStyles styles;
    TppDrawText text(nullptr);
    text.SetDataType(dtDateTime);
    text.SetValue(VarFromDateTime(45000));  // midnight: a date
    EXPECT_EQ(styles.GetDefaultDisplayFormat(&text), FormatSettings().ShortDateFormat);
    text.SetValue(VarFromDateTime(45000.5));
    EXPECT_EQ(styles.GetDefaultDisplayFormat(&text), styles.GetDefaultFormats()->DateTime);
    EXPECT_EQ(styles.GetDefaultFormats()->Currency, QStringLiteral("\"R\"$ #,0.00;-\"R\"$ #,0.00"));
}

TEST(ppStructuredStorage, FailuresRaiseTheStepAndTheReason)
{
    const QString missing = TestOutput::FilePath(QStringLiteral("nada.xls"));
    try {
        TppStructuredStorage storage(missing, 0, 0, false, false);
        FAIL() << "opened a missing file";
    } catch (const EStructuredStorageError& error) {
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("not a storage file: "))) << error.Message().toStdString();
    }
    EXPECT_THROW(TppStructuredStorage(QString(), 0, 0, false, false), EStructuredStorageError);
    EXPECT_EQ(TppStructuredStorage::Mode(2, 0, false, true), 0x1012u);
    EXPECT_EQ(TppStructuredStorage::Mode(1, 0, false, true), 0x1011u);
    const QString fileName = TestOutput::FilePath(QStringLiteral("wrapper.cfb"));
    TppStructuredStorage storage(fileName, 2, 0, false, true);
    EXPECT_THROW(storage.WriteProgID(QStringLiteral("Excel.Sheet.8")), EStructuredStorageError);
    {
        // The stream works on the storage through a pointer, so this block ends its life before
        // Commit and before the storage itself goes.
        TppStructuredStorageStream stream(QStringLiteral("Workbook"), &storage, 1, true);
        stream.WriteUInt32(0xCAFE);
        EXPECT_EQ(stream.GetSize(), 4);
        char byte = 0;
        EXPECT_EQ(stream.Read(&byte, 1), 0);  // a write-only stream reads nothing
    }
    // A slash is not permitted in the name of a compound file's entry.
    EXPECT_THROW(TppStructuredStorageStream(QStringLiteral("a/b"), &storage, 1, true), EStructuredStorageError);
    storage.Commit();
}
