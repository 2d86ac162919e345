/*
 * Runs a report's print job from the request to the cleanup and describes the producer to the
 * script layer. Print leads through PrintWithSameParameters to PrintToScreen or PrintToPrinter,
 * which prepare the dialogs and the output device; PrintToDevices then brackets Publish between
 * StartJob and EndJob, while the publisher does the page work. State is shared through members:
 * FProducing, FPrintCancelled and FInitialized steer the job, and FFileDevice, FPrinterDevice and
 * the dialog pointers live for one job. FinishPrinting is the common end of jobs that do not go to
 * the screen and must run before the next one starts. The settings half reads, converts and copies
 * stored definitions, and the adapter at the end offers properties, events and methods by name.
 */
#include "report/foundation/ppProd.h"

#include "platform/core/ComponentStream.h"
#include "platform/core/TypInfo.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "report/foundation/ppEmailSettings.h"
#include "report/foundation/ppFileDevice.h"
#include "report/foundation/ppForms.h"
#include "report/foundation/ppLanguage.h"
#include "report/foundation/ppPDFSettings.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterDevice.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppPrintr.h"
#include "report/foundation/ppRTTINames.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUtils.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <ctime>

namespace {

// PrintWithSameParameters, PrintToScreen and PrintInBackground compare device types with this text
// exactly, so it has to stay the name under which the screen device is selected.
const QString ScreenDeviceName = QStringLiteral("Screen");
// The text and the number below describe the same version and must be raised together: the text is
// written to stored definitions, while the number decides in Loaded whether a definition needs
// converting.
const QString CurrentVersion = QStringLiteral("18.0");
constexpr int32_t CurrentVersionNo = 18000;

// The function object is a local static, built on the first call, so a module may install its
// procedure during static initialization whatever the order of the translation units. Until then
// it is empty, which PrintInBackground tests for. One procedure serves all producers of the
// process.
TppBackgroundPrintProc& BackgroundPrintProc()
{
    static TppBackgroundPrintProc proc;
    return proc;
}

TppEmailerFactory& EmailerFactory()
{
    static TppEmailerFactory factory;
    return factory;
}

// Walks from the class up through its ancestors and compares names, so a descendant of the named
// class counts as well and no device class has to be known here at compile time. A null class
// skips the loop and gives false; SetDeviceType relies on that when a definition being loaded
// names an unknown device.
bool ClassNamed(TClass aClass, const QString& aName)
{
    for (TClass c = aClass; c; c = c->ClassParent())
        if (c->ClassName() == aName)
            return true;
    return false;
}

bool IsScreenDeviceClass(TClass aClass)
{
    return ClassNamed(aClass, ppScreenDeviceClassName);
}

bool IsFileDeviceClass(TClass aClass)
{
    return ClassNamed(aClass, QStringLiteral("TppFileDevice"));
}

bool IsArchiveDeviceClass(TClass aClass)
{
    return ClassNamed(aClass, QStringLiteral("TppArchiveDevice"));
}

bool IsTextFileDeviceClass(TClass aClass)
{
    return ClassNamed(aClass, QStringLiteral("TppTextFileDevice"));
}

// Devices and forms of other libraries are set up through what they publish.
void SetPublishedObject(TObject* aObject, const QString& aName, TObject* aValue)
{
    // A property the object does not publish is skipped silently. That lets CreateFileDevice offer
    // the PDF, RTF and XLS settings to every file device in turn, and each takes just the ones it
    // publishes.
    if (ppIsPublishedProp(aObject, aName))
        SetObjectProp(aObject, aName, aValue);
}

void SetPublishedString(TObject* aObject, const QString& aName, const QString& aValue)
{
    if (ppIsPublishedProp(aObject, aName))
        SetStrProp(aObject, aName, aValue);
}

void SetPublishedBool(TObject* aObject, const QString& aName, bool aValue)
{
    // Booleans travel as ordinals here, 1 for true and 0 for false.
    if (ppIsPublishedProp(aObject, aName))
        ppSetOrdProp(aObject, aName, aValue ? 1 : 0);
}

} // namespace

// Turns the version text of a stored definition into the number Loaded compares. Text that is
// empty or does not start with a digit is refused before the conversion, and a conversion error is
// turned into EReadError, so a bad version reaches the caller as a failure to read the definition.
int32_t ppVersionTextToNumber(const QString& aVersion)
{
    if (aVersion.isEmpty() || !aVersion.at(0).isDigit())
        throw EReadError(QStringLiteral("TppProducer.Version: \"%1\" is no version number.").arg(aVersion));
    try {
        return ppVersionToInt(aVersion);
    } catch (const EConvertError&) {
        throw EReadError(QStringLiteral("TppProducer.Version: \"%1\" is too large.").arg(aVersion));
    }
}

// ---------------------------------------------------------------------------
// Construction

VELMIRA_CLASS_INFO(TppProducer, table)
{
    // A value given to Default has to agree with what a freshly made producer holds, since a
    // stored definition may leave out a property that equals its default.
    table.Property("AllowPrintToArchive", &TppProducer::GetAllowPrintToArchive, &TppProducer::SetAllowPrintToArchive)
        .Default(false);
    table.Property("AllowPrintToFile", &TppProducer::GetAllowPrintToFile, &TppProducer::SetAllowPrintToFile)
        .Default(false);
    table.Property("ArchiveFileName", &TppProducer::GetArchiveFileName, &TppProducer::SetArchiveFileName);
    table.Property("DeviceType", &TppProducer::GetDeviceType, &TppProducer::SetDeviceType);
    table.Property("DefaultFileDeviceType", &TppProducer::GetDefaultFileDeviceType,
                   &TppProducer::SetDefaultFileDeviceType);
    // Registered with a getter alone, like the text search, XLS and RTF settings below: the object
    // can be changed through its own properties but not exchanged for another.
    table.Property("EmailSettings", &TppProducer::GetEmailSettings);
    table.Property("Language", &TppProducer::GetLanguage, &TppProducer::SetLanguage).Default(lgDefault);
    table.Property("LanguageIndex", &TppProducer::GetLanguageIndex, &TppProducer::SetLanguageIndex).Default(0);
    table.Property("ModalCancelDialog", &TppProducer::GetModalCancelDialog, &TppProducer::SetModalCancelDialog)
        .Default(true);
    table.Property("ModalPreview", &TppProducer::GetModalPreview, &TppProducer::SetModalPreview).Default(true);
    table.Property("OpenFile", &TppProducer::GetOpenFile, &TppProducer::SetOpenFile).Default(false);
    table.Property("PDFSettings", &TppProducer::GetPDFSettings, &TppProducer::SetPDFSettings);
    table.Property("PreviewFormSettings", &TppProducer::GetPreviewFormSettings,
                   &TppProducer::SetPreviewFormSettings);
    table.Property("PrinterSetup", &TppProducer::GetPrinterSetup, &TppProducer::SetPrinterSetup);
    table.Property("SavePrinterSetup", &TppProducer::GetSavePrinterSetup, &TppProducer::SetSavePrinterSetup)
        .Default(false);
    table.Property("ShowAutoSearchDialog", &TppProducer::GetShowAutoSearchDialog,
                   &TppProducer::SetShowAutoSearchDialog)
        .Default(false);
    table.Property("ShowCancelDialog", &TppProducer::GetShowCancelDialog, &TppProducer::SetShowCancelDialog)
        .Default(true);
    table.Property("ShowPrintDialog", &TppProducer::GetShowPrintDialog, &TppProducer::SetShowPrintDialog)
        .Default(true);
    table.Property("TextFileName", &TppProducer::GetTextFileName, &TppProducer::SetTextFileName);
    table.Property("TextFileType", &TppProducer::GetTextFileType, &TppProducer::SetTextFileType).Default(ftComma);
    table.Property("TextSearchSettings", &TppProducer::GetTextSearchSettings);
    table.Property("XLSSettings", &TppProducer::GetXLSSettings);
    table.Property("RTFSettings", &TppProducer::GetRTFSettings);
    table.Property("AfterPrint", &TppProducer::AfterPrint, &TppProducer::AfterPrint).TypeName("TNotifyEvent");
    table.Property("BeforePrint", &TppProducer::BeforePrint, &TppProducer::BeforePrint).TypeName("TNotifyEvent");
    table.Property("OnCancel", &TppProducer::OnCancel, &TppProducer::OnCancel).TypeName("TNotifyEvent");
    table.Property("OnCancelDialogCreate", &TppProducer::OnCancelDialogCreate, &TppProducer::OnCancelDialogCreate).TypeName("TNotifyEvent");
    table.Property("OnCancelDialogClose", &TppProducer::OnCancelDialogClose, &TppProducer::OnCancelDialogClose).TypeName("TNotifyEvent");
    table.Property("OnAssignPreviewFormSettings", &TppProducer::OnAssignPreviewFormSettings, &TppProducer::OnAssignPreviewFormSettings).TypeName("TNotifyEvent");
    table.Property("OnPreviewFormCreate", &TppProducer::OnPreviewFormCreate, &TppProducer::OnPreviewFormCreate).TypeName("TNotifyEvent");
    table.Property("OnPreviewFormClose", &TppProducer::OnPreviewFormClose, &TppProducer::OnPreviewFormClose).TypeName("TNotifyEvent");
    table.Property("OnPrintDialogCreate", &TppProducer::OnPrintDialogCreate, &TppProducer::OnPrintDialogCreate).TypeName("TNotifyEvent");
    table.Property("OnPrintDialogClose", &TppProducer::OnPrintDialogClose, &TppProducer::OnPrintDialogClose).TypeName("TNotifyEvent");
    table.Property("OnPrintingComplete", &TppProducer::OnPrintingComplete, &TppProducer::OnPrintingComplete).TypeName("TNotifyEvent");
    table.Property("OnFileDeviceCreate", &TppProducer::OnFileDeviceCreate, &TppProducer::OnFileDeviceCreate).TypeName("TNotifyEvent");
    table.Property("OnPrinterDeviceCreate", &TppProducer::OnPrinterDeviceCreate, &TppProducer::OnPrinterDeviceCreate).TypeName("TNotifyEvent");
    table.Property("OnSaveText", &TppProducer::OnSaveText, &TppProducer::OnSaveText).TypeName("TppSaveTextEvent");
}

