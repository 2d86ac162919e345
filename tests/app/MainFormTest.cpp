// The main form as the supplier meets it: the layout and its glyphs, the
// captions, the registered and the new supplier, the keys, leaving with
// answers not saved and discarding them.

#include "tests/app/PrincipalFixture.h"
#include "tests/app/ProposalPrinting.h"

#include "app/UImg.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/TextDraw.h"
#include "platform/rtl/Files.h"
#include "tests/support/BrokenSettings.h"
#include "tests/support/ErrorOutput.h"
#include "tests/support/RefusedLocks.h"
#include "tests/support/SpoolerQueues.h"
#include "tests/support/TestOutput.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QWidget>

#include <cstdlib>
#include <span>

namespace {

int32_t Red(TColor c) { return static_cast<int32_t>(c & 0xFF); }
int32_t Green(TColor c) { return static_cast<int32_t>((c >> 8) & 0xFF); }
int32_t Blue(TColor c) { return static_cast<int32_t>((c >> 16) & 0xFF); }

// Within a few steps of each channel.
bool Near(TColor a, TColor b, int32_t tolerance = 6)
{
    return std::abs(Red(a) - Red(b)) <= tolerance && std::abs(Green(a) - Green(b)) <= tolerance &&
           std::abs(Blue(a) - Blue(b)) <= tolerance;
}

}  // namespace

TEST_F(PrincipalTest, TheLayoutRunsTopToBottomWithItsGlyphsAndKeys)
{
    EXPECT_EQ(Form->GetClientWidth(), 880);
    EXPECT_EQ(Form->GetClientHeight(), 601);
    EXPECT_EQ(Form->GetColor(), TColor(14215660));
    // Title, file, heading, pages, buttons, status bar.
    EXPECT_EQ(Form->pnTitulo->GetTop(), 0);
    EXPECT_EQ(Form->pnTitulo->GetHeight(), 40);
    EXPECT_EQ(Form->pnArquivo->GetTop(), 40);
    EXPECT_EQ(Form->pnCabecalho->GetTop(), 148);
    EXPECT_EQ(Form->pnCabecalho->GetHeight(), 49);
    EXPECT_EQ(Form->PageControl->GetTop(), 197);
    EXPECT_EQ(Form->pnBotoes->GetTop() + Form->pnBotoes->GetHeight(), Form->StatusBar->GetTop());
    EXPECT_EQ(Form->StatusBar->GetTop() + Form->StatusBar->GetHeight(), 601);
    EXPECT_EQ(Form->PageControl->GetTop() + Form->PageControl->GetHeight(), Form->pnBotoes->GetTop());

    EXPECT_EQ(Form->PageControl->GetPageCount(), 3);
    EXPECT_EQ(Form->tsItem->GetCaption(), QStringLiteral("&Itens (F5)"));
    EXPECT_EQ(Form->tsFor->GetCaption(), QStringLiteral("&Dados Cadastrais do Fornecedor (F6)"));
    EXPECT_EQ(Form->tsProposta->GetCaption(), QStringLiteral("Dados da &Proposta (F7)"));
    EXPECT_EQ(Form->spMensagem->GetWidth(), 533);
    EXPECT_EQ(Form->spTeclas->GetCaption(), QStringLiteral("F5 Itens · F6 Fornecedor · F7 Proposta · Esc Sair"));
    EXPECT_EQ(Form->gbBanco->GetCaption(), QStringLiteral(" Dados Bancários "));

    const struct {
        TKvBitBtn* Button;
        const char* Caption;
        TCustomImageList* Images;
        int32_t Index;
        int32_t Disabled;
    } buttons[] = {
        {Form->BtnCarregar, "&Carregar Arquivos", ListaDeImagens(DMImg->ImgGeral26x26), 27, 28},
        {Form->BtnOk, "&Confirmar", ListaDeImagens(DMImg->ImgCadastro26x26), 0, 1},
        {Form->BtnCancelar, "Cancela&r", ListaDeImagens(DMImg->ImgCadastro26x26), 2, 3},
        {Form->BtnImprimir, "&Imprimir", ListaDeImagens(DMImg->Img24x24), 2, 3},
        {Form->BtnSair, "&Sair (Esc)", ListaDeImagens(DMImg->ImgGeral26x26), 2, 3},
    };
    for (const auto& button : buttons) {
        SCOPED_TRACE(button.Caption);
        EXPECT_EQ(button.Button->GetCaption(), QString::fromUtf8(button.Caption));
        EXPECT_EQ(button.Button->GetImages(), button.Images);
        EXPECT_EQ(button.Button->GetImageIndex(), button.Index);
        EXPECT_EQ(button.Button->GetDisabledIndex(), button.Disabled);
        EXPECT_TRUE(button.Button->GetHotTrack());
    }
    // Nothing to confirm, discard or print before a quotation is loaded.
    EXPECT_FALSE(Form->BtnOk->GetEnabled());
    EXPECT_FALSE(Form->BtnCancelar->GetEnabled());
    EXPECT_FALSE(Form->BtnImprimir->GetEnabled());
    EXPECT_TRUE(Form->BtnSair->GetEnabled());

    // The title's gradient runs from the top colour to the bottom one.
    const QImage shot = UiTest::Grab(Form);
    const TColor top = UiTest::PixelColor(shot, 600, 3);
    const TColor bottom = UiTest::PixelColor(shot, 600, 36);
    EXPECT_TRUE(Near(top, 8421440, 12)) << std::hex << top;
    EXPECT_TRUE(Near(bottom, 10987091, 12)) << std::hex << bottom;
    UiTest::SaveScreenshot(Form, QStringLiteral("vazio"));
}

// The buttons keep to the right edge and the path and title to the width,
// so every button shows whole at 640 x 480 and when maximised.
TEST_F(PrincipalTest, EveryButtonShowsAtTheSmallestSizeAndMaximised)
{
    WriteAndLoad(StandardQuotation(QStringLiteral("Menor Preço"), true), QStringLiteral("c123.xml"));
    const struct {
        const char* Name;
        std::function<void()> Size;
    } sizes[] = {
        {"pequena", [this] { Form->SetBounds(0, 0, 640, 480); }},
        {"maximizada", [this] { Form->SetWindowState(wsMaximized); }},
    };
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.Name);
        size.Size();
        UiTest::ProcessEvents();
        const TRect client = Form->GetClientRect();
        for (TControl* control : std::initializer_list<TControl*>{Form->BtnCarregar, Form->BtnOk, Form->BtnCancelar,
                                                                  Form->BtnImprimir, Form->BtnSair,
                                                                  Form->EditCaminho, Form->DBEditValorLote}) {
            SCOPED_TRACE(control->GetName().toStdString());
            const TPoint topLeft = Form->ScreenToClient(control->ClientToScreen(TPoint(0, 0)));
            EXPECT_GE(topLeft.X, 0);
            EXPECT_LE(topLeft.X + control->GetWidth(), client.Right);
            EXPECT_LE(topLeft.Y + control->GetHeight(), client.Bottom);
        }
        // The path ends where the button begins, as designed.
        EXPECT_EQ(Form->BtnCarregar->GetLeft() - (Form->EditCaminho->GetLeft() + Form->EditCaminho->GetWidth()), 8);
        EXPECT_EQ(Form->pnBotoes->GetClientWidth() - (Form->BtnSair->GetLeft() + Form->BtnSair->GetWidth()), 8);
        UiTest::SaveScreenshot(Form, QStringLiteral("principal-") + QString::fromLatin1(size.Name));
    }
}

// The title's white text stays one whole line at every size: at the
// smallest its font shrinks until the caption fits, never wrapping into two
// lines cut at the top and bottom; at the designed size and above it keeps
// its designed 27 pixels.
TEST_F(PrincipalTest, TheTitleStaysWholeOnOneLineAtEverySize)
{
    WriteAndLoad(StandardQuotation(QStringLiteral("Menor Preço")), QStringLiteral("c123.xml"));
    ASSERT_EQ(Form->pnTitulo->GetCaption(), QStringLiteral(" Velmira / Proposta Escrita / Atualização Cadastral"));
    const struct {
        const char* Name;
        std::function<void()> Size;
        bool Designed;
    } sizes[] = {
        {"pequena", [this] { Form->SetBounds(0, 0, 640, 480); }, false},
        {"desenhada", [this] { Form->SetClientSize(880, 601); }, true},
        {"maximizada", [this] { Form->SetWindowState(wsMaximized); }, true},
    };
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.Name);
        size.Size();
        UiTest::ProcessEvents();
        const int32_t fontHeight = -Form->pnTitulo->GetFont()->GetHeight();
        if (size.Designed) {
            EXPECT_EQ(fontHeight, 27);
        }
        // The text's pixels: white on the gradient, inside the bump frame
        // (whose light edges are white too).
        const QImage shot = UiTest::Grab(Form);
        const int32_t width = Form->pnTitulo->GetWidth();
        const int32_t height = Form->pnTitulo->GetHeight();
        constexpr int32_t frame = 2;
        TRect text{width, height, -1, -1};
        for (int32_t y = frame; y < height - frame; ++y)
            for (int32_t x = frame; x < width - frame; ++x)
                if (Near(UiTest::PixelColor(shot, x, y), clWhite, 40)) {
                    text.Left = std::min(text.Left, x);
                    text.Top = std::min(text.Top, y);
                    text.Right = std::max(text.Right, x + 1);
                    text.Bottom = std::max(text.Bottom, y + 1);
                }
        ASSERT_LT(text.Left, text.Right) << "no title text";
        // Clear of the frame: nothing cut at an edge.
        EXPECT_GT(text.Top, frame);
        EXPECT_LT(text.Bottom, height - frame);
        EXPECT_LT(text.Right, width - frame);
        // One line: no taller than the font.
        EXPECT_LE(text.Bottom - text.Top, fontHeight);
        UiTest::SaveScreenshot(Form, QStringLiteral("titulo-") + QString::fromLatin1(size.Name));
    }
}

