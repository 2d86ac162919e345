/*
 * Holds the printable controls of a report (texts, data texts, totals, images, shapes and lines)
 * and the adapters that open them to scripts. Generate places a control through CalcPrintPosRect,
 * which lets CalcSpaceUsed measure it; PropertiesToDrawCommand then copies position, look and
 * content into a draw command. Data texts and totals also follow engine and group events, which
 * run Compute, Clear and CancelCompute between the printing steps. SaveToCache and
 * RestoreFromCache keep per-page state in fixed-size records, so both sides of a class must agree
 * on the layout. Image controls find their graphic class by name in a registry guarded by a lock.
 */
#include "report/model/ppCtrls.h"

#include "platform/core/ComponentStream.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Threads.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDisplayFormat.h"
#include "report/foundation/ppDrawInfo.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppGraphicsContext.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPlainText.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppPrintr.h"
#include "report/foundation/ppRTTINames.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppRotatedText.h"
#include "report/foundation/ppUnits.h"
#include "report/foundation/ppUtils.h"
#include "report/model/ppBands.h"
#include "report/model/ppDB.h"
#include "report/model/ppStrtch.h"

#include <QScopeGuard>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <typeinfo>

// ---------------------------------------------------------------------------
// TppCustomComponent

VELMIRA_CLASS_INFO(TppCustomComponent, table)
{
    table.Property("OnDrawCommandClick", &TppCustomComponent::OnDrawCommandClick, &TppCustomComponent::OnDrawCommandClick).TypeName("TppDrawCommandEvent");
    table.Property("OnDrawCommandCreate", &TppCustomComponent::OnDrawCommandCreate, &TppCustomComponent::OnDrawCommandCreate).TypeName("TppDrawCommandEvent");
}

TppCustomComponent::TppCustomComponent(TComponent* aOwner) : TppComponent(aOwner)
{
    // One byte, as SaveToCache stores just the draw flag. A descendant that saves more state sets
    // its own record size, which has to equal the length of the array it writes.
    SetCacheRecordSize(1);
}

// Runs the print event and then places the component. When the component does not fit, the method
// returns before generation is marked complete, so it can be brought again where there is more
// room. A component that is hidden or not to be drawn counts as complete without being placed.
void TppCustomComponent::Generate()
{
    if (GetReprintOnOverFlow() && ppGetParentPlacement(this).OverFlow)
        PrepareReprint();
    // DoOnPrint runs in both branches, because a handler may turn a hidden component visible. The
    // second branch is for a component that was neither visible nor to be drawn: if the handler
    // shows it, its draw flag has to be raised too, or the placing below would be skipped.
    if (GetVisible() || GetDrawComponent()) {
        DoOnPrint();
    } else {
        DoOnPrint();
        if (GetVisible())
            SetDrawComponent(true);
    }
    // Both flags are read again here, since DoOnPrint may have changed them.
    if (GetDrawComponent() && GetVisible()) {
        CalcPrintPosRect();
        if (GetOutOfSpace())
            return;
    }
    SetGenerationComplete(true);
}

// Works out the printed rectangle in thousandths of a millimetre. Shifting is settled first, then
// stretching, then the check for room, and measuring comes last, since each step builds on the top
// and height the one before has left. Without a parent placement nothing changes; without enough
// room the out-of-space flag is raised and the earlier rectangle stays.
void TppCustomComponent::CalcPrintPosRect()
{
    const TppParentPlacement parent = ppGetParentPlacement(this);
    if (!parent.Found)
        return;
    const int32_t left = parent.Left + GetmmLeft();
    int32_t height = GetmmHeight();
    int32_t top = parent.Top;
    if (parent.Partial)
        top -= parent.Adjustment;
    TppStretchable* reference = parent.Reference;
    // Keeps the designed gap below a stretching neighbour that has grown. With the neighbour
    // designed at 1000 and 5000 high, and this component designed at 7000, the gap is 1000; if the
    // neighbour is printed at 20000 and used 9000, this one starts at 20000 + 9000 + 1000 = 30000.
    if (GetShiftWithParent() && reference && (reference->GetSpaceUsed() > 0 || reference->GetOutOfSpace()))
        top = reference->GetPrintPosRect().Top + reference->GetSpaceUsed() +
              (GetmmTop() - (reference->GetmmTop() + reference->GetmmHeight()));
    // Stretches down to the point the parent has reached, but not past its bottom. With top 10000,
    // Current 40000 and Bottom 30000 the height first becomes 30000 and is then cut to 20000. A
    // top at or below Current keeps the designed height in the first step.
    if (GetStretchWithParent()) {
        if (top < parent.Current)
            height = parent.Current - top;
        if (top < parent.Bottom && top + height > parent.Bottom)
            height = parent.Bottom - top;
    }
    // One thousandth of a millimetre below the page bottom still fits.
    if (parent.Dynamic && top + height > parent.Bottom + 1) {
        SetOutOfSpace(true);
        return;
    }
    // The rectangle is stored before CalcSpaceUsed runs because the text classes wrap against
    // GetPrintPosRect(). Measuring may enlarge the used space or set it to 0, so the bottom edge
    // is moved afterwards: a top of 20000 with 12700 used ends at 32700.
    SetPrintPosRect(TppRect{left, top, left + GetmmWidth(), top + height});
    SetSpaceUsed(height);
    CalcSpaceUsed();
    TppRect rect = GetPrintPosRect();
    rect.Bottom = rect.Top + GetSpaceUsed();
    SetPrintPosRect(rect);
}

void TppCustomComponent::SaveToCache(int32_t aCachePageNo)
{
    const uint8_t record = GetDrawComponent() ? 1 : 0;
    WriteCacheRecord(aCachePageNo, &record);
}

void TppCustomComponent::RestoreFromCache(int32_t aCachePageNo)
{
    uint8_t record = 0;
    // A page without a record leaves the draw flag as it is.
    if (ReadCacheRecord(aCachePageNo, &record))
        SetDrawComponent(record != 0);
}

void TppCustomComponent::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    // These two names are read but not written: there is no writer and the last argument is false.
    // Streams that carry them set ShiftWithParent and StretchWithParent, and saving again drops
    // the names.
    aFiler->DefineProperty(
        QStringLiteral("ShiftWithBand"), [this](TReader* r) { SetShiftWithParent(r->ReadBoolean()); }, nullptr, false);
    aFiler->DefineProperty(
        QStringLiteral("StretchWithBand"), [this](TReader* r) { SetStretchWithParent(r->ReadBoolean()); }, nullptr,
        false);
}


// ---------------------------------------------------------------------------
// Measuring

namespace {

// The canvas texts are measured on: the printer's on the main thread, a
// raster canvas of the same resolution on a worker (which must never touch
// the shared printer). Lengths convert through the printer's resolution.
class TTextMeasure {
public:
    // Settles on a canvas, gives it the font and scales that font to the resolution the lengths
    // are converted with. The printer may be null, in which case the screen resolution counts and
    // a raster canvas is used.
    TTextMeasure(TppPrinter* aPrinter, const TFont* aFont) : FPrinter(aPrinter)
    {
        if (FPrinter && TThread::IsMainThread()) {
            try {
                FCanvas = FPrinter->GetCanvas();
            } catch (const EPrintError&) {
                // A printer that cannot supply a canvas is no reason to fail: the null pointer
                // leads to the raster canvas below.
                FCanvas = nullptr;
            }
        }
        if (!FCanvas) {
            // One pixel is enough, because nothing is painted; the bitmap is there to own a canvas
            // that can measure text.
            FBitmap = std::make_unique<TBitmap>();
            FBitmap->SetSize(1, 1);
            FCanvas = FBitmap->GetCanvas();
        }
        FCanvas->SetFont(const_cast<TFont*>(aFont));
        const int32_t ppi = FPrinter ? FPrinter->GetPixelsPerInch(pprtVertical) : ppScreenPixelsPerInch();
        TFont* font = FCanvas->GetFont();
        // The point size is read before the resolution changes and set again after it, so that the
        // pixel height is worked out for the new resolution. A 10 point font is about 13 pixels
        // high at 96 per inch and about 83 at 600; without this, ToMM would convert pixels of one
        // resolution by the scale of another.
        if (font->GetPixelsPerInch() != ppi) {
            const int32_t size = font->GetSize();
            font->SetPixelsPerInch(ppi);
            font->SetSize(size);
        }
    }

    TCanvas& Canvas() { return *FCanvas; }
    // One line: tmHeight + tmExternalLeading, in thousandths of a millimetre.
    int32_t LineHeight()
    {
        const TTextMetric metric = FCanvas->GetTextMetrics();
        return ToMM(metric.tmHeight + metric.tmExternalLeading, pprtVertical);
    }
    int32_t TextWidth(const QString& aText) { return ToMM(FCanvas->TextWidth(aText), pprtHorizontal); }

private:
    int32_t ToMM(int32_t aPixels, TppResolutionType aResolution) const
    {
        return ppToMMThousandths(static_cast<float>(aPixels), utPrinterPixels, aResolution, FPrinter);
    }

    TppPrinter* FPrinter;
    // Borrowed from the printer or from FBitmap, so it must not be deleted here and must not
    // outlive either of them.
    TCanvas* FCanvas = nullptr;
    std::unique_ptr<TBitmap> FBitmap;
};

constexpr const char* IgnoreMarker = "Ignore";

// Tells whether a value is a number equal to zero. Null, booleans and strings are not counted as
// numbers, so a text field holding "0" is still printed when blank-when-zero is set.
bool IsZeroNumber(const Variant& aValue)
{
    switch (aValue.Type()) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        return aValue.AsDouble() == 0;
    default:
        return false;
    }
}

// Copies the bytes with memcpy because a record is a plain byte array, whose offsets need not be
// aligned for a double. GetRecordDouble is the counterpart and must be used with the same offset.
void PutRecordDouble(uint8_t* aRecord, int aOffset, double aValue)
{
    std::memcpy(aRecord + aOffset, &aValue, sizeof(aValue));
}

double GetRecordDouble(const uint8_t* aRecord, int aOffset)
{
    double value = 0;
    std::memcpy(&value, aRecord + aOffset, sizeof(value));
    return value;
}

} // namespace

// ---------------------------------------------------------------------------
// TppCustomText

VELMIRA_CLASS_INFO(TppCustomText, table)
{
    table.Property("Angle", &TppCustomText::GetAngle, &TppCustomText::SetAngle).Default(0);
    table.Property("CharWrap", &TppCustomText::GetCharWrap, &TppCustomText::SetCharWrap).Default(false);
    table.Property("Hyperlink", &TppCustomText::GetHyperlink, &TppCustomText::SetHyperlink);
    table.Property("HyperlinkColor", &TppCustomText::GetHyperlinkColor, &TppCustomText::SetHyperlinkColor)
        .Default(TColor(0xFF0000))
        .TypeName("TColor");
    table.Property("HyperlinkEnabled", &TppCustomText::GetHyperlinkEnabled, &TppCustomText::SetHyperlinkEnabled)
        .Default(true);
    table.Property("OnGetText", &TppCustomText::OnGetText, &TppCustomText::OnGetText).TypeName("TppGetTextEvent");
    table.Property("ReprintOnOverFlow", &TppCustomText::GetReprintOnOverFlow, &TppCustomText::SetReprintOnOverFlow)
        .Default(false);
    table.Property("Save", &TppCustomText::GetSave, &TppCustomText::SetSave).Default(false);
    table.Property("SaveLength", &TppCustomText::GetSaveLength, &TppCustomText::SetSaveLength).Default(0);
    table.Property("SaveOrder", &TppCustomText::GetSaveOrder, &TppCustomText::SetSaveOrder).Default(-1);
    table.Property("Anchors", &TppCustomText::GetAnchors, &TppCustomText::SetAnchors)
        .Default(TppAnchors{atLeft, atTop});
    table.Property("Border", &TppCustomText::GetBorder, &TppCustomText::SetBorder);
    table.Property("Color", &TppCustomText::GetColor, &TppCustomText::SetColor).Default(TColor(0xFFFFFF)).TypeName("TColor");
    table.Property("Ellipsis", &TppCustomText::GetEllipsis, &TppCustomText::SetEllipsis).Default(false);
    table.Property("Font", &TppCustomText::GetFont, &TppCustomText::SetFont);
    table.Property("Height", &TppCustomText::GetHeight, &TppCustomText::SetHeight).Stored(false);
    table.Property("Left", &TppCustomText::GetLeft, &TppCustomText::SetLeft).Stored(false);
    table.Property("TextAlignment", &TppCustomText::GetTextAlignment, &TppCustomText::SetTextAlignment)
        .Default(taLeftJustified);
    table.Property("Top", &TppCustomText::GetTop, &TppCustomText::SetTop).Stored(false);
    table.Property("Transparent", &TppCustomText::GetTransparent, &TppCustomText::SetTransparent).Default(false);
    table.Property("VerticalAlignment", &TppCustomText::GetVerticalAlignment, &TppCustomText::SetVerticalAlignment)
        .Default(avTop);
    table.Property("Visible", &TppCustomText::GetVisible, &TppCustomText::SetVisible).Default(true);
    table.Property("Width", &TppCustomText::GetWidth, &TppCustomText::SetWidth).Stored(false);
    table.Property("WordWrap", &TppCustomText::GetWordWrap, &TppCustomText::SetWordWrap).Default(false);
}

TppCustomText::TppCustomText(TComponent* aOwner) : TppCustomComponent(aOwner)
{
    FWrappedText = std::make_unique<TStrings>();
    FStdFontColor = GetFont()->GetColor();
    // The qualified call sets the flag without going through this class's own SetAutoSize, which
    // would also touch the vertical alignment and the ellipsis setting.
    TppPrintable::SetAutoSize(true);
    SetDrawCommandClass(TppDrawText::ClassInfo());
    // Matches the 16-byte array in SaveToCache and RestoreFromCache.
    SetCacheRecordSize(16);
    TppEvents events = GetEventNotifies();
    // Asks for the start-of-column event, which EventNotify turns into ColumnStart. Init signs
    // this text on with the report that sends it.
    events.Include(static_cast<uint8_t>(ppevStartColumn));
    SetEventNotifies(events);
}

TppCustomText::~TppCustomText() = default;

// Takes this text's name out of the groups that break on it while the object is still whole. The
// loop walks a copy, so a group that answers by calling RemoveBreakFieldForGroup cannot upset the
// iteration.
void TppCustomText::BeforeDestruction()
{
    for (TppGroup* group : std::vector<TppGroup*>(FBreakFieldForGroups))
        group->SetBreakName(QString());
    FBreakFieldForGroups.clear();
    inherited::BeforeDestruction();
}

// The list holds each group once and does not own it. Null and groups already listed are ignored,
// so a rename or the destruction of the text reaches a group a single time.
void TppCustomText::AddBreakFieldForGroup(TppGroup* aGroup)
{
    if (aGroup && std::find(FBreakFieldForGroups.begin(), FBreakFieldForGroups.end(), aGroup) ==
                      FBreakFieldForGroups.end())
        FBreakFieldForGroups.push_back(aGroup);
}

void TppCustomText::RemoveBreakFieldForGroup(TppGroup* aGroup)
{
    std::erase(FBreakFieldForGroups, aGroup);
}

// Groups refer to their break text by name, so they are told both the old and the new one. The old
// name has to be fetched before the inherited call replaces it. While a report is being read the
// groups are left alone.
void TppCustomText::SetName(const QString& aNewName)
{
    const QString oldName = GetName();
    inherited::SetName(aNewName);
    if (ReadingOrLoading())
        return;
    for (TppGroup* group : FBreakFieldForGroups)
        group->BreakComponentNameChanged(oldName, aNewName);
}

// ---- Settings

void TppCustomText::SetAngle(int32_t aValue)
{
    if (aValue == FAngle)
        return;
    BeforePropertyChange(QStringLiteral("Angle"));
    if (aValue >= -359 && aValue <= -1)
        FAngle = aValue + 360;
    else if (aValue >= 0 && aValue <= 359)
        FAngle = aValue;
    if (FAngle != 0)
        TppPrintable::SetWordWrap(false);
    AdjustBounds();
    PropertyChange();
}

void TppCustomText::SetWordWrap(bool aValue)
{
    // Holds the rule of SetAngle from the other side: as long as the text is rotated, word wrap
    // stays off whatever is asked for.
    inherited::SetWordWrap(FAngle != 0 ? false : aValue);
}

// A box that sizes itself has no spare height, so its text is aligned to the top, and no text too
// long for it, so the ellipsis is switched off. SetEllipsis does the reverse. The two do not call
// each other endlessly, since each has changed its own flag before it calls the other.
void TppCustomText::SetAutoSize(bool aValue)
{
    if (aValue)
        FVerticalAlignment = avTop;
    inherited::SetAutoSize(aValue);
    if (!ReadingOrLoading() && GetAutoSize() && FEllipsis)
        SetEllipsis(false);
}

void TppCustomText::SetEllipsis(bool aValue)
{
    // While a report is read just the flag is taken over. Measuring or switching auto size off now
    // would act on properties that may not have been read yet.
    if (ReadingOrLoading()) {
        FEllipsis = aValue;
        return;
    }
    if (aValue == FEllipsis)
        return;
    BeforePropertyChange(QStringLiteral("Ellipsis"));
    FEllipsis = aValue;
    AdjustBounds();
    PropertyChange();
    if (FEllipsis && GetAutoSize())
        SetAutoSize(false);
}

void TppCustomText::SetVerticalAlignment(TppAlignVerticalType aValue)
{
    // Ignored while the box sizes itself, where SetAutoSize has put the alignment at the top.
    if (GetAutoSize())
        return;
    FVerticalAlignment = aValue;
    InvalidateDesignControl();
    PropertyChange();
}

