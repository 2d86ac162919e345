#pragma once
// Process-wide services of the look-and-feel library: the platform flags
// worked out once at start, whole-bitmap pixel access in one 32-bit layout,
// locale look-ups, the repository of the library's localizable strings by
// product, and the loader that runs the initialisations and finalisations of
// the units that register with it.

#include "platform/core/Classes.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Exceptions.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

VELMIRA_EXCEPTION(EqeException, Exception);

// The platform the flags describe: the family (1 for the Windows 9x family,
// 2 for the NT family), the version, and whether a 32-bit process runs
// under WOW64.
struct TqeOsVersion {
    int32_t Platform = 0;
    int32_t Major = 0;
    int32_t Minor = 0;
    bool Wow64 = false;
};
// The profile every version test of the program answers by (OSVersion);
// no 32-bit process runs here under WOW64.
TqeOsVersion qeCurrentOsVersion();

struct TqeOsFlags {
    bool OsWin9xFamily = false;
    bool OsWindows95 = false;
    bool OsWindows98 = false;
    bool OsWindowsMe = false;
    bool OsNtFamily = false;
    bool OsWindows2000 = false;
    bool OsWindows2000Up = false;
    bool OsWindowsXP = false;
    bool OsWindowsXPUp = false;
    bool OsWindows2000OrXP = false;
    bool OsWindowsVista = false;
    bool OsWindowsVistaUp = false;
    bool OsWindows7 = false;
    bool OsWow64 = false;
};
TqeOsFlags OsFlagsFor(const TqeOsVersion& version);

extern const bool OsWin9xFamily;
extern const bool OsWindows95;
extern const bool OsWindows98;
extern const bool OsWindowsMe;
extern const bool OsNtFamily;
extern const bool OsWindows2000;
extern const bool OsWindows2000Up;
extern const bool OsWindowsXP;
extern const bool OsWindowsXPUp;
extern const bool OsWindows2000OrXP;
extern const bool OsWindowsVista;
extern const bool OsWindowsVistaUp;
extern const bool OsWindows7;
extern const bool OsWow64;

// ------------------------------------------------------------ pixels

// 32-bit pixels, bytes blue, green, red, alpha.
using TRGBColors = std::vector<TRGBQuad>;

// The colour resolved to RGB (system colours to their current value) as
// blue, green, red and the reserved byte given.
TRGBQuad ColorToQuad(TColor color, uint8_t reserved = 0);
// 1, 4, 8, 16 (pf15bit and pf16bit), 24 or 32; pfDevice and pfCustom count
// as the 32 bits of this platform's drawing surfaces.
int BitmapBitsPerPixel(TBitmap* bitmap);
// Sizes colors to width x height and reads every pixel as 32 bits; row 0 is
// the top row when topDown, else the bottom row. Bitmaps with fewer than 32
// bits read with alpha 0. False (and no pixels) for an empty bitmap.
bool ReadBitmapPixels(TBitmap* bitmap, TRGBColors& colors, bool topDown);
// Writes the pixels back in the same layout; a bitmap of fewer bits keeps
// its format and drops the alpha. False for an empty bitmap or a size that
// does not match.
bool WriteBitmapPixels(TBitmap* bitmap, const TRGBColors& colors, bool topDown);
// More than 31 bits per pixel and some pixel with a non-zero alpha byte.
bool BitmapUsesAlpha(TBitmap* bitmap);

using TNotifyEvent = std::function<void(TObject*)>;
// Calls the event with the sender when one is assigned.
void FireNotifyEvent(const TNotifyEvent& event, TObject* sender);

// ------------------------------------------------------------ locale

constexpr int32_t LOCALE_IFIRSTDAYOFWEEK = 0x100C;
// The locale item (for the locale named, "" for the thread's) without its
// terminating zero; defaultValue when the locale has no such item.
QString LocaleInfoString(const QString& locale, int32_t type, const QString& defaultValue);
// The first day of the week of the thread's locale at start, 0 = Sunday ...
// 6 = Saturday.
int32_t qeFirstDayOfWeek();
// The platform numbering (0 = Monday ... 6 = Sunday) in ours.
int32_t FirstDayOfWeekFromPlatform(int32_t platformDay);

// ------------------------------------------------------------ resource strings

// A resource string: its name's text as the program was built, and the text
// a translation put in its place.
struct TqeResourceString {
    QString Original;
    QString Current;
};

