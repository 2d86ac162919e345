/*
 * Checks the tables that CreateQuotationTables builds under a component: their declared fields,
 * the guards against adding or deleting items, and the change log that goes into a saved packet.
 * Two of the tests start from LoadQuotation, which fills the nested supplier and item tables
 * inside one open top row and then merges the log, so that later edits are the only recorded
 * changes. SaveBinary and DescriptorCount turn the state of the tables into a number that can be
 * compared before and after an edit.
 */
#include "app/QuotationData.h"

#include "platform/data/DataPacket.h"
#include "platform/rtl/Streams.h"

#include <QStringList>
#include <gtest/gtest.h>
#include "tests/support/QStringPrint.h"

namespace {

// "NAME type size format alignment" for every field, in order (left-justified
// fields name no alignment).
QStringList Describe(TDataSet* table)
{
    QStringList fields;
    for (TField* field : table->Fields()) {
        QString text = field->GetFieldName() + ' ' + GetEnumName(field->GetDataType());
        // Only string fields show their size, so a wrong size on a field of another type would not
        // be noticed here.
        if (field->GetDataType() == ftString)
            text += ' ' + QString::number(field->GetSize());
        // Display format and currency are read through TFloatField, so for fields of other classes
        // neither appears in the text.
        if (auto* number = dynamic_cast<TFloatField*>(field)) {
            if (!number->GetDisplayFormat().isEmpty())
                text += ' ' + number->GetDisplayFormat();
            if (number->GetCurrency())
                text += QStringLiteral(" currency");
        }
        if (field->GetAlignment() == taCenter)
            text += QStringLiteral(" centred");
        else if (field->GetAlignment() == taRightJustify)
            text += QStringLiteral(" right");
        fields << text;
    }
    return fields;
}

QByteArray SaveBinary(TClientDataSet* table)
{
    TMemoryStream stream;
    table->SaveToStream(stream, dfBinary);
    // This constructor copies the bytes, so the result stays valid after the stream is gone.
    return QByteArray(static_cast<const char*>(stream.Memory()), static_cast<qsizetype>(stream.GetSize()));
}

int DescriptorCount(const QByteArray& packet)
{
    // The count is two bytes, low byte first: 0x33 0x00 gives 51. The casts to unsigned matter
    // because char may be signed, and a byte of 0x80 or more would then turn negative. The packet
    // must have at least 14 bytes.
    return static_cast<uint8_t>(packet[12]) | (static_cast<uint8_t>(packet[13]) << 8);
}

// One quotation read the way the loader stores it: appended, posted, merged.
void LoadQuotation(const TQuotationTables& tables)
{
    // Creating the top table also opens the nested ones, so the supplier and item tables need no
    // call of their own.
    tables.cdsPrincipal->CreateDataSet();
    // The top row stays unposted until its supplier and items are in, so that the nested rows are
    // appended to this row.
    tables.cdsPrincipal->Append();
    tables.cdsPrincipal->FieldByName("TITULO")->SetAsString("Compra de material");
    tables.cdsPrincipal->FieldByName("TIPO_JULGAMENTO")->SetAsString("Menor Preço");
    tables.cdsFornec->Append();
    tables.cdsFornec->FieldByName("CODIF")->SetAsInteger(12);
    tables.cdsFornec->Post();
    for (int item = 1; item <= 3; ++item) {
        // A Tag of 1 lets the Append through. With the Tag back at 0 the same call raises EAbort,
        // so it is set and reset around each row.
        tables.cdsItens->SetTag(1);
        tables.cdsItens->Append();
        tables.cdsItens->FieldByName("ITEMORC")->SetAsInteger(item);
        // The quantities are 2, 4 and 6 for items 1 to 3.
        tables.cdsItensQTD->SetAsFloat(item * 2);
        tables.cdsItens->Post();
        tables.cdsItens->SetTag(0);
    }
    tables.cdsPrincipal->Post();
    // Makes the loaded rows the unchanged base. Without it the rows just appended would count as
    // changes themselves, and the later tests could not tell an answer from the received data.
    tables.cdsPrincipal->MergeChangeLog();
}

}  // namespace

