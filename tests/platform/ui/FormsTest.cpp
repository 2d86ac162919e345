/*
 * Checks how forms and the application object behave in a running program: ownership, modal and
 * ordinary closing, placement, window styles, exceptions, timers, hints and icons. The first tests
 * build their own TApplication, since a second one is refused while one lives; those of FormsTest
 * share a fixture that makes the application and then its main form. Work for a running loop is
 * queued before the blocking call to Run or ShowModal, and message boxes are answered through a
 * seam instead of by a user. The settings test runs every case in a child process, because its
 * limits and its exit must not reach the other tests.
 */
#include "platform/ui/Forms.h"

#include "platform/core/TypInfo.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/AddressSpaceCap.h"
#include "tests/support/ErrorOutput.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/StoppedLockHolder.h"
#include "tests/support/TestOutput.h"
#include "tests/support/ui/UiHarness.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>
#include <thread>

TEST(Forms, ApplicationOwnsItsFormsAndTheFirstIsTheMainForm)
{
    int argc = 0;
    TApplication application(argc, nullptr);
    EXPECT_EQ(Application(), &application);
    // Thrown while the first application is still alive; Application() must go on naming that one.
    EXPECT_THROW(TApplication(argc, nullptr), EInvalidOperation);

    TForm* main = application.CreateForm<TForm>();
    TForm* second = application.CreateForm<TForm>();
    EXPECT_EQ(application.GetMainForm(), main);
    EXPECT_EQ(application.GetComponentCount(), 2);

    // Set by property name and read back through the getter, with an accented letter that has to
    // survive the way.
    SetStrProp(main, "Caption", QStringLiteral("KELB 8.0 - MÓDULO COMPRAS"));
    EXPECT_EQ(main->GetCaption(), QStringLiteral("KELB 8.0 - MÓDULO COMPRAS"));

    // Deleting a form takes it out of its owner. The second form is not promoted: the main form is
    // then null until something sets another.
    delete main;
    EXPECT_EQ(application.GetMainForm(), nullptr);
    EXPECT_EQ(application.GetComponentCount(), 1);
    (void)second;
}

TEST(Forms, RunShowsTheMainFormUntilTerminate)
{
    int argc = 0;
    TApplication application(argc, nullptr);
    TForm* form = application.CreateForm<TForm>();
    form->SetClientSize(300, 200);
    bool visibleWhileRunning = false;
    // Queued before Run, so it fires only once the loop turns, when the main form must already be
    // on screen. Terminate from inside is what lets Run return.
    QTimer::singleShot(0, [&] {
        visibleWhileRunning = form->GetVisible();
        application.Terminate();
    });
    EXPECT_EQ(application.Run(), 0);
    EXPECT_TRUE(visibleWhileRunning);
    EXPECT_EQ(form->GetClientWidth(), 300);
}

