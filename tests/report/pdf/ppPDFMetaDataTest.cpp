/*
 * Checks the PDF/A output of the report's PDF device, both in the bytes it writes and through
 * outside tools. Five of the tests build a page, write it with WritePdf and hand the finished file
 * to ExpectArchiveRulesKept, most after a qpdf check and searches of the raw bytes or the output
 * of the poppler tools. The other two write no PDF and call the metadata, device and profile code
 * directly. Tests share no state and each writes under its own file names. Where a font or tool is
 * absent, a test skips itself or leaves out the checks that need it.
 */
#include "platform/graphics/FontMap.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPage.h"
#include "report/pdf/ppPDFDevice.h"
#include "report/pdf/ppPDFMetaData.h"
#include "tests/report/pdf/PdfTestSupport.h"
#include "tests/support/TestOutput.h"

#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Puts one text of size 11 on the page and returns it so that the caller can add a link, form
// field or character set before the page is written. Left, width and height are fixed, so callers
// keep texts apart through aTop alone: with a height of 6000, steps of 10000 leave no overlap. No
// caller deletes the returned pointer; the text is tied to the page through SetParent.
TppDrawText* AddMetaText(TppPage& aPage, int32_t aTop, const QString& aFontName, const QString& aText)
{
    auto* text = new TppDrawText(nullptr);
    text->SetLeft(20000);
    text->SetTop(aTop);
    text->SetWidth(150000);
    text->SetHeight(6000);
    text->GetFont()->SetName(aFontName);
    text->GetFont()->SetSize(11);
    text->SetText(aText);
    text->SetParent(&aPage);
    return text;
}

// Texts in three families, links of every kind and two form fields.
std::unique_ptr<TppPage> ArchivePage()
{
    auto page = MakePdfPage(1);
    AddMetaText(*page, 20000, QStringLiteral("Arial"), QStringLiteral("Proposta de preços nº 12/2026 – Água & Cia"));
    AddMetaText(*page, 30000, QStringLiteral("Times New Roman"), QStringLiteral("Condições: pagamento em 30 dias"));
    AddMetaText(*page, 40000, QStringLiteral("Courier New"), QStringLiteral("Código 000123 R$ 1.234,56"));
    AddMetaText(*page, 50000, QStringLiteral("Arial"), QStringLiteral("www.example.com"))
        ->SetHyperlink(QStringLiteral("www.example.com"));
    // Of the three links set on this page, the archive test expects two to be printed and no
    // /Launch in the file. Adding or removing a link here changes that count. The scheme is in
    // capitals, so it also has to be recognised whatever its case.
    AddMetaText(*page, 60000, QStringLiteral("Arial"), QStringLiteral("anexo.pdf"))
        ->SetHyperlink(QStringLiteral("FILE:///tmp/anexo.pdf"));
    AddMetaText(*page, 70000, QStringLiteral("Arial"), QStringLiteral("Página 1"))->SetHyperlink(QStringLiteral("1"));
    // The archive holds no /Widget, so a field's content has to survive as ordinary page text. The
    // test looks for this very string in the pdftotext output.
    TppDrawText* field = AddMetaText(*page, 80000, QStringLiteral("Arial"), QStringLiteral("Valor do lance 987,65"));
    field->SetFormField(true);
    field->SetFormFieldType(fftText);
    TppDrawText* check = AddMetaText(*page, 90000, QStringLiteral("Arial"), QStringLiteral("S"));
    check->SetWidth(6000);
    check->SetFormField(true);
    check->SetFormFieldType(fftCheckInBox);
    return page;
}

