/*
 * Tests the report dialogs' base forms: the registry of form classes, delayed activation, closing,
 * modal showing, window placements kept in an ini file, and two drawing and control helpers. A
 * fixture starts a UI application with a shown main form and points the process-wide storage name
 * at a settings file in a temporary folder. The placement tests either let a form save itself or
 * write a section by hand, release that storage, and then load the section into a fresh form.
 * Storage name, storage class and screen density are shared state, so whatever changes them has to
 * put them back.
 */
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/ui/StdCtrls.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/foundation/ppForms.h"
#include "report/foundation/ppIniStorage.h"
#include "report/foundation/ppTmEDlg.h"
#include "tests/support/BrokenSettings.h"
#include "tests/support/ErrorOutput.h"
#include "tests/support/TestOutput.h"
#include "tests/support/ui/UiHarness.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

// Two subclasses without overrides, this one and the next, are enough for the registry test: it
// compares class identities and never creates a dialog.
class TTestPrintDialog : public TppCustomPrintDialog {
    VELMIRA_CLASS(TTestPrintDialog, TppCustomPrintDialog)

public:
    explicit TTestPrintDialog(TComponent* aOwner) : TppCustomPrintDialog(aOwner) {}
};

class TOtherPrintDialog : public TppCustomPrintDialog {
    VELMIRA_CLASS(TOtherPrintDialog, TppCustomPrintDialog)

public:
    explicit TOtherPrintDialog(TComponent* aOwner) : TppCustomPrintDialog(aOwner) {}
};

// A form whose activation the test can repeat.
class TActivatedForm : public TppForm {
    VELMIRA_CLASS(TActivatedForm, TppForm)

public:
    explicit TActivatedForm(TComponent* aOwner) : TppForm(aOwner) {}
    using TppForm::Activate;
};

// A preview whose showing the test runs without a window on the screen.
class TShownPreviewer : public TppCustomPreviewer {
    VELMIRA_CLASS(TShownPreviewer, TppCustomPreviewer)

public:
    explicit TShownPreviewer(TComponent* aOwner) : TppCustomPreviewer(aOwner) {}
    using TppCustomPreviewer::DoShow;
};

// App is declared before Main because Main's initializer already calls it; members are built in
// declaration order, so swapping the two would use an application that does not exist yet.
class ppFormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lookups in the tests rely on this registration; the template error dialog, for one,
        // is found without its test registering it.
        RegisterReportFoundationClasses();
        ASSERT_TRUE(FSettings.isValid());
        // The current name is read before it is replaced, since TearDown can only restore what was
        // kept here.
        FStorageName = TppIniStoragePlugIn::GetStorageName();
        TppIniStoragePlugIn::SetStorageName(SettingsFile());
        // With Main shown, a dialog opened modally has an active form to stay above, which
        // ShowModalStaysAboveTheActiveForm checks.
        UiTest::ShowForm(Main);
    }
    void TearDown() override
    {
        TppIniStoragePlugIn::SetStorageName(FStorageName);
        // The placement test raises the density to 144 and has a fatal assertion before its own
        // reset, so the density is set back here as well.
        Screen()->SetPixelsPerInch(96);
    }
    // Only the path is made here. The file appears when something is first written, which is why a
    // test can use its existence as proof of a write.
    QString SettingsFile() const { return FSettings.filePath(QStringLiteral("Folvane.ini")); }

    UiTest::TUiApp App;
    TForm* Main = App.App().CreateForm<TForm>();
    QTemporaryDir FSettings;
    QString FStorageName;
};

TEST_F(ppFormsTest, TheRegistryKeepsOneFormClassPerAbstractClass)
{
    RegisterFormClass(TppCustomPrintDialog::ClassInfo(), TTestPrintDialog::ClassInfo());
    // The second registration under the same abstract class replaces the first, and the replaced
    // class can then no longer be found by its name through GetClass either.
    RegisterFormClass(TppCustomPrintDialog::ClassInfo(), TOtherPrintDialog::ClassInfo());
    EXPECT_EQ(FindFormClass(TppCustomPrintDialog::ClassInfo()), TOtherPrintDialog::ClassInfo());
    // The name is given in lower case on purpose: the lookup by string has to ignore case.
    EXPECT_EQ(FindFormClass(QStringLiteral("tppcustomprintdialog")), TOtherPrintDialog::ClassInfo());
    EXPECT_EQ(GetClass(QStringLiteral("TTestPrintDialog")), nullptr);
    UnregisterFormClass(TppCustomPrintDialog::ClassInfo());
    // Unregistering does not bring back the earlier TTestPrintDialog; the lookup gives null, the
    // same answer as for a class with no registered form.
    EXPECT_EQ(FindFormClass(TppCustomPrintDialog::ClassInfo()), nullptr);
    EXPECT_EQ(FindFormClass(TppCustomNoDataDialog::ClassInfo()), nullptr);
    EXPECT_EQ(FindFormClass(TppCustomTemplateErrorDialog::ClassInfo()), TppTemplateErrorDialog::ClassInfo());
}

