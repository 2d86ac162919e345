/*
 * Builds report pages out of texts, lines, shapes and pictures, writes them to PDF and checks the
 * result from outside. Command-line tools read back the fonts, texts, images and structure of the
 * file, and poppler's drawing of the page is compared with a PNG drawn from the same page object.
 * Each test goes from page to PDF to tools, and what it writes goes to the test output folder
 * under names derived from the PDF's. A test whose tool is not installed leaves out those checks
 * or is skipped, but failures noted before that still count. Positions and sizes on the page are
 * in units of 25400 to the inch.
 */
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Dib.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppGraphicsDevice.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPlainText.h"
#include "report/pdf/ppPDFRenderer.h"
#include "report/pdf/ppPDFRendererShape.h"
#include "tests/report/pdf/ListingPages.h"
#include "tests/report/pdf/PdfTestSupport.h"
#include "tests/support/TestOutput.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <optional>

namespace {

// Creates a command without a parent, sets its box and attaches it to the page last, so it reaches
// the page with its geometry complete. Callers get a plain pointer to go on setting properties,
// and nothing here deletes it.
template <class T> T* Add(TppPage& aPage, int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight)
{
    auto* command = new T(nullptr);
    command->SetLeft(aLeft);
    command->SetTop(aTop);
    command->SetWidth(aWidth);
    command->SetHeight(aHeight);
    command->SetParent(&aPage);
    return command;
}

// Gives the text a one-line box of 60000 by 6000, about 170 by 17 points, and a transparent
// background. Callers that need a memo, a turned text or a filled box change the size or the
// transparency on the returned command.
TppDrawText* AddText(TppPage& aPage, int32_t aLeft, int32_t aTop, const QString& aText, int32_t aSize = 10,
                     const TFontStyles& aStyle = {})
{
    auto* text = Add<TppDrawText>(aPage, aLeft, aTop, 60000, 6000);
    text->GetFont()->SetName(QStringLiteral("Arial"));
    text->GetFont()->SetSize(aSize);
    text->GetFont()->SetStyle(aStyle);
    text->GetFont()->SetColor(clBlack);
    text->SetTransparent(true);
    text->SetText(aText);
    return text;
}

// Draws a checkerboard of 8-pixel cells: pixel (0, 0) gets the blue of 200 - y and pixel (8, 0)
// the red. The blue fades down the rows, so a picture written upside down would differ. The height
// must stay at 200 or less, or 200 - y turns negative.
std::unique_ptr<TBitmap> MakeBitmap(int32_t aWidth, int32_t aHeight, TPixelFormat aFormat)
{
    TDib dib(aWidth, aHeight, 24);
    for (int32_t y = 0; y < aHeight; ++y)
        for (int32_t x = 0; x < aWidth; ++x)
            dib.SetPixel(x, y, ((x / 8 + y / 8) % 2) ? RGB(200, 40, 40) : RGB(40, 60, 200 - y));
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->AssignDib(std::move(dib));
    // The pixels are drawn at 24 bits and converted only here, so the 8-bit and 1-bit pictures
    // come from the same pattern as the 24-bit ones.
    bitmap->SetPixelFormat(aFormat);
    return bitmap;
}

// The bitmap stays the caller's, who keeps it alive while the page is written. The name goes with
// the picture: the two images called "colour" in AddPictures also share one bitmap.
TppDrawImage* AddImage(TppPage& aPage, int32_t aLeft, int32_t aTop, TBitmap& aBitmap, const QString& aName)
{
    auto* image = Add<TppDrawImage>(aPage, aLeft, aTop, 25000, 20000);
    image->GetPicture()->SetGraphic(&aBitmap);
    image->SetImageName(aName);
    image->SetStretch(true);
    return image;
}

// A page with texts of every kind, lines, shapes and pictures.
std::unique_ptr<TppPage> MakeMixedPage()
{
    auto page = MakePdfPage(1);
    TppPage& p = *page;
    AddText(p, 10000, 10000, QStringLiteral("Proposta (nº 12) \\ Preço: R$ 1.234,56 — Olá"), 12);
    AddText(p, 10000, 17000, QStringLiteral("Negrito e itálico"), 10, {fsBold, fsItalic});
    AddText(p, 10000, 23000, QStringLiteral("Sublinhado e riscado"), 10, {fsUnderline, fsStrikeOut});
    auto* right = AddText(p, 10000, 29000, QStringLiteral("À direita"));
    right->SetAlignment(taRightJustify);
    // This text alone on the page is opaque and framed, so the fill, the border and the right
    // alignment are all tested on one box.
    right->SetTransparent(false);
    right->SetColor(RGB(255, 240, 200));
    right->GetBorder()->SetVisible(true);
    right->GetBorder()->SetWeight(1);
    right->GetBorder()->SetBorderPositions({bpLeft, bpTop, bpRight, bpBottom});
    auto* centre = AddText(p, 10000, 35000, QStringLiteral("Centralizado"));
    centre->SetAlignment(taCenter);
    // Angles are in degrees here. The left edge moves with the angle, from 126750 at 45 degrees to
    // 160500 at 270, and the square box gives a quarter turn as much room as an upright text.
    for (const int32_t angle : {45, 90, 180, 270}) {
        auto* turned = AddText(p, 120000 + angle * 150, 30000, QStringLiteral("Ângulo %1").arg(angle), 9);
        turned->SetWidth(25000);
        turned->SetHeight(25000);
        turned->SetAngle(angle);
    }
    const TppTextAlignment alignments[] = {taLeftJustified, taRightJustified, taCentered, taFullJustified};
    // Lays the four memos out two by two: i = 2 lands at 10000, 100000 and i = 3 at 105000,
    // 100000. At 85000 wide, the columns leave a gap of 10000 between them.
    for (int32_t i = 0; i < 4; ++i) {
        auto* memo = AddText(p, 10000 + (i % 2) * 95000, 70000 + (i / 2) * 30000, QString(), 9);
        memo->SetWidth(85000);
        memo->SetHeight(25000);
        memo->SetIsMemo(true);
        memo->SetWordWrap(true);
        memo->SetTextAlignment(alignments[i]);
        memo->GetWrappedText()->Add(QStringLiteral("Item\tCódigo\tDescrição dos serviços"));
        memo->GetWrappedText()->Add(QStringLiteral("fornecidos conforme o edital da licitação"));
        memo->GetWrappedText()->Add(QStringLiteral("com entrega em trinta dias") + TppTextMarkups::EOP());
        memo->GetWrappedText()->Add(QStringLiteral("Fim."));
        // Only the left-justified memo keeps its tabs; in the others they become spaces, so those
        // alignments are tested on lines without tab stops. The loop relies on exactly four lines
        // having been added above.
        if (i != 0)
            for (int32_t line = 0; line < 4; ++line)
                memo->GetWrappedText()->SetStrings(line, memo->GetWrappedText()->GetStrings(line).replace(u'\t', u' '));
    }
    const TPenStyle styles[] = {psSolid, psDash, psDot, psDashDot, psDashDotDot};
    const TppLinePositionType positions[] = {lpTop, lpBottom, lpLeft, lpRight, lpDiagLeft, lpDiagRight};
    // Each property runs on its own cycle, so six lines cover all positions and styles: i = 3 is a
    // double blue dash-dot line at lpRight of weight 0.75, and i = 5 wraps round to psSolid.
    for (int32_t i = 0; i < 6; ++i) {
        auto* line = Add<TppDrawLine>(p, 10000 + i * 30000, 135000, 25000, 15000);
        line->SetLinePosition(positions[i]);
        line->SetLineStyle(i % 2 ? lsDouble : lsSingle);
        line->GetPen()->SetStyle(styles[i % 5]);
        line->GetPen()->SetColor(i % 2 ? clBlue : clBlack);
        line->SetWeight(i % 3 == 0 ? 0.75f : 1.5f);
    }
    const TShapeType shapes[] = {stRectangle, stRoundRect, stEllipse, stCircle};
    for (int32_t i = 0; i < 4; ++i) {
        auto* shape = Add<TppDrawShape>(p, 10000 + i * 45000, 160000, 40000, 25000);
        shape->SetShapeType(shapes[i]);
        shape->GetBrush()->SetColor(RGB(120, 200, 120));
        shape->GetPen()->SetColor(clMaroon);
        shape->GetPen()->SetWidth(2);
        // Only the rounded rectangle and the circle get a gradient, one in each direction. These
        // are the two gradient images that the mixed page's test counts in the PDF.
        if (i == 1 || i == 3) {
            shape->GetGradient()->SetStartColor(clYellow);
            shape->GetGradient()->SetEndColor(clBlue);
            shape->GetGradient()->SetStyle(i == 1 ? gsHorizontal : gsVertical);
        }
    }
    return page;
}

// A drawing of lines, shapes and text recorded as a metafile.
std::unique_ptr<TMetafile> MakeMetafile()
{
    auto metafile = std::make_unique<TMetafile>();
    metafile->SetSize(300, 120);
    // The canvas works on the metafile through a plain pointer. Returning moves only the
    // unique_ptr, so the metafile itself is still in place when the canvas is destroyed at the end
    // of the function.
    TMetafileCanvas canvas(metafile.get());
    canvas.GetPen()->SetColor(clNavy);
    canvas.GetPen()->SetWidth(2);
    canvas.GetBrush()->SetColor(RGB(250, 220, 120));
    canvas.Rectangle(4, 4, 140, 60);
    canvas.Ellipse(150, 4, 290, 110);
    canvas.MoveTo(4, 115);
    canvas.LineTo(290, 70);
    canvas.Polygon({TPoint{20, 70}, TPoint{60, 110}, TPoint{100, 70}});
    canvas.GetBrush()->SetStyle(bsClear);
    canvas.GetFont()->SetName(QStringLiteral("Arial"));
    canvas.GetFont()->SetSize(12);
    canvas.TextOut(10, 20, QStringLiteral("Metafile (vetorial)"));
    return metafile;
}

// A PNG with an alpha channel, as logos come.
std::unique_ptr<TPngImage> MakePng()
{
    // The left half is opaque green and the right half red at alpha 0x80, about 50 percent, so one
    // picture has both full and partial coverage.
    TDib dib(40, 30, 32);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
            dib.SetPixelArgb(x, y, x < 20 ? 0xFF20A040u : 0x80C02020u);
    auto png = std::make_unique<TPngImage>();
    // The colours are not multiplied by alpha, as the red 0xC0 above alpha 0x80 shows, hence
    // Straight. Encoding and loading again gives the picture the path a PNG file would take.
    TBytesStream stream(WritePng(dib, TDibAlpha::Straight));
    png->LoadFromStream(stream);
    return png;
}

// Owns the pictures outside the page, so that they outlast both the PDF and the reference PNG
// drawn from them. Masked is an ordinary 24-bit bitmap; its transparency is set on the command
// that shows it.
struct TPictures {
    std::unique_ptr<TMetafile> Drawing = MakeMetafile();
    std::unique_ptr<TPngImage> Logo = MakePng();
    std::unique_ptr<TBitmap> Colour = MakeBitmap(120, 90, pf24bit);
    std::unique_ptr<TBitmap> Indexed = MakeBitmap(64, 48, pf8bit);
    std::unique_ptr<TBitmap> Mono = MakeBitmap(64, 48, pf1bit);
    std::unique_ptr<TBitmap> Masked = MakeBitmap(64, 48, pf24bit);
};

// Places the pictures below the shapes of the mixed page. The number and kind of pictures here
// decide the image and metafile counts that the mixed page's test expects, so a change here needs
// a change there.
void AddPictures(TppPage& aPage, TPictures& aPictures)
{
    AddImage(aPage, 10000, 195000, *aPictures.Colour, QStringLiteral("colour"));
    AddImage(aPage, 40000, 195000, *aPictures.Indexed, QStringLiteral("indexed"));
    AddImage(aPage, 70000, 195000, *aPictures.Mono, QStringLiteral("mono"));
    auto* masked = AddImage(aPage, 100000, 195000, *aPictures.Masked, QStringLiteral("masked"));
    masked->SetTransparent(true);
    // The same picture again is stored once.
    AddImage(aPage, 130000, 195000, *aPictures.Colour, QStringLiteral("colour"));
    auto* logo = Add<TppDrawImage>(aPage, 160000, 195000, 25000, 20000);
    logo->GetPicture()->SetGraphic(aPictures.Logo.get());
    logo->SetImageName(QStringLiteral("logo"));
    auto* drawing = Add<TppDrawImage>(aPage, 10000, 225000, 80000, 32000);
    drawing->GetPicture()->SetGraphic(aPictures.Drawing.get());
    drawing->SetImageName(QStringLiteral("drawing"));
}

// The share of pixels that differ clearly between the PDF drawn by poppler
// and our own PNG, both reduced to a quarter so that glyph rasterising does
// not count, only what is where; -1 when the tools are missing.
double DifferingShare(const QString& aPdf, const QString& aPng)
{
    // All the pictures made here are named after the PDF without its ".pdf". The tests pass a PNG
    // called stem + ".png", which none of the names below overwrites.
    QString stem = aPdf;
    stem.chop(4);
    // With -singlefile, pdftoppm draws only the first page and adds ".png" without a page number,
    // so the result is stem + ".poppler.png". The caption test reads that picture again after this
    // call. The 96 dots an inch match the screen's resolution.
    const TToolResult draw = RunTool(QStringLiteral("pdftoppm"),
                                     {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"),
                                      QStringLiteral("-singlefile"), aPdf, stem + QStringLiteral(".poppler")});
    if (!draw.Found || draw.ExitCode != 0)
        return -1;
    const QString ours = stem + QStringLiteral(".small.png");
    const QString theirs = stem + QStringLiteral(".poppler.small.png");
    for (const auto& [from, to] : {std::pair{aPng, ours}, std::pair{stem + QStringLiteral(".poppler.png"), theirs}})
        if (RunTool(QStringLiteral("convert"), {from, QStringLiteral("-resize"), QStringLiteral("25%"), to}).ExitCode != 0)
            return -1;
    // AE counts the pixels that differ, and the fuzz of 20% lets close colours pass as equal. Only
    // Found is checked, because compare also ends with a nonzero code when the pictures merely
    // differ.
    const TToolResult compare =
        RunTool(QStringLiteral("compare"), {QStringLiteral("-metric"), QStringLiteral("AE"), QStringLiteral("-fuzz"),
                                            QStringLiteral("20%"), theirs, ours, stem + QStringLiteral(".diff.png")});
    if (!compare.Found)
        return -1;
    // ImageMagick prints the metric on the error stream, and some versions add a second figure
    // after a space, so only the first word is read.
    const double differing = compare.Errors.trimmed().split(u' ').first().toDouble();
    // The quarter-size picture is taken to be 199 by 281 pixels, that is 55919 in all. A page of
    // another size would need another divisor for its share to be right.
    return differing / (199.0 * 281.0);
}

TEST(PDFRender, AnAutoSizedRotatedTextPaintsTheBoxOfItsRotatedBounds)
{
    auto page = MakePdfPage(1);
    TppDrawText* text = AddText(*page, 20000, 20000, QStringLiteral("Abc"), 10);
    text->SetTransparent(false);
    text->SetColor(clYellow);
    // With auto size the painted background must follow the turned text instead of the command's
    // 60000 by 6000 box, which stays as AddText set it.
    text->SetAutoSize(true);
    text->SetAngle(90);
    text->SetAlignment(taRightJustify);
    const QString fileName = TestOutput::FilePath(QStringLiteral("rotated-autosize.pdf"));
    WritePdf(fileName, {page.get()});
    ExpectQpdfClean(fileName);
    const QByteArray file = UncompressedFile(fileName);
    if (file.isEmpty())
        GTEST_SKIP() << "qpdf is not installed";
    // The command's box is 170 by 17 points; turned upright, "Abc" at 10
    // points is about 12 wide and 18 high.
    const QRegularExpressionMatch fill =
        QRegularExpression(QStringLiteral("([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) re\\s+f"))
            .match(QString::fromLatin1(file));
    ASSERT_TRUE(fill.hasMatch());
    const double width = fill.captured(3).toDouble();
    const double height = fill.captured(4).toDouble();
    // A box left unturned would be far wider than 17 points and fail here; one sized to the text
    // but not turned would fail on the height. The ranges leave room for differences in font
    // metrics.
    EXPECT_GT(width, 8);
    EXPECT_LT(width, 17);
    EXPECT_GT(height, 12);
    EXPECT_LT(height, 30);
    // The turned text starts inside that box.
    const QRegularExpressionMatch origin =
        QRegularExpression(QStringLiteral("1 0 0 1 ([-0-9.]+) ([-0-9.]+) cm\\s+0.0 1.0 -1.0 0.0 0 0 cm"))
            .match(QString::fromLatin1(file));
    ASSERT_TRUE(origin.hasMatch());
    const double left = fill.captured(1).toDouble();
    EXPECT_GE(origin.captured(1).toDouble(), left);
    EXPECT_LE(origin.captured(1).toDouble(), left + width);
}

TEST(PDFRender, AMixedPagePassesTheCheckersAndLooksLikeTheScreen)
{
    auto page = MakeMixedPage();
    TPictures pictures;
    AddPictures(*page, pictures);
    const QString fileName = TestOutput::FilePath(QStringLiteral("mixed.pdf"));
    TppPDFSettings settings;
    settings.SetEmbedFontOptions({efAllFonts, efUseSubset});
    // Without JPEG the pictures keep their exact colours, so compression losses do not add to the
    // share of differing pixels.
    settings.SetUseJPEGCompression(false);
    WritePdf(fileName, {page.get()}, &settings);
    ExpectQpdfClean(fileName);

    // The name must carry a subset prefix ending in "+", and the two "yes" columns after the
    // encoding say that the font is embedded and a subset. Bold italic must appear as a font of
    // its own.
    const TToolResult fonts = RunTool(QStringLiteral("pdffonts"), {fileName});
    if (fonts.Found) {
        EXPECT_TRUE(fonts.Output.contains(QRegularExpression(QStringLiteral("\\+Arial +TrueType +WinAnsi +yes +yes"))))
            << fonts.Output.toStdString();
        EXPECT_TRUE(fonts.Output.contains(QRegularExpression(QStringLiteral("\\+Arial,BoldItalic +TrueType"))))
            << fonts.Output.toStdString();
    }
    const TToolResult text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), fileName, QStringLiteral("-")});
    if (text.Found) {
        EXPECT_TRUE(text.Output.contains(QStringLiteral("Proposta (nº 12) \\ Preço: R$ 1.234,56 — Olá")))
            << text.Output.toStdString();
        EXPECT_TRUE(text.Output.contains(QStringLiteral("À direita")));
        EXPECT_TRUE(text.Output.contains(QStringLiteral("fornecidos conforme o edital da licitação")));
    }
    // The markers stand in the page's content, which can be searched only once uncompressed. One
    // pair shows that the drawing went in once as a metafile; it is not among the images counted
    // below.
    const QByteArray content = UncompressedFile(fileName);
    if (!content.isEmpty()) {
        EXPECT_EQ(content.count("%Start Metafile\n"), 1);
        EXPECT_EQ(content.count("%End Metafile\n"), 1);
    }
    // pdfimages prints two heading lines and then a row for each use of an image, so the repeated
    // "colour" has two rows. The six pictures are colour twice, indexed, mono, masked and logo.
    const TToolResult images = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), fileName});
    if (images.Found) {
        // Two gradients, six pictures (the repeated one painted from the
        // same object) and the mask of the transparent one.
        EXPECT_EQ(images.Output.count(QStringLiteral("\n")), 2 + 9) << images.Output.toStdString();
        EXPECT_EQ(images.Output.count(QStringLiteral(" mask ")), 1) << images.Output.toStdString();
    }
    QString png = fileName;
    png.chop(4);
    const double share = DifferingShare(fileName, WriteReferencePng(*page, png + QStringLiteral(".png")));
    if (share < 0)
        GTEST_SKIP() << "pdftoppm or ImageMagick is not installed";
    // The screen draws transparent pictures, justified text and gradients
    // in rounded shapes its own way; the rest must match.
    EXPECT_LT(share, 0.04);
}