// Builds the settings objects and the publisher that the producer owns for its whole life. The
// settings given SetReport(this) point back at the producer, which is sound because they are
// members and go with it.
TppProducer::TppProducer(TComponent* aOwner)
    : TppRelative(aOwner), FArchiveFileName(QStringLiteral("($MyDocuments)\\ReportArchive.raf")),
      FDeviceType(ScreenDeviceName), FDefaultFileDeviceType(QStringLiteral("PDF")),
      FLanguageID(QStringLiteral("Default")), FTextFileName(QStringLiteral("($MyDocuments)\\Report.pdf")),
      FVersion(QStringLiteral("1.0"))
{
    FBackgroundPrintSettings = std::make_unique<TppBackgroundPrintSettings>();
    FIcon = std::make_unique<TIcon>();
    FEmailSettings = std::make_unique<TppEmailSettings>();
    FPDFSettings = std::make_unique<TppPDFSettings>();
    FPDFSettings->SetReport(this);
    FRTFSettings = std::make_unique<TppRTFSettings>();
    FRTFSettings->SetReport(this);
    FXLSSettings = std::make_unique<TppXLSSettings>();
    FXLSSettings->SetReport(this);
    FTextSearchSettings = std::make_unique<TppTextSearchSettings>();
    FPreviewFormSettings = std::make_unique<TppPreviewFormSettings>();
    FPrinterSetup = std::make_unique<TppPrinterSetup>(this);
    // The shared printer is consulted on the main thread alone. A producer made in a worker thread
    // keeps the values its printer setup was constructed with, apart from those set just below.
    if (TThread::IsMainThread()) {
        TppPrinter* printer = ppGetPrinter();
        FPrinterSetup->Assign(printer->GetDefaultPrinterSetup());
    }
    // These four override what the default printer supplied, so a new report starts with one
    // collated portrait copy whatever the user's printer prefers.
    FPrinterSetup->SetCollation(true);
    FPrinterSetup->SetCopies(1);
    FPrinterSetup->SetDuplex(dpDefault);
    FPrinterSetup->SetOrientation(poPortrait);
    // The handlers are attached after the initial values are in place. Attached earlier, the
    // assignments above could call back into a producer that has no publisher yet.
    FPrinterSetup->OnGetPrinter = [this](TObject*, TppCustomPrinter*& aPrinter) { aPrinter = GetPrinter(); };
    FPrinterSetup->OnPageDefChangeQuery = [this](TObject*, TObject* aPageDef, bool& aAllow) {
        PageDefChangeQuery(dynamic_cast<TppPageDef*>(aPageDef), aAllow);
    };
    FPrinterSetup->OnPageDefChange = [this](TObject*) { PageDefChanged(); };
    FPrinterSetup->OnPrintJobChange = [this](TObject*) { PrinterSetupChanged(); };
    // The publisher gets no owner, because the unique_ptr already owns it; a second owner would
    // free it twice.
    FPublisher = std::make_unique<TppPublisher>(nullptr);
    FPublisher->OnPageRequest = [this](TObject* Sender, TObject* aPageRequest) { RequestPage(Sender, aPageRequest); };
}

TppProducer::~TppProducer() = default;

// An open preview or cancel dialog goes first; the devices still point at
// the publisher.
void TppProducer::BeforeDestruction()
{
    // The member is cleared before the form is deleted, so code that runs during the form's
    // destruction finds no preview. The form's ppOnDestroy handler writes the same null again,
    // which does no harm.
    if (FPreviewForm) {
        TppCustomPreviewer* form = FPreviewForm;
        FPreviewForm = nullptr;
        delete form;
    }
    ReleaseCancelDialog();
    FPrintDialog.reset();
    // The devices were created with this producer as owner. Deleting them here, before the
    // inherited call, lets them go while the publisher, a member, still exists.
    if (FFileDevice)
        delete FFileDevice;
    FFileDevice = nullptr;
    if (FPrinterDevice)
        delete FPrinterDevice;
    FPrinterDevice = nullptr;
    inherited::BeforeDestruction();
}

// Replaces the procedure for the whole process. Passing an empty one uninstalls it, after which
// PrintInBackground throws.
void TppProducer::SetBackgroundPrintProc(TppBackgroundPrintProc aProc)
{
    BackgroundPrintProc() = std::move(aProc);
}

void TppProducer::SetEmailerFactory(TppEmailerFactory aFactory)
{
    EmailerFactory() = std::move(aFactory);
}

// Mails the report through the installed service. The mailer is made by the factory at the first
// mail and kept in FEmail for later ones, so a factory installed afterwards has no effect on this
// producer. If adding the report or sending it throws, the after-mail event does not fire.
void TppProducer::SendMail()
{
    if (FPublisher->GetBusy())
        return;
    if (!FEmail) {
        if (!EmailerFactory())
            throw EEmailError(QStringLiteral("Nenhum serviço de e-mail está instalado."));
        // The first pair of parentheses fetches the stored factory, the second calls it.
        FEmail = EmailerFactory()();
    }
    DoOnBeforeEmail();
    FEmail->AddReport(this);
    FEmail->Send();
    DoOnAfterEmail();
}

// ---------------------------------------------------------------------------
// The print road

void TppProducer::ShowConversionNotice()
{
    // FPrinting is up while the notice shows and its messages are handled. During that time the
    // setters that test it, and Reset, ignore calls, so a click handled by the loop cannot change
    // the job. If it is already up, the notice is skipped and just the flags are cleared.
    if (!FPrinting) {
        MessageDlg(QStringLiteral("This report will be converted to 4.0 format before printing."), mtInformation,
                   TMsgDlgButtons{mbOK}, 0);
        FPrinting = true;
        // The notice stays one second while the messages flow.
        bool elapsed = false;
        // The timer and the flag are locals its handler captures by reference, so the loop must
        // not be left while the timer can still fire. It ends when the second has passed or the
        // application terminates.
        TTimer timer(nullptr);
        timer.SetEnabled(false);
        timer.OnTimer = [&](TObject*) {
            timer.SetEnabled(false);
            elapsed = true;
        };
        timer.SetInterval(1000);
        timer.SetEnabled(true);
        while (!elapsed && !Application()->GetTerminated())
            Application()->HandleMessage();
    }
    // Clearing this makes the notice come once. After Print has shown it, StartJob finds the flag
    // down and follows the ordinary path; the conversion path in StartJob is taken when a job
    // starts without passing through Print.
    FConvertedFromPre40 = false;
    FPrinting = false;
}

void TppProducer::Print()
{
    if (FPublisher->GetBusy())
        return;
    if (FConvertedFromPre40)
        ShowConversionNotice();
    PrintWithSameParameters();
}

// Starts the job without the conversion notice of Print. FProducing goes up here and comes down in
// FinishPrinting for a printer or file job, or in the preview's close handler for a screen job.
void TppProducer::PrintWithSameParameters()
{
    if (FPublisher->GetBusy())
        return;
    FProducing = true;
    if (FDeviceType == ScreenDeviceName)
        PrintToScreen();
    else
        PrintToPrinter();
}

// Creates the registered preview form without an owner and ties its life to the producer through
// its events. The caller decides whether the form is run and freed modally or left open.
void TppProducer::CreatePreviewForm()
{
    FPreviewForm = dynamic_cast<TppCustomPreviewer*>(
        ppCreateRegisteredForm(TppCustomPreviewer::ClassInfo(), nullptr, "TppProducer.CreatePreviewForm"));
    // For a screen job the after-print event belongs here, when the user closes the preview, since
    // EndJob fires it for other devices alone.
    FPreviewForm->ppOnClose = [this](TObject*) {
        FProducing = false;
        DoOnAfterPrint();
        DoOnPreviewFormClose();
    };
    // However the form is destroyed, the pointer goes with it. PrintToScreen refuses to open a
    // second preview while it is set, so a stale pointer would block later previews.
    FPreviewForm->ppOnDestroy = [this](TObject*) { FPreviewForm = nullptr; };
    FPreviewForm->ppOnCancel = [this](TObject*) { Cancel(); };
    FPreviewForm->SetReport(this);
}

// Hands the preview settings to the form's viewer by property name, as the viewer is known here
// just as a TObject. A form without a viewer still gets its window state.
void TppProducer::ApplyPreviewFormSettings(TppCustomPreviewer* aForm)
{
    const TppPreviewFormSettings* settings = FPreviewFormSettings.get();
    if (TObject* viewer = aForm->GetViewer()) {
        ppSetOrdProp(viewer, QStringLiteral("SinglePageOnly"), settings->GetSinglePageOnly());
        ppSetOrdProp(viewer, QStringLiteral("PageDisplay"), settings->GetPageDisplay());
        ppSetOrdProp(viewer, QStringLiteral("PageIncrement"), settings->GetPageIncrement());
        ppSetOrdProp(viewer, QStringLiteral("ZoomSetting"), settings->GetZoomSetting());
        ppSetOrdProp(viewer, QStringLiteral("PageSeparation"), settings->GetPageSeparation());
        if (const TPropInfo* border = GetPropInfo(viewer, QStringLiteral("PageBorder")))
            if (auto* target = dynamic_cast<TPersistent*>(GetObjectProp(viewer, border)))
                target->Assign(settings->GetPageBorder());
        // The zoom mode is read back from the viewer, and the percentage is set just when that
        // mode is zsPercentage; in other modes the viewer keeps its own figure.
        if (ppGetOrdProp(viewer, QStringLiteral("ZoomSetting")) == zsPercentage)
            ppSetOrdProp(viewer, QStringLiteral("ZoomPercentage"), settings->GetZoomPercentage());
    }
    aForm->SetWindowState(settings->GetWindowState());
}

