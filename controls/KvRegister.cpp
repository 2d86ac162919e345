#include "controls/KvRegister.h"

#include "controls/KvButton.h"

void RegisterControlsClasses()
{
    RegisterKvButtonClasses();
}
