// The named default colours and colour names.

#include "report/toolbar/ppWKVToolPals.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks colour sets as grids of named cells, read by column and row, and the way back from a
// colour to a name. The default set has fixed cells, while a custom set asks its handler for each
// cell's colour and name. ColorToString looks for a matching cell and falls back to a hexadecimal
// form. Palettes added to a set are told its new size when its columns or rows change.
TEST(WKVColorSet, TheDefaultSetNamesItsFortyColours)
{
    TppWKVDefaultColorSet* set = DefaultColorSet();
    EXPECT_EQ(set->GetColCount(), 8);
    EXPECT_EQ(set->GetRowCount(), 5);
    struct Cell {
        int32_t Col, Row;
        const char* Name;
        TColor Color;
    };
    const Cell cells[] = {{0, 0, "Black", RGB(0, 0, 0)},           {1, 0, "Brown", RGB(0x99, 0x33, 0)},
                          {5, 0, "Dark blue", RGB(0, 0, 0x80)},     {7, 0, "Gray-80%", RGB(0x33, 0x33, 0x33)},
                          {1, 1, "Orange", RGB(0xFF, 0x66, 0)},     {6, 1, "Blue-Gray", RGB(0x66, 0x66, 0x99)},
                          {2, 2, "Lime", RGB(0x99, 0xCC, 0)},       {7, 2, "Gray-40%", RGB(0x96, 0x96, 0x96)},
                          {5, 3, "Sky Blue", RGB(0, 0xCC, 0xFF)},   {6, 3, "Plum", RGB(0x99, 0x33, 0x66)},
                          {4, 4, "Light Turquoise", RGB(0xCC, 0xFF, 0xFF)}, {7, 4, "White", RGB(0xFF, 0xFF, 0xFF)}};
    for (const Cell& c : cells) {
        EXPECT_EQ(set->GetName(c.Col, c.Row), c.Name);
        EXPECT_EQ(set->GetColor(c.Col, c.Row), c.Color) << c.Name;
    }
    // Column 8 is one past the last and row -1 is before the first; both answer with clNone or an
    // empty name instead of failing.
    EXPECT_EQ(set->GetColor(8, 0), clNone);
    EXPECT_EQ(set->GetName(8, 0), "");
    EXPECT_EQ(set->GetColor(0, -1), clNone);
}

TEST(WKVColorSet, ColoursTurnIntoNames)
{
    TppWKVDefaultColorSet* set = DefaultColorSet();
    EXPECT_EQ(set->ColorToString(clNone), "None");
    EXPECT_EQ(set->ColorToString(clRed), "Red");
    // A TColor keeps red in its lowest byte, so 0x123456 has red 56, green 34 and blue 12, written
    // in that order.
    EXPECT_EQ(set->ColorToString(0x123456), "#563412");
    EXPECT_EQ(set->ColorToString(0xABCDEF), "#EFCDAB");
    // System colours are resolved: the window colour is white.
    EXPECT_EQ(set->ColorToString(clWindow), "White");
    // Gray-25% and Silver are one value; the first cell names it.
    EXPECT_EQ(set->ColorToString(clSilver), "Gray-25%");
}

TEST(WKVColorSet, ACustomSetAsksItsHandlerAndSkipsEmptyCells)
{
    TppWKVCustomColorSet set(nullptr);
    set.SetColCount(2);
    set.SetRowCount(1);
    set.OnGetColorInfo = [](TObject*, int32_t col, int32_t, TColor& color, QString& name) {
        color = col == 0 ? clNone : clBlue;
        name = col == 0 ? "Nothing" : "";
    };
    // A cell's name is returned even when its colour is clNone.
    EXPECT_EQ(set.GetName(0, 0), "Nothing");
    // The blue cell has no name: the hexadecimal form.
    EXPECT_EQ(set.ColorToString(clBlue), "#0000FF");
    EXPECT_EQ(set.ColorToString(clBlack), "#000000") << "a clNone cell never matches";
}

TEST(WKVColorSet, ThePalettesShowingASetHearOfEveryNewSize)
{
    struct TPalette : IppWKVColorPalette {
        std::vector<std::pair<int32_t, int32_t>> Sizes;
        void ColorSetSizeChanged(int32_t cols, int32_t rows) override { Sizes.emplace_back(cols, rows); }
    } first, second;
    // Declared after the palettes, so the set is destroyed first, while the palette still added to
    // it exists.
    TppWKVCustomColorSet set(nullptr);
    set.AddPalette(&first);
    set.AddPalette(&second);
    set.AddPalette(&first);
    set.SetColCount(3);
    set.RemovePalette(&second);
    set.SetRowCount(4);
    // The rows are 0 in the first notice because only the columns had been set by then.
    EXPECT_EQ(first.Sizes, (std::vector<std::pair<int32_t, int32_t>>{{3, 0}, {3, 4}})) << "told once each time";
    EXPECT_EQ(second.Sizes, (std::vector<std::pair<int32_t, int32_t>>{{3, 0}}));
}

} // namespace
