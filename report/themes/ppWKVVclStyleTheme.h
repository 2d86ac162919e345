#pragma once
// The "Default" theme: the OfficeXP theme's drawing with every colour taken
// from the style services, so that toolbars follow the application's style.
// It is the theme every themed control uses until another is chosen. It
// notices a change of style by itself: each reading of its colours first
// compares the style's name with the one the colours came from.
//
// It shares the OfficeXP theme's painting by deriving from it; where the two
// differ (plain images, no tinted image column, style-aware caption and frame
// sizes, the page-scroll arrow, the status bar's face) it overrides the hooks
// that class offers.

#include "platform/ui/MessageWindows.h"
#include "report/themes/ppWKVOfficeXPTheme.h"

class TppWKVVclStyleTheme : public TppWKVOfficeXPTheme {
public:
    explicit TppWKVVclStyleTheme(const QString& aName);
    ~TppWKVVclStyleTheme() override;

    // Whether the style services paint with a style.
    bool GetStylesEnabled() const override;
    // The style's colour as RGB; a button face equal to the window colour
    // gives way to the style's normal button colour.
    TColor GetSystemColor(TColor aColor) override;
    // Phase 1 of a system change rebuilds the colours.
    void WKVMessage(TMessage& message) override;
    void SetupColorCache() override;

    const QString& GetVclStyleName() const { return FVclStyleName; }

protected:
    TColor SystemColor(TColor color) override { return GetSystemColor(color); }
    void BeforeColorRead() override;
    bool FillsImageColumn() const override { return false; }
    int32_t CaptionHeight() const override;
    void GetFloatingFrame(bool resizable, TPoint& border) const override;
    void PaintThemeImage(TCanvas& canvas, const TRect& r, const TppWKVItemInfo& itemInfo, TCustomImageList* imageList,
                         int32_t imageIndex) override;
    void PageScrollArrow(TCanvas& canvas, const TRect& inner, int32_t buttonType, TColor color) override;
    TColor StatusBarBackground() override;

private:
    QString FVclStyleName;
    // Tells the theme manager of a style change after the paint that found
    // it, so nothing re-lays out while painting.
    TMessageWindowHandle FNotifyWindow = 0;
    bool FNotifyPosted = false;
};
