// The look-and-feel settings: resolution along the master chain, what a
// write marks and tells, update locks, listeners, controllers at the root,
// skins, streaming (with damaged streams) and the system-colour watch.

#include "lookandfeel/qaLookAndFeels.h"
#include "lookandfeel/qeOffice11.h"
#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/MessageWindows.h"

#include <gtest/gtest.h>

namespace {

// A component that holds a look-and-feel, as the library's controls do.
class TLookAndFeelHost : public TComponent {
    VELMIRA_CLASS(TLookAndFeelHost, TComponent)

public:
    // The settings object gets the host as its owner argument, but the unique_ptr is what frees
    // it.
    explicit TLookAndFeelHost(TComponent* owner)
        : TComponent(owner), FLookAndFeel(std::make_unique<TqaLookAndFeel>(this))
    {
    }
    TqaLookAndFeel* GetLookAndFeel() const { return FLookAndFeel.get(); }
    // Assigning copies the settings into the host's own object, so the caller keeps its own and
    // the pointer from GetLookAndFeel stays valid.
    void SetLookAndFeel(TqaLookAndFeel* value) { FLookAndFeel->Assign(value); }

private:
    std::unique_ptr<TqaLookAndFeel> FLookAndFeel;
};

// Records what it hears; may remove itself from its master when told.
class TListener : public TObject, public IqaLookAndFeelNotificationListener {
public:
    std::vector<TqaLookAndFeelValues> Heard;
    int32_t Destroying = 0;
    // Null means the listener stays registered; otherwise it leaves this look-and-feel during its
    // first notification.
    TqaLookAndFeel* RemoveFrom = nullptr;
    TObject* ListenerObject() override { return this; }
    void MasterValuesChanged(TqaLookAndFeel* sender, TqaLookAndFeelValues values) override
    {
        // The values are recorded before the listener leaves, so the call in which it removes
        // itself still counts as heard.
        Heard.push_back(values);
        if (RemoveFrom)
            RemoveFrom->RemoveChangeListener(this);
        (void)sender;
    }
    void MasterDestroying(TqaLookAndFeel*) override { ++Destroying; }
};

// The root is shared by the whole process, and look-and-feels without a master of their own read
// through it. Resetting it after each test keeps one test's Kind or skin out of the next.
class LookAndFeels : public ::testing::Test {
protected:
    void TearDown() override { RootLookAndFeel()->Reset(); }
};

// A missing painter gets a printable name, so a failed comparison shows "(none)" instead of
// dereferencing null.
QString NameOf(TqaCustomLookAndFeelPainter* painter)
{
    return painter ? painter->LookAndFeelName() : QStringLiteral("(none)");
}

} // namespace

VELMIRA_CLASS_INFO(TLookAndFeelHost, table)
{
    // The name given here is the prefix that the streaming tests below look for and write, as in
    // "LookAndFeel.Kind".
    table.Property("LookAndFeel", &TLookAndFeelHost::GetLookAndFeel, &TLookAndFeelHost::SetLookAndFeel);
}

// With no master set, a look-and-feel answers to the root; the root has no master, so its values
// are the built-in defaults.
TEST_F(LookAndFeels, DefaultsFollowTheRoot)
{
    TqaLookAndFeel lookAndFeel(nullptr);
    EXPECT_EQ(lookAndFeel.GetKind(), lfUltraFlat);
    EXPECT_FALSE(lookAndFeel.GetNativeStyle());
    EXPECT_TRUE(lookAndFeel.GetSkinName().isEmpty());
    EXPECT_EQ(lookAndFeel.GetActiveStyle(), lfsUltraFlat);
    EXPECT_EQ(NameOf(lookAndFeel.GetPainter()), QStringLiteral("UltraFlat"));
    EXPECT_EQ(lookAndFeel.GetMasterLookAndFeel(), RootLookAndFeel());
    EXPECT_EQ(RootLookAndFeel()->GetMasterLookAndFeel(), nullptr);
    EXPECT_EQ(NameOf(RootLookAndFeel()->GetPainter()), QStringLiteral("UltraFlat"));
}

