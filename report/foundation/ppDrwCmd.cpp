/*
 * Implements the draw commands a report page holds: text, system and calculated variables, shapes,
 * lines and images. Each class lists its properties in a table, and its Assign and EqualTo extend
 * the inherited ones, which run first in nearly every case. Text that depends on the finished
 * page, such as a page count, or on look-ahead totals is settled later: Update rewrites it from
 * the page, or reports that the final total has arrived. Images keep the original picture and
 * convert it to a bitmap on demand. The routines at the end create rotated fonts, draw rotated
 * text and register the classes by way of ppRegisterDrawCommandClasses.
 */
#include "report/foundation/ppDrwCmd.h"

#include "platform/core/ComponentStream.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/Picture.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDisplayFormat.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppRTTI.h"
#include "report/foundation/ppUnits.h"
#include "report/foundation/ppUtils.h"

#include <cmath>
#include <vector>

namespace {

// The data types for which TppDrawText::GetValue may answer with the displayed text when no value
// is stored.
bool IsTextType(TppDataType aDataType)
{
    return aDataType == dtChar || aDataType == dtString || aDataType == dtMemo;
}

// The command's page, or none.
TppPage* PageOf(const TppDrawCommand& aDrawCommand)
{
    return aDrawCommand.GetPage();
}

} // namespace

// ---------------------------------------------------------------------------
// TppDrawText

VELMIRA_CLASS_INFO(TppDrawText, table)
{
    using T = TppDrawText;
    table.Property("Angle", &T::GetAngle, &T::SetAngle).Default(0);
    table.Property("AutoSize", &T::GetAutoSize, &T::SetAutoSize).Default(false);
    table.Property("BandSave", &T::GetBandSave, &T::SetBandSave).Default(false);
    table.Property("BandSaveNo", &T::GetBandSaveNo, &T::SetBandSaveNo).Default(0);
    table.Property("BandType", &T::GetBandType, &T::SetBandType).Default(btNotKnown);
    table.Property("Color", &T::GetColor, &T::SetColor).TypeName("TColor").Default(0xFFFFFF);
    table.Property("ColumnSaveNo", &T::GetColumnSaveNo, &T::SetColumnSaveNo).Default(0);
    table.Property("ComponentSave", &T::GetComponentSave, &T::SetComponentSave).Default(false);
    table.Property("ComponentSaveNo", &T::GetComponentSaveNo, &T::SetComponentSaveNo).Default(0);
    table.Property("Font", &T::GetFont, &T::SetFont);
    table.Property("ForceJustifyLastLine", &T::GetForceJustifyLastLine, &T::SetForceJustifyLastLine)
        .Default(false);
    table.Property("FormField", &T::GetFormField, &T::SetFormField).Default(false);
    table.Property("FormFieldTitle", &T::GetFormFieldTitle, &T::SetFormFieldTitle);
    table.Property("FormFieldType", &T::GetFormFieldType, &T::SetFormFieldType).Default(fftNone);
    table.Property("Hyperlink", &T::GetHyperlink, &T::SetHyperlink);
    table.Property("IsMemo", &T::GetIsMemo, &T::SetIsMemo).Default(false);
    // Has a getter only, because the answer is derived from WrappedText and cannot be set by
    // itself.
    table.Property("IsMultiLine", &T::GetIsMultiLine);
    table.Property("Leading", &T::GetLeading, &T::SetLeading).Default(0);
    table.Property("ReportSaveNo", &T::GetReportSaveNo, &T::SetReportSaveNo).Default(0);
    table.Property("RowSaveNo", &T::GetRowSaveNo, &T::SetRowSaveNo).Default(0);
    table.Property("SaveLength", &T::GetSaveLength, &T::SetSaveLength).Default(0);
    table.Property("TabStopPositions", &T::GetTabStopPositions, &T::SetTabStopPositions);
    table.Property("Text", &T::GetText, &T::SetText);
    table.Property("TextAlignment", &T::GetTextAlignment, &T::SetTextAlignment).Default(taLeftJustified);
    table.Property("Transparent", &T::GetTransparent, &T::SetTransparent).Default(false);
    table.Property("VerticalAlignment", &T::GetVerticalAlignment, &T::SetVerticalAlignment).Default(avTop);
    table.Property("WordWrap", &T::GetWordWrap, &T::SetWordWrap).Default(false);
    table.Property("WrappedText", &T::GetWrappedText, &T::SetWrappedText);
}

// The font and both string lists are created here, and the methods below use them without null
// checks, so they must exist for the whole life of the command.
TppDrawText::TppDrawText(TComponent* aOwner)
    : TppDrawCommand(aOwner), FFont(std::make_unique<TppFont>()), FWrappedText(std::make_unique<TStrings>()),
      FTabStopPositions(std::make_unique<TStrings>())
{
}

TppDrawText::~TppDrawText() = default;