// Writes the same page once per font encoding, with settings that conflict with an archive, and
// checks what was kept and what was dropped.
TEST(PDFArchive, FilesKeepTheArchiveRulesInBothEncodings)
{
    for (const TppFontEncoding encoding : {feAnsi, feUnicode}) {
        const QString name = encoding == feAnsi ? QStringLiteral("pdfa-ansi.pdf") : QStringLiteral("pdfa-unicode.pdf");
        SCOPED_TRACE(name.toStdString());
        TppPDFSettings settings;
        settings.SetFontEncoding(encoding);
        // The document texts carry what is awkward in XML: markup characters here, a control
        // character in the author and a line break in the subject. The space after \x01 also ends
        // the hex escape.
        settings.SetTitle(QStringLiteral("Água & Cia <Ltda>"));
        settings.SetAuthor(QStringLiteral("Fornecedor\x01 Ltda"));
        settings.SetSubject(QStringLiteral("Pregão 12/2026\r\nLote 1"));
        settings.SetKeywords(QStringLiteral("proposta, preços"));
        settings.SetCreator(QStringLiteral("Velmira"));
        // What an archive cannot hold is asked for, and left out.
        settings.GetEncryptSettings()->SetEnabled(true);
        settings.GetEncryptSettings()->SetUserPassword(QStringLiteral("leitor"));
        settings.SetEmbedFontOptions({efUseSubset});
        const auto page = ArchivePage();
        const QString fileName = TestOutput::FilePath(name);
        WritePdf(fileName, {page.get()}, &settings, true);
        const QByteArray file = ReadFile(fileName);
        EXPECT_FALSE(file.contains("/Encrypt"));
        EXPECT_FALSE(file.contains("/Launch"));
        EXPECT_FALSE(file.contains("/Widget"));
        // The byte searches match the writer's exact spacing, here two blanks after the bracket,
        // so a change of layout fails them even if the PDF means the same.
        EXPECT_TRUE(file.contains("/ID[  <"));
        EXPECT_TRUE(file.contains("/MarkInfo << /Marked true >>"));
        // Two links, each printed.
        EXPECT_EQ(file.count("/F 4\r\n"), 2);
        // Subsets only with the ANSI encoding.
        EXPECT_EQ(QRegularExpression(QStringLiteral("/BaseFont /[A-Y]{6}\\+")).match(QString::fromLatin1(file)).hasMatch(),
                  encoding == feAnsi);
        ExpectQpdfClean(fileName);
        const TToolResult fonts = RunTool(QStringLiteral("pdffonts"), {fileName});
        if (fonts.Found) {
            // pdffonts prints a heading and a row of dashes first, and mid(2) drops both. One row
            // is left for each font, three for the three families on the page. In a row the three
            // yes/no columns before the object number are embedded, subset and Unicode map: "yes
            // no yes 12 0" passes, while "no yes yes 12 0" fails because the font is not embedded.
            const QStringList rows = fonts.Output.split(u'\n', Qt::SkipEmptyParts).mid(2);
            EXPECT_EQ(rows.size(), 3) << fonts.Output.toStdString();
            for (const QString& row : rows)
                EXPECT_TRUE(row.contains(QRegularExpression(QStringLiteral("\\s+yes\\s+(yes|no)\\s+(yes|no)\\s+\\d+"))))
                    << row.toStdString();
        }
        // The dash makes pdftotext write to standard output, where RunTool can collect it.
        const TToolResult text = RunTool(QStringLiteral("pdftotext"), {fileName, QStringLiteral("-")});
        if (text.Found) {
            EXPECT_TRUE(text.Output.contains(QStringLiteral("Valor do lance 987,65")));
            EXPECT_TRUE(text.Output.contains(QStringLiteral("Água & Cia")));
        }
        ExpectArchiveRulesKept(fileName);
    }
}

