/*
 * Pins down how a Variant takes its kind from a C++ value, reads back as other types, converts,
 * compares and takes part in arithmetic. Where a test runs through a table, each row holds its
 * inputs and expected results, and a trace names the row, so one failing expectation does not hide
 * the rows after it. The expected texts use a decimal comma and day/month/year dates, so the tests
 * hold only while the code under test formats and parses that way. Expected error messages are
 * compared in full, accents included.
 */
#include "platform/rtl/Variant.h"

#include "platform/rtl/Exceptions.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <vector>

namespace {

// Behaviour checked against Free Pascal's Variants unit where it agrees with
// the platform; the comments mark where the platform's rules differ.

Variant Text(const char16_t* text)
{
    // Without a length, fromUtf16 reads up to the terminating zero, so the literal must not hold a
    // zero inside.
    return Variant(QString::fromUtf16(text));
}
Variant Day(int year, int month, int day)
{
    // EncodeDate gives a bare day number. VarFromDateTime is what marks it as varDate;
    // Variant(1.5) would be a varDouble, as the first test shows.
    return VarFromDateTime(EncodeDate(year, month, day));
}

// Builds a matcher for a callable, which the matcher itself runs. It passes only if the call
// throws the cast error with exactly this message.
auto RaisesCast(const char* from, const char* to)
{
    // Both names go in through one arg call, which fills the two places in a single pass, so
    // nothing inside the first name can be taken for a place marker.
    const QString message = QStringLiteral("Não foi possível converter variant do tipo (%1) para o tipo (%2)")
                                .arg(QLatin1StringView(from), QLatin1StringView(to));
    // The message is compared as UTF-8 bytes. StrEq keeps its own copy, so the local QString may
    // end here.
    return testing::ThrowsMessage<EVariantTypeCastError>(testing::StrEq(message.toStdString()));
}

// A text that is no value of the kind is named as it stands.
auto RaisesTextCast(const char* said)
{
    // StrEq copies the text, so a caller may pass the c_str() of a temporary, as the long memo row
    // below does.
    return testing::ThrowsMessage<EVariantTypeCastError>(testing::StrEq(said));
}

} // namespace

TEST(Variant, EachCppTypeMakesItsKind)
{
    // One C++ value and the kind its constructor must choose, by width and signedness: 5 gives
    // varInteger, 5u gives varLongWord.
    struct Case {
        Variant Value;
        TVarType Type;
    };
    // int64_t and qint64 both have a row because on some platforms they are different types (long
    // and long long) and so may need different constructors.
    const std::vector<Case> cases = {
        {Variant(), varEmpty},
        {Unassigned(), varEmpty},
        {Null(), varNull},
        {Variant(true), varBoolean},
        {Variant(int8_t{-5}), varShortInt},
        {Variant(uint8_t{5}), varByte},
        {Variant(int16_t{-5}), varSmallint},
        {Variant(uint16_t{5}), varWord},
        {Variant(5), varInteger},
        {Variant(5u), varLongWord},
        {Variant(int64_t{5}), varInt64},
        {Variant(qint64{5}), varInt64},
        {Variant(1.5f), varSingle},
        {Variant(1.5), varDouble},
        {Variant(Currency::FromRaw(15000)), varCurrency},
        {VarFromDateTime(1.5), varDate},
        {Text(u"x"), varString},
    };
    for (const Case& c : cases) {
        // The trace shows only the kind's number, so the two varEmpty rows, like the two varInt64
        // rows, look alike in a failure.
        SCOPED_TRACE(c.Type);
        EXPECT_EQ(VarType(c.Value), c.Type);
        // The predicates run on every row, which also proves that Null does not count as empty and
        // that zero-like values count as neither.
        EXPECT_EQ(VarIsNull(c.Value), c.Type == varNull);
        EXPECT_EQ(VarIsEmpty(c.Value), c.Type == varEmpty);
        EXPECT_EQ(VarIsClear(c.Value), c.Type == varEmpty);
    }
}

