#pragma once
// The reporting library's windows, as abstract forms: the preview, the print,
// cancel, no-data, auto-search, template, template-error and e-mail dialogs.
// Code that needs one asks the form registry for the concrete class
// registered under the abstract one; the concrete forms register themselves
// at start-up. Beside them: the store of window placements in the library's
// settings, and the small up-down control the dialogs put on their edits.

#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "report/foundation/ppTypes.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TppBackgroundPrintSettings;
class TppAutoSearchGroups;
class TppRelative;
class TppEmailSettings;
class TppPageRequest;
class TppPDFSettings;
class TppPrinter;
class TppRTFSettings;
class TppXLSSettings;

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TppForm : public TForm {
    VELMIRA_CLASS(TppForm, TForm)

public:
    // In the library's dialog font: 8 points at the screen's resolution.
    explicit TppForm(TComponent* aOwner);
    ~TppForm() override;

    // Fires ppOnDestroy once, while the form is still whole.
    void BeforeDestruction() override;
    // Fires ppOnClose first; an exception of the platform's family it raises
    // is shown and the close goes on, any other passes on.
    bool CloseQuery() override;
    // A form without popup parent stays above the form active now.
    TModalResult ShowModal() override;
    virtual void DoOnCancel();

    // A quantity designed at 96 dots per inch at the screen's resolution,
    // and back; rounded.
    int32_t ToCurrentPixelsPerInch(int32_t aQuantity) const;
    int32_t FromCurrentPixelsPerInch(int32_t aQuantity) const;

    int32_t GetLanguageIndex() const { return FLanguageIndex; }
    void SetLanguageIndex(int32_t aValue);
    TComponent* GetReport() const { return FReport; }
    void SetReport(TComponent* aValue);

    // Fired once, 10 ms after an activation (the print road starts a job
    // there once the preview is on screen).
    TNotifyEvent ppOnActivate;
    TNotifyEvent ppOnCancel;
    TNotifyEvent ppOnClose;
    TNotifyEvent ppOnDestroy;

protected:
    void Activate() override;
    void Notification(TComponent* aComponent, TOperation aOperation) override;
    virtual void LanguageChanged();
    virtual void ReportAssigned();

private:
    void ActivationTimer();

    int32_t FLanguageIndex = 0;
    TComponent* FReport = nullptr;
    std::unique_ptr<TTimer> FTimer;
    bool FDestroyed = false;
};

class TppCustomPreviewer : public TppForm {
    VELMIRA_CLASS(TppCustomPreviewer, TppForm)

public:
    explicit TppCustomPreviewer(TComponent* aOwner);
    ~TppCustomPreviewer() override;

    // Keeps the window's placement in the settings, section "PreviewForm".
    void BeforeDestruction() override;

    virtual TObject* GetViewer() const;
    virtual void Init();

    bool GetDisplayDocumentName() const { return FDisplayDocumentName; }
    void SetDisplayDocumentName(bool aValue) { FDisplayDocumentName = aValue; }

protected:
    // Takes the placement kept in the settings.
    void DoShow() override;
    // The least size that shows what the form holds, beyond its designed
    // size: half the work area each way, so a page is worth reading in it
    // however small the stored size was.
    virtual TSize LeastNormalSize() const;

private:
    bool FDisplayDocumentName = false;
    bool FShown = false;
};

class TppCustomPrintDialog : public TppForm {
    VELMIRA_CLASS(TppCustomPrintDialog, TppForm)

public:
    explicit TppCustomPrintDialog(TComponent* aOwner);
    ~TppCustomPrintDialog() override;

