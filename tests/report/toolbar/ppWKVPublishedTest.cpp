// What the toolbar classes publish: every name a stored definition or a
// report's script may use is found; a stored definition naming each with a
// value of its own reads back as it was written, events kept by their
// handlers' names; handlers bound by name fire; and what the setters do
// happens when the value comes from a definition as when code sets it.

#include "report/toolbar/ppWKDDock.h"
#include "report/toolbar/ppWKDExtItems.h"
#include "report/toolbar/ppWKDPopup.h"
#include "report/toolbar/ppWKDToolbar.h"
#include "report/toolbar/ppWKV.h"
#include "report/toolbar/ppWKVDkPanels.h"
#include "report/toolbar/ppWKVExtItems.h"
#include "report/toolbar/ppWKVStatusBars.h"
#include "report/toolbar/ppWKVThemes.h"

#include "RecordingTheme.h"
#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/core/TypInfo.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/ui/UiHarness.h"

#include <QByteArray>
#include <QImage>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Handlers a stored definition or a script binds events to by name.
class THandlers : public TComponent {
    // Declares the class information that the table below fills, through which a method can be
    // found by its name.
    VELMIRA_CLASS(THandlers, TComponent)

public:
    using TComponent::TComponent;

    // The cast is unchecked, so this handler may be bound only to events whose sender is a
    // component. Each call adds one name, in the order in which the events fire.
    void Avisar(TObject* sender) { Heard.append(static_cast<TComponent*>(sender)->GetName()); }

    QStringList Heard;
};

VELMIRA_CLASS_INFO(THandlers, table)
{
    // MethodAddress can find only what is entered in the table; a handler added to the class needs
    // its own line here before it can be bound by name.
    table.Method("Avisar", &THandlers::Avisar);
}

// Pairs a class with the names that must be found on it. Events stand beside the other properties
// because both are looked up the same way.
struct TPublished {
    TClass Class;
    QStringList Names;
};

// The names each class publishes, as its definition and the scripts use them.
const TPublished Published[] = {
    {TppWKVToolbar::ClassInfo(),
     {"ActivateParent", "Align", "AutoResize", "BorderStyle", "Caption", "ChevronHint", "ChevronMoveItems",
      "ChevronPriorityForNewItems", "CloseButton", "CloseButtonWhenDocked", "Color", "CurrentDock",
      "DblClickUndock", "DefaultDock", "DockableTo", "DockMode", "DockPos", "DockRow", "DragHandleStyle",
      "FloatingMode", "Font", "FullSize", "HideWhenInactive", "Images", "Items", "ItemTransparency", "LastDock",
      "LinkSubitems", "MenuBar", "Options", "ParentFont", "ParentShowHint", "PopupMenu", "ProcessShortCuts",
      "Resizable", "ShowCaption", "ShowHint", "ShrinkMode", "SmoothDrag", "SnapDistance", "Stretch",
      "SystemFont", "TabOrder", "TabStop", "UpdateActions", "UseLastDock", "Visible", "OnClose", "OnCloseQuery",
      "OnContextPopup", "OnDockChanged", "OnDockChanging", "OnDockChangingHidden", "OnDragDrop", "OnDragOver",
      "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnMove", "OnRecreated", "OnRecreating", "OnResize",
      "OnShortCut", "OnVisibleChanged"}},
    {TppWKVButton::ClassInfo(),
     {"Align",        "Alignment",     "AllowAllUnchecked", "Anchors",        "AutoSize",     "BiDiMode",
      "BorderSize",   "ButtonStyle",   "Caption",           "Checked",        "Constraints",  "DragCursor",
      "DragKind",     "DragMode",      "DropDownCombo",     "DropDownMenu",   "Enabled",      "Font",
      "GlyphSpacing", "GroupIndex",    "ImageIndex",        "Images",         "Layout",       "Margins",
      "ModalResult",  "ParentBiDiMode", "ParentFont",       "ParentShowHint", "PopupMenu",    "RepeatDelay",
      "RepeatInterval", "Repeating",   "ShowAccelChar",     "ShowHint",       "SmartFocus",   "TabOrder",
      "TabStop",      "Visible",       "Wrapping",          "OnClick",        "OnContextPopup", "OnDblClick",
      "OnDragDrop",   "OnDragOver",    "OnDropDown",        "OnEndDock",      "OnEndDrag",    "OnMouseDown",
      "OnMouseEnter", "OnMouseLeave",  "OnMouseMove",       "OnMouseUp",      "OnStartDock",  "OnStartDrag"}},
    {TppWKVAlignmentPanel::ClassInfo(),
     {"Align", "Anchors", "AutoSize", "Color", "Constraints", "DragCursor", "DragKind", "DragMode", "Enabled",
      "Font", "Margins", "ParentColor", "ParentFont", "PopupMenu", "ShowHint", "TabOrder", "TabStop", "Visible",
      "OnClick", "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDock", "OnEndDrag", "OnMouseDown",
      "OnMouseEnter", "OnMouseLeave", "OnMouseMove", "OnMouseUp", "OnStartDock", "OnStartDrag"}},
    {TppWKEditItem::ClassInfo(),
     {"Action", "AutoCheck", "Caption", "Checked", "DisplayMode", "Enabled", "GroupIndex", "HelpContext", "Hint",
      "ImageIndex", "ShortCut", "Visible", "OnClick", "OnSelect", "CharCase", "EditCaption", "EditOptions",
      "EditWidth", "MaxLength", "Text", "OnAcceptText", "OnBeginEdit"}},
    {TppWKVEditItem::ClassInfo(),
     {"Alignment", "EditorFontSettings", "ExtendedAccept", "FontSettings", "ImageIndex", "Images", "PasswordChar",
      "ReadOnly", "ShowImage", "OnChange", "OnSelect"}},
    {TppWKVStatusBar::ClassInfo(),
     {"Action",    "Align",       "Anchors",     "Constraints",        "DoubleBuffered", "FixAlign",
      "Font",      "Images",      "Panels",      "ParentFont",         "PopupMenu",      "ShowHint",
      "SimplePanel", "SimpleText", "SizeGrip",   "UseSystemFont",      "Visible",        "OnAdjustContentRect",
      "OnAdjustFont", "OnClick",  "OnDblClick",  "OnDragDrop",         "OnDragOver",     "OnEndDock",
      "OnEndDrag", "OnMouseDown", "OnPanelClick", "OnPanelDblClick",   "OnResize",       "OnStartDock",
      "OnStartDrag"}},
    {TppWKVStatusPanel::ClassInfo(),
     {"Alignment", "Text", "Control", "Enabled", "Framed", "FontSettings", "Hint", "ImageIndex", "MaxSize",
      "Separator", "ViewPriority", "Width", "StretchPriority", "Tag", "TextTruncation"}},
    {TppWKVItem::ClassInfo(),
     {"Action", "AutoCheck", "Caption", "Checked", "DisplayMode", "Enabled", "FontSettings", "GroupIndex",
      "HelpContext", "Hint", "ImageIndex", "Images", "InheritOptions", "Layout", "MaskOptions", "MinHeight",
      "MinWidth", "OnAdjustFont", "OnClick", "OnDrawImage", "OnSelect", "Options", "ShortCut", "Stretch",
      "Visible"}},
    {TppWKVSubmenuItem::ClassInfo(),
     {"FontSettings", "OnAdjustFont", "OnDrawImage", "OnSelect", "AlwaysSelectFirst", "DropdownCombo",
      "LinkSubitems", "OnPopup", "SubMenuImages", "ToolBoxPopup"}},
    {TppWKPopupMenu::ClassInfo(), {"Images", "Items", "LinkSubitems", "Options"}},
};

