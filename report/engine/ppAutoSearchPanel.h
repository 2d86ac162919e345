#pragma once
// The panels of the search dialog, one per criterion: the criterion's words
// ("Mostrar todos os dados onde Cidade é igual a"), its value controls and a
// "show all values" check box for optional criteria. Each family of
// operators has its panel: one value, two values joined by "e", or a list of
// values; a criterion with lookup entries chooses from drop-down lists.
//
// Checking and writing are apart: Validate marks what is wrong in red next to
// the control and writes nothing; Apply writes the answer into the
// criterion. The dialog writes only once every panel is valid, so a
// refused OK followed by Cancel leaves every criterion as it was.
//
// Sizes are those of a 96 dpi screen, scaled to the screen's resolution.

#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "report/engine/ppAutoSearchField.h"

class TppAutoSearchPanel : public TPanel {
    VELMIRA_CLASS(TppAutoSearchPanel, TPanel)

public:
    explicit TppAutoSearchPanel(TComponent* aOwner);

    TppAutoSearchField* GetField() const { return FField; }
    void SetField(TppAutoSearchField* aValue) { FField = aValue; }
    TppAutoSearchGroup* GetFieldGroup() const { return FFieldGroup; }
    void SetFieldGroup(TppAutoSearchGroup* aValue) { FFieldGroup = aValue; }
    TLabel* GetLogicalLabel() const { return FLogicalLabel; }
    TLabel* GetFieldAliasLabel() const { return FFieldAliasLabel; }
    TLabel* GetOperatorLabel() const { return FOperatorLabel; }
    TLabel* GetErrorLabel() const { return FErrorLabel; }
    TCheckBox* GetShowAllValues() const { return FShowAllValues; }

    // Builds the controls from the criterion; the panel must have its parent.
    virtual void Init();
    // Enables or disables the value controls by the show-all check box.
    virtual void Configure();
    // The check box comes last in the tab order.
    void SetTabOrder();
    using TWinControl::SetTabOrder;
    virtual int32_t CalcHeight() { return GetHeight(); }
    virtual int32_t CalcWidth() { return GetWidth(); }
    // Whether the input is acceptable; marks what is not, writes nothing.
    virtual bool Validate() { return true; }
    // Writes the input into the criterion.
    virtual void Apply() {}
    // A text for the data type: empty, or one the type reads; else the
    // message to show.
    static bool ValidateValue(const QString& aValue, TppDataType aDataType, QString& aErrorMessage);

protected:
    virtual void DisableControls();
    virtual void EnableControls();
    // Whether a point of the panel lies on a value control, edges included.
    virtual bool PointInValueControls(const TPoint& aPoint);
    virtual void ShowAllValuesClick();
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

    bool ShowingAll() const { return FShowAllValues->GetVisible() && FShowAllValues->GetChecked(); }
    // Shows the message next to the control, or hides the marks for none.
    void ShowError(TControl* aControl, const QString& aMessage);
    TShape* NewBullet(TColor aColor);
    static bool Contains(TControl* aControl, const TPoint& aPoint);

    TppAutoSearchField* FField = nullptr;
    TLabel* FLogicalLabel = nullptr;
    TLabel* FFieldAliasLabel = nullptr;
    TLabel* FOperatorLabel = nullptr;
    TShape* FErrorBullet = nullptr;
    TLabel* FErrorLabel = nullptr;
    TppAutoSearchGroup* FFieldGroup = nullptr;
    TShape* FMandatoryBullet = nullptr;
    TCheckBox* FShowAllValues = nullptr;
};

// One value in an edit, for the single-valued operators.
class TppSimpleSearchPanel : public TppAutoSearchPanel {
    VELMIRA_CLASS(TppSimpleSearchPanel, TppAutoSearchPanel)

public:
    explicit TppSimpleSearchPanel(TComponent* aOwner) : TppAutoSearchPanel(aOwner) {}

    void Init() override;
    int32_t CalcWidth() override;
    bool Validate() override;
    void Apply() override;
    void SetFocus() override;
    TWinControl* GetControl() const { return FControl; }
    TEdit* GetEditControl() const { return FEditControl; }
    // A mandatory criterion needs a text; any text must suit the data type.
    bool ValidateControl(TControl* aControl, const QString& aText);

protected:
    virtual TWinControl* CreateControl();
    virtual QString GetControlText();
    virtual void SetControlText(const QString& aText);
    void DisableControls() override;
    void EnableControls() override;
    bool PointInValueControls(const TPoint& aPoint) override;
    void ShowAllValuesClick() override;
    bool IsBlankTest() const;

    TWinControl* FControl = nullptr;
    TEdit* FEditControl = nullptr;
};

