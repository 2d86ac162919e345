/*
 * Keeps the registry of named themes, each with one instance shared by reference count, and the
 * single manager that tracks the system's colours, colour depth, menu style and visual style
 * handles. Theme users acquire an instance by name and release it, and the last release frees it.
 * Every theme joins the manager's listeners when constructed and leaves when destroyed. When a
 * system message or a setting changes the picture, the manager first rebuilds its shared state in
 * Refresh and then notifies the listeners, so they read the new values. The free functions at the
 * end read that state, and the ones in the middle compute caption, drag handle and close button
 * geometry.
 */
#include "report/toolbar/ppWKVThemes.h"

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/MessageHooks.h"
#include "platform/ui/SystemMetrics.h"
#include "report/toolbar/ppWKDCommon.h"
#include "report/toolbar/ppWKDDock.h"
#include "report/toolbar/ppWKDItem.h"
#include "report/toolbar/ppWKVUtils.h"

#include <algorithm>

namespace {

// ThemeInstance is set only while RefCount is above 0; both change together in acquire and
// release. The instance lives on the heap, so theme pointers survive growth of the registry
// vector, while references to an entry do not.
struct TRegistryEntry {
    QString Name;
    TppWKVThemeClass ThemeClass = nullptr;
    std::unique_ptr<TppWKVTheme> ThemeInstance;
    int32_t RefCount = 0;
};

// Built on first use, so a theme can be registered even from a static initialiser in another
// source.
std::vector<TRegistryEntry>& Registry()
{
    static std::vector<TRegistryEntry> registry;
    return registry;
}

// Throws for an unknown name, so callers need no check. Registering another theme may move the
// entries and invalidate the reference.
TRegistryEntry& EntryOf(const QString& name)
{
    const int32_t index = IndexOfTheme(name);
    if (index < 0)
        throw Exception(QStringLiteral("Unknown theme ") + name);
    return Registry()[static_cast<size_t>(index)];
}

// Themes leave the manager when they are freed, which may happen while the
// program ends after the manager is gone.
bool managerGone = false;

constexpr uint32_t WM_DISPLAYCHANGE = 0x007E;

} // namespace

// Joining the listeners creates the manager if this is its first use.
TppWKVTheme::TppWKVTheme(const QString& aName) : FName(aName) { AddThemeManagerNotification(this); }

TppWKVTheme::~TppWKVTheme() { RemoveThemeManagerNotification(this); }

bool TppWKVTheme::GetStylesEnabled() const { return false; }

TColor TppWKVTheme::GetSystemColor(TColor aColor) { return ColorToRGB(aColor); }

void TppWKVTheme::WKVMessage(TMessage&) {}

std::unique_ptr<TppWKCustomItem> TppWKVTheme::GetSubMenu() { return nullptr; }

void RegisterTheme(const QString& name, TppWKVThemeClass themeClass)
{
    if (name.isEmpty() || !themeClass)
        throw Exception(QStringLiteral("Cannot register theme"));
    if (IsThemeRegistered(name))
        throw Exception(QStringLiteral("Theme %1 is already registered").arg(name));
    Registry().push_back({name, themeClass, nullptr, 0});
}

bool IsThemeRegistered(const QString& name) { return IndexOfTheme(name) >= 0; }

