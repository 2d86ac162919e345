/*
 * Turns calls such as MessageBox, MessageDlg and TOpenDialog::Execute into a TDialogRequest, hands
 * it to TDialogSeam::Ask and reads the outcome from the TDialogAnswer. Ask passes the request to
 * the installed answerer or, when there is none, to RealAnswer, which picks a Qt box, a file
 * dialog or a printer dialog by Kind. Message boxes of both styles end in RunBox, which works with
 * TMsgDlgBtn values and takes texts and roles from ButtonTable. The answerer and the print dialog
 * are statics shared by the whole program, so whoever replaces the answerer for a while must put
 * the previous one back.
 */
#include "platform/ui/Dialogs.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Forms.h"
#include "platform/ui/PrinterDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include <atomic>
#include <vector>

namespace {

// Ties a button to its label, to the role by which Qt arranges it and to the modal result it
// stands for, so one lookup by Button gives them together.
struct TButtonInfo {
    TMsgDlgBtn Button;
    QString Text;
    QMessageBox::ButtonRole Role;
    TModalResult Result;
};

// The buttons in the order they are shown, with the platform's Portuguese texts.
const std::vector<TButtonInfo>& ButtonTable()
{
    // Built on the first call and kept for the program's life, so the references InfoOf hands out
    // stay valid. A value added to TMsgDlgBtn needs a row here, or ShowMessageDlg leaves it out
    // and InfoOf takes it for the first row.
    static const std::vector<TButtonInfo> table{
        {mbYes, QStringLiteral("&Sim"), QMessageBox::YesRole, mrYes},
        {mbNo, QStringLiteral("&Não"), QMessageBox::NoRole, mrNo},
        {mbOK, QStringLiteral("OK"), QMessageBox::AcceptRole, mrOk},
        {mbCancel, QStringLiteral("Cancelar"), QMessageBox::RejectRole, mrCancel},
        {mbAbort, QStringLiteral("&Abortar"), QMessageBox::RejectRole, mrAbort},
        {mbRetry, QStringLiteral("&Repetir"), QMessageBox::AcceptRole, mrRetry},
        {mbIgnore, QStringLiteral("&Ignorar"), QMessageBox::AcceptRole, mrIgnore},
        {mbAll, QStringLiteral("&Todos"), QMessageBox::AcceptRole, mrAll},
        {mbNoToAll, QStringLiteral("N&ão para todos"), QMessageBox::NoRole, mrNoToAll},
        {mbYesToAll, QStringLiteral("Sim para &todos"), QMessageBox::YesRole, mrYesToAll},
        {mbHelp, QStringLiteral("Aj&uda"), QMessageBox::HelpRole, mrHelp},
        {mbClose, QStringLiteral("&Fechar"), QMessageBox::RejectRole, mrClose}};
    return table;
}

// A message box's buttons as message-dialog buttons, in order.
std::vector<TMsgDlgBtn> MessageBoxButtons(uint32_t flags)
{
    // The low four bits are one number, not separate flags: for 0x24 (MB_YESNO with
    // MB_ICONQUESTION) the mask leaves 4, which gives Yes and No. A number without a case gets a
    // lone OK, so the list is not empty; ShowMessageBox relies on that for back() and size() - 1.
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {mbOK, mbCancel};
    case MB_ABORTRETRYIGNORE:
        return {mbAbort, mbRetry, mbIgnore};
    case MB_YESNOCANCEL:
        return {mbYes, mbNo, mbCancel};
    case MB_YESNO:
        return {mbYes, mbNo};
    case MB_RETRYCANCEL:
        return {mbRetry, mbCancel};
    default:
        return {mbOK};
    }
}

QMessageBox::Icon IconOf(uint32_t flags)
{
    // Compared as a whole number: MB_ICONWARNING is 0x30, which contains the bits of both
    // MB_ICONERROR (0x10) and MB_ICONQUESTION (0x20), so testing single bits would mix them up.
    switch (flags & MB_ICONMASK) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

QMessageBox::Icon IconOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return QMessageBox::Warning;
    case mtError:
        return QMessageBox::Critical;
    case mtInformation:
        return QMessageBox::Information;
    case mtConfirmation:
        return QMessageBox::Question;
    default:
        return QMessageBox::NoIcon;
    }
}

