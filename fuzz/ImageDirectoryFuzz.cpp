// Bytes of any content as the web export's "ImageDirectory.txt", read as
// the renderers' manager reads it from an image folder holding a few
// pictures of the export's own names: never a crash, a hang or an item
// whose file is not a plain name of a file of that folder; the directory
// then saves and reads back with the same items.

#include "fuzz/FuzzApplication.h"
#include "platform/rtl/Files.h"
#include "report/export/ExportClasses.h"
#include "report/export/ppXHTMLRenderer.h"
#include "report/foundation/ppFoundationClasses.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    EnsureGuiApplication();
    static const bool registered = [] {
        RegisterReportFoundationClasses();
        RegisterExportClasses();
        return true;
    }();
    (void)registered;
    static QTemporaryDir temporary;
    const QString folder = temporary.path() + QStringLiteral("/images/");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (int i = 1; i <= 9; ++i)
        for (const char* extension : {".gif", ".jpg"}) {
            QFile picture(folder + QStringLiteral("T1_Z100_%1").arg(i, 4, 10, QChar(u'0')) + QLatin1String(extension));
            if (!picture.open(QIODevice::WriteOnly))
                std::abort();
        }
    QFile file(folder + TppXHTMLImageDirectory::FileName());
    if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char*>(aData), qint64(aSize)) != qint64(aSize))
        std::abort();
    file.close();
    const std::unique_ptr<TppXHTMLImageDirectory> directory = TppXHTMLImageDirectory::Read(folder);
    const int32_t count = directory->GetItemCount();
    for (int32_t i = 0; i < count; ++i) {
        const QString name = directory->GetItemForIndex(i)->GetImageFileName();
        if (name.contains(u'/') || name.contains(u'\\') || !FileExists(folder + name) ||
            !directory->GetItemForIndex(i)->GetDrawCommand())
            std::abort();
    }
    directory->Save(folder);
    if (count > 0 && TppXHTMLImageDirectory::Read(folder)->GetItemCount() != count)
        std::abort();
    return 0;
}
