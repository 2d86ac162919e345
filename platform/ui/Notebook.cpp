/*
 * Keeps a stack of child pages and makes only the one at FPageIndex visible. Page and notebook
 * point at each other: a page being destroyed reports to PageDestroying, which takes it out of
 * FPages and picks the page to show next. Deleting through the notebook takes that same path, so
 * the list is updated in one place.
 */
#include "platform/ui/Notebook.h"

#include <algorithm>

VELMIRA_CLASS_INFO(TPage, table) {}

TPage::TPage(TComponent* owner) : TCustomControl(owner)
{
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks};
    SetAlign(alClient);
}

TPage::~TPage()
{
    if (FNotebook)
        FNotebook->PageDestroying(this);
}

void TPage::Paint()
{
    TCanvas* canvas = GetCanvas();
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect(GetClientRect());
}

VELMIRA_CLASS_INFO(TNotebook, table) {}

TNotebook::TNotebook(TComponent* owner) : TCustomControl(owner)
{
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks};
    SetBounds(0, 0, 150, 150);
}

TNotebook::~TNotebook()
{
    // The pages go with the notebook's components; they must not call back.
    for (TPage* page : FPages)
        page->FNotebook = nullptr;
}

TPage* TNotebook::AddPage(const QString& caption)
{
    auto* page = new TPage(this);
    page->SetCaption(caption);
    page->FNotebook = this;
    // Hidden before it gets its parent, so a new page does not show over the active one.
    page->SetVisible(false);
    page->SetParent(this);
    FPages.push_back(page);
    if (FPageIndex < 0)
        SetPageIndex(0);
    return page;
}

void TNotebook::ClearPages()
{
    // Each delete runs ~TPage, whose call to PageDestroying shortens FPages; without that the loop
    // would not end.
    while (!FPages.empty())
        DeletePage(FPages.back());
}

void TNotebook::DeletePage(TPage* page)
{
    if (IndexOfPage(page) >= 0)
        delete page;
}

TPage* TNotebook::GetPage(int32_t index) const
{
    return index >= 0 && index < GetPageCount() ? FPages[static_cast<size_t>(index)] : nullptr;
}

int32_t TNotebook::IndexOfPage(const TPage* page) const
{
    const auto found = std::find(FPages.begin(), FPages.end(), page);
    return found == FPages.end() ? -1 : static_cast<int32_t>(found - FPages.begin());
}

void TNotebook::MovePage(int32_t fromIndex, int32_t toIndex)
{
    TPage* page = GetPage(fromIndex);
    if (!page || !GetPage(toIndex) || fromIndex == toIndex)
        return;
    TPage* active = GetActivePage();
    // toIndex is the final place: moving 0 to 2 in A B C D gives B C A D. The active page is then
    // looked up again, since its index may have shifted.
    FPages.erase(FPages.begin() + fromIndex);
    FPages.insert(FPages.begin() + toIndex, page);
    FPageIndex = IndexOfPage(active);
}

void TNotebook::SetPageIndex(int32_t value)
{
    if (!GetPage(value) || value == FPageIndex)
        return;
    FPageIndex = value;
    ShowActivePage();
    if (OnPageChanged)
        OnPageChanged(this);
}

void TNotebook::ShowActivePage()
{
    for (TPage* page : FPages)
        page->SetVisible(page == GetActivePage());
}

void TNotebook::PageDestroying(TPage* page)
{
    const int32_t index = IndexOfPage(page);
    if (index < 0)
        return;
    FPages.erase(FPages.begin() + index);
    page->FNotebook = nullptr;
    // With A B C and B active, removing A moves the index from 1 to 0, still B; removing B keeps
    // 1, now C. Removing an active C steps back to B, and removing the only page gives -1.
    // OnPageChanged is not called here.
    if (index < FPageIndex || FPageIndex >= GetPageCount())
        --FPageIndex;
    if (FPageIndex < 0 && !FPages.empty())
        FPageIndex = 0;
    ShowActivePage();
}
