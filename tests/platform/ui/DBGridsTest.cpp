// The data grid over a client dataset: the record window, moving, editing
// in place, columns, clicks and drawing.

#include "platform/data/DB.h"
#include "platform/data/DBClient.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Forms.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/ui/UiHarness.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Records what each drawn data cell showed.
class TRecordingGrid : public TDBGrid {
public:
    using TDBGrid::TDBGrid;
    using TDBGrid::DataToRawColumn;
    using TDBGrid::RawToDataColumn;
    std::map<std::pair<int32_t, int32_t>, QString> Drawn;
    // The dataset's RecNo while each row was drawn.
    std::map<int32_t, int32_t> RecNos;

protected:
    void DrawColumnCell(const TRect& rect, int32_t dataCol, TColumn* column, TGridDrawState state) override
    {
        int32_t col = 0;
        int32_t row = 0;
        MouseToCell(rect.Left, rect.Top, col, row);
        Drawn[{dataCol, row}] = column->GetField()->GetDisplayText();
        RecNos[row] = GetDataLink()->GetDataSet()->GetRecNo();
        TDBGrid::DrawColumnCell(rect, dataCol, column, state);
    }
};

// A grid dressed as the application's items grid: gradient titles, rows in
// alternating colours, the current row marked, framed fixed cells and an
// arrow in the title of the column it sorts by.
class TStripedGrid : public TDBGrid {
public:
    static constexpr TColor EvenColor = 15134703, OddColor = 15726583, FocusColor = 10280695,
                            RowColor = 10280695, SortTitleColor = 12639424;
    int32_t SortColumn = 1;
    QStringList Clicks;

    explicit TStripedGrid(TComponent* owner) : TDBGrid(owner)
    {
        SetDrawingStyle(gdsGradient);
        SetFixedColor(10197760);
        SetGradientStartColor(8421440);
        SetGradientEndColor(10987091);
        SetCtl3D(true);
        SetBorderStyle(bsSingle);
        SetOptions({dgTitles, dgIndicator, dgColumnResize, dgTabs, dgAlwaysShowSelection, dgTitleClick});
        SetReadOnly(true);
        GetFont()->SetName(QStringLiteral("Tahoma"));
        GetTitleFont()->SetColor(clWhite);
    }

protected:
    void DrawColumnCell(const TRect& rect, int32_t dataCol, TColumn* column, TGridDrawState state) override
    {
        TCanvas* canvas = GetCanvas();
        if (GetDataLink()->GetActiveRecord() == GetRow() - TitleOffset())
            canvas->GetBrush()->SetColor(RowColor);
        else if (canvas->GetBrush()->GetColor() == GetColor())
            canvas->GetBrush()->SetColor(GetDataLink()->GetDataSet()->GetRecNo() % 2 ? OddColor : EvenColor);
        if ((state.Contains(gdSelected) || state.Contains(gdFocused)) && !state.Contains(gdFixed)) {
            canvas->GetBrush()->SetColor(FocusColor);
            canvas->GetFont()->SetColor(clBlack);
        }
        TDBGrid::DrawColumnCell(rect, dataCol, column, state);
    }

    void DrawCell(int32_t col, int32_t row, const TRect& rect, TGridDrawState state) override
    {
        TDBGrid::DrawCell(col, row, rect, state);
        TCanvas* canvas = GetCanvas();
        if (col == 0 || row == 0) {
            TRect frame = rect;
            DrawEdge(*canvas, frame, BDR_RAISEDINNER, BF_RECT);
        }
        TColumn* column = row == 0 && col >= IndicatorOffset() ? GetColumns()->GetItems(col - IndicatorOffset()) : nullptr;
        if (!column || column->GetIndex() != SortColumn)
            return;
        // The sort column: dark text on a light title and a down arrow after
        // the caption, for which a nearly full title widens its column.
        const QString caption = column->GetTitle()->GetCaption();
        if (canvas->TextWidth(caption) >= column->GetWidth() - 16)
            column->SetWidth(column->GetWidth() + 16);
        canvas->GetBrush()->SetColor(SortTitleColor);
        canvas->GetFont()->SetColor(clBlack);
        canvas->TextRect(rect, rect.Left + 2, rect.Top + 2, caption);
        const int32_t x = rect.Left + canvas->TextWidth(caption) + 5;
        const int32_t y = rect.Top + rect.Height() / 2 - 2;
        canvas->GetPen()->SetColor(clBlack);
        canvas->GetBrush()->SetColor(clBlack);
        canvas->Polygon({TPoint(x, y), TPoint(x + 8, y), TPoint(x + 4, y + 4)});
    }

