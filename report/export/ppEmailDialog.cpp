/*
 * Builds the compose window in code and keeps it in step with its own copy of the e-mail settings.
 * SetEmailSettings fills the boxes from that copy, and Send runs the way back: DialogToSettings
 * writes the boxes into it, ValidateSettings checks it, and only then does the window close with
 * mrOk. The preview choice and the login details skip the boxes and go straight into the settings.
 * FRows holds the box, the caption and the shown state of each row; ToggleRow moves rows up and
 * down, while FitCaptions sets the left edge the boxes share.
 */
#include "report/export/ppEmailDialog.h"

#include "platform/rtl/StringList.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "report/export/ppEmailDialogMenus.h"
#include "report/export/ppEmailLoginDialog.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppEmailSettings.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUnits.h"
#include "report/toolbar/ppWKVStatusBars.h"

VELMIRA_CLASS_INFO(TppEmailDialog, table) { Q_UNUSED(table); }

namespace {

constexpr int32_t EditLeft = 85;
constexpr int32_t EditWidth = 840;
constexpr int32_t EditHeight = 19;
constexpr int32_t RowGap = 6;

// Where each row starts and the language text of its label or button.
struct TRowLayout {
    int32_t Top;
    int32_t TextNumber;
};
// One entry per TRow, in the enum's order, since the rows are looked up by index. The tops are for
// the opening layout, where a hidden row takes no room and so has the same top as the row after
// it: From and To both start at 55, and showing From pushes To down to 80.
constexpr std::array<TRowLayout, TppEmailDialog::erCount> RowLayout{{
    {55, 1082},  // From
    {55, 1081},  // To
    {80, 1083},  // CC
    {105, 1084}, // BCC
    {105, 1087}, // Subject
    {130, 1085}, // Attach
    {130, 1086}, // Reply To
    {130, 1076}, // Report
    {130, 0},    // advanced panel
}};

// A button's caption ends in dots because it opens a file dialog; a label's ends in a colon.
QString RowCaption(TppEmailDialog::TRow aRow, bool aButton)
{
    return ppLoadStr(RowLayout[aRow].TextNumber) + (aButton ? QStringLiteral("...") : QStringLiteral(":"));
}

void ShowEmailError(const QString& aText) { MessageBox(aText, QStringLiteral("Email Error"), MB_OK); }

} // namespace

// The order matters: FillFileTypes needs the combo box CreateAdvancedPanel makes, and
// LanguageChanged comes last because it sets captions on the menu, the toolbar, the rows and the
// panel, and then measures them.
TppEmailDialog::TppEmailDialog(TComponent* aOwner) : TppCustomEmailDialog(aOwner)
{
    SetName(QStringLiteral("ppEmailDialog"));
    SetCaption(QStringLiteral("Folioforge Email"));
    SetClientSize(950, 650);
    SetColor(clBtnFace);
    // The controls are created with this window as their owner, which frees them; the members are
    // plain pointers and the destructor has nothing to delete.
    FStatusBar = new TppWKVStatusBar(this);
    FStatusBar->SetName(QStringLiteral("sbEmailStatus"));
    FStatusBar->SetParent(this);
    FStatusBar->SetAlign(alBottom);
    FOpenDialog = new TOpenDialog(this);
    FOpenDialog->SetName(QStringLiteral("dlgOpenAtt"));
    FOpenDialog->SetTitle(QStringLiteral("Insert Attachment"));
    FOpenDialog->SetOptions({ofHideReadOnly, ofAllowMultiSelect});
    FSaveDialog = new TSaveDialog(this);
    FSaveDialog->SetName(QStringLiteral("dlgSaveFile"));
    FSaveDialog->SetTitle(QStringLiteral("File Name"));
    FSaveDialog->SetOptions({ofHideReadOnly, ofOverwritePrompt});
    CreateDock();
    CreateRows();
    CreateAdvancedPanel();
    FBody = new TMemo(this);
    FBody->SetParent(this);
    FBody->SetBounds(25, 145, 900, 460);
    FBody->SetScrollBars(ssVertical);
    FBody->SetAnchors({akLeft, akTop, akRight, akBottom});
    FillFileTypes();
    LanguageChanged();
}

TppEmailDialog::~TppEmailDialog() = default;

