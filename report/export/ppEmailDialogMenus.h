#pragma once
// The compose window's menu bar (File, Options with its Report submenu,
// Connection) and its toolbar with the send button. Each hands a click of
// one of its items to the compose window's handler of that command; the
// File, Options and Connection menus first tell their OnItemClick.

#include "report/toolbar/ppToolbarWKV.h"

#include <functional>

class TppEmailDialog;

// A submenu of the compose window: its items route to the window that owns it.
class TppEmailSubMenu : public TppSubMenuItem {
    VELMIRA_CLASS(TppEmailSubMenu, TppSubMenuItem)

public:
    // The owner is the compose window.
    explicit TppEmailSubMenu(TComponent* aOwner);

    std::function<void(TObject* Sender)> OnItemClick;

protected:
    // A child item whose click is routed here.
    TppWKVItem* AddCommand();
    // Tells OnItemClick, then the window's handler for the item.
    void ItemClick(TObject* Sender);
    virtual void RouteClick(TppEmailDialog& aDialog, TObject* Sender) = 0;

private:
    TppEmailDialog* FDialog;
};

class TppEmailFileMenu : public TppEmailSubMenu {
    VELMIRA_CLASS(TppEmailFileMenu, TppEmailSubMenu)

public:
    using TppEmailSubMenu::TppEmailSubMenu;

    void CreateItems() override;
    void LanguageChanged() override;

    TppWKVItem* GetNew() const { return FNew; }
    TppWKVItem* GetClose() const { return FClose; }

protected:
    void RouteClick(TppEmailDialog& aDialog, TObject* Sender) override;

private:
    TppWKVItem* FNew = nullptr;
    TppWKVItem* FClose = nullptr;
};

class TppEmailReportMenu : public TppEmailSubMenu {
    VELMIRA_CLASS(TppEmailReportMenu, TppEmailSubMenu)

public:
    using TppEmailSubMenu::TppEmailSubMenu;

    void CreateItems() override;
    void LanguageChanged() override;

    TppWKVItem* GetFileName() const { return FFileName; }
    TppWKVItem* GetAdvanced() const { return FAdvanced; }

protected:
    void RouteClick(TppEmailDialog& aDialog, TObject* Sender) override;

private:
    TppWKVItem* FFileName = nullptr;
    TppWKVItem* FAdvanced = nullptr;
};

class TppEmailOptionsMenu : public TppEmailSubMenu {
    VELMIRA_CLASS(TppEmailOptionsMenu, TppEmailSubMenu)

public:
    using TppEmailSubMenu::TppEmailSubMenu;

    void CreateItems() override;
    void LanguageChanged() override;

    TppEmailReportMenu* GetReport() const { return FReport; }
    TppWKVItem* GetAttach() const { return FAttach; }
    TppWKVItem* GetBCC() const { return FBCC; }
    TppWKVItem* GetFrom() const { return FFrom; }
    TppWKVItem* GetReplyTo() const { return FReplyTo; }
    TppWKVItem* GetPreview() const { return FPreview; }

protected:
    void RouteClick(TppEmailDialog& aDialog, TObject* Sender) override;

private:
    TppEmailReportMenu* FReport = nullptr;
    TppWKVItem* FAttach = nullptr;
    TppWKVItem* FBCC = nullptr;
    TppWKVItem* FFrom = nullptr;
    TppWKVItem* FReplyTo = nullptr;
    TppWKVItem* FPreview = nullptr;
};

class TppEmailConnectionMenu : public TppEmailSubMenu {
    VELMIRA_CLASS(TppEmailConnectionMenu, TppEmailSubMenu)

public:
    using TppEmailSubMenu::TppEmailSubMenu;

    void CreateItems() override;
    void LanguageChanged() override;

    TppWKVItem* GetLogin() const { return FLogin; }

protected:
    void RouteClick(TppEmailDialog& aDialog, TObject* Sender) override;

private:
    TppWKVItem* FLogin = nullptr;
};

// The menu bar: it neither floats nor changes docks.
class TppEmailMenu : public TppToolbar {
    VELMIRA_CLASS(TppEmailMenu, TppToolbar)

public:
    // The owner is the compose window.
    explicit TppEmailMenu(TComponent* aOwner);

    void CreateItems() override;
    void LanguageChanged() override;

    TppEmailFileMenu* GetFileMenu() const { return FFileMenu; }
    TppEmailOptionsMenu* GetOptionsMenu() const { return FOptionsMenu; }
    TppEmailConnectionMenu* GetConnectionMenu() const { return FConnectionMenu; }

private:
    TppEmailFileMenu* FFileMenu = nullptr;
    TppEmailOptionsMenu* FOptionsMenu = nullptr;
    TppEmailConnectionMenu* FConnectionMenu = nullptr;
};

// The toolbar with the send button; it neither floats nor changes docks.
class TppEmailToolbar : public TppToolbar {
    VELMIRA_CLASS(TppEmailToolbar, TppToolbar)

public:
    // The owner is the compose window.
    explicit TppEmailToolbar(TComponent* aOwner);

    void CreateItems() override;
    void LanguageChanged() override;

    TppWKVItem* GetSend() const { return FSend; }

private:
    TppEmailDialog* FDialog;
    TppWKVItem* FSend = nullptr;
};
