/*
 * Builds the printer setup and printer properties dialogs in code, and asks for the file name of a
 * PDF print job. Each dialog starts from a request's printer name and device mode, shows them in
 * controls, and gives back an answer. The shared base form holds the working mode and the
 * printer's capabilities, runs the modal loop, and asks the derived form for its printer and mode
 * only after OK. Derived constructors place their own controls first and then add the shared
 * orientation group and buttons. Settings that a dialog does not show travel through unchanged,
 * unless the setup dialog switches to another printer and loads its defaults.
 */
#include "platform/ui/PrinterDialogs.h"

#include "platform/printing/FilePrinter.h"
#include "platform/printing/PdfPrinter.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace {

// A control of the form, on a parent of it, at its place.
template <class C> C* Place(TForm* form, TWinControl* parent, int32_t left, int32_t top, int32_t width,
                            int32_t height, const QString& caption = QString())
{
    // The form is the owner whatever the parent is, so a control inside a group box still belongs
    // to the form. An empty caption leaves the one the control was constructed with.
    auto* control = new C(form);
    control->SetBounds(left, top, width, height);
    if (!caption.isEmpty())
        control->SetCaption(caption);
    control->SetParent(parent);
    return control;
}

TGroupBox* Group(TForm* form, int32_t left, int32_t top, int32_t width, int32_t height, const QString& caption)
{
    return Place<TGroupBox>(form, form, left, top, width, height, caption);
}

void Label(TForm* form, TWinControl* parent, int32_t left, int32_t top, const QString& caption)
{
    // The fixed width of 56 from a left of 12 ends at 68, just short of the fields that start at
    // 72.
    Place<TLabel>(form, parent, left, top, 56, 13, caption);
}

// The monitor of the active form, else of the main form, else the first,
// less its panels and bars.
TRect MonitorArea()
{
    TForm* form = Screen()->GetActiveForm();
    if (!form && Application())
        form = Application()->GetMainForm();
    // The widget is asked for its screen only once the form has a handle; a form without one falls
    // through to the first screen.
    QScreen* screen = form && form->HandleAllocated() ? form->Widget()->screen() : nullptr;
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().front();
    if (!screen)
        return TRect{0, 0, Screen()->GetWidth(), Screen()->GetHeight()};
    const QRect area = screen->availableGeometry();
    return Bounds(area.x(), area.y(), area.width(), area.height());
}

QString StatusText(const TPrinterStatus& status)
{
    // The state is used directly as an index, so these texts must keep the order of TPrinterState,
    // and a new state needs a text here.
    static const QString states[] = {QStringLiteral("Pronta"), QStringLiteral("Imprimindo"),
                                     QStringLiteral("Parada")};
    QString text = states[static_cast<int>(status.State)];
    if (!status.Message.isEmpty())
        text += QStringLiteral(": ") + status.Message;
    return text;
}

// The status of a printer as the dialog shows it: its state and where it is.
TPrinterStatus StatusOf(const QString& printerName)
{
    // A name that cannot be opened becomes a status instead of an exception, so the dialog can
    // still show it, as "Parada: não instalada" with no location.
    try {
        return TPrinterHandle(printerName).GetStatus();
    } catch (const EPrinter&) {
        return {TPrinterState::Stopped, QStringLiteral("não instalada"), QString(), QString()};
    }
}

// The index of the printer's paper or bin of the code, -1 when it has none.
template <class T> int32_t IndexOfCode(const std::vector<T>& items, int32_t code)
{
    const auto found = std::find_if(items.begin(), items.end(), [code](const T& item) { return item.Code == code; });
    return found == items.end() ? -1 : static_cast<int32_t>(found - items.begin());
}

// The names go in the order of the items, so a combo index is also an index into the same vector;
// ChosenMode relies on this. A selected value of -1 leaves nothing chosen.
template <class T> void FillNames(TComboBox* combo, const std::vector<T>& items, int32_t selected)
{
    combo->GetItems()->Clear();
    for (const T& item : items)
        combo->GetItems()->Add(item.Name);
    combo->SetItemIndex(selected);
}

} // namespace

TPoint PrinterDialogPlace(const TRect& monitor, int32_t width, int32_t height)
{
    // Centred across, with a third of the spare height above. On a 1920 x 1080 area at 0, 0 a 430
    // x 270 dialog lands at 745, 270. A dialog larger than the area starts left of or above it.
    return {monitor.Left + (monitor.Width() - width) / 2, monitor.Top + (monitor.Height() - height) / 3};
}

// ---------------------------------------------------------------------------
// TPrinterDialogForm

VELMIRA_CLASS_INFO(TPrinterDialogForm, table) {}

