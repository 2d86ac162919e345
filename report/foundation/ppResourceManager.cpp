/*
 * Finds the text for a language number and fills its placeholder tags. Registered base names
 * become files of the current language, each parsed whole into a map from id to text; a lookup
 * walks the loaded maps in registration order and ends at the built-in table. One manager object,
 * made on first use, holds the language and the modules, while a lock guards the pointer to it,
 * its class and the module folder. A manager class must be registered before any file names,
 * because the names live in the manager that registration frees.
 */
#include "report/foundation/ppResourceManager.h"

#include "platform/core/TypInfo.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/StrUtils.h"
#include "report/foundation/ppDefaultStrings.h"
#include "report/foundation/ppUtils.h"

#include <QDir>
#include <QHash>
#include <QStringDecoder>

#include <array>
#include <limits>
#include <mutex>
#include <type_traits>

// The strings of one language module file.
class TppLanguageModule {
public:
    // Null when the file is missing or is no language module.
    static std::unique_ptr<TppLanguageModule> Load(const QString& aFileName);

    QString Text(int32_t aIdent) const { return FTexts.value(aIdent); }

private:
    bool Parse(const QString& aContent);
    bool ParseLine(const QString& aLine);

    QHash<int32_t, QString> FTexts;
};

namespace {

constexpr int64_t MaxModuleBytes = 4 * 1024 * 1024;
// The platform's string-resource call reads into 1024 code units, the last
// one the terminator; translators' modules were written against that limit.
constexpr qsizetype MaxTextLength = 1023;
constexpr int32_t MaxStringId = 65535;
const QString ModuleSignature = QStringLiteral("FOLIOFORGE LANGUAGE 1");

// "\n", "\r", "\t" and "\\"; false for any other escape.
bool Unescape(const QString& aText, QString& aResult)
{
    aResult.clear();
    for (qsizetype i = 0; i < aText.size(); ++i) {
        if (aText[i] != u'\\') {
            aResult += aText[i];
            continue;
        }
        if (++i == aText.size())
            return false;
        // The two literals run in parallel: "t" is at index 2 of the first, and index 2 of the
        // second is the tab.
        const qsizetype escape = QStringView(u"nrt\\").indexOf(aText[i]);
        if (escape < 0)
            return false;
        aResult += QStringView(u"\n\r\t\\")[escape];
    }
    return true;
}

// The singleton's unit state. The flag outlives the state object, so that a
// call during the program's shutdown finds no singleton instead of a freed one.
bool GFinalized = false;

struct TUnitState {
    std::mutex Lock;
    std::unique_ptr<TppResourceManager> Instance;
    TClass InstanceClass = nullptr; // null: TppResourceManager
    QString ModulePath;

