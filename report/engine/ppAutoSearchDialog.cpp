/*
 * Builds a dialog that asks for search criteria, with one panel per field. AssignAutoSearchFields
 * must fill the groups before Init, which creates the notebook; the notebook picks a panel class
 * for each field, stacks the panels in a single scroll box or on one page per group, and measures
 * them so that the form can fit its content. OK goes through the notebook's Valid, which checks
 * the panels, marks failing pages and applies the values only when all of them pass. The dialog
 * owns the groups and the notebook borrows them, so the notebook has to go first.
 */
#include "report/engine/ppAutoSearchDialog.h"

#include "platform/graphics/Bitmap.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "report/foundation/ppComm.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUnits.h"
#include "report/foundation/ppUtils.h"

#include <algorithm>

VELMIRA_CLASS_INFO(TppAutoSearchDialog, table) {}

namespace {

int32_t S(int32_t aValue)
{
    return ppScaleToScreenDPI(aValue);
}

bool IsDateType(TppDataType aDataType)
{
    return aDataType == dtDate || aDataType == dtTime || aDataType == dtDateTime;
}

// The panel of a criterion's operator family: lookup entries first, then dates.
TClass PanelClassFor(const TppAutoSearchField* aField)
{
    const bool lookup = aField->HasLookupList();
    // A lookup list outranks the data type: a dtDate field with a list and soBetween gets
    // TppBetweenLookupListSearchPanel, not the date panel.
    const bool date = !lookup && IsDateType(aField->GetDataType());
    switch (aField->GetSearchOperator()) {
    case soBetween:
    case soNotBetween:
        return lookup ? TppBetweenLookupListSearchPanel::ClassInfo()
               : date ? TppBetweenDateTimeSearchPanel::ClassInfo()
                      : TppBetweenSearchPanel::ClassInfo();
    case soInList:
    case soNotInList:
        return lookup ? TppInListLookupListSearchPanel::ClassInfo()
               : date ? TppInListDateTimeSearchPanel::ClassInfo()
                      : TppInListSearchPanel::ClassInfo();
    default:
        return lookup ? TppSimpleLookupListSearchPanel::ClassInfo()
               : date ? TppSimpleDateTimeSearchPanel::ClassInfo()
                      : TppSimpleSearchPanel::ClassInfo();
    }
}

TScrollBox* NewScrollBox(TWinControl* aOwner, TWinControl* aParent)
{
    auto* box = new TScrollBox(aOwner);
    box->SetParent(aParent);
    box->SetBorderStyle(bsNone);
    box->SetAlign(alClient);
    return box;
}

// The scroll box that fills a page.
TScrollBox* PageBox(TTabSheet* aPage)
{
    // CreatePages puts the box on the page as its first control, so index 0 finds it. Null is a
    // valid result that PanelsOf and Init both accept.
    return aPage->GetControlCount() > 0 ? dynamic_cast<TScrollBox*>(aPage->GetControl(0)) : nullptr;
}

std::vector<TppAutoSearchPanel*> PanelsOf(TWinControl* aContainer)
{
    std::vector<TppAutoSearchPanel*> panels;
    for (int32_t i = 0; aContainer && i < aContainer->GetControlCount(); ++i)
        if (auto* panel = dynamic_cast<TppAutoSearchPanel*>(aContainer->GetControl(i)))
            panels.push_back(panel);
    return panels;
}

} // namespace

// ---------------------------------------------------------------------------
// TppAutoSearchNotebook

TppAutoSearchNotebook::~TppAutoSearchNotebook()
{
    // The fields outlive the panels, so their pointers are cleared before the controls go. The
    // groups must still exist here.
    if (FAutoSearchGroups) {
        std::vector<TppAutoSearchField*> fields;
        FAutoSearchGroups->GetAllFields(fields);
        for (TppAutoSearchField* field : fields) {
            field->SetParentControl(nullptr);
            field->SetAutoSearchPanel(nullptr);
        }
    }
    // Init creates one of these two, never both; deleting the null one does nothing.
    delete FScrollBox;
    delete FPageControl;
}

