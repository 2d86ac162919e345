#pragma once
// INI files: sections of identifier=value lines. Section and identifier names
// are matched without regard to case and keep the spelling they were first
// written with. Comments (";" lines) and blank lines survive a rewrite; values
// are trimmed when read from the file, quotes and all kept as they stand.
//
// Typed values are stored locale-independently: integers in decimal (read also
// as "$1F" or "0x1F" hexadecimal), Booleans as "1"/"0", floats with a "." and
// fifteen significant digits (a "," is accepted on reading), dates and times in
// the invariant "mm/dd/yyyy hh:nn:ss" form. Text that does not convert reads as
// the default.

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class TStream;
class TCustomIniFile;

// A file whose folder another program keeps locked past the wait for it.
VELMIRA_EXCEPTION(EFLockHeld, EFCreateError);
// A change an INI object holds in memory but could not write to its file.
VELMIRA_EXCEPTION(EIniFileNotWritten, EIniFileException);

// A settings trouble the program goes on through (settings it cannot keep,
// a lock another program keeps): told on the error output, once a run for
// each message, however often the program meets it again. Straight to the
// error output, where the program's own troubles go: Qt's warnings go to
// the system's journal when that output is no terminal.
void TellOnce(const QString& message);

// The program's last write of its settings, as it ends: what is still kept
// for any file (WriteChanges) is written, each folder's lock waited for
// again, one whole bounded wait a folder (the end is one action: the other
// files of a folder whose wait ran out try its lock once). Answers, and
// says on the error output, what could not be written, lost, one message
// for each file, for the program to tell its user while its window is
// there. Done again, for what is kept later, when the program's statics go.
QStringList WriteKeptIniChanges();
// The memory the program keeps of the settings files it read, so that a
// store of a file unchanged since reads it no more: the files' own bytes,
// no more, however many stores read them.
int64_t HeldIniFileBytes();

// A change to an INI object (a write, a deletion, an erasure), kept so that
// it can be applied again to the file as another writer left it, by any
// object of that file: it calls TMemIniFile's own operations and never
// writes through.
using TIniChange = std::function<void(TCustomIniFile&)>;

// How a memory INI file writes itself: ieDefault keeps what it read (UTF-8,
// with the byte-order mark when the file had one), ieUtf8 writes UTF-8 with
// its mark, ieUtf16 UTF-16 (little-endian) with its mark.
enum TIniEncoding : uint8_t { ieDefault, ieUtf8, ieUtf16 };

class TCustomIniFile {
public:
    explicit TCustomIniFile(const QString& fileName);
    virtual ~TCustomIniFile();
    TCustomIniFile(const TCustomIniFile&) = delete;
    TCustomIniFile& operator=(const TCustomIniFile&) = delete;

    const QString& GetFileName() const { return FFileName; }

    virtual QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const = 0;
    virtual void WriteString(const QString& section, const QString& ident, const QString& value) = 0;
    // Each replaces the list's content: the identifiers of a section, the
    // section names, or the section's "identifier=value" lines.
    virtual void ReadSection(const QString& section, QStringList& strings) const = 0;
    virtual void ReadSections(QStringList& strings) const = 0;
    virtual void ReadSectionValues(const QString& section, QStringList& strings) const = 0;
    virtual void EraseSection(const QString& section) = 0;
    virtual void DeleteKey(const QString& section, const QString& ident) = 0;
    // Writes what is held in memory back to the file.
    virtual void UpdateFile() = 0;

