/*
 * Gives the printed objects of a report their common ground: bounds, appearance, text, the link to
 * a data field, the print cycle and the stored form. Bounds are kept as whole thousandths of a
 * millimetre, and the unit and screen-pixel views convert to and from them. Many setters follow
 * one path: announce the change, store it, refresh the design surface, report it and reset. In a
 * run, BeforePrint clears the page's state, Print builds a draw command from the properties and
 * hands it to the page, and AfterPrint ends the drawing once generation is complete. The adapter
 * at the end offers properties and events by name.
 */
#include "report/model/ppPrnabl.h"

#include "platform/core/ComponentStream.h"
#include "platform/graphics/Graphics.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppHReaderUtils.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppPrintr.h"
#include "report/foundation/ppRTTINames.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUnits.h"
#include "report/foundation/ppUtils.h"
#include "report/model/ppDB.h"

#include <algorithm>
#include <cmath>

VELMIRA_CLASS_INFO(TppPrintable, table)
{
    table.Property("OnPrint", &TppPrintable::OnPrint, &TppPrintable::OnPrint).TypeName("TNotifyEvent");
}

TppPrintable::TppPrintable(TComponent* aOwner) : TppCacheable(aOwner)
{
    FBorder = std::make_unique<TppBorder>(this);
    FBorder->OnChange = [this](TObject*) { BorderChanged(); };
    FFont = std::make_unique<TppFont>();
    FFont->SetColor(clBlack);
    // Attached after the colour is set, so that construction does not already call FontChanged.
    FFont->OnChange = [this](TObject*) { FontChanged(); };
    // The starting size is 65 by 17 screen pixels, written straight to the fields, so no bounds
    // notice goes out from a half-built object.
    FHeight = ppToMMThousandths(17, utScreenPixels, pprtVertical);
    FWidth = ppToMMThousandths(65, utScreenPixels, pprtHorizontal);
}

TppPrintable::~TppPrintable()
{
    // Ends the notices asked for in SetDataPipeline. The pipeline itself is not owned and lives
    // on.
    if (FDataPipeline)
        RemoveNotify(FDataPipeline);
}

bool TppPrintable::Designing() const
{
    return GetDesignState().Contains(pppcDesigning);
}

bool TppPrintable::Reading() const
{
    return GetComponentState().Contains(csReading);
}

bool TppPrintable::ReadingOrLoading() const
{
    // Covers both phases: csReading while the properties come in from the stream, csLoading until
    // the whole definition has been loaded.
    return GetComponentState().Contains(csReading) || GetComponentState().Contains(csLoading);
}

// ---------------------------------------------------------------------------
// Bounds

void TppPrintable::StoreBounds(int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight)
{
    // Plain assignment without notices or reset, which lets Convert rewrite the bounds of a stored
    // definition without it counting as an edit.
    FLeft = aLeft;
    FTop = aTop;
    FWidth = aWidth;
    FHeight = aHeight;
}

void TppPrintable::mmSetBounds(int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight)
{
    const bool moved = aLeft != FLeft || aTop != FTop;
    const bool resized = aWidth != FWidth || aHeight != FHeight;
    // Only a pure change of size is announced as a resize. Going from 0, 0, 100, 50 to 0, 0, 120,
    // 50 is one; going to 10, 0, 120, 50 counts as a move, and so does a call that changes
    // nothing.
    if (moved || !resized)
        BeforePropertyChange(QStringLiteral("MoveBounds"));
    else
        BeforePropertyChange(QStringLiteral("ResizeBounds"));
    StoreBounds(aLeft, aTop, aWidth, aHeight);
    BoundsChanged();
    Reset();
}

void TppPrintable::SetmmLeft(int32_t aValue)
{
    // The setters of a single bound do not compare first: storing the same value again still
    // announces a change and resets.
    BeforePropertyChange(QStringLiteral("MoveBounds"));
    FLeft = aValue;
    BoundsChanged();
    Reset();
}

void TppPrintable::SetmmTop(int32_t aValue)
{
    BeforePropertyChange(QStringLiteral("MoveBounds"));
    FTop = aValue;
    BoundsChanged();
    Reset();
}

void TppPrintable::SetmmWidth(int32_t aValue)
{
    BeforePropertyChange(QStringLiteral("ResizeBounds"));
    FWidth = aValue;
    BoundsChanged();
    Reset();
}

void TppPrintable::SetmmHeight(int32_t aValue)
{
    BeforePropertyChange(QStringLiteral("ResizeBounds"));
    FHeight = aValue;
    BoundsChanged();
    Reset();
}

float TppPrintable::FromMMThousandths(int32_t aValue, TppUnitType aUnits, TppResolutionType aResolution) const
{
    // The printer is looked up for printer pixels alone; the other units are converted without
    // one.
    return ppFromMMThousandths(aValue, aUnits, aResolution, aUnits == utPrinterPixels ? GetPrinter() : nullptr);
}

int32_t TppPrintable::ToMMThousandths(float aValue, TppUnitType aUnits, TppResolutionType aResolution) const
{
    return ppToMMThousandths(aValue, aUnits, aResolution, aUnits == utPrinterPixels ? GetPrinter() : nullptr);
}

// The four unit views all use the vertical resolution; only printer pixels
// can tell the axes apart, and stored reports rely on this.
float TppPrintable::GetLeft() const { return ppFromMMThousandths(GetmmLeft(), FUnits, pprtVertical, GetPrinter()); }
float TppPrintable::GetTop() const { return ppFromMMThousandths(GetmmTop(), FUnits, pprtVertical, GetPrinter()); }
float TppPrintable::GetWidth() const { return ppFromMMThousandths(GetmmWidth(), FUnits, pprtVertical, GetPrinter()); }
float TppPrintable::GetHeight() const
{
    return ppFromMMThousandths(GetmmHeight(), FUnits, pprtVertical, GetPrinter());
}