// The supplier's and the proposal's captions, each ending in its colon.
TEST_F(PrincipalTest, TheAnswersCaptionsEndInAColon)
{
    const std::pair<const char*, const char*> captions[] = {
        {"lbCodigo", "Código:"},
        {"lbCampoNome", "Nome da Empresa:"},
        {"lbCampoCNPJ", "CNPJ:"},
        {"lbCampoInscricao", "Inscrição Estadual:"},
        {"lbCampoEndereco", "Endereço:"},
        {"lbCampoComplemento", "Complemento:"},
        {"lbCampoCEP", "CEP:"},
        {"lbCampoCidade", "Cidade:"},
        {"lbCampoUF", "UF:"},
        {"lbCampoTelefone", "Telefone:"},
        {"lbCampoFax", "Fax:"},
        {"lbCampoContato", "Contato:"},
        {"lbCampoEmail", "Email:"},
        {"lbCampoSite", "Site:"},
        {"lbCampoBanco", "Banco:"},
        {"lbCampoAgencia", "Agência:"},
        {"lbCampoConta", "Conta:"},
        {"lbCampoValidade", "Validade da Proposta:"},
        {"lbCampoPrazoEntrega", "Prazo de Entrega / Execução:"},
        {"lbCampoCondicaoEntrega", "Condições de Entrega / Execução:"},
        {"lbCampoPrazoPagamento", "Prazo e Condições de Pagamento:"},
        {"lbCampoFaturamento", "Faturamento Mínimo:"},
        {"lbCampoResponsavel", "Responsável pelo Preenchimento:"},
        {"lbDataPreenchimento", "Data de Preenchimento:"},
    };
    for (const auto& [name, caption] : captions) {
        SCOPED_TRACE(name);
        auto* label = dynamic_cast<TLabel*>(Form->FindComponent(QString::fromLatin1(name)));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetCaption(), QString::fromUtf8(caption));
    }
}

namespace {

// Both proposal reports name a registered supplier's update and show its code.
void ExpectProposalsShowSupplier(TFPrincipal* form, bool registered)
{
    form->Relatorio();
    form->Relatorio1();
    for (const QString& sufixo : {QString(), QStringLiteral("1")}) {
        SCOPED_TRACE(sufixo.toStdString());
        EXPECT_EQ(ReportLabelCaption(form, QStringLiteral("lbDesc") + sufixo),
                  registered ? QStringLiteral("Velmira / Proposta Escrita / Atualização Cadastral")
                             : QStringLiteral("Velmira / Proposta Escrita"));
        EXPECT_EQ(ReportComponentVisible(form, QStringLiteral("lbCodigo") + sufixo), registered);
        EXPECT_EQ(ReportComponentVisible(form, QStringLiteral("txCodigo") + sufixo), registered);
    }
}

}  // namespace

TEST_F(PrincipalTest, ARegisteredSuppliersNameAndTaxNumbersAreReadOnly)
{
    WriteAndLoad(StandardQuotation(QStringLiteral("Menor Preço")), QStringLiteral("c123.xml"));
    NewRequests();
    EXPECT_EQ(Form->pnTitulo->GetCaption(), QStringLiteral(" Velmira / Proposta Escrita / Atualização Cadastral"));
    EXPECT_TRUE(Form->lbFornecedor->GetVisible());
    EXPECT_TRUE(Form->DBTextFornecedor->GetVisible());
    EXPECT_TRUE(Form->EditCodigo->GetVisible());
    ExpectProposalsShowSupplier(Form, true);
    for (TDBEdit* edit : {Form->EditNome, Form->EditCNPJ, Form->EditInscricao}) {
        SCOPED_TRACE(edit->GetName().toStdString());
        EXPECT_TRUE(edit->GetReadOnly());
        EXPECT_FALSE(edit->GetTabStop());
        EXPECT_EQ(edit->GetColor(), clMenu);
    }
    // F6 brings the supplier's page; the CNPJ cannot take the focus, the
    // contact edit does, and typing over the CNPJ changes nothing.
    UiTest::Key(Qt::Key_F6);
    UiTest::ProcessEvents();
    EXPECT_EQ(Form->PageControl->GetActivePage(), Form->tsFor);
    EXPECT_TRUE(Form->EditContato->Focused());
    Focus(Form->EditCNPJ);
    UiTest::TypeText(QStringLiteral("99"));
    Focus(Form->EditContato);
    EXPECT_EQ(Value(Form->cdsFornec, "INSMF"), QStringLiteral("11.222.333/0001-81"));
    const std::vector<TDialogRequest> typedOver = NewRequests();
    EXPECT_TRUE(typedOver.empty()) << Texts(typedOver);
    UiTest::SaveScreenshot(Form, QStringLiteral("fornecedor-cadastrado"));

    // A quotation for a new supplier opens the three edits again.
    WriteAndLoad(NewSupplierQuotation(), QStringLiteral("c124.xml"));
    EXPECT_EQ(Form->pnTitulo->GetCaption(), QStringLiteral(" Velmira / Proposta Escrita"));
    EXPECT_EQ(Form->PageControl->GetActivePage(), Form->tsItem);
    EXPECT_FALSE(Form->lbFornecedor->GetVisible());
    EXPECT_FALSE(Form->EditCodigo->GetVisible());
    EXPECT_FALSE(Form->lbCodigo->GetVisible());
    ExpectProposalsShowSupplier(Form, false);
    for (TDBEdit* edit : {Form->EditNome, Form->EditCNPJ, Form->EditInscricao}) {
        EXPECT_FALSE(edit->GetReadOnly());
        EXPECT_TRUE(edit->GetTabStop());
        EXPECT_EQ(edit->GetColor(), clWindow);
    }
    UiTest::Key(Qt::Key_F6);
    UiTest::ProcessEvents();
    EXPECT_TRUE(Form->EditCNPJ->Focused());
}

TEST_F(PrincipalTest, FunctionKeysSelectPagesAndEnterWalksTheEdits)
{
    WriteAndLoad(NewSupplierQuotation(), QStringLiteral("c123.xml"));
    const struct {
        int Key;
        TKvTabSheet* Page;
    } keys[] = {{Qt::Key_F7, Form->tsProposta}, {Qt::Key_F6, Form->tsFor}, {Qt::Key_F5, Form->tsItem}};
    for (const auto& key : keys) {
        UiTest::Key(key.Key);
        UiTest::ProcessEvents();
        EXPECT_EQ(Form->PageControl->GetActivePage(), key.Page);
    }
    EXPECT_TRUE(Form->GridEmpenho->Focused());
    UiTest::Key(Qt::Key_F7);
    UiTest::ProcessEvents();
    EXPECT_TRUE(Form->EditValidade->Focused());

    // A hidden or disabled tab is not selected by its key.
    Form->tsFor->SetTabEnabled(false);
    UiTest::Key(Qt::Key_F6);
    UiTest::ProcessEvents();
    EXPECT_EQ(Form->PageControl->GetActivePage(), Form->tsProposta);
    Form->tsFor->SetTabEnabled(true);
    Form->tsItem->SetTabVisible(false);
    UiTest::Key(Qt::Key_F5);
    UiTest::ProcessEvents();
    EXPECT_EQ(Form->PageControl->GetActivePage(), Form->tsProposta);
    Form->tsItem->SetTabVisible(true);

    // The filling-in date is typed in the date edit, with its calendar button.
    EXPECT_EQ(Form->YdDBDateEdit1->GetParent(), Form->tsProposta);
    EXPECT_EQ(Form->YdDBDateEdit1->GetDataSource(), Form->dsFornec);
    EXPECT_EQ(Form->YdDBDateEdit1->GetDataField(), QStringLiteral("DTPREENCHE"));
    EXPECT_TRUE(Form->YdDBDateEdit1->GetShowButton());

    // Enter and Down go to the next edit, Up to the one before.
    Focus(Form->EditValidade);
    UiTest::Key(Qt::Key_Return);
    EXPECT_TRUE(Form->EditPrazoEntrega->Focused());
    UiTest::Key(Qt::Key_Down);
    EXPECT_TRUE(Form->EditCondicaoEntrega->Focused());
    UiTest::Key(Qt::Key_Up);
    EXPECT_TRUE(Form->EditPrazoEntrega->Focused());
    // Typing goes in capitals, the e-mail in small letters.
    UiTest::TypeText(QStringLiteral("10 dias"));
    EXPECT_EQ(Form->EditPrazoEntrega->GetText(), QStringLiteral("10 DIAS"));
    UiTest::Key(Qt::Key_F6);
    Focus(Form->EditEmail);
    UiTest::TypeText(QStringLiteral("Vendas@Papelaria.com.br"));
    EXPECT_EQ(Form->EditEmail->GetText(), QStringLiteral("vendas@papelaria.com.br"));
}

