#include "platform/graphics/Canvas.h"
#include "platform/graphics/FontEngine.h"
#include "platform/graphics/FontMap.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPage.h"
#include "report/pdf/ppPDFDevice.h"
#include "report/pdf/ppPDFFont.h"
#include "report/pdf/ppPDFUtils.h"
#include "tests/report/pdf/PdfTestSupport.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/FontOffers.h"
#include "tests/support/TestOutput.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

std::unique_ptr<TppPage> TextPage(const QString& aText, const QString& aFontName, const TFontStyles& aStyle = {})
{
    auto page = MakePdfPage(1);
    auto* text = new TppDrawText(nullptr);
    text->SetLeft(20000);
    text->SetTop(20000);
    text->SetWidth(170000);
    text->SetHeight(8000);
    text->GetFont()->SetName(aFontName);
    text->GetFont()->SetSize(11);
    text->GetFont()->SetStyle(aStyle);
    text->SetTransparent(true);
    text->SetText(aText);
    text->SetParent(page.get());
    return page;
}

// The font lines of pdffonts, empty when it is not installed.
QString FontList(const QString& aFileName)
{
    return RunTool(QStringLiteral("pdffonts"), {aFileName}).Output;
}

// A road to a PDF file: its name, its settings, whether it is an archive.
struct TPdfRoad {
    const char* Name;
    std::function<void(TppPDFSettings&)> Set;
    bool Archive;
};

// A page written by a road to a PDF of the test's, and what pdffonts and
// pdftotext read of it.
struct TPdfReadBack {
    QString FileName;
    QString Fonts;
    QString Text;
};

// Writes the page by the road; qpdf finds the file sound, and an archive
// keeps the archive's rules. None when poppler-utils is not installed.
std::optional<TPdfReadBack> WriteAndReadBack(const QString& aName, TppPage* aPage, const TPdfRoad& aRoad)
{
    TppPDFSettings settings;
    aRoad.Set(settings);
    TPdfReadBack back{TestOutput::FilePath(aName + QStringLiteral(".pdf")), {}, {}};
    WritePdf(back.FileName, {aPage}, &settings, aRoad.Archive);
    ExpectQpdfClean(back.FileName);
    if (aRoad.Archive)
        ExpectArchiveRulesKept(back.FileName);
    back.Fonts = FontList(back.FileName);
    const TToolResult text = RunTool(QStringLiteral("pdftotext"), {back.FileName, QStringLiteral("-")});
    if (back.Fonts.isEmpty() || !text.Found)
        return std::nullopt;
    back.Text = text.Output;
    return back;
}

// Writes the embedded program of the document's first font file to a file
// of its own; empty when qpdf is missing.
QString ExtractFontFile(const QString& aPdf)
{
    const QByteArray file = ReadFile(aPdf);
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("/FontFile2 (\\d+) 0 R")).match(QString::fromLatin1(file));
    EXPECT_TRUE(match.hasMatch());
    const QString out = aPdf + QStringLiteral(".ttf");
    if (!RunTool(QStringLiteral("qpdf"), {QStringLiteral("--version")}).Found)
        return {};
    // The stream's bytes go straight into the file.
    const TToolResult save = RunTool(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                            QStringLiteral("qpdf --show-object=%1 --filtered-stream-data '%2' > '%3'")
                                                                .arg(match.captured(1), aPdf, out)});
    return save.ExitCode == 0 ? out : QString();
}

TEST(PDFFont, AnsiFontsAreSubsetWholeOrNamedAsTheSettingsSay)
{
    const QString text = QStringLiteral("Licitação nº 7/2026 — Preço (R$) à vista: 1.234,56 € ‰");
    const struct {
        const char* Name;
        TppPDFEmbedFontOptions Options;
        const char* Expected; // emb sub uni
    } cases[] = {
        {"subset", {efAllFonts, efUseSubset}, "yes yes"},
        {"whole", {efAllFonts}, "yes no"},
        {"named", {efUseSubset}, "no  no"},
    };
    for (const auto& c : cases) {
        const QString fileName = TestOutput::FilePath(QString::fromLatin1(c.Name) + QStringLiteral(".pdf"));
        auto page = TextPage(text, QStringLiteral("Arial"));
        TppPDFSettings settings;
        settings.SetEmbedFontOptions(c.Options);
        WritePdf(fileName, {page.get()}, &settings);
        ExpectQpdfClean(fileName);
        // The companions follow the font in their saving order: descriptor,
        // font file, widths, encoding.
        const QByteArray file = ReadFile(fileName);
        const QRegularExpressionMatch font =
            QRegularExpression(QStringLiteral("(\\d+) 0 obj\r\n<< /Type /Font\r\n/Subtype /TrueType"))
                .match(QString::fromLatin1(file));
        ASSERT_TRUE(font.hasMatch()) << c.Name;
        const int32_t n = font.captured(1).toInt();
        const auto at = [&file](int32_t aNumber) { return file.indexOf(QByteArray::number(aNumber) + " 0 obj\r\n"); };
        std::vector<int32_t> order{n + 2};
        if (c.Options.Contains(efAllFonts))
            order.push_back(n + 4);
        order.insert(order.end(), {n + 3, n + 1});
        for (size_t i = 1; i < order.size(); ++i)
            EXPECT_LT(at(order[i - 1]), at(order[i])) << c.Name << ": object " << order[i];
        const QString fonts = FontList(fileName);
        if (fonts.isEmpty())
            continue;
        EXPECT_TRUE(fonts.contains(QRegularExpression(QStringLiteral("Arial +TrueType +WinAnsi +%1")
                                                          .arg(QString::fromLatin1(c.Expected).replace(u' ', QStringLiteral(" +"))))))
            << c.Name << "\n" << fonts.toStdString();
        const TToolResult shown = RunTool(QStringLiteral("pdftotext"), {fileName, QStringLiteral("-")});
        EXPECT_TRUE(shown.Output.contains(text)) << c.Name << ": " << shown.Output.toStdString();
    }
}