namespace {

// A stored view read from a stream is the raw number, truncated.
int32_t RawView(float aValue)
{
    // NaN and infinity have no integer form, and casting them would be undefined behaviour.
    if (!std::isfinite(aValue))
        return 0;
    // The limits are compared as double because a float cannot hold INT32_MAX: it would round up
    // to 2147483648, and the cast could overflow. So 12.9 gives 12, -12.9 gives -12 and 3e9 gives
    // 2147483647.
    return static_cast<int32_t>(std::clamp<double>(std::trunc(aValue), INT32_MIN, INT32_MAX));
}

} // namespace

void TppPrintable::SetLeft(float aValue)
{
    // While reading, the number is stored without unit conversion, notices or reset. Convert later
    // takes the numbers of old definitions as screen pixels. The other three setters work the same
    // way.
    if (Reading())
        FLeft = RawView(aValue);
    else
        SetmmLeft(ppToMMThousandths(aValue, FUnits, pprtVertical, GetPrinter()));
}

void TppPrintable::SetTop(float aValue)
{
    if (Reading())
        FTop = RawView(aValue);
    else
        SetmmTop(ppToMMThousandths(aValue, FUnits, pprtVertical, GetPrinter()));
}

void TppPrintable::SetWidth(float aValue)
{
    if (Reading())
        FWidth = RawView(aValue);
    else
        SetmmWidth(ppToMMThousandths(aValue, FUnits, pprtVertical, GetPrinter()));
}

void TppPrintable::SetHeight(float aValue)
{
    if (Reading())
        FHeight = RawView(aValue);
    else
        SetmmHeight(ppToMMThousandths(aValue, FUnits, pprtVertical, GetPrinter()));
}

void TppPrintable::SetBounds(float aLeft, float aTop, float aWidth, float aHeight)
{
    TppPrinter* printer = GetPrinter();
    // One call carries all four values, so they are announced as a single change. Left and width
    // use the horizontal resolution here, unlike SetLeft and SetWidth.
    mmSetBounds(ppToMMThousandths(aLeft, FUnits, pprtHorizontal, printer),
                ppToMMThousandths(aTop, FUnits, pprtVertical, printer),
                ppToMMThousandths(aWidth, FUnits, pprtHorizontal, printer),
                ppToMMThousandths(aHeight, FUnits, pprtVertical, printer));
}

namespace {

int32_t ToScreen(int32_t aValue, TppResolutionType aResolution)
{
    // A part of a pixel is dropped, not rounded: 12.9 pixels give 12.
    return RawView(ppFromMMThousandths(aValue, utScreenPixels, aResolution));
}

int32_t FromScreen(int32_t aValue, TppResolutionType aResolution)
{
    return ppToMMThousandths(static_cast<float>(aValue), utScreenPixels, aResolution);
}

} // namespace

int32_t TppPrintable::GetspLeft() const { return ToScreen(GetmmLeft(), pprtHorizontal); }
int32_t TppPrintable::GetspTop() const { return ToScreen(GetmmTop(), pprtVertical); }
int32_t TppPrintable::GetspWidth() const { return ToScreen(GetmmWidth(), pprtHorizontal); }
int32_t TppPrintable::GetspHeight() const { return ToScreen(GetmmHeight(), pprtVertical); }
void TppPrintable::SetspLeft(int32_t aValue) { SetmmLeft(FromScreen(aValue, pprtHorizontal)); }
void TppPrintable::SetspTop(int32_t aValue) { SetmmTop(FromScreen(aValue, pprtVertical)); }
void TppPrintable::SetspWidth(int32_t aValue) { SetmmWidth(FromScreen(aValue, pprtHorizontal)); }
void TppPrintable::SetspHeight(int32_t aValue) { SetmmHeight(FromScreen(aValue, pprtVertical)); }

void TppPrintable::spSetBounds(int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight)
{
    // Each value is converted along its own axis, and the four reach the bounds as one change
    // instead of four.
    mmSetBounds(FromScreen(aLeft, pprtHorizontal), FromScreen(aTop, pprtVertical), FromScreen(aWidth, pprtHorizontal),
                FromScreen(aHeight, pprtVertical));
}

TRect TppPrintable::GetspBoundsRect() const
{
    // Right and bottom are converted from the summed thousandths, not added up from pixel values
    // that have each lost a fraction. A left of 10.6 and a width of 20.6 pixels end at 31, where
    // 10 plus 20 would give 30. Objects that touch in thousandths therefore touch on screen as
    // well.
    return TRect(GetspLeft(), GetspTop(), ToScreen(GetmmLeft() + GetmmWidth(), pprtHorizontal),
                 ToScreen(GetmmTop() + GetmmHeight(), pprtVertical));
}

TRect TppPrintable::GetspClientRect() const
{
    return TRect(0, 0, GetspWidth(), GetspHeight());
}

TRect TppPrintable::GetspClipRect() const
{
    return GetspClientRect();
}

TppPrinter* TppPrintable::GetPrinter() const
{
    return ppGetPrinter();
}

QString TppPrintable::GetDefaultPropHint() const
{
    // Being data-aware comes first, even if the default property is the caption; an object that is
    // neither gets an empty hint.
    if (IsDataAware())
        return ppLoadStr(203);
    if (FDefaultPropName == QLatin1String("Caption"))
        return ppLoadStr(154);
    return QString();
}

// ---------------------------------------------------------------------------
// Appearance

