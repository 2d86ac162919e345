#pragma once
// The table grid: a report component that lays out rows and columns inside a
// band. Each intersection is a cell, a small stretchable container holding
// ordinary report components laid out inside a padding. Rows are the grid's
// children (and hold their cells, one per column, in column order); columns
// live only in the grid's column collection. Every operation that adds,
// removes or moves a column does the same to the cell at that index in
// every row, so a row always has as many cells as the grid has columns.
//
// Geometry is derived, never stored per cell: a column starts where the one
// before it ends (a hidden column takes no width while printing), a row
// where the one above it ends, and a cell covers the columns and rows of its
// spans. A cell covered by another one's span has a span of 0 there; it
// keeps its place but never prints.
//
// On the page, the grid generates its header rows at the top of each page,
// then detail rows as far as they fit, and keeps room for its footer rows
// at the bottom; a row is as tall as its tallest cell and, unless told
// otherwise, moves whole to the next page when it does not fit.

#include "report/foundation/ppCollectionBase.h"
#include "report/model/ppStrtch.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TBrush;
class TppBorder;
class TppGradient;
class TppTableCell;
class TppTableColumn;
class TppTableGrid;
class TppTableRow;

VELMIRA_ENUM(TppTableRowType, uint8_t, rtDetail, rtHeader, rtFooter)

// ---------------------------------------------------------------------------
// Attributes: one object through which a row, a column or the whole grid
// sets a property of all its cells at once. A change names the property in
// UpdatePropName and fires OnChange; the owner copies that one property
// into its cells by name.

class TppTableCellAttributes : public TPersistent {
    VELMIRA_CLASS(TppTableCellAttributes, TPersistent)

public:
    TppTableCellAttributes();
    ~TppTableCellAttributes() override;

    // From a cell or another attributes object (not the gradient); anything
    // else is refused by the platform's assignment error. Active again
    // afterwards, whatever happened.
    void Assign(TPersistent* aSource) override;
    // Reports the property while active.
    void Changed(const QString& aPropName);

    bool GetActive() const { return FActive; }
    void SetActive(bool aValue) { FActive = aValue; }
    const QString& GetUpdatePropName() const { return FUpdatePropName; }

    bool GetAlignChildren() const { return FAlignChildren; }
    void SetAlignChildren(bool aValue);
    TppBorder* GetBorder() const { return FBorder.get(); }
    void SetBorder(TppBorder* aValue);
    TBrush* GetBrush() const { return FBrush.get(); }
    void SetBrush(TBrush* aValue);
    int32_t GetColSpan() const { return FColSpan; }
    void SetColSpan(int32_t aValue);
    TppGradient* GetGradient() const { return FGradient.get(); }
    void SetGradient(TppGradient* aValue);
    float GetPadding() const { return FPadding; }
    void SetPadding(float aValue);
    int32_t GetRowSpan() const { return FRowSpan; }
    void SetRowSpan(int32_t aValue);
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool aValue);

    TNotifyEvent OnChange;

private:
    bool FActive = false;
    bool FAlignChildren = true;
    std::unique_ptr<TppBorder> FBorder;
    std::unique_ptr<TBrush> FBrush;
    int32_t FColSpan = 1;
    int32_t FContentBottom = 0;
    std::unique_ptr<TppGradient> FGradient;
    float FPadding = 0;
    int32_t FRowSpan = 1;
    bool FTransparent = false;
    QString FUpdatePropName;
};

// ---------------------------------------------------------------------------
// Cell

class TppTableCell : public TppStretchableContainer {
    VELMIRA_CLASS(TppTableCell, TppStretchableContainer)

public:
    // Spans 1 and 1, a padding of 4 screen pixels, aligning its components,
    // a visible border of weight 1 on all four sides, transparent.
    explicit TppTableCell(TComponent* aOwner);
    ~TppTableCell() override;

    void Assign(TPersistent* aSource) override;
    void DefineProperties(TFiler* aFiler) override;

    TppTableRow* GetRow() const;
    void SetRow(TppTableRow* aRow);
    TppTableGrid* GetGrid() const;
    TppTableColumn* GetCol() const;
    int32_t GetColIndex() const;
    int32_t GetRowIndex() const;

