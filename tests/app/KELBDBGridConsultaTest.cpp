#include "app/KELBDBGridConsulta.h"
#include "app/uDMBPL.h"
#include "platform/data/DBClient.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>
#include "tests/support/QStringPrint.h"

namespace {

constexpr TColor Gray = RGB(0x40, 0x40, 0x40);

// An items table (ITEMORC, DESCRICAO, QTD, Decisao, MARCA, VALOR, OBS, FOTO)
// in a grid on a form.
struct GridConsultaTest : ::testing::Test {
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();
    TClientDataSet* Table = new TClientDataSet(Form);
    TDataSource* Source = new TDataSource(Form);
    TKELBDBGridConsulta* Grid = new TKELBDBGridConsulta(Form);

    GridConsultaTest()
    {
        TFieldDefs* defs = Table->GetFieldDefs();
        defs->Add(QStringLiteral("ITEMORC"), ftInteger);
        defs->Add(QStringLiteral("DESCRICAO"), ftString, 40);
        defs->Add(QStringLiteral("QTD"), ftFloat);
        defs->Add(QStringLiteral("Decisao"), ftString, 10);
        defs->Add(QStringLiteral("MARCA"), ftString, 1);
        defs->Add(QStringLiteral("VALOR"), ftFloat);
        defs->Add(QStringLiteral("OBS"), ftMemo);
        defs->Add(QStringLiteral("FOTO"), ftBlob);
        Table->CreateDataSet();
        const char* descricoes[] = {"Caneta", "Lápis", "Borracha", "Apontador", "Régua", "Cola"};
        for (int32_t i = 0; i < 6; ++i) {
            Table->Append();
            Field("ITEMORC")->SetAsInteger(i + 1);
            Field("DESCRICAO")->SetAsString(QString::fromUtf8(descricoes[i]));
            Field("QTD")->SetAsFloat(10 - i);
            Field("Decisao")->SetAsString(QStringLiteral("d%1").arg(i % 3));
            Field("MARCA")->SetAsString(QStringLiteral("N"));
            Table->Post();
        }
        Table->MergeChangeLog();
        Table->SetIndexFieldNames(QStringLiteral("ITEMORC"));
        Table->First();
        Source->SetDataSet(Table);
        Form->SetClientSize(640, 220);
        Grid->SetParent(Form);
        Grid->SetBounds(8, 8, 620, 200);
        Grid->SetDataSource(Source);
        const std::pair<const char*, int32_t> columns[] = {{"ITEMORC", 40}, {"DESCRICAO", 120}, {"QTD", 60},
                                                           {"Decisao", 70}, {"MARCA", 40},      {"VALOR", 60},
                                                           {"OBS", 50},     {"FOTO", 50}};
        for (const auto& [name, width] : columns) {
            TColumn* column = Grid->GetColumns()->Add();
            column->SetFieldName(QString::fromLatin1(name));
            column->SetWidth(width);
        }
    }

    TField* Field(const char* name) const { return Table->FieldByName(QString::fromLatin1(name)); }

    // The ITEMORC of every row, in the view's order.
    std::vector<int32_t> Order() const
    {
        std::vector<int32_t> order;
        const TBookmark here = Table->GetBookmark();
        for (Table->First(); !Table->GetEOF(); Table->Next())
            order.push_back(Field("ITEMORC")->GetAsInteger());
        Table->GotoBookmark(here);
        return order;
    }

    TPoint CellCentre(int32_t column, int32_t row) const
    {
        const TRect rect = Grid->CellRect(1 + column, row);
        return TPoint(rect.Left + rect.Width() / 2, rect.Top + rect.Height() / 2);
    }
    void ClickTitle(int32_t column) { UiTest::Click(Grid, CellCentre(column, 0)); }

    // A pixel at a client point of the grid (inside its border).
    TColor Pixel(const QImage& shot, int32_t x, int32_t y) const
    {
        return UiTest::PixelColor(shot, x + Grid->GetNCMargins().Left, y + Grid->GetNCMargins().Top);
    }
};

} // namespace

