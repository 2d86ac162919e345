#include "platform/printing/PrintJob.h"

#include "PrintingTestSupport.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/PainterCanvas.h"
#include "platform/printing/PaperSizes.h"
#include "platform/printing/PdfPageCopies.h"
#include "platform/printing/PdfPrinter.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/FontOffers.h"
#include "tests/support/QStringPrint.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <functional>

#include <cups/cups.h>
#include <sys/stat.h>

namespace {

TDeviceMode FileMode()
{
    TDeviceMode mode = PrinterCapabilities(FilePrinterName())->Defaults;
    mode.PaperSize = DMPAPER_A4;
    return mode;
}

// Prints pages "Página 1" .. "Página n", each text's top-left corner at
// (300, 600) printer pixels of the printable area, and on page k a black
// square of 300 pixels at (300 k, 1200).
QString PrintPages(TPrintJob& job, int32_t pages)
{
    job.BeginDoc(QStringLiteral("Pages"));
    for (int32_t page = 1; page <= pages; ++page) {
        TCanvas& canvas = job.StartPage();
        canvas.GetFont()->SetName(QStringLiteral("Arial"));
        canvas.GetFont()->SetPixelsPerInch(300);
        canvas.GetFont()->SetSize(12);
        canvas.SetBkMode(TRANSPARENT);
        canvas.TextOut(300, 600, QStringLiteral("Página %1").arg(page));
        canvas.GetBrush()->SetColor(clBlack);
        canvas.FillRect(TRect{300 * page, 1200, 300 * page + 300, 1500});
        job.EndPage();
    }
    job.EndDoc();
    return job.GetOutputFileName();
}

std::optional<QString> PageText(const QString& pdf, int page)
{
    const QString n = QString::number(page);
    std::optional<QString> text =
        RunTool(QStringLiteral("pdftotext"),
                {QStringLiteral("-f"), n, QStringLiteral("-l"), n, pdf, QStringLiteral("-")});
    if (text)
        *text = text->simplified();
    return text;
}

// Which page of PrintPages a page of the PDF shows, from where its square is
// (rendered at 10 pixels per inch, where it is 10 pixels wide); 0 for none.
int PageMark(const QString& pdf, int page)
{
    const QString prefix = pdf + QStringLiteral("-render");
    const QString n = QString::number(page);
    RunTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("10"), QStringLiteral("-f"), n, QStringLiteral("-l"), n,
             QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, prefix});
    const QImage image(prefix + QStringLiteral(".png"));
    QFile::remove(prefix + QStringLiteral(".png"));
    int found = 0;
    for (int k = 1; k <= 6 && !image.isNull(); ++k)
        if (qGray(image.pixel((75 + 300 * k + 150) / 30, (75 + 1350) / 30)) < 64)
            found = found ? -1 : k;
    return found;
}

#define SKIP_WITHOUT(tool)                                                                                   \
    if (QStandardPaths::findExecutable(QStringLiteral(tool)).isEmpty())                                      \
    GTEST_SKIP() << tool " is not installed"

} // namespace

TEST_F(FilePrinterTest, CopiesAreWrittenCollatedOrNot)
{
    SKIP_WITHOUT("pdfinfo");
    SKIP_WITHOUT("pdftoppm");
    struct TCase {
        const char* Name;
        int16_t Copies;
        int16_t Collate;
        std::vector<int> Order;
    };
    const TCase cases[] = {{"one copy", 1, DMCOLLATE_TRUE, {1, 2, 3}},
                           {"collated", 2, DMCOLLATE_TRUE, {1, 2, 3, 1, 2, 3}},
                           {"not collated", 2, DMCOLLATE_FALSE, {1, 1, 2, 2, 3, 3}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDeviceMode mode = FileMode();
        mode.Copies = c.Copies;
        mode.Collate = c.Collate;
        TPrintJob job(FilePrinterName(), mode);
        const QString pdf = PrintPages(job, 3);
        EXPECT_TRUE(pdf.startsWith(Folder));
        const QString info = *RunTool(QStringLiteral("pdfinfo"), {pdf});
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(c.Order.size()))))
            << info.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("595 x 842 pts (A4)"))) << info.toStdString();
        for (std::size_t i = 0; i < c.Order.size(); ++i)
            EXPECT_EQ(PageMark(pdf, int(i) + 1), c.Order[i]) << i;
        QFile::remove(pdf);
    }
    EXPECT_TRUE(FolderEntries().isEmpty());
}

