// The frame controller, the settings store and the legacy readers.

#include "controls/KvCommon.h"
#include "controls/KvPanel.h"
#include "controls/KvStatus.h"
#include "platform/core/ObjectText.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Forms.h"
#include "tests/support/ui/UiHarness.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A control that follows a controller through its published properties.
class TFramedTestControl : public TCustomControl {
    // Pairs with the property table below. The class has no interface that a controller could
    // call, so that table is the way its frame settings are reached.
    VELMIRA_CLASS(TFramedTestControl, TCustomControl)

public:
    using TCustomControl::TCustomControl;
    TFrameStyle GetFrameStyle() const { return FFrameStyle; }
    void SetFrameStyle(TFrameStyle value)
    {
        FFrameStyle = value;
        ++Changes;
    }
    TColor GetFocusColor() const { return FFocusColor; }
    void SetFocusColor(TColor value) { FFocusColor = value; }
    const TSides& GetFrameSides() const { return FFrameSides; }
    void SetFrameSides(const TSides& value) { FFrameSides = value; }
    // Says which settings the control wants to receive; a setting excluded from this set leaves
    // the control's own value alone.
    const TKvFrameControllerNotifications& GetFrameControllerNotifications() const { return FNotifications; }
    void SetFrameControllerNotifications(const TKvFrameControllerNotifications& value) { FNotifications = value; }

    int Changes = 0;

private:
    TFrameStyle FFrameStyle = fsNone;
    // Starts at clNone, and the sides below start empty. Neither is what a controller holds by
    // default, so a test can see that adding the control really copied the values.
    TColor FFocusColor = clNone;
    TSides FFrameSides;
    // Starts with everything wanted, so a test only has to exclude what the control should keep
    // for itself.
    TKvFrameControllerNotifications FNotifications = AllFrameControllerNotifications();
};

// The names are what counts here, not the accessors: a property renamed in this table is no longer
// found under the name the controller sets.
VELMIRA_CLASS_INFO(TFramedTestControl, table)
{
    using C = TFramedTestControl;
    table.Property("FrameStyle", &C::GetFrameStyle, &C::SetFrameStyle);
    table.Property("FocusColor", &C::GetFocusColor, &C::SetFocusColor).TypeName("TColor");
    table.Property("FrameSides", &C::GetFrameSides, &C::SetFrameSides);
    table.Property("FrameControllerNotifications", &C::GetFrameControllerNotifications,
                   &C::SetFrameControllerNotifications);
}

