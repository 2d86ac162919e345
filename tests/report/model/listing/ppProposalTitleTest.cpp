// One page of a proposal-like title printed through the whole print road
// to the file printer: three regions chained by their shift links (the
// first stretching with a long memo), labels and a line, then the page
// footer. pdftotext -bbox gives where the words landed: the second region's
// caption below the first region's stretched bottom, the third's below the
// second's, and the footer at the bottom margin.

#include "platform/rtl/StringList.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/model/ModelClasses.h"
#include "report/model/ppBands.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppMemo.h"
#include "report/model/ppRegion.h"
#include "tests/report/foundation/ppPrinterTestSupport.h"
#include "tests/report/model/PipelineFixture.h"
#include "tests/report/model/ReportFixture.h"
#include "tests/support/ui/UiHarness.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace {

// Generates the title and the footer on one page, as the report engine
// does with the bands' own generation.
class TProposalEngine : public TTestEngine {
    VELMIRA_CLASS(TProposalEngine, TTestEngine)

public:
    explicit TProposalEngine(TComponent* aOwner) : TTestEngine(aOwner) {}

    // Builds the one page of this report in a single call: prepare the page, start the bands,
    // generate title and footer, then publish. The request itself is not used.
    void RequestPage(TppPageRequest*) override
    {
        TppCustomReport* report = GetReport();
        TppPageDef* pageDef = report->GetPrinterSetup()->GetPageDef();
        SetPrinting(true);
        report->SetPrinting(true);
        report->StartOfMainReport();
        for (int32_t i = 0; i < report->GetBandCount(); ++i)
            report->GetTheBand(i)->Init();
        TppPage* page = GetPage();
        // The page is emptied and numbered before the bands generate, since they draw on it.
        page->Clear();
        page->SetPrinterSetup(report->GetPrinterSetup());
        page->SetAbsolutePageNo(1);
        page->SetPageNo(1);
        page->SetFirstPage(true);
        SetAbsolutePageNo(1);
        // Set before the footer generates, because the footer is placed up from this line and not
        // down from the title.
        PageBottom = pageDef->GetmmHeight() - pageDef->GetmmMarginBottom();
        // Printing starts at the top left margin and may run to the right margin. The last
        // argument repeats the top margin, as nothing has used any height yet.
        SetPrintPosition(pageDef->GetmmMarginLeft(), pageDef->GetmmMarginTop(),
                         pageDef->GetmmWidth() - pageDef->GetmmMarginRight(), pageDef->GetmmMarginTop());
        // Both bands are started for the page before either one generates.
        for (int32_t i = 0; i < report->GetBandCount(); ++i) {
            report->GetTheBand(i)->SetDrawPage(true);
            report->GetTheBand(i)->PageStart();
        }
        // The title prints under the start-of-report condition and the footer under the
        // end-of-page one, in that order, as the footer closes the page.
        Generate(report->GetBand(btTitle), {pppcStartOfReport});
        Generate(report->GetBand(btFooter), {pppcEndOfPage});
        // The final marks and the page count have to be on the page before the publisher receives
        // it.
        page->SetFinal(true);
        page->SetLastPage(true);
        page->SetAbsolutePageCount(1);
        report->GetPublisher()->ReceivePage(page);
        report->SetPrinting(false);
        SetPrinting(false);
    }

private:
    void Generate(TppBand* aBand, const TppPrintConditions& aCondition)
    {
        // Set first, so that the condition is in force while the band generates; it stays until
        // the next call replaces it.
        SetPrintCondition(aCondition);
        aBand->Generate();
    }
};

class TProposalReport : public TTestReport {
    VELMIRA_CLASS(TProposalReport, TTestReport)

public:
    explicit TProposalReport(TComponent* aOwner) : TTestReport(aOwner) {}

    void RequestPage(TObject* Sender, TObject* aPageRequest) override
    {
        inherited::RequestPage(Sender, aPageRequest);
        // The engine produces its page only after the base class has dealt with the request.
        GetEngine()->RequestPage(dynamic_cast<TppPageRequest*>(aPageRequest));
    }
};