void TppCustomText::SetCharWrap(bool aValue)
{
    // Refused during printing, because the change resets the component and the lines already
    // measured would no longer fit the setting.
    if (Printing() || aValue == FCharWrap)
        return;
    BeforePropertyChange(QStringLiteral("CharWrap"));
    FCharWrap = aValue;
    InvalidateDesignControl();
    PropertyChange();
    Reset();
}

void TppCustomText::SetDisplayFormat(const QString& aValue)
{
    if (aValue == FDisplayFormat)
        return;
    BeforePropertyChange(QStringLiteral("DisplayFormat"));
    FDisplayFormat = aValue;
    PropertyChange();
}

void TppCustomText::SetTextAlignment(TppTextAlignment aValue)
{
    // Full justification is dropped without notice for these texts; the alignment set before
    // stays.
    if (aValue != taFullJustified)
        inherited::SetTextAlignment(aValue);
}

void TppCustomText::SetReprintOnSubsequent(bool aValue)
{
    if (aValue == FReprintOnSubsequent)
        return;
    FReprintOnSubsequent = aValue;
    Reset();
    PropertyChange();
}

void TppCustomText::SetSuppressRepeatedValues(bool aValue)
{
    if (aValue == FSuppressRepeatedValues)
        return;
    FSuppressRepeatedValues = aValue;
    Reset();
    PropertyChange();
}

// Gives the text a new caption and renews the detected link. That happens if no link was detected
// so far or if the detected one is the old caption itself, which is why the test runs before the
// inherited call replaces the caption.
void TppCustomText::SetCaption(const QString& aValue)
{
    if (FHyperlinkAuto.isEmpty() || FHyperlinkAuto == GetCaption())
        AutoDetectHyperlink(aValue);
    inherited::SetCaption(aValue);
    // A rotated box depends on its text even when auto size is off, so it has to be measured again
    // here.
    if (!GetAutoSize() && FAngle != 0)
        AdjustBounds();
}

// Chooses how the box follows the text: rotated texts are measured by TppRotatedText, upright ones
// are laid out on a screen canvas at design time. During reading and printing the layout step is
// skipped and the inherited adjustment runs alone.
void TppCustomText::AdjustBounds()
{
    if (FAngle != 0 && !ReadingOrLoading()) {
        AdjustRotatedBounds();
        return;
    }
    if (!ReadingOrLoading() && !Printing())
        AdjustLaidOutBounds();
    inherited::AdjustBounds();
}

// Sizes an upright auto-sized text at design time by building the same draw command that printing
// uses and asking its draw info for the border box. The box is measured in screen pixels at scale
// 1.0 and converted back to thousandths of a millimetre.
void TppCustomText::AdjustLaidOutBounds()
{
    const int32_t left = GetmmLeft();
    const int32_t top = GetmmTop();
    // Wrapping and the draw command both read the print rectangle, so it has to hold the design
    // box before either is used. This is done even when the method then stops for want of auto
    // size or a band.
    SetPrintPosRect(TppRect{left, top, left + GetmmWidth(), top + GetmmHeight()});
    if (!GetAutoSize() || !GetBand())
        return;
    if (GetWordWrap())
        SetPrintPosRect(WrappedDesignRect());
    TppDrawText command(nullptr);
    PropertiesToDrawCommand(&command);
    // An empty text is measured as one narrow letter, which keeps the box one line high so that it
    // can still be seen and picked.
    if (command.GetText().isEmpty())
        command.SetText(QStringLiteral("l"));
    TBitmap bitmap(1, 1);
    TppGraphicsContextScreen context(bitmap.GetCanvas(), 1.0);
    const TppDrawInfoText info(&command, &context);
    const TRect& box = info.GetBorderRect();
    const auto mm = [](int32_t aPixels, TppResolutionType aResolution) {
        return ppToMMThousandths(static_cast<float>(aPixels), utScreenPixels, aResolution);
    };
    // Left, top, width and height; a box that stays as it is is no change
    // to announce.
    const std::array<int32_t, 4> bounds{mm(box.Left, pprtHorizontal), mm(box.Top, pprtVertical),
                                        mm(box.Right - box.Left, pprtHorizontal),
                                        mm(box.Bottom - box.Top, pprtVertical)};
    if (bounds != std::array<int32_t, 4>{left, top, GetmmWidth(), GetmmHeight()})
        mmSetBounds(bounds[0], bounds[1], bounds[2], bounds[3]);
}

// Returns the design rectangle with its height set to that of the wrapped text. The width stays
// fixed, because it is what the text is wrapped to. The wrapping room is the inner width without
// the border sides and a whole page height downwards.
TppRect TppCustomText::WrappedDesignRect()
{
    const TppBorder& border = *GetBorder();
    const auto weight = [&border](TppBorderPositionType aSide) {
        return border.GetVisible() && border.GetBorderPositions().Contains(aSide) ? border.GetMMWeight() : 0;
    };
    TppPrinter* printer = GetPrinter();
    // Without a printer the wrap has no page to end on: a text of any
    // length is measured whole.
    const int32_t pageHeight = printer ? printer->GetPrinterSetup()->GetPageDef()->GetmmHeight() : INT32_MAX / 2;
    const TppRect& design = GetPrintPosRect();
    const int32_t lines = std::max(
        WrapLines({design.Left + weight(bpLeft), design.Top + weight(bpTop), design.Right - weight(bpRight),
                   design.Top + pageHeight}),
        1);
    // Lines are taken at the greater of the printer's and the screen's line height, so that the
    // box is high enough on both. Three lines at 4233 on the printer and 4498 on the screen, with
    // a bottom border of 264, give 3 * 4498 + 264 = 13758.
    TTextMeasure onPrinter(printer, GetFont());
    TTextMeasure onScreen(nullptr, GetFont());
    const int32_t height = std::max(onPrinter.LineHeight(), onScreen.LineHeight()) * lines + weight(bpBottom);
    return {design.Left, design.Top, design.Right, design.Top + height};
}

void TppCustomText::AdjustRotatedBounds()
{
    QString text = GetText();
    if (text.isEmpty() && Designing() && !Printing())
        text = QStringLiteral("l");
    // Without a text there is nothing to measure: the box stays.
    if (!text.isEmpty()) {
        const TRect bounds =
            TppRotatedText::CalcRotatedTextBounds(nullptr, text, *GetFont(), GetmmLeft(), GetmmTop(), GetmmWidth(),
                                                  GetmmHeight(), FAngle, GetAutoSize(), GetAlignment(), GetBorder());
        // Right and Bottom of the result are handed on as width and height, which is what
        // mmSetBounds takes in third and fourth place.
        mmSetBounds(bounds.Left, bounds.Top, bounds.Right, bounds.Bottom);
    }
    InvalidateDesignControl();
}

// The point that rotated text turns around depends on the size of the box, so it is worked out
// again whenever the bounds change. PropertiesToDrawCommand passes it on and DefineProperties
// stores it. Without a text the last origin stays.
void TppCustomText::BoundsChanged()
{
    inherited::BoundsChanged();
    if (FAngle == 0 || ReadingOrLoading())
        return;
    const QString text = GetText();
    if (text.isEmpty())
        return;
    const TPoint origin = TppRotatedText::CalcRotatedOrigin(nullptr, text, *GetFont(), GetmmWidth(), GetmmHeight(),
                                                            FAngle, GetAutoSize(), GetAlignment(), GetBorder());
    FRotatedOrigin = QPoint(origin.X, origin.Y);
}

// ---- Hyperlinks

QString TppCustomText::GetHyperlink() const
{
    if (FHyperlink.isEmpty() && !GetComponentState().Contains(csWriting))
        return FHyperlinkAuto;
    return FHyperlink;
}

bool TppCustomText::AutoDetectHyperlink(const QString& aText)
{
    if (!FHyperLinkEnabled || ReadingOrLoading())
        return false;
    const bool hadLink = !GetHyperlink().isEmpty();
    const QString upper = aText.toUpper();
    FHyperlinkAuto.clear();
    if (upper.startsWith(QLatin1String("HTTP://")) || upper.startsWith(QLatin1String("HTTPS://")) ||
        upper.startsWith(QLatin1String("WWW.")))
        FHyperlinkAuto = aText;
    else if (aText.contains(u'@') && aText.indexOf(u'@') < aText.lastIndexOf(u'.'))
        FHyperlinkAuto = QStringLiteral("mailto:") + aText;
    // The font is touched when the text gains or loses its link, not when one link follows
    // another. GetHyperlink counts an explicit link as well, so detecting beside one changes
    // nothing in the look.
    if (hadLink != !GetHyperlink().isEmpty())
        ApplyHyperlinkFont();
    return !FHyperlinkAuto.isEmpty();
}

void TppCustomText::SetHyperlink(const QString& aValue)
{
    if (ReadingOrLoading()) {
        FHyperlink = aValue;
        return;
    }
    if (aValue == FHyperlink)
        return;
    BeforePropertyChange(QStringLiteral("HyperLink"));
    // A recognised link moves from FHyperlinkAuto into FHyperlink, which gives an explicit mail
    // address its "mailto:" prefix. Clearing the automatic one afterwards makes sure that emptying
    // the explicit link later does not bring it back.
    if (AutoDetectHyperlink(aValue)) {
        FHyperlink = FHyperlinkAuto;
        FHyperlinkAuto.clear();
    } else {
        FHyperlink = aValue;
        FHyperlinkAuto.clear();
        // AutoDetectHyperlink judged the font while FHyperlink still held the former link, so the
        // look has to be settled again now that the new value is in place.
        ApplyHyperlinkFont();
    }
    InvalidateDesignControl();
    PropertyChange();
}

void TppCustomText::SetHyperlinkColor(TColor aValue)
{
    if (aValue == FHyperlinkColor)
        return;
    if (ReadingOrLoading()) {
        FHyperlinkColor = aValue;
        return;
    }
    BeforePropertyChange(QStringLiteral("HyperlinkColor"));
    FHyperlinkColor = aValue;
    ApplyHyperlinkFont();
    InvalidateDesignControl();
    PropertyChange();
}

void TppCustomText::SetHyperlinkEnabled(bool aValue)
{
    if (aValue == FHyperLinkEnabled)
        return;
    if (ReadingOrLoading()) {
        FHyperLinkEnabled = aValue;
        return;
    }
    BeforePropertyChange(QStringLiteral("HyperLinkEnabled"));
    FHyperLinkEnabled = aValue;
    // Links and form fields exclude each other, so switching links on ends the form field.
    if (aValue)
        SetFormField(false);
    if (FHyperlink.isEmpty() && FHyperLinkEnabled)
        AutoDetectHyperlink(GetText());
    ApplyHyperlinkFont();
    InvalidateDesignControl();
    PropertyChange();
}

// Gives the font the link's colour and underline, or puts back the standard colour. The flag is
// raised around the changes because they come back through FontChanged, which would otherwise
// store the link colour as a colour chosen by the user.
void TppCustomText::ApplyHyperlinkFont()
{
    FApplyingLinkFont = true;
    TFont* font = GetFont();
    TFontStyles style = font->GetStyle();
    if (!GetHyperlink().isEmpty() && FHyperLinkEnabled) {
        font->SetColor(FHyperlinkColor);
        style.Include(fsUnderline);
    } else {
        font->SetColor(FStdFontColor);
        style.Exclude(fsUnderline);
    }
    font->SetStyle(style);
    FApplyingLinkFont = false;
}

// Decides what a font change from outside means. On a component being created the link look is put
// back on the new font; on a linked text the new colour becomes the link colour; otherwise it
// becomes the standard colour that ApplyHyperlinkFont returns to. Changes during reading, writing
// or ApplyHyperlinkFont are not recorded.
void TppCustomText::FontChanged()
{
    inherited::FontChanged();
    if (FApplyingLinkFont || ReadingOrLoading() || GetComponentState().Contains(csWriting))
        return;
    if (GetDesignState().Contains(pppcCreating))
        ApplyHyperlinkFont();
    else if (!GetHyperlink().isEmpty() && FHyperLinkEnabled)
        FHyperlinkColor = GetFont()->GetColor();
    else
        FStdFontColor = GetFont()->GetColor();
}

void TppCustomText::SetFormField(bool aValue)
{
    BeforePropertyChange(QStringLiteral("FormField"));
    // An explicit link wins over a form field. Without a form field there can be no signature
    // field either, so that flag falls with it.
    FFormField = FHyperlink.isEmpty() ? aValue : false;
    if (!FFormField)
        FSignatureField = false;
}

void TppCustomText::SetSignatureField(bool aValue)
{
    BeforePropertyChange(QStringLiteral("SignatureField"));
    FSignatureField = aValue;
    // A signature field is a kind of form field, so the form field is switched on as well. If an
    // explicit link stands in the way, SetFormField refuses and takes the signature flag back.
    if (aValue && !FFormField)
        SetFormField(true);
}

// ---- Text

QString TppCustomText::GetTextValue()
{
    return GetStoredText();
}

// Every user of the text comes through here: GetTextValue supplies the value, the ellipsis
// shortens it, and while printing the handlers have the last word. Their text is not shortened
// again. Because the handlers run on each call, they have to give the same answer when asked
// repeatedly for one record.
QString TppCustomText::GetText()
{
    QString value = GetTextValue();
    if (FEllipsis)
        value = ApplyEllipsis(value);
    if (!ReadingOrLoading() && Printing()) {
        const QString before = value;
        if (OnGetText)
            OnGetText(this, value);
        if (IsActiveNotify(ppevGetText)) {
            TraParamList params;
            // The parameter is passed by reference, and the pointer leads to the local value, so a
            // listener's change arrives in what is returned. GetParams of the text adapter must
            // describe the same parameter.
            params.AddParam(QStringLiteral("Text"), daString, true);
            params.CreateValuePointer(0, &value);
            SendEventNotify(this, ppevGetText, &params);
        }
        // Remembers whether a handler changed the text. A data text then sends its command as a
        // plain string, since the field value no longer matches what is printed.
        FOnGetTextUsed = value != before;
    }
    return value;
}

// Cuts the text from the end until it fits with three dots behind it. A box no wider than the dots
// gets the full text, which also guarantees that the loop ends with something that fits.
QString TppCustomText::ApplyEllipsis(const QString& aText)
{
    TTextMeasure measure(GetPrinter(), GetFont());
    const int32_t width = GetmmWidth();
    const int32_t dots = measure.TextWidth(QStringLiteral("..."));
    // A text may run over by a quarter of a dot's width before it is cut. With a dot of 400, a
    // text of 10090 in a box of 10000 counts as 9990 and stays whole.
    if (measure.TextWidth(aText) - measure.TextWidth(QStringLiteral(".")) / 4 <= width || width <= dots)
        return aText;
    QString text = aText;
    while (!text.isEmpty() && measure.TextWidth(text + QStringLiteral("...")) >= width)
        text.chop(1);
    return text + QStringLiteral("...");
}

QString TppCustomText::GetDescription()
{
    return GetUserName() + QStringLiteral(": ") + GetCaption();
}

// ---- Repeated values

int32_t TppCustomText::ReportPageNo() const
{
    TppCustomReport* report = GetReport();
    return report ? report->GetAbsolutePageNo() : 0;
}

int32_t TppCustomText::ReportColumn() const
{
    TppCustomReport* report = GetReport();
    return report ? report->GetCurrentColumn() : 0;
}

// Returns to the state before the first value. The -1 in FFirstPage marks that no value has been
// recorded; PageStart tests for it.
void TppCustomText::ResetRepeatedValues()
{
    FAlreadyPrinted = false;
    FFirstColumn = -1;
    FFirstPage = -1;
    FPriorValue.clear();
    FPriorValueSame = false;
}

// Notes a changed value with the page and column where it first appeared. CalcSpaceUsed compares
// against these two to recognise a later page or column for reprinting.
void TppCustomText::RecordNewValue(const QString& aText)
{
    FPriorValue = aText;
    FPriorValueSame = false;
    FFirstPage = ReportPageNo();
    FFirstColumn = ReportColumn();
}

void TppCustomText::SavePriorValue()
{
    const QString text = GetText();
    if (text != FPriorValue)
        RecordNewValue(text);
    else
        FPriorValueSame = true;
}

void TppCustomText::Init()
{
    inherited::Init();
    ResetRepeatedValues();
    // Signs on with the report, whose start-of-column event reaches EventNotify.
    if (TppCustomReport* report = GetReport())
        report->AddEventNotify(this);
}

void TppCustomText::Clear()
{
    inherited::Clear();
    ResetRepeatedValues();
}

void TppCustomText::ColumnStart()
{
    // With reprinting on, the value may be printed once more in the new column; without it, the
    // value counts as already printed.
    FAlreadyPrinted = !FReprintOnSubsequent;
}

void TppCustomText::PageStart()
{
    // Before a value has been recorded there is nothing to reprint, so the flag is left as it is.
    if (FFirstPage != -1)
        FAlreadyPrinted = !FReprintOnSubsequent;
}

void TppCustomText::EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams)
{
    inherited::EventNotify(aCommunicator, aEventID, aParams);
    if (aEventID == ppevStartColumn && aCommunicator && aCommunicator == GetReport())
        ColumnStart();
}

// ---- Measuring