TEST(QuotationData, DeclaresTheTablesWithTheirFieldsInOrder)
{
    TComponent form(nullptr);
    const TQuotationTables tables = CreateQuotationTables(&form);
    EXPECT_EQ(Describe(tables.cdsPrincipal),
              QStringList({"TITULO ftString 400", "CNPJ ftString 18", "NOME ftString 50", "ENDERECO ftString 70",
                           "CONTATO ftString 50", "AGRUPA_VELMIRA ftString 1", "TIPO_JULGAMENTO ftString 30",
                           "DADOSFORNEC ftDataSet", "ITENSVELMIRA ftDataSet"}));
    EXPECT_EQ(Describe(tables.cdsFornec),
              QStringList({"CODIF ftInteger right", "NOME ftString 50", "ENDERECO ftString 70", "COMPL ftString 30",
                           "CEP ftString 10", "CIDADE ftString 50", "UF ftString 2", "INSMF ftString 18",
                           "INEST ftString 20", "BANCO ftString 3", "AGENC ftString 10", "CONTA ftString 15",
                           "TELEF ftString 20", "FAX ftString 20", "CONTATO ftString 50", "EMAIL ftString 100",
                           "SITE ftString 100", "VALIDADE_PROPOSTA ftString 50", "PRAZO_ENTREGA ftString 50",
                           "CODICAO_ENTREGA ftString 50", "PRAZO_PAG ftString 50", "DTPREENCHE ftDate",
                           "HRPREENCHE ftTime", "RESPREENCHE ftString 50", "FATU_MINIMO ftFloat currency right"}));
    EXPECT_EQ(Describe(tables.cdsItens),
              QStringList({"CODIF ftInteger right", "NUMORC ftString 10", "ITEM ftInteger centred",
                           "ITEMORC ftInteger centred", "CADPRO ftString 15 centred", "DESCRICAO ftString 150",
                           "DESCRICAO_DETALHADA ftMemo", "UNIDADE ftString 30",
                           "QTD ftFloat #,0.#####;-#,0.##### right", "VALOR ftFloat #,0.00###;-#,0.00### right",
                           "TOTAL ftFloat #,0.00###;-#,0.00### right", "OBS ftString 255",
                           "VAMED1 ftFloat #,0.00###;-#,0.00### right", "VATOMED1 ftFloat #,0.00###;-#,0.00### right",
                           "PERC ftFloat #,0.##;-#,0.## right", "LOTE ftString 500",
                           "VATOLOTE ftFloat #,0.00###;-#,0.00### right"}));
    // The component is found by name through its owner, so both the name and the ownership are
    // checked.
    EXPECT_EQ(form.FindComponent("cdsItensQTD"), tables.cdsItensQTD);
    EXPECT_EQ(tables.dsItens->GetDataSet(), tables.cdsItens);
    EXPECT_EQ(tables.cdsItens->GetIndexFieldNames(), QStringLiteral("ITEMORC"));
    EXPECT_EQ(tables.cdsPrincipalAux->GetFieldCount(), 0);
    EXPECT_EQ(tables.cdsItensAux->GetFieldCount(), 0);

    tables.cdsPrincipal->CreateDataSet();
    EXPECT_TRUE(tables.cdsFornec->GetActive());
    EXPECT_TRUE(tables.cdsItens->IsEmpty());
    const QByteArray packet = SaveBinary(tables.cdsPrincipal);
    EXPECT_EQ(packet.left(12), QByteArray::fromHex("9619E0BD0100000018000000"));
    // One descriptor for each declared field, nested ones included: 9 in the top table, 25 for the
    // supplier and 17 for the items make 51.
    EXPECT_EQ(DescriptorCount(packet), 51);
}

