#include "tests/app/PrincipalFixture.h"

#include "platform/rtl/CodePage.h"
#include "tests/app/GeneratedQuotation.h"
#include "tests/app/SampleQuotations.h"
#include "tests/support/AddressSpaceCap.h"
#include "tests/support/ResidentPeak.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

const QString MenorPreco = QStringLiteral("Menor Preço por Item");

// A refused file's packet goes with the refusal: the auxiliary table holds
// neither its rows nor its columns.
void ExpectFileLetGo(TFPrincipal* form)
{
    EXPECT_FALSE(form->cdsPrincipalAux->GetActive());
    EXPECT_EQ(form->cdsPrincipalAux->GetFieldDefs()->GetCount(), 0);
}

bool ButtonsEnabled(TFPrincipal* form)
{
    const bool ok = form->BtnOk->GetEnabled();
    EXPECT_EQ(form->BtnCancelar->GetEnabled(), ok);
    EXPECT_EQ(form->BtnImprimir->GetEnabled(), ok);
    return ok;
}

// A binary packet of one single-byte text column of that name and `rows`
// rows of one character, written byte by byte: four bytes a row.
QByteArray OneByteRows(uint32_t rows, const QByteArray& column)
{
    // Magic, version 1.0, descriptors at 24, one column, the row count, no flags.
    QByteArray packet = QByteArray::fromHex("9619E0BD01000000180000000100") +
                        QByteArray::fromHex("00000000000000000000");
    for (int byte = 0; byte < 4; ++byte)
        packet[14 + byte] = static_cast<char>((rows >> (8 * byte)) & 0xFF);
    // The column, single-byte string with a one-byte length prefix, no
    // attributes or properties; then no table properties.
    packet += static_cast<char>(column.size()) + column + QByteArray::fromHex("01004900000000000000");
    packet.reserve(packet.size() + qsizetype{4} * rows);
    for (uint32_t row = 0; row < rows; ++row)
        packet += QByteArray::fromRawData("\0\0\1x", 4);
    return packet;
}

// A packet without columns whose one table property is a list of `count`
// one-byte integers: as many bytes as elements.
QByteArray OneByteList(uint32_t count)
{
    // Magic, version 1.0, descriptors at 24, no columns or rows, no flags;
    // one table property, LISTA, an array of i1, and its count.
    QByteArray packet = QByteArray::fromHex("9619E0BD0100000018000000000000000000000000000000") +
                        QByteArray::fromHex("0100") + "\x05LISTA" + QByteArray::fromHex("01008100");
    for (int byte = 0; byte < 4; ++byte)
        packet += static_cast<char>((count >> (8 * byte)) & 0xFF);
    return packet + QByteArray(count, '\1');
}

// A packet of one row whose one column is an array of 240 integer members,
// holding `count` elements of them all null, written byte by byte: 60
// bytes an element in the binary form, seven in XML, each a row of 240
// values in memory.
QByteArray NullElements(uint32_t count, bool xml)
{
    constexpr int members = 240;
    if (xml) {
        QByteArray packet = "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<DATAPACKET Version=\"2.0\"><METADATA>"
                            "<FIELDS><FIELD attrname=\"A\" fieldtype=\"array\"><FIELDS>";
        for (int member = 1; member <= members; ++member)
            packet += "<FIELD attrname=\"C" + QByteArray::number(member) + "\" fieldtype=\"i4\"/>";
        return packet + "</FIELDS></FIELD></FIELDS><PARAMS/></METADATA><ROWDATA><ROW><A>" +
               QByteArray("<ROWA/>").repeated(count) + "</A></ROW></ROWDATA></DATAPACKET>";
    }
    // Magic, version 1.0, descriptors at 24, 241 descriptors, one row, no
    // flags; the array column A (kind 13) over its 240 i4 members X, no
    // properties; no table properties.
    QByteArray packet = QByteArray::fromHex("9619E0BD" "0100" "0000" "18000000" "F100" "01000000" "00000000" "0000");
    packet += "\x01" "A" + QByteArray::fromHex("F0000D00" "0000" "0000");
    packet += (QByteArray("\x01" "X") + QByteArray::fromHex("04000100" "0000" "0000")).repeated(members);
    packet += QByteArray(2, '\0');
    // The row: its state, its one column's status (a value), the count.
    packet += QByteArray(2, '\0');
    for (int byte = 0; byte < 4; ++byte)
        packet += static_cast<char>((count >> (8 * byte)) & 0xFF);
    return packet + QByteArray(members / 4, '\x55').repeated(count);
}

QString Repeated(const char* text, qsizetype length)
{
    return QString::fromLatin1(text).repeated(length + 1).left(length);
}

QString LongValueRefusal(const QString& path, const char* shown, qsizetype length, int32_t width)
{
    return QStringLiteral("O arquivo %1 não foi carregado: o valor de %2 tem %3 caracteres, mais que os %4 do campo.")
        .arg(path, QString::fromLatin1(shown))
        .arg(length)
        .arg(width);
}

}  // namespace

TEST_F(PrincipalTest, LoadsTheQuotationByFieldNameWithTheOlderSupplierNames)
{
    EXPECT_FALSE(ButtonsEnabled(Form));
    const QString path = WriteAndLoad(StandardQuotation(MenorPreco), QStringLiteral("c123.xml"));
    EXPECT_EQ(NewRequests().size(), 1u);  // the open dialog only
    EXPECT_EQ(Form->EditCaminho->GetText(), path);
    EXPECT_TRUE(ButtonsEnabled(Form));

    EXPECT_EQ(Value(Form->cdsPrincipal, "TITULO"),
              QStringLiteral("Aquisição de material de expediente \"escolar\"\r\npara 2026"));
    EXPECT_EQ(Value(Form->cdsPrincipal, "AGRUPA_VELMIRA"), QStringLiteral("S"));
    // CONDICAO_PAGTO and RESPONSAVEL arrive under their present names.
    ASSERT_EQ(Form->cdsFornec->GetRecordCount(), 1);
    EXPECT_EQ(Value(Form->cdsFornec, "PRAZO_PAG"), QStringLiteral("30 DIAS"));
    EXPECT_EQ(Value(Form->cdsFornec, "RESPREENCHE"), QStringLiteral("JOÃO PEREIRA"));
    EXPECT_EQ(Value(Form->cdsFornec, "INSMF"), QStringLiteral("11.222.333/0001-81"));
    // The items in ITEMORC order, the undeclared column gone, the loaded state the base.
    EXPECT_EQ(Form->cdsItens->GetRecordCount(), 3);
    QStringList order;
    for (Form->cdsItens->First(); !Form->cdsItens->GetEOF(); Form->cdsItens->Next())
        order << Value(Form->cdsItens, "ITEMORC") + u' ' + Value(Form->cdsItens, "DESCRICAO_DETALHADA");
    EXPECT_EQ(order, QStringList({"1 Detalhe do item 1", "2 Detalhe do item 2", "3 Detalhe do item 3"}));
    EXPECT_EQ(Form->cdsItens->FindField(QStringLiteral("MARCA_SUGERIDA")), nullptr);
    EXPECT_EQ(Form->cdsPrincipal->GetChangeCount(), 0);
    EXPECT_EQ(Form->LbTotal->GetCaption(), QStringLiteral("R$ 0,00"));
    EXPECT_EQ(Form->pnLote->GetHeight(), 0);

    // The same file again gives the same tables.
    const QStringList first = TableContents();
    Load(path);
    EXPECT_EQ(TableContents(), first);
    EXPECT_EQ(Form->cdsPrincipal->GetChangeCount(), 0);

    // Older names are compared exactly: a lower-case "condicao_pagto" is no
    // field of the supplier table and is dropped.
    TFixtureQuotation lower = StandardQuotation(MenorPreco);
    lower.Fornec->Columns[3].Name = QStringLiteral("condicao_pagto");
    WriteAndLoad(lower, QStringLiteral("c124.xml"));
    EXPECT_TRUE(Form->cdsFornec->FieldByName(QStringLiteral("PRAZO_PAG"))->IsNull());
    EXPECT_EQ(Value(Form->cdsFornec, "RESPREENCHE"), QStringLiteral("JOÃO PEREIRA"));
}