// Enter posts the answer and goes to the next item's cell the user prices
// by, in each judgement: every answer typed lands. A character typed into a
// cell that takes none beeps and changes nothing.
TEST_F(PrincipalTest, EnterInTheGridPostsThePriceAndGoesToTheNextItemsPrice)
{
    const struct {
        const char* Tipo;
        const char* Priced;
        const char* ReadOnly;
        const char* Typed[3];
        double Stored[3];
    } modes[] = {
        {"Menor Preço", "VALOR", "TOTAL", {"2", "4", "6"}, {2, 4, 6}},
        {"Maior Desconto", "PERC", "VALOR", {"10", "99,99", "50"}, {10, 99.99, 50}},
        {"Menor Acrescimo", "PERC", "VALOR", {"5", "7,5", "1"}, {5, 7.5, 1}},
    };
    int file = 0;
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.Tipo);
        WriteAndLoad(StandardQuotation(QString::fromUtf8(mode.Tipo)), QStringLiteral("c%1.xml").arg(++file));
        NewRequests();
        TField* priced = Form->cdsItens->FieldByName(QString::fromLatin1(mode.Priced));
        Focus(Form->GridEmpenho);
        Form->GridEmpenho->SetSelectedField(priced);
        for (int item = 1; item <= 3; ++item) {
            SCOPED_TRACE(item);
            EXPECT_EQ(Form->cdsItens->FieldByName(QStringLiteral("ITEMORC"))->GetAsInteger(), item);
            UiTest::TypeText(QString::fromLatin1(mode.Typed[item - 1]));
            UiTest::Key(Qt::Key_Return);
            UiTest::ProcessEvents();
            EXPECT_EQ(Form->GridEmpenho->GetSelectedField(), priced);
            EXPECT_NE(Form->cdsItens->GetState(), dsEdit);
        }
        // The last row is posted and stays.
        EXPECT_EQ(Form->cdsItens->FieldByName(QStringLiteral("ITEMORC"))->GetAsInteger(), 3);
        for (int item = 1; item <= 3; ++item) {
            ASSERT_TRUE(Form->cdsItens->Locate(QStringLiteral("ITEMORC"), Variant(item), TLocateOptions()));
            EXPECT_DOUBLE_EQ(priced->GetAsFloat(), mode.Stored[item - 1]);
        }
        // A read-only cell beeps at a character and keeps its value.
        TField* readOnly = Form->cdsItens->FieldByName(QString::fromLatin1(mode.ReadOnly));
        Form->cdsItens->First();
        Form->GridEmpenho->SetSelectedField(readOnly);
        const double kept = readOnly->GetAsFloat();
        const int beeps = MessageBeepCount();
        UiTest::TypeText(QStringLiteral("9"));
        UiTest::ProcessEvents();
        EXPECT_EQ(MessageBeepCount(), beeps + 1);
        EXPECT_EQ(readOnly->GetAsFloat(), kept);
        EXPECT_FALSE(Form->GridEmpenho->GetEditorMode());
        const std::vector<TDialogRequest> asked = NewRequests();
        EXPECT_TRUE(asked.empty()) << Texts(asked);
    }
    // Ctrl+Delete asks nothing and deletes nothing.
    Focus(Form->GridEmpenho);
    UiTest::Key(Qt::Key_Delete, Qt::ControlModifier);
    UiTest::Key(Qt::Key_Insert);
    UiTest::ProcessEvents();
    const std::vector<TDialogRequest> asked = NewRequests();
    EXPECT_TRUE(asked.empty()) << Texts(asked);
    EXPECT_EQ(Form->cdsItens->GetRecordCount(), 3);
}

// A quotation without items has no row to price: typing into its grid does
// nothing, as before a file is loaded.
TEST_F(PrincipalTest, TypingIntoTheGridOfAQuotationWithoutItemsDoesNothing)
{
    TFixtureQuotation quotation = StandardQuotation(QStringLiteral("Menor Preço"));
    quotation.Itens->Rows.clear();
    WriteAndLoad(quotation, QStringLiteral("c123.xml"));
    NewRequests();
    Focus(Form->GridEmpenho);
    Form->GridEmpenho->SetSelectedField(Form->cdsItensVALOR);
    const std::function<void()> leaves[] = {[] { UiTest::Key(Qt::Key_Return); },
                                            [] { UiTest::Key(Qt::Key_Tab); },
                                            [this] { Focus(Form->EditCaminho); }};
    for (const auto& leave : leaves) {
        Focus(Form->GridEmpenho);
        UiTest::TypeText(QStringLiteral("12"));
        UiTest::Key(Qt::Key_Backspace);
        leave();
        UiTest::ProcessEvents();
        const std::vector<TDialogRequest> asked = NewRequests();
        EXPECT_TRUE(asked.empty()) << Texts(asked);
        EXPECT_TRUE(Form->cdsItens->IsEmpty());
        EXPECT_EQ(Form->cdsItens->GetState(), dsBrowse);
    }
    EXPECT_FALSE(Form->AlteracoesPendentes());
}

TEST_F(PrincipalTest, TheLotIsShownAndNeverTyped)
{
    WriteAndLoad(StandardQuotation(QStringLiteral("Menor Preço"), true), QStringLiteral("c123.xml"));
    EXPECT_EQ(Form->pnLote->GetHeight(), 40);
    for (TDBEdit* lote : {Form->DBEditLote, Form->DBEditValorLote}) {
        EXPECT_TRUE(lote->GetReadOnly());
        lote->SetFocus();
        UiTest::TypeText(QStringLiteral("9"));
    }
    Focus(Form->GridEmpenho);
    EXPECT_EQ(Value(Form->cdsItens, "LOTE"), QStringLiteral("LOTE 01"));
    EXPECT_EQ(Form->cdsItens->FieldByName(QStringLiteral("VATOLOTE"))->GetAsFloat(), 40.0);
    EXPECT_EQ(Form->cdsPrincipal->GetChangeCount(), 0);
}

TEST_F(PrincipalTest, TheCaptionCarriesTheProgramFilesTimeAndTheVersion)
{
    // Without the program file beside it, the designed caption stays; the
    // application's title carries the version either way.
    Form->PastaPrograma = Folder + u'/';
    Form->FormShow(Form);
    EXPECT_EQ(Form->GetCaption(), QStringLiteral("KELB 8.0 - MÓDULO COMPRAS - VELMIRA / PROPOSTA ESCRITA"));
    EXPECT_EQ(Application()->GetTitle(), QStringLiteral("Velmira / Proposta Escrita (8.0.0.%1)").arg(VELMIRA_TEST_BUILD));

    QFile programa(PathOf(QStringLiteral("velmira")));
    ASSERT_TRUE(programa.open(QIODevice::WriteOnly));
    programa.close();
    ASSERT_TRUE(programa.open(QIODevice::ReadWrite));
    ASSERT_TRUE(programa.setFileTime(QDateTime(QDate(2017, 4, 4), QTime(9, 7, 5)), QFileDevice::FileModificationTime));
    programa.close();
    Form->FormShow(Form);
    EXPECT_EQ(Form->GetCaption(), QStringLiteral("KELB 8.0 - MÓDULO COMPRAS - VELMIRA / PROPOSTA ESCRITA - Atualizado dia "
                                                 "04/04/2017 09:07:05 - Versão: 8.0.0.%1")
                                      .arg(VELMIRA_TEST_BUILD));
}

TEST_F(PrincipalTest, LeavingWithUnsavedAnswersAsksFirst)
{
    WriteAndLoad(StandardQuotation(QStringLiteral("Menor Preço")), QStringLiteral("c123.xml"));
    NewRequests();
    EditItem(1);
    Form->cdsItensVALOR->SetAsFloat(5);
    Form->cdsItens->Post();
    const std::function<void()> ways[] = {[] { UiTest::Key(Qt::Key_Escape); },
                                          [this] { UiTest::Click(Form->BtnSair); },
                                          [this] { Form->Close(); }};
    for (const auto& leave : ways) {
        App.Dialogs().Answer(IDNO);
        leave();
        UiTest::ProcessEvents();
        const std::vector<TDialogRequest> asked = NewRequests();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].Text, QStringLiteral("Existem alterações não gravadas. Deseja sair mesmo assim?"));
        EXPECT_EQ(asked[0].Caption, QStringLiteral("Atenção"));
        EXPECT_EQ(asked[0].Flags, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        EXPECT_TRUE(Form->GetVisible());
        EXPECT_FALSE(Application()->GetTerminated());
    }
    // An edit not yet posted counts too.
    EditItem(2);
    Form->cdsItensVALOR->SetAsFloat(7);
    App.Dialogs().Answer(IDYES);
    UiTest::Key(Qt::Key_Escape);
    UiTest::ProcessEvents();
    EXPECT_EQ(NewRequests().size(), 1u);
    EXPECT_TRUE(Application()->GetTerminated());
}