// An unknown printer gets default-constructed capabilities rather than an error. The client size
// is set here because AddButtons later measures from it.
TPrinterDialogForm::TPrinterDialogForm(TComponent* owner, const TDialogRequest& request, const QString& caption,
                                       int32_t clientWidth, int32_t clientHeight)
    : TForm(owner), FMode(request.DeviceMode),
      FCaps(PrinterCapabilities(request.PrinterName).value_or(TPrinterCapabilities()))
{
    SetBorderStyle(bsDialog);
    SetCaption(caption);
    SetClientWidth(clientWidth);
    SetClientHeight(clientHeight);
}

// Any orientation other than landscape checks the portrait button. ModeWithOrientation and the
// setup form's PrinterChosen read these buttons, so this must run before either.
void TPrinterDialogForm::AddOrientation(int32_t left, int32_t top, int32_t width)
{
    TGroupBox* group = Group(this, left, top, width, 84, QStringLiteral("Orientação"));
    FPortrait = Place<TRadioButton>(this, group, 12, 22, 110, 17, QStringLiteral("&Retrato"));
    FLandscape = Place<TRadioButton>(this, group, 12, 48, 110, 17, QStringLiteral("&Paisagem"));
    (FMode.Orientation == DMORIENT_LANDSCAPE ? FLandscape : FPortrait)->SetChecked(true);
}

void TPrinterDialogForm::AddButtons()
{
    // Placed from the bottom right corner: in a 424 x 244 client area OK starts at 258, 211 and
    // Cancel at 341, 211, which leaves 8 pixels between them and 8 to the right and bottom edges.
    const int32_t top = GetClientHeight() - 33;
    FOk = Place<TButton>(this, this, GetClientWidth() - 166, top, 75, 25, QStringLiteral("OK"));
    FOk->SetModalResult(mrOk);
    FOk->SetDefault(true);
    auto* cancel = Place<TButton>(this, this, GetClientWidth() - 83, top, 75, 25, QStringLiteral("Cancelar"));
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
}

TDeviceMode TPrinterDialogForm::ModeWithOrientation() const
{
    // A copy of the working mode, so fields without a control keep their values. The
    // DM_ORIENTATION flag is set with the field, as a mode's flags tell which of its fields count.
    TDeviceMode mode = FMode;
    mode.Set(DM_ORIENTATION);
    mode.Orientation = FLandscape->GetChecked() ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    return mode;
}

TDialogAnswer TPrinterDialogForm::Execute()
{
    const TPoint place = PrinterDialogPlace(MonitorArea(), GetWidth(), GetHeight());
    // The designed position is chosen so that the bounds set next are the ones the form opens
    // with.
    SetPosition(poDesigned);
    SetBounds(place.X, place.Y, GetWidth(), GetHeight());
    // Every modal result but mrOk counts as cancel, and the answer then carries no choices from
    // the controls.
    TDialogAnswer answer(ShowModal() == mrOk ? mrOk : mrCancel);
    if (answer.Result == mrOk) {
        answer.PrinterName = ChosenPrinter();
        answer.DeviceMode = ChosenMode();
        // The mode is labelled with the printer finally chosen, which may differ from the one in
        // the request; the name is cut to 255 characters.
        answer.DeviceMode.DeviceName = answer.PrinterName.left(255);
    }
    return answer;
}

// ---------------------------------------------------------------------------
// TPrinterSetupForm

VELMIRA_CLASS_INFO(TPrinterSetupForm, table) {}

TPrinterSetupForm::TPrinterSetupForm(TComponent* owner, const TDialogRequest& request)
    : TPrinterDialogForm(owner, request, QStringLiteral("Configurar impressão"), 424, 244),
      FModePrinter(request.PrinterName)
{
    TGroupBox* printer = Group(this, 8, 8, 408, 100, QStringLiteral("Impressora"));
    Label(this, printer, 12, 24, QStringLiteral("&Nome:"));
    FPrinterCombo = Place<TComboBox>(this, printer, 72, 20, 324, 21);
    Label(this, printer, 12, 54, QStringLiteral("Status:"));
    FStatusLabel = Place<TLabel>(this, printer, 72, 54, 324, 13);
    Label(this, printer, 12, 76, QStringLiteral("Local:"));
    FWhereLabel = Place<TLabel>(this, printer, 72, 76, 324, 13);
    TGroupBox* paper = Group(this, 8, 116, 256, 84, QStringLiteral("Papel"));
    Label(this, paper, 12, 24, QStringLiteral("&Tamanho:"));
    FPaperCombo = Place<TComboBox>(this, paper, 72, 20, 172, 21);
    Label(this, paper, 12, 54, QStringLiteral("&Origem:"));
    FSourceCombo = Place<TComboBox>(this, paper, 72, 50, 172, 21);
    AddOrientation(272, 116, 144);
    AddButtons();

    for (const TPrinterEntry& entry : EnumPrinters())
        FPrinterCombo->GetItems()->Add(entry.Name);
    // The requested printer is preferred, then the default one, then the first in the list. After
    // a fallback the name differs from FModePrinter, so PrinterChosen replaces the request's
    // settings with that printer's defaults.
    int32_t index = FPrinterCombo->GetItems()->IndexOf(request.PrinterName);
    if (index < 0)
        index = FPrinterCombo->GetItems()->IndexOf(DefaultPrinterName());
    FPrinterCombo->SetItemIndex(std::max(index, 0));
    FPrinterCombo->OnChange = [this](TObject*) { PrinterChosen(); };
    // Fills the status, paper and bin controls for the initial printer. It reads the orientation
    // buttons and writes the labels and combos, so all of them must exist by now.
    PrinterChosen();
}

