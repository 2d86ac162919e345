#pragma once
// Format: the platform's printf. The format is always the program's own text;
// values from outside are only ever inserted as arguments.
//
//   %[index:][-][width][.precision]type
//
// index picks the argument (0-based; later specifiers continue after it),
// "-" justifies left within width, "*" as width or precision takes the value
// from the next argument, "%%" is a percent sign. Types (either case):
//   d u x   integers: signed, unsigned, hexadecimal (upper case); precision
//           is the minimum number of digits, padded with zeros. There is no
//           zero flag: "%02d" is a width of 2 padded with spaces, zero padding
//           is "%.2d".
//   e f g n m  floating point: exponent, fixed, general, number (thousands
//           separators), money; precision is significant digits for e and g
//           (default 15), decimals for f n m (default 2, money: CurrencyDecimals).
//   s       string or character; precision truncates.
//   p       pointer, as 16 hexadecimal digits.
// A malformed format, a missing argument or an argument of the wrong type
// raises EConvertError naming the format.

#include "platform/rtl/FormatSettings.h"

#include <QChar>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <variant>

// One argument of Format, tagged with its type as passed.
class TVarRec {
public:
    using TValue = std::variant<int32_t, int64_t, long double, QString, bool, const void*>;

    TVarRec(int value) : FValue(int32_t(value)) {}
    TVarRec(long value) : FValue(int64_t(value)) {}
    TVarRec(long long value) : FValue(int64_t(value)) {}
    TVarRec(unsigned value) : FValue(int64_t(value)) {}
    TVarRec(double value) : FValue(static_cast<long double>(value)) {}
    TVarRec(long double value) : FValue(value) {}
    TVarRec(const QString& value) : FValue(value) {}
    TVarRec(const char* utf8) : FValue(QString::fromUtf8(utf8)) {}
    TVarRec(QChar value) : FValue(QString(value)) {}
    TVarRec(char16_t value) : FValue(QString(QChar(value))) {}
    // Accepted by no type, as on the platform; without it a bool would
    // quietly print as a number.
    TVarRec(bool value) : FValue(value) {}
    TVarRec(const void* pointer) : FValue(pointer) {}

    const TValue& Value() const { return FValue; }

private:
    TValue FValue;
};

QString Format(const QString& format, std::initializer_list<TVarRec> args);
QString Format(const QString& format, std::initializer_list<TVarRec> args, const TFormatSettings& settings);
