/*
 * Builds quotation data in memory and writes it out through client datasets. StandardQuotation
 * gives plain tables that a test may alter; QuotationPacket turns their columns into field
 * definitions, creates the top dataset with its nested ones, appends the rows and saves them in
 * the format asked for. WriteQuotation hands those bytes to WriteBytes. The definitions must be
 * complete before the dataset is created, and nested rows go in while their top row is still
 * unposted.
 */
#include "tests/app/QuotationFiles.h"

#include "platform/data/DBClient.h"
#include "platform/data/Fields.h"
#include "platform/rtl/Streams.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

// The name must match exactly, and an unknown one throws EDatabaseError. A row number out of
// range, or a row shorter than the column list, throws std::out_of_range. The reference is into
// Rows, so it does not outlast a change to the vector's size.
Variant& TFixtureTable::At(size_t row, const QString& column)
{
    for (size_t i = 0; i < Columns.size(); ++i)
        if (Columns[i].Name == column)
            return Rows.at(row).at(i);
    throw EDatabaseError(QStringLiteral("TFixtureTable.At: no column ") + column);
}

namespace {

// Serves the top table and the child definitions of a nested one alike. The order of Columns
// becomes the column order of the file.
void AddDefs(TFieldDefs* defs, const TFixtureTable& table)
{
    for (const TFixtureColumn& column : table.Columns)
        defs->Add(column.Name, column.Type, column.Size);
}

void SetRow(TDataSet* dataSet, const TFixtureTable& table, const std::vector<Variant>& row)
{
    // Values are paired with columns by position, then stored by name. An unassigned value is
    // skipped, so the field of a freshly appended row stays null; a row shorter than the column
    // list throws.
    for (size_t i = 0; i < table.Columns.size(); ++i)
        if (!VarIsEmpty(row.at(i)))
            dataSet->FieldByName(table.Columns[i].Name)->SetValue(row[i]);
}

void AppendRows(TDataSet* dataSet, const TFixtureTable& table)
{
    for (const std::vector<Variant>& row : table.Rows) {
        dataSet->Append();
        SetRow(dataSet, table, row);
        dataSet->Post();
    }
}

// The owner frees the dataset. The master must already have been created, because the nested table
// is reached through its field.
TClientDataSet* Nested(TComponent* owner, TDataSet* master, const QString& field)
{
    auto* nested = new TClientDataSet(owner);
    nested->SetDataSetField(dynamic_cast<TDataSetField*>(master->FieldByName(field)));
    return nested;
}

}  // namespace

TFixtureQuotation StandardQuotation(const QString& tipoJulgamento, bool lotes)
{
    TFixtureQuotation q;
    q.Top.Columns = {{"TITULO", ftString, 400},        {"CNPJ", ftString, 18},  {"NOME", ftString, 50},
                     {"ENDERECO", ftString, 70},       {"CONTATO", ftString, 50}, {"AGRUPA_VELMIRA", ftString, 1},
                     {"TIPO_JULGAMENTO", ftString, 30}};
    q.Top.Rows = {{QStringLiteral("Aquisição de material de expediente \"escolar\"\r\npara 2026"),
                   QStringLiteral("12.345.678/0001-95"), QStringLiteral("PREFEITURA MUNICIPAL DE SÃO JOSÉ"),
                   QStringLiteral("RUA DAS FLORES, 100"), QStringLiteral("MARIA SOUZA"), QStringLiteral("S"),
                   tipoJulgamento}};
    q.Fornec = TFixtureTable{{{"CODIF", ftInteger},
                              {"NOME", ftString, 50},
                              {"INSMF", ftString, 18},
                              {"CONDICAO_PAGTO", ftString, 50},
                              {"RESPONSAVEL", ftString, 50},
                              {"FATU_MINIMO", ftFloat}},
                             {{int32_t(15), QStringLiteral("PAPELARIA CENTRAL LTDA"),
                               QStringLiteral("11.222.333/0001-81"), QStringLiteral("30 DIAS"), QStringLiteral("JOÃO PEREIRA"), 150.0}}};
    // The rows pushed below are positional, so a column added, removed or moved here needs the
    // same change there.
    q.Itens = TFixtureTable{{{"CODIF", ftInteger},
                             {"NUMORC", ftString, 10},
                             {"ITEM", ftInteger},
                             {"ITEMORC", ftInteger},
                             {"CADPRO", ftString, 15},
                             {"DESCRICAO", ftString, 150},
                             {"DESCRICAO_DETALHADA", ftMemo},
                             {"UNIDADE", ftString, 30},
                             {"QTD", ftFloat},
                             {"VALOR", ftFloat},
                             {"TOTAL", ftFloat},
                             {"OBS", ftString, 255},
                             {"VAMED1", ftFloat},
                             {"VATOMED1", ftFloat},
                             {"PERC", ftFloat},
                             {"LOTE", ftString, 500},
                             {"VATOLOTE", ftFloat},
                             {"MARCA_SUGERIDA", ftString, 30}},
                            {}};
    // Each lot total is the sum of estimate times quantity: 2 x 10 plus 10 x 2 gives 40 for the
    // first lot, and 3 x 4 gives 12 for the second.
    const struct {
        int32_t Item;
        const char* Descricao;
        double Qtd;
        double Estimado;
        const char* Lote;
        double TotalLote;
    } items[] = {
        // Stored out of ITEMORC order: the form shows them by ITEMORC.
        {2, "CANETA ESFEROGRÁFICA AZUL", 10, 2, "LOTE 01", 40},
        {1, "CADERNO UNIVERSITÁRIO 96 FOLHAS", 2, 10, "LOTE 01", 40},
        {3, "BORRACHA BRANCA", 4, 3, "LOTE 02", 12},
    };
    // ITEM is ten times ITEMORC (20, 10, 30), so a mix-up of the two shows. VALOR, TOTAL, OBS and
    // PERC stay null, as a supplier has yet to fill them in, and without lots so do LOTE and
    // VATOLOTE.
    for (const auto& item : items)
        q.Itens->Rows.push_back({int32_t(15), QStringLiteral("2026/0042"), item.Item * 10, item.Item,
                                 QStringLiteral("PRD%1").arg(item.Item), QString::fromUtf8(item.Descricao),
                                 QStringLiteral("Detalhe do item %1").arg(item.Item), QStringLiteral("UN"),
                                 item.Qtd, Variant(), Variant(), Variant(), item.Estimado, item.Estimado * item.Qtd,
                                 Variant(), lotes ? Variant(QString::fromUtf8(item.Lote)) : Variant(),
                                 lotes ? Variant(item.TotalLote) : Variant(), QStringLiteral("QUALQUER")});
    return q;
}

