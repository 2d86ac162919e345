// The page files of an image export replace an earlier export's set as one:
// each page waits beside the file its name stands for, under a name the
// folder takes, locked until the set is in; the set goes in whole or not at
// all; a killed export's leftovers go with the next export of the set; and
// OnSaveImage hears of a page once its file is there.

#include "TextExportTestSupport.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "report/export/ppImageDevice.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppFileDeviceUtils.h"
#include "report/foundation/ppPrinterSetup.h"
#include "tests/support/EffectiveUser.h"
#include "tests/support/FileMount.h"
#include "tests/support/OtherFileSystem.h"
#include "tests/support/RenameHook.h"
#include "tests/support/StoppedLockHolder.h"
#include "tests/support/TestAlone.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int32_t PageCount = 5;

// Small pages, each with a box of its own colour; the big page's paper is
// nine times the others'.
TTestPages Pages(int32_t aBigPage = 0, int32_t aCount = PageCount)
{
    TTestPages pages;
    for (int32_t p = 1; p <= aCount; ++p) {
        TppPage& page = pages.NewPage(p == aCount);
        TppPrinterSetup& setup = *page.GetPrinterSetup();
        setup.SetUnits(utMMThousandths);
        setup.SetPaperWidth(p == aBigPage ? 120000 : 40000);
        setup.SetPaperHeight(p == aBigPage ? 90000 : 30000);
        auto* box = new TppDrawShape(nullptr);
        box->SetLeft(5000);
        box->SetTop(5000);
        box->SetWidth(20000);
        box->SetHeight(10000 + p * 2000);
        box->GetBrush()->SetColor(0x00102030 * p);
        box->SetShapeType(stRectangle);
        box->SetPage(&page);
    }
    return pages;
}

QString PageName(const QString& aFolder, int32_t aPage, const QString& aStem = u"Proposta"_qs)
{
    return aFolder + u"/%1_%2.bmp"_qs.arg(aStem).arg(aPage);
}

QByteArray EarlierPage(int32_t aPage) { return "earlier page " + QByteArray::number(aPage); }

