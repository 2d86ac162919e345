#pragma once
// TppProducer, the base of every report: it owns the output settings (device
// type, dialogs, file names, language, export settings, printer setup), the
// publisher, and the print road that turns Print into a job on the preview,
// the printer or a file. Each step of the road is announced as a numbered
// event to the producer's listeners, right after the method-pointer event of
// the same name.
//
// Forms come from the form registry; a missing registration raises
// EFolioforgeError. The background-print manager is reached through a slot
// its unit installs at start-up.

#include "report/foundation/ppRTTINames.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPreviewFormSettings.h"
#include "report/foundation/ppRelatv.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class Exception;
class TForm;
class TIcon;
class TppCustomNoDataDialog;
class TppProducer;
class TppCustomPreviewer;
class TppCustomPrintDialog;
class TppEmailSettings;
class TppPageDef;
class TppPDFSettings;
class TppPrinter;
class TppPrinterSetup;

using TppSaveTextEvent = std::function<void(TObject* Sender, QString& Text)>;
using TppDeviceStateChangeEvent = std::function<void(TObject* Sender, TppDeviceStateType aDeviceState)>;
// Hands a job to the background-print manager.
using TppBackgroundPrintProc = std::function<void(TComponent* aProducer, TppPageRequest* aPageRequest,
                                                  const QString& aDeviceType, const QString& aTextFileName,
                                                  const QString& aArchiveFileName)>;

// Sends reports by e-mail; the export library installs its e-mailer's maker
// at start-up, since it lives above this library.
class IppReportEmailer {
public:
    virtual ~IppReportEmailer() = default;
    virtual void AddReport(TppProducer* aReport) = 0;
    virtual void Send() = 0;
};
using TppEmailerFactory = std::function<std::unique_ptr<IppReportEmailer>()>;

class TppProducer : public TppRelative, public IppOpenFileSwitch {
    VELMIRA_CLASS(TppProducer, TppRelative)

public:
    explicit TppProducer(TComponent* aOwner);
    ~TppProducer() override;
    void BeforeDestruction() override;

    // ---- The print road
    virtual void Print();
    // Prints on the current device type with the parameters of the pages
    // already made: a report asks for none again.
    virtual void PrintWithSameParameters();
    virtual void PrintToDevices();
    virtual void StartJob();
    virtual void Publish();
    virtual void EndJob();
    virtual void Cancel();
    virtual void Reset();
    // Cancels the publisher's job; reports stop their engine and raise.
    virtual void RaiseException(Exception& aException);
    virtual void RequestPage(TObject* Sender, TObject* aPageRequest);
    virtual void PrintInBackground();
    // Unless a job runs: BeforeEmail, the report sent through the e-mailer,
    // AfterEmail. EEmailError when no e-mailer is installed.
    virtual void SendMail();
    virtual void PrintInBackground(TppPageRequest* aPageRequest, const QString& aDeviceType,
                                   const QString& aTextFileName, const QString& aArchiveFileName);
    virtual void ProcessMessages();
    virtual bool DisplayAutoSearchDialog() { return false; }
    virtual std::unique_ptr<TppCustomPrintDialog> CreatePrintDialog();
    TppCustomNoDataDialog* CreateNoDataDialog();
    // The device class registered under DeviceType; none when unregistered.
    TClass DeviceClass() const;
    void ResetDevices();
    // Binds OnSaveText to the owner's published method of that name.
    void AssignOnSave(const QString& aName);

    // ---- Hooks of the reports
    virtual void Transfer(TPersistent* aSource) override;
    virtual void SaveText(QString& aText);
    virtual bool HasEmailGroups() { return false; }
    virtual bool HasNewFileGroups() { return false; }
    virtual bool PrintingToNonScreenDevice();
    virtual void LanguageChanged() {}
    virtual void PrinterSetupChanged() {}
    virtual void PageDefChanged();
    virtual void PageDefChangeQuery(TppPageDef* aPageDef, bool& aAllow);
    virtual void Convert(int32_t aVersionNo);
    virtual void ViewerPageChanged(int32_t) {}

