// The temporary files the exports keep while they run (the archive's page
// file, the rich-text body, the spreadsheet's worksheet streams, the
// workbook's pictures, the PDF's pictures buffered in files, the page store
// the preview and the printer read)
// are the run's own: held while it lives, so that a
// run killed with them left has them removed by the next file of the kind
// made in that folder, while a live run's stay.

#include "TextExportTestSupport.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "report/export/ppArchiveDevice.h"
#include "report/export/ppOmlPackage.h"
#include "report/export/ppRTFDevice.h"
#include "report/export/ppXLSWriter.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPDFSettings.h"
#include "report/foundation/ppUtils.h"
#include "report/foundation/ppZLibCompressor.h"
#include "report/pdf/ppPDFXObject.h"
#include "report/preview/ppPageCacheFile.h"
#include "tests/support/EffectiveUser.h"
#include "tests/support/HeldFile.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestAlone.h"
#include "tests/support/TestOutput.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <functional>

namespace {

struct TRichText {
    TppRTFSettings Settings;
    TppRTFDevice Device{nullptr};
    TTestPages Pages;
};

struct TWorkbook {
    TppOmlPackage Package;
    TppSmlMedia Media{Package};
};

struct TPageStore {
    TTestPages Pages;
    std::unique_ptr<TppPageCacheFile> Store = TppPageCacheFile::CreateTemp(ppGetTempPath());
};

// A picture of a PDF whose pictures are buffered in files.
class TFormXObject : public TppPDFXObject {
public:
    using TppPDFXObject::TppPDFXObject;

protected:
    QByteArray DictionaryLines() override { return "/Subtype /Form\r\n/BBox [0 0 1 1]\r\n"; }
    QByteArray RawData() override { return "0 0 1 1 re f"; }
};

struct TPdfPicture {
    TppZLibCompressor Compressor;
    TMemoryStream Output;
    TFormXObject Picture{Compressor};
};

// Each kind of temporary file by its prefix, and what makes one and holds
// it while it lives.
const struct {
    const char* Prefix;
    std::function<std::shared_ptr<void>()> Make;
} Kinds[] = {
    {"arc",
     [] {
         auto device = std::make_shared<TppArchiveDevice>(nullptr);
         device->SetFileName(TestOutput::FilePath(u"run-temp.raf"_qs));
         device->StartJob();
         return std::shared_ptr<void>(device);
     }},
    {"rtf",
     [] {
         auto rich = std::make_shared<TRichText>();
         rich->Settings.SetCacheToFile(true);
         rich->Device.SetRTFSettings(&rich->Settings);
         rich->Device.SetFileName(TestOutput::FilePath(u"run-temp.rtf"_qs));
         rich->Device.StartJob();
         rich->Pages.NewPage(false);
         rich->Device.ReceivePage(&rich->Pages.Last());
         return std::shared_ptr<void>(rich);
     }},
    {"xls", [] { return std::shared_ptr<void>(std::make_shared<TppXLSTempStream>(true)); }},
    {"mdi", [] { return std::shared_ptr<void>(std::make_shared<TWorkbook>()); }},
    {"rsp",
     [] {
         auto store = std::make_shared<TPageStore>();
         store->Store->AddPage(&store->Pages.NewPage(true));
         return std::shared_ptr<void>(store);
     }},
    {"pdf",
     [] {
         auto pdf = std::make_shared<TPdfPicture>();
         pdf->Picture.GetPDFSettings()->SetCacheImages(false);
         pdf->Picture.Write(&pdf->Output, 1);
         return std::shared_ptr<void>(pdf);
     }},
};

// The files of the kind in the program's own folder of the temporary folder.
QStringList KindFiles(const QString& aFolder, const char* aPrefix)
{
    return QDir(HeldTempFolder(aFolder)).entryList({QLatin1String(aPrefix) + u"*.tmp"_qs}, QDir::Files, QDir::Name);
}

}  // namespace