// Texts in every character set, each in a font of its own set, print as
// typed in an archive, in embedded fonts that keep its rules; so does a
// character the face lacks, drawn from a face that has it.
TEST(PDFArchive, EveryCharacterSetPrintsAsTyped)
{
    // The Japanese characters in the last text are expected to be drawn from this face, which the
    // check on the pdffonts output further down names.
    if (!IsFontInstalled(QStringLiteral("WenQuanYi Micro Hei")))
        GTEST_SKIP() << "fonts-wqy-microhei is not installed";
    const struct {
        uint8_t Charset;
        const char* Text;
    } texts[] = {
        {ANSI_CHARSET, "Proposta: Preço à vista € 5"},
        {EASTEUROPE_CHARSET, "Cena: Żółć, Šťáva, Řež ő Ł"},
        {RUSSIAN_CHARSET, "Цена: Жук, Ёлка № 7"},
        {GREEK_CHARSET, "Τιμή: Ωμέγα, Δέλτα, μ 5"},
        {TURKISH_CHARSET, "Fiyat: Ğ ğ İ ı Ş ş ç"},
        {BALTIC_CHARSET, "Kaina: ąčęėįšųūž Ų"},
        {DEFAULT_CHARSET, "Preço 価格 100"},
    };
    for (const TppFontEncoding encoding : {feAnsi, feUnicode}) {
        // Together with the encodings this gives four files, each named after its combination:
        // subset or whole, ANSI or Unicode.
        for (const TppPDFEmbedFontOptions& options : {TppPDFEmbedFontOptions{efUseSubset}, TppPDFEmbedFontOptions{}}) {
            const QString name = QStringLiteral("pdfa-charsets-%1-%2.pdf")
                                     .arg(encoding == feAnsi ? QStringLiteral("ansi") : QStringLiteral("unicode"))
                                     .arg(options.Contains(efUseSubset) ? QStringLiteral("subset") : QStringLiteral("whole"));
            SCOPED_TRACE(name.toStdString());
            auto page = MakePdfPage(1);
            // The position in the array sets the height on the page: the first text is at 20000
            // and the seventh at 20000 + 10000 * 6 = 80000. All ask for Arial, and only the
            // character set differs.
            for (const auto& t : texts)
                AddMetaText(*page, 20000 + 10000 * int32_t(&t - texts), QStringLiteral("Arial"), QString::fromUtf8(t.Text))
                    ->GetFont()
                    ->SetCharset(t.Charset);
            TppPDFSettings settings;
            settings.SetFontEncoding(encoding);
            settings.SetEmbedFontOptions(options);
            const QString fileName = TestOutput::FilePath(name);
            WritePdf(fileName, {page.get()}, &settings, true);
            ExpectQpdfClean(fileName);
            const TToolResult shown = RunTool(QStringLiteral("pdftotext"), {fileName, QStringLiteral("-")});
            const TToolResult fonts = RunTool(QStringLiteral("pdffonts"), {fileName});
            // GTEST_SKIP returns from the whole test, so without the tools only the first
            // combination is written and checked with qpdf.
            if (!shown.Found || !fonts.Found)
                GTEST_SKIP() << "poppler-utils is not installed";
            // The list's contains compares whole elements, so each text must come out alone on its
            // line, exactly as typed, and not merely as part of a longer one.
            const QStringList lines = shown.Output.split(u'\n', Qt::SkipEmptyParts);
            for (const auto& t : texts)
                EXPECT_TRUE(lines.contains(QString::fromUtf8(t.Text))) << t.Text << "\n" << shown.Output.toStdString();
            const QStringList rows = fonts.Output.split(u'\n', Qt::SkipEmptyParts).mid(2);
            // Without a row the loop below would pass with nothing checked.
            EXPECT_FALSE(rows.isEmpty());
            for (const QString& row : rows)
                EXPECT_TRUE(row.contains(QRegularExpression(QStringLiteral("\\s+yes\\s+(yes|no)\\s+(yes|no)\\s+\\d+"))))
                    << row.toStdString();
            EXPECT_TRUE(fonts.Output.contains(QStringLiteral("WenQuanYi"))) << fonts.Output.toStdString();
            ExpectArchiveRulesKept(fileName);
        }
    }
}

