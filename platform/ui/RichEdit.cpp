/*
 * Implements a rich-text edit control as a thin layer over one document object, one selection and
 * one default character format. The attribute and line helpers keep no text or formats of their
 * own: they point back to the edit that owns them, read its document on demand and send changes
 * through its selection methods. Replacing text or character formats passes a check for protected
 * characters first, while loading, clearing and setting the whole text swap in a new document
 * without it. Document changes end in a common notification that repaints if a window exists and
 * then calls OnChange.
 */
#include "platform/ui/RichEdit.h"

#include "platform/rtl/CodePage.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

#include <algorithm>

// These names reach the same accessors that code calls, so setting one changes the selected text
// or the default format at once. The background colour has accessors but no entry here.
VELMIRA_CLASS_INFO(TTextAttributes, table)
{
    table.Property("Charset", &TTextAttributes::GetCharset, &TTextAttributes::SetCharset);
    table.Property("Color", &TTextAttributes::GetColor, &TTextAttributes::SetColor).TypeName("TColor");
    table.Property("Name", &TTextAttributes::GetName, &TTextAttributes::SetName);
    table.Property("Protected", &TTextAttributes::GetProtected, &TTextAttributes::SetProtected);
    table.Property("Size", &TTextAttributes::GetSize, &TTextAttributes::SetSize);
    table.Property("Style", &TTextAttributes::GetStyle, &TTextAttributes::SetStyle);
}

VELMIRA_CLASS_INFO(TParaAttributes, table)
{
    table.Property("Alignment", &TParaAttributes::GetAlignment, &TParaAttributes::SetAlignment);
    table.Property("FirstIndent", &TParaAttributes::GetFirstIndent, &TParaAttributes::SetFirstIndent);
    table.Property("LeftIndent", &TParaAttributes::GetLeftIndent, &TParaAttributes::SetLeftIndent);
    table.Property("Numbering", &TParaAttributes::GetNumbering, &TParaAttributes::SetNumbering);
    table.Property("RightIndent", &TParaAttributes::GetRightIndent, &TParaAttributes::SetRightIndent);
}

VELMIRA_CLASS_INFO(TCustomRichEdit, table) {}

// The defaults given here equal the initial values of the fields behind them in the class; change
// both together.
VELMIRA_CLASS_INFO(TRichEdit, table)
{
    table.Property("MaxLength", &TRichEdit::GetMaxLength, &TRichEdit::SetMaxLength).Default(0);
    table.Property("PlainText", &TRichEdit::GetPlainText, &TRichEdit::SetPlainText).Default(false);
    table.Property("ReadOnly", &TRichEdit::GetReadOnly, &TRichEdit::SetReadOnly).Default(false);
    table.Property("OnChange", &TRichEdit::OnChange, &TRichEdit::OnChange);
    table.Property("OnSelectionChange", &TRichEdit::OnSelectionChange, &TRichEdit::OnSelectionChange);
    table.Property("OnProtectChange", &TRichEdit::OnProtectChange, &TRichEdit::OnProtectChange);
}

// ---------------------------------------------------------------------------
// TTextAttributes

TTextAttributes::TTextAttributes(TCustomRichEdit* richEdit, TAttributeType attributeType)
    : FRichEdit(richEdit), FType(attributeType)
{
}

// Gives a copy, so editing the result changes nothing; Change is the way to write. Each getter
// fetches the format anew and so follows the selection as it moves.
TRichCharFormat TTextAttributes::Format() const
{
    return FType == atSelected ? FRichEdit->GetSelCharFormat() : FRichEdit->GetDefaultFormat();
}

// All setters come through here. For the selection the edit may refuse the change because of
// protected text, and OnChange follows a change that is made. For the default format a copy is
// edited and handed back whole, without OnChange, and text already there keeps its look.
void TTextAttributes::Change(const std::function<void(TRichCharFormat&)>& change)
{
    if (FType == atSelected) {
        FRichEdit->ChangeSelCharFormat(change);
    } else {
        TRichCharFormat format = FRichEdit->GetDefaultFormat();
        change(format);
        FRichEdit->SetDefaultFormat(format);
    }
}

