#include "tests/app/PrincipalFixture.h"
#include "tests/support/TestOutput.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ReadOnlyFolder.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>


namespace {

const QString ModoMenorPreco = QStringLiteral("Menor Preço por Item");
const QString MensagemSalvo = QStringLiteral("Arquivo salvo com sucesso!");

std::vector<TChangeLogEntry> Log(const std::vector<TPacketProperty>& properties)
{
    return GetChangeLog(properties);
}

}  // namespace

class SavingTest : public PrincipalTest {
protected:
    // Clicks "&Confirmar" with the answers for the boxes it shows.
    void Confirm(const std::vector<int32_t>& answers)
    {
        for (int32_t answer : answers)
            App.Dialogs().Answer(answer);
        UiTest::Click(Form->BtnOk);
    }

    void SetItemPrice(int32_t itemOrc, double valor)
    {
        EditItem(itemOrc);
        Form->cdsItensVALOR->SetAsFloat(valor);
        Form->cdsItens->Post();
    }

    // Whether the last dialogs were the success message alone.
    bool SavedWithSuccess()
    {
        const std::vector<TDialogRequest> asked = NewRequests();
        return !asked.empty() && asked.back().Text == MensagemSalvo && asked.back().Caption == QStringLiteral("Atenção") &&
               asked.back().Flags == (MB_OK | MB_ICONINFORMATION);
    }
};

TEST_F(SavingTest, TheAnswerGoesBesideTheReceivedFileAsABinaryReturnFile)
{
    WriteAndLoad(StandardQuotation(ModoMenorPreco), QStringLiteral("c123.xml"), dfXML);
    Form->cdsFornec->Edit();
    Form->cdsFornec->FieldByName(QStringLiteral("VALIDADE_PROPOSTA"))->SetAsString(QStringLiteral("60 DIAS"));
    Form->cdsFornec->Post();
    NewRequests();

    Confirm({IDOK});
    EXPECT_TRUE(SavedWithSuccess());
    // The folder keeps its case; the received file is gone; nothing else is left.
    EXPECT_EQ(Files(), QStringList({"RET_C123.XML"}));
    EXPECT_EQ(Form->EditCaminho->GetText(), PathOf(QStringLiteral("RET_C123.XML")));
    const QByteArray packet = Bytes(QStringLiteral("RET_C123.XML"));
    EXPECT_TRUE(packet.startsWith(QByteArray::fromHex("9619E0BD0100000018000000")));
    // The supplier table's link column joins the 51 declared columns.
    EXPECT_EQ(DescriptorCount(packet), 52);
    const TPacketTable data = LoadDataPacket(packet);
    EXPECT_EQ(Log(data.Properties), (std::vector<TChangeLogEntry>{{1, 1, pckNested}, {1, 1, pckNested}}));
    EXPECT_EQ(Log(data.Columns[7].TableProperties),
              (std::vector<TChangeLogEntry>{{2, 1, pckModify}, {3, 2, pckModify}}));
    EXPECT_TRUE(Log(data.Columns[8].TableProperties).empty());

    // The form shows the return file, and so does opening it again: the
    // answers and the date stamped.
    auto expectAnswers = [this] {
        EXPECT_EQ(Value(Form->cdsFornec, "VALIDADE_PROPOSTA"), QStringLiteral("60 DIAS"));
        EXPECT_EQ(Form->cdsFornec->FieldByName(QStringLiteral("DTPREENCHE"))->GetAsDateTime(), Date());
        EXPECT_FALSE(Form->cdsFornec->FieldByName(QStringLiteral("HRPREENCHE"))->IsNull());
        EXPECT_EQ(Form->cdsItens->GetRecordCount(), 3);
    };
    expectAnswers();
    Load(PathOf(QStringLiteral("RET_C123.XML")));
    expectAnswers();
    EXPECT_TRUE(Form->BtnOk->GetEnabled());
}

// The form answers the supplier row it shows, the first; a file of more
// supplier rows loses none of them: the return file carries each, the
// others as they came.
TEST_F(SavingTest, EverySupplierRowOfTheFileIsKeptInTheReturnFile)
{
    TFixtureQuotation quotation = StandardQuotation(ModoMenorPreco);
    quotation.Fornec->Rows.push_back(quotation.Fornec->Rows.front());
    quotation.Fornec->At(1, "CODIF") = int32_t(16);
    quotation.Fornec->At(1, "NOME") = QStringLiteral("OUTRA PAPELARIA LTDA");
    WriteAndLoad(quotation, QStringLiteral("c123.xml"), dfXML);
    ASSERT_EQ(Form->cdsFornec->GetRecordCount(), 2);
    EXPECT_EQ(Value(Form->cdsFornec, "NOME"), QStringLiteral("PAPELARIA CENTRAL LTDA"));
    NewRequests();
    Confirm({IDOK});
    EXPECT_TRUE(SavedWithSuccess());
    Load(PathOf(QStringLiteral("RET_C123.XML")));
    ASSERT_EQ(Form->cdsFornec->GetRecordCount(), 2);
    EXPECT_EQ(Form->cdsFornec->FieldByName(QStringLiteral("DTPREENCHE"))->GetAsDateTime(), Date());
    Form->cdsFornec->Next();
    EXPECT_EQ(Value(Form->cdsFornec, "NOME"), QStringLiteral("OUTRA PAPELARIA LTDA"));
    EXPECT_EQ(Form->cdsFornec->FieldByName(QStringLiteral("CODIF"))->GetAsInteger(), 16);
}