// A write does two separate things: it marks the value as the object's own, which cuts it off from
// the master, and it notifies only if the effective value differs from before.
TEST_F(LookAndFeels, AWriteMarksTheValueAndTellsOnlyAChange)
{
    TqaLookAndFeel master(nullptr), child(nullptr);
    child.SetMasterLookAndFeel(&master);
    std::vector<TqaLookAndFeelValues> heard;
    child.OnChanged = [&](TqaLookAndFeel*, TqaLookAndFeelValues v) { heard.push_back(v); };
    // The effective Kind stays lfUltraFlat, so nothing is told, yet lfvKind is now marked. That
    // mark is what shields the child from the master's lfStandard below.
    child.SetKind(lfUltraFlat); // what it inherits already
    EXPECT_EQ(child.GetAssignedValues(), TqaLookAndFeelValues{lfvKind});
    EXPECT_TRUE(heard.empty());
    master.SetKind(lfStandard); // no longer reaches the child's Kind
    EXPECT_EQ(child.GetKind(), lfUltraFlat);
    EXPECT_TRUE(heard.empty());
    master.SetNativeStyle(true); // the other values still do
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], TqaLookAndFeelValues{lfvNativeStyle});
    EXPECT_TRUE(child.GetNativeStyle());
    // No visual styles: the painter of the Kind, and the native flag kept.
    EXPECT_EQ(NameOf(child.GetPainter()), QStringLiteral("UltraFlat"));
    // Reset removes the mark on Kind, so the child's effective value moves from its own
    // lfUltraFlat to the master's lfStandard. That is a change, and it is told although no new
    // value was written.
    child.Reset();
    EXPECT_EQ(child.GetKind(), lfStandard);
    EXPECT_EQ(heard.back(), TqaLookAndFeelValues{lfvKind});
}

// Two nested locks are opened to show that they are counted: values and painter change
// immediately, while the notification waits for the outermost end.
TEST_F(LookAndFeels, UpdateLockTellsOnceWithTheUnion)
{
    TqaLookAndFeel lookAndFeel(nullptr);
    TListener listener;
    lookAndFeel.AddChangeListener(&listener);
    int32_t told = 0;
    TqaLookAndFeelValues union_;
    lookAndFeel.OnChanged = [&](TqaLookAndFeel*, TqaLookAndFeelValues v) {
        ++told;
        union_ = v;
    };
    lookAndFeel.BeginUpdate();
    lookAndFeel.BeginUpdate();
    lookAndFeel.SetKind(lfFlat);
    EXPECT_EQ(NameOf(lookAndFeel.GetPainter()), QStringLiteral("Flat")); // at once
    lookAndFeel.SetSkinName(QStringLiteral("Office11"));
    EXPECT_EQ(NameOf(lookAndFeel.GetPainter()), QStringLiteral("Office11"));
    EXPECT_EQ(lookAndFeel.GetActiveStyle(), lfsSkin);
    // This ends only the inner lock; one level is still open, so nothing may be told yet.
    lookAndFeel.EndUpdate();
    EXPECT_EQ(told, 0);
    lookAndFeel.EndUpdate();
    EXPECT_EQ(told, 1);
    // Two writes under the lock arrive as one call carrying both flags, and the listener gets the
    // same set as OnChanged.
    EXPECT_EQ(union_, (TqaLookAndFeelValues{lfvKind, lfvSkinName}));
    ASSERT_EQ(listener.Heard.size(), 1u);
    EXPECT_EQ(listener.Heard[0], union_);
    lookAndFeel.EndUpdate(); // an extra end changes nothing
    EXPECT_EQ(told, 1);
    // The listener was declared after the look-and-feel and so is destroyed before it; it has to
    // be taken off the list first.
    lookAndFeel.RemoveChangeListener(&listener);
}

