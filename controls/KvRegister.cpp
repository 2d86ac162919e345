/*
 * Makes the control classes known by name for reading forms: the button family registers through
 * its own routine, the other controls and their helper objects in one list.
 */
#include "controls/KvRegister.h"

#include "controls/KvButton.h"
#include "controls/KvPanel.h"
#include "controls/KvStatus.h"
#include "controls/KvTabs.h"

#include "platform/core/Classes.h"

void RegisterControlsClasses()
{
    RegisterKvButtonClasses();
    RegisterClasses({TKvFrameController::ClassInfo(), TKvRegIniFile::ClassInfo(), TKvPanel::ClassInfo(), TKvStatusBar::ClassInfo(), TKvStatusPane::ClassInfo(),
                     TKvPageControl::ClassInfo(), TKvTabSheet::ClassInfo(), TKvTabColors::ClassInfo(),
                     TKvTextColors::ClassInfo()});
}
