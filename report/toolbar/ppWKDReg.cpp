#include "report/toolbar/ppWKDReg.h"

#include "report/toolbar/ppWKDPopup.h"

void RegisterToolbarClasses()
{
    RegisterClasses({TppWKCustomItem::ClassInfo(), TppWKRootItem::ClassInfo(), TppWKSeparatorItem::ClassInfo(),
                     TppWKControlItem::ClassInfo(), TppWKPopupMenu::ClassInfo(), TAction::ClassInfo(),
                     TActionList::ClassInfo()});
}
