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

}  // namespace

TCustomStyleServices::~TCustomStyleServices() = default;

QString TCustomStyleServices::Name() const
{
    return QStringLiteral("Windows");
}

bool TCustomStyleServices::Enabled() const
{
    return false;
}

bool TCustomStyleServices::Available() const
{
    return false;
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

TCustomStyleServices& StyleServices()
{
    static TCustomStyleServices standIn;
    return Installed() ? *Installed() : standIn;
}

void SetStyleServices(std::unique_ptr<TCustomStyleServices> services)
{
    Installed() = std::move(services);
}
