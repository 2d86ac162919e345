// The barcode case runner over the file VELMIRA_BARCODE_CASES names (our
// own cases by default), and the outside decoders reading what it printed.

#include "BarCodeCases.h"
#include "SymbolImages.h"

#include "platform/rtl/CodePage.h"
#include "report/components/ppOneCode.h"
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

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <random>

namespace {

// Reads barcode cases from a tab-separated file, prints them to a PNG page and a PDF, and checks
// the results. The shared fixture supplies the cases and answers dialogs so that no test waits for
// a user. Some tests check only that output files or error messages appear; others send the
// printed page and a rendering of the PDF to outside decoders and compare what these read with the
// tables below. A decoder that is not installed leads to a skipped check or test, not a failure.
// The last test needs no case file and compares Intelligent Mail bars with zint's.
class BarCodeCaseRunner : public ppPrinterTest {
protected:
    // The base fixture is set up first, then the dialog answerer is swapped. The replacement notes
    // the text of the request and answers OK at once, with IDOK for a message box and mrOk for
    // other kinds, so a dialog shows up in Dialogs instead of blocking the run.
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
        // The installed lambda captures this fixture, so the earlier answerer has to be back in
        // place before the fixture is destroyed.
        TDialogSeam::SetAnswerer(FSavedAnswerer);
        ppPrinterTest::TearDown();
    }

    static QString CasesFile()
    {
        // An unset variable and one set to nothing both read as empty here, and both select the
        // file in the test data.
        const QString named = qEnvironmentVariable("VELMIRA_BARCODE_CASES");
        return named.isEmpty() ? TestOutput::DataPath(QStringLiteral("barcodes/cases.tsv")) : named;
    }
    // Unlike the temporary folders of the other tests, this one outlives the run, so its pages can
    // be looked at afterwards. The shares write into it side by side, which works because output
    // files carry the name of their case.
    static QString OutputFolder() { return TestOutput::Folder() + QStringLiteral("/barcodes"); }