// Runs the job from inside a modal form's event. A failure must not unwind through the modal loop,
// so it is stored, the form is closed with mrAbort, and RaiseModalException throws it again once
// the modal call has returned.
void TppProducer::RunModalJob(TForm* aForm)
{
    try {
        PrintToDevices();
    } catch (...) {
        FModalException = std::current_exception();
        aForm->SetModalResult(mrAbort);
        aForm->Close();
    }
}

void TppProducer::GiveIcon(TForm* aForm) const
{
    // An empty icon leaves the form with the one it already has.
    if (!FIcon->GetEmpty())
        aForm->SetIcon(FIcon.get());
}

void TppProducer::RaiseModalException()
{
    if (!FModalException)
        return;
    // The member is cleared before the rethrow; otherwise the next modal job would end with this
    // job's error.
    std::exception_ptr error = FModalException;
    FModalException = nullptr;
    std::rethrow_exception(error);
}

// Shows the report in a preview and runs the job while the form is visible. With a preview already
// open the call does nothing. Settings go to the form before Init, and the create event fires
// after it, so that handler sees a form that is ready.
void TppProducer::PrintToScreen()
{
    if (FPreviewForm)
        return;
    CreatePreviewForm();
    TppCustomPreviewer* form = FPreviewForm;
    if (HasEmailGroups())
        SetPublishedBool(form, QStringLiteral("EmailEnabled"), false);
    // The handler may still change the settings the form is about to take.
    DoOnAssignPreviewFormSettings();
    ApplyPreviewFormSettings(form);
    form->Init();
    form->SetLanguageIndex(FLanguageIndex);
    GiveIcon(form);
    DoOnPreviewFormCreate();
    // A modal form blocks in ShowModal until it closes, so the job cannot follow that call; it has
    // to be started from the form's activation.
    if (FModalPreview) {
        form->ppOnActivate = [this, form](TObject*) {
            form->ppOnActivate = nullptr;
            if (FDeviceType == ScreenDeviceName)
                RunModalJob(form);
        };
        // The unique_ptr frees the form even if ShowModal throws. On the normal way the form is
        // destroyed first and the stored failure is raised afterwards, so no dead preview stays on
        // screen behind the error message.
        std::unique_ptr<TppCustomPreviewer> owned(form);
        owned->ShowModal();
        owned.reset();
        FPreviewForm = nullptr;
        RaiseModalException();
    } else {
        // A form that is not modal outlives this method. It stays in FPreviewForm until it is
        // destroyed, at the latest by BeforeDestruction, and a failure of the job passes straight
        // to the caller.
        form->Show();
        PrintToDevices();
    }
    ProcessMessages();
}

// Makes the print dialog and loads it with the producer's current values, or returns null when the
// dialog is switched off, which PrintToPrinter takes as "use the producer's own values".
// PrintToPrinter must have made the printer device before, because the dialog takes its printer
// and page request from it.
std::unique_ptr<TppCustomPrintDialog> TppProducer::CreatePrintDialog()
{
    if (!FShowPrintDialog)
        return nullptr;
    std::unique_ptr<TppCustomPrintDialog> dialog(dynamic_cast<TppCustomPrintDialog*>(
        ppCreateRegisteredForm(TppCustomPrintDialog::ClassInfo(), Application(), "TppProducer.CreatePrintDialog")));
    if (GetOwner() && GetOwner()->GetComponentState().Contains(csDesigning))
        dialog->SetDesignState(TppDesignStates{pppcDesigning});
    dialog->SetReport(this);
    dialog->SetDeviceType(FDeviceType);
    dialog->SetDefaultFileDeviceType(FDefaultFileDeviceType);
    dialog->SetPrinter(DevicePrinter() ? DevicePrinter() : GetPrinter());
    dialog->SetLanguageIndex(FLanguageIndex);
    dialog->SetAllowPrintToArchive(FAllowPrintToArchive);
    dialog->SetAllowPrintToFile(FAllowPrintToFile);
    dialog->SetArchiveFileName(FArchiveFileName);
    dialog->SetBackgroundPrintSettings(FBackgroundPrintSettings.get());
    dialog->SetTextFileName(FTextFileName);
    dialog->SetOpenFile(FOpenFile);
    dialog->SetPDFSettings(FPDFSettings.get());
    dialog->SetRTFSettings(FRTFSettings.get());
    dialog->SetXLSSettings(FXLSSettings.get());
    if (FPrinterDevice) {
        dialog->SetPageRequest(FPrinterDevice->GetPageRequest());
        FPrinterDevice->GetPageRequest()->SetPageRequested(FCurrentPage);
    }
    GiveIcon(dialog.get());
    // Init comes after all values are set, so the dialog builds its controls from the finished
    // state.
    dialog->Init();
    return dialog;
}

// Makes and fills the device for a file or archive job. Null, returned for a class that is no file
// device, tells PrintToPrinter to use the printer device instead. The caller owns the result until
// it is stored in FFileDevice.
TppDevice* TppProducer::CreateFileDevice(TClass aDeviceClass)
{
    if (!IsFileDeviceClass(aDeviceClass))
        return nullptr;
    auto* device = dynamic_cast<TppDevice*>(CreateComponent(aDeviceClass, this));
    device->SetLanguageIndex(FLanguageIndex);
    const bool archive = IsArchiveDeviceClass(aDeviceClass);
    bool openFile = FOpenFile;
    QString fileName = archive ? FArchiveFileName : FTextFileName;
    // What the user chose in the dialog wins over the producer's own values. With a producer file
    // name of "a.pdf" and "b.pdf" typed in the dialog, the device writes b.pdf while FTextFileName
    // stays "a.pdf" for the next job.
    if (FPrintDialog) {
        openFile = FPrintDialog->GetOpenFile();
        fileName = archive ? FPrintDialog->GetArchiveFileName() : FPrintDialog->GetTextFileName();
        device->SetPageRequest(FPrintDialog->GetPageRequest());
        // Unticking the dialog's e-mail box keeps every group's file home.
        SetPublishedBool(device, QStringLiteral("AllowEmail"), FPrintDialog->GetAllowEmail());
        // Unlike the file name, these choices are copied back into the producer's own settings.
        // They have to be in place before the settings are handed to the device below, and they
        // stay for later jobs.
        FPDFSettings->Assign(FPrintDialog->GetPDFSettings());
        FRTFSettings->Assign(FPrintDialog->GetRTFSettings());
        FXLSSettings->Assign(FPrintDialog->GetXLSSettings());
    }
    // An archive is not opened after printing, whatever the open-file choice says.
    SetPublishedBool(device, QStringLiteral("OpenFile"), archive ? false : openFile);
    SetPublishedString(device, QStringLiteral("FileName"), fileName);
    if (IsTextFileDeviceClass(aDeviceClass))
        ppSetOrdProp(device, QStringLiteral("TextFileType"), FTextFileType);
    // A device that offers this hook passes each text it saves through SaveText by reference, so
    // the OnSaveText handler and the listeners can change it before it is written.
    if (auto* textDevice = dynamic_cast<IppTextSaveHook*>(device))
        textDevice->SetOnSave([this](TObject*, TObject*, QString& aText) { SaveText(aText); });
    SetPublishedObject(device, QStringLiteral("PDFSettings"), FPDFSettings.get());
    SetPublishedObject(device, QStringLiteral("RTFSettings"), FRTFSettings.get());
    SetPublishedObject(device, QStringLiteral("XLSSettings"), FXLSSettings.get());
    return device;
}