TEST(PDFFont, ATrueTypeFontsCharacterRangeAndWidthsComeFromItsMetrics)
{
    // A text face maps the whole single-byte range; a symbol face only the
    // part of its private-use page that it draws, as codes 0 to 255.
    const struct {
        const char* Name;
        const char* Text;
        bool Symbol;
    } cases[] = {
        {"Arial", "Preço à vista", false},
        {"Marlett", "abc", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFont font;
        font.SetName(QString::fromLatin1(c.Name));
        const TTextMetric& metric = font.Instance()->TextMetric();
        const auto [first, last] = TppPDFFont::SimpleCharRange(metric);
        EXPECT_LE(0, first);
        EXPECT_LE(first, last);
        EXPECT_LE(last, 255);
        if (c.Symbol && metric.tmCharSet == SYMBOL_CHARSET && metric.tmFirstChar >= 0xF000) {
            EXPECT_EQ(std::pair(first, last), std::pair(metric.tmFirstChar - 0xF000, std::min(metric.tmLastChar - 0xF000, 255)));
        }
        if (!c.Symbol) {
            EXPECT_EQ(std::pair(first, last), std::pair(int32_t(metric.tmFirstChar), 255));
        }

        const QString text = QString::fromUtf8(c.Text);
        const QString fileName = TestOutput::FilePath(QStringLiteral("range-%1.pdf").arg(QString::fromLatin1(c.Name)));
        auto page = TextPage(text, font.GetName());
        WritePdf(fileName, {page.get()});
        ExpectQpdfClean(fileName);
        const QString file = QString::fromLatin1(ReadFile(fileName));
        const QRegularExpressionMatch dictionary =
            QRegularExpression(QStringLiteral("/Subtype /TrueType\r\n.*?/FirstChar (\\d+)\r\n/LastChar (\\d+)\r\n"
                                              "/FontDescriptor \\d+ 0 R\r\n/Widths (\\d+) 0 R"),
                               QRegularExpression::DotMatchesEverythingOption)
                .match(file);
        ASSERT_TRUE(dictionary.hasMatch());
        EXPECT_EQ(dictionary.captured(1).toInt(), first);
        EXPECT_EQ(dictionary.captured(2).toInt(), last);
        const QRegularExpressionMatch widths =
            QRegularExpression(QStringLiteral("\\b%1 0 obj\r\n\\[\r\n([^\\]]*)\r\n\\]").arg(dictionary.captured(3)))
                .match(file);
        ASSERT_TRUE(widths.hasMatch());
        EXPECT_EQ(widths.captured(1).split(u' ', Qt::SkipEmptyParts).size(), last - first + 1)
            << "one width a code of the range";
        if (!c.Symbol) {
            const TToolResult shown = RunTool(QStringLiteral("pdftotext"), {fileName, QStringLiteral("-")});
            if (shown.Found) {
                EXPECT_TRUE(shown.Output.contains(text)) << shown.Output.toStdString();
            }
        }
        const QString fonts = FontList(fileName);
        if (!fonts.isEmpty()) {
            EXPECT_TRUE(fonts.contains(QStringLiteral("TrueType"))) << fonts.toStdString();
        }
    }
}

TEST(PDFFont, UnicodeTextGoesThroughASubsetThatKeepsTheGlyphIds)
{
    const QString text = QStringLiteral("Olá € Ωμέγα Привет (x) \\ y");
    const QString fileName = TestOutput::FilePath(QStringLiteral("unicode.pdf"));
    auto page = TextPage(text, QStringLiteral("Arial"));
    TppPDFSettings settings;
    settings.SetFontEncoding(feUnicode);
    WritePdf(fileName, {page.get()}, &settings);
    ExpectQpdfClean(fileName);
    const QString fonts = FontList(fileName);
    if (fonts.isEmpty())
        GTEST_SKIP() << "pdffonts is not installed";
    EXPECT_TRUE(fonts.contains(QRegularExpression(QStringLiteral("\\+Arial-WinCharSetFFFF +CID TrueType +Identity-H +yes +yes +yes"))))
        << fonts.toStdString();
    const TToolResult shown = RunTool(QStringLiteral("pdftotext"), {fileName, QStringLiteral("-")});
    EXPECT_TRUE(shown.Output.contains(text)) << shown.Output.toStdString();

    const QString program = ExtractFontFile(fileName);
    const QString script = TestOutput::SourcePath(QStringLiteral("tests/report/pdf/scripts/check_subset.py"));
    const QString python = PythonWith(QStringLiteral("fontTools"));
    if (program.isEmpty() || python.isEmpty())
        GTEST_SKIP() << "qpdf or python3-fonttools is not installed";
    TFont font;
    font.SetName(QStringLiteral("Arial"));
    const TToolResult check =
        RunTool(python, {script, program, font.Instance()->Face().FileName(), text});
    EXPECT_EQ(check.ExitCode, 0) << check.Output.toStdString() << check.Errors.toStdString();
}

// The family of the face the document holds for the font: the embedded
// program's, or for a font left out of the file the one fontconfig measures
// the family in. Empty when fontconfig's tools or qpdf are missing.
QString HeldFamily(const QString& aPdf, const QString& aFamily, bool aEmbedded)
{
    const QString family = QStringLiteral("%{family[0]}");
    if (!aEmbedded)
        return RunTool(QStringLiteral("fc-match"), {QStringLiteral("--format"), family, aFamily}).Output.trimmed();
    const QString program = ExtractFontFile(aPdf);
    if (program.isEmpty())
        return {};
    return RunTool(QStringLiteral("fc-scan"), {QStringLiteral("--format"), family, program}).Output.trimmed();
}

// Whatever family the report names, the document names the face it really
// holds. A text the report's font cannot show goes to the first listed family
// that is installed and shows it, else to the installed family fontconfig finds
// for it; a family that is not installed at all is shown in fontconfig's
// fallback face, and a font left out of the file is named after the face its
// widths come from. A Windows name stands for its installed twin.
TEST(PDFFont, EveryFontIsNamedAfterTheFaceItHolds)
{
    const TppPDFEmbedFontOptions subset{efAllFonts, efUseSubset};
    ASSERT_FALSE(IsFontInstalled(QStringLiteral("Frutiger Imaginaria")));
    const struct {
        const char* Name;
        const char* Font;
        const char* Text;
        TppFontEncoding Encoding;
        TppPDFEmbedFontOptions Options;
        TFontStyles Style;
    } cases[] = {
        {"armenian", "Liberation Sans", "Գին՝ 1234 դրամ", feUnicode, subset, {}},
        {"chinese", "Arial", "报价单 单价", feUnicode, subset, {}},
        {"portuguese", "Arial", "Preço à vista", feUnicode, subset, {}},
        {"missing-unicode", "Frutiger Imaginaria", "Preço à vista: R$ 1.234,56", feUnicode, subset, {}},
        {"missing-subset", "Frutiger Imaginaria", "Licitação nº 7 — cotação", feAnsi, subset, {fsBold}},
        {"missing-whole", "Frutiger Imaginaria", "Preço à vista: R$ 1.234,56", feAnsi, {efAllFonts}, {fsItalic}},
        {"missing-named", "Frutiger Imaginaria", "Preço à vista: R$ 1.234,56", feAnsi, {efUseSubset}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString text = QString::fromUtf8(c.Text);
        const QString fileName = TestOutput::FilePath(QStringLiteral("named-%1.pdf").arg(QString::fromLatin1(c.Name)));
        auto page = TextPage(text, QString::fromLatin1(c.Font), c.Style);
        TppPDFSettings settings;
        settings.SetFontEncoding(c.Encoding);
        settings.SetEmbedFontOptions(c.Options);
        WritePdf(fileName, {page.get()}, &settings);
        ExpectQpdfClean(fileName);
        const TToolResult shown = RunTool(QStringLiteral("pdftotext"), {fileName, QStringLiteral("-")});
        const QString fonts = FontList(fileName);
        const QString held = HeldFamily(fileName, QString::fromLatin1(c.Font),
                                        c.Encoding == feUnicode || c.Options.Contains(efAllFonts));
        if (!shown.Found || fonts.isEmpty() || held.isEmpty())
            GTEST_SKIP() << "poppler-utils, qpdf or fontconfig's tools are not installed";
        EXPECT_TRUE(shown.Output.contains(text)) << shown.Output.toStdString();
        // The tag and the style go around the family; a Type 0 font adds its
        // character set.
        const QRegularExpressionMatch named =
            QRegularExpression(QStringLiteral("^((?:[A-Z]{6}\\+)?([^\\s,]+?)(?:,\\w+)?)(?:-WinCharSetFFFF)? +(?:CID )?TrueType"),
                               QRegularExpression::MultilineOption)
                .match(fonts);
        ASSERT_TRUE(named.hasMatch()) << fonts.toStdString();
        const QString name = named.captured(2);
        EXPECT_TRUE(name == QString(held).remove(u' ') || MappedFontFamily(name) == held)
            << name.toStdString() << " holds " << held.toStdString();
        EXPECT_TRUE(ReadFile(fileName).contains("/FontName /" + named.captured(1).toLatin1() + "\r\n"))
            << named.captured(1).toStdString();
    }
}

TEST(PDFFont, AFaceOfACollectionIsEmbeddedAlone)
{
    // The second face of the collection, so a program cut from the first
    // face or the whole collection shows.
    const QString family = QStringLiteral("WenQuanYi Micro Hei Mono");
    TFont font;
    font.SetName(family);
    const TFontFace& face = font.Instance()->Face();
    if (face.Metrics().FamilyName != family || face.FaceIndex() != 1)
        GTEST_SKIP() << "fonts-wqy-microhei is not installed";
    const QString python = PythonWith(QStringLiteral("fontTools"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3-fonttools is not installed";
    // Prints the program's first four bytes and the family names it gives.
    const QString script = QStringLiteral(
        "import sys\n"
        "from fontTools.ttLib import TTFont\n"
        "print(open(sys.argv[1], 'rb').read(4).hex())\n"
        "print(sorted({n.toUnicode() for n in TTFont(sys.argv[1])['name'].names if n.nameID == 1}))\n");
    const QString text = QStringLiteral("报价单 Nº 42: 单价 ¥1.234,56");
    const struct {
        const char* Name;
        TppPDFEmbedFontOptions Options;
    } cases[] = {{"collection-subset", {efAllFonts, efUseSubset}}, {"collection-whole", {efAllFonts}}};
    for (const auto& c : cases) {
        const QString fileName = TestOutput::FilePath(QString::fromLatin1(c.Name) + QStringLiteral(".pdf"));
        auto page = TextPage(text, family);
        TppPDFSettings settings;
        settings.SetFontEncoding(feUnicode);
        settings.SetEmbedFontOptions(c.Options);
        WritePdf(fileName, {page.get()}, &settings);
        ExpectQpdfClean(fileName);
        const TToolResult shown = RunTool(QStringLiteral("pdftotext"), {fileName, QStringLiteral("-")});
        const QString program = ExtractFontFile(fileName);
        if (!shown.Found || program.isEmpty())
            GTEST_SKIP() << "pdftotext or qpdf is not installed";
        EXPECT_TRUE(shown.Output.contains(text)) << c.Name << ": " << shown.Output.toStdString();
        const TToolResult check = RunTool(python, {QStringLiteral("-c"), script, program});
        ASSERT_EQ(check.ExitCode, 0) << c.Name << ": " << check.Errors.toStdString();
        const QStringList lines = check.Output.split(u'\n');
        EXPECT_EQ(lines.value(0), QStringLiteral("00010000")) << c.Name;
        EXPECT_TRUE(lines.value(1).contains(QStringLiteral("'WenQuanYi Micro Hei Mono'")) &&
                    !lines.value(1).contains(QStringLiteral("'WenQuanYi Micro Hei'")))
            << c.Name << ": " << lines.value(1).toStdString();
    }
}

TEST(PDFFont, AUnicodeFontThatShowsNothingStillWritesItsWidths)
{
    const QString fileName = TestOutput::FilePath(QStringLiteral("nothing.pdf"));
    auto page = TextPage(QStringLiteral("\n"), QStringLiteral("Arial"));
    TppPDFSettings settings;
    settings.SetFontEncoding(feUnicode);
    WritePdf(fileName, {page.get()}, &settings);
    const QByteArray file = ReadFile(fileName);
    EXPECT_TRUE(file.contains(" 0 obj\r\n[ ]\r\nendobj\r\n"));
    ExpectQpdfClean(fileName);
}

TEST(PDFFont, RightToLeftTextIsShownInVisualOrder)
{
    const QString texts[] = {QStringLiteral("שלום עולם"), QStringLiteral("مرحبا بالعالم"),
                             QStringLiteral("Total: 12 שקל")};
    for (const QString& text : texts) {
        const QString fileName = TestOutput::FilePath(QStringLiteral("rtl%1.pdf").arg(&text - texts));
        auto page = TextPage(text, QStringLiteral("DejaVu Sans"));
        TppPDFSettings settings;
        settings.SetFontEncoding(feUnicode);
        WritePdf(fileName, {page.get()}, &settings);
        ExpectQpdfClean(fileName);
        const TToolResult shown = RunTool(QStringLiteral("pdftotext"), {fileName, QStringLiteral("-")});
        if (!shown.Found)
            GTEST_SKIP() << "pdftotext is not installed";
        // Readers put the runs back in logical order through the ToUnicode map.
        for (const QString& word : text.split(u' '))
            EXPECT_TRUE(shown.Output.contains(word)) << word.toStdString() << " in " << shown.Output.toStdString();
    }
}

TEST(PDFFont, ToUnicodeMapsComeInBlocksOfAtMostOneHundred)
{
    std::map<uint32_t, QString> glyphs;
    for (uint32_t glyph = 1; glyph <= 250; ++glyph)
        glyphs[glyph] = QString(QChar(0x4E00 + glyph));
    glyphs[300] = QString::fromUcs4(U"\U0001F600", 1);
    const QByteArray cmap = TppPDFToUnicode::CMap(12, glyphs);
    EXPECT_EQ(cmap.count("beginbfrange"), 3);
    EXPECT_TRUE(cmap.contains("100 beginbfrange\r\n"));
    EXPECT_TRUE(cmap.contains("51 beginbfrange\r\n"));
    EXPECT_TRUE(cmap.contains("/CMapName/R12 def"));
    // A character beyond the first plane stays one pair.
    EXPECT_TRUE(cmap.contains("<012C><012C><D83DDE00>\r\n"));
}

TEST(PDFFont, CidSetBitsRunInOrderUpToTheHighestGlyph)
{
    const struct {
        std::vector<uint32_t> Glyphs;
        QByteArray Expected;
    } cases[] = {
        {{0}, QByteArray("\x80", 1)},
        {{0, 1, 9}, QByteArray("\xC0\x40", 2)},
        {{0, 17}, QByteArray("\x80\x00\x40", 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TppPDFCIDSet::Bits(c.Glyphs).toHex(), c.Expected.toHex());
}

// One device writing two files, in plain and bold: each file's text names
// fonts that file holds, though a subset font gets a new tag in every file.
TEST(PDFFont, EveryFileOfADeviceNamesTheFontsItHolds)
{
    TppPDFSettings settings;
    settings.SetEmbedFontOptions({efAllFonts, efUseSubset});
    TppPDFDevice device(nullptr);
    device.SetPDFSettings(&settings);
    for (int32_t job = 0; job < 2; ++job) {
        const QString fileName = TestOutput::FilePath(QStringLiteral("again%1.pdf").arg(job));
        auto plain = TextPage(QStringLiteral("Item"), QStringLiteral("Arial"));
        auto bold = TextPage(QStringLiteral("Valor"), QStringLiteral("Arial"), {fsBold});
        device.SetFileName(fileName);
        device.StartJob();
        device.ReceivePage(plain.get());
        device.ReceivePage(bold.get());
        device.ReceivePage(plain.get());
        device.EndJob();
        const QByteArray file = UncompressedFile(fileName);
        if (file.isEmpty())
            GTEST_SKIP() << "qpdf is not installed";
        const QString text = QString::fromLatin1(file);
        int32_t shown = 0;
        for (auto fonts = QRegularExpression(QStringLiteral("/(\\S+) 11 Tf")).globalMatch(text); fonts.hasNext();) {
            const QRegularExpressionMatch font = fonts.next();
            ++shown;
            EXPECT_TRUE(text.contains(QStringLiteral("/BaseFont /") + font.captured(1) + QStringLiteral("\n")))
                << "file " << job << ": " << font.captured(1).toStdString();
        }
        EXPECT_EQ(shown, 3) << "file " << job;
    }
}

// The encoding object of font number aFont, which follows it.
QString EncodingOf(const QString& aFile, int32_t aFont)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("\\b%1 0 obj\r\n(<< /Type /Encoding.*?>>)\r\nendobj").arg(aFont + 1),
                           QRegularExpression::DotMatchesEverythingOption)
            .match(aFile);
    return match.hasMatch() ? match.captured(1) : QString();
}

// A standard Type 1 text face's encoding follows its report font's
// character set over WinAnsiEncoding, and its text reads back in it.
TEST(PDFFont, AType1TextFaceEncodesAsItsFontsCharacterSet)
{
    const struct {
        const char* Name;
        uint8_t Charset;
        const char* BaseFont;
        const char* Encoding;    // pdffonts' column
        const char* Differences; // a line of them; none when empty
        const char* Text;        // read back as it stands
    } cases[] = {
        {"Times", DEFAULT_CHARSET, "Times-Roman", "WinAnsi", "", "Preço á vista € ‰"},
        {"Courier", EASTEUROPE_CHARSET, "Courier", "Custom", "161 /caron /breve /Lslash", "Preço á vista ő Ł"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.Text);
        SCOPED_TRACE(c.Name);
        TFont font;
        font.SetName(QString::fromLatin1(c.Name));
        if (font.Instance()->TextMetric().tmPitchAndFamily & TMPF_TRUETYPE)
            GTEST_SKIP() << c.Name << " is a TrueType face here (fonts-urw-base35 missing)";
        const QString fileName = TestOutput::FilePath(QStringLiteral("type1-%1.pdf").arg(QString::fromLatin1(c.Name)));
        auto page = TextPage(text, font.GetName());
        static_cast<TppDrawText*>(page->GetDrawCommandForIndex(0))->GetFont()->SetCharset(c.Charset);
        WritePdf(fileName, {page.get()});
        ExpectQpdfClean(fileName);
        const QString file = QString::fromLatin1(ReadFile(fileName));
        const QRegularExpressionMatch dictionary =
            QRegularExpression(QStringLiteral("(\\d+) 0 obj\r\n<< /Type /Font\r\n/Subtype /Type1\r\n/Name /%1\r\n")
                                   .arg(QString::fromLatin1(c.BaseFont)))
                .match(file);
        ASSERT_TRUE(dictionary.hasMatch());
        const QString encoding = EncodingOf(file, dictionary.captured(1).toInt());
        EXPECT_TRUE(encoding.contains(QStringLiteral("/BaseEncoding /WinAnsiEncoding"))) << encoding.toStdString();
        EXPECT_EQ(encoding.contains(QStringLiteral("/Differences [")), *c.Differences != 0) << encoding.toStdString();
        EXPECT_TRUE(encoding.contains(QString::fromLatin1(c.Differences))) << encoding.toStdString();
        const QString fonts = FontList(fileName);
        if (!fonts.isEmpty()) {
            EXPECT_TRUE(fonts.contains(QRegularExpression(
                QStringLiteral("%1 +Type 1 +%2 +no").arg(QString::fromLatin1(c.BaseFont), QString::fromLatin1(c.Encoding)))))
                << fonts.toStdString();
        }
        const TToolResult shown = RunTool(QStringLiteral("pdftotext"), {fileName, QStringLiteral("-")});
        if (shown.Found) {
            EXPECT_EQ(shown.Output.trimmed().toStdString(), c.Text);
        }
    }
}

// A simple font shows its text in the code page of its character set, the
// one its encoding names the glyphs of, and says which character each code
// is: a reader takes back every character as typed. A text with a character
// that code page lacks goes in a composite font of the face instead.
TEST(PDFFont, EveryTextReadsBackAsTypedInEveryCharacterSet)
{
    const struct {
        uint8_t Charset;
        const char* Text;
        bool Composite;
    } texts[] = {
        {EASTEUROPE_CHARSET, "Preço á vista ő Ł", false},
        {EASTEUROPE_CHARSET, "Żółć, Šťáva, Řež: 5 € à", true},
        {RUSSIAN_CHARSET, "Preco: Жук, Цена", false},
        {RUSSIAN_CHARSET, "Ёлка № 7 — ё ő", true},
        {GREEK_CHARSET, "Τίτλος: Ψηφίο ΐ 12 €", false},
        // Glyph names a reader takes for other characters without the map:
        // mu, Omega and Delta for the micro, ohm and increment signs.
        {GREEK_CHARSET, "Τιμή: Ωμέγα, Δέλτα, μ 5", false},
        {TURKISH_CHARSET, "Fiyat: Ğ ğ İ ı Ş ş ç", false},
        {BALTIC_CHARSET, "Kaina: ąčęėįšųūž Ų Ø æ", false},
        {ANSI_CHARSET, "Preço à vista ő Ж", true},
        {DEFAULT_CHARSET, "Preço à vista € ‰", false},
    };
    const struct {
        const char* Name;
        const char* Kind; // pdffonts' column
        TppPDFEmbedFontOptions Options;
    } faces[] = {
        {"Courier", "Type 1", {}},
        {"Liberation Sans", "TrueType", {}},
        {"Liberation Sans", "TrueType", {efAllFonts, efUseSubset}},
    };
    for (const auto& face : faces) {
        for (const auto& t : texts) {
            const QString name = QStringLiteral("codepage-%1-%2-%3.pdf")
                                     .arg(QString::fromLatin1(face.Name).remove(u' '))
                                     .arg(t.Charset)
                                     .arg(&t - texts);
            SCOPED_TRACE(name.toStdString());
            const QString fileName = TestOutput::FilePath(name);
            auto page = TextPage(QString::fromUtf8(t.Text), QString::fromLatin1(face.Name));
            static_cast<TppDrawText*>(page->GetDrawCommandForIndex(0))->GetFont()->SetCharset(t.Charset);
            TppPDFSettings settings;
            settings.SetEmbedFontOptions(face.Options);
            WritePdf(fileName, {page.get()}, &settings);
            ExpectQpdfClean(fileName);
            const TToolResult shown = RunTool(QStringLiteral("pdftotext"), {fileName, QStringLiteral("-")});
            const QString fonts = FontList(fileName);
            if (!shown.Found || fonts.isEmpty())
                GTEST_SKIP() << "poppler-utils is not installed";
            EXPECT_EQ(shown.Output.trimmed().toStdString(), t.Text);
            const bool western = t.Charset == ANSI_CHARSET || t.Charset == DEFAULT_CHARSET;
            // The composite font is of the face the screen draws, whatever
            // its outlines.
            TFont drawn;
            drawn.SetName(QString::fromLatin1(face.Name));
            const QString composite = drawn.Instance()->Face().Metrics().CffOutlines ? QStringLiteral("Type 0C")
                                                                                      : QStringLiteral("TrueType");
            const QString line = t.Composite ? QStringLiteral(" +CID %1 +Identity-H +yes ").arg(composite)
                                             : QStringLiteral(" +%1 +%2 +%3 ").arg(
                                                   QString::fromLatin1(face.Kind),
                                                   western ? QStringLiteral("WinAnsi") : QStringLiteral("Custom"),
                                                   face.Options.Contains(efAllFonts) ? QStringLiteral("yes")
                                                                                     : QStringLiteral("no"));
            EXPECT_TRUE(fonts.contains(QRegularExpression(line))) << fonts.toStdString();
        }
    }
}

// Dark pixels of the first page at 100 dpi; -1 without pdftoppm.
int64_t InkOf(const QString& aPdf)
{
    const QString stem = aPdf + QStringLiteral(".ink");
    if (!RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-gray"),
                                              QStringLiteral("-png"), QStringLiteral("-singlefile"), aPdf, stem})
             .Found)
        return -1;
    const QImage image(stem + QStringLiteral(".png"));
    int64_t ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return ink;
}

// Where the last word of the page ends, in points from the left; -1
// without pdftotext.
double LastWordEnd(const QString& aPdf)
{
    const TToolResult words = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), aPdf, QStringLiteral("-")});
    const QRegularExpressionMatchIterator all =
        QRegularExpression(QStringLiteral("<word xMin=\"[-0-9.]+\" yMin=\"[-0-9.]+\" xMax=\"([-0-9.]+)\""))
            .globalMatch(words.Output);
    double end = -1;
    for (QRegularExpressionMatchIterator it = all; it.hasNext();)
        end = it.next().captured(1).toDouble();
    return end;
}

