/*
 * Converts, compares and calculates with values whose kind is known only at run time. A type tag
 * says which field holds the value: FInteger for Booleans, ordinals and the raw units of a
 * Currency, FFloat for floating values and dates, FString for text. The whole-number conversions
 * go through ToInt64 and many others through ToExtended, while text, amounts and dates have
 * shorter paths of their own where precision or reading order matters. A binary operator settles
 * Null first, picks one kind for both operands with CommonDomain, converts each with the matching
 * As method and then works on plain values. A conversion that cannot be done raises
 * EVariantTypeCastError, one out of range EVariantOverflowError.
 */
#include "platform/rtl/Variant.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Names a kind for the message of RaiseCast; a kind without a name here shows as its number.
QString TypeName(TVarType type)
{
    switch (type) {
    case varEmpty:
        return QStringLiteral("Empty");
    case varNull:
        return QStringLiteral("Null");
    case varSmallint:
        return QStringLiteral("Smallint");
    case varInteger:
        return QStringLiteral("Integer");
    case varSingle:
        return QStringLiteral("Single");
    case varDouble:
        return QStringLiteral("Double");
    case varCurrency:
        return QStringLiteral("Currency");
    case varDate:
        return QStringLiteral("Date");
    case varBoolean:
        return QStringLiteral("Boolean");
    case varShortInt:
        return QStringLiteral("ShortInt");
    case varByte:
        return QStringLiteral("Byte");
    case varWord:
        return QStringLiteral("Word");
    case varLongWord:
        return QStringLiteral("LongWord");
    case varInt64:
        return QStringLiteral("Int64");
    case varString:
        return QStringLiteral("String");
    default:
        return QString::number(type);
    }
}

// Refuses a conversion by kind alone, as for Null. Text that cannot be read goes to RaiseTextCast,
// which quotes it.
[[noreturn]] void RaiseCast(TVarType from, TVarType to)
{
    throw EVariantTypeCastError(
        QStringLiteral("Não foi possível converter variant do tipo (%1) para o tipo (%2)")
            .arg(TypeName(from), TypeName(to)));
}

// A text that reads as no value of the kind asked is named as it stands:
// it mostly comes from a user, typed or in a file ("doze mil" in a
// quantity's column), who knows it by its words, not by its type.
// A long text (a memo in a number's column) is quoted by its beginning, so
// the message stays one a window can show.
[[noreturn]] void RaiseTextCast(const QString& text, TVarType to)
{
    // Counted in UTF-16 units, not in characters.
    constexpr qsizetype Quoted = 60;
    const QString kind = to == varDate      ? QStringLiteral("uma data ou hora")
                         : to == varBoolean ? QStringLiteral("um valor lógico (True ou False)")
                                            : QStringLiteral("um número");
    // When the 60th unit is the first half of a surrogate pair, only 59 are kept, as cutting
    // between the halves would leave an invalid character. The size is tested first, so text[59]
    // is read only where it exists.
    const qsizetype cut = Quoted - (text.size() > Quoted && text[Quoted - 1].isHighSurrogate() ? 1 : 0);
    const QString quoted = text.size() > Quoted ? text.left(cut) + QChar(0x2026) : text;
    // Both arguments go into one arg call: with chained calls a "%2" inside the quoted text would
    // itself be replaced.
    throw EVariantTypeCastError(QStringLiteral("\"%1\" não é %2").arg(quoted, kind));
}

// A number too large for its kind mostly comes from a user's file (1e30 in
// an item's number), who reads it in the refusal of that value.
[[noreturn]] void RaiseOverflow()
{
    throw EVariantOverflowError(QStringLiteral("O número está fora do intervalo que o valor aceita."));
}

// Rounds to the nearest whole number, so 2.5 gives 2 and 3.5 gives 4, and raises when the result
// does not fit.
int64_t RoundToInt64(Extended value)
{
    const Extended rounded = std::nearbyint(value); // halves to even, as the FPU rounds
    // The upper bound is exclusive because 2^63 itself is one more than int64_t holds. The test is
    // written as a negated "in range" so that NaN, which fails both comparisons, raises too
    // instead of reaching the cast.
    if (!(rounded >= -0x1p63L && rounded < 0x1p63L))
        RaiseOverflow();
    return static_cast<int64_t>(rounded);
}

