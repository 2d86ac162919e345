#pragma once
// The reporting library's settings: a storage of sections with typed values
// (the preview window's placement, the toolbar theme and its colour schemes).
// Every user makes a fresh storage with TppIniStoragePlugIn::CreateInstance,
// reads or writes a few values and frees it at once.
//
// The default storage is the INI file "($LocalAppData)/Folvane/Folvane.ini"
// (under $XDG_DATA_HOME, else ~/.local/share). What a TppIniFile storage was
// given reaches the file when the storage is freed (or earlier, through
// UpdateFile): under a lock that every writer of the settings takes, in this
// program and others, the file is read again, what the storage was given is
// applied to it, and the whole file is written to a temporary name in its
// folder and renamed into place. So a failed write never damages the
// previous settings, and two programs writing at once keep each other's
// values. A lock another program keeps past a short wait from the start of
// the write fails it, and the later writes of the same action at once; a
// folder that keeps no locks is written unlocked, and said once so.

#include "platform/rtl/DateTime.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TCustomIniFile;
class TStringList;
class TppIniStorage;

// What the library knows of a storage class without making one: its
// description, its default storage name and its (virtual) constructor, which
// takes the storage name.
struct TppIniStorageClassInfo {
    QString (*ClassDescription)();
    QString (*DefaultStorageName)();
    std::unique_ptr<TppIniStorage> (*Create)(const QString& aStorageName);
};
using TppIniStorageClass = const TppIniStorageClassInfo*;

// The class reference of a storage class T.
template <class T> TppIniStorageClass ppIniStorageClass()
{
    static const TppIniStorageClassInfo info = {
        &T::ClassDescription, &T::DefaultStorageName,
        [](const QString& aStorageName) -> std::unique_ptr<TppIniStorage> {
            return std::make_unique<T>(aStorageName);
        }};
    return &info;
}

class TppIniStorage {
public:
    TppIniStorage() = default;
    virtual ~TppIniStorage();
    TppIniStorage(const TppIniStorage&) = delete;
    TppIniStorage& operator=(const TppIniStorage&) = delete;

    // Writes what the storage was given to where it keeps it, raising when
    // that fails; nothing for a storage that keeps nothing or writes every
    // value at once.
    virtual void UpdateFile();

    virtual void EraseSection(const QString& aSection) = 0;
    // The stored value; the default when the section or identifier is
    // missing or its text does not convert. Identifiers and sections match
    // without regard to case.
    virtual bool ReadBool(const QString& aSection, const QString& aIdent, bool aDefault) = 0;
    virtual TDateTime ReadDate(const QString& aSection, const QString& aIdent, TDateTime aDefault) = 0;
    virtual TDateTime ReadDateTime(const QString& aSection, const QString& aIdent, TDateTime aDefault) = 0;
    virtual double ReadFloat(const QString& aSection, const QString& aIdent, double aDefault) = 0;
    virtual int32_t ReadInteger(const QString& aSection, const QString& aIdent, int32_t aDefault) = 0;
    virtual QString ReadString(const QString& aSection, const QString& aIdent, const QString& aDefault) = 0;
    virtual TDateTime ReadTime(const QString& aSection, const QString& aIdent, TDateTime aDefault) = 0;
    virtual void WriteBool(const QString& aSection, const QString& aIdent, bool aValue) = 0;
    virtual void WriteDate(const QString& aSection, const QString& aIdent, TDateTime aValue) = 0;
    virtual void WriteDateTime(const QString& aSection, const QString& aIdent, TDateTime aValue) = 0;
    virtual void WriteFloat(const QString& aSection, const QString& aIdent, double aValue) = 0;
    virtual void WriteInteger(const QString& aSection, const QString& aIdent, int32_t aValue) = 0;
    virtual void WriteString(const QString& aSection, const QString& aIdent, const QString& aValue) = 0;
    virtual void WriteTime(const QString& aSection, const QString& aIdent, TDateTime aValue) = 0;
};

