#include "platform/ui/VisualStyles.h"

#include "platform/graphics/Dib.h"
#include "platform/graphics/TextDraw.h"
#include "platform/ui/BufferedPaint.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageWindows.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

#include <array>
#include <unordered_map>
#include <utility>

namespace {

// ------------------------------------------------------------ classes

enum class TStyleClass {
    Button, ScrollBar, Header, Tab, ToolBar, Rebar, Progress, TrackBar, Edit, ComboBox, TreeView, Window,
    ExplorerBar, ListView, ListBox, Menu, ToolTip, Status, Spin
};

// How a class fills its face and writes its text.
enum class TSurface { Button, Base, Window, ToolTip };

struct TClassInfo {
    const char* Name;
    TStyleClass Class;
    int32_t LastPart;
    TSurface Surface;
};

constexpr std::array<TClassInfo, 19> kClasses{{
    {"BUTTON", TStyleClass::Button, 5, TSurface::Button},
    {"SCROLLBAR", TStyleClass::ScrollBar, 10, TSurface::Button},
    {"HEADER", TStyleClass::Header, 7, TSurface::Button},
    {"TAB", TStyleClass::Tab, 11, TSurface::Button},
    {"TOOLBAR", TStyleClass::ToolBar, 6, TSurface::Button},
    {"REBAR", TStyleClass::Rebar, 8, TSurface::Button},
    {"PROGRESS", TStyleClass::Progress, 8, TSurface::Button},
    {"TRACKBAR", TStyleClass::TrackBar, 10, TSurface::Button},
    {"EDIT", TStyleClass::Edit, 9, TSurface::Base},
    {"COMBOBOX", TStyleClass::ComboBox, 8, TSurface::Base},
    {"TREEVIEW", TStyleClass::TreeView, 4, TSurface::Base},
    {"WINDOW", TStyleClass::Window, 29, TSurface::Window},
    {"EXPLORERBAR", TStyleClass::ExplorerBar, 12, TSurface::Window},
    {"LISTVIEW", TStyleClass::ListView, 10, TSurface::Base},
    {"LISTBOX", TStyleClass::ListBox, 5, TSurface::Base},
    {"MENU", TStyleClass::Menu, 27, TSurface::Window},
    {"TOOLTIP", TStyleClass::ToolTip, 7, TSurface::ToolTip},
    {"STATUS", TStyleClass::Status, 3, TSurface::Window},
    {"SPIN", TStyleClass::Spin, 4, TSurface::Button},
}};

const TClassInfo& InfoOf(TStyleClass cls)
{
    return kClasses[static_cast<size_t>(cls)];
}

QStyle* CurrentStyle()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::style() : nullptr;
}

// ------------------------------------------------------------ handles

struct TLibraryState {
    std::unordered_map<uintptr_t, TStyleClass> Handles;
    uintptr_t NextHandle = 0x10000;
    std::unordered_map<QString, TDib> Images;
};

// Never destroyed: finalisations that run at exit still close their handles.
TLibraryState& State()
{
    static TLibraryState& state = *new TLibraryState;
    return state;
}

const TClassInfo* ClassOf(uintptr_t theme)
{
    const auto found = State().Handles.find(theme);
    return found == State().Handles.end() ? nullptr : &InfoOf(found->second);
}

bool PartDefined(const TClassInfo& info, int32_t part)
{
    return part >= 0 && part <= info.LastPart;
}

// ------------------------------------------------------------ states

// What a part's state number says, in the terms a QStyle draws with.
struct TLook {
    bool Enabled = true;
    bool Hot = false;
    bool Pressed = false;
    bool Checked = false;
    bool Mixed = false;
    bool Selected = false;
    bool Focused = false;
    bool Default = false;
};

// The normal, hot, pressed, disabled order most parts count their states in.
TLook GenericLook(int32_t state)
{
    TLook look;
    look.Hot = state == 2;
    look.Pressed = state == 3;
    look.Enabled = state != 4;
    return look;
}

// Groups of four generic states: the group, and the look within it.
TLook GroupedLook(int32_t state, int32_t& group)
{
    const int32_t index = std::max(state, 1) - 1;
    group = index / 4;
    return GenericLook(index % 4 + 1);
}

TLook ItemLook(int32_t state)
{
    TLook look;
    look.Hot = state == 2 || state == 6;
    look.Selected = state == 3 || state == 5 || state == 6;
    look.Focused = state == 3 || state == 6;
    look.Enabled = state != 4;
    return look;
}

TLook LookOf(TStyleClass cls, int32_t part, int32_t state)
{
    int32_t group = 0;
    switch (cls) {
    case TStyleClass::Button:
        if (part == 2 || part == 3) {
            TLook look = GroupedLook(state, group);
            look.Checked = group == 1;
            look.Mixed = group == 2;
            return look;
        }
        if (part == 4)
            return GenericLook(state == 2 ? 4 : 1);
        {
            TLook look = GenericLook(state);
            look.Default = state == 5;
            return look;
        }
    case TStyleClass::ScrollBar:
        return part == 1 ? GroupedLook(state, group) : GenericLook(state);
    case TStyleClass::Header:
        return GenericLook((std::max(state, 1) - 1) % 3 + 1);
    case TStyleClass::Tab: {
        TLook look = GenericLook(state == 3 ? 1 : state);
        look.Selected = state == 3;
        look.Focused = state == 5;
        return look;
    }
    case TStyleClass::ToolBar: {
        TLook look = GenericLook(state == 5 ? 1 : state == 6 ? 2 : state);
        look.Checked = state == 5 || state == 6;
        return look;
    }
    case TStyleClass::TrackBar: {
        TLook look = GenericLook(state == 4 ? 1 : state == 5 ? 4 : state);
        look.Focused = state == 4;
        return look;
    }
    case TStyleClass::Edit: {
        TLook look = GenericLook(state == 3 ? 1 : state);
        look.Selected = state == 3;
        look.Focused = state == 5;
        return look;
    }
    case TStyleClass::TreeView:
    case TStyleClass::ListView:
        return ItemLook(state);
    case TStyleClass::ListBox:
        if (part == 5) {
            TLook look;
            look.Hot = state == 1 || state == 2;
            look.Selected = state >= 2;
            return look;
        }
        return GenericLook(state == 2 ? 1 : state == 3 ? 2 : state);
    case TStyleClass::Menu: {
        TLook look = GenericLook(state == 3 || state == 4 ? 4 : state);
        look.Hot = state == 2 || state == 4;
        return look;
    }
    case TStyleClass::Window:
        // Frames and captions: 1 active, 2 inactive; buttons count generically.
        if (part <= 12 || part == 29) {
            TLook look;
            look.Focused = state == 1;
            look.Enabled = state != 3;
            return look;
        }
        return GenericLook((std::max(state, 1) - 1) % 4 + 1);
    default:
        return GenericLook(state);
    }
}