TEST_F(SavingTest, NothingIsUnsavedRightAfterSavingOrOnReopeningTheReturnFile)
{
    // The return file carries its change log, and the form reads it back
    // after saving, log and all: saved answers, not typed ones.
    ASSERT_TRUE(QFile::copy(TestOutput::SourcePath(QStringLiteral("samples/cotacao-desconto-lotes.xml")),
                            PathOf(QStringLiteral("c123.xml"))));
    Load(PathOf(QStringLiteral("c123.xml")));
    Form->cdsFornec->Edit();
    Form->cdsFornec->FieldByName(QStringLiteral("VALIDADE_PROPOSTA"))->SetAsString(QStringLiteral("60 DIAS"));
    Form->cdsFornec->Post();
    EXPECT_TRUE(Form->AlteracoesPendentes());
    Confirm({IDOK});
    ASSERT_TRUE(SavedWithSuccess());
    EXPECT_GT(Form->cdsPrincipal->GetChangeCount(), 0);
    EXPECT_FALSE(Form->AlteracoesPendentes());
    Load(PathOf(QStringLiteral("RET_C123.XML")));
    EXPECT_FALSE(Form->AlteracoesPendentes());
    // A price typed after that is unsaved again.
    EditItem(2);
    Form->cdsItensVALOR->SetAsFloat(7);
    Form->cdsItens->Post();
    EXPECT_TRUE(Form->AlteracoesPendentes());
    // Reopened untouched (the unsaved price given up when asked), Escape
    // ends the program without a question.
    Load(PathOf(QStringLiteral("RET_C123.XML")));
    NewRequests();
    UiTest::Key(Qt::Key_Escape);
    UiTest::ProcessEvents();
    EXPECT_TRUE(NewRequests().empty());
    EXPECT_TRUE(Application()->GetTerminated());
}

TEST_F(SavingTest, ChangedItemsAddTheItemLinkColumnAndTheirLog)
{
    TFixtureQuotation quotation = StandardQuotation(ModoMenorPreco);
    quotation.Itens->At(0, "VALOR") = 0.5;  // ITEMORC 2, × 10
    WriteAndLoad(quotation, QStringLiteral("c123.xml"));
    SetItemPrice(1, 12.5);  // stored second
    NewRequests();

    Confirm({IDOK});
    EXPECT_TRUE(SavedWithSuccess());
    const QByteArray packet = Bytes(QStringLiteral("RET_C123.XML"));
    EXPECT_EQ(DescriptorCount(packet), 53);
    const TPacketTable data = LoadDataPacket(packet);
    EXPECT_EQ(Log(data.Properties), (std::vector<TChangeLogEntry>{{1, 2, pckNested}, {1, 1, pckNested}}));
    EXPECT_EQ(Log(data.Columns[8].TableProperties), (std::vector<TChangeLogEntry>{{4, 2, pckModify}}));
    EXPECT_EQ(data.Rows.at(0).State, 0);
    // After the reload, the total is summed as money (four decimals).
    EXPECT_EQ(Form->LbTotal->GetCaption(), QStringLiteral("R$ 30,00"));

    // Saving the return file again replaces it in place.
    SetItemPrice(3, 2);
    Confirm({IDOK});
    EXPECT_TRUE(SavedWithSuccess());
    EXPECT_EQ(Files(), QStringList({"RET_C123.XML"}));
    Load(PathOf(QStringLiteral("RET_C123.XML")));
    EXPECT_EQ(Form->LbTotal->GetCaption(), QStringLiteral("R$ 38,00"));
}

TEST_F(SavingTest, AnEarlierReturnFileIsReplaced)
{
    WriteBytes(PathOf(QStringLiteral("RET_C123.XML")), "resposta antiga");
    WriteAndLoad(StandardQuotation(ModoMenorPreco), QStringLiteral("c123.xml"));
    SetItemPrice(2, 1.25);
    Confirm({IDOK});
    EXPECT_TRUE(SavedWithSuccess());
    EXPECT_EQ(Files(), QStringList({"RET_C123.XML"}));
    Load(PathOf(QStringLiteral("RET_C123.XML")));
    EXPECT_EQ(Form->LbTotal->GetCaption(), QStringLiteral("R$ 12,50"));
}

// A name beginning with "RET" is a return file: it is answered in place.
TEST_F(SavingTest, AReturnFileIsWrittenInPlace)
{
    for (const char* name : {"RETORNO.XML", "RET_C123.DAT", "ret_c9.xml"}) {
        SCOPED_TRACE(name);
        QDir(Folder).removeRecursively();
        QDir().mkpath(Folder);
        WriteAndLoad(StandardQuotation(ModoMenorPreco), QString::fromLatin1(name), dfXML);
        NewRequests();
        Confirm({IDOK});
        EXPECT_TRUE(SavedWithSuccess());
        EXPECT_EQ(Files(), QStringList({QString::fromLatin1(name)}));
        EXPECT_EQ(Form->EditCaminho->GetText(), PathOf(QString::fromLatin1(name)));
        EXPECT_EQ(DescriptorCount(Bytes(QString::fromLatin1(name))), 52);
    }
}

