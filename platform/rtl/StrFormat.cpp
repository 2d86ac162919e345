/*
 * Expands a format text in one pass: literal stretches are copied, and a percent sign starts a
 * directive that is parsed, given its argument, converted to text and padded to its width. The
 * parsing steps share two cursors, the position in the format and the index of the next argument,
 * so they must run in the order of the syntax: a starred width or precision takes its argument
 * before the value does. A step that meets something it cannot use raises EConvertError, so no
 * partial text comes back.
 */
#include "platform/rtl/StrFormat.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/StrUtils.h"

namespace {

// Widths and precisions beyond this are taken as a broken format rather than
// as a request for megabytes of padding.
constexpr int kMaxField = 1'000'000;
// Not given. Being negative it cannot equal a width or precision read from a format, and as a
// width it is below the size of the shortest text, so nothing is padded.
constexpr int kNone = -1;
// Significant digits of e and g, all digits the conversion holds for f n m.
constexpr int kDefaultPrecision = 15;
constexpr int kFullPrecision = 18;
constexpr int kDefaultDecimals = 2;
constexpr int kExponentDigits = 3;

struct TDirective {
    bool LeftJustify = false;
    int Width = kNone;
    int Precision = kNone;
    char16_t Type = 0;  // lower case
};

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Digits of magnitude, zero-padded to at least `precision` of them.
QString Digits(uint64_t magnitude, int base, int precision)
{
    // Pads but does not cut: 255 in base 16 with precision 4 is 00FF, with precision 1 or none it
    // is FF.
    return QString::number(magnitude, base).toUpper().rightJustified(precision, u'0');
}

class TFormatter {
public:
    TFormatter(const QString& format, std::initializer_list<TVarRec> args, const TFormatSettings& settings)
        : FFormat(format), FArgs(args), FSettings(settings)
    {
    }

    QString Run()
    {
        QString out;
        while (FPos < FFormat.size()) {
            const qsizetype percent = FFormat.indexOf(u'%', FPos);
            const qsizetype literalEnd = percent < 0 ? FFormat.size() : percent;
            out += QStringView(FFormat).mid(FPos, literalEnd - FPos);
            FPos = literalEnd;
            if (percent < 0)
                break;
            ++FPos;
            // Tested before a directive is parsed, so a doubled sign takes no argument. A lone
            // sign at the end goes on to ReadDirective, which fails.
            if (Peek() == u'%') {
                out += u'%';
                ++FPos;
                continue;
            }
            out += Specifier();
        }
        return out;
    }

private:
    [[noreturn]] void Fail() const
    {
        throw EConvertError(u"Formato '"_qs + FFormat + u"' inválido ou incompatível com o argumento"_qs);
    }

    // Past the end this is the null character, which matches no digit or sign, so the parsing
    // needs no bounds checks of its own.
    QChar Peek() const { return FPos < FFormat.size() ? FFormat[FPos] : QChar(); }

    const TVarRec& NextArg()
    {
        if (FArgIndex >= FArgs.size())
            Fail();
        return FArgs.begin()[FArgIndex++];
    }

    int ReadDigits()
    {
        int value = 0;
        while (IsDigit(Peek())) {
            value = value * 10 + (Peek().unicode() - u'0');
            // Checked after each digit, so the value reaches at most 10,000,009 before failing and
            // cannot overflow.
            if (value > kMaxField)
                Fail();
            ++FPos;
        }
        return value;
    }

    // Digits, "*" for the next argument, or nothing (kNone).
    int ReadField()
    {
        if (IsDigit(Peek()))
            return ReadDigits();
        if (Peek() != u'*')
            return kNone;
        ++FPos;
        const int64_t value = Integer(NextArg());
        if (value < 0 || value > kMaxField)
            Fail();
        return int(value);
    }

    TDirective ReadDirective()
    {
        TDirective directive;
        // A leading number is an index if a colon follows and a width otherwise: %1:5d takes
        // argument 1 at width 5, %5d the next argument. An index too large is caught when the
        // argument is taken.
        if (IsDigit(Peek())) {
            const int number = ReadDigits();
            if (Peek() == u':') {
                ++FPos;
                FArgIndex = std::size_t(number);
            } else {
                directive.Width = number;
            }
        }
        if (directive.Width == kNone) {
            if (Peek() == u'-') {
                directive.LeftJustify = true;
                ++FPos;
            }
            directive.Width = ReadField();
        }
        if (Peek() == u'.') {
            ++FPos;
            // A point with nothing after it means 0, not the default: %.f asks for 0 decimals
            // where %f asks for 2.
            directive.Precision = std::max(ReadField(), 0);
        }
        // Without this check front() below would read from an empty text when the type letter is
        // missing.
        if (FPos >= FFormat.size())
            Fail();
        directive.Type = LowerCase(FFormat.mid(FPos++, 1)).front().unicode();
        return directive;
    }

