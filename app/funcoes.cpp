/*
 * Rounds values through their decimal digits, verifies CNPJ check digits by weighted sums modulo
 * 11, and formats numbers and shortened lists; the functions share no state.
 */
#include "app/funcoes.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/FloatFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace {

constexpr qsizetype CNPJLength = 14;

// The check digit of the weighted sum: 11 minus the remainder, 0 in place of 10 or 11.
int CheckDigit(int sum)
{
    const int digit = 11 - sum % 11;
    return digit >= 10 ? 0 : digit;
}

}  // namespace

Extended ArredondaNaoNulo(Extended Value, uint8_t Digits)
{
    // The digits the fixed format would show, read back as a number without
    // writing them out.
    constexpr int Precision = 18;
    const TFloatDecimal rounded = FloatToDecimal(Value, Precision, std::min<int>(Digits, Precision));
    // A value that is not finite has no digits to rebuild from, so it goes through the text
    // conversions.
    if (rounded.Kind != TFloatDecimal::fkFinite)
        return StrToFloat(FloatToStrF(Value, ffFixed, Precision, Digits));
    if (rounded.Count == 0)
        return 0;
    // The 16 spare characters cover "-0.", the "e" and an int exponent of up to 11 characters, 15
    // in all.
    std::array<char, TFloatDecimal::MaxDigits + 16> text{};
    char* end = std::copy_n(rounded.Negative ? "-0." : "0.", rounded.Negative ? 3 : 2, text.data());
    end = std::copy_n(rounded.Digits.data(), rounded.Count, end);
    *end++ = 'e';
    // The digits are a fraction scaled by the exponent: 12.5 reads back from "0.125e2".
    end = std::to_chars(end, text.data() + text.size(), rounded.Exponent).ptr;
    Extended value = 0;
    std::from_chars(text.data(), end, value);
    return value;
}

bool CNPJValido(const QString& Text)
{
    if (Text.size() < CNPJLength)
        return false;
    std::array<int, CNPJLength> digits{};
    for (qsizetype i = 0; i < CNPJLength; ++i) {
        const QChar c = Text[i];
        if (c < u'0' || c > u'9')
            return false;
        digits[static_cast<size_t>(i)] = c.unicode() - u'0';
    }
    static constexpr std::array<int, 12> FirstWeights{5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static constexpr std::array<int, 12> SecondWeights{6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3};
    int first = 0;
    int second = 0;
    for (size_t i = 0; i < FirstWeights.size(); ++i) {
        first += digits[i] * FirstWeights[i];
        second += digits[i] * SecondWeights[i];
    }
    // For 112223330001 the sums are 102 and 104: 102 leaves 3, so c1 is 8; 104 + 8 * 2 = 120
    // leaves 10, so c2 is 1, and the valid ending is 81.
    const int c1 = CheckDigit(first);
    const int c2 = CheckDigit(second + c1 * 2);
    return digits[12] == c1 && digits[13] == c2;
}

QString FormataNumero(const QString& Formato, Extended Valor)
{
    return FormatFloatDigits(Formato, Valor, std::numeric_limits<double>::digits10);
}

QString ListaResumida(const QStringList& Itens, qsizetype Primeiros)
{
    if (Itens.size() <= Primeiros)
        return Itens.join(QStringLiteral(", "));
    // Twelve entries with Primeiros 10 give ten names and " e mais 2"; the size check above keeps
    // first() within the list.
    return Itens.first(Primeiros).join(QStringLiteral(", ")) +
           QStringLiteral(" e mais %1").arg(Itens.size() - Primeiros);
}