// One value chosen from the lookup list's display names; the text is the
// chosen entry's value.
class TppSimpleLookupListSearchPanel : public TppSimpleSearchPanel {
    VELMIRA_CLASS(TppSimpleLookupListSearchPanel, TppSimpleSearchPanel)

public:
    explicit TppSimpleLookupListSearchPanel(TComponent* aOwner) : TppSimpleSearchPanel(aOwner) {}
    TComboBox* GetComboBox() const { return FComboBox; }

protected:
    TWinControl* CreateControl() override;
    QString GetControlText() override;
    void SetControlText(const QString& aText) override;

    TComboBox* FComboBox = nullptr;
};

// Two values joined by "e", for the between operators.
class TppBetweenSearchPanel : public TppSimpleSearchPanel {
    VELMIRA_CLASS(TppBetweenSearchPanel, TppSimpleSearchPanel)

public:
    explicit TppBetweenSearchPanel(TComponent* aOwner) : TppSimpleSearchPanel(aOwner) {}

    void Init() override;
    int32_t CalcWidth() override;
    bool Validate() override;
    void Apply() override;
    TWinControl* GetControl2() const { return FControl2; }
    TEdit* GetEditControl2() const { return FEditControl2; }
    QString GetControl2Text() { return ControlText2(); }

protected:
    virtual TWinControl* CreateControl2();
    virtual QString ControlText2();
    virtual void SetControl2Text(const QString& aText);
    void DisableControls() override;
    void EnableControls() override;
    bool PointInValueControls(const TPoint& aPoint) override;

    TLabel* FAndLabel = nullptr;
    TWinControl* FControl2 = nullptr;
    TEdit* FEditControl2 = nullptr;
    TShape* FMandatoryBullet2 = nullptr;
};

class TppBetweenLookupListSearchPanel : public TppBetweenSearchPanel {
    VELMIRA_CLASS(TppBetweenLookupListSearchPanel, TppBetweenSearchPanel)

public:
    explicit TppBetweenLookupListSearchPanel(TComponent* aOwner) : TppBetweenSearchPanel(aOwner) {}
    TComboBox* GetComboBox() const { return FComboBox; }
    TComboBox* GetComboBox2() const { return FComboBox2; }

protected:
    TWinControl* CreateControl() override;
    QString GetControlText() override;
    void SetControlText(const QString& aText) override;
    TWinControl* CreateControl2() override;
    QString ControlText2() override;
    void SetControl2Text(const QString& aText) override;

    TComboBox* FComboBox = nullptr;
    TComboBox* FComboBox2 = nullptr;
};

// A list of values, added from an edit and removed again, for the list operators.
class TppInListSearchPanel : public TppSimpleSearchPanel {
    VELMIRA_CLASS(TppInListSearchPanel, TppSimpleSearchPanel)

public:
    explicit TppInListSearchPanel(TComponent* aOwner) : TppSimpleSearchPanel(aOwner) {}

    void Init() override;
    int32_t CalcWidth() override;
    bool Validate() override;
    void Apply() override;
    TListBox* GetListBox() const { return FListBox; }
    TButton* GetAddButton() const { return FAddButton; }
    TButton* GetRemoveButton() const { return FRemoveButton; }
    virtual void AddButtonClick();
    virtual void RemoveButtonClick();
    virtual void SelectItem(const QString& aItemName);
    virtual void DeselectItem(int32_t aIndex);
    void DeselectItem(const QString& aItemName);

protected:
    virtual bool ValidateList();
    // The search expression of the chosen values: a single item as it
    // stands, several as their comma text.
    virtual QString ChosenExpression();
    void DisableControls() override;
    void EnableControls() override;
    bool PointInValueControls(const TPoint& aPoint) override;
    // The list box's selection after its item at aIndex went.
    void SelectAfterRemoval(int32_t aIndex);

    TListBox* FListBox = nullptr;
    TButton* FAddButton = nullptr;
    TButton* FRemoveButton = nullptr;
};

// The list chosen from the lookup list: the list box shows names, the
// criterion gets their values; a removed name goes back to its place in
// the drop-down list.
class TppInListLookupListSearchPanel : public TppInListSearchPanel {
    VELMIRA_CLASS(TppInListLookupListSearchPanel, TppInListSearchPanel)

public:
    explicit TppInListLookupListSearchPanel(TComponent* aOwner);
    ~TppInListLookupListSearchPanel() override;

    void Init() override;
    void AddButtonClick() override;
    void SelectItem(const QString& aItemName) override;
    void DeselectItem(int32_t aIndex) override;
    using TppInListSearchPanel::DeselectItem;
    TComboBox* GetComboBox() const { return FComboBox; }
    const TStringList& GetSearchValues() const { return FSearchValues; }

protected:
    TWinControl* CreateControl() override;
    QString GetControlText() override;
    void SetControlText(const QString&) override {}
    QString ChosenExpression() override;

    TComboBox* FComboBox = nullptr;
    std::unique_ptr<TppLookupList> FAvailableList;
    TStringList FSearchValues;
};

