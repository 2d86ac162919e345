// Reading RTF and plain text into the document model.

#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

namespace {

// Wraps a body in a fixed header and reads it through ReadRichText, so the detection of RTF is
// exercised too. Cases rely on its tables: \f0 is Arial, \f1 has the Greek charset, \f2 the
// Cyrillic one, \cf1 is red and colour 2 is blue. The body is a C string, so it cannot carry a
// NUL, and a closing brace of its own ends the document early.
TRichTextDocument Rtf(const char* body)
{
    return ReadRichText(QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}"
                                   "{\\f1\\fcharset161 Times New Roman Greek;}{\\f2\\fcharset204 Courier New;}}"
                                   "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}") +
                        body + "}");
}

// Body is what goes inside the helper's header; Text is the expected result, where \r ends a
// paragraph, \v is a line break and \t stands for a tab or the border between two cells.
struct TTextCase {
    const char* Body;
    const char16_t* Text;
};

TEST(RtfReader, TextOfTheDocument)
{
    const TTextCase cases[] = {
        {"Ol\\'e1 \\u8364? ok", u"Olá € ok"},
        {"\\uc2\\u945\\'3f\\'3fb", u"αb"},                            // \uc counts the stand-in bytes
        {"\\f1 \\'e1\\'e2\\f0  x", u"αβ x"},                          // Greek code page of the font
        {"\\f2 \\'cf\\'d0", u"ПР"},                                   // Cyrillic
        {"a\\par b\\line c\\tab d", u"a\rb\vc\td"},
        {"{\\*\\unknown hidden}{\\stylesheet{x}}shown", u"shown"},
        {"{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt result}}", u"result"},
        {"{\\pntext 1.\\tab}{\\listtext 2.\\tab}item", u"item"},
        {"\\trowd a\\cell b\\cell\\row c", u"a\tb\rc"},
        {"\\{\\}\\\\\\~\\emdash", u"{}\\\u00A0\u2014"},
        {"open {\\b group", u"open group"},                           // closed at the end
        {"done} after", u"done"},
        {"x\\bin3 abcy", u"xy"},
        // Spaces stay plain around a Unicode escape; its stand-ins are
        // skipped by the count in force, which a group restores.
        {"R$ 1.234,56 \\u8364?  \\uc0\\u8364  \\uc1\\u8220?aspas\\u8221?\\~fim", u"R$ 1.234,56 \u20AC  \u20AC \u201Caspas\u201D\u00A0fim"},
        {"{\\uc0 \\u8364 d}\\u8364?e", u"\u20ACd\u20ACe"},
        {"\\uc2\\u8364??  f \\u8364\\'80\\'80g", u"\u20AC  f \u20ACg"},
        {"\\u8364\\'80 h", u"\u20AC h"},
    };
    for (const TTextCase& c : cases) {
        EXPECT_EQ(Rtf(c.Body).Text(), QString::fromUtf16(c.Text)) << c.Body;
    }
}

TEST(RtfReader, CharacterAndParagraphFormats)
{
    // The text becomes "plain\rbig\rj". The tabs are given out of order and \slmult differs
    // between the last two paragraphs, so sorting and both readings of \sl are covered.
    const TRichTextDocument d =
        Rtf("plain\\par\\pard\\qc\\li720\\ri360\\fi-360\\sb120\\sa240\\sl-300\\slmult0\\tx1440\\tx720 "
            "{\\b\\i\\ul\\strike\\fs36\\cf1\\highlight2 big}\\par\\pard\\qj\\sl360\\slmult1 j");
    ASSERT_EQ(d.ParagraphCount(), 3);
    EXPECT_EQ(d.CharFormat(0).HalfPoints, 24); // no \fs: 12 points
    EXPECT_EQ(d.CharFormat(0).FaceName, "Arial");
    // "plain" takes positions 0 to 4 and its paragraph end 5, so 6 is the b of "big".
    const TRichCharFormat& big = d.CharFormat(6);
    EXPECT_TRUE(big.Bold && big.Italic && big.Underline && big.StrikeOut);
    EXPECT_EQ(big.HalfPoints, 36);
    EXPECT_EQ(big.Color, clRed);
    EXPECT_EQ(big.BackColor, clBlue);
    const TRichParaFormat& p = d.ParaFormat(1);
    EXPECT_EQ(p.Alignment, TRichAlignment::raCenter);
    EXPECT_EQ(p.LeftIndent, 720);
    EXPECT_EQ(p.RightIndent, 360);
    EXPECT_EQ(p.FirstIndent, -360);
    EXPECT_EQ(p.SpaceBefore, 120);
    EXPECT_EQ(p.SpaceAfter, 240);
    // A negative \sl means an exact height; the sign selects the rule and the stored spacing is
    // the plain 300.
    EXPECT_EQ(p.LineSpacingRule, TRichLineSpacing::lsExactly);
    EXPECT_EQ(p.LineSpacing, 300);
    EXPECT_EQ(p.Tabs, (std::vector<int32_t>{720, 1440}));
    EXPECT_EQ(d.ParaFormat(2).Alignment, TRichAlignment::raJustify);
    // With \slmult1 the value counts in 240ths of a line: 360 / 240 = 1.5.
    EXPECT_EQ(d.ParaFormat(2).LineSpacingRule, TRichLineSpacing::lsOneAndHalf);
}