TEST(PublishedNames, EveryNameTheClassesPublishIsFound)
{
    // A missing name does not stop the loop, so one run lists all that are gone, each as class and
    // name.
    for (const TPublished& c : Published)
        for (const QString& name : c.Names)
            EXPECT_NE(GetPropInfo(c.Class, name), nullptr) << c.Class->ClassName().toStdString() << "."
                                                           << name.toStdString();
}

// Definitions naming every property of their own with a value other than
// its default, the events with handlers of the template's names.
const char* const StoredDefinitions[] = {
    // Toolbars, in docks and on the form, with items of every kind.
    "object Janela: TForm\n"
    "  object Imagens: TImageList\n"
    "  end\n"
    "  object Topo: TppWKVDock\n"
    "    object Barra: TppWKVToolbar\n"
    "      ActivateParent = False\n"
    "      AutoResize = False\n"
    "      BorderStyle = bsNone\n"
    "      CloseButtonWhenDocked = True\n"
    "      DefaultDock = Baixo\n"
    "      DockableTo = [dpTop, dpBottom]\n"
    "      DragHandleStyle = dhDouble\n"
    "      FloatingMode = fmOnTopOfAllForms\n"
    "      HideWhenInactive = False\n"
    "      Resizable = False\n"
    "      ShowCaption = False\n"
    "      SmoothDrag = False\n"
    "      UseLastDock = False\n"
    "      OnClose = BarraClose\n"
    "      OnCloseQuery = BarraCloseQuery\n"
    "      OnDockChanged = BarraDockChanged\n"
    "      OnDockChanging = BarraDockChanging\n"
    "      OnDockChangingHidden = BarraDockChangingHidden\n"
    "      OnMove = BarraMove\n"
    "      OnRecreated = BarraRecreated\n"
    "      OnRecreating = BarraRecreating\n"
    "      OnVisibleChanged = BarraVisibleChanged\n"
    "      ChevronHint = 'Mais|'\n"
    "      ChevronPriorityForNewItems = wkcpLowest\n"
    "      Images = Imagens\n"
    "      LinkSubitems = Salvar\n"
    "      Options = [wkoShowHint]\n"
    "      ProcessShortCuts = True\n"
    "      UpdateActions = False\n"
    "      OnShortCut = BarraShortCut\n"
    "      Caption = 'Ferramentas'\n"
    "      DblClickUndock = True\n"
    "      OnContextPopup = BarraContextPopup\n"
    "      OnDragDrop = BarraDragDrop\n"
    "      OnDragOver = BarraDragOver\n"
    "    end\n"
    "  end\n"
    "  object Baixo: TppWKVDock\n"
    "    Position = dpBottom\n"
    "    object Outra: TppWKVToolbar\n"
    "      object Salvar: TppWKVSubmenuItem\n"
    "        FontSettings.Bold = tsTrue\n"
    "        OnAdjustFont = SalvarAdjustFont\n"
    "        OnDrawImage = SalvarDrawImage\n"
    "        OnSelect = SalvarSelect\n"
    "        OnPopup = SalvarPopup\n"
    "        object Abrir: TppWKVItem\n"
    "          FontSettings.Size = 120\n"
    "          OnSelect = AbrirSelect\n"
    "        end\n"
    "      end\n"
    "      object Pagina: TppWKVEditItem\n"
    "        EditOptions = [wkoUseEditWhenVertical]\n"
    "        OnAcceptText = PaginaAcceptText\n"
    "        OnBeginEdit = PaginaBeginEdit\n"
    "        OnSelect = PaginaSelect\n"
    "        Alignment = taCenter\n"
    "        EditorFontSettings.Italic = tsTrue\n"
    "        FontSettings.Color = clRed\n"
    "        PasswordChar = '*'\n"
    "        OnChange = PaginaChange\n"
    "      end\n"
    "      object Zoom: TppWKEditItem\n"
    "        EditOptions = [wkoUseEditWhenVertical]\n"
    "        OnAcceptText = ZoomAcceptText\n"
    "        OnBeginEdit = ZoomBeginEdit\n"
    "        OnSelect = ZoomSelect\n"
    "      end\n"
    "    end\n"
    "  end\n"
    "  object Solta: TppWKVToolbar\n"
    "    LastDock = Baixo\n"
    "  end\n"
    "  object Menu: TppWKPopupMenu\n"
    "    Images = Imagens\n"
    "    Options = [wkoDefault]\n"
    "    object Copiar: TppWKVItem\n"
    "      OnSelect = CopiarSelect\n"
    "    end\n"
    "  end\n"
    "end\n",
    // A status bar with a panel hosting a control.
    "object Janela: TForm\n"
    "  object Imagens: TImageList\n"
    "  end\n"
    "  object Acoes: TActionList\n"
    "    object Acao: TAction\n"
    "      Caption = 'Estado'\n"
    "    end\n"
    "  end\n"
    "  object Status: TppWKVStatusBar\n"
    "    Action = Acao\n"
    "    Align = alTop\n"
    "    DoubleBuffered = False\n"
    "    FixAlign = True\n"
    "    Images = Imagens\n"
    "    Panels = <\n"
    "      item\n"
    "        Alignment = taRightJustify\n"
    "        Control = Campo\n"
    "        FontSettings.Italic = tsTrue\n"
    "        Hint = 'Pagina atual'\n"
    "        TextTruncation = twEndEllipsis\n"
    "      end>\n"
    "    SimplePanel = True\n"
    "    SimpleText = 'Pronto'\n"
    "    SizeGrip = False\n"
    "    UseSystemFont = True\n"
    "    OnAdjustContentRect = StatusAdjustContentRect\n"
    "    OnAdjustFont = StatusAdjustFont\n"
    "    OnPanelClick = StatusPanelClick\n"
    "    OnPanelDblClick = StatusPanelDblClick\n"
    "    Constraints.MinHeight = 18\n"
    "    DragCursor = -21\n"
    "    DragKind = dkDock\n"
    "    DragMode = dmAutomatic\n"
    "    OnDragDrop = StatusDragDrop\n"
    "    OnDragOver = StatusDragOver\n"
    "    OnEndDock = StatusEndDock\n"
    "    OnEndDrag = StatusEndDrag\n"
    "    OnStartDock = StatusStartDock\n"
    "    OnStartDrag = StatusStartDrag\n"
    "    object Campo: TEdit\n"
    "    end\n"
    "  end\n"
    "end\n",
    // A panel holding a checked radio button with a split menu; the check
    // comes before the group it needs, as definitions list them.
    "object Janela: TForm\n"
    "  object Imagens: TImageList\n"
    "  end\n"
    "  object Menu: TppWKVPopupMenu\n"
    "  end\n"
    "  object Painel: TppWKVAlignmentPanel\n"
    "    OnMouseEnter = PainelMouseEnter\n"
    "    OnMouseLeave = PainelMouseLeave\n"
    "    AutoSize = True\n"
    "    Margins.Left = 3\n"
    "    Margins.Top = 4\n"
    "    Constraints.MaxHeight = 200\n"
    "    DragCursor = -21\n"
    "    DragKind = dkDock\n"
    "    DragMode = dmAutomatic\n"
    "    OnDragDrop = PainelDragDrop\n"
    "    OnDragOver = PainelDragOver\n"
    "    OnEndDock = PainelEndDock\n"
    "    OnEndDrag = PainelEndDrag\n"
    "    OnStartDock = PainelStartDock\n"
    "    OnStartDrag = PainelStartDrag\n"
    "    object Botao: TppWKVButton\n"
    "      OnMouseEnter = BotaoMouseEnter\n"
    "      OnMouseLeave = BotaoMouseLeave\n"
    "      Checked = True\n"
    "      GroupIndex = 2\n"
    "      ImageIndex = 1\n"
    "      Repeating = True\n"
    "      Alignment = taRightJustify\n"
    "      AllowAllUnchecked = True\n"
    "      AutoSize = False\n"
    "      BiDiMode = bdRightToLeft\n"
    "      ButtonStyle = bsFlat\n"
    "      Caption = '&Procurar'\n"
    "      DropDownCombo = True\n"
    "      DropDownMenu = Menu\n"
    "      GlyphSpacing = 6\n"
    "      Images = Imagens\n"
    "      Layout = blGlyphTop\n"
    "      Margins.Right = 2\n"
    "      ModalResult = 1\n"
    "      ParentBiDiMode = False\n"
    "      RepeatDelay = 300\n"
    "      RepeatInterval = 50\n"
    "      ShowAccelChar = False\n"
    "      SmartFocus = False\n"
    "      Wrapping = twWrap\n"
    "      OnContextPopup = BotaoContextPopup\n"
    "      OnDropDown = BotaoDropDown\n"
    "      Constraints.MinWidth = 40\n"
    "      DragCursor = -21\n"
    "      DragKind = dkDock\n"
    "      DragMode = dmAutomatic\n"
    "      OnDragDrop = BotaoDragDrop\n"
    "      OnDragOver = BotaoDragOver\n"
    "      OnEndDock = BotaoEndDock\n"
    "      OnEndDrag = BotaoEndDrag\n"
    "      OnStartDock = BotaoStartDock\n"
    "      OnStartDrag = BotaoStartDrag\n"
    "    end\n"
    "  end\n"
    "end\n",
};