QString CaptionOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return QStringLiteral("Aviso");
    case mtError:
        return QStringLiteral("Erro");
    case mtInformation:
        return QStringLiteral("Informação");
    case mtConfirmation:
        return QStringLiteral("Confirmação");
    default:
        // mtCustom lands here. Without an application object the caption is empty.
        return Application() ? Application()->GetTitle() : QString();
    }
}

const TButtonInfo& InfoOf(TMsgDlgBtn button)
{
    for (const TButtonInfo& info : ButtonTable())
        if (info.Button == button)
            return info;
    // Keeps the returned reference valid for a button that has no row, which is then treated as
    // mbYes.
    return ButtonTable().front();
}

} // namespace

QWidget* DialogParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    // A menu or a hint may still be the active window when its click opens
    // the dialog; it goes as the dialog comes, so the form under it owns it.
    QWidget* active = QApplication::activeWindow();
    if (active && active->isVisible() && active->windowType() != Qt::Popup && active->windowType() != Qt::ToolTip)
        return active;
    // With no usable active window the screen's active form is tried, then the main form. Null and
    // hidden entries are skipped, because a dialog owned by a hidden form would have nothing
    // visible to stay in front of.
    for (TForm* form : {Screen()->GetActiveForm(), Application() ? Application()->GetMainForm() : nullptr})
        if (form && form->GetVisible())
            return form->Widget();
    return nullptr;
}

namespace {

// Shows the box with the buttons; answers the chosen one (Escape: the
// cancel button).
TMsgDlgBtn RunBox(const QString& caption, const QString& text, QMessageBox::Icon icon,
                  const std::vector<TMsgDlgBtn>& buttons, TMsgDlgBtn defaultButton, TMsgDlgBtn cancelButton)
{
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, DialogParent());
    // Buttons added by text and role have no standard code for exec() to return, so the pointers
    // are kept to map clickedButton() back to a TMsgDlgBtn.
    std::vector<std::pair<QAbstractButton*, TMsgDlgBtn>> made;
    for (TMsgDlgBtn button : buttons) {
        const TButtonInfo& info = InfoOf(button);
        QPushButton* pushButton = box.addButton(info.Text, info.Role);
        made.emplace_back(pushButton, button);
        if (button == defaultButton)
            box.setDefaultButton(pushButton);
        // Set explicitly because Qt otherwise picks an escape button by its own rules, and for
        // some sets of buttons finds none, which leaves Escape without effect.
        if (button == cancelButton)
            box.setEscapeButton(pushButton);
    }
    box.exec();
    for (const auto& [pushButton, button] : made)
        if (box.clickedButton() == pushButton)
            return button;
    // Reached when the clicked button is none of those made above, so a box closed in some other
    // way counts as cancelled.
    return cancelButton;
}

TDialogAnswer ShowMessageBox(const TDialogRequest& request)
{
    const std::vector<TMsgDlgBtn> buttons = MessageBoxButtons(request.Flags);
    // The default button's number sits in bits 8 to 11 and counts from 0: MB_DEFBUTTON3 is 0x200,
    // which shifts down to 2. With MB_YESNO there are two buttons, so the 2 is held to 1 and No
    // becomes the default instead of an index past the end.
    const size_t defaultIndex = std::min<size_t>((request.Flags & MB_DEFMASK) >> 8, buttons.size() - 1);
    // Without mbCancel the last button stands in for Escape, so MB_YESNO escapes to No and a lone
    // OK to OK.
    TMsgDlgBtn cancel = buttons.back();
    for (TMsgDlgBtn b : buttons)
        if (b == mbCancel)
            cancel = b;
    const TMsgDlgBtn chosen =
        RunBox(request.Caption, request.Text, IconOf(request.Flags), buttons, buttons[defaultIndex], cancel);
    // The box answers IDOK .. IDNO, which are the modal results' numbers.
    return {InfoOf(chosen).Result, {}, 1};
}

