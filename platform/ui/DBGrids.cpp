/*
 * Shows a dataset's records as grid rows through a data link, whose buffer is a window of as many
 * records as fit the height. Keys, wheel and scroll bar move the dataset, not the grid's rows; the
 * link's events then come back to DataChanged, which sets the row count and puts the current row
 * on the active record. Column changes go through LayoutChanged, which ends in DataChanged.
 * FSyncing is up while the grid adjusts itself, so that its own calls do not start another round.
 * Text typed in a cell is marked by FEditModified and stays in the editor until UpdateData writes
 * it, which has to happen before the column or the record changes.
 */
#include "platform/ui/DBGrids.h"

#include "platform/data/Fields.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Dialogs.h"

#include <algorithm>
#include <utility>

namespace {

// The width of raw column 0 while the indicator is shown. The arrow DrawIndicator paints takes the
// pixels from 3 to 7 of it.
constexpr int32_t IndicatorWidth = 11;
// The room a cell's text keeps from each side.
constexpr int32_t CellMargin = 2;

// Makes the fields read another record of the window for a while.
class TActiveRecordGuard {
public:
    TActiveRecordGuard(TDataLink* link, int32_t record) : FLink(link), FSaved(link->GetActiveRecord())
    {
        FLink->SetActiveRecord(record);
    }
    ~TActiveRecordGuard()
    {
        // A drawing handler that changed the records leaves nothing to restore.
        if (FSaved < FLink->GetRecordCount())
            FLink->SetActiveRecord(FSaved);
    }
    TActiveRecordGuard(const TActiveRecordGuard&) = delete;
    TActiveRecordGuard& operator=(const TActiveRecordGuard&) = delete;

private:
    TDataLink* FLink;
    int32_t FSaved;
};

// Sets a flag for a while.
class TFlagGuard {
public:
    // Puts back the value it found, not false: with guards nested on one flag, the flag stays up
    // until the outermost one ends.
    explicit TFlagGuard(bool& flag) : FFlag(flag), FSaved(flag) { FFlag = true; }
    ~TFlagGuard() { FFlag = FSaved; }
    TFlagGuard(const TFlagGuard&) = delete;
    TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
    bool& FFlag;
    bool FSaved;
};

// The x where text of that width starts in rect with the alignment.
int32_t AlignedLeft(const TRect& rect, int32_t width, TAlignment alignment)
{
    // In a rect from 10 to 110, a text 30 wide starts at 12 when left aligned, at 78 when right
    // aligned and at 45 when centred. A text wider than the rect starts left of it when centred or
    // right aligned.
    switch (alignment) {
    case taRightJustify: return rect.Right - width - CellMargin;
    case taCenter: return rect.Left + (rect.Width() - width) / 2;
    default: return rect.Left + CellMargin;
    }
}

void DrawAligned(TCanvas& canvas, const TRect& rect, const QString& text, TAlignment alignment)
{
    // The 2 above the text is half of the 4 that LayoutChanged adds to the text height for a row.
    canvas.TextRect(rect, AlignedLeft(rect, canvas.TextWidth(text), alignment), rect.Top + 2, text);
}

} // namespace

VELMIRA_CLASS_INFO(TColumnTitle, table)
{
    table.Property("Caption", &TColumnTitle::GetCaption, &TColumnTitle::SetCaption);
    table.Property("Alignment", &TColumnTitle::GetAlignment, &TColumnTitle::SetAlignment).Default(taLeftJustify);
    table.Property("Color", &TColumnTitle::GetColor, &TColumnTitle::SetColor).TypeName("TColor");
}

VELMIRA_CLASS_INFO(TColumn, table)
{
    // Width, Color and Alignment have no fixed default here: until one is set, their getters
    // derive the value from the field or the grid.
    table.Property("FieldName", &TColumn::GetFieldName, &TColumn::SetFieldName);
    table.Property("Width", &TColumn::GetWidth, &TColumn::SetWidth);
    table.Property("Visible", &TColumn::GetVisible, &TColumn::SetVisible).Default(true);
    table.Property("ReadOnly", &TColumn::GetReadOnly, &TColumn::SetReadOnly).Default(false);
    table.Property("Color", &TColumn::GetColor, &TColumn::SetColor).TypeName("TColor");
    table.Property("Alignment", &TColumn::GetAlignment, &TColumn::SetAlignment);
}

VELMIRA_CLASS_INFO(TDBGridColumns, table) {}

VELMIRA_CLASS_INFO(TCustomDBGrid, table)
{
    table.Property("DataSource", &TCustomDBGrid::GetDataSource, &TCustomDBGrid::SetDataSource);
    table.Property("Options", &TCustomDBGrid::GetOptions, &TCustomDBGrid::SetOptions);
    table.Property("ReadOnly", &TCustomDBGrid::GetReadOnly, &TCustomDBGrid::SetReadOnly).Default(false);
    table.Property("TitleFont", &TCustomDBGrid::GetTitleFont, &TCustomDBGrid::SetTitleFont);
    table.Property("DefaultDrawing", &TCustomDBGrid::GetDefaultDrawing, &TCustomDBGrid::SetDefaultDrawing)
        .Default(true);
    table.Property("OnDrawColumnCell", &TCustomDBGrid::OnDrawColumnCell, &TCustomDBGrid::OnDrawColumnCell);
    table.Property("OnTitleClick", &TCustomDBGrid::OnTitleClick, &TCustomDBGrid::OnTitleClick);
    table.Property("OnCellClick", &TCustomDBGrid::OnCellClick, &TCustomDBGrid::OnCellClick);
}

VELMIRA_CLASS_INFO(TDBGrid, table) {}