    virtual TppBackgroundPrintSettings* GetBackgroundPrintSettings() const;
    virtual void SetPageRequest(TppPageRequest* aValue) { FPageRequest = aValue; }
    virtual void SetPDFSettings(TppPDFSettings* aValue);
    virtual void SetRTFSettings(TppRTFSettings* aValue);
    virtual void SetXLSSettings(TppXLSSettings* aValue);
    // Switches background printing on or off in the dialog's own settings.
    virtual void SetBackgroundPrintActive(bool aValue);
    virtual void SetBackgroundPrintSettings(TppBackgroundPrintSettings* aValue);
    virtual void Init();

    bool GetAllowEmail() const { return FAllowEmail; }
    void SetAllowEmail(bool aValue) { FAllowEmail = aValue; }
    bool GetSendEmail() const { return FSendEmail; }
    void SetSendEmail(bool aValue) { FSendEmail = aValue; }
    bool GetAllowOpenFile() const { return FAllowOpenFile; }
    void SetAllowOpenFile(bool aValue) { FAllowOpenFile = aValue; }
    bool GetAllowPrintToArchive() const { return FAllowPrintToArchive; }
    void SetAllowPrintToArchive(bool aValue) { FAllowPrintToArchive = aValue; }
    bool GetAllowPrintToFile() const { return FAllowPrintToFile; }
    void SetAllowPrintToFile(bool aValue) { FAllowPrintToFile = aValue; }
    const QString& GetArchiveFileName() const { return FArchiveFileName; }
    void SetArchiveFileName(const QString& aValue) { FArchiveFileName = aValue; }
    const QString& GetDefaultFileExt() const { return FDefaultFileExt; }
    void SetDefaultFileExt(const QString& aValue) { FDefaultFileExt = aValue; }
    const QString& GetDeviceType() const { return FDeviceType; }
    void SetDeviceType(const QString& aValue) { FDeviceType = aValue; }
    const QString& GetDefaultFileDeviceType() const { return FDefaultFileDeviceType; }
    void SetDefaultFileDeviceType(const QString& aValue) { FDefaultFileDeviceType = aValue; }
    const QString& GetFileFilter() const { return FFileFilter; }
    void SetFileFilter(const QString& aValue) { FFileFilter = aValue; }
    const QString& GetTextFileName() const { return FTextFileName; }
    void SetTextFileName(const QString& aValue) { FTextFileName = aValue; }
    bool GetOpenFile() const { return FOpenFile; }
    void SetOpenFile(bool aValue) { FOpenFile = aValue; }
    TppPageRequest* GetPageRequest() const { return FPageRequest; }
    TppPrinter* GetPrinter() const { return FPrinter; }
    void SetPrinter(TppPrinter* aValue) { FPrinter = aValue; }
    bool GetPrinterChanged() const { return FPrinterChanged; }
    void SetPrinterChanged(bool aValue) { FPrinterChanged = aValue; }
    bool GetPrintToArchive() const { return FPrintToArchive; }
    void SetPrintToArchive(bool aValue) { FPrintToArchive = aValue; }
    bool GetPrintToFile() const { return FPrintToFile; }
    void SetPrintToFile(bool aValue) { FPrintToFile = aValue; }
    const TppDesignStates& GetDesignState() const { return FDesignState; }
    void SetDesignState(const TppDesignStates& aValue) { FDesignState = aValue; }
    TppPDFSettings* GetPDFSettings() const { return FPDFSettings.get(); }
    TppRTFSettings* GetRTFSettings() const { return FRTFSettings.get(); }
    TppXLSSettings* GetXLSSettings() const { return FXLSSettings.get(); }

private:
    bool FAllowEmail = false;
    bool FSendEmail = true;
    bool FAllowOpenFile = true;
    bool FAllowPrintToArchive = false;
    bool FAllowPrintToFile = false;
    QString FArchiveFileName;
    QString FDefaultFileExt;
    QString FDeviceType;
    QString FDefaultFileDeviceType;
    QString FFileFilter;
    QString FTextFileName;
    bool FOpenFile = false;
    TppPageRequest* FPageRequest = nullptr;
    TppPrinter* FPrinter = nullptr;
    bool FPrinterChanged = false;
    bool FPrintToArchive = false;
    bool FPrintToFile = false;
    TppDesignStates FDesignState;
    std::unique_ptr<TppPDFSettings> FPDFSettings;
    std::unique_ptr<TppRTFSettings> FRTFSettings;
    std::unique_ptr<TppXLSSettings> FXLSSettings;
};

