#include "tests/report/model/ReportFixture.h"

VELMIRA_CLASS_INFO(TTestEngine, table) {}
VELMIRA_CLASS_INFO(TTestBand, table) {}
VELMIRA_CLASS_INFO(TTestReport, table) {}

TTestBand* AddTestBand(TppCustomReport* aReport, int32_t aRank)
{
    auto* band = new TTestBand(aReport->GetOwner());
    band->Rank = aRank;
    band->SetReport(aReport);
    return band;
}
