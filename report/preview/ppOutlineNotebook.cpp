/*
 * Keeps two panes, their tabs and their menus consistent with one another. Initialize builds the
 * pages and pane viewers; a viewer or preview set earlier waits in its field and is handed over
 * then. Switching a pane follows one path: change it, read its state back, choose the active page
 * and the tabs, refresh the menus, send the event. Menu captions are worked out afresh from the
 * panes at each refresh, so no second copy of the state can go stale. The null tests cover calls
 * made before Initialize or after a pane or the viewer has been freed.
 */
#include "report/preview/ppOutlineNotebook.h"

#include "platform/ui/Notebook.h"
#include "report/foundation/ppRTTI.h"
#include "report/foundation/ppResourceManager.h"
#include "report/preview/ppOutlineViewer.h"
#include "report/preview/ppThumbnailViewer.h"
#include "report/preview/ppViewr.h"
#include "report/toolbar/ppPopupMenuBase.h"
#include "report/toolbar/ppToolResources.h"

namespace {

// These names identify the two items inside a menu this class does not own. FindViewerItem looks
// for them, both to avoid adding an item twice and to refresh it later, so they must not depend on
// the language as the captions do.
const QString ShowOutlineName = QStringLiteral("ShowOutline");
const QString ShowThumbnailsName = QStringLiteral("ShowThumbnails");

// The own menu's items, in order.
enum TOwnItem : int32_t { oiToggleOutline, oiToggleThumbnails, oiExpand, oiCollapse };

} // namespace

VELMIRA_CLASS_INFO(TppOutlineNotebook, table) {}

// Fills the own menu once, in the order of TOwnItem, because UpdatePopupItems reaches the items by
// position. The handlers read the panes at click time and test for null, since the menu exists
// before Initialize has made any pane.
TppOutlineNotebook::TppOutlineNotebook(TComponent* aOwner)
    : TppTabbedNoteBook(aOwner), FWalkieTalkie(std::make_unique<TppCommunicator>(nullptr)),
      FPopupMenu(std::make_unique<TppPopupMenuBase>(nullptr))
{
    FPopupMenu->SetImages(GetToolImageList());
    const auto add = [this](int32_t aCaption, const char* aGlyph, std::function<void()> aClick) {
        TppWKVItem* item = FPopupMenu->AddChildItem();
        item->SetCaption(ppLoadStr(aCaption));
        if (aGlyph)
            item->SetImageIndex(GetToolImageList()->AddTool(QString::fromLatin1(aGlyph)));
        item->OnClick = [aClick](TObject*) { aClick(); };
    };
    add(1041, nullptr, [this] { OutlineVisibility(!OutlineShown()); });
    add(2009, nullptr, [this] { ThumbnailsVisibility(!ThumbnailsShown()); });
    add(1043, "PPEXPANDOUTLINE", [this] {
        if (FOutlineViewer)
            FOutlineViewer->OutlineFullExpand();
    });
    add(1044, "PPCOLLAPSEOUTLINE", [this] {
        if (FOutlineViewer)
            FOutlineViewer->OutlineFullCollapse();
    });
}

TppOutlineNotebook::~TppOutlineNotebook()
{
    // The panes and the viewer must not keep the menu that goes with us.
    for (TControl* control : {static_cast<TControl*>(FOutlineViewer), static_cast<TControl*>(FThumbnailViewer),
                              static_cast<TControl*>(FViewer)})
        if (control && control->GetPopupMenu() == FPopupMenu.get())
            control->SetPopupMenu(nullptr);
    // Comes after the loop, which still needs FViewer to take the menu off it. It also withdraws
    // the free notification, so the viewer holds no reference to a destroyed notebook.
    SetViewer(nullptr);
}

void TppOutlineNotebook::Initialize(TWinControl* aParent)
{
    // The tab set marks a finished build, so a second call adds no further pages. The order of the
    // AddPage calls matters: outline first and thumbnails second give tab items 0 and 1 below.
    if (GetTabSet())
        return;
    inherited::Initialize(aParent);
    FOutlinePage = AddPage(ppLoadStr(2007));
    FThumbnailPage = AddPage(ppLoadStr(2008));
    for (TPage* page : {FOutlinePage, FThumbnailPage}) {
        page->SetAlign(alClient);
        page->SetWidth(aParent->GetWidth());
    }
    FOutlineTab = GetTabSet()->GetTabs()->GetItems(0);
    FThumbnailTab = GetTabSet()->GetTabs()->GetItems(1);
    SetActivePage(FThumbnailPage);
    SetActivePage(FOutlinePage);
    SetTabsVisible(false);
    // Assigned after the SetActivePage calls above, so building does not run the menu refresh.
    // From here on a change of tab does, because the expand and collapse items depend on the
    // active page.
    OnTabChanged = [this](TObject*) { UpdatePopupItems(); };

    FOutlineViewer = new TppOutlineViewer(this);
    FOutlineViewer->SetVisible(false);
    FOutlineViewer->SetParent(FOutlinePage);
    FOutlineViewer->SetAlign(alClient);
    FOutlineViewer->SetPreview(FPreview);
    FOutlineViewer->SetViewer(FViewer);
    FOutlineViewer->SetPopupMenu(FPopupMenu.get());

    FThumbnailViewer = new TppThumbnailViewer(this);
    FThumbnailViewer->SetParent(FThumbnailPage);
    FThumbnailViewer->SetAlign(alClient);
    FThumbnailViewer->SetWidth(FThumbnailPage->GetWidth());
    FThumbnailViewer->SetViewer(FViewer);
    FThumbnailViewer->SetThumbnailsVisible(false);
    FThumbnailViewer->SetPopupMenu(FPopupMenu.get());
}

