#pragma once
// Generating a report's pages without a device, for tests that read what
// each page received: every draw command of every page goes to the visitor
// while the page is still alive.

#include "report/engine/ppReport.h"
#include "tests/report/foundation/ppPrinterTestSupport.h"

#include <cstdint>
#include <functional>

class TppDrawCommand;

using TPageCommandVisitor = std::function<void(int32_t aPage, TppDrawCommand* aCommand)>;

// The number of pages generated; a report still going after aMaxPages pages
// is stopped and the test fails (pages without end).
int32_t GeneratePages(TppReport& aReport, const TPageCommandVisitor& aVisit, int32_t aMaxPages = 40);

// A report of A4 pages measured in thousandths of a millimetre, owned by
// the fixture.
class ReportPagesTest : public ppPrinterTest {
protected:
    void SetUp() override;

    TComponent Owner{nullptr};
    TppReport* Report = nullptr;
};
