// Both spreadsheet devices driven like a print job over pages of draw
// commands built by hand: the data export's rows and columns, the report
// export's texts, rich texts, pictures and shapes; the files read back with
// python3-xlrd and python3-olefile and opened by LibreOffice.

#include "XlsTestSupport.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Streams.h"
#include "report/export/ppXLSDevice.h"
#include "report/export/ppXLSWorkbook.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppFileDeviceUtils.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppRichTxDrwCmd.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Keeps what the worksheet's page setup was when the workbook ended.
template <class TDevice> class TWatchedDevice : public TDevice {
public:
    TWatchedDevice() : TDevice(nullptr) {}
    int32_t WorksheetMarginRight = -1;
    int32_t WorksheetMarginLeft = -1;

protected:
    void FinishWorkbook() override
    {
        if (TppXLSWorkbookInfo* workbook = this->GetWorkbookInfo()) {
            const TppPageDef& page = *workbook->GetWorksheetInfo()->GetPrinterSetup()->GetPageDef();
            WorksheetMarginRight = page.GetmmMarginRight();
            WorksheetMarginLeft = page.GetmmMarginLeft();
        }
        TDevice::FinishWorkbook();
    }
};

}  // namespace

TEST(ppXLSDevice, BothDevicesAreRegisteredFileDevices)
{
    for (const QString& name : {QStringLiteral("XLSData"), QStringLiteral("XLSReport")})
        EXPECT_TRUE(TppFileDeviceUtils::IsFileDevice(name)) << name.toStdString();
    TppXLSDataDevice data(nullptr);
    TppXLSReportDevice report(nullptr);
    EXPECT_EQ(data.DeviceDescription(0), QStringLiteral("XLS Dados Arquivo"));
    EXPECT_EQ(report.DeviceDescription(0), QStringLiteral("XLS Relatório Arquivo"));
    EXPECT_EQ(report.DefaultExt(), QStringLiteral("xls"));
    EXPECT_EQ(report.DefaultExtFilter(), QStringLiteral("XLS |*.xls"));
}