// One listener removes itself while the list is being walked. The one registered after it moves
// into its place and must still be called, exactly once.
TEST_F(LookAndFeels, AListenerThatLeavesDoesNotMakeTheNextSkipped)
{
    TqaLookAndFeel lookAndFeel(nullptr);
    TListener leaving, staying;
    leaving.RemoveFrom = &lookAndFeel;
    lookAndFeel.AddChangeListener(&leaving);
    lookAndFeel.AddChangeListener(&staying);
    // A second registration of the same listener is ignored: three calls leave a count of 2, and
    // one removal is enough.
    lookAndFeel.AddChangeListener(&staying);
    EXPECT_EQ(lookAndFeel.ChangeListenerCount(), 2);
    lookAndFeel.SetKind(lfOffice11);
    EXPECT_EQ(leaving.Heard.size(), 1u);
    EXPECT_EQ(staying.Heard.size(), 1u);
    EXPECT_EQ(lookAndFeel.ChangeListenerCount(), 1);
    lookAndFeel.RemoveChangeListener(&staying);
}

// SetStyle translates a style into Kind and the native flag. The table then checks how the native
// flag, the skin name and the Kind compete for the active style.
TEST_F(LookAndFeels, StylesAndSkins)
{
    TqaLookAndFeel lookAndFeel(nullptr);
    lookAndFeel.SetStyle(lfsNative);
    EXPECT_TRUE(lookAndFeel.GetNativeStyle());
    EXPECT_EQ(lookAndFeel.GetKind(), lfUltraFlat); // untouched
    // The skin style has no Kind of its own, so only the native flag is cleared and the Kind stays
    // as it was.
    lookAndFeel.SetStyle(lfsSkin);
    EXPECT_FALSE(lookAndFeel.GetNativeStyle());
    EXPECT_EQ(lookAndFeel.GetKind(), lfUltraFlat);
    lookAndFeel.SetStyle(lfsOffice11);
    EXPECT_EQ(NameOf(lookAndFeel.GetPainter()), QStringLiteral("Office11"));
    struct TCase {
        const char* SkinName;
        bool Native;
        TqaLookAndFeelStyle Style;
        const char* Painter;
    };
    // The Kind is lfOffice11 throughout, from the SetStyle above. A skin name that finds a painter
    // wins, whatever its letter case ("standard" gives Standard); an unknown or empty name falls
    // back to the Kind. In the last row the native flag switches the skin off, and with no visual
    // styles bound the Kind decides again.
    const std::vector<TCase> cases = {
        {"Office11", false, lfsSkin, "Office11"}, {"standard", false, lfsSkin, "Standard"},
        {"Native", false, lfsSkin, "Native"},     {"NoSuchSkin", false, lfsOffice11, "Office11"},
        {"", false, lfsOffice11, "Office11"},     {"Flat", true, lfsOffice11, "Office11"},
    };
    for (const TCase& c : cases) {
        lookAndFeel.SetNativeStyle(c.Native);
        lookAndFeel.SetSkinName(QString::fromLatin1(c.SkinName));
        EXPECT_EQ(lookAndFeel.GetActiveStyle(), c.Style) << c.SkinName;
        EXPECT_EQ(NameOf(lookAndFeel.GetPainter()), QString::fromLatin1(c.Painter)) << c.SkinName;
        if (c.Native) {
            EXPECT_EQ(lookAndFeel.GetSkinPainter(), nullptr);
        }
    }
}