// The text of each component the form owns, written with the form as its
// root (references by plain name): the platform writes no control under its
// parent control, so each is written on its own.
QByteArray TextOf(TForm* form)
{
    QByteArray text;
    for (int32_t i = 0; i < form->GetComponentCount(); ++i) {
        // A new stream for each component: every one is written with its own signature and
        // converted to text by itself before it is appended.
        TMemoryStream stream;
        TWriter writer(stream);
        writer.SetRoot(form);
        writer.WriteSignature();
        writer.WriteComponent(form->GetComponent(i));
        // The bytes are passed with their length, because a binary definition may contain zero
        // bytes that would cut a plain string short.
        text += ObjectBinaryToText(QByteArray(static_cast<const char*>(stream.Memory()),
                                              static_cast<qsizetype>(stream.GetSize())));
    }
    return text;
}

// Reads a definition into the form as the templates read theirs: handlers
// the form lacks keep their names.
void ReadInto(TForm* form, const QByteArray& text)
{
    TBytesStream stream(ObjectTextToBinary(text));
    TReader reader(stream);
    // Has to be set before reading. The definitions name handlers such as BarraClose that no form
    // here has, and their names must survive to be written again.
    reader.SetPlaceholderMethods(true);
    reader.ReadRootComponent(form);
}