void TppAutoSearchNotebook::Init()
{
    if (!FAutoSearchGroups)
        return;
    // Tabs appear only from two groups on; none or one goes straight into a plain scroll box.
    if (FAutoSearchGroups->GetCount() < 2)
        FScrollBox = NewScrollBox(FParent, FParent);
    else
        CreatePages();
    // Groups come in collection order while pages were sorted by tab order, so the container is
    // looked up per group and not by index. A null container skips the group's fields.
    for (int32_t i = 0; i < FAutoSearchGroups->GetCount(); ++i) {
        TppAutoSearchGroup* group = FAutoSearchGroups->GetGroupForIndex(i);
        TScrollBox* container = ContainerFor(group);
        for (int32_t j = 0; container && j < group->GetFieldCount(); ++j) {
            TppAutoSearchField* field = group->GetFieldForIndex(j);
            field->SetParentControl(container);
            TppAutoSearchPanel* panel = CreatePanel(field);
            panel->SetFieldGroup(group);
            PlacePanel(panel, field, container);
            // One mandatory field in any group is enough; the dialog reads this flag after Init to
            // show or hide its legend.
            FMandatoryFieldsExist = FMandatoryFieldsExist || field->GetMandatory();
        }
    }
    CalcSize();
}

// One page per group in the order of their tab orders, renumbered from 0.
void TppAutoSearchNotebook::CreatePages()
{
    FPageControl = new TPageControl(FParent);
    FPageControl->SetParent(FParent);
    FPageControl->SetAlign(alClient);
    std::vector<TppAutoSearchGroup*> groups;
    for (int32_t i = 0; i < FAutoSearchGroups->GetCount(); ++i)
        groups.push_back(FAutoSearchGroups->GetGroupForIndex(i));
    // Padding to eight characters makes text order match numeric order for tab orders from 0 to
    // 99999999: 2 sorts before 10, though "10" sorts before "2" unpadded. Equal tab orders keep
    // their collection order because the sort is stable.
    std::stable_sort(groups.begin(), groups.end(), [](TppAutoSearchGroup* a, TppAutoSearchGroup* b) {
        return QString::asprintf("%8d", a->GetTabOrder()) < QString::asprintf("%8d", b->GetTabOrder());
    });
    for (size_t i = 0; i < groups.size(); ++i) {
        // Tab orders 5, 5, 9 become 0, 1, 2. From here on a group's tab order equals its page
        // index, which MoveActivePage relies on.
        groups[i]->SetTabOrder(static_cast<int32_t>(i));
        auto* page = new TTabSheet(FParent);
        page->SetPageControl(FPageControl);
        page->SetCaption(groups[i]->GetDescription());
        // The tag holds the group's address, which MoveActivePage casts back, so the groups must
        // outlive the pages.
        page->SetTag(reinterpret_cast<intptr_t>(groups[i]));
        NewScrollBox(FParent, page);
    }
    FPageControl->SetActivePageIndex(0);
    if (FDesigning)
        CreateDesignTools();
}

void TppAutoSearchNotebook::CreateDesignTools()
{
    FPageMenu = new TPopupMenu(FParent);
    // Item 0 moves the page back and item 1 forward; the popup handler below addresses them by
    // these positions.
    for (const auto& [text, delta] : {std::pair{1025, -1}, std::pair{1026, 1}}) {
        auto* item = new TMenuItem(FParent);
        item->SetCaption(ppLoadStr(text));
        item->OnClick = [this, step = delta](TObject*) { MoveActivePage(step); };
        FPageMenu->GetItems()->Add(item);
    }
    // With three pages and the first one active, item 0 is disabled (0 > 0 fails) and item 1
    // enabled (0 < 2).
    FPageMenu->OnPopup = [this](TObject*) {
        const int32_t active = FPageControl->GetActivePageIndex();
        FPageMenu->GetItems()->GetItem(0)->SetEnabled(active > 0);
        FPageMenu->GetItems()->GetItem(1)->SetEnabled(active < FPageControl->GetPageCount() - 1);
    };
    FPageControl->SetPopupMenu(FPageMenu);

    auto* marks = new TImageList(FParent);
    marks->SetSize(5, 5);
    TBitmap bullet;
    bullet.SetSize(5, 5);
    TCanvas* canvas = bullet.GetCanvas();
    // White is both the background and the mask colour, so only the red dot remains visible.
    canvas->GetBrush()->SetColor(clWhite);
    canvas->FillRect(TRect(0, 0, 5, 5));
    canvas->GetBrush()->SetColor(clRed);
    canvas->GetPen()->SetColor(clRed);
    canvas->Ellipse(0, 0, 5, 5);
    marks->AddMasked(&bullet, clWhite);
    FPageControl->SetImages(marks);
}