// A file carrying an older name and its present one: the later column wins.
TEST_F(PrincipalTest, AnOlderSupplierNameAndItsPresentOneGiveTheLaterValue)
{
    for (const bool presentLast : {true, false}) {
        SCOPED_TRACE(presentLast ? "PRAZO_PAG last" : "PRAZO_PAG first");
        TFixtureQuotation quotation = StandardQuotation(MenorPreco);  // CONDICAO_PAGTO "30 DIAS"
        auto& columns = quotation.Fornec->Columns;
        auto& row = quotation.Fornec->Rows[0];
        const ptrdiff_t at = presentLast ? static_cast<ptrdiff_t>(columns.size()) : 0;
        columns.insert(columns.begin() + at, {QStringLiteral("PRAZO_PAG"), ftString, 50});
        row.insert(row.begin() + at, QStringLiteral("45 DIAS"));
        WriteAndLoad(quotation, QStringLiteral("c123.xml"));
        EXPECT_EQ(Value(Form->cdsFornec, "PRAZO_PAG"), presentLast ? QStringLiteral("45 DIAS") : QStringLiteral("30 DIAS"));
    }
}

TEST_F(PrincipalTest, TheXmlAndTheBinaryFormGiveTheSameTables)
{
    TFixtureQuotation quotation = StandardQuotation(QStringLiteral("Maior Desconto"), true);
    quotation.Itens->At(0, "PERC") = 12.5;
    quotation.Itens->At(2, "VALOR") = 2.75;
    WriteAndLoad(quotation, QStringLiteral("c123.xml"), dfXML);
    ASSERT_TRUE(Bytes(QStringLiteral("c123.xml")).startsWith("<?xml"));
    const QStringList fromXml = TableContents();
    WriteAndLoad(quotation, QStringLiteral("c123.dat"), dfBinary);
    EXPECT_EQ(TableContents(), fromXml);
    EXPECT_EQ(Form->pnLote->GetHeight(), 40);
}

TEST_F(PrincipalTest, AMissingGroupingFlagStaysEmpty)
{
    TFixtureQuotation quotation = StandardQuotation(MenorPreco);
    quotation.Top.Columns.erase(quotation.Top.Columns.begin() + 5);
    quotation.Top.Rows[0].erase(quotation.Top.Rows[0].begin() + 5);
    WriteAndLoad(quotation, QStringLiteral("c123.xml"));
    EXPECT_TRUE(Form->cdsPrincipal->FieldByName(QStringLiteral("AGRUPA_VELMIRA"))->IsNull());
    EXPECT_EQ(Value(Form->cdsPrincipal, "NOME"), QStringLiteral("PREFEITURA MUNICIPAL DE SÃO JOSÉ"));
}

TEST_F(PrincipalTest, TheJudgementTypeSwitchesTheGridColumnsAndThePercentageRule)
{
    struct Case {
        const char* Tipo;  // nullptr: no judgement type in the file
        bool Percentual;
        const char* PercTitle;
        double Valor;  // of item 1 (VAMED1 10) after typing 15 %
    };
    const Case cases[] = {
        {"Menor Preço por Item", false, "", 0},
        {"Maior Desconto sobre a Tabela", true, "% Desconto", 8.5},
        {"Menor Acrescimo sobre a Tabela", true, "% Acréscimo", 11.5},
        // The tests look for the exact letters.
        {"MAIOR DESCONTO", false, "", 0},
        {nullptr, false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Tipo ? c.Tipo : "null");
        TFixtureQuotation quotation = StandardQuotation(QString::fromUtf8(c.Tipo));
        if (!c.Tipo)
            quotation.Top.Rows[0].back() = Variant();
        WriteAndLoad(quotation, QStringLiteral("c123.xml"));
        EXPECT_EQ(Form->cdsPrincipal->FieldByName(QStringLiteral("TIPO_JULGAMENTO"))->IsNull(), !c.Tipo);
        TDBGridColumns* columns = Form->GridEmpenho->GetColumns();
        ASSERT_EQ(columns->GetCount(), 11);
        for (int32_t i : {5, 6, 7})
            EXPECT_EQ(columns->GetItems(i)->GetVisible(), c.Percentual) << i;
        if (c.Percentual) {
            EXPECT_EQ(columns->GetItems(7)->GetTitle()->GetCaption(), QString::fromUtf8(c.PercTitle));
        }
        TColumn* valor = columns->GetItems(8);
        EXPECT_EQ(valor->GetReadOnly(), c.Percentual);
        EXPECT_EQ(valor->GetColor(), c.Percentual ? clWindow : TColor(0xC0DCC0));

        EditItem(1);
        Form->cdsItensPERC->SetAsFloat(15);
        EXPECT_EQ(Form->cdsItensVALOR->GetAsFloat(), c.Valor);
        Form->cdsItens->Post();
    }
}

TEST_F(PrincipalTest, AQuotationWithoutRowsLoadsEmpty)
{
    TFixtureQuotation empty = StandardQuotation(MenorPreco);
    empty.Top.Rows.clear();
    WriteAndLoad(empty, QStringLiteral("vazio.xml"));
    EXPECT_TRUE(Form->cdsPrincipal->IsEmpty());
    EXPECT_TRUE(Form->cdsFornec->IsEmpty());
    EXPECT_TRUE(Form->cdsItens->IsEmpty());
    EXPECT_FALSE(ButtonsEnabled(Form));
    EXPECT_EQ(Form->LbTotal->GetCaption(), QStringLiteral("R$ 0,00"));
}

// A quotation without rows opened after one with a row: nothing of the
// one before stays usable. Confirmar, Cancelar and Imprimir are off, the
// answers take no typing, and Confirmar, were it reached, writes nothing
// and keeps the received file.
TEST_F(PrincipalTest, AQuotationWithoutRowsAfterAnotherHasNothingToConfirmOrType)
{
    WriteAndLoad(StandardQuotation(MenorPreco), QStringLiteral("c123.xml"));
    ASSERT_TRUE(ButtonsEnabled(Form));
    TFixtureQuotation empty = StandardQuotation(MenorPreco);
    empty.Top.Rows.clear();
    WriteAndLoad(empty, QStringLiteral("vazio.xml"));
    EXPECT_FALSE(ButtonsEnabled(Form));
    NewRequests();
    Focus(Form->EditValidade);
    UiTest::TypeText(QStringLiteral("60 dias"));
    Focus(Form->EditPrazoEntrega);
    EXPECT_TRUE(Form->EditValidade->GetText().isEmpty());
    EXPECT_TRUE(Form->cdsFornec->IsEmpty());
    EXPECT_FALSE(Form->AlteracoesPendentes());
    Form->BtnOkClick(Form);
    EXPECT_TRUE(NewRequests().empty());
    const QStringList files = QDir(Folder).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, QStringList({"c123.xml", "vazio.xml"}));
    EXPECT_EQ(Form->EditCaminho->GetText(), PathOf(QStringLiteral("vazio.xml")));
}

