#include "platform/rtl/IniFiles.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Streams.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray Utf8ByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool IsBlankLine(const auto& line) { return !line.IsKey && line.Text.trimmed().isEmpty(); }

auto FindKey(auto& lines, const QString& ident)
{
    return std::find_if(lines.begin(), lines.end(),
                        [&ident](const auto& line) { return line.IsKey && SameName(line.Name, ident); });
}

const TFormatSettings& StoredFormat()
{
    static const TFormatSettings settings = TFormatSettings::Invariant();
    return settings;
}

// Either decimal separator, so files written under another locale read back.
bool ParseFloat(const QString& text, double& value)
{
    QString number = text;
    number.replace(u',', u'.');
    return TryStrToFloat(number, value, StoredFormat());
}

using DateParser = bool (*)(const QString&, TDateTime&, const TFormatSettings&);

TDateTime ReadDateValue(const TCustomIniFile& ini, const QString& section, const QString& ident,
                        TDateTime defaultValue, DateParser parse)
{
    TDateTime value = 0;
    return parse(ini.ReadString(section, ident, QString()), value, StoredFormat()) ? value : defaultValue;
}

// Names and values the file could not give back unchanged are refused rather
// than written into a file that would read differently.
void CheckWritable(const QString& section, const QString& ident, const QString& value)
{
    const auto breaksLine = [](const QString& text) { return text.contains(u'\n') || text.contains(u'\r'); };
    const QString name = ident.trimmed();
    if (breaksLine(section) || breaksLine(ident) || breaksLine(value) || name.isEmpty() || name.contains(u'=') ||
        name.startsWith(u';') || name.startsWith(u'['))
        throw EIniFileException(
            QStringLiteral("TMemIniFile.WriteString: a seção \"%1\" com o identificador \"%2\" e seu valor não cabem numa linha do arquivo")
                .arg(section, ident));
}

QString DecodeIniText(QByteArray bytes, bool& byteOrderMark, bool& utf16)
{
    const bool littleEndian = bytes.startsWith("\xFF\xFE"), bigEndian = bytes.startsWith("\xFE\xFF");
    utf16 = littleEndian || bigEndian;
    if (utf16) {
        QStringDecoder decoder(littleEndian ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                               QStringDecoder::Flag::Stateless);
        // An odd last byte or a broken surrogate pair decodes as a replacement
        // character; nothing is read past the bytes.
        return decoder.decode(bytes.mid(2));
    }
    byteOrderMark = bytes.startsWith(Utf8ByteOrderMark);
    if (byteOrderMark)
        bytes.remove(0, Utf8ByteOrderMark.size());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? DecodeWin1252(bytes) : text;
}

// Real settings (window places, a theme, toolbar positions) hold some
// kilobytes; a file past this is no program's settings, and reading it
// would hold the program up (the reading's time and memory grow with the
// file, as the settings benchmark shows up to here). No store writes a file
// past it either: it would be refused at every later start.
constexpr int64_t MaxIniFileBytes = int64_t(4) << 20;

// The text and its lines take some times the file: a machine without that
// memory to spare refuses the file as one it cannot read.
template <class TRead> auto ReadingInMemory(const QString& fileName, const TRead& read)
{
    try {
        return read();
    } catch (const std::bad_alloc&) {
        throw EFOpenError(FileOpenErrorMessage(fileName, QStringLiteral("Não há memória suficiente para lê-lo.")));
    }
}

// The bytes of a settings file, refused naming it before anything is set
// aside for it when it is larger than any settings.
QByteArray ReadIniBytes(const QString& fileName)
{
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    const int64_t size = file.GetSize();
    if (size > MaxIniFileBytes)
        throw EFOpenError(FileOpenErrorMessage(
            fileName, QStringLiteral("O arquivo tem %1 bytes, mais que os %2 bytes de quaisquer configurações.")
                          .arg(size)
                          .arg(MaxIniFileBytes)));
    return ReadingInMemory(fileName, [&file, size] {
        QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
        bytes.resize(static_cast<qsizetype>(file.Read(bytes.data(), size)));
        return bytes;
    });
}