TEST_F(SavingTest, TheLotTotalsAreCheckedBeforeSaving)
{
    struct Case {
        const char* Name;
        double Item1, Item2, Item3;  // unit prices; lot 01 = 2 × item 1 + 10 × item 2, lot 02 = 4 × item 3
        std::vector<int32_t> Answers;  // to the questions
        bool Saved;
        const char* Shown;             // the lot the grid shows when not saved
    };
    const Case cases[] = {
        {"balanced", 10, 2, 3, {}, true, ""},
        {"lot 02 at 12.004 rounds to its total", 10, 2, 3.001, {}, true, ""},
        {"lot 02 at 12.006 answered No", 10, 2, 3.0015, {IDNO}, false, "LOTE 02"},
        {"lot 02 at 12.006 answered Yes", 10, 2, 3.0015, {IDYES}, true, ""},
        {"both lots off, Yes at the first", 10.5, 2, 4, {IDYES}, true, ""},
        {"both lots off, No at the first", 10.5, 2, 4, {IDNO}, false, "LOTE 01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(Folder).removeRecursively();
        QDir().mkpath(Folder);
        WriteAndLoad(StandardQuotation(ModoMenorPreco, true), QStringLiteral("c123.xml"));
        ASSERT_EQ(Form->pnLote->GetHeight(), 40);
        SetItemPrice(1, c.Item1);
        SetItemPrice(2, c.Item2);
        SetItemPrice(3, c.Item3);
        NewRequests();
        std::vector<int32_t> answers = c.Answers;
        answers.push_back(IDOK);  // the message that follows
        Confirm(answers);

        const std::vector<TDialogRequest> asked = NewRequests();
        ASSERT_EQ(asked.size(), c.Answers.size() + 1);
        for (size_t i = 0; i < c.Answers.size(); ++i) {
            EXPECT_EQ(asked[i].Caption, QStringLiteral("Atenção"));
            EXPECT_EQ(asked[i].Flags, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
            EXPECT_TRUE(asked[i].Text.endsWith(QStringLiteral("Tem certeza que deseja salvar assim mesmo?")));
        }
        EXPECT_FALSE(Form->cdsItens->ControlsDisabled());
        if (c.Saved) {
            EXPECT_EQ(asked.back().Text, MensagemSalvo);
            EXPECT_EQ(Files(), QStringList({"RET_C123.XML"}));
            continue;
        }
        EXPECT_EQ(asked.back().Text, QStringLiteral("Arquivo não foi salvo! Preencha os dados corretamente!"));
        EXPECT_EQ(asked.back().Flags, MB_OK | MB_ICONINFORMATION);
        EXPECT_EQ(Files(), QStringList({"c123.xml"}));
        // The grid shows the lot in question; the date stamp stays in memory.
        EXPECT_EQ(Value(Form->cdsItens, "LOTE"), QString::fromLatin1(c.Shown));
        EXPECT_EQ(Form->cdsFornec->FieldByName(QStringLiteral("DTPREENCHE"))->GetAsDateTime(), Date());
    }
}

TEST_F(SavingTest, TheLotQuestionNamesTheLotAndBothAmounts)
{
    WriteAndLoad(StandardQuotation(ModoMenorPreco, true), QStringLiteral("c123.xml"));
    SetItemPrice(1, 10.5);  // lot 01: 21 + 20 against 40
    SetItemPrice(2, 2);
    SetItemPrice(3, 3);
    NewRequests();
    Confirm({IDNO, IDOK});
    const std::vector<TDialogRequest> asked = NewRequests();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0].Text, QStringLiteral("Valor Total dos Itens do Lote digitado, diferente do Valor Total do "
                                            "Lote!\r\rLote: LOTE 01\rValor Total do Lote: R$ 40,00\r\r"
                                            "Valor Total dos Itens do Lote (Digitado): R$ 41,00\r\r"
                                            "Tem certeza que deseja salvar assim mesmo?"));
}