// The custom dialogs can be created directly, so their unimplemented operations are not pure
// virtual: they raise EAbstractError at run time, when called. A subclass that forgets one is
// therefore noticed only on the call.
TEST_F(ppFormsTest, AbstractOperationsRaise)
{
    TppCustomPrintDialog print(nullptr);
    EXPECT_THROW(print.Init(), EAbstractError);
    EXPECT_THROW(print.GetBackgroundPrintSettings(), EAbstractError);
    EXPECT_THROW(print.SetBackgroundPrintActive(true), EAbstractError);
    EXPECT_THROW(print.SetBackgroundPrintSettings(nullptr), EAbstractError);
    TppCustomAutoSearchDialog search(nullptr);
    EXPECT_THROW(search.Init(), EAbstractError);
    EXPECT_THROW(search.AssignAutoSearchFields({}), EAbstractError);
    EXPECT_THROW(search.GetAutoSearchGroups(), EAbstractError);
    EXPECT_THROW(search.SetAutoSearchGroups(nullptr), EAbstractError);
    TppCustomTemplateErrorDialog error(nullptr);
    EXPECT_THROW(error.SetErrorMessage(QStringLiteral("x")), EAbstractError);
    TppCustomEmailDialog email(nullptr);
    EXPECT_THROW(email.Init(), EAbstractError);
}

TEST_F(ppFormsTest, ActivationFiresOnceAfterTenMilliseconds)
{
    int fired = 0;
    auto* form = App.App().CreateForm<TActivatedForm>();
    form->ppOnActivate = [&fired](TObject*) { ++fired; };
    // Two activations in a row have to merge into one event. The count is still 0 right after
    // them, because the handler runs later from the event loop and not inside Activate.
    form->Activate();
    form->Activate();
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(UiTest::WaitUntil([&fired] { return fired > 0; }));
    // The wait ends at the first firing, so pending events are run once more to let a second one
    // show itself before the count is compared with 1.
    UiTest::ProcessEvents();
    EXPECT_EQ(fired, 1);
}

TEST_F(ppFormsTest, CloseQueryShowsOurErrorsAndPassesOthersOn)
{
    auto* form = App.App().CreateForm<TppForm>();
    form->ppOnClose = [](TObject*) { throw EPrintError(QStringLiteral("Impressão interrompida")); };
    // The answer is queued first because CloseQuery shows the message itself and needs a reply
    // before it can return.
    App.Dialogs().Answer(IDOK);
    // An EPrintError from the handler is turned into a message and the form may still close; the
    // std::runtime_error below must reach the caller unchanged.
    EXPECT_TRUE(form->CloseQuery());
    ASSERT_FALSE(App.Dialogs().Requests().empty());
    EXPECT_TRUE(App.Dialogs().Requests().back().Text.contains(QStringLiteral("Impressão interrompida")));
    form->ppOnClose = [](TObject*) { throw std::runtime_error("not ours"); };
    EXPECT_THROW(form->CloseQuery(), std::runtime_error);
}

TEST_F(ppFormsTest, ShowModalStaysAboveTheActiveForm)
{
    auto* dialog = App.App().CreateForm<TppForm>();
    TForm* parent = nullptr;
    // The callback is set up before ShowModal, which blocks until a modal result is set. The popup
    // parent is read inside it, while the dialog is really modal, and compared afterwards.
    UiTest::RunWhenModal(dialog, [&] {
        parent = dialog->GetPopupParent();
        dialog->SetModalResult(mrOk);
    });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_EQ(parent, Main);
}

