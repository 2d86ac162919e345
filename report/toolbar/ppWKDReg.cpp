/*
 * Start-up code that passes the class descriptions of items, menus, docks and toolbars to the
 * class registry in one call, then registers the tool glyphs and turns accessibility binding on.
 */
#include "report/toolbar/ppWKDReg.h"

#include "platform/ui/Accessibility.h"
#include "report/toolbar/ppPopupMenuBase.h"
#include "report/toolbar/ppToolGlyphs.h"
#include "report/toolbar/ppWKVDkPanels.h"
#include "report/toolbar/ppWKDPopup.h"
#include "report/toolbar/ppWKDToolbar.h"

void RegisterToolbarClasses()
{
    // Registration covers just the classes listed here, so a new toolbar class that streams must
    // find by name has to be added to this list.
    RegisterClasses({TppWKCustomItem::ClassInfo(), TppWKRootItem::ClassInfo(), TppWKSeparatorItem::ClassInfo(),
                     TppWKControlItem::ClassInfo(), TppWKPopupMenu::ClassInfo(), TAction::ClassInfo(),
                     TActionList::ClassInfo(), TppWKDock::ClassInfo(),
                     TppWKCustomToolbar::ClassInfo(), TppWKVItem::ClassInfo(), TppWKVSubmenuItem::ClassInfo(),
                     TppWKVSeparatorItem::ClassInfo(), TppWKVPopupMenu::ClassInfo(), TppWKVToolbar::ClassInfo(),
                     TppWKVDock::ClassInfo(), TppToolbar::ClassInfo(), TppDock::ClassInfo(),
                     TppSubMenuItem::ClassInfo(), TppPopupMenuBase::ClassInfo(), TppWKEditItem::ClassInfo(),
                     TppWKVEditItem::ClassInfo(), TppWKVStatusBar::ClassInfo(),
                     TppWKVAlignmentPanel::ClassInfo(), TppWKVButton::ClassInfo()});
    RegisterToolGlyphs();
    BindAccessibility(true);
}
