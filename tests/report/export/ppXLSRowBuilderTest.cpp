// The data export's rows built from text commands, written and read back:
// columns by component save number, the value rules (Null, Boolean, memo
// lines) and the device rectangle in twips and column units.

#include "XlsTestSupport.h"

#include "platform/rtl/StringList.h"
#include "report/export/ppXLSRowBuilder.h"
#include "report/export/ppXLSWriter.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppFileDeviceUtils.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPrinterSetup.h"

#include <QJsonArray>

namespace {

// Commands owns the texts while List only points to them, so the texts must stay in Commands for
// as long as a builder reads the list.
struct TDataRows {
    TppXLSWriter Writer;
    TppXLSSettings Settings;
    std::vector<std::unique_ptr<TppDrawText>> Commands;
    TStringList List;

    // Texts with the same aRow form one row, and aComponent decides the column. The returned
    // pointer stays valid when Commands grows, as only the owning pointers move, so a test can
    // still adjust the text before calling Build.
    TppDrawText* Text(int32_t aRow, int32_t aComponent, TppDataType aType, const Variant& aValue)
    {
        auto text = std::make_unique<TppDrawText>(nullptr);
        text->SetRowSaveNo(aRow);
        text->SetComponentSaveNo(aComponent);
        text->SetDataType(aType);
        text->SetValue(aValue);
        text->SetText(VarIsNull(aValue) ? QString() : aValue.AsString());
        text->SetTransparent(true);
        // The right edge tells the components apart: component 2 ends at 1200, which comes back
        // below as the width of column 2.
        text->SetDrawRight(1000 + 100 * aComponent);
        text->SetDrawBottom(250);
        // The address must be taken before the move on the next line, which leaves the local
        // pointer null.
        List.AddObject(QString(), text.get());
        Commands.push_back(std::move(text));
        return Commands.back().get();
    }

    // Every row built and written; the builder's rows, in order.
    std::vector<std::vector<QString>> Build()
    {
        TppXLSDataRowBuilder builder(&Settings, Writer.GetWorkbookInfo());
        // The builder takes its rows from this list, so it has to be set before the first
        // BuildRow. A null row then marks the end.
        builder.Initialize(&List);
        std::vector<std::vector<QString>> rows;
        while (std::unique_ptr<TppXLSRow> row = builder.BuildRow()) {
            std::vector<QString> cells;
            // Blank fillers get a marker of their own, as a cell with an empty value would
            // otherwise look the same. The second row below contains both.
            for (int32_t i = 0; i < row->GetCount(); ++i)
                cells.push_back(row->GetCells(i)->IsBlank ? QStringLiteral("<blank>")
                                                          : row->GetCells(i)->Value.AsString());
            rows.push_back(cells);
            Writer.WriteRow(row.get());
        }
        return rows;
    }
};

}  // namespace