// The lot question is asked about lots the supplier priced, in the order
// the grid shows them, whatever order the edits stored the items in.
TEST_F(SavingTest, TheLotQuestionAsksAboutAnsweredLotsInTheQuotationsOrder)
{
    struct Case {
        const char* Name;
        std::vector<std::pair<int32_t, double>> Prices;  // in the order typed
        std::vector<int32_t> Answers;                    // to the questions
        std::vector<const char*> Asked;                  // the lots asked about
        bool Saved;
    };
    // LOTE 01 = 2 × item 1 + 10 × item 2 against 40; LOTE 02 = 4 × item 3 against 12.
    const Case cases[] = {
        {"only lot 02 priced, balanced", {{3, 3}}, {}, {}, true},
        {"only lot 02 priced, off, Yes", {{3, 4}}, {IDYES}, {"LOTE 02"}, true},
        {"only lot 02 priced, off, No", {{3, 4}}, {IDNO}, {"LOTE 02"}, false},
        {"both off, lot 02 typed first, No", {{3, 4}, {1, 10.5}, {2, 2}}, {IDNO}, {"LOTE 01"}, false},
        {"both off, lot 02 typed first, Yes", {{3, 4}, {2, 2}, {1, 10.5}}, {IDYES}, {"LOTE 01"}, true},
        {"lot 01 priced to zero", {{1, 0}, {2, 0}, {3, 3}}, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(Folder).removeRecursively();
        QDir().mkpath(Folder);
        WriteAndLoad(StandardQuotation(ModoMenorPreco, true), QStringLiteral("c123.xml"));
        for (const auto& [item, price] : c.Prices)
            SetItemPrice(item, price);
        NewRequests();
        std::vector<int32_t> answers = c.Answers;
        answers.push_back(IDOK);
        Confirm(answers);
        const std::vector<TDialogRequest> asked = NewRequests();
        ASSERT_EQ(asked.size(), c.Asked.size() + 1) << Texts(asked);
        for (size_t i = 0; i < c.Asked.size(); ++i)
            EXPECT_TRUE(asked[i].Text.contains(QStringLiteral("\rLote: %1\r").arg(QString::fromLatin1(c.Asked[i]))))
                << Texts(asked);
        EXPECT_EQ(asked.back().Text, c.Saved ? MensagemSalvo
                                             : QStringLiteral("Arquivo não foi salvo! Preencha os dados corretamente!"));
    }
}

// Lots of the body's file whose names differ only by a character the code
// page lacks stay apart: numbered in the quotation's order, and so on the
// lot panel, in the check, in the return file and when it is loaded again.
TEST_F(SavingTest, LotsWhoseNamesDifferOnlyByACharacterThePageLacksStayApart)
{
    struct Case {
        const char* Name;
        const char* Lot;     // "@" marks the character
        const char* First;   // the two characters, as XML references
        const char* Second;
        const char* FirstShown;
        const char* SecondShown;
        bool QuestionMarks;  // whether the notice names the fields with "?"
        const char* Numbered;
    };
    const char* const substitutes = "Caracteres que não existem na página de código Windows-1252 são mostrados como "
                                    "\"?\" em: LOTE (item 1), LOTE (item 2), LOTE (item 3).\n\n";
    const char* const numbered = "Lotes cujos nomes só se distinguem por caracteres que não existem na página de "
                                 "código continuam separados, numerados na ordem da cotação: ";
    const Case cases[] = {
        {"less or greater", "LOTE ÚNICO – POTÊNCIA @ 1 kW", "&#8804;", "&#8805;", "LOTE ÚNICO – POTÊNCIA ? 1 kW (1)",
         "LOTE ÚNICO – POTÊNCIA ? 1 kW (2)", true,
         "\"LOTE ÚNICO – POTÊNCIA ? 1 kW (1)\", \"LOTE ÚNICO – POTÊNCIA ? 1 kW (2)\"."},
        {"two emoji", "LOTE 3 @", "&#128206;", "&#128204;", "LOTE 3 ? (1)", "LOTE 3 ? (2)", true,
         "\"LOTE 3 ? (1)\", \"LOTE 3 ? (2)\"."},
        // The selector is left out, no "?" shows: the lot the page holds
        // keeps its name.
        {"with and without a selector", "LOTE ®@", "", "&#65039;", "LOTE ®", "LOTE ® (1)", false, "\"LOTE ® (1)\"."},
    };
    for (const Case& c : cases)
        for (const TDataPacketFormat format : {dfXML, dfXMLUTF8}) {
            SCOPED_TRACE(std::string(c.Name) + (format == dfXML ? " XML" : " XML UTF-8"));
            QDir(Folder).removeRecursively();
            QDir().mkpath(Folder);
            // Items 1 and 2 form the first lot (total 40), item 3 the second (12).
            TFixtureQuotation quotation = StandardQuotation(ModoMenorPreco, true);
            const QString lot = QString::fromUtf8(c.Lot);
            for (size_t row = 0; row < 3; ++row)
                quotation.Itens->At(row, "LOTE") = QString(lot).replace(u'@', row < 2 ? u'{' : u'}');
            QByteArray packet = QuotationPacket(quotation, format);
            packet.replace('{', c.First).replace('}', c.Second);
            WriteBytes(PathOf(QStringLiteral("c123.xml")), packet);
            NewRequests();
            Load(PathOf(QStringLiteral("c123.xml")), {IDOK});
            const QString first = QString::fromUtf8(c.FirstShown);
            const QString second = QString::fromUtf8(c.SecondShown);
            // The open dialog, then the notice.
            std::vector<TDialogRequest> asked = NewRequests();
            ASSERT_GE(asked.size(), 2u) << Texts(asked);
            EXPECT_EQ(asked[asked.size() - 2].Kind, dkOpenFile);
            EXPECT_EQ(asked.back().Text, QString::fromUtf8(c.QuestionMarks ? substitutes : "") +
                                             QString::fromUtf8(numbered) + QString::fromUtf8(c.Numbered));
            // The lot panel shows each item's own lot.
            const auto expectLots = [&](const char* road) {
                SCOPED_TRACE(road);
                for (const auto& [item, name] : {std::pair{1, first}, std::pair{2, first}, std::pair{3, second}}) {
                    ASSERT_TRUE(Form->cdsItens->Locate(QStringLiteral("ITEMORC"), Variant(item), TLocateOptions()));
                    UiTest::ProcessEvents();
                    EXPECT_EQ(Form->DBEditLote->GetText(), name) << "item " << item;
                }
            };
            expectLots("loaded");
            // Each lot priced to its own total: nothing to ask.
            SetItemPrice(1, 10);
            SetItemPrice(2, 2);
            SetItemPrice(3, 3);
            NewRequests();
            Confirm({IDOK});
            EXPECT_TRUE(SavedWithSuccess());
            expectLots("saved");
            Load(PathOf(QStringLiteral("RET_C123.XML")));
            // Held in the code page as written: no notice.
            asked = NewRequests();
            ASSERT_FALSE(asked.empty());
            EXPECT_EQ(asked.back().Kind, dkOpenFile) << Texts(asked);
            expectLots("return file loaded");
            // The second lot off: asked about it alone, with its own amounts.
            SetItemPrice(3, 4);
            NewRequests();
            Confirm({IDNO, IDOK});
            asked = NewRequests();
            ASSERT_EQ(asked.size(), 2u) << Texts(asked);
            EXPECT_EQ(asked[0].Text,
                      QStringLiteral("Valor Total dos Itens do Lote digitado, diferente do Valor Total do Lote!\r\r"
                                     "Lote: %1\rValor Total do Lote: R$ 12,00\r\r"
                                     "Valor Total dos Itens do Lote (Digitado): R$ 16,00\r\r"
                                     "Tem certeza que deseja salvar assim mesmo?")
                          .arg(second));
        }
}

// Items without a lot belong to none, wherever they are stored: they are
// never checked, even after items that have one.
TEST_F(SavingTest, ItemsWithoutALotAreNeverChecked)
{
    for (const Variant& semLote : {Variant(), Variant(QString()), Variant(QStringLiteral("   "))}) {
        SCOPED_TRACE(VarIsClear(semLote) ? std::string("none") : "\"" + semLote.AsString().toStdString() + "\"");
        QDir(Folder).removeRecursively();
        QDir().mkpath(Folder);
        TFixtureQuotation quotation = StandardQuotation(ModoMenorPreco, true);
        quotation.Itens->At(2, "LOTE") = semLote;  // stored last, after LOTE 01
        quotation.Itens->At(2, "VATOLOTE") = Variant();
        WriteAndLoad(quotation, QStringLiteral("c123.xml"));
        ASSERT_EQ(Form->pnLote->GetHeight(), 40);
        SetItemPrice(1, 10);  // LOTE 01 balanced: 2 × 10 + 10 × 2
        SetItemPrice(2, 2);
        SetItemPrice(3, 3);
        NewRequests();
        Confirm({IDOK});
        EXPECT_TRUE(SavedWithSuccess());
        EXPECT_EQ(Files(), QStringList({"RET_C123.XML"}));
    }
}

// A save that cannot be completed shows the error and leaves every file as it was.
// "≥" typed into an item's OBS is refused where it is typed, with the
// message the save would give; corrected, the row posts and Confirmar saves
// every answer, the corrected one among them.
TEST_F(SavingTest, ACharacterOutsideTheCodePageIsRefusedAsTypedAndItsCorrectionSaves)
{
    WriteAndLoad(StandardQuotation(ModoMenorPreco), QStringLiteral("c123.xml"));
    SetItemPrice(2, 3.5);
    NewRequests();
    ASSERT_TRUE(Form->cdsItens->Locate(QStringLiteral("ITEMORC"), Variant(1), TLocateOptions()));
    Focus(Form->GridEmpenho);
    Form->GridEmpenho->SetSelectedField(Form->cdsItens->FieldByName(QStringLiteral("OBS")));
    App.Dialogs().Answer(IDOK);
    UiTest::TypeText(QStringLiteral("Pureza ≥ 99%"));
    UiTest::Key(Qt::Key_Return);
    UiTest::ProcessEvents();
    std::vector<TDialogRequest> asked = NewRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Text, QStringLiteral("O caractere '≥' (U+2265) de coluna OBS não existe na página de código "
                                            "Windows-1252."));
    EXPECT_EQ(asked[0].Flags, MB_OK | MB_ICONERROR);
    EXPECT_NE(Value(Form->cdsItens, "OBS"), QStringLiteral("Pureza ≥ 99%"));
    // Corrected in the cell, still open on it.
    UiTest::Key(Qt::Key_End);
    for (int i = 0; i < 5; ++i)
        UiTest::Key(Qt::Key_Backspace);
    UiTest::TypeText(QStringLiteral(">= 99%"));
    UiTest::Key(Qt::Key_Return);
    UiTest::ProcessEvents();
    asked = NewRequests();
    EXPECT_TRUE(asked.empty()) << (asked.empty() ? std::string() : asked[0].Text.toStdString());
    Confirm({IDOK});
    ASSERT_TRUE(SavedWithSuccess());
    Load(PathOf(QStringLiteral("RET_C123.XML")));
    ASSERT_TRUE(Form->cdsItens->Locate(QStringLiteral("ITEMORC"), Variant(1), TLocateOptions()));
    EXPECT_EQ(Value(Form->cdsItens, "OBS"), QStringLiteral("Pureza >= 99%"));
    ASSERT_TRUE(Form->cdsItens->Locate(QStringLiteral("ITEMORC"), Variant(2), TLocateOptions()));
    EXPECT_EQ(Form->cdsItensVALOR->GetAsFloat(), 3.5);
}