void TppCustomText::CalcSpaceUsed()
{
    if (FAngle != 0)
        return;
    int32_t line = GetmmHeight();
    FWrappedText->Clear();
    if (GetWordWrap() || GetAutoSize()) {
        TTextMeasure measure(GetPrinter(), GetFont());
        line = measure.LineHeight();
    }
    int32_t lines = 1;
    if (GetWordWrap()) {
        TppRect rect = GetPrintPosRect();
        // The rectangle is made at least one line high, so that wrapping has room for a line even
        // in a box designed lower than the font.
        if (rect.Bottom - rect.Top < line)
            rect.Bottom = rect.Top + line;
        lines = WrapLines(rect);
    }
    // An auto-sized text takes its line height times the number of lines, and at least one line
    // when it is empty; four lines of 4233 use 16932. Otherwise the designed height counts,
    // whatever the text needs.
    SetSpaceUsed(GetAutoSize() ? line * std::max(lines, 1) : GetmmHeight());
    bool print = false;
    TppDataPipeline* pipeline = GetDataPipeline();
    // The first case that applies decides. A changed value is printed. So is a repeated one on the
    // pipeline's first record if it has not been printed yet. Under suppression a repeated value
    // needs a later page or column, reprinting switched on, and FAlreadyPrinted still clear.
    // Without suppression the draw flag decides.
    if (!FPriorValueSame) {
        print = true;
        FAlreadyPrinted = false;
    } else if (pipeline && pipeline->GetState().Contains(ppdaFirstRecord) && !FAlreadyPrinted) {
        print = true;
        FAlreadyPrinted = false;
    } else if (FSuppressRepeatedValues) {
        // For a value first recorded on page 3, PageStart clears FAlreadyPrinted on page 4 when
        // reprinting is on; 4 > 3 then prints it once, and the flag set below holds back further
        // repeats on that page.
        print = FReprintOnSubsequent && (ReportPageNo() > FFirstPage || ReportColumn() > FFirstColumn) &&
                !FAlreadyPrinted;
    } else if (GetDrawComponent()) {
        print = true;
    }
    if (print) {
        FAlreadyPrinted = true;
    } else {
        // A suppressed value takes no room, so whatever adapts to the used space can close up.
        SetSpaceUsed(0);
        SetDrawComponent(false);
    }
    // Comes last, because the decision above rests on the comparison made before this call; from
    // here on the text just handled is the one to compare with.
    SavePriorValue();
}

// Wraps the current text into FWrappedText and returns the number of lines. The list is a member
// on purpose of its use: PropertiesToDrawCommand hands the same lines to the draw command. GetText
// is called here, so while printing the text handlers run as well.
int32_t TppCustomText::WrapLines(const TppRect& aRect)
{
    int32_t charPos = 0;
    TppPlainText::WordWrap(GetText(), aRect, GetTextAlignment(), GetAutoSize(), GetFont(), FCharWrap, 0, nullptr,
                           GetPrinter(), charPos, FWrappedText.get());
    return FWrappedText->GetCount();
}

// ---- Draw command

void TppCustomText::PropertiesToDrawCommand(TppDrawCommand* aDrawCommand)
{
    inherited::PropertiesToDrawCommand(aDrawCommand);
    auto* text = dynamic_cast<TppDrawText*>(aDrawCommand);
    if (!text)
        return;
    text->SetAlignment(GetAlignment());
    text->SetAngle(FAngle);
    text->SetAutoSize(GetAutoSize());
    text->SetColor(GetColor());
    text->SetForceJustifyLastLine(GetForceJustifyLastLine());
    const TppRect& rect = GetPrintPosRect();
    text->SetLeft(rect.Left);
    text->SetTop(rect.Top);
    text->SetWidth(rect.Right - rect.Left);
    text->SetHeight(rect.Bottom - rect.Top);
    text->SetRotatedOrigin(FRotatedOrigin);
    text->SetTextAlignment(GetTextAlignment());
    text->SetVerticalAlignment(FVerticalAlignment);
    text->SetTransparent(GetTransparent());
    text->SetWordWrap(GetWordWrap());
    text->SetFont(GetFont());
    if (FHyperLinkEnabled)
        text->SetHyperlink(GetHyperlink());
    text->SetFormField(FFormField);
    if (FFormField)
        text->SetFormFieldType(FSignatureField ? fftSignature : fftText);
    // At design time no Generate has run, so the lines have to be wrapped now. While printing,
    // FWrappedText was filled when the text was measured and is used as it stands.
    if (GetWordWrap() && Designing() && !Printing())
        CalcSpaceUsed();
    if (GetWordWrap())
        text->SetWrappedText(FWrappedText.get());
    text->SetText(GetText());
    text->SetDisplayFormat(FDisplayFormat);
}

// ---- Per-page state

void TppCustomText::SaveToCache(int32_t aCachePageNo)
{
    uint8_t record[16] = {};
    ppPutRecordFlag(record, 0, GetDrawComponent());
    ppPutRecordFlag(record, 1, FPriorValueSame);
    ppPutRecordInt(record, 4, FFirstPage);
    ppPutRecordInt(record, 8, FFirstColumn);
    ppPutRecordFlag(record, 12, FAlreadyPrinted);
    WriteCacheRecord(aCachePageNo, record);
}

void TppCustomText::RestoreFromCache(int32_t aCachePageNo)
{
    uint8_t record[16] = {};
    if (!ReadCacheRecord(aCachePageNo, record))
        return;
    SetDrawComponent(record[0] != 0);
    FPriorValueSame = record[1] != 0;
    FFirstPage = ppGetRecordInt(record, 4);
    FFirstColumn = ppGetRecordInt(record, 8);
    FAlreadyPrinted = record[12] != 0;
}

// ---- Streaming

void TppCustomText::Loaded()
{
    inherited::Loaded();
    FStdFontColor = GetFont()->GetColor();
    AutoDetectHyperlink(GetStoredText());
    // An explicit link is not covered by AutoDetectHyperlink, which sees no change from having a
    // link to having one, so the look is applied here.
    if (!GetHyperlink().isEmpty() && FHyperLinkEnabled)
        ApplyHyperlinkFont();
}

// Stored fonts never carry the link's look.
void TppCustomText::WriteState(TWriter* aWriter)
{
    const bool linked = !GetHyperlink().isEmpty() && FHyperLinkEnabled;
    if (!linked) {
        inherited::WriteState(aWriter);
        return;
    }
    // The font is changed outside the inherited call, where the writing state cannot be counted on
    // to hold FontChanged back; the flag does it instead. Font and flag are put back on both ways
    // out, so a failed save leaves the design as it was.
    FApplyingLinkFont = true;
    const TColor linkColor = GetFont()->GetColor();
    TFontStyles style = GetFont()->GetStyle();
    GetFont()->SetColor(FStdFontColor);
    GetFont()->SetStyle(style - TFontStyles{fsUnderline});
    try {
        inherited::WriteState(aWriter);
    } catch (...) {
        GetFont()->SetColor(linkColor);
        GetFont()->SetStyle(style);
        FApplyingLinkFont = false;
        throw;
    }
    GetFont()->SetColor(linkColor);
    GetFont()->SetStyle(style);
    FApplyingLinkFont = false;
}

void TppCustomText::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    auto* ancestor = dynamic_cast<TppCustomText*>(aFiler->GetAncestor());
    // The handler name is read into FOnSave for Convert to pass on, and it is not written again.
    aFiler->DefineProperty(QStringLiteral("OnSave"), [this](TReader* r) { FOnSave = r->ReadIdent(); }, nullptr, false);
    // The origin is stored for rotated text alone, and then if there is no ancestor or its value
    // differs, so an inherited form holds just what deviates.
    aFiler->DefineProperty(
        QStringLiteral("RotatedOriginLeft"), [this](TReader* r) { FRotatedOrigin.setX(r->ReadInteger()); },
        [this](TWriter* w) { w->WriteInteger(FRotatedOrigin.x()); },
        FAngle != 0 && (!ancestor || ancestor->GetRotatedOrigin().x() != FRotatedOrigin.x()));
    aFiler->DefineProperty(
        QStringLiteral("RotatedOriginTop"), [this](TReader* r) { FRotatedOrigin.setY(r->ReadInteger()); },
        [this](TWriter* w) { w->WriteInteger(FRotatedOrigin.y()); },
        FAngle != 0 && (!ancestor || ancestor->GetRotatedOrigin().y() != FRotatedOrigin.y()));
}

void TppCustomText::Convert(int32_t aVersionNo)
{
    inherited::Convert(aVersionNo);
    // Streams below this version carry the save handler on the text, while the report is the one
    // that uses it now.
    if (aVersionNo < 3100 && !FOnSave.isEmpty() && GetReport())
        GetReport()->AssignOnSave(FOnSave);
    // Texts in these streams were made without links in mind, so one that happens to look like a
    // web address keeps its plain look.
    if (aVersionNo < 11000)
        FHyperLinkEnabled = false;
}

// ---------------------------------------------------------------------------
// TppLabel

VELMIRA_CLASS_INFO(TppLabel, table)
{
    table.Property("AutoSize", &TppLabel::GetAutoSize, &TppLabel::SetAutoSize).Default(true);
    table.Property("Caption", &TppLabel::GetCaption, &TppLabel::SetCaption);
    table.Property("FormField", &TppLabel::GetFormField, &TppLabel::SetFormField).Default(false);
    table.Property("SignatureField", &TppLabel::GetSignatureField, &TppLabel::SetSignatureField).Default(false);
}

TppLabel::TppLabel(TComponent* aOwner) : TppCustomText(aOwner)
{
    SetDefaultPropName(QStringLiteral("Caption"));
    SetDefaultPropEditType(etAutoEdit);
}

QString TppLabel::GetDefaultPropHint() const
{
    return ppLoadStr(119);
}

// Lets the caption follow the user name until someone gives it a text of its own. With name and
// caption both "Label1", renaming to "Total" changes both; with the caption "Sum" just the name
// changes. Loading is left out, but pasting, where the name may be changed to a free one, is not.
void TppLabel::SetUserName(const QString& aValue)
{
    const QString oldName = GetUserName();
    inherited::SetUserName(aValue);
    const bool changed = GetUserName() != oldName;
    const bool loading = GetComponentState().Contains(csLoading) && !GetDesignState().Contains(pppcPasting);
    if (changed && !GetComponentState().Contains(csReading) && !loading && FCaption == oldName)
        SetCaption(GetUserName());
}

// ---------------------------------------------------------------------------
// TppDBText

VELMIRA_CLASS_INFO(TppDBText, table)
{
    table.Property("AutoSize", &TppDBText::GetAutoSize, &TppDBText::SetAutoSize).Default(false);
    table.Property("BlankWhenZero", &TppDBText::GetBlankWhenZero, &TppDBText::SetBlankWhenZero).Default(false);
    table.Property("DataField", &TppDBText::GetDataField, &TppDBText::SetDataField);
    table.Property("DataPipeline", &TppDBText::GetDataPipeline, &TppDBText::SetDataPipeline);
    table.Property("DisplayFormat", &TppDBText::GetDisplayFormat, &TppDBText::SetDisplayFormat);
    table.Property("OnFormat", &TppDBText::OnFormat, &TppDBText::OnFormat).TypeName("TppFormatEvent");
    table.Property("ParentDataPipeline", &TppDBText::GetParentDataPipeline, &TppDBText::SetParentDataPipeline)
        .Default(true);
    table.Property("ReprintOnSubsequent", &TppDBText::GetReprintOnSubsequent, &TppDBText::SetReprintOnSubsequent)
        .Default(false);
    table.Property("ResetGroup", &TppDBText::GetResetGroup, &TppDBText::SetResetGroup);
    table.Property("SuppressRepeatedValues", &TppDBText::GetSuppressRepeatedValues,
                   &TppDBText::SetSuppressRepeatedValues)
        .Default(false);
}

TppDBText::TppDBText(TComponent* aOwner) : TppCustomText(aOwner)
{
    // A data text starts with a fixed box, unlike the base class. The default declared for
    // AutoSize above says the same; the two belong together.
    TppPrintable::SetAutoSize(false);
    SetDefaultPropName(QStringLiteral("DataField"));
    SetDefaultPropEditType(etFieldList);
    SetCacheRecordSize(16);
    TppEvents events = GetEventNotifies();
    // Asks for the traversal event, on which EventNotify runs Compute.
    events.Include(static_cast<uint8_t>(ppevTraversal));
    SetEventNotifies(events);
}

// Announces the change to itself, so that Notify below fetches the caption for the new field at
// design time.
void TppDBText::SetDataField(const QString& aValue)
{
    inherited::SetDataField(aValue);
    Notify(GetDataPipeline(), ppopDataChange);
    PropertyChange();
}

void TppDBText::SetUserName(const QString& aValue)
{
    inherited::SetUserName(aValue);
    const bool loading = GetComponentState().Contains(csLoading) && !GetDesignState().Contains(pppcPasting);
    if (!GetComponentState().Contains(csReading) && !loading)
        FCaption = GetText();
}

void TppDBText::SetDisplayFormat(const QString& aValue)
{
    inherited::SetDisplayFormat(aValue);
    if (!ReadingOrLoading())
        FCaption = GetText();
}

void TppDBText::SetBlankWhenZero(bool aValue)
{
    if (aValue == FBlankWhenZero)
        return;
    FBlankWhenZero = aValue;
    PropertyChange();
}

void TppDBText::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    if (aOperation != ppopRemove && aOperation != ppopDataChange)
        return;
    // At design time the caption shows the field's value or name, so it is fetched anew when the
    // data changes or something is removed.
    if (Designing() && !Printing())
        FCaption = GetText();
}

// Acts on events from two senders, each checked against the object expected: the reset group's
// break clears the state, while the engine's traversal computes and its out-of-space event takes
// the last step back. Descendants change what happens by overriding Clear, Compute and
// CancelCompute.
void TppDBText::EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams)
{
    inherited::EventNotify(aCommunicator, aEventID, aParams);
    TppCustomReport* report = GetReport();
    TppCustomEngine* engine = report ? report->GetEngine() : nullptr;
    if (aEventID == ppevGroupAfterBreak && aCommunicator && aCommunicator == GetResetGroup())
        Clear();
    else if (aEventID == ppevTraversal && aCommunicator && aCommunicator == engine)
        Compute();
    else if (aEventID == ppevBandOutOfSpace && aCommunicator && aCommunicator == engine)
        CancelCompute();
}

// The base class signs on with the report; traversal and out-of-space events come from the engine,
// so the text signs on there as well.
void TppDBText::Init()
{
    inherited::Init();
    SetResetOnCompute(false);
    if (TppCustomReport* report = GetReport())
        if (TppCustomEngine* engine = report->GetEngine())
            engine->AddEventNotify(this);
}

void TppDBText::Compute()
{
    SavePriorValue();
    SetResetOnCompute(false);
}

// Returns the raw field value, or 0 when there is no pipeline or field. Data and conversion errors
// also end in 0 and are passed to the report while the engine prints; other exceptions go on to
// the caller.
Variant TppDBText::GetFieldValue()
{
    TppDataPipeline* pipeline = GetDataPipeline();
    if (!pipeline || GetDataField().isEmpty())
        return Variant(0);
    try {
        return pipeline->GetFieldValue(GetDataField());
    } catch (Exception& error) {
        if (!dynamic_cast<EDataError*>(&error) && !dynamic_cast<EConvertError*>(&error))
            throw;
        TppCustomReport* report = GetReport();
        if (report && report->GetEngine() && report->GetEngine()->GetPrinting())
            report->RaiseException(error);
        return Variant(0);
    }
}

// The engine asks a text for its value several times a record (traversal,
// measuring, the draw command): while printing, the value worked out once
// stands until the data, the field or the format changes. A text that a
// handler takes part in (OnFormat, the pipeline's OnGetFieldValue) works it
// out every time; OnGetText runs on every call regardless.
QString TppDBText::GetTextValue()
{
    TppDataPipeline* pipeline = GetDataPipeline();
    bool linkDetected = false;
    TppReadVersion version;
    // The version of the data is fetched before the value is worked out and stored beside it. If
    // the pipeline gives no version, there is no way to tell whether a kept value is still good,
    // so none is kept.
    if (!Printing() || OnFormat || !pipeline || !pipeline->GetReadVersion(version)) {
        FTextValue.reset();
        return WorkOutTextValue(linkDetected);
    }
    if (TextValueStands(pipeline, version)) {
        // Looking at the same text again changes the link only where
        // something else set it meanwhile.
        if (FTextValue->LinkDetected && GetHyperlinkAuto() != FTextValue->HyperlinkAuto)
            AutoDetectHyperlink(FTextValue->Text);
        return FTextValue->Text;
    }
    // Dropped first, so that an exception in the next line leaves no outdated value behind.
    FTextValue.reset();
    QString text = WorkOutTextValue(linkDetected);
    FTextValue = TTextValue{pipeline, GetDataField(), GetDisplayFormat(), FBlankWhenZero,
                            version,  text,           linkDetected,       GetHyperlinkAuto()};
    return text;
}

// A kept value stands as long as everything it was made from is the same: pipeline, data version,
// field, format and the blank-when-zero setting. A new setting that affects the text has to be
// added here and to TTextValue.
bool TppDBText::TextValueStands(TppDataPipeline* aPipeline, const TppReadVersion& aVersion) const
{
    return FTextValue && FTextValue->Version == aVersion && FTextValue->Pipeline == aPipeline &&
           FTextValue->BlankWhenZero == FBlankWhenZero && FTextValue->DataField == GetDataField() &&
           FTextValue->Format == GetDisplayFormat();
}

