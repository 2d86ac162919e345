/*
 * Draws and runs a scrollable grid of cells with fixed headings, a current cell, a selection and
 * an editor laid over the current cell. Sizes live in one vector per axis, and layout, hit testing
 * and scroll bars are all worked out from these and from FTopLeft, the first scrolling cell. Keys,
 * mouse and wheel end in MoveCurrent, which asks SelectCell, moves the cell, scrolls and handles
 * the editor. The editor sends each change back through SetEditText. The draw grid turns these
 * hooks into events, and the string grid adds a map of texts and objects.
 */
#include "platform/ui/Grids.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/Dialogs.h"

#include <algorithm>

namespace {

// How near a column's right border the mouse must be to resize it.
constexpr int32_t SizingMargin = 3;

// Both ends count. With high below low nothing is in range.
bool InRange(int32_t value, int32_t low, int32_t high)
{
    return value >= low && value <= high;
}

} // namespace

VELMIRA_CLASS_INFO(TInplaceEdit, table) {}

// The defaults of ColCount and RowCount match the five entries per axis that the constructor
// creates; change them together.
VELMIRA_CLASS_INFO(TCustomGrid, table)
{
    table.Property("ColCount", &TCustomGrid::GetColCount, &TCustomGrid::SetColCount).Default(5);
    table.Property("RowCount", &TCustomGrid::GetRowCount, &TCustomGrid::SetRowCount).Default(5);
    table.Property("FixedCols", &TCustomGrid::GetFixedCols, &TCustomGrid::SetFixedCols).Default(1);
    table.Property("FixedRows", &TCustomGrid::GetFixedRows, &TCustomGrid::SetFixedRows).Default(1);
    table.Property("DefaultColWidth", &TCustomGrid::GetDefaultColWidth, &TCustomGrid::SetDefaultColWidth)
        .Default(64);
    table.Property("DefaultRowHeight", &TCustomGrid::GetDefaultRowHeight, &TCustomGrid::SetDefaultRowHeight)
        .Default(24);
    table.Property("GridLineWidth", &TCustomGrid::GetGridLineWidth, &TCustomGrid::SetGridLineWidth).Default(1);
    table.Property("Options", &TCustomGrid::GetOptions, &TCustomGrid::SetOptions);
    table.Property("FixedColor", &TCustomGrid::GetFixedColor, &TCustomGrid::SetFixedColor).TypeName("TColor");
    table.Property("BorderStyle", &TCustomGrid::GetBorderStyle, &TCustomGrid::SetBorderStyle).Default(bsSingle);
    table.Property("Ctl3D", &TCustomGrid::GetCtl3D, &TCustomGrid::SetCtl3D).Default(true);
    table.Property("ScrollBars", &TCustomGrid::GetScrollBars, &TCustomGrid::SetScrollBars).Default(ssBoth);
    table.Property("DrawingStyle", &TCustomGrid::GetDrawingStyle, &TCustomGrid::SetDrawingStyle).Default(gdsClassic);
    table.Property("GradientStartColor", &TCustomGrid::GetGradientStartColor, &TCustomGrid::SetGradientStartColor)
        .TypeName("TColor");
    table.Property("GradientEndColor", &TCustomGrid::GetGradientEndColor, &TCustomGrid::SetGradientEndColor)
        .TypeName("TColor");
}

VELMIRA_CLASS_INFO(TCustomDrawGrid, table)
{
    table.Property("OnDrawCell", &TCustomDrawGrid::OnDrawCell, &TCustomDrawGrid::OnDrawCell);
    table.Property("OnSelectCell", &TCustomDrawGrid::OnSelectCell, &TCustomDrawGrid::OnSelectCell);
    table.Property("OnGetEditText", &TCustomDrawGrid::OnGetEditText, &TCustomDrawGrid::OnGetEditText);
    table.Property("OnSetEditText", &TCustomDrawGrid::OnSetEditText, &TCustomDrawGrid::OnSetEditText);
}

VELMIRA_CLASS_INFO(TDrawGrid, table) {}

VELMIRA_CLASS_INFO(TStringGrid, table) {}

// ---------------------------------------------------------------------------
// TInplaceEdit

TInplaceEdit::TInplaceEdit(TComponent* owner) : TCustomEdit(owner)
{
    SetBorderStyle(bsNone);
    SetTabStop(false);
    SetVisible(false);
    // The grid gives it the cell's height.
    SetAutoSize(false);
}

void TInplaceEdit::Change()
{
    // The text goes to the cell with every change, not when the editor closes. FLoading is set
    // while UpdateEditorText fills the editor, so loading a cell is not taken for an edit of it.
    TCustomEdit::Change();
    if (FGrid && !FLoading)
        FGrid->SetEditText(FGrid->GetCol(), FGrid->GetRow(), GetText());
}

void TInplaceEdit::KeyDown(uint16_t& key, TShiftState shift)
{
    // Keys that move between cells belong to the grid.
    switch (key) {
    // Left, Right, Home and End are not listed, so they move the caret within the text.
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
        if (FGrid)
            FGrid->KeyDown(key, shift);
        return;
    default:
        TCustomEdit::KeyDown(key, shift);
    }
}

void TInplaceEdit::InsertChar(QChar ch)
{
    // The order matters: a character the cell does not accept is dropped before the question
    // whether the cell may change, so only a refused change makes CanEditModifyOrBeep beep.
    if (!FGrid || (FGrid->CanEditAcceptKey(ch) && FGrid->CanEditModifyOrBeep()))
        TCustomEdit::InsertChar(ch);
}

void TInplaceEdit::DeleteChars(bool backward)
{
    if (!FGrid || FGrid->CanEditModifyOrBeep())
        TCustomEdit::DeleteChars(backward);
}

void TInplaceEdit::PasteText(const QString& text)
{
    // Asked once for the whole text, so a refused paste beeps once.
    if (!FGrid || FGrid->CanEditModifyOrBeep())
        TCustomEdit::PasteText(text);
}

void TInplaceEdit::Dispatch(TMessage& message)
{
    // The base class answers first, and the grid's wishes are added to its bits rather than
    // replacing them.
    TCustomEdit::Dispatch(message);
    // Enter, Escape and (with goTabs) Tab belong to the grid, not the form.
    if (message.Msg == WM_GETDLGCODE && FGrid)
        message.Result |= DLGC_WANTALLKEYS | (FGrid->GetOptions().Contains(goTabs) ? DLGC_WANTTAB : 0);
}

// ---------------------------------------------------------------------------
// TCustomGrid