// Values travel down a chain of three, root aside, and the chain has to mend itself when its
// middle master is destroyed.
TEST_F(LookAndFeels, MastersAndTheirEnd)
{
    // Held by pointer so that the master can be destroyed while its followers are still alive.
    auto master = std::make_unique<TqaLookAndFeel>(nullptr);
    TqaLookAndFeel child(nullptr), grandChild(nullptr);
    child.SetMasterLookAndFeel(master.get());
    grandChild.SetMasterLookAndFeel(&child);
    master->SetKind(lfFlat);
    EXPECT_EQ(grandChild.GetKind(), lfFlat);
    // A circle of masters is refused.
    master->SetMasterLookAndFeel(&grandChild);
    EXPECT_EQ(master->GetMasterLookAndFeel(), RootLookAndFeel());
    // The followers don't see this yet, because the master's own lfFlat stands between them and
    // the root.
    RootLookAndFeel()->SetKind(lfStandard);
    // The dying master hands its child over to the root, so both followers now read lfStandard;
    // the grandchild still gets it through the child.
    master.reset();
    EXPECT_EQ(child.GetMasterLookAndFeel(), RootLookAndFeel());
    EXPECT_EQ(child.GetKind(), lfStandard);
    EXPECT_EQ(grandChild.GetKind(), lfStandard);
    RootLookAndFeel()->SetKind(lfOffice11);
    EXPECT_EQ(grandChild.GetKind(), lfOffice11);

    TqaLookAndFeel copy(nullptr);
    std::vector<TqaLookAndFeelValues> heard;
    copy.OnChanged = [&](TqaLookAndFeel*, TqaLookAndFeelValues v) { heard.push_back(v); };
    child.SetSkinName(QStringLiteral("Flat"));
    // Only values marked in the source are taken over. The child's Kind is inherited from the
    // root, so the copy ends with lfvSkinName alone marked.
    copy.Assign(&child);
    EXPECT_EQ(copy.GetAssignedValues(), TqaLookAndFeelValues{lfvSkinName});
    EXPECT_EQ(NameOf(copy.GetPainter()), QStringLiteral("Flat"));
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), TqaLookAndFeelValues{lfvSkinName});
}

// Controllers hold no settings of their own: each reads and writes the root, so one sees what
// another has set. The inner block fixes the moment when both are destroyed.
TEST_F(LookAndFeels, ControllersEditTheRootAndTheLastResetsIt)
{
    TqaLookAndFeel follower(nullptr), other(nullptr);
    {
        TqaLookAndFeelController first(nullptr), second(nullptr);
        EXPECT_EQ(LookAndFeelControllerCount(), 2);
        first.SetKind(lfStandard);
        second.SetSkinName(QStringLiteral("Office11"));
        EXPECT_EQ(follower.GetKind(), lfStandard);
        EXPECT_EQ(NameOf(follower.GetPainter()), QStringLiteral("Office11"));
        other.AddChangeListener(&first); // only the root takes controllers
        EXPECT_EQ(other.ChangeListenerCount(), 0);
        EXPECT_EQ(first.GetSkinName(), QStringLiteral("Office11"));
    }
    // Destroying the last controller clears the root's marks, and the follower falls back from
    // lfStandard and the Office11 skin to the defaults.
    EXPECT_EQ(LookAndFeelControllerCount(), 0);
    EXPECT_EQ(RootLookAndFeel()->GetAssignedValues(), TqaLookAndFeelValues{});
    EXPECT_EQ(follower.GetKind(), lfUltraFlat);
    EXPECT_EQ(NameOf(follower.GetPainter()), QStringLiteral("UltraFlat"));
}

// An empty skin name set on purpose differs from one never set: it hides a master's skin. The
// stream therefore has to carry the mark, not just values that differ from the default.
TEST_F(LookAndFeels, AClearedSkinNameSurvivesTheStream)
{
    // The reader creates the component from the class name in the stream, so the class must be
    // registered first.
    RegisterClasses({TLookAndFeelHost::ClassInfo()});
    TLookAndFeelHost host(nullptr);
    host.SetName(QStringLiteral("Host"));
    host.GetLookAndFeel()->SetKind(lfOffice11);
    // The text is empty as before, but the write marks lfvSkinName.
    host.GetLookAndFeel()->SetSkinName(QString());
    TBytesStream stream;
    WriteComponentToStream(stream, &host);
    const QString text = QString::fromUtf8(ObjectBinaryToText(stream.GetBytes()));
    EXPECT_TRUE(text.contains(QStringLiteral("LookAndFeel.SkinName = ''"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("LookAndFeel.Kind = lfOffice11"))) << text.toStdString();
    // NativeStyle was never assigned, so it is left out and will still be inherited after reading.
    EXPECT_FALSE(text.contains(QStringLiteral("NativeStyle"))) << text.toStdString();
    TBytesStream input(stream.GetBytes());
    std::unique_ptr<TComponent> read(ReadComponentFromStream(input, nullptr));
    auto* copy = dynamic_cast<TLookAndFeelHost*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetLookAndFeel()->GetAssignedValues(), (TqaLookAndFeelValues{lfvKind, lfvSkinName}));
    EXPECT_EQ(copy->GetLookAndFeel()->GetKind(), lfOffice11);
}