// Closing the main form ends the program once its close query agreed: the
// end itself asks nothing again.
TEST(Forms, ClosingTheMainFormAsksItsCloseQueryOnce)
{
    int argc = 0;
    TApplication application(argc, nullptr);
    TForm* form = application.CreateForm<TForm>();
    int asked = 0;
    form->OnCloseQuery = [&asked](TObject*, bool& canClose) {
        ++asked;
        canClose = true;
    };
    QTimer::singleShot(0, [form] { form->Close(); });
    // A second question would keep the loop running: end it, failing.
    QObject guard;
    // The guard is the timer's context: when the test returns, the guard goes and takes the timer
    // with it, so it cannot fire a minute later in another test's loop.
    QTimer::singleShot(60000, &guard, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(application.Run(), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(application.GetTerminated());
}

namespace {

using TStanding = std::shared_ptr<void>;

// What stands in the way of the settings' last write, as the program meets
// it: from before a change is kept unwritten through the program's end.
struct TSettingsEndCase {
    const char* Name;
    // The settings file's bytes before the program changes it.
    QByteArray Stored;
    // Brings the trouble about and gives back a handle whose release lifts it. The function may be
    // empty, and the handle null, where there is nothing to lift.
    std::function<TStanding(const QString& folder)> Trouble;
    // The trouble is gone before the end.
    bool Lifted;
    // How far the address space may still grow (0: no bound), and the
    // length of the value the change gives.
    size_t Memory;
    // Counted in characters; the value is all 'n', so it takes as many bytes in UTF-8.
    qsizetype Notes;
    // Words of the loss told; empty when nothing is lost.
    QString Told;
};

// Must be defined above the table of cases, which copies it as it is initialized: within one
// source file, such objects are set up in the order they are written.
const QByteArray SmallSettings = "[Preview]\nLeft=10\n";

// The limit lasts as long as the returned object, so resetting the handle gives the room back.
TStanding FullDisk(const QString&) { return std::make_shared<TFileSizeLimit>(0); }

TStanding HeldFolder(const QString& folder) { return std::make_shared<TStoppedLockHolder>(folder); }

// Where the settings folder belongs, a file: nothing can be made there.
TStanding FileForFolder(const QString& folder)
{
    // The folder has to go first, settings file included, or a file could not take its name. No
    // handle is needed, as the file simply stays until the temporary root is removed.
    QDir(folder).removeRecursively();
    QFile file(folder);
    if (file.open(QIODevice::WriteOnly))
        file.write("not a folder");
    return nullptr;
}

// Sizes are chosen around 4 MiB, or 4194304 bytes. The large file is padded with ';' to one byte
// more, the 4194305 its message names. The accented file holds 3145744 bytes and would pass, but
// as UTF-8 its 3145728 accents double and it reaches 6291472. In the memory case the value is 3
// MiB while the address space may grow by only 2 MiB.
const TSettingsEndCase SettingsEndCases[] = {
    {"the disk has room again by the end", SmallSettings, FullDisk, true, 0, 8, {}},
    {"a file larger than any settings", SmallSettings + QByteArray((4 << 20) - SmallSettings.size() + 1, ';'),
     nullptr, false, 0, 8, u"4194305 bytes"_qs},
    {"a folder another program holds", SmallSettings, HeldFolder, false, 0, 8, u"travada"_qs},
    // Windows-1252 accents, two bytes each as UTF-8.
    {"a file its rewrite would grow past what is read", "[Preview]\nText=" + QByteArray(3 << 20, '\xE9') + "\n",
     nullptr, false, 0, 8, u"o arquivo fica como estava"_qs},
    {"a full disk", SmallSettings, FullDisk, false, 0, 8, u"Não foi possível criar"_qs},
    {"an unwritable folder", SmallSettings, FileForFolder, false, 0, 8, u"Não foi possível criar"_qs},
    {"no memory to spare for the file", SmallSettings, nullptr, false, 2 << 20, 3 << 20,
     u"Não há memória suficiente para gravá-lo"_qs},
};

}  // namespace

// As the program ends, by its main window's close, a settings change still
// kept unwritten is written; one that cannot be written even then is told
// in a message box over the main window while it is still on screen,
// naming the file, and the file stays as it was. Nothing ends the program
// before its end.
TEST(Forms, TheEndWritesKeptSettingsAndTellsWhatIsLostOverTheMainWindow)
{
    // In this style the child starts the test program afresh and runs this test again up to its
    // own EXPECT_EXIT, instead of going on from a fork of a process that may hold threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Made ahead of the loop, so a child, which runs the test from its top, has it as well.
    const TAllocationsMayFail allocationsMayFail;
    for (const TSettingsEndCase& c : SettingsEndCases) {
        // Answers the child's exit code: 0 when all is as expected, 1 when the loss was told
        // wrongly or the file changed, 2 when the file could not be prepared, 3 when a change that
        // could be saved was not or a box appeared, 4 when the first write did not fail.
        const auto ended = [&c] {
            int argc = 0;
            TApplication application(argc, nullptr);
            TForm* form = application.CreateForm<TForm>();
            QTemporaryDir root;
            const QString folder = root.filePath(u"Folvane"_qs);
            const QString fileName = folder + u"/Folvane.ini"_qs;
            QDir().mkpath(folder);
            QFile file(fileName);
            if (!file.open(QIODevice::WriteOnly) || file.write(c.Stored) != c.Stored.size())
                return 2;
            // Closed before the trouble begins, so the stored bytes are written out while writing
            // still works.
            file.close();
            // Built ahead of the memory cap, so that the 3 MiB value itself does not use up what
            // the cap allows.
            const QString notes(c.Notes, u'n');
            TStanding trouble = c.Trouble ? c.Trouble(folder) : nullptr;
            const auto stored = [&] {
                // Where a file has taken the folder's place, that file is read instead, so the
                // comparison at the end also covers the case of the unwritable folder.
                QFile now(QFileInfo(folder).isDir() ? fileName : folder);
                return now.open(QIODevice::ReadOnly) ? now.readAll() : QByteArray();
            };
            const QByteArray before = stored();
            // Set after all preparation, since it is not taken off again: the child ends with it.
            if (c.Memory)
                CapAddressSpaceGrowth(c.Memory);
            try {
                // The write has to fail here, yet its change must outlive the failure. The
                // TMemIniFile is a temporary that is gone after this statement, so the kept change
                // cannot depend on it. The value is captured by copy for the same reason.
                TMemIniFile(fileName, TMemIniFile::TStart::Empty).WriteChanges({[notes](TCustomIniFile& ini) {
                    ini.WriteString(u"Preview"_qs, u"Notes"_qs, notes);
                }});
                return 4;
            } catch (const Exception&) {
            }
            // Gone before the close, so the write at the program's end finds nothing in its way
            // and must succeed in silence.
            if (c.Lifted)
                trouble.reset();
            QStringList told;
            bool overTheMainWindow = true;
            // Set only after the failed write, so told holds what the end of the program says.
            // Parent and visibility are checked while the box is asked for, because after Run the
            // window may be gone; one wrong box is enough to turn the flag false for good.
            TDialogSeam::SetAnswerer([&](const TDialogRequest& request) {
                told << request.Text;
                overTheMainWindow = overTheMainWindow && DialogParent() == form->Widget() && form->Widget()->isVisible();
                return TDialogAnswer(IDOK);
            });
            QTimer::singleShot(0, [form] { form->Close(); });
            application.Run();
            // Taken off because it refers to locals of this function, which are about to go.
            TDialogSeam::SetAnswerer(nullptr);
            trouble.reset();
            // The death test shows a failing child's error output, so this tells which texts it
            // saw. The empty pattern given to EXPECT_EXIT matches any output.
            std::fprintf(stderr, "told: %s\n", qUtf8Printable(told.join(u" | "_qs)));
            // With nothing to lose there must be no box at all, and a newly opened file must read
            // the value back.
            if (c.Told.isEmpty())
                return told.isEmpty() && TMemIniFile(fileName).ReadString(u"Preview"_qs, u"Notes"_qs, {}) == notes ? 0 : 3;
            // Exactly one box is allowed, and it has to carry the file's path, the warning of the
            // loss and the words of this case.
            const bool named = told.size() == 1 && told[0].contains(fileName) &&
                               told[0].contains(u"se perdem ao fechar o programa"_qs) && told[0].contains(c.Told);
            return named && overTheMainWindow && stored() == before ? 0 : 1;
        };
        // By the time _Exit gets its code, ended() has returned and its application and temporary
        // folder are destroyed. _Exit then leaves without static destructors or exit handlers, so
        // these cannot change the result.
        EXPECT_EXIT(std::_Exit(ended()), testing::ExitedWithCode(0), "") << c.Name;
    }
}

namespace {

// A button whose hint text is made as it shows, as a grid makes its cells'.
class THintedButton : public TButton {
public:
    using TButton::TButton;
    QString Shown;

protected:
    void Dispatch(TMessage& message) override
    {
        // Only the hint request is taken, and only when there is a text to give; other messages go
        // on to the button.
        if (message.Msg == CM_HINTSHOW && !Shown.isEmpty()) {
            // The message carries a pointer to the asker's THintInfo, so the text is answered by
            // writing into it. Returning at once keeps the base class from putting another text
            // there.
            ParamToPointer<THintInfo>(message.LParam)->HintStr = Shown;
            return;
        }
        TButton::Dispatch(message);
    }
};

// App must be declared before Form, as members are initialized in that order and Form is made by
// the application. Being its first form, Form is the main form, so closing it ends the
// application.
struct FormsFixture : ::testing::Test {
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();

    // The form owns the button and frees it. Only the left edge is set, so callers choose
    // positions far enough apart in the one row.
    TButton* AddButton(const QString& caption, TModalResult result, int32_t left)
    {
        auto* button = new TButton(Form);
        button->SetCaption(caption);
        button->SetModalResult(result);
        button->SetLeft(left);
        button->SetParent(Form);
        return button;
    }
};

} // namespace

using FormsTest = FormsFixture;

TEST_F(FormsTest, ShowModalAnswersWhatTheButtonSets)
{
    auto* dialog = CreateForm<TForm>(Form);
    dialog->SetBorderStyle(bsDialog);
    auto* ok = new TButton(dialog);
    ok->SetCaption(QStringLiteral("OK"));
    ok->SetModalResult(mrOk);
    // The default button answers Return and the cancel button Escape; the key presses below rely
    // on this and not on the focus.
    ok->SetDefault(true);
    ok->SetParent(dialog);
    auto* cancel = new TButton(dialog);
    cancel->SetCaption(QStringLiteral("Cancelar"));
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    cancel->SetLeft(80);
    cancel->SetParent(dialog);
    UiTest::ShowForm(Form);

    // Registered before ShowModal, which does not return until the dialog has closed.
    UiTest::RunWhenModal(dialog, [&] {
        UiTest::SaveScreenshot(dialog, QStringLiteral("dialog"));
        UiTest::Click(ok);
    });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    // The dialog is hidden, not destroyed, which is why the same object can be shown again below.
    EXPECT_FALSE(dialog->GetVisible());
    EXPECT_FALSE(dialog->GetModal());

    UiTest::RunWhenModal(dialog, [] { UiTest::Key(Qt::Key_Escape); });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);

    // A close query that refuses keeps the loop going; the next one ends it.
    int queries = 0;
    // The first query gives 1 > 1, false, and the dialog stays; the second gives 2 > 1, true, and
    // it closes.
    dialog->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++queries > 1; };
    UiTest::RunWhenModal(dialog, [&] {
        UiTest::Key(Qt::Key_Return);
        // The second Return waits 20 ms, so the modal loop has first dealt with the refusal; a
        // loop that had ended on it would leave the dialog hidden here.
        QTimer::singleShot(20, [&] {
            EXPECT_TRUE(dialog->GetVisible());
            UiTest::Key(Qt::Key_Return);
        });
    });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_EQ(queries, 2);

    // A form already on screen cannot be made modal; it has to be hidden first.
    dialog->Show();
    EXPECT_THROW(dialog->ShowModal(), EInvalidOperation);
}