TEST(RtfReader, NumberingFromOldAndNewLists)
{
    // The first and third paragraphs carry their numbering in a \pn group. The second has only
    // \ls1, which leads through the override table to list 7, whose level 0 uses lower-case
    // letters starting at 3.
    const TRichTextDocument d = Rtf(
        "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc4\\levelstartat3{\\leveltext\\'02\\'00.;}}"
        "\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
        "\\pard{\\*\\pn\\pnlvlbody\\pnucrm\\pnstart2{\\pntxta.}}a\\par"
        "\\pard\\ls1\\ilvl0{\\listtext c.\\tab}b\\par"
        "\\pard{\\*\\pn\\pnlvlblt{\\pntxtb\\'B7}}c");
    ASSERT_EQ(d.ParagraphCount(), 3);
    EXPECT_EQ(d.ParaFormat(0).Numbering, TRichNumbering::rnUcRoman);
    EXPECT_EQ(d.ParaFormat(0).NumberingStart, 2);
    EXPECT_EQ(d.ParaFormat(1).Numbering, TRichNumbering::rnLcLetter);
    EXPECT_EQ(d.ParaFormat(1).NumberingStart, 3);
    EXPECT_EQ(d.ParaFormat(2).Numbering, TRichNumbering::rnBullet);
    // Neither the list tables nor the label "c." may leak into the text.
    EXPECT_EQ(d.Text(), "a\rb\rc");
}

TEST(RtfReader, PicturesInHexAndBinary)
{
    // The PNG comes as hex digits and the EMF as four raw bytes, none of them zero because the
    // helper takes a C string. The \wbitmap picture is dropped and leaves no placeholder
    // character.
    const TRichTextDocument d =
        Rtf("a{\\pict\\pngblip\\picw2\\pich3\\picwgoal300\\pichgoal450 89504e47}"
            "{\\pict\\emfblip\\picw2540\\pich1270\\bin4 \x01\x02\x03\x04}{\\pict\\wbitmap0 00}b");
    EXPECT_EQ(d.Text(), QString::fromUtf16(u"a\uFFFC\uFFFCb"));
    ASSERT_EQ(d.Pictures().size(), 2u);
    EXPECT_EQ(d.Pictures()[0].Data, QByteArray("\x89PNG"));
    EXPECT_EQ(d.Pictures()[0].WidthTwips, 300);
    EXPECT_EQ(d.Pictures()[1].Kind, TRichPictureKind::rpEmf);
    EXPECT_EQ(d.Pictures()[1].Data.size(), 4);
    // Without \picwgoal the width comes from \picw, in hundredths of a millimetre for a metafile:
    // 2540 is one inch, or 1440 twips.
    EXPECT_EQ(d.Pictures()[1].WidthTwips, 1440); // 25.4 mm
    // PictureAt takes a text position, not a picture index: a is at 0 and the pictures are at 1
    // and 2.
    EXPECT_EQ(d.PictureAt(2), &d.Pictures()[1]);
}

TEST(RtfReader, PlainTextWhenNotRtf)
{
    const TRichCharFormat format{.FaceName = "Courier New", .HalfPoints = 20};
    // The explicit length keeps the bytes after the NUL in the array; without it QByteArray would
    // stop there itself and the reader's own rule would go untested. \r\n counts as one break, so
    // there are four paragraphs.
    const TRichTextDocument d = ReadRichText(QByteArray("a\r\nb\nc\rd\0hidden", 16), format);
    EXPECT_EQ(d.Text(), "a\rb\rc\rd"); // NUL ends the text
    EXPECT_EQ(d.ParagraphCount(), 4);
    EXPECT_EQ(d.CharFormat(0).FaceName, "Courier New");
    EXPECT_EQ(ReadRichText(QByteArray("caf\xe9")).Text(), "café");            // not UTF-8: Windows-1252
    EXPECT_EQ(ReadRichText(QByteArray("caf\xc3\xa9")).Text(), "café");        // UTF-8
    EXPECT_EQ(ReadRichText(QByteArray("{\\rtf1 a\0b}", 11)).Text(), "a");
}

