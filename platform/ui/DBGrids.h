#pragma once
// DBGrids: a grid that shows the records of a data source.
//
// Each row is a record of the data link's record window (as many records as
// fit), each column a TColumn bound to a field. Without columns of its own
// the grid shows a column for every visible field. The current record is
// the current row; moving in the grid moves the dataset, and the dataset's
// moves show in the grid. A cell is edited in place: typing puts the dataset
// into edit mode, leaving the cell writes the field's text, and leaving the
// record posts it (the dataset's browse-mode check); another record
// becoming current, however it came, closes the editor, so the next key
// opens it over that record's whole value. A number wider than
// its cell shows as "#" marks, never cut at the cell's edge. The vertical scroll
// bar stands for the dataset: it shows when the records do not all fit, its
// thumb sits at RecNo of RecordCount, and moving it moves the dataset.

#include "platform/core/Classes.h"
#include "platform/data/DB.h"
#include "platform/ui/Grids.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class TCustomDBGrid;
class TColumn;
class TGridDataLink;

VELMIRA_ENUM(TDBGridOption, uint8_t, dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
             dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit, dgTitleClick, dgTitleHotTrack)
using TDBGridOptions = TSet<TDBGridOption, 16>;

// A font that copies another until it is changed itself (a column's font
// follows the grid's until set).
class TFollowingFont {
public:
    explicit TFollowingFont(std::function<void()> changed);
    // The font, refreshed from source while never changed.
    TFont* Get(const TFont* source) const;

private:
    std::unique_ptr<TFont> FFont;
    bool FAssigned = false;
    bool FSyncing = false;
};

// A column's heading. Unset values follow the grid (TitleFont, FixedColor)
// and the field (DisplayLabel).
class TColumnTitle : public TPersistent {
    VELMIRA_CLASS(TColumnTitle, TPersistent)

public:
    explicit TColumnTitle(TColumn* column);
    ~TColumnTitle() override;

    QString GetCaption() const;
    void SetCaption(const QString& value);
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    // The grid's title font until changed.
    TFont* GetFont() const;
    void SetFont(TFont* value) { GetFont()->Assign(value); }
    TColor GetColor() const;
    void SetColor(TColor value);

private:
    void Changed();

    TColumn* FColumn;
    std::optional<QString> FCaption;
    TAlignment FAlignment = taLeftJustify;
    TFollowingFont FFont;
    std::optional<TColor> FColor;
};

// One column of a data grid. Unset values follow the field (Alignment,
// Width from its DisplayWidth) and the grid (Color, Font).
class TColumn : public TCollectionItem {
    VELMIRA_CLASS(TColumn, TCollectionItem)

public:
    explicit TColumn(TCollection* collection);
    ~TColumn() override;

    TCustomDBGrid* GetGrid() const;
    const QString& GetFieldName() const { return FFieldName; }
    void SetFieldName(const QString& value);
    // The dataset's field of that name, null when there is none.
    TField* GetField() const;
    TColumnTitle* GetTitle() const { return FTitle.get(); }
    int32_t GetWidth() const;
    void SetWidth(int32_t value);
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool value);
    // Set, or the field is read-only.
    bool GetReadOnly() const;
    void SetReadOnly(bool value);
    TColor GetColor() const;
    void SetColor(TColor value);
    TFont* GetFont() const;
    void SetFont(TFont* value) { GetFont()->Assign(value); }
    TAlignment GetAlignment() const;
    void SetAlignment(TAlignment value);
    QString GetDisplayName() const override;

private:
    friend class TColumnTitle;
    void ColumnChanged() { Changed(false); }

    QString FFieldName;
    std::unique_ptr<TColumnTitle> FTitle;
    std::optional<int32_t> FWidth;
    bool FVisible = true;
    bool FReadOnly = false;
    std::optional<TColor> FColor;
    TFollowingFont FFont;
    std::optional<TAlignment> FAlignment;
};

// The grid's columns. Columns added by code make the list the grid's own
// (the columns made for the fields go); a list left empty follows the
// dataset's fields.
class TDBGridColumns : public TOwnedCollection {
    VELMIRA_CLASS(TDBGridColumns, TOwnedCollection)

public:
    explicit TDBGridColumns(TCustomDBGrid* grid);

    TCustomDBGrid* GetGrid() const { return FGrid; }
    TColumn* Add();
    TColumn* GetItems(int32_t index) const { return static_cast<TColumn*>(GetItem(index)); }
    // True while the columns are the ones made for the fields.
    bool GetDefaultColumns() const { return FDefault; }
    // Makes a column for every visible field of the dataset.
    void RebuildColumns();

protected:
    void Update(TCollectionItem* item) override;

private:
    TCustomDBGrid* FGrid;
    bool FDefault = true;
    bool FBuilding = false;
};

class TCustomDBGrid : public TCustomGrid {
    VELMIRA_CLASS(TCustomDBGrid, TCustomGrid)

public:
    explicit TCustomDBGrid(TComponent* owner);
    ~TCustomDBGrid() override;