// A body's quotation holding characters the return file's code page lacks
// ("≥" in an item's description and detailed description, an emoji in the
// supplier's name) loads: each shows as "?", one message names the fields
// changed, and the answer is saved.
TEST_F(PrincipalTest, CharactersOutsideTheCodePageLoadAsItsSubstitute)
{
    TFixtureQuotation quotation = StandardQuotation(MenorPreco);
    quotation.Itens->At(1, "DESCRICAO") = QStringLiteral("ALCOOL PUREZA @@ 70%");
    quotation.Itens->At(1, "DESCRICAO_DETALHADA") = QStringLiteral("Pureza @@ 70%, frasco de 1 litro");
    quotation.Fornec->At(0, "NOME") = QStringLiteral("PAPELARIA ## LTDA");
    for (const TDataPacketFormat format : {dfXML, dfXMLUTF8}) {
        SCOPED_TRACE(format);
        QByteArray packet = QuotationPacket(quotation, format);
        packet.replace("@@", "&#8805;").replace("##", "&#128578;");
        QFile file(PathOf(QStringLiteral("c123.xml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(packet);
        file.close();
        NewRequests();
        Load(PathOf(QStringLiteral("c123.xml")), {IDOK});
        const std::vector<TDialogRequest> asked = NewRequests();
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[1].Text, QStringLiteral("Caracteres que não existem na página de código Windows-1252 são "
                                                "mostrados como \"?\" em: NOME (fornecedor), DESCRICAO (item 1), "
                                                "DESCRICAO_DETALHADA (item 1)."));
        EXPECT_EQ(asked[1].Flags, MB_OK | MB_ICONINFORMATION);
        EXPECT_TRUE(ButtonsEnabled(Form));
        EXPECT_EQ(Value(Form->cdsFornec, "NOME"), QStringLiteral("PAPELARIA ? LTDA"));
        ASSERT_TRUE(Form->cdsItens->Locate(QStringLiteral("ITEMORC"), Variant(1), TLocateOptions()));
        EXPECT_EQ(Value(Form->cdsItens, "DESCRICAO"), QStringLiteral("ALCOOL PUREZA ? 70%"));
        EXPECT_EQ(Value(Form->cdsItens, "DESCRICAO_DETALHADA"), QStringLiteral("Pureza ? 70%, frasco de 1 litro"));
        // Shown as loaded: nothing of it is an answer.
        EXPECT_FALSE(Form->AlteracoesPendentes());
        EXPECT_EQ(Form->cdsPrincipal->GetChangeCount(), 0);
    }
    App.Dialogs().Answer(IDOK);
    UiTest::Click(Form->BtnOk);
    const std::vector<TDialogRequest> asked = NewRequests();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().Text, QStringLiteral("Arquivo salvo com sucesso!"));
    EXPECT_TRUE(QFile::exists(PathOf(QStringLiteral("RET_C123.XML"))));
}

// The notice of what loading changed names the first fields and lots and
// counts the rest: whatever the quotation holds, the box, laid out as the
// platform lays out a message box, fits the screen with its OK.
TEST_F(PrincipalTest, TheNoticeOfSubstitutesFitsTheScreenWhateverTheQuotationHolds)
{
    struct Case {
        const char* Name;
        int32_t Items;
        // Item n's DESCRICAO or, in lots of two, its LOTE takes a character
        // the page lacks ("{" marks it); a lot's name runs to the field's width.
        bool Lots;
        const char* Fields;
        const char* Numbered;
    };
    const QString lot = QStringLiteral("LOTE %1 { ") + Repeated("POTENCIA NOMINAL ", 480);
    const Case cases[] = {
        {"3,000 descriptions", 3000, false,
         "DESCRICAO (item 1), DESCRICAO (item 2), DESCRICAO (item 3), DESCRICAO (item 4), DESCRICAO (item 5), "
         "DESCRICAO (item 6), DESCRICAO (item 7), DESCRICAO (item 8), DESCRICAO (item 9), DESCRICAO (item 10) e mais "
         "2990",
         nullptr},
        {"40 lots of 500 characters in pairs", 40, true,
         "LOTE (item 1), LOTE (item 2), LOTE (item 3), LOTE (item 4), LOTE (item 5), LOTE (item 6), LOTE (item 7), "
         "LOTE (item 8), LOTE (item 9), LOTE (item 10) e mais 30",
         "e mais 37"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TFixtureQuotation quotation = GeneratedQuotation(c.Items);
        for (int32_t n = 1; n <= c.Items; ++n) {
            const auto row = static_cast<size_t>(n - 1);
            if (!c.Lots) {
                quotation.Itens->At(row, "DESCRICAO") = QStringLiteral("PRODUTO { %1").arg(n);
                continue;
            }
            quotation.Itens->At(row, "LOTE") = lot.arg((n + 1) / 2).replace(u'{', n % 2 ? u'{' : u'}').left(500);
            quotation.Itens->At(row, "VATOLOTE") = 100.0;
        }
        QByteArray packet = QuotationPacket(quotation, dfXML);
        packet.replace("{", "&#8804;").replace("}", "&#8805;");
        WriteBytes(PathOf(QStringLiteral("c123.xml")), packet);
        NewRequests();
        Load(PathOf(QStringLiteral("c123.xml")), {IDOK});
        const std::vector<TDialogRequest> asked = NewRequests();
        ASSERT_EQ(asked.size(), 2u) << Texts(asked);
        const QString notice = asked[1].Text;
        EXPECT_TRUE(notice.startsWith(QStringLiteral("Caracteres que não existem na página de código Windows-1252 "
                                                     "são mostrados como \"?\" em: %1.")
                                          .arg(QString::fromLatin1(c.Fields))))
            << notice.left(2000).toStdString();
        if (c.Numbered) {
            EXPECT_TRUE(notice.endsWith(QString::fromLatin1(c.Numbered) + u'.')) << notice.right(200).toStdString();
        }
        QMessageBox box(QMessageBox::Information, asked[1].Caption, notice, QMessageBox::Ok);
        box.show();
        const QRect screen = box.screen()->availableGeometry();
        EXPECT_LE(box.frameGeometry().height(), screen.height());
        EXPECT_LE(box.frameGeometry().width(), screen.width());
        box.hide();
    }
}

TEST_F(PrincipalTest, AMissingFileOrACancelledDialogChangesNothing)
{
    const QString path = WriteAndLoad(StandardQuotation(MenorPreco), QStringLiteral("c123.xml"));
    const QStringList loaded = TableContents();
    NewRequests();

    App.Dialogs().AnswerCancel();
    UiTest::Click(Form->BtnCarregar);
    EXPECT_EQ(Form->EditCaminho->GetText(), path);
    // The dialog opens in the folder of the file shown.
    std::vector<TDialogRequest> asked = NewRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Kind, dkOpenFile);
    EXPECT_EQ(asked[0].InitialDir, Folder + u'/');

    Load(PathOf(QStringLiteral("nao_existe.xml")), {IDOK});
    asked = NewRequests();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].Text, QStringLiteral("Arquivo não encontrado. Favor verificar!!!"));
    EXPECT_EQ(asked[1].Flags, MB_OK | MB_ICONINFORMATION);
    // The quotation shown keeps its own name: confirming it answers it, and
    // nothing is written for the missing one.
    EXPECT_EQ(Form->EditCaminho->GetText(), path);
    EXPECT_EQ(TableContents(), loaded);
    EXPECT_TRUE(ButtonsEnabled(Form));
    App.Dialogs().Answer(IDOK);
    UiTest::Click(Form->BtnOk);
    EXPECT_TRUE(QFile::exists(PathOf(QStringLiteral("RET_C123.XML"))));
    EXPECT_FALSE(QFile::exists(PathOf(QStringLiteral("RET_NAO_EXISTE.XML"))));
}