VELMIRA_CLASS_INFO(TGridDataLink, table) {}

// ---------------------------------------------------------------------------
// TFollowingFont

TFollowingFont::TFollowingFont(std::function<void()> changed) : FFont(std::make_unique<TFont>())
{
    // Tells a change made by others from the copy Get makes of its source. The first makes the
    // font the owner's own for good, and Get stops following the source; the second must leave no
    // trace.
    FFont->OnChange = [this, changed = std::move(changed)](TObject*) {
        if (FSyncing)
            return;
        FAssigned = true;
        changed();
    };
}

TFont* TFollowingFont::Get(const TFont* source) const
{
    // The copy is refreshed at each call, so a change of the source shows at the next read without
    // any notice. The flag is up during Assign, as otherwise the copy itself would count as an
    // assigned font. Without a source the last copy is returned.
    if (!FAssigned && source) {
        auto* self = const_cast<TFollowingFont*>(this);
        TFlagGuard syncing(self->FSyncing);
        FFont->Assign(const_cast<TFont*>(source));
    }
    return FFont.get();
}

// ---------------------------------------------------------------------------
// TColumnTitle

TColumnTitle::TColumnTitle(TColumn* column) : FColumn(column), FFont([this] { Changed(); }) {}

TColumnTitle::~TColumnTitle() = default;

void TColumnTitle::Changed()
{
    FColumn->ColumnChanged();
}

QString TColumnTitle::GetCaption() const
{
    // A caption that was set wins even when it is empty; then come the field's display label and,
    // with no field found, the field name.
    if (FCaption)
        return *FCaption;
    const TField* field = FColumn->GetField();
    return field ? field->GetDisplayLabel() : FColumn->GetFieldName();
}

void TColumnTitle::SetCaption(const QString& value)
{
    // An unset caption differs from every string, so setting an empty one for the first time is
    // stored and blanks the title.
    if (FCaption == value)
        return;
    FCaption = value;
    Changed();
}

void TColumnTitle::SetAlignment(TAlignment value)
{
    FAlignment = value;
    Changed();
}

TFont* TColumnTitle::GetFont() const
{
    const TCustomDBGrid* grid = FColumn->GetGrid();
    return FFont.Get(grid ? grid->GetTitleFont() : nullptr);
}

TColor TColumnTitle::GetColor() const
{
    const TCustomDBGrid* grid = FColumn->GetGrid();
    return FColor.value_or(grid ? grid->GetFixedColor() : clBtnFace);
}

void TColumnTitle::SetColor(TColor value)
{
    FColor = value;
    Changed();
}

// ---------------------------------------------------------------------------
// TColumn

TColumn::TColumn(TCollection* collection)
    : TCollectionItem(collection), FTitle(std::make_unique<TColumnTitle>(this)), FFont([this] { ColumnChanged(); })
{
}

TColumn::~TColumn() = default;

TCustomDBGrid* TColumn::GetGrid() const
{
    // Null for a column whose collection is not a grid's; the getters below have a fallback for
    // that.
    const auto* columns = dynamic_cast<const TDBGridColumns*>(GetCollection());
    return columns ? columns->GetGrid() : nullptr;
}

void TColumn::SetFieldName(const QString& value)
{
    FFieldName = value;
    ColumnChanged();
}

TField* TColumn::GetField() const
{
    // Looked up by name at each call, so the column keeps no pointer to a field that may go away
    // when the dataset changes.
    const TCustomDBGrid* grid = GetGrid();
    const TDataSet* dataSet = grid ? grid->GetDataLink()->GetDataSet() : nullptr;
    return dataSet && !FFieldName.isEmpty() ? dataSet->FindField(FFieldName) : nullptr;
}

int32_t TColumn::GetWidth() const
{
    // A width once set, by code or by dragging, no longer follows the field, the fonts or the
    // title.
    if (FWidth)
        return *FWidth;
    TCustomDBGrid* grid = GetGrid();
    const TField* field = GetField();
    if (!grid || !field)
        return grid ? grid->GetDefaultColWidth() : 64;
    // As many digits as the field shows, or the title when wider.
    TCanvas* canvas = grid->GetCanvas();
    // For a display width of 10 and a "0" 7 pixels wide this gives 74; a caption of 90 pixels
    // raises it to 94 if titles are shown. Measuring leaves another font on the canvas, so a
    // caller sets its own font afterwards, as LayoutChanged does.
    canvas->SetFont(GetFont());
    int32_t width = field->GetDisplayWidth() * canvas->TextWidth(QStringLiteral("0")) + 4;
    if (grid->GetOptions().Contains(dgTitles)) {
        canvas->SetFont(FTitle->GetFont());
        width = std::max(width, canvas->TextWidth(FTitle->GetCaption()) + 4);
    }
    return width;
}

void TColumn::SetWidth(int32_t value)
{
    // A negative width is kept as 0. Even a value equal to the derived one fixes the width from
    // now on.
    FWidth = std::max(value, 0);
    ColumnChanged();
}

void TColumn::SetVisible(bool value)
{
    if (FVisible == value)
        return;
    FVisible = value;
    ColumnChanged();
}

bool TColumn::GetReadOnly() const
{
    const TField* field = GetField();
    // A read-only field makes the column read-only whatever the column's own flag says.
    return FReadOnly || (field && field->GetReadOnly());
}

void TColumn::SetReadOnly(bool value)
{
    // Compares the column's own flag, not GetReadOnly, so the flag can be set while the field is
    // read-only already and holds after the field changes.
    if (FReadOnly == value)
        return;
    FReadOnly = value;
    ColumnChanged();
}

