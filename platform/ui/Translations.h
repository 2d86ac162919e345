#pragma once
// Qt's own texts (the buttons, labels and messages of its file dialog and
// standard widgets) in the user's language, from the translations Qt ships
// (Debian: qt6-translations-l10n). The platform's own texts are Portuguese
// already; these follow the locale of the session.

#include <QLocale>

#include <memory>

class QTranslator;

// Installs Qt's translation for the locale into the running application and
// answers it; it stays installed while the answer lives. None when Qt has no
// translation for that language (English stays, nothing is reported).
std::unique_ptr<QTranslator> InstallQtTranslation(const QLocale& locale);
