#pragma once
// The dialog that tells of an error while a template loads and asks whether
// to ignore it, ignore all such errors, or cancel the load.

#include "report/foundation/ppForms.h"

class TButton;
class TLabel;
class TBevel;

class TppTemplateErrorDialog : public TppCustomTemplateErrorDialog {
    VELMIRA_CLASS(TppTemplateErrorDialog, TppCustomTemplateErrorDialog)

public:
    // 307 x 121 at 96 dots per inch, centred on the screen.
    explicit TppTemplateErrorDialog(TComponent* aOwner);

    QString GetErrorMessage() const override;
    void SetErrorMessage(const QString& aValue) override;

    TButton* GetIgnoreButton() const { return FIgnoreButton; }
    TButton* GetCancelButton() const { return FCancelButton; }
    TButton* GetIgnoreAllButton() const { return FIgnoreAllButton; }

protected:
    void LanguageChanged() override;

private:
    TBevel* FFrame;
    TLabel* FMessage;
    TButton* FIgnoreButton;
    TButton* FCancelButton;
    TButton* FIgnoreAllButton;
};

// Registers the dialog for the template-error dialog's place; safe to call
// again.
void ppRegisterTemplateErrorDialog();