TColor TColumn::GetColor() const
{
    const TCustomDBGrid* grid = GetGrid();
    return FColor.value_or(grid ? grid->GetColor() : clWindow);
}

void TColumn::SetColor(TColor value)
{
    // An unset colour equals no value, so setting the colour the grid has now is still stored, and
    // the column stops following the grid's colour.
    if (FColor == value)
        return;
    FColor = value;
    ColumnChanged();
}

TFont* TColumn::GetFont() const
{
    const TCustomDBGrid* grid = GetGrid();
    return FFont.Get(grid ? grid->GetFont() : nullptr);
}

TAlignment TColumn::GetAlignment() const
{
    if (FAlignment)
        return *FAlignment;
    const TField* field = GetField();
    return field ? field->GetAlignment() : taLeftJustify;
}

void TColumn::SetAlignment(TAlignment value)
{
    FAlignment = value;
    ColumnChanged();
}

QString TColumn::GetDisplayName() const
{
    return FFieldName.isEmpty() ? TCollectionItem::GetDisplayName() : FFieldName;
}

// ---------------------------------------------------------------------------
// TDBGridColumns

TDBGridColumns::TDBGridColumns(TCustomDBGrid* grid) : TOwnedCollection(grid, TColumn::ClassInfo()), FGrid(grid) {}

TColumn* TDBGridColumns::Add()
{
    TColumn* column = nullptr;
    {
        // While the flag is up, Update ignores the changes of Clear and Add; the single
        // LayoutChanged below stands for all of them.
        TFlagGuard building(FBuilding);
        // The first column added by hand throws out those made from the fields. With FDefault
        // down, RebuildColumns leaves the columns alone from then on.
        if (FDefault)
            Clear();
        FDefault = false;
        column = static_cast<TColumn*>(TCollection::Add());
    }
    FGrid->LayoutChanged();
    return column;
}

void TDBGridColumns::RebuildColumns()
{
    // Columns set up by hand outlive a change of dataset. No layout is made here:
    // LinkLayoutChanged lays out right after this call.
    if (!FDefault)
        return;
    {
        TFlagGuard building(FBuilding);
        Clear();
        if (const TDataSet* dataSet = FGrid->GetDataLink()->GetDataSet();
            dataSet && FGrid->GetDataLink()->GetActive()) {
            // Calls TCollection::Add on purpose: this class's own Add would clear the columns made
            // so far and mark the set as no longer default.
            for (TField* field : dataSet->Fields())
                if (field->GetVisible())
                    static_cast<TColumn*>(TCollection::Add())->SetFieldName(field->GetFieldName());
        }
    }
}

void TDBGridColumns::Update(TCollectionItem* item)
{
    TOwnedCollection::Update(item);
    // Add and RebuildColumns raise this flag and leave the layout to be done once, when the
    // columns are complete.
    if (FBuilding)
        return;
    // An item still being made is not a column yet; its first change lays out.
    for (int32_t i = 0; i < GetCount(); ++i)
        if (!dynamic_cast<TColumn*>(GetItem(i)))
            return;
    FGrid->LayoutChanged();
}

// ---------------------------------------------------------------------------
// TGridDataLink

void TGridDataLink::ActiveChanged()
{
    FGrid->LinkLayoutChanged();
}

void TGridDataLink::DataSetChanged()
{
    FGrid->DataChanged();
}

void TGridDataLink::DataSetScrolled(int32_t)
{
    // The distance is not used, since DataChanged works out the row anew from the active record.
    FGrid->DataChanged();
}

void TGridDataLink::EditingChanged()
{
    FGrid->EditingChanged();
}

void TGridDataLink::LayoutChanged()
{
    FGrid->LinkLayoutChanged();
}

void TGridDataLink::RecordChanged(TField*)
{
    FGrid->DataChanged();
}

void TGridDataLink::UpdateData()
{
    FGrid->UpdateData();
}

// ---------------------------------------------------------------------------
// TCustomDBGrid

TCustomDBGrid::TCustomDBGrid(TComponent* owner)
    : TCustomGrid(owner), FDataLink(std::make_unique<TGridDataLink>(this)),
      FColumns(std::make_unique<TDBGridColumns>(this)), FTitleFont(std::make_unique<TFont>())
{
    // Assigned before OnChange is set, so the copy made here asks for no repaint.
    FTitleFont->Assign(GetFont());
    FTitleFont->OnChange = [this](TObject*) { Invalidate(); };
    ApplyGridOptions();
    // Gives the grid its smallest shape before there is data: one blank column and one blank row
    // besides the fixed ones.
    LayoutChanged();
}

TCustomDBGrid::~TCustomDBGrid()
{
    // Lets go of the data first, while the columns and the fonts that the link's events lead to
    // still exist.
    FDataLink->SetDataSource(nullptr);
}

TDataSource* TCustomDBGrid::GetDataSource() const
{
    return FDataLink->GetDataSource();
}

void TCustomDBGrid::SetDataSource(TDataSource* value)
{
    // The link lets go of a data source that is freed.
    FDataLink->SetDataSource(value);
    LinkLayoutChanged();
}

void TCustomDBGrid::SetOptions(const TDBGridOptions& value)
{
    // Compared before FOptions is overwritten. LayoutChanged closes the editor and drops unwritten
    // text, so it runs just when the title row or the indicator column comes or goes.
    const bool layout = value.Contains(dgTitles) != FOptions.Contains(dgTitles) ||
                        value.Contains(dgIndicator) != FOptions.Contains(dgIndicator);
    FOptions = value;
    ApplyGridOptions();
    if (layout)
        LayoutChanged();
}

void TCustomDBGrid::SetReadOnly(bool value)
{
    FReadOnly = value;
    ApplyGridOptions();
}

