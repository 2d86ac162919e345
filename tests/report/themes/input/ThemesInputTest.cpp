// The Office 2003 scheme menu under real input on an X server of the test's
// own, driven by xdotool: the first toolbar of a run without settings makes
// "Office2003" current in the look of the system colours and stores it; the
// scheme menu in a popup, "Green" chosen by the keyboard, repaints the
// toolbar in green and stores the choice. The settings file is read back
// with Python's configparser.

#include "report/themes/ThemesClasses.h"
#include "report/themes/ppWKVOffice2003Theme.h"
#include "report/toolbar/ppToolResources.h"
#include "report/toolbar/ppToolbarWKV.h"
#include "report/toolbar/ppWKDReg.h"

#include "tests/support/PythonTools.h"
#include "tests/support/TestOutput.h"
#include "tests/support/ui/UiHarness.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

void RegisterThemesInputClasses()
{
    const QString home = TestOutput::Folder() + QStringLiteral("/xdg-data");
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    qputenv("XDG_DATA_HOME", QFile::encodeName(home));
    RegisterToolbarClasses();
    RegisterThemesClasses();
}

namespace {

void Xdo(const QStringList& args)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0) << args.join(' ').toStdString();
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

int32_t OpenPopups()
{
    int32_t count = 0;
    for (TWinControl* w : UiTest::TopLevelWindows())
        count += dynamic_cast<TppWKPopupWindow*>(w) != nullptr;
    return count;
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

    // No settings file: Office 2003 in the look of the system colours.
    auto* theme = dynamic_cast<TppWKVOffice2003Theme*>(CurrentTheme());
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(theme->GetColorScheme(), osUnknown);
    const bool python = ReadSetting("ThemeInfo", "ThemeName") != "<no python>";
    if (python) {
        EXPECT_EQ(ReadSetting("ThemeInfo", "ThemeName"), "Office2003");
        EXPECT_EQ(ReadSetting("ThemeInfo", "Office2003UserScheme"), "3");
    }

    auto* menu = new TppWKVPopupMenu(form);
    std::unique_ptr<TppSubMenuItem> schemes = TppThemeManager::GetThemeSubMenu(QStringLiteral("Office2003"));
    ASSERT_NE(schemes, nullptr);
    schemes->SetCaption(QStringLiteral("Colour scheme"));
    menu->GetItems()->Add(schemes.release());
    UiTest::TLoopScript script({[] { UiTest::WaitUntil([] { return OpenPopups() == 1; }, 3000); },
                                [] { Xdo({"key", "Down"}); },
                                [] { UiTest::WaitUntil([] { return false; }, 200); },
                                [] { Xdo({"key", "Right"}); },
                                [] { UiTest::WaitUntil([] { return OpenPopups() == 2; }, 3000); },
                                [] { Xdo({"key", "g"}); }},
                               15000);
    const TPoint origin = form->ClientToScreen(TPoint(40, 60));
    menu->Popup(origin.X, origin.Y);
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

} // namespace
