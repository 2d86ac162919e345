// The preview reads its window placement, its toolbar theme and colour
// schemes from the settings file, which the user may edit or copy from
// another machine: whatever it holds, the values read through the library's
// settings storage come back without a crash, a placement written over it
// reads back, and the placement a form takes from it lies on the screen.

#include "FuzzInputFile.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Forms.h"
#include "report/foundation/ppForms.h"
#include "report/foundation/ppIniStorage.h"

#include <cstdlib>
#include <memory>

namespace {

// The form whose placement each input sets, on an application of its own.
// The application stays to the end of the process: freed among the statics
// at exit, its forms would outlive the screen they ask for.
TForm& PlacedForm()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static const bool platform = qputenv("QT_QPA_PLATFORM", "offscreen");
    static TApplication* app = new TApplication(argc, argv);
    static TForm* form = app->CreateForm<TppForm>();
    (void)platform;
    return *form;
}

void ReadAndWrite(const QString& path)
{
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
}

// What the preview does with the file when it opens: the placement read,
// brought onto the screen whatever the numbers.
void Place(const QString& path)
{
    TForm& form = PlacedForm();
    TppIniStoragePlugIn::SetStorageName(path);
    TppFormState::LoadWindowPlacement(&form, QStringLiteral("PreviewForm"));
    const TRect placed = form.GetWindowPlacement().NormalPosition;
    const TRect area = Screen()->GetWorkAreaRect();
    if (placed.Left < area.Left || placed.Top < area.Top || placed.Right > area.Right || placed.Bottom > area.Bottom)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzInputFile(data, size, QStringLiteral("Folvane.ini"));
    if (path.isEmpty())
        return 0;
    try {
        Place(path);
        ReadAndWrite(path);
    } catch (const Exception&) {
        ppIniFileWriteBack = false;
    }
    return 0;
}
