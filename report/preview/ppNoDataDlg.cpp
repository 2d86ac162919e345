/*
 * Shows a message with an OK button, using texts loaded from resources that LanguageChanged can
 * load again at any time.
 */
#include "report/preview/ppNoDataDlg.h"

#include "platform/ui/StdCtrls.h"
#include "report/foundation/ppResourceManager.h"
#include "report/preview/ppCDlg.h"

VELMIRA_CLASS_INFO(TppNoDataDialog, table) {}

TppNoDataDialog::TppNoDataDialog(TComponent* aOwner)
    : TppCustomNoDataDialog(aOwner), FbtnOK(ppCreateMessageButton(this, 97, 63, mrOk)),
      FmemMessage(ppCreateMessageMemo(this, 41))
{
    ppSetupMessageForm(this, 93);
    FbtnOK->SetDefault(true);
    // Comes last, since it writes to the button and the memo.
    LanguageChanged();
}

void TppNoDataDialog::LanguageChanged()
{
    SetCaption(ppLoadStr(1034));
    FmemMessage->SetText(ppLoadStr(1035));
    FbtnOK->SetCaption(ppLoadStr(17));
}

void ppRegisterNoDataDialog()
{
    // A static local is constructed once, so repeated calls register nothing further.
    static const TppFormRegistration registration(TppCustomNoDataDialog::ClassInfo(),
                                                  TppNoDataDialog::ClassInfo());
}