// Works the text out from the field and leaves the raw value and its type in FFieldDataValue and
// FFieldDataType, which PropertiesToDrawCommand reads later. The argument is set when the text got
// as far as link detection; the early returns for blank or failed values leave the link as it was.
QString TppDBText::WorkOutTextValue(bool& aLinkDetected)
{
    TppDataPipeline* pipeline = GetDataPipeline();
    // Without a valid field printing shows nothing, while the designer shows the user name, the
    // field's alias or the bare field name, whichever is the best at hand.
    if (!IsDataFieldValid()) {
        if (Printing())
            return QString();
        if (GetDataField().isEmpty())
            return GetUserName();
        return pipeline ? pipeline->FieldAliasForFieldName(GetDataField()) : GetDataField();
    }
    try {
        FFieldDataType = pipeline->GetFieldDataType(GetDataField());
    } catch (const Exception&) {
        FFieldDataType = dtString;
    }
    // With a handler attached, the value is formatted without the display format, and the handler
    // receives that format as an argument to apply by itself.
    const QString format = OnFormat ? QString() : GetDisplayFormat();
    try {
        FFieldDataValue = pipeline->GetFieldValue(GetDataField());
    } catch (const EDataError&) {
        return QString();
    } catch (const EConvertError&) {
        return QString();
    } catch (const EVariantError&) {
        return QString();
    }
    if (FBlankWhenZero && IsZeroNumber(FFieldDataValue))
        return QString();
    if (FFieldDataValue.Type() == varString && FFieldDataValue.AsString().isEmpty())
        return QString();
    // An empty date prints as nothing. Null values of other types go on to the formatter.
    if (VarIsNull(FFieldDataValue) && (FFieldDataType == dtDate || FFieldDataType == dtDateTime))
        return QString();
    QString text;
    try {
        text = FormatFieldValue(format);
    } catch (const EVariantError&) {
        return QString();
    }
    // Detection runs before the handler, so the link follows the field's text and not what
    // OnFormat makes of it.
    AutoDetectHyperlink(text);
    aLinkDetected = true;
    if (OnFormat)
        OnFormat(this, GetDisplayFormat(), FFieldDataType, FFieldDataValue, text);
    return text;
}

namespace {

// The same kind holding the same value bit for bit (0 and -0 differ), as
// formatting sees it.
bool SameStoredValue(const Variant& a, const Variant& b)
{
    if (a.Type() != b.Type())
        return false;
    switch (a.Type()) {
    case varEmpty:
    case varNull:
        return true;
    case varString:
        return a.AsString() == b.AsString();
    case varCurrency:
        return a.AsCurrency() == b.AsCurrency();
    case varSingle:
    case varDouble:
    case varDate: {
        const double x = a.AsDouble();
        const double y = b.AsDouble();
        // Comparing the bytes also treats a NaN as equal to the same NaN, which == would not, so
        // such a value need not be formatted again.
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    default:
        // Kinds without a comparison of their own count as different, which costs another
        // formatting but cannot return a wrong text.
        return (VarIsOrdinal(a.Type()) || a.Type() == varBoolean) && a.AsInt64() == b.AsInt64();
    }
}

} // namespace

// The engine asks a text for its value several times a record, and
// formatting (numbers above all) is the dearest part of it: the library's
// own formatter, with its fixed settings, gives the same text for the same
// value, kind and format. A formatter registered in its place is asked every time.
QString TppDBText::FormatFieldValue(const QString& aFormat)
{
    const TppDisplayFormat& formatter = ppDisplayFormat();
    // The exact type is compared, so a class derived from the standard formatter is also asked
    // every time; its result may depend on more than value, type and format.
    if (typeid(formatter) != typeid(TppDisplayFormat))
        return formatter.Format(aFormat, FFieldDataType, FFieldDataValue);
    if (!FFormatted || FFormatted->Format != aFormat || FFormatted->DataType != FFieldDataType ||
        !SameStoredValue(FFormatted->Value, FFieldDataValue))
        FFormatted = TFormatted{aFormat, FFieldDataType, FFieldDataValue,
                                formatter.Format(aFormat, FFieldDataType, FFieldDataValue)};
    return FFormatted->Text;
}

// Compares the text with the one before and notes whether it repeats. Compute calls it at
// traversal and CalcSpaceUsed once more after measuring.
void TppDBText::SavePriorValue()
{
    FCurrentValue = GetText();
    // After a restart from a cached page the prior text is unknown, and RestoreFromCache leaves a
    // marker in its place. While the marker stands the value is treated as a repeat, and the
    // marker is left until PageStart, a reset or the like replaces it.
    if (GetSuppressRepeatedValues() && !GetReprintOnSubsequent() && GetResetGroup() &&
        !GetResetGroup()->GetKeptTogether() && FPriorValue == QLatin1String(IgnoreMarker)) {
        FPriorValueSame = true;
        return;
    }
    // A pending reset makes the value a new one even when the text is equal to the last.
    if (GetResetOnCompute() || FPriorValue != FCurrentValue)
        RecordNewValue(FCurrentValue);
    else
        FPriorValueSame = true;
}

// The first record of a new page compares with the last of the page before.
void TppDBText::PageStart()
{
    inherited::PageStart();
    TppDataPipeline* pipeline = GetDataPipeline();
    if (!GetSuppressRepeatedValues() || !pipeline)
        return;
    // On the first record there is none before it, and the empty prior value stays.
    FPriorValue.clear();
    if (pipeline->GetBOF() || pipeline->GetRecordNo() <= 0)
        return;
    const int32_t recordNo = pipeline->GetRecordNo();
    // Steps back one record, reads its text and returns: from record 12 to 11 and forward to 12.
    // Skip runs only if SkipBack really moved, as otherwise the pipeline would end up one record
    // ahead of the report.
    pipeline->SkipBack();
    if (pipeline->GetRecordNo() != recordNo) {
        FPriorValue = GetText();
        pipeline->Skip();
    }
}

void TppDBText::PropertiesToDrawCommand(TppDrawCommand* aDrawCommand)
{
    // The inherited call works out the text, which also brings the field's value, its type and the
    // mark of a handler's change up to date. The lines below depend on all three.
    inherited::PropertiesToDrawCommand(aDrawCommand);
    // A text altered by a handler or broken into lines no longer corresponds to the raw value, so
    // the command is marked as a string with an empty value.
    if (GetOnGetTextUsed() || GetWordWrap()) {
        aDrawCommand->SetDataType(dtString);
        aDrawCommand->SetValue(Variant(QString()));
        return;
    }
    const bool typed = (FFieldDataType >= dtBoolean && FFieldDataType <= dtCurrency) ||
                       FFieldDataType == dtLargeInt || FFieldDataType == dtLongint;
    if (!typed)
        return;
    aDrawCommand->SetDataType(FFieldDataType);
    aDrawCommand->SetValue(FFieldDataValue);
    // In this format a zero has no digit to show, so whoever formats the command's value again
    // gets an empty text too.
    if (FBlankWhenZero && IsZeroNumber(FFieldDataValue))
        aDrawCommand->SetDisplayFormat(QStringLiteral("#"));
}

// Does not build on the inherited record: here the already-printed flag is at 1, the same-value
// flag at 12 and the reset flag at 13. RestoreFromCache must be changed together with it.
void TppDBText::SaveToCache(int32_t aCachePageNo)
{
    uint8_t record[16] = {};
    ppPutRecordFlag(record, 0, GetDrawComponent());
    ppPutRecordFlag(record, 1, FAlreadyPrinted);
    ppPutRecordInt(record, 4, FFirstPage);
    ppPutRecordInt(record, 8, FFirstColumn);
    ppPutRecordFlag(record, 12, FPriorValueSame);
    ppPutRecordFlag(record, 13, GetResetOnCompute());
    WriteCacheRecord(aCachePageNo, record);
}

void TppDBText::RestoreFromCache(int32_t aCachePageNo)
{
    uint8_t record[16] = {};
    if (!ReadCacheRecord(aCachePageNo, record))
        return;
    SetDrawComponent(record[0] != 0);
    FAlreadyPrinted = record[1] != 0;
    FFirstPage = ppGetRecordInt(record, 4);
    FFirstColumn = ppGetRecordInt(record, 8);
    FPriorValueSame = record[12] != 0;
    SetResetOnCompute(record[13] != 0);
    FJustRestored = true;
    // The record has no room for the prior text. Where repeats are suppressed within a group, the
    // marker tells SavePriorValue not to take the first value after the restart for a new one.
    if (GetSuppressRepeatedValues() && !GetReprintOnSubsequent() && GetResetGroup())
        FPriorValue = QLatin1String(IgnoreMarker);
}

QString TppDBText::GetDescription()
{
    if (GetDataField().isEmpty())
        return GetUserName();
    return GetUserName() + QStringLiteral(": ") + GetDataField();
}

// ---------------------------------------------------------------------------
// Totals

namespace {

// A sum or an average as the text of its 15 significant digits, for
// formatting: the decimal amount the values add up to. Formatting the binary
// value itself would round 11846.945 (held as 11846.94499999999970896...)
// down to 11846.94. Infinities and NaN stay as they are.
Variant DigitsOfSum(const Variant& aValue)
{
    const double value = aValue.AsDouble();
    if (!std::isfinite(value))
        return aValue;
    return Variant(FloatToStrF(value, ffGeneral, 15, 0));
}

} // namespace

// Turns a field value into the number it adds to a total. Null, booleans and whatever else is no
// number count as 0, so that one odd record does not stop a calculation.
double ppTotalValueOf(const Variant& aValue)
{
    switch (aValue.Type()) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        return aValue.AsDouble();
    case varString: {
        // Only a whole number counts; "12abc" is no 12.
        const QString text = aValue.AsString().trimmed();
        double value = 0;
        // The form with a decimal point is tried first, then the local one without its thousand
        // separators. Where the comma is the decimal sign, "1.234,5" fails the first test, becomes
        // "1234,5" and yields 1234.5.
        if (TryStrToFloat(text, value, TFormatSettings::Invariant()))
            return value;
        const TFormatSettings& local = FormatSettings();
        QString plain = text;
        if (!local.ThousandSeparator.isNull() && local.ThousandSeparator != local.DecimalSeparator)
            plain.remove(local.ThousandSeparator);
        if (TryStrToFloat(plain, value, local))
            return value;
        return 0;
    }
    default:
        return 0;
    }
}

TppLookAheadList::~TppLookAheadList()
{
    Clear();
}

// Takes the item off the owner's list of listeners. This has to happen before the item is
// destroyed, which is why Clear signs off the whole list first and the destructor goes through
// Clear.
void TppLookAheadList::SignOff(TppDrawVariable* aItem)
{
    if (TppCommunicator* talkie = aItem->GetWalkieTalkie())
        FOwner->RemoveEventNotify(talkie);
}

void TppLookAheadList::Clear()
{
    for (const auto& item : FItems)
        SignOff(item.get());
    FItems.clear();
}

// Searches in the order in which the totals were added. The items passed on the way are signed
// off, so they no longer follow the owner's look-ahead events, though they keep their text.
// Calling it is therefore more than a lookup.
TppDrawVariable* TppLookAheadList::Find(const QString& aLookAheadKey)
{
    for (const auto& item : FItems) {
        if (item->GetLookAheadKey() == aLookAheadKey)
            return item.get();
        SignOff(item.get());
    }
    return nullptr;
}

// Stores the latest total under its key during the first pass. A key seen for the first time gets
// an item of its own, signed on with the owner; later totals for the key are sent out as an event,
// which reaches the item and the commands that PutTotal signed on.
void TppLookAheadList::UpdateTotal(const QString& aLookAheadKey, int32_t aTraversalCount, const QString& aText)
{
    if (Find(aLookAheadKey)) {
        QString key = aLookAheadKey;
        int32_t count = aTraversalCount;
        QString text = aText;
        TraParamList params;
        params.AddParam(QStringLiteral("aLookAheadKey"), daString);
        params.AddParam(QStringLiteral("aTraversalCount"), daInteger);
        params.AddParam(QStringLiteral("aText"), daString);
        // The parameters point at local copies, since the arguments are const. The copies live
        // until the event has been sent, and a listener must not keep the pointers.
        params.CreateValuePointer(0, &key);
        params.CreateValuePointer(1, &count);
        params.CreateValuePointer(2, &text);
        FOwner->SendEventNotify(FOwner, ppevLookAhead, &params);
        return;
    }
    auto item = std::make_unique<TppDrawVariable>(nullptr);
    item->SetText(aText);
    item->SetLookAhead(true);
    item->SetLookAheadKey(aLookAheadKey);
    item->SetTraversalCount(aTraversalCount);
    if (TppCommunicator* talkie = item->GetWalkieTalkie())
        FOwner->AddEventNotify(talkie);
    FItems.push_back(std::move(item));
}

// Returns the total stored under the key, or the default if there is none. The traversal count
// plays no part in the search.
QString TppLookAheadList::RetrieveTotal(const QString& aLookAheadKey, int32_t, const QString& aDefault)
{
    TppDrawVariable* item = Find(aLookAheadKey);
    return item ? item->GetText() : aDefault;
}

// Gives a draw command the total known so far. In the first pass that may be unfinished, so the
// command also signs on for later updates; in the second pass the totals are complete and the text
// is all it needs.
void TppLookAheadList::PutTotal(TppDrawVariable* aCommand, const QString& aLookAheadKey, int32_t aTraversalCount,
                                bool aFirstPass)
{
    aCommand->SetText(RetrieveTotal(aLookAheadKey, aTraversalCount, aCommand->GetText()));
    if (!aFirstPass)
        return;
    aCommand->SetLookAhead(true);
    aCommand->SetLookAheadKey(aLookAheadKey);
    aCommand->SetTraversalCount(aTraversalCount);
    if (TppCommunicator* talkie = aCommand->GetWalkieTalkie())
        FOwner->AddEventNotify(talkie);
}

// Ends the updates but keeps the items, whose texts are still wanted.
void TppLookAheadList::SignOffTotals()
{
    for (const auto& item : FItems)
        SignOff(item.get());
}

VELMIRA_CLASS_INFO(TppDBCalc, table)
{
    table.Property("DBCalcType", &TppDBCalc::GetDBCalcType, &TppDBCalc::SetDBCalcType).Default(dcSum);
    table.Property("LookAhead", &TppDBCalc::GetLookAhead, &TppDBCalc::SetLookAhead).Default(false);
    table.Property("OnCalc", &TppDBCalc::OnCalc, &TppDBCalc::OnCalc).TypeName("TNotifyEvent");
    table.Property("OnGroupBreak", &TppDBCalc::OnGroupBreak, &TppDBCalc::OnGroupBreak).TypeName("TNotifyEvent");
}

TppDBCalc::TppDBCalc(TComponent* aOwner) : TppDBText(aOwner)
{
    // Two doubles have to fit in beside the flags, so the record is twice as long as that of a
    // data text.
    SetCacheRecordSize(32);
    SetDrawCommandClass(TppDrawVariable::ClassInfo());
}

TppDBCalc::~TppDBCalc() = default;

void TppDBCalc::SetDBCalcType(TppDBCalcType aValue)
{
    FDBCalcType = aValue;
    if (Designing() && !Printing()) {
        Notify(GetDataPipeline(), ppopDataChange);
        PropertyChange();
    }
    Reset();
}

// Looking ahead needs the whole report to be run once before it is printed, so the main report is
// switched to two passes. Switching the option off does not take that back, as other totals may
// rely on it. During printing the setting is fixed.
void TppDBCalc::SetLookAhead(bool aValue)
{
    if (Printing())
        return;
    FLookAhead = aValue;
    if (ReadingOrLoading())
        return;
    if (aValue)
        if (TppCustomReport* main = GetMainReport())
            main->SetPassSetting(psTwoPass);
    PropertyChange();
    Reset();
}

void TppDBCalc::SetDisplayFormat(const QString& aValue)
{
    inherited::SetDisplayFormat(aValue);
    if (FLookAhead)
        Reset();
}

void TppDBCalc::SetValue(const Variant& aValue)
{
    FValue = aValue.AsDouble();
    // The rounding error carried by AddToSum belongs to the former sum; left in place, it would be
    // added to the value set here.
    FValueError = 0;
}

void TppDBCalc::SetBand(TppBand* aValue)
{
    inherited::SetBand(aValue);
    if (ReadingOrLoading() || !Designing())
        return;
    TppGroup* group = aValue ? aValue->GetGroup() : nullptr;
    // At design time the total resets with the group whose band it is placed in. A band without a
    // group clears the reset group, which makes it a total of the report or of the page.
    SetResetGroup(group);
}

bool TppDBCalc::LookAheadActive()
{
    TppCustomReport* main = GetMainReport();
    return main && main->GetPassSetting() == psTwoPass && FLookAhead;
}

// Each run starts with an empty list, or with none when looking ahead is off or the report has a
// single pass. The other look-ahead methods test for the list to see whether they have anything to
// do.
void TppDBCalc::StartOfMainReport()
{
    inherited::StartOfMainReport();
    FLookAheadList.reset();
    if (LookAheadActive())
        FLookAheadList = std::make_unique<TppLookAheadList>(this);
}

void TppDBCalc::EndOfMainReport()
{
    inherited::EndOfMainReport();
    if (FLookAheadList)
        FLookAheadList->SignOffTotals();
}

void TppDBCalc::ClearValues()
{
    // The FPriorValue here is a number, kept for CancelCompute, and is apart from the text of the
    // same name that the base classes compare for repeated values.
    FDivisor = FValue = FCacheableDivisor = FCacheableValue = FPriorDivisor = FPriorValue = 0;
    FValueError = FPriorValueError = 0;
}

