/*
 * Checks the look-and-feel core through small, self-contained cases: operating system flags,
 * bitmap pixel transfer, locale answers, the resource string repository, the units loader and
 * assignment between persistent objects. Most tests build their own objects, but the string test
 * reads the shared repository, and the loader tests share one call log and a global library-module
 * flag. The log has to be cleared before a loader test starts, and the flag put back after use,
 * for the tests to stay independent of their order.
 */
#include "lookandfeel/qaGeometry.h"
#include "lookandfeel/qaLibraryStrs.h"
#include "lookandfeel/qeCore.h"
#include "lookandfeel/qeCoreClasses.h"
#include "tests/lookandfeel/LookAndFeelTestTools.h"

#include <gtest/gtest.h>

using namespace LookAndFeelTest;

TEST(qeCore, FixedProfileIsWindows7)
{
    EXPECT_TRUE(OsNtFamily);
    EXPECT_TRUE(OsWindows2000Up);
    EXPECT_TRUE(OsWindowsXPUp);
    // OsWindowsVista holds together with OsWindows7, while OsWindowsXP below is false, so the
    // Vista flag alone does not tell Vista from 7.
    EXPECT_TRUE(OsWindowsVista);
    EXPECT_TRUE(OsWindowsVistaUp);
    EXPECT_TRUE(OsWindows7);
    EXPECT_FALSE(OsWin9xFamily);
    EXPECT_FALSE(OsWow64);
    EXPECT_FALSE(OsWindowsXP);
    EXPECT_FALSE(OsWindows2000OrXP);
}

TEST(qeCore, FlagsFollowTheVersionTable)
{
    // The Up flags accumulate with the version: 5.1 sets OsWindowsXPUp but not OsWindowsVistaUp,
    // and 5.0 stops at OsWindows2000Up. Version 4.90 with a leading 1 lands in the 9x family and
    // gets no NT flag.
    const TqeOsFlags xp = OsFlagsFor({2, 5, 1, false});
    EXPECT_TRUE(xp.OsWindowsXP && xp.OsWindowsXPUp && xp.OsWindows2000OrXP && !xp.OsWindowsVistaUp);
    const TqeOsFlags w2000 = OsFlagsFor({2, 5, 0, false});
    EXPECT_TRUE(w2000.OsWindows2000 && w2000.OsWindows2000Up && !w2000.OsWindowsXPUp);
    const TqeOsFlags me = OsFlagsFor({1, 4, 90, false});
    EXPECT_TRUE(me.OsWin9xFamily && me.OsWindowsMe && !me.OsNtFamily && !me.OsWindows2000Up);
}

TEST(qeCore, PixelOrderBottomUpOrTopDown)
{
    TBitmap bitmap;
    // Top-left red, top-right green, bottom-left blue, bottom-right white.
    SetPixels(&bitmap, 2, 2, {0x01FF0000, 0x0200FF00, 0x030000FF, 0x04FFFFFF});
    TRGBColors colors;
    ASSERT_TRUE(ReadBitmapPixels(&bitmap, colors, false));
    ASSERT_EQ(colors.size(), 4u);
    // TRGBQuad lists blue, green, red and then the top byte, so 0x030000FF reads as {255, 0, 0,
    // 3}.
    EXPECT_EQ(colors[0], (TRGBQuad{255, 0, 0, 3})); // bottom-left first
    EXPECT_EQ(colors[3], (TRGBQuad{0, 255, 0, 2}));
    ASSERT_TRUE(ReadBitmapPixels(&bitmap, colors, true));
    EXPECT_EQ(colors[0], (TRGBQuad{0, 0, 255, 1})); // top-left first

    // Written back bottom-up, read again top-down: the same picture.
    ReadBitmapPixels(&bitmap, colors, false);
    // In bottom-up order, index 0 is the bottom-left pixel and index 3 the top-right. Swapping
    // them moves green to (0, 1) and blue to (1, 0), which a write in the wrong row order would
    // not give.
    std::swap(colors[0], colors[3]);
    ASSERT_TRUE(WriteBitmapPixels(&bitmap, colors, false));
    EXPECT_EQ(PixelAt(&bitmap, 0, 1), 0x0200FF00u);
    EXPECT_EQ(PixelAt(&bitmap, 1, 0), 0x030000FFu);

    TBitmap empty;
    // The vector still holds four colours here, so the check after this one proves that a failed
    // read clears it.
    EXPECT_FALSE(ReadBitmapPixels(&empty, colors, true));
    EXPECT_TRUE(colors.empty());
    EXPECT_FALSE(WriteBitmapPixels(&empty, colors, true));
}