    // ---- Geometry, derived from the columns and rows it covers
    int32_t GetmmLeft() const override;
    int32_t GetmmTop() const override;
    int32_t GetmmWidth() const override;
    int32_t GetmmHeight() const override;
    int32_t GetmmRight() const { return GetmmLeft() + GetmmWidth(); }
    int32_t GetmmBottom() const { return GetmmTop() + GetmmHeight(); }

    // ---- Spans
    int32_t GetColSpan() const { return FColSpan; }
    void SetColSpan(int32_t aValue);
    int32_t GetRowSpan() const { return FRowSpan; }
    void SetRowSpan(int32_t aValue);
    // The cell whose span covers this one (itself when it is not covered).
    TppTableCell* GetSpanOwner();
    // Spans of a loaded layout kept inside the grid.
    void ClampSpans();
    // Where the content of a cell spanning rows ends, noted in its first
    // row: the span's last row grows down to it.
    int32_t GetContentBottom() const { return FContentBottom; }
    void SetContentBottom(int32_t aValue) { FContentBottom = aValue; }

    // ---- Padding and alignment
    int32_t GetmmPadding() const { return FmmPadding; }
    void SetmmPadding(int32_t aValue);
    float GetPadding() const;
    void SetPadding(float aValue);
    int32_t GetspPadding() const;
    void SetspPadding(int32_t aValue);
    bool GetAlignChildren() const { return FAlignChildren; }
    void SetAlignChildren(bool aValue);
    void AlignChild(TppComponent* aComponent) override;
    void AddObject(TObject* aObject) override;

    TppGradient* GetGradient() const { return FGradient.get(); }
    void SetGradient(TppGradient* aValue);
    void PenBrushChanged() override;
    void SetStretch(bool aValue) override;
    void SetForegroundColor(TColor aColor, bool aIsClear) override;
    void SetBorderObject(TppBorder* aValue) { SetBorder(aValue); }
    bool IsValidChildType(TppComponent* aComponent) override;
    void ParentBoundsChange() override;
    TppDesignStates GetDesignState() const override;
    void PropertiesToDrawCommand(TppDrawCommand* aDrawCommand) override;

    // ---- Generation
    int32_t CalcCurrentPosition() override;
    void CalcPrintPosRect() override;
    void GenerateObjectLists(int32_t aListIndex, int32_t aObjectIndex) override;
    // Its command and components, only when it covers an area.
    void Print(TppPage* aPage) override;
    void GetCacheables(const TppAddCacheableProc& aProc);
    // Drawn again from the start on the next generation.
    void ResetObjectGeneration();
    void SetUpdatingBorders(bool aValue) { FUpdatingBorders = aValue; }

protected:
    void BorderChanged() override;

private:
    void AlignAll();
    // The cell at the given offset in the grid, or none.
    TppTableCell* CellAt(int32_t aRowIndex, int32_t aColIndex) const;
    void SyncFacingSide(TppTableCell* aNeighbour, TppBorderPositionType aMine, TppBorderPositionType aTheirs);
    bool ContinuesRow() const;

    bool FAlignChildren = true;
    int32_t FColSpan = 1;
    int32_t FContentBottom = 0;
    std::unique_ptr<TppGradient> FGradient;
    int32_t FmmPadding = 0;
    int32_t FRowSpan = 1;
    bool FUpdatingBorders = false;
};

// ---------------------------------------------------------------------------
// Row

class TppTableRow : public TppStretchableContainer {
    VELMIRA_CLASS(TppTableRow, TppStretchableContainer)

public:
    // A detail row kept together on one page.
    explicit TppTableRow(TComponent* aOwner);
    ~TppTableRow() override;

    TppTableGrid* GetGrid() const;
    int32_t GetCellCount() const { return GetChildCount(); }
    TppTableCell* GetCells(int32_t aIndex) const;
    int32_t IndexOfCell(const TppTableCell* aCell) const { return IndexOfChild(aCell); }
    int32_t GetRowIndex() const;
    void SetRowIndex(int32_t aValue);
    TppTableRowType GetRowType() const { return FRowType; }
    void SetRowType(TppTableRowType aValue);
    TppTableCellAttributes* GetCellAttributes();
    void SetCellAttributes(TppTableCellAttributes* aValue);

    int32_t GetmmLeft() const override;
    int32_t GetmmTop() const override;
    int32_t GetmmWidth() const override;
    int32_t GetmmBottom() const { return GetmmTop() + GetmmHeight(); }
    int32_t GetSpBottom() const;
    void SetmmHeight(int32_t aValue) override;