void TppEmailDialog::CreateDock()
{
    FMenuDock = new TppDock(this);
    FMenuDock->SetParent(this);
    FMenuDock->SetAlign(alTop);
    FMenuDock->BeginUpdate();
    try {
        FMenu = new TppEmailMenu(this);
        FMenu->Initialize(FMenuDock);
        FToolbar = new TppEmailToolbar(this);
        FToolbar->SetDockRow(1);
        FToolbar->Initialize(FMenuDock);
        // Uses the settings the base class already holds at construction; SetEmailSettings sets
        // this again from the ones it is given.
        FMenu->GetConnectionMenu()->SetVisible(GetEmailSettings()->GetLoginRequired());
    } catch (...) {
        // Ends the update on the failure path too, so that BeginUpdate is matched before the
        // exception goes on.
        FMenuDock->EndUpdate();
        throw;
    }
    FMenuDock->EndUpdate();
}

// Call it after AddEditRow for the same row: it takes its visibility from Shown, which is still
// false until AddEditRow sets it. The width of 40 is only a start, as FitCaptions widens the label
// to its text.
TLabel* TppEmailDialog::AddLabel(TRow aRow, int32_t aTop)
{
    auto* label = new TLabel(this);
    label->SetParent(this);
    label->SetBounds(25, aTop + 3, 40, 13);
    label->SetVisible(FRows[aRow].Shown);
    FRows[aRow].Caption = label;
    return label;
}

TEdit* TppEmailDialog::AddEditRow(TRow aRow, int32_t aTop, bool aShown)
{
    FRows[aRow].Shown = aShown;
    auto* edit = new TEdit(this);
    edit->SetParent(this);
    edit->SetBounds(EditLeft, aTop, EditWidth, EditHeight);
    edit->SetAnchors({akLeft, akTop, akRight});
    edit->SetVisible(aShown);
    FRows[aRow].Box = edit;
    return edit;
}

// The button starts hidden whatever the row's Shown says, so it suits only rows created hidden, as
// Attach and Report are.
TSpeedButton* TppEmailDialog::AddFileButton(TRow aRow, int32_t aTop, std::function<void()> aClick)
{
    auto* button = new TSpeedButton(this);
    button->SetParent(this);
    button->SetFlat(true);
    button->SetBounds(21, aTop, 50, EditHeight);
    button->SetVisible(false);
    button->OnClick = [click = std::move(aClick)](TObject*) { click(); };
    FRows[aRow].Caption = button;
    return button;
}

void TppEmailDialog::CreateRows()
{
    const auto top = [](TRow aRow) { return RowLayout[aRow].Top; };
    FFromEditBox = AddEditRow(erFrom, top(erFrom), false);
    AddLabel(erFrom, top(erFrom));
    FToEditBox = AddEditRow(erTo, top(erTo), true);
    AddLabel(erTo, top(erTo));
    FCCEditBox = AddEditRow(erCC, top(erCC), true);
    AddLabel(erCC, top(erCC));
    FBCCEditBox = AddEditRow(erBCC, top(erBCC), false);
    AddLabel(erBCC, top(erBCC));
    FSubjectEditBox = AddEditRow(erSubject, top(erSubject), true);
    AddLabel(erSubject, top(erSubject));
    FAttachEditBox = AddEditRow(erAttach, top(erAttach), false);
    FAttachButton = AddFileButton(erAttach, top(erAttach), [this] { AttachButtonClick(); });
    FReplyToEditBox = AddEditRow(erReplyTo, top(erReplyTo), false);
    AddLabel(erReplyTo, top(erReplyTo));
    FReportEditBox = AddEditRow(erReport, top(erReport), false);
    FReportButton = AddFileButton(erReport, top(erReport), [this] { ReportButtonClick(); });
}

void TppEmailDialog::CreateAdvancedPanel()
{
    auto* panel = new TPanel(this);
    panel->SetParent(this);
    // The panel's row keeps Shown at its default of false, matching the hidden panel, and has no
    // Caption; code that walks FRows must allow for that null.
    panel->SetBounds(EditLeft, RowLayout[erAdvanced].Top, 350, 42);
    panel->SetBevelOuter(bvLowered);
    panel->SetVisible(false);
    FRows[erAdvanced].Box = panel;
    FFileTypeGroup = new TGroupBox(this);
    FFileTypeGroup->SetParent(panel);
    FFileTypeGroup->SetBounds(10, 1, 215, 37);
    FFileTypeLabel = new TLabel(this);
    FFileTypeLabel->SetParent(FFileTypeGroup);
    FFileTypeLabel->SetBounds(5, 13, 46, 13);
    FFileTypeComboBox = new TComboBox(this);
    FFileTypeComboBox->SetParent(FFileTypeGroup);
    FFileTypeComboBox->SetBounds(57, 11, 152, 21);
    FDeleteFileCheckBox = new TCheckBox(this);
    FDeleteFileCheckBox->SetParent(panel);
    FDeleteFileCheckBox->SetBounds(255, 14, 74, 16);
}

