/*
 * Checks the memory, byte-array and file streams: which bytes the typed writers lay down, how
 * seeking and sizing move the position, and which exception a failure raises. Memory or the file
 * on disk is compared with known bytes, so a mistake shared by a writer and its reader still
 * shows. Files are made in a QTemporaryDir local to the test, and a stream is closed by leaving
 * its scope. The last two tests need the operating system: a child process with an alarm for opens
 * that might hang, and a size limit for writes that must fail.
 */
#include "platform/rtl/CompoundFile.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/RegularFile.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Streams.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Content(TMemoryStream& stream)
{
    // The bytes are copied, so the result outlives later changes to the stream. The length comes
    // from GetSize, not from a terminator, which keeps embedded zeros.
    return QByteArray(static_cast<const char*>(stream.Memory()), stream.GetSize());
}

QByteArray ReadWholeFile(const QString& fileName)
{
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

}  // namespace

TEST(Streams, TypedValuesAreLittleEndianAndReadBack)
{
    TMemoryStream stream;
    // The unsigned values are chosen so that little-endian output is the plain run 01, 02, 03 up
    // to 0f; a swapped or missing byte breaks the run.
    stream.WriteUInt8(0x01);
    stream.WriteUInt16(0x0302);
    stream.WriteUInt32(0x07060504);
    stream.WriteUInt64(0x0F0E0D0C0B0A0908ull);
    // Negative values check two's complement at each width: -2 is fe, -3 is fdff, and -5 is fb
    // followed by seven ff bytes.
    stream.WriteInt8(-2);
    stream.WriteInt16(-3);
    stream.WriteInt32(std::numeric_limits<int32_t>::min());
    stream.WriteInt64(-5);
    stream.WriteDouble(1.0);
    EXPECT_EQ(Content(stream).toHex(),
              QByteArray("01" "0203" "04050607" "08090a0b0c0d0e0f" "fe" "fdff" "00000080" "fbffffffffffffff"
                         "000000000000f03f"));

    // The writes left the position at the end. The bytes carry no type marks, so the reads must
    // follow the order of the writes exactly.
    stream.SetPosition(0);
    EXPECT_EQ(stream.ReadUInt8(), 0x01);
    EXPECT_EQ(stream.ReadUInt16(), 0x0302);
    EXPECT_EQ(stream.ReadUInt32(), 0x07060504u);
    EXPECT_EQ(stream.ReadUInt64(), 0x0F0E0D0C0B0A0908ull);
    EXPECT_EQ(stream.ReadInt8(), -2);
    EXPECT_EQ(stream.ReadInt16(), -3);
    EXPECT_EQ(stream.ReadInt32(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(stream.ReadInt64(), -5);
    EXPECT_EQ(stream.ReadDouble(), 1.0);
    // The widths add up to 38 bytes; ending there shows that no reader took too many or too few.
    EXPECT_EQ(stream.GetPosition(), stream.GetSize());
}

TEST(Streams, ShortReadsRaiseAndPlainReadsReturnWhatIsThere)
{
    TBytesStream stream(QByteArray("abc"));
    char buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, 8), 3);
    EXPECT_EQ(stream.Read(buffer, 8), 0);

    // From position 1 only two bytes remain, so ReadBuffer must raise where Read would have
    // returned 2.
    stream.SetPosition(1);
    try {
        stream.ReadBuffer(buffer, 3);
        FAIL() << "no EReadError";
    } catch (const EReadError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Erro de leitura do fluxo"));
    }
    stream.SetPosition(2);
    EXPECT_THROW(stream.ReadUInt16(), EReadError);
    // A negative count is an error too, not an empty read.
    EXPECT_THROW(stream.ReadBuffer(buffer, -1), EReadError);
}

