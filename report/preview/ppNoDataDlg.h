#pragma once
// The notice that a report found no data to print.

#include "report/foundation/ppForms.h"

class TButton;
class TMemo;

class TppNoDataDialog : public TppCustomNoDataDialog {
    VELMIRA_CLASS(TppNoDataDialog, TppCustomNoDataDialog)

public:
    // 270 x 93 at 96 pixels per inch, centred on the screen.
    explicit TppNoDataDialog(TComponent* aOwner);

    TButton* GetBtnOk() const { return FbtnOK; }
    TMemo* GetMemMessage() const { return FmemMessage; }

protected:
    void LanguageChanged() override;

private:
    TButton* FbtnOK;
    TMemo* FmemMessage;
};

// Registers the dialog for the no-data dialog's place; safe to call again.
void ppRegisterNoDataDialog();
