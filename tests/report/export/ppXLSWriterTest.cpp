// Workbooks written from hand-built models and read back by outside readers:
// python3-olefile (the container), python3-xlrd with formatting_info (values,
// fonts, formats, merges, widths, links) and LibreOffice (every picture and
// shape arrives). A missing reader skips its test.

#include "XlsTestSupport.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "report/export/ppXLSWriter.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "report/foundation/ppDrwCmd.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/OtherFileSystem.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <limits>
#include <sys/stat.h>

namespace {

// A model built cell by cell, each cell's format taken from a text command.
class WorkbookBuilder {
public:
    WorkbookBuilder() : FText(nullptr) { FText.SetTransparent(true); }

    TppXLSWorkbookInfo& Workbook() { return *FWriter.GetWorkbookInfo(); }
    TppXLSWriter& Writer() { return FWriter; }
    TppDrawText& Text() { return FText; }

    // The sheet's row count serves as the next row number, so rows come out 0, 1, 2 in the order
    // they are asked for. The builder owns the row through FRows; the returned pointer is valid
    // until WriteRows runs.
    TppXLSRow* NewRow(int32_t aHeight = 300)
    {
        auto* row = new TppXLSRow();
        row->RowIndex = Workbook().GetWorksheetInfo()->GetRowCount();
        row->Height = aHeight;
        Workbook().GetWorksheetInfo()->SetRowCount(row->RowIndex + 1);
        FRows.emplace_back(row);
        return row;
    }

    // The cell's format is looked up from the state Text() has at this moment, so settings made on
    // Text() apply to the cells added afterwards and stay in force until they are changed. Cells
    // already added keep their index.
    TppXLSCell* AddCell(TppXLSRow* aRow, TppDataType aType, const Variant& aValue)
    {
        TppXLSCell* cell = aRow->Add();
        cell->DataType = aType;
        cell->Value = aValue;
        cell->FormatIndex = Workbook().GetFormatStyles()->GetElementFormatIndex(&FText);
        if (aType == dtString || aType == dtMemo || aType == dtChar)
            cell->StringIndex = Workbook().GetStringTable()->Add(aValue.AsString());
        TppXLSWorksheetInfo& sheet = *Workbook().GetWorksheetInfo();
        // A column is set up when its first cell appears; later rows find it there and leave its
        // width alone. The count goes up before the width is stored, because the width's index is
        // the new last column.
        if (sheet.GetColCount() <= cell->ColumnIndex) {
            sheet.SetColCount(cell->ColumnIndex + 1);
            sheet.GetColWidths()[size_t(cell->ColumnIndex)] = 3000;
        }
        return cell;
    }

    // Hands the pending rows to the writer and then frees them. With the list emptied, a test may
    // call this early and Save may call it again without a row being written twice.
    void WriteRows()
    {
        for (auto& row : FRows)
            FWriter.WriteRow(row.get());
        FRows.clear();
    }

    QString Save(const QString& aName)
    {
        WriteRows();
        const QString fileName = TestOutput::FilePath(aName);
        FWriter.SaveToFile(fileName);
        return fileName;
    }

private:
    TppXLSWriter FWriter;
    TppDrawText FText;
    std::vector<std::unique_ptr<TppXLSRow>> FRows;
};

std::unique_ptr<TGraphic> Picture(TClass aClass, TColor aColor)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(16, 12);
    bitmap.GetCanvas()->GetBrush()->SetColor(aColor);
    bitmap.GetCanvas()->FillRect(TRect{0, 0, 16, 12});
    if (aClass == TBitmap::ClassInfo()) {
        auto copy = std::make_unique<TBitmap>();
        copy->Assign(&bitmap);
        return copy;
    }
    std::unique_ptr<TGraphic> graphic = CreateGraphic(aClass);
    graphic->Assign(&bitmap);
    return graphic;
}