// The page trading places takes the moved page's former tab order.
void TppAutoSearchNotebook::MoveActivePage(int32_t aDelta)
{
    TTabSheet* moved = FPageControl->GetActivePage();
    // Without an active page this is -1 and the method returns. Moving the last of three pages
    // forward gives 3, the page count, and also changes nothing.
    const int32_t from = moved ? moved->GetPageIndex() : -1;
    const int32_t to = from + aDelta;
    if (from < 0 || to < 0 || to >= FPageControl->GetPageCount())
        return;
    // Fetched before the move, because afterwards this index would hold the moved page itself.
    TTabSheet* other = FPageControl->GetPage(to);
    // Exchanging just two tab orders is correct only for a step of 1 or -1; a longer step would
    // also shift the pages in between, whose groups are not renumbered.
    reinterpret_cast<TppAutoSearchGroup*>(other->GetTag())->SetTabOrder(from);
    reinterpret_cast<TppAutoSearchGroup*>(moved->GetTag())->SetTabOrder(to);
    moved->SetPageIndex(to);
}

// Matches on the caption that CreatePages copied from the group's description, so the description
// must not change between the two. The first match wins.
TScrollBox* TppAutoSearchNotebook::ContainerFor(TppAutoSearchGroup* aGroup) const
{
    if (!FPageControl)
        return FScrollBox;
    for (int32_t i = 0; i < FPageControl->GetPageCount(); ++i) {
        TTabSheet* page = FPageControl->GetPage(i);
        if (ppSameText(page->GetCaption(), aGroup->GetDescription()))
            return PageBox(page);
    }
    return nullptr;
}

TppAutoSearchPanel* TppAutoSearchNotebook::CreatePanel(TppAutoSearchField* aField)
{
    TClass panelClass = PanelClassFor(aField);
    // The handler gets the class by reference and may replace it. The replacement must descend
    // from TppAutoSearchPanel, as the cast below yields null otherwise and Init uses the panel
    // unchecked.
    if (OnGetPanelClass)
        OnGetPanelClass(aField, panelClass);
    auto* panel = dynamic_cast<TppAutoSearchPanel*>(CreateComponent(panelClass, FParent));
    // Linked before OnCreatePanel runs, so the handler can already reach the panel through the
    // field.
    aField->SetAutoSearchPanel(panel);
    if (OnCreatePanel)
        OnCreatePanel(aField, panel);
    return panel;
}

void TppAutoSearchNotebook::PlacePanel(TppAutoSearchPanel* aPanel, TppAutoSearchField* aField,
                                       TWinControl* aContainer)
{
    // Read before the new panel is parented; afterwards the last control would be the new panel
    // itself.
    TControl* previous = aContainer->GetControlCount() > 0 ? aContainer->GetControl(aContainer->GetControlCount() - 1)
                                                            : nullptr;
    aPanel->SetParent(aContainer);
    aPanel->SetWidth(aContainer->GetClientWidth());
    aPanel->SetField(aField);
    aPanel->Init();
    aPanel->SetTabOrder();
    aPanel->Configure();
    // Top-aligned controls stack by their top edge, so the panel is put below its predecessor
    // before it is aligned. A predecessor at 30 with height 25 puts it at 55; left at 0 it could
    // land above the earlier ones.
    if (previous)
        aPanel->SetBounds(0, previous->GetTop() + previous->GetHeight(), aPanel->GetWidth(), aPanel->GetHeight());
    aPanel->SetAlign(alTop);
}

// The width is that of the widest panel; the height is the sum of the panels in a container, and
// the tallest page counts. Pages with panels of 25 + 25 and of 40 measure 78 and 68, so FHeight
// becomes 78.
void TppAutoSearchNotebook::CalcSize()
{
    const auto measure = [](TWinControl* aContainer, int32_t aExtraHeight) {
        int32_t width = 0;
        int32_t height = aExtraHeight;
        for (TppAutoSearchPanel* panel : PanelsOf(aContainer)) {
            width = std::max(width, panel->CalcWidth());
            height += panel->CalcHeight();
        }
        return std::pair{width, height};
    };
    FWidth = 0;
    FHeight = 0;
    if (FScrollBox)
        std::tie(FWidth, FHeight) = measure(FScrollBox, 0);
    // A page's content also holds the tab strip.
    for (int32_t i = 0; FPageControl && i < FPageControl->GetPageCount(); ++i) {
        const auto [width, height] = measure(PageBox(FPageControl->GetPage(i)), 28);
        FWidth = std::max(FWidth, width);
        FHeight = std::max(FHeight, height);
    }
}