TEST(PDFRender, TheListingReadsBackAndLooksLikeTheScreen)
{
    // The page count must be asserted before the pages are used by index. The item and the page
    // number looked for below check that the text of the listing's later part is written too.
    const std::vector<std::unique_ptr<TppPage>> pages = ListingPages(40);
    ASSERT_EQ(pages.size(), 2u);
    const QString fileName = TestOutput::FilePath(QStringLiteral("listing.pdf"));
    TppPDFSettings settings;
    settings.SetEmbedFontOptions({efAllFonts, efUseSubset});
    WritePdf(fileName, {pages[0].get(), pages[1].get()}, &settings);
    ExpectQpdfClean(fileName);
    const TToolResult text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), fileName, QStringLiteral("-")});
    if (!text.Found)
        GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_TRUE(text.Output.contains(QRegularExpression(QStringLiteral("Item +Código +Descrição +Unidade +Qtde +% +Valor Unitário +Valor Total"))))
        << text.Output.toStdString();
    EXPECT_TRUE(text.Output.contains(QStringLiteral("DESCRICAO DETALHADA DO ITEM 33 COM ESPECIFICACOES")));
    EXPECT_TRUE(text.Output.contains(QStringLiteral("Página 2")));
    QString png = fileName;
    png.chop(4);
    // Only the first page is compared, since DifferingShare draws just that one. With neither
    // pictures nor gradients the bound can be tighter than the mixed page's: 0.015 is about 838
    // pixels.
    const double share = DifferingShare(fileName, WriteReferencePng(*pages[0], png + QStringLiteral(".png")));
    if (share < 0)
        GTEST_SKIP() << "pdftoppm or ImageMagick is not installed";
    EXPECT_LT(share, 0.015);
}

