/*
 * Copies owned persistent objects through DoAssign, which does nothing until a descendant
 * overrides it; a null source goes to TPersistent.
 */
#include "lookandfeel/qeCoreClasses.h"

VELMIRA_CLASS_INFO(TqaOwnedPersistent, table) {}
VELMIRA_CLASS_INFO(TqaInterfacedPersistent, table) {}

void TqaOwnedPersistent::Assign(TPersistent* source)
{
    if (source && source->InheritsFrom(ClassType()))
        DoAssign(source);
    else
        TPersistent::Assign(source);
}

void TqaOwnedPersistent::DoAssign(TPersistent*) {}