TEST_F(FilePrinterTest, CopiesStayWithinWhatThePrinterMakes)
{
    SKIP_WITHOUT("pdfinfo");
    const int32_t most = PrinterCapabilities(FilePrinterName())->MaxCopies;
    struct TCase {
        int16_t Copies;
        int32_t Pages;
    };
    const TCase cases[] = {{static_cast<int16_t>(most + 1), most}, {-3, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Copies);
        TDeviceMode mode = FileMode();
        mode.Copies = c.Copies;
        TPrintJob job(FilePrinterName(), mode);
        const QString info = *RunTool(QStringLiteral("pdfinfo"), {PrintPages(job, 1)});
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(c.Pages))))
            << info.toStdString();
    }
}

TEST_F(FilePrinterTest, TextIsWhereItWasDrawnPastThePrintableOffsets)
{
    SKIP_WITHOUT("pdftotext");
    TPrintJob job(FilePrinterName(), FileMode());
    const QString pdf = PrintPages(job, 1);
    EXPECT_EQ(*PageText(pdf, 1), QStringLiteral("Página 1"));
    const QString xhtml =
        *RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const QRegularExpressionMatch word =
        QRegularExpression(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>Página</word>"))
            .match(xhtml);
    ASSERT_TRUE(word.hasMatch()) << xhtml.toStdString();
    // (300 + 75, 600 + 75) printer pixels at 300 per inch are (90, 162) points.
    EXPECT_NEAR(word.captured(1).toDouble(), 90.0, 2.0);
    EXPECT_NEAR(word.captured(2).toDouble(), 162.0, 4.0);
}

TEST_F(FilePrinterTest, CanvasAnswersThePrintersDeviceValues)
{
    TPrintJob job(FilePrinterName(), FileMode());
    EXPECT_EQ(job.GetCanvas(), nullptr);
    job.BeginDoc(QStringLiteral("Caps"));
    const TCanvas& canvas = job.StartPage();
    EXPECT_EQ(&canvas, job.GetCanvas());
    struct TCase {
        int32_t Index;
        int32_t Value;
    };
    const TCase cases[] = {{TECHNOLOGY, DT_RASPRINTER},
                           {LOGPIXELSX, 300},
                           {LOGPIXELSY, 300},
                           {HORZRES, 2329},
                           {VERTRES, 3358},
                           {PHYSICALWIDTH, 2479},
                           {PHYSICALHEIGHT, 3508},
                           {PHYSICALOFFSETX, 75},
                           {PHYSICALOFFSETY, 75},
                           {HORZSIZE, 197},
                           {VERTSIZE, 284}};
    for (const TCase& c : cases)
        EXPECT_EQ(canvas.GetDeviceCaps(c.Index), c.Value) << c.Index;
    job.EndDoc();
    EXPECT_EQ(job.GetCanvas(), nullptr);

    const std::unique_ptr<TCanvas> info = CreatePrinterInfoCanvas(job.GetMetrics(), false);
    EXPECT_EQ(info->GetDeviceCaps(HORZRES), 2329);
    EXPECT_EQ(info->GetDeviceCaps(NUMCOLORS), 2);
    EXPECT_GT(info->TextWidth(QStringLiteral("medida")), 0);
}

TEST_F(FilePrinterTest, AnAbortedJobLeavesNothing)
{
    SetFilePrinterPngPages(true);
    {
        TPrintJob job(FilePrinterName(), FileMode());
        job.BeginDoc(QStringLiteral("Cancelado"));
        job.StartPage().Rectangle(0, 0, 100, 100);
        job.EndPage();
        job.StartPage();
        job.Abort();
        EXPECT_FALSE(job.GetPrinting());
        EXPECT_EQ(job.GetOutputFileName(), QString());
        job.Abort(); // nothing open: nothing happens
        job.BeginDoc(QStringLiteral("Abandonado"));
        job.StartPage();
    } // destroyed with the document open
    TPrintJob empty(FilePrinterName(), FileMode());
    empty.BeginDoc(QStringLiteral("Vazio"));
    empty.EndDoc();
    EXPECT_EQ(empty.GetOutputFileName(), QString());
    EXPECT_TRUE(FolderEntries().isEmpty()) << FolderEntries().join(u' ').toStdString();
}

TEST_F(FilePrinterTest, OutputFileAndNames)
{
    TPrintJob job(FilePrinterName(), FileMode());
    const QString target = Folder + QStringLiteral("/chosen.pdf");
    job.BeginDoc(QStringLiteral("Ignored"), target);
    job.StartPage();
    job.EndDoc();
    EXPECT_EQ(job.GetOutputFileName(), target);
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_EQ(PrintPages(job, 1), Folder + QStringLiteral("/Pages.pdf"));
    EXPECT_EQ(PrintPages(job, 1), Folder + QStringLiteral("/Pages-2.pdf"));
    EXPECT_EQ(FilePrinterOutputName(QStringLiteral("a/b:c")), Folder + QStringLiteral("/a_b_c.pdf"));
    EXPECT_EQ(FilePrinterOutputName(QStringLiteral("  ")), Folder + QStringLiteral("/document.pdf"));
    EXPECT_EQ(FilePrinterOutputName(QStringLiteral("..")), Folder + QStringLiteral("/document...pdf"));
}

// The PDF writer says nothing of a write the disk refused: a document cut
// short at once or part way fails the job, naming the user's file and the
// system's reason, and leaves an earlier file of that name as it was. A
// document written whole gets a new file's usual permissions, not those of a
// private temporary file.
TEST_F(FilePrinterTest, AFullDiskFailsTheJobAndKeepsTheEarlierFile)
{
    const QString target = Folder + QStringLiteral("/chosen.pdf");
    auto print = [&target] {
        TPrintJob job(FilePrinterName(), FileMode());
        job.BeginDoc(QStringLiteral("Ignored"), target);
        job.StartPage().TextOut(300, 600, QStringLiteral("Proposta"));
        job.EndDoc();
    };
    {
        QFile earlier(target);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    for (const rlim_t room : {rlim_t(0), rlim_t(2000)}) {
        SCOPED_TRACE(room);
        try {
            const TFileSizeLimit full(room);
            print();
            ADD_FAILURE() << "the job reported no failure";
        } catch (const EPrinter& error) {
            EXPECT_EQ(error.Message(), FileWriteErrorMessage(target, SysErrorMessage(EFBIG)));
        }
        QFile kept(target);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("earlier"));
        EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("chosen.pdf")});
    }

    ASSERT_TRUE(QFile::remove(target));
    const mode_t oldMask = ::umask(022);
    print();
    ::umask(oldMask);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(FilePrinterTest, PngPagesShowThePrintableArea)
{
    SetFilePrinterPngPages(true);
    TDeviceMode mode = FileMode();
    mode.Copies = 2; // copies are for the PDF only
    TPrintJob job(FilePrinterName(), mode);
    job.BeginDoc(QStringLiteral("Imagens"));
    for (int page = 0; page < 2; ++page) {
        TCanvas& canvas = job.StartPage();
        canvas.GetBrush()->SetColor(page == 0 ? clBlack : clRed);
        canvas.GetPen()->SetStyle(psClear);
        canvas.Rectangle(-50, -50, 200, 100); // partly outside the printable area
        job.EndPage();
    }
    job.EndDoc();
    ASSERT_EQ(job.GetPngFiles().size(), 2u);
    EXPECT_EQ(job.GetPngFiles()[0], Folder + QStringLiteral("/Imagens-p0001.png"));
    const QImage first(job.GetPngFiles()[0]);
    const QImage second(job.GetPngFiles()[1]);
    EXPECT_EQ(first.size(), QSize(2479, 3508));
    EXPECT_EQ(QColor(first.pixel(75 + 100, 75 + 50)), QColor(Qt::black));
    EXPECT_EQ(QColor(first.pixel(75 + 250, 75 + 50)), QColor(Qt::white));
    EXPECT_EQ(QColor(first.pixel(50, 50)), QColor(Qt::white)); // the margin stays blank
    EXPECT_EQ(QColor(second.pixel(75 + 100, 75 + 50)), QColor(Qt::red));
}

