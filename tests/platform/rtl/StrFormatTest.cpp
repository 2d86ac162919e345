/*
 * Checks Format by running tables of calls and comparing the text of each with a fixed
 * expectation. Rows hold their call in a lambda, so building a table formats nothing; RunTable
 * makes the calls afterwards, one row at a time. Calls that must fail go through a loop of their
 * own that expects EConvertError. Rows share no state, but the float rows that pass no settings
 * depend on the default ones, whose separators and currency symbol are part of the expected text.
 */
#include "platform/rtl/StrFormat.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// A format call kept for later, so one table can hold calls of any arguments.
struct Case {
    const char* label;
    // Deferring the call keeps an exception inside RunTable's assertion, where the row's label is
    // known, instead of letting it escape while the table is being built.
    std::function<QString()> call;
    QString expected;
};

void RunTable(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QString actual;
        // A fatal assertion returns from the function it is in, so a row that throws ends RunTable
        // and the later rows are not run. A wrong text in the check below is only recorded, and
        // the loop goes on.
        ASSERT_NO_THROW(actual = c.call());
        // Both sides become UTF-8 so that a failure prints readable text. A null and an empty
        // QString give the same std::string, so no row can tell them apart.
        EXPECT_EQ(actual.toStdString(), c.expected.toStdString());
    }
}

}  // namespace

TEST(StrFormat, Integers)
{
    // The minimum has no literal of its own: the minus would apply to 9223372036854775808, which
    // does not fit in long long. The row that uses it captures a copy.
    const long long int64Min = std::numeric_limits<long long>::min();
    // Precision is a minimum count of digits and leaves the sign out: %.5d of -42 gives 00042 and
    // then the minus, six characters. Width is applied last and pads with spaces, so %8.3d of 7 is
    // 007 after five spaces, and the 0 in %02d is merely part of the width. For %u and %x the
    // argument's own size decides the wrap: -1 gives 4294967295 as an int but 18446744073709551615
    // as a long long.
    RunTable({
        {"plain", [] { return Format(u"%d"_qs, {42}); }, u"42"_qs},
        {"negative", [] { return Format(u"%d"_qs, {-42}); }, u"-42"_qs},
        {"width", [] { return Format(u"[%5d]"_qs, {42}); }, u"[   42]"_qs},
        {"left", [] { return Format(u"[%-5d]"_qs, {42}); }, u"[42   ]"_qs},
        {"width is never a cut", [] { return Format(u"[%2d]"_qs, {12345}); }, u"[12345]"_qs},
        {"precision pads digits after the sign", [] { return Format(u"%.5d"_qs, {-42}); }, u"-00042"_qs},
        {"width and precision", [] { return Format(u"[%8.3d]"_qs, {7}); }, u"[     007]"_qs},
        {"no zero flag", [] { return Format(u"[%02d]"_qs, {5}); }, u"[ 5]"_qs},
        {"upper-case type", [] { return Format(u"%D"_qs, {3}); }, u"3"_qs},
        {"int minimum", [] { return Format(u"%d"_qs, {std::numeric_limits<int>::min()}); }, u"-2147483648"_qs},
        {"int64 minimum", [=] { return Format(u"%d"_qs, {int64Min}); }, u"-9223372036854775808"_qs},
        {"unsigned of a negative int", [] { return Format(u"%u"_qs, {-1}); }, u"4294967295"_qs},
        {"unsigned of a negative int64", [] { return Format(u"%u"_qs, {-1LL}); }, u"18446744073709551615"_qs},
        {"unsigned argument", [] { return Format(u"%u %d"_qs, {4000000000u, 4000000000u}); },
         u"4000000000 4000000000"_qs},
        {"hex", [] { return Format(u"%x %X"_qs, {255, 0xABCDL}); }, u"FF ABCD"_qs},
        {"hex precision", [] { return Format(u"%.8x"_qs, {255}); }, u"000000FF"_qs},
        {"hex of negative int", [] { return Format(u"%x"_qs, {-1}); }, u"FFFFFFFF"_qs},
        {"hex of negative int64", [] { return Format(u"%x"_qs, {-2LL}); }, u"FFFFFFFFFFFFFFFE"_qs},
    });
}

