/*
 * Builds a priced quotation of any length by taking the discount sample, completing its supplier
 * row and replacing its items with copies of the first one. Each copy gets its number, code,
 * quantity and prices from simple remainders of that number, so a test can work out the expected
 * values itself.
 */
#include "tests/app/GeneratedQuotation.h"

#include "tests/app/SampleQuotations.h"

#include "platform/rtl/DateTime.h"

#include <cmath>

QString GeneratedCode(int32_t item)
{
    // Four places are a minimum: 7 gives G0007, 12345 gives G12345.
    return QStringLiteral("G%1").arg(item, 4, 10, QLatin1Char('0'));
}

QStringList GeneratedCodes(int32_t items)
{
    QStringList codes;
    for (int32_t n = 1; n <= items; ++n)
        codes << GeneratedCode(n);
    return codes;
}

TFixtureQuotation GeneratedQuotation(int32_t items)
{
    TFixtureQuotation q = SampleDiscountLots();
    TFixtureTable& fornec = *q.Fornec;
    fornec.At(0, QStringLiteral("CIDADE")) = Variant(QStringLiteral("SÃO PAULO"));
    fornec.At(0, QStringLiteral("DTPREENCHE")) = VarFromDateTime(EncodeDate(2017, 4, 4));
    fornec.At(0, QStringLiteral("RESPREENCHE")) = Variant(QStringLiteral("JOÃO PEREIRA"));
    fornec.At(0, QStringLiteral("VALIDADE_PROPOSTA")) = Variant(QStringLiteral("60 DIAS"));

    TFixtureTable& itens = *q.Itens;
    // Copied by value, because the clear below destroys the row; the sample must have at least one
    // item.
    const std::vector<Variant> model = itens.Rows.front();
    itens.Rows.clear();
    for (int32_t n = 1; n <= items; ++n) {
        itens.Rows.push_back(model);
        const size_t row = itens.Rows.size() - 1;
        // Item 8 has quantity 2 and price 5.25, so TOTAL is 10.50; its estimate is 1 higher, 6.25,
        // so VATOMED1 is 12.50. GridWalkTest repeats the quantity and price formulas and must
        // change with them.
        const double qtd = 1 + n % 7;
        const double valor = 1.25 + (n % 13) * 0.5;
        itens.At(row, QStringLiteral("ITEM")) = Variant(n);
        itens.At(row, QStringLiteral("ITEMORC")) = Variant(n);
        itens.At(row, QStringLiteral("CADPRO")) = Variant(GeneratedCode(n));
        itens.At(row, QStringLiteral("DESCRICAO")) = Variant(QStringLiteral("PRODUTO GERADO NÚMERO %1").arg(n));
        itens.At(row, QStringLiteral("DESCRICAO_DETALHADA")) =
            Variant(QStringLiteral("Descrição detalhada do produto gerado, fornecido em embalagem própria."));
        itens.At(row, QStringLiteral("QTD")) = Variant(qtd);
        itens.At(row, QStringLiteral("VAMED1")) = Variant(valor + 1);
        itens.At(row, QStringLiteral("VATOMED1")) = Variant(std::round(qtd * (valor + 1) * 100) / 100);
        itens.At(row, QStringLiteral("VALOR")) = Variant(valor);
        itens.At(row, QStringLiteral("TOTAL")) = Variant(std::round(qtd * valor * 100) / 100);
        // Empties what the model row carried over from the sample's lots.
        itens.At(row, QStringLiteral("LOTE")) = Variant();
        itens.At(row, QStringLiteral("VATOLOTE")) = Variant();
    }
    return q;
}