// Keeps the two alignment fields in step. TAlignment has no value for full justification, so
// setting the alignment this way ends any justification held in FTextAlignment.
void TppDrawText::SetAlignment(TAlignment aValue)
{
    FAlignment = aValue;
    switch (aValue) {
    case taLeftJustify:
        FTextAlignment = taLeftJustified;
        break;
    case taRightJustify:
        FTextAlignment = taRightJustified;
        break;
    case taCenter:
        FTextAlignment = taCentered;
        break;
    }
}

// The reverse mapping loses detail: right and centered have a counterpart, and every other value,
// full justification included, is recorded in FAlignment as left. FTextAlignment is therefore the
// field that holds the exact setting.
void TppDrawText::SetTextAlignment(TppTextAlignment aValue)
{
    FTextAlignment = aValue;
    FAlignment = aValue == taRightJustified ? taRightJustify : aValue == taCentered ? taCenter : taLeftJustify;
}

// Decided by the presence of wrapped lines alone; the FWordWrap and FIsMemo flags play no part.
bool TppDrawText::GetIsMultiLine() const
{
    return FWrappedText->GetCount() > 0;
}

bool TppDrawText::GetHasTabStopPositions() const
{
    return FTabStopPositions->GetCount() > 0;
}

QString TppDrawText::GetText() const
{
    return FText;
}

// Falls back from the stored value to the displayed text, but only for text types whose stored
// value is empty or an empty string. Numbers, dates and other types return what is stored, even
// when that is empty.
Variant TppDrawText::GetValue() const
{
    const Variant& stored = StoredValue();
    // While the command is being written the raw stored value goes out, so the fallback text below
    // does not end up in the stream as if it were data.
    if (Writing() || !IsTextType(GetDataType()))
        return stored;
    const bool empty = VarIsEmpty(stored) || (ppVarIsString(stored) && stored.AsString().isEmpty());
    if (!empty)
        return stored;
    if (!GetIsMultiLine())
        return Variant(GetText());
    // Each wrapped line gets a break, the last one too: lines "a" and "b" give "a\r\nb\r\n".
    QString lines;
    for (int i = 0; i < FWrappedText->GetCount(); ++i)
        lines += FWrappedText->GetStrings(i) + QStringLiteral("\r\n");
    return Variant(lines);
}

// The inherited part is copied first, whatever the source is; the text fields follow only if the
// source is a text command. The font, tab stops and wrapped lines are copied into this command's
// own objects, so the two commands share none of them afterwards.
void TppDrawText::Assign(TPersistent* aSource)
{
    inherited::Assign(aSource);
    auto* source = dynamic_cast<TppDrawText*>(aSource);
    if (!source)
        return;
    FAlignment = source->FAlignment;
    FAngle = source->FAngle;
    FAutoSize = source->FAutoSize;
    FColor = source->FColor;
    FForceJustifyLastLine = source->FForceJustifyLastLine;
    FIsMemo = source->FIsMemo;
    FTextAlignment = source->FTextAlignment;
    FLeading = source->FLeading;
    FRotatedOrigin = source->FRotatedOrigin;
    FText = source->GetText();
    FTransparent = source->FTransparent;
    FWordWrap = source->FWordWrap;
    FHyperlink = source->FHyperlink;
    FVerticalAlignment = source->FVerticalAlignment;
    FFormField = source->FFormField;
    FFormFieldType = source->FFormFieldType;
    FFormFieldTitle = source->FFormFieldTitle;
    FDeviceFontHeight = source->FDeviceFontHeight;
    FDeviceLineHeight = source->FDeviceLineHeight;
    FDeviceLineWidth = source->FDeviceLineWidth;
    FFont->Assign(source->FFont.get());
    FTabStopPositions->Assign(source->FTabStopPositions.get());
    FWrappedText->Assign(source->FWrappedText.get());
}

// Handles stream entries that the property table does not list: the origin of rotated text and the
// older Alignment entry.
void TppDrawText::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    // The origin is written only for a nonzero angle. Reading does not depend on the angle, so an
    // origin found in a stream is taken over whether or not Angle has been read yet.
    const bool rotated = FAngle != 0;
    aFiler->DefineProperty(
        QStringLiteral("RotatedOriginLeft"), [this](TReader* aReader) { FRotatedOrigin.setX(aReader->ReadInteger()); },
        [this](TWriter* aWriter) { aWriter->WriteInteger(FRotatedOrigin.x()); }, rotated);
    aFiler->DefineProperty(
        QStringLiteral("RotatedOriginTop"), [this](TReader* aReader) { FRotatedOrigin.setY(aReader->ReadInteger()); },
        [this](TWriter* aWriter) { aWriter->WriteInteger(FRotatedOrigin.y()); }, rotated);
    // Read but not written: there is no writer and the entry is declared as having no data.
    // TextAlignment from the property table carries the setting when a command is saved.
    aFiler->DefineProperty(
        QStringLiteral("Alignment"),
        [this](TReader* aReader) {
            // An identifier that is not a TAlignment name yields a negative number. It must be
            // refused before the cast, which would otherwise produce a value that no case in
            // SetAlignment handles.
            const int32_t value = GetEnumValue(TypeInfo<TAlignment>(), aReader->ReadIdent());
            if (value < 0)
                throw EReadError(QStringLiteral("TppDrawText.Alignment: invalid value"));
            SetAlignment(static_cast<TAlignment>(value));
        },
        nullptr, false);
}

