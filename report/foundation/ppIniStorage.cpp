/*
 * Keeps settings in storages whose class and name are chosen at run time, both held in one shared
 * state from which CreateInstance makes each new storage. A storage passes reads and writes to its
 * INI object and also keeps the changes as callables, so that TppIniFile can replay them over the
 * file as it stands when it writes. UpdateFile carries them there; for TppIniFile that needs the
 * write-back switch or a registered designer, so callers that want their changes to last end with
 * ppFreeIniStorage. The shared state and the switch take no lock.
 */
#include "report/foundation/ppIniStorage.h"

#include "platform/core/Classes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"
#include "report/foundation/ppFileUtils.h"

#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

struct TPlugInState {
    std::vector<TppIniStorageClass> Classes = {
        ppIniStorageClass<TppIniFile>(), ppIniStorageClass<TppRegistry>(), ppIniStorageClass<TppIniNone>()};
    TppIniStorageClass StorageClass = ppIniStorageClass<TppIniFile>();
    QString StorageName = TppIniFile::DefaultStorageName();
};

TPlugInState& PlugIns()
{
    static TPlugInState state;
    return state;
}

} // namespace

TppIniStorage::~TppIniStorage() = default;

// Does nothing by default, which lets ppFreeIniStorage call it on a storage of any class;
// TppIniNone inherits it, so its values end with the storage.
void TppIniStorage::UpdateFile() {}

bool ppIniFileWriteBack = false;

void ppFreeIniStorage(std::unique_ptr<TppIniStorage> aStorage)
{
    if (!aStorage)
        return;
    // Put back even when the write fails, so the next storage's destructor
    // does not write what its user meant to keep in memory.
    struct TWriteBack {
        const bool Previous = std::exchange(ppIniFileWriteBack, true);
        ~TWriteBack() { ppIniFileWriteBack = Previous; }
    } writeBack;
    // The parameter outlives writeBack, so the storage is destroyed with the switch already put
    // back. Whether UpdateFile returned or raised, a TppIniFile is by then no longer marked
    // modified, and its destructor writes nothing more.
    aStorage->UpdateFile();
}

void ppFreeIniStorageInPassing(std::unique_ptr<TppIniStorage> aStorage)
{
    const auto* file = dynamic_cast<const TppCustomIniFileStorage*>(aStorage.get());
    // Copied out before the storage is moved away and freed, since the message below needs the
    // name after both. A storage of another class, or a null one, gives an empty name.
    const QString fileName = file ? file->GetFileName() : QString();
    try {
        ppFreeIniStorage(std::move(aStorage));
    } catch (const Exception& e) {
        TellOnce(QStringLiteral("O arquivo de configurações \"%1\" não pôde ser gravado; o programa "
                                "segue com as configurações que tem. %2")
                     .arg(fileName, e.Message()));
    }
}

// ---------------------------------------------------------------------------
// TppCustomIniFileStorage

TppCustomIniFileStorage::TppCustomIniFileStorage(std::unique_ptr<TCustomIniFile> aCustomIniFile)
    : FCustomIniFile(std::move(aCustomIniFile))
{
}

TppCustomIniFileStorage::~TppCustomIniFileStorage() = default;

// T is the parameter type of the INI method, given by each caller: for WriteString it is const
// QString&, which could not be deduced, as the value alone would suggest QString. The callable
// holds a decayed copy, so it stays valid after the caller's string is gone.
template <class T>
void TppCustomIniFileStorage::Write(void (TCustomIniFile::*aWrite)(const QString&, const QString&, T),
                                    const QString& aSection, const QString& aIdent, T aValue)
{
    Apply([aWrite, aSection, aIdent, value = std::decay_t<T>(aValue)](TCustomIniFile& aFile) {
        (aFile.*aWrite)(aSection, aIdent, value);
    });
    FModified = true;
}