TEST_F(PrincipalTest, AnUnreadableFileShowsTheErrorAndDisablesTheButtons)
{
    WriteAndLoad(StandardQuotation(MenorPreco), QStringLiteral("c123.xml"));
    ASSERT_TRUE(ButtonsEnabled(Form));
    NewRequests();
    // A packet whose quantity is no number fails while being copied.
    TFixtureQuotation wrongKind = StandardQuotation(MenorPreco);
    wrongKind.Itens->Columns[8].Type = ftString;
    wrongKind.Itens->Columns[8].Size = 10;
    wrongKind.Itens->At(1, "QTD") = QStringLiteral("muitos");
    for (const QByteArray& content : {QByteArray("isto não é um pacote"), QByteArray(),
                                      QuotationPacket(wrongKind, dfBinary)}) {
        SCOPED_TRACE(content.left(20).toStdString());
        QFile file(PathOf(QStringLiteral("ruim.xml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        Load(PathOf(QStringLiteral("ruim.xml")), {IDOK});
        const std::vector<TDialogRequest> asked = NewRequests();
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[1].Kind, dkMessageBox);
        EXPECT_EQ(asked[1].Flags, MB_OK | MB_ICONERROR);
        EXPECT_FALSE(asked[1].Text.isEmpty());
        EXPECT_EQ(Form->EditCaminho->GetText(), PathOf(QStringLiteral("ruim.xml")));
        EXPECT_TRUE(Form->cdsPrincipal->IsEmpty());
        ExpectFileLetGo(Form);
        EXPECT_TRUE(Form->cdsItens->IsEmpty());
        EXPECT_TRUE(Form->cdsFornec->IsEmpty());
        EXPECT_EQ(Form->cdsPrincipal->GetState(), dsBrowse);
        // Confirming now would write an empty answer: the buttons are off.
        EXPECT_FALSE(ButtonsEnabled(Form));
        // And the grid admits no new item.
        EXPECT_EQ(Form->cdsItens->GetTag(), 0);
    }
}

// A failed load over a quotation already priced: the form shows what an
// empty one shows, not the totals, columns and lots of the one before.
TEST_F(PrincipalTest, AFailedLoadOverAPricedQuotationLeavesTheEmptyForm)
{
    WriteAndLoad(StandardQuotation(QStringLiteral("Maior Desconto"), true), QStringLiteral("c123.xml"));
    EditItem(1);
    Form->cdsItensPERC->SetAsFloat(10);  // VAMED1 10: VALOR 9, QTD 2
    Form->cdsItens->Post();
    // Confirming shows the total, then stops at the unbalanced lot.
    App.Dialogs().Answer(IDNO);
    App.Dialogs().Answer(IDOK);
    UiTest::Click(Form->BtnOk);
    ASSERT_NE(Form->LbTotal->GetCaption(), QStringLiteral("R$ 0,00"));
    ASSERT_EQ(Form->pnLote->GetHeight(), 40);
    TDBGridColumns* columns = Form->GridEmpenho->GetColumns();
    ASSERT_TRUE(columns->GetItems(7)->GetVisible());
    NewRequests();

    QFile file(PathOf(QStringLiteral("ruim.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA>");
    file.close();
    Load(PathOf(QStringLiteral("ruim.xml")), {IDOK});
    // The unsaved price given up, the open dialog, the error.
    ASSERT_EQ(NewRequests().size(), 3u);
    EXPECT_EQ(Form->LbTotal->GetCaption(), QStringLiteral("R$ 0,00"));
    EXPECT_EQ(Form->pnLote->GetHeight(), 0);
    for (int32_t i : {5, 6, 7})
        EXPECT_FALSE(columns->GetItems(i)->GetVisible()) << i;
    EXPECT_FALSE(columns->GetItems(8)->GetReadOnly());
    EXPECT_EQ(columns->GetItems(8)->GetColor(), TColor(0xC0DCC0));
    EXPECT_FALSE(ButtonsEnabled(Form));
    UiTest::ShowForm(Form);
    UiTest::SaveScreenshot(Form, QStringLiteral("principal-failed-load"));
}

// A title with tabs shows in its memo with the tabs expanded to the memo's
// stops, not as boxes.
TEST_F(PrincipalTest, ATitleWithTabsShowsExpandedInItsMemo)
{
    TFixtureQuotation quotation = StandardQuotation(MenorPreco);
    quotation.Top.At(0, "TITULO") = QStringLiteral("Item\tDescrição\tQtd\r\n1\tPapel A4\t10\r\n12\tCaneta\t200");
    WriteAndLoad(quotation, QStringLiteral("c123.xml"));
    EXPECT_EQ(Form->DBMemoTitulo->GetLines()->GetStrings(0), QStringLiteral("Item\tDescrição\tQtd"));
    UiTest::SaveScreenshot(Form, QStringLiteral("title-with-tabs"));
}

// A file that is no quotation is refused at loading, naming the file and
// what it lacks, also after a quotation was shown: nothing of either stays,
// Confirmar is off, and were it reached nothing is written or deleted. A
// quotation is known by its item table ITENSVELMIRA keyed by ITEMORC, not by
// a column name it shares with other packets; each look-alike comes in both
// packet forms.
TEST_F(PrincipalTest, APacketThatIsNoQuotationIsRefusedAndNothingIsWrittenOrDeleted)
{
    TFixtureQuotation clientes;
    clientes.Top.Columns = {{"NOME", ftString, 40}, {"SALDO", ftFloat}};
    clientes.Top.Rows = {{QStringLiteral("ACME"), 10.5}, {QStringLiteral("XYZ"), 2.0}};
    TFixtureQuotation fornecedores;
    fornecedores.Top.Columns = {
        {"CNPJ", ftString, 18}, {"NOME", ftString, 50}, {"ENDERECO", ftString, 70}, {"CIDADE", ftString, 50}};
    fornecedores.Top.Rows = {{QStringLiteral("11.222.333/0001-81"), QStringLiteral("PAPELARIA"),
                              QStringLiteral("RUA A, 1"), QStringLiteral("SÃO JOSÉ")}};
    // A quotation's top row, its supplier table, but no items.
    TFixtureQuotation semItens = StandardQuotation(MenorPreco);
    semItens.Itens.reset();
    TFixtureQuotation plana = semItens;
    plana.Fornec.reset();
    // The item table without its key.
    TFixtureQuotation semChave = StandardQuotation(MenorPreco);
    TFixtureTable& itens = *semChave.Itens;
    const auto chave = std::find_if(itens.Columns.begin(), itens.Columns.end(),
                                    [](const TFixtureColumn& c) { return c.Name == QLatin1String("ITEMORC"); });
    const auto posicao = chave - itens.Columns.begin();
    itens.Columns.erase(chave);
    for (std::vector<Variant>& row : itens.Rows)
        row.erase(row.begin() + posicao);
    // The names as columns of the top table, not as its item table.
    TFixtureQuotation nomesSoltos;
    nomesSoltos.Top.Columns = {{"ITENSVELMIRA", ftString, 20}, {"ITEMORC", ftInteger}};
    nomesSoltos.Top.Rows = {{QStringLiteral("1"), int32_t(1)}};

    const QString semTabela = QStringLiteral("não tem a tabela de itens (ITENSVELMIRA)");
    const QString semColuna = QStringLiteral("sua tabela de itens (ITENSVELMIRA) não tem a coluna ITEMORC");
    struct Case {
        QString Name;
        QByteArray Packet;
        QString Lacks;  // empty: the whole message is Said
        QString Said = QString();
    };
    std::vector<Case> cases;
    const std::pair<const char*, TFixtureQuotation*> lookAlikes[] = {
        {"clientes", &clientes}, {"fornecedores", &fornecedores}, {"sem-itens", &semItens},
        {"plana", &plana},       {"sem-chave", &semChave},        {"nomes-soltos", &nomesSoltos}};
    for (const auto& [name, quotation] : lookAlikes)
        for (const auto& [extension, format] : {std::pair{".xml", dfXML}, std::pair{".cds", dfBinary}})
            cases.push_back({QString::fromLatin1(name) + QString::fromLatin1(extension),
                             QuotationPacket(*quotation, format),
                             quotation == &semChave ? semColuna : semTabela});
    cases.push_back({QStringLiteral("um-milhao.cds"), OneByteRows(1000000, "TITULO"), semTabela});
    cases.push_back(
        {QStringLiteral("vinte-milhoes.cds"), OneByteList(20000000), QString(),
         QStringLiteral("O arquivo %1 não pôde ser lido: está danificado ou não é uma cotação. Detalhe: "
                        "Pacote de dados inválido: o pacote tem mais de 262144 elementos em listas.")});
    // A file of a few hundred kilobytes that would take gigabytes is
    // refused before they are taken.
    const QString muitaMemoria = QStringLiteral(
        "O arquivo %1 não pôde ser lido: está danificado ou não é uma cotação. Detalhe: Pacote de dados inválido: o "
        "pacote ocuparia na memória mais de 48 vezes o seu tamanho.");
    cases.push_back({QStringLiteral("largas.xml"), NullElements(65536, true), QString(), muitaMemoria});
    cases.push_back({QStringLiteral("largas.cds"), NullElements(65536, false), QString(), muitaMemoria});
    cases.push_back({QStringLiteral("vazio.cds"), QByteArray(), QString(), QStringLiteral("O arquivo %1 está vazio: não é uma cotação.")});
    cases.push_back({QStringLiteral("cortado.xml"),
                     QByteArray("<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA>"), QString(),
                     QStringLiteral("O arquivo %1 não pôde ser lido: está danificado ou não é uma cotação. Detalhe: "
                                    "Pacote de dados inválido: o documento termina antes do esperado (linha 1 do XML)")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        QDir(Folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Folder));
        WriteAndLoad(StandardQuotation(MenorPreco), QStringLiteral("c123.xml"));
        ASSERT_TRUE(ButtonsEnabled(Form));
        WriteBytes(PathOf(c.Name), c.Packet);
        NewRequests();
        Load(PathOf(c.Name), {IDOK});
        const std::vector<TDialogRequest> asked = NewRequests();
        ASSERT_EQ(asked.size(), 2u) << Texts(asked);
        EXPECT_EQ(asked[1].Flags, MB_OK | MB_ICONERROR);
        EXPECT_EQ(asked[1].Text, c.Lacks.isEmpty() ? c.Said.arg(PathOf(c.Name))
                                                   : QStringLiteral("O arquivo %1 não é uma cotação: %2.")
                                                         .arg(PathOf(c.Name), c.Lacks));
        EXPECT_TRUE(Form->cdsPrincipal->IsEmpty());
        EXPECT_TRUE(Form->cdsFornec->IsEmpty());
        EXPECT_TRUE(Form->cdsItens->IsEmpty());
        ExpectFileLetGo(Form);
        EXPECT_FALSE(ButtonsEnabled(Form));
        Form->BtnOkClick(Form);
        EXPECT_TRUE(NewRequests().empty());
        EXPECT_EQ(Files(), QStringList({"c123.xml", c.Name}));
        EXPECT_EQ(Bytes(c.Name), c.Packet);
    }
}

// A file of several quotations is refused at loading, naming it and how
// many it holds: loaded, the first alone would show, and Confirmar would
// write it alone and delete the received file with the others. Nothing
// shows, nothing is written or deleted, on every road a load takes and in
// both packet forms.
TEST_F(PrincipalTest, AFileOfSeveralQuotationsIsRefusedNamingHowManyItHolds)
{
    TFixtureQuotation primeira = StandardQuotation(MenorPreco);
    primeira.Itens->Rows.pop_back();
    TFixtureQuotation segunda = StandardQuotation(MenorPreco);
    segunda.Top.At(0, QStringLiteral("TITULO")) = QStringLiteral("Segunda cotação");
    for (size_t row = 0; row < segunda.Itens->Rows.size(); ++row)
        segunda.Itens->At(row, QStringLiteral("NUMORC")) = QStringLiteral("2026/0043");
    const std::vector<TFixtureQuotation> seguintes[] = {{segunda}, {segunda, segunda}};
    for (const TFPrincipal::TCaminhoDeCarga road :
         {TFPrincipal::ccTabelasTomadas, TFPrincipal::ccRegistrosInteiros, TFPrincipal::ccItemAItem})
        for (const auto& [name, format] : {std::pair{"cotacoes.xml", dfXML}, std::pair{"cotacoes.cds", dfBinary}})
            for (const std::vector<TFixtureQuotation>& outras : seguintes) {
                const QString arquivo = QString::fromLatin1(name);
                SCOPED_TRACE(arquivo.toStdString() + " road " + std::to_string(road) + " quotations " +
                             std::to_string(outras.size() + 1));
                QDir(Folder).removeRecursively();
                ASSERT_TRUE(QDir().mkpath(Folder));
                Form->CaminhoDeCarga = road;
                WriteAndLoad(StandardQuotation(MenorPreco), QStringLiteral("c123.xml"));
                ASSERT_TRUE(ButtonsEnabled(Form));
                const QByteArray packet = QuotationPacket(primeira, format, outras);
                WriteBytes(PathOf(arquivo), packet);
                NewRequests();
                Load(PathOf(arquivo), {IDOK});
                const std::vector<TDialogRequest> asked = NewRequests();
                ASSERT_EQ(asked.size(), 2u) << Texts(asked);
                EXPECT_EQ(asked[1].Flags, MB_OK | MB_ICONERROR);
                EXPECT_EQ(asked[1].Text, QStringLiteral("O arquivo %1 não foi carregado: contém %2 cotações, e cada "
                                                        "arquivo deve conter uma só.")
                                             .arg(PathOf(arquivo))
                                             .arg(outras.size() + 1));
                EXPECT_TRUE(Form->cdsPrincipal->IsEmpty());
                EXPECT_TRUE(Form->cdsItens->IsEmpty());
                ExpectFileLetGo(Form);
                EXPECT_FALSE(ButtonsEnabled(Form));
                Form->BtnOkClick(Form);
                EXPECT_TRUE(NewRequests().empty());
                EXPECT_EQ(Files(), QStringList({"c123.xml", arquivo}));
                EXPECT_EQ(Bytes(arquivo), packet);
            }
}

// Real quotations load by their structure, in both packet forms, with and
// without the supplier table, and without rows: the samples and the
// standard quotation.
TEST_F(PrincipalTest, QuotationsWithTheirItemTableLoadWithOrWithoutTheSupplierTable)
{
    struct Case {
        const char* Name;
        TFixtureQuotation Quotation;
        int32_t Items;
    };
    TFixtureQuotation semLinhas = StandardQuotation(MenorPreco);
    semLinhas.Top.Rows.clear();
    const Case cases[] = {{"desconto-lotes", SampleDiscountLots(), 8},
                          {"preco-unitario", SampleUnitPrice(), 6},
                          {"padrao", StandardQuotation(MenorPreco), 3},
                          {"sem-linhas", semLinhas, 0}};
    for (const Case& c : cases)
        for (const bool fornecedor : {true, false})
            for (const auto& [extension, format] : {std::pair{".xml", dfXML}, std::pair{".cds", dfBinary}}) {
                TFixtureQuotation quotation = c.Quotation;
                if (!fornecedor)
                    quotation.Fornec.reset();
                const QString name = QString::fromLatin1(c.Name) + (fornecedor ? "" : "-sem-fornecedor") +
                                     QString::fromLatin1(extension);
                SCOPED_TRACE(name.toStdString());
                NewRequests();
                WriteAndLoad(quotation, name, format);
                const std::vector<TDialogRequest> asked = NewRequests();
                ASSERT_EQ(asked.size(), 1u) << Texts(asked);  // the open dialog only
                EXPECT_EQ(Form->cdsItens->GetRecordCount(), c.Items);
                EXPECT_EQ(Form->cdsFornec->IsEmpty(), !fornecedor || c.Items == 0);
                EXPECT_EQ(ButtonsEnabled(Form), c.Items > 0);
            }
    // The samples themselves, as shipped.
    for (const char* sample : {"cotacao-desconto-lotes.xml", "cotacao-preco-unitario.cds"}) {
        SCOPED_TRACE(sample);
        NewRequests();
        Load(SamplePath(QString::fromLatin1(sample)));
        EXPECT_EQ(NewRequests().size(), 1u);
        EXPECT_TRUE(ButtonsEnabled(Form));
    }
}

// A value longer than the quotation's field it goes into is refused at
// loading, naming the field, on every road a load takes: nothing is cut
// without a word, nothing shows, nothing is written or deleted. A value as
// long as its field loads whole.
TEST_F(PrincipalTest, AValueLongerThanItsFieldIsRefusedNamingTheField)
{
    using TCaminho = TFPrincipal::TCaminhoDeCarga;
    struct Case {
        const char* Table;  // of the fixture
        const char* Column;  // in the file
        int32_t Length;
        const char* Shown;  // as the message names it; nullptr: loads
        int32_t Width;  // of the quotation's field
    };
    const Case cases[] = {
        {"Itens", "DESCRICAO", 400, "DESCRICAO (item 1)", 150},
        {"Itens", "DESCRICAO", 151, "DESCRICAO (item 1)", 150},
        {"Itens", "DESCRICAO", 150, nullptr, 150},
        {"Top", "TITULO", 401, "TITULO", 400},
        {"Top", "TITULO", 400, nullptr, 400},
        {"Fornec", "NOME", 51, "NOME (fornecedor)", 50},
        // Under its present name.
        {"Fornec", "CONDICAO_PAGTO", 51, "PRAZO_PAG (fornecedor)", 50},
    };
    for (const TCaminho road : {TFPrincipal::ccTabelasTomadas, TFPrincipal::ccRegistrosInteiros,
                                TFPrincipal::ccItemAItem})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Column) + " " + std::to_string(c.Length) + " road " + std::to_string(road));
            QDir(Folder).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(Folder));
            Form->CaminhoDeCarga = road;
            TFixtureQuotation quotation = StandardQuotation(MenorPreco);
            TFixtureTable& table = c.Table == std::string("Top")      ? quotation.Top
                                   : c.Table == std::string("Fornec") ? *quotation.Fornec
                                                                       : *quotation.Itens;
            const QString column = QString::fromLatin1(c.Column);
            // The file declares the column as wide as the value: only the
            // quotation's field is narrower.
            for (TFixtureColumn& declared : table.Columns)
                if (declared.Name == column)
                    declared.Size = std::max(declared.Size, c.Length);
            const QString value = Repeated("ABCDEFGHIJ", c.Length);
            // Item 1 is the second item stored.
            table.At(c.Table == std::string("Itens") ? 1 : 0, column) = value;
            const QByteArray packet = QuotationPacket(quotation, dfBinary);
            WriteBytes(PathOf(QStringLiteral("c123.cds")), packet);
            NewRequests();
            Load(PathOf(QStringLiteral("c123.cds")), c.Shown ? std::vector<int32_t>{IDOK} : std::vector<int32_t>{});
            const std::vector<TDialogRequest> asked = NewRequests();
            if (!c.Shown) {
                EXPECT_EQ(asked.size(), 1u);
                const bool top = c.Table == std::string("Top");
                TDataSet* shown = top ? static_cast<TDataSet*>(Form->cdsPrincipal) : Form->cdsItens;
                if (!top) {
                    ASSERT_TRUE(Form->cdsItens->Locate(QStringLiteral("ITEMORC"), Variant(1), TLocateOptions()));
                }
                EXPECT_EQ(Value(shown, c.Column), value);
                continue;
            }
            ASSERT_EQ(asked.size(), 2u);
            EXPECT_EQ(asked[1].Flags, MB_OK | MB_ICONERROR);
            EXPECT_EQ(asked[1].Text, LongValueRefusal(PathOf(QStringLiteral("c123.cds")), c.Shown, c.Length, c.Width));
            EXPECT_TRUE(Form->cdsPrincipal->IsEmpty());
            ExpectFileLetGo(Form);
            EXPECT_FALSE(ButtonsEnabled(Form));
            Form->BtnOkClick(Form);
            EXPECT_EQ(Files(), QStringList({"c123.cds"}));
            EXPECT_EQ(Bytes(QStringLiteral("c123.cds")), packet);
        }
}

