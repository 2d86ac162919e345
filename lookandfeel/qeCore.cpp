/*
 * Works as five independent groups that share a few process-wide objects. The version profile goes
 * through OsFlagsFor into one cached set, from which the global flags are copied. Bitmap access
 * funnels through a common 32-bit array, so the alpha test is just a read followed by a scan.
 * Resource strings live in products owned by the repository, and translation runs from the
 * repository through each product to a single handler. The units loader runs or queues
 * initialisations according to a file-level switch, which therefore has to be set before units
 * register, and undoes them in reverse.
 */
#include "lookandfeel/qeCore.h"

#include "platform/graphics/Colors.h"
#include "platform/rtl/OSVersion.h"

#include <QLocale>

#include <algorithm>

// ------------------------------------------------------------ platform flags

TqeOsFlags OsFlagsFor(const TqeOsVersion& v)
{
    // The tests overlap on purpose. Version 6.1 of the NT family sets OsWindows7 and also
    // OsWindowsVista, which looks at the major number alone; 10.0 sets OsWindowsVistaUp but
    // neither of those two.
    TqeOsFlags f;
    f.OsWin9xFamily = v.Platform == 1;
    f.OsWindows95 = f.OsWin9xFamily && v.Minor == 0;
    f.OsWindows98 = f.OsWin9xFamily && v.Minor == 10;
    f.OsWindowsMe = f.OsWin9xFamily && v.Minor == 90;
    f.OsNtFamily = v.Platform == 2;
    f.OsWindows2000 = f.OsNtFamily && v.Major == 5 && v.Minor == 0;
    f.OsWindows2000Up = f.OsNtFamily && v.Major >= 5;
    // Any minor above 0 counts, so both 5.1 and 5.2 are XP here.
    f.OsWindowsXP = f.OsNtFamily && v.Major == 5 && v.Minor > 0;
    // Major 5 and up minus 5.0 itself: 5.1 and 6.0 pass, while 5.0 passes only OsWindows2000Up.
    f.OsWindowsXPUp = f.OsNtFamily && v.Major >= 5 && !f.OsWindows2000;
    f.OsWindows2000OrXP = f.OsWindows2000 || f.OsWindowsXP;
    f.OsWindowsVista = f.OsNtFamily && v.Major == 6;
    f.OsWindowsVistaUp = f.OsNtFamily && v.Major >= 6;
    f.OsWindows7 = f.OsNtFamily && v.Major == 6 && v.Minor == 1;
    f.OsWow64 = v.Wow64;
    return f;
}

TqeOsVersion qeCurrentOsVersion()
{
    const TOSVersionInfo& v = OSVersion();
    return {v.NtPlatform ? 2 : 1, int32_t(v.Major), int32_t(v.Minor), false};
}

namespace {
const TqeOsFlags& Flags()
{
    // Being local to the function, the set is built at the first call, whichever constant below is
    // initialised first; later calls copy from the same set.
    static const TqeOsFlags flags = OsFlagsFor(qeCurrentOsVersion());
    return flags;
}
} // namespace

const bool OsWin9xFamily = Flags().OsWin9xFamily;
const bool OsWindows95 = Flags().OsWindows95;
const bool OsWindows98 = Flags().OsWindows98;
const bool OsWindowsMe = Flags().OsWindowsMe;
const bool OsNtFamily = Flags().OsNtFamily;
const bool OsWindows2000 = Flags().OsWindows2000;
const bool OsWindows2000Up = Flags().OsWindows2000Up;
const bool OsWindowsXP = Flags().OsWindowsXP;
const bool OsWindowsXPUp = Flags().OsWindowsXPUp;
const bool OsWindows2000OrXP = Flags().OsWindows2000OrXP;
const bool OsWindowsVista = Flags().OsWindowsVista;
const bool OsWindowsVistaUp = Flags().OsWindowsVistaUp;
const bool OsWindows7 = Flags().OsWindows7;
const bool OsWow64 = Flags().OsWow64;

// ------------------------------------------------------------ pixels

TRGBQuad ColorToQuad(TColor color, uint8_t reserved)
{
    const TColor rgb = ColorToRGB(color);
    // A TColor keeps red in its lowest byte while the quad starts with blue, so the channels are
    // swapped: 0x0000FF (red) becomes blue 0, green 0, red 255.
    return TRGBQuad{GetBValue(rgb), GetGValue(rgb), GetRValue(rgb), reserved};
}

int BitmapBitsPerPixel(TBitmap* bitmap)
{
    switch (bitmap->GetPixelFormat()) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf24bit: return 24;
    default: return 32;
    }
}