TEST_F(FormsTest, CloseAsksAndActsAsOnCloseSays)
{
    auto* other = CreateForm<TForm>(Form);
    std::vector<QString> events;
    // Read by the OnClose handler at each close, so one handler serves all the steps below.
    TCloseAction action = caHide;
    other->OnClose = [&](TObject*, TCloseAction& a) {
        events.push_back(QStringLiteral("close"));
        a = action;
    };
    other->OnHide = [&](TObject*) { events.push_back(QStringLiteral("hide")); };
    other->OnDestroy = [&](TObject*) { events.push_back(QStringLiteral("destroy")); };
    UiTest::ShowForm(other);
    action = caNone;
    other->Close();
    EXPECT_TRUE(other->GetVisible());
    action = caHide;
    other->Close();
    EXPECT_FALSE(other->GetVisible());
    UiTest::ShowForm(other);
    // With caFree the form outlives the call to Close, so a handler may still be running in it,
    // and goes when events are processed. After that, other must not be touched.
    action = caFree;
    other->Close();
    EXPECT_EQ(Form->GetComponentCount(), 1); // freed later, from the event loop
    UiTest::ProcessEvents();
    EXPECT_EQ(Form->GetComponentCount(), 0);
    // The closes with caNone, caHide and caFree in turn: only caHide brings a hide, while the
    // freed form goes from close straight to destroy.
    EXPECT_EQ(events, (std::vector<QString>{"close", "close", "hide", "close", "destroy"}));
    // Closing the main form ends the application.
    UiTest::ShowForm(Form);
    Form->Close();
    EXPECT_TRUE(App.App().GetTerminated());
}