    void TitleClick(TColumn* column) override
    {
        TDBGrid::TitleClick(column);
        Clicks << QStringLiteral("title ") + column->GetTitle()->GetCaption();
        SortColumn = column->GetIndex();
        Invalidate();
    }

    void CellClick(TColumn* column) override
    {
        TDBGrid::CellClick(column);
        Clicks << QStringLiteral("cell ") + column->GetFieldName();
    }

    void KeyDown(uint16_t& key, TShiftState shift) override
    {
        TDBGrid::KeyDown(key, shift);
        if (key == VK_DOWN || key == VK_UP)
            CellClick(GetColumns()->GetItems(GetSelectedIndex()));
    }
};

struct DBGridsTest : ::testing::Test {
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();
    TClientDataSet* Table = new TClientDataSet(Form);
    TDataSource* Source = new TDataSource(Form);
    TRecordingGrid* Grid = new TRecordingGrid(Form);

    DBGridsTest()
    {
        Table->GetFieldDefs()->Add(QStringLiteral("ID"), ftInteger);
        Table->GetFieldDefs()->Add(QStringLiteral("NAME"), ftString, 12);
        Table->GetFieldDefs()->Add(QStringLiteral("PRICE"), ftFloat);
        Table->CreateDataSet();
        const char* names[] = {"Ana", "Bruno", "Carla", "Davi", "Elisa", "Fábio", "Gabi", "Hugo"};
        for (int32_t i = 0; i < 8; ++i) {
            Table->Append();
            Table->FieldByName(QStringLiteral("ID"))->SetAsInteger(i + 1);
            Table->FieldByName(QStringLiteral("NAME"))->SetAsString(QString::fromUtf8(names[i]));
            Table->FieldByName(QStringLiteral("PRICE"))->SetAsFloat(1.5 * (i + 1));
            Table->Post();
        }
        Table->First();
        Source->SetDataSet(Table);
        Form->SetClientSize(420, 200);
        Grid->SetParent(Form);
        Grid->SetBounds(10, 10, 380, 110);
        Grid->SetDataSource(Source);
    }

    QString Name() const { return Table->FieldByName(QStringLiteral("NAME"))->GetAsString(); }

    // The price field refuses more than 100; what the application is told
    // of errors goes to `errors`.
    void RefusePricesAbove100(QStringList& errors)
    {
        App.App().OnException = [&errors](TObject*, const Exception& error) { errors << error.Message(); };
        Table->FieldByName(QStringLiteral("PRICE"))->OnValidate = [](TField* field) {
            if (field->GetAsFloat() > 100)
                throw EDatabaseError(QStringLiteral("Acima de 100"));
        };
    }

    // The centre of the cell of a data column (all shown) on a row.
    TPoint CellCentre(int32_t column, int32_t row) const
    {
        const TRect rect = Grid->CellRect(1 + column, row);
        return TPoint(rect.Left + rect.Width() / 2, rect.Top + rect.Height() / 2);
    }

    QString DrawnAt(int32_t dataCol, int32_t row)
    {
        Grid->Drawn.clear();
        Grid->Repaint();
        return Grid->Drawn[std::pair(dataCol, row)];
    }
};

// A pixel of the grid's picture at a client point (inside its border).
TColor GridClientPixel(const QImage& shot, TWinControl* grid, int32_t x, int32_t y)
{
    return UiTest::PixelColor(shot, x + grid->GetNCMargins().Left, y + grid->GetNCMargins().Top);
}

} // namespace

