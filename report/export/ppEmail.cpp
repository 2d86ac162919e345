/*
 * Exports the added reports as attachments of one e-mail message and sends it. Send copies the
 * first report's settings, passes them through the compose dialog if asked, then prints the
 * reports one after another and delivers the message. The attachment is not made by the print call
 * itself: a listener hears the report create its file device and, at that moment, names the output
 * and adds it to the message. FReport tells the listener which report is current, so it must be
 * set before printing starts. The message, stream attachments and list of files to delete last for
 * one send.
 */
#include "report/export/ppEmail.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/Forms.h"
#include "report/export/ppImageDevice.h"
#include "report/export/ppMimeMessage.h"
#include "report/export/ppSMTPMapi.h"
#include "report/foundation/ppComm.h"
#include "report/foundation/ppEmailSettings.h"
#include "report/foundation/ppFileDevice.h"
#include "report/foundation/ppFileUtils.h"
#include "report/foundation/ppForms.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppSMTPCustom.h"
#include "report/foundation/ppTypes.h"
#include "report/foundation/ppUtils.h"

#include <QDir>
#include <QFile>

#include <mutex>

VELMIRA_CLASS_INFO(TppEmail, table) { Q_UNUSED(table); }

namespace {

// Deliver compares the service's error text with this exactly; a match means the user cancelled,
// which is not raised as an error.
const QString UserAbort = QStringLiteral("User Abort");

// What the e-mailer changes on a report for its print, put back on every
// path; the screen devices listening to the report are off meanwhile, so
// the export does not redraw the preview.
class TReportPrintState {
public:
    // The initialisers read the report's current values before the body overwrites them.
    TReportPrintState(TppProducer& aReport, const TppEmailSettings& aSettings)
        : FReport(aReport), FShowPrintDialog(aReport.GetShowPrintDialog()),
          FShowCancelDialog(aReport.GetShowCancelDialog()), FShowAutoSearchDialog(aReport.GetShowAutoSearchDialog()),
          FDeviceType(aReport.GetDeviceType()), FDefaultFileDeviceType(aReport.GetDefaultFileDeviceType()),
          FTextFileName(aReport.GetTextFileName()),
          FBackgroundPrint(aReport.GetBackgroundPrintSettings()->GetActive())
    {
        aReport.SetShowPrintDialog(false);
        aReport.SetShowCancelDialog(aSettings.GetShowCancelDialog());
        aReport.SetShowAutoSearchDialog(false);
        aReport.SetDeviceType(aSettings.GetReportFormat());
        aReport.GetBackgroundPrintSettings()->SetActive(false);
        TppPublisher* publisher = aReport.GetPublisher();
        for (int32_t i = 0; i < publisher->GetDeviceCount(); ++i) {
            TppDevice* device = publisher->GetDevice(i);
            const QString name = device->ClassName();
            if (ppSameText(name, ppScreenDeviceClassName) || ppSameText(name, ppScrollableScreenDeviceClassName))
                FScreenDevices.push_back(device);
        }
        // Detaching waits until the search is finished, so it cannot disturb the index walk over
        // the publisher's devices.
        for (TppDevice* device : FScreenDevices)
            device->SetPublisher(nullptr);
    }

    ~TReportPrintState()
    {
        // The constructor leaves the text file name alone; it is saved and restored because the
        // print may change it.
        FReport.SetTextFileName(FTextFileName);
        FReport.SetDeviceType(FDeviceType);
        FReport.SetDefaultFileDeviceType(FDefaultFileDeviceType);
        FReport.SetShowPrintDialog(FShowPrintDialog);
        FReport.SetShowCancelDialog(FShowCancelDialog);
        FReport.SetShowAutoSearchDialog(FShowAutoSearchDialog);
        FReport.GetBackgroundPrintSettings()->SetActive(FBackgroundPrint);
        // The screen devices return last, once the report has its former settings back.
        for (TppDevice* device : FScreenDevices)
            device->SetPublisher(FReport.GetPublisher());
    }

