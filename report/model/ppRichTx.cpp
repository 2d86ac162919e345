/*
 * Carries rich text through a report: it loads a document, merges field values into it, measures
 * how much fits a page and hands the result to a draw command. The editor's document is the shared
 * state: loading fills it, merging overwrites its tags and measuring moves its selection.
 * CalcSpaceUsed has to run before PropertiesToDrawCommand, because it loads, merges and sets the
 * character range to print. TppRichText keeps its text in the document and restores it after a
 * merge, while TppDBRichText takes it from an event or a field. The adapters at the end expose
 * these objects by name once RegisterRichTextClasses has run.
 */
#include "report/model/ppRichTx.h"

#include "platform/core/ComponentStream.h"
#include "platform/graphics/Canvas.h"
#include "platform/richtext/RtfReader.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppDisplayFormat.h"
#include "report/foundation/ppPlainText.h"
#include "report/foundation/ppRTFEngine.h"
#include "report/foundation/ppRTTINames.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppRichTxDrwCmd.h"
#include "report/foundation/ppUnits.h"
#include "report/foundation/ppUtils.h"
#include "report/model/ppDB.h"

#include <algorithm>

namespace {

// Size of the record laid out in WriteRecordFields: its last field is a four-byte integer at
// offset 16, so 16 + 4 = 20. A field added there needs this number raised too.
constexpr int32_t RichTextRecordSize = 20;
// The Unicode object replacement character, which stands in the document's text where a picture
// sits. The mark alone does not prove there is a picture, so AppendRange also asks PictureAt.
constexpr QChar PictureMark = u'\xFFFC';

// Tells RTF from plain text by the opening characters alone, so leading blanks or another letter
// case make a value plain text. SetRichText and SetSelText both branch on this answer.
bool IsRtfText(const QString& aValue)
{
    return aValue.startsWith(QLatin1String("{\\rtf"));
}

// Copies [aFrom, aTo) of a document onto the end of another, with its
// character and paragraph formats and its pictures.
void AppendRange(TRichTextDocument& aTarget, const TRichTextDocument& aSource, int32_t aFrom, int32_t aTo)
{
    for (int32_t i = aFrom; i < aTo; ++i) {
        // The format is set for each character, before the character is added, because a line end
        // copied in the previous turn leaves the target with a new last paragraph. Set only once,
        // it would not reach the paragraphs after the first break.
        aTarget.SetLastParaFormat(aSource.ParaFormat(aSource.ParagraphAt(i)));
        // Only a mark with a picture behind it is copied as a picture. A mark without one is an
        // ordinary character and goes through Append like the rest.
        const TRichPicture* picture = aSource.Text()[i] == PictureMark ? aSource.PictureAt(i) : nullptr;
        if (picture)
            aTarget.AppendPicture(*picture, aSource.CharFormat(i));
        else
            aTarget.Append(QString(aSource.Text()[i]), aSource.CharFormat(i));
    }
}

// The field a merge tag names: a field name, or an alias standing for the
// field name at its index; both matched without regard to case.
QString FieldForTag(TppDataPipeline* aPipeline, const QString& aName)
{
    TStringList names;
    TStringList aliases;
    aPipeline->GetFieldNames(names);
    aPipeline->GetFieldAliases(aliases);
    // A field name wins over an alias with the same text. The result is spelled as in the list of
    // names, not as in the tag.
    const int32_t byName = names.IndexOf(aName);
    if (byName >= 0)
        return names.GetStrings(byName);
    const int32_t byAlias = aliases.IndexOf(aName);
    // The alias only gives an index into the names. With names CustNo, Company and aliases Number,
    // Firm, the tag name firm finds alias 1 and yields Company. An index past the end of the
    // names, like an unknown name, yields an empty string, which callers take to mean no such
    // field.
    return byAlias >= 0 && byAlias < names.GetCount() ? names.GetStrings(byAlias) : QString();
}

// The attributes of one "<DBTEXT ...>FIELD</DBTEXT>" tag.
class TppMergeInfo {
public:
    explicit TppMergeInfo(const QString& aTag)
    {
        // Keywords are looked up in the upper-case copy, so a tag may write them in any case,
        // while the values are cut from the original and keep their own case.
        const QString upper = aTag.toUpper();
        FDataPipeline = Quoted(aTag, upper, QStringLiteral("DATAPIPELINE"));
        FDisplayFormat = Quoted(aTag, upper, QStringLiteral("DISPLAYFORMAT"));
        const qsizetype open = aTag.indexOf(u'>');
        const qsizetype close = open < 0 ? -1 : aTag.indexOf(u'<', open + 1);
        // The field name is what stands between the end of the opening tag and the next opening
        // bracket, blanks included. If either bracket is missing, FFieldName stays empty.
        if (close > open)
            FFieldName = aTag.mid(open + 1, close - open - 1);
    }

    QString FDataPipeline;
    QString FDisplayFormat;
    QString FFieldName;

private:
    static QString Quoted(const QString& aTag, const QString& aUpper, const QString& aKeyword)
    {
        const qsizetype at = aUpper.indexOf(aKeyword);
        if (at < 0)
            return QString();
        // For a keyword DATAPIPELINE at 8 followed by ='Orders', the search starts at 8 + 12 = 20,
        // finds the quotes at 21 and 28, and cuts 28 - 21 - 1 = 6 characters from 22, which is
        // Orders. A keyword with no pair of quotes after it counts as absent.
        const qsizetype first = aTag.indexOf(u'\'', at + aKeyword.size());
        const qsizetype second = first < 0 ? -1 : aTag.indexOf(u'\'', first + 1);
        return second > first ? aTag.mid(first + 1, second - first - 1) : QString();
    }
};

// Gives the text that replaces a DBTEXT tag. A missing pipeline or an unknown field gives empty
// text, so MergeDBTextTags then removes the tag from the document. MergeSimpleTags, by contrast,
// leaves a tag it cannot resolve as it stands.
QString TagValue(TppDataPipeline* aPipeline, const TppMergeInfo& aInfo)
{
    if (!aPipeline)
        return QString();
    const QString field = FieldForTag(aPipeline, aInfo.FFieldName);
    if (field.isEmpty())
        return QString();
    const Variant value = aPipeline->GetFieldValue(field);
    // A display format receives the raw value, null included, together with the field's data type.
    // Null is turned into empty text here only when the tag has no format.
    if (!aInfo.FDisplayFormat.isEmpty())
        return ppFormat(aInfo.FDisplayFormat, aPipeline->GetFieldDataType(field), value);
    return VarIsNull(value) ? QString() : value.AsString();
}

} // namespace

// ---------------------------------------------------------------------------
// TppCustomRichText

