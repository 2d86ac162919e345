#pragma once
// Band engines: the detail band hands its generation to one of these. The
// band's own steps (object lists, print queue, space) stay in the band; an
// engine adds what the detail band does around them: walking the data after
// each record, bands per record, AutoStop, the guard against a band that
// never fits, balanced top-to-bottom columns and left-to-right columns.

#include "report/foundation/ppComm.h"
#include "report/model/ppBands.h"

#include <cstdint>
#include <vector>

class TppEngine;

class TppBandEngine : public TppCommunicator, public IppBandEngine {
    VELMIRA_CLASS(TppBandEngine, TppCommunicator)

public:
    explicit TppBandEngine(TComponent* aOwner);
    ~TppBandEngine() override;

    // ---- IppBandEngine
    void SetBand(TppCustomBand* aBand) override;
    void Init() override;
    void Generate() override;
    void FinishPage() override {}
    TppBandGenerationState& GetGenerationState() override { return FState; }
    int32_t GetBandsPerRecordCount() const override { return FBandsPerRecordCount; }
    void SetBandsPerRecordCount(int32_t aValue) override { FBandsPerRecordCount = aValue; }
    void SetEvents(const TppBandEngineEvents& aEvents) override { FEvents = aEvents; }
    void BeginGeneration() override {}
    void EndGeneration() override;
    void BeforePrint() override;
    void BeforeGenerate() override;
    void AfterGenerate() override;
    void AfterPrint() override;
    void CalcPrintPosition() override;
    void ApplyPrintPosition() override;
    void UpdateSpaceUsed() override;

    TppCustomBand* GetBand() const { return FBand; }
    TppDetailBand* GetDetailBand() const { return FDetailBand; }
    int32_t GetCount() { return FState.Count; }
    bool GetOutOfSpace() const { return FState.OutOfSpace; }
    int32_t GetPageNoOfLastFit() const { return FPageNoOfLastFit; }

    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;

protected:
    TppEngine* ReportEngine() const;
    TppCustomReport* Report() const;

    TppCustomBand* FBand = nullptr;
    TppDetailBand* FDetailBand = nullptr;
    TppBandEngineEvents FEvents;
    TppBandGenerationState FState;
    int32_t FBandsPerRecordCount = 1;

private:
    // A band that placed nothing for four pages after its last fit never
    // will: the fifth such page raises instead of paging on for ever.
    void CheckProgress(bool aPlaced);

    int32_t FPageNoOfLastFit = 0;
};

// Top to bottom (and a single column): balanced columns.
class TppVerticalBandEngine : public TppBandEngine {
    VELMIRA_CLASS(TppVerticalBandEngine, TppBandEngine)

public:
    explicit TppVerticalBandEngine(TComponent* aOwner) : TppBandEngine(aOwner) {}

    void Init() override;
    void BeginGeneration() override;
    void UpdateSpaceUsed() override;

    bool GetColumnBalancing() const { return FColumnBalancing; }
    const std::vector<int32_t>& GetPrintCounts() const { return FPrintCounts; }

private:
    bool FColumnBalancing = false;
    int32_t FMaxBottom = 0;
    std::vector<int32_t> FPrintCounts;
};

// Left to right across two or more columns, row by row.
class TppHorizontalBandEngine : public TppBandEngine {
    VELMIRA_CLASS(TppHorizontalBandEngine, TppBandEngine)

public:
    explicit TppHorizontalBandEngine(TComponent* aOwner) : TppBandEngine(aOwner) {}

    void FinishPage() override;
    void BeginGeneration() override;
    void EndGeneration() override;
    void BeforePrint() override;
    void AfterGenerate() override;
    void CalcPrintPosition() override;
    void UpdateSpaceUsed() override;

    // The left edge of a column (0-based) in thousandths of a millimetre.
    int32_t GetColumnLeft(int32_t aColumn);
    int32_t GetColumnsGenerated() const { return FColumnsGenerated; }

private:
    bool ColumnFooterAtBottom() const;
    TppCustomBand* ReportBand(TppBandType aBandType) const;
    void StartColumn();
    void EndColumn(int32_t aColumn);
    void EndColumns();

    int32_t FColumnsGenerated = 0;
    int32_t FStartingLeft = 0;
};

// Spreads the records that fit on the page evenly over the columns.
class TppBalancedColumnsManager {
public:
    // The records per column for the rest of the page (7 records in 3
    // columns with room for 5 rows: 3, 2, 2); False when the records fill
    // the columns anyway.
    static bool CalcPrintCounts(TppDetailBand* aBand, std::vector<int32_t>& aPrintCounts);
};