// Adds x to the running sum and keeps the sum the double nearest to the
// exact total: every addition's rounding error (Knuth's two-sum) is carried
// on and folded back in. Plain adding of two thousand amounts of 0.1 drifts
// by several units of the 15th digit, which shows once a total lands on a
// half cent.
void TppDBCalc::AddToSum(double x)
{
    const double sum = FValue + x;
    const double part = sum - FValue;
    // Shows its use with a sum of 1 and x = 1e-17: the plain sum stays 1 and the lost 1e-17 is
    // kept in FValueError. After twelve such steps the error exceeds half the distance to the next
    // double, and the sum moves up. The steps must be evaluated as written; an option that lets
    // the compiler reorder floating-point terms would cancel them to nothing.
    FValueError += (FValue - (sum - part)) + (x - part);
    FValue = sum + FValueError;
    FValueError -= FValue - sum;
}

void TppDBCalc::Init()
{
    inherited::Init();
    // Has to follow the inherited call, which clears the flag. With it set, the first record
    // starts the calculation, so a minimum begins with the first value instead of the 0 that
    // ClearValues left.
    SetResetOnCompute(true);
    ClearValues();
    TppEvents events = GetEventNotifies();
    // Just a total in the page footer asks to hear that a band ran out of space. Its record was
    // already counted for this page but moves to the next, so CancelCompute has to take it off
    // again.
    if (GetBand() && GetBand()->GetBandType() == btFooter)
        events.Include(static_cast<uint8_t>(ppevBandOutOfSpace));
    else
        events.Exclude(static_cast<uint8_t>(ppevBandOutOfSpace));
    SetEventNotifies(events);
}

// A page total saved just before it is cleared is saved again cleared, so
// that a restart at that page counts from zero.
void TppDBCalc::Clear()
{
    inherited::Clear();
    ClearValues();
    const TppBandType bandType = GetBand() ? GetBand()->GetBandType() : btNotKnown;
    // SaveToCache writes the cacheable copies, which ClearValues has just set to zero.
    if (FJustSaved && (bandType == btFooter || bandType == btColumnFooter))
        if (TppCustomReport* main = GetMainReport())
            SaveToCache(main->GetAbsolutePageNo());
}

// Takes one record into the total. It first keeps value, error and count, so that CancelCompute
// can undo exactly this step, then calculates, lets the handlers adjust the result and at the end
// passes it to the look-ahead list and to the copies saved for a page.
void TppDBCalc::Compute()
{
    FPriorValue = FValue;
    FPriorValueError = FValueError;
    FPriorDivisor = FDivisor;
    TppDataPipeline* pipeline = GetDataPipeline();
    if (pipeline && pipeline->GetState().Contains(ppdaNoRecords)) {
        TppCustomReport* report = GetReport();
        TppDataPipeline* reportPipeline = report ? report->GetDataPipeline() : nullptr;
        // A pipeline without records adds nothing. If the report's own pipeline is empty as well,
        // the total is set to zero; if not, it keeps its value.
        if (reportPipeline && reportPipeline->GetState().Contains(ppdaNoRecords))
            FValue = FValueError = 0;
    } else {
        // Read now, because the inherited Compute further down clears the flag. The group-break
        // handlers run before the new group's first value is added.
        const bool restart = GetResetOnCompute();
        if (restart) {
            if (OnGroupBreak)
                OnGroupBreak(this);
            SendEventNotify(this, ppevGroupBreak, nullptr);
        }
        double x = 0;
        if (FDBCalcType != dcCount && pipeline && !GetDataField().isEmpty())
            x = ppTotalValueOf(GetFieldValue());
        // Counts the records taken in, which is the result of a count and the divisor of an
        // average. Values of 2, 3 and 7 lead to a sum of 12 and a divisor of 3, shown as 4; the
        // division itself is left to GetTextValue.
        FDivisor += 1;
        switch (FDBCalcType) {
        case dcCount: FValue = FDivisor; break;
        case dcSum:
        case dcAverage: AddToSum(x); break;
        // On a restart the first value is taken as it is, since comparing it with the former
        // group's result would carry that over.
        case dcMinimum: FValue = (restart || x < FValue) ? x : FValue; break;
        case dcMaximum: FValue = (restart || x > FValue) ? x : FValue; break;
        }
    }
    // Called after the calculation, because it compares the text of the new total with the one
    // before.
    inherited::Compute();
    if (OnCalc)
        OnCalc(this);
    SendEventNotify(this, ppevCalc, nullptr);
    UpdateLookAheadTotal();
    FCacheableValue = FValue;
    FCacheableDivisor = FDivisor;
}

// Goes back one step and no further: a second call without a Compute in between changes nothing.
void TppDBCalc::CancelCompute()
{
    FValue = FPriorValue;
    FValueError = FPriorValueError;
    FDivisor = FPriorDivisor;
}

QString TppDBCalc::CalcName() const
{
    // The names lie in the resources one after another from 1028, in the order of TppDBCalcType. A
    // new calculation type therefore needs its name at the matching place.
    return ppLoadStr(1028 + static_cast<int32_t>(FDBCalcType));
}

// Shows a description such as the type's name with the field in brackets at design time, with *
// for a count and ? for a missing field. Otherwise it formats the running total and leaves value
// and type in the fields that the draw command is filled from.
QString TppDBCalc::GetTextValue()
{
    if (Designing() && !Printing()) {
        TppDataPipeline* pipeline = GetDataPipeline();
        if (GetDataField().isEmpty())
            return CalcName() + (FDBCalcType == dcCount ? QStringLiteral("(*)") : QStringLiteral("(?)"));
        return CalcName() + u'(' + (pipeline ? pipeline->FieldAliasForFieldName(GetDataField()) : GetDataField()) +
               u')';
    }
    Variant value(FValue);
    // An average without any records is 0, not a division by zero.
    if (FDBCalcType == dcAverage)
        value = FDivisor == 0 ? Variant(0) : Variant(FValue / FDivisor);
    if (GetBlankWhenZero() && value.AsDouble() == 0)
        return QString();
    TppDataType displayType = dtDouble;
    if (FDBCalcType == dcCount) {
        displayType = dtInteger;
        value = Variant(static_cast<int32_t>(FValue));
    } else if (TppDataPipeline* pipeline = GetDataPipeline(); pipeline && !GetDataField().isEmpty()) {
        TppDataType fieldType = dtString;
        try {
            // If the field's type cannot be found out, dtString stays and the total is shown as a
            // number.
            fieldType = pipeline->GetFieldDataType(GetDataField());
        } catch (const Exception&) {
        }
        // The result for a date field, such as the earliest date, has to be formatted as a date
        // and not as the number behind it.
        if (fieldType == dtDate || fieldType == dtTime || fieldType == dtDateTime)
            displayType = dtDateTime;
    }
    FFieldDataValue = value;
    FFieldDataType = displayType;
    QString text;
    // A date total still at zero has met no date yet, so it is left blank. Sums and averages are
    // formatted from their decimal digits; a minimum or maximum is a value as it came from a field
    // and is formatted directly.
    if (!(displayType == dtDateTime && value.AsDouble() == 0))
        text = ppFormat(GetDisplayFormat(), displayType,
                        displayType == dtDouble && (FDBCalcType == dcSum || FDBCalcType == dcAverage)
                            ? DigitsOfSum(value)
                            : value);
    if (OnFormat)
        OnFormat(this, GetDisplayFormat(), displayType, value, text);
    return text;
}

// Asks for the count of the nearest pipeline: the total's own, then the reset group's, the band's
// and the report's. Without any of them it is 0.
int32_t TppDBCalc::TraversalCount()
{
    if (TppDataPipeline* pipeline = GetDataPipeline())
        return pipeline->GetTraversalCount();
    if (GetResetGroup() && GetResetGroup()->GetDataPipeline())
        return GetResetGroup()->GetDataPipeline()->GetTraversalCount();
    if (GetBand() && GetBand()->IsDataAware() && GetBand()->GetADataPipeline())
        return GetBand()->GetADataPipeline()->GetTraversalCount();
    TppCustomReport* report = GetReport();
    if (report && report->GetDataPipeline())
        return report->GetDataPipeline()->GetTraversalCount();
    return 0;
}

// Builds the key under which a total is stored in the first pass and found in the second, so it
// may use nothing that differs between the passes. The group's break number identifies a group
// total; page and column bands use the page number, and column bands the column too. In a
// subreport the report's key goes in front, which keeps equal numbers from different reports
// apart.
QString TppDBCalc::GetLookAheadKey()
{
    TppCustomReport* report = GetReport();
    QString key;
    if (report && report != report->GetMainReport() && LookAheadActive())
        key = report->GetReportKey();
    int32_t groupPart = 0;
    int32_t columnPart = 0;
    const TppBandType bandType = GetBand() ? GetBand()->GetBandType() : btNotKnown;
    if (GetResetGroup()) {
        groupPart = GetResetGroup()->GetBreakNo();
    } else {
        if (report && (bandType == btHeader || bandType == btColumnHeader || bandType == btColumnFooter ||
                       bandType == btFooter))
            groupPart = report->GetAbsolutePageNo();
        if (report && (bandType == btColumnHeader || bandType == btColumnFooter))
            columnPart = report->GetCurrentColumn();
    }
    // Both numbers are padded with blanks to eight places, so break 12 gives "      12|       0".
    return key + QStringLiteral("%1|%2").arg(groupPart, 8).arg(columnPart, 8);
}

void TppDBCalc::UpdateLookAheadTotal()
{
    TppCustomReport* main = GetMainReport();
    // Totals are collected in the first pass; the second reads them and must not overwrite a
    // finished total with a running one.
    if (!FLookAheadList || !main || !main->GetFirstPass())
        return;
    FLookAheadList->UpdateTotal(GetLookAheadKey(), TraversalCount(), GetText());
}

QString TppDBCalc::GetLookAheadValue(const QString& aLookAheadKey)
{
    return FLookAheadList ? FLookAheadList->RetrieveTotal(aLookAheadKey, TraversalCount(), QStringLiteral("0"))
                          : QStringLiteral("0");
}

void TppDBCalc::PropertiesToDrawCommand(TppDrawCommand* aDrawCommand)
{
    inherited::PropertiesToDrawCommand(aDrawCommand);
    auto* command = dynamic_cast<TppDrawVariable*>(aDrawCommand);
    // The designer shows the description from GetTextValue, so the stored totals are left out
    // there.
    if (!command || !FLookAheadList || !(Printing() || !Designing()))
        return;
    TppCustomReport* main = GetMainReport();
    // Replaces the running total that the inherited call put into the command with the one stored
    // for the whole group, page or report.
    FLookAheadList->PutTotal(command, GetLookAheadKey(), TraversalCount(), main && main->GetFirstPass());
    const TFormatSettings& local = FormatSettings();
    QString plain = command->GetText();
    // The stored total is a formatted text, so the number is read back from it: "$1,234.50"
    // becomes "1234.50" and then 1234.5 where the dollar, the comma and the point are the local
    // signs. A text that is no number after that leaves the command's value alone.
    plain.remove(local.ThousandSeparator);
    plain.remove(local.CurrencyString);
    double number = 0;
    if (TryStrToFloat(plain.trimmed(), number, local))
        command->SetValue(Variant(number));
}

// Layout: draw flag at 0, already printed at 1, first page at 4, same value at 8, reset flag at 9,
// then the count at 16 and the value at 24. The cacheable copies are written rather than the live
// fields, as they hold the result of the last full Compute.
void TppDBCalc::SaveToCache(int32_t aCachePageNo)
{
    uint8_t record[32] = {};
    ppPutRecordFlag(record, 0, GetDrawComponent());
    ppPutRecordFlag(record, 1, FAlreadyPrinted);
    ppPutRecordInt(record, 4, FFirstPage);
    ppPutRecordFlag(record, 8, FPriorValueSame);
    ppPutRecordFlag(record, 9, GetResetOnCompute());
    PutRecordDouble(record, 16, FCacheableDivisor);
    PutRecordDouble(record, 24, FCacheableValue);
    WriteCacheRecord(aCachePageNo, record);
    FJustSaved = true;
}

void TppDBCalc::RestoreFromCache(int32_t aCachePageNo)
{
    uint8_t record[32] = {};
    if (!ReadCacheRecord(aCachePageNo, record))
        return;
    SetDrawComponent(record[0] != 0);
    FAlreadyPrinted = record[1] != 0;
    FFirstPage = ppGetRecordInt(record, 4);
    FPriorValueSame = record[8] != 0;
    SetResetOnCompute(record[9] != 0);
    FDivisor = FCacheableDivisor = GetRecordDouble(record, 16);
    FValue = FCacheableValue = GetRecordDouble(record, 24);
    // The carried rounding error is not part of the record, so adding goes on from the stored
    // total as if it were exact.
    FValueError = 0;
}

QString TppDBCalc::GetDescription()
{
    const QString field = GetDataField().isEmpty()
                              ? (FDBCalcType == dcCount ? QStringLiteral("*)") : QStringLiteral("?)"))
                              : GetDataField() + u')';
    return GetUserName() + QStringLiteral(": ") + CalcName() + u'(' + field;
}

// ---------------------------------------------------------------------------
// Graphic type registry

namespace {

// Has an entry without a class in the registry, so that it is a valid type name which yields no
// class by itself.
const QString AutoDetectType = QStringLiteral("AutoDetect");

// The names and the classes that load them, shared by all image controls. Lock guards Items, as
// reports may run on several threads. The initial entries have to be written in sorted order,
// because the searches are binary.
struct TGraphicTypes {
    std::mutex Lock;
    // Sorted by name, ignoring letter case.
    std::vector<std::pair<QString, TGraphicClass>> Items{{AutoDetectType, nullptr},
                                                         {QStringLiteral("Bitmap"), TBitmap::ClassInfo()},
                                                         {QStringLiteral("GIF"), TGIFImage::ClassInfo()},
                                                         {QStringLiteral("Icon"), TIcon::ClassInfo()},
                                                         {QStringLiteral("JPEG"), TJPEGImage::ClassInfo()},
                                                         {QStringLiteral("MetaFile"), TMetafile::ClassInfo()},
                                                         {QStringLiteral("PNG"), TPngImage::ClassInfo()},
                                                         {QStringLiteral("TIFF"), TWICImage::ClassInfo()}};
};

bool TypeNameLess(const std::pair<QString, TGraphicClass>& aItem, const QString& aName)
{
    return aItem.first.compare(aName, Qt::CaseInsensitive) < 0;
}

TGraphicTypes& GraphicTypes()
{
    static TGraphicTypes types;
    return types;
}

// The entry of the name; the list's end when it has none. The caller holds
// the lock.
auto FindGraphicType(TGraphicTypes& aTypes, const QString& aName)
{
    auto it = std::lower_bound(aTypes.Items.begin(), aTypes.Items.end(), aName, TypeNameLess);
    // lower_bound stops at the first name not below the one sought, which may be a different name,
    // hence the second comparison. Both ignore letter case, in line with the sorting.
    if (it != aTypes.Items.end() && it->first.compare(aName, Qt::CaseInsensitive) != 0)
        it = aTypes.Items.end();
    return it;
}

bool IsGraphicTypeName(const QString& aName)
{
    TGraphicTypes& types = GraphicTypes();
    const std::lock_guard guard(types.Lock);
    return FindGraphicType(types, aName) != types.Items.end();
}

} // namespace

QStringList ppGraphicClassList()
{
    TGraphicTypes& types = GraphicTypes();
    const std::lock_guard guard(types.Lock);
    QStringList names;
    for (const auto& item : types.Items)
        names.append(item.first);
    return names;
}

// Adds a class, or replaces the one registered under the same name in whatever letter case. The
// place found by the search is also the one to insert at, which keeps the list sorted.
void ppRegisterGraphicClass(const QString& aName, TGraphicClass aClass)
{
    TGraphicTypes& types = GraphicTypes();
    const std::lock_guard guard(types.Lock);
    auto it = std::lower_bound(types.Items.begin(), types.Items.end(), aName, TypeNameLess);
    if (it != types.Items.end() && it->first.compare(aName, Qt::CaseInsensitive) == 0)
        it->second = aClass;
    else
        types.Items.insert(it, {aName, aClass});
}