namespace {

// The packet without the declared width of a column.
QByteArray WithoutWidth(QByteArray packet, const char* column)
{
    const qsizetype field = packet.indexOf(QByteArray("attrname=\"") + column + '"');
    const qsizetype width = packet.indexOf(" WIDTH=\"", field);
    if (field < 0 || width < 0 || width > packet.indexOf("/>", field))
        return {};
    return packet.remove(width, packet.indexOf('"', width + 8) + 1 - width);
}

}  // namespace

// A text is measured in characters as a person counts them, an emoji one,
// as the field keeps it (the code page's "?" for each): by the reader, where
// the file declares the width, and by the copy, where the quotation's field
// is narrower, on every road a load takes. A text of as many emoji as its
// field holds loads whole.
TEST_F(PrincipalTest, ATextIsMeasuredInCharactersAsAPersonCountsThem)
{
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    struct Case {
        const char* Table;  // of the fixture
        const char* Column;
        int32_t Characters;
        int32_t Declared;  // the file's width
        const char* Shown;  // as the message names it; nullptr: loads
        int32_t Width;  // in the message
    };
    const Case cases[] = {
        {"Itens", "DESCRICAO", 151, 151, "DESCRICAO (item 1)", 150},
        {"Itens", "DESCRICAO", 151, 150, "DESCRICAO (item 1)", 150},
        {"Itens", "DESCRICAO", 150, 150, nullptr, 150},
        {"Top", "TITULO", 401, 401, "TITULO", 400},
        {"Top", "TITULO", 400, 400, nullptr, 400},
        // Under its present name, whichever refuses it.
        {"Fornec", "CONDICAO_PAGTO", 51, 51, "PRAZO_PAG (fornecedor)", 50},
        {"Fornec", "CONDICAO_PAGTO", 51, 50, "PRAZO_PAG (fornecedor)", 50},
    };
    for (const TFPrincipal::TCaminhoDeCarga road :
         {TFPrincipal::ccTabelasTomadas, TFPrincipal::ccRegistrosInteiros, TFPrincipal::ccItemAItem})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Column) + " " + std::to_string(c.Characters) + " declared " +
                         std::to_string(c.Declared) + " road " + std::to_string(road));
            QDir(Folder).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(Folder));
            Form->CaminhoDeCarga = road;
            TFixtureQuotation quotation = StandardQuotation(MenorPreco);
            TFixtureTable& table = c.Table == std::string("Top")      ? quotation.Top
                                   : c.Table == std::string("Fornec") ? *quotation.Fornec
                                                                      : *quotation.Itens;
            const QString column = QString::fromLatin1(c.Column);
            for (TFixtureColumn& declared : table.Columns)
                if (declared.Name == column)
                    declared.Size = c.Characters;
            // Item 1 is the second item stored.
            table.At(c.Table == std::string("Itens") ? 1 : 0, column) = emoji.repeated(c.Characters);
            QByteArray packet = QuotationPacket(quotation, dfXML);
            // A width narrower than the value is the file's own: the reader refuses.
            packet.replace("attrname=\"" + column.toLatin1() + "\" fieldtype=\"string\" WIDTH=\"" +
                               QByteArray::number(c.Characters) + '"',
                           "attrname=\"" + column.toLatin1() + "\" fieldtype=\"string\" WIDTH=\"" +
                               QByteArray::number(c.Declared) + '"');
            ASSERT_TRUE(packet.contains("WIDTH=\"" + QByteArray::number(c.Declared) + '"'));
            WriteBytes(PathOf(QStringLiteral("c123.xml")), packet);
            NewRequests();
            Load(PathOf(QStringLiteral("c123.xml")), {IDOK});
            const std::vector<TDialogRequest> asked = NewRequests();
            ASSERT_EQ(asked.size(), 2u) << Texts(asked);
            if (!c.Shown) {
                // Loaded whole, each emoji the code page's substitute.
                EXPECT_EQ(asked[1].Flags, MB_OK | MB_ICONINFORMATION);
                TDataSet* shown = c.Table == std::string("Top") ? static_cast<TDataSet*>(Form->cdsPrincipal)
                                                                 : Form->cdsItens;
                if (shown == Form->cdsItens) {
                    ASSERT_TRUE(Form->cdsItens->Locate(QStringLiteral("ITEMORC"), Variant(1), TLocateOptions()));
                }
                EXPECT_EQ(Value(shown, c.Column), QString(c.Characters, u'?'));
                continue;
            }
            EXPECT_EQ(asked[1].Flags, MB_OK | MB_ICONERROR);
            EXPECT_EQ(asked[1].Text,
                      LongValueRefusal(PathOf(QStringLiteral("c123.xml")), c.Shown, c.Characters, c.Width));
            EXPECT_TRUE(Form->cdsPrincipal->IsEmpty());
            EXPECT_EQ(Files(), QStringList({"c123.xml"}));
            EXPECT_EQ(Bytes(QStringLiteral("c123.xml")), packet);
        }
}