TEST_F(SavingTest, AFailedWriteKeepsTheFilesAndShowsNoSuccess)
{
    WriteAndLoad(StandardQuotation(ModoMenorPreco), QStringLiteral("c123.xml"));
    const QByteArray received = Bytes(QStringLiteral("c123.xml"));
    // The return file's name is taken by a folder.
    ASSERT_TRUE(QDir(Folder).mkdir(QStringLiteral("RET_C123.XML")));
    NewRequests();

    Confirm({IDOK});
    const std::vector<TDialogRequest> asked = NewRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Flags, MB_OK | MB_ICONERROR);
    EXPECT_NE(asked[0].Text, MensagemSalvo);
    EXPECT_EQ(Files(), QStringList({"RET_C123.XML", "c123.xml"}));
    EXPECT_EQ(Bytes(QStringLiteral("c123.xml")), received);
    EXPECT_EQ(Form->EditCaminho->GetText(), PathOf(QStringLiteral("c123.xml")));
}

// Typed as phones and other systems type them, a letter with a combining
// accent and a sign with a variation selector are characters the page
// holds: the cell takes them composed and without the selector, and
// Confirmar saves them so. An emoji with its selector, or a keycap, is
// refused as typed, naming it whole by a code point that shows.
TEST_F(SavingTest, ALetterTypedWithItsAccentAndASignWithItsSelectorAreKeptAsThePageWritesThem)
{
    const struct {
        QString Typed;
        QString Kept;  // empty: refused
        QString Named; // the refused character and its code point
    } cases[] = {
        {QStringLiteral("Marca\u00AE\uFE0F ce\u0301"), QStringLiteral("Marca\u00AE c\u00E9"), {}},
        {QStringLiteral("ok \u2714\uFE0F"), QString(), QStringLiteral("'\u2714\uFE0F' (U+2714)")},
        {QStringLiteral("Marca 1\uFE0F\u20E3"), QString(), QStringLiteral("'1\uFE0F\u20E3' (U+20E3)")},
        {QStringLiteral("ce\u0301 #\uFE0F\u20E3"), QString(), QStringLiteral("'#\uFE0F\u20E3' (U+20E3)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        QDir(Folder).removeRecursively();
        QDir().mkpath(Folder);
        WriteAndLoad(StandardQuotation(ModoMenorPreco), QStringLiteral("c123.xml"));
        NewRequests();
        ASSERT_TRUE(Form->cdsItens->Locate(QStringLiteral("ITEMORC"), Variant(1), TLocateOptions()));
        Focus(Form->GridEmpenho);
        Form->GridEmpenho->SetSelectedField(Form->cdsItens->FieldByName(QStringLiteral("OBS")));
        if (c.Kept.isEmpty())
            App.Dialogs().Answer(IDOK);
        UiTest::TypeText(c.Typed);
        UiTest::Key(Qt::Key_Return);
        UiTest::ProcessEvents();
        const std::vector<TDialogRequest> asked = NewRequests();
        if (c.Kept.isEmpty()) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].Text, QStringLiteral("O caractere %1 de coluna OBS não existe na página de código "
                                                    "Windows-1252.")
                                         .arg(c.Named));
            // The refused text is given up, as the user would, before the
            // next case loads its quotation.
            UiTest::Key(Qt::Key_Escape);
            UiTest::Key(Qt::Key_Escape);
            UiTest::ProcessEvents();
            continue;
        }
        EXPECT_TRUE(asked.empty()) << Texts(asked);
        ASSERT_TRUE(Form->cdsItens->Locate(QStringLiteral("ITEMORC"), Variant(1), TLocateOptions()));
        EXPECT_EQ(Value(Form->cdsItens, "OBS"), c.Kept);
        SetItemPrice(2, 3.5);
        Confirm({IDOK});
        ASSERT_TRUE(SavedWithSuccess());
        Load(PathOf(QStringLiteral("RET_C123.XML")));
        ASSERT_TRUE(Form->cdsItens->Locate(QStringLiteral("ITEMORC"), Variant(1), TLocateOptions()));
        EXPECT_EQ(Value(Form->cdsItens, "OBS"), c.Kept);
    }
}