// Runs a printer, file or background job: printer device, print dialog, output device, cancel
// dialog, then the pages. A cancel dialog that still exists means an earlier job has not ended,
// and the call returns at once.
void TppProducer::PrintToPrinter()
{
    if (FCancelDialog)
        return;
    TClass deviceClass = DeviceClass();
    if (!deviceClass)
        return;
    // Whatever fails before the job's end, its devices, its dialogs and the
    // producing flag go with it: the next print starts afresh.
    try {
        FResetEngineAfterPrinting = false;
        // A copy of the setup as it was before the job. It serves twice: to detect below whether
        // the dialog or printer changed anything, and to let FinishPrinting restore the old values
        // unless SavePrinterSetup is on.
        FOriginalPrinterSetup = std::make_unique<TppPrinterSetup>(nullptr);
        FOriginalPrinterSetup->Assign(FPrinterSetup.get());
        // The printer device is made even if the job ends in a file, because the print dialog
        // works on its printer. Being set, it also tells the outer catch that FinishPrinting has
        // not run yet.
        FPrinterDevice = new TppPrinterDevice(this);
        FPrinterDevice->SetStackable(true);
        FPrinterDevice->SetLanguageIndex(FLanguageIndex);
        // Registers for the device's notices; EventNotify passes its state changes on to the
        // OnPrinterDeviceStateChange handler.
        FPrinterDevice->AddEventNotify(this);
        DevicePrinter()->SetPrinterSetup(FPrinterSetup.get());
        FPrintDialog = CreatePrintDialog();
        FBackgroundPrint = FBackgroundPrintSettings->GetActive();
        if (FPrintDialog) {
            DoOnPrintDialogCreate();
            const TModalResult result = FPrintDialog->ShowModal();
            DoOnPrintDialogClose();
            // With a dialog, its own background choice replaces the one taken from the settings
            // just above.
            FBackgroundPrint = FPrintDialog->GetBackgroundPrintSettings() &&
                               FPrintDialog->GetBackgroundPrintSettings()->GetActive();
            // Leaving the dialog with anything but OK ends the job before a device has joined the
            // publisher. FinishPrinting still has to run to free the printer device and the
            // dialog.
            if (result != mrOk) {
                FinishPrinting();
                return;
            }
            // The user may have switched from printer to file or back, so the class found at the
            // top is looked up again from the dialog's choice.
            deviceClass = FindDeviceClass(FPrintDialog->GetDeviceType());
        }
        TppDevice* device = nullptr;
        if (!FBackgroundPrint) {
            device = CreateFileDevice(deviceClass);
            if (device && FFileDevice) {
                delete device;
                throw EFolioforgeError(QStringLiteral("TppProducer.PrintToPrinter: The file device has already been created."));
            }
            FFileDevice = device;
            // No file device means the printer gets the job. Its device context is checked first,
            // and a failure ends the job with a warning to the user instead of an exception.
            if (!device) {
                QString error;
                TppPrinter* printer = DevicePrinter() ? DevicePrinter() : GetPrinter();
                if (!printer->CheckDC(error)) {
                    MessageDlg(ppLoadStr(1020) + u' ' + error, mtWarning, TMsgDlgButtons{mbOK}, 0);
                    FinishPrinting();
                    return;
                }
                if (FPrintDialog && FPrinterDevice)
                    FPrinterDevice->SetPageRequest(FPrintDialog->GetPageRequest());
                device = FPrinterDevice;
            }
            if (device) {
                // FFileDevice is already set by now, and DoOnDeviceCreate compares the device with
                // the two members to choose the event, so this step cannot move above those
                // assignments.
                FPublisher->AddDevice(device);
                DoOnDeviceCreate(device);
            }
            // The user may have changed paper or copies in the dialog; the report takes over the
            // printer's setup so that its pages are laid out for what will be printed on.
            if (device == FPrinterDevice && DevicePrinter())
                FPrinterSetup->Assign(DevicePrinter()->GetPrinterSetup());
            // Pages made for the old setup must not be reused, so the engine is cleared and laid
            // out afresh. The flag makes FinishPrinting clear it once more, because the pages of
            // this job in turn do not fit the restored setup.
            if (DevicePrinter() && !DevicePrinter()->GetPrinterSetup()->IsPrinterDefEqual(FOriginalPrinterSetup.get())) {
                FResetEngineAfterPrinting = true;
                FProducing = false;
                FPublisher->Clear();
                Reset();
                FProducing = true;
            }
        }
        try {
            CreateCancelDialog();
            // In modal form the job runs from the dialog's show event, for the same reason as in
            // the preview. The dialog is ended by FinishPrinting setting its modal result, but it
            // is freed later by ReleaseCancelDialog, once the modal call has returned.
            if (FCancelDialog) {
                if (FModalCancelDialog) {
                    TppCustomCancelDialog* dialog = FCancelDialog.get();
                    dialog->ppOnShowModal = [this, dialog](TObject*) { RunModalJob(dialog); };
                    dialog->ppShowModal();
                    RaiseModalException();
                } else {
                    FCancelDialog->Show();
                    PrintToDevices();
                }
            } else if (FBackgroundPrint) {
                try {
                    // The dialog's answers are read before FinishPrinting, which destroys the
                    // dialog. Without a dialog the producer's own fields are used.
                    if (FPrintDialog)
                        PrintInBackground(FPrintDialog->GetPageRequest(), FPrintDialog->GetDeviceType(),
                                          FPrintDialog->GetTextFileName(), FPrintDialog->GetArchiveFileName());
                    else
                        PrintInBackground();
                } catch (...) {
                    FinishPrinting();
                    throw;
                }
                FinishPrinting();
            } else {
                PrintToDevices();
            }
        } catch (...) {
            // The devices lose their pointer to the dialog and the dialog is freed before the
            // failure moves outward; left in place, it would make the next call return at the top.
            ReleaseCancelDialog();
            throw;
        }
        ReleaseCancelDialog();
        ProcessMessages();
    } catch (...) {
        // FinishPrinting clears FPrinterDevice, so a pointer still set here means the cleanup is
        // outstanding. Without the test, a job that had already finished would send the completion
        // notice twice.
        if (FPrinterDevice)
            FinishPrinting();
        throw;
    }
}

// Makes the cancel dialog unless it is switched off or the job runs in the background;
// PrintToPrinter takes a null FCancelDialog as the sign for the other two routes.
void TppProducer::CreateCancelDialog()
{
    if (!FShowCancelDialog || FBackgroundPrint)
        return;
    FCancelDialog.reset(dynamic_cast<TppCustomCancelDialog*>(
        ppCreateRegisteredForm(TppCustomCancelDialog::ClassInfo(), nullptr, "TppProducer.CreateCancelDialog")));
    FCancelDialog->SetReport(this);
    FCancelDialog->SetLanguageIndex(FLanguageIndex);
    FCancelDialog->ppOnCancel = [this](TObject*) { Cancel(); };
    // The user can close the dialog while the job goes on, so the devices are told to forget it
    // before they next try to report progress there.
    FCancelDialog->ppOnClose = [this](TObject*) {
        DoOnCancelDialogClose();
        if (FFileDevice)
            FFileDevice->SetCancelDialog(nullptr);
        if (FPrinterDevice)
            FPrinterDevice->SetCancelDialog(nullptr);
    };
    FCancelDialog->SetAllowPrintCancel(true);
    GiveIcon(FCancelDialog.get());
    // One device gets the dialog: the file device if there is one, otherwise the printer device,
    // which exists beside it but is idle in a file job.
    if (FFileDevice)
        FFileDevice->SetCancelDialog(FCancelDialog.get());
    else if (FPrinterDevice)
        FPrinterDevice->SetCancelDialog(FCancelDialog.get());
    DoOnCancelDialogCreate();
}

// Takes the dialog from both devices before freeing it, so neither is left with a dangling
// pointer. Calling it without a dialog does nothing, which lets the destructor path and both exits
// of PrintToPrinter use it freely.
void TppProducer::ReleaseCancelDialog()
{
    if (!FCancelDialog)
        return;
    if (FFileDevice)
        FFileDevice->SetCancelDialog(nullptr);
    if (FPrinterDevice)
        FPrinterDevice->SetCancelDialog(nullptr);
    FCancelDialog.reset();
}

namespace {

// A job whose start or pages failed ends as a cancelled one. The failure on
// its way to the user is the one to report: a later one while the job is
// dropped would only hide it.
void EndFailedJob(TppProducer& aProducer)
{
    // Cancel comes first because it raises FPrintCancelled. EndJob then skips the publisher's
    // normal end, fires the cancel event and, for a printer or file job, still runs
    // FinishPrinting.
    try {
        aProducer.Cancel();
    } catch (...) {
    }
    try {
        aProducer.EndJob();
    } catch (...) {
    }
}

} // namespace

// The core shared by preview, printer and file jobs: start, publish, end. A busy publisher makes
// the call a no-op, so a second request arriving through handled messages cannot nest one job
// inside another.
void TppProducer::PrintToDevices()
{
    if (FPublisher->GetBusy())
        return;
    // The screen is left out because PrintInBackground throws for it; a preview runs here even
    // when background printing is active.
    if (FBackgroundPrintSettings->GetActive() && PrintingToNonScreenDevice()) {
        PrintInBackground();
        return;
    }
    // A definition older than 4.0 is published as its job starts.
    const bool publishedAtStart = FConvertedFromPre40;
    // The conversion flag has to be read before StartJob, which clears it by way of the notice.
    // Read afterwards it would be false, and the pages would be published a second time.
    try {
        StartJob();
        if (!publishedAtStart)
            Publish();
    } catch (...) {
        EndFailedJob(*this);
        throw;
    }
    // This call stands outside the try block: EndJob cleans up after its own failures, and running
    // EndFailedJob as well would end the job twice.
    EndJob();
}


// A definition older than 4.0 first shows the conversion notice, and its
// pages are published at once; the devices are still told of the job's
// start before its pages, and of its end by EndJob, so that what they make
// is whole and the after-print events come once.
void TppProducer::StartJob()
{
    // Copied first, since ShowConversionNotice lowers the flag while the rest of this method still
    // depends on it.
    const bool convert = FConvertedFromPre40;
    if (convert)
        ShowConversionNotice();
    DoOnBeforePrint();
    // FInitialized is down after Reset, so the publisher starts over for a changed report and
    // keeps its state when the same report is printed again unchanged.
    if (!FInitialized && !FPrintCancelled)
        FPublisher->Reset();
    // A new job tries every page again, the one a run stopped on too.
    FPublisher->SetRunStop({});
    // Both flags get their running values before the publisher starts, so a cancel raised while
    // devices are being told of the start is not wiped out by a later assignment.
    FInitialized = true;
    FPrintCancelled = false;
    FPublisher->StartJob();
    if (!convert)
        return;
    Publish();
    if (FPrintCancelled)
        FPublisher->CancelJob();
}

void TppProducer::Publish()
{
    FPublisher->Publish();
}