TEST(Variant, ConversionsBetweenKinds)
{
    // nullopt: the conversion raises EVariantTypeCastError.
    struct Case {
        const char* Name;
        Variant Value;
        // An empty optional here means that the reading must raise, not that it gives an empty
        // text. The empty text is written u"" instead.
        std::optional<QString> String;
        // Fractions round to the nearest whole number and ties go to the even one: 2.5 gives 2,
        // -3.5 gives -4, and the date 42829.5 gives 42830.
        std::optional<int64_t> Int64;
        std::optional<double> Double;
        std::optional<bool> Boolean;
    };
    const auto none = std::nullopt;
    // Unassigned reads as zero, "" or False, while an empty text raises for everything but String.
    // "$FF" is 255 as an integer but no Double, so the integer reading accepts more than the
    // floating one. The text "1,5" still reads as the integer 2, by way of its decimal value. 0.1f
    // widens to a double unchanged and prints with 15 significant digits, hence 0,100000001490116.
    const std::vector<Case> cases = {
        {"unassigned", Unassigned(), u""_qs, 0, 0.0, false},
        {"null", Null(), none, none, none, none},
        {"true", Variant(true), u"True"_qs, -1, -1.0, true},
        {"false", Variant(false), u"False"_qs, 0, 0.0, false},
        {"integer", Variant(42), u"42"_qs, 42, 42.0, true},
        {"int64", Variant(int64_t{-9000000000}), u"-9000000000"_qs, -9000000000, -9e9, true},
        {"longword", Variant(4000000000u), u"4000000000"_qs, 4000000000, 4e9, true},
        {"double", Variant(1.5), u"1,5"_qs, 2, 1.5, true},
        {"double tie rounds to even", Variant(2.5), u"2,5"_qs, 2, 2.5, true},
        {"negative double", Variant(-3.5), u"-3,5"_qs, -4, -3.5, true},
        {"single keeps its exact value", Variant(0.1f), u"0,100000001490116"_qs, 0, double{0.1f}, true},
        {"currency", Variant(Currency::FromRaw(15000)), u"1,5"_qs, 2, 1.5, true},
        {"currency tie rounds to even", Variant(Currency::FromRaw(25000)), u"2,5"_qs, 2, 2.5, true},
        {"negative currency", Variant(Currency::FromRaw(-35000)), u"-3,5"_qs, -4, -3.5, true},
        {"date and time", VarFromDateTime(42829.5), u"04/04/2017 12:00:00"_qs, 42830, 42829.5, true},
        {"bare time", VarFromDateTime(0.5), u"12:00:00"_qs, 0, 0.5, true},
        {"text decimal", Text(u"1,5"), u"1,5"_qs, 2, 1.5, true},
        {"text integer with blanks", Text(u" 42 "), u" 42 "_qs, 42, 42.0, true},
        {"text hexadecimal", Text(u"$FF"), u"$FF"_qs, 255, none, none},
        {"text true", Text(u"True"), u"True"_qs, none, none, true},
        {"text false", Text(u"false"), u"false"_qs, none, none, false},
        {"text zero", Text(u"0"), u"0"_qs, 0, 0.0, false},
        {"text with point", Text(u"1.5"), u"1.5"_qs, none, none, none},
        {"empty text", Text(u""), u""_qs, none, none, none},
        {"word", Text(u"abc"), u"abc"_qs, none, none, none},
    };
    // The reading comes as a callable so that it runs inside the expectation; evaluated earlier,
    // its exception would escape the check. Being generic, the lambda serves all four result
    // types.
    const auto check = [](const auto& expected, const auto& read) {
        if (expected) {
            // The comparison is exact for doubles too, which is why the 0.1f row expects
            // double{0.1f} and not 0.1.
            EXPECT_EQ(read(), *expected);
        } else {
            EXPECT_THROW(read(), EVariantTypeCastError);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        check(c.String, [&] { return c.Value.AsString(); });
        check(c.Int64, [&] { return c.Value.AsInt64(); });
        check(c.Double, [&] { return c.Value.AsDouble(); });
        check(c.Boolean, [&] { return c.Value.AsBoolean(); });
    }
}

TEST(Variant, CurrencyExtendedAndDateReadings)
{
    // A raw Currency counts ten-thousandths, so 0.1 becomes 1000, although the double 0.1 is not
    // exactly a tenth.
    EXPECT_EQ(Variant(0.1).AsCurrency(), Currency::FromRaw(1000));
    EXPECT_EQ(Text(u"1,23455").AsCurrency(), Currency::FromRaw(12346)); // halves to even
    EXPECT_EQ(Variant(5).AsCurrency(), Currency::FromRaw(50000));
    // True counts as -1 in numeric readings, so its raw value is -1 * 10000.
    EXPECT_EQ(Variant(true).AsCurrency(), Currency::FromRaw(-10000));
    EXPECT_EQ(Unassigned().AsCurrency(), Currency());
    // Where long double is wider than double, this holds only if the text is parsed at full width;
    // a detour through double would leave a different value.
    EXPECT_EQ(Text(u"0,1").AsExtended(), 0.1L);
    EXPECT_EQ(Variant(Currency::FromRaw(1)).AsExtended(), 0.0001L);

    // A date-time is a day number plus a fraction of a day, so adding the two encoded parts gives
    // the expected value.
    EXPECT_EQ(Text(u"04/04/2017 13:05").AsDateTime(), EncodeDate(2017, 4, 4) + EncodeTime(13, 5, 0, 0));
    // A text that is no date is still read as a day number (Free Pascal refuses it).
    EXPECT_EQ(Text(u"42829,5").AsDateTime(), 42829.5);
    EXPECT_EQ(Variant(42829).AsDateTime(), 42829.0);
    EXPECT_EQ(Variant(Currency::FromRaw(15000)).AsDateTime(), 1.5);
    EXPECT_EQ(Unassigned().AsDateTime(), 0.0);
    // Narrowing from int64 depends on the value and not on the kind: 7 fits and passes, while
    // 3000000000 overflows in a later test.
    EXPECT_EQ(Variant(int64_t{7}).AsInteger(), 7);
}

// A text is named by its words, said as its user reads them; other kinds
// name both kinds.
TEST(Variant, CastErrorsNameTheTextOrBothKinds)
{
    struct Case {
        // Wrapped in a function so that nothing is thrown while the table is built; the matcher
        // makes the call.
        std::function<void()> Call;
        testing::Matcher<std::function<void()>> Raises;
    };
    // The lambdas below hold this by reference, so it must outlive the table.
    const Variant word = Text(u"doze mil");
    // AsExtended reports its target as "Double", since both readings share that name. The text "%1
    // %s" must come back unchanged, which shows that the quoted words are not themselves treated
    // as a format. In the memo row, 59 times a plus one b make up the 60 quoted characters, and an
    // ellipsis stands for the other 199.
    const std::vector<Case> cases = {
        {[] { Null().AsInteger(); }, RaisesCast("Null", "Integer")},
        {[] { Null().AsInt64(); }, RaisesCast("Null", "Int64")},
        {[] { Null().AsDouble(); }, RaisesCast("Null", "Double")},
        {[] { Null().AsExtended(); }, RaisesCast("Null", "Double")},
        {[] { Null().AsCurrency(); }, RaisesCast("Null", "Currency")},
        {[] { Null().AsBoolean(); }, RaisesCast("Null", "Boolean")},
        {[] { Null().AsString(); }, RaisesCast("Null", "String")},
        {[] { Null().AsDateTime(); }, RaisesCast("Null", "Date")},
        {[&] { word.AsDouble(); }, RaisesTextCast("\"doze mil\" não é um número")},
        {[&] { word.AsExtended(); }, RaisesTextCast("\"doze mil\" não é um número")},
        {[&] { word.AsInteger(); }, RaisesTextCast("\"doze mil\" não é um número")},
        {[&] { word.AsInt64(); }, RaisesTextCast("\"doze mil\" não é um número")},
        {[&] { word.AsCurrency(); }, RaisesTextCast("\"doze mil\" não é um número")},
        {[&] { word.AsBoolean(); }, RaisesTextCast("\"doze mil\" não é um valor lógico (True ou False)")},
        {[&] { word.AsDateTime(); }, RaisesTextCast("\"doze mil\" não é uma data ou hora")},
        {[&] { VarAsType(word, varSmallint); }, RaisesTextCast("\"doze mil\" não é um número")},
        {[&] { VarAsType(Text(u"%1 %s"), varWord); }, RaisesTextCast("\"%1 %s\" não é um número")},
        // A memo in a number's column is quoted by its first 60 characters.
        {[] { Variant(QString(59, u'a') + QString(200, u'b')).AsDouble(); },
         RaisesTextCast(("\"" + std::string(59, 'a') + "b\u2026\" não é um número").c_str())},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // The matcher calls the function, so each conversion runs once, here.
        EXPECT_THAT(cases[i].Call, cases[i].Raises);
    }
}

TEST(Variant, ValuesThatDoNotFitOverflow)
{
    // Each value is a proper number just too big, or of the wrong sign, for its target: 128 is
    // past the ShortInt limit of 127, 40000 past 32767, and -1 fits no unsigned kind. The largest
    // int64 cannot become Currency because it would have to be multiplied by 10000. The
    // twenty-digit text is a number too, so it overflows instead of raising a cast error.
    // Not-a-number is reported the same way.
    const std::vector<std::function<void()>> calls = {
        [] { Variant(int64_t{3000000000}).AsInteger(); },
        [] { Variant(4294967295u).AsInteger(); },
        [] { Variant(1e20).AsInt64(); },
        [] { Variant(std::numeric_limits<double>::quiet_NaN()).AsInt64(); },
        [] { Text(u"99999999999999999999").AsInt64(); },
        [] { Variant(1e300).AsCurrency(); },
        [] { Variant(std::numeric_limits<int64_t>::max()).AsCurrency(); },
        [] { VarAsType(Variant(300), varByte); },
        [] { VarAsType(Variant(-1), varWord); },
        [] { VarAsType(Variant(40000), varSmallint); },
        [] { VarAsType(Variant(128), varShortInt); },
        [] { VarAsType(Variant(-1), varLongWord); },
        [] { VarAsType(Variant(1e300), varSingle); },
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        // A try block instead of EXPECT_THROW, because the message is checked as well as the type.
        try {
            calls[i]();
            // Reached only when the call returned normally. The failure is not fatal, so the
            // remaining calls still run.
            ADD_FAILURE() << "no overflow";
        } catch (const EVariantOverflowError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("O número está fora do intervalo que o valor aceita."));
        }
    }
}

