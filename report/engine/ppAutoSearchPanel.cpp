/*
 * Builds the panels that ask for one search criterion and write the answer back to the
 * TppAutoSearchField they show. Init creates the controls: a derived Init builds on its base's
 * Init, which calls the CreateControl hooks, and then moves or adds controls using positions set
 * so far. After that, Configure enables or disables the value controls, Validate shows or hides
 * the error label and bullet, and Apply stores the search expression and the show-all flag. The
 * simple, between and in-list panels differ in how they turn controls into one expression, while
 * the lookup and date-time variants mostly swap the entry control. The in-list lookup panel also
 * keeps two pairs of lists in step, index by index.
 */
#include "report/engine/ppAutoSearchPanel.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/StrFormat.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUnits.h"
#include "report/foundation/ppUtils.h"

#include <cmath>

VELMIRA_CLASS_INFO(TppAutoSearchPanel, table) {}
VELMIRA_CLASS_INFO(TppSimpleSearchPanel, table) {}
VELMIRA_CLASS_INFO(TppSimpleLookupListSearchPanel, table) {}
VELMIRA_CLASS_INFO(TppBetweenSearchPanel, table) {}
VELMIRA_CLASS_INFO(TppBetweenLookupListSearchPanel, table) {}
VELMIRA_CLASS_INFO(TppInListSearchPanel, table) {}
VELMIRA_CLASS_INFO(TppInListLookupListSearchPanel, table) {}