// Leaving the program by any of its roads, a setting that cannot be kept
// (the preview's, its settings folder a file) is told over the main
// window while the window is still on screen, naming the settings file.
TEST_F(PrincipalTest, LeavingTellsTheSettingsItCannotKeepOverTheMainWindow)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* Name;
        std::function<void()> Leave;
    } ways[] = {
        {"Escape", [] { UiTest::Key(Qt::Key_Escape); }},
        {"Sair", [this] { UiTest::Click(Form->BtnSair); }},
        {"the window closed", [this] { Form->Close(); }},
    };
    for (const auto& way : ways) {
        const auto told = [&] {
            const TBrokenSettings settings(TSettingsTrouble::Unwritable);
            ErrorOutputOf([] {
                std::unique_ptr<TppIniStorage> storage = TppIniStoragePlugIn::CreateInstance();
                storage->WriteInteger(QStringLiteral("Visualizar"), QStringLiteral("Left"), 20);
                ppFreeIniStorageInPassing(std::move(storage));
            });
            NewRequests();
            bool overTheWindow = true;
            const TDialogAnswerer scripted = TDialogSeam::SetAnswerer(nullptr);
            TDialogSeam::SetAnswerer([&](const TDialogRequest& request) {
                overTheWindow = overTheWindow && DialogParent() == Form->Widget() && Form->Widget()->isVisible();
                return scripted(request);
            });
            App.Dialogs().Answer(IDOK);
            way.Leave();
            UiTest::ProcessEvents();
            TDialogSeam::SetAnswerer(scripted);
            const std::vector<TDialogRequest> asked = NewRequests();
            std::fprintf(stderr, "%s\n", Texts(asked).c_str());
            return asked.size() == 1 && asked[0].Text.contains(settings.FileName()) &&
                           asked[0].Text.contains(QStringLiteral("se perdem ao fechar o programa")) && overTheWindow &&
                           Application()->GetTerminated()
                       ? 0
                       : 1;
        };
        EXPECT_EXIT(std::_Exit(told()), testing::ExitedWithCode(0), "") << way.Name;
    }
}

// An answer typed and not yet written into its field (no Enter, no other
// edit) counts: Escape, closing the window and loading another file ask
// each time, and "Não" keeps the typed text where it was.
TEST_F(PrincipalTest, AHalfTypedAnswerIsAskedForOnEveryRoadThatWouldDropIt)
{
    WriteAndLoad(StandardQuotation(QStringLiteral("Menor Preço")), QStringLiteral("c123.xml"));
    UiTest::Key(Qt::Key_F7);
    UiTest::ProcessEvents();
    ASSERT_TRUE(Form->EditValidade->Focused());
    UiTest::TypeText(QStringLiteral("60 dias"));
    NewRequests();
    const QString sair = QStringLiteral("Existem alterações não gravadas. Deseja sair mesmo assim?");
    const QString carregar =
        QStringLiteral("Existem alterações não gravadas. Deseja carregar outro arquivo mesmo assim?");
    const struct {
        const char* Name;
        std::function<void()> Leave;
        const QString& Question;
    } ways[] = {
        {"Escape", [] { UiTest::Key(Qt::Key_Escape); }, sair},
        {"Escape again", [] { UiTest::Key(Qt::Key_Escape); }, sair},
        // As its accelerator runs it, the focus left where it is.
        {"Carregar Arquivos", [this] { Form->BtnCarregarClick(Form->BtnCarregar); }, carregar},
        {"Carregar Arquivos again", [this] { Form->BtnCarregarClick(Form->BtnCarregar); }, carregar},
        {"the window closed", [this] { Form->Close(); }, sair},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Name);
        ASSERT_NO_FATAL_FAILURE(ExpectAskedOnceAndKept(way.Leave, way.Question));
        EXPECT_EQ(Form->EditValidade->GetText(), QStringLiteral("60 DIAS"));
        EXPECT_TRUE(Form->EditValidade->Focused());
    }
    // "Sim" to another file opens the dialog.
    App.Dialogs().Answer(IDYES);
    App.Dialogs().AnswerCancel();
    Form->BtnCarregarClick(Form->BtnCarregar);
    UiTest::ProcessEvents();
    const std::vector<TDialogRequest> asked = NewRequests();
    ASSERT_EQ(asked.size(), 2u) << Texts(asked);
    EXPECT_EQ(asked[1].Kind, dkOpenFile);
}

// One character typed is an answer as much as two: the character that opens
// a grid cell's editor counts as well as one typed into an edit, a masked
// edit or the date edit. Each road that would drop it asks, "Não" keeps it;
// Escape in a cell or the date edit gives the stored value back without a
// question (in an edit it asks, as "Sair"); "Sim" to Cancelar drops it.
TEST_F(PrincipalTest, OneTypedCharacterIsAskedForOnEveryRoadThatWouldDropIt)
{
    const QString sair = QStringLiteral("Existem alterações não gravadas. Deseja sair mesmo assim?");
    const QString carregar =
        QStringLiteral("Existem alterações não gravadas. Deseja carregar outro arquivo mesmo assim?");
    const QString descartar = QStringLiteral("Descartar as alterações feitas desde a última gravação?");
    const auto cell = [this](const char* field) {
        return [this, field] {
            Focus(Form->GridEmpenho);
            Form->GridEmpenho->SetSelectedField(Form->cdsItens->FieldByName(QString::fromLatin1(field)));
        };
    };
    // What the cell's editor shows, or the control.
    const auto cellText = [this](const char* field) {
        return [this, field] {
            return Form->GridEmpenho->GetEditorMode() ? Form->GridEmpenho->GetInplaceEditor()->GetText()
                                                      : Value(Form->cdsItens, field);
        };
    };
    const auto editText = [](TCustomEdit* edit) { return [edit] { return edit->GetText(); }; };
    TFixtureQuotation semCnpj = NewSupplierQuotation();
    semCnpj.Fornec->At(0, "INSMF") = QString();
    const struct {
        const char* Name;
        TFixtureQuotation Quotation;
        std::function<void()> Enter;
        QString Typed;
        std::function<QString()> Shown;
        // Escape gives the stored value back, or (an edit) is the window's.
        bool EscapeRestores;
    } editors[] = {
        {"Valor Unitário", StandardQuotation(QStringLiteral("Menor Preço")), cell("VALOR"),
         QStringLiteral("5"), cellText("VALOR"), true},
        {"% Desconto", StandardQuotation(QStringLiteral("Maior Desconto")), cell("PERC"),
         QStringLiteral("7"), cellText("PERC"), true},
        {"Observação", StandardQuotation(QStringLiteral("Menor Preço")), cell("OBS"),
         QStringLiteral("X"), cellText("OBS"), true},
        {"edit", StandardQuotation(QStringLiteral("Menor Preço")), [this] { Focus(Form->EditValidade); },
         QStringLiteral("6"), editText(Form->EditValidade), false},
        {"masked edit", semCnpj, [this] { Focus(Form->EditCNPJ); }, QStringLiteral("9"),
         editText(Form->EditCNPJ), false},
        {"date edit", StandardQuotation(QStringLiteral("Menor Preço")), [this] { Focus(Form->YdDBDateEdit1); },
         QStringLiteral("1"), editText(Form->YdDBDateEdit1), true},
    };
    const struct {
        const char* Name;
        std::function<void()> Leave;
        const QString& Question;
    } ways[] = {
        {"the close box", [this] { Form->Close(); }, sair},
        {"Sair", [this] { Form->BtnSairClick(Form->BtnSair); }, sair},
        {"Carregar Arquivos", [this] { Form->BtnCarregarClick(Form->BtnCarregar); }, carregar},
        {"Cancelar", [this] { Form->BtnCancelarClick(Form->BtnCancelar); }, descartar},
    };
    int file = 0;
    for (const auto& editor : editors) {
        SCOPED_TRACE(editor.Name);
        WriteAndLoad(editor.Quotation, QStringLiteral("c%1.xml").arg(++file));
        editor.Enter();
        const QString stored = editor.Shown();
        ASSERT_FALSE(stored.contains(editor.Typed)) << stored.toStdString();
        UiTest::TypeText(editor.Typed);
        ASSERT_TRUE(editor.Shown().contains(editor.Typed)) << editor.Shown().toStdString();
        NewRequests();
        for (const auto& way : ways) {
            SCOPED_TRACE(way.Name);
            ASSERT_NO_FATAL_FAILURE(ExpectAskedOnceAndKept(way.Leave, way.Question));
            EXPECT_TRUE(editor.Shown().contains(editor.Typed)) << editor.Shown().toStdString();
        }
        // Escape gives the stored value back and asks nothing, or asks as
        // "Sair" does.
        if (!editor.EscapeRestores)
            App.Dialogs().Answer(IDNO);
        UiTest::Key(Qt::Key_Escape);
        UiTest::ProcessEvents();
        std::vector<TDialogRequest> asked = NewRequests();
        EXPECT_FALSE(Application()->GetTerminated());
        if (editor.EscapeRestores) {
            EXPECT_TRUE(asked.empty()) << Texts(asked);
            EXPECT_EQ(editor.Shown(), stored);
            EXPECT_FALSE(Form->AlteracoesPendentes());
            UiTest::TypeText(editor.Typed);
        } else {
            ASSERT_EQ(asked.size(), 1u) << Texts(asked);
            EXPECT_EQ(asked[0].Text, sair);
            EXPECT_TRUE(editor.Shown().contains(editor.Typed)) << editor.Shown().toStdString();
        }
        // "Sim" to Cancelar drops it.
        App.Dialogs().Answer(IDYES);
        Form->BtnCancelarClick(Form->BtnCancelar);
        UiTest::ProcessEvents();
        asked = NewRequests();
        ASSERT_EQ(asked.size(), 1u) << Texts(asked);
        EXPECT_EQ(asked[0].Text, descartar);
        EXPECT_FALSE(Form->AlteracoesPendentes());
        EXPECT_FALSE(editor.Shown().contains(editor.Typed)) << editor.Shown().toStdString();
    }
}