// Fonts are compared by name, size and style, and the string lists by their joined text. The
// measured device height and widths are left out of the comparison.
bool TppDrawText::EqualTo(TppDrawCommand* aDrawCommand)
{
    auto* other = dynamic_cast<TppDrawText*>(aDrawCommand);
    if (!other || !inherited::EqualTo(aDrawCommand))
        return false;
    return FAlignment == other->FAlignment && FTextAlignment == other->FTextAlignment &&
           FForceJustifyLastLine == other->FForceJustifyLastLine && FAutoSize == other->FAutoSize &&
           FColor == other->FColor && FFont->GetName() == other->FFont->GetName() &&
           FFont->GetSize() == other->FFont->GetSize() && FFont->GetStyle() == other->FFont->GetStyle() &&
           FIsMemo == other->FIsMemo && FLeading == other->FLeading && GetText() == other->GetText() &&
           FTransparent == other->FTransparent &&
           FTabStopPositions->GetText() == other->FTabStopPositions->GetText() &&
           FWordWrap == other->FWordWrap && FWrappedText->GetText() == other->FWrappedText->GetText() &&
           FHyperlink == other->FHyperlink && FVerticalAlignment == other->FVerticalAlignment &&
           FFormField == other->FFormField && FFormFieldType == other->FFormFieldType &&
           FFormFieldTitle == other->FFormFieldTitle;
}

// ---------------------------------------------------------------------------
// TppDrawVariable

VELMIRA_CLASS_INFO(TppDrawVariable, table) {}

TppDrawVariable::TppDrawVariable(TComponent* aOwner) : TppDrawText(aOwner) {}

TppDrawVariable::~TppDrawVariable() = default;

// Switching on keeps an existing communicator but subscribes it afresh to the look-ahead event
// alone, so a command that had stopped listening starts again. Switching off destroys the
// communicator.
void TppDrawVariable::SetLookAhead(bool aValue)
{
    FLookAhead = aValue;
    if (!aValue) {
        FWalkieTalkie.reset();
        return;
    }
    // Created without an owner, so its lifetime rests with this command's pointer. The handler set
    // below captures this command and must not be called after the command is gone.
    if (!FWalkieTalkie)
        FWalkieTalkie = std::make_unique<TppCommunicator>(nullptr);
    TppEvents events;
    events.Include(static_cast<uint8_t>(ppevLookAhead));
    FWalkieTalkie->SetEventNotifies(events);
    FWalkieTalkie->OnEventNotify = [this](TObject*, TppCommunicator*, int32_t aEventID, TraParamList* aParams) {
        if (aEventID == ppevLookAhead)
            LookAheadNotify(aParams);
    };
}

// Takes a running total sent out during look-ahead. The key, the traversal count and the text must
// all be present, otherwise the notice is ignored and nothing changes.
void TppDrawVariable::LookAheadNotify(TraParamList* aParams)
{
    if (!aParams)
        return;
    QString key;
    int32_t traversalCount = 0;
    QString text;
    const int32_t keyIndex = aParams->IndexOf(QStringLiteral("aLookAheadKey"));
    const int32_t countIndex = aParams->IndexOf(QStringLiteral("aTraversalCount"));
    const int32_t textIndex = aParams->IndexOf(QStringLiteral("aText"));
    if (keyIndex < 0 || countIndex < 0 || textIndex < 0)
        return;
    aParams->GetParamValue(keyIndex, &key);
    aParams->GetParamValue(countIndex, &traversalCount);
    aParams->GetParamValue(textIndex, &text);
    // The empty event set made here is also the signal Update checks, so clearing it both ends
    // listening and marks the text as final.
    if (key != FLookAheadKey) {
        // Another key's totals: ours are final, the command stops listening.
        FWalkieTalkie->SetEventNotifies(TppEvents());
        return;
    }
    // Only a higher count replaces the text. With FTraversalCount at 1, a notice with count 3 is
    // taken and a later one with count 2 is ignored, so a late or repeated notice cannot bring
    // back an older total.
    if (traversalCount > FTraversalCount) {
        SetText(text);
        FTraversalCount = traversalCount;
    }
}

// Changes no text itself, since LookAheadNotify has already stored it. The answer turns true once
// the subscription has been cleared, which happens when a notice with a different key arrives.
bool TppDrawVariable::Update()
{
    return FLookAhead && FWalkieTalkie && FWalkieTalkie->GetEventNotifies().Empty();
}

