#pragma once
// The rich edit: a control over a rich-text document (platform/richtext).
//
// Everything but painting works without a window: an edit without a parent
// never makes a widget, so report code creates, loads, measures and draws
// rich text on any thread, each edit on one thread at a time. Lines loads
// and saves RTF (plain text with PlainText, or when the data is no RTF); a
// stream that cannot be read raises EInvalidOperation and leaves the
// document as it was. Range formatting lays a character range into a
// rectangle in twips of a target canvas, measured on another canvas.

#include "platform/richtext/RichTextDocument.h"
#include "platform/richtext/RichTextLayout.h"
#include "platform/ui/Controls.h"

#include <functional>
#include <memory>

class TCustomRichEdit;
class TStream;

VELMIRA_ENUM(TAttributeType, uint8_t, atSelected, atDefaultText)
// Paragraph numbering: none, bullets, numbers, letters, roman numerals.
VELMIRA_ENUM(TNumberingStyle, uint8_t, nsNone, nsBullet, nsArabic, nsLcLetter, nsLcRoman, nsUcLetter, nsUcRoman)
VELMIRA_ENUM(TSearchType, uint8_t, stWholeWord, stMatchCase)
using TSearchTypes = TSet<TSearchType>;

// Typography options of range formatting. Lines break the same way under
// both: at spaces, or inside a word wider than the line.
constexpr uint32_t TO_ADVANCEDTYPOGRAPHY = 1, TO_SIMPLELINEBREAK = 2;

// The character format of the selection (its first character; setting
// changes all of it) or the edit's default format.
class TTextAttributes : public TPersistent {
    VELMIRA_CLASS(TTextAttributes, TPersistent)

public:
    TTextAttributes(TCustomRichEdit* richEdit, TAttributeType attributeType);

    // From a TFont or other attributes; EConvertError for other classes.
    void Assign(TPersistent* source) override;
    // Into a TFont (at 96 pixels per inch).
    void AssignTo(TPersistent* dest) override;

    QString GetName() const { return Format().FaceName; }
    void SetName(const QString& value);
    int32_t GetSize() const { return Format().PointSize(); }
    void SetSize(int32_t value);
    TFontStyles GetStyle() const;
    void SetStyle(const TFontStyles& value);
    TColor GetColor() const { return Format().Color; }
    void SetColor(TColor value);
    TColor GetBackColor() const { return Format().BackColor; }
    void SetBackColor(TColor value);
    TFontCharset GetCharset() const { return Format().CharSet; }
    void SetCharset(TFontCharset value);
    bool GetProtected() const { return Format().Protected; }
    void SetProtected(bool value);

    TRichCharFormat Format() const;
    void Change(const std::function<void(TRichCharFormat&)>& change);

private:
    TCustomRichEdit* FRichEdit;
    TAttributeType FType;
};

// The paragraph format of the selection's first paragraph; setting changes
// every paragraph the selection touches. Indents and tabs in points.
class TParaAttributes : public TPersistent {
    VELMIRA_CLASS(TParaAttributes, TPersistent)

public:
    explicit TParaAttributes(TCustomRichEdit* richEdit) : FRichEdit(richEdit) {}

    void Assign(TPersistent* source) override;

    // Justified paragraphs read as left-justified here.
    TAlignment GetAlignment() const;
    void SetAlignment(TAlignment value);
    int32_t GetFirstIndent() const { return Format().FirstIndent / 20; }
    void SetFirstIndent(int32_t value);
    int32_t GetLeftIndent() const { return Format().LeftIndent / 20; }
    void SetLeftIndent(int32_t value);
    int32_t GetRightIndent() const { return Format().RightIndent / 20; }
    void SetRightIndent(int32_t value);
    TNumberingStyle GetNumbering() const;
    void SetNumbering(TNumberingStyle value);
    int32_t GetTabCount() const { return int32_t(Format().Tabs.size()); }
    // Fewer stops drop the last ones; more add stops every half inch.
    void SetTabCount(int32_t value);
    int32_t GetTab(int32_t index) const;
    void SetTab(int32_t index, int32_t value);

    TRichParaFormat Format() const;
    void Change(const std::function<void(TRichParaFormat&)>& change);

private:
    TCustomRichEdit* FRichEdit;
};

// The edit's text a paragraph a line, loading and saving the document.
class TRichEditStrings {
public:
    explicit TRichEditStrings(TCustomRichEdit* richEdit) : FRichEdit(richEdit) {}