// A Currency amount rounded to whole units, halves to even.
int64_t RoundCurrency(int64_t raw)
{
    int64_t units = raw / Currency::Scale;
    const int64_t rest = std::llabs(raw % Currency::Scale);
    // The division cuts toward zero, so the rest decides whether to step one unit away from zero.
    // An amount of 2.5 has units 2 and exactly half left, and stays 2 because 2 is even; -3.5 has
    // units -3 and becomes -4. The direction comes from raw, not from units, since -0.7 has units
    // 0 and must still become -1.
    if (rest > Currency::Scale / 2 || (rest == Currency::Scale / 2 && units % 2 != 0))
        units += raw < 0 ? -1 : 1;
    return units;
}

// Both bounds are allowed values.
int64_t Fit(int64_t value, int64_t low, int64_t high)
{
    if (value < low || value > high)
        RaiseOverflow();
    return value;
}

// T must be a type whose whole range int64_t can hold; the maximum of uint64_t would arrive in Fit
// as -1.
template <typename T> T FitTo(int64_t value)
{
    return static_cast<T>(Fit(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// Turns the math error of the Currency constructor into the overflow error of variants, so callers
// meet one kind of refusal for a number too large.
Currency CurrencyOf(Extended value)
{
    try {
        return Currency(value);
    } catch (const EMathError&) {
        RaiseOverflow();
    }
}

bool SameTextAs(const QString& text, const char16_t* word)
{
    return text.compare(QString::fromUtf16(word), Qt::CaseInsensitive) == 0;
}

// ---- Common kinds of two operands ------------------------------------------

// Kinds in which two values meet; of two numeric ones the later wins (an
// amount meeting a Double stays exact, a date shifted by a number stays a date).
enum class Domain { Text, Logic, Integer, Real, Money, Date };

// Null would land in Integer as well, so callers must deal with Null before they ask.
Domain DomainOf(TVarType type)
{
    switch (type) {
    case varString:
        return Domain::Text;
    case varBoolean:
        return Domain::Logic;
    case varCurrency:
        return Domain::Money;
    case varSingle:
    case varDouble:
        return Domain::Real;
    case varDate:
        return Domain::Date;
    default:
        return Domain::Integer; // the ordinals, and Unassigned when both sides are
    }
}

// Neither side is Null. Unassigned takes the other side's kind; text meets a
// Boolean as text ("True"), an integer as a floating value and the other
// numeric kinds as that kind; Booleans meet numbers as integers (True = -1).
Domain CommonDomain(const Variant& a, const Variant& b)
{
    Domain da = DomainOf(a.Type());
    Domain db = DomainOf(b.Type());
    // With both sides Unassigned both stay Integer and read as 0. Beside a text, Unassigned is
    // compared or joined as an empty text.
    if (VarIsEmpty(a))
        da = db;
    if (VarIsEmpty(b))
        db = da;
    if (da == db)
        return da;
    if (da == Domain::Text || db == Domain::Text) {
        const Domain other = da == Domain::Text ? db : da;
        if (other == Domain::Logic)
            return Domain::Text;
        // Meeting as integers would round the text first: one that reads as 2.5 would become 2 and
        // equal the integer 2.
        return other == Domain::Integer ? Domain::Real : other;
    }
    if (da == Domain::Logic)
        da = Domain::Integer;
    if (db == Domain::Logic)
        db = Domain::Integer;
    // Relies on the order of the enumerators in Domain: Integer, Real, Money, Date, each winning
    // over those before it. Moving one changes the results of mixed arithmetic and comparison.
    return std::max(da, db);
}

// The conversions can raise, so comparing a text that is no number with an integer is an error,
// not an inequality. NaN on either side of a floating comparison gives unordered.
std::partial_ordering CompareNonNull(const Variant& a, const Variant& b)
{
    switch (CommonDomain(a, b)) {
    case Domain::Text:
        return QString::compare(a.AsString(), b.AsString(), Qt::CaseSensitive) <=> 0;
    case Domain::Logic:
        // Two Booleans compare as bool, so True is above False; against a number True counts as -1
        // and is below 0.
        return a.AsBoolean() <=> b.AsBoolean();
    case Domain::Integer:
        return a.AsInt64() <=> b.AsInt64();
    case Domain::Money:
        return a.AsCurrency() <=> b.AsCurrency();
    case Domain::Real:
        return a.AsDouble() <=> b.AsDouble();
    case Domain::Date:
        return a.AsDateTime() <=> b.AsDateTime();
    }
    return std::partial_ordering::unordered;
}

// ---- Arithmetic ----------------------------------------------------------------

enum class Op { Add, Subtract, Multiply, Divide };

double RealArithmetic(double a, double b, Op op)
{
    // Division by zero is caught before it happens: 0/0 and NaN/0 raise EInvalidOp, any other
    // dividend EZeroDivide.
    if (op == Op::Divide && b == 0) {
        if (a == 0 || std::isnan(a))
            throw EInvalidOp(QStringLiteral("Operação de ponto flutuante inválida"));
        throw EZeroDivide(QStringLiteral("Divisão de ponto flutuante por zero"));
    }
    double result = 0;
    switch (op) {
    case Op::Add:
        result = a + b;
        break;
    case Op::Subtract:
        result = a - b;
        break;
    case Op::Multiply:
        result = a * b;
        break;
    case Op::Divide:
        result = a / b;
        break;
    }
    // Only an infinity that arises from two finite operands is an overflow, as in 1e308 * 10. An
    // operand already infinite passes through.
    if (std::isinf(result) && std::isfinite(a) && std::isfinite(b))
        throw EOverflow(QStringLiteral("Estouro de ponto flutuante"));
    return result;
}

// `wide` is set when an operand is an Int64 and keeps the result one, however small. Otherwise the
// result is an Integer, even for two Bytes, and grows to Int64 only when it must: 2147483647 + 1
// gives the Int64 2147483648.
Variant IntegerArithmetic(int64_t a, int64_t b, Op op, bool wide)
{
    int64_t result = 0;
    bool overflow = false;
    switch (op) {
    case Op::Add:
        overflow = __builtin_add_overflow(a, b, &result);
        break;
    case Op::Subtract:
        overflow = __builtin_sub_overflow(a, b, &result);
        break;
    case Op::Multiply:
        overflow = __builtin_mul_overflow(a, b, &result);
        break;
    case Op::Divide:
        break; // divisions are done on floating values
    }
    if (overflow) // beyond Int64 the result goes on as a Double
        return Variant(RealArithmetic(static_cast<double>(a), static_cast<double>(b), op));
    if (wide || result < std::numeric_limits<int32_t>::min() || result > std::numeric_limits<int32_t>::max())
        return Variant(result);
    return Variant(static_cast<int32_t>(result));
}

// Both operands are amounts by now, a Double factor included, so a mixed product or quotient is a
// Currency as well.
Variant CurrencyArithmetic(Currency a, Currency b, Op op)
{
    switch (op) {
    case Op::Add:
        return Variant(a + b);
    case Op::Subtract:
        return Variant(a - b);
    case Op::Multiply:
        return Variant(a * b);
    case Op::Divide:
        return Variant(a / b);
    }
    return {};
}

// Null on either side makes the result Null, before any conversion could raise.
Variant Arithmetic(const Variant& a, const Variant& b, Op op)
{
    if (VarIsNull(a) || VarIsNull(b))
        return Null();
    Domain domain = CommonDomain(a, b);
    if (domain == Domain::Text) {
        // Two texts are joined by + but are read as numbers by the other operators: "2" + "3" is
        // "23", while "2" * "3" is the Double 6. A text and an integer already meet as Real, so
        // "2" + 3 is 5.
        if (op == Op::Add)
            return Variant(a.AsString() + b.AsString());
        domain = Domain::Real;
    }
    if (domain == Domain::Logic)
        domain = Domain::Integer;
    // Dividing integers gives a Double, 7 / 2 being 3.5; IntegerArithmetic does no division and
    // must not be reached with one.
    if (domain == Domain::Integer && op == Op::Divide)
        domain = Domain::Real;
    switch (domain) {
    case Domain::Integer:
        return IntegerArithmetic(a.AsInt64(), b.AsInt64(), op, a.Type() == varInt64 || b.Type() == varInt64);
    case Domain::Money:
        return CurrencyArithmetic(a.AsCurrency(), b.AsCurrency(), op);
    case Domain::Date: {
        const double result = RealArithmetic(a.AsDateTime(), b.AsDateTime(), op);
        // The difference of two dates is a number of days: day 45000.5 less day 45000 is the
        // Double 0.5. A date moved by a number remains a date, so 45000.5 + 1 is the date 45001.5.
        // Products and quotients are plain Doubles.
        const bool dateMinusDate = op == Op::Subtract && a.Type() == varDate && b.Type() == varDate;
        const bool shifted = (op == Op::Add || op == Op::Subtract) && !dateMinusDate;
        return shifted ? VarFromDateTime(result) : Variant(result);
    }
    default:
        return Variant(RealArithmetic(a.AsDouble(), b.AsDouble(), op));
    }
}

} // namespace

// ---- Construction --------------------------------------------------------------

Variant::Variant(bool value) : FType(varBoolean), FInteger(value ? 1 : 0) {}
Variant::Variant(int8_t value) : FType(varShortInt), FInteger(value) {}
Variant::Variant(uint8_t value) : FType(varByte), FInteger(value) {}
Variant::Variant(int16_t value) : FType(varSmallint), FInteger(value) {}
Variant::Variant(uint16_t value) : FType(varWord), FInteger(value) {}
Variant::Variant(int32_t value) : FType(varInteger), FInteger(value) {}
Variant::Variant(uint32_t value) : FType(varLongWord), FInteger(value) {}
Variant::Variant(int64_t value) : FType(varInt64), FInteger(value) {}
Variant::Variant(float value) : FType(varSingle), FFloat(value) {}
Variant::Variant(double value) : FType(varDouble), FFloat(value) {}
// FInteger holds the scaled raw amount here, so it must not be read as a whole number without
// looking at the tag first.
Variant::Variant(Currency value) : FType(varCurrency), FInteger(value.Raw()) {}
Variant::Variant(QString value) : FType(varString), FString(std::move(value)) {}

Variant Null()
{
    Variant v;
    v.FType = varNull;
    return v;
}

Variant Unassigned()
{
    return {};
}

// Sets the tag by hand, because the floating constructors would mark the day number as varSingle
// or varDouble.
Variant VarFromDateTime(TDateTime value)
{
    Variant v;
    v.FType = varDate;
    v.FFloat = value;
    return v;
}

// ---- Conversions -----------------------------------------------------------------

int64_t Variant::ToInt64(TVarType target) const
{
    // The stored integer is returned without passing through a floating type. `target` serves only
    // to name the wanted kind when the conversion is refused.
    if (VarIsOrdinal(FType))
        return FInteger;
    if (FType == varCurrency)
        return RoundCurrency(FInteger); // exactly, not through a float
    if (FType == varString) {
        int64_t integer = 0;
        // Whole-number text is read as an integer first, so that its digits do not depend on
        // floating precision. Text that fails here, such as one with a fraction, is read as a
        // floating value below and rounded.
        if (TryStrToInt64(FString, integer))
            return integer;
    }
    return RoundToInt64(ToExtended(target));
}

Extended Variant::ToExtended(TVarType target) const
{
    switch (FType) {
    case varEmpty:
        return 0;
    case varBoolean:
        // Stored as 1 but worth -1 as a number. ToInt64 comes through here for Booleans, so both
        // conversions agree.
        return FInteger != 0 ? -1 : 0;
    case varCurrency:
        return Currency::FromRaw(FInteger).ToExtended();
    case varSingle:
    case varDouble:
    case varDate:
        return FFloat;
    case varString: {
        Extended real = 0;
        if (TryStrToFloat(FString, real))
            return real;
        RaiseTextCast(FString, target);
    }
    default:
        if (VarIsOrdinal(FType))
            return static_cast<Extended>(FInteger);
    }
    // Null ends here, as no case above gives it a value.
    RaiseCast(FType, target);
}

// Raises for a value outside 32 bits instead of wrapping, for example 2147483648.
int32_t Variant::AsInteger() const
{
    return FitTo<int32_t>(ToInt64(varInteger));
}

int64_t Variant::AsInt64() const
{
    return ToInt64(varInt64);
}

// Where Extended is wider than double, rounding first to one and then to the other can miss the
// nearest double.
double Variant::AsDouble() const
{
    // Text and amounts round straight to double, not through Extended.
    if (FType == varString) {
        double real = 0;
        if (!TryStrToFloat(FString, real))
            RaiseTextCast(FString, varDouble);
        return real;
    }
    if (FType == varCurrency)
        return Currency::FromRaw(FInteger).ToDouble();
    return static_cast<double>(ToExtended(varDouble));
}

// A refusal by kind names Double as the target, since Extended is no variant kind.
Extended Variant::AsExtended() const
{
    return ToExtended(varDouble);
}

Currency Variant::AsCurrency() const
{
    switch (FType) {
    case varCurrency:
        return Currency::FromRaw(FInteger);
    case varSingle:
    case varDouble:
    case varDate:
        return CurrencyOf(FFloat);
    case varString: {
        Currency amount;
        if (!TryStrToCurr(FString, amount))
            RaiseTextCast(FString, varCurrency);
        return amount;
    }
    default: {
        // The largest count of whole units that can be multiplied by Scale without overflowing
        // int64_t. Ordinals, Booleans and Unassigned take this path; Null raises inside ToInt64.
        constexpr int64_t Limit = std::numeric_limits<int64_t>::max() / Currency::Scale;
        return Currency::FromRaw(Fit(ToInt64(varCurrency), -Limit, Limit) * Currency::Scale);
    }
    }
}

// Text counts as the words True or False in any case, or else as a number that is true unless
// zero.
bool Variant::AsBoolean() const
{
    switch (FType) {
    case varEmpty:
        return false;
    case varSingle:
    case varDouble:
    case varDate:
        return FFloat != 0;
    case varString: {
        if (SameTextAs(FString, u"True"))
            return true;
        if (SameTextAs(FString, u"False"))
            return false;
        Extended real = 0;
        if (!TryStrToFloat(FString, real))
            RaiseTextCast(FString, varBoolean);
        return real != 0;
    }
    default:
        if (FType == varNull)
            RaiseCast(FType, varBoolean);
        // For a Currency this tests the raw amount, so a fraction such as 0.1 is true although it
        // would round to the integer 0.
        return FInteger != 0; // Boolean, Currency and the ordinals
    }
}

QString Variant::AsString() const
{
    switch (FType) {
    case varEmpty:
        return {};
    case varNull:
        RaiseCast(FType, varString);
    case varBoolean:
        return FInteger != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case varCurrency:
        return CurrToStr(Currency::FromRaw(FInteger));
    case varSingle:
    case varDouble:
        return FloatToStr(FFloat);
    case varDate:
        // Day number 0.5 has no whole day and shows as a time only; 45000.5 shows with its date.
        return DateOf(FFloat) == 0 ? TimeToStr(FFloat) : DateTimeToStr(FFloat); // a bare time shows alone
    case varString:
        return FString;
    default:
        return IntToStr(FInteger);
    }
}

TDateTime Variant::AsDateTime() const
{
    if (FType == varDate)
        return FFloat;
    // Checked here so that the message names Date; AsDouble would refuse Null as a cast to Double.
    if (FType == varNull)
        RaiseCast(FType, varDate);
    if (FType != varString)
        return AsDouble();
    // A text that is no date may still be a day number.
    TDateTime value = 0;
    // The date reading comes first, so text that could be read both ways is taken as a date.
    if (!TryStrToDateTime(FString, value) && !TryStrToFloat(FString, value))
        RaiseTextCast(FString, varDate);
    return value;
}

// ---- Comparison and arithmetic ----------------------------------------------------

bool operator==(const Variant& a, const Variant& b)
{
    // An unordered result is not equal to 0, so a NaN differs even from itself. Two Nulls are
    // equal.
    return (a <=> b) == 0;
}

std::partial_ordering operator<=>(const Variant& a, const Variant& b)
{
    // The operands are swapped on purpose: with only `a` Null this compares false with true, which
    // is less. Two Nulls compare as equal.
    if (VarIsNull(a) || VarIsNull(b))
        return VarIsNull(b) <=> VarIsNull(a); // Null orders below everything else
    return CompareNonNull(a, b);
}

Variant operator+(const Variant& a, const Variant& b)
{
    return Arithmetic(a, b, Op::Add);
}
Variant operator-(const Variant& a, const Variant& b)
{
    return Arithmetic(a, b, Op::Subtract);
}
Variant operator*(const Variant& a, const Variant& b)
{
    return Arithmetic(a, b, Op::Multiply);
}
Variant operator/(const Variant& a, const Variant& b)
{
    return Arithmetic(a, b, Op::Divide);
}

// ---- Free functions ----------------------------------------------------------------

TVarType VarType(const Variant& value)
{
    return value.Type();
}
bool VarIsNull(const Variant& value)
{
    return value.Type() == varNull;
}
bool VarIsEmpty(const Variant& value)
{
    return value.Type() == varEmpty;
}
// Null is not clear; only Unassigned is.
bool VarIsClear(const Variant& value)
{
    return VarIsEmpty(value);
}

// Boolean and Currency are left out although they also live in FInteger, because their stored
// integer is not their numeric value. ToInt64 and ToExtended return FInteger unchanged for the
// kinds listed here, so adding one of those two would break them.
bool VarIsOrdinal(TVarType type)
{
    switch (type) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        return true;
    default:
        return false;
    }
}

// Converting to Empty or Null discards the value. The narrow integer kinds are rounded first and
// then checked against their range, so 300 as a Byte raises instead of wrapping.
Variant VarAsType(const Variant& value, TVarType varType)
{
    switch (varType) {
    case varEmpty:
        return Unassigned();
    case varNull:
        return Null();
    case varShortInt:
        return Variant(FitTo<int8_t>(value.ToInt64(varType)));
    case varByte:
        return Variant(FitTo<uint8_t>(value.ToInt64(varType)));
    case varSmallint:
        return Variant(FitTo<int16_t>(value.ToInt64(varType)));
    case varWord:
        return Variant(FitTo<uint16_t>(value.ToInt64(varType)));
    case varInteger:
        return Variant(value.AsInteger());
    case varLongWord:
        return Variant(FitTo<uint32_t>(value.ToInt64(varType)));
    case varInt64:
        return Variant(value.AsInt64());
    case varSingle: {
        const Extended real = value.ToExtended(varType);
        // Infinities and NaN exist in float too and pass; only a finite number beyond its range is
        // refused, before the cast below would have to handle it.
        if (std::isfinite(real) && std::fabs(real) > std::numeric_limits<float>::max())
            RaiseOverflow();
        return Variant(static_cast<float>(real));
    }
    case varDouble:
        return Variant(value.AsDouble());
    case varCurrency:
        return Variant(value.AsCurrency());
    case varDate:
        return VarFromDateTime(value.AsDateTime());
    case varBoolean:
        return Variant(value.AsBoolean());
    case varString:
        return Variant(value.AsString());
    default:
        throw EVariantError(QStringLiteral("Tipo de variant inválido: ") + QString::number(varType));
    }
}

// Unlike the operators, this does not let Unassigned take the other side's kind: Unassigned == 0
// is true, yet here the two are vrNotEqual. Null and Unassigned equal only their own kind and are
// never ordered.
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b)
{
    if (VarIsEmpty(a) || VarIsNull(a) || VarIsEmpty(b) || VarIsNull(b))
        return VarType(a) == VarType(b) ? vrEqual : vrNotEqual;
    const std::partial_ordering order = CompareNonNull(a, b);
    if (order == std::partial_ordering::less)
        return vrLessThan;
    if (order == std::partial_ordering::greater)
        return vrGreaterThan;
    // An unordered pair, as with NaN, is reported as vrNotEqual.
    return order == std::partial_ordering::equivalent ? vrEqual : vrNotEqual;
}
