/*
 * Builds sample data packets in memory and writes them to disk in two encodings. A flat packet is
 * filled as plain column and row structures and goes straight to the packet writer, while a
 * quotation passes through live client datasets and is saved from them. For a quotation the order
 * is fixed: NewQuotation makes the datasets, FillQuotation adds the rows, SavedPacket serialises
 * them, and the owner returned by the first step has to outlive the other two. Generated values
 * depend on the row number alone, so equal counts give equal rows.
 */
#include "bench/PacketSamples.h"

#include "platform/data/DataPacket.h"
#include "platform/data/Fields.h"
#include "platform/rtl/Streams.h"

#include <QFile>

namespace BenchSamples {

namespace {

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed write returns -1 and an incomplete one a smaller count; comparing with the size
    // turns both into the exception.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("Não foi possível gravar %1").arg(path));
}

}  // namespace

QByteArray SavedPacket(TClientDataSet* top, TDataPacketFormat format)
{
    TMemoryStream stream;
    top->SaveToStream(stream, format);
    // The byte array takes its own copy, since the stream's memory goes away with the stream on
    // return.
    return QByteArray(static_cast<const char*>(stream.Memory()), static_cast<qsizetype>(stream.GetSize()));
}

QByteArray FlatPacket(int rows, TDataPacketFormat format)
{
    TPacketTable table;
    // No date columns: Free Pascal's TBufDataset, which the comparison
    // script runs on the same file, refuses the packet's date texts.
    table.Columns = {PacketColumn(QStringLiteral("CODIGO"), pfkInteger, 4),
                     StringPacketColumn(QStringLiteral("NOME"), pfkString, 40),
                     StringPacketColumn(QStringLiteral("CIDADE"), pfkString, 30),
                     PacketColumn(QStringLiteral("ATIVO"), pfkBoolean, 2),
                     PacketColumn(QStringLiteral("PRECO"), pfkFloat, 8),
                     PacketColumn(QStringLiteral("PESO"), pfkFloat, 8),
                     PacketColumn(QStringLiteral("QTD"), pfkInteger, 4),
                     BlobPacketColumn(QStringLiteral("NOTAS"), QStringLiteral("Text"))};
    // Index 4 is PRECO; a column inserted before it has to move this index too.
    SetPacketProperty(table.Columns[4].Properties, StringPacketProperty(QStringLiteral("SUBTYPE"), QStringLiteral("Money")));
    table.Rows.reserve(static_cast<size_t>(rows));
    for (int i = 1; i <= rows; ++i) {
        TPacketRow row;
        // The values stand in the order of Columns. Row 7 gives city 7, true, 1.75, 1.0 and
        // quantity 7; row 100000 wraps to city 0 and price 0. Quarters are exact in binary while
        // most sevenths are not, so the two float columns differ in how many digits their text
        // needs.
        row.Values = {PacketValue(int64_t{i}),
                      PacketValue(QStringLiteral("Cliente número %1").arg(i)),
                      PacketValue(QStringLiteral("Cidade %1").arg(i % 5000)),
                      PacketValue(i % 3 != 0),
                      PacketValue((i % 100000) / 4.0),
                      PacketValue(i / 7.0),
                      PacketValue(int64_t{i % 97}),
                      PacketValue(QByteArray("Cliente desde o cadastro ") + QByteArray::number(i))};
        table.Rows.push_back(std::move(row));
    }
    return SaveDataPacket(table, format);
}

