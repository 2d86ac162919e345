/*
 * Keeps a process-wide table of languages, filled from FixedLanguages on first use and extended by
 * ppAddLanguage. A mutex guards the table in each function that reaches it; the lookups between
 * names and types read only the constant FixedLanguages and need no lock. Entries are never
 * removed, so the TppLanguage pointers that ppGetLanguages hands out stay good as long as the
 * table lives.
 */
#include "report/foundation/ppLanguage.h"

#include "platform/core/TypInfo.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"

#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct TFixedLanguage {
    const char* Name;
    const char* Ext;
    // Found only in this table: a TppLanguage has no type, so a language added later counts as
    // lgCustom.
    TppLanguageType Type;
};

// The order of the table as the user sees it in the language list.
constexpr std::array<TFixedLanguage, 14> FixedLanguages = {{
    {"Danish (Denmark)", "dan", lgDanish},
    {"Dutch (Netherlands)", "nld", lgDutch},
    {"English (United States)", "eng", lgEnglish},
    {"French (France)", "fra", lgFrench},
    {"German (Germany)", "deu", lgGerman},
    {"Italian (Italy)", "ita", lgItalian},
    {"Portuguese (Brazil)", "ptb", lgPortugueseBrazil},
    {"Portuguese (Portugal)", "ptg", lgPortuguese},
    {"Spanish (Mexico)", "esm", lgSpanishMexico},
    {"Spanish (Spain)", "esp", lgSpanish},
    {"Norwegian (Norway)", "nor", lgNorwegian},
    {"Swedish (Sweden)", "sve", lgSwedish},
    {"Default", "dft", lgDefault},
    {"Custom", "cst", lgCustom},
}};

using TLanguageTable = std::vector<std::unique_ptr<TppLanguage>>;

// Filled on first use; languages added later by the program stay to its end.
TLanguageTable& Languages()
{
    static TLanguageTable table = [] {
        TLanguageTable fixed;
        for (const TFixedLanguage& language : FixedLanguages)
            fixed.push_back(std::make_unique<TppLanguage>(QString::fromUtf8(language.Name),
                                                          QString::fromUtf8(language.Ext)));
        return fixed;
    }();
    return table;
}

std::mutex& LanguagesLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

VELMIRA_CLASS_INFO(TppLanguage, table) {}

TppLanguage::TppLanguage(const QString& aLanguageName, const QString& aLanguageExt)
    : FLanguageExt(aLanguageExt), FLanguageName(aLanguageName)
{
}

void ppAddLanguage(const QString& aLanguageName, const QString& aLanguageExt)
{
    // Search and append share one lock, so two threads cannot both add the same name.
    const std::lock_guard guard(LanguagesLock());
    TLanguageTable& languages = Languages();
    for (const auto& language : languages)
        if (AnsiSameText(language->GetLanguageName(), aLanguageName))
            return;
    languages.push_back(std::make_unique<TppLanguage>(aLanguageName, aLanguageExt));
}

void ppGetLanguages(TStringList& aList)
{
    const std::lock_guard guard(LanguagesLock());
    // The list borrows the pointers. The table holds its languages through unique_ptr, so growth
    // moves the pointers and not the languages.
    for (const auto& language : Languages())
        aList.AddObject(language->GetLanguageName(), language.get());
}

QString ppLanguageNameToExt(const QString& aLanguageName)
{
    const std::lock_guard guard(LanguagesLock());
    // The match is exact, unlike the one in ppAddLanguage: "danish (denmark)" gives an empty text
    // here but counts as present there.
    for (const auto& language : Languages())
        if (language->GetLanguageName() == aLanguageName)
            return language->GetLanguageExt();
    return {};
}

TppLanguageType ppLanguageNameToType(const QString& aLanguageName)
{
    for (const TFixedLanguage& language : FixedLanguages)
        if (aLanguageName == QString::fromUtf8(language.Name))
            return language.Type;
    return lgCustom;
}

QString ppLanguageTypeNameToName(const QString& aTypeName)
{
    const TEnumInfo* info = TypeInfo<TppLanguageType>();
    // "lgSpanish" meets the name of its enum value in the tenth row and gives "Spanish (Spain)".
    for (const TFixedLanguage& language : FixedLanguages)
        if (aTypeName == GetEnumName(info, language.Type))
            return QString::fromUtf8(language.Name);
    return aTypeName;
}