// Adds to the combo box's list without clearing it, so it is meant to run once, from the
// constructor.
void TppEmailDialog::FillFileTypes()
{
    // The screen and the printer make no file to attach.
    TStringList names;
    ListDeviceNames(names);
    TStringList* types = FFileTypeComboBox->GetItems();
    for (int32_t i = 0; i < names.GetCount(); ++i)
        if (names[i].compare(QStringLiteral("Screen"), Qt::CaseInsensitive) != 0 &&
            names[i].compare(QStringLiteral("Printer"), Qt::CaseInsensitive) != 0)
            types->Add(names[i]);
}

void TppEmailDialog::LanguageChanged()
{
    // Stops before erAdvanced, which has no caption and whose text number of 0 is therefore never
    // loaded.
    for (int32_t row = erFrom; row < erAdvanced; ++row)
        if (TControl* caption = FRows[size_t(row)].Caption)
            caption->SetCaption(RowCaption(TRow(row), caption == FAttachButton || caption == FReportButton));
    FFileTypeLabel->SetCaption(ppLoadStr(1078) + QStringLiteral(":"));
    FDeleteFileCheckBox->SetCaption(ppLoadStr(1089));
    FMenu->LanguageChanged();
    FToolbar->LanguageChanged();
    FitCaptions();
}

void TppEmailDialog::FitCaptions()
{
    // A language's captions may be longer than the places drawn for them
    // (the program's own "Responder para" is): the caption column widens and
    // the boxes give up that room, so no caption is cut off.
    const auto textWidth = [](const TControl* aControl) {
        return ppGetTextWidth(*aControl->GetFont(), aControl->GetCaption());
    };
    // Starts again from 85 on each call, so the column narrows when a language with shorter
    // captions follows. At their least widths a button needs 21 + 50 + 4 = 75 and a label 25 + 40
    // + 4 = 69, which leaves 85 in force.
    int32_t boxLeft = EditLeft;
    // Hidden rows are measured as well, so showing one later needs no new fitting.
    for (TRowControls& row : FRows) {
        auto* button = dynamic_cast<TSpeedButton*>(row.Caption);
        if (button)
            button->SetWidth(std::max(50, textWidth(button) + 8));
        else if (row.Caption)
            row.Caption->SetWidth(std::max(40, textWidth(row.Caption)));
        if (row.Caption)
            boxLeft = std::max(boxLeft, row.Caption->GetLeft() + row.Caption->GetWidth() + 4);
    }
    for (TRowControls& row : FRows) {
        // An edit keeps its right edge and gives up width, while the advanced panel keeps its
        // width and moves as a whole. With a label text 70 wide, boxLeft is 25 + 70 + 4 = 99, and
        // an edit from 85 to 925 becomes one from 99 to 925, 826 wide.
        const int32_t right = row.Box == FRows[erAdvanced].Box ? boxLeft + row.Box->GetWidth()
                                                                : row.Box->GetLeft() + row.Box->GetWidth();
        row.Box->SetBounds(boxLeft, row.Box->GetTop(), right - boxLeft, row.Box->GetHeight());
    }
    FFileTypeLabel->SetWidth(std::max(46, textWidth(FFileTypeLabel)));
    // The combo box keeps its right edge at 209, inside the group box. A label 80 wide puts its
    // left at 5 + 80 + 6 = 91 and leaves it 118 of its 152 pixels.
    const int32_t comboLeft = std::max(57, FFileTypeLabel->GetLeft() + FFileTypeLabel->GetWidth() + 6);
    FFileTypeComboBox->SetBounds(comboLeft, 11, 209 - comboLeft, 21);
    // The check box may grow only up to the panel's edge: 350 - 255 - 2 = 93 pixels.
    const int32_t panelRoom = FRows[erAdvanced].Box->GetWidth() - FDeleteFileCheckBox->GetLeft() - 2;
    FDeleteFileCheckBox->SetWidth(std::min(panelRoom, std::max(74, textWidth(FDeleteFileCheckBox) + 20)));
}