// The quotation's shape: a top row, a supplier table and an item table.
std::unique_ptr<TComponent> NewQuotation(TClientDataSet*& top, TClientDataSet*& items)
{
    // Both datasets belong to this component, so the pointers handed back through top and items
    // are valid only while the caller keeps the returned owner.
    auto owner = std::make_unique<TComponent>(nullptr);
    top = new TClientDataSet(owner.get());
    TFieldDefs* defs = top->GetFieldDefs();
    defs->Add(QStringLiteral("TITULO"), ftString, 400);
    defs->Add(QStringLiteral("TIPO_JULGAMENTO"), ftString, 30);
    TFieldDefs* supplier = defs->Add(QStringLiteral("DADOSFORNEC"), ftDataSet)->GetChildDefs();
    supplier->Add(QStringLiteral("CODIF"), ftInteger);
    supplier->Add(QStringLiteral("NOME"), ftString, 50);
    supplier->Add(QStringLiteral("DTPREENCHE"), ftDate);
    TFieldDefs* item = defs->Add(QStringLiteral("ITENSVELMIRA"), ftDataSet)->GetChildDefs();
    item->Add(QStringLiteral("ITEMORC"), ftInteger);
    item->Add(QStringLiteral("CADPRO"), ftString, 15);
    item->Add(QStringLiteral("DESCRICAO"), ftString, 150);
    item->Add(QStringLiteral("DESCRICAO_DETALHADA"), ftMemo);
    item->Add(QStringLiteral("UNIDADE"), ftString, 30);
    item->Add(QStringLiteral("QTD"), ftFloat);
    item->Add(QStringLiteral("VALOR"), ftFloat);
    item->Add(QStringLiteral("TOTAL"), ftFloat);
    item->Add(QStringLiteral("LOTE"), ftString, 500);
    // The nested definitions have to be complete by now, because the fields are created from them;
    // the ITENSVELMIRA field that items attaches to exists only after this call.
    top->CreateDataSet();
    items = new TClientDataSet(owner.get());
    items->SetDataSetField(dynamic_cast<TDataSetField*>(top->FieldByName(QStringLiteral("ITENSVELMIRA"))));
    items->SetIndexFieldNames(QStringLiteral("ITEMORC"));
    return owner;
}

void FillQuotation(TClientDataSet* top, TClientDataSet* items, int count)
{
    // The top row stays open while its items are posted, as they are nested in the current top
    // row; it is posted itself after the last item.
    top->Append();
    top->FieldByName(QStringLiteral("TITULO"))->SetAsString(QStringLiteral("Aquisição de material de consumo"));
    TField* itemOrc = items->FieldByName(QStringLiteral("ITEMORC"));
    TField* description = items->FieldByName(QStringLiteral("DESCRICAO"));
    TField* detail = items->FieldByName(QStringLiteral("DESCRICAO_DETALHADA"));
    TField* quantity = items->FieldByName(QStringLiteral("QTD"));
    TField* price = items->FieldByName(QStringLiteral("VALOR"));
    for (int i = 1; i <= count; ++i) {
        items->Append();
        itemOrc->SetAsInteger(i);
        description->SetAsString(QStringLiteral("Item de consumo número %1").arg(i));
        detail->SetAsString(QStringLiteral("Descrição detalhada do item %1,\r\ncom \"aspas\" & marcas.").arg(i));
        // Runs from 1 to 50 and is never zero: item 49 gives 50, item 50 gives 1. The price below
        // moves in eighths, exact in binary, from 0 to 124.875.
        quantity->SetAsFloat(i % 50 + 1);
        price->SetAsFloat((i % 1000) / 8.0);
        items->Post();
    }
    top->Post();
    top->MergeChangeLog();
}

QByteArray QuotationPacket(int items, TDataPacketFormat format)
{
    TClientDataSet* top = nullptr;
    TClientDataSet* table = nullptr;
    // Keeps both datasets alive until the packet is saved; dropping the result would leave top and
    // table dangling.
    const auto owner = NewQuotation(top, table);
    FillQuotation(top, table, items);
    return SavedPacket(top, format);
}

void WritePacketFiles(bool quotation, int rows, const QString& stem)
{
    // The data is built anew for each format. A third format in this list would also get .xml and
    // overwrite the file just written.
    for (TDataPacketFormat format : {dfBinary, dfXMLUTF8}) {
        const QByteArray bytes = quotation ? QuotationPacket(rows, format) : FlatPacket(rows, format);
        WriteFile(stem + (format == dfBinary ? QStringLiteral(".cds") : QStringLiteral(".xml")), bytes);
    }
}

}  // namespace BenchSamples