// Panels come in page order and, within a page, in control order. SetFocus takes the first one,
// and MarkPages depends on a page's panels being adjacent.
std::vector<TppAutoSearchPanel*> TppAutoSearchNotebook::Panels() const
{
    std::vector<TppAutoSearchPanel*> panels;
    if (FScrollBox)
        panels = PanelsOf(FScrollBox);
    for (int32_t i = 0; FPageControl && i < FPageControl->GetPageCount(); ++i)
        for (TppAutoSearchPanel* panel : PanelsOf(PageBox(FPageControl->GetPage(i))))
            panels.push_back(panel);
    return panels;
}

void TppAutoSearchNotebook::SetFocus()
{
    const std::vector<TppAutoSearchPanel*> panels = Panels();
    if (!panels.empty() && panels.front()->CanFocus())
        panels.front()->SetFocus();
}

bool TppAutoSearchNotebook::Valid()
{
    const std::vector<TppAutoSearchPanel*> panels = Panels();
    // Every panel is validated, without stopping at the first failure, so that one click on OK
    // marks all failing pages.
    std::vector<bool> validity;
    for (TppAutoSearchPanel* panel : panels)
        validity.push_back(panel->Validate());
    MarkPages(panels, validity);
    // With no panels nothing is false, so an empty notebook counts as valid.
    const bool valid = std::find(validity.begin(), validity.end(), false) == validity.end();
    // Applying waits for the full check; one bad entry means that no panel is applied.
    if (valid)
        for (TppAutoSearchPanel* panel : panels)
            panel->Apply();
    return valid;
}

// aValid runs parallel to aPanels, one entry per panel at the same index.
void TppAutoSearchNotebook::MarkPages(const std::vector<TppAutoSearchPanel*>& aPanels, const std::vector<bool>& aValid)
{
    if (!FPageControl)
        return;
    TTabSheet* firstError = nullptr;
    for (size_t i = 0; i < aPanels.size(); ++i) {
        // The panel's parent is the scroll box, and the parent of that is the page.
        auto* page = dynamic_cast<TTabSheet*>(aPanels[i]->GetParent()->GetParent());
        if (!page)
            continue;
        // The first panel on a page clears the mark left by an earlier attempt. It comes before
        // the page's other panels, so it cannot erase a mark set in this pass.
        if (aPanels[i]->GetParent()->GetControl(0) == aPanels[i])
            page->SetImageIndex(-1);
        if (!aValid[i]) {
            page->SetImageIndex(0);
            firstError = firstError ? firstError : page;
        }
    }
    // The leftmost failing page comes to the front; when all pass, the active page stays.
    if (firstError)
        FPageControl->SetActivePage(firstError);
}

// ---------------------------------------------------------------------------
// TppAutoSearchDialog

TppAutoSearchDialog::TppAutoSearchDialog(TComponent* aOwner)
    : TppCustomAutoSearchDialog(aOwner), FAutoSearchGroups(std::make_unique<TppAutoSearchGroups>())
{
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(S(532), S(500));
    pnlBottom = new TPanel(this);
    pnlBottom->SetParent(this);
    pnlBottom->SetAlign(alBottom);
    pnlBottom->SetHeight(S(42));
    pnlBottom->SetBevelOuter(bvNone);
    shpMandatory = new TShape(this);
    shpMandatory->SetParent(pnlBottom);
    shpMandatory->SetShape(stCircle);
    shpMandatory->GetBrush()->SetColor(clBlack);
    shpMandatory->SetBounds(S(12), S(15), S(5), S(7));
    lblMandatory = new TLabel(this);
    lblMandatory->SetParent(pnlBottom);
    lblMandatory->SetLeft(S(21));
    lblMandatory->SetTop(S(15));
    pnlButtons = new TPanel(this);
    pnlButtons->SetParent(pnlBottom);
    pnlButtons->SetAlign(alRight);
    pnlButtons->SetWidth(S(172));
    pnlButtons->SetBevelOuter(bvNone);
    btnOK = new TButton(this);
    btnOK->SetParent(pnlButtons);
    btnOK->SetBounds(S(5), S(12), S(75), S(23));
    btnOK->SetDefault(true);
    // OK carries no modal result, since btnOKClick must validate before the form may close. Cancel
    // has one and closes without any check.
    btnOK->OnClick = [this](TObject*) { btnOKClick(); };
    btnCancel = new TButton(this);
    btnCancel->SetParent(pnlButtons);
    btnCancel->SetBounds(S(87), S(12), S(75), S(23));
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    // Comes last because it writes to the label and buttons created above.
    LanguageChanged();
}