// The picker format of the locale's short date (date kind) or long time
// (time kind), in the picker's letters: "AMPM" becomes "tt", without it the
// hours count to 24, and the month of "m/d/yyyy"-like formats is "M".
QString ppPickerFormat(TDateTimeKind aKind);
// The picker format that shows no value.
QString ppBlankPickerFormat();

// A picker for one value of a criterion. Without a value it shows nothing
// until the user changes or enters it.
class TppAutoSearchDateTimePicker : public TDateTimePicker {
    VELMIRA_CLASS(TppAutoSearchDateTimePicker, TDateTimePicker)

public:
    explicit TppAutoSearchDateTimePicker(TComponent* aOwner) : TDateTimePicker(aOwner) {}

    void Initialize(TppAutoSearchField* aField, int32_t aValueIndex, TDateTimeKind aKind);
    TppAutoSearchField* GetField() const { return FField; }
    // Empty while the picker shows no value; else the value in the locale's
    // short date or long time.
    QString GetDateTimeString() const;
    void SetDateTimeString(const QString& aValue);
    bool IsBlank() const { return GetFormat() == ppBlankPickerFormat(); }

protected:
    void Change() override;
    void DoEnter() override;

private:
    void ShowValue();

    TppAutoSearchField* FField = nullptr;
};

// A date picker and a time picker for one value: dates show the first, times
// the second, date-times both side by side.
class TppDateTimeSearchControl : public TCustomControl {
    VELMIRA_CLASS(TppDateTimeSearchControl, TCustomControl)

public:
    explicit TppDateTimeSearchControl(TComponent* aOwner);

    void Initialize(TppAutoSearchField* aField, int32_t aValueIndex);
    // The date, the time, or the date, a blank and the time (when there is one).
    QString GetControlText() const;
    TppAutoSearchDateTimePicker* GetDatePicker() const { return FDatePicker; }
    TppAutoSearchDateTimePicker* GetTimePicker() const { return FTimePicker; }
    TppAutoSearchField* GetField() const { return FField; }
    // A new width other than the standard one fits the pickers into it.
    void SetBounds(int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight) override;

private:
    TppAutoSearchDateTimePicker* FDatePicker = nullptr;
    TppAutoSearchField* FField = nullptr;
    TppAutoSearchDateTimePicker* FTimePicker = nullptr;
};

class TppSimpleDateTimeSearchPanel : public TppSimpleSearchPanel {
    VELMIRA_CLASS(TppSimpleDateTimeSearchPanel, TppSimpleSearchPanel)

public:
    explicit TppSimpleDateTimeSearchPanel(TComponent* aOwner) : TppSimpleSearchPanel(aOwner) {}
    TppDateTimeSearchControl* GetDateTimeControl() const { return FDateTimeControl; }

protected:
    TWinControl* CreateControl() override;
    QString GetControlText() override { return FDateTimeControl->GetControlText(); }
    // The control takes its value from the criterion itself.
    void SetControlText(const QString&) override {}

    TppDateTimeSearchControl* FDateTimeControl = nullptr;
};

class TppBetweenDateTimeSearchPanel : public TppBetweenSearchPanel {
    VELMIRA_CLASS(TppBetweenDateTimeSearchPanel, TppBetweenSearchPanel)

public:
    explicit TppBetweenDateTimeSearchPanel(TComponent* aOwner) : TppBetweenSearchPanel(aOwner) {}
    void Init() override;
    TppDateTimeSearchControl* GetDateTimeControl() const { return FDateTimeControl; }
    TppDateTimeSearchControl* GetDateTimeControl2() const { return FDateTimeControl2; }

protected:
    TWinControl* CreateControl() override;
    QString GetControlText() override { return FDateTimeControl->GetControlText(); }
    void SetControlText(const QString&) override {}
    TWinControl* CreateControl2() override;
    QString ControlText2() override { return FDateTimeControl2->GetControlText(); }
    void SetControl2Text(const QString&) override {}

    TppDateTimeSearchControl* FDateTimeControl = nullptr;
    TppDateTimeSearchControl* FDateTimeControl2 = nullptr;
};

class TppInListDateTimeSearchPanel : public TppInListSearchPanel {
    VELMIRA_CLASS(TppInListDateTimeSearchPanel, TppInListSearchPanel)

public:
    explicit TppInListDateTimeSearchPanel(TComponent* aOwner) : TppInListSearchPanel(aOwner) {}
    TppDateTimeSearchControl* GetDateTimeControl() const { return FDateTimeControl; }

protected:
    TWinControl* CreateControl() override;
    QString GetControlText() override { return FDateTimeControl->GetControlText(); }
    void SetControlText(const QString&) override {}

    TppDateTimeSearchControl* FDateTimeControl = nullptr;
};
