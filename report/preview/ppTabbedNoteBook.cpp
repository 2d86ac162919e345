/*
 * Pairs a bar of tabs with a stack of pages and keeps both in the same order, so that one index
 * names a tab and its page. Initialize must run before pages are added, as it creates the tab bar
 * and the page stack. Selection lives in the tab bar: its change event asks the owner's handler
 * for permission and then switches the page stack. The tab bar also picks its painter and has a
 * themed one take its colours again when the theme changes.
 */
#include "report/preview/ppTabbedNoteBook.h"

#include "platform/ui/ImgList.h"
#include "platform/ui/Notebook.h"
#include "report/preview/ppWKVPanel.h"
#include "report/toolbar/ppWKV.h"

namespace {

// The phase of a theme change in which painters take their colours again.
constexpr uintptr_t ThemeChangePhase = 2;

} // namespace

// ---------------------------------------------------------------------------
// TppThemedTabBarPainter

VELMIRA_CLASS_INFO(TppThemedTabBarPainter, table) {}

TppThemedTabBarPainter::TppThemedTabBarPainter(TComponent* aOwner) : TppHnModernTabBarPainter(aOwner)
{
    ApplyTheme();
}

TColor TppThemedTabBarPainter::GetTabColor()
{
    return CurrentTheme()->GetViewColor(VIEW_TOOLBAR);
}

// The colours are copied into the painter when this runs, so they do not follow the theme by
// themselves; TppTabSet::Dispatch calls it again after a change.
void TppThemedTabBarPainter::ApplyTheme()
{
    TppWKVTheme* theme = CurrentTheme();
    SetTabColor(GetTabColor());
    GetFont()->SetColor(theme->GetSystemColor(clWindowText));
    GetDisabledFont()->SetColor(theme->GetSystemColor(clGrayText));
    GetSelectedFont()->SetColor(theme->GetSystemColor(clBtnText));
    SetColor(theme->GetSystemColor(clWindow));
    SetTabColor(theme->GetSystemColor(clBtnFace));
}

// ---------------------------------------------------------------------------
// TppTabSet

VELMIRA_CLASS_INFO(TppTabSet, table)
{
    table.Property("Themed", &TppTabSet::GetThemed, &TppTabSet::SetThemed);
}

TppTabSet::TppTabSet(TComponent* aOwner) : TppHnTabBar(aOwner)
{
    // Creates the first painter, so the tab set has one from the start.
    SetThemed(true);
    AddNexusNotification(this);
}

TppTabSet::~TppTabSet()
{
    // Undoes the registration made in the constructor, so that no notification is sent to a
    // destroyed tab set.
    RemoveNexusNotification(this);
}

void TppTabSet::SetThemed(bool aValue)
{
    FThemed = aValue;
    // The tab bar lets go of the painter before it is deleted and so never points at a freed one.
    // The painter is replaced even when the value stays the same.
    SetPainter(nullptr);
    delete FOwnPainter;
    FOwnPainter = aValue ? new TppThemedTabBarPainter(this) : new TppHnModernTabBarPainter(this);
    SetPainter(FOwnPainter);
}

void TppTabSet::Dispatch(TMessage& message)
{
    // Other phases of the theme change are ignored here, and a painter that is not themed fails
    // the cast and keeps its colours. The message goes on to the base class in every case.
    if (message.Msg == WKVM_THEMECHANGE && message.WParam == ThemeChangePhase)
        if (auto* themed = dynamic_cast<TppThemedTabBarPainter*>(FOwnPainter)) {
            themed->ApplyTheme();
            Invalidate();
        }
    TppHnTabBar::Dispatch(message);
}

// ---------------------------------------------------------------------------
// TppTabbedNoteBook

VELMIRA_CLASS_INFO(TppTabbedNoteBook, table)
{
    using N = TppTabbedNoteBook;
    // The pages, their tabs and the tab set's images are made in code once
    // the notebook exists, so a stream has nothing to select or show
    // them on: the selection and the images are not stored.
    table.Property("ActivePage", &N::GetActivePage, &N::SetActivePage).Stored(false);
    table.Property("ActivePageIndex", &N::GetActivePageIndex, &N::SetActivePageIndex).Stored(false);
    table.Property("Images", &N::GetImages, &N::SetImages).Stored(false);
    table.Property("PageCount", &N::GetPageCount);
    table.Property("OnTabChanged", &N::OnTabChanged, &N::OnTabChanged);
    table.Property("OnTabChanging", &N::OnTabChanging, &N::OnTabChanging).TypeName("TppTabChangingEvent");
}

