#include "lookandfeel/LookAndFeel.h"

#include "lookandfeel/qaClasses.h"
#include "lookandfeel/qaDWMApi.h"
#include "lookandfeel/qaGeometry.h"
#include "lookandfeel/qaGraphics.h"
#include "lookandfeel/qaLibraryStrs.h"
#include "lookandfeel/qeGDIPlusAPI.h"
#include "lookandfeel/qeGDIPlusClasses.h"
#include "lookandfeel/qeThemeManager.h"

void RegisterLookAndFeelClasses()
{
    static const bool registered = [] {
        RegisterLibraryStrings();
        RegisterClasses({TqaRect::ClassInfo(), TqaBitmap::ClassInfo(), TqaBitmap32::ClassInfo(),
                         TqaImageList::ClassInfo(), TqaImageInfoItem::ClassInfo()});
        // Neither visual styles nor composition nor GDI+ exist here: the
        // loaders find no library and every caller takes its classic road.
        LoadUxTheme(nullptr);
        StartThemeManager();
        LoadDwmApi(nullptr);
        qeUnitsLoader()->AddUnit(InitializeGDIPlusClasses, GPUnloadLibrary);
        return true;
    }();
    (void)registered;
}
