/*
 * Opens popup menus through the UI harness and checks what they show, which items get clicked and
 * who owns the items. The fixture's item helper gives its items a handler that appends the caption
 * to a shared click list, which the tests compare once the menu has closed. A choice has to be
 * scripted before the menu opens, because opening it does not return until the menu loop is over.
 * The conversions between shortcut values, keys and text need no window, so they are tested
 * without the fixture.
 */
#include "platform/ui/Menus.h"

#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/ui/UiHarness.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// Members are initialised in the order they are declared: the application must exist before it
// creates the form, and the form before it can own the menu. The tests add to Clicks through the
// item handlers, so its order is the order of the clicks.
struct MenusTest : ::testing::Test {
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();
    TPopupMenu* Menu = new TPopupMenu(Form);
    QStringList Clicks;

    // The form owns the new item while parent fixes its place in the menu, so freeing an item
    // shows in the form's component count. The handler keeps its own copy of the caption.
    TMenuItem* Item(TMenuItem* parent, const QString& caption)
    {
        auto* item = new TMenuItem(Form);
        item->SetCaption(caption);
        item->OnClick = [this, caption](TObject*) {
            // A chosen item is clicked once the menu loop is over, a sub-menu
            // as it opens.
            Clicks << caption + (QApplication::activePopupWidget() ? QStringLiteral(" (aberto)") : QString());
        };
        parent->Add(item);
        return item;
    }
};

} // namespace

TEST_F(MenusTest, PopupShowsTheItemsAndClicksTheChosenOne)
{
    auto* images = new TImageList(Form);
    TBitmap glyph(16, 16);
    glyph.GetCanvas()->GetBrush()->SetColor(clRed);
    glyph.GetCanvas()->FillRect(Rect(0, 0, 16, 16));
    images->Add(&glyph, nullptr);
    Menu->SetImages(images);
    TMenuItem* root = Menu->GetItems();
    auto* open = Item(root, QStringLiteral("&Abrir"));
    open->SetImageIndex(0);
    // A caption of a single dash becomes a separator, as shown[1] confirms.
    Item(root, QStringLiteral("-"));
    auto* save = Item(root, QStringLiteral("Sal&var"));
    save->SetShortCut(ShortCut('S', {ssCtrl}));
    save->SetChecked(true);
    Item(root, QStringLiteral("Fechar"))->SetEnabled(false);
    // Five items are added but four are expected in shown, because the hidden one is left out and
    // the disabled one stays.
    Item(root, QStringLiteral("Oculto"))->SetVisible(false);
    int popups = 0;
    Menu->OnPopup = [&](TObject* sender) {
        EXPECT_EQ(sender, Menu);
        ++popups;
    };
    std::vector<UiTest::TMenuEntry> shown;
    // The item is named without its ampersand: "Salvar" finds "Sal&var". The call must precede
    // Popup, which would otherwise wait with no choice scripted.
    UiTest::ChooseMenuItem({QStringLiteral("Salvar")}, &shown);
    Menu->Popup(100, 80);
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(Menu->GetPopupPoint(), (TPoint{100, 80}));
    // The missing " (aberto)" suffix proves that the handler ran after the popup had closed.
    EXPECT_EQ(Clicks, QStringList{QStringLiteral("Sal&var")});
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].Text, QStringLiteral("&Abrir"));
    EXPECT_TRUE(shown[0].HasIcon);
    EXPECT_TRUE(shown[1].Separator);
    // The displayed text joins caption and shortcut with a tab.
    EXPECT_EQ(shown[2].Text, QStringLiteral("Sal&var\tCtrl+S"));
    EXPECT_TRUE(shown[2].Checked);
    EXPECT_FALSE(shown[3].Enabled);
}

TEST_F(MenusTest, SubMenuItemsAreClickedAsTheyOpen)
{
    TMenuItem* export_ = Item(Menu->GetItems(), QStringLiteral("&Exportar"));
    Item(export_, QStringLiteral("PDF"));
    Item(export_, QStringLiteral("Planilha"));
    // The captions form a path from the top menu down, so "Exportar" must open before "Planilha"
    // can be chosen.
    UiTest::ChooseMenuItem({QStringLiteral("Exportar"), QStringLiteral("Planilha")});
    Menu->Popup(10, 10);
    EXPECT_EQ(Clicks, QStringList({QStringLiteral("&Exportar (aberto)"), QStringLiteral("Planilha")}));
}