TCustomGrid::TCustomGrid(TComponent* owner) : TCustomControl(owner)
{
    // Both vectors are filled before the bounds are set, because the layout code reads their last
    // entry and needs at least one.
    FColWidths.assign(5, FDefaultColWidth);
    FRowHeights.assign(5, FDefaultRowHeight);
    SetBounds(0, 0, 320, 120);
    FControlStyle = {csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
    SetTabStop(true);
    SetColor(clWindow);
}

TCustomGrid::~TCustomGrid() = default;

// Checks both axes. A caller that has only a column or a row passes 0 for the other, which is
// valid because ResizeList keeps at least one entry per axis.
void TCustomGrid::CheckCell(int32_t col, int32_t row, const char* method) const
{
    if (!InRange(col, 0, GetColCount() - 1) || !InRange(row, 0, GetRowCount() - 1))
        throw EInvalidGridOperation(QStringLiteral("%1: célula (%2, %3) fora da grade")
                                        .arg(QLatin1String(method))
                                        .arg(col)
                                        .arg(row));
}

// Entries that stay keep their size and new ones get the default. Growing from 5 to 7 adds two; a
// count of 0 or less leaves one entry.
void TCustomGrid::ResizeList(std::vector<int32_t>& sizes, int32_t count, int32_t size)
{
    sizes.resize(static_cast<size_t>(std::max(count, 1)), size);
}

// The fixed columns are reduced first, because MoveCurrent and SetLeftCol use them as their lower
// limit. Going from 5 columns to 1 with one fixed leaves none fixed, so column 0 can be current.
// The old count is kept for SizeChanged, which is called once the new layout is in place, even if
// the count stayed the same.
void TCustomGrid::SetColCount(int32_t value)
{
    const int32_t oldCols = GetColCount();
    ResizeList(FColWidths, value, FDefaultColWidth);
    FFixedCols = std::min(FFixedCols, GetColCount() - 1);
    MoveCurrent(FCurrent.X, FCurrent.Y, false);
    SetLeftCol(FTopLeft.X);
    SizeChanged(oldCols, GetRowCount());
    UpdateScrollBars();
    Invalidate();
}

void TCustomGrid::SetRowCount(int32_t value)
{
    const int32_t oldRows = GetRowCount();
    ResizeList(FRowHeights, value, FDefaultRowHeight);
    FFixedRows = std::min(FFixedRows, GetRowCount() - 1);
    // Passes the old position on purpose: MoveCurrent limits it to the rows that are left. It does
    // not scroll here, as SetTopRow does that next.
    MoveCurrent(FCurrent.X, FCurrent.Y, false);
    SetTopRow(FTopLeft.Y);
    SizeChanged(GetColCount(), oldRows);
    UpdateScrollBars();
    Invalidate();
}

void TCustomGrid::SetFixedCols(int32_t value)
{
    // At least one column must stay scrollable, so 5 columns take 0 to 4 fixed ones. The check
    // comes before any change, so a refused value leaves the grid as it was.
    if (!InRange(value, 0, GetColCount() - 1))
        throw EInvalidGridOperation(QStringLiteral("TCustomGrid.SetFixedCols: %1 colunas fixas em %2 colunas")
                                        .arg(value)
                                        .arg(GetColCount()));
    FFixedCols = value;
    // The first scrolling column must not lie among the fixed ones, or it would be drawn twice.
    FTopLeft.X = std::max(FTopLeft.X, value);
    MoveCurrent(FCurrent.X, FCurrent.Y, false);
    UpdateScrollBars();
    Invalidate();
}

void TCustomGrid::SetFixedRows(int32_t value)
{
    if (!InRange(value, 0, GetRowCount() - 1))
        throw EInvalidGridOperation(QStringLiteral("TCustomGrid.SetFixedRows: %1 linhas fixas em %2 linhas")
                                        .arg(value)
                                        .arg(GetRowCount()));
    FFixedRows = value;
    FTopLeft.Y = std::max(FTopLeft.Y, value);
    // A current cell that has become part of the headings is moved to the first scrolling row, if
    // SelectCell agrees.
    MoveCurrent(FCurrent.X, FCurrent.Y, false);
    UpdateScrollBars();
    Invalidate();
}

void TCustomGrid::SetDefaultColWidth(int32_t value)
{
    // A negative width counts as 0. The new default replaces the width of every existing column,
    // also of those set one by one.
    FDefaultColWidth = std::max(value, 0);
    std::fill(FColWidths.begin(), FColWidths.end(), FDefaultColWidth);
    ColWidthsChanged();
}

void TCustomGrid::SetDefaultRowHeight(int32_t value)
{
    FDefaultRowHeight = std::max(value, 0);
    std::fill(FRowHeights.begin(), FRowHeights.end(), FDefaultRowHeight);
    RowHeightsChanged();
}

int32_t TCustomGrid::GetColWidths(int32_t col) const
{
    CheckCell(col, 0, "TCustomGrid.GetColWidths");
    return FColWidths[static_cast<size_t>(col)];
}

void TCustomGrid::SetColWidths(int32_t col, int32_t value)
{
    CheckCell(col, 0, "TCustomGrid.SetColWidths");
    // A width of 0 hides the cell's content, but the column still takes up its grid line in the
    // layout.
    FColWidths[static_cast<size_t>(col)] = std::max(value, 0);
    ColWidthsChanged();
}

int32_t TCustomGrid::GetRowHeights(int32_t row) const
{
    CheckCell(0, row, "TCustomGrid.GetRowHeights");
    return FRowHeights[static_cast<size_t>(row)];
}

void TCustomGrid::SetRowHeights(int32_t row, int32_t value)
{
    CheckCell(0, row, "TCustomGrid.SetRowHeights");
    FRowHeights[static_cast<size_t>(row)] = std::max(value, 0);
    RowHeightsChanged();
}

void TCustomGrid::SetGridLineWidth(int32_t value)
{
    FGridLineWidth = std::max(value, 0);
    UpdateScrollBars();
    Invalidate();
}

void TCustomGrid::SetOptions(const TGridOptions& value)
{
    FOptions = value;
    // goAlwaysShowEditor has an effect only together with goEditing, and ShowEditor can still
    // refuse, for instance with goRowSelect.
    if (!FOptions.Contains(goEditing))
        HideEditor();
    else if (FOptions.Contains(goAlwaysShowEditor))
        ShowEditor();
    Invalidate();
}

void TCustomGrid::SetFixedColor(TColor value)
{
    FFixedColor = value;
    Invalidate();
}

void TCustomGrid::SetBorderStyle(TBorderStyle value)
{
    FBorderStyle = value;
    // The border is taken out of the client area, so that area has to be worked out again before
    // the bars are measured against it.
    RecalcNCArea();
    UpdateScrollBars();
    Invalidate();
}

void TCustomGrid::SetCtl3D(bool value)
{
    FCtl3D = value;
    RecalcNCArea();
    UpdateScrollBars();
    Invalidate();
}

void TCustomGrid::SetScrollBars(TScrollStyle value)
{
    FScrollBars = value;
    UpdateScrollBars();
}

void TCustomGrid::SetDrawingStyle(TGridDrawingStyle value)
{
    FDrawingStyle = value;
    Invalidate();
}

void TCustomGrid::SetGradientStartColor(TColor value)
{
    FGradientStartColor = value;
    Invalidate();
}

void TCustomGrid::SetGradientEndColor(TColor value)
{
    FGradientEndColor = value;
    Invalidate();
}

// The width must match what WM_NCPAINT draws: a sunken edge is two pixels wide, a plain frame one.
int32_t TCustomGrid::BorderWidth() const
{
    if (FBorderStyle != bsSingle)
        return 0;
    return FCtl3D ? 2 : 1;
}

// The editor is closed rather than moved, because its bounds were taken from the old widths.
void TCustomGrid::ColWidthsChanged()
{
    HideEditor();
    UpdateScrollBars();
    Invalidate();
}

void TCustomGrid::RowHeightsChanged()
{
    HideEditor();
    UpdateScrollBars();
    Invalidate();
}

// Keeps an open editor over its cell after scrolling. If the cell has left the client area,
// CellRect is empty and the editor is hidden; what was typed has already gone to SetEditText.
void TCustomGrid::TopLeftChanged()
{
    if (GetEditorMode()) {
        const TRect rect = CellRect(FCurrent.X, FCurrent.Y);
        FEditor->SetBoundsRect(rect);
        FEditor->SetVisible(!rect.IsEmpty());
    }
}

void TCustomGrid::SizeChanged(int32_t, int32_t) {}

// --- Geometry

int32_t TCustomGrid::FixedExtent(const std::vector<int32_t>& sizes, int32_t fixed) const
{
    int32_t extent = 0;
    // Each entry brings its grid line with it: one fixed column of 64 with a line of 1 takes 65
    // pixels.
    for (int32_t i = 0; i < fixed; ++i)
        extent += sizes[static_cast<size_t>(i)] + FGridLineWidth;
    return extent;
}

// Counts the scrolling entries that fit completely, from first on. With 320 pixels, widths of 64,
// lines of 1 and one fixed column, the sum runs 65, 130, 195, 260 and then 325, so three fit. The
// answer is at least 1, so that a page step still moves when not even one entry fits.
int32_t TCustomGrid::FitCount(const std::vector<int32_t>& sizes, int32_t fixed, int32_t first,
                              int32_t space) const
{
    int32_t used = FixedExtent(sizes, fixed);
    int32_t count = 0;
    for (int32_t i = first; i < static_cast<int32_t>(sizes.size()); ++i) {
        used += sizes[static_cast<size_t>(i)] + FGridLineWidth;
        if (used > space)
            break;
        ++count;
    }
    return std::max(count, 1);
}

int32_t TCustomGrid::GetVisibleRowCount() const
{
    return FitCount(FRowHeights, FFixedRows, FTopLeft.Y, GetClientHeight());
}

int32_t TCustomGrid::GetVisibleColCount() const
{
    return FitCount(FColWidths, FFixedCols, FTopLeft.X, GetClientWidth());
}

// Fixed columns count from the left edge, the others from the end of the fixed part, starting at
// FTopLeft.X. With widths of 64, lines of 1, one fixed column and column 3 as the first, column 4
// starts at 65 + 65 = 130. Column 2 is scrolled away and gives -1.
int32_t TCustomGrid::ColumnLeft(int32_t col) const
{
    if (col >= FFixedCols && col < FTopLeft.X)
        return -1;
    int32_t x = col < FFixedCols ? 0 : FixedExtent(FColWidths, FFixedCols);
    for (int32_t i = col < FFixedCols ? 0 : FTopLeft.X; i < col; ++i)
        x += FColWidths[static_cast<size_t>(i)] + FGridLineWidth;
    return x;
}

int32_t TCustomGrid::RowTop(int32_t row) const
{
    if (row >= FFixedRows && row < FTopLeft.Y)
        return -1;
    int32_t y = row < FFixedRows ? 0 : FixedExtent(FRowHeights, FFixedRows);
    for (int32_t i = row < FFixedRows ? 0 : FTopLeft.Y; i < row; ++i)
        y += FRowHeights[static_cast<size_t>(i)] + FGridLineWidth;
    return y;
}

// Gives an empty rectangle for a cell that does not exist, is scrolled away or starts beyond the
// client area; callers test for that instead of checking themselves. A cell cut off by the edge
// keeps its full size. The grid line is not part of the rectangle.
TRect TCustomGrid::CellRect(int32_t col, int32_t row) const
{
    if (!InRange(col, 0, GetColCount() - 1) || !InRange(row, 0, GetRowCount() - 1))
        return TRect();
    const int32_t x = ColumnLeft(col);
    const int32_t y = RowTop(row);
    if (x < 0 || y < 0 || x >= GetClientWidth() || y >= GetClientHeight())
        return TRect();
    return Bounds(x, y, FColWidths[static_cast<size_t>(col)], FRowHeights[static_cast<size_t>(row)]);
}

std::vector<int32_t> TCustomGrid::ShownIndexes(const std::vector<int32_t>& sizes, int32_t fixed, int32_t first,
                                               int32_t space) const
{
    // Unlike FitCount this includes an entry that is only partly visible, since it must be painted
    // and can be clicked: what counts is that it starts within the space. If the fixed entries
    // fill the space, the second loop adds nothing.
    std::vector<int32_t> shown;
    int32_t pos = 0;
    const auto add = [&](int32_t i) {
        if (pos >= space)
            return false;
        shown.push_back(i);
        pos += sizes[static_cast<size_t>(i)] + FGridLineWidth;
        return true;
    };
    int32_t i = 0;
    while (i < fixed && add(i))
        ++i;
    i = first;
    while (i < static_cast<int32_t>(sizes.size()) && add(i))
        ++i;
    return shown;
}

int32_t TCustomGrid::IndexAt(const std::vector<int32_t>& sizes, int32_t fixed, int32_t first, int32_t space,
                             int32_t pos) const
{
    // The line after an entry belongs to it. With a width of 64 and a line of 1, positions 0 to 64
    // hit the first entry and 65 starts the next one shown. Negative positions and those behind
    // the last entry give -1.
    int32_t start = 0;
    for (int32_t i : ShownIndexes(sizes, fixed, first, space)) {
        const int32_t end = start + sizes[static_cast<size_t>(i)] + FGridLineWidth;
        if (pos >= start && pos < end)
            return i;
        start = end;
    }
    return -1;
}

TGridCoord TCustomGrid::MouseCoord(int32_t x, int32_t y) const
{
    const int32_t col = IndexAt(FColWidths, FFixedCols, FTopLeft.X, GetClientWidth(), x);
    const int32_t row = IndexAt(FRowHeights, FFixedRows, FTopLeft.Y, GetClientHeight(), y);
    // A miss on one axis makes the whole cell a miss. As -1 is below any fixed count, callers that
    // compare with FFixedCols and FFixedRows need no extra test.
    if (col < 0 || row < 0)
        return {-1, -1};
    return {col, row};
}

void TCustomGrid::MouseToCell(int32_t x, int32_t y, int32_t& col, int32_t& row) const
{
    const TGridCoord cell = MouseCoord(x, y);
    col = cell.X;
    row = cell.Y;
}

// --- Scroll bars

int32_t TCustomGrid::TotalExtent(const std::vector<int32_t>& sizes) const
{
    int32_t extent = 0;
    for (int32_t size : sizes)
        extent += size + FGridLineWidth;
    return extent;
}

bool TCustomGrid::RowsOverflow(int32_t height)
{
    return TotalExtent(FRowHeights) > height;
}

// The bar counts rows, not pixels, and its page is the number of rows shown at the very end. Ten
// rows of 24 with lines of 1, one of them fixed, in a height of 120: the last page starts at row
// 7, so the page is 9 - 7 + 1 = 3.
TScrollInfo TCustomGrid::VertScrollInfo()
{
    const int32_t last = GetRowCount() - 1;
    const int32_t maxTop = FirstToShow(FRowHeights, FFixedRows, last, GetClientHeight());
    return {FFixedRows, last, last - maxTop + 1, FTopLeft.Y};
}

void TCustomGrid::UpdateScrollBars()
{
    // Showing or hiding a bar changes the client area and can lead back here through Resize; the
    // flag stops that inner call.
    if (FUpdatingBars)
        return;
    const TSize before{GetClientWidth(), GetClientHeight()};
    FUpdatingBars = true;
    const bool allowHorz = FScrollBars == ssHorizontal || FScrollBars == ssBoth;
    const bool allowVert = FScrollBars == ssVertical || FScrollBars == ssBoth;
    const int32_t width = TotalExtent(FColWidths);
    // Each test gets the room as an argument because one bar takes space from the other: columns
    // of 320 in all fit a room of 320, but no longer once a vertical bar has narrowed it.
    FBars.ShowNeeded([&](int32_t room) { return allowHorz && width > room; },
                     [&](int32_t room) { return allowVert && RowsOverflow(room); });
    // The client size is read again from here on, after the bars have been settled, so that the
    // pages match the room really left.
    const int32_t lastCol = GetColCount() - 1;
    const int32_t maxLeft = FirstToShow(FColWidths, FFixedCols, lastCol, GetClientWidth());
    FBars.SetInfo(sbHorizontal, {FFixedCols, lastCol, lastCol - maxLeft + 1, FTopLeft.X});
    FBars.SetInfo(sbVertical, VertScrollInfo());
    FUpdatingBars = false;
    // The bars took or gave back client area: the grid lays out again.
    if (before != TSize{GetClientWidth(), GetClientHeight()})
        Resize();
}

void TCustomGrid::Resize()
{
    // The bars come first, so the base class sees the client area they leave. UpdateScrollBars
    // calls Resize only if that area changed, which ends the recursion as soon as the size is
    // stable.
    UpdateScrollBars();
    TCustomControl::Resize();
}

// Both bars work in whole rows or columns: a line step is 1 and a page step is the number that fit
// completely. The setters limit the target once more and do nothing if it has not moved.
void TCustomGrid::ScrollMessage(TScrollBarKind kind, uint16_t code, int32_t pos)
{
    const bool vertical = kind == sbVertical;
    const int32_t target =
        ScrollPosition(code, pos, vertical ? FTopLeft.Y : FTopLeft.X, 1,
                       vertical ? GetVisibleRowCount() : GetVisibleColCount(), FBars.GetInfo(kind).Min,
                       FBars.MaxPos(kind), FOptions.Contains(goThumbTracking));
    vertical ? SetTopRow(target) : SetLeftCol(target);
}

// --- Scrolling and the current cell

void TCustomGrid::SetTopRow(int32_t value)
{
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp does
    // not allow.
    const int32_t top = std::clamp(value, FFixedRows, std::max(GetRowCount() - 1, FFixedRows));
    if (top == FTopLeft.Y)
        return;
    FTopLeft.Y = top;
    Invalidate();
    UpdateScrollBars();
    // Comes after the bars are updated, so that the editor is placed by the final client area.
    TopLeftChanged();
}

void TCustomGrid::SetLeftCol(int32_t value)
{
    const int32_t left = std::clamp(value, FFixedCols, std::max(GetColCount() - 1, FFixedCols));
    if (left == FTopLeft.X)
        return;
    FTopLeft.X = left;
    Invalidate();
    UpdateScrollBars();
    TopLeftChanged();
}

// Finds the first entry to show so that last is still completely visible, walking back from last
// while the space allows. With rows of 24, lines of 1, one fixed row and a height of 120, row 4
// gives 50, 75, 100 and then 125, so the answer is 2. If last itself does not fit, it is the
// answer.
int32_t TCustomGrid::FirstToShow(const std::vector<int32_t>& sizes, int32_t fixed, int32_t last,
                                 int32_t space) const
{
    int32_t used = FixedExtent(sizes, fixed) + sizes[static_cast<size_t>(last)] + FGridLineWidth;
    int32_t first = last;
    while (first - 1 >= fixed && used + sizes[static_cast<size_t>(first - 1)] + FGridLineWidth <= space) {
        --first;
        used += sizes[static_cast<size_t>(first)] + FGridLineWidth;
    }
    return first;
}

// Scrolls no further than needed: a cell before the view becomes the first one, a cell behind it
// the last one completely shown, and a cell in view moves nothing.
void TCustomGrid::ScrollIntoView(int32_t col, int32_t row)
{
    if (row < FTopLeft.Y)
        SetTopRow(row);
    else if (row >= FTopLeft.Y + GetVisibleRowCount())
        SetTopRow(FirstToShow(FRowHeights, FFixedRows, row, GetClientHeight()));
    if (col < FTopLeft.X)
        SetLeftCol(col);
    else if (col >= FTopLeft.X + GetVisibleColCount())
        SetLeftCol(FirstToShow(FColWidths, FFixedCols, col, GetClientWidth()));
}

bool TCustomGrid::SelectCell(int32_t, int32_t)
{
    return true;
}

TGridRect TCustomGrid::GetSelection() const
{
    // The anchor may lie on either side of the current cell, so the corners are sorted: anchor (3,
    // 2) and current cell (1, 4) give columns 1 to 3 and rows 2 to 4.
    TGridRect selection{std::min(FAnchor.X, FCurrent.X), std::min(FAnchor.Y, FCurrent.Y),
                        std::max(FAnchor.X, FCurrent.X), std::max(FAnchor.Y, FCurrent.Y)};
    if (FOptions.Contains(goRowSelect)) {
        selection.Left = FFixedCols;
        selection.Right = GetColCount() - 1;
    }
    return selection;
}

// The top left corner becomes the current cell and the opposite corner the anchor. The anchor is
// set after the move, because MoveCurrent puts it on the current cell. If SelectCell refuses, the
// old selection stays; without goRangeSelect only the current cell moves.
void TCustomGrid::SetSelection(const TGridRect& value)
{
    if (MoveCurrent(value.Left, value.Top, true) && FOptions.Contains(goRangeSelect)) {
        FAnchor = {std::clamp(value.Right, FFixedCols, GetColCount() - 1),
                   std::clamp(value.Bottom, FFixedRows, GetRowCount() - 1)};
        Invalidate();
    }
}

// Every change of the current cell goes through here. The target is limited to the scrolling
// cells, so callers may pass positions outside the grid, such as a page step past the last row.
// The answer is false only if SelectCell refuses the new cell, and then nothing has changed.
// Moving to the same cell does not ask, but still resets the anchor and scrolls.
bool TCustomGrid::MoveCurrent(int32_t col, int32_t row, bool show, bool extend)
{
    const int32_t newCol = std::clamp(col, FFixedCols, std::max(GetColCount() - 1, FFixedCols));
    const int32_t newRow = std::clamp(row, FFixedRows, std::max(GetRowCount() - 1, FFixedRows));
    const bool same = TGridCoord{newCol, newRow} == FCurrent;
    if (!same && !SelectCell(newCol, newRow))
        return false;
    // Must come before FCurrent changes: the editor writes to whatever cell is current, so an open
    // one would put its text into the new cell.
    if (!same)
        HideEditor();
    FCurrent = {newCol, newRow};
    // The anchor stays behind only when a range is being extended; any other move shrinks the
    // selection to one cell.
    if (!(extend && FOptions.Contains(goRangeSelect)))
        FAnchor = FCurrent;
    if (show)
        ScrollIntoView(newCol, newRow);
    Invalidate();
    // Follows the scrolling, since ShowEditor does nothing for a cell outside the view.
    if (!same && FOptions.Contains(goAlwaysShowEditor))
        ShowEditor();
    return true;
}

bool TCustomGrid::IsSelected(int32_t col, int32_t row) const
{
    const TGridRect selection = GetSelection();
    return InRange(col, selection.Left, selection.Right) && InRange(row, selection.Top, selection.Bottom);
}

// The area is widened by the grid line, which is drawn outside the cell's rectangle.
void TCustomGrid::InvalidateCell(int32_t col, int32_t row)
{
    const TRect rect = CellRect(col, row);
    if (!rect.IsEmpty())
        InvalidateRect(TRect(rect.Left, rect.Top, rect.Right + FGridLineWidth, rect.Bottom + FGridLineWidth));
}

void TCustomGrid::InvalidateRow(int32_t row)
{
    const int32_t top = RowTop(row);
    if (top >= 0 && InRange(row, 0, GetRowCount() - 1))
        InvalidateRect(TRect(0, top, GetClientWidth(), top + FRowHeights[static_cast<size_t>(row)] + FGridLineWidth));
}

// --- The in-place editor

QString TCustomGrid::GetEditText(int32_t, int32_t)
{
    return QString();
}

void TCustomGrid::SetEditText(int32_t, int32_t, const QString&) {}

// Selecting whole rows rules out editing a single cell, and there must be a cell outside the
// headings to edit.
bool TCustomGrid::CanEditShow()
{
    return FOptions.Contains(goEditing) && !FOptions.Contains(goRowSelect) && GetColCount() > FFixedCols &&
           GetRowCount() > FFixedRows;
}

bool TCustomGrid::CanEditModify()
{
    return true;
}

bool TCustomGrid::CanEditAcceptKey(QChar)
{
    return true;
}

int32_t TCustomGrid::GetEditLimit()
{
    return 0;
}

// The editor object is kept once it exists, so it is its visibility that tells whether a cell is
// being edited.
bool TCustomGrid::GetEditorMode() const
{
    return FEditor && FEditor->GetVisible();
}

void TCustomGrid::SetEditorMode(bool value)
{
    if (value)
        ShowEditor();
    else
        HideEditor();
}

// Returns without a word if editing is not possible or the cell is out of view, so a caller that
// needs the editor must test GetEditorMode afterwards. The editor is created on first use and then
// used again for each cell.
void TCustomGrid::ShowEditor()
{
    if (!CanEditShow())
        return;
    const TRect rect = CellRect(FCurrent.X, FCurrent.Y);
    if (rect.IsEmpty())
        return;
    if (!FEditor) {
        FEditor = new TInplaceEdit(this);
        FEditor->FGrid = this;
        FEditor->SetParent(this);
    }
    FEditor->SetBoundsRect(rect);
    UpdateEditorText();
    FEditor->Show();
    // The focus moves to the editor only if the grid had it; with goAlwaysShowEditor an editor can
    // open while another control is in use.
    if (Focused())
        FEditor->SetFocus();
    FEditor->SelectAll();
}

void TCustomGrid::UpdateEditorText()
{
    if (!FEditor)
        return;
    // Keeps Change from sending the loaded text back to the cell as if the user had typed it.
    FEditor->FLoading = true;
    FEditor->SetMaxLength(GetEditLimit());
    FEditor->SetText(GetEditText(FCurrent.X, FCurrent.Y));
    FEditor->FLoading = false;
}

void TCustomGrid::HideEditor()
{
    if (!GetEditorMode())
        return;
    // Has to be read before hiding, as a hidden editor no longer holds the focus. Giving the focus
    // back lets the keys go on working in the grid.
    const bool hadFocus = FEditor->Focused();
    FEditor->Hide();
    if (hadFocus && CanFocus())
        SetFocus();
}

// --- Painting

void TCustomGrid::Paint()
{
    TCanvas* canvas = GetCanvas();
    canvas->GetBrush()->SetColor(GetColor());
    // The whole area is filled first, which also covers the space behind the last row and column.
    canvas->FillRect(GetClientRect());
    const std::vector<int32_t> cols = ShownIndexes(FColWidths, FFixedCols, FTopLeft.X, GetClientWidth());
    for (int32_t row : ShownIndexes(FRowHeights, FFixedRows, FTopLeft.Y, GetClientHeight())) {
        for (int32_t col : cols) {
            const TRect rect = CellRect(col, row);
            if (!rect.IsEmpty())
                PaintCell(col, row, rect);
        }
    }
}

// Paints in layers: background, content, grid lines and last the focus rectangle, each over the
// one before. DrawCell finds the background filled and the brush and font colours set.
void TCustomGrid::PaintCell(int32_t col, int32_t row, const TRect& rect)
{
    TCanvas* canvas = GetCanvas();
    const bool fixed = col < FFixedCols || row < FFixedRows;
    TGridDrawState state;
    if (fixed)
        state.Include(gdFixed);
    const bool focused = TGridCoord{col, row} == FCurrent && (Focused() || GetEditorMode());
    if (!fixed && focused)
        state.Include(gdFocused);
    if (!fixed && IsSelected(col, row))
        state.Include(gdSelected);
    // Set anew for each cell, since the cell before may have left the highlight colour in the
    // canvas font.
    canvas->SetFont(GetFont());
    // The focused cell normally keeps the plain background so that it stands out in a range: after
    // dragging from (1, 1) to (3, 1) the first two cells are highlighted and (3, 1) is not.
    // goDrawFocusSelected and goRowSelect highlight it as well.
    const bool highlight = state.Contains(gdSelected) && (!state.Contains(gdFocused) ||
                                                           FOptions.Contains(goDrawFocusSelected) ||
                                                           FOptions.Contains(goRowSelect));
    if (fixed) {
        FillFixedCell(rect, FFixedColor);
    } else {
        canvas->GetBrush()->SetColor(highlight ? clHighlight : GetColor());
        if (highlight)
            canvas->GetFont()->SetColor(clHighlightText);
        canvas->FillRect(rect);
    }
    DrawCell(col, row, rect, state);
    PaintLines(rect, fixed);
    if (focused && !GetEditorMode() && !FOptions.Contains(goRowSelect))
        canvas->DrawFocusRect(rect);
}

void TCustomGrid::FillFixedCell(const TRect& rect, TColor color)
{
    TCanvas* canvas = GetCanvas();
    canvas->GetBrush()->SetColor(color);
    if (FDrawingStyle != gdsGradient || rect.IsEmpty()) {
        canvas->FillRect(rect);
        return;
    }
    // A vertex takes 16 bits per colour channel, so 0xC0 becomes 0xC000. ColorToRGB comes first
    // because a system colour holds no channels of its own.
    const auto corner = [](int32_t x, int32_t y, TColor value) {
        const TColor rgb = ColorToRGB(value);
        return TTriVertex{x, y, static_cast<uint16_t>(GetRValue(rgb) << 8), static_cast<uint16_t>(GetGValue(rgb) << 8),
                          static_cast<uint16_t>(GetBValue(rgb) << 8), 0};
    };
    canvas->GradientFill({corner(rect.Left, rect.Top, FGradientStartColor),
                          corner(rect.Right, rect.Bottom, FGradientEndColor)},
                         {TGradientRect{0, 1}}, GRADIENT_FILL_RECT_V);
}

// The lines lie right of and below the cell, in the space the layout adds to each size: a cell
// from 0 to 64 has its line from 64 to 65. Both reach into the shared corner, so no gap is left
// there.
void TCustomGrid::PaintLines(const TRect& rect, bool fixed)
{
    if (FGridLineWidth <= 0)
        return;
    TCanvas* canvas = GetCanvas();
    const bool vert = FOptions.Contains(fixed ? goFixedVertLine : goVertLine);
    const bool horz = FOptions.Contains(fixed ? goFixedHorzLine : goHorzLine);
    canvas->GetBrush()->SetColor(fixed ? clBlack : clSilver);
    if (vert)
        canvas->FillRect(TRect(rect.Right, rect.Top, rect.Right + FGridLineWidth, rect.Bottom + FGridLineWidth));
    if (horz)
        canvas->FillRect(TRect(rect.Left, rect.Bottom, rect.Right + FGridLineWidth, rect.Bottom + FGridLineWidth));
    if (fixed && vert && horz && FDrawingStyle != gdsGradient) {
        // The classic raised look of the headings.
        TRect edge = rect;
        DrawEdge(*canvas, edge, BDR_RAISEDINNER, BF_TOPLEFT);
    }
}

// --- Messages, keys and the mouse

void TCustomGrid::Dispatch(TMessage& message)
{
    // The bars see each message first; what they handle goes no further.
    if (FBars.Handle(message))
        return;
    switch (message.Msg) {
    case WM_HSCROLL:
    case WM_VSCROLL:
        ScrollMessage(message.Msg == WM_VSCROLL ? sbVertical : sbHorizontal, LoWord(message.WParam),
                      static_cast<int16_t>(HiWord(message.WParam)));
        return;
    case WM_GETDLGCODE:
        // The arrows always stay with the grid. Tab does so only with goTabs, otherwise it moves
        // on to the next control.
        message.Result = DLGC_WANTARROWS | (FOptions.Contains(goTabs) ? DLGC_WANTTAB : 0) |
                         (FOptions.Contains(goEditing) ? DLGC_WANTCHARS : 0);
        return;
    case WM_NCCALCSIZE: {
        auto* rect = ParamToPointer<TRect>(message.LParam);
        // The border comes off first and the bars then take their part of what is left, so they
        // lie inside the border.
        InflateRect(*rect, -BorderWidth(), -BorderWidth());
        FBars.CalcSize(*rect);
        return;
    }
    case WM_NCPAINT: {
        TCustomControl::Dispatch(message);
        auto* canvas = ParamToPointer<TCanvas>(message.WParam);
        TRect edge = Rect(0, 0, GetWidth(), GetHeight());
        if (FBorderStyle == bsSingle && FCtl3D) {
            DrawEdge(*canvas, edge, EDGE_SUNKEN, BF_RECT);
        } else if (FBorderStyle == bsSingle) {
            canvas->GetBrush()->SetColor(clWindowFrame);
            canvas->FrameRect(edge);
        }
        FBars.Paint(*canvas);
        return;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        TCustomControl::Dispatch(message);
        // The focus rectangle and the highlight depend on the focus, so the cell has to be painted
        // again when it comes or goes.
        InvalidateCell(FCurrent.X, FCurrent.Y);
        if (FOptions.Contains(goRowSelect))
            InvalidateRow(FCurrent.Y);
        return;
    default:
        TCustomControl::Dispatch(message);
    }
}

void TCustomGrid::KeyDown(uint16_t& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    // A key the base class has set to 0 is used up and must not move the cell as well.
    if (key != 0)
        MoveByKey(key, shift);
}

// Works out a target and leaves the limits to MoveCurrent, so Up in the first row or a page step
// past the end stops at the edge. Shift extends the selection from the anchor, except with Tab,
// where it means backwards.
void TCustomGrid::MoveByKey(uint16_t key, TShiftState shift)
{
    const bool ctrl = shift.Contains(ssCtrl);
    const bool extend = shift.Contains(ssShift);
    const int32_t page = GetVisibleRowCount();
    int32_t col = FCurrent.X;
    int32_t row = FCurrent.Y;
    switch (key) {
    case VK_UP: --row; break;
    case VK_DOWN: ++row; break;
    case VK_LEFT: FOptions.Contains(goRowSelect) ? SetLeftCol(FTopLeft.X - 1) : void(--col); break;
    case VK_RIGHT: FOptions.Contains(goRowSelect) ? SetLeftCol(FTopLeft.X + 1) : void(++col); break;
    case VK_PRIOR: row -= page; break;
    case VK_NEXT: row += page; break;
    // Without Ctrl, Home and End move within the row; with Ctrl they move within the column, and
    // the column stays the same.
    case VK_HOME: ctrl ? void(row = FFixedRows) : void(col = FFixedCols); break;
    case VK_END: ctrl ? void(row = GetRowCount() - 1) : void(col = GetColCount() - 1); break;
    case VK_TAB:
        if (!FOptions.Contains(goTabs) || shift.Contains(ssAlt))
            return;
        // Along the row, on to the next one, and round from the last cell.
        col += extend ? -1 : 1;
        // With 5 by 5 cells and one fixed row and column, Tab goes from (4, 2) to (1, 3) and from
        // (4, 4) to (1, 1); with Shift it goes from (1, 1) to (4, 4).
        if (col >= GetColCount()) {
            col = FFixedCols;
            row = row + 1 < GetRowCount() ? row + 1 : FFixedRows;
        } else if (col < FFixedCols) {
            col = GetColCount() - 1;
            row = row > FFixedRows ? row - 1 : GetRowCount() - 1;
        }
        MoveCurrent(col, row, true);
        return;
    case VK_F2:
    case VK_RETURN:
        if (FOptions.Contains(goEditing) && !GetEditorMode())
            ShowEditor();
        return;
    case VK_ESCAPE:
        // This only closes the editor; changes already passed to SetEditText stay.
        if (GetEditorMode() && !FOptions.Contains(goAlwaysShowEditor))
            HideEditor();
        return;
    default: return;
    }
    MoveCurrent(col, row, true, extend);
}

void TCustomGrid::KeyPress(QChar& key)
{
    TCustomControl::KeyPress(key);
    // Codes below 32 are control characters such as Enter, Escape and Backspace; they must not
    // open the editor as text.
    if (key.isNull() || key.unicode() < 32 || !FOptions.Contains(goEditing) || GetEditorMode())
        return;
    ShowEditor();
    // A character typed where the cell takes none (a read-only cell, a row
    // the dataset will not edit) is never lost without a word: the grid
    // beeps, as the cell does for a character its field refuses.
    if (!GetEditorMode())
        MessageBeep(0);
    if (GetEditorMode() && CanEditAcceptKey(key) && CanEditModifyOrBeep()) {
        // The typed character starts the new text, typed as any other: the
        // editor counts it as a change of its own.
        FEditor->SelectAll();
        // The editor's own InsertChar asks CanEditAcceptKey and CanEditModifyOrBeep again, so
        // these may run twice for one key.
        FEditor->InsertChar(key);
    }
    // The key is used up even if the cell refused it.
    key = QChar();
}

bool TCustomGrid::CanEditModifyOrBeep()
{
    if (CanEditModify())
        return true;
    MessageBeep(0);
    return false;
}

// Columns are sized in the heading rows only, so a grid without fixed rows offers no sizing. Where
// two borders lie close together, the left column wins.
int32_t TCustomGrid::SizingColumn(int32_t x, int32_t y) const
{
    if (!FOptions.Contains(goColSizing) || y < 0 || y >= FixedExtent(FRowHeights, FFixedRows))
        return -1;
    // Starts one line short so that right lands on the edge before each line: with widths of 64
    // and lines of 1 the borders are at 64 and 129, and an x from 61 to 67 takes the first column.
    int32_t right = -FGridLineWidth;
    for (int32_t col : ShownIndexes(FColWidths, FFixedCols, FTopLeft.X, GetClientWidth())) {
        right += FColWidths[static_cast<size_t>(col)] + FGridLineWidth;
        if (std::abs(x - right) <= SizingMargin)
            return col;
    }
    return -1;
}

void TCustomGrid::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    if (CanFocus() && !Focused() && !GetEditorMode())
        SetFocus();
    if (button == mbLeft) {
        FSizingCol = SizingColumn(x, y);
        if (FSizingCol >= 0) {
            FSizingStartX = x;
            FSizingStartWidth = FColWidths[static_cast<size_t>(FSizingCol)];
        } else {
            const TGridCoord cell = MouseCoord(x, y);
            // Compared before MoveCurrent changes the current cell: the first click only selects a
            // cell, and a click on the cell that is already current opens the editor.
            const bool again = cell == FCurrent;
            if (cell.X >= FFixedCols && cell.Y >= FFixedRows)
                MoveCurrent(cell.X, cell.Y, true, shift.Contains(ssShift));
            if (again && FOptions.Contains(goEditing) && !shift.Contains(ssDouble))
                ShowEditor();
        }
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomGrid::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    if (FSizingCol >= 0) {
        // Always reckoned from the start of the drag, so the border follows the mouse: a width of
        // 64 grabbed at 130 is 84 when the mouse is at 150. Dragging too far left stops at 0.
        FColWidths[static_cast<size_t>(FSizingCol)] = std::max(FSizingStartWidth + x - FSizingStartX, 0);
        Invalidate();
    } else if (shift.Contains(ssLeft) && FOptions.Contains(goRangeSelect)) {
        const TGridCoord cell = MouseCoord(x, y);
        // Over a heading or outside the cells the selection stays as it was.
        if (cell.X >= FFixedCols && cell.Y >= FFixedRows)
            MoveCurrent(cell.X, cell.Y, true, true);
    } else {
        SetCursor(SizingColumn(x, y) >= 0 ? crHSplit : crDefault);
    }
    TCustomControl::MouseMove(shift, x, y);
}

void TCustomGrid::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    if (FSizingCol >= 0) {
        FSizingCol = -1;
        // Left until the drag ends, so the bars are not worked out for each mouse move.
        ColWidthsChanged();
    }
    TCustomControl::MouseUp(button, shift, x, y);
}

bool TCustomGrid::DoMouseWheel(TShiftState shift, int32_t wheelDelta, const TPoint& mousePos)
{
    if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos))
        return true;
    if (wheelDelta == 0)
        return false;
    // The wheel moves the current cell by one row, whatever the size of the delta: 120 and 240
    // both go up one.
    MoveCurrent(FCurrent.X, FCurrent.Y + (wheelDelta < 0 ? 1 : -1), true);
    return true;
}