// A file's place and the moments of its last changes: a file written again,
// in place or replaced by another, has another stamp, once its time of
// change has passed the file system's step of time (two seconds at most,
// as FAT keeps).
struct TFileStamp {
    dev_t Device = 0;
    ino_t Node = 0;
    off_t Size = 0;
    int64_t Modified = 0;  // nanoseconds
    int64_t Changed = 0;
    bool operator==(const TFileStamp&) const = default;
};

// Nothing for a file that does not exist.
std::optional<TFileStamp> StampOf(const QString& fileName)
{
    struct stat info {};
    if (::stat(QFile::encodeName(fileName).constData(), &info) != 0 || S_ISDIR(info.st_mode))
        return std::nullopt;
    const auto nanoseconds = [](const timespec& time) { return int64_t(time.tv_sec) * 1000000000 + time.tv_nsec; };
    return TFileStamp{info.st_dev, info.st_ino, info.st_size, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

// Whether the file was last written a whole step of time before `now`: a
// file written in place again within the step of its last writing could
// keep its stamp.
bool Settled(const TFileStamp& stamp, std::chrono::system_clock::time_point now)
{
    constexpr std::chrono::seconds Step{2};
    return std::chrono::nanoseconds(stamp.Modified) + Step < now.time_since_epoch();
}

// How long a settings write waits for another writer's lock, from the start
// of the write: a writer holds it for a moment, making its temporary file
// there and renaming it into place; one stopped while it holds it is not
// waited for longer.
constexpr std::chrono::seconds LockWait{2};
// The longest pause between two tries: a writer taking its turn is seen
// within it.
constexpr std::chrono::milliseconds LockLook{20};

// A folder's identity, whatever name it was reached by.
struct TFolderId {
    dev_t Device = 0;
    ino_t Node = 0;
    bool operator==(const TFolderId&) const = default;
};

// The folders whose lock another program kept past a whole wait in the action
// the program is at: its screen stands still for one wait an action, so the
// later writes of that action try the lock once. The mark goes as soon as the
// event loop takes over again, the action over; a program without one has no
// screen to keep moving and waits each time.
struct THeldFolders {
    std::mutex Mutex;
    std::vector<TFolderId> Folders;
};

THeldFolders& HeldFolders()
{
    static THeldFolders held;
    return held;
}

void ForgetHeldFolders()
{
    THeldFolders& held = HeldFolders();
    const std::lock_guard lock(held.Mutex);
    held.Folders.clear();
}

bool KnownHeld(const TFolderId& folder)
{
    THeldFolders& held = HeldFolders();
    const std::lock_guard lock(held.Mutex);
    return std::find(held.Folders.begin(), held.Folders.end(), folder) != held.Folders.end();
}

void MarkHeld(const TFolderId& folder)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    THeldFolders& held = HeldFolders();
    const std::lock_guard lock(held.Mutex);
    if (held.Folders.empty())
        QMetaObject::invokeMethod(application, ForgetHeldFolders, Qt::QueuedConnection);
    held.Folders.push_back(folder);
}

TFolderId FolderId(int folder)
{
    struct stat info {};
    return ::fstat(folder, &info) == 0 ? TFolderId{info.st_dev, info.st_ino} : TFolderId{};
}

// Takes the lock on the open folder without blocking: 0, EWOULDBLOCK while
// another holds it, or the error that refuses it.
int TryLock(int handle)
{
    int result = 0;
    do
        result = ::flock(handle, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

// Takes the lock on the open folder, trying again while other writers take
// turns, until LockWait after the first try; a folder whose wait already
// ran out in this action is tried once. Answers 0, or the error that
// stopped it: EWOULDBLOCK when the wait ran out. The tries come closer than
// a writer's turn, each from this thread: nothing is left waiting on the
// lock once the write gave up.
int LockWithin(int handle)
{
    const TFolderId folder = FolderId(handle);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + (KnownHeld(folder) ? Clock::duration::zero() : LockWait);
    std::chrono::milliseconds pause{1};
    for (;;) {
        const int error = TryLock(handle);
        if (error != EWOULDBLOCK)
            return error;
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            MarkHeld(folder);
            return EWOULDBLOCK;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, LockLook);
    }
}

// The messages TellOnce gave this run.
struct TToldMessages {
    std::mutex Mutex;
    QStringList Told;
};

TToldMessages& ToldMessages()
{
    static TToldMessages told;
    return told;
}

// The name a settings file is kept under, whatever name reached it: its
// folder's own path where the folder exists.
QString SettingsFileKey(const QString& fileName)
{
    const QString full = ExpandFileName(NativePath(fileName));
    const QString folder = QFileInfo(ExtractFileDir(full)).canonicalFilePath();
    return folder.isEmpty() ? full : IncludeTrailingPathDelimiter(folder) + ExtractFileName(full);
}

}  // namespace

void TellOnce(const QString& message)
{
    TToldMessages& told = ToldMessages();
    const std::lock_guard lock(told.Mutex);
    if (told.Told.contains(message))
        return;
    told.Told << message;
    std::fprintf(stderr, "%s\n", qUtf8Printable(message));
}

// The changes of each settings file that no write could make yet. A store
// is often freed at once after use (the report library's settings), and a
// change it could not write must outlive it: every store of the file opened
// later reads it, and the next write of the file, by any store, makes it
// first. What still waits when the program ends is written then, or said
// lost.
class TUnwrittenIniChanges {
public:
    static TUnwrittenIniChanges& Instance()
    {
        static TUnwrittenIniChanges changes;
        return changes;
    }

    std::vector<TIniChange> Take(const QString& fileName)
    {
        const std::lock_guard lock(FMutex);
        const auto found = FFiles.find(SettingsFileKey(fileName));
        if (found == FFiles.end())
            return {};
        std::vector<TIniChange> taken = std::move(found->second);
        FFiles.erase(found);
        return taken;
    }

    std::vector<TIniChange> Kept(const QString& fileName)
    {
        const std::lock_guard lock(FMutex);
        const auto found = FFiles.find(SettingsFileKey(fileName));
        return found == FFiles.end() ? std::vector<TIniChange>() : found->second;
    }

    // Ahead of what was kept for the file meanwhile, so the order of the
    // changes stays the order they were made in.
    void Keep(const QString& fileName, std::vector<TIniChange> changes)
    {
        const std::lock_guard lock(FMutex);
        std::vector<TIniChange>& kept = FFiles[SettingsFileKey(fileName)];
        kept.insert(kept.begin(), std::make_move_iterator(changes.begin()), std::make_move_iterator(changes.end()));
    }

    bool Has(const QString& fileName)
    {
        const std::lock_guard lock(FMutex);
        return FFiles.contains(SettingsFileKey(fileName));
    }

    // Writes what waits for every file, each folder's lock waited for once
    // more, whatever waits ran out before; answers what could not be
    // written, said lost.
    QStringList WriteAll()
    {
        ForgetHeldFolders();
        std::map<QString, std::vector<TIniChange>> files;
        {
            const std::lock_guard lock(FMutex);
            files = std::exchange(FFiles, {});
        }
        QStringList lost;
        for (const auto& [fileName, changes] : files)
            try {
                // Its folder may have gone since (cleared while the program
                // ran): made again, as a store's own write makes it.
                ForceDirectories(ExtractFileDir(fileName));
                TMemIniFile(fileName, TMemIniFile::TStart::Empty).WriteOver(changes);
            } catch (const Exception& error) {
                lost << QStringLiteral("%1 alteração(ões) do arquivo de configurações \"%2\" não puderam ser gravadas "
                                       "e se perdem ao fechar o programa. %3")
                            .arg(changes.size())
                            .arg(fileName, error.Message());
                std::fprintf(stderr, "%s\n", qUtf8Printable(lost.back()));
            }
        return lost;
    }

private:
    // What the last try at the end uses is made first, so it is still there
    // when this goes.
    TUnwrittenIniChanges()
    {
        HeldFolders();
        ToldMessages();
    }

    // For a program that ends without the application's own last write.
    ~TUnwrittenIniChanges() { WriteAll(); }

    std::mutex FMutex;
    std::map<QString, std::vector<TIniChange>> FFiles;
};

QStringList WriteKeptIniChanges() { return TUnwrittenIniChanges::Instance().WriteAll(); }

// Each settings file's bytes as the program last read them, with its stamp
// then. The stores of a file follow each other closely (a preview opens one
// for its place, one for its theme and one for its colours, each freed at
// once); one opened on a file unchanged since takes its lines from what was
// read, instead of reading the whole file again. The bytes are kept, not
// their lines: those take many times the file (a line's strings and their
// headers for a few bytes of a short key), and the cache holds them for the
// program's life. A writer reads the file anew all the same, under its lock.
class TReadIniFiles {
public:
    // Never freed: a store may still be opened as the program's statics go.
    static TReadIniFiles& Instance()
    {
        static auto* files = new TReadIniFiles;
        return *files;
    }

    TMemIniFile::TContent Read(const QString& fileName)
    {
        const QString key = SettingsFileKey(fileName);
        const auto now = std::chrono::system_clock::now();
        const std::optional<TFileStamp> stamp = StampOf(key);
        if (!stamp)
            return {};
        {
            const std::lock_guard lock(FMutex);
            const auto found = FFiles.find(key);
            if (found != FFiles.end() && found->second.Stamp == *stamp)
                return TMemIniFile::ContentOf(fileName, found->second.Bytes);
        }
        if (!FileExists(fileName))
            return {};
        // Stamped before it is read: a file changed in between is read again
        // next time, never taken as the older one. One written just now is
        // not kept: it could change again under the same stamp.
        const QByteArray bytes = ReadIniBytes(fileName);
        {
            const std::lock_guard lock(FMutex);
            if (Settled(*stamp, now))
                FFiles.insert_or_assign(key, TRead{*stamp, bytes});
            else
                FFiles.erase(key);
        }
        return TMemIniFile::ContentOf(fileName, bytes);
    }

    int64_t HeldBytes()
    {
        const std::lock_guard lock(FMutex);
        int64_t held = 0;
        for (const auto& [key, read] : FFiles)
            held += read.Bytes.capacity();
        return held;
    }

private:
    struct TRead {
        TFileStamp Stamp;
        QByteArray Bytes;
    };

    std::mutex FMutex;
    std::map<QString, TRead> FFiles;
};

int64_t HeldIniFileBytes() { return TReadIniFiles::Instance().HeldBytes(); }

// --------------------------------------------------------- TCustomIniFile

TCustomIniFile::TCustomIniFile(const QString& fileName) : FFileName(fileName) {}

TCustomIniFile::~TCustomIniFile() = default;

bool TCustomIniFile::SectionExists(const QString& section) const
{
    QStringList idents;
    ReadSection(section, idents);
    return !idents.isEmpty();
}

bool TCustomIniFile::ValueExists(const QString& section, const QString& ident) const
{
    QStringList idents;
    ReadSection(section, idents);
    return idents.contains(ident, Qt::CaseInsensitive);
}

int32_t TCustomIniFile::ReadInteger(const QString& section, const QString& ident, int32_t defaultValue) const
{
    return StrToIntDef(ReadString(section, ident, QString()), defaultValue);
}

void TCustomIniFile::WriteInteger(const QString& section, const QString& ident, int32_t value)
{
    WriteString(section, ident, QString::number(value));
}

bool TCustomIniFile::ReadBool(const QString& section, const QString& ident, bool defaultValue) const
{
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TCustomIniFile::ReadFloat(const QString& section, const QString& ident, double defaultValue) const
{
    double value = 0;
    return ParseFloat(ReadString(section, ident, QString()), value) ? value : defaultValue;
}

void TCustomIniFile::WriteFloat(const QString& section, const QString& ident, double value)
{
    WriteString(section, ident, FloatToStr(value, StoredFormat()));
}

TDateTime TCustomIniFile::ReadDate(const QString& section, const QString& ident, TDateTime defaultValue) const
{
    return ReadDateValue(*this, section, ident, defaultValue, TryStrToDate);
}

TDateTime TCustomIniFile::ReadDateTime(const QString& section, const QString& ident, TDateTime defaultValue) const
{
    return ReadDateValue(*this, section, ident, defaultValue, TryStrToDateTime);
}

TDateTime TCustomIniFile::ReadTime(const QString& section, const QString& ident, TDateTime defaultValue) const
{
    return ReadDateValue(*this, section, ident, defaultValue, TryStrToTime);
}

void TCustomIniFile::WriteDate(const QString& section, const QString& ident, TDateTime value)
{
    WriteString(section, ident, DateToStr(value, StoredFormat()));
}

void TCustomIniFile::WriteDateTime(const QString& section, const QString& ident, TDateTime value)
{
    WriteString(section, ident, DateTimeToStr(value, StoredFormat()));
}

void TCustomIniFile::WriteTime(const QString& section, const QString& ident, TDateTime value)
{
    WriteString(section, ident, TimeToStr(value, StoredFormat()));
}

int64_t TCustomIniFile::ReadBinaryStream(const QString& section, const QString& ident, TStream& value) const
{
    const QByteArray text = ReadString(section, ident, QString()).toLatin1();
    const bool hex = text.size() % 2 == 0 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
    if (!hex || text.isEmpty())
        return 0;
    const QByteArray bytes = QByteArray::fromHex(text);
    value.WriteBuffer(bytes.constData(), bytes.size());
    return bytes.size();
}

void TCustomIniFile::WriteBinaryStream(const QString& section, const QString& ident, TStream& value)
{
    const int64_t size = value.GetSize() - value.GetPosition();
    QByteArray bytes(static_cast<qsizetype>(std::max<int64_t>(size, 0)), '\0');
    value.ReadBuffer(bytes.data(), bytes.size());
    WriteString(section, ident, QString::fromLatin1(bytes.toHex().toUpper()));
}

// ------------------------------------------------------------ TMemIniFile

TMemIniFile::TMemIniFile(const QString& fileName, TStart start) : TCustomIniFile(fileName)
{
    if (start == TStart::Empty)
        return;
    Take(TReadIniFiles::Instance().Read(fileName));
    // What this program kept for the file is what it holds, until written.
    for (const TIniChange& change : TUnwrittenIniChanges::Instance().Kept(fileName))
        change(*this);
}

TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::Reread() { Take(ReadContent(GetFileName())); }

TMemIniFile::TContent TMemIniFile::ReadContent(const QString& fileName)
{
    return FileExists(fileName) ? ContentOf(fileName, ReadIniBytes(fileName)) : TContent();
}

TMemIniFile::TContent TMemIniFile::ContentOf(const QString& fileName, const QByteArray& bytes)
{
    return ReadingInMemory(fileName, [&bytes] {
        TContent content;
        content.Load(DecodeIniText(bytes, content.ByteOrderMark, content.Utf16));
        return content;
    });
}

// A file read as UTF-16 is written back so; otherwise the encoding chosen
// stays.
void TMemIniFile::Take(TContent content)
{
    if (content.Utf16)
        FEncoding = ieUtf16;
    FContent = std::move(content);
}

// A section header that repeats continues the first section of that name, so
// every name has one place and the first spelling wins. Lines before the first
// header are kept but hold no values. Lines end in "\r\n", "\n" or "\r"; each
// is taken from the text in place, and only what is kept is copied.
void TMemIniFile::TContent::Load(QStringView text)
{
    qsizetype current = -1;  // the preamble
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QStringView line = text.mid(start, end - start);
        start = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
        const QStringView trimmed = line.trimmed();
        if (trimmed.size() >= 2 && trimmed.front() == u'[' && trimmed.back() == u']') {
            const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed().toString();
            const TSection* found = Find(name);
            current = (found ? found : &Add(name)) - Sections.data();
            continue;
        }
        std::vector<TLine>& target = current < 0 ? Preamble : Sections[current].Lines;
        const qsizetype equals = trimmed.indexOf(u'=');
        if (current >= 0 && equals > 0 && trimmed.front() != u';')
            target.push_back(
                {true, trimmed.left(equals).trimmed().toString(), trimmed.mid(equals + 1).trimmed().toString()});
        else
            target.push_back({false, QString(), line.toString()});
    }
}

const TMemIniFile::TSection* TMemIniFile::TContent::Find(const QString& name) const
{
    const auto found = SectionIndex.constFind(name.toCaseFolded());
    return found == SectionIndex.cend() ? nullptr : &Sections[*found];
}

TMemIniFile::TSection& TMemIniFile::TContent::Add(const QString& name)
{
    SectionIndex.insert(name.toCaseFolded(), Sections.size());
    Sections.push_back({name, {}});
    return Sections.back();
}

TMemIniFile::TSection* TMemIniFile::FindSection(const QString& name)
{
    return const_cast<TSection*>(std::as_const(*this).FindSection(name));
}

const TMemIniFile::TSection* TMemIniFile::FindSection(const QString& name) const { return FContent.Find(name); }

QString TMemIniFile::Text() const
{
    QStringList lines;
    const auto put = [&lines](const std::vector<TLine>& source) {
        for (const TLine& line : source)
            lines << (line.IsKey ? line.Name + u'=' + line.Text : line.Text);
    };
    put(FContent.Preamble);
    for (const TSection& section : FContent.Sections) {
        lines << u'[' + section.Name + u']';
        put(section.Lines);
    }
    return lines.isEmpty() ? QString() : lines.join(u'\n') + u'\n';
}

QString TMemIniFile::ReadString(const QString& section, const QString& ident, const QString& defaultValue) const
{
    const TSection* found = FindSection(section);
    if (!found)
        return defaultValue;
    const auto key = FindKey(found->Lines, ident);
    return key == found->Lines.end() ? defaultValue : key->Text;
}

void TMemIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    CheckWritable(section, ident, value);
    TSection* target = FindSection(section);
    if (!target) {
        // A blank line before a new section, as a person would leave one.
        std::vector<TLine>& previous = FContent.Sections.empty() ? FContent.Preamble : FContent.Sections.back().Lines;
        if (previous.empty() ? !FContent.Sections.empty() : !IsBlankLine(previous.back()))
            previous.push_back({});
        target = &FContent.Add(section);
    }
    std::vector<TLine>& lines = target->Lines;
    const auto key = FindKey(lines, ident);
    if (key != lines.end()) {
        key->Text = value;
        return;
    }
    // After the section's last value or comment, ahead of the blank lines that
    // separate it from the next section.
    auto end = lines.end();
    while (end != lines.begin() && IsBlankLine(*(end - 1)))
        --end;
    lines.insert(end, {true, ident, value});
}