TDialogAnswer ShowMessageDlg(const TDialogRequest& request)
{
    // Walking the table rather than the set gives the table's order, whatever order the caller
    // named the buttons in.
    std::vector<TMsgDlgBtn> buttons;
    for (const TButtonInfo& info : ButtonTable())
        if (request.Buttons.Contains(info.Button))
            buttons.push_back(info.Button);
    // An empty set still gets an OK button. The front() and back() below need at least one entry,
    // and has() finds nothing in the empty set, so both choices then fall through to this mbOK.
    if (buttons.empty())
        buttons.push_back(mbOK);
    auto has = [&](TMsgDlgBtn b) { return request.Buttons.Contains(b); };
    // Return prefers OK, then Yes; Escape prefers Cancel, then No. A Yes, No and Cancel box thus
    // defaults to Yes and escapes to Cancel.
    const TMsgDlgBtn defaultButton = has(mbOK) ? mbOK : has(mbYes) ? mbYes : buttons.front();
    const TMsgDlgBtn cancelButton = has(mbCancel) ? mbCancel : has(mbNo) ? mbNo : buttons.back();
    const TMsgDlgBtn chosen = RunBox(CaptionOf(request.DlgType), request.Text, IconOf(request.DlgType),
                                     buttons, defaultButton, cancelButton);
    return {InfoOf(chosen).Result, {}, 1};
}

// "Text files|*.txt;*.text|All|*.*" -> "Text files (*.txt *.text)", "All (*.*)".
QStringList QtFilters(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList result;
    // Takes the parts in pairs. An empty filter splits into one empty part and gives no filters,
    // and a description without a pattern, or the empty part after a trailing bar, is dropped.
    // Both texts go into one arg call, so a percent sign in the description is not taken for a
    // placeholder.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        result << QStringLiteral("%1 (%2)").arg(parts[i], parts[i + 1].split(u';').join(u' '));
    return result;
}

TDialogAnswer ShowFileDialog(const TDialogRequest& request)
{
    QFileDialog dialog(DialogParent(), request.Caption);
    const bool save = request.Kind == dkSaveFile;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving names a single file, so the multi-select option counts for opening only.
    const bool several = !save && request.Options.Contains(ofAllowMultiSelect);
    dialog.setFileMode(several ? QFileDialog::ExistingFiles
                       : !save && request.Options.Contains(ofFileMustExist) ? QFileDialog::ExistingFile
                                                                            : QFileDialog::AnyFile);
    // The Qt option is the negative of ours, hence the inversion: without ofOverwritePrompt the
    // dialog replaces a file without asking.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.Options.Contains(ofOverwritePrompt));
    // An explicit InitialDir wins over the folder in FileName. The name is preselected further
    // down without its path, so it does not pull the dialog back to its own folder.
    const QString folder =
        request.InitialDir.isEmpty() ? QFileInfo(request.FileName).path() : request.InitialDir;
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    const QStringList filters = QtFilters(request.Filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // FilterIndex counts from 1 and the list from 0. An index out of range, such as 0 or one
        // past the end, selects the first filter.
        dialog.selectNameFilter(filters.value(request.FilterIndex - 1, filters.front()));
    }
    if (!request.FileName.isEmpty())
        dialog.selectFile(QFileInfo(request.FileName).fileName());
    dialog.setDefaultSuffix(request.DefaultExt);
    // Cancelling hands back the caller's FilterIndex unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {mrCancel, {}, request.FilterIndex};
    // Turns the chosen filter back into a number from 1: the second of three is found at 1 and
    // answers 2. A filter that is not in the list, as when none were given, is found at -1, raised
    // to 0 and answers 1.
    TDialogAnswer answer(mrOk, dialog.selectedFiles().front(),
                         static_cast<int32_t>(std::max<qsizetype>(filters.indexOf(dialog.selectedNameFilter()), 0)) + 1);
    if (several)
        answer.FileNames = dialog.selectedFiles();
    return answer;
}