void TppPrintable::SetAlignment(TAlignment aValue)
{
    if (aValue == FAlignment)
        return;
    BeforePropertyChange(QStringLiteral("Alignment"));
    FAlignment = aValue;
    // FAlignment and FTextAlignment hold the same choice in two forms, so each setter writes both.
    if (aValue == taLeftJustify)
        FTextAlignment = taLeftJustified;
    else if (aValue == taRightJustify)
        FTextAlignment = taRightJustified;
    else if (aValue == taCenter)
        FTextAlignment = taCentered;
    InvalidateDesignControl();
    PropertyChange();
}

void TppPrintable::SetTextAlignment(TppTextAlignment aValue)
{
    // Full justification is silently refused by classes that do not allow it; memos do.
    if (aValue == FTextAlignment || (aValue == taFullJustified && !AllowsJustification()))
        return;
    BeforePropertyChange(QStringLiteral("TextAlignment"));
    FTextAlignment = aValue;
    // TAlignment has no value for full justification, so left stands in for it.
    FAlignment = aValue == taRightJustified ? taRightJustify : (aValue == taCentered ? taCenter : taLeftJustify);
    InvalidateDesignControl();
    AdjustBounds();
    PropertyChange();
}

void TppPrintable::SetAutoSize(bool aValue)
{
    if (aValue == FAutoSize)
        return;
    // While a definition is read the flag is only stored. Adjusting the bounds now would work from
    // properties that may not have arrived yet.
    if (ReadingOrLoading()) {
        FAutoSize = aValue;
        return;
    }
    BeforePropertyChange(QStringLiteral("AutoSize"));
    FAutoSize = aValue;
    AdjustBounds();
    PropertyChange();
}

void TppPrintable::SetWordWrap(bool aValue)
{
    if (aValue == FWordWrap)
        return;
    BeforePropertyChange(QStringLiteral("WordWrap"));
    FWordWrap = aValue;
    AdjustBounds();
    PropertyChange();
    Reset();
}

void TppPrintable::SetColor(TColor aValue)
{
    if (aValue == FColor || !HasColor())
        return;
    BeforePropertyChange(QStringLiteral("Color"));
    FColor = aValue;
    InvalidateDesignControl();
    PropertyChange();
    Reset();
}

void TppPrintable::SetTransparent(bool aValue)
{
    if (aValue == FTransparent)
        return;
    BeforePropertyChange(QStringLiteral("Transparent"));
    FTransparent = aValue;
    InvalidateDesignControl();
    PropertyChange();
    Reset();
}

void TppPrintable::GetBackgroundColor(TColor& aColor, bool& aIsClear) const
{
    aColor = HasColor() ? FColor : clWhite;
    aIsClear = FTransparent;
}

void TppPrintable::GetForegroundColor(TColor& aColor, bool& aIsClear) const
{
    // Without a font aColor keeps whatever the caller passed in, so the clear flag has to be
    // checked before the colour is used.
    aIsClear = true;
    if (!HasFont())
        return;
    aColor = FFont->GetColor();
    aIsClear = FTransparent;
}

void TppPrintable::SetBackgroundColor(TColor aColor, bool aIsClear)
{
    SetTransparent(aIsClear);
    // A clear background leaves the stored colour alone, so it shows again once the object is no
    // longer transparent.
    if (!aIsClear)
        SetColor(aColor);
}

void TppPrintable::SetForegroundColor(TColor aColor, bool)
{
    if (!HasFont() || FFont->GetColor() == aColor)
        return;
    BeforePropertyChange(QStringLiteral("Font.Color"));
    FFont->SetColor(aColor);
    PropertyChange();
}

void TppPrintable::SetForceJustifyLastLine(bool aValue)
{
    if (aValue == FForceJustifyLastLine)
        return;
    BeforePropertyChange(QStringLiteral("ForceJustifyLastLine"));
    FForceJustifyLastLine = aValue;
    InvalidateDesignControl();
    PropertyChange();
}

void TppPrintable::SetVisible(bool aValue)
{
    if (aValue == FVisible)
        return;
    FVisible = aValue;
    PropertyChange();
    Reset();
}

void TppPrintable::SetReprintOnOverFlow(bool aValue)
{
    if (aValue == FReprintOnOverFlow)
        return;
    FReprintOnOverFlow = aValue;
    PropertyChange();
    Reset();
}

void TppPrintable::SetStretchWithParent(bool aValue)
{
    if (aValue == FStretchWithParent)
        return;
    FStretchWithParent = aValue;
    PropertyChange();
    Reset();
}

bool TppPrintable::GetShiftWithParent() const
{
    return false;
}

void TppPrintable::SetShiftWithParent(bool) {}

void TppPrintable::SetFont(TFont* aValue)
{
    BeforePropertyChange(QStringLiteral("Font"));
    // The values are copied into the object's own font. FFont itself is not replaced, so the
    // handler attached in the constructor stays in force.
    FFont->Assign(aValue);
    PropertyChange();
}

void TppPrintable::SetBorder(TppBorder* aValue)
{
    // BorderChanged, attached in the constructor, does the refreshing and reporting, which is why
    // no notices are sent here.
    FBorder->Assign(aValue);
}

void TppPrintable::BorderChanged()
{
    AdjustBounds();
    InvalidateDesignControl();
    PropertyChange();
}

void TppPrintable::FontChanged()
{
    AdjustBounds();
    InvalidateDesignControl();
}

void TppPrintable::AdjustBounds()
{
    // No size is worked out at this level; the design surface is merely asked to refresh.
    InvalidateDesignControl();
}

void TppPrintable::InvalidateDesignControl()
{
    // Outside the designer, and during a run, nothing is sent, so setters may be called while
    // generating without stirring the design surface.
    if (Designing() && !Printing())
        SendEventNotify(this, ppevSizeChange, nullptr);
}

