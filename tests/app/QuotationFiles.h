#pragma once
// Quotation files for the form's tests, written with the dataset library
// itself: a top row with its nested supplier and item tables, each table with
// the columns the test chooses (so older or odd files can be made too).

#include "platform/data/DataPacket.h"
#include "platform/data/FieldDefs.h"
#include "platform/rtl/Variant.h"

#include <QString>

#include <optional>
#include <vector>

struct TFixtureColumn {
    QString Name;
    TFieldType Type;
    int32_t Size = 0;
};

// Columns and rows; a row holds one value per column (Unassigned for null).
struct TFixtureTable {
    std::vector<TFixtureColumn> Columns;
    std::vector<std::vector<Variant>> Rows;

    // The value of a column in a row, for changing a standard quotation.
    Variant& At(size_t row, const QString& column);
};

struct TFixtureQuotation {
    TFixtureTable Top;
    // Absent: the file has no such nested table.
    std::optional<TFixtureTable> Fornec;
    std::optional<TFixtureTable> Itens;
};

// A quotation of three items in the judgement type given: the supplier
// table in the older naming (CONDICAO_PAGTO, RESPONSAVEL), and an item
// column the application does not declare (MARCA_SUGERIDA). With lots, items 1 and 2 form lot
// "LOTE 01" (total 40) and item 3 lot "LOTE 02" (total 12).
TFixtureQuotation StandardQuotation(const QString& tipoJulgamento, bool lotes = false);

// The quotation as a data packet in the given form. The further quotations
// follow it as more top rows, each with its own nested rows, in the first
// one's columns.
QByteArray QuotationPacket(const TFixtureQuotation& quotation, TDataPacketFormat format,
                           const std::vector<TFixtureQuotation>& further = {});
void WriteQuotation(const TFixtureQuotation& quotation, const QString& fileName,
                    TDataPacketFormat format = dfBinary);
// A file of the bytes given: a packet made by hand, or no packet at all.
void WriteBytes(const QString& fileName, const QByteArray& bytes);