// A storage over one of the platform's INI objects, which it owns. Every
// write marks the storage modified; every write and erasure is also kept, in
// order, so that it can be applied again to the file as it stands when the
// storage writes it.
class TppCustomIniFileStorage : public TppIniStorage {
public:
    ~TppCustomIniFileStorage() override;

    void EraseSection(const QString& aSection) override;
    bool ReadBool(const QString& aSection, const QString& aIdent, bool aDefault) override;
    TDateTime ReadDate(const QString& aSection, const QString& aIdent, TDateTime aDefault) override;
    TDateTime ReadDateTime(const QString& aSection, const QString& aIdent, TDateTime aDefault) override;
    double ReadFloat(const QString& aSection, const QString& aIdent, double aDefault) override;
    int32_t ReadInteger(const QString& aSection, const QString& aIdent, int32_t aDefault) override;
    QString ReadString(const QString& aSection, const QString& aIdent, const QString& aDefault) override;
    TDateTime ReadTime(const QString& aSection, const QString& aIdent, TDateTime aDefault) override;
    void WriteBool(const QString& aSection, const QString& aIdent, bool aValue) override;
    void WriteDate(const QString& aSection, const QString& aIdent, TDateTime aValue) override;
    void WriteDateTime(const QString& aSection, const QString& aIdent, TDateTime aValue) override;
    void WriteFloat(const QString& aSection, const QString& aIdent, double aValue) override;
    void WriteInteger(const QString& aSection, const QString& aIdent, int32_t aValue) override;
    void WriteString(const QString& aSection, const QString& aIdent, const QString& aValue) override;
    void WriteTime(const QString& aSection, const QString& aIdent, TDateTime aValue) override;

    bool GetModified() const { return FModified; }
    // The file the storage keeps its values in (resolved); empty for one
    // that keeps them in memory only.
    QString GetFileName() const;

protected:
    explicit TppCustomIniFileStorage(std::unique_ptr<TCustomIniFile> aCustomIniFile);

    // The platform's TIniChange.
    using TChange = std::function<void(TCustomIniFile&)>;

    TCustomIniFile& CustomIniFile() const { return *FCustomIniFile; }
    void SetModified(bool aValue) { FModified = aValue; }
    // The writes and erasures given since the storage was made or last
    // written, in order.
    const std::vector<TChange>& GetChanges() const { return FChanges; }
    // Once they are written.
    void ForgetChanges();

private:
    // Forwards a write to the backing object, keeps it and marks the storage
    // modified.
    template <class T>
    void Write(void (TCustomIniFile::*aWrite)(const QString&, const QString&, T), const QString& aSection,
               const QString& aIdent, T aValue);
    void Apply(TChange aChange);

    std::unique_ptr<TCustomIniFile> FCustomIniFile;
    std::vector<TChange> FChanges;
    bool FModified = false;
};

// The settings file, held in memory while the storage lives.
class TppIniFile : public TppCustomIniFileStorage {
public:
    // The path variables of the name are resolved ("($WinSys)" to the
    // system's own folder, as the settings of old installations expect); the
    // file is read when it exists. Raises EFolioforgeError when a variable's
    // folder cannot be found and EFOpenError when the file cannot be read.
    explicit TppIniFile(const QString& aStorageName);
    // Writes the file when something was written since the last UpdateFile
    // and the write-back switch is on. A destructor cannot raise: a failure
    // is reported on the error output; the storage's users free it with
    // ppFreeIniStorage, which raises it.
    ~TppIniFile() override;

    static QString ClassDescription() { return QStringLiteral("IniFile"); }
    static QString DefaultStorageName();

    // Writes the file now, when modified and the write-back switch is on (or
    // a report designer is registered): creates its missing folders, takes
    // the settings writers' lock, reads the file again and applies what the
    // storage was given to it, and writes it whole through a temporary file,
    // so a failure leaves the previous file whole. The storage then reads
    // what was written. Raises EInOutError or EFCreateError naming the file
    // when it cannot be written (EFOpenError when it can no longer be read);
    // what was given is then not written again by the destructor, but it
    // is not lost with the storage: it waits, for the program's life, for
    // the next write of the file by any storage.
    void UpdateFile() override;

private:
    static std::unique_ptr<TCustomIniFile> CreateCustomIniFile(const QString& aStorageName);
};

