#pragma once
// Grids: controls that show cells in rows and columns.
//
// TCustomGrid lays the cells out (fixed rows and columns stay in place, the
// rest scroll from TopRow/LeftCol), keeps the current cell and the selection,
// moves them with the keys, the mouse and the wheel, lets the mouse resize
// columns and rows, and edits a cell in place with TInplaceEdit. It paints
// each cell's background, calls DrawCell for its contents and draws the
// lines and the raised edges of the fixed cells. TDrawGrid hands DrawCell to
// OnDrawCell; TStringGrid keeps a text and an object per cell.
//
// The grid's scroll bars (ScrollBars) show only when the cells do not fit;
// they follow TopRow and LeftCol and move them (arrows, track, thumb). With
// DrawingStyle gdsGradient the fixed cells are filled with a vertical
// gradient from GradientStartColor to GradientEndColor; gdsThemed draws as
// gdsClassic, the grids of this program asking for the gradient or the
// classic cells only.

#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TStringList;

VELMIRA_ENUM(TGridOption, uint8_t, goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect,
             goDrawFocusSelected, goRowSizing, goColSizing, goRowSelect, goAlwaysShowEditor, goEditing, goTabs,
             goThumbTracking)
using TGridOptions = TSet<TGridOption, 16>;
VELMIRA_ENUM(TGridDrawStateItem, uint8_t, gdSelected, gdFocused, gdFixed)
using TGridDrawState = TSet<TGridDrawStateItem, 8>;
VELMIRA_ENUM(TGridDrawingStyle, uint8_t, gdsClassic, gdsThemed, gdsGradient)

struct TGridCoord {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TGridCoord&) const = default;
};

// Inclusive cell ranges.
struct TGridRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    bool operator==(const TGridRect&) const = default;
};

class TCustomGrid;

// The editor a grid shows over its current cell. Keys that move in the grid
// go to the grid; every change of the text goes to the grid's SetEditText.
class TInplaceEdit : public TCustomEdit {
    VELMIRA_CLASS(TInplaceEdit, TCustomEdit)

public:
    explicit TInplaceEdit(TComponent* owner);
    TCustomGrid* GetGrid() const { return FGrid; }

protected:
    void Change() override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void Dispatch(TMessage& message) override;
    void InsertChar(QChar ch) override;
    void DeleteChars(bool backward) override;
    void PasteText(const QString& text) override;

private:
    friend class TCustomGrid;
    TCustomGrid* FGrid = nullptr;
    bool FLoading = false;
};

class TCustomGrid : public TCustomControl {
    VELMIRA_CLASS(TCustomGrid, TCustomControl)

public:
    // 5 x 5 cells, one fixed row and column, 64 x 24 pixels, Tahoma 8.
    explicit TCustomGrid(TComponent* owner);
    ~TCustomGrid() override;

    int32_t GetColCount() const { return static_cast<int32_t>(FColWidths.size()); }
    // At least 1; fixed columns shrink to stay fewer than the count.
    void SetColCount(int32_t value);
    int32_t GetRowCount() const { return static_cast<int32_t>(FRowHeights.size()); }
    void SetRowCount(int32_t value);
    int32_t GetFixedCols() const { return FFixedCols; }
    // EInvalidGridOperation unless 0 <= value < ColCount.
    void SetFixedCols(int32_t value);
    int32_t GetFixedRows() const { return FFixedRows; }
    void SetFixedRows(int32_t value);
    int32_t GetDefaultColWidth() const { return FDefaultColWidth; }
    // Sets every column's width.
    void SetDefaultColWidth(int32_t value);
    int32_t GetDefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int32_t value);
    // EInvalidGridOperation outside the grid.
    int32_t GetColWidths(int32_t col) const;
    void SetColWidths(int32_t col, int32_t value);
    int32_t GetRowHeights(int32_t row) const;
    void SetRowHeights(int32_t row, int32_t value);
    int32_t GetGridLineWidth() const { return FGridLineWidth; }
    void SetGridLineWidth(int32_t value);
    const TGridOptions& GetOptions() const { return FOptions; }
    void SetOptions(const TGridOptions& value);
    TColor GetFixedColor() const { return FFixedColor; }
    void SetFixedColor(TColor value);
    // bsSingle (the default) draws a border around the cells: sunken with
    // Ctl3D (the default), a dark line without.
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    bool GetCtl3D() const { return FCtl3D; }
    void SetCtl3D(bool value);
    // The bars the grid may show (ssBoth by default).
    TScrollStyle GetScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle value);
    TGridDrawingStyle GetDrawingStyle() const { return FDrawingStyle; }
    void SetDrawingStyle(TGridDrawingStyle value);
    TColor GetGradientStartColor() const { return FGradientStartColor; }
    void SetGradientStartColor(TColor value);
    TColor GetGradientEndColor() const { return FGradientEndColor; }
    void SetGradientEndColor(TColor value);
    // Whether a bar shows now.
    bool IsScrollBarVisible(TScrollBarKind kind) const { return FBars.GetVisible(kind); }
    // Where a bar stands: its range, page and position.
    const TScrollInfo& GetScrollInfo(TScrollBarKind kind) const { return FBars.GetInfo(kind); }

    // The first scrolling row and column shown.
    int32_t GetTopRow() const { return FTopLeft.Y; }
    void SetTopRow(int32_t value);
    int32_t GetLeftCol() const { return FTopLeft.X; }
    void SetLeftCol(int32_t value);
    // Scrolling rows and columns that fit whole (at least 1).
    int32_t GetVisibleRowCount() const;
    int32_t GetVisibleColCount() const;

    // The current cell; moving it asks SelectCell and shows it.
    int32_t GetCol() const { return FCurrent.X; }
    void SetCol(int32_t value) { MoveCurrent(value, FCurrent.Y, true); }
    int32_t GetRow() const { return FCurrent.Y; }
    void SetRow(int32_t value) { MoveCurrent(FCurrent.X, value, true); }
    TGridRect GetSelection() const;
    // Selects a range; its top-left becomes the current cell.
    void SetSelection(const TGridRect& value);

    // The cell's rectangle in the client area; empty when it is not shown.
    TRect CellRect(int32_t col, int32_t row) const;
    // The cell under a client point; -1, -1 when none.
    TGridCoord MouseCoord(int32_t x, int32_t y) const;
    void MouseToCell(int32_t x, int32_t y, int32_t& col, int32_t& row) const;

    bool GetEditorMode() const;
    // Shows or hides the in-place editor (only with goEditing).
    void SetEditorMode(bool value);
    TInplaceEdit* GetInplaceEditor() const { return FEditor; }