QStyle::State StyleStateOf(const TLook& look)
{
    QStyle::State flags = QStyle::State_None;
    if (look.Enabled)
        flags |= QStyle::State_Enabled;
    if (look.Hot)
        flags |= QStyle::State_MouseOver;
    if (look.Pressed)
        flags |= QStyle::State_Sunken;
    else
        flags |= QStyle::State_Raised;
    if (look.Checked)
        flags |= QStyle::State_On;
    if (look.Mixed)
        flags |= QStyle::State_NoChange;
    if (!look.Checked && !look.Mixed)
        flags |= QStyle::State_Off;
    if (look.Selected)
        flags |= QStyle::State_Selected;
    if (look.Focused)
        flags |= QStyle::State_HasFocus | QStyle::State_Active;
    return flags;
}

// ------------------------------------------------------------ drawing

struct TPaint {
    QPainter& Painter;
    QStyle& Style;
    QRect Rect;
    int32_t Part;
    TLook Look;

    template <class TOption> TOption Option() const
    {
        TOption option;
        option.rect = Rect;
        option.state = StyleStateOf(Look);
        option.palette = QApplication::palette();
        option.direction = Qt::LeftToRight;
        return option;
    }
    void Primitive(QStyle::PrimitiveElement element, const QStyleOption& option) const
    {
        Style.drawPrimitive(element, &option, &Painter);
    }
    void Control(QStyle::ControlElement element, const QStyleOption& option) const
    {
        Style.drawControl(element, &option, &Painter);
    }
    void Complex(QStyle::ComplexControl control, const QStyleOptionComplex& option) const
    {
        Style.drawComplexControl(control, &option, &Painter);
    }
    void Fill(QPalette::ColorRole role) const
    {
        Painter.fillRect(Rect, QApplication::palette().color(Look.Enabled ? QPalette::Active : QPalette::Disabled, role));
    }
    // A tool-button face (shown only when hot, pressed or checked) with an
    // arrow or a title-bar glyph in its middle.
    void ArrowButton(QStyle::PrimitiveElement arrow) const
    {
        auto option = Option<QStyleOptionToolButton>();
        if (Look.Hot || Look.Pressed || Look.Checked)
            Primitive(QStyle::PE_PanelButtonTool, option);
        Primitive(arrow, option);
    }
    void GlyphButton(QStyle::StandardPixmap glyph) const
    {
        auto option = Option<QStyleOptionToolButton>();
        if (Look.Hot || Look.Pressed)
            Primitive(QStyle::PE_PanelButtonTool, option);
        const int extent = std::min(Rect.width(), Rect.height()) * 3 / 4;
        const QPixmap pixmap = Style.standardIcon(glyph, &option)
                                   .pixmap(QSize(extent, extent), 1.0, Look.Enabled ? QIcon::Normal : QIcon::Disabled);
        Style.drawItemPixmap(&Painter, Rect, Qt::AlignCenter, pixmap);
    }
    void ItemPanel() const
    {
        auto option = Option<QStyleOptionViewItem>();
        option.showDecorationSelected = true;
        option.features = QStyleOptionViewItem::None;
        Primitive(QStyle::PE_PanelItemViewItem, option);
    }
};

bool DrawButton(const TPaint& p)
{
    switch (p.Part) {
    case 1:
    case 5: {
        auto option = p.Option<QStyleOptionButton>();
        if (p.Look.Default)
            option.features |= QStyleOptionButton::DefaultButton;
        p.Control(QStyle::CE_PushButtonBevel, option);
        return true;
    }
    case 2:
        p.Primitive(QStyle::PE_IndicatorRadioButton, p.Option<QStyleOptionButton>());
        return true;
    case 3:
        p.Primitive(QStyle::PE_IndicatorCheckBox, p.Option<QStyleOptionButton>());
        return true;
    case 4: {
        auto option = p.Option<QStyleOptionFrame>();
        option.lineWidth = 1;
        p.Primitive(QStyle::PE_FrameGroupBox, option);
        return true;
    }
    default:
        return false;
    }
}