namespace {

// A control that reads its settings itself.
class TSelfFramedControl : public TCustomControl, public IKvCustomFramingNotification {
public:
    using TCustomControl::TCustomControl;
    // Receives no values, only the news that something changed. Counting the calls shows how many
    // notifications a change costs.
    void FramingSettingsChanged() override { ++Calls; }
    int Calls = 0;
};

// Members are initialised in the order of declaration, so App has to stay above Form, which is
// created through it. The tests construct their components with Form and delete one only where its
// disappearance is what they check.
struct KvFrameControllerTest : ::testing::Test {
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();
};

TEST_F(KvFrameControllerTest, NotifiesOncePerUpdateAndRespectsTheNotificationSet)
{
    auto* controller = new TKvFrameController(Form);
    TSelfFramedControl* selfs[3];
    for (auto*& c : selfs) {
        c = new TSelfFramedControl(Form);
        controller->AddControl(c);
        // Adding a control notifies it at once, so it has the current settings without waiting for
        // the next change.
        EXPECT_EQ(c->Calls, 1);
    }
    // Two settings change between the calls, yet each count goes from 1 to 2 and not to 3: the
    // notification waits for EndUpdate and is sent once.
    controller->BeginUpdate();
    controller->SetFrameStyle(fsRaised);
    controller->SetFrameColor(clRed);
    controller->EndUpdate();
    for (auto* c : selfs)
        EXPECT_EQ(c->Calls, 2);

    auto* framed = new TFramedTestControl(Form);
    // The control's own colour and its notification set are put in place before AddControl,
    // because adding already sends the settings and would overwrite the yellow.
    framed->SetColor(clYellow);
    auto wanted = AllFrameControllerNotifications();
    wanted.Exclude(fcpColor);
    framed->SetFrameControllerNotifications(wanted);
    controller->AddControl(framed);
    EXPECT_EQ(framed->GetFrameStyle(), fsRaised);
    EXPECT_EQ(framed->GetFrameSides(), AllSides);
    // Changes a setting the control has excluded. The controller takes the blue itself, but the
    // control stays yellow.
    controller->SetColor(clBlue);
    EXPECT_EQ(framed->GetColor(), clYellow);
    // The focus colour followed the colour it equalled.
    EXPECT_EQ(controller->GetFocusColor(), clBlue);
    // The clWindow here was copied when the control was added. The controller's focus colour has
    // since become blue along with its colour, without that reaching the control.
    EXPECT_EQ(framed->GetFocusColor(), clWindow) << "the focus colour is not notified by itself";
    // The controller does not accept the rounded style and keeps the fsRaised it had, although the
    // style is a member of the enumeration.
    controller->SetFrameStyle(fsFlatRounded);
    EXPECT_EQ(controller->GetFrameStyle(), fsRaised);
    controller->RemoveControl(framed);
    // After the removal a change goes to the controller alone, and the control keeps the last
    // style it was sent.
    controller->SetFrameStyle(fsLowered);
    EXPECT_EQ(framed->GetFrameStyle(), fsRaised);
}

TEST_F(KvFrameControllerTest, PanelsAndPanesFollowAVisibleFrame)
{
    // The panel takes all notifications while the pane inside it declines the colour, so one
    // change of the controller can be seen to treat the two differently.
    auto* controller = new TKvFrameController(Form);
    auto* panels = new TKvPanel(Form);
    panels->SetParent(Form);
    auto* pane = new TKvStatusPane(Form);
    pane->SetParent(panels);
    auto wanted = AllFrameControllerNotifications();
    wanted.Exclude(fcpColor);
    pane->SetFrameControllerNotifications(wanted);
    panels->SetFrameController(controller);
    pane->SetFrameController(controller);
    panels->SetColor(clYellow);
    controller->SetFrameStyle(fsGroove);
    EXPECT_EQ(panels->GetBorderOuter(), fsRaised) << "an invisible frame is not taken";
    // Visibility, frame colour and colour change as one step. The groove set earlier is now taken
    // as well, although it is not set again: becoming visible sends the settings as they stand.
    controller->BeginUpdate();
    controller->SetFrameVisible(true);
    controller->SetFrameColor(clRed);
    controller->SetColor(clAqua);
    controller->EndUpdate();
    EXPECT_EQ(panels->GetBorderOuter(), fsGroove);
    EXPECT_EQ(panels->GetFlatColor(), clRed);
    // The frame colour arrives as the flat colour, and the adjustment has to be zero for it to be
    // shown unaltered.
    EXPECT_EQ(panels->GetFlatColorAdjustment(), 0);
    EXPECT_EQ(panels->GetColor(), clAqua);
    // The bevel colours are derived from the new face colour: the shadow is the aqua darkened by
    // 50 steps of lightness.
    EXPECT_EQ(panels->GetBorderShadow(), DarkerColor(clAqua, 50));
    EXPECT_EQ(pane->GetFrameStyle(), fsGroove);
    EXPECT_TRUE(pane->GetParentFillColor()) << "the pane does not follow the controller's colour";
    // Deleted while both controls still refer to it. Each reference must become null, or the
    // controls would later use a controller that is gone.
    delete controller;
    EXPECT_EQ(panels->GetFrameController(), nullptr);
    EXPECT_EQ(pane->GetFrameController(), nullptr);
}

TEST_F(KvFrameControllerTest, LoadAndSaveThroughTheSettingsStore)
{
    auto* controller = new TKvFrameController(Form);
    try {
        // Without a store Load has to throw. If it returned, FAIL would end the test right there;
        // the catch block then checks the message, which Save words differently.
        controller->Load(QStringLiteral("S"));
        FAIL();
    } catch (const ENoRegIniFile& e) {
        EXPECT_EQ(e.Message(), "Cannot load Custom Framing settings--No TKvRegIniFile component specified");
    }
    try {
        controller->Save(QStringLiteral("S"));
        FAIL();
    } catch (const ENoRegIniFile& e) {
        EXPECT_EQ(e.Message(), "Cannot save Custom Framing settings--No TKvRegIniFile component specified");
    }
    QTemporaryDir folder;
    auto* store = new TKvRegIniFile(Form);
    store->SetPath(folder.filePath(QStringLiteral("framing.ini")));
    controller->SetRegIniFile(store);
    // A value that differs from the default, set before loading a section that does not exist. Its
    // return to clWindow shows that a missing entry loads the default and does not leave the
    // present value.
    controller->SetDisabledColor(clRed);
    controller->Load(QStringLiteral("Empty"));
    EXPECT_EQ(controller->GetDisabledColor(), clWindow);
    EXPECT_EQ(controller->GetFrameHotStyle(), fsFlatBold);
    EXPECT_EQ(controller->GetFrameSides(), AllSides);
    controller->SetFrameStyle(fsGroove);
    controller->SetFrameSides({sdTop});
    controller->Save(QStringLiteral("Saved"));
    // A second controller, so that the values compared can only have come from the file and not
    // from the one that saved them.
    auto* other = new TKvFrameController(Form);
    other->SetRegIniFile(store);
    other->Load(QStringLiteral("Saved"));
    EXPECT_EQ(other->GetFrameStyle(), fsGroove);
    EXPECT_EQ(other->GetFrameSides(), TSides{sdTop});
    // A stored style outside the enumeration is not taken.
    store->WriteInteger(QStringLiteral("Saved"), QStringLiteral("FrameStyle"), 99);
    other->Load(QStringLiteral("Saved"));
    EXPECT_EQ(other->GetFrameStyle(), fsGroove);
    // The controller must drop its reference when the store goes first, as the controls do with
    // their controller.
    delete store;
    EXPECT_EQ(controller->GetRegIniFile(), nullptr);
}

TEST_F(KvFrameControllerTest, LegacyPropertiesOfOlderForms)
{
    // The reader finds the class by the name in the text, so it has to be registered before the
    // stream is read.
    RegisterClasses({TKvFrameController::ClassInfo()});
    // Property names from older forms, with two style names that the enumeration does not have.
    // Neither may stop the form from loading.
    const QByteArray text = "object C: TKvFrameController\r\n"
                            "  FrameFlat = True\r\n"
                            "  FrameFlatStyle = fsWhatever\r\n"
                            "  FrameFocusStyle = fsNoSuchStyle\r\n"
                            "end\r\n";
    TBytesStream stream(ObjectTextToBinary(text));
    // Read without an existing root, so the reader creates the component itself and the pointer
    // here owns it.
    std::unique_ptr<TComponent> read(ReadComponentFromStream(stream, nullptr));
    auto* c = dynamic_cast<TKvFrameController*>(read.get());
    ASSERT_NE(c, nullptr);
    // The old FrameFlat is carried over to hot tracking, and the old focus style to the hot style.
    // Since fsNoSuchStyle is unknown, the hot style ends up as fsLowered; the second text, with
    // the valid name fsBump, shows the value itself coming through.
    EXPECT_TRUE(c->GetFrameHotTrack());
    EXPECT_EQ(c->GetFrameStyle(), fsStatus);
    EXPECT_EQ(c->GetFrameHotStyle(), fsLowered);
    TBytesStream focus(ObjectTextToBinary("object C: TKvFrameController\r\n  FrameFocusStyle = fsBump\r\nend\r\n"));
    std::unique_ptr<TComponent> second(ReadComponentFromStream(focus, nullptr));
    EXPECT_EQ(dynamic_cast<TKvFrameController*>(second.get())->GetFrameHotStyle(), fsBump);
}

TEST_F(KvFrameControllerTest, StorePathsEncodingsAndTheRegistryStandIn)
{
    QTemporaryDir home;
    const QByteArray oldData = qgetenv("XDG_DATA_HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    // Sends both the data and the configuration folder into the temporary one, so the test neither
    // reads nor changes the user's own files. This has to come before the first store settles its
    // path.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    TKvRegIniFile store(nullptr);
    // The path is settled when the store is first used. With none given it becomes the program's
    // own name with the extension .ini.
    store.ReadString(QStringLiteral("S"), QStringLiteral("K"), {});
    EXPECT_EQ(store.GetPath(), ChangeFileExt(ParamStr0(), QStringLiteral(".ini")));
    // A bare name is placed in the program's folder and given the extension. SectionExists is
    // called only to make the store settle the path.
    store.SetPath(QStringLiteral("cfg"));
    store.SectionExists(QStringLiteral("S"));
    EXPECT_EQ(store.GetPath(), ProgramPath() + QStringLiteral("cfg.ini"));
    // A path in Windows form: the backslash becomes a folder level, the extension .cfg is replaced
    // by .ini, and the special folder chosen next is put in front.
    store.SetPath(QStringLiteral("Firm\\app.cfg"));
    store.SetSpecialFolder(sfUserAppDataLocal);
    // Chosen before the first write, which creates the file in this encoding.
    store.SetFileEncoding(feUnicode);
    store.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("ção"));
    const QString expected = home.filePath(QStringLiteral("data")) + QStringLiteral("/Firm/app.ini");
    EXPECT_EQ(QDir::cleanPath(store.GetPath()), expected);
    QFile file(expected);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // FF FE is the byte order mark of UTF-16, low byte first.
    EXPECT_TRUE(file.readAll().startsWith("\xFF\xFE"));
    QStringList lines;
    store.ReadSectionValues(QStringLiteral("S"), lines);
    EXPECT_EQ(lines, QStringList{QStringLiteral("K=ção")});

    // The title supplies the last part of the default registry path, so it is set before the
    // registry store is first used.
    App.App().SetTitle(QStringLiteral("Demo"));
    TKvRegIniFile registry(nullptr);
    registry.SetPathType(ptRegistry);
    registry.WriteInteger(QStringLiteral("Sub"), QStringLiteral("N"), 7);
    EXPECT_EQ(registry.GetPath(), QStringLiteral("\\Software\\Temp\\Demo"));
    EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("config")) +
                              QStringLiteral("/velmira-registry/hkeyCurrentUser/Software/Temp/Demo.ini")));
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("Sub"), QStringLiteral("N"), 0), 7);

    // Values keep their types: the section lists them as the registry would.
    const QString sub = QStringLiteral("Sub");
    registry.WriteString(sub, QStringLiteral("Name"), QStringLiteral("Velmira"));
    registry.WriteBool(sub, QStringLiteral("On"), true);
    registry.WriteFloat(sub, QStringLiteral("F"), 1.5);
    // The length is given because the data ends in a zero byte, which would otherwise be taken for
    // the end of the literal.
    TBytesStream bytes(QByteArray("\x01\xAB\x00", 3));
    registry.WriteBinaryStream(sub, QStringLiteral("B"), bytes);
    // An empty name addresses the key's default value, which the listing shows as Default.
    registry.WriteString(sub, QString(), QStringLiteral("unnamed"));
    TMemIniFile raw(home.filePath(QStringLiteral("config")) +
                    QStringLiteral("/velmira-registry/hkeyCurrentUser/Software/Temp/Demo.ini"));
    // G is not a hexadecimal digit, so the value announces bytes that cannot be read. It is
    // written through a plain ini file, since the store's own writers produce readable values.
    raw.WriteString(sub, QStringLiteral("Odd"), QStringLiteral("hex:0G"));
    raw.UpdateFile();
    // The root is switched away and back before the listing, which then has to show Odd, the value
    // that reached the file past this store.
    registry.SetRegKey(hkeyLocalMachine);
    registry.SetRegKey(hkeyCurrentUser);
    // The list still holds the line of the first store, so it is emptied to leave only what this
    // section gives.
    lines.clear();
    registry.ReadSectionValues(sub, lines);
    // Default comes first and the rest follow by name. The float is listed as its eight bytes,
    // lowest first: 1.5 is 3FF8000000000000 as a double, hence the F8 3F at the end.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Default=unnamed"), QStringLiteral("B=01 AB 00 "),
                                  QStringLiteral("F=00 00 00 00 00 00 F8 3F "), QStringLiteral("N=7"),
                                  QStringLiteral("Name=Velmira"), QStringLiteral("Odd=Unknown Data Type"),
                                  QStringLiteral("On=1")}));
    EXPECT_EQ(registry.ReadFloat(sub, QStringLiteral("F"), 0), 1.5);
    EXPECT_TRUE(registry.ReadBool(sub, QStringLiteral("On"), false));
    // A number may be read as text, but binary data may not: reading B as a string further down
    // gives the default.
    EXPECT_EQ(registry.ReadString(sub, QStringLiteral("N"), {}), QStringLiteral("7"));
    EXPECT_EQ(registry.ReadInteger(sub, QStringLiteral("Odd"), -3), -3) << "an unreadable value reads as missing";
    EXPECT_EQ(registry.ReadString(sub, QStringLiteral("B"), QStringLiteral("none")), QStringLiteral("none"));
    TBytesStream back;
    // The result is the number of bytes read, and the zero at the end has to be among them.
    EXPECT_EQ(registry.ReadBinaryStream(sub, QStringLiteral("B"), back), 3);
    EXPECT_EQ(back.GetBytes(), QByteArray("\x01\xAB\x00", 3));
    // Puts the environment back for the tests that follow. An empty old value stands for a
    // variable that was not set, so it is removed and not defined as empty.
    for (auto [name, value] : {std::pair{"XDG_DATA_HOME", oldData}, {"XDG_CONFIG_HOME", oldConfig}})
        value.isEmpty() ? qunsetenv(name) : qputenv(name, value);
}

