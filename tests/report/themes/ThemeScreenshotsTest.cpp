// The preview's bars in each theme and Office 2003 scheme: a form with a top
// dock of two toolbars (glyph, drop-down, split, disabled and checked
// buttons, separators, an edit item) and a status bar with panels and grip;
// a drop-down menu's own window; a floating toolbar. Each scene is also
// saved alone (dock, edit item, status bar). The pictures go to the
// test output to be looked at; pixels at known places are read back with
// ImageMagick and compared with the theme's colours.

#include "report/themes/ppWKVAluminumTheme.h"
#include "platform/graphics/ImageCodecs.h"
#include "report/themes/ppWKVOffice2003Theme.h"
#include "report/themes/ppWKVOffice2007Theme.h"
#include "report/toolbar/ppToolResources.h"
#include "report/toolbar/ppToolbarWKV.h"
#include "report/toolbar/ppWKVStatusBars.h"
#include "tests/support/TestOutput.h"
#include "tests/support/ui/UiHarness.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// A pixel of a PNG as ImageMagick reads it; clNone without the tool.
TColor MagickPixel(const QString& file, int32_t x, int32_t y)
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty() || file.isEmpty())
        return clNone;
    QProcess process;
    process.start(convert, {file, QStringLiteral("-crop"), QStringLiteral("1x1+%1+%2").arg(x).arg(y),
                            QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("txt:-")});
    process.waitForFinished();
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const int32_t hash = out.indexOf(QLatin1Char('#'), out.indexOf(QLatin1Char('\n')));
    if (hash < 0)
        return clNone;
    const uint32_t rgb = out.mid(hash + 1, 6).toUInt(nullptr, 16);
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

TppWKPopupWindow* OpenPopup()
{
    for (TWinControl* w : UiTest::TopLevelWindows())
        if (auto* popup = dynamic_cast<TppWKPopupWindow*>(w))
            return popup;
    return nullptr;
}

class ThemeScreens : public ::testing::Test {
protected:
    ThemeScreens()
    {
        FForm = FApp.App().CreateForm<TForm>();
        FForm->SetBounds(80, 80, 520, 150);
        FDock = new TppDock(FForm);
        FDock->SetParent(FForm);
        FFirst = NewToolbar();
        FSecond = NewToolbar();
        FillFirst();
        FillSecond();
        auto* status = new TppWKVStatusBar(FForm);
        FStatus = status;
        status->SetParent(FForm);
        for (const char* text : {"Page 1 of 3", "100%", "Ready"}) {
            TppWKVStatusPanel* panel = status->GetPanels()->Add();
            panel->SetText(QString::fromLatin1(text));
            panel->SetWidth(110);
        }
        status->SetSizeGrip(true);
        UiTest::ShowForm(FForm);
    }

    TppToolbar* NewToolbar()
    {
        auto* toolbar = new TppToolbar(FForm);
        toolbar->SetName(QStringLiteral("Bar%1").arg(++FBars));
        toolbar->Initialize(FDock);
        return toolbar;
    }

    void FillFirst()
    {
        for (const char* name : {"PPPRINT", "PPEMAIL"})
            FFirst->AddButton()->SetImageIndex(GetToolImageList()->AddTool(name));
        FFirst->AddSeparator();
        TppSubMenuItem* zoom = FFirst->AddSubMenu();
        zoom->SetImageIndex(GetToolImageList()->AddTool("PPZOOM100PERCENT"));
        zoom->SetOptions({wkoDropdownArrow});
        zoom->AddChildItem()->SetCaption(QStringLiteral("100%"));
        TppSubMenuItem* split = FFirst->AddSubMenu();
        split->SetImageIndex(GetToolImageList()->AddTool("PPZOOMWHOLEPAGE"));
        split->SetDropdownCombo(true);
        split->AddChildItem()->SetCaption(QStringLiteral("Whole page"));
        FFirst->AddSeparator();
        FEdit = FFirst->AddEdit();
        FEdit->SetText(QStringLiteral("12"));
    }

