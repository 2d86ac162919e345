#pragma once
// The rich-text document: the characters, one character format per character
// and one paragraph format per paragraph, and the pictures that stand inline.
//
// The text is what the rich edit shows and counts positions in: every
// paragraph but the last ends with one "\r", a line break inside a paragraph
// is "\v" and a picture is U+FFFC (the k-th U+FFFC is Pictures[k]). Positions
// count UTF-16 characters from 0. Sizes are in twips (1/1440 inch) and font
// sizes in half points, as RTF stores them.

#include "platform/graphics/Colors.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <vector>

constexpr QChar RichParagraphEnd = u'\r';
constexpr QChar RichLineBreak = u'\v';
constexpr QChar RichPictureChar = QChar(0xFFFC);
// More tab stops than this are dropped: a paragraph's tab list is bounded.
constexpr int32_t RichMaxTabStops = 100;
constexpr int32_t RichDefaultTabTwips = 720;
// Font sizes are kept within 1 and 1638 points.
constexpr int32_t RichMaxHalfPoints = 3276;

struct TRichCharFormat {
    QString FaceName = QStringLiteral("Arial");
    uint8_t CharSet = 0;
    int32_t HalfPoints = 24; // 12 points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    bool Protected = false;
    TColor Color = clBlack;
    TColor BackColor = clNone; // none: the paper shows

    int32_t PointSize() const { return HalfPoints / 2; }
    friend bool operator==(const TRichCharFormat&, const TRichCharFormat&) = default;
};

enum class TRichAlignment : uint8_t { raLeft, raRight, raCenter, raJustify };
enum class TRichNumbering : uint8_t { rnNone, rnBullet, rnArabic, rnLcLetter, rnUcLetter, rnLcRoman, rnUcRoman };
// Single, one and a half and double follow the line's own height; at least
// and exactly take LineSpacing twips; multiple takes LineSpacing 240ths of a
// line.
enum class TRichLineSpacing : uint8_t { lsSingle, lsOneAndHalf, lsDouble, lsAtLeast, lsExactly, lsMultiple };

struct TRichParaFormat {
    TRichAlignment Alignment = TRichAlignment::raLeft;
    int32_t LeftIndent = 0;  // twips from the left edge
    int32_t FirstIndent = 0; // the first line's indent relative to LeftIndent
    int32_t RightIndent = 0;
    int32_t SpaceBefore = 0;
    int32_t SpaceAfter = 0;
    TRichLineSpacing LineSpacingRule = TRichLineSpacing::lsSingle;
    int32_t LineSpacing = 0;
    TRichNumbering Numbering = TRichNumbering::rnNone;
    int32_t NumberingStart = 1;
    std::vector<int32_t> Tabs; // ascending positions in twips, at most RichMaxTabStops

    friend bool operator==(const TRichParaFormat&, const TRichParaFormat&) = default;
};

enum class TRichPictureKind : uint8_t { rpEmf, rpWmf, rpPng, rpJpeg, rpDib };

struct TRichPicture {
    TRichPictureKind Kind = TRichPictureKind::rpPng;
    QByteArray Data;
    int32_t Width = 0; // the picture's own size (\picw, \pich)
    int32_t Height = 0;
    int32_t WidthTwips = 0; // the size it shows at
    int32_t HeightTwips = 0;

    friend bool operator==(const TRichPicture&, const TRichPicture&) = default;
};

// Text as a document holds it: a NUL ends it, CR LF, CR and LF end
// paragraphs, and of the other control characters only the tab and the line
// break stay.
QString RichDocumentText(const QString& text);

class TRichTextDocument {
public:
    TRichTextDocument();

    const QString& Text() const { return FText; }
    int32_t Length() const { return int32_t(FText.size()); }
    const TRichCharFormat& CharFormat(int32_t pos) const;
    int32_t ParagraphCount() const { return int32_t(FParaFormats.size()); }
    const TRichParaFormat& ParaFormat(int32_t paragraph) const { return FParaFormats[size_t(paragraph)]; }
    // The paragraph a position lies in, its first character and the position
    // of its end (the "\r", or the text's length for the last one).
    int32_t ParagraphAt(int32_t pos) const;
    int32_t ParagraphStart(int32_t paragraph) const { return FParaStarts[size_t(paragraph)]; }
    int32_t ParagraphEnd(int32_t paragraph) const;
    const std::vector<TRichPicture>& Pictures() const { return FPictures; }
    // The picture a U+FFFC at pos stands for.
    const TRichPicture* PictureAt(int32_t pos) const;
    // The format typed text takes at the end.
    const TRichCharFormat& EndFormat() const { return FEndFormat; }
    void SetEndFormat(const TRichCharFormat& format) { FEndFormat = format; }

    // Building: text in one format ("\r" starts a new paragraph in the
    // current paragraph format), a picture.
    void Append(const QString& text, const TRichCharFormat& format);
    void AppendPicture(const TRichPicture& picture, const TRichCharFormat& format);
    // The format of the paragraph being appended to (the last one).
    void SetLastParaFormat(const TRichParaFormat& format) { FParaFormats.back() = format; }

    // Editing. Ranges are clamped to the text. Replace puts plain text in the
    // format of the first replaced character (or of the one before).
    void Replace(int32_t start, int32_t length, const QString& text);
    template <class F> void ChangeCharFormat(int32_t start, int32_t length, F&& change);
    template <class F> void ChangeParaFormat(int32_t start, int32_t length, F&& change);

    friend bool operator==(const TRichTextDocument& a, const TRichTextDocument& b);

private:
    int32_t FormatIndex(const TRichCharFormat& format);
    void Reindex();
    void ClampRange(int32_t& start, int32_t& length) const;
    int32_t PictureIndex(int32_t pos) const;
    void SetCharFormatAt(int32_t pos, const TRichCharFormat& format) { FCharFormats[size_t(pos)] = FormatIndex(format); }

    QString FText;
    std::vector<TRichCharFormat> FFormats; // distinct formats, shared by index
    std::vector<int32_t> FCharFormats;     // one index per character
    std::vector<TRichParaFormat> FParaFormats;
    std::vector<int32_t> FParaStarts;
    std::vector<TRichPicture> FPictures;
    TRichCharFormat FEndFormat;
};

template <class F> void TRichTextDocument::ChangeCharFormat(int32_t start, int32_t length, F&& change)
{
    ClampRange(start, length);
    for (int32_t i = start; i < start + length; ++i) {
        TRichCharFormat format = CharFormat(i);
        change(format);
        SetCharFormatAt(i, format);
    }
    if (start + length >= Length()) {
        change(FEndFormat);
    }
}

template <class F> void TRichTextDocument::ChangeParaFormat(int32_t start, int32_t length, F&& change)
{
    ClampRange(start, length);
    const int32_t last = ParagraphAt(start + std::max(length - 1, 0));
    for (int32_t p = ParagraphAt(start); p <= last; ++p) {
        change(FParaFormats[size_t(p)]);
    }
}