// A disk that fills up at once or part way through the return file: the
// file layer's error is shown, the received file stays as it was, no return
// or temporary file is left, and the answers stay on screen, so that
// "Confirmar" saves them once there is room.
TEST_F(SavingTest, AFullDiskKeepsTheReceivedFileAndTheAnswers)
{
    for (const rlim_t room : {rlim_t(0), rlim_t(512)}) {
        SCOPED_TRACE(room);
        const QString name = u"c%1.xml"_qs.arg(room);
        const QString returnName = u"RET_C%1.XML"_qs.arg(room);
        WriteAndLoad(StandardQuotation(ModoMenorPreco), name);
        const QByteArray received = Bytes(name);
        const QStringList before = Files();
        SetItemPrice(2, 7.5);
        Form->cdsFornec->Edit();
        Form->cdsFornec->FieldByName(QStringLiteral("VALIDADE_PROPOSTA"))->SetAsString(QStringLiteral("60 DIAS"));
        Form->cdsFornec->Post();
        NewRequests();
        {
            const TFileSizeLimit full(room);
            Confirm({IDOK});
        }
        const std::vector<TDialogRequest> asked = NewRequests();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].Flags, MB_OK | MB_ICONERROR);
        EXPECT_EQ(asked[0].Text, u"Não foi possível criar o arquivo \"%1\". %2."_qs.arg(PathOf(returnName),
                                                                                           SysErrorMessage(EFBIG)));
        EXPECT_EQ(Files(), before);
        EXPECT_EQ(Bytes(name), received);
        EXPECT_EQ(Form->EditCaminho->GetText(), PathOf(name));
        EXPECT_EQ(Value(Form->cdsFornec, "VALIDADE_PROPOSTA"), QStringLiteral("60 DIAS"));
        ASSERT_TRUE(Form->cdsItens->Locate(QStringLiteral("ITEMORC"), Variant(2), TLocateOptions()));
        EXPECT_EQ(Form->cdsItensVALOR->GetAsFloat(), 7.5);
        EXPECT_TRUE(Form->BtnOk->GetEnabled());

        Confirm({IDOK});
        EXPECT_TRUE(SavedWithSuccess());
        EXPECT_FALSE(Files().contains(name));
        EXPECT_TRUE(Files().contains(returnName));
        Load(PathOf(returnName));
        EXPECT_EQ(Value(Form->cdsFornec, "VALIDADE_PROPOSTA"), QStringLiteral("60 DIAS"));
    }
}

// A received file that is gone by the time the answers are saved (moved or
// deleted meanwhile) is no failure: the answers are in the return file.
TEST_F(SavingTest, AReceivedFileAlreadyGoneIsNoFailure)
{
    WriteAndLoad(StandardQuotation(ModoMenorPreco), QStringLiteral("c123.xml"));
    ASSERT_TRUE(QFile::remove(PathOf(QStringLiteral("c123.xml"))));
    NewRequests();
    Confirm({IDOK});
    EXPECT_TRUE(SavedWithSuccess());
    EXPECT_EQ(Files(), QStringList({"RET_C123.XML"}));
    EXPECT_EQ(Form->EditCaminho->GetText(), PathOf(QStringLiteral("RET_C123.XML")));
}

TEST_F(SavingTest, AReadOnlyFolderKeepsBothFiles)
{
    WriteAndLoad(StandardQuotation(ModoMenorPreco), QStringLiteral("c123.xml"));
    WriteBytes(PathOf(QStringLiteral("RET_C123.XML")), "resposta antiga");
    const QByteArray received = Bytes(QStringLiteral("c123.xml"));
    {
        TReadOnlyFolder readOnly(Folder);
        if (!readOnly.Holds())
            GTEST_SKIP() << "this machine cannot make a folder read-only for this user";
        NewRequests();
        Confirm({IDOK});
    }
    const std::vector<TDialogRequest> asked = NewRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(Files(), QStringList({"RET_C123.XML", "c123.xml"}));
    EXPECT_EQ(Bytes(QStringLiteral("c123.xml")), received);
    EXPECT_EQ(Bytes(QStringLiteral("RET_C123.XML")), QByteArray("resposta antiga"));
}

// Without a supplier row the date stamp makes one; without items there is
// nothing to sum; both are saved as usual. (A file without the nested tables
// at all is no quotation: loading refuses it.)
TEST_F(SavingTest, AQuotationWithoutSupplierOrItemsIsSaved)
{
    TFixtureQuotation quotation = StandardQuotation(ModoMenorPreco);
    quotation.Fornec->Rows.clear();
    quotation.Itens->Rows.clear();
    WriteAndLoad(quotation, QStringLiteral("c123.xml"));
    ASSERT_TRUE(Form->cdsFornec->IsEmpty());
    NewRequests();
    Confirm({IDOK});
    EXPECT_TRUE(SavedWithSuccess());
    EXPECT_EQ(Files(), QStringList({"RET_C123.XML"}));
    ASSERT_EQ(Form->cdsFornec->GetRecordCount(), 1);
    EXPECT_EQ(Form->cdsFornec->FieldByName(QStringLiteral("DTPREENCHE"))->GetAsDateTime(), Date());
    EXPECT_TRUE(Form->cdsItens->IsEmpty());
    EXPECT_EQ(Form->LbTotal->GetCaption(), QStringLiteral("R$ 0,00"));
}

