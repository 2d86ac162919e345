/*
 * Keeps a tree of menu items, shows it as a popup through QMenu, and converts key shortcuts to and
 * from text. Popup runs OnPopup, builds a temporary QMenu from the item tree, waits in its loop,
 * and then clicks the item that belongs to the chosen action. IsShortCut reaches the same Click
 * from a key message by searching the tree. Parent links and item lists are kept in step by
 * Insert, Remove and the item destructor, while Notification clears the popup's pointers to
 * components that go away.
 */
#include "platform/ui/Menus.h"

#include "platform/graphics/PainterCanvas.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/WidgetBridge.h"

#include <QActionGroup>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QPointer>

#include <map>

namespace {

const std::map<uint16_t, QString>& KeyNames()
{
    static const std::map<uint16_t, QString> names{
        {VK_BACK, QStringLiteral("BkSp")},   {VK_TAB, QStringLiteral("Tab")},
        {VK_ESCAPE, QStringLiteral("Esc")},  {VK_RETURN, QStringLiteral("Enter")},
        {VK_SPACE, QStringLiteral("Space")}, {VK_PRIOR, QStringLiteral("PgUp")},
        {VK_NEXT, QStringLiteral("PgDn")},   {VK_END, QStringLiteral("End")},
        {VK_HOME, QStringLiteral("Home")},   {VK_LEFT, QStringLiteral("Left")},
        {VK_UP, QStringLiteral("Up")},       {VK_RIGHT, QStringLiteral("Right")},
        {VK_DOWN, QStringLiteral("Down")},   {VK_INSERT, QStringLiteral("Ins")},
        {VK_DELETE, QStringLiteral("Del")}};
    return names;
}

// The one source of key names for both directions, so TextToShortCut reads what ShortCutToText
// writes. An empty result means the key has no name here. Function keys are counted from VK_F1:
// VK_F1 + 11 gives F12.
QString KeyName(uint16_t key)
{
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return QString(QChar(key));
    if (key >= VK_F1 && key <= VK_F24)
        return QStringLiteral("F%1").arg(key - VK_F1 + 1);
    const auto& names = KeyNames();
    auto it = names.find(key);
    return it == names.end() ? QString() : it->second;
}

// Draws the image twice, enabled and disabled, so the disabled look comes from the image list
// rather than from Qt. A missing list or an index outside it, such as -1, gives an empty icon.
QIcon IconOf(const TCustomImageList* images, int32_t index)
{
    if (!images || index < 0 || index >= images->GetCount())
        return {};
    QIcon icon;
    for (const bool enabled : {true, false}) {
        QImage image(images->GetWidth(), images->GetHeight(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, so what the list does not draw over has to be
        // cleared.
        image.fill(Qt::transparent);
        TPainterCanvas canvas(&image);
        images->Draw(canvas, 0, 0, index, enabled);
        icon.addPixmap(QPixmap::fromImage(image), enabled ? QIcon::Normal : QIcon::Disabled);
    }
    return icon;
}

using TActionMap = std::map<const QAction*, TMenuItem*>;

// Fills one level of the menu and calls itself for each visible item that has children. The map
// receives only items without children, so an action that opens a sub-menu is never taken for a
// chosen command.
void BuildMenu(QMenu& menu, const TMenuItem& parent, const TCustomImageList* images, TActionMap& actions)
{
    // Local to the call, so equal group indexes in different sub-menus do not exclude each other.
    std::map<uint8_t, QActionGroup*> radioGroups;
    for (int32_t i = 0; i < parent.GetCount(); ++i) {
        TMenuItem* item = parent.GetItem(i);
        if (!item->GetVisible())
            continue;
        if (item->IsLine()) {
            menu.addSeparator();
            continue;
        }
        QString text = item->GetCaption();
        // QMenu shows what follows the tab in its shortcut column. The text is for display: no
        // shortcut is set on the action, and key presses are matched by IsShortCut.
        if (item->GetShortCut() != scNone)
            text += u'\t' + ShortCutToText(item->GetShortCut());
        QAction* action;
        if (item->GetCount() > 0) {
            QMenu* sub = menu.addMenu(text);
            action = sub->menuAction();
            // A sub-menu's item is clicked as it opens, so it can set up its items.
            QObject::connect(sub, &QMenu::aboutToShow,
                             [item] { TWidgetBridge::Guarded([item] { item->Click(); }); });
            BuildMenu(*sub, *item, images, actions);
        } else {
            action = menu.addAction(text);
            actions[action] = item;
        }
        action->setEnabled(item->GetEnabled());
        action->setIcon(IconOf(images, item->GetImageIndex()));
        // A radio item is checkable even while unchecked, so that its place in the group shows.
        if (item->GetChecked() || item->GetRadioItem()) {
            action->setCheckable(true);
            action->setChecked(item->GetChecked());
        }
        if (item->GetRadioItem()) {
            // A reference to the map's slot: the first radio item of an index finds null there and
            // stores the new group for those after it.
            QActionGroup*& group = radioGroups[item->GetGroupIndex()];
            if (!group)
                group = new QActionGroup(&menu); // owned by the menu (Qt parent)
            group->addAction(action);
        }
        if (item->GetDefault()) {
            QFont font = action->font();
            font.setBold(true);
            action->setFont(font);
        }
        QObject::connect(action, &QAction::hovered, [item] {
            if (TApplication* app = Application())
                app->SetHint(GetLongHint(item->GetHint()));
        });
    }
}

} // namespace

// Packs the key into the low byte and the modifiers into flag bits above it, which is why a key
// over 0xFF is refused with scNone. ShortCutToKey takes the two apart again.
TShortCut ShortCut(uint16_t key, const TShiftState& shift)
{
    if (key > 0xFF)
        return scNone;
    TShortCut result = key;
    if (shift.Contains(ssShift))
        result |= scShift;
    if (shift.Contains(ssCtrl))
        result |= scCtrl;
    if (shift.Contains(ssAlt))
        result |= scAlt;
    return result;
}

void ShortCutToKey(TShortCut shortCut, uint16_t& key, TShiftState& shift)
{
    key = shortCut & 0xFF;
    shift = {};
    if (shortCut & scShift)
        shift.Include(ssShift);
    if (shortCut & scCtrl)
        shift.Include(ssCtrl);
    if (shortCut & scAlt)
        shift.Include(ssAlt);
}

// A key without a name gives an empty text even when modifiers are set, so no text ends in a bare
// "Ctrl+".
QString ShortCutToText(TShortCut shortCut)
{
    const QString name = KeyName(shortCut & 0xFF);
    if (name.isEmpty())
        return {};
    QString text;
    if (shortCut & scShift)
        text += QStringLiteral("Shift+");
    if (shortCut & scCtrl)
        text += QStringLiteral("Ctrl+");
    if (shortCut & scAlt)
        text += QStringLiteral("Alt+");
    return text + name;
}

TShortCut TextToShortCut(const QString& text)
{
    static const std::pair<QString, TShortCut> prefixes[]{{QStringLiteral("Shift+"), scShift},
                                                          {QStringLiteral("Ctrl+"), scCtrl},
                                                          {QStringLiteral("Alt+"), scAlt}};
    QString rest = text;
    TShortCut modifiers = 0;
    // Passes repeat until one finds no prefix, so modifiers may come in any order and case. For
    // "ctrl+shift+f5" the first pass takes "ctrl+", the second "shift+", and the third finds
    // nothing and leaves "f5". A prefix with nothing behind it is not taken, so "Ctrl+" alone
    // matches no key and gives scNone.
    for (bool found = true; found;) {
        found = false;
        for (const auto& [prefix, flag] : prefixes)
            if (rest.startsWith(prefix, Qt::CaseInsensitive) && rest.size() > prefix.size()) {
                modifiers |= flag;
                rest = rest.mid(prefix.size());
                found = true;
            }
    }
    // Tries the keys through KeyName, skipping nameless ones, so that an empty rest cannot match.
    for (uint16_t key = 1; key <= 0xFF; ++key) {
        const QString name = KeyName(key);
        if (!name.isEmpty() && name.compare(rest, Qt::CaseInsensitive) == 0)
            return static_cast<TShortCut>(key | modifiers);
    }
    return scNone;
}

// ===========================================================================
// TMenuItem

VELMIRA_CLASS_INFO(TMenuItem, table)
{
    table.Property("Caption", &TMenuItem::GetCaption, &TMenuItem::SetCaption);
    table.Property("Checked", &TMenuItem::GetChecked, &TMenuItem::SetChecked).Default(false);
    table.Property("Default", &TMenuItem::GetDefault, &TMenuItem::SetDefault).Default(false);
    table.Property("Enabled", &TMenuItem::GetEnabled, &TMenuItem::SetEnabled).Default(true);
    table.Property("GroupIndex", &TMenuItem::GetGroupIndex, &TMenuItem::SetGroupIndex).Default(uint8_t(0));
    table.Property("Hint", &TMenuItem::GetHint, &TMenuItem::SetHint);
    table.Property("ImageIndex", &TMenuItem::GetImageIndex, &TMenuItem::SetImageIndex).Default(-1);
    table.Property("RadioItem", &TMenuItem::GetRadioItem, &TMenuItem::SetRadioItem).Default(false);
    table.Property("ShortCut", &TMenuItem::GetShortCut, &TMenuItem::SetShortCut).Default(scNone);
    table.Property("Visible", &TMenuItem::GetVisible, &TMenuItem::SetVisible).Default(true);
    table.Property("OnClick", &TMenuItem::OnClick, &TMenuItem::OnClick);
}

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

TMenuItem::~TMenuItem()
{
    // Leaves the parent's list first, so the parent holds no pointer to a destroyed item.
    if (FParent)
        FParent->Remove(this);
    // Each deleted child calls Remove on this item from its own destructor; that shrinks FItems
    // and ends the loop.
    while (!FItems.empty())
        delete FItems.back();
}

// Checking a radio item unchecks the other radio items with its group index under the same parent.
// Unchecking touches no sibling, so a group may end up with none checked.
void TMenuItem::SetChecked(bool value)
{
    FChecked = value;
    if (!value || !FRadioItem || !FParent)
        return;
    for (TMenuItem* sibling : FParent->FItems)
        if (sibling != this && sibling->FRadioItem && sibling->FGroupIndex == FGroupIndex)
            sibling->FChecked = false;
}

TMenuItem* TMenuItem::GetItem(int32_t index) const
{
    if (index < 0 || index >= GetCount())
        throw EListError(QStringLiteral("TMenuItem.GetItem: índice %1 fora da lista").arg(index));
    return FItems[static_cast<size_t>(index)];
}

int32_t TMenuItem::IndexOf(const TMenuItem* item) const
{
    auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : static_cast<int32_t>(it - FItems.begin());
}

void TMenuItem::Insert(int32_t index, TMenuItem* item)
{
    if (!item)
        throw EInvalidOperation(QStringLiteral("TMenuItem.Insert: item ausente"));
    // Walks from this item up to the root, which catches both an item put into itself and one put
    // into its own descendant. Either would close a ring that the recursive walks never leave.
    for (const TMenuItem* p = this; p; p = p->FParent)
        if (p == item)
            throw EInvalidOperation(QStringLiteral("TMenuItem.Insert: um item não pode conter a si mesmo"));
    if (index < 0 || index > GetCount())
        throw EListError(QStringLiteral("TMenuItem.Insert: índice %1 fora da lista").arg(index));
    if (item->FParent)
        item->FParent->Remove(item);
    FItems.insert(FItems.begin() + index, item);
    item->FParent = this;
}

// Unlinks without deleting. The parent link is cleared only when the item was in this list, so an
// item of another parent stays as it is.
void TMenuItem::Remove(TMenuItem* item)
{
    if (std::erase(FItems, item) > 0)
        item->FParent = nullptr;
}

void TMenuItem::Delete(int32_t index)
{
    // A bad index throws in GetItem; otherwise the item's destructor takes it out of the list.
    delete GetItem(index);
}

void TMenuItem::Clear()
{
    while (!FItems.empty())
        delete FItems.back();
}

// Searches depth first in list order and returns the first match. A hidden or disabled item is
// skipped together with everything below it. Passing scNone would match an item that has no
// shortcut, so IsShortCut refuses that value beforehand.
TMenuItem* TMenuItem::FindShortCut(TShortCut shortCut)
{
    for (TMenuItem* item : FItems) {
        if (!item->FVisible || !item->FEnabled)
            continue;
        if (item->FShortCut == shortCut)
            return item;
        if (TMenuItem* found = item->FindShortCut(shortCut))
            return found;
    }
    return nullptr;
}

void TMenuItem::Click()
{
    if (FEnabled && OnClick)
        OnClick(this);
}

// An item directly under a popup's root reports the menu itself as its parent, which keeps the
// internal root out of sight. Deeper items report their parent item, and an item without a parent
// reports null.
TComponent* TMenuItem::GetParentComponent() const
{
    if (FParent && !FParent->FParent)
        if (auto* menu = dynamic_cast<TPopupMenu*>(FParent->GetOwner()); menu && menu->GetItems() == FParent)
            return menu;
    return FParent;
}

// ===========================================================================
// TPopupMenu

VELMIRA_CLASS_INFO(TPopupMenu, table)
{
    table.Property("Alignment", &TPopupMenu::GetAlignment, &TPopupMenu::SetAlignment).Default(paLeft);
    table.Property("AutoPopup", &TPopupMenu::GetAutoPopup, &TPopupMenu::SetAutoPopup).Default(true);
    table.Property("Images", &TPopupMenu::GetImages, &TPopupMenu::SetImages);
    table.Property("TrackButton", &TPopupMenu::GetTrackButton, &TPopupMenu::SetTrackButton).Default(tbRightButton);
    table.Property("OnPopup", &TPopupMenu::OnPopup, &TPopupMenu::OnPopup);
}

// The root item has the menu as its owner and is not shown itself; its children form the first
// level.
TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), FItems(new TMenuItem(this)) {}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::SetImages(TCustomImageList* value)
{
    // The old list is released before the new one is registered, so setting the same list again
    // leaves it registered.
    if (FImages)
        FImages->RemoveFreeNotification(this);
    FImages = value;
    if (FImages)
        FImages->FreeNotification(this);
}

void TPopupMenu::SetPopupComponent(TControl* value)
{
    if (FPopupComponent)
        FPopupComponent->RemoveFreeNotification(this);
    FPopupComponent = value;
    if (FPopupComponent)
        FPopupComponent->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // The pointers are compared and cleared on removal, so Popup and IsShortCut find null instead
    // of a destroyed component.
    if (operation != opRemove)
        return;
    if (component == FImages)
        FImages = nullptr;
    if (component == FPopupComponent)
        FPopupComponent = nullptr;
    if (component == FItems)
        FItems = nullptr;
}

void TPopupMenu::DoPopup()
{
    if (OnPopup)
        OnPopup(this);
}

void TPopupMenu::Popup(int32_t x, int32_t y)
{
    FPopupPoint = {x, y};
    // Comes before the menu is built, so that an OnPopup handler can still change the items that
    // are about to show.
    DoPopup();
    if (!FItems)
        return;
    QMenu menu;
    TActionMap actions;
    BuildMenu(menu, *FItems, FImages, actions);
    // With no visible items there is nothing to open, and the call ends without a menu loop.
    if (menu.actions().isEmpty())
        return;
    QPoint at(x, y);
    // The x given is the menu's left, right or middle edge according to the alignment. For x = 300
    // and a width of 120 the menu starts at 300, 180 or 240.
    const int width = menu.sizeHint().width();
    if (FAlignment == paRight)
        at.rx() -= width;
    else if (FAlignment == paCenter)
        at.rx() -= width / 2;
    // The menu never takes the activation from the window it opened over.
    const QPointer<QWidget> active = QApplication::activeWindow();
    const QAction* chosen = menu.exec(at);
    if (active && active->isVisible() && !active->isActiveWindow())
        active->activateWindow();
    // The click runs once the menu loop is over, as the platform posts it.
    if (auto it = actions.find(chosen); chosen && it != actions.end())
        it->second->Click();
}

bool TPopupMenu::IsShortCut(const TMessage& message)
{
    const auto key = static_cast<uint16_t>(message.WParam);
    // A modifier pressed by itself is no shortcut; it counts only as part of the state that goes
    // with another key.
    if (!FItems || key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU)
        return false;
    const TShortCut shortCut = ShortCut(key, KeyDataToShiftState(message.LParam));
    if (shortCut == scNone)
        return false;
    TMenuItem* item = FItems->FindShortCut(shortCut);
    if (!item)
        return false;
    // FindShortCut has already passed over disabled items, so the click is not refused. The result
    // is true, meaning the key was used, even when the item has no OnClick.
    item->Click();
    return true;
}
