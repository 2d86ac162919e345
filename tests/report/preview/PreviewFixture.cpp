/*
 * Builds a two-pass report over in-memory rows and lets a test disturb its generation at the end
 * of a page, by making it fail or by holding its worker thread. FailAtPage and TPageHold both work
 * by assigning the report's OnEndPage, so a report can use one or the other, not both. A hold and
 * its handler share one state object, through which the test's thread arms and releases the
 * worker.
 */
#include "tests/report/preview/PreviewFixture.h"

#include "report/engine/EngineClasses.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Threads.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/model/ModelClasses.h"
#include "report/model/ppClass.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppVar.h"
#include "report/preview/PreviewClasses.h"
#include "report/themes/ThemesClasses.h"
#include "report/toolbar/ppWKDReg.h"

#include <QDir>
#include <QTemporaryDir>

void RegisterPreviewTestClasses()
{
    // The window placements and the toolbar theme go to a settings file of
    // the tests' own, which starts empty (so the theme is "Office2003"). The
    // folder is this process's: test processes run side by side, and one
    // emptying a shared folder pulled it from under another's settings.
    static const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/velmira-preview-XXXXXX"));
    const QString home = folder.path() + QStringLiteral("/xdg-data");
    // Emptied on each call, so a repeated registration also starts without settings.
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    qputenv("XDG_DATA_HOME", QFile::encodeName(home));
    RegisterReportFoundationClasses();
    RegisterModelClasses();
    RegisterEngineClasses();
    RegisterToolbarClasses();
    RegisterThemesClasses();
    RegisterPreviewClasses();
}

namespace {

// The texts must fit these heights: the description ends at 5000 + 4500 = 9500 of 10000, and the
// footer's text at 2000 + 4500 = 6500 of 8000.
constexpr int32_t ItemHeight = 10000;
constexpr int32_t FooterHeight = 8000;

TppDBText* AddText(TComponent* aForm, TppBand* aBand, TppDBPipeline* aPipeline, const char* aField, int32_t aTop)
{
    auto* text = new TppDBText(aForm);
    text->SetBand(aBand);
    text->mmSetBounds(0, aTop, 150000, 4500);
    text->GetFont()->SetName(QStringLiteral("Arial"));
    text->GetFont()->SetSize(10);
    text->SetDataPipeline(aPipeline);
    text->SetDataField(QLatin1String(aField));
    return text;
}

} // namespace

PreviewFixture::PreviewFixture(int32_t aRows)
{
    std::vector<std::vector<Variant>> rows;
    // aRows must not be negative: the cast would turn it into a huge size.
    rows.reserve(static_cast<size_t>(aRows));
    for (int32_t i = 1; i <= aRows; ++i)
        rows.push_back({Variant(QStringLiteral("Item %1").arg(i)),
                        Variant(QStringLiteral("Descrição do item %1, com duas linhas").arg(i))});
    Rows = Tables.AddTable(QStringLiteral("Itens"), {{"CODIGO", ftString, 20}, {"DESCRICAO", ftString, 80}}, rows);
    Report = new TppReport(Tables.Form());
    Report->GetPrinterSetup()->SetPaperName(QStringLiteral("A4"));
    Report->GetPrinterSetup()->SetDocumentName(QStringLiteral("Proposta"));
    Report->SetDataPipeline(Rows.Pipeline);
    Report->SetShowPrintDialog(false);
    Report->SetShowCancelDialog(false);
    TppDetailBand* detail = Report->GetDetailBand();
    detail->SetmmHeight(ItemHeight);
    AddText(Tables.Form(), detail, Rows.Pipeline, "CODIGO", 0);
    AddText(Tables.Form(), detail, Rows.Pipeline, "DESCRICAO", 5000);
    auto* footer = dynamic_cast<TppBand*>(Report->AddBand(btFooter));
    footer->SetmmHeight(FooterHeight);
    auto* pageSet = new TppSystemVariable(Tables.Form());
    pageSet->SetBand(footer);
    pageSet->mmSetBounds(0, 2000, 150000, 4500);
    pageSet->SetVarType(vtPageSetDesc);
}

// The report goes before its tables: its preview may still be generating on
// a worker that reads their fields until the preview stops it.
PreviewFixture::~PreviewFixture()
{
    delete Report;
}