    void SetStretch(bool aValue) override;
    void SetDesignLayer(TppCommunicator* aValue) override;
    void SetParentComponent(TComponent* aValue) override;
    bool IsValidChildType(TppComponent* aComponent) override;
    void AddChild(TppRelative* aChild) override;
    void MoveChild(int32_t aCurIndex, int32_t aNewIndex) override;
    void ParentBoundsChange() override;
    TppDesignStates GetDesignState() const override;
    // The attribute of the cell attributes' last change into every cell.
    void ehCellAttributes_Change(TObject* Sender);

    // ---- Generation
    void Init() override;
    int32_t CalcCurrentPosition() override;
    void CalcSpaceUsed() override;
    void GenerateObjectLists(int32_t, int32_t) override {}
    void Print(TppPage* aPage) override;
    void GetCacheables(const TppAddCacheableProc& aProc);
    void ResetObjectGeneration();
    // Whether the row continues content from the page before.
    bool Continues() const { return FContinues; }

private:
    void RunCell(TppTableCell* aCell, int32_t& aTallest);
    void EndCellsAtRowBottom();

    std::unique_ptr<TppTableCellAttributes> FCellAttributes;
    int32_t FCellIndex = 0;
    TppTableRowType FRowType = rtDetail;
    bool FContinues = false;
    bool FRowOverFlow = false;
};

// ---------------------------------------------------------------------------
// Column

class TppTableColumn : public TppRelative {
    VELMIRA_CLASS(TppTableColumn, TppRelative)

public:
    explicit TppTableColumn(TComponent* aOwner);
    ~TppTableColumn() override;

    void DefineProperties(TFiler* aFiler) override;
    void SetParentComponent(TComponent* aValue) override;
    bool HasParent() const override { return true; }

    TppTableGrid* GetGrid() const;
    int32_t GetColIndex() const;
    void SetColIndex(int32_t aValue);
    int32_t GetCellCount() const;
    TppTableCell* GetCells(int32_t aIndex) const;
    TppTableCellAttributes* GetCellAttributes();
    void SetCellAttributes(TppTableCellAttributes* aValue);
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool aValue);

    // A hidden column takes no width while the grid prints.
    int32_t GetmmWidth() const;
    void SetmmWidth(int32_t aValue);
    int32_t GetmmLeft() const;
    int32_t GetmmRight() const { return GetmmLeft() + GetmmWidth(); }
    // In the grid's units, on the horizontal axis.
    float GetWidth() const;
    void SetWidth(float aValue);
    float GetLeft() const;
    float GetRight() const;
    int32_t GetspLeft() const;
    int32_t GetspRight() const;
    int32_t GetspWidth() const;
    void SetspWidth(int32_t aValue);
    // The stored width, whatever the column's visibility.
    int32_t GetDesignWidth() const { return FWidth; }
    // Where the column stands in the designer, hidden columns counted.
    int32_t GetDesignLeft() const;
    void ehCellAttributes_Change(TObject* Sender);

private:
    std::unique_ptr<TppTableCellAttributes> FCellAttributes;
    bool FVisible = true;
    int32_t FWidth = 0;
};

// ---------------------------------------------------------------------------
// Collections

class TppTableRows : public TPersistent {
    VELMIRA_CLASS(TppTableRows, TPersistent)

public:
    explicit TppTableRows(TppTableGrid* aGrid = nullptr) : FGrid(aGrid) {}

    TppTableGrid* GetGrid() const { return FGrid; }
    int32_t GetCount() const;
    TppTableRow* GetItems(int32_t aIndex) const;
    int32_t IndexOf(const TppTableRow* aRow) const;
    TppTableRow* Add();
    TppTableRow* Insert(int32_t aIndex);
    void Move(int32_t aCurIndex, int32_t aNewIndex);
    void Remove(int32_t aRowIndex);

    // The leading run of header rows and the trailing run of footer rows.
    int32_t GetHeaderCount() const;
    int32_t GetFooterCount() const;
    int32_t GetDetailIndexFirst() const { return GetHeaderCount(); }
    int32_t GetDetailIndexLast() const { return GetCount() - GetFooterCount() - 1; }
    int32_t GetFooterIndexFirst() const { return GetCount() - GetFooterCount(); }
    // The heights of the visible rows of each run.
    int32_t GetHeaderHeight() const;
    int32_t GetFooterHeight() const;

private:
    TppTableGrid* FGrid;
};

