#include "platform/ui/Forms.h"

#include "platform/core/TypInfo.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/ui/UiHarness.h"

#include <QApplication>
#include <QFile>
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
    EXPECT_THROW(TApplication(argc, nullptr), EInvalidOperation);

    TForm* main = application.CreateForm<TForm>();
    TForm* second = application.CreateForm<TForm>();
    EXPECT_EQ(application.GetMainForm(), main);
    EXPECT_EQ(application.GetComponentCount(), 2);

    SetStrProp(main, "Caption", QStringLiteral("KELB 8.0 - MÓDULO COMPRAS"));
    EXPECT_EQ(main->GetCaption(), QStringLiteral("KELB 8.0 - MÓDULO COMPRAS"));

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
    QTimer::singleShot(60000, &guard, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(application.Run(), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(application.GetTerminated());
}

// As the program ends, a settings change still kept unwritten is written;
// one that cannot be written even then is told in a message box, naming
// the file, while the main window is still there.
TEST(Forms, TheEndWritesKeptSettingsAndTellsWhatIsLost)
{
    for (const bool folderMade : {true, false}) {
        SCOPED_TRACE(folderMade ? "the settings folder is made meanwhile" : "the settings folder stays missing");
        int argc = 0;
        TApplication application(argc, nullptr);
        TForm* form = application.CreateForm<TForm>();
        QTemporaryDir root;
        const QString fileName = root.filePath(QStringLiteral("Folvane/Folvane.ini"));
        EXPECT_ANY_THROW(TMemIniFile(fileName).WriteChanges(
            {[](TCustomIniFile& file) { file.WriteInteger(QStringLiteral("Preview"), QStringLiteral("Left"), 20); }}));
        if (folderMade) {
            ASSERT_TRUE(ForceDirectories(root.filePath(QStringLiteral("Folvane"))));
        }
        QStringList told;
        bool shownWithTheMainForm = false;
        const TDialogAnswerer previous = TDialogSeam::SetAnswerer([&](const TDialogRequest& request) {
            told << request.Text;
            shownWithTheMainForm = form->GetVisible();
            return TDialogAnswer(IDOK);
        });
        QTimer::singleShot(0, [&application] { application.Terminate(); });
        EXPECT_EQ(application.Run(), 0);
        TDialogSeam::SetAnswerer(previous);
        const QStringList aboutTheFile = told.filter(fileName);
        if (folderMade) {
            EXPECT_EQ(aboutTheFile, QStringList());
            EXPECT_EQ(TMemIniFile(fileName).ReadInteger(QStringLiteral("Preview"), QStringLiteral("Left"), 0), 20);
        } else {
            ASSERT_EQ(aboutTheFile.size(), 1);
            EXPECT_TRUE(aboutTheFile[0].contains(QStringLiteral("se perdem ao fechar o programa"))) << aboutTheFile[0].toStdString();
            EXPECT_TRUE(shownWithTheMainForm);
            EXPECT_FALSE(QFile::exists(fileName));
        }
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
        if (message.Msg == CM_HINTSHOW && !Shown.isEmpty()) {
            ParamToPointer<THintInfo>(message.LParam)->HintStr = Shown;
            return;
        }
        TButton::Dispatch(message);
    }
};

struct FormsFixture : ::testing::Test {
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();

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
    ok->SetDefault(true);
    ok->SetParent(dialog);
    auto* cancel = new TButton(dialog);
    cancel->SetCaption(QStringLiteral("Cancelar"));
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    cancel->SetLeft(80);
    cancel->SetParent(dialog);
    UiTest::ShowForm(Form);

    UiTest::RunWhenModal(dialog, [&] {
        UiTest::SaveScreenshot(dialog, QStringLiteral("dialog"));
        UiTest::Click(ok);
    });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_FALSE(dialog->GetVisible());
    EXPECT_FALSE(dialog->GetModal());

    UiTest::RunWhenModal(dialog, [] { UiTest::Key(Qt::Key_Escape); });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);

    // A close query that refuses keeps the loop going; the next one ends it.
    int queries = 0;
    dialog->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++queries > 1; };
    UiTest::RunWhenModal(dialog, [&] {
        UiTest::Key(Qt::Key_Return);
        QTimer::singleShot(20, [&] {
            EXPECT_TRUE(dialog->GetVisible());
            UiTest::Key(Qt::Key_Return);
        });
    });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_EQ(queries, 2);

    dialog->Show();
    EXPECT_THROW(dialog->ShowModal(), EInvalidOperation);
}

TEST_F(FormsTest, CloseAsksAndActsAsOnCloseSays)
{
    auto* other = CreateForm<TForm>(Form);
    std::vector<QString> events;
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
    action = caFree;
    other->Close();
    EXPECT_EQ(Form->GetComponentCount(), 1); // freed later, from the event loop
    UiTest::ProcessEvents();
    EXPECT_EQ(Form->GetComponentCount(), 0);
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
    const auto closeBox = [other] { other->Widget()->windowHandle()->close(); };
    const auto onScreen = [other] {
        return other->GetVisible() && other->Widget()->isVisible() && other->Widget()->windowHandle()->handle();
    };

    UiTest::RunWhenModal(other, [&] {
        closeBox();
        // Looked at once the modal loop has heard the form's answer.
        QTimer::singleShot(0, [&] {
            action = caHide;
            if (onScreen())
                return closeBox();
            // Closed from code, or the loop would run on with no window.
            ADD_FAILURE() << "the modal form stayed, its window went";
            other->Close();
        });
    });
    EXPECT_EQ(other->ShowModal(), mrCancel);

    action = caNone;
    UiTest::ShowForm(other);
    closeBox();
    UiTest::ProcessEvents();
    EXPECT_TRUE(onScreen());
    action = caHide;
    closeBox();
    EXPECT_FALSE(other->GetVisible());
    EXPECT_EQ(closes, 4);
}