// Creates no controls. Until Initialize has run, the getters answer null, an empty caption, 0
// pages or index -1.
TppTabbedNoteBook::TppTabbedNoteBook(TComponent* aOwner) : TppCommunicator(aOwner) {}

void TppTabbedNoteBook::Initialize(TWinControl* aParent)
{
    // A second call changes nothing, even with another parent.
    if (FTabSet)
        return;
    // The tab set and the panel are created with aParent as their owner, not with the notebook.
    FTabSet = new TppTabSet(aParent);
    FTabSet->SetParent(aParent);
    FTabSet->SetTop(100);
    FTabSet->SetAlign(alTop);
    FTabSet->SetCloseButton(false);
    FTabSet->OnTabChange = [this](TObject*, int32_t aNewIndex, bool& aAllow) { TabChange(aNewIndex, aAllow); };
    // The handler is looked up when the event fires, so it can be assigned after Initialize.
    FTabSet->OnTabChanged = [this](TObject*) {
        if (OnTabChanged)
            OnTabChanged(this);
    };
    FTabSet->SetHeight(FTabSet->GetHeight() + 1);
    FAlignPanel = new TppAlignmentPanel(aParent);
    FAlignPanel->SetParent(aParent);
    FAlignPanel->SetAlign(alClient);
    TppWKVControlMargins* margins = FAlignPanel->GetMargins();
    margins->SetLeft(3);
    margins->SetTop(3);
    margins->SetRight(3);
    margins->SetBottom(3);
    FPageList = new TNotebook(FAlignPanel);
    FPageList->SetParent(FAlignPanel);
    FPageList->SetAlign(alClient);
    // Removes whatever page the stack starts with, so that tabs and pages are both empty and their
    // indexes match from the first AddPage on.
    FPageList->ClearPages();
}

void TppTabbedNoteBook::TabChange(int32_t aNewIndex, bool& aAllowChange)
{
    // The handler runs before the switch and can refuse it by setting aAllowChange to false, which
    // leaves the current page in front.
    if (OnTabChanging)
        OnTabChanging(this, aNewIndex, aAllowChange);
    if (aAllowChange)
        FPageList->SetPageIndex(aNewIndex);
}

TPage* TppTabbedNoteBook::AddPage(const QString& aCaption)
{
    // Tab and page are added together to keep the indexes equal. There is no null check here:
    // Initialize must have been called.
    FTabSet->AddTab(aCaption);
    return FPageList->AddPage(aCaption);
}

void TppTabbedNoteBook::RemovePage(TPage* aPage)
{
    // Looked up before the page is deleted, since the same index is needed for its tab. A page
    // that is not in the notebook gives -1 and nothing is removed.
    const int32_t index = IndexOfPage(aPage);
    if (index < 0)
        return;
    FPageList->DeletePage(aPage);
    delete FTabSet->GetTabs()->GetItems(index);
    // The page stack follows the tab that kept the selection.
    if (TppHnTabBarItem* selected = FTabSet->GetSelectedTab())
        FPageList->SetPageIndex(selected->GetIndex());
}

TPage* TppTabbedNoteBook::GetPages(int32_t aIndex) const
{
    // MovePage takes a null result as the sign of an index that has no page.
    return FPageList ? FPageList->GetPage(aIndex) : nullptr;
}

QString TppTabbedNoteBook::GetCaptions(int32_t aIndex) const
{
    TppHnTabBarItems* tabs = FTabSet ? FTabSet->GetTabs() : nullptr;
    return tabs && aIndex >= 0 && aIndex < tabs->GetCount() ? tabs->GetItems(aIndex)->GetCaption() : QString();
}

int32_t TppTabbedNoteBook::IndexOfPage(const TPage* aPage) const
{
    return FPageList ? FPageList->IndexOfPage(aPage) : -1;
}

int32_t TppTabbedNoteBook::GetPageCount() const
{
    return FPageList ? FPageList->GetPageCount() : 0;
}

int32_t TppTabbedNoteBook::GetActivePageIndex() const
{
    // Read from the tab bar, not from the page stack; -1 means that no tab is selected.
    TppHnTabBarItem* selected = FTabSet ? FTabSet->GetSelectedTab() : nullptr;
    return selected ? selected->GetIndex() : -1;
}