TEST(Streams, MemoryStreamSeeksGrowsAndShrinks)
{
    TMemoryStream stream;
    stream.WriteBuffer("hello", 5);
    // Seek returns the new absolute position: 5 - 2 = 3, then 3 + 1 = 4. Five back from 4 would be
    // -1, which raises and leaves the position at 4.
    EXPECT_EQ(stream.Seek(-2, soEnd), 3);
    EXPECT_EQ(stream.Seek(1, soCurrent), 4);
    EXPECT_THROW(stream.Seek(-5, soCurrent), EStreamError);
    EXPECT_EQ(stream.GetPosition(), 4);

    // Writing past the end fills the gap with zeros.
    stream.Seek(7, soBeginning);
    // Five bytes exist and the write starts at 7, so bytes 5 and 6 are the gap and the size
    // becomes 8.
    stream.WriteBuffer("!", 1);
    EXPECT_EQ(Content(stream), QByteArray("hello\0\0!", 8));

    // Cutting below the position pulls it back, here from 8 to the new end at 2.
    stream.SetSize(2);
    EXPECT_EQ(stream.GetPosition(), 2);
    EXPECT_EQ(Content(stream), QByteArray("he"));
    EXPECT_THROW(stream.SetSize(-1), EArgumentOutOfRangeException);
    EXPECT_THROW(stream.SetSize(int64_t{1} << 40), EOutOfResources);
    // The seek itself succeeds; the write raises, because its end would lie beyond what int64_t
    // can hold.
    stream.Seek(std::numeric_limits<int64_t>::max(), soBeginning);
    EXPECT_THROW(stream.WriteBuffer("x", 1), EOutOfResources);

    // Byte by byte to well past any initial capacity.
    stream.Clear();
    EXPECT_EQ(stream.GetSize(), 0);
    for (int i = 0; i < 100000; ++i)
        stream.WriteUInt8(static_cast<uint8_t>(i));
    // An assertion that stops the test, since the next line reads byte 99999 directly from memory.
    ASSERT_EQ(stream.GetSize(), 100000);
    EXPECT_EQ(static_cast<const uint8_t*>(stream.Memory())[99999], static_cast<uint8_t>(99999));
}

TEST(Streams, CopyFromCopiesTheRestOrTheWholeSource)
{
    // 7 is odd, so i * 7 cut to one byte repeats only every 256 bytes, and data shifted by any
    // other distance fails the comparison.
    QByteArray big(200000, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    TBytesStream source(big);
    TMemoryStream target;

    // Position 100 shows that a count of 0 rewinds the source; without that only 199900 bytes
    // would arrive.
    source.SetPosition(100);
    EXPECT_EQ(target.CopyFrom(source, 0), big.size());  // 0: everything, from the start
    EXPECT_EQ(Content(target), big);

    target.Clear();
    // A positive count copies from the current position. Ten bytes remain, 4 are taken, and asking
    // for 7 of the last 6 raises.
    source.SetPosition(big.size() - 10);
    EXPECT_EQ(target.CopyFrom(source, 4), 4);
    EXPECT_EQ(Content(target), big.mid(big.size() - 10, 4));
    EXPECT_THROW(target.CopyFrom(source, 7), EReadError);
    EXPECT_THROW(target.CopyFrom(source, -1), EArgumentOutOfRangeException);
}

TEST(Streams, MemoryStreamLoadsAndSavesStreamsAndFiles)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("data.bin"));
    // The explicit length of 10 is needed because the data begins with a zero byte, where a length
    // found by searching for the terminator would be 0.
    TBytesStream original(QByteArray("\x00\x01payload\xFF", 10));

    TMemoryStream copy;
    copy.LoadFromStream(original);
    EXPECT_EQ(copy.GetPosition(), 0);
    copy.SaveToFile(fileName);
    EXPECT_EQ(ReadWholeFile(fileName), original.GetBytes());

    TMemoryStream loaded;
    // These 26 bytes outnumber the 10 in the file, so a tail of old text would show if loading did
    // not replace the content.
    loaded.WriteBuffer("old content that is longer", 26);
    loaded.LoadFromFile(fileName);
    EXPECT_EQ(Content(loaded), original.GetBytes());

    TMemoryStream appended;
    // The target already holds a byte, which shows that SaveToStream adds at the target's position
    // and does not clear it first.
    appended.WriteBuffer(">", 1);
    loaded.SetPosition(5);  // SaveToStream writes everything whatever the position
    loaded.SaveToStream(appended);
    EXPECT_EQ(Content(appended), ">" + original.GetBytes());

    // The failed open must leave the earlier content in place, as the next line checks.
    EXPECT_THROW(loaded.LoadFromFile(folder.filePath(QStringLiteral("missing.bin"))), EFOpenError);
    EXPECT_EQ(Content(loaded), original.GetBytes());
}