TEST(Variant, VarAsTypeConvertsToTheNamedKind)
{
    struct Case {
        Variant Value;
        TVarType Target;
        // The converted value read back as text, which lets one column serve every target kind.
        QString String;
    };
    // Several rows sit on a limit: -128 is the lowest ShortInt and 65535 the highest Word, and 4e9
    // fits LongWord though not Integer. 42.6 rounds to 43, so a conversion does not cut the
    // fraction off. Any value can be turned into varEmpty, which drops it.
    const std::vector<Case> cases = {
        {Text(u"42"), varSmallint, u"42"_qs},
        {Variant(42.6), varInteger, u"43"_qs},
        {Text(u"200"), varByte, u"200"_qs},
        {Variant(-128), varShortInt, u"-128"_qs},
        {Variant(65535), varWord, u"65535"_qs},
        {Variant(4e9), varLongWord, u"4000000000"_qs},
        {Text(u"-9000000000"), varInt64, u"-9000000000"_qs},
        {Text(u"1,5"), varDouble, u"1,5"_qs},
        {Variant(1.5), varSingle, u"1,5"_qs},
        {Variant(1.5), varCurrency, u"1,5"_qs},
        {Text(u"04/04/2017"), varDate, u"04/04/2017"_qs},
        {Variant(1), varBoolean, u"True"_qs},
        {Variant(1.5), varString, u"1,5"_qs},
        {Variant(1.5), varEmpty, u""_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Target);
        const Variant converted = VarAsType(c.Value, c.Target);
        // The kind is checked apart from the text, since "42" reads the same from a Smallint and
        // an Integer.
        EXPECT_EQ(VarType(converted), c.Target);
        EXPECT_EQ(converted.AsString(), c.String);
    }
    // Null has no row in the table because reading it as text raises. A value can become Null, but
    // Null cannot become a number.
    EXPECT_TRUE(VarIsNull(VarAsType(Variant(1), varNull)));
    EXPECT_TRUE(VarIsNull(VarAsType(Null(), varNull)));
    EXPECT_THROW(VarAsType(Null(), varInteger), EVariantTypeCastError);
    try {
        // The kind is written in hexadecimal here, while the message below gives it in decimal.
        VarAsType(Variant(1), 0x0009);
        ADD_FAILURE() << "an unknown kind was accepted";
    } catch (const EVariantTypeCastError&) {
        // Handlers are tried in order, so the cast error has to be caught before the more general
        // EVariantError; otherwise the wrong type could slip into the handler below.
        ADD_FAILURE() << "an unknown kind is no cast error";
    } catch (const EVariantError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Tipo de variant inválido: 9"));
    }
}

