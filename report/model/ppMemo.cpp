/*
 * Turns the text of a memo into wrapped lines, measures the space they take and hands them to a
 * draw command; a data-bound variant fetches the text from a pipeline field or an event first. The
 * text lives in FLines, whose change counter tells whether the joined string and the stream
 * derived from it are still current. Space calculation wraps into FPrintLines, and the draw
 * command is filled from those lines, so in a printed report the calculation has to come first.
 * FCharPos carries an overflowing text from one page to the next and is saved with the per-page
 * record.
 */
#include "report/model/ppMemo.h"

#include "platform/core/ComponentStream.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPlainText.h"
#include "report/foundation/ppPrintr.h"
#include "report/foundation/ppRTTINames.h"
#include "report/foundation/ppUnits.h"
#include "report/foundation/ppUtils.h"
#include "report/model/ppDB.h"

namespace {

// The wrap position fills bytes 12 to 15, the last ones of this record.
constexpr int32_t MemoRecordSize = 16;
// Leaves room after the memo's 16 bytes for the flags at offsets 16 and 17.
constexpr int32_t DBMemoRecordSize = 20;

} // namespace

// ---------------------------------------------------------------------------
// TppCustomMemo

VELMIRA_CLASS_INFO(TppCustomMemo, table)
{
    using M = TppCustomMemo;
    table.Property("Anchors", &M::GetAnchors, &M::SetAnchors).Default(TppAnchors{atLeft, atTop});
    table.Property("Border", &M::GetBorder, &M::SetBorder);
    table.Property("BottomOffset", &M::GetBottomOffset, &M::SetBottomOffset).Stored(false);
    table.Property("CharWrap", &M::GetCharWrap, &M::SetCharWrap).Default(false);
    table.Property("Color", &M::GetColor, &M::SetColor).Default(TColor(0xFFFFFF)).TypeName("TColor");
    table.Property("Font", &M::GetFont, &M::SetFont);
    table.Property("ForceJustifyLastLine", &M::GetForceJustifyLastLine, &M::SetForceJustifyLastLine)
        .Default(false);
    table.Property("Height", &M::GetHeight, &M::SetHeight).Stored(false);
    // Leading is expressed in the current units and is not stored; the unit-free value travels as
    // mmLeading, see DefineProperties.
    table.Property("Leading", &M::GetLeading, &M::SetLeading).Stored(false);
    table.Property("Left", &M::GetLeft, &M::SetLeft).Stored(false);
    table.Property("MinHeight", &M::GetMinHeight, &M::SetMinHeight).Stored(false);
    table.Property("OnDrawCommandClick", &M::OnDrawCommandClick, &M::OnDrawCommandClick).TypeName("TppDrawCommandEvent");
    table.Property("OnDrawCommandCreate", &M::OnDrawCommandCreate, &M::OnDrawCommandCreate).TypeName("TppDrawCommandEvent");
    table.Property("OverFlowOffset", &M::GetOverFlowOffset, &M::SetOverFlowOffset).Stored(false);
    table.Property("RemoveEmptyLines", &M::GetRemoveEmptyLines, &M::SetRemoveEmptyLines).Default(false);
    table.Property("ReprintOnOverFlow", &M::GetReprintOnOverFlow, &M::SetReprintOnOverFlow).Default(false);
    table.Property("Save", &M::GetSave, &M::SetSave).Default(false);
    table.Property("SaveLength", &M::GetSaveLength, &M::SetSaveLength).Default(0);
    table.Property("SaveOrder", &M::GetSaveOrder, &M::SetSaveOrder).Default(-1);
    table.Property("TabStopPositions", &M::GetTabStopPositions, &M::SetTabStopPositions);
    table.Property("TextAlignment", &M::GetTextAlignment, &M::SetTextAlignment).Default(taLeftJustified);
    table.Property("Top", &M::GetTop, &M::SetTop).Stored(false);
    table.Property("Transparent", &M::GetTransparent, &M::SetTransparent).Default(false);
    table.Property("VerticalAlignment", &M::GetVerticalAlignment, &M::SetVerticalAlignment).Default(avTop);
    table.Property("Visible", &M::GetVisible, &M::SetVisible).Default(true);
    table.Property("Width", &M::GetWidth, &M::SetWidth).Stored(false);
}

