/*
 * Builds the pages of an item listing directly from draw commands, without a report or its engine.
 * ListingPages cuts the items into pages and computes the positions, and two helpers create the
 * text and line commands and attach them to the page. All texts and amounts derive from the item
 * number, so the same count gives the same pages each time.
 */
#include "tests/report/pdf/ListingPages.h"

#include "platform/graphics/Canvas.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPrinterSetup.h"

#include <QStringList>

namespace {

// The rows must end above the footer: the last of 32 starts at 20000 + 31 * 8300 = 277300 and its
// dotted rule lies at 285500, just over the footer at 287000.
constexpr int32_t ppRowsPerPage = 32;
constexpr int32_t ppRowHeight = 8300;
constexpr int32_t ppTop = 20000;
// One left edge per column; the loops over eight columns pair these by index with the header and
// the values.
const int32_t ppColumns[] = {10000, 22000, 40000, 110000, 128000, 146000, 156000, 178000};

void AddListingText(TppPage& aPage, int32_t aLeft, int32_t aTop, const QString& aText, bool aBold = false)
{
    auto* text = new TppDrawText(nullptr);
    text->SetLeft(aLeft);
    text->SetTop(aTop);
    // The width is the same for all columns, so neighbouring boxes overlap; the text is
    // transparent to keep one from covering another.
    text->SetWidth(160000);
    text->SetHeight(3300);
    text->SetTransparent(true);
    text->GetFont()->SetName(QStringLiteral("Arial"));
    text->GetFont()->SetSize(8);
    text->GetFont()->SetColor(clBlack);
    if (aBold)
        text->GetFont()->SetStyle({fsBold});
    text->SetText(aText);
    text->SetParent(&aPage);
}

void AddRule(TppPage& aPage, int32_t aTop, TPenStyle aStyle)
{
    auto* line = new TppDrawLine(nullptr);
    line->SetLeft(10000);
    line->SetTop(aTop);
    // From 10000 the rule reaches 200000, leaving equal margins on a page 210000 wide.
    line->SetWidth(190000);
    line->SetHeight(1000);
    line->GetPen()->SetStyle(aStyle);
    line->SetWeight(0.5f);
    line->SetParent(&aPage);
}

}  // namespace

std::vector<std::unique_ptr<TppPage>> ListingPages(int32_t aItems)
{
    static const QString header[] = {
        QStringLiteral("Item"), QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Unidade"),
        QStringLiteral("Qtde"), QStringLiteral("%"), QStringLiteral("Valor Unitário"), QStringLiteral("Valor Total")};
    static const QString words[] = {QStringLiteral("PAPEL"), QStringLiteral("SULFITE"), QStringLiteral("BRANCO"),
                                    QStringLiteral("A4"), QStringLiteral("RESMA")};
    std::vector<std::unique_ptr<TppPage>> pages;
    // A count of zero or less gives no pages; 33 items give two, the second with a single row.
    for (int32_t first = 1; first <= aItems; first += ppRowsPerPage) {
        auto page = std::make_unique<TppPage>(nullptr);
        page->GetPageDef()->SetmmWidth(210000);
        page->GetPageDef()->SetmmHeight(297000);
        page->SetAbsolutePageNo(static_cast<int32_t>(pages.size()) + 1);
        page->SetFinal(true);
        for (int32_t c = 0; c < 8; ++c)
            AddListingText(*page, ppColumns[c], 12000, header[c], true);
        AddRule(*page, 16500, psSolid);
        for (int32_t n = first; n < first + ppRowsPerPage && n <= aItems; ++n) {
            const int32_t top = ppTop + (n - first) * ppRowHeight;
            // The quantity runs from 1 to 50. Item 1 has quantity 2 and unit price 1.87, so its
            // total is 3.74.
            const int32_t quantity = n % 50 + 1;
            const double unit = (n % 997) * 1.37 + 0.5;
            const QString values[] = {QString::number(n),
                                      QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')),
                                      QStringList(std::begin(words), std::end(words)).join(u' '),
                                      QStringLiteral("UN"),
                                      QString::number(quantity),
                                      QStringLiteral("0"),
                                      QString::number(unit, 'f', 2),
                                      QString::number(unit * quantity, 'f', 2)};
            for (int32_t c = 0; c < 8; ++c)
                AddListingText(*page, ppColumns[c], top, values[c]);
            AddListingText(*page, ppColumns[2], top + 2700,
                    QStringLiteral("DESCRICAO DETALHADA DO ITEM %1 COM ESPECIFICACOES").arg(n));
            AddListingText(*page, ppColumns[2], top + 5400, QStringLiteral("MARCA %1").arg(n % 97));
            AddRule(*page, top + 8200, psDot);
        }
        // The page is not in the vector yet, so size() + 1 is its own number.
        AddListingText(*page, 95000, 287000, QStringLiteral("Página %1").arg(pages.size() + 1));
        pages.push_back(std::move(page));
    }
    return pages;
}