// A memo's tab stop places the text after the tab in the PDF whether it
// came with a point, a comma or none; pdftotext reads where the word starts.
TEST(PDFRender, TabStopsAreReadWithEitherDecimalSeparator)
{
    // Writes a memo with one tab and returns the left edge of "Fim" in points. A lambda that
    // returns a value cannot use GTEST_SKIP or the ASSERT macros, so a missing tool is reported as
    // nullopt and the test itself skips.
    const auto wordAfterTab = [](const char* aName, const QString& aStop) -> std::optional<double> {
        auto page = MakePdfPage(1);
        auto* memo = AddText(*page, 10000, 10000, QString());
        memo->SetWidth(150000);
        memo->SetIsMemo(true);
        memo->SetWordWrap(true);
        memo->GetWrappedText()->Add(QStringLiteral("Item\tFim"));
        // An empty stop adds nothing to the list, which leaves the memo to its default tab stops.
        if (!aStop.isEmpty())
            memo->GetTabStopPositions()->Add(aStop);
        const QString fileName = TestOutput::FilePath(QLatin1String(aName) + QStringLiteral(".pdf"));
        WritePdf(fileName, {page.get()});
        const TToolResult boxes = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), fileName, QStringLiteral("-")});
        if (!boxes.Found)
            return std::nullopt;
        const QRegularExpressionMatch word =
            QRegularExpression(QStringLiteral("xMin=\"([0-9.]+)\"[^>]*>Fim<")).match(boxes.Output);
        EXPECT_TRUE(word.hasMatch()) << boxes.Output.toStdString();
        return word.captured(1).toDouble();
    };
    const std::optional<double> whole = wordAfterTab("tab-whole", QStringLiteral("76200"));
    if (!whole)
        GTEST_SKIP() << "pdftotext is not installed";
    // Guards the checks below: if 76200 happened to coincide with the default stop, a fractional
    // stop that was not understood would land in the same place and still pass.
    EXPECT_NE(whole, wordAfterTab("tab-none", QString())) << "the stop is not the default one";
    // A fraction of 0.4 units is about 0.001 points, well within the tolerance of 0.01, so each
    // stop must land where the whole one does. A missing word gives 0 and fails.
    for (const char* stop : {"76200.4", "76200,4", "76199,6"})
        EXPECT_NEAR(wordAfterTab("tab-fraction", QLatin1String(stop)).value_or(0), *whole, 0.01) << stop;
}

