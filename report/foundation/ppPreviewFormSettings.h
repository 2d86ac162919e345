#pragma once
// How a report's preview window starts: window state, zoom, single-page or
// continuous viewer, page display, page increment, page separation and page
// border. Every report owns one and streams it with its definition; the
// producer copies it into the viewer and the form when the preview opens.
// It lives beside the producer, which owns it, rather than with the preview.

#include "platform/core/Classes.h"
#include "platform/ui/Forms.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppTypes.h"

#include <functional>
#include <memory>

// The page increment the preview accepts: 1..99 ask for 100; 0 (all pages
// at once) and multiples of 100 stay; anything else goes to the nearest
// multiple of 100, halves to even.
int32_t ppValidPageIncrement(int32_t aValue);
// The zoom percentage held within 25..250.
int32_t ppValidZoomPercentage(int32_t aValue);

class TppPreviewFormSettings : public TPersistent {
    VELMIRA_CLASS(TppPreviewFormSettings, TPersistent)

public:
    TppPreviewFormSettings();
    ~TppPreviewFormSettings() override;

    // Every value from the other settings without a notice, then the border
    // (whose own change notices pass on); the handler stays.
    void Clone(TppPreviewFormSettings* aSettings);
    void Assign(TPersistent* aSource) override;

    // Each setter stores and then fires OnPreviewSettingsChange.
    TppPageBorder* GetPageBorder() const { return FPageBorder.get(); }
    void SetPageBorder(TppPageBorder* aValue);
    TppPageDisplayType GetPageDisplay() const { return FPageDisplay; }
    void SetPageDisplay(TppPageDisplayType aValue);
    int32_t GetPageIncrement() const { return FPageIncrement; }
    void SetPageIncrement(int32_t aValue);
    int32_t GetPageSeparation() const { return FPageSeparation; }
    // Negative values become 0.
    void SetPageSeparation(int32_t aValue);
    bool GetSinglePageOnly() const { return FSinglePageOnly; }
    void SetSinglePageOnly(bool aValue);
    TWindowState GetWindowState() const { return FWindowState; }
    void SetWindowState(TWindowState aValue);
    int32_t GetZoomPercentage() const { return FZoomPercentage; }
    // Held within 25..250; the zoom setting then becomes zsPercentage,
    // which tells once, and the change is told once more.
    void SetZoomPercentage(int32_t aValue);
    TppZoomSettingType GetZoomSetting() const { return FZoomSetting; }
    void SetZoomSetting(TppZoomSettingType aValue);

    std::function<void(TObject*)> OnPreviewSettingsChange;

private:
    void Changed();

    int32_t FPageIncrement = 100;
    TWindowState FWindowState = wsNormal;
    int32_t FZoomPercentage = 100;
    TppZoomSettingType FZoomSetting = zsWholePage;
    bool FSinglePageOnly = false;
    TppPageDisplayType FPageDisplay = pdSingle;
    int32_t FPageSeparation = 2;
    std::unique_ptr<TppPageBorder> FPageBorder;
};

// Streaming and the names of the two enumerations; safe to call again.
void ppRegisterPreviewFormSettings();