    int32_t GetCount() const;
    // EStringListError outside the lines.
    QString GetStrings(int32_t index) const;
    void SetStrings(int32_t index, const QString& value);
    int32_t Add(const QString& value);
    void Insert(int32_t index, const QString& value);
    void Delete(int32_t index);
    void Clear();
    // Lines ended by CR LF.
    QString GetText() const;
    void SetText(const QString& value);

    // From the stream's position to its end. EInvalidOperation when the
    // data cannot be read; the document is then unchanged.
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;
    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName) const;

private:
    void CheckIndex(int32_t index) const;
    TCustomRichEdit* FRichEdit;
};

class TCustomRichEdit : public TCustomControl {
    VELMIRA_CLASS(TCustomRichEdit, TCustomControl)

public:
    // 185 x 89, window colour, Arial 10 as the default format.
    explicit TCustomRichEdit(TComponent* owner);
    ~TCustomRichEdit() override;

    TRichEditStrings* GetLines() const { return FLines.get(); }
    TTextAttributes* GetSelAttributes() const { return FSelAttributes.get(); }
    TTextAttributes* GetDefAttributes() const { return FDefAttributes.get(); }
    void SetDefAttributes(TTextAttributes* value) { FDefAttributes->Assign(value); }
    TParaAttributes* GetParagraph() const { return FParagraph.get(); }
    // Lines load and save plain text.
    bool GetPlainText() const { return FPlainText; }
    void SetPlainText(bool value) { FPlainText = value; }
    // The most characters typing and SelText may leave; 0: no limit.
    // Loading a document is not limited.
    int32_t GetMaxLength() const { return FMaxLength; }
    void SetMaxLength(int32_t value) { FMaxLength = std::max(value, 0); }
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }

    QString GetText() const override;
    void SetText(const QString& value) override;
    int32_t GetTextLength() const { return FDocument.Length(); }
    // The selection, from 0, clamped to the text.
    int32_t GetSelStart() const { return FSelStart; }
    void SetSelStart(int32_t value);
    int32_t GetSelLength() const { return FSelLength; }
    void SetSelLength(int32_t value);
    QString GetSelText() const;
    // Replaces the selection (protected text only when OnProtectChange allows).
    void SetSelText(const QString& value);
    void SelectAll();
    void Clear();
    // The first match of text inside [startPos, startPos + length), -1 for none.
    int32_t FindText(const QString& searchStr, int32_t startPos, int32_t length, TSearchTypes options) const;

    // --- The engine's operations
    const TRichTextDocument& Document() const { return FDocument; }
    // Replaces the document; the selection goes to the start.
    void SetDocument(TRichTextDocument document);
    TRichFormatResult FormatRange(const TRichFormatRange& range, bool render) const;
    uint32_t GetTypographyOptions() const { return FTypography; }
    void SetTypographyOptions(uint32_t options, uint32_t mask);
    // The selection's character and paragraph formats (the first character
    // and paragraph); changes apply to the whole selection.
    TRichCharFormat GetSelCharFormat() const;
    void ChangeSelCharFormat(const std::function<void(TRichCharFormat&)>& change);
    TRichParaFormat GetSelParaFormat() const;
    void ChangeSelParaFormat(const std::function<void(TRichParaFormat&)>& change);
    const TRichCharFormat& GetDefaultFormat() const { return FDefaultFormat; }
    void SetDefaultFormat(const TRichCharFormat& format);

    std::function<void(TObject*)> OnChange;
    std::function<void(TObject*)> OnSelectionChange;
    // Asked before protected text changes; without a handler it stays.
    std::function<void(TObject*, int32_t, int32_t, bool&)> OnProtectChange;

protected:
    void Paint() override;

private:
    bool AllowChange(int32_t start, int32_t length);
    void Changed();

    TRichTextDocument FDocument;
    TRichCharFormat FDefaultFormat;
    std::unique_ptr<TRichEditStrings> FLines;
    std::unique_ptr<TTextAttributes> FSelAttributes;
    std::unique_ptr<TTextAttributes> FDefAttributes;
    std::unique_ptr<TParaAttributes> FParagraph;
    int32_t FSelStart = 0;
    int32_t FSelLength = 0;
    int32_t FMaxLength = 0;
    bool FPlainText = false;
    bool FReadOnly = false;
    uint32_t FTypography = TO_SIMPLELINEBREAK;
};

class TRichEdit : public TCustomRichEdit {
    VELMIRA_CLASS(TRichEdit, TCustomRichEdit)

public:
    explicit TRichEdit(TComponent* owner) : TCustomRichEdit(owner) {}
};
