#include "bench/HaruListing.h"

#include "bench/CpuTime.h"

#include <QElapsedTimer>
#include <QFile>

#include <hpdf.h>

#include <cstdio>
#include <iterator>

namespace {

constexpr int HaruItems = 10000;
constexpr int HaruRows = 32;
constexpr double HaruMm = 72 / 25.4;
constexpr double HaruColumns[] = {10, 22, 40, 110, 128, 146, 156, 178};
// In Windows-1252, the fonts' encoding.
// The parentheses tell the reader (and clang) that the literal is split on
// purpose: the hex escape would take the "d" that follows it.
const char* const HaruHeader[] = {"Item", ("C\xF3" "digo"), "Descri\xE7\xE3o", "Unidade", "Qtde", "%", "Valor Unit\xE1rio",
                              "Valor Total"};

struct THaruListing {
    HPDF_Doc Pdf = nullptr;
    HPDF_Page Page = nullptr;
    HPDF_Font Plain = nullptr;
    HPDF_Font Bold = nullptr;
    double Height = 0;

    void Text(double aX, double aY, const char* aValue, bool aBold = false) const
    {
        HPDF_Page_BeginText(Page);
        HPDF_Page_SetFontAndSize(Page, aBold ? Bold : Plain, 8);
        HPDF_Page_TextOut(Page, HPDF_REAL(aX * HaruMm), HPDF_REAL(Height - aY * HaruMm - 8), aValue);
        HPDF_Page_EndText(Page);
    }

    void Rule(double aY, bool aDotted) const
    {
        static const HPDF_UINT16 dots[] = {2, 2};
        HPDF_Page_SetLineWidth(Page, 0.5);
        HPDF_Page_SetDash(Page, aDotted ? dots : nullptr, aDotted ? 2 : 0, 0);
        HPDF_Page_MoveTo(Page, HPDF_REAL(10 * HaruMm), HPDF_REAL(Height - aY * HaruMm));
        HPDF_Page_LineTo(Page, HPDF_REAL(200 * HaruMm), HPDF_REAL(Height - aY * HaruMm));
        HPDF_Page_Stroke(Page);
    }

    void Item(int aItem, double aTop) const
    {
        const int quantity = aItem % 50 + 1;
        const double unit = (aItem % 997) * 1.37 + 0.5;
        char values[8][32];
        std::snprintf(values[0], sizeof values[0], "%d", aItem);
        std::snprintf(values[1], sizeof values[1], "%06d", aItem);
        std::snprintf(values[2], sizeof values[2], "PAPEL SULFITE BRANCO A4 RESMA");
        std::snprintf(values[3], sizeof values[3], "UN");
        std::snprintf(values[4], sizeof values[4], "%d", quantity);
        std::snprintf(values[5], sizeof values[5], "0");
        std::snprintf(values[6], sizeof values[6], "%.2f", unit);
        std::snprintf(values[7], sizeof values[7], "%.2f", unit * quantity);
        for (std::size_t c = 0; c < std::size(HaruColumns); ++c)
            Text(HaruColumns[c], aTop, values[c]);
        char line[80];
        std::snprintf(line, sizeof line, "DESCRICAO DETALHADA DO ITEM %d COM ESPECIFICACOES", aItem);
        Text(40, aTop + 2.7, line);
        std::snprintf(line, sizeof line, "MARCA %d", aItem % 97);
        Text(40, aTop + 5.4, line);
        Rule(aTop + 8.2, true);
    }

    void Sheet(int aFirst, int aNumber)
    {
        Page = HPDF_AddPage(Pdf);
        HPDF_Page_SetSize(Page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
        Height = HPDF_Page_GetHeight(Page);
        for (std::size_t c = 0; c < std::size(HaruColumns); ++c)
            Text(HaruColumns[c], 12, HaruHeader[c], true);
        Rule(16.5, false);
        for (int n = aFirst; n < aFirst + HaruRows && n <= HaruItems; ++n)
            Item(n, 20 + (n - aFirst) * 8.3);
        char footer[32];
        std::snprintf(footer, sizeof footer, "P\xE1gina %d", aNumber);
        Text(95, 287, footer);
    }
};

} // namespace

THaruRates HaruListingRates(const QString& aFileName)
{
    QElapsedTimer clock;
    clock.start();
    const double cpuStart = ProcessCpuMs();
    THaruListing listing;
    listing.Pdf = HPDF_New(nullptr, nullptr);
    if (!listing.Pdf)
        return {};
    HPDF_SetCompressionMode(listing.Pdf, HPDF_COMP_ALL);
    listing.Plain = HPDF_GetFont(listing.Pdf, "Helvetica", "WinAnsiEncoding");
    listing.Bold = HPDF_GetFont(listing.Pdf, "Helvetica-Bold", "WinAnsiEncoding");
    int pages = 0;
    for (int first = 1; first <= HaruItems; first += HaruRows)
        listing.Sheet(first, ++pages);
    const bool saved = HPDF_SaveToFile(listing.Pdf, QFile::encodeName(aFileName).constData()) == HPDF_OK;
    HPDF_Free(listing.Pdf);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const double cpuSeconds = (ProcessCpuMs() - cpuStart) / 1000;
    if (!saved || seconds <= 0 || cpuSeconds <= 0)
        return {};
    return {pages / seconds, pages / cpuSeconds};
}