void TMemIniFile::ReadSection(const QString& section, QStringList& strings) const
{
    strings.clear();
    if (const TSection* found = FindSection(section))
        for (const TLine& line : found->Lines)
            if (line.IsKey)
                strings << line.Name;
}

void TMemIniFile::ReadSections(QStringList& strings) const
{
    strings.clear();
    for (const TSection& section : FContent.Sections)
        strings << section.Name;
}

void TMemIniFile::ReadSectionValues(const QString& section, QStringList& strings) const
{
    strings.clear();
    if (const TSection* found = FindSection(section))
        for (const TLine& line : found->Lines)
            if (line.IsKey)
                strings << line.Name + u'=' + line.Text;
}

void TMemIniFile::EraseSection(const QString& section)
{
    const TSection* found = FindSection(section);
    if (!found)
        return;
    std::vector<TSection>& sections = FContent.Sections;
    sections.erase(sections.begin() + (found - sections.data()));
    FContent.SectionIndex.clear();
    for (size_t i = 0; i < sections.size(); ++i)
        FContent.SectionIndex.insert(sections[i].Name.toCaseFolded(), i);
}

void TMemIniFile::DeleteKey(const QString& section, const QString& ident)
{
    if (TSection* found = FindSection(section))
        std::erase_if(found->Lines, [&ident](const TLine& line) { return line.IsKey && SameName(line.Name, ident); });
}

