/*
 * Translates colours to names and back for component streaming, and resolves symbolic colours to
 * plain RGB through a changeable table of 31 system colours. A static object registers the two
 * name lookups for TColor when the program starts, and both scan the same name list. ColorToRGB
 * reads the table through GetSysColor, so a change made by SetSysColors shows in later conversions
 * until ResetSysColors restores the defaults.
 */
#include "platform/graphics/Colors.h"

#include "platform/core/ComponentStream.h"

#include <array>
#include <vector>

namespace {

// GetSysColor of a default Windows desktop, indexed by system colour number.
constexpr std::array<TColor, 31> kDefaultSystemColors = {
    RGB(0xC8, 0xC8, 0xC8), RGB(0x00, 0x00, 0x00), RGB(0x99, 0xB4, 0xD1), RGB(0xBF, 0xCD, 0xDB),
    RGB(0xF0, 0xF0, 0xF0), RGB(0xFF, 0xFF, 0xFF), RGB(0x64, 0x64, 0x64), RGB(0x00, 0x00, 0x00),
    RGB(0x00, 0x00, 0x00), RGB(0x00, 0x00, 0x00), RGB(0xB4, 0xB4, 0xB4), RGB(0xF4, 0xF7, 0xFC),
    RGB(0xAB, 0xAB, 0xAB), RGB(0x00, 0x78, 0xD7), RGB(0xFF, 0xFF, 0xFF), RGB(0xF0, 0xF0, 0xF0),
    RGB(0xA0, 0xA0, 0xA0), RGB(0x6D, 0x6D, 0x6D), RGB(0x00, 0x00, 0x00), RGB(0x00, 0x00, 0x00),
    RGB(0xFF, 0xFF, 0xFF), RGB(0x69, 0x69, 0x69), RGB(0xE3, 0xE3, 0xE3), RGB(0x00, 0x00, 0x00),
    RGB(0xFF, 0xFF, 0xE1), RGB(0x00, 0x00, 0x00), RGB(0x00, 0x66, 0xCC), RGB(0xB9, 0xD1, 0xEA),
    RGB(0xD7, 0xE4, 0xF2), RGB(0x33, 0x99, 0xFF), RGB(0xF0, 0xF0, 0xF0)};

// The text comes from the constant's own identifier, so name and value cannot drift apart.
#define VELMIRA_COLOR_NAME(c) {c, QStringLiteral(#c)}
struct TColorName {
    TColor Color;
    QString Name;
};

const std::vector<TColorName>& ColorNames()
{
    // Built on the first call, so the list is ready even for code that runs during static
    // initialisation.
    static const std::vector<TColorName> names = {
        VELMIRA_COLOR_NAME(clBlack), VELMIRA_COLOR_NAME(clMaroon), VELMIRA_COLOR_NAME(clGreen),
        VELMIRA_COLOR_NAME(clOlive), VELMIRA_COLOR_NAME(clNavy), VELMIRA_COLOR_NAME(clPurple),
        VELMIRA_COLOR_NAME(clTeal), VELMIRA_COLOR_NAME(clGray), VELMIRA_COLOR_NAME(clSilver),
        VELMIRA_COLOR_NAME(clRed), VELMIRA_COLOR_NAME(clLime), VELMIRA_COLOR_NAME(clYellow),
        VELMIRA_COLOR_NAME(clBlue), VELMIRA_COLOR_NAME(clFuchsia), VELMIRA_COLOR_NAME(clAqua),
        VELMIRA_COLOR_NAME(clWhite), VELMIRA_COLOR_NAME(clMoneyGreen), VELMIRA_COLOR_NAME(clSkyBlue),
        VELMIRA_COLOR_NAME(clCream), VELMIRA_COLOR_NAME(clMedGray), VELMIRA_COLOR_NAME(clActiveBorder),
        VELMIRA_COLOR_NAME(clActiveCaption), VELMIRA_COLOR_NAME(clAppWorkSpace),
        VELMIRA_COLOR_NAME(clBackground), VELMIRA_COLOR_NAME(clBtnFace), VELMIRA_COLOR_NAME(clBtnHighlight),
        VELMIRA_COLOR_NAME(clBtnShadow), VELMIRA_COLOR_NAME(clBtnText), VELMIRA_COLOR_NAME(clCaptionText),
        VELMIRA_COLOR_NAME(clDefault), VELMIRA_COLOR_NAME(clGradientActiveCaption),
        VELMIRA_COLOR_NAME(clGradientInactiveCaption), VELMIRA_COLOR_NAME(clGrayText),
        VELMIRA_COLOR_NAME(clHighlight), VELMIRA_COLOR_NAME(clHighlightText), VELMIRA_COLOR_NAME(clHotLight),
        VELMIRA_COLOR_NAME(clInactiveBorder), VELMIRA_COLOR_NAME(clInactiveCaption),
        VELMIRA_COLOR_NAME(clInactiveCaptionText), VELMIRA_COLOR_NAME(clInfoBk), VELMIRA_COLOR_NAME(clInfoText),
        VELMIRA_COLOR_NAME(clMenu), VELMIRA_COLOR_NAME(clMenuBar), VELMIRA_COLOR_NAME(clMenuHighlight),
        VELMIRA_COLOR_NAME(clMenuText), VELMIRA_COLOR_NAME(clNone), VELMIRA_COLOR_NAME(clScrollBar),
        VELMIRA_COLOR_NAME(cl3DDkShadow), VELMIRA_COLOR_NAME(cl3DLight), VELMIRA_COLOR_NAME(clWindow),
        VELMIRA_COLOR_NAME(clWindowFrame), VELMIRA_COLOR_NAME(clWindowText),
        // Synonyms of clSilver and clGray: the first name of a value is the one written.
        VELMIRA_COLOR_NAME(clLtGray), VELMIRA_COLOR_NAME(clDkGray),
    };
    return names;
}
#undef VELMIRA_COLOR_NAME

// Colour properties are stored by name where the colour has one.
struct TColorsUnit {
    TColorsUnit()
    {
        RegisterIntegerConsts(
            QStringLiteral("TColor"),
            [](const QString& ident, int32_t& value) {
                // An unknown name leaves this at 0, and value is then set to 0 along with the
                // false result.
                TColor color = 0;
                const bool found = IdentToColor(ident, color);
                value = static_cast<int32_t>(color);
                return found;
            },
            [](int32_t value, QString& ident) { return ColorToIdent(static_cast<TColor>(value), ident); });
    }
} ColorsUnit;

}  // namespace