// A character the face lacks is drawn from an installed face that has it,
// embedded, and copies as typed; one no installed face has shows the
// replacement character, still copying as typed. The text is measured with
// the glyphs drawn: right-aligned, it ends at the box's right edge.
TEST(PDFFont, ACharacterTheFaceLacksIsDrawnFromAnInstalledFaceThatHasIt)
{
    if (!IsFontInstalled(QStringLiteral("WenQuanYi Micro Hei")))
        GTEST_SKIP() << "fonts-wqy-microhei is not installed";
    const QString replacement = FamilyCoveringCharacters(QStringLiteral("Arial"), {U'\uFFFD'});
    const struct {
        const char16_t* Text;
        const char16_t* Lacking;
        QString ShownBy;
    } cases[] = {
        {u"Pre\u00E7o \u4FA1\u683C 100", u"\u4FA1\u683C", QStringLiteral("WenQuanYi Micro Hei")},
        {u"Pre\u00E7o \uE800 100", u"\uE800", replacement},
        {u"Item \u0378 100", u"\u0378", replacement},
        {u"Item \U000F0000 100", u"\U000F0000", replacement},
        // The text is nothing but such a character.
        {u"\u683C", u"\u683C", QStringLiteral("WenQuanYi Micro Hei")},
    };
    const TppPDFEmbedFontOptions options[] = {{}, {efAllFonts, efUseSubset}, {efAllFonts}};
    for (const auto& c : cases) {
        for (const TppPDFEmbedFontOptions& option : options) {
            const QString text = QString::fromUtf16(c.Text);
            const QString name = QStringLiteral("fallback-%1-%2.pdf").arg(&c - cases).arg(&option - options);
            SCOPED_TRACE(name.toStdString());
            auto write = [&](const QString& aText, const QString& aFileName) {
                auto page = TextPage(aText, QStringLiteral("Arial"));
                static_cast<TppDrawText*>(page->GetDrawCommandForIndex(0))->SetAlignment(taRightJustify);
                TppPDFSettings settings;
                settings.SetEmbedFontOptions(option);
                WritePdf(aFileName, {page.get()}, &settings);
            };
            const QString fileName = TestOutput::FilePath(name);
            write(text, fileName);
            ExpectQpdfClean(fileName);
            const TToolResult shown = RunTool(QStringLiteral("pdftotext"), {fileName, QStringLiteral("-")});
            const QString fonts = FontList(fileName);
            if (!shown.Found || fonts.isEmpty())
                GTEST_SKIP() << "poppler-utils is not installed";
            EXPECT_EQ(shown.Output.trimmed(), text);
            const QString face = QString(c.ShownBy).remove(u' ');
            EXPECT_TRUE(fonts.contains(QRegularExpression(
                QStringLiteral("(\\+|\\s)%1\\S* +CID TrueType +Identity-H +yes ").arg(face))))
                << fonts.toStdString();
            // The text's box ends 190 mm from the page's left edge.
            EXPECT_NEAR(LastWordEnd(fileName), 190 / 25.4 * 72, 1.5);
            // The lacking characters leave ink, not a gap.
            const QString without = TestOutput::FilePath(QStringLiteral("without-") + name);
            write(QString(text).remove(QString::fromUtf16(c.Lacking)), without);
            EXPECT_GT(InkOf(fileName), InkOf(without) + 20);
        }
    }
}

