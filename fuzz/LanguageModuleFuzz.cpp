// A language module is an outside file: whatever bytes it holds, switching
// to its language (the module read and parsed) and printing its texts with
// their placeholder tags filled must end in the module's texts or the
// program's own, never a crash, an over-read or an endless loop.

#include "report/foundation/ppResourceManager.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    static const bool registered = [] {
        TppResourceManager::SetModulePath(folder.path());
        TppResourceManager::RegisterFileName(QStringLiteral("fuzz"));
        return true;
    }();
    (void)registered;
    QFile file(folder.filePath(QStringLiteral("fuzz.esp")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
        std::abort();
    file.close();
    TppResourceManager* manager = ppResourceManager();
    manager->SetLanguage(QStringLiteral("Default"), QStringLiteral("dft"));
    manager->SetLanguage(QStringLiteral("Español"), QStringLiteral("esp"));
    // The ids a module may hold that the library asks for, and each text's
    // tags filled as the library fills them.
    for (int32_t number = 0; number < 2000; ++number) {
        const QString text = ppLoadStr(number);
        if (!text.isEmpty())
            ppFormatTags(text, {7, QStringLiteral("x"), 2.5});
    }
    ppTagsToFormatStr(ppLoadStr(0));
    return 0;
}
