#pragma once
// The platform's Variant: one value of a kind chosen at run time, with the
// platform's conversions between kinds. Unassigned (varEmpty) reads as 0, ""
// or False; Null refuses every conversion. Texts convert to numbers and dates
// by the user's locale (FormatSettings()), Booleans to "True" and "False".

#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FloatDecimal.h"

#include <QString>

#include <compare>
#include <cstdint>
#include <type_traits>

using TVarType = uint16_t;

// The platform's type codes.
enum : TVarType {
    varEmpty = 0x0000,
    varNull = 0x0001,
    varSmallint = 0x0002,
    varInteger = 0x0003,
    varSingle = 0x0004,
    varDouble = 0x0005,
    varCurrency = 0x0006,
    varDate = 0x0007,
    varBoolean = 0x000B,
    varShortInt = 0x0010,
    varByte = 0x0011,
    varWord = 0x0012,
    varLongWord = 0x0013,
    varInt64 = 0x0014,
    varString = 0x0100,
};

enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

class Variant {
public:
    Variant() = default; // Unassigned
    Variant(bool value);
    Variant(int8_t value);
    Variant(uint8_t value);
    Variant(int16_t value);
    Variant(uint16_t value);
    Variant(int32_t value);
    Variant(uint32_t value);
    Variant(int64_t value);
    // qint64 is long long, a type of its own beside int64_t on this platform.
    template <typename T>
    requires(std::is_same_v<T, long long> && !std::is_same_v<T, int64_t>) Variant(T value)
        : Variant(static_cast<int64_t>(value))
    {
    }
    Variant(float value);
    Variant(double value);
    Variant(Currency value);
    Variant(QString value);
    // A pointer would silently become a Boolean; text must arrive as QString.
    template <typename T> Variant(T*) = delete;

    TVarType Type() const { return FType; }

    // Conversions raise EVariantTypeCastError when the value has no reading
    // in the target kind (Null, text that is no number) and
    // EVariantOverflowError when it does not fit. Floating values round to
    // integers halves to even; True is -1 as a number.
    int32_t AsInteger() const;
    int64_t AsInt64() const;
    double AsDouble() const;
    Extended AsExtended() const;
    Currency AsCurrency() const;
    bool AsBoolean() const;
    QString AsString() const;
    TDateTime AsDateTime() const;

    // Comparison brings both sides to a common kind: numbers compare by value
    // (an amount against a Double as Currency), text against a number or date
    // is converted to it, against a Boolean the Boolean becomes "True" or
    // "False"; texts compare case-sensitively by character code. Null equals
    // only Null and orders below everything; Unassigned reads as zero or
    // empty text of the other side's kind.
    friend bool operator==(const Variant& a, const Variant& b);
    friend std::partial_ordering operator<=>(const Variant& a, const Variant& b);

    // Arithmetic with a Null side gives Null; text + text concatenates, any
    // other text is read as a number. Integers stay integers (widening to
    // Int64, then to Double, when needed) except for "/", which gives a Double;
    // Currency with any number but a date stays Currency; a date plus or minus
    // a number stays a date, the difference of two dates is a Double.
    friend Variant operator+(const Variant& a, const Variant& b);
    friend Variant operator-(const Variant& a, const Variant& b);
    friend Variant operator*(const Variant& a, const Variant& b);
    friend Variant operator/(const Variant& a, const Variant& b);

private:
    friend Variant Null();
    friend Variant VarFromDateTime(TDateTime value);
    friend Variant VarAsType(const Variant& value, TVarType varType);

    // Readings for a target kind named in the error when there is none.
    int64_t ToInt64(TVarType target) const;
    Extended ToExtended(TVarType target) const;

    TVarType FType = varEmpty;
    int64_t FInteger = 0; // ordinal kinds, Boolean (0 or 1) and the raw Currency amount
    double FFloat = 0;    // Single, Double and Date
    QString FString;
};

Variant Null();
Variant Unassigned();
Variant VarFromDateTime(TDateTime value);

TVarType VarType(const Variant& value);
bool VarIsNull(const Variant& value);
bool VarIsEmpty(const Variant& value);
// True for a value that holds nothing, that is, Unassigned.
bool VarIsClear(const Variant& value);
// True for the integer kinds, from varShortInt to varInt64.
bool VarIsOrdinal(TVarType varType);
// The value converted to the kind of `varType` (one of the codes above).
Variant VarAsType(const Variant& value, TVarType varType);
// Empty and Null are equal only to their own kind and otherwise vrNotEqual;
// everything else as the comparison operators.
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b);