// Streams from outside: an unknown Kind is a clear read error; any skin
// name reads, and one that names no painter means no skin.
TEST_F(LookAndFeels, StreamedSettingsReadOrFailCleanly)
{
    RegisterClasses({TLookAndFeelHost::ClassInfo()});
    // Wraps the property lines in an object of the host class, converts the text to the binary
    // form and reads it back. Each body line must end with a newline, since "end" follows
    // directly.
    const auto read = [](const char* body) {
        const QByteArray text = QByteArray("object Host: TLookAndFeelHost\n") + body + "end\n";
        const QByteArray binary = ObjectTextToBinary(text);
        TBytesStream input(binary);
        return std::unique_ptr<TComponent>(ReadComponentFromStream(input, nullptr));
    };
    // Conversion and reading both run inside the expectation, so an exception from either step
    // satisfies it.
    EXPECT_THROW(read("  LookAndFeel.Kind = lfNoSuchKind\n"), Exception);
    EXPECT_THROW(read("  LookAndFeel.Kind = 7\n"), Exception);
    // The #233 appends a character outside ASCII to the name, so reading is tried with more than
    // plain letters.
    const auto host = read("  LookAndFeel.SkinName = 'Nobody'#233\n  LookAndFeel.NativeStyle = True\n");
    auto* lookAndFeel = dynamic_cast<TLookAndFeelHost*>(host.get())->GetLookAndFeel();
    EXPECT_EQ(lookAndFeel->GetSkinPainter(), nullptr);
    EXPECT_EQ(NameOf(lookAndFeel->GetPainter()), QStringLiteral("UltraFlat"));
    // Skin names from a stream are matched without regard to case, as those set in code are.
    const auto skinned = read("  LookAndFeel.SkinName = 'office11'\n");
    EXPECT_EQ(NameOf(dynamic_cast<TLookAndFeelHost*>(skinned.get())->GetLookAndFeel()->GetPainter()),
              QStringLiteral("Office11"));
}

// Checks the calling order when system colours change: the primary group goes before the ordinary
// one, and within each group the latest registered goes first.
TEST(LookAndFeelColourWatch, PrimaryNotifiersFirstLastRegisteredFirst)
{
    std::vector<QString> order;
    // The two kinds are created alternately, so neither plain registration order nor its plain
    // reverse would give the expected p2, p1, o2, o1.
    TqaSystemPaletteChangedNotifier ordinary1(false), primary1(true), ordinary2(false), primary2(true);
    for (auto [notifier, name] :
         {std::pair{&ordinary1, "o1"}, {&primary1, "p1"}, {&ordinary2, "o2"}, {&primary2, "p2"}})
        notifier->SetOnSystemPaletteChanged(
            [&order, name = QString::fromLatin1(name)] { order.push_back(name); });
    ASSERT_NE(qaSystemPaletteChangedListener(), nullptr);
    EXPECT_GT(Office11ColorsRefCount(), 0);
    ASSERT_TRUE(ChangeSystemColors({{15, RGB(200, 200, 200)}}));
    // Office 2003 colours first, then the notifiers.
    EXPECT_EQ(Office11FaceColor, RGB(200, 200, 200));
    ResetSysColors();
    // Four entries mean that each notifier ran once for the one change above.
    EXPECT_EQ(order, (std::vector<QString>{"p2", "p1", "o2", "o1"}));
    ChangeSystemColors({});
}