// Two pages of two data rows: one worksheet row per band instance, one
// column per component, the header's texts left out (not a default band),
// Booleans as their text, a Null number without border as no cell. Only
// the first page's setup reaches the worksheet, with no right margin; the
// pages keep their own.
TEST(ppXLSDevice, DataExportWritesARowPerBandInstanceAndAColumnPerComponent)
{
    std::vector<std::unique_ptr<TppPage>> pages;
    pages.push_back(NewPage(1, false));
    pages.push_back(NewPage(2, true));
    pages[1]->GetPrinterSetup()->SetMarginLeft(20000);
    AddText(*pages[0], 0, 0, dtString, QStringLiteral("Cabeçalho"), QStringLiteral("Cabeçalho"), btHeader);
    for (int32_t p = 0; p < 2; ++p)
        for (int32_t r = 1; r <= 2; ++r) {
            const int32_t item = p * 2 + r;
            TppPage& page = *pages[size_t(p)];
            AddText(page, r, 0, dtInteger, item, QString::number(item));
            AddText(page, r, 1, dtCurrency, Currency(item * 10.5), QString());
            AddText(page, r, 2, dtString, QStringLiteral("Item %1").arg(item), QStringLiteral("Item %1").arg(item));
            AddText(page, r, 3, dtBoolean, item % 2 == 0, item % 2 == 0 ? QStringLiteral("Sim") : QStringLiteral("Não"));
            AddText(page, r, 4, dtInteger, Null(), QString());
            AddText(page, r, 5, dtString, QStringLiteral("fim"), QStringLiteral("fim"));
        }
    for (int32_t i = 0; i < pages[0]->GetDrawCommandCount(); ++i)
        if (auto* text = dynamic_cast<TppDrawText*>(pages[0]->GetDrawCommandForIndex(i));
            text && text->GetComponentSaveNo() == 1)
            text->SetDisplayFormat(QStringLiteral("#,0.00"));
    const QString fileName = TestOutput::FilePath(QStringLiteral("data.xls"));
    TWatchedDevice<TppXLSDataDevice> device;
    // Scaling to the page's width is the report export's; data columns keep
    // their texts' widths.
    TppXLSSettings settings;
    settings.SetScaleToPageWidth(true);
    device.SetXLSSettings(&settings);
    Export(device, fileName, {pages[0].get(), pages[1].get()});
    EXPECT_EQ(device.WorksheetMarginRight, 0);
    EXPECT_EQ(device.WorksheetMarginLeft, 10000);
    EXPECT_EQ(pages[0]->GetPageDef()->GetmmMarginRight(), 10000);

    const std::optional<QJsonObject> read = ReadWorkbook(fileName);
    if (!read)
        GTEST_SKIP() << "python3-xlrd or python3-olefile is not installed";
    const QJsonObject& book = *read;
    EXPECT_EQ(book[QStringLiteral("streams")].toArray(), QJsonArray({QStringLiteral("Workbook")}));
    EXPECT_EQ(book[QStringLiteral("sheet")].toString(), QStringLiteral("Report"));
    ASSERT_EQ(book[QStringLiteral("nrows")].toInt(), 4);
    for (int row = 0; row < 4; ++row) {
        const int item = row + 1;
        EXPECT_EQ(CellAt(book, row, 0)[QStringLiteral("value")].toDouble(), item);
        EXPECT_EQ(CellAt(book, row, 1)[QStringLiteral("value")].toDouble(), item * 10.5);
        EXPECT_EQ(CellAt(book, row, 2)[QStringLiteral("value")].toString(), QStringLiteral("Item %1").arg(item));
        EXPECT_EQ(CellAt(book, row, 3)[QStringLiteral("type")].toInt(), 1) << "Booleans are text";
        EXPECT_EQ(CellAt(book, row, 3)[QStringLiteral("value")].toString(),
                  item % 2 == 0 ? QStringLiteral("Sim") : QStringLiteral("Não"));
        EXPECT_EQ(CellAt(book, row, 4)[QStringLiteral("type")].toInt(), 6) << "a Null number makes no cell: a filler";
        EXPECT_EQ(CellAt(book, row, 5)[QStringLiteral("value")].toString(), QStringLiteral("fim"));
        EXPECT_EQ(CellAt(book, row, 2)[QStringLiteral("vAlign")].toInt(), 0) << "data cells are top-aligned";
    }
    EXPECT_EQ(CellAt(book, 0, 1)[QStringLiteral("format")].toString(), QStringLiteral("#,0.00"));
    // The column of the Null numbers held only fillers: width 0.
    EXPECT_EQ(book[QStringLiteral("widths")].toObject()[QStringLiteral("4")].toInt(), 0);
    TppXLSFormatStyles styles;
    EXPECT_EQ(book[QStringLiteral("widths")].toObject()[QStringLiteral("2")].toInt(),
              std::lround(styles.GetDefaultFontWidthScale() * TppFileDeviceUtils::MicronsToTwips(28000)));

    const std::optional<QString> csv =
        ConvertWithLibreOffice(fileName, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"));
    if (!csv)
        GTEST_SKIP() << "LibreOffice is not installed";
    // The first page's amounts carry their format, the second page's the
    // currency's own.
    EXPECT_TRUE(csv->startsWith(QStringLiteral("1,10.50,Item 1,Não,,fim\n2,21.00,Item 2,Sim,,fim\n3,R$ 31.50,")))
        << csv->toStdString();
}

// Texts of bands and components marked for saving go before the default
// bands; with a single header and footer the header's texts stay on the
// first page and the footer's on the last.
TEST(ppXLSDevice, MarkedTextsWithASingleHeaderAndFooter)
{
    std::vector<std::unique_ptr<TppPage>> pages;
    pages.push_back(NewPage(1, false));
    pages.push_back(NewPage(2, true));
    for (int32_t p = 0; p < 2; ++p) {
        TppPage& page = *pages[size_t(p)];
        const QString detail = QStringLiteral("Detalhe %1").arg(p + 1);
        const std::pair<TppBandType, QString> texts[] = {{btHeader, QStringLiteral("Cabeçalho")},
                                                         {btDetail, detail},
                                                         {btFooter, QStringLiteral("Rodapé")}};
        int32_t row = 0;
        for (const auto& [band, value] : texts) {
            TppDrawText* text = AddText(page, row, 0, dtString, value, value, band);
            text->SetBandSaveNo(row++);
            text->SetBandSave(true);
            text->SetComponentSave(true);
        }
        AddText(page, row, 1, dtString, QStringLiteral("sem marca"), QStringLiteral("sem marca"));
    }
    TppXLSSettings settings;
    settings.SetIncludeSingleHeader(true);
    settings.SetIncludeSingleFooter(true);
    TppXLSDataDevice device(nullptr);
    device.SetXLSSettings(&settings);
    const QString fileName = TestOutput::FilePath(QStringLiteral("marked.xls"));
    Export(device, fileName, {pages[0].get(), pages[1].get()});
    const std::optional<QJsonObject> read = ReadWorkbook(fileName);
    if (!read)
        GTEST_SKIP() << "python3-xlrd or python3-olefile is not installed";
    QStringList values;
    for (const QJsonValue& cell : (*read)[QStringLiteral("cells")].toArray())
        if (cell[QStringLiteral("type")].toInt() == 1)
            values << cell[QStringLiteral("value")].toString();
    EXPECT_EQ(values, QStringList({QStringLiteral("Cabeçalho"), QStringLiteral("Detalhe 1"),
                                   QStringLiteral("Detalhe 2"), QStringLiteral("Rodapé")}));
}

// A workbook the output cannot take raises instead of passing as written,
// and the device is ready for the next job.
TEST(ppXLSDevice, AFailedSaveRaisesAndTheNextJobWritesItsWorkbook)
{
    std::unique_ptr<TppPage> page = NewPage(1, true);
    AddText(*page, 1, 0, dtString, QStringLiteral("valor"), QStringLiteral("valor"));
    TppXLSDataDevice device(nullptr);
    TFullStream full;
    device.SetOutputStream(&full);
    device.StartJob();
    device.ReceivePage(page.get());
    EXPECT_ANY_THROW(device.EndJob());
    device.CancelJob();
    EXPECT_EQ(device.GetWorkbookInfo(), nullptr);
    TMemoryStream memory;
    device.SetOutputStream(&memory);
    device.StartJob();
    device.ReceivePage(page.get());
    device.EndJob();
    EXPECT_GT(memory.GetSize(), 0);
}

// Pages that select nothing still give a workbook: one blank cell in a
// column of width 1. An output stream of the caller's receives it.
TEST(ppXLSDevice, AnEmptyDataExportIsOneBlankCellInANarrowColumn)
{
    std::unique_ptr<TppPage> page = NewPage(1, true);
    auto* shape = new TppDrawShape(nullptr);
    shape->SetWidth(10000);
    shape->SetHeight(10000);
    shape->SetPage(page.get());
    TMemoryStream stream;
    TppXLSDataDevice device(nullptr);
    device.SetOutputStream(&stream);
    device.StartJob();
    device.ReceivePage(page.get());
    device.EndJob();
    ASSERT_GT(stream.GetSize(), 0);
    const QString fileName = TestOutput::FilePath(QStringLiteral("empty.xls"));
    stream.SaveToFile(fileName);
    const std::optional<QJsonObject> read = ReadWorkbook(fileName);
    if (!read)
        GTEST_SKIP() << "python3-xlrd or python3-olefile is not installed";
    EXPECT_EQ((*read)[QStringLiteral("nrows")].toInt(), 1);
    EXPECT_EQ((*read)[QStringLiteral("ncols")].toInt(), 1);
    EXPECT_EQ((*read)[QStringLiteral("widths")].toObject()[QStringLiteral("0")].toInt(), 1);
}

// A report page with texts, a rich text line of two fonts, pictures (two of
// one name, two unnamed, one unstretched), a line, a rectangle and an oval:
// the cells read back, the rich text's second font starts exactly at its
// run, and every picture and shape arrives in LibreOffice.
TEST(ppXLSDevice, ReportExportCarriesTextsRichTextPicturesAndShapes)
{
    std::unique_ptr<TppPage> page = NewPage(1, true);
    AddText(*page, 0, 0, dtString, QStringLiteral("Proposta"), QStringLiteral("Proposta"));
    AddText(*page, 0, 2, dtDouble, 1234.5, QStringLiteral("1234,5"));
    auto* richText = new TppDrawRichText(nullptr);
    richText->SetLeft(10000);
    richText->SetTop(24000);
    richText->SetWidth(120000);
    richText->SetHeight(6000);
    richText->SetTransparent(true);
    const QByteArray rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ab{\\b cd}}";
    richText->GetRichTextStream()->WriteBuffer(rtf.constData(), rtf.size());
    richText->SetPage(page.get());
    const std::unique_ptr<TBitmap> red = Square(clRed);
    const std::unique_ptr<TBitmap> blue = Square(clBlue);
    TPngImage png;
    png.Assign(red.get());
    AddImage(*page, 32000, QStringLiteral("logo"), &png, true);
    AddImage(*page, 42000, QStringLiteral("logo"), &png, true);
    AddImage(*page, 52000, QString(), red.get(), true);
    AddImage(*page, 62000, QString(), blue.get(), true);
    AddImage(*page, 72000, QStringLiteral("solto"), blue.get(), false);
    auto* line = new TppDrawLine(nullptr);
    line->SetLeft(60000);
    line->SetTop(32000);
    line->SetWidth(50000);
    line->SetHeight(2000);
    line->SetPage(page.get());
    for (TShapeType type : {stRectangle, stEllipse}) {
        auto* shape = new TppDrawShape(nullptr);
        shape->SetShapeType(type);
        shape->SetLeft(60000);
        shape->SetTop(type == stRectangle ? 40000 : 55000);
        shape->SetWidth(30000);
        shape->SetHeight(10000);
        shape->GetBrush()->SetColor(clYellow);
        shape->SetPage(page.get());
    }
    TppXLSSettings settings;
    settings.SetExportComponents(ppAllExportComponents());
    TppXLSReportDevice device(nullptr);
    device.SetXLSSettings(&settings);
    const QString fileName = TestOutput::FilePath(QStringLiteral("report.xls"));
    Export(device, fileName, {page.get()});
    // The page keeps its own right margin.
    EXPECT_EQ(page->GetPageDef()->GetmmMarginRight(), 10000);

    const std::optional<QJsonObject> read = ReadWorkbook(fileName);
    if (read) {
        const QJsonArray cells = (*read)[QStringLiteral("cells")].toArray();
        QStringList texts;
        for (const QJsonValue& cell : cells)
            if (cell[QStringLiteral("type")].toInt() == 1)
                texts << cell[QStringLiteral("value")].toString();
            else if (cell[QStringLiteral("type")].toInt() == 2)
                texts << QString::number(cell[QStringLiteral("value")].toDouble());
        EXPECT_EQ(texts, QStringList({QStringLiteral("Proposta"), QStringLiteral("1234.5"), QStringLiteral("abcd")}));
        const QJsonArray runs = (*read)[QStringLiteral("runs")].toArray();
        ASSERT_EQ(runs.size(), 1);
        const QJsonArray runList = runs[0].toArray()[2].toArray();
        ASSERT_EQ(runList.size(), 1);
        EXPECT_EQ(runList[0].toArray()[0].toInt(), 2) << "the bold run starts at c";
        const int font = runList[0].toArray()[1].toInt();
        EXPECT_TRUE((*read)[QStringLiteral("fonts")].toArray()[font].toArray()[2].toBool()) << "bold";
    }
    const std::optional<TDrawingCount> drawing = LibreOfficeDrawing(fileName);
    if (!drawing)
        GTEST_SKIP() << "LibreOffice is not installed";
    EXPECT_EQ(drawing->Pictures, 5);
    EXPECT_EQ(drawing->Shapes, 3);
}