VELMIRA_CLASS_INFO(TppCustomRichText, table)
{
    using R = TppCustomRichText;
    table.Property("Anchors", &R::GetAnchors, &R::SetAnchors).Default(TppAnchors{atLeft, atTop});
    table.Property("Border", &R::GetBorder, &R::SetBorder);
    table.Property("BottomOffset", &R::GetBottomOffset, &R::SetBottomOffset).Stored(false);
    table.Property("Color", &R::GetColor, &R::SetColor).Default(TColor(0xFFFFFF)).TypeName("TColor");
    table.Property("ExportRTFAsBitmap", &R::GetExportRTFAsBitmap, &R::SetExportRTFAsBitmap).Default(false);
    table.Property("Font", &R::GetFont, &R::SetFont);
    table.Property("Height", &R::GetHeight, &R::SetHeight).Stored(false);
    table.Property("Left", &R::GetLeft, &R::SetLeft).Stored(false);
    // The margin in report units is not streamed under this name. DefineProperties writes it as
    // mmLeftMargin instead, so the saved number does not depend on the units in use.
    table.Property("LeftMargin", &R::GetLeftMargin, &R::SetLeftMargin).Stored(false);
    table.Property("MailMerge", &R::GetMailMerge, &R::SetMailMerge).Default(false);
    table.Property("MinHeight", &R::GetMinHeight, &R::SetMinHeight).Stored(false);
    table.Property("OnDrawCommandClick", &R::OnDrawCommandClick, &R::OnDrawCommandClick).TypeName("TppDrawCommandEvent");
    table.Property("OnDrawCommandCreate", &R::OnDrawCommandCreate, &R::OnDrawCommandCreate).TypeName("TppDrawCommandEvent");
    table.Property("OverFlowOffset", &R::GetOverFlowOffset, &R::SetOverFlowOffset).Stored(false);
    table.Property("RemoveEmptyLines", &R::GetRemoveEmptyLines, &R::SetRemoveEmptyLines).Default(false);
    table.Property("ReprintOnOverFlow", &R::GetReprintOnOverFlow, &R::SetReprintOnOverFlow).Default(false);
    table.Property("Save", &R::GetSave, &R::SetSave).Default(false);
    table.Property("SaveLength", &R::GetSaveLength, &R::SetSaveLength).Default(0);
    table.Property("SaveOrder", &R::GetSaveOrder, &R::SetSaveOrder).Default(-1);
    table.Property("Top", &R::GetTop, &R::SetTop).Stored(false);
    table.Property("Transparent", &R::GetTransparent, &R::SetTransparent).Default(false);
    table.Property("Visible", &R::GetVisible, &R::SetVisible).Default(true);
    table.Property("Width", &R::GetWidth, &R::SetWidth).Stored(false);
}

// FParagraph is built from the editor pointer, and members are initialised in the order the class
// declares them, not in the order written here. FRichEdit therefore has to be declared ahead of
// FParagraph.
TppCustomRichText::TppCustomRichText(TComponent* aOwner)
    : TppStretchable(aOwner), FRichEdit(ppCreateRichEdit(nullptr)),
      FParagraph(std::make_unique<TppParaAttributes>(FRichEdit.get())),
      FRichTextStream(std::make_unique<TMemoryStream>())
{
    SetAutoSize(false);
    SetWordWrap(true);
    SetCacheRecordSize(RichTextRecordSize);
    SetDrawCommandClass(TppDrawRichText::ClassInfo());
    FRichEdit->GetDefAttributes()->Assign(GetFont());
}

TppCustomRichText::~TppCustomRichText() = default;

// ---- Document

QString TppCustomRichText::GetRichText()
{
    // The stream is asked for first because doing so refreshes the text: TppRichText writes its
    // document to the stream, and TppDBRichText loads its event or field text into the editor.
    // Counting the lines earlier would test the document as it was before that load.
    TMemoryStream* stream = GetRichTextStream();
    if (FRichEdit->GetLines()->GetCount() == 0)
        return QString();
    // The bytes are taken from the start of the stream's memory, whatever its current position,
    // and decoded as Windows-1252, the counterpart of the encoding used in SetRichText.
    const QByteArray data(static_cast<const char*>(stream->Memory()), qsizetype(stream->GetSize()));
    return DecodeWin1252(data);
}

// RTF is 8-bit text; anything else is the user's text as it stands.
void TppCustomRichText::SetRichText(const QString& aValue)
{
    if (IsRtfText(aValue)) {
        LoadDocument(EncodeWin1252(aValue));
        return;
    }
    // The defaults have to be set before GetDefaultFormat is read in the next statement, otherwise
    // the plain text would be given the format of an earlier font.
    FRichEdit->GetDefAttributes()->Assign(GetFont());
    FRichEdit->SetDocument(PlainTextDocument(aValue, FRichEdit->GetDefaultFormat()));
}

void TppCustomRichText::LoadDocument(const QByteArray& aData)
{
    FRichEdit->GetDefAttributes()->Assign(GetFont());
    TBytesStream stream(aData);
    FRichEdit->GetLines()->LoadFromStream(stream);
}

TMemoryStream* TppCustomRichText::GetRichTextStream()
{
    // The stream stays owned by this object, and a later call may rewrite it. A caller must not
    // free it, and should copy whatever it needs to keep.
    LoadRichText();
    return FRichTextStream.get();
}

void TppCustomRichText::SetRichTextStrings(TStrings* aValue)
{
    // Nothing happens while the component is being read or loaded. A null list leaves the document
    // as it is; it does not clear it.
    if (ReadingOrLoading() || !aValue)
        return;
    FRichEdit->GetDefAttributes()->Assign(GetFont());
    FRichEdit->SetDocument(PlainTextDocument(aValue->GetText(), FRichEdit->GetDefaultFormat()));
}

void TppCustomRichText::LoadFromFile(const QString& aFileName)
{
    // Other openers may still read the file but not write to it. The stream is closed when it goes
    // out of scope, also when loading throws.
    TFileStream stream(aFileName, fmOpenRead | fmShareDenyWrite);
    LoadFromRTFStream(stream);
}

void TppCustomRichText::LoadFromRTFStream(TStream& aStream)
{
    // Loading into a data-aware control is not treated as an edit of a design property, so it
    // causes neither notifications nor a Reset. For other controls BeforePropertyChange has to
    // come before the document is touched, and PropertyChange after it.
    const bool aware = IsDataAware();
    if (!aware)
        BeforePropertyChange(QStringLiteral("RichText"));
    FRichEdit->GetDefAttributes()->Assign(GetFont());
    FRichEdit->GetLines()->LoadFromStream(aStream);
    InvalidateDesignControl();
    if (!aware) {
        PropertyChange();
        Reset();
    }
}

void TppCustomRichText::SaveToFile(const QString& aFileName)
{
    FRichEdit->GetLines()->SaveToFile(aFileName);
}

void TppCustomRichText::SaveToRTFStream(TStream& aStream)
{
    FRichEdit->GetLines()->SaveToStream(aStream);
}

int32_t TppCustomRichText::FindText(const QString& aSearchStr, int32_t aStartPos, int32_t aLength, bool aWholeWord,
                                    bool aMatchCase)
{
    TSearchTypes options;
    if (aWholeWord)
        options.Include(stWholeWord);
    if (aMatchCase)
        options.Include(stMatchCase);
    return FRichEdit->FindText(aSearchStr, aStartPos, aLength, options);
}

void TppCustomRichText::SelectAll()
{
    FRichEdit->SelectAll();
}