void TCustomDBGrid::ApplyGridOptions()
{
    // Built from scratch each time, so an option taken out of FOptions or a grid made read-only
    // also loses its base option.
    TGridOptions options{goFixedVertLine, goFixedHorzLine};
    const std::pair<TDBGridOption, TGridOption> mapping[] = {
        {dgColLines, goVertLine}, {dgRowLines, goHorzLine}, {dgColumnResize, goColSizing},
        {dgTabs, goTabs},         {dgRowSelect, goRowSelect}};
    for (const auto& [dbOption, option] : mapping)
        if (FOptions.Contains(dbOption))
            options.Include(option);
    if (FOptions.Contains(dgEditing) && !FReadOnly)
        options.Include(goEditing);
    TCustomGrid::SetOptions(options);
}

// --- Layout

int32_t TCustomDBGrid::RawToDataColumn(int32_t col) const
{
    // Raw columns count the indicator and the visible columns; indexes in FColumns count hidden
    // ones too. With an offset of 1 and the second of three columns hidden, raw 1 gives 0 and raw
    // 2 gives 2, while raw 0 and raw 3 give -1.
    int32_t shown = IndicatorOffset();
    for (int32_t i = 0; i < FColumns->GetCount(); ++i) {
        if (!FColumns->GetItems(i)->GetVisible())
            continue;
        if (shown == col)
            return i;
        ++shown;
    }
    return -1;
}

TColumn* TCustomDBGrid::ColumnAt(int32_t col) const
{
    const int32_t index = RawToDataColumn(col);
    return index >= 0 ? FColumns->GetItems(index) : nullptr;
}

int32_t TCustomDBGrid::DataToRawColumn(int32_t index) const
{
    // The inverse of RawToDataColumn. In the same example index 0 gives 1, index 2 gives 2, and
    // the hidden index 1 gives -1, as does an index out of range.
    int32_t shown = IndicatorOffset();
    for (int32_t i = 0; i < FColumns->GetCount(); ++i) {
        const TColumn* column = FColumns->GetItems(i);
        if (i == index)
            return column->GetVisible() ? shown : -1;
        shown += column->GetVisible() ? 1 : 0;
    }
    return -1;
}

void TCustomDBGrid::LinkLayoutChanged()
{
    // The columns come first, since LayoutChanged counts and measures them.
    FColumns->RebuildColumns();
    LayoutChanged();
}

void TCustomDBGrid::LayoutChanged()
{
    if (FSyncing)
        return;
    {
        TFlagGuard syncing(FSyncing);
        // A text not yet written is let go here: with the flag down, UpdateData cannot write it
        // into whichever column is selected after the layout.
        HideEditor();
        FEditModified = false;
        int32_t visible = 0;
        for (int32_t i = 0; i < FColumns->GetCount(); ++i)
            visible += FColumns->GetItems(i)->GetVisible() ? 1 : 0;
        // One column remains even when none is visible. ColumnAt gives null for it, so it takes
        // the default width and DrawCell leaves it blank.
        SetColCount(IndicatorOffset() + std::max(visible, 1));
        SetFixedCols(IndicatorOffset());
        if (IndicatorOffset() > 0)
            SetColWidths(0, IndicatorWidth);
        for (int32_t col = IndicatorOffset(); col < GetColCount(); ++col) {
            const TColumn* column = ColumnAt(col);
            SetColWidths(col, column ? column->GetWidth() : GetDefaultColWidth());
        }
        TCanvas* canvas = GetCanvas();
        // Set after the loop above, because GetWidth changes the canvas font. Title and data rows
        // share one height, that of the taller font: texts of 16 and 19 pixels make rows of 23.
        canvas->SetFont(GetFont());
        const int32_t textHeight = canvas->TextHeight(QStringLiteral("Wg"));
        canvas->SetFont(FTitleFont.get());
        SetDefaultRowHeight(std::max(textHeight, canvas->TextHeight(QStringLiteral("Wg"))) + 4);
    }
    // Outside the block, since DataChanged returns at once while FSyncing is up.
    DataChanged();
}

void TCustomDBGrid::DataChanged()
{
    if (FSyncing)
        return;
    TFlagGuard syncing(FSyncing);
    // The window is sized before its records are counted, because its size limits how many there
    // are. It holds at least one record, however low the grid is.
    FDataLink->SetBufferCount(std::max(RowsFitting(GetClientHeight()), 1));
    const int32_t records = FDataLink->GetActive() ? FDataLink->GetRecordCount() : 0;
    // Without records one blank row stays below the title, so the grid has a data row to stand on.
    SetRowCount(TitleOffset() + std::max(records, 1));
    SetFixedRows(TitleOffset());
    // The rows never scroll inside the grid; the link's window slides over the dataset instead.
    SetTopRow(TitleOffset());
    // With one title row, active record 3 is row 4. FSyncing makes SelectCell accept this move
    // without writing the cell or moving the dataset again.
    if (FDataLink->GetActive())
        MoveCurrent(GetCol(), TitleOffset() + FDataLink->GetActiveRecord(), false);
    // Goes before the test below, since a change of record clears FEditModified. On the same
    // record, a text being typed is not overwritten with the field's.
    FollowCurrentRecord();
    if (!FEditModified)
        UpdateEditorText();
    Invalidate();
}

void TCustomDBGrid::FollowCurrentRecord()
{
    // A closed dataset counts as an empty bookmark, so closing it while a record was current
    // closes the editor as well.
    TBookmark current = FDataLink->GetActive() ? FDataLink->GetDataSet()->GetBookmark() : TBookmark();
    if (current == FCurrentRecord)
        return;
    FCurrentRecord = std::move(current);
    // Another record under the same row (the window scrolled, or code moved
    // the dataset): the editor holds the last record's caret, and a key
    // typed next would land in front of this record's value. It closes, as
    // every move of the grid's own closes it, so the next key opens it over
    // the whole value. A text typed for the last record was written when
    // the dataset left it, or dropped with its edit.
    FEditModified = false;
    HideEditor();
}