void TTextAttributes::SetName(const QString& value)
{
    Change([&](TRichCharFormat& f) { f.FaceName = value; });
}

// Sizes are kept in half points, so 10 becomes 20. Zero and negative sizes end at 2 half points,
// which is 1 point.
void TTextAttributes::SetSize(int32_t value)
{
    Change([&](TRichCharFormat& f) { f.HalfPoints = std::clamp(value * 2, 2, RichMaxHalfPoints); });
}

TFontStyles TTextAttributes::GetStyle() const
{
    const TRichCharFormat f = Format();
    TFontStyles style;
    if (f.Bold) style.Include(fsBold);
    if (f.Italic) style.Include(fsItalic);
    if (f.Underline) style.Include(fsUnderline);
    if (f.StrikeOut) style.Include(fsStrikeOut);
    return style;
}

// Overwrites all four flags. GetStyle reports the first character alone, so writing its result
// back to a mixed selection gives the whole selection that one style.
void TTextAttributes::SetStyle(const TFontStyles& value)
{
    Change([&](TRichCharFormat& f) {
        f.Bold = value.Contains(fsBold);
        f.Italic = value.Contains(fsItalic);
        f.Underline = value.Contains(fsUnderline);
        f.StrikeOut = value.Contains(fsStrikeOut);
    });
}

// The colour is resolved when it is set: a system colour is stored as the RGB value it has at that
// moment.
void TTextAttributes::SetColor(TColor value)
{
    Change([&](TRichCharFormat& f) { f.Color = ColorToRGB(value); });
}

// clNone stands for no background and has no RGB value to resolve, so it is stored as it is.
void TTextAttributes::SetBackColor(TColor value)
{
    Change([&](TRichCharFormat& f) { f.BackColor = value == clNone ? clNone : ColorToRGB(value); });
}

void TTextAttributes::SetCharset(TFontCharset value)
{
    Change([&](TRichCharFormat& f) { f.CharSet = value; });
}

void TTextAttributes::SetProtected(bool value)
{
    Change([&](TRichCharFormat& f) { f.Protected = value; });
}

// A font carries no background colour or protection, so those two keep their values when one is
// assigned. Assigning other attributes copies the complete format, both of these included.
void TTextAttributes::Assign(TPersistent* source)
{
    if (auto* font = dynamic_cast<TFont*>(source)) {
        Change([font](TRichCharFormat& f) {
            f.FaceName = font->GetName();
            // An inch has 144 half points, so pixels times 144 over pixels per inch gives half
            // points: a height of -16 at 96 becomes 24, or 12 points. The sign is dropped, so
            // positive heights convert in the same way.
            f.HalfPoints = std::clamp(std::abs(MulDiv(font->GetHeight(), 144, font->GetPixelsPerInch())), 2,
                                      RichMaxHalfPoints);
            f.Bold = font->GetStyle().Contains(fsBold);
            f.Italic = font->GetStyle().Contains(fsItalic);
            f.Underline = font->GetStyle().Contains(fsUnderline);
            f.StrikeOut = font->GetStyle().Contains(fsStrikeOut);
            f.Color = ColorToRGB(font->GetColor());
            f.CharSet = font->GetCharset();
        });
    } else if (auto* attributes = dynamic_cast<TTextAttributes*>(source)) {
        // Copied before the change starts, since the source may belong to the same edit whose text
        // is about to be altered.
        const TRichCharFormat format = attributes->Format();
        Change([&format](TRichCharFormat& f) { f = format; });
    } else {
        TPersistent::Assign(source);
    }
}

void TTextAttributes::AssignTo(TPersistent* dest)
{
    auto* font = dynamic_cast<TFont*>(dest);
    if (!font) {
        TPersistent::AssignTo(dest);
        return;
    }
    const TRichCharFormat f = Format();
    // Starts from the font's own data, so whatever is not set below stays as the font had it, and
    // SetData then applies everything in one step.
    TFontData data = font->GetData();
    data.Name = f.FaceName;
    // The reverse of the conversion in Assign: 24 half points at 96 pixels per inch give 16
    // pixels, stored negative because a negative height means character height without internal
    // leading.
    data.Height = -MulDiv(f.HalfPoints, data.PixelsPerInch, 144);
    data.Style = GetStyle();
    data.Color = f.Color;
    data.Charset = f.CharSet;
    font->SetData(data);
}