TEST_F(FormsTest, TheWindowsCloseRequestGoesThroughTheFormsClose)
{
    // The window manager's close box asks the window itself: the form's
    // close decides, and a form that stays keeps its window on the screen.
    auto* other = CreateForm<TForm>(Form);
    TCloseAction action = caNone;
    int closes = 0;
    other->OnClose = [&](TObject*, TCloseAction& a) {
        ++closes;
        a = action;
    };
    // Closes the native window and not the form, as a window manager would, so the request has to
    // find its own way to OnClose.
    const auto closeBox = [other] { other->Widget()->windowHandle()->close(); };
    // All three must agree: the form's own flag, the widget's, and the platform window, which Qt
    // could have destroyed while the form still counts as visible.
    const auto onScreen = [other] {
        return other->GetVisible() && other->Widget()->isVisible() && other->Widget()->windowHandle()->handle();
    };

    UiTest::RunWhenModal(other, [&] {
        closeBox();
        // Looked at once the modal loop has heard the form's answer.
        QTimer::singleShot(0, [&] {
            // Changed before the second request, so this time the form may close and ShowModal
            // returns.
            action = caHide;
            if (onScreen())
                return closeBox();
            // Closed from code, or the loop would run on with no window.
            ADD_FAILURE() << "the modal form stayed, its window went";
            other->Close();
        });
    });
    // No button set a result, so closing by the window alone counts as cancelling.
    EXPECT_EQ(other->ShowModal(), mrCancel);

    action = caNone;
    UiTest::ShowForm(other);
    closeBox();
    UiTest::ProcessEvents();
    EXPECT_TRUE(onScreen());
    action = caHide;
    closeBox();
    EXPECT_FALSE(other->GetVisible());
    // Two requests while modal and two while not, each asking the form exactly once.
    EXPECT_EQ(closes, 4);
}

