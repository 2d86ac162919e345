/*
 * Supplies a toolbar and a submenu for descendants to fill with items, and looks after the chosen
 * theme. A toolbar is built in two steps: the constructor restores the stored theme and attaches
 * the shared glyph list, then Initialize sets the parent and calls CreateItems. The Add methods
 * make an item, hand it to its container and return it for further set-up. Toolbar positions and
 * the theme name are kept through TppIniStorage, and SetCurrentTheme writes the name only when it
 * really changes.
 */
#include "report/toolbar/ppToolbarWKV.h"

#include "platform/rtl/Exceptions.h"
#include "report/foundation/ppIniStorage.h"
#include "report/foundation/ppUnits.h"
#include "report/toolbar/ppToolResources.h"
#include "report/toolbar/ppWKDCommon.h"

#include <algorithm>

namespace {

const QString ThemeSection = QStringLiteral("ThemeInfo");
const QString ThemeIdent = QStringLiteral("ThemeName");

// The stored theme is restored once per run, before the first toolbar.
TComponent* LoadThemeOnce(TComponent* owner)
{
    static bool loaded = false;
    if (!loaded) {
        // Set before the load, so a load that throws is not tried again and a toolbar made during
        // the load does not start another.
        loaded = true;
        TppThemeManager::LoadPreferences();
    }
    return owner;
}

} // namespace

VELMIRA_CLASS_INFO(TppToolbar, table)
{
    (void)table;
}

VELMIRA_CLASS_INFO(TppDock, table)
{
    (void)table;
}

VELMIRA_CLASS_INFO(TppSubMenuItem, table)
{
    (void)table;
}

// The theme load sits in the base constructor's argument because that is evaluated before any
// toolbar code runs; owner passes through unchanged.
TppToolbar::TppToolbar(TComponent* owner) : TppWKVToolbar(LoadThemeOnce(owner))
{
    SetChevronPriorityForNewItems(wkcpLowest);
    SetUpdateActions(false);
    SetImages(GetToolImageList());
    SetShowHint(true);
}

void TppToolbar::CreateItems() {}

void TppToolbar::Initialize(TWinControl* aParent)
{
    // CreateItems is virtual and would not reach a descendant's version from the constructor,
    // hence this separate step.
    SetParent(aParent);
    CreateItems();
}

void TppToolbar::LanguageChanged() {}

TPoint TppToolbar::OnScreen(const TPoint& position)
{
    const TRect work = MonitorRectOfPoint(position, true);
    if (work.Contains(position.X, position.Y))
        return position;
    TWinControl* window = GetFloating() && GetFloatParent() ? static_cast<TWinControl*>(GetFloatParent()) : this;
    // On a monitor spanning 0 to 1920, a 300-wide window at x = 2500 moves to min(2500, 1620) =
    // 1620. The outer max wins when the window is wider than the monitor, so its left edge stays
    // visible; the vertical works alike.
    return {std::max(std::min(position.X, work.Right - window->GetWidth()), work.Left),
            std::max(std::min(position.Y, work.Bottom - window->GetHeight()), work.Top)};
}

void TppToolbar::LoadPreferences(TppIniStorage& aIniStorage)
{
    const QString section = PreferenceSection();
    // The current values serve as defaults, and all of them are read before the first setter runs,
    // so a setter that shifts another value cannot affect what is loaded.
    const TPoint floating = GetFloatingPosition();
    const int32_t x = aIniStorage.ReadInteger(section, QStringLiteral("FloatingPositionX"), floating.X);
    const int32_t y = aIniStorage.ReadInteger(section, QStringLiteral("FloatingPositionY"), floating.Y);
    const int32_t dockPos = aIniStorage.ReadInteger(section, QStringLiteral("DockPos"), GetDockPos());
    const int32_t dockRow = aIniStorage.ReadInteger(section, QStringLiteral("DockRow"), GetDockRow());
    SetFloatingPosition(OnScreen({x, y}));
    SetDockPos(dockPos);
    SetDockRow(dockRow);
}

void TppToolbar::SavePreferences(TppIniStorage& aIniStorage)
{
    const QString section = PreferenceSection();
    aIniStorage.WriteInteger(section, QStringLiteral("FloatingPositionX"), GetFloatingPosition().X);
    aIniStorage.WriteInteger(section, QStringLiteral("FloatingPositionY"), GetFloatingPosition().Y);
    aIniStorage.WriteInteger(section, QStringLiteral("DockPos"), GetDockPos());
    aIniStorage.WriteInteger(section, QStringLiteral("DockRow"), GetDockRow());
}

TppWKVItem* TppToolbar::AddButton()
{
    auto* item = Append(new TppWKVItem(nullptr));
    // The width also comes from the image height, giving a square minimum; without an image list
    // the size starts from 0.
    const int32_t size = ppScaleToScreenDPI(GetImages() ? GetImages()->GetHeight() : 0);
    item->SetMinHeight(size);
    item->SetMinWidth(size);
    return item;
}

