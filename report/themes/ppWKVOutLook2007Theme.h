#pragma once
// The "Outlook2007" theme: the Office 2003 painting in the Office 2007
// colours. It follows the Office 2007 scheme the user picks and offers that
// scheme's submenu; its image margins are plain button face and its status
// bar has the 2007 glass.

#include "report/themes/ppWKVOffice2007Theme.h"

class TppWKVOutlook2007Theme : public TppWKVOffice2007ThemeBase {
public:
    explicit TppWKVOutlook2007Theme(const QString& aName);

    void SetupColorCache() override;
    static std::unique_ptr<TppWKCustomItem> GetSubMenu();

protected:
    void FillMarginStrip(TCanvas& canvas, const TRect& strip) override;
};