TEST_F(FormsTest, EventsOfALifetime)
{
    std::vector<QString> events;
    // Made with new and not CreateForm, so the handlers can be set before AfterConstruction
    // reports the creation.
    auto* form = new TForm(Form);
    for (auto [event, name] : {std::pair{&form->OnCreate, "create"},
                               {&form->OnShow, "show"},
                               {&form->OnActivate, "activate"},
                               {&form->OnDeactivate, "deactivate"},
                               {&form->OnHide, "hide"},
                               {&form->OnDestroy, "destroy"}})
        *event = [&events, name = QString::fromLatin1(name)](TObject*) { events.push_back(name); };
    form->AfterConstruction();
    // The second call must be silent: "create" is expected once.
    form->AfterConstruction();
    UiTest::ShowForm(form);
    // Showing the main form takes the activation away, so "deactivate" comes before the "hide" of
    // the next step.
    UiTest::ShowForm(Form);
    form->Hide();
    delete form;
    EXPECT_EQ(events, (std::vector<QString>{"create", "show", "activate", "deactivate", "hide", "destroy"}));
}

TEST_F(FormsTest, PositionPlacesTheFormWhenFirstShown)
{
    struct TCase {
        TPosition Position;
        TPoint Expected;
    };
    // Placed off the screen's corner, so that centring on this form and keeping the designed point
    // give different results. With these bounds a form of 200 by 100 belongs at 100 + (400 - 200)
    // / 2 = 200 and 50 + (300 - 100) / 2 = 150. Main form and owner are the same form here, hence
    // the equal expectations.
    Form->SetBounds(100, 50, 400, 300);
    UiTest::ShowForm(Form);
    const TRect main = Form->GetBoundsRect();
    const std::vector<TCase> cases{
        {poDesigned, {30, 40}},
        {poScreenCenter, {(Screen()->GetWidth() - 200) / 2, (Screen()->GetHeight() - 100) / 2}},
        {poMainFormCenter, {main.Left + (main.Width() - 200) / 2, main.Top + (main.Height() - 100) / 2}},
        {poOwnerFormCenter, {main.Left + (main.Width() - 200) / 2, main.Top + (main.Height() - 100) / 2}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Position));
        auto* form = CreateForm<TForm>(Form);
        // Without a frame the form's bounds are just the 200 by 100 used to reckon the expected
        // points.
        form->SetBorderStyle(bsNone);
        form->SetBounds(30, 40, 200, 100);
        form->SetPosition(c.Position);
        form->Show();
        EXPECT_EQ(form->GetBoundsRect().TopLeft(), c.Expected);
        // Only the first showing places it.
        form->Hide();
        // A second placement would move the form away from 5 in each of the cases.
        form->SetLeft(5);
        form->Show();
        EXPECT_EQ(form->GetLeft(), 5);
        delete form;
    }
}

