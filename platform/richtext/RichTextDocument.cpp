/*
 * Holds rich text as parallel lists that must stay in step: one format index per character, one
 * format and one start per paragraph, and one picture per picture character in text order.
 * Appending extends the lists at the end, while a replacement edits each of them over the same
 * range and then rebuilds the paragraph starts. Positions are character offsets, and a paragraph's
 * end mark belongs to the paragraph it closes.
 */
#include "platform/richtext/RichTextDocument.h"

#include <algorithm>

QString RichDocumentText(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    QString result = nul < 0 ? text : text.left(nul);
    // Pairs go first: "a\r\nb" must become one paragraph end, and replacing the lone "\n" first
    // would leave two.
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    result.replace(u'\n', RichParagraphEnd);
    result.removeIf([](QChar ch) {
        return ch.unicode() < 0x20 && ch != u'\t' && ch != RichLineBreak && ch != RichParagraphEnd;
    });
    return result;
}

TRichTextDocument::TRichTextDocument()
{
    // Even an empty document has one paragraph and its format, since Append copies the last
    // paragraph format and Replace reads the one at its start.
    FFormats.push_back(TRichCharFormat{});
    FParaFormats.push_back(TRichParaFormat{});
    FParaStarts.push_back(0);
}

const TRichCharFormat& TRichTextDocument::CharFormat(int32_t pos) const
{
    if (pos < 0 || pos >= Length()) {
        return FEndFormat;
    }
    // The reference points into FFormats, which may move when FormatIndex adds a format; keep a
    // copy across such a call, as Replace does.
    return FFormats[size_t(FCharFormats[size_t(pos)])];
}

int32_t TRichTextDocument::ParagraphAt(int32_t pos) const
{
    // Finds the last start at or before the position. With starts 0 and 3, position 2 is in
    // paragraph 0 and position 3 in paragraph 1.
    const auto it = std::upper_bound(FParaStarts.begin(), FParaStarts.end(), pos);
    return std::max(int32_t(it - FParaStarts.begin()) - 1, 0);
}

int32_t TRichTextDocument::ParagraphEnd(int32_t paragraph) const
{
    if (size_t(paragraph) + 1 < FParaStarts.size()) {
        // Stops before the end mark: in "ab\rcd" paragraph 0 ends at 2, and the last paragraph
        // ends at the text's length, 5.
        return FParaStarts[size_t(paragraph) + 1] - 1;
    }
    return Length();
}

int32_t TRichTextDocument::PictureIndex(int32_t pos) const
{
    return int32_t(std::count(FText.begin(), FText.begin() + pos, RichPictureChar));
}

const TRichPicture* TRichTextDocument::PictureAt(int32_t pos) const
{
    if (pos < 0 || pos >= Length() || FText[pos] != RichPictureChar) {
        return nullptr;
    }
    const int32_t index = PictureIndex(pos);
    return size_t(index) < FPictures.size() ? &FPictures[size_t(index)] : nullptr;
}

int32_t TRichTextDocument::FormatIndex(const TRichCharFormat& format)
{
    // Documents hold few distinct formats; the most recent ones are looked at
    // first, as text is appended and changed in runs.
    for (size_t i = FFormats.size(); i-- > 0;) {
        if (FFormats[i] == format) {
            return int32_t(i);
        }
    }
    FFormats.push_back(format);
    return int32_t(FFormats.size() - 1);
}

void TRichTextDocument::Append(const QString& text, const TRichCharFormat& format)
{
    const int32_t index = FormatIndex(format);
    for (const QChar ch : text) {
        FText.append(ch);
        FCharFormats.push_back(index);
        if (ch == RichParagraphEnd) {
            FParaFormats.push_back(FParaFormats.back());
            FParaStarts.push_back(Length());
        }
    }
    FEndFormat = format;
}

void TRichTextDocument::AppendPicture(const TRichPicture& picture, const TRichCharFormat& format)
{
    FPictures.push_back(picture);
    Append(QString(RichPictureChar), format);
}

void TRichTextDocument::ClampRange(int32_t& start, int32_t& length) const
{
    start = std::clamp(start, 0, Length());
    // A negative length means up to the end. Comparing with the remaining length avoids adding
    // start and length, which could overflow.
    length = length < 0 ? Length() - start : std::min(length, Length() - start);
}

void TRichTextDocument::Replace(int32_t start, int32_t length, const QString& text)
{
    ClampRange(start, length);
    const TRichCharFormat format = start < Length() ? CharFormat(start) : (start > 0 ? CharFormat(start - 1) : FEndFormat);
    // Pictures are found by counting picture characters, so this must run while FText still holds
    // the old text.
    const int32_t firstPicture = PictureIndex(start);
    const int32_t removedPictures =
        int32_t(std::count(FText.begin() + start, FText.begin() + start + length, RichPictureChar));
    FPictures.erase(FPictures.begin() + firstPicture, FPictures.begin() + firstPicture + removedPictures);
    // Typed text holds no pictures.
    QString inserted = text;
    inserted.replace(RichPictureChar, QChar(u' '));
    // Paragraph formats: the paragraphs the range ends merge into the one it
    // starts in; each "\r" inserted repeats that paragraph's format.
    const int32_t firstPara = ParagraphAt(start);
    // FParaStarts still describes the old text here. Replacing 3 characters from 1 in "ab\rcd"
    // spans paragraphs 0 and 1, so format 1 is erased and format 0 stays.
    const int32_t lastPara = ParagraphAt(start + length);
    const TRichParaFormat paraFormat = FParaFormats[size_t(firstPara)];
    FParaFormats.erase(FParaFormats.begin() + firstPara + 1, FParaFormats.begin() + lastPara + 1);
    const auto breaks = std::count(inserted.begin(), inserted.end(), RichParagraphEnd);
    FParaFormats.insert(FParaFormats.begin() + firstPara + 1, size_t(breaks), paraFormat);

    FText.replace(start, length, inserted);
    const int32_t index = FormatIndex(format);
    FCharFormats.erase(FCharFormats.begin() + start, FCharFormats.begin() + start + length);
    FCharFormats.insert(FCharFormats.begin() + start, size_t(inserted.size()), index);
    if (start + int32_t(inserted.size()) >= Length() && !inserted.isEmpty()) {
        FEndFormat = format;
    }
    Reindex();
}

void TRichTextDocument::Reindex()
{
    FParaStarts.assign(1, 0);
    for (int32_t i = 0; i < Length(); ++i) {
        if (FText[i] == RichParagraphEnd) {
            FParaStarts.push_back(i + 1);
        }
    }
}

bool operator==(const TRichTextDocument& a, const TRichTextDocument& b)
{
    if (a.FText != b.FText || a.FParaFormats != b.FParaFormats || a.FPictures != b.FPictures) {
        return false;
    }
    // Formats are compared by value because equal documents may number them differently, depending
    // on their editing history.
    for (int32_t i = 0; i < a.Length(); ++i) {
        if (!(a.CharFormat(i) == b.CharFormat(i))) {
            return false;
        }
    }
    return true;
}
