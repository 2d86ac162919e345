#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// One row a memo shows: where it starts in the text and how many UTF-16
// characters it holds (without the line break that ends it).
struct TMemoRow {
    int32_t Start = 0;
    int32_t Length = 0;
};

// How wide a character shows in the memo's font, in pixels.
using TMemoCharAdvance = std::function<int32_t(char32_t)>;

// The rows of a memo's text. A line ends at CR LF, CR or LF alike and takes
// at least one row. With wordWrap a line longer than width breaks after the
// last space that fits (a space just past the width stays on its row), or
// inside a word too long for a row, and a row holds at least one character;
// a tab advances to the next multiple of tabInterval from its row's left.
// Every character is measured once and walked at most twice, so a long text
// takes time in proportion to its length.
std::vector<TMemoRow> MemoRows(const QString& text, bool wordWrap, int32_t width, int32_t tabInterval,
                               const TMemoCharAdvance& advance);

// The length of the line break at pos (2 for CR LF, 1 for a lone CR or
// LF), 0 where none starts.
int32_t MemoBreakLength(const QString& text, int32_t pos);