TEST_F(FormsTest, BorderStylesChooseTheKindOfWindow)
{
    struct TCase {
        TFormBorderStyle Style;
        TFormStyle FormStyle;
        Qt::WindowFlags Has;
        Qt::WindowFlags HasNot;
        bool FixedSize;
    };
    const std::vector<TCase> cases{
        {bsSizeable, fsNormal, Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint,
         Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint, false},
        {bsSingle, fsNormal, Qt::WindowMinimizeButtonHint, Qt::FramelessWindowHint, true},
        {bsDialog, fsNormal, Qt::Dialog | Qt::WindowCloseButtonHint, Qt::WindowMaximizeButtonHint, true},
        {bsToolWindow, fsNormal, Qt::Tool, Qt::FramelessWindowHint, true},
        {bsSizeToolWin, fsNormal, Qt::Tool, Qt::FramelessWindowHint, false},
        {bsNone, fsStayOnTop, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint, Qt::WindowTitleHint,
         false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Style));
        auto* form = CreateForm<TForm>(Form);
        form->SetBorderStyle(c.Style);
        form->SetFormStyle(c.FormStyle);
        form->SetClientSize(150, 90);
        UiTest::ShowForm(form);
        const Qt::WindowFlags flags = form->Widget()->windowFlags();
        // Compared with the whole mask and not with zero, because Qt::Dialog and Qt::Tool are made
        // of several bits that other window types share in part.
        EXPECT_EQ(flags & c.Has, c.Has);
        EXPECT_EQ(flags & c.HasNot, Qt::WindowFlags());
        // A window that cannot be resized has equal minimum and maximum sizes; the borderless one
        // is not fixed in this sense.
        EXPECT_EQ(form->Widget()->minimumSize() == form->Widget()->maximumSize(), c.FixedSize);
        EXPECT_EQ(form->GetClientWidth(), 150);
        EXPECT_EQ(form->GetClientHeight(), 90);
        delete form;
    }
}

TEST_F(FormsTest, ExceptionsReachTheExceptionBoxThroughTheSeam)
{
    App.App().SetTitle(QStringLiteral("Velmira"));
    // Queued ahead, since the box is asked for inside HandleException, before it returns.
    App.Dialogs().Answer(IDOK);
    App.App().HandleException(std::make_exception_ptr(EConvertError(QStringLiteral("Valor inválido"))),
                              nullptr);
    ASSERT_EQ(App.Dialogs().Requests().size(), 1u);
    const TDialogRequest& shown = App.Dialogs().Requests()[0];
    EXPECT_EQ(shown.Kind, dkMessageBox);
    EXPECT_EQ(shown.Text, QStringLiteral("Valor inválido."));
    EXPECT_EQ(shown.Caption, QStringLiteral("Velmira"));
    EXPECT_EQ(shown.Flags, MB_OK | MB_ICONERROR);
    // Silent aborts show nothing; a message ending in a stop gets no other.
    App.App().HandleException(std::make_exception_ptr(EAbort(QString())), nullptr);
    App.Dialogs().Answer(IDOK);
    App.App().HandleException(std::make_exception_ptr(Exception(QStringLiteral("Pronto."))), nullptr);
    EXPECT_EQ(App.Dialogs().Requests().back().Text, QStringLiteral("Pronto."));
    // Two boxes for three exceptions: the EAbort in between added none.
    EXPECT_EQ(App.Dialogs().Requests().size(), 2u);

    // Raised in an event handler, it goes the same way; OnException takes
    // over when set.
    auto* button = AddButton(QStringLiteral("Falhar"), mrNone, 0);
    button->OnClick = [](TObject*) { throw EInvalidOperation(QStringLiteral("Sem arquivo")); };
    UiTest::ShowForm(Form);
    QString seen;
    TObject* sender = nullptr;
    App.App().OnException = [&](TObject* s, const Exception& e) {
        sender = s;
        seen = e.Message();
    };
    UiTest::Click(button);
    EXPECT_EQ(seen, QStringLiteral("Sem arquivo"));
    // Set to something else by no earlier call, so it is seen that matters here: a handler's
    // exception comes without a sender, while the queued call below names the application.
    EXPECT_EQ(sender, nullptr);

    // So does a call a worker thread queued for the main thread.
    std::thread worker(
        [] { TThread::Queue(nullptr, [] { throw EConvertError(QStringLiteral("Da thread")); }); });
    // The worker is finished before the main thread runs its queue, so the exception is thrown in
    // WaitUntil, on the main thread, and not in the worker.
    worker.join();
    EXPECT_TRUE(UiTest::WaitUntil([&] { return seen == QStringLiteral("Da thread"); }));
    EXPECT_EQ(sender, &App.App());
}