// Returns null for an unknown name and for AutoDetect alike. A caller that allows AutoDetect has
// to settle it from the data first.
TGraphicClass ppGetGraphicClass(const QString& aName)
{
    TGraphicTypes& types = GraphicTypes();
    const std::lock_guard guard(types.Lock);
    const auto it = FindGraphicType(types, aName);
    return it == types.Items.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------
// TppGraphicDetector

namespace {

// The first bytes of the stream, zeros past its end; the stream is moved
// back by what was read.
template <std::size_t N> std::array<uint8_t, N> PeekBytes(TStream& aStream, int64_t& aRead)
{
    std::array<uint8_t, N> bytes{};
    aRead = aStream.Read(bytes.data(), static_cast<int64_t>(N));
    aStream.Seek(-aRead, soCurrent);
    return bytes;
}

// Puts the number together byte by byte, so the result does not depend on the byte order or
// alignment of the machine. Bytes 01 00 00 00 give 1.
uint32_t LittleEndian32(const uint8_t* aBytes)
{
    return uint32_t(aBytes[0]) | uint32_t(aBytes[1]) << 8 | uint32_t(aBytes[2]) << 16 | uint32_t(aBytes[3]) << 24;
}

// An enhanced metafile: record type 1 (the header) with the " EMF"
// signature at byte 40, in a stream long enough for the whole header.
bool IsEnhancedMetafile(TStream& aStream)
{
    int64_t read = 0;
    const auto header = PeekBytes<108>(aStream, read);
    return read == 108 && LittleEndian32(header.data()) == 1 && LittleEndian32(header.data() + 40) == 0x464D4520;
}

// A placeable metafile's key; such files are often shorter than an EMF
// header.
bool IsPlaceableMetafile(TStream& aStream)
{
    int64_t read = 0;
    const auto header = PeekBytes<22>(aStream, read);
    return read == 22 && LittleEndian32(header.data()) == 0x9AC6CDD7;
}

} // namespace

VELMIRA_CLASS_INFO(TppGraphicDetector, table) {}

// Recognises the format by its first bytes and leaves the stream where it was. The names returned
// are those of the registry, apart from "unknown". Bytes past the end of a short stream are zero.
QString TppGraphicDetector::GetGraphicType(TStream& aStream)
{
    int64_t read = 0;
    const auto head = PeekBytes<20>(aStream, read);
    const auto begins = [&head](std::initializer_list<uint8_t> aBytes) {
        return std::equal(aBytes.begin(), aBytes.end(), head.begin());
    };
    if (begins({'B', 'M'}))
        return QStringLiteral("Bitmap");
    if (begins({0xFF, 0xD8, 0xFF}))
        return QStringLiteral("JPEG");
    if (begins({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}))
        return QStringLiteral("PNG");
    if (begins({'G', 'I', 'F'}))
        return QStringLiteral("GIF");
    if (begins({'M', 'M', 0x00, 0x2A}) || begins({'I', 'I', 0x2A, 0x00}))
        return QStringLiteral("TIFF");
    if (IsEnhancedMetafile(aStream) || IsPlaceableMetafile(aStream))
        return QStringLiteral("MetaFile");
    if (begins({0x00, 0x00, 0x01, 0x00}))
        return QStringLiteral("Icon");
    // Finds a bitmap with up to 18 bytes in front of its signature. Two letters are a weak sign
    // that other data may contain by chance, so this is tried after the exact signatures have
    // failed.
    for (std::size_t i = 0; i + 1 < head.size(); ++i)
        if (head[i] == 'B' && head[i + 1] == 'M')
            return QStringLiteral("Bitmap");
    return QStringLiteral("unknown");
}

QString TppGraphicDetector::GetGraphicType(const QString& aFileName)
{
    // Denies others write access while the start is read, and closes the file on return.
    TFileStream stream(aFileName, fmOpenRead | fmShareDenyWrite);
    return GetGraphicType(stream);
}

TGraphicClass TppGraphicDetector::GetGraphicClass(TStream& aStream)
{
    return ppGetGraphicClass(GetGraphicType(aStream));
}

// Creates and loads the graphic that the data calls for; the caller owns it. Returns null for an
// unrecognised format, while errors from loading itself go on to the caller.
std::unique_ptr<TGraphic> TppGraphicDetector::CreateInstance(TStream& aStream)
{
    const TGraphicClass graphicClass = GetGraphicClass(aStream);
    if (!graphicClass)
        return nullptr;
    std::unique_ptr<TGraphic> graphic = CreateGraphic(graphicClass);
    graphic->LoadFromStream(aStream);
    return graphic;
}

// ---------------------------------------------------------------------------
// TppCustomImage

VELMIRA_CLASS_INFO(TppCustomImage, table)
{
    table.Property("AlignHorizontal", &TppCustomImage::GetAlignHorizontal, &TppCustomImage::SetAlignHorizontal);
    table.Property("AlignVertical", &TppCustomImage::GetAlignVertical, &TppCustomImage::SetAlignVertical);
    table.Property("AutoSize", &TppCustomImage::GetAutoSize, &TppCustomImage::SetAutoSize).Default(false);
    table.Property("DirectDraw", &TppCustomImage::GetDirectDraw, &TppCustomImage::SetDirectDraw).Default(false);
    table.Property("ExportMetafileAsBitmap", &TppCustomImage::GetExportMetafileAsBitmap,
                   &TppCustomImage::SetExportMetafileAsBitmap)
        .Default(false);
    table.Property("Font", &TppCustomImage::GetFont, &TppCustomImage::SetFont).Stored(false);
    table.Property("Height", &TppCustomImage::GetHeight, &TppCustomImage::SetHeight).Stored(false);
    table.Property("Hyperlink", &TppCustomImage::GetHyperlink, &TppCustomImage::SetHyperlink);
    table.Property("HyperlinkEnabled", &TppCustomImage::GetHyperlinkEnabled, &TppCustomImage::SetHyperlinkEnabled)
        .Default(true);
    table.Property("Left", &TppCustomImage::GetLeft, &TppCustomImage::SetLeft).Stored(false);
    table.Property("MaintainAspectRatio", &TppCustomImage::GetMaintainAspectRatio,
                   &TppCustomImage::SetMaintainAspectRatio);
    table.Property("ReprintOnOverFlow", &TppCustomImage::GetReprintOnOverFlow, &TppCustomImage::SetReprintOnOverFlow)
        .Default(false);
    table.Property("Stretch", &TppCustomImage::GetStretch, &TppCustomImage::SetStretch).Default(false);
    table.Property("Top", &TppCustomImage::GetTop, &TppCustomImage::SetTop).Stored(false);
    table.Property("Transparent", &TppCustomImage::GetTransparent, &TppCustomImage::SetTransparent).Default(false);
    table.Property("Visible", &TppCustomImage::GetVisible, &TppCustomImage::SetVisible).Default(true);
    table.Property("Width", &TppCustomImage::GetWidth, &TppCustomImage::SetWidth).Stored(false);
}

TppCustomImage::TppCustomImage(TComponent* aOwner) : TppCustomComponent(aOwner)
{
    FPicture = std::make_unique<TPicture>();
    // Changes made directly to the picture arrive at PictureChanged too, not just those made
    // through SetPicture.
    FPicture->OnChange = [this](TObject*) { PictureChanged(); };
    SetDrawCommandClass(TppDrawImage::ClassInfo());
    SetspWidth(50);
    SetspHeight(50);
}

TppCustomImage::~TppCustomImage() = default;

// Brings the box, the designer and the image number up to date after a change. An auto-sized image
// takes the picture's size in pixels; without a graphic it shrinks to nothing, except in the
// designer, where it has to remain visible. A graphic without a size leaves the box alone.
void TppCustomImage::PictureChanged()
{
    if (ReadingOrLoading())
        return;
    if (GetAutoSize()) {
        if (FPicture->GetWidth() > 0 && FPicture->GetHeight() > 0)
            spSetBounds(GetspLeft(), GetspTop(), FPicture->GetWidth(), FPicture->GetHeight());
        else if (!FPicture->GetGraphic() && !Designing())
            mmSetBounds(GetmmLeft(), GetmmTop(), 0, 0);
    }
    InvalidateDesignControl();
    // The number is part of the image name in the draw command, so a changed picture goes out
    // under a new name. It stops at the highest value rather than overflow.
    if ((!GetBand() || IsNewPage()) && FImageID < std::numeric_limits<int32_t>::max())
        ++FImageID;
}

TPicture* TppCustomImage::GetPicture()
{
    return FPicture.get();
}

void TppCustomImage::SetAlignHorizontal(TppAlignHorizontalType aValue)
{
    if (aValue == FAlignHorizontal)
        return;
    BeforePropertyChange(QStringLiteral("AlignHorizontal"));
    FAlignHorizontal = aValue;
    PictureChanged();
    PropertyChange();
}

void TppCustomImage::SetAlignVertical(TppAlignVerticalType aValue)
{
    if (aValue == FAlignVertical)
        return;
    BeforePropertyChange(QStringLiteral("AlignVertical"));
    FAlignVertical = aValue;
    PictureChanged();
    PropertyChange();
}

void TppCustomImage::SetMaintainAspectRatio(bool aValue)
{
    if (aValue == FMaintainAspectRatio)
        return;
    BeforePropertyChange(QStringLiteral("MaintainAspectRatio"));
    FMaintainAspectRatio = aValue;
    PictureChanged();
    PropertyChange();
}

void TppCustomImage::SetStretch(bool aValue)
{
    BeforePropertyChange(QStringLiteral("Stretch"));
    FStretch = aValue;
    PictureChanged();
    PropertyChange();
}

void TppCustomImage::SetPicture(TPicture* aValue)
{
    BeforePropertyChange(QStringLiteral("Picture"));
    FPicture->Assign(aValue);
    PictureChanged();
    PropertyChange();
}

void TppCustomImage::SetDirectDraw(bool aValue)
{
    FDirectDraw = aValue;
    PictureChanged();
    PropertyChange();
}

// Maps the single flag to the two alignments: both centred, or left and top. The Center property
// in streams and scripts ends up here.
void TppCustomImage::SetCenter(bool aValue)
{
    SetAlignHorizontal(aValue ? ahCenter : ahLeft);
    SetAlignVertical(aValue ? avCenter : avTop);
    PictureChanged();
    PropertyChange();
}

void TppCustomImage::SetExportMetafileAsBitmap(bool aValue)
{
    if (aValue == FExportMetafileAsBitmap)
        return;
    BeforePropertyChange(QStringLiteral("ExportMetafileAsBitmap"));
    FExportMetafileAsBitmap = aValue;
    PropertyChange();
}

void TppCustomImage::SetHyperlinkEnabled(bool aValue)
{
    if (aValue == FHyperLinkEnabled)
        return;
    BeforePropertyChange(QStringLiteral("HyperlinkEnabled"));
    FHyperLinkEnabled = aValue;
    PropertyChange();
}

void TppCustomImage::SetHyperlink(const QString& aValue)
{
    if (aValue == FHyperlink)
        return;
    BeforePropertyChange(QStringLiteral("Hyperlink"));
    FHyperlink = aValue;
    PropertyChange();
}

void TppCustomImage::SetAutoSize(bool aValue)
{
    inherited::SetAutoSize(aValue);
    PictureChanged();
}

void TppCustomImage::SetTransparent(bool aValue)
{
    inherited::SetTransparent(aValue);
    PictureChanged();
    PropertyChange();
}

void TppCustomImage::CalcPrintPosRect()
{
    // Called for its effect: a data image loads the record's picture here. With auto size on that
    // may change the bounds, so it has to happen before the inherited call places the component.
    GetPicture();
    inherited::CalcPrintPosRect();
}

QString TppCustomImage::GetCaption()
{
    if (!IsDataAware() || GetDataField().isEmpty())
        return GetUserName();
    TppDataPipeline* pipeline = GetDataPipeline();
    return pipeline ? pipeline->FieldAliasForFieldName(GetDataField()) : GetDataField();
}

void TppCustomImage::PropertiesToDrawCommand(TppDrawCommand* aDrawCommand)
{
    inherited::PropertiesToDrawCommand(aDrawCommand);
    auto* image = dynamic_cast<TppDrawImage*>(aDrawCommand);
    if (!image)
        return;
    const TppRect& rect = GetPrintPosRect();
    image->SetLeft(rect.Left);
    image->SetTop(rect.Top);
    image->SetWidth(rect.Right - rect.Left);
    image->SetHeight(rect.Bottom - rect.Top);
    image->SetAlignHorizontal(FAlignHorizontal);
    image->SetAlignVertical(FAlignVertical);
    image->SetStretch(FStretch);
    image->SetMaintainAspectRatio(FMaintainAspectRatio);
    image->SetDirectDraw(FDirectDraw);
    image->SetExportMetafileAsBitmap(FExportMetafileAsBitmap);
    if (FHyperLinkEnabled)
        image->SetHyperlink(FHyperlink);
    // The image name is made from the component's name, so a component without one gets a valid
    // name first.
    if (GetName().isEmpty())
        SetName(GetValidName(this));
    // From name and number, "Image1" with number 3 becomes "Image13".
    image->SetImageName(GetName() + QString::number(FImageID));
    {
        // The command copies the picture; that is no change of ours.
        std::function<void(TObject*)> handler = std::exchange(FPicture->OnChange, nullptr);
        // Puts the handler back even if copying throws. With the handler still active, the copy
        // could count as a change, raising the image number and touching the bounds in the middle
        // of filling the command.
        const auto restore = qScopeGuard([&] { FPicture->OnChange = std::move(handler); });
        image->SetPicture(FPicture.get());
    }
    image->SetTransparent(GetTransparent());
}

void TppCustomImage::Convert(int32_t aVersionNo)
{
    inherited::Convert(aVersionNo);
    const TGraphic* graphic = FPicture->GetGraphic();
    // For streams up to this version the setting is derived from the picture: drawn directly if it
    // is a metafile, otherwise not. An empty picture leaves the setting alone.
    if (aVersionNo <= 4200 && graphic && !graphic->GetEmpty())
        FDirectDraw = dynamic_cast<const TMetafile*>(graphic) != nullptr;
}

void TppCustomImage::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    aFiler->DefineProperty(
        QStringLiteral("Center"), [this](TReader* r) { SetCenter(r->ReadBoolean()); }, nullptr, false);
}

// ---------------------------------------------------------------------------
// TppImage

VELMIRA_CLASS_INFO(TppImage, table)
{
    table.Property("Anchors", &TppImage::GetAnchors, &TppImage::SetAnchors).Default(TppAnchors{atLeft, atTop});
    table.Property("Border", &TppImage::GetBorder, &TppImage::SetBorder);
    table.Property("Picture", &TppImage::GetPicture, &TppImage::SetPicture);
}

TppImage::TppImage(TComponent* aOwner) : TppCustomImage(aOwner) {}

// Changes to the picture object itself have to be announced as well, since they do not pass
// through a property setter.
void TppImage::PictureChanged()
{
    inherited::PictureChanged();
    if (!ReadingOrLoading())
        PropertyChange();
}

// ---------------------------------------------------------------------------
// TppDBImage

namespace {

// Image files named by a field are read whole; anything larger is no
// picture a report prints.
constexpr int64_t MaxImageFileSize = int64_t(64) * 1024 * 1024;

// An existing regular file of a size a picture may have: folders, devices
// and pipes (which would block the read) count as missing.
bool IsImageFile(const QString& aFileName)
{
    std::error_code error;
    const std::filesystem::path path(aFileName.toStdString());
    // The error_code forms are used so that a missing or unreadable path yields false instead of
    // an exception. The size query can fail on its own, for instance if the file vanishes in
    // between.
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return !error && size <= static_cast<std::uintmax_t>(MaxImageFileSize);
}

} // namespace

VELMIRA_CLASS_INFO(TppDBImage, table)
{
    table.Property("Anchors", &TppDBImage::GetAnchors, &TppDBImage::SetAnchors).Default(TppAnchors{atLeft, atTop});
    table.Property("AutoDisplay", &TppDBImage::GetAutoDisplay, &TppDBImage::SetAutoDisplay).Default(true);
    table.Property("Border", &TppDBImage::GetBorder, &TppDBImage::SetBorder);
    table.Property("DataField", &TppDBImage::GetDataField, &TppDBImage::SetDataField);
    table.Property("DataPipeline", &TppDBImage::GetDataPipeline, &TppDBImage::SetDataPipeline);
    table.Property("GraphicType", &TppDBImage::GetGraphicType, &TppDBImage::SetGraphicType);
    table.Property("OnGetPicture", &TppDBImage::OnGetPicture, &TppDBImage::OnGetPicture).TypeName("TppPictureEvent");
    table.Property("ParentDataPipeline", &TppDBImage::GetParentDataPipeline, &TppDBImage::SetParentDataPipeline)
        .Default(true);
}

TppDBImage::TppDBImage(TComponent* aOwner) : TppCustomImage(aOwner) {}

// Loads the picture anew on each call, so that it belongs to the current record. Code that needs
// the picture more than once should keep the pointer, and the loading methods use OwnPicture, as
// calling this one from there would recurse.
TPicture* TppDBImage::GetPicture()
{
    LoadPicture();
    return OwnPicture();
}

void TppDBImage::SetAutoDisplay(bool aValue)
{
    if (aValue == FAutoDisplay)
        return;
    FAutoDisplay = aValue;
    if (aValue)
        LoadPicture();
}

void TppDBImage::SetGraphicType(const QString& aValue)
{
    // Names that are not registered are ignored, also while a report is read, so a class of one's
    // own has to be registered before a report that names it is loaded.
    if (aValue == FGraphicType || !IsGraphicTypeName(aValue))
        return;
    BeforePropertyChange(QStringLiteral("GraphicType"));
    FGraphicType = aValue;
    if (ReadingOrLoading())
        return;
    // Metafiles are drawn directly; choosing another type switches that off again.
    SetDirectDraw(ppSameText(aValue, QStringLiteral("MetaFile")));
    PropertyChange();
    Reset();
}

TGraphicClass TppDBImage::GetGraphicClass() const
{
    return ppGetGraphicClass(FGraphicType);
}

void TppDBImage::SetDataField(const QString& aValue)
{
    inherited::SetDataField(aValue);
    LoadPicture();
    PropertyChange();
}

void TppDBImage::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    // Fetched before the inherited call, which may let go of the pipeline when it is being
    // removed; the comparison below would then fail to recognise it.
    TppDataPipeline* pipeline = GetDataPipeline();
    inherited::Notify(aCommunicator, aOperation);
    if (GetComponentState().Contains(csDestroying) || !aCommunicator || aCommunicator != pipeline)
        return;
    if ((aOperation == ppopRemove || aOperation == ppopDataChange) && Designing() && !Printing())
        LoadPicture();
}

// Offers the picture object to the handler and then to the event listeners, who fill it in place.
// The parameter has to be the one that GetParams of the image adapter describes.
void TppDBImage::DoOnGetPicture(TPicture* aPicture)
{
    if (OnGetPicture)
        OnGetPicture(this, aPicture);
    TraParamList params;
    params.AddParam(QStringLiteral("aPicture"), daClass, false, false, QString(), TPicture::ClassInfo());
    params.CreateValuePointer(0, &aPicture);
    SendEventNotify(this, ppevGetPicture, &params);
}