    // A section without identifiers does not count as existing.
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& ident) const;

    // Virtual, so that a store keeping each value with its kind (the
    // registry's stand-in) answers them through every caller.
    virtual int32_t ReadInteger(const QString& section, const QString& ident, int32_t defaultValue) const;
    virtual void WriteInteger(const QString& section, const QString& ident, int32_t value);
    // "0" is false, any other number true; missing or other text gives the default.
    virtual bool ReadBool(const QString& section, const QString& ident, bool defaultValue) const;
    virtual void WriteBool(const QString& section, const QString& ident, bool value);
    virtual double ReadFloat(const QString& section, const QString& ident, double defaultValue) const;
    virtual void WriteFloat(const QString& section, const QString& ident, double value);
    virtual TDateTime ReadDate(const QString& section, const QString& ident, TDateTime defaultValue) const;
    virtual TDateTime ReadDateTime(const QString& section, const QString& ident, TDateTime defaultValue) const;
    virtual TDateTime ReadTime(const QString& section, const QString& ident, TDateTime defaultValue) const;
    virtual void WriteDate(const QString& section, const QString& ident, TDateTime value);
    virtual void WriteDateTime(const QString& section, const QString& ident, TDateTime value);
    virtual void WriteTime(const QString& section, const QString& ident, TDateTime value);
    // Bytes as two hexadecimal digits each. Reading copies the value into the
    // stream at its position and answers the number of bytes; a value that
    // is not whole hexadecimal pairs reads as nothing (0).
    virtual int64_t ReadBinaryStream(const QString& section, const QString& ident, TStream& value) const;
    virtual void WriteBinaryStream(const QString& section, const QString& ident, TStream& value);

private:
    QString FFileName;
};

// The whole file held in memory: read when the object is made (a missing file
// is an empty one), written back whole by UpdateFile through a temporary file,
// so a failed write never damages the previous file. The file is read as
// UTF-8 (a byte-order mark is skipped and written back); a file that is not
// valid UTF-8 is read as Windows-1252 and written back as UTF-8. A file that
// starts with a UTF-16 byte-order mark (either byte order) is read as UTF-16
// and written back as UTF-16. A file larger than any settings (4 MiB) is
// refused, EFOpenError naming it, before it is read; nor is one written past
// that size (EFCreateError naming it), the file keeping what it holds.
// A file the program read before and that has not changed since (neither
// written again nor replaced) is not read again: a store opened on it takes
// its lines from the bytes read then, which the program keeps, never their
// lines (HeldIniFileBytes).
class TMemIniFile : public TCustomIniFile {
public:
    // What is in the file at first: what it holds (EFOpenError when it
    // exists but cannot be read, or there is not the memory to read it),
    // with the changes this program keeps for it unwritten (WriteChanges)
    // made over it; or nothing, for a file only written.
    enum class TStart { Read, Empty };
    explicit TMemIniFile(const QString& fileName, TStart start = TStart::Read);
    ~TMemIniFile() override;

    TIniEncoding GetEncoding() const { return FEncoding; }
    void SetEncoding(TIniEncoding value) { FEncoding = value; }

    QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const override;
    // Raises EIniFileException for names or values the file could not give
    // back: line breaks anywhere, an empty identifier, or an identifier with
    // "=" or starting as a comment or section header would.
    void WriteString(const QString& section, const QString& ident, const QString& value) override;
    void ReadSection(const QString& section, QStringList& strings) const override;
    void ReadSections(QStringList& strings) const override;
    void ReadSectionValues(const QString& section, QStringList& strings) const override;
    void EraseSection(const QString& section) override;
    void DeleteKey(const QString& section, const QString& ident) override;
    void UpdateFile() override;
    // Writes the changes over what the file holds by now: under the folder's
    // writers' lock (TIniFileLock) the file is read again in place of what
    // is held, the changes are applied in order and the whole is written
    // back. Raises what the lock, the reading or the writing raise (EFOpenError
    // when the file can no longer be read, EFLockHeld when another program
    // keeps the lock, EFCreateError when there is not the memory to write
    // it); what is held is then as it was or, once the file was
    // read again, the file with the changes. A folder that keeps no locks
    // is written unlocked, and said once.
    //
    // Changes that a write could not make are not lost with the object that
    // was given them: they are kept for the program's life, for their file,
    // every object of the file made later holds them, and they go first with
    // the next write of that file by any object (a store freed at once after
    // use, another store of the same file). What is still kept when the
    // program ends is written then (WriteKeptIniChanges).
    void WriteChanges(const std::vector<TIniChange>& changes);

protected:
    // Whether changes of this object's file wait for a write.
    bool HasUnwrittenChanges() const;

private:
    friend class TUnwrittenIniChanges;
    friend class TReadIniFiles;

