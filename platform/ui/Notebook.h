#pragma once
// A stack of pages of which one shows at a time, and the pages themselves.

#include "platform/ui/Controls.h"

#include <functional>
#include <vector>

class TNotebook;

// One page of a notebook: a plain container the size of the notebook's
// client area, shown only while it is the notebook's active page.
class TPage : public TCustomControl {
    VELMIRA_CLASS(TPage, TCustomControl)

public:
    explicit TPage(TComponent* owner);
    ~TPage() override;

    TNotebook* GetNotebook() const { return FNotebook; }

protected:
    void Paint() override;

private:
    friend class TNotebook;
    TNotebook* FNotebook = nullptr;
};

// A stack of pages of which one shows at a time. The notebook owns its
// pages; a page freed from outside leaves the stack, and the next one in
// line shows when it was the active page. PageIndex is -1 while there are
// no pages.
class TNotebook : public TCustomControl {
    VELMIRA_CLASS(TNotebook, TCustomControl)

public:
    explicit TNotebook(TComponent* owner);
    ~TNotebook() override;

    // A new last page with that caption; the first page becomes active.
    TPage* AddPage(const QString& caption);
    // Frees every page.
    void ClearPages();
    // Frees the page (nothing for a page of another notebook).
    void DeletePage(TPage* page);
    int32_t GetPageCount() const { return static_cast<int32_t>(FPages.size()); }
    // Null outside 0 .. PageCount - 1.
    TPage* GetPage(int32_t index) const;
    int32_t IndexOfPage(const TPage* page) const;
    // Moves a page to another place in the stack; the active page stays.
    void MovePage(int32_t fromIndex, int32_t toIndex);
    int32_t GetPageIndex() const { return FPageIndex; }
    // Shows the page at index; ignored outside 0 .. PageCount - 1.
    void SetPageIndex(int32_t value);
    TPage* GetActivePage() const { return GetPage(FPageIndex); }

    std::function<void(TObject*)> OnPageChanged;

private:
    friend class TPage;
    void PageDestroying(TPage* page);
    void ShowActivePage();

    std::vector<TPage*> FPages;
    int32_t FPageIndex = -1;
};