TEST_F(ppFormsTest, CancelDialogRunsItsJobOnceOnScreen)
{
    auto* dialog = App.App().CreateForm<TppCustomCancelDialog>();
    int runs = 0;
    bool onScreen = false;
    // The job itself ends the dialog by setting the modal result. Visibility is recorded during
    // the run, since after ppShowModal returns it would say nothing about that moment.
    dialog->ppOnShowModal = [&](TObject*) {
        ++runs;
        onScreen = dialog->GetVisible();
        dialog->SetModalResult(mrOk);
    };
    EXPECT_EQ(dialog->ppShowModal(), mrOk);
    // Gives a job queued a second time the chance to run, so that the count of 1 means once and
    // not merely once so far.
    UiTest::ProcessEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(onScreen);
}

TEST_F(ppFormsTest, APlacementSavedAt144DotsPerInchIsKeptIn96)
{
    Screen()->SetPixelsPerInch(144);
    {
        auto* preview = App.App().CreateForm<TppCustomPreviewer>();
        // Placements are stored in units of 96 dots per inch, so these bounds are scaled by
        // 96/144: 150, 120, 600, 450 become 100, 80, 400, 300.
        preview->SetBounds(150, 120, 600, 450);
        preview->SetWindowState(wsMaximized);
        TppFormState::SaveWindowPlacement(preview, QStringLiteral("PreviewForm"));
    }
    // The placement is written through although the storage keeps other
    // writes in memory, and the switch is left as it was found.
    EXPECT_TRUE(FileExists(SettingsFile()));
    EXPECT_FALSE(ppIniFileWriteBack);
    // An independent parser reads the file, so a mistake shared by the writer and the reader would
    // still be seen. Where python3 is not installed this part is skipped. Setting optionxform to
    // str keeps the case of the keys, which configparser would otherwise lower, so the spelling
    // ShowCmd is checked too.
    if (!QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) {
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import configparser, sys\n"
                                     "c = configparser.ConfigParser(interpolation=None)\n"
                                     "c.optionxform = str\n"
                                     "c.read(sys.argv[1], encoding='utf-8')\n"
                                     "s = c['PreviewForm']\n"
                                     "print(s['ShowCmd'], s['Left'], s['Top'], s['Width'], s['Height'])\n"),
                      SettingsFile()});
        ASSERT_TRUE(python.waitForFinished(30000));
        // The leading 3 is SW_SHOWMAXIMIZED; the other four are the bounds of the normal window,
        // not of the maximized one.
        EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), QStringLiteral("3 100 80 400 300"));
    }
    Screen()->SetPixelsPerInch(96);
    auto* reopened = App.App().CreateForm<TppCustomPreviewer>();
    // At 96 dots per inch the stored numbers apply unscaled, so the normal position equals what
    // the file holds.
    TppFormState::LoadWindowPlacement(reopened, QStringLiteral("PreviewForm"));
    const TWindowPlacement placement = reopened->GetWindowPlacement();
    EXPECT_EQ(placement.ShowCmd, SW_SHOWMAXIMIZED);
    EXPECT_EQ(placement.NormalPosition, Bounds(100, 80, 400, 300));
}

// A placement the settings folder refuses is said once a run, and each
// preview still closes.
TEST_F(ppFormsTest, APlacementThatCannotBeKeptIsSaidOnce)
{
    const TBrokenSettings settings(TSettingsTrouble::Unwritable);
    const QString told = ErrorOutputOf([&] {
        // Two previews are closed against the same unwritable settings, yet the file name may
        // appear only once in the captured output. Deletion stays inside the capture because that
        // is when the placement is saved.
        for (int opening = 0; opening < 2; ++opening) {
            auto* preview = App.App().CreateForm<TppCustomPreviewer>();
            UiTest::ShowForm(preview);
            EXPECT_NO_THROW(delete preview);
        }
    });
    EXPECT_EQ(told.count(settings.FileName()), 1) << told.toStdString();
}