TEST(StrFormat, StringsIndexesStarsAndPercent)
{
    // Arguments are taken in order unless an index moves the position, and plain specifiers go on
    // from there: after %1:s and %0:s the next %s takes argument 1, giving "b a b". A star takes
    // its number from the list before the value, so %*.*s with 5, 2 and "abcdef" cuts to "ab" and
    // pads to five. Pointers have sixteen digits, hence only two spaces at width 18.
    RunTable({
        {"string", [] { return Format(u"%s=%s"_qs, {u"nome"_qs, "ação"}); }, u"nome=ação"_qs},
        {"characters", [] { return Format(u"%s%s"_qs, {QChar(u'x'), u'ç'}); }, u"xç"_qs},
        {"width", [] { return Format(u"[%5s]"_qs, {"abc"}); }, u"[  abc]"_qs},
        {"left", [] { return Format(u"[%-5s]"_qs, {"abc"}); }, u"[abc  ]"_qs},
        {"precision truncates", [] { return Format(u"[%5.2s]"_qs, {"abcdef"}); }, u"[   ab]"_qs},
        {"empty precision", [] { return Format(u"[%.s]"_qs, {"abc"}); }, u"[]"_qs},
        {"indexes, then onwards", [] { return Format(u"%1:s %0:s %s"_qs, {"a", "b"}); }, u"b a b"_qs},
        {"index reused", [] { return Format(u"%0:s-%0:s"_qs, {"x"}); }, u"x-x"_qs},
        {"star width", [] { return Format(u"[%*d]"_qs, {5, 42}); }, u"[   42]"_qs},
        {"star left", [] { return Format(u"[%-*d]"_qs, {4, 1}); }, u"[1   ]"_qs},
        {"star precision", [] { return Format(u"%.*d"_qs, {3, 7}); }, u"007"_qs},
        {"star both", [] { return Format(u"[%*.*s]"_qs, {5, 2, "abcdef"}); }, u"[   ab]"_qs},
        {"percent", [] { return Format(u"100%% %%d"_qs, {}); }, u"100% %d"_qs},
        {"arguments are never formats", [] { return Format(u"%s"_qs, {"%d %s %%"}); }, u"%d %s %%"_qs},
        {"extra arguments ignored", [] { return Format(u"%d"_qs, {1, 2}); }, u"1"_qs},
        {"no specifiers", [] { return Format(QString(), {}); }, QString()},
        {"pointer", [] { return Format(u"%p"_qs, {reinterpret_cast<const void*>(0x1234ABCD)}); },
         u"000000001234ABCD"_qs},
        {"pointer width", [] { return Format(u"[%18p]"_qs, {static_cast<const void*>(nullptr)}); },
         u"[  0000000000000000]"_qs},
    });
}