void TppPrintable::SendBoundsChange()
{
    SendEventNotify(this, ppevBoundsChange, nullptr);
}

void TppPrintable::BoundsChanged()
{
    if (!Designing() || Printing())
        return;
    // Pasted objects are read from a stream too, but their bounds have to reach the design
    // surface, so pasting passes this check.
    if (ReadingOrLoading() && !GetDesignState().Contains(pppcPasting))
        return;
    SendBoundsChange();
    PropertyChange();
    // The size last sent is remembered, so a move alone does not also send a size change.
    if (FWidth != FSaveWidth || FHeight != FSaveHeight) {
        FSaveWidth = FWidth;
        FSaveHeight = FHeight;
        InvalidateDesignControl();
    }
}

void TppPrintable::PropertyChange()
{
    // Values set during a run or by a definition being loaded are not edits and are not reported
    // as such.
    if (Printing() || GetDesignState().Contains(pppcLoading) || GetDesignState().Contains(pppcTemplateLoading))
        return;
    AfterPropertyChange();
}

// ---------------------------------------------------------------------------
// Caption, text and field

QString TppPrintable::GetCaption()
{
    // An empty caption is filled in at design time and kept: from the text, or for a data-aware
    // object whose field cannot be shown, from the field's alias, or the bare field name if there
    // is no pipeline. Outside the designer, and while printing, an empty caption stays empty.
    if (FCaption.isEmpty() && Designing() && !Printing()) {
        FCaption = GetText();
        if (IsDataAware() && !IsDataFieldValid())
            FCaption = FDataPipeline ? FDataPipeline->FieldAliasForFieldName(FDataField) : FDataField;
    }
    return FCaption;
}

void TppPrintable::SetCaption(const QString& aValue)
{
    // The caption of a data-aware object follows its field, so setting it does not count as an
    // edit.
    const bool announced = !IsDataAware();
    if (announced)
        BeforePropertyChange(QStringLiteral("Caption"));
    const bool changed = aValue != FCaption;
    FCaption = aValue;
    FText = aValue;
    // Only a text that really differs can need another size.
    if (FAutoSize && changed)
        AdjustBounds();
    InvalidateDesignControl();
    if (announced)
        PropertyChange();
}

QString TppPrintable::GetText()
{
    return FText;
}

void TppPrintable::SetText(const QString& aValue)
{
    FText = aValue;
    if (!IsDataAware())
        PropertyChange();
}

QString TppPrintable::GetDescription()
{
    return GetUserName();
}

void TppPrintable::SetDataField(const QString& aValue)
{
    if (!IsDataAware())
        return;
    BeforePropertyChange(QStringLiteral("DataField"));
    FDataField = aValue;
    // No field puts the object's name in the caption, and a field that cannot be shown puts its
    // alias or name there. With a field that can be shown the caption is left as it is.
    if (aValue.isEmpty())
        FCaption = GetName();
    else if (!IsDataFieldValid())
        FCaption = FDataPipeline ? FDataPipeline->FieldAliasForFieldName(aValue) : aValue;
    Reset();
}

// The pipeline may fail in any way while it is asked; that only means the
// field cannot be shown.
bool TppPrintable::IsDataFieldValid()
{
    if (!IsDataAware() || FDataField.isEmpty() || !FDataPipeline)
        return false;
    try {
        if (!FDataPipeline->GetActive())
            return false;
        // A pipeline that lists no fields at all is not held against the name; the search counts
        // only when there is something to search.
        if (FDataPipeline->GetFieldCount() > 0 && FDataPipeline->FindField(FDataField) < 0)
            return false;
        if (GetComponentState().Contains(csDesigning) && FDataPipeline->GetFieldIsCalculated(FDataField))
            return false;
    } catch (const Exception&) {
        return false;
    }
    // In the designer a field passes only while live data is displayed or a run is under way. A
    // false result can therefore mean "not to be shown now" as well as "no such field".
    return !Designing() || GetDesignState().Contains(pppcDisplayData) || Printing();
}

void TppPrintable::SetDataPipeline(TppDataPipeline* aValue)
{
    const bool changed = aValue != FDataPipeline;
    if (changed)
        BeforePropertyChange(QStringLiteral("DataPipeline"));
    // Has to happen before FDataPipeline changes, as the old pipeline cannot be reached from here
    // afterwards.
    if (FDataPipeline)
        RemoveNotify(FDataPipeline);
    FDataPipeline = aValue;
    if (FDataPipeline)
        AddNotify(FDataPipeline);
    // Sent for a null pipeline too, since losing the data is also a change of data.
    Notify(FDataPipeline, ppopDataChange);
    // During loading the link and its notices are in place by now; the design message, the reset
    // and the report of an edit are left out.
    if (ReadingOrLoading())
        return;
    SendDesignMessage(ppDesignMessageDataPipeline, ppDesignMessageWParam, nullptr);
    Reset();
    if (changed)
        PropertyChange();
}

void TppPrintable::GetDataPipelines(std::vector<TppDataPipeline*>& aList)
{
    // Objects often share a pipeline, so it is added only if an earlier one has not listed it
    // already.
    if (IsDataAware() && FDataPipeline && std::find(aList.begin(), aList.end(), FDataPipeline) == aList.end())
        aList.push_back(FDataPipeline);
}

void TppPrintable::ResolvePipelineReferences(TppDataPipelineList* aPipelineList)
{
    // The stored name is a fallback: a pipeline that is already linked is not replaced by it.
    if (IsDataAware() && !FDataPipeline && !FDataPipelineName.isEmpty() && aPipelineList)
        SetDataPipeline(aPipelineList->GetPipelineForComponentName(FDataPipelineName));
}