// Reads from GetEmailSettings after the inherited call, not from aValue, so the boxes show the
// window's own copy. Values for hidden rows are filled in too, but no row is shown because of
// them.
void TppEmailDialog::SetEmailSettings(TppEmailSettings* aValue)
{
    inherited::SetEmailSettings(aValue);
    TppEmailSettings* settings = GetEmailSettings();
    FToEditBox->SetText(settings->GetRecipients()->GetCommaText());
    FCCEditBox->SetText(settings->GetCarbonCopy()->GetCommaText());
    FBCCEditBox->SetText(settings->GetBlindCarbonCopy()->GetCommaText());
    FAttachEditBox->SetText(settings->GetAttachments()->GetCommaText());
    FSubjectEditBox->SetText(settings->GetSubject());
    FFromEditBox->SetText(settings->GetFromAddress());
    FReplyToEditBox->SetText(settings->GetReplyTo());
    FReportEditBox->SetText(settings->GetFileName());
    FDeleteFileCheckBox->SetChecked(settings->GetDeleteFile());
    FFileTypeComboBox->SetText(settings->GetReportFormat());
    FMenu->GetOptionsMenu()->GetPreview()->SetChecked(settings->GetPreviewInEmailClient());
    FMenu->GetConnectionMenu()->SetVisible(settings->GetLoginRequired());
    // The signature goes under what the report's body already says.
    TStrings signature;
    settings->RetrieveSignature(signature);
    QStringList lines;
    for (const TStrings* part : std::initializer_list<const TStrings*>{settings->GetBody(), &signature})
        for (int32_t i = 0; i < part->GetCount(); ++i)
            lines << (*part)[i];
    FBody->SetText(lines.join(u'\n'));
}

void TppEmailDialog::Init() {}

// Reads every box whether its row is shown or not, so a value in a hidden BCC or Reply To row
// still counts. The body is replaced by the memo's lines, including the signature SetEmailSettings
// put there.
void TppEmailDialog::DialogToSettings()
{
    TppEmailSettings* settings = GetEmailSettings();
    settings->GetRecipients()->SetCommaText(FToEditBox->GetText());
    settings->GetCarbonCopy()->SetCommaText(FCCEditBox->GetText());
    settings->GetBlindCarbonCopy()->SetCommaText(FBCCEditBox->GetText());
    settings->GetAttachments()->SetCommaText(FAttachEditBox->GetText());
    settings->SetSubject(FSubjectEditBox->GetText());
    settings->SetFromAddress(FFromEditBox->GetText());
    settings->SetReplyTo(FReplyToEditBox->GetText());
    settings->GetBody()->Assign(*FBody->GetLines());
    settings->SetFileName(FReportEditBox->GetText());
    settings->SetReportFormat(FFileTypeComboBox->GetText());
    settings->SetDeleteFile(FDeleteFileCheckBox->GetChecked());
}

// Checks the settings and not the boxes, so DialogToSettings must run first. Only the To list
// counts as recipients; a message with just CC or BCC is turned down. The first failure ends the
// check, so the user sees one message at a time.
bool TppEmailDialog::ValidateSettings()
{
    TppEmailSettings* settings = GetEmailSettings();
    if (settings->GetRecipients()->GetCount() == 0) {
        ShowEmailError(QStringLiteral("At least one recipient required."));
        return false;
    }
    if (settings->GetFileName().isEmpty()) {
        ShowEmailError(QStringLiteral("Please choose a file name."));
        return false;
    }
    return true;
}

// When the check fails the modal result stays unset and the window remains open, but the settings
// already hold what was typed.
void TppEmailDialog::ehSendClick(TObject*)
{
    DialogToSettings();
    if (ValidateSettings())
        SetModalResult(mrOk);
}

// The boxes are only emptied here, and their settings follow at the next DialogToSettings; the
// host, user name and password have no box and are cleared in the settings at once. The file
// format, the delete check box and the preview choice stay. As the report's file name is emptied
// too, Send asks for a new one.
void TppEmailDialog::ehNewClick(TObject*)
{
    for (TEdit* edit : {FToEditBox, FCCEditBox, FBCCEditBox, FSubjectEditBox, FAttachEditBox, FFromEditBox,
                        FReplyToEditBox, FReportEditBox})
        edit->Clear();
    FBody->Clear();
    TppEmailSettings* settings = GetEmailSettings();
    settings->SetHostAddress(QString());
    settings->SetUserName(QString());
    settings->SetPassword(QString());
}

void TppEmailDialog::ehCloseClick(TObject*) { Close(); }