class TqeProductResourceStrings;
using TqeAddResourceStringsProcedure = std::function<void(TqeProductResourceStrings* product)>;

class TqeProductResourceStrings : public TObject {
    VELMIRA_CLASS(TqeProductResourceStrings, TObject)

public:
    // Calls initializeProc at once (when given), which adds the strings.
    TqeProductResourceStrings(const QString& name, TqeAddResourceStringsProcedure initializeProc);
    ~TqeProductResourceStrings() override;

    const QString& GetName() const { return FName; }
    int32_t GetResStringsCount() const { return static_cast<int32_t>(FResStringNames.size()); }
    void Add(const QString& resStringName, TqeResourceString* resStringAddr);
    void Clear();
    // The index in the name-sorted list, -1 when absent.
    int32_t GetIndexByName(const QString& name) const;
    QString GetNames(int32_t index) const;
    QString GetValues(int32_t index) const;
    // Hands every string, in index order, to the repository's translator.
    void Translate();

private:
    struct TEntry {
        QString Name;
        TqeResourceString* Address = nullptr;
    };
    const TEntry& Entry(int32_t index) const;

    QString FName;
    TqeAddResourceStringsProcedure FInitializeProc;
    std::vector<TEntry> FResStringNames;
};

// Told that translations changed.
class IqeLocalizerListener {
public:
    virtual ~IqeLocalizerListener() = default;
    virtual void TranslationChanged() = 0;
};

using TqeLocalizationTranslateResStringEvent =
    std::function<void(const QString& resStringName, TqeResourceString* resString)>;

class TqeResourceStringsRepository : public TObject {
    VELMIRA_CLASS(TqeResourceStringsRepository, TObject)

public:
    TqeResourceStringsRepository() = default;
    ~TqeResourceStringsRepository() override;

    void RegisterProduct(const QString& productName, TqeAddResourceStringsProcedure addStringsProc);
    // Removes the first product of that exact name; nothing when absent.
    void UnRegisterProduct(const QString& productName);
    // Case-sensitive; -1 when absent.
    int32_t GetProductIndexByName(const QString& name) const;
    TqeProductResourceStrings* GetProducts(int32_t index) const;
    int32_t GetProductsCount() const { return static_cast<int32_t>(FProducts.size()); }
    // The text of the first product, in registration order, that has the
    // name; empty when none has.
    QString GetOriginalValue(const QString& name) const;
    // Nothing without OnTranslateResString; else every product in order.
    void Translate();
    void AddListener(IqeLocalizerListener* listener);
    void RemoveListener(IqeLocalizerListener* listener);
    void NotifyListeners();

    TqeLocalizationTranslateResStringEvent OnTranslateResString;

private:
    std::vector<IqeLocalizerListener*> FListeners;
    std::vector<std::unique_ptr<TqeProductResourceStrings>> FProducts;
};

// The one repository of the process, made on first request.
TqeResourceStringsRepository* qeResourceStringsRepository();

// ------------------------------------------------------------ units loader

using TqeUnitProc = void (*)();

class TqeUnitsLoader : public TObject {
    VELMIRA_CLASS(TqeUnitsLoader, TObject)

public:
    TqeUnitsLoader() = default;
    ~TqeUnitsLoader() override;

    // In an executable the initialisation runs at once; in a library module
    // it waits in the queue for Initialize. Null procedures are ignored.
    void AddUnit(TqeUnitProc initializeProc, TqeUnitProc finalizeProc);
    // Takes the finalisation out of the list and, when it was there, runs it.
    void RemoveUnit(TqeUnitProc finalizeProc);
    void Initialize();
    // When initialised: the finalisations, last registered first.
    void Finalize();

    const std::vector<TqeUnitProc>& FinalizeList() const { return FFinalizeList; }
    const std::vector<TqeUnitProc>& InitializeList() const { return FInitializeList; }

private:
    std::vector<TqeUnitProc> FFinalizeList;
    std::vector<TqeUnitProc> FInitializeList;
};

// The one loader of the process, made on first request.
TqeUnitsLoader* qeUnitsLoader();
// Whether registered initialisations have run.
bool qeUnitsInitialized();
// Whether the process runs as a library module that is not a package: this
// program is an executable; tests switch it on to run the queued road.
bool qeIsLibraryModule();
void SetqeIsLibraryModule(bool value);