// A number cell takes a number as the form shows numbers: an "e" is refused
// as it is typed (no 1e1 read as ten), and a pasted text that is no such
// number gets the program's own message, keeps its cell and changes
// nothing; pasted as the form shows it, an amount is taken.
TEST_F(PrincipalTest, NumberCellsTakeNumbersAsTheFormShowsThem)
{
    const struct {
        const char* Tipo;
        const char* Field;
        const char* Pasted;
        double Read;
    } cells[] = {{"Maior Desconto", "PERC", "12,5", 12.5}, {"Menor Preço", "VALOR", "R$ 1.234,5", 1234.5}};
    int file = 0;
    for (const auto& c : cells) {
        SCOPED_TRACE(c.Field);
        WriteAndLoad(StandardQuotation(QString::fromUtf8(c.Tipo)), QStringLiteral("c%1.xml").arg(++file));
        TField* field = Form->cdsItens->FieldByName(QString::fromLatin1(c.Field));
        Focus(Form->GridEmpenho);
        NewRequests();
        for (const auto& [typed, read] : {std::pair{"1e1", 11.0}, std::pair{"30eEe", 30.0}, std::pair{"2E+5", 25.0}}) {
            SCOPED_TRACE(typed);
            Form->cdsItens->First();
            Form->GridEmpenho->SetSelectedField(field);
            const int beeps = MessageBeepCount();
            UiTest::TypeText(QString::fromLatin1(typed));
            EXPECT_GT(MessageBeepCount(), beeps);
            UiTest::Key(Qt::Key_Return);
            UiTest::ProcessEvents();
            ASSERT_TRUE(Form->cdsItens->Locate(QStringLiteral("ITEMORC"), Variant(1), TLocateOptions()));
            EXPECT_EQ(field->GetAsFloat(), read);
        }
        const std::vector<TDialogRequest> typed = NewRequests();
        EXPECT_TRUE(typed.empty()) << Texts(typed);

        Form->cdsItens->First();
        Form->GridEmpenho->SetSelectedField(field);
        const double before = field->GetAsFloat();
        QGuiApplication::clipboard()->setText(QStringLiteral("30eEe"));
        UiTest::Key(Qt::Key_F2);
        UiTest::Key(Qt::Key_V, Qt::ControlModifier);
        App.Dialogs().Answer(IDOK);
        UiTest::Key(Qt::Key_Return);
        UiTest::ProcessEvents();
        const std::vector<TDialogRequest> asked = NewRequests();
        ASSERT_EQ(asked.size(), 1u) << Texts(asked);
        EXPECT_EQ(asked[0].Text, QStringLiteral("\"30eEe\" não é um número. Digite só algarismos, o separador decimal "
                                                "\",\", o de milhares \".\" e o símbolo da moeda \"R$\", como o "
                                                "formulário mostra os números (por exemplo, R$ 1.234,56)."));
        EXPECT_FALSE(asked[0].Text.contains(QStringLiteral("ponto flutuante")));
        EXPECT_TRUE(Form->GridEmpenho->GetEditorMode());
        EXPECT_EQ(Form->GridEmpenho->GetInplaceEditor()->GetText(), QStringLiteral("30eEe"));
        EXPECT_EQ(field->GetAsFloat(), before);

        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.Pasted));
        Form->GridEmpenho->GetInplaceEditor()->SelectAll();
        UiTest::Key(Qt::Key_V, Qt::ControlModifier);
        UiTest::Key(Qt::Key_Return);
        UiTest::ProcessEvents();
        EXPECT_TRUE(NewRequests().empty());
        ASSERT_TRUE(Form->cdsItens->Locate(QStringLiteral("ITEMORC"), Variant(1), TLocateOptions()));
        EXPECT_EQ(field->GetAsFloat(), c.Read);
    }
}

// Numbers show whole in the grid and the heading at the sizes a user
// reaches: a quantity of 12.345,6789, the largest unit prices and totals the
// fields take, loaded and typed, at 640 x 480 and at the designed size.
TEST_F(PrincipalTest, NumbersShowWholeInTheGridAndTheHeading)
{
    TFixtureQuotation quotation = StandardQuotation(QStringLiteral("Menor Preço"));
    // Stored as items 2, 1 and 3.
    const struct {
        size_t Row;
        double Qtd;
        double Valor;
    } items[] = {{1, 12345.6789, 9.5}, {0, 1, 100001209450019.0}, {2, 99999999999.99999, 9999999.99999}};
    for (const auto& item : items) {
        quotation.Itens->At(item.Row, "QTD") = item.Qtd;
        quotation.Itens->At(item.Row, "VALOR") = item.Valor;
        quotation.Itens->At(item.Row, "TOTAL") = item.Qtd * item.Valor;
    }
    WriteAndLoad(quotation, QStringLiteral("c123.xml"));
    NewRequests();
    // Typed: a price of eighteen integer digits, fifteen of them significant.
    Focus(Form->GridEmpenho);
    Form->GridEmpenho->SetSelectedField(Form->cdsItensVALOR);
    UiTest::TypeText(QStringLiteral("123.456.789.012.345.000,00"));
    UiTest::Key(Qt::Key_Return);
    UiTest::ProcessEvents();
    ASSERT_TRUE(Form->cdsItens->Locate(QStringLiteral("ITEMORC"), Variant(1), TLocateOptions()));
    ASSERT_GT(Form->cdsItensVALOR->GetAsFloat(), 1e17);
    const std::vector<TDialogRequest> asked = NewRequests();
    EXPECT_TRUE(asked.empty()) << Texts(asked);

    TCanvas* canvas = Form->GridEmpenho->GetCanvas();
    TDBGridColumns* columns = Form->GridEmpenho->GetColumns();
    for (int32_t i = 0; i < columns->GetCount(); ++i) {
        TColumn* column = columns->GetItems(i);
        if (!column->GetVisible() || !dynamic_cast<TNumericField*>(column->GetField()))
            continue;
        SCOPED_TRACE(column->GetFieldName().toStdString());
        canvas->SetFont(column->GetFont());
        for (Form->cdsItens->First(); !Form->cdsItens->GetEOF(); Form->cdsItens->Next()) {
            const QString shown = column->GetField()->GetDisplayText();
            EXPECT_LE(canvas->TextWidth(shown) + 4, column->GetWidth()) << shown.toStdString();
        }
    }
    for (const int32_t width : {640, 880}) {
        SCOPED_TRACE(width);
        Form->SetClientSize(width, width == 640 ? 480 : 601);
        UiTest::ProcessEvents();
        canvas->SetFont(Form->LbTotal->GetFont());
        EXPECT_LE(canvas->TextWidth(Form->LbTotal->GetCaption()), Form->LbTotal->GetWidth());
        EXPECT_LE(Form->LbTotal->GetLeft() + Form->LbTotal->GetWidth(), Form->pnCabecalho->GetClientWidth());
        UiTest::SaveScreenshot(Form, QStringLiteral("numeros-%1").arg(width));
    }

    // A column narrowed by hand marks a price it cannot hold across the cell:
    // nothing of it runs to the cell's left edge, as a cut number would.
    Form->cdsItens->First();
    Form->GridEmpenho->GetColumns()->GetItems(8)->SetWidth(40);
    UiTest::ProcessEvents();
    // Item 2's price: after the indicator and five visible columns.
    const TRect cell = Form->GridEmpenho->CellRect(1 + 5, 2);
    const QImage shot = UiTest::Grab(Form->GridEmpenho);
    const auto dark = [&](int32_t x, int32_t y) {
        const TColor c = UiTest::PixelColor(shot, x + Form->GridEmpenho->GetNCMargins().Left,
                                            y + Form->GridEmpenho->GetNCMargins().Top);
        return Red(c) < 100 && Green(c) < 100 && Blue(c) < 100;
    };
    int32_t marks = 0;
    for (int32_t y = cell.Top + 2; y < cell.Bottom - 2; ++y) {
        EXPECT_FALSE(dark(cell.Left, y) || dark(cell.Left + 1, y)) << y;
        for (int32_t x = cell.Left; x < cell.Right; ++x)
            marks += dark(x, y);
    }
    EXPECT_GT(marks, 0);
    UiTest::SaveScreenshot(Form, QStringLiteral("numeros-estreita"));
}

