#include "report/themes/ThemesClasses.h"

#include "report/themes/ppWKVOffice2003Theme.h"
#include "report/themes/ppWKVVclStyleTheme.h"
#include "report/toolbar/ppWKV.h"

void RegisterThemesClasses()
{
    RegisterThemeGlyphs();
    RegisterDefaultThemeClass(ppWKVThemeClass<TppWKVVclStyleTheme>());
    if (!IsThemeRegistered(QStringLiteral("Office2003")))
        RegisterTheme(QStringLiteral("Office2003"), ppWKVThemeClass<TppWKVOffice2003Theme>());
    if (!IsThemeRegistered(QStringLiteral("OfficeXP")))
        RegisterTheme(QStringLiteral("OfficeXP"), ppWKVThemeClass<TppWKVOfficeXPTheme>());
    RegisterClasses({TppWKVOffice2003Menu::ClassInfo()});
}