bool ColorToIdent(TColor color, QString& ident)
{
    // Values are compared as they stand, without resolving system colours: an RGB value that
    // merely equals the current button face does not get the name clBtnFace. On false, ident is
    // untouched.
    for (const TColorName& entry : ColorNames())
        if (entry.Color == color) {
            ident = entry.Name;
            return true;
        }
    return false;
}

bool IdentToColor(const QString& ident, TColor& color)
{
    // Case is ignored, so CLRED finds clRed. On failure color keeps its old value.
    for (const TColorName& entry : ColorNames())
        if (entry.Name.compare(ident, Qt::CaseInsensitive) == 0) {
            color = entry.Color;
            return true;
        }
    return false;
}

// The table in force: the defaults until SetSysColors changes entries.
std::array<TColor, 31>& SystemColors()
{
    // This is a modifiable copy; the constant defaults stay intact for ResetSysColors.
    static std::array<TColor, 31> colors = kDefaultSystemColors;
    return colors;
}

TColor GetSysColor(int index)
{
    const auto& colors = SystemColors();
    // Valid indexes are 0 to 30, and others give black instead of reading outside the table.
    return index >= 0 && index < static_cast<int>(colors.size()) ? colors[index] : clBlack;
}

bool SetSysColors(const std::vector<std::pair<int, TColor>>& entries)
{
    auto& colors = SystemColors();
    // All indexes are checked before the first write, so a list with entries 5 and 31 fails
    // without changing entry 5. An empty list succeeds.
    for (const auto& [index, color] : entries)
        if (index < 0 || index >= static_cast<int>(colors.size()))
            return false;
    // The top byte is cut off, so the table holds plain colours: 0x12345678 is stored as 0x345678.
    // If an index occurs twice, the later entry wins.
    for (const auto& [index, color] : entries)
        colors[index] = color & 0x00FFFFFF;
    return true;
}

void ResetSysColors()
{
    SystemColors() = kDefaultSystemColors;
}

TColor ColorToRGB(TColor color)
{
    // These two stand for no actual colour and come out black before the system colour bits are
    // tested.
    if (color == clNone || color == clDefault)
        return clBlack;
    // All bits of clSystemColor must be set; the low byte is then the table index. Low byte 13
    // gives RGB(0x00, 0x78, 0xD7) by default, and one above 30 gives black through GetSysColor.
    if ((color & clSystemColor) == clSystemColor)
        return GetSysColor(color & 0xFF);
    return color & 0x00FFFFFF;
}
