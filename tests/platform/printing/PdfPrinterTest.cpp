/*
 * Prints to the PDF printer through TPrintJob and checks its listing, its output file and the
 * cancelled case. The fixture installs a query that records each document name in Asked and
 * returns Answer as the file to write. Tests steer a job by changing Answer before calling Print.
 * The query and the enabled switch are global, so TearDown puts them back.
 */
#include "platform/printing/PdfPrinter.h"

#include "PrintingTestSupport.h"
#include "platform/printing/PrintJob.h"
#include "platform/rtl/Exceptions.h"

#include <QFileInfo>

namespace {

// The PDF printer as a machine without the file printer sees it, each
// document's name answered by the test.
class PdfPrinterTest : public FilePrinterTest {
protected:
    void SetUp() override
    {
        FilePrinterTest::SetUp();
        SetFilePrinterFolder(QString());
        // The PDF printer leaves with the spooler's printers when tests
        // hide those; the machine's queues may show here, listed first.
        SetSpoolerPrintersHidden(false);
        // The lambda reads Answer when a document asks, so a test may change it after this point.
        // It captures the fixture, which is why it must be replaced before the fixture is gone.
        Previous = SetPdfPrinterFileQuery([this](const QString& documentName) {
            Asked.push_back(documentName);
            return Answer;
        });
        Answer = Folder + QStringLiteral("/proposta.pdf");
    }
    void TearDown() override
    {
        SetPdfPrinterFileQuery(Previous);
        SetPdfPrinterEnabled(true);
        FilePrinterTest::TearDown();
    }

    // Prints one page and returns the path of its file. The printer must be enabled and visible,
    // as its capabilities are dereferenced unchecked; EAbort from the job passes through to the
    // caller.
    QString Print()
    {
        TPrintJob job(PdfPrinterName(), PrinterCapabilities(PdfPrinterName())->Defaults);
        job.BeginDoc(QStringLiteral("Proposta: 12/2026"));
        TCanvas& canvas = job.StartPage();
        canvas.GetFont()->SetName(QStringLiteral("Arial"));
        canvas.GetFont()->SetPixelsPerInch(300);
        canvas.GetFont()->SetSize(12);
        canvas.TextOut(300, 600, QStringLiteral("Proposta de preços"));
        job.EndDoc();
        return job.GetOutputFileName();
    }

    // An empty answer means that no file was given.
    QString Answer;
    std::vector<QString> Asked;
    TPdfFileQuery Previous;
};

bool Listed(const QString& name)
{
    const std::vector<TPrinterEntry> printers = EnumPrinters();
    return std::any_of(printers.begin(), printers.end(), [&name](const TPrinterEntry& p) { return p.Name == name; });
}

} // namespace

TEST_F(PdfPrinterTest, IsListedLastUnlessSwitchedOffOrHiddenForTests)
{
    ASSERT_FALSE(EnumPrinters().empty());
    EXPECT_EQ(EnumPrinters().back().Name, QStringLiteral("Imprimir em PDF"));
    EXPECT_FALSE(DefaultPrinterName().isEmpty());
    const std::optional<TPrinterCapabilities> caps = PrinterCapabilities(PdfPrinterName());
    ASSERT_TRUE(caps);
    EXPECT_EQ(caps->Defaults.DeviceName, PdfPrinterName());
    EXPECT_FALSE(caps->Papers.empty());
    EXPECT_EQ(TPrinterHandle(PdfPrinterName()).GetStatus().State, TPrinterState::Idle);

    SetPdfPrinterEnabled(false);
    EXPECT_FALSE(Listed(PdfPrinterName()));
    // Switched off, the printer has no capabilities either, so a lookup by name does not bypass
    // the listing.
    EXPECT_FALSE(PrinterCapabilities(PdfPrinterName()));
    SetPdfPrinterEnabled(true);
    SetSpoolerPrintersHidden(true);
    EXPECT_FALSE(Listed(PdfPrinterName()));
    // Opening a handle to a hidden printer throws instead of yielding an unusable one.
    EXPECT_THROW(TPrinterHandle{PdfPrinterName()}, EPrinter);
}

TEST_F(PdfPrinterTest, EachDocumentAsksForItsFile)
{
    const QString pdf = Print();
    // One question per document, with the name passed on unchanged, colon included.
    EXPECT_EQ(Asked, std::vector<QString>{QStringLiteral("Proposta: 12/2026")});
    EXPECT_EQ(pdf, Answer);
    EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("proposta.pdf")});
    // No text means the tool could not be run; the checks above have been made by then, and only
    // the look at the page is skipped.
    const std::optional<QString> text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_TRUE(text->contains(QStringLiteral("Proposta de preços"))) << text->toStdString();
}

// A file not given ends the document silently, as the cancelled dialog of
// such a printer ends it; nothing is written.
TEST_F(PdfPrinterTest, NoFileGivenEndsTheDocumentSilently)
{
    Answer.clear();
    EXPECT_THROW(Print(), EAbort);
    // The query was reached once and not repeated after the empty answer.
    EXPECT_EQ(Asked.size(), 1u);
    EXPECT_TRUE(FolderEntries().isEmpty());
    // Having no query at all ends the document in the same way as an empty answer.
    SetPdfPrinterFileQuery(nullptr);
    EXPECT_THROW(Print(), EAbort);
}
