// A page drawn by the graphics device beside the same page printed to PDF
// and rasterised by pdftoppm: the two must look alike.

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Dib.h"
#include "platform/printing/FilePrinter.h"
#include "platform/ui/ExtCtrls.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppGraphicsDevice.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPlainText.h"
#include "report/foundation/ppPrinterDevice.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppPrintr.h"
#include "tests/report/foundation/ppPrinterTestSupport.h"
#include "tests/support/TestOutput.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// The one resolution of the comparison: the screen device's scale, pdftoppm's -r and the
// millimetre lookup at the end use it, so the two images stay in step when it changes. An A4 sheet
// comes to about 1240 by 1754 pixels.
constexpr int32_t ppiCompared = 150;

// Makes a command of class T on aPage. Places and sizes are thousandths of a millimetre, so a left
// of 20000 is 20 mm. The command gets no owner and is tied to the page through SetParent alone;
// callers use the returned pointer to finish setting it up.
template <class T> T* Add(TppPage& aPage, int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight)
{
    auto* command = new T(nullptr);
    command->SetParent(&aPage);
    command->SetLeft(aLeft);
    command->SetTop(aTop);
    command->SetWidth(aWidth);
    command->SetHeight(aHeight);
    return command;
}

// A page with texts (plain, wrapped and justified, rotated, bordered), lines,
// shapes and a picture.
void FillPage(TppPage& aPage, TppPrinterSetup& aSetup)
{
    // Runs once for the screen device's own page and once for the printed page, with the same
    // setup, so both sides start from equal commands and an addition here reaches both pictures.
    aPage.SetPrinterSetup(&aSetup);
    aPage.SetFinal(true);
    aPage.SetAbsolutePageNo(1);
    aPage.SetAbsolutePageCount(1);

    // The box spans 20 to 190 mm across and 20 to 32 mm down. The centred text leaves its left end
    // empty, and the colour check at (30, 22) reads the plain background there.
    auto* title = Add<TppDrawText>(aPage, 20000, 20000, 170000, 12000);
    title->SetText(QStringLiteral("Proposta de preços nº 42"));
    title->GetFont()->SetName(QStringLiteral("Arial"));
    title->GetFont()->SetSize(20);
    title->GetFont()->SetStyle(TFontStyles{fsBold});
    title->SetColor(RGB(220, 230, 255));
    title->SetTextAlignment(taCentered);
    title->GetBorder()->SetVisible(true);
    title->GetBorder()->SetWeight(1);

    auto* memo = Add<TppDrawText>(aPage, 20000, 40000, 80000, 60000);
    memo->GetFont()->SetName(QStringLiteral("Times New Roman"));
    memo->GetFont()->SetSize(11);
    memo->SetTextAlignment(taFullJustified);
    memo->SetTransparent(true);
    TStrings lines;
    int32_t charPos = 0;
    // The box given to the wrapper is the memo's own width and height; with another size the lines
    // would be broken for a width they are not drawn in. The break inside the text gives the
    // justified memo a paragraph end in its middle.
    TppPlainText::WordWrap(QStringLiteral("O fornecedor declara que os preços propostos incluem todos os custos "
                                          "de entrega, impostos e encargos.\r\nValidade da proposta: sessenta "
                                          "dias corridos a contar da data de abertura."),
                           {0, 0, 80000, 60000}, taFullJustified, false, memo->GetFont(), false, 0, nullptr,
                           nullptr, charPos, &lines);
    memo->SetWrappedText(&lines);

    auto* rotated = Add<TppDrawText>(aPage, 110000, 40000, 15000, 60000);
    rotated->SetText(QStringLiteral("Texto girado"));
    rotated->SetAngle(90);
    rotated->SetTransparent(true);
    rotated->GetFont()->SetName(QStringLiteral("Arial"));
    rotated->GetFont()->SetSize(14);

    // At 2 points a stroke is about 0.7 mm, so the two strokes and the gap between them fit in the
    // 5 mm box.
    auto* line = Add<TppDrawLine>(aPage, 20000, 110000, 170000, 5000);
    line->SetWeight(2);
    line->SetLineStyle(lsDouble);
    auto* vertical = Add<TppDrawLine>(aPage, 140000, 40000, 5000, 60000);
    vertical->SetLinePosition(lpLeft);
    vertical->SetWeight(1);

    auto* rectangle = Add<TppDrawShape>(aPage, 20000, 125000, 50000, 30000);
    rectangle->GetBrush()->SetColor(RGB(255, 200, 0));
    rectangle->GetPen()->SetWidth(3);
    auto* ellipse = Add<TppDrawShape>(aPage, 80000, 125000, 40000, 30000);
    ellipse->SetShapeType(stEllipse);
    ellipse->GetBrush()->SetColor(RGB(0, 120, 200));
    // The clear brush lets the paper show through, and the check at (155, 130) compares that paper
    // inside the outline.
    auto* round = Add<TppDrawShape>(aPage, 130000, 125000, 50000, 30000);
    round->SetShapeType(stRoundRect);
    round->SetXCornerRound(8000);
    round->SetYCornerRound(8000);
    round->GetBrush()->SetStyle(bsClear);

    // A red picture with a green middle. Stretched to 60 by 30 mm, the green covers 35 to 65 mm
    // across and 177.5 to 192.5 mm down, so the check at (50, 185) falls on green.
    TBitmap picture(64, 32);
    TCanvas& canvas = *picture.GetCanvas();
    canvas.FillSolidRect({0, 0, 64, 32}, RGB(200, 0, 0));
    canvas.FillSolidRect({16, 8, 48, 24}, RGB(0, 160, 0));
    auto* image = Add<TppDrawImage>(aPage, 20000, 170000, 60000, 30000);
    image->GetPicture()->SetGraphic(&picture);
    image->SetStretch(true);
}