// A name chosen without a folder is relative to the working folder, and so
// is the return file.
TEST_F(SavingTest, AFileNameWithoutAFolderIsAnsweredBesideIt)
{
    struct TWorkingFolder {
        QString Previous = QDir::currentPath();
        ~TWorkingFolder() { QDir::setCurrent(Previous); }
    } restore;
    WriteQuotation(StandardQuotation(ModoMenorPreco), PathOf(QStringLiteral("c123.xml")));
    ASSERT_TRUE(QDir::setCurrent(Folder));
    Load(QStringLiteral("c123.xml"));
    ASSERT_EQ(Form->cdsItens->GetRecordCount(), 3);
    NewRequests();
    Confirm({IDOK});
    EXPECT_TRUE(SavedWithSuccess());
    EXPECT_EQ(Form->EditCaminho->GetText(), QStringLiteral("RET_C123.XML"));
    EXPECT_EQ(Files(), QStringList({"RET_C123.XML"}));
    EXPECT_EQ(Form->cdsItens->GetRecordCount(), 3);
}

// On loading the products are summed as doubles; after the save as money,
// each product rounded to four decimals, halves to even. Products of 1/32
// and 5/32 lie on such halves and both round down: 0.03125 + 0.15625 +
// 0.0075 shows as 0,20 summed as doubles but 0,19 as money.
TEST_F(SavingTest, TheTotalIsSummedAsDoublesOnLoadingAndAsMoneyAfterSaving)
{
    TFixtureQuotation quotation = StandardQuotation(ModoMenorPreco);
    quotation.Itens->At(1, "VALOR") = 0.015625;  // ITEMORC 1, × 2
    quotation.Itens->At(0, "VALOR") = 0.015625;  // ITEMORC 2, × 10
    quotation.Itens->At(2, "VALOR") = 0.001875;  // ITEMORC 3, × 4
    WriteAndLoad(quotation, QStringLiteral("c123.xml"));
    EXPECT_EQ(Form->LbTotal->GetCaption(), QStringLiteral("R$ 0,20"));
    NewRequests();
    Confirm({IDOK});
    EXPECT_TRUE(SavedWithSuccess());
    EXPECT_EQ(Form->LbTotal->GetCaption(), QStringLiteral("R$ 0,19"));
}

// A reload that failed leaves the tables closed and the buttons as they were;
// confirming then shows the error, and the walk over the items that failed
// leaves their repainting on.
TEST_F(SavingTest, AFailedWalkOverTheItemsResumesTheirRepainting)
{
    WriteAndLoad(StandardQuotation(ModoMenorPreco), QStringLiteral("c123.xml"));
    Form->cdsPrincipal->Close();
    NewRequests();
    Confirm({IDOK});
    const std::vector<TDialogRequest> asked = NewRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Flags, MB_OK | MB_ICONERROR);
    EXPECT_FALSE(asked[0].Text.isEmpty());
    EXPECT_FALSE(Form->cdsItens->ControlsDisabled());
    EXPECT_EQ(Files(), QStringList({"c123.xml"}));
}

// What a supplier types and saves: every price, the supplier's data and the
// proposal's terms; not the date and time each save stamps.
class SavedAnswersTest : public SavingTest {
protected:
    void TypeAnswers()
    {
        SetItemPrice(1, 12.5);
        SetItemPrice(3, 4.75);
        Form->cdsFornec->Edit();
        Form->cdsFornec->FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("PAPELARIA NOVA LTDA"));
        Form->cdsFornec->FieldByName(QStringLiteral("CONTATO"))->SetAsString(QStringLiteral("ANA"));
        Form->cdsFornec->FieldByName(QStringLiteral("VALIDADE_PROPOSTA"))->SetAsString(QStringLiteral("60 DIAS"));
        Form->cdsFornec->Post();
    }

    QStringList Answers() const
    {
        QStringList answers = TableContents();
        answers.removeIf([](const QString& line) {
            return line.startsWith(QLatin1String("DTPREENCHE=")) || line.startsWith(QLatin1String("HRPREENCHE="));
        });
        return answers;
    }

    // Discards with "Cancela&r", answering Sim.
    void Discard()
    {
        App.Dialogs().Answer(IDYES);
        UiTest::Click(Form->BtnCancelar);
    }

    const QString Retorno = QStringLiteral("RET_C123.XML");
};

TEST_F(SavedAnswersTest, CancelarAfterConfirmarGoesBackToWhatWasSaved)
{
    WriteAndLoad(NewSupplierQuotation(), QStringLiteral("c123.xml"));
    TypeAnswers();
    Confirm({IDOK});
    ASSERT_TRUE(SavedWithSuccess());
    const QStringList saved = Answers();
    const QString total = Form->LbTotal->GetCaption();
    const QByteArray packet = Bytes(Retorno);

    SetItemPrice(2, 7);
    Discard();
    const std::vector<TDialogRequest> asked = NewRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Text, QStringLiteral("Descartar as alterações feitas desde a última gravação?"));
    EXPECT_EQ(Answers(), saved);
    EXPECT_EQ(Form->LbTotal->GetCaption(), total);
    EXPECT_EQ(Value(Form->cdsFornec, "NOME"), QStringLiteral("PAPELARIA NOVA LTDA"));
    EXPECT_FALSE(Form->AlteracoesPendentes());

    // Saving again writes the same answers, the supplier's name among them.
    Confirm({IDOK});
    ASSERT_TRUE(SavedWithSuccess());
    const QByteArray again = Bytes(Retorno);
    EXPECT_EQ(DescriptorCount(again), DescriptorCount(packet));
    EXPECT_TRUE(again.contains("PAPELARIA NOVA LTDA"));
    EXPECT_EQ(Answers(), saved);
}

