#include "lookandfeel/LookAndFeel.h"

#include "lookandfeel/qaGeometry.h"
#include "lookandfeel/qaGraphics.h"
#include "lookandfeel/qaLibraryStrs.h"

void RegisterLookAndFeelClasses()
{
    static const bool registered = [] {
        RegisterLibraryStrings();
        RegisterClasses({TqaRect::ClassInfo(), TqaBitmap::ClassInfo(), TqaBitmap32::ClassInfo(),
                         TqaImageList::ClassInfo(), TqaImageInfoItem::ClassInfo()});
        return true;
    }();
    (void)registered;
}