TEST_F(DBGridsTest, ShowsAWindowOfRecordsThatFollowsTheDataset)
{
    UiTest::ShowForm(Form);
    // A column per field, titled by the field, and as many rows as fit.
    ASSERT_EQ(Grid->GetColumns()->GetCount(), 3);
    EXPECT_TRUE(Grid->GetColumns()->GetDefaultColumns());
    EXPECT_EQ(Grid->GetColumns()->GetItems(1)->GetTitle()->GetCaption(), "NAME");
    EXPECT_EQ(Grid->GetColCount(), 4);
    const int32_t rows = Grid->GetRowCount() - 1;
    ASSERT_GE(rows, 3);
    ASSERT_LT(rows, 8);
    EXPECT_EQ(Grid->GetDataLink()->GetBufferCount(), rows);
    EXPECT_EQ(DrawnAt(1, 1), "Ana");
    EXPECT_EQ(Grid->Drawn[std::pair(1, 3)], "Carla");
    EXPECT_EQ(Grid->Drawn[std::pair(2, 2)], "3");
    // Every data cell is drawn through DrawColumnCell.
    EXPECT_EQ(Grid->Drawn.size(), static_cast<size_t>(3 * rows));
    // The current record is the current row; moving past the window scrolls it.
    Table->SetRecNo(3);
    EXPECT_EQ(Grid->GetRow(), 3);
    Table->Last();
    EXPECT_EQ(Grid->GetRow(), rows);
    EXPECT_EQ(DrawnAt(1, rows), "Hugo");
    EXPECT_EQ(Grid->Drawn[std::pair(0, 1)], QString::number(9 - rows));
    EXPECT_EQ(Grid->RecNos[1], 9 - rows);
    EXPECT_EQ(Grid->RecNos[rows], 8);
    EXPECT_EQ(Table->GetRecNo(), 8);
    // Moving back within the window leaves it in place.
    Table->Prior();
    EXPECT_EQ(Grid->GetRow(), rows - 1);
    // The fields read the current record again after painting.
    EXPECT_EQ(Name(), "Gabi");
    // Closing empties the grid; a new table shows its fields.
    Table->Close();
    EXPECT_EQ(Grid->GetRowCount(), 2);
    EXPECT_EQ(Grid->GetColumns()->GetCount(), 0);
    Table->GetFieldDefs()->Add(QStringLiteral("NOTE"), ftString, 10);
    Table->CreateDataSet();
    EXPECT_EQ(Grid->GetColumns()->GetCount(), 4);
    EXPECT_EQ(Grid->GetRowCount(), 2);
    EXPECT_EQ(DrawnAt(1, 1), "");
    // A freed data source leaves the grid empty.
    delete Source;
    EXPECT_EQ(Grid->GetColumns()->GetCount(), 0);
    EXPECT_EQ(Grid->GetDataSource(), nullptr);
    EXPECT_EQ(DrawnAt(1, 1), "");
}

TEST_F(DBGridsTest, KeysWheelAndClicksMoveTheDataset)
{
    UiTest::ShowForm(Form);
    Grid->SetFocus();
    const int32_t rows = Grid->GetRowCount() - 1;
    UiTest::Key(Qt::Key_Down);
    UiTest::Key(Qt::Key_Down);
    EXPECT_EQ(Table->GetRecNo(), 3);
    for (int32_t i = 0; i < 6; ++i)
        UiTest::Key(Qt::Key_Down);
    EXPECT_EQ(Table->GetRecNo(), 8);
    EXPECT_EQ(Grid->GetRow(), rows);
    UiTest::Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(Table->GetRecNo(), 1);
    UiTest::Wheel(Grid, CellCentre(0, 1), -120);
    EXPECT_EQ(Table->GetRecNo(), 2);
    // A click on a row makes its record current, in the clicked column.
    std::vector<QString> clicked;
    Grid->OnCellClick = [&](TColumn* column) { clicked.push_back(column->GetFieldName()); };
    Grid->OnTitleClick = [&](TColumn* column) { clicked.push_back(QStringLiteral("title ") + column->GetFieldName()); };
    UiTest::Click(Grid, CellCentre(1, 3));
    EXPECT_EQ(Table->GetRecNo(), 3);
    EXPECT_EQ(Grid->GetSelectedIndex(), 1);
    EXPECT_EQ(Grid->GetSelectedField(), Table->FieldByName(QStringLiteral("NAME")));
    UiTest::Click(Grid, CellCentre(2, 0));
    EXPECT_EQ(Table->GetRecNo(), 3);
    EXPECT_EQ(clicked, (std::vector<QString>{"NAME", "title PRICE"}));
    // Tab goes along the columns and on to the next record.
    Grid->SetSelectedIndex(2);
    UiTest::Key(Qt::Key_Tab);
    EXPECT_EQ(Table->GetRecNo(), 4);
    EXPECT_EQ(Grid->GetSelectedIndex(), 0);
}