    void FillSecond()
    {
        for (const char* name : {"PPFIRSTPAGE", "PPPRIORPAGE", "PPNEXTPAGE", "PPLASTPAGE"})
            FSecond->AddButton()->SetImageIndex(GetToolImageList()->AddTool(name));
        FSecond->GetItems()->GetItem(0)->SetEnabled(false);
        FSecond->AddSeparator();
        TppWKVItem* single = FSecond->AddButton();
        single->SetImageIndex(GetToolImageList()->AddTool("PPPAGESINGLE"));
        single->SetChecked(true);
        FSecond->AddButton()->SetImageIndex(GetToolImageList()->AddTool("PPPAGECONTINUOUS"));
    }

    // Shows a menu with a submenu, a checked item and a separator, moves the
    // keyboard onto its first item and saves the menu's own window.
    QString MenuShot(const QString& name)
    {
        auto* menu = new TppWKVPopupMenu(FForm);
        auto add = [&](const QString& caption) {
            auto* item = new TppWKVItem(FForm);
            item->SetCaption(caption);
            menu->GetItems()->Add(item);
            return item;
        };
        add(QStringLiteral("&Print"));
        add(QStringLiteral("&Whole page"))->SetChecked(true);
        menu->GetItems()->Add(new TppWKVSeparatorItem(FForm));
        auto* sub = new TppWKVSubmenuItem(FForm);
        sub->SetCaption(QStringLiteral("&Zoom"));
        menu->GetItems()->Add(sub);
        auto* inner = new TppWKVItem(FForm);
        inner->SetCaption(QStringLiteral("100%"));
        sub->Add(inner);
        QString shot;
        UiTest::TLoopScript script({[] { UiTest::Key(Qt::Key_Down); },
                                    [&] {
                                        if (TppWKPopupWindow* popup = OpenPopup())
                                            shot = UiTest::SaveScreenshot(popup, name);
                                    },
                                    [] { UiTest::Key(Qt::Key_Escape); }});
        const TRect bounds = FForm->GetBoundsRect();
        menu->Popup(bounds.Left + 40, bounds.Top + 60);
        UiTest::ProcessEvents();
        delete menu;
        return shot;
    }

    // The scenes of the form on their own: the top dock with both toolbars,
    // the edit item and the status bar with its grip.
    void SceneShots(const QString& look)
    {
        EXPECT_FALSE(UiTest::SaveScreenshot(FDock, look + QStringLiteral("-dock")).isEmpty());
        EXPECT_FALSE(UiTest::SaveScreenshot(FStatus, look + QStringLiteral("-statusbar")).isEmpty());
        TppWKItemViewer* edit = FFirst->GetView()->Find(FEdit);
        ASSERT_NE(edit, nullptr);
        const TRect r = edit->GetBoundsRect();
        const QImage bar = UiTest::Grab(FFirst);
        EXPECT_TRUE(bar.copy(r.Left, r.Top, r.Width(), r.Height())
                        .save(TestOutput::FilePath(look + QStringLiteral("-edit.png")), "PNG"));
    }

    // A toolbar of its own floats, so the docked ones keep their places.
    QString FloatingShot(const QString& name)
    {
        TppToolbar* floating = NewToolbar();
        for (const char* glyph : {"PPFIRSTPAGE", "PPPRIORPAGE", "PPNEXTPAGE", "PPLASTPAGE"})
            floating->AddButton()->SetImageIndex(GetToolImageList()->AddTool(glyph));
        floating->SetCaption(QStringLiteral("Pages"));
        floating->SetFloatingPosition(TPoint(FForm->GetLeft() + 40, FForm->GetTop() + 200));
        floating->SetFloating(true);
        UiTest::ProcessEvents();
        QString shot;
        if (floating->GetFloatParent())
            shot = UiTest::SaveScreenshot(floating->GetFloatParent(), name);
        delete floating;
        UiTest::ProcessEvents();
        return shot;
    }

