/*
 * Builds two sample quotations in memory and finds sample files on disk for the tests. A quotation
 * starts with empty tables whose columns are copied from the application's own data sets, then
 * receives its heading row, its supplier row and its item rows, in that order. Rows are sized by
 * the columns present when they are added, so a column set must be complete, and renamed where
 * needed, before its table gets a row. The supplier code is passed separately to the supplier row
 * and to the items and has to agree.
 */
#include "tests/app/SampleQuotations.h"

#include "app/QuotationData.h"
#include "tests/support/TestOutput.h"

#include <QDir>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

using TValues = std::initializer_list<std::pair<const char*, Variant>>;

// The columns a quotation file carries: the application's own tables'.
std::vector<TFixtureColumn> DeclaredColumns(TDataSet* table)
{
    std::vector<TFixtureColumn> columns;
    // Fields that hold a whole table are left out: a fixture keeps the supplier and the items as
    // tables of their own, beside the heading's plain columns.
    for (TField* field : table->Fields())
        if (field->GetDataType() != ftDataSet)
            columns.push_back({field->GetFieldName(), field->GetDataType(), field->GetSize()});
    return columns;
}

// A quotation with the columns of all three tables and no rows. Fornec and Itens are given their
// tables here, which is what lets the builders below write through *q.Fornec and *q.Itens.
TFixtureQuotation EmptyQuotation()
{
    // The application's tables belong to this local owner and last no longer than the call; only
    // the name, type and size of each column are carried out.
    TComponent owner(nullptr);
    const TQuotationTables tables = CreateQuotationTables(&owner);
    TFixtureQuotation quotation;
    quotation.Top.Columns = DeclaredColumns(tables.cdsPrincipal);
    quotation.Fornec = TFixtureTable{DeclaredColumns(tables.cdsFornec), {}};
    quotation.Itens = TFixtureTable{DeclaredColumns(tables.cdsItens), {}};
    return quotation;
}

// Adds a row with the values given; the other columns are null.
void AddRow(TFixtureTable& table, TValues values)
{
    // The row gets one default Variant for each column, so columns added to the table later would
    // have no cell in it.
    table.Rows.emplace_back(table.Columns.size());
    // Cells are found by column name, not by position, so the values may come in any order. The
    // names are plain ASCII, for which Latin-1 is enough; accented values go through Text instead.
    for (const auto& [column, value] : values)
        table.At(table.Rows.size() - 1, QString::fromLatin1(column)) = value;
}

QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Rounds an amount to two decimals, a half going away from zero. Line totals and lot totals both
// pass through it.
double Cents(double value)
{
    return std::round(value * 100) / 100;
}

// The quotation row: both samples come from the same town hall.
void AddQuotationRow(TFixtureQuotation& quotation, const char* titulo, const char* contato, const char* tipo)
{
    AddRow(quotation.Top, {{"TITULO", Text(titulo)},
                           {"CNPJ", Text("07.251.984/0001-22")},
                           {"NOME", Text("PREFEITURA MUNICIPAL DE VALE DAS ARAUCÁRIAS")},
                           {"ENDERECO", Text("PRAÇA DA MATRIZ, 120 - CENTRO")},
                           {"CONTATO", Text(contato)},
                           {"AGRUPA_VELMIRA", Text("N")},
                           {"TIPO_JULGAMENTO", Text(tipo)}});
}

// One item as the samples list it, before the totals are worked out: AddItems derives VATOMED1 and
// VATOLOTE from Qtd, Estimado and Lote.
struct TSampleItem {
    // The number written to ITEM, which may skip values (12, 15, 21...); ITEMORC is counted
    // separately.
    int32_t Item;
    const char* CadPro;
    const char* Descricao;
    const char* Detalhada;
    const char* Unidade;
    double Qtd;
    double Estimado;
    const char* Lote; // "" without lots
};

// Items numbered from 1 in the quotation, each lot's total the sum of its
// items' estimated totals.
void AddItems(TFixtureQuotation& quotation, const QString& numOrc, int32_t codif,
              std::initializer_list<TSampleItem> items)
{
    int32_t itemOrc = 0;
    for (const TSampleItem& item : items) {
        // The lot total is summed afresh over the whole list for each item, so every row of a lot
        // carries the same figure, wherever the lot's items stand. In the first sample LOTE 01
        // gives 1556.00 + 705.00 + 1176.00 + 2550.00 = 5987.00. Each line is rounded before it is
        // added, which keeps the lot equal to the sum of its VATOMED1 values. QByteArray makes the
        // comparison one of text rather than of pointers.
        double lotTotal = 0;
        for (const TSampleItem& other : items)
            if (QByteArray(other.Lote) == item.Lote)
                lotTotal += Cents(other.Qtd * other.Estimado);
        // Items without a lot match one another on "" in the loop above, but that sum is dropped:
        // LOTE and VATOLOTE are both stored as null, not as an empty text and a zero.
        const bool lot = *item.Lote != '\0';
        // ITEMORC runs from 1 without gaps in list order: in the first sample ITEM 12 becomes 1
        // and ITEM 41 becomes 8. VALOR and TOTAL are not set here, so the rows hold estimates and
        // no offered price.
        AddRow(*quotation.Itens, {{"CODIF", codif},
                                  {"NUMORC", numOrc},
                                  {"ITEM", item.Item},
                                  {"ITEMORC", ++itemOrc},
                                  {"CADPRO", Text(item.CadPro)},
                                  {"DESCRICAO", Text(item.Descricao)},
                                  {"DESCRICAO_DETALHADA", Text(item.Detalhada)},
                                  {"UNIDADE", Text(item.Unidade)},
                                  {"QTD", item.Qtd},
                                  {"VAMED1", item.Estimado},
                                  {"VATOMED1", Cents(item.Qtd * item.Estimado)},
                                  {"LOTE", lot ? Variant(Text(item.Lote)) : Variant()},
                                  {"VATOLOTE", lot ? Variant(Cents(lotTotal)) : Variant()}});
    }
}

} // namespace