TEST(Variant, ComparisonAcrossKinds)
{
    // Order: -1 less, 0 equal, 1 greater, 2 unordered.
    struct Case {
        const char* Name;
        Variant A;
        Variant B;
        int Order;
        // Kept apart from Order because VarCompareValue is stricter than the operators. Unassigned
        // == 0 holds, yet the relationship is vrNotEqual, and Null against a number gives
        // vrNotEqual although the operators order the two.
        TVariantRelationship Relationship;
    };
    // The pair of kinds decides how values are compared. Text against a number compares as
    // numbers, so "10" > 9, but two texts go by character, so "10" < "9" because '1' comes before
    // '9'. Text against a Boolean compares as text: "x" is above "True" since 'x' has the higher
    // code. Against numbers True is -1, so it lies below 1. Unassigned counts as 0 and is
    // therefore above -1.
    const std::vector<Case> cases = {
        {"null and null", Null(), Null(), 0, vrEqual},
        {"null and number", Null(), Variant(1), -1, vrNotEqual},
        {"number and null", Variant(1), Null(), 1, vrNotEqual},
        {"unassigned and unassigned", Unassigned(), Unassigned(), 0, vrEqual},
        {"unassigned and null", Unassigned(), Null(), 1, vrNotEqual},
        // Free Pascal orders Unassigned below everything; it reads as zero or "" here.
        {"unassigned and zero", Unassigned(), Variant(0), 0, vrNotEqual},
        {"unassigned and empty text", Unassigned(), Text(u""), 0, vrNotEqual},
        {"unassigned and negative", Unassigned(), Variant(-1), 1, vrNotEqual},
        {"integers", Variant(1), Variant(2), -1, vrLessThan},
        {"integer and double", Variant(2), Variant(2.0), 0, vrEqual},
        {"int64 and byte", Variant(int64_t{-9000000000}), Variant(uint8_t{1}), -1, vrLessThan},
        {"currency and double", Variant(Currency::FromRaw(1000)), Variant(0.1), 0, vrEqual},
        {"currency and integer", Variant(Currency::FromRaw(15000)), Variant(1), 1, vrGreaterThan},
        {"text and number", Text(u"10"), Variant(9), 1, vrGreaterThan},
        {"text decimal and number", Text(u"2,5"), Variant(2), 1, vrGreaterThan},
        {"texts by character", Text(u"10"), Text(u"9"), -1, vrLessThan},
        {"texts are case-sensitive", Text(u"abc"), Text(u"ABC"), 1, vrGreaterThan},
        {"equal texts", Text(u"abc"), Text(u"abc"), 0, vrEqual},
        {"text and Boolean as text", Text(u"True"), Variant(true), 0, vrEqual},
        {"other text and Boolean", Text(u"x"), Variant(true), 1, vrGreaterThan},
        {"Booleans", Variant(true), Variant(false), 1, vrGreaterThan},
        {"True is -1 against numbers", Variant(true), Variant(1), -1, vrLessThan},
        {"True equals -1", Variant(true), Variant(-1), 0, vrEqual},
        {"date and date text", Day(2017, 4, 4), Text(u"04/04/2017"), 0, vrEqual},
        {"date and day number", VarFromDateTime(5.0), Variant(5.0), 0, vrEqual},
        {"date and later date", Day(2017, 4, 4), Day(2017, 4, 5), -1, vrLessThan},
        {"not a number", Variant(std::numeric_limits<double>::quiet_NaN()), Variant(1), 2, vrNotEqual},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // All six operators are checked against the one Order, so they cannot contradict each
        // other. For not-a-number, Order 2 leaves only != true.
        EXPECT_EQ(c.A == c.B, c.Order == 0);
        EXPECT_EQ(c.A != c.B, c.Order != 0);
        EXPECT_EQ(c.A < c.B, c.Order == -1);
        EXPECT_EQ(c.A > c.B, c.Order == 1);
        EXPECT_EQ(c.A <= c.B, c.Order == -1 || c.Order == 0);
        EXPECT_EQ(c.A >= c.B, c.Order == 1 || c.Order == 0);
        EXPECT_EQ(VarCompareValue(c.A, c.B), c.Relationship);
    }
    // A plain C++ value may stand on the right without being wrapped by hand.
    EXPECT_TRUE(Variant(5) == 5);
    EXPECT_TRUE(Text(u"a") == QStringLiteral("a"));
    // A text that is no number raises against a number instead of comparing as unequal. The cast
    // to void only discards the unused result.
    EXPECT_THROW((void)(Text(u"abc") == Variant(5)), EVariantTypeCastError);
}