// A caption laid over a symbol's modules with an opaque background, as a 2-D
// barcode draws it into its metafile: the text's cell is filled with the
// background colour on the page as on the screen, whatever the alignment,
// upright or turned.
TEST(PDFRender, MetafileTextWithAnOpaqueBackgroundKeepsItsBox)
{
    const struct {
        const char* Name;
        uint32_t Align;
        bool Turned; // a quarter turn up
    } cases[] = {
        {"top-left", TA_LEFT | TA_TOP, false},
        {"baseline-centre", TA_CENTER | TA_BASELINE, false},
        {"bottom-right", TA_RIGHT | TA_BOTTOM, false},
        {"turned", TA_LEFT | TA_TOP, true},
    };
    const TPoint reference{150, 200};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMetafile metafile;
        metafile.SetSize(300, 300);
        // Filled in while the canvas exists and used at the end to look for modules. The block
        // below destroys the canvas before the metafile is placed on the page, so the recording is
        // over by then.
        TRect cell;
        {
            TMetafileCanvas canvas(&metafile);
            canvas.GetPen()->SetStyle(psClear);
            canvas.GetBrush()->SetColor(clBlack);
            // Black squares of 6 pixels in a checkerboard: even rows start at x = 0 and odd ones
            // at 6, each with a step of 12. Wherever the caption lies, modules are behind it.
            for (int32_t y = 0; y < 300; y += 6)
                for (int32_t x = (y / 6) % 2 * 6; x < 300; x += 12)
                    canvas.FillRect(TRect(x, y, x + 6, y + 6));
            canvas.GetFont()->SetName(QStringLiteral("Arial"));
            canvas.GetFont()->SetSize(14);
            canvas.GetFont()->SetColor(clRed);
            canvas.GetBrush()->SetColor(clYellow);
            canvas.SetTextAlign(c.Align);
            const QString caption = QStringLiteral("Nº 0042 / 2026");
            // Measured before the font is turned, so cx is the length along the text and cy its
            // height in every case; the turned cell below swaps them itself.
            const TSize extent = canvas.TextExtent(caption);
            const int32_t ascent = canvas.GetFont()->Instance()->TextMetric().tmAscent;
            // The alignment flags share bits: TA_CENTER includes the bit of TA_RIGHT, and
            // TA_BASELINE that of TA_BOTTOM. Each group is therefore masked whole and compared for
            // equality; testing single bits would take centred text for right-aligned.
            const uint32_t horizontal = c.Align & (TA_CENTER | TA_RIGHT);
            const uint32_t vertical = c.Align & TA_BASELINE;
            const int32_t left = reference.X - (horizontal == TA_CENTER  ? extent.cx / 2
                                                : horizontal == TA_RIGHT ? extent.cx
                                                                         : 0);
            const int32_t top = reference.Y - (vertical == TA_BASELINE ? ascent
                                               : vertical == TA_BOTTOM ? extent.cy
                                                                       : 0);
            // Turned up about the reference point, the text runs upwards and
            // its top faces left.
            cell = c.Turned ? TRect(reference.X, reference.Y - extent.cx, reference.X + extent.cy, reference.Y)
                            : TRect(left, top, left + extent.cx, top + extent.cy);
            // Orientation is in tenths of a degree, so 900 is the quarter turn that SetAngle calls
            // 90.
            if (c.Turned)
                canvas.GetFont()->SetOrientation(900);
            canvas.TextOut(reference.X, reference.Y, caption);
        }
        // At the screen's 96 pixels an inch the picture keeps its size.
        auto page = MakePdfPage(1);
        // 79375 units are 300 pixels at 96 an inch, and the offset of 25400 is 96 pixels. One
        // metafile pixel is thus one page pixel, which lets the cell be looked up directly in
        // poppler's picture.
        auto* image = Add<TppDrawImage>(*page, 25400, 25400, 79375, 79375);
        image->GetPicture()->SetGraphic(&metafile);
        image->SetStretch(true);
        const QString fileName =
            TestOutput::FilePath(QStringLiteral("opaque-caption-%1.pdf").arg(QString::fromLatin1(c.Name)));
        WritePdf(fileName, {page.get()});
        ExpectQpdfClean(fileName);
        QString stem = fileName;
        stem.chop(4);
        const double share = DifferingShare(fileName, WriteReferencePng(*page, stem + QStringLiteral(".png")));
        if (share < 0)
            GTEST_SKIP() << "pdftoppm or ImageMagick is not installed";
        // About 111 of the 55919 pixels may differ, so a caption cell left unfilled or put in the
        // wrong place has little room to pass.
        EXPECT_LT(share, 0.002);
        // Inside the cell only the red text on yellow: no module shows through.
        const TDib poppler = ReadPng(ReadFile(stem + QStringLiteral(".poppler.png")));
        int32_t modules = 0;
        // Leaves out two pixels on each side, where smoothing may blend the cell's edge with the
        // modules around it.
        for (int32_t y = cell.Top + 2; y < cell.Bottom - 2; ++y)
            for (int32_t x = cell.Left + 2; x < cell.Right - 2; ++x) {
                // A pixel is dark when both red and green are below 80. Red text and yellow ground
                // both have full red, and so do the blends between them, so only black modules are
                // counted.
                const uint32_t argb = poppler.PixelArgb(96 + x, 96 + y);
                if (((argb >> 16) & 0xFF) < 80 && ((argb >> 8) & 0xFF) < 80)
                    ++modules;
            }
        EXPECT_EQ(modules, 0) << "dark pixels in the caption's cell " << cell.Left << "," << cell.Top << " "
                              << cell.Width() << "x" << cell.Height();
    }
}

} // namespace