class TppCustomCancelDialog : public TppForm {
    VELMIRA_CLASS(TppCustomCancelDialog, TppForm)

public:
    explicit TppCustomCancelDialog(TComponent* aOwner);
    ~TppCustomCancelDialog() override;

    // Shows the dialog modally and runs ppOnShowModal from inside the modal
    // loop, once the dialog is on screen.
    TModalResult ppShowModal();

    bool GetAllowPrintCancel() const { return FAllowPrintCancel; }
    void SetAllowPrintCancel(bool aValue) { FAllowPrintCancel = aValue; }
    const QString& GetPrintProgress() const { return FPrintProgress; }
    void SetPrintProgress(const QString& aValue);

    TNotifyEvent ppOnShowModal;

protected:
    virtual void PrintProgressChanged();
    // A dialog shown without a modal loop remembers the active form, and
    // gives it back its input and the focus when hidden.
    void DoShow() override;
    void DoHide() override;
    void Notification(TComponent* aComponent, TOperation aOperation) override;

private:
    void ShowModalTimer();
    void RestoreActiveForm();

    bool FAllowPrintCancel = false;
    QString FPrintProgress;
    TForm* FActiveForm = nullptr;
    bool FModal = false;
    std::unique_ptr<TTimer> FShowModalTimer;
};

class TppCustomAutoSearchDialog : public TppForm {
    VELMIRA_CLASS(TppCustomAutoSearchDialog, TppForm)

public:
    explicit TppCustomAutoSearchDialog(TComponent* aOwner) : TppForm(aOwner) {}

    // The groups the dialog shows its criteria in; the setter copies them.
    virtual TppAutoSearchGroups* GetAutoSearchGroups() const;
    virtual void SetAutoSearchGroups(TppAutoSearchGroups* aValue);
    virtual void Init();
    // The report's search criteria, which the dialog edits in place.
    virtual void AssignAutoSearchFields(const std::vector<TppRelative*>& aAutoSearchFields);
};

class TppCustomNoDataDialog : public TppForm {
    VELMIRA_CLASS(TppCustomNoDataDialog, TppForm)

public:
    explicit TppCustomNoDataDialog(TComponent* aOwner) : TppForm(aOwner) {}
};

class TppCustomTemplateDialog : public TppForm {
    VELMIRA_CLASS(TppCustomTemplateDialog, TppForm)

public:
    explicit TppCustomTemplateDialog(TComponent* aOwner) : TppForm(aOwner) {}

    virtual QString GetTemplateName() const { return FTemplateName; }
    virtual TStrings* GetTemplateNames() const;
    virtual void SetDataPipeline(TComponent* aValue) { FDataPipeline = aValue; }
    virtual void SetTemplateName(const QString& aValue) { FTemplateName = aValue; }
    virtual void SetTemplateNames(TStrings* aValue);

    TComponent* GetDataPipeline() const { return FDataPipeline; }
    TppDialogType GetDialogType() const { return FDialogType; }
    void SetDialogType(TppDialogType aValue) { FDialogType = aValue; }
    int32_t GetFolderId() const { return FFolderId; }
    void SetFolderId(int32_t aValue) { FFolderId = aValue; }
    int32_t GetItemType() const { return FItemType; }
    void SetItemType(int32_t aValue) { FItemType = aValue; }
    const QString& GetNameField() const { return FNameField; }
    void SetNameField(const QString& aValue) { FNameField = aValue; }