// Another printer brings its own settings, in the orientation chosen so far.
void TPrinterSetupForm::PrinterChosen()
{
    const QString name = FPrinterCombo->GetText();
    FCaps = PrinterCapabilities(name).value_or(TPrinterCapabilities());
    // The first call for the requested printer skips this and keeps the request's settings. Going
    // from A to B and back to A loads A's defaults, not the settings A had at the start.
    if (name != FModePrinter) {
        const int16_t orientation = GetLandscapeButton()->GetChecked() ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        FMode = FCaps.Defaults;
        FMode.Orientation = orientation;
        FModePrinter = name;
    }
    const TPrinterStatus status = StatusOf(name);
    FStatusLabel->SetCaption(StatusText(status));
    FWhereLabel->SetCaption(status.Location);
    // A paper size counts only when its flag is set. Without the flag, or with a code the printer
    // does not list, the combo stays unselected and ChosenMode leaves the field alone.
    FillNames(FPaperCombo, FCaps.Papers, FMode.Has(DM_PAPERSIZE) ? IndexOfCode(FCaps.Papers, FMode.PaperSize) : -1);
    FillNames(FSourceCombo, FCaps.Bins,
              FMode.Has(DM_DEFAULTSOURCE) ? IndexOfCode(FCaps.Bins, FMode.DefaultSource) : -1);
}

QString TPrinterSetupForm::ChosenPrinter() const
{
    return FPrinterCombo->GetText();
}

// A paper or bin left unchosen (the settings named none the printer lists)
// stays as the settings had it.
TDeviceMode TPrinterSetupForm::ChosenMode() const
{
    TDeviceMode mode = ModeWithOrientation();
    if (FPaperCombo->GetItemIndex() >= 0) {
        // The index fits because PrinterChosen replaces FCaps and refills the combos together;
        // changing one without the other would pick the wrong paper or run past the end.
        const TPrinterPaper& paper = FCaps.Papers[static_cast<size_t>(FPaperCombo->GetItemIndex())];
        // Width and length are written along with the code, so the mode does not keep the measures
        // of the previous paper.
        mode.Set(DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH);
        mode.PaperSize = paper.Code;
        mode.PaperWidth = static_cast<int16_t>(paper.Width);
        mode.PaperLength = static_cast<int16_t>(paper.Height);
    }
    if (FSourceCombo->GetItemIndex() >= 0) {
        mode.Set(DM_DEFAULTSOURCE);
        mode.DefaultSource = FCaps.Bins[static_cast<size_t>(FSourceCombo->GetItemIndex())].Code;
    }
    return mode;
}

// ---------------------------------------------------------------------------
// TPrinterPropertiesForm

VELMIRA_CLASS_INFO(TPrinterPropertiesForm, table) {}

