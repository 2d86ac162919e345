#pragma once
// The papers and bins of a printer as the printer setup offers them. Drivers
// report uneven lists, so the raw lists are normalised into four parallel
// paper lists (names, codes, widths, heights in tenths of a millimetre) with
// a "Custom" paper always present and last, and two parallel bin lists
// (names, codes) with a "Default" bin always present and first.

#include "platform/core/System.h"
#include "platform/rtl/StringList.h"

#include <QString>

#include <memory>
#include <vector>

// What a printer reports, each list as the driver gives it.
struct TppRawCapabilities {
    std::vector<QString> PaperNames;
    std::vector<QString> PaperCodes;
    std::vector<QString> PaperWidths;
    std::vector<QString> PaperHeights;
    std::vector<QString> BinNames;
    std::vector<QString> BinCodes;
};

// The lists the platform reports for an installed printer (names cut at 64
// characters, bin names at 24); all empty for a printer not installed.
TppRawCapabilities ppReadRawCapabilities(const QString& aDevice);

class TppPrinterCapabilities : public TObject {
    VELMIRA_CLASS(TppPrinterCapabilities, TObject)

public:
    explicit TppPrinterCapabilities(const QString& aPrinterName);

    // Replaces the lists by the normalised raw lists.
    void Load(const TppRawCapabilities& aRaw);
    // The fixed lists of the "Screen" pseudo-printer: "Custom" first, then
    // Letter, Legal, A3, A4, 11 x 17 in, the two fanfolds and envelopes #9 to
    // #14; one bin "Default" (7). They are not normalised.
    void LoadScreen();

    TStringList* GetBins() const { return FBins.get(); }
    TStringList* GetBinNames() const { return FBinNames.get(); }
    TStringList* GetPaperHeights() const { return FPaperHeights.get(); }
    TStringList* GetPaperNames() const { return FPaperNames.get(); }
    TStringList* GetPaperSizes() const { return FPaperSizes.get(); }
    TStringList* GetPaperWidths() const { return FPaperWidths.get(); }
    const QString& GetPrinterName() const { return FPrinterName; }

private:
    void Clear();

    std::unique_ptr<TStringList> FBins;
    std::unique_ptr<TStringList> FBinNames;
    std::unique_ptr<TStringList> FPaperHeights;
    std::unique_ptr<TStringList> FPaperNames;
    std::unique_ptr<TStringList> FPaperSizes;
    std::unique_ptr<TStringList> FPaperWidths;
    QString FPrinterName;
};