    // Narrows the form until the first toolbar hides buttons behind its
    // chevron; saves the toolbar and the chevron's open popup.
    QString ChevronShot(const QString& name)
    {
        const int32_t width = FForm->GetClientWidth();
        FForm->SetClientSize(170, FForm->GetClientHeight());
        UiTest::ProcessEvents();
        QString shot = UiTest::SaveScreenshot(FFirst, name);
        TppWKItemViewer* chevron = FFirst->GetView()->Find(FFirst->GetChevronItem());
        if (chevron && !chevron->GetBoundsRect().IsEmpty()) {
            const TRect r = chevron->GetBoundsRect();
            UiTest::TLoopScript script(
                {[&] {
                     if (TppWKPopupWindow* popup = OpenPopup())
                         UiTest::SaveScreenshot(popup, name + QStringLiteral("-popup"));
                 },
                 [] { UiTest::Key(Qt::Key_Escape); }, [] { UiTest::Key(Qt::Key_Escape); }});
            UiTest::Click(FFirst, {r.Left + r.Width() / 2, r.Top + r.Height() / 2});
            UiTest::ProcessEvents();
        } else {
            shot.clear();
        }
        FForm->SetClientSize(width, FForm->GetClientHeight());
        UiTest::ProcessEvents();
        return shot;
    }

    UiTest::TUiApp FApp;
    TForm* FForm = nullptr;
    TppDock* FDock = nullptr;
    TppToolbar* FFirst = nullptr;
    TppToolbar* FSecond = nullptr;
    TWinControl* FStatus = nullptr;
    TppWKVEditItem* FEdit = nullptr;
    int FBars = 0;
};

// A control that hears the nexus's theme changes.
class TThemeListener : public TCustomControl {
public:
    explicit TThemeListener(TComponent* owner) : TCustomControl(owner) { AddNexusNotification(this); }
    ~TThemeListener() override { RemoveNexusNotification(this); }
    QStringList Heard;

protected:
    void Dispatch(TMessage& message) override
    {
        if (message.Msg == WKVM_THEMECHANGE)
            Heard.append(QStringLiteral("%1/%2").arg(message.WParam).arg(message.LParam));
        TCustomControl::Dispatch(message);
    }
};

TEST_F(ThemeScreens, ANewSchemeHasEveryThemedControlMeasureAndPaintAgain)
{
    SelectTheme(QStringLiteral("Office2003"));
    TThemeListener listener(FForm);
    Office2003SchemeInstance().SetUserScheme(usMetallic);
    EXPECT_EQ(listener.Heard, QStringList({"1/1", "2/1", "3/1"}));
    listener.Heard.clear();
    // The scheme in force stays: nothing to tell.
    Office2003SchemeInstance().SetUserScheme(usMetallic);
    EXPECT_TRUE(listener.Heard.isEmpty());
    Office2003SchemeInstance().SetUserScheme(usAdaptive);
    EXPECT_EQ(listener.Heard.size(), 3);
}