// The number edits show the widest number their fields show whole, away
// from the focus: the minimum billing and the lot's total.
TEST_F(PrincipalTest, NumberEditsShowTheirWidestNumberWhole)
{
    // Fifteen digits: the widest the currency shows in full.
    constexpr double Maior = 999999999999999.0;
    TFixtureQuotation quotation = StandardQuotation(QStringLiteral("Menor Preço"), true);
    quotation.Fornec->At(0, "FATU_MINIMO") = Maior;
    for (size_t row = 0; row < quotation.Itens->Rows.size(); ++row)
        quotation.Itens->At(row, "VATOLOTE") = Maior;
    WriteAndLoad(quotation, QStringLiteral("c123.xml"));
    Focus(Form->GridEmpenho);
    TBitmap medida;
    TCanvas& canvas = *medida.GetCanvas();
    for (TDBEdit* edit : {Form->EditFaturamento, Form->DBEditValorLote}) {
        SCOPED_TRACE(edit->GetName().toStdString());
        canvas.SetFont(edit->GetFont());
        EXPECT_FALSE(edit->GetText().contains(u'E')) << edit->GetText().toStdString();
        // Inside the sunken border and the text's margins.
        EXPECT_LE(canvas.TextWidth(edit->GetText()) + 8, edit->GetWidth()) << edit->GetText().toStdString();
    }
}

// A number opens for editing as it shows: in the grid's editor as the user
// opens it, and in a number edit with the focus, no digit of the binary form
// shows that nobody typed. Changed and taken back as it stands, the price is
// stored, with no word.
TEST_F(PrincipalTest, ANumberOpensForEditingAsItShowsAndIsTakenBackAsItStands)
{
    constexpr double Preco = 99999999999.99;
    const QString shown = QStringLiteral("99.999.999.999,99");
    TFixtureQuotation quotation = StandardQuotation(QStringLiteral("Menor Preço"), true);
    // Item 1 is stored second.
    quotation.Itens->At(1, "VALOR") = Preco;
    for (size_t row = 0; row < quotation.Itens->Rows.size(); ++row)
        quotation.Itens->At(row, "VATOLOTE") = Preco;
    WriteAndLoad(quotation, QStringLiteral("c123.xml"));
    NewRequests();
    ASSERT_TRUE(Form->cdsItens->Locate(QStringLiteral("ITEMORC"), Variant(1), TLocateOptions()));
    EXPECT_EQ(Form->cdsItensVALOR->GetDisplayText(), shown);

    Focus(Form->DBEditValorLote);
    EXPECT_EQ(Form->DBEditValorLote->GetText(), shown);

    Focus(Form->GridEmpenho);
    Form->GridEmpenho->SetSelectedField(Form->cdsItensVALOR);
    UiTest::Key(Qt::Key_F2);
    ASSERT_TRUE(Form->GridEmpenho->GetEditorMode());
    EXPECT_EQ(Form->GridEmpenho->GetInplaceEditor()->GetText(), shown);
    UiTest::Key(Qt::Key_Home);
    UiTest::Key(Qt::Key_Delete);
    UiTest::TypeText(QStringLiteral("8"));
    UiTest::Key(Qt::Key_Return);
    UiTest::ProcessEvents();
    const std::vector<TDialogRequest> asked = NewRequests();
    EXPECT_TRUE(asked.empty()) << Texts(asked);
    ASSERT_TRUE(Form->cdsItens->Locate(QStringLiteral("ITEMORC"), Variant(1), TLocateOptions()));
    EXPECT_EQ(Form->cdsItensVALOR->GetAsFloat(), 89999999999.99);
    EXPECT_EQ(Form->cdsItensVALOR->GetDisplayText(), QStringLiteral("89.999.999.999,99"));
}

// Enter on the last item posts its answer and closes the cell's editor, in
// each judgement and from the note's cell too: the next key starts a new
// answer and never lands inside the one saved.
TEST_F(PrincipalTest, EnterOnTheLastItemPostsAndClosesTheEditor)
{
    const struct {
        const char* Tipo;
        const char* Priced;
        const char* Cell;
        const char* Typed;
        const char* Stored;  // as the cell opens it again
    } cases[] = {
        {"Menor Preço", "VALOR", "VALOR", "5", "5,00"},
        {"Maior Desconto", "PERC", "PERC", "5", "5"},
        {"Menor Acrescimo", "PERC", "PERC", "7,5", "7,5"},
        {"Menor Preço", "VALOR", "OBS", "MARCA A", "MARCA A"},
    };
    int file = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Tipo) + " " + c.Cell);
        WriteAndLoad(StandardQuotation(QString::fromUtf8(c.Tipo)), QStringLiteral("c%1.xml").arg(++file));
        NewRequests();
        TField* priced = Form->cdsItens->FieldByName(QString::fromLatin1(c.Priced));
        TField* cell = Form->cdsItens->FieldByName(QString::fromLatin1(c.Cell));
        Focus(Form->GridEmpenho);
        Form->cdsItens->Last();
        Form->GridEmpenho->SetSelectedField(cell);
        UiTest::TypeText(QString::fromLatin1(c.Typed));
        UiTest::Key(Qt::Key_Return);
        UiTest::ProcessEvents();
        EXPECT_EQ(Form->cdsItens->FieldByName(QStringLiteral("ITEMORC"))->GetAsInteger(), 3);
        EXPECT_EQ(Form->cdsItens->GetState(), dsBrowse);
        EXPECT_EQ(cell->GetText(), QString::fromLatin1(c.Stored));
        EXPECT_FALSE(Form->GridEmpenho->GetEditorMode());
        EXPECT_EQ(Form->GridEmpenho->GetSelectedField(), priced);
        UiTest::TypeText(QStringLiteral("9"));
        UiTest::Key(Qt::Key_Return);
        UiTest::ProcessEvents();
        EXPECT_EQ(priced->GetAsFloat(), 9.0);
        if (cell != priced) {
            EXPECT_EQ(cell->GetText(), QString::fromLatin1(c.Stored));
        }
        const std::vector<TDialogRequest> asked = NewRequests();
        EXPECT_TRUE(asked.empty()) << Texts(asked);
    }
}

// Each read-only box of the form beeps at a key that would change it, as
// the grid's read-only cells do, and keeps its value: the path, the title,
// the detailed description, the lot and its total, and a registered
// supplier's code and name.
TEST_F(PrincipalTest, EveryReadOnlyBoxBeepsAtAKeyItRefuses)
{
    WriteAndLoad(StandardQuotation(QStringLiteral("Menor Preço"), true), QStringLiteral("c123.xml"));
    NewRequests();
    TCustomEdit* const boxes[] = {Form->EditCaminho,   Form->DBMemoTitulo,    Form->DBMemoDescricao, Form->DBEditLote,
                                  Form->DBEditValorLote, Form->EditCodigo, Form->EditNome};
    const std::function<void()> keys[] = {
        [] { UiTest::TypeText(QStringLiteral("9")); },
        [] { UiTest::Key(Qt::Key_Backspace); },
        [] { UiTest::Key(Qt::Key_Delete); },
        [] { UiTest::Key(Qt::Key_V, Qt::ControlModifier); },
    };
    QGuiApplication::clipboard()->setText(QStringLiteral("X"));
    for (TCustomEdit* box : boxes) {
        SCOPED_TRACE(box->GetName().toStdString());
        Focus(box);
        ASSERT_TRUE(box->Focused());
        UiTest::Key(Qt::Key_End);
        const QString text = box->GetText();
        for (size_t key = 0; key < std::size(keys); ++key) {
            SCOPED_TRACE(key);
            const int beeps = MessageBeepCount();
            keys[key]();
            UiTest::ProcessEvents();
            EXPECT_EQ(MessageBeepCount(), beeps + 1);
            EXPECT_EQ(box->GetText(), text);
        }
    }
    EXPECT_FALSE(Form->AlteracoesPendentes());
    EXPECT_EQ(Form->cdsPrincipal->GetChangeCount(), 0);
    const std::vector<TDialogRequest> asked = NewRequests();
    EXPECT_TRUE(asked.empty()) << Texts(asked);
}

// The price typed into a grid cell, one character, is asked for also when
// "Sair" is clicked with the mouse and the cell is left for the button.
TEST_F(PrincipalTest, OneCharacterInAGridCellIsAskedForWhenSairIsClicked)
{
    WriteAndLoad(StandardQuotation(QStringLiteral("Menor Preço")), QStringLiteral("c123.xml"));
    Focus(Form->GridEmpenho);
    Form->GridEmpenho->SetSelectedField(Form->cdsItensVALOR);
    UiTest::TypeText(QStringLiteral("5"));
    NewRequests();
    App.Dialogs().Answer(IDNO);
    UiTest::Click(Form->BtnSair);
    UiTest::ProcessEvents();
    const std::vector<TDialogRequest> asked = NewRequests();
    ASSERT_EQ(asked.size(), 1u) << Texts(asked);
    EXPECT_EQ(asked[0].Text, QStringLiteral("Existem alterações não gravadas. Deseja sair mesmo assim?"));
    EXPECT_FALSE(Application()->GetTerminated());
    EXPECT_EQ(Form->cdsItensVALOR->GetAsFloat(), 5);
}