// Ends the job on the publisher, fires the closing events and frees the job's devices. Steps that
// can throw are caught one by one, the first failure is kept, and it is thrown again at the very
// end when the cleanup is done.
void TppProducer::EndJob()
{
    // Decided once at the top: the answer depends on the print dialog, which FinishPrinting
    // destroys, and on the device type, which an event handler may change.
    const bool nonScreen = PrintingToNonScreenDevice();
    std::exception_ptr failure;
    if (!FPrintCancelled) {
        try {
            FPublisher->EndJob();
        } catch (...) {
            // A device that could not finish its output has dropped it: the
            // job ends as a cancelled one, then the failure passes on.
            failure = std::current_exception();
            FPrintCancelled = true;
        }
    }
    try {
        // A cancelled printer or file job fires the cancel event and then the after-print events
        // too. For a screen job the after-print event waits for the preview to close.
        if (FPrintCancelled)
            DoOnCancel();
        if (nonScreen) {
            DoOnAfterPrint();
            DoOnPrintingComplete();
        }
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    // The devices and dialogs of the job go whatever failed, so that the
    // next job finds none of them.
    if (nonScreen)
        FinishPrinting();
    // By now the devices and dialogs are gone, so whoever catches this may start another job.
    if (failure)
        std::rethrow_exception(failure);
}

// Brings the producer back to its idle state after a printer or file job, whether it was printed,
// cancelled, failed or handed to the background. The steps test their pointers, so it also serves
// jobs that stopped before a file device or a cancel dialog existed.
void TppProducer::FinishPrinting()
{
    if (FCancelDialog) {
        if (FModalCancelDialog) {
            // The result is set just when none has been given, which keeps an mrAbort or the
            // user's own choice. The dialog itself is left alive, since its modal loop may be the
            // caller of this very job.
            if (FCancelDialog->GetModalResult() == mrNone)
                FCancelDialog->SetModalResult(mrOk);
        } else {
            FCancelDialog->Close();
        }
    }
    // The pages in the engine were laid out for the job's printer setup; they are dropped so that
    // the next job lays them out for the setup in force then.
    if (FResetEngineAfterPrinting) {
        FProducing = false;
        FPublisher->Clear();
        Reset();
        FProducing = true;
    }
    if (!FSavePrinterSetup && FOriginalPrinterSetup)
        FPrinterSetup->Assign(FOriginalPrinterSetup.get());
    {
        // The dialog, the saved setup and the devices are destroyed under the global name space
        // lock, so anything added to this block runs while it is held.
        TCriticalSectionGuard lock(GlobalNameSpace());
        FPrintDialog.reset();
        FOriginalPrinterSetup.reset();
        if (FFileDevice) {
            // The publisher lets go of the device before it is deleted; the other order would
            // leave it with a pointer to freed memory.
            FPublisher->RemoveDevice(FFileDevice);
            delete FFileDevice;
            FFileDevice = nullptr;
        }
        if (FPrinterDevice) {
            FPublisher->RemoveDevice(FPrinterDevice);
            delete FPrinterDevice;
            FPrinterDevice = nullptr;
        }
    }
    FProducing = false;
    FResetEngineAfterPrinting = false;
    // Sent last, after the flags are down and the members are cleared, so a listener finds an idle
    // producer.
    SendEventNotify(this, ppevProducingComplete, nullptr);
}

// May be called from the dialogs' cancel handlers, from a script or by EndFailedJob. The flag is
// raised before the publisher is told, so code run by the publisher's cancelling already sees it,
// and EndJob later reads it to take the cancelled path.
void TppProducer::Cancel()
{
    FPrintCancelled = true;
    FPublisher->CancelJob();
}

// Marks the report as needing a fresh run: with FInitialized down, the next StartJob resets the
// publisher. The call is ignored while FPrinting is up.
void TppProducer::Reset()
{
    if (FPrinting)
        return;
    FInitialized = false;
    FPrintCancelled = false;
}

void TppProducer::RaiseException(Exception&)
{
    FPublisher->CancelJob();
}

void TppProducer::RequestPage(TObject*, TObject* aPageRequest)
{
    DoOnPageRequest(aPageRequest);
}

// The form without a dialog: no page request, and the producer's own device type and file names.
void TppProducer::PrintInBackground()
{
    PrintInBackground(nullptr, FDeviceType, FTextFileName, FArchiveFileName);
}

// Checks that the job can run unattended, then hands it to the installed procedure. Both checks
// throw before anything has started, and PrintToPrinter cleans up and passes the error on.
void TppProducer::PrintInBackground(TppPageRequest* aPageRequest, const QString& aDeviceType,
                                    const QString& aTextFileName, const QString& aArchiveFileName)
{
    if (aDeviceType == ScreenDeviceName)
        throw EBackgroundPrintError(
            QStringLiteral("TppProducer.InternalPrintInBackground: Cannot print to the screen in the background."));
    if (!BackgroundPrintProc())
        throw EBackgroundPrintError(
            QStringLiteral("TppProducer.InternalPrintInBackground: No background print manager is installed."));
    BackgroundPrintProc()(this, aPageRequest, aDeviceType, aTextFileName, aArchiveFileName);
}

namespace {

// The coarse clock's grain of a few milliseconds is fine for pacing polls
// ten milliseconds apart, and reading it costs a fraction of the precise
// one's price, which is paid after every object laid out.
int64_t CoarseMilliseconds()
{
    // The monotonic clock does not jump when the system time is changed. Seconds and nanoseconds
    // are joined into milliseconds: 5 s and 250000000 ns give 5 * 1000 + 250 = 5250.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

// Generation asks for messages after every object it lays out. Posted events
// and synchronized calls are handled at every such point, as they cost no
// system call; the window system is polled once every few milliseconds, often
// enough to stay responsive, instead of once per object.
void TppProducer::ProcessMessages()
{
    // The limit is inclusive. With the last poll at 1000, a call at 1010 handles just posted
    // events and synchronized calls, and a call at 1011 polls the window system again.
    constexpr int64_t PollIntervalMs = 10;
    if (!FEnableProcessMessages || !TThread::IsMainThread())
        return;
    const int64_t now = CoarseMilliseconds();
    // A negative time means there has been no poll yet and forces one.
    if (FMessagesPolledMs >= 0 && now - FMessagesPolledMs <= PollIntervalMs) {
        QCoreApplication::sendPostedEvents();
        CheckSynchronize();
        return;
    }
    Application()->ProcessMessages();
    // The clock is read again after the messages were handled. A handler that took 50 ms would
    // otherwise use up the whole interval, and the very next call would poll again.
    FMessagesPolledMs = CoarseMilliseconds();
}

// Makes the dialog for a report without data, owned by the application and returned as a plain
// pointer. With a preview open, the preview becomes its popup parent, so the dialog is not lost
// behind it.
TppCustomNoDataDialog* TppProducer::CreateNoDataDialog()
{
    auto* dialog = dynamic_cast<TppCustomNoDataDialog*>(
        ppCreateRegisteredForm(TppCustomNoDataDialog::ClassInfo(), Application(), "TppProducer.CreateNoDataDialog"));
    dialog->SetReport(this);
    dialog->SetLanguageIndex(FLanguageIndex);
    if (FPreviewForm)
        dialog->SetPopupParent(FPreviewForm);
    GiveIcon(dialog);
    return dialog;
}

// Null when no device is registered under the current type; PrintToPrinter then returns without
// starting.
TClass TppProducer::DeviceClass() const
{
    return FindDeviceClass(FDeviceType);
}

void TppProducer::ResetDevices()
{
    FPublisher->ResetDevices();
}

bool TppProducer::PrintingToNonScreenDevice()
{
    // While a print dialog exists its choice counts, not the producer's stored type. The class is
    // tested besides the name, so a device derived from the screen device counts as screen under
    // any name.
    const QString deviceType = FPrintDialog ? FPrintDialog->GetDeviceType() : FDeviceType;
    return deviceType != ScreenDeviceName && !IsScreenDeviceClass(FindDeviceClass(deviceType));
}

// The printer of the running job, or null when no printer device exists. Callers fall back on
// GetPrinter in that case.
TppPrinter* TppProducer::DevicePrinter() const
{
    auto* device = dynamic_cast<TppPrinterDevice*>(FPrinterDevice);
    return device ? device->GetPrinter() : nullptr;
}

// Finds the printer in a fixed order: the producer's own, the one of the running job's device,
// then the shared one. The job's printer is returned as it is, because assigning FPrinterSetup
// here could undo what the user chose in the print dialog.
TppPrinter* TppProducer::GetPrinter()
{
    if (FPrinter) {
        FPrinter->SetPrinterSetup(FPrinterSetup.get());
        return FPrinter.get();
    }
    if (TppPrinter* printer = DevicePrinter())
        return printer;
    if (TThread::IsMainThread() || !ppGetPrinter()) {
        TppPrinter* printer = ppGetPrinter();
        printer->SetPrinterSetup(FPrinterSetup.get());
        return printer;
    }
    // A worker thread gets a printer of its own rather than sharing the global one. It is kept in
    // FPrinter, so later calls stop at the first test and just refresh its setup.
    FPrinter = std::make_unique<TppPrinter>();
    FPrinter->SetPrinterSetup(FPrinterSetup.get());
    return FPrinter.get();
}

// ---------------------------------------------------------------------------
// Events

void TppProducer::DoOnAfterEmail()
{
    // The producer's own handler runs before the listeners are notified, an order most of the
    // event methods here share.
    if (AfterEmail)
        AfterEmail(this);
    SendEventNotify(this, ppevAfterEmail, nullptr);
}

void TppProducer::DoOnBeforeEmail()
{
    if (BeforeEmail)
        BeforeEmail(this);
    SendEventNotify(this, ppevBeforeEmail, nullptr);
}

void TppProducer::DoOnAfterPrint()
{
    if (AfterPrint)
        AfterPrint(this);
}

void TppProducer::DoOnBeforePrint()
{
    if (BeforePrint)
        BeforePrint(this);
}

// Resets before telling anyone, so a handler may start a new job without finding the old cancel
// flag. Unlike most events here, the listeners come before the handler.
void TppProducer::DoOnCancel()
{
    Reset();
    SendEventNotify(this, ppevCancel, nullptr);
    if (OnCancel)
        OnCancel(this);
}

void TppProducer::DoOnCancelDialogCreate()
{
    if (OnCancelDialogCreate)
        OnCancelDialogCreate(this);
    SendEventNotify(this, ppevCancelDialogCreate, nullptr);
}

void TppProducer::DoOnCancelDialogClose()
{
    if (OnCancelDialogClose)
        OnCancelDialogClose(this);
    SendEventNotify(this, ppevCancelDialogClose, nullptr);
}

// Chooses the event by comparing pointers, so the device must already be stored in FFileDevice or
// FPrinterDevice when this is called. A device that is neither raises no event.
void TppProducer::DoOnDeviceCreate(TppDevice* aDevice)
{
    if (aDevice == FFileDevice)
        DoOnFileDeviceCreate(aDevice);
    else if (aDevice == FPrinterDevice)
        DoOnPrinterDeviceCreate(aDevice);
}

void TppProducer::DoOnFileDeviceCreate(TppDevice*)
{
    if (OnFileDeviceCreate)
        OnFileDeviceCreate(this);
    SendEventNotify(this, ppevFileDeviceCreate, nullptr);
}

void TppProducer::DoOnPrinterDeviceCreate(TppDevice*)
{
    if (OnPrinterDeviceCreate)
        OnPrinterDeviceCreate(this);
    SendEventNotify(this, ppevPrinterDeviceCreate, nullptr);
}

void TppProducer::DoOnPageRequest(TObject* aPageRequest)
{
    if (OnPageRequest)
        OnPageRequest(this, aPageRequest);
    SendEventNotify(this, ppevProducerPageRequest, nullptr);
}

void TppProducer::DoOnAssignPreviewFormSettings()
{
    if (OnAssignPreviewFormSettings)
        OnAssignPreviewFormSettings(this);
    SendEventNotify(this, ppevAssignPreviewFormSettings, nullptr);
}

void TppProducer::DoOnPreviewFormCreate()
{
    if (OnPreviewFormCreate)
        OnPreviewFormCreate(this);
    SendEventNotify(this, ppevPreviewFormCreate, nullptr);
}

void TppProducer::DoOnPreviewFormClose()
{
    if (OnPreviewFormClose)
        OnPreviewFormClose(this);
    SendEventNotify(this, ppevPreviewFormClose, nullptr);
}

void TppProducer::DoOnPrintDialogCreate()
{
    if (OnPrintDialogCreate)
        OnPrintDialogCreate(this);
    SendEventNotify(this, ppevPrintDialogCreate, nullptr);
}

void TppProducer::DoOnPrintDialogClose()
{
    if (OnPrintDialogClose)
        OnPrintDialogClose(this);
    SendEventNotify(this, ppevPrintDialogClose, nullptr);
}

void TppProducer::DoOnPrintingComplete()
{
    if (OnPrintingComplete)
        OnPrintingComplete(this);
}

void TppProducer::DoOnSaveText(QString& aText)
{
    if (OnSaveText)
        OnSaveText(this, aText);
    TraParamList params;
    params.AddParam(QStringLiteral("Text"), daString, true);
    // The parameter points at the caller's string instead of holding a copy. The listeners
    // therefore see what the handler made of the text, and their own changes reach the device that
    // is saving it.
    params.CreateValuePointer(0, &aText);
    SendEventNotify(this, ppevSaveText, &params);
}

void TppProducer::SaveText(QString& aText)
{
    DoOnSaveText(aText);
}

// Receives notices from the objects this producer has registered with. A printer device's state
// change goes to the handler and on to the producer's own listeners; a page change moves the
// viewer page. The parameter count is checked first because the value is read from position 0.
void TppProducer::EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams)
{
    inherited::EventNotify(aCommunicator, aEventID, aParams);
    if (aEventID == ppevPrinterDeviceStateChange && aParams && aParams->GetCount() > 0) {
        TraValue state;
        aParams->GetParamValue(0, &state);
        if (OnPrinterDeviceStateChange)
            OnPrinterDeviceStateChange(this, static_cast<TppDeviceStateType>(state.AsOrdinal()));
        SendEventNotify(this, ppevPrinterDeviceStateChange, aParams);
    } else if (aEventID == ppevPageChange && aParams && aParams->GetCount() > 0) {
        TraValue page;
        aParams->GetParamValue(0, &page);
        ViewerPageChanged(static_cast<int32_t>(page.AsOrdinal()));
    }
}

// Binds OnSaveText to a method of the owner given by name. Without an owner, or without such a
// method, the handler is cleared rather than left at its old value.
void TppProducer::AssignOnSave(const QString& aName)
{
    TComponent* owner = GetOwner();
    const TMethod method = owner ? ppGetMethod(owner, aName) : TMethod{};
    if (!method.Assigned()) {
        OnSaveText = nullptr;
        return;
    }
    // Set by property name, which works because OnSaveText is registered in the class table above;
    // removing it there would break this call.
    ppSetMethodProp(this, QStringLiteral("OnSaveText"), method);
}

// ---------------------------------------------------------------------------
// Settings

void TppProducer::SetDeviceType(const QString& aValue)
{
    const bool loading = GetComponentState().Contains(csLoading) || GetComponentState().Contains(csReading);
    TClass deviceClass = FindDeviceClass(aValue);
    if (!deviceClass && !loading)
        return;
    FDeviceType = aValue;
    // Choosing a file device also makes it the default for files; choosing the printer or the
    // screen leaves that default alone.
    if (IsFileDeviceClass(deviceClass))
        FDefaultFileDeviceType = aValue;
}

void TppProducer::SetDefaultFileDeviceType(const QString& aValue)
{
    // While loading, the value is stored as read. The file name has its own stored property, and
    // adapting its extension here could spoil it.
    if (GetComponentState().Contains(csLoading) || GetComponentState().Contains(csReading)) {
        FDefaultFileDeviceType = aValue;
        return;
    }
    TClass deviceClass = FindDeviceClass(aValue);
    if (!IsFileDeviceClass(deviceClass))
        return;
    FDefaultFileDeviceType = aValue;
    if (FTextFileName.isEmpty())
        return;
    // The usual extension is a property of a device object, not of its class, so a throwaway
    // device without an owner is made just to ask for it.
    std::unique_ptr<TObject> probe(CreateComponent(deviceClass, nullptr));
    const QString extension = ppGetStrProp(probe.get(), QStringLiteral("DefaultExt"));
    // The "raf" extension belongs to archives, which have a file name of their own, so the text
    // file name is left alone.
    if (extension.isEmpty() || extension.compare(QLatin1String("raf"), Qt::CaseInsensitive) == 0)
        return;
    // A dot counts as the start of an extension just when it follows the last separator. In
    // "($MyDocuments)\Report.pdf" the dot is at 21 and the separator at 14, so ".pdf" is replaced;
    // in "/a.b/report" the dot is at 2 and the separator at 4, so the new extension is appended.
    // With neither, both are -1 and it is appended too.
    const qsizetype dot = FTextFileName.lastIndexOf(u'.');
    const qsizetype separator = std::max(FTextFileName.lastIndexOf(u'/'), FTextFileName.lastIndexOf(u'\\'));
    const QString base = dot > separator ? FTextFileName.left(dot) : FTextFileName;
    FTextFileName = base + u'.' + extension;
}

void TppProducer::SetShowPrintDialog(bool aValue)
{
    // Ignored while FPrinting is up, as in the similar setters below, and the caller gets no sign
    // of it.
    if (!FPrinting)
        FShowPrintDialog = aValue;
}

void TppProducer::SetShowCancelDialog(bool aValue)
{
    if (!FPrinting)
        FShowCancelDialog = aValue;
}

void TppProducer::SetModalCancelDialog(bool aValue)
{
    if (!FPrinting)
        FModalCancelDialog = aValue;
}

void TppProducer::SetModalPreview(bool aValue)
{
    if (!FPrinting)
        FModalPreview = aValue;
}

void TppProducer::SetTextFileName(const QString& aValue)
{
    if (!FPrinting)
        FTextFileName = aValue;
}

void TppProducer::SetTextFileType(TppFileType aValue)
{
    if (!FPrinting)
        FTextFileType = aValue;
}

void TppProducer::SetArchiveFileName(const QString& aValue)
{
    if (FPrinting)
        return;
    FArchiveFileName = aValue;
    // Another archive may hold other pages, so the producer and its devices start over.
    Reset();
    ResetDevices();
}

void TppProducer::SetAllowPrintToArchive(bool aValue)
{
    if (!FPrinting)
        FAllowPrintToArchive = aValue;
}

void TppProducer::SetAllowPrintToFile(bool aValue)
{
    if (!FPrinting)
        FAllowPrintToFile = aValue;
}

void TppProducer::SetIcon(TIcon* aValue)
{
    if (FPrinting)
        return;
    // The icon is copied, so the caller keeps its own. Null puts an empty icon in place, after
    // which GiveIcon leaves forms with their own.
    if (aValue)
        FIcon->Assign(aValue);
    else
        FIcon = std::make_unique<TIcon>();
}

void TppProducer::SetLanguage(TppLanguageType aValue)
{
    if (FPrinting)
        return;
    // The language table's name, which leads back to this language and
    // its module's extension: the language's texts are loaded as for a
    // name given, and a language without texts leaves the old one.
    SetLanguageID(ppLanguageTypeNameToName(GetEnumName(aValue)));
}

// Loads the language's texts first and records the language once that has worked, so the fields do
// not name a language whose texts are missing. Without a resource manager nothing changes.
void TppProducer::SetLanguageID(const QString& aValue)
{
    TppResourceManager* manager = ppResourceManager();
    if (!manager)
        return;
    if (!manager->SetLanguage(aValue, ppLanguageNameToExt(aValue))) {
        // While a definition is read, missing texts fall back to the default ones, yet the
        // requested name is still recorded below, so the definition keeps its language.
        if (!GetComponentState().Contains(csReading))
            return;
        manager->SetLanguage(QStringLiteral("Default"), QStringLiteral("dft"));
    }
    FLanguageID = aValue;
    FLanguage = ppLanguageNameToType(aValue);
}

void TppProducer::SetLanguageIndex(int32_t aValue)
{
    FLanguageIndex = aValue;
    LanguageChanged();
}

void TppProducer::SetVersion(const QString& aValue)
{
    FVersion = aValue;
}

// Maps the older device enumeration to a device type name. The enumerator's value indexes the name
// list, so the two orders must match.
void TppProducer::SetDevice(TppDeviceType aValue)
{
    FDevice = aValue;
    static const char* const Names[] = {"Printer", "Screen", "TextFile", "ArchiveFile"};
    const QString name = QLatin1String(Names[aValue]);
    if (FindDeviceClass(name) || GetComponentState().Contains(csLoading) || GetComponentState().Contains(csReading))
        FDeviceType = name;
}

void TppProducer::SetPrinterSetup(TppPrinterSetup* aValue)
{
    if (!aValue)
        return;
    // Compared before the assignment, since afterwards both sides would hold the same values and a
    // change of page would go unnoticed.
    const bool samePage = aValue->GetPageDef()->IsEqual(*FPrinterSetup->GetPageDef()) &&
                          aValue->GetOrientation() == FPrinterSetup->GetOrientation();
    FPrinterSetup->Assign(aValue);
    // While loading, the values are taken without announcing a change.
    if (GetComponentState().Contains(csLoading) || GetComponentState().Contains(csReading))
        return;
    if (samePage)
        PrinterSetupChanged();
    else
        PageDefChanged();
}

void TppProducer::SetPreviewFormSettings(TppPreviewFormSettings* aValue)
{
    if (aValue)
        FPreviewFormSettings->Assign(aValue);
}

void TppProducer::SetPDFSettings(TppPDFSettings* aValue)
{
    if (aValue)
        FPDFSettings->Assign(aValue);
}

// A new page definition is treated here like any other change of the printer setup.
void TppProducer::PageDefChanged()
{
    PrinterSetupChanged();
}

void TppProducer::PageDefChangeQuery(TppPageDef*, bool& aAllow)
{
    aAllow = true;
}

// ---------------------------------------------------------------------------
// Stored definition

void TppProducer::ReadLegacyDevice(TReader* aReader)
{
    // The identifier is consumed even if it matches none of the names below; the device type then
    // stays as it was and reading goes on with the next property.
    const QString ident = aReader->ReadIdent();
    if (ident == QLatin1String("dvScreen"))
        SetDevice(dvScreen);
    else if (ident == QLatin1String("dvPrinter"))
        SetDevice(dvPrinter);
    else if (ident == QLatin1String("dvFile"))
        SetDevice(dvFile);
    else if (ident == QLatin1String("dvArchive"))
        SetDevice(dvArchive);
}

void TppProducer::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    auto* ancestor = dynamic_cast<TppProducer*>(aFiler->GetAncestor());
    // Read but not written: there is no writer, and the false says there is nothing to store.
    // Older definitions can still be loaded this way.
    aFiler->DefineProperty(QStringLiteral("Device"), [this](TReader* r) { ReadLegacyDevice(r); }, nullptr, false);
    // The current version is written rather than FVersion, because a loaded definition has been
    // converted by the time it is saved. It is left out just when an ancestor already has the same
    // version.
    aFiler->DefineProperty(
        QStringLiteral("Version"),
        [this](TReader* r) {
            FVersion = r->ReadString();
            FVersionNo = ppVersionTextToNumber(FVersion);
        },
        [](TWriter* w) { w->WriteString(CurrentVersion); }, !ancestor || ancestor->GetVersion() != CurrentVersion);
}

// Brings a definition that has just been read up to the current version. The order matters: the
// version number is corrected, the flags and conversion follow from it, and then the version is
// set to the current one, so saving and loading again does not convert twice.
void TppProducer::Loaded()
{
    const QString beta = QStringLiteral("Beta Build");
    const qsizetype at = FVersion.indexOf(beta);
    if (FVersionNo >= CurrentVersionNo && at >= 0) {
        // Skips the marker and the one character after it. In "18.0 Beta Build 7" the marker
        // starts at 5 and is 10 long, so the character at 16 is tested: 7 is above 6 and gives
        // 3999, while a 6 would give 3998. Both are low enough to raise the conversion flag below.
        const qsizetype next = at + beta.size() + 1;
        const bool late = next < FVersion.size() && FVersion.at(next).isDigit() && FVersion.at(next) > u'6';
        FVersionNo = late ? 3999 : 3998;
    }
    if (FVersionNo <= 3999)
        FConvertedFromPre40 = true;
    if (FVersionNo < CurrentVersionNo) {
        Convert(FVersionNo);
        FConverted = true;
    }
    FVersion = CurrentVersion;
    FVersionNo = CurrentVersionNo;
    inherited::Loaded();
}

// Each test stands alone, so an old definition passes through several: version 4200 has its
// Spanish renamed and its text search switched off, version 5000 just the search. The printer
// setup judges the version for itself.
void TppProducer::Convert(int32_t aVersionNo)
{
    if (aVersionNo <= 4210 && FLanguageID == QLatin1String("Spanish(Spain)"))
        FLanguageID = QStringLiteral("Spanish(Mexico)");
    if (aVersionNo < 7010)
        FTextSearchSettings->SetEnabled(false);
    FPrinterSetup->Convert(aVersionNo);
}

// Copies another producer's definition. Fields are written directly instead of through the
// setters, so no reset, language loading or FPrinting test takes place. Settings objects are
// filled by Assign and stay the same objects, which keeps their link to this producer. A source
// that is no producer is ignored.
void TppProducer::Transfer(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppProducer*>(aSource);
    if (!source)
        return;
    FAllowPrintToArchive = source->FAllowPrintToArchive;
    FAllowPrintToFile = source->FAllowPrintToFile;
    FArchiveFileName = source->FArchiveFileName;
    FConverted = source->FConverted;
    FConvertedFromPre40 = source->FConvertedFromPre40;
    FDefaultFileDeviceType = source->FDefaultFileDeviceType;
    FDevice = source->FDevice;
    FDeviceType = source->FDeviceType;
    FIcon->Assign(source->FIcon.get());
    FLanguage = source->FLanguage;
    FLanguageIndex = source->FLanguageIndex;
    FLanguageID = source->FLanguageID;
    FModalCancelDialog = source->FModalCancelDialog;
    FModalPreview = source->FModalPreview;
    FOpenFile = source->FOpenFile;
    FShowCancelDialog = source->FShowCancelDialog;
    FShowPrintDialog = source->FShowPrintDialog;
    SetTag(source->GetTag());
    FTextFileName = source->FTextFileName;
    FTextFileType = source->FTextFileType;
    FVersion = source->FVersion;
    FVersionNo = source->FVersionNo;
    FPrinterSetup->Assign(source->FPrinterSetup.get());
    FTextSearchSettings->Assign(source->FTextSearchSettings.get());
    FBackgroundPrintSettings->Assign(source->FBackgroundPrintSettings.get());
    FEmailSettings->Assign(source->FEmailSettings.get());
    FPDFSettings->Assign(source->FPDFSettings.get());
    FRTFSettings->Assign(source->FRTFSettings.get());
    FXLSSettings->Assign(source->FXLSSettings.get());
    AfterPrint = source->AfterPrint;
    BeforePrint = source->BeforePrint;
    OnCancel = source->OnCancel;
    OnCancelDialogCreate = source->OnCancelDialogCreate;
    OnCancelDialogClose = source->OnCancelDialogClose;
    OnPageRequest = source->OnPageRequest;
    OnAssignPreviewFormSettings = source->OnAssignPreviewFormSettings;
    OnPreviewFormCreate = source->OnPreviewFormCreate;
    OnPreviewFormClose = source->OnPreviewFormClose;
    OnPrintDialogCreate = source->OnPrintDialogCreate;
    OnPrintDialogClose = source->OnPrintDialogClose;
    OnSaveText = source->OnSaveText;
    OnPrintingComplete = source->OnPrintingComplete;
    OnFileDeviceCreate = source->OnFileDeviceCreate;
    OnPrinterDeviceCreate = source->OnPrinterDeviceCreate;
    OnPrinterDeviceStateChange = source->OnPrinterDeviceStateChange;
}

// ---------------------------------------------------------------------------
// TraTppProducerRTTI

namespace {

// The last value of a row says whether the event has parameters. GetParams builds the lists for
// the two rows marked true, so marking another one needs a branch there as well.
const std::vector<TAdapterEvent>& ProducerEvents()
{
    static const std::vector<TAdapterEvent> events = {
        {"AfterPrint", ppevAfterPrint, false},
        {"BeforePrint", ppevBeforePrint, false},
        {"OnCancel", ppevCancel, false},
        {"OnCancelDialogCreate", ppevCancelDialogCreate, false},
        {"OnCancelDialogClose", ppevCancelDialogClose, false},
        {"OnAssignPreviewFormSettings", ppevAssignPreviewFormSettings, false},
        {"OnFileDeviceCreate", ppevFileDeviceCreate, false},
        {"OnPageRequest", ppevProducerPageRequest, false},
        {"OnPreviewFormCreate", ppevPreviewFormCreate, false},
        {"OnPreviewFormClose", ppevPreviewFormClose, false},
        {"OnPrintDialogCreate", ppevPrintDialogCreate, false},
        {"OnPrintDialogClose", ppevPrintDialogClose, false},
        {"OnPrinterDeviceCreate", ppevPrinterDeviceCreate, false},
        {"OnPrinterDeviceStateChange", ppevPrinterDeviceStateChange, true},
        {"OnSaveText", ppevSaveText, true},
        {"BeforeEmail", ppevBeforeEmail, false},
        {"AfterEmail", ppevAfterEmail, false},
    };
    return events;
}

// The table that ties a script's property names to the producer's getters and setters. Built once,
// at the first call; an empty setter in a row means that the script can read the value but not
// change it.
const std::vector<TAdapterName<TppProducer>>& ProducerNames()
{
    using P = TppProducer;
    // Wraps a getter and setter pair into the two functions a row needs, so the boolean properties
    // do not each repeat the conversion; the next helper does the same for strings.
    auto flag = [](bool (P::*aGet)() const, void (P::*aSet)(bool)) {
        return std::make_pair([aGet](P& p) { return TraValue((p.*aGet)()); },
                              [aSet](P& p, const TraValue& v) { (p.*aSet)(AsBool(v)); });
    };
    auto text = [](const QString& (P::*aGet)() const, void (P::*aSet)(const QString&)) {
        return std::make_pair([aGet](P& p) { return TraValue((p.*aGet)()); },
                              [aSet](P& p, const TraValue& v) { (p.*aSet)(v.AsString()); });
    };
    static const auto archive = flag(&P::GetAllowPrintToArchive, &P::SetAllowPrintToArchive);
    static const auto file = flag(&P::GetAllowPrintToFile, &P::SetAllowPrintToFile);
    static const auto processMessages = flag(&P::GetEnableProcessMessages, &P::SetEnableProcessMessages);
    static const auto modalCancel = flag(&P::GetModalCancelDialog, &P::SetModalCancelDialog);
    static const auto modalPreview = flag(&P::GetModalPreview, &P::SetModalPreview);
    static const auto savePrinterSetup = flag(&P::GetSavePrinterSetup, &P::SetSavePrinterSetup);
    static const auto autoSearch = flag(&P::GetShowAutoSearchDialog, &P::SetShowAutoSearchDialog);
    static const auto cancelDialog = flag(&P::GetShowCancelDialog, &P::SetShowCancelDialog);
    static const auto printDialog = flag(&P::GetShowPrintDialog, &P::SetShowPrintDialog);
    static const auto archiveName = text(&P::GetArchiveFileName, &P::SetArchiveFileName);
    static const auto deviceType = text(&P::GetDeviceType, &P::SetDeviceType);
    static const auto textName = text(&P::GetTextFileName, &P::SetTextFileName);
    static const std::vector<TAdapterName<P>> names = {
        {"AllowPrintToArchive", daBoolean, nullptr, nullptr, archive.first, archive.second},
        {"AllowPrintToFile", daBoolean, nullptr, nullptr, file.first, file.second},
        {"EnableProcessMessages", daBoolean, nullptr, nullptr, processMessages.first, processMessages.second},
        {"ModalCancelDialog", daBoolean, nullptr, nullptr, modalCancel.first, modalCancel.second},
        {"ModalPreview", daBoolean, nullptr, nullptr, modalPreview.first, modalPreview.second},
        {"SavePrinterSetup", daBoolean, nullptr, nullptr, savePrinterSetup.first, savePrinterSetup.second},
        {"ShowAutoSearchDialog", daBoolean, nullptr, nullptr, autoSearch.first, autoSearch.second},
        {"ShowCancelDialog", daBoolean, nullptr, nullptr, cancelDialog.first, cancelDialog.second},
        {"ShowPrintDialog", daBoolean, nullptr, nullptr, printDialog.first, printDialog.second},
        {"ArchiveFileName", daString, nullptr, nullptr, archiveName.first, archiveName.second},
        {"DeviceType", daString, nullptr, nullptr, deviceType.first, deviceType.second},
        {"TextFileName", daString, nullptr, nullptr, textName.first, textName.second},
        {"Converted", daBoolean, nullptr, nullptr, [](P& p) { return TraValue(p.GetConverted()); }, {}},
        {"ConvertedFromPre40", daBoolean, nullptr, nullptr, [](P& p) { return TraValue(p.GetConvertedFromPre40()); },
         {}},
        {"Printing", daBoolean, nullptr, nullptr, [](P& p) { return TraValue(p.GetPrinting()); }, {}},
        {"Producing", daBoolean, nullptr, nullptr, [](P& p) { return TraValue(p.GetProducing()); }, {}},
        {"CurrentPage", daInteger, nullptr, nullptr, [](P& p) { return TraValue(p.GetCurrentPage()); },
         [](P& p, const TraValue& v) { p.SetCurrentPage(static_cast<int32_t>(v.AsOrdinal())); }},
        {"LanguageIndex", daInteger, nullptr, nullptr, [](P& p) { return TraValue(p.GetLanguageIndex()); },
         [](P& p, const TraValue& v) { p.SetLanguageIndex(static_cast<int32_t>(v.AsOrdinal())); }},
        {"Version", daString, nullptr, nullptr, [](P& p) { return TraValue(p.GetVersion()); }, {}},
        {"VersionNo", daInteger, nullptr, nullptr, [](P& p) { return TraValue(p.GetVersionNo()); }, {}},
        {"Language", daEnum, "TppLanguageType", nullptr, [](P& p) { return TraValue(p.GetLanguage()); },
         [](P& p, const TraValue& v) { p.SetLanguage(static_cast<TppLanguageType>(v.AsOrdinal())); }},
        {"TextFileType", daEnum, "TppFileType", nullptr, [](P& p) { return TraValue(p.GetTextFileType()); },
         [](P& p, const TraValue& v) { p.SetTextFileType(static_cast<TppFileType>(v.AsOrdinal())); }},
        {"Printer", daClass, nullptr, &TObject::ClassInfo, [](P& p) { return TraValue(p.GetPrinter()); }, {}},
        {"PrinterSetup", daClass, nullptr, &TppPrinterSetup::ClassInfo,
         [](P& p) { return TraValue(p.GetPrinterSetup()); },
         [](P& p, const TraValue& v) { p.SetPrinterSetup(dynamic_cast<TppPrinterSetup*>(v.AsObject())); }},
        {"Publisher", daClass, nullptr, &TppPublisher::ClassInfo, [](P& p) { return TraValue(p.GetPublisher()); }, {}},
        {"FileDevice", daClass, nullptr, &TppDevice::ClassInfo, [](P& p) { return TraValue(p.GetFileDevice()); }, {}},
        {"PrinterDevice", daClass, nullptr, &TppDevice::ClassInfo,
         [](P& p) { return TraValue(p.GetPrinterDevice()); }, {}},
        {"TextSearchSettings", daClass, nullptr, &TppTextSearchSettings::ClassInfo,
         [](P& p) { return TraValue(p.GetTextSearchSettings()); }, {}},
        {"PreviewFormSettings", daClass, nullptr, &TppPreviewFormSettings::ClassInfo,
         [](P& p) { return TraValue(p.GetPreviewFormSettings()); },
         [](P& p, const TraValue& v) { p.SetPreviewFormSettings(dynamic_cast<TppPreviewFormSettings*>(v.AsObject())); }},
        {"Icon", daClass, nullptr, &TIcon::ClassInfo, [](P& p) { return TraValue(p.GetIcon()); },
         [](P& p, const TraValue& v) { p.SetIcon(dynamic_cast<TIcon*>(v.AsObject())); }},
        {"CancelDialog", daClass, nullptr, &TppCustomCancelDialog::ClassInfo,
         [](P& p) { return TraValue(p.GetCancelDialog()); }, {}},
        {"PreviewForm", daClass, nullptr, &TppCustomPreviewer::ClassInfo,
         [](P& p) { return TraValue(p.GetPreviewForm()); }, {}},
        {"PrintDialog", daClass, nullptr, &TppCustomPrintDialog::ClassInfo,
         [](P& p) { return TraValue(p.GetPrintDialog()); }, {}},
    };
    // In the rows that take an object, the cast yields null for an object of the wrong class.
    // SetPrinterSetup and SetPreviewFormSettings ignore null, while SetIcon clears the icon.
    return names;
}

} // namespace

VELMIRA_CLASS_INFO(TraTppProducerRTTI, table) {}

// Hands both tables to the base class, which does the lookups by name; this class adds what the
// tables cannot express, namely methods and event parameters.
TraTppProducerRTTI::TraTppProducerRTTI() : TraNamedRTTI(ProducerNames(), ProducerEvents()) {}

void TraTppProducerRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    // Printer is missing from the published properties in the class table, so it is added to the
    // list by hand.
    aPropList.AddProp(QStringLiteral("Printer"));
}

