// The preview reads its window placement, its toolbar theme and colour
// schemes from the settings file, which the user may edit or copy from
// another machine: whatever it holds, the values read through the library's
// settings storage come back without a crash, and a placement written over
// it reads back.

#include "FuzzInputFile.h"
#include "platform/rtl/Exceptions.h"
#include "report/foundation/ppIniStorage.h"

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzInputFile(data, size, QStringLiteral("Folvane.ini"));
    if (path.isEmpty())
        return 0;
    try {
        TppIniFile storage(path);
        const QString form = QStringLiteral("PreviewForm");
        for (const char* ident : {"showCmd", "Left", "Top", "Width", "Height"})
            storage.ReadInteger(form, QString::fromLatin1(ident), 0);
        const QString theme = QStringLiteral("ThemeInfo");
        storage.ReadString(theme, QStringLiteral("ThemeName"), QStringLiteral("Office2003"));
        storage.ReadInteger(theme, QStringLiteral("Office2003UserScheme"), 3);
        storage.ReadInteger(theme, QStringLiteral("Office2007UserScheme"), 3);
        storage.WriteInteger(form, QStringLiteral("Width"), 640);
        ppIniFileWriteBack = true;
        storage.UpdateFile();
        ppIniFileWriteBack = false;
        if (TppIniFile(path).ReadInteger(form, QStringLiteral("width"), 0) != 640)
            std::abort();
    } catch (const Exception&) {
        ppIniFileWriteBack = false;
    }
    return 0;
}