// Runs a program to its end, for at most two minutes, and returns its standard output; the error
// output goes to aError when one is given. The exit code is not looked at, since compare reports a
// mere difference between images by a code other than zero. Callers judge by the file or the text
// produced instead.
QString RunTool(const QString& aProgram, const QStringList& aArguments, QString* aError = nullptr)
{
    QProcess process;
    process.start(aProgram, aArguments);
    process.waitForFinished(120000);
    if (aError)
        *aError = QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

class PageImageTest : public ppPrinterTest {};

TEST_F(PageImageTest, ARenderedPageLooksLikeThePrintedOne)
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    const QString compare = QStandardPaths::findExecutable(QStringLiteral("compare"));
    // Asked before anything is drawn or printed, so a machine without the tools skips the test at
    // no cost.
    if (pdftoppm.isEmpty() || compare.isEmpty())
        GTEST_SKIP() << "pdftoppm or ImageMagick's compare is not installed";

    TppPrinterSetup setup(nullptr);
    setup.SetPrinterName(FilePrinterName());
    setup.SetPaperName(QStringLiteral("A4"));

    // On screen, at the resolution the PDF is rasterised at.
    TppGraphicsDevice screen(nullptr);
    FillPage(*screen.GetPage(), setup);
    // The scale is relative to the screen's own resolution: at 96 pixels to the inch it is 150 /
    // 96 = 1.5625. Without the cast an integer division could cut that to 1.
    screen.SetScale(static_cast<double>(ppiCompared) / ppScreenPixelsPerInch());
    screen.RenderPage();
    QImage rendered = screen.GetPageImage()->GetDib().ToQImage().convertToFormat(QImage::Format_RGB32);

    // Printed, then rasterised.
    TppPage page(nullptr);
    FillPage(page, setup);
    TppPublisher publisher(nullptr);
    TppPrinterDevice printer(nullptr);
    printer.SetPublisher(&publisher);
    // The request is answered with the page filled above. The handler holds references to locals,
    // so page and publisher must live until the job has ended.
    publisher.OnPageRequest = [&](TObject*, TObject*) { publisher.ReceivePage(&page); };
    printer.GetPrinter()->SetPrinterSetup(&setup);
    publisher.StartJob();
    publisher.Publish();
    publisher.EndJob();
    // Detached while both objects still exist; the output file's name is read from the printer
    // afterwards.
    printer.SetPublisher(nullptr);
    const QString pdf = printer.GetPrinter()->GetOutputFileName();
    ASSERT_TRUE(QFile::exists(pdf));
    const QString prefix = TestOutput::FilePath(QStringLiteral("printed"));
    // With -singlefile pdftoppm adds no page number, so the result is the prefix plus .png, the
    // name read next.
    RunTool(pdftoppm, {QStringLiteral("-r"), QString::number(ppiCompared), QStringLiteral("-png"),
                   QStringLiteral("-singlefile"), pdf, prefix});
    QImage printed(prefix + QStringLiteral(".png"));
    ASSERT_FALSE(printed.isNull());
    printed = printed.convertToFormat(QImage::Format_RGB32);

    // The sheet's size in whole pixels differs by rounding; compare the part
    // both hold.
    const int width = std::min(rendered.width(), printed.width());
    const int height = std::min(rendered.height(), printed.height());
    EXPECT_LE(std::abs(rendered.width() - printed.width()), 2);
    EXPECT_LE(std::abs(rendered.height() - printed.height()), 2);
    const QString renderedFile = TestOutput::FilePath(QStringLiteral("rendered.png"));
    const QString printedFile = TestOutput::FilePath(QStringLiteral("printed-cropped.png"));
    ASSERT_TRUE(rendered.copy(0, 0, width, height).save(renderedFile));
    ASSERT_TRUE(printed.copy(0, 0, width, height).save(printedFile));

    // Edges are smoothed differently by the two rasterisers; shapes, colours
    // and places must agree.
    QString error;
    // compare writes its metric to standard error, which is why this call passes a place for the
    // error text.
    RunTool(compare, {QStringLiteral("-metric"), QStringLiteral("RMSE"), renderedFile, printedFile,
                  TestOutput::FilePath(QStringLiteral("difference.png"))},
        &error);
    // The output reads like "4915.1 (0.075)": the absolute error, then the same error scaled to 0
    // to 1. The number in brackets is taken, so the limit of 0.1 does not depend on the colour
    // depth.
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("\\(([0-9.e-]+)\\)")).match(error);
    ASSERT_TRUE(match.hasMatch()) << error.toStdString();
    EXPECT_LT(match.captured(1).toDouble(), 0.1) << error.toStdString();
    // Inside each shape, picture and text box both show the same colour.
    const auto at = [](int32_t aMM) { return aMM * ppiCompared * 10 / 254; };
    // Points in millimetres: the middles of the rectangle, the ellipse and the picture, then the
    // empty end of the title and the unfilled round rectangle. In the lookup 45 mm becomes 45 *
    // 1500 / 254 = 265 pixels; the division comes last because 10 / 254 alone would be 0.
    const std::pair<int32_t, int32_t> insides[] = {{45, 140}, {100, 140}, {50, 185}, {30, 22}, {155, 130}};
    for (const auto& [x, y] : insides) {
        const QRgb a = rendered.pixel(at(x), at(y));
        const QRgb b = printed.pixel(at(x), at(y));
        // The limit is on the sum over the three channels, so a difference of 4 in each still
        // passes.
        EXPECT_LE(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)), 12)
            << x << " " << y << " " << std::hex << a << " " << b;
    }
}

} // namespace
