#pragma once
// The compose window the e-mailer shows before a report goes out: the
// addresses, subject, body, attachments, the attachment's file name and
// format and whether the file is deleted after sending. From, BCC, Attach,
// Reply To, the file name and the advanced panel are rows the Options menu
// shows and hides; the rows below move to make room and the body gives up
// the height. The e-mailer finds it through the form registry.

#include "report/foundation/ppForms.h"

#include <array>

class TCheckBox;
class TComboBox;
class TEdit;
class TGroupBox;
class TLabel;
class TMemo;
class TOpenDialog;
class TSaveDialog;
class TSpeedButton;
class TppDock;
class TppEmailMenu;
class TppEmailToolbar;
class TppWKVItem;
class TppWKVStatusBar;

class TppEmailDialog : public TppCustomEmailDialog {
    VELMIRA_CLASS(TppEmailDialog, TppCustomEmailDialog)

public:
    // The rows from the top; each moves with the rows above it.
    enum TRow { erFrom, erTo, erCC, erBCC, erSubject, erAttach, erReplyTo, erReport, erAdvanced, erCount };

    // 950 x 650 client pixels.
    explicit TppEmailDialog(TComponent* aOwner);
    ~TppEmailDialog() override;

    // The settings are copied, then shown; a signature goes under the body.
    void SetEmailSettings(TppEmailSettings* aValue) override;
    // Nothing to prepare: everything the window shows comes with the settings.
    void Init() override;
    void DialogToSettings();
    // False, after telling the user, without recipients or a file name.
    bool ValidateSettings();

    void ehSendClick(TObject* Sender);
    void ehNewClick(TObject* Sender);
    void ehCloseClick(TObject* Sender);
    void ehPreviewClick(TObject* Sender);
    void ehFromClick(TObject* Sender);
    void ehAttachClick(TObject* Sender);
    void ehBCCClick(TObject* Sender);
    void ehReplyToClick(TObject* Sender);
    void ehFileNameClick(TObject* Sender);
    void ehAdvancedClick(TObject* Sender);
    void ehLoginClick(TObject* Sender);

    TppEmailMenu* GetMenu() const { return FMenu; }
    void SetMenu(TppEmailMenu* aValue) { FMenu = aValue; }
    TppEmailToolbar* GetToolbar() const { return FToolbar; }
    TEdit* GetToEditBox() const { return FToEditBox; }
    TEdit* GetCCEditBox() const { return FCCEditBox; }
    TEdit* GetBCCEditBox() const { return FBCCEditBox; }
    TEdit* GetSubjectEditBox() const { return FSubjectEditBox; }
    TEdit* GetAttachEditBox() const { return FAttachEditBox; }
    TEdit* GetFromEditBox() const { return FFromEditBox; }
    TEdit* GetReplyToEditBox() const { return FReplyToEditBox; }
    TEdit* GetReportEditBox() const { return FReportEditBox; }
    TMemo* GetBody() const { return FBody; }
    TComboBox* GetFileTypeComboBox() const { return FFileTypeComboBox; }
    TCheckBox* GetDeleteFileCheckBox() const { return FDeleteFileCheckBox; }
    TSpeedButton* GetAttachButton() const { return FAttachButton; }
    TSpeedButton* GetReportButton() const { return FReportButton; }
    TppWKVStatusBar* GetStatusBar() const { return FStatusBar; }
    // The row's box: its edit, or the advanced panel.
    TControl* GetRowBox(TRow aRow) const { return FRows[aRow].Box; }
    bool GetRowShown(TRow aRow) const { return FRows[aRow].Shown; }

protected:
    void LanguageChanged() override;

private:
    struct TRowControls {
        TControl* Box = nullptr;
        // The label, or the button that opens a file dialog.
        TControl* Caption = nullptr;
        bool Shown = false;
    };

    void CreateDock();
    void CreateRows();
    void CreateAdvancedPanel();
    TEdit* AddEditRow(TRow aRow, int32_t aTop, bool aShown);
    TLabel* AddLabel(TRow aRow, int32_t aTop);
    TSpeedButton* AddFileButton(TRow aRow, int32_t aTop, std::function<void()> aClick);
    void FillFileTypes();
    void FitCaptions();
    // Shows or hides the row, moves the rows below it and resizes the body.
    void ToggleRow(TRow aRow, TppWKVItem* aItem);
    void AttachButtonClick();
    void ReportButtonClick();

    TppDock* FMenuDock = nullptr;
    TppEmailMenu* FMenu = nullptr;
    TppEmailToolbar* FToolbar = nullptr;
    TppWKVStatusBar* FStatusBar = nullptr;
    TOpenDialog* FOpenDialog = nullptr;
    TSaveDialog* FSaveDialog = nullptr;
    std::array<TRowControls, erCount> FRows;
    TEdit* FToEditBox = nullptr;
    TEdit* FCCEditBox = nullptr;
    TEdit* FBCCEditBox = nullptr;
    TEdit* FSubjectEditBox = nullptr;
    TEdit* FAttachEditBox = nullptr;
    TEdit* FFromEditBox = nullptr;
    TEdit* FReplyToEditBox = nullptr;
    TEdit* FReportEditBox = nullptr;
    TSpeedButton* FAttachButton = nullptr;
    TSpeedButton* FReportButton = nullptr;
    TMemo* FBody = nullptr;
    TGroupBox* FFileTypeGroup = nullptr;
    TLabel* FFileTypeLabel = nullptr;
    TComboBox* FFileTypeComboBox = nullptr;
    TCheckBox* FDeleteFileCheckBox = nullptr;
};

// Registers the window for the compose dialog's place; safe to call again.
// It is unregistered when the program ends.
void ppRegisterEmailDialog();
