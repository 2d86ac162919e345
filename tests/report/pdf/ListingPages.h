#pragma once
// The listing the PDF checks and the PDF benchmark share: A4 pages of 32
// items built by hand as draw commands, a bold 8 pt header ("Item",
// "Código", "Descrição", "Unidade", "Qtde", "%", "Valor Unitário", "Valor
// Total") over a rule, per item a line of eight columns, a description line
// and a brand line over a dotted rule, and the footer "Página n".

#include "report/foundation/ppPage.h"

#include <cstdint>
#include <memory>
#include <vector>

std::vector<std::unique_ptr<TppPage>> ListingPages(int32_t aItems);
