/*
 * Offers the names of database template records and decides on closing whether the chosen name may
 * be used. Activation refills the list from the pipeline and sets the texts for opening or saving;
 * a click copies the selected entry into the edit box, whose text is the result whether picked or
 * typed. CloseQuery then checks that text against the records. The pipeline, name field and dialog
 * type should be in place before the dialog is shown, since listing, titles and checks read them.
 */
#include "report/engine/ppTemplateDialog.h"

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"
#include "report/foundation/ppResourceManager.h"
#include "report/model/ppDB.h"

VELMIRA_CLASS_INFO(TppTemplateDialog, table) {}

TppTemplateDialog::TppTemplateDialog(TComponent* aOwner)
    : TppCustomTemplateDialog(aOwner), FTemplateNames(std::make_unique<TStrings>())
{
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetCaption(QStringLiteral("Open"));
    SetClientSize(ToCurrentPixelsPerInch(419), ToCurrentPixelsPerInch(265));
    // Takes bounds in 96-pixels-per-inch units and scales them. The list spans 8 + 403 = 411,
    // which leaves the same margin of 8 on the right of the 419-wide client area.
    const auto place = [this](TControl* aControl, int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight) {
        aControl->SetParent(this);
        aControl->SetBounds(ToCurrentPixelsPerInch(aLeft), ToCurrentPixelsPerInch(aTop), ToCurrentPixelsPerInch(aWidth),
                            ToCurrentPixelsPerInch(aHeight));
    };
    hdrList = new THeaderControl(this);
    // Alignment is turned off so that the bounds set next decide where the header sits.
    hdrList->SetAlign(alNone);
    place(hdrList, 8, 8, 403, 17);
    hdrList->AddSection(QStringLiteral(" Name"), ToCurrentPixelsPerInch(403));
    lbxTemplates = new TListBox(this);
    place(lbxTemplates, 8, 25, 403, 174);
    lbxTemplates->GetItems()->SetSorted(true);
    lbxTemplates->OnClick = [this](TObject*) { lbxTemplatesClick(); };
    lbxTemplates->OnDblClick = [this](TObject*) { lbxTemplatesDblClick(); };
    lblTemplateName = new TLabel(this);
    place(lblTemplateName, 8, 211, 40, 13);
    lblTemplateName->SetCaption(QStringLiteral("Name"));
    edtTemplateName = new TEdit(this);
    place(edtTemplateName, 52, 207, 359, 21);
    lblTemplateName->SetFocusControl(edtTemplateName);
    btnOK = new TButton(this);
    place(btnOK, 255, 234, 75, 25);
    btnOK->SetCaption(QStringLiteral("&Open"));
    btnOK->SetDefault(true);
    btnOK->SetModalResult(mrOk);
    btnCancel = new TButton(this);
    place(btnCancel, 336, 234, 75, 25);
    btnCancel->SetCaption(QStringLiteral("Cancel"));
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
}

void TppTemplateDialog::SetDataPipeline(TComponent* aValue)
{
    // Any component that is not a TppDataPipeline, or null, leaves FDataPipeline null: the list
    // then stays empty and no name counts as existing.
    TppCustomTemplateDialog::SetDataPipeline(aValue);
    FDataPipeline = dynamic_cast<TppDataPipeline*>(aValue);
}

QString TppTemplateDialog::GetTemplateName() const
{
    return edtTemplateName->GetText();
}

void TppTemplateDialog::SetTemplateName(const QString& aValue)
{
    edtTemplateName->SetText(aValue);
}

TStrings* TppTemplateDialog::GetTemplateNames() const
{
    // The returned list belongs to the dialog, and the next call overwrites its contents.
    FTemplateNames->Assign(*lbxTemplates->GetItems());
    return FTemplateNames.get();
}

void TppTemplateDialog::SetTemplateNames(TStrings* aValue)
{
    lbxTemplates->GetItems()->Clear();
    if (aValue)
        for (int32_t i = 0; i < aValue->GetCount(); ++i)
            lbxTemplates->GetItems()->Add((*aValue)[i]);
}

void TppTemplateDialog::Activate()
{
    TppCustomTemplateDialog::Activate();
    ListTemplateNames();
    edtTemplateName->SelectAll();
    if (GetDialogType() == ppdtOpen) {
        SetCaption(ppLoadStr(361));
        btnOK->SetCaption(ppLoadStr(134));
    } else {
        // The save title holds the name as it stood at activation; later typing does not update
        // it.
        SetCaption(ppLoadStr(362) + u' ' + GetTemplateName() + u' ' + ppLoadStr(38));
        btnOK->SetCaption(ppLoadStr(138));
    }
    btnCancel->SetCaption(ppLoadStr(5));
    hdrList->SetSectionText(0, ppLoadStr(39));
    lblTemplateName->SetCaption(ppLoadStr(39));
    if (edtTemplateName->CanFocus())
        edtTemplateName->SetFocus();
}

// Every activation lists the records anew, so the list never doubles after
// a warning box gave the activation back.
void TppTemplateDialog::ListTemplateNames()
{
    TStringList* items = lbxTemplates->GetItems();
    items->BeginUpdate();
    items->Clear();
    if (FDataPipeline) {
        // A pipeline opened here stays open, and the walk moves the pipeline's own cursor to its
        // end.
        if (!FDataPipeline->GetActive())
            FDataPipeline->Open();
        for (FDataPipeline->First(); !FDataPipeline->GetEOF(); FDataPipeline->Next())
            items->Add(FDataPipeline->GetFieldAsString(GetNameField()));
    }
    items->EndUpdate();
}

void TppTemplateDialog::lbxTemplatesClick()
{
    // The index is negative while nothing is selected; the typed name is then kept.
    if (lbxTemplates->GetItemIndex() >= 0)
        edtTemplateName->SetText((*lbxTemplates->GetItems())[lbxTemplates->GetItemIndex()]);
}

void TppTemplateDialog::lbxTemplatesDblClick()
{
    // The name is copied first because the button's click closes the dialog, and CloseQuery reads
    // the edit box.
    lbxTemplatesClick();
    btnOK->Click();
}

bool TppTemplateDialog::TemplateExists()
{
    return FDataPipeline &&
           FDataPipeline->Locate(GetNameField(), Variant(GetTemplateName()), TppLocateOptions{pploCaseInsensitive});
}

bool TppTemplateDialog::CloseQuery()
{
    if (!TppCustomTemplateDialog::CloseQuery())
        return false;
    // Cancelling skips the name checks, so an empty or unknown name cannot hold the dialog open.
    if (GetModalResult() == mrCancel)
        return true;
    const QString name = GetTemplateName();
    // An empty name keeps the dialog open without a message, for opening and saving alike.
    if (name.isEmpty())
        return false;
    const bool found = TemplateExists();
    if (GetDialogType() == ppdtOpen) {
        if (!found)
            MessageDlg(ppLoadStr(45) + u' ' + name, mtWarning, {mbOK}, 0);
        return found;
    }
    if (!found)
        return true;
    const QString question = ppFormatTags(ppLoadStr(523), {name}) + QStringLiteral("\r\n\r\n") + ppLoadStr(494);
    // Only Yes lets the save go ahead; any other answer returns to the dialog, where another name
    // can be entered.
    return MessageDlg(question, mtWarning, {mbYes, mbNo}, 0) == mrYes;
}

void ppRegisterTemplateDialog()
{
    // The static is built on the first call only, so repeated calls register nothing more, and it
    // lives until the program ends.
    static const TppFormRegistration registration(TppCustomTemplateDialog::ClassInfo(),
                                                  TppTemplateDialog::ClassInfo());
}