// Names a child program of the test below by the fontconfig file it sees.
constexpr char kFontsAloneVariable[] = "VELMIRA_TEST_FONTS_ALONE";

// The first and last columns with ink in the PNG; {-1, -1} without ink.
std::pair<int, int> InkColumns(const QString& aPng)
{
    const QImage image(aPng);
    std::pair<int, int> columns{-1, -1};
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128) {
                columns = {columns.first < 0 ? x : columns.first, x};
                break;
            }
    return columns;
}

// What the child program sees: the face the screen measures each lacking
// character with is the one the PDF embeds and prints it from, on every
// road to a PDF file; the text copies as typed and the page looks like the
// screen's drawing of it. Where no face shows the character, it keeps the
// width the screen measured it with and shows nothing on either.
void ExpectTheScreensFallbackFacesPrinted()
{
    const QString text = QString::fromUtf16(u"Pre\u00E7o \u2200x \u2714\uFE0F 7");
    const QString large = QString::fromUtf16(u"\u2200\u2200\u2200\u2200\u2200\u2200\u2200\u2200 A");
    TFont arial;
    arial.SetName(QStringLiteral("Arial"));
    const TFallbackGlyph forAll = arial.Instance()->FallbackGlyph(U'\u2200');
    const TPdfRoad roads[] = {
        {"subset", [](TppPDFSettings& s) { s.SetEmbedFontOptions({efAllFonts, efUseSubset}); }, false},
        {"whole", [](TppPDFSettings& s) { s.SetEmbedFontOptions({efAllFonts}); }, false},
        {"named", [](TppPDFSettings& s) { s.SetEmbedFontOptions({}); }, false},
        {"archive", [](TppPDFSettings& s) { s.SetEmbedFontOptions({efAllFonts, efUseSubset}); }, true},
        {"encrypted",
         [](TppPDFSettings& s) {
             s.GetEncryptSettings()->SetEnabled(true);
             s.GetEncryptSettings()->SetOwnerPassword(QStringLiteral("dono"));
         },
         false},
    };
    for (const auto& road : roads) {
        const QString name = QStringLiteral("%1-%2").arg(qEnvironmentVariable(kFontsAloneVariable),
                                                          QString::fromLatin1(road.Name));
        SCOPED_TRACE(name.toStdString());
        auto page = TextPage(text, QStringLiteral("Arial"));
        const auto largePage = TextPage(large, QStringLiteral("Arial"));
        auto* big = static_cast<TppDrawText*>(largePage->GetDrawCommandForIndex(0));
        big->SetTop(60000);
        big->SetHeight(25000);
        big->GetFont()->SetSize(40);
        big->SetParent(page.get());
        const std::optional<TPdfReadBack> back = WriteAndReadBack(name, page.get(), road);
        if (!back)
            GTEST_SKIP() << "poppler-utils is not installed";
        const QString& fileName = back->FileName;
        const QString& fonts = back->Fonts;
        EXPECT_EQ(back->Text.simplified(), text + u' ' + large);
        // Every font but a named simple one is embedded, and the lacking
        // characters' face is there in its own outlines.
        const bool named = QLatin1String(road.Name) == QLatin1String("named");
        for (const QString& line : fonts.split(u'\n').mid(2, -1)) {
            if (!line.isEmpty() && !(named && line.contains(QStringLiteral(" TrueType ")))) {
                EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral(" yes +(yes|no) +(yes|no) "))))
                    << line.toStdString();
            }
        }
        if (forAll.Font) {
            const TFontOutlineMetric& shown = forAll.Font->Face().Metrics();
            const QString kind = shown.CffOutlines ? QStringLiteral("CID Type 0C") : QStringLiteral("CID TrueType");
            EXPECT_TRUE(fonts.contains(QRegularExpression(
                QStringLiteral("(\\+|^)%1\\S* +%2 +Identity-H +yes ").arg(QString(shown.FamilyName).remove(u' '), kind),
                QRegularExpression::MultilineOption)))
                << fonts.toStdString();
        }
        // Drawn by poppler, the large line ends where the screen ends it;
        // the screen rounds each advance to whole pixels, half a pixel at
        // most for each of the line's ten characters.
        const QString png = WriteReferencePng(*page, TestOutput::FilePath(name + QStringLiteral(".screen.png")));
        const QString stem = TestOutput::FilePath(name + QStringLiteral(".poppler"));
        if (RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"),
                                                 QStringLiteral("-singlefile"), QStringLiteral("-y"), QStringLiteral("220"),
                                                 QStringLiteral("-H"), QStringLiteral("100"), fileName, stem})
                .ExitCode != 0)
            continue;
        const QImage screen = QImage(png).copy(0, 220, 794, 100);
        ASSERT_TRUE(screen.save(png));
        const auto [screenFirst, screenLast] = InkColumns(png);
        const auto [pdfFirst, pdfLast] = InkColumns(stem + QStringLiteral(".png"));
        ASSERT_GT(screenLast, screenFirst);
        EXPECT_NEAR(pdfFirst, screenFirst, 2);
        EXPECT_NEAR(pdfLast, screenLast, 5);
    }
}