TEST_F(ThemeScreens, Office2003InEachSchemeAndTheOtherThemes)
{
    struct Look {
        QString Theme;
        TOffice2003UserScheme Scheme;
        QString Name;
    };
    const Look looks[] = {
        {QStringLiteral("Office2003"), usBlue, QStringLiteral("theme-Office2003-Blue")},
        {QStringLiteral("Office2003"), usMetallic, QStringLiteral("theme-Office2003-Metallic")},
        {QStringLiteral("Office2003"), usGreen, QStringLiteral("theme-Office2003-Green")},
        {QStringLiteral("Office2003"), usAdaptive, QStringLiteral("theme-Office2003-Adaptive")},
        {QStringLiteral("OfficeXP"), usAdaptive, QStringLiteral("theme-OfficeXP")},
        {QStringLiteral("Default"), usAdaptive, QStringLiteral("theme-Default")},
        {QStringLiteral("Whidbey"), usAdaptive, QStringLiteral("theme-Whidbey")},
        {QStringLiteral("Aluminum"), usAdaptive, QStringLiteral("theme-Aluminum")},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.Name.toStdString());
        SelectTheme(look.Theme);
        Office2003SchemeInstance().SetUserScheme(look.Scheme);
        UiTest::ProcessEvents();
        const QString form = UiTest::SaveScreenshot(FForm, look.Name + QStringLiteral("-form"));
        ASSERT_FALSE(form.isEmpty());
        SceneShots(look.Name);
        const QString menu = MenuShot(look.Name + QStringLiteral("-menu"));
        const QString floating = FloatingShot(look.Name + QStringLiteral("-floating"));
        const QString chevron = ChevronShot(look.Name + QStringLiteral("-chevron"));
        EXPECT_FALSE(menu.isEmpty());
        EXPECT_FALSE(floating.isEmpty());
        EXPECT_FALSE(chevron.isEmpty());
        auto* office2003 = dynamic_cast<TppWKVOffice2003Theme*>(CurrentTheme());
        if (!office2003 || MagickPixel(form, 0, 0) == clNone)
            continue;
        const TppWKV2003Colors& c = office2003->Colors();
        // The dock beside the toolbars; the toolbar's rounded corner, first
        // gradient row and shadow line; the popup's frame and body.
        const TRect dock = FDock->GetBoundsRect();
        EXPECT_EQ(MagickPixel(form, dock.Right - 3, dock.Top + 3), c.DockColor);
        EXPECT_EQ(MagickPixel(TestOutput::FilePath(look.Name + QStringLiteral("-dock.png")), dock.Width() - 3, 3),
                  c.DockColor);
        const QString bar = UiTest::SaveScreenshot(FFirst, look.Name + QStringLiteral("-toolbar"));
        const int32_t middle = FFirst->GetWidth() / 2, bottom = FFirst->GetHeight() - 1;
        EXPECT_EQ(MagickPixel(bar, 0, 0), c.DockColor);
        EXPECT_EQ(MagickPixel(bar, middle, 0), c.ToolbarColor1);
        EXPECT_EQ(MagickPixel(bar, middle, bottom), c.ToolbarFrameColor1);
        EXPECT_EQ(MagickPixel(bar, middle, bottom - 1), c.ToolbarColor2);
        EXPECT_EQ(MagickPixel(menu, 0, 5), c.PopupFrameColor);
        EXPECT_EQ(MagickPixel(menu, 60, 1), c.PopupColor);
        // The floating frame's ring and caption band are the theme's, not the
        // classic raised edge and active caption.
        EXPECT_EQ(MagickPixel(floating, 0, 20), c.WinFrameColors[0]);
        EXPECT_EQ(MagickPixel(floating, 4, 4), c.WinFrameColors[1]);
    }
    SelectTheme(QStringLiteral("Office2003"));
    Office2003SchemeInstance().SetUserScheme(usAdaptive);
}