TEST_F(FilePrinterTest, ANewDeviceModeTakesEffectAtTheNextPage)
{
    SKIP_WITHOUT("pdfinfo");
    TPrintJob job(FilePrinterName(), FileMode());
    job.BeginDoc(QStringLiteral("Turned"));
    TCanvas& canvas = job.StartPage();
    TDeviceMode landscape = FileMode();
    landscape.Orientation = DMORIENT_LANDSCAPE;
    job.SetDeviceMode(landscape);
    EXPECT_EQ(canvas.GetDeviceCaps(PHYSICALWIDTH), 2479);
    job.EndPage();
    EXPECT_EQ(&job.StartPage(), &canvas);
    EXPECT_EQ(canvas.GetDeviceCaps(PHYSICALWIDTH), 3508);
    EXPECT_EQ(canvas.GetDeviceCaps(HORZRES), 3358);
    job.EndDoc();
    const QString info =
        *RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                             QStringLiteral("2"), job.GetOutputFileName()});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page\\s+1 size:\\s+595 x 842"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page\\s+2 size:\\s+842 x 595"))))
        << info.toStdString();
}

TEST_F(FilePrinterTest, CallsOutOfOrderAreRefused)
{
    EXPECT_THROW(TPrintJob(QStringLiteral("No Such Printer"), TDeviceMode()), EPrinter);
    TPrintJob job(FilePrinterName(), FileMode());
    EXPECT_THROW(job.StartPage(), EPrinter);
    EXPECT_THROW(job.EndPage(), EPrinter);
    EXPECT_THROW(job.EndDoc(), EPrinter);
    job.BeginDoc(QStringLiteral("Order"));
    EXPECT_THROW(job.BeginDoc(QStringLiteral("Again")), EPrinter);
    EXPECT_THROW(job.EndPage(), EPrinter);
    job.StartPage();
    EXPECT_THROW(job.StartPage(), EPrinter);
    EXPECT_EQ(job.GetPageNumber(), 1);
    job.EndDoc();
    EXPECT_FALSE(job.GetPrinting());
}