// A character Arial's face lacks, under a fontconfig that offers for it
// only a face of TrueType outlines, only faces of CFF outlines, only a
// CID-keyed CFF face whose character ids are not its glyph ids, or none.
TEST(PDFFont, ACharacterTheFaceLacksPrintsFromTheFaceTheScreenMeasuredItWith)
{
    if (qEnvironmentVariableIsSet(kFontsAloneVariable)) {
        ExpectTheScreensFallbackFacesPrinted();
        return;
    }
    std::vector<TFontOffer> offers = FallbackFontOffers();
    offers.push_back({QStringLiteral("cid"), {offers.front().Folders.front(), TestOutput::DataPath(QStringLiteral("fonts"))}});
    ExpectPassedUnderEachOffer(QStringLiteral("PDFFont.ACharacterTheFaceLacksPrintsFromTheFaceTheScreenMeasuredItWith"),
                               kFontsAloneVariable, offers);
}

// One face and style in two character sets on one page are two PDF fonts,
// each with its own encoding: every text prints as typed.
TEST(PDFFont, OneFaceInTwoCharacterSetsPrintsEachTextAsTyped)
{
    auto page = TextPage(QStringLiteral("Preço: 5 €"), QStringLiteral("Liberation Sans"));
    const struct {
        const char* Text;
        uint8_t Charset;
    } later[] = {{"Cena: ő Ł", EASTEUROPE_CHARSET}, {"Цена: Жук", RUSSIAN_CHARSET}};
    std::vector<std::unique_ptr<TppPage>> pages;
    for (const auto& text : later) {
        pages.push_back(TextPage(QString::fromUtf8(text.Text), QStringLiteral("Liberation Sans")));
        auto* command = static_cast<TppDrawText*>(pages.back()->GetDrawCommandForIndex(0));
        command->GetFont()->SetCharset(text.Charset);
        command->SetTop(40000 * int32_t(pages.size()));
        command->SetParent(page.get());
    }
    const QString fileName = TestOutput::FilePath(QStringLiteral("two-charsets.pdf"));
    WritePdf(fileName, {page.get()});
    ExpectQpdfClean(fileName);
    const TToolResult shown = RunTool(QStringLiteral("pdftotext"), {fileName, QStringLiteral("-")});
    const QString fonts = FontList(fileName);
    if (!shown.Found || fonts.isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    EXPECT_EQ(shown.Output.simplified().toStdString(), "Preço: 5 € Cena: ő Ł Цена: Жук");
    auto fontsOf = [&fonts](const char* aKind) {
        return fonts.count(QRegularExpression(QString::fromLatin1(aKind), QRegularExpression::MultilineOption));
    };
    EXPECT_EQ(fontsOf("^\\S+ +TrueType +WinAnsi "), 1) << fonts.toStdString();
    EXPECT_EQ(fontsOf("^\\S+ +TrueType +Custom "), 2) << fonts.toStdString();
}

// The dingbats of a check box keep the codes the face was built with, which
// WinAnsiEncoding has no names for.
TEST(PDFFont, TheDingbatsOfACheckBoxKeepTheFacesOwnEncoding)
{
    auto page = TextPage(QStringLiteral("x"), QStringLiteral("Arial"));
    auto* check = static_cast<TppDrawText*>(page->GetDrawCommandForIndex(0));
    check->SetWidth(6000);
    check->SetHeight(6000);
    check->SetFormField(true);
    check->SetFormFieldType(fftCheck);
    const QString fileName = TestOutput::FilePath(QStringLiteral("type1-dingbats.pdf"));
    WritePdf(fileName, {page.get()});
    ExpectQpdfClean(fileName);
    const QString file = QString::fromLatin1(ReadFile(fileName));
    const QRegularExpressionMatch dictionary =
        QRegularExpression(QStringLiteral("(\\d+) 0 obj\r\n<< /Type /Font\r\n/Subtype /Type1\r\n/Name /ZapfDingbats\r\n"))
            .match(file);
    ASSERT_TRUE(dictionary.hasMatch());
    EXPECT_EQ(EncodingOf(file, dictionary.captured(1).toInt()), QStringLiteral("<< /Type /Encoding\r\n>>"));
    const QString fonts = FontList(fileName);
    if (!fonts.isEmpty()) {
        EXPECT_TRUE(fonts.contains(QRegularExpression(QStringLiteral("ZapfDingbats +Type 1 +ZapfDingbats +no"))))
            << fonts.toStdString();
    }
}

// Where the first word the text holds ends, in points from the left; -1
// without pdftotext or the word.
double WordEnd(const QString& aPdf, const QString& aWord)
{
    const TToolResult words = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), aPdf, QStringLiteral("-")});
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("<word xMin=\"[-0-9.]+\" yMin=\"[-0-9.]+\" xMax=\"([-0-9.]+)\"[^>]*>%1</word>")
                               .arg(QRegularExpression::escape(aWord)))
            .match(words.Output);
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