void TppPrintable::FixupPipelineReferences(TppDataPipeline* aDataPipeline, const QString& aOldUserName)
{
    // The match is made on the user name, and the setter then moves the notices over to the new
    // pipeline.
    if (IsDataAware() && FDataPipeline && FDataPipeline->GetUserName() == aOldUserName)
        SetDataPipeline(aDataPipeline);
}

void TppPrintable::ConvertDataFieldNames(TppDataPipeline* aDataPipeline, const QString& aOldFieldName,
                                         const QString& aNewFieldName)
{
    // Case is ignored in the comparison. The new name goes straight into the field, without the
    // announcement, caption change and reset that SetDataField would bring.
    if (IsDataAware() && FDataPipeline == aDataPipeline &&
        FDataField.compare(aOldFieldName, Qt::CaseInsensitive) == 0)
        FDataField = aNewFieldName;
}

void TppPrintable::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    // The pipeline is leaving, so the pointer is just cleared. Kept, it would be used again by
    // IsDataFieldValid and by RemoveNotify in the destructor.
    if (aOperation == ppopRemove && aCommunicator && aCommunicator == FDataPipeline) {
        FDataPipeline = nullptr;
        Reset();
    }
}

void TppPrintable::DesignStateChange(const TppDesignStates& aStates)
{
    inherited::DesignStateChange(aStates);
    // Turning on the display of data changes the answer of IsDataFieldValid, so it is handled as
    // if the data had changed.
    if (IsDataAware() && aStates.Contains(pppcDisplayData))
        Notify(FDataPipeline, ppopDataChange);
}

// ---------------------------------------------------------------------------
// Generation

void TppPrintable::Init()
{
    FOverFlow = false;
    // Objects that calculate start each run from a cleared state; the rest have nothing to clear.
    if (IsCalc())
        Clear();
}

void TppPrintable::Clear()
{
    // Sets just the flag; a class that holds values of its own overrides this, as TppDBMemo does.
    SetResetOnCompute(true);
}

void TppPrintable::BeforePrint()
{
    // Starts false for each printing, so AfterPrint keeps the object drawing until generation has
    // been completed anew.
    FGenerationComplete = false;
    FSpaceUsed = 0;
    FOutOfSpace = false;
}

void TppPrintable::Print(TppPage* aPage)
{
    // FDrawComponent is the state of the run and FVisible the setting; both have to agree before
    // anything is drawn.
    if (FDrawComponent && FVisible)
        CreateDrawCommand(aPage);
}

void TppPrintable::AfterPrint()
{
    // An object that is not complete keeps its flag and so can go on drawing on a later page.
    if (FGenerationComplete)
        FDrawComponent = false;
}

void TppPrintable::PrepareReprint()
{
    // AfterPrint cleared the flag when the object was done; setting it again lets Print draw it
    // once more. Hidden objects stay out.
    if (FVisible)
        FDrawComponent = true;
}

void TppPrintable::DoOnPrint()
{
    // The object's own handler runs first, so listeners of the event see what it has changed.
    if (OnPrint)
        OnPrint(this);
    SendEventNotify(this, ppevPrint, nullptr);
}

void TppPrintable::PropertiesToDrawCommand(TppDrawCommand* aDrawCommand)
{
    aDrawCommand->SetTag(GetTag());
    aDrawCommand->SetBorder(FBorder.get());
    // The check also rules out a missing pipeline, which the next statement relies on.
    if (IsDataFieldValid())
        aDrawCommand->SetDataType(FDataPipeline->GetFieldDataType(FDataField));
}

void TppPrintable::CreateDrawCommand(TppPage* aPage)
{
    // Without a draw command class the object puts nothing on the page, and no creation event is
    // sent.
    if (!FDrawCommandClass)
        return;
    // Held by a smart pointer until a page takes it over, so an exception from a handler in
    // between does not leak it.
    std::unique_ptr<TppDrawCommand> command(
        dynamic_cast<TppDrawCommand*>(CreateComponent(FDrawCommandClass, nullptr)));
    if (!command)
        return;
    PropertiesToDrawCommand(command.get());
    // A command is made clickable only if somebody is there to react: the object's handler, a
    // listener of the click event or a hyperlink in the command.
    if (OnDrawCommandClick || IsActiveNotify(ppevDrawCommandClick) || command->HyperlinkPresent()) {
        command->SetClickable(true);
        command->OnClick = [this](TObject* Sender) { DrawCommandClickEvent(Sender); };
    }
    if (aPage && aPage->GetPageDef())
        command->SetClipRect(aPage->GetPageDef()->PageRect());
    // Called before the command joins the page, so the handler can still change it. Listeners of
    // the creation event hear of it after it has been placed.
    if (OnDrawCommandCreate)
        OnDrawCommandCreate(this, command.get());
    TppDrawCommand* placed = command.get();
    placed->SetPage(aPage);
    // A page owns the command from here on. Without a page the command still lives through the
    // announcement below and is freed when this method returns.
    if (aPage)
        command.release();
    SendDrawCommandCreate(placed);
}

void TppPrintable::SendDrawCommandCreate(TppDrawCommand* aDrawCommand)
{
    // One list serves every command of the run; a command created while
    // another is being announced points it at its own variable for the while.
    if (!FDrawCommandParams) {
        FDrawCommandParams = std::make_unique<TraParamList>();
        FDrawCommandParams->AddParam(QStringLiteral("aDrawCommand"), daClass, false, false, QString(),
                                     TObject::ClassInfo());
    }
    TraParamRec* param = FDrawCommandParams->GetParam(0);
    // The destructor puts the outer value back even when a listener throws. Otherwise the shared
    // parameter would go on pointing at a local variable that no longer exists.
    struct TRestore {
        TraParamRec* Param;
        TraValueRef Outer;
        ~TRestore() { Param->Value = Outer; }
    } restore{param, param->Value};
    TObject* drawCommand = aDrawCommand;
    // The parameter refers to the local variable, not to the command itself, so the reference is
    // good only while the event is being sent.
    param->Value = TraValueRef(&drawCommand);
    SendEventNotify(this, ppevDrawCommandCreate, FDrawCommandParams.get());
}

