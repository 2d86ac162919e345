// The preview's toolbar surface over the themed layer: the stored theme,
// theme switches in three phases, buttons, spacers, separators and the
// settings file as Python's configparser reads it; themed measuring and
// painting checked through the recording theme.

#include "report/toolbar/ppPopupMenuBase.h"
#include "report/toolbar/ppToolbarWKV.h"

#include "RecordingTheme.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"
#include "report/foundation/ppIniStorage.h"
#include "report/foundation/ppUnits.h"
#include "report/toolbar/ppToolResources.h"
#include "report/toolbar/ppWKDCommon.h"
#include "tests/support/BrokenSettings.h"
#include "tests/support/PythonTools.h"
#include "tests/support/TestAlone.h"
#include "tests/support/TestOutput.h"
#include "tests/support/ui/UiHarness.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs toolbars, menus, docks and the theme manager on a real form and checks what they measure,
// paint, announce and store. The PreviewToolbar fixture supplies the form and dock, and NewToolbar
// puts named toolbars on them. Painting and metrics are observed through the recording theme,
// whose log and metric tables are shared by the whole program, so a test clears the log before it
// looks and puts changed metrics back. The theme in use is program-wide too, so tests that depend
// on it select one first. Stored settings are read back from the file by Python, independently of
// the storage classes.
QString SettingsFile()
{
    return QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Folvane/Folvane.ini");
}

