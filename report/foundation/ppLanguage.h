#pragma once
// The languages a report can be set to: a name shown to the user and the
// three-letter extension of its language modules ("vyPrint.esp").

#include "platform/core/System.h"
#include "report/foundation/ppTypes.h"

#include <QString>

class TStringList;

class TppLanguage : public TObject {
    VELMIRA_CLASS(TppLanguage, TObject)
public:
    TppLanguage(const QString& aLanguageName, const QString& aLanguageExt);

    const QString& GetLanguageExt() const { return FLanguageExt; }
    const QString& GetLanguageName() const { return FLanguageName; }

private:
    QString FLanguageExt;
    QString FLanguageName;
};

// Appends a language unless its name is in the table already (ignoring case).
void ppAddLanguage(const QString& aLanguageName, const QString& aLanguageExt);
// Adds every language name to the list, with its TppLanguage as the object.
void ppGetLanguages(TStringList& aList);
// The extension of the language of exactly that name; empty when none.
QString ppLanguageNameToExt(const QString& aLanguageName);
// The type of one of the fixed language names; lgCustom for any other name.
TppLanguageType ppLanguageNameToType(const QString& aLanguageName);
// "lgDefault" .. "lgNorwegian" and "lgCustom" to their language names; any
// other text comes back unchanged.
QString ppLanguageTypeNameToName(const QString& aTypeName);
