#pragma once
// The "Office2007" theme: the Office 2003 structure in the 2007 colours
// (Blue, Silver or Black) with a glass look: items are filled with a glossy
// two-tone gradient inside small rounded outlines, and toolbars, docks and
// the status bar get a two-part vertical gradient. The scheme the user picks
// (Blue, Silver, Black or Adaptive) is kept in the settings under
// "ThemeInfo", "Office2007UserScheme" and is shared with the Outlook 2007
// theme; the scheme submenu lets the user change it.

#include "report/themes/ppWKVOffice2003Theme.h"

#include <QVariant>

#include <functional>

// The Office 2003 schemes already hold the names osBlue, usBlue and so on:
// these live apart and are named through their type (TOffice2007Scheme::osBlue).
namespace Office2007 {
VELMIRA_ENUM(TOffice2007Scheme, uint8_t, osBlue, osSilver, osBlack, osUnknown)
VELMIRA_ENUM(TOffice2007UserScheme, uint8_t, usBlue, usSilver, usBlack, usAdaptive)
} // namespace Office2007
using Office2007::TOffice2007Scheme;
using Office2007::TOffice2007UserScheme;

// The user's choice and the scheme in force, one for the process.
class TppOffice2007Scheme {
public:
    // Reads the stored choice and works out the scheme in force; writes
    // nothing.
    TppOffice2007Scheme();

    TOffice2007Scheme GetColorScheme() const { return FColorScheme; }
    TOffice2007UserScheme GetUserScheme() const { return FUserScheme; }
    void SetUserScheme(TOffice2007UserScheme value);

    // The Office 12.0 "Theme" value: 2 Silver, 3 Black, anything else (and
    // no value, or one that is no integer) Blue.
    static TOffice2007Scheme DetectColorScheme();
    // A stored value outside 0..3, or no number, counts as Adaptive.
    void LoadUserScheme();
    // A settings file that cannot be written leaves the choice in force for
    // the run only.
    void SaveUserScheme();
    // The scheme in force follows the choice (Adaptive: the detected one);
    // a change is stored and re-colours the current theme when it is one of
    // the Office 2007 family.
    void UpdateColorScheme();

private:
    TOffice2007Scheme EffectiveColorScheme() const;

    TOffice2007Scheme FColorScheme = TOffice2007Scheme::osBlue;
    TOffice2007UserScheme FUserScheme = TOffice2007UserScheme::usAdaptive;
};

TppOffice2007Scheme& Office2007SchemeInstance();

// The Office 2007 colour rows (Blue, Silver, Black), 28 entries each in the
// order of the Office 2003 rows.
using TOffice2007SchemeTable = std::array<std::array<TColor, 28>, 3>;
const TOffice2007SchemeTable& Office2007SchemeTable();

// The platform keeps no Office settings: the "Theme" value is never there.
// Tests answer it through this reader (an invalid variant for no value).
using TOffice12ThemeReader = std::function<QVariant()>;
void SetOffice12ThemeReader(TOffice12ThemeReader reader);

// Common to the Office 2007 and Outlook 2007 themes: the scheme, the
// caption colour and the glass status bar.
class TppWKVOffice2007ThemeBase : public TppWKVOffice2003Look {
public:
    using TppWKVOffice2003Look::TppWKVOffice2003Look;

    TOffice2007Scheme GetColorScheme() const { return FColorScheme; }
    void SetColorScheme(TOffice2007Scheme value);

    // Called with the theme at the end of every colour set-up.
    std::function<void(TObject*)> OnSetupColorCache;

    void PaintCaption(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo,
                      const QString& aCaption, uint32_t aFormat, bool rotated) override;
    void PaintStatusBar(TCanvas& canvas, TRect& r, int32_t part) override;

    // Band H div 4 (under 50 rows) or 15 rows from A to B, the rest back
    // from B to A.
    static void FillGlassBackground(TCanvas& canvas, const TRect& r, TColor a, TColor b);
    // The glossy fill: a strip one pixel shorter than R, from C2 to C1 in
    // its first half and beyond C1 in its second, stretched over R. Nothing
    // for a rectangle of one pixel or less along the gradient.
    static void FillGlassGradient(TCanvas& canvas, const TRect& r, TColor c1, TColor c2, bool vertical);

protected:
    // The colours of a scheme row (28 entries per scheme, Blue, Silver,
    // Black), the white texts of the black scheme (the popup parent's too
    // when whitePopupParent) and the set-up event.
    void LoadSchemeColors(const TOffice2007SchemeTable& table, bool whitePopupParent);

    TOffice2007Scheme FColorScheme = TOffice2007Scheme::osBlue;
};

class TppWKVOffice2007Theme : public TppWKVOffice2007ThemeBase {
public:
    explicit TppWKVOffice2007Theme(const QString& aName);

    void SetupColorCache() override;
    static std::unique_ptr<TppWKCustomItem> GetSubMenu();

    TPoint GetImageOffset(TCanvas& canvas, const TppWKVItemInfo& itemInfo,
                          TCustomImageList* imageList) override;
    void PaintBackgnd(TCanvas& canvas, const TRect& aDockRect, const TRect& aRect, const TRect& aClipRect,
                      TColor aColor, bool transparent, int32_t aViewType) override;
    void PaintButton(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo) override;
    void PaintFrame(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo) override;
    void PaintPopupNCArea(TCanvas& canvas, TRect& r, const TppWKVPopupInfo& popupInfo) override;
    void PaintSeparator(TCanvas& canvas, TRect& aRect, TppWKVItemInfo& itemInfo, bool horizontal,
                        bool lineSeparator) override;

protected:
    void FillMarginStrip(TCanvas& canvas, const TRect& strip) override;
    void FillDragHandleBackground(TCanvas& canvas, const TRect& r, bool horizontal) override;
    void FillCaptionBand(TCanvas& canvas, const TRect& band) override;
    void PaintCheckedBox(TCanvas& canvas, const TRect& cell, const TppWKVItemInfo& itemInfo) override;

private:
    // The glass fill inside R and the 4 x 4 rounded outline around it.
    void PaintGlass(TCanvas& canvas, const TRect& r, TColor body, TColor outline);
};

// The scheme submenu: Blue, Silver, Black and Adaptive, the current one
// checked; choosing one makes it the user's scheme.
class TppWKVOffice2007Menu : public TppSubMenuItem {
    VELMIRA_CLASS(TppWKVOffice2007Menu, TppSubMenuItem)

public:
    using TppSubMenuItem::TppSubMenuItem;

    TppWKVItem* GetBlue() const { return FBlue; }
    TppWKVItem* GetSilver() const { return FSilver; }
    TppWKVItem* GetBlack() const { return FBlack; }
    TppWKVItem* GetAdaptive() const { return FAdaptive; }

    void CreateItems() override;
    void LanguageChanged() override;
    // Checks the current scheme's item; no OnPopup.
    void DoPopup(TppWKCustomItem* sender, bool fromLink) override;

private:
    void SchemeItemClick(TObject* sender);

    TppWKVItem* FBlue = nullptr;
    TppWKVItem* FSilver = nullptr;
    TppWKVItem* FBlack = nullptr;
    TppWKVItem* FAdaptive = nullptr;
};
