#include "lookandfeel/LookAndFeel.h"

#include "lookandfeel/qaClasses.h"
#include "lookandfeel/qaControls.h"
#include "lookandfeel/qaDWMApi.h"
#include "lookandfeel/qaGeometry.h"
#include "lookandfeel/qaGraphics.h"
#include "lookandfeel/qaLibraryStrs.h"
#include "lookandfeel/qaLookAndFeelPainters.h"
#include "lookandfeel/qaLookAndFeels.h"
#include "lookandfeel/qaScrollBar.h"
#include "lookandfeel/qeGDIPlusAPI.h"
#include "lookandfeel/qeGDIPlusClasses.h"
#include "lookandfeel/qeFillPatterns.h"
#include "lookandfeel/qeOffice11.h"
#include "lookandfeel/qeThemeManager.h"

void RegisterLookAndFeelClasses()
{
    static const bool registered = [] {
        RegisterLibraryStrings();
        RegisterControlsResources();
        SystemController();
        RegisterClasses({TqaRect::ClassInfo(), TqaBitmap::ClassInfo(), TqaBitmap32::ClassInfo(),
                         TqaImageList::ClassInfo(), TqaImageInfoItem::ClassInfo(), TqaScrollBar::ClassInfo()});
        // The platform's stand-ins, or no library when they are switched
        // off: every caller then takes its classic road.
        LoadUxTheme(VisualStylesLibrary());
        StartThemeManager();
        InitializeOffice11();
        qeUnitsLoader()->AddUnit(InitializeFillPatterns, FinalizeFillPatterns);
        LoadDwmApi(DesktopCompositionLibrary());
        qeUnitsLoader()->AddUnit(InitializeGDIPlusClasses, FinalizeGDIPlusClasses);
        // The painters first: the root look-and-feel takes one at once.
        qeUnitsLoader()->AddUnit(InitializeLookAndFeelPainters, FinalizeLookAndFeelPainters);
        qeUnitsLoader()->AddUnit(InitializeLookAndFeels, FinalizeLookAndFeels);
        return true;
    }();
    (void)registered;
}