TClass TraTppProducerRTTI::RefClass() const
{
    return TppProducer::ClassInfo();
}

namespace {

// The producer's methods a script calls by name, none with parameters.
const std::vector<std::pair<const char*, void (TppProducer::*)()>>& ProducerMethods()
{
    // A further method without parameters needs just a row here, since GetPropRec and CallMethod
    // both search this list.
    static const std::vector<std::pair<const char*, void (TppProducer::*)()>> methods = {
        {"Cancel", &TppProducer::Cancel},
        {"SendMail", &TppProducer::SendMail},
    };
    return methods;
}

// The result points into the static list, so it stays valid and the caller does not free it; null
// means no such method.
const std::pair<const char*, void (TppProducer::*)()>* FindProducerMethod(const QString& aName)
{
    for (const auto& method : ProducerMethods())
        if (ppSameText(aName, QLatin1String(method.first)))
            return &method;
    return nullptr;
}

} // namespace

// Methods are looked up before the property table, so a method name would hide a property of the
// same name.
bool TraTppProducerRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    if (const auto* method = FindProducerMethod(aPropName)) {
        aPropRec = MethodToRec(QLatin1String(method->first), false);
        return true;
    }
    return TraNamedRTTI::GetPropRec(aClass, aPropName, aPropRec);
}