TEST_F(MenusTest, RightClickOpensTheControlsMenuAndShortcutsClickItems)
{
    Item(Menu->GetItems(), QStringLiteral("Copiar"))->SetShortCut(ShortCut('C', {ssCtrl}));
    Item(Menu->GetItems(), QStringLiteral("Colar"));
    auto* button = new TButton(Form);
    button->SetParent(Form);
    button->SetPopupMenu(Menu);
    std::vector<uint16_t> keys;
    button->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) { keys.push_back(key); };
    UiTest::ShowForm(Form);
    UiTest::ChooseMenuItem({QStringLiteral("Colar")});
    UiTest::Click(button, Qt::RightButton);
    UiTest::ProcessEvents();
    EXPECT_EQ(Clicks, QStringList{QStringLiteral("Colar")});
    // Closing the menu must leave the form active, otherwise the Ctrl+C below would not reach it.
    EXPECT_TRUE(Form->GetActive());
    EXPECT_EQ(Menu->GetPopupComponent(), button);
    // The menu's shortcut takes the key before the control.
    UiTest::Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clicks, QStringList({QStringLiteral("Colar"), QStringLiteral("Copiar")}));
    EXPECT_TRUE(keys.empty());
    // Without AutoPopup the right click opens nothing.
    Menu->SetAutoPopup(false);
    UiTest::Click(button, Qt::RightButton);
    UiTest::ProcessEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Deleting the menu must also clear the button's reference to it, or the button would keep a
    // dangling pointer.
    delete Menu;
    EXPECT_EQ(button->GetPopupMenu(), nullptr);
}

TEST_F(MenusTest, RadioItemsOfAGroupExcludeEachOther)
{
    TMenuItem* root = Menu->GetItems();
    auto* a = Item(root, QStringLiteral("A"));
    auto* b = Item(root, QStringLiteral("B"));
    auto* other = Item(root, QStringLiteral("Outro"));
    for (TMenuItem* item : {a, b, other})
        item->SetRadioItem(true);
    // The items a and b stay in the default group while other moves to group 1, so checking b
    // clears a and leaves other checked.
    other->SetGroupIndex(1);
    a->SetChecked(true);
    other->SetChecked(true);
    b->SetChecked(true);
    EXPECT_FALSE(a->GetChecked());
    EXPECT_TRUE(b->GetChecked());
    EXPECT_TRUE(other->GetChecked());
    // The tree: moving an item takes it from its old parent; freeing one
    // frees its sub-items.
    b->Add(a);
    // Three items were added to root; moving a under b leaves b and other.
    EXPECT_EQ(root->GetCount(), 2);
    EXPECT_EQ(a->GetParent(), b);
    // b is already the parent of a, so this would close a loop in the tree.
    EXPECT_THROW(a->Add(b), EInvalidOperation);
    // Root has two items, so position 5 is out of range. The rejected item still belongs to the
    // form, which is why the component count is taken after this line.
    EXPECT_THROW(root->Insert(5, new TMenuItem(Form)), EListError);
    const int32_t before = Form->GetComponentCount();
    root->Delete(0);
    // Index 0 is b, which takes its sub-item a with it: two components fewer. Neither pointer may
    // be used from here on.
    EXPECT_EQ(Form->GetComponentCount(), before - 2);
    EXPECT_EQ(root->GetCount(), 1);
}

TEST(ShortCuts, TextAndKeysRoundTrip)
{
    struct TCase {
        uint16_t Key;
        TShiftState Shift;
        QString Text;
    };
    // Shift is written before Ctrl whatever order the set is given in, and named keys use short
    // names such as Del and PgUp.
    const std::vector<TCase> cases{{'S', {ssCtrl}, QStringLiteral("Ctrl+S")},
                                   {VK_F5, {}, QStringLiteral("F5")},
                                   {VK_DELETE, {ssShift, ssCtrl}, QStringLiteral("Shift+Ctrl+Del")},
                                   {VK_RETURN, {ssAlt}, QStringLiteral("Alt+Enter")},
                                   {'7', {ssShift}, QStringLiteral("Shift+7")},
                                   {VK_PRIOR, {}, QStringLiteral("PgUp")}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        const TShortCut shortCut = ShortCut(c.Key, c.Shift);
        EXPECT_EQ(ShortCutToText(shortCut), c.Text);
        EXPECT_EQ(TextToShortCut(c.Text), shortCut);
        // Reading the text ignores case, so "ctrl+s" gives the same value as "Ctrl+S".
        EXPECT_EQ(TextToShortCut(c.Text.toLower()), shortCut);
        uint16_t key = 0;
        TShiftState shift;
        ShortCutToKey(shortCut, key, shift);
        EXPECT_EQ(key, c.Key);
        EXPECT_EQ(shift, c.Shift);
    }
    // A modifier without a key, an unknown name, an empty text and a function key out of range
    // each give scNone rather than an exception.
    for (const QString& bad :
         {QStringLiteral("Ctrl+"), QStringLiteral("Xyz"), QString(), QStringLiteral("Ctrl+F99")})
        EXPECT_EQ(TextToShortCut(bad), scNone) << bad.toStdString();
    // This key code does not fit in one byte, so no shortcut is made from it.
    EXPECT_EQ(ShortCut(0x1234, {}), scNone);
    EXPECT_EQ(ShortCutToText(scNone), QString());
}
