/*
 * Holds the choices a report's preview starts with and tells one handler when they change. Setters
 * store the value, corrected where a range applies, and then go through Changed; a change inside
 * the owned page border arrives there too. Clone writes the fields directly, so during a copy only
 * the border can raise a notice.
 */
#include "report/foundation/ppPreviewFormSettings.h"

#include "report/foundation/ppUnits.h"

#include <mutex>

int32_t ppValidPageIncrement(int32_t aValue)
{
    // Without this case 30 would round to 0, which asks for all pages at once. Outside it, 149
    // gives 100 and 151 gives 200.
    if (aValue >= 1 && aValue <= 99)
        return 100;
    return ppRoundToInt32(static_cast<long double>(aValue) / 100) * 100;
}

int32_t ppValidZoomPercentage(int32_t aValue)
{
    return std::clamp(aValue, 25, 250);
}

// Each default here equals the field's initial value in the header, so the two must change
// together. The page border is an object and has none.
VELMIRA_CLASS_INFO(TppPreviewFormSettings, table)
{
    using S = TppPreviewFormSettings;
    table.Property("PageDisplay", &S::GetPageDisplay, &S::SetPageDisplay).Default(pdSingle);
    table.Property("PageIncrement", &S::GetPageIncrement, &S::SetPageIncrement).Default(100);
    table.Property("WindowState", &S::GetWindowState, &S::SetWindowState).Default(wsNormal);
    table.Property("ZoomSetting", &S::GetZoomSetting, &S::SetZoomSetting).Default(zsWholePage);
    table.Property("ZoomPercentage", &S::GetZoomPercentage, &S::SetZoomPercentage).Default(100);
    table.Property("SinglePageOnly", &S::GetSinglePageOnly, &S::SetSinglePageOnly).Default(false);
    table.Property("PageSeparation", &S::GetPageSeparation, &S::SetPageSeparation).Default(2);
    table.Property("PageBorder", &S::GetPageBorder, &S::SetPageBorder);
}

TppPreviewFormSettings::TppPreviewFormSettings() : FPageBorder(std::make_unique<TppPageBorder>(nullptr))
{
    // The border is owned by this object, so the captured pointer serves it for its whole life
    // here.
    FPageBorder->OnChange = [this](TObject*) { Changed(); };
}

TppPreviewFormSettings::~TppPreviewFormSettings() = default;

void TppPreviewFormSettings::Changed()
{
    if (OnPreviewSettingsChange)
        OnPreviewSettingsChange(this);
}

void TppPreviewFormSettings::Clone(TppPreviewFormSettings* aSettings)
{
    // The source must not be null; its values are taken without being checked again.
    FWindowState = aSettings->FWindowState;
    FZoomPercentage = aSettings->FZoomPercentage;
    FZoomSetting = aSettings->FZoomSetting;
    FSinglePageOnly = aSettings->FSinglePageOnly;
    FPageIncrement = aSettings->FPageIncrement;
    FPageDisplay = aSettings->FPageDisplay;
    FPageSeparation = aSettings->FPageSeparation;
    // Copied last, so a handler reached through the border's notice finds the other values in
    // place.
    FPageBorder->Assign(aSettings->FPageBorder.get());
}

void TppPreviewFormSettings::Assign(TPersistent* aSource)
{
    if (auto* settings = dynamic_cast<TppPreviewFormSettings*>(aSource)) {
        Clone(settings);
        return;
    }
    TPersistent::Assign(aSource);
}

void TppPreviewFormSettings::SetPageBorder(TppPageBorder* aValue)
{
    FPageBorder->Assign(aValue);
    Changed();
}

void TppPreviewFormSettings::SetPageDisplay(TppPageDisplayType aValue)
{
    FPageDisplay = aValue;
    Changed();
}

void TppPreviewFormSettings::SetPageIncrement(int32_t aValue)
{
    FPageIncrement = ppValidPageIncrement(aValue);
    Changed();
}

void TppPreviewFormSettings::SetPageSeparation(int32_t aValue)
{
    FPageSeparation = std::max(aValue, 0);
    Changed();
}

void TppPreviewFormSettings::SetSinglePageOnly(bool aValue)
{
    FSinglePageOnly = aValue;
    Changed();
}

void TppPreviewFormSettings::SetWindowState(TWindowState aValue)
{
    FWindowState = aValue;
    Changed();
}

void TppPreviewFormSettings::SetZoomPercentage(int32_t aValue)
{
    FZoomPercentage = ppValidZoomPercentage(aValue);
    // The percentage is stored first, so the notice sent from here already shows it; 400 arrives
    // as 250.
    SetZoomSetting(zsPercentage);
    Changed();
}

void TppPreviewFormSettings::SetZoomSetting(TppZoomSettingType aValue)
{
    FZoomSetting = aValue;
    Changed();
}

void ppRegisterPreviewFormSettings()
{
    // If the registration throws, the flag stays unset and the next call tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterClasses({TppPreviewFormSettings::ClassInfo()});
        RegisterEnumType(QStringLiteral("TppZoomSettingType"), TypeInfo<TppZoomSettingType>());
        RegisterEnumType(QStringLiteral("TWindowState"), TypeInfo<TWindowState>());
    });
}