int32_t TCustomDBGrid::RowsFitting(int32_t height) const
{
    // Rows of 20 pixels with a line of 1 and one title row give (200 - 21) / 21 = 8 in a height of
    // 200. A height below the title's can give a negative number, so the callers raise the result
    // to 1.
    const int32_t row = GetDefaultRowHeight() + GetGridLineWidth();
    return row > 0 ? (height - TitleOffset() * row) / row : 0;
}

bool TCustomDBGrid::RowsOverflow(int32_t height)
{
    TDataSet* dataSet = FDataLink->GetActive() ? FDataLink->GetDataSet() : nullptr;
    // Counts the whole dataset: the link's own count stops at the window's size and could never
    // show an overflow.
    return dataSet && dataSet->GetRecordCount() > std::max(RowsFitting(height), 1);
}

TScrollInfo TCustomDBGrid::VertScrollInfo()
{
    TDataSet* dataSet = FDataLink->GetActive() ? FDataLink->GetDataSet() : nullptr;
    if (!dataSet)
        return {};
    // Every record is a thumb position, the last one included.
    const int32_t page = std::max(RowsFitting(GetClientHeight()), 1);
    // With 100 records and a page of 8 the range is 1 to 107. A thumb of 8 then reaches position
    // 107 - 8 + 1 = 100, the last record.
    return {1, dataSet->GetRecordCount() + page - 1, page, dataSet->GetRecNo()};
}

void TCustomDBGrid::ScrollRecords(uint16_t code, int32_t pos)
{
    TDataSet* dataSet = FDataLink->GetActive() ? FDataLink->GetDataSet() : nullptr;
    if (!dataSet)
        return;
    const int32_t page = std::max(RowsFitting(GetClientHeight()), 1);
    // The line and page codes go through MoveBy, which writes the cell and closes the editor
    // itself; the jumps below set the record number directly and have to do both first. Other
    // codes, such as those sent while the thumb is dragged, do nothing.
    switch (code) {
    case SB_LINEUP: MoveBy(-1); return;
    case SB_LINEDOWN: MoveBy(1); return;
    case SB_PAGEUP: MoveBy(-page); return;
    case SB_PAGEDOWN: MoveBy(page); return;
    case SB_THUMBPOSITION:
    case SB_TOP:
    case SB_BOTTOM:
        // The thumb moves the dataset when it is let go.
        UpdateData();
        HideEditor();
        dataSet->SetRecNo(code == SB_TOP ? 1 : code == SB_BOTTOM ? dataSet->GetRecordCount() : pos);
        return;
    default: return;
    }
}

void TCustomDBGrid::EditingChanged()
{
    // Once the dataset has left its edit, no typed text is waiting to be written.
    if (!FDataLink->GetEditing())
        FEditModified = false;
    // The indicator's mark depends on the dataset's state, so its cell is painted again.
    InvalidateCell(0, GetRow());
}

void TCustomDBGrid::Resize()
{
    TCustomGrid::Resize();
    // Another height fits another number of records, and DataChanged resizes the link's window to
    // it.
    DataChanged();
}

void TCustomDBGrid::ColWidthsChanged()
{
    TCustomGrid::ColWidthsChanged();
    // LayoutChanged sets the widths one at a time. Without this return, the columns it has not
    // reached yet would be fixed at their old widths.
    if (FSyncing)
        return;
    // A column resized with the mouse keeps its new width.
    TFlagGuard syncing(FSyncing);
    // Columns whose width did not change are skipped and go on deriving it from their field. The
    // guard holds back a layout that SetWidth would set off halfway through the loop.
    for (int32_t col = IndicatorOffset(); col < GetColCount(); ++col)
        if (TColumn* column = ColumnAt(col); column && column->GetWidth() != GetColWidths(col))
            column->SetWidth(GetColWidths(col));
}

// --- The selected column

int32_t TCustomDBGrid::GetSelectedIndex() const
{
    const TColumn* column = ColumnAt(GetCol());
    return column ? column->GetIndex() : -1;
}

void TCustomDBGrid::SetSelectedIndex(int32_t value)
{
    // A hidden column or an index out of range gives -1 and leaves the selection where it is.
    const int32_t col = DataToRawColumn(value);
    if (col >= 0)
        SetCol(col);
}

TField* TCustomDBGrid::GetSelectedField() const
{
    const TColumn* column = ColumnAt(GetCol());
    return column ? column->GetField() : nullptr;
}

void TCustomDBGrid::SetSelectedField(TField* value)
{
    for (int32_t i = 0; i < FColumns->GetCount(); ++i)
        if (FColumns->GetItems(i)->GetField() == value && DataToRawColumn(i) >= 0) {
            SetSelectedIndex(i);
            return;
        }
}

// --- Moving

bool TCustomDBGrid::SelectCell(int32_t col, int32_t row)
{
    // While the grid follows the dataset the move is already decided, so it is accepted as it is.
    if (FSyncing)
        return true;
    // Written while the old column and record are still current, as UpdateData writes into the
    // selected field. If the text is refused, the exception leaves the selection where it was.
    UpdateData();
    if (row == GetRow() || !FDataLink->GetActive())
        return true;
    // Another row is another record: the dataset moves and the grid follows.
    MoveBy(row - GetRow());
    // Going from row 3 to row 6 moves the dataset by 3, but the window may have scrolled or the
    // dataset may have ended sooner. So the row DataChanged arrived at is used, not the one asked
    // for. The result is false because the move has been made here.
    TFlagGuard syncing(FSyncing);
    MoveCurrent(col, GetRow(), true);
    return false;
}