// One value of the settings file as Python's configparser reads it; the
// test skips without Python.
QString ReadSetting(const QString& section, const QString& key)
{
    // Without Python the marker text is returned instead of a value. Callers compare against it
    // and skip, so it must stay the same in both places.
    const QString python = PythonWith(QStringLiteral("configparser"));
    if (python.isEmpty())
        return QStringLiteral("<no python>");
    QProcess process;
    // The script gets the file, section and key as arguments 1 to 3. Setting optionxform to str
    // keeps the case of keys, turning interpolation off leaves percent signs alone, and utf-8-sig
    // accepts a file with or without a byte order mark. A key of "*" prints the section's key
    // names in file order, joined by commas.
    process.start(python, {QStringLiteral("-c"),
                           QStringLiteral("import configparser,sys\n"
                                          "c=configparser.ConfigParser(interpolation=None)\n"
                                          "c.optionxform=str\n"
                                          "c.read(sys.argv[1],encoding='utf-8-sig')\n"
                                          "s=c[sys.argv[2]]\n"
                                          "print(','.join(k for k in s) if sys.argv[3]=='*' else s[sys.argv[3]])"),
                           SettingsFile(), section, key});
    // A missing section or key makes the script fail with nothing on standard output, so the
    // caller sees an empty string. Trimming removes the newline that print adds.
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A control that hears the nexus's theme changes.
class TThemeListener : public TCustomControl {
public:
    // Registration and removal are paired in the constructor and destructor, so the nexus holds no
    // pointer to a listener that is gone. The form owns the listeners the tests create.
    explicit TThemeListener(TComponent* owner) : TCustomControl(owner) { AddNexusNotification(this); }
    ~TThemeListener() override { RemoveNexusNotification(this); }
    QStringList Heard;

protected:
    void Dispatch(TMessage& message) override
    {
        // Each notice is kept as WParam/LParam, so "2/1" is phase 2 with LParam 1. It is recorded
        // before the inherited handling, which still gets every message.
        if (message.Msg == WKVM_THEMECHANGE)
            Heard.append(QStringLiteral("%1/%2").arg(message.WParam).arg(message.LParam));
        TCustomControl::Dispatch(message);
    }
};

// A theme that cannot be made while Refuse is set, as one whose resources
// or settings fail.
class TRefusingTheme : public TRecordingTheme {
public:
    explicit TRefusingTheme(const QString& aName) : TRecordingTheme(aName)
    {
        // Throwing from the constructor means no finished theme object ever reaches the caller,
        // which is the failure the test needs in the middle of a switch.
        if (Refuse)
            throw EInOutError(QStringLiteral("TRefusingTheme: refused"));
    }
    // One flag for the class, because a test has to set it before the instance exists. While it is
    // set, every attempt to select this theme fails, so it is cleared right after the expected
    // throw.
    static inline bool Refuse = false;
};

class PreviewToolbar : public ::testing::Test {
protected:
    PreviewToolbar()
    {
        FForm = FApp.App().CreateForm<TForm>();
        FForm->SetBounds(100, 100, 360, 160);
        FDock = new TppDock(FForm);
        FDock->SetParent(FForm);
    }
    // The pixel density is a program-wide setting that one test raises to 120. Resetting it here
    // covers a test that ends early as well.
    ~PreviewToolbar() override { ppSetScreenPixelsPerInch(96); }

    // Toolbars are named Bar1, Bar2 and so on. The name has to be set and distinct, since the
    // settings section is "Toolbar" plus the name, for example "ToolbarBar1".
    TppToolbar* NewToolbar()
    {
        auto* toolbar = new TppToolbar(FForm);
        toolbar->SetName(QStringLiteral("Bar%1").arg(++FBars));
        toolbar->Initialize(FDock);
        return toolbar;
    }

    UiTest::TUiApp FApp;
    TForm* FForm = nullptr;
    TppDock* FDock = nullptr;
    int FBars = 0;
};

// The first toolbar of the program restores the stored theme; without a
// settings file that is "Office2003", and restoring it writes nothing: the
// settings are only read. Whether this
// toolbar is the program's first depends on the tests run before, so the
// check runs in a program of its own.
TEST_F(PreviewToolbar, TheFirstToolbarRestoresTheStoredTheme)
{
    // The variable tells the two runs apart: without it the test starts a second program with the
    // variable set and only judges its result; with it the real check below runs.
    const char* alone = "VELMIRA_FIRST_TOOLBAR_ALONE";
    if (!qEnvironmentVariableIsSet(alone)) {
        const auto program =
            StartTestAlone(QStringLiteral("PreviewToolbar.TheFirstToolbarRestoresTheStoredTheme"), alone, QStringLiteral("1"));
        EXPECT_TRUE(PassedAlone(*program));
        return;
    }
    // The file is removed before any toolbar exists, and "Default" is selected so that finding
    // "Office2003" afterwards can only come from the restore done by the first toolbar.
    QFile::remove(SettingsFile());
    SelectTheme("Default");
    NewToolbar();
    EXPECT_EQ(TppThemeManager::GetCurrentThemeName(), "Office2003");
    EXPECT_FALSE(QFile::exists(SettingsFile()));
}

TEST_F(PreviewToolbar, AnUnknownStoredThemeLeavesTheThemeInUseAndTheFileAsItWas)
{
    // Made before the theme is chosen, so that the restore done by the program's first toolbar
    // cannot replace the choice made on the next line.
    NewToolbar();
    SelectTheme("Default");
    {
        // The storage is handed back inside this block, before the manager loads its preferences
        // from the same settings.
        std::unique_ptr<TppIniStorage> storage = TppIniStoragePlugIn::CreateInstance();
        storage->WriteString("ThemeInfo", "ThemeName", "Nowhere");
        ppFreeIniStorage(std::move(storage));
    }
    TppThemeManager::LoadPreferences();
    EXPECT_EQ(CurrentThemeName(), "Default");
    const QString stored = ReadSetting("ThemeInfo", "ThemeName");
    if (stored == "<no python>")
        GTEST_SKIP() << "no Python with configparser";
    // Loading a name the registry does not know must not overwrite it: the file keeps "Nowhere"
    // although "Default" is in use.
    EXPECT_EQ(stored, "Nowhere");
    // The same name in another case is another name for the manager, and
    // the registry finds it.
    TppThemeManager::SetCurrentTheme("office2003");
    EXPECT_EQ(CurrentThemeName(), "Office2003");
    // What is stored is the registered spelling, not the "office2003" that was passed in.
    EXPECT_EQ(ReadSetting("ThemeInfo", "ThemeName"), "Office2003");
}

TEST_F(PreviewToolbar, ASwitchIsAnnouncedInThreePhasesAndRemakesTheTheme)
{
    NewToolbar();
    SelectTheme("Default");
    auto* listener = new TThemeListener(FForm);
    // The counters run for the whole program and include themes made by earlier tests, so only the
    // differences from these values mean anything.
    const int32_t created = TRecordingTheme::Created();
    const int32_t freed = TRecordingTheme::Freed();
    // This is the theme already in use, in another case. It still counts as a full switch: all
    // three phases are sent and one instance replaces the other.
    SelectTheme("DEFAULT");
    EXPECT_EQ(listener->Heard, (QStringList{"1/1", "2/1", "3/1"}));
    EXPECT_EQ(TRecordingTheme::Created(), created + 1);
    EXPECT_EQ(TRecordingTheme::Freed(), freed + 1) << "selected again, the instance is made afresh";
    listener->Heard.clear();
    // An unknown name is dropped before the first phase, so controls never hear of a switch that
    // does not happen.
    SelectTheme("Nowhere");
    EXPECT_TRUE(listener->Heard.isEmpty());
    EXPECT_EQ(CurrentThemeName(), "Default");
    // A platform change reaches the controls with LParam 0.
    ChangeSystemColors({{15, clSilver}});
    ResetSysColors();
    // Only the first three notices are compared; further ones after them do not fail the test.
    EXPECT_EQ(listener->Heard.mid(0, 3), (QStringList{"1/0", "2/0", "3/0"}));
    ::WKVThemeManager().Refresh();
}

// The theme in use is let go only once the new one exists: a theme that
// cannot be made, chosen anew or chosen again, leaves the one in use in
// place, unannounced, and the toolbars paint on through it.
TEST_F(PreviewToolbar, AThemeThatCannotBeMadeLeavesTheThemeInUse)
{
    // The theme registry outlives the test, so when the tests are repeated in one program the name
    // is already there.
    if (!IsThemeRegistered("Refusing"))
        RegisterTheme("Refusing", ppWKVThemeClass<TRefusingTheme>());
    TppToolbar* toolbar = NewToolbar();
    toolbar->AddButton();
    UiTest::ShowForm(FForm);
    auto* listener = new TThemeListener(FForm);
    // From "Default" the failing theme is a new choice. From "Refusing" it is the theme in use
    // chosen again, where letting go of the old instance too early would leave nothing to paint
    // with.
    const struct {
        const char* From;
    } cases[] = {{"Default"}, {"Refusing"}};
    for (const auto& from : cases) {
        SCOPED_TRACE(from.From);
        // The flag has to be off here, as the second case needs a working "Refusing" instance to
        // start from.
        TRefusingTheme::Refuse = false;
        SelectTheme(from.From);
        TppWKVTheme* const inUse = CurrentTheme();
        listener->Heard.clear();
        TRefusingTheme::Refuse = true;
        EXPECT_THROW(SelectTheme("Refusing"), EInOutError);
        TRefusingTheme::Refuse = false;
        // The pointers are compared, not only the names, because a remade instance would carry the
        // same name.
        EXPECT_EQ(CurrentTheme(), inUse);
        EXPECT_EQ(CurrentThemeName(), from.From);
        EXPECT_TRUE(listener->Heard.isEmpty());
        TppWKVThemeInfo info;
        FindThemeInfo("Refusing", info);
        // The failed attempt must not leave a reference behind. "Refusing" counts 1 when it is the
        // theme in use, in the second case, and 0 when "Default" is.
        EXPECT_EQ(info.RefCount, CurrentThemeName() == "Refusing" ? 1 : 0);
        // A new button and a grab of the form force measuring and painting through the theme that
        // stayed, which would fail on a theme already let go.
        NewToolbar()->AddButton();
        UiTest::Grab(FForm);
    }
    SelectTheme("Default");
}

// The user's choice of theme, where the settings cannot be written: the
// theme is in force for the run, and the stored file stays as it was.
TEST_F(PreviewToolbar, AChosenThemeStaysInForceWhenItCannotBeKept)
{
    NewToolbar();
    for (const TSettingsTrouble trouble : {TSettingsTrouble::Unwritable, TSettingsTrouble::Full}) {
        SCOPED_TRACE(SettingsTroubleName(trouble));
        SelectTheme("Default");
        // The broken settings last for one pass of the loop. They are set up after "Default" is
        // selected, so the only write they meet is the one under test.
        const TBrokenSettings settings(trouble, "[ThemeInfo]\nThemeName=Default\n");
        // SetCurrentTheme both switches the theme and stores the choice. The failed write has to
        // stay inside it, while the switch itself holds.
        EXPECT_NO_THROW(TppThemeManager::SetCurrentTheme("Office2003"));
        EXPECT_EQ(CurrentThemeName(), "Office2003");
        EXPECT_EQ(settings.Stored(), "[ThemeInfo]\nThemeName=Default\n");
    }
    SelectTheme("Default");
}

TEST_F(PreviewToolbar, ButtonsSpacersAndNames)
{
    TppToolbar* toolbar = NewToolbar();
    EXPECT_EQ(toolbar->GetImages(), GetToolImageList());
    EXPECT_EQ(toolbar->GetChevronPriorityForNewItems(), wkcpLowest);
    EXPECT_FALSE(toolbar->GetUpdateActions());
    EXPECT_TRUE(toolbar->GetShowHint());
    TppWKVItem* print = toolbar->AddButton();
    print->SetName("Print");
    EXPECT_EQ(print->GetMinWidth(), 16);
    EXPECT_EQ(print->GetMinHeight(), 16);
    toolbar->AddSeparator();
    TppWKVItem* gap = toolbar->AddSpacer();
    EXPECT_FALSE(gap->GetEnabled());
    EXPECT_EQ(gap->GetMinWidth(), 16);
    EXPECT_EQ(toolbar->IndexOfItem("Print"), 0);
    // Item names are compared with case, unlike the names in the tool image list.
    EXPECT_EQ(toolbar->IndexOfItem("print"), -1);
    EXPECT_EQ(toolbar->GetItemForName("Print"), print);
    EXPECT_EQ(toolbar->GetItemForName("Nothing"), nullptr);
    toolbar->EnableItems(false);
    EXPECT_FALSE(print->GetEnabled());

    // A 24-pixel image list at 120 pixels per inch.
    TCustomImageList large(FForm);
    large.SetSize(24, 24);
    toolbar->SetImages(&large);
    ppSetScreenPixelsPerInch(120);
    TppWKVItem* spacer = toolbar->AddSpacer();
    // The height follows the image list and the pixel density: 24 * 120 / 96 = 30. The minimum
    // width stays 16 whatever the images are.
    EXPECT_EQ(spacer->GetMinHeight(), 30);
    EXPECT_EQ(spacer->GetMinWidth(), 16);
    // The image list is a local that ends with this test, before the form and its toolbar do, so
    // the toolbar has to let go of it first.
    toolbar->SetImages(nullptr);
}

TEST_F(PreviewToolbar, MenusTagTheirSeparators)
{
    auto* menu = ppCreateFilled<TppPopupMenuBase>(FForm);
    menu->AddChildItem()->SetCaption("Copiar");
    // The tag tells how a separator came in: -1 when appended, and 0 here for one inserted at
    // position 0.
    EXPECT_EQ(menu->AddSeparator()->GetTag(), -1);
    EXPECT_EQ(menu->InsertSeparator(0)->GetTag(), 0);
    EXPECT_EQ(menu->GetItems()->GetCount(), 3);
    // The menu has three items by now, so position 9 lies past the end and is refused with an
    // exception instead of being moved to the end.
    EXPECT_THROW(menu->InsertSeparator(9), EWKItemError);

    TppToolbar* toolbar = NewToolbar();
    TppSubMenuItem* sub = toolbar->AddSubMenu();
    sub->AddChildItem();
    sub->AddSeparator();
    sub->InsertSeparator(0);
    EXPECT_EQ(sub->GetCount(), 3);
    // Items added through the toolbar hang under its root item, and the submenu holds its own
    // three children apart from them.
    EXPECT_EQ(sub->GetParent(), toolbar->GetItems());
}

TEST_F(PreviewToolbar, ToolbarPositionsAreStoredUnderItsName)
{
    TppToolbar* toolbar = NewToolbar();
    // The position can be set while the toolbar is docked. It is stored together with the dock
    // position and row.
    toolbar->SetFloatingPosition({40, 50});
    {
        std::unique_ptr<TppIniStorage> storage = TppIniStoragePlugIn::CreateInstance();
        toolbar->SavePreferences(*storage);
        ppFreeIniStorage(std::move(storage));
    }
    const QString keys = ReadSetting(QStringLiteral("Toolbar") + toolbar->GetName(), "*");
    if (keys == "<no python>")
        GTEST_SKIP() << "no Python with configparser";
    EXPECT_EQ(keys, "FloatingPositionX,FloatingPositionY,DockPos,DockRow");
    EXPECT_EQ(ReadSetting(QStringLiteral("Toolbar") + toolbar->GetName(), "FloatingPositionY"), "50");
    {
        std::unique_ptr<TppIniStorage> storage = TppIniStoragePlugIn::CreateInstance();
        // X gets a proper number and Y a text that is none. X becomes 70, and Y keeps the 50 set
        // at the start of the test.
        storage->WriteInteger(QStringLiteral("Toolbar") + toolbar->GetName(), "FloatingPositionX", 70);
        storage->WriteString(QStringLiteral("Toolbar") + toolbar->GetName(), "FloatingPositionY", "abc");
        toolbar->LoadPreferences(*storage);
        ppFreeIniStorage(std::move(storage));
    }
    EXPECT_EQ(toolbar->GetFloatingPosition(), TPoint(70, 50)) << "a value that is no number keeps the current one";
}

TEST_F(PreviewToolbar, AStoredPositionOffEveryMonitorComesBackOnScreen)
{
    TppToolbar* docked = NewToolbar();
    TppToolbar* floating = NewToolbar();
    floating->SetFloating(true);
    UiTest::ShowForm(FForm);
    // Two ways lead to a stored position: the docked toolbar reads it now and uses it only when it
    // floats later, while the floating one already has a window to move. Both have to end on
    // screen.
    for (TppToolbar* toolbar : {docked, floating}) {
        std::unique_ptr<TppIniStorage> storage = TppIniStoragePlugIn::CreateInstance();
        storage->WriteInteger(QStringLiteral("Toolbar") + toolbar->GetName(), "FloatingPositionX", -30000);
        storage->WriteInteger(QStringLiteral("Toolbar") + toolbar->GetName(), "FloatingPositionY", 40000);
        toolbar->LoadPreferences(*storage);
        ppFreeIniStorage(std::move(storage));
    }
    docked->SetFloating(true);
    UiTest::ProcessEvents();
    const TRect work = MonitorRectOfRect(floating->GetFloatParent()->GetBoundsRect(), true);
    for (TppToolbar* toolbar : {docked, floating}) {
        TRect common;
        // The float window must share some area with the work area, and its stored position must
        // lie inside it, so that the window can be reached again.
        EXPECT_TRUE(IntersectRect(common, toolbar->GetFloatParent()->GetBoundsRect(), work)) << toolbar->GetName().toStdString();
        EXPECT_TRUE(work.Contains(toolbar->GetFloatingPosition().X, toolbar->GetFloatingPosition().Y));
    }
}

TEST_F(PreviewToolbar, ThemedButtonsMeasureAndPaintThroughTheTheme)
{
    // A size of -1 stands for a theme that gives none. It has to be set before the toolbar is
    // first measured, and it is put back at the end because the table is shared.
    TRecordingTheme::IntegerMetrics()[TMI_TLBR_SEPARATORSIZE] = -1;
    TppToolbar* toolbar = NewToolbar();
    TppWKVItem* print = toolbar->AddButton();
    print->SetImageIndex(GetToolImageList()->AddTool("PPPRINT"));
    TppWKVItem* wide = toolbar->AddButton();
    wide->SetImageIndex(0);
    wide->SetMinWidth(100);
    TppWKVSeparatorItem* none = toolbar->AddSeparator();
    none->SetSize(0);
    TppWKVSeparatorItem* plain = toolbar->AddSeparator();
    TppSubMenuItem* split = toolbar->AddSubMenu();
    split->SetImageIndex(0);
    split->SetDropdownCombo(true);
    split->AddChildItem()->SetCaption("Um");
    UiTest::ShowForm(FForm);
    TppWKView* view = toolbar->GetView();
    view->ValidatePositions();
    // A 16 x 16 glyph alone: 6 + 16 + 1 wide, 22 high.
    EXPECT_EQ(view->Find(print)->GetBoundsRect().Width(), 23);
    EXPECT_EQ(view->Find(print)->GetBoundsRect().Height(), 22);
    // The glyph alone would need 23, so the minimum width of 100 decides.
    EXPECT_EQ(view->Find(wide)->GetBoundsRect().Width(), 100);
    // The drop-down part adds 12 to the 23 of a plain button, 35 in all.
    EXPECT_EQ(view->Find(split)->GetBoundsRect().Width(), 23 + 12);
    TCanvas& canvas = *FForm->GetCanvas();
    int32_t w = -1, h = -1;
    view->Find(none)->MeasureItem(canvas, w, h);
    EXPECT_EQ(w, 0);
    int32_t pw = -1, ph = -1;
    view->Find(plain)->MeasureItem(canvas, pw, ph);
    int32_t bw = -1, bh = -1;
    // The qualified name bypasses the virtual call and runs the base class's measuring on the same
    // viewer, which gives the plain size to compare with.
    static_cast<TppWKSeparatorItemViewer*>(view->Find(plain))->TppWKSeparatorItemViewer::MeasureItem(canvas, bw, bh);
    EXPECT_EQ(std::pair(pw, ph), std::pair(bw, bh)) << "a theme without a size falls back to the plain one";

    // The split button with its drop-down part open: the left part is not
    // pushed, the right one is.
    TRecordingTheme::Log().clear();
    TBitmap bitmap;
    bitmap.SetSize(60, 30);
    // The rectangle has the measured size of 35 x 22, so the right part starts at 35 - 12 = 23, as
    // the second logged rectangle shows.
    view->Find(split)->PaintItem(*bitmap.GetCanvas(), TRect(0, 0, 35, 22), true, true, false);
    QStringList buttons = TRecordingTheme::Log().filter("PaintButton");
    // One paint call is logged for each part. The test stops here if there are fewer, because the
    // checks below index both.
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_TRUE(buttons[0].contains("Combo=2")) << buttons[0].toStdString();
    EXPECT_FALSE(buttons[0].contains("Pushed")) << buttons[0].toStdString();
    EXPECT_TRUE(buttons[1].contains("(23,0,35,22)")) << buttons[1].toStdString();
    EXPECT_TRUE(buttons[1].contains("Pushed Hover=2")) << buttons[1].toStdString();
    EXPECT_TRUE(buttons[1].contains("Combo=3")) << buttons[1].toStdString();
    EXPECT_TRUE(buttons[1].contains("PopupParent")) << buttons[1].toStdString();
    // Nothing at all for a separator of size 0.
    TRecordingTheme::Log().clear();
    view->Find(none)->PaintItem(*bitmap.GetCanvas(), TRect(0, 0, 0, 22), false, false, false);
    EXPECT_TRUE(TRecordingTheme::Log().isEmpty());
    TRecordingTheme::IntegerMetrics() = TRecordingTheme::DefaultIntegerMetrics();
}

TEST_F(PreviewToolbar, TheDockedFrameIsPaintedByTheTheme)
{
    TppToolbar* toolbar = NewToolbar();
    toolbar->AddButton()->SetImageIndex(GetToolImageList()->AddTool("PPPRINT"));
    toolbar->SetCloseButtonWhenDocked(true);
    // Cleared just before the form is shown, so the first frame in the log belongs to this
    // toolbar.
    TRecordingTheme::Log().clear();
    UiTest::ShowForm(FForm);
    const QStringList frames = TRecordingTheme::Log().filter("PaintToolbarNCArea");
    ASSERT_FALSE(frames.isEmpty());
    // The frame is painted over the whole control from its own corner, not just over the client
    // area where the items lie.
    EXPECT_TRUE(frames[0].contains(QStringLiteral("(0,0,%1,%2) close=1 drag=1 vertical=0")
                                       .arg(toolbar->GetWidth())
                                       .arg(toolbar->GetHeight())))
        << frames[0].toStdString();
    TppWKVToolbarInfo info;
    toolbar->GetToolbarInfo(info);
    EXPECT_EQ(info.DragHandleStyle, 2) << "the single handle";
    EXPECT_EQ(info.ViewType, VIEW_PLAIN_TOOLBAR | VIEW_RESIZABLE);
    EXPECT_EQ(info.BorderSize, TPoint(1, 1));
}

TEST_F(PreviewToolbar, OpaqueItemsOnlyWhenEmbedded)
{
    auto* docked = new TppWKVToolbar(FForm);
    docked->SetParent(FDock);
    auto* embedded = new TppWKVToolbar(FForm);
    embedded->SetParent(FForm);
    UiTest::ShowForm(FForm);
    // A new toolbar is resizable, so that flag is switched off on both before the opaque flag
    // alone is compared.
    EXPECT_EQ(docked->ViewType(), VIEW_PLAIN_TOOLBAR | VIEW_RESIZABLE);
    docked->SetResizable(false);
    embedded->SetResizable(false);
    EXPECT_EQ(docked->ViewType(), VIEW_PLAIN_TOOLBAR);
    EXPECT_EQ(embedded->ViewType(), VIEW_PLAIN_TOOLBAR | VIEW_OPAQUE_ITEMS);
    EXPECT_EQ(ViewTypeOfControl(embedded), VIEW_PLAIN_TOOLBAR | VIEW_OPAQUE_ITEMS);
    // An explicit setting wins over the parent: itDisable makes a docked toolbar's items opaque,
    // and itEnable makes an embedded toolbar's items transparent.
    docked->SetItemTransparency(itDisable);
    EXPECT_EQ(docked->ViewType(), VIEW_PLAIN_TOOLBAR | VIEW_OPAQUE_ITEMS);
    embedded->SetItemTransparency(itEnable);
    EXPECT_EQ(embedded->ViewType(), VIEW_PLAIN_TOOLBAR);
    // Embedded on the form, the toolbar takes the form's colour.
    EXPECT_EQ(embedded->GetEffectiveColor(), ColorToRGB(FForm->GetColor()));
    EXPECT_EQ(EffectiveColorOf(embedded), ColorToRGB(FForm->GetColor()));
}

TEST_F(PreviewToolbar, ADockWithoutThemedBackgroundTakesItsParentsColour)
{
    TRecordingTheme::BooleanMetrics()[TMB_PAINTDOCKBACKGROUND] = false;
    FForm->SetColor(RGB(200, 220, 240));
    NewToolbar()->AddButton();
    UiTest::ShowForm(FForm);
    EXPECT_FALSE(FDock->IsBackgroundShown());
    // Row 5 is read next, which needs a dock tall enough to have it.
    ASSERT_GT(FDock->GetHeight(), 10);
    // Five pixels from the right edge the dock is bare, since the single button sits at the other
    // end.
    EXPECT_EQ(UiTest::PixelColor(UiTest::Grab(FDock), FDock->GetWidth() - 5, 5), RGB(200, 220, 240));
    // The metric is asked for again rather than remembered, so the answer changes without the dock
    // being made anew.
    TRecordingTheme::BooleanMetrics()[TMB_PAINTDOCKBACKGROUND] = true;
    FDock->Invalidate();
    EXPECT_TRUE(FDock->IsBackgroundShown());
    // Removes the override so that later tests see the theme's own answer.
    TRecordingTheme::BooleanMetrics().clear();
}

// Every registered theme paints the same bar; the pictures are to look at.
TEST_F(PreviewToolbar, ScreenshotsInEveryTheme)
{
    TppToolbar* toolbar = NewToolbar();
    for (const char* name : {"PPPRINT", "PPZOOMWHOLEPAGE", "PPFIRSTPAGE", "PPPRIORPAGE", "PPNEXTPAGE", "PPLASTPAGE"}) {
        TppWKVItem* button = toolbar->AddButton();
        button->SetImageIndex(GetToolImageList()->AddTool(name));
        button->SetHint(name);
        if (QString(name) == "PPZOOMWHOLEPAGE")
            toolbar->AddSeparator();
    }
    TppSubMenuItem* sub = toolbar->AddSubMenu();
    sub->SetCaption("Zoom");
    sub->SetImageIndex(GetToolImageList()->AddTool("PPZOOM100PERCENT"));
    sub->SetOptions({wkoDropdownArrow});
    sub->AddChildItem()->SetCaption("100%");
    toolbar->AddEdit()->SetText("12");
    TppWKVItem* disabled = toolbar->AddButton();
    disabled->SetCaption("Fechar");
    disabled->SetEnabled(false);
    UiTest::ShowForm(FForm);
    TStringList names;
    // The list holds whatever is registered by now, including "Refusing" when its test ran earlier
    // in the same program, so that theme's flag must be off.
    ListThemeNames(&names);
    for (int i = 0; i < names.GetCount(); ++i) {
        SelectTheme(names[i]);
        // Lets the pending repaints run first; otherwise the picture could still show the previous
        // theme.
        UiTest::ProcessEvents();
        EXPECT_FALSE(UiTest::SaveScreenshot(FForm, "theme-" + names[i]).isEmpty());
    }
}

} // namespace