// Some styles draw a scroll bar only as a whole: a whole bar of the part's
// thickness is drawn aside, and the piece cut from it.
void ScrollBarPiece(const TPaint& p, bool horizontal, QStyle::SubControl piece)
{
    const int thickness = horizontal ? p.Rect.height() : p.Rect.width();
    const int length = horizontal ? p.Rect.width() : p.Rect.height();
    const int total = 2 * length + 4 * thickness; // room for arrows, pages and thumb
    auto option = p.Option<QStyleOptionSlider>();
    option.orientation = horizontal ? Qt::Horizontal : Qt::Vertical;
    if (horizontal)
        option.state |= QStyle::State_Horizontal;
    option.rect = horizontal ? QRect(0, 0, total, thickness) : QRect(0, 0, thickness, total);
    option.minimum = 0;
    option.maximum = 100;
    option.pageStep = 50;
    option.sliderPosition = option.sliderValue = 50;
    option.subControls = QStyle::SC_All;
    option.activeSubControls = p.Look.Hot || p.Look.Pressed ? piece : QStyle::SC_None;
    QImage bar(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
    bar.fill(Qt::transparent);
    {
        QPainter painter(&bar);
        p.Style.drawComplexControl(QStyle::CC_ScrollBar, &option, &painter);
    }
    const QRect source = p.Style.subControlRect(QStyle::CC_ScrollBar, &option, piece);
    if (!source.isEmpty())
        p.Painter.drawImage(p.Rect, bar, source);
}

// The arrow's direction is the group of its state: up, down, left, right.
bool DrawScrollBar(const TPaint& p, int32_t state)
{
    switch (p.Part) {
    case 1: {
        int32_t direction = 0;
        GroupedLook(state, direction);
        ScrollBarPiece(p, direction >= 2, direction % 2 == 0 ? QStyle::SC_ScrollBarSubLine : QStyle::SC_ScrollBarAddLine);
        return true;
    }
    case 2:
    case 3:
        ScrollBarPiece(p, p.Part == 2, QStyle::SC_ScrollBarSlider);
        return true;
    case 4:
    case 5:
    case 6:
    case 7:
        ScrollBarPiece(p, p.Part <= 5, p.Part % 2 == 0 ? QStyle::SC_ScrollBarSubPage : QStyle::SC_ScrollBarAddPage);
        return true;
    case 10: {
        auto grip = p.Option<QStyleOptionSizeGrip>();
        grip.corner = Qt::BottomRightCorner;
        p.Control(QStyle::CE_SizeGrip, grip);
        return true;
    }
    default:
        return true; // the styles draw no gripper on the thumb
    }
}

bool DrawHeader(const TPaint& p)
{
    auto option = p.Option<QStyleOptionHeader>();
    option.position = QStyleOptionHeader::Middle;
    option.orientation = Qt::Horizontal;
    switch (p.Part) {
    case 0:
    case 1:
    case 2:
    case 3:
        p.Control(QStyle::CE_HeaderSection, option);
        return true;
    case 4:
        option.sortIndicator = p.Look.Hot ? QStyleOptionHeader::SortDown : QStyleOptionHeader::SortUp;
        p.Primitive(QStyle::PE_IndicatorHeaderArrow, option);
        return true;
    default:
        p.ArrowButton(QStyle::PE_IndicatorArrowDown);
        return true;
    }
}

bool DrawTab(const TPaint& p)
{
    if (p.Part >= 1 && p.Part <= 8) {
        auto option = p.Option<QStyleOptionTab>();
        option.shape = QTabBar::RoundedNorth;
        option.position = QStyleOptionTab::OnlyOneTab;
        p.Control(QStyle::CE_TabBarTabShape, option);
        return true;
    }
    if (p.Part == 9) {
        auto option = p.Option<QStyleOptionTabWidgetFrame>();
        option.shape = QTabBar::RoundedNorth;
        option.lineWidth = p.Style.pixelMetric(QStyle::PM_DefaultFrameWidth);
        p.Primitive(QStyle::PE_FrameTabWidget, option);
        return true;
    }
    p.Fill(QPalette::Window);
    return true;
}

bool DrawToolBar(const TPaint& p)
{
    switch (p.Part) {
    case 0:
        p.Fill(QPalette::Button);
        return true;
    case 1:
    case 2:
    case 3: {
        auto option = p.Option<QStyleOptionToolButton>();
        if (p.Look.Hot || p.Look.Pressed || p.Look.Checked)
            p.Primitive(QStyle::PE_PanelButtonTool, option);
        if (p.Part == 2) {
            const int arrow = p.Style.pixelMetric(QStyle::PM_MenuButtonIndicator);
            option.rect = QRect(p.Rect.right() - arrow, p.Rect.top(), arrow, p.Rect.height());
            p.Primitive(QStyle::PE_IndicatorArrowDown, option);
        }
        return true;
    }
    case 4:
        p.ArrowButton(QStyle::PE_IndicatorArrowDown);
        return true;
    default: {
        auto option = p.Option<QStyleOption>();
        if (p.Part == 5)
            option.state |= QStyle::State_Horizontal;
        p.Primitive(QStyle::PE_IndicatorToolBarSeparator, option);
        return true;
    }
    }
}

bool DrawRebar(const TPaint& p)
{
    switch (p.Part) {
    case 1:
    case 2: {
        auto option = p.Option<QStyleOption>();
        if (p.Part == 1)
            option.state |= QStyle::State_Horizontal;
        p.Primitive(QStyle::PE_IndicatorToolBarHandle, option);
        return true;
    }
    case 4:
    case 5:
        p.ArrowButton(p.Part == 4 ? QStyle::PE_IndicatorArrowRight : QStyle::PE_IndicatorArrowDown);
        return true;
    case 7:
    case 8: {
        auto option = p.Option<QStyleOption>();
        if (p.Part == 7)
            option.state |= QStyle::State_Horizontal;
        p.Control(QStyle::CE_Splitter, option);
        return true;
    }
    default: {
        // Some styles draw only lines for a tool bar: the face goes first.
        p.Fill(QPalette::Button);
        auto option = p.Option<QStyleOptionToolBar>();
        option.toolBarArea = Qt::TopToolBarArea;
        option.positionOfLine = QStyleOptionToolBar::OnlyOne;
        option.positionWithinLine = QStyleOptionToolBar::OnlyOne;
        option.state |= QStyle::State_Horizontal;
        p.Control(QStyle::CE_ToolBar, option);
        return true;
    }
    }
}

bool DrawProgress(const TPaint& p)
{
    auto option = p.Option<QStyleOptionProgressBar>();
    option.minimum = 0;
    option.maximum = 100;
    option.progress = p.Part <= 2 ? 0 : 100;
    const bool horizontal = p.Part % 2 == 1 || p.Part == 0;
    if (horizontal)
        option.state |= QStyle::State_Horizontal;
    if (p.Part <= 2) {
        p.Control(QStyle::CE_ProgressBarGroove, option);
        return true;
    }
    if (p.Part <= 6) {
        p.Control(QStyle::CE_ProgressBarContents, option);
        return true;
    }
    // The moving and pulsing overlays: a light veil over the chunks.
    QColor veil = QApplication::palette().color(QPalette::Light);
    veil.setAlpha(96);
    p.Painter.fillRect(p.Rect, veil);
    return true;
}

bool DrawTrackBar(const TPaint& p)
{
    if (p.Part >= 9) {
        p.Fill(QPalette::WindowText);
        return true;
    }
    auto option = p.Option<QStyleOptionSlider>();
    option.minimum = 0;
    option.maximum = 0;
    const bool horizontal = p.Part == 0 || p.Part == 1 || (p.Part >= 3 && p.Part <= 5);
    option.orientation = horizontal ? Qt::Horizontal : Qt::Vertical;
    if (horizontal)
        option.state |= QStyle::State_Horizontal;
    static constexpr QSlider::TickPosition ticks[] = {QSlider::NoTicks,    QSlider::NoTicks,    QSlider::NoTicks,
                                                      QSlider::NoTicks,    QSlider::TicksBelow, QSlider::TicksAbove,
                                                      QSlider::NoTicks,    QSlider::TicksLeft,  QSlider::TicksRight};
    option.tickPosition = ticks[p.Part];
    option.subControls = p.Part <= 2 ? QStyle::SC_SliderGroove : QStyle::SC_SliderHandle;
    if (p.Look.Hot || p.Look.Pressed)
        option.activeSubControls = QStyle::SC_SliderHandle;
    p.Complex(QStyle::CC_Slider, option);
    return true;
}

bool DrawEdit(const TPaint& p)
{
    if (p.Part == 2) {
        p.Fill(QPalette::Text);
        return true;
    }
    auto option = p.Option<QStyleOptionFrame>();
    option.lineWidth = p.Style.pixelMetric(QStyle::PM_DefaultFrameWidth);
    p.Primitive(QStyle::PE_PanelLineEdit, option);
    return true;
}

bool DrawComboBox(const TPaint& p)
{
    if (p.Part == 1 || p.Part == 6 || p.Part == 7) {
        auto option = p.Option<QStyleOptionButton>();
        p.Primitive(QStyle::PE_PanelButtonBevel, option);
        p.Primitive(QStyle::PE_IndicatorArrowDown, option);
        return true;
    }
    if (p.Part == 8)
        return true;
    auto option = p.Option<QStyleOptionComboBox>();
    option.editable = p.Part != 5;
    option.frame = true;
    option.subControls = p.Part == 5 ? QStyle::SC_All : QStyle::SC_ComboBoxFrame | QStyle::SC_ComboBoxEditField;
    p.Complex(QStyle::CC_ComboBox, option);
    return true;
}

bool DrawTreeView(const TPaint& p, int32_t state)
{
    if (p.Part == 1) {
        p.ItemPanel();
        return true;
    }
    if (p.Part == 2 || p.Part == 4) {
        auto option = p.Option<QStyleOption>();
        option.state = QStyle::State_Enabled | QStyle::State_Children | QStyle::State_Item;
        if (state == 2)
            option.state |= QStyle::State_Open;
        if (p.Part == 4)
            option.state |= QStyle::State_MouseOver;
        p.Primitive(QStyle::PE_IndicatorBranch, option);
    }
    return true;
}

bool DrawWindow(const TPaint& p)
{
    if (p.Part >= 1 && p.Part <= 6) {
        auto option = p.Option<QStyleOptionTitleBar>();
        option.titleBarFlags = Qt::Window | Qt::WindowTitleHint;
        option.subControls = QStyle::SC_TitleBarLabel;
        option.titleBarState = p.Look.Focused ? Qt::WindowActive : Qt::WindowNoState;
        if (!p.Look.Focused)
            option.state &= ~QStyle::State_Active;
        p.Complex(QStyle::CC_TitleBar, option);
        return true;
    }
    if (p.Part <= 12 || p.Part == 29) {
        const QColor face = QApplication::palette().color(QPalette::Window);
        p.Painter.fillRect(p.Rect, p.Look.Focused ? face.darker(130) : face.darker(112));
        return true;
    }
    static constexpr QStyle::StandardPixmap glyphs[] = {
        QStyle::SP_TitleBarMenuButton,   QStyle::SP_TitleBarMenuButton,        QStyle::SP_TitleBarMinButton,
        QStyle::SP_TitleBarMinButton,    QStyle::SP_TitleBarMaxButton,         QStyle::SP_TitleBarCloseButton,
        QStyle::SP_TitleBarCloseButton,  QStyle::SP_TitleBarCloseButton,       QStyle::SP_TitleBarNormalButton,
        QStyle::SP_TitleBarNormalButton, QStyle::SP_TitleBarContextHelpButton, QStyle::SP_TitleBarContextHelpButton,
        QStyle::SP_TitleBarMinButton,    QStyle::SP_TitleBarMaxButton,         QStyle::SP_TitleBarNormalButton,
        QStyle::SP_TitleBarNormalButton};
    p.GlyphButton(glyphs[p.Part - 13]);
    return true;
}

bool DrawExplorerBar(const TPaint& p)
{
    switch (p.Part) {
    case 2:
        p.GlyphButton(QStyle::SP_TitleBarCloseButton);
        return true;
    case 3:
    case 4:
    case 6:
    case 10:
        p.ArrowButton(p.Part == 4 ? QStyle::PE_IndicatorArrowDown : QStyle::PE_IndicatorArrowUp);
        return true;
    case 7:
    case 11:
        p.ArrowButton(QStyle::PE_IndicatorArrowDown);
        return true;
    case 5:
    case 9:
        p.Fill(QPalette::Base);
        return true;
    case 8:
    case 12:
        p.Fill(p.Part == 12 ? QPalette::Highlight : QPalette::Button);
        return true;
    default:
        p.Fill(QPalette::Mid);
        return true;
    }
}

bool DrawListView(const TPaint& p)
{
    if (p.Part >= 1 && p.Part <= 4)
        p.ItemPanel();
    else if (p.Part == 6) {
        p.Fill(QPalette::Base);
        p.Painter.fillRect(QRect(p.Rect.left(), p.Rect.bottom(), p.Rect.width(), 1),
                           QApplication::palette().color(QPalette::Mid));
    }
    return true;
}

bool DrawListBox(const TPaint& p)
{
    if (p.Part == 5) {
        p.ItemPanel();
        return true;
    }
    p.Fill(QPalette::Base);
    auto option = p.Option<QStyleOptionFrame>();
    option.lineWidth = 1;
    option.state |= QStyle::State_Sunken;
    p.Primitive(QStyle::PE_Frame, option);
    return true;
}

bool DrawMenu(const TPaint& p)
{
    auto option = p.Option<QStyleOptionMenuItem>();
    option.menuRect = p.Rect;
    switch (p.Part) {
    case 7:
        p.Control(QStyle::CE_MenuBarEmptyArea, option);
        return true;
    case 8:
        if (p.Look.Hot)
            option.state |= QStyle::State_Selected;
        option.menuItemType = QStyleOptionMenuItem::Normal;
        p.Control(QStyle::CE_MenuBarItem, option);
        return true;
    case 9:
        p.Primitive(QStyle::PE_PanelMenu, option);
        return true;
    case 10:
        p.Primitive(QStyle::PE_FrameMenu, option);
        return true;
    case 11:
        option.state |= QStyle::State_On;
        p.Primitive(QStyle::PE_IndicatorMenuCheckMark, option);
        return true;
    case 13:
        p.Painter.fillRect(p.Rect, QApplication::palette().color(QPalette::Window).darker(106));
        return true;
    case 14:
        option.menuItemType = QStyleOptionMenuItem::Normal;
        if (p.Look.Hot)
            option.state |= QStyle::State_Selected;
        p.Control(QStyle::CE_MenuItem, option);
        return true;
    case 15:
        option.menuItemType = QStyleOptionMenuItem::Separator;
        p.Control(QStyle::CE_MenuItem, option);
        return true;
    case 16:
        p.Primitive(QStyle::PE_IndicatorArrowRight, option);
        return true;
    default:
        return true;
    }
}

bool DrawToolTip(const TPaint& p)
{
    if (p.Part == 5)
        p.GlyphButton(QStyle::SP_TitleBarCloseButton);
    else if (p.Part <= 4) {
        auto option = p.Option<QStyleOptionFrame>();
        p.Primitive(QStyle::PE_PanelTipLabel, option);
    }
    return true;
}

bool DrawStatus(const TPaint& p)
{
    if (p.Part == 0) {
        p.Fill(QPalette::Window);
        return true;
    }
    if (p.Part == 3) {
        auto option = p.Option<QStyleOptionSizeGrip>();
        option.corner = Qt::BottomRightCorner;
        p.Control(QStyle::CE_SizeGrip, option);
        return true;
    }
    p.Primitive(QStyle::PE_FrameStatusBarItem, p.Option<QStyleOption>());
    return true;
}

bool DrawSpin(const TPaint& p)
{
    static constexpr QStyle::PrimitiveElement arrows[] = {QStyle::PE_IndicatorArrowUp, QStyle::PE_IndicatorArrowUp,
                                                          QStyle::PE_IndicatorArrowDown, QStyle::PE_IndicatorArrowRight,
                                                          QStyle::PE_IndicatorArrowLeft};
    auto option = p.Option<QStyleOptionButton>();
    p.Primitive(QStyle::PE_PanelButtonBevel, option);
    p.Primitive(arrows[p.Part], option);
    return true;
}

bool DrawPart(TStyleClass cls, const TPaint& p, int32_t state)
{
    if (p.Part == 0 && cls != TStyleClass::Status && cls != TStyleClass::Rebar && cls != TStyleClass::Header &&
        cls != TStyleClass::TrackBar) {
        p.Fill(InfoOf(cls).Surface == TSurface::Base ? QPalette::Base : QPalette::Button);
        return true;
    }
    switch (cls) {
    case TStyleClass::Button: return DrawButton(p);
    case TStyleClass::ScrollBar: return DrawScrollBar(p, state);
    case TStyleClass::Header: return DrawHeader(p);
    case TStyleClass::Tab: return DrawTab(p);
    case TStyleClass::ToolBar: return DrawToolBar(p);
    case TStyleClass::Rebar: return DrawRebar(p);
    case TStyleClass::Progress: return DrawProgress(p);
    case TStyleClass::TrackBar: return DrawTrackBar(p);
    case TStyleClass::Edit: return DrawEdit(p);
    case TStyleClass::ComboBox: return DrawComboBox(p);
    case TStyleClass::TreeView: return DrawTreeView(p, state);
    case TStyleClass::Window: return DrawWindow(p);
    case TStyleClass::ExplorerBar: return DrawExplorerBar(p);
    case TStyleClass::ListView: return DrawListView(p);
    case TStyleClass::ListBox: return DrawListBox(p);
    case TStyleClass::Menu: return DrawMenu(p);
    case TStyleClass::ToolTip: return DrawToolTip(p);
    case TStyleClass::Status: return DrawStatus(p);
    case TStyleClass::Spin: return DrawSpin(p);
    }
    return false;
}

// The part as premultiplied pixels of its size, kept by style and palette:
// the same few parts are painted over and over.
const TDib& PartImage(QStyle& style, TStyleClass cls, int32_t part, int32_t state, const QSize& size)
{
    const QString key = QStringLiteral("%1/%2/%3/%4/%5/%6x%7")
                            .arg(style.name())
                            .arg(QApplication::palette().cacheKey())
                            .arg(int(cls))
                            .arg(part)
                            .arg(state)
                            .arg(size.width())
                            .arg(size.height());
    auto& images = State().Images;
    if (const auto found = images.find(key); found != images.end())
        return found->second;
    constexpr size_t kKept = 512;
    if (images.size() >= kKept)
        images.clear();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        DrawPart(cls, {painter, style, QRect(QPoint(0, 0), size), part, LookOf(cls, part, state)}, state);
    }
    return images.emplace(key, TDib::FromQImage(image)).first->second;
}