TEST_F(FormsTest, TimerFiresWhileEnabled)
{
    auto* timer = new TTimer(Form);
    int ticks = 0;
    timer->SetInterval(5);
    timer->OnTimer = [&](TObject* sender) {
        EXPECT_EQ(sender, timer);
        ++ticks;
    };
    // The timer was never enabled by the test: it starts out enabled.
    EXPECT_TRUE(UiTest::WaitUntil([&] { return ticks >= 3; }));
    timer->SetEnabled(false);
    const int stopped = ticks;
    // A condition that stays false keeps the loop running for the full 30 ms, about six intervals,
    // in which a timer still alive would have ticked.
    UiTest::WaitUntil([] { return false; }, 30);
    EXPECT_EQ(ticks, stopped);
    // An exception in OnTimer is shown like any other.
    timer->OnTimer = [&](TObject*) {
        // Switched off before the throw, so the timer does not fire again and the single queued
        // answer is enough.
        timer->SetEnabled(false);
        throw Exception(QStringLiteral("Relógio"));
    };
    App.Dialogs().Answer(IDOK);
    timer->SetEnabled(true);
    EXPECT_TRUE(UiTest::WaitUntil([&] { return !App.Dialogs().Requests().empty(); }));
    EXPECT_EQ(App.Dialogs().Requests()[0].Text, QStringLiteral("Relógio."));
}

TEST_F(FormsTest, ScreenKnowsFormsSizesAndFonts)
{
    auto* second = CreateForm<TForm>(Form);
    // Forms are listed in the order they were made, shown or not, so the main form is 0, second is
    // 1, and 2 is already out of range.
    EXPECT_EQ(Screen()->GetFormCount(), 2);
    EXPECT_EQ(Screen()->GetForm(1), second);
    EXPECT_THROW(Screen()->GetForm(2), EListError);
    EXPECT_EQ(Screen()->GetPixelsPerInch(), 96);
    EXPECT_GT(Screen()->GetWidth(), 0);
    const TRect work = Screen()->GetWorkAreaRect();
    EXPECT_LE(work.Width(), Screen()->GetDesktopRect().Width());
    EXPECT_TRUE(Screen()->GetFonts().contains(QStringLiteral("Tahoma")));
    UiTest::ShowForm(second);
    EXPECT_EQ(Screen()->GetActiveForm(), second);
    Screen()->SetCursor(crHourGlass);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Screen()->SetCursor(crDefault);
    // The default cursor removes the override altogether instead of laying an arrow over the
    // cursors of the widgets.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    delete second;
    EXPECT_EQ(Screen()->GetFormCount(), 1);
    // The main form was never shown in this test, so no other form can take over the activation.
    EXPECT_EQ(Screen()->GetActiveForm(), nullptr);
}

TEST_F(FormsTest, HintsShowTheShortHintAfterThePause)
{
    auto* button = AddButton(QStringLiteral("Salvar"), mrNone, 10);
    // The part before the bar is shown in the hint window; the part after it becomes the
    // application's hint.
    button->SetHint(QStringLiteral("Salvar|Grava o arquivo de retorno"));
    button->SetShowHint(true);
    auto* plain = AddButton(QStringLiteral("Sem dica"), mrNone, 100);
    auto* hinted = new THintedButton(Form);
    hinted->SetBounds(190, 0, 75, 25);
    hinted->SetParent(Form);
    hinted->SetShowHint(true);
    hinted->SetHint(QStringLiteral("Fixa"));
    hinted->Shown = QStringLiteral("Feita na hora");
    QStringList longHints;
    // Logs each change of the application's hint, including the change to an empty one.
    App.App().OnHint = [&](TObject*) { longHints << App.App().GetHint(); };
    App.App().SetHintPause(20);
    UiTest::ShowForm(Form);
    UiTest::MouseMove(button, {5, 5});
    // The long hint is there at once; only the window waits for the pause.
    EXPECT_EQ(App.App().GetHint(), QStringLiteral("Grava o arquivo de retorno"));
    EXPECT_EQ(App.App().GetHintWindow(), nullptr);
    ASSERT_TRUE(UiTest::WaitUntil([&] { return App.App().GetHintWindow() != nullptr; }));
    THintWindow* hint = App.App().GetHintWindow();
    EXPECT_EQ(hint->GetCaption(), QStringLiteral("Salvar"));
    EXPECT_GE(hint->GetTop(), button->ClientToScreen({5, 5}).Y);
    UiTest::SaveScreenshot(hint, QStringLiteral("hint"));
    // Taken 2 pixels in, to read the background and not the edge.
    EXPECT_EQ(UiTest::PixelColor(UiTest::Grab(hint), 2, 2), ColorToRGB(clInfoBk));
    // A press hides it.
    UiTest::MouseDown(button, {6, 6});
    EXPECT_EQ(App.App().GetHintWindow(), nullptr);
    UiTest::MouseUp(button, {6, 6});
    // Moving to a control without ShowHint: no hint; its empty hint is the hint.
    UiTest::MouseMove(plain, {5, 5});
    // Waits 60 ms, three times the pause, so a hint wrongly started would have appeared by now.
    UiTest::WaitUntil([] { return false; }, 60);
    EXPECT_EQ(App.App().GetHintWindow(), nullptr);
    // CM_HINTSHOW makes the text.
    UiTest::MouseMove(hinted, {5, 5});
    ASSERT_TRUE(UiTest::WaitUntil([&] { return App.App().GetHintWindow() != nullptr; }));
    EXPECT_EQ(App.App().GetHintWindow()->GetCaption(), QStringLiteral("Feita na hora"));
    // The application's hint for the last button is its fixed text, used whole because it has no
    // bar: CM_HINTSHOW changed only what the window shows. The press and release added no entry.
    EXPECT_EQ(longHints,
              QStringList({QStringLiteral("Grava o arquivo de retorno"), QString(), QStringLiteral("Fixa")}));
}