std::unique_ptr<TraParamList> TraTppProducerRTTI::GetParams(const QString& aMethodName) const
{
    const TAdapterEvent* event = FindEvent(ProducerEvents(), aMethodName);
    // An event without parameters, or a name that is no event of the producer, is left to the base
    // class.
    if (!event || !event->WithParams)
        return inherited::GetParams(aMethodName);
    auto params = std::make_unique<TraParamList>();
    // The text parameter is declared as in DoOnSaveText, so that a script handler is described the
    // same list it will be sent. The other branch serves the device state event, the one other row
    // with parameters.
    if (event->EventID == ppevSaveText)
        params->AddParam(QStringLiteral("Text"), daString, true);
    else
        params->AddParam(QStringLiteral("DeviceState"), daEnum, false, false, QStringLiteral("TppDeviceStateType"));
    return params;
}

bool TraTppProducerRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                                    TraParamList* aParams) const
{
    auto* producer = dynamic_cast<TppProducer*>(aObject);
    const auto* method = FindProducerMethod(aMethodName);
    // Both must fit: an object of another class or an unknown name goes to the base class. The
    // listed methods take no arguments and return nothing, so aGet and aParams are not used for
    // them.
    if (!producer || !method)
        return inherited::CallMethod(aObject, aMethodName, aGet, aParams);
    (producer->*method->second)();
    return true;
}

// Registers the classes, the preview settings and the adapter. The work sits in the initializer of
// a local static, so it runs once however often this is called, and a second thread waits until
// the first has finished.
void RegisterProducerClasses()
{
    static const bool registered = [] {
        // The library's language modules: "vyPrint.dft" beside the program
        // replaces the built-in texts at once, and every other language
        // finds its "vyPrint.<ext>".
        TppResourceManager::RegisterFileName(QStringLiteral("vyPrint"));
        RegisterClasses({TppProducer::ClassInfo(), TppPrinterSetup::ClassInfo()});
        ppRegisterPreviewFormSettings();
        RegisterRTTIClass(RTTIClass<TraTppProducerRTTI>());
        return true;
    }();
    (void)registered;
}
