// The Office 2003 scheme menu under real input on an X server of the test's
// own, driven by xdotool: the first toolbar of a run without settings makes
// "Office2003" current in the look of the system colours and stores it; the
// scheme menu in a popup, "Green" chosen by the keyboard, repaints the
// toolbar in green and stores the choice. The settings file is read back
// with Python's configparser. Then the themed controls under real keys and
// clicks: the edit item (Enter, Tab, Escape, a click elsewhere with and
// without extended accept), both parts of a split button, a held repeat
// button and the status bar's size grip.

#include "report/themes/ThemesClasses.h"
#include "report/themes/ppWKVOffice2003Theme.h"
#include "report/themes/ppWKVOffice2007Theme.h"
#include "report/toolbar/ppToolResources.h"
#include "report/toolbar/ppToolbarWKV.h"
#include "report/toolbar/ppWKVDkPanels.h"
#include "report/toolbar/ppWKVStatusBars.h"
#include "report/toolbar/ppWKDReg.h"

#include "tests/support/PythonTools.h"
#include "tests/support/TestOutput.h"
#include "tests/support/ui/UiHarness.h"

#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

void RegisterThemesInputClasses()
{
    RegisterToolbarClasses();
    RegisterThemesClasses();
}

namespace {

void Xdo(const QStringList& args)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0) << args.join(' ').toStdString();
}

// Clicks, presses or releases at a point of a control, in screen pixels.
void XdoAt(TControl* control, const TPoint& p, const QStringList& action)
{
    const TPoint s = control->ClientToScreen(p);
    Xdo(QStringList{"mousemove", QString::number(s.X), QString::number(s.Y)} + action);
}

