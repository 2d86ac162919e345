/*
 * Runs a report's engine over its pages and hands each draw command to a visitor, from a handler
 * the engine calls after sending a page. The fixture prepares the A4 report such tests generate
 * from.
 */
#include "PageCapture.h"

#include "report/foundation/ppDevice.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"

#include <gtest/gtest.h>

int32_t GeneratePages(TppReport& aReport, const TPageCommandVisitor& aVisit, int32_t aMaxPages)
{
    TppCustomEngine* engine = aReport.GetEngine();
    int32_t pages = 0;
    engine->AfterSendPage = [&](TObject*) {
        TppPage* page = engine->GetPage();
        for (int32_t i = 0; i < page->GetDrawCommandCount(); ++i)
            aVisit(pages, page->GetDrawCommandForIndex(i));
        // The count rises after the page was visited, so with a limit of 40 the visitor also sees
        // page 41 before the report stops.
        if (++pages > aMaxPages) {
            ADD_FAILURE() << "pages without end";
            aReport.Stop();
        }
    };
    TppPageRequest request;
    request.SetPageSetting(psAll);
    aReport.RequestPage(nullptr, &request);
    // The handler refers to this function's locals and must not stay on the engine after the
    // return.
    engine->AfterSendPage = nullptr;
    return pages;
}

void ReportPagesTest::SetUp()
{
    ppPrinterTest::SetUp();
    Report = new TppReport(&Owner);
    Report->SetUnits(utMMThousandths);
    Report->SetEnableProcessMessages(false);
    Report->GetPrinterSetup()->SetPaperName(QStringLiteral("A4"));
}