void TMemIniFile::UpdateFile()
{
    QByteArray bytes;
    switch (FEncoding) {
    case ieUtf16: {
        QStringEncoder utf16(QStringEncoder::Utf16LE);
        bytes = QByteArrayLiteral("\xFF\xFE") + QByteArray(utf16.encode(Text()));
        break;
    }
    case ieUtf8:
        bytes = Utf8ByteOrderMark + Text().toUtf8();
        break;
    case ieDefault:
        bytes = (FContent.ByteOrderMark ? Utf8ByteOrderMark : QByteArray()) + Text().toUtf8();
        break;
    }
    // What the reader would refuse at every later start is not written (a
    // file near the bound grown by a change, a Windows-1252 file grown as
    // UTF-8): the file keeps what it holds.
    if (bytes.size() > MaxIniFileBytes)
        throw EFCreateError(FileWriteErrorMessage(
            GetFileName(), QStringLiteral("As configurações ocupariam %1 bytes, mais que os %2 bytes que o programa lê "
                                          "de um arquivo de configurações; o arquivo fica como estava.")
                               .arg(bytes.size())
                               .arg(MaxIniFileBytes)));
    WriteFileAtomically(GetFileName(), bytes);
}

void TMemIniFile::WriteChanges(const std::vector<TIniChange>& changes)
{
    TUnwrittenIniChanges& unwritten = TUnwrittenIniChanges::Instance();
    std::vector<TIniChange> all = unwritten.Take(GetFileName());
    all.insert(all.end(), changes.begin(), changes.end());
    try {
        WriteOver(all);
    } catch (...) {
        unwritten.Keep(GetFileName(), std::move(all));
        throw;
    }
}

