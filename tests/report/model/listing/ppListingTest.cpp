// A listing of a sample quotation's items printed through the whole print
// road: the producer on the printer device, no dialogs, to the file printer.
// A small engine walks the item pipeline, sends the traversal event per
// record and places one detail band per item, then a summary band with the
// total. pdfinfo and pdftotext read the PDF the printer wrote.

#include "platform/data/DBClient.h"
#include "tests/support/TestOutput.h"
#include "platform/data/Fields.h"
#include "platform/rtl/StringList.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/model/ModelClasses.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppDBPipe.h"
#include "tests/report/foundation/ppPrinterTestSupport.h"
#include "tests/report/model/PipelineFixture.h"
#include "tests/report/model/ReportFixture.h"
#include "tests/support/ui/UiHarness.h"

#include <QDir>
#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Walks the report's pipeline once: a detail band per record, the summary
// band at the end, a new page whenever the next band would pass the margin.
class TListingEngine : public TTestEngine {
    VELMIRA_CLASS(TListingEngine, TTestEngine)

public:
    explicit TListingEngine(TComponent* aOwner) : TTestEngine(aOwner) {}

    // One request runs the whole report: the request itself is ignored and each page goes to the
    // publisher from inside this call.
    void RequestPage(TppPageRequest*) override
    {
        TppCustomReport* report = GetReport();
        TppDataPipeline* pipeline = report->GetDataPipeline();
        TppPageDef* pageDef = report->GetPrinterSetup()->GetPageDef();
        FTop = pageDef->GetmmMarginTop();
        // Positions count down from the top of the page in thousandths of a millimetre. On a page
        // 297000 high with a bottom margin of 6350, for example, bands must end by 290650.
        FBottom = pageDef->GetmmHeight() - pageDef->GetmmMarginBottom();
        FLeft = pageDef->GetmmMarginLeft();
        SetPrinting(true);
        report->SetPrinting(true);
        report->StartOfMainReport();
        for (int32_t i = 0; i < report->GetBandCount(); ++i)
            report->GetTheBand(i)->Init();
        pipeline->Open();
        // The test reads the pipeline to its end before printing; without this rewind the loop
        // below would find EOF at once and print no item.
        pipeline->First();
        // Has to come before the first PlaceBand, as it clears the page and sets FPosition to the
        // top margin.
        StartPage(1);
        TppCustomBand* detail = Band(5);
        while (!pipeline->GetEOF()) {
            // Sent once per record and before Next, so a listener reads the values of the record
            // being printed.
            SendEventNotify(this, ppevTraversal, nullptr);
            PlaceBand(detail);
            pipeline->Next();
        }
        // Goes through the same margin check as the details, so the summary can move to a new page
        // by itself.
        PlaceBand(Band(10));
        SendPage(true);
        report->SetPrinting(false);
        SetPrinting(false);
    }

private:
    // Finds the first test band with the given rank. The result is nullptr if there is none, and
    // PlaceBand does not check for that, so a report for this engine needs bands of rank 5 and 10.
    TppCustomBand* Band(int32_t aRank)
    {
        for (int32_t i = 0; i < GetReport()->GetBandCount(); ++i)
            if (auto* band = dynamic_cast<TTestBand*>(GetReport()->GetTheBand(i)); band && band->Rank == aRank)
                return band;
        return nullptr;
    }

    void StartPage(int32_t aPageNo)
    {
        TppPage* page = GetPage();
        // The same page object serves for each page, so what the last one left on it must go
        // first.
        page->Clear();
        page->SetPrinterSetup(GetReport()->GetPrinterSetup());
        page->SetAbsolutePageNo(aPageNo);
        page->SetPageNo(aPageNo);
        page->SetFirstPage(aPageNo == 1);
        SetAbsolutePageNo(aPageNo);
        FPosition = FTop;
    }

    void SendPage(bool aLast)
    {
        TppPage* page = GetPage();
        page->SetFinal(true);
        page->SetLastPage(aLast);
        // The total is known only at the end: pages before the last carry 0, the last one its own
        // number.
        page->SetAbsolutePageCount(aLast ? page->GetAbsolutePageNo() : 0);
        // The page must be handed over here, before StartPage clears the object for the next one.
        GetReport()->GetPublisher()->ReceivePage(page);
    }