    // Reads the file afresh on each call. A read error is recorded as a failure without ending the
    // test, and whatever was read is still returned.
    std::vector<TBarCodeCase> Cases()
    {
        QString error;
        std::vector<TBarCodeCase> cases = ReadBarCodeCases(CasesFile(), error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return cases;
    }

    // The case of that name in the case file; none in another case file.
    std::optional<TBarCodeCase> CaseNamed(const char* aName)
    {
        // The range-for keeps the returned vector alive for the whole loop, and the match is
        // copied into the optional, so the result does not depend on the vector. The first case of
        // that name wins.
        for (const TBarCodeCase& barCase : Cases())
            if (barCase.Name == QLatin1String(aName))
                return barCase;
        return std::nullopt;
    }

    // Texts of the dialogs raised during one test. GoogleTest builds a new fixture for each test,
    // so the list starts empty.
    QStringList Dialogs;

private:
    // The answerer that was active before SetUp, held so that TearDown can put it back.
    TDialogAnswerer FSavedAnswerer;
};

// The cases are shared out among a few test programs, which run side by side.
constexpr int32_t kCaseShares = 4;

// The parameter is the share number, from 0 to kCaseShares - 1.
class EveryCaseGivesItsPageAndFileOrItsError : public BarCodeCaseRunner, public ::testing::WithParamInterface<int32_t> {};

// Printing and refusing both count as valid outcomes here; what matters is that the files
// belonging to the outcome exist. Which cases must print and which must refuse is settled by the
// tests further down.
TEST_P(EveryCaseGivesItsPageAndFileOrItsError, Share)
{
    const std::vector<TBarCodeCase> cases = Cases();
    // Without this an empty case list would pass, since the loop below would have nothing to do.
    ASSERT_FALSE(cases.empty());
    int32_t printed = 0, refused = 0;
    // Starts at the share number and steps by the number of shares, so the shares never overlap
    // and together cover the list. With 10 cases, share 1 takes the indexes 1, 5 and 9. A share
    // that starts past the end runs nothing.
    for (size_t i = GetParam(); i < cases.size(); i += kCaseShares) {
        const TBarCodeCase& barCase = cases[i];
        const TBarCodeCaseOutput output = RunBarCodeCase(barCase, OutputFolder());
        if (output.Error.isEmpty()) {
            EXPECT_TRUE(QFile::exists(output.Png) && QFile::exists(output.Pdf)) << barCase.Name.toStdString();
            ++printed;
        } else {
            EXPECT_TRUE(QFile::exists(QDir(OutputFolder()).filePath(barCase.Name + QStringLiteral(".err"))));
            ++refused;
        }
    }
    // The totals are those of this share, set against the size of the whole list: with 10 cases,
    // share 1 reports 3 of 10.
    std::cout << "barcode cases: " << printed + refused << " of " << cases.size() << " (" << printed << " printed, "
              << refused << " with an error) in " << OutputFolder().toStdString() << std::endl;
}

// Range leaves out its end, so the shares are 0, 1, 2 and 3. Raising kCaseShares changes both this
// range and the stride in the loop.
INSTANTIATE_TEST_SUITE_P(BarCodeCaseRunner, EveryCaseGivesItsPageAndFileOrItsError, ::testing::Range(0, kCaseShares));

TEST_F(BarCodeCaseRunner, OurOwnCasesThatCannotBeSetUpSayWhy)
{
    // Maps a case name to the start of its error, the exception class and the colon. The wording
    // after the colon is not compared.
    const std::map<QString, QString> expected = {
        {QStringLiteral("no-such-class"), QStringLiteral("EClassNotFound: ")},
        {QStringLiteral("no-such-property"), QStringLiteral("EPropertyError: ")},
        {QStringLiteral("bad-enumeration"), QStringLiteral("EPropertyError: ")},
    };
    QString error;
    // Reads our own file directly instead of through Cases(), so the result does not change when
    // the environment variable names another file.
    for (const TBarCodeCase& barCase :
         ReadBarCodeCases(TestOutput::DataPath(QStringLiteral("barcodes/cases.tsv")), error)) {
        const auto found = expected.find(barCase.Name);
        if (found == expected.end())
            continue;
        // A new folder for each case, so a picture found there can only come from this case.
        QTemporaryDir folder;
        const TBarCodeCaseOutput output = RunBarCodeCase(barCase, folder.path());
        EXPECT_TRUE(output.Error.startsWith(found->second)) << output.Error.toStdString();
        // A case that fails while being set up must not leave a page behind.
        EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath(barCase.Name + QStringLiteral(".png"))));
    }
    // Printing never speaks to the user, whatever the data.
    EXPECT_TRUE(Dialogs.isEmpty()) << Dialogs.join(u'\n').toStdString();
}

// What zbarimg reads from a case's page; ZXingReader names the symbologies
// its own way and reads the text only.
struct TDecoded {
    // The case name in the file; it also becomes the name of the test, through CaseTestName.
    const char* Name;
    // The expected lines as "TYPE:text", one for each symbol. An add-on is a symbol of its own:
    // "upca-addon" expects a UPC-A line and an EAN-2 line.
    QStringList Zbar;
};

// Takes its list by value, so the caller's order stays as it was. Sorting both sides of a
// comparison makes the order in which a decoder reports symbols irrelevant.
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
        // The text runs from the first quotation mark to the one ending the line, so marks inside
        // it survive. For a line such as x "AB", open is 2 and the size 6, so mid(3, 2) gives AB.
        // Lines without this form are dropped.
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
    // Cuts at the first colon only, so later colons stay in the text. "Codabar:A123B" becomes
    // "A123B", and then mid(1, 3) leaves "123".
    QString text = aZbarLine.mid(aZbarLine.indexOf(u':') + 1);
    if (aZbarLine.startsWith(QLatin1String("Codabar:")))
        text = text.mid(1, text.size() - 2);
    return text.replace(QChar(1), QStringLiteral("<SOH>"));
}

QString RenderPdf(const QString& aPdf)
{
    // An empty result tells callers that there is no rendering to check; the decoder tests then
    // look at the printer's page alone.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        return {};
    // Drops the four characters of ".pdf" and adds a suffix, so "turned.pdf" renders to
    // "turned-pdf.png" and leaves the printer's "turned.png" untouched. With -singlefile, pdftoppm
    // appends ".png" and no page number.
    const QString stem = aPdf.left(aPdf.size() - 4) + QStringLiteral("-pdf");
    QProcess process;
    process.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                               QStringLiteral("-singlefile"), aPdf, stem});
    process.waitForFinished(60000);
    return stem + QStringLiteral(".png");
}