VELMIRA_CLASS_INFO(TProposalEngine, table) {}
VELMIRA_CLASS_INFO(TProposalReport, table) {}

class ppProposalTitleTest : public ppPrinterTest {
protected:
    void SetUp() override
    {
        ppPrinterTest::SetUp();
        RegisterReportFoundationClasses();
        RegisterModelClasses();
        // Has to come before the test body creates the report; TearDown takes the global setting
        // back.
        ppSetEngineClass(TProposalEngine::ClassInfo());
    }
    void TearDown() override
    {
        ppSetEngineClass(nullptr);
        ppPrinterTest::TearDown();
    }

    template <class T> T* Add(TppBand* aBand, int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight)
    {
        auto* component = new T(&Form);
        component->SetBand(aBand);
        // The bounds are relative to the band, also for a component that is put into a region
        // afterwards: a label at 34000 lies 1000 below the top of a region at 33000.
        component->mmSetBounds(aLeft, aTop, aWidth, aHeight);
        return component;
    }

    TppLabel* AddLabel(TppBand* aBand, TppRegion* aRegion, int32_t aTop, const char* aCaption)
    {
        auto* label = Add<TppLabel>(aBand, 2646, aTop, 100000, 4000);
        label->GetFont()->SetName(QStringLiteral("Arial"));
        label->GetFont()->SetSize(10);
        label->SetCaption(QString::fromUtf8(aCaption));
        // Joining a region comes on top of belonging to the band. The footer's label passes
        // nullptr and stays directly on its band.
        if (aRegion)
            aRegion->AddObject(label);
        return label;
    }

    UiTest::TUiApp Ui;
    // Owns the report, the bands and the controls; declared after Ui, so they are gone before the
    // application object is.
    TComponent Form{nullptr};
};

// Top of each word pdftotext -bbox reports, in points from the top.
std::map<QString, double> WordTops(const QString& aHtml)
{
    std::map<QString, double> tops;
    // The first group catches the word's top edge, the second its text; the other coordinates are
    // matched but not kept.
    const QRegularExpression word(
        QStringLiteral("<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    for (auto match = word.globalMatch(aHtml); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        // emplace keeps the first entry, so a word that occurs often, such as Linha, stands for
        // its topmost match in the output's order. The words the test looks up are meant to occur
        // once.
        tops.emplace(m.captured(2), m.captured(1).toDouble());
    }
    return tops;
}

double Points(int32_t aThousandths)
{
    // An inch is 25400 thousandths of a millimetre or 72 points, so 25400 gives 72 and 1000 gives
    // about 2.83.
    return aThousandths / 25400.0 * 72.0;
}

} // namespace