// The largest part drawn, so that a hostile size cannot exhaust memory.
constexpr int64_t kLargestPart = int64_t(4096) * 4096;

int32_t DrawBackground(uintptr_t theme, TCanvas& dc, int32_t part, int32_t state, const TRect& rect,
                       const TRect* clipRect)
{
    const TClassInfo* info = ClassOf(theme);
    QStyle* style = CurrentStyle();
    if (!info || !style)
        return VS_E_HANDLE;
    if (!PartDefined(*info, part))
        return VS_E_INVALIDARG;
    const TRect r = rect.Normalized();
    if (r.IsEmpty())
        return VS_S_OK;
    if (int64_t(r.Width()) * r.Height() > kLargestPart)
        return VS_E_INVALIDARG;
    TRect drawn = r;
    if (clipRect && !IntersectRect(drawn, r, clipRect->Normalized()))
        return VS_S_OK;
    const TDib& image = PartImage(*style, info->Class, part, state, QSize(r.Width(), r.Height()));
    TBlendFunction blend;
    blend.AlphaFormat = AC_SRC_ALPHA;
    TRect source = drawn;
    OffsetRect(source, -r.Left, -r.Top);
    dc.AlphaBlend(drawn, TBlitSource(image), source, blend);
    return VS_S_OK;
}