// Eight items in two lots of four, judged by discount per lot, with a fully identified supplier.
// The lots total 5987.00 and 7060.75.
TFixtureQuotation SampleDiscountLots()
{
    TFixtureQuotation q = EmptyQuotation();
    AddQuotationRow(
        q,
        "COTAÇÃO DE PREÇOS Nº 018/2026 - PROCESSO ADMINISTRATIVO Nº 112/2026\r\n"
        "Objeto: aquisição de material de limpeza e de higiene para as unidades básicas de saúde do "
        "município, julgada pelo maior desconto por lote sobre o valor estimado.",
        "SETOR DE COMPRAS - ANA PAULA RIBEIRO", "Maior Desconto por Lote");
    // The fields about the answer itself, such as DTPREENCHE and RESPREENCHE, stay null.
    AddRow(*q.Fornec, {{"CODIF", int32_t(1042)},
                       {"NOME", Text("COMERCIAL ARAUCÁRIA HIGIENE LTDA")},
                       {"ENDERECO", Text("AVENIDA DAS INDÚSTRIAS, 1580")},
                       {"COMPL", Text("GALPÃO 3")},
                       {"CEP", Text("89560-000")},
                       {"CIDADE", Text("VALE DAS ARAUCÁRIAS")},
                       {"UF", Text("SC")},
                       {"INSMF", Text("46.812.735/0001-10")},
                       {"INEST", Text("258.114.907")},
                       {"BANCO", Text("001")},
                       {"AGENC", Text("3120-5")},
                       {"CONTA", Text("45871-2")},
                       {"TELEF", Text("(49) 3541-2290")},
                       {"CONTATO", Text("CARLOS EDUARDO MENDES")},
                       {"EMAIL", Text("vendas@araucariahigiene.com.br")},
                       {"SITE", Text("www.araucariahigiene.com.br")}});
    // The code repeats the supplier row's CODIF, and the number repeats the one in the title;
    // nothing checks that they agree.
    AddItems(
        q, Text("018/2026"), 1042,
        {{12, "003.001.0012", "ÁGUA SANITÁRIA 1 L - CAIXA COM 12 FRASCOS",
          "Água sanitária com teor de cloro ativo entre 2,0% e 2,5% p/p.\r\n"
          "Frasco plástico de 1 litro com tampa de rosca; registro na ANVISA.",
          "CX", 40, 38.90, "LOTE 01"},
         {15, "003.001.0015", "DETERGENTE LÍQUIDO NEUTRO 500 ML",
          "Detergente líquido neutro, biodegradável, frasco de 500 ml com bico dosador.", "UN", 300, 2.35,
          "LOTE 01"},
         {21, "003.001.0021", "SABÃO EM PÓ MULTIUSO",
          "Sabão em pó multiuso para limpeza geral, embalagem de 1 kg ou 5 kg; fornecido por quilo.", "KG",
          120, 9.80, "LOTE 01"},
         {27, "003.002.0007", "SACO PARA LIXO 100 L PRETO - PACOTE COM 100",
          "Saco para lixo de 100 litros, cor preta, espessura mínima de 0,06 mm, conforme ABNT NBR 9191.",
          "PCT", 60, 42.50, "LOTE 01"},
         {33, "004.001.0003", "PAPEL HIGIÊNICO FOLHA DUPLA 30 M - PACOTE COM 12 ROLOS",
          "Papel higiênico de folha dupla, branco, picotado, rolos de 30 m x 10 cm.", "PCT", 150, 18.90,
          "LOTE 02"},
         {34, "004.001.0004", "PAPEL TOALHA INTERFOLHADO 2 DOBRAS - CAIXA COM 1.000 FOLHAS",
          "Papel toalha interfolhado de 2 dobras, 100% celulose virgem, folhas de 23 cm x 21 cm.", "CX", 80,
          21.40, "LOTE 02"},
         {40, "004.002.0010", "SABONETE LÍQUIDO ERVA-DOCE - GALÃO 5 L",
          "Sabonete líquido perolado, fragrância erva-doce, pH neutro, galão de 5 litros.", "UN", 25, 31.75,
          "LOTE 02"},
         {41, "004.002.0011", "ÁLCOOL EM GEL 70% - FRASCO 500 G",
          "Álcool etílico em gel a 70% INPM, antisséptico para as mãos.\r\nFrasco de 500 g com válvula pump.",
          "UN", 200, 8.60, "LOTE 02"}});
    return q;
}

