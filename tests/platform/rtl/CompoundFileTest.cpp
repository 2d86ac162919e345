// Compound files written by us, read back by us and by python3-olefile (an
// independent reader that refuses structural defects), and damaged files
// that must be refused with a result code, never a crash or a loop.

#include "platform/rtl/CompoundFile.h"
#include "platform/rtl/Files.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestOutput.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sys/stat.h>

namespace {

// The bytes depend on size and seed alone, so a test can call it again to get the expected content
// instead of keeping the written data. The 32-bit state wraps by unsigned arithmetic and each byte
// is its top eight bits. For one seed a shorter result is the start of a longer one, and size 0
// gives an empty array.
QByteArray Pattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    uint32_t state = 2166136261u ^ static_cast<uint32_t>(seed);
    for (int i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

// The ASSERT macros need a function returning void, and a failure leaves only this helper: the
// calling test goes on. The stream is released on return, which frees the name for a later open,
// since the streams are opened exclusively.
void WriteStream(TStgStorage& storage, const QString& name, const QByteArray& data)
{
    IStreamPtr stream;
    ASSERT_EQ(storage.CreateStream(name, STGM_WRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, stream), STG_S_OK);
    uint32_t written = 0;
    ASSERT_EQ(stream->Write(data.constData(), static_cast<uint32_t>(data.size()), &written), STG_S_OK);
    ASSERT_EQ(written, uint32_t(data.size()));
}

// EXPECT is used because a function with a return value cannot hold ASSERT. When the open fails
// the result is empty, so a caller expecting an empty stream is told of the failure only by the
// EXPECT on the open.
QByteArray ReadStream(TStgStorage& storage, const QString& name)
{
    IStreamPtr stream;
    EXPECT_EQ(storage.OpenStream(name, STGM_READ | STGM_SHARE_EXCLUSIVE, stream), STG_S_OK);
    if (!stream)
        return {};
    QByteArray data(static_cast<qsizetype>(stream->Size()), '\0');
    uint32_t read = 0;
    EXPECT_EQ(stream->Read(data.data(), static_cast<uint32_t>(data.size()), &read), STG_S_OK);
    EXPECT_EQ(read, uint32_t(data.size()));
    return data;
}

// The olefile listing ("path size sha1" lines and the root's class), or
// nothing when python3 or olefile is missing.
std::optional<QString> OlefileListing(const QString& fileName)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return std::nullopt;
    // The script gets up to two minutes. Its exit code is checked only after the SKIP answer is
    // ruled out, and a failing script still has its output returned, so the caller's comparison
    // shows what it printed.
    QProcess process;
    process.start(python, {TestOutput::SourcePath(QStringLiteral("tests/platform/rtl/scripts/read_compound.py")), fileName});
    process.waitForFinished(120000);
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    if (output.trimmed() == QStringLiteral("SKIP"))
        return std::nullopt;
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return output;
}

// One line as the script prints it: path, size in bytes and SHA-1 in lower-case hex, closed by a
// newline. The callers join such lines with nothing between them, so the newline must stay here.
QString ListingLine(const QString& path, const QByteArray& data)
{
    return QStringLiteral("%1 %2 %3\n")
        .arg(path)
        .arg(data.size())
        .arg(QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex()));
}