TEST(PdfPageCopies, ForeignDocumentsAreRefused)
{
    const QByteArray cases[] = {
        QByteArray(), QByteArray("%PDF-1.4\n%%EOF"),
        QByteArray("%PDF-1.4\ntrailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n9\n%%EOF"),
        QByteArray("%PDF-1.4\nxref\n0 2\n0000000000 65535 f \ntrailer\n<< >>\nstartxref\n9\n%%EOF"),
        QByteArray("%PDF-1.4\nstartxref\n99999999999\n")};
    for (const QByteArray& pdf : cases) {
        try {
            PdfPageCopies(pdf, 2, true);
            ADD_FAILURE() << pdf.toStdString();
        } catch (const EPrinter& error) {
            // The job puts the file's name before this reason.
            EXPECT_TRUE(error.Message().startsWith(QStringLiteral("o documento PDF não tem ")))
                << error.Message().toStdString();
        }
    }
    EXPECT_EQ(PdfPageCopies(QByteArray("anything"), 1, true), QByteArray("anything"));
}

// What the user reads of a job that failed names the file (or the printer)
// and the reason, as a sentence of its own: never the class and method that
// raised it.
TEST_F(FilePrinterTest, AFailedJobsMessageNamesTheFileAndTheReasonWithoutInternalNames)
{
    {
        QFile blocker(Folder + QStringLiteral("/arquivo"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(Folder).mkpath(QStringLiteral("Imagens-p0001.png")));
    const QString underAFile = Folder + QStringLiteral("/arquivo/proposta.pdf");
    const QString pngPage = Folder + QStringLiteral("/Imagens-p0001.png");
    struct TCase {
        const char* Name;
        std::function<void()> Print;
        // The message's beginning; a reason follows it but for the printer.
        QString Begins;
        bool Reason;
    };
    const TCase cases[] = {
        {"the file cannot be created",
         [&] {
             TPrintJob job(FilePrinterName(), FileMode());
             job.BeginDoc(QStringLiteral("Proposta"), underAFile);
         },
         FileCreateErrorMessage(underAFile, QString()), true},
        {"a page's picture cannot be written",
         [&] {
             SetFilePrinterPngPages(true);
             TPrintJob job(FilePrinterName(), FileMode());
             job.BeginDoc(QStringLiteral("Imagens"));
             job.StartPage();
             job.EndPage();
         },
         FileWriteErrorMessage(pngPage, QString()), true},
        {"the printer is not installed", [] { TPrintJob job(QStringLiteral("Sem Impressora"), TDeviceMode()); },
         QStringLiteral("A impressora \"Sem Impressora\" não está instalada."), false},
    };
    const QRegularExpression internalName(QStringLiteral("^T[A-Za-z]+\\.[A-Za-z]+:"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            c.Print();
            ADD_FAILURE() << "the job reported no failure";
        } catch (const EPrinter& error) {
            EXPECT_FALSE(internalName.match(error.Message()).hasMatch()) << error.Message().toStdString();
            EXPECT_TRUE(error.Message().startsWith(c.Begins)) << error.Message().toStdString();
            EXPECT_EQ(error.Message().size() > c.Begins.size(), c.Reason) << error.Message().toStdString();
        }
    }
    try {
        TPrinterHandle handle(QStringLiteral("Sem Impressora"));
        ADD_FAILURE() << "a printer that is not installed was opened";
    } catch (const EPrinter& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("A impressora \"Sem Impressora\" não está instalada."));
    }
}

namespace {

// Names a child program of the test below by the fonts it is offered.
constexpr char kFontOfferVariable[] = "VELMIRA_TEST_FONT_OFFER";

// The printed line: Arial's own characters, one its face lacks that other
// faces have (∀) and an unassigned one no face has (U+0378), at 24 points.
const QString kLackingText = QString::fromUtf16(u"Pre\u00E7o \u2200x \u0378 7");

void UseLineFont(TCanvas& canvas)
{
    canvas.GetFont()->SetName(QStringLiteral("Arial"));
    canvas.GetFont()->SetHeight(-100);
    canvas.GetFont()->SetColor(clBlack);
    canvas.SetBkMode(TRANSPARENT);
}

// The line's band: 1,400 by 200 pixels from 100 pixels left of and 50 above
// where the line starts.
constexpr int32_t kBandWidth = 1400, kBandHeight = 200, kBandLeft = 100, kBandTop = 50;

// The line as the screen draws it at the printer's 300 pixels per inch.
QImage ScreenBand()
{
    QImage image(kBandWidth, kBandHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    TPainterCanvas canvas(&image);
    UseLineFont(canvas);
    canvas.TextOut(kBandLeft, kBandTop, kLackingText);
    return image;
}

// The line's band of a page drawn at 300 pixels per inch, the line printed
// at (300, 600) of the printable area, a quarter of an inch in.
QImage PageBand(const QImage& page)
{
    return page.copy(375 - kBandLeft, 675 - kBandTop, kBandWidth, kBandHeight);
}

QImage RenderedBand(const QString& pdf)
{
    const QString stem = pdf + QStringLiteral("-band");
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, stem});
    return PageBand(QImage(stem + QStringLiteral(".png")));
}

std::vector<bool> InkedColumns(const QImage& band)
{
    std::vector<bool> inked(size_t(band.width()), false);
    for (int x = 0; x < band.width(); ++x)
        for (int y = 0; y < band.height() && !inked[size_t(x)]; ++y)
            inked[size_t(x)] = qGray(band.pixel(x, y)) < 128;
    return inked;
}

// The columns inked in one drawing with no ink in the other within a
// column either side: glyphs drawn as on the screen leave none; a glyph
// from another face, or a box, leaves a run of them.
int32_t UnmatchedColumns(const QImage& drawn, const QImage& screen)
{
    const std::vector<bool> a = InkedColumns(drawn), b = InkedColumns(screen);
    if (a.size() != b.size())
        return int32_t(std::max(a.size(), b.size()));
    const auto near = [](const std::vector<bool>& ink, size_t x) {
        return ink[x] || (x > 0 && ink[x - 1]) || (x + 1 < ink.size() && ink[x + 1]);
    };
    int32_t unmatched = 0;
    for (size_t x = 0; x < a.size(); ++x)
        unmatched += (a[x] && !near(b, x)) || (b[x] && !near(a, x));
    return unmatched;
}

// The line's cells of the characters no glyph of any face shows, in
// columns of the band, within a column of their neighbours' ink.
std::vector<std::pair<int32_t, int32_t>> UnshownCells(const TFontInstance& font)
{
    std::vector<std::pair<int32_t, int32_t>> cells;
    const std::vector<int32_t> advances = font.CharAdvances(kLackingText);
    int32_t x = kBandLeft;
    for (qsizetype i = 0; i < kLackingText.size(); ++i) {
        const char32_t c = kLackingText[i].unicode();
        if (!QChar::isSpace(c) && font.Face().GlyphIndex(c) == 0 && !font.FallbackGlyph(c).Font)
            cells.emplace_back(x + 2, x + advances[size_t(i)] - 2);
        x += advances[size_t(i)];
    }
    return cells;
}

// The line as a document's text layer holds it: Qt's PDF writer copies a
// glyph as the character its face maps to it, so the replacement character
// copies as itself and a character no glyph shows not at all.
QString CopiedText(const TFontInstance& font)
{
    QString copied;
    for (const char32_t c : kLackingText.toUcs4()) {
        const TFallbackGlyph fallback = font.FallbackGlyph(c);
        if (font.Face().GlyphIndex(c) != 0 || (fallback.Font && !fallback.Replacement))
            copied += QString::fromUcs4(&c, 1);
        else if (fallback.Font)
            copied += QChar(0xFFFD);
    }
    return copied.simplified();
}

// What a child program sees: on every road of a print job to a PDF file,
// every font is embedded, the character Arial lacks is printed from the
// face the screen measured it with, and the page shows the line as the
// screen draws it, with no box for the character no face shows.
void ExpectPrintedAsTheScreenDrawsIt(const QString& folder)
{
    TFont arial;
    arial.SetName(QStringLiteral("Arial"));
    arial.SetHeight(-100);
    const std::shared_ptr<const TFontInstance> font = arial.Instance();
    const TFallbackGlyph forAll = font->FallbackGlyph(U'\u2200');
    const QImage screen = ScreenBand();
    const auto print = [](TPrintJob& job, const QString& outputFile = QString()) {
        job.BeginDoc(QStringLiteral("Lacking"), outputFile);
        TCanvas& canvas = job.StartPage();
        UseLineFont(canvas);
        canvas.TextOut(300, 600, kLackingText);
        job.EndDoc();
        return job.GetOutputFileName();
    };
    const struct {
        const char* Name;
        std::function<QString()> Print;
        bool PngPages;
    } roads[] = {
        {"file printer",
         [&] {
             TPrintJob job(FilePrinterName(), FileMode());
             return print(job);
         },
         false},
        {"output file",
         [&] {
             TPrintJob job(FilePrinterName(), FileMode());
             return print(job, folder + QStringLiteral("/named.pdf"));
         },
         false},
        {"pdf printer",
         [&] {
             const TSpoolerQueues shown(false);
             const TPdfFileQuery previous =
                 SetPdfPrinterFileQuery([&](const QString&) { return folder + QStringLiteral("/asked.pdf"); });
             TPrintJob job(PdfPrinterName(), PrinterCapabilities(PdfPrinterName())->Defaults);
             const QString pdf = print(job);
             SetPdfPrinterFileQuery(previous);
             return pdf;
         },
         false},
        {"png pages",
         [&] {
             SetFilePrinterPngPages(true);
             TPrintJob job(FilePrinterName(), FileMode());
             const QString pdf = print(job);
             SetFilePrinterPngPages(false);
             return pdf;
         },
         true},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.Name);
        const QString pdf = road.Print();
        ASSERT_FALSE(pdf.isEmpty());
        const QString fonts = *RunTool(QStringLiteral("pdffonts"), {pdf});
        for (const QString& line : fonts.split(u'\n', Qt::SkipEmptyParts).mid(2))
            EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral(" yes +(yes|no) +yes "))))
                << line.toStdString();
        if (forAll.Font) {
            EXPECT_TRUE(fonts.contains(forAll.Font->Face().Metrics().PostScriptName)) << fonts.toStdString();
        }
        EXPECT_EQ(PageText(pdf, 1)->simplified(), CopiedText(*font));
        const QImage printed = RenderedBand(pdf);
        printed.save(pdf + QStringLiteral("-printed.png"));
        screen.save(pdf + QStringLiteral("-screen.png"));
        std::vector<QImage> drawn{printed};
        if (road.PngPages)
            drawn.push_back(PageBand(QImage(pdf.chopped(4) + QStringLiteral("-p0001.png"))));
        for (const QImage& band : drawn) {
            EXPECT_EQ(UnmatchedColumns(band, screen), 0);
            const std::vector<bool> inked = InkedColumns(band);
            for (const auto& [from, to] : UnshownCells(*font)) {
                EXPECT_EQ(std::count(inked.begin() + from, inked.begin() + to, true), 0) << "a box at " << from;
            }
        }
    }
}

} // namespace