// ------------------------------------------------------------ colours and metrics

QPalette::ColorRole SurfaceRole(TSurface surface, bool text)
{
    switch (surface) {
    case TSurface::Base: return text ? QPalette::Text : QPalette::Base;
    case TSurface::Window: return text ? QPalette::WindowText : QPalette::Window;
    case TSurface::ToolTip: return text ? QPalette::ToolTipText : QPalette::ToolTipBase;
    default: return text ? QPalette::ButtonText : QPalette::Button;
    }
}

// The palette role of a colour property, or false for a property the
// library does not know.
bool PropertyRole(int32_t property, TSurface surface, QPalette::ColorRole& role)
{
    switch (property) {
    case 204:  // the colour of the part, as the library's generic colour id
    case 3802: // fill
    case 3808: // edge fill
    case 3821: // fill hint
        role = SurfaceRole(surface, false);
        return true;
    case 3803: role = SurfaceRole(surface, true); return true;
    case 3801:
    case 3822: role = QPalette::Mid; return true;
    case 3804: role = QPalette::Light; return true;
    case 3805: role = QPalette::Midlight; return true;
    case 3806: role = QPalette::Dark; return true;
    case 3807:
    case 3809: role = QPalette::Shadow; return true;
    case 3816:
    case 3823: role = QPalette::Highlight; return true;
    default:
        if (property >= 3810 && property <= 3814) {
            static constexpr QPalette::ColorRole gradient[] = {QPalette::Light, QPalette::Midlight, QPalette::Button,
                                                               QPalette::Mid, QPalette::Dark};
            role = gradient[property - 3810];
            return true;
        }
        return false;
    }
}

