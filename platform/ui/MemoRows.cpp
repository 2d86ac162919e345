#include "platform/ui/MemoRows.h"

#include <algorithm>

int32_t MemoBreakLength(const QString& text, int32_t pos)
{
    if (pos < 0 || pos >= text.size())
        return 0;
    if (text[pos] == u'\r')
        return pos + 1 < text.size() && text[pos + 1] == u'\n' ? 2 : 1;
    return text[pos] == u'\n' ? 1 : 0;
}

namespace {

// The characters of the code point at pos: 2 for a surrogate pair within
// the line, else 1.
int32_t CodePointLength(const QString& text, int32_t pos, int32_t end)
{
    return text[pos].isHighSurrogate() && pos + 1 < end && text[pos + 1].isLowSurrogate() ? 2 : 1;
}

char32_t CodePointAt(const QString& text, int32_t pos, int32_t length)
{
    return length == 2 ? QChar::surrogateToUcs4(text[pos], text[pos + 1]) : text[pos].unicode();
}

// The characters of text[at, end) the row starting at `at` takes.
int32_t RowTake(const QString& text, int32_t at, int32_t end, int32_t width, int32_t tabInterval,
                const TMemoCharAdvance& advance)
{
    int64_t x = 0;
    int32_t lastSpace = -1;
    int32_t pos = at;
    while (pos < end) {
        const int32_t length = CodePointLength(text, pos, end);
        if (text[pos] == u'\t')
            x = (x / tabInterval + 1) * tabInterval;
        else
            x += advance(CodePointAt(text, pos, length));
        if (x > width)
            break;
        if (text[pos] == u' ')
            lastSpace = pos;
        pos += length;
    }
    if (pos == end)
        return end - at;
    // Even a character wider than the row takes one of its own.
    if (pos == at) {
        if (text[pos] == u' ')
            lastSpace = pos;
        pos += CodePointLength(text, pos, end);
        if (pos == end)
            return end - at;
    }
    // Break after the last space that fits, or one just past the width; a
    // word longer than the row breaks where the row is full.
    if (text[pos] == u' ')
        lastSpace = pos;
    return lastSpace >= at ? lastSpace - at + 1 : pos - at;
}

} // namespace

std::vector<TMemoRow> MemoRows(const QString& text, bool wordWrap, int32_t width, int32_t tabInterval,
                               const TMemoCharAdvance& advance)
{
    const auto size = static_cast<int32_t>(text.size());
    tabInterval = std::max(1, tabInterval);
    std::vector<TMemoRow> rows;
    for (int32_t start = 0; start <= size;) {
        int32_t end = start;
        while (end < size && MemoBreakLength(text, end) == 0)
            ++end;
        int32_t at = start;
        do {
            const int32_t take = wordWrap && at < end ? RowTake(text, at, end, width, tabInterval, advance) : end - at;
            rows.push_back({at, take});
            at += take;
        } while (at < end);
        // Past the text's end: the last line is done.
        start = end + std::max(1, MemoBreakLength(text, end));
    }
    return rows;
}