void TppCustomRichText::ClearSelection()
{
    FRichEdit->SetSelText(QString());
}

void TppCustomRichText::Clear()
{
    inherited::Clear();
    FRichEdit->Clear();
}

void TppCustomRichText::EnableAdvancedTypography(bool aValue)
{
    TppRichEdit::EnableAdvancedTypography(aValue);
}

QString TppCustomRichText::GetPlainText()
{
    // The text is read by selecting all of it, so the caller's selection is lost and the whole
    // document is selected afterwards. Code that needs the old range has to save GetSelStart and
    // GetSelLength first. Reading the adapter's PlainText entry has the same side effect.
    FRichEdit->SelectAll();
    return FRichEdit->GetSelText();
}

TRichEditStrings* TppCustomRichText::GetRichTextStrings() const
{
    return FRichEdit->GetLines();
}

TStrings* TppCustomRichText::GetRichTextLines()
{
    // The list is made on first use and refilled at each call. It is a copy, so editing it does
    // not change the document, and a pointer kept from an earlier call shows the new lines after
    // the next one. This object owns it.
    if (!FRichTextLines)
        FRichTextLines = std::make_unique<TStrings>();
    TRichEditStrings* lines = FRichEdit->GetLines();
    FRichTextLines->Clear();
    for (int32_t i = 0; i < lines->GetCount(); ++i)
        FRichTextLines->Add(lines->GetStrings(i));
    return FRichTextLines.get();
}

TTextAttributes* TppCustomRichText::GetSelAttributes() const
{
    return FRichEdit->GetSelAttributes();
}

int32_t TppCustomRichText::GetSelStart() const
{
    return FRichEdit->GetSelStart();
}

void TppCustomRichText::SetSelStart(int32_t aValue)
{
    FRichEdit->SetSelStart(aValue);
}

int32_t TppCustomRichText::GetSelLength() const
{
    return FRichEdit->GetSelLength();
}

void TppCustomRichText::SetSelLength(int32_t aValue)
{
    FRichEdit->SetSelLength(aValue);
}

QString TppCustomRichText::GetSelText() const
{
    return FRichEdit->GetSelText();
}

void TppCustomRichText::SetSelText(const QString& aValue)
{
    if (!IsRtfText(aValue)) {
        FRichEdit->SetSelText(aValue);
        return;
    }
    // The document is rebuilt from the text before the selection, the inserted RTF and the text
    // after the selection. With 20 characters, a selection of 3 at 5 and an insert of 10, it joins
    // 0 to 5, the 10 new ones and 8 to 20. That makes 27 characters, with the selection start
    // moved to 15.
    const TRichTextDocument inserted = ReadRtf(EncodeWin1252(aValue));
    const TRichTextDocument& document = FRichEdit->Document();
    const int32_t start = FRichEdit->GetSelStart();
    const int32_t end = start + FRichEdit->GetSelLength();
    // The result is built apart because the source is the editor's own document, which has to stay
    // unchanged until the text behind the selection has been copied too.
    TRichTextDocument result;
    AppendRange(result, document, 0, start);
    AppendRange(result, inserted, 0, inserted.Length());
    AppendRange(result, document, end, document.Length());
    FRichEdit->SetDocument(std::move(result));
    FRichEdit->SetSelStart(start + inserted.Length());
}

int32_t TppCustomRichText::GetMaxLength() const
{
    return FRichEdit->GetMaxLength();
}

void TppCustomRichText::SetMaxLength(int32_t aValue)
{
    FRichEdit->SetMaxLength(aValue);
}

// ---- Settings

float TppCustomRichText::GetLeftMargin() const
{
    return FromMMThousandths(FLeftMargin, GetUnits(), pprtVertical);
}

void TppCustomRichText::SetLeftMargin(float aValue)
{
    // The margin is held between 0 and one unit less than the control's width, so a width of 50000
    // allows at most 49999. The inner max keeps the upper bound at 0 for a control without width,
    // since std::clamp is undefined when the upper bound lies below the lower one.
    const int32_t margin = std::clamp(ToMMThousandths(aValue, GetUnits(), pprtVertical), 0,
                                      std::max(GetmmWidth() - 1, 0));
    // Compared after conversion and clamping, so a request that ends up at the current margin
    // sends no notifications and does not reset the control.
    if (margin == FLeftMargin)
        return;
    BeforePropertyChange(QStringLiteral("LeftMargin"));
    FLeftMargin = margin;
    Reset();
    InvalidateDesignControl();
    PropertyChange();
}

void TppCustomRichText::SetMailMerge(bool aValue)
{
    FMailMerge = aValue;
    Reset();
}

void TppCustomRichText::FontChanged()
{
    inherited::FontChanged();
    // Keeps the editor's default attributes in step with the control's font, as the constructor
    // and the loading methods do.
    FRichEdit->GetDefAttributes()->Assign(GetFont());
}

// ---- Mail merge

void TppCustomRichText::ReplaceWithPlainText(int32_t aStart, int32_t aLength, const QString& aValue)
{
    // The replacement acts on the selection, so start and length both have to be set before the
    // text. Whatever was selected before the call is lost.
    FRichEdit->SetSelStart(aStart);
    FRichEdit->SetSelLength(aLength);
    FRichEdit->SetSelText(aValue);
}

void TppCustomRichText::MergeFields()
{
    if (!FMailMerge)
        return;
    // Simple tags can only be looked up in the report's pipeline, but a DBTEXT tag may name its
    // own, so that pass runs without a report pipeline as well. The event comes last, so a handler
    // sees the merged text. It is not raised when the report has no pipeline.
    TppCustomReport* report = GetReport();
    TppDataPipeline* pipeline = report ? report->GetDataPipeline() : nullptr;
    if (pipeline)
        MergeSimpleTags(pipeline);
    MergeDBTextTags();
    if (pipeline)
        DoOnMailMerge();
}

// Scanning goes on after each inserted value, so a value holding a bracketed
// field name is never merged itself.
void TppCustomRichText::MergeSimpleTags(TppDataPipeline* aPipeline)
{
    int32_t position = 0;
    while (true) {
        // Fetched again on each turn, because a replacement in the previous turn has changed the
        // document and the positions in it.
        const QString& text = FRichEdit->Document().Text();
        const int32_t open = FRichEdit->FindText(QStringLiteral("<"), position, -1, {});
        const int32_t close = FRichEdit->FindText(QStringLiteral(">"), position, -1, {});
        if (open < 0 && close < 0)
            return;
        // A pair counts only when the closing bracket lies behind the opening one. What stands
        // between them is tried as a field name or an alias. The opening part of a DBTEXT tag
        // normally matches neither, so it stays in place for MergeDBTextTags.
        if (open >= 0 && close > open) {
            const QString field = FieldForTag(aPipeline, text.mid(open + 1, close - open - 1));
            if (!field.isEmpty()) {
                const QString value = aPipeline->GetFieldAsString(field);
                ReplaceWithPlainText(open, close - open + 1, value);
                // With a tag at 6 and a value that takes 5 characters in the document, scanning
                // resumes at 11. The length is that of RichDocumentText, not of the raw string,
                // because positions count the text as the document holds it.
                position = open + static_cast<int32_t>(RichDocumentText(value).size());
                continue;
            }
        }
        // An unresolved opening bracket is passed over alone, not together with the closing one.
        // With opening brackets at 0 and 4 and a closing one at 9, the text from 0 names no field,
        // scanning resumes at 1, and the pair 4 to 9 is tried next. A stray closing bracket is
        // passed over in the same way. The position grows in both cases, which is what ends the
        // loop.
        if (open >= 0 && (close < 0 || open < close))
            position = open + 1;
        else
            position = close + 1;
    }
}