// Gives a reference to the stored function, through which SetPrintDialog replaces it and
// RealAnswer tests and calls it. It starts empty.
std::function<int32_t(TObject*)>& PrintDialog()
{
    static std::function<int32_t(TObject*)> show;
    return show;
}

TDialogAnswer RealAnswer(const TDialogRequest& request)
{
    // On the offscreen platform exec() would wait for input that cannot come, so the request fails
    // with an exception instead of hanging.
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        throw EInvalidOperation(
            QStringLiteral("TDialogSeam.Ask: nenhuma janela de diálogo pode ser respondida nesta tela"));
    switch (request.Kind) {
    case dkMessageBox:
        return ShowMessageBox(request);
    case dkMessageDlg:
        return ShowMessageDlg(request);
    case dkOpenFile:
    case dkSaveFile:
        return ShowFileDialog(request);
    case dkPrint:
        if (!PrintDialog())
            throw EInvalidOperation(QStringLiteral("TDialogSeam.Ask: nenhum diálogo de impressão instalado"));
        return {PrintDialog()(request.Subject), {}, 1};
    case dkPrinterSetup:
        return ShowPrinterSetupDialog(request);
    case dkPrinterProperties:
        return ShowPrinterPropertiesDialog(request);
    }
    // Left for a Kind outside the cases above. The Result is 0, which callers comparing with mrOk
    // read as not confirmed.
    return {};
}

TDialogAnswerer& CurrentAnswerer()
{
    static TDialogAnswerer answerer;
    return answerer;
}

} // namespace

TDialogAnswerer TDialogSeam::SetAnswerer(TDialogAnswerer answerer)
{
    // The old answerer is moved out first. A moved-from std::function has no promised state, so
    // the assignment has to follow even when the new one is null; Ask reads a null as a call for
    // RealAnswer.
    TDialogAnswerer previous = std::move(CurrentAnswerer());
    CurrentAnswerer() = std::move(answerer);
    return previous;
}

TDialogAnswer TDialogSeam::Ask(const TDialogRequest& request)
{
    // Done before an answerer is chosen, so scripted answers and real dialogs start from the same
    // state.
    if (TApplication* app = Application())
        app->CancelHint();
    CancelMode();
    return CurrentAnswerer() ? CurrentAnswerer()(request) : RealAnswer(request);
}

void TDialogSeam::SetPrintDialog(std::function<int32_t(TObject*)> show)
{
    PrintDialog() = std::move(show);
}

namespace {
std::atomic<int32_t> BeepCount = 0;
} // namespace

