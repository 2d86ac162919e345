#pragma once
// The base of the library's context menus: a themed popup menu that a
// descendant fills in CreateItems (make it with ppCreateFilled).

#include "report/toolbar/ppToolbarWKV.h"

class TppPopupMenuBase : public TppWKVPopupMenu {
    VELMIRA_CLASS(TppPopupMenuBase, TppWKVPopupMenu)

public:
    using TppWKVPopupMenu::TppWKVPopupMenu;

    virtual void CreateItems();
    virtual void LanguageChanged();

    TppWKVItem* AddChildItem();
    // Tagged -1, so that handlers tell separators from commands.
    TppWKVSeparatorItem* AddSeparator();
    TppWKVSeparatorItem* InsertSeparator(int32_t aIndex);
};