// The same pages exported twice: the pages keep their texts' formats, so
// both workbooks carry the same number formats (the currency's symbol not
// doubled, the minutes not renamed twice).
TEST(ppXLSDevice, TheSamePagesExportedTwiceGiveTheSameFormats)
{
    std::unique_ptr<TppPage> page = NewPage(1, true);
    AddText(*page, 0, 0, dtCurrency, Currency(10.5), QStringLiteral("R$ 10,50"));
    AddText(*page, 0, 1, dtDouble, 0.25, QStringLiteral("25%"))->SetDisplayFormat(QStringLiteral("0%"));
    AddText(*page, 0, 2, dtDateTime, EncodeDate(2026, 1, 2) + EncodeTime(13, 30, 0, 0), QStringLiteral("x"))
        ->SetDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn"));
    AddText(*page, 0, 3, dtBoolean, true, QStringLiteral("Sim"));
    AddText(*page, 0, 4, dtInteger, Null(), QString())->GetBorder()->SetVisible(true);
    const auto formats = [&page] {
        QStringList result;
        for (int32_t i = 0; i < page->GetDrawCommandCount(); ++i)
            result << static_cast<TppDrawText*>(page->GetDrawCommandForIndex(i))->GetDisplayFormat();
        return result;
    };
    const QStringList before = formats();
    QStringList files;
    for (const char* name : {"twice-1.xls", "twice-2.xls"}) {
        files << TestOutput::FilePath(QString::fromLatin1(name));
        TppXLSDataDevice device(nullptr);
        Export(device, files.last(), {page.get()});
        EXPECT_EQ(formats(), before) << name;
    }
    const std::optional<QJsonDocument> read = ReadWorkbooks(files);
    if (!read)
        GTEST_SKIP() << "python3-xlrd or python3-olefile is not installed";
    const QJsonArray books = read->array();
    ASSERT_EQ(books.size(), 2);
    for (int col = 0; col < 5; ++col)
        EXPECT_EQ(CellAt(books[1].toObject(), 0, col)[QStringLiteral("format")].toString(),
                  CellAt(books[0].toObject(), 0, col)[QStringLiteral("format")].toString())
            << col;
    EXPECT_EQ(CellAt(books[0].toObject(), 0, 2)[QStringLiteral("format")].toString(),
              QStringLiteral("dd/mm/yyyy hh:mm"));
}
