#include "app/funcoes.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/FloatFormat.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Funcoes, ArredondaRoundsTheEighteenDigitDecimalFormHalvesAwayFromZero)
{
    struct Case {
        double Value;
        uint8_t Digits;
        Extended Expected;
    };
    const Case cases[] = {
        {0.125, 2, 0.13L},
        {-0.125, 2, -0.13L},
        // The binary values lie just below the half: 2.67499999999999982 ...
        {2.675, 2, 2.67L},
        {1.005, 2, 1.0L},
        {1.115, 2, 1.11L},
        {-2.5, 0, -3.0L},
        {2.5, 0, 3.0L},
        {8.5, 2, 8.5L},
        {0.3, 5, 0.3L},
        {100.004, 2, 100.0L},
        {100.006, 2, 100.01L},
        {123456.789015, 5, 123456.78902L},
        {99999.999995, 5, 100000.0L},
        {5e-6, 5, 0.00001L},
        {1e-7, 5, 0.0L},
        {0.0, 5, 0.0L},
        {3.0 * 8.5, 5, 25.5L},
        // Beyond eighteen significant digits the rest is lost, without an error.
        {123456789012345678901.0, 2, 123456789012345684000.0L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Value << " to " << int(c.Digits));
        EXPECT_EQ(Arredonda(c.Value, c.Digits), c.Expected);
    }
}

// The rounding reads its digits back without a text in between; the text
// form (the fixed format, then read as a number) is what it must equal, for
// prices, quantities times prices, tiny and huge values and both signs.
TEST(Funcoes, ArredondaEqualsTheFixedTextReadBack)
{
    std::vector<Extended> values{0.0L, -0.0L, 1e-30L, -1e-30L, 5e-6L, 1e300L, -1e300L, 1e18L, 999999999999999999.0L};
    for (int i = 1; i <= 1000; ++i) {
        const double price = i / 7.0 + i % 13 * 0.005;
        values.push_back(price);
        values.push_back(-price * 1000.37);
        values.push_back(static_cast<Extended>(price) * (i % 50 + 1));
    }
    for (const Extended value : values)
        for (uint8_t digits : {uint8_t{0}, uint8_t{2}, uint8_t{5}, uint8_t{18}, uint8_t{40}}) {
            SCOPED_TRACE(testing::Message() << static_cast<double>(value) << " to " << int(digits));
            ASSERT_EQ(Arredonda(value, digits), StrToFloat(FloatToStrF(value, ffFixed, 18, digits)));
        }
}

TEST(Funcoes, CNPJValidoChecksBothCheckDigits)
{
    struct Case {
        const char* Text;
        bool Valid;
    };
    // Expected values checked against python3-stdnum's stdnum.br.cnpj, except
    // where noted: the check digits alone decide here.
    const Case cases[] = {
        {"11222333000181", true},
        {"11222333000182", false},
        {"11222333000180", false},
        {"11222333000191", false},
        {"04252011000110", true},
        {"04252011000111", false},
        {"60746948000112", true},
        {"33000167000101", true},
        {"12345678000195", true},
        {"00000000000191", true},
        {"00000000000000", true},   // stdnum refuses repeated digits; the check digits fit
        {"11111111111111", false},  // its check digits are 80
        // Only the first fourteen characters count.
        {"11222333000181X", true},
        {"11222333000181 ", true},
        // Too short, or a non-digit among the fourteen: invalid, no error.
        {"1122233300018", false},
        {"", false},
        {"11.222.333/0001-81", false},
        {"1122233300018A", false},
        {" 11222333000181", false},
        {"1122233300018١", false},  // an Arabic-Indic one is no digit here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(CNPJValido(QString::fromUtf8(c.Text)), c.Valid);
    }
}

TEST(Funcoes, ListaResumidaNamesTheFirstEntriesAndCountsTheRest)
{
    const auto entries = [](int32_t count) {
        QStringList list;
        for (int32_t n = 1; n <= count; ++n)
            list << QStringLiteral("CAMPO %1").arg(n);
        return list;
    };
    struct Case {
        int32_t Count;
        const char* Shown;
    };
    const Case cases[] = {
        {0, ""},
        {1, "CAMPO 1"},
        {3, "CAMPO 1, CAMPO 2, CAMPO 3"},
        {4, "CAMPO 1, CAMPO 2, CAMPO 3 e mais 1"},
        {3000, "CAMPO 1, CAMPO 2, CAMPO 3 e mais 2997"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListaResumida(entries(c.Count), 3), QString::fromLatin1(c.Shown)) << c.Count;
}