// Pins the XMP packet line by line, then the date format and the character rules it is built on.
// An added or moved line shifts the indexes used here.
TEST(PDFArchive, PacketIsFortyFiveLinesWithTheTextsEscaped)
{
    TppPDFSettings settings;
    TppPDFMetaData metadata;
    // The metadata keeps a pointer to the settings and reads them on each XMPPacket call, which is
    // why the title set further down shows up in the second packet. The settings must outlive it.
    metadata.PDFSettings = &settings;
    metadata.CreationDate = QDateTime(QDate(2024, 1, 31), QTime(15, 45), QTimeZone(-3 * 3600));
    QByteArray packet = metadata.XMPPacket();
    QList<QByteArray> lines = packet.split('\n');
    // Each of the 45 lines ends with a line feed, so the split yields a 46th, empty element. This
    // is an ASSERT because the code below indexes the list.
    ASSERT_EQ(lines.size(), 46);
    EXPECT_TRUE(lines[45].isEmpty());
    for (int i = 0; i < 45; ++i)
        EXPECT_TRUE(lines[i].endsWith('\r')) << i;
    // The three bytes EF BB BF are the byte order mark in UTF-8, which tells a reader the packet's
    // encoding.
    EXPECT_EQ(lines[0], QByteArray("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\r"));
    // Blank lines like these are the padding XMP allows so that a packet can be edited in place,
    // and the "w" in the closing line marks it as writable.
    EXPECT_EQ(lines[24], QByteArray(100, ' ') + '\r');
    EXPECT_EQ(lines[43], QByteArray(100, ' ') + '\r');
    EXPECT_EQ(lines[44], QByteArray("<?xpacket end=\"w\"?>\r"));
    // Texts left empty give empty elements.
    EXPECT_EQ(lines[9], QByteArray("<pdf:Keywords></pdf:Keywords>\r"));
    EXPECT_EQ(lines[13], QByteArray("<xmp:CreatorTool></xmp:CreatorTool>\r"));
    // The time was given without seconds, yet they are written as 00. The offset of -10800 seconds
    // becomes -03:00.
    EXPECT_EQ(lines[14], QByteArray("<xmp:CreateDate>2024-01-31T15:45:00-03:00</xmp:CreateDate>\r"));
    EXPECT_EQ(lines[20], QByteArray("<dc:creator><rdf:Seq><rdf:li></rdf:li></rdf:Seq></dc:creator>\r"));

    settings.SetTitle(QStringLiteral("A&B <ç>"));
    packet = metadata.XMPPacket();
    EXPECT_TRUE(packet.contains("<rdf:li xml:lang=\"x-default\">A&amp;B &lt;\xC3\xA7&gt;</rdf:li></rdf:Alt></dc:title>"));

    // Offsets are in seconds. Zero must give +00:00 rather than Z, and a negative offset with a
    // half hour must carry its sign once: -(10800 + 1800) = -12600 gives -03:30. Likewise 19800 =
    // 5 * 3600 + 1800 gives +05:30.
    const struct {
        int Offset;
        const char* Expected;
    } zones[] = {{3600, "+01:00"}, {0, "+00:00"}, {-(3 * 3600 + 1800), "-03:30"}, {19800, "+05:30"}};
    for (const auto& z : zones) {
        const QDateTime date(QDate(2024, 6, 1), QTime(8, 5, 9), QTimeZone(z.Offset));
        EXPECT_EQ(TppPDFMetaData::FormatDate(date), QStringLiteral("2024-06-01T08:05:09") + QLatin1String(z.Expected));
    }
    // Control characters XML cannot hold go; tab, line breaks and
    // characters beyond the basic plane stay.
    EXPECT_EQ(TppPDFMetaData::XMLCharacters(QStringLiteral("a\x01\tb\x1F\nc\uFFFE\U0001F600")),
              QStringLiteral("a\tb\nc\U0001F600"));
    // An XML parser turns a plain CR LF into a single LF, so the carriage return is written as a
    // character reference to survive reading.
    EXPECT_EQ(TppPDFMetaData::XMLText(QStringLiteral("x\r\ny")), QByteArray("x&#xD;\ny"));
}

