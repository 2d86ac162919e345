#pragma once
// A report over an in-memory table of numbered rows: a detail band with the
// row's number (and optionally a group, header, footer and summary), and a
// record of every drawn page's commands as text, so pages generated in
// different orders can be compared.

#include "report/engine/ppReport.h"
#include "report/foundation/ppDevice.h"
#include "tests/report/model/PipelineFixture.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class TppDBText;

class EngineFixture {
public:
    EngineFixture();
    ~EngineFixture();

    // Rows 1..aRows; GRUPO is the row's tens ("G0", "G1" ...).
    void MakeReport(int32_t aRows, int32_t aDetailHeight = 5000);
    TppDBText* AddText(TppBand* aBand, const char* aField, int32_t aLeft = 0);
    TppGroup* AddGroup();
    // A page footer 6 mm high with "Página n de m", which makes the report two-pass.
    void AddPageSetFooter();
    // Detail bands of that height on an A4 page without other bands.
    static int32_t RowsPerPage(int32_t aDetailHeight = 5000);

    // One request; the pages drawn by it, each as its commands' text.
    std::vector<int32_t> Request(TppPageSettingType aSetting, int32_t aPage = 0, int32_t aPreviewPageCount = 0);
    // Every page of the report, requested one after the other.
    std::map<int32_t, QString> AllPagesInOrder();

    TPipelineForm Tables;
    TPipelineTable Rows;
    TppReport* Report = nullptr;
    TppDetailBand* Detail = nullptr;
    // The last drawing of each page, and how many pages any request sent.
    std::map<int32_t, QString> Drawn;
    int32_t PagesSent = 0;
};

// The text of a page's draw commands: class, position, text.
QString DescribePage(TppPage* aPage);
