/*
 * Turns a document into RTF bytes in two passes: the first collects fonts and colours into tables,
 * the second builds the body in a separate buffer, paragraph by paragraph and character by
 * character. The body refers to fonts and colours by number, through the same look-ups that filled
 * the tables. The header is assembled after the body but placed before it, so every number the
 * body uses has its entry. Tables and buffer only grow, so a writer serves for one call.
 */
#include "platform/richtext/RtfWriter.h"

#include "platform/rtl/CodePage.h"

#include <algorithm>

namespace {

class TRtfWriter {
public:
    explicit TRtfWriter(const TRichTextDocument& document) : FDocument(document) {}
    QByteArray Write();

private:
    int32_t FontIndex(const TRichCharFormat& format);
    int32_t ColorIndex(TColor color);
    void CollectTables();
    void Paragraph(int32_t paragraph);
    void ParaFormat(const TRichParaFormat& format);
    void CharFormat(const TRichCharFormat& format);
    void Character(QChar ch, int32_t pos);
    void Picture(const TRichPicture& picture);

    const TRichTextDocument& FDocument;
    std::vector<std::pair<QString, uint8_t>> FFonts;
    std::vector<TColor> FColors;
    QByteArray FBody;
};

// Finds or adds: a miss appends the pair, so numbers already given out stay valid. The same face
// with two character sets takes two entries.
int32_t TRtfWriter::FontIndex(const TRichCharFormat& format)
{
    const std::pair<QString, uint8_t> key{format.FaceName, format.CharSet};
    const auto it = std::find(FFonts.begin(), FFonts.end(), key);
    if (it != FFonts.end()) {
        return int32_t(it - FFonts.begin());
    }
    FFonts.push_back(key);
    return int32_t(FFonts.size() - 1);
}

// Index 0 of the colour table is "auto"; the colours used follow it.
int32_t TRtfWriter::ColorIndex(TColor color)
{
    const auto it = std::find(FColors.begin(), FColors.end(), color);
    if (it != FColors.end()) {
        return int32_t(it - FColors.begin()) + 1;
    }
    // The size after the push is already the one-based number: the first colour gets 1, the second
    // 2.
    FColors.push_back(color);
    return int32_t(FColors.size());
}

void TRtfWriter::CollectTables()
{
    // Runs one step past the text to take in the end format. An empty document therefore still
    // gets a font 0, which "\deff0" in the header points to.
    for (int32_t i = 0; i <= FDocument.Length(); ++i) {
        const TRichCharFormat& format = i < FDocument.Length() ? FDocument.CharFormat(i) : FDocument.EndFormat();
        FontIndex(format);
        ColorIndex(format.Color);
        if (format.BackColor != clNone) {
            ColorIndex(format.BackColor);
        }
    }
}

QByteArray TRtfWriter::Write()
{
    CollectTables();
    for (int32_t p = 0; p < FDocument.ParagraphCount(); ++p) {
        Paragraph(p);
    }
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    for (size_t i = 0; i < FFonts.size(); ++i) {
        out += "{\\f" + QByteArray::number(qsizetype(i)) + "\\fnil\\fcharset" +
               QByteArray::number(FFonts[i].second) + " ";
        for (const QChar ch : FFonts[i].first) {
            QByteArray byte;
            // A semicolon would end the name and a backslash or brace would be read as RTF, so
            // these four fall through to the hex form: ";" becomes "\'3B".
            if (ch.unicode() >= 0x20 && ch.unicode() < 0x80 && ch != u';' && ch != u'\\' && ch != u'{' && ch != u'}') {
                out += char(ch.unicode());
            } else if (ch.unicode() < 0x20) {
                continue; // no control characters in a name
            } else if (TryEncodeWin1252(QString(ch), byte)) {
                out += "\\'" + byte.toHex().toUpper();
            } else {
                out += "\\u" + QByteArray::number(int16_t(ch.unicode())) + "?";
            }
        }
        out += ";}";
    }
    out += "}\r\n{\\colortbl ;";
    for (const TColor color : FColors) {
        // The lowest byte of a colour is red, the next green, the third blue: 0x0000FF gives
        // "\red255\green0\blue0".
        out += "\\red" + QByteArray::number(color & 0xFF) + "\\green" + QByteArray::number((color >> 8) & 0xFF) +
               "\\blue" + QByteArray::number((color >> 16) & 0xFF) + ";";
    }
    out += "}\r\n\\viewkind4\\uc1\r\n";
    out += FBody;
    out += "}\r\n";
    return out;
}

void TRtfWriter::Paragraph(int32_t paragraph)
{
    ParaFormat(FDocument.ParaFormat(paragraph));
    const int32_t start = FDocument.ParagraphStart(paragraph);
    const int32_t end = FDocument.ParagraphEnd(paragraph);
    // Null at the start of a paragraph, so its first character writes its format even when the
    // paragraph before ended in the same one.
    const TRichCharFormat* current = nullptr;
    for (int32_t i = start; i < end; ++i) {
        if (!current || !(*current == FDocument.CharFormat(i))) {
            current = &FDocument.CharFormat(i);
            CharFormat(*current);
        }
        Character(FDocument.Text()[i], i);
    }
    // The paragraph mark's own format, and the format typing takes at the end.
    const TRichCharFormat& mark = end < FDocument.Length() ? FDocument.CharFormat(end) : FDocument.EndFormat();
    if (!current || !(*current == mark)) {
        CharFormat(mark);
    }
    // "\par" separates paragraphs: three paragraphs carry two of them. One after the last would
    // read back as an extra empty paragraph.
    FBody += end < FDocument.Length() ? "\\par\r\n" : "\r\n";
}

void TRtfWriter::ParaFormat(const TRichParaFormat& f)
{
    auto word = [this](const char* name, int32_t value) { FBody += name + QByteArray::number(value); };
    // "\pard" resets the paragraph to its defaults, so zero indents and spacing, left alignment
    // and single spacing can go unwritten.
    FBody += "\\pard";
    // Indexed by the enum's value, as are the numbering and picture tables below: the order of the
    // strings must follow the order of the enumerators.
    static const char* const alignments[] = {"", "\\qr", "\\qc", "\\qj"};
    FBody += alignments[size_t(f.Alignment)];
    if (f.LeftIndent) word("\\li", f.LeftIndent);
    if (f.RightIndent) word("\\ri", f.RightIndent);
    if (f.FirstIndent) word("\\fi", f.FirstIndent);
    if (f.SpaceBefore) word("\\sb", f.SpaceBefore);
    if (f.SpaceAfter) word("\\sa", f.SpaceAfter);
    switch (f.LineSpacingRule) {
    case TRichLineSpacing::lsSingle: break;
    // With "\slmult1" the value counts in 240ths of a line: 360 is one and a half, 480 is two.
    case TRichLineSpacing::lsOneAndHalf: FBody += "\\sl360\\slmult1"; break;
    case TRichLineSpacing::lsDouble: FBody += "\\sl480\\slmult1"; break;
    case TRichLineSpacing::lsAtLeast: word("\\sl", f.LineSpacing); FBody += "\\slmult0"; break;
    // The sign tells the two fixed rules apart: 300 written as "\sl-300" is exactly that height,
    // "\sl300" at least that.
    case TRichLineSpacing::lsExactly: word("\\sl", -f.LineSpacing); FBody += "\\slmult0"; break;
    case TRichLineSpacing::lsMultiple: word("\\sl", f.LineSpacing); FBody += "\\slmult1"; break;
    }
    for (const int32_t tab : f.Tabs) {
        word("\\tx", tab);
    }
    if (f.Numbering != TRichNumbering::rnNone) {
        static const char* const kinds[] = {"", "\\pnlvlblt", "\\pnlvlbody\\pndec", "\\pnlvlbody\\pnlcltr",
                                            "\\pnlvlbody\\pnucltr", "\\pnlvlbody\\pnlcrm", "\\pnlvlbody\\pnucrm"};
        FBody += "{\\*\\pn";
        FBody += kinds[size_t(f.Numbering)];
        word("\\pnstart", f.NumberingStart);
        // The last brace closes the "\pn" group opened above. A bullet is text before the
        // paragraph, the full stop text after the number.
        FBody += f.Numbering == TRichNumbering::rnBullet ? "{\\pntxtb\\'B7}}" : "{\\pntxta.}}";
    }
    FBody += "\r\n";
}

void TRtfWriter::CharFormat(const TRichCharFormat& f)
{
    // "\plain" switches the character attributes off, so those that are off need no word such as
    // "\b0".
    FBody += "\\plain\\f" + QByteArray::number(FontIndex(f)) + "\\fs" + QByteArray::number(f.HalfPoints);
    if (f.Bold) FBody += "\\b";
    if (f.Italic) FBody += "\\i";
    if (f.Underline) FBody += "\\ul";
    if (f.StrikeOut) FBody += "\\strike";
    if (f.Protected) FBody += "\\protect";
    FBody += "\\cf" + QByteArray::number(ColorIndex(f.Color));
    if (f.BackColor != clNone) {
        FBody += "\\highlight" + QByteArray::number(ColorIndex(f.BackColor));
    }
    // The space ends the last control word and is swallowed by the reader. Without it, text
    // starting with "5" after "\cf1" would read as "\cf15".
    FBody += " ";
}

void TRtfWriter::Character(QChar ch, int32_t pos)
{
    const char16_t c = ch.unicode();
    if (c == u'\\' || c == u'{' || c == u'}') {
        FBody += '\\';
        FBody += char(c);
    } else if (c == u'\t') {
        FBody += "\\tab ";
    } else if (c == u'\v') {
        // A vertical tab in the text is a line break inside the paragraph.
        FBody += "\\line ";
    } else if (c == 0xFFFC && FDocument.PictureAt(pos)) {
        Picture(*FDocument.PictureAt(pos));
    } else if (c >= 0x20 && c < 0x80) {
        FBody += char(c);
    } else {
        QByteArray standIn;
        if (!TryEncodeWin1252(QString(ch), standIn) || standIn.isEmpty()) {
            standIn = "?";
        }
        FBody += "\\u" + QByteArray::number(int16_t(c)) + "\\'" + standIn.toHex().toUpper();
    }
}

void TRtfWriter::Picture(const TRichPicture& picture)
{
    static const char* const kinds[] = {"\\emfblip", "\\wmetafile8", "\\pngblip", "\\jpegblip", "\\dibitmap0"};
    FBody += "{\\pict";
    FBody += kinds[size_t(picture.Kind)];
    // The line break ends "\pichgoal"; otherwise the first hex digits of the data would be read as
    // part of its number.
    FBody += "\\picw" + QByteArray::number(picture.Width) + "\\pich" + QByteArray::number(picture.Height) +
             "\\picwgoal" + QByteArray::number(picture.WidthTwips) + "\\pichgoal" +
             QByteArray::number(picture.HeightTwips) + "\r\n";
    const QByteArray hex = picture.Data.toHex();
    // 128 digits are 64 bytes a line: 100 bytes give lines of 128 and 72 digits.
    for (qsizetype i = 0; i < hex.size(); i += 128) {
        FBody += hex.mid(i, 128) + "\r\n";
    }
    FBody += "}";
}

} // namespace

QByteArray WriteRtf(const TRichTextDocument& document)
{
    return TRtfWriter(document).Write();
}