TppCustomMemo::TppCustomMemo(TComponent* aOwner)
    : TppStretchable(aOwner), FLines(std::make_unique<TStrings>()),
      FGetTabStopPositions(std::make_unique<TStrings>()), FMemoStream(std::make_unique<TMemoryStream>()),
      FPrintLines(std::make_unique<TStrings>()), FTabStopPositions(std::make_unique<TStrings>())
{
    SetCacheRecordSize(MemoRecordSize);
    SetDrawCommandClass(TppDrawText::ClassInfo());
    // A change to the lines only raises the counter. The cached text and stream each remember the
    // count they were built at and are rebuilt when next asked for, so code that edits FLines has
    // no cache to clear.
    FLines->OnChange = [this](TStringList*) { ++FLinesChanges; };
}

TppCustomMemo::~TppCustomMemo() = default;

// ---- Text

QString TppCustomMemo::LinesText()
{
    // Called for its loading, not its result: a data-bound memo may replace the lines here, and
    // joining them earlier would return the previous text.
    GetLines();
    return JoinedLines();
}

QString TppCustomMemo::JoinedLines()
{
    // Joins the lines once per change; repeated reads share the cached string.
    if (FLinesTextAt != FLinesChanges) {
        FLinesText = FLines->GetText();
        FLinesTextAt = FLinesChanges;
    }
    return FLinesText;
}

// Replaces the lines only if the source text differs or the lines were edited since the last call.
// Such an edit raises the counter past FLinesSourceAt, so even an identical text is then set
// again.
void TppCustomMemo::SetLinesText(const QString& aText)
{
    // The same text again (a field's value is one string until it changes)
    // is found without comparing it character by character.
    if (FLinesSourceAt == FLinesChanges && (FLinesSource.isSharedWith(aText) || FLinesSource == aText))
        return;
    FLines->SetText(aText);
    FLinesSource = aText;
    // Read after SetText, which itself raises the counter; a count taken before it would be
    // outdated at once and the shortcut above would not apply.
    FLinesSourceAt = FLinesChanges;
}

TStrings* TppCustomMemo::GetLines()
{
    LoadMemo();
    return FLines.get();
}

void TppCustomMemo::SetLines(TStrings* aValue)
{
    // The stream is refilled from the assigned lines before the designer is told to redraw. Change
    // notices and the reset are left to TppMemo::SetLines.
    FLines->Assign(aValue);
    LoadMemo();
    LinesChanged();
}

TMemoryStream* TppCustomMemo::GetMemoStream()
{
    // Brings the lines up to date before the forced refill below copies them.
    LoadMemo();
    // Whoever reads the stream gets the text whole, whatever was done to
    // the stream since it was filled.
    FMemoStreamAt = UINT64_MAX;
    FillMemoStream();
    return FMemoStream.get();
}

void TppCustomMemo::LoadMemo()
{
    FillMemoStream();
}

// The text as UTF-16 code units, without terminator.
void TppCustomMemo::FillMemoStream()
{
    // With the text unchanged the bytes are kept and only the position goes back to the start, so
    // a reader begins at 0 on either path.
    if (FMemoStreamAt == FLinesChanges) {
        FMemoStream->Seek(0, soBeginning);
        return;
    }
    const QString text = JoinedLines();
    FMemoStream->Clear();
    // An empty text leaves an empty stream. Otherwise two bytes are written per code unit: "abc"
    // gives 6 bytes, and a character outside the basic plane takes 4.
    if (!text.isEmpty())
        FMemoStream->WriteBuffer(text.utf16(), text.size() * static_cast<int64_t>(sizeof(char16_t)));
    FMemoStream->Seek(0, soBeginning);
    FMemoStreamAt = FLinesChanges;
}

QString TppCustomMemo::GetText()
{
    return LinesText();
}

void TppCustomMemo::SetText(const QString& aValue)
{
    // Compares with the lines as they stand, without triggering a load first.
    if (aValue == FLines->GetText())
        return;
    FLines->SetText(aValue);
    LoadMemo();
    LinesChanged();
}

void TppCustomMemo::LinesChanged()
{
    InvalidateDesignControl();
}

// ---- Settings