// Clears the picture first, so a record without an image, or one that fails, does not show that of
// the record before. A handler or listener takes the place of the field altogether and is asked
// even when AutoDisplay is off.
void TppDBImage::LoadPicture()
{
    TPicture* picture = OwnPicture();
    picture->SetGraphic(nullptr);
    const bool supplied = OnGetPicture || IsActiveNotify(ppevGetPicture);
    if (!FAutoDisplay && !supplied)
        return;
    if (supplied)
        DoOnGetPicture(picture);
    else
        LoadFromField();
    InvalidateDesignControl();
}

// Chooses by field type: binary, memo and graphic fields hold the image data, string fields the
// name of an image file. Other types, empty data and null names leave the picture blank without an
// error, while a failed read is passed to PictureFailed.
void TppDBImage::LoadFromField()
{
    if (!IsDataFieldValid())
        return;
    TppDataPipeline* pipeline = GetDataPipeline();
    TppDataType dataType = dtNotKnown;
    try {
        dataType = pipeline->GetFieldDataType(GetDataField());
    } catch (const Exception&) {
        dataType = dtNotKnown;
    }
    if (dataType == dtBLOB || dataType == dtMemo || dataType == dtGraphic) {
        try {
            TMemoryStream stream;
            pipeline->GetFieldAsStream(GetDataField(), stream);
            if (stream.GetSize() > 0) {
                // The pipeline has written the stream to its end; both the detection and the
                // loading start from the current position.
                stream.SetPosition(0);
                LoadFromStream(stream);
            }
        } catch (const Exception&) {
            PictureFailed();
        }
    } else if (dataType == dtString) {
        Variant value;
        try {
            value = pipeline->GetFieldValue(GetDataField());
        } catch (const Exception&) {
            PictureFailed();
            return;
        }
        if (!VarIsNull(value))
            LoadFromFileName(value.AsString());
    }
}

void TppDBImage::LoadFromStream(TStream& aStream)
{
    const TGraphicClass graphicClass = GraphicClassFor(aStream);
    // Bitmaps are fetched from the pipeline as a ready picture, and the stream has served for
    // detection alone.
    if (graphicClass == TBitmap::ClassInfo()) {
        OwnPicture()->Assign(dynamic_cast<TPersistent*>(GetDataPipeline()->GetFieldAsPicture(GetDataField())));
        return;
    }
    std::unique_ptr<TGraphic> graphic = CreateGraphic(graphicClass);
    graphic->LoadFromStream(aStream);
    // The local pointer stays the owner and frees the graphic on return, so the picture has to
    // hold a copy of its own.
    OwnPicture()->SetGraphic(graphic.get());
}

// Finds the class for the set type, or for the type detected from the data. It throws rather than
// return null, so LoadFromStream needs no test, and LoadFromField turns the exception into a
// failed picture.
TGraphicClass TppDBImage::GraphicClassFor(TStream& aStream) const
{
    QString graphicType = FGraphicType;
    if (ppSameText(graphicType, AutoDetectType)) {
        graphicType = TppGraphicDetector::GetGraphicType(aStream);
        if (graphicType == QLatin1String("unknown"))
            throw EDataError(QStringLiteral("Unable to auto-detect graphic type"));
    }
    const TGraphicClass graphicClass = ppGetGraphicClass(graphicType);
    if (!graphicClass)
        throw EDataError(QStringLiteral("No graphic class registered for type: ") + graphicType);
    return graphicClass;
}

void TppDBImage::LoadFromFileName(const QString& aFileName)
{
    // Paths stored with backslashes are brought to forward slashes, so they are found on systems
    // that know no other separator.
    const QString fileName = QString(aFileName).replace(u'\\', u'/');
    // A name that leads to no usable file leaves the image blank without an error; a file that
    // exists but cannot be read as a picture is reported.
    if (!IsImageFile(fileName))
        return;
    try {
        OwnPicture()->LoadFromFile(fileName);
    } catch (const Exception&) {
        PictureFailed();
    }
}

// Leaves the image empty and reports the failure, but only while the engine is printing; in the
// designer a bad field simply shows nothing.
void TppDBImage::PictureFailed()
{
    OwnPicture()->SetGraphic(nullptr);
    TppCustomReport* report = GetReport();
    if (!report || !report->GetEngine() || !report->GetEngine()->GetPrinting())
        return;
    report->RaisePrintError(ppLoadStr(290));
}

void TppDBImage::PropertiesToDrawCommand(TppDrawCommand* aDrawCommand)
{
    inherited::PropertiesToDrawCommand(aDrawCommand);
    // Each command gets a unique name in place of the one built from the component's name, since
    // one component prints a different picture for every record.
    if (auto* image = dynamic_cast<TppDrawImage*>(aDrawCommand))
        image->SetImageName(QStringLiteral("ppImage") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

QString TppDBImage::GetDescription()
{
    return GetDataField().isEmpty() ? GetUserName() : GetUserName() + QStringLiteral(": ") + GetDataField();
}

// ---------------------------------------------------------------------------
// TppCustomGraphic

VELMIRA_CLASS_INFO(TppCustomGraphic, table) {}

TppCustomGraphic::TppCustomGraphic(TComponent* aOwner) : TppCustomComponent(aOwner)
{
    FBrush = std::make_unique<TBrush>();
    FPen = std::make_unique<TPen>();
    SetspWidth(50);
    SetspHeight(50);
    // Changing the pen or brush directly has the same effect as replacing it through the setters.
    // The call is virtual, so shapes and lines add their own follow-up work.
    FBrush->OnChange = [this](TObject*) { GraphicChanged(); };
    FPen->OnChange = [this](TObject*) { GraphicChanged(); };
}

TppCustomGraphic::~TppCustomGraphic() = default;

void TppCustomGraphic::SetBrush(TBrush* aValue)
{
    FBrush->Assign(aValue);
    GraphicChanged();
}

void TppCustomGraphic::SetPen(TPen* aValue)
{
    FPen->Assign(aValue);
    GraphicChanged();
}

void TppCustomGraphic::GraphicChanged()
{
    if (ReadingOrLoading())
        return;
    InvalidateDesignControl();
    PropertyChange();
    Reset();
}

void TppCustomGraphic::GetBackgroundColor(TColor& aColor, bool& aIsClear) const
{
    aColor = FBrush->GetColor();
    aIsClear = FBrush->GetStyle() == bsClear;
}

void TppCustomGraphic::GetForegroundColor(TColor& aColor, bool& aIsClear) const
{
    aColor = FPen->GetColor();
    aIsClear = FPen->GetStyle() == psClear;
}

// Changes colour and style separately and announces just what differs. With a clear background the
// colour is left as it is and returns when the brush becomes solid again. A pattern is kept as
// well, since the style is changed only when clear and not clear disagree. SetForegroundColor
// treats the pen alike.
void TppCustomGraphic::SetBackgroundColor(TColor aColor, bool aIsClear)
{
    if (!aIsClear && aColor != FBrush->GetColor()) {
        BeforePropertyChange(QStringLiteral("Brush.Color"));
        FBrush->SetColor(aColor);
        PropertyChange();
    }
    if ((FBrush->GetStyle() == bsClear) != aIsClear) {
        BeforePropertyChange(QStringLiteral("Brush.Style"));
        FBrush->SetStyle(aIsClear ? bsClear : bsSolid);
        PropertyChange();
    }
    GraphicChanged();
}

void TppCustomGraphic::SetForegroundColor(TColor aColor, bool aIsClear)
{
    if (!aIsClear && aColor != FPen->GetColor()) {
        BeforePropertyChange(QStringLiteral("Pen.Color"));
        FPen->SetColor(aColor);
        PropertyChange();
    }
    if ((FPen->GetStyle() == psClear) != aIsClear) {
        BeforePropertyChange(QStringLiteral("Pen.Style"));
        FPen->SetStyle(aIsClear ? psClear : psSolid);
        PropertyChange();
    }
    GraphicChanged();
}

void TppCustomGraphic::SetPenWidth(int32_t aWidth)
{
    FPen->SetWidth(aWidth);
    GraphicChanged();
}

// ---------------------------------------------------------------------------
// TppShape

namespace {

int32_t ScreenPixels(int32_t aMMThousandths, TppResolutionType aResolution)
{
    return ppRoundToInt32(ppFromMMThousandths(aMMThousandths, utScreenPixels, aResolution));
}

int32_t ScreenToMM(int32_t aPixels, TppResolutionType aResolution)
{
    return ppToMMThousandths(static_cast<float>(aPixels), utScreenPixels, aResolution);
}

// Squares, rounded squares and circles are drawn as the rectangle, rounded
// rectangle and ellipse their outline has become.
TShapeType DrawnShapeType(TShapeType aShapeType)
{
    switch (aShapeType) {
    case stSquare:
        return stRectangle;
    case stRoundSquare:
        return stRoundRect;
    case stCircle:
        return stEllipse;
    default:
        return aShapeType;
    }
}

} // namespace

VELMIRA_CLASS_INFO(TppShape, table)
{
    table.Property("Anchors", &TppShape::GetAnchors, &TppShape::SetAnchors).Default(TppAnchors{atLeft, atTop});
    table.Property("Brush", &TppShape::GetBrush, &TppShape::SetBrush);
    table.Property("Gradient", &TppShape::GetGradient, &TppShape::SetGradient);
    table.Property("Height", &TppShape::GetHeight, &TppShape::SetHeight).Stored(false);
    table.Property("Left", &TppShape::GetLeft, &TppShape::SetLeft).Stored(false);
    table.Property("ParentHeight", &TppShape::GetParentHeight, &TppShape::SetParentHeight).Default(false);
    table.Property("ParentWidth", &TppShape::GetParentWidth, &TppShape::SetParentWidth).Default(false);
    table.Property("Pen", &TppShape::GetPen, &TppShape::SetPen);
    table.Property("ReprintOnOverFlow", &TppShape::GetReprintOnOverFlow, &TppShape::SetReprintOnOverFlow)
        .Default(false);
    table.Property("Shape", &TppShape::GetShape, &TppShape::SetShape).Default(stRectangle);
    table.Property("StretchWithParent", &TppShape::GetStretchWithParent, &TppShape::SetStretchWithParent)
        .Default(false);
    table.Property("Top", &TppShape::GetTop, &TppShape::SetTop).Stored(false);
    table.Property("Visible", &TppShape::GetVisible, &TppShape::SetVisible).Default(true);
    table.Property("Width", &TppShape::GetWidth, &TppShape::SetWidth).Stored(false);
}

TppShape::TppShape(TComponent* aOwner) : TppCustomGraphic(aOwner)
{
    FGradient = std::make_unique<TppGradient>(this);
    FGradient->OnChange = [this](TObject*) { GraphicChanged(); };
    SetDrawCommandClass(TppDrawShape::ClassInfo());
    SetDefaultPropName(QStringLiteral("Shape"));
    SetDefaultPropEditType(etValueList);
}

TppShape::~TppShape() = default;

void TppShape::SetShape(TShapeType aValue)
{
    BeforePropertyChange(QStringLiteral("Shape"));
    FShapeType = aValue;
    GraphicChanged();
}

void TppShape::SetGradient(TppGradient* aValue)
{
    FGradient->Assign(aValue);
    GraphicChanged();
}

void TppShape::GraphicChanged()
{
    inherited::GraphicChanged();
    const bool clear = GetBrush()->GetStyle() == bsClear;
    // Transparency follows the brush: clear means transparent. It is set just when it differs, so
    // an ordinary change causes no further notices.
    if (clear != GetTransparent())
        SetTransparent(clear);
}

// Works out the outline in screen pixels, drawn in by half the pen's width so that the stroke
// stays inside the box. A box of 50 by 30 with a pen of 2 gives left 1, right 49, top 1 and bottom
// 29.
TppShapeDimensions TppShape::CalcDimensions()
{
    const int32_t pen = GetPen()->GetWidth() / 2;
    int32_t width = GetspWidth();
    int32_t height = GetspHeight();
    // While printing, the printed rectangle counts, which may have been stretched beyond the
    // design size.
    if (Printing()) {
        const TppRect& rect = GetPrintPosRect();
        width = ScreenPixels(rect.Right - rect.Left, pprtHorizontal);
        height = ScreenPixels(rect.Bottom - rect.Top, pprtVertical);
    }
    TppShapeDimensions result;
    result.Left = result.Top = pen;
    result.Right = pen + width - 2 * pen;
    result.Bottom = pen + height - 2 * pen;
    const int32_t side = std::min(width, height);
    // Shapes with equal sides are centred in the box. For the 50 by 30 box the side is 30, so left
    // and right move in by 10 to 11 and 39 and the outline is 28 by 28.
    if (FShapeType == stSquare || FShapeType == stRoundSquare || FShapeType == stCircle) {
        const int32_t shiftX = (width - side) / 2;
        const int32_t shiftY = (height - side) / 2;
        result.Left += shiftX;
        result.Right -= shiftX;
        result.Top += shiftY;
        result.Bottom -= shiftY;
    }
    // The corners are rounded by a quarter of the shorter side, here 30 / 4 = 7.
    result.XCornerRound = result.YCornerRound = side / 4;
    return result;
}

void TppShape::PropertiesToDrawCommand(TppDrawCommand* aDrawCommand)
{
    inherited::PropertiesToDrawCommand(aDrawCommand);
    auto* shape = dynamic_cast<TppDrawShape*>(aDrawCommand);
    if (!shape)
        return;
    const TppShapeDimensions pixels = CalcDimensions();
    const int32_t left = ScreenToMM(pixels.Left, pprtHorizontal);
    const int32_t top = ScreenToMM(pixels.Top, pprtVertical);
    const int32_t right = ScreenToMM(pixels.Right, pprtHorizontal);
    const int32_t bottom = ScreenToMM(pixels.Bottom, pprtVertical);
    const TppRect& rect = GetPrintPosRect();
    shape->SetLeft(rect.Left + left);
    shape->SetTop(rect.Top + top);
    // The size is the difference of the converted edges, not a conversion of its own, so the right
    // and bottom edges land where rounding has put them.
    shape->SetWidth(right - left);
    shape->SetHeight(bottom - top);
    shape->SetBrush(GetBrush());
    shape->SetPen(GetPen());
    shape->SetXCornerRound(ScreenToMM(pixels.XCornerRound, pprtHorizontal));
    shape->SetYCornerRound(ScreenToMM(pixels.YCornerRound, pprtVertical));
    shape->SetGradient(FGradient.get());
    shape->SetShapeType(DrawnShapeType(FShapeType));
}

// ---------------------------------------------------------------------------
// TppLine

VELMIRA_CLASS_INFO(TppLine, table)
{
    table.Property("Anchors", &TppLine::GetAnchors, &TppLine::SetAnchors).Default(TppAnchors{atLeft, atTop});
    table.Property("Border", &TppLine::GetBorder, &TppLine::SetBorder);
    table.Property("Height", &TppLine::GetHeight, &TppLine::SetHeight).Stored(false);
    table.Property("Left", &TppLine::GetLeft, &TppLine::SetLeft).Stored(false);
    table.Property("ParentHeight", &TppLine::GetParentHeight, &TppLine::SetParentHeight).Default(false);
    table.Property("ParentWidth", &TppLine::GetParentWidth, &TppLine::SetParentWidth).Default(false);
    table.Property("Pen", &TppLine::GetPen, &TppLine::SetPen);
    table.Property("Position", &TppLine::GetPosition, &TppLine::SetPosition).Default(lpTop);
    table.Property("ReprintOnOverFlow", &TppLine::GetReprintOnOverFlow, &TppLine::SetReprintOnOverFlow)
        .Default(false);
    table.Property("StretchWithParent", &TppLine::GetStretchWithParent, &TppLine::SetStretchWithParent)
        .Default(false);
    table.Property("Style", &TppLine::GetStyle, &TppLine::SetStyle).Default(lsSingle);
    table.Property("Top", &TppLine::GetTop, &TppLine::SetTop).Stored(false);
    table.Property("Visible", &TppLine::GetVisible, &TppLine::SetVisible).Default(true);
    table.Property("Weight", &TppLine::GetWeight, &TppLine::SetWeight);
    table.Property("Width", &TppLine::GetWidth, &TppLine::SetWidth).Stored(false);
}

TppLine::TppLine(TComponent* aOwner) : TppCustomGraphic(aOwner)
{
    GetBrush()->SetStyle(bsClear);
    SetDrawCommandClass(TppDrawLine::ClassInfo());
    SetspWidth(50);
    SetspHeight(15);
    SetTransparent(true);
    SetDefaultPropName(QStringLiteral("Position"));
    SetDefaultPropEditType(etValueList);
}

void TppLine::SetPosition(TppLinePositionType aValue)
{
    if (aValue == FPosition)
        return;
    BeforePropertyChange(QStringLiteral("Position"));
    FPosition = aValue;
    GraphicChanged();
}

void TppLine::SetStyle(TppLineStyleType aValue)
{
    BeforePropertyChange(QStringLiteral("Style"));
    FStyle = aValue;
    GraphicChanged();
    AfterPropertyChange();
}

void TppLine::SetWeight(float aValue)
{
    // NaN has to be turned away before the clamp, which cannot bring it into range.
    if (!std::isfinite(aValue))
        return;
    aValue = std::clamp(aValue, 0.0F, ppMaxLineWeight);
    if (aValue == FWeight)
        return;
    BeforePropertyChange(QStringLiteral("Weight"));
    // The flag tells GraphicChanged that this pen change comes from the weight. Pen widths are
    // whole pixels: at 96 per inch a weight of 1 is 1.33 pixels, stored as 1, and reading it back
    // would turn the weight into 0.75.
    FSettingWeight = true;
    FWeight = aValue;
    const int32_t width = ppRoundToInt32(static_cast<long double>(aValue) * ppScreenPixelsPerInch() / 72);
    GetPen()->SetWidth(width);
    // Remembered while the flag is still up, so that later changes of colour or style are not
    // taken for a new width.
    FOldPenWidth = GetPen()->GetWidth();
    FSettingWeight = false;
}

void TppLine::WeightFromPen()
{
    FOldPenWidth = GetPen()->GetWidth();
    // The reverse of SetWeight, from pixels to points: 2 pixels at 96 per inch are 1.5.
    FWeight = static_cast<float>(static_cast<double>(FOldPenWidth) / ppScreenPixelsPerInch() * 72);
}

void TppLine::GraphicChanged()
{
    inherited::GraphicChanged();
    // A width that changed without SetWeight was set on the pen itself, and the weight has to
    // follow, since the draw command carries both.
    if (!FSettingWeight && GetPen()->GetWidth() != FOldPenWidth)
        WeightFromPen();
}

void TppLine::Convert(int32_t aVersionNo)
{
    inherited::Convert(aVersionNo);
    // In streams below this version the pen's width is what counts, so the weight is taken from
    // it.
    if (aVersionNo < 3000)
        WeightFromPen();
}

void TppLine::PropertiesToDrawCommand(TppDrawCommand* aDrawCommand)
{
    inherited::PropertiesToDrawCommand(aDrawCommand);
    auto* line = dynamic_cast<TppDrawLine*>(aDrawCommand);
    if (!line)
        return;
    line->SetLineStyle(FStyle);
    line->SetLinePosition(FPosition);
    const TppRect& rect = GetPrintPosRect();
    line->SetLeft(rect.Left);
    line->SetTop(rect.Top);
    line->SetWidth(rect.Right - rect.Left);
    line->SetHeight(rect.Bottom - rect.Top);
    line->SetPen(GetPen());
    line->SetWeight(FWeight);
}

// ---------------------------------------------------------------------------
// Adapters

namespace {

const std::vector<TAdapterEvent>& TextEvents()
{
    static const std::vector<TAdapterEvent> events = {{"OnGetText", ppevGetText, true}};
    return events;
}

// Describes the properties scripts can reach: name, type, type name or class where needed, then
// how to read and how to write. Empty braces in the last place make a property read-only.
const std::vector<TAdapterName<TppCustomText>>& TextNames()
{
    using T = TppCustomText;
    static const std::vector<TAdapterName<T>> names = {
        {"AutoSize", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetAutoSize()); }, {}},
        {"CharWrap", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetCharWrap()); },
         [](T& t, const TraValue& v) { t.SetCharWrap(AsBool(v)); }},
        {"Save", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetSave()); },
         [](T& t, const TraValue& v) { t.SetSave(AsBool(v)); }},
        {"Transparent", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetTransparent()); },
         [](T& t, const TraValue& v) { t.SetTransparent(AsBool(v)); }},
        {"Color", daEnum, "TColor", nullptr, [](T& t) { return TraValue(t.GetColor()); },
         [](T& t, const TraValue& v) { t.SetColor(static_cast<TColor>(v.AsOrdinal())); }},
        {"Description", daString, nullptr, nullptr, [](T& t) { return TraValue(t.GetDescription()); }, {}},
        {"RotatedOriginLeft", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetRotatedOrigin().x()); },
         {}},
        {"RotatedOriginTop", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetRotatedOrigin().y()); }, {}},
        {"SaveOrder", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetSaveOrder()); },
         [](T& t, const TraValue& v) { t.SetSaveOrder(static_cast<int32_t>(v.AsOrdinal())); }},
        {"SaveLength", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetSaveLength()); },
         [](T& t, const TraValue& v) { t.SetSaveLength(static_cast<int32_t>(v.AsOrdinal())); }},
        {"Text", daString, nullptr, nullptr, [](T& t) { return TraValue(t.GetText()); },
         [](T& t, const TraValue& v) { t.SetText(v.AsString()); }},
    };
    return names;
}