TEST_F(DBGridsTest, EditingACellWritesTheFieldAndLeavingTheRecordPostsIt)
{
    UiTest::ShowForm(Form);
    Grid->SetFocus();
    Grid->SetSelectedIndex(1);
    UiTest::Key(Qt::Key_Down);
    UiTest::TypeText(QStringLiteral("Bia"));
    ASSERT_TRUE(Grid->GetEditorMode());
    EXPECT_EQ(Table->GetState(), dsEdit);
    EXPECT_EQ(Grid->GetInplaceEditor()->GetText(), "Bia");
    // Enter writes the field; moving on posts the record.
    UiTest::Key(Qt::Key_Return);
    EXPECT_FALSE(Grid->GetEditorMode());
    EXPECT_EQ(Name(), "Bia");
    UiTest::Key(Qt::Key_Down);
    EXPECT_EQ(Table->GetState(), dsBrowse);
    Table->SetRecNo(2);
    EXPECT_EQ(Name(), "Bia");
    // A number typed into a float column is read in the user's format.
    Grid->SetSelectedIndex(2);
    UiTest::Key(Qt::Key_F2);
    ASSERT_TRUE(Grid->GetEditorMode());
    EXPECT_EQ(Grid->GetInplaceEditor()->GetText(), "3");
    UiTest::Key(Qt::Key_End);
    UiTest::TypeText(QStringLiteral(",25"));
    UiTest::Key(Qt::Key_Up);
    EXPECT_EQ(Table->GetRecNo(), 1);
    Table->SetRecNo(2);
    EXPECT_DOUBLE_EQ(Table->FieldByName(QStringLiteral("PRICE"))->GetAsFloat(), 3.25);
    // Escape drops what was typed.
    UiTest::TypeText(QStringLiteral("9"));
    UiTest::Key(Qt::Key_Escape);
    UiTest::Key(Qt::Key_Escape);
    EXPECT_EQ(Table->GetState(), dsBrowse);
    EXPECT_DOUBLE_EQ(Table->FieldByName(QStringLiteral("PRICE"))->GetAsFloat(), 3.25);
}

TEST_F(DBGridsTest, ColumnsOfTheirOwnAndReadOnlyCells)
{
    TColumn* name = Grid->GetColumns()->Add();
    name->SetFieldName(QStringLiteral("NAME"));
    name->GetTitle()->SetCaption(QStringLiteral("Nome"));
    name->SetWidth(90);
    TColumn* price = Grid->GetColumns()->Add();
    price->SetFieldName(QStringLiteral("PRICE"));
    price->SetVisible(false);
    TColumn* id = Grid->GetColumns()->Add();
    id->SetFieldName(QStringLiteral("ID"));
    id->SetReadOnly(true);
    EXPECT_FALSE(Grid->GetColumns()->GetDefaultColumns());
    ASSERT_EQ(Grid->GetColumns()->GetCount(), 3);
    // The hidden column takes no grid column.
    EXPECT_EQ(Grid->GetColCount(), 3);
    EXPECT_EQ(Grid->RawToDataColumn(2), 2);
    EXPECT_EQ(Grid->RawToDataColumn(0), -1);
    EXPECT_EQ(Grid->DataToRawColumn(1), -1);
    EXPECT_EQ(Grid->DataToRawColumn(2), 2);
    EXPECT_EQ(Grid->GetColWidths(1), 90);
    EXPECT_EQ(id->GetAlignment(), taRightJustify);
    UiTest::ShowForm(Form);
    Grid->SetFocus();
    EXPECT_EQ(DrawnAt(0, 1), "Ana");
    EXPECT_EQ(Grid->Drawn[std::pair(2, 1)], "1");
    EXPECT_EQ(Grid->Drawn.count(std::pair(1, 1)), 0u);
    // A read-only column does not edit.
    Grid->SetSelectedField(Table->FieldByName(QStringLiteral("ID")));
    EXPECT_EQ(Grid->GetSelectedIndex(), 2);
    UiTest::TypeText(QStringLiteral("5"));
    EXPECT_FALSE(Grid->GetEditorMode());
    EXPECT_EQ(Table->GetState(), dsBrowse);
    // A hidden column cannot be selected; a read-only grid edits nothing.
    Grid->SetSelectedIndex(1);
    EXPECT_EQ(Grid->GetSelectedIndex(), 2);
    Grid->SetReadOnly(true);
    Grid->SetSelectedIndex(0);
    UiTest::TypeText(QStringLiteral("x"));
    EXPECT_FALSE(Grid->GetEditorMode());
    // Resizing a column with the mouse keeps the width in the column.
    const TRect title = Grid->CellRect(1, 0);
    UiTest::MouseDown(Grid, TPoint(title.Right, 5));
    UiTest::MouseMove(Grid, TPoint(title.Right + 10, 5));
    UiTest::MouseUp(Grid, TPoint(title.Right + 10, 5));
    EXPECT_EQ(name->GetWidth(), 100);
}