void TppCustomMemo::SetCharWrap(bool aValue)
{
    if (aValue == FCharWrap)
        return;
    // Announced while the field still holds the old value; the redraw, the change notice and the
    // reset follow once the new one is in place.
    BeforePropertyChange(QStringLiteral("CharWrap"));
    FCharWrap = aValue;
    InvalidateDesignControl();
    PropertyChange();
    Reset();
}

float TppCustomMemo::GetLeading() const
{
    return FromMMThousandths(FLeading, GetUnits(), pprtVertical);
}

void TppCustomMemo::SetLeading(float aValue)
{
    // During reading the number is kept as it stands, because its unit depends on the version of
    // the stream; Convert turns it into thousandths of a millimetre for the older ones. Converting
    // here as well would scale it twice.
    if (Reading()) {
        FLeading = static_cast<int32_t>(aValue);
        return;
    }
    BeforePropertyChange(QStringLiteral("Leading"));
    FLeading = ToMMThousandths(aValue, GetUnits(), pprtVertical);
    InvalidateDesignControl();
    PropertyChange();
    Reset();
}

int32_t TppCustomMemo::GetspLeading() const
{
    // The cast cuts off any fraction, so 3.9 pixels are reported as 3.
    return static_cast<int32_t>(ppFromMMThousandths(FLeading, utScreenPixels, pprtHorizontal));
}

TStrings* TppCustomMemo::GetTabStopPositions()
{
    // The list has three forms. While loading, the stored list itself is returned, so that what
    // the reader adds lands in it directly.
    if (ReadingOrLoading())
        return FTabStopPositions.get();
    // For writing, the stored thousandths go out in a copy with a dot as decimal separator,
    // independent of the regional settings.
    if (GetComponentState().Contains(csWriting)) {
        CopyStoredTabStops(*FGetTabStopPositions);
        return FGetTabStopPositions.get();
    }
    // For other callers the list is rebuilt in the current units on each call. Editing it does not
    // change the memo; a changed list has to be passed to SetTabStopPositions.
    FGetTabStopPositions->Clear();
    for (int i = 0; i < FTabStopPositions->GetCount(); ++i) {
        int32_t position = 0;
        ppTryStrToThousandths(FTabStopPositions->GetStrings(i), position);
        const float value = FromMMThousandths(position, GetUnits(), pprtHorizontal);
        FGetTabStopPositions->Add(FloatToStrF(value, ffGeneral, 7, 0));
    }
    return FGetTabStopPositions.get();
}

void TppCustomMemo::CopyStoredTabStops(TStrings& aTarget) const
{
    aTarget.Assign(FTabStopPositions.get());
    ppDecimalSeparatorToDot(aTarget);
}

void TppCustomMemo::SetTabStopPositions(TStrings* aValue)
{
    BeforePropertyChange(QStringLiteral("TabStopPositions"));
    FTabStopPositions->Assign(aValue);
    // Loaded stops are already in stored form and must not be converted from the current units.
    if (ReadingOrLoading())
        return;
    TStrings converted;
    for (int i = 0; i < FTabStopPositions->GetCount(); ++i) {
        // A stop that is not a number becomes 0 instead of being dropped, so the list keeps its
        // length and order.
        Extended value = 0;
        if (!TryStrToFloat(FTabStopPositions->GetStrings(i).trimmed(), value))
            value = 0;
        converted.Add(QString::number(ToMMThousandths(static_cast<float>(value), GetUnits(), pprtHorizontal)));
    }
    // From here the list holds whole thousandths of a millimetre: with millimetres as units,
    // "12.5" is kept as "12500".
    FTabStopPositions->Assign(&converted);
    InvalidateDesignControl();
    PropertyChange();
    Reset();
}

void TppCustomMemo::SetVerticalAlignment(TppAlignVerticalType aValue)
{
    // A stretching memo is as high as its text and stays aligned to the top, so another alignment
    // is refused until stretching is switched off.
    if (aValue == FVerticalAlignment || GetStretch())
        return;
    FVerticalAlignment = aValue;
    InvalidateDesignControl();
    PropertyChange();
}

void TppCustomMemo::SetStretch(bool aValue)
{
    // Written to the field directly, since SetVerticalAlignment refuses changes while the memo
    // already stretches. Switching stretching off later leaves the alignment at the top.
    if (aValue)
        FVerticalAlignment = avTop;
    inherited::SetStretch(aValue);
}

