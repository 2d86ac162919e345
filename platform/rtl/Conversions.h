#pragma once
// Integers and floating-point numbers to and from text. Integer text is
// decimal or hexadecimal ("$FF", "0xFF"); floating-point text follows the
// locale's decimal separator and takes no thousands separators. Blanks
// around the number are ignored. Bad text raises EConvertError.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatDecimal.h"
#include "platform/rtl/FormatSettings.h"

#include <QString>

#include <cstdint>

QString IntToStr(int32_t value);
QString IntToStr(int64_t value);
// Upper-case hexadecimal of the value's two's-complement bits, at least `digits` wide.
QString IntToHex(int32_t value, int digits);
QString IntToHex(int64_t value, int digits);

int32_t StrToInt(const QString& text);
int64_t StrToInt64(const QString& text);
int32_t StrToIntDef(const QString& text, int32_t defaultValue);
bool TryStrToInt(const QString& text, int32_t& value);
bool TryStrToInt64(const QString& text, int64_t& value);

Extended StrToFloat(const QString& text, const TFormatSettings& settings = FormatSettings());
Extended StrToFloatDef(const QString& text, Extended defaultValue,
                       const TFormatSettings& settings = FormatSettings());
bool TryStrToFloat(const QString& text, Extended& value, const TFormatSettings& settings = FormatSettings());
// Rounds the text straight to double, so the result is the nearest double.
bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& settings = FormatSettings());

// The error for text that is not a floating-point number (shared with StrToCurr).
EConvertError InvalidFloatError(const QString& text);