// A report's own face of CFF outlines prints in that face, embedded, on
// every road to a PDF file and in every kind of text: a line, a turned text
// and a justified memo. Right-aligned, the line ends at its box's edge,
// which only the widths the screen measured it with give.
TEST(PDFFont, AReportsOwnCffFaceIsEmbeddedOnEveryRoad)
{
    const QString line = QStringLiteral("Proposta nº 7 — preço à vista");
    const QString turned = QStringLiteral("Ângulo reto");
    const QString memoLines[] = {QStringLiteral("Serviços conforme o edital"), QStringLiteral("da licitação, em 30 dias.")};
    const TPdfRoad roads[] = {
        {"plain", [](TppPDFSettings&) {}, false},
        {"subset", [](TppPDFSettings& s) { s.SetEmbedFontOptions({efAllFonts, efUseSubset}); }, false},
        {"whole", [](TppPDFSettings& s) { s.SetEmbedFontOptions({efAllFonts}); }, false},
        {"archive", [](TppPDFSettings&) {}, true},
        {"encrypted",
         [](TppPDFSettings& s) {
             s.GetEncryptSettings()->SetEnabled(true);
             s.GetEncryptSettings()->SetOwnerPassword(QStringLiteral("dono"));
         },
         false},
        {"unicode", [](TppPDFSettings& s) { s.SetFontEncoding(feUnicode); }, false},
    };
    const struct {
        const char* Family;
        TFontStyles Style;
    } faces[] = {{"URW Bookman", {}}, {"C059", {fsBold}}};
    for (const auto& face : faces) {
        const QString family = QString::fromLatin1(face.Family);
        TFont font;
        font.SetName(family);
        if (!IsFontInstalled(family) || !font.Instance()->Face().Metrics().CffOutlines)
            GTEST_SKIP() << "fonts-urw-base35 is not installed";
        for (const auto& road : roads) {
            const QString name = QStringLiteral("cff-%1-%2").arg(QString(family).remove(u' '), QLatin1String(road.Name));
            SCOPED_TRACE(name.toStdString());
            auto page = TextPage(line, family, face.Style);
            static_cast<TppDrawText*>(page->GetDrawCommandForIndex(0))->SetAlignment(taRightJustify);
            const auto turnedPage = TextPage(turned, family, face.Style);
            auto* turnedText = static_cast<TppDrawText*>(turnedPage->GetDrawCommandForIndex(0));
            turnedText->SetTop(60000);
            turnedText->SetWidth(30000);
            turnedText->SetHeight(60000);
            turnedText->SetAngle(90);
            turnedText->SetParent(page.get());
            const auto memoPage = TextPage(QString(), family, face.Style);
            auto* memo = static_cast<TppDrawText*>(memoPage->GetDrawCommandForIndex(0));
            memo->SetTop(140000);
            memo->SetWidth(120000);
            memo->SetHeight(20000);
            memo->SetIsMemo(true);
            memo->SetWordWrap(true);
            memo->SetTextAlignment(taFullJustified);
            for (const QString& memoLine : memoLines)
                memo->GetWrappedText()->Add(memoLine);
            memo->SetParent(page.get());
            const std::optional<TPdfReadBack> back = WriteAndReadBack(name, page.get(), road);
            if (!back)
                GTEST_SKIP() << "poppler-utils is not installed";
            const QString& fileName = back->FileName;
            const QString& fonts = back->Fonts;
            const QString text = back->Text.simplified();
            for (const QString& piece : {line, turned, memoLines[0], memoLines[1]})
                EXPECT_TRUE(text.contains(piece)) << piece.toStdString() << " in " << text.toStdString();
            // One font, the face's own, embedded; no other face stands in.
            const QStringList fontLines = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
            EXPECT_EQ(fontLines.size(), 1) << fonts.toStdString();
            EXPECT_TRUE(fonts.contains(QRegularExpression(
                QStringLiteral("(\\+|^)%1\\S* +CID Type 0C +Identity-H +yes ").arg(QString(family).remove(u' ')),
                QRegularExpression::MultilineOption)))
                << fonts.toStdString();
            // The line's box ends 190 mm from the page's left edge.
            EXPECT_NEAR(WordEnd(fileName, QStringLiteral("vista")), 190 / 25.4 * 72, 1.5);
        }
    }
}