TEST_F(FormsTest, EventsOfALifetime)
{
    std::vector<QString> events;
    auto* form = new TForm(Form);
    for (auto [event, name] : {std::pair{&form->OnCreate, "create"},
                               {&form->OnShow, "show"},
                               {&form->OnActivate, "activate"},
                               {&form->OnDeactivate, "deactivate"},
                               {&form->OnHide, "hide"},
                               {&form->OnDestroy, "destroy"}})
        *event = [&events, name = QString::fromLatin1(name)](TObject*) { events.push_back(name); };
    form->AfterConstruction();
    form->AfterConstruction();
    UiTest::ShowForm(form);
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
        form->SetBorderStyle(bsNone);
        form->SetBounds(30, 40, 200, 100);
        form->SetPosition(c.Position);
        form->Show();
        EXPECT_EQ(form->GetBoundsRect().TopLeft(), c.Expected);
        // Only the first showing places it.
        form->Hide();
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
        EXPECT_EQ(flags & c.Has, c.Has);
        EXPECT_EQ(flags & c.HasNot, Qt::WindowFlags());
        EXPECT_EQ(form->Widget()->minimumSize() == form->Widget()->maximumSize(), c.FixedSize);
        EXPECT_EQ(form->GetClientWidth(), 150);
        EXPECT_EQ(form->GetClientHeight(), 90);
        delete form;
    }
}

TEST_F(FormsTest, ExceptionsReachTheExceptionBoxThroughTheSeam)
{
    App.App().SetTitle(QStringLiteral("Velmira"));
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
    EXPECT_EQ(sender, nullptr);

    // So does a call a worker thread queued for the main thread.
    std::thread worker(
        [] { TThread::Queue(nullptr, [] { throw EConvertError(QStringLiteral("Da thread")); }); });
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
    EXPECT_TRUE(UiTest::WaitUntil([&] { return ticks >= 3; }));
    timer->SetEnabled(false);
    const int stopped = ticks;
    UiTest::WaitUntil([] { return false; }, 30);
    EXPECT_EQ(ticks, stopped);
    // An exception in OnTimer is shown like any other.
    timer->OnTimer = [&](TObject*) {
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
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    delete second;
    EXPECT_EQ(Screen()->GetFormCount(), 1);
    EXPECT_EQ(Screen()->GetActiveForm(), nullptr);
}

TEST_F(FormsTest, HintsShowTheShortHintAfterThePause)
{
    auto* button = AddButton(QStringLiteral("Salvar"), mrNone, 10);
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
    App.App().OnHint = [&](TObject*) { longHints << App.App().GetHint(); };
    App.App().SetHintPause(20);
    UiTest::ShowForm(Form);
    UiTest::MouseMove(button, {5, 5});
    EXPECT_EQ(App.App().GetHint(), QStringLiteral("Grava o arquivo de retorno"));
    EXPECT_EQ(App.App().GetHintWindow(), nullptr);
    ASSERT_TRUE(UiTest::WaitUntil([&] { return App.App().GetHintWindow() != nullptr; }));
    THintWindow* hint = App.App().GetHintWindow();
    EXPECT_EQ(hint->GetCaption(), QStringLiteral("Salvar"));
    EXPECT_GE(hint->GetTop(), button->ClientToScreen({5, 5}).Y);
    UiTest::SaveScreenshot(hint, QStringLiteral("hint"));
    EXPECT_EQ(UiTest::PixelColor(UiTest::Grab(hint), 2, 2), ColorToRGB(clInfoBk));
    // A press hides it.
    UiTest::MouseDown(button, {6, 6});
    EXPECT_EQ(App.App().GetHintWindow(), nullptr);
    UiTest::MouseUp(button, {6, 6});
    // Moving to a control without ShowHint: no hint; its empty hint is the hint.
    UiTest::MouseMove(plain, {5, 5});
    UiTest::WaitUntil([] { return false; }, 60);
    EXPECT_EQ(App.App().GetHintWindow(), nullptr);
    // CM_HINTSHOW makes the text.
    UiTest::MouseMove(hinted, {5, 5});
    ASSERT_TRUE(UiTest::WaitUntil([&] { return App.App().GetHintWindow() != nullptr; }));
    EXPECT_EQ(App.App().GetHintWindow()->GetCaption(), QStringLiteral("Feita na hora"));
    EXPECT_EQ(longHints,
              QStringList({QStringLiteral("Grava o arquivo de retorno"), QString(), QStringLiteral("Fixa")}));
}

namespace {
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
    AddFinalization(FinalizeFirst);
    RunFinalizations();
    EXPECT_EQ(gFinalized, (std::vector<int>{2, 1}));
    RunFinalizations();
    EXPECT_EQ(gFinalized.size(), 2u);
}
