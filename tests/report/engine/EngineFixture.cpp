/*
 * Builds a report over generated rows and turns the pages its engine sends into text that tests
 * can compare. MakeReport has to run before the other instance methods, since it creates the
 * pipeline, the Report and the Detail band they work on. It also hooks the engine's AfterSendPage,
 * and that hook fills Drawn while Request runs the report. Request empties Drawn first, so
 * afterwards it holds just the pages of that one request. Pages of a calculation pass raise
 * PagesSent but leave no text.
 */
#include "tests/report/engine/EngineFixture.h"

#include "report/engine/EngineClasses.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/model/ModelClasses.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppVar.h"

void RegisterEngineTestClasses()
{
    RegisterModelClasses();
    RegisterEngineClasses();
}

QString DescribePage(TppPage* aPage)
{
    QStringList lines;
    for (int32_t i = 0; i < aPage->GetDrawCommandCount(); ++i) {
        TppDrawCommand* command = aPage->GetDrawCommandForIndex(i);
        QString line = QStringLiteral("%1 %2 %3 %4 %5")
                           .arg(command->ClassName())
                           .arg(command->GetLeft())
                           .arg(command->GetTop())
                           .arg(command->GetWidth())
                           .arg(command->GetHeight());
        // Other kinds of command end after their height, so a change in a shape shows up just
        // through its class and box.
        if (auto* text = dynamic_cast<TppDrawText*>(command))
            line += u' ' + text->GetText();
        lines << line;
    }
    return lines.join(u'\n');
}

EngineFixture::EngineFixture() = default;

EngineFixture::~EngineFixture()
{
    // The report is created without an owner, so it is freed here, while Tables and Rows still
    // exist. Without MakeReport the pointer is null and the delete does nothing.
    delete Report;
}

void EngineFixture::MakeReport(int32_t aRows, int32_t aDetailHeight)
{
    std::vector<std::vector<Variant>> rows;
    // Integer division makes the first group one row shorter: rows 1 to 9 are G0, rows 10 to 19
    // are G1.
    for (int32_t i = 1; i <= aRows; ++i)
        rows.push_back({Variant(i), Variant(QStringLiteral("G%1").arg(i / 10))});
    // The counter is shared by all fixtures of the process, so no two calls use the same table
    // name.
    static int32_t tables = 0;
    Rows = Tables.AddTable(QStringLiteral("Rows%1").arg(++tables), {{"N", ftInteger}, {"GRUPO", ftString, 10}}, rows);
    Report = new TppReport(nullptr);
    Report->GetPrinterSetup()->SetPaperName(QStringLiteral("A4"));
    Report->SetDataPipeline(Rows.Pipeline);
    // No event loop in these tests.
    Report->SetEnableProcessMessages(false);
    Detail = Report->GetDetailBand();
    Detail->SetmmHeight(aDetailHeight);
    AddText(Detail, "N");
    TppCustomEngine* engine = Report->GetEngine();
    engine->AfterSendPage = [this, engine](TObject*) {
        ++PagesSent;
        TppPage* page = engine->GetPage();
        if (!page->GetCalculation())
            Drawn[page->GetAbsolutePageNo()] = DescribePage(page);
    };
}

TppDBText* EngineFixture::AddText(TppBand* aBand, const char* aField, int32_t aLeft)
{
    auto* text = new TppDBText(Tables.Form());
    text->SetBand(aBand);
    text->mmSetBounds(aLeft, 0, 30000, 4000);
    text->SetDataPipeline(Rows.Pipeline);
    text->SetDataField(QLatin1String(aField));
    return text;
}

TppGroup* EngineFixture::AddGroup()
{
    auto* group = new TppGroup(Tables.Form());
    group->SetReport(Report);
    group->SetDataPipeline(Rows.Pipeline);
    group->SetBreakName(QStringLiteral("GRUPO"));
    Report->ValidateBands();
    return group;
}

std::vector<int32_t> EngineFixture::Request(TppPageSettingType aSetting, int32_t aPage, int32_t aPreviewPageCount)
{
    Drawn.clear();
    TppPageRequest request;
    request.SetPageSetting(aSetting);
    request.SetPageRequested(aPage);
    request.SetPreviewPageCount(aPreviewPageCount);
    Report->RequestPage(nullptr, &request);
    std::vector<int32_t> pages;
    // The map is ordered by page number, so the result ascends whatever order the pages were drawn
    // in, and a page drawn twice appears once.
    for (const auto& [page, text] : Drawn)
        pages.push_back(page);
    return pages;
}

std::map<int32_t, QString> EngineFixture::AllPagesInOrder()
{
    Request(psAll);
    return Drawn;
}

void EngineFixture::AddPageSetFooter()
{
    auto* footer = dynamic_cast<TppBand*>(Report->AddBand(btFooter));
    footer->SetmmHeight(6000);
    auto* pageSet = new TppSystemVariable(Tables.Form());
    pageSet->SetBand(footer);
    pageSet->mmSetBounds(100000, 0, 60000, 4000);
    pageSet->SetVarType(vtPageSetDesc);
}

int32_t EngineFixture::RowsPerPage(int32_t aDetailHeight)
{
    TppReport probe(nullptr);
    probe.GetPrinterSetup()->SetPaperName(QStringLiteral("A4"));
    TppPageDef* pageDef = probe.GetPrinterSetup()->GetPageDef();
    // The division drops a partial band: 284000 of printable height over bands of 5000 gives 56,
    // not 57.
    return (pageDef->GetmmHeight() - pageDef->GetmmMarginTop() - pageDef->GetmmMarginBottom()) / aDetailHeight;
}
