#pragma once
// A report as the proposal's preview shows it: items of two lines (a code
// and a description below it) in the detail band and "Página n de m" in
// the page footer, so the engine makes two passes. Rows live in an
// in-memory table.

#include "report/engine/ppReport.h"
#include "report/model/ppCtrls.h"
#include "tests/report/model/PipelineFixture.h"

#include <QString>

#include <atomic>
#include <memory>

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
    // The report fails at the end of that page, and of every later one unless
    // that page only, once its page count is known (on whichever thread
    // generates it), as a report whose data breaks part way does; the
    // failure's message is FailureMessage().
    void FailAtPage(int32_t aPageNo, bool aThatPageOnly = false);
    static QString FailureMessage();

    TPipelineForm Tables;
    TPipelineTable Rows;
    TppReport* Report = nullptr;
};

// Holds the worker that generates the report at the end of a page, before
// the page goes out, until released: a page on its way across whatever the
// test does meanwhile. Only the worker is held, never the main thread. The
// report keeps the hold's state alive as long as it may still call it.
class TPageHold {
public:
    explicit TPageHold(TppReport* aReport);
    // Releases a worker still held.
    ~TPageHold();
    TPageHold(const TPageHold&) = delete;
    TPageHold& operator=(const TPageHold&) = delete;

    // The worker stops at the end of its next page.
    void Arm();
    // The worker stops at the end of that page of the report's first pass,
    // which the preview shows before the final pages replace it: however
    // far a loaded machine let the worker run before the test looked, the
    // pages before that one are the first pass's and on screen.
    void ArmAtFirstPassPage(int32_t aPageNo);
    bool Held() const;
    void Release();

private:
    struct TState;
    std::shared_ptr<TState> FState;
};