    TNotifyEvent OnHelpClick;

private:
    TComponent* FDataPipeline = nullptr;
    TppDialogType FDialogType = ppdtOpen;
    int32_t FFolderId = 0;
    int32_t FItemType = 0;
    QString FNameField;
    QString FTemplateName;
};

class TppCustomTemplateErrorDialog : public TppForm {
    VELMIRA_CLASS(TppCustomTemplateErrorDialog, TppForm)

public:
    explicit TppCustomTemplateErrorDialog(TComponent* aOwner) : TppForm(aOwner) {}

    virtual QString GetErrorMessage() const;
    virtual void SetErrorMessage(const QString& aValue);
};

class TppCustomEmailDialog : public TppForm {
    VELMIRA_CLASS(TppCustomEmailDialog, TppForm)

public:
    explicit TppCustomEmailDialog(TComponent* aOwner);
    ~TppCustomEmailDialog() override;

    // Copies into the dialog's own settings.
    virtual void SetEmailSettings(TppEmailSettings* aValue);
    virtual void Init();

    TppEmailSettings* GetEmailSettings() const { return FEmailSettings.get(); }

private:
    std::unique_ptr<TppEmailSettings> FEmailSettings;
};

// ---------------------------------------------------------------------------
// The form registry: abstract class name (ignoring case) to concrete class.

// Replaces an earlier registration for the abstract class; registers the
// form class for component streaming.
void RegisterFormClass(TClass aAbstractClass, TClass aFormClass);
// A new form of the class registered for the abstract one; a program that
// forgot to register one gets a clear error (EFolioforgeError) naming the caller.
TForm* ppCreateRegisteredForm(TClass aAbstractClass, TComponent* aOwner, const char* aCaller);
void UnregisterFormClass(TClass aAbstractClass);
// None when nothing is registered for the class.
TClass FindFormClass(TClass aAbstractClass);
TClass FindFormClass(const QString& aAbstractClassName);

// Keeps a form class registered for its abstract class while it lives: a
// unit's registration function holds one in a static.
class TppFormRegistration {
public:
    TppFormRegistration(TClass aAbstractClass, TClass aFormClass) : FAbstractClass(aAbstractClass)
    {
        RegisterFormClass(aAbstractClass, aFormClass);
    }
    ~TppFormRegistration() { UnregisterFormClass(FAbstractClass); }
    TppFormRegistration(const TppFormRegistration&) = delete;
    TppFormRegistration& operator=(const TppFormRegistration&) = delete;

private:
    TClass FAbstractClass;
};

// ---------------------------------------------------------------------------
// Window placements in the library's settings

class TppFormState {
public:
    TppFormState() = delete;

    // Takes the placement kept in the section; a missing position keeps the
    // form's own; with no size stored a form smaller than three quarters
    // of the work area grows to them, centred. A
    // placement that would leave the form (its caption included) off every
    // screen, smaller than the form's designed size or larger than the work
    // area is brought onto the nearest screen at a size between the two.
    // aLeast, where given, is a least size beyond the designed one.
    static void LoadWindowPlacement(TForm* aForm, const QString& aSection, const TSize& aLeast = TSize{});
    // Keeps the show state and the normal rectangle, in 96-dpi pixels.
    static void SaveWindowPlacement(TForm* aForm, const QString& aSection);
};

// The small up-down control the dialogs set on the right end of an edit.
class TppUpDown : public TUpDown {
    VELMIRA_CLASS(TppUpDown, TUpDown)

public:
    explicit TppUpDown(TComponent* aOwner);

    // A new up-down on the control's owner and parent, set on the control.
    static TppUpDown* CreateForControl(TControl* aControl);
    TControl* GetBuddy() const { return FBuddy; }
    // Places the up-down inside the buddy's right end.
    void SetBuddy(TControl* aValue);

protected:
    void Paint() override;
    void Notification(TComponent* aComponent, TOperation aOperation) override;

private:
    TControl* FBuddy = nullptr;
};