// A character Arial's face lacks, under a fontconfig that offers for it a
// TrueType face (and one with the replacement character for a character no
// face has), only CFF faces (and no replacement character), or nothing.
TEST_F(FilePrinterTest, ACharacterTheFaceLacksPrintsAsTheScreenDrawsIt)
{
    SKIP_WITHOUT("pdffonts");
    SKIP_WITHOUT("pdftotext");
    SKIP_WITHOUT("pdftoppm");
    if (qEnvironmentVariableIsSet(kFontOfferVariable)) {
        ExpectPrintedAsTheScreenDrawsIt(Folder);
        return;
    }
    ExpectPassedUnderEachOffer(QStringLiteral("FilePrinterTest.ACharacterTheFaceLacksPrintsAsTheScreenDrawsIt"),
                               kFontOfferVariable, FallbackFontOffers());
}


namespace {

// Where the faces' test draws its line, in pixels of the printable area at
// 300 per inch, and the area compared from the printable area's corner, a
// quarter of an inch in from the paper's.
constexpr int32_t kFaceLineX = 400, kFaceLineY = 700, kFaceAreaWidth = 1600, kFaceAreaHeight = 1000;

// How a line is placed: as typed, squeezed to a fifth of its width (as a
// metafile stretched into a narrow box draws it), or turned upright.
const struct {
    const char* Name;
    void (*Place)(TCanvas& canvas);
} kFacePlacings[] = {
    {"plain", [](TCanvas&) {}},
    {"squeezed",
     [](TCanvas& canvas) {
         canvas.SetGraphicsMode(GM_ADVANCED);
         canvas.SetWorldTransform({0.2f, 0, 0, 1, kFaceLineX * 0.8f, 0});
     }},
    {"rotated", [](TCanvas& canvas) { canvas.GetFont()->SetOrientation(900); }},
};

void DrawFaceLine(TCanvas& canvas, const QString& family, const TFontStyles& style, void (*place)(TCanvas&))
{
    canvas.GetFont()->SetName(family);
    canvas.GetFont()->SetHeight(-100);
    canvas.GetFont()->SetStyle(style);
    canvas.GetFont()->SetColor(clBlack);
    canvas.SetBkMode(TRANSPARENT);
    place(canvas);
    canvas.TextOut(kFaceLineX, kFaceLineY, QStringLiteral("Proposta"));
}

// The columns, then the rows, inked in one drawing and not near the other's.
std::pair<int32_t, int32_t> UnmatchedColumnsAndRows(const QImage& drawn, const QImage& screen)
{
    const QTransform turn = QTransform().rotate(90);
    return {UnmatchedColumns(drawn, screen), UnmatchedColumns(drawn.transformed(turn), screen.transformed(turn))};
}

} // namespace

