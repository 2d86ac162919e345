#pragma once
// The two sample quotations shipped in samples/, as the data they hold. They
// were written once from these functions; the sample test checks that the
// committed files still load to the same tables.
//
// - cotacao-desconto-lotes.xml: a purchasing body's quotation of cleaning and
//   hygiene supplies judged by the greatest discount, its items in two lots,
//   a registered supplier; XML.
// - cotacao-preco-unitario.cds: a quotation of school-meal groceries judged
//   by the lowest unit price, no lots, an unregistered supplier whose table
//   uses the older field names; binary.

#include "tests/app/QuotationFiles.h"

#include <QStringList>

TFixtureQuotation SampleDiscountLots();
TFixtureQuotation SampleUnitPrice();

// The path of a file of samples/ in the source tree.
QString SamplePath(const QString& name);
// The quotation files of the corpus (VELMIRA_QUOTATION_CORPUS names its
// folder; else the samples and the test data's quotations), by name.
QStringList CorpusFiles();