namespace {

// Index of pixel (x, row) in the array, the row counted from the top.
size_t PixelIndex(const TDib& dib, int32_t x, int32_t row, bool topDown)
{
    // Bottom-up order mirrors the row. In a bitmap 4 wide and 3 high, pixel (1, 0) lands at 2 * 4
    // + 1 = 9 bottom-up and at 1 top-down.
    const int32_t y = topDown ? row : dib.Height() - 1 - row;
    return size_t(y) * size_t(dib.Width()) + size_t(x);
}

} // namespace

bool ReadBitmapPixels(TBitmap* bitmap, TRGBColors& colors, bool topDown)
{
    // Cleared before the test, so a failed read never leaves the caller with pixels of an earlier
    // bitmap.
    colors.clear();
    if (!bitmap || bitmap->GetEmpty())
        return false;
    const TDib& dib = bitmap->GetDib();
    colors.resize(size_t(dib.Width()) * size_t(dib.Height()));
    const bool raw = dib.BitCount() == 32;
    for (int32_t row = 0; row < dib.Height(); ++row)
        for (int32_t x = 0; x < dib.Width(); ++x) {
            // Colours of fewer bits carry no alpha: the reserved byte reads 0.
            const uint32_t value = raw ? dib.RawPixel(x, row) : dib.PixelArgb(x, row) & 0xFFFFFF;
            // The value is split from the low byte up: 0x80102030 gives blue 0x30, green 0x20, red
            // 0x10 and reserved 0x80.
            colors[PixelIndex(dib, x, row, topDown)] =
                TRGBQuad{uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
        }
    return true;
}

bool WriteBitmapPixels(TBitmap* bitmap, const TRGBColors& colors, bool topDown)
{
    if (!bitmap || bitmap->GetEmpty())
        return false;
    const int32_t width = bitmap->GetWidth();
    const int32_t height = bitmap->GetHeight();
    // Checked before anything is written: a mismatch leaves the bitmap as it was, and the row
    // copies below rely on the array holding exactly width * height quads.
    if (colors.size() != size_t(width) * size_t(height))
        return false;
    // With 32 bits the quads already have the layout of the scan lines, so whole rows of 4 * width
    // bytes are copied in place, alpha included.
    if (bitmap->GetDib().BitCount() == 32) {
        for (int32_t row = 0; row < height; ++row) {
            uint8_t* line = bitmap->ScanLine(row);
            const int32_t y = topDown ? row : height - 1 - row;
            std::copy_n(reinterpret_cast<const uint8_t*>(&colors[size_t(y) * size_t(width)]), 4 * size_t(width),
                        line);
        }
        return true;
    }
    // Fewer bits take a detour through a 32-bit surface, leaving the conversion of the colours to
    // SetPixelFormat.
    TDib dib(width, height, 32);
    for (int32_t row = 0; row < height; ++row) {
        const int32_t y = topDown ? row : height - 1 - row;
        std::copy_n(reinterpret_cast<const uint8_t*>(&colors[size_t(y) * size_t(width)]), 4 * size_t(width),
                    dib.ScanLine(row));
    }
    // Read before AssignDib, which hands the bitmap a 32-bit surface; afterwards the format to
    // return to would be lost. pfDevice names no fixed depth, so it is settled as pf32bit.
    const TPixelFormat format = bitmap->GetPixelFormat();
    bitmap->AssignDib(std::move(dib));
    bitmap->SetPixelFormat(format == pfDevice ? pf32bit : format);
    return true;
}

bool BitmapUsesAlpha(TBitmap* bitmap)
{
    // The depth test comes first because it spares reading every pixel of a bitmap that cannot
    // hold alpha. Row order is irrelevant to the scan that follows.
    if (!bitmap || BitmapBitsPerPixel(bitmap) <= 31)
        return false;
    TRGBColors colors;
    if (!ReadBitmapPixels(bitmap, colors, false))
        return false;
    return std::any_of(colors.begin(), colors.end(), [](const TRGBQuad& q) { return q.rgbReserved != 0; });
}

void FireNotifyEvent(const TNotifyEvent& event, TObject* sender)
{
    if (event)
        event(sender);
}

// ------------------------------------------------------------ locale

QString LocaleInfoString(const QString& locale, int32_t type, const QString& defaultValue)
{
    // An empty name selects the system locale. The first day of the week is the one item looked
    // up; any other type falls through to defaultValue.
    const QLocale loc = locale.isEmpty() ? QLocale::system() : QLocale(locale);
    if (type == LOCALE_IFIRSTDAYOFWEEK) {
        // Qt counts Monday as 1 ... Sunday as 7; the platform item Monday as 0.
        return QString::number(int(loc.firstDayOfWeek()) - 1);
    }
    return defaultValue;
}

int32_t FirstDayOfWeekFromPlatform(int32_t platformDay)
{
    // Moves the start from Monday to Sunday: Monday 0 becomes 1, and Sunday 6 becomes 7 % 7 = 0.
    return (platformDay + 1) % 7;
}

int32_t qeFirstDayOfWeek()
{
    // Kept for the life of the process, so a locale changed later is not noticed.
    static const int32_t day =
        FirstDayOfWeekFromPlatform(LocaleInfoString(QString(), LOCALE_IFIRSTDAYOFWEEK, QStringLiteral("0")).toInt());
    return day;
}

// ------------------------------------------------------------ resource strings

VELMIRA_CLASS_INFO(TqeProductResourceStrings, table) {}

TqeProductResourceStrings::TqeProductResourceStrings(const QString& name,
                                                     TqeAddResourceStringsProcedure initializeProc)
    : FName(name), FInitializeProc(std::move(initializeProc))
{
    // Runs in the constructor body, when the name and the empty list already exist, so the
    // procedure can call Add on this object.
    if (FInitializeProc)
        FInitializeProc(this);
}

TqeProductResourceStrings::~TqeProductResourceStrings()
{
    FInitializeProc = nullptr;
}

void TqeProductResourceStrings::Add(const QString& resStringName, TqeResourceString* resStringAddr)
{
    // Inserting at the lower bound keeps the list sorted, which the binary search in
    // GetIndexByName depends on. A repeated name goes in front of the earlier one and is then the
    // one found. Each insertion shifts later indices, so an index holds only until the next Add or
    // Clear. The address is stored, not owned, and must outlive the entry.
    const auto at = std::lower_bound(FResStringNames.begin(), FResStringNames.end(), resStringName,
                                     [](const TEntry& e, const QString& n) { return e.Name < n; });
    FResStringNames.insert(at, TEntry{resStringName, resStringAddr});
}

void TqeProductResourceStrings::Clear()
{
    FResStringNames.clear();
}

int32_t TqeProductResourceStrings::GetIndexByName(const QString& name) const
{
    const auto at = std::lower_bound(FResStringNames.begin(), FResStringNames.end(), name,
                                     [](const TEntry& e, const QString& n) { return e.Name < n; });
    // The lower bound is merely the first name not less than the one sought, so equality still has
    // to be tested.
    if (at == FResStringNames.end() || at->Name != name)
        return -1;
    return static_cast<int32_t>(at - FResStringNames.begin());
}

const TqeProductResourceStrings::TEntry& TqeProductResourceStrings::Entry(int32_t index) const
{
    if (index < 0 || index >= GetResStringsCount())
        throw EListError(QStringLiteral("TqeProductResourceStrings: índice %1 fora da lista").arg(index));
    return FResStringNames[size_t(index)];
}

QString TqeProductResourceStrings::GetNames(int32_t index) const
{
    return Entry(index).Name;
}

QString TqeProductResourceStrings::GetValues(int32_t index) const
{
    return Entry(index).Address->Current;
}

void TqeProductResourceStrings::Translate()
{
    // The handler is called here without a test; the repository's Translate makes that test first.
    // Calling this directly requires an assigned handler, since an empty std::function throws. The
    // handler must not add to or clear this product during the loop.
    TqeResourceStringsRepository* repository = qeResourceStringsRepository();
    for (const TEntry& entry : FResStringNames)
        repository->OnTranslateResString(entry.Name, entry.Address);
}

VELMIRA_CLASS_INFO(TqeResourceStringsRepository, table) {}

TqeResourceStringsRepository::~TqeResourceStringsRepository() = default;

void TqeResourceStringsRepository::RegisterProduct(const QString& productName,
                                                   TqeAddResourceStringsProcedure addStringsProc)
{
    // The product's procedure runs while it is being constructed, before the repository lists it.
    // Names are not checked for duplicates; look-ups by name find the earliest.
    FProducts.push_back(std::make_unique<TqeProductResourceStrings>(productName, std::move(addStringsProc)));
}

void TqeResourceStringsRepository::UnRegisterProduct(const QString& productName)
{
    const int32_t index = GetProductIndexByName(productName);
    // Erasing destroys the product, so pointers obtained from GetProducts become invalid and the
    // products after it move down one index.
    if (index >= 0)
        FProducts.erase(FProducts.begin() + index);
}

int32_t TqeResourceStringsRepository::GetProductIndexByName(const QString& name) const
{
    for (size_t i = 0; i < FProducts.size(); ++i)
        if (FProducts[i]->GetName() == name)
            return static_cast<int32_t>(i);
    return -1;
}

TqeProductResourceStrings* TqeResourceStringsRepository::GetProducts(int32_t index) const
{
    if (index < 0 || index >= GetProductsCount())
        throw EListError(QStringLiteral("TqeResourceStringsRepository: índice %1 fora da lista").arg(index));
    return FProducts[size_t(index)].get();
}

QString TqeResourceStringsRepository::GetOriginalValue(const QString& name) const
{
    for (const auto& product : FProducts) {
        const int32_t index = product->GetIndexByName(name);
        if (index >= 0)
            return product->GetValues(index);
    }
    return {};
}

void TqeResourceStringsRepository::Translate()
{
    if (!OnTranslateResString)
        return;
    for (const auto& product : FProducts)
        product->Translate();
}

void TqeResourceStringsRepository::AddListener(IqeLocalizerListener* listener)
{
    // A listener is held once however often it is added, so it is told once per change and one
    // RemoveListener is enough. The pointers are not owned: a listener has to remove itself before
    // it dies.
    if (std::find(FListeners.begin(), FListeners.end(), listener) == FListeners.end())
        FListeners.push_back(listener);
}

void TqeResourceStringsRepository::RemoveListener(IqeLocalizerListener* listener)
{
    std::erase(FListeners, listener);
}

// Walks a copy, so listeners may add or remove others while being told. One added during the round
// waits for the next.
void TqeResourceStringsRepository::NotifyListeners()
{
    // A listener that an earlier one removed (a control it freed) is not told.
    for (IqeLocalizerListener* listener : std::vector<IqeLocalizerListener*>(FListeners))
        if (std::find(FListeners.begin(), FListeners.end(), listener) != FListeners.end())
            listener->TranslationChanged();
}

TqeResourceStringsRepository* qeResourceStringsRepository()
{
    static TqeResourceStringsRepository repository;
    return &repository;
}

// ------------------------------------------------------------ units loader

namespace {
// Both flags belong to the file rather than to a loader object, so every loader reads and changes
// the same pair.
bool UnitsInitialized = false;
bool LibraryModule = false;
} // namespace

VELMIRA_CLASS_INFO(TqeUnitsLoader, table) {}

TqeUnitsLoader::~TqeUnitsLoader()
{
    Finalize();
}

void TqeUnitsLoader::AddUnit(TqeUnitProc initializeProc, TqeUnitProc finalizeProc)
{
    if (initializeProc) {
        if (LibraryModule) {
            // Queued procedures leave UnitsInitialized alone; Initialize sets it once they have
            // run.
            FInitializeList.push_back(initializeProc);
        } else {
            initializeProc();
            UnitsInitialized = true;
        }
    }
    // Registered after the initialisation has run. If that initialisation adds units of its own,
    // their finalisations stand earlier in the list and so run after this one.
    if (finalizeProc)
        FFinalizeList.push_back(finalizeProc);
}

void TqeUnitsLoader::RemoveUnit(TqeUnitProc finalizeProc)
{
    const auto at = std::find(FFinalizeList.begin(), FFinalizeList.end(), finalizeProc);
    if (at == FFinalizeList.end())
        return;
    // Taken out before the call, so a later Finalize does not run it again. Unlike Finalize, this
    // does not ask whether the units were initialised.
    FFinalizeList.erase(at);
    finalizeProc();
}

void TqeUnitsLoader::Initialize()
{
    // Emptying the queue first means no procedure runs twice, and one that calls AddUnit appends
    // to the fresh queue without disturbing this loop; what it queues waits for another
    // Initialize.
    const std::vector<TqeUnitProc> queued = std::exchange(FInitializeList, {});
    for (TqeUnitProc proc : queued)
        proc();
    UnitsInitialized = true;
}

void TqeUnitsLoader::Finalize()
{
    if (UnitsInitialized) {
        // A copy keeps the iterators valid if a finalisation changes the list. Registered as A, B,
        // C, they run C, B, A, so a unit goes before those it was registered after.
        const std::vector<TqeUnitProc> procs = FFinalizeList;
        for (auto it = procs.rbegin(); it != procs.rend(); ++it)
            (*it)();
    }
    // Resetting the flag and the list makes a second call harmless, such as the destructor's after
    // an explicit Finalize. Without a prior initialisation the list is dropped unrun.
    UnitsInitialized = false;
    FFinalizeList.clear();
}

TqeUnitsLoader* qeUnitsLoader()
{
    // Its destructor calls Finalize, so finalisations still pending run at process exit, during
    // the destruction of statics.
    static TqeUnitsLoader loader;
    return &loader;
}

bool qeUnitsInitialized()
{
    return UnitsInitialized;
}

bool qeIsLibraryModule()
{
    return LibraryModule;
}

void SetqeIsLibraryModule(bool value)
{
    // Affects later AddUnit calls only; procedures already queued stay queued until Initialize.
    LibraryModule = value;
}