std::unique_ptr<TMetafile> Drawing()
{
    auto metafile = std::make_unique<TMetafile>();
    metafile->SetWidth(200);
    metafile->SetHeight(100);
    {
        // The canvas has its own block so that it is destroyed before the metafile it points to is
        // handed to the caller.
        TMetafileCanvas canvas(metafile.get());
        canvas.GetBrush()->SetColor(clBlue);
        canvas.Rectangle(10, 10, 190, 90);
    }
    return metafile;
}

}  // namespace

TEST(ppXLSWriter, EveryValueTypeFormatMergeAndLinkReadsBack)
{
    WorkbookBuilder book;
    TppXLSWorkbookInfo& workbook = book.Workbook();
    workbook.GetWorksheetInfo()->SetName(QStringLiteral("Itens: 1/2"));
    TppXLSRow* row = book.NewRow();
    book.AddCell(row, dtString, QStringLiteral("Descrição"));
    // 536870911 is 2^29 - 1, the largest whole number the format's compact 30-bit number can hold;
    // that range ends at -536870912 below. The next two cells lie one step outside at either end
    // and need a wider form, yet must read back just as exactly.
    book.AddCell(row, dtInteger, int32_t(536870911));
    book.AddCell(row, dtLargeInt, int64_t(536870912));
    book.AddCell(row, dtLargeInt, int64_t(-536870913));
    book.AddCell(row, dtDouble, 3.25);
    book.Text().SetDisplayFormat(QStringLiteral("#,0.00"));
    book.AddCell(row, dtCurrency, Currency(1234.5));
    book.Text().SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    book.AddCell(row, dtDate, VarFromDateTime(45000));
    book.Text().SetDisplayFormat(QString());
    book.AddCell(row, dtBoolean, true);
    // A cell cannot hold NaN as a number; it is expected back as error 0x24, which LibreOffice
    // shows as #NUM!.
    book.AddCell(row, dtDouble, std::numeric_limits<double>::quiet_NaN());
    book.AddCell(row, dtString, QString(QStringLiteral("a")) + QChar(0xD800) + QStringLiteral("b"));
    book.AddCell(row, dtVariant, 42);
    book.AddCell(row, dtBLOB, QStringLiteral("como texto"));

    row = book.NewRow(600);
    // From here on the settings stay on Text() to the end of the model, so the link cells and the
    // filler rows are formatted like the heading too.
    book.Text().GetFont()->SetName(QStringLiteral("Arial"));
    book.Text().GetFont()->SetSize(14);
    book.Text().GetFont()->SetStyle(TFontStyles{fsBold, fsItalic});
    book.Text().GetFont()->SetColor(clRed);
    book.Text().SetTransparent(false);
    book.Text().SetColor(clYellow);
    book.Text().GetBorder()->SetVisible(true);
    book.Text().SetTextAlignment(taCentered);
    book.Text().SetVerticalAlignment(avBottom);
    book.Text().SetAngle(90);
    TppXLSCell* merged = book.AddCell(row, dtString, QStringLiteral("Cabeçalho"));
    // Spanning three columns does not move the cells after it: the links still go into columns 1
    // to 3, the first two of them beneath the merged heading.
    merged->ColumnRange = 3;
    // The merge is registered separately from the cell, with both ends included: row 1 and columns
    // 0 to 2. xlrd reports the ends one past the last, hence {1, 2, 0, 3} in the check below.
    TppXLSCellRange* range = workbook.GetWorksheetInfo()->GetMergedCells()->Add();
    range->RowIndexFirst = range->RowIndexLast = 1;
    range->ColIndexFirst = 0;
    range->ColIndexLast = 2;
    for (const QString& link : {QStringLiteral("http://example.com/a"), QStringLiteral("mailto:compras@example.com"),
                                QStringLiteral("www.example.com")}) {
        TppXLSCell* cell = book.AddCell(row, dtString, link);
        cell->HyperLink = link;
        workbook.GetWorksheetInfo()->GetHyperLinks()->Add(*cell);
    }
    // Two row blocks: 33 rows in all.
    // Each row holds its own index.
    for (int32_t index = workbook.GetWorksheetInfo()->GetRowCount(); index < 33; ++index)
        book.AddCell(book.NewRow(), dtInteger, index);

    const std::optional<QJsonObject> read = ReadWorkbook(book.Save(QStringLiteral("values.xls")));
    if (!read)
        GTEST_SKIP() << "python3-xlrd or python3-olefile is not installed";
    const QJsonObject& b = *read;
    EXPECT_EQ(b[QStringLiteral("streams")].toArray(), QJsonArray{QStringLiteral("Workbook")});
    EXPECT_EQ(b[QStringLiteral("sheet")].toString(), QStringLiteral("Itens_ 1_2"));
    EXPECT_EQ(b[QStringLiteral("nrows")].toInt(), 33);
    // xlrd's cell types: 1 text, 2 number, 3 date, 4 Boolean, 5 error, 0 empty.
    const struct {
        int Col;
        int Type;
        QJsonValue Value;
    } expected[] = {
        {0, 1, QStringLiteral("Descrição")}, {1, 2, 536870911.0}, {2, 2, 536870912.0},  {3, 2, -536870913.0},
        {4, 2, 3.25},                       {5, 2, 1234.5},      {6, 3, 45000.0},      {7, 4, 1},
        {8, 5, 0x24},                       {9, 1, QStringLiteral("a\uFFFDb")},         {10, 2, 42.0},
        {11, 1, QStringLiteral("como texto")},
    };
    for (const auto& cell : expected) {
        const QJsonObject c = CellAt(b, 0, cell.Col);
        EXPECT_EQ(c[QStringLiteral("type")].toInt(), cell.Type) << cell.Col;
        EXPECT_EQ(c[QStringLiteral("value")], cell.Value) << cell.Col;
    }
    EXPECT_EQ(CellAt(b, 0, 5)[QStringLiteral("format")].toString(), QStringLiteral("#,0.00"));
    EXPECT_EQ(CellAt(b, 0, 6)[QStringLiteral("format")].toString(), QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(CellAt(b, 0, 0)[QStringLiteral("font")].toString(), QStringLiteral("Tahoma"));

    const QJsonObject head = CellAt(b, 1, 0);
    EXPECT_EQ(head[QStringLiteral("font")].toString(), QStringLiteral("Arial"));
    // Font heights are kept in twentieths of a point: 14 * 20 = 280.
    EXPECT_EQ(head[QStringLiteral("height")].toInt(), 280);
    EXPECT_TRUE(head[QStringLiteral("bold")].toBool());
    EXPECT_TRUE(head[QStringLiteral("italic")].toBool());
    EXPECT_EQ(head[QStringLiteral("fontColour")].toArray(), (QJsonArray{255, 0, 0}));
    EXPECT_EQ(head[QStringLiteral("fill")].toArray(), (QJsonArray{255, 255, 0}));
    EXPECT_EQ(head[QStringLiteral("hAlign")].toInt(), 2);
    EXPECT_EQ(head[QStringLiteral("vAlign")].toInt(), 2);
    EXPECT_EQ(head[QStringLiteral("rotation")].toInt(), 90);
    EXPECT_EQ(head[QStringLiteral("borderLeft")].toInt(), 1);
    // One range: a braced list of one array would be that array itself.
    QJsonArray merges;
    merges.append(QJsonArray{1, 2, 0, 3});
    EXPECT_EQ(b[QStringLiteral("merged")].toArray(), merges);
    EXPECT_EQ(b[QStringLiteral("widths")][QStringLiteral("0")].toInt(), 3000);
    EXPECT_EQ(b[QStringLiteral("heights")][QStringLiteral("1")].toInt(), 600);
    EXPECT_EQ(b[QStringLiteral("links")].toArray(),
              (QJsonArray{QJsonArray{1, 1, QStringLiteral("http://example.com/a")},
                          QJsonArray{1, 2, QStringLiteral("mailto:compras@example.com")},
                          QJsonArray{1, 3, QStringLiteral("http://www.example.com")}}));
    // Rows are grouped in blocks of 32, so row 32 is the first of the second block; a wrong block
    // boundary would show here.
    EXPECT_EQ(CellAt(b, 32, 0)[QStringLiteral("value")].toDouble(), 32.0);

    // Comma-separated, quoted with ", in UTF-8.
    const std::optional<QString> csv = ConvertWithLibreOffice(TestOutput::FilePath(QStringLiteral("values.xls")),
                                                              QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"));
    if (!csv)
        GTEST_SKIP() << "LibreOffice is not installed";
    // This line shows the display formats at work: 45000 appears as 15/03/2023, and 1234.5 appears
    // as 1,234.50, quoted because it contains the separator. The Boolean comes out as 1.
    EXPECT_TRUE(csv->startsWith(QStringLiteral("Descrição,536870911,536870912,-536870913,3.25,\"1,234.50\",15/03/2023,"
                                               "1,#NUM!,a\uFFFDb,42,como texto\n")))
        << csv->left(200).toStdString();
}

TEST(ppXLSWriter, LongTextsContinueAndOnlyThePartPastTheLimitIsCut)
{
    WorkbookBuilder book;
    TppXLSRow* row = book.NewRow();
    // A record holds at most 8224 bytes, so 9000 characters need a second one even at one byte
    // each.
    const QString nineThousand = QString(9000, u'x');
    // Past the limit, with a surrogate pair on the cut.
    QString fortyThousand = QString(32766, u'é') + QStringLiteral("\U0001F600") + QString(7232, u'y');
    book.AddCell(row, dtString, QStringLiteral("curto"));
    book.AddCell(row, dtString, nineThousand);
    // The text has 32766 + 2 + 7232 = 40000 units against a limit of 32767. A cut at the limit
    // would leave half of the emoji's pair, so the pair goes whole and 32766 characters are kept.
    book.AddCell(row, dtMemo, fortyThousand);
    book.AddCell(row, dtString, QStringLiteral("depois"));

    const std::optional<QJsonObject> read = ReadWorkbook(book.Save(QStringLiteral("long-texts.xls")));
    if (!read)
        GTEST_SKIP() << "python3-xlrd or python3-olefile is not installed";
    EXPECT_EQ(CellAt(*read, 0, 1)[QStringLiteral("value")].toString(), nineThousand);
    EXPECT_EQ(CellAt(*read, 0, 2)[QStringLiteral("value")].toString(), QString(32766, u'é'));
    EXPECT_EQ(CellAt(*read, 0, 3)[QStringLiteral("value")].toString(), QStringLiteral("depois"));
}

TEST(ppXLSWriter, ColoursPastThePaletteTakeTheNearestEntry)
{
    WorkbookBuilder book;
    TppXLSFormatStyles& styles = *book.Workbook().GetFormatStyles();
    TppXLSRow* row = nullptr;
    for (int i = 0; i < 60; ++i) {
        if (i % 10 == 0)
            row = book.NewRow();
        book.Text().GetFont()->SetColor(TColor(i * 4 << 8 | 0x10));
        book.AddCell(row, dtString, QStringLiteral("c%1").arg(i));
    }
    // The palette's 56 entries carry the indexes 8 to 63, so a colour that found no place must
    // still come back below 64.
    for (int i = 0; i < styles.GetColors()->GetCount(); ++i)
        EXPECT_LT(styles.GetColorIndex(styles.GetColors()->GetItemForIndex(i)), 64);
    const std::optional<QJsonObject> read = ReadWorkbook(book.Save(QStringLiteral("colours.xls")));
    if (!read)
        GTEST_SKIP() << "python3-xlrd or python3-olefile is not installed";
    // The palette holds the default text's two colours and the first 54 of
    // these; the last six take the nearest of them, the 54th.
    for (int i = 0; i < 60; ++i) {
        const QJsonArray colour = CellAt(*read, i / 10, i % 10)[QStringLiteral("fontColour")].toArray();
        ASSERT_EQ(colour.size(), 3) << i;
        EXPECT_EQ(colour[1].toInt(), std::min(i, 53) * 4) << i;
    }
}

TEST(ppXLSWriter, RowsPastTheFormatsLimitsAreRefused)
{
    TppXLSWriter writer;
    TppXLSRow row;
    row.Add();
    // The format has 65536 rows and 256 columns, so counting from 0 the indexes 65536 and 256 are
    // the first ones outside.
    row.RowIndex = 65536;
    EXPECT_THROW(writer.WriteRow(&row), EPrintError);
    row.RowIndex = 0;
    row.GetCells(0)->ColumnIndex = 256;
    try {
        writer.WriteRow(&row);
        FAIL() << "no error";
    } catch (const EPrintError& error) {
        // The message counts columns from one, so index 256 is reported as 257.
        EXPECT_TRUE(error.Message().contains(QStringLiteral("257"))) << error.Message().toStdString();
    }
}

// Over 109 allocation sectors of the compound file.
TEST(ppXLSWriter, AWorkbookOverSevenMegabytes)
{
    WorkbookBuilder book;
    const QString filler(1000, u'v');
    for (int r = 0; r < 1600; ++r) {
        TppXLSRow* row = book.NewRow();
        // The row and column in front make each text different; equal ones would share a string
        // table entry and the file would stay small.
        for (int c = 0; c < 5; ++c)
            book.AddCell(row, dtString, QStringLiteral("%1.%2 ").arg(r).arg(c) + filler);
    }
    const QString fileName = book.Save(QStringLiteral("large.xls"));
    // With 512-byte sectors, one allocation sector lists 128 others, so the 109 named in the file
    // header reach 109 * 128 * 512 = 7143424 bytes. A file over 7340032 bytes has to chain further
    // ones.
    EXPECT_GT(QFileInfo(fileName).size(), 7 * 1024 * 1024);
    const std::optional<QJsonObject> read = ReadWorkbook(fileName);
    if (!read)
        GTEST_SKIP() << "python3-xlrd or python3-olefile is not installed";
    EXPECT_EQ((*read)[QStringLiteral("nrows")].toInt(), 1600);
    EXPECT_EQ(CellAt(*read, 1599, 4)[QStringLiteral("value")].toString(), QStringLiteral("1599.4 ") + filler);
}

// A workbook saved into a stream is byte for byte the one saved to a file.
TEST(ppXLSWriter, AWorkbookSavedToAStreamIsTheFileItWouldBe)
{
    const auto fill = [](WorkbookBuilder& aBook) {
        for (int r = 0; r < 300; ++r) {
            TppXLSRow* row = aBook.NewRow();
            aBook.AddCell(row, dtString, QStringLiteral("linha %1").arg(r));
            aBook.AddCell(row, dtDouble, r * 1.5);
        }
        // The rows are written here because SaveToStream is called on the writer itself, which
        // knows nothing of rows still waiting in the builder.
        aBook.WriteRows();
    };
    WorkbookBuilder toFile;
    fill(toFile);
    const QString fileName = toFile.Save(QStringLiteral("stream-twin.xls"));
    WorkbookBuilder toStream;
    fill(toStream);
    TMemoryStream stream;
    toStream.Writer().SaveToStream(stream);
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray expected = file.readAll();
    // The sizes must match before the bytes are compared, since the next line reads
    // expected.size() bytes from the stream's memory.
    ASSERT_EQ(stream.GetSize(), expected.size());
    EXPECT_EQ(QByteArray(static_cast<const char*>(stream.Memory()), expected.size()), expected);
}

// Pictures of each kind (two of one name share a store entry), lines,
// rectangles and ovals; LibreOffice must bring every one across.
TEST(ppXLSWriter, PicturesAndShapesArriveInLibreOffice)
{
    WorkbookBuilder book;
    TppXLSWorkbookInfo& workbook = book.Workbook();
    for (int r = 0; r < 30; ++r)
        book.AddCell(book.NewRow(), dtString, QStringLiteral("linha %1").arg(r));
    book.WriteRows();
    TppXLSPage page;
    // The shape reaches from its row to two rows below, and the callers step by 3, so neighbours
    // do not overlap. The last one starts at 24 and ends at 26, within the 30 rows written.
    auto anchorAt = [](TppXLSDrawingShape* aShape, int aRow) {
        aShape->Col1 = 0;
        aShape->Row1 = aRow;
        aShape->Dx1 = 500;
        aShape->Dy1 = 100;
        aShape->Col2 = 1;
        aShape->Row2 = aRow + 2;
        aShape->Dx2 = 1500;
        aShape->Dy2 = 150;
        return aShape;
    };
    std::vector<std::pair<QString, std::unique_ptr<TGraphic>>> pictures;
    pictures.emplace_back(QStringLiteral("logo"), Picture(TPngImage::ClassInfo(), clRed));
    pictures.emplace_back(QStringLiteral("logo"), Picture(TPngImage::ClassInfo(), clRed));
    pictures.emplace_back(QStringLiteral("foto"), Picture(TJPEGImage::ClassInfo(), clGreen));
    pictures.emplace_back(QStringLiteral("mapa"), Picture(TBitmap::ClassInfo(), clBlue));
    pictures.emplace_back(QStringLiteral("gif"), Picture(TGIFImage::ClassInfo(), clFuchsia));
    pictures.emplace_back(QStringLiteral("desenho"), Drawing());
    int r = 0;
    for (auto& [name, graphic] : pictures) {
        auto* image = new TppXLSDrawingImage();
        image->ImageName = name;
        // release() with true passes the picture to the image, which then has to free it; the
        // entry left in the list is null.
        image->SetGraphic(graphic.release(), true);
        page.GetShapes()->Add(anchorAt(image, r));
        r += 3;
    }
    auto* line = new TppXLSDrawingLine();
    line->Quadrant = 1;
    line->LineColor = clRed;
    line->LineWeight = 2;
    page.GetShapes()->Add(anchorAt(line, r));
    auto* rectangle = new TppXLSDrawingRectangle();
    rectangle->FillPattern = 1;
    rectangle->FillColor = clAqua;
    rectangle->RoundedCorners = true;
    page.GetShapes()->Add(anchorAt(rectangle, r + 3));
    page.GetShapes()->Add(anchorAt(new TppXLSDrawingOval(), r + 6));
    TppXLSDrawingGroupInfo& group = *workbook.GetDrawingGroupInfo();
    // Shapes get their numbers and the pictures their store entries here, before WritePage is
    // given the page.
    for (int i = 0; i < page.GetShapes()->GetCount(); ++i)
        group.AddShape(page.GetShapes()->GetItems(i), workbook.GetWorksheetInfo()->GetDrawingContainerInfo());
    // Six pictures with five names give five entries, in the order of first use: logo, foto, mapa,
    // gif, desenho. The bitmap and the GIF are stored in another format than they came in.
    EXPECT_EQ(group.GetBStore()->GetCount(), 5);
    EXPECT_EQ(group.GetBStore()->GetItems(0)->RefCount, 2);
    EXPECT_TRUE(dynamic_cast<TJPEGImage*>(group.GetBStore()->GetItems(2)->GetBlip()));  // the bitmap
    EXPECT_TRUE(dynamic_cast<TPngImage*>(group.GetBStore()->GetItems(3)->GetBlip()));   // the GIF
    book.Writer().WritePage(&page);
    const QString fileName = book.Save(QStringLiteral("drawing.xls"));

    const std::optional<QJsonObject> read = ReadWorkbook(fileName);
    // A missing xlrd does not skip the test here, because the LibreOffice check can still run
    // without it.
    if (read) {
        EXPECT_EQ((*read)[QStringLiteral("nrows")].toInt(), 30);
    }
    const std::optional<TDrawingCount> drawing = LibreOfficeDrawing(fileName);
    if (!drawing)
        GTEST_SKIP() << "LibreOffice is not installed";
    EXPECT_EQ(drawing->Pictures, 6);
    EXPECT_EQ(drawing->Shapes, 3);
}

namespace {

QStringList Entries(const QString& aFolder)
{
    // Hidden and system entries are included so that a temporary file or a broken link left behind
    // shows up, and sorting by name makes the lists comparable.
    return QDir(aFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray Bytes(const QString& aFileName)
{
    QFile file(aFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void Fill(WorkbookBuilder& aBook)
{
    for (int r = 0; r < 400; ++r)
        aBook.AddCell(aBook.NewRow(), dtString, QStringLiteral("linha %1 ").arg(r) + QString(100, u'x'));
    aBook.WriteRows();
}

}  // namespace

// The workbook replaces the earlier file only whole: a disk that fills up
// part way leaves the earlier file byte for byte, nothing beside it, and a
// message naming the file with the system's reason. A FIFO is refused; a
// link into another file system and a name at the folder's limit are saved.
TEST(ppXLSWriter, ASaveThatFailsKeepsTheEarlierFile)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("Cotacao.xls"));
    const QByteArray earlier(5000, 'e');
    WriteFileAtomically(fileName, earlier);
    {
        WorkbookBuilder book;
        Fill(book);
        try {
            // The limit plays the part of the full disk and makes the save fail with EFBIG as the
            // system's reason. It lives inside the try block, so it is gone before the handler
            // runs and the files are read back.
            const TFileSizeLimit full(4096);
            book.Writer().SaveToFile(fileName);
            // ADD_FAILURE lets the test run on to the checks on the earlier file, where FAIL would
            // leave at once.
            ADD_FAILURE() << "the save reported no failure";
        } catch (const EStreamError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Não foi possível gravar o arquivo \"%1\". %2")
                                       .arg(fileName, SysErrorMessage(EFBIG)));
        }
    }
    EXPECT_EQ(Bytes(fileName), earlier);
    EXPECT_EQ(Entries(folder.path()), QStringList{QStringLiteral("Cotacao.xls")});

    const QString fifo = folder.filePath(QStringLiteral("pipe.xls"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    WorkbookBuilder refused;
    Fill(refused);
    // Opening a FIFO for writing normally waits until someone reads, so the refusal has to come
    // before such an open. The pipe is still in the folder's list below.
    EXPECT_THROW(refused.Writer().SaveToFile(fifo), EFCreateError);

    const long limit = ::pathconf(QFile::encodeName(folder.path()).constData(), _PC_NAME_MAX);
    // The limit counts bytes, and .xls takes 4 of them, so this name has exactly the longest
    // length allowed. A temporary name made by adding to it would be too long.
    const QString longName = folder.filePath(QString(limit - 4, u'p') + QStringLiteral(".xls"));
    WorkbookBuilder saved;
    Fill(saved);
    saved.Writer().SaveToFile(longName);
    EXPECT_EQ(Bytes(longName).left(8), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
    EXPECT_EQ(Entries(folder.path()), (QStringList{QStringLiteral("Cotacao.xls"), QStringLiteral("pipe.xls"),
                                                    QString(limit - 4, u'p') + QStringLiteral(".xls")}));

    const TOtherFileSystem other(folder.path());
    if (!other.Holds())
        GTEST_SKIP() << "no second file system at /dev/shm";
    const QString target = other.FilePath(QStringLiteral("Cotacao.xls"));
    const QString link = folder.filePath(QStringLiteral("atalho.xls"));
    // The target does not exist yet, so the link points at nothing when the save begins.
    ASSERT_TRUE(QFile::link(target, link));
    WorkbookBuilder linked;
    Fill(linked);
    linked.Writer().SaveToFile(link);
    // The save has to go through the link: renaming a finished file over it would leave a plain
    // file in its place. A rename does not work across file systems either, so a file to be moved
    // in that way has to lie beside the target, and the last check finds nothing left there.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Bytes(target).left(8), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
    EXPECT_EQ(Entries(other.Path()), QStringList{QStringLiteral("Cotacao.xls")});
}