QByteArray QuotationPacket(const TFixtureQuotation& quotation, TDataPacketFormat format,
                           const std::vector<TFixtureQuotation>& further)
{
    TComponent owner(nullptr);
    auto* top = new TClientDataSet(&owner);
    AddDefs(top->GetFieldDefs(), quotation.Top);
    // A table that is absent gets no column at all, which differs from a nested table without
    // rows.
    if (quotation.Fornec)
        AddDefs(top->GetFieldDefs()->Add(QStringLiteral("DADOSFORNEC"), ftDataSet)->GetChildDefs(), *quotation.Fornec);
    if (quotation.Itens)
        AddDefs(top->GetFieldDefs()->Add(QStringLiteral("ITENSVELMIRA"), ftDataSet)->GetChildDefs(),
                *quotation.Itens);
    top->CreateDataSet();
    TClientDataSet* fornec = quotation.Fornec ? Nested(&owner, top, QStringLiteral("DADOSFORNEC")) : nullptr;
    TClientDataSet* itens = quotation.Itens ? Nested(&owner, top, QStringLiteral("ITENSVELMIRA")) : nullptr;
    for (size_t row = 0; row < quotation.Top.Rows.size(); ++row) {
        // The nested rows are appended between this call and the Post of the top row, which ties
        // them to it.
        top->Append();
        SetRow(top, quotation.Top, quotation.Top.Rows[row]);
        // The nested rows belong to the first quotation row.
        if (row == 0 && fornec)
            AppendRows(fornec, *quotation.Fornec);
        if (row == 0 && itens)
            AppendRows(itens, *quotation.Itens);
        top->Post();
    }
    // Only the first top row of each further quotation is used, and its values are read in the
    // first quotation's column order. Nested rows go by their own column lists, whose names must
    // exist in the first one's tables; if the first has no such table, they are left out.
    for (const TFixtureQuotation& next : further) {
        top->Append();
        SetRow(top, quotation.Top, next.Top.Rows.at(0));
        if (fornec && next.Fornec)
            AppendRows(fornec, *next.Fornec);
        if (itens && next.Itens)
            AppendRows(itens, *next.Itens);
        top->Post();
    }
    // Clears the log of the appends above, so the file holds plain rows and no pending changes.
    top->MergeChangeLog();
    TMemoryStream stream;
    top->SaveToStream(stream, format);
    return QByteArray(static_cast<const char*>(stream.Memory()), static_cast<qsizetype>(stream.GetSize()));
}

void WriteQuotation(const TFixtureQuotation& quotation, const QString& fileName, TDataPacketFormat format)
{
    WriteBytes(fileName, QuotationPacket(quotation, format));
}

void WriteBytes(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    // A failed assertion returns from this function only. The test is marked as failed, but its
    // caller goes on running.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << fileName.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size()) << fileName.toStdString();
}