namespace {

// A storage that refuses the placement with a failure of any kind: on
// being made, on a value written, or on writing it back.
enum class TRefusal { Make, Write, WriteBack };

// The refusal is a template argument, so each value gives a distinct class that can be handed to
// ppIniStorageClass. The three throw unlike things: a runtime_error, a bad_alloc, and a plain int
// that no handler for std::exception would catch.
template <TRefusal Refusal> class TRefusingStorage : public TppIniNone {
public:
    explicit TRefusingStorage(const QString& aStorageName) : TppIniNone(aStorageName)
    {
        if (Refusal == TRefusal::Make)
            throw std::runtime_error("no storage today");
    }
    static QString ClassDescription() { return QStringLiteral("Refusing"); }
    static QString DefaultStorageName() { return QStringLiteral("Folvane"); }
    void WriteInteger(const QString& aSection, const QString& aIdent, int32_t aValue) override
    {
        if (Refusal == TRefusal::Write)
            throw std::bad_alloc();
        TppIniNone::WriteInteger(aSection, aIdent, aValue);
    }
    void UpdateFile() override
    {
        if (Refusal == TRefusal::WriteBack)
            throw 42;
    }
};

} // namespace

// The placement is saved on the window's way out, where nothing may pass:
// whatever the storage raises, each window still goes and the refusal is said.
TEST_F(ppFormsTest, APlacementRefusedInAnyWayLetsTheWindowGo)
{
    const struct {
        const char* Name;
        TppIniStorageClass Class;
    } storages[] = {{"making", ppIniStorageClass<TRefusingStorage<TRefusal::Make>>()},
                    {"writing", ppIniStorageClass<TRefusingStorage<TRefusal::Write>>()},
                    {"writing back", ppIniStorageClass<TRefusingStorage<TRefusal::WriteBack>>()}};
    const TppIniStorageClass previous = TppIniStoragePlugIn::GetStorageClass();
    for (const auto& storage : storages) {
        SCOPED_TRACE(storage.Name);
        TppIniStoragePlugIn::SetClass(storage.Class);
        const QString told = ErrorOutputOf([&] {
            auto* preview = App.App().CreateForm<TppCustomPreviewer>();
            UiTest::ShowForm(preview);
            EXPECT_NO_THROW(delete preview);
        });
        // TearDown restores the storage name but not the class, so the class is put back here,
        // before the next round and before later tests.
        TppIniStoragePlugIn::SetClass(previous);
        EXPECT_TRUE(told.contains(QStringLiteral("PreviewForm"))) << told.toStdString();
    }
}

