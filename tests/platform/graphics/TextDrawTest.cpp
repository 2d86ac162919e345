/*
 * Checks how DrawText breaks, aligns, shortens and marks text, and how DrawCaption paints a title
 * band. The layout tests draw on a canvas that records its calls: Texts holds the text output and
 * Log the sequence of operations. Their expected positions come from measuring with that same
 * canvas, so they do not hang on the exact font installed. Records pile up within a test, which is
 * why they are cleared before a call is examined. The last two tests draw on real images and look
 * at the pixels.
 */
#include "platform/graphics/TextDraw.h"

#include "tests/platform/graphics/CanvasTestSupport.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// Google Test builds a new fixture for each test, so a font, alignment or record changed in one
// does not reach the next.
struct TDrawTextFixture : ::testing::Test {
    TDrawTextFixture()
    {
        canvas.GetFont()->SetName(QStringLiteral("Arial"));
        canvas.GetFont()->SetHeight(-13);
        // Read after the font is set, because the height belongs to the font selected at that
        // moment.
        lineHeight = canvas.GetTextMetrics().tmHeight;
    }

    int32_t Width(const QString& text) { return canvas.TextWidth(text); }

    // Returns what one DrawText call wrote, one entry for each text output. The rectangle is taken
    // by value because DrawText wants one it may change, and this lets callers pass a temporary.
    std::vector<QString> DrawnLines(const QString& text, TRect rect, uint32_t format)
    {
        canvas.Texts.clear();
        DrawText(canvas, text, rect, format);
        std::vector<QString> lines;
        for (const auto& call : canvas.Texts)
            lines.push_back(call.Text);
        return lines;
    }

    TRecordingCanvas canvas;
    int32_t lineHeight = 0;
};

using DrawTextLayout = TDrawTextFixture;

} // namespace