// Copies a look-ahead command so that the copy goes on listening where the source does. The order
// of the steps matters, because SetLookAhead resets the subscription.
void TppDrawVariable::Assign(TPersistent* aSource)
{
    inherited::Assign(aSource);
    auto* source = dynamic_cast<TppDrawVariable*>(aSource);
    if (!source)
        return;
    FLookAheadKey = source->FLookAheadKey;
    // Creates this command's own communicator if look-ahead is on; the one belonging to the source
    // is not shared.
    SetLookAhead(source->FLookAhead);
    if (!FLookAhead || !source->FWalkieTalkie)
        return;
    // Overwrites the subscription SetLookAhead has just made. If the source had already stopped
    // listening, its empty set is copied and Update on the copy reports true at once.
    FWalkieTalkie->SetEventNotifies(source->FWalkieTalkie->GetEventNotifies());
    // Adds the new communicator to each one the source's communicator lists, so that later totals
    // reach the copy as well.
    for (int32_t i = 0; i < source->FWalkieTalkie->GetNotifyCommunicatorCount(); ++i)
        source->FWalkieTalkie->GetNotifyCommunicator(i)->AddEventNotify(FWalkieTalkie.get());
}

// ---------------------------------------------------------------------------
// TppDrawVar

VELMIRA_CLASS_INFO(TppDrawVar, table)
{
    table.Property("VarType", &TppDrawVar::GetVarType, &TppDrawVar::SetVarType).Default(vtDate);
}

TppDrawVar::TppDrawVar(TComponent* aOwner) : TppDrawText(aOwner) {}

namespace {

// Kinds whose text depends on a clock or on the time of printing; EqualTo treats them all as one
// group.
bool IsDateTimeVar(TppVarType aVarType)
{
    return aVarType == vtDate || aVarType == vtDateTime || aVarType == vtPrintDateTime || aVarType == vtTime;
}

// Kinds whose text comes from the page number or page count. IsUpdateable and Update both use this
// test, so a kind added here is covered by both.
bool IsPageVar(TppVarType aVarType)
{
    return aVarType == vtPageCount || aVarType == vtPageSet || aVarType == vtPageSetDesc || aVarType == vtPageNo ||
           aVarType == vtPageNoDesc;
}

// The system-variable text of a page-number kind for the page.
QString PageVarText(TppVarType aVarType, const TppPage& aPage, const QString& aText)
{
    // The parameter is constant, so the call works on a local copy that starts out as the current
    // text, and that copy is returned.
    QString text = aText;
    ppGetVarTypeText(aVarType, aPage.GetPageNo(), aPage.GetPageCount(), text, true, aPage.GetPrintDateTime());
    return text;
}

} // namespace

void TppDrawVar::Assign(TPersistent* aSource)
{
    inherited::Assign(aSource);
    if (auto* source = dynamic_cast<TppDrawVar*>(aSource))
        FVarType = source->FVarType;
}

// Two date or time variables are equal whatever their text, position or exact kind: a vtDate
// equals a vtTime, and the inherited comparison is skipped. For all other kinds both the inherited
// parts and the kind itself must match.
bool TppDrawVar::EqualTo(TppDrawCommand* aDrawCommand)
{
    auto* other = dynamic_cast<TppDrawVar*>(aDrawCommand);
    if (!other)
        return false;
    if (IsDateTimeVar(FVarType))
        return IsDateTimeVar(other->FVarType);
    return inherited::EqualTo(aDrawCommand) && FVarType == other->FVarType;
}

// Looks the format up by property name through the RTTI adapter of the component's class, so the
// concrete component type need not be known here. The result is empty if the command has no
// component or no adapter is found for its class.
QString TppDrawVar::ComponentDisplayFormat() const
{
    TComponent* component = GetComponent();
    if (!component)
        return QString();
    TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(component->ClassType());
    QString displayFormat;
    if (adapter)
        adapter->GetPropValue(component, QStringLiteral("DisplayFormat"), &displayFormat);
    return displayFormat;
}

// For the two copy-number kinds the text is worked out from the page at each call instead of being
// stored, so the same command shows a different text as the page's copy number changes. Other
// kinds, and commands without a page, return the stored text.
QString TppDrawVar::GetText() const
{
    const TppPage* page = PageOf(*this);
    if (!page || (FVarType != vtCopyNo && FVarType != vtCopyNoDesc))
        return inherited::GetText();
    const int32_t copyNo = page->GetCopyNo();
    // Zero means the page carries no copy number, so nothing is shown.
    if (copyNo == 0)
        return QString();
    if (FVarType == vtCopyNo)
        return ppFormat(ComponentDisplayFormat(), dtInteger, Variant(copyNo));
    // With exactly two copies set in the printer setup the loaded word stands alone. With any
    // other number the copy number follows it, so copy 3 of 5 shows the word, a space and 3.
    if (page->GetPrinterSetup()->GetCopies() == 2)
        return ppLoadStr(1099);
    return QStringLiteral("%1 %2").arg(ppLoadStr(1099)).arg(copyNo);
}

