#pragma once
// The check-box control's draw command: a text command that also records
// whether the box is checked and the text that stands for its value. Screen
// and printer paint it as text; file writers take the plain text
// CreateCompatibleDrawText makes of it.

#include "report/foundation/ppDrwCmd.h"

#include <QString>

#include <memory>

class TmyDrawCheckBox : public TppDrawText {
    VELMIRA_CLASS(TmyDrawCheckBox, TppDrawText)

public:
    explicit TmyDrawCheckBox(TComponent* aOwner);

    // A plain text command leaves Checked and BooleanText as they are.
    void Assign(TPersistent* aSource) override;
    // A plain text of BooleanText in Arial 10, exactly as wide as its words.
    std::unique_ptr<TppDrawText> CreateCompatibleDrawText(TComponent* aOwner);

    bool GetChecked() const { return FChecked; }
    void SetChecked(bool aValue) { FChecked = aValue; }
    const QString& GetBooleanText() const { return FBooleanText; }
    void SetBooleanText(const QString& aValue) { FBooleanText = aValue; }

private:
    bool FChecked = true;
    QString FBooleanText = QStringLiteral("True");
};

// Registers the class for streaming; safe to call again.
void ppRegisterDrawCheckBoxClasses();