// The label starts at 160000, clear of the item texts, which end at 150000. It is returned so that
// the test can give it a click handler.
TppLabel* PreviewFixture::AddLink(const QString& aHyperlink)
{
    auto* label = new TppLabel(Tables.Form());
    label->SetBand(Report->GetDetailBand());
    label->mmSetBounds(160000, 0, 30000, 4500);
    label->GetFont()->SetName(QStringLiteral("Arial"));
    label->GetFont()->SetSize(10);
    label->SetCaption(QStringLiteral("ver"));
    label->SetHyperlink(aHyperlink);
    return label;
}

void PreviewFixture::FailAtPage(int32_t aPageNo, bool aThatPageOnly)
{
    // The handler captures the report and the arguments by value, so it does not depend on the
    // fixture object itself.
    Report->OnEndPage = [report = Report, aPageNo, aThatPageOnly](TObject*) {
        const TppCustomEngine* engine = report->GetEngine();
        const int32_t pageNo = engine->GetAbsolutePageNo();
        // With aPageNo 3 the final pass fails at pages 3, 4 and on, or at 3 alone when
        // aThatPageOnly is set. The first pass runs through untouched.
        if (engine->GetFirstPassCompleted() && (aThatPageOnly ? pageNo == aPageNo : pageNo >= aPageNo))
            throw Exception(FailureMessage());
    };
}

QString PreviewFixture::FailureMessage()
{
    return QStringLiteral("A imagem do item não pôde ser lida");
}

// Works from a printer setup of its own, so it needs no report, but the paper name and heights
// must stay those the constructor uses. The division drops a part row: a room of 249000 would give
// 24.
int32_t PreviewFixture::RowsPerPage()
{
    TppPrinterSetup setup(nullptr);
    setup.SetPaperName(QStringLiteral("A4"));
    TppPageDef* def = setup.GetPageDef();
    const int32_t room = def->GetmmHeight() - def->GetmmMarginTop() - def->GetmmMarginBottom() - FooterHeight;
    return room / ItemHeight;
}

struct TPageHold::TState {
    std::atomic<bool> Armed = false;
    // The first pass's page to stop at; 0 for the next page.
    std::atomic<int32_t> FirstPassPage = 0;
    std::atomic<bool> Held = false;
    TEvent Go{true, false};
};

// The handler holds its own share of the state, so it can still run after the hold is gone. The
// engine is taken once, here, and must be the one that generates the pages.
TPageHold::TPageHold(TppReport* aReport) : FState(std::make_shared<TState>())
{
    aReport->OnEndPage = [state = FState, engine = aReport->GetEngine()](TObject*) {
        // Returns before Armed is touched, so a page made on the main thread does not use up the
        // arming.
        if (TThread::IsMainThread())
            return;
        const int32_t pageNo = state->FirstPassPage;
        // Armed for page 3, pages 1 and 2 leave here with the arming intact.
        if (pageNo > 0 && (engine->GetFirstPassCompleted() || engine->GetAbsolutePageNo() != pageNo))
            return;
        // The exchange tests and clears in one step, so one arming stops the worker at one page.
        if (!state->Armed.exchange(false))
            return;
        // Set before the wait, so a test polling Held() sees the worker as soon as it stops.
        state->Held = true;
        state->Go.WaitFor();
        state->Held = false;
    };
}

// The handler stays on the report; disarmed, it lets the later pages through.
TPageHold::~TPageHold()
{
    Release();
}

void TPageHold::Arm()
{
    ArmAtFirstPassPage(0);
}

void TPageHold::ArmAtFirstPassPage(int32_t aPageNo)
{
    // Reset before arming: otherwise a worker could take the arming and pass straight through an
    // event still set by an earlier Release.
    FState->Go.ResetEvent();
    FState->FirstPassPage = aPageNo;
    FState->Armed = true;
}

bool TPageHold::Held() const
{
    return FState->Held;
}

// Withdraws an arming not yet used as well as waking a waiting worker. Held() may stay true for a
// moment afterwards, since the worker clears it itself once awake.
void TPageHold::Release()
{
    FState->Armed = false;
    FState->Go.SetEvent();
}
