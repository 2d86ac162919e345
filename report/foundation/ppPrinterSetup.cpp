/*
 * Keeps a report's page and print-job settings and carries them to and from the printer's
 * device-mode block. Page changes are built in a scratch page, offered to a query event, then
 * applied and announced; job settings are stored and announced at once. Lists reported by the
 * printer translate between paper or bin names, codes and sizes, so much of the state is resolved
 * only when asked for. Streaming stores the page in thousandths of a millimetre, with the block
 * beside it on request. An adapter at the end exposes the setup by name to the RTTI layer, and a
 * static object registers everything at start-up.
 */
#include "report/foundation/ppPrinterSetup.h"

#include "platform/core/ComponentStream.h"
#include "platform/printing/PaperSizes.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppPrinterCaps.h"
#include "report/foundation/ppPrintr.h"
#include "report/foundation/ppUnits.h"
#include "report/foundation/ppUtils.h"

#include <QStringList>

#include <cmath>
#include <limits>
#include <mutex>

namespace {

// Paper name of a page whose size matches none of the printer's papers. GetPaperName tries the
// match again each time it finds this value.
const QString kCustom = QStringLiteral("Custom");
// Symbolic name for both the default printer and the default bin. It is stored as it is and
// resolved on use, so a setup holding it follows a later change of the default.
const QString kDefault = QStringLiteral("Default");

// Tenths of a millimetre, rounded.
int32_t Tenths(int32_t aThousandths)
{
    // Device modes and the printer's paper lists measure in tenths of a millimetre, the page in
    // thousandths. A height of 279401 gives 2794.01 and so 2794, which equals the listed letter
    // height.
    return static_cast<int32_t>(std::lround(aThousandths / 100.0));
}

// Narrows to the 16-bit fields of a device mode by clamping, so an oversized value does not wrap
// to a negative one: 40000 becomes 32767.
int16_t Short(int32_t aValue)
{
    return static_cast<int16_t>(std::clamp<int32_t>(aValue, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

// A new design's page: the default printer's own paper, else the paper of
// the user's settings; margins of a quarter of an inch. Letter keeps the
// size designs have always had (11 inches at the library's inch factor).
void DefaultPage(TppPageDef& aPage)
{
    // The user's paper code stands in when no default printer answers or its block does not
    // declare a paper. Width and height stay 0 in that case, which the choice below relies on.
    int32_t code = UserPaperCode();
    int32_t width = 0;
    int32_t height = 0;
    if (TppPrinterInfo* info = ppGetPrinterList()->GetPrinterInfo(kDefault)) {
        const std::optional<TDeviceMode> mode = info->GetDefaultDevMode();
        // Paper fields of a device mode count only when the matching flag is set. The measures
        // come in tenths of a millimetre, so 2100 becomes 210000.
        if (mode && mode->Has(DM_PAPERSIZE)) {
            code = mode->PaperSize;
            width = mode->PaperWidth * 100;
            height = mode->PaperLength * 100;
        }
    }
    // Letter and A4 get fixed sizes even if the device reported slightly different ones; a letter
    // page of 2794 tenths would otherwise give 279400 instead of 279401. A4 is also the fallback
    // for a code without a usable size, while another paper keeps the device's measures.
    if (code == DMPAPER_LETTER) {
        width = 215900;
        height = 279401;
    } else if (code == DMPAPER_A4 || width <= 0 || height <= 0) {
        width = 210000;
        height = 297000;
    }
    aPage.SetmmWidth(width);
    aPage.SetmmHeight(height);
    // The same value goes through four setters: 25.4 mm / 4 = 6.35 mm, or 6350 thousandths.
    for (auto setter : {&TppPageDef::SetmmMarginLeft, &TppPageDef::SetmmMarginRight,
                        &TppPageDef::SetmmMarginTop, &TppPageDef::SetmmMarginBottom})
        (aPage.*setter)(6350);
}

// Gives -1 for a missing list as well as for a missing value. ValueAt accepts that index, so a
// lookup from one parallel list into another can be chained without checks in between.
int32_t IndexOf(TStringList* aList, const QString& aValue)
{
    return aList ? aList->IndexOf(aValue) : -1;
}

// Gives an empty string for a missing list or an index outside it. Callers test for empty, or call
// toInt, which then yields 0.
QString ValueAt(TStringList* aList, int32_t aIndex)
{
    return aList && aIndex >= 0 && aIndex < aList->GetCount() ? aList->GetStrings(aIndex) : QString();
}

} // namespace

// ---------------------------------------------------------------------------
// TppPageDef

VELMIRA_CLASS_INFO(TppPageDef, table)
{
    // Published names of the page's measures. The setup itself streams the two paper measures
    // under other names, mapped in kPageDefFields.
    table.Property("mmHeight", &TppPageDef::GetmmHeight, &TppPageDef::SetmmHeight);
    table.Property("mmWidth", &TppPageDef::GetmmWidth, &TppPageDef::SetmmWidth);
    table.Property("mmMarginLeft", &TppPageDef::GetmmMarginLeft, &TppPageDef::SetmmMarginLeft);
    table.Property("mmMarginRight", &TppPageDef::GetmmMarginRight, &TppPageDef::SetmmMarginRight);
    table.Property("mmMarginTop", &TppPageDef::GetmmMarginTop, &TppPageDef::SetmmMarginTop);
    table.Property("mmMarginBottom", &TppPageDef::GetmmMarginBottom, &TppPageDef::SetmmMarginBottom);
}

// Copies the six measures field by field, without the setters. A source of another class is left
// to the inherited Assign.
void TppPageDef::Assign(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppPageDef*>(aSource);
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    FHeight = source->FHeight;
    FWidth = source->FWidth;
    FMarginLeft = source->FMarginLeft;
    FMarginRight = source->FMarginRight;
    FMarginTop = source->FMarginTop;
    FMarginBottom = source->FMarginBottom;
}

// Exact comparison in thousandths, so heights of 279400 and 279401 count as different pages.
// MatchingPaperName is the tolerant comparison.
bool TppPageDef::IsEqual(const TppPageDef& aPageDef) const
{
    return FHeight == aPageDef.FHeight && FWidth == aPageDef.FWidth && FMarginLeft == aPageDef.FMarginLeft &&
           FMarginRight == aPageDef.FMarginRight && FMarginTop == aPageDef.FMarginTop &&
           FMarginBottom == aPageDef.FMarginBottom;
}

namespace {

// Truncates toward zero instead of rounding: a measure of 23.9 pixels becomes 23. The axis matters
// because horizontal and vertical resolution may differ.
int32_t ScreenPixels(int32_t aValue, TppResolutionType aAxis)
{
    return static_cast<int32_t>(std::trunc(ppFromMMThousandths(aValue, utScreenPixels, aAxis)));
}

} // namespace

int32_t TppPageDef::GetspHeight() const
{
    return ScreenPixels(FHeight, pprtVertical);
}

int32_t TppPageDef::GetspWidth() const
{
    return ScreenPixels(FWidth, pprtHorizontal);
}

int32_t TppPageDef::GetspMarginLeft() const
{
    return ScreenPixels(FMarginLeft, pprtHorizontal);
}

int32_t TppPageDef::GetspMarginRight() const
{
    return ScreenPixels(FMarginRight, pprtHorizontal);
}

int32_t TppPageDef::GetspMarginTop() const
{
    return ScreenPixels(FMarginTop, pprtVertical);
}

int32_t TppPageDef::GetspMarginBottom() const
{
    return ScreenPixels(FMarginBottom, pprtVertical);
}

// Converts the printable height in one step. Subtracting the converted margins from GetspHeight
// can give a slightly different number, since each of those values is truncated by itself.
int32_t TppPageDef::GetspPrintableHeight() const
{
    return ScreenPixels(GetmmPrintableHeight(), pprtVertical);
}

int32_t TppPageDef::GetspPrintableWidth() const
{
    return ScreenPixels(GetmmPrintableWidth(), pprtHorizontal);
}

// The last two members are the positions of the right and bottom edges, not a width and height. A
// letter page with margins of 6350 gives 6350, 6350, 209550 and 273051.
TppRect TppPageDef::PageRect() const
{
    return {FMarginLeft, FMarginTop, FWidth - FMarginRight, FHeight - FMarginBottom};
}

// ---------------------------------------------------------------------------
// TppPrinterSetup

// Keeps the setup inactive for a scope, then active again.
class TppPrinterSetup::TInactive {
public:
    // While FActive is false, GetActive is false too, so the change events stay silent and the
    // setters skip the work that depends on the printer.
    explicit TInactive(TppPrinterSetup& aSetup) : FSetup(aSetup) { FSetup.FActive = false; }
    // Sets the flag to true instead of restoring an earlier value, so these scopes must not be
    // nested on one setup: the inner one would reactivate it too early.
    ~TInactive() { FSetup.FActive = true; }
    TInactive(const TInactive&) = delete;
    TInactive& operator=(const TInactive&) = delete;

private:
    TppPrinterSetup& FSetup;
};

// Margins and paper measures are published in the current units but marked as not stored.
// DefineProperties writes the same values in thousandths of a millimetre, which do not depend on
// the units.
VELMIRA_CLASS_INFO(TppPrinterSetup, table)
{
    table.Property("BinName", &TppPrinterSetup::GetBinName, &TppPrinterSetup::SetBinName);
    table.Property("Collation", &TppPrinterSetup::GetCollation, &TppPrinterSetup::SetCollation).Default(true);
    table.Property("Copies", &TppPrinterSetup::GetCopies, &TppPrinterSetup::SetCopies).Default(1);
    table.Property("DocumentName", &TppPrinterSetup::GetDocumentName, &TppPrinterSetup::SetDocumentName);
    table.Property("Duplex", &TppPrinterSetup::GetDuplex, &TppPrinterSetup::SetDuplex).Default(dpDefault);
    table.Property("MarginBottom", &TppPrinterSetup::GetMarginBottom, &TppPrinterSetup::SetMarginBottom)
        .Stored(false);
    table.Property("MarginLeft", &TppPrinterSetup::GetMarginLeft, &TppPrinterSetup::SetMarginLeft)
        .Stored(false);
    table.Property("MarginRight", &TppPrinterSetup::GetMarginRight, &TppPrinterSetup::SetMarginRight)
        .Stored(false);
    table.Property("MarginTop", &TppPrinterSetup::GetMarginTop, &TppPrinterSetup::SetMarginTop).Stored(false);
    table.Property("Orientation", &TppPrinterSetup::GetOrientation, &TppPrinterSetup::SetOrientation)
        .Default(poPortrait);
    table.Property("PaperHeight", &TppPrinterSetup::GetPaperHeight, &TppPrinterSetup::SetPaperHeight)
        .Stored(false);
    table.Property("PaperName", &TppPrinterSetup::GetPaperName, &TppPrinterSetup::SetPaperName);
    table.Property("PaperWidth", &TppPrinterSetup::GetPaperWidth, &TppPrinterSetup::SetPaperWidth)
        .Stored(false);
    table.Property("PrinterName", &TppPrinterSetup::GetPrinterName, &TppPrinterSetup::SetPrinterName);
    table.Property("SaveDeviceSettings", &TppPrinterSetup::GetSaveDeviceSettings,
                   &TppPrinterSetup::SetSaveDeviceSettings);
}

// Creates the page objects without asking for a printer. The page gets its default measures on the
// first call of Page().
TppPrinterSetup::TppPrinterSetup(TComponent* aOwner)
    : FNewPageDef(std::make_unique<TppPageDef>()), FPageDef(std::make_unique<TppPageDef>()), FOwner(aOwner),
      FBinNames(std::make_unique<TStrings>()), FPaperNames(std::make_unique<TStrings>()),
      FPrinterNames(std::make_unique<TStrings>())
{
}

TppPrinterSetup::~TppPrinterSetup() = default;

// Reads the default page once, on first use, so that creating a setup does not query the printer
// list. Code in this class must reach the page through here: values written straight into FPageDef
// earlier would be overwritten by the defaults on the first call.
TppPageDef* TppPrinterSetup::Page() const
{
    std::call_once(FDefaultPageRead, [this] { DefaultPage(*FPageDef); });
    return FPageDef.get();
}

// The owner's component state decides, covering both the reading itself and the phase after it
// until loading ends. A setup without an owner never counts as loading.
bool TppPrinterSetup::Loading() const
{
    return FOwner && (FOwner->GetComponentState().Contains(csReading) ||
                      FOwner->GetComponentState().Contains(csLoading));
}

bool TppPrinterSetup::GetActive() const
{
    return FActive && !Loading();
}

// Lets the event supply the printer. Without a handler, or when the handler leaves the pointer
// null, the shared printer is used.
TppCustomPrinter* TppPrinterSetup::Printer()
{
    TppCustomPrinter* printer = nullptr;
    if (OnGetPrinter)
        OnGetPrinter(this, printer);
    return printer ? printer : ppGetPrinter();
}

// For all other units the result is null and OnGetPrinter is not raised, so reading a margin in
// millimetres or inches does not touch a printer.
const IppDeviceResolution* TppPrinterSetup::Resolution()
{
    // Only printer pixels need the printer.
    return FUnits == utPrinterPixels ? Printer() : nullptr;
}

// The unit-based getters for margins, paper and printable area all come through here. The page
// keeps thousandths, so changing FUnits changes what they return and not the page.
float TppPrinterSetup::FromMM(int32_t aValue, TppResolutionType aAxis)
{
    return ppFromMMThousandths(aValue, FUnits, aAxis, Resolution());
}

int32_t TppPrinterSetup::ToMM(float aValue, TppResolutionType aAxis)
{
    return ppToMMThousandths(aValue, FUnits, aAxis, Resolution());
}

// The setters call this with FLock held, so a handler runs inside the lock and may call back into
// the setup only on the same thread.
void TppPrinterSetup::PrintJobChange()
{
    if (GetActive() && OnPrintJobChange)
        OnPrintJobChange(this);
}

// Offers the proposed page in FNewPageDef, which the caller must have filled first. A change is
// accepted when no handler is set, or when the setup is inactive or loading.
bool TppPrinterSetup::QueryPageDef()
{
    bool canChange = true;
    if (GetActive() && OnPageDefChangeQuery)
        OnPageDefChangeQuery(this, FNewPageDef.get(), canChange);
    return canChange;
}

// Copies first and announces afterwards, so a handler reading the setup sees the new page. Callers
// ask QueryPageDef before coming here.
void TppPrinterSetup::ApplyPageDef()
{
    Page()->Assign(FNewPageDef.get());
    if (GetActive() && OnPageDefChange)
        OnPageDefChange(this);
}

// --- Job settings

void TppPrinterSetup::SetBinName(const QString& aValue)
{
    TCriticalSectionGuard guard(FLock);
    // "Current" is another name for the default bin. It is translated before the comparison, so
    // setting it on a setup that already uses the default raises no event.
    const QString value = aValue == QLatin1String("Current") ? kDefault : aValue;
    if (value == FBinName)
        return;
    FBinName = value;
    PrintJobChange();
}

void TppPrinterSetup::SetCollation(bool aValue)
{
    TCriticalSectionGuard guard(FLock);
    if (aValue == FCollation)
        return;
    FCollation = aValue;
    PrintJobChange();
}

void TppPrinterSetup::SetCopies(int32_t aValue)
{
    TCriticalSectionGuard guard(FLock);
    // Zero and negative counts are ignored without an error, and the previous count stays.
    if (aValue <= 0 || aValue == FCopies)
        return;
    FCopies = aValue;
    PrintJobChange();
}

void TppPrinterSetup::SetDelegateCopies(bool aValue)
{
    TCriticalSectionGuard guard(FLock);
    if (aValue == FDelegateCopies)
        return;
    // Delegating turns collation off, because WriteSettingsIntoDevMode gives the driver the copy
    // count only for uncollated copies. The field is set directly, so one event covers both
    // changes. Turning delegation off later does not bring collation back.
    FDelegateCopies = aValue;
    if (aValue)
        FCollation = false;
    PrintJobChange();
}

void TppPrinterSetup::SetDocumentName(const QString& aValue)
{
    TCriticalSectionGuard guard(FLock);
    if (aValue == FDocumentName)
        return;
    FDocumentName = aValue;
    PrintJobChange();
}

void TppPrinterSetup::SetDuplex(TppDuplexType aValue)
{
    TCriticalSectionGuard guard(FLock);
    if (aValue == FDuplex)
        return;
    FDuplex = aValue;
    PrintJobChange();
}

void TppPrinterSetup::SetFileName(const QString& aValue)
{
    TCriticalSectionGuard guard(FLock);
    if (aValue == FFileName)
        return;
    FFileName = aValue;
    PrintJobChange();
}

// --- Page

float TppPrinterSetup::GetMarginBottom()
{
    // Each getter passes its own axis, which makes a difference in pixel units when the two
    // resolutions differ.
    return FromMM(Page()->GetmmMarginBottom(), pprtVertical);
}

float TppPrinterSetup::GetMarginLeft()
{
    return FromMM(Page()->GetmmMarginLeft(), pprtHorizontal);
}

float TppPrinterSetup::GetMarginRight()
{
    return FromMM(Page()->GetmmMarginRight(), pprtHorizontal);
}

float TppPrinterSetup::GetMarginTop()
{
    return FromMM(Page()->GetmmMarginTop(), pprtVertical);
}

float TppPrinterSetup::GetPaperHeight()
{
    return FromMM(Page()->GetmmHeight(), pprtVertical);
}

float TppPrinterSetup::GetPaperWidth()
{
    return FromMM(Page()->GetmmWidth(), pprtHorizontal);
}

float TppPrinterSetup::GetPrintableHeight()
{
    return FromMM(Page()->GetmmPrintableHeight(), pprtVertical);
}

float TppPrinterSetup::GetPrintableWidth()
{
    return FromMM(Page()->GetmmPrintableWidth(), pprtHorizontal);
}

// Shared path of the four margin setters: fill the scratch page, change one measure, ask, then
// apply. A negative margin is ignored and a refusal leaves the page as it was.
void TppPrinterSetup::SetMargin(float aValue, TppResolutionType aAxis, void (TppPageDef::*aSetter)(int32_t))
{
    TCriticalSectionGuard guard(FLock);
    if (aValue < 0)
        return;
    // Starts from the whole current page, because ApplyPageDef copies all six measures back and
    // leftovers of an earlier refused change would come along.
    FNewPageDef->Assign(Page());
    (FNewPageDef.get()->*aSetter)(ToMM(aValue, aAxis));
    if (QueryPageDef())
        ApplyPageDef();
}

void TppPrinterSetup::SetMarginBottom(float aValue)
{
    SetMargin(aValue, pprtVertical, &TppPageDef::SetmmMarginBottom);
}

void TppPrinterSetup::SetMarginLeft(float aValue)
{
    SetMargin(aValue, pprtHorizontal, &TppPageDef::SetmmMarginLeft);
}

void TppPrinterSetup::SetMarginRight(float aValue)
{
    SetMargin(aValue, pprtHorizontal, &TppPageDef::SetmmMarginRight);
}

void TppPrinterSetup::SetMarginTop(float aValue)
{
    SetMargin(aValue, pprtVertical, &TppPageDef::SetmmMarginTop);
}

// Common path of paper height and width; the flag selects which of the two changes. Once applied,
// the paper name follows the new size.
void TppPrinterSetup::SetPaperDimension(float aValue, bool aHeight)
{
    TCriticalSectionGuard guard(FLock);
    // During loading the value is only set aside, still in its original units. ConvertPrinterSetup
    // later turns it into thousandths with the units then in force.
    if (Loading()) {
        (aHeight ? FOldPaperHeight : FOldPaperWidth) = aValue;
        return;
    }
    if (aValue < 0)
        return;
    FNewPageDef->Assign(Page());
    if (aHeight)
        FNewPageDef->SetmmHeight(ToMM(aValue, pprtVertical));
    else
        FNewPageDef->SetmmWidth(ToMM(aValue, pprtHorizontal));
    if (!QueryPageDef())
        return;
    // The page must be applied before the name is looked up, because MatchingPaperName reads the
    // current page and not the scratch one.
    ApplyPageDef();
    FPaperName = MatchingPaperName();
}

void TppPrinterSetup::SetPaperHeight(float aValue)
{
    SetPaperDimension(aValue, true);
}

void TppPrinterSetup::SetPaperWidth(float aValue)
{
    SetPaperDimension(aValue, false);
}

// Turns the page by exchanging width and height: 210000 by 297000 becomes 297000 by 210000, with
// the margins left in place. The early return for an unchanged orientation matters, as a second
// exchange would turn the page back.
void TppPrinterSetup::SetOrientation(TPrinterOrientation aValue)
{
    TCriticalSectionGuard guard(FLock);
    if (aValue == FOrientation)
        return;
    FNewPageDef->Assign(Page());
    FNewPageDef->SetmmWidth(Page()->GetmmHeight());
    FNewPageDef->SetmmHeight(Page()->GetmmWidth());
    if (!QueryPageDef())
        return;
    // Orientation is stored only after the change is accepted, and before ApplyPageDef, so the
    // change handler finds it in agreement with the page.
    FOrientation = aValue;
    ApplyPageDef();
}

void TppPrinterSetup::SetPaperName(const QString& aValue)
{
    TCriticalSectionGuard guard(FLock);
    // An inactive setup and the name "Custom" take the name alone. No size is looked up and no
    // event is raised; GetPaperName can resolve "Custom" from the page later.
    if (!GetActive() || aValue == kCustom) {
        FPaperName = aValue;
        return;
    }
    // Settles a paper code still waiting from the stream. Left pending, it would replace the name
    // set here the next time the paper is asked for.
    ApplyReadPaperSize();
    // Envelopes feed across. The page turns with the change, so a refused
    // change keeps the orientation that fits the page kept.
    const TPrinterOrientation orientation =
        aValue.contains(QLatin1String("Envelope")) ? poLandscape : FOrientation;
    int32_t width = 0;
    int32_t height = 0;
    // A paper this printer does not list has no size here: the page stays
    // as it is rather than shrinking to nothing, and the name is kept as a
    // template from another printer keeps it.
    if (!NamedPaperSize(aValue, orientation, width, height)) {
        FPaperName = aValue;
        return;
    }
    FNewPageDef->Assign(Page());
    FNewPageDef->SetmmWidth(width);
    FNewPageDef->SetmmHeight(height);
    if (!QueryPageDef())
        return;
    // Name and orientation are set before ApplyPageDef, whose event then shows a consistent setup.
    // After a refusal none of the three has changed.
    FPaperName = aValue;
    FOrientation = orientation;
    ApplyPageDef();
}

// Finds a listed paper by size. The printer's lists hold upright measures, so a landscape page is
// turned first: 297000 by 210000 is compared as 2100 by 2970 tenths. The lists run in parallel,
// one index describing the same paper in each.
QString TppPrinterSetup::MatchingPaperName()
{
    const bool landscape = FOrientation == poLandscape;
    const int32_t width = Tenths(landscape ? Page()->GetmmHeight() : Page()->GetmmWidth());
    const int32_t height = Tenths(landscape ? Page()->GetmmWidth() : Page()->GetmmHeight());
    TppPrinterCapabilities* caps = GetPrinterInfo()->GetCapabilities();
    TStringList* names = caps->GetPaperNames();
    for (int32_t i = 0; i < caps->GetPaperSizes()->GetCount(); ++i) {
        const QString paperWidth = ValueAt(caps->GetPaperWidths(), i);
        const QString paperHeight = ValueAt(caps->GetPaperHeights(), i);
        // Blank measures are skipped, since they would read as 0. The tolerance is 10 tenths, or 1
        // mm, in each direction: a width of 2100 matches entries from 2090 to 2110.
        if (paperWidth.isEmpty() || paperHeight.isEmpty() || std::abs(paperWidth.toInt() - width) > 10 ||
            std::abs(paperHeight.toInt() - height) > 10)
            continue;
        // The first paper within tolerance decides, even when a later one is closer. If it has no
        // name, the answer is "Custom".
        const QString name = ValueAt(names, i);
        return name.isEmpty() ? kCustom : name;
    }
    return kCustom;
}

// Gives the listed size in thousandths, turned for landscape: 2100 by 2970 tenths becomes 297000
// by 210000. False means the printer does not list the name; both results are then 0, so callers
// must check before applying them to a page.
bool TppPrinterSetup::NamedPaperSize(const QString& aPaperName, TPrinterOrientation aOrientation,
                                     int32_t& aWidth, int32_t& aHeight)
{
    TppPrinterCapabilities* caps = GetPrinterInfo()->GetCapabilities();
    const int32_t index = IndexOf(caps->GetPaperNames(), aPaperName);
    aWidth = ValueAt(caps->GetPaperWidths(), index).toInt() * 100;
    aHeight = ValueAt(caps->GetPaperHeights(), index).toInt() * 100;
    if (aOrientation == poLandscape)
        std::swap(aWidth, aHeight);
    return index >= 0;
}

// A paper code read from the stream waits in FReadPaperSize, because only the printer's list can
// give its name. Zero means that none is waiting.
void TppPrinterSetup::ApplyReadPaperSize()
{
    if (FReadPaperSize == 0)
        return;
    TppPrinterCapabilities* caps = GetPrinterInfo()->GetCapabilities();
    const QString name =
        ValueAt(caps->GetPaperNames(), IndexOf(caps->GetPaperSizes(), QString::number(FReadPaperSize)));
    // A code the printer does not list leaves the current name alone. It is dropped either way, so
    // it is tried only once.
    if (!name.isEmpty())
        FPaperName = name;
    FReadPaperSize = 0;
}

// This getter can change the setup: it settles a pending code, and replaces "Custom" by the name
// of a listed paper with the page's size. A name found that way is kept.
QString TppPrinterSetup::GetPaperName()
{
    TCriticalSectionGuard guard(FLock);
    ApplyReadPaperSize();
    if (FPaperName == kCustom)
        FPaperName = MatchingPaperName();
    return FPaperName;
}

// Returns the printer's code for the paper. A name the printer does not list is replaced by the
// name matching the page's size; if no paper matches either, the name is "Custom" and the code
// DMPAPER_USER. GetPaperName locks FLock again on the same thread, so that lock has to be
// re-entrant.
int32_t TppPrinterSetup::GetPaperSize()
{
    TCriticalSectionGuard guard(FLock);
    ApplyReadPaperSize();
    TppPrinterCapabilities* caps = GetPrinterInfo()->GetCapabilities();
    // "Custom" of a page that has a printer paper's size is that paper.
    int32_t index = IndexOf(caps->GetPaperNames(), GetPaperName());
    if (index < 0) {
        FPaperName = MatchingPaperName();
        index = IndexOf(caps->GetPaperNames(), FPaperName);
    }
    const QString code = ValueAt(caps->GetPaperSizes(), index);
    return code.isEmpty() ? DMPAPER_USER : code.toInt();
}

// --- Printer and bins

QString TppPrinterSetup::GetPrinterDescription() const
{
    // Resolves "Default" to the actual printer name, so the comparisons below treat a setup on the
    // default printer and one naming that printer as the same.
    return FPrinterName == kDefault ? ppGetPrinterList()->GetDefaultPrinterName() : FPrinterName;
}

TppPrinterInfo* TppPrinterSetup::GetPrinterInfo() const
{
    TppPrinterInfo* info = ppGetPrinterList()->GetPrinterInfo(FPrinterName);
    return info ? info : ppGetNoPrinterInfo();
}

// Refills and returns a list the setup owns. The caller must not delete it, and a pointer from an
// earlier call shows the refilled contents.
TStrings* TppPrinterSetup::GetPrinterNames() const
{
    FPrinterNames->Assign(*ppGetPrinterList()->GetPrinterNames());
    return FPrinterNames.get();
}

TStrings* TppPrinterSetup::GetPaperNames()
{
    FPaperNames->Assign(*GetPrinterInfo()->GetCapabilities()->GetPaperNames());
    return FPaperNames.get();
}

TStrings* TppPrinterSetup::GetBinNames()
{
    FBinNames->Assign(*GetPrinterInfo()->GetCapabilities()->GetBinNames());
    return FBinNames.get();
}

// Returns the printer's code for the bin, or -1 when the name is not listed. For the default bin
// the result is FDefaultBin, itself -1 until a device mode has been loaded.
int32_t TppPrinterSetup::GetBin()
{
    TCriticalSectionGuard guard(FLock);
    if (FBinName == kDefault)
        return FDefaultBin;
    TppPrinterCapabilities* caps = GetPrinterInfo()->GetCapabilities();
    const QString code = ValueAt(caps->GetBins(), IndexOf(caps->GetBinNames(), FBinName));
    return code.isEmpty() ? -1 : code.toInt();
}

// Looks up FDefaultBin in the printer's bins; the result is empty when that code is not among
// them.
QString TppPrinterSetup::GetDefaultBinName()
{
    TCriticalSectionGuard guard(FLock);
    TppPrinterCapabilities* caps = GetPrinterInfo()->GetCapabilities();
    return ValueAt(caps->GetBinNames(), IndexOf(caps->GetBins(), QString::number(FDefaultBin)));
}

void TppPrinterSetup::SetPrinterName(const QString& aValue)
{
    TCriticalSectionGuard guard(FLock);
    QString name = aValue == QLatin1String("Current") ? kDefault : aValue;
    // Must be read before the name changes, because GetPaperSize asks the printer named in
    // FPrinterName. Zero marks an inactive setup, whose paper is not carried over.
    const int32_t code = GetActive() ? GetPaperSize() : 0;
    TppPrinterInfo* info = ppGetPrinterList()->GetPrinterInfo(name);
    // A printer missing from the list is ignored and the setup keeps its current one.
    if (!info)
        return;
    // Takes over the list's own spelling of the name. "Default" stays symbolic instead of being
    // fixed to today's default printer.
    if (name != kDefault)
        name = info->GetName();
    const bool changed = name != FPrinterName;
    // A device mode belongs to one printer, so the old block is dropped and GetDeviceSettings
    // below loads the new printer's.
    if (changed)
        FDevMode.reset();
    FPrinterName = name;
    FDefaultBin = -1;
    if (!GetActive())
        return;
    TppPrinterCapabilities* caps = GetPrinterInfo()->GetCapabilities();
    const QString known =
        ValueAt(caps->GetPaperNames(), IndexOf(caps->GetPaperSizes(), QString::number(code)));
    // Carries the paper over by code, as two printers may name the same paper differently. A
    // custom paper, or a code the new printer lacks, is matched by page size instead. The page's
    // measures do not change here.
    FPaperName = code != 0 && code != DMPAPER_USER && !known.isEmpty() ? known : MatchingPaperName();
    // Called for its effects: it loads a missing block, notes the default bin and writes the
    // current settings into the block.
    GetDeviceSettings();
    if (changed)
        PrintJobChange();
}

// --- Device settings

std::unique_ptr<TDeviceMode> TppPrinterSetup::LoadDefaultDevMode()
{
    // The result is null when the printer offers no device mode; callers have to check.
    const std::optional<TDeviceMode> mode = GetPrinterInfo()->GetDefaultDevMode();
    return mode ? std::make_unique<TDeviceMode>(*mode) : nullptr;
}

// Returns the setup's own block, loaded on first need and brought up to date with the settings on
// each call. Setters do not touch the block, so this is where their values reach it. The pointer
// can be null and becomes invalid when the block is replaced, for example by a change of printer.
TDeviceMode* TppPrinterSetup::GetDeviceSettings()
{
    TCriticalSectionGuard guard(FLock);
    if (!FDevMode) {
        FDevMode = LoadDefaultDevMode();
        if (FDevMode)
            FDefaultBin = FDevMode->DefaultSource;
    }
    WriteSettingsIntoDevMode();
    return FDevMode.get();
}

void TppPrinterSetup::SetDeviceSettings(const TDeviceMode* aValue)
{
    TCriticalSectionGuard guard(FLock);
    // Handing back the pointer obtained from GetDeviceSettings does nothing and raises no event.
    if (aValue && aValue == FDevMode.get())
        return;
    // Keeps a copy, so the caller's block remains the caller's. Null removes the block and also
    // stops it from being stored with the design.
    FDevMode = aValue ? std::make_unique<TDeviceMode>(*aValue) : nullptr;
    FSaveDeviceSettings = FDevMode != nullptr;
    // The default bin has to be known before the block is read, because ReadDevModeIntoSettings
    // compares the block's source with it to recognise "Default".
    if (GetActive() && FDefaultBin == -1) {
        const std::unique_ptr<TDeviceMode> own = LoadDefaultDevMode();
        if (own)
            FDefaultBin = own->DefaultSource;
    }
    ReadDevModeIntoSettings();
    PrintJobChange();
}

// Takes over duplex, orientation, paper and bin from the block, where it declares them. Fields and
// page are set directly, without the page query. An inactive or loading setup ignores the block's
// contents, which Assign depends on.
void TppPrinterSetup::ReadDevModeIntoSettings()
{
    if (!FDevMode || !GetActive())
        return;
    const TInactive inactive(*this);
    const TDeviceMode& mode = *FDevMode;
    // Driver codes start at 1 and the enumeration at 0, so 1 to 3 become 0 to 2. A value outside
    // that range leaves the setting alone.
    if (mode.Has(DM_DUPLEX) && mode.Duplex >= DMDUP_SIMPLEX && mode.Duplex <= DMDUP_HORIZONTAL)
        FDuplex = static_cast<TppDuplexType>(mode.Duplex - 1);
    if (mode.Has(DM_ORIENTATION) &&
        (mode.Orientation == DMORIENT_PORTRAIT || mode.Orientation == DMORIENT_LANDSCAPE))
        FOrientation = static_cast<TPrinterOrientation>(mode.Orientation - 1);
    // Has to follow the orientation above, since the sizes below depend on it. The block gives
    // upright measures: 2100 by 2970 on a landscape page becomes a width of 297000 and a height of
    // 210000.
    const bool landscape = FOrientation == poLandscape;
    const auto takeDeviceSize = [&] {
        Page()->SetmmWidth((landscape ? mode.PaperLength : mode.PaperWidth) * 100);
        Page()->SetmmHeight((landscape ? mode.PaperWidth : mode.PaperLength) * 100);
    };
    TppPrinterCapabilities* caps = GetPrinterInfo()->GetCapabilities();
    const QString name =
        ValueAt(caps->GetPaperNames(), IndexOf(caps->GetPaperSizes(), QString::number(mode.PaperSize)));
    if (mode.Has(DM_PAPERSIZE) && !name.isEmpty()) {
        FPaperName = name;
        takeDeviceSize();
        int32_t width = 0;
        int32_t height = 0;
        // For a paper the printer lists, the listed size takes precedence over the measures in the
        // block.
        NamedPaperSize(name, FOrientation, width, height);
        Page()->SetmmWidth(width);
        Page()->SetmmHeight(height);
    }
    // A user-defined paper has no fixed size, so its measures come from the block.
    if (mode.PaperSize == DMPAPER_USER)
        takeDeviceSize();
    if (!mode.Has(DM_DEFAULTSOURCE))
        return;
    // A source equal to the printer's default is kept as "Default" and not by its bin name, so it
    // keeps following the default. An unlisted source leaves the bin name as it was.
    if (mode.DefaultSource == FDefaultBin) {
        FBinName = kDefault;
        return;
    }
    const QString bin =
        ValueAt(caps->GetBinNames(), IndexOf(caps->GetBins(), QString::number(mode.DefaultSource)));
    if (!bin.isEmpty())
        FBinName = bin;
}

// The counterpart of ReadDevModeIntoSettings: writes copies, duplex, orientation, paper and bin
// into the block, setting the flag that declares each. Without a block there is nothing to do.
void TppPrinterSetup::WriteSettingsIntoDevMode()
{
    if (!FDevMode)
        return;
    const TInactive inactive(*this);
    TDeviceMode& mode = *FDevMode;
    mode.Set(DM_COPIES);
    // The driver gets the real count only when copies are delegated and uncollated. With 3 copies
    // that gives 3; in the other cases it is told 1, so that it does not multiply copies itself.
    mode.Copies = Short(FDelegateCopies && !FCollation ? FCopies : 1);
    // For the default the flag is cleared, leaving duplex undeclared in the block. The other
    // values are stored one higher, as driver codes start at 1.
    if (FDuplex == dpDefault) {
        mode.Clear(DM_DUPLEX);
    } else {
        mode.Set(DM_DUPLEX);
        mode.Duplex = static_cast<int16_t>(FDuplex + 1);
    }
    mode.Set(DM_ORIENTATION);
    mode.Orientation = static_cast<int16_t>(FOrientation + 1);
    mode.Set(DM_PAPERSIZE);
    // GetPaperSize may also rename the paper, so it has to run before FPaperName is compared
    // below.
    mode.PaperSize = Short(GetPaperSize());
    if (FPaperName == kCustom || mode.PaperSize == DMPAPER_USER)
        mode.Set(DM_PAPERLENGTH | DM_PAPERWIDTH);
    // Turns a landscape page upright again for the block: 297000 by 210000 is written as a width
    // of 2100 and a length of 2970. The measures are filled in for listed papers as well.
    const bool landscape = FOrientation == poLandscape;
    mode.PaperWidth = Short(Tenths(landscape ? Page()->GetmmHeight() : Page()->GetmmWidth()));
    mode.PaperLength = Short(Tenths(landscape ? Page()->GetmmWidth() : Page()->GetmmHeight()));
    TppPrinterCapabilities* caps = GetPrinterInfo()->GetCapabilities();
    const int32_t bin = IndexOf(caps->GetBinNames(), FBinName);
    // A bin name the printer does not list leaves the source already in the block untouched.
    if (bin < 0)
        return;
    mode.Set(DM_DEFAULTSOURCE);
    mode.DefaultSource = Short(FBinName == kDefault ? FDefaultBin : ValueAt(caps->GetBins(), bin).toInt());
}

// Writes the bare bytes without a length in front; the loading side takes the whole stream as one
// block. Nothing is written when there is no device mode. WriteDevMode uses a different layout,
// with a length.
void TppPrinterSetup::SaveDeviceSettingsToStream(TStream& aStream)
{
    if (const TDeviceMode* mode = GetDeviceSettings()) {
        const QByteArray bytes = mode->ToBytes();
        aStream.WriteBuffer(bytes.constData(), bytes.size());
    }
}

void TppPrinterSetup::SaveDeviceSettingsToFile(const QString& aFileName)
{
    // The block is collected in memory first, so the target file is not touched while the settings
    // are still being gathered.
    TBytesStream stream;
    SaveDeviceSettingsToStream(stream);
    WriteFileAtomically(aFileName, stream.GetBytes());
}

void TppPrinterSetup::LoadDeviceSettingsFromStream(TStream& aStream)
{
    // The size is that of the whole stream, so a stream not standing at its start has fewer bytes
    // left than asked for and is refused. An empty stream leaves the setup unchanged.
    const int64_t size = aStream.GetSize();
    if (size == 0)
        return;
    // The whole stream is the block, read from where the stream stands.
    const TDeviceMode mode = ReadStoredSettings(aStream, size, StoredSettingsSource());
    SetDeviceSettings(&mode);
}

void TppPrinterSetup::LoadDeviceSettingsFromFile(const QString& aFileName)
{
    // Other programs cannot write the file while it is read. An empty file is ignored, which is
    // also what saving without a device mode produces.
    TFileStream stream(aFileName, fmOpenRead | fmShareDenyWrite);
    const int64_t size = stream.GetSize();
    if (size == 0)
        return;
    const TDeviceMode mode = ReadStoredSettings(stream, size, QStringLiteral("do arquivo \"%1\"").arg(aFileName));
    SetDeviceSettings(&mode);
}

// The report the settings are stored in, for a message the user reads.
QString TppPrinterSetup::StoredSettingsSource() const
{
    // The phrase is inserted into the message built by ReadStoredSettings, so it must read on from
    // the words before it. An unnamed or missing owner gets the form without a name.
    const QString name = FOwner ? FOwner->GetName() : QString();
    return name.isEmpty() ? QStringLiteral("do relatório") : QStringLiteral("do relatório \"%1\"").arg(name);
}

// A block that holds less than it says is refused before anything is
// allocated for it; either failure names where the block was stored.
TDeviceMode TppPrinterSetup::ReadStoredSettings(TStream& aStream, int64_t aSize, const QString& aSource) const
{
    const auto refuse = [&aSource](const QString& why) {
        return EReadError(
            QStringLiteral("As configurações de impressora %1 não puderam ser lidas: %2").arg(aSource, why));
    };
    // Checked before the size limit, so a length of 5000 with only 200 bytes left is reported as a
    // block that ends early, whatever the limit is.
    if (aSize > aStream.GetSize() - aStream.GetPosition())
        throw refuse(QStringLiteral("o bloco termina antes do esperado"));
    if (aSize > TDeviceMode::MaxBlockSize)
        throw refuse(QStringLiteral("o bloco tem %1 bytes, mais que as configurações de qualquer impressora").arg(aSize));
    QByteArray bytes(static_cast<qsizetype>(aSize), '\0');
    aStream.ReadBuffer(bytes.data(), aSize);
    // A block of the right length can still be malformed. The error is raised again with the place
    // of storage added to its text.
    try {
        return TDeviceMode::FromBytes(bytes);
    } catch (const EReadError& error) {
        throw refuse(error.Message());
    }
}

// --- Streaming

const QStringList& TppPrinterSetup::DefinedIntegerNames()
{
    // Names under which values appear in stored designs, in writing order. Each must be either in
    // kPageDefFields or handled as "PaperSize"; otherwise reading or writing it raises an error.
    static const QStringList names = {QStringLiteral("mmMarginBottom"), QStringLiteral("mmMarginLeft"),
                                      QStringLiteral("mmMarginRight"),  QStringLiteral("mmMarginTop"),
                                      QStringLiteral("mmPaperHeight"),  QStringLiteral("mmPaperWidth"),
                                      QStringLiteral("PaperSize")};
    return names;
}

namespace {

using TPageDefSetter = void (TppPageDef::*)(int32_t);
using TPageDefGetter = int32_t (TppPageDef::*)() const;

struct TPageDefField {
    const char* Name;
    TPageDefGetter Getter;
    TPageDefSetter Setter;
};

// Links the stored names to the page's accessors. Stored paper measures are called mmPaperHeight
// and mmPaperWidth, while the page calls them mmHeight and mmWidth.
const TPageDefField kPageDefFields[] = {
    {"mmMarginBottom", &TppPageDef::GetmmMarginBottom, &TppPageDef::SetmmMarginBottom},
    {"mmMarginLeft", &TppPageDef::GetmmMarginLeft, &TppPageDef::SetmmMarginLeft},
    {"mmMarginRight", &TppPageDef::GetmmMarginRight, &TppPageDef::SetmmMarginRight},
    {"mmMarginTop", &TppPageDef::GetmmMarginTop, &TppPageDef::SetmmMarginTop},
    {"mmPaperHeight", &TppPageDef::GetmmHeight, &TppPageDef::SetmmHeight},
    {"mmPaperWidth", &TppPageDef::GetmmWidth, &TppPageDef::SetmmWidth},
};

// Returns null for "PaperSize" as well, which is no page measure; both callers handle it
// separately.
const TPageDefField* PageDefField(const QString& aName)
{
    for (const TPageDefField& field : kPageDefFields)
        if (aName == QLatin1String(field.Name))
            return &field;
    return nullptr;
}

[[noreturn]] void NotDefined(const char* aMethod, const QString& aName)
{
    throw EPropertyError(
        QStringLiteral("TppPrinterSetup.%1: no defined property %2").arg(QLatin1String(aMethod), aName));
}

} // namespace

void TppPrinterSetup::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    // Comparing reads the paper code, which settles a paper code still
    // pending: only a writer may ask, never a reader halfway through.
    const bool writing = dynamic_cast<TWriter*>(aFiler) != nullptr;
    // Null when there is no ancestor or it is of another class. All seven integers are then
    // written.
    auto* ancestor = dynamic_cast<TppPrinterSetup*>(aFiler->GetAncestor());
    for (const QString& name : DefinedIntegerNames())
        aFiler->DefineProperty(
            name, [this, name](TReader* aReader) { SetDefinedInteger(name, ppReadRoundedInteger(aReader)); },
            [this, name](TWriter* aWriter) { aWriter->WriteInteger(GetDefinedInteger(name)); },
            writing && IsDefinedIntegerStored(name, ancestor));
    // The block is written only when saving is switched on, yet a reader gets the handler either
    // way.
    aFiler->DefineBinaryProperty(
        QStringLiteral("DevMode"), [this](TStream& aStream) { ReadDevMode(aStream); },
        [this](TStream& aStream) { WriteDevMode(aStream); }, FSaveDeviceSettings);
}

// With an ancestor, only values differing from it are written. Getting "PaperSize" can settle a
// pending code in both setups.
bool TppPrinterSetup::IsDefinedIntegerStored(const QString& aName, TppPrinterSetup* aAncestor)
{
    return !aAncestor || GetDefinedInteger(aName) != aAncestor->GetDefinedInteger(aName);
}

int32_t TppPrinterSetup::GetDefinedInteger(const QString& aName)
{
    if (const TPageDefField* field = PageDefField(aName))
        return (Page()->*field->Getter)();
    if (aName != QLatin1String("PaperSize"))
        NotDefined("GetDefinedInteger", aName);
    // The code is written as an unsigned 16-bit number, matching the narrowing in
    // SetDefinedInteger.
    return static_cast<uint16_t>(GetPaperSize());
}

// Used while reading a design: page measures are set directly, without query or event, and a paper
// code is only put aside in FReadPaperSize until a paper is asked for.
void TppPrinterSetup::SetDefinedInteger(const QString& aName, double aValue)
{
    if (std::isnan(aValue))
        throw EPropertyError(QStringLiteral("TppPrinterSetup.SetDefinedInteger: %1 is not a number").arg(aName));
    // Clamped before the conversion, since converting a double outside the integer range is
    // undefined in C++; that is also why NaN is rejected first. 2.7 becomes 2 and 3000000000
    // becomes 2147483647.
    const auto value = static_cast<int32_t>(std::clamp(std::trunc(aValue), -2147483648.0, 2147483647.0));
    if (const TPageDefField* field = PageDefField(aName))
        (Page()->*field->Setter)(value);
    else if (aName == QLatin1String("PaperSize"))
        FReadPaperSize = static_cast<uint16_t>(value);
    else
        NotDefined("SetDefinedInteger", aName);
}

// Layout is a 32-bit length followed by that many bytes, with length 0 for a missing block. The
// block is written as it stands, without going through GetDeviceSettings.
void TppPrinterSetup::WriteDevMode(TStream& aStream)
{
    TCriticalSectionGuard guard(FLock);
    const QByteArray bytes = FDevMode ? FDevMode->ToBytes() : QByteArray();
    aStream.WriteUInt32(static_cast<uint32_t>(bytes.size()));
    aStream.WriteBuffer(bytes.constData(), bytes.size());
}

// Reads what WriteDevMode wrote. An empty stream or a length of 0 leaves no block. Unlike
// SetDeviceSettings, this does not take settings from the block, so values streamed separately are
// kept.
void TppPrinterSetup::ReadDevMode(TStream& aStream)
{
    TCriticalSectionGuard guard(FLock);
    FDevMode.reset();
    if (aStream.GetSize() - aStream.GetPosition() == 0)
        return;
    const uint32_t size = aStream.ReadUInt32();
    if (size == 0)
        return;
    FDevMode = std::make_unique<TDeviceMode>(ReadStoredSettings(aStream, size, StoredSettingsSource()));
}

// Applies the paper measures set aside during loading, using the units now in force. They are
// cleared afterwards, so a second call changes nothing; zero or less means that no measure was
// read.
void TppPrinterSetup::ConvertPrinterSetup()
{
    TCriticalSectionGuard guard(FLock);
    if (FOldPaperHeight > 0)
        Page()->SetmmHeight(ToMM(FOldPaperHeight, pprtVertical));
    if (FOldPaperWidth > 0)
        Page()->SetmmWidth(ToMM(FOldPaperWidth, pprtHorizontal));
    FOldPaperHeight = 0;
    FOldPaperWidth = 0;
}

// --- Copies and comparisons

void TppPrinterSetup::Assign(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppPrinterSetup*>(aSource);
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    // Needed because the steps below reset the device mode before copying the source's, which
    // would lose it when both are the same setup.
    if (source == this)
        return;
    TCriticalSectionGuard guard(FLock);
    TCriticalSectionGuard sourceGuard(source->FLock);
    // Keeps the copy silent, and makes SetPrinterName stop before it matches papers or loads a
    // device mode for a half-copied setup.
    const TInactive inactive(*this);
    // Comes first because it resets the default bin, which is copied further down.
    SetPrinterName(source->FPrinterName);
    FDevMode.reset();
    FCollation = source->FCollation;
    FCopies = source->FCopies;
    FDelegateCopies = source->FDelegateCopies;
    FCanGrayScale = source->FCanGrayScale;
    FDocumentName = source->FDocumentName;
    FFileName = source->FFileName;
    FDuplex = source->FDuplex;
    FOrientation = source->FOrientation;
    // The source's page replaces the default one, which is then never read.
    std::call_once(FDefaultPageRead, [] {});
    FPageDef->Assign(source->Page());
    FPaperName = source->FPaperName;
    FBinName = source->FBinName;
    FDefaultBin = source->FDefaultBin;
    FUnits = source->FUnits;
    // A code pending here belonged to the old contents and would otherwise rename the copied
    // paper. Transfer carries the source's pending code over.
    FReadPaperSize = 0;
    // As the setup is inactive, this stores a copy of the block without reading it into the
    // settings just copied. It also sets FSaveDeviceSettings from the presence of a block, so the
    // source's flag has to be copied after it.
    if (source->FSaveDeviceSettings)
        SetDeviceSettings(source->FDevMode.get());
    FSaveDeviceSettings = source->FSaveDeviceSettings;
}

// Shows the driver's dialog through a temporary printer. Cancelling returns false before anything
// is assigned. An accepted change arrives through Assign, so it raises no change event here.
bool TppPrinterSetup::EditDeviceSettings()
{
    TppPrinter printer;
    printer.SetPrinterSetup(this);
    if (!printer.ShowPropertiesDialog())
        return false;
    Assign(printer.GetPrinterSetup());
    return true;
}

void TppPrinterSetup::Transfer(TppPrinterSetup* aSource)
{
    Assign(aSource);
    // Has to follow Assign, which clears the pending paper code.
    FReadPaperSize = aSource->FReadPaperSize;
}

// Copies the job settings through the setters, so an active setup announces its changes, unlike
// with Assign.
void TppPrinterSetup::AssignJobDef(TppPrinterSetup* aPrinterSetup)
{
    if (!aPrinterSetup)
        throw EArgumentException(QStringLiteral("TppPrinterSetup.AssignJobDef: no printer setup to copy"));
    TCriticalSectionGuard guard(FLock);
    // The printer goes first, because the bin and the device settings are interpreted with that
    // printer's lists.
    SetPrinterName(aPrinterSetup->GetPrinterName());
    SetBinName(aPrinterSetup->GetBinName());
    SetCollation(aPrinterSetup->GetCollation());
    SetCopies(aPrinterSetup->GetCopies());
    SetDuplex(aPrinterSetup->GetDuplex());
    // Asking the source for its block also writes its current settings into it. An active setup
    // then takes orientation and paper from the block, which the calls above do not copy. A block
    // received here will also be stored with the design.
    SetDeviceSettings(aPrinterSetup->GetDeviceSettings());
}

// Designs with a version below 17000 get "none" in place of the default duplex setting; from 17000
// on the value stays.
void TppPrinterSetup::Convert(int32_t aVersionNo)
{
    if (aVersionNo < 17000 && FDuplex == dpDefault)
        FDuplex = dpNone;
}

// Compares what determines the sheet: the printer, the orientation and the paper. Papers agree by
// name or by identical page measures, so differing names for the same page still count as equal.
// Copies, bin and duplex play no part.
bool TppPrinterSetup::IsPrinterDefEqual(TppPrinterSetup* aPrinterSetup)
{
    if (!aPrinterSetup)
        return false;
    TCriticalSectionGuard guard(FLock);
    return GetPrinterDescription() == aPrinterSetup->GetPrinterDescription() &&
           FOrientation == aPrinterSetup->FOrientation &&
           (GetPaperName() == aPrinterSetup->GetPaperName() || Page()->IsEqual(*aPrinterSetup->Page()));
}

// Compares the settings one by one. The paper name is left out; the page's exact measures stand
// for it.
bool TppPrinterSetup::IsEqual(TppPrinterSetup* aPrinterSetup)
{
    if (!aPrinterSetup)
        return false;
    TCriticalSectionGuard guard(FLock);
    const TppPrinterSetup& other = *aPrinterSetup;
    const bool equal = GetPrinterDescription() == other.GetPrinterDescription() &&
                       FBinName == other.FBinName && FCollation == other.FCollation &&
                       FCopies == other.FCopies && FDelegateCopies == other.FDelegateCopies &&
                       FDocumentName == other.FDocumentName && FFileName == other.FFileName &&
                       FDuplex == other.FDuplex && FOrientation == other.FOrientation &&
                       FCanGrayScale == other.FCanGrayScale &&
                       FSaveDeviceSettings == other.FSaveDeviceSettings && Page()->IsEqual(*other.Page());
    // The blocks are compared byte for byte only when settings are saved and both setups hold one.
    // Otherwise the settings alone decide.
    if (!equal || !FSaveDeviceSettings || !FDevMode || !other.FDevMode)
        return equal;
    return FDevMode->ToBytes() == other.FDevMode->ToBytes();
}

// ---------------------------------------------------------------------------
// TraTppPrinterSetupRTTI

namespace {

// One name the adapter answers for.
struct TSetupName {
    const char* Name;
    // Selects how GetPropRec describes the entry: daEnum needs EnumType and daClass needs Class,
    // which is called without a null check. The rest leave both null.
    TraDataType DataType;
    const char* EnumType; // daEnum
    TClass (*Class)();    // daClass
    std::function<TraValue(TppPrinterSetup&)> Get;
    std::function<void(TppPrinterSetup&, const TraValue&)> Set; // empty: read-only
};

// One of the printer's lists: read-only, the setup's own string list object.
template <class G> TSetupName ListName(const char* aName, G aGetter)
{
    // std::invoke accepts const and non-const getters alike, and both kinds occur among the three
    // lists.
    return {aName,
            daClass,
            nullptr,
            &TStrings::ClassInfo,
            [aGetter](TppPrinterSetup& s) { return TraValue(std::invoke(aGetter, s)); },
            {}};
}

float AsSingle(const TraValue& aValue)
{
    return static_cast<float>(aValue.AsFloat());
}

QString AsText(const TraValue& aValue)
{
    return aValue.AsString();
}

const std::vector<TSetupName>& SetupNames()
{
    using S = TppPrinterSetup;
    // Built on the first call, so it does not depend on the order in which static objects start.
    // The writing entries use the public setters, which keeps their checks and change events in
    // force for access by name.
    static const std::vector<TSetupName> names = {
        {"Active", daBoolean, nullptr, nullptr, [](S& s) { return TraValue(s.GetActive()); }, {}},
        {"Bin", daInteger, nullptr, nullptr, [](S& s) { return TraValue(s.GetBin()); }, {}},
        ListName("BinNames", &S::GetBinNames),
        ListName("PaperNames", &S::GetPaperNames),
        ListName("PrinterNames", &S::GetPrinterNames),
        {"PrinterDescription",
         daString,
         nullptr,
         nullptr,
         [](S& s) { return TraValue(s.GetPrinterDescription()); },
         {}},
        {"PrinterInfo",
         daClass,
         nullptr,
         &TppPrinterInfo::ClassInfo,
         [](S& s) { return TraValue(s.GetPrinterInfo()); },
         {}},
        {"PageDef",
         daClass,
         nullptr,
         &TppPageDef::ClassInfo,
         [](S& s) { return TraValue(s.GetPageDef()); },
         {}},
        {"PrintableHeight",
         daSingle,
         nullptr,
         nullptr,
         [](S& s) { return TraValue(s.GetPrintableHeight()); },
         {}},
        {"PrintableWidth",
         daSingle,
         nullptr,
         nullptr,
         [](S& s) { return TraValue(s.GetPrintableWidth()); },
         {}},
        {"Units", daEnum, "TppUnitType", nullptr, [](S& s) { return TraValue(s.GetUnits()); },
         [](S& s, const TraValue& v) { s.SetUnits(static_cast<TppUnitType>(v.AsOrdinal())); }},
        {"BinName", daString, nullptr, nullptr, [](S& s) { return TraValue(s.GetBinName()); },
         [](S& s, const TraValue& v) { s.SetBinName(AsText(v)); }},
        {"DocumentName", daString, nullptr, nullptr, [](S& s) { return TraValue(s.GetDocumentName()); },
         [](S& s, const TraValue& v) { s.SetDocumentName(AsText(v)); }},
        {"PaperName", daString, nullptr, nullptr, [](S& s) { return TraValue(s.GetPaperName()); },
         [](S& s, const TraValue& v) { s.SetPaperName(AsText(v)); }},
        {"PrinterName", daString, nullptr, nullptr, [](S& s) { return TraValue(s.GetPrinterName()); },
         [](S& s, const TraValue& v) { s.SetPrinterName(AsText(v)); }},
        {"Collation", daBoolean, nullptr, nullptr, [](S& s) { return TraValue(s.GetCollation()); },
         [](S& s, const TraValue& v) { s.SetCollation(v.AsOrdinal() != 0); }},
        {"DelegateCopies", daBoolean, nullptr, nullptr, [](S& s) { return TraValue(s.GetDelegateCopies()); },
         [](S& s, const TraValue& v) { s.SetDelegateCopies(v.AsOrdinal() != 0); }},
        {"Copies", daInteger, nullptr, nullptr, [](S& s) { return TraValue(s.GetCopies()); },
         [](S& s, const TraValue& v) { s.SetCopies(static_cast<int32_t>(v.AsOrdinal())); }},
        {"Duplex", daEnum, "TppDuplexType", nullptr, [](S& s) { return TraValue(s.GetDuplex()); },
         [](S& s, const TraValue& v) { s.SetDuplex(static_cast<TppDuplexType>(v.AsOrdinal())); }},
        {"Orientation", daEnum, "TPrinterOrientation", nullptr,
         [](S& s) { return TraValue(s.GetOrientation()); },
         [](S& s, const TraValue& v) { s.SetOrientation(static_cast<TPrinterOrientation>(v.AsOrdinal())); }},
        {"MarginBottom", daSingle, nullptr, nullptr, [](S& s) { return TraValue(s.GetMarginBottom()); },
         [](S& s, const TraValue& v) { s.SetMarginBottom(AsSingle(v)); }},
        {"MarginLeft", daSingle, nullptr, nullptr, [](S& s) { return TraValue(s.GetMarginLeft()); },
         [](S& s, const TraValue& v) { s.SetMarginLeft(AsSingle(v)); }},
        {"MarginRight", daSingle, nullptr, nullptr, [](S& s) { return TraValue(s.GetMarginRight()); },
         [](S& s, const TraValue& v) { s.SetMarginRight(AsSingle(v)); }},
        {"MarginTop", daSingle, nullptr, nullptr, [](S& s) { return TraValue(s.GetMarginTop()); },
         [](S& s, const TraValue& v) { s.SetMarginTop(AsSingle(v)); }},
        {"PaperHeight", daSingle, nullptr, nullptr, [](S& s) { return TraValue(s.GetPaperHeight()); },
         [](S& s, const TraValue& v) { s.SetPaperHeight(AsSingle(v)); }},
        {"PaperWidth", daSingle, nullptr, nullptr, [](S& s) { return TraValue(s.GetPaperWidth()); },
         [](S& s, const TraValue& v) { s.SetPaperWidth(AsSingle(v)); }},
    };
    return names;
}

// Null sends the adapter's methods on to the inherited implementation.
const TSetupName* FindSetupName(const QString& aName)
{
    for (const TSetupName& entry : SetupNames())
        if (ppSameText(aName, QLatin1String(entry.Name)))
            return &entry;
    return nullptr;
}

// The order matters: CallMethod takes the first entry to be the loading method and the other to be
// the saving one.
const char* const kFileMethods[] = {"LoadDeviceSettingsFromFile", "SaveDeviceSettingsToFile"};
const char* const kEditMethod = "EditDeviceSettings";

// Returns the table's own pointer and not the caller's text, which lets CallMethod tell the
// methods apart by comparing pointers.
const char* FindFileMethod(const QString& aName)
{
    for (const char* name : kFileMethods)
        if (ppSameText(aName, QLatin1String(name)))
            return name;
    return nullptr;
}

bool IsEditMethod(const QString& aName)
{
    return ppSameText(aName, QLatin1String(kEditMethod));
}

// The unit's start-up: the setup's class, the orientation's names and the
// adapter.
struct TppPrinterSetupUnit {
    TppPrinterSetupUnit()
    {
        RegisterClass(TppPrinterSetup::ClassInfo());
        RegisterEnumType(QStringLiteral("TPrinterOrientation"), TypeInfo<TPrinterOrientation>());
        RegisterRTTIClass(RTTIClass<TraTppPrinterSetupRTTI>());
    }
    ~TppPrinterSetupUnit()
    {
        UnregisterRTTIClass(RTTIClass<TraTppPrinterSetupRTTI>());
        UnregisterEnumType(QStringLiteral("TPrinterOrientation"));
    }
    TppPrinterSetupUnit(const TppPrinterSetupUnit&) = delete;
    TppPrinterSetupUnit& operator=(const TppPrinterSetupUnit&) = delete;
};

// Its constructor registers the setup when the program's static objects are created; its
// destructor withdraws the adapter and the enumeration at exit.
const TppPrinterSetupUnit ppPrinterSetupStartUp;

} // namespace

VELMIRA_CLASS_INFO(TraTppPrinterSetupRTTI, table) {}

// Adds the table's names and the three methods to what the base class lists.
void TraTppPrinterSetupRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    for (const TSetupName& entry : SetupNames())
        aPropList.AddProp(QLatin1String(entry.Name));
    aPropList.AddMethod(QLatin1String(kEditMethod));
    for (const char* method : kFileMethods)
        aPropList.AddMethod(QLatin1String(method));
}

TClass TraTppPrinterSetupRTTI::RefClass() const
{
    return TppPrinterSetup::ClassInfo();
}

bool TraTppPrinterSetupRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    // Methods are tried first, then the table, then the base class. The record carries the table's
    // spelling of the name, not the caller's.
    if (const char* method = FindFileMethod(aPropName)) {
        aPropRec = MethodToRec(QLatin1String(method), true);
        return true;
    }
    if (IsEditMethod(aPropName)) {
        aPropRec = MethodToRec(QLatin1String(kEditMethod), true);
        return true;
    }
    const TSetupName* entry = FindSetupName(aPropName);
    if (!entry)
        return inherited::GetPropRec(aClass, aPropName, aPropRec);
    const QString name = QLatin1String(entry->Name);
    // An empty Set function is what marks an entry as read-only.
    const bool readOnly = !entry->Set;
    if (entry->DataType == daClass)
        aPropRec = ClassPropToRec(name, entry->Class(), readOnly);
    else if (entry->DataType == daEnum)
        aPropRec = EnumPropToRec(name, QLatin1String(entry->EnumType), readOnly);
    else
        aPropRec = PropToRec(name, entry->DataType, readOnly);
    return true;
}