    // ---- Events
    virtual void DoOnAfterEmail();
    virtual void DoOnAfterPrint();
    virtual void DoOnBeforeEmail();
    virtual void DoOnBeforePrint();
    virtual void DoOnCancel();
    virtual void DoOnCancelDialogCreate();
    virtual void DoOnCancelDialogClose();
    virtual void DoOnDeviceCreate(TppDevice* aDevice);
    virtual void DoOnFileDeviceCreate(TppDevice* aDevice);
    virtual void DoOnPrinterDeviceCreate(TppDevice* aDevice);
    virtual void DoOnPageRequest(TObject* aPageRequest);
    virtual void DoOnAssignPreviewFormSettings();
    virtual void DoOnPreviewFormCreate();
    virtual void DoOnPreviewFormClose();
    virtual void DoOnPrintDialogCreate();
    virtual void DoOnPrintDialogClose();
    virtual void DoOnPrintingComplete();
    virtual void DoOnSaveText(QString& aText);

    void Loaded() override;
    void DefineProperties(TFiler* aFiler) override;
    void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams) override;

    // ---- Settings
    const QString& GetDeviceType() const { return FDeviceType; }
    virtual void SetDeviceType(const QString& aValue);
    const QString& GetDefaultFileDeviceType() const { return FDefaultFileDeviceType; }
    virtual void SetDefaultFileDeviceType(const QString& aValue);
    bool GetShowPrintDialog() const { return FShowPrintDialog; }
    void SetShowPrintDialog(bool aValue);
    bool GetShowCancelDialog() const { return FShowCancelDialog; }
    void SetShowCancelDialog(bool aValue);
    bool GetModalCancelDialog() const { return FModalCancelDialog; }
    void SetModalCancelDialog(bool aValue);
    bool GetModalPreview() const { return FModalPreview; }
    void SetModalPreview(bool aValue);
    const QString& GetTextFileName() const { return FTextFileName; }
    void SetTextFileName(const QString& aValue);
    TppFileType GetTextFileType() const { return FTextFileType; }
    void SetTextFileType(TppFileType aValue);
    const QString& GetArchiveFileName() const { return FArchiveFileName; }
    void SetArchiveFileName(const QString& aValue);
    bool GetAllowPrintToArchive() const { return FAllowPrintToArchive; }
    void SetAllowPrintToArchive(bool aValue);
    bool GetAllowPrintToFile() const { return FAllowPrintToFile; }
    void SetAllowPrintToFile(bool aValue);
    bool GetOpenFile() const override { return FOpenFile; }
    void SetOpenFile(bool aValue) override { FOpenFile = aValue; }
    bool GetSavePrinterSetup() const { return FSavePrinterSetup; }
    void SetSavePrinterSetup(bool aValue) { FSavePrinterSetup = aValue; }
    bool GetShowAutoSearchDialog() const { return FShowAutoSearchDialog; }
    void SetShowAutoSearchDialog(bool aValue) { FShowAutoSearchDialog = aValue; }
    bool GetEnableProcessMessages() const { return FEnableProcessMessages; }
    virtual void SetEnableProcessMessages(bool aValue) { FEnableProcessMessages = aValue; }
    TppLanguageType GetLanguage() const { return FLanguage; }
    // Sets LanguageID to the language's name; ignored while printing.
    void SetLanguage(TppLanguageType aValue);
    const QString& GetLanguageID() const { return FLanguageID; }
    // Switches the library's texts to a language of the language table. One
    // whose texts cannot be loaded leaves the identifier as it was, except
    // while the producer is read from a stream: the program's own texts are
    // used then and the stored name is kept.
    virtual void SetLanguageID(const QString& aValue);
    // Given to every dialog and the preview when not empty.
    TIcon* GetIcon() const { return FIcon.get(); }
    // Copies the icon; ignored while printing.
    void SetIcon(TIcon* aValue);
    int32_t GetLanguageIndex() const { return FLanguageIndex; }
    void SetLanguageIndex(int32_t aValue);
    int32_t GetCurrentPage() const { return FCurrentPage; }
    void SetCurrentPage(int32_t aValue) { FCurrentPage = aValue; }
    // The stored definition's version: "18.0" is 18000.
    const QString& GetVersion() const { return FVersion; }
    void SetVersion(const QString& aValue);
    int32_t GetVersionNo() const { return FVersionNo; }
    bool GetConverted() const { return FConverted; }
    bool GetConvertedFromPre40() const { return FConvertedFromPre40; }
    TppDeviceType GetDevice() const { return FDevice; }
    void SetDevice(TppDeviceType aValue);

    TppPrinterSetup* GetPrinterSetup() const { return FPrinterSetup.get(); }
    // Copies the setup; outside loading PrinterSetupChanged, or
    // PageDefChanged when the paper or orientation changed.
    void SetPrinterSetup(TppPrinterSetup* aValue);
    // The private printer, the printer device's during a job, else the
    // global printer; each takes the producer's printer setup.
    TppPrinter* GetPrinter();
    TppPublisher* GetPublisher() const { return FPublisher.get(); }
    TppPDFSettings* GetPDFSettings() const { return FPDFSettings.get(); }
    void SetPDFSettings(TppPDFSettings* aValue);
    TppPreviewFormSettings* GetPreviewFormSettings() const { return FPreviewFormSettings.get(); }
    void SetPreviewFormSettings(TppPreviewFormSettings* aValue);
    TppRTFSettings* GetRTFSettings() const { return FRTFSettings.get(); }
    TppXLSSettings* GetXLSSettings() const { return FXLSSettings.get(); }
    TppEmailSettings* GetEmailSettings() const { return FEmailSettings.get(); }
    TppTextSearchSettings* GetTextSearchSettings() const { return FTextSearchSettings.get(); }
    TppBackgroundPrintSettings* GetBackgroundPrintSettings() const { return FBackgroundPrintSettings.get(); }
    TppCustomCancelDialog* GetCancelDialog() const { return FCancelDialog.get(); }
    TppCustomPreviewer* GetPreviewForm() const { return FPreviewForm; }
    TppCustomPrintDialog* GetPrintDialog() const { return FPrintDialog.get(); }
    TppDevice* GetFileDevice() const { return FFileDevice; }
    TppDevice* GetPrinterDevice() const { return FPrinterDevice; }
    bool GetPrinting() const { return FPrinting; }
    void SetPrinting(bool aValue) { FPrinting = aValue; }
    bool GetProducing() const { return FProducing; }
    void SetProducing(bool aValue) { FProducing = aValue; }
    bool GetInitialized() const { return FInitialized; }
    bool GetPrintCancelled() const { return FPrintCancelled; }

    // The background-print manager's entry, installed by its unit.
    static void SetBackgroundPrintProc(TppBackgroundPrintProc aProc);
    static void SetEmailerFactory(TppEmailerFactory aFactory);

    TNotifyEvent AfterEmail;
    TNotifyEvent AfterPrint;
    TNotifyEvent BeforeEmail;
    TNotifyEvent BeforePrint;
    TNotifyEvent OnCancel;
    TNotifyEvent OnCancelDialogCreate;
    TNotifyEvent OnCancelDialogClose;
    TppPageRequestEvent OnPageRequest;
    // Before the preview form takes the preview settings.
    TNotifyEvent OnAssignPreviewFormSettings;
    TNotifyEvent OnPreviewFormCreate;
    TNotifyEvent OnPreviewFormClose;
    TNotifyEvent OnPrintDialogCreate;
    TNotifyEvent OnPrintDialogClose;
    TppSaveTextEvent OnSaveText;
    TNotifyEvent OnPrintingComplete;
    TNotifyEvent OnFileDeviceCreate;
    TNotifyEvent OnPrinterDeviceCreate;
    TppDeviceStateChangeEvent OnPrinterDeviceStateChange;