void TppPrintable::DrawCommandClickEvent(TObject* Sender)
{
    auto* command = dynamic_cast<TppDrawCommand*>(Sender);
    if (!command)
        return;
    if (OnDrawCommandClick)
        OnDrawCommandClick(this, command);
    // This list belongs to the one click, so unlike the shared list for creation it needs no
    // restoring afterwards.
    TraParamList params;
    TObject* drawCommand = command;
    params.AddParam(QStringLiteral("aDrawCommand"), daClass, false, false, QString(), TObject::ClassInfo());
    params.CreateValuePointer(0, &drawCommand);
    SendEventNotify(this, ppevDrawCommandClick, &params);
}

// ---------------------------------------------------------------------------
// Stored form

void TppPrintable::ReadDataPipelineName(TReader* aReader)
{
    FDataPipelineName = aReader->ReadString();
}

void TppPrintable::WriteDataPipelineName(TWriter* aWriter)
{
    // Writes the name of the pipeline linked now, not the name that was read, which may be out of
    // date.
    aWriter->WriteString(FDataPipeline ? FDataPipeline->GetName() : QString());
}

void TppPrintable::ReadAlignment(TReader* aReader)
{
    // Goes through SetAlignment, so the text alignment follows as well. A word that is not one of
    // the three leaves the alignment unchanged.
    const QString ident = aReader->ReadIdent();
    if (ident == QLatin1String("taLeftJustify"))
        SetAlignment(taLeftJustify);
    else if (ident == QLatin1String("taCenter"))
        SetAlignment(taCenter);
    else if (ident == QLatin1String("taRightJustify"))
        SetAlignment(taRightJustify);
}

void TppPrintable::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    auto* ancestor = dynamic_cast<TppPrintable*>(aFiler->GetAncestor());
    // With an ancestor, as in an inherited form, a value is written only when it differs from the
    // ancestor's; without one it is always written.
    auto differs = [ancestor](auto aGetter, const TppPrintable* aSelf) {
        return !ancestor || (ancestor->*aGetter)() != (aSelf->*aGetter)();
    };
    aFiler->DefineProperty(
        QStringLiteral("DataPipelineName"), [this](TReader* r) { ReadDataPipelineName(r); },
        [this](TWriter* w) { WriteDataPipelineName(w); },
        FDataPipeline && (!ancestor || ancestor->GetDataPipeline() != FDataPipeline));
    // The mm values are read straight into the fields, past the setters, so reading a definition
    // causes no move or resize notices.
    aFiler->DefineProperty(
        QStringLiteral("mmHeight"), [this](TReader* r) { FHeight = ppReadRoundedInteger(r); },
        [this](TWriter* w) { w->WriteInteger(FHeight); }, differs(&TppPrintable::GetmmHeight, this));
    aFiler->DefineProperty(
        QStringLiteral("mmLeft"), [this](TReader* r) { FLeft = ppReadRoundedInteger(r); },
        [this](TWriter* w) { w->WriteInteger(FLeft); }, differs(&TppPrintable::GetmmLeft, this));
    aFiler->DefineProperty(
        QStringLiteral("mmTop"), [this](TReader* r) { FTop = ppReadRoundedInteger(r); },
        [this](TWriter* w) { w->WriteInteger(FTop); }, differs(&TppPrintable::GetmmTop, this));
    aFiler->DefineProperty(
        QStringLiteral("mmWidth"), [this](TReader* r) { FWidth = ppReadRoundedInteger(r); },
        [this](TWriter* w) { w->WriteInteger(FWidth); }, differs(&TppPrintable::GetmmWidth, this));
    // From here on the entries have no writer: they are read from definitions that hold them but
    // not written back. Data source and report field are kept, the rest are read just to step past
    // their values, since a reader stops at a property it does not know.
    aFiler->DefineProperty(
        QStringLiteral("DataSource"), [this](TReader* r) { FDataSource = r->ReadIdent(); }, nullptr, false);
    aFiler->DefineProperty(QStringLiteral("OnFormatText"), [](TReader* r) { r->ReadIdent(); }, nullptr, false);
    aFiler->DefineProperty(QStringLiteral("Region"), [](TReader* r) { r->ReadIdent(); }, nullptr, false);
    aFiler->DefineProperty(
        QStringLiteral("ReportField"), [this](TReader* r) { FReportField = r->ReadString(); }, nullptr, false);
    aFiler->DefineProperty(QStringLiteral("ParentDataSource"), [](TReader* r) { r->ReadBoolean(); }, nullptr, false);
    // A class that publishes Alignment itself reads it in the ordinary way and needs no second
    // entry under that name.
    if (!ClassType()->FindProperty(QStringLiteral("Alignment")))
        aFiler->DefineProperty(
            QStringLiteral("Alignment"), [this](TReader* r) { ReadAlignment(r); }, nullptr, false);
}

// A pipeline of another form or data module is found by its name after
// loading; the name is taken before the properties are read.
void TppPrintable::ReadState(TReader* aReader)
{
    if (IsDataAware()) {
        const QString name = TppHReaderUtils::ExtractIdentPropValue(aReader, QStringLiteral("DataPipeline"));
        // An empty result must not wipe out a name that is already held.
        if (!name.isEmpty())
            FDataPipelineName = name;
    }
    inherited::ReadState(aReader);
}