TEST_F(GridConsultaTest, StartsWithTheItemsGridsLookAndOnePictureModule)
{
    EXPECT_EQ(Grid->GetDrawingStyle(), gdsGradient);
    EXPECT_EQ(Grid->GetFixedColor(), 10197760);
    EXPECT_EQ(Grid->GetGradientStartColor(), 8421440);
    EXPECT_EQ(Grid->GetGradientEndColor(), 10987091);
    EXPECT_TRUE(Grid->GetReadOnly());
    EXPECT_EQ(Grid->GetOptions(), (TDBGridOptions{dgTitles, dgIndicator, dgColumnResize, dgTabs,
                                                  dgAlwaysShowSelection, dgTitleClick}));
    EXPECT_EQ(Grid->GetFont()->GetName(), QStringLiteral("Tahoma"));
    EXPECT_EQ(Grid->GetTitleFont()->GetColor(), clWhite);
    EXPECT_EQ(Grid->GetCorPar(), 15134703);
    EXPECT_EQ(Grid->GetCorImpar(), 15726583);
    EXPECT_EQ(Grid->GetCorFoco(), 10280695);
    EXPECT_EQ(Grid->GetCorLinha(), 10280695);

    // One module for every grid, with the six 16 x 16 pictures.
    auto modules = [] {
        int32_t count = 0;
        for (int32_t i = 0; i < Screen()->GetDataModuleCount(); ++i)
            count += dynamic_cast<TdmBPL*>(Screen()->GetDataModule(i)) ? 1 : 0;
        return count;
    };
    auto* second = new TKELBDBGridConsulta(Form);
    EXPECT_EQ(modules(), 1);
    TdmBPL* module = nullptr;
    for (int32_t i = 0; i < Screen()->GetDataModuleCount(); ++i)
        if (auto* found = dynamic_cast<TdmBPL*>(Screen()->GetDataModule(i)))
            module = found;
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetOwner(), Grid);
    EXPECT_EQ(module->ImageListBPL->GetCount(), 6);
    EXPECT_EQ(module->ImageListBPL->GetWidth(), 16);
    EXPECT_EQ(module->ImageListBPL->GetHeight(), 16);

    // A grid that outlives the one that made the module still draws its
    // arrows: the module is made again for it.
    delete Grid;
    Grid = second;
    EXPECT_EQ(modules(), 0);
    Grid->SetParent(Form);
    Grid->SetBounds(8, 8, 620, 200);
    Grid->SetDataSource(Source);
    UiTest::ShowForm(Form);
    ClickTitle(1);
    EXPECT_EQ(UiTest::Grab(Grid).isNull(), false);
    EXPECT_EQ(modules(), 1);
}

TEST_F(GridConsultaTest, TitleClicksSortByIndexPairs)
{
    UiTest::ShowForm(Form);
    // The table already runs in ITEMORC order: the first click turns it round.
    ClickTitle(0);
    EXPECT_TRUE(Grid->CliqueNoTitulo);
    EXPECT_EQ(Table->GetIndexName(), QStringLiteral("idxITEMORCDec"));
    EXPECT_EQ(Order(), (std::vector<int32_t>{6, 5, 4, 3, 2, 1}));
    ClickTitle(0);
    EXPECT_EQ(Table->GetIndexName(), QStringLiteral("idxITEMORCAsc"));
    EXPECT_EQ(Order(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));

    // Another column replaces the pair: ascending first.
    ClickTitle(1);
    EXPECT_EQ(Table->GetIndexName(), QStringLiteral("idxDESCRICAOAsc"));
    EXPECT_EQ(Order(), (std::vector<int32_t>{4, 3, 1, 6, 2, 5}));
    ClickTitle(2);
    EXPECT_EQ(Table->GetIndexName(), QStringLiteral("idxQTDAsc"));
    ASSERT_EQ(Table->GetIndexDefs()->GetCount(), 2);
    EXPECT_EQ(Table->GetIndexDefs()->GetItems(0)->GetName(), QStringLiteral("idxQTDAsc"));
    EXPECT_EQ(Table->GetIndexDefs()->GetItems(1)->GetName(), QStringLiteral("idxQTDDec"));
    EXPECT_TRUE(Table->GetIndexDefs()->GetItems(1)->GetOptions().Contains(ixDescending));
    EXPECT_EQ(Order(), (std::vector<int32_t>{6, 5, 4, 3, 2, 1}));

    // A field whose name holds "Dec" still sorts ascending first, and then
    // descending: only a name ending in "Dec" is the descending index.
    ClickTitle(3);
    EXPECT_EQ(Table->GetIndexName(), QStringLiteral("idxDecisaoAsc"));
    ClickTitle(3);
    EXPECT_EQ(Table->GetIndexName(), QStringLiteral("idxDecisaoDec"));
    ClickTitle(3);
    EXPECT_EQ(Table->GetIndexName(), QStringLiteral("idxDecisaoAsc"));

    // Memo and blob titles change nothing.
    for (int32_t column : {6, 7}) {
        ClickTitle(column);
        EXPECT_EQ(Table->GetIndexName(), QStringLiteral("idxDecisaoAsc"));
        EXPECT_EQ(Table->GetIndexDefs()->GetCount(), 2);
    }
}