void TppCustomMemo::FontChanged()
{
    inherited::FontChanged();
    // Only a stretching memo takes its height from the font's line height, so only there does a
    // new font call for a reset.
    if (GetStretch())
        Reset();
}

// ---- Generation

void TppCustomMemo::Init()
{
    inherited::Init();
    // A new run starts at the beginning of the text, even if the last one ended in the middle of
    // an overflow.
    FCharPos = 0;
}

// Fills FPrintLines from aCharPos onwards and moves aCharPos to where the wrapping stopped.
// Passing FCharPos continues a text across pages; passing a local zero wraps it from the start
// each time.
void TppCustomMemo::WrapInto(const TppRect& aRect, const QString& aText, int32_t& aCharPos)
{
    TppPlainText::WordWrap(aText, aRect, GetTextAlignment(), false, GetFont(), FCharWrap, FLeading,
                           FTabStopPositions.get(), GetPrinter(), aCharPos, FPrintLines.get());
}

void TppCustomMemo::CalcSpaceUsed()
{
    // Stretching applies to generated output only; in the designer the memo keeps the height it
    // was drawn with.
    const bool stretch = !(Designing() && !Printing()) && GetStretch() && CanStretch();
    if (!stretch) {
        FCharPos = 0;
        // The stop position is thrown away: a memo of fixed height shows what fits, reports its
        // full height as used and does not continue on the next page.
        int32_t charPos = 0;
        WrapInto(GetPrintPosRect(), LinesText(), charPos);
        SetSpaceUsed(GetmmHeight());
        SetOverFlow(false);
        return;
    }
    CalcStretchedSpace();
}

// Where not one line fits, the text continues later from where it stands:
// starting it over would print its beginning a second time.
void TppCustomMemo::CalcStretchedSpace()
{
    const QString text = LinesText();
    const int32_t length = static_cast<int32_t>(text.size());
    // Kept so that the attempt can be undone if the text is to stay together.
    const int32_t startPos = FCharPos;
    WrapInto(GetPrintPosRect(), text, FCharPos);
    int32_t lineHeight = 0;
    // Called for lineHeight alone, which the used space is built from; the number of lines that
    // would fit is ignored.
    TppPlainText::MaxLinesFit(GetFont(), FLeading, 0, GetPrinter(), lineHeight);
    const int32_t lines = FPrintLines->GetCount();
    // The wrapping reports a finished text either by a position at or past the end or by -1. A
    // text of 500 characters that stops at 320 is unfinished: overflow is set and the next call
    // goes on from 320.
    if (FCharPos >= length || FCharPos == -1) {
        SetOverFlow(false);
        // With no lines the used space is left as it was.
        if (lines > 0)
            SetSpaceUsed(lines * lineHeight);
        // Rewound so that the memo prints its next text from the beginning.
        FCharPos = 0;
        SetKeptTogether(false);
        return;
    }
    SetOverFlow(true);
    SetSpaceUsed(lines * lineHeight);
    // Undoes the attempt: no space is used, no lines are left to draw, and the position returns to
    // where this call began, so the same part is wrapped again later. Overflow stays set, which
    // marks the text as still to come.
    if (CanKeepTogether()) {
        SetSpaceUsed(0);
        SetKeptTogether(true);
        FCharPos = startPos;
        FPrintLines->Clear();
    }
}

void TppCustomMemo::RemoveEmptyPrintLines()
{
    // Runs backwards because a deletion shifts the lines after it; going forwards would skip the
    // line that follows a deleted one.
    for (int i = FPrintLines->GetCount() - 1; i >= 0; --i) {
        const QString line = FPrintLines->GetStrings(i);
        // A line may consist of nothing but its carriage return, which also counts as empty; one
        // holding blanks stays.
        if (line.isEmpty() || line == QLatin1String("\r"))
            FPrintLines->Delete(i);
    }
}