TEST_F(DrawTextLayout, CalcRectBoundsTheLines)
{
    struct Case {
        QString text;
        uint32_t format;
        int32_t width, lines;
    };
    // The width is that of the longest line, and "\r\n" counts as one break. With DT_SINGLELINE
    // the break characters are measured as part of the line. Empty text still has the height of
    // one line. An ampersand takes no room unless DT_NOPREFIX makes it an ordinary character.
    const Case cases[] = {
        {QStringLiteral("Proposta"), DT_SINGLELINE, Width(QStringLiteral("Proposta")), 1},
        {QStringLiteral("ab\r\nabcd\nabc"), 0, Width(QStringLiteral("abcd")), 3},
        {QStringLiteral("ab\r\nabcd"), DT_SINGLELINE | DT_NOPREFIX, Width(QStringLiteral("ab\r\nabcd")), 1},
        {QString(), 0, 0, 1},
        {QStringLiteral("&Arquivo"), 0, Width(QStringLiteral("Arquivo")), 1},
        {QStringLiteral("&Arquivo"), DT_NOPREFIX, Width(QStringLiteral("&Arquivo")), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Starts with no size at 10, 20, so the right and bottom edges checked below must have
        // been written by the call, while the left and top have to stay.
        TRect rect = Rect(10, 20, 10, 20);
        EXPECT_EQ(DrawText(canvas, c.text, rect, c.format | DT_CALCRECT), c.lines * lineHeight);
        EXPECT_EQ(rect, Rect(10, 20, 10 + c.width, 20 + c.lines * lineHeight));
    }
    // DT_CALCRECT measures without drawing, so no text may have been recorded by now.
    EXPECT_TRUE(canvas.Texts.empty());
    TRect leading = Rect(0, 0, 100, 0);
    const int32_t external = canvas.GetTextMetrics().tmExternalLeading;
    DrawText(canvas, QStringLiteral("a\nb"), leading, DT_CALCRECT | DT_EXTERNALLEADING);
    // The external leading is added to the last line too, not just between lines.
    EXPECT_EQ(leading.Bottom, 2 * (lineHeight + external));
}

TEST_F(DrawTextLayout, WordBreaksDropTheSpacesAtTheBreak)
{
    // One pixel more than two words need, so "aaaa bbbb" fits on a line and a further word does
    // not.
    const int32_t width = Width(QStringLiteral("aaaa bbbb")) + 1;
    struct Case {
        QString text;
        uint32_t format;
        std::vector<QString> lines;
    };
    // Spaces at a break disappear, while those inside a line or at the start of the text stay. A
    // word wider than the line is left whole on a line of its own. A blank line is still output,
    // as empty text, and a lone "\r" breaks like "\n". Without DT_WORDBREAK, or with DT_SINGLELINE
    // beside it, nothing wraps.
    const Case cases[] = {
        {QStringLiteral("aaaa bbbb aa  bb aaaa"), DT_WORDBREAK,
         {QStringLiteral("aaaa bbbb"), QStringLiteral("aa  bb"), QStringLiteral("aaaa")}},
        {QStringLiteral("  aaaa bbbb"), DT_WORDBREAK, {QStringLiteral("  aaaa"), QStringLiteral("bbbb")}},
        {QStringLiteral("aaaaaaaaaaaaaaaaaaaaa bb"), DT_WORDBREAK,
         {QStringLiteral("aaaaaaaaaaaaaaaaaaaaa"), QStringLiteral("bb")}},
        {QStringLiteral("aaaa\r\n\r\nbbbb\rcc\ndd"), DT_WORDBREAK,
         {QStringLiteral("aaaa"), QString(), QStringLiteral("bbbb"), QStringLiteral("cc"), QStringLiteral("dd")}},
        {QStringLiteral("aaaa bbbb aaaa"), 0, {QStringLiteral("aaaa bbbb aaaa")}},
        {QStringLiteral("aaaa bbbb aaaa"), DT_WORDBREAK | DT_SINGLELINE, {QStringLiteral("aaaa bbbb aaaa")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(DrawnLines(c.text, Rect(0, 0, width, 200), c.format), c.lines);
    }
    // An edit control cuts a word too long for a line between characters.
    const QString longWord = QStringLiteral("aaaaaaaaaaaaaaaaaaaaa bb");
    const std::vector<QString> pieces = DrawnLines(longWord, Rect(0, 0, width, 200), DT_WORDBREAK | DT_EDITCONTROL);
    // At least two pieces of the long word and the rest; fewer would mean that the word was not
    // cut at all.
    ASSERT_GE(pieces.size(), 3u);
    // Joined together, the pieces give back the whole text, so no character is lost or repeated at
    // a cut, the space included.
    EXPECT_EQ(std::accumulate(pieces.begin(), pieces.end(), QString()), longWord);
    for (const QString& piece : pieces) {
        EXPECT_LE(Width(piece), width);
        EXPECT_FALSE(piece.isEmpty());
    }
}

TEST_F(DrawTextLayout, LinesArePlacedByTheAlignmentFlags)
{
    // 200 wide and 60 high, the numbers that the expected positions below are worked out from.
    const TRect box = Rect(10, 20, 210, 80);
    const int32_t ab = Width(QStringLiteral("ab"));
    struct Case {
        uint32_t format;
        // Where the text is output, and what DrawText returns.
        int32_t x, y, result;
    };
    // The return value runs from the top of the box to the bottom of the text, not just over the
    // text. With a line height of 15, DT_VCENTER puts the line at 20 + 22 = 42 and returns 22 + 15
    // = 37; DT_BOTTOM puts it at 65 and returns the full 60.
    const Case cases[] = {
        {DT_SINGLELINE, 10, 20, lineHeight},
        {DT_SINGLELINE | DT_RIGHT, 210 - ab, 20, lineHeight},
        {DT_SINGLELINE | DT_CENTER, 10 + (200 - ab) / 2, 20, lineHeight},
        {DT_SINGLELINE | DT_VCENTER, 10, 20 + (60 - lineHeight) / 2, (60 - lineHeight) / 2 + lineHeight},
        {DT_SINGLELINE | DT_BOTTOM, 10, 80 - lineHeight, 60},
        {DT_VCENTER | DT_BOTTOM, 10, 20, lineHeight}, // only a single line is placed vertically
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        canvas.Texts.clear();
        TRect rect = box;
        EXPECT_EQ(DrawText(canvas, QStringLiteral("ab"), rect, c.format), c.result);
        ASSERT_EQ(canvas.Texts.size(), 1u);
        EXPECT_EQ(canvas.Texts[0].X, c.x);
        EXPECT_EQ(canvas.Texts[0].Y, c.y);
        EXPECT_EQ(canvas.Texts[0].Options, ETO_CLIPPED);
        // Without DT_CALCRECT the caller's rectangle comes back unchanged.
        EXPECT_EQ(rect, box);
    }
    canvas.Texts.clear();
    TRect rect = box;
    DrawText(canvas, QStringLiteral("a\nb"), rect, DT_NOCLIP);
    EXPECT_EQ(canvas.Texts[1].Y, 20 + lineHeight);
    // Clipping to the rectangle is the default, and DT_NOCLIP takes the option away.
    EXPECT_EQ(canvas.Texts[1].Options, 0u);
    // The canvas's own alignment does not apply and comes back afterwards.
    canvas.SetTextAlign(TA_RIGHT | TA_BASELINE);
    // Cleared after SetTextAlign, so the entries found at both ends of the log come from DrawText
    // itself: one sets its own alignment before drawing, the other restores the caller's.
    canvas.Log.clear();
    DrawText(canvas, QStringLiteral("ab"), rect, DT_SINGLELINE);
    EXPECT_EQ(canvas.Log.front(), "TextAlign");
    EXPECT_EQ(canvas.Log.back(), "TextAlign");
    EXPECT_EQ(canvas.GetTextAlign(), TA_RIGHT | TA_BASELINE);
}

TEST_F(DrawTextLayout, Ellipses)
{
    const QString sentence = QStringLiteral("Condições de pagamento a combinar");
    // Room for the sentence up to the middle of "pagamento", so a cut by characters and a cut by
    // words give different results.
    const int32_t width = Width(QStringLiteral("Condições de pag"));
    const QString end = DrawnLines(sentence, Rect(0, 0, width, 20), DT_SINGLELINE | DT_END_ELLIPSIS).at(0);
    EXPECT_TRUE(end.endsWith(QStringLiteral("...")));
    EXPECT_LE(Width(end), width);
    // Takes off the three dots, leaving the part of the sentence that was kept.
    const QString kept = end.chopped(3);
    EXPECT_TRUE(sentence.startsWith(kept));
    // One more character would no longer fit, so the part kept is the longest possible.
    EXPECT_GT(Width(sentence.left(kept.size() + 1) + QStringLiteral("...")), width);

    const QString word = DrawnLines(sentence, Rect(0, 0, width, 20), DT_SINGLELINE | DT_WORD_ELLIPSIS).at(0);
    // "pagamento" does not fit whole, so the cut moves back to the end of "de" instead of
    // splitting the word.
    EXPECT_EQ(word, QStringLiteral("Condições de..."));

    const QString path = QStringLiteral("C:\\Cotacoes\\Fornecedores\\2024\\proposta.xml");
    // Measured from the expected result, so that it fits exactly. The file name with its backslash
    // is kept whole, and the folders before it are cut.
    const int32_t pathWidth = Width(QStringLiteral("C:\\Cotac...\\proposta.xml"));
    const QString shortened = DrawnLines(path, Rect(0, 0, pathWidth, 20), DT_SINGLELINE | DT_PATH_ELLIPSIS).at(0);
    EXPECT_EQ(shortened, QStringLiteral("C:\\Cotac...\\proposta.xml"));

    // Text that fits is left alone.
    EXPECT_EQ(DrawnLines(QStringLiteral("curto"), Rect(0, 0, width, 20), DT_SINGLELINE | DT_END_ELLIPSIS),
              (std::vector<QString>{QStringLiteral("curto")}));
    // Word-broken text: only the last line takes an ellipsis, unless an edit
    // control cuts the text at the height.
    const QString long_ = QStringLiteral("aaaa bbbbbbbbbbbbbbbbbbbbbbbbbbbb aaaa");
    // Narrower than the long word in the middle. That word overflows its line but gets no dots,
    // since another line follows it.
    const int32_t narrow = Width(QStringLiteral("aaaa aaaa"));
    EXPECT_EQ(DrawnLines(long_, Rect(0, 0, narrow, 200), DT_WORDBREAK | DT_END_ELLIPSIS)[1],
              QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbb"));
    // The height has room for two lines and 3 pixels of a third. The third is not drawn, so the
    // second has to show that text is missing, and gives up characters to keep its dots within the
    // width.
    const std::vector<QString> cut = DrawnLines(QStringLiteral("aaaa aaaa aaaa aaaa aaaa aaaa"),
                                                Rect(0, 0, narrow, 2 * lineHeight + 3),
                                                DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_TRUE(cut[1].endsWith(QStringLiteral("...")));
    EXPECT_LE(Width(cut[1]), narrow);
}

TEST_F(DrawTextLayout, PrefixesUnderlineTheirCharacter)
{
    // Gives the underline's distance from the top of the line and its thickness for the current
    // font, so the expected mark follows whatever font is really in use.
    const TTextBar bar = UnderlineBar(*canvas.GetFont()->Instance());
    TRect rect = Rect(5, 10, 200, 40);
    canvas.Log.clear();
    DrawText(canvas, QStringLiteral("A&rquivo"), rect, DT_SINGLELINE);
    EXPECT_EQ(canvas.Texts.back().Text, QStringLiteral("Arquivo"));
    const int32_t a = Width(QStringLiteral("A")), r = Width(QStringLiteral("r"));
    // The mark is as wide as the "r" and begins where the "A" ends: from 5 + a to 5 + a + r. Being
    // the last entry, it is painted after the text.
    EXPECT_EQ(canvas.Log.back(), "PatBlt " + std::to_string(5 + a) + " " + std::to_string(10 + bar.Top) + " " +
                                     std::to_string(5 + a + r) + " " + std::to_string(10 + bar.Top + bar.Height) +
                                     " 240");
    struct Case {
        QString text;
        uint32_t format;
        QString drawn;
        bool underline;
    };
    // A doubled ampersand shows one and marks nothing. DT_NOPREFIX keeps the ampersand as text,
    // while DT_HIDEPREFIX removes it without underlining. An ampersand at the very end has no
    // character to mark, so it stays.
    const Case cases[] = {
        {QStringLiteral("A&&B"), 0, QStringLiteral("A&B"), false},
        {QStringLiteral("A&rquivo"), DT_NOPREFIX, QStringLiteral("A&rquivo"), false},
        {QStringLiteral("A&rquivo"), DT_HIDEPREFIX, QStringLiteral("Arquivo"), false},
        {QStringLiteral("Fim&"), 0, QStringLiteral("Fim&"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        canvas.Log.clear();
        canvas.Texts.clear();
        DrawText(canvas, c.text, rect, c.format);
        EXPECT_EQ(canvas.Texts.back().Text, c.drawn);
        // Looking backwards from position 0 can only match at the start, so this asks whether the
        // last entry begins with "PatBlt".
        EXPECT_EQ(canvas.Log.back().rfind("PatBlt", 0) == 0, c.underline);
    }
    canvas.Texts.clear();
    canvas.Log.clear();
    // DT_PREFIXONLY paints the underline and leaves out the text. Both records are emptied first,
    // because either could still hold entries from the cases above.
    DrawText(canvas, QStringLiteral("A&rquivo"), rect, DT_PREFIXONLY);
    EXPECT_TRUE(canvas.Texts.empty());
    EXPECT_EQ(canvas.Log.back().rfind("PatBlt", 0), 0u);
}

// A right-to-left reading shows each line from its right end: left-to-right
// words and numbers keep their spelling, brackets read right to left turn
// round, and an underlined character keeps its mark where it shows.
TEST_F(DrawTextLayout, RightToLeftReadingShowsTheLineFromItsRightEnd)
{
    // The same four Hebrew letters in both orders: as they are read, and as they stand from left
    // to right on the screen.
    const QString shalom = QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), molahs = QStringLiteral("\u05DD\u05D5\u05DC\u05E9");
    // Lies beyond 16 bits, so it takes two QChars. Turning a line round one QChar at a time would
    // swap the halves and spoil the character, which the last case would show.
    const QString clef = QStringLiteral("\U0001D11E");
    const struct {
        QString Text;
        QString Shown;
    } cases[] = {
        {QStringLiteral("Salvar"), QStringLiteral("Salvar")},
        {QStringLiteral("Salvar!"), QStringLiteral("!Salvar")},
        {QStringLiteral("(Salvar)"), QStringLiteral("(Salvar)")},
        {QStringLiteral("abc 123."), QStringLiteral(".abc 123")},
        {shalom, molahs},
        {QStringLiteral("abc ") + shalom, molahs + QStringLiteral(" abc")},
        {shalom + QStringLiteral(" (1)"), QStringLiteral("(1) ") + molahs},
        {shalom + clef, clef + molahs},
    };
    const TRect rect = Rect(5, 10, 300, 40);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        EXPECT_EQ(DrawnLines(c.Text, rect, DT_SINGLELINE | DT_NOPREFIX | DT_RTLREADING),
                  std::vector<QString>{c.Shown});
        // Without DT_RTLREADING the text reaches the canvas in its own order, so the rearranging
        // above is the work of that flag.
        EXPECT_EQ(DrawnLines(c.Text, rect, DT_SINGLELINE | DT_NOPREFIX), std::vector<QString>{c.Text});
    }
    const TTextBar bar = UnderlineBar(*canvas.GetFont()->Instance());
    canvas.Log.clear();
    TRect drawn = rect;
    DrawText(canvas, QStringLiteral("&Sair!"), drawn, DT_SINGLELINE | DT_RTLREADING);
    // The line is shown as "!Sair", so the S stands one "!" further right than in the text, and
    // its mark has to move with it.
    const int32_t bang = Width(QStringLiteral("!")), s = Width(QStringLiteral("S"));
    EXPECT_EQ(canvas.Log.back(), "PatBlt " + std::to_string(5 + bang) + " " + std::to_string(10 + bar.Top) + " " +
                                     std::to_string(5 + bang + s) + " " +
                                     std::to_string(10 + bar.Top + bar.Height) + " 240");
}

TEST_F(DrawTextLayout, TabsExpandToStops)
{
    // Tab stops are counted in average character widths, not in widths of the characters drawn.
    const int32_t ave = canvas.GetTextMetrics().tmAveCharWidth;
    const int32_t a = Width(QStringLiteral("a"));
    TRect rect = Rect(0, 0, 400, 40);
    DrawText(canvas, QStringLiteral("a\tb"), rect, DT_EXPANDTABS);
    EXPECT_EQ(canvas.Texts.back().Text, QStringLiteral("a b"));
    // The tab is output as a blank whose advance reaches the next stop. The default stop is at 8
    // average widths and "a" has used part of that: with an average of 6 and an "a" of 7, the
    // blank advances 48 - 7 = 41.
    EXPECT_EQ(canvas.Texts.back().Dx[1], 8 * ave - a);
    // With DT_TABSTOP the second byte of the flags holds the tab size, here 4. In the Windows
    // values that same bit means DT_CALCRECT, so the new advance checked below also shows that the
    // text was drawn and not just measured.
    DrawText(canvas, QStringLiteral("a\tb"), rect, DT_EXPANDTABS | DT_TABSTOP | (4 << 8));
    EXPECT_EQ(canvas.Texts.back().Dx[1], 4 * ave - a);
    EXPECT_EQ(canvas.Texts.back().Options, ETO_CLIPPED); // bit 8 is the tab size here, not DT_NOCLIP
    // Without DT_EXPANDTABS the tab is passed on to the canvas as a character.
    DrawText(canvas, QStringLiteral("a\tb"), rect, 0);
    EXPECT_EQ(canvas.Texts.back().Text, QStringLiteral("a\tb"));
}

TEST(DrawTextPixels, CentredTextOnARasterCanvas)
{
    TTestCanvas canvas(160, 60);
    canvas->GetFont()->SetName(QStringLiteral("Arial"));
    canvas->GetFont()->SetHeight(-16);
    // A clear brush leaves the background of the text unpainted, so the pixels that are not white
    // are the text and its underline.
    canvas->GetBrush()->SetStyle(bsClear);
    TRect rect = Rect(0, 0, 160, 60);
    DrawText(*canvas, QStringLiteral("&Salvar"), rect, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    // The bounds start inside out, so the first inked pixel sets all four. Right and bottom are
    // kept one past the ink, like a rectangle's edges.
    int32_t left = 160, right = 0, top = 60, bottom = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 160; ++x)
            if (canvas.Pixel(x, y) != clWhite) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
    // Equal margins make left and right add up to the full width: 50 and 110, for example. The
    // vertical check is looser because DrawText centres the height of the line, not the ink within
    // it.
    EXPECT_NEAR(left + right, 160, 3);
    EXPECT_NEAR(top + bottom, 60, 8);
    canvas.Save(QStringLiteral("centred"));
}

namespace {

TEST(DrawCaption, ActiveAndInactiveBandsWithGradientAndText)
{
    // Differs from the font set on the canvas below, so the check at the end can tell whether
    // DrawCaption put the canvas's own font back.
    TFont font;
    font.SetName(QStringLiteral("Tahoma"));
    font.SetHeight(-11);
    struct Case {
        uint32_t Flags;
        TColor Left, Right, Text;
    };
    // DC_ACTIVE chooses the active colours. Without DC_GRADIENT the band is a single colour, so
    // left and right are the same. clNone marks the case without DC_TEXT, where no text may
    // appear.
    const Case cases[] = {
        {DC_ACTIVE | DC_GRADIENT | DC_TEXT | DC_SMALLCAP, clActiveCaption, clGradientActiveCaption, clCaptionText},
        {DC_GRADIENT | DC_TEXT | DC_SMALLCAP, clInactiveCaption, clGradientInactiveCaption, clInactiveCaptionText},
        {DC_ACTIVE | DC_TEXT, clActiveCaption, clActiveCaption, clCaptionText},
        {DC_ACTIVE | DC_GRADIENT, clActiveCaption, clGradientActiveCaption, clNone},
    };
    for (const Case& c : cases) {
        TTestCanvas canvas(120, 20, QImage::Format_RGB32, 0x123456);
        canvas->GetFont()->SetName(QStringLiteral("Arial"));
        canvas->GetBrush()->SetStyle(bsDiagCross);
        EXPECT_TRUE(DrawCaption(*canvas, TRect(10, 2, 110, 18), QStringLiteral("Pages"), &font, c.Flags));
        // The band covers 10 to 109 across and 2 to 17 down, so these two checks read its first
        // and last pixels, where the gradient has its end colours.
        EXPECT_EQ(canvas.Pixel(10, 2), ColorToRGB(c.Left)) << c.Flags;
        EXPECT_EQ(canvas.Pixel(109, 17), ColorToRGB(c.Right)) << c.Flags;
        // One point just beyond each side, which must still have the colour the image was filled
        // with.
        for (const TPoint p : {TPoint(9, 10), TPoint(110, 10), TPoint(50, 1), TPoint(50, 18)})
            EXPECT_EQ(canvas.Pixel(p.X, p.Y), 0x123456) << c.Flags << " at " << p.X << "," << p.Y;
        // The text: what differs from the band alone, from two pixels in,
        // some of it in the caption text colour itself (the rest smoothed).
        TTestCanvas band(120, 20, QImage::Format_RGB32, 0x123456);
        // The same band with an empty caption. Comparing the two pixel by pixel singles out the
        // text, even over a gradient whose colour changes along the way.
        DrawCaption(*band, TRect(10, 2, 110, 18), QString(), &font, c.Flags);
        // 765 is 3 x 255, the greatest distance two colours can have when the differences of red,
        // green and blue are added up.
        int32_t textPixels = 0, firstTextX = 120, nearest = 765;
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 120; ++x) {
                const TColor p = canvas.Pixel(x, y);
                if (p == band.Pixel(x, y))
                    continue;
                ++textPixels;
                firstTextX = std::min(firstTextX, x);
                const TColor t = ColorToRGB(c.Text);
                nearest = std::min(nearest, std::abs(GetRValue(p) - GetRValue(t)) + std::abs(GetGValue(p) - GetGValue(t)) +
                                                std::abs(GetBValue(p) - GetBValue(t)));
            }
        if (c.Text == clNone)
            EXPECT_EQ(textPixels, 0);
        else {
            EXPECT_GT(textPixels, 20) << c.Flags;
            // The band starts at 10 and the text two pixels further in; the upper limit leaves
            // room for the blank margin of the first letter.
            EXPECT_GE(firstTextX, 12) << c.Flags;
            EXPECT_LT(firstTextX, 16) << c.Flags;
            EXPECT_LT(nearest, 40) << c.Flags;
        }
        // DrawCaption paints with the canvas's font and brush and has to leave them as it found
        // them.
        EXPECT_EQ(canvas->GetFont()->GetName(), QStringLiteral("Arial"));
        EXPECT_EQ(canvas->GetBrush()->GetStyle(), bsDiagCross);
    }
    TTestCanvas untouched(20, 20, QImage::Format_RGB32, 0x123456);
    // One rectangle without width, one with its sides swapped and one upside down. None is
    // normalised: the call returns false and paints nothing.
    for (const TRect& r : {TRect(5, 5, 5, 15), TRect(15, 5, 5, 15), TRect(5, 15, 15, 5)})
        EXPECT_FALSE(DrawCaption(*untouched, r, QStringLiteral("x"), nullptr, DC_ACTIVE | DC_GRADIENT | DC_TEXT));
    // ASSERT stops at the first wrong pixel, where EXPECT could report as many as 400.
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 20; ++x)
            ASSERT_EQ(untouched.Pixel(x, y), 0x123456);
}

} // namespace