// Six items without lots, judged by unit price, with the supplier's columns partly under former
// names. It covers null lots and a supplier known by code alone.
TFixtureQuotation SampleUnitPrice()
{
    TFixtureQuotation q = EmptyQuotation();
    // An older supplier table: five fields under their former names.
    const std::pair<const char*, const char*> former[] = {{"CODICAO_ENTREGA", "CONDICAO_ENTREGA"},
                                                          {"PRAZO_PAG", "CONDICAO_PAGTO"},
                                                          {"DTPREENCHE", "DATA_PREENCHIMENTO"},
                                                          {"HRPREENCHE", "HORA_PREENCHIMENTO"},
                                                          {"RESPREENCHE", "RESPONSAVEL"}};
    // Only the name changes; type, size and position stay. This comes before the supplier row is
    // added, and code that fills these columns afterwards must use the former names. No former
    // name appears among the current ones in the list, so a column cannot be renamed twice.
    for (TFixtureColumn& column : q.Fornec->Columns)
        for (const auto& [name, formerName] : former)
            if (column.Name == QLatin1String(name))
                column.Name = QString::fromLatin1(formerName);
    AddQuotationRow(
        q,
        "COTAÇÃO DE PREÇOS Nº 031/2026\r\n"
        "Objeto: aquisição de gêneros alimentícios não perecíveis para a merenda das escolas da rede "
        "municipal de ensino, julgada pelo menor preço por item.",
        "SECRETARIA DE EDUCAÇÃO - JOSÉ CARLOS LIMA", "Menor Preço por Item");
    // A supplier the body has not registered: the code and nothing else.
    AddRow(*q.Fornec, {{"CODIF", int32_t(-1)}});
    // The items carry the supplier's -1 as well. With "" for each lot, LOTE and VATOLOTE are null,
    // while VATOMED1 is still worked out: 180 x 27.90 = 5022.00 for the first.
    AddItems(
        q, Text("031/2026"), -1,
        {{3, "001.004.0002", "ARROZ BRANCO TIPO 1 - PACOTE 5 KG",
          "Arroz beneficiado, polido, longo fino, tipo 1.\r\nPacote plástico de 5 kg; validade mínima de 6 "
          "meses na entrega.",
          "PCT", 180, 27.90, ""},
         {4, "001.004.0005", "FEIJÃO CARIOCA TIPO 1",
          "Feijão carioca tipo 1, safra nova, grãos inteiros; embalagens de 1 kg.", "KG", 400, 8.45, ""},
         {7, "001.005.0001", "ÓLEO DE SOJA REFINADO 900 ML",
          "Óleo de soja refinado, tipo 1, garrafa PET de 900 ml.", "UN", 240, 7.20, ""},
         {9, "001.006.0003", "LEITE EM PÓ INTEGRAL 400 G",
          "Leite em pó integral instantâneo, lata ou embalagem aluminizada de 400 g.", "UN", 300, 16.80, ""},
         {11, "001.004.0009", "AÇÚCAR CRISTAL - PACOTE 5 KG",
          "Açúcar cristal, sacarose de cana, cor branca, pacote de 5 kg.", "PCT", 90, 21.50, ""},
         {14, "001.007.0012", "BISCOITO DE MAISENA 400 G - CAIXA COM 20 PACOTES",
          "Biscoito doce tipo maisena, pacotes de 400 g com dupla embalagem; caixa com 20 pacotes.", "CX", 30,
          98.00, ""}});
    return q;
}

// The name is appended as it stands, without a check that the file exists; an empty name gives the
// samples folder itself, as CorpusFiles uses it.
QString SamplePath(const QString& name)
{
    return TestOutput::SourcePath(QStringLiteral("samples/")) + name;
}

// Lists the quotation files to run over, by default those in the samples folder and then those in
// the quotations data folder.
QStringList CorpusFiles()
{
    QStringList folders;
    const QString named = qEnvironmentVariable("VELMIRA_QUOTATION_CORPUS");
    // A folder named in the environment replaces both default folders rather than adding to them;
    // a variable set to nothing counts as not set.
    if (named.isEmpty())
        folders << SamplePath(QString()) << TestOutput::DataPath(QStringLiteral("quotations"));
    else
        folders << named;
    QStringList files;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        // Subfolders are not searched, and a folder that does not exist adds no files. Names are
        // sorted without regard to case within each folder, so the order is repeatable, but the
        // folders' lists are joined without sorting the whole.
        for (const QString& name : dir.entryList({QStringLiteral("*.xml"), QStringLiteral("*.cds")}, QDir::Files,
                                                 QDir::Name | QDir::IgnoreCase))
            files << dir.filePath(name);
    }
    return files;
}