TEST_F(ThemeScreens, TheOffice2007FamilyInEachScheme)
{
    const char* schemes[] = {"Blue", "Silver", "Black"};
    for (const char* name : {"Office2007", "Outlook2007"}) {
        SelectTheme(QString::fromLatin1(name));
        for (int32_t s = 0; s < 3; ++s) {
            const QString look =
                QStringLiteral("theme-%1-%2").arg(QLatin1String(name), QLatin1String(schemes[s]));
            SCOPED_TRACE(look.toStdString());
            Office2007SchemeInstance().SetUserScheme(static_cast<TOffice2007UserScheme>(s));
            UiTest::ProcessEvents();
            auto* theme = dynamic_cast<TppWKVOffice2007ThemeBase*>(CurrentTheme());
            ASSERT_NE(theme, nullptr);
            // Choosing the scheme re-coloured the theme in use.
            EXPECT_EQ(theme->GetColorScheme(), static_cast<TOffice2007Scheme>(s));
            const QString form = UiTest::SaveScreenshot(FForm, look + QStringLiteral("-form"));
            ASSERT_FALSE(form.isEmpty());
            SceneShots(look);
            const QString menu = MenuShot(look + QStringLiteral("-menu"));
            EXPECT_FALSE(FloatingShot(look + QStringLiteral("-floating")).isEmpty());
            EXPECT_FALSE(ChevronShot(look + QStringLiteral("-chevron")).isEmpty());
            if (MagickPixel(form, 0, 0) == clNone)
                continue;
            const TppWKV2003Colors& c = theme->Colors();
            const TRect dock = FDock->GetBoundsRect();
            EXPECT_EQ(MagickPixel(form, dock.Right - 3, dock.Top + 3), c.DockColor);
            EXPECT_EQ(MagickPixel(TestOutput::FilePath(look + QStringLiteral("-dock.png")), dock.Width() - 3, 3),
                      c.DockColor);
            EXPECT_EQ(MagickPixel(menu, 0, 5), c.PopupFrameColor);
            // The popup's inside: the toolbar colour in Office 2007, the
            // popup colour in Outlook 2007.
            EXPECT_EQ(MagickPixel(menu, 60, 1),
                      QByteArray(name) == "Office2007" ? c.ToolbarColor1 : c.PopupColor);
        }
    }
    Office2007SchemeInstance().SetUserScheme(TOffice2007UserScheme::usAdaptive);
    SelectTheme(QStringLiteral("Office2003"));
}

} // namespace