    // A copy would restore the settings and reattach the devices a second time.
    TReportPrintState(const TReportPrintState&) = delete;
    TReportPrintState& operator=(const TReportPrintState&) = delete;

private:
    TppProducer& FReport;
    bool FShowPrintDialog;
    bool FShowCancelDialog;
    bool FShowAutoSearchDialog;
    QString FDeviceType;
    QString FDefaultFileDeviceType;
    QString FTextFileName;
    bool FBackgroundPrint;
    std::vector<TppDevice*> FScreenDevices;
};

// The extension of the name's last part; a bare "." counts as none.
qsizetype ExtensionStart(const QString& aFileName)
{
    // Without a separator lastIndexOf gives -1, so the name starts at 0. In "out.d/sales" the name
    // starts at 6 and the last dot is at 3, so there is no extension; "sales.pdf" gives 5.
    const qsizetype nameStart = std::max(aFileName.lastIndexOf(u'/'), aFileName.lastIndexOf(u'\\')) + 1;
    const qsizetype dot = aFileName.lastIndexOf(u'.');
    return dot >= nameStart && dot < aFileName.size() - 1 ? dot : -1;
}

}  // namespace

// FSMTP stays null if no service can be created; Send tries again and raises an error if there is
// still none.
TppEmail::TppEmail()
    : FListener(std::make_unique<TppCommunicator>(nullptr)), FEmailSettings(std::make_unique<TppEmailSettings>()),
      FFileList(std::make_unique<TStringList>()), FSMTP(TppSMTPPlugIn::CreateInstance())
{
    FListener->SetEventNotifies(TppEvents{static_cast<uint8_t>(ppevFileDeviceCreate)});
    FListener->OnEventNotify = [this](TObject*, TppCommunicator* aCommunicator, int32_t aEventID, TraParamList*) {
        // The event counts only when it comes from the report being printed; other senders are
        // ignored.
        if (aEventID == ppevFileDeviceCreate && aCommunicator == FReport)
            DeviceCreated(aCommunicator);
    };
}

TppEmail::~TppEmail() = default;

// Only the pointer is kept, so the report must not be null and must outlive the next Send. A
// report added twice is exported twice.
void TppEmail::AddReport(TppProducer* aReport) { FReports.push_back(aReport); }

void TppEmail::RefreshSMTPClass()
{
    // The service object is kept between sends and replaced only when another class has been
    // registered since.
    if (!FSMTP || FSMTP->ClassType() != TppSMTPPlugIn::GetRegisteredClass())
        FSMTP = TppSMTPPlugIn::CreateInstance();
}

void TppEmail::Send()
{
    // Each send consumes the reports added for it, however it ends.
    struct TForget {
        TppEmail& Email;
        ~TForget()
        {
            Email.FReports.clear();
            Email.FReport = nullptr;
        }
    } forget{*this};
    RefreshSMTPClass();
    if (FReports.empty())
        throw EEmailError(QStringLiteral("Report Not Found"));
    if (!FSMTP)
        throw EEmailError(QStringLiteral("Nenhum serviço de envio de e-mail está registrado."));
    FReport = FReports.front();
    // The first report's settings supply the connection and the export format for the whole
    // message, later reports included.
    FEmailSettings->Assign(FReport->GetEmailSettings());
    if (FEmailSettings->GetShowEmailDialog())
        SendThroughDialog();
    else
        ExportAndSend();
}

void TppEmail::SendThroughDialog()
{
    std::unique_ptr<TppCustomEmailDialog> dialog(dynamic_cast<TppCustomEmailDialog*>(
        ppCreateRegisteredForm(TppCustomEmailDialog::ClassInfo(), nullptr, "TppEmail.Send")));
    // A failure here propagates once: running again on the emptied settings
    // would only send an empty message.
    struct TClear {
        TppEmailSettings& Settings;
        ~TClear() { Settings.Clear(); }
    } clear{*FEmailSettings};
    FEmailSettings->SetLoginRequired(FSMTP->GetLoginRequired());
    if (FEmailSettings->GetFileName().isEmpty())
        FEmailSettings->SetFileName(FReport->GetPrinterSetup()->GetDocumentName());
    dialog->SetEmailSettings(FEmailSettings.get());
    // Cancelling ends the send quietly: nothing has been exported yet and no error is raised.
    if (dialog->ShowModal() != mrOk)
        return;
    FEmailSettings->Assign(dialog->GetEmailSettings());
    ExportAndSend();
}