void TppTabbedNoteBook::SetActivePageIndex(int32_t aValue)
{
    TppHnTabBarItems* tabs = FTabSet ? FTabSet->GetTabs() : nullptr;
    // Only the tab is selected here; the page stack follows through the tab set's change event and
    // TabChange. An index out of range is ignored.
    if (tabs && aValue >= 0 && aValue < tabs->GetCount())
        FTabSet->SetSelectedTab(tabs->GetItems(aValue));
}

TPage* TppTabbedNoteBook::GetActivePage() const
{
    return GetPages(GetActivePageIndex());
}

void TppTabbedNoteBook::SetActivePage(TPage* aValue)
{
    // A page of another notebook gives -1, which leaves the selection as it is.
    SetActivePageIndex(IndexOfPage(aValue));
}

void TppTabbedNoteBook::SelectNextPage(bool aGoForward)
{
    // Does not wrap round at either end. With nothing selected the index is -1, so going forward
    // selects page 0 and going back does nothing.
    const int32_t index = GetActivePageIndex();
    if (aGoForward && index < GetPageCount() - 1)
        SetActivePageIndex(index + 1);
    else if (!aGoForward && index > 0)
        SetActivePageIndex(index - 1);
}

// Moves a page by swapping neighbours step by step. Moving A from 0 to 2 in A B C D gives B A C D,
// then B C A D. Equal indexes run no step.
void TppTabbedNoteBook::MovePage(int32_t aFromIndex, int32_t aToIndex)
{
    if (!GetPages(aFromIndex) || !GetPages(aToIndex))
        return;
    TppHnTabBarItems* tabs = FTabSet->GetTabs();
    const int32_t step = aToIndex > aFromIndex ? 1 : -1;
    for (int32_t index = aFromIndex; index != aToIndex; index += step) {
        TppHnTabBarItem* here = tabs->GetItems(index);
        TppHnTabBarItem* next = tabs->GetItems(index + step);
        // The tab objects stay where they are; caption and image index change places, and the page
        // stack makes the same step so that both orders agree.
        const QString caption = here->GetCaption();
        const int32_t image = here->GetImageIndex();
        here->SetCaption(next->GetCaption());
        here->SetImageIndex(next->GetImageIndex());
        next->SetCaption(caption);
        next->SetImageIndex(image);
        FPageList->MovePage(index, index + step);
    }
}

void TppTabbedNoteBook::SetPageIndex(TPage* aPage, int32_t aIndex)
{
    // A page that is not found gives -1, which MovePage turns away.
    MovePage(IndexOfPage(aPage), aIndex);
}

void TppTabbedNoteBook::SetPageCaption(int32_t aPageIndex, const QString& aCaption)
{
    TppHnTabBarItems* tabs = FTabSet ? FTabSet->GetTabs() : nullptr;
    if (tabs && aPageIndex >= 0 && aPageIndex < tabs->GetCount())
        tabs->GetItems(aPageIndex)->SetCaption(aCaption);
}

void TppTabbedNoteBook::SetPageImageIndex(int32_t aPageIndex, int32_t aImageIndex)
{
    TppHnTabBarItems* tabs = FTabSet ? FTabSet->GetTabs() : nullptr;
    if (tabs && aPageIndex >= 0 && aPageIndex < tabs->GetCount())
        tabs->GetItems(aPageIndex)->SetImageIndex(aImageIndex);
}

void TppTabbedNoteBook::SetPageImageIndex(TPage* aPage, int32_t aImageIndex)
{
    // An unknown page becomes -1 and fails the range check of the other overload.
    SetPageImageIndex(IndexOfPage(aPage), aImageIndex);
}

void TppTabbedNoteBook::SetTabsVisible(bool aValue)
{
    if (FTabSet)
        FTabSet->SetVisible(aValue);
}

void TppTabbedNoteBook::SetTabVisible(int32_t aIndex, bool aVisible)
{
    TppHnTabBarItems* tabs = FTabSet ? FTabSet->GetTabs() : nullptr;
    // Hides the tab alone; the page stays in the stack, so the indexes of the others do not shift.
    if (tabs && aIndex >= 0 && aIndex < tabs->GetCount())
        tabs->GetItems(aIndex)->SetVisible(aVisible);
}

TCustomImageList* TppTabbedNoteBook::GetImages() const
{
    return FTabSet ? FTabSet->GetImages() : nullptr;
}

void TppTabbedNoteBook::SetImages(TCustomImageList* aValue)
{
    // A list set before Initialize is not remembered and has to be set again afterwards.
    if (FTabSet)
        FTabSet->SetImages(aValue);
}