void TppCustomMemo::PropertiesToDrawCommand(TppDrawCommand* aDrawCommand)
{
    inherited::PropertiesToDrawCommand(aDrawCommand);
    auto* text = dynamic_cast<TppDrawText*>(aDrawCommand);
    // A command of another class gets the inherited properties only.
    if (!text)
        return;
    // In the designer the lines are wrapped here, at the moment of drawing. When printing,
    // FPrintLines already holds this page's part, and wrapping again would move FCharPos on.
    if (Designing() && !Printing())
        CalcSpaceUsed();
    const TppRect& rect = GetPrintPosRect();
    text->SetAlignment(GetAlignment());
    text->SetColor(GetColor());
    text->SetDataType(dtMemo);
    text->SetLeft(rect.Left);
    text->SetTop(rect.Top);
    text->SetWidth(rect.Right - rect.Left);
    // The space used, not the designed height: for a stretched memo this is the height of the
    // lines on this page.
    text->SetHeight(GetSpaceUsed());
    text->SetFont(GetFont());
    text->SetTextAlignment(GetTextAlignment());
    text->SetForceJustifyLastLine(GetForceJustifyLastLine());
    text->SetIsMemo(true);
    text->SetLeading(FLeading);
    text->SetTransparent(GetTransparent());
    text->SetWordWrap(true);
    CopyStoredTabStops(*text->GetTabStopPositions());
    text->SetVerticalAlignment(FVerticalAlignment);
    // Has to come before the two calls below, which both take their text from FPrintLines.
    if (FRemoveEmptyLines)
        RemoveEmptyPrintLines();
    text->SetWrappedText(FPrintLines.get());
    text->SetText(FPrintLines->GetText());
    // Tests the command's own text and stops, so both must have been set above. Stops defined by
    // the user take precedence over the fallback.
    if (text->GetText().contains(u'\t') && text->GetTabStopPositions()->GetCount() == 0) {
        // One stop: tabs every eight average characters of the font.
        const TppMeasuringCanvas measuring(nullptr, GetFont());
        // With an average character 6 pixels wide the stop lies 48 pixels in; it is then stored in
        // thousandths of a millimetre like the others.
        const int32_t eight = 8 * measuring.Canvas().GetTextMetrics().tmAveCharWidth;
        const int32_t stop = ppToMMThousandths(static_cast<float>(eight), utScreenPixels, pprtHorizontal);
        text->GetTabStopPositions()->Add(QString::number(stop));
    }
}

// ---- Per-page state

void TppCustomMemo::WriteRecordFields(uint8_t* aRecord)
{
    inherited::WriteRecordFields(aRecord);
    ppPutRecordFlag(aRecord, 2, GetKeptTogether());
    // Where the text stands belongs to the page: with it restored, a page can be generated again
    // without starting the memo over. Offsets here and in ReadRecordFields have to agree.
    ppPutRecordInt(aRecord, 12, FCharPos);
}

void TppCustomMemo::ReadRecordFields(const uint8_t* aRecord)
{
    inherited::ReadRecordFields(aRecord);
    SetKeptTogether(aRecord[2] != 0);
    FCharPos = ppGetRecordInt(aRecord, 12);
}

// ---- Streaming

void TppCustomMemo::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    // Null when there is no ancestor or it is not a memo; the leading is then written. Otherwise
    // it is written only if it differs from the ancestor's.
    auto* ancestor = dynamic_cast<TppCustomMemo*>(aFiler->GetAncestor());
    aFiler->DefineProperty(
        QStringLiteral("mmLeading"), [this](TReader* r) { FLeading = ppReadRoundedInteger(r); },
        [this](TWriter* w) { w->WriteInteger(FLeading); }, !ancestor || ancestor->FLeading != FLeading);
    // Read and dropped, and not written, so that streams which still carry the value can be
    // loaded.
    aFiler->DefineProperty(QStringLiteral("Position"), [](TReader* r) { r->ReadInteger(); }, nullptr, false);
}

void TppCustomMemo::Convert(int32_t aVersionNo)
{
    inherited::Convert(aVersionNo);
    // Streams before version 3000 hold the leading in screen pixels. SetLeading has kept that
    // number unconverted, so a streamed 3 is still a plain 3 when it arrives here.
    if (aVersionNo < 3000)
        FLeading = ppToMMThousandths(static_cast<float>(FLeading), utScreenPixels, pprtHorizontal);
}

// ---------------------------------------------------------------------------
// TppMemo

VELMIRA_CLASS_INFO(TppMemo, table)
{
    table.Property("Caption", &TppMemo::GetCaption, &TppMemo::SetCaption);
    table.Property("Lines", &TppMemo::GetLines, &TppMemo::SetLines);
}