void TCustomDBGrid::MoveBy(int32_t distance)
{
    if (!FDataLink->GetActive())
        return;
    // The order matters: UpdateData reads the text from the editor, so it comes before HideEditor,
    // and both come before the dataset leaves the record. A refused text raises here and the
    // dataset stays.
    UpdateData();
    HideEditor();
    FDataLink->GetDataSet()->MoveBy(distance);
}

void TCustomDBGrid::TabToColumn(bool goForward)
{
    int32_t col = GetCol() + (goForward ? 1 : -1);
    // Past the last column the selection goes on to the first column of the next record, and
    // backwards from the first column to the last of the previous one. At either end of the
    // dataset it stays put.
    if (col >= GetColCount() || col < IndicatorOffset()) {
        TDataSet* dataSet = FDataLink->GetDataSet();
        if (!dataSet || (goForward ? dataSet->GetRecNo() >= dataSet->GetRecordCount() : dataSet->GetRecNo() <= 1))
            return;
        MoveBy(goForward ? 1 : -1);
        col = goForward ? IndicatorOffset() : GetColCount() - 1;
    }
    SetCol(col);
}

void TCustomDBGrid::DeleteRecord()
{
    TDataSet* dataSet = FDataLink->GetDataSet();
    // The link is tested before the dataset is used, since dataSet may be null without a data
    // source.
    if (FReadOnly || !FDataLink->GetActive() || dataSet->IsEmpty() || !dataSet->GetCanModify())
        return;
    if (FOptions.Contains(dgConfirmDelete) &&
        MessageDlg(QStringLiteral("Excluir registro?"), mtConfirmation, {mbOK, mbCancel}, 0) != mrOk)
        return;
    // The typed text is dropped rather than written: it belongs to the record that goes, and with
    // the flag still up it could reach the record that takes its place.
    HideEditor();
    FEditModified = false;
    dataSet->Delete();
}

bool TCustomDBGrid::DataKey(uint16_t key, TShiftState shift)
{
    const bool ctrl = shift.Contains(ssCtrl);
    TDataSet* dataSet = FDataLink->GetActive() ? FDataLink->GetDataSet() : nullptr;
    // True means the key is used up. False hands it to MoveByKey, as with Home and End without
    // Ctrl.
    switch (key) {
    case VK_UP: MoveBy(-1); return true;
    case VK_DOWN: MoveBy(1); return true;
    case VK_PRIOR: MoveBy(-GetVisibleRowCount()); return true;
    case VK_NEXT: MoveBy(GetVisibleRowCount()); return true;
    case VK_HOME:
    case VK_END:
        if (!ctrl || !dataSet)
            return false;
        UpdateData();
        HideEditor();
        key == VK_HOME ? dataSet->First() : dataSet->Last();
        return true;
    case VK_TAB:
        if (!FOptions.Contains(dgTabs) || shift.Contains(ssAlt))
            return false;
        TabToColumn(!shift.Contains(ssShift));
        return true;
    case VK_RETURN:
        // Enter closes an open editor after writing its text and keeps the selection in the cell.
        if (!GetEditorMode())
            return false;
        UpdateData();
        HideEditor();
        return true;
    case VK_ESCAPE:
        // Works in two steps: with the editor open, Escape drops just the cell's text; pressed
        // again, it cancels the whole record's edit or insertion. The flag is cleared first so
        // that closing the editor writes nothing.
        if (GetEditorMode()) {
            FEditModified = false;
            HideEditor();
        } else if (dataSet && dataSet->GetState() != dsBrowse) {
            dataSet->Cancel();
        }
        return true;
    case VK_DELETE:
        if (!ctrl)
            return false;
        DeleteRecord();
        return true;
    default: return false;
    }
}

void TCustomDBGrid::KeyDown(uint16_t& key, TShiftState shift)
{
    // Skips TCustomGrid's own handling, so that DataKey sees the key before the grid moves by it.
    // A key set to 0 by this call goes no further.
    TCustomControl::KeyDown(key, shift);
    if (key != 0 && !DataKey(key, shift))
        MoveByKey(key, shift);
}

void TCustomDBGrid::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TCustomGrid::MouseDown(button, shift, x, y);
    // Cleared at each press, so that a press on the indicator, with another button or while sizing
    // leaves no click for MouseUp to complete.
    FPressedTitle = -1;
    FPressedCell = {-1, -1};
    const TGridCoord cell = MouseCoord(x, y);
    if (button != mbLeft || Sizing() || cell.X < IndicatorOffset())
        return;
    if (cell.Y >= 0 && cell.Y < TitleOffset())
        FPressedTitle = cell.X;
    else if (cell.Y >= TitleOffset())
        FPressedCell = cell;
}

void TCustomDBGrid::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    TCustomGrid::MouseMove(shift, x, y);
    if (!FOptions.Contains(dgTitleHotTrack))
        return;
    const TGridCoord cell = MouseCoord(x, y);
    // A raw column, or -1 when the mouse is over no title, the indicator's corner included.
    const int32_t hot = cell.Y >= 0 && cell.Y < TitleOffset() && cell.X >= IndicatorOffset() ? cell.X : -1;
    if (hot != FHotTitle) {
        // Both the title left behind and the new one are painted again, as each changes its
        // background.
        InvalidateCell(FHotTitle, 0);
        FHotTitle = hot;
        InvalidateCell(FHotTitle, 0);
    }
}