void TppOutlineNotebook::Notification(TComponent* aComponent, TOperation aOperation)
{
    inherited::Notification(aComponent, aOperation);
    if (aOperation != opRemove)
        return;
    if (aComponent == FOutlineViewer)
        FOutlineViewer = nullptr;
    if (aComponent == FThumbnailViewer)
        FThumbnailViewer = nullptr;
    if (aComponent == FViewer)
        FViewer = nullptr;
}

TWinControl* TppOutlineNotebook::GetOutlineParent() const
{
    return GetTabSet() ? GetTabSet()->GetParent() : nullptr;
}

// Asks the new viewer for a free notification and withdraws the one from the old, so Notification
// can clear FViewer if the viewer dies first. Both panes, where they exist, follow to the same
// viewer.
void TppOutlineNotebook::SetViewer(TppViewer* aValue)
{
    if (aValue == FViewer)
        return;
    if (FViewer)
        FViewer->RemoveFreeNotification(this);
    FViewer = aValue;
    if (FViewer)
        FViewer->FreeNotification(this);
    if (FOutlineViewer)
        FOutlineViewer->SetViewer(aValue);
    if (FThumbnailViewer)
        FThumbnailViewer->SetViewer(aValue);
}

void TppOutlineNotebook::SetPreview(TObject* aValue)
{
    FPreview = aValue;
    if (FOutlineViewer)
        FOutlineViewer->SetPreview(aValue);
}

// --- Visibility

bool TppOutlineNotebook::OutlineShown() const
{
    return FOutlineViewer && FOutlineViewer->GetOutlineVisible();
}

bool TppOutlineNotebook::ThumbnailsShown() const
{
    return FThumbnailViewer && FThumbnailViewer->GetThumbnailsVisible();
}

bool TppOutlineNotebook::GetVisible() const
{
    return OutlineShown() || ThumbnailsShown();
}

void TppOutlineNotebook::OutlineVisibility(bool aVisible)
{
    if (!FOutlineViewer)
        return;
    FOutlineViewer->SetOutlineVisible(aVisible);
    // The state is read back instead of trusting aValue, since the pane ignores a request that
    // arrives during its own update. With both panes showing, the outline page comes forward and
    // the tabs appear; with the outline hidden, the thumbnail page comes forward without tabs. The
    // page must be set before the menus are refreshed, as they look at the active page.
    const bool outline = OutlineShown();
    SetActivePage(outline ? FOutlinePage : FThumbnailPage);
    SetTabsVisible(outline && ThumbnailsShown());
    UpdatePopupItems();
    SendVisibilityChange();
}

void TppOutlineNotebook::ThumbnailsVisibility(bool aVisible)
{
    if (!FThumbnailViewer)
        return;
    FThumbnailViewer->SetThumbnailsVisible(aVisible);
    const bool thumbnails = ThumbnailsShown();
    SetActivePage(thumbnails ? FThumbnailPage : FOutlinePage);
    SetTabsVisible(thumbnails && OutlineShown());
    UpdatePopupItems();
    SendVisibilityChange();
}

void TppOutlineNotebook::SetVisible(bool aValue)
{
    // GetVisible is true when either pane shows, so with the outline alone showing a call with
    // true changes nothing and the thumbnails stay hidden.
    if (aValue == GetVisible() || !FOutlineViewer || !FThumbnailViewer)
        return;
    SetTabsVisible(aValue);
    FOutlineViewer->SetOutlineVisible(aValue);
    FThumbnailViewer->SetThumbnailsVisible(aValue);
    SendVisibilityChange();
}

void TppOutlineNotebook::SendVisibilityChange()
{
    // The value sent covers both panes: hiding the outline while the thumbnails show still sends
    // true. The parameter is given the address of this local, which lives until the call returns.
    bool visible = GetVisible();
    TraParamList params;
    params.AddParam(QStringLiteral("Visible"), daBoolean);
    params.CreateValuePointer(0, &visible);
    FWalkieTalkie->SendEventNotify(FWalkieTalkie.get(), ppevOutlineVisibilityChange, &params);
}

void TppOutlineNotebook::SetOutlineEnabled(bool aValue)
{
    if (aValue == FOutlineEnabled)
        return;
    FOutlineEnabled = aValue;
    UpdatePopupItems();
}