// The order within a row is free, since both sides are sorted before comparing. The turned
// variants of a symbol expect the same lines as the upright one, because orientation must not
// change the data. In "code128-control" the literal is split after \x01: b is a hexadecimal digit
// and would otherwise become part of the escape.
const TDecoded kDecoded[] = {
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

// The name of a case as a test's: letters, digits and underscores.
std::string CaseTestName(const char* aName)
{
    // GoogleTest accepts only letters, digits and underscores in a parameter name and needs the
    // names to be unique. "code39-lower" becomes "code39_lower", so two cases must not differ
    // merely by a hyphen against an underscore.
    std::string name(aName);
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// One test per case, so the cases run side by side.
class DecodersReadEveryCaseTheyKnowOnThePageAndInThePdf : public BarCodeCaseRunner,
                                                          public ::testing::WithParamInterface<TDecoded> {};

// Prints one case and reads it back from both pictures. zbarimg decides by exact comparison;
// ZXingReader is a second opinion with a looser check, used when installed.
TEST_P(DecodersReadEveryCaseTheyKnowOnThePageAndInThePdf, Case)
{
    const TDecoded& expected = GetParam();
    // The -S options switch on the symbologies named: UPC-A, UPC-E, the two add-ons, Codabar and
    // Interleaved 2 of 5. The table also expects EAN-13, EAN-8, Code 39 and Code 128, which are
    // given no option here. -q silences the summary.
    const QStringList zbarOptions = {"-q", "-Supca.enable", "-Supce.enable", "-Sean2.enable", "-Sean5.enable",
                                     "-Scodabar.enable", "-Si25.enable"};
    const std::optional<TBarCodeCase> found = CaseNamed(expected.Name);
    // Another case file need not hold the cases of our table, so a missing one skips the test.
    if (!found)
        GTEST_SKIP() << expected.Name << " is not in " << CasesFile().toStdString();
    QTemporaryDir folder;
    // Guards against passing without a check: if both picture names were empty, the loop would
    // compare nothing and the last expectation would fail.
    bool zbarRan = false;
    const TBarCodeCaseOutput output = RunBarCodeCase(*found, folder.path());
    ASSERT_TRUE(output.Error.isEmpty()) << expected.Name << ": " << output.Error.toStdString();
    const QString rendered = RenderPdf(output.Pdf);
    for (const QString& picture : {output.Png, rendered}) {
        // The rendering has no name when pdftoppm is missing.
        if (picture.isEmpty())
            continue;
        const auto zbar = RunDecoder(QStringLiteral("zbarimg"), zbarOptions, picture);
        if (!zbar)
            GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
        zbarRan = true;
        // The whole sets are compared, so a symbol too many fails just like a missing one. Joining
        // them into one string shows both sides in full on failure.
        EXPECT_EQ(Sorted(*zbar).join(u' '), Sorted(expected.Zbar).join(u' '))
            << expected.Name << " in " << picture.toStdString();
        // Scaling the picture down trips an assertion of the packaged
        // ZXingReader when it finds a symbol twice.
        const auto zxing =
            RunDecoder(QStringLiteral("ZXingReader"), {QStringLiteral("-1"), QStringLiteral("-noscale")}, picture);
        // Comes after the zbarimg comparison, so a missing ZXingReader costs only the second
        // opinion and the next picture is still read.
        if (!zxing)
            continue;
        // All texts are joined and searched for each expected one. This is a substring test, so
        // extra text passes here; the exact comparison above is what catches it.
        const QString read = ZXingTexts(*zxing).join(u' ');
        for (const QString& line : expected.Zbar)
            EXPECT_TRUE(read.contains(ZXingText(line)))
                << expected.Name << " in " << picture.toStdString() << ": " << zxing->join(u'\n').toStdString();
    }
    EXPECT_TRUE(zbarRan);
}

INSTANTIATE_TEST_SUITE_P(BarCodeCaseRunner, DecodersReadEveryCaseTheyKnowOnThePageAndInThePdf, ::testing::ValuesIn(kDecoded),
                         [](const ::testing::TestParamInfo<TDecoded>& aInfo) { return CaseTestName(aInfo.param.Name); });

// The rectangle holding every dark pixel of the picture.
QRect InkBounds(const QString& aFile)
{
    // One byte per pixel in this format, which is what lets row[x] address pixel x directly. A
    // file that cannot be loaded gives an image of height 0, and so an empty rectangle.
    const QImage image = QImage(aFile).convertToFormat(QImage::Format_Grayscale8);
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        // A value of 127 counts as ink and 128 does not. Uniting with the initial null rectangle
        // gives just the pixel, so the first dark pixel starts the bounds.
        for (int x = 0; x < image.width(); ++x)
            if (row[x] < 128)
                bounds |= QRect(x, y, 1, 1);
    }
    return bounds;
}

// Prints the same Code 39 text in the four orientations and compares the edges of all ink, text
// included, between the two devices. The tolerance of 6 pixels is 0.02 inch at 300 pixels per
// inch, about half a millimetre.
TEST_F(BarCodeCaseRunner, ThePdfPlacesTurnedTextWhereThePrinterDoes)
{
    // RenderPdf would return an empty name without the tool, leaving nothing to compare the
    // printed edges with.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    QTemporaryDir folder;
    for (const char* orientation : {"orLeftToRight", "orRightToLeft", "orTopToBottom", "orBottomToTop"}) {
        const TBarCodeCase barCase{QStringLiteral("turned"), QStringLiteral("TppBarCode"), QStringLiteral("TEXTO"),
                                   {{"BarCodeType", "bcCode39"}, {"Orientation", QLatin1String(orientation)}}};
        const TBarCodeCaseOutput output = RunBarCodeCase(barCase, folder.path());
        ASSERT_TRUE(output.Error.isEmpty()) << output.Error.toStdString();
        // The case name is the same for each orientation, so the files are overwritten on the next
        // pass and have to be measured within this one.
        const QRect printed = InkBounds(output.Png);
        const QRect rendered = InkBounds(RenderPdf(output.Pdf));
        // Two blank pages would have matching edges, so the printed page must hold ink before the
        // comparison means anything.
        ASSERT_FALSE(printed.isEmpty());
        // The text lies outside the bars on both: the same ink, give or
        // take the two fonts' slightly different glyphs.
        for (auto [a, b] : {std::pair{printed.left(), rendered.left()}, {printed.top(), rendered.top()},
                            {printed.right(), rendered.right()}, {printed.bottom(), rendered.bottom()}})
            EXPECT_NEAR(a, b, 6) << orientation;
    }
}

// A two-dimensional case and what the decoders must read from it: the bytes
// of its text (Windows-1252, or UTF-8 with its byte-order mark), the QR
// Code level or the Data Matrix size.
struct TDecoded2D {
    // Besides finding the case, the name picks the decoders: a name containing "qr" is also read
    // by zbarimg, one containing "dm" by dmtxread.
    const char* Name;
    // UTF-8 in the source, converted by the test into the bytes that the symbol should carry.
    const char* Text;
    // True expects UTF-8 after a byte-order mark, false Windows-1252. With false the whole text
    // must exist in Windows-1252, or the test stops at the conversion.
    bool Utf8;
    // QR rows need a level, as it is compared whenever ZXingReader runs. For Data Matrix, nullptr
    // leaves the size unchecked; the other symbologies do not use the field.
    const char* Detail;
};

// Two upper-case digits for each byte with spaces between, so "AB" gives "41 42". This is the form
// of ZXingReader's "Bytes:" line, and it makes control characters visible in a failure.
std::string Hex(const QByteArray& aBytes)
{
    return aBytes.toHex(' ').toUpper().toStdString();
}

// The symbol with a margin of 60 pixels cut out of the page: ZXingReader's
// Data Matrix detector loses a small symbol on a large white page.
QString CropToSymbol(const QString& aPicture)
{
    // The bounds cover all ink of the page, so a printed caption is part of the cut-out too. The
    // result is saved beside the page, "x.png" giving "x-symbol.png", and the page itself stays
    // unchanged for zbarimg.
    const QRect ink = InkBounds(aPicture);
    const QString cropped = aPicture.left(aPicture.size() - 4) + QStringLiteral("-symbol.png");
    QImage(aPicture).copy(ink.adjusted(-60, -60, 60, 60)).save(cropped);
    return cropped;
}

// The value after "Label:" in a decoder's report.
QString Field(const QStringList& aLines, const QString& aLabel)
{
    // Takes the first line that starts with the label after trimming: "  EC Level: M" with the
    // label "EC Level:" gives "M". No such line gives an empty string, which then fails against an
    // expected value.
    for (const QString& line : aLines)
        if (line.trimmed().startsWith(aLabel))
            return line.trimmed().mid(aLabel.size()).trimmed();
    return {};
}

// In the MaxiCode rows \x1D is the group separator between the fields. Their literals are split
// after it because the digits that follow would otherwise be read as part of the escape. The
// postal code in "maxicode-mode3" is expected with a trailing space.
const TDecoded2D kDecoded2D[] = {
    {"qr-text", "Proposta 2026/0042", false, "M"},
    {"qr-low", "velmira qr low", false, "L"},
    {"qr-standard", "velmira qr standard", false, "Q"},
    {"qr-high", "velmira qr high", false, "H"},
    {"qr-version-10", "versao dez", false, "M"},
    {"qr-numeric", "01234567890123456789", false, "M"},
    {"qr-alphanumeric", "VELMIRA $2026/42", false, "M"},
    {"qr-alphanumeric-lower", "Velmira", false, "M"},
    {"qr-ansi", "Preço: R$ 1.234,56 – ok", false, "M"},
    {"qr-utf8", "Licitação", true, "M"},
    // A letter typed with its accent apart and a sign with a selector, as
    // the page keeps them: composed, the selector left out.
    {"qr-composed", "Café ®", false, "M"},
    {"qr-caption-top", "acima", false, "M"},
    {"qr-caption-center", "meio", false, "M"},
    {"qr-no-caption", "sem legenda", false, "M"},
    {"qr-colours", "cores", false, "M"},
    {"qr-fitted", "ajustado", false, "M"},
    {"qr-fixed-box", "caixa", false, "M"},
    {"db-qr", "Pedido 4711", false, "M"},
    {"dm-digits", "123456", false, "10 x 10"},
    {"dm-ascii", "Velmira 2026", false, nullptr},
    {"dm-c40", "VELMIRA PROPOSTA 42", false, nullptr},
    {"dm-text", "velmira proposta 42", false, nullptr},
    {"dm-x12", "ABC*123>XYZ", false, nullptr},
    {"dm-edifact", "EDIFACT:42=?", false, nullptr},
    {"dm-binary", "Preço 1.234,56", false, nullptr},
    {"dm-composed", "Café ®", false, nullptr},
    {"dm-auto", "Velmira: PROPOSTA 2026-0042, lote 7", false, nullptr},
    {"dm-rectangle", "1234567890", false, "8 x 32"},
    {"dm-square", "quadrado", false, nullptr},
    {"dm-caption-top", "acima", false, nullptr},
    {"db-dm", "Lote 7", false, nullptr},
    {"pdf417-text", "Proposta 2026/0042", false, nullptr},
    {"pdf417-numeric", "123456789012345678901234567890", false, nullptr},
    {"pdf417-bytes", "Preço: R$ 1.234,56 – ok", false, nullptr},
    {"pdf417-composed", "Café ®", false, nullptr},
    {"pdf417-level0", "nivel zero", false, nullptr},
    {"pdf417-level8", "nivel oito", false, nullptr},
    {"pdf417-fixed-shape", "cinco colunas", false, nullptr},
    {"pdf417-truncated", "truncado", false, nullptr},
    {"pdf417-caption-top", "acima", false, nullptr},
    {"pdf417-caption-center", "meio", false, nullptr},
    {"pdf417-fixed-box", "caixa", false, nullptr},
    {"db-pdf417", "Pedido 4711", false, nullptr},
    {"pdf417-height-zero-then-ratio", "altura pela largura", false, nullptr},
    {"pdf417-ratio-then-height-zero", "largura e altura", false, nullptr},
    {"pdf417-height-zero-then-scaled", "escala", false, nullptr},
    {"pdf417-scaled-then-height-zero", "escala antes", false, nullptr},
    {"pdf417-ratio-height-and-scaled", "tudo junto", false, nullptr},
    // What ZXingReader reads from zint's symbols of the same input: the
    // carrier's postal code, country and class before the message.
    {"maxicode-mode2", "70040010\x1D" "076\x1D" "001\x1D" "PROPOSTA 42", false, nullptr},
    {"maxicode-mode3", "B1050 \x1D" "056\x1D" "999\x1D" "Velmira", false, nullptr},
    {"maxicode-mode4", "Proposta 2026/0042: R$ 1.234,56", false, nullptr},
    {"maxicode-mode5", "correcao reforcada", false, nullptr},
    {"maxicode-mode6", "LEITOR", false, nullptr},
    {"maxicode-composed", "Café ®", false, nullptr},
    {"db-maxicode", "Lote 7", false, nullptr},
};

class DecodersReadEveryTwoDimensionalCaseByteForByte : public BarCodeCaseRunner,
                                                       public ::testing::WithParamInterface<TDecoded2D> {};

// Compares bytes instead of text, so a wrong encoding cannot hide behind a decoder's own
// conversion. MaxiCode and PDF417 cases are checked by ZXingReader alone.
TEST_P(DecodersReadEveryTwoDimensionalCaseByteForByte, Case)
{
    const TDecoded2D& expected = GetParam();
    const std::optional<TBarCodeCase> found = CaseNamed(expected.Name);
    if (!found)
        GTEST_SKIP() << expected.Name << " is not in " << CasesFile().toStdString();
    QTemporaryDir folder;
    // Set once ZXingReader has read a picture; it decides at the end whether the test counts as
    // skipped.
    bool zxingRan = false;
    const QString text = QString::fromUtf8(expected.Text);
    QByteArray bytes;
    // With Utf8, "Licitação" starts with EF BB BF and its ç takes the two bytes C3 A7. In
    // Windows-1252 the ç of "Preço" is the single byte E7.
    if (expected.Utf8)
        bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    else
        ASSERT_TRUE(TryEncodeWin1252(text, bytes));
    const bool qr = QLatin1String(expected.Name).contains(QLatin1String("qr"));
    const bool dm = QLatin1String(expected.Name).contains(QLatin1String("dm"));
    const TBarCodeCaseOutput output = RunBarCodeCase(*found, folder.path());
    ASSERT_TRUE(output.Error.isEmpty()) << expected.Name << ": " << output.Error.toStdString();
    for (const QString& picture : {output.Png, RenderPdf(output.Pdf)}) {
        if (picture.isEmpty())
            continue;
        const std::string where = std::string(expected.Name) + " in " + picture.toStdString();
        // ZXingReader and dmtxread get the cut-out, while zbarimg further down reads the whole
        // page.
        const QString symbol = CropToSymbol(picture);
        if (const auto zxing = RunDecoder(QStringLiteral("ZXingReader"), {}, symbol)) {
            zxingRan = true;
            EXPECT_EQ(Field(*zxing, QStringLiteral("Bytes:")).toStdString(), Hex(bytes)) << where;
            if (qr) {
                EXPECT_EQ(Field(*zxing, QStringLiteral("EC Level:")), QLatin1String(expected.Detail)) << where;
            }
        }
        // zbarimg is started directly because its output is needed as untouched bytes, not as
        // lines. --raw leaves out the type prefix and -Sbinary the conversion of the text.
        if (qr) {
            QProcess zbar;
            zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"),
                                                   QStringLiteral("-Sbinary"), picture});
            // Also false when the program could not be started, so a missing zbarimg leaves this
            // check out.
            if (zbar.waitForFinished(60000)) {
                EXPECT_EQ(Hex(zbar.readAllStandardOutput()), Hex(bytes)) << where;
            }
        } else if (const auto dmtx = dm ? RunDecoder(QStringLiteral("dmtxread"), {}, symbol, true) : std::nullopt) {
            // Converting to Latin-1 turns characters up to U+00FF back into one byte each.
            // value(0) gives an empty string if nothing was read, which fails the comparison
            // instead of reading past the list.
            EXPECT_EQ(Hex(dmtx->value(0).toLatin1()), Hex(bytes)) << where;
            // A second run, since the size appears only in the verbose report. It matters just for
            // rows with a Detail, such as "10 x 10" for "dm-digits".
            const auto details = RunDecoder(QStringLiteral("dmtxread"), {QStringLiteral("-v")}, symbol, true, true);
            if (expected.Detail && details) {
                EXPECT_EQ(Field(*details, QStringLiteral("Matrix Size:")), QLatin1String(expected.Detail)) << where;
            }
        }
    }
    // Stands after the loop, so what zbarimg and dmtxread found has already been checked, and a
    // failure recorded there still fails the test.
    if (!zxingRan)
        GTEST_SKIP() << "ZXingReader (zxing-cpp-tools) is not installed";
}