TColor ToColor(const QColor& color)
{
    return RGB(color.red(), color.green(), color.blue());
}

int32_t ThemeColor(uintptr_t theme, int32_t part, int32_t state, int32_t property, TColor& color)
{
    const TClassInfo* info = ClassOf(theme);
    if (!info || !CurrentStyle())
        return VS_E_HANDLE;
    if (!PartDefined(*info, part))
        return VS_E_INVALIDARG;
    QPalette::ColorRole role = QPalette::Button;
    if (!PropertyRole(property, info->Surface, role))
        return VS_E_PROP_ID_UNSUPPORTED;
    const TLook look = LookOf(info->Class, part, state);
    if (property == 3803 && look.Selected)
        role = QPalette::HighlightedText;
    color = ToColor(QApplication::palette().color(look.Enabled ? QPalette::Active : QPalette::Disabled, role));
    return VS_S_OK;
}

QSize MenuSeparatorSize(QStyle& style)
{
    QStyleOptionMenuItem option;
    option.menuItemType = QStyleOptionMenuItem::Separator;
    return style.sizeFromContents(QStyle::CT_MenuItem, &option, QSize(0, 0));
}

// The size a part has of its own; false for parts that take any size.
bool NaturalSize(QStyle& style, TStyleClass cls, int32_t part, QSize& size)
{
    const auto metric = [&style](QStyle::PixelMetric m) { return style.pixelMetric(m); };
    const int extent = metric(QStyle::PM_ScrollBarExtent);
    switch (cls) {
    case TStyleClass::Button:
        if (part == 2)
            size = {metric(QStyle::PM_ExclusiveIndicatorWidth), metric(QStyle::PM_ExclusiveIndicatorHeight)};
        else if (part == 3)
            size = {metric(QStyle::PM_IndicatorWidth), metric(QStyle::PM_IndicatorHeight)};
        return part == 2 || part == 3;
    case TStyleClass::ScrollBar:
        if (part == 2 || part == 3) {
            const int length = metric(QStyle::PM_ScrollBarSliderMin);
            size = part == 2 ? QSize(length, extent) : QSize(extent, length);
        } else if (part == 8 || part == 9)
            size = {8, 8};
        else
            size = {extent, extent};
        return part == 1 || part >= 8 || part == 2 || part == 3;
    case TStyleClass::Header:
        size = {metric(QStyle::PM_HeaderMarkSize), metric(QStyle::PM_HeaderMarkSize)};
        return part == 4;
    case TStyleClass::ToolBar:
        if (part == 4)
            size = {metric(QStyle::PM_MenuButtonIndicator), metric(QStyle::PM_ToolBarIconSize)};
        else
            size = {metric(QStyle::PM_ToolBarSeparatorExtent), metric(QStyle::PM_ToolBarSeparatorExtent)};
        return part >= 4;
    case TStyleClass::Progress:
        size = {metric(QStyle::PM_ProgressBarChunkWidth) * 4, metric(QStyle::PM_ProgressBarChunkWidth)};
        return part >= 7;
    case TStyleClass::TrackBar: {
        const QSize thumb(metric(QStyle::PM_SliderLength), metric(QStyle::PM_SliderThickness));
        size = part >= 6 ? thumb.transposed() : thumb;
        return part >= 3 && part <= 8;
    }
    case TStyleClass::ComboBox:
        size = {extent, extent};
        return part == 1 || part == 6 || part == 7;
    case TStyleClass::TreeView:
        size = {9, 9};
        return part == 2 || part == 4;
    case TStyleClass::Window:
        size = {metric(QStyle::PM_TitleBarButtonSize), metric(QStyle::PM_TitleBarButtonSize)};
        return part >= 13 && part <= 28;
    case TStyleClass::ExplorerBar:
        size = {metric(QStyle::PM_SmallIconSize) + 4, metric(QStyle::PM_SmallIconSize) + 4};
        return (part >= 2 && part <= 4) || part == 6 || part == 7 || part == 10 || part == 11;
    case TStyleClass::Menu:
        if (part == 15)
            size = MenuSeparatorSize(style);
        else
            size = {metric(QStyle::PM_IndicatorWidth), metric(QStyle::PM_IndicatorHeight)};
        return part == 11 || part == 15 || part == 16;
    case TStyleClass::Status:
        size = {metric(QStyle::PM_SizeGripSize), metric(QStyle::PM_SizeGripSize)};
        return part == 3;
    case TStyleClass::Spin:
        size = {extent, extent / 2};
        return part >= 1;
    default:
        return false;
    }
}

