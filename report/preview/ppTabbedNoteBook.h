#pragma once
// A themed tab bar over a stack of pages: one tab a page, and selecting a
// tab shows its page. The notebook is no control itself: it builds its tab
// set, an alignment panel and the page stack on the parent given to
// Initialize, which owns and frees them. The preview's outline notebook
// derives from it.

#include "report/foundation/ppComm.h"
#include "report/preview/ppHnTabBar.h"

class TNotebook;
class TPage;
class TppAlignmentPanel;

using TppTabChangingEvent = std::function<void(TObject* Sender, int32_t NewIndex, bool& AllowChange)>;

// The modern painter in the colours of the toolbar framework's current
// theme, taken again on every theme change.
class TppThemedTabBarPainter : public TppHnModernTabBarPainter {
    VELMIRA_CLASS(TppThemedTabBarPainter, TppHnModernTabBarPainter)

public:
    explicit TppThemedTabBarPainter(TComponent* aOwner);

    virtual TColor GetTabColor();
    void ApplyTheme();
};

// The notebook's tab bar; Themed chooses its painter, which it owns.
class TppTabSet : public TppHnTabBar {
    VELMIRA_CLASS(TppTabSet, TppHnTabBar)

public:
    explicit TppTabSet(TComponent* aOwner);
    ~TppTabSet() override;

    bool GetThemed() const { return FThemed; }
    void SetThemed(bool aValue);

protected:
    // The theme-change phase in which painters take their colours again.
    void Dispatch(TMessage& message) override;

private:
    bool FThemed = false;
    TppHnModernTabBarPainter* FOwnPainter = nullptr;
};

class TppTabbedNoteBook : public TppCommunicator {
    VELMIRA_CLASS(TppTabbedNoteBook, TppCommunicator)

public:
    explicit TppTabbedNoteBook(TComponent* aOwner);

    // Builds the controls on the parent, once.
    virtual void Initialize(TWinControl* aParent);
    virtual void SetTabsVisible(bool aValue);

    // A new last tab and page with the caption; answers the page.
    TPage* AddPage(const QString& aCaption);
    // The page and its tab go.
    void RemovePage(TPage* aPage);
    TPage* GetPages(int32_t aIndex) const;
    QString GetCaptions(int32_t aIndex) const;
    int32_t IndexOfPage(const TPage* aPage) const;
    int32_t GetPageCount() const;
    // -1 and none while no tab is selected (an empty notebook).
    int32_t GetActivePageIndex() const;
    void SetActivePageIndex(int32_t aValue);
    TPage* GetActivePage() const;
    void SetActivePage(TPage* aValue);
    // No wrap-around at either end.
    void SelectNextPage(bool aGoForward);
    void MovePage(int32_t aFromIndex, int32_t aToIndex);
    void SetPageIndex(TPage* aPage, int32_t aIndex);
    void SetPageCaption(int32_t aPageIndex, const QString& aCaption);
    void SetPageImageIndex(int32_t aPageIndex, int32_t aImageIndex);
    void SetPageImageIndex(TPage* aPage, int32_t aImageIndex);
    void SetTabVisible(int32_t aIndex, bool aVisible);
    TCustomImageList* GetImages() const;
    void SetImages(TCustomImageList* aValue);

    TppTabSet* GetTabSet() const { return FTabSet; }
    TppAlignmentPanel* GetAlignPanel() const { return FAlignPanel; }
    TNotebook* GetPageList() const { return FPageList; }

    TNotifyEvent OnTabChanged;
    TppTabChangingEvent OnTabChanging;

private:
    void TabChange(int32_t aNewIndex, bool& aAllowChange);

    TppAlignmentPanel* FAlignPanel = nullptr;
    TppTabSet* FTabSet = nullptr;
    TNotebook* FPageList = nullptr;
};