TEST(ppRunTempFiles, AKilledRunsFilesGoWithTheNextOfTheirKindAndALiveRunsStay)
{
    const char* killed = "VELMIRA_KILLED_EXPORT_TEMP_FILES";
    if (qEnvironmentVariableIsSet(killed)) {
        std::vector<std::shared_ptr<void>> held;
        for (const auto& kind : Kinds)
            held.push_back(kind.Make());
        std::raise(SIGKILL);
    }
    const TestOutput::TOwnTempFolder temp;
    std::vector<std::shared_ptr<void>> live;
    std::map<const char*, QStringList> kept;
    for (const auto& kind : Kinds) {
        SCOPED_TRACE(kind.Prefix);
        live.push_back(kind.Make());
        kept[kind.Prefix] = KindFiles(temp.Path(), kind.Prefix);
        ASSERT_FALSE(kept[kind.Prefix].isEmpty());
        for (const QString& name : kept[kind.Prefix])
            EXPECT_TRUE(HeldByARun(HeldTempFolder(temp.Path()) + name)) << name.toStdString();
    }
    const std::unique_ptr<QProcess> program =
        StartTestAlone(u"ppRunTempFiles.AKilledRunsFilesGoWithTheNextOfTheirKindAndALiveRunsStay"_qs, killed, temp.Path());
    ASSERT_TRUE(program->waitForFinished(120000));
    ASSERT_EQ(program->exitStatus(), QProcess::CrashExit) << program->readAll().toStdString();
    for (const auto& kind : Kinds) {
        SCOPED_TRACE(kind.Prefix);
        ASSERT_GT(KindFiles(temp.Path(), kind.Prefix).size(), kept[kind.Prefix].size());
        const QStringList before = KindFiles(temp.Path(), kind.Prefix);
        std::shared_ptr<void> next = kind.Make();
        QStringList expected = kept[kind.Prefix];
        for (const QString& name : KindFiles(temp.Path(), kind.Prefix))
            if (!before.contains(name))
                expected << name;
        expected.sort();
        EXPECT_EQ(KindFiles(temp.Path(), kind.Prefix), expected);
        next.reset();
        EXPECT_EQ(KindFiles(temp.Path(), kind.Prefix), kept[kind.Prefix]);
    }
    live.clear();
    EXPECT_EQ(QDir(temp.Path()).entryList(QDir::Files), QStringList());
    EXPECT_EQ(QDir(HeldTempFolder(temp.Path())).entryList(QDir::Files), QStringList());
}