// ---------------------------------------------------------------------------
// TParaAttributes

TRichParaFormat TParaAttributes::Format() const
{
    return FRichEdit->GetSelParaFormat();
}

void TParaAttributes::Change(const std::function<void(TRichParaFormat&)>& change)
{
    FRichEdit->ChangeSelParaFormat(change);
}

void TParaAttributes::Assign(TPersistent* source)
{
    if (auto* other = dynamic_cast<TParaAttributes*>(source)) {
        const TRichParaFormat format = other->Format();
        Change([&format](TRichParaFormat& f) { f = format; });
    } else {
        TPersistent::Assign(source);
    }
}

// Because justified text falls into the default case, reading this value and writing it back turns
// a justified paragraph into a left-aligned one.
TAlignment TParaAttributes::GetAlignment() const
{
    switch (Format().Alignment) {
    case TRichAlignment::raRight: return taRightJustify;
    case TRichAlignment::raCenter: return taCenter;
    default: return taLeftJustify;
    }
}

void TParaAttributes::SetAlignment(TAlignment value)
{
    Change([value](TRichParaFormat& f) {
        f.Alignment = value == taRightJustify ? TRichAlignment::raRight
                      : value == taCenter     ? TRichAlignment::raCenter
                                              : TRichAlignment::raLeft;
    });
}

// Points become twips, 20 to the point: 36 is stored as 720. The clamp allows 22 inches either way
// (1584 / 72), and negative values are kept so that a first line can hang to the left. The getters
// divide by 20 and drop the remainder, so a loaded indent of 730 twips reads as 36.
void TParaAttributes::SetFirstIndent(int32_t value)
{
    Change([value](TRichParaFormat& f) { f.FirstIndent = std::clamp(value, -1584, 1584) * 20; });
}

void TParaAttributes::SetLeftIndent(int32_t value)
{
    Change([value](TRichParaFormat& f) { f.LeftIndent = std::clamp(value, -1584, 1584) * 20; });
}

void TParaAttributes::SetRightIndent(int32_t value)
{
    Change([value](TRichParaFormat& f) { f.RightIndent = std::clamp(value, -1584, 1584) * 20; });
}

namespace {

// Searched in both directions, so each style and each numbering may stand here only once. A style
// without a pair could neither be read nor set.
constexpr std::pair<TNumberingStyle, TRichNumbering> kNumberings[] = {
    {nsNone, TRichNumbering::rnNone},         {nsBullet, TRichNumbering::rnBullet},
    {nsArabic, TRichNumbering::rnArabic},     {nsLcLetter, TRichNumbering::rnLcLetter},
    {nsLcRoman, TRichNumbering::rnLcRoman},   {nsUcLetter, TRichNumbering::rnUcLetter},
    {nsUcRoman, TRichNumbering::rnUcRoman}};

} // namespace

TNumberingStyle TParaAttributes::GetNumbering() const
{
    const TRichNumbering numbering = Format().Numbering;
    for (const auto& [style, rich] : kNumberings) {
        if (rich == numbering) {
            return style;
        }
    }
    return nsNone;
}

// A value without a pair in the table leaves the numbering as it was.
void TParaAttributes::SetNumbering(TNumberingStyle value)
{
    Change([value](TRichParaFormat& f) {
        for (const auto& [style, rich] : kNumberings) {
            if (style == value) {
                f.Numbering = rich;
            }
        }
    });
}

// New stops continue from the last one, which keeps the list ascending. A paragraph without stops
// that is asked for two gets them at 720 and 1440 twips, half an inch apart. After the loop the
// resize can only shorten the list.
void TParaAttributes::SetTabCount(int32_t value)
{
    Change([value](TRichParaFormat& f) {
        const size_t count = size_t(std::clamp(value, 0, RichMaxTabStops));
        while (f.Tabs.size() < count) {
            f.Tabs.push_back((f.Tabs.empty() ? 0 : f.Tabs.back()) + RichDefaultTabTwips);
        }
        f.Tabs.resize(count);
    });
}

