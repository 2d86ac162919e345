#include "platform/ui/Themes.h"

#include "platform/graphics/TextDraw.h"

namespace {

std::unique_ptr<TCustomStyleServices>& Installed()
{
    static std::unique_ptr<TCustomStyleServices> services;
    return services;
}

// The text colour of a font element by the kind of element it belongs to and
// its state; the names carry both.
TColor FontElementColor(const QString& name)
{
    if (name.endsWith(QLatin1String("Disabled")))
        return clGrayText;
    if (name == QLatin1String("sfCaptionTextInactive"))
        return clInactiveCaptionText;
    const bool onFace = name.startsWith(QLatin1String("sfButton")) || name.startsWith(QLatin1String("sfTab")) ||
                        name.startsWith(QLatin1String("sfHeader")) || name.startsWith(QLatin1String("sfGridItemFixed"));
    if (!onFace && (name.endsWith(QLatin1String("Selected")) || name.endsWith(QLatin1String("Pressed"))))
        return clHighlightText;
    static const struct {
        const char* prefix;
        TColor color;
    } kinds[] = {
        {"sfEditBox", clWindowText}, {"sfComboBox", clWindowText}, {"sfListItem", clWindowText},
        {"sfGridItemNormal", clWindowText}, {"sfTreeItem", clWindowText}, {"sfWindowText", clWindowText},
        {"sfMenuItem", clMenuText}, {"sfPopupMenuItem", clMenuText}, {"sfCaptionText", clCaptionText},
    };
    for (const auto& kind : kinds)
        if (name.startsWith(QLatin1String(kind.prefix)))
            return kind.color;
    return clBtnText;
}

// The library's part and state numbers.
constexpr int32_t BP_PUSHBUTTON = 1;
constexpr int32_t SP_PANE = 1, SP_GRIPPERPANE = 2, SP_GRIPPER = 3;

}  // namespace

TThemedElementDetails GetElementDetails(TThemedButton button)
{
    // The push button's states count from 1 in the order of the looks.
    return {teButton, BP_PUSHBUTTON, int32_t(button) + 1};
}

TThemedElementDetails GetElementDetails(TThemedStatus status)
{
    static constexpr int32_t parts[] = {0, SP_PANE, SP_GRIPPERPANE, SP_GRIPPER};
    return {teStatus, parts[status], 0};
}

QString ThemedElementClass(TThemedElement element)
{
    return element == teStatus ? QStringLiteral("STATUS") : QStringLiteral("BUTTON");
}

TCustomStyleServices::TCustomStyleServices() : FFollowPlatform(true), FLibrary(nullptr) {}

TCustomStyleServices::TCustomStyleServices(const TLibraryExports* library) : FFollowPlatform(false), FLibrary(library)
{
}

TCustomStyleServices::~TCustomStyleServices() = default;

const TLibraryExports* TCustomStyleServices::Library() const
{
    return FFollowPlatform ? VisualStylesLibrary() : FLibrary;
}

// The entry point of that name and type, or null when the library (or the
// entry) is not there.
template <class F> const F* TCustomStyleServices::Entry(const char* name) const
{
    const TLibraryExports* library = Library();
    if (!library)
        return nullptr;
    const auto found = library->find(QString::fromLatin1(name));
    return found == library->end() ? nullptr : std::any_cast<F>(&found->second);
}

bool TCustomStyleServices::WithTheme(TThemedElement element, const std::function<int32_t(uintptr_t theme)>& draw) const
{
    const auto* open = Entry<TOpenThemeData>("OpenThemeData");
    const auto* close = Entry<TCloseThemeData>("CloseThemeData");
    if (!Enabled() || !open || !close)
        return false;
    const uintptr_t theme = (*open)(0, ThemedElementClass(element));
    if (!theme)
        return false;
    int32_t result = VS_E_HANDLE;
    try {
        result = draw(theme);
    } catch (...) {
        (*close)(theme);
        throw;
    }
    (*close)(theme);
    return result == VS_S_OK;
}

QString TCustomStyleServices::Name() const
{
    return QStringLiteral("Windows");
}

bool TCustomStyleServices::Enabled() const
{
    const auto* themed = Entry<TIsThemeActive>("IsAppThemed");
    const auto* active = Entry<TIsThemeActive>("IsThemeActive");
    return themed && active && (*themed)() && (*active)();
}

bool TCustomStyleServices::Available() const
{
    return Library() != nullptr;
}

bool TCustomStyleServices::IsSystemStyle() const
{
    return true;
}

TColor TCustomStyleServices::GetSystemColor(TColor color) const
{
    return color;
}

TColor TCustomStyleServices::GetStyleColor(TStyleColor color) const
{
    switch (color) {
    case scEdit:
    case scListBox:
    case scComboBox:
    case scGrid:
    case scTreeView:
    case scWindow:
        return clWindow;
    case scBorder:
        return clWindowFrame;
    case scCategoryPanelGroup:
        return clBtnShadow;
    default:
        return clBtnFace;
    }
}

TColor TCustomStyleServices::GetStyleFontColor(TStyleFont font) const
{
    return FontElementColor(GetEnumName(font));
}

bool TCustomStyleServices::GetElementColor(TThemedPanel /*element*/, TElementColor /*kind*/, TColor& /*color*/) const
{
    return false;
}

int32_t TCustomStyleServices::DrawText(TCanvas& canvas, TThemedPanel /*element*/, const QString& text, TRect& rect,
                                       uint32_t flags, TColor color) const
{
    canvas.GetFont()->SetColor(color);
    return ::DrawText(canvas, text, rect, flags);
}

bool TCustomStyleServices::DrawElement(TCanvas& canvas, const TThemedElementDetails& details, const TRect& rect,
                                       const TRect* clip) const
{
    const auto* draw = Entry<TDrawThemeBackground>("DrawThemeBackground");
    return draw && WithTheme(details.Element, [&](uintptr_t theme) {
               return (*draw)(theme, canvas, details.Part, details.State, rect, clip);
           });
}

bool TCustomStyleServices::DrawText(TCanvas& canvas, const TThemedElementDetails& details, const QString& text,
                                    const TRect& rect, uint32_t flags) const
{
    const auto* draw = Entry<TDrawThemeText>("DrawThemeText");
    return draw && WithTheme(details.Element, [&](uintptr_t theme) {
               return (*draw)(theme, canvas, details.Part, details.State, text, -1, flags, 0, rect);
           });
}

bool TCustomStyleServices::DrawParentBackground(TWinControl* control, TCanvas& canvas, const TRect* rect) const
{
    const auto* draw = Entry<TDrawThemeParentBackground>("DrawThemeParentBackground");
    return Enabled() && draw && (*draw)(reinterpret_cast<uintptr_t>(control), canvas, rect) == VS_S_OK;
}

bool TCustomStyleServices::GetCurrentThemeName(QString& fileName, QString& colorName, QString& sizeName) const
{
    const auto* names = Entry<TGetCurrentThemeName>("GetCurrentThemeName");
    return Enabled() && names && (*names)(fileName, colorName, sizeName) == VS_S_OK;
}

TCustomStyleServices& StyleServices()
{
    static TCustomStyleServices platform;
    return Installed() ? *Installed() : platform;
}

void SetStyleServices(std::unique_ptr<TCustomStyleServices> services)
{
    Installed() = std::move(services);
}