TEST_F(DBGridsTest, DeletingAsksFirstAndPaintsTheClassicLook)
{
    UiTest::ShowForm(Form);
    Grid->SetFocus();
    App.Dialogs().Answer(mrCancel);
    UiTest::Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Table->GetRecordCount(), 8);
    App.Dialogs().Answer(mrOk);
    UiTest::Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Table->GetRecordCount(), 7);
    EXPECT_EQ(Name(), "Bruno");
    Grid->GetColumns()->Add()->SetFieldName(QStringLiteral("ID"));
    TColumn* name = Grid->GetColumns()->Add();
    name->SetFieldName(QStringLiteral("NAME"));
    name->SetColor(clMoneyGreen);
    name->GetTitle()->SetAlignment(taCenter);
    Grid->GetColumns()->Add()->SetFieldName(QStringLiteral("PRICE"));
    Grid->SetSelectedIndex(1);
    UiTest::ProcessEvents();
    const QImage shot = UiTest::Grab(Grid);
    UiTest::SaveScreenshot(Form, QStringLiteral("dbgrid"));
    const TRect current = Grid->CellRect(2, 1);
    const TRect other = Grid->CellRect(2, 2);
    EXPECT_EQ(GridClientPixel(shot, Grid, current.Right - 3, current.Bottom - 3), ColorToRGB(clHighlight));
    EXPECT_EQ(GridClientPixel(shot, Grid, other.Right - 3, other.Bottom - 3), ColorToRGB(clMoneyGreen));
    EXPECT_EQ(GridClientPixel(shot, Grid, current.Right - 3, 3), ColorToRGB(clBtnFace));
}

TEST_F(DBGridsTest, TheVerticalBarStandsForTheDataset)
{
    UiTest::ShowForm(Form);
    ASSERT_TRUE(Grid->IsScrollBarVisible(sbVertical));
    EXPECT_FALSE(Grid->IsScrollBarVisible(sbHorizontal));
    const int32_t rows = Grid->GetRowCount() - 1;
    // Every record is a place of the thumb.
    EXPECT_EQ(Grid->GetScrollInfo(sbVertical), (TScrollInfo{1, 8 + rows - 1, rows, 1}));
    Table->SetRecNo(5);
    EXPECT_EQ(Grid->GetScrollInfo(sbVertical).Pos, 5);
    const auto bar = [&](int32_t y) { return TPoint(Grid->GetClientWidth() + 8, y); };
    const int32_t height = Grid->GetClientHeight();
    UiTest::Click(Grid, bar(height - 4));
    EXPECT_EQ(Table->GetRecNo(), 6);
    UiTest::Click(Grid, bar(4));
    UiTest::Click(Grid, bar(4));
    EXPECT_EQ(Table->GetRecNo(), 4);
    EXPECT_EQ(Grid->GetScrollInfo(sbVertical).Pos, 4);
    // The thumb dragged to the end goes to the last record when let go.
    const TScrollInfo info = Grid->GetScrollInfo(sbVertical);
    const int32_t track = height - 2 * ScrollBarSize;
    const int32_t length = track * info.Page / (info.Max - info.Min + 1);
    const int32_t thumb = ScrollBarSize + (track - length) * 3 / 7 + length / 2;
    UiTest::MouseDown(Grid, bar(thumb));
    UiTest::MouseMove(Grid, bar(height + 100));
    EXPECT_EQ(Table->GetRecNo(), 4);
    UiTest::MouseUp(Grid, bar(height + 100));
    EXPECT_EQ(Table->GetRecNo(), 8);
    EXPECT_EQ(Grid->GetRow(), rows);
    // Records that all fit need no bar.
    Grid->SetHeight(300);
    EXPECT_FALSE(Grid->IsScrollBarVisible(sbVertical));
}