// Two windows (or two programs) keep their placements in one file: each
// store writes over what the file holds by then, never over its own older
// copy of it.
TEST_F(KvFrameControllerTest, StoresOfOneFileKeepEachOthersValues)
{
    QTemporaryDir home;
    const QString fileName = home.filePath(QStringLiteral("shared.ini"));
    TKvRegIniFile first(nullptr), second(nullptr);
    // Both stores look at the file before anything is written, so each could be holding a copy
    // without any values. That is the state in which a careless write would lose the other's
    // entries.
    for (TKvRegIniFile* store : {&first, &second}) {
        store->SetPath(fileName);
        EXPECT_FALSE(store->SectionExists(QStringLiteral("Main")));
    }
    first.WriteInteger(QStringLiteral("Main"), QStringLiteral("Left"), 10);
    second.WriteInteger(QStringLiteral("Other"), QStringLiteral("Left"), 20);
    // The decisive write: the second store has added its section since the first one last wrote.
    // Writing back an older copy here would remove Other from the file.
    first.WriteInteger(QStringLiteral("Main"), QStringLiteral("Top"), 30);
    // Read through a separate object, so the checks see what is on disk and not what either store
    // remembers.
    const TMemIniFile file(fileName);
    EXPECT_EQ(file.ReadInteger(QStringLiteral("Main"), QStringLiteral("Left"), 0), 10);
    EXPECT_EQ(file.ReadInteger(QStringLiteral("Other"), QStringLiteral("Left"), 0), 20);
    EXPECT_EQ(file.ReadInteger(QStringLiteral("Main"), QStringLiteral("Top"), 0), 30);
}

}  // namespace