TEST(Streams, FileStreamModes)
{
    QTemporaryDir folder;
    // A Windows-style name reaches the same file.
    const QString fileName = folder.filePath(QStringLiteral("modes.bin"));
    const QString windowsName = folder.path() + QStringLiteral("\\modes.bin");
    {
        // The blocks close each stream before the next one opens the same file in another mode.
        TFileStream created(windowsName, fmCreate);
        created.WriteBuffer("0123456789", 10);
        created.SetPosition(2);
        char two[2];
        created.ReadBuffer(two, 2);  // fmCreate also reads
        EXPECT_EQ(QByteArray(two, 2), QByteArray("23"));
    }
    {
        TFileStream writer(fileName, fmOpenWrite | fmShareExclusive);  // no truncation
        writer.WriteBuffer("ab", 2);
        char one;
        // The position is 2 in a ten-byte file, so the 0 comes from the write-only mode and not
        // from the end of the data.
        EXPECT_EQ(writer.Read(&one, 1), 0);
    }
    EXPECT_EQ(ReadWholeFile(fileName), QByteArray("ab23456789"));
    {
        TFileStream both(fileName, fmOpenReadWrite | fmShareDenyNone);
        // Ten bytes less 3 is 7, and the byte at that offset is the digit 7.
        EXPECT_EQ(both.Seek(-3, soEnd), 7);
        EXPECT_EQ(both.ReadUInt8(), '7');
        both.SetSize(4);
        EXPECT_EQ(both.GetSize(), 4);
        EXPECT_THROW(both.Seek(-1, soBeginning), EStreamError);
    }
    {
        TFileStream reader(fileName, fmOpenRead | fmShareDenyWrite);
        EXPECT_EQ(reader.GetSize(), 4);
        EXPECT_THROW(reader.WriteBuffer("x", 1), EWriteError);
        char rest[10];
        // All 4 bytes come back, so the refused write did not move the position.
        EXPECT_EQ(reader.Read(rest, 10), 4);
    }
    {
        TFileStream again(fileName, fmCreate);  // truncates
        EXPECT_EQ(again.GetSize(), 0);
    }
}

TEST(Streams, FileStreamOpenFailuresNameTheFile)
{
    QTemporaryDir folder;
    const QString missing = folder.filePath(QStringLiteral("missing.bin"));
    const QString inMissingFolder = folder.filePath(QStringLiteral("no/such/folder.bin"));
    // The create flag decides which exception class the case must raise. The message is only the
    // fixed beginning, because the system's own text follows it.
    const struct {
        QString fileName;
        uint16_t mode;
        bool create;
        QString message;
    } cases[] = {
        {missing, fmOpenRead, false, QStringLiteral("Não foi possível abrir o arquivo \"%1\". ").arg(missing)},
        {missing, fmOpenWrite, false, QStringLiteral("Não foi possível abrir o arquivo \"%1\". ").arg(missing)},
        {folder.path(), fmOpenRead, false, QStringLiteral("Não foi possível abrir o arquivo \"%1\". ").arg(folder.path())},
        {inMissingFolder, fmCreate, true,
         QStringLiteral("Não foi possível criar o arquivo \"%1\". ").arg(inMissingFolder)},
        {missing, 0x0003, false, QStringLiteral("Não foi possível abrir o arquivo \"%1\". ").arg(missing)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName.toStdString() + " mode " + std::to_string(c.mode));
        try {
            TFileStream stream(c.fileName, c.mode);
            ADD_FAILURE() << "opened";
        } catch (const EFCreateError& error) {
            EXPECT_TRUE(c.create);
            EXPECT_TRUE(error.Message().startsWith(c.message)) << error.Message().toStdString();
        } catch (const EFOpenError& error) {
            EXPECT_FALSE(c.create);
            EXPECT_TRUE(error.Message().startsWith(c.message)) << error.Message().toStdString();
            EXPECT_GT(error.Message().size(), c.message.size());  // the system's reason follows
        }
    }
    // A failed open must not create the file, not even in a write mode.
    EXPECT_FALSE(QFile::exists(missing));
}