// ---------------------------------------------------------------------------
// TCustomDrawGrid

void TCustomDrawGrid::DrawCell(int32_t col, int32_t row, const TRect& rect, TGridDrawState state)
{
    if (OnDrawCell)
        OnDrawCell(this, col, row, rect, state);
}

bool TCustomDrawGrid::SelectCell(int32_t col, int32_t row)
{
    // Without a handler, or if the handler leaves it alone, the cell may be selected.
    bool allowed = true;
    if (OnSelectCell)
        OnSelectCell(this, col, row, allowed);
    return allowed;
}

QString TCustomDrawGrid::GetEditText(int32_t col, int32_t row)
{
    QString text;
    if (OnGetEditText)
        OnGetEditText(this, col, row, text);
    return text;
}

void TCustomDrawGrid::SetEditText(int32_t col, int32_t row, const QString& value)
{
    if (OnSetEditText)
        OnSetEditText(this, col, row, value);
}

// ---------------------------------------------------------------------------
// TStringGrid

TStringGrid::TStringGrid(TComponent* owner) : TDrawGrid(owner) {}

TStringGrid::~TStringGrid() = default;

// Only cells that have been written are in the map. The lookup uses find, as operator[] would add
// an empty entry for each cell that is merely read or painted.
const TStringGrid::TCell* TStringGrid::FindCell(int32_t col, int32_t row) const
{
    const auto found = FCells.find({col, row});
    return found == FCells.end() ? nullptr : &found->second;
}