bool TppDrawVar::IsUpdateable() const
{
    return IsPageVar(FVarType);
}

// Recomputes the text from the page's present numbers, so it has to run again whenever the page
// count changes. Returns false and leaves the text alone without a page or for kinds that do not
// depend on page numbers.
bool TppDrawVar::Update()
{
    const TppPage* page = PageOf(*this);
    if (!page || !IsPageVar(FVarType))
        return false;
    // A plain number can follow the display format of the component that made the command. The set
    // and description kinds, and commands without a component, get their text from PageVarText
    // instead.
    if (GetComponent() && (FVarType == vtPageCount || FVarType == vtPageNo)) {
        const int32_t number = FVarType == vtPageCount ? page->GetPageCount() : page->GetPageNo();
        SetText(ppFormat(ComponentDisplayFormat(), dtInteger, Variant(number)));
        return true;
    }
    SetText(PageVarText(FVarType, *page, inherited::GetText()));
    return true;
}

// ---------------------------------------------------------------------------
// TppDrawCalc

VELMIRA_CLASS_INFO(TppDrawCalc, table)
{
    table.Property("CalcType", &TppDrawCalc::GetCalcType, &TppDrawCalc::SetCalcType).Default(ctDate);
}

TppDrawCalc::TppDrawCalc(TComponent* aOwner) : TppDrawText(aOwner) {}

void TppDrawCalc::Assign(TPersistent* aSource)
{
    inherited::Assign(aSource);
    if (auto* source = dynamic_cast<TppDrawCalc*>(aSource))
        FCalcType = source->FCalcType;
}

// Only the three kinds that involve the page count are updated. They are mapped to the matching
// variable kind so that PageVarText serves both classes.
bool TppDrawCalc::Update()
{
    const TppPage* page = PageOf(*this);
    if (!page || (FCalcType != ctPageCount && FCalcType != ctPageSet && FCalcType != ctPageSetDesc))
        return false;
    SetText(PageVarText(ppCalcTypeToVarType(FCalcType), *page, GetText()));
    return true;
}

// ---------------------------------------------------------------------------
// TppDrawShape

VELMIRA_CLASS_INFO(TppDrawShape, table)
{
    using S = TppDrawShape;
    table.Property("Brush", &S::GetBrush, &S::SetBrush);
    table.Property("DataType", &S::GetDataType, &S::SetDataType).Default(dtGraphic);
    table.Property("Gradient", &S::GetGradient, &S::SetGradient);
    table.Property("OldStyle", &S::GetOldStyle, &S::SetOldStyle).Default(true);
    // Stored depending on the border; see IsPenStored.
    table.Property("Pen", &S::GetPen, &S::SetPen).Stored(&S::IsPenStored);
    table.Property("ShapeType", &S::GetShapeType, &S::SetShapeType).Default(stRectangle);
    table.Property("XCornerRound", &S::GetXCornerRound, &S::SetXCornerRound).Default(0);
    table.Property("YCornerRound", &S::GetYCornerRound, &S::SetYCornerRound).Default(0);
}

TppDrawShape::TppDrawShape(TComponent* aOwner)
    : TppDrawCommand(aOwner), FBrush(std::make_unique<TBrush>()), FGradient(std::make_unique<TppGradient>(this)),
      FPen(std::make_unique<TPen>())
{
    // The same value is declared as the default of DataType in the property table; the two have to
    // be changed together.
    SetDataType(dtGraphic);
}

TppDrawShape::~TppDrawShape() = default;

// Copies the settings into the gradient this shape owns. The pointer handed out by GetGradient
// stays the same and the caller keeps its own object.
void TppDrawShape::SetGradient(TppGradient* aValue)
{
    FGradient->Assign(aValue);
}

// A shape with a visible border leaves its pen out of the stream. The answer follows the border at
// the moment of saving.
bool TppDrawShape::IsPenStored() const
{
    return !GetBorder()->GetVisible();
}

void TppDrawShape::Assign(TPersistent* aSource)
{
    inherited::Assign(aSource);
    auto* source = dynamic_cast<TppDrawShape*>(aSource);
    if (!source)
        return;
    FShapeType = source->FShapeType;
    FXCornerRound = source->FXCornerRound;
    FYCornerRound = source->FYCornerRound;
    FOldStyle = source->FOldStyle;
    FBrush->Assign(source->FBrush.get());
    FPen->Assign(source->FPen.get());
    FGradient->Assign(source->FGradient.get());
}

bool TppDrawShape::EqualTo(TppDrawCommand* aDrawCommand)
{
    auto* other = dynamic_cast<TppDrawShape*>(aDrawCommand);
    if (!other || !inherited::EqualTo(aDrawCommand))
        return false;
    return FBrush->GetColor() == other->FBrush->GetColor() && FBrush->GetStyle() == other->FBrush->GetStyle() &&
           FPen->GetColor() == other->FPen->GetColor() && FPen->GetStyle() == other->FPen->GetStyle() &&
           FPen->GetWidth() == other->FPen->GetWidth() &&
           FGradient->GetStartColor() == other->FGradient->GetStartColor() &&
           FGradient->GetEndColor() == other->FGradient->GetEndColor() &&
           FGradient->GetStyle() == other->FGradient->GetStyle() && FShapeType == other->FShapeType &&
           FXCornerRound == other->FXCornerRound && FYCornerRound == other->FYCornerRound &&
           FOldStyle == other->FOldStyle;
}

