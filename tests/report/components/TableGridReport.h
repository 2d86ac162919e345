#pragma once
// The table grid report the tests, the checks and the benchmark print: a
// detail band over the records of a UTF-8 TSV (column names, then records;
// 2 to 6 columns, the last a long text) holding a grid as wide as the
// printable width of an A4 portrait page with 10 mm margins: a header row of
// labels, a detail row of data-aware texts (the last a memo wrapping at
// words, the row stretching) and a footer row whose one cell spans the
// columns with "Fim da página". The summary band says how many records
// there were, holds a paint box drawn in its OnPrint through the canvas
// adapter, then a page break and "Fim do relatório".

#include "report/engine/ppReport.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TClientDataSet;
class TppDBPipeline;
class TppTableGrid;

struct TTableGridData {
    QStringList Columns;
    std::vector<QStringList> Records;
};

// The records of a UTF-8 TSV; EConvertError for a file without 2 to 6
// columns.
TTableGridData ReadTableGridData(const QString& aFileName);

class TTableGridReport {
public:
    // aPlainTexts lays the detail row's fields out as plain data-aware texts
    // in the band, without grid, for comparison.
    explicit TTableGridReport(const TTableGridData& aData, bool aPlainTexts = false);
    ~TTableGridReport();

    TppReport& Report() { return *FReport; }
    TppTableGrid* Grid() const { return FGrid; }
    TComponent* Owner() { return &FOwner; }

private:
    void BuildGrid(const TTableGridData& aData);
    void BuildPlainTexts(const TTableGridData& aData);
    void BuildSummary(int32_t aRecords);

    TComponent FOwner{nullptr};
    TClientDataSet* FDataSet = nullptr;
    TppDBPipeline* FPipeline = nullptr;
    TppReport* FReport = nullptr;
    TppTableGrid* FGrid = nullptr;
};