// Another user who makes a folder under the program's name in the shared
// temporary folder first stops no export nor the page store: each makes its
// file where no other user can take the name first, the user's runtime
// folder when the desktop gives one, and that folder stays as it was.
TEST(ppRunTempFiles, AnotherUsersFolderUnderTheProgramsNameStopsNone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's folder needs root";
    for (const bool runtime : {false, true}) {
        SCOPED_TRACE(runtime ? "with a runtime folder" : "without a runtime folder");
        const TestOutput::TOwnTempFolder temp;
        QTemporaryDir desktop;
        const ScopedEnv run("XDG_RUNTIME_DIR", runtime ? QFile::encodeName(desktop.path()) : QByteArray());
        const QByteArray taken = QFile::encodeName(temp.Path() + u"/velmira-temp-%1"_qs.arg(::geteuid()));
        ASSERT_EQ(::mkdir(taken.constData(), 0777), 0);
        ASSERT_EQ(::chown(taken.constData(), Nobody, Nobody), 0);
        const QString own = HeldTempFolder(GetTempPath());
        EXPECT_TRUE(own.startsWith((runtime ? desktop.path() : temp.Path()) + u'/')) << own.toStdString();
        for (const auto& kind : Kinds) {
            SCOPED_TRACE(kind.Prefix);
            const std::shared_ptr<void> made = kind.Make();
            const QStringList files = KindFiles(GetTempPath(), kind.Prefix);
            ASSERT_FALSE(files.isEmpty());
            for (const QString& name : files)
                EXPECT_TRUE(HeldByARun(own + name)) << name.toStdString();
        }
        EXPECT_EQ(QDir(QFile::decodeName(taken)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
}

// Where no temporary file can be made, each says which file or folder was
// refused and why, rather than a name left empty.
TEST(ppRunTempFiles, ARefusedTemporaryFileNamesTheFileAndTheCause)
{
    const TestOutput::TOwnTempFolder temp;
    // A file where the temporary folder should be: no folder is made in it.
    const QString notFolder = temp.Path() + u"/file"_qs;
    ASSERT_TRUE(QFile(notFolder).open(QIODevice::WriteOnly));
    const ScopedEnv gone("TMPDIR", QFile::encodeName(notFolder));
    for (const auto& kind : Kinds) {
        SCOPED_TRACE(kind.Prefix);
        try {
            kind.Make();
            ADD_FAILURE() << "no error";
        } catch (const Exception& error) {
            EXPECT_TRUE(error.Message().contains(u'"' + notFolder + u"/velmira-temp-"_qs)) << error.Message().toStdString();
            EXPECT_TRUE(error.Message().endsWith(SysErrorMessage(ENOTDIR))) << error.Message().toStdString();
        }
    }
}

namespace {

// A store of the caller's that keeps its files: emptied, it reopens them
// for the next page.
struct TLastingPageStore {
    TTestPages Pages;
    TppPageCacheFile Store;
};

// Another user's move where the temporary folder lets anyone write: the
// program's folder is renamed away and a link to `aElsewhere` takes its
// name; undone when it goes.
class TSwappedFolder {
public:
    TSwappedFolder(const QString& aFolder, const QString& aElsewhere)
        : FFolder(aFolder), FMoved(aFolder + u"-moved"_qs)
    {
        FDone = QFile::rename(FFolder, FMoved) && QFile::link(aElsewhere, FFolder);
    }
    ~TSwappedFolder()
    {
        if (FDone)
            FDone = QFile::remove(FFolder) && QFile::rename(FMoved, FFolder);
    }
    bool Done() const { return FDone; }
    const QString& Moved() const { return FMoved; }

private:
    QString FFolder;
    QString FMoved;
    bool FDone = false;
};

} // namespace

// Where the temporary folder lets anyone write and has no sticky bit,
// another user may rename the program's folder once a run has made its
// files there and put a link to a folder of root's in its place. Each kind
// still writes, reopens and removes its own files where it made them; the
// files of the same names the link leads to stay as they were.
TEST(ppRunTempFiles, AFolderSwappedForALinkLeadsNoKindElsewhere)
{
    struct TRoad {
        const char* Prefix;
        std::function<std::shared_ptr<void>()> Make;
        // What the kind does after the swap, beyond letting its files go.
        std::function<void(const std::shared_ptr<void>&)> Continue;
        bool FilesStay;
    };
    std::vector<TRoad> roads;
    for (const auto& kind : Kinds)
        roads.push_back({kind.Prefix, kind.Make, {}, false});
    roads.push_back({"rsp",
                     [] {
                         auto store = std::make_shared<TLastingPageStore>();
                         store->Store.AddPage(&store->Pages.NewPage(false));
                         store->Store.Clear();
                         return std::shared_ptr<void>(store);
                     },
                     [](const std::shared_ptr<void>& aMade) {
                         auto* store = static_cast<TLastingPageStore*>(aMade.get());
                         store->Store.AddPage(&store->Pages.NewPage(true));
                         EXPECT_NE(store->Store.GetPageForPageNo(2), nullptr);
                     },
                     true});
    const TestOutput::TOwnTempFolder temp;
    ASSERT_EQ(::chmod(QFile::encodeName(temp.Path()).constData(), 0777), 0);
    for (const TRoad& road : roads) {
        SCOPED_TRACE(road.Prefix);
        QTemporaryDir elsewhere;
        std::shared_ptr<void> made = road.Make();
        const QStringList files = QDir(HeldTempFolder(GetTempPath())).entryList(QDir::Files, QDir::Name);
        ASSERT_FALSE(files.isEmpty());
        for (const QString& name : files) {
            QFile planted(elsewhere.filePath(name));
            ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
            planted.write("another's");
        }
        const TSwappedFolder swapped(ExcludeTrailingPathDelimiter(HeldTempFolder(GetTempPath())),
                                     elsewhere.path());
        ASSERT_TRUE(swapped.Done());
        if (road.Continue)
            road.Continue(made);
        made.reset();
        for (const QString& name : files) {
            QFile planted(elsewhere.filePath(name));
            EXPECT_TRUE(planted.open(QIODevice::ReadOnly)) << name.toStdString();
            EXPECT_EQ(planted.readAll(), QByteArray("another's")) << name.toStdString();
        }
        const QStringList left = QDir(swapped.Moved()).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(left, road.FilesStay ? files : QStringList());
        for (const QString& name : left)
            EXPECT_GT(QFileInfo(swapped.Moved() + u'/' + name).size(), 0) << name.toStdString();
        for (const QString& name : left)
            QFile::remove(swapped.Moved() + u'/' + name);
    }
}