TEST(QuotationData, ItemsCanBeNeitherAddedNorDeletedByTheUser)
{
    TComponent form(nullptr);
    const TQuotationTables tables = CreateQuotationTables(&form);
    LoadQuotation(tables);
    EXPECT_EQ(tables.cdsItens->GetRecordCount(), 3);
    // LoadQuotation has left the Tag at 0, so all three calls must be refused. The checks after
    // them make sure that no half-made row remains and that the table is still in browse state.
    EXPECT_THROW(tables.cdsItens->Insert(), EAbort);
    EXPECT_THROW(tables.cdsItens->Append(), EAbort);
    EXPECT_THROW(tables.cdsItens->Delete(), EAbort);
    EXPECT_EQ(tables.cdsItens->GetState(), dsBrowse);
    EXPECT_EQ(tables.cdsItens->GetRecordCount(), 3);

    tables.cdsItens->First();
    tables.cdsItens->Edit();
    tables.cdsItensVALOR->SetAsFloat(5);
    // Clearing a price must store 0, not null, and TOTAL must follow it back to 0 although a price
    // of 5 was entered first.
    tables.cdsItensVALOR->Clear();
    tables.cdsItens->Post();
    EXPECT_FALSE(tables.cdsItensVALOR->IsNull());
    EXPECT_DOUBLE_EQ(tables.cdsItensVALOR->GetAsFloat(), 0);
    EXPECT_DOUBLE_EQ(tables.cdsItensTOTAL->GetAsFloat(), 0);
}

TEST(QuotationData, TheReturnFileCarriesTheLinkColumnsOfChangedTables)
{
    TComponent form(nullptr);
    const TQuotationTables tables = CreateQuotationTables(&form);
    LoadQuotation(tables);
    // The merged log leaves nothing to link, so the count equals that of the bare declaration.
    // Each nested table changed below adds one descriptor: 52 after the supplier, 53 after the
    // items.
    EXPECT_EQ(DescriptorCount(SaveBinary(tables.cdsPrincipal)), 51);

    tables.cdsFornec->Edit();
    tables.cdsFornec->FieldByName("DTPREENCHE")->SetAsDateTime(EncodeDate(2017, 4, 4));
    tables.cdsFornec->FieldByName("HRPREENCHE")->SetAsDateTime(EncodeTime(10, 20, 30, 500));
    tables.cdsFornec->Post();
    EXPECT_EQ(DescriptorCount(SaveBinary(tables.cdsPrincipal)), 52);

    tables.cdsItens->Locate("ITEMORC", Variant(int32_t{2}), {});
    tables.cdsItens->Edit();
    tables.cdsItensVALOR->SetAsFloat(7.5);
    tables.cdsItens->Post();
    const QByteArray packet = SaveBinary(tables.cdsPrincipal);
    EXPECT_EQ(DescriptorCount(packet), 53);

    const TPacketTable data = tables.cdsPrincipal->GetData();
    EXPECT_EQ(GetChangeLog(data.Properties),
              (std::vector<TChangeLogEntry>{{1, 1, pckNested}, {1, 2, pckNested}}));
    // Column 8, counted from 0, is ITENSVELMIRA. The loaded items are rows 1 to 3, so the changed
    // version of item 2 is stored as row 4 and refers back to row 2.
    EXPECT_EQ(GetChangeLog(data.Columns[8].TableProperties), (std::vector<TChangeLogEntry>{{4, 2, pckModify}}));
    // The top row has no change of its own; only its nested tables have.
    EXPECT_EQ(data.Rows.at(0).State, 0);

    // Read back straight into the declared tables, the answers are there.
    TBytesStream stream(packet);
    tables.cdsPrincipal->LoadFromStream(stream);
    // The log survives saving and loading: one change for the supplier and one for item 2.
    EXPECT_EQ(tables.cdsPrincipal->GetChangeCount(), 2);
    EXPECT_EQ(tables.cdsFornec->FieldByName("DTPREENCHE")->GetDisplayText(), QStringLiteral("04/04/2017"));
    EXPECT_TRUE(tables.cdsItens->Locate("ITEMORC", Variant(int32_t{2}), {}));
    EXPECT_DOUBLE_EQ(tables.cdsItensVALOR->GetAsFloat(), 7.5);
    // Still three, since the changed version of item 2 takes the place of the old one and is not
    // counted as a further row.
    EXPECT_EQ(tables.cdsItens->GetRecordCount(), 3);
}
