/*
 * Keeps the list of printers and one shared printer for the process, and takes a printer's device
 * context through its life: made on demand, used for measuring or printing, and released when the
 * printer, its settings or the document change. Measuring and printing both go through GetDC,
 * which builds a printing or an information context according to FPrinting. A document runs from
 * BeginDoc through pairs of StartPage and EndPage to EndDoc or AbortDoc. Settings flow from the
 * TppPrinterSetup through ApplySetup into the printer, and CurrentDevMode hands the device mode to
 * the print job. The list owns its entries and gives out plain pointers, so a pointer kept across
 * a Refresh dangles.
 */
#include "report/foundation/ppPrintr.h"

#include "platform/printing/Printers.h"
#include "platform/rtl/CodePage.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "report/foundation/ppPrinterCaps.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUtils.h"

#include <mutex>

namespace {

// Both names serve as keys as well as labels: code below compares printer names with them to pick
// out the two pseudo-entries.
const QString kScreen = QStringLiteral("Screen");
const QString kDefault = QStringLiteral("Default");

// The platform's job errors are print errors here.
template <class F> auto PrintCall(F&& aCall)
{
    // The message is carried over into the new exception; an exception that is not an EPrinter
    // passes through unchanged.
    try {
        return aCall();
    } catch (const EPrinter& error) {
        throw EPrintError(error.Message());
    }
}

// This unit's process-wide objects, made on first use under the unit's lock.
struct TppPrintrUnit {
    // Guards the pointers below, not the objects behind them.
    std::mutex Lock;
    std::unique_ptr<TppPrinterList> PrinterList;
    std::unique_ptr<TppPrinter> Printer;
    std::unique_ptr<TppPrinterInfo> NoPrinterInfo;

    TppPrintrUnit() { RegisterRTTIClass(RTTIClass<TraTppPrinterRTTI>()); }
    // The printer goes before the list, so that the list it looks its entries up in still exists
    // while it is torn down.
    ~TppPrintrUnit()
    {
        UnregisterRTTIClass(RTTIClass<TraTppPrinterRTTI>());
        Printer.reset();
        PrinterList.reset();
    }
    TppPrintrUnit(const TppPrintrUnit&) = delete;
    TppPrintrUnit& operator=(const TppPrintrUnit&) = delete;
};

// A function-local static is built on the first call, even when that call comes from another
// file's static initializer, and the language makes concurrent first callers wait for it.
TppPrintrUnit& PrintrUnit()
{
    static TppPrintrUnit unit;
    return unit;
}

// Forces the unit into being during static initialization, so that the RTTI adapter is registered
// even in a program that has not yet asked for a printer.
const TppPrintrUnit& ppPrintrStartUp = PrintrUnit();

} // namespace

TppPrinterList* ppGetPrinterList()
{
    TppPrintrUnit& unit = PrintrUnit();
    std::lock_guard guard(unit.Lock);
    // The list is built with the unit's lock held, and std::mutex is not recursive. Its
    // constructor must therefore not reach Refresh or ppGetPrinterList, which take the same lock;
    // FLoaded, still false at that point, keeps it away from Refresh.
    if (!unit.PrinterList)
        unit.PrinterList = std::make_unique<TppPrinterList>();
    return unit.PrinterList.get();
}

TppPrinter* ppGetPrinter()
{
    ppGetPrinterList();
    TppPrintrUnit& unit = PrintrUnit();
    {
        std::lock_guard guard(unit.Lock);
        if (unit.Printer)
            return unit.Printer.get();
    }
    // Made outside the lock: the printer's setup asks the list for its page.
    auto printer = std::make_unique<TppPrinter>();
    std::lock_guard guard(unit.Lock);
    // Two threads may both have built a printer by now. The first to get here stores its own and
    // the other's is discarded, so both return the same pointer. The guard is declared after the
    // local printer, so a discarded one is destroyed after the lock is released.
    if (!unit.Printer)
        unit.Printer = std::move(printer);
    return unit.Printer.get();
}

TppPrinterInfo* ppGetNoPrinterInfo()
{
    TppPrintrUnit& unit = PrintrUnit();
    std::lock_guard guard(unit.Lock);
    if (!unit.NoPrinterInfo)
        unit.NoPrinterInfo =
            std::make_unique<TppPrinterInfo>(QStringLiteral("No Printer Installed"), QStringLiteral("None"),
                                             QStringLiteral("None"), QString(), true);
    return unit.NoPrinterInfo.get();
}

// ---------------------------------------------------------------------------
// TppPrinterInfo

VELMIRA_CLASS_INFO(TppPrinterInfo, table) {}

TppPrinterInfo::TppPrinterInfo(const QString& aName, const QString& aDriver, const QString& aDevice,
                               const QString& aPort, bool aIsLocal)
    : FDriver(aDriver), FDevice(aDevice), FPort(aPort), FName(aName), FIsLocal(aIsLocal)
{
}

TppPrinterInfo::~TppPrinterInfo() = default;

// The raw capabilities are read by device, while the object made from them carries the entry's
// name. The result belongs to the entry and goes with it when the list is reloaded.
TppPrinterCapabilities* TppPrinterInfo::GetCapabilities()
{
    TCriticalSectionGuard guard(FLock);
    if (!FCapabilities) {
        FCapabilities = std::make_unique<TppPrinterCapabilities>(FName);
        FCapabilities->Load(ppReadRawCapabilities(FDevice));
    }
    return FCapabilities.get();
}