// A refusal says in the user's words what is wrong with the text.
TEST(RtfReader, RefusesOnlyPastItsLimits)
{
    // The inputs are mostly built from the limit constants, while the expected messages spell the
    // limits out as 1000 and 67108864. The last case exceeds the picture limit by a single byte
    // with all its data present, so it is the size that is refused, not a short text.
    const struct {
        QByteArray Rtf;
        const char* Said;
    } refused[] = {
        {"{\\rtf1 " + QByteArray(RtfMaxNesting + 5, '{'),
         "O texto RTF está danificado: grupos aninhados em mais de 1000 níveis."},
        {"{\\rtf1 {\\pict\\pngblip\\bin999999 ab}}",
         "O texto RTF está danificado: dados binários passam do fim do texto."},
        {"{\\rtf1 \\bin-5 x}", "O texto RTF está danificado: dados binários passam do fim do texto."},
        {"{\\rtf1 {\\pict\\pngblip\\bin" + QByteArray::number(RtfMaxPictureBytes + 1) + ' ' +
             QByteArray(RtfMaxPictureBytes + 1, 'x') + "}}",
         "O texto RTF está danificado: uma imagem passa de 67108864 bytes."},
    };
    for (const auto& c : refused) {
        try {
            ReadRtf(c.Rtf);
            ADD_FAILURE() << c.Rtf.left(40).toStdString();
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message().toStdString(), c.Said);
        }
    }
    // Huge numbers are clamped, unknown words skipped, nothing refused.
    const TRichTextDocument d = ReadRtf("{\\rtf1 \\fs99999999999999999999\\li-99999999999\\zzzzz7 x\\'zz\\u99999999999}");
    EXPECT_EQ(d.CharFormat(0).HalfPoints, RichMaxHalfPoints);
    EXPECT_EQ(d.Text().left(1), "x");
    QByteArray tabs = "{\\rtf1 ";
    for (int i = 1; i <= 300; ++i) {
        tabs += "\\tx" + QByteArray::number(i * 10);
    }
    // All 300 positions differ, so it is the limit that shortens the list, not the merging of
    // duplicates.
    EXPECT_EQ(ReadRtf(tabs + " t}").ParaFormat(0).Tabs.size(), size_t(RichMaxTabStops));
}

TEST(RtfWriter, WritesWhatReadsBackEqual)
{
    // Mixes what is easily lost in writing: code pages, escaped braces, a picture, both kinds of
    // numbering and an odd half-point size. The last two escapes are signed 16-bit values: 65536 -
    // 10179 = 0xD83D and 65536 - 8704 = 0xDE00, a surrogate pair forming one character.
    const TRichTextDocument d =
        Rtf("Ol\\'e1 \\u8364  \\f1 \\'e1 {\\b\\cf1 bold}\\tab x\\line y\\par\\pard\\qr\\li360\\fi-180\\sa100"
            "\\sl-280\\slmult0\\tx500 {\\*\\pn\\pnlvlbody\\pndec\\pnstart4{\\pntxta.}}{\\highlight2\\i\\{br\\}}"
            "{\\pict\\pngblip\\picw2\\pich3\\picwgoal300\\pichgoal450 89504e47}\\par\\pard\\qj\\sl360\\slmult1 "
            "{\\*\\pn\\pnlvlblt{\\pntxtb\\'B7}}\\protect\\strike\\ul\\fs17 \\u-10179?\\u-8704?");
    const QByteArray written = WriteRtf(d);
    EXPECT_TRUE(IsRtfData(written));
    const TRichTextDocument again = ReadRtf(written);
    EXPECT_EQ(again.Text(), d.Text());
    // Equality covers the formats as well; the text is compared separately above because a failure
    // there prints both strings.
    EXPECT_TRUE(again == d);
    EXPECT_EQ(WriteRtf(again), written); // deterministic
    EXPECT_TRUE(ReadRtf(WriteRtf(TRichTextDocument{})) == TRichTextDocument{});
}

TEST(RichTextDocument, EditingKeepsParagraphsAndPictures)
{
    // The text is "ab\rcd", the picture character at 5, \r at 6 and "ef". Replacing four
    // characters from 1 removes "b\rcd" and keeps the picture.
    TRichTextDocument d = Rtf("ab\\par\\pard\\qc cd{\\pict\\pngblip\\picw1\\pich1 00}\\par\\pard\\qr ef");
    ASSERT_EQ(d.ParagraphCount(), 3);
    d.Replace(1, 4, "X\rY"); // "a" + "X\rY" + "d..." : the second paragraph merges into the first
    EXPECT_EQ(d.Text(), QString::fromUtf16(u"aX\rY\uFFFC\ref"));
    ASSERT_EQ(d.ParagraphCount(), 3);
    // Removing the \r joined the centred paragraph to the left-aligned first one, and the inserted
    // \r splits that again, so both halves are left-aligned.
    EXPECT_EQ(d.ParaFormat(1).Alignment, TRichAlignment::raLeft);
    EXPECT_EQ(d.ParaFormat(2).Alignment, TRichAlignment::raRight);
    // Position 4 is now the picture's character; deleting it must drop the picture's data as well.
    d.Replace(4, 1, "");
    EXPECT_TRUE(d.Pictures().empty());
    d.ChangeCharFormat(0, 2, [](TRichCharFormat& f) { f.Bold = true; });
    EXPECT_TRUE(d.CharFormat(1).Bold);
    EXPECT_FALSE(d.CharFormat(2).Bold);
    // An empty range still changes the paragraph it lies in: position 3 is the Y of the second
    // one.
    d.ChangeParaFormat(3, 0, [](TRichParaFormat& f) { f.Alignment = TRichAlignment::raCenter; });
    EXPECT_EQ(d.ParaFormat(1).Alignment, TRichAlignment::raCenter);
}

} // namespace