// A value too long to be read whole, past its field by its code points, is
// refused saying only that it passes the field: its code points are no
// count of its characters on the page, where a letter typed with its accent
// is one.
TEST_F(PrincipalTest, AValueTooLongToReadWholeIsRefusedWithoutCountingItsCodePoints)
{
    TFixtureQuotation quotation = StandardQuotation(MenorPreco);
    for (TFixtureColumn& declared : quotation.Top.Columns)
        if (declared.Name == QLatin1String("TITULO"))
            declared.Size = 32000;
    quotation.Top.At(0, QStringLiteral("TITULO")) = QStringLiteral("a\u0301").repeated(30000);
    QByteArray packet = QuotationPacket(quotation, dfXML);
    packet.replace("attrname=\"TITULO\" fieldtype=\"string\" WIDTH=\"32000\"",
                   "attrname=\"TITULO\" fieldtype=\"string\" WIDTH=\"400\"");
    ASSERT_TRUE(packet.contains("WIDTH=\"400\""));
    WriteBytes(PathOf(QStringLiteral("c123.xml")), packet);
    NewRequests();
    Load(PathOf(QStringLiteral("c123.xml")), {IDOK});
    const std::vector<TDialogRequest> asked = NewRequests();
    ASSERT_EQ(asked.size(), 2u) << Texts(asked);
    EXPECT_EQ(asked[1].Text, QStringLiteral("O arquivo %1 não foi carregado: o valor de TITULO passa dos 400 "
                                            "caracteres do campo.")
                                 .arg(PathOf(QStringLiteral("c123.xml"))));
}