bool TMemIniFile::HasUnwrittenChanges() const { return TUnwrittenIniChanges::Instance().Has(GetFileName()); }

void TMemIniFile::WriteOver(const std::vector<TIniChange>& changes)
{
    const TIniFileLock lock(GetFileName());
    if (!lock.GetRefusal().isEmpty())
        TellOnce(QStringLiteral("A pasta do arquivo de configurações \"%1\" não aceita travas; outro programa que o "
                                "grave ao mesmo tempo pode desfazer o que este grava. %2")
                     .arg(GetFileName(), lock.GetRefusal()));
    // The whole file is built in memory, some times its size; a machine
    // without that memory to spare fails the write as one that cannot be
    // made, the file as it was.
    try {
        Reread();
        for (const TIniChange& change : changes)
            change(*this);
        TMemIniFile::UpdateFile();
    } catch (const std::bad_alloc&) {
        throw EFCreateError(
            FileWriteErrorMessage(GetFileName(), QStringLiteral("Não há memória suficiente para gravá-lo.")));
    }
}

// --------------------------------------------------------------- TIniFile

TIniFile::TIniFile(const QString& fileName) : TMemIniFile(fileName) {}

// A change still unwritten is not lost here: it waits for the next write of
// the file, and for the program's end.
TIniFile::~TIniFile()
{
    try {
        UpdateFile();
    } catch (const Exception&) {
    }
}

