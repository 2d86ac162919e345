#pragma once
// A quotation of as many items as a test asks for, already priced and with
// the supplier's city, filling-in date and signature: the discount sample's
// body and supplier, without lots.

#include "tests/app/QuotationFiles.h"

#include <QStringList>

TFixtureQuotation GeneratedQuotation(int32_t items);

// The code of the generated item n: "G0001" ...
QString GeneratedCode(int32_t item);
// The codes of items 1 to n, in order.
QStringList GeneratedCodes(int32_t items);