    void PlaceBand(TppCustomBand* aBand)
    {
        // A band that ends exactly at the margin still fits: with FBottom at 290000 and a height
        // of 5000, position 285000 stays and 285001 moves on. The check is made once, so a band
        // taller than the page is placed on the new page anyway.
        if (FPosition + aBand->GetmmHeight() > FBottom) {
            SendPage(false);
            StartPage(GetAbsolutePageNo() + 1);
        }
        // The band gets its place before its components run, because their bounds are given
        // relative to the band.
        aBand->SetPrintPosRect(TppRect{FLeft, FPosition, FLeft + aBand->GetmmWidth(), FPosition + aBand->GetmmHeight()});
        aBand->SetCurrentPosition(FPosition);
        aBand->SetPageBottom(FBottom);
        for (int32_t i = 0; i < aBand->GetObjectCount(); ++i) {
            TppComponent* component = aBand->GetObject(i);
            component->BeforePrint();
            // Each component is marked for drawing before Generate, and only Print receives the
            // page.
            component->SetDrawComponent(true);
            component->Generate();
            component->Print(GetPage());
            component->AfterPrint();
        }
        // Moves on by the set height of the band, as these bands do not stretch.
        FPosition += aBand->GetmmHeight();
    }

    int32_t FTop = 0;
    int32_t FBottom = 0;
    int32_t FLeft = 0;
    int32_t FPosition = 0;
};

class TListingReport : public TTestReport {
    VELMIRA_CLASS(TListingReport, TTestReport)

public:
    explicit TListingReport(TComponent* aOwner) : TTestReport(aOwner) {}

    void RequestPage(TObject* Sender, TObject* aPageRequest) override
    {
        inherited::RequestPage(Sender, aPageRequest);
        // The cast gives nullptr for another kind of object, which does no harm here since the
        // engine ignores its argument.
        GetEngine()->RequestPage(dynamic_cast<TppPageRequest*>(aPageRequest));
    }
};

VELMIRA_CLASS_INFO(TListingEngine, table) {}
VELMIRA_CLASS_INFO(TListingReport, table) {}

class ppListingTest : public ppPrinterTest {
protected:
    void SetUp() override
    {
        ppPrinterTest::SetUp();
        RegisterReportFoundationClasses();
        RegisterModelClasses();
        // The setting is global and has to be in place before the test body creates its report.
        ppSetEngineClass(TListingEngine::ClassInfo());
    }
    void TearDown() override
    {
        // Resets the global setting, so that tests run later do not get this engine.
        ppSetEngineClass(nullptr);
        ppPrinterTest::TearDown();
    }

    template <class T>
    T* AddText(TppBand* aBand, const char* aField, int32_t aLeft, int32_t aWidth, const char* aFormat = "")
    {
        auto* text = new T(&Form);
        text->SetBand(aBand);
        // From 500 to 4500 below the band's top, which fits the detail height of 5000.
        text->mmSetBounds(aLeft, 500, aWidth, 4000);
        text->GetFont()->SetName(QStringLiteral("Arial"));
        text->GetFont()->SetSize(7);
        // Items is read here, so the pipeline must exist before the first AddText call.
        text->SetDataPipeline(Items);
        text->SetDataField(QLatin1String(aField));
        text->SetDisplayFormat(QLatin1String(aFormat));
        // A format marks a number column, and those are aligned right; plain texts keep the
        // default alignment.
        if (*aFormat)
            text->SetTextAlignment(taRightJustified);
        return text;
    }

    UiTest::TUiApp Ui;
    // Owns the data sets, pipeline, report and controls. Declared after Ui, it is destroyed first,
    // while the application object still exists.
    TComponent Form{nullptr};
    TppDBPipeline* Items = nullptr;
};

} // namespace

