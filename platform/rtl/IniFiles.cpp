#include "platform/rtl/IniFiles.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Streams.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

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

QString DecodeIniText(QByteArray bytes, bool& byteOrderMark, TIniEncoding& encoding)
{
    const bool littleEndian = bytes.startsWith("\xFF\xFE"), bigEndian = bytes.startsWith("\xFE\xFF");
    if (littleEndian || bigEndian) {
        encoding = ieUtf16;
        QStringDecoder utf16(littleEndian ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                             QStringDecoder::Flag::Stateless);
        // An odd last byte or a broken surrogate pair decodes as a replacement
        // character; nothing is read past the bytes.
        return utf16.decode(bytes.mid(2));
    }
    byteOrderMark = bytes.startsWith(Utf8ByteOrderMark);
    if (byteOrderMark)
        bytes.remove(0, Utf8ByteOrderMark.size());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? DecodeWin1252(bytes) : text;
}

// How long a settings write waits for another writer's lock while nothing
// moves in the folder: a writer holds it for a moment, making its temporary
// file there and renaming it into place; one stopped while it holds it
// changes nothing, and is not waited for longer.
constexpr std::chrono::seconds LockWait{2};
// How often the wait looks at the folder.
constexpr std::chrono::milliseconds LockLook{100};

// When the folder's entries last changed.
timespec LastChange(int folder)
{
    struct stat info {};
    return ::fstat(folder, &info) == 0 ? info.st_mtim : timespec{};
}

int BlockingLock(int handle)
{
    int result = 0;
    do
        result = ::flock(handle, LOCK_EX);
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

struct TLockWait {
    std::mutex Mutex;
    std::condition_variable Ended;
    bool Done = false;
    int Error = 0;
};

// Takes the lock on the open folder, waiting while other writers take
// turns, at most LockWait after the folder last changed. Answers 0, or the
// error that stopped it: EWOULDBLOCK when the wait ran out. A blocking flock wakes as soon as the holder lets go, which
// a writer trying again and again may miss while others take turns; but it
// cannot be given up, so it waits on a thread of its own, through its own
// descriptor of the same open file (the lock is the open file's, whichever
// descriptor took it). A wait that ran out is left to that thread: once it
// has the lock it closes its descriptor, the last one, which lets the lock
// go.
int LockWithin(int handle)
{
    if (::flock(handle, LOCK_EX | LOCK_NB) == 0)
        return 0;
    if (errno != EWOULDBLOCK && errno != EINTR)
        return errno;
    const int waiting = ::fcntl(handle, F_DUPFD_CLOEXEC, 0);
    if (waiting < 0)
        return errno;
    const auto wait = std::make_shared<TLockWait>();
    try {
        std::thread([wait, waiting] {
            const int error = BlockingLock(waiting);
            ::close(waiting);
            const std::lock_guard lock(wait->Mutex);
            wait->Done = true;
            wait->Error = error;
            wait->Ended.notify_all();
        }).detach();
    } catch (const std::system_error& error) {
        ::close(waiting);
        return error.code().value();
    }
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline = Clock::now() + LockWait;
    timespec seen = LastChange(handle);
    std::unique_lock lock(wait->Mutex);
    while (!wait->Ended.wait_for(lock, LockLook, [&wait] { return wait->Done; })) {
        const timespec changed = LastChange(handle);
        if (changed.tv_sec != seen.tv_sec || changed.tv_nsec != seen.tv_nsec) {
            seen = changed;
            deadline = Clock::now() + LockWait;
        } else if (Clock::now() >= deadline) {
            return EWOULDBLOCK;
        }
    }
    return wait->Error;
}

}  // namespace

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
    if (start == TStart::Empty || !FileExists(fileName))
        return;
    TBytesStream file;
    file.LoadFromFile(fileName);
    Load(DecodeIniText(file.GetBytes(), FByteOrderMark, FEncoding));
}

TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::Reread()
{
    QString text;
    if (FileExists(GetFileName())) {
        TBytesStream file;
        file.LoadFromFile(GetFileName());
        text = DecodeIniText(file.GetBytes(), FByteOrderMark, FEncoding);
    }
    FPreamble.clear();
    FSections.clear();
    Load(text);
}

// A section header that repeats continues the first section of that name, so
// every name has one place and the first spelling wins. Lines before the first
// header are kept but hold no values.
void TMemIniFile::Load(const QString& text)
{
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = normalized.split(u'\n');
    if (lines.back().isEmpty())
        lines.removeLast();  // the end of the last line, not a line of its own
    qsizetype current = -1;  // the preamble
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.size() >= 2 && trimmed.front() == u'[' && trimmed.back() == u']') {
            const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            const TSection* found = FindSection(name);
            current = (found ? found : &AddSection(name)) - FSections.data();
            continue;
        }
        std::vector<TLine>& target = current < 0 ? FPreamble : FSections[current].Lines;
        const qsizetype equals = trimmed.indexOf(u'=');
        if (current >= 0 && equals > 0 && trimmed.front() != u';')
            target.push_back({true, trimmed.left(equals).trimmed(), trimmed.mid(equals + 1).trimmed()});
        else
            target.push_back({false, QString(), line});
    }
}

TMemIniFile::TSection* TMemIniFile::FindSection(const QString& name)
{
    return const_cast<TSection*>(std::as_const(*this).FindSection(name));
}

const TMemIniFile::TSection* TMemIniFile::FindSection(const QString& name) const
{
    const auto found = std::find_if(FSections.begin(), FSections.end(),
                                    [&name](const TSection& section) { return SameName(section.Name, name); });
    return found == FSections.end() ? nullptr : &*found;
}

TMemIniFile::TSection& TMemIniFile::AddSection(const QString& name)
{
    FSections.push_back({name, {}});
    return FSections.back();
}

QString TMemIniFile::Text() const
{
    QStringList lines;
    const auto put = [&lines](const std::vector<TLine>& source) {
        for (const TLine& line : source)
            lines << (line.IsKey ? line.Name + u'=' + line.Text : line.Text);
    };
    put(FPreamble);
    for (const TSection& section : FSections) {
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
        std::vector<TLine>& previous = FSections.empty() ? FPreamble : FSections.back().Lines;
        if (previous.empty() ? !FSections.empty() : !IsBlankLine(previous.back()))
            previous.push_back({});
        target = &AddSection(section);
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
    for (const TSection& section : FSections)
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
    std::erase_if(FSections, [&section](const TSection& candidate) { return SameName(candidate.Name, section); });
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
        bytes = (FByteOrderMark ? Utf8ByteOrderMark : QByteArray()) + Text().toUtf8();
        break;
    }
    WriteFileAtomically(GetFileName(), bytes);
}

// --------------------------------------------------------------- TIniFile

TIniFile::TIniFile(const QString& fileName) : TMemIniFile(fileName) {}

void TIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    WriteThrough([&] { TMemIniFile::WriteString(section, ident, value); });
}

void TIniFile::EraseSection(const QString& section)
{
    WriteThrough([&] { TMemIniFile::EraseSection(section); });
}

void TIniFile::DeleteKey(const QString& section, const QString& ident)
{
    WriteThrough([&] { TMemIniFile::DeleteKey(section, ident); });
}

void TIniFile::WriteThrough(const std::function<void()>& change)
{
    change();
    try {
        const TIniFileLock lock(GetFileName());
        if (!lock.GetRefusal().isEmpty()) {
            static QStringList told;
            if (!told.contains(GetFileName())) {
                told << GetFileName();
                qWarning("%s", qUtf8Printable(QStringLiteral("The folder of the settings file \"%1\" keeps no locks; "
                                                             "a program writing it at the same time may undo what "
                                                             "this one writes. %2")
                                                  .arg(GetFileName(), lock.GetRefusal())));
            }
        }
        Reread();
        change();
        UpdateFile();
    } catch (const EFileStreamError& error) {
        throw EIniFileException(error.Message());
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
        throw EFCreateError(FileCreateErrorMessage(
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
