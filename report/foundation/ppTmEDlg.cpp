/*
 * Builds the dialog in code: the constructor places a bevel, a wrapping label and three buttons,
 * scaling sizes from 96 dots per inch. The choice leaves as the modal result of the pressed
 * button, and the message is kept in the label's caption alone.
 */
#include "report/foundation/ppTmEDlg.h"

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "report/foundation/ppResourceManager.h"

VELMIRA_CLASS_INFO(TppTemplateErrorDialog, table) {}

namespace {

TButton* MakeButton(TppTemplateErrorDialog* aDialog, int32_t aLeft, TModalResult aResult)
{
    auto* button = new TButton(aDialog);
    button->SetParent(aDialog);
    // At 96 dots per inch the lefts 8, 116 and 224 leave gaps of 33, and both 224 + 75 and 88 + 25
    // stop 8 short of the client edge.
    button->SetBounds(aDialog->ToCurrentPixelsPerInch(aLeft), aDialog->ToCurrentPixelsPerInch(88),
                      aDialog->ToCurrentPixelsPerInch(75), aDialog->ToCurrentPixelsPerInch(25));
    button->SetModalResult(aResult);
    return button;
}

} // namespace

TppTemplateErrorDialog::TppTemplateErrorDialog(TComponent* aOwner) : TppCustomTemplateErrorDialog(aOwner)
{
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(ToCurrentPixelsPerInch(307), ToCurrentPixelsPerInch(121));
    FFrame = new TBevel(this);
    FFrame->SetParent(this);
    FFrame->SetBounds(ToCurrentPixelsPerInch(8), ToCurrentPixelsPerInch(8), ToCurrentPixelsPerInch(291),
                      ToCurrentPixelsPerInch(72));
    FMessage = new TLabel(this);
    FMessage->SetParent(this);
    FMessage->SetAutoSize(false);
    FMessage->SetWordWrap(true);
    FMessage->SetBounds(ToCurrentPixelsPerInch(16), ToCurrentPixelsPerInch(14), ToCurrentPixelsPerInch(275),
                        ToCurrentPixelsPerInch(60));
    FIgnoreButton = MakeButton(this, 8, mrIgnore);
    FIgnoreButton->SetDefault(true);
    FCancelButton = MakeButton(this, 116, mrCancel);
    FCancelButton->SetCancel(true);
    FIgnoreAllButton = MakeButton(this, 224, mrAll);
    // Must stay last, because it writes captions through the three button pointers set just above.
    LanguageChanged();
}

QString TppTemplateErrorDialog::GetErrorMessage() const
{
    return FMessage->GetCaption();
}

void TppTemplateErrorDialog::SetErrorMessage(const QString& aValue)
{
    FMessage->SetCaption(aValue);
}

void TppTemplateErrorDialog::LanguageChanged()
{
    SetCaption(ppLoadStr(418));
    FIgnoreButton->SetCaption(ppLoadStr(416));
    FCancelButton->SetCaption(ppLoadStr(5));
    FIgnoreAllButton->SetCaption(ppLoadStr(417));
}

void ppRegisterTemplateErrorDialog()
{
    // The function-local static is built on the first call, so later calls register nothing more.
    static const TppFormRegistration registration(TppCustomTemplateErrorDialog::ClassInfo(), TppTemplateErrorDialog::ClassInfo());
}
