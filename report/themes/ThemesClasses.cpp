#include "report/themes/ThemesClasses.h"

#include "report/themes/ppWKVOffice2003Theme.h"
#include "report/themes/ppWKVVclStyleTheme.h"
#include "report/themes/ppWKVWhidbeyTheme.h"
#include "report/toolbar/ppWKV.h"

void RegisterThemesClasses()
{
    RegisterThemeGlyphs();
    RegisterDefaultThemeClass(ppWKVThemeClass<TppWKVVclStyleTheme>());
    if (!IsThemeRegistered(QStringLiteral("Office2003")))
        RegisterTheme(QStringLiteral("Office2003"), ppWKVThemeClass<TppWKVOffice2003Theme>());
    if (!IsThemeRegistered(QStringLiteral("OfficeXP")))
        RegisterTheme(QStringLiteral("OfficeXP"), ppWKVThemeClass<TppWKVOfficeXPTheme>());
    // These names are the program's own: a second registration of one by
    // anybody else fails, but calling this again registers nothing twice.
    static bool registered = false;
    if (!registered) {
        registered = true;
        RegisterTheme(QStringLiteral("Whidbey"), ppWKVThemeClass<TppWKVWhidbeyTheme>());
    }
    RegisterClasses({TppWKVOffice2003Menu::ClassInfo()});
}
