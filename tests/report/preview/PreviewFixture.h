#pragma once
// A report as the proposal's preview shows it: items of two lines (a code
// and a description below it) in the detail band and "Página n de m" in
// the page footer, so the engine makes two passes. Rows live in an
// in-memory table.

#include "report/engine/ppReport.h"
#include "report/model/ppCtrls.h"
#include "tests/report/model/PipelineFixture.h"

#include <QString>

void RegisterPreviewTestClasses();

class PreviewFixture {
public:
    // aRows items; about 24 of them fill an A4 page.
    explicit PreviewFixture(int32_t aRows);
    ~PreviewFixture();

    // Rows per page at the item height.
    static int32_t RowsPerPage();
    // A label on every item, at the right, with the link; its click runs
    // the handler when given.
    TppLabel* AddLink(const QString& aHyperlink);

    TPipelineForm Tables;
    TPipelineTable Rows;
    TppReport* Report = nullptr;
};