TEST(qeCore, PixelsOfFewerBitsReadWithoutAlpha)
{
    TBitmap bitmap;
    SetPixels(&bitmap, 1, 1, {0xFF102030});
    // The top byte 0xFF is lost with the change to 24 bits, so the fourth member reads as 0.
    bitmap.SetPixelFormat(pf24bit);
    TRGBColors colors;
    ASSERT_TRUE(ReadBitmapPixels(&bitmap, colors, true));
    EXPECT_EQ(colors[0], (TRGBQuad{0x30, 0x20, 0x10, 0}));
    EXPECT_FALSE(BitmapUsesAlpha(&bitmap));
    EXPECT_EQ(BitmapBitsPerPixel(&bitmap), 24);
}

TEST(qeCore, FirstDayOfWeekFromPlatformNumbering)
{
    // The platform counts from Monday as 0 and the result from Sunday as 0, so the value moves up
    // by one and 6 wraps to 0.
    EXPECT_EQ(FirstDayOfWeekFromPlatform(6), 0); // Sunday
    EXPECT_EQ(FirstDayOfWeekFromPlatform(0), 1); // Monday
    EXPECT_EQ(FirstDayOfWeekFromPlatform(5), 6); // Saturday
    EXPECT_EQ(LocaleInfoString(QStringLiteral("pt_BR"), LOCALE_IFIRSTDAYOFWEEK, QStringLiteral("0")),
              QStringLiteral("6"));
    // An unknown locale item returns the caller's default, the last argument.
    EXPECT_EQ(LocaleInfoString(QStringLiteral("pt_BR"), 0x7FFF, QStringLiteral("x")), QStringLiteral("x"));
}

TEST(qeCore, LibraryStringsUnderOrvandel)
{
    TqeResourceStringsRepository* repository = qeResourceStringsRepository();
    const int32_t index = repository->GetProductIndexByName(QStringLiteral("Orvandel"));
    ASSERT_GE(index, 0);
    EXPECT_EQ(repository->GetProducts(index)->GetResStringsCount(), 25);
    EXPECT_EQ(repository->GetOriginalValue(QStringLiteral("qaSDateToday")), QStringLiteral("today"));
    EXPECT_EQ(repository->GetOriginalValue(QStringLiteral("sqaLockedStateText")), QStringLiteral("Please wait..."));
    EXPECT_EQ(repository->GetOriginalValue(QStringLiteral("nothing")), QString());
    // Product names are matched with regard to case, and a miss gives -1.
    EXPECT_EQ(repository->GetProductIndexByName(QStringLiteral("orvandel")), -1);
}

TEST(qeCore, RepositoryProductsAndTranslation)
{
    TqeResourceStringsRepository repository;
    TqeResourceString first{QStringLiteral("one"), QStringLiteral("one")};
    TqeResourceString second{QStringLiteral("two"), QStringLiteral("two")};
    repository.RegisterProduct(QStringLiteral("P"), [&](TqeProductResourceStrings* p) {
        // Added as b, then a, yet a is found at index 0 below: the strings are kept in name order,
        // not in order of arrival.
        p->Add(QStringLiteral("b"), &second);
        p->Add(QStringLiteral("a"), &first);
    });
    // A repeated name is not merged; it makes a second product, and a null callback leaves that
    // one without strings.
    repository.RegisterProduct(QStringLiteral("P"), nullptr);
    EXPECT_EQ(repository.GetProductsCount(), 2);
    EXPECT_EQ(repository.GetProducts(0)->GetIndexByName(QStringLiteral("a")), 0);
    EXPECT_EQ(repository.GetProducts(0)->GetIndexByName(QStringLiteral("c")), -1);
    // Only one product goes per call, the filled one registered first; the empty one moves to
    // index 0.
    repository.UnRegisterProduct(QStringLiteral("P"));
    ASSERT_EQ(repository.GetProductsCount(), 1);
    EXPECT_EQ(repository.GetProducts(0)->GetResStringsCount(), 0);
    repository.UnRegisterProduct(QStringLiteral("absent"));
    EXPECT_EQ(repository.GetProductsCount(), 1);
}

