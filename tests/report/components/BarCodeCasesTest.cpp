// The barcode case runner over the file VELMIRA_BARCODE_CASES names (our
// own cases by default), and the outside decoders reading what it printed.

#include "BarCodeCases.h"
#include "SymbolImages.h"

#include "platform/ui/Dialogs.h"
#include "tests/report/foundation/ppPrinterTestSupport.h"
#include "tests/support/TestOutput.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <map>

namespace {

class BarCodeCaseRunner : public ppPrinterTest {
protected:
    void SetUp() override
    {
        ppPrinterTest::SetUp();
        FSavedAnswerer = TDialogSeam::SetAnswerer([this](const TDialogRequest& aRequest) {
            Dialogs << aRequest.Text;
            return TDialogAnswer(aRequest.Kind == dkMessageBox ? IDOK : int32_t(mrOk));
        });
    }
    void TearDown() override
    {
        TDialogSeam::SetAnswerer(FSavedAnswerer);
        ppPrinterTest::TearDown();
    }

    static QString CasesFile()
    {
        const QString named = qEnvironmentVariable("VELMIRA_BARCODE_CASES");
        return named.isEmpty() ? TestOutput::DataPath(QStringLiteral("barcodes/cases.tsv")) : named;
    }
    static QString OutputFolder() { return TestOutput::Folder() + QStringLiteral("/barcodes"); }

    std::vector<TBarCodeCase> Cases()
    {
        QString error;
        std::vector<TBarCodeCase> cases = ReadBarCodeCases(CasesFile(), error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return cases;
    }

    QStringList Dialogs;

private:
    TDialogAnswerer FSavedAnswerer;
};

TEST_F(BarCodeCaseRunner, EveryCaseGivesItsPageAndFileOrItsError)
{
    const std::vector<TBarCodeCase> cases = Cases();
    ASSERT_FALSE(cases.empty());
    int32_t printed = 0, refused = 0;
    for (const TBarCodeCase& barCase : cases) {
        const TBarCodeCaseOutput output = RunBarCodeCase(barCase, OutputFolder());
        if (output.Error.isEmpty()) {
            EXPECT_TRUE(QFile::exists(output.Png) && QFile::exists(output.Pdf)) << barCase.Name.toStdString();
            ++printed;
        } else {
            EXPECT_TRUE(QFile::exists(QDir(OutputFolder()).filePath(barCase.Name + QStringLiteral(".err"))));
            ++refused;
        }
    }
    std::cout << "barcode cases: " << cases.size() << " (" << printed << " printed, " << refused
              << " with an error) in " << OutputFolder().toStdString() << std::endl;
}

TEST_F(BarCodeCaseRunner, OurOwnCasesThatCannotBeSetUpSayWhy)
{
    const std::map<QString, QString> expected = {
        {QStringLiteral("no-such-class"), QStringLiteral("EClassNotFound: ")},
        {QStringLiteral("no-such-property"), QStringLiteral("EPropertyError: ")},
        {QStringLiteral("bad-enumeration"), QStringLiteral("EPropertyError: ")},
    };
    QString error;
    for (const TBarCodeCase& barCase :
         ReadBarCodeCases(TestOutput::DataPath(QStringLiteral("barcodes/cases.tsv")), error)) {
        const auto found = expected.find(barCase.Name);
        if (found == expected.end())
            continue;
        QTemporaryDir folder;
        const TBarCodeCaseOutput output = RunBarCodeCase(barCase, folder.path());
        EXPECT_TRUE(output.Error.startsWith(found->second)) << output.Error.toStdString();
        EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath(barCase.Name + QStringLiteral(".png"))));
    }
    // Printing never speaks to the user, whatever the data.
    EXPECT_TRUE(Dialogs.isEmpty()) << Dialogs.join(u'\n').toStdString();
}

// What zbarimg reads from a case's page; ZXingReader names the symbologies
// its own way and reads the text only.
struct TDecoded {
    const char* Name;
    QStringList Zbar;
};

QStringList Sorted(QStringList aLines)
{
    aLines.sort();
    return aLines;
}

// The text ZXingReader -1 found, one entry per symbol.
QStringList ZXingTexts(const QStringList& aLines)
{
    QStringList texts;
    for (const QString& line : aLines) {
        const qsizetype open = line.indexOf(u'"');
        if (open >= 0 && line.endsWith(u'"'))
            texts << line.mid(open + 1, line.size() - open - 2);
    }
    return Sorted(texts);
}

// The PDF's first page at 300 pixels per inch; empty without pdftoppm.
// The text ZXingReader shows for what zbarimg reads as "TYPE:text": Codabar
// without its start and stop characters, controls by their names.
QString ZXingText(const QString& aZbarLine)
{
    QString text = aZbarLine.mid(aZbarLine.indexOf(u':') + 1);
    if (aZbarLine.startsWith(QLatin1String("Codabar:")))
        text = text.mid(1, text.size() - 2);
    return text.replace(QChar(1), QStringLiteral("<SOH>"));
}

QString RenderPdf(const QString& aPdf)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        return {};
    const QString stem = aPdf.left(aPdf.size() - 4) + QStringLiteral("-pdf");
    QProcess process;
    process.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                               QStringLiteral("-singlefile"), aPdf, stem});
    process.waitForFinished(60000);
    return stem + QStringLiteral(".png");
}