TppWKVEditItem* TppToolbar::AddEdit() { return Append(new TppWKVEditItem(nullptr)); }

TppWKVSeparatorItem* TppToolbar::AddSeparator() { return Append(new TppWKVSeparatorItem(nullptr)); }

TppSubMenuItem* TppToolbar::AddSubMenu() { return Append(ppCreateFilled<TppSubMenuItem>(nullptr)); }

TppWKVItem* TppToolbar::AddSpacer(int32_t aMinWidth)
{
    TppWKVItem* item = AddButton();
    item->SetEnabled(false);
    item->SetMinWidth(aMinWidth);
    return item;
}

void TppToolbar::EnableItems(bool value)
{
    for (int32_t i = 0; i < GetItems()->GetCount(); ++i)
        GetItems()->GetItem(i)->SetEnabled(value);
}

int32_t TppToolbar::IndexOfItem(const QString& aItemName) const
{
    // Names compare with case, the first match wins, and items inside submenus are not searched.
    for (int32_t i = 0; i < GetItems()->GetCount(); ++i)
        if (GetItems()->GetItem(i)->GetName() == aItemName)
            return i;
    return -1;
}

TppWKCustomItem* TppToolbar::GetItemForName(const QString& aItemName) const
{
    const int32_t index = IndexOfItem(aItemName);
    return index < 0 ? nullptr : GetItems()->GetItem(index);
}

void TppSubMenuItem::CreateItems() {}

void TppSubMenuItem::LanguageChanged() {}

void TppSubMenuItem::LoadPreferences(TppIniStorage&) {}

void TppSubMenuItem::SavePreferences(TppIniStorage&) {}

TppWKVItem* TppSubMenuItem::AddChildItem()
{
    auto* item = new TppWKVItem(nullptr);
    Add(item);
    return item;
}

TppWKVSeparatorItem* TppSubMenuItem::AddSeparator()
{
    auto* item = new TppWKVSeparatorItem(nullptr);
    Add(item);
    return item;
}

TppWKVSeparatorItem* TppSubMenuItem::InsertSeparator(int32_t aIndex)
{
    auto* item = new TppWKVSeparatorItem(nullptr);
    try {
        // Until Insert succeeds the item belongs to no menu, so a throw must free it here.
        Insert(aIndex, item);
    } catch (...) {
        delete item;
        throw;
    }
    return item;
}

QString TppThemeManager::GetCurrentThemeName() { return CurrentThemeName(); }

void TppThemeManager::GetThemeNames(TStringList* aThemeNames) { ListThemeNames(aThemeNames); }

std::unique_ptr<TppSubMenuItem> TppThemeManager::GetThemeSubMenu(const QString& aThemeName)
{
    TppWKVThemeInfo info;
    FindThemeInfo(aThemeName, info);
    std::unique_ptr<TppWKCustomItem> item = info.ThemeClass->GetSubMenu();
    if (!item)
        return nullptr;
    // The cast is tested while item still owns the object, so the throw below frees it; release
    // comes only once the new owner is certain.
    auto* subMenu = dynamic_cast<TppSubMenuItem*>(item.get());
    if (!subMenu)
        throw EAssertionFailed(QStringLiteral("TppThemeManager.GetThemeSubMenu: the scheme menu of %1 is no submenu")
                                   .arg(aThemeName));
    item.release();
    return std::unique_ptr<TppSubMenuItem>(subMenu);
}

void TppThemeManager::SetCurrentTheme(const QString& aThemeName)
{
    if (aThemeName == CurrentThemeName())
        return;
    // SavePreferences writes the name of the theme in force, so the selection must come first; if
    // it throws, the stored name stays.
    SelectTheme(aThemeName);
    SavePreferences();
}

void TppThemeManager::LoadPreferences()
{
    std::unique_ptr<TppIniStorage> storage = TppIniStoragePlugIn::CreateInstance();
    // With nothing stored the answer is Office2003; an empty name leaves the current theme in
    // place.
    const QString name = storage->ReadString(ThemeSection, ThemeIdent, QStringLiteral("Office2003"));
    storage.reset();
    // Restoring the stored theme only reads the settings: the name is not
    // written back, so the first preview of a run never depends on a
    // settings folder it can write.
    if (!name.isEmpty() && name != CurrentThemeName())
        SelectTheme(name);
}

// The user's choice stays in force for the run even when it cannot be kept.
void TppThemeManager::SavePreferences()
{
    std::unique_ptr<TppIniStorage> storage = TppIniStoragePlugIn::CreateInstance();
    storage->WriteString(ThemeSection, ThemeIdent, CurrentThemeName());
    ppFreeIniStorageInPassing(std::move(storage));
}
