#include "report/themes/ppWKVOutLook2007Theme.h"

#include "report/toolbar/ppWKVUtils.h"

namespace {

// The Office 2007 rows with a lighter separator under Blue and a dark
// popup-parent gradient start under Black.
constexpr TColor SchemeTable[3][28] = {
    {0xFFDBBF, 0xFFEFE3, 0xFFD3B1, 0xD99D6F, 0xFFDBBF, 0xFFC69A, 0xFFFFFF, 0xD99D6F, 0xFFFFFF, 0xFFEFE3,
     0xFFFFFF, 0xDDDDDD, 0xF6F6F6, 0xCF9365, 0x000000, 0x8D8D8D, 0x3FABFF, 0xC9662A, 0x92CFFF, 0x69BDFF,
     0x3D97FC, 0x5EB8FF, 0xCCF5FF, 0x84DFFF, 0xFFEFE3, 0xF0BF99, 0xA2E7FF, 0xAE9990},
    {0xDDD4D0, 0xFAF4F3, 0xB59799, 0x947C7C, 0xFFDBBF, 0x8F6D6E, 0xFFFFFF, 0x755454, 0xFFFFFF, 0xFFEFE3,
     0xFFFFFF, 0xDDDDDD, 0xFFFAFD, 0x947C7C, 0x000000, 0x8D8D8D, 0x69BDFF, 0xC9662A, 0x3FABFF, 0x3FABFF,
     0xC2EEFF, 0x3E80FE, 0xCCF5FF, 0x7ADCFF, 0xFFEFE3, 0xC8B3B4, 0xA2E7FF, 0xAE9990},
    {0x535353, 0xD5D0CD, 0xA69C94, 0xA49991, 0xFFDBBF, 0xA49991, 0xFFFFFF, 0x433C37, 0xFFFFFF, 0xFFEFE3,
     0xFFFFFF, 0xDDDDDD, 0xF6F6F6, 0xA49991, 0x000000, 0x8D8D8D, 0x69BDFF, 0xC9662A, 0x3FABFF, 0x3FABFF,
     0xA2E7FF, 0x3FABFF, 0xCCF5FF, 0x7ADCFF, 0x7C7067, 0x7C7067, 0xA2E7FF, 0xAE9990},
};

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
    LoadSchemeColors(SchemeTable, false);
}

std::unique_ptr<TppWKCustomItem> TppWKVOutlook2007Theme::GetSubMenu()
{
    return TppWKVOffice2007Theme::GetSubMenu();
}

void TppWKVOutlook2007Theme::FillMarginStrip(TCanvas& canvas, const TRect& strip)
{
    FillRectColor(canvas, strip, clBtnFace);
}
