#pragma once
// Rich text: a formatted document (fonts, colours, paragraphs, pictures)
// printed inside a band, stretching with its content and continuing on the
// following pages. The document lives in an off-screen rich edit; measuring
// asks the rich-text engine how much of the rest fits the room left on the
// page, and the draw command gets the whole document with the character
// range of the page. TppRichText prints a document typed into the
// definition, TppDBRichText a field's text; both can replace merge tags
// ("<FIELD>" and "<DBTEXT ...>FIELD</DBTEXT>") with data values first.

#include "report/foundation/ppRTTINames.h"
#include "report/model/ppStrtch.h"

#include <memory>

class TMemoryStream;
class TParaAttributes;
class TRichEditStrings;
class TStream;
class TStrings;
class TppDrawRichText;
class TTextAttributes;
class TppParaAttributes;
class TppRichEdit;

class TppCustomRichText : public TppStretchable {
    VELMIRA_CLASS(TppCustomRichText, TppStretchable)

public:
    // 20 bytes per page, drawn as a TppDrawRichText.
    explicit TppCustomRichText(TComponent* aOwner);
    ~TppCustomRichText() override;

    // The document as RTF (empty without lines); a value that starts with
    // "{\rtf" loads as RTF, any other as plain text in the component's font.
    virtual QString GetRichText();
    virtual void SetRichText(const QString& aValue);
    virtual void DoOnMailMerge();
    // The RTF copy of the document, refreshed by LoadRichText.
    virtual TMemoryStream* GetRichTextStream();
    virtual void LoadRichText() = 0;
    // Replaces "<FIELD>" tags by the report pipeline's values, then the
    // DBTEXT tags; only with MailMerge.
    virtual void MergeFields();
    virtual void MergeDBTextTags();
    // The document becomes the lines' text (not while the definition is read).
    virtual void SetRichTextStrings(TStrings* aValue);

    void LoadFromFile(const QString& aFileName);
    // From the stream's position; RTF, or plain text when it holds none.
    void LoadFromRTFStream(TStream& aStream);
    void SaveToFile(const QString& aFileName);
    void SaveToRTFStream(TStream& aStream);
    // The position found inside [StartPos, StartPos + Length), -1 for none.
    int32_t FindText(const QString& aSearchStr, int32_t aStartPos, int32_t aLength, bool aWholeWord,
                     bool aMatchCase);
    void SelectAll();
    void ClearSelection();
    // Empties the document as well.
    void Clear() override;
    static void EnableAdvancedTypography(bool aValue);

    int32_t GetStartCharPos() const { return FStartCharPos; }
    void SetStartCharPos(int32_t aValue) { FStartCharPos = aValue; }
    int32_t GetEndCharPos() const { return FEndCharPos; }
    void SetEndCharPos(int32_t aValue) { FEndCharPos = aValue; }
    // In Units (vertical axis); kept between 0 and the width.
    float GetLeftMargin() const;
    void SetLeftMargin(float aValue);
    int32_t GetmmLeftMargin() const { return FLeftMargin; }
    bool GetMailMerge() const { return FMailMerge; }
    void SetMailMerge(bool aValue);
    int32_t GetMaxLength() const;
    void SetMaxLength(int32_t aValue);
    bool GetRemoveEmptyLines() const { return FRemoveEmptyLines; }
    void SetRemoveEmptyLines(bool aValue) { FRemoveEmptyLines = aValue; }
    bool GetExportRTFAsBitmap() const { return FExportRTFAsBitmap; }
    void SetExportRTFAsBitmap(bool aValue) { FExportRTFAsBitmap = aValue; }
    TppParaAttributes* GetParagraph() const { return FParagraph.get(); }
    QString GetPlainText();
    TRichEditStrings* GetRichTextStrings() const;
    // The document's lines as a string list for scripts, filled afresh at
    // each call; changing the list leaves the document alone.
    TStrings* GetRichTextLines();
    TTextAttributes* GetSelAttributes() const;
    int32_t GetSelStart() const;
    void SetSelStart(int32_t aValue);
    int32_t GetSelLength() const;
    void SetSelLength(int32_t aValue);
    QString GetSelText() const;
    // A value that starts with "{\rtf" goes in as rich text.
    void SetSelText(const QString& aValue);
    TppRichEdit* GetRichEdit() const { return FRichEdit.get(); }