// Reduces a text to the set of its lines without indentation, so order, depth and repetition do
// not count. That is needed because TextOf writes each component as a root of its own, while a
// definition nests it several levels deep.
QSet<QString> TrimmedLines(const QByteArray& text)
{
    QSet<QString> lines;
    for (const QString& line : QString::fromUtf8(text).split(QLatin1Char('\n')))
        lines.insert(line.trimmed());
    return lines;
}

class Published : public ::testing::Test {
protected:
    Published()
    {
        // The reader creates components from registered classes by name, and the definitions use
        // an image list and an edit box.
        RegisterClasses({TImageList::ClassInfo(), TEdit::ClassInfo()});
        FForm = FApp.App().CreateForm<TForm>();
        FForm->SetBounds(100, 100, 500, 300);
    }

    // Gives null both when no component has the name and when it has another type, so a result
    // that is not null also confirms the class.
    template <class T> T* Find(const char* name) const
    {
        return dynamic_cast<T*>(FForm->FindComponent(QString::fromUtf8(name)));
    }

    // Stands before the form pointer, since the constructor body creates the form through it.
    UiTest::TUiApp FApp;
    TForm* FForm = nullptr;
};

} // namespace

TEST_F(Published, AStoredDefinitionReadsBackAsItWasWritten)
{
    for (const char* definition : StoredDefinitions) {
        SCOPED_TRACE(definition);
        // Each definition gets a form of its own, because they reuse component names such as
        // Imagens and Menu.
        auto* form = FApp.App().CreateForm<TForm>();
        ReadInto(form, definition);
        QSet<QString> written = TrimmedLines(TextOf(form));
        // The form holds the components and is not written itself.
        written.insert(QStringLiteral("object Janela: TForm"));
        // The comparison runs one way: each line of the definition must have been written, while
        // lines the definition does not have, such as positions, may be written too.
        for (const QString& line : TrimmedLines(definition))
            EXPECT_TRUE(written.contains(line)) << line.toStdString();
        // Takes the components read into it along, as the form owns them.
        delete form;
    }
}