    // Writes the changes over the file as WriteChanges does, alone.
    void WriteOver(const std::vector<TIniChange>& changes);

    struct TLine {
        bool IsKey = false;
        QString Name;  // keys only
        QString Text;  // the value of a key, the whole line otherwise
    };
    struct TSection {
        QString Name;
        std::vector<TLine> Lines;
    };
    // The lines of a file, as read, and how it was written.
    struct TContent {
        std::vector<TLine> Preamble;  // lines before the first section header
        std::vector<TSection> Sections;
        // Where each section is, by its case-folded name.
        QHash<QString, size_t> SectionIndex;
        bool ByteOrderMark = false;  // UTF-8 with its mark
        bool Utf16 = false;

        const TSection* Find(const QString& name) const;
        TSection& Add(const QString& name);
        // Each line of the text in its place.
        void Load(QStringView text);
    };

    // What the file holds; nothing for a file that does not exist.
    static TContent ReadContent(const QString& fileName);
    // The lines of the file's bytes.
    static TContent ContentOf(const QString& fileName, const QByteArray& bytes);
    // In place of what is held.
    void Take(TContent content);
    TSection* FindSection(const QString& name);
    const TSection* FindSection(const QString& name) const;
    QString Text() const;

protected:
    // Reads the file again, in place of what is held; the held values stay
    // when it cannot be read.
    void Reread();

private:
    TContent FContent;
    TIniEncoding FEncoding = ieDefault;
};

// Serialises the writers of the INI files of one folder, in this program
// and in others: an advisory lock (flock) on the folder, taken when the
// object is made and given up when it is freed. A writer reads the file
// again under it, so that no program writes back a file older than what
// another one wrote meanwhile. Another writer holds it for a moment; a
// holder that keeps it past a short wait from the start of the write (a
// program stopped while writing) is waited for no longer: EFLockHeld names
// the file, and the writer keeps its values in memory. The folder is then
// known held for the rest of the action (until the event loop takes over
// again): the action's later writers there try the lock once, so the screen
// stands still for one wait at most; the next action waits again. No thread
// is left waiting on the lock. Raises
// EFCreateError when the folder cannot be opened. On a file system that
// keeps no locks the writer goes on unlocked, and GetRefusal says why, for
// the writer to tell.
class TIniFileLock {
public:
    explicit TIniFileLock(const QString& fileName);
    ~TIniFileLock();
    TIniFileLock(const TIniFileLock&) = delete;
    TIniFileLock& operator=(const TIniFileLock&) = delete;

    // The system's reason the folder could not be locked; empty when it is.
    const QString& GetRefusal() const { return FRefusal; }

private:
    int FHandle = -1;
    QString FRefusal;
};

// Like TMemIniFile, but every change is written to the file at once, under
// the folder's writers' lock and over what the file holds by then, so that
// another writer's values (another object, another program) are kept.
// Raises EIniFileNotWritten when the file cannot be written (a full disk);
// the change is kept in memory all the same. A folder another program keeps
// locked raises nothing: it is said once, and the changes wait. Changes not
// yet written wait for the program's life (WriteChanges): they are written
// with the next change of the file, by this object or any other, and tried
// once more when the object is freed; none is dropped in between.
class TIniFile : public TMemIniFile {
public:
    explicit TIniFile(const QString& fileName);
    ~TIniFile() override;

    void WriteString(const QString& section, const QString& ident, const QString& value) override;
    void EraseSection(const QString& section) override;
    void DeleteKey(const QString& section, const QString& ident) override;
    // Writes the changes not yet written, as a change does.
    void UpdateFile() override;

protected:
    // Makes the change in memory (where a change the file could not give
    // back is refused, and not kept) and writes every change not yet
    // written. The change is given the object itself, and again the object
    // as read anew: it calls TMemIniFile's own operations.
    void WriteThrough(TIniChange change);

private:
    void Write(const std::vector<TIniChange>& changes);
};