namespace {

// The dock panel's frame and caption on a picture of its own.
void SaveDockPanel(TCanvas& canvas, const TRect& r, const QString& theme)
{
    TBitmap panel;
    panel.SetPixelFormat(pf32bit);
    panel.SetSize(r.Width(), r.Height());
    panel.GetCanvas()->BitBlt(0, 0, r.Width(), r.Height(), canvas, r.Left, r.Top, SRCCOPY);
    TPngImage png;
    png.Assign(&panel);
    const QString file = TestOutput::FilePath(QStringLiteral("theme-%1-dockpanel.png").arg(theme));
    png.SaveToFile(file);
    EXPECT_TRUE(QFile::exists(file));
}

// The frames the framework asks the themes for, painted on a canvas of
// their own in each theme: a docked toolbar's border with drag handle and
// close button, a floating window, a dock panel with its caption and the
// status bar; and what no control of ours asks for but a theme paints on
// request: menu-bar window buttons, scroll arrows, check boxes and radio
// buttons. Written as bitmaps to be looked at.
TEST(ThemeFrames, FramesOfEveryThemeToLookAt)
{
    // "Default" joins the registry with the first theme the layer picks.
    CurrentTheme();
    for (const char* name :
         {"Office2003", "OfficeXP", "Default", "Whidbey", "Aluminum", "Office2007", "Outlook2007"}) {
        TppWKVTheme* theme = AcquireTheme(QString::fromLatin1(name));
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf32bit);
        bitmap.SetSize(230, 150);
        TCanvas& canvas = *bitmap.GetCanvas();
        canvas.GetBrush()->SetColor(theme->GetViewColor(0));
        canvas.FillRect(TRect(0, 0, 230, 150));
        TppWKVToolbarInfo toolbar;
        toolbar.ViewType = VIEW_PLAIN_TOOLBAR;
        toolbar.AllowDrag = true;
        toolbar.BorderStyle = bsSingle;
        toolbar.BorderSize = TPoint(2, 2);
        toolbar.ClientWidth = 96;
        toolbar.ClientHeight = 22;
        toolbar.CloseButtonState = CDBS_VISIBLE;
        toolbar.EffectiveColor = theme->GetViewColor(VIEW_PLAIN_TOOLBAR);
        TRect bar(4, 4, 104, 30);
        theme->PaintBackgnd(canvas, TRect(), bar, bar, theme->GetViewColor(VIEW_PLAIN_TOOLBAR), false,
                            VIEW_PLAIN_TOOLBAR);
        theme->PaintToolbarNCArea(canvas, bar, toolbar);
        canvas.GetBrush()->SetColor(theme->GetViewColor(VIEW_PLAIN_TOOLBAR));
        TppWKVWindowInfo window;
        window.ViewType = VIEW_PLAIN_TOOLBAR | VIEW_FLOATING;
        window.ShowCaption = true;
        window.Active = true;
        window.FloatingBorderSize = TPoint(3, 3);
        window.ClientWidth = 100;
        window.ClientHeight = 30;
        window.CloseButtonState = CDBS_VISIBLE | CDBS_HOT;
        window.RedrawPart = WRP_BORDER | WRP_CAPTION | WRP_CLOSEBTN;
        window.Caption = QStringLiteral("Pages");
        theme->PaintFloatingBorder(canvas, TRect(120, 4, 226, 56), window);
        TppWKVDockPanelInfo panel;
        panel.ViewType = VIEW_DOCK_PANEL;
        panel.IsVertical = true;
        panel.ShowCaption = true;
        panel.BorderSize = TPoint(3, 3);
        panel.CloseButtonState = CDBS_VISIBLE;
        panel.Caption = QStringLiteral("Outline");
        panel.EffectiveColor = theme->GetViewColor(VIEW_DOCK_PANEL);
        const TRect panelBounds(4, 40, 110, 110);
        TRect panelRect = panelBounds;
        theme->PaintDockPanelNCArea(canvas, panelRect, panel);
        SaveDockPanel(canvas, panelBounds, QString::fromLatin1(name));
        // Close, minimise and restore of a menu bar: plain, hot, pushed.
        const uint32_t kinds[] = {0, 1, 3};
        for (int i = 0; i < 3; ++i) {
            TppWKVItemInfo info;
            info.ViewType = VIEW_MENU_BAR;
            info.ItemOptions = ITEM_TOOLBAR_STYLE;
            info.Enabled = true;
            info.HoverKind = i == 1 ? hkMouseHover : hkNone;
            info.Pushed = i == 2;
            TRect r(120 + i * 20, 62, 136 + i * 20, 76);
            theme->PaintMDIButton(canvas, r, info, kinds[i]);
        }
        // Scroll arrows up, down, left and right; the second and fourth hot.
        for (int type = 1; type <= 4; ++type)
            theme->PaintPageScrollButton(canvas, TRect(100 + type * 20, 80, 114 + type * 20, 94), type,
                                         type % 2 == 0);
        // Check boxes (plain, checked, mixed, checked and disabled, hot) and
        // radio buttons (plain, checked, pushed).
        const std::pair<int32_t, int32_t> marks[] = {{1, 0},    {1, 0x01}, {1, 0x02}, {1, 0x05},
                                                     {1, 0x08}, {2, 0},    {2, 0x01}, {2, 0x10}};
        for (int i = 0; i < 8; ++i) {
            TRect r(118 + i * 14, 100, 131 + i * 14, 113);
            theme->PaintFrameControl(canvas, r, marks[i].first, marks[i].second, nullptr);
        }
        TRect status(0, 122, 230, 150);
        theme->PaintStatusBar(canvas, status, 0);
        TRect first(2, 124, 80, 148), last(82, 124, 210, 148), grip(214, 134, 230, 150);
        theme->PaintStatusBar(canvas, first, 1);
        theme->PaintStatusBar(canvas, last, 2);
        theme->PaintStatusBar(canvas, grip, 3);
        const QString file = TestOutput::FilePath(QStringLiteral("%1.bmp").arg(QString::fromLatin1(name)));
        bitmap.SaveToFile(file);
        EXPECT_TRUE(QFile::exists(file));
        ReleaseTheme(theme);
    }
}

} // namespace