// One value of the settings file as Python's configparser reads it.
QString ReadSetting(const QString& section, const QString& key)
{
    const QString python = PythonWith(QStringLiteral("configparser"));
    if (python.isEmpty())
        return QStringLiteral("<no python>");
    QProcess process;
    process.start(python, {QStringLiteral("-c"),
                           QStringLiteral("import configparser,sys\n"
                                          "c=configparser.ConfigParser(interpolation=None)\n"
                                          "c.optionxform=str\n"
                                          "c.read(sys.argv[1],encoding='utf-8-sig')\n"
                                          "print(c[sys.argv[2]][sys.argv[3]])"),
                           QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Folvane/Folvane.ini"),
                           section, key});
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

std::vector<TWinControl*> OpenPopups()
{
    std::vector<TWinControl*> popups;
    for (TWinControl* w : UiTest::TopLevelWindows())
        if (dynamic_cast<TppWKPopupWindow*>(w))
            popups.push_back(w);
    return popups;
}

// The scheme menu popped up at a point of the screen and driven by the
// keyboard: Down onto its one item, Right into the submenu, then the keys
// given there. Each key goes only to a menu that is open, however long a
// loaded machine takes to open it; the waits do not block, so the menu's
// own loop reads the keys meanwhile.
void ChooseFromSchemeMenu(TppWKVPopupMenu* aMenu, const TPoint& aAt, const QStringList& aSubmenuKeys)
{
    auto first = std::make_shared<TWinControl*>(nullptr);
    UiTest::TInputScript(
        {UiTest::TInputScript::Act([aMenu, aAt] {
             // Popped up from the event loop: the menu's loop runs there, and
             // the next steps run inside it.
             QTimer::singleShot(0, [aMenu, aAt] { aMenu->Popup(aAt.X, aAt.Y); });
         }),
         [first] {
             const std::vector<TWinControl*> popups = OpenPopups();
             *first = popups.size() == 1 ? popups.front() : nullptr;
             return *first != nullptr;
         },
         UiTest::TInputScript::Act([] { Xdo({"key", "Down", "Right"}); }),
         [first] {
             const std::vector<TWinControl*> popups = OpenPopups();
             return std::any_of(popups.begin(), popups.end(), [first](TWinControl* p) { return p != *first; });
         },
         UiTest::TInputScript::Act([aSubmenuKeys] { Xdo(QStringList{"key"} + aSubmenuKeys); })})
        .Run();
}

TEST(SchemeMenu, GreenChosenFromTheMenuRepaintsTheToolbarAndIsStored)
{
    UiTest::TUiApp app;
    TForm* form = app.App().CreateForm<TForm>();
    form->SetBounds(100, 100, 420, 200);
    auto* dock = new TppDock(form);
    dock->SetParent(form);
    auto* toolbar = new TppToolbar(form);
    toolbar->SetName(QStringLiteral("Bar"));
    toolbar->Initialize(dock);
    toolbar->AddButton()->SetImageIndex(GetToolImageList()->AddTool(QStringLiteral("PPPRINT")));
    UiTest::ShowForm(form);
    ASSERT_TRUE(UiTest::WaitUntil([form] { return form->GetActive(); }));

    // No settings file: Office 2003 in the look of the system colours, and
    // reading the settings wrote none.
    auto* theme = dynamic_cast<TppWKVOffice2003Theme*>(CurrentTheme());
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(theme->GetColorScheme(), osUnknown);
    const bool python = ReadSetting("ThemeInfo", "ThemeName") != "<no python>";
    if (python) {
        EXPECT_EQ(ReadSetting("ThemeInfo", "ThemeName"), "");
        EXPECT_EQ(ReadSetting("ThemeInfo", "Office2003UserScheme"), "");
    }

    auto* menu = new TppWKVPopupMenu(form);
    std::unique_ptr<TppSubMenuItem> schemes = TppThemeManager::GetThemeSubMenu(QStringLiteral("Office2003"));
    ASSERT_NE(schemes, nullptr);
    schemes->SetCaption(QStringLiteral("Colour scheme"));
    menu->GetItems()->Add(schemes.release());
    ChooseFromSchemeMenu(menu, form->ClientToScreen(TPoint(40, 60)), {"g"});
    ASSERT_TRUE(UiTest::WaitUntil([] { return Office2003SchemeInstance().GetUserScheme() == usGreen; }, 5000));
    UiTest::ProcessEvents();

    theme = dynamic_cast<TppWKVOffice2003Theme*>(CurrentTheme());
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(theme->GetColorScheme(), osGreen);
    const QImage shot = UiTest::Grab(toolbar);
    UiTest::SaveScreenshot(toolbar, QStringLiteral("green-toolbar"));
    EXPECT_EQ(UiTest::PixelColor(shot, toolbar->GetWidth() / 2, 0), theme->Colors().ToolbarColor1);
    EXPECT_EQ(theme->Colors().ToolbarColor1, 0xDEF7F4);
    if (python)
        EXPECT_EQ(ReadSetting("ThemeInfo", "Office2003UserScheme"), "2");
    else
        GTEST_SKIP() << "no Python with configparser to read the settings";
}

// "Black" chosen by the keyboard from the Office 2007 scheme menu, first
// with Office 2007 current and then with Outlook 2007: each repaints dark
// and the choice is stored.
TEST(SchemeMenu, BlackChosenFromTheOffice2007MenuRecoloursEitherTheme)
{
    UiTest::TUiApp app;
    TForm* form = app.App().CreateForm<TForm>();
    form->SetBounds(100, 100, 420, 200);
    auto* dock = new TppDock(form);
    dock->SetParent(form);
    auto* toolbar = new TppToolbar(form);
    toolbar->SetName(QStringLiteral("Bar"));
    toolbar->Initialize(dock);
    toolbar->AddButton()->SetImageIndex(GetToolImageList()->AddTool(QStringLiteral("PPPRINT")));
    UiTest::ShowForm(form);
    ASSERT_TRUE(UiTest::WaitUntil([form] { return form->GetActive(); }));
    const bool python = ReadSetting("ThemeInfo", "ThemeName") != "<no python>";
    for (const char* name : {"Office2007", "Outlook2007"}) {
        SCOPED_TRACE(name);
        Office2007SchemeInstance().SetUserScheme(TOffice2007UserScheme::usBlue);
        SelectTheme(QString::fromLatin1(name));
        UiTest::ProcessEvents();
        auto* menu = new TppWKVPopupMenu(form);
        std::unique_ptr<TppSubMenuItem> schemes = TppThemeManager::GetThemeSubMenu(QStringLiteral("Office2007"));
        ASSERT_NE(schemes, nullptr);
        schemes->SetCaption(QStringLiteral("Colour scheme"));
        menu->GetItems()->Add(schemes.release());
        // The submenu opens on Blue; two steps down is Black.
        ChooseFromSchemeMenu(menu, form->ClientToScreen(TPoint(40, 60)), {"Down", "Down", "Return"});
        ASSERT_TRUE(UiTest::WaitUntil(
            [] { return Office2007SchemeInstance().GetUserScheme() == TOffice2007UserScheme::usBlack; }, 5000));
        UiTest::ProcessEvents();
        auto* theme = dynamic_cast<TppWKVOffice2007ThemeBase*>(CurrentTheme());
        ASSERT_NE(theme, nullptr);
        EXPECT_EQ(theme->GetName(), QString::fromLatin1(name));
        EXPECT_EQ(theme->GetColorScheme(), TOffice2007Scheme::osBlack);
        EXPECT_EQ(theme->Colors().DockColor, 0x535353);
        const QImage shot = UiTest::Grab(form);
        UiTest::SaveScreenshot(form, QStringLiteral("theme-%1-Black-chosen").arg(QLatin1String(name)));
        const TRect d = dock->GetBoundsRect();
        EXPECT_EQ(UiTest::PixelColor(shot, d.Right - 3, d.Top + 3), 0x535353);
        if (python) {
            EXPECT_EQ(ReadSetting("ThemeInfo", "Office2007UserScheme"), "2");
        }
        delete menu;
    }
    Office2007SchemeInstance().SetUserScheme(TOffice2007UserScheme::usAdaptive);
    SelectTheme(QStringLiteral("Office2003"));
}

using UiTest::TInputScript;

// A form with a themed toolbar holding an edit item and a button after it.
class ThemedInput : public ::testing::Test {
protected:
    ThemedInput()
    {
        FForm = FApp.App().CreateForm<TForm>();
        FForm->SetBounds(100, 100, 420, 240);
        auto* dock = new TppDock(FForm);
        dock->SetParent(FForm);
        FToolbar = new TppToolbar(FForm);
        FToolbar->Initialize(dock);
        FEdit = FToolbar->AddEdit();
        FEdit->SetText("1");
        FNext = FToolbar->AddButton();
        FNext->SetCaption("Seguinte");
    }

    void Show()
    {
        UiTest::ShowForm(FForm);
        ASSERT_TRUE(UiTest::WaitUntil([this] { return FForm->GetActive(); }));
        FToolbar->GetView()->ValidatePositions();
    }

    TCustomEdit* EditControl() const
    {
        auto* viewer = dynamic_cast<TppWKEditItemViewer*>(FToolbar->GetView()->Find(FEdit));
        return viewer ? viewer->GetEditControl() : nullptr;
    }

    // Clicks the box, types the digits, waits until the edit shows them and
    // then ends the edit by the steps given.
    void TypeIntoTheBox(const QString& digits, std::vector<TInputScript::TStep> then)
    {
        const TRect box = FToolbar->GetView()->Find(FEdit)->GetBoundsRect();
        std::vector<TInputScript::TStep> steps = {
            TInputScript::Act([this, box] {
                XdoAt(FToolbar, {(box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2}, {"click", "1"});
            }),
            [this] { return EditControl() != nullptr; },
            TInputScript::Act([digits] { Xdo({"type", "--delay", "40", digits}); }),
            [this, digits] { return EditControl() && EditControl()->GetText() == digits; }};
        steps.insert(steps.end(), then.begin(), then.end());
        TInputScript(std::move(steps)).Run();
    }

    // The edit is gone.
    TInputScript::TStep EditEnded() const
    {
        return [this] { return EditControl() == nullptr; };
    }

    UiTest::TUiApp FApp;
    TForm* FForm = nullptr;
    TppToolbar* FToolbar = nullptr;
    TppWKVEditItem* FEdit = nullptr;
    TppWKVItem* FNext = nullptr;
};

TEST_F(ThemedInput, TheEditItemKeepsTypedDigitsOnEnterAndTabAndNotOnEscape)
{
    Show();
    int32_t executed = 0;
    FEdit->OnClick = [&executed](TObject*) { ++executed; };
    TypeIntoTheBox("42", {TInputScript::Act([] { Xdo({"key", "Return"}); }), EditEnded()});
    EXPECT_EQ(FEdit->GetText(), "42");
    EXPECT_EQ(executed, 1) << "Enter executes the item";
    // Tab keeps the text and moves on to the next button; Escape then
    // leaves the toolbar.
    TypeIntoTheBox("7", {TInputScript::Act([] { Xdo({"key", "Tab"}); }),
                         [this] {
                             TppWKItemViewer* selected = FToolbar->GetView()->GetSelected();
                             return !EditControl() && selected && selected->GetItem() == FNext;
                         },
                         TInputScript::Act([] { Xdo({"key", "Escape"}); }), TInputScript::Settle()});
    EXPECT_EQ(FEdit->GetText(), "7");
    TypeIntoTheBox("9", {TInputScript::Act([] { Xdo({"key", "Escape"}); }), EditEnded(),
                         TInputScript::Act([] { Xdo({"key", "Escape"}); }), TInputScript::Settle()});
    EXPECT_EQ(FEdit->GetText(), "7") << "Escape keeps the old text";
    EXPECT_EQ(executed, 1);
}

TEST_F(ThemedInput, AClickElsewhereKeepsTheTypedTextOnlyWithExtendedAccept)
{
    Show();
    for (const bool extended : {false, true}) {
        FEdit->SetText("1");
        FEdit->SetExtendedAccept(extended);
        TypeIntoTheBox("55", {TInputScript::Act([this] { XdoAt(FForm, {300, 180}, {"click", "1"}); }), EditEnded(),
                              TInputScript::Settle()});
        EXPECT_EQ(FEdit->GetText(), extended ? "55" : "1") << extended;
    }
}

TEST_F(ThemedInput, SplitButtonsRepeatButtonsAndTheSizeGrip)
{
    auto* menu = new TppWKVPopupMenu(FForm);
    auto* entry = new TppWKVItem(FForm);
    entry->SetCaption("Opção");
    menu->GetItems()->Add(entry);
    auto* split = new TppWKVButton(FForm);
    split->SetParent(FForm);
    split->SetText("Buscar");
    split->SetBounds(20, 80, 120, split->GetHeight());
    split->SetDropdownMenu(menu);
    split->SetDropdownCombo(true);
    int32_t splitClicks = 0;
    split->OnClick = [&splitClicks](TObject*) { ++splitClicks; };
    auto* repeat = new TppWKVButton(FForm);
    repeat->SetParent(FForm);
    repeat->SetText("+");
    repeat->SetBounds(160, 80, 40, repeat->GetHeight());
    repeat->SetRepeating(true);
    int32_t repeats = 0;
    repeat->OnClick = [&repeats](TObject*) { ++repeats; };
    auto* bar = new TppWKVStatusBar(FForm);
    bar->SetParent(FForm);
    bar->SetAlign(alBottom);
    Show();

    const int32_t middle = split->GetHeight() / 2;
    TInputScript({TInputScript::Act([&] { XdoAt(split, {12, middle}, {"click", "1"}); }),
                  [&] { return splitClicks == 1; },
                  TInputScript::Act([&] { XdoAt(split, {split->GetWidth() - 4, middle}, {"click", "1"}); }),
                  [] { return OpenPopups().size() == 1u; }, TInputScript::Act([] { Xdo({"key", "Escape"}); }),
                  [] { return OpenPopups().size() == 0u; }, TInputScript::Settle()})
        .Run();
    EXPECT_EQ(splitClicks, 1) << "the arrow part opens the menu without clicking";
    EXPECT_FALSE(split->GetMenuVisible());
    // A second click on the arrow while the menu shows closes it for good:
    // the press that ended the menu does not open it again.
    int32_t opened = 0;
    menu->GetItems()->OnPopup = [&opened](TppWKCustomItem*, bool) { ++opened; };
    TInputScript({TInputScript::Act([&] { XdoAt(split, {split->GetWidth() - 4, middle}, {"click", "1"}); }),
                  [] { return OpenPopups().size() == 1u; }, TInputScript::Settle(),
                  TInputScript::Act([&] { XdoAt(split, {split->GetWidth() - 4, middle}, {"click", "1"}); }),
                  [] { return OpenPopups().size() == 0u; }, TInputScript::Settle(), TInputScript::Settle()})
        .Run();
    EXPECT_TRUE(OpenPopups().empty());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(splitClicks, 1);

    // Held: a click at once, then (after 400 ms, one every 100 ms) more
    // until the release, and none after it.
    XdoAt(repeat, {20, repeat->GetHeight() / 2}, {"mousedown", "1"});
    EXPECT_TRUE(UiTest::WaitUntil([&] { return repeats >= 4; }));
    Xdo({"mouseup", "1"});
    EXPECT_TRUE(UiTest::WaitUntil([&] { return !repeat->GetMouseCapture(); })) << "the release did not arrive";
    const int32_t held = repeats;
    UiTest::WaitUntil([] { return false; }, 300);
    EXPECT_EQ(repeats, held) << "no more once released";

    // The grip at the form's corner drags the form larger.
    ASSERT_TRUE(bar->GripShown());
    const TRect grip = bar->GripRect();
    const TPoint from{(grip.Left + grip.Right) / 2, (grip.Top + grip.Bottom) / 2};
    const int32_t width = FForm->GetWidth();
    const int32_t height = FForm->GetHeight();
    const TPoint start = bar->ClientToScreen(from);
    auto moveTo = [](const TPoint& p) {
        return TInputScript::Act([p] { Xdo({"mousemove", QString::number(p.X), QString::number(p.Y)}); });
    };
    TInputScript({TInputScript::Act([&] { XdoAt(bar, from, {"mousedown", "1"}); }), TInputScript::Settle(),
                  moveTo({start.X + 30, start.Y + 20}), TInputScript::Settle(), moveTo({start.X + 60, start.Y + 40}),
                  [&] { return FForm->GetWidth() == width + 60; }, TInputScript::Act([] { Xdo({"mouseup", "1"}); }),
                  TInputScript::Settle()})
        .Run();
    EXPECT_EQ(FForm->GetWidth(), width + 60);
    EXPECT_EQ(FForm->GetHeight(), height + 40);
    UiTest::SaveScreenshot(FForm, QStringLiteral("themed-controls"));
}

// The screen as X shows it, blended by a compositing manager when one runs.
QImage ScreenArea(const TRect& area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.Left, area.Top, area.Width(), area.Height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// An X compositing manager of the test's own, on the test's display.
class TCompositor {
public:
    TCompositor() : FPath(QStandardPaths::findExecutable(QStringLiteral("xcompmgr"))) {}
    ~TCompositor() { Stop(); }
    bool Available() const { return !FPath.isEmpty(); }
    bool Start()
    {
        FProcess.start(FPath, {});
        return FProcess.waitForStarted() && UiTest::WaitUntil(CompositingManagerRunning);
    }
    void Stop()
    {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        FProcess.terminate();
        FProcess.waitForFinished(20000);
        UiTest::WaitUntil([] { return !CompositingManagerRunning(); });
    }

private:
    QString FPath;
    QProcess FProcess;
};

// Each theme with a docked and a floating toolbar and a drop-down menu, on
// the screen as X shows them: without a compositing manager the menu's
// shadow is a flat strip half as deep, with one (xcompmgr) a black shadow
// that blends with the form below it. The pictures go to the test output.
TEST_F(ThemedInput, PopupShadowsBlendOnlyWhereACompositingManagerRuns)
{
    TCompositor compositor;
    if (!compositor.Available())
        GTEST_SKIP() << "no xcompmgr to blend windows";
    auto* menu = new TppWKVPopupMenu(FForm);
    for (const char* caption : {"Primeira página", "Última página"}) {
        auto* entry = new TppWKVItem(FForm);
        entry->SetCaption(caption);
        menu->GetItems()->Add(entry);
    }
    auto* drop = new TppWKVButton(FForm);
    drop->SetParent(FForm);
    drop->SetText("Ir");
    drop->SetBounds(20, 60, 80, drop->GetHeight());
    drop->SetDropdownMenu(menu);
    auto* floating = new TppToolbar(FForm);
    floating->SetName(QStringLiteral("Floating"));
    floating->SetText(QStringLiteral("Pages"));
    floating->Initialize(FForm);
    floating->AddButton()->SetCaption("<");
    floating->AddButton()->SetCaption(">");
    Show();
    floating->SetFloatingPosition({300, 280});
    floating->SetFloating(true);
    const TRect area = Rect(90, 60, 560, 400);
    for (const bool blended : {false, true}) {
        if (blended) {
            ASSERT_TRUE(compositor.Start()) << "xcompmgr did not take the screen";
        }
        for (const char* theme :
             {"Default", "Office2003", "OfficeXP", "Office2007", "Outlook2007", "Whidbey", "Aluminum"}) {
            SCOPED_TRACE(std::string(theme) + (blended ? " blended" : " flat"));
            SelectTheme(QString::fromLatin1(theme));
            UiTest::ProcessEvents();
            TRect strip, popupRect;
            TColor below = clNone, shadow = clNone;
            TInputScript({TInputScript::Act([&] {
                              XdoAt(drop, {drop->GetWidth() - 4, 6}, {"click", "1"});
                          }),
                          [] { return OpenPopups().size() == 1u; }, TInputScript::Settle(),
                          [&] {
                              for (TWinControl* w : UiTest::TopLevelWindows())
                                  if (auto* popup = dynamic_cast<TppWKVPopupWindow*>(w);
                                      popup && popup->Shadows())
                                      for (const TShadow* s : popup->Shadows()->Strips())
                                          if (s->Strip().Vertical && s->GetVisible()) {
                                              strip = s->GetBoundsRect();
                                              popupRect = popup->GetBoundsRect();
                                          }
                              if (strip.IsEmpty())
                                  return false;
                              // The form's pixel beside the strip, and the strip's
                              // own next to the popup, once X shows it.
                              const int32_t y = (strip.Top + strip.Bottom) / 2;
                              const QImage screen = ScreenArea(Rect(strip.Left, y, strip.Right + 1, y + 1));
                              below = UiTest::PixelColor(screen, strip.Width(), 0);
                              shadow = UiTest::PixelColor(screen, 0, 0);
                              return shadow != below;
                          },
                          TInputScript::Act([&] {
                              const QImage shot = ScreenArea(area);
                              shot.save(TestOutput::FilePath(QStringLiteral("%1-%2.png")
                                                                 .arg(QLatin1String(theme))
                                                                 .arg(blended ? "composited" : "plain")));
                              Xdo({"key", "Escape"});
                          }),
                          [] { return OpenPopups().size() == 0u; }, TInputScript::Settle()})
                .Run();
            ASSERT_FALSE(strip.IsEmpty()) << "the menu shows a shadow";
            EXPECT_EQ(strip.Left, popupRect.Right);
            EXPECT_EQ(strip.Width(), blended ? 4 : 2) << "flat strips are half as deep";
            if (!blended) {
                EXPECT_EQ(shadow, ColorToRGB(clBtnShadow));
                continue;
            }
            // Black at 61 of 255 over the form: a quarter darker, same hue.
            for (const int shift : {0, 8, 16}) {
                const int under = (below >> shift) & 0xFF, over = (shadow >> shift) & 0xFF;
                EXPECT_NEAR(over, under * (255 - 61) / 255, 3) << "channel " << shift / 8;
            }
        }
    }
    compositor.Stop();
    SelectTheme(QStringLiteral("Office2003"));
}

} // namespace
