#include "tests/app/PrincipalFixture.h"

#include <QDir>
#include <QFile>

namespace {

const QString MenorPreco = QStringLiteral("Menor Preço por Item");

bool ButtonsEnabled(TFPrincipal* form)
{
    const bool ok = form->BtnOk->GetEnabled();
    EXPECT_EQ(form->BtnCancelar->GetEnabled(), ok);
    EXPECT_EQ(form->BtnImprimir->GetEnabled(), ok);
    return ok;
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

TEST_F(PrincipalTest, FilesWithoutRowsOrNestedTablesLoadWhatTheyHave)
{
    TFixtureQuotation empty = StandardQuotation(MenorPreco);
    empty.Top.Rows.clear();
    WriteAndLoad(empty, QStringLiteral("vazio.xml"));
    EXPECT_TRUE(Form->cdsPrincipal->IsEmpty());
    EXPECT_TRUE(Form->cdsFornec->IsEmpty());
    EXPECT_TRUE(Form->cdsItens->IsEmpty());
    EXPECT_FALSE(ButtonsEnabled(Form));
    EXPECT_EQ(Form->LbTotal->GetCaption(), QStringLiteral("R$ 0,00"));

    TFixtureQuotation flat = StandardQuotation(MenorPreco);
    flat.Fornec.reset();
    flat.Itens.reset();
    WriteAndLoad(flat, QStringLiteral("plano.xml"));
    EXPECT_EQ(Form->cdsPrincipal->GetRecordCount(), 1);
    EXPECT_EQ(Value(Form->cdsPrincipal, "CONTATO"), QStringLiteral("MARIA SOUZA"));
    EXPECT_TRUE(Form->cdsFornec->IsEmpty());
    EXPECT_TRUE(Form->cdsItens->IsEmpty());
    EXPECT_TRUE(ButtonsEnabled(Form));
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
    EXPECT_EQ(Form->EditCaminho->GetText(), PathOf(QStringLiteral("nao_existe.xml")));
    EXPECT_EQ(TableContents(), loaded);
    EXPECT_TRUE(ButtonsEnabled(Form));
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