QByteArray FileBytes(const QString& fileName)
{
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

void SaveBytes(const QString& fileName, const QByteArray& bytes) { WriteFileAtomically(fileName, bytes); }

// Reads four bytes with the lowest first, by starting at offset + 3 and shifting down to offset:
// 0C 00 00 00 gives 12. The cast to unsigned char keeps a byte of 0x80 or more from being
// sign-extended over the bytes already gathered.
uint32_t Get32(const QByteArray& bytes, qsizetype offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

// The inverse of Get32: 5000 (0x1388) is stored as 88 13 00 00. Writing through the non-const
// operator[] detaches a shared QByteArray, so damaging a copy leaves the array it was copied from
// as it was.
void Put32(QByteArray& bytes, qsizetype offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// STGM_CREATE lets an existing file or element be replaced; without it a taken name is refused.
// STGM_TRANSACTED is absent, so a document made with this mode is also written when its last
// pointer goes, not only by Commit.
const uint32_t CreateMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE;

}  // namespace

TEST(CompoundFile, StreamsOfEverySizeRoundTripAndOlefileReadsThem)
{
    const QString fileName = TestOutput::FilePath(QStringLiteral("sizes.cfb"));
    const QUuid classId(QStringLiteral("{00020820-0000-0000-C000-000000000046}"));
    // Around the mini-stream cutoff and sector sizes, and a nested storage.
    const std::vector<std::pair<QString, int>> streams = {
        {QStringLiteral("Empty"), 0},      {QStringLiteral("One"), 1},      {QStringLiteral("Mini63"), 63},
        {QStringLiteral("Mini64"), 64},    {QStringLiteral("Mini4095"), 4095}, {QStringLiteral("Big4096"), 4096},
        {QStringLiteral("Big10000"), 10000}, {QStringLiteral("Workbook"), 70000}};
    QString expected;
    {
        // The storage lives in its own block so that it is released, and its exclusive hold ended,
        // before the file is opened again below.
        IStoragePtr root;
        ASSERT_EQ(StgCreateDocfile(fileName, CreateMode, root), STG_S_OK);
        ASSERT_EQ(WriteClassStg(*root, classId), STG_S_OK);
        // The index serves as the seed, so two streams differ in content as well as in size, and a
        // reader that mixes up their sectors fails the comparison.
        for (size_t i = 0; i < streams.size(); ++i)
            WriteStream(*root, streams[i].first, Pattern(streams[i].second, int(i)));
        IStoragePtr folder;
        ASSERT_EQ(root->CreateStorage(QStringLiteral("Pasta"), CreateMode, folder), STG_S_OK);
        WriteStream(*folder, QStringLiteral("Dentro"), Pattern(300, 99));
        ASSERT_EQ(root->Commit(), STG_S_OK);
    }
    IStoragePtr reopened;
    ASSERT_EQ(StgOpenStorage(fileName, STGM_READ | STGM_SHARE_EXCLUSIVE, reopened), STG_S_OK);
    EXPECT_EQ(reopened->ClassId(), classId);
    QStringList lines;
    for (size_t i = 0; i < streams.size(); ++i) {
        EXPECT_EQ(ReadStream(*reopened, streams[i].first), Pattern(streams[i].second, int(i))) << i;
        // The line is built from Pattern again, not from the bytes just read, so the olefile
        // comparison does not lean on our own reader.
        lines << ListingLine(streams[i].first, Pattern(streams[i].second, int(i)));
    }
    IStoragePtr folder;
    // The storage was created as "Pasta": element names are found whatever their case, while the
    // listing below expects the case they were stored in.
    ASSERT_EQ(reopened->OpenStorage(QStringLiteral("PASTA"), STGM_READ | STGM_SHARE_EXCLUSIVE, folder), STG_S_OK);
    EXPECT_EQ(ReadStream(*folder, QStringLiteral("Dentro")), Pattern(300, 99));
    lines << ListingLine(QStringLiteral("Pasta/Dentro"), Pattern(300, 99));
    // The listing is compared as one string, so the order counts. The sort is by character, not by
    // number: "Big10000" comes before "Big4096".
    lines.sort();

    // The skip comes last on purpose of order: the checks with our own reader have run by then,
    // and a failure among them still fails the test.
    const std::optional<QString> listing = OlefileListing(fileName);
    if (!listing)
        GTEST_SKIP() << "python3-olefile is not installed";
    EXPECT_EQ(*listing, lines.join(QString()) + QStringLiteral("clsid 00020820-0000-0000-C000-000000000046\n"));
}

// Over 109 allocation sectors the list of them continues in list sectors of
// its own; many entries make a deep directory tree.
TEST(CompoundFile, LargeStreamsAndManyEntriesNeedTheExtendedAllocationList)
{
    const QString fileName = TestOutput::FilePath(QStringLiteral("large.cfb"));
    // The size is chosen to pass the 109 table sectors the header can list. 7340155 bytes fill
    // 14337 sectors of 512 bytes, a table sector holds 128 entries of 4 bytes, and 14337 / 128
    // needs 113 table sectors for this stream alone.
    const QByteArray big = Pattern(7 * 1024 * 1024 + 123, 7);
    QStringList lines;
    {
        IStoragePtr root;
        ASSERT_EQ(StgCreateDocfile(fileName, CreateMode, root), STG_S_OK);
        WriteStream(*root, QStringLiteral("Workbook"), big);
        lines << ListingLine(QStringLiteral("Workbook"), big);
        for (int i = 0; i < 40; ++i) {
            // 7919 shares no factor with 1000, so the 40 names are distinct, and they arrive out
            // of order: S0, S919, S838, S757. A repeated name would replace an earlier stream and
            // break the count of elements below.
            const QString name = QStringLiteral("S%1").arg(i * 7919 % 1000);
            // Sizes run from 0 to 39 * 37 = 1443 bytes, all under the 4096-byte cutoff, so these
            // streams share the mini stream while "Workbook" has sectors of its own.
            WriteStream(*root, name, Pattern(i * 37, i));
            lines << ListingLine(name, Pattern(i * 37, i));
        }
        ASSERT_EQ(root->Commit(), STG_S_OK);
    }
    const QByteArray file = FileBytes(fileName);
    EXPECT_GT(Get32(file, 44), 109u);  // allocation sectors
    EXPECT_GE(Get32(file, 72), 1u);    // list sectors
    // Every part, the header included, fills whole 512-byte sectors, so the last one must be
    // padded.
    EXPECT_EQ(file.size() % 512, 0);

    IStoragePtr reopened;
    ASSERT_EQ(StgOpenStorage(fileName, STGM_READ | STGM_SHARE_EXCLUSIVE, reopened), STG_S_OK);
    EXPECT_EQ(ReadStream(*reopened, QStringLiteral("Workbook")), big);
    // The 40 small streams and "Workbook".
    EXPECT_EQ(reopened->ElementNames().size(), 41);

    lines.sort();
    const std::optional<QString> listing = OlefileListing(fileName);
    if (!listing)
        GTEST_SKIP() << "python3-olefile is not installed";
    // No class was set on this root, so the script's last line holds the label and nothing after
    // it.
    EXPECT_EQ(*listing, lines.join(QString()) + QStringLiteral("clsid \n"));
}

TEST(CompoundFile, StreamsSeekAndResizeLikeFiles)
{
    IStoragePtr root;
    ASSERT_EQ(StgCreateDocfile(QString(), CreateMode, root), STG_S_OK);
    IStreamPtr stream;
    ASSERT_EQ(root->CreateStream(QStringLiteral("s"), STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, stream),
              STG_S_OK);
    uint64_t position = 0;
    // Seeking past the end of an empty stream is allowed and does not grow it; the write that
    // follows does, to 10 + 3 = 13 bytes.
    ASSERT_EQ(stream->Seek(10, STREAM_SEEK_SET, &position), STG_S_OK);
    ASSERT_EQ(stream->Write("abc", 3, nullptr), STG_S_OK);
    EXPECT_EQ(stream->Size(), 13u);  // the gap reads as zeros
    // 13 - 4 = 9, the last byte of the gap, so the read that follows gets one zero from the gap
    // and then "abc".
    ASSERT_EQ(stream->Seek(-4, STREAM_SEEK_END, &position), STG_S_OK);
    EXPECT_EQ(position, 9u);
    char buffer[8] = {};
    uint32_t read = 0;
    // Eight bytes are asked for and four remain: a short read is still STG_S_OK, so a caller must
    // look at the count and not at the code.
    ASSERT_EQ(stream->Read(buffer, 8, &read), STG_S_OK);
    EXPECT_EQ(read, 4u);
    // The length is passed because the expected bytes begin with a zero, where a plain C string
    // would end.
    EXPECT_EQ(QByteArray(buffer, 4), QByteArray("\0abc", 4));
    // The refused seek must leave the position at 13. Had it gone to 0, the read after SetSize(2)
    // would return two bytes and not none.
    EXPECT_EQ(stream->Seek(-1, STREAM_SEEK_SET, &position), STG_E_INVALIDFUNCTION);
    ASSERT_EQ(stream->SetSize(2), STG_S_OK);
    // The position now lies beyond the new end of 2, which reads as the end of the stream and not
    // as an error.
    ASSERT_EQ(stream->Read(buffer, 8, &read), STG_S_OK);
    EXPECT_EQ(read, 0u);
}

TEST(CompoundFile, RefusedOperationsAnswerCodesWithTexts)
{
    const QString fileName = TestOutput::FilePath(QStringLiteral("refusals.cfb"));
    IStoragePtr root;
    ASSERT_EQ(StgCreateDocfile(fileName, CreateMode, root), STG_S_OK);
    IStoragePtr again;
    // The mode lacks STGM_CREATE, so the existing file is not replaced, even though the same name
    // with CreateMode was accepted just above.
    EXPECT_EQ(StgCreateDocfile(fileName, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, again), STG_E_FILEALREADYEXISTS);
    IStreamPtr stream;
    // The empty name, the two separators and one unit too many: the format leaves room for 31
    // UTF-16 units and a terminator.
    for (const QString& name : {QString(), QStringLiteral("a/b"), QStringLiteral("a:b"), QString(32, u'x')})
        EXPECT_EQ(root->CreateStream(name, STGM_WRITE | STGM_SHARE_EXCLUSIVE, stream), STG_E_INVALIDNAME) << name.toStdString();
    ASSERT_EQ(root->CreateStream(QStringLiteral("Dados"), STGM_WRITE | STGM_SHARE_EXCLUSIVE, stream), STG_S_OK);
    char byte = 0;
    // Starts at a value no refused read could leave by chance, so the zero below shows that the
    // call itself clears the count. "written" further down starts at 7 for the same reason.
    uint32_t moved = 9;
    EXPECT_EQ(stream->Read(&byte, 1, &moved), STG_E_ACCESSDENIED);  // opened for writing only
    EXPECT_EQ(moved, 0u);
    IStreamPtr second;
    // "DADOS" collides with "Dados", as names differing only in case are one name.
    EXPECT_EQ(root->CreateStream(QStringLiteral("DADOS"), STGM_WRITE | STGM_SHARE_EXCLUSIVE, second),
              STG_E_FILEALREADYEXISTS);
    // The stream exists and is still held exclusively through "stream", hence access denied; a
    // name that is not there answers not found, as the next line shows.
    EXPECT_EQ(root->OpenStream(QStringLiteral("dados"), STGM_READ | STGM_SHARE_EXCLUSIVE, second), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->OpenStream(QStringLiteral("Outro"), STGM_READ | STGM_SHARE_EXCLUSIVE, second), STG_E_FILENOTFOUND);
    // Both releases are needed before the file is opened again: they end the exclusive holds, and
    // without a Commit it is the release of the root that writes "Dados" to the file.
    stream.reset();
    root.reset();

    IStoragePtr readOnly;
    ASSERT_EQ(StgOpenStorage(fileName, STGM_READ | STGM_SHARE_EXCLUSIVE, readOnly), STG_S_OK);
    ASSERT_EQ(readOnly->OpenStream(QStringLiteral("Dados"), STGM_READ | STGM_SHARE_EXCLUSIVE, stream), STG_S_OK);
    uint32_t written = 7;
    EXPECT_EQ(stream->Write("x", 1, &written), STG_E_ACCESSDENIED);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(readOnly->CreateStream(QStringLiteral("Novo"), STGM_WRITE | STGM_SHARE_EXCLUSIVE, second),
              STG_E_ACCESSDENIED);

    EXPECT_EQ(StgOpenStorage(fileName + QStringLiteral(".nada"), STGM_READ, again), STG_E_FILENOTFOUND);
    QUuid classId;
    EXPECT_EQ(CLSIDFromProgID(QStringLiteral("Excel.Sheet.8"), classId), STG_E_CLASSNOTREGISTERED);
    // The last code is a bare number, so a code outside the named ones must have a text too.
    for (TStgResult code : {STG_E_FILENOTFOUND, STG_E_ACCESSDENIED, STG_E_DOCFILECORRUPT, STG_E_INVALIDNAME,
                            STG_E_CLASSNOTREGISTERED, STG_E_MEDIUMFULL, TStgResult(0x80031234)})
        EXPECT_FALSE(StgErrorMessage(code).isEmpty());
    EXPECT_NE(StgErrorMessage(STG_E_DOCFILECORRUPT), StgErrorMessage(STG_E_INVALIDHEADER));
}

TEST(CompoundFile, TransactedDocumentsAreWrittenOnlyOnCommit)
{
    const QString fileName = TestOutput::FilePath(QStringLiteral("transacted.cfb"));
    {
        IStoragePtr root;
        // With STGM_TRANSACTED the release at the end of the block drops what was not committed.
        // The file must still open afterwards as a valid storage, with no elements in it.
        ASSERT_EQ(StgCreateDocfile(fileName, CreateMode | STGM_TRANSACTED, root), STG_S_OK);
        WriteStream(*root, QStringLiteral("Perdido"), Pattern(10, 1));
    }
    IStoragePtr reopened;
    ASSERT_EQ(StgOpenStorage(fileName, STGM_READ, reopened), STG_S_OK);
    EXPECT_TRUE(reopened->ElementNames().isEmpty());
    reopened.reset();
    {
        IStoragePtr root;
        ASSERT_EQ(StgCreateDocfile(fileName, CreateMode, root), STG_S_OK);
        WriteStream(*root, QStringLiteral("Guardado"), Pattern(10, 1));
    }  // direct mode: written on release
    ASSERT_EQ(StgOpenStorage(fileName, STGM_READ, reopened), STG_S_OK);
    EXPECT_EQ(reopened->ElementNames(), QStringList{QStringLiteral("Guardado")});
    EXPECT_EQ(StgIsStorageFile(fileName), STG_S_OK);
    SaveBytes(fileName, QByteArray(600, 'x'));
    // The 600 bytes are longer than a header, so it is the content that is judged. The answer is
    // STG_S_FALSE, not an error code, so a caller must compare with STG_S_OK.
    EXPECT_EQ(StgIsStorageFile(fileName), STG_S_FALSE);
}

// A document in memory gives the very bytes a file of the same content
// holds; committing it has nothing to write, and a writer's failure is told.
// A commit the disk refuses, at once or part way, answers the write fault
// and leaves the document's file as the last commit wrote it.
TEST(CompoundFile, ACommitOnAFullDiskKeepsTheCommittedFile)
{
    const QString fileName = TestOutput::FilePath(QStringLiteral("full-disk.cfb"));
    IStoragePtr root;
    ASSERT_EQ(StgCreateDocfile(fileName, CreateMode, root), STG_S_OK);
    WriteStream(*root, QStringLiteral("Primeiro"), Pattern(100, 1));
    ASSERT_EQ(root->Commit(), STG_S_OK);
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray committed = file.readAll();
    file.close();
    WriteStream(*root, QStringLiteral("Segundo"), Pattern(9000, 2));
    // With no room the write fails at once; with 1024 bytes it fails part way, since the 9000-byte
    // stream cannot fit. The limit lasts as long as the object, one pass of the loop.
    for (const rlim_t room : {rlim_t(0), rlim_t(1024)}) {
        const TFileSizeLimit full(room);
        EXPECT_EQ(root->Commit(), STG_E_WRITEFAULT);
    }
    // The comparison has to run while "root" is alive: the document is in direct mode, and its
    // release would write the second stream to the file.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), committed);
}

TEST(CompoundFile, AMemoryDocumentHandsOutTheBytesOfItsFile)
{
    const QString fileName = TestOutput::FilePath(QStringLiteral("memory-twin.cfb"));
    // Both documents are filled by the same code in the same order, which the byte-for-byte
    // comparison at the end depends on.
    const auto fill = [](TStgStorage& aRoot) {
        WriteStream(aRoot, QStringLiteral("Pequeno"), Pattern(100, 1));
        WriteStream(aRoot, QStringLiteral("Grande"), Pattern(70000, 2));
        ASSERT_EQ(aRoot.SetClass(QUuid(QStringLiteral("{00020820-0000-0000-C000-000000000046}"))), STG_S_OK);
    };
    {
        IStoragePtr root;
        ASSERT_EQ(StgCreateDocfile(fileName, CreateMode, root), STG_S_OK);
        fill(*root);
        ASSERT_EQ(root->Commit(), STG_S_OK);
    }
    IStoragePtr memory;
    ASSERT_EQ(StgCreateMemoryDocfile(CreateMode, memory), STG_S_OK);
    fill(*memory);
    EXPECT_EQ(memory->Commit(), STG_S_OK);
    QByteArray bytes;
    // SaveTo hands the document over in pieces, in file order. The callback appends each one,
    // which copies it, so "bytes" stays usable after the document is released; returning true asks
    // for the next piece.
    ASSERT_EQ(memory->SaveTo([&bytes](const char* aBytes, qsizetype aCount) {
        bytes.append(aBytes, aCount);
        return true;
    }),
              STG_S_OK);
    int32_t pieces = 0;
    // The callback accepts the first piece and refuses the second, so this also shows that the
    // document comes in more than one piece.
    EXPECT_EQ(memory->SaveTo([&pieces](const char*, qsizetype) { return ++pieces < 2; }), STG_E_WRITEFAULT);
    memory.reset();
    EXPECT_EQ(bytes, FileBytes(fileName));
    IStoragePtr refused;
    // A new document that could only be read is refused as a bad flag, and the pointer stays null.
    EXPECT_EQ(StgCreateMemoryDocfile(STGM_READ, refused), STG_E_INVALIDFLAG);
    EXPECT_EQ(refused, nullptr);
}

// Each damage is made on a small valid file; every one is refused.
TEST(CompoundFile, DamagedFilesAreRefusedAsCorrupt)
{
    const QString fileName = TestOutput::FilePath(QStringLiteral("valid.cfb"));
    {
        IStoragePtr root;
        ASSERT_EQ(StgCreateDocfile(fileName, CreateMode, root), STG_S_OK);
        WriteStream(*root, QStringLiteral("Big"), Pattern(5000, 1));
        WriteStream(*root, QStringLiteral("Small"), Pattern(200, 2));
        WriteStream(*root, QStringLiteral("Tiny"), Pattern(10, 3));
        ASSERT_EQ(root->Commit(), STG_S_OK);
    }
    const QByteArray valid = FileBytes(fileName);
    // Layout of our writer: Big in sectors 0-9, the mini stream in 10, the
    // mini allocation table in 11, the directory in 12, the table in 13.
    ASSERT_EQ(Get32(valid, 48), 12u);
    // The header takes the first 512 bytes, so sector n begins at 512 * (n + 1): the table in
    // sector 13 is at 512 * 14, the directory in sector 12 at 512 * 13. Both must stay constants,
    // as the lambdas below use them without capturing them.
    const qsizetype fat = 512 * 14;
    const qsizetype directory = 512 * 13;
    struct Damage {
        const char* What;
        std::function<void(QByteArray&)> Make;
        TStgResult Expected;
    };
    // A table entry is 4 bytes, so fat + 4 * 5 is the link after sector 5: set to 2, it sends
    // Big's chain back on itself, and entry 9 set to 12 runs it into the directory. A directory
    // entry is 128 bytes, with the name length at 64, the type at 66, the siblings at 68 and 72
    // and the size at 120. Entry 0 is the root. In "list sector of garbage" the list starts in
    // Big's data, whose last word points back to sector 0.
    const std::vector<Damage> damages = {
        {"signature", [](QByteArray& f) { f[0] = 'X'; }, STG_E_INVALIDHEADER},
        {"short file", [](QByteArray& f) { f.truncate(300); }, STG_E_INVALIDHEADER},
        {"sector shift", [](QByteArray& f) { f[30] = 10; }, STG_E_DOCFILECORRUPT},
        {"table sector past the end", [](QByteArray& f) { Put32(f, 76, 5000); }, STG_E_DOCFILECORRUPT},
        {"more tables than sectors", [](QByteArray& f) { Put32(f, 44, 100000); }, STG_E_DOCFILECORRUPT},
        {"list sector of garbage", [](QByteArray& f) { Put32(f, 44, 200); Put32(f, 68, 0); Put32(f, 512 + 508, 0); },
         STG_E_DOCFILECORRUPT},
        {"directory past the end", [](QByteArray& f) { Put32(f, 48, 999); }, STG_E_DOCFILECORRUPT},
        {"chain loops", [](QByteArray& f) { Put32(f, fat + 4 * 5, 2); }, STG_E_DOCFILECORRUPT},
        {"chain leaves the file", [](QByteArray& f) { Put32(f, fat + 4 * 5, 77777); }, STG_E_DOCFILECORRUPT},
        {"chains share a sector", [](QByteArray& f) { Put32(f, fat + 4 * 9, 12); }, STG_E_DOCFILECORRUPT},
        {"stream longer than its chain", [](QByteArray& f) {
             // Big is found by its size, so its place in the directory does not matter. 9000 bytes
             // would need 18 sectors and its chain has 10.
             for (int e = 1; e < 4; ++e)
                 if (Get32(f, directory + 128 * e + 120) == 5000)
                     Put32(f, directory + 128 * e + 120, 9000);
         }, STG_E_DOCFILECORRUPT},
        {"odd name length", [](QByteArray& f) { f[directory + 128 + 64] = 7; }, STG_E_DOCFILECORRUPT},
        {"entry type", [](QByteArray& f) { f[directory + 128 + 66] = 9; }, STG_E_DOCFILECORRUPT},
        {"root is no root", [](QByteArray& f) { f[directory + 66] = 1; }, STG_E_DOCFILECORRUPT},
        {"sibling loops to the root", [](QByteArray& f) { Put32(f, directory + 128 + 68, 0); },
         STG_E_DOCFILECORRUPT},
        {"sibling past the directory", [](QByteArray& f) { Put32(f, directory + 128 + 72, 4000); },
         STG_E_DOCFILECORRUPT},
        {"two elements of one name", [](QByteArray& f) {
             for (int e = 1; e < 4; ++e)
                 if (f[directory + 128 * e] == 'T') {
                     // "big" in UTF-16 with its terminator is 8 bytes, the length stored at offset
                     // 64. It differs from "Big" only in case, which makes the two one name.
                     f.replace(directory + 128 * e, 8, QByteArray("b\0i\0g\0\0\0", 8));
                     f[directory + 128 * e + 64] = 8;
                 }
         }, STG_E_DOCFILECORRUPT},
        {"mini chain loops", [](QByteArray& f) { Put32(f, 512 * 12 + 4 * 2, 0); }, STG_E_DOCFILECORRUPT},
        {"mini stream longer than its chain", [](QByteArray& f) { Put32(f, directory + 120, 100000); },
         STG_E_DOCFILECORRUPT},
    };
    const QString damaged = TestOutput::FilePath(QStringLiteral("damaged.cfb"));
    for (const Damage& damage : damages) {
        // Each damage starts from a fresh copy, so a refusal is owed to that damage alone.
        QByteArray bytes = valid;
        damage.Make(bytes);
        SaveBytes(damaged, bytes);
        IStoragePtr storage;
        // EXPECT lets the remaining damages run after a mismatch, and What tells which one failed.
        EXPECT_EQ(StgOpenStorage(damaged, STGM_READ, storage), damage.Expected) << damage.What;
        EXPECT_FALSE(storage) << damage.What;
    }
    // A last sector cut short still reads: the missing bytes count as zeros.
    SaveBytes(damaged, valid.left(valid.size() - 100));
    // The cut falls in sector 13, the allocation table. Its 14 entries in use take the first 56
    // bytes, so the lost 100 bytes describe no sector of the file.
    IStoragePtr storage;
    EXPECT_EQ(StgOpenStorage(damaged, STGM_READ, storage), STG_S_OK);
}

// A document made over an existing file leaves that file whole until the
// document is written: a failure on the way, or a disk that fills up while
// it is written, leaves the earlier file byte for byte and nothing beside
// it. A file that could not be replaced is refused when the document is made.
TEST(CompoundFile, ADocumentMadeOverAFileKeepsItUntilWritten)
{
    // A folder of its own, because the test lists everything in it to show that no temporary file
    // stays behind.
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("Cotacao.xls"));
    const QByteArray earlier = Pattern(3000, 7);
    SaveBytes(fileName, earlier);
    {
        IStoragePtr root;
        ASSERT_EQ(StgCreateDocfile(fileName, CreateMode, root), STG_S_OK);
        WriteStream(*root, QStringLiteral("Workbook"), Pattern(9000, 2));
        EXPECT_EQ(FileBytes(fileName), earlier);
        {
            // 4096 bytes are too few for the 9000-byte stream, so the commit fails part way. The
            // inner block ends the limit before the second commit.
            const TFileSizeLimit full(4096);
            EXPECT_EQ(root->Commit(), STG_E_WRITEFAULT);
        }
        EXPECT_EQ(FileBytes(fileName), earlier);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Cotacao.xls")});
        // The same document is committed again: a failed commit loses nothing of its content.
        ASSERT_EQ(root->Commit(), STG_S_OK);
    }
    IStoragePtr reopened;
    ASSERT_EQ(StgOpenStorage(fileName, STGM_READ | STGM_SHARE_EXCLUSIVE, reopened), STG_S_OK);
    EXPECT_EQ(ReadStream(*reopened, QStringLiteral("Workbook")), Pattern(9000, 2));
    reopened.reset();

    const QString fifo = folder.filePath(QStringLiteral("pipe.xls"));
    // A named pipe is an existing path that is not a regular file. Creation must refuse it at
    // once, before any content is written, and leave it in place.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    IStoragePtr refused;
    EXPECT_EQ(StgCreateDocfile(fifo, CreateMode, refused), STG_E_ACCESSDENIED);
    EXPECT_FALSE(refused);
    // QDir::System is needed for the pipe to be listed, as it is neither a file nor a folder to
    // QDir.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("Cotacao.xls"), QStringLiteral("pipe.xls")}));
}
