/*
 * Serves colours and their names by column and row, and turns a colour back into a name.
 * GetColorInfo is the single source of cells: the base version asks the OnGetColorInfo handler,
 * the default set reads a fixed table, and the getters and the name search go through it.
 * UpdateSize stores the grid's size, which bounds that search, and passes it on to the registered
 * palettes.
 */
#include "report/toolbar/ppWKVToolPals.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

struct TNamedColor {
    const char* Name;
    uint32_t Rgb;
};

constexpr int32_t DefaultCols = 8, DefaultRows = 5;

// Row by row; colours written as red-green-blue.
constexpr std::array<TNamedColor, DefaultCols * DefaultRows> DefaultColors = {{
    {"Black", 0x000000}, {"Brown", 0x993300}, {"Olive Green", 0x333300}, {"Dark Green", 0x003300},
    {"Dark Teal", 0x003366}, {"Dark blue", 0x000080}, {"Indigo", 0x333399}, {"Gray-80%", 0x333333},
    {"Dark Red", 0x800000}, {"Orange", 0xFF6600}, {"Dark Yellow", 0x808000}, {"Green", 0x008000},
    {"Teal", 0x008080}, {"Blue", 0x0000FF}, {"Blue-Gray", 0x666699}, {"Gray-50%", 0x808080},
    {"Red", 0xFF0000}, {"Light Orange", 0xFF9900}, {"Lime", 0x99CC00}, {"Sea Green", 0x339966},
    {"Aqua", 0x33CCCC}, {"Light Blue", 0x3366FF}, {"Violet", 0x800080}, {"Gray-40%", 0x969696},
    {"Pink", 0xFF00FF}, {"Gold", 0xFFCC00}, {"Yellow", 0xFFFF00}, {"Bright Green", 0x00FF00},
    {"Turquoise", 0x00FFFF}, {"Sky Blue", 0x00CCFF}, {"Plum", 0x993366}, {"Gray-25%", 0xC0C0C0},
    {"Rose", 0xFF99CC}, {"Tan", 0xFFCC99}, {"Light Yellow", 0xFFFF99}, {"Light Green", 0xCCFFCC},
    {"Light Turquoise", 0xCCFFFF}, {"Pale Blue", 0x99CCFF}, {"Lavender", 0xCC99FF}, {"White", 0xFFFFFF},
}};

// Each part is padded to two digits, so 0x000080 gives "#000080"; toUpper is needed because arg
// writes hex digits in lower case.
QString HexName(TColor rgb)
{
    return QStringLiteral("#%1%2%3")
        .arg(GetRValue(rgb), 2, 16, QLatin1Char('0'))
        .arg(GetGValue(rgb), 2, 16, QLatin1Char('0'))
        .arg(GetBValue(rgb), 2, 16, QLatin1Char('0'))
        .toUpper();
}

} // namespace

VELMIRA_CLASS_INFO(TppWKVCustomColorSet, table)
{
    (void)table;
}

VELMIRA_CLASS_INFO(TppWKVDefaultColorSet, table)
{
    (void)table;
}

TppWKVCustomColorSet::TppWKVCustomColorSet(TComponent* owner) : TComponent(owner) {}

TColor TppWKVCustomColorSet::GetColor(int32_t col, int32_t row)
{
    TColor color = clNone;
    QString name;
    GetColorInfo(col, row, color, name);
    return color;
}

QString TppWKVCustomColorSet::GetName(int32_t col, int32_t row)
{
    TColor color = clNone;
    QString name;
    GetColorInfo(col, row, color, name);
    return name;
}

void TppWKVCustomColorSet::AddPalette(IppWKVColorPalette* palette)
{
    // A palette added twice is kept once, so it hears of each size change once.
    if (std::find(FPalettes.begin(), FPalettes.end(), palette) == FPalettes.end())
        FPalettes.push_back(palette);
}

void TppWKVCustomColorSet::RemovePalette(IppWKVColorPalette* palette)
{
    FPalettes.erase(std::remove(FPalettes.begin(), FPalettes.end(), palette), FPalettes.end());
}

void TppWKVCustomColorSet::UpdateSize(int32_t colCount, int32_t rowCount)
{
    FColCount = colCount;
    FRowCount = rowCount;
    // The new counts are already stored, so a palette may read them back from here, but it must
    // not add or remove palettes: that would invalidate this loop.
    for (IppWKVColorPalette* palette : FPalettes)
        palette->ColorSetSizeChanged(colCount, rowCount);
}

QString TppWKVCustomColorSet::ColorToString(TColor color)
{
    if (color == clNone)
        return QStringLiteral("None");
    // System colours are resolved first, so they match a cell by the value they currently show.
    const TColor rgb = ColorToRGB(color);
    for (int32_t row = 0; row < FRowCount; ++row) {
        for (int32_t col = 0; col < FColCount; ++col) {
            TColor cell = clNone;
            QString name;
            GetColorInfo(col, row, cell, name);
            // Empty cells are skipped. The first match ends the search even when unnamed.
            if (cell != clNone && ColorToRGB(cell) == rgb)
                return name.isEmpty() ? HexName(rgb) : name;
        }
    }
    return HexName(rgb);
}

void TppWKVCustomColorSet::GetColorInfo(int32_t col, int32_t row, TColor& color, QString& name)
{
    // Cleared first, so without a handler, or with one that sets nothing, the cell reads as empty.
    name.clear();
    color = clNone;
    if (OnGetColorInfo)
        OnGetColorInfo(this, col, row, color, name);
}

TppWKVDefaultColorSet::TppWKVDefaultColorSet(TComponent* owner) : TppWKVCustomColorSet(owner)
{
    UpdateSize(DefaultCols, DefaultRows);
}

void TppWKVDefaultColorSet::GetColorInfo(int32_t col, int32_t row, TColor& color, QString& name)
{
    // The grid can be resized beyond the table: after SetColCount(10), columns 8 and 9 read as
    // empty.
    if (col < 0 || col >= DefaultCols || row < 0 || row >= DefaultRows) {
        name.clear();
        color = clNone;
        return;
    }
    // Column 2 of row 1 is entry 1 * 8 + 2 = 10, "Dark Yellow".
    const TNamedColor& entry = DefaultColors[static_cast<size_t>(row * DefaultCols + col)];
    name = QString::fromLatin1(entry.Name);
    color = RGB((entry.Rgb >> 16) & 0xFF, (entry.Rgb >> 8) & 0xFF, entry.Rgb & 0xFF);
}

TppWKVDefaultColorSet* DefaultColorSet()
{
    // The set has no owner component; the static pointer frees it at exit, so callers must not
    // delete it.
    static const std::unique_ptr<TppWKVDefaultColorSet> set = std::make_unique<TppWKVDefaultColorSet>(nullptr);
    return set.get();
}