    ~TUnitState()
    {
        Instance.reset();
        GFinalized = true;
    }
};

TUnitState& State()
{
    static TUnitState state;
    return state;
}

// Runs with the unit lock held, which is not recursive, so the constructor of a registered class
// must not call ppResourceManager(). The cast rests on the ancestry check in
// RegisterResourceManagerClass.
std::unique_ptr<TppResourceManager> CreateInstance(TClass aClass)
{
    if (!aClass)
        return std::make_unique<TppResourceManager>();
    std::unique_ptr<TObject> object(aClass->ConstructWith(typeid(void), nullptr));
    return std::unique_ptr<TppResourceManager>(static_cast<TppResourceManager*>(object.release()));
}

// The module file of a base name for an extension: in the module folder, or,
// without one, in the program's folder and then the current one.
QString ModuleFileName(const QString& aBaseName, const QString& aExt)
{
    const QString fileName = aBaseName + u'.' + aExt;
    QString modulePath;
    {
        const std::lock_guard guard(State().Lock);
        modulePath = State().ModulePath;
    }
    // A set folder is not probed here: a file missing there shows up when Load fails to open it,
    // and the other folders are not tried.
    if (!modulePath.isEmpty())
        return modulePath + u'/' + fileName;
    for (const QString& folder : {ProgramPath(), IncludeTrailingPathDelimiter(QDir::currentPath())})
        if (FileExists(folder + fileName))
            return folder + fileName;
    return {};
}

QString ArgText(const TVarRec& aArg)
{
    return std::visit(
        [](const auto& value) -> QString {
            using T = std::decay_t<decltype(value)>;
            // The bool branch has to come before the last one, which would print 1 or 0. Pointers
            // come out as bare upper-case hex, 0x1af as "1AF".
            if constexpr (std::is_same_v<T, QString>)
                return value;
            else if constexpr (std::is_same_v<T, bool>)
                return value ? QStringLiteral("True") : QStringLiteral("False");
            else if constexpr (std::is_same_v<T, long double>)
                return FloatToStr(value, ppFormatSettings());
            else if constexpr (std::is_same_v<T, const void*>)
                return QString::number(reinterpret_cast<quintptr>(value), 16).toUpper();
            else
                return QString::number(value);
        },
        aArg.Value());
}

const std::array<QString, 16>& PlaceholderTags()
{
    // Each tag ends with its only ">", so no tag is the beginning of another and the order of the
    // list has no effect on matching. A new tag also needs a larger array size, here and in the
    // return type.
    static const std::array<QString, 16> tags = {
        QStringLiteral("<page>"),        QStringLiteral("<pagecount>"),   QStringLiteral("<documentname>"),
        QStringLiteral("<printername>"), QStringLiteral("<columnno>"),    QStringLiteral("<filename>"),
        QStringLiteral("<minbarwidth>"), QStringLiteral("<maxbarwidth>"), QStringLiteral("<character>"),
        QStringLiteral("<identifier>"),  QStringLiteral("<name>"),        QStringLiteral("<count>"),
        QStringLiteral("<message>"),     QStringLiteral("<length>"),      QStringLiteral("<no>"),
        QStringLiteral("<paramname>")};
    return tags;
}

// The length of the tag that starts at the position, 0 when none does.
qsizetype TagAt(const QString& aText, qsizetype aPos)
{
    for (const QString& tag : PlaceholderTags())
        if (QStringView(aText).mid(aPos).startsWith(tag))
            return tag.size();
    return 0;
}

// Walks the text once, handing every tag and every other character to the
// callbacks.
template <typename OnTag, typename OnChar>
QString ReplaceTags(const QString& aText, OnTag onTag, OnChar onChar)
{
    // The index moves over the source text and not the result, so a tag inside an inserted
    // argument is left as it is.
    QString result;
    result.reserve(aText.size());
    for (qsizetype i = 0; i < aText.size();) {
        if (const qsizetype length = TagAt(aText, i)) {
            result += onTag(aText.mid(i, length));
            i += length;
        } else {
            result += onChar(aText[i]);
            ++i;
        }
    }
    return result;
}

} // namespace

std::unique_ptr<TppLanguageModule> TppLanguageModule::Load(const QString& aFileName)
{
    if (aFileName.isEmpty())
        return nullptr;
    QByteArray bytes;
    try {
        TFileStream file(aFileName, fmOpenRead | fmShareDenyWrite);
        if (file.GetSize() > MaxModuleBytes)
            return nullptr;
        bytes.resize(file.GetSize());
        file.ReadBuffer(bytes.data(), bytes.size());
    } catch (const EStreamError&) {
        return nullptr;
    }
    // Stateless makes a UTF-8 sequence cut off at the end of the file an error instead of leaving
    // it for a next call.
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString content = decoder(bytes);
    auto module = std::make_unique<TppLanguageModule>();
    // The error flag is set while content is built, so it can only be asked afterwards.
    if (decoder.hasError() || !module->Parse(content))
        return nullptr;
    return module;
}

bool TppLanguageModule::Parse(const QString& aContent)
{
    QString content = aContent;
    if (content.startsWith(QChar(0xFEFF)))
        content.remove(0, 1);
    content.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Splitting gives at least one string even for an empty file, so first() has something to
    // compare. A final line feed yields an empty last line, which ParseLine accepts as blank.
    const QStringList lines = content.split(u'\n');
    if (lines.first() != ModuleSignature)
        return false;
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (!ParseLine(lines[i]))
            return false;
    return true;
}