// A line in a TrueType face or one of CFF outlines (whose family also comes
// as Type 1 files, which number their glyphs otherwise), plain, bold or
// italic, as typed, squeezed or turned, printed through "Imprimir em PDF",
// is text the document's reader finds, in the measured face, embedded, and
// shows as the screen draws it.
TEST_F(FilePrinterTest, TextOfEveryKindOfFaceStaysTextThroughThePdfPrinter)
{
    SKIP_WITHOUT("pdffonts");
    SKIP_WITHOUT("pdftotext");
    SKIP_WITHOUT("pdftoppm");
    const QString families[] = {QStringLiteral("Arial"), QStringLiteral("URW Bookman")};
    const TFontStyles styles[] = {{}, {fsBold}, {fsItalic}};
    const TSpoolerQueues shown(false);
    for (const QString& family : families)
        for (const TFontStyles& style : styles)
            for (const auto& placing : kFacePlacings) {
                const QString name = QStringLiteral("%1-%2-%3")
                                         .arg(QString(family).remove(u' '))
                                         .arg(style.Contains(fsBold) ? "bold" : style.Contains(fsItalic) ? "italic" : "plain")
                                         .arg(QLatin1String(placing.Name));
                SCOPED_TRACE(name.toStdString());
                QImage screen(kFaceAreaWidth, kFaceAreaHeight, QImage::Format_RGB32);
                screen.fill(Qt::white);
                TPainterCanvas screenCanvas(&screen);
                DrawFaceLine(screenCanvas, family, style, placing.Place);
                const TFontOutlineMetric& metrics = screenCanvas.GetFont()->Instance()->Face().Metrics();
                if (family == families[1] && !metrics.CffOutlines)
                    GTEST_SKIP() << "fonts-urw-base35 is not installed";
                const QString pdf = Folder + u'/' + name + QStringLiteral(".pdf");
                const TPdfFileQuery previous = SetPdfPrinterFileQuery([&](const QString&) { return pdf; });
                TPrintJob job(PdfPrinterName(), PrinterCapabilities(PdfPrinterName())->Defaults);
                job.BeginDoc(name);
                DrawFaceLine(job.StartPage(), family, style, placing.Place);
                job.EndDoc();
                SetPdfPrinterFileQuery(previous);
                EXPECT_EQ(*PageText(pdf, 1), QStringLiteral("Proposta"));
                const QString fonts = *RunTool(QStringLiteral("pdffonts"), {pdf});
                EXPECT_TRUE(fonts.contains(QRegularExpression(
                    QStringLiteral("^(\\w+\\+)?%1 .* yes +(yes|no) +yes ").arg(metrics.PostScriptName),
                    QRegularExpression::MultilineOption)))
                    << fonts.toStdString();
                const QString stem = pdf.chopped(4);
                RunTool(QStringLiteral("pdftoppm"),
                        {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-x"), QStringLiteral("75"),
                         QStringLiteral("-y"), QStringLiteral("75"), QStringLiteral("-W"), QString::number(kFaceAreaWidth),
                         QStringLiteral("-H"), QString::number(kFaceAreaHeight), QStringLiteral("-png"),
                         QStringLiteral("-singlefile"), pdf, stem});
                const QImage printed(stem + QStringLiteral(".png"));
                EXPECT_EQ(UnmatchedColumnsAndRows(printed, screen), std::make_pair(0, 0));
            }
}