// ---------------------------------------------------------------------------
// TppDrawLine

VELMIRA_CLASS_INFO(TppDrawLine, table)
{
    using L = TppDrawLine;
    table.Property("DataType", &L::GetDataType, &L::SetDataType).Default(dtGraphic);
    table.Property("LinePosition", &L::GetLinePosition, &L::SetLinePosition).Default(lpTop);
    table.Property("LineStyle", &L::GetLineStyle, &L::SetLineStyle).Default(lsSingle);
    table.Property("Pen", &L::GetPen, &L::SetPen);
    table.Property("Weight", &L::GetWeight, &L::SetWeight);
}

TppDrawLine::TppDrawLine(TComponent* aOwner) : TppDrawCommand(aOwner), FPen(std::make_unique<TPen>())
{
    SetDataType(dtGraphic);
}

TppDrawLine::~TppDrawLine() = default;

// The pen is copied by content, so a later change to either line's pen leaves the other alone.
void TppDrawLine::Assign(TPersistent* aSource)
{
    inherited::Assign(aSource);
    auto* source = dynamic_cast<TppDrawLine*>(aSource);
    if (!source)
        return;
    FLinePosition = source->FLinePosition;
    FLineStyle = source->FLineStyle;
    FPen->Assign(source->FPen.get());
    FWeight = source->FWeight;
}

bool TppDrawLine::EqualTo(TppDrawCommand* aDrawCommand)
{
    auto* other = dynamic_cast<TppDrawLine*>(aDrawCommand);
    if (!other || !inherited::EqualTo(aDrawCommand))
        return false;
    return FLinePosition == other->FLinePosition && FLineStyle == other->FLineStyle &&
           FPen->GetColor() == other->FPen->GetColor() && FPen->GetStyle() == other->FPen->GetStyle() &&
           FPen->GetWidth() == other->FPen->GetWidth();
}

// ---------------------------------------------------------------------------
// TppDrawImage

namespace {

// Stands for "no fixed transparent color". The getter returns it, the setter ignores it and the
// property table uses it as the default, so all three must agree on the value.
constexpr TColor kNoTransparentColor = 0x20000000;

} // namespace

VELMIRA_CLASS_INFO(TppDrawImage, table)
{
    using I = TppDrawImage;
    table.Property("AlignHorizontal", &I::GetAlignHorizontal, &I::SetAlignHorizontal).Default(ahLeft);
    table.Property("AlignVertical", &I::GetAlignVertical, &I::SetAlignVertical).Default(avTop);
    table.Property("DataType", &I::GetDataType, &I::SetDataType).Default(dtGraphic);
    table.Property("DirectDraw", &I::GetDirectDraw, &I::SetDirectDraw).Default(false);
    table.Property("ExportMetafileAsBitmap", &I::GetExportMetafileAsBitmap, &I::SetExportMetafileAsBitmap)
        .Default(false);
    table.Property("Hyperlink", &I::GetHyperlink, &I::SetHyperlink);
    table.Property("ImageName", &I::GetImageName, &I::SetImageName);
    table.Property("MaintainAspectRatio", &I::GetMaintainAspectRatio, &I::SetMaintainAspectRatio).Default(false);
    table.Property("Picture", &I::GetPicture, &I::SetPicture).Stored(&I::GetStoreImage);
    table.Property("Scale", &I::GetScale, &I::SetScale).Default(false);
    table.Property("Stretch", &I::GetStretch, &I::SetStretch).Default(false);
    table.Property("Transparent", &I::GetTransparent, &I::SetTransparent).Default(false);
    // The color is kept in the picture's bitmap and not in the command, so setting it does nothing
    // until a bitmap is loaded. In a stream it must therefore come after Picture.
    table.Property("TransparentColor", &I::GetTransparentColor, &I::SetTransparentColor)
        .TypeName("TColor")
        .Default(kNoTransparentColor);
}

TppDrawImage::TppDrawImage(TComponent* aOwner) : TppDrawCommand(aOwner), FPicture(std::make_unique<TPicture>())
{
    SetDataType(dtGraphic);
}

TppDrawImage::~TppDrawImage() = default;

// Copies the picture into the one this command owns. The converted bitmap was made from the old
// picture and must go, or AsBitmap would keep returning the old image.
void TppDrawImage::SetPicture(TPicture* aValue)
{
    FPicture->Assign(aValue);
    FBitmap.reset();
}