TEST(ppXLSRowBuilder, ColumnsFollowComponentsAndValuesFollowTheirRules)
{
    TDataRows data;
    data.Text(1, 0, dtString, QStringLiteral("Caneta"));
    data.Text(1, 2, dtInteger, 12);
    data.Text(1, 2, dtCurrency, Currency(3.5))->SetDisplayFormat(QStringLiteral("#,0.00"));
    // The text, not the value, ends up in the cell: the row shows "Sim" where the value is true.
    data.Text(1, 4, dtBoolean, true)->SetText(QStringLiteral("Sim"));
    data.Text(2, 0, dtString, QStringLiteral("Lápis"));
    data.Text(2, 2, dtInteger, Null());  // no border: no cell
    // The border makes the difference: this Null becomes a real cell with an empty value in column
    // 3, whereas column 2 before it gets just a filler.
    data.Text(2, 3, dtDouble, Null())->GetBorder()->SetVisible(true);
    // A memo's content comes from its wrapped lines, not from its value, which is empty here. The
    // lines are joined with line feeds and the empty one is dropped, giving "primeira\nterceira".
    TppDrawText* memo = data.Text(3, 0, dtMemo, QString());
    memo->GetWrappedText()->Add(QStringLiteral("primeira"));
    memo->GetWrappedText()->Add(QString());
    memo->GetWrappedText()->Add(QStringLiteral("terceira"));

    const auto rows = data.Build();
    ASSERT_EQ(rows.size(), 3u);
    // Two components of one save number take consecutive columns.
    EXPECT_EQ(rows[0], (std::vector<QString>{QStringLiteral("Caneta"), QStringLiteral("<blank>"),
                                             QStringLiteral("12"), QStringLiteral("3,5"), QStringLiteral("Sim")}));
    EXPECT_EQ(rows[1], (std::vector<QString>{QStringLiteral("Lápis"), QStringLiteral("<blank>"),
                                             QStringLiteral("<blank>"), QString()}));
    EXPECT_EQ(rows[2], (std::vector<QString>{QStringLiteral("primeira\nterceira")}));
    TppXLSWorksheetInfo& sheet = *data.Writer.GetWorkbookInfo()->GetWorksheetInfo();
    // The first row sets the count: save number 0 takes column 0, the two texts numbered 2 take
    // columns 2 and 3, and number 4 takes column 4.
    EXPECT_EQ(sheet.GetColCount(), 5);
    EXPECT_EQ(sheet.GetColWidths()[1], 0);  // only fillers
    EXPECT_EQ(sheet.GetColWidths()[2], 1200);

    const QString fileName = TestOutput::FilePath(QStringLiteral("data.xls"));
    data.Writer.SaveToFile(fileName);
    const std::optional<QJsonObject> read = ReadWorkbook(fileName);
    // The checks on the builder's rows have already run by now, so skipping loses just the part
    // that needs the Python reader.
    if (!read)
        GTEST_SKIP() << "python3-xlrd or python3-olefile is not installed";
    const QJsonArray cells = (*read)[QStringLiteral("cells")].toArray();
    QStringList values;
    for (const QJsonValue& cell : cells)
        if (cell[QStringLiteral("row")].toInt() == 0)
            values << (cell[QStringLiteral("value")].isDouble()
                           ? QString::number(cell[QStringLiteral("value")].toDouble())
                           : cell[QStringLiteral("value")].toString());
    // The filler reads back as an empty string. The number now has a decimal point because
    // QString::number ignores the locale, unlike the "3,5" above.
    EXPECT_EQ(values, (QStringList{QStringLiteral("Caneta"), QString(), QStringLiteral("12"),
                                   QStringLiteral("3.5"), QStringLiteral("Sim")}));
    // Data cells are top-aligned (xlrd: 0 top).
    for (const QJsonValue& cell : cells) {
        // Type 0 is xlrd's empty cell, which has no record in the file and thus no alignment worth
        // checking.
        if (cell[QStringLiteral("type")].toInt() != 0) {
            EXPECT_EQ(cell[QStringLiteral("vAlign")].toInt(), 0);
        }
    }
}

TEST(ppXLSRowBuilder, DeviceRectangleInTwipsAndColumnUnits)
{
    TppPageDef pageDef;
    pageDef.SetmmMarginLeft(6350);
    TppDrawText text(nullptr);
    text.SetLeft(6350 + 25400);  // one inch from the margin
    text.SetTop(12700);
    text.SetWidth(12700);
    text.SetHeight(4233);
    // The factor of 0.5 applies to the horizontal edges only: the top of 12700 is half an inch and
    // stays at 720 twips. The left margin of 6350, or 360 twips, is taken off before scaling.
    ppXLSScaleDrawCommandVertices(&text, pageDef, 0.5, false);
    EXPECT_EQ(text.GetDrawTop(), 720);
    EXPECT_EQ(text.GetDrawBottom(), 720 + 239);  // 239.98 truncated
    EXPECT_EQ(text.GetDrawLeft(), 720);          // (1800 - 360) x 0.5
    EXPECT_EQ(text.GetDrawRight(), 720 + 360);
    // With the last argument true both edges shrink to 93 percent: 720 becomes 669.6 and 1080
    // becomes 1004.4, each rounded to the nearest unit. The call starts again from Left and Width,
    // so the earlier result doesn't add up with this one.
    ppXLSScaleDrawCommandVertices(&text, pageDef, 0.5, true);
    EXPECT_EQ(text.GetDrawLeft(), 670);    // 669.6
    EXPECT_EQ(text.GetDrawRight(), 1004);  // 1004.4
    // The factor is a hair over 1/25400 inch: an inch is 1440 twips, a hair under is 1439.
    EXPECT_EQ(TppFileDeviceUtils::MicronsToTwips(25400), 1440);
    // 25399 thousandths of a millimetre are about 1439.94 twips, so the conversion cuts the
    // fraction off and doesn't round.
    EXPECT_EQ(TppFileDeviceUtils::MicronsToTwips(25399), 1439);
}