TEST_F(Published, TheValuesOfADefinitionAreTheComponentsValues)
{
    ReadInto(FForm, StoredDefinitions[0]);
    auto* bar = Find<TppWKVToolbar>("Barra");
    auto* lower = Find<TppWKVDock>("Baixo");
    // Both pointers are needed below, so a definition that failed to produce them ends the test
    // here.
    ASSERT_TRUE(bar && lower);
    EXPECT_EQ(bar->GetCurrentDock(), Find<TppWKVDock>("Topo")) << "docked where the definition nests it";
    EXPECT_EQ(bar->GetText(), QStringLiteral("Ferramentas"));
    // The bar is read before Baixo appears in the text, so the reference can be settled only once
    // the dock exists. The linked submenu below is such a forward reference too.
    EXPECT_EQ(bar->GetDefaultDock(), lower);
    EXPECT_EQ(bar->GetItems()->GetLinkSubitems(), Find<TppWKCustomItem>("Salvar"));
    // The toolbar publishes Images and LinkSubitems, but the values are held by its root item,
    // where they are read here.
    EXPECT_EQ(bar->GetItems()->GetSubMenuImages(), Find<TCustomImageList>("Imagens"));
    // ChevronHint, likewise, is passed on to the chevron's own item.
    EXPECT_EQ(bar->GetChevronItem()->GetHint(), QStringLiteral("Mais|"));
    auto* loose = Find<TppWKVToolbar>("Solta");
    EXPECT_EQ(loose->GetLastDock(), lower);
    // The definition gives a LastDock and leaves UseLastDock out, and the toolbar must still
    // answer true.
    EXPECT_TRUE(loose->GetUseLastDock());
    // No such method exists on the form; the name alone is kept, which lets the event be written
    // back later.
    EXPECT_EQ(GetMethodProp(bar, "OnClose").Name(), QStringLiteral("BarraClose"));
    EXPECT_EQ(Find<TppWKVEditItem>("Pagina")->GetPasswordChar(), QChar(u'*'));
    EXPECT_EQ(Find<TppWKVEditItem>("Pagina")->GetEditorFontSettings()->GetItalic(), tsTrue);
    EXPECT_EQ(Find<TppWKVEditItem>("Pagina")->GetFontSettings()->GetColor(), clRed);
    EXPECT_EQ(Find<TppWKVSubmenuItem>("Salvar")->GetFontSettings()->GetBold(), tsTrue);
    // Items stored under a popup menu are its entries again.
    auto* menu = Find<TppWKPopupMenu>("Menu");
    // Checked before the entry is fetched, so an empty menu fails here and not in the look-up.
    ASSERT_EQ(menu->GetItems()->GetCount(), 1);
    EXPECT_EQ(menu->GetItems()->GetItem(0), Find<TppWKCustomItem>("Copiar"));
}

TEST_F(Published, AStoredCheckComesBeforeItsGroupAndHolds)
{
    ReadInto(FForm, StoredDefinitions[2]);
    auto* button = Find<TppWKVButton>("Botao");
    ASSERT_NE(button, nullptr);
    // In the text Checked stands before GroupIndex, so the check must outlast the moment when no
    // group is known. The button read further down never gets a group, and its check is dropped.
    EXPECT_TRUE(button->GetChecked());
    EXPECT_EQ(button->GetGroupIndex(), 2);
    EXPECT_EQ(button->GetBiDiMode(), bdRightToLeft);
    // Found through the base class, although the definition creates a themed popup menu.
    EXPECT_EQ(button->GetDropdownMenu(), Find<TPopupMenu>("Menu"));
    // Without a group the stored check does not hold.
    auto* form = FApp.App().CreateForm<TForm>();
    ReadInto(form, "object Outra: TForm\n"
                   "  object Solto: TppWKVButton\n"
                   "    Checked = True\n"
                   "  end\n"
                   "end\n");
    EXPECT_FALSE(dynamic_cast<TppWKVButton*>(form->FindComponent(QStringLiteral("Solto")))->GetChecked());
    delete form;
}