class TppTableColumns : public TPersistent {
    VELMIRA_CLASS(TppTableColumns, TPersistent)

public:
    explicit TppTableColumns(TppTableGrid* aGrid = nullptr) : FGrid(aGrid) {}
    static std::unique_ptr<TppTableColumns> CreateForGrid(TppTableGrid* aTableGrid);

    TppTableGrid* GetGrid() const { return FGrid; }
    int32_t GetCount() const { return FItems.GetCount(); }
    // EListError for an index outside the list, as scripts expect.
    TppTableColumn* GetItems(int32_t aIndex) const { return FItems.GetItem(aIndex); }
    int32_t IndexOf(const TppTableColumn* aColumn) const;
    TppTableColumn* Add();
    TppTableColumn* Insert(int32_t aIndex);
    void Move(int32_t aCurIndex, int32_t aNewIndex);
    void Remove(int32_t aIndex);
    void BeginUpdate() { ++FUpdateCounter; }
    void EndUpdate();
    // Keeps the grid within the printable width of its report's page.
    void FitToPrintableWidth();

    // The list alone, for the grid's child handling.
    void Append(TppTableColumn* aColumn) { FItems.Add(aColumn); }
    int32_t Extract(TppTableColumn* aColumn);

private:
    TppTableGrid* FGrid;
    TppList<TppTableColumn*> FItems;
    int32_t FUpdateCounter = 0;
};

// ---------------------------------------------------------------------------
// Grid

class TppTableGrid : public TppStretchableContainer {
    VELMIRA_CLASS(TppTableGrid, TppStretchableContainer)

public:
    explicit TppTableGrid(TComponent* aOwner);
    ~TppTableGrid() override;
    // The rows go first (their cells with them), then the columns, the last
    // first.
    void BeforeDestruction() override;

    TppTableRows* GetRows() const { return FRows.get(); }
    TppTableColumns* GetCols() const { return FCols.get(); }
    TppTableCell* GetCells(int32_t aRow, int32_t aCol) const;
    int32_t GetRowCount() const { return FRows->GetCount(); }
    void SetRowCount(int32_t aValue);
    int32_t GetColCount() const { return FCols->GetCount(); }
    void SetColCount(int32_t aValue);
    int32_t GetmmDefaultColWidth() const { return FDefaultColWidth; }
    void SetmmDefaultColWidth(int32_t aValue) { FDefaultColWidth = aValue; }
    int32_t GetmmDefaultRowHeight() const { return FDefaultRowHeight; }
    void SetmmDefaultRowHeight(int32_t aValue) { FDefaultRowHeight = aValue; }
    float GetDefaultColWidth() const;
    void SetDefaultColWidth(float aValue);
    float GetDefaultRowHeight() const;
    void SetDefaultRowHeight(float aValue);
    TppTableGrid* GetMasterGrid() const { return FMasterGrid; }
    void SetMasterGrid(TppTableGrid* aValue);
    TppTableCellAttributes* GetCellAttributes();
    void SetCellAttributes(TppTableCellAttributes* aValue);
    void ehCellAttributes_Change(TObject* Sender);
    bool Destroying() const { return GetComponentState().Contains(csDestroying); }

    // ---- Design time (screen pixels)
    TppTableColumn* GetColatPos(int32_t aX) const;
    TppTableRow* GetRowAtPos(int32_t aY) const;
    TppTableCell* GetCellAtPos(int32_t aX, int32_t aY) const;
    TppRelative* GetObjectAtPos(int32_t aX, int32_t aY) override;
    void AfterDesignerCreate();

    void AdjustBounds() override;
    void UpdateChildBounds() override;
    void DefineProperties(TFiler* aFiler) override;
    // A grid read from a template is outside input: EInvalidTemplateError
    // for a row that does not hold one cell per column; spans that reach
    // past the grid, or cover from outside it, are cut back.
    void Loaded() override;
    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;
    void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams) override;
    int32_t GetAllChildCount() const override;
    TppRelative* GetAllChildForIndex(int32_t aIndex) const override;
    void AddChild(TppRelative* aChild) override;
    int32_t IndexOfChild(const TppRelative* aChild) const override;
    void MoveChild(int32_t aCurIndex, int32_t aNewIndex) override;
    int32_t RemoveChild(TppRelative* aChild) override;
    bool IsValidChildType(TppComponent* aComponent) override;
    void SetBackgroundColor(TColor aColor, bool aIsClear) override;
    void SetForegroundColor(TColor aColor, bool aIsClear) override;
    void SetBand(TppBand* aValue) override;

    // ---- Generation
    void Init() override;
    void CalcSpaceUsed() override;
    void Print(TppPage* aPage) override;
    void GetCacheables(const TppAddCacheableProc& aProc);
    int32_t GetRowIndex() const { return FRowIndex; }
    int32_t GetRowIndexPrintStart() const { return FRowIndexPrintStart; }
    int32_t GetRowIndexPrintEnd() const { return FRowIndexPrintEnd; }
    // One row at the grid's current position; an invisible row is skipped.
    void GenerateRow(TppTableRow* aRow);

