#pragma once
// The program's own string table: the Portuguese texts of the reporting
// library, by string-table id (the language number + 43000). Language modules
// are looked up before it (ppResourceManager.h).

#include <QString>

#include <cstdint>
#include <vector>

// The offset between a language number and its string-table id.
constexpr int32_t ppStringTableBase = 43000;

// The text of a string-table id; empty for an id the table does not hold.
QString ppDefaultString(int32_t aIdent);
// Every id the table holds, in ascending order.
std::vector<int32_t> ppDefaultStringIds();