TppMemo::TppMemo(TComponent* aOwner) : TppCustomMemo(aOwner)
{
    SetDefaultPropName(QStringLiteral("Caption"));
    SetDefaultPropEditType(etAutoEdit);
}

void TppMemo::SetLines(TStrings* aValue)
{
    // Surrounds the inherited assignment with the change notices and ends with a reset, since new
    // lines make earlier wrapping positions meaningless.
    BeforePropertyChange(QStringLiteral("Lines"));
    inherited::SetLines(aValue);
    PropertyChange();
    Reset();
}

// ---------------------------------------------------------------------------
// TppDBMemo

VELMIRA_CLASS_INFO(TppDBMemo, table)
{
    using M = TppDBMemo;
    table.Property("AutoDisplay", &M::GetAutoDisplay, &M::SetAutoDisplay).Default(true);
    table.Property("DataField", &M::GetDataField, &M::SetDataField);
    table.Property("DataPipeline", &M::GetDataPipeline, &M::SetDataPipeline);
    table.Property("OnGetMemo", &M::OnGetMemo, &M::OnGetMemo).TypeName("TppMemoEvent");
    table.Property("ParentDataPipeline", &M::GetParentDataPipeline, &M::SetParentDataPipeline).Default(true);
    table.Property("ResetGroup", &M::GetResetGroup, &M::SetResetGroup);
    table.Property("SuppressRepeatedValues", &M::GetSuppressRepeatedValues, &M::SetSuppressRepeatedValues)
        .Default(false);
}

TppDBMemo::TppDBMemo(TComponent* aOwner) : TppCustomMemo(aOwner)
{
    // Replaces the smaller size set by the base constructor, as this class adds flags past its
    // end.
    SetCacheRecordSize(DBMemoRecordSize);
    SetDefaultPropName(QStringLiteral("DataField"));
    SetDefaultPropEditType(etFieldList);
}

void TppDBMemo::DoOnGetMemo()
{
    // Handlers run only while printing; in the designer a memo filled by a handler stays empty.
    if (!Printing())
        return;
    // The handler gets FLines itself, so what it adds is the memo's text without any copying back.
    if (OnGetMemo)
        OnGetMemo(this, FLines.get());
    TraParamList params;
    // Event listeners receive the same list through a parameter. It is passed by address, so this
    // variable has to live until SendEventNotify returns.
    TObject* lines = FLines.get();
    params.AddParam(QStringLiteral("Lines"), daClass, false, false, QString(), TStrings::ClassInfo());
    params.CreateValuePointer(0, &lines);
    SendEventNotify(this, ppevGetMemo, &params);
}

// Refreshes the lines from the handler or the field. Reading the lines, the text or the stream
// comes through here, so a handler can run several times for one printed value and should give the
// same lines each time.
void TppDBMemo::LoadMemo()
{
    const bool handled = OnGetMemo || IsActiveNotify(ppevGetMemo);
    // With automatic display off and nobody to supply the text, the lines stay as they are.
    if (!FAutoDisplay && !handled)
        return;
    if (TppDataPipeline* pipeline = GetDataPipeline())
        FCaption = pipeline->FieldAliasForFieldName(GetDataField());
    if (handled) {
        // The handler starts from an empty list; otherwise its lines would be added to those of
        // the previous record.
        FLines->Clear();
        DoOnGetMemo();
    } else if (IsDataFieldValid()) {
        // An unchanged field value is recognised in SetLinesText, which keeps these frequent loads
        // cheap.
        SetLinesText(GetDataPipeline()->GetFieldAsString(GetDataField()));
    } else {
        FLines->Clear();
    }
    // Comes last because it copies the finished lines into the stream.
    inherited::LoadMemo();
}

void TppDBMemo::SetDataField(const QString& aValue)
{
    inherited::SetDataField(aValue);
    LoadMemo();
    PropertyChange();
}

void TppDBMemo::SetSuppressRepeatedValues(bool aValue)
{
    FSuppressRepeatedValues = aValue;
    // Suppression depends on the engine's traversal event, which triggers Compute, so the memo
    // listens for it only while the option is on.
    TppEvents events = GetEventNotifies();
    if (aValue)
        events.Include(static_cast<uint8_t>(ppevTraversal));
    else
        events.Exclude(static_cast<uint8_t>(ppevTraversal));
    SetEventNotifies(events);
    Reset();
    PropertyChange();
}

