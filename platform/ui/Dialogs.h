#pragma once
// Message boxes, file dialogs, the print dialog and the printer dialogs
// (print setup, printer properties), all through one seam.
//
// Every dialog is a TDialogRequest answered by TDialogSeam::Ask. The real
// answerer shows Qt dialogs (and refuses on the offscreen platform, where
// nobody could answer); tests install an answerer that replies from a
// script and records what was asked, so no dialog ever waits for a person.

#include "platform/core/Classes.h"
#include "platform/printing/DeviceMode.h"
#include "platform/ui/Controls.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
#include <memory>
#include <utility>

// MessageBox flags: the buttons, the icon and the default button.
constexpr uint32_t MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
                   MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5, MB_TYPEMASK = 0xF;
constexpr uint32_t MB_ICONERROR = 0x10, MB_ICONSTOP = MB_ICONERROR, MB_ICONQUESTION = 0x20,
                   MB_ICONWARNING = 0x30, MB_ICONEXCLAMATION = MB_ICONWARNING, MB_ICONINFORMATION = 0x40,
                   MB_ICONMASK = 0xF0;
constexpr uint32_t MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200, MB_DEFMASK = 0xF00;
// What MessageBox answers.
constexpr int32_t IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

VELMIRA_ENUM(TMsgDlgType, uint8_t, mtWarning, mtError, mtInformation, mtConfirmation, mtCustom)
VELMIRA_ENUM(TMsgDlgBtn, uint8_t, mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll,
             mbYesToAll, mbHelp, mbClose)
using TMsgDlgButtons = TSet<TMsgDlgBtn, 16>;

// File dialog options: ask before replacing a file, no read-only box, the
// folder (or the file) must exist; share-aware opening means nothing here
// and is kept for the dialogs that ask for it; several existing files may
// be chosen at once.
VELMIRA_ENUM(TOpenOption, uint8_t, ofOverwritePrompt, ofHideReadOnly, ofPathMustExist, ofFileMustExist,
             ofShareAware, ofAllowMultiSelect)
using TOpenOptions = TSet<TOpenOption, 8>;

VELMIRA_ENUM(TDialogKind, uint8_t, dkMessageBox, dkMessageDlg, dkOpenFile, dkSaveFile, dkPrint, dkPrinterSetup,
             dkPrinterProperties)

struct TDialogRequest {
    TDialogKind Kind = dkMessageBox;
    // The message box's caption, or the file dialog's title.
    QString Caption;
    QString Text;
    // dkMessageBox: MB_* flags.
    uint32_t Flags = 0;
    // dkMessageDlg.
    TMsgDlgType DlgType = mtInformation;
    TMsgDlgButtons Buttons;
    int32_t HelpContext = 0;
    // dkOpenFile, dkSaveFile: Filter is "Description|*.ext;*.ext2|...",
    // FilterIndex counts from 1.
    QString FileName;
    QString InitialDir;
    QString Filter;
    int32_t FilterIndex = 1;
    QString DefaultExt;
    TOpenOptions Options;
    // dkPrint: what is to be printed (the printing layer's object).
    TObject* Subject = nullptr;
    // dkPrinterSetup, dkPrinterProperties: the printer and the settings the
    // dialog starts from.
    QString PrinterName;
    TDeviceMode DeviceMode;
};

struct TDialogAnswer {
    TDialogAnswer(int32_t result = 0, QString fileName = QString(), int32_t filterIndex = 1)
        : Result(result), FileName(std::move(fileName)), FilterIndex(filterIndex)
    {
    }

    // dkMessageBox: IDOK ...; the others: mrOk ... (mrCancel when cancelled).
    int32_t Result = 0;
    // File dialogs: the chosen file and filter; with ofAllowMultiSelect
    // every chosen file (FileName is the first).
    QString FileName;
    int32_t FilterIndex = 1;
    QStringList FileNames;
    // The printer dialogs on mrOk: the printer chosen and its settings.
    QString PrinterName;
    TDeviceMode DeviceMode;
};