void TCustomDBGrid::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TCustomGrid::MouseUp(button, shift, x, y);
    const TGridCoord cell = MouseCoord(x, y);
    // Taken and cleared before a handler runs, so a handler that leads to another release cannot
    // repeat the click.
    const int32_t pressedTitle = std::exchange(FPressedTitle, -1);
    const TGridCoord pressedCell = std::exchange(FPressedCell, TGridCoord{-1, -1});
    if (button != mbLeft)
        return;
    // A click needs press and release over the same column. For a data cell the row is not
    // compared, so releasing in another data row still counts.
    if (pressedTitle >= 0 && cell.X == pressedTitle && cell.Y < TitleOffset() && FOptions.Contains(dgTitleClick))
        TitleClick(ColumnAt(cell.X));
    else if (pressedCell.X >= 0 && cell.X == pressedCell.X && cell.Y >= TitleOffset())
        CellClick(ColumnAt(cell.X));
}

bool TCustomDBGrid::DoMouseWheel(TShiftState shift, int32_t wheelDelta, const TPoint& mousePos)
{
    if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos))
        return true;
    if (wheelDelta == 0)
        return false;
    // One record for each wheel message, whatever the size of the delta; a negative delta goes to
    // the next record.
    MoveBy(wheelDelta < 0 ? 1 : -1);
    return true;
}

void TCustomDBGrid::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_VSCROLL:
        // Not passed on to TCustomGrid, because the scroll bar stands for the dataset's records
        // and not for the rows of the window.
        ScrollRecords(LoWord(message.WParam), static_cast<int16_t>(HiWord(message.WParam)));
        return;
    case CM_MOUSELEAVE:
        InvalidateCell(FHotTitle, 0);
        FHotTitle = -1;
        break;
    case CM_FONTCHANGED:
        // The base handles the message here, before the new font is measured, hence the return
        // below instead of a break. The title font takes the new font too, even if it had been set
        // apart.
        TCustomGrid::Dispatch(message);
        FTitleFont->Assign(GetFont());
        LayoutChanged();
        return;
    default:
        break;
    }
    TCustomGrid::Dispatch(message);
}

void TCustomDBGrid::DoExit()
{
    try {
        UpdateData();
    } catch (...) {
        // A refused text keeps the focus in its cell, as a data edit keeps
        // it: what took the focus away (a button's click) does not act on a
        // record that lacks it.
        if (GetEditorMode() && GetInplaceEditor()->CanFocus())
            GetInplaceEditor()->SetFocus();
        throw;
    }
    TDataSet* dataSet = FDataLink->GetActive() ? FDataLink->GetDataSet() : nullptr;
    // An inserted record left unmodified is dropped with the focus; one already modified stays
    // open.
    if (FOptions.Contains(dgCancelOnExit) && dataSet && dataSet->GetState() == dsInsert && !dataSet->GetModified())
        dataSet->Cancel();
    TCustomGrid::DoExit();
}

void TCustomDBGrid::TitleClick(TColumn* column)
{
    if (OnTitleClick && column)
        OnTitleClick(column);
}

void TCustomDBGrid::CellClick(TColumn* column)
{
    if (OnCellClick && column)
        OnCellClick(column);
}

// --- Editing

bool TCustomDBGrid::CanEditShow()
{
    const TColumn* column = ColumnAt(GetCol());
    const TField* field = column ? column->GetField() : nullptr;
    // The editor opens when the grid, the link, the column and the field all allow it. A column
    // without a field never opens one.
    return TCustomGrid::CanEditShow() && !FReadOnly && FDataLink->GetActive() && !FDataLink->GetReadOnly() &&
           field && !column->GetReadOnly() && field->CanModify();
}

bool TCustomDBGrid::CanEditModify()
{
    // A silent abort from Edit just refuses the change; other errors go on to the caller. The
    // answer is the state the dataset ended in, not what Edit reported.
    if (!FDataLink->GetEditing()) {
        try {
            FDataLink->Edit();
        } catch (const EAbort&) {
            return false;
        }
    }
    return FDataLink->GetEditing();
}

bool TCustomDBGrid::CanEditAcceptKey(QChar key)
{
    if (FieldAcceptsChar(GetSelectedField(), key))
        return true;
    MessageBeep(0);
    return false;
}

int32_t TCustomDBGrid::GetEditLimit()
{
    return FieldTextLimit(GetSelectedField());
}

QString TCustomDBGrid::GetEditText(int32_t col, int32_t)
{
    // The row is not used, as the field reads the active record, which is the current row's. The
    // text is the plain one, not the display text the cell is painted with.
    const TColumn* column = ColumnAt(col);
    const TField* field = column ? column->GetField() : nullptr;
    return field ? field->GetText() : QString();
}

void TCustomDBGrid::SetEditText(int32_t, int32_t, const QString&)
{
    // The field is written when the cell is left; the dataset edits now.
    FEditModified = true;
    // The flag above has to be up by now: Edit can set off DataChanged, which would otherwise put
    // the field's old text over what was typed.
    if (!FDataLink->GetEditing())
        FDataLink->Edit();
    InvalidateCell(0, GetRow());
}

void TCustomDBGrid::UpdateData()
{
    if (!FEditModified || !GetInplaceEditor())
        return;
    // The field of the column selected now, which is why the callers write before they move.
    TField* field = GetSelectedField();
    // Cleared first, so that what writing the field sets off does not write
    // it again; a refused text is still the cell's to write.
    FEditModified = false;
    if (!field)
        return;
    try {
        // In a number field, with "." for thousands and "," for decimals, a typed "1.234,56"
        // reaches the field as "1234,56". A text that is no number raises EConvertError before the
        // field is touched.
        field->SetText(FieldInputText(field, GetInplaceEditor()->GetText()));
    } catch (...) {
        // The flag goes up again, so the next attempt to leave the cell tries the same text again
        // instead of dropping it.
        FEditModified = true;
        throw;
    }
}