namespace {
// The loader takes plain functions, which cannot capture a local, so they record into this shared
// log: positive for an initialisation, negative for a finalisation.
std::vector<int>& Calls()
{
    static std::vector<int> calls;
    return calls;
}
void Init1() { Calls().push_back(1); }
void Fin1() { Calls().push_back(-1); }
void Fin2() { Calls().push_back(-2); }
} // namespace

TEST(qeCore, UnitsLoaderRunsAndUndoes)
{
    Calls().clear();
    {
        TqeUnitsLoader loader;
        loader.AddUnit(Init1, Fin1);
        EXPECT_EQ(Calls(), std::vector<int>{1});
        loader.AddUnit(nullptr, Fin2);
        // Removing a unit runs its finalisation at once, hence the -2 before the loader is
        // destroyed. The null initialisation added nothing to the log.
        loader.RemoveUnit(Fin2);
        EXPECT_EQ(Calls(), (std::vector<int>{1, -2}));
        loader.AddUnit(nullptr, Fin2);
    }
    // Destroyed: the finalisations, last registered first.
    EXPECT_EQ(Calls(), (std::vector<int>{1, -2, -2, -1}));
}

TEST(qeCore, UnitsLoaderQueuesInALibraryModule)
{
    Calls().clear();
    // With this flag set, AddUnit only queues the initialisation, and Initialize runs the queue
    // and empties it.
    SetqeIsLibraryModule(true);
    {
        TqeUnitsLoader loader;
        loader.AddUnit(Init1, Fin1);
        EXPECT_TRUE(Calls().empty());
        EXPECT_EQ(loader.InitializeList().size(), 1u);
        loader.Initialize();
        EXPECT_EQ(Calls(), std::vector<int>{1});
        EXPECT_TRUE(loader.InitializeList().empty());
        loader.Finalize();
        EXPECT_EQ(Calls(), (std::vector<int>{1, -1}));
        loader.Finalize(); // not initialised any more: nothing
    }
    // The flag outlives the test, so leaving it set would make later loaders queue instead of run.
    SetqeIsLibraryModule(false);
    EXPECT_EQ(Calls(), (std::vector<int>{1, -1}));
}

namespace {
class TOwnedSample : public TqaOwnedPersistent {
    VELMIRA_CLASS(TOwnedSample, TqaOwnedPersistent)
public:
    using TqaOwnedPersistent::TqaOwnedPersistent;
    int Value = 0;

protected:
    // The cast is unchecked and relies on Assign passing on a source of this class; for a TqaRect,
    // Assign throws EConvertError.
    void DoAssign(TPersistent* source) override { Value = static_cast<TOwnedSample*>(source)->Value; }
};
} // namespace
VELMIRA_CLASS_INFO(TOwnedSample, table) {}

TEST(qeCoreClasses, AssignGoesThroughDoAssign)
{
    TOwnedSample a(nullptr), b(&a);
    a.Value = 7;
    b.Assign(&a);
    EXPECT_EQ(b.Value, 7);
    // The owner comes from the constructor and is not part of what is assigned: a has none, yet b
    // keeps a.
    EXPECT_EQ(b.GetOwner(), &a);
    TqaRect other;
    EXPECT_THROW(b.Assign(&other), EConvertError);
}