TEST_F(DBGridsTest, ADescendantDrawsStripesTheCurrentRowAndASortArrow)
{
    Grid->SetVisible(false);
    auto* striped = new TStripedGrid(Form);
    striped->SetParent(Form);
    striped->SetBounds(10, 10, 380, 150);
    striped->SetDataSource(Source);
    Table->SetRecNo(2);
    UiTest::ShowForm(Form);
    striped->SetFocus();
    UiTest::ProcessEvents();
    QImage shot = UiTest::Grab(striped);
    UiTest::SaveScreenshot(Form, QStringLiteral("dbgrid-striped"));
    const auto pixel = [&](int32_t col, int32_t row) {
        const TRect rect = striped->CellRect(col, row);
        return GridClientPixel(shot, striped, rect.Left + 3, rect.Top + rect.Height() / 2);
    };
    // Record 1 odd, record 3 odd, 4 even; record 2 is the current row, its
    // current cell the focus colour.
    EXPECT_EQ(pixel(3, 1), TStripedGrid::OddColor);
    EXPECT_EQ(pixel(3, 3), TStripedGrid::OddColor);
    EXPECT_EQ(pixel(3, 4), TStripedGrid::EvenColor);
    EXPECT_EQ(pixel(3, 2), TStripedGrid::RowColor);
    EXPECT_EQ(pixel(1, 2), TStripedGrid::FocusColor);
    // Titles in a vertical gradient, the sort column's light.
    const TRect title = striped->CellRect(3, 0);
    const TColor top = GridClientPixel(shot, striped, title.Right - 3, title.Top + 2);
    const TColor bottom = GridClientPixel(shot, striped, title.Right - 3, title.Bottom - 2);
    EXPECT_NE(top, bottom);
    EXPECT_LT(GetGValue(top), GetGValue(bottom));
    const auto titlePixel = [&](int32_t col) {
        const TRect rect = striped->CellRect(col, 0);
        return GridClientPixel(shot, striped, rect.Right - 3, rect.Top + 3);
    };
    EXPECT_EQ(titlePixel(2), TStripedGrid::SortTitleColor);
    // A title click sorts by the column, whose long caption widens it once
    // it is drawn; keys act as clicks.
    TColumn* price = striped->GetColumns()->GetItems(2);
    price->GetTitle()->SetCaption(QStringLiteral("PRICE (R$) x"));
    const int32_t width = price->GetWidth();
    UiTest::Click(striped, TPoint(title.Left + 10, title.Top + 5));
    EXPECT_EQ(striped->SortColumn, 2);
    UiTest::ProcessEvents();
    EXPECT_EQ(price->GetWidth(), width + 16);
    UiTest::Key(Qt::Key_Down);
    EXPECT_EQ(Table->GetRecNo(), 3);
    EXPECT_EQ(striped->Clicks, QStringList({"title PRICE (R$) x", "cell ID"}));
    shot = UiTest::Grab(striped);
    EXPECT_EQ(titlePixel(3), TStripedGrid::SortTitleColor);
    EXPECT_NE(titlePixel(2), TStripedGrid::SortTitleColor);
    UiTest::SaveScreenshot(Form, QStringLiteral("dbgrid-striped-sorted"));
}

namespace {

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

}  // namespace

// A column given again what it holds changes nothing: the grid is neither
// laid out nor drawn again (a form setting up its columns on every load
// would otherwise repaint the grid each time).
TEST_F(DBGridsTest, AColumnGivenWhatItHoldsAsksForNoUpdate)
{
    UiTest::ShowForm(Form);
    UiTest::ProcessEvents();
    TColumn* column = Grid->GetColumns()->GetItems(1);
    const std::function<void()> setters[] = {
        [column] { column->SetReadOnly(true); }, [column] { column->SetColor(clMoneyGreen); },
        [column] { column->GetTitle()->SetCaption(QStringLiteral("Nome")); },
        [column] { column->SetVisible(false); }};
    for (const std::function<void()>& set : setters) {
        int64_t before = Grid->GetUpdateRequests();
        set();
        UiTest::ProcessEvents();
        EXPECT_GT(Grid->GetUpdateRequests(), before) << "a change";
        before = Grid->GetUpdateRequests();
        set();
        UiTest::ProcessEvents();
        EXPECT_EQ(Grid->GetUpdateRequests(), before) << "the same again";
    }
}

// Qt merges update requests into one paint, so only a count of the requests
// tells a repaint drawing its cells quietly from one asking again per cell.
TEST_F(DBGridsTest, ARepaintOfAFilledGridAsksForOneUpdate)
{
    UiTest::ShowForm(Form);
    UiTest::ProcessEvents();
    const int64_t before = Grid->GetUpdateRequests();
    Grid->Drawn.clear();
    Grid->Invalidate();
    UiTest::ProcessEvents();
    EXPECT_GE(Grid->Drawn.size(), 3u * 3u);
    EXPECT_EQ(Grid->GetUpdateRequests() - before, 1);
}

// A repaint draws every cell through the grid's canvas; the drawing asks the
// window for no further update, so one repaint is one paint, not a second one
// scheduled by the cells it drew.
TEST_F(DBGridsTest, ARepaintIsOnePaint)
{
    UiTest::ShowForm(Form);
    TPaintCounter counter;
    Grid->Widget()->installEventFilter(&counter);
    Grid->Drawn.clear();
    Grid->Invalidate();
    UiTest::ProcessEvents();
    Grid->Widget()->removeEventFilter(&counter);
    EXPECT_FALSE(Grid->Drawn.empty());
    EXPECT_EQ(counter.Paints, 1);
}