namespace {
// Kept outside the functions because they take no arguments and have no other place to record
// their order.
std::vector<int> gFinalized;
void FinalizeFirst() { gFinalized.push_back(1); }
void FinalizeSecond() { gFinalized.push_back(2); }
} // namespace

// Finalizations run in the reverse order of their first addition, once.
TEST(Finalizations, RunLatestFirstAndOnce)
{
    gFinalized.clear();
    AddFinalization(FinalizeFirst);
    AddFinalization(FinalizeSecond);
    // Adding the first again does not move it: it keeps its earlier place and the reverse run
    // gives 2, 1. Had it moved to the end, the result would be 1, 2.
    AddFinalization(FinalizeFirst);
    RunFinalizations();
    EXPECT_EQ(gFinalized, (std::vector<int>{2, 1}));
    // The first run used the list up, so a second finds nothing to call.
    RunFinalizations();
    EXPECT_EQ(gFinalized.size(), 2u);
}

// The icon a form is given is its window's: given before the form is shown
// or while it is, kept when the window's styles change, and gone when
// the form is given none.
TEST_F(FormsTest, TheFormsIconIsItsWindowsIcon)
{
    TIcon icon;
    icon.LoadFromFile(TestOutput::SourcePath(QStringLiteral("tests/data/images/icon/sizes.ico")));
    ASSERT_FALSE(icon.GetEmpty());
    auto* before = CreateForm<TForm>(Form);
    before->SetIcon(&icon);
    EXPECT_FALSE(before->GetIcon()->GetEmpty());
    UiTest::ShowForm(before);
    EXPECT_FALSE(before->Widget()->windowIcon().isNull());

    auto* shown = CreateForm<TForm>(Form);
    UiTest::ShowForm(shown);
    // A window without an icon of its own may report the application's, so its key is kept to
    // compare with, and not taken to be empty.
    const qint64 none = shown->Widget()->windowIcon().cacheKey();
    shown->SetIcon(&icon);
    const qint64 own = shown->Widget()->windowIcon().cacheKey();
    EXPECT_NE(own, none);
    // value(0) answers an invalid size when there are none, so a missing icon fails the comparison
    // instead of reading past the list.
    EXPECT_EQ(shown->Widget()->windowIcon().availableSizes().value(0), QSize(32, 32));
    shown->SetBorderStyle(bsDialog);
    // Compared with none and not with own, as the window may be given a newly built icon when its
    // styles change.
    EXPECT_NE(shown->Widget()->windowIcon().cacheKey(), none) << "new styles keep it";
    EXPECT_FALSE(shown->Widget()->windowIcon().isNull());
    // Giving null empties the form's icon and brings back the key the window had before one was
    // set.
    shown->SetIcon(nullptr);
    EXPECT_TRUE(shown->GetIcon()->GetEmpty());
    EXPECT_EQ(shown->Widget()->windowIcon().cacheKey(), none);
}
