#include "platform/core/TypInfo.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Threads.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppFileDevice.h"
#include "report/foundation/ppFileDeviceUtils.h"
#include "report/foundation/ppEmailSettings.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppSMTPCustom.h"
#include "report/foundation/ppTypes.h"
#include "report/foundation/ppUtils.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/OtherFileSystem.h"
#include "tests/support/PublishedTable.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace {

// Writes one line per page it is given.
class TLineFileDevice : public TppFileDevice {
    VELMIRA_CLASS(TLineFileDevice, TppFileDevice)

public:
    explicit TLineFileDevice(TComponent* aOwner = nullptr) : TppFileDevice(aOwner) {}
    QString DefaultExt() const override { return QStringLiteral("pdf"); }
    QString DeviceDescription(int32_t) const override { return QStringLiteral("Linhas"); }

protected:
    void SavePageToFile(TppPage* aPage) override
    {
        WriteText(QStringLiteral("page %1\n").arg(aPage->GetAbsolutePageNo()));
    }
};

// A second file device, with a name of its own.
class TOtherLineFileDevice : public TLineFileDevice {
    VELMIRA_CLASS(TOtherLineFileDevice, TLineFileDevice)

public:
    explicit TOtherLineFileDevice(TComponent* aOwner = nullptr) : TLineFileDevice(aOwner) {}
    static QString DeviceName() { return QStringLiteral("OutrasLinhas"); }
    QString DeviceDescription(int32_t) const override { return QStringLiteral("Outras linhas"); }
};

// A device that writes no file.
class TNoFileDevice : public TppDevice {
    VELMIRA_CLASS(TNoFileDevice, TppDevice)

public:
    explicit TNoFileDevice(TComponent* aOwner = nullptr) : TppDevice(aOwner) {}
    static QString DeviceName() { return QStringLiteral("SemArquivo"); }
};