// An index outside the stops gives 0 rather than an exception.
int32_t TParaAttributes::GetTab(int32_t index) const
{
    const TRichParaFormat f = Format();
    return index >= 0 && size_t(index) < f.Tabs.size() ? f.Tabs[size_t(index)] / 20 : 0;
}

// Setting a stop beyond the present count fills the gap with stops at 0. The list is sorted
// afterwards, so the new stop may end up at another index: with stops at 36, 72 and 108 points,
// setting index 0 to 90 gives 72, 90, 108, and the new one is at index 1.
void TParaAttributes::SetTab(int32_t index, int32_t value)
{
    Change([index, value](TRichParaFormat& f) {
        if (index >= 0 && index < RichMaxTabStops) {
            if (size_t(index) >= f.Tabs.size()) {
                f.Tabs.resize(size_t(index) + 1, 0);
            }
            f.Tabs[size_t(index)] = std::clamp(value, 0, 1584) * 20;
            std::sort(f.Tabs.begin(), f.Tabs.end());
        }
    });
}

// ---------------------------------------------------------------------------
// TRichEditStrings

int32_t TRichEditStrings::GetCount() const
{
    const TRichTextDocument& d = FRichEdit->Document();
    // A text ending with a paragraph mark has no line after it, as an edit
    // shows it.
    return d.Length() == 0 ? 0 : d.ParagraphCount() - (d.Text().endsWith(RichParagraphEnd) ? 1 : 0);
}

// For access to an existing line. Insert checks for itself, because it also takes the index just
// past the last line.
void TRichEditStrings::CheckIndex(int32_t index) const
{
    if (index < 0 || index >= GetCount()) {
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    }
}

QString TRichEditStrings::GetStrings(int32_t index) const
{
    CheckIndex(index);
    const TRichTextDocument& d = FRichEdit->Document();
    // ParagraphEnd is the position of the paragraph mark, so the line comes without it.
    return d.Text().mid(d.ParagraphStart(index), d.ParagraphEnd(index) - d.ParagraphStart(index));
}

// Edits through the selection, so the length limit and the protection check apply, and the caret
// ends up behind the new text instead of where the user had it. The start has to be set before the
// length, because SetSelStart resets the length to 0.
void TRichEditStrings::SetStrings(int32_t index, const QString& value)
{
    CheckIndex(index);
    const TRichTextDocument& d = FRichEdit->Document();
    FRichEdit->SetSelStart(d.ParagraphStart(index));
    FRichEdit->SetSelLength(d.ParagraphEnd(index) - d.ParagraphStart(index));
    FRichEdit->SetSelText(value);
}

int32_t TRichEditStrings::Add(const QString& value)
{
    const int32_t index = GetCount();
    Insert(index, value);
    return index;
}

void TRichEditStrings::Insert(int32_t index, const QString& value)
{
    if (index < 0 || index > GetCount()) {
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    }
    const TRichTextDocument& d = FRichEdit->Document();
    // A line added after a last line without its mark gives that line one.
    const bool atEnd = index == GetCount();
    // With "ab" and no mark after it, adding "cd" inserts mark, "cd", mark and gives two lines. If
    // "ab" already ends in a mark, only "cd" and its mark go in; a second mark would leave an
    // empty line between them.
    const QString mark = atEnd && d.Length() > 0 && !d.Text().endsWith(RichParagraphEnd) ? QString(RichParagraphEnd) : QString();
    FRichEdit->SetSelStart(atEnd ? d.Length() : d.ParagraphStart(index));
    FRichEdit->SetSelLength(0);
    FRichEdit->SetSelText(mark + value + RichParagraphEnd);
}

void TRichEditStrings::Delete(int32_t index)
{
    CheckIndex(index);
    const TRichTextDocument& d = FRichEdit->Document();
    const int32_t start = d.ParagraphStart(index);
    const int32_t end = d.ParagraphEnd(index);
    // The line with its mark; the last line takes the mark before it.
    const bool hasMark = end < d.Length();
    // For three lines a, b, c without a final mark, the text is 5 long. Deleting b (start 2, end
    // 3) removes 2 characters from 2, the letter and its mark. Deleting c (start 4, end 5) removes
    // 2 from 3, the mark before it and the letter, so no empty line stays behind. A sole line
    // without a mark starts at 0 and has no mark before it to take.
    FRichEdit->SetSelStart(hasMark || start == 0 ? start : start - 1);
    FRichEdit->SetSelLength(hasMark ? end + 1 - start : end - start + (start == 0 ? 0 : 1));
    FRichEdit->SetSelText(QString());
}