// A value its field refuses stays in the cell, said again at each Enter or
// move, until it is corrected or Escape drops it.
TEST_F(DBGridsTest, ARefusedValueStaysInItsCellUntilCorrectedOrDropped)
{
    QStringList errors;
    RefusePricesAbove100(errors);
    TField* price = Table->FieldByName(QStringLiteral("PRICE"));
    UiTest::ShowForm(Form);
    Grid->SetFocus();
    Grid->SetSelectedIndex(2);
    UiTest::TypeText(QStringLiteral("150"));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Return, Qt::Key_Down, Qt::Key_Return}) {
        UiTest::Key(key);
        EXPECT_TRUE(Grid->GetEditorMode());
        EXPECT_EQ(Grid->GetInplaceEditor()->GetText(), "150");
        EXPECT_EQ(Table->GetRecNo(), 1);
    }
    EXPECT_EQ(errors, QStringList(4, QStringLiteral("Acima de 100")));
    EXPECT_DOUBLE_EQ(price->GetAsFloat(), 1.5);

    UiTest::Key(Qt::Key_Backspace);
    UiTest::Key(Qt::Key_Return);
    EXPECT_FALSE(Grid->GetEditorMode());
    EXPECT_DOUBLE_EQ(price->GetAsFloat(), 15);

    UiTest::TypeText(QStringLiteral("999"));
    UiTest::Key(Qt::Key_Return);
    UiTest::Key(Qt::Key_Escape);
    UiTest::Key(Qt::Key_Return);
    EXPECT_EQ(errors.size(), 5);
    EXPECT_DOUBLE_EQ(price->GetAsFloat(), 15);
}

// A cell's editor takes its field's Size as its length, counted as the
// field counts characters: typed or pasted past it, the cell keeps what the
// field holds, cut where a character ends, and the field takes it whole. A
// number's cell has no length.
TEST_F(DBGridsTest, ACellTakesNoMoreThanItsFieldHolds)
{
    UiTest::ShowForm(Form);
    Grid->SetFocus();
    const QString fits = QString(11, u'x') + u"e\u0301"_qs;
    for (const bool pasted : {false, true}) {
        SCOPED_TRACE(pasted ? "pasted" : "typed");
        Grid->SetSelectedIndex(2);
        UiTest::Key(Qt::Key_F2);
        ASSERT_TRUE(Grid->GetEditorMode());
        EXPECT_EQ(Grid->GetInplaceEditor()->GetMaxLength(), 0);
        UiTest::Key(Qt::Key_Escape);
        Grid->SetSelectedIndex(1);
        UiTest::Key(Qt::Key_F2);
        ASSERT_TRUE(Grid->GetEditorMode());
        EXPECT_EQ(Grid->GetInplaceEditor()->GetMaxLength(), 12);
        Grid->GetInplaceEditor()->SelectAll();
        if (pasted) {
            QGuiApplication::clipboard()->setText(fits + u"yz"_qs);
            UiTest::Key(Qt::Key_V, Qt::ControlModifier);
        } else {
            UiTest::TypeText(fits + u"yz"_qs);
        }
        EXPECT_EQ(Grid->GetInplaceEditor()->GetText(), fits);
        UiTest::Key(Qt::Key_Return);
        EXPECT_FALSE(Grid->GetEditorMode());
        EXPECT_EQ(Name(), fits);
        Table->Post();
    }
}

// A cell whose text its field refuses keeps the focus when another
// control takes it, as a data edit does: the text waits in its cell, to be
// corrected, and is written once it is. The press that tried to take the
// focus clicks nothing: a button or a box acts only on a record that holds
// the text.
TEST_F(DBGridsTest, ARefusedCellKeepsTheFocus)
{
    for (TWinControl* pressed : {static_cast<TWinControl*>(new TButton(Form)),
                                 static_cast<TWinControl*>(new TCheckBox(Form))}) {
        const bool box = dynamic_cast<TCheckBox*>(pressed) != nullptr;
        SCOPED_TRACE(box ? "check box" : "button");
        QStringList errors;
        RefusePricesAbove100(errors);
        int32_t clicks = 0;
        pressed->SetParent(Form);
        pressed->SetBounds(box ? 100 : 10, 150, 75, 25);
        pressed->OnClick = [&clicks](TObject*) { ++clicks; };
        UiTest::ShowForm(Form);
        Grid->SetFocus();
        Table->Next();
        Grid->SetSelectedIndex(2);
        UiTest::TypeText(QStringLiteral("150"));
        UiTest::Click(pressed);
        EXPECT_EQ(errors, QStringList(QStringLiteral("Acima de 100")));
        EXPECT_EQ(Screen()->GetActiveControl(), Grid->GetInplaceEditor());
        EXPECT_EQ(Grid->GetInplaceEditor()->GetText(), "150");
        EXPECT_EQ(clicks, 0) << "the press acted on a record whose cell was refused";
        UiTest::Key(Qt::Key_End);
        UiTest::Key(Qt::Key_Backspace);
        UiTest::Click(pressed);
        EXPECT_EQ(Screen()->GetActiveControl(), pressed);
        EXPECT_EQ(clicks, 1);
        EXPECT_DOUBLE_EQ(Table->FieldByName(QStringLiteral("PRICE"))->GetAsFloat(), 15);
    }
}