// Uses an empty page so that no font or image takes an object number, and the numbers 4, 5 and 6
// below can be fixed. The archive is asked for through the settings here.
TEST(PDFArchive, ArchiveObjectsFollowTheGraphicsStateInOrder)
{
    const auto page = MakePdfPage(1);
    const QString fileName = TestOutput::FilePath(QStringLiteral("pdfa-empty.pdf"));
    TppPDFSettings settings;
    settings.SetPDFA(true);
    WritePdf(fileName, {page.get()}, &settings);
    const QByteArray file = ReadFile(fileName);
    // Information 1, procedure set 2, graphics state 3, then metadata,
    // output intent and its profile.
    const qsizetype metadata = file.indexOf("4 0 obj\r\n<<\r\n/Type /Metadata\r\n/Subtype /XML\r\n/Length ");
    // indexOf gives -1 when nothing is found, and the offsets below all start from this one.
    ASSERT_GT(metadata, 0);
    // Both "stream\r\n" and "/Length " are 8 bytes long, hence the + 8 here and below. The packet
    // ends with its own line break, and the one before endstream is not part of it, so it stays
    // out of the length.
    const qsizetype start = file.indexOf("stream\r\n", metadata) + 8;
    const qsizetype end = file.indexOf("\r\nendstream", start);
    const QByteArray packet = file.mid(start, end - start);
    EXPECT_TRUE(packet.endsWith("<?xpacket end=\"w\"?>\r\n"));
    // The length fills a field of 9 characters, padded with blanks on the right: a size of 3210
    // would be written as 3210 and five blanks.
    const QByteArray length = file.mid(file.indexOf("/Length ", metadata) + 8, 9);
    EXPECT_EQ(length, QByteArray::number(packet.size()).leftJustified(9, ' '));
    EXPECT_TRUE(file.contains("5 0 obj\r\n<<\r\n/Type /OutputIntent\r\n/S /GTS_PDFA1\r\n/DestOutputProfile 6 0 R\r\n"
                              "/OutputConditionIdentifier (sRGB IEC61966-2.1)\r\n>>\r\nendobj\r\n"));
    // The profile must appear in the file byte for byte, uncompressed. /N 3 is its number of
    // colour components.
    const QByteArray profile = ppSRGBProfile();
    EXPECT_TRUE(file.contains("6 0 obj\r\n<<\r\n/N 3\r\n/Length " +
                              QByteArray::number(profile.size()).leftJustified(9, ' ') + "\r\n>>\r\nstream\r\n" +
                              profile + "\r\nendstream\r\nendobj\r\n"));
    EXPECT_TRUE(file.contains("/Metadata 4 0 R\r\n/OutputIntents [5 0 R]\r\n/MarkInfo << /Marked true >>\r\n"));
    // The information dictionary carries the same date as the metadata.
    EXPECT_TRUE(file.contains("/CreationDate <"));
    ExpectQpdfClean(fileName);
    ExpectArchiveRulesKept(fileName);
}

