#pragma once
// The dialog shown while a report goes to the printer or to a file: the
// printing device writes its progress into it, and its Cancel button stops
// the job.

#include "report/foundation/ppForms.h"

class TButton;
class TMemo;

class TppCancelDialog : public TppCustomCancelDialog {
    VELMIRA_CLASS(TppCancelDialog, TppCustomCancelDialog)

public:
    // 270 x 133 at 96 pixels per inch, centred on the screen.
    explicit TppCancelDialog(TComponent* aOwner);

    TButton* btnCancel;
    TMemo* memMessage;

protected:
    void Activate() override;
    void LanguageChanged() override;
    void PrintProgressChanged() override;

private:
    void btnCancelClick();
};

// What the cancel and no-data dialogs share: a bordered dialog 270 pixels
// wide showing an hourglass, its centred read-only message and its button
// (Esc clicks it), all laid out at 96 pixels per inch.
void ppSetupMessageForm(TppForm* aForm, int32_t aClientHeight);
TMemo* ppCreateMessageMemo(TppForm* aForm, int32_t aHeight);
TButton* ppCreateMessageButton(TppForm* aForm, int32_t aLeft, int32_t aTop, TModalResult aModalResult);

// Registers the dialog for the cancel dialog's place; safe to call again.
void ppRegisterCancelDialog();