void TppEmail::ExportAndSend()
{
    FSMTP->SetHost(FEmailSettings->GetHostAddress());
    FSMTP->SetUserID(FEmailSettings->GetUserName());
    FSMTP->SetPassword(FEmailSettings->GetPassword());
    FSMTP->SetPreviewEmail(FEmailSettings->GetPreviewInEmailClient());
    FSMTP->SetOAuth2(FEmailSettings->GetOAuth2());
    FSMTP->SetPort(FEmailSettings->GetPort());
    // The message must exist before the reports print, because their attachments are added to it
    // during printing.
    FEmailMessage = std::make_unique<TppEmailMessage>();
    FEmailMessage->AssignSettingsToMessage(FEmailSettings.get());
    // The compose dialog already put the signature under the body.
    if (!FEmailSettings->GetShowEmailDialog())
        FEmailMessage->AddSignatureToBody();
    // The current folder belongs to the whole process, so it is put back on both ways out in case
    // exporting or sending moves it.
    const QString workingFolder = QDir::currentPath();
    try {
        // The loop runs over a copy, so an AddReport call made while a report prints cannot
        // invalidate it; such a report is not part of this send.
        for (TppProducer* report : std::vector<TppProducer*>(FReports))
            PrintReport(report);
        Deliver();
    } catch (...) {
        // Needed here because an export failure never reaches the Disconnect in Deliver.
        FSMTP->Disconnect();
        QDir::setCurrent(workingFolder);
        CleanUp();
        throw;
    }
    QDir::setCurrent(workingFolder);
    CleanUp();
}

void TppEmail::PrintReport(TppProducer* aReport)
{
    FReport = aReport;
    aReport->AddEventNotify(FListener.get());
    struct TDetach {
        TppProducer& Report;
        TppCommunicator& Listener;
        ~TDetach() { Report.RemoveEventNotify(&Listener); }
    } detach{*aReport, *FListener};
    // Grouped reports are refused before any report setting is changed; the detach guard already
    // covers this exit.
    if (aReport->HasEmailGroups() || aReport->HasNewFileGroups())
        throw EEmailError(QStringLiteral("Cannot email groups with TppEmail object"));
    // Declared after the detach guard and so destroyed before it: the settings are restored first,
    // then the listener is removed.
    const TReportPrintState state(*aReport, *FEmailSettings);
    // Checked before printing, so a format without a device class raises an error instead of
    // starting a job.
    if (!FindDeviceClass(FEmailSettings->GetReportFormat()))
        throw EPrintError(QStringLiteral("No file device found for ReportFormat, ") + FEmailSettings->GetReportFormat());
    // A report made before (the preview's) is sent as it was made.
    if (aReport->GetInitialized())
        aReport->PrintWithSameParameters();
    else
        aReport->Print();
}

void TppEmail::DeviceCreated(TObject*)
{
    if (TppDevice* device = FReport->GetFileDevice())
        PrepareAttachment(device);
}

// Builds the final name for an attachment. With extension "pdf", "report.txt" becomes "report.pdf"
// in the private temporary folder, or just "report.pdf" when streamed. A name that already has a
// folder keeps it: "out.d/sales" becomes "out.d/sales.pdf".
QString TppEmail::AttachmentFileName(TppProducer* aReport, const QString& aFileName, const QString& aDefaultExt,
                                     bool aStreamAttachments)
{
    QString name = aFileName;
    if (name.isEmpty()) {
        name = aReport->GetPrinterSetup()->GetDocumentName();
        // The document name is validated before the separator test below, which decides whether
        // the temporary folder is put in front.
        if (!TppFileUtils::IsValidFileName(name, false))
            name = TppFileUtils::ValidateFileName(name, false);
    }
    if (!name.contains(u'\\') && !name.contains(u'/') && !aStreamAttachments)
        name.prepend(GetPrivateTempPath());
    if (!TppFileUtils::IsValidFileName(name, true))
        name = TppFileUtils::ValidateFileName(name, true);
    // Only the final extension changes: a dot in a folder's name is no
    // extension of the file.
    const QString wanted = u'.' + aDefaultExt;
    const qsizetype extension = ExtensionStart(name);
    if (extension < 0)
        name += wanted;
    else if (name.mid(extension) != wanted)
        name = name.left(extension) + wanted;
    return name;
}