// Escape over a date typed into the date edit gives the field's date back
// and goes no further: the window neither closes nor asks. With nothing
// typed, Escape is the window's again.
TEST_F(PrincipalTest, EscapeInTheDateEditRestoresTheTypedDate)
{
    WriteAndLoad(StandardQuotation(QStringLiteral("Menor Preço")), QStringLiteral("c123.xml"));
    Focus(Form->YdDBDateEdit1);
    const QString stored = Form->YdDBDateEdit1->GetText();
    UiTest::TypeText(QStringLiteral("15012027"));
    ASSERT_NE(Form->YdDBDateEdit1->GetText(), stored);
    NewRequests();
    UiTest::Key(Qt::Key_Escape);
    UiTest::ProcessEvents();
    const std::vector<TDialogRequest> asked = NewRequests();
    EXPECT_TRUE(asked.empty()) << Texts(asked);
    EXPECT_FALSE(Application()->GetTerminated());
    EXPECT_EQ(Form->YdDBDateEdit1->GetText(), stored);
    EXPECT_TRUE(Form->YdDBDateEdit1->Focused());
    EXPECT_FALSE(Form->AlteracoesPendentes());
    UiTest::Key(Qt::Key_Escape);
    UiTest::ProcessEvents();
    EXPECT_TRUE(NewRequests().empty());
    EXPECT_TRUE(Application()->GetTerminated());
}

// Answers posted and not saved: "Carregar Arquivos" asks before another
// file takes their place, each time; "Não" keeps them and opens nothing.
TEST_F(PrincipalTest, LoadingAnotherFileOverUnsavedAnswersAsksFirst)
{
    const QString path = WriteAndLoad(StandardQuotation(QStringLiteral("Menor Preço")), QStringLiteral("c123.xml"));
    EditItem(1);
    Form->cdsItensVALOR->SetAsFloat(5);
    Form->cdsItens->Post();
    const QStringList typed = TableContents();
    NewRequests();
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        App.Dialogs().Answer(IDNO);
        UiTest::Click(Form->BtnCarregar);
        const std::vector<TDialogRequest> asked = NewRequests();
        ASSERT_EQ(asked.size(), 1u) << Texts(asked);
        EXPECT_EQ(asked[0].Kind, dkMessageBox);
        EXPECT_EQ(asked[0].Text,
                  QStringLiteral("Existem alterações não gravadas. Deseja carregar outro arquivo mesmo assim?"));
        EXPECT_EQ(TableContents(), typed);
    }
    Load(path);
    EXPECT_EQ(NewRequests().size(), 2u);
    EXPECT_FALSE(Form->AlteracoesPendentes());
    EXPECT_NE(TableContents(), typed);
}

TEST_F(PrincipalTest, LeavingWithNothingTypedEndsAtOnce)
{
    WriteAndLoad(StandardQuotation(QStringLiteral("Menor Preço")), QStringLiteral("c123.xml"));
    NewRequests();
    UiTest::Key(Qt::Key_Escape);
    UiTest::ProcessEvents();
    EXPECT_TRUE(NewRequests().empty());
    EXPECT_TRUE(Application()->GetTerminated());
}

TEST_F(PrincipalTest, CancelarDiscardsTheAnswersSinceTheLastLoad)
{
    WriteAndLoad(StandardQuotation(QStringLiteral("Menor Preço")), QStringLiteral("c123.xml"));
    const QStringList loaded = TableContents();
    const QString total = Form->LbTotal->GetCaption();
    NewRequests();
    // Without changes it does nothing.
    UiTest::Click(Form->BtnCancelar);
    EXPECT_TRUE(NewRequests().empty());

    EditItem(1);
    Form->cdsItensVALOR->SetAsFloat(5);
    Form->cdsItens->Post();
    Form->cdsFornec->Edit();
    Form->cdsFornec->FieldByName(QStringLiteral("CONTATO"))->SetAsString(QStringLiteral("ANA"));
    App.Dialogs().Answer(IDNO);
    UiTest::Click(Form->BtnCancelar);
    std::vector<TDialogRequest> asked = NewRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Flags, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_EQ(Value(Form->cdsFornec, "CONTATO"), QStringLiteral("ANA"));

    App.Dialogs().Answer(IDYES);
    UiTest::Click(Form->BtnCancelar);
    EXPECT_EQ(NewRequests().size(), 1u);
    EXPECT_EQ(TableContents(), loaded);
    EXPECT_EQ(Form->LbTotal->GetCaption(), total);
    EXPECT_FALSE(Form->AlteracoesPendentes());
}

namespace {

// In a process of its own, with the machine's queues in sight: the program
// starts and shows its main form without reading the printers, and the
// design, built when first asked for, prints on the default printer.
int StartsWithoutReadingThePrinters()
{
    const TSpoolerQueues shown(false);
    UiTest::TUiApp app;
    TFPrincipal* form = StartPrincipal(app);
    if (SpoolerLibraryLoaded())
        return 1;
    TppReport* report = form->Relatorio();
    if (!SpoolerLibraryLoaded())
        return 2;
    if (!PrintsOnTheDefaultPrinter(report))
        return 3;
    return 0;
}

}  // namespace

TEST(PrincipalStartTest, TheProgramStartsWithoutReadingThePrinters)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(StartsWithoutReadingThePrinters()), testing::ExitedWithCode(0), "");
}

// The first open dialog starts in the user's documents (home without them),
// never among the program's files; later in the folder of the quotation
// shown, also after a save deleted the received file, whose name it no
// longer proposes.
TEST_F(PrincipalTest, TheOpenDialogStartsWhereTheUserKeepsQuotations)
{
    const QString casa = TestOutput::FilePath(QStringLiteral("casa"));
    QDir(casa).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(casa + QStringLiteral("/config")));
    const QByteArray home = qgetenv("HOME");
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(casa));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(casa + QStringLiteral("/config")));
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", home);
        qputenv("XDG_CONFIG_HOME", config);
    });
    NewRequests();
    for (const bool documents : {false, true}) {
        SCOPED_TRACE(documents);
        if (documents) {
            ASSERT_TRUE(QDir().mkpath(casa + QStringLiteral("/Documents")));
        }
        App.Dialogs().AnswerCancel();
        UiTest::Click(Form->BtnCarregar);
        const std::vector<TDialogRequest> asked = NewRequests();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(QDir(asked[0].InitialDir).absolutePath(),
                  documents ? casa + QStringLiteral("/Documents") : casa);
        EXPECT_TRUE(asked[0].FileName.isEmpty());
    }

    WriteAndLoad(StandardQuotation(QStringLiteral("Menor Preço")), QStringLiteral("c123.xml"));
    App.Dialogs().Answer(IDOK);
    Confirm();
    ASSERT_FALSE(QFile::exists(PathOf(QStringLiteral("c123.xml"))));
    NewRequests();
    App.Dialogs().AnswerCancel();
    UiTest::Click(Form->BtnCarregar);
    const std::vector<TDialogRequest> asked = NewRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].InitialDir, Folder + u'/');
    EXPECT_TRUE(asked[0].FileName.isEmpty()) << asked[0].FileName.toStdString();
}

// The heading's right column (supplier, quotation number, total) shows
// whole at 640 x 480, each caption before its value; at the designed size
// it stands where it was drawn.
TEST_F(PrincipalTest, TheHeadingsRightColumnShowsWholeAtTheSmallestSize)
{
    WriteAndLoad(StandardQuotation(QStringLiteral("Menor Preço")), QStringLiteral("c123.xml"));
    const std::pair<TControl*, TControl*> linhas[] = {
        {Form->lbCliente, Form->DBTextCliente},     {Form->lbFornecedor, Form->DBTextFornecedor},
        {Form->lbNumOrc, Form->DBTextNumOrc},       {Form->lbRotuloTotal, Form->LbTotal},
    };
    for (const int32_t width : {640, 880}) {
        SCOPED_TRACE(width);
        Form->SetClientSize(width, 601);
        UiTest::ProcessEvents();
        const int32_t right = Form->pnCabecalho->GetClientWidth();
        for (const auto& [rotulo, valor] : linhas) {
            SCOPED_TRACE(valor->GetName().toStdString());
            EXPECT_LE(rotulo->GetLeft() + rotulo->GetWidth(), valor->GetLeft());
            EXPECT_LE(valor->GetLeft() + valor->GetWidth(), right);
            EXPECT_GT(valor->GetWidth(), 0);
        }
        EXPECT_LT(Form->DBTextCliente->GetLeft() + Form->DBTextCliente->GetWidth(), Form->BevelCabecalho->GetLeft());
        EXPECT_LT(Form->BevelCabecalho->GetLeft(), Form->lbFornecedor->GetLeft());
        if (width == 880) {
            EXPECT_EQ(Form->lbFornecedor->GetLeft(), 462);
            EXPECT_EQ(Form->DBTextNumOrc->GetLeft(), 612);
            EXPECT_EQ(Form->DBTextNumOrc->GetWidth(), 260);
            EXPECT_EQ(Form->DBTextCliente->GetWidth(), 380);
        }
        UiTest::SaveScreenshot(Form, QStringLiteral("cabecalho-%1").arg(width));
    }
}

