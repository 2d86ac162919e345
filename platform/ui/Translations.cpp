#include "platform/ui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

std::unique_ptr<QTranslator> InstallQtTranslation(const QLocale& locale)
{
    auto translator = std::make_unique<QTranslator>();
    // "qtbase" holds the texts of the widgets and dialogs; the locale's
    // fallbacks (pt_BR, then pt) are tried in turn.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator;
}
