#include "app/funcoes.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/FloatFormat.h"

#include <array>

namespace {

constexpr qsizetype CNPJLength = 14;

// The check digit of the weighted sum: 11 minus the remainder, 0 in place of 10 or 11.
int CheckDigit(int sum)
{
    const int digit = 11 - sum % 11;
    return digit >= 10 ? 0 : digit;
}

}  // namespace

Extended Arredonda(Extended Value, uint8_t Digits)
{
    // The text round trip is the rounding: the formatter rounds the decimal
    // digits, and the locale's separator reads back as it was written.
    return StrToFloat(FloatToStrF(Value, ffFixed, 18, Digits));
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
    const int c1 = CheckDigit(first);
    const int c2 = CheckDigit(second + c1 * 2);
    return digits[12] == c1 && digits[13] == c2;
}