// The picture's graphic if it already is a bitmap; null if there is no graphic or it is of another
// kind.
TBitmap* TppDrawImage::PictureBitmap() const
{
    return dynamic_cast<TBitmap*>(FPicture->GetGraphic());
}

// Reports a color only if the bitmap has a fixed one. A bitmap in any other transparency mode
// gives the marker value, as does a picture that is not a bitmap.
TColor TppDrawImage::GetTransparentColor() const
{
    TBitmap* bitmap = PictureBitmap();
    if (bitmap && bitmap->GetTransparentMode() == tmFixed)
        return bitmap->GetTransparentColor();
    return kNoTransparentColor;
}

void TppDrawImage::SetTransparentColor(TColor aValue)
{
    if (TBitmap* bitmap = PictureBitmap(); bitmap && aValue != kNoTransparentColor)
        bitmap->SetTransparentColor(aValue);
}

void TppDrawImage::Assign(TPersistent* aSource)
{
    inherited::Assign(aSource);
    auto* source = dynamic_cast<TppDrawImage*>(aSource);
    if (!source)
        return;
    FDirectDraw = source->FDirectDraw;
    FMaintainAspectRatio = source->FMaintainAspectRatio;
    FScale = source->FScale;
    FStretch = source->FStretch;
    FTransparent = source->FTransparent;
    FImageName = source->FImageName;
    FAlignHorizontal = source->FAlignHorizontal;
    FAlignVertical = source->FAlignVertical;
    FExportMetafileAsBitmap = source->FExportMetafileAsBitmap;
    FHyperLink = source->FHyperLink;
    // Goes through SetPicture rather than assigning the picture directly, so that a bitmap
    // converted earlier is dropped as well.
    SetPicture(source->FPicture.get());
}

void TppDrawImage::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    // Accepts the older Center flag and turns it into both alignments: true gives centered both
    // ways, false gives left and top. It is never written back, as the alignment properties hold
    // the result.
    aFiler->DefineProperty(
        QStringLiteral("Center"),
        [this](TReader* aReader) {
            const bool center = aReader->ReadBoolean();
            FAlignHorizontal = center ? ahCenter : ahLeft;
            FAlignVertical = center ? avCenter : avTop;
        },
        nullptr, false);
}

// Makes a new bitmap from the picture at the given scale. The picture must hold a graphic, which
// AsBitmap checks beforehand; errors are passed on to the caller.
std::unique_ptr<TBitmap> TppDrawImage::ConvertPicture(double aScale) const
{
    TGraphic* graphic = FPicture->GetGraphic();
    // These kinds are recognized by class name, which avoids a dependency on the classes
    // themselves. They are painted onto a bitmap even at full size, while other graphics are
    // simply assigned.
    const QString className = graphic->ClassName().toUpper();
    const bool drawn = className == QLatin1String("TPNGIMAGE") || className == QLatin1String("TDXPNGIMAGE") ||
                       className == QLatin1String("TGIFIMAGE") || className == QLatin1String("TOLEGRAPHIC");
    auto bitmap = std::make_unique<TBitmap>();
    if (aScale == 1.0 && !drawn) {
        bitmap->Assign(graphic);
        return bitmap;
    }
    // Fractions are cut off: a width of 1001 at a scale of 0.25 is 250.25 and becomes 250.
    const auto width = static_cast<int32_t>(graphic->GetWidth() * aScale);
    const auto height = static_cast<int32_t>(graphic->GetHeight() * aScale);
    bitmap->SetSize(width, height);
    bitmap->SetPixelFormat(pf24bit);
    bitmap->GetCanvas()->StretchDraw(TRect{0, 0, width, height}, graphic);
    return bitmap;
}