const std::vector<TAdapterName<TppDBText>>& DBTextNames()
{
    using T = TppDBText;
    static const std::vector<TAdapterName<T>> names = {
        {"AlreadyPrinted", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetAlreadyPrinted()); }, {}},
        {"PriorValueSame", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetPriorValueSame()); }, {}},
        {"BlankWhenZero", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetBlankWhenZero()); },
         [](T& t, const TraValue& v) { t.SetBlankWhenZero(AsBool(v)); }},
        {"ReprintOnSubsequent", daBoolean, nullptr, nullptr,
         [](T& t) { return TraValue(t.GetReprintOnSubsequent()); },
         [](T& t, const TraValue& v) { t.SetReprintOnSubsequent(AsBool(v)); }},
        {"SuppressRepeatedValues", daBoolean, nullptr, nullptr,
         [](T& t) { return TraValue(t.GetSuppressRepeatedValues()); },
         [](T& t, const TraValue& v) { t.SetSuppressRepeatedValues(AsBool(v)); }},
        {"FieldValue", daVariant, nullptr, nullptr, [](T& t) { return TraValue(t.GetFieldValue()); }, {}},
        {"FirstPage", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetFirstPage()); }, {}},
        {"PriorValue", daString, nullptr, nullptr, [](T& t) { return TraValue(t.GetPriorValue()); }, {}},
    };
    return names;
}

const std::vector<TAdapterEvent>& CalcEvents()
{
    static const std::vector<TAdapterEvent> events = {{"OnCalc", ppevCalc, false},
                                                      {"OnGroupBreak", ppevGroupBreak, false}};
    return events;
}

const std::vector<TAdapterName<TppDBCalc>>& CalcNames()
{
    using T = TppDBCalc;
    static const std::vector<TAdapterName<T>> names = {
        {"Divisor", daDouble, nullptr, nullptr, [](T& t) { return TraValue(t.GetDivisor()); },
         [](T& t, const TraValue& v) { t.SetDivisor(static_cast<double>(v.AsFloat())); }},
        {"Value", daVariant, nullptr, nullptr, [](T& t) { return TraValue(t.GetValue()); }, {}},
        {"DBCalcType", daEnum, "TppDBCalcType", nullptr, [](T& t) { return TraValue(t.GetDBCalcType()); },
         [](T& t, const TraValue& v) { t.SetDBCalcType(static_cast<TppDBCalcType>(v.AsOrdinal())); }},
    };
    return names;
}

// The order is of no importance, but CallMethod, GetParams and GetPropRec tell the methods apart
// by these names, and one added here needs a case in each where it differs.
const char* const CalcMethods[] = {"Clear", "GetLookAheadKey", "GetLookAheadValue"};

// Ignores letter case and returns the spelling of the table, so the callers can go on with exact
// comparisons. Null means that the name is none of these methods.
const char* FindCalcMethod(const QString& aName)
{
    for (const char* method : CalcMethods)
        if (ppSameText(aName, QLatin1String(method)))
            return method;
    return nullptr;
}

const std::vector<TAdapterName<TppCustomImage>>& ImageNames()
{
    using T = TppCustomImage;
    static const std::vector<TAdapterName<T>> names = {
        {"Center", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetCenter()); },
         [](T& t, const TraValue& v) { t.SetCenter(AsBool(v)); }},
        {"DirectDraw", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetDirectDraw()); },
         [](T& t, const TraValue& v) { t.SetDirectDraw(AsBool(v)); }},
        {"MaintainAspectRatio", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetMaintainAspectRatio()); },
         [](T& t, const TraValue& v) { t.SetMaintainAspectRatio(AsBool(v)); }},
        {"Stretch", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetStretch()); },
         [](T& t, const TraValue& v) { t.SetStretch(AsBool(v)); }},
        {"Transparent", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetTransparent()); },
         [](T& t, const TraValue& v) { t.SetTransparent(AsBool(v)); }},
    };
    return names;
}

const std::vector<TAdapterEvent>& DBImageEvents()
{
    static const std::vector<TAdapterEvent> events = {{"OnGetPicture", ppevGetPicture, true}};
    return events;
}

const std::vector<TAdapterName<TppDBImage>>& DBImageNames()
{
    using T = TppDBImage;
    static const std::vector<TAdapterName<T>> names = {
        {"Picture", daClass, nullptr, &TPicture::ClassInfo, [](T& t) { return TraValue(t.GetPicture()); },
         [](T& t, const TraValue& v) { t.SetPicture(dynamic_cast<TPicture*>(v.AsObject())); }},
    };
    return names;
}

const std::vector<TAdapterName<TppCustomGraphic>>& GraphicNames()
{
    using T = TppCustomGraphic;
    static const std::vector<TAdapterName<T>> names = {
        {"Brush", daClass, nullptr, &TBrush::ClassInfo, [](T& t) { return TraValue(t.GetBrush()); },
         [](T& t, const TraValue& v) { t.SetBrush(dynamic_cast<TBrush*>(v.AsObject())); }},
        {"Pen", daClass, nullptr, &TPen::ClassInfo, [](T& t) { return TraValue(t.GetPen()); },
         [](T& t, const TraValue& v) { t.SetPen(dynamic_cast<TPen*>(v.AsObject())); }},
    };
    return names;
}

const std::vector<TAdapterName<TppShape>>& ShapeNames()
{
    using T = TppShape;
    static const std::vector<TAdapterName<T>> names = {
        {"Shape", daEnum, "TShapeType", nullptr, [](T& t) { return TraValue(t.GetShape()); },
         [](T& t, const TraValue& v) { t.SetShape(static_cast<TShapeType>(v.AsOrdinal())); }},
    };
    return names;
}

const std::vector<TAdapterName<TppLine>>& LineNames()
{
    using T = TppLine;
    static const std::vector<TAdapterName<T>> names = {
        {"Position", daEnum, "TppLinePositionType", nullptr, [](T& t) { return TraValue(t.GetPosition()); },
         [](T& t, const TraValue& v) { t.SetPosition(static_cast<TppLinePositionType>(v.AsOrdinal())); }},
        {"Style", daEnum, "TppLineStyleType", nullptr, [](T& t) { return TraValue(t.GetStyle()); },
         [](T& t, const TraValue& v) { t.SetStyle(static_cast<TppLineStyleType>(v.AsOrdinal())); }},
    };
    return names;
}

} // namespace

VELMIRA_CLASS_INFO(TraTppCustomTextRTTI, table) {}

TraTppCustomTextRTTI::TraTppCustomTextRTTI() : TraNamedRTTI(TextNames(), TextEvents()) {}

void TraTppCustomTextRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    // The origin has no entry in the class's property table, so the two names are added by hand.
    aPropList.AddProp(QStringLiteral("RotatedOriginLeft"));
    aPropList.AddProp(QStringLiteral("RotatedOriginTop"));
}

void TraTppCustomTextRTTI::GetEventList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetEventList(aClass, aPropList);
    // The event belongs to data texts and is kept off the list offered to scripts.
    aPropList.RemoveProp(QStringLiteral("OnFormat"));
}

TClass TraTppCustomTextRTTI::RefClass() const
{
    return TppCustomText::ClassInfo();
}

// The parameters have to agree with those GetText sends with the event: one string, passed by
// reference so that a script can change it.
std::unique_ptr<TraParamList> TraTppCustomTextRTTI::GetParams(const QString& aMethodName) const
{
    if (!FindEvent(TextEvents(), aMethodName))
        return inherited::GetParams(aMethodName);
    auto params = std::make_unique<TraParamList>();
    params->AddParam(QStringLiteral("Text"), daString, true);
    return params;
}

VELMIRA_CLASS_INFO(TraTppDBTextRTTI, table) {}

TraTppDBTextRTTI::TraTppDBTextRTTI() : TraNamedRTTI(DBTextNames()) {}

void TraTppDBTextRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    aPropList.AddProp(QStringLiteral("FieldValue"));
}

TClass TraTppDBTextRTTI::RefClass() const
{
    return TppDBText::ClassInfo();
}

VELMIRA_CLASS_INFO(TraTppDBCalcRTTI, table) {}

TraTppDBCalcRTTI::TraTppDBCalcRTTI() : TraNamedRTTI(CalcNames(), CalcEvents()) {}

void TraTppDBCalcRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    aPropList.AddProp(QStringLiteral("Value"));
    for (const char* method : CalcMethods)
        aPropList.AddMethod(QLatin1String(method));
}

TClass TraTppDBCalcRTTI::RefClass() const
{
    return TppDBCalc::ClassInfo();
}

bool TraTppDBCalcRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    if (const char* method = FindCalcMethod(aPropName)) {
        // The second argument tells whether the method returns a value, which is true for both
        // look-ahead methods and false for Clear.
        aPropRec = MethodToRec(QLatin1String(method), QLatin1String(method) != QLatin1String("Clear"));
        return true;
    }
    return TraNamedRTTI::GetPropRec(aClass, aPropName, aPropRec);
}

// The order of the parameters is what CallMethod counts on: a result stands at 0 for
// GetLookAheadKey, but at 1 for GetLookAheadValue, after the key.
std::unique_ptr<TraParamList> TraTppDBCalcRTTI::GetParams(const QString& aMethodName) const
{
    const char* method = FindCalcMethod(aMethodName);
    if (!method)
        return inherited::GetParams(aMethodName);
    auto params = std::make_unique<TraParamList>();
    const QString name = QLatin1String(method);
    if (name == QLatin1String("GetLookAheadValue"))
        params->AddParam(QStringLiteral("aLookAheadKey"), daString, false, true);
    if (name != QLatin1String("Clear"))
        params->AddParam(QStringLiteral("Result"), daString);
    return params;
}

// Runs one of the calculation methods for a script. Other objects and names go to the inherited
// adapter. Clear needs no parameters; the look-ahead methods are skipped when there is no list to
// put the result in, though the call still counts as handled.
bool TraTppDBCalcRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                                  TraParamList* aParams) const
{
    auto* calc = dynamic_cast<TppDBCalc*>(aObject);
    const char* method = FindCalcMethod(aMethodName);
    if (!calc || !method)
        return inherited::CallMethod(aObject, aMethodName, aGet, aParams);
    const QString name = QLatin1String(method);
    if (name == QLatin1String("Clear")) {
        calc->Clear();
    } else if (name == QLatin1String("GetLookAheadKey")) {
        if (aParams)
            aParams->SetParamValue(0, TraValue(calc->GetLookAheadKey()));
    } else if (aParams) {
        TraValue key;
        aParams->GetParamValue(0, &key);
        aParams->SetParamValue(1, TraValue(calc->GetLookAheadValue(key.AsString())));
    }
    return true;
}

VELMIRA_CLASS_INFO(TraTppCustomImageRTTI, table) {}

TraTppCustomImageRTTI::TraTppCustomImageRTTI() : TraNamedRTTI(ImageNames()) {}

void TraTppCustomImageRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    aPropList.AddProp(QStringLiteral("Center"));
}

TClass TraTppCustomImageRTTI::RefClass() const
{
    return TppCustomImage::ClassInfo();
}

VELMIRA_CLASS_INFO(TraTppDBImageRTTI, table) {}

TraTppDBImageRTTI::TraTppDBImageRTTI() : TraNamedRTTI(DBImageNames(), DBImageEvents()) {}

void TraTppDBImageRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    aPropList.AddProp(QStringLiteral("Picture"));
}

TClass TraTppDBImageRTTI::RefClass() const
{
    return TppDBImage::ClassInfo();
}

std::unique_ptr<TraParamList> TraTppDBImageRTTI::GetParams(const QString& aMethodName) const
{
    if (!FindEvent(DBImageEvents(), aMethodName))
        return inherited::GetParams(aMethodName);
    auto params = std::make_unique<TraParamList>();
    params->AddParam(QStringLiteral("aPicture"), daClass, false, false, QString(), TPicture::ClassInfo());
    return params;
}

VELMIRA_CLASS_INFO(TraTppCustomGraphicRTTI, table) {}

TraTppCustomGraphicRTTI::TraTppCustomGraphicRTTI() : TraNamedRTTI(GraphicNames()) {}

TClass TraTppCustomGraphicRTTI::RefClass() const
{
    return TppCustomGraphic::ClassInfo();
}

VELMIRA_CLASS_INFO(TraTppShapeRTTI, table) {}

TraTppShapeRTTI::TraTppShapeRTTI() : TraNamedRTTI(ShapeNames()) {}

TClass TraTppShapeRTTI::RefClass() const
{
    return TppShape::ClassInfo();
}

VELMIRA_CLASS_INFO(TraTppLineRTTI, table) {}

TraTppLineRTTI::TraTppLineRTTI() : TraNamedRTTI(LineNames()) {}

TClass TraTppLineRTTI::RefClass() const
{
    return TppLine::ClassInfo();
}

bool TraTppLineRTTI::GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const
{
    // Older scripts read the position under the draw command's name.
    if (ppSameText(aPropName, QStringLiteral("LinePosition")) &&
        GetNamedValue(LineNames(), aObject, QStringLiteral("Position"), aValue))
        return true;
    return TraNamedRTTI::GetPropValue(aObject, aPropName, std::move(aValue));
}

// Registers the streamable controls and the script adapters. The work is done in the initialiser
// of a local static, so it runs once however often the function is called, also from several
// threads.
void RegisterCtrlsClasses()
{
    static const bool registered = [] {
        RegisterClasses({TppLabel::ClassInfo(), TppDBText::ClassInfo(), TppDBCalc::ClassInfo()});
        RegisterClasses({TppImage::ClassInfo(), TppDBImage::ClassInfo(), TppShape::ClassInfo(), TppLine::ClassInfo()});
        RegisterRTTIClass(RTTIClass<TraTppCustomTextRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppDBTextRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppDBCalcRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppCustomImageRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppDBImageRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppCustomGraphicRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppShapeRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppLineRTTI>());
        return true;
    }();
    (void)registered;
}