TppAutoSearchDialog::~TppAutoSearchDialog()
{
    // The notebook's destructor walks the fields through the groups, so this order must stay.
    FNotebook.reset();
    FAutoSearchGroups.reset();
}

void TppAutoSearchDialog::LanguageChanged()
{
    SetCaption(ppLoadStr(65));
    lblMandatory->SetCaption(ppLoadStr(66));
    btnOK->SetCaption(ppLoadStr(17));
    btnCancel->SetCaption(ppLoadStr(5));
}

// Entries that are not TppAutoSearchField are dropped. Call this before Init: the panels are built
// once, and a later call would not rebuild them.
void TppAutoSearchDialog::AssignAutoSearchFields(const std::vector<TppRelative*>& aAutoSearchFields)
{
    std::vector<TppAutoSearchField*> fields;
    for (TppRelative* field : aAutoSearchFields)
        if (auto* criterion = dynamic_cast<TppAutoSearchField*>(field))
            fields.push_back(criterion);
    FAutoSearchGroups->AssignAutoSearchFields(fields);
}

void TppAutoSearchDialog::Init()
{
    // Only the first call builds the notebook; later calls just fit the form again. Handlers,
    // groups and design state must be set before FNotebook->Init, which uses them while creating
    // pages and panels.
    if (!FNotebook) {
        FNotebook = std::make_unique<TppAutoSearchNotebook>(this);
        FNotebook->OnGetPanelClass = [this](TppAutoSearchField* aField, TClass& aClass) {
            GetPanelClass(aField, aClass);
        };
        FNotebook->OnCreatePanel = [this](TppAutoSearchField* aField, TppAutoSearchPanel* aPanel) {
            CreatePanel(aField, aPanel);
        };
        FNotebook->SetAutoSearchGroups(FAutoSearchGroups.get());
        // A missing report, or one that is not a TppCommunicator, counts as not designing.
        auto* report = dynamic_cast<TppCommunicator*>(GetReport());
        FNotebook->SetDesigning(report && report->GetDesignState().Contains(pppcDesigning));
        FNotebook->Init();
        shpMandatory->SetVisible(FNotebook->GetMandatoryFieldsExist());
        lblMandatory->SetVisible(FNotebook->GetMandatoryFieldsExist());
    }
    // The form only shrinks to its content; its width stays between 438 and 1000.
    if (FNotebook->GetHeight() < GetClientHeight() - pnlButtons->GetHeight())
        SetClientHeight(pnlButtons->GetHeight() + FNotebook->GetHeight());
    // Notebook widths of 300, 700 and 1200 give 438, 700 and 1000.
    SetClientWidth(1000);
    if (FNotebook->GetWidth() < 1000)
        SetClientWidth(std::max(FNotebook->GetWidth(), 438));
}

void TppAutoSearchDialog::Activate()
{
    TppCustomAutoSearchDialog::Activate();
    // Before Init there is no notebook and so nothing to focus.
    if (FNotebook)
        FNotebook->SetFocus();
}

// Leaves the class chosen by PanelClassFor as it is; the notebook's handler ends here.
void TppAutoSearchDialog::GetPanelClass(TppAutoSearchField*, TClass&) {}

void TppAutoSearchDialog::CreatePanel(TppAutoSearchField*, TppAutoSearchPanel*) {}

void TppAutoSearchDialog::btnOKClick()
{
    // On failure the modal result stays unset, so the form remains open for corrections.
    if (FNotebook && FNotebook->Valid())
        SetModalResult(mrOk);
}

void RegisterAutoSearchDialogClasses()
{
    // The base panel and the nine classes PanelClassFor can return; extend both places together.
    RegisterClasses({TppAutoSearchPanel::ClassInfo(), TppSimpleSearchPanel::ClassInfo(),
                     TppSimpleLookupListSearchPanel::ClassInfo(), TppBetweenSearchPanel::ClassInfo(),
                     TppBetweenLookupListSearchPanel::ClassInfo(), TppInListSearchPanel::ClassInfo(),
                     TppInListLookupListSearchPanel::ClassInfo(), TppSimpleDateTimeSearchPanel::ClassInfo(),
                     TppBetweenDateTimeSearchPanel::ClassInfo(), TppInListDateTimeSearchPanel::ClassInfo()});
    RegisterFormClass(TppCustomAutoSearchDialog::ClassInfo(), TppAutoSearchDialog::ClassInfo());
}