TEST(Variant, ArithmeticPromotesAsThePlatform)
{
    // Names the operator as data, so that one table can cover all four.
    enum class Op { Add, Subtract, Multiply, Divide };
    struct Case {
        const char* Name;
        Variant A;
        Op Operation;
        Variant B;
        TVarType Type;
        // Not compared when the result is Null; those rows leave it empty.
        QString String;
    };
    // The largest values of the two integer kinds, where adding 1 must widen: 2147483647 + 1
    // becomes an int64, and the largest int64 + 1 becomes a double.
    const Variant maxInt(std::numeric_limits<int32_t>::max());
    const Variant maxInt64(std::numeric_limits<int64_t>::max());
    // The result's kind follows from both operands and, for integers, from the size of the result:
    // 100000 * 100000 exceeds 32 bits and gives an int64. Division of integers gives a double even
    // when exact. Only + joins texts; - reads them as numbers. Day 0 is 30/12/1899, so 1 + 1.5 =
    // 2.5 is noon on 01/01/1900. Below zero the fraction still counts forward from midnight: 1 -
    // 2.5 = -1.5 is 29/12/1899 at 12:00. True + 5 is 4, as True is -1.
    const std::vector<Case> cases = {
        {"integers", Variant(2), Op::Add, Variant(3), varInteger, u"5"_qs},
        {"integer overflow widens", maxInt, Op::Add, Variant(1), varInt64, u"2147483648"_qs},
        {"int64 overflow becomes a double", maxInt64, Op::Add, Variant(1), varDouble,
         u"9,22337203685478E18"_qs},
        {"longword result out of integer range", Variant(4000000000u), Op::Add, Variant(1), varInt64,
         u"4000000001"_qs},
        {"big product", Variant(100000), Op::Multiply, Variant(100000), varInt64, u"10000000000"_qs},
        {"int64 stays int64", Variant(int64_t{5}), Op::Subtract, Variant(1), varInt64, u"4"_qs},
        {"integer division gives a double", Variant(5), Op::Divide, Variant(2), varDouble, u"2,5"_qs},
        {"exact division", Variant(6), Op::Divide, Variant(3), varDouble, u"2"_qs},
        {"double and integer", Variant(1.5), Op::Add, Variant(2), varDouble, u"3,5"_qs},
        {"single and single", Variant(1.5f), Op::Add, Variant(1.5f), varDouble, u"3"_qs},
        {"currency and double", Variant(Currency::FromRaw(15000)), Op::Add, Variant(2.25), varCurrency,
         u"3,75"_qs},
        {"currency product", Variant(Currency::FromRaw(15000)), Op::Multiply,
         Variant(Currency::FromRaw(15000)), varCurrency, u"2,25"_qs},
        {"currency by integer", Variant(Currency::FromRaw(15000)), Op::Divide, Variant(3), varCurrency,
         u"0,5"_qs},
        {"texts concatenate", Text(u"a"), Op::Add, Text(u"b"), varString, u"ab"_qs},
        {"text and integer add as numbers", Text(u"10"), Op::Add, Variant(2), varDouble, u"12"_qs},
        {"text decimal", Text(u"1,5"), Op::Add, Variant(2), varDouble, u"3,5"_qs},
        {"texts subtract as numbers", Text(u"5"), Op::Subtract, Text(u"2"), varDouble, u"3"_qs},
        {"text and Boolean", Text(u"x"), Op::Add, Variant(true), varString, u"xTrue"_qs},
        {"Boolean and integer", Variant(true), Op::Add, Variant(5), varInteger, u"4"_qs},
        {"date plus days", Day(2017, 4, 4), Op::Add, Variant(1), varDate, u"05/04/2017"_qs},
        {"date plus currency", VarFromDateTime(1.0), Op::Add, Variant(Currency::FromRaw(15000)), varDate,
         u"01/01/1900 12:00:00"_qs},
        {"date difference", Day(2017, 4, 4), Op::Subtract, Day(2017, 4, 1), varDouble, u"3"_qs},
        {"number minus date", Variant(1), Op::Subtract, VarFromDateTime(2.5), varDate,
         u"29/12/1899 12:00:00"_qs},
        {"date times number", VarFromDateTime(1.0), Op::Multiply, Variant(2), varDouble, u"2"_qs},
        {"null spreads", Null(), Op::Add, Variant(1), varNull, u""_qs},
        {"null on the right", Variant(1), Op::Multiply, Null(), varNull, u""_qs},
        // Free Pascal gives Unassigned here; Unassigned reads as zero or "" instead.
        {"unassigned and integer", Unassigned(), Op::Add, Variant(1), varInteger, u"1"_qs},
        {"unassigned and text", Unassigned(), Op::Add, Text(u"a"), varString, u"a"_qs},
        {"unassigned twice", Unassigned(), Op::Subtract, Unassigned(), varInteger, u"0"_qs},
    };
    // With no declared return type, all branches must yield the same type, so each operator has to
    // return a Variant by value.
    const auto apply = [](const Variant& a, Op op, const Variant& b) {
        switch (op) {
        case Op::Add:
            return a + b;
        case Op::Subtract:
            return a - b;
        case Op::Multiply:
            return a * b;
        case Op::Divide:
            return a / b;
        }
        // Not reached for the four operators above. It would give varEmpty, a kind no row expects,
        // so a missed operator would show as a failure.
        return Variant();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Variant result = apply(c.A, c.Operation, c.B);
        EXPECT_EQ(VarType(result), c.Type);
        // Reading Null as text raises, so for a Null result the kind is the whole check.
        if (!VarIsNull(result)) {
            EXPECT_EQ(result.AsString(), c.String);
        }
    }
}

TEST(Variant, ArithmeticErrors)
{
    // Division by zero raises instead of giving infinity, and 0 / 0 has an error type of its own.
    EXPECT_THROW(Variant(5) / Variant(0), EZeroDivide);
    EXPECT_THROW(Variant(0) / Variant(0), EInvalidOp);
    // The product 1e309 lies beyond the largest double, about 1.8e308, and is not allowed to
    // become infinity.
    EXPECT_THROW(Variant(1e308) * Variant(10), EOverflow);
    // Multiplication has no meaning for texts, so "a" must be a number and raises a cast error.
    EXPECT_THROW(Text(u"a") * Variant(2), EVariantTypeCastError);
    // Unlike int64, Currency does not widen to a double when a sum no longer fits; it raises.
    const Variant most(Currency::FromRaw(std::numeric_limits<int64_t>::max()));
    EXPECT_THROW(most + most, EOverflow);
    EXPECT_THROW(Variant(Currency::FromRaw(10000)) / Variant(0), EZeroDivide);
}
