#include "platform/graphics/FontMap.h"

#include <algorithm>
#include <fontconfig/fontconfig.h>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace {

// Windows faces and the installed fonts drawn with the same advances and
// heights, so a layout made on Windows keeps its line breaks here.
struct TFaceAlias {
    const char* WindowsName;
    const char* Family;
};

constexpr TFaceAlias kFaceAliases[] = {
    {"Arial", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Tahoma", "Tahoma"},
    // Wine's "MS Sans Serif" holds bitmaps only (no outlines, three sizes),
    // useless on a printer; Tahoma was drawn as the outline successor of the
    // MS Sans Serif bitmaps and Windows itself substitutes it in dialogs.
    {"MS Sans Serif", "Tahoma"},
    {"Microsoft Sans Serif", "Tahoma"},
    {"Marlett", "Marlett"},
    {"Symbol", "Symbol"},
    {"Verdana", "DejaVu Sans"},
    {"Roman 6cpi", "Liberation Serif"}, // a printer font: any serif with Times' metrics
    {"Calibri", "Carlito"},
};

constexpr const char* kLastResortFamily = "DejaVu Sans";
constexpr const char* kWineFontsFolder = "/usr/share/wine/fonts";
// fontconfig's own choices for a face that is not ours to map: a few are
// enough, as the caller takes the first that loads.
constexpr size_t kMatchesTried = 3;
// Answers kept for the families covering characters.
constexpr size_t kCoveringsKept = 4096;

QString FcString(FcPattern* pattern, const char* object, int index = 0)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, index, &value) != FcResultMatch)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(value));
}

// Only TrueType and CFF-flavoured OpenType faces: their tables drive the
// metrics, and bitmap .fon faces of the Wine folder must never be chosen.
bool IsUsableFace(FcPattern* font)
{
    FcBool outline = FcFalse;
    int index = 0;
    const QString format = FcString(font, FC_FONTFORMAT);
    return FcPatternGetBool(font, FC_OUTLINE, 0, &outline) == FcResultMatch && outline &&
           (format == QLatin1String("TrueType") || format == QLatin1String("CFF")) &&
           FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch && index >= 0 && index < 0x10000 &&
           !FcString(font, FC_FILE).isEmpty();
}

bool HasFamily(FcPattern* font, const QString& family)
{
    for (int i = 0;; ++i) {
        const QString name = FcString(font, FC_FAMILY, i);
        if (name.isEmpty())
            return false;
        if (name.compare(family, Qt::CaseInsensitive) == 0)
            return true;
    }
}

class TFontConfig {
public:
    TFontConfig() : FConfig(FcInitLoadConfigAndFonts())
    {
        if (FConfig)
            FcConfigAppFontAddDir(FConfig, reinterpret_cast<const FcChar8*>(kWineFontsFolder));
    }
    ~TFontConfig()
    {
        if (FConfig)
            FcConfigDestroy(FConfig);
    }
    TFontConfig(const TFontConfig&) = delete;
    TFontConfig& operator=(const TFontConfig&) = delete;

    std::vector<TFontFileFace> Candidates(const QString& faceName, int32_t weight, bool italic)
    {
        const std::lock_guard lock(FMutex);
        const auto key = std::make_tuple(faceName.toLower(), weight, italic);
        const auto cached = FCandidates.find(key);
        if (cached != FCandidates.end())
            return cached->second;
        const QString mapped = MappedFontFamily(faceName);
        const QString family = mapped.isEmpty() ? faceName.trimmed() : mapped;
        // A mapped face keeps to its family; fontconfig's guess for a missing
        // stand-in would be arbitrary, the last resort at least is known.
        std::vector<TFontFileFace> faces = Sorted(family, weight, italic, mapped, kMatchesTried);
        for (const TFontFileFace& face : Sorted(kLastResortFamily, weight, italic, kLastResortFamily, 1)) {
            if (std::none_of(faces.begin(), faces.end(), [&](const TFontFileFace& f) {
                    return f.FileName == face.FileName && f.FaceIndex == face.FaceIndex;
                }))
                faces.push_back(face);
        }
        return FCandidates.emplace(key, std::move(faces)).first->second;
    }

    bool Installed(const QString& family)
    {
        const std::lock_guard lock(FMutex);
        const QString key = family.toLower();
        const auto known = FInstalled.find(key);
        if (known != FInstalled.end())
            return known->second;
        const bool installed = !family.isEmpty() && !Sorted(family, 400, false, family, 1).empty();
        return FInstalled.emplace(key, installed).first->second;
    }

