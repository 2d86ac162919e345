/*
 * Puts together the menus, menu bar and send toolbar of the compose window and passes their clicks
 * to it. AddCommand binds a new item to ItemClick, which calls OnItemClick and then the virtual
 * RouteClick; RouteClick finds the command by comparing Sender with the item pointers that
 * CreateItems stored. CreateItems must run before LanguageChanged, because those pointers are null
 * until then. The submenus and the send toolbar take their window from the owner through Dialog,
 * so they can't be made under another kind of owner.
 */
#include "report/export/ppEmailDialogMenus.h"

#include "report/export/ppEmailDialog.h"
#include "report/foundation/ppResourceManager.h"
#include "report/toolbar/ppToolResources.h"

VELMIRA_CLASS_INFO(TppEmailSubMenu, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppEmailFileMenu, table)
{
    table.Property("OnItemClick", &TppEmailFileMenu::OnItemClick, &TppEmailFileMenu::OnItemClick)
        .TypeName("TNotifyEvent");
}
VELMIRA_CLASS_INFO(TppEmailReportMenu, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppEmailOptionsMenu, table)
{
    table.Property("OnItemClick", &TppEmailOptionsMenu::OnItemClick, &TppEmailOptionsMenu::OnItemClick)
        .TypeName("TNotifyEvent");
}
VELMIRA_CLASS_INFO(TppEmailConnectionMenu, table)
{
    table.Property("OnItemClick", &TppEmailConnectionMenu::OnItemClick, &TppEmailConnectionMenu::OnItemClick)
        .TypeName("TNotifyEvent");
}
VELMIRA_CLASS_INFO(TppEmailMenu, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppEmailToolbar, table) { Q_UNUSED(table); }

namespace {

TppEmailDialog* Dialog(TComponent* aOwner)
{
    // A null owner fails here too, since dynamic_cast of null gives null. The constructors call
    // this in their initializer lists, so FDialog is never null in a finished object.
    auto* dialog = dynamic_cast<TppEmailDialog*>(aOwner);
    if (!dialog)
        throw EInvalidOperation(QStringLiteral("TppEmailDialog: its menus and toolbar are made only by the compose window"));
    return dialog;
}

} // namespace

// ---------------------------------------------------------------------------
// TppEmailSubMenu

TppEmailSubMenu::TppEmailSubMenu(TComponent* aOwner) : TppSubMenuItem(aOwner), FDialog(Dialog(aOwner)) {}

TppWKVItem* TppEmailSubMenu::AddCommand()
{
    TppWKVItem* item = AddChildItem();
    // The handler holds a bare pointer to this menu, so the item must not be clicked after the
    // menu is gone.
    item->OnClick = [this](TObject* Sender) { ItemClick(Sender); };
    return item;
}

void TppEmailSubMenu::ItemClick(TObject* Sender)
{
    // Calling an empty std::function would throw, hence the test. The listener runs before the
    // window's handler has acted.
    if (OnItemClick)
        OnItemClick(Sender);
    RouteClick(*FDialog, Sender);
}

// ---------------------------------------------------------------------------
// TppEmailFileMenu

void TppEmailFileMenu::CreateItems()
{
    FNew = AddCommand();
    FNew->SetImageIndex(GetToolImageList()->AddTool(QStringLiteral("PPNEW")));
    AddSeparator();
    FClose = AddCommand();
    LanguageChanged();
}

void TppEmailFileMenu::LanguageChanged()
{
    SetCaption(ppLoadStr(1074));
    FNew->SetCaption(ppLoadStr(1075));
    FClose->SetCaption(ppLoadStr(6));
}

void TppEmailFileMenu::RouteClick(TppEmailDialog& aDialog, TObject* Sender)
{
    // The item is known by its pointer, so a caption can change with the language without touching
    // the routing. A sender that matches neither item does nothing.
    if (Sender == FNew)
        aDialog.ehNewClick(Sender);
    else if (Sender == FClose)
        aDialog.ehCloseClick(Sender);
}

// ---------------------------------------------------------------------------
// TppEmailReportMenu

void TppEmailReportMenu::CreateItems()
{
    FFileName = AddCommand();
    FAdvanced = AddCommand();
    LanguageChanged();
}

void TppEmailReportMenu::LanguageChanged()
{
    SetCaption(ppLoadStr(1076));
    FFileName->SetCaption(ppLoadStr(1077));
    FAdvanced->SetCaption(ppLoadStr(1079));
}

void TppEmailReportMenu::RouteClick(TppEmailDialog& aDialog, TObject* Sender)
{
    if (Sender == FFileName)
        aDialog.ehFileNameClick(Sender);
    else if (Sender == FAdvanced)
        aDialog.ehAdvancedClick(Sender);
}