bool TppLanguageModule::ParseLine(const QString& aLine)
{
    // Comment marks count only in the first column; a line such as "  ; note" goes on to the id
    // test and fails it.
    if (aLine.trimmed().isEmpty() || aLine.startsWith(u';') || aLine.startsWith(u'#'))
        return true;
    // Only the first "=" separates, so "43010=a=b" stores "a=b" under 43010. A line without "=" or
    // starting with it leaves isNumber false and is refused.
    const qsizetype equals = aLine.indexOf(u'=');
    bool isNumber = false;
    const int32_t ident = equals > 0 ? aLine.left(equals).toInt(&isNumber) : 0;
    QString text;
    if (!isNumber || ident < 0 || ident > MaxStringId || !Unescape(aLine.mid(equals + 1), text))
        return false;
    FTexts.insert(ident, text.left(MaxTextLength));
    return true;
}

VELMIRA_CLASS_INFO(TppResourceManager, table) {}

TppResourceManager::TppResourceManager() : FLanguageExt(QStringLiteral("dft")) {}

TppResourceManager::~TppResourceManager()
{
    UnloadModules();
}

QString TppResourceManager::LoadStr(int32_t aIdent) const
{
    if (FResModuleCount > 0)
        for (const TModuleEntry& entry : FResourceModules) {
            // An empty text in one module does not hide the text of a later module or of the
            // built-in table.
            const QString text = entry.Module ? entry.Module->Text(aIdent) : QString();
            if (!text.isEmpty())
                return text;
        }
    return ppDefaultString(aIdent);
}

bool TppResourceManager::SetLanguage(const QString& aLanguageName, const QString& aLanguageExt)
{
    const QString previousExt = FLanguageExt;
    const QString previousName = FLanguageName;
    // Asking for "xyz" while "esp" is in use, with no xyz file present, unloads the esp modules,
    // leaves the count at 0 and so takes the way back below, which loads esp again.
    SwitchModules(aLanguageName, aLanguageExt);
    const bool result = FLanguageExt == u"dft" || FResModuleCount > 0;
    // A language none of whose modules could be found must not cost the one
    // in use its texts: it comes back with its own modules, so the language
    // reported and the texts shown stay the same.
    if (!result)
        SwitchModules(previousName, previousExt);
    return result;
}

void TppResourceManager::RegisterResourceManagerClass(TClass aClass)
{
    if (!aClass)
        return;
    if (!aClass->InheritsFrom(TppResourceManager::ClassInfo()) || !aClass->CanConstruct(typeid(void)))
        throw EInvalidOperation(QStringLiteral("TppResourceManager.RegisterResourceManagerClass: %1 is no "
                                               "resource manager class that can be created.")
                                    .arg(aClass->ClassName()));
    TUnitState& state = State();
    const std::lock_guard guard(state.Lock);
    state.InstanceClass = aClass;
    // Pointers obtained earlier from ppResourceManager() are invalid from here on, and the
    // language and file names go with the old manager.
    state.Instance.reset();
}

void TppResourceManager::RegisterFileName(const QString& aResFileName)
{
    if (TppResourceManager* manager = ppResourceManager())
        manager->AddFileName(aResFileName);
}

void TppResourceManager::UnregisterFileName(const QString& aResFileName)
{
    // The flag is read before State(), whose object no longer exists once it is set.
    if (GFinalized)
        return;
    TUnitState& state = State();
    TppResourceManager* manager = nullptr;
    {
        const std::lock_guard guard(state.Lock);
        manager = state.Instance.get();
    }
    if (manager)
        manager->RemoveFileName(aResFileName);
}

void TppResourceManager::SetModulePath(const QString& aFilePath)
{
    TUnitState& state = State();
    const std::lock_guard guard(state.Lock);
    state.ModulePath = aFilePath;
    // Keeps the last character, so that the root folder "/" does not turn into the empty path,
    // which means the default search.
    while (state.ModulePath.size() > 1 &&
           (state.ModulePath.endsWith(u'/') || state.ModulePath.endsWith(u'\\')))
        state.ModulePath.chop(1);
}