void TppEmail::PrepareAttachment(TppDevice* aDevice)
{
    auto* fileDevice = dynamic_cast<TppFileDevice*>(aDevice);
    if (!fileDevice)
        return;
    // The first report follows the e-mailer's settings, which the compose
    // dialog may have changed; the others their own.
    TppEmailSettings* settings =
        FReport == FReports.front() ? FEmailSettings.get() : FReport->GetEmailSettings();
    const bool streamed = settings->GetStreamAttachments();
    const QString name = AttachmentFileName(FReport, settings->GetFileName(), fileDevice->DefaultExt(), streamed);
    settings->SetFileName(name);
    // For the first report the settings above are the e-mailer's copy, so the final name is
    // written to the report's own settings as well.
    FReport->GetEmailSettings()->SetFileName(name);
    if (streamed) {
        // A streamed export needs its output stream at this point, since the attachment is built
        // around it.
        if (!fileDevice->GetOutputStream())
            throw Exception(QStringLiteral("OutputStream is nil"));
        FStreamAttachments.push_back(std::make_unique<TppStreamAttachment>(fileDevice->GetOutputStream()));
        // The message refers to the attachment object by raw pointer; FStreamAttachments owns it
        // and must keep it until the message is gone.
        FEmailMessage->GetAttachments()->AddObject(name, FStreamAttachments.back().get());
        return;
    }
    fileDevice->SetFileName(name);
    const bool deleteFile = settings->GetDeleteFile();
    if (auto* imageDevice = dynamic_cast<TppImageDevice*>(fileDevice)) {
        // An image export is attached file by file as the device reports each saved image, not
        // under the single name above. The delete flag is captured by value because the callback
        // runs after this method has returned.
        imageDevice->OnSaveImage = [this, deleteFile](TObject*, const QString& aFileName) {
            AddAttachment(aFileName, deleteFile);
        };
        return;
    }
    AddAttachment(name, deleteFile);
}

void TppEmail::AddAttachment(const QString& aFileName, bool aDeleteFile)
{
    FEmailMessage->GetAttachments()->Add(aFileName);
    if (aDeleteFile)
        FFileList->Add(aFileName);
}

// Has three outcomes: a sent message deletes the listed files, a user abort returns quietly and
// keeps them, and any other failure raises the service's error text.
void TppEmail::Deliver()
{
    const bool sent = FSMTP->SendMail(FEmailMessage.get());
    // The connection is closed before the result is judged, so the error text has to survive
    // Disconnect.
    FSMTP->Disconnect();
    if (!sent && FSMTP->GetEmailError() != UserAbort)
        throw EEmailError(FSMTP->GetEmailError());
    // A file that did not go stays for another try.
    if (!sent)
        return;
    for (int32_t i = 0; i < FFileList->GetCount(); ++i)
        QFile::remove(FFileList->GetStrings(i));
}

void TppEmail::CleanUp()
{
    // The message goes first, as it still points to the stream attachments freed next. Clearing
    // the file list only forgets the names and deletes no file.
    FEmailMessage.reset();
    FStreamAttachments.clear();
    FFileList->Clear();
}

void RegisterEmail()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The service is registered before the factory because the TppEmail constructor already
        // asks for a service instance.
        RegisterSMTPMapi();
        TppProducer::SetEmailerFactory([] { return std::make_unique<TppEmail>(); });
    });
}
