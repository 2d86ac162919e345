#include "controls/KvRegister.h"

#include "controls/KvButton.h"
#include "controls/KvPanel.h"
#include "controls/KvStatus.h"

#include "platform/core/Classes.h"

void RegisterControlsClasses()
{
    RegisterKvButtonClasses();
    RegisterClasses({TKvFrameController::ClassInfo(), TKvRegIniFile::ClassInfo(), TKvPanel::ClassInfo(), TKvStatusBar::ClassInfo(), TKvStatusPane::ClassInfo()});
}