protected:
    void PrintToScreen();
    void PrintToPrinter();
    void FinishPrinting();
    // The file device of the class, set up for this job; none for a class
    // that is no file device.
    TppDevice* CreateFileDevice(TClass aDeviceClass);
    // Runs the job inside a modal loop; an error closes the form with the
    // abort result and is raised again after the loop.
    void RunModalJob(TForm* aForm);
    void RaiseModalException();
    // The producer's icon for the form, unless it is empty.
    void GiveIcon(TForm* aForm) const;

private:
    void CreatePreviewForm();
    // The report's preview settings into the form's viewer (by its published
    // properties, in the order the viewer needs) and the window state.
    void ApplyPreviewFormSettings(TppCustomPreviewer* aForm);
    void CreateCancelDialog();
    void ReleaseCancelDialog();
    void ShowConversionNotice();
    void ReadLegacyDevice(TReader* aReader);
    TppPrinter* DevicePrinter() const;

    bool FAllowPrintToArchive = false;
    bool FAllowPrintToFile = false;
    QString FArchiveFileName;
    std::unique_ptr<TppBackgroundPrintSettings> FBackgroundPrintSettings;
    std::unique_ptr<TppCustomCancelDialog> FCancelDialog;
    bool FConverted = false;
    int32_t FCurrentPage = 1;
    QString FDeviceType;
    QString FDefaultFileDeviceType;
    std::unique_ptr<IppReportEmailer> FEmail;
    std::unique_ptr<TppEmailSettings> FEmailSettings;
    bool FEnableProcessMessages = true;
    // When the window system was last polled (coarse milliseconds); -1 never.
    int64_t FMessagesPolledMs = -1;
    TppDevice* FFileDevice = nullptr;
    std::unique_ptr<TIcon> FIcon;
    bool FInitialized = false;
    TppLanguageType FLanguage = lgDefault;
    QString FLanguageID;
    int32_t FLanguageIndex = 0;
    bool FModalCancelDialog = true;
    bool FModalPreview = true;
    std::unique_ptr<TppPrinterSetup> FOriginalPrinterSetup;
    std::unique_ptr<TppPDFSettings> FPDFSettings;
    std::unique_ptr<TppPreviewFormSettings> FPreviewFormSettings;
    std::unique_ptr<TppRTFSettings> FRTFSettings;
    bool FOpenFile = false;
    TppCustomPreviewer* FPreviewForm = nullptr;
    bool FPrintCancelled = false;
    TppDevice* FPrinterDevice = nullptr;
    std::unique_ptr<TppPrinterSetup> FPrinterSetup;
    std::unique_ptr<TppCustomPrintDialog> FPrintDialog;
    bool FPrinting = false;
    std::unique_ptr<TppPrinter> FPrinter;
    bool FProducing = false;
    std::unique_ptr<TppPublisher> FPublisher;
    bool FResetEngineAfterPrinting = false;
    bool FSavePrinterSetup = false;
    bool FShowAutoSearchDialog = false;
    bool FShowCancelDialog = true;
    bool FShowPrintDialog = true;
    QString FTextFileName;
    TppFileType FTextFileType = ftComma;
    QString FVersion;
    int32_t FVersionNo = 1000;
    TppDeviceType FDevice = dvScreen;
    bool FConvertedFromPre40 = false;
    std::exception_ptr FModalException;
    std::unique_ptr<TppTextSearchSettings> FTextSearchSettings;
    std::unique_ptr<TppXLSSettings> FXLSSettings;
    bool FBackgroundPrint = false;
};

// "18.0" is 18000, "4.21" is 4210: the leading digits and points, the first
// point dropped, zeros up to three decimals. EReadError for a text without
// digits or a number beyond 32 bits.
int32_t ppVersionTextToNumber(const QString& aVersion);

// The adapter of TppProducer: the road's events, its settings, its dialogs
// and forms, and the methods Cancel and SendMail.
class TraTppProducerRTTI : public TraNamedRTTI<TraTppRelativeRTTI, TppProducer> {
    VELMIRA_CLASS(TraTppProducerRTTI, TraTppRelativeRTTI)

public:
    TraTppProducerRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet, TraParamList* aParams) const override;
};

void RegisterProducerClasses();
