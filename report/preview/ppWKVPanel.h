#pragma once
// The panel with margins that holds the preview notebook's pages, coloured
// like the toolbar views of the current theme while Themed is set.

#include "report/toolbar/ppWKVDkPanels.h"

class TppAlignmentPanel : public TppWKVAlignmentPanel {
    VELMIRA_CLASS(TppAlignmentPanel, TppWKVAlignmentPanel)

public:
    explicit TppAlignmentPanel(TComponent* aOwner);
    ~TppAlignmentPanel() override;

    bool GetThemed() const { return FThemed; }
    // Storing true also takes the theme's colour.
    void SetThemed(bool aValue);

protected:
    // The current theme's colour of toolbar views.
    virtual TColor GetThemeColor();
    void Dispatch(TMessage& message) override;

private:
    bool FThemed = false;
};
