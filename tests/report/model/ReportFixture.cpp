/*
 * Registers the fixture's classes and implements the stretchable, which measures its share of a
 * page in CalcSpaceUsed, books it in AfterPrint and carries the running total through its record.
 */
#include "tests/report/model/ReportFixture.h"

#include <algorithm>

VELMIRA_CLASS_INFO(TTestEngine, table) {}
VELMIRA_CLASS_INFO(TTestBand, table) {}
VELMIRA_CLASS_INFO(TTestReport, table) {}
VELMIRA_CLASS_INFO(TTestStretchable, table) {}

void TTestStretchable::CalcSpaceUsed()
{
    if (!CanStretch())
        return;
    const int32_t room = GetPrintPosRect().Bottom - GetPrintPosRect().Top;
    const int32_t rest = Content - Printed;
    // With Content 250, Printed 100 and room for 120, the rest is 150: 120 go here, the overflow
    // is set, and AfterPrint raises Printed to 220.
    ThisPage = std::min(rest, room);
    SetSpaceUsed(ThisPage);
    SetOverFlow(rest > room);
}

void TTestStretchable::BeforePrint()
{
    inherited::BeforePrint();
    ThisPage = 0;
}

void TTestStretchable::AfterPrint()
{
    inherited::AfterPrint();
    Printed += ThisPage;
    ThisPage = 0;
}

void TTestStretchable::Init()
{
    inherited::Init();
    Printed = 0;
}

// The stretchable's record, then the part placed so far.
void TTestStretchable::WriteRecordFields(uint8_t* aRecord)
{
    inherited::WriteRecordFields(aRecord);
    ppPutRecordInt(aRecord, 12, Printed);
}

void TTestStretchable::ReadRecordFields(const uint8_t* aRecord)
{
    inherited::ReadRecordFields(aRecord);
    Printed = ppGetRecordInt(aRecord, 12);
    ThisPage = 0;
}

TTestBand* AddTestBand(TppCustomReport* aReport, int32_t aRank)
{
    // Owned by the report's owner, so the report must have its owner first.
    auto* band = new TTestBand(aReport->GetOwner());
    band->Rank = aRank;
    band->SetReport(aReport);
    return band;
}