TEST_F(ppListingTest, ItemsOfTheSampleQuotationPrintToAnA4Pdf)
{
    const QString sample = TestOutput::SourcePath(QStringLiteral("samples/cotacao-desconto-lotes.xml"));
    auto* principal = new TClientDataSet(&Form);
    principal->LoadFromFile(sample);
    auto* itemTable = new TClientDataSet(&Form);
    // The items are a data set nested in a field of the main one, so itemTable reads the rows of
    // the main table's current record.
    itemTable->SetDataSetField(dynamic_cast<TDataSetField*>(principal->FieldByName(QStringLiteral("ITENSVELMIRA"))));
    auto* source = new TDataSource(&Form);
    source->SetDataSet(itemTable);
    Items = new TppDBPipeline(&Form);
    Items->SetName(QStringLiteral("ppItens"));
    Items->SetDataSource(source);

    auto* report = new TListingReport(&Form);
    report->GetPrinterSetup()->SetPrinterName(FilePrinterName());
    report->GetPrinterSetup()->SetPaperName(QStringLiteral("A4"));
    // The document name becomes the file name: the PDF is looked up below as listagem.pdf.
    report->GetPrinterSetup()->SetDocumentName(QStringLiteral("listagem"));
    report->SetDataPipeline(Items);
    report->SetDeviceType(QStringLiteral("Printer"));
    report->SetShowPrintDialog(false);
    report->SetShowCancelDialog(false);
    // Ranks 5 and 10 are what the engine looks for as its detail and summary bands.
    TTestBand* detail = AddTestBand(report, 5);
    detail->SetmmHeight(5000);
    TTestBand* summary = AddTestBand(report, 10);
    summary->SetmmHeight(6000);
    // Up to five decimals for quantities, two to five for values: in Brazilian form 1234.5 is
    // 1.234,5 with the first and 1.234,50 with the second. The part after the semicolon is for
    // negative numbers.
    const char* const quantityFormat = "#,0.#####;-#,0.#####";
    const char* const valueFormat = "#,0.00###;-#,0.00###";
    // The columns are 1000 apart: 0 to 20000, 21000 to 116000, 117000 to 137000, 138000 to 158000
    // and 159000 to 183000.
    AddText<TppDBText>(detail, "CADPRO", 0, 20000);
    AddText<TppDBText>(detail, "DESCRICAO", 21000, 95000);
    AddText<TppDBText>(detail, "QTD", 117000, 20000, quantityFormat);
    AddText<TppDBText>(detail, "VAMED1", 138000, 20000, valueFormat);
    AddText<TppDBText>(detail, "VATOMED1", 159000, 24000, valueFormat);
    // Stands in the same column as the values it adds up, with exactly two decimals to match the
    // expected string.
    auto* total = AddText<TppDBCalc>(summary, "VATOMED1", 159000, 24000, "#,0.00;-#,0.00");

    // What the listing must show, read through the pipeline and formatted
    // with Qt's own Brazilian locale.
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    QStringList descriptions;
    double sum = 0;
    Items->Open();
    for (Items->First(); !Items->GetEOF(); Items->Next()) {
        // Runs of blanks are folded into one here and in the text of the PDF below, so that
        // spacing cannot spoil the comparison.
        descriptions << Items->GetFieldValue(QStringLiteral("DESCRICAO")).AsString().simplified();
        const Variant value = Items->GetFieldValue(QStringLiteral("VATOMED1"));
        // An item without a value adds nothing to the sum.
        if (!VarIsNull(value))
            sum += value.AsDouble();
    }
    // Stops the test if the sample gives other items than expected; with an empty list the loop
    // over the descriptions would pass without checking anything.
    ASSERT_EQ(descriptions.size(), 8);

    report->Print();
    EXPECT_FALSE(report->GetProducing());
    EXPECT_EQ(total->GetText(), brazil.toString(sum, 'f', 2));

    const QString pdf = Folder + QStringLiteral("/listagem.pdf");
    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    const std::optional<QString> info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    // Only the checks on the PDF's content are skipped; the total's text and the file's existence
    // have been tested by now.
    if (!info)
        GTEST_SKIP() << "pdfinfo is not installed";
    // A4 is 210 by 297 mm: 210 / 25.4 * 72 gives 595.3 points and 297 / 25.4 * 72 gives 841.9,
    // shown as 842.
    EXPECT_TRUE(info->contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 842(\\.\\d+)? pts"))))
        << info->toStdString();
    // The last argument, a dash, sends the text to standard output instead of a file.
    const std::optional<QString> text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.has_value());
    const QString flat = text->simplified();
    for (const QString& description : descriptions)
        EXPECT_TRUE(flat.contains(description)) << description.toStdString();
    EXPECT_TRUE(flat.contains(brazil.toString(sum, 'f', 2))) << "the total in the Brazilian form";
}