using TDialogAnswerer = std::function<TDialogAnswer(const TDialogRequest&)>;

class TDialogSeam {
public:
    // Puts an answerer in place (null restores the real dialogs) and gives
    // back the one it replaces.
    static TDialogAnswerer SetAnswerer(TDialogAnswerer answerer);
    static TDialogAnswer Ask(const TDialogRequest& request);
    // The printing layer's print dialog, which the real answerer shows for
    // dkPrint requests; it answers mrOk or mrCancel.
    static void SetPrintDialog(std::function<int32_t(TObject* subject)> show);
};

// The window a dialog shown now belongs to: the modal window on top (a
// preview, say), else the active one. The dialog stays in front of it, and
// the main window cannot come between them. Null when there is none.
QWidget* DialogParent();

// The system's warning sound (the type, MB_ICON* or 0, is not told apart
// here); the count lets a test see that a refusal beeped.
void MessageBeep(uint32_t type);
int32_t MessageBeepCount();

// A message box with the flags' buttons and icon: IDOK, IDYES ...
int32_t MessageBox(const QString& text, const QString& caption, uint32_t flags);
// A message dialog captioned by its type ("Aviso", "Erro", "Informação",
// "Confirmação"; the application's title for mtCustom): mrOk, mrYes ...
TModalResult MessageDlg(const QString& message, TMsgDlgType type, const TMsgDlgButtons& buttons,
                        int32_t helpContext);
// The print dialog for the subject; true when the user chose to print.
bool ExecutePrintDialog(TObject* subject);
// The print-setup dialog (printer, paper size and source, orientation) and
// the printer's properties dialog (copies, collation, duplex, colour,
// orientation), starting from the printer and settings given; on OK, true
// with them changed as chosen (the properties dialog keeps the printer).
bool ExecutePrinterSetupDialog(QString& printerName, TDeviceMode& mode);
bool ExecutePrinterPropertiesDialog(const QString& printerName, TDeviceMode& mode);

class TOpenDialog : public TComponent {
    VELMIRA_CLASS(TOpenDialog, TComponent)

public:
    explicit TOpenDialog(TComponent* owner);

    const QString& GetFileName() const { return FFileName; }
    void SetFileName(const QString& value) { FFileName = value; }
    const QString& GetInitialDir() const { return FInitialDir; }
    void SetInitialDir(const QString& value) { FInitialDir = value; }
    const QString& GetFilter() const { return FFilter; }
    void SetFilter(const QString& value) { FFilter = value; }
    int32_t GetFilterIndex() const { return FFilterIndex; }
    void SetFilterIndex(int32_t value) { FFilterIndex = value; }
    // Added (after a full stop) to a chosen name without an extension.
    const QString& GetDefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const QString& value) { FDefaultExt = value; }
    const QString& GetTitle() const { return FTitle; }
    void SetTitle(const QString& value) { FTitle = value; }
    const TOpenOptions& GetOptions() const { return FOptions; }
    void SetOptions(const TOpenOptions& value) { FOptions = value; }

    // Asks for a file; true (with FileName and FilterIndex set) when one was chosen.
    virtual bool Execute();
    // Every file chosen by the last Execute, in the order given.
    TStrings* GetFiles() const { return FFiles.get(); }

protected:
    virtual TDialogKind Kind() const { return dkOpenFile; }

private:
    QString FFileName;
    QString FInitialDir;
    QString FFilter;
    int32_t FFilterIndex = 1;
    QString FDefaultExt;
    QString FTitle;
    TOpenOptions FOptions{ofHideReadOnly};
    std::unique_ptr<TStrings> FFiles = std::make_unique<TStrings>();
};

class TSaveDialog : public TOpenDialog {
    VELMIRA_CLASS(TSaveDialog, TOpenDialog)

public:
    using TOpenDialog::TOpenDialog;

protected:
    TDialogKind Kind() const override { return dkSaveFile; }
};