protected:
    // Draws a cell's contents; the background is filled already with the
    // canvas's brush and font set for the state.
    virtual void DrawCell(int32_t col, int32_t row, const TRect& rect, TGridDrawState state) = 0;
    // Whether the cell may become the current one.
    virtual bool SelectCell(int32_t col, int32_t row);
    // The text the editor starts with, and each change made in it.
    virtual QString GetEditText(int32_t col, int32_t row);
    virtual void SetEditText(int32_t col, int32_t row, const QString& value);
    virtual bool CanEditShow();
    // The most characters the current cell's text may have (the editor's
    // MaxLength); 0 for no limit.
    virtual int32_t GetEditLimit();
    // Whether the current cell's value may change now; asked before the
    // editor takes a keystroke, so a cell that cannot change keeps its text.
    virtual bool CanEditModify();
    // Whether the current cell's value takes that typed character.
    virtual bool CanEditAcceptKey(QChar key);
    virtual void ColWidthsChanged();
    virtual void RowHeightsChanged();
    virtual void TopLeftChanged();
    virtual void SizeChanged(int32_t oldColCount, int32_t oldRowCount);
    // Whether the rows overflow that height, and the vertical bar's range
    // and position; the data grid answers from its dataset.
    virtual bool RowsOverflow(int32_t height);
    virtual TScrollInfo VertScrollInfo();
    // Shows, hides and sets the bars from the cells and the client area.
    void UpdateScrollBars();
    // Fills a fixed cell's background: the colour, or the gradient of
    // gdsGradient.
    void FillFixedCell(const TRect& rect, TColor color);
    void Resize() override;
    void Paint() override;
    void Dispatch(TMessage& message) override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(QChar& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    bool DoMouseWheel(TShiftState shift, int32_t wheelDelta, const TPoint& mousePos) override;
    // Moves the current cell (clamped to the scrolling cells); extend keeps
    // the selection's anchor. Answers whether it moved.
    bool MoveCurrent(int32_t col, int32_t row, bool show, bool extend = false);
    void InvalidateCell(int32_t col, int32_t row);
    void InvalidateRow(int32_t row);
    // The grid's own handling of a key (moving, the editor); KeyDown fires
    // OnKeyDown first. The key is left as it was, for descendants that act
    // on it after the grid.
    void MoveByKey(uint16_t key, TShiftState shift);
    // Whether the mouse is resizing a column.
    bool Sizing() const { return FSizingCol >= 0; }
    void ShowEditor();
    void HideEditor();
    // Refills the editor from GetEditText.
    void UpdateEditorText();
    // EInvalidGridOperation "<method>: ..." for a cell outside the grid.
    void CheckCell(int32_t col, int32_t row, const char* method) const;

private:
    friend class TInplaceEdit;
    // CanEditModify; a refusal beeps, so that no key typed into a cell that
    // takes none is lost without a word.
    bool CanEditModifyOrBeep();
    // Where a column starts (x) or a row (y); -1 when scrolled away.
    int32_t ColumnLeft(int32_t col) const;
    int32_t RowTop(int32_t row) const;
    // Scrolling columns or rows from `first` that fit in `space` pixels.
    int32_t FitCount(const std::vector<int32_t>& sizes, int32_t fixed, int32_t first, int32_t space) const;
    int32_t FixedExtent(const std::vector<int32_t>& sizes, int32_t fixed) const;
    // The first scrolling index that shows `last` whole at the far end.
    int32_t FirstToShow(const std::vector<int32_t>& sizes, int32_t fixed, int32_t last, int32_t space) const;
    // The indexes shown along an axis (the fixed ones, then from first) and
    // the one at a position, -1 for none.
    std::vector<int32_t> ShownIndexes(const std::vector<int32_t>& sizes, int32_t fixed, int32_t first,
                                      int32_t space) const;
    int32_t IndexAt(const std::vector<int32_t>& sizes, int32_t fixed, int32_t first, int32_t space,
                    int32_t pos) const;
    // The pixels all the columns or rows need.
    int32_t TotalExtent(const std::vector<int32_t>& sizes) const;
    // A scroll message: TopRow or LeftCol moves.
    void ScrollMessage(TScrollBarKind kind, uint16_t code, int32_t pos);
    int32_t BorderWidth() const;
    void ScrollIntoView(int32_t col, int32_t row);
    void PaintCell(int32_t col, int32_t row, const TRect& rect);
    void PaintLines(const TRect& rect, bool fixed);
    bool IsSelected(int32_t col, int32_t row) const;
    // The column whose right border lies under x in the fixed rows, -1 for none.
    int32_t SizingColumn(int32_t x, int32_t y) const;
    void ResizeList(std::vector<int32_t>& sizes, int32_t count, int32_t size);

    std::vector<int32_t> FColWidths;
    std::vector<int32_t> FRowHeights;
    int32_t FFixedCols = 1;
    int32_t FFixedRows = 1;
    int32_t FDefaultColWidth = 64;
    int32_t FDefaultRowHeight = 24;
    int32_t FGridLineWidth = 1;
    TGridOptions FOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
    TColor FFixedColor = clBtnFace;
    TBorderStyle FBorderStyle = bsSingle;
    bool FCtl3D = true;
    TScrollStyle FScrollBars = ssBoth;
    TGridDrawingStyle FDrawingStyle = gdsClassic;
    TColor FGradientStartColor = clWhite;
    TColor FGradientEndColor = clBtnFace;
    TWindowScrollBars FBars{this};
    bool FUpdatingBars = false;
    TGridCoord FTopLeft{1, 1};
    TGridCoord FCurrent{1, 1};
    TGridCoord FAnchor{1, 1};
    TInplaceEdit* FEditor = nullptr;
    // The column being resized by the mouse, -1 when none, and where the drag started.
    int32_t FSizingCol = -1;
    int32_t FSizingStartX = 0;
    int32_t FSizingStartWidth = 0;
};