protected:
    void GetOtherChildren(const TppGetChildProc& aProc, TComponent* aRoot) override;
    void WriteRecordFields(uint8_t* aRecord) override;
    void ReadRecordFields(const uint8_t* aRecord) override;

private:
    friend class TppTableColumns;
    void SyncWithMasterGrid();
    void SendBoundsChangeEvent();
    void SpreadWidth(int32_t aDelta);
    void SpreadHeight(int32_t aDelta);
    bool FollowsGrid(const TppTableGrid* aGrid) const;
    bool InDetailBand() const;
    void GenerateFooterRows();
    void GenerateHeaderRows();
    void GenerateDetailRows();
    void MoveWholeToNextPage();
    void SaveKeepTogetherState();
    void RestoreKeepTogetherState();

    bool FAdjustBounds = false;
    std::unique_ptr<TppTableCellAttributes> FCellAttributes;
    TppTableGrid* FMasterGrid = nullptr;
    std::unique_ptr<TppTableColumns> FCols;
    int32_t FDefaultColWidth = 12700;
    int32_t FDefaultRowHeight = 12700;
    int32_t FRowIndex = 0;
    int32_t FRowIndexPrintStart = 0;
    int32_t FRowIndexPrintEnd = 0;
    std::unique_ptr<TppTableRows> FRows;
    bool FUpdating = false;
    bool FRowOverFlow = false;
    // The rows this generation placed, printed in this order.
    std::vector<int32_t> FPrintRows;
    std::unique_ptr<TppCacheManager> FKeepTogetherCache;
    int32_t FPageCommandCount = -1;
};

// ---------------------------------------------------------------------------
// Scripting adapters

class TraTppTableGridRTTI : public TraTppStretchableContainerRTTI {
    VELMIRA_CLASS(TraTppTableGridRTTI, TraTppStretchableContainerRTTI)

public:
    TraTppTableGridRTTI() = default;
    TClass RefClass() const override;
    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    bool GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const override;
    // "Border" and "Gradient" go to every cell through the cell attributes.
    bool SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet, TraParamList* aParams) const override;
};

class TraTppTableRowsRTTI : public TraTppStretchableContainerRTTI {
    VELMIRA_CLASS(TraTppTableRowsRTTI, TraTppStretchableContainerRTTI)

public:
    TraTppTableRowsRTTI() = default;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    bool GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet, TraParamList* aParams) const override;
};

class TraTppTableRowRTTI : public TraTppStretchableContainerRTTI {
    VELMIRA_CLASS(TraTppTableRowRTTI, TraTppStretchableContainerRTTI)

public:
    TraTppTableRowRTTI() = default;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    bool GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const override;
    // "Border" and "Gradient" go to the row's cells through its cell attributes.
    bool SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet, TraParamList* aParams) const override;
};

class TraTppTableCellRTTI : public TraTppStretchableContainerRTTI {
    VELMIRA_CLASS(TraTppTableCellRTTI, TraTppStretchableContainerRTTI)

public:
    TraTppTableCellRTTI() = default;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    bool GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const override;
};

class TraTppTableColsRTTI : public TraTObjectRTTI {
    VELMIRA_CLASS(TraTppTableColsRTTI, TraTObjectRTTI)

public:
    TraTppTableColsRTTI() = default;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    bool GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet, TraParamList* aParams) const override;
};

class TraTppTableColRTTI : public TraTppRelativeRTTI {
    VELMIRA_CLASS(TraTppTableColRTTI, TraTppRelativeRTTI)

public:
    TraTppTableColRTTI() = default;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    bool GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet, TraParamList* aParams) const override;
};

void RegisterTableGridClasses();