TPrinterPropertiesForm::TPrinterPropertiesForm(TComponent* owner, const TDialogRequest& request)
    : TPrinterDialogForm(owner, request, QStringLiteral("Propriedades de %1").arg(request.PrinterName), 344, 200),
      FPrinterName(request.PrinterName)
{
    TGroupBox* job = Group(this, 8, 8, 184, 148, QStringLiteral("Cópias e acabamento"));
    Label(this, job, 12, 24, QStringLiteral("&Cópias:"));
    FCopiesEdit = Place<TEdit>(this, job, 72, 20, 48, 21);
    auto* copiesUpDown = Place<TUpDown>(this, job, 120, 18, 17, 25);
    copiesUpDown->SetMin(1);
    // A printer reporting fewer than one copy is treated as making one, which keeps the maximum
    // from falling below the minimum.
    copiesUpDown->SetMax(std::max(FCaps.MaxCopies, 1));
    copiesUpDown->SetPosition(FMode.Copies);
    copiesUpDown->SetAssociate(FCopiesEdit);
    FCollate = Place<TCheckBox>(this, job, 12, 52, 160, 17, QStringLiteral("&Agrupar"));
    FCollate->SetChecked(FMode.Collate == DMCOLLATE_TRUE);
    FCollate->SetEnabled(FCaps.Collate);
    Label(this, job, 12, 82, QStringLiteral("&Frente e verso:"));
    FDuplexCombo = Place<TComboBox>(this, job, 12, 98, 160, 21);
    for (const char* text : {"Não", "Virar na borda longa", "Virar na borda curta"})
        FDuplexCombo->GetItems()->Add(QString::fromUtf8(text));
    // The combo lists the duplex modes in the order of their values: DMDUP_SIMPLEX gives index 0
    // and the next value 1, the long edge. Values outside the three are clamped, so one below
    // DMDUP_SIMPLEX shows as no duplex.
    FDuplexCombo->SetItemIndex(std::clamp<int32_t>(FMode.Duplex - DMDUP_SIMPLEX, 0, 2));
    FDuplexCombo->SetEnabled(FCaps.Duplex);
    FColor = Place<TCheckBox>(this, job, 12, 126, 160, 17, QStringLiteral("&Imprimir em cores"));
    FColor->SetChecked(FMode.Color == DMCOLOR_COLOR);
    FColor->SetEnabled(FCaps.Color);
    AddOrientation(200, 8, 136);
    AddButtons();
}

QString TPrinterPropertiesForm::ChosenPrinter() const
{
    return FPrinterName;
}

// Copies that are no number stay as they were; others are kept within what
// the printer makes.
TDeviceMode TPrinterPropertiesForm::ChosenMode() const
{
    TDeviceMode mode = ModeWithOrientation();
    bool number = false;
    const int32_t copies = FCopiesEdit->GetText().trimmed().toInt(&number);
    mode.Set(DM_COPIES | DM_COLLATE | DM_COLOR);
    // With a maximum of 99, "0" becomes 1, "500" becomes 99 and " 3 " becomes 3. Text that is no
    // number keeps the copies of FMode, though DM_COPIES is set either way.
    if (number)
        mode.Copies = static_cast<int16_t>(std::clamp(copies, 1, std::max(FCaps.MaxCopies, 1)));
    mode.Collate = FCollate->GetChecked() ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
    mode.Color = FColor->GetChecked() ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
    // Without duplex support the field and its flag stay as the request had them. Collate and
    // colour are written even when their boxes are disabled.
    if (FCaps.Duplex) {
        mode.Set(DM_DUPLEX);
        mode.Duplex = static_cast<int16_t>(DMDUP_SIMPLEX + FDuplexCombo->GetItemIndex());
    }
    return mode;
}

// ---------------------------------------------------------------------------

TDialogAnswer ShowPrinterSetupDialog(const TDialogRequest& request)
{
    // Checked before the form is built, as its printer list would be empty and leave nothing to
    // choose.
    if (EnumPrinters().empty()) {
        MessageBox(QStringLiteral("Não há impressora instalada."), QStringLiteral("Configurar impressão"),
                   MB_OK | MB_ICONWARNING);
        return TDialogAnswer(mrCancel);
    }
    // The form has no owner, so the unique_ptr alone frees it, after Execute has read the controls
    // into the answer.
    const auto form = std::make_unique<TPrinterSetupForm>(nullptr, request);
    return form->Execute();
}

TDialogAnswer ShowPrinterPropertiesDialog(const TDialogRequest& request)
{
    const auto form = std::make_unique<TPrinterPropertiesForm>(nullptr, request);
    return form->Execute();
}

// Returns an empty string when the user cancels, so callers must check for that before writing.
// The suggested name comes from the document's name, in the PDF printer's folder.
QString AskPdfPrinterFile(const QString& documentName)
{
    TSaveDialog dialog(nullptr);
    dialog.SetTitle(QStringLiteral("Salvar Saída de Impressão como"));
    dialog.SetFilter(QStringLiteral("Documento PDF (*.pdf)|*.pdf"));
    dialog.SetDefaultExt(QStringLiteral("pdf"));
    dialog.SetInitialDir(PdfPrinterFolder());
    dialog.SetFileName(DocumentFileBase(documentName) + QStringLiteral(".pdf"));
    // The user is asked before an existing file is replaced, and the folder must already exist.
    dialog.SetOptions({ofOverwritePrompt, ofHideReadOnly, ofPathMustExist});
    return dialog.Execute() ? dialog.GetFileName() : QString();
}