std::optional<TDeviceMode> TppPrinterInfo::GetDefaultDevMode()
{
    TCriticalSectionGuard guard(FLock);
    // Two optionals are nested: the outer one says whether the platform was asked, the inner one
    // holds its answer. A printer without capabilities is thus remembered as having none and is
    // not queried again.
    if (!FDefaultDevMode) {
        const std::optional<TPrinterCapabilities> caps = PrinterCapabilities(FDevice);
        FDefaultDevMode = caps ? std::optional<TDeviceMode>(caps->Defaults) : std::nullopt;
    }
    return *FDefaultDevMode;
}

bool TppPrinterInfo::IsEqual(const QString& aDriver, const QString& aDevice, const QString& aPort) const
{
    return FDriver == aDriver && FDevice == aDevice && FPort == aPort;
}

QString TppPrinterInfo::GetNameAndPort() const
{
    // Device "Laser" with port "LPT1" gives "Laser on LPT1", the form that GetPrinterInfo can take
    // apart again. Entries made by LoadPrinters have an empty port and so give an empty string.
    if (FDevice.isEmpty() || FPort.isEmpty())
        return QString();
    return QStringLiteral("%1 on %2").arg(FDevice, FPort);
}

VELMIRA_CLASS_INFO(TppScreenPrinterInfo, table) {}

// The device is "Screen" too, so that GetPrinterNameForDevice finds this entry when the system has
// no default printer.
TppScreenPrinterInfo::TppScreenPrinterInfo() : TppPrinterInfo(kScreen, QString(), kScreen, QString(), true) {}

TppPrinterCapabilities* TppScreenPrinterInfo::GetCapabilities()
{
    if (!FCapabilities) {
        FCapabilities = std::make_unique<TppPrinterCapabilities>(kScreen);
        FCapabilities->LoadScreen();
    }
    return FCapabilities.get();
}

