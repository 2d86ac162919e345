/*
 * Keeps a panel's colour in step with the current toolbar theme. The colour is taken when Themed
 * is set and again when the theme-change message reaches Dispatch in the awaited phase. The
 * constructor signs the panel up for such messages, and the destructor must sign it off before the
 * object goes.
 */
#include "report/preview/ppWKVPanel.h"

namespace {

// The phase of a theme change in which colours are taken again.
constexpr uintptr_t ThemeChangePhase = 2;

} // namespace

VELMIRA_CLASS_INFO(TppAlignmentPanel, table)
{
    table.Property("Themed", &TppAlignmentPanel::GetThemed, &TppAlignmentPanel::SetThemed);
}

TppAlignmentPanel::TppAlignmentPanel(TComponent* aOwner) : TppWKVAlignmentPanel(aOwner)
{
    // Goes through the setter because storing FThemed alone would leave the panel without the
    // theme's colour until the next theme change.
    SetThemed(true);
    AddNexusNotification(this);
}

TppAlignmentPanel::~TppAlignmentPanel()
{
    RemoveNexusNotification(this);
}

void TppAlignmentPanel::SetThemed(bool aValue)
{
    FThemed = aValue;
    if (FThemed)
        SetColor(GetThemeColor());
}

TColor TppAlignmentPanel::GetThemeColor()
{
    return CurrentTheme()->GetViewColor(VIEW_TOOLBAR);
}

void TppAlignmentPanel::Dispatch(TMessage& message)
{
    if (message.Msg == WKVM_THEMECHANGE && message.WParam == ThemeChangePhase && FThemed) {
        SetColor(GetThemeColor());
        Invalidate();
    }
    TppWKVAlignmentPanel::Dispatch(message);
}
