#pragma once
// The preview's left pane: a tabbed notebook of two pages, the report's
// outline and the page thumbnails, each with its viewer. It decides which
// of the two shows and whether the tabs do (only while both panes show),
// and keeps two menus in step: its own on the panes, and two items it puts
// into the preview viewer's menu. Visibility changes go to the preview
// through its walkie-talkie.

#include "report/preview/ppTabbedNoteBook.h"

#include <memory>

class TPage;
class TppOutlineViewer;
class TppPopupMenuBase;
class TppThumbnailViewer;
class TppViewer;
class TppWKVItem;

class TppOutlineNotebook : public TppTabbedNoteBook {
    VELMIRA_CLASS(TppOutlineNotebook, TppTabbedNoteBook)

public:
    explicit TppOutlineNotebook(TComponent* aOwner);
    ~TppOutlineNotebook() override;

    void Initialize(TWinControl* aParent) override;

    void OutlineVisibility(bool aVisible);
    void ThumbnailsVisibility(bool aVisible);
    virtual void EnablePopupMenu();

    TppCommunicator* GetWalkieTalkie() const { return FWalkieTalkie.get(); }
    TppOutlineViewer* GetOutlineViewer() const { return FOutlineViewer; }
    TppThumbnailViewer* GetThumbnailViewer() const { return FThumbnailViewer; }
    TPage* GetOutlinePage() const { return FOutlinePage; }
    TPage* GetThumbnailPage() const { return FThumbnailPage; }
    TppPopupMenuBase* GetPopupMenu() const { return FPopupMenu.get(); }
    TWinControl* GetOutlineParent() const;
    bool GetOutlineEnabled() const { return FOutlineEnabled; }
    virtual void SetOutlineEnabled(bool aValue);
    bool GetThumbnailsEnabled() const { return FThumbnailsEnabled; }
    virtual void SetThumbnailsEnabled(bool aValue);
    TppViewer* GetViewer() const { return FViewer; }
    virtual void SetViewer(TppViewer* aValue);
    TObject* GetPreview() const { return FPreview; }
    virtual void SetPreview(TObject* aValue);
    bool GetAssignPopupToViewer() const { return FAssignPopupToViewer; }
    void SetAssignPopupToViewer(bool aValue) { FAssignPopupToViewer = aValue; }
    // The outline or the thumbnails show.
    bool GetVisible() const;
    virtual void SetVisible(bool aValue);

protected:
    virtual void AddViewerPopupItems();
    virtual void UpdateViewerPopupItems();
    virtual void UpdatePopupItems();
    void Notification(TComponent* aComponent, TOperation aOperation) override;

private:
    bool OutlineShown() const;
    bool ThumbnailsShown() const;
    void SendVisibilityChange();
    TppWKVItem* FindViewerItem(const QString& aName) const;
    TppPopupMenuBase* ViewerMenu() const;

    std::unique_ptr<TppCommunicator> FWalkieTalkie;
    std::unique_ptr<TppPopupMenuBase> FPopupMenu;
    TPage* FOutlinePage = nullptr;
    TPage* FThumbnailPage = nullptr;
    TppOutlineViewer* FOutlineViewer = nullptr;
    TppThumbnailViewer* FThumbnailViewer = nullptr;
    TppHnTabBarItem* FOutlineTab = nullptr;
    TppHnTabBarItem* FThumbnailTab = nullptr;
    bool FOutlineEnabled = true;
    bool FThumbnailsEnabled = true;
    TppViewer* FViewer = nullptr;
    TObject* FPreview = nullptr;
    bool FAssignPopupToViewer = true;
};
