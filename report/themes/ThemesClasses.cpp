/*
 * Enters the toolbar themes in the registry under their names, along with the default theme class,
 * the glyph strip and the menu classes for streaming. A repeated call is harmless because one
 * group of names is looked up before it is registered and the other is guarded by a flag that
 * lasts as long as the program.
 */
#include "report/themes/ThemesClasses.h"

#include "report/themes/ppWKVAluminumTheme.h"
#include "report/themes/ppWKVOffice2003Theme.h"
#include "report/themes/ppWKVOffice2007Theme.h"
#include "report/themes/ppWKVOutLook2007Theme.h"
#include "report/themes/ppWKVVclStyleTheme.h"
#include "report/themes/ppWKVWhidbeyTheme.h"
#include "report/toolbar/ppWKV.h"

void RegisterThemesClasses()
{
    RegisterThemeGlyphs();
    RegisterDefaultThemeClass(ppWKVThemeClass<TppWKVVclStyleTheme>());
    // The lookup leaves a class that was registered earlier under one of these three names in
    // place.
    if (!IsThemeRegistered(QStringLiteral("Office2003")))
        RegisterTheme(QStringLiteral("Office2003"), ppWKVThemeClass<TppWKVOffice2003Theme>());
    if (!IsThemeRegistered(QStringLiteral("OfficeXP")))
        RegisterTheme(QStringLiteral("OfficeXP"), ppWKVThemeClass<TppWKVOfficeXPTheme>());
    if (!IsThemeRegistered(QStringLiteral("Office2007")))
        RegisterTheme(QStringLiteral("Office2007"), ppWKVThemeClass<TppWKVOffice2007Theme>());
    // These names are the program's own: a second registration of one by
    // anybody else fails, but calling this again registers nothing twice.
    static bool registered = false;
    if (!registered) {
        registered = true;
        RegisterTheme(QStringLiteral("Whidbey"), ppWKVThemeClass<TppWKVWhidbeyTheme>());
        RegisterTheme(QStringLiteral("Aluminum"), ppWKVThemeClass<TppWKVAluminumTheme>());
        RegisterTheme(QStringLiteral("Outlook2007"), ppWKVThemeClass<TppWKVOutlook2007Theme>());
    }
    RegisterClasses({TppWKVOffice2003Menu::ClassInfo(), TppWKVOffice2007Menu::ClassInfo()});
}
