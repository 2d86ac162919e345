/*
 * Copies and converts the check box's draw command and makes its class known to streaming. Assign
 * adds the two check box values to what the text command copies, while CreateCompatibleDrawText
 * reduces the command to a plain text.
 */
#include "report/foundation/myDrawCheckBox.h"

#include "report/foundation/ppUnits.h"

#include <cmath>

VELMIRA_CLASS_INFO(TmyDrawCheckBox, table)
{
    table.Property("Checked", &TmyDrawCheckBox::GetChecked, &TmyDrawCheckBox::SetChecked).Default(true);
    table.Property("BooleanText", &TmyDrawCheckBox::GetBooleanText, &TmyDrawCheckBox::SetBooleanText);
}

TmyDrawCheckBox::TmyDrawCheckBox(TComponent* aOwner) : TppDrawText(aOwner) {}

void TmyDrawCheckBox::Assign(TPersistent* aSource)
{
    inherited::Assign(aSource);
    if (auto* source = dynamic_cast<TmyDrawCheckBox*>(aSource)) {
        FChecked = source->FChecked;
        FBooleanText = source->FBooleanText;
    }
}

std::unique_ptr<TppDrawText> TmyDrawCheckBox::CreateCompatibleDrawText(TComponent* aOwner)
{
    auto text = std::make_unique<TppDrawText>(aOwner);
    // The copy comes first because it would otherwise overwrite the font, text and data type set
    // below.
    text->Assign(this);
    text->GetFont()->SetName(QStringLiteral("Arial"));
    text->GetFont()->SetSize(10);
    text->SetText(FBooleanText);
    text->SetDataType(dtString);
    // Measured only after the font's name and size are set, since both decide the width.
    const int32_t pixels = ppGetTextWidth(*text->GetFont(), FBooleanText);
    text->SetWidth(static_cast<int32_t>(
        std::trunc(ppFromScreenPixels(static_cast<float>(pixels), utMMThousandths, pprtHorizontal))));
    return text;
}

namespace {

struct TmyDrawCheckBoxUnit {
    TmyDrawCheckBoxUnit() { RegisterClass(TmyDrawCheckBox::ClassInfo()); }
    ~TmyDrawCheckBoxUnit() { UnRegisterClass(TmyDrawCheckBox::ClassInfo()); }
    TmyDrawCheckBoxUnit(const TmyDrawCheckBoxUnit&) = delete;
    TmyDrawCheckBoxUnit& operator=(const TmyDrawCheckBoxUnit&) = delete;
};

} // namespace

void ppRegisterDrawCheckBoxClasses()
{
    // Built on the first call only; at program end its destructor unregisters the class.
    static const TmyDrawCheckBoxUnit unit;
}
