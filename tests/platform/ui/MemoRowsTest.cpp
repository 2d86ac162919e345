// The memo's rows: where word wrap breaks lines, over a table of texts
// measured by a made-up font (narrow letters 10 pixels, CJK and emoji 20,
// combining marks 0), and how often it measures a long text.

#include "platform/ui/MemoRows.h"
#include "tests/support/QStringPrint.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

int32_t MadeUpAdvance(char32_t codePoint)
{
    if (codePoint >= 0x0300 && codePoint <= 0x036F)
        return 0;
    return codePoint >= 0x2E80 ? 20 : 10;
}

// The rows' texts, each closed by a bar so empty rows show.
QString RowTexts(const QString& text, const std::vector<TMemoRow>& rows)
{
    QString shown;
    for (const TMemoRow& row : rows)
        shown += text.mid(row.Start, row.Length) + u'|';
    return shown;
}

} // namespace

TEST(MemoRowsTest, WrapBreaksWhereTheRowIsFull)
{
    struct TCase {
        const char* Name;
        QString Text;
        bool WordWrap;
        int32_t Width;
        QString Rows;
    };
    const TCase cases[] = {
        {"empty text", QString(), true, 50, u"|"_s},
        {"fits", u"abc"_s, true, 50, u"abc|"_s},
        {"space past the width stays on its row", u"hello world"_s, true, 50, u"hello |world|"_s},
        {"breaks after the last space that fits", u"ab cd ef"_s, true, 50, u"ab cd |ef|"_s},
        {"word longer than a row breaks mid-word", u"abcdefghijkl"_s, true, 50, u"abcde|fghij|kl|"_s},
        {"word that does not fit goes down whole", u"ab abcdefgh"_s, true, 50, u"ab |abcde|fgh|"_s},
        {"run of spaces", u"abcd    efg"_s, true, 50, u"abcd  |  efg|"_s},
        {"tab to the next stop", u"a\tb"_s, true, 50, u"a\tb|"_s},
        {"tab past the width", u"ab\tcde"_s, true, 50, u"ab\tc|de|"_s},
        {"tab measured from its own row", u"abcd\tx"_s, true, 50, u"abcd|\tx|"_s},
        {"CR LF, CR and LF", u"ab\r\ncd\ref\ngh"_s, true, 50, u"ab|cd|ef|gh|"_s},
        {"break at the end", u"ab\n"_s, true, 50, u"ab||"_s},
        {"empty lines", u"\n\r\n"_s, true, 50, u"|||"_s},
        {"wrapped line then break", u"abcdefg\nh"_s, true, 50, u"abcde|fg|h|"_s},
        {"CJK", u"中文字符测试"_s, true, 50, u"中文|字符|测试|"_s},
        {"CJK and latin", u"价格 total"_s, true, 50, u"价格 |total|"_s},
        {"combining marks stay with their letter", u"abcde\u0301f"_s, true, 50, u"abcde\u0301|f|"_s},
        {"combining marks take no width", u"e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"_s, true, 50,
         u"e\u0301e\u0301e\u0301e\u0301e\u0301|e\u0301|"_s},
        {"character wider than the row", u"中 x"_s, true, 15, u"中 |x|"_s},
        {"surrogate pair wider than the row stays whole", u"😀😀"_s, true, 15, u"😀|😀|"_s},
        {"surrogate pairs", u"a😀b😀c"_s, true, 50, u"a😀b|😀c|"_s},
        {"no wrap", u"hello world foo\nbar"_s, false, 50, u"hello world foo|bar|"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(RowTexts(c.Text, MemoRows(c.Text, c.WordWrap, c.Width, 40, MadeUpAdvance)), c.Rows);
    }
}

TEST(MemoRowsTest, LongTextIsMeasuredInProportionToItsLength)
{
    // Words of 7 letters, a long word past every row, and a line with no
    // space at all: each character measured at most twice.
    const QString words = u"abcdefg "_s.repeated(4000);
    const QString oneWord = u"x"_s.repeated(32000);
    for (const QString& text : {words, oneWord, words + oneWord}) {
        int64_t measured = 0;
        const std::vector<TMemoRow> rows = MemoRows(text, true, 50, 40, [&measured](char32_t codePoint) {
            ++measured;
            return MadeUpAdvance(codePoint);
        });
        EXPECT_LE(measured, 2 * text.size());
        EXPECT_EQ(rows.back().Start + rows.back().Length, text.size());
    }
}
