/*
 * Builds the quotation's tables from constant column lists: CreateFields turns each entry into a
 * persistent field, and CreateQuotationTables joins the supplier and item tables to the nested
 * fields of the main one. The order of the steps matters, since a nested table can be linked only
 * after the main table's fields exist. String fields get a check on typed text and the item table
 * gets its row rules, both as handlers that live on after the function returns. The owner passed
 * in owns all the components; the returned structure just points to them.
 */
#include "app/QuotationData.h"

#include "platform/data/DataPacket.h"
#include "platform/rtl/CodePage.h"

#include <QString>

namespace {

enum TColumnKind { ckInteger, ckString, ckFloat, ckMemo, ckDate, ckTime, ckNested };

// One column of a table. Size is used for ckString alone, DisplayFormat and Currency for ckFloat
// alone; in other entries they are fillers to reach a later member.
struct TColumnSpec {
    const char* Name;
    TColumnKind Kind;
    int32_t Size = 0;
    const char* DisplayFormat = "";
    // Only centring is declared: every other field keeps its kind's own
    // alignment (numbers to the right, texts to the left).
    bool Centred = false;
    bool Currency = false;
};

// Two decimals at least and five at most, with thousands grouped: 1234.5 shows two decimals,
// 0.12345 shows all five. The part after the semicolon is for negative numbers.
const char* const Money = "#,0.00###;-#,0.00###";

const TColumnSpec PrincipalColumns[] = {
    {"TITULO", ckString, 400},
    {"CNPJ", ckString, 18},
    {"NOME", ckString, 50},
    {"ENDERECO", ckString, 70},
    {"CONTATO", ckString, 50},
    {"AGRUPA_VELMIRA", ckString, 1},
    {"TIPO_JULGAMENTO", ckString, 30},
    {"DADOSFORNEC", ckNested},
    {"ITENSVELMIRA", ckNested},
};

// FATU_MINIMO leaves its format empty on purpose of display: with no format given, the Currency
// flag decides how the number is shown.
const TColumnSpec FornecColumns[] = {
    {"CODIF", ckInteger},
    {"NOME", ckString, 50},
    {"ENDERECO", ckString, 70},
    {"COMPL", ckString, 30},
    {"CEP", ckString, 10},
    {"CIDADE", ckString, 50},
    {"UF", ckString, 2},
    {"INSMF", ckString, 18},
    {"INEST", ckString, 20},
    {"BANCO", ckString, 3},
    {"AGENC", ckString, 10},
    {"CONTA", ckString, 15},
    {"TELEF", ckString, 20},
    {"FAX", ckString, 20},
    {"CONTATO", ckString, 50},
    {"EMAIL", ckString, 100},
    {"SITE", ckString, 100},
    {"VALIDADE_PROPOSTA", ckString, 50},
    {"PRAZO_ENTREGA", ckString, 50},
    {"CODICAO_ENTREGA", ckString, 50},
    {"PRAZO_PAG", ckString, 50},
    {"DTPREENCHE", ckDate},
    {"HRPREENCHE", ckTime},
    {"RESPREENCHE", ckString, 50},
    {"FATU_MINIMO", ckFloat, 0, "", false, true},
};

const TColumnSpec ItensColumns[] = {
    {"CODIF", ckInteger},
    {"NUMORC", ckString, 10},
    {"ITEM", ckInteger, 0, "", true},
    {"ITEMORC", ckInteger, 0, "", true},
    {"CADPRO", ckString, 15, "", true},
    {"DESCRICAO", ckString, 150},
    {"DESCRICAO_DETALHADA", ckMemo},
    {"UNIDADE", ckString, 30},
    {"QTD", ckFloat, 0, "#,0.#####;-#,0.#####"},
    {"VALOR", ckFloat, 0, Money},
    {"TOTAL", ckFloat, 0, Money},
    {"OBS", ckString, 255},
    {"VAMED1", ckFloat, 0, Money},
    {"VATOMED1", ckFloat, 0, Money},
    {"PERC", ckFloat, 0, "#,0.##;-#,0.##"},
    {"LOTE", ckString, 500},
    {"VATOLOTE", ckFloat, 0, Money},
};

TField* NewField(TComponent* owner, TColumnKind kind)
{
    switch (kind) {
    case ckInteger:
        return new TIntegerField(owner);
    case ckString:
        return new TStringField(owner);
    case ckFloat:
        return new TFloatField(owner);
    case ckMemo:
        return new TMemoField(owner);
    case ckDate:
        return new TDateField(owner);
    case ckTime:
        return new TTimeField(owner);
    case ckNested:
        // Leaves the switch for the return below, which makes the field that holds a nested table.
        break;
    }
    return new TDataSetField(owner);
}

// The return file keeps texts in the single-byte code page: a character it
// lacks is refused where it is typed, with the message the save would give,
// and never reaches the change log, where it would block every later save.
// A text of characters it holds is kept as it writes them: a letter typed
// with a combining accent composed, a variation selector left out.
void RefuseCharactersOutsideTheCodePage(TField* field)
{
    field->OnSetText = [](TField* sender, const QString& text) {
        // Text with a character outside the code page is passed on unchanged, so that the check
        // sees it as typed and raises before the field is touched; the old value then stays.
        const QString kept = LacksWin1252Character(text) ? text : SubstituteWin1252(text);
        CheckSingleByteText(kept, TPacketValueOwner{"coluna", sender->GetFieldName()});
        // Assigning through AsString does not come back to OnSetText, so the handler does not call
        // itself. For the same reason values assigned that way by code do not pass this check.
        sender->SetAsString(kept);
    };
}

// The fields of a table, named as the form names them (table name + field name).
template <size_t N> void CreateFields(TComponent* owner, TClientDataSet* table, const TColumnSpec (&columns)[N])
{
    for (const TColumnSpec& column : columns) {
        TField* field = NewField(owner, column.Kind);
        // The table must already have its name: cdsItens and QTD give cdsItensQTD.
        field->SetName(table->GetName() + QString::fromLatin1(column.Name));
        field->SetFieldName(QString::fromLatin1(column.Name));
        if (column.Kind == ckString) {
            field->SetSize(column.Size);
            RefuseCharactersOutsideTheCodePage(field);
        }
        if (column.Centred)
            field->SetAlignment(taCenter);
        if (auto* number = dynamic_cast<TFloatField*>(field)) {
            number->SetDisplayFormat(QString::fromLatin1(column.DisplayFormat));
            number->SetCurrency(column.Currency);
        }
        // The field joins the table last, once its name, size and format are in place.
        field->SetDataSet(table);
    }
}

TClientDataSet* NewTable(TComponent* owner, const char* name)
{
    auto* table = new TClientDataSet(owner);
    table->SetName(QString::fromLatin1(name));
    return table;
}

TDataSource* NewSource(TComponent* owner, const char* name, TDataSet* table)
{
    auto* source = new TDataSource(owner);
    source->SetName(QString::fromLatin1(name));
    source->SetDataSet(table);
    return source;
}

template <class F> F* FieldOf(TDataSet* table, const char* name)
{
    // A field of another class gives null and not an error, so a kind changed in a column list
    // must also be changed where the field is asked for.
    return dynamic_cast<F*>(table->FieldByName(QString::fromLatin1(name)));
}

// Items come only from the loader, which raises the tag around each append;
// none is ever deleted; a price left empty is stored as zero.
void AttachItemRules(const TQuotationTables& tables)
{
    // Abort raises the silent exception, so the insert is given up without a message to the user.
    tables.cdsItens->BeforeInsert = [](TDataSet* items) {
        if (items->GetTag() != 1)
            Abort();
    };
    tables.cdsItens->BeforeDelete = [](TDataSet*) { Abort(); };
    TFloatField* valor = tables.cdsItensVALOR;
    TFloatField* total = tables.cdsItensTOTAL;
    // The two field pointers are captured by value: the structure they come from is a local of
    // CreateQuotationTables and is gone by the time a row is posted.
    tables.cdsItens->BeforePost = [valor, total](TDataSet*) {
        if (valor->IsNull())
            valor->SetAsFloat(0);
        if (total->IsNull())
            total->SetAsFloat(0);
    };
}

}  // namespace