void TppPrintable::Loaded()
{
    // Pasting is over once the object has loaded. Left on, the state would let BoundsChanged send
    // notices during any later loading.
    if (GetDesignState().Contains(pppcPasting))
        DSExclude(TppDesignStates{pppcPasting});
    inherited::Loaded();
}

void TppPrintable::Convert(int32_t aVersionNo)
{
    // Definitions below version 1270 carry the field's name in ReportField, so it is moved to
    // where the rest of the code looks for it.
    if (aVersionNo < 1270 && !FReportField.isEmpty())
        FDataField = FReportField;
    // Up to version 2096 the stored bounds are screen pixels. At 96 pixels to the inch a width of
    // 96 becomes 25400. The version test matters, because converting bounds that are already
    // thousandths would enlarge them many times over.
    if (aVersionNo <= 2096)
        StoreBounds(FromScreen(FLeft, pprtHorizontal), FromScreen(FTop, pprtVertical), FromScreen(FWidth, pprtHorizontal),
                    FromScreen(FHeight, pprtVertical));
    // Before version 3530 the user name is filled from the component name.
    if (aVersionNo < 3530)
        SetUserName(GetName());
}

void TppPrintable::SetName(const QString& aNewName)
{
    inherited::SetName(aNewName);
    InvalidateDesignControl();
    SendDesignMessage(ppDesignMessageNameChange, ppDesignMessageWParam, this);
}

void TppPrintable::SetUserName(const QString& aValue)
{
    inherited::SetUserName(aValue);
    InvalidateDesignControl();
    SendDesignMessage(ppDesignMessageNameChange, ppDesignMessageWParam, this);
}

// ---------------------------------------------------------------------------
// TraTppPrintableRTTI