void TppOutlineNotebook::SetThumbnailsEnabled(bool aValue)
{
    if (aValue == FThumbnailsEnabled)
        return;
    FThumbnailsEnabled = aValue;
    if (FThumbnailViewer)
        FThumbnailViewer->SetAutoGenerate(aValue);
    UpdatePopupItems();
}

// --- Menus

void TppOutlineNotebook::UpdatePopupItems()
{
    TppWKRootItem* items = FPopupMenu->GetItems();
    const bool outline = OutlineShown();
    const bool thumbnails = ThumbnailsShown();
    items->GetItem(oiToggleOutline)->SetCaption(ppLoadStr(outline ? 1041 : 1042));
    items->GetItem(oiToggleOutline)->SetVisible(FOutlineEnabled);
    items->GetItem(oiToggleThumbnails)->SetCaption(ppLoadStr(thumbnails ? 2009 : 2010));
    items->GetItem(oiToggleThumbnails)->SetVisible(FThumbnailsEnabled);
    // Expanding and collapsing are offered only while the outline shows and its page is in front;
    // with both panes showing, they vanish when the user turns to the thumbnails tab.
    const bool outlineActive = outline && GetActivePage() == FOutlinePage;
    items->GetItem(oiExpand)->SetVisible(outlineActive);
    items->GetItem(oiCollapse)->SetVisible(outlineActive);
    UpdateViewerPopupItems();
}

TppPopupMenuBase* TppOutlineNotebook::ViewerMenu() const
{
    return FViewer ? dynamic_cast<TppPopupMenuBase*>(FViewer->GetPopupMenu()) : nullptr;
}

TppWKVItem* TppOutlineNotebook::FindViewerItem(const QString& aName) const
{
    TppPopupMenuBase* menu = ViewerMenu();
    TppWKRootItem* items = menu ? menu->GetItems() : nullptr;
    for (int32_t i = 0; items && i < items->GetCount(); ++i)
        if (items->GetItem(i)->GetName() == aName)
            return dynamic_cast<TppWKVItem*>(items->GetItem(i));
    return nullptr;
}

void TppOutlineNotebook::EnablePopupMenu()
{
    for (TControl* pane : {static_cast<TControl*>(FOutlineViewer), static_cast<TControl*>(FThumbnailViewer)})
        if (pane)
            pane->SetPopupMenu(FPopupMenu.get());
    if (!FAssignPopupToViewer || !FViewer)
        return;
    // A viewer with a menu of its own keeps it and gains the toggle items. A single-page viewer
    // without one borrows the notebook's menu while both panes are hidden, which leaves a way to
    // bring them back.
    if (FViewer->GetPopupMenu())
        AddViewerPopupItems();
    else if (FViewer->GetSinglePageOnly() && !GetVisible())
        FViewer->SetPopupMenu(FPopupMenu.get());
}

void TppOutlineNotebook::AddViewerPopupItems()
{
    TppPopupMenuBase* menu = ViewerMenu();
    // In single-page mode the viewer may already carry the notebook's own menu, which has both
    // toggles, so nothing is added to it.
    if (!menu || menu == FPopupMenu.get() || (!FOutlineEnabled && !FThumbnailsEnabled))
        return;
    const bool addOutline = FOutlineEnabled && !FindViewerItem(ShowOutlineName);
    const bool addThumbnails = FThumbnailsEnabled && !FindViewerItem(ShowThumbnailsName);
    // The separator comes only with items, so that calling again adds nothing.
    if (addOutline || addThumbnails)
        menu->AddSeparator();
    const auto add = [menu](const QString& aName, int32_t aCaption, std::function<void()> aClick) {
        TppWKVItem* item = menu->AddChildItem();
        item->SetName(aName);
        item->SetCaption(ppLoadStr(aCaption));
        item->OnClick = [aClick](TObject*) { aClick(); };
    };
    if (addOutline)
        add(ShowOutlineName, 1042, [this] { OutlineVisibility(!OutlineShown()); });
    if (addThumbnails)
        add(ShowThumbnailsName, 2010, [this] { ThumbnailsVisibility(!ThumbnailsShown()); });
    UpdateViewerPopupItems();
}

void TppOutlineNotebook::UpdateViewerPopupItems()
{
    if (!FViewer)
        return;
    // In single-page mode whole menus are swapped instead of items: none while a pane shows, the
    // notebook's menu while both are hidden. Otherwise the items are found by name, and a missing
    // one is skipped.
    if (FViewer->GetSinglePageOnly()) {
        FViewer->SetPopupMenu(GetVisible() ? nullptr : FPopupMenu.get());
        return;
    }
    if (!ViewerMenu() || (!FOutlineEnabled && !FThumbnailsEnabled))
        return;
    if (TppWKVItem* item = FindViewerItem(ShowOutlineName)) {
        item->SetCaption(ppLoadStr(OutlineShown() ? 1041 : 1042));
        item->SetVisible(FOutlineEnabled);
    }
    if (TppWKVItem* item = FindViewerItem(ShowThumbnailsName)) {
        item->SetCaption(ppLoadStr(ThumbnailsShown() ? 2009 : 2010));
        item->SetVisible(FThumbnailsEnabled);
    }
}
