/*
 * Adds plain items and separators to a context menu: each helper makes an item, hands it to the
 * menu's item list and returns it for further set-up, while CreateItems and LanguageChanged do
 * nothing until a descendant overrides them.
 */
#include "report/toolbar/ppPopupMenuBase.h"

VELMIRA_CLASS_INFO(TppPopupMenuBase, table)
{
    (void)table;
}

void TppPopupMenuBase::CreateItems() {}

void TppPopupMenuBase::LanguageChanged() {}

TppWKVItem* TppPopupMenuBase::AddChildItem()
{
    auto* item = new TppWKVItem(nullptr);
    GetItems()->Add(item);
    return item;
}

TppWKVSeparatorItem* TppPopupMenuBase::AddSeparator()
{
    auto* item = new TppWKVSeparatorItem(nullptr);
    item->SetTag(-1);
    GetItems()->Add(item);
    return item;
}

TppWKVSeparatorItem* TppPopupMenuBase::InsertSeparator(int32_t aIndex)
{
    auto* item = new TppWKVSeparatorItem(nullptr);
    try {
        // If Insert throws, the menu has not taken the item, so it is freed here before the error
        // goes on.
        GetItems()->Insert(aIndex, item);
    } catch (...) {
        delete item;
        throw;
    }
    return item;
}