// Kept only once the INI object took it: a change it refuses is no change.
// One it holds but could not write yet (a store that writes every change at
// once) is kept, and its failure is the storage's UpdateFile's to raise.
void TppCustomIniFileStorage::Apply(TChange aChange)
{
    try {
        // Run on the INI object at once, so later reads through this storage see the change
        // without waiting for UpdateFile.
        aChange(*FCustomIniFile);
    } catch (const EIniFileNotWritten&) {
    }
    FChanges.push_back(std::move(aChange));
}

void TppCustomIniFileStorage::ForgetChanges()
{
    FChanges.clear();
}

// An erasure is kept in order with the writes but does not set the modified mark; TppIniFile
// writes it to the file when a value written through the storage has set that mark.
void TppCustomIniFileStorage::EraseSection(const QString& aSection)
{
    Apply([aSection](TCustomIniFile& aFile) { aFile.EraseSection(aSection); });
}

bool TppCustomIniFileStorage::ReadBool(const QString& aSection, const QString& aIdent, bool aDefault)
{
    return FCustomIniFile->ReadBool(aSection, aIdent, aDefault);
}

TDateTime TppCustomIniFileStorage::ReadDate(const QString& aSection, const QString& aIdent,
                                            TDateTime aDefault)
{
    return FCustomIniFile->ReadDate(aSection, aIdent, aDefault);
}

TDateTime TppCustomIniFileStorage::ReadDateTime(const QString& aSection, const QString& aIdent,
                                                TDateTime aDefault)
{
    return FCustomIniFile->ReadDateTime(aSection, aIdent, aDefault);
}

double TppCustomIniFileStorage::ReadFloat(const QString& aSection, const QString& aIdent, double aDefault)
{
    return FCustomIniFile->ReadFloat(aSection, aIdent, aDefault);
}

int32_t TppCustomIniFileStorage::ReadInteger(const QString& aSection, const QString& aIdent, int32_t aDefault)
{
    return FCustomIniFile->ReadInteger(aSection, aIdent, aDefault);
}

QString TppCustomIniFileStorage::ReadString(const QString& aSection, const QString& aIdent,
                                            const QString& aDefault)
{
    return FCustomIniFile->ReadString(aSection, aIdent, aDefault);
}

TDateTime TppCustomIniFileStorage::ReadTime(const QString& aSection, const QString& aIdent,
                                            TDateTime aDefault)
{
    return FCustomIniFile->ReadTime(aSection, aIdent, aDefault);
}

void TppCustomIniFileStorage::WriteBool(const QString& aSection, const QString& aIdent, bool aValue)
{
    Write<bool>(&TCustomIniFile::WriteBool, aSection, aIdent, aValue);
}

void TppCustomIniFileStorage::WriteDate(const QString& aSection, const QString& aIdent, TDateTime aValue)
{
    Write<TDateTime>(&TCustomIniFile::WriteDate, aSection, aIdent, aValue);
}

void TppCustomIniFileStorage::WriteDateTime(const QString& aSection, const QString& aIdent, TDateTime aValue)
{
    Write<TDateTime>(&TCustomIniFile::WriteDateTime, aSection, aIdent, aValue);
}

void TppCustomIniFileStorage::WriteFloat(const QString& aSection, const QString& aIdent, double aValue)
{
    Write<double>(&TCustomIniFile::WriteFloat, aSection, aIdent, aValue);
}

void TppCustomIniFileStorage::WriteInteger(const QString& aSection, const QString& aIdent, int32_t aValue)
{
    Write<int32_t>(&TCustomIniFile::WriteInteger, aSection, aIdent, aValue);
}

void TppCustomIniFileStorage::WriteString(const QString& aSection, const QString& aIdent,
                                          const QString& aValue)
{
    Write<const QString&>(&TCustomIniFile::WriteString, aSection, aIdent, aValue);
}