    QStringList Families()
    {
        const std::lock_guard lock(FMutex);
        QStringList families;
        if (!FConfig)
            return families;
        FcPattern* pattern = FcPatternBuild(nullptr, FC_OUTLINE, FcTypeBool, FcTrue, nullptr);
        FcObjectSet* objects =
            FcObjectSetBuild(FC_FAMILY, FC_OUTLINE, FC_FONTFORMAT, FC_FILE, FC_INDEX, nullptr);
        FcFontSet* fonts = FcFontList(FConfig, pattern, objects);
        for (int i = 0; fonts && i < fonts->nfont; ++i) {
            if (!IsUsableFace(fonts->fonts[i]))
                continue;
            for (int n = 0; !FcString(fonts->fonts[i], FC_FAMILY, n).isEmpty(); ++n)
                families << FcString(fonts->fonts[i], FC_FAMILY, n);
        }
        if (fonts)
            FcFontSetDestroy(fonts);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        for (const TFaceAlias& alias : kFaceAliases) {
            if (families.contains(QString::fromLatin1(alias.Family), Qt::CaseInsensitive))
                families << QString::fromLatin1(alias.WindowsName);
        }
        std::sort(families.begin(), families.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        families.erase(std::unique(families.begin(), families.end(),
                                   [](const QString& a, const QString& b) {
                                       return a.compare(b, Qt::CaseInsensitive) == 0;
                                   }),
                       families.end());
        return families;
    }

    // The family of fontconfig's closest usable face to the family among those
    // that hold the most of the characters (all of them when one does); empty
    // when no face holds any.
    QString FamilyCovering(const QString& family, const std::vector<char32_t>& characters)
    {
        const std::lock_guard lock(FMutex);
        if (!FConfig || characters.empty())
            return {};
        // Text is measured a character at a time: each is looked up once.
        auto key = std::make_pair(family.toLower(), std::u32string(characters.begin(), characters.end()));
        if (const auto known = FCovering.find(key); known != FCovering.end())
            return known->second;
        FcCharSet* wanted = FcCharSetCreate();
        for (const char32_t c : characters)
            FcCharSetAddChar(wanted, c);
        const FcChar32 all = FcCharSetCount(wanted);
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.toUtf8().constData()));
        FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
        FcConfigSubstitute(FConfig, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcFontSet* sorted = FcFontSort(FConfig, pattern, FcFalse, nullptr, &result);
        QString found;
        FcChar32 best = 0;
        for (int i = 0; sorted && i < sorted->nfont && best < all; ++i) {
            FcPattern* font = sorted->fonts[i];
            FcCharSet* covered = nullptr;
            if (!IsUsableFace(font) || FcPatternGetCharSet(font, FC_CHARSET, 0, &covered) != FcResultMatch)
                continue;
            const FcChar32 count = FcCharSetIntersectCount(wanted, covered);
            if (count > best) {
                best = count;
                found = FcString(font, FC_FAMILY);
            }
        }
        if (sorted)
            FcFontSetDestroy(sorted);
        FcPatternDestroy(pattern);
        FcCharSetDestroy(wanted);
        if (FCovering.size() >= kCoveringsKept)
            FCovering.clear();
        return FCovering.emplace(std::move(key), found).first->second;
    }

private:
    // fontconfig's faces for a family in order of closeness; with a required
    // family only faces of that family count.
    std::vector<TFontFileFace> Sorted(const QString& family, int32_t weight, bool italic,
                                      const QString& requiredFamily, size_t limit)
    {
        std::vector<TFontFileFace> faces;
        if (!FConfig)
            return faces;
        FcPattern* pattern = FcPatternCreate();
        if (!family.isEmpty())
            FcPatternAddString(pattern, FC_FAMILY,
                               reinterpret_cast<const FcChar8*>(family.toUtf8().constData()));
        FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcConfigSubstitute(FConfig, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcFontSet* sorted = FcFontSort(FConfig, pattern, FcFalse, nullptr, &result);
        for (int i = 0; sorted && i < sorted->nfont && faces.size() < limit; ++i) {
            FcPattern* font = sorted->fonts[i];
            if (!IsUsableFace(font) || (!requiredFamily.isEmpty() && !HasFamily(font, requiredFamily)))
                continue;
            int index = 0;
            FcPatternGetInteger(font, FC_INDEX, 0, &index);
            faces.push_back({FcString(font, FC_FILE), index});
        }
        if (sorted)
            FcFontSetDestroy(sorted);
        FcPatternDestroy(pattern);
        return faces;
    }

    FcConfig* FConfig;
    std::mutex FMutex;
    std::map<std::tuple<QString, int32_t, bool>, std::vector<TFontFileFace>> FCandidates;
    std::map<QString, bool> FInstalled;
    std::map<std::pair<QString, std::u32string>, QString> FCovering;
};

TFontConfig& FontConfig()
{
    static TFontConfig config;
    return config;
}

} // namespace

QString MappedFontFamily(const QString& faceName)
{
    const QString name = faceName.trimmed();
    for (const TFaceAlias& alias : kFaceAliases) {
        if (name.compare(QLatin1String(alias.WindowsName), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(alias.Family);
    }
    return {};
}

std::vector<TFontFileFace> FontFileCandidates(const QString& faceName, int32_t weight, bool italic)
{
    return FontConfig().Candidates(faceName, std::clamp(weight, 1, 1000), italic);
}

bool IsFontInstalled(const QString& faceName)
{
    const QString mapped = MappedFontFamily(faceName);
    return FontConfig().Installed(mapped.isEmpty() ? faceName.trimmed() : mapped);
}

QString FamilyCoveringCharacters(const QString& faceName, const std::vector<char32_t>& characters)
{
    const QString mapped = MappedFontFamily(faceName);
    return FontConfig().FamilyCovering(mapped.isEmpty() ? faceName.trimmed() : mapped, characters);
}

QStringList InstalledFontFamilies()
{
    return FontConfig().Families();
}