    bool HasFont() const override { return true; }
    void CalcSpaceUsed() override;
    void PropertiesToDrawCommand(TppDrawCommand* aDrawCommand) override;
    void DefineProperties(TFiler* aFiler) override;
    void Convert(int32_t aVersionNo) override;

    TNotifyEvent OnMailMerge;

protected:
    void FontChanged() override;
    void WriteRecordFields(uint8_t* aRecord) override;
    void ReadRecordFields(const uint8_t* aRecord) override;
    void LoadDocument(const QByteArray& aData);
    TMemoryStream& RichTextStream() { return *FRichTextStream; }

private:
    void LoadAndMerge();
    void CalcStretchedSpace();
    void ReplaceWithPlainText(int32_t aStart, int32_t aLength, const QString& aValue);
    void MergeSimpleTags(TppDataPipeline* aPipeline);

    int32_t FEndCharPos = -1;
    int32_t FLeftMargin = 0;
    bool FMailMerge = false;
    std::unique_ptr<TppRichEdit> FRichEdit;
    std::unique_ptr<TppParaAttributes> FParagraph;
    std::unique_ptr<TMemoryStream> FRichTextStream;
    std::unique_ptr<TStrings> FRichTextLines;
    int32_t FStartCharPos = -1;
    bool FRemoveEmptyLines = false;
    bool FExportRTFAsBitmap = false;
};

class TppRichText : public TppCustomRichText {
    VELMIRA_CLASS(TppRichText, TppCustomRichText)

public:
    explicit TppRichText(TComponent* aOwner);
    ~TppRichText() override;

    // Saves the document into the rich-text stream.
    void LoadRichText() override;
    void SetRichTextStrings(TStrings* aValue) override;
    void StartOfMainReport() override;
    // With MailMerge the tags are kept for the next record: the unmerged
    // document is saved before and put back after each print.
    void BeforePrint() override;
    void AfterPrint() override;

private:
    std::unique_ptr<TMemoryStream> FMailMergeRTFStream;
};

class TppDBRichText : public TppCustomRichText {
    VELMIRA_CLASS(TppDBRichText, TppCustomRichText)

public:
    explicit TppDBRichText(TComponent* aOwner);

    // OnGetRichText, listeners of event 53, or the field.
    TMemoryStream* GetRichTextStream() override;
    // The field's text; an unreadable field shows a message instead.
    void LoadRichText() override;
    void SetDataField(const QString& aValue) override;
    bool IsDataAware() const override { return true; }
    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;

    bool GetAutoDisplay() const { return FAutoDisplay; }
    void SetAutoDisplay(bool aValue);

    TppGetTextEvent OnGetRichText;

private:
    bool FAutoDisplay = true;
    QString FRTFString;
};

class TraTppCustomRichTextRTTI : public TraNamedRTTI<TraTppStretchableRTTI, TppCustomRichText> {
    VELMIRA_CLASS(TraTppCustomRichTextRTTI, TraTppStretchableRTTI)

public:
    TraTppCustomRichTextRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet, TraParamList* aParams) const override;
};

class TraTppDBRichTextRTTI : public TraNamedRTTI<TraTppCustomRichTextRTTI, TppDBRichText> {
    VELMIRA_CLASS(TraTppDBRichTextRTTI, TraTppCustomRichTextRTTI)

public:
    TraTppDBRichTextRTTI();

    TClass RefClass() const override;
};

// The rich-text draw command for scripts: its background colour, and what
// a component answers.
class TraTppDrawRichTextRTTI : public TraNamedRTTI<TraTppComponentRTTI, TppDrawRichText> {
    VELMIRA_CLASS(TraTppDrawRichTextRTTI, TraTppComponentRTTI)

public:
    TraTppDrawRichTextRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
};

// A rich edit's character format for scripts: font, size, colour and each
// style flag ("Normal": none of them).
class TraTTextAttributesRTTI : public TraNamedRTTI<TraTPersistentRTTI, TTextAttributes> {
    VELMIRA_CLASS(TraTTextAttributesRTTI, TraTPersistentRTTI)

public:
    TraTTextAttributesRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
};

// A rich edit's paragraph format for scripts: indents, numbering, alignment.
class TraTppParaAttributesRTTI : public TraNamedRTTI<TraTPersistentRTTI, TppParaAttributes> {
    VELMIRA_CLASS(TraTppParaAttributesRTTI, TraTPersistentRTTI)

public:
    TraTppParaAttributesRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
};

void RegisterRichTextClasses();