// The registry key named by the storage name under the current user's root,
// through the platform's stand-in for the registry (TRegistryIniFile):
// sections are subkeys, identifiers values, each value kept with its kind,
// and every write reaches the key's file at once, over what other writers
// left there. A write the file refuses (a full disk) is held, for the
// program's life, and written with the next write of the key by any
// storage; UpdateFile writes what is held and raises when it still cannot. A key whose folder another program keeps locked is said once, its
// values held meanwhile.
class TppRegistry : public TppCustomIniFileStorage {
public:
    explicit TppRegistry(const QString& aStorageName);

    void UpdateFile() override;

    static QString ClassDescription() { return QStringLiteral("Registry"); }
    static QString DefaultStorageName() { return QStringLiteral("Folvane"); }

private:
    static std::unique_ptr<TCustomIniFile> CreateCustomIniFile(const QString& aStorageName);
};

// Values kept only as long as the storage lives.
class TppIniNone : public TppCustomIniFileStorage {
public:
    explicit TppIniNone(const QString& aStorageName);

    static QString ClassDescription() { return QStringLiteral("IniNone"); }
    static QString DefaultStorageName() { return QStringLiteral("Folvane"); }

private:
    static std::unique_ptr<TCustomIniFile> CreateCustomIniFile(const QString& aStorageName);
};

// The registered storage classes: TppIniFile, TppRegistry and TppIniNone at
// start, in this order.
class TppIniStoragePlugIns {
public:
    TppIniStoragePlugIns() = delete;

    static void Register(TppIniStorageClass aStorageClass);
    static void UnRegister(TppIniStorageClass aStorageClass);
    // Appends the description of every class, in registration order; the
    // class of entry i is GetClassForIndex(i).
    static void GetClasses(TStringList& aList);
    // Raises EListError for an index outside the list.
    static TppIniStorageClass GetClassForIndex(int32_t aIndex);
    // The first class of that description, ignoring case; null when none.
    static TppIniStorageClass GetClassForName(const QString& aName);
};

// Off at start: a TppIniFile storage then keeps what it was given in memory
// only, unless the program has a report designer. The writers of settings
// meant to last switch it on while their storage writes (ppFreeIniStorage).
// Main thread only, like every user of the storage.
extern bool ppIniFileWriteBack;

// Frees a storage whose writes are meant to last, as its users do at once
// after a few reads and writes: with the write-back switch on for the
// duration (and as it was afterwards), what it was given reaches its file
// first, and a file that cannot be written (an unwritable settings folder)
// raises here, the storage freed all the same, instead of going unheard.
void ppFreeIniStorage(std::unique_ptr<TppIniStorage> aStorage);
// The same for writes made in passing (the toolbar theme and its colour
// schemes): a file that cannot be written raises nothing, and the program
// goes on with what it holds in memory; what the storage was given waits
// for the next write of the file, as every unwritten change does. The first
// failure for each settings file is told on the error output, once.
void ppFreeIniStorageInPassing(std::unique_ptr<TppIniStorage> aStorage);

// The storage class and storage name that new storages get: TppIniFile on
// "($LocalAppData)/Folvane/Folvane.ini" unless changed.
class TppIniStoragePlugIn {
public:
    TppIniStoragePlugIn() = delete;

    static void SetClass(TppIniStorageClass aStorageClass);
    static TppIniStorageClass GetStorageClass();
    // Kept as given; path variables are resolved by the storage.
    static void SetStorageName(const QString& aStorageName);
    static QString GetStorageName();
    // A new storage of the current class on the current name; the caller
    // owns it.
    static std::unique_ptr<TppIniStorage> CreateInstance();
};