void TRichEditStrings::Clear()
{
    FRichEdit->Clear();
}

// Unlike the edit's own GetText, this ends the last line with CR LF even if the document has no
// mark there: lines a and b without a final mark give "a\r\nb\r\n" here and "a\r\nb" there.
QString TRichEditStrings::GetText() const
{
    QString text;
    for (int32_t i = 0; i < GetCount(); ++i) {
        text += GetStrings(i) + QStringLiteral("\r\n");
    }
    return text;
}

void TRichEditStrings::SetText(const QString& value)
{
    FRichEdit->SetText(value);
}

// Everything is read and parsed into locals first, and the edit is touched only after that has
// succeeded. This is what leaves the document unchanged on failure.
void TRichEditStrings::LoadFromStream(TStream& stream)
{
    QByteArray data;
    TRichTextDocument document;
    try {
        const int64_t size = stream.GetSize() - stream.GetPosition();
        // A position past the end of the stream would give a negative size; it counts as no data.
        data.resize(qsizetype(std::max<int64_t>(size, 0)));
        stream.ReadBuffer(data.data(), data.size());
        document = FRichEdit->GetPlainText() ? PlainTextDocument(DecodePlainText(data), FRichEdit->GetDefaultFormat())
                                             : ReadRichText(data, FRichEdit->GetDefaultFormat());
    } catch (const Exception& e) {
        throw EInvalidOperation(QStringLiteral("Failed to Load Stream: ") + e.Message());
    }
    // Stands outside the try block, so an exception raised by an OnChange handler is not reported
    // as a failed load.
    FRichEdit->SetDocument(std::move(document));
}

// Plain text is tried as Windows-1252 first. A single character outside that code page, such as a
// Greek letter, moves the whole text to UTF-8, while a euro sign still fits.
void TRichEditStrings::SaveToStream(TStream& stream) const
{
    QByteArray data;
    if (!FRichEdit->GetPlainText()) {
        data = WriteRtf(FRichEdit->Document());
    } else if (!TryEncodeWin1252(GetText(), data)) {
        data = GetText().toUtf8(); // read back as UTF-8, which Windows-1252 text never is
    }
    stream.WriteBuffer(data.constData(), data.size());
}