void TppDBMemo::ClearValues()
{
    FAlreadyPrinted = false;
    FPriorValue.clear();
    FPriorValueSame = false;
}

void TppDBMemo::Init()
{
    inherited::Init();
    ClearValues();
    if (!FSuppressRepeatedValues)
        return;
    // Listening for the event is not enough by itself: the memo also has to be registered with the
    // engine that sends it.
    if (TppCustomReport* report = GetReport())
        if (TppCustomEngine* engine = report->GetEngine())
            engine->AddEventNotify(this);
}

void TppDBMemo::Clear()
{
    inherited::Clear();
    ClearValues();
}

void TppDBMemo::CheckPriorValue()
{
    const QString text = GetText();
    // A pending reset makes the value count as new even if it is equal. Without one, the values A,
    // A, B set the flag to false, true, false.
    if (GetResetOnCompute() || text != FPriorValue) {
        FPriorValue = text;
        FPriorValueSame = false;
    } else {
        FPriorValueSame = true;
    }
}

void TppDBMemo::Compute()
{
    CheckPriorValue();
    // Cleared after the check, which still needs to see it.
    SetResetOnCompute(false);
}

void TppDBMemo::EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams)
{
    inherited::EventNotify(aCommunicator, aEventID, aParams);
    if (!aCommunicator)
        return;
    TppCustomReport* report = GetReport();
    // Traversal counts only when it comes from this report's own engine. After a break of the
    // reset group the remembered value is forgotten, so the next group prints its first value even
    // if it repeats the last one.
    if (aEventID == ppevTraversal && report && aCommunicator == report->GetEngine())
        Compute();
    else if (aEventID == ppevGroupAfterBreak && aCommunicator == GetResetGroup())
        Clear();
}

void TppDBMemo::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    // Keeps the designer's display in step with a removed or changed source. A memo being
    // destroyed must not load again.
    if ((aOperation == ppopRemove || aOperation == ppopDataChange) && Designing() && !Printing() &&
        !GetComponentState().Contains(csDestroying))
        LoadMemo();
}

void TppDBMemo::CalcSpaceUsed()
{
    if (!FSuppressRepeatedValues) {
        inherited::CalcSpaceUsed();
        return;
    }
    TppDataPipeline* pipeline = GetDataPipeline();
    // The first record prints once even if its value counts as a repeat, as an empty text does
    // against the empty prior value left by ClearValues.
    const bool first = pipeline && pipeline->GetState().Contains(ppdaFirstRecord) && !FAlreadyPrinted;
    // Decided before CheckPriorValue below, which finds the value just handled equal to the
    // remembered one and would mark it as a repeat before it was printed.
    const bool print = !FPriorValueSame || first;
    if (print) {
        FAlreadyPrinted = true;
    } else {
        // A repeated value takes no room and draws nothing.
        SetSpaceUsed(0);
        SetDrawComponent(false);
    }
    CheckPriorValue();
    if (print)
        inherited::CalcSpaceUsed();
}

void TppDBMemo::WriteRecordFields(uint8_t* aRecord)
{
    inherited::WriteRecordFields(aRecord);
    // Byte 10 lies inside the inherited record, between the memo's own fields at 2 and 12; the
    // other two flags use the added bytes.
    ppPutRecordFlag(aRecord, 10, FAlreadyPrinted);
    ppPutRecordFlag(aRecord, 16, FPriorValueSame);
    ppPutRecordFlag(aRecord, 17, GetResetOnCompute());
}

void TppDBMemo::ReadRecordFields(const uint8_t* aRecord)
{
    inherited::ReadRecordFields(aRecord);
    FAlreadyPrinted = aRecord[10] != 0;
    FPriorValueSame = aRecord[16] != 0;
    SetResetOnCompute(aRecord[17] != 0);
    // The prior value is not part of the record, as a text has no fixed size; it is taken from the
    // memo's current text instead.
    FPriorValue = GetText();
}

// ---------------------------------------------------------------------------
// Adapters

