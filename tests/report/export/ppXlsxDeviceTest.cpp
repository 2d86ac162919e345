// Both zipped XML spreadsheet devices driven like a print job: each test
// writes NAME.xlsx and, from the same pages, NAME.xls with the BIFF8
// device, and read_xlsx.py compares the two cell by cell (openpyxl against
// xlrd) after checking the archive (python zipfile), every XML part
// (xmllint) and loading the workbook. LibreOffice converts the files to CSV
// and PDF.

#include "report/export/ppXlsxDevice.h"
#include "tests/support/TestOutput.h"

#include "XlsTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "report/export/ppOmlPackage.h"
#include "report/export/ppXLSDevice.h"
#include "report/foundation/ppFileDeviceUtils.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppRichTxDrwCmd.h"

#include <QRegularExpression>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// What read_xlsx.py found, compared with the BIFF8 twin when one is given.
std::optional<QJsonObject> ReadXlsx(const QString& aFileName, const QString& aXlsFileName = QString())
{
    // The workbook comes first and its twin second, so that a test without a twin passes a single
    // file name and the script compares nothing.
    QStringList arguments{TestOutput::SourcePath(QStringLiteral("tests/report/export/scripts/read_xlsx.py")),
                          aFileName};
    if (!aXlsFileName.isEmpty())
        arguments << aXlsFileName;
    // A missing tool gives nullopt, which the tests turn into a skip; xmllint is looked up here,
    // before Python is started at all.
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
        return std::nullopt;
    const std::optional<QString> output = RunProgram(QStringLiteral("python3"), arguments);
    // The word SKIP on the output counts the same as a program that could not be run. Trimming
    // takes off the line end printed after the word, without which the comparison would fail.
    if (!output || output->trimmed() == QStringLiteral("SKIP"))
        return std::nullopt;
    // Output that is no JSON object becomes an empty object, not nullopt. The test then goes on
    // and fails in its checks instead of being skipped.
    return QJsonDocument::fromJson(output->toUtf8()).object();
}

// A missing key gives an empty list. An element that is no string becomes an empty string, so the
// result stays as long as the array and positions still match.
QStringList Strings(const QJsonValue& aArray)
{
    QStringList result;
    for (const QJsonValue& value : aArray.toArray())
        result << value.toString();
    return result;
}