void WriteBytes(const QString& aFileName, const QByteArray& aBytes)
{
    QFile file(aFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << aFileName.toStdString();
    file.write(aBytes);
}

QByteArray ReadBytes(const QString& aFileName)
{
    QFile file(aFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The pages of an earlier export of the set.
void WriteEarlierSet(const QString& aFolder, const QString& aStem = u"Proposta"_qs)
{
    for (int32_t p = 1; p <= PageCount; ++p)
        WriteBytes(PageName(aFolder, p, aStem), EarlierPage(p));
}

// The names in the folder a save hides: what a waiting or crashed export
// leaves.
QStringList HiddenFiles(const QString& aFolder)
{
    return QDir(aFolder).entryList(QDir::Hidden | QDir::Files | QDir::System | QDir::NoDotAndDotDot)
        .filter(QRegularExpression(u"^\\."_qs));
}

// The folder's files but those a save hides, with their bytes.
std::map<QString, QByteArray> ShownFiles(const QString& aFolder)
{
    std::map<QString, QByteArray> files = FolderFiles(aFolder);
    std::erase_if(files, [](const auto& aFile) { return aFile.first.startsWith(u'.'); });
    return files;
}

// Each page of the set is a new picture, and nothing else waits beside it.
void ExpectNewSet(const QString& aFolder, const QString& aStem = u"Proposta"_qs)
{
    for (int32_t p = 1; p <= PageCount; ++p)
        EXPECT_TRUE(ReadBytes(PageName(aFolder, p, aStem)).startsWith("BM")) << "page " << p;
    EXPECT_EQ(HiddenFiles(aFolder), QStringList());
}

void ExportSet(TppImageDevice& aDevice, const QString& aFolder, const TTestPages& aPages,
               const QString& aStem = u"Proposta"_qs)
{
    Export(aDevice, aFolder + u'/' + aStem + u".bmp"_qs, aPages.Pages());
}

// Runs aDuring when the device starts the page.
void AtPage(TppImageDevice& aDevice, int32_t aPage, std::function<void()> aDuring)
{
    aDevice.OnAssignFileName = [&aDevice, aPage, aDuring](TObject*) {
        if (aDevice.GetImageFileName().endsWith(u"_%1.bmp"_qs.arg(aPage)))
            aDuring();
    };
}

// A folder anyone may write into, as the earlier set's owner needs it.
struct TOpenFolder {
    QTemporaryDir Dir;
    TOpenFolder() { ::chmod(QFile::encodeName(Dir.path()).constData(), 0777); }
    QString Path() const { return Dir.path(); }
};

}  // namespace

// A name a plain write takes is taken by the page set too: a page name
// that is a link into another file system (the page goes to the link's
// target, the link stays), and a base name of 240 bytes (the hidden names
// are cut to the folder's limit).
TEST(ppImagePageSet, PageNamesAPlainWriteTakesAreTaken)
{
    const TTestPages pages = Pages();
    QString longStem;
    while (QFile::encodeName(longStem).size() < 234)
        longStem += u"Cotação"_qs;
    longStem += u"ab"_qs;
    ASSERT_EQ(QFile::encodeName(longStem + u".bmp"_qs).size(), 240);
    {
        SCOPED_TRACE("a 240-byte name");
        QTemporaryDir folder;
        WriteEarlierSet(folder.path(), longStem);
        TppBMPDevice device(nullptr);
        EXPECT_NO_THROW(ExportSet(device, folder.path(), pages, longStem));
        ExpectNewSet(folder.path(), longStem);
    }
    SCOPED_TRACE("a link into another file system");
    QTemporaryDir folder;
    const TOtherFileSystem other(folder.path());
    if (!other.Holds())
        GTEST_SKIP() << "no second file system to link into";
    WriteEarlierSet(folder.path());
    const QString linked = other.FilePath(u"pagina3.bmp"_qs);
    WriteBytes(linked, EarlierPage(3));
    QFile::remove(PageName(folder.path(), 3));
    ASSERT_TRUE(QFile::link(linked, PageName(folder.path(), 3)));
    TppBMPDevice device(nullptr);
    EXPECT_NO_THROW(ExportSet(device, folder.path(), pages));
    ExpectNewSet(folder.path());
    EXPECT_TRUE(QFileInfo(PageName(folder.path(), 3)).isSymLink());
    EXPECT_EQ(QDir(other.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"pagina3.bmp"_qs});
}

// What would stop a page's file is found before any page is replaced, also
// what comes about while the export runs; a rename that still fails puts
// back the pages already replaced. The folder then holds the earlier set,
// nothing waits beside it, and OnSaveImage heard of no page.
TEST(ppImagePageSet, ASetThatCannotGoInWholeLeavesTheEarlierSet)
{
    const TTestPages pages = Pages();
    const bool root = ::geteuid() == 0;
    const struct {
        const char* Name;
        // Before the export, and when it starts page 4 (page 2 waits then).
        std::function<void(const QString& aFolder)> Before, During;
        // Root runs the export as the earlier set's owner, another user,
        // whom a file's permissions stop.
        bool AsNobody = false;
    } cases[] = {
        {"a folder at page 2's name made while the export runs", nullptr,
         [](const QString& aFolder) {
             QFile::remove(PageName(aFolder, 2));
             QDir().mkdir(PageName(aFolder, 2));
         }},
        {"page 2 a file the user may not write",
         [](const QString& aFolder) { ::chmod(QFile::encodeName(PageName(aFolder, 2)).constData(), 0444); }, nullptr,
         true},
        {"page 2 made a file the user may not write while the export runs", nullptr,
         [](const QString& aFolder) { ::chmod(QFile::encodeName(PageName(aFolder, 2)).constData(), 0444); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TOpenFolder folder;
        WriteEarlierSet(folder.Path());
        std::unique_ptr<TEffectiveUser> nobody;
        if (c.AsNobody && root) {
            for (int32_t p = 1; p <= PageCount; ++p)
                ASSERT_EQ(::chown(QFile::encodeName(PageName(folder.Path(), p)).constData(), Nobody, Nobody), 0);
            nobody = std::make_unique<TEffectiveUser>(Nobody, Nobody);
            ASSERT_TRUE(nobody->Holds());
        }
        if (c.Before)
            c.Before(folder.Path());
        auto before = ShownFiles(folder.Path());
        QStringList heard;
        {
            TppBMPDevice device(nullptr);
            device.OnSaveImage = [&heard](TObject*, const QString& aName) { heard << aName; };
            if (c.During)
                AtPage(device, 4, [&] {
                    c.During(folder.Path());
                    before = ShownFiles(folder.Path());
                });
            try {
                ExportSet(device, folder.Path(), pages);
                ADD_FAILURE() << "the export went in";
            } catch (const Exception& e) {
                EXPECT_TRUE(e.Message().contains(u"Proposta_2.bmp"_qs)) << e.Message().toStdString();
            }
        }
        nobody.reset();
        EXPECT_EQ(ShownFiles(folder.Path()), before);
        EXPECT_EQ(HiddenFiles(folder.Path()), QStringList());
        EXPECT_EQ(heard, QStringList());
    }
}

// Two ways past what a check before the first rename sees: a link into
// another file system made at a waiting page's name, which the rename
// cannot follow, and a file mounted over a page's name, which no rename
// may replace.
TEST(ppImagePageSet, APageThatCannotTakeItsNameAtTheCommitLeavesTheEarlierSet)
{
    const TTestPages pages = Pages();
    {
        SCOPED_TRACE("a link into another file system made while the export runs");
        QTemporaryDir folder;
        const TOtherFileSystem other(folder.path());
        if (other.Holds()) {
            WriteEarlierSet(folder.path());
            const QString linked = other.FilePath(u"pagina2.bmp"_qs);
            WriteBytes(linked, EarlierPage(2));
            TppBMPDevice device(nullptr);
            AtPage(device, 4, [&] {
                QFile::remove(PageName(folder.path(), 2));
                QFile::link(linked, PageName(folder.path(), 2));
            });
            EXPECT_THROW(ExportSet(device, folder.path(), pages), Exception);
            for (int32_t p = 1; p <= PageCount; ++p)
                EXPECT_EQ(ReadBytes(PageName(folder.path(), p)), EarlierPage(p)) << "page " << p;
            EXPECT_TRUE(QFileInfo(PageName(folder.path(), 2)).isSymLink());
            EXPECT_EQ(HiddenFiles(folder.path()), QStringList());
            EXPECT_EQ(QDir(other.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"pagina2.bmp"_qs});
        }
    }
    SCOPED_TRACE("a file mounted over page 2's name");
    QTemporaryDir folder;
    WriteEarlierSet(folder.path());
    QTemporaryDir elsewhere;
    const QString mounted = elsewhere.filePath(u"montado.bmp"_qs);
    WriteBytes(mounted, EarlierPage(2));
    auto before = FolderFiles(folder.path());
    {
        const TFileMount mount(mounted, PageName(folder.path(), 2));
        if (!mount.Holds())
            GTEST_SKIP() << "only root may mount a file over a name";
        TppBMPDevice device(nullptr);
        EXPECT_THROW(ExportSet(device, folder.path(), pages), Exception);
    }
    EXPECT_EQ(FolderFiles(folder.path()), before);
    EXPECT_EQ(HiddenFiles(folder.path()), QStringList());
}

// An export killed while it writes its third page leaves the earlier set
// whole and its waiting pages behind; the next export of the set removes
// them.
TEST(ppImagePageSet, TheNextExportRemovesWhatAKilledExportLeft)
{
    const char* killed = "VELMIRA_KILLED_IMAGE_EXPORT";
    if (qEnvironmentVariableIsSet(killed)) {
        // The third page is the big one: the file-size limit ends this
        // program in the middle of its write.
        const TTestPages pages = Pages(3);
        struct rlimit limit {200 * 1024, 200 * 1024};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        std::signal(SIGXFSZ, SIG_DFL);
        TppBMPDevice device(nullptr);
        ExportSet(device, qEnvironmentVariable(killed), pages);
        return;
    }
    QTemporaryDir folder;
    WriteEarlierSet(folder.path());
    const std::unique_ptr<QProcess> program =
        StartTestAlone(u"ppImagePageSet.TheNextExportRemovesWhatAKilledExportLeft"_qs, killed, folder.path());
    ASSERT_TRUE(program->waitForFinished(120000));
    ASSERT_EQ(program->exitStatus(), QProcess::CrashExit) << program->readAll().toStdString();
    for (int32_t p = 1; p <= PageCount; ++p)
        EXPECT_EQ(ReadBytes(PageName(folder.path(), p)), EarlierPage(p)) << "page " << p;
    EXPECT_GE(HiddenFiles(folder.path()).size(), 2);
    TppBMPDevice device(nullptr);
    ExportSet(device, folder.path(), Pages(3));
    ExpectNewSet(folder.path());
    EXPECT_EQ(FolderFiles(folder.path()).size(), size_t(PageCount));
}

// Another program saving a page's name, then exporting the same set,
// while this export's pages wait sweeps none of them: the waiting pages
// are held, and this export's set goes in after the other's.
TEST(ppImagePageSet, AnotherProgramsSavesLeaveTheWaitingPagesAlone)
{
    const char* other = "VELMIRA_OTHER_IMAGE_EXPORT";
    if (qEnvironmentVariableIsSet(other)) {
        const QString folder = qEnvironmentVariable(other);
        WriteFileAtomically(PageName(folder, 2), "saved by another program");
        TppBMPDevice device(nullptr);
        device.SetScale(0.5);
        ExportSet(device, folder, Pages());
        return;
    }
    QTemporaryDir folder;
    WriteEarlierSet(folder.path());
    TppBMPDevice device(nullptr);
    AtPage(device, 4, [&] {
        const std::unique_ptr<QProcess> program =
            StartTestAlone(u"ppImagePageSet.AnotherProgramsSavesLeaveTheWaitingPagesAlone"_qs, other, folder.path());
        EXPECT_TRUE(PassedAlone(*program));
    });
    EXPECT_NO_THROW(ExportSet(device, folder.path(), Pages()));
    ExpectNewSet(folder.path());
    TppBMPDevice alone(nullptr);
    QTemporaryDir reference;
    ExportSet(alone, reference.path(), Pages());
    for (int32_t p = 1; p <= PageCount; ++p)
        EXPECT_EQ(ReadBytes(PageName(folder.path(), p)), ReadBytes(PageName(reference.path(), p))) << "page " << p;
}

// OnSaveImage hears of each page once its file holds the new picture, in
// page order.
TEST(ppImagePageSet, OnSaveImageHearsOfAPageOnceItsFileIsThere)
{
    QTemporaryDir folder;
    WriteEarlierSet(folder.path());
    QStringList heard;
    TppBMPDevice device(nullptr);
    device.OnSaveImage = [&heard](TObject*, const QString& aName) {
        heard << aName;
        EXPECT_TRUE(ReadBytes(aName).startsWith("BM")) << aName.toStdString();
    };
    ExportSet(device, folder.path(), Pages());
    QStringList expected;
    for (int32_t p = 1; p <= PageCount; ++p)
        expected << PageName(folder.path(), p);
    EXPECT_EQ(heard, expected);
}

// An export killed when it starts its last page leaves the pages it wrote
// waiting; a shorter export of the set removes every one of them, also
// those beyond its own count, and leaves the set it replaces whole.
TEST(ppImagePageSet, AShorterExportRemovesEveryPageAKilledExportLeft)
{
    const char* killed = "VELMIRA_KILLED_LONG_EXPORT";
    if (qEnvironmentVariableIsSet(killed)) {
        TppBMPDevice device(nullptr);
        AtPage(device, PageCount, [] { std::raise(SIGKILL); });
        ExportSet(device, qEnvironmentVariable(killed), Pages());
        return;
    }
    QTemporaryDir folder;
    WriteEarlierSet(folder.path());
    const std::unique_ptr<QProcess> program =
        StartTestAlone(u"ppImagePageSet.AShorterExportRemovesEveryPageAKilledExportLeft"_qs, killed, folder.path());
    ASSERT_TRUE(program->waitForFinished(120000));
    ASSERT_EQ(program->exitStatus(), QProcess::CrashExit) << program->readAll().toStdString();
    ASSERT_GE(HiddenFiles(folder.path()).size(), PageCount - 1);
    TppBMPDevice device(nullptr);
    ExportSet(device, folder.path(), Pages(0, 2));
    EXPECT_EQ(HiddenFiles(folder.path()), QStringList());
    for (int32_t p = 1; p <= PageCount; ++p)
        EXPECT_EQ(ReadBytes(PageName(folder.path(), p)).startsWith("BM"), p <= 2) << "page " << p;
}

// The commit meets what came about after its check, at the moment a page
// takes its name: a folder made at a page's name is refused, never moved
// aside, and the earlier set stays; a page whose rename fails puts back
// the pages already replaced, whatever another writer's sweep or another
// program's lock on an old page does meanwhile; where a page cannot be put
// back, the failure names it and where its old file waits, which stays.
TEST(ppImagePageSet, TheCommitRefusesWhatIsNoPlainFileAndNamesWhatItCannotPutBack)
{
    const TTestPages pages = Pages();
    const struct {
        const char* Name;
        // When page 2, then page 3, is about to take its name; each answers
        // whether the rename may go on.
        std::function<bool(const QString& aFolder)> AtPage2, AtPage3;
        // Whether page 1's old file may go back.
        bool PutBackPage1 = true;
    } cases[] = {
        {"a folder made at page 3's name",
         [](const QString& aFolder) {
             QFile::remove(PageName(aFolder, 3));
             return QDir().mkdir(PageName(aFolder, 3)) &&
                    QFile(PageName(aFolder, 3) + u"/mine.txt"_qs).open(QIODevice::WriteOnly);
         },
         nullptr},
        {"page 3's rename fails after another writer swept page 2's name", nullptr,
         [](const QString& aFolder) {
             const TFileReplacement other(PageName(aFolder, 2));
             return false;
         }},
        {"page 3's rename fails and page 1 cannot go back", nullptr, [](const QString&) { return false; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TOpenFolder folder;
        WriteEarlierSet(folder.Path());
        // Another program locks page 2's old file, and lets go before page
        // 3 takes its name.
        auto holder = std::make_unique<TStoppedLockHolder>(PageName(folder.Path(), 2));
        ASSERT_TRUE(holder->Holds());
        const QString page1 = PageName(folder.Path(), 1);
        auto before = ShownFiles(folder.Path());
        QString failure;
        bool page3Failed = false;
        QSet<QString> placing;
        {
            TppBMPDevice device(nullptr);
            const TRenameHook hook([&](const QString&, const QString& aTo) {
                // A page's first rename takes its name; a later one puts
                // its old file back.
                const bool first = !placing.contains(aTo);
                placing.insert(aTo);
                for (const int32_t p : {2, 3}) {
                    const auto& at = p == 2 ? c.AtPage2 : c.AtPage3;
                    if (aTo != PageName(folder.Path(), p) || !first)
                        continue;
                    if (p == 3)
                        holder.reset();
                    const bool goOn = !at || at(folder.Path());
                    // Page 1 has its new picture by then: the earlier one
                    // is what the folder is to hold again.
                    if (p == 2) {
                        before = ShownFiles(folder.Path());
                        before[u"Proposta_1.bmp"_qs] = EarlierPage(1);
                    }
                    page3Failed = p == 3 && !goOn;
                    return goOn;
                }
                return aTo != page1 || !page3Failed || c.PutBackPage1;
            });
            try {
                ExportSet(device, folder.Path(), pages);
                ADD_FAILURE() << "the export went in";
            } catch (const Exception& e) {
                failure = e.Message();
            }
        }
        EXPECT_TRUE(failure.contains(u"Proposta_3.bmp"_qs)) << failure.toStdString();
        if (c.PutBackPage1) {
            EXPECT_EQ(ShownFiles(folder.Path()), before);
            EXPECT_EQ(ReadBytes(PageName(folder.Path(), 2)), EarlierPage(2));
            EXPECT_EQ(HiddenFiles(folder.Path()), QStringList());
            continue;
        }
        // Page 1 holds the new picture, its old file waits where the
        // failure says; every other page is the earlier one.
        const QStringList hidden = HiddenFiles(folder.Path());
        ASSERT_EQ(hidden.size(), 1) << hidden.join(u' ').toStdString();
        EXPECT_TRUE(failure.contains(page1)) << failure.toStdString();
        EXPECT_TRUE(failure.contains(folder.Path() + u'/' + hidden[0])) << failure.toStdString();
        EXPECT_EQ(ReadBytes(folder.Path() + u'/' + hidden[0]), EarlierPage(1));
        EXPECT_TRUE(ReadBytes(page1).startsWith("BM"));
        for (int32_t p = 2; p <= PageCount; ++p)
            EXPECT_EQ(ReadBytes(PageName(folder.Path(), p)), EarlierPage(p)) << "page " << p;
    }
}

// A set of more files than the process may hold open goes in over an
// earlier set of as many, and the limit of open files stays as it was.
TEST(ppImagePageSet, ASetOfMoreFilesThanTheOpenFileLimitGoesIn)
{
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit low = saved;
    low.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    QTemporaryDir folder;
    constexpr int Files = 1100;
    auto name = [&folder](int i) { return folder.filePath(u"%1.htm"_qs.arg(i, 4, 10, QChar(u'0'))); };
    for (int i = 1; i <= Files; ++i)
        WriteBytes(name(i), "earlier");
    struct rlimit after {};
    {
        TppStagedFiles staged;
        for (int i = 1; i <= Files; ++i)
            staged.Write(name(i), QByteArray::number(i));
        EXPECT_NO_THROW(staged.Commit());
        EXPECT_EQ(staged.LastCommitted().size(), Files);
        ::getrlimit(RLIMIT_NOFILE, &after);
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(after.rlim_cur, low.rlim_cur);
    const QStringList names = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(names.size(), Files);
    EXPECT_EQ(ReadBytes(name(Files)), QByteArray::number(Files));
}