void TppCustomRichText::MergeDBTextTags()
{
    static const QString openTag = QStringLiteral("<DBTEXT");
    static const QString closeTag = QStringLiteral("</DBTEXT>");
    TppCustomReport* report = GetReport();
    int32_t position = 0;
    while (true) {
        const int32_t open = FRichEdit->FindText(openTag, position, -1, {});
        // The search for the end starts at the opening tag, so a stray closing tag before it is
        // ignored. An opening tag without an end stops the pass and stays in the text.
        const int32_t close = open < 0 ? -1 : FRichEdit->FindText(closeTag, open, -1, {});
        if (open < 0 || close < 0)
            return;
        // The range covers both tags and what is between them. With the opening tag at 10 and the
        // closing one, 9 characters long, at 40, it is 40 + 9 - 10 = 39.
        const int32_t length = close + static_cast<int32_t>(closeTag.size()) - open;
        const TppMergeInfo info(FRichEdit->Document().Text().mid(open, length));
        // The report's pipeline is the fallback and is set afresh for each tag. A name in the tag
        // replaces it only if the list holds a pipeline of exactly that name, letter case
        // included; among several matches the last one wins. If none matches, the field is looked
        // up in the report's pipeline.
        TppDataPipeline* pipeline = report ? report->GetDataPipeline() : nullptr;
        if (report && !info.FDataPipeline.isEmpty()) {
            const TppDataPipelineList list(report);
            for (TppDataPipeline* candidate : list.Pipelines())
                if (candidate->GetName() == info.FDataPipeline)
                    pipeline = candidate;
        }
        const QString value = TagValue(pipeline, info);
        ReplaceWithPlainText(open, length, value);
        position = open + static_cast<int32_t>(RichDocumentText(value).size());
    }
}

void TppCustomRichText::DoOnMailMerge()
{
    // Both routes are taken: the handler assigned to this object runs first, then the notification
    // goes out, so a listener sees whatever the handler changed.
    if (OnMailMerge)
        OnMailMerge(this);
    SendEventNotify(this, ppevMailMerge, nullptr);
}

// ---- Generation

void TppCustomRichText::LoadAndMerge()
{
    // The returned string is dropped; the call is made to bring the document up to date. It has to
    // come before merging, because a TppDBRichText that loaded its field afterwards would
    // overwrite the merged values.
    GetRichText();
    MergeFields();
}

void TppCustomRichText::CalcSpaceUsed()
{
    LoadAndMerge();
    // Without stretching nothing is measured. The whole text goes into one range, the control
    // takes its set height, and no overflow is flagged here.
    if (!(CanStretch() && GetStretch())) {
        FStartCharPos = 0;
        FEndCharPos = FRichEdit->GetTextLength();
        SetSpaceUsed(GetmmHeight());
        return;
    }
    CalcStretchedSpace();
}

// Where not one line fits, the document continues later from the same
// character with nothing printed here: a page that takes the rest of its
// room for nothing would only push what follows away.
void TppCustomRichText::CalcStretchedSpace()
{
    // A continuation starts right after the last character printed. The branches below set
    // FEndCharPos so that this sum holds for them too: -1 after the text was kept together
    // restarts at 0, and start minus one after a page with nothing printed gives the same start
    // again.
    FStartCharPos = GetOverFlow() ? FEndCharPos + 1 : 0;
    const TppMeasuringCanvas measuring(GetPrinter(), nullptr);
    TCanvas& dc = measuring.Canvas();
    // The floor of 1 keeps a device that reports no resolution from passing zero into the
    // conversions below.
    const int32_t ppiX = std::max(dc.GetDeviceCaps(LOGPIXELSX), 1);
    const int32_t ppiY = std::max(dc.GetDeviceCaps(LOGPIXELSY), 1);
    FRichEdit->SetSelStart(FStartCharPos);
    FRichEdit->SetSelLength(1);
    // Height in printer pixels of the first character still to print: 12 points at 600 pixels per
    // inch give 12 * 600 / 72 = 100. It has to be read before SelectAll below replaces the
    // one-character selection.
    const int32_t leastHeight = FRichEdit->GetSelCharFormat().PointSize() * ppiY / 72;
    FRichEdit->SelectAll();
    // HalfPoints counts in halves, so 2 stands for one point. The change covers the whole
    // document, as everything is selected, and gives text that reports a size of zero a height
    // that can be measured.
    if (FRichEdit->GetSelCharFormat().PointSize() == 0)
        FRichEdit->ChangeSelCharFormat([](TRichCharFormat& f) { f.HalfPoints = 2; });
    // Index of the last character, assumed to be printed unless measuring says otherwise. An empty
    // document gives -1, which also keeps SetSpaceUsed from being called in the branch where
    // everything fits.
    FEndCharPos = FRichEdit->GetTextLength() - 1;
    bool fits = true;
    int32_t lastFit = FEndCharPos;
    int32_t heightUsed = 0;
    if (FRichEdit->GetTextLength() > 0) {
        const TppRect& print = GetPrintPosRect();
        const auto pixels = [](int32_t aValue, int32_t aPPI) {
            return static_cast<int32_t>(ppFromMMThousandthsPPI(aValue, utPrinterPixels, aPPI));
        };
        TRect rect{pixels(print.Left, ppiX), pixels(print.Top, ppiY), pixels(print.Right, ppiX),
                   pixels(print.Bottom, ppiY)};
        if (FLeftMargin > 0)
            rect.Left += pixels(FLeftMargin, ppiX);
        if (rect.Bottom - rect.Top < leastHeight) {
            fits = false;
            // A last position in front of the start is the sign, tested further down, that not one
            // character was placed.
            lastFit = FStartCharPos - 1;
        } else {
            fits = TppRTFEngine::CheckRangeFit(FRichEdit.get(), &dc, TCharRange{FStartCharPos, FEndCharPos}, rect,
                                               lastFit, heightUsed);
        }
    }
    // The measured height is in printer pixels, so it is converted back with the same vertical
    // resolution. At 600 pixels per inch, 100 pixels are a sixth of an inch, about 4233
    // thousandths of a millimetre.
    const int32_t spaceUsed = ppToMMThousandthsPPI(static_cast<float>(heightUsed), utPrinterPixels, ppiY);
    if (fits) {
        SetOverFlow(false);
        if (FEndCharPos >= 0)
            SetSpaceUsed(spaceUsed);
        SetKeptTogether(false);
        return;
    }
    SetOverFlow(true);
    // If the page was to start at character 120 and nothing was placed, FEndCharPos becomes 119.
    // The next call, finding the overflow flag set, then starts at 120 again, so no text is
    // skipped.
    if (lastFit < FStartCharPos) {
        FEndCharPos = FStartCharPos - 1;
        SetSpaceUsed(0);
        return;
    }
    FEndCharPos = lastFit;
    SetSpaceUsed(spaceUsed);
    // Text to be kept together gives up the part that did fit: it takes no room here and both
    // positions become -1. With overflow already set, the next call starts at -1 + 1 = 0 and
    // prints the text from its beginning.
    if (CanKeepTogether()) {
        SetSpaceUsed(0);
        SetKeptTogether(true);
        FStartCharPos = -1;
        FEndCharPos = -1;
    }
}

