#pragma once
// The small surface through which the reporting library builds its bars
// and menus: a toolbar that adds buttons, spacers, separators and submenus
// over the shared tool images, a dock, a submenu item that fills itself,
// and the theme manager that restores the stored theme.

#include "report/toolbar/ppWKVExtItems.h"

class TppIniStorage;
class TppSubMenuItem;

// Makes a menu object whose descendants fill themselves in CreateItems,
// run once the object is whole.
template <class T> T* ppCreateFilled(TComponent* owner)
{
    T* object = new T(owner);
    try {
        object->CreateItems();
    } catch (...) {
        delete object;
        throw;
    }
    return object;
}

class TppToolbar : public TppWKVToolbar {
    VELMIRA_CLASS(TppToolbar, TppWKVToolbar)

public:
    // The first toolbar of the run restores the stored theme first.
    explicit TppToolbar(TComponent* owner);

    virtual void CreateItems();
    // Places the toolbar on its parent, then fills it.
    virtual void Initialize(TWinControl* aParent);
    virtual void LanguageChanged();
    // Floating position, DockPos and DockRow under "Toolbar" + the name;
    // a floating position off every monitor comes back on screen.
    virtual void LoadPreferences(TppIniStorage& aIniStorage);
    virtual void SavePreferences(TppIniStorage& aIniStorage);

    // A square button at least as large as the glyphs at the screen's
    // resolution.
    TppWKVItem* AddButton();
    TppWKVEditItem* AddEdit();
    TppWKVSeparatorItem* AddSeparator();
    TppSubMenuItem* AddSubMenu();
    // A disabled button as an empty gap.
    TppWKVItem* AddSpacer(int32_t aMinWidth = 16);
    void EnableItems(bool value);
    // The first top-level item of exactly that name; -1 or null for none.
    int32_t IndexOfItem(const QString& aItemName) const;
    TppWKCustomItem* GetItemForName(const QString& aItemName) const;

private:
    template <class T> T* Append(T* item)
    {
        GetItems()->Add(item);
        return item;
    }
    QString PreferenceSection() const { return QStringLiteral("Toolbar") + GetName(); }
    // A stored floating position on no monitor (one since removed, another
    // screen) moved into the nearest monitor's work area.
    TPoint OnScreen(const TPoint& position);
};

class TppDock : public TppWKVDock {
    VELMIRA_CLASS(TppDock, TppWKVDock)

public:
    using TppWKVDock::TppWKVDock;
};

// A submenu that fills itself (make it with ppCreateFilled).
class TppSubMenuItem : public TppWKVSubmenuItem {
    VELMIRA_CLASS(TppSubMenuItem, TppWKVSubmenuItem)

public:
    using TppWKVSubmenuItem::TppWKVSubmenuItem;

    virtual void CreateItems();
    virtual void LanguageChanged();
    virtual void LoadPreferences(TppIniStorage& aIniStorage);
    virtual void SavePreferences(TppIniStorage& aIniStorage);

    TppWKVItem* AddChildItem();
    TppWKVSeparatorItem* AddSeparator();
    TppWKVSeparatorItem* InsertSeparator(int32_t aIndex);
};

// The current theme and the one stored in the library's settings
// ("ThemeInfo"/"ThemeName").
class TppThemeManager {
public:
    TppThemeManager() = delete;

    static QString GetCurrentThemeName();
    static void GetThemeNames(TStringList* aThemeNames);
    // A new item the caller owns, or none for a theme without colour
    // schemes; "Unknown theme ..." for an unregistered name.
    static std::unique_ptr<TppSubMenuItem> GetThemeSubMenu(const QString& aThemeName);
    // Another name (compared exactly) is selected, when registered, and the
    // theme in use is stored.
    static void SetCurrentTheme(const QString& aThemeName);
    // Selects the stored theme ("Office2003" when none is stored); reads the
    // settings only.
    static void LoadPreferences();
    // Stores the theme in use; a settings file that cannot be written leaves
    // it in use for the run only.
    static void SavePreferences();
};