std::optional<TDeviceMode> TppScreenPrinterInfo::GetDefaultDevMode()
{
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// TppPrinterList

VELMIRA_CLASS_INFO(TppPrinterList, table) {}

// The entries must be loaded before the default is resolved, since its device is matched against
// them. FLoaded is set last so that a default missing from the list does not start a Refresh from
// within the constructor.
TppPrinterList::TppPrinterList()
{
    LoadPrinters();
    GetSystemDefaultPrinterName();
    FLoaded = true;
}

TppPrinterList::~TppPrinterList()
{
    FreePrinters();
}

void TppPrinterList::FreePrinters()
{
    // The string list refers to the entries that FInfos owns, so it is emptied before they are
    // destroyed.
    FPrinters.Clear();
    FInfos.clear();
}

// The pseudo-entries take positions 0 and 1, and CreatePrintingDC relies on that: a count of 2
// means that no real printer is installed, a count of 3 means one. Reloading destroys the previous
// entries, along with their kept capabilities and device modes.
void TppPrinterList::LoadPrinters()
{
    FreePrinters();
    FInfos.push_back(std::make_unique<TppScreenPrinterInfo>());
    FInfos.push_back(std::make_unique<TppPrinterInfo>(kDefault, QString(), QString(), QString(), true));
    for (const TPrinterEntry& entry : EnumPrinters())
        FInfos.push_back(
            std::make_unique<TppPrinterInfo>(entry.Name, QString(), entry.Name, QString(), !entry.Network));
    for (const std::unique_ptr<TppPrinterInfo>& info : FInfos)
        FPrinters.AddObject(info->GetName(), info.get());
}

// Expects the caller to hold FLock. The cast holds because LoadPrinters stores nothing but
// TppPrinterInfo objects in the list.
TppPrinterInfo* TppPrinterList::Find(const QString& aPrinterName) const
{
    const int index = FPrinters.IndexOf(aPrinterName);
    return index < 0 ? nullptr : static_cast<TppPrinterInfo*>(FPrinters.GetObjects(index));
}

int32_t TppPrinterList::GetCount()
{
    TCriticalSectionGuard guard(FLock);
    return FPrinters.GetCount();
}

QString TppPrinterList::GetPrinterName(int32_t aIndex)
{
    TCriticalSectionGuard guard(FLock);
    return FPrinters.GetStrings(aIndex);
}

TppPrinterInfo* TppPrinterList::GetPrinterInfo(const QString& aPrinterName)
{
    TCriticalSectionGuard guard(FLock);
    // The full name is tried first, so a printer whose own name contains " on " is still found.
    // Otherwise "Laser on LPT1" splits at position 5, and "Laser" is looked up as a device. A
    // caller can't tell from a non-null result that the name was listed; it has to compare the
    // entry's name.
    TppPrinterInfo* info = Find(aPrinterName == kDefault ? FDefaultPrinterName : aPrinterName);
    const qsizetype on = aPrinterName.indexOf(QLatin1String(" on "));
    if (!info && on >= 0)
        info = Find(GetPrinterNameForDevice(aPrinterName.left(on)));
    return info ? info : Find(FDefaultPrinterName);
}

QString TppPrinterList::GetSystemDefaultPrinterName()
{
    // The calls made from here take FLock again on the same thread, so the lock has to be
    // re-entrant.
    TCriticalSectionGuard guard(FLock);
    QString device = DefaultPrinterName();
    if (device.isEmpty())
        device = kScreen;
    QString name = GetPrinterNameForDevice(device);
    // A default printer that is not listed may have been installed since the last load, so the
    // list is read once more. Refresh calls this method in turn, and FUpdating stops that inner
    // call from refreshing again. If the device is still missing, "Screen" becomes the default.
    if (name.isEmpty() && FLoaded && !FUpdating) {
        Refresh();
        name = GetPrinterNameForDevice(device);
    }
    FDefaultPrinterName = name.isEmpty() ? kScreen : name;
    return FDefaultPrinterName;
}

QString TppPrinterList::GetPrinterNameForDevice(const QString& aDevice)
{
    TCriticalSectionGuard guard(FLock);
    // The test for an empty device matters because the "Default" entry has an empty device itself
    // and would otherwise match.
    for (const std::unique_ptr<TppPrinterInfo>& info : FInfos)
        if (info->GetDevice().compare(aDevice, Qt::CaseInsensitive) == 0 && !aDevice.isEmpty())
            return info->GetName();
    return QString();
}

void TppPrinterList::Refresh()
{
    TCriticalSectionGuard guard(FLock);
    // Ends the recursion through GetSystemDefaultPrinterName, which would otherwise start another
    // reload in the middle of this one.
    if (FUpdating)
        return;
    FUpdating = true;
    try {
        LoadPrinters();
        GetSystemDefaultPrinterName();
        // The shared printer is looked up directly rather than through ppGetPrinter, so that a
        // refresh does not create one. The unit's lock is held just long enough to read the
        // pointer and is free again before ReleaseResources runs.
        TppPrintrUnit& unit = PrintrUnit();
        TppPrinter* printer = nullptr;
        {
            std::lock_guard unitGuard(unit.Lock);
            printer = unit.Printer.get();
        }
        // A printer in the middle of a document keeps its context, because releasing it would
        // destroy the open print job.
        if (printer && !printer->GetPrinting())
            printer->ReleaseResources();
    } catch (...) {
        // Without this, a failed reload would leave the flag set and later calls to Refresh would
        // return at once.
        FUpdating = false;
        throw;
    }
    FUpdating = false;
}

// ---------------------------------------------------------------------------
// TppPrinterCanvas

VELMIRA_CLASS_INFO(TppPrinterCanvas, table) {}

TppPrinterCanvas::TppPrinterCanvas(TppCustomPrinter* aPrinter) : FPrinter(aPrinter) {}

// The handler captures this object, so the canvas must not change its tools after this object is
// gone; the printer releases its canvases in its destructor, while FCanvas still exists. The
// update at the end puts the present tools right without waiting for the first change.
void TppPrinterCanvas::Attach(TCanvas* aCanvas)
{
    aCanvas->OnChanging = [this](TObject* aSender) { UpdateDeviceContext(*static_cast<TCanvas*>(aSender)); };
    UpdateDeviceContext(*aCanvas);
}

namespace {

bool BlackOrWhite(TColor aColor)
{
    // Named system colours are turned into plain RGB values first, so that one that stands for
    // black or white is recognised.
    const TColor rgb = ColorToRGB(aColor);
    return rgb == 0x000000 || rgb == 0xFFFFFF;
}

} // namespace

void TppPrinterCanvas::UpdateDeviceContext(TCanvas& aCanvas) const
{
    TFont& font = *aCanvas.GetFont();
    const int32_t pixelsPerInch = aCanvas.GetDeviceCaps(LOGPIXELSY);
    if (font.GetPixelsPerInch() != pixelsPerInch) {
        // The point size is read before the resolution changes and set again afterwards, so that
        // the font is scaled to the device. A 10 point font at 600 pixels per inch comes to 10 *
        // 600 / 72, about 83 pixels.
        const int32_t size = font.GetSize();
        font.SetPixelsPerInch(pixelsPerInch);
        font.SetSize(size);
    }
    if (FPrinter->GetCanGrayScale())
        return;
    // Light grey (0xC0C0C0) becomes black, while white stays white, so white text on a black
    // ground remains readable. Pen and brush follow the same rule.
    if (!BlackOrWhite(font.GetColor()))
        font.SetColor(clBlack);
    if (!BlackOrWhite(aCanvas.GetPen()->GetColor()))
        aCanvas.GetPen()->SetColor(clBlack);
    if (!BlackOrWhite(aCanvas.GetBrush()->GetColor()))
        aCanvas.GetBrush()->SetColor(clBlack);
}

// ---------------------------------------------------------------------------
// TppCustomPrinter

VELMIRA_CLASS_INFO(TppCustomPrinter, table)
{
    table.Property("CanGrayScale", &TppCustomPrinter::GetCanGrayScale, &TppCustomPrinter::SetCanGrayScale);
    table.Property("Canvas", &TppCustomPrinter::GetCanvas);
    // The device context: a handle on Windows, here the canvas that stands
    // for it (made on first reading, as the handle was).
    table.Property("DC", &TppCustomPrinter::GetDC);
    table.Property("DocumentName", &TppCustomPrinter::GetDocumentName, &TppCustomPrinter::SetDocumentName);
    table.Property("FileName", &TppCustomPrinter::GetFileName, &TppCustomPrinter::SetFileName);
    table.Property("PageNumber", &TppCustomPrinter::GetPageNumber);
    table.Property("PaperHeight", [](TppCustomPrinter& p) { return p.GetPaperHeight(); });
    table.Property("PaperWidth", [](TppCustomPrinter& p) { return p.GetPaperWidth(); });
    table.Property("PrintableHeight", [](TppCustomPrinter& p) { return p.GetPrintableHeight(); });
    table.Property("PrintableWidth", [](TppCustomPrinter& p) { return p.GetPrintableWidth(); });
    table.Property("PrinterCapabilities", &TppCustomPrinter::GetPrinterCapabilities);
    table.Property("PrinterDescription", &TppCustomPrinter::GetPrinterDescription);
    table.Property("PrinterInfo", &TppCustomPrinter::GetPrinterInfo);
    table.Property("PrinterName", &TppCustomPrinter::GetPrinterName, &TppCustomPrinter::SetPrinterName);
    table.Property("Printing", &TppCustomPrinter::GetPrinting);
    table.Property("OnChange", &TppCustomPrinter::OnChange, &TppCustomPrinter::OnChange);
}

TppCustomPrinter::TppCustomPrinter() : FCanvas(std::make_unique<TppPrinterCanvas>(this)) {}

TppCustomPrinter::~TppCustomPrinter()
{
    // Lets the job and the measuring canvas go while FCanvas, which their change handlers call, is
    // still there.
    ReleaseDC();
}

TppPrinterList* TppCustomPrinter::InstalledPrinters()
{
    return ppGetPrinterList();
}

void TppCustomPrinter::SetPrinterName(const QString& aPrinterName)
{
    if (FPrinting)
        return;
    TppPrinterList* list = ppGetPrinterList();
    // "Default" is replaced by the printer it stands for at this moment, and the name stored below
    // is that of the entry found. A later change of the system's default therefore does not move
    // this printer until the name is set again.
    const QString name = aPrinterName == kDefault ? list->GetSystemDefaultPrinterName() : aPrinterName;
    TppPrinterInfo* info = list->GetPrinterInfo(name);
    if (!info || !info->GetIsValid())
        info = list->GetPrinterInfo(kScreen);
    // Entries are compared rather than names, so choosing the present printer by another spelling,
    // such as "Laser on LPT1" for "Laser", keeps its context. The comparison has to come before
    // the assignment, because GetPrinterInfo looks up the old FPrinterName.
    if (info != GetPrinterInfo())
        ReleaseResources();
    FPrinterName = info->GetName();
}

QString TppCustomPrinter::GetPrinterDescription() const
{
    // Uses the default that the list resolved last, without asking the system again.
    return FPrinterName == kDefault ? ppGetPrinterList()->GetDefaultPrinterName() : FPrinterName;
}

TppPrinterInfo* TppCustomPrinter::GetPrinterInfo() const
{
    return ppGetPrinterList()->GetPrinterInfo(FPrinterName);
}

TppPrinterCapabilities* TppCustomPrinter::GetPrinterCapabilities() const
{
    TppPrinterInfo* info = GetPrinterInfo();
    return info ? info->GetCapabilities() : nullptr;
}

QString TppCustomPrinter::GetOutputFileName() const
{
    return FOutputFileName;
}

// The mode from GetPDeviceMode wins; the printer's own defaults are fetched and kept when there is
// none. The pointer is borrowed and may be null. ReleaseResources destroys the kept defaults, so
// callers copy the mode instead of holding on to it.
const TDeviceMode* TppCustomPrinter::CurrentDevMode()
{
    if (const TDeviceMode* mode = GetPDeviceMode())
        return mode;
    if (!FDefaultDevMode)
        FDefaultDevMode = GetDefaultDevMode();
    return FDefaultDevMode.get();
}

TCanvas* TppCustomPrinter::GetDC()
{
    TCriticalSectionGuard guard(FLock);
    // A flag is needed because a context can exist without a job, as it does for "Screen". If
    // creation throws, the flag stays false and the next call tries again.
    if (!FHasDC) {
        if (FPrinting)
            CreatePrintingDC();
        else
            CreateInformationDC();
    }
    // The job's own canvas is preferred as soon as it offers one; until then the measuring canvas
    // stands in.
    if (FJob && FJob->GetCanvas())
        return FJob->GetCanvas();
    return FInfoCanvas.get();
}

void TppCustomPrinter::CreatePrintingDC()
{
    TppPrinterList* list = ppGetPrinterList();
    // With just the two pseudo-entries listed, the printers are read once more in case one has
    // been added since. The entry is fetched after this step, because a refresh replaces the
    // entries.
    if (list->GetCount() <= 2)
        list->Refresh();
    if (list->GetCount() <= 2)
        throw EPrintError(ppLoadStr(1095));
    if (GetPrinterDescription() == kScreen)
        throw EPrintError(ppLoadStr(1096));
    TppPrinterInfo* info = list->GetPrinterInfo(FPrinterName);
    if (!info)
        throw EPrintError(ppLoadStr(1097) + QStringLiteral(", ") + FPrinterName);
    const TDeviceMode* mode = CurrentDevMode();
    // Without a device mode the job starts from a default-constructed TDeviceMode.
    FJob = PrintCall(
        [&] { return std::make_unique<TPrintJob>(info->GetDevice(), mode ? *mode : TDeviceMode()); });
    TakeDC();
}

// Unlike the printing context, this one does not fail for want of a printer. When the job can't be
// opened, FJob stays empty, and Metrics takes that as the sign to answer with the screen's
// resolution.
void TppCustomPrinter::CreateInformationDC()
{
    TppPrinterList* list = ppGetPrinterList();
    TppPrinterInfo* info = list->GetPrinterInfo(FPrinterName);
    if (!info) {
        list->Refresh();
        info = list->GetPrinterInfo(FPrinterName);
    }
    if (info && info->GetName() != kScreen) {
        const TDeviceMode* mode = CurrentDevMode();
        try {
            FJob = std::make_unique<TPrintJob>(info->GetDevice(), mode ? *mode : TDeviceMode());
        } catch (const EPrinter&) {
            FJob.reset();
        }
    }
    TakeDC();
}

// The canvas that measures until a page is open (always, when not
// printing), and the metrics: the printer's, or the screen's without one.
void TppCustomPrinter::TakeDC()
{
    // FJob must be settled before this point, since both the metrics and the colour choice depend
    // on it; without a job the canvas is made as a colour one. FHasDC follows the creation, so an
    // exception there does not leave a context marked as present.
    FInfoCanvas = CreatePrinterInfoCanvas(Metrics(), !FJob || FJob->GetCapabilities().Color);
    FHasDC = true;
    ReadMetrics();
}

TPrinterMetrics TppCustomPrinter::Metrics() const
{
    if (FJob)
        return FJob->GetMetrics();
    // Just the resolution is filled in; the paper and printable sizes keep the defaults of
    // TPrinterMetrics.
    TPrinterMetrics screen;
    screen.PixelsPerInchX = screen.PixelsPerInchY = ppScreenPixelsPerInch();
    return screen;
}

void TppCustomPrinter::ReadMetrics()
{
    const TPrinterMetrics metrics = Metrics();
    FPixelsPerInch = {metrics.PixelsPerInchX, metrics.PixelsPerInchY};
    FPaperWidth = metrics.PaperWidth;
    FPaperHeight = metrics.PaperHeight;
    FPrintableWidth = metrics.PrintableWidth;
    FPrintableHeight = metrics.PrintableHeight;
    // Right and bottom are what remains of the paper. With a paper width of 5100, a left margin of
    // 100 and a printable width of 4900, the right margin is 5100 - 100 - 4900 = 100.
    FPageGutters = {metrics.PrintableLeft, metrics.PrintableTop,
                    metrics.PaperWidth - metrics.PrintableLeft - metrics.PrintableWidth,
                    metrics.PaperHeight - metrics.PrintableTop - metrics.PrintableHeight};
}

// Canvas pointers handed out earlier by GetDC or GetCanvas end here. The metric fields keep their
// old values until the next context is made, which is why their getters call GetDC first. The kept
// CheckDC answer is dropped too, as it held for the old context.
void TppCustomPrinter::ReleaseDC()
{
    TCriticalSectionGuard guard(FLock);
    FInfoCanvas.reset();
    FJob.reset();
    FHasDC = false;
    FCheckDCMessage.reset();
}

// Meant for a change of printer: the handle and the default mode belong to one particular printer.
// A mere change of settings needs ReleaseDC alone.
void TppCustomPrinter::ReleaseResources()
{
    ReleaseDC();
    FPrinterHandle.reset();
    FDefaultDevMode.reset();
}

TPrinterHandle* TppCustomPrinter::GetPrinterHandle()
{
    TCriticalSectionGuard guard(FLock);
    TppPrinterInfo* info = GetPrinterInfo();
    // A failed attempt is not remembered, so a later call tries to open the printer again.
    if (!FPrinterHandle && info && info->GetName() != kScreen) {
        try {
            FPrinterHandle = std::make_unique<TPrinterHandle>(info->GetDevice());
        } catch (const EPrinter&) {
            // Gone since the list was read: no handle, as opening it fails.
        }
    }
    return FPrinterHandle.get();
}

bool TppCustomPrinter::ShowSetupDialog()
{
    TppPrinterSetupDialog dialog(nullptr);
    dialog.SetPrinter(this);
    return dialog.Execute();
}

bool TppCustomPrinter::ShowPropertiesDialog()
{
    if (!Screen()->GetActiveForm())
        return false;
    // The dialog works on a copy, so cancelling leaves the printer's settings untouched.
    const std::unique_ptr<TDeviceMode> mode = GetDevMode();
    if (!mode || !ExecutePrinterPropertiesDialog(GetPrinterDescription(), *mode))
        return false;
    SetDevMode(mode.get());
    if (OnChange)
        OnChange(this);
    return true;
}

bool TppCustomPrinter::CheckDC(QString& aErrorMessage)
{
    if (FPrinting)
        return true;
    TCriticalSectionGuard guard(FLock);
    if (!FCheckDCMessage) {
        QString message;
        // A measuring context left in place would make GetDC return at once and prove nothing.
        // With it gone and FPrinting set for the moment, GetDC takes the printing path and reports
        // by exception what stands in the way.
        ReleaseDC();
        FPrinting = true;
        try {
            GetDC();
        } catch (const Exception& error) {
            message = error.Message();
        }
        FPrinting = false;
        // The trial context is dropped so that the next use builds a measuring one. The answer is
        // stored after this call, because ReleaseDC clears FCheckDCMessage. An empty message means
        // that printing is possible.
        ReleaseDC();
        FCheckDCMessage = message;
    }
    aErrorMessage = *FCheckDCMessage;
    return aErrorMessage.isEmpty();
}

void TppCustomPrinter::Initialize()
{
    GetDC();
}

TCanvas* TppCustomPrinter::GetCanvas()
{
    TCanvas* canvas = GetDC();
    // Attached on each call, because GetDC may have returned a different canvas from last time.
    FCanvas->Attach(canvas);
    return canvas;
}

void TppCustomPrinter::BeginDoc()
{
    if (FPrinting)
        return;
    // Set before GetDC, which chooses the printing context by this flag. The measuring context
    // must be released first, or GetDC would keep it and no printing context would be made.
    FPrinting = true;
    FPageNumber = 0;
    FStartPage = false;
    FResetDC = false;
    FOutputFileName.clear();
    try {
        ReleaseDC();
        GetDC();
        PrintCall([&] { FJob->BeginDoc(FDocumentName, FFileName); });
    } catch (...) {
        // Puts the printer back to idle, so that a later BeginDoc is not ignored.
        FPrinting = false;
        ReleaseDC();
        throw;
    }
}

void TppCustomPrinter::StartPage()
{
    TCriticalSectionGuard guard(FLock);
    if (!FPrinting || FStartPage)
        return;
    FStartPage = true;
    // A device mode changed since the last page is applied between pages, before the new one is
    // opened.
    if (FResetDC)
        ResetDC();
    PrintCall([&] { FJob->StartPage(); });
    ++FPageNumber;
    // The new page may have another paper size or orientation, so the metrics are read again, and
    // the drawing rules are attached to the canvas that the job now offers.
    ReadMetrics();
    FCanvas->Attach(FJob->GetCanvas());
}

void TppCustomPrinter::EndPage()
{
    TCriticalSectionGuard guard(FLock);
    if (!FPrinting || !FStartPage)
        return;
    // Cleared before the call, so that if ending the page throws, a following EndDoc does not try
    // to end the same page again.
    FStartPage = false;
    PrintCall([&] { FJob->EndPage(); });
}

void TppCustomPrinter::EndDoc()
{
    if (!FPrinting)
        return;
    // Shared by success and failure, so the printer returns to idle either way and an exception
    // still reaches the caller.
    const auto finish = [this] {
        ReleaseDC();
        FPrinting = false;
        FStartPage = false;
        FPageNumber = 0;
    };
    try {
        EndPage();
        PrintCall([&] { FJob->EndDoc(); });
        // Has to be read before finish, which destroys the job.
        FOutputFileName = FJob->GetOutputFileName();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// The open page is not ended first. GetOutputFileName stays empty afterwards, as BeginDoc cleared
// the name and just EndDoc fills it.
void TppCustomPrinter::AbortDoc()
{
    if (!FPrinting)
        return;
    FJob->Abort();
    ReleaseDC();
    FPrinting = false;
    FStartPage = false;
    FPageNumber = 0;
}

void TppCustomPrinter::ResetDC()
{
    TCriticalSectionGuard guard(FLock);
    if (!FPrinting)
        return;
    FResetDC = false;
    if (const TDeviceMode* mode = CurrentDevMode())
        FJob->SetDeviceMode(*mode);
}

std::unique_ptr<TDeviceMode> TppCustomPrinter::GetDevMode()
{
    const TDeviceMode* mode = GetPDeviceMode();
    return mode ? std::make_unique<TDeviceMode>(*mode) : nullptr;
}

// The argument is not used here: this class merely notes that the mode has changed, and the next
// context or page fetches it through CurrentDevMode. That is why TppPrinter can pass null as a
// plain signal.
void TppCustomPrinter::SetDevMode(const TDeviceMode*)
{
    if (FPrinting)
        FResetDC = true;
    else
        ReleaseDC();
}

std::unique_ptr<TDeviceMode> TppCustomPrinter::GetDefaultDevMode()
{
    TppPrinterInfo* info = GetPrinterInfo();
    if (!info || info->GetName() == kScreen)
        return nullptr;
    const std::optional<TDeviceMode> mode = info->GetDefaultDevMode();
    return mode ? std::make_unique<TDeviceMode>(*mode) : nullptr;
}

bool TppCustomPrinter::HasColor()
{
    const int32_t colors = GetDC()->GetDeviceCaps(NUMCOLORS);
    const TDeviceMode* mode = CurrentDevMode();
    // A negative NUMCOLORS is how a device reports more colours than it can count there, and 2
    // means black and white. Colour must also be chosen in the device mode, so a printer without a
    // mode answers false.
    return (colors < 0 || colors >= 3) && mode && mode->Color == DMCOLOR_COLOR;
}

namespace {

// The text as the pass-through data of an escape: its byte count as a
// 16-bit value, then the bytes in the system's 8-bit code page.
QByteArray EscapeData(const QString& aCommandString)
{
    const QByteArray bytes = EncodeWin1252(aCommandString);
    // The count goes low byte first: "ABC" becomes the bytes 03 00 41 42 43.
    const auto count = static_cast<uint16_t>(bytes.size());
    return QByteArray(1, char(count & 0xFF)) + char(count >> 8) + bytes;
}

} // namespace

bool TppCustomPrinter::SendEscape(const QString& aCommandString)
{
    // Zero and negative answers both count as not sent.
    return PrinterEscape(GetPrinterDescription(), PASSTHROUGH, EscapeData(aCommandString)) > 0;
}

bool TppCustomPrinter::QueryEscapeSupport(const QString& aCommandString)
{
    return PrinterEscape(GetPrinterDescription(), QUERYESCSUPPORT, EscapeData(aCommandString)) != 0;
}

// This getter and the ones below call GetDC for its side effect: it fills the fields when there is
// no context yet.
TPoint TppCustomPrinter::GetPixelsPerInch()
{
    GetDC();
    return FPixelsPerInch;
}

int32_t TppCustomPrinter::GetPaperWidth()
{
    GetDC();
    return FPaperWidth;
}

int32_t TppCustomPrinter::GetPaperHeight()
{
    GetDC();
    return FPaperHeight;
}

int32_t TppCustomPrinter::GetPrintableWidth()
{
    GetDC();
    return FPrintableWidth;
}

int32_t TppCustomPrinter::GetPrintableHeight()
{
    GetDC();
    return FPrintableHeight;
}

TRect TppCustomPrinter::GetPageGutters()
{
    GetDC();
    return FPageGutters;
}

int32_t TppCustomPrinter::GetPixelsPerInch(TppResolutionType aResolution) const
{
    // The interface's method is const, but reading the resolution may have to build the device
    // context first. A value other than pprtVertical gives the horizontal resolution.
    const TPoint ppi = const_cast<TppCustomPrinter*>(this)->GetPixelsPerInch();
    return aResolution == pprtVertical ? ppi.Y : ppi.X;
}

// ---------------------------------------------------------------------------
// TppPrinter

VELMIRA_CLASS_INFO(TppPrinter, table)
{
    table.Property("PrinterSetup", &TppPrinter::GetPrinterSetup, &TppPrinter::SetPrinterSetup);
    table.Property("DefaultPrinterSetup", &TppPrinter::GetDefaultPrinterSetup);
    table.Property("DefaultBinName", &TppPrinter::GetDefaultBinName);
}

TppPrinter::TppPrinter() : FPrinterSetup(std::make_unique<TppPrinterSetup>(nullptr))
{
    // An edit of the setup is copied to the printer and its context marked out of date. The base
    // class's SetDevMode is named explicitly, because the override here would pass the null on to
    // the setup as its new device settings.
    const auto changed = [this](TObject*) {
        ApplySetup();
        TppCustomPrinter::SetDevMode(nullptr);
    };
    FPrinterSetup->OnPageDefChange = changed;
    FPrinterSetup->OnPrintJobChange = changed;
    FPrinterSetup->OnGetPrinter = [this](TObject*, TppCustomPrinter*& aPrinter) { aPrinter = this; };
}

TppPrinter::~TppPrinter()
{
    // Runs before the members of this class are destroyed, so the context goes while the setup is
    // still there.
    ReleaseDC();
}

TDeviceMode* TppPrinter::GetPDeviceMode()
{
    return FPrinterSetup->GetDeviceSettings();
}

TDeviceMode* TppPrinter::GetDeviceSettings()
{
    return FPrinterSetup->GetDeviceSettings();
}

void TppPrinter::SetPrinterName(const QString& aPrinterName)
{
    inherited::SetPrinterName(aPrinterName);
    // Hands the resolved name back to the setup. While printing, the base class keeps the old
    // name, and the setup is put back to it as well. Comparing first, here and in ApplySetup,
    // stops the two from sending the same change back and forth.
    if (FPrinterSetup->GetPrinterName() != GetPrinterName())
        FPrinterSetup->SetPrinterName(GetPrinterName());
}

void TppPrinter::SetPrinterSetup(TppPrinterSetup* aValue)
{
    if (!aValue)
        throw EArgumentException(QStringLiteral("TppPrinter.SetPrinterSetup: no printer setup to take"));
    TppPrinterInfo* info = GetPrinterInfo();
    // Equal settings are not enough to stop here: the entry in use must also bear the name that
    // the setup describes.
    if (FPrinterSetup->IsEqual(aValue) && (!info || info->GetName() == aValue->GetPrinterDescription()))
        return;
    if (!GetPrinting() && GetPrinterName() != aValue->GetPrinterName())
        SetPrinterName(aValue->GetPrinterName());
    FPrinterSetup->Assign(aValue);
    // The same two steps as in the setup's change handlers: copy the values across, then mark the
    // context as out of date.
    ApplySetup();
    TppCustomPrinter::SetDevMode(nullptr);
}

void TppPrinter::ApplySetup()
{
    if (GetPrinterName() != FPrinterSetup->GetPrinterName())
        SetPrinterName(FPrinterSetup->GetPrinterName());
    SetDocumentName(FPrinterSetup->GetDocumentName());
    SetFileName(FPrinterSetup->GetFileName());
    SetCanGrayScale(FPrinterSetup->GetCanGrayScale());
    if (FPrinterSetup->GetPaperName() != QLatin1String("Custom") || GetPrinterDescription() == kScreen)
        return;
    // A page of its own size is the custom form: the device mode carries
    // its size and names the form.
    if (TDeviceMode* mode = FPrinterSetup->GetDeviceSettings()) {
        mode->FormName = QStringLiteral("Custom");
        // A device mode's field counts when its flag is set, so the form name needs the flag
        // beside it. The change is made in the setup's own mode, not in a copy.
        mode->Set(DM_FORMNAME);
    }
}

void TppPrinter::BeginDoc()
{
    // Must come first, since the base class passes the document and file names to the job and
    // builds the context from the setup's mode.
    ApplySetup();
    inherited::BeginDoc();
}

std::unique_ptr<TDeviceMode> TppPrinter::GetDevMode()
{
    const TDeviceMode* mode = FPrinterSetup->GetDeviceSettings();
    return mode ? std::make_unique<TDeviceMode>(*mode) : nullptr;
}

void TppPrinter::SetDevMode(const TDeviceMode* aDevMode)
{
    // The base class just marks the context as out of date; the mode itself is kept in the setup,
    // where GetPDeviceMode finds it when the next context is made.
    inherited::SetDevMode(aDevMode);
    FPrinterSetup->SetDeviceSettings(aDevMode);
}

TppPrinterSetup* TppPrinter::GetDefaultPrinterSetup()
{
    if (!FDefaultPrinterSetup) {
        FDefaultPrinterSetup = std::make_unique<TppPrinterSetup>(nullptr);
        FDefaultPrinterSetup->SetDuplex(dpDefault);
        FDefaultPrinterSetup->OnGetPrinter = [this](TObject*, TppCustomPrinter*& aPrinter) {
            aPrinter = this;
        };
    }
    // The setup object is made once, but its printer name and device mode are renewed on each
    // call, so a pointer obtained earlier shows the new values too.
    FDefaultPrinterSetup->SetPrinterName(GetPrinterName());
    const std::unique_ptr<TDeviceMode> mode = GetDefaultDevMode();
    FDefaultPrinterSetup->SetDeviceSettings(mode.get());
    FDefaultPrinterSetup->SetSaveDeviceSettings(false);
    return FDefaultPrinterSetup.get();
}

QString TppPrinter::GetDefaultBinName() const
{
    return FPrinterSetup->GetDefaultBinName();
}

// ---------------------------------------------------------------------------
// TppPrinterSetupDialog

VELMIRA_CLASS_INFO(TppPrinterSetupDialog, table)
{
    table.Property("Printer", &TppPrinterSetupDialog::GetPrinter, &TppPrinterSetupDialog::SetPrinter);
}

TppPrinterSetupDialog::TppPrinterSetupDialog(TComponent* aOwner) : TComponent(aOwner) {}

bool TppPrinterSetupDialog::Execute()
{
    if (!FPrinter)
        throw EInvalidOperation(QStringLiteral("TppPrinterSetupDialog.Execute: no printer"));
    QString name = FPrinter->GetPrinterDescription();
    const std::unique_ptr<TDeviceMode> current = FPrinter->GetDevMode();
    TDeviceMode mode = current ? *current : TDeviceMode();
    if (!ExecutePrinterSetupDialog(name, mode))
        return false;
    // The dialog changes name and mode in place. The name is matched as a device to find the
    // list's own spelling; if no entry matches, the printer stays as it is.
    const QString chosen = FPrinter->InstalledPrinters()->GetPrinterNameForDevice(name);
    if (!chosen.isEmpty() && chosen != FPrinter->GetPrinterDescription())
        FPrinter->SetPrinterName(chosen);
    // The mode follows the change of printer, so that the settings chosen in the dialog have the
    // last word.
    FPrinter->SetDevMode(&mode);
    if (FPrinter->OnChange)
        FPrinter->OnChange(FPrinter);
    return true;
}

// ---------------------------------------------------------------------------
// TraTppPrinterRTTI

namespace {

bool IsEscapeMethod(const QString& aName)
{
    return ppSameText(aName, QStringLiteral("QueryEscapeSupport")) ||
           ppSameText(aName, QStringLiteral("SendEscape"));
}

} // namespace

VELMIRA_CLASS_INFO(TraTppPrinterRTTI, table) {}

void TraTppPrinterRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    aPropList.AddMethod(QStringLiteral("QueryEscapeSupport"));
    aPropList.AddMethod(QStringLiteral("SendEscape"));
}

TClass TraTppPrinterRTTI::RefClass() const
{
    return TppCustomPrinter::ClassInfo();
}

bool TraTppPrinterRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    if (!IsEscapeMethod(aPropName))
        return inherited::GetPropRec(aClass, aPropName, aPropRec);
    // The record carries the fixed spelling of the method's name, not the one the caller used.
    aPropRec = MethodToRec(ppSameText(aPropName, QStringLiteral("SendEscape"))
                               ? QStringLiteral("SendEscape")
                               : QStringLiteral("QueryEscapeSupport"),
                           true);
    return true;
}

std::unique_ptr<TraParamList> TraTppPrinterRTTI::GetParams(const QString& aMethodName) const
{
    if (!IsEscapeMethod(aMethodName))
        return inherited::GetParams(aMethodName);
    auto params = std::make_unique<TraParamList>();
    params->AddParam(QStringLiteral("aCommandString"), daString);
    return params;
}

bool TraTppPrinterRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                                   TraParamList* aParams) const
{
    // A null object or one of another class gives null here, and the call is left to the base
    // adapter.
    auto* printer = dynamic_cast<TppCustomPrinter*>(aObject);
    if (!printer || !IsEscapeMethod(aMethodName))
        return inherited::CallMethod(aObject, aMethodName, aGet, aParams);
    if (!aParams)
        throw EArgumentException(
            QStringLiteral("TraTppPrinterRTTI.CallMethod: %1 needs its parameters").arg(aMethodName));
    QString command;
    // Index 0 is the one parameter that GetParams describes for both methods.
    aParams->GetParamValue(0, &command);
    if (ppSameText(aMethodName, QStringLiteral("SendEscape")))
        printer->SendEscape(command);
    else
        printer->QueryEscapeSupport(command);
    return true;
}