int32_t PartSize(uintptr_t theme, TCanvas*, int32_t part, int32_t, const TRect* rect, int32_t, TSize& size)
{
    const TClassInfo* info = ClassOf(theme);
    QStyle* style = CurrentStyle();
    if (!info || !style)
        return VS_E_HANDLE;
    if (!PartDefined(*info, part))
        return VS_E_INVALIDARG;
    QSize natural;
    if (!NaturalSize(*style, info->Class, part, natural))
        natural = rect ? QSize(rect->Width(), rect->Height()) : QSize(0, 0);
    size = {natural.width(), natural.height()};
    return VS_S_OK;
}

constexpr int32_t kSizingMargins = 3601, kContentMargins = 3602, kCaptionMargins = 3603;

int32_t FrameWidth(QStyle& style, TStyleClass cls)
{
    switch (cls) {
    case TStyleClass::Button:
    case TStyleClass::ToolBar:
        return style.pixelMetric(QStyle::PM_ButtonMargin) / 2;
    case TStyleClass::ListView:
    case TStyleClass::TreeView:
    case TStyleClass::Rebar:
        return 0;
    default:
        return style.pixelMetric(QStyle::PM_DefaultFrameWidth);
    }
}

int32_t Margins(uintptr_t theme, TCanvas*, int32_t part, int32_t, int32_t property, const TRect*, TRect& margins)
{
    const TClassInfo* info = ClassOf(theme);
    QStyle* style = CurrentStyle();
    if (!info || !style)
        return VS_E_HANDLE;
    if (!PartDefined(*info, part))
        return VS_E_INVALIDARG;
    if (property != kSizingMargins && property != kContentMargins && property != kCaptionMargins)
        return VS_E_PROP_ID_UNSUPPORTED;
    const int32_t width = FrameWidth(*style, info->Class);
    margins = {width, width, width, width};
    return VS_S_OK;
}

int32_t ContentRect(uintptr_t theme, TCanvas* dc, int32_t part, int32_t state, const TRect& bounding, TRect& content)
{
    TRect margins;
    const int32_t result = Margins(theme, dc, part, state, kContentMargins, &bounding, margins);
    if (result == VS_S_OK)
        content = {bounding.Left + margins.Left, bounding.Top + margins.Top, bounding.Right - margins.Right,
                   bounding.Bottom - margins.Bottom};
    return result;
}

int32_t BackgroundRegion(uintptr_t theme, TCanvas*, int32_t part, int32_t, const TRect& rect, TRegion& region)
{
    const TClassInfo* info = ClassOf(theme);
    if (!info || !CurrentStyle())
        return VS_E_HANDLE;
    if (!PartDefined(*info, part))
        return VS_E_INVALIDARG;
    region = TRegion(rect);
    return VS_S_OK;
}

constexpr uint32_t DTT_GRAYED = 0x1;