INSTANTIATE_TEST_SUITE_P(BarCodeCaseRunner, DecodersReadEveryTwoDimensionalCaseByteForByte,
                         ::testing::ValuesIn(kDecoded2D),
                         [](const ::testing::TestParamInfo<TDecoded2D>& aInfo) { return CaseTestName(aInfo.param.Name); });

// A character a symbol cannot hold (a user's data) is named in the user's
// words by every symbology, also beyond the first plane, whole and by a code
// point that shows: a keycap by its mark, never its selector, nor the
// selector of a sign before it, a joiner or an accent.
TEST_F(BarCodeCaseRunner, TwoDimensionalRefusalsNameTheirReason)
{
    // The code point is passed separately because it is not simply the first of the sequence: for
    // a keycap, digit, selector and mark, the message names the mark, U+20E3. Passing both values
    // to one arg call replaces them in a single pass, so a percent sign in the character could not
    // disturb the second.
    const auto unencodable = [](const char* aCharacter, const char* aCode) {
        return QStringLiteral("O caractere %1 (U+%2) não pode ser representado no código de barras.")
            .arg(QString::fromUtf8(aCharacter), QLatin1String(aCode));
    };
    // Maps a case name to the full message that follows the exception class. The class itself is
    // left open.
    const std::map<QString, QString> expected = {
        {QStringLiteral("qr-ansi-refused"), unencodable("Ǆ", "01C4")},
        {QStringLiteral("qr-emoji-refused"), unencodable("\U0001F600", "1F600")},
        {QStringLiteral("dm-ansi-refused"), unencodable("\U0001F600", "1F600")},
        {QStringLiteral("pdf417-ansi-refused"), unencodable("Ǆ", "01C4")},
        {QStringLiteral("maxicode-latin-refused"), unencodable("Ǆ", "01C4")},
        {QStringLiteral("qr-keycap-refused"), unencodable("1\uFE0F\u20E3", "20E3")},
        {QStringLiteral("dm-keycap-refused"), unencodable("#\uFE0F\u20E3", "20E3")},
        {QStringLiteral("pdf417-keycap-refused"), unencodable("1\uFE0F\u20E3", "20E3")},
        {QStringLiteral("maxicode-keycap-refused"), unencodable("1\uFE0F\u20E3", "20E3")},
        {QStringLiteral("maxicode-joined-refused"), unencodable("\U0001F468\u200D\U0001F469", "1F468")},
        {QStringLiteral("qr-version-11"), QStringLiteral("QRCode: Code Version not supported.")},
        {QStringLiteral("qr-too-long"), QStringLiteral("QRCode: Insufficient Code Version/ECC Level")},
        {QStringLiteral("dm-too-small"), QStringLiteral("Barcode Creation Error: \"Barcode too long for 10x10\"")},
        {QStringLiteral("pdf417-too-large"), QStringLiteral("Code too large for barcode")},
        {QStringLiteral("pdf417-bad-columns"), QStringLiteral("Invalid Number of columns")},
        {QStringLiteral("pdf417-no-height"), QStringLiteral("Either BarHeight or BarHeightToWidth is required")},
        {QStringLiteral("pdf417-ratio-withdrawn"), QStringLiteral("Either BarHeight or BarHeightToWidth is required")},
        {QStringLiteral("pdf417-scale-withdrawn"), QStringLiteral("Either BarHeight or BarHeightToWidth is required")},
        {QStringLiteral("maxicode-bad-postal"), QStringLiteral("Invalid Postal Code")},
    };
    QTemporaryDir folder;
    // Counts the cases met, so that an entry whose case is not in the file cannot pass unnoticed.
    size_t run = 0;
    for (const TBarCodeCase& barCase : Cases()) {
        const auto found = expected.find(barCase.Name);
        if (found != expected.end()) {
            ++run;
            const QString error = RunBarCodeCase(barCase, folder.path()).Error;
            // The ": " in front ties the message to its beginning: additional words before or
            // after it fail the check.
            EXPECT_TRUE(error.endsWith(QStringLiteral(": ") + found->second))
                << barCase.Name.toStdString() << ": " << error.toStdString();
        }
    }
    // Holds only if the case file contains each name of the map exactly once.
    EXPECT_EQ(run, expected.size());
    // No data (a Null field) prints no symbol and stops nothing.
    for (const TBarCodeCase& barCase : Cases()) {
        // Here the printing has to succeed and the page must show no dark pixel at all.
        if (!barCase.Name.startsWith(QLatin1String("db-dm-null")))
            continue;
        const TBarCodeCaseOutput output = RunBarCodeCase(barCase, folder.path());
        EXPECT_TRUE(output.Error.isEmpty()) << barCase.Name.toStdString() << ": " << output.Error.toStdString();
        EXPECT_TRUE(InkBounds(output.Png).isEmpty()) << barCase.Name.toStdString();
    }
}