void TRichEditStrings::LoadFromFile(const QString& fileName)
{
    // Other programs may read the file during the load but not write to it.
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

void TRichEditStrings::SaveToFile(const QString& fileName) const
{
    // The whole output is built in memory first, so an exception while encoding comes before the
    // target file is touched.
    TMemoryStream stream;
    SaveToStream(stream);
    stream.SaveToFile(fileName);
}

// ---------------------------------------------------------------------------
// TCustomRichEdit

TCustomRichEdit::TCustomRichEdit(TComponent* owner)
    : TCustomControl(owner), FLines(std::make_unique<TRichEditStrings>(this)),
      FSelAttributes(std::make_unique<TTextAttributes>(this, atSelected)),
      FDefAttributes(std::make_unique<TTextAttributes>(this, atDefaultText)),
      FParagraph(std::make_unique<TParaAttributes>(this))
{
    SetBounds(GetLeft(), GetTop(), 185, 89);
    SetTabStop(true);
    SetColor(clWindow);
    FDefaultFormat.HalfPoints = 20;
    // An empty document has no characters to carry a format, so its end format does. It was built
    // before the default size was set, hence the explicit hand-over; Clear and SetDefaultFormat do
    // the same.
    FDocument.SetEndFormat(FDefaultFormat);
}

TCustomRichEdit::~TCustomRichEdit() = default;

// Positions in this text are not selection positions: a paragraph mark is one character in the
// document but two here. Lines a and b with one mark between them have a text length of 3, yet
// this returns 4 characters.
QString TCustomRichEdit::GetText() const
{
    QString text = FDocument.Text();
    text.replace(RichParagraphEnd, QStringLiteral("\r\n"));
    return text;
}

void TCustomRichEdit::SetText(const QString& value)
{
    SetDocument(PlainTextDocument(value, FDefaultFormat));
}

// The selection is reset before Changed runs, so an OnChange handler never meets a range that lies
// outside the new text. OnSelectionChange is not called for this reset.
void TCustomRichEdit::SetDocument(TRichTextDocument document)
{
    FDocument = std::move(document);
    FSelStart = 0;
    FSelLength = 0;
    Changed();
}

// Existing text keeps its format. Only an empty document takes the new one over, so that text put
// into it starts out in the default.
void TCustomRichEdit::SetDefaultFormat(const TRichCharFormat& format)
{
    FDefaultFormat = format;
    if (FDocument.Length() == 0) {
        FDocument.SetEndFormat(format);
    }
}

// Moving the start also drops the length, so a range is set start first, then length. That calls
// OnSelectionChange twice.
void TCustomRichEdit::SetSelStart(int32_t value)
{
    FSelStart = std::clamp(value, 0, FDocument.Length());
    FSelLength = 0;
    if (OnSelectionChange) {
        OnSelectionChange(this);
    }
}

// Limited to what is left after the start: in a text of 10 characters with the start at 8, a
// length of 5 becomes 2.
void TCustomRichEdit::SetSelLength(int32_t value)
{
    FSelLength = std::clamp(value, 0, FDocument.Length() - FSelStart);
    if (OnSelectionChange) {
        OnSelectionChange(this);
    }
}

QString TCustomRichEdit::GetSelText() const
{
    return FDocument.Text().mid(FSelStart, FSelLength);
}

void TCustomRichEdit::SelectAll()
{
    // Written directly rather than through SetSelStart, so that OnSelectionChange is called once,
    // with the full range in place.
    FSelStart = 0;
    SetSelLength(FDocument.Length());
}

void TCustomRichEdit::Clear()
{
    TRichTextDocument empty;
    empty.SetEndFormat(FDefaultFormat);
    SetDocument(std::move(empty));
}

// One protected character is enough to ask about the whole range, and the search stops at the
// first. An empty range contains none, so inserting at a bare caret is allowed without asking.
bool TCustomRichEdit::AllowChange(int32_t start, int32_t length)
{
    bool hasProtected = false;
    for (int32_t i = start; i < start + length && !hasProtected; ++i) {
        hasProtected = FDocument.CharFormat(i).Protected;
    }
    if (!hasProtected) {
        return true;
    }
    // Refusal is the starting answer, and a handler has to set it to true. It is given the start
    // and the position just past the end of the range.
    bool allow = false;
    if (OnProtectChange) {
        OnProtectChange(this, start, start + length, allow);
    }
    return allow;
}

// The limit counts what remains once the selection is gone: with a limit of 10, a text of 8 and 3
// selected, 10 - (8 - 3) leaves room for 5 characters. A loaded document may already exceed the
// limit; the room is then 0 and the selection is simply removed. When protection refuses the
// change, text and selection stay as they are and OnChange is not called.
void TCustomRichEdit::SetSelText(const QString& value)
{
    QString text = RichDocumentText(value);
    if (FMaxLength > 0) {
        text.truncate(std::max(0, FMaxLength - (FDocument.Length() - FSelLength)));
    }
    if (!AllowChange(FSelStart, FSelLength)) {
        return;
    }
    FDocument.Replace(FSelStart, FSelLength, text);
    FSelStart += int32_t(text.size());
    FSelLength = 0;
    Changed();
}

// A negative length searches to the end of the text. A match has to fit completely before the end
// of the range, and the search resumes one character after a rejected match, so overlapping
// candidates are seen. Looking for the whole word "cat" in "concat cat" rejects position 3, which
// has a letter before it, and returns 7.
int32_t TCustomRichEdit::FindText(const QString& searchStr, int32_t startPos, int32_t length,
                                  TSearchTypes options) const
{
    const QString& text = FDocument.Text();
    const int32_t start = std::clamp(startPos, 0, int32_t(text.size()));
    const int32_t end = length < 0 ? int32_t(text.size()) : std::min<int32_t>(start + length, text.size());
    const Qt::CaseSensitivity cs = options.Contains(stMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Positions outside the text count as no word character, so a word at either end qualifies.
    // Neighbours are looked up in the whole text, even where they lie outside the searched range.
    auto isWordChar = [&text](int32_t i) { return i >= 0 && i < text.size() && (text[i].isLetterOrNumber() || text[i] == u'_'); };
    if (searchStr.isEmpty()) {
        return -1;
    }
    for (int32_t at = int32_t(text.indexOf(searchStr, start, cs)); at >= 0 && at + searchStr.size() <= end;
         at = int32_t(text.indexOf(searchStr, at + 1, cs))) {
        if (!options.Contains(stWholeWord) ||
            (!isWordChar(at - 1) && !isWordChar(at + int32_t(searchStr.size())))) {
            return at;
        }
    }
    return -1;
}

TRichFormatResult TCustomRichEdit::FormatRange(const TRichFormatRange& range, bool render) const
{
    return FormatRichTextRange(FDocument, range, render);
}

// Only the bits in the mask change: starting from 2, options 1 with mask 1 give 3, and options 0
// with mask 2 then give 1.
void TCustomRichEdit::SetTypographyOptions(uint32_t options, uint32_t mask)
{
    FTypography = (FTypography & ~mask) | (options & mask);
}

// A caret at 5 reports character 4, while a selection starting at 5 reports character 5.
TRichCharFormat TCustomRichEdit::GetSelCharFormat() const
{
    if (FSelLength == 0 && FSelStart > 0) {
        return FDocument.CharFormat(FSelStart - 1); // typing goes on in the format before the caret
    }
    return FDocument.CharFormat(FSelStart);
}

// Changing the protection flag comes this way too, so taking protection off needs the consent of
// OnProtectChange.
void TCustomRichEdit::ChangeSelCharFormat(const std::function<void(TRichCharFormat&)>& change)
{
    if (!AllowChange(FSelStart, FSelLength)) {
        return;
    }
    FDocument.ChangeCharFormat(FSelStart, FSelLength, change);
    Changed();
}

TRichParaFormat TCustomRichEdit::GetSelParaFormat() const
{
    return FDocument.ParaFormat(FDocument.ParagraphAt(FSelStart));
}

// Does not ask about protected text, unlike the character formats: alignment, indents and tabs can
// change around it.
void TCustomRichEdit::ChangeSelParaFormat(const std::function<void(TRichParaFormat&)>& change)
{
    FDocument.ChangeParaFormat(FSelStart, FSelLength, change);
    Changed();
}

// An edit without a parent has no widget to repaint, so the handle is checked first and none is
// created by a mere change of text. OnChange is called in either case.
void TCustomRichEdit::Changed()
{
    if (HandleAllocated()) {
        Invalidate();
    }
    if (OnChange) {
        OnChange(this);
    }
}

void TCustomRichEdit::Paint()
{
    TCanvas& canvas = *GetCanvas();
    TRect client = GetClientRect();
    canvas.GetBrush()->SetColor(GetColor());
    canvas.FillRect(client);
    DrawEdge(canvas, client, EDGE_SUNKEN, BF_RECT);
    const int32_t dpiX = canvas.DeviceCaps().LogPixelsX;
    const int32_t dpiY = canvas.DeviceCaps().LogPixelsY;
    // Pixels become twips, 1440 to the inch, with 3 pixels left free inside the edge. The
    // multiplication has to come first, since 3 / 96 would be 0 in integers: at 96 dpi the left
    // margin is 3 * 1440 / 96 = 45, and a width of 185 ends at 182 * 1440 / 96 = 2730.
    const TRect area{(client.Left + 3) * 1440 / dpiX, (client.Top + 3) * 1440 / dpiY,
                     (client.Right - 3) * 1440 / dpiX, (client.Bottom - 3) * 1440 / dpiY};
    // The same canvas serves for measuring and drawing, so line breaks fit the resolution they are
    // shown at.
    FormatRange(TRichFormatRange{&canvas, &canvas, area, 0, -1}, true);
}