QString TStringGrid::GetCells(int32_t col, int32_t row) const
{
    CheckCell(col, row, "TStringGrid.GetCells");
    const TCell* cell = FindCell(col, row);
    return cell ? cell->Text : QString();
}

void TStringGrid::SetCells(int32_t col, int32_t row, const QString& value)
{
    CheckCell(col, row, "TStringGrid.SetCells");
    FCells[{col, row}].Text = value;
    InvalidateCell(col, row);
    // An editor open on this cell would go on showing the old text. Equal text is left alone, so
    // that loading it again does not disturb the editor.
    if (GetEditorMode() && col == GetCol() && row == GetRow() && GetInplaceEditor()->GetText() != value)
        UpdateEditorText();
}

TObject* TStringGrid::GetObjects(int32_t col, int32_t row) const
{
    CheckCell(col, row, "TStringGrid.GetObjects");
    const TCell* cell = FindCell(col, row);
    return cell ? cell->Object : nullptr;
}

// Stores the bare pointer; the grid does not free the object, so its owner must keep it alive
// while the cell refers to it.
void TStringGrid::SetObjects(int32_t col, int32_t row, TObject* value)
{
    CheckCell(col, row, "TStringGrid.SetObjects");
    FCells[{col, row}].Object = value;
}

// The list is a copy and belongs to the caller; changing it does not change the grid. It starts at
// row 0, so headings are included.
std::unique_ptr<TStringList> TStringGrid::GetCols(int32_t col) const
{
    auto list = std::make_unique<TStringList>();
    for (int32_t row = 0; row < GetRowCount(); ++row)
        list->AddObject(GetCells(col, row), GetObjects(col, row));
    return list;
}