// Intelligent Mail codes zint draws as ours must: codes unlike the published
// examples (which share one tracking code) and random ones, each tracking
// code with a second digit 0 to 4 and a routing code of 0, 5, 9 or 11 digits.
TEST(IntelligentMailAgainstZint, EveryCodeHasZintsBars)
{
    // The fixed codes go to the limits: tracking codes of all zeros and of the highest digits
    // allowed, and routing codes of all zeros and all nines in the sizes 5, 9 and 11.
    QStringList codes = {
        QStringLiteral("00000000000000000000"),          QStringLiteral("94999999999999999999"),
        QStringLiteral("10000000000000000001-00000"),    QStringLiteral("52412345678901234567-99999"),
        QStringLiteral("73398765432109876543-000000000"), QStringLiteral("00100000000000000000-999999999"),
        QStringLiteral("41203141592653589793-00000000000"), QStringLiteral("94999999999999999999-99999999999"),
    };
    // The constant seed repeats the same codes on each run with the same standard library, so a
    // differing code can be reproduced.
    std::mt19937 random(78);
    // Both ends of the distribution are included, so digits(1, 4) gives one digit from 0 to 4.
    auto digits = [&random](int aCount, int aHighest) {
        QString text;
        for (int i = 0; i < aCount; ++i)
            text += QChar(u'0' + std::uniform_int_distribution<int>(0, aHighest)(random));
        return text;
    };
    const int routingSizes[] = {0, 5, 9, 11};
    // The eight fixed codes count towards the total, which leaves 500 random ones.
    while (codes.size() < 508) {
        const int routing = routingSizes[std::uniform_int_distribution<int>(0, 3)(random)];
        // One free digit, one limited to 4 and 18 free ones make the 20 digits of a tracking code.
        const QString tracking = digits(1, 9) + digits(1, 4) + digits(18, 9);
        // Without a routing code the hyphen is left out as well.
        codes << (routing == 0 ? tracking : tracking + u'-' + digits(routing, 9));
    }
    const auto rows = ZintBatchRows(85, codes);
    if (!rows)
        GTEST_SKIP() << "zint is not installed";
    // Three rows are expected for each code, so code i begins at row 3 * i, code 2 at row 6. The
    // loop indexes the rows on that basis, which is why a different count ends the test here.
    ASSERT_EQ(rows->size(), size_t(3 * codes.size()));
    int differing = 0;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const QString ours = TppOneCode::Bars(codes[i]);
        // An Intelligent Mail barcode has 65 bars, so only the first 65 states are compared.
        const QString zint = ZintFourState(*rows, size_t(3 * i)).left(65);
        // The count rises only when the bars differ, as && stops before the increment otherwise.
        // Only the first five differences are printed in full: with seven, five codes are listed
        // and the final expectation reports 7.
        if (ours != zint && ++differing <= 5)
            ADD_FAILURE() << codes[i].toStdString() << "\n ours " << ours.toStdString() << "\n zint "
                          << zint.toStdString();
    }
    EXPECT_EQ(differing, 0) << "of " << codes.size() << " codes";
}

} // namespace