class TCustomDrawGrid : public TCustomGrid {
    VELMIRA_CLASS(TCustomDrawGrid, TCustomGrid)

public:
    explicit TCustomDrawGrid(TComponent* owner) : TCustomGrid(owner) {}

    std::function<void(TObject*, int32_t, int32_t, const TRect&, TGridDrawState)> OnDrawCell;
    std::function<void(TObject*, int32_t, int32_t, bool&)> OnSelectCell;
    std::function<void(TObject*, int32_t, int32_t, QString&)> OnGetEditText;
    std::function<void(TObject*, int32_t, int32_t, const QString&)> OnSetEditText;

protected:
    void DrawCell(int32_t col, int32_t row, const TRect& rect, TGridDrawState state) override;
    bool SelectCell(int32_t col, int32_t row) override;
    QString GetEditText(int32_t col, int32_t row) override;
    void SetEditText(int32_t col, int32_t row, const QString& value) override;
};

class TDrawGrid : public TCustomDrawGrid {
    VELMIRA_CLASS(TDrawGrid, TCustomDrawGrid)

public:
    explicit TDrawGrid(TComponent* owner) : TCustomDrawGrid(owner) {}
};

// A grid that keeps a text and an object for each cell.
class TStringGrid : public TDrawGrid {
    VELMIRA_CLASS(TStringGrid, TDrawGrid)

public:
    explicit TStringGrid(TComponent* owner);
    ~TStringGrid() override;

    // EInvalidGridOperation outside the grid.
    QString GetCells(int32_t col, int32_t row) const;
    void SetCells(int32_t col, int32_t row, const QString& value);
    TObject* GetObjects(int32_t col, int32_t row) const;
    void SetObjects(int32_t col, int32_t row, TObject* value);
    // A column's or row's texts as a list (a copy), and a list put into it.
    std::unique_ptr<TStringList> GetCols(int32_t col) const;
    void SetCols(int32_t col, const TStringList& value);
    std::unique_ptr<TStringList> GetRows(int32_t row) const;
    void SetRows(int32_t row, const TStringList& value);

protected:
    void DrawCell(int32_t col, int32_t row, const TRect& rect, TGridDrawState state) override;
    QString GetEditText(int32_t col, int32_t row) override;
    void SetEditText(int32_t col, int32_t row, const QString& value) override;

private:
    struct TCell {
        QString Text;
        TObject* Object = nullptr;
    };
    const TCell* FindCell(int32_t col, int32_t row) const;
    std::map<std::pair<int32_t, int32_t>, TCell> FCells;
};
