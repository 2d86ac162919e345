#pragma once
// The report e-mailer a producer owns: it prints each added report to the
// file device its settings name, into a folder of this process's own, and
// hands the files as one message to the registered mail sender, through the
// compose dialog when the settings ask for it.

#include "report/foundation/ppProd.h"

#include <QString>

#include <memory>
#include <vector>

class TppCommunicator;
class TppDevice;
class TppEmailMessage;
class TppEmailSettings;
class TppSMTPCustom;
class TppStreamAttachment;
class TraParamList;
class TStringList;

class TppEmail : public TObject, public IppReportEmailer {
    VELMIRA_CLASS(TppEmail, TObject)

public:
    TppEmail();
    ~TppEmail() override;

    void AddReport(TppProducer* aReport) override;
    // Sends the added reports as one message and forgets them, whatever
    // happens. EEmailError without a report, for a report with e-mail or
    // new-file groups, without a registered sender, or when the sender
    // refuses (with its text; a user's abort is no error).
    void Send() override;
    // A sender of the registered class in place of one of another class.
    void RefreshSMTPClass();

    TppEmailMessage* GetEmailMessage() const { return FEmailMessage.get(); }
    TppEmailSettings* GetEmailSettings() const { return FEmailSettings.get(); }
    TppSMTPCustom* GetSMTP() const { return FSMTP.get(); }

    // The attachment's name for a report's settings and its file device:
    // the document name when empty, the private folder in front of a bare
    // name, and the device's extension in place of the name's own.
    static QString AttachmentFileName(TppProducer* aReport, const QString& aFileName, const QString& aDefaultExt,
                                      bool aStreamAttachments);

private:
    void SendThroughDialog();
    void ExportAndSend();
    void PrintReport(TppProducer* aReport);
    void DeviceCreated(TObject* aSender);
    void PrepareAttachment(TppDevice* aDevice);
    void AddAttachment(const QString& aFileName, bool aDeleteFile);
    void Deliver();
    void CleanUp();

    std::unique_ptr<TppCommunicator> FListener;
    std::unique_ptr<TppEmailMessage> FEmailMessage;
    std::unique_ptr<TppEmailSettings> FEmailSettings;
    std::unique_ptr<TStringList> FFileList;
    std::vector<std::unique_ptr<TppStreamAttachment>> FStreamAttachments;
    TppProducer* FReport = nullptr;
    std::vector<TppProducer*> FReports;
    std::unique_ptr<TppSMTPCustom> FSMTP;
};

// Registers the e-mailer as the producers' and the MAPI sender as the mail
// plug-in.
void RegisterEmail();