// The dialog method has an empty parameter list, as distinct from an unknown method, which is
// passed to the base class. Both file methods take one string.
std::unique_ptr<TraParamList> TraTppPrinterSetupRTTI::GetParams(const QString& aMethodName) const
{
    if (IsEditMethod(aMethodName))
        return std::make_unique<TraParamList>();
    if (!FindFileMethod(aMethodName))
        return inherited::GetParams(aMethodName);
    auto params = std::make_unique<TraParamList>();
    params->AddParam(QStringLiteral("aFileName"), daString);
    return params;
}

bool TraTppPrinterSetupRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                                        TraParamList* aParams) const
{
    auto* setup = dynamic_cast<TppPrinterSetup*>(aObject);
    if (setup && IsEditMethod(aMethodName)) {
        // The dialog's outcome is not passed on; true only says that the method was found and
        // called.
        setup->EditDeviceSettings();
        return true;
    }
    const char* method = FindFileMethod(aMethodName);
    if (!setup || !method)
        return inherited::CallMethod(aObject, aMethodName, aGet, aParams);
    if (!aParams)
        throw EArgumentException(QStringLiteral("TraTppPrinterSetupRTTI.CallMethod: %1 needs its parameters")
                                     .arg(QLatin1String(method)));
    QString fileName;
    aParams->GetParamValue(0, &fileName);
    // Comparing pointers is enough here, because FindFileMethod returned an element of this same
    // table.
    if (method == kFileMethods[0])
        setup->LoadDeviceSettingsFromFile(fileName);
    else
        setup->SaveDeviceSettingsToFile(fileName);
    return true;
}

bool TraTppPrinterSetupRTTI::GetPropValue(TObject* aObject, const QString& aPropName,
                                          TraValueRef aValue) const
{
    auto* setup = dynamic_cast<TppPrinterSetup*>(aObject);
    const TSetupName* entry = FindSetupName(aPropName);
    // An object of another class, or a name outside the table, goes to the base class.
    if (!setup || !entry)
        return inherited::GetPropValue(aObject, aPropName, std::move(aValue));
    aValue.Write(entry->Get(*setup));
    return true;
}

bool TraTppPrinterSetupRTTI::SetPropValue(TObject* aObject, const QString& aPropName,
                                          const TraValue& aValue) const
{
    auto* setup = dynamic_cast<TppPrinterSetup*>(aObject);
    const TSetupName* entry = FindSetupName(aPropName);
    if (!setup || !entry)
        return inherited::SetPropValue(aObject, aPropName, aValue);
    // A read-only name is refused here with false and not passed to the base class, since the
    // table has already claimed it.
    if (!entry->Set)
        return false;
    entry->Set(*setup, aValue);
    return true;
}