namespace {

// The last value of a row tells whether the event carries a draw command; GetParams builds a
// parameter list for those rows alone.
const std::vector<TAdapterEvent>& PrintableEvents()
{
    static const std::vector<TAdapterEvent> events = {
        {"OnPrint", ppevPrint, false},
        {"OnDrawCommandCreate", ppevDrawCommandCreate, true},
        {"OnDrawCommandClick", ppevDrawCommandClick, true},
    };
    return events;
}

// Rows that end in an empty pair of braces have no setter. The mm bounds are among them, so
// through these names bounds are changed in units or screen pixels. Giving DataPipeline an object
// of another class clears the link, since the cast then yields null.
const std::vector<TAdapterName<TppPrintable>>& PrintableNames()
{
    using P = TppPrintable;
    // Called through a member pointer, a virtual getter still reaches the override of the actual
    // object, so one table serves derived classes as well.
    auto flag = [](bool (P::*aGet)() const) { return [aGet](P& p) { return TraValue((p.*aGet)()); }; };
    auto integer = [](int32_t (P::*aGet)() const) { return [aGet](P& p) { return TraValue((p.*aGet)()); }; };
    static const std::vector<TAdapterName<P>> names = {
        {"Alignment", daEnum, "TAlignment", nullptr, [](P& p) { return TraValue(p.GetAlignment()); },
         [](P& p, const TraValue& v) { p.SetAlignment(static_cast<TAlignment>(v.AsOrdinal())); }},
        {"Units", daEnum, "TppUnitType", nullptr, [](P& p) { return TraValue(p.GetUnits()); },
         [](P& p, const TraValue& v) { p.SetUnits(static_cast<TppUnitType>(v.AsOrdinal())); }},
        {"DefaultPropEditType", daEnum, "TppPropEditType", nullptr,
         [](P& p) { return TraValue(p.GetDefaultPropEditType()); }, {}},
        {"AutoSize", daBoolean, nullptr, nullptr, flag(&P::GetAutoSize),
         [](P& p, const TraValue& v) { p.SetAutoSize(AsBool(v)); }},
        {"ParentHeight", daBoolean, nullptr, nullptr, flag(&P::GetParentHeight),
         [](P& p, const TraValue& v) { p.SetParentHeight(AsBool(v)); }},
        {"ParentWidth", daBoolean, nullptr, nullptr, flag(&P::GetParentWidth),
         [](P& p, const TraValue& v) { p.SetParentWidth(AsBool(v)); }},
        {"ReprintOnOverFlow", daBoolean, nullptr, nullptr, flag(&P::GetReprintOnOverFlow),
         [](P& p, const TraValue& v) { p.SetReprintOnOverFlow(AsBool(v)); }},
        {"ShiftWithParent", daBoolean, nullptr, nullptr, flag(&P::GetShiftWithParent),
         [](P& p, const TraValue& v) { p.SetShiftWithParent(AsBool(v)); }},
        {"StretchWithParent", daBoolean, nullptr, nullptr, flag(&P::GetStretchWithParent),
         [](P& p, const TraValue& v) { p.SetStretchWithParent(AsBool(v)); }},
        {"Visible", daBoolean, nullptr, nullptr, flag(&P::GetVisible),
         [](P& p, const TraValue& v) { p.SetVisible(AsBool(v)); }},
        {"WordWrap", daBoolean, nullptr, nullptr, flag(&P::GetWordWrap),
         [](P& p, const TraValue& v) { p.SetWordWrap(AsBool(v)); }},
        {"DrawComponent", daBoolean, nullptr, nullptr, flag(&P::GetDrawComponent), {}},
        {"GenerationComplete", daBoolean, nullptr, nullptr, flag(&P::GetGenerationComplete), {}},
        {"LookupPipeline", daBoolean, nullptr, nullptr, flag(&P::GetLookupPipeline), {}},
        {"OutOfSpace", daBoolean, nullptr, nullptr, flag(&P::GetOutOfSpace), {}},
        {"OverFlow", daBoolean, nullptr, nullptr, flag(&P::GetOverFlow), {}},
        {"ResetOnCompute", daBoolean, nullptr, nullptr, flag(&P::GetResetOnCompute), {}},
        {"Caption", daString, nullptr, nullptr, [](P& p) { return TraValue(p.GetCaption()); },
         [](P& p, const TraValue& v) { p.SetCaption(v.AsString()); }},
        {"DataField", daString, nullptr, nullptr, [](P& p) { return TraValue(p.GetDataField()); },
         [](P& p, const TraValue& v) { p.SetDataField(v.AsString()); }},
        {"Text", daString, nullptr, nullptr, [](P& p) { return TraValue(p.GetText()); },
         [](P& p, const TraValue& v) { p.SetText(v.AsString()); }},
        {"DefaultPropHint", daString, nullptr, nullptr, [](P& p) { return TraValue(p.GetDefaultPropHint()); }, {}},
        {"DefaultPropName", daString, nullptr, nullptr, [](P& p) { return TraValue(p.GetDefaultPropName()); }, {}},
        {"Description", daString, nullptr, nullptr, [](P& p) { return TraValue(p.GetDescription()); }, {}},
        {"Height", daSingle, nullptr, nullptr, [](P& p) { return TraValue(p.GetHeight()); },
         [](P& p, const TraValue& v) { p.SetHeight(static_cast<float>(v.AsFloat())); }},
        {"Left", daSingle, nullptr, nullptr, [](P& p) { return TraValue(p.GetLeft()); },
         [](P& p, const TraValue& v) { p.SetLeft(static_cast<float>(v.AsFloat())); }},
        {"Top", daSingle, nullptr, nullptr, [](P& p) { return TraValue(p.GetTop()); },
         [](P& p, const TraValue& v) { p.SetTop(static_cast<float>(v.AsFloat())); }},
        {"Width", daSingle, nullptr, nullptr, [](P& p) { return TraValue(p.GetWidth()); },
         [](P& p, const TraValue& v) { p.SetWidth(static_cast<float>(v.AsFloat())); }},
        {"spLeft", daInteger, nullptr, nullptr, integer(&P::GetspLeft),
         [](P& p, const TraValue& v) { p.SetspLeft(static_cast<int32_t>(v.AsOrdinal())); }},
        {"spTop", daInteger, nullptr, nullptr, integer(&P::GetspTop),
         [](P& p, const TraValue& v) { p.SetspTop(static_cast<int32_t>(v.AsOrdinal())); }},
        {"spWidth", daInteger, nullptr, nullptr, integer(&P::GetspWidth),
         [](P& p, const TraValue& v) { p.SetspWidth(static_cast<int32_t>(v.AsOrdinal())); }},
        {"spHeight", daInteger, nullptr, nullptr, integer(&P::GetspHeight),
         [](P& p, const TraValue& v) { p.SetspHeight(static_cast<int32_t>(v.AsOrdinal())); }},
        {"mmLeft", daInteger, nullptr, nullptr, [](P& p) { return TraValue(p.GetmmLeft()); }, {}},
        {"mmTop", daInteger, nullptr, nullptr, [](P& p) { return TraValue(p.GetmmTop()); }, {}},
        {"mmWidth", daInteger, nullptr, nullptr, [](P& p) { return TraValue(p.GetmmWidth()); }, {}},
        {"mmHeight", daInteger, nullptr, nullptr, [](P& p) { return TraValue(p.GetmmHeight()); }, {}},
        {"SpaceUsed", daInteger, nullptr, nullptr, integer(&P::GetSpaceUsed), {}},
        {"ZOrder", daInteger, nullptr, nullptr, integer(&P::GetZOrder), {}},
        {"DataPipeline", daClass, nullptr, &TppDataPipeline::ClassInfo,
         [](P& p) { return TraValue(p.GetDataPipeline()); },
         [](P& p, const TraValue& v) { p.SetDataPipeline(dynamic_cast<TppDataPipeline*>(v.AsObject())); }},
        {"Font", daClass, nullptr, &TFont::ClassInfo, [](P& p) { return TraValue(p.GetFont()); },
         [](P& p, const TraValue& v) { p.SetFont(dynamic_cast<TFont*>(v.AsObject())); }},
    };
    return names;
}

} // namespace

VELMIRA_CLASS_INFO(TraTppPrintableRTTI, table) {}

TraTppPrintableRTTI::TraTppPrintableRTTI() : TraNamedRTTI(PrintableNames(), PrintableEvents()) {}

TClass TraTppPrintableRTTI::RefClass() const
{
    return TppPrintable::ClassInfo();
}

std::unique_ptr<TraParamList> TraTppPrintableRTTI::GetParams(const QString& aMethodName) const
{
    const TAdapterEvent* event = FindEvent(PrintableEvents(), aMethodName);
    // OnPrint is in the table but has no parameters, so it goes to the inherited adapter, as do
    // names not listed here.
    if (!event || !event->WithParams)
        return inherited::GetParams(aMethodName);
    auto params = std::make_unique<TraParamList>();
    // Has to match the list that SendDrawCommandCreate and DrawCommandClickEvent pass along: one
    // object parameter named aDrawCommand.
    params->AddParam(QStringLiteral("aDrawCommand"), daClass, false, false, QString(), TObject::ClassInfo());
    return params;
}

void RegisterPrintableClasses()
{
    // A static initialiser runs once, so calling this again does not register the adapter a second
    // time.
    static const bool registered = [] {
        RegisterRTTIClass(RTTIClass<TraTppPrintableRTTI>());
        return true;
    }();
    (void)registered;
}