void TppResourceManager::SwitchModules(const QString& aLanguageName, const QString& aLanguageExt)
{
    // The extension decides, not the name: a new name with the same extension is stored without
    // reloading.
    if (aLanguageExt != FLanguageExt)
        FResourceFilesLoaded = false;
    FLanguageExt = aLanguageExt;
    FLanguageName = aLanguageName;
    if (FResourceFilesLoaded)
        return;
    UnloadModules();
    for (TModuleEntry& entry : FResourceModules)
        LoadModule(entry);
    // True means that loading was tried for this extension, even if no file was found.
    FResourceFilesLoaded = true;
}

void TppResourceManager::AddFileName(const QString& aResFileName)
{
    if (FindEntry(aResFileName))
        return;
    // The name stays listed even when its file is missing, so a later change of language can still
    // load it. Growing the vector invalidates entry pointers from FindEntry.
    FResourceModules.push_back({aResFileName, nullptr});
    LoadModule(FResourceModules.back());
}

void TppResourceManager::RemoveFileName(const QString& aResFileName)
{
    TModuleEntry* entry = FindEntry(aResFileName);
    if (!entry)
        return;
    // Unloading first keeps the module count right; erase alone would free the module but leave it
    // counted.
    UnloadModule(*entry);
    FResourceModules.erase(FResourceModules.begin() + (entry - FResourceModules.data()));
}

TppResourceManager::TModuleEntry* TppResourceManager::FindEntry(const QString& aResFileName)
{
    // Names compare without regard to case, so "vyPrint" and "VYPRINT" are one entry.
    for (TModuleEntry& entry : FResourceModules)
        if (SameText(entry.BaseName, aResFileName))
            return &entry;
    return nullptr;
}

void TppResourceManager::LoadModule(TModuleEntry& aEntry)
{
    // An entry loaded before is taken out of the count first, so a reload counts it once.
    UnloadModule(aEntry);
    aEntry.Module = TppLanguageModule::Load(ModuleFileName(aEntry.BaseName, FLanguageExt));
    if (aEntry.Module)
        ++FResModuleCount;
}

void TppResourceManager::UnloadModule(TModuleEntry& aEntry)
{
    if (!aEntry.Module)
        return;
    aEntry.Module.reset();
    --FResModuleCount;
}

void TppResourceManager::UnloadModules()
{
    for (TModuleEntry& entry : FResourceModules)
        UnloadModule(entry);
}

TppResourceManager* ppResourceManager()
{
    if (GFinalized)
        return nullptr;
    TUnitState& state = State();
    const std::lock_guard guard(state.Lock);
    if (!state.Instance)
        state.Instance = CreateInstance(state.InstanceClass);
    return state.Instance.get();
}

QString ppLoadStr(int32_t aNumber)
{
    // A number whose id lies beyond the 32-bit range has no text.
    if (aNumber > std::numeric_limits<int32_t>::max() - ppStringTableBase)
        return {};
    // Number 1023 becomes id 44023; the largest number let through is 2147440647.
    const TppResourceManager* manager = ppResourceManager();
    return manager ? manager->LoadStr(aNumber + ppStringTableBase) : QString();
}

QString ppFmtLoadStr(int32_t aNumber, std::initializer_list<TVarRec> aArgs)
{
    return ppFormatTags(ppLoadStr(aNumber), aArgs);
}

QString ppFormatTags(const QString& aText, std::initializer_list<TVarRec> aArgs)
{
    // Shared by the callback calls: each tag takes the next argument, and surplus arguments are
    // ignored. "<page>/<pagecount>" with the single argument 3 gives "3/<pagecount>".
    const TVarRec* next = aArgs.begin();
    return ReplaceTags(
        aText, [&](const QString& tag) { return next == aArgs.end() ? tag : ArgText(*next++); },
        [](QChar c) { return QString(c); });
}

QString ppTagsToFormatStr(const QString& aText)
{
    // "100% <name>" becomes "100%% %s".
    return ReplaceTags(
        aText, [](const QString&) { return QStringLiteral("%s"); },
        [](QChar c) { return c == u'%' ? QStringLiteral("%%") : QString(c); });
}