void TppCustomIniFileStorage::WriteTime(const QString& aSection, const QString& aIdent, TDateTime aValue)
{
    Write<TDateTime>(&TCustomIniFile::WriteTime, aSection, aIdent, aValue);
}

// ---------------------------------------------------------------------------
// TppIniFile

TppIniFile::TppIniFile(const QString& aStorageName)
    : TppCustomIniFileStorage(CreateCustomIniFile(aStorageName))
{
}

// The write has to happen here and not in the base destructor, where the call would no longer
// reach TppIniFile's UpdateFile. After ppFreeIniStorage the mark is already clear and the call
// returns at once.
TppIniFile::~TppIniFile()
{
    try {
        UpdateFile();
    } catch (const Exception& e) {
        TellOnce(QStringLiteral("As configurações ainda não foram salvas; elas são guardadas e gravadas na próxima "
                                "gravação do arquivo. %1")
                     .arg(e.Message()));
    }
}

QString TppIniFile::DefaultStorageName()
{
    return TppFilePathVariables::LocalAppData() + QStringLiteral("/Folvane/Folvane.ini");
}

// With the switch off and no designer, the mark and the changes stay as they are, so a later call
// can still write them.
void TppIniFile::UpdateFile()
{
    // A program with a report designer keeps every setting its user changes.
    if (!GetModified() || (!ppIniFileWriteBack && !GetClass(QStringLiteral("TppDesigner"))))
        return;
    // Tried once: a failure is the caller's to hear, not the destructor's to
    // repeat.
    SetModified(false);
    const QString folder = ExtractFileDir(GetFileName());
    // A bare file name has no folder to make. A folder that cannot be made does not stop the
    // write: WriteChanges still has to receive the changes to hold them, and the failure is then
    // told as the folder's.
    const bool folderMade = folder.isEmpty() || ForceDirectories(folder);
    // Another window or program may have written the file since this
    // storage read it: its values are kept, this storage's applied over them.
    // Changes that cannot be written now outlive the storage, in the INI
    // layer, and go with the next write of the file.
    const std::vector<TChange> changes = GetChanges();
    // GetChanges gives a reference to the list cleared here, hence the copy above. Cleared before
    // the write, the changes are not applied a second time by this storage after a failure.
    ForgetChanges();
    try {
        static_cast<TMemIniFile&>(CustomIniFile()).WriteChanges(changes);
    } catch (const Exception&) {
        if (!folderMade)
            throw EInOutError(
                QStringLiteral("A pasta \"%1\" não pôde ser criada.").arg(folder));
        throw;
    }
}

QString TppCustomIniFileStorage::GetFileName() const
{
    return FCustomIniFile->GetFileName();
}

std::unique_ptr<TCustomIniFile> TppIniFile::CreateCustomIniFile(const QString& aStorageName)
{
    // Only a name with the system folder's variable takes the first path; others go through
    // ResolveFilePath. Both stand outside the try, so a name that cannot be resolved raises to the
    // caller, while an unreadable file falls back to defaults.
    const QString winSys = TppFilePathVariables::WinSys();
    const QString fileName = aStorageName.contains(winSys)
                                 ? NativePath(StringReplace(aStorageName, winSys,
                                                            TppFileUtils::GetWindowsFilePath(), rfIgnoreCase))
                                 : TppFilePathVariables::ResolveFilePath(aStorageName);
    try {
        return std::make_unique<TMemIniFile>(fileName);
    } catch (const Exception& e) {
        // The stored settings are out of reach: the defaults stand in. A
        // later write reads the file again first, so it fails in turn and
        // never replaces what it could not read.
        TellOnce(QStringLiteral("O arquivo de configurações \"%1\" não pôde ser lido; o programa segue com as "
                                "configurações padrão. %2")
                     .arg(fileName, e.Message()));
        return std::make_unique<TMemIniFile>(fileName, TMemIniFile::TStart::Empty);
    }
}

// ---------------------------------------------------------------------------
// TppRegistry, TppIniNone