void TStringGrid::SetCols(int32_t col, const TStringList& value)
{
    for (int32_t row = 0; row < GetRowCount(); ++row) {
        // A short list clears the rest of the column and surplus entries are ignored: with 5 rows
        // and 3 strings, rows 3 and 4 lose their text and object.
        const bool present = row < value.GetCount();
        SetCells(col, row, present ? value.GetStrings(row) : QString());
        SetObjects(col, row, present ? value.GetObjects(row) : nullptr);
    }
}

std::unique_ptr<TStringList> TStringGrid::GetRows(int32_t row) const
{
    auto list = std::make_unique<TStringList>();
    for (int32_t col = 0; col < GetColCount(); ++col)
        list->AddObject(GetCells(col, row), GetObjects(col, row));
    return list;
}

// The list index is the column, with the fixed ones counted. As in SetCols, columns without an
// entry are cleared.
void TStringGrid::SetRows(int32_t row, const TStringList& value)
{
    for (int32_t col = 0; col < GetColCount(); ++col) {
        const bool present = col < value.GetCount();
        SetCells(col, row, present ? value.GetStrings(col) : QString());
        SetObjects(col, row, present ? value.GetObjects(col) : nullptr);
    }
}

void TStringGrid::DrawCell(int32_t col, int32_t row, const TRect& rect, TGridDrawState state)
{
    // The text is drawn before the inherited call, so an OnDrawCell handler paints over it.
    GetCanvas()->TextRect(rect, rect.Left + 2, rect.Top + 2, GetCells(col, row));
    TDrawGrid::DrawCell(col, row, rect, state);
}

QString TStringGrid::GetEditText(int32_t col, int32_t row)
{
    // Does not use the inherited method, because that hands the event an empty text; here the
    // handler gets the cell's text and may change it for editing.
    QString text = GetCells(col, row);
    if (OnGetEditText)
        OnGetEditText(this, col, row, text);
    return text;
}

void TStringGrid::SetEditText(int32_t col, int32_t row, const QString& value)
{
    // Stored directly instead of through SetCells: the editor already shows this text, so nothing
    // needs to be loaded or painted again. The event follows, so a handler that reads the cell
    // finds the new text.
    FCells[{col, row}].Text = value;
    TDrawGrid::SetEditText(col, row, value);
}
