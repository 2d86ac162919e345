/*
 * Ends a band's page by toggling the overflow flag: the first CalcSpaceUsed marks the band out of
 * space and sets the flag, the next one finds it set, clears it and lets the band go on.
 */
#include "report/components/ppPageBreak.h"

#include "report/model/ppBands.h"

VELMIRA_CLASS_INFO(TppPageBreak, table)
{
    using T = TppPageBreak;
    table.Property("ShiftRelativeTo", &T::GetShiftRelativeTo, &T::SetShiftRelativeTo);
    table.Property("Top", &T::GetTop, &T::SetTop);
    table.Property("Visible", &T::GetVisible, &T::SetVisible).Default(true);
}

TppPageBreak::TppPageBreak(TComponent* aOwner) : TppStretchable(aOwner)
{
    SetParentWidth(true);
    SetspHeight(13);
    SetStretch(false);
}

void TppPageBreak::Generate()
{
    if (!GetVisible() && GetOverFlow())
        SetOverFlow(false);
    inherited::Generate();
}

void TppPageBreak::CalcSpaceUsed()
{
    // Set before the two passes part, so both report the same space.
    SetSpaceUsed(1);
    if (GetOverFlow()) {
        SetOverFlow(false);
        return;
    }
    if (auto* band = dynamic_cast<TppCustomBand*>(GetBand())) {
        band->SetOutOfSpace(true);
        band->SetGenerationComplete(true);
    }
    SetOverFlow(true);
}

void TppPageBreak::SetShiftRelativeTo(TppStretchable* aValue)
{
    inherited::SetShiftRelativeTo(aValue);
    // Stretch follows the stored link, so a null value switches it off again.
    SetStretch(GetShiftRelativeTo() != nullptr);
}

void RegisterPageBreakClasses()
{
    // The static's initialiser runs once; later calls register nothing.
    static const bool registered = [] {
        RegisterClass(TppPageBreak::ClassInfo());
        RegisterComponentClass(TppPageBreak::ClassInfo(), QStringLiteral("Advanced Components"), 2, 1151, QString(), 0);
        return true;
    }();
    (void)registered;
}