TEST_F(GridConsultaTest, ADoubleClickOnATitleSortsOnce)
{
    UiTest::ShowForm(Form);
    UiTest::DoubleClick(Grid, CellCentre(0, 0));
    EXPECT_EQ(Table->GetIndexName(), QStringLiteral("idxITEMORCDec"));
    // A click on a cell ends the title's turn.
    UiTest::Click(Grid, CellCentre(1, 2));
    EXPECT_FALSE(Grid->CliqueNoTitulo);
}

TEST_F(GridConsultaTest, RowsCurrentRowAndSortTitleInTheirColours)
{
    // A caption that nearly fills its column.
    TColumn* descricao = Grid->GetColumns()->GetItems(1);
    descricao->GetTitle()->SetCaption(QStringLiteral("Descrição"));
    Grid->GetCanvas()->SetFont(descricao->GetTitle()->GetFont());
    const int32_t captionWidth = Grid->GetCanvas()->TextWidth(QStringLiteral("Descrição"));
    descricao->SetWidth(captionWidth + 10);
    UiTest::ShowForm(Form);
    Table->SetRecNo(3);
    Grid->SetCol(3);
    UiTest::ProcessEvents();
    QImage shot = UiTest::Grab(Grid);
    UiTest::SaveScreenshot(Grid, QStringLiteral("linhas"));
    // Away from the current row: odd records in CorImpar, even ones in
    // CorPar; the current row in CorLinha, the selected cell in CorFoco.
    auto at = [&](int32_t column, int32_t row) {
        const TRect rect = Grid->CellRect(1 + column, row);
        return Pixel(shot, rect.Left + 1, rect.Top + rect.Height() / 2);
    };
    EXPECT_EQ(at(1, 1), 15726583);
    EXPECT_EQ(at(1, 2), 15134703);
    EXPECT_EQ(at(1, 4), 15134703);
    EXPECT_EQ(at(1, 5), 15726583);
    EXPECT_EQ(at(1, 3), 10280695);
    EXPECT_EQ(at(2, 3), 10280695);
    EXPECT_EQ(at(5, 3), 10280695);
    // Titles in the fixed colour until one is the sort column.
    EXPECT_EQ(at(1, 0), 10197760);
    EXPECT_EQ(at(2, 0), 10197760);

    ClickTitle(1);
    UiTest::ProcessEvents();
    shot = UiTest::Grab(Grid);
    UiTest::SaveScreenshot(Grid, QStringLiteral("titulo-ordenado"));
    // Widened by 16 for the arrow, once.
    EXPECT_EQ(descricao->GetWidth(), captionWidth + 26);
    const TRect title = Grid->CellRect(2, 0);
    EXPECT_EQ(Pixel(shot, title.Right - 3, title.Top + 2), TKELBDBGridConsulta::CorTituloOrdem);
    EXPECT_EQ(Pixel(shot, title.Left + 3, title.Top + 2), TKELBDBGridConsulta::CorTituloOrdem);
    EXPECT_EQ(at(2, 0), 10197760);

    // The arrow right of the caption: ascending (wide at the bottom) now,
    // descending (narrow at the bottom) after the second click.
    const int32_t arrow = title.Left + captionWidth + 5;
    const int32_t arrowTop = title.Top + (title.Height() - 16) / 2;
    EXPECT_EQ(Pixel(shot, arrow + 5, arrowTop + 9), Gray);
    EXPECT_EQ(Pixel(shot, arrow + 7, arrowTop + 9), Gray);
    ClickTitle(1);
    UiTest::ProcessEvents();
    shot = UiTest::Grab(Grid);
    EXPECT_EQ(Table->GetIndexName(), QStringLiteral("idxDESCRICAODec"));
    EXPECT_EQ(Pixel(shot, arrow + 7, arrowTop + 9), Gray);
    EXPECT_EQ(Pixel(shot, arrow + 5, arrowTop + 9), TKELBDBGridConsulta::CorTituloOrdem);
    EXPECT_EQ(descricao->GetWidth(), captionWidth + 26);

    // A centred title gets no arrow.
    Grid->GetColumns()->GetItems(2)->GetTitle()->SetAlignment(taCenter);
    ClickTitle(2);
    UiTest::ProcessEvents();
    shot = UiTest::Grab(Grid);
    const TRect qtd = Grid->CellRect(3, 0);
    int32_t dark = 0;
    for (int32_t x = qtd.Left + 1; x < qtd.Right - 1; ++x)
        for (int32_t y = qtd.Top + 1; y < qtd.Bottom - 1; ++y)
            dark += Pixel(shot, x, y) == Gray ? 1 : 0;
    EXPECT_EQ(Table->GetIndexName(), QStringLiteral("idxQTDAsc"));
    EXPECT_EQ(dark, 0);
}