// --- Painting

void TCustomDBGrid::DrawCell(int32_t col, int32_t row, const TRect& rect, TGridDrawState state)
{
    if (row < TitleOffset()) {
        if (col >= IndicatorOffset())
            DrawTitle(rect, ColumnAt(col));
        return;
    }
    if (col < IndicatorOffset()) {
        DrawIndicator(rect, row);
        return;
    }
    TColumn* column = ColumnAt(col);
    const int32_t record = row - TitleOffset();
    // The blank column, and the blank row of a closed or empty dataset, have nothing to read.
    if (!column || !FDataLink->GetActive() || record >= FDataLink->GetRecordCount())
        return;
    // Until this method ends the fields read the row's own record, for the default drawing and for
    // an OnDrawColumnCell handler alike. With one title row, row 4 reads record 3.
    TActiveRecordGuard active(FDataLink.get(), record);
    TCanvas* canvas = GetCanvas();
    canvas->SetFont(column->GetFont());
    const bool showSelection = Focused() || GetEditorMode() || FOptions.Contains(dgAlwaysShowSelection);
    // Comes after SetFont, which would otherwise replace the highlighted text colour. Without
    // focus, an open editor or dgAlwaysShowSelection the selected cell looks like the others.
    if (state.Contains(gdSelected) && showSelection) {
        canvas->GetBrush()->SetColor(clHighlight);
        canvas->GetFont()->SetColor(clHighlightText);
    } else {
        canvas->GetBrush()->SetColor(column->GetColor());
    }
    DrawColumnCell(rect, column->GetIndex(), column, state);
}

void TCustomDBGrid::DrawColumnCell(const TRect& rect, int32_t dataCol, TColumn* column, TGridDrawState state)
{
    if (FDefaultDrawing)
        DefaultDrawColumnCell(rect, dataCol, column, state);
    // Runs after the default drawing and so paints over it. With DefaultDrawing off, the handler
    // is what fills the cell, with the font and brush set by DrawCell.
    if (OnDrawColumnCell)
        OnDrawColumnCell(this, rect, dataCol, column, state);
}

void TCustomDBGrid::DefaultDrawColumnCell(const TRect& rect, int32_t, TColumn* column, TGridDrawState)
{
    const TField* field = column ? column->GetField() : nullptr;
    TCanvas* canvas = GetCanvas();
    canvas->FillRect(rect);
    QString text = field ? field->GetDisplayText() : QString();
    // A number cut at the cell's edge would read as another number: one
    // that does not fit shows as "#" marks across the cell, as it does in a
    // spreadsheet, until the column is wide enough.
    const int32_t room = rect.Width() - 2 * CellMargin;
    // A cell 40 wide has room for 36 pixels, so with a "#" of 7 it shows 5 marks. At least one is
    // shown, and the inner limit of 1 avoids dividing by zero. Other fields' texts are left as
    // they are.
    if (dynamic_cast<const TNumericField*>(field) && canvas->TextWidth(text) > room)
        text = QString(std::max(room / std::max(canvas->TextWidth(QStringLiteral("#")), 1), 1), u'#');
    DrawAligned(*canvas, rect, text, column ? column->GetAlignment() : taLeftJustify);
}

void TCustomDBGrid::DrawTitle(const TRect& rect, TColumn* column)
{
    if (!column)
        return;
    TCanvas* canvas = GetCanvas();
    canvas->SetFont(column->GetTitle()->GetFont());
    // FHotTitle holds a raw column, so the column's index is converted before they are compared.
    const bool hot = FOptions.Contains(dgTitleHotTrack) && DataToRawColumn(column->GetIndex()) == FHotTitle;
    FillFixedCell(rect, hot ? clBtnHighlight : column->GetTitle()->GetColor());
    // Over a gradient the caption leaves the background as it is.
    if (GetDrawingStyle() == gdsGradient)
        canvas->GetBrush()->SetStyle(bsClear);
    DrawAligned(*canvas, rect, column->GetTitle()->GetCaption(), column->GetTitle()->GetAlignment());
    // The cells painted next fill their background with this same brush, so it must not stay
    // clear.
    canvas->GetBrush()->SetStyle(bsSolid);
}

void TCustomDBGrid::DrawIndicator(const TRect& rect, int32_t row)
{
    if (!FDataLink->GetActive() || row - TitleOffset() != FDataLink->GetActiveRecord())
        return;
    TCanvas* canvas = GetCanvas();
    const TDataSetState state = FDataLink->GetDataSet()->GetState();
    // While the record is being edited or inserted, a letter or a star takes the place of the
    // arrow.
    if (state == dsEdit || state == dsInsert) {
        canvas->SetFont(GetFont());
        canvas->GetFont()->SetColor(clWindowText);
        DrawAligned(*canvas, rect, state == dsEdit ? QStringLiteral("I") : QStringLiteral("*"), taCenter);
        return;
    }
    // The arrow at the current record.
    const int32_t x = rect.Left + 3;
    const int32_t y = rect.Top + rect.Height() / 2;
    canvas->GetPen()->SetColor(clWindowText);
    canvas->GetBrush()->SetColor(clWindowText);
    // In a row 20 high starting at 0,0 the points are (3,6), (7,10) and (3,14): a triangle
    // pointing right, centred on the row's height.
    canvas->Polygon({TPoint(x, y - 4), TPoint(x + 4, y), TPoint(x, y + 4)});
}
