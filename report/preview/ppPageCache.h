#pragma once
// What the continuous preview keeps its generated pages in. The pages are
// not held in memory: a store writes each one away and reads it back when
// the viewer needs it again (to draw it, to hit-test a click, to lay out
// the page grid).

#include "report/foundation/ppPage.h"

#include <memory>
#include <vector>

class TppPageRequest;

// Pages handed out by a store; the caller owns them.
using TppPageList = std::vector<std::unique_ptr<TppPage>>;

class TppPageCache {
public:
    TppPageCache() = default;
    virtual ~TppPageCache() = default;
    TppPageCache(const TppPageCache&) = delete;
    TppPageCache& operator=(const TppPageCache&) = delete;

    virtual void Clear() = 0;
    virtual void AddPage(TppPage* aPage) = 0;
    // Forgets the page and every page after it.
    virtual void ClearFromPageNo(int32_t aPageNo) = 0;
    // Frees the caller's page; the store keeps its copy.
    virtual void RemovePage(std::unique_ptr<TppPage> aPage) = 0;
    // The stored page of that absolute number, or none.
    virtual std::unique_ptr<TppPage> GetPageForPageNo(int32_t aPageNo) = 0;
    // Appends the stored pages the request asks for; true when the request
    // is fully satisfied.
    virtual bool GetPagesForRequest(TppPageRequest* aPageRequest, TppPageList& aPageList) = 0;

    // True after creation: only final pages are stored.
    bool GetFinalPagesOnly() const { return FFinalPagesOnly; }
    void SetFinalPagesOnly(bool aValue) { FFinalPagesOnly = aValue; }
    // Set by the owner once the report has been generated to its end.
    bool GetReportCompleted() const { return FReportCompleted; }
    void SetReportCompleted(bool aValue) { FReportCompleted = aValue; }

private:
    bool FFinalPagesOnly = true;
    bool FReportCompleted = false;
};