// Both heading columns show whole at 640 x 480 with texts as long as the
// fields take: a value too long for its width wraps onto more lines, the
// rows below it move down and the heading grows to hold them; the pages
// start below it.
TEST_F(PrincipalTest, BothHeadingColumnsShowWholeAtTheSmallestSize)
{
    TFixtureQuotation quotation = StandardQuotation(QStringLiteral("Menor Preço"));
    quotation.Top.At(0, "NOME") = QStringLiteral("PREFEITURA MUNICIPAL DE VALE DAS ARAUCÁRIAS DO SUL");
    quotation.Top.At(0, "ENDERECO") = QStringLiteral("AVENIDA PRESIDENTE JUSCELINO KUBITSCHEK DE OLIVEIRA, 1580 - CENTRO");
    quotation.Top.At(0, "CONTATO") = QStringLiteral("SETOR DE COMPRAS - ANA PAULA RIBEIRO DOS SANTOS");
    quotation.Fornec->At(0, "NOME") = QStringLiteral("PAPELARIA E LIVRARIA CENTRAL DO VALE COMERCIO LTDA");
    WriteAndLoad(quotation, QStringLiteral("c123.xml"));
    const std::pair<TControl*, TLabel*> esquerda[] = {{Form->lbCliente, Form->DBTextCliente},
                                                      {Form->lbEndereco, Form->DBTextEndereco},
                                                      {Form->lbContato, Form->DBTextContato}};
    const std::pair<TControl*, TLabel*> direita[] = {{Form->lbFornecedor, Form->DBTextFornecedor},
                                                     {Form->lbNumOrc, Form->DBTextNumOrc},
                                                     {Form->lbRotuloTotal, Form->LbTotal}};
    TBitmap medida;
    TCanvas& canvas = *medida.GetCanvas();
    for (const auto& size : {std::pair{640, 480}, std::pair{880, 601}}) {
        SCOPED_TRACE(size.first);
        Form->SetBounds(0, 0, size.first, size.second);
        UiTest::ProcessEvents();
        const int32_t right = Form->pnCabecalho->GetClientWidth();
        for (const auto& coluna : {std::span(esquerda), std::span(direita)}) {
            int32_t below = 0;
            for (const auto& [rotulo, valor] : coluna) {
                SCOPED_TRACE(valor->GetName().toStdString());
                // The whole text in its box, lines broken at blanks.
                canvas.SetFont(valor->GetFont());
                TRect needed(0, 0, valor->GetWidth(), 0);
                DrawText(canvas, valor->GetCaption(), needed, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
                EXPECT_LE(needed.Right, valor->GetWidth());
                EXPECT_LE(needed.Bottom, valor->GetHeight());
                EXPECT_LE(rotulo->GetLeft() + rotulo->GetWidth(), valor->GetLeft());
                EXPECT_LE(valor->GetLeft() + valor->GetWidth(), right);
                EXPECT_GE(valor->GetTop(), below);
                EXPECT_EQ(rotulo->GetTop(), valor->GetTop());
                below = valor->GetTop() + valor->GetHeight();
                EXPECT_LE(below, Form->pnCabecalho->GetClientHeight());
            }
        }
        EXPECT_LT(Form->DBTextCliente->GetLeft() + Form->DBTextCliente->GetWidth(), Form->BevelCabecalho->GetLeft());
        EXPECT_EQ(Form->PageControl->GetTop(), Form->pnCabecalho->GetTop() + Form->pnCabecalho->GetHeight());
        UiTest::SaveScreenshot(Form, QStringLiteral("cabecalho-longo-%1").arg(size.first));
    }
}

// Two windows of the program on one quotation: the second is told the first
// shows it and opens nothing, before and after the first answers it; an
// earlier answer the second window shows is not written over by the first,
// whose answers stay. Once the first lets go, the second opens it.
TEST_F(PrincipalTest, TwoWindowsNeverWriteOverEachOthersAnswers)
{
    const QString recebido = WriteAndLoad(StandardQuotation(QStringLiteral("Menor Preço")), QStringLiteral("c123.xml"));
    // A form of no owner: the application's forms are named once.
    std::unique_ptr<TFPrincipal> outra(new TFPrincipal(nullptr));
    UiTest::ShowForm(outra.get());
    const auto abre = [&](const QString& arquivo, bool recusado = true) {
        NewRequests();
        UiTest::ShowForm(outra.get());
        App.Dialogs().AnswerFile(arquivo);
        if (recusado)
            App.Dialogs().Answer(IDOK);
        UiTest::Click(outra->BtnCarregar);
        // Back to the first window, which the user clicks next.
        UiTest::ShowForm(Form);
        return NewRequests();
    };
    std::vector<TDialogRequest> asked = abre(recebido);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].Text, MensagemArquivoEmUso(recebido));
    EXPECT_EQ(asked[1].Flags, MB_OK | MB_ICONWARNING);
    EXPECT_TRUE(outra->EditCaminho->GetText().isEmpty());
    EXPECT_FALSE(outra->cdsPrincipal->GetActive() && !outra->cdsPrincipal->IsEmpty());

    // The same window opens its own quotation again.
    Load(recebido);
    EXPECT_EQ(Form->EditCaminho->GetText(), recebido);
    EditItem(1);
    Form->cdsItensVALOR->SetAsFloat(7);
    Form->cdsItens->Post();
    App.Dialogs().Answer(IDOK);
    Confirm();
    const QString retorno = PathOf(QStringLiteral("RET_C123.XML"));
    ASSERT_TRUE(QFile::exists(retorno));
    asked = abre(retorno);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].Text, MensagemArquivoEmUso(retorno));

    // The other window shows an earlier answer; this one answers the same
    // received file again.
    WriteAndLoad(StandardQuotation(QStringLiteral("Menor Preço")), QStringLiteral("c124.xml"));
    const QString retorno124 = PathOf(QStringLiteral("RET_C124.XML"));
    WriteQuotation(StandardQuotation(QStringLiteral("Menor Preço")), retorno124);
    const QByteArray anterior = Bytes(QStringLiteral("RET_C124.XML"));
    asked = abre(retorno124, false);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(outra->EditCaminho->GetText(), retorno124);
    EditItem(1);
    Form->cdsItensVALOR->SetAsFloat(9);
    Form->cdsItens->Post();
    NewRequests();
    App.Dialogs().Answer(IDOK);
    Confirm();
    asked = NewRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].Text.startsWith(MensagemArquivoEmUso(retorno124))) << asked[0].Text.toStdString();
    EXPECT_EQ(Bytes(QStringLiteral("RET_C124.XML")), anterior);
    EXPECT_TRUE(QFile::exists(PathOf(QStringLiteral("c124.xml"))));
    EXPECT_EQ(Form->cdsItensVALOR->GetAsFloat(), 9);
    EXPECT_TRUE(Form->AlteracoesPendentes());

    // Once the other window lets go, the answer is written.
    outra.reset();
    UiTest::ShowForm(Form);
    App.Dialogs().Answer(IDOK);
    Confirm();
    asked = NewRequests();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().Text, QStringLiteral("Arquivo salvo com sucesso!"));
    EXPECT_NE(Bytes(QStringLiteral("RET_C124.XML")), anterior);
}

// A quotation on a file system that keeps no locks (some network shares):
// nothing keeps a second window out, so each window that opens it says so,
// once; saving it afterwards says nothing more.
TEST_F(PrincipalTest, WhereTheFileSystemKeepsNoLocksEachWindowSaysAnotherIsNotKeptOut)
{
    const TRefusedLocks refused;
    const QString recebido = PathOf(QStringLiteral("c123.xml"));
    WriteQuotation(StandardQuotation(QStringLiteral("Menor Preço")), recebido);
    NewRequests();
    Load(recebido, {IDOK});
    std::vector<TDialogRequest> asked = NewRequests();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].Text, MensagemSemTravas(recebido));
    EXPECT_EQ(asked[1].Flags, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(Form->EditCaminho->GetText(), recebido);

    std::unique_ptr<TFPrincipal> outra(new TFPrincipal(nullptr));
    UiTest::ShowForm(outra.get());
    App.Dialogs().AnswerFile(recebido);
    App.Dialogs().Answer(IDOK);
    UiTest::Click(outra->BtnCarregar);
    asked = NewRequests();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].Text, MensagemSemTravas(recebido));
    EXPECT_EQ(outra->EditCaminho->GetText(), recebido);
    outra.reset();

    UiTest::ShowForm(Form);
    App.Dialogs().Answer(IDOK);
    Confirm();
    asked = NewRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Text, QStringLiteral("Arquivo salvo com sucesso!"));
    EXPECT_TRUE(QFile::exists(PathOf(QStringLiteral("RET_C123.XML"))));
}