TEST_F(Published, HandlersBoundByNameHearTheirEvents)
{
    auto* handlers = new THandlers(FForm);
    auto* dock = new TppWKVDock(FForm);
    // The handler records the sender's name, so the bar and the button need distinct names for the
    // check to tell who reported.
    dock->SetName(QStringLiteral("Doca"));
    dock->SetParent(FForm);
    auto* bar = new TppWKVToolbar(FForm);
    bar->SetName(QStringLiteral("Barra"));
    bar->SetParent(FForm);
    auto* button = new TppWKVButton(FForm);
    button->SetName(QStringLiteral("Botao"));
    button->SetParent(FForm);
    button->SetBounds(200, 100, 80, 24);
    UiTest::ShowForm(FForm);
    // Pairs the instance with the address found under the published name, the way a stored
    // definition or a script binds an event.
    const TMethod notify{handlers, handlers->MethodAddress(QStringLiteral("Avisar"))};
    // Into the dock and back onto the form: a change of place each time.
    auto moveOver = [&] { bar->SetParent(bar->GetParent() == dock ? static_cast<TWinControl*>(FForm) : dock); };
    // One event to bind, the component that sends it and the action that must make it fire.
    struct Case {
        TComponent* Source;
        const char* Event;
        std::function<void()> Action;
    };
    // The order matters at the end: the mouse enters the button in one case and leaves it in the
    // next.
    const Case cases[] = {
        {bar, "OnMove", [&] { bar->SetBounds(bar->GetLeft() + 10, bar->GetTop() + 5, 60, 24); }},
        {bar, "OnVisibleChanged", [&] { bar->SetVisible(!bar->GetVisible()); }},
        {bar, "OnRecreating", moveOver},
        {bar, "OnRecreated", moveOver},
        {bar, "OnDockChanged", moveOver},
        {bar, "OnClose", [&] { bar->CloseByButton(); }},
        {button, "OnMouseEnter", [&] { UiTest::MouseMove(button, {10, 10}); }},
        {button, "OnMouseLeave", [&] { button->MouseLeft(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Event);
        // Shows the bar again after a case that hid it. Done before binding, so that this change
        // cannot be heard as the event under test.
        bar->SetVisible(true);
        SetMethodProp(c.Source, c.Event, notify);
        handlers->Heard.clear();
        c.Action();
        // Only the first report is compared, so an action may fire its event more than once. With
        // no report value(0) is empty and matches neither name.
        EXPECT_EQ(handlers->Heard.value(0), c.Source->GetName());
        // Unbinds the event. One move fires several of those listed, and a binding left over would
        // report in the following case.
        SetMethodProp(c.Source, c.Event, TMethod{});
    }
}

TEST_F(Published, WhatTheToolbarsSettersDo)
{
    auto* top = new TppWKDock(FForm);
    top->SetParent(FForm);
    auto* left = new TppWKDock(FForm);
    left->SetPosition(dpLeft);
    left->SetParent(FForm);
    auto* bar = new TppWKCustomToolbar(FForm);
    bar->GetItems()->Add(new TppWKCustomItem(FForm));
    bar->SetParent(top);
    UiTest::ShowForm(FForm);

    // A dock outside DockableTo refuses the toolbar, also when a stored
    // place names it.
    EXPECT_TRUE(bar->AcceptsDock(left));
    // The list names positions, not docks: the left dock is refused because dpLeft is missing from
    // it.
    bar->SetDockableTo({dpTop, dpBottom});
    EXPECT_FALSE(bar->AcceptsDock(left));
    EXPECT_TRUE(bar->AcceptsDock(top));
    // Stored places refer to docks by name, so the docks and the bar must have names before
    // positions are loaded.
    top->SetName(QStringLiteral("Topo"));
    left->SetName(QStringLiteral("Esquerda"));
    bar->SetName(QStringLiteral("Barra"));
    TppWKReadPositionData stored;
    // Answers each number with the value in force, so loading changes nothing but the dock.
    stored.ReadIntProc = [](const QString&, const QString&, int32_t current, void*) { return current; };
    // Only the value DockedTo is answered with something new, the name of the left dock; other
    // strings keep their current value.
    stored.ReadStringProc = [](const QString&, const QString& value, const QString& current, void*) {
        return value == QStringLiteral("DockedTo") ? QStringLiteral("Esquerda") : current;
    };
    ppWKCustomLoadPositions(FForm, stored);
    // The stored dock is at the left, which the bar does not allow at this point, so it stays at
    // the top.
    EXPECT_EQ(bar->GetCurrentDock(), top);
    bar->SetDockableTo({dpTop, dpLeft});
    // The same data as before; only the allowed positions changed, and now the bar does move.
    ppWKCustomLoadPositions(FForm, stored);
    EXPECT_EQ(bar->GetCurrentDock(), left);
    // Back to the top dock, because the frame is read from a picture of that dock.
    bar->SetCurrentDock(top);

    // The docked frame: raised (its far edge in the shadow colour), or flat
    // in the window colour.
    auto farCorner = [&] {
        UiTest::ProcessEvents();
        const TRect r = bar->GetBoundsRect();
        return UiTest::PixelColor(UiTest::Grab(top), r.Right - 1, r.Bottom - 1);
    };
    EXPECT_EQ(farCorner(), ColorToRGB(clBtnShadow));
    bar->SetBorderStyle(bsNone);
    EXPECT_EQ(farCorner(), ColorToRGB(clWindow));

    // The floating frame shows the caption and its sizing border follows
    // Resizable.
    bar->SetFloatingPosition({300, 300});
    bar->SetFloating(true);
    bar->SetCaption(QStringLiteral("Formatos"));
    EXPECT_EQ(bar->GetFloatParent()->GetText(), QStringLiteral("Formatos"));
    // Taken while the bar is still resizable, to compare with the fixed frame.
    const int32_t width = bar->GetFloatParent()->GetWidth();
    bar->SetResizable(false);
    // The fixed frame is 2 narrower in all. The client width below still equals the bar's, so the
    // loss came out of the border and not out of the toolbar's room.
    EXPECT_EQ(bar->GetFloatParent()->GetWidth(), width - 2);
    EXPECT_EQ(bar->GetFloatParent()->GetClientWidth(), bar->GetWidth());
}

TEST_F(Published, TheThemedToolbarTellsTheThemeItsBorderStyle)
{
    auto* dock = new TppWKVDock(FForm);
    dock->SetParent(FForm);
    auto* bar = new TppWKVToolbar(FForm);
    bar->SetParent(dock);
    TppWKVToolbarInfo info;
    bar->GetToolbarInfo(info);
    EXPECT_EQ(info.BorderStyle, bsSingle);
    bar->SetBorderStyle(bsNone);
    // The record is a copy filled at each call, so it must be fetched again to show the new style.
    bar->GetToolbarInfo(info);
    EXPECT_EQ(info.BorderStyle, bsNone);
}

TEST_F(Published, WhatTheButtonsSettersDo)
{
    auto* button = new TppWKVButton(FForm);
    button->SetParent(FForm);
    button->SetBounds(10, 10, 160, 40);
    // Keeps the button at 160 by 40. Fitted to its content it would have no spare room, and the
    // justifications could not be told apart.
    button->SetAutoSize(false);
    button->SetText(QStringLiteral("Buscar"));
    TCustomImageList images(FForm);
    // The list has a size but no pictures; what is checked is the place the theme was told to
    // paint at, not pixels.
    images.SetSize(16, 16);
    button->SetImages(&images);
    button->SetImageIndex(0);
    button->SetAlignment(taRightJustify);
    UiTest::ShowForm(FForm);

    // Beside the image the text keeps to it; above it the text takes the
    // button's justification.
    auto captionFlags = [&](TButtonLayout layout) {
        button->SetLayout(layout);
        // Emptied before painting, so the first matching entry belongs to this layout.
        TRecordingTheme::Log().clear();
        button->Invalidate();
        UiTest::Grab(FForm);
        const QStringList painted = TRecordingTheme::Log().filter(QStringLiteral("PaintCaption"));
        const QString entry = painted.value(0);
        const qsizetype at = entry.indexOf(QStringLiteral("flags=0x"));
        // Skips the 8 characters of the marker and reads up to the next space as hexadecimal:
        // "flags=0x25 " gives 37. Without a marker the result has all bits set, so the masked
        // value holds both DT_CENTER and DT_RIGHT and equals none of the expected ones.
        return at < 0 ? ~0u : entry.mid(at + 8).section(QLatin1Char(' '), 0, 0).toUInt(nullptr, 16);
    };
    // The button is right-justified at this point, yet beside the image that does not show in the
    // flags: the text is left-bound next to a left image and right-bound next to a right one.
    EXPECT_EQ(captionFlags(blGlyphLeft) & (DT_CENTER | DT_RIGHT), 0u);
    EXPECT_EQ(captionFlags(blGlyphRight) & (DT_CENTER | DT_RIGHT), uint32_t(DT_RIGHT));
    EXPECT_EQ(captionFlags(blGlyphTop) & (DT_CENTER | DT_RIGHT), uint32_t(DT_RIGHT));
    button->SetAlignment(taCenter);
    EXPECT_EQ(captionFlags(blGlyphBottom) & (DT_CENTER | DT_RIGHT), uint32_t(DT_CENTER));

    // Right to left, a left-justified block of image and text keeps to the
    // right side.
    auto imageLeft = [&] {
        TRecordingTheme::Log().clear();
        button->Invalidate();
        UiTest::Grab(FForm);
        const QString entry = TRecordingTheme::Log().filter(QStringLiteral("PaintImage")).value(0);
        // Takes the number between the first parenthesis and the comma after it, so (12,12,28,28)
        // gives 12.
        return entry.section(QLatin1Char('('), 1).section(QLatin1Char(','), 0, 0).toInt();
    };
    button->SetLayout(blGlyphLeft);
    button->SetAlignment(taLeftJustify);
    // Half the width is 80: the block starts left of it, and right of it once the button reads
    // right to left, though the justification stays the same.
    EXPECT_LT(imageLeft(), button->GetWidth() / 2);
    button->SetBiDiMode(bdRightToLeft);
    EXPECT_GT(imageLeft(), button->GetWidth() / 2);
    button->SetBiDiMode(bdLeftToRight);
    // Giving the button a mode of its own switched this off; without turning it on again the
    // button would not take the panel's mode below.
    button->SetParentBiDiMode(true);

    // The mode follows the parent's until the button takes one of its own.
    auto* panel = new TppWKVAlignmentPanel(FForm);
    panel->SetParent(FForm);
    panel->SetBiDiMode(bdRightToLeft);
    // Taking a new parent is enough for the button to pick up that parent's mode.
    button->SetParent(panel);
    EXPECT_EQ(button->GetBiDiMode(), bdRightToLeft);
    button->SetBiDiMode(bdLeftToRight);
    EXPECT_FALSE(button->GetParentBiDiMode());
    // Out of the panel and in again: a change of parent must not overwrite a mode the button has
    // of its own.
    button->SetParent(FForm);
    button->SetParent(panel);
    EXPECT_EQ(button->GetBiDiMode(), bdLeftToRight);
    // Following the parent again takes effect at once, without another change of parent.
    button->SetParentBiDiMode(true);
    EXPECT_EQ(button->GetBiDiMode(), bdRightToLeft);
}

TEST_F(Published, ADoubleClickOnAButtonClicksTwice)
{
    auto* button = new TppWKVButton(FForm);
    button->SetParent(FForm);
    button->SetBounds(10, 10, 80, 24);
    int32_t clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    UiTest::ShowForm(FForm);
    UiTest::DoubleClick(button, {20, 10});
    // The second press of a double click counts as a click of its own, so a handler bound to
    // OnClick alone hears both.
    EXPECT_EQ(clicks, 2);
}

TEST_F(Published, WhatThePanelsAndTheStatusBarsSettersDo)
{
    // An auto-sized panel takes the height its top-aligned children need.
    auto* panel = new TppWKVAlignmentPanel(FForm);
    panel->SetParent(FForm);
    panel->SetBounds(0, 0, 200, 100);
    panel->GetMargins()->SetTop(3);
    panel->GetMargins()->SetBottom(5);
    auto* child = new TppWKVAlignmentPanel(FForm);
    child->SetParent(panel);
    child->SetHeight(30);
    child->SetAlign(alTop);
    panel->SetAutoSize(true);
    // The top margin of 3, the child's 30 and the bottom margin of 5 make 38. The width stays 200,
    // as a top-aligned child takes its width from the panel.
    EXPECT_EQ(panel->GetHeight(), 3 + 30 + 5);
    EXPECT_EQ(panel->GetWidth(), 200);
    child->SetHeight(40);
    // No call on the panel is needed: the child's new height alone makes it fit itself again, to
    // 48.
    EXPECT_EQ(panel->GetHeight(), 3 + 40 + 5);

    // Being designed, the panel shows a dithered frame of the button face
    // and shadow colours.
    panel->SetDesigning(true);
    panel->Invalidate();
    const QImage designed = UiTest::Grab(panel);
    // The last row of the panel lies in the margin of 5 below the child, so the frame is not
    // covered there.
    const int32_t bottom = panel->GetHeight() - 1;
    const TColor first = UiTest::PixelColor(designed, 10, bottom);
    EXPECT_NE(first, UiTest::PixelColor(designed, 11, bottom));
    EXPECT_EQ(first, UiTest::PixelColor(designed, 12, bottom));
    // The colours alternate from pixel to pixel, so 10 and 12 agree and 11 differs. Which of the
    // two comes first is left open.
    EXPECT_TRUE(first == ColorToRGB(clBtnFace) || first == ColorToRGB(clBtnShadow));
    panel->SetDesigning(false);

    // FixAlign: shown again, the bar goes below the controls at the bottom.
    auto* bar = new TppWKVStatusBar(FForm);
    bar->SetParent(FForm);
    auto* other = new TppWKVAlignmentPanel(FForm);
    other->SetParent(FForm);
    other->SetHeight(20);
    other->SetAlign(alBottom);
    UiTest::ShowForm(FForm);
    bar->SetFixAlign(true);
    // The place is put right when the bar is shown, so it has to be hidden first for the next line
    // to have an effect.
    bar->SetVisible(false);
    bar->SetVisible(true);
    EXPECT_EQ(bar->GetTop() + bar->GetHeight(), FForm->GetClientHeight());
    // Both are aligned to the bottom; the other panel ends up above the bar.
    EXPECT_LT(other->GetTop(), bar->GetTop());

    // A bar's panels copied from another's: the view priority and the
    // control of the same name among this bar's owner's components.
    auto* edit = new TEdit(FForm);
    edit->SetName(QStringLiteral("Campo"));
    TppWKVStatusBar source(nullptr);
    // Bears the same name as the form's edit but has no owner, so a copied pointer can be told
    // from a control found by name.
    TEdit sourceEdit(nullptr);
    sourceEdit.SetName(QStringLiteral("Campo"));
    TppWKVStatusPanel* panelSource = source.GetPanels()->Add();
    panelSource->SetViewPriority(40);
    panelSource->SetControl(&sourceEdit);
    // Copies the panels instead of sharing them. The source panel points at sourceEdit, and the
    // copy must point at the form's own Campo.
    bar->SetPanels(source.GetPanels());
    ASSERT_EQ(bar->GetPanels()->GetCount(), 1);
    EXPECT_EQ(bar->GetPanels()->GetItems(0)->GetViewPriority(), 40);
    EXPECT_EQ(bar->GetPanels()->GetItems(0)->GetControl(), edit);
    // Assigning a control to a panel also moves it into the bar.
    EXPECT_EQ(edit->GetParent(), bar);
    // Takes the edit out of the source bar while both still exist; as the later local it is
    // destroyed first.
    sourceEdit.SetParent(nullptr);
}