// The device has to be found by its name, and the profile it relies on has to be a whole ICC
// profile.
TEST(PDFArchive, TheArchiveDeviceIsNamedPDFA)
{
    ASSERT_EQ(FindDeviceClass(QStringLiteral("PDFA")), TppPDFADevice::ClassInfo());
    TppPDFADevice device(nullptr);
    EXPECT_EQ(device.DefaultExt(), QStringLiteral("pdf"));
    EXPECT_EQ(device.DefaultExtFilter(), QStringLiteral("PDF/A files|*.pdf"));
    EXPECT_EQ(device.DeviceDescription(0), QStringLiteral("PDF/A Arquivo"));
    // The profile it embeds is the program's resource.
    const QByteArray profile = ppSRGBProfile();
    // An ICC header has the signature acsp at byte 36 and the size of the whole profile in its
    // first four bytes, high byte first. A cut or padded resource would fail the size check.
    EXPECT_EQ(profile.mid(36, 4), QByteArray("acsp"));
    EXPECT_EQ(qFromBigEndian<uint32_t>(profile.constData()), uint32_t(profile.size()));
    QFile out(TestOutput::FilePath(QStringLiteral("vysRGB.icc")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(profile);
}

// A face with CFF outlines is embedded as it is, and the archive's rules hold.
TEST(PDFArchive, AFaceWithCffOutlinesIsEmbeddedWithinTheRules)
{
    const TToolResult list = RunTool(QStringLiteral("fc-list"), {QStringLiteral(":fontformat=CFF"), QStringLiteral("family")});
    // fc-list prints one line per font, with alternative family names separated by commas. From
    // "Foo,Foo Light" this takes "Foo". Empty output gives an empty name, and the test skips.
    const QString family = list.Output.section(u'\n', 0, 0).section(u',', 0, 0).trimmed();
    if (family.isEmpty())
        GTEST_SKIP() << "no CFF font is installed";
    auto page = MakePdfPage(1);
    AddMetaText(*page, 20000, family, QStringLiteral("Proposta"));
    const QString fileName = TestOutput::FilePath(QStringLiteral("pdfa-cff.pdf"));
    WritePdf(fileName, {page.get()}, nullptr, true);
    ExpectArchiveRulesKept(fileName);
}

// A symbolic face (Marlett's glyphs sit behind the symbol code page) gets
// no /Encoding in an archive, in either font encoding; a text face keeps
// its own.
TEST(PDFArchive, ASymbolicTrueTypeFaceHasNoEncoding)
{
    // The name alone does not decide: the face that the font resolves to must be both symbolic and
    // TrueType for the test to mean anything.
    TFont marlett;
    marlett.SetName(QStringLiteral("Marlett"));
    if (!(marlett.Instance()->Face().Metrics().Symbol && marlett.Instance()->Face().Metrics().TrueTypeOutlines))
        GTEST_SKIP() << "no symbolic TrueType Marlett is installed";
    for (const TppFontEncoding encoding : {feAnsi, feUnicode}) {
        TppPDFSettings settings;
        settings.SetFontEncoding(encoding);
        auto page = MakePdfPage(1);
        AddMetaText(*page, 20000, QStringLiteral("Marlett"), QStringLiteral("abc"))->GetFont()->SetCharset(SYMBOL_CHARSET);
        AddMetaText(*page, 30000, QStringLiteral("Arial"), QStringLiteral("Proposta"));
        const QString fileName = TestOutput::FilePath(encoding == feAnsi ? QStringLiteral("pdfa-symbol-ansi.pdf")
                                                                         : QStringLiteral("pdfa-symbol-unicode.pdf"));
        WritePdf(fileName, {page.get()}, &settings, true);
        const QByteArray file = ReadFile(fileName);
        // Each simple TrueType font's name, and whether it names an encoding.
        const QRegularExpression font(
            QStringLiteral("/Subtype /TrueType\\r\\n/Name /(?:[A-Y]{6}\\+)?(\\w+)\\r\\n([^>]*)>>"));
        // Capture 1 is the font name without a subset prefix, capture 2 the rest of its dictionary
        // up to the closing brackets. Each match goes to one list or the other, depending on
        // whether /Encoding occurs in that rest.
        QStringList encoded;
        QStringList plain;
        for (const QRegularExpressionMatch& match : font.globalMatch(QString::fromLatin1(file)))
            (match.captured(2).contains(QStringLiteral("/Encoding")) ? encoded : plain) << match.captured(1);
        // Comparing whole lists also fixes the count: Marlett must appear exactly once, and as a
        // simple TrueType font even with the Unicode encoding.
        EXPECT_EQ(plain, QStringList{QStringLiteral("Marlett")}) << int(encoding);
        // Arial is a composite font with Unicode text.
        EXPECT_EQ(encoded, encoding == feAnsi ? QStringList{QStringLiteral("Arial")} : QStringList()) << int(encoding);
        ExpectQpdfClean(fileName);
        ExpectArchiveRulesKept(fileName);
    }
}

} // namespace