// Whatever came before, a save writes every answer the form holds: the
// return file opened again shows them all.
TEST_F(SavedAnswersTest, ConfirmarNeverWritesFewerAnswersThanTheFormHolds)
{
    struct Case {
        const char* Name;
        std::function<void()> Before;
    };
    const Case cases[] = {
        {"saved twice", [] {}},
        {"a price changed and discarded", [this] {
             SetItemPrice(2, 7);
             Discard();
         }},
        {"a price changed", [this] { SetItemPrice(2, 7); }},
        {"reopened, changed and discarded", [this] {
             Load(PathOf(Retorno));
             SetItemPrice(2, 7);
             Discard();
         }},
        {"discarded twice", [this] {
             SetItemPrice(2, 7);
             Discard();
             SetItemPrice(1, 3);
             Discard();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(Folder).removeRecursively();
        QDir().mkpath(Folder);
        WriteAndLoad(NewSupplierQuotation(), QStringLiteral("c123.xml"));
        TypeAnswers();
        Confirm({IDOK});
        ASSERT_TRUE(SavedWithSuccess());
        c.Before();
        const QStringList held = Answers();
        Confirm({IDOK});
        ASSERT_TRUE(SavedWithSuccess());
        Load(PathOf(Retorno));
        EXPECT_EQ(Answers(), held);
    }
}

// Every answer box of the supplier's and the proposal's pages, and the
// "Observação (Marca)" cell, take what their field holds and no more:
// typed past it, each keeps its field's width, and Confirmar saves every
// answer whole, as its box shows it.
TEST_F(SavingTest, AnAnswerTypedPastItsWidthIsSavedAsItsBoxShowsIt)
{
    WriteAndLoad(NewSupplierQuotation(), QStringLiteral("c123.xml"));
    std::vector<std::pair<TDBEdit*, QString>> boxes;
    for (int32_t i = 0; i < Form->GetComponentCount(); ++i) {
        auto* box = dynamic_cast<TDBEdit*>(Form->GetComponent(i));
        const TField* field = box ? box->GetField() : nullptr;
        // The CNPJ is typed through its mask, which is the field's width.
        if (!field || field->GetDataType() != ftString || box->GetReadOnly() || box == Form->EditCNPJ)
            continue;
        SCOPED_TRACE(box->GetName().toStdString());
        Focus(box);
        box->SelectAll();
        UiTest::TypeText(QString(field->GetSize() + 10, u'a'));
        EXPECT_EQ(box->GetText().toUpper(), QString(field->GetSize(), u'A'));
        boxes.emplace_back(box, box->GetText());
    }
    EXPECT_EQ(boxes.size(), 20u) << "every answer box of both pages";
    ASSERT_TRUE(Form->cdsItens->Locate(QStringLiteral("ITEMORC"), Variant(1), TLocateOptions()));
    Focus(Form->GridEmpenho);
    Form->GridEmpenho->SetSelectedField(Form->cdsItens->FieldByName(QStringLiteral("OBS")));
    UiTest::TypeText(QString(265, u'M'));
    EXPECT_EQ(Form->GridEmpenho->GetInplaceEditor()->GetText(), QString(255, u'M'));
    UiTest::Key(Qt::Key_Return);
    NewRequests();

    Confirm({IDOK});
    ASSERT_TRUE(SavedWithSuccess());
    Load(PathOf(QStringLiteral("RET_C123.XML")));
    for (const auto& [box, shown] : boxes)
        EXPECT_EQ(box->GetField()->GetAsString(), shown) << box->GetName().toStdString();
    ASSERT_TRUE(Form->cdsItens->Locate(QStringLiteral("ITEMORC"), Variant(1), TLocateOptions()));
    EXPECT_EQ(Value(Form->cdsItens, "OBS"), QString(255, u'M'));
}

// A text past its field's width put into a box by code, not typed, is
// refused in words when Confirmar stores it, naming the field: no success
// is shown, the received file stays as it was and the text stays in its
// box, to be corrected and saved.
TEST_F(SavingTest, AnAnswerPastItsWidthSetByCodeIsRefusedNamingItsField)
{
    const struct {
        const char* Name;
        std::function<TCustomEdit*()> Open;
        int32_t Width;
        const char* Field;
    } roads[] = {
        {"Contato",
         [this] {
             Focus(Form->EditContato);
             UiTest::TypeText(QStringLiteral("X"));
             return static_cast<TCustomEdit*>(Form->EditContato);
         },
         50, "CONTATO"},
        {"Observação (Marca)",
         [this] {
             Focus(Form->GridEmpenho);
             Form->GridEmpenho->SetSelectedField(Form->cdsItens->FieldByName(QStringLiteral("OBS")));
             UiTest::TypeText(QStringLiteral("X"));
             return static_cast<TCustomEdit*>(Form->GridEmpenho->GetInplaceEditor());
         },
         255, "OBS"},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.Name);
        QDir(Folder).removeRecursively();
        QDir().mkpath(Folder);
        WriteAndLoad(NewSupplierQuotation(), QStringLiteral("c123.xml"));
        const QByteArray received = Bytes(QStringLiteral("c123.xml"));
        TCustomEdit* box = road.Open();
        box->SetText(QString(road.Width + 4, u'C'));
        NewRequests();

        Confirm({IDOK});
        const std::vector<TDialogRequest> asked = NewRequests();
        ASSERT_EQ(asked.size(), 1u) << Texts(asked);
        EXPECT_EQ(asked[0].Text, QStringLiteral("O valor de %1 tem %2 caracteres, mais que os %3 do campo: encurte-o.")
                                     .arg(QString::fromLatin1(road.Field))
                                     .arg(road.Width + 4)
                                     .arg(road.Width));
        EXPECT_EQ(asked[0].Flags, MB_OK | MB_ICONERROR);
        EXPECT_EQ(Files(), QStringList({"c123.xml"}));
        EXPECT_EQ(Bytes(QStringLiteral("c123.xml")), received);
        // The text stays in its box until corrected; corrected, it saves.
        EXPECT_EQ(Screen()->GetActiveControl(), box);
        EXPECT_EQ(box->GetText(), QString(road.Width + 4, u'C'));
        box->SelectAll();
        UiTest::TypeText(QStringLiteral("CURTO"));
        Confirm({IDOK});
        EXPECT_TRUE(SavedWithSuccess());
    }
}