// Whatever brings another record under the current cell closes its editor,
// so the next key opens it over the whole value of the record now current,
// never in front of it; a text typed for the record left is written to that
// record. Moved by code past the window's edge, the dataset keeps the grid's
// row: there an editor left open would hold the next record's value with
// its caret at the start. A value the record refuses keeps the record, its
// cell and its text.
TEST_F(DBGridsTest, AnotherRecordUnderTheCellClosesItsEditor)
{
    UiTest::ShowForm(Form);
    const int32_t rows = Grid->GetDataLink()->GetBufferCount();
    ASSERT_GE(rows, 3);
    ASSERT_LE(rows, 5) << "the window must scroll";
    TField* price = Table->FieldByName(QStringLiteral("PRICE"));
    const auto priceOf = [this, price](int32_t recNo) {
        const TBookmark here = Table->GetBookmark();
        Table->SetRecNo(recNo);
        const double value = price->GetAsFloat();
        Table->GotoBookmark(here);
        return value;
    };
    Table->Last();
    const TBookmark last = Table->GetBookmark();
    // The record at the window's bottom row, and at the top row of a window
    // scrolled to the end.
    const auto atBottom = [this, rows] {
        Table->First();
        Table->SetRecNo(rows);
    };
    const auto atTop = [this, rows] {
        Table->Last();
        Table->SetRecNo(9 - rows);
    };
    const struct {
        const char* Name;
        std::function<void()> Place;
        std::function<void()> Move;
        int32_t To;
        // The record comes to the row the last one stood in.
        bool SameRow;
    } roads[] = {
        {"Next past the window's end", atBottom, [this] { Table->Next(); }, rows + 1, true},
        {"MoveBy past the window's end", atBottom, [this] { Table->MoveBy(2); }, rows + 2, true},
        {"Prior past the window's top", atTop, [this] { Table->Prior(); }, 8 - rows, true},
        {"First from a scrolled window's top", atTop, [this] { Table->First(); }, 1, true},
        {"Last from the window's end", atBottom, [this] { Table->Last(); }, 8, true},
        {"RecNo set", atBottom, [this] { Table->SetRecNo(7); }, 7, true},
        {"Locate", atBottom,
         [this] { ASSERT_TRUE(Table->Locate(QStringLiteral("ID"), Variant(6), TLocateOptions())); }, 6, true},
        {"GotoBookmark", atBottom, [this, &last] { Table->GotoBookmark(last); }, 8, true},
        {"Next within the window", [this] { Table->First(); }, [this] { Table->Next(); }, 2, false},
    };
    for (const auto& road : roads) {
        for (const bool typed : {true, false}) {
            SCOPED_TRACE(std::string(road.Name) + (typed ? ", typed" : ", opened with F2"));
            road.Place();
            const int32_t from = Table->GetRecNo();
            const int32_t row = Grid->GetRow();
            const double before = price->GetAsFloat();
            Grid->SetSelectedIndex(2);
            Grid->SetFocus();
            if (typed) {
                UiTest::TypeText(QStringLiteral("4"));
            } else {
                UiTest::Key(Qt::Key_F2);
                UiTest::Key(Qt::Key_End);
            }
            ASSERT_TRUE(Grid->GetEditorMode());
            road.Move();
            ASSERT_EQ(Table->GetRecNo(), road.To);
            EXPECT_EQ(Grid->GetRow() == row, road.SameRow);
            EXPECT_FALSE(Grid->GetEditorMode());
            EXPECT_TRUE(Grid->Focused());
            EXPECT_EQ(Table->GetState(), dsBrowse);
            UiTest::TypeText(QStringLiteral("7"));
            ASSERT_TRUE(Grid->GetEditorMode());
            EXPECT_EQ(Grid->GetInplaceEditor()->GetText(), "7");
            UiTest::Key(Qt::Key_Return);
            Table->Post();
            EXPECT_DOUBLE_EQ(price->GetAsFloat(), 7);
            EXPECT_DOUBLE_EQ(priceOf(from), typed ? 4 : before);
        }
    }

    QStringList errors;
    RefusePricesAbove100(errors);
    atBottom();
    Grid->SetFocus();
    UiTest::TypeText(QStringLiteral("400"));
    EXPECT_THROW(Table->Next(), EDatabaseError);
    EXPECT_EQ(Table->GetRecNo(), rows);
    EXPECT_TRUE(Grid->GetEditorMode());
    EXPECT_EQ(Grid->GetInplaceEditor()->GetText(), "400");
    UiTest::Key(Qt::Key_Escape);
    UiTest::Key(Qt::Key_Escape);
    EXPECT_EQ(Table->GetState(), dsBrowse);
}