void TppCustomRichText::PropertiesToDrawCommand(TppDrawCommand* aDrawCommand)
{
    inherited::PropertiesToDrawCommand(aDrawCommand);
    // A draw command of another class gets the inherited properties only.
    auto* command = dynamic_cast<TppDrawRichText*>(aDrawCommand);
    if (!command)
        return;
    const TppRect& rect = GetPrintPosRect();
    command->SetColor(GetColor());
    command->SetFont(GetFont());
    command->SetLeft(rect.Left);
    command->SetTop(rect.Top);
    command->SetWidth(rect.Right - rect.Left);
    command->SetHeight(rect.Bottom - rect.Top);
    command->SetLeftMargin(FLeftMargin);
    command->SetStartCharPos(FStartCharPos);
    command->SetEndCharPos(FEndCharPos);
    command->SetTransparent(GetTransparent());
    command->SetRemoveEmptyLines(FRemoveEmptyLines);
    command->SetExportRTFAsBitmap(FExportRTFAsBitmap);
    // The command receives the whole document, and the start and end positions set above tell
    // which part of it belongs to this page. Because it holds its own copy, later merging or
    // restoring in the editor does not change a page already generated. Clearing first drops
    // anything the command held before.
    command->GetRichTextStream()->Clear();
    FRichEdit->GetLines()->SaveToStream(*command->GetRichTextStream());
}

// ---- Per-page state

void TppCustomRichText::WriteRecordFields(uint8_t* aRecord)
{
    // The layout is fixed: flags in bytes 0 to 3, an integer at 4, a flag at 8 and integers at 12
    // and 16; bytes 9 to 11 are not written. ReadRecordFields has to use the same offsets.
    ppPutRecordFlag(aRecord, 0, GetDrawComponent());
    ppPutRecordFlag(aRecord, 1, GetDrawShifter());
    ppPutRecordFlag(aRecord, 2, GetKeptTogether());
    ppPutRecordFlag(aRecord, 3, GetOverFlow());
    ppPutRecordInt(aRecord, 4, GetObjectIndex());
    ppPutRecordFlag(aRecord, 8, GetPartialGeneration());
    ppPutRecordInt(aRecord, 12, FStartCharPos);
    ppPutRecordInt(aRecord, 16, FEndCharPos);
}

void TppCustomRichText::ReadRecordFields(const uint8_t* aRecord)
{
    SetDrawComponent(aRecord[0] != 0);
    SetDrawShifter(aRecord[1] != 0);
    SetKeptTogether(aRecord[2] != 0);
    SetOverFlow(aRecord[3] != 0);
    SetObjectIndex(ppGetRecordInt(aRecord, 4));
    SetPartialGeneration(aRecord[8] != 0);
    // The positions have to come back together with the overflow flag, because CalcStretchedSpace
    // uses the flag and FEndCharPos to find where a continuation begins.
    FStartCharPos = ppGetRecordInt(aRecord, 12);
    FEndCharPos = ppGetRecordInt(aRecord, 16);
}

// ---- Streaming

void TppCustomRichText::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    auto* ancestor = dynamic_cast<TppCustomRichText*>(aFiler->GetAncestor());
    // The margin is written as a whole number of thousandths of a millimetre, and only if it
    // differs from the ancestor's, or from 0 when there is no ancestor. A descendant with an equal
    // margin therefore writes none.
    aFiler->DefineProperty(
        QStringLiteral("mmLeftMargin"), [this](TReader* r) { FLeftMargin = ppReadRoundedInteger(r); },
        [this](TWriter* w) { w->WriteInteger(FLeftMargin); },
        ancestor ? ancestor->FLeftMargin != FLeftMargin : FLeftMargin != 0);
}

void TppCustomRichText::Convert(int32_t aVersionNo)
{
    inherited::Convert(aVersionNo);
    // Reports from versions below 11000 get a fixed margin of 1/32 inch, which replaces any value
    // read: 0.03125 * 25.4 = 0.79375 mm, about 794 thousandths.
    if (aVersionNo < 11000)
        FLeftMargin = ppToMMThousandths(0.03125f, utInches, pprtHorizontal);
}

// ---------------------------------------------------------------------------
// TppRichText

VELMIRA_CLASS_INFO(TppRichText, table)
{
    table.Property("Caption", &TppRichText::GetCaption, &TppRichText::SetCaption);
    table.Property("OnMailMerge", &TppRichText::OnMailMerge, &TppRichText::OnMailMerge).TypeName("TNotifyEvent");
    table.Property("RichText", &TppRichText::GetRichText, &TppRichText::SetRichText);
}

TppRichText::TppRichText(TComponent* aOwner) : TppCustomRichText(aOwner)
{
    SetDefaultPropName(QStringLiteral("Caption"));
    SetDefaultPropEditType(etAutoEdit);
}

TppRichText::~TppRichText() = default;

void TppRichText::LoadRichText()
{
    // Data flows from the document to the stream here, not the other way round. Clearing first
    // removes the remains of a longer earlier text, and the seek lets a reader start at the first
    // byte.
    TMemoryStream& stream = RichTextStream();
    stream.Clear();
    SaveToRTFStream(stream);
    stream.Seek(0, soBeginning);
    InvalidateDesignControl();
}

void TppRichText::SetRichTextStrings(TStrings* aValue)
{
    // The inherited method makes the same test, but returning from there would still let Reset and
    // PropertyChange run during loading.
    if (ReadingOrLoading())
        return;
    inherited::SetRichTextStrings(aValue);
    Reset();
    PropertyChange();
}

void TppRichText::StartOfMainReport()
{
    inherited::StartOfMainReport();
    // Made at the first start with mail merge on, then kept for later runs. While there is no such
    // stream, BeforePrint and AfterPrint neither save nor restore the text.
    if (GetMailMerge() && !FMailMergeRTFStream)
        FMailMergeRTFStream = std::make_unique<TMemoryStream>();
}

void TppRichText::BeforePrint()
{
    inherited::BeforePrint();
    if (!GetMailMerge() || !FMailMergeRTFStream)
        return;
    // Merging replaces the tags in the document itself, so the unmerged text is saved here and has
    // to be taken before MergeFields runs. Without it, the next print would find the earlier
    // values and no tags to fill.
    FMailMergeRTFStream->Clear();
    SaveToRTFStream(*FMailMergeRTFStream);
}