// Each change is made in memory first: one the file could not give back is
// refused there, and never kept.
void TIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    WriteThrough([section, ident, value](TCustomIniFile& file) {
        static_cast<TMemIniFile&>(file).TMemIniFile::WriteString(section, ident, value);
    });
}

void TIniFile::EraseSection(const QString& section)
{
    WriteThrough(
        [section](TCustomIniFile& file) { static_cast<TMemIniFile&>(file).TMemIniFile::EraseSection(section); });
}

void TIniFile::DeleteKey(const QString& section, const QString& ident)
{
    WriteThrough([section, ident](TCustomIniFile& file) {
        static_cast<TMemIniFile&>(file).TMemIniFile::DeleteKey(section, ident);
    });
}

void TIniFile::UpdateFile()
{
    if (HasUnwrittenChanges())
        Write({});
}

void TIniFile::WriteThrough(TIniChange change)
{
    change(*this);
    Write({std::move(change)});
}

void TIniFile::Write(const std::vector<TIniChange>& changes)
{
    try {
        WriteChanges(changes);
    } catch (const EFLockHeld& error) {
        TellOnce(QStringLiteral("O arquivo de configurações \"%1\" não é gravado enquanto outro programa mantém sua "
                                "pasta bloqueada; as alterações são guardadas e gravadas numa próxima vez. %2")
                     .arg(GetFileName(), error.Message()));
    } catch (const EFileStreamError& error) {
        throw EIniFileNotWritten(error.Message());
    }
}

// ----------------------------------------------------------- TIniFileLock

TIniFileLock::TIniFileLock(const QString& fileName)
{
    const QString folder = ExtractFileDir(NativePath(fileName));
    const QByteArray name = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    FHandle = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FHandle < 0)
        throw EFCreateError(FileCreateErrorMessage(fileName, SysErrorMessage(errno)));
    const int error = LockWithin(FHandle);
    if (error == EWOULDBLOCK) {
        ::close(FHandle);
        throw EFLockHeld(FileCreateErrorMessage(
            fileName, QStringLiteral("Outro programa mantém a pasta das configurações travada há mais de %1 segundos.")
                          .arg(LockWait.count())));
    }
    // Network file systems may refuse locks on folders; a lock that cannot
    // be had there is no reason to lose the user's settings, but the writer
    // is not left to think it holds one.
    if (error != 0)
        FRefusal = SysErrorMessage(error);
}

TIniFileLock::~TIniFileLock()
{
    ::close(FHandle);  // gives up the lock
}