TEST_F(BarCodeCaseRunner, DecodersReadEveryCaseTheyKnowOnThePageAndInThePdf)
{
    const TDecoded decoded[] = {
        {"upca", {"UPC-A:012345678905"}},
        {"upca-given-check", {"UPC-A:012345678905"}},
        {"upca-addon", {"UPC-A:012345678905", "EAN-2:12"}},
        {"upce", {"UPC-E:00123457"}},
        {"upce-given-check", {"UPC-E:00123457"}},
        // An EAN-13 number of the number system 0 is a UPC-A number.
        {"ean13", {"UPC-A:012345678905"}},
        {"ean13-addon2", {"EAN-13:9771234567003", "EAN-2:13"}},
        {"ean13-addon5", {"EAN-13:9780201379624", "EAN-5:52495"}},
        {"ean8", {"EAN-8:20123451"}},
        {"i2of5-check", {"I2/5:12345670"}},
        {"i2of5-even", {"I2/5:123456"}},
        {"i2of5-bearer", {"I2/5:12345678"}},
        {"code39-lower", {"CODE-39:ABC"}},
        {"code39-centred-text", {"CODE-39:VELMIRA-2026"}},
        {"codabar", {"Codabar:A123B"}},
        {"code128-digits", {"CODE-128:1234"}},
        {"code128-a-then-c", {"CODE-128:A1234"}},
        {"code128-c-then-a", {"CODE-128:12AB"}},
        {"code128-lower", {"CODE-128:aBc"}},
        {"code128-control", {"CODE-128:a\x01" "b"}},
        {"code128-text", {"CODE-128:Proposta 2026/0042 - Velmira"}},
        {"code128-rtl", {"CODE-128:Velmira 128"}},
        {"code128-ttb", {"CODE-128:Velmira 128"}},
        {"code128-btt", {"CODE-128:Velmira 128"}},
        {"ean13-addon5-rtl", {"EAN-13:9780201379624", "EAN-5:52495"}},
        {"ean13-addon5-ttb", {"EAN-13:9780201379624", "EAN-5:52495"}},
        {"ean13-addon5-btt", {"EAN-13:9780201379624", "EAN-5:52495"}},
        {"i2of5-bearer-ttb", {"I2/5:12345678"}},
        {"upca-addon-btt", {"UPC-A:012345678905", "EAN-2:12"}},
        {"code39-wide", {"CODE-39:ABC-123"}},
        {"db-code39", {"CODE-39:VELMIRA"}},
        {"db-ean13", {"EAN-13:5901234123457"}},
        {"db-code128", {"CODE-128:Pedido 4711"}},
    };
    const QStringList zbarOptions = {"-q", "-Supca.enable", "-Supce.enable", "-Sean2.enable", "-Sean5.enable",
                                     "-Scodabar.enable", "-Si25.enable"};
    std::map<QString, TBarCodeCase> byName;
    for (const TBarCodeCase& barCase : Cases())
        byName[barCase.Name] = barCase;
    QTemporaryDir folder;
    bool zbarRan = false;
    for (const TDecoded& expected : decoded) {
        const auto found = byName.find(QLatin1String(expected.Name));
        if (found == byName.end())
            continue; // another case file
        const TBarCodeCaseOutput output = RunBarCodeCase(found->second, folder.path());
        ASSERT_TRUE(output.Error.isEmpty()) << expected.Name << ": " << output.Error.toStdString();
        const QString rendered = RenderPdf(output.Pdf);
        for (const QString& picture : {output.Png, rendered}) {
            if (picture.isEmpty())
                continue;
            const auto zbar = RunDecoder(QStringLiteral("zbarimg"), zbarOptions, picture);
            if (!zbar)
                GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
            zbarRan = true;
            EXPECT_EQ(Sorted(*zbar).join(u' '), Sorted(expected.Zbar).join(u' '))
                << expected.Name << " in " << picture.toStdString();
            // Scaling the picture down trips an assertion of the packaged
            // ZXingReader when it finds a symbol twice.
            const auto zxing =
                RunDecoder(QStringLiteral("ZXingReader"), {QStringLiteral("-1"), QStringLiteral("-noscale")}, picture);
            if (!zxing)
                continue;
            const QString read = ZXingTexts(*zxing).join(u' ');
            for (const QString& line : expected.Zbar)
                EXPECT_TRUE(read.contains(ZXingText(line)))
                    << expected.Name << " in " << picture.toStdString() << ": " << zxing->join(u'\n').toStdString();
        }
    }
    EXPECT_TRUE(zbarRan);
}

// The rectangle holding every dark pixel of the picture.
QRect InkBounds(const QString& aFile)
{
    const QImage image = QImage(aFile).convertToFormat(QImage::Format_Grayscale8);
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            if (row[x] < 128)
                bounds |= QRect(x, y, 1, 1);
    }
    return bounds;
}

TEST_F(BarCodeCaseRunner, ThePdfPlacesTurnedTextWhereThePrinterDoes)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    QTemporaryDir folder;
    for (const char* orientation : {"orLeftToRight", "orRightToLeft", "orTopToBottom", "orBottomToTop"}) {
        const TBarCodeCase barCase{QStringLiteral("turned"), QStringLiteral("TppBarCode"), QStringLiteral("TEXTO"),
                                   {{"BarCodeType", "bcCode39"}, {"Orientation", QLatin1String(orientation)}}};
        const TBarCodeCaseOutput output = RunBarCodeCase(barCase, folder.path());
        ASSERT_TRUE(output.Error.isEmpty()) << output.Error.toStdString();
        const QRect printed = InkBounds(output.Png);
        const QRect rendered = InkBounds(RenderPdf(output.Pdf));
        ASSERT_FALSE(printed.isEmpty());
        // The text lies outside the bars on both: the same ink, give or
        // take the two fonts' slightly different glyphs.
        for (auto [a, b] : {std::pair{printed.left(), rendered.left()}, {printed.top(), rendered.top()},
                            {printed.right(), rendered.right()}, {printed.bottom(), rendered.bottom()}})
            EXPECT_NEAR(a, b, 6) << orientation;
    }
}

} // namespace