void TppRichText::AfterPrint()
{
    inherited::AfterPrint();
    // A size of zero means that no copy was taken, so the document is left alone instead of being
    // loaded from nothing.
    if (!GetMailMerge() || !FMailMergeRTFStream || FMailMergeRTFStream->GetSize() == 0)
        return;
    // Saving left the position at the end of the stream, so it has to be rewound or the load would
    // find nothing to read.
    FMailMergeRTFStream->Seek(0, soBeginning);
    GetRichTextStrings()->LoadFromStream(*FMailMergeRTFStream);
}

// ---------------------------------------------------------------------------
// TppDBRichText

VELMIRA_CLASS_INFO(TppDBRichText, table)
{
    using R = TppDBRichText;
    table.Property("AutoDisplay", &R::GetAutoDisplay, &R::SetAutoDisplay).Default(true);
    table.Property("DataField", &R::GetDataField, &R::SetDataField);
    table.Property("DataPipeline", &R::GetDataPipeline, &R::SetDataPipeline);
    table.Property("OnGetRichText", &R::OnGetRichText, &R::OnGetRichText).TypeName("TppGetTextEvent");
    table.Property("ParentDataPipeline", &R::GetParentDataPipeline, &R::SetParentDataPipeline).Default(true);
}

TppDBRichText::TppDBRichText(TComponent* aOwner) : TppCustomRichText(aOwner)
{
    SetDefaultPropName(QStringLiteral("DataField"));
    SetDefaultPropEditType(etFieldList);
}

TMemoryStream* TppDBRichText::GetRichTextStream()
{
    QString text;
    // The text comes from the first source that applies. An assigned handler settles it alone,
    // even when it leaves the text empty, and neither the notification nor the field is consulted.
    // Otherwise a listener may supply the text, and only if it stays empty is the data field
    // loaded.
    if (OnGetRichText) {
        OnGetRichText(this, text);
        SetRichText(text);
        return &RichTextStream();
    }
    TraParamList params;
    params.AddParam(QStringLiteral("Text"), daString, true);
    // The parameter points at the local variable, so what a listener assigns arrives in text. The
    // pointer is good only until this method returns, and a listener must not keep it.
    params.CreateValuePointer(0, &text);
    SendEventNotify(this, ppevGetText, &params);
    if (!text.isEmpty())
        SetRichText(text);
    else
        LoadRichText();
    return &RichTextStream();
}

void TppDBRichText::LoadRichText()
{
    // With AutoDisplay off or no valid field the document keeps its present content, and the
    // design control is not redrawn.
    if (!FAutoDisplay || !IsDataFieldValid())
        return;
    try {
        const QString text = GetDataPipeline()->GetFieldAsString(GetDataField());
        // Unchanged field text is not parsed again. Mail merge is the exception: merging has
        // replaced the tags in the document, so the same field text must be loaded once more to
        // bring them back, for instance when two records in a row hold the same letter.
        if (text != FRTFString || GetMailMerge()) {
            FRTFString = text;
            SetRichText(text);
        }
    } catch (const Exception&) {
        // A failed read does not stop the report: a message from the string resources is shown in
        // place of the field's text.
        SetRichText(ppLoadStr(414));
    }
    InvalidateDesignControl();
}

void TppDBRichText::SetAutoDisplay(bool aValue)
{
    // The field has to be set before LoadRichText is called, since that method returns at once
    // while AutoDisplay is off.
    FAutoDisplay = aValue;
    if (aValue) {
        LoadRichText();
    } else {
        RichTextStream().Clear();
        GetRichEdit()->Clear();
    }
    InvalidateDesignControl();
}

void TppDBRichText::SetDataField(const QString& aValue)
{
    inherited::SetDataField(aValue);
    LoadRichText();
    PropertyChange();
}

void TppDBRichText::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    // Reloads the displayed text in the designer when something is removed or the data changes.
    // While printing, the text is fetched through GetRichTextStream instead, and a component being
    // destroyed must not start another load.
    if ((aOperation == ppopRemove || aOperation == ppopDataChange) && Designing() && !Printing() &&
        !GetComponentState().Contains(csDestroying))
        LoadRichText();
}

// ---------------------------------------------------------------------------
// Adapters

namespace {

TClass ParagraphClass()
{
    return TppParaAttributes::ClassInfo();
}

TClass TextAttributesClass()
{
    return TTextAttributes::ClassInfo();
}

const std::vector<TAdapterName<TppCustomRichText>>& RichTextNames()
{
    using T = TppCustomRichText;
    // Each row holds a name, its type, the enumeration name or class where the type needs one, a
    // getter and a setter. An empty setter makes the entry read-only, as for StartCharPos and
    // Paragraph. Reading is not always passive: PlainText selects the whole document, and RichText
    // runs the loading path of the control.
    static const std::vector<TAdapterName<T>> names = {
        {"EndCharPos", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetEndCharPos()); }, {}},
        {"Paragraph", daClass, nullptr, ParagraphClass, [](T& t) { return TraValue(t.GetParagraph()); }, {}},
        {"PlainText", daString, nullptr, nullptr, [](T& t) { return TraValue(t.GetPlainText()); }, {}},
        {"RichText", daString, nullptr, nullptr, [](T& t) { return TraValue(t.GetRichText()); },
         [](T& t, const TraValue& v) { t.SetRichText(v.AsString()); }},
        {"RichTextStream", daClass, nullptr, ppMemoryStreamClass,
         [](T& t) { return TraValue(t.GetRichTextStream()); }, {}},
        {"RichTextStrings", daClass, nullptr, &TStrings::ClassInfo, [](T& t) { return TraValue(t.GetRichTextLines()); },
         {}},
        {"SelAttributes", daClass, nullptr, TextAttributesClass,
         [](T& t) { return TraValue(t.GetSelAttributes()); }, {}},
        {"SelLength", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetSelLength()); },
         [](T& t, const TraValue& v) { t.SetSelLength(static_cast<int32_t>(v.AsOrdinal())); }},
        {"SelStart", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetSelStart()); },
         [](T& t, const TraValue& v) { t.SetSelStart(static_cast<int32_t>(v.AsOrdinal())); }},
        {"SelText", daString, nullptr, nullptr, [](T& t) { return TraValue(t.GetSelText()); },
         [](T& t, const TraValue& v) { t.SetSelText(v.AsString()); }},
        {"StartCharPos", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetStartCharPos()); }, {}},
    };
    return names;
}

const std::vector<TAdapterEvent>& RichTextEvents()
{
    // The ids must be the ones that GetRichTextStream and DoOnMailMerge send, or a listener bound
    // by name would wait for a different event.
    static const std::vector<TAdapterEvent> events = {{"OnGetRichText", ppevGetText, true},
                                                      {"OnMailMerge", ppevMailMerge, false}};
    return events;
}

// A name added here also needs a branch in CallMethod, whose last else treats whatever is left as
// SaveToRTFStream. GetParams needs a look too, since it picks the parameters by the ending of the
// name.
const char* const RichTextMethods[] = {"FindText",        "LoadFromFile", "LoadFromRTFStream",
                                       "SaveToFile",      "SaveToRTFStream", "SelectAll"};