// ---------------------------------------------------------------------------
// TppEmailOptionsMenu

void TppEmailOptionsMenu::CreateItems()
{
    // The submenu is given the window as owner and not this menu, because Dialog throws for an
    // owner that is not a TppEmailDialog.
    FReport = ppCreateFilled<TppEmailReportMenu>(GetOwner());
    Add(FReport);
    AddSeparator();
    FAttach = AddCommand();
    FBCC = AddCommand();
    FFrom = AddCommand();
    FReplyTo = AddCommand();
    AddSeparator();
    FPreview = AddCommand();
    LanguageChanged();
}

void TppEmailOptionsMenu::LanguageChanged()
{
    SetCaption(ppLoadStr(1080));
    FReport->LanguageChanged();
    // The first pair spells out its type so that the braces after it can be built as the same
    // type. Each item stands beside its own text number, so the order of this list need not follow
    // the menu.
    for (auto [item, text] : {std::pair{FAttach, 1085}, {FBCC, 1084}, {FFrom, 1082}, {FReplyTo, 1086},
                              {FPreview, 1088}})
        item->SetCaption(ppLoadStr(text));
}

void TppEmailOptionsMenu::RouteClick(TppEmailDialog& aDialog, TObject* Sender)
{
    // Clicks in the Report submenu don't arrive here: its items are bound to that menu's own
    // ItemClick, so this menu's OnItemClick isn't told of them either.
    if (Sender == FAttach)
        aDialog.ehAttachClick(Sender);
    else if (Sender == FBCC)
        aDialog.ehBCCClick(Sender);
    else if (Sender == FFrom)
        aDialog.ehFromClick(Sender);
    else if (Sender == FReplyTo)
        aDialog.ehReplyToClick(Sender);
    else if (Sender == FPreview)
        aDialog.ehPreviewClick(Sender);
}

// ---------------------------------------------------------------------------
// TppEmailConnectionMenu

void TppEmailConnectionMenu::CreateItems()
{
    FLogin = AddCommand();
    LanguageChanged();
}

void TppEmailConnectionMenu::LanguageChanged()
{
    SetCaption(ppLoadStr(1090));
    FLogin->SetCaption(ppLoadStr(1091));
}

void TppEmailConnectionMenu::RouteClick(TppEmailDialog& aDialog, TObject* Sender)
{
    if (Sender == FLogin)
        aDialog.ehLoginClick(Sender);
}

// ---------------------------------------------------------------------------
// TppEmailMenu

TppEmailMenu::TppEmailMenu(TComponent* aOwner) : TppToolbar(aOwner)
{
    SetName(QStringLiteral("Menu"));
    SetMenuBar(true);
    SetDockMode(dmCannotFloatOrChangeDocks);
}

void TppEmailMenu::CreateItems()
{
    // The submenus share the bar's owner. The bar's constructor does not check it, so a wrong
    // owner shows up here, when Dialog throws.
    FFileMenu = ppCreateFilled<TppEmailFileMenu>(GetOwner());
    GetItems()->Add(FFileMenu);
    FOptionsMenu = ppCreateFilled<TppEmailOptionsMenu>(GetOwner());
    GetItems()->Add(FOptionsMenu);
    FConnectionMenu = ppCreateFilled<TppEmailConnectionMenu>(GetOwner());
    GetItems()->Add(FConnectionMenu);
}

void TppEmailMenu::LanguageChanged()
{
    // The list type is written out because the three pointers differ in class and a bare braced
    // list could not settle on one.
    for (TppEmailSubMenu* menu : std::initializer_list<TppEmailSubMenu*>{FFileMenu, FOptionsMenu, FConnectionMenu})
        menu->LanguageChanged();
}

// ---------------------------------------------------------------------------
// TppEmailToolbar

TppEmailToolbar::TppEmailToolbar(TComponent* aOwner) : TppToolbar(aOwner), FDialog(Dialog(aOwner))
{
    SetName(QStringLiteral("Toolbar"));
    SetDockMode(dmCannotFloatOrChangeDocks);
}

void TppEmailToolbar::CreateItems()
{
    FSend = AddButton();
    FSend->SetImageIndex(GetToolImageList()->AddTool(QStringLiteral("PPEMAIL")));
    FSend->SetDisplayMode(nbdmImageAndText);
    FSend->SetMinWidth(70);
    // There is no OnItemClick step for this button: its click goes straight to the window.
    FSend->OnClick = [this](TObject* Sender) { FDialog->ehSendClick(Sender); };
    LanguageChanged();
}

void TppEmailToolbar::LanguageChanged() { FSend->SetCaption(ppLoadStr(1092)); }