// Every road that opens a file to read refuses at once, naming the file,
// what is not a regular file: a FIFO without a writer held the open for
// good, a device reads without end. Each read runs in a child process whose
// alarm turns a read that never returns into a failure.
TEST(Streams, ReadingRefusesWhatIsNotARegularFileAtOnce)
{
    // In this style the child process runs the test body again from the top, so it has its own
    // folder and FIFO, and the expected text is built from the child's own names.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir folder;
    const QString fifo = folder.filePath(QStringLiteral("cotacao.xml"));
    // Without the FIFO the roads would only meet a missing name, so the test stops here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString FileName;
        QString Reason;
    } names[] = {
        {fifo, QStringLiteral("O nome é de um pipe nomeado (FIFO), não de um arquivo comum.")},
        {QStringLiteral("/dev/null"), QStringLiteral("O nome é de um dispositivo, não de um arquivo comum.")},
        {folder.path(), SysErrorMessage(EISDIR)},
    };
    // Each road answers how it refused the name: the exception's text, or
    // the code the compound-file calls give.
    const auto refusal = [](const std::function<void()>& open) {
        // Only EFOpenError counts as a refusal. A successful open answers with a word that differs
        // from the expected message.
        try {
            open();
        } catch (const EFOpenError& error) {
            return error.Message();
        }
        return QStringLiteral("aberto");
    };
    const auto code = [](TStgResult result) { return QString::number(result, 16); };
    const struct {
        const char* Road;
        std::function<QString(const QString&)> Open;
        bool Coded;
    } roads[] = {
        {"TFileStream fmOpenRead", [&](const QString& name) { return refusal([&] { TFileStream(name, fmOpenRead); }); }, false},
        {"TFileStream fmOpenReadWrite",
         [&](const QString& name) { return refusal([&] { TFileStream(name, fmOpenReadWrite); }); }, false},
        {"TFileStream fmOpenWrite", [&](const QString& name) { return refusal([&] { TFileStream(name, fmOpenWrite); }); }, false},
        {"TMemoryStream::LoadFromFile",
         [&](const QString& name) { return refusal([&] { TMemoryStream().LoadFromFile(name); }); }, false},
        {"ReadFileBytes", [&](const QString& name) { return refusal([&] { ReadFileBytes(name); }); }, false},
        {"TStringList::LoadFromFile",
         [&](const QString& name) { return refusal([&] { TStringList().LoadFromFile(name); }); }, false},
        {"StgOpenStorage",
         [&](const QString& name) {
             IStoragePtr storage;
             return code(StgOpenStorage(name, STGM_READ | STGM_SHARE_EXCLUSIVE, storage));
         },
         true},
        {"StgIsStorageFile", [&](const QString& name) { return code(StgIsStorageFile(name)); }, true},
    };
    for (const auto& name : names)
        for (const auto& road : roads) {
            // A coded road can give no reason, so the same result code is expected for each name;
            // the others must give the full message with name and reason.
            const QString expected =
                road.Coded ? code(STG_E_ACCESSDENIED) : FileOpenErrorMessage(name.FileName, name.Reason);
            // SIGALRM ends a process by default, so a child stuck in an open dies by signal after
            // ten seconds, and ExitedWithCode(0) rejects that.
            const auto refused = [&] {
                ::alarm(10);
                const QString answer = road.Open(name.FileName);
                // The death test captures the child's stderr and shows it on failure, which is how
                // the answer reaches the report.
                std::fprintf(stderr, "%s\n", qPrintable(answer));
                return answer == expected ? 0 : 1;
            };
            EXPECT_EXIT(std::_Exit(refused()), testing::ExitedWithCode(0), "")
                << road.Road << " " << name.FileName.toStdString() << "\n  expected: " << expected.toStdString();
        }
}

// A write the disk refuses at once or part way names the file and the
// system's reason, not only that a stream failed.
TEST(Streams, AFileStreamsRefusedWriteNamesTheFileAndTheReason)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("proposta.txt"));
    // 4096 bytes exceed both limits: with 0 nothing fits, with 1000 only a part does.
    const QByteArray bytes(4096, 'x');
    for (const rlim_t room : {rlim_t(0), rlim_t(1000)}) {
        SCOPED_TRACE(room);
        TFileStream stream(fileName, fmCreate);
        try {
            // Set after the file is created and destroyed during unwinding, before the handler
            // runs, so only the write happens while this object exists.
            const TFileSizeLimit full(room);
            stream.WriteBuffer(bytes.constData(), bytes.size());
            ADD_FAILURE() << "the write reported no failure";
        } catch (const EWriteError& error) {
            // EFBIG is the POSIX error for a write beyond the file size limit.
            EXPECT_EQ(error.Message(), FileWriteErrorMessage(fileName, SysErrorMessage(EFBIG)));
        }
    }
}