const char* FindRichTextMethod(const QString& aName)
{
    // Returns the spelling used in the table, not the caller's, so that GetParams and CallMethod
    // can compare the result exactly.
    for (const char* method : RichTextMethods)
        if (ppSameText(aName, QLatin1String(method)))
            return method;
    return nullptr;
}

QString ParamString(TraParamList* aParams, int32_t aIndex)
{
    TraValue value;
    aParams->GetParamValue(aIndex, &value);
    return value.AsString();
}

TStream& ParamStream(TraParamList* aParams, int32_t aIndex)
{
    TraValue value;
    aParams->GetParamValue(aIndex, &value);
    TStream* stream = value.AsStream();
    // Throws when the argument holds no stream, because a reference cannot stand for a missing
    // one. The stream still belongs to the caller.
    if (!stream)
        throw EInvalidOperation(QStringLiteral("TppCustomRichText: no stream was given to read or write"));
    return *stream;
}

int32_t CallFindText(TppCustomRichText& aRichText, TraParamList* aParams)
{
    // The indexes 0 to 4 follow the order in which GetParams adds the arguments. The sixth
    // parameter, at index 5, is the result and is filled in by CallMethod.
    TraValue values[5];
    for (int32_t i = 0; i < 5; ++i)
        aParams->GetParamValue(i, &values[i]);
    return aRichText.FindText(values[0].AsString(), static_cast<int32_t>(values[1].AsOrdinal()),
                              static_cast<int32_t>(values[2].AsOrdinal()), AsBool(values[3]), AsBool(values[4]));
}

const std::vector<TAdapterName<TppDBRichText>>& DBRichTextNames()
{
    using T = TppDBRichText;
    static const std::vector<TAdapterName<T>> names = {
        {"AutoDisplay", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetAutoDisplay()); },
         [](T& t, const TraValue& v) { t.SetAutoDisplay(AsBool(v)); }},
    };
    return names;
}

} // namespace

VELMIRA_CLASS_INFO(TraTppCustomRichTextRTTI, table) {}

TraTppCustomRichTextRTTI::TraTppCustomRichTextRTTI() : TraNamedRTTI(RichTextNames(), RichTextEvents()) {}

void TraTppCustomRichTextRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    // The constructor and this loop use the same table, so a row added there can be looked up and
    // is listed as well. Methods are not in that table and are added separately below.
    for (const auto& entry : RichTextNames())
        aPropList.AddProp(QLatin1String(entry.Name));
    for (const char* method : RichTextMethods)
        aPropList.AddMethod(QLatin1String(method));
}

TClass TraTppCustomRichTextRTTI::RefClass() const
{
    return TppCustomRichText::ClassInfo();
}

bool TraTppCustomRichTextRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    // Method names are tried before the property table, so a property with the same name as a
    // method would never be reached.
    if (const char* method = FindRichTextMethod(aPropName)) {
        const QString name = QLatin1String(method);
        // The second argument is true for the methods that take parameters; in this table only
        // SelectAll has none.
        aPropRec = MethodToRec(name, name != QLatin1String("SelectAll"));
        return true;
    }
    return TraNamedRTTI::GetPropRec(aClass, aPropName, aPropRec);
}

std::unique_ptr<TraParamList> TraTppCustomRichTextRTTI::GetParams(const QString& aMethodName) const
{
    auto params = std::make_unique<TraParamList>();
    if (ppSameText(aMethodName, QStringLiteral("OnGetRichText"))) {
        // Has to agree with the parameter that TppDBRichText::GetRichTextStream builds for its
        // notification: one string named Text at index 0.
        params->AddParam(QStringLiteral("Text"), daString, true);
        return params;
    }
    const char* method = FindRichTextMethod(aMethodName);
    if (!method)
        return inherited::GetParams(aMethodName);
    const QString name = QLatin1String(method);
    if (name == QLatin1String("FindText")) {
        params->AddParam(QStringLiteral("SearchStr"), daString, false, true);
        params->AddParam(QStringLiteral("StartPos"), daInteger);
        params->AddParam(QStringLiteral("Length"), daInteger);
        params->AddParam(QStringLiteral("WholeWord"), daBoolean);
        params->AddParam(QStringLiteral("MatchCase"), daBoolean);
        params->AddParam(QStringLiteral("Result"), daInteger);
    } else if (name.endsWith(QLatin1String("File"))) {
        params->AddParam(QStringLiteral("aFileName"), daString);
    } else if (name.endsWith(QLatin1String("Stream"))) {
        params->AddParam(QStringLiteral("aStream"), daClass, false, false, QString(), ppStreamClass());
    }
    return params;
}

bool TraTppCustomRichTextRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                                          TraParamList* aParams) const
{
    auto* richText = dynamic_cast<TppCustomRichText*>(aObject);
    const char* method = FindRichTextMethod(aMethodName);
    if (!richText || !method)
        return inherited::CallMethod(aObject, aMethodName, aGet, aParams);
    const QString name = QLatin1String(method);
    if (name == QLatin1String("SelectAll")) {
        richText->SelectAll();
        return true;
    }
    // The methods below need arguments, so a call without a list does nothing but still counts as
    // handled. SelectAll is dealt with above because it needs none.
    if (!aParams)
        return true;
    if (name == QLatin1String("FindText")) {
        aParams->SetParamValue(5, TraValue(CallFindText(*richText, aParams)));
    } else if (name == QLatin1String("LoadFromFile")) {
        richText->LoadFromFile(ParamString(aParams, 0));
    } else if (name == QLatin1String("SaveToFile")) {
        richText->SaveToFile(ParamString(aParams, 0));
    } else if (name == QLatin1String("LoadFromRTFStream")) {
        richText->LoadFromRTFStream(ParamStream(aParams, 0));
    } else {
        richText->SaveToRTFStream(ParamStream(aParams, 0));
    }
    return true;
}

VELMIRA_CLASS_INFO(TraTppDBRichTextRTTI, table) {}

TraTppDBRichTextRTTI::TraTppDBRichTextRTTI() : TraNamedRTTI(DBRichTextNames()) {}

TClass TraTppDBRichTextRTTI::RefClass() const
{
    return TppDBRichText::ClassInfo();
}

namespace {

const std::vector<TAdapterName<TppDrawRichText>>& DrawRichTextNames()
{
    using T = TppDrawRichText;
    static const std::vector<TAdapterName<T>> names = {
        {"Color", daEnum, "TColor", nullptr, [](T& t) { return TraValue(t.GetColor()); },
         [](T& t, const TraValue& v) { t.SetColor(static_cast<TColor>(v.AsOrdinal())); }},
    };
    return names;
}

} // namespace

VELMIRA_CLASS_INFO(TraTppDrawRichTextRTTI, table) {}

TraTppDrawRichTextRTTI::TraTppDrawRichTextRTTI() : TraNamedRTTI(DrawRichTextNames()) {}

void TraTppDrawRichTextRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    for (const auto& entry : DrawRichTextNames())
        aPropList.AddProp(QLatin1String(entry.Name));
}

TClass TraTppDrawRichTextRTTI::RefClass() const
{
    return TppDrawRichText::ClassInfo();
}

namespace {

// Screen pixels a point size takes, and back.
constexpr int32_t ScreenPixelsPerInch = 96;

void SetStyleFlag(TTextAttributes& aAttributes, TFontStyle aStyle, bool aOn)
{
    // The style set is read, changed and written back as a whole, so the other flags keep their
    // state. Changing the local set alone would not reach the attributes.
    TFontStyles styles = aAttributes.GetStyle();
    if (aOn)
        styles.Include(aStyle);
    else
        styles.Exclude(aStyle);
    aAttributes.SetStyle(styles);
}

TraValue StyleFlag(TTextAttributes& aAttributes, TFontStyle aStyle)
{
    return TraValue(aAttributes.GetStyle().Contains(aStyle));
}

const std::vector<TAdapterName<TTextAttributes>>& TextAttributesNames()
{
    using T = TTextAttributes;
    static const std::vector<TAdapterName<T>> names = {
        {"Bold", daBoolean, nullptr, nullptr, [](T& t) { return StyleFlag(t, fsBold); },
         [](T& t, const TraValue& v) { SetStyleFlag(t, fsBold, AsBool(v)); }},
        {"CharSet", daInteger, nullptr, nullptr, [](T& t) { return TraValue(static_cast<int32_t>(t.GetCharset())); },
         [](T& t, const TraValue& v) { t.SetCharset(static_cast<TFontCharset>(v.AsOrdinal())); }},
        {"Color", daEnum, "TColor", nullptr, [](T& t) { return TraValue(t.GetColor()); },
         [](T& t, const TraValue& v) { t.SetColor(static_cast<TColor>(v.AsOrdinal())); }},
        {"Height", daInteger, nullptr, nullptr,
         [](T& t) { return TraValue(MulDiv(t.GetSize(), ScreenPixelsPerInch, 72)); },
         [](T& t, const TraValue& v) {
             // Reverses the getter: a height of 16 sets 16 * 72 / 96 = 12 points, which reads back
             // as 12 * 96 / 72 = 16. Both steps give whole numbers, so some heights do not read
             // back unchanged. Height and Size set the same underlying value, and the later
             // assignment wins.
             t.SetSize(MulDiv(static_cast<int32_t>(v.AsOrdinal()), 72, ScreenPixelsPerInch));
         }},
        {"Italic", daBoolean, nullptr, nullptr, [](T& t) { return StyleFlag(t, fsItalic); },
         [](T& t, const TraValue& v) { SetStyleFlag(t, fsItalic, AsBool(v)); }},
        {"Name", daString, nullptr, nullptr, [](T& t) { return TraValue(t.GetName()); },
         [](T& t, const TraValue& v) { t.SetName(v.AsString()); }},
        {"Normal", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetStyle().Empty()); },
         [](T& t, const TraValue& v) {
             // Setting true removes every style flag at once; setting false leaves the style as it
             // is.
             if (AsBool(v))
                 t.SetStyle(TFontStyles());
         }},
        {"Protected", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetProtected()); },
         [](T& t, const TraValue& v) { t.SetProtected(AsBool(v)); }},
        {"Size", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetSize()); },
         [](T& t, const TraValue& v) { t.SetSize(static_cast<int32_t>(v.AsOrdinal())); }},
        {"Strikeout", daBoolean, nullptr, nullptr, [](T& t) { return StyleFlag(t, fsStrikeOut); },
         [](T& t, const TraValue& v) { SetStyleFlag(t, fsStrikeOut, AsBool(v)); }},
        {"Underline", daBoolean, nullptr, nullptr, [](T& t) { return StyleFlag(t, fsUnderline); },
         [](T& t, const TraValue& v) { SetStyleFlag(t, fsUnderline, AsBool(v)); }},
    };
    return names;
}

const std::vector<TAdapterName<TppParaAttributes>>& ParaAttributesNames()
{
    using T = TppParaAttributes;
    static const std::vector<TAdapterName<T>> names = {
        {"FirstIndent", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetFirstIndent()); },
         [](T& t, const TraValue& v) { t.SetFirstIndent(static_cast<int32_t>(v.AsOrdinal())); }},
        {"LeftIndent", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetLeftIndent()); },
         [](T& t, const TraValue& v) { t.SetLeftIndent(static_cast<int32_t>(v.AsOrdinal())); }},
        {"Numbering", daEnum, "TNumberingStyle", nullptr, [](T& t) { return TraValue(t.GetNumbering()); },
         [](T& t, const TraValue& v) { t.SetNumbering(static_cast<TNumberingStyle>(v.AsOrdinal())); }},
        {"RightIndent", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetRightIndent()); },
         [](T& t, const TraValue& v) { t.SetRightIndent(static_cast<int32_t>(v.AsOrdinal())); }},
        {"TextAlignment", daEnum, "TppTextAlignment", nullptr, [](T& t) { return TraValue(t.GetTextAlignment()); },
         [](T& t, const TraValue& v) { t.SetTextAlignment(static_cast<TppTextAlignment>(v.AsOrdinal())); }},
    };
    return names;
}

} // namespace

VELMIRA_CLASS_INFO(TraTTextAttributesRTTI, table) {}

TraTTextAttributesRTTI::TraTTextAttributesRTTI() : TraNamedRTTI(TextAttributesNames()) {}

void TraTTextAttributesRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    for (const auto& entry : TextAttributesNames())
        aPropList.AddProp(QLatin1String(entry.Name));
}

TClass TraTTextAttributesRTTI::RefClass() const
{
    return TTextAttributes::ClassInfo();
}

VELMIRA_CLASS_INFO(TraTppParaAttributesRTTI, table) {}

TraTppParaAttributesRTTI::TraTppParaAttributesRTTI() : TraNamedRTTI(ParaAttributesNames()) {}

void TraTppParaAttributesRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    for (const auto& entry : ParaAttributesNames())
        aPropList.AddProp(QLatin1String(entry.Name));
}

TClass TraTppParaAttributesRTTI::RefClass() const
{
    return TppParaAttributes::ClassInfo();
}

void RegisterRichTextClasses()
{
    // The lambda runs on the first call only, as a local static is initialised once, so repeated
    // calls from several places do not register a class twice.
    static const bool registered = [] {
        ppRegisterDrawRichTextClasses();
        RegisterClasses({TppRichText::ClassInfo(), TppDBRichText::ClassInfo()});
        RegisterRTTIClass(RTTIClass<TraTppCustomRichTextRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppDBRichTextRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppDrawRichTextRTTI>());
        RegisterRTTIClass(RTTIClass<TraTTextAttributesRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppParaAttributesRTTI>());
        // The Numbering row of the paragraph adapter refers to this enumeration by name, so the
        // name registered here has to match the one in that row.
        RegisterEnumType(QStringLiteral("TNumberingStyle"), TypeInfo<TNumberingStyle>());
        return true;
    }();
    (void)registered;
}