// The archive and its parts as every reader needs them.
void ExpectSoundPackage(const QJsonObject& aBook)
{
    // The key must be there and hold null. A missing key reads as undefined, which is not null, so
    // an empty reply from the script fails here.
    EXPECT_TRUE(aBook[QStringLiteral("zipTest")].isNull()) << "a damaged entry";
    EXPECT_TRUE(aBook[QStringLiteral("deflated")].toBool());
    EXPECT_TRUE(aBook[QStringLiteral("extra")].toArray().isEmpty()) << "no zip64 or other extra fields";
    // Read through toObject, a missing key would look like an empty set of errors and pass. The
    // checks of zipTest and deflated above are what catches a reply without content.
    EXPECT_TRUE(aBook[QStringLiteral("xmlErrors")].toObject().isEmpty())
        << QJsonDocument(aBook[QStringLiteral("xmlErrors")].toObject()).toJson().toStdString();
    const QJsonObject starts = aBook[QStringLiteral("starts")].toObject();
    // The declaration, one line feed and the root element's opening bracket must be the first
    // characters of each part, which rules out a byte order mark or a blank line before them.
    for (auto it = starts.begin(); it != starts.end(); ++it)
        EXPECT_TRUE(it.value().toString().startsWith(
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<")))
            << it.key().toStdString();
    EXPECT_TRUE(aBook[QStringLiteral("problems")].toArray().isEmpty())
        << QJsonDocument(aBook[QStringLiteral("problems")].toArray()).toJson().toStdString();
}

// Row and column count from 0 in the sheet, not on the page: the data test places its first texts
// in row 1 of page 1 and reads them back as row 0.
QJsonObject XlsxCell(const QJsonObject& aBook, int aRow, int aCol)
{
    return CellAt(aBook, aRow, aCol);
}

// Order counts, as callers compare whole lists: the eight parts each package has come first and
// the worksheet follows. The report test appends the drawing's entries to this list.
QStringList FixedEntries()
{
    return {"[Content_Types].xml", "docProps/app.xml",     "docProps/core.xml",
            "_rels/.rels",         "xl/workbook.xml",      "xl/_rels/workbook.xml.rels",
            "xl/styles.xml",       "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"};
}

using TPages = std::vector<std::unique_ptr<TppPage>>;

// Exports pages of the maker with the device pair into NAME.xls and
// NAME.xlsx; each device gets pages of its own, as an export sets default
// formats on the page's texts.
template <class TXls, class TXlsx>
std::pair<QString, QString> ExportPair(const QString& aName, const std::function<TPages()>& aMakePages,
                                       TppXLSSettings* aSettings = nullptr)
{
    const QString xls = TestOutput::FilePath(aName + QStringLiteral(".xls"));
    const QString xlsx = TestOutput::FilePath(aName + QStringLiteral(".xlsx"));
    // The rvalue reference takes a temporary device, which lives until the call returns. One
    // lambda can so drive both device types through their common base.
    const auto run = [&](TppXLSDeviceBase&& aDevice, const QString& aFileName) {
        // Both devices get the same settings object, one after the other. With a null pointer the
        // setter is not called and each device keeps the settings it was made with.
        if (aSettings)
            aDevice.SetXLSSettings(aSettings);
        // The unique pointers own the pages for the whole export, while the list handed on holds
        // bare pointers to them. Both must stay in this scope until Export returns.
        const TPages pages = aMakePages();
        std::vector<TppPage*> list;
        for (const auto& page : pages)
            list.push_back(page.get());
        Export(aDevice, aFileName, list);
    };
    run(TXls(nullptr), xls);
    run(TXlsx(nullptr), xlsx);
    // The .xls name comes first here, whereas ReadXlsx wants the .xlsx first. Both are plain
    // strings, so a swap would compile.
    return {xls, xlsx};
}

// The first cell holding the value.
QJsonObject CellWithValue(const QJsonObject& aBook, const QJsonValue& aValue)
{
    // The comparison takes the JSON type into account: 1234.5 finds a number, not the text
    // "1234.5". If nothing matches, the empty object makes each later lookup undefined, and the
    // test fails on its comparison.
    for (const QJsonValue& cell : aBook[QStringLiteral("cells")].toArray())
        if (cell[QStringLiteral("value")] == aValue)
            return cell.toObject();
    return {};
}

} // namespace

TEST(ppXlsxDevice, BothDevicesAreRegisteredFileDevices)
{
    // The registry is asked by the short device names, while the descriptions below are separate
    // Portuguese texts; a change to one does not show in the other.
    for (const QString& name : {QStringLiteral("XlsxData"), QStringLiteral("XlsxReport")})
        EXPECT_TRUE(TppFileDeviceUtils::IsFileDevice(name)) << name.toStdString();
    TppXlsxDataDevice data(nullptr);
    TppXlsxReportDevice report(nullptr);
    EXPECT_EQ(data.DeviceDescription(0), QStringLiteral("Xlsx Dados Arquivo"));
    EXPECT_EQ(report.DeviceDescription(0), QStringLiteral("Xlsx Relatório Arquivo"));
    // The casts give both pointers one type, which the braced list needs for its element type to
    // be deduced.
    for (const TppFileDevice* device :
         {static_cast<TppFileDevice*>(&data), static_cast<TppFileDevice*>(&report)}) {
        EXPECT_EQ(device->DefaultExt(), QStringLiteral("xlsx"));
        EXPECT_EQ(device->DefaultExtFilter(), QStringLiteral("Xlsx |*.xlsx"));
    }
}

// Two pages of data rows of every kind of value, some with display
// formats; CacheToFile changes nothing. The .xlsx holds what the .xls
// holds, and LibreOffice reads the same table from both.
TEST(ppXlsxDevice, DataExportHoldsTheCellsOfTheXlsExport)
{
    // ExportPair calls this once for each device, so it has to build the same pages each time and
    // keep nothing between calls.
    const auto makePages = [] {
        TPages pages;
        pages.push_back(NewPage(1, false));
        // The flag is true for the last page of the job, here the second; the tests with a single
        // page pass true for that page.
        pages.push_back(NewPage(2, true));
        for (int32_t p = 0; p < 2; ++p)
            for (int32_t r = 1; r <= 3; ++r) {
                // Items run from 1 to 6 across the pages: page index 1 and row 3 give 1 * 3 + 3 =
                // 6. The sheet row of an item is its number less one, so item 6 is read back from
                // row 5.
                const int32_t item = p * 3 + r;
                TppPage& page = *pages[size_t(p)];
                AddText(page, r, 0, dtInteger, item, QString::number(item));
                // With an empty text the amount can reach the cell through its value and format
                // alone: item 1 is 10.5 and shows as 10.50 in the CSV below.
                AddText(page, r, 1, dtCurrency, Currency(item * 10.5), QString())
                    ->SetDisplayFormat(QStringLiteral("#,0.00"));
                AddText(page, r, 2, dtString, QStringLiteral("Item %1 & <co>").arg(item), QString());
                // Here the text differs from the value, so a device that wrote the printed word
                // instead of the boolean would be told apart.
                AddText(page, r, 3, dtBoolean, item % 2 == 0,
                        item % 2 == 0 ? QStringLiteral("Sim") : QStringLiteral("Não"));
                AddText(page, r, 4, dtDate, EncodeDate(2026, 1, item), QString());
                // The date is the whole part of the number and the time its fraction, so one sum
                // gives both: 13:30 adds 0.5625 of a day.
                AddText(page, r, 5, dtDateTime, EncodeDate(2026, 1, item) + EncodeTime(13, 30, 0, 0),
                        QString());
                AddText(page, r, 6, dtTime, EncodeTime(8, item, 0, 0), QString());
                // Sevenths have no finite binary or decimal form, so this column compares numbers
                // that had to be rounded on the way into the file.
                AddText(page, r, 7, dtDouble, item / 7.0, QString());
                // The largest is item 6 with 2 to the power of 46. It is beyond 32 bits but still
                // exact as a double, so the JSON reply can carry it without loss.
                AddText(page, r, 8, dtLargeInt, int64_t(1) << (40 + item), QString());
                // Item 2 alone is infinite, which a cell cannot hold as a number; it is expected
                // below at row 1, column 9 as the error #NUM!. The other items give negative
                // halves such as -0.5 and -1.5.
                AddText(page, r, 9, dtDouble,
                        item == 2 ? std::numeric_limits<double>::infinity() : -item * 0.5, QString());
                // A Null value with an empty text in the last column gives cells that have a place
                // in the row but nothing to show.
                AddText(page, r, 10, dtInteger, Null(), QString());
            }
        return pages;
    };
    TppXLSSettings settings;
    settings.SetCacheToFile(true);
    const auto [xls, xlsx] =
        ExportPair<TppXLSDataDevice, TppXlsxDataDevice>(QStringLiteral("data"), makePages, &settings);
    const std::optional<QJsonObject> read = ReadXlsx(xlsx, xls);
    if (!read)
        GTEST_SKIP() << "python3-openpyxl, python3-xlrd or xmllint is not installed";
    ExpectSoundPackage(*read);
    EXPECT_EQ(Strings((*read)[QStringLiteral("entries")]), FixedEntries());
    EXPECT_EQ((*read)[QStringLiteral("sheet")].toString(), QStringLiteral("Report"));
    EXPECT_EQ(XlsxCell(*read, 0, 2)[QStringLiteral("value")].toString(), QStringLiteral("Item 1 & <co>"));
    EXPECT_EQ(XlsxCell(*read, 1, 9)[QStringLiteral("value")].toString(), QStringLiteral("#NUM!"));
    EXPECT_EQ(XlsxCell(*read, 5, 8)[QStringLiteral("value")].toDouble(), double(int64_t(1) << 46));
    EXPECT_EQ(XlsxCell(*read, 0, 1)[QStringLiteral("format")].toString(), QStringLiteral("#,0.00"));
    // The cell must hold the bare day count, 46023 for this date, and get its look from the format
    // alone.
    EXPECT_EQ(XlsxCell(*read, 0, 4)[QStringLiteral("value")].toDouble(), EncodeDate(2026, 1, 1))
        << "dates are serials";
    // Default formats of times name minutes as spreadsheets do, in both files.
    EXPECT_EQ(XlsxCell(*read, 0, 6)[QStringLiteral("format")].toString(), QStringLiteral("hh:mm"));
    EXPECT_EQ(XlsxCell(*read, 0, 5)[QStringLiteral("format")].toString(),
              QStringLiteral("dd/mm/yyyy\\ hh:mm"));

    // The three numbers are LibreOffice's CSV options: character 44 is the comma between fields,
    // 34 the double quote around them and 76 the UTF-8 character set, which the word Não needs.
    const std::optional<QString> csv =
        ConvertWithLibreOffice(xlsx, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"));
    if (!csv)
        GTEST_SKIP() << "LibreOffice is not installed";
    EXPECT_EQ(*csv, *ConvertWithLibreOffice(xls, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76")));
    // No field here holds a comma or a quote, so none is quoted. The second field shows that the
    // display format was applied, as the value itself is 10.5.
    EXPECT_TRUE(csv->startsWith(QStringLiteral("1,10.50,Item 1 & <co>,Não,"))) << csv->toStdString();
}

// A report page with texts in fonts, colours, fills, borders, turned text,
// a rich text line of two fonts, pictures of several kinds, a line, a
// rectangle and an oval: the same cells as the .xls, every picture loaded
// with its anchor, the drawing and media entries after the worksheet.
TEST(ppXlsxDevice, ReportExportHoldsTheCellsAndPicturesOfTheXlsExport)
{
    // The picture sources belong to the test body and not to the pages, so they outlive the pages
    // of both exports.
    const std::unique_ptr<TBitmap> red = Square(clRed);
    const std::unique_ptr<TBitmap> blue = Square(clBlue);
    TPngImage png;
    png.Assign(red.get());
    TJPEGImage jpeg;
    jpeg.Assign(blue.get());
    TGIFImage gif;
    gif.Assign(red.get());
    TMetafile metafile;
    metafile.SetWidth(200);
    metafile.SetHeight(100);
    {
        // The canvas has a block of its own, so the recording is over before any page takes the
        // metafile.
        TMetafileCanvas canvas(&metafile);
        canvas.GetBrush()->SetColor(clGreen);
        canvas.Rectangle(10, 10, 190, 90);
    }
    // Capturing by reference lets both sets of pages use the same pictures, while the page objects
    // are made anew for each device.
    const auto makePages = [&] {
        TPages pages;
        pages.push_back(NewPage(1, true));
        TppPage* page = pages[0].get();
        TppDrawText* title =
            AddText(*page, 0, 0, dtString, QStringLiteral("Proposta"), QStringLiteral("Proposta"));
        title->GetFont()->SetName(QStringLiteral("Arial"));
        title->GetFont()->SetSize(14);
        title->GetFont()->SetStyle(TFontStyles{fsBold, fsItalic});
        title->GetFont()->SetColor(clNavy);
        // The printed text uses Portuguese separators and the value is a number. The test later
        // looks the cell up by 1234.5, so writing the text into the cell would not pass.
        TppDrawText* amount = AddText(*page, 0, 2, dtDouble, 1234.5, QStringLiteral("1.234,50"));
        amount->SetDisplayFormat(QStringLiteral("#,0.00 \"un\""));
        amount->SetTransparent(false);
        amount->SetColor(clYellow);
        // Two sides and a dashed pen make the border differ from both none and a full frame; the
        // left side is checked below as "dashed".
        amount->GetBorder()->SetBorderPositions(TppBorderPositions{bpLeft, bpTop});
        amount->GetBorder()->SetStyle(psDash);
        TppDrawText* turned =
            AddText(*page, 1, 0, dtString, QStringLiteral("turned"), QStringLiteral("turned"));
        turned->SetAngle(90);
        // The fraction 0.75 is 18:00, which the printed text leaves out although the value has it.
        TppDrawText* when =
            AddText(*page, 1, 2, dtDateTime, EncodeDate(2026, 12, 12) + 0.75, QStringLiteral("12/12/2026"));
        when->SetTextAlignment(taRightJustified);
        auto* richText = new TppDrawRichText(nullptr);
        richText->SetLeft(10000);
        richText->SetTop(24000);
        richText->SetWidth(120000);
        richText->SetHeight(6000);
        richText->SetTransparent(true);
        // One plain run and one bold run make a single cell with the text "ab cd". The size \fs20
        // is in half points, so it means 10 points.
        const QByteArray rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ab {\\b cd}}";
        richText->GetRichTextStream()->WriteBuffer(rtf.constData(), rtf.size());
        richText->SetPage(page);
        // The same picture under the same name is placed twice on purpose: the archive is expected
        // to hold two PNG entries for it, not one shared entry.
        AddImage(*page, 32000, QStringLiteral("logo"), &png, true);
        AddImage(*page, 42000, QStringLiteral("logo"), &png, true);
        AddImage(*page, 52000, QString(), &jpeg, true);
        AddImage(*page, 62000, QString(), blue.get(), true);
        AddImage(*page, 72000, QStringLiteral("solto"), red.get(), false);
        AddImage(*page, 32000, QStringLiteral("desenho"), &metafile, true)->SetLeft(120000);
        AddImage(*page, 45000, QStringLiteral("animado"), &gif, true)->SetLeft(120000);
        auto* line = new TppDrawLine(nullptr);
        line->SetLeft(60000);
        line->SetTop(32000);
        line->SetWidth(50000);
        line->SetHeight(2000);
        line->GetPen()->SetStyle(psDot);
        line->SetPage(page);
        // The rectangle and the ellipse differ in brush as well as shape: both are given yellow,
        // but the ellipse's style is clear, so the page has a filled and an unfilled shape.
        for (TShapeType type : {stRectangle, stEllipse}) {
            auto* shape = new TppDrawShape(nullptr);
            shape->SetShapeType(type);
            shape->SetLeft(60000);
            shape->SetTop(type == stRectangle ? 40000 : 55000);
            shape->SetWidth(30000);
            shape->SetHeight(10000);
            shape->GetBrush()->SetColor(clYellow);
            if (type == stEllipse)
                shape->GetBrush()->SetStyle(bsClear);
            shape->SetPage(page);
        }
        return pages;
    };
    TppXLSSettings settings;
    settings.SetExportComponents(ppAllExportComponents());
    const auto [xls, xlsx] =
        ExportPair<TppXLSReportDevice, TppXlsxReportDevice>(QStringLiteral("report"), makePages, &settings);
    const std::optional<QJsonObject> read = ReadXlsx(xlsx, xls);
    if (!read)
        GTEST_SKIP() << "python3-openpyxl, python3-xlrd or xmllint is not installed";
    ExpectSoundPackage(*read);
    const QStringList entries = Strings((*read)[QStringLiteral("entries")]);
    QStringList expected = FixedEntries();
    expected << "xl/worksheets/_rels/sheet1.xml.rels"
             << "xl/drawings/drawing1.xml"
             << "xl/drawings/_rels/drawing1.xml.rels";
    // Nine fixed entries and three for the drawing make twelve whose order is set; the seven media
    // entries after them are checked by number and kind.
    EXPECT_EQ(entries.mid(0, expected.size()), expected);
    EXPECT_EQ(entries.size() - expected.size(), 7) << "one media entry a picture";
    // The logo gives two PNG files, the blue and the red bitmap two BMP files, and the JPEG, the
    // metafile and the GIF one each, seven in all.
    const std::pair<const char*, qsizetype> media[] = {
        {"png", 2}, {"jpg", 1}, {"bmp", 2}, {"emf", 1}, {"gif", 1}};
    for (const auto& [extension, count] : media)
        EXPECT_EQ(entries
                      .filter(QRegularExpression(QStringLiteral("^xl/media/.*\\.") +
                                                 QLatin1String(extension) + u'$'))
                      .size(),
                  count)
            << extension;
    const QJsonArray images = (*read)[QStringLiteral("images")].toArray();
    // openpyxl loads pictures through PIL, which reads no metafile here;
    // LibreOffice shows all seven below.
    EXPECT_EQ(images.size(), 6);
    const QJsonObject parts = (*read)[QStringLiteral("parts")].toObject();
    const QString types = parts[QStringLiteral("[Content_Types].xml")].toString();
    // A Default speaks for an extension, not for a file, so the two PNG entries must share one;
    // packages may not declare an extension twice.
    EXPECT_EQ(types.count(QStringLiteral("Extension=\"png\"")), 1) << "one Default an extension";
    // Comparing the last Default with the first Override settles the order for all elements of
    // both kinds with one check.
    EXPECT_LT(types.lastIndexOf(QStringLiteral("<Default")), types.indexOf(QStringLiteral("<Override")));
    const QString drawing = parts[QStringLiteral("xl/drawings/drawing1.xml")].toString();
    // The seven pictures alone have this form of anchor; the line and the two shapes must not add
    // to the count.
    EXPECT_EQ(drawing.count(QStringLiteral("<xdr:twoCellAnchor editAs=\"oneCell\">")), 7);
    // The dotted line is the single source of this dash. The dashed border of the amount belongs
    // to the cell's style and does not appear in the drawing.
    EXPECT_EQ(drawing.count(QStringLiteral("<a:prstDash val=\"dot\" />")), 1);
    EXPECT_EQ(drawing.count(QStringLiteral("prst=\"ellipse\"")), 1);
    EXPECT_EQ(drawing.count(QStringLiteral("fLocksWithSheet=\"0\"")), 3);
    EXPECT_TRUE(parts[QStringLiteral("xl/worksheets/sheet1.xml")].toString().contains(
        QStringLiteral("<drawing r:id=\"rId1\" />")));
    const QJsonObject cell = CellWithValue(*read, QStringLiteral("Proposta"));
    EXPECT_EQ(cell[QStringLiteral("font")].toString(), QStringLiteral("Arial"));
    EXPECT_TRUE(cell[QStringLiteral("bold")].toBool() && cell[QStringLiteral("italic")].toBool());
    // Colours are written as red, green, blue after a leading 00, so navy ends in 80, its blue
    // byte.
    EXPECT_EQ(cell[QStringLiteral("fontColour")].toString(), QStringLiteral("00000080"));
    const QJsonObject boxed = CellWithValue(*read, 1234.5);
    EXPECT_EQ(boxed[QStringLiteral("fill")].toString(), QStringLiteral("00FFFF00"));
    EXPECT_EQ(boxed[QStringLiteral("borderLeft")].toString(), QStringLiteral("dashed"));
    // The blank between the number and the quoted unit comes back with a backslash, as a blank
    // outside quotes is written as an escaped literal.
    EXPECT_EQ(boxed[QStringLiteral("format")].toString(), QStringLiteral("#,0.00\\ \"un\""));
    EXPECT_EQ(CellWithValue(*read, QStringLiteral("turned"))[QStringLiteral("rotation")].toInt(), 90);
    // The rich text is found by its joined plain text; the font is that of the cell as a whole,
    // not of one run.
    EXPECT_EQ(CellWithValue(*read, QStringLiteral("ab cd"))[QStringLiteral("font")].toString(),
              QStringLiteral("Arial"));

    const std::optional<QString> pdf = LibreOfficeConvert(xlsx, QStringLiteral("pdf"));
    if (!pdf)
        GTEST_SKIP() << "LibreOffice is not installed";
    EXPECT_TRUE(QFileInfo::exists(*pdf));
    const std::optional<TDrawingCount> counted = LibreOfficeDrawing(xlsx);
    // An assertion stops the test here, since the next lines dereference the result.
    ASSERT_TRUE(counted);
    // LibreOffice counts the metafile too, so this is one more than openpyxl found. The three
    // shapes are the line, the rectangle and the ellipse.
    EXPECT_EQ(counted->Pictures, 7);
    EXPECT_EQ(counted->Shapes, 3);
}

// Report data that would break the markup: reserved characters, both
// quotes, control characters, a literal escape, lone surrogates, a sheet
// name and author with "&", text turned 270 degrees. Every reader takes the
// file; the texts come back as they were (a lone surrogate as U+FFFD).
TEST(ppXlsxDevice, HostileTextsGiveAFileEveryReaderTakes)
{
    // Each text aims at another step of the encoding. "_x0041_" is the format's own escape for the
    // letter A and would come back as "A stays" if written as it stands; "&amp;" would lose its
    // last four characters.
    const QString texts[] = {
        QStringLiteral("a & b < c > d"),
        QStringLiteral("\"double\" and 'single'"),
        QStringLiteral("bell\x07 tab\t cr\r lf\n end"),
        QStringLiteral("_x0041_ stays"),
        QString(QChar(0xD800)) + QStringLiteral(" lone ") + QChar(0xDFFF),
        QStringLiteral("]]> <![CDATA[ &amp;"),
    };
    // The count doubles as the row after the last text: six texts fill rows 0 to 5 and the turned
    // one goes to row 6.
    const int32_t row = int32_t(std::size(texts));
    const auto makePages = [&] {
        TPages pages;
        pages.push_back(NewPage(1, true));
        for (int32_t i = 0; i < row; ++i)
            AddText(*pages[0], i, 0, dtString, texts[i], texts[i]);
        AddText(*pages[0], row, 0, dtString, QStringLiteral("down"), QStringLiteral("down"))->SetAngle(270);
        return pages;
    };
    TppXLSSettings settings;
    settings.SetWorksheetName(QStringLiteral("P&D <\"x\">"));
    settings.SetAuthor(QStringLiteral("Silva & Filhos <\"Ltda\">"));
    const auto [xls, xlsx] =
        ExportPair<TppXLSDataDevice, TppXlsxDataDevice>(QStringLiteral("hostile"), makePages, &settings);
    // The twin is not passed on, so only the .xlsx is read and this test runs without xlrd.
    const std::optional<QJsonObject> read = ReadXlsx(xlsx);
    if (!read)
        GTEST_SKIP() << "python3-openpyxl or xmllint is not installed";
    ExpectSoundPackage(*read);
    EXPECT_EQ((*read)[QStringLiteral("sheet")].toString(), QStringLiteral("P&D <\"x\">"));
    EXPECT_EQ((*read)[QStringLiteral("creator")].toString(), QStringLiteral("Silva & Filhos <\"Ltda\">"));
    QStringList expected;
    for (const QString& text : texts)
        expected << ppValidText(text);
    // Strings enter the table in the order of their first use, so the first six are the texts in
    // their order; "down" comes seventh and is cut off.
    EXPECT_EQ(Strings((*read)[QStringLiteral("sharedStrings")]).mid(0, row), expected);
    // Index 2, the text with control characters, is left out here and checked through the shared
    // strings above alone.
    for (int32_t i : {0, 1, 3, 4, 5})
        EXPECT_EQ(XlsxCell(*read, i, 0)[QStringLiteral("value")].toString(), expected[i]) << i;
    // The format writes downward turns as 90 plus the degrees clockwise. 270 degrees the other way
    // round is 90 clockwise, which gives 180.
    EXPECT_EQ(XlsxCell(*read, row, 0)[QStringLiteral("rotation")].toInt(), 180);
    const std::optional<QString> csv =
        ConvertWithLibreOffice(xlsx, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"));
    if (!csv)
        GTEST_SKIP() << "LibreOffice is not installed";
    // CSV doubles each quote inside a field and puts the whole field in quotes, hence three quotes
    // at its start. The first text has no quote, comma or line end and stands bare.
    EXPECT_TRUE(csv->startsWith(QStringLiteral("a & b < c > d\n\"\"\"double\"\" and 'single'\"\n")))
        << csv->toStdString();
}

// An output that takes nothing makes the job raise, naming the entry; the
// device is ready for the next job.
TEST(ppXlsxDevice, AFailedSaveRaisesAndTheNextJobWritesItsWorkbook)
{
    std::unique_ptr<TppPage> page = NewPage(1, true);
    AddText(*page, 1, 0, dtString, QStringLiteral("valor"), QStringLiteral("valor"));
    TppXlsxDataDevice device(nullptr);
    TFullStream full;
    device.SetOutputStream(&full);
    // The job is driven by hand, as the output is a stream and not a file name: first the output,
    // then start, page and end.
    device.StartJob();
    device.ReceivePage(page.get());
    try {
        device.EndJob();
        // This line is reached only when EndJob returned normally, which is the failure the test
        // looks for.
        ADD_FAILURE() << "a full output passed as written";
    } catch (const EWriteError& error) {
        // The content types are the first entry of the archive, so an output that refuses its
        // first byte fails on that name.
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("[Content_Types].xml")))
            << error.what();
    }
    // The failed job is cancelled before the device is used again; the second job then runs on the
    // same device and page with another stream.
    device.CancelJob();
    TMemoryStream memory;
    device.SetOutputStream(&memory);
    device.StartJob();
    device.ReceivePage(page.get());
    device.EndJob();
    EXPECT_GT(memory.GetSize(), 0);
}

namespace {

// A picture whose file cannot be written.
class TUnsavableBitmap : public TBitmap {
    VELMIRA_CLASS(TUnsavableBitmap, TBitmap)
public:
    TUnsavableBitmap() = default;
    // The picture has a size like any other and fails only when its bytes are asked for. The type
    // thrown is the one the test expects to come out of Export unchanged.
    void SaveToStream(TStream&) override { throw EWriteError(QStringLiteral("disco cheio")); }
};

} // namespace

// The class adds nothing of its own to the table, so the body merely marks the parameter as
// unused.
VELMIRA_CLASS_INFO(TUnsavableBitmap, table)
{
    Q_UNUSED(table);
}

// A picture that cannot be saved fails the job; the file of an earlier job
// under that name keeps its content: no half file takes its place.
TEST(ppXlsxDevice, AFailingPictureLeavesAnEarlierFileAsItWas)
{
    const QString fileName = TestOutput::FilePath(QStringLiteral("kept.xlsx"));
    {
        // The block closes the file before the export starts, so its content is on disk and no
        // handle to it stays open.
        QFile earlier(fileName);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    TUnsavableBitmap bitmap;
    bitmap.SetSize(10, 10);
    std::unique_ptr<TppPage> page = NewPage(1, true);
    AddText(*page, 0, 0, dtString, QStringLiteral("texto"), QStringLiteral("texto"));
    AddImage(*page, 32000, QStringLiteral("falha"), &bitmap, true);
    TppXLSSettings settings;
    settings.SetExportComponents(ppAllExportComponents());
    TppXlsxReportDevice device(nullptr);
    device.SetXLSSettings(&settings);
    // The text is valid and the picture alone fails, so the export breaks off with part of its
    // work done; that is the case in which a half-written file could be left behind.
    EXPECT_THROW(Export(device, fileName, {page.get()}), EWriteError);
    QFile kept(fileName);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("earlier"));
}

// A disk that fills at once or part way fails the save with the user's file
// and the system's reason (not minizip's code), keeps the earlier file's
// bytes and leaves nothing beside it.
TEST(ppXlsxWriter, AFullDiskNamesTheFileAndTheReasonAndKeepsTheEarlierFile)
{
    // A folder of its own lets the test demand that exactly one file remains. The shared output
    // folder also holds the files of other tests.
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("proposta.xlsx"));
    {
        QFile earlier(fileName);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    // No room at all fails on the first byte; 600 bytes let a write begin and fail later. Both
    // must end with the same message and the same folder content.
    for (const rlim_t room : {rlim_t(0), rlim_t(600)}) {
        SCOPED_TRACE(room);
        TppXlsxWriter writer;
        try {
            // The limit ends with this object. Declaring it inside the try block lifts it before
            // the handler runs and before the checks below.
            const TFileSizeLimit full(room);
            writer.SaveToFile(fileName);
            ADD_FAILURE() << "the save reported no failure";
        } catch (const Exception& error) {
            // A file size limit makes the system report EFBIG, which stands in for the reason a
            // full disk would give. The whole message is compared, so any added code or entry name
            // would fail.
            EXPECT_EQ(error.Message(), FileWriteErrorMessage(fileName, SysErrorMessage(EFBIG)));
        }
        QFile kept(fileName);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("earlier"));
        // Hidden files are listed as well, so a temporary file whose name begins with a dot would
        // be noticed.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("proposta.xlsx")});
    }
}

// A writer that saw no row still writes its worksheet under the model's
// name, and no empty list of columns.
TEST(ppXlsxWriter, AWorkbookWithoutRowsStillHasItsWorksheet)
{
    TppXlsxWriter writer;
    // The name is set on the workbook model, and no row is ever added; the worksheet has to be
    // made from the model when the file is saved.
    writer.GetWorkbookInfo()->GetWorksheetInfo()->SetName(QStringLiteral("Vazia"));
    const QString fileName = TestOutput::FilePath(QStringLiteral("empty.xlsx"));
    writer.SaveToFile(fileName);
    const std::optional<QJsonObject> read = ReadXlsx(fileName);
    if (!read)
        GTEST_SKIP() << "python3-openpyxl or xmllint is not installed";
    ExpectSoundPackage(*read);
    EXPECT_EQ(Strings((*read)[QStringLiteral("entries")]), FixedEntries());
    EXPECT_EQ((*read)[QStringLiteral("sheet")].toString(), QStringLiteral("Vazia"));
    const QString sheet =
        (*read)[QStringLiteral("parts")].toObject()[QStringLiteral("xl/worksheets/sheet1.xml")].toString();
    // Leaving the bracket open catches an empty element in either form, with or without a closing
    // tag.
    EXPECT_FALSE(sheet.contains(QStringLiteral("<cols")));
    EXPECT_TRUE(
        sheet.contains(QStringLiteral("<pageSetup firstPageNumber=\"1\" orientation=\"portrait\" />")))
        << sheet.toStdString();
}

namespace {

// The style indexes the worksheet's cells name, and how many the style
// sheet holds.
std::pair<QList<int>, int> CellStyles(const QJsonObject& aBook)
{
    const QJsonObject parts = aBook[QStringLiteral("parts")].toObject();
    QList<int> named;
    // Cells without a style attribute are passed over, as they use the default. The optional minus
    // sign lets a negative index be captured and then reported, instead of dropping out of the
    // list unseen.
    static const QRegularExpression style(QStringLiteral("<c r=\"[A-Z]+[0-9]+\" s=\"(-?[0-9]+)\""));
    for (const QRegularExpressionMatch& match :
         style.globalMatch(parts[QStringLiteral("xl/worksheets/sheet1.xml")].toString()))
        named << match.captured(1).toInt();
    // One is taken off for the base format in the list of cell styles, which has the same element
    // name but is not among the formats that cells refer to by index.
    return {named, int(parts[QStringLiteral("xl/styles.xml")].toString().count(QStringLiteral("<xf ")) - 1)};
}

} // namespace

// Rows with holes: a component that printed nothing, a Null number without
// border, a framed first cell. Every reader opens both files, every cell
// names a style the workbook holds, and the holes stay plain empty cells.
TEST(ppXlsxDevice, RowsWithGapsNameOnlyStylesTheWorkbookHolds)
{
    // In row 0 the columns 1 and 4 get no text at all and column 3 a Null. The number in row 1
    // gives column 4 content of its own, so the gap above it lies inside the table.
    const auto makePages = [] {
        TPages pages;
        pages.push_back(NewPage(1, true));
        TppPage& page = *pages[0];
        AddText(page, 0, 0, dtString, QStringLiteral("framed"), QStringLiteral("framed"))
            ->GetBorder()
            ->SetVisible(true);
        AddText(page, 0, 2, dtInteger, 7, QStringLiteral("7"));
        AddText(page, 0, 3, dtInteger, Null(), QString());
        AddText(page, 0, 5, dtString, QStringLiteral("after"), QStringLiteral("after"));
        AddText(page, 1, 4, dtDouble, 2.5, QStringLiteral("2,5"));
        return pages;
    };
    for (const bool report : {false, true}) {
        const QString name = report ? QStringLiteral("gaps-report") : QStringLiteral("gaps-data");
        const auto [xls, xlsx] =
            report ? ExportPair<TppXLSReportDevice, TppXlsxReportDevice>(name, makePages)
                   : ExportPair<TppXLSDataDevice, TppXlsxDataDevice>(name, makePages);
        const std::optional<QJsonObject> read = ReadXlsx(xlsx, xls);
        if (!read)
            GTEST_SKIP() << "python3-openpyxl, python3-xlrd or xmllint is not installed";
        ExpectSoundPackage(*read);
        const auto [named, held] = CellStyles(*read);
        // Valid indexes run from 0 to one less than the count: with three formats held, s=2 passes
        // and s=3 fails.
        for (int s : named)
            EXPECT_TRUE(s >= 0 && s < held) << name.toStdString() << ": s=" << s << " of " << held;
        EXPECT_EQ(CellWithValue(*read, QStringLiteral("after"))[QStringLiteral("value")].toString(),
                  QStringLiteral("after"))
            << name.toStdString();
        // Fixed addresses are checked for the data export alone; in the report export the cell is
        // looked up by its value above. An empty object at column 1 shows that the hole did not
        // pull later columns to the left.
        if (!report) {
            EXPECT_TRUE(XlsxCell(*read, 0, 1).isEmpty());
            EXPECT_EQ(XlsxCell(*read, 0, 5)[QStringLiteral("value")].toString(), QStringLiteral("after"));
        }
    }
}