TEST_F(ppProposalTitleTest, ChainedRegionsStackBelowTheStretchedBottomAndTheFooterSitsAtTheMargin)
{
    auto* report = new TProposalReport(&Form);
    report->GetPrinterSetup()->SetPrinterName(FilePrinterName());
    report->GetPrinterSetup()->SetPaperName(QStringLiteral("A4"));
    report->GetPrinterSetup()->SetDocumentName(QStringLiteral("proposta"));
    report->SetDeviceType(QStringLiteral("Printer"));
    report->SetShowPrintDialog(false);
    report->SetShowCancelDialog(false);
    report->SetUnits(utMMThousandths);

    auto* title = new TppTitleBand(&Form);
    title->SetReport(report);
    // Lets the title grow with its content beyond the height set next.
    title->SetPrintHeight(phDynamic);
    title->SetmmHeight(101336);
    // As designed, the regions cover 0 to 31750, 33000 to 53000 and 55000 to 75000, with gaps of
    // 1250 and 2000 between them. The shift links close these gaps when printing.
    auto* first = Add<TppRegion>(title, 0, 0, 193411, 31750);
    auto* second = Add<TppRegion>(title, 0, 33000, 193411, 20000);
    auto* third = Add<TppRegion>(title, 0, 55000, 193411, 20000);
    AddLabel(title, first, 1000, "Objeto");
    auto* memo = Add<TppMemo>(title, 2646, 6000, 180000, 5000);
    memo->GetFont()->SetName(QStringLiteral("Arial"));
    memo->GetFont()->SetSize(10);
    TStrings lines;
    // With the closing word these are 25 lines. At 10 points, or about 3528 thousandths a line,
    // they need some 88000, far more than the region's 31750.
    for (int32_t i = 1; i <= 24; ++i)
        lines.Add(QStringLiteral("Linha %1 da descrição detalhada do objeto").arg(i));
    // A single word that occurs nowhere else, so its place in the PDF marks the memo's last line.
    lines.Add(QStringLiteral("Fimdomemorial"));
    memo->SetLines(&lines);
    memo->SetStretch(true);
    first->AddObject(memo);
    AddLabel(title, second, 34000, "Condições");
    AddLabel(title, third, 56000, "Validade");
    auto* rule = Add<TppLine>(title, 2646, 62000, 150000, 1000);
    // The line at 62000 lies inside the third region and so moves along with it.
    third->AddObject(rule);
    // Each region is linked to the one above it, so the growth of the first reaches the third by
    // way of the second.
    second->SetShiftRelativeTo(first);
    third->SetShiftRelativeTo(second);
    // Nobody set this on the region: it follows from the stretching memo added to it. The checks
    // on positions depend on it.
    ASSERT_TRUE(first->GetStretch());

    auto* footer = new TppFooterBand(&Form);
    footer->SetReport(report);
    footer->SetmmHeight(13229);
    // No region here; 1323 is the distance from the top of the footer band.
    AddLabel(footer, nullptr, 1323, "Rodapé");

    report->Print();
    EXPECT_FALSE(report->GetProducing());
    // The first region grew past its design with the memo.
    const TppRect firstRect = first->GetPrintPosRect();
    // Without this growth, the regions could stand in the right order without any shift being
    // tested.
    ASSERT_GT(firstRect.Bottom - firstRect.Top, 31750);
    // Exactly equal: a shifted region starts where the one above ends and the designed gap of 1250
    // is dropped.
    EXPECT_EQ(second->GetPrintPosRect().Top, firstRect.Bottom);
    EXPECT_EQ(third->GetPrintPosRect().Top, second->GetPrintPosRect().Bottom);

    const QString pdf = Folder + QStringLiteral("/proposta.pdf");
    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    const std::optional<QString> html = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!html)
        GTEST_SKIP() << "pdftotext is not installed";
    const std::map<QString, double> tops = WordTops(*html);
    // Each word must be present before the calls to at below, which throw on a missing key.
    for (const char* word : {"Objeto", "Fimdomemorial", "Condições", "Validade", "Rodapé"})
        ASSERT_TRUE(tops.count(QString::fromUtf8(word))) << word << "\n" << html->toStdString();
    const double stretchedBottom = Points(firstRect.Bottom);
    const double memoEnd = tops.at(QStringLiteral("Fimdomemorial"));
    const double conditions = tops.at(QString::fromUtf8("Condições"));
    const double validity = tops.at(QStringLiteral("Validade"));
    // The last memo line starts above the region's bottom, so the region really grew around the
    // whole text.
    EXPECT_LT(memoEnd, stretchedBottom);
    EXPECT_GT(conditions, stretchedBottom) << "the second region's caption below the first's stretched bottom";
    EXPECT_GT(validity, conditions);
    // A caption 1000 below its region's top (1000/25400 inch = 2.8 points),
    // its glyphs a little lower still.
    EXPECT_NEAR(conditions, Points(second->GetPrintPosRect().Top + 1000), 3.0);

    TppPageDef* pageDef = report->GetPrinterSetup()->GetPageDef();
    // Page height less bottom margin less the footer's own height of 13229. With a margin of 6350,
    // for example, 297000 - 6350 - 13229 is 277421.
    const int32_t footerTop = pageDef->GetmmHeight() - pageDef->GetmmMarginBottom() - 13229;
    // The caption is 1323, or 3.75 points, below the footer's top; the tolerance of 3 points
    // leaves room for the gap between the label's top and its glyphs.
    EXPECT_NEAR(tops.at(QString::fromUtf8("Rodapé")), Points(footerTop + 1323), 3.0);
}
