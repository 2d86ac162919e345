#pragma once
// Language strings. Every caption, hint, status text and user-facing message
// of the reporting library is a language number (ppLoadStr(1023)); its text
// is the string-table id number + 43000, looked up first in the language
// modules of the current language and then in the program's own Portuguese
// table (ppDefaultStrings.h).
//
// Texts may hold placeholder tags ("<page>", "<documentname>" ...). The tags
// receive their arguments by position, in the order in which they stand in
// the text, whatever their names; a translation keeps the tags in the same
// order. Texts are never used as format strings: a "%" in a text prints as
// it stands, and a tag without an argument stays in the text as it is.
//
// Language modules. A module is the file <base>.<ext> (the registered base
// name, "vyPrint", a dot and the language's three-letter extension, such as
// "vyPrint.esp"), in the folder set by SetModulePath, or, without one, in the
// program's folder and then in the current folder. Its format is ours:
//
//   - UTF-8 text (a byte-order mark is allowed), at most 4 MiB;
//   - the first line is the signature "FOLIOFORGE LANGUAGE 1";
//   - every further line is blank, a comment starting with ";" or "#", or
//     "<id>=<text>": the decimal string-table id (0 to 65535, the language
//     number + 43000) and the text up to the end of the line, in which "\n",
//     "\r", "\t" and "\\" stand for a line feed, a carriage return, a tab and
//     a backslash; a later line for the same id replaces an earlier one;
//   - texts longer than 1023 characters are cut to 1023.
//
// A file that breaks any of these rules is not a language module and is not
// loaded, exactly like a missing one.

#include "platform/core/System.h"
#include "platform/rtl/StrFormat.h"

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class TppLanguageModule;

class TppResourceManager : public TObject {
    VELMIRA_CLASS(TppResourceManager, TObject)
public:
    TppResourceManager();
    ~TppResourceManager() override;

    // The current language: "dft" and no name at creation.
    const QString& GetLanguageExt() const { return FLanguageExt; }
    const QString& GetLanguageName() const { return FLanguageName; }
    // The number of registered modules that are loaded.
    int32_t GetResModuleCount() const { return FResModuleCount; }

    // The text of a string-table id: from the first loaded module, in
    // registration order, that holds a non-empty text for it, else from the
    // program's own table; empty when neither holds it.
    virtual QString LoadStr(int32_t aIdent) const;
    // Switches the language and loads its modules. True when the extension
    // is "dft" (the program's own table needs no module) or at least one
    // module of the language was loaded; false puts the previous language
    // back, with its modules loaded again.
    virtual bool SetLanguage(const QString& aLanguageName, const QString& aLanguageExt);

    // Makes the class (a descendant of TppResourceManager) the class of the
    // singleton; the current singleton is freed and the next use makes one
    // of the new class. Null changes nothing.
    static void RegisterResourceManagerClass(TClass aClass);
    // Registers a module base name and loads its module for the current
    // language at once; a name registered already adds nothing.
    static void RegisterFileName(const QString& aResFileName);
    static void UnregisterFileName(const QString& aResFileName);
    // The folder of the modules, stored without a trailing separator; empty
    // searches the program's folder and then the current folder.
    static void SetModulePath(const QString& aFilePath);

private:
    struct TModuleEntry {
        QString BaseName;
        std::unique_ptr<TppLanguageModule> Module; // null while not loaded
    };

    // Stores the language and, when its extension differs or the modules are
    // not loaded, loads every registered module for it.
    void SwitchModules(const QString& aLanguageName, const QString& aLanguageExt);
    void AddFileName(const QString& aResFileName);
    void RemoveFileName(const QString& aResFileName);
    TModuleEntry* FindEntry(const QString& aResFileName);
    void LoadModule(TModuleEntry& aEntry);
    void UnloadModule(TModuleEntry& aEntry);
    void UnloadModules();

    QString FLanguageExt;
    QString FLanguageName;
    std::vector<TModuleEntry> FResourceModules;
    int32_t FResModuleCount = 0;
    bool FResourceFilesLoaded = false;
};

// The singleton, made on first use from the registered class; null once the
// program is shutting down.
TppResourceManager* ppResourceManager();

// The language text of a number (the string-table id number + 43000); empty
// when no module and no table holds it, or at shutdown.
QString ppLoadStr(int32_t aNumber);
// The language text with its tags replaced by the arguments (ppFormatTags).
QString ppFmtLoadStr(int32_t aNumber, std::initializer_list<TVarRec> aArgs);
// Replaces the placeholder tags of a text by the arguments, in the order in
// which the tags stand: numbers in decimal (floating-point ones in the
// library's locale), texts as they are. A tag without an argument stays.
QString ppFormatTags(const QString& aText, std::initializer_list<TVarRec> aArgs);
// The text as a Format pattern: every placeholder tag becomes "%s" and every
// "%" of the text "%%", so Format prints the text's own "%" as it stands.
QString ppTagsToFormatStr(const QString& aText);
