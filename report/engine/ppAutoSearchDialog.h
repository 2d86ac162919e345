#pragma once
// The search dialog a report shows before printing: its criteria grouped by
// data view, one panel each, in a scroll box (one group) or on pages ordered
// by the groups' tab orders (several). OK checks every panel, shows what is
// wrong and writes the answers only when all are right.

#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "report/engine/ppAutoSearchPanel.h"
#include "report/foundation/ppForms.h"

#include <functional>
#include <memory>

using TppGetPanelClassEvent = std::function<void(TppAutoSearchField* aField, TClass& aPanelClass)>;
using TppCreatePanelEvent = std::function<void(TppAutoSearchField* aField, TppAutoSearchPanel* aPanel)>;

// Builds the containers and panels of the dialog and validates them.
class TppAutoSearchNotebook {
public:
    explicit TppAutoSearchNotebook(TWinControl* aParent) : FParent(aParent) {}
    // Detaches the criteria from their panels, then frees the containers.
    ~TppAutoSearchNotebook();

    void Init();
    void SetFocus();
    // Every panel is asked (each invalid one shows its error); the answers
    // are written only when all are valid.
    bool Valid();

    TppAutoSearchGroups* GetAutoSearchGroups() const { return FAutoSearchGroups; }
    void SetAutoSearchGroups(TppAutoSearchGroups* aValue) { FAutoSearchGroups = aValue; }
    bool GetDesigning() const { return FDesigning; }
    void SetDesigning(bool aValue) { FDesigning = aValue; }
    int32_t GetHeight() const { return FHeight; }
    int32_t GetWidth() const { return FWidth; }
    bool GetMandatoryFieldsExist() const { return FMandatoryFieldsExist; }
    TWinControl* GetParent() const { return FParent; }
    TPageControl* GetPageControl() const { return FPageControl; }
    TScrollBox* GetScrollBox() const { return FScrollBox; }
    // The panels in the order of their groups and criteria.
    std::vector<TppAutoSearchPanel*> Panels() const;

    TppCreatePanelEvent OnCreatePanel;
    TppGetPanelClassEvent OnGetPanelClass;

private:
    void CreatePages();
    // Designing: the page menu moving the active page, the tabs' error mark.
    void CreateDesignTools();
    void MoveActivePage(int32_t aDelta);
    // The error marks of the pages and, after a refused OK, the first page
    // holding an error in front.
    void MarkPages(const std::vector<TppAutoSearchPanel*>& aPanels, const std::vector<bool>& aValid);
    TScrollBox* ContainerFor(TppAutoSearchGroup* aGroup) const;
    TppAutoSearchPanel* CreatePanel(TppAutoSearchField* aField);
    void PlacePanel(TppAutoSearchPanel* aPanel, TppAutoSearchField* aField, TWinControl* aContainer);
    void CalcSize();

    TppAutoSearchGroups* FAutoSearchGroups = nullptr;
    bool FDesigning = false;
    int32_t FHeight = 0;
    bool FMandatoryFieldsExist = false;
    TPageControl* FPageControl = nullptr;
    TPopupMenu* FPageMenu = nullptr;
    TWinControl* FParent;
    TScrollBox* FScrollBox = nullptr;
    int32_t FWidth = 0;
};

class TppAutoSearchDialog : public TppCustomAutoSearchDialog {
    VELMIRA_CLASS(TppAutoSearchDialog, TppCustomAutoSearchDialog)

public:
    explicit TppAutoSearchDialog(TComponent* aOwner);
    ~TppAutoSearchDialog() override;

    void Init() override;
    void AssignAutoSearchFields(const std::vector<TppRelative*>& aAutoSearchFields) override;
    TppAutoSearchGroups* GetAutoSearchGroups() const override { return FAutoSearchGroups.get(); }
    void SetAutoSearchGroups(TppAutoSearchGroups* aValue) override { FAutoSearchGroups->Assign(aValue); }
    TppAutoSearchNotebook* GetNotebook() const { return FNotebook.get(); }
    TButton* GetOKButton() const { return btnOK; }
    TButton* GetCancelButton() const { return btnCancel; }
    TLabel* GetMandatoryLabel() const { return lblMandatory; }

protected:
    void LanguageChanged() override;
    void Activate() override;
    // Hooks for descendant forms; nothing here.
    virtual void GetPanelClass(TppAutoSearchField* aField, TClass& aPanelClass);
    virtual void CreatePanel(TppAutoSearchField* aField, TppAutoSearchPanel* aPanel);

private:
    void btnOKClick();

    std::unique_ptr<TppAutoSearchGroups> FAutoSearchGroups;
    std::unique_ptr<TppAutoSearchNotebook> FNotebook;
    TPanel* pnlBottom = nullptr;
    TShape* shpMandatory = nullptr;
    TLabel* lblMandatory = nullptr;
    TPanel* pnlButtons = nullptr;
    TButton* btnOK = nullptr;
    TButton* btnCancel = nullptr;
};

// Registers the dialog for TppCustomAutoSearchDialog and its panels.
void RegisterAutoSearchDialogClasses();