namespace {

TClass StringsClass()
{
    return TStrings::ClassInfo();
}

const std::vector<TAdapterName<TppCustomMemo>>& MemoNames()
{
    using T = TppCustomMemo;
    // An entry gives name, type, type name, class, getter and setter. Those with an empty setter,
    // such as MemoStream and PrintLines, can be read but not assigned.
    static const std::vector<TAdapterName<T>> names = {
        {"CharWrap", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetCharWrap()); },
         [](T& t, const TraValue& v) { t.SetCharWrap(AsBool(v)); }},
        {"Color", daEnum, "TColor", nullptr, [](T& t) { return TraValue(t.GetColor()); },
         [](T& t, const TraValue& v) { t.SetColor(static_cast<TColor>(v.AsOrdinal())); }},
        {"Leading", daSingle, nullptr, nullptr, [](T& t) { return TraValue(t.GetLeading()); },
         [](T& t, const TraValue& v) { t.SetLeading(static_cast<float>(v.AsFloat())); }},
        {"Lines", daClass, nullptr, StringsClass, [](T& t) { return TraValue(t.GetLines()); },
         [](T& t, const TraValue& v) { t.SetLines(dynamic_cast<TStrings*>(v.AsObject())); }},
        {"MemoStream", daClass, nullptr, ppMemoryStreamClass, [](T& t) { return TraValue(t.GetMemoStream()); },
         {}},
        {"mmLeading", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetmmLeading()); }, {}},
        {"spLeading", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetspLeading()); }, {}},
        {"PrintLines", daClass, nullptr, StringsClass, [](T& t) { return TraValue(t.GetPrintLines()); }, {}},
        {"TabStopPositions", daClass, nullptr, StringsClass, [](T& t) { return TraValue(t.GetTabStopPositions()); },
         [](T& t, const TraValue& v) { t.SetTabStopPositions(dynamic_cast<TStrings*>(v.AsObject())); }},
        {"Text", daString, nullptr, nullptr, [](T& t) { return TraValue(t.GetText()); },
         [](T& t, const TraValue& v) { t.SetText(v.AsString()); }},
    };
    return names;
}

const std::vector<TAdapterName<TppDBMemo>>& DBMemoNames()
{
    using T = TppDBMemo;
    static const std::vector<TAdapterName<T>> names = {
        {"AutoDisplay", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetAutoDisplay()); },
         [](T& t, const TraValue& v) { t.SetAutoDisplay(AsBool(v)); }},
    };
    return names;
}

const std::vector<TAdapterEvent>& DBMemoEvents()
{
    static const std::vector<TAdapterEvent> events = {{"OnGetMemo", ppevGetMemo, true}};
    return events;
}

} // namespace

VELMIRA_CLASS_INFO(TraTppCustomMemoRTTI, table) {}

TraTppCustomMemoRTTI::TraTppCustomMemoRTTI() : TraNamedRTTI(MemoNames()) {}

void TraTppCustomMemoRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    // Text has no entry in the property table of TppCustomMemo, so it is added to the list by
    // hand.
    aPropList.AddProp(QStringLiteral("Text"));
}

TClass TraTppCustomMemoRTTI::RefClass() const
{
    return TppCustomMemo::ClassInfo();
}

VELMIRA_CLASS_INFO(TraTppDBMemoRTTI, table) {}

TraTppDBMemoRTTI::TraTppDBMemoRTTI() : TraNamedRTTI(DBMemoNames(), DBMemoEvents()) {}

TClass TraTppDBMemoRTTI::RefClass() const
{
    return TppDBMemo::ClassInfo();
}

std::unique_ptr<TraParamList> TraTppDBMemoRTTI::GetParams(const QString& aMethodName) const
{
    // Names other than this class's own event are left to the inherited lookup.
    if (!FindEvent(DBMemoEvents(), aMethodName))
        return inherited::GetParams(aMethodName);
    auto params = std::make_unique<TraParamList>();
    // Has to describe the same parameter that DoOnGetMemo sends.
    params->AddParam(QStringLiteral("Lines"), daClass, false, false, QString(), TStrings::ClassInfo());
    return params;
}

void RegisterMemoClasses()
{
    // The initialiser of a local static runs once, so repeated calls do not register the classes
    // again.
    static const bool registered = [] {
        RegisterClasses({TppMemo::ClassInfo(), TppDBMemo::ClassInfo()});
        RegisterRTTIClass(RTTIClass<TraTppCustomMemoRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppDBMemoRTTI>());
        return true;
    }();
    (void)registered;
}
