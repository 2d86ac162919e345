#include "report/themes/ppWKVOutLook2007Theme.h"

#include "report/toolbar/ppWKVUtils.h"

namespace {

// The Office 2007 rows with a lighter separator under Blue and a dark
// popup-parent gradient start under Black.
const TOffice2007SchemeTable& OutlookSchemeTable()
{
    static const TOffice2007SchemeTable table = [] {
        TOffice2007SchemeTable t = Office2007SchemeTable();
        t[Office2007::osBlue][5] = 0xFFC69A;
        t[Office2007::osBlack][24] = 0x7C7067;
        return t;
    }();
    return table;
}

} // namespace

TppWKVOutlook2007Theme::TppWKVOutlook2007Theme(const QString& aName) : TppWKVOffice2007ThemeBase(aName)
{
    FColorScheme = Office2007SchemeInstance().GetColorScheme();
    SetupColorCache();
}

// Under Black only the normal buttons' text turns white: a popup parent's
// gradient starts dark and ends light, and keeps black text.
void TppWKVOutlook2007Theme::SetupColorCache()
{
    LoadSchemeColors(OutlookSchemeTable(), false);
}

std::unique_ptr<TppWKCustomItem> TppWKVOutlook2007Theme::GetSubMenu()
{
    return TppWKVOffice2007Theme::GetSubMenu();
}

void TppWKVOutlook2007Theme::FillMarginStrip(TCanvas& canvas, const TRect& strip)
{
    FillRectColor(canvas, strip, clBtnFace);
}