namespace {

// A text of `plain` letters and `pieces` times the piece, in that column of
// the fixture.
struct TPageCountCase {
    const char* Table;
    const char* Column;
    int32_t Width;  // of the quotation's field
    int32_t Plain;
    QString Piece;
    int32_t Pieces;
    QString Kept;  // a piece as shown and written
    bool Substituted;  // whether the notice names the field
};

std::vector<TPageCountCase> PageCountCases()
{
    const struct {
        QString Piece;
        QString Kept;
        bool Substituted;
    } pieces[] = {
        {QStringLiteral("c\u0327"), QStringLiteral("\u00E7"), false},
        {QStringLiteral("\u00AE\uFE0F"), QStringLiteral("\u00AE"), false},
        {QStringLiteral("\U0001F1E7\U0001F1F7"), QStringLiteral("?"), true},
        {QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"), QStringLiteral("?"), true},
        {QStringLiteral("x"), QStringLiteral("x"), false},
    };
    std::vector<TPageCountCase> cases;
    for (const auto& p : pieces)
        for (const int32_t count : {50, 51})
            cases.push_back({"Fornec", "NOME", 50, 0, p.Piece, count, p.Kept, p.Substituted});
    // A 390-character title with 20 letters typed with their accents; one
    // as long as its field, and one past it.
    const QString accented = QStringLiteral("a\u0301");
    for (const int32_t count : {20, 30, 31})
        cases.push_back({"Top", "TITULO", 400, 370, accented, count, QStringLiteral("\u00E1"), false});
    return cases;
}

// The quotation file of the case, its column declaring that width (empty
// when the form cannot hold it). A file is written with a width as wide as
// its value; a narrower one is then the XML's own. The binary form's width,
// in its column's type, is left as written, and gives its texts a length
// prefix they must fit.
QByteArray PageCountPacket(const TPageCountCase& c, TDataPacketFormat format, TFieldType type, int32_t declared)
{
    const QString value = Repeated("ABCDEFGHIJ", c.Plain) + c.Piece.repeated(c.Pieces);
    const int32_t written = std::max(declared, c.Plain + c.Pieces);
    if (format == dfBinary && (written != declared || PacketPrefixWidth(pfkWideString, declared) <
                                                          PacketPrefixWidth(pfkWideString, int32_t(value.size()))))
        return {};
    TFixtureQuotation quotation = StandardQuotation(MenorPreco);
    TFixtureTable& table = c.Table == std::string("Top") ? quotation.Top : *quotation.Fornec;
    const QString column = QString::fromLatin1(c.Column);
    for (TFixtureColumn& declaredColumn : table.Columns)
        if (declaredColumn.Name == column)
            declaredColumn = {column, type, written};
    table.At(0, column) = value;
    QByteArray packet = QuotationPacket(quotation, format);
    const QByteArray width = "attrname=\"" + column.toLatin1() + "\" fieldtype=\"string\" WIDTH=\"";
    if (written != declared)
        packet.replace(width + QByteArray::number(written) + '"', width + QByteArray::number(declared) + '"');
    EXPECT_TRUE(format == dfBinary || packet.contains(width + QByteArray::number(declared) + '"'));
    return packet;
}

}  // namespace

// A text counts against its field as the return file's code page keeps it,
// and one that fits once written loads: a letter typed with its accent is
// one character, shown and written composed; a selector after "®" is none,
// left out; a flag and a joined family are one "?" each, and only they are
// named in the notice. The file's width (the reader) and the form's field
// (the copy) count alike, in XML of either encoding and in the binary form
// (whose wide texts alone hold such characters), on every road a load
// takes; a text one character past its field is refused by that count.
TEST_F(PrincipalTest, ATextCountsAgainstItsFieldAsTheReturnFileKeepsIt)
{
    const struct {
        TDataPacketFormat Format;
        TFieldType Type;
        const char* File;
        const char* Answer;
    } formats[] = {{dfXML, ftString, "c123.xml", "RET_C123.XML"},
                   {dfXMLUTF8, ftString, "c123.xml", "RET_C123.XML"},
                   {dfBinary, ftWideString, "c123.cds", "RET_C123.CDS"}};
    for (const TFPrincipal::TCaminhoDeCarga road :
         {TFPrincipal::ccTabelasTomadas, TFPrincipal::ccRegistrosInteiros, TFPrincipal::ccItemAItem})
        for (const auto& format : formats)
            for (const TPageCountCase& c : PageCountCases())
                // The file declares the field's width, or a wider one.
                for (const int32_t declared : {c.Width, c.Width + 150}) {
                    const QByteArray packet = PageCountPacket(c, format.Format, format.Type, declared);
                    if (packet.isEmpty())
                        continue;
                    const int32_t characters = c.Plain + c.Pieces;
                    SCOPED_TRACE(testing::Message() << c.Column << " " << c.Piece.toStdString() << " x" << c.Pieces
                                                    << " declared " << declared << " format " << format.Format
                                                    << " road " << road);
                    QDir(Folder).removeRecursively();
                    ASSERT_TRUE(QDir().mkpath(Folder));
                    Form->CaminhoDeCarga = road;
                    const QString file = PathOf(QString::fromLatin1(format.File));
                    WriteBytes(file, packet);
                    NewRequests();
                    const bool refused = characters > c.Width;
                    Load(file, refused || c.Substituted ? std::vector<int32_t>{IDOK} : std::vector<int32_t>{});
                    const std::vector<TDialogRequest> asked = NewRequests();
                    TDataSet* shown = c.Table == std::string("Top") ? static_cast<TDataSet*>(Form->cdsPrincipal)
                                                                     : Form->cdsFornec;
                    const QString column = QString::fromLatin1(c.Column);
                    const QString onde = shown == Form->cdsFornec ? column + QStringLiteral(" (fornecedor)") : column;
                    if (refused) {
                        ASSERT_EQ(asked.size(), 2u) << Texts(asked);
                        EXPECT_EQ(asked[1].Flags, MB_OK | MB_ICONERROR);
                        EXPECT_EQ(asked[1].Text, LongValueRefusal(file, onde.toLatin1().constData(), characters,
                                                                  c.Width));
                        EXPECT_TRUE(Form->cdsPrincipal->IsEmpty());
                        ExpectFileLetGo(Form);
                        EXPECT_EQ(Bytes(QString::fromLatin1(format.File)), packet);
                        continue;
                    }
                    ASSERT_EQ(asked.size(), c.Substituted ? 2u : 1u) << Texts(asked);
                    if (c.Substituted) {
                        EXPECT_EQ(asked[1].Text,
                                  QStringLiteral("Caracteres que não existem na página de código Windows-1252 são "
                                                 "mostrados como \"?\" em: %1.")
                                      .arg(onde));
                    }
                    const QString kept = Repeated("ABCDEFGHIJ", c.Plain) + c.Kept.repeated(c.Pieces);
                    EXPECT_EQ(Value(shown, c.Column), kept);
                    // Shown as loaded: nothing of it is an answer.
                    EXPECT_FALSE(Form->AlteracoesPendentes());
                    EXPECT_EQ(Form->cdsPrincipal->GetChangeCount(), 0);
                    App.Dialogs().Answer(IDOK);
                    UiTest::Click(Form->BtnOk);
                    EXPECT_EQ(NewRequests().back().Text, QStringLiteral("Arquivo salvo com sucesso!"));
                    EXPECT_TRUE(Bytes(QString::fromLatin1(format.Answer)).contains(EncodeWin1252(kept)));
                }
}

// A value its field does not take is refused at loading naming the file,
// the field and where it stands, on every road a load takes, from both
// kinds of file: a text in a number's or a date's column by its words, a
// number past what its field holds by the field's own account. Nothing
// shows, nothing is written or deleted.
TEST_F(PrincipalTest, AValueItsFieldDoesNotTakeIsRefusedNamingTheFileTheFieldAndWhy)
{
    const struct {
        const char* Table;  // of the fixture
        const char* Column;  // in the file
        const char* Value;
        const char* Said; // after the file's name
        TFieldType Type = ftString;  // of the file's column
    } cases[] = {
        {"Itens", "QTD", "doze mil", "no campo QTD (item 1), \"doze mil\" não é um número."},
        {"Itens", "ITEM", "vinte", "no campo ITEM (item 1), \"vinte\" não é um número."},
        {"Itens", "VALOR", "R$ 12 o metro", "no campo VALOR (item 1), \"R$ 12 o metro\" não é um número."},
        {"Fornec", "FATU_MINIMO", "muito", "no campo FATU_MINIMO (fornecedor), \"muito\" não é um número."},
        // Under its present name.
        {"Fornec", "DATA_PREENCHIMENTO", "ontem",
         "no campo DTPREENCHE (fornecedor), \"ontem\" não é uma data ou hora."},
        {"Fornec", "HRPREENCHE", "meio-dia",
         "no campo HRPREENCHE (fornecedor), \"meio-dia\" não é uma data ou hora."},
        {"Itens", "ITEM", "1e30",
         "o valor de ITEM (item 1) não é aceito pelo campo. Detalhe: O número está fora do intervalo que o "
         "valor aceita.",
         ftFloat},
    };
    for (const TDataPacketFormat format : {dfBinary, dfXML})
        for (const TFPrincipal::TCaminhoDeCarga road :
             {TFPrincipal::ccTabelasTomadas, TFPrincipal::ccRegistrosInteiros, TFPrincipal::ccItemAItem})
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(c.Column) + " road " + std::to_string(road) +
                             (format == dfXML ? " (XML)" : " (binary)"));
                QDir(Folder).removeRecursively();
                ASSERT_TRUE(QDir().mkpath(Folder));
                Form->CaminhoDeCarga = road;
                TFixtureQuotation quotation = StandardQuotation(MenorPreco);
                TFixtureTable& table =
                    c.Table == std::string("Fornec") ? *quotation.Fornec : *quotation.Itens;
                const QString column = QString::fromLatin1(c.Column);
                const auto declared =
                    std::find_if(table.Columns.begin(), table.Columns.end(),
                                 [&](const TFixtureColumn& found) { return found.Name == column; });
                const TFixtureColumn written{column, c.Type, c.Type == ftString ? 20 : 0};
                if (declared == table.Columns.end()) {
                    table.Columns.push_back(written);
                    for (std::vector<Variant>& row : table.Rows)
                        row.emplace_back();
                } else {
                    *declared = written;
                }
                const QString value = QString::fromLatin1(c.Value);
                // Item 1 is the second item stored.
                table.At(c.Table == std::string("Itens") ? 1 : 0, column) =
                    c.Type == ftString ? Variant(value) : Variant(value.toDouble());
                const QString name =
                    format == dfXML ? QStringLiteral("c123.xml") : QStringLiteral("c123.cds");
                const QByteArray packet = QuotationPacket(quotation, format);
                WriteBytes(PathOf(name), packet);
                NewRequests();
                Load(PathOf(name), {IDOK});
                const std::vector<TDialogRequest> asked = NewRequests();
                ASSERT_EQ(asked.size(), 2u) << Texts(asked);
                EXPECT_EQ(asked[1].Flags, MB_OK | MB_ICONERROR);
                EXPECT_EQ(asked[1].Text, QStringLiteral("O arquivo %1 não foi carregado: %2")
                                             .arg(PathOf(name), QString::fromUtf8(c.Said)));
                EXPECT_TRUE(Form->cdsPrincipal->IsEmpty());
                ExpectFileLetGo(Form);
                EXPECT_FALSE(ButtonsEnabled(Form));
                Form->BtnOkClick(Form);
                EXPECT_EQ(Files(), QStringList({name}));
                EXPECT_EQ(Bytes(name), packet);
            }
}