TEST(StrFormat, FloatsFollowTheSettings)
{
    // Exact halves go away from zero: 2.5 gives 3 and 2.25 gives 2,3. The double written 2.675 is
    // stored slightly below that value, so it gives 2,67. For %e and %g the precision counts
    // significant digits, not decimals: %.3e of -1234.5 is -1,23E+003, and %.3g turns to an
    // exponent because 1234 needs four digits. With fifteen digits by default, 0.1 + 0.2 shows as
    // 0,3.
    RunTable({
        {"fixed", [] { return Format(u"%f"_qs, {1234.5}); }, u"1234,50"_qs},
        {"fixed precision", [] { return Format(u"%.3f"_qs, {2.0}); }, u"2,000"_qs},
        {"fixed width", [] { return Format(u"[%8.1f]"_qs, {-3.14159}); }, u"[    -3,1]"_qs},
        {"fixed rounds on the decimal form", [] { return Format(u"%.2f"_qs, {2.675}); }, u"2,67"_qs},
        {"number", [] { return Format(u"%n"_qs, {1234567.891}); }, u"1.234.567,89"_qs},
        {"money", [] { return Format(u"%m"_qs, {1234.5}); }, u"R$ 1.234,50"_qs},
        {"negative money", [] { return Format(u"%m"_qs, {-1234.5}); }, u"-R$ 1.234,50"_qs},
        {"money precision", [] { return Format(u"%.0m"_qs, {2.5}); }, u"R$ 3"_qs},
        {"exponent", [] { return Format(u"%e"_qs, {1234.5}); }, u"1,23450000000000E+003"_qs},
        {"exponent precision", [] { return Format(u"%.3e"_qs, {-1234.5}); }, u"-1,23E+003"_qs},
        {"general", [] { return Format(u"%g"_qs, {1234.5}); }, u"1234,5"_qs},
        {"general drops binary noise", [] { return Format(u"%g"_qs, {0.1 + 0.2}); }, u"0,3"_qs},
        {"general precision", [] { return Format(u"%.3g"_qs, {1234.5}); }, u"1,23E3"_qs},
        {"long double", [] { return Format(u"%.1f"_qs, {2.25L}); }, u"2,3"_qs},
        {"given settings", [] { return Format(u"%n"_qs, {1234.5}, TFormatSettings::Invariant()); },
         u"1,234.50"_qs},
    });
}

TEST(StrFormat, BadFormatsAndMismatchedArgumentsRaise)
{
    struct Bad {
        const char* label;
        std::function<QString()> call;
    };
    // Rows fall into two groups: arguments of the wrong kind or too few of them, and format text
    // that cannot be parsed. Nothing is converted between kinds, so even the integer 1 is refused
    // by %f. Indexes count from zero, which puts %2:s one past a list of two.
    const std::vector<Bad> cases = {
        {"string for %d", [] { return Format(u"%d"_qs, {"12"}); }},
        {"float for %d", [] { return Format(u"%d"_qs, {1.5}); }},
        {"integer for %f", [] { return Format(u"%f"_qs, {1}); }},
        {"integer for %s", [] { return Format(u"%s"_qs, {42}); }},
        {"bool for %d", [] { return Format(u"%d"_qs, {true}); }},
        {"bool for %s", [] { return Format(u"%s"_qs, {false}); }},
        {"integer for %p", [] { return Format(u"%p"_qs, {42}); }},
        {"pointer for %x", [] { return Format(u"%x"_qs, {static_cast<const void*>(nullptr)}); }},
        {"missing argument", [] { return Format(u"%d"_qs, {}); }},
        {"second missing", [] { return Format(u"%s %s"_qs, {"a"}); }},
        {"index past the arguments", [] { return Format(u"%2:s"_qs, {"a", "b"}); }},
        {"percent at the end", [] { return Format(u"abc%"_qs, {}); }},
        {"no type", [] { return Format(u"%5"_qs, {1}); }},
        {"unknown type", [] { return Format(u"%k"_qs, {1}); }},
        {"flag after width", [] { return Format(u"%5-d"_qs, {1}); }},
        {"star index", [] { return Format(u"%*:d"_qs, {0, 1}); }},
        {"star from a string", [] { return Format(u"%*d"_qs, {"x", 1}); }},
        {"negative star", [] { return Format(u"%*d"_qs, {-3, 1}); }},
        {"absurd width", [] { return Format(u"%99999999999d"_qs, {1}); }},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_THROW(c.call(), EConvertError);
    }
    // EXPECT_THROW checks just the type, so the exception is caught by hand to read its text.
    // ADD_FAILURE is reached only when Format returns normally. The message quotes the whole
    // format, not the failing specifier or the argument.
    try {
        Format(u"Total: %d"_qs, {"x"});
        ADD_FAILURE() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"Formato 'Total: %d' inválido ou incompatível com o argumento"_qs);
    }
}