// Gives the picture as a bitmap, or null if it is missing, empty, a metafile or cannot be
// converted. The command keeps ownership: the result is either the picture's own bitmap or the
// cached one, so callers must not delete it or hold on to it after the picture is replaced.
TBitmap* TppDrawImage::AsBitmap()
{
    TGraphic* graphic = FPicture->GetGraphic();
    if (!graphic || graphic->GetEmpty() || dynamic_cast<TMetafile*>(graphic))
        return nullptr;
    if (TBitmap* bitmap = PictureBitmap())
        return bitmap;
    if (FBitmap)
        return FBitmap.get();
    // A picture too large to convert whole gets a second chance at a
    // quarter of its size; after that the answer is none.
    for (double scale : {1.0, 0.25}) {
        try {
            FBitmap = ConvertPicture(scale);
            return FBitmap.get();
        } catch (...) {
            // No failure is remembered. The next scale starts with an empty cache, and if both
            // fail, a later call tries again from full size.
            FBitmap.reset();
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Collections and the adapter

VELMIRA_CLASS_INFO(TppDrawTextCollection, table) {}
VELMIRA_CLASS_INFO(TppDrawTextOwnedCollection, table) {}

// The cast is unchecked, so the list must hold text commands only.
TppDrawText* TppDrawTextCollection::GetItems(int32_t aIndex) const
{
    return static_cast<TppDrawText*>(FInnerList.GetItem(aIndex));
}

VELMIRA_CLASS_INFO(TraTppDrawTextRTTI, table) {}

TClass TraTppDrawTextRTTI::RefClass() const
{
    return TppDrawText::ClassInfo();
}

// ---------------------------------------------------------------------------
// Routines

float ppMMThousandthsToInches(int32_t aValue)
{
    // An inch is 25.4 mm, so 25400 thousandths come to 1.
    return ppFromMMThousandths(aValue, utInches, pprtHorizontal, nullptr);
}

// Builds a new font that the caller owns, turned by an angle in whole degrees. Whole turns are
// removed before the angle is multiplied by ten, which also keeps a huge angle from overflowing:
// 450 becomes 90 and then 900, and -90 becomes -900. The color is not carried over;
// ppTextOutRotated sets it afterwards.
std::unique_ptr<TFont> ppCreateRotatedFont(const TFont& aFont, int32_t aAngle)
{
    auto font = std::make_unique<TFont>();
    font->SetName(aFont.GetName());
    font->SetPixelsPerInch(aFont.GetPixelsPerInch());
    // Points are 1/72 inch, so 12 points at 96 pixels per inch give 16 pixels. The minus sign asks
    // for a character height, not a line height that includes internal leading.
    font->SetHeight(-ppRoundToInt32(static_cast<long double>(aFont.GetSize()) * aFont.GetPixelsPerInch() / 72));
    // A page file may carry any angle; the font takes tenths of a degree.
    font->SetOrientation(aAngle % 360 * 10);
    font->SetCharset(DEFAULT_CHARSET);
    TFontStyles style;
    for (TFontStyle item : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
        if (aFont.GetStyle().Contains(item))
            style.Include(item);
    font->SetStyle(style);
    return font;
}

// Draws text at an angle and leaves the canvas with the brush and font it had before. With a clip
// rectangle the text is drawn through TextRect, otherwise it is drawn freely from the given point.
void ppTextOutRotated(TCanvas& aCanvas, const TFont& aFont, int32_t x, int32_t y, const QString& aText,
                      int32_t aAngle, const TRect* aClip)
{
    const TBrushData brush = aCanvas.GetBrush()->GetData();
    const TFontData font = aCanvas.GetFont()->GetData();
    // Puts the old settings back when the function is left, even by an exception. It only refers
    // to the saved copies, so these must be declared before it in order to outlive it.
    struct TRestore {
        TCanvas& Canvas;
        const TBrushData& Brush;
        const TFontData& Font;
        ~TRestore()
        {
            Canvas.GetFont()->SetData(Font);
            Canvas.GetBrush()->SetData(Brush);
        }
    } restore{aCanvas, brush, font};
    // A clear brush keeps the text background from being painted over what lies beneath.
    aCanvas.GetBrush()->SetStyle(bsClear);
    const std::unique_ptr<TFont> rotated = ppCreateRotatedFont(aFont, aAngle);
    rotated->SetColor(aFont.GetColor());
    aCanvas.SetFont(rotated.get());
    if (aClip)
        aCanvas.TextRect(*aClip, x, y, aText);
    else
        aCanvas.TextOut(x, y, aText);
}

// ---------------------------------------------------------------------------
// Registration

namespace {

// One list serves both registering and unregistering, so a class added here is covered by both.
std::vector<TClass> DrawCommandClasses()
{
    return {TppDrawText::ClassInfo(),  TppDrawVar::ClassInfo(),   TppDrawCalc::ClassInfo(),
            TppDrawShape::ClassInfo(), TppDrawLine::ClassInfo(),  TppDrawImage::ClassInfo(),
            TppDrawVariable::ClassInfo()};
}

// Ties the registration to the lifetime of one object: the constructor registers and the
// destructor takes it back.
struct TppDrwCmdUnit {
    TppDrwCmdUnit()
    {
        ppRegisterPageClasses();
        for (TClass cls : DrawCommandClasses())
            RegisterClass(cls);
        RegisterRTTIClass(RTTIClass<TraTppDrawTextRTTI>());
    }
    // Removes the adapter first, then the command classes. The page classes registered through
    // ppRegisterPageClasses are not undone here.
    ~TppDrwCmdUnit()
    {
        UnregisterRTTIClass(RTTIClass<TraTppDrawTextRTTI>());
        for (TClass cls : DrawCommandClasses())
            UnRegisterClass(cls);
    }
    // A copy would run the destructor a second time and unregister classes still in use.
    TppDrwCmdUnit(const TppDrwCmdUnit&) = delete;
    TppDrwCmdUnit& operator=(const TppDrwCmdUnit&) = delete;
};

} // namespace

// The static object is built on the first call and later calls do nothing, so it may be called
// from several places, even from several threads. It must have run before code looks up a draw
// command class by name; the registration lasts until the program ends.
void ppRegisterDrawCommandClasses()
{
    static const TppDrwCmdUnit unit;
}
