/*
 * Builds the cancel dialog in code: shared helpers create the controls and size the form, then
 * LanguageChanged loads the texts and fits the button to its caption. Progress arrives through
 * PrintProgressChanged and goes into the memo. A click on the button reports the cancellation
 * first and closes the form after that.
 */
#include "report/preview/ppCDlg.h"

#include "platform/ui/StdCtrls.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUnits.h"

VELMIRA_CLASS_INFO(TppCancelDialog, table) {}

void ppSetupMessageForm(TppForm* aForm, int32_t aClientHeight)
{
    aForm->SetBorderStyle(bsDialog);
    aForm->SetBorderIcons({});
    aForm->SetPosition(poScreenCenter);
    aForm->SetCursor(crHourGlass);
    aForm->SetClientSize(ppScaleToScreenDPI(270), ppScaleToScreenDPI(aClientHeight));
}

TMemo* ppCreateMessageMemo(TppForm* aForm, int32_t aHeight)
{
    auto* memo = new TMemo(aForm);
    memo->SetParent(aForm);
    memo->SetBounds(ppScaleToScreenDPI(42), ppScaleToScreenDPI(14), ppScaleToScreenDPI(187),
                    ppScaleToScreenDPI(aHeight));
    memo->SetCursor(crHourGlass);
    memo->SetAlignment(taCenter);
    memo->SetBorderStyle(bsNone);
    memo->SetColor(clBtnFace);
    memo->SetReadOnly(true);
    memo->SetTabStop(false);
    return memo;
}

TButton* ppCreateMessageButton(TppForm* aForm, int32_t aLeft, int32_t aTop, TModalResult aModalResult)
{
    auto* button = new TButton(aForm);
    button->SetParent(aForm);
    button->SetBounds(ppScaleToScreenDPI(aLeft), ppScaleToScreenDPI(aTop), ppScaleToScreenDPI(75),
                      ppScaleToScreenDPI(23));
    button->SetCancel(true);
    button->SetModalResult(aModalResult);
    return button;
}

TppCancelDialog::TppCancelDialog(TComponent* aOwner)
    : TppCustomCancelDialog(aOwner), btnCancel(ppCreateMessageButton(this, 98, 98, mrCancel)),
      memMessage(ppCreateMessageMemo(this, 75))
{
    ppSetupMessageForm(this, 133);
    btnCancel->OnClick = [this](TObject*) { btnCancelClick(); };
    // Runs last because it centres the button by the client width that ppSetupMessageForm has just
    // set.
    LanguageChanged();
}

void TppCancelDialog::Activate()
{
    // Read at activation, so a job that may not be cancelled shows a disabled button.
    btnCancel->SetEnabled(GetAllowPrintCancel());
    TppCustomCancelDialog::Activate();
}

void TppCancelDialog::PrintProgressChanged()
{
    memMessage->SetText(GetPrintProgress());
}

void TppCancelDialog::btnCancelClick()
{
    DoOnCancel();
    Close();
}

void TppCancelDialog::LanguageChanged()
{
    SetCaption(ppLoadStr(24));
    btnCancel->SetCaption(ppLoadStr(5));
    // At 96 pixels per inch a caption 60 pixels wide gives a button 90 wide, and the 270 pixel
    // client puts its left edge at (270 - 90) / 2 = 90.
    btnCancel->SetWidth(ppGetTextWidth(*btnCancel->GetFont(), btnCancel->GetCaption()) +
                        ppScaleToScreenDPI(30));
    btnCancel->SetLeft((GetClientWidth() - btnCancel->GetWidth()) / 2);
}

void ppRegisterCancelDialog()
{
    // A function-local static is constructed on the first call, so later calls register nothing
    // more.
    static const TppFormRegistration registration(TppCustomCancelDialog::ClassInfo(),
                                                  TppCancelDialog::ClassInfo());
}