namespace {

// Layout constants pass through here once. Positions and sizes read back from controls are already
// in screen units and must not be scaled again.
int32_t S(int32_t aValue)
{
    return ppScaleToScreenDPI(aValue);
}

int32_t RightOf(const TControl* aControl)
{
    return aControl->GetLeft() + aControl->GetWidth();
}

int32_t BottomOf(const TControl* aControl)
{
    return aControl->GetTop() + aControl->GetHeight();
}

// The parent is passed as the owner as well, so the component tree frees the control and the
// panels hold plain pointers without deleting them.
template <class T> T* NewControl(TWinControl* aParent)
{
    auto* control = new T(aParent);
    control->SetParent(aParent);
    return control;
}

TLabel* NewLabel(TWinControl* aParent, const QString& aCaption, int32_t aLeft, int32_t aTop)
{
    auto* label = NewControl<TLabel>(aParent);
    label->SetTransparent(false);
    label->SetCaption(aCaption);
    label->SetLeft(aLeft);
    label->SetTop(aTop);
    return label;
}

// A drop-down list of the criterion's lookup display names.
TComboBox* NewLookupBox(TWinControl* aParent, const TppLookupList& aLookupList)
{
    auto* box = NewControl<TComboBox>(aParent);
    box->SetStyle(csDropDownList);
    aLookupList.GetDisplayNames(*box->GetItems());
    return box;
}

// The box's item index is used directly as an index into the list, so the list passed in must hold
// the same entries in the same order as the box.
QString LookupValue(const TComboBox* aBox, const TppLookupList& aLookupList)
{
    return aLookupList.GetValueForIndex(aBox->GetItemIndex());
}

// Chooses the entry whose value the text is; none when absent.
void SelectLookupValue(TComboBox* aBox, const TppLookupList& aLookupList, const QString& aValue)
{
    aBox->SetItemIndex(aLookupList.IndexOfValue(aValue));
}

// Removes the separator wherever it stands, so with a comma as separator "1,234" becomes "1234". A
// null separator means there is none to strip, and the text comes back unchanged.
QString RemoveThousandSeparators(QString aText)
{
    const QChar separator = FormatSettings().ThousandSeparator;
    if (!separator.isNull())
        aText.remove(separator);
    return aText;
}

// Only a failed reading counts: anything else passes on.
template <class F> bool Reads(F aRead)
{
    try {
        aRead();
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

// Catches the wider Exception, unlike Reads, so a failure of another kind than EConvertError in
// these two parsers also counts as unreadable text.
bool ReadsAsDateTime(const QString& aText, TppDataType aDataType)
{
    try {
        if (aDataType == dtDate)
            ppStrToDate(aText);
        else
            ppStrToDateTime(aText);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// TppAutoSearchPanel

TppAutoSearchPanel::TppAutoSearchPanel(TComponent* aOwner) : TPanel(aOwner) {}

// The bullet starts hidden under the top left corner's coordinates; whoever asks for it sets its
// place once the control it belongs to has its bounds.
TShape* TppAutoSearchPanel::NewBullet(TColor aColor)
{
    auto* bullet = NewControl<TShape>(this);
    bullet->SetShape(stCircle);
    bullet->GetPen()->SetColor(aColor);
    bullet->GetBrush()->SetColor(aColor);
    bullet->SetBounds(0, 0, S(5), S(7));
    return bullet;
}

// Needs FField to be set and the panel to be in its parent already, because the first-field and
// last-panel tests below look at the parent's controls.
void TppAutoSearchPanel::Init()
{
    SetParentFont(false);
    FShowAllValues = NewControl<TCheckBox>(this);
    FShowAllValues->SetCaption(Format(ppTagsToFormatStr(ppLoadStr(1033)), {FField->GetFieldAlias()}));
    FShowAllValues->SetBounds(S(8), S(5), GetWidth(), FShowAllValues->GetHeight());
    FShowAllValues->SetVisible(!FField->GetMandatory());
    // A mandatory criterion hides the check box and starts it unchecked, whatever the field's own
    // flag says. The click handler is attached only afterwards, so setting this first state cannot
    // run it.
    FShowAllValues->SetChecked(FShowAllValues->GetVisible() && FField->GetShowAllValues());
    FShowAllValues->OnClick = [this](TObject*) { ShowAllValuesClick(); };

    TWinControl* container = GetParent();
    // The panel at index 0 of its parent is the first criterion. The field is told so before its
    // logical prefix text is read for the label; without a parent it counts as not first.
    FField->SetFirstField(container && container->GetControlCount() > 0 && container->GetControl(0) == this);
    FLogicalLabel = NewLabel(this, FField->LogicalPrefixDescr(), S(8), S(29));
    FFieldAliasLabel = NewLabel(this, FField->GetFieldAlias(), RightOf(FLogicalLabel) + S(5), S(29));
    FFieldAliasLabel->GetFont()->SetColor(clBlue);
    FOperatorLabel = NewLabel(this, FField->OperatorDesc(), RightOf(FFieldAliasLabel) + S(5), S(29));

    FErrorBullet = NewBullet(clRed);
    FErrorBullet->SetVisible(false);
    FErrorLabel = NewLabel(this, QString(), 0, 0);
    FErrorLabel->GetFont()->SetColor(clRed);
    FErrorLabel->SetVisible(false);
    FMandatoryBullet = NewBullet(clBlack);
    FMandatoryBullet->SetVisible(false);

    // On a tab sheet the panels lose their bevel and are divided by a bottom line instead. The
    // last control gets no line, so the sibling panels should be in the container before Init
    // runs.
    if (container && container->GetParent() && dynamic_cast<TTabSheet*>(container->GetParent())) {
        SetBevelOuter(bvNone);
        if (container->GetControl(container->GetControlCount() - 1) != this) {
            auto* separator = NewControl<TBevel>(this);
            separator->SetShape(bsBottomLine);
            separator->SetHeight(S(2));
            separator->SetAlign(alBottom);
        }
    }
}

// Run after Init: the derived overrides of both methods use controls that Init creates, and none
// of the Init methods here calls Configure itself.
void TppAutoSearchPanel::Configure()
{
    if (ShowingAll())
        DisableControls();
    else
        EnableControls();
}

void TppAutoSearchPanel::DisableControls()
{
    for (TLabel* label : {FLogicalLabel, FFieldAliasLabel, FOperatorLabel})
        label->SetEnabled(false);
}

void TppAutoSearchPanel::EnableControls()
{
    for (TLabel* label : {FLogicalLabel, FFieldAliasLabel, FOperatorLabel})
        label->SetEnabled(true);
}

void TppAutoSearchPanel::SetTabOrder()
{
    // The control count also includes labels and bullets, so it is beyond the last tab position
    // and puts the check box after the value controls. Those controls must therefore exist by now.
    FShowAllValues->SetTabOrder(GetControlCount());
}

bool TppAutoSearchPanel::PointInValueControls(const TPoint&)
{
    return false;
}

// The point is in the panel's coordinates, like the control's own position. Both edges count as
// inside: a control at left 10 with width 20 accepts x from 10 to 30. Hidden controls do not
// match, but disabled ones do, which MouseDown depends on.
bool TppAutoSearchPanel::Contains(TControl* aControl, const TPoint& aPoint)
{
    return aControl && aControl->GetVisible() && aPoint.X >= aControl->GetLeft() && aPoint.X <= RightOf(aControl) &&
           aPoint.Y >= aControl->GetTop() && aPoint.Y <= BottomOf(aControl);
}

void TppAutoSearchPanel::ShowAllValuesClick()
{
    Configure();
}

// A click on a value control that "show all" disabled takes the check off.
void TppAutoSearchPanel::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TPanel::MouseDown(button, shift, x, y);
    if (ShowingAll() && PointInValueControls(TPoint{x, y})) {
        FShowAllValues->SetChecked(false);
        ShowAllValuesClick();
    }
}

// An empty message hides the label and bullet and returns before aControl is used. Otherwise the
// bullet goes beside the control, while the label keeps its place: a caller whose error can belong
// to another control must move the label itself.
void TppAutoSearchPanel::ShowError(TControl* aControl, const QString& aMessage)
{
    FErrorLabel->SetVisible(!aMessage.isEmpty());
    FErrorBullet->SetVisible(!aMessage.isEmpty());
    if (aMessage.isEmpty())
        return;
    FErrorLabel->SetCaption(aMessage);
    FErrorBullet->SetLeft(RightOf(aControl) + S(3));
    FErrorBullet->SetTop(aControl->GetTop());
    FErrorBullet->BringToFront();
}

// Writes aErrorMessage only when the value is rejected, so callers pass in an empty string and can
// test it afterwards. Empty text is accepted here; whether a value is required is decided in
// ValidateControl.
bool TppAutoSearchPanel::ValidateValue(const QString& aValue, TppDataType aDataType, QString& aErrorMessage)
{
    if (aValue.isEmpty())
        return true;
    bool valid = true;
    // The message used for the numeric types; the boolean, date and time cases replace it.
    int32_t message = 59;
    switch (aDataType) {
    case dtBoolean:
        // Only the first character is tested, ignoring case: "no" passes through its N, while
        // "maybe" fails on M. Reading at(0) relies on the empty text having returned above.
        valid = QStringLiteral("01FNTY").contains(aValue.at(0).toUpper());
        message = 60;
        break;
    case dtDate:
    case dtDateTime:
        valid = ReadsAsDateTime(aValue, aDataType);
        message = aDataType == dtDate ? 56 : 58;
        break;
    case dtTime:
        valid = Reads([&] { StrToTime(aValue); });
        message = 57;
        break;
    case dtInteger:
    case dtLongint: {
        // Both types are read as 32 bits, so 3000000000 is rejected here although dtLargeInt
        // accepts it.
        int32_t value = 0;
        valid = TryStrToInt(RemoveThousandSeparators(aValue), value);
        break;
    }
    case dtLargeInt: {
        int64_t value = 0;
        valid = TryStrToInt64(RemoveThousandSeparators(aValue), value);
        break;
    }
    case dtSingle:
    case dtDouble:
    case dtExtended:
    case dtCurrency: {
        Extended value = 0;
        // Text that parses to an infinity or to not-a-number is rejected as well.
        valid = TryStrToFloat(RemoveThousandSeparators(aValue), value) && std::isfinite(value);
        break;
    }
    default:
        break;
    }
    // The boolean message stands alone; the others are preceded by the rejected text, so "abc" for
    // an integer gives "abc", a space and message 59.
    if (!valid)
        aErrorMessage = aDataType == dtBoolean ? ppLoadStr(message) : aValue + u' ' + ppLoadStr(message);
    return valid;
}

// ---------------------------------------------------------------------------
// TppSimpleSearchPanel

TWinControl* TppSimpleSearchPanel::CreateControl()
{
    FEditControl = NewControl<TEdit>(this);
    return FEditControl;
}

QString TppSimpleSearchPanel::GetControlText()
{
    return FEditControl ? FEditControl->GetText() : QString();
}

void TppSimpleSearchPanel::SetControlText(const QString& aText)
{
    if (FEditControl)
        FEditControl->SetText(aText);
}

bool TppSimpleSearchPanel::IsBlankTest() const
{
    return FField->GetSearchOperator() == soBlank || FField->GetSearchOperator() == soNotBlank;
}

void TppSimpleSearchPanel::Init()
{
    // The base must run first: it creates the labels, check box and bullets that are placed
    // relative to each other from here on.
    TppAutoSearchPanel::Init();
    FControl = CreateControl();
    FControl->SetBounds(RightOf(FOperatorLabel) + S(5), S(26), S(273), FControl->GetHeight());
    // With two or more values the expression is a list, which does not belong in a single entry
    // control.
    if (FField->GetValueCount() < 2)
        SetControlText(FField->GetSearchExpression());
    FErrorLabel->SetLeft(FControl->GetLeft() + S(4));
    FErrorLabel->SetTop(S(8));
    // Moves the check box from its first place at the top of the panel to just under the entry
    // control, leaving the space above for the error label.
    FShowAllValues->SetBounds(FControl->GetLeft(), BottomOf(FControl) + S(5), FControl->GetWidth(),
                              FShowAllValues->GetHeight());
    // A blank test needs no value: the entry control stays hidden but still exists, so later calls
    // through FControl remain valid. The check box moves under the field name, and the full stop
    // closes the sentence the labels form.
    if (IsBlankTest()) {
        FControl->SetVisible(false);
        FShowAllValues->SetLeft(FFieldAliasLabel->GetLeft());
        FShowAllValues->SetTop(BottomOf(FFieldAliasLabel) + S(5));
        FOperatorLabel->SetCaption(FOperatorLabel->GetCaption() + u'.');
    }
    FMandatoryBullet->SetVisible(FField->GetMandatory() && !IsBlankTest());
    FMandatoryBullet->SetLeft(RightOf(FControl) + S(3));
    FMandatoryBullet->SetTop(FControl->GetTop());
    SetHeight(S(73));
    SetWidth(RightOf(FControl) + S(5));
}

int32_t TppSimpleSearchPanel::CalcWidth()
{
    // For a blank test the hidden entry control must not add to the width, so the rightmost
    // visible item decides: the check box if shown, otherwise the operator label.
    if (IsBlankTest())
        return (FShowAllValues->GetVisible() ? RightOf(FShowAllValues) : RightOf(FOperatorLabel)) + S(20);
    return RightOf(FControl) + S(20);
}

void TppSimpleSearchPanel::DisableControls()
{
    TppAutoSearchPanel::DisableControls();
    FControl->SetEnabled(false);
}

void TppSimpleSearchPanel::EnableControls()
{
    TppAutoSearchPanel::EnableControls();
    FControl->SetEnabled(true);
}

bool TppSimpleSearchPanel::PointInValueControls(const TPoint& aPoint)
{
    return Contains(FControl, aPoint);
}

void TppSimpleSearchPanel::ShowAllValuesClick()
{
    // Configure has to run first, since the control can take the focus only once it is enabled.
    // When the box has just been checked the control is disabled and the focus stays where it is.
    TppAutoSearchPanel::ShowAllValuesClick();
    if (FControl->GetEnabled() && FControl->GetVisible() && CanFocus())
        FControl->SetFocus();
}

void TppSimpleSearchPanel::SetFocus()
{
    TPanel::SetFocus();
    // A hidden or disabled control is passed over, which leaves the focus on the panel, as for a
    // blank test or while all values are shown.
    if (!FControl->GetVisible() || !FControl->GetEnabled())
        return;
    FControl->SetFocus();
    if (FEditControl)
        FEditControl->SelectAll();
}

// The message doubles as the result: it stays empty unless a test fails, so the return value of
// ValidateValue is not needed. Passing the empty message on to ShowError also takes down an error
// left from an earlier try.
bool TppSimpleSearchPanel::ValidateControl(TControl* aControl, const QString& aText)
{
    QString message;
    if (FField->GetMandatory() && aText.isEmpty())
        message = ppLoadStr(61);
    else
        ValidateValue(aText, FField->GetDataType(), message);
    ShowError(aControl, message);
    return message.isEmpty();
}

// A blank test takes no value, so a mandatory one is answered as it stands.
bool TppSimpleSearchPanel::Validate()
{
    return ShowingAll() || IsBlankTest() || ValidateControl(FControl, GetControlText());
}

// An optional criterion left empty means all values.
void TppSimpleSearchPanel::Apply()
{
    // While all values are shown the stored expression is left alone, so the earlier value is
    // still there when the box is unchecked later.
    if (!ShowingAll()) {
        FField->SetSearchExpression(GetControlText());
        if (FField->GetSearchExpression().isEmpty() && FShowAllValues->GetVisible() && !IsBlankTest())
            FShowAllValues->SetChecked(true);
    }
    // Must come last, because the lines above may just have checked the box for an empty optional
    // criterion.
    FField->SetShowAllValues(ShowingAll());
}

// ---------------------------------------------------------------------------
// TppSimpleLookupListSearchPanel

TWinControl* TppSimpleLookupListSearchPanel::CreateControl()
{
    FComboBox = NewLookupBox(this, FField->GetLookupList());
    return FComboBox;
}

QString TppSimpleLookupListSearchPanel::GetControlText()
{
    return LookupValue(FComboBox, FField->GetLookupList());
}

void TppSimpleLookupListSearchPanel::SetControlText(const QString& aText)
{
    SelectLookupValue(FComboBox, FField->GetLookupList(), aText);
}

// ---------------------------------------------------------------------------
// TppBetweenSearchPanel

TWinControl* TppBetweenSearchPanel::CreateControl2()
{
    FEditControl2 = NewControl<TEdit>(this);
    return FEditControl2;
}

QString TppBetweenSearchPanel::ControlText2()
{
    return FEditControl2 ? FEditControl2->GetText() : QString();
}

void TppBetweenSearchPanel::SetControl2Text(const QString& aText)
{
    if (FEditControl2)
        FEditControl2->SetText(aText);
}

// The simple Init lays out one wide control; here it is narrowed and the rest is placed from left
// to right, each position taken from the right edge of the one before. A changed width therefore
// means setting the later positions again.
void TppBetweenSearchPanel::Init()
{
    TppSimpleSearchPanel::Init();
    FControl->SetWidth(S(150));
    FAndLabel = NewLabel(this, ppLoadStr(62), RightOf(FControl) + S(10), S(29));
    FControl2 = CreateControl2();
    FControl2->SetBounds(RightOf(FAndLabel) + S(10), S(26), S(150), FControl2->GetHeight());
    FErrorLabel->SetTop(S(8));
    TStringList values;
    // Apply writes the two ends as comma text, and this reads them back: "10,20" fills the
    // controls with 10 and 20. A single value fills only the first control, and values after the
    // second are ignored. This also replaces the text the simple Init may have put in the first
    // control.
    values.SetCommaText(FField->GetSearchExpression());
    SetControlText(values.GetCount() > 0 ? values[0] : QString());
    SetControl2Text(values.GetCount() > 1 ? values[1] : QString());
    FErrorBullet->SetLeft(RightOf(FControl2) + S(5));
    FMandatoryBullet->SetLeft(RightOf(FControl) + S(3));
    FMandatoryBullet2 = NewBullet(clBlack);
    FMandatoryBullet2->SetVisible(FField->GetMandatory());
    FMandatoryBullet2->SetLeft(RightOf(FControl2) + S(3));
    FMandatoryBullet2->SetTop(FControl2->GetTop());
    SetWidth(RightOf(FControl2) + S(5));
}

int32_t TppBetweenSearchPanel::CalcWidth()
{
    return RightOf(FControl2) + S(20);
}

void TppBetweenSearchPanel::DisableControls()
{
    TppSimpleSearchPanel::DisableControls();
    FAndLabel->SetEnabled(false);
    FControl2->SetEnabled(false);
}

void TppBetweenSearchPanel::EnableControls()
{
    TppSimpleSearchPanel::EnableControls();
    FAndLabel->SetEnabled(true);
    FControl2->SetEnabled(true);
}

bool TppBetweenSearchPanel::PointInValueControls(const TPoint& aPoint)
{
    return TppSimpleSearchPanel::PointInValueControls(aPoint) || Contains(FControl2, aPoint);
}

bool TppBetweenSearchPanel::Validate()
{
    if (ShowingAll())
        return true;
    // Stops at the first control that fails, so its error is the one left showing. A first control
    // that passes hides the message before the second is tested.
    for (const auto& [control, text] : {std::pair{FControl, GetControlText()}, std::pair{FControl2, ControlText2()}})
        if (!ValidateControl(control, text)) {
            // ShowError moves only the bullet, so the label has to be moved over the control that
            // failed.
            FErrorLabel->SetLeft(control->GetLeft() + S(4));
            return false;
        }
    return true;
}

void TppBetweenSearchPanel::Apply()
{
    // The range is stored only when both ends are filled: 10 and 20 give "10,20", while 10 and an
    // empty end give an empty expression. When all values are shown, the stored range is left as
    // it was.
    FField->SetShowAllValues(ShowingAll());
    if (ShowingAll())
        return;
    TStringList values;
    if (!GetControlText().isEmpty() && !ControlText2().isEmpty()) {
        values.Add(GetControlText());
        values.Add(ControlText2());
    }
    FField->SetSearchExpression(values.GetCommaText());
}

// ---------------------------------------------------------------------------
// TppBetweenLookupListSearchPanel

TWinControl* TppBetweenLookupListSearchPanel::CreateControl()
{
    FComboBox = NewLookupBox(this, FField->GetLookupList());
    return FComboBox;
}

QString TppBetweenLookupListSearchPanel::GetControlText()
{
    return LookupValue(FComboBox, FField->GetLookupList());
}

void TppBetweenLookupListSearchPanel::SetControlText(const QString& aText)
{
    SelectLookupValue(FComboBox, FField->GetLookupList(), aText);
}

// Both boxes are filled from the same full lookup list, so one value may be chosen for both ends.
TWinControl* TppBetweenLookupListSearchPanel::CreateControl2()
{
    FComboBox2 = NewLookupBox(this, FField->GetLookupList());
    return FComboBox2;
}

QString TppBetweenLookupListSearchPanel::ControlText2()
{
    return LookupValue(FComboBox2, FField->GetLookupList());
}

void TppBetweenLookupListSearchPanel::SetControl2Text(const QString& aText)
{
    SelectLookupValue(FComboBox2, FField->GetLookupList(), aText);
}

// ---------------------------------------------------------------------------
// TppInListSearchPanel

void TppInListSearchPanel::Init()
{
    TppSimpleSearchPanel::Init();
    // The simple Init's control becomes the place to type one value at a time. It moves under the
    // labels and is emptied, since a single stored value may have been put in it and belongs in
    // the list box instead.
    FControl->SetBounds(FLogicalLabel->GetLeft(), S(53), S(200), FControl->GetHeight());
    SetControlText(QString());
    FErrorLabel->SetLeft(FControl->GetLeft() + S(4));
    FErrorLabel->SetTop(BottomOf(FControl) + S(4));
    FOperatorLabel->SetCaption(FOperatorLabel->GetCaption() + u':');
    FAddButton = NewControl<TButton>(this);
    FAddButton->SetCaption(ppLoadStr(63));
    FAddButton->SetBounds(RightOf(FControl) + S(15), S(53), S(95), S(25));
    FAddButton->OnClick = [this](TObject*) { AddButtonClick(); };
    FRemoveButton = NewControl<TButton>(this);
    FRemoveButton->SetCaption(ppLoadStr(64));
    FRemoveButton->SetBounds(RightOf(FControl) + S(15), S(85), S(95), S(25));
    FRemoveButton->OnClick = [this](TObject*) { RemoveButtonClick(); };
    FListBox = NewControl<TListBox>(this);
    FListBox->SetBounds(std::max(RightOf(FAddButton), RightOf(FOperatorLabel)) + S(10), S(26), S(200), S(131));
    FListBox->OnDblClick = [this](TObject*) { RemoveButtonClick(); };
    // Mirrors ChosenExpression. A lone value was stored as it is, so it is split only at line
    // breaks and "Smith, John" stays one item; two or more were stored as comma text. An empty
    // expression adds no items.
    TStringList values;
    if (FField->GetValueCount() < 2)
        values.SetText(FField->GetSearchExpression());
    else
        values.SetCommaText(FField->GetSearchExpression());
    for (int i = 0; i < values.GetCount(); ++i)
        SelectItem(values[i]);
    // The list box and the check box under it share the larger width, and
    // the bullet and the panel's edge follow the list box as it ends up.
    const int32_t width = std::max(FListBox->GetWidth(), FShowAllValues->GetWidth());
    FShowAllValues->SetBounds(FListBox->GetLeft(), BottomOf(FListBox) + S(5), width, FShowAllValues->GetHeight());
    FListBox->SetWidth(width);
    FMandatoryBullet->SetVisible(FField->GetMandatory());
    FMandatoryBullet->SetLeft(RightOf(FListBox) + S(3));
    FMandatoryBullet->SetTop(FListBox->GetTop());
    SetHeight(S(183));
    SetWidth(RightOf(FListBox) + S(5));
}

int32_t TppInListSearchPanel::CalcWidth()
{
    return RightOf(FListBox) + S(20);
}

void TppInListSearchPanel::DisableControls()
{
    TppSimpleSearchPanel::DisableControls();
    // The element type is spelled out because a bare list of button and list box pointers has no
    // single type to deduce.
    for (TWinControl* control : std::initializer_list<TWinControl*>{FAddButton, FRemoveButton, FListBox})
        control->SetEnabled(false);
}

void TppInListSearchPanel::EnableControls()
{
    TppSimpleSearchPanel::EnableControls();
    for (TWinControl* control : std::initializer_list<TWinControl*>{FAddButton, FRemoveButton, FListBox})
        control->SetEnabled(true);
}

bool TppInListSearchPanel::PointInValueControls(const TPoint& aPoint)
{
    return TppSimpleSearchPanel::PointInValueControls(aPoint) || Contains(FAddButton, aPoint) ||
           Contains(FRemoveButton, aPoint) || Contains(FListBox, aPoint);
}

// An empty entry on an optional criterion passes validation and is then dropped by SelectItem; on
// a mandatory one it shows the error and nothing is added.
void TppInListSearchPanel::AddButtonClick()
{
    if (!ValidateControl(FControl, GetControlText()))
        return;
    SelectItem(GetControlText());
    if (CanFocus())
        FControl->SetFocus();
}

void TppInListSearchPanel::RemoveButtonClick()
{
    // With no item selected the index is -1, which the range test in DeselectItem turns into no
    // change. Double-clicking the list box comes here too.
    DeselectItem(FListBox->GetItemIndex());
    if (CanFocus())
        FListBox->SetFocus();
}

void TppInListSearchPanel::SelectItem(const QString& aItemName)
{
    TStringList* items = FListBox->GetItems();
    if (aItemName.isEmpty() || items->IndexOf(aItemName) >= 0)
        return;
    items->Add(aItemName);
    FListBox->SetItemIndex(items->GetCount() - 1);
}

void TppInListSearchPanel::DeselectItem(int32_t aIndex)
{
    if (aIndex < 0 || aIndex >= FListBox->GetItems()->GetCount())
        return;
    FListBox->GetItems()->Delete(aIndex);
    SelectAfterRemoval(aIndex);
}

// Text that is not in the list gives -1 and is ignored by the index version.
void TppInListSearchPanel::DeselectItem(const QString& aItemName)
{
    DeselectItem(FListBox->GetItems()->IndexOf(aItemName));
}

// Called after the item is gone, so the same index now means the item that followed it. Removing
// index 2 of three items selects min(2, 1) = 1, the new last one; removing the only item gives
// min(0, -1) = -1, no selection.
void TppInListSearchPanel::SelectAfterRemoval(int32_t aIndex)
{
    FListBox->SetItemIndex(std::min(aIndex, FListBox->GetItems()->GetCount() - 1));
}

bool TppInListSearchPanel::ValidateList()
{
    const bool missing = FField->GetMandatory() && FListBox->GetItems()->GetCount() == 0;
    ShowError(FListBox, missing ? ppLoadStr(61) : QString());
    if (missing) {
        // Moves label and bullet below the list box, where the text has room. The bullet is placed
        // last, because its position comes from the label's right edge.
        FErrorLabel->SetLeft(FListBox->GetLeft());
        FErrorLabel->SetTop(BottomOf(FListBox) + S(4));
        FErrorBullet->SetLeft(RightOf(FErrorLabel) + S(3));
        FErrorBullet->SetTop(FErrorLabel->GetTop());
    }
    return !missing;
}

bool TppInListSearchPanel::Validate()
{
    // No show-all test is needed: an empty list is an error only for a mandatory criterion, and
    // for those Init hides the check box and leaves it unchecked.
    return ValidateList();
}

// Unlike the simple and between panels, this stores the chosen values even while all values are
// shown, so the list is kept along with the flag.
void TppInListSearchPanel::Apply()
{
    FField->SetSearchExpression(ChosenExpression());
    FField->SetShowAllValues(ShowingAll());
}

// One item is stored bare and several as comma text, which quotes where needed: "Smith, John"
// alone keeps its form, but together with Lee it is written in quotes so that its comma does not
// split it. Init uses the value count to tell the two forms apart.
QString TppInListSearchPanel::ChosenExpression()
{
    const TStringList& items = *FListBox->GetItems();
    return items.GetCount() == 1 ? items[0] : items.GetCommaText();
}

// ---------------------------------------------------------------------------
// TppInListLookupListSearchPanel

TppInListLookupListSearchPanel::TppInListLookupListSearchPanel(TComponent* aOwner)
    : TppInListSearchPanel(aOwner), FAvailableList(std::make_unique<TppLookupList>())
{
}

// Defined here, where TppLookupList is a complete type, as unique_ptr needs in order to delete it.
TppInListLookupListSearchPanel::~TppInListLookupListSearchPanel() = default;

TWinControl* TppInListLookupListSearchPanel::CreateControl()
{
    FComboBox = NewLookupBox(this, FField->GetLookupList());
    return FComboBox;
}

// Reads from FAvailableList, not the field's lookup list, because chosen names leave the box. With
// A, B and C and A already chosen, index 0 in the box is B, but in the full list it is still A.
QString TppInListLookupListSearchPanel::GetControlText()
{
    return LookupValue(FComboBox, *FAvailableList);
}

// The criterion's values come back as their display names. The list Init
// has already taken the expression's texts for names, which took away a
// value that is also a name, so the choices start again from the whole
// lookup list; each value comes from the value list whole, so a value
// holding a comma stays one value.
void TppInListLookupListSearchPanel::Init()
{
    const TppLookupList& lookup = FField->GetLookupList();
    // The copy must be filled before the base Init, which loads the expression through SelectItem
    // and takes entries out of this list and the combo box together.
    FAvailableList->Assign(lookup);
    TppInListSearchPanel::Init();
    // The available entries, the combo box, the list box and the search values are reset together.
    // Leaving one out would shift the indexes the pairs share.
    FAvailableList->Assign(lookup);
    lookup.GetDisplayNames(*FComboBox->GetItems());
    FListBox->GetItems()->Clear();
    FSearchValues.Clear();
    for (int i = 0; i < FField->GetValueCount(); ++i) {
        const QString name = lookup.GetDisplayNameForValue(FField->GetValueList().GetSubExpressions(i));
        // A stored value that the lookup list no longer knows has no name and is left out, so the
        // next Apply drops it from the expression.
        if (!name.isEmpty())
            SelectItem(name);
    }
    if (FComboBox->GetItems()->GetCount() > 0)
        FComboBox->SetItemIndex(0);
}

void TppInListLookupListSearchPanel::AddButtonClick()
{
    // The value behind the name is what gets validated, not the name shown. The index test stops
    // an optional criterion when no name is selected or none is left to choose.
    if (!ValidateControl(FComboBox, GetControlText()) || FComboBox->GetItemIndex() < 0)
        return;
    SelectItem(FComboBox->GetText());
    if (CanFocus())
        FComboBox->SetFocus();
}

// Moves a name from the combo box to the list box and its entry out of FAvailableList. Two
// pairings must hold afterwards: combo box with FAvailableList, and list box with FSearchValues,
// each index for index.
void TppInListLookupListSearchPanel::SelectItem(const QString& aItemName)
{
    if (!FComboBox || !FAvailableList)
        return;
    const int index = FComboBox->GetItems()->IndexOf(aItemName);
    if (index < 0 || aItemName.isEmpty() || FListBox->GetItems()->IndexOf(aItemName) >= 0)
        return;
    FListBox->GetItems()->Add(aItemName);
    FListBox->SetItemIndex(FListBox->GetItems()->GetCount() - 1);
    // The value must be read before the next line deletes the entry it comes from.
    FSearchValues.Add(FAvailableList->GetValueForIndex(index));
    FAvailableList->Delete(index);
    FComboBox->GetItems()->Delete(index);
    // Selects the name that moved up into the gap, so names can be added one after another; after
    // the last one it steps back, and an emptied box gets -1.
    FComboBox->SetItemIndex(std::min(index, FComboBox->GetItems()->GetCount() - 1));
}

// Always the comma text: a single value holding a comma stays one value.
QString TppInListLookupListSearchPanel::ChosenExpression()
{
    return FSearchValues.GetCommaText();
}

// The name goes back where the lookup list has it.
void TppInListLookupListSearchPanel::DeselectItem(int32_t aIndex)
{
    if (aIndex < 0 || aIndex >= FListBox->GetItems()->GetCount())
        return;
    const TppLookupList& lookup = FField->GetLookupList();
    const QString name = FListBox->GetItems()->GetStrings(aIndex);
    const int lookupIndex = lookup.IndexOfDisplayName(name);
    if (lookupIndex >= 0) {
        int position = 0;
        // Counts the available entries that come before the name in the full lookup list. With A,
        // B, C, D in the lookup and A, D available, returning C (index 2) passes A at 0, stops at
        // D at 3 and inserts at 1, giving A, C, D.
        while (position < FAvailableList->GetCount() &&
               lookup.IndexOfDisplayName(FAvailableList->GetDisplayNameForIndex(position)) < lookupIndex)
            ++position;
        FAvailableList->Insert(position, lookup.GetStrings(lookupIndex));
        FComboBox->GetItems()->Insert(position, name);
        FComboBox->SetItemIndex(position);
    }
    // Runs even when the lookup list does not know the name: the item is then removed without
    // going back to the combo box. List box and search values lose the same index, so they stay
    // paired.
    FListBox->GetItems()->Delete(aIndex);
    FSearchValues.Delete(aIndex);
    SelectAfterRemoval(aIndex);
}

// ---------------------------------------------------------------------------
// Dates and times

VELMIRA_CLASS_INFO(TppAutoSearchDateTimePicker, table) {}
VELMIRA_CLASS_INFO(TppDateTimeSearchControl, table) {}
VELMIRA_CLASS_INFO(TppSimpleDateTimeSearchPanel, table) {}
VELMIRA_CLASS_INFO(TppBetweenDateTimeSearchPanel, table) {}
VELMIRA_CLASS_INFO(TppInListDateTimeSearchPanel, table) {}

namespace {

// Replaces the first occurrence only.
void ReplaceFirst(QString& aText, const QString& aFrom, const QString& aTo,
                  Qt::CaseSensitivity aCase = Qt::CaseSensitive)
{
    const qsizetype at = aText.indexOf(aFrom, 0, aCase);
    if (at >= 0)
        aText.replace(at, aFrom.size(), aTo);
}

} // namespace

// Translates the locale's format letters into the picker's, where "m" is minutes and "M" months,
// "h" the 12-hour and "H" the 24-hour clock. For example "h:nn AMPM" becomes "h:mm tt", "hh:nn:ss"
// becomes "HH:mm:ss", and "mm/dd/yyyy" becomes "MM/dd/yyyy".
QString ppPickerFormat(TDateTimeKind aKind)
{
    const TFormatSettings& settings = FormatSettings();
    QString format = aKind == dtkDate ? settings.ShortDateFormat : settings.LongTimeFormat;
    // The locale's minutes are "n"; the picker's are "m".
    if (aKind == dtkTime)
        format.replace(QLatin1Char('n'), QLatin1Char('m'), Qt::CaseInsensitive);
    ReplaceFirst(format, QStringLiteral("AMPM"), QStringLiteral("tt"), Qt::CaseInsensitive);
    // Decided only after AMPM has become "tt": without that marker the hours have to run to 24, or
    // 3 and 15 o'clock would look the same.
    if (!format.contains(QLatin1String("tt")))
        format.replace(QLatin1Char('h'), QLatin1Char('H'));
    // The two-letter forms come first. Were "m/" replaced first, "mm/" would turn into "mM/" and
    // the longer pattern would no longer match.
    for (const auto& [from, to] : {std::pair{"mm/", "MM/"}, {"mm-", "MM-"}, {"m/", "M/"}, {"m-", "M-"}})
        ReplaceFirst(format, QLatin1String(from), QLatin1String(to));
    ReplaceFirst(format, QStringLiteral("yyyymm"), QStringLiteral("yyyyMM"), Qt::CaseInsensitive);
    ReplaceFirst(format, QStringLiteral("yyyym"), QStringLiteral("yyyyM"), Qt::CaseInsensitive);
    return format;
}

// A picker holds a date even when the user has given none, so "no value" is expressed through this
// format, which shows only a space.
QString ppBlankPickerFormat()
{
    return QStringLiteral(" ");
}

void TppAutoSearchDateTimePicker::Initialize(TppAutoSearchField* aField, int32_t aValueIndex, TDateTimeKind aKind)
{
    FField = aField;
    SetKind(aKind);
    if (aKind == dtkDate) {
        SetShowToday(false);
        SetShowTodayCircle(false);
    }
    const bool hasValue = !aField->GetSearchExpression().isEmpty();
    const Variant value = aField->GetValues(aValueIndex);
    // Without a value the picker holds today's date behind the blank format, so that is what
    // appears when the user enters it.
    SetDateTime(hasValue && value.Type() != varString ? value.AsDateTime() : Date());
    // The whole part of a date-time counts days and the fraction is the time of day: 45000.5 is
    // noon, 45000.0 midnight. A time picker treats a whole number as "no time given" and stays
    // blank.
    const bool wholeDay = GetDateTime() == std::trunc(GetDateTime());
    if (!hasValue || (aKind == dtkTime && wholeDay))
        SetFormat(ppBlankPickerFormat());
    else
        SetFormat(ppPickerFormat(aKind));
}

// Ends the blank state, after which the held date or time counts as the answer. Both Change and
// DoEnter call it before the inherited method, so merely moving into a blank picker makes its
// value count.
void TppAutoSearchDateTimePicker::ShowValue()
{
    if (IsBlank())
        SetFormat(ppPickerFormat(GetKind()));
}

void TppAutoSearchDateTimePicker::Change()
{
    ShowValue();
    TDateTimePicker::Change();
}

void TppAutoSearchDateTimePicker::DoEnter()
{
    ShowValue();
    TDateTimePicker::DoEnter();
}

QString TppAutoSearchDateTimePicker::GetDateTimeString() const
{
    if (IsBlank())
        return QString();
    const TFormatSettings& settings = FormatSettings();
    // Uses the locale's own formats, not the picker's, because FormatDateTime reads the letters in
    // the locale's sense.
    return FormatDateTime(GetKind() == dtkTime ? settings.LongTimeFormat : settings.ShortDateFormat, GetDateTime());
}

void TppAutoSearchDateTimePicker::SetDateTimeString(const QString& aValue)
{
    if (!aValue.isEmpty())
        SetDateTime(ppStrToDateTime(aValue));
}

TppDateTimeSearchControl::TppDateTimeSearchControl(TComponent* aOwner) : TCustomControl(aOwner) {}

void TppDateTimeSearchControl::Initialize(TppAutoSearchField* aField, int32_t aValueIndex)
{
    FField = aField;
    // Calls the inherited SetBounds, here and at the end, so that the control's own override does
    // not rearrange the pickers. Both pickers are created for any data type, and the one not
    // needed is just hidden.
    TCustomControl::SetBounds(GetLeft(), GetTop(), S(273), S(22));
    FDatePicker = NewControl<TppAutoSearchDateTimePicker>(this);
    FDatePicker->Initialize(aField, aValueIndex, dtkDate);
    FDatePicker->SetBounds(0, 0, S(273), S(22));
    FTimePicker = NewControl<TppAutoSearchDateTimePicker>(this);
    FTimePicker->Initialize(aField, aValueIndex, dtkTime);
    FTimePicker->SetBounds(0, 0, S(273), S(22));
    const TppDataType dataType = aField->GetDataType();
    FTimePicker->SetVisible(dataType != dtDate);
    FDatePicker->SetVisible(dataType != dtTime);
    // Side by side the pickers take 125 + 10 + 125 = 260 units, so the control becomes narrower
    // than its first 273. Going through the override would cut the gap from 10 to 4.
    if (dataType == dtDateTime) {
        FDatePicker->SetWidth(S(125));
        FTimePicker->SetBounds(RightOf(FDatePicker) + S(10), 0, S(125), S(22));
        TCustomControl::SetBounds(GetLeft(), GetTop(), RightOf(FTimePicker), S(22));
    }
}

QString TppDateTimeSearchControl::GetControlText() const
{
    switch (FField->GetDataType()) {
    case dtDate:
        return FDatePicker->GetDateTimeString();
    case dtTime:
        return FTimePicker->GetDateTimeString();
    default: {
        const QString time = FTimePicker->GetDateTimeString();
        // A blank time gives the date alone, which matches Initialize, where a value without a
        // time part leaves the time picker blank.
        return time.isEmpty() ? FDatePicker->GetDateTimeString() : FDatePicker->GetDateTimeString() + u' ' + time;
    }
    }
}

// Before Initialize there are no pickers and the call only passes on the bounds. A width of
// S(273), the one TppSimpleSearchPanel::Init asks for, also leaves the pickers as Initialize
// placed them.
void TppDateTimeSearchControl::SetBounds(int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight)
{
    if (FDatePicker && aWidth != GetWidth() && aWidth != S(273)) {
        if (FDatePicker->GetVisible() && FTimePicker->GetVisible()) {
            // Half the difference comes off each picker, and a negative result widens them.
            // Unscaled, going from 260 to 150 gives 55: both become 70 wide and end at 70 + 4 + 70
            // = 144. Going on to 200 gives (144 - 200) / 2 = -28, so both become 98 and end at
            // exactly 200.
            const int32_t shrink = (RightOf(FTimePicker) - aWidth) / 2;
            FDatePicker->SetWidth(FDatePicker->GetWidth() - shrink);
            FTimePicker->SetBounds(RightOf(FDatePicker) + S(4), 0, FTimePicker->GetWidth() - shrink,
                                   FTimePicker->GetHeight());
        } else
            for (TppAutoSearchDateTimePicker* picker : {FDatePicker, FTimePicker})
                if (picker->GetVisible() && picker->GetWidth() >= aWidth)
                    picker->SetWidth(aWidth);
    }
    TCustomControl::SetBounds(aLeft, aTop, aWidth, aHeight);
}

namespace {

TppDateTimeSearchControl* NewDateTimeControl(TWinControl* aParent, TppAutoSearchField* aField, int32_t aIndex)
{
    auto* control = NewControl<TppDateTimeSearchControl>(aParent);
    control->Initialize(aField, aIndex);
    return control;
}

} // namespace

TWinControl* TppSimpleDateTimeSearchPanel::CreateControl()
{
    FDateTimeControl = NewDateTimeControl(this, FField, 0);
    return FDateTimeControl;
}

TWinControl* TppBetweenDateTimeSearchPanel::CreateControl()
{
    FDateTimeControl = NewDateTimeControl(this, FField, 0);
    return FDateTimeControl;
}

TWinControl* TppBetweenDateTimeSearchPanel::CreateControl2()
{
    // Index 1 starts this control from the field's second value, the upper end of the range; the
    // first control uses index 0.
    FDateTimeControl2 = NewDateTimeControl(this, FField, 1);
    return FDateTimeControl2;
}

// Date-times need wider controls: the bullets and the panel's edge follow.
void TppBetweenDateTimeSearchPanel::Init()
{
    TppBetweenSearchPanel::Init();
    if (FField->GetDataType() != dtDateTime)
        return;
    // Each line depends on the right edge set before it, so the order from left to right has to
    // stay. Changing the widths also makes the control share out its space between the two pickers
    // again.
    FControl->SetWidth(S(200));
    FAndLabel->SetLeft(RightOf(FControl) + S(10));
    FControl2->SetBounds(RightOf(FAndLabel) + S(10), FControl2->GetTop(), S(200), FControl2->GetHeight());
    FErrorBullet->SetLeft(RightOf(FControl2) + S(5));
    FMandatoryBullet->SetLeft(RightOf(FControl) + S(3));
    FMandatoryBullet2->SetLeft(RightOf(FControl2) + S(3));
    SetWidth(RightOf(FControl2) + S(5));
}

TWinControl* TppInListDateTimeSearchPanel::CreateControl()
{
    FDateTimeControl = NewDateTimeControl(this, FField, 0);
    return FDateTimeControl;
}