TEST_F(GridConsultaTest, ARadioColumnKeepsOneMarkAndThePricesTyped)
{
    Grid->SetCampoCK(static_cast<TStringField*>(Field("MARCA")));
    Grid->SetRadioButton(true);
    EXPECT_FALSE(Grid->GetCheckBox());
    Grid->SetCampoCKEditar(true);
    UiTest::ShowForm(Form);
    // A price typed (and posted) before the choice stays.
    Table->SetRecNo(1);
    Table->Edit();
    Field("VALOR")->SetAsFloat(12.5);
    Table->Post();
    UiTest::Click(Grid, CellCentre(4, 2));
    UiTest::Click(Grid, CellCentre(4, 4));
    std::vector<QString> marks;
    for (Table->First(); !Table->GetEOF(); Table->Next())
        marks.push_back(Field("MARCA")->GetAsString());
    EXPECT_EQ(marks, (std::vector<QString>{"N", "N", "N", "S", "N", "N"}));
    Table->First();
    EXPECT_DOUBLE_EQ(Field("VALOR")->GetAsFloat(), 12.5);
    EXPECT_GT(Table->GetChangeCount(), 0);
    UiTest::SaveScreenshot(Grid, QStringLiteral("radio"));

    // Moving with the keys acts as a click (AutoCheck: anywhere in the row).
    Grid->SetAutoCheck(true);
    Table->SetRecNo(4);
    Grid->SetFocus();
    UiTest::Key(Qt::Key_Down);
    Table->SetRecNo(5);
    EXPECT_EQ(Field("MARCA")->GetAsString(), QStringLiteral("S"));
    Table->SetRecNo(4);
    EXPECT_EQ(Field("MARCA")->GetAsString(), QStringLiteral("N"));

    // Check mode toggles the row's own mark; the field's going clears the link.
    Grid->SetCheckBox(true);
    EXPECT_FALSE(Grid->GetRadioButton());
    UiTest::Click(Grid, CellCentre(4, 1));
    Table->First();
    EXPECT_EQ(Field("MARCA")->GetAsString(), QStringLiteral("S"));
    Table->Close();
    EXPECT_EQ(Grid->GetCampoCK(), nullptr);
}

TEST_F(GridConsultaTest, DeleteAndInsertAskNothing)
{
    Grid->SetOptions({dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgTabs, dgCancelOnExit,
                      dgTitleClick, dgTitleHotTrack});
    Grid->SetReadOnly(false);
    UiTest::ShowForm(Form);
    Grid->SetFocus();
    UiTest::Key(Qt::Key_Insert);
    UiTest::Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(App.Dialogs().Requests().empty());
}