TEST_F(ppFormsTest, StoredPlacementsLandOnAScreen)
{
    const TRect area = Screen()->GetWorkAreaRect();
    // In turn: far off to the upper left, beyond the right edge, an empty and a negative size, and
    // larger than the work area. The last three make plain 32-bit sums such as Left + Width
    // overflow, as INT32_MAX + INT32_MAX does, so the clamping has to survive them.
    const struct {
        int32_t Left, Top, Width, Height;
    } stored[] = {{-5000, -5000, 300, 200},
                  {area.Right + 100, 10, 300, 200},
                  {10, 10, 0, -4},
                  {0, 0, area.Width() * 3, area.Height() * 2},
                  // The file may hold any integer: the ends of the range.
                  {INT32_MIN, INT32_MIN, 300, 200},
                  {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
                  {INT32_MIN + 1, 0, INT32_MIN + 1, 200}};
    for (const auto& entry : stored) {
        {
            auto storage = TppIniStoragePlugIn::CreateInstance();
            storage->WriteInteger(QStringLiteral("Lost"), QStringLiteral("showCmd"), 1);
            storage->WriteInteger(QStringLiteral("Lost"), QStringLiteral("Left"), entry.Left);
            storage->WriteInteger(QStringLiteral("Lost"), QStringLiteral("Top"), entry.Top);
            storage->WriteInteger(QStringLiteral("Lost"), QStringLiteral("Width"), entry.Width);
            storage->WriteInteger(QStringLiteral("Lost"), QStringLiteral("Height"), entry.Height);
            // The storage is given up before the form loads, so that the written values are there
            // for the separate instance the load uses.
            ppFreeIniStorage(std::move(storage));
        }
        auto* form = App.App().CreateForm<TppForm>();
        TppFormState::LoadWindowPlacement(form, QStringLiteral("Lost"));
        // The normal position is checked because it is the rectangle the window is restored to. It
        // must lie inside the work area, edges included, and keep a positive size.
        const TRect placed = form->GetWindowPlacement().NormalPosition;
        EXPECT_GE(placed.Left, area.Left);
        EXPECT_GE(placed.Top, area.Top);
        EXPECT_LE(placed.Right, area.Right);
        EXPECT_LE(placed.Bottom, area.Bottom);
        EXPECT_GT(placed.Width(), 0);
        EXPECT_GT(placed.Height(), 0);
        delete form;
    }
}

// A stored placement smaller than the form's designed size grows to it, so
// what the form holds shows whole; with none stored a small form grows to
// three quarters of the work area, centred. The preview, shown, grows a
// small stored size to half the work area each way at least.
TEST_F(ppFormsTest, APlacementIsNeverSmallerThanTheDesignedForm)
{
    const TRect area = Screen()->GetWorkAreaRect();
    struct Case {
        const char* Name;
        const char* Section;
        // When false nothing is written, and the section name must be one that no other case
        // stores.
        bool Stored;
        bool Preview;
        // The bounds the form has before loading; they count as its designed size.
        TRect Own;
        TRect Expected;
    };
    // Wider and higher than the stored 328 by 248, so this size wins, whereas the next one is
    // smaller and leaves the decision to the stored size or the half work area.
    const TRect small = Bounds(100, 100, 539, 317);
    const TRect tiny = Bounds(100, 100, 200, 150);
    const TRect large = Bounds(area.Left + 10, area.Top + 10, area.Width() - 20, area.Height() - 20);
    // For a work area of 1920 by 1040 this gives 1440 by 780, centred 240 from the left and 130
    // from the top; the halves below are 960 and 520.
    const int32_t width = area.Width() * 3 / 4, height = area.Height() * 3 / 4;
    const int32_t half = area.Width() / 2, halfHeight = area.Height() / 2;
    // The stored corner of -2, -2 moves to the work area's corner when the area starts at 0, 0.
    // The large form, only 20 short of the area each way, keeps its own size in both of its cases.
    for (const Case& c :
         {Case{"a small placement at -2, -2", "Small", true, false, small, Bounds(area.Left, area.Top, 539, 317)},
          Case{"none stored, a large form", "NeverStored", false, false, large, large},
          Case{"none stored", "NeverStored", false, false, small,
               Bounds(area.Left + (area.Width() - width) / 2, area.Top + (area.Height() - height) / 2, width,
                      height)},
          Case{"the preview, stored small at -2, -2", "PreviewForm", true, true, tiny,
               Bounds(area.Left, area.Top, std::max(half, 328), std::max(halfHeight, 248))},
          Case{"the preview, designed larger than its least", "PreviewForm", true, true, large,
               Bounds(area.Left, area.Top, large.Width(), large.Height())}}) {
        SCOPED_TRACE(c.Name);
        {
            auto storage = TppIniStoragePlugIn::CreateInstance();
            const QString section = QString::fromLatin1(c.Section);
            // The cases share one settings file, so a stored case writes its four numbers afresh
            // instead of relying on what an earlier one left.
            if (c.Stored) {
                storage->WriteInteger(section, QStringLiteral("Left"), -2);
                storage->WriteInteger(section, QStringLiteral("Top"), -2);
                storage->WriteInteger(section, QStringLiteral("Width"), 328);
                storage->WriteInteger(section, QStringLiteral("Height"), 248);
            }
            ppFreeIniStorage(std::move(storage));
        }
        auto* preview = c.Preview ? App.App().CreateForm<TShownPreviewer>() : nullptr;
        // The preview pointer is kept beside the general one because DoShow is public only in
        // TShownPreviewer. That call takes the preview through its own loading, while a plain form
        // is loaded directly.
        TForm* form = preview ? static_cast<TForm*>(preview) : App.App().CreateForm<TppForm>();
        // The bounds must be set before loading, since the load compares the stored size with
        // them.
        form->SetBoundsRect(c.Own);
        if (preview)
            preview->DoShow();
        else
            TppFormState::LoadWindowPlacement(form, QString::fromLatin1(c.Section));
        EXPECT_EQ(form->GetWindowPlacement().NormalPosition, c.Expected);
        delete form;
    }
}

TEST_F(ppFormsTest, TheTemplateErrorDialog)
{
    // The static cast holds only while TppTemplateErrorDialog is the class registered for the
    // abstract one; registering another class here would make it invalid.
    auto* dialog = static_cast<TppTemplateErrorDialog*>(
        CreateComponent(FindFormClass(TppCustomTemplateErrorDialog::ClassInfo()), &App.App()));
    EXPECT_EQ(dialog->GetClientWidth(), 307);
    EXPECT_EQ(dialog->GetClientHeight(), 121);
    EXPECT_EQ(dialog->GetBorderStyle(), bsDialog);
    EXPECT_EQ(dialog->GetCaption(), QStringLiteral("Erro ao carregar o modelo"));
    EXPECT_EQ(dialog->GetIgnoreButton()->GetCaption(), QStringLiteral("&Ignorar"));
    EXPECT_EQ(dialog->GetCancelButton()->GetCaption(), QStringLiteral("Cancelar"));
    EXPECT_EQ(dialog->GetIgnoreAllButton()->GetCaption(), QStringLiteral("Ignorar &Todos"));
    EXPECT_EQ(dialog->GetIgnoreButton()->GetModalResult(), 5);
    EXPECT_EQ(dialog->GetCancelButton()->GetModalResult(), 2);
    EXPECT_EQ(dialog->GetIgnoreAllButton()->GetModalResult(), 12);
    dialog->SetErrorMessage(QStringLiteral("Erro ao ler a propriedade ppLabel1.Caption: o valor não é válido "
                                           "para esta versão do modelo."));
    EXPECT_TRUE(dialog->GetErrorMessage().startsWith(QStringLiteral("Erro ao ler")));
    UiTest::ShowForm(dialog);
    UiTest::SaveScreenshot(dialog, QStringLiteral("template-error"));
    // Escape has to act as the Cancel button. The key is arranged beforehand because ShowModal
    // returns only once the dialog is closed.
    UiTest::RunWhenModal(dialog, [] { UiTest::Key(Qt::Key_Escape); });
    // ShowForm left the dialog visible for the screenshot, so it is hidden again to let the modal
    // run start from a hidden window.
    dialog->Hide();
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
}

TEST_F(ppFormsTest, UpDownSitsInsideItsBuddy)
{
    auto* edit = new TEdit(Main);
    edit->SetParent(Main);
    edit->SetBounds(20, 30, 120, 24);
    // The control becomes a sibling of the edit, with the same owner and parent, and is laid over
    // its right end two pixels in from the border: top 30 + 2 = 32, height 24 - 4 = 20. At a width
    // of 16 its left would be 140 - 16 - 2 = 122.
    TppUpDown* upDown = TppUpDown::CreateForControl(edit);
    EXPECT_EQ(upDown->GetOwner(), Main);
    EXPECT_EQ(upDown->GetParent(), Main);
    EXPECT_EQ(upDown->GetMin(), -100);
    EXPECT_EQ(upDown->GetLeft(), 20 + 120 - upDown->GetWidth() - 2);
    EXPECT_EQ(upDown->GetTop(), 32);
    EXPECT_EQ(upDown->GetHeight(), 20);
}

TEST_F(ppFormsTest, RotatedTextLeavesTheCanvasAsItWas)
{
    TFont font;
    font.SetName(QStringLiteral("Arial"));
    font.SetSize(12);
    TBitmap bitmap(60, 60);
    TCanvas& canvas = *bitmap.GetCanvas();
    canvas.GetBrush()->SetColor(clYellow);
    // The canvas font differs from the Arial passed to the call, and the brush is solid yellow, so
    // a font, orientation or brush left behind by the rotated drawing would show in the checks.
    canvas.GetFont()->SetName(QStringLiteral("Tahoma"));
    canvas.FillRect(TRect{0, 0, 60, 60});
    ppTextOutRotated(canvas, font, 30, 50, QStringLiteral("Ab"), 90);
    EXPECT_EQ(canvas.GetBrush()->GetStyle(), bsSolid);
    EXPECT_EQ(canvas.GetBrush()->GetColor(), clYellow);
    EXPECT_EQ(canvas.GetFont()->GetName(), QStringLiteral("Tahoma"));
    EXPECT_EQ(canvas.GetFont()->GetOrientation(), 0);
}

} // namespace

// The bodies are empty, so these classes add no entries of their own. The definitions stand
// outside the unnamed namespace, whose names can still be used in the rest of the file.
VELMIRA_CLASS_INFO(TTestPrintDialog, table) {}
VELMIRA_CLASS_INFO(TOtherPrintDialog, table) {}
VELMIRA_CLASS_INFO(TActivatedForm, table) {}
VELMIRA_CLASS_INFO(TShownPreviewer, table) {}