TppRegistry::TppRegistry(const QString& aStorageName)
    : TppCustomIniFileStorage(CreateCustomIniFile(aStorageName))
{
}

// Asks neither the modified mark nor the write-back switch, as the INI object itself knows what it
// still holds.
void TppRegistry::UpdateFile()
{
    CustomIniFile().UpdateFile();
}

std::unique_ptr<TCustomIniFile> TppRegistry::CreateCustomIniFile(const QString& aStorageName)
{
    return std::make_unique<TRegistryIniFile>(RegistryKeyFileName(QStringLiteral("hkeyCurrentUser"), aStorageName));
}

TppIniNone::TppIniNone(const QString& aStorageName)
    : TppCustomIniFileStorage(CreateCustomIniFile(aStorageName))
{
}

std::unique_ptr<TCustomIniFile> TppIniNone::CreateCustomIniFile(const QString&)
{
    return std::make_unique<TMemIniFile>(QString());
}

// ---------------------------------------------------------------------------
// TppIniStoragePlugIns, TppIniStoragePlugIn

void TppIniStoragePlugIns::Register(TppIniStorageClass aStorageClass)
{
    // A null class is left out, since the loops below call through each entry. A class registered
    // twice is listed twice.
    if (aStorageClass)
        PlugIns().Classes.push_back(aStorageClass);
}

void TppIniStoragePlugIns::UnRegister(TppIniStorageClass aStorageClass)
{
    std::vector<TppIniStorageClass>& classes = PlugIns().Classes;
    // Takes out every entry of the class, and later classes move down: after TppRegistry leaves
    // the starting list, index 1 is TppIniNone. The current class in StorageClass is not touched,
    // so CreateInstance goes on using it.
    classes.erase(std::remove(classes.begin(), classes.end(), aStorageClass), classes.end());
}

void TppIniStoragePlugIns::GetClasses(TStringList& aList)
{
    for (TppIniStorageClass storageClass : PlugIns().Classes)
        aList.Add(storageClass->ClassDescription());
}

TppIniStorageClass TppIniStoragePlugIns::GetClassForIndex(int32_t aIndex)
{
    const std::vector<TppIniStorageClass>& classes = PlugIns().Classes;
    if (aIndex < 0 || aIndex >= static_cast<int32_t>(classes.size()))
        throw EListError(
            QStringLiteral("TppIniStoragePlugIns.GetClassForIndex: index %1 out of bounds (%2 classes).")
                .arg(aIndex)
                .arg(classes.size()));
    return classes[aIndex];
}

// Compares descriptions and not C++ class names: at start "inifile" finds TppIniFile, while
// "TppIniFile" finds nothing.
TppIniStorageClass TppIniStoragePlugIns::GetClassForName(const QString& aName)
{
    for (TppIniStorageClass storageClass : PlugIns().Classes)
        if (AnsiSameText(storageClass->ClassDescription(), aName))
            return storageClass;
    return nullptr;
}

void TppIniStoragePlugIn::SetClass(TppIniStorageClass aStorageClass)
{
    // A null class is ignored, so CreateInstance can call through StorageClass without a check.
    // The storage name stays as it was; a switch to TppRegistry also needs SetStorageName, or the
    // key is named after the INI path.
    if (aStorageClass)
        PlugIns().StorageClass = aStorageClass;
}

TppIniStorageClass TppIniStoragePlugIn::GetStorageClass()
{
    return PlugIns().StorageClass;
}

void TppIniStoragePlugIn::SetStorageName(const QString& aStorageName)
{
    PlugIns().StorageName = aStorageName;
}

QString TppIniStoragePlugIn::GetStorageName()
{
    return PlugIns().StorageName;
}

std::unique_ptr<TppIniStorage> TppIniStoragePlugIn::CreateInstance()
{
    const TPlugInState& state = PlugIns();
    return state.StorageClass->Create(state.StorageName);
}