QByteArray ReadAll(const QString& aFileName)
{
    QFile file(aFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& aFileName, const QByteArray& aBytes)
{
    QFile file(aFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(aBytes);
}

class FileDeviceTest : public ::testing::Test {
protected:
    QString Path(const QString& aName) const { return FDir.filePath(aName); }
    QStringList Files() const { return QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    void Send(TppFileDevice& aDevice, int32_t aPageNo, const QString& aGroupSuffix = {})
    {
        TppPage page(nullptr);
        page.SetAbsolutePageNo(aPageNo);
        page.SetFinal(true);
        page.SetNewJob(!aGroupSuffix.isEmpty());
        page.SetFileSuffix(aGroupSuffix);
        aDevice.ReceivePage(&page);
    }

    QTemporaryDir FDir;
};

TEST_F(FileDeviceTest, TheFileAppearsUnderItsNameOnlyWhenTheJobEnds)
{
    WriteFile(Path("Report.pdf"), "old");
    TLineFileDevice device;
    device.SetFileName(Path("Report.pdf"));
    device.StartJob();
    Send(device, 1);
    Send(device, 2);
    EXPECT_EQ(ReadAll(Path("Report.pdf")), "old");
    EXPECT_EQ(Files().size(), 2);
    device.EndJob();
    EXPECT_EQ(ReadAll(Path("Report.pdf")), "page 1\npage 2\n");
    EXPECT_EQ(Files(), QStringList{"Report.pdf"});
}

TEST_F(FileDeviceTest, ACancelLeavesTheExistingFileAsItWas)
{
    WriteFile(Path("Report.pdf"), "old");
    {
        TLineFileDevice device;
        device.SetFileName(Path("Report.pdf"));
        device.StartJob();
        Send(device, 1);
        device.CancelJob();
        EXPECT_EQ(Files(), QStringList{"Report.pdf"});
    }
    {
        // Dropped while busy: the same.
        TLineFileDevice device;
        device.SetFileName(Path("Report.pdf"));
        device.StartJob();
        Send(device, 1);
    }
    EXPECT_EQ(ReadAll(Path("Report.pdf")), "old");
    EXPECT_EQ(Files(), QStringList{"Report.pdf"});
}

TEST_F(FileDeviceTest, ACallersStreamIsWrittenAndLeftAlive)
{
    TMemoryStream stream;
    {
        TLineFileDevice device;
        device.SetFileName(Path("Report.pdf"));
        device.SetOutputStream(&stream);
        device.SetEncoding(TppTextEncoding::teUTF8);
        device.SetIncludeBOM(true);
        device.StartJob();
        Send(device, 1);
        Send(device, 2);
        device.EndJob();
    }
    EXPECT_TRUE(Files().isEmpty());
    TBytesStream copy;
    copy.CopyFrom(stream, 0);
    EXPECT_EQ(copy.GetBytes(), QByteArray("\xEF\xBB\xBFpage 1\npage 2\n"));
}

// A caller's file that cannot grow fails the write with the file's name and
// the system's reason, whether the byte-order mark or a page meets the end.
TEST_F(FileDeviceTest, AShortWriteToACallersFileNamesTheFileAndTheCause)
{
    struct TCase {
        const char* Name;
        TppTextEncoding Encoding;
        bool IncludeBOM;
        rlim_t Room;
    };
    const TCase cases[] = {
        {"byte-order mark", TppTextEncoding::teUTF8, true, 0},
        {"page after the mark", TppTextEncoding::teUTF8, true, 3},
        {"page", TppTextEncoding::teAnsi, false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString name = Path(QStringLiteral("Chamador.txt"));
        TFileStream stream(name, fmCreate);
        TLineFileDevice device;
        device.SetFileName(Path("Report.pdf"));
        device.SetOutputStream(&stream);
        device.SetEncoding(c.Encoding);
        device.SetIncludeBOM(c.IncludeBOM);
        device.StartJob();
        try {
            const TFileSizeLimit full(c.Room);
            Send(device, 1);
            ADD_FAILURE() << "no error";
        } catch (const EWriteError& e) {
            EXPECT_EQ(e.Message(), FileWriteErrorMessage(name, SysErrorMessage(EFBIG)));
        }
        device.CancelJob();
    }
}
// The file layer's refusal: the file and the system's reason.
TEST_F(FileDeviceTest, AFileThatCannotBeMadeRaisesThePrintError)
{
    TLineFileDevice device;
    device.SetFileName(Path("no/such/folder/Report.pdf"));
    try {
        device.StartJob();
        FAIL() << "no error";
    } catch (const EPrintError& e) {
        EXPECT_EQ(e.Message(), FileCreateErrorMessage(Path("no/such/folder/Report.pdf"), SysErrorMessage(ENOENT)));
    }
}

// A disk that fills up while the pages go out fails the page with the
// file's name and the system's reason; the temporary file goes at once, not
// when the device is dropped, and a job ended after it puts nothing in place.
TEST_F(FileDeviceTest, AFullDiskFailsThePageAndLeavesNothingBesideTheFile)
{
    WriteFile(Path("Report.pdf"), "old");
    TLineFileDevice device;
    device.SetFileName(Path("Report.pdf"));
    device.StartJob();
    try {
        const TFileSizeLimit full(0);
        Send(device, 1);
        ADD_FAILURE() << "no error";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Não foi possível gravar o arquivo \"%1\". %2")
                                   .arg(Path("Report.pdf"), SysErrorMessage(EFBIG)));
    }
    EXPECT_EQ(Files(), QStringList{"Report.pdf"});
    EXPECT_THROW(device.EndJob(), EFCreateError);
    EXPECT_EQ(ReadAll(Path("Report.pdf")), "old");
    EXPECT_EQ(Files(), QStringList{"Report.pdf"});
}

// A link into another file system is written through: the file is made
// beside the file the link names, and the link stays.
TEST_F(FileDeviceTest, ALinkIntoAnotherFileSystemIsWrittenThrough)
{
    const TOtherFileSystem other(FDir.path());
    if (!other.Holds())
        GTEST_SKIP() << "no second file system at /dev/shm";
    const QString target = other.FilePath(QStringLiteral("Report.pdf"));
    WriteFile(target, "old");
    ASSERT_TRUE(QFile::link(target, Path("Report.pdf")));
    TLineFileDevice device;
    device.SetFileName(Path("Report.pdf"));
    device.StartJob();
    Send(device, 1);
    device.EndJob();
    EXPECT_TRUE(QFileInfo(Path("Report.pdf")).isSymLink());
    EXPECT_EQ(ReadAll(target), "page 1\n");
    EXPECT_EQ(QDir(other.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Report.pdf"});
}

TEST_F(FileDeviceTest, ANameSetWhileBusyKeepsTheFileButMovesTheOriginal)
{
    TLineFileDevice device;
    device.SetFileName(Path("a.pdf"));
    device.StartJob();
    device.SetFileName(Path("b.pdf"));
    EXPECT_EQ(device.GetFileName(), Path("a.pdf"));
    EXPECT_EQ(device.GetOriginalFileName(), Path("a.pdf"));
    device.EndJob();
    EXPECT_EQ(Files(), QStringList{"a.pdf"});
}

TEST(FileDeviceSuffix, GroupSuffixesStayInTheFolder)
{
    const struct {
        const char* FileName;
        const char* Suffix;
        const char* Expected;
    } cases[] = {
        {"/out/Report.pdf", "North", "/out/Report_North.pdf"},
        {"/out/a.b.pdf", "North", "/out/a_North.b.pdf"},
        {"/out/Report", "North", "/out/Report_North.pdf"},
        {"/out/Report", "v1.0", "/out/Report_v1.0"},
        {"/out/_.pdf", "North", "/out/North.pdf"},
        {"/out/Report.pdf", "", "/out/Report.pdf"},
        {"/out/Report.pdf", "../../etc/x", "/out/Report_.._.._etc_x.pdf"},
        {"/out/_.pdf", "..", "/out/_"},
        {"/out/Report.pdf", "a\\b:c\nd", "/out/Report_a_b_c_d.pdf"},
    };
    TLineFileDevice device;
    for (const auto& c : cases)
        EXPECT_EQ(device.AddFileSuffix(QString::fromUtf8(c.FileName), QString::fromUtf8(c.Suffix)),
                  QString::fromUtf8(c.Expected))
            << c.FileName << " + " << c.Suffix;
}

TEST_F(FileDeviceTest, GroupsStartingNewFilesLeaveOneFileEach)
{
    TLineFileDevice device;
    device.SetFileName(Path("Report.pdf"));
    device.StartJob();
    for (int32_t pageNo = 1; pageNo <= 10; ++pageNo)
        Send(device, pageNo, pageNo == 1 ? "North" : pageNo == 4 ? "South" : pageNo == 9 ? "West" : "");
    device.EndJob();
    EXPECT_EQ(Files(), (QStringList{"Report_North.pdf", "Report_South.pdf", "Report_West.pdf"}));
    EXPECT_EQ(ReadAll(Path("Report_North.pdf")), "page 1\npage 2\npage 3\n");
    EXPECT_EQ(ReadAll(Path("Report_South.pdf")), "page 4\npage 5\npage 6\npage 7\npage 8\n");
    EXPECT_EQ(ReadAll(Path("Report_West.pdf")), "page 9\npage 10\n");
}

TEST_F(FileDeviceTest, PagesBeforeTheFirstGroupAreDroppedAndNoGroupOrExistingFileLosesAnything)
{
    // Pages before the first group (a title page) go with their unnamed
    // file; every group keeps all its pages and the original name's
    // existing file is kept, wherever the first group starts.
    const struct {
        int32_t FirstGroupPage;
        const char* North;
    } cases[] = {
        {1, "page 1\npage 2\npage 3\npage 4\n"},
        {2, "page 2\npage 3\npage 4\n"},
        {3, "page 3\npage 4\n"},
        {4, "page 4\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.FirstGroupPage);
        for (const QString& name : Files())
            QFile::remove(Path(name));
        WriteFile(Path("Report.pdf"), "old");
        TLineFileDevice device;
        device.SetFileName(Path("Report.pdf"));
        device.StartJob();
        for (int32_t pageNo = 1; pageNo <= 6; ++pageNo)
            Send(device, pageNo, pageNo == c.FirstGroupPage ? "North" : pageNo == 5 ? "South" : "");
        device.EndJob();
        EXPECT_EQ(Files(), (QStringList{"Report.pdf", "Report_North.pdf", "Report_South.pdf"}));
        EXPECT_EQ(ReadAll(Path("Report.pdf")), "old");
        EXPECT_EQ(ReadAll(Path("Report_North.pdf")), c.North);
        EXPECT_EQ(ReadAll(Path("Report_South.pdf")), "page 5\npage 6\n");
    }
}

namespace {

// Keeps what it is asked to send; answers as the test says.
class TRecordingSMTP : public TppSMTPCustom {
    VELMIRA_CLASS(TRecordingSMTP, TppSMTPCustom)

public:
    TRecordingSMTP() = default;
    bool GetConnected() const override { return true; }
    bool GetLoginRequired() const override { return false; }
    bool Connect() override { return true; }
    bool Disconnect() override { return true; }
    bool SendMail(TppEmailMessage* aMessage) override
    {
        Sent() << QStringList{aMessage->GetToAddress()->GetStrings(0), aMessage->GetAttachments()->GetStrings(0),
                              GetHost(), GetPreviewEmail() ? u"preview"_qs : u"direct"_qs}
                      .join(u' ');
        if (!Failure().isEmpty())
            SetEmailError(Failure());
        return Failure().isEmpty();
    }
    static QStringList& Sent()
    {
        static QStringList sent;
        return sent;
    }
    static QString& Failure()
    {
        static QString failure;
        return failure;
    }
};

} // namespace

VELMIRA_CLASS_INFO(TRecordingSMTP, table) { Q_UNUSED(table); }

class FileDeviceEmailTest : public FileDeviceTest {
protected:
    void SetUp() override
    {
        TppSMTPPlugIn::RegisterClass(TRecordingSMTP::ClassInfo());
        TRecordingSMTP::Sent().clear();
        TRecordingSMTP::Failure().clear();
    }
    void TearDown() override { TppSMTPPlugIn::UnRegisterClass(nullptr); }

    // A page starting a group file; mailed to aRecipient when given.
    void SendGroup(TppFileDevice& aDevice, int32_t aPageNo, const QString& aSuffix, const QString& aRecipient,
                   bool aDeleteFile)
    {
        TppPage page(nullptr);
        page.SetAbsolutePageNo(aPageNo);
        page.SetFinal(true);
        page.SetNewJob(true);
        page.SetFileSuffix(aSuffix);
        page.SetEmailFile(!aRecipient.isEmpty());
        TppEmailSettings settings;
        if (!aRecipient.isEmpty())
            settings.GetRecipients()->Add(aRecipient);
        settings.SetHostAddress("smtp." + aSuffix);
        settings.SetDeleteFile(aDeleteFile);
        page.SetEmailSettings(&settings);
        aDevice.ReceivePage(&page);
    }
};

// Each group file goes to its own group's recipients once it is finished;
// a file is deleted only when its group asks and after it went.
TEST_F(FileDeviceEmailTest, GroupFilesAreMailedAsTheirGroupsAsk)
{
    TLineFileDevice device;
    device.SetFileName(Path("Report.pdf"));
    device.StartJob();
    SendGroup(device, 1, "North", "norte@a.br", false);
    Send(device, 2);
    SendGroup(device, 3, "South", "", true);
    SendGroup(device, 4, "West", "oeste@a.br", true);
    device.EndJob();
    EXPECT_EQ(TRecordingSMTP::Sent(), (QStringList{"norte@a.br " + Path("Report_North.pdf") + " smtp.North direct",
                                                   "oeste@a.br " + Path("Report_West.pdf") + " smtp.West direct"}));
    EXPECT_EQ(Files(), (QStringList{"Report_North.pdf", "Report_South.pdf"}));
}

// A failed send says why and keeps the file; a user's abort is no error.
TEST_F(FileDeviceEmailTest, AFailedSendRaisesAndKeepsTheFile)
{
    const struct {
        QString Failure;
        bool Raises;
    } cases[] = {{u"Network Failure"_qs, true}, {u"User Abort"_qs, false}};
    for (const auto& c : cases) {
        TRecordingSMTP::Failure() = c.Failure;
        TLineFileDevice device;
        device.SetFileName(Path("Report.pdf"));
        device.StartJob();
        SendGroup(device, 1, "North", "norte@a.br", true);
        if (c.Raises) {
            try {
                device.EndJob();
                ADD_FAILURE() << "no error";
            } catch (const EEmailError& error) {
                EXPECT_EQ(error.Message(), c.Failure);
            }
        } else {
            EXPECT_NO_THROW(device.EndJob());
        }
        EXPECT_EQ(Files(), QStringList{"Report_North.pdf"}) << c.Failure.toStdString();
    }
}

TEST_F(FileDeviceEmailTest, WithoutASenderAGroupFileCannotBeMailed)
{
    TppSMTPPlugIn::UnRegisterClass(nullptr);
    TLineFileDevice device;
    EXPECT_EQ(device.GetSMTP(), nullptr);
    device.SetFileName(Path("Report.pdf"));
    device.StartJob();
    SendGroup(device, 1, "North", "norte@a.br", true);
    EXPECT_THROW(device.EndJob(), EEmailError);
    EXPECT_EQ(Files(), QStringList{"Report_North.pdf"});
}

TEST(FileDeviceUtils, ConversionsCompressionAndNames)
{
    using U = TppFileDeviceUtils;
    EXPECT_EQ(U::MicronsToTwips(25400), 1440);
    EXPECT_EQ(U::MicronsToTwips(254), 14); // truncated
    EXPECT_EQ(U::MicronsToTwips(210000), 11905);
    EXPECT_EQ(U::PixelsToTwips(96, 96), 1440);
    EXPECT_EQ(U::PixelsToTwips(1, 96), 15);
    EXPECT_EQ(U::PointsToTwips(10.5), 210);
    EXPECT_EQ(U::TwipsToPixels(1439, 96), 95);
    EXPECT_DOUBLE_EQ(U::PixelsToPoints(48, 96), 36);

    const QByteArray data = QByteArray("Proposta ").repeated(100);
    for (const TCompressionLevel level :
         {TCompressionLevel::clNone, TCompressionLevel::clFastest, TCompressionLevel::clDefault, TCompressionLevel::clMax}) {
        const QByteArray packed = U::CompressStream(data, level);
        // zlib's own header, readable by anyone.
        EXPECT_EQ(uint8_t(packed[0]) & 0x0F, 8);
        QByteArray sized = QByteArray(4, '\0') + packed;
        sized[2] = char(data.size() >> 8);
        sized[3] = char(data.size() & 0xFF);
        EXPECT_EQ(qUncompress(sized), data);
    }

    ppRegisterDeviceClass<TLineFileDevice>();
    EXPECT_TRUE(U::IsFileDevice(QStringLiteral("tlinefiledevice")));
    EXPECT_FALSE(U::IsFileDevice(QStringLiteral("Printer")));
    EXPECT_FALSE(U::IsFileDevice(QStringLiteral("Screen")));
    EXPECT_FALSE(U::IsFileDevice(QStringLiteral("nothing")));
    UnregisterDeviceClass(TLineFileDevice::ClassInfo());
    EXPECT_EQ(U::AnsiBytes(QStringLiteral("Preço € ☃")), QByteArray("Pre\xE7o \x80 ?"));
}

// The file devices of the registry are listed from the last registered to
// the first, each with its description, and found by name or description
// with the letter case they have; a device that writes no file is not one.
TEST(FileDeviceUtils, TheRegistrysFileDevicesAreListedAndFoundByNameOrDescription)
{
    using U = TppFileDeviceUtils;
    ppRegisterDeviceClass<TLineFileDevice>();
    ppRegisterDeviceClass<TNoFileDevice>();
    ppRegisterDeviceClass<TOtherLineFileDevice>();
    TppFileDeviceClasses classes;
    U::GetFileDeviceClasses(classes);
    const auto at = [&classes](TClass aClass) {
        return std::find_if(classes.begin(), classes.end(), [aClass](const auto& c) { return c.second == aClass; });
    };
    ASSERT_NE(at(TLineFileDevice::ClassInfo()), classes.end());
    ASSERT_NE(at(TOtherLineFileDevice::ClassInfo()), classes.end());
    EXPECT_EQ(at(TNoFileDevice::ClassInfo()), classes.end());
    EXPECT_LT(at(TOtherLineFileDevice::ClassInfo()), at(TLineFileDevice::ClassInfo()));
    EXPECT_EQ(at(TOtherLineFileDevice::ClassInfo())->first, QStringLiteral("Outras linhas"));

    const std::pair<const char*, TClass> names[] = {
        {"OutrasLinhas", TOtherLineFileDevice::ClassInfo()},
        {"Outras linhas", TOtherLineFileDevice::ClassInfo()},
        {"TLineFileDevice", TLineFileDevice::ClassInfo()},
        {"Linhas", TLineFileDevice::ClassInfo()},
        {"outraslinhas", nullptr},
        {"SemArquivo", nullptr},
        {"Printer", nullptr},
        {"", nullptr},
    };
    for (const auto& [name, found] : names)
        EXPECT_EQ(U::GetFileDeviceClassForName(QLatin1String(name)), found) << name;
    for (TClass deviceClass : {TLineFileDevice::ClassInfo(), TNoFileDevice::ClassInfo(), TOtherLineFileDevice::ClassInfo()})
        UnregisterDeviceClass(deviceClass);
}

// Lines end in CR LF, memory goes as it is; a disk that is full fails the
// write with the stream's error.
TEST(FileDeviceUtils, LinesAndMemoryAreWrittenAsTheyAreAndAFullDiskFailsThem)
{
    TMemoryStream stream;
    TppFileDeviceUtils::WriteLine(stream, "%PDF-1.4");
    TppFileDeviceUtils::WriteMem(stream, QByteArray("a\0b", 3));
    TppFileDeviceUtils::WriteLine(stream, {});
    stream.SetPosition(0);
    QByteArray written(static_cast<qsizetype>(stream.GetSize()), '\0');
    stream.ReadBuffer(written.data(), written.size());
    EXPECT_EQ(written, QByteArray("%PDF-1.4\r\na\0b\r\n", 15));

    QTemporaryDir folder;
    for (const bool line : {true, false}) {
        SCOPED_TRACE(line ? "line" : "memory");
        TFileStream file(folder.filePath(QStringLiteral("cheio.txt")), fmCreate);
        const TFileSizeLimit full(4);
        if (line)
            EXPECT_THROW(TppFileDeviceUtils::WriteLine(file, "abc"), EWriteError);
        else
            EXPECT_THROW(TppFileDeviceUtils::WriteMem(file, "abcdef"), EWriteError);
    }
}

// A program file given to the shell is started with the parameters in the
// folder asked for, or without any in its own folder; any other file goes
// to the desktop's opener, the finished output of a file device too, and
// only when it exists. The opener here is one of the test's own, first on
// the path, that notes what it was asked.
class ShellExecTest : public FileDeviceTest {
protected:
    void SetUp() override
    {
        FSavedPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(FBin.path()) + ':' + FSavedPath);
        MakeProgram(FBin.filePath(QStringLiteral("xdg-open")), "xdg-open");
        MakeProgram(Path("programa"), "programa");
    }
    void TearDown() override { qputenv("PATH", FSavedPath); }

    // A script that appends "<who> <working folder>|<arguments>" to the log.
    void MakeProgram(const QString& aFileName, const char* aWho)
    {
        WriteFile(aFileName, QByteArray("#!/bin/sh\necho \"") + aWho + " $(pwd)|$*\" >> '" +
                                 QFile::encodeName(Log()) + "'\n");
        QFile(aFileName).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString Log() const { return FBin.filePath(QStringLiteral("log")); }
    // The log once it holds that many lines. A program that never writes
    // is found out after far more time than a start needs on a loaded
    // machine: the test fails then, with empty lines for those missing,
    // instead of hanging.
    QStringList LogLines(int32_t aCount) const
    {
        const QDeadlineTimer deadline(std::chrono::seconds(60));
        for (;;) {
            QStringList lines = QString::fromLocal8Bit(ReadAll(Log())).split(u'\n', Qt::SkipEmptyParts);
            lines.removeAll(QStringLiteral("<missing>"));
            if (lines.size() >= aCount)
                return lines;
            if (deadline.hasExpired()) {
                ADD_FAILURE() << "the log holds " << lines.size() << " of " << aCount << " lines";
                while (lines.size() < aCount)
                    lines << QString();
                return lines;
            }
            QThread::msleep(5);
        }
    }

    QTemporaryDir FBin;
    QByteArray FSavedPath;
};

TEST_F(ShellExecTest, FilesAreOpenedByTheDesktopAndProgramsStartedInTheirFolder)
{
    const QString folder = FDir.path();
    const QString other = FBin.path();
    WriteFile(Path("Proposta.pdf"), "%PDF");
    EXPECT_TRUE(TppFileDeviceUtils::ShellExec(Path("programa"), QStringLiteral("-a b"), other));
    ASSERT_EQ(LogLines(1).last(), QStringLiteral("programa %1|-a b").arg(other));
    EXPECT_TRUE(TppFileDeviceUtils::ShellExec(Path("programa")));
    ASSERT_EQ(LogLines(2).last(), QStringLiteral("programa %1|").arg(folder));
    EXPECT_TRUE(TppFileDeviceUtils::ShellExec(Path("Proposta.pdf")));
    ASSERT_EQ(LogLines(3).last(), QStringLiteral("xdg-open %1|%2").arg(folder, Path("Proposta.pdf")));

    // A device's finished file goes the same road, and a file that is not
    // there is not opened: the next line is the device's own file.
    TLineFileDevice missing;
    missing.SetFileName(Path("nada/Relatorio.pdf"));
    missing.SetOpenFile(true);
    missing.SetAutoOpen(false);
    missing.StartJob();
    missing.EndJob();
    TLineFileDevice device;
    device.SetFileName(Path("Relatorio.pdf"));
    device.SetOpenFile(true);
    device.StartJob();
    Send(device, 1);
    device.EndJob();
    const QStringList lines = LogLines(4);
    EXPECT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.last(), QStringLiteral("xdg-open %1|%2").arg(folder, Path("Relatorio.pdf")));
}

// A file finished on a thread that generates for the library is opened all
// the same, handed to the main thread, which starts the opener when it turns
// to its queue; a thread that generates nothing for the library opens
// nothing. The main thread's own open of a mark follows each case, so a
// stray open would be in the log beside it.
TEST_F(ShellExecTest, AFileFinishedOnAWorkerIsOpenedFromTheMainThread)
{
    const struct {
        const char* Name;
        bool Generating;
    } cases[] = {{"alheio", false}, {"gerador", true}};
    QStringList expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = Path(QString::fromLatin1(c.Name) + QStringLiteral(".pdf"));
        std::thread worker([&] {
            if (c.Generating)
                ppBeginThreadedGeneration();
            TLineFileDevice device;
            device.SetFileName(file);
            device.SetOpenFile(true);
            device.StartJob();
            Send(device, 1);
            device.EndJob();
            if (c.Generating)
                ppEndThreadedGeneration();
        });
        worker.join();
        while (CheckSynchronize())
            ;
        const QString mark = Path(QStringLiteral("marca-%1.pdf").arg(QString::fromLatin1(c.Name)));
        WriteFile(mark, "%PDF");
        TppFileDeviceUtils::ShellExec(mark);
        if (c.Generating)
            expected << QStringLiteral("xdg-open %1|%2").arg(FDir.path(), file);
        expected << QStringLiteral("xdg-open %1|%2").arg(FDir.path(), mark);
        QStringList lines = LogLines(static_cast<int32_t>(expected.size()));
        lines.sort();
        QStringList sorted = expected;
        sorted.sort();
        EXPECT_EQ(lines.join(u'\n').toStdString(), sorted.join(u'\n').toStdString());
    }
}

} // namespace

VELMIRA_CLASS_INFO(TLineFileDevice, table) {}
VELMIRA_CLASS_INFO(TOtherLineFileDevice, table) {}
VELMIRA_CLASS_INFO(TNoFileDevice, table) {}

// What a file device writes through is published: the stream, the file and
// the mail sender read by name as the device holds them and are never
// stored; by name the stream takes only nil, after which pages go nowhere.
TEST_F(FileDeviceEmailTest, TheDevicesStreamFileAndSenderAreReachedByNameAndNeverStored)
{
    PublishedTable::ExpectNames(TppStreamDevice::ClassInfo(), {"OutputStream"});
    PublishedTable::ExpectNames(TppFileDevice::ClassInfo(),
                                {"AllowEmail", "AllowNewFile", "EndPrintJob", "FileName", "FileStream",
                                 "OpenFile", "StartPrintJob", "SMTP", "OutputStream"});
    TLineFileDevice device;
    device.SetFileName(Path("Report.pdf"));
    device.StartJob();
    Send(device, 1);
    ASSERT_NE(device.GetFileStream(), nullptr);
    EXPECT_EQ(GetOrdProp(&device, "OutputStream"), reinterpret_cast<intptr_t>(device.GetOutputStream()));
    EXPECT_EQ(GetOrdProp(&device, "FileStream"), reinterpret_cast<intptr_t>(device.GetFileStream()));
    ASSERT_NE(device.GetSMTP(), nullptr);
    EXPECT_EQ(GetObjectProp(&device, "SMTP"), device.GetSMTP());
    PublishedTable::ExpectNotWritten(PublishedTable::Written(&device), {"Device1: TLineFileDevice"},
                                     {"OutputStream", "FileStream", "SMTP"});
    EXPECT_THROW(SetOrdProp(&device, "OutputStream", 1), EPropertyError);
    EXPECT_THROW(SetOrdProp(&device, "FileStream", 0), EPropertyError);
    SetOrdProp(&device, "OutputStream", 0);
    EXPECT_EQ(device.GetOutputStream(), nullptr);
    Send(device, 2);
    device.EndJob();
    EXPECT_EQ(ReadAll(Path("Report.pdf")), "page 1\n");
}