TEST(PDFFont, FontNamesFollowTheirRules)
{
    const struct {
        const char* Name;
        TFontStyles Style;
        bool TrueType;
        const char* Expected;
    } cases[] = {
        {"Times New Roman", {fsBold}, true, "TimesNewRoman,Bold"},
        {"Courier New", {}, true, "CourierNew"},
        {"arial black", {}, true, "ArialBlack"},
        {"Font (Old) [x]", {fsBold, fsItalic}, true, "Font#28Old#29x,BoldItalic"},
        {"Arial", {fsItalic}, true, "Arial,Italic"},
        {"Courier", {fsItalic}, false, "Courier-Oblique"},
        {"Wingdings", {}, false, "ZapfDingbats"},
        {"Symbol", {}, false, "Times-Roman"},
        {"Arial", {fsBold, fsItalic}, false, "Helvetica-BoldOblique"},
    };
    for (const auto& c : cases) {
        TFont font;
        font.SetName(QString::fromLatin1(c.Name));
        font.SetStyle(c.Style);
        EXPECT_EQ(TppPDFUtils::ProcessFontName(font, c.TrueType), QString::fromLatin1(c.Expected)) << c.Name;
    }
    EXPECT_EQ(TppPDFUtils::ProcessText(QStringLiteral("a(b)\\c")), QStringLiteral("a\\(b\\)\\\\c"));
}

} // namespace