    QString Specifier()
    {
        const TDirective directive = ReadDirective();
        const QString text = Convert(directive, NextArg());
        if (text.size() >= directive.Width)
            return text;
        const QString padding(directive.Width - text.size(), u' ');
        return directive.LeftJustify ? text + padding : padding + text;
    }

    QString Convert(const TDirective& directive, const TVarRec& arg) const
    {
        switch (directive.Type) {
        case u'd': {
            const int64_t value = Integer(arg);
            // Subtracting in unsigned arithmetic gives the right magnitude even for the lowest
            // 64-bit value, which has no positive counterpart. The sign stands outside the
            // precision: -5 with precision 3 is -005.
            const uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
            return (value < 0 ? u"-"_qs : QString()) + Digits(magnitude, 10, directive.Precision);
        }
        case u'u': return Digits(Unsigned(arg), 10, directive.Precision);
        case u'x': return Digits(Unsigned(arg), 16, directive.Precision);
        case u'e':
        case u'f':
        case u'g':
        case u'n':
        case u'm': return Float(directive, arg);
        case u's': {
            const QString* text = std::get_if<QString>(&arg.Value());
            if (!text)
                Fail();
            return directive.Precision == kNone ? *text : text->left(directive.Precision);
        }
        case u'p': {
            const void* const* pointer = std::get_if<const void*>(&arg.Value());
            if (!pointer)
                Fail();
            return Digits(quintptr(*pointer), 16, int(sizeof(void*) * 2));
        }
        default: Fail();
        }
    }

    int64_t Integer(const TVarRec& arg) const
    {
        if (const auto* i32 = std::get_if<int32_t>(&arg.Value()))
            return *i32;
        if (const auto* i64 = std::get_if<int64_t>(&arg.Value()))
            return *i64;
        Fail();
    }

    // A negative integer reads as its two's complement in the width it was
    // passed with: -1 is FFFFFFFF as an int, 16 F's as a 64-bit integer.
    uint64_t Unsigned(const TVarRec& arg) const
    {
        if (const auto* i32 = std::get_if<int32_t>(&arg.Value()))
            return uint32_t(*i32);
        return uint64_t(Integer(arg));
    }

    QString Float(const TDirective& directive, const TVarRec& arg) const
    {
        const long double* value = std::get_if<long double>(&arg.Value());
        if (!value)
            Fail();
        const auto given = [&](int fallback) { return directive.Precision == kNone ? fallback : directive.Precision; };
        switch (directive.Type) {
        case u'e':
            return FloatToStrF(*value, ffExponent, given(kDefaultPrecision), kExponentDigits, FSettings);
        case u'g':
            return FloatToStrF(*value, ffGeneral, given(kDefaultPrecision), kExponentDigits, FSettings);
        case u'f': return FloatToStrF(*value, ffFixed, kFullPrecision, given(kDefaultDecimals), FSettings);
        case u'n': return FloatToStrF(*value, ffNumber, kFullPrecision, given(kDefaultDecimals), FSettings);
        // Reached for m alone, as Convert sends no other letter here.
        default:
            return FloatToStrF(*value, ffCurrency, kFullPrecision, given(FSettings.CurrencyDecimals), FSettings);
        }
    }

    // The format and settings are held by reference and the argument list does not own its
    // elements, so a formatter must not outlive the call that made it.
    const QString& FFormat;
    std::initializer_list<TVarRec> FArgs;
    const TFormatSettings& FSettings;
    qsizetype FPos = 0;
    std::size_t FArgIndex = 0;
};

}  // namespace

QString Format(const QString& format, std::initializer_list<TVarRec> args)
{
    return Format(format, args, FormatSettings());
}

QString Format(const QString& format, std::initializer_list<TVarRec> args, const TFormatSettings& settings)
{
    return TFormatter(format, args, settings).Run();
}