    TDataSource* GetDataSource() const;
    void SetDataSource(TDataSource* value);
    TDBGridColumns* GetColumns() const { return FColumns.get(); }
    const TDBGridOptions& GetOptions() const { return FOptions; }
    void SetOptions(const TDBGridOptions& value);
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    TFont* GetTitleFont() const { return FTitleFont.get(); }
    void SetTitleFont(TFont* value) { FTitleFont->Assign(value); }
    bool GetDefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool value) { FDefaultDrawing = value; }
    // The current column, as an index into Columns.
    int32_t GetSelectedIndex() const;
    void SetSelectedIndex(int32_t value);
    TField* GetSelectedField() const;
    void SetSelectedField(TField* value);
    TGridDataLink* GetDataLink() const { return FDataLink.get(); }

    // Draws a data cell's text in the column's alignment, on the canvas's
    // brush and font as set for the cell.
    void DefaultDrawColumnCell(const TRect& rect, int32_t dataCol, TColumn* column, TGridDrawState state);

    std::function<void(TObject*, const TRect&, int32_t, TColumn*, TGridDrawState)> OnDrawColumnCell;
    std::function<void(TColumn*)> OnTitleClick;
    std::function<void(TColumn*)> OnCellClick;

protected:
    // Fires OnDrawColumnCell; the cell is drawn the default way before when
    // DefaultDrawing is on.
    virtual void DrawColumnCell(const TRect& rect, int32_t dataCol, TColumn* column, TGridDrawState state);
    virtual void TitleClick(TColumn* column);
    virtual void CellClick(TColumn* column);
    // The grid columns before the data (the indicator) and rows before the
    // records (the titles).
    int32_t IndicatorOffset() const { return FOptions.Contains(dgIndicator) ? 1 : 0; }
    int32_t TitleOffset() const { return FOptions.Contains(dgTitles) ? 1 : 0; }
    // Hidden columns take no grid column: a grid column's index into
    // Columns (-1 for none), and a column's grid column (-1 when hidden).
    int32_t RawToDataColumn(int32_t col) const;
    int32_t DataToRawColumn(int32_t index) const;
    void DrawCell(int32_t col, int32_t row, const TRect& rect, TGridDrawState state) override;
    bool SelectCell(int32_t col, int32_t row) override;
    QString GetEditText(int32_t col, int32_t row) override;
    void SetEditText(int32_t col, int32_t row, const QString& value) override;
    bool CanEditShow() override;
    // The selected field's: a text field's Size.
    int32_t GetEditLimit() override;
    // The dataset is put into edit mode; a dataset that refuses (a row it
    // will not insert, say) keeps the cell as it is.
    bool CanEditModify() override;
    // The selected field's own characters (no letters in a number).
    bool CanEditAcceptKey(QChar key) override;
    void ColWidthsChanged() override;
    bool RowsOverflow(int32_t height) override;
    TScrollInfo VertScrollInfo() override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    bool DoMouseWheel(TShiftState shift, int32_t wheelDelta, const TPoint& mousePos) override;
    void Resize() override;
    void DoExit() override;
    void Dispatch(TMessage& message) override;

private:
    friend class TGridDataLink;
    friend class TDBGridColumns;
    friend class TColumn;
    // The dataset's fields changed: default columns are made again.
    void LinkLayoutChanged();
    // Columns and rows again, from the columns and the record window.
    void LayoutChanged();
    // The rows and the current row again, from the record window.
    void DataChanged();
    // Closes the editor when the current record is another one than before.
    void FollowCurrentRecord();
    void EditingChanged();
    // Writes the editor's text into the selected field.
    void UpdateData();
    void ApplyGridOptions();
    // The column shown in a grid column, null for none.
    TColumn* ColumnAt(int32_t col) const;
    // Moves the dataset by records; the editor's text is written first.
    void MoveBy(int32_t distance);
    // The grid's keys for records and columns; true when handled.
    bool DataKey(uint16_t key, TShiftState shift);
    void TabToColumn(bool goForward);
    void DrawTitle(const TRect& rect, TColumn* column);
    void DrawIndicator(const TRect& rect, int32_t row);
    void DeleteRecord();
    // A vertical scroll message: the dataset moves.
    void ScrollRecords(uint16_t code, int32_t pos);
    // The records that fit in a height below the titles.
    int32_t RowsFitting(int32_t height) const;

    std::unique_ptr<TGridDataLink> FDataLink;
    std::unique_ptr<TDBGridColumns> FColumns;
    std::unique_ptr<TFont> FTitleFont;
    TDBGridOptions FOptions{dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
                            dgConfirmDelete, dgCancelOnExit, dgTitleClick, dgTitleHotTrack};
    bool FReadOnly = false;
    bool FDefaultDrawing = true;
    // The editor's text differs from the field's and is not written yet.
    bool FEditModified = false;
    // While the grid follows the dataset (its own moves ask nothing).
    bool FSyncing = false;
    // The current record the last time the grid followed the dataset.
    TBookmark FCurrentRecord;
    // The title cell pressed (grid column), -1 when none; the title under the mouse.
    int32_t FPressedTitle = -1;
    int32_t FHotTitle = -1;
    // The data cell pressed, for CellClick on the release.
    TGridCoord FPressedCell{-1, -1};
};

class TDBGrid : public TCustomDBGrid {
    VELMIRA_CLASS(TDBGrid, TCustomDBGrid)

public:
    explicit TDBGrid(TComponent* owner) : TCustomDBGrid(owner) {}
};

// The grid's data link: tells the grid what the dataset did.
class TGridDataLink : public TDataLink {
    VELMIRA_CLASS(TGridDataLink, TDataLink)

public:
    explicit TGridDataLink(TCustomDBGrid* grid) : FGrid(grid) {}

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int32_t distance) override;
    void EditingChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField* field) override;
    void UpdateData() override;

private:
    TCustomDBGrid* FGrid;
};
