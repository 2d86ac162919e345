#pragma once
// The dialog that chooses a template stored in a database for opening, or
// names one for saving: the names of every template record of the database
// pipeline in a sorted list, the chosen name in an edit box. Closing checks
// the name against the records: opening needs a record of that name (letter
// case ignored), saving over one asks first.

#include "report/foundation/ppForms.h"

class TButton;
class TEdit;
class THeaderControl;
class TLabel;
class TListBox;
class TppDataPipeline;

class TppTemplateDialog : public TppCustomTemplateDialog {
    VELMIRA_CLASS(TppTemplateDialog, TppCustomTemplateDialog)

public:
    // 419 x 265 at 96 pixels per inch, centred on the screen.
    explicit TppTemplateDialog(TComponent* aOwner);

    void SetDataPipeline(TComponent* aValue) override;
    QString GetTemplateName() const override;
    void SetTemplateName(const QString& aValue) override;
    // A copy of the listed names, taken when asked.
    TStrings* GetTemplateNames() const override;
    void SetTemplateNames(TStrings* aValue) override;
    bool CloseQuery() override;

    THeaderControl* GethdrList() const { return hdrList; }
    TListBox* GetlbxTemplates() const { return lbxTemplates; }
    TLabel* GetlblTemplateName() const { return lblTemplateName; }
    TEdit* GetedtTemplateName() const { return edtTemplateName; }
    TButton* GetbtnOK() const { return btnOK; }
    TButton* GetbtnCancel() const { return btnCancel; }

protected:
    // Lists the names and sets the texts of the dialog's kind.
    void Activate() override;

    TppDataPipeline* FDataPipeline = nullptr;

private:
    void ListTemplateNames();
    void lbxTemplatesClick();
    void lbxTemplatesDblClick();
    bool TemplateExists();

    THeaderControl* hdrList;
    TListBox* lbxTemplates;
    TLabel* lblTemplateName;
    TEdit* edtTemplateName;
    TButton* btnOK;
    TButton* btnCancel;
    std::unique_ptr<TStrings> FTemplateNames;
};

// Registers the dialog for the template dialog's place; safe to call again.
void ppRegisterTemplateDialog();
