/*
 * Tests the PDF device through the life of a job: settings and file name are assigned, StartJob
 * opens it, ReceivePage takes the pages in turn, and EndJob or CancelJob closes it. The checks
 * range from the exact bytes and offsets of a small file to reuse of a device, splitting into
 * several files, and exports that are refused, cancelled or run out of space. Between them stand
 * tests of the text, date and number formatting that the written bytes depend on. Where an
 * external reader is installed, its view of the file is compared too.
 */
#include "platform/core/TypInfo.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPage.h"
#include "report/pdf/ppPDFDevice.h"
#include "report/pdf/ppPDFObject.h"
#include "report/pdf/ppPDFUtils.h"
#include "tests/report/pdf/PdfTestSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestOutput.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>

namespace {

// The byte offset of "N 0 obj" in the file.
qsizetype ObjectOffset(const QByteArray& aFile, int32_t aNumber)
{
    // The leading line end keeps "1 0 obj" from being found inside "11 0 obj", and adding 2 steps
    // over it. A missing object gives -1 + 2 = 1, an offset inside the header that no entry can
    // hold.
    return aFile.indexOf("\r\n" + QByteArray::number(aNumber) + " 0 obj\r\n") + 2;
}

TEST(PDFDevice, OnePageFileHasItsObjectsInOrderAndAnExactCrossReference)
{
    const QString fileName = TestOutput::FilePath(QStringLiteral("onepage.pdf"));
    auto page = MakePdfPage(1);
    WritePdf(fileName, {page.get()});
    const QByteArray file = ReadFile(fileName);

    EXPECT_TRUE(file.startsWith(QByteArray("%PDF-1.4\r\n%\x80\x81\x82\x83\r\n1 0 obj\r\n")));
    // The line end in front matters here as well: without it the search could stop at the end of
    // "startxref".
    const qsizetype xref = file.indexOf("\r\nxref\r\n") + 2;
    const QList<QByteArray> lines = file.mid(xref).split('\n');
    ASSERT_GE(lines.size(), 10);
    // Entry 0 is the head of the free list, so seven objects make a table of eight.
    EXPECT_EQ(lines[1], "0 8\r");
    EXPECT_EQ(lines[2], "0000000000 65535 f\r");
    for (int32_t number = 1; number <= 7; ++number) {
        // Splitting at the newline removed one byte, hence the 1 added back. Entries must be
        // exactly 20 bytes long because readers reach them by multiplication, not by scanning.
        EXPECT_EQ(lines[2 + number].size() + 1, 20) << "entry " << number;
        EXPECT_EQ(lines[2 + number].left(10).toLongLong(), ObjectOffset(file, number)) << "entry " << number;
    }
    EXPECT_EQ(ObjectOffset(file, 1), 17);
    // Information, procedure set, graphics state, page tree, content, page,
    // catalog.
    EXPECT_TRUE(file.mid(ObjectOffset(file, 1)).startsWith("1 0 obj\r\n<< /Creator <>\r\n/Title"));
    EXPECT_TRUE(file.mid(ObjectOffset(file, 4)).startsWith("4 0 obj\r\n<< /Type /Pages\r\n/Kids[\r\n6 0 R\r\n]"));
    EXPECT_TRUE(file.mid(ObjectOffset(file, 5)).startsWith("5 0 obj\r\n<< /Length "));
    EXPECT_TRUE(file.contains("/MediaBox [0 0 595 841.89022]\r\n"));
    EXPECT_TRUE(file.contains("/Contents 5 0 R\r\n"));
    EXPECT_TRUE(file.contains("trailer\r\n<< /Size 8\r\n/Info 1 0 R\r\n/Root 7 0 R\r\n>>\r\nstartxref\r\n" +
                              QByteArray::number(xref) + "\r\n%%EOF\r\n"));
    // Default settings as a report hands them: no identifier, no date.
    EXPECT_FALSE(file.contains("/ID"));
    EXPECT_FALSE(file.contains("/CreationDate"));
    ExpectQpdfClean(fileName);
}

TEST(PDFDevice, AReportWithoutPagesIsStillAValidFile)
{
    const QString fileName = TestOutput::FilePath(QStringLiteral("empty.pdf"));
    // No page is received at all, yet the page tree has to be written with an empty list of kids,
    // since the catalog refers to it.
    WritePdf(fileName, {});
    const QByteArray file = ReadFile(fileName);
    EXPECT_TRUE(file.contains("/Kids[\r\n]\r\n/Count 0\r\n"));
    ExpectQpdfClean(fileName);
}

TEST(PDFDevice, UniqueFilesCarryTheIdentifierAndTheCreationDate)
{
    const QString fileName = TestOutput::FilePath(QStringLiteral("unique.pdf"));
    TppPDFSettings settings;
    settings.SetUniqueFile(true);
    settings.SetTitle(QStringLiteral("Proposta (1) \\ Preço: 1.234,56 €"));
    settings.SetAuthor(QStringLiteral("Ana"));
    auto page = MakePdfPage(1);
    TppPDFDevice device(nullptr);
    // Assigned settings do not carry UniqueFile over; the device follows its own.
    device.SetPDFSettings(&settings);
    EXPECT_FALSE(device.GetAddFileID());
    // The flag is set on the device's own settings, which are then passed back through
    // SetPDFSettings; after that call the device reports that it adds an identifier.
    device.GetPDFSettings()->SetUniqueFile(true);
    device.SetPDFSettings(device.GetPDFSettings());
    EXPECT_TRUE(device.GetAddFileID());
    device.SetFileName(fileName);
    device.StartJob();
    device.ReceivePage(page.get());
    device.EndJob();

    const QByteArray file = ReadFile(fileName);
    // The identifier's text is written as hexadecimal digits, and a new file carries the same
    // value in both places.
    const QByteArray id = device.GetFileID().toLatin1().toHex();
    EXPECT_EQ(device.GetFileID().size(), 36);
    EXPECT_TRUE(file.contains("/ID[  <" + id + "> <" + id + "> ]\r\n"));
    EXPECT_TRUE(file.contains("/CreationDate <"));
    // The author is stored in hexadecimal as well: 41, 6e and 61 are the letters A, n and a.
    EXPECT_TRUE(file.contains("/Author <416e61>"));
    ExpectQpdfClean(fileName);
    const TToolResult info = RunTool(QStringLiteral("pdfinfo"), {fileName});
    if (!info.Found)
        GTEST_SKIP() << "pdfinfo is not installed";
    EXPECT_TRUE(info.Output.contains(QStringLiteral(" Proposta (1) \\ Preço: 1.234,56 €\n")))
        << info.Output.toStdString();
    EXPECT_TRUE(info.Output.contains(QStringLiteral(" Folioforge\n"))) << info.Output.toStdString();
}

TEST(PDFDevice, IsTheReportsFileDeviceNamedPDF)
{
    TClass deviceClass = FindDeviceClass(QStringLiteral("PDF"));
    ASSERT_EQ(deviceClass, TppPDFDevice::ClassInfo());
    // The producer hands file name and settings over by property name.
    TppPDFDevice device(nullptr);
    TppPDFSettings settings;
    settings.SetTitle(QStringLiteral("Proposta"));
    // Properties are found by their names at run time, so renaming one would still compile and
    // break only here and in the producer.
    SetObjectProp(&device, QStringLiteral("PDFSettings"), &settings);
    SetStrProp(&device, QStringLiteral("FileName"), QStringLiteral("/tmp/proposta.pdf"));
    EXPECT_EQ(device.GetPDFSettings()->GetTitle(), QStringLiteral("Proposta"));
    EXPECT_FALSE(device.GetAddFileID());
    EXPECT_EQ(device.GetFileName(), QStringLiteral("/tmp/proposta.pdf"));
    EXPECT_EQ(device.DefaultExt(), QStringLiteral("pdf"));
    EXPECT_EQ(device.DeviceDescription(0), QStringLiteral("PDF Arquivo"));
}

TEST(PDFDevice, APasswordNoReaderCouldTypeIsRefusedBeforeAnyFileExists)
{
    QTemporaryDir folder;
    TppPDFSettings settings;
    settings.GetEncryptSettings()->SetEnabled(true);
    settings.GetEncryptSettings()->SetUserPassword(QStringLiteral("senha中"));
    TppPDFDevice device(nullptr);
    device.SetPDFSettings(&settings);
    device.SetFileName(folder.filePath(QStringLiteral("secret.pdf")));
    // The refusal must come from StartJob, before a page is drawn and before anything is created
    // on disk.
    EXPECT_THROW(device.StartJob(), EPrintError);
    // Hidden files are listed too, so a temporary file left behind would also be noticed.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(PDFDevice, InformationTextsKeepEveryCharacter)
{
    EXPECT_EQ(TppPDFInfo::TextBytes(QString()), QByteArray());
    EXPECT_EQ(TppPDFInfo::TextBytes(QStringLiteral("A(b)")), QByteArray("A(b)"));
    // Anything beyond printable ASCII goes as UTF-16 with its mark.
    EXPECT_EQ(TppPDFInfo::TextBytes(QStringLiteral("é€")), QByteArray("\xFE\xFF\x00\xE9\x20\xAC", 6));
    // A line end is ASCII but not printable, so the whole text goes as UTF-16: 2 bytes for the
    // mark and 2 for each of three characters make 8. The length is given because the zero bytes
    // would otherwise end the string, and the literal is split so that b is not read as part of an
    // escape.
    EXPECT_EQ(TppPDFInfo::TextBytes(QStringLiteral("a\nb")), QByteArray("\xFE\xFF\x00" "a\x00\n\x00" "b", 8));
}

TEST(PDFDevice, CreationDatesCarryTheRealOffsetFromUtc)
{
    // Each date is 10:30 in its own zone, so only the suffix varies. The half-hour zones check the
    // minutes, and St. John's checks them below zero: -210 minutes must become -03'30, with one
    // sign for both parts.
    const struct {
        const char* Zone;
        QDate Date;
        const char* Expected;
    } cases[] = {
        {"UTC", {2026, 1, 15}, "D:20260115103000+00'00"},
        {"Asia/Kolkata", {2026, 1, 15}, "D:20260115103000+05'30"},
        {"America/Sao_Paulo", {2026, 1, 15}, "D:20260115103000-03'00"},
        // Summer time counts.
        {"Europe/Berlin", {2026, 7, 15}, "D:20260715103000+02'00"},
        {"America/St_Johns", {2026, 1, 15}, "D:20260115103000-03'30"},
    };
    for (const auto& c : cases) {
        const QDateTime date(c.Date, QTime(10, 30), QTimeZone(c.Zone));
        EXPECT_EQ(TppPDFInfo::FormatCreationDate(date), QString::fromLatin1(c.Expected)) << c.Zone;
    }
}

TEST(PDFUtils, NumbersAreWrittenWithAPointWhateverTheLocale)
{
    // The default locale belongs to the whole process. It is kept here and restored after the
    // loop, which uses EXPECT so that a failing case does not leave the test before that.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // Whole numbers keep one decimal, as in 612.0. Other values are cut to five decimals by
    // default, and -0.000001 rounds to zero and loses its sign.
    const struct {
        double Value;
        const char* Expected;
    } cases[] = {{612, "612.0"}, {0.25, "0.25"}, {1.0 / 3, "0.33333"}, {-1.5, "-1.5"},
                 {-0.000001, "0.0"}, {1234567.125, "1234567.125"}, {841.8902202, "841.89022"}};
    for (const auto& c : cases)
        EXPECT_EQ(TppPDFUtils::FormatValue(c.Value), QByteArray(c.Expected)) << c.Value;
    QLocale::setDefault(previous);
    // Red is in the lowest byte: FF gives 1.0, 80 gives 128 / 255 = 0.502 and 00 gives 0.0,
    // written in the order red, green, blue.
    EXPECT_EQ(TppPDFUtils::ConvertRGB(0x0080FF), QByteArray("1.0 0.502 0.0"));
    EXPECT_NEAR(TppPDFUtils::MicronsToPoints(215900), 612.00033, 1e-5);
}

// Numbers are counted in whole units of the last decimal: halves of it
// (exact in binary) round away from zero, the neighbours of a half and of a
// carry keep their own side, and values too large to count that way or not
// finite still come out as before. A seeded sweep checks the digits against
// the general conversion.
TEST(PDFUtils, NumbersKeepTheExactDigitsOfTheGeneralConversion)
{
    // 0.0078125 is 1/128 and lies exactly between 0.007812 and 0.007813, so it must go up, while
    // the nearest smaller double must go down. In the same way 0.9999995 has to carry through
    // every digit and become 1.0.
    const struct {
        double Value;
        int32_t Decimals;
        const char* Expected;
    } cases[] = {{0.0078125, 6, "0.007813"},         {-0.0078125, 6, "-0.007813"},
                 {0.015625, 5, "0.01563"},           {std::nextafter(0.0078125, 0.0), 6, "0.007812"},
                 {0.9999995, 6, "1.0"},               {-0.0000004, 6, "0.0"},
                 {1e12 / 3, 6, "333333333333.333313"}, {-1e15, 5, "-1000000000000000.0"},
                 {std::nan(""), 6, "0.0"},            {841.8902202, 6, "841.89022"}};
    for (const auto& c : cases)
        EXPECT_EQ(TppPDFUtils::FormatValue(c.Value, c.Decimals), QByteArray(c.Expected)) << c.Value;

    // The slow but plain reference: Qt formats with a fixed number of decimals, then trailing
    // zeros go until one digit is left after the point. So 12.500000 becomes 12.5 and 3.000000
    // becomes 3.0.
    auto general = [](double aValue, int32_t aDecimals) {
        QByteArray text = QByteArray::number(aValue, 'f', aDecimals);
        while (text.endsWith('0') && text[text.size() - 2] != '.')
            text.chop(1);
        return text == "-0.0" ? QByteArray("0.0") : text;
    };
    // The fixed seed gives the same sequence in every run, so a reported failure can be repeated.
    std::mt19937_64 random(65);
    // Every third value is a whole number divided by a power of two up to 2^23, which binary holds
    // exactly. The rest have five decimals and lie between -1000 and 1000, where binary rounding
    // comes into play.
    for (int32_t i = 0; i < 200000; ++i) {
        const int32_t decimals = 5 + i % 2;
        // Amounts of a page, halves of the last decimal and their neighbours.
        const double value = i % 3 == 0 ? std::ldexp(double(random() % 2000000) - 1000000, -int32_t(random() % 24))
                                        : (double(random() % 200000000) - 100000000) / 1e5;
        const double half = value + 0.5 * std::pow(10.0, -decimals);
        // The half is tried with its next double on either side, which are the places where a
        // shortcut in rounding would first pick the wrong digit.
        for (const double v : {value, half, std::nextafter(half, 0.0), std::nextafter(half, 1e9)})
            ASSERT_EQ(TppPDFUtils::FormatValue(v, decimals), general(v, decimals)) << v << ' ' << decimals;
    }
}

// A device kept for the next report draws it with that report's settings,
// not with those its renderers took for the first.
TEST(PDFDevice, ASecondJobDrawsWithItsOwnSettings)
{
    auto page = MakePdfPage(1);
    auto* text = new TppDrawText(nullptr);
    text->SetLeft(10000);
    text->SetTop(10000);
    text->SetWidth(80000);
    text->SetHeight(6000);
    text->GetFont()->SetName(QStringLiteral("Arial"));
    text->SetText(QStringLiteral("Preço"));
    text->SetParent(page.get());
    // The device is created outside the loop on purpose: the second job runs on the same one, with
    // whatever its renderers kept from the first.
    TppPDFDevice device(nullptr);
    QByteArray files[2];
    for (const TppFontEncoding encoding : {feAnsi, feUnicode}) {
        TppPDFSettings settings;
        settings.SetFontEncoding(encoding);
        device.SetPDFSettings(&settings);
        const QString fileName = TestOutput::FilePath(QStringLiteral("secondjob%1.pdf").arg(int(encoding)));
        device.SetFileName(fileName);
        device.StartJob();
        device.ReceivePage(page.get());
        device.EndJob();
        ExpectQpdfClean(fileName);
        // The comparison serves as the index: the ANSI file goes to 0 and the Unicode file to 1.
        files[encoding == feUnicode] = ReadFile(fileName);
    }
    // Composite fonts, marked Type0, appear only with the Unicode encoding, so they tell which
    // settings a job really used.
    EXPECT_FALSE(files[0].contains("/Type0"));
    EXPECT_TRUE(files[1].contains("/Type0"));
}

// Each group's file holds its own pages, its last one too: a page's objects
// go out when the next page comes, and a group's first page ends the file
// before it.
TEST(PDFDevice, EachGroupsFileHoldsItsOwnPages)
{
    QTemporaryDir folder;
    TppPDFDevice device(nullptr);
    device.SetFileName(folder.filePath(QStringLiteral("Report.pdf")));
    device.StartJob();
    // A name starts a new file and an empty entry continues the current one: pages 1 and 2 go to
    // North, pages 3 to 5 to South.
    const QString groups[] = {QStringLiteral("North"), {}, QStringLiteral("South"), {}, {}};
    for (int32_t pageNo = 1; pageNo <= 5; ++pageNo) {
        // The page is destroyed at the end of each pass. Since its objects are written only later,
        // the device must not go back to the page for them.
        auto page = MakePdfPage(pageNo);
        page->SetNewJob(!groups[pageNo - 1].isEmpty());
        page->SetFileSuffix(groups[pageNo - 1]);
        auto* text = new TppDrawText(nullptr);
        text->SetLeft(10000);
        text->SetTop(10000);
        text->SetWidth(80000);
        text->SetHeight(6000);
        text->SetText(QStringLiteral("Page %1").arg(pageNo));
        text->SetParent(page.get());
        device.ReceivePage(page.get());
    }
    // No further page comes to push out page 5, so ending the job has to write it.
    device.EndJob();
    const std::pair<const char*, QStringList> files[] = {
        {"Report_North.pdf", {QStringLiteral("Page 1"), QStringLiteral("Page 2")}},
        {"Report_South.pdf", {QStringLiteral("Page 3"), QStringLiteral("Page 4"), QStringLiteral("Page 5")}}};
    for (const auto& [name, texts] : files) {
        SCOPED_TRACE(name);
        const QString fileName = folder.filePath(QString::fromLatin1(name));
        ExpectQpdfClean(fileName);
        const TToolResult shown = RunTool(QStringLiteral("pdftotext"), {fileName, QStringLiteral("-")});
        if (!shown.Found)
            GTEST_SKIP() << "pdftotext is not installed";
        // pdftotext ends each page with a form feed, the last one too, so the split leaves an
        // empty piece at the end that is removed before comparing.
        QStringList pages = shown.Output.split(u'\f');
        pages.removeLast();
        for (QString& page : pages)
            page = page.trimmed();
        EXPECT_EQ(pages, texts);
    }
}

// An earlier export's file, which a failed one must leave as it is.
void WritePrevious(const QString& aFileName)
{
    // A failed ASSERT leaves only this helper, not the test that called it. The file is closed,
    // and its content written out, when the object goes out of scope.
    QFile file(aFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("previous");
}

TEST(PDFDevice, ACancelledExportLeavesAnExistingFileAsItWas)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("report.pdf"));
    WritePrevious(fileName);
    auto page = MakePdfPage(1);
    TppPDFDevice device(nullptr);
    device.SetFileName(fileName);
    device.StartJob();
    // Cancelling after a page has been received covers a job that is already under way, not just
    // one that was opened.
    device.ReceivePage(page.get());
    device.CancelJob();
    EXPECT_EQ(ReadFile(fileName), QByteArray("previous"));
    // The single entry is the old file, so the cancelled job has removed whatever it wrote beside
    // it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A disk that fills up at once or part way through the export fails it,
// naming the user's file (not the temporary one) and the system's reason,
// and an existing file of that name stays as it was, with nothing beside it.
TEST(PDFDevice, AFullDiskFailsTheExportAndKeepsTheExistingFile)
{
    // With 0 bytes the very first write fails; with 300 the export gets under way and fails later.
    for (const rlim_t room : {rlim_t(0), rlim_t(300)}) {
        SCOPED_TRACE(room);
        QTemporaryDir folder;
        const QString fileName = folder.filePath(QStringLiteral("report.pdf"));
        WritePrevious(fileName);
        auto page = MakePdfPage(1);
        try {
            // The limit is declared inside the try block so that leaving it, by exception or not,
            // ends the limit. The next pass has to write its own previous file without it.
            const TFileSizeLimit full(room);
            WritePdf(fileName, {page.get()});
            ADD_FAILURE() << "the export reported no failure";
        } catch (const Exception& error) {
            // Exceeding a file size limit reports EFBIG, which here plays the part of the full
            // disk. The message must hold the name the user chose, so an error raised for the
            // temporary file may not pass through unchanged.
            EXPECT_EQ(error.Message(), FileWriteErrorMessage(fileName, SysErrorMessage(EFBIG)));
        }
        EXPECT_EQ(ReadFile(fileName), QByteArray("previous"));
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report.pdf")});
    }
}

} // namespace