int32_t ThemeText(uintptr_t theme, TCanvas& dc, int32_t part, int32_t state, const QString& text, int32_t charCount,
                  uint32_t flags, uint32_t flags2, const TRect& rect)
{
    TColor color = clBlack;
    const int32_t result = ThemeColor(theme, part, state, 3803, color);
    if (result != VS_S_OK)
        return result;
    if (flags2 & DTT_GRAYED)
        color = ToColor(QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    const TColor oldColor = dc.GetFont()->GetColor();
    const TBrushStyle oldBrush = dc.GetBrush()->GetStyle();
    dc.GetFont()->SetColor(color);
    dc.GetBrush()->SetStyle(bsClear);
    TRect r = rect;
    DrawText(dc, charCount < 0 ? text : text.left(charCount), r, flags);
    dc.GetBrush()->SetStyle(oldBrush);
    dc.GetFont()->SetColor(oldColor);
    return VS_S_OK;
}

int32_t ThemeEdge(uintptr_t theme, TCanvas& dc, int32_t, int32_t, const TRect& destRect, uint32_t edge,
                  uint32_t flags, TRect* contentRect)
{
    if (!ClassOf(theme))
        return VS_E_HANDLE;
    TRect r = destRect;
    DrawEdge(dc, r, edge, flags | (contentRect ? BF_ADJUST : 0));
    if (contentRect)
        *contentRect = r;
    return VS_S_OK;
}

uintptr_t OpenTheme(uintptr_t, const QString& classList)
{
    if (!CurrentStyle())
        return 0;
    for (const QString& name : classList.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        for (const TClassInfo& info : kClasses)
            if (name.trimmed().compare(QLatin1String(info.Name), Qt::CaseInsensitive) == 0) {
                const uintptr_t handle = State().NextHandle++;
                State().Handles.emplace(handle, info.Class);
                return handle;
            }
    return 0;
}

int32_t CloseTheme(uintptr_t theme)
{
    return State().Handles.erase(theme) ? VS_S_OK : VS_E_HANDLE;
}

bool PartIsDefined(uintptr_t theme, int32_t part, int32_t)
{
    const TClassInfo* info = ClassOf(theme);
    return info && PartDefined(*info, part);
}

int32_t CurrentThemeName(QString& fileName, QString& colorName, QString& sizeName)
{
    QStyle* style = CurrentStyle();
    if (!style)
        return VS_E_HANDLE;
    fileName = style->name();
    colorName = QStringLiteral("NormalColor");
    sizeName = QStringLiteral("NormalSize");
    return VS_S_OK;
}

// The window's parent paints, background and client, into the canvas moved
// so that the window's client origin is the canvas's origin: what shows
// round a part that does not fill its rectangle is what lies behind it.
int32_t ParentBackground(uintptr_t window, TCanvas& dc, const TRect* rect)
{
    auto* control = reinterpret_cast<TWinControl*>(window);
    TWinControl* parent = control ? control->GetParent() : nullptr;
    if (!CurrentStyle() || !parent)
        return VS_E_HANDLE;
    const TPoint at = parent->ScreenToClient(control->ClientToScreen({0, 0}));
    const int32_t saved = dc.SaveDC();
    try {
        if (rect)
            dc.IntersectClipRect(*rect);
        dc.OffsetViewportOrg(-at.X, -at.Y);
        parent->Perform(WM_PRINT, reinterpret_cast<uintptr_t>(&dc), PRF_ERASEBKGND | PRF_CLIENT);
    } catch (...) {
        dc.RestoreDC(saved);
        throw;
    }
    dc.RestoreDC(saved);
    return VS_S_OK;
}

// ------------------------------------------------------------ change notice

// Hears the application's style and palette changes (a style being
// replaced is destroyed) and, once the burst of events is over, forgets the
// drawn parts. A new style is told to every hidden window as a theme change;
// a new palette alone reaches them as the platform's system-colour change,
// as it would on Windows, so a listener hears each change once.
class TStyleWatcher : public QObject {
public:
    explicit TStyleWatcher(QApplication* app) : QObject(app)
    {
        app->installEventFilter(this);
        Follow();
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::ApplicationPaletteChange)
            Schedule(false);
        else if (type == QEvent::StyleChange || type == QEvent::ThemeChange)
            Schedule(true);
        return false;
    }

private:
    void Follow()
    {
        connect(QApplication::style(), &QObject::destroyed, this, &TStyleWatcher::StyleGone, Qt::UniqueConnection);
    }
    void StyleGone() { Schedule(true); }
    void Schedule(bool styleChanged)
    {
        FStyleChanged = FStyleChanged || styleChanged;
        if (FPending)
            return;
        FPending = true;
        QTimer::singleShot(0, this, [this] { Announce(); });
    }
    void Announce()
    {
        FPending = false;
        Follow();
        State().Images.clear();
        if (std::exchange(FStyleChanged, false))
            BroadcastThemeChanged();
    }

    bool FPending = false;
    bool FStyleChanged = false;
};

void WatchStyle()
{
    static QPointer<QApplication> watched;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || watched == app)
        return;
    watched = app;
    new TStyleWatcher(app); // owned by the application
}

} // namespace

bool VisualStylesSwitchedOn()
{
    return qEnvironmentVariable("VELMIRA_VISUAL_STYLES").compare(QLatin1String("off"), Qt::CaseInsensitive) != 0;
}

const TLibraryExports& VisualStylesExports()
{
    WatchStyle();
    static const TLibraryExports exports{
        {QStringLiteral("OpenThemeData"), TOpenThemeData(OpenTheme)},
        {QStringLiteral("CloseThemeData"), TCloseThemeData(CloseTheme)},
        {QStringLiteral("IsThemeActive"), TIsThemeActive([] { return CurrentStyle() != nullptr; })},
        {QStringLiteral("IsAppThemed"), TIsThemeActive([] { return CurrentStyle() != nullptr; })},
        {QStringLiteral("IsThemePartDefined"), TIsThemePartDefined(PartIsDefined)},
        {QStringLiteral("DrawThemeBackground"), TDrawThemeBackground(DrawBackground)},
        {QStringLiteral("DrawThemeEdge"), TDrawThemeEdge(ThemeEdge)},
        {QStringLiteral("DrawThemeText"), TDrawThemeText(ThemeText)},
        {QStringLiteral("GetThemeBackgroundContentRect"), TGetThemeBackgroundContentRect(ContentRect)},
        {QStringLiteral("GetThemePartSize"), TGetThemePartSize(PartSize)},
        {QStringLiteral("GetThemeMargins"), TGetThemeMargins(Margins)},
        {QStringLiteral("GetThemeBackgroundRegion"), TGetThemeBackgroundRegion(BackgroundRegion)},
        {QStringLiteral("GetThemeColor"), TGetThemeColor(ThemeColor)},
        {QStringLiteral("GetCurrentThemeName"), TGetCurrentThemeName(CurrentThemeName)},
        {QStringLiteral("DrawThemeParentBackground"), TDrawThemeParentBackground(ParentBackground)},
        {QStringLiteral("BufferedPaintInit"), TBufferedPaintInit(BufferedPaintInitOrUnInit)},
        {QStringLiteral("BufferedPaintUnInit"), TBufferedPaintInit(BufferedPaintInitOrUnInit)},
        {QStringLiteral("BeginBufferedPaint"), TBeginBufferedPaint(BeginPaintBuffer)},
        {QStringLiteral("EndBufferedPaint"), TEndBufferedPaint(EndPaintBuffer)},
        {QStringLiteral("BufferedPaintSetAlpha"), TBufferedPaintSetAlpha(SetPaintBufferAlpha)},
    };
    return exports;
}

const TLibraryExports& DesktopCompositionExports()
{
    static const TLibraryExports exports{
        {QStringLiteral("DwmIsCompositionEnabled"), TDwmIsCompositionEnabled([](bool& enabled) {
             enabled = CompositingManagerRunning();
             return VS_S_OK;
         })},
    };
    return exports;
}

const TLibraryExports* VisualStylesLibrary()
{
    return VisualStylesSwitchedOn() ? &VisualStylesExports() : nullptr;
}

const TLibraryExports* DesktopCompositionLibrary()
{
    return VisualStylesSwitchedOn() ? &DesktopCompositionExports() : nullptr;
}