// Names match without regard to case, so "Flat" and "FLAT" are one theme to registration and
// lookup alike. The index is the order of registration; -1 means not found.
int32_t IndexOfTheme(const QString& name)
{
    const std::vector<TRegistryEntry>& registry = Registry();
    for (size_t i = 0; i < registry.size(); ++i)
        if (registry[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

void ListThemeNames(TStringList* list)
{
    if (!list)
        throw EAssertionFailed(QStringLiteral("ppWKVThemes: no list for the theme names"));
    for (const TRegistryEntry& entry : Registry())
        list->Add(entry.Name);
}

// The first caller creates the instance and later ones share it. Each call must be paired with a
// ReleaseTheme.
TppWKVTheme* AcquireTheme(const QString& name)
{
    TRegistryEntry& entry = EntryOf(name);
    if (entry.RefCount == 0) {
        if (entry.ThemeInstance)
            throw EAssertionFailed(QStringLiteral("ppWKVThemes: unreferenced theme instance of ") + entry.Name);
        // The count rises only after Create has returned, so a theme whose constructor throws
        // leaves the entry unused and it can be acquired again.
        entry.ThemeInstance = entry.ThemeClass->Create(entry.Name);
    }
    ++entry.RefCount;
    return entry.ThemeInstance.get();
}

void ReleaseTheme(TppWKVTheme*& theme)
{
    std::vector<TRegistryEntry>& registry = Registry();
    const auto it = std::find_if(registry.begin(), registry.end(), [theme](const TRegistryEntry& entry) {
        // Unused entries hold a null instance, so without the null test a null theme would match
        // the first of them instead of being refused.
        return theme && entry.ThemeInstance.get() == theme;
    });
    if (it == registry.end())
        throw Exception(QStringLiteral("Cannot release theme"));
    if (it->RefCount < 1)
        throw Exception(QStringLiteral("Cannot release theme ") + it->Name);
    // Only the last release frees the instance and clears the caller's pointer. With other holders
    // left, the pointer keeps its value though its reference is given up.
    if (--it->RefCount == 0) {
        it->ThemeInstance.reset();
        theme = nullptr;
    }
}

void ReplaceTheme(TppWKVTheme*& theme, const QString& name)
{
    TRegistryEntry& entry = EntryOf(name);
    // The sole holder asking for the theme it already has gets a newly built instance; the count
    // stays 1. With two holders the instance is shared, so the path below takes it to 3 and back
    // to 2 and keeps the same object.
    if (theme && theme == entry.ThemeInstance.get() && entry.RefCount == 1) {
        // Built before the old instance is dropped: if Create throws, the caller still holds a
        // working theme.
        std::unique_ptr<TppWKVTheme> fresh = entry.ThemeClass->Create(entry.Name);
        entry.ThemeInstance = std::move(fresh);
        theme = entry.ThemeInstance.get();
        return;
    }
    // Acquiring before releasing keeps the old theme in place if the new one cannot be created.
    TppWKVTheme* acquired = AcquireTheme(name);
    if (theme)
        ReleaseTheme(theme);
    theme = acquired;
}

void FindThemeInfo(const QString& name, TppWKVThemeInfo& info)
{
    const TRegistryEntry& entry = EntryOf(name);
    info = {entry.Name, entry.ThemeClass, entry.ThemeInstance.get(), entry.RefCount};
}

void AddThemeManagerNotification(IppWKVListener* listener) { WKVThemeManager().AddNotification(listener); }

void RemoveThemeManagerNotification(IppWKVListener* listener)
{
    if (!managerGone)
        WKVThemeManager().RemoveNotification(listener);
}

void NotifyThemeManager() { WKVThemeManager().Notify(); }

void GetFloatingCaptionRect(const TppWKVWindowInfo& windowInfo, bool adjustForBorder, bool minusCloseButton,
                            TRect& rect)
{
    rect = TRect(0, 0, windowInfo.ClientWidth, ppWKSmallCaptionHeight - 1);
    if (minusCloseButton)
        rect.Right -= rect.Height();
    if (adjustForBorder)
        OffsetRect(rect, windowInfo.FloatingBorderSize.X, windowInfo.FloatingBorderSize.Y);
}

// A square at the right end of the full caption, as wide as the caption is high. This is the part
// GetFloatingCaptionRect cuts off for minusCloseButton, so the two never overlap.
void GetFloatingCloseButtonRect(const TppWKVWindowInfo& windowInfo, bool adjustForBorder, TRect& rect)
{
    GetFloatingCaptionRect(windowInfo, adjustForBorder, false, rect);
    rect.Left = rect.Right - rect.Height();
}

int32_t GetDragHandleSize(const TppWKVToolbarInfo& toolbarInfo)
{
    if (!toolbarInfo.AllowDrag)
        return 0;
    // A visible close button sets the size whatever the drag handle style, as the button sits
    // inside the handle.
    if (toolbarInfo.CloseButtonState & CDBS_VISIBLE)
        return 14;
    switch (toolbarInfo.DragHandleStyle) {
    case 0:
        return 9;
    case 2:
        return 6;
    default:
        return 0;
    }
}

void GetDockedCloseButtonRect(const TppWKVToolbarInfo& toolbarInfo, TRect& rect)
{
    // With a visible close button s is 14 - 1 = 13. On a vertical toolbar 100 wide with a border
    // of 2, x is 100 + 2 - 13 = 89, which puts the button at the right end; otherwise it starts at
    // the left border.
    const int32_t s = GetDragHandleSize(toolbarInfo) - 1;
    const int32_t x = toolbarInfo.IsVertical ? toolbarInfo.ClientWidth + toolbarInfo.BorderSize.X - s
                                             : toolbarInfo.BorderSize.X;
    rect = Bounds(x, toolbarInfo.BorderSize.Y, s, s);
}

int32_t GetSmallCaptionHeight() { return GetSystemMetrics(SM_CYSMCAPTION); }

TSize GetToolWindowFrameSize() { return TSize(GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME)); }

TSize GetDialogFrameSize() { return TSize(GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CYDLGFRAME)); }

QString StyleClassName(TppWKVStyleClass styleClass)
{
    static constexpr const char* Names[WKV_STYLE_CLASS_COUNT] = {
        "BUTTON", "SCROLLBAR", "REBAR", "TOOLBAR", "WINDOW", "COMBOBOX", "EXPLORERBAR", "STATUS", "SPIN"};
    return QString::fromLatin1(Names[styleClass]);
}

TppWKVThemeManager::TppWKVThemeManager()
{
    // The style handles belong to the utility window: it comes first.
    FWindowHandle = AllocateHWnd([this](TMessage& message) { WndProc(message); });
    // No Notify here, as there are no listeners yet. Nothing reached from this call may use
    // WKVThemeManager(), whose static is still under construction.
    Refresh();
}

TppWKVThemeManager::~TppWKVThemeManager()
{
    // Closing handles goes through the bound library, so it must come before unbinding.
    CloseThemeHandles();
    UnbindVisualStyles();
    DeallocateHWnd(FWindowHandle);
    managerGone = true;
}

void TppWKVThemeManager::CloseThemeHandles()
{
    IppWKVVisualStyles* library = BoundVisualStyles();
    for (TppWKVThemeHandle& handle : FState.ThemeHandles) {
        if (handle && library)
            library->CloseThemeData(handle);
        handle = 0;
    }
}

void TppWKVThemeManager::OpenThemeHandles()
{
    try {
        FState.VisualStylesActive = BindVisualStyles() && VisualStylesUsable();
        if (!FState.VisualStylesActive)
            return;
        IppWKVVisualStyles* library = BoundVisualStyles();
        for (size_t i = 0; i < WKV_STYLE_CLASS_COUNT; ++i)
            FState.ThemeHandles[i] =
                library->OpenThemeData(FWindowHandle, StyleClassName(static_cast<TppWKVStyleClass>(i)));
    } catch (const std::exception&) {
        // Drawing through a style with no handles would paint nothing at all.
        CloseThemeHandles();
        FState.VisualStylesActive = false;
    }
}

void TppWKVThemeManager::SetEnableVisualStyles(bool value)
{
    if (FEnableVisualStyles == value)
        return;
    FEnableVisualStyles = value;
    Refresh();
    Notify();
}

void TppWKVThemeManager::SetFlatMenuStyle(int32_t value)
{
    if (FFlatMenuStyle == value)
        return;
    FFlatMenuStyle = value;
    Refresh();
    Notify();
}

void TppWKVThemeManager::ForceLowColorDisplay(bool value)
{
    FForceLowColor = value;
    Refresh();
    Notify();
}

void TppWKVThemeManager::AddNotification(IppWKVListener* listener)
{
    if (std::find(FNotifies.begin(), FNotifies.end(), listener) == FNotifies.end())
        FNotifies.push_back(listener);
}

void TppWKVThemeManager::RemoveNotification(IppWKVListener* listener)
{
    FNotifies.erase(std::remove(FNotifies.begin(), FNotifies.end(), listener), FNotifies.end());
}

// One message object passes through all listeners, so each sees the Result left by those before it
// and the last value set is returned. A listener added meanwhile waits for the next message.
intptr_t TppWKVThemeManager::Broadcast(uint32_t msg, uintptr_t param1, intptr_t param2)
{
    TMessage message{msg, param1, param2, 0};
    // A listener may leave (a theme freed) while it hears the message.
    const std::vector<IppWKVListener*> listeners = FNotifies;
    for (IppWKVListener* listener : listeners)
        if (std::find(FNotifies.begin(), FNotifies.end(), listener) != FNotifies.end())
            listener->WKVMessage(message);
    return message.Result;
}

void TppWKVThemeManager::Notify()
{
    if (FNotifies.empty())
        return;
    // Every listener finishes one phase before any hears the next. Values 4 and 5 of the same
    // message report the application's activation and deactivation.
    for (uintptr_t phase = 1; phase <= 3; ++phase)
        Broadcast(WKVM_SYSTEMCHANGE, phase, 0);
}

// Rebuilds the whole shared state but tells no one; callers follow it with Notify.
void TppWKVThemeManager::Refresh()
{
    ClearBrushedMetalCache();
    TBitmap measure;
    measure.SetSize(8, 8);
    // Bits per pixel times planes: 8 * 1 = 8 counts as low colour, 16 * 1 = 16 does not.
    FState.LowColorDisplay =
        FForceLowColor ||
        measure.GetCanvas()->GetDeviceCaps(BITSPIXEL) * measure.GetCanvas()->GetDeviceCaps(PLANES) < 12;
    FState.WhiteButtonFace = ColorToRGB(clBtnFace) == clWhite;
    FState.ReducedColors = FState.LowColorDisplay || FState.WhiteButtonFace;
    CloseThemeHandles();
    UnbindVisualStyles();
    FState.VisualStylesActive = false;
    if (FEnableVisualStyles)
        OpenThemeHandles();
    // Must be settled before the menu colours below, which may copy them.
    FState.SysToolbarColor = clBtnFace;
    FState.SysToolbarTextColor = clBtnText;
    if (FState.VisualStylesActive) {
        IppWKVVisualStyles* library = BoundVisualStyles();
        const TppWKVThemeHandle toolbar = FState.ThemeHandles[wscToolbar];
        library->GetThemeColor(toolbar, 0, 0, TMT_FILLCOLOR, FState.SysToolbarColor);
        library->GetThemeColor(toolbar, 0, 0, TMT_TEXTCOLOR, FState.SysToolbarTextColor);
    }
    const bool platformFlat = FlatMenusOn();
    // Style 1 turns flat menus off where the platform has them, style 2 turns them on where it has
    // not, and other values follow the platform. Only those two overrides need substitute menu
    // colours.
    FState.FlatMenus = platformFlat ? FFlatMenuStyle != 1 : FFlatMenuStyle == 2;
    if (platformFlat && FFlatMenuStyle == 1) {
        FState.SysMenuColor = FState.SysToolbarColor;
        FState.SysMenuTextColor = FState.SysToolbarTextColor;
    } else if (!platformFlat && FFlatMenuStyle == 2) {
        FState.SysMenuColor = clWindow;
        FState.SysMenuTextColor = clWindowText;
    } else {
        FState.SysMenuColor = clMenu;
        FState.SysMenuTextColor = clMenuText;
    }
    FState.HotLightColor = clHotLight;
}

void TppWKVThemeManager::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_SYSCOLORCHANGE:
    case WM_DISPLAYCHANGE:
    case WM_THEMECHANGED:
        Refresh();
        Notify();
        break;
    case WM_ACTIVATEAPP:
        Broadcast(WKVM_SYSTEMCHANGE, message.WParam ? 4 : 5, 0);
        break;
    default:
        break;
    }
    DefWindowProc(message);
}

TppWKVThemeManager& WKVThemeManager()
{
    static TppWKVThemeManager manager;
    return manager;
}

const TppWKVSharedState& WKVSharedState() { return WKVThemeManager().State(); }

bool UseVisualStyles() { return WKVSharedState().VisualStylesActive; }

// Refresh closes and reopens the handles, so ask again for each use instead of storing one. It is
// 0 while visual styles are inactive.
TppWKVThemeHandle ThemeHandle(TppWKVStyleClass styleClass) { return WKVSharedState().ThemeHandles[styleClass]; }