// Sort keys are numbers in fixed-width fields behind a letter: compared
// plainly they keep the order the collation gives them, equal keys in the
// order they came.
TEST(ppXLSRowBuilder, SortKeysKeepTheCollationOrder)
{
    // The 12 appears twice to produce equal keys, and 123456789 has nine digits, more than a
    // field's eight, so its field grows instead of losing digits.
    const int32_t values[] = {12, -5, 0, 7, 123456789, -40000, 12, 99999999, 3};
    TStringList plain;
    TStringList collated;
    for (const int32_t value : values)
        for (const char16_t letter : {u'B', u'A'}) {
            QString key(letter);
            ppXLSAppendKeyField(key, value);
            ppXLSAppendKeyField(key, -value);
            // For 12 and the letter B the key is "B      12     -12", so each key holds a positive
            // and a negative number unless the value is 0.
            EXPECT_EQ(key, letter + QString::asprintf("%8d%8d", value, -value));
            // Not a real object but the 1-based insertion number dressed up as a pointer. It is
            // only compared, never followed, and must be taken before the key is added to the
            // list.
            auto* tag = reinterpret_cast<TObject*>(intptr_t(plain.GetCount() + 1));
            plain.AddObject(key, tag);
            collated.AddObject(key, tag);
        }
    ppXLSSortDrawCommands(plain);
    collated.Sort();
    for (int i = 0; i < plain.GetCount(); ++i) {
        EXPECT_EQ(plain.GetStrings(i), collated.GetStrings(i)) << i;
        // Equal keys can be told apart only by their tags. The two B keys for 12 carry 1 and 13
        // and must stay in that order, so the plain sort has to be stable.
        EXPECT_EQ(plain.GetObjects(i), collated.GetObjects(i)) << i;
    }
}

// A data export whose pages selected nothing: one blank cell in a column of
// width 1, still a workbook the readers open.
TEST(ppXLSRowBuilder, AnEmptyExportIsOneBlankCell)
{
    TppXLSWriter writer;
    TppXLSSettings settings;
    TppXLSDataRowBuilder builder(&settings, writer.GetWorkbookInfo());
    // No list was given to this builder: the blank row can be had without Initialize.
    std::unique_ptr<TppXLSRow> row = builder.AddBlankRow();
    EXPECT_TRUE(row->IsEmpty());
    writer.WriteRow(row.get());
    TppXLSWorksheetInfo& sheet = *writer.GetWorkbookInfo()->GetWorksheetInfo();
    // Count and width are set by hand, as no row came from BuildRow here, and before saving, so
    // that they reach the file.
    sheet.SetColCount(1);
    sheet.GetColWidths()[0] = 1;
    const QString fileName = TestOutput::FilePath(QStringLiteral("empty.xls"));
    writer.SaveToFile(fileName);
    const std::optional<QJsonObject> read = ReadWorkbook(fileName);
    if (!read)
        GTEST_SKIP() << "python3-xlrd or python3-olefile is not installed";
    EXPECT_EQ((*read)[QStringLiteral("nrows")].toInt(), 1);
    EXPECT_EQ((*read)[QStringLiteral("ncols")].toInt(), 1);
    // Type 6 is a cell that is stored but has no value, unlike type 0, where nothing is stored. It
    // shows that the row called empty above still wrote a cell.
    EXPECT_EQ((*read)[QStringLiteral("cells")].toArray()[0][QStringLiteral("type")].toInt(), 6);  // blank
    EXPECT_EQ((*read)[QStringLiteral("widths")][QStringLiteral("0")].toInt(), 1);
}