// Loading costs a few times the file's size at most, also for a file whose
// title (refused: longer than its field) or an item's detailed description
// (loaded) is one huge attribute, and for a text refused by its field's
// width where the file declares none. The load runs in a child process,
// which writes the file and then measures its own peak.
TEST_F(PrincipalTest, LoadingAFileWithAHugeValueCostsAFewTimesItsSize)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr qsizetype Huge = qsizetype{60} << 20;
    const TNoQuarantine noQuarantine;
    // A refused text is never copied: little beyond the file's bytes.
    const struct {
        const char* Table;
        const char* Column;
        bool Declared;
        bool Loads;
        int64_t Times;
    } cases[] = {
        {"Top", "TITULO", true, false, 2},
        {"Top", "TITULO", false, false, 2},
        {"Fornec", "RESPONSAVEL", false, false, 2},
        {"Itens", "DESCRICAO", false, false, 2},
        {"Itens", "DESCRICAO_DETALHADA", true, true, 3},
    };
    for (const auto& c : cases) {
        const auto measured = [&] {
            TFixtureQuotation quotation = StandardQuotation(MenorPreco);
            TFixtureTable& table = c.Table == std::string("Top")      ? quotation.Top
                                   : c.Table == std::string("Fornec") ? *quotation.Fornec
                                                                       : *quotation.Itens;
            table.At(0, QString::fromLatin1(c.Column)) = QStringLiteral("@@@");
            const QString path = PathOf(QStringLiteral("c123.xml"));
            qint64 size = 0;
            {
                QByteArray packet = QuotationPacket(quotation, dfXML);
                if (!c.Declared)
                    packet = WithoutWidth(packet, c.Column);
                packet.replace("@@@", QByteArray(Huge, 'A'));
                WriteBytes(path, packet);
                size = packet.size();
            }
            App.Dialogs().AnswerFile(path);
            if (!c.Loads)
                App.Dialogs().Answer(IDOK);
            const int64_t peak = PeakResidentGrowth([&] { UiTest::Click(Form->BtnCarregar); });
            const bool loaded = !Form->cdsPrincipal->IsEmpty();
            std::fprintf(stderr, "file %lld bytes, peak %lld bytes, %s\n", static_cast<long long>(size),
                         static_cast<long long>(peak), loaded ? "loaded" : "refused");
            return loaded == c.Loads && peak > 0 && peak <= c.Times * size ? 0 : 1;
        };
        EXPECT_EXIT(std::_Exit(measured()), testing::ExitedWithCode(0), "") << c.Column << c.Declared;
    }
}

// A file the machine has not the memory to read is refused as that file, and
// the program goes on: a quotation holding a 48 MiB description, loaded by a
// process that cannot take 16 MiB more, is told as the file's refusal, never
// in the failed allocation's own words, and a small one loads after it.
TEST_F(PrincipalTest, AFileThereIsNoMemoryToReadIsRefusedAsThatFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TAllocationsMayFail allocationsMayFail;
    const QString large = PathOf(QStringLiteral("c124.cds"));
    const QString small = PathOf(QStringLiteral("c123.cds"));
    {
        TFixtureQuotation quotation = StandardQuotation(MenorPreco);
        quotation.Itens->At(0, QStringLiteral("DESCRICAO_DETALHADA")) = QString(qsizetype{48} << 20, u'A');
        WriteQuotation(quotation, large, dfBinary);
    }
    WriteQuotation(StandardQuotation(MenorPreco), small, dfBinary);
    const auto refused = [&] {
        CapAddressSpaceGrowth(size_t{16} << 20);
        NewRequests();
        Load(large, {IDOK});
        const std::vector<TDialogRequest> asked = NewRequests();
        std::fprintf(stderr, "%s\n", Texts(asked).c_str());
        const bool told =
            asked.size() == 2 && asked[1].Flags == (MB_OK | MB_ICONERROR) &&
            asked[1].Text ==
                QStringLiteral("O arquivo %1 não pôde ser lido: não há memória suficiente para lê-lo.").arg(large);
        const bool emptied = Form->cdsPrincipal->IsEmpty() && !ButtonsEnabled(Form);
        Load(small);
        return told && emptied && !Form->cdsPrincipal->IsEmpty() ? 0 : 1;
    };
    EXPECT_EXIT(std::_Exit(refused()), testing::ExitedWithCode(0), "");
}
