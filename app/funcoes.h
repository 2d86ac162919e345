#pragma once
// The project's small utility routines: decimal rounding of prices, numbers
// as the form shows them, the check digits of a CNPJ (the Brazilian
// company tax number) and lists as a message names them.

#include "platform/rtl/FloatDecimal.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// Arredonda of a value other than zero.
Extended ArredondaNaoNulo(Extended Value, uint8_t Digits);

// Value rounded to Digits decimals on its 18-digit decimal form, halves away
// from zero: Arredonda(0.125, 2) = 0.13, Arredonda(2.675, 2) = 2.67 (the
// binary 2.675 lies just below the half).
inline Extended Arredonda(Extended Value, uint8_t Digits)
{
    // Prices are rounded on every change of an item, and most items are
    // loaded unpriced: a zero is answered where it is asked.
    return Value == 0 ? 0 : ArredondaNaoNulo(Value, Digits);
}

// A number as the form shows and the proposal prints it, by the picture:
// with no more significant digits than a double holds (15), so that no digit
// nobody typed shows and screen and paper agree, and in place at any size
// (never in exponent form, never without the picture's currency sign).
QString FormataNumero(const QString& Formato, Extended Valor);

// Whether characters 13 and 14 of Text are the two check digits of
// characters 1 to 12. Text with anything but a digit among its first 14
// characters (or shorter than that) is no valid CNPJ.
bool CNPJValido(const QString& Text);

// The first entries of the list joined by ", ", the rest counted as
// "e mais N": a message that names a list of any length stays a few lines
// high, its buttons on the screen.
QString ListaResumida(const QStringList& Itens, qsizetype Primeiros);