TQuotationTables CreateQuotationTables(TComponent* owner)
{
    TQuotationTables tables;
    tables.cdsPrincipal = NewTable(owner, "cdsPrincipal");
    tables.dsPrincipal = NewSource(owner, "dsPrincipal", tables.cdsPrincipal);
    CreateFields(owner, tables.cdsPrincipal, PrincipalColumns);
    // Looked up now because the two nested tables below are linked through these fields.
    tables.cdsPrincipalDADOSFORNEC = FieldOf<TDataSetField>(tables.cdsPrincipal, "DADOSFORNEC");
    tables.cdsPrincipalITENSVELMIRA = FieldOf<TDataSetField>(tables.cdsPrincipal, "ITENSVELMIRA");
    tables.cdsPrincipalTIPO_JULGAMENTO = FieldOf<TField>(tables.cdsPrincipal, "TIPO_JULGAMENTO");

    tables.cdsFornec = NewTable(owner, "cdsFornec");
    // Makes this table show the supplier rows nested in the current row of cdsPrincipal.
    tables.cdsFornec->SetDataSetField(tables.cdsPrincipalDADOSFORNEC);
    tables.dsFornec = NewSource(owner, "dsFornec", tables.cdsFornec);
    CreateFields(owner, tables.cdsFornec, FornecColumns);

    tables.cdsItens = NewTable(owner, "cdsItens");
    tables.cdsItens->SetDataSetField(tables.cdsPrincipalITENSVELMIRA);
    // Items start in the order of ITEMORC by field name, with no index definition; a grid that
    // sorts by title reads this as ascending.
    tables.cdsItens->SetIndexFieldNames(QStringLiteral("ITEMORC"));
    tables.dsItens = NewSource(owner, "dsItens", tables.cdsItens);
    CreateFields(owner, tables.cdsItens, ItensColumns);
    tables.cdsItensQTD = FieldOf<TFloatField>(tables.cdsItens, "QTD");
    tables.cdsItensVALOR = FieldOf<TFloatField>(tables.cdsItens, "VALOR");
    tables.cdsItensTOTAL = FieldOf<TFloatField>(tables.cdsItens, "TOTAL");
    tables.cdsItensPERC = FieldOf<TFloatField>(tables.cdsItens, "PERC");
    tables.cdsItensVAMED1 = FieldOf<TFloatField>(tables.cdsItens, "VAMED1");
    AttachItemRules(tables);

    // No CreateFields call for these three: their columns are left to the data they receive.
    tables.cdsPrincipalAux = NewTable(owner, "cdsPrincipalAux");
    tables.cdsFornecAux = NewTable(owner, "cdsFornecAux");
    tables.cdsItensAux = NewTable(owner, "cdsItensAux");
    return tables;
}