// Changes the settings directly, which is why DialogToSettings has no line for the preview, and
// then sets the menu's check mark from the stored value.
void TppEmailDialog::ehPreviewClick(TObject*)
{
    TppEmailSettings* settings = GetEmailSettings();
    settings->SetPreviewInEmailClient(!settings->GetPreviewInEmailClient());
    FMenu->GetOptionsMenu()->GetPreview()->SetChecked(settings->GetPreviewInEmailClient());
}

void TppEmailDialog::ToggleRow(TRow aRow, TppWKVItem* aItem)
{
    TRowControls& toggled = FRows[aRow];
    toggled.Shown = !toggled.Shown;
    aItem->SetChecked(toggled.Shown);
    toggled.Box->SetVisible(toggled.Shown);
    if (toggled.Caption)
        toggled.Caption->SetVisible(toggled.Shown);
    // The row's height plus the gap, down when shown and up when hidden: 19 + 6 = 25 for an edit,
    // 42 + 6 = 48 for the advanced panel.
    const int32_t shift = (toggled.Box->GetHeight() + RowGap) * (toggled.Shown ? 1 : -1);
    // Hidden rows below move as well, so each one is already in place when its turn comes and the
    // order in which rows are shown makes no difference. The toggled row itself stays where it is.
    for (size_t row = size_t(aRow) + 1; row < FRows.size(); ++row)
        for (TControl* control : {FRows[row].Box, FRows[row].Caption})
            if (control)
                control->SetTop(control->GetTop() + shift);
    // The top moves and the height gives way by the same amount, so the body's bottom edge stays
    // put. Showing BCC in the opening layout takes the body from top 145, height 460 to top 170,
    // height 435, and hiding it restores both.
    FBody->SetBounds(FBody->GetLeft(), FBody->GetTop() + shift, FBody->GetWidth(), FBody->GetHeight() - shift);
}

void TppEmailDialog::ehFromClick(TObject*) { ToggleRow(erFrom, FMenu->GetOptionsMenu()->GetFrom()); }

void TppEmailDialog::ehAttachClick(TObject*) { ToggleRow(erAttach, FMenu->GetOptionsMenu()->GetAttach()); }

void TppEmailDialog::ehBCCClick(TObject*) { ToggleRow(erBCC, FMenu->GetOptionsMenu()->GetBCC()); }

void TppEmailDialog::ehReplyToClick(TObject*) { ToggleRow(erReplyTo, FMenu->GetOptionsMenu()->GetReplyTo()); }

void TppEmailDialog::ehFileNameClick(TObject*)
{
    ToggleRow(erReport, FMenu->GetOptionsMenu()->GetReport()->GetFileName());
}

void TppEmailDialog::ehAdvancedClick(TObject*)
{
    ToggleRow(erAdvanced, FMenu->GetOptionsMenu()->GetReport()->GetAdvanced());
}

void TppEmailDialog::ehLoginClick(TObject*)
{
    TppEmailSettings* settings = GetEmailSettings();
    // Lives on the stack without an owner, so it is destroyed once, when this method returns.
    // Cancelling leaves the settings as they were.
    TppEmailLoginDialog login(nullptr);
    login.SetHostAddress(settings->GetHostAddress());
    login.SetUserName(settings->GetUserName());
    login.SetPassword(settings->GetPassword());
    login.SetPort(settings->GetPort());
    if (login.ShowModal() != mrOk)
        return;
    settings->SetHostAddress(login.GetHostAddress());
    settings->SetUserName(login.GetUserName());
    settings->SetPassword(login.GetPassword());
}

void TppEmailDialog::AttachButtonClick()
{
    if (!FOpenDialog->Execute())
        return;
    // The chosen files come as comma text, the form DialogToSettings later hands to SetCommaText,
    // so they can be appended to the box after a comma: "a.txt" followed by a choice of b.txt and
    // c.txt gives "a.txt,b.txt,c.txt". An empty box takes the choice alone, without a leading
    // comma.
    const QString chosen = FOpenDialog->GetFiles()->GetCommaText();
    const QString current = FAttachEditBox->GetText();
    FAttachEditBox->SetText(current.isEmpty() ? chosen : current + u',' + chosen);
}

void TppEmailDialog::ReportButtonClick()
{
    if (FSaveDialog->Execute())
        FReportEditBox->SetText(FSaveDialog->GetFileName());
}

void ppRegisterEmailDialog()
{
    // A static local is constructed on the first call only and destroyed at program exit, so its
    // lifetime is that of the registration. It pairs the base dialog class, the one looked up,
    // with this window's class.
    static const TppFormRegistration registration(TppCustomEmailDialog::ClassInfo(), TppEmailDialog::ClassInfo());
}