void MessageBeep(uint32_t)
{
    // Counted before the check below, so the call is recorded even in a program without a
    // QApplication.
    ++BeepCount;
    // Only a GUI application has a speaker to ask.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}

int32_t MessageBeepCount()
{
    return BeepCount;
}

int32_t MessageBox(const QString& text, const QString& caption, uint32_t flags)
{
    TDialogRequest request;
    request.Kind = dkMessageBox;
    request.Caption = caption;
    request.Text = text;
    request.Flags = flags;
    return TDialogSeam::Ask(request).Result;
}

TModalResult MessageDlg(const QString& message, TMsgDlgType type, const TMsgDlgButtons& buttons,
                        int32_t helpContext)
{
    TDialogRequest request;
    request.Kind = dkMessageDlg;
    // Filled in for an installed answerer to read; ShowMessageDlg works the caption out again from
    // DlgType.
    request.Caption = CaptionOf(type);
    request.Text = message;
    request.DlgType = type;
    request.Buttons = buttons;
    request.HelpContext = helpContext;
    return TDialogSeam::Ask(request).Result;
}

bool ExecutePrintDialog(TObject* subject)
{
    TDialogRequest request;
    request.Kind = dkPrint;
    request.Subject = subject;
    return TDialogSeam::Ask(request).Result == mrOk;
}

namespace {

// Asks a printer dialog; on OK the answer's printer and settings.
bool AskPrinterDialog(TDialogKind kind, QString& printerName, TDeviceMode& mode)
{
    TDialogRequest request;
    request.Kind = kind;
    request.PrinterName = printerName;
    request.DeviceMode = mode;
    TDialogAnswer answer = TDialogSeam::Ask(request);
    // On any other result the caller's printer and settings stay as they were, since nothing has
    // been written to them yet.
    if (answer.Result != mrOk)
        return false;
    printerName = answer.PrinterName;
    mode = std::move(answer.DeviceMode);
    return true;
}

} // namespace

bool ExecutePrinterSetupDialog(QString& printerName, TDeviceMode& mode)
{
    return AskPrinterDialog(dkPrinterSetup, printerName, mode);
}

bool ExecutePrinterPropertiesDialog(const QString& printerName, TDeviceMode& mode)
{
    // AskPrinterDialog writes the answer's printer into its argument. The copy takes that write,
    // so the caller's printer stays and only mode can change.
    QString kept = printerName;
    return AskPrinterDialog(dkPrinterProperties, kept, mode);
}

VELMIRA_CLASS_INFO(TOpenDialog, table)
{
    table.Property("DefaultExt", &TOpenDialog::GetDefaultExt, &TOpenDialog::SetDefaultExt);
    table.Property("FileName", &TOpenDialog::GetFileName, &TOpenDialog::SetFileName);
    table.Property("Filter", &TOpenDialog::GetFilter, &TOpenDialog::SetFilter);
    // The defaults stated here and for Options repeat the initialisers of FFilterIndex and
    // FOptions; change them together.
    table.Property("FilterIndex", &TOpenDialog::GetFilterIndex, &TOpenDialog::SetFilterIndex).Default(1);
    table.Property("InitialDir", &TOpenDialog::GetInitialDir, &TOpenDialog::SetInitialDir);
    table.Property("Options", &TOpenDialog::GetOptions, &TOpenDialog::SetOptions)
        .Default(TOpenOptions{ofHideReadOnly});
    table.Property("Title", &TOpenDialog::GetTitle, &TOpenDialog::SetTitle);
}

VELMIRA_CLASS_INFO(TSaveDialog, table) {}

TOpenDialog::TOpenDialog(TComponent* owner) : TComponent(owner) {}

// Kind() is virtual, which is how TSaveDialog runs this same code as a save request. Unless the
// answer is mrOk the method returns before touching a field, so the name, the filter and the file
// list of an earlier run remain.
bool TOpenDialog::Execute()
{
    TDialogRequest request;
    request.Kind = Kind();
    request.Caption = FTitle;
    request.FileName = FFileName;
    request.InitialDir = FInitialDir;
    request.Filter = FFilter;
    request.FilterIndex = FFilterIndex;
    request.DefaultExt = FDefaultExt;
    request.Options = FOptions;
    const TDialogAnswer answer = TDialogSeam::Ask(request);
    if (answer.Result != mrOk)
        return false;
    FFileName = answer.FileName;
    // Covers an answer that comes without an extension. "report" with "txt" or ".txt" becomes
    // "report.txt", because a leading full stop in the default is cut off; "report." has an empty
    // suffix too, but gets no second full stop.
    if (!FDefaultExt.isEmpty() && !FFileName.isEmpty() && QFileInfo(FFileName).suffix().isEmpty()) {
        if (!FFileName.endsWith(u'.'))
            FFileName += u'.';
        FFileName += FDefaultExt.startsWith(u'.') ? FDefaultExt.mid(1) : FDefaultExt;
    }
    FFilterIndex = answer.FilterIndex;
    FFiles->Clear();
    // An answer without a list still fills FFiles, with the single name as completed above.
    for (const QString& name : answer.FileNames.isEmpty() ? QStringList{FFileName} : answer.FileNames)
        FFiles->Add(name);
    return true;
}
