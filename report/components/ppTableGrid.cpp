/*
 * Lays out, prints and scripts a table in which rows hold the cells and columns hold widths and
 * visibility. A cell derives its place and size from its row, its column and its spans, so the
 * cells of a row and the list of columns must stay in step by index. A changed column or row
 * resizes the grid through AdjustBounds, a resized grid spreads the difference back through
 * UpdateChildBounds, and two flags keep these from calling each other in circles. On output the
 * grid runs its rows and a row its cells, with overflow flags and a saved row index carrying a
 * split table over pages.
 */
#include "report/components/ppTableGrid.h"

#include "platform/core/ComponentStream.h"
#include "platform/graphics/Canvas.h"
#include "report/components/ppTableGridDrwCmd.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppTypes.h"
#include "report/foundation/ppUnits.h"
#include "report/foundation/ppUtils.h"
#include "report/model/ppBands.h"
#include "report/model/ppCtrls.h"

#include <algorithm>

namespace {

// 4 screen pixels; the smallest column a shrinking grid leaves is 3.
int32_t DefaultPadding()
{
    return ppToMMThousandths(4, utScreenPixels, pprtVertical);
}

int32_t MinimumColumnWidth()
{
    return ppToMMThousandths(3, utScreenPixels, pprtHorizontal);
}

// Lets a column ask about its grid: while either flag is set, a width is taken as read and no
// layout runs.
bool ReadingOrLoadingComponent(const TComponent* aComponent)
{
    const TComponentState& state = aComponent->GetComponentState();
    return state.Contains(csReading) || state.Contains(csLoading);
}

bool IsDestroying(const TComponent* aComponent)
{
    return aComponent && aComponent->GetComponentState().Contains(csDestroying);
}

TppTableGrid* GridOfParent(const TppRelative* aRelative)
{
    // The qualified call takes TppRelative's own GetParent, whatever a derived class declares. A
    // row or column outside a grid gets null, which its callers turn into an index of -1 or a size
    // of 0.
    return dynamic_cast<TppTableGrid*>(aRelative->TppRelative::GetParent());
}

TppCustomEngine* EngineOf(TppComponent* aComponent)
{
    // Null without a report, as when a grid stands alone; callers test for it.
    TppCustomReport* report = aComponent->GetReport();
    return report ? report->GetEngine() : nullptr;
}

// Tells the designer about a child added or removed; a change of order is sent with a null child.
void SendChildMessage(TppCommunicator* aSender, int32_t aMessage, TObject* aChild)
{
    aSender->SendDesignMessage(aMessage, ppDesignMessageWParam, aChild);
}

// The property the attributes reported last, read from them and written
// into every cell by its name through the scripting adapters, so that a
// property the attributes publish reaches the cells without a list of its
// own here.
void FanOutAttribute(TppTableCellAttributes& aAttributes, const std::vector<TppTableCell*>& aCells)
{
    // The name was stored by Changed just before it called OnChange, so this is the property that
    // has changed.
    const QString name = aAttributes.GetUpdatePropName();
    const TraRTTI* from = TraRTTIClassRegistry::GetRTTIClass(aAttributes.ClassType());
    TraPropRec rec;
    TraValue value;
    // Gives up without touching a cell when the attributes have no adapter, do not publish the
    // name or cannot deliver its value.
    if (!from || !from->GetPropRec(aAttributes.ClassType(), name, rec) ||
        !from->GetPropValue(&aAttributes, name, &value))
        return;
    // The value was read once and goes to the cells in list order. A null entry, from a row whose
    // child is missing, is passed over.
    for (TppTableCell* cell : aCells)
        if (const TraRTTI* to = cell ? TraRTTIClassRegistry::GetRTTIClass(cell->ClassType()) : nullptr)
            to->SetPropValue(cell, name, value);
}

// The attributes of a sample cell copied for reading, unless the owner is
// being built or taken apart.
TppTableCellAttributes* ReadAttributes(TppTableCellAttributes* aAttributes, const TppCommunicator* aOwner,
                                       const TppTableGrid* aGrid, TppTableCell* aSample)
{
    // In these states the attributes come back as they last were, since the sample cell may be
    // half built or on its way out.
    if (aOwner->GetDesignState().Contains(pppcCreating) || IsDestroying(aOwner) || IsDestroying(aGrid) ||
        !aSample || IsDestroying(aSample))
        return aAttributes;
    // Assign is silent while it copies, so reading a sample does not write its values into the
    // other cells.
    aAttributes->Assign(aSample);
    return aAttributes;
}

// Makes attributes that call aOnChange when one of their properties is set. With aActive false
// they report nothing until an Assign has filled them, as Assign switches reporting on when it
// ends.
std::unique_ptr<TppTableCellAttributes> NewAttributes(std::function<void(TObject*)> aOnChange, bool aActive)
{
    auto attributes = std::make_unique<TppTableCellAttributes>();
    attributes->OnChange = std::move(aOnChange);
    attributes->SetActive(aActive);
    return attributes;
}

} // namespace

// ---------------------------------------------------------------------------
// TppTableCellAttributes

VELMIRA_CLASS_INFO(TppTableCellAttributes, table)
{
    using T = TppTableCellAttributes;
    // These names have to match those TppTableCell publishes: FanOutAttribute reads a property
    // here and writes it to the cells under the same name.
    table.Property("AlignChildren", &T::GetAlignChildren, &T::SetAlignChildren);
    table.Property("Border", &T::GetBorder, &T::SetBorder);
    table.Property("Brush", &T::GetBrush, &T::SetBrush);
    table.Property("ColSpan", &T::GetColSpan, &T::SetColSpan);
    table.Property("Gradient", &T::GetGradient, &T::SetGradient);
    table.Property("Padding", &T::GetPadding, &T::SetPadding);
    table.Property("RowSpan", &T::GetRowSpan, &T::SetRowSpan);
    table.Property("Transparent", &T::GetTransparent, &T::SetTransparent);
    table.Property("OnChange", &T::OnChange, &T::OnChange);
}

TppTableCellAttributes::TppTableCellAttributes()
    : FBorder(std::make_unique<TppBorder>(nullptr)), FBrush(std::make_unique<TBrush>()),
      FGradient(std::make_unique<TppGradient>(nullptr))
{
    // A change inside one of the three owned objects, such as the border's colour, is reported
    // under the name of the whole object, so the cells receive the complete border, brush or
    // gradient.
    FBorder->OnChange = [this](TObject*) { Changed(QStringLiteral("Border")); };
    FBrush->OnChange = [this](TObject*) { Changed(QStringLiteral("Brush")); };
    FGradient->OnChange = [this](TObject*) { Changed(QStringLiteral("Gradient")); };
}

TppTableCellAttributes::~TppTableCellAttributes() = default;

void TppTableCellAttributes::Changed(const QString& aPropName)
{
    // Silent while Assign copies, and for attributes made inactive.
    if (!FActive)
        return;
    // Stored before the call, because the handler finds out through this name what has changed.
    FUpdatePropName = aPropName;
    if (OnChange)
        OnChange(this);
}

void TppTableCellAttributes::Assign(TPersistent* aSource)
{
    // Switches reporting on at any way out, the early returns and an exception included. It sets
    // true rather than the former state, which is what wakes attributes created inactive.
    struct TReactivate {
        TppTableCellAttributes& Self;
        ~TReactivate() { Self.FActive = true; }
    } reactivate{*this};
    FActive = false;
    // From a cell the values are taken through its getters; from other attributes, further down,
    // from the fields. In both cases the setters store them and report nothing.
    if (auto* cell = dynamic_cast<TppTableCell*>(aSource)) {
        SetAlignChildren(cell->GetAlignChildren());
        SetBorder(cell->GetBorder());
        SetBrush(cell->GetBrush());
        SetColSpan(cell->GetColSpan());
        SetPadding(cell->GetPadding());
        SetRowSpan(cell->GetRowSpan());
        SetTransparent(cell->GetTransparent());
        return;
    }
    if (auto* other = dynamic_cast<TppTableCellAttributes*>(aSource)) {
        SetAlignChildren(other->FAlignChildren);
        SetBorder(other->FBorder.get());
        SetBrush(other->FBrush.get());
        SetColSpan(other->FColSpan);
        SetPadding(other->FPadding);
        SetRowSpan(other->FRowSpan);
        SetTransparent(other->FTransparent);
        return;
    }
    // A source of another class is left to the base class, still with reporting off.
    inherited::Assign(aSource);
}

void TppTableCellAttributes::SetAlignChildren(bool aValue)
{
    // No comparison with the old value, here or in the other setters: the attributes show one
    // sample cell, and setting the value it already has must still reach the cells that differ
    // from it.
    FAlignChildren = aValue;
    Changed(QStringLiteral("AlignChildren"));
}

void TppTableCellAttributes::SetBorder(TppBorder* aValue)
{
    // Copies into the object owned here; the caller's border is not kept. Brush and gradient work
    // the same way.
    FBorder->Assign(aValue);
    Changed(QStringLiteral("Border"));
}

void TppTableCellAttributes::SetBrush(TBrush* aValue)
{
    FBrush->Assign(aValue);
    Changed(QStringLiteral("Brush"));
}

void TppTableCellAttributes::SetColSpan(int32_t aValue)
{
    // Stored without a range check; the cells that receive the span check it against the grid.
    FColSpan = aValue;
    Changed(QStringLiteral("ColSpan"));
}

void TppTableCellAttributes::SetGradient(TppGradient* aValue)
{
    FGradient->Assign(aValue);
    Changed(QStringLiteral("Gradient"));
}

void TppTableCellAttributes::SetPadding(float aValue)
{
    FPadding = aValue;
    Changed(QStringLiteral("Padding"));
}

void TppTableCellAttributes::SetRowSpan(int32_t aValue)
{
    FRowSpan = aValue;
    Changed(QStringLiteral("RowSpan"));
}

void TppTableCellAttributes::SetTransparent(bool aValue)
{
    FTransparent = aValue;
    Changed(QStringLiteral("Transparent"));
}

// ---------------------------------------------------------------------------
// TppTableCell

VELMIRA_CLASS_INFO(TppTableCell, table)
{
    using T = TppTableCell;
    table.Property("AlignChildren", &T::GetAlignChildren, &T::SetAlignChildren).Default(true);
    table.Property("Border", &T::GetBorder, &T::SetBorderObject);
    table.Property("Brush", &T::GetBrush, &T::SetBrush);
    table.Property("ColSpan", &T::GetColSpan, &T::SetColSpan).Default(1);
    table.Property("Gradient", &T::GetGradient, &T::SetGradient);
    // Not stored in this form, as it depends on the grid's units; DefineProperties writes the
    // thousandths as mmPadding.
    table.Property("Padding", &T::GetPadding, &T::SetPadding).Stored(false);
    table.Property("RowSpan", &T::GetRowSpan, &T::SetRowSpan).Default(1);
    // A cell starts transparent: its default says so, so that an opaque cell
    // is what a definition carries and reads back.
    table.Property("Transparent", &T::GetTransparent, &T::SetTransparent).Default(true);
    table.Property("OnDrawCommandClick", &T::OnDrawCommandClick, &T::OnDrawCommandClick).TypeName("TppDrawCommandEvent");
    table.Property("OnDrawCommandCreate", &T::OnDrawCommandCreate, &T::OnDrawCommandCreate).TypeName("TppDrawCommandEvent");
}

TppTableCell::TppTableCell(TComponent* aOwner)
    : TppStretchableContainer(aOwner), FGradient(std::make_unique<TppGradient>(this)), FmmPadding(DefaultPadding())
{
    SetDrawCommandClass(TppDrawTableGridCell::ClassInfo());
    // A change in the gradient takes the same path as one in pen or brush, so PenBrushChanged can
    // bring the brush into line with it.
    FGradient->OnChange = [this](TObject*) { PenBrushChanged(); };
    TppBorder* border = GetBorder();
    border->SetWeight(1);
    // A new cell has four visible sides. A cell without sides therefore needs a mark of its own in
    // the definition, see NoBorder in DefineProperties.
    border->SetBorderPositions(TppBorderPositions{bpLeft, bpTop, bpRight, bpBottom});
    border->SetVisible(true);
    SetTransparent(true);
}

TppTableCell::~TppTableCell() = default;

TppTableRow* TppTableCell::GetRow() const
{
    // Null while the cell has no parent or hangs in something other than a row.
    return dynamic_cast<TppTableRow*>(TppRelative::GetParent());
}

void TppTableCell::SetRow(TppTableRow* aRow)
{
    // Taking a parent is what puts the cell into the row's child list, and its place there is its
    // column index.
    SetParent(aRow);
}

TppTableGrid* TppTableCell::GetGrid() const
{
    TppTableRow* row = GetRow();
    return row ? row->GetGrid() : nullptr;
}

int32_t TppTableCell::GetColIndex() const
{
    TppTableRow* row = GetRow();
    // The position among the row's children, or -1 without a row. No column number is stored, so
    // moving a child renumbers the cells.
    return row ? row->IndexOfCell(this) : -1;
}

int32_t TppTableCell::GetRowIndex() const
{
    TppTableRow* row = GetRow();
    return row ? row->GetRowIndex() : -1;
}

TppTableColumn* TppTableCell::GetCol() const
{
    TppTableGrid* grid = GetGrid();
    const int32_t index = GetColIndex();
    // The column is found by position: the cell at index 2 belongs to the third column. Null while
    // the row has more cells than the grid has columns, as can happen while a table is being
    // built.
    return grid && index >= 0 && index < grid->GetColCount() ? grid->GetCols()->GetItems(index) : nullptr;
}

TppTableCell* TppTableCell::CellAt(int32_t aRowIndex, int32_t aColIndex) const
{
    TppTableGrid* grid = GetGrid();
    // Indexes outside the table give null, so callers can ask for row - 1 or col + 1 at an edge
    // without testing first.
    if (!grid || aRowIndex < 0 || aRowIndex >= grid->GetRowCount() || aColIndex < 0 ||
        aColIndex >= grid->GetColCount())
        return nullptr;
    return grid->GetCells(aRowIndex, aColIndex);
}

int32_t TppTableCell::GetmmLeft() const
{
    // Taken from the column, which leaves out hidden columns to its left while printing.
    TppTableColumn* col = GetCol();
    return col ? col->GetmmLeft() : 0;
}

int32_t TppTableCell::GetmmTop() const
{
    TppTableRow* row = GetRow();
    // 0 unless the row is in a grid, like the other measures of a cell outside a table.
    return row && row->GetGrid() ? row->GetmmTop() : 0;
}

int32_t TppTableCell::GetmmWidth() const
{
    TppTableGrid* grid = GetGrid();
    if (!grid)
        return 0;
    // Adds the columns under the span, cut at the last one. With widths 10000, 20000 and 30000 a
    // cell in column 1 with span 2 is 50000 wide. A covered cell has span 0 and so width 0, and a
    // missing index of -1 ends the loop at once.
    const int32_t first = GetColIndex();
    int32_t width = 0;
    for (int32_t i = first; i >= 0 && i < std::min(first + FColSpan, grid->GetColCount()); ++i)
        width += grid->GetCols()->GetItems(i)->GetmmWidth();
    return width;
}

int32_t TppTableCell::GetmmHeight() const
{
    TppTableGrid* grid = GetGrid();
    if (!grid)
        return 0;
    // The same sum over the rows under the row span, cut at the last row; 0 for a cell covered
    // from above.
    const int32_t first = GetRowIndex();
    int32_t height = 0;
    for (int32_t i = first; i >= 0 && i < std::min(first + FRowSpan, grid->GetRowCount()); ++i)
        height += grid->GetRows()->GetItems(i)->GetmmHeight();
    return height;
}

TppDesignStates TppTableCell::GetDesignState() const
{
    // The grid's states are added to the cell's own, so a cell counts as printing, pasting or
    // designing when its grid does.
    TppTableGrid* grid = GetGrid();
    return grid ? inherited::GetDesignState() + grid->GetDesignState() : inherited::GetDesignState();
}

// ---- Spans

void TppTableCell::SetColSpan(int32_t aValue)
{
    // The neighbours may not exist yet while a definition is read, so the number is stored as it
    // stands; the grid's Loaded brings it into range through ClampSpans.
    if (ReadingOrLoading()) {
        FColSpan = aValue;
        return;
    }
    TppTableGrid* grid = GetGrid();
    const int32_t col = GetColIndex();
    // Refuses a span of 0, one that reaches past the last column, and any change to a covered
    // cell. In a grid of 4 columns a cell in column 2 can span 2 at most.
    if (!grid || aValue <= 0 || aValue > grid->GetColCount() || FColSpan == 0 || aValue > grid->GetColCount() - col)
        return;
    const int32_t old = FColSpan;
    FColSpan = aValue;
    const int32_t row = GetRowIndex();
    // A cell that also spans rows covers a block, so its neighbours change in as many rows as it
    // takes up.
    for (int32_t r = 0; r < std::max(FRowSpan, 1); ++r) {
        if (aValue <= old) {
            // Shrinking frees the cells from the old end back to the new one: from 3 to 1 it frees
            // those at offsets 2 and 1.
            for (int32_t i = old - 1; i >= aValue; --i)
                if (TppTableCell* cell = CellAt(row + r, col + i)) {
                    cell->FColSpan = 1;
                    // In a block a freed cell may also be marked as covered from above. Without
                    // this it would stay covered by a cell that no longer reaches over it.
                    if (cell->FRowSpan == 0)
                        cell->FRowSpan = 1;
                }
        } else {
            // Growing covers the cells that are new in the span: from 1 to 3 it covers those at
            // offsets 1 and 2 by setting their span to 0.
            for (int32_t i = old; i < aValue; ++i)
                if (TppTableCell* cell = CellAt(row + r, col + i)) {
                    // A cell about to be covered first gives back its own neighbours; otherwise
                    // they would keep span 0 with no cell spanning them.
                    if (cell->FColSpan > 1)
                        cell->SetColSpan(1);
                    cell->FColSpan = 0;
                }
        }
    }
    InvalidateDesignControl();
    // Runs the grid's layout again, which tells rows and cells to take up their new sizes.
    grid->AdjustBounds();
}

void TppTableCell::SetRowSpan(int32_t aValue)
{
    // As with SetColSpan, stored raw while reading and clamped in Loaded.
    if (ReadingOrLoading()) {
        FRowSpan = aValue;
        return;
    }
    TppTableGrid* grid = GetGrid();
    const int32_t row = GetRowIndex();
    // The limits of SetColSpan turned to rows: in a grid of 4 rows a cell in row 1 can span 3 at
    // most, and a covered cell refuses.
    if (!grid || aValue <= 0 || aValue > grid->GetRowCount() || FRowSpan == 0 || aValue > grid->GetRowCount() - row)
        return;
    const int32_t old = FRowSpan;
    FRowSpan = aValue;
    const int32_t col = GetColIndex();
    // Covers or frees the cells below in each column the cell takes up.
    for (int32_t c = 0; c < std::max(FColSpan, 1); ++c) {
        if (aValue <= old) {
            for (int32_t i = old - 1; i >= aValue; --i)
                if (TppTableCell* cell = CellAt(row + i, col + c)) {
                    cell->FRowSpan = 1;
                    // The counterpart of the step in SetColSpan: a freed cell must not stay
                    // covered from the left.
                    if (cell->FColSpan == 0)
                        cell->FColSpan = 1;
                }
        } else {
            for (int32_t i = old; i < aValue; ++i)
                if (TppTableCell* cell = CellAt(row + i, col + c)) {
                    // A cell with a row span of its own releases the rows below it before it is
                    // covered.
                    if (cell->FRowSpan > 1)
                        cell->SetRowSpan(1);
                    cell->FRowSpan = 0;
                }
        }
    }
    InvalidateDesignControl();
}

void TppTableCell::ClampSpans()
{
    // Called by the grid's Loaded for the cells of a definition, whose spans were read without a
    // check.
    TppTableGrid* grid = GetGrid();
    if (!grid)
        return;
    const int32_t col = GetColIndex();
    const int32_t row = GetRowIndex();
    // Nothing left of the first column or above the first row can cover it.
    if (FColSpan < 0 || (FColSpan == 0 && col == 0))
        FColSpan = 1;
    if (FRowSpan < 0 || (FRowSpan == 0 && row == 0))
        FRowSpan = 1;
    // Cuts a span at the edge: with 4 columns, a span of 5 in column 2 becomes 2. A span of 0 is
    // below any limit and stays 0, so covered cells remain covered.
    FColSpan = std::min(FColSpan, grid->GetColCount() - col);
    FRowSpan = std::min(FRowSpan, grid->GetRowCount() - row);
}

TppTableCell* TppTableCell::GetSpanOwner()
{
    // Left while covered from the left, then up while covered from above;
    // a cell covered both ways may need both walks more than once.
    TppTableCell* cell = this;
    // Each step lowers the column or the row, so the walk ends, at the latest where CellAt returns
    // null at an edge. In a 2 by 2 block whose column span was set first, the cell (1,1) goes up
    // to (0,1) and then left to (0,0), the cell that spans them.
    for (TppTableCell* next = cell; next;) {
        cell = next;
        if (cell->FColSpan == 0)
            next = CellAt(cell->GetRowIndex(), cell->GetColIndex() - 1);
        else if (cell->FRowSpan == 0)
            next = CellAt(cell->GetRowIndex() - 1, cell->GetColIndex());
        else
            next = nullptr;
    }
    return cell;
}

// ---- Borders

void TppTableCell::SyncFacingSide(TppTableCell* aNeighbour, TppBorderPositionType aMine,
                                  TppBorderPositionType aTheirs)
{
    if (!aNeighbour)
        return;
    // Compares the side before and after the change and passes on a difference only, so the
    // neighbour's side is left alone when another side of this cell was altered.
    const bool now = GetBorder()->GetBorderPositions().Contains(aMine);
    const bool before = GetBorder()->GetPreviousBorderPositions().Contains(aMine);
    if (now == before)
        return;
    // While this flag is set the neighbour's BorderChanged returns at once. Without it the
    // neighbour would send the change back here and on to its own neighbours.
    aNeighbour->FUpdatingBorders = true;
    TppBorderPositions sides = aNeighbour->GetBorder()->GetBorderPositions();
    if (now)
        sides.Include(aTheirs);
    else
        sides.Exclude(aTheirs);
    aNeighbour->GetBorder()->SetBorderPositions(sides);
    aNeighbour->FUpdatingBorders = false;
}

void TppTableCell::BorderChanged()
{
    // Skipped while reading, when sides come as stored, and while a neighbour is writing this
    // cell's border.
    if (ReadingOrLoading() || FUpdatingBorders)
        return;
    inherited::BorderChanged();
    const int32_t row = GetRowIndex();
    const int32_t col = GetColIndex();
    // Two cells share each inner edge: switching off the right side of one switches off the left
    // side of the next. At the edge of the table the neighbour is null and nothing happens.
    SyncFacingSide(CellAt(row, col - 1), bpLeft, bpRight);
    SyncFacingSide(CellAt(row, col + 1), bpRight, bpLeft);
    SyncFacingSide(CellAt(row - 1, col), bpTop, bpBottom);
    SyncFacingSide(CellAt(row + 1, col), bpBottom, bpTop);
}

// ---- Padding and alignment

float TppTableCell::GetPadding() const
{
    // In the units of the grid, or plain thousandths of a millimetre for a cell outside one.
    TppTableGrid* grid = GetGrid();
    return grid ? grid->FromMMThousandths(FmmPadding, grid->GetUnits(), pprtVertical) : float(FmmPadding);
}

void TppTableCell::SetPadding(float aValue)
{
    TppTableGrid* grid = GetGrid();
    const int32_t value = grid ? grid->ToMMThousandths(aValue, grid->GetUnits(), pprtVertical) : int32_t(aValue);
    // Compared in the caller's units: writing back the figure that was read leaves the stored
    // thousandths alone, so the conversion cannot shift them.
    if (aValue != GetPadding())
        SetmmPadding(value);
}

int32_t TppTableCell::GetspPadding() const
{
    // Rounded to the nearest pixel, unlike the pixel edges of rows and columns, which are cut.
    return qRound(ppFromMMThousandths(FmmPadding, utScreenPixels, pprtVertical));
}

void TppTableCell::SetspPadding(int32_t aValue)
{
    SetmmPadding(ppToMMThousandths(aValue, utScreenPixels, pprtVertical));
}

void TppTableCell::SetmmPadding(int32_t aValue)
{
    if (aValue == FmmPadding)
        return;
    FmmPadding = aValue;
    // The components stand against the padding, so a new one moves them; while reading they keep
    // the places in the definition.
    if (!ReadingOrLoading())
        AlignAll();
}

void TppTableCell::SetAlignChildren(bool aValue)
{
    if (aValue == FAlignChildren)
        return;
    FAlignChildren = aValue;
    // Switching alignment off leaves the components where they are; switching it on moves them at
    // once.
    if (aValue && !ReadingOrLoading())
        AlignAll();
}

void TppTableCell::AlignAll()
{
    // Also reached from SetmmPadding with alignment off, in which case AlignChild returns without
    // moving anything.
    for (int32_t i = 0; i < GetObjectCount(); ++i)
        if (TppComponent* child = GetObject(i))
            AlignChild(child);
}

void TppTableCell::AddObject(TObject* aObject)
{
    inherited::AddObject(aObject);
    auto* component = dynamic_cast<TppComponent*>(aObject);
    // During reading, components come with their own places and anchors, which must not be
    // overwritten.
    if (!component || ReadingOrLoading())
        return;
    // The default anchors become left and right, which makes a new component fill the cell's
    // width. Anchors that were chosen otherwise are kept.
    if (component->GetAnchors() == TppAnchors{atLeft, atTop})
        component->SetAnchors(TppAnchors{atLeft, atRight});
    // An auto-sized text would take its width from its content rather than from the cell.
    if (auto* text = dynamic_cast<TppCustomText*>(component))
        text->SetAutoSize(false);
    AlignChild(component);
}

void TppTableCell::AlignChild(TppComponent* aComponent)
{
    if (!FAlignChildren || !aComponent)
        return;
    // Works with edges instead of sizes, so that both axes can use the same rule.
    int32_t left = aComponent->GetmmLeft();
    int32_t top = aComponent->GetmmTop();
    int32_t right = left + aComponent->GetmmWidth();
    int32_t bottom = top + aComponent->GetmmHeight();
    // The area left inside the padding. Component places are in the coordinates of the cell, which
    // already include the left and top of the grid.
    const int32_t padLeft = GetmmLeft() + FmmPadding;
    const int32_t padRight = GetmmLeft() + GetmmWidth() - FmmPadding;
    const int32_t padTop = GetmmTop() + FmmPadding;
    const int32_t padBottom = GetmmTop() + GetmmHeight() - FmmPadding;
    const TppAnchors& anchors = aComponent->GetAnchors();
    // One axis: both anchors stretch the component over the padded area, one moves it to that edge
    // with its size kept, none leaves it alone. For a cell from 0 to 50000 with padding 1000, both
    // anchors give 1000 to 49000; a right anchor alone puts a width of 10000 at 39000 to 49000.
    const auto place = [](bool aLow, bool aHigh, int32_t aPadLow, int32_t aPadHigh, int32_t& aFrom, int32_t& aTo) {
        const int32_t size = aTo - aFrom;
        if (aLow && aHigh) {
            aFrom = aPadLow;
            aTo = aPadHigh;
        } else if (aLow) {
            aFrom = aPadLow;
            aTo = aFrom + size;
        } else if (aHigh) {
            aTo = aPadHigh;
            aFrom = aTo - size;
        }
    };
    place(anchors.Contains(atLeft), anchors.Contains(atRight), padLeft, padRight, left, right);
    place(anchors.Contains(atTop), anchors.Contains(atBottom), padTop, padBottom, top, bottom);
    // A component that would start above or left of the padded area is shifted in with its size
    // kept. The far edges are not checked, so one larger than the cell runs out at the right or
    // bottom.
    if (top < padTop) {
        bottom += padTop - top;
        top = padTop;
    }
    if (left < padLeft) {
        right += padLeft - left;
        left = padLeft;
    }
    // In a cell smaller than its two paddings the area turns inside out: width 1500 with padding
    // 1000 gives 1000 to 500. The size is then 0, not -500.
    aComponent->mmSetBounds(left, top, std::max(right - left, 0), std::max(bottom - top, 0));
}

void TppTableCell::ParentBoundsChange()
{
    // The cell stores no bounds of its own to compare, so whoever changed a row, a column or the
    // grid has to call this.
    BoundsChanged();
}

bool TppTableCell::IsValidChildType(TppComponent* aComponent)
{
    // No containers inside a cell, which also rules out a table within a table, and no subreport,
    // recognised here by the name of its class.
    return aComponent && !dynamic_cast<TppStretchableContainer*>(aComponent) &&
           !ppInheritsFromName(aComponent, "TppSubreport");
}

// ---- Appearance

void TppTableCell::SetGradient(TppGradient* aValue)
{
    FGradient->Assign(aValue);
    // Called directly as well, so the brush is checked after the whole gradient has been copied.
    PenBrushChanged();
}

void TppTableCell::PenBrushChanged()
{
    inherited::PenBrushChanged();
    // A cell with a gradient needs a solid brush: with a clear one the cell would count as
    // transparent in the next step.
    if (FGradient && FGradient->GetStyle() != gsNone && GetBrush()->GetStyle() != bsSolid)
        GetBrush()->SetStyle(bsSolid);
    // Brush and flag state the same thing, a clear brush being a transparent cell. The qualified
    // call sets the flag at TppPrintable's level, past any override below it.
    const bool clear = GetBrush()->GetStyle() == bsClear;
    if (GetTransparent() != clear)
        TppPrintable::SetTransparent(clear);
}

void TppTableCell::SetStretch(bool aValue)
{
    inherited::SetStretch(aValue);
    // The getter is asked rather than aValue, as the inherited setter decides what is stored.
    if (ReadingOrLoading() || !GetStretch())
        return;
    // Stretch travels upwards: a stretching cell needs a stretching row, and the row's setter
    // passes it on to the grid. Switching it off does not travel.
    if (TppTableRow* row = GetRow(); row && !row->GetStretch())
        row->SetStretch(true);
}

void TppTableCell::SetForegroundColor(TColor aColor, bool aIsClear)
{
    TppBorder* border = GetBorder();
    // For a cell the foreground is its border. When it is cleared the colour is kept and the pen
    // style alone changes, so a later solid border of the same colour is drawn as before.
    if (!aIsClear && aColor != border->GetColor()) {
        BeforePropertyChange(QStringLiteral("Border.Color"));
        border->SetColor(aColor);
        PropertyChange();
    }
    const TPenStyle style = aIsClear ? psClear : psSolid;
    if (border->GetStyle() != style) {
        BeforePropertyChange(QStringLiteral("Border.Style"));
        border->SetStyle(style);
        PropertyChange();
    }
}

void TppTableCell::Assign(TPersistent* aSource)
{
    // One body for two source classes, which offer getters of the same names. The values go
    // through this cell's setters, so spans are checked and neighbours covered as if set by hand.
    auto copy = [this](auto* aFrom) {
        SetAlignChildren(aFrom->GetAlignChildren());
        GetBorder()->Assign(aFrom->GetBorder());
        SetBrush(aFrom->GetBrush());
        SetColSpan(aFrom->GetColSpan());
        SetPadding(aFrom->GetPadding());
        SetRowSpan(aFrom->GetRowSpan());
        SetTransparent(aFrom->GetTransparent());
    };
    if (auto* cell = dynamic_cast<TppTableCell*>(aSource))
        copy(cell);
    else if (auto* attributes = dynamic_cast<TppTableCellAttributes*>(aSource))
        copy(attributes);
}

void TppTableCell::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    auto* ancestor = dynamic_cast<TppTableCell*>(aFiler->GetAncestor());
    // Written when there is no ancestor or when the ancestor's padding differs. Reading sets the
    // field directly, so no alignment runs before the components are there.
    aFiler->DefineProperty(
        QStringLiteral("mmPadding"), [this](TReader* r) { FmmPadding = ppReadRoundedInteger(r); },
        [this](TWriter* w) { w->WriteInteger(FmmPadding); }, !ancestor || ancestor->FmmPadding != FmmPadding);
    // The mark is written for a cell without sides, unless the ancestor has none either.
    const bool noSides = GetBorder()->GetBorderPositions().Empty();
    const bool writeNoBorder =
        noSides && (!ancestor || !ancestor->GetBorder()->GetBorderPositions().Empty());
    aFiler->DefineProperty(
        QStringLiteral("NoBorder"),
        [this](TReader* r) {
            // A mark of false changes nothing; true takes away the four sides the constructor has
            // set and hides the border.
            if (!r->ReadBoolean())
                return;
            GetBorder()->SetBorderPositions(TppBorderPositions{});
            GetBorder()->SetVisible(false);
        },
        [](TWriter* w) { w->WriteBoolean(true); }, writeNoBorder);
}

void TppTableCell::PropertiesToDrawCommand(TppDrawCommand* aDrawCommand)
{
    inherited::PropertiesToDrawCommand(aDrawCommand);
    // A command of another class keeps the inherited values.
    auto* command = dynamic_cast<TppDrawTableGridCell*>(aDrawCommand);
    if (!command)
        return;
    command->SetBorder(GetBorder());
    command->SetBrush(GetBrush());
    command->SetRowIndex(GetRowIndex());
    command->SetColIndex(GetColIndex());
    command->SetRowSpan(FRowSpan);
    command->SetColSpan(FColSpan);
    command->SetGradient(FGradient.get());
    // Starts from the rectangle the row has fitted to its own bottom in EndCellsAtRowBottom.
    const TppRect& rect = GetPrintPosRect();
    int32_t left = rect.Left;
    int32_t top = rect.Top;
    int32_t right = rect.Right;
    int32_t bottom = rect.Bottom;
    TppTableGrid* grid = GetGrid();
    const TppBorder& border = *GetBorder();
    if (grid && border.GetVisible()) {
        // On an inner edge the box grows by half a line, so the lines of two neighbours fall on
        // each other. With a weight of 300 a cell from 10000 to 30000 is drawn from 9850 to 30150.
        const int32_t half = border.GetMMWeight() / 2;
        const TppBorderPositions& sides = border.GetBorderPositions();
        // The outer edges of the table do not grow, which keeps the drawing inside the grid at the
        // sides.
        if (sides.Contains(bpLeft) && GetColIndex() > 0)
            left -= half;
        if (sides.Contains(bpTop) && GetRowIndex() > 0)
            top -= half;
        // The right neighbour lies beyond the span: column 1 with span 2 in a grid of 4 ends at
        // index 3, still an inner edge.
        if (sides.Contains(bpRight) && GetColIndex() + FColSpan < grid->GetColCount())
            right += half;
        if (sides.Contains(bpBottom) && GetRowIndex() + FRowSpan < grid->GetRowCount())
            bottom += half;
    }
    command->SetLeft(left);
    command->SetTop(top);
    command->SetWidth(right - left);
    command->SetHeight(bottom - top);
}

// ---- Generation

bool TppTableCell::ContinuesRow() const
{
    // True on a page where the row goes on with content begun on an earlier one;
    // CalcCurrentPosition then adds the top padding.
    TppTableRow* row = GetRow();
    return row && row->Continues();
}

int32_t TppTableCell::CalcCurrentPosition()
{
    TppTableRow* row = GetRow();
    if (!row)
        return inherited::CalcCurrentPosition();
    // On the first page the aligned components carry the top padding in their own places. On a
    // page that continues the row nothing stands above the content, so the padding is added here.
    const int32_t position = row->GetCurrentPosition() + (ContinuesRow() ? FmmPadding : 0);
    SetCurrentPosition(position);
    // Stretching content keeps the bottom padding free; a cell of fixed
    // height holds its padding inside that height, so a row that fits
    // exactly is not refused.
    SetPageBottom(row->GetPageBottom() - GetmmBottomOffset() - (CanStretch() ? FmmPadding : 0));
    return position;
}

void TppTableCell::CalcPrintPosRect()
{
    inherited::CalcPrintPosRect();
    // A cell that ran out of space goes on elsewhere and gets no bottom padding yet.
    if (!CanStretch() || !GetDrawComponent() || !GetVisible() || GetSpaceUsed() <= 0 || GetOutOfSpace())
        return;
    // Makes up for the padding CalcCurrentPosition held back from the page bottom: content of
    // 12000 with padding 1000 takes 13000. Space and rectangle grow together, as the row reads
    // both.
    SetSpaceUsed(GetSpaceUsed() + FmmPadding);
    TppRect rect = GetPrintPosRect();
    rect.Bottom += FmmPadding;
    SetPrintPosRect(rect);
}

void TppTableCell::GenerateObjectLists(int32_t aListIndex, int32_t aObjectIndex)
{
    // Kept so that it can be put back when nothing was printed.
    const int32_t position = GetCurrentPosition();
    inherited::GenerateObjectLists(aListIndex, aObjectIndex);
    // Aligned components that printed nothing leave the position unmoved.
    if (FAlignChildren && GetSpaceUsed() == 0)
        SetCurrentPosition(position);
    // Components keep their designed places; while hidden columns take no
    // width, a cell right of one prints further left, and its components
    // with it.
    TppTableColumn* col = GetCol();
    // Printed left less designed left. With a hidden first column 20000 wide, the second column
    // was designed at 20000 and prints at 0, so the shift is -20000.
    const int32_t shift = col ? col->GetmmLeft() - col->GetDesignLeft() : 0;
    if (shift == 0)
        return;
    // Moves the print rectangles of the queued components and leaves their designed bounds alone,
    // so the next pass starts from the same places.
    const TppPrintQueue& queue = GetPrintQueue();
    for (int32_t i = 0; i < queue.GetCount(); ++i) {
        TppComponent* child = queue.GetComponent(i);
        TppRect rect = child->GetPrintPosRect();
        rect.Left += shift;
        rect.Right += shift;
        child->SetPrintPosRect(rect);
    }
}

void TppTableCell::Print(TppPage* aPage)
{
    // A cell covered by a span was generated for its height but puts nothing on the page.
    if (FColSpan != 0 && FRowSpan != 0)
        inherited::Print(aPage);
}

void TppTableCell::GetCacheables(const TppAddCacheableProc& aProc)
{
    // Offers the components and not the cell itself, which the row has offered before calling
    // this.
    for (int32_t i = 0; i < GetObjectCount(); ++i)
        if (TppComponent* child = GetObject(i))
            aProc(child);
}

void TppTableCell::ResetObjectGeneration()
{
    // Makes the cell and its components ready to generate from their beginning. A row going on
    // over a page break must not come through here, or it would print its content twice.
    SetDrawComponent(GetVisible());
    SetGenerationComplete(false);
    for (int32_t i = 0; i < GetObjectCount(); ++i)
        if (TppComponent* child = GetObject(i)) {
            child->SetDrawComponent(child->GetVisible());
            child->SetGenerationComplete(false);
        }
}

// ---------------------------------------------------------------------------
// TppTableRow

VELMIRA_CLASS_INFO(TppTableRow, table)
{
    using T = TppTableRow;
    // Not stored: the attributes are a view of the cells, which carry the values themselves.
    table.Property("CellAttributes", &T::GetCellAttributes, &T::SetCellAttributes).Stored(false);
    table.Property("Height", &T::GetHeight, &T::SetHeight);
    table.Property("KeepTogether", &T::GetKeepTogether, &T::SetKeepTogether).Default(true);
    table.Property("RowIndex", &T::GetRowIndex, &T::SetRowIndex).Stored(false);
    table.Property("RowType", &T::GetRowType, &T::SetRowType).Default(rtDetail);
    table.Property("Stretch", &T::GetStretch, &T::SetStretch).Default(false);
    table.Property("Visible", &T::GetVisible, &T::SetVisible).Default(true);
}

TppTableRow::TppTableRow(TComponent* aOwner)
    : TppStretchableContainer(aOwner), FCellAttributes(NewAttributes([this](TObject* s) { ehCellAttributes_Change(s); }, true))
{
    // The row draws nothing itself; its Print goes through to the cells.
    SetDrawCommandClass(nullptr);
    SetKeepTogether(true);
}

TppTableRow::~TppTableRow() = default;

TppTableGrid* TppTableRow::GetGrid() const
{
    return GridOfParent(this);
}

TppTableCell* TppTableRow::GetCells(int32_t aIndex) const
{
    // Null when the child at that place is not a cell; callers test for it.
    return dynamic_cast<TppTableCell*>(GetChildForIndex(aIndex));
}

int32_t TppTableRow::GetRowIndex() const
{
    TppTableGrid* grid = GetGrid();
    // The row's place among the grid's children, or -1 outside a grid.
    return grid ? grid->GetRows()->IndexOf(this) : -1;
}

void TppTableRow::SetRowIndex(int32_t aValue)
{
    // Setting the index moves the row. Move ignores an index out of range, so such a value leaves
    // the order as it was.
    if (TppTableGrid* grid = GetGrid())
        grid->GetRows()->Move(GetRowIndex(), aValue);
}

void TppTableRow::SetRowType(TppTableRowType aValue)
{
    BeforePropertyChange(QStringLiteral("RowType"));
    FRowType = aValue;
    if (!ReadingOrLoading()) {
        // Footers have a fixed height, because the grid sets their room aside before it runs the
        // detail rows.
        if (aValue == rtFooter)
            SetStretch(false);
        // A table with header or footer rows has to be able to run over pages, so the grid is made
        // to stretch.
        if (TppTableGrid* grid = GetGrid(); grid && aValue != rtDetail)
            grid->SetStretch(true);
    }
    PropertyChange();
    Reset();
}

void TppTableRow::SetStretch(bool aValue)
{
    // Refuses stretching for a footer, whose height is reserved in advance; a growing one would
    // outrun that room.
    if (aValue && FRowType == rtFooter)
        aValue = false;
    inherited::SetStretch(aValue);
    if (!aValue || ReadingOrLoading())
        return;
    // Carries the row's stretching up to the grid. Nothing travels up when it is switched off.
    if (TppTableGrid* grid = GetGrid(); grid && !grid->GetStretch())
        grid->SetStretch(true);
}

TppTableCellAttributes* TppTableRow::GetCellAttributes()
{
    // The first cell speaks for the whole row; the others may differ.
    return ReadAttributes(FCellAttributes.get(), this, GetGrid(), GetCellCount() > 0 ? GetCells(0) : nullptr);
}

void TppTableRow::SetCellAttributes(TppTableCellAttributes* aValue)
{
    FCellAttributes->Assign(aValue);
    ehCellAttributes_Change(FCellAttributes.get());
}

void TppTableRow::ehCellAttributes_Change(TObject*)
{
    // The row's own cells receive the property that has changed; covered cells are included.
    std::vector<TppTableCell*> cells;
    for (int32_t i = 0; i < GetCellCount(); ++i)
        cells.push_back(GetCells(i));
    FanOutAttribute(*FCellAttributes, cells);
}

int32_t TppTableRow::GetmmLeft() const
{
    // Left and width are the grid's, as a row runs over its whole width; the inherited values
    // serve a row without a grid.
    TppTableGrid* grid = GetGrid();
    return grid ? grid->GetmmLeft() : inherited::GetmmLeft();
}

int32_t TppTableRow::GetmmWidth() const
{
    TppTableGrid* grid = GetGrid();
    return grid ? grid->GetmmWidth() : inherited::GetmmWidth();
}

int32_t TppTableRow::GetmmTop() const
{
    TppTableGrid* grid = GetGrid();
    if (!grid)
        return 0;
    const int32_t index = GetRowIndex();
    // A row starts where the one before it ends, back to the top of the grid. With the grid at
    // 5000 and heights of 6000 and 4000 the third row starts at 15000. A changed height moves the
    // rows below without touching them.
    return index <= 0 ? grid->GetmmTop() : grid->GetRows()->GetItems(index - 1)->GetmmBottom();
}

int32_t TppTableRow::GetSpBottom() const
{
    // Cut to whole pixels, not rounded.
    return static_cast<int32_t>(ppFromMMThousandths(GetmmBottom(), utScreenPixels, pprtVertical));
}

void TppTableRow::SetmmHeight(int32_t aValue)
{
    inherited::SetmmHeight(aValue);
    // The grid's height is the sum of its rows, so it has to follow. While the grid itself is
    // spreading a new height, AdjustBounds returns at once.
    if (TppTableGrid* grid = GetGrid())
        grid->AdjustBounds();
}

TppDesignStates TppTableRow::GetDesignState() const
{
    TppTableGrid* grid = GetGrid();
    return grid ? inherited::GetDesignState() + grid->GetDesignState() : inherited::GetDesignState();
}

void TppTableRow::SetDesignLayer(TppCommunicator* aValue)
{
    // Inside a grid a row takes no layer but the grid's own; others are ignored.
    TppTableGrid* grid = GetGrid();
    if (!grid || aValue == grid->GetOwnDesignLayer())
        inherited::SetDesignLayer(aValue);
}

void TppTableRow::SetParentComponent(TComponent* aValue)
{
    // A parent that is not a grid is ignored.
    if (auto* grid = dynamic_cast<TppTableGrid*>(aValue))
        SetParent(grid);
}

bool TppTableRow::IsValidChildType(TppComponent* aComponent)
{
    return dynamic_cast<TppTableCell*>(aComponent) != nullptr;
}

void TppTableRow::AddChild(TppRelative* aChild)
{
    inherited::AddChild(aChild);
    // Silent while reading, when the designer is not to be told of single cells.
    if (!ReadingOrLoading())
        SendChildMessage(this, ppDesignMessageObjectAdd, aChild);
}

void TppTableRow::MoveChild(int32_t aCurIndex, int32_t aNewIndex)
{
    // Moves one cell within this row. For a whole column TppTableColumns::Move has to be used,
    // which does the same in the other rows.
    inherited::MoveChild(aCurIndex, aNewIndex);
    SendChildMessage(this, ppDesignMessageOrder, nullptr);
}

void TppTableRow::ParentBoundsChange()
{
    // The row derives its place and passes the news on to the cells, which align their components
    // again.
    for (int32_t i = 0; i < GetCellCount(); ++i)
        if (TppTableCell* cell = GetCells(i))
            cell->ParentBoundsChange();
}

// ---- Generation

void TppTableRow::Init()
{
    // Brings the row back to the state before its first page.
    inherited::Init();
    FCellIndex = 0;
    FContinues = false;
}

int32_t TppTableRow::CalcCurrentPosition()
{
    TppTableGrid* grid = GetGrid();
    if (!grid)
        return inherited::CalcCurrentPosition();
    // A row kept together starts afresh on the new page and so does not continue, though it comes
    // after a break. The cells read this for their top padding.
    FContinues = GetOverFlow() && !GetKeptTogether();
    // The grid's position is the bottom of the last row that took space, moved on by GenerateRow.
    SetCurrentPosition(grid->GetCurrentPosition());
    SetPageBottom(grid->GetPageBottom() - GetmmBottomOffset());
    return grid->GetCurrentPosition();
}

// Generates one cell, gathers its flags into the row and raises aTallest to the height it asks
// for. The flags are set here and reset in CalcSpaceUsed, so one unfinished cell is enough to mark
// the row.
void TppTableRow::RunCell(TppTableCell* aCell, int32_t& aTallest)
{
    // The row decides for its cells. The qualified call goes past TppTableCell::SetStretch, which
    // would send the value back up to the row.
    if (aCell->GetStretch() != GetStretch())
        aCell->TppStretchable::SetStretch(GetStretch());
    if (aCell->GetKeepTogether() != GetKeepTogether())
        aCell->SetKeepTogether(GetKeepTogether());
    aCell->BeforePrint();
    aCell->Generate();
    if (aCell->GetOverFlow())
        FRowOverFlow = true;
    if (aCell->GetOutOfSpace())
        SetOutOfSpace(true);
    if (!aCell->GetAllObjectsPrinted())
        SetAllObjectsPrinted(false);
    // Three cases: a plain cell counts with the space it used, a cell starting a row span with the
    // row's designed height, and a covered one depends on where in the span it lies.
    int32_t height = aCell->GetSpaceUsed();
    if (aCell->GetRowSpan() > 1) {
        // The row's end cuts the cell's space to the row: its content's
        // own end is kept for the span's last row.
        aCell->SetContentBottom(aCell->GetPrintPosRect().Top + aCell->GetSpaceUsed());
        height = GetmmHeight();
    } else if (aCell->GetRowSpan() == 0) {
        // The last row of a span takes what is left of the content. An owner at 10000 that used
        // 15000 ends at 25000; if the covered row starts at 16000 it must be 9000 high. Rows in
        // between count with their designed height.
        TppTableCell* owner = aCell->GetSpanOwner();
        // An owner in row 0 with span 3 ends in row 2.
        const bool lastOfSpan = owner->GetRowIndex() + owner->GetRowSpan() - 1 == GetRowIndex();
        height = lastOfSpan ? owner->GetContentBottom() - aCell->GetPrintPosRect().Top : GetmmHeight();
    }
    // A rest below zero, when the content ended in an earlier row, loses against the starting
    // value of 0.
    aTallest = std::max(aTallest, height);
}

void TppTableRow::EndCellsAtRowBottom()
{
    // Runs after the row's height is known and stretches the cells' boxes to it, so that borders
    // and backgrounds line up however little a cell holds.
    const TppRect& rowRect = GetPrintPosRect();
    for (int32_t i = 0; i < GetCellCount(); ++i) {
        TppTableCell* cell = GetCells(i);
        if (!cell)
            continue;
        // A cell covered from above stands for the one that spans it, whose box is pulled down to
        // this row's bottom. As this happens row by row, the box has its full height by the time
        // the grid prints.
        TppTableCell* owner = cell;
        while (owner->GetRowSpan() == 0 && owner->GetRowIndex() > 0)
            owner = owner->GetGrid()->GetCells(owner->GetRowIndex() - 1, owner->GetColIndex());
        TppRect rect = owner->GetPrintPosRect();
        // The box starts at the row's top even where the content continues
        // one padding lower, so that its border meets the row above.
        if (owner->GetRow() == this)
            rect.Top = rowRect.Top;
        rect.Bottom = rowRect.Bottom;
        owner->SetPrintPosRect(rect);
        // Also cuts the space of a spanning cell to the rows so far, which is why RunCell put its
        // content bottom aside.
        owner->SetSpaceUsed(rect.Bottom - rect.Top);
        // One flag for the whole row: a cell that has finished goes on to the next page with the
        // others and keeps its box there.
        owner->SetOverFlow(FRowOverFlow);
    }
}

void TppTableRow::CalcSpaceUsed()
{
    // Asked before the cells run, as the flags they set on the row belong to this pass.
    const bool keep = CanKeepTogether();
    TppTableGrid* grid = GetGrid();
    // Assumed until a cell says otherwise in RunCell.
    SetAllObjectsPrinted(true);
    FRowOverFlow = false;
    int32_t tallest = 0;
    for (int32_t i = 0; i < GetCellCount(); ++i) {
        TppTableCell* cell = GetCells(i);
        // Cells of a hidden column take no part, neither in height nor in flags. A cell beyond the
        // last column has no column to ask and counts as visible.
        TppTableColumn* col = grid && i < grid->GetColCount() ? grid->GetCols()->GetItems(i) : nullptr;
        if (cell && (!col || col->GetVisible()))
            RunCell(cell, tallest);
    }
    SetOverFlow(FRowOverFlow);
    // Something is left over although no cell reported an overflow. It is treated as one, so the
    // row comes again on the next page.
    SetPartialGeneration(!(GetAllObjectsPrinted() || GetOverFlow()));
    if (GetPartialGeneration())
        SetOverFlow(true);
    if (keep && (GetOverFlow() || GetOutOfSpace())) {
        // Nothing of the row stays on this page: it starts afresh on the next.
        SetSpaceUsed(0);
        // Marks the row as moved, so that GenerateRow resets it when it comes again.
        SetKeptTogether(true);
        // Out of space without overflow tells the grid to stop here with the row still to come,
        // while nothing of it counts as split.
        SetOutOfSpace(true);
        SetOverFlow(false);
        ResetObjectGeneration();
        FCellIndex = 0;
        SetPartialGeneration(false);
        SetPartialAdjustment(GetmmHeight());
        return;
    }
    // The tallest cell sets the row's height and the position below it. The rectangle must be
    // stored before EndCellsAtRowBottom, which reads it.
    SetSpaceUsed(tallest);
    TppRect rect = GetPrintPosRect();
    rect.Bottom = rect.Top + tallest;
    SetPrintPosRect(rect);
    SetCurrentPosition(rect.Bottom);
    EndCellsAtRowBottom();
    // The row is through, so the next one printed by this object may be kept together again.
    if (GetKeptTogether() && !GetOverFlow())
        SetKeptTogether(false);
}

void TppTableRow::Print(TppPage* aPage)
{
    if (!GetVisible())
        return;
    TppTableGrid* grid = GetGrid();
    // Goes by the same test of visible columns as CalcSpaceUsed, so a cell that was not generated
    // is not printed.
    for (int32_t i = 0; i < GetCellCount(); ++i) {
        TppTableColumn* col = grid && i < grid->GetColCount() ? grid->GetCols()->GetItems(i) : nullptr;
        if (TppTableCell* cell = GetCells(i); cell && (!col || col->GetVisible()))
            cell->Print(aPage);
    }
}

void TppTableRow::GetCacheables(const TppAddCacheableProc& aProc)
{
    // Offers a cell and then its components, the depth that the grid needs to take back a whole
    // row.
    for (int32_t i = 0; i < GetCellCount(); ++i)
        if (TppTableCell* cell = GetCells(i)) {
            aProc(cell);
            cell->GetCacheables(aProc);
        }
}

void TppTableRow::ResetObjectGeneration()
{
    // Starts the row over, down to the components; the cell index and the overflow flag are left
    // to the callers.
    SetDrawComponent(GetVisible());
    SetGenerationComplete(false);
    for (int32_t i = 0; i < GetCellCount(); ++i)
        if (TppTableCell* cell = GetCells(i))
            cell->ResetObjectGeneration();
}

// ---------------------------------------------------------------------------
// TppTableColumn

VELMIRA_CLASS_INFO(TppTableColumn, table)
{
    using T = TppTableColumn;
    table.Property("CellAttributes", &T::GetCellAttributes, &T::SetCellAttributes).Stored(false);
    table.Property("ColIndex", &T::GetColIndex, &T::SetColIndex).Stored(false);
    table.Property("UserName", &T::GetUserName, &T::SetUserName);
    table.Property("Visible", &T::GetVisible, &T::SetVisible).Default(true);
    // Width depends on the report's units; DefineProperties stores the thousandths as mmWidth
    // instead.
    table.Property("Width", &T::GetWidth, &T::SetWidth).Stored(false);
}

TppTableColumn::TppTableColumn(TComponent* aOwner)
    : TppRelative(aOwner), FCellAttributes(NewAttributes([this](TObject* s) { ehCellAttributes_Change(s); }, true))
{
}

TppTableColumn::~TppTableColumn() = default;

TppTableGrid* TppTableColumn::GetGrid() const
{
    return GridOfParent(this);
}

void TppTableColumn::SetParentComponent(TComponent* aValue)
{
    // Taking the grid as parent leads to its AddChild, which puts a column into the column list
    // and not among the rows.
    if (auto* grid = dynamic_cast<TppTableGrid*>(aValue))
        SetParent(grid);
}

int32_t TppTableColumn::GetColIndex() const
{
    TppTableGrid* grid = GetGrid();
    // The place in the grid's column list, or -1 outside a grid.
    return grid ? grid->GetCols()->IndexOf(this) : -1;
}

void TppTableColumn::SetColIndex(int32_t aValue)
{
    // Moves the column together with its cells in the rows; an index out of range changes nothing.
    if (TppTableGrid* grid = GetGrid())
        grid->GetCols()->Move(GetColIndex(), aValue);
}

int32_t TppTableColumn::GetCellCount() const
{
    TppTableGrid* grid = GetGrid();
    // A column holds no cells itself: it has one in each row, at its own index.
    return grid ? grid->GetRowCount() : 0;
}

TppTableCell* TppTableColumn::GetCells(int32_t aIndex) const
{
    TppTableGrid* grid = GetGrid();
    // Here the index counts rows, and the column's own place picks the cell in that row.
    return grid ? grid->GetCells(aIndex, GetColIndex()) : nullptr;
}

TppTableCellAttributes* TppTableColumn::GetCellAttributes()
{
    // The cell in the first row speaks for the column.
    return ReadAttributes(FCellAttributes.get(), this, GetGrid(), GetCellCount() > 0 ? GetCells(0) : nullptr);
}

void TppTableColumn::SetCellAttributes(TppTableCellAttributes* aValue)
{
    FCellAttributes->Assign(aValue);
    ehCellAttributes_Change(FCellAttributes.get());
}

void TppTableColumn::ehCellAttributes_Change(TObject*)
{
    // Collects the column's cell from each row, from the top down.
    std::vector<TppTableCell*> cells;
    for (int32_t i = 0; i < GetCellCount(); ++i)
        cells.push_back(GetCells(i));
    FanOutAttribute(*FCellAttributes, cells);
}

void TppTableColumn::SetVisible(bool aValue)
{
    // Does not lay out the grid again, as a hidden column keeps its width in the designer.
    FVisible = aValue;
    PropertyChange();
}

int32_t TppTableColumn::GetmmWidth() const
{
    TppTableGrid* grid = GetGrid();
    // A hidden column has no width while printing, so the cells to its right close up. FWidth
    // keeps the real width for the designer and for GetDesignLeft.
    return !FVisible && grid && grid->Printing() ? 0 : FWidth;
}

void TppTableColumn::SetmmWidth(int32_t aValue)
{
    if (aValue < 0)
        return;
    FWidth = aValue;
    TppTableGrid* grid = GetGrid();
    // While the grid is read the number is enough; widths arrive one after the other and the
    // layout would run on half a table.
    if (!grid || ReadingOrLoadingComponent(grid))
        return;
    grid->AdjustBounds();
    // Needed beside AdjustBounds: when the grid is spreading a new width, AdjustBounds returns at
    // once and this loop alone tells the cells.
    for (int32_t i = 0; i < GetCellCount(); ++i)
        if (TppTableCell* cell = GetCells(i))
            cell->ParentBoundsChange();
    PropertyChange();
}

int32_t TppTableColumn::GetmmLeft() const
{
    TppTableGrid* grid = GetGrid();
    if (!grid)
        return 0;
    // The grid's left and the columns before this one. With the grid at 1000 and widths of 20000
    // and 30000 the third column starts at 51000; a hidden one adds nothing while printing.
    int32_t left = grid->GetmmLeft();
    const int32_t index = GetColIndex();
    for (int32_t i = 0; i < index; ++i)
        left += grid->GetCols()->GetItems(i)->GetmmWidth();
    return left;
}

int32_t TppTableColumn::GetDesignLeft() const
{
    TppTableGrid* grid = GetGrid();
    if (!grid)
        return 0;
    // The same sum over design widths, in which hidden columns count in full. The difference from
    // GetmmLeft is the shift a cell applies to its components.
    int32_t left = grid->GetmmLeft();
    const int32_t index = GetColIndex();
    for (int32_t i = 0; i < index; ++i)
        left += grid->GetCols()->GetItems(i)->GetDesignWidth();
    return left;
}

float TppTableColumn::GetWidth() const
{
    TppTableGrid* grid = GetGrid();
    // Without a grid there are no units to convert to, and the thousandths come back as they are.
    return grid ? grid->FromMMThousandths(GetmmWidth(), grid->GetUnits(), pprtHorizontal) : float(GetmmWidth());
}

void TppTableColumn::SetWidth(float aValue)
{
    TppTableGrid* grid = GetGrid();
    SetmmWidth(grid ? grid->ToMMThousandths(aValue, grid->GetUnits(), pprtHorizontal) : int32_t(aValue));
}

float TppTableColumn::GetLeft() const
{
    TppTableGrid* grid = GetGrid();
    return grid ? grid->FromMMThousandths(GetmmLeft(), grid->GetUnits(), pprtHorizontal) : 0;
}

float TppTableColumn::GetRight() const
{
    TppTableGrid* grid = GetGrid();
    return grid ? grid->FromMMThousandths(GetmmRight(), grid->GetUnits(), pprtHorizontal) : 0;
}

int32_t TppTableColumn::GetspLeft() const
{
    // Cut to whole pixels. Hit testing compares mouse positions with these edges.
    return static_cast<int32_t>(ppFromMMThousandths(GetmmLeft(), utScreenPixels, pprtHorizontal));
}

int32_t TppTableColumn::GetspRight() const
{
    return static_cast<int32_t>(ppFromMMThousandths(GetmmRight(), utScreenPixels, pprtHorizontal));
}

int32_t TppTableColumn::GetspWidth() const
{
    return static_cast<int32_t>(ppFromMMThousandths(GetmmWidth(), utScreenPixels, pprtHorizontal));
}

void TppTableColumn::SetspWidth(int32_t aValue)
{
    // Negative widths are ignored, as in SetmmWidth.
    if (aValue >= 0)
        SetmmWidth(ppToMMThousandths(aValue, utScreenPixels, pprtHorizontal));
}

void TppTableColumn::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    auto* ancestor = dynamic_cast<TppTableColumn*>(aFiler->GetAncestor());
    // Reads into the field, which avoids a layout in the middle of loading, and lifts a negative
    // width to 0. Written when there is no ancestor or its width differs.
    aFiler->DefineProperty(
        QStringLiteral("mmWidth"), [this](TReader* r) { FWidth = std::max(ppReadRoundedInteger(r), 0); },
        [this](TWriter* w) { w->WriteInteger(FWidth); }, !ancestor || ancestor->FWidth != FWidth);
}

// ---------------------------------------------------------------------------
// TppTableRows

VELMIRA_CLASS_INFO(TppTableRows, table) {}

int32_t TppTableRows::GetCount() const
{
    // The rows are the grid's ordinary children; this object keeps no list and answers from the
    // grid.
    return FGrid ? FGrid->GetChildCount() : 0;
}

TppTableRow* TppTableRows::GetItems(int32_t aIndex) const
{
    return dynamic_cast<TppTableRow*>(FGrid->GetChildForIndex(aIndex));
}

int32_t TppTableRows::IndexOf(const TppTableRow* aRow) const
{
    // Asks TppRelative directly, since the grid's own IndexOfChild has columns to tell apart as
    // well.
    return FGrid ? FGrid->TppRelative::IndexOfChild(aRow) : -1;
}

TppTableRow* TppTableRows::Add()
{
    auto* row = static_cast<TppTableRow*>(CreateNamedComponent(FGrid, TppTableRow::ClassInfo()));
    // While this state is set, reading the row's cell attributes does not copy from a sample cell.
    row->DSInclude(TppDesignStates{pppcCreating});
    // The grid runs AdjustBounds on this, but finds fewer cells than columns in the last row and
    // leaves its size alone until the row is filled.
    row->SetParent(FGrid);
    // One cell for each column. Indexing across the table rests on this, and Loaded refuses a
    // definition that breaks it.
    for (int32_t i = 0; i < FGrid->GetColCount(); ++i) {
        auto* cell = static_cast<TppTableCell*>(CreateNamedComponent(FGrid, TppTableCell::ClassInfo()));
        cell->SetParent(row);
    }
    // Comes after the cells, so that the AdjustBounds it starts finds a complete row and takes in
    // the new height.
    row->SetmmHeight(FGrid->GetmmDefaultRowHeight());
    row->DSExclude(TppDesignStates{pppcCreating});
    return row;
}

TppTableRow* TppTableRows::Insert(int32_t aIndex)
{
    // Added at the end and then moved. An index out of range is ignored by Move, and the row stays
    // last.
    TppTableRow* row = Add();
    Move(GetCount() - 1, aIndex);
    return row;
}

void TppTableRows::Move(int32_t aCurIndex, int32_t aNewIndex)
{
    if (aCurIndex < 0 || aCurIndex >= GetCount() || aNewIndex < 0 || aNewIndex >= GetCount())
        return;
    // The cells go with their row. Tops are derived from the order, so a new layout is all that
    // follows.
    FGrid->MoveChild(aCurIndex, aNewIndex);
    FGrid->AdjustBounds();
}

void TppTableRows::Remove(int32_t aRowIndex)
{
    if (aRowIndex < 0 || aRowIndex >= GetCount())
        ppListIndexError(aRowIndex);
    // Deleting the row takes it out of the grid, and the layout then closes the gap.
    delete GetItems(aRowIndex);
    FGrid->AdjustBounds();
}

int32_t TppTableRows::GetHeaderCount() const
{
    int32_t count = 0;
    // Counts the unbroken run at the top: header, detail, header gives 1, and the later one is
    // handled as a detail row.
    while (count < GetCount() && GetItems(count)->GetRowType() == rtHeader)
        ++count;
    return count;
}

int32_t TppTableRows::GetFooterCount() const
{
    int32_t count = 0;
    // The unbroken run at the bottom: detail, footer, footer gives 2. The bound keeps the count
    // clear of the header rows.
    while (count < GetCount() - GetHeaderCount() && GetItems(GetCount() - 1 - count)->GetRowType() == rtFooter)
        ++count;
    return count;
}

namespace {

int32_t VisibleHeight(const TppTableRows& aRows, int32_t aFrom, int32_t aTo)
{
    // Adds designed heights from aFrom up to but not including aTo; hidden rows add nothing, as
    // they take no room on the page.
    int32_t height = 0;
    for (int32_t i = aFrom; i < aTo; ++i)
        if (TppTableRow* row = aRows.GetItems(i); row->GetVisible())
            height += row->GetmmHeight();
    return height;
}

} // namespace

int32_t TppTableRows::GetHeaderHeight() const
{
    return VisibleHeight(*this, 0, GetHeaderCount());
}

int32_t TppTableRows::GetFooterHeight() const
{
    // This is the room the grid holds back at the page bottom while its detail rows run.
    return VisibleHeight(*this, GetFooterIndexFirst(), GetCount());
}

// ---------------------------------------------------------------------------
// TppTableColumns

VELMIRA_CLASS_INFO(TppTableColumns, table) {}

std::unique_ptr<TppTableColumns> TppTableColumns::CreateForGrid(TppTableGrid* aTableGrid)
{
    return std::make_unique<TppTableColumns>(aTableGrid);
}

int32_t TppTableColumns::IndexOf(const TppTableColumn* aColumn) const
{
    // The list holds plain pointers, so the const is taken off for the search; the column is not
    // changed.
    return FItems.IndexOf(const_cast<TppTableColumn*>(aColumn));
}

// Takes the column out of the list without deleting it and returns its former index, or -1 if it
// was not there.
int32_t TppTableColumns::Extract(TppTableColumn* aColumn)
{
    const int32_t index = IndexOf(aColumn);
    if (index >= 0)
        FItems.Extract(index);
    return index;
}

TppTableColumn* TppTableColumns::Add()
{
    auto* column = static_cast<TppTableColumn*>(CreateNamedComponent(FGrid, TppTableColumn::ClassInfo()));
    column->DSInclude(TppDesignStates{pppcCreating});
    // This puts the column at the end of the list. From here until the loop below is done the rows
    // are one cell short, and AdjustBounds holds still.
    column->SetParent(FGrid);
    // Appends a cell to each row, which lands at the index of the new column, the last.
    for (int32_t i = 0; i < FGrid->GetRowCount(); ++i) {
        auto* cell = static_cast<TppTableCell*>(CreateNamedComponent(FGrid, TppTableCell::ClassInfo()));
        cell->DSInclude(TppDesignStates{pppcCreating});
        cell->SetParent(FGrid->GetRows()->GetItems(i));
        cell->DSExclude(TppDesignStates{pppcCreating});
    }
    column->SetmmWidth(FGrid->GetmmDefaultColWidth());
    column->DSExclude(TppDesignStates{pppcCreating});
    // A wider table may no longer fit on the paper; between BeginUpdate and EndUpdate this waits.
    FitToPrintableWidth();
    return column;
}

TppTableColumn* TppTableColumns::Insert(int32_t aIndex)
{
    TppTableColumn* column = Add();
    // The cells were appended last like the column, and Move carries them along to the wanted
    // place.
    Move(GetCount() - 1, aIndex);
    SendChildMessage(FGrid, ppDesignMessageOrder, nullptr);
    FitToPrintableWidth();
    return column;
}

void TppTableColumns::Move(int32_t aCurIndex, int32_t aNewIndex)
{
    if (aCurIndex < 0 || aCurIndex >= GetCount() || aNewIndex < 0 || aNewIndex >= GetCount())
        return;
    // List and rows take the same move, so the cell at an index goes on belonging to the column at
    // that index.
    FItems.Move(aCurIndex, aNewIndex);
    for (int32_t i = 0; i < FGrid->GetRowCount(); ++i)
        FGrid->GetRows()->GetItems(i)->MoveChild(aCurIndex, aNewIndex);
    FitToPrintableWidth();
}

void TppTableColumns::Remove(int32_t aIndex)
{
    if (aIndex < 0 || aIndex >= GetCount())
        ppListIndexError(aIndex);
    TppTableColumn* column = FItems.GetItem(aIndex);
    // A grid on its way out deletes its cells through its rows, and there is no width left to fit.
    const bool gridGoing = FGrid->Destroying();
    // Cells go before the column, while its index still points at them. A row too short to have
    // one is passed over.
    if (!gridGoing)
        for (int32_t i = 0; i < FGrid->GetRowCount(); ++i)
            if (TppTableRow* row = FGrid->GetRows()->GetItems(i); aIndex < row->GetCellCount())
                delete row->GetCells(aIndex);
    Extract(column);
    // A column already being destroyed must not be deleted a second time.
    if (!IsDestroying(column))
        delete column;
    if (!gridGoing)
        FitToPrintableWidth();
}

void TppTableColumns::EndUpdate()
{
    // A call too many is ignored, so the counter cannot go below zero and hold fitting back or let
    // it through at the wrong time.
    if (FUpdateCounter <= 0)
        return;
    --FUpdateCounter;
    if (FUpdateCounter == 0)
        FitToPrintableWidth();
}

void TppTableColumns::FitToPrintableWidth()
{
    // Held back during a series of changes; the last EndUpdate calls this again.
    if (FUpdateCounter > 0)
        return;
    // Brings the grid's width up to date with its columns before it is measured against the paper.
    FGrid->AdjustBounds();
    TppCustomReport* report = FGrid->GetReport();
    if (!report)
        return;
    const int32_t printable = report->GetPrintableWidth();
    // With the grid at 10000 and 200000 wide on 190000 of printable width, it is set to 180000.
    // The new width is then spread over the columns by UpdateChildBounds.
    if (printable > 0 && FGrid->GetmmLeft() + FGrid->GetmmWidth() > printable)
        FGrid->SetmmWidth(printable - FGrid->GetmmLeft());
}

// ---------------------------------------------------------------------------
// TppTableGrid

VELMIRA_CLASS_INFO(TppTableGrid, table)
{
    using T = TppTableGrid;
    table.Property("Anchors", &T::GetAnchors, &T::SetAnchors).Default(TppAnchors{atLeft, atTop});
    table.Property("BottomOffset", &T::GetBottomOffset, &T::SetBottomOffset).Stored(false);
    table.Property("CellAttributes", &T::GetCellAttributes, &T::SetCellAttributes).Stored(false);
    // The counts are not stored: rows and columns are written as objects of their own and bring
    // the counts with them.
    table.Property("ColCount", &T::GetColCount, &T::SetColCount).Stored(false);
    table.Property("DefaultColWidth", &T::GetDefaultColWidth, &T::SetDefaultColWidth).Stored(false);
    table.Property("DefaultRowHeight", &T::GetDefaultRowHeight, &T::SetDefaultRowHeight).Stored(false);
    table.Property("Height", &T::GetHeight, &T::SetHeight).Stored(false);
    table.Property("KeepTogether", &T::GetKeepTogether, &T::SetKeepTogether).Default(false);
    table.Property("Left", &T::GetLeft, &T::SetLeft).Stored(false);
    table.Property("MasterGrid", &T::GetMasterGrid, &T::SetMasterGrid);
    table.Property("OverFlowOffset", &T::GetOverFlowOffset, &T::SetOverFlowOffset).Stored(false);
    table.Property("ParentHeight", &T::GetParentHeight, &T::SetParentHeight).Default(false);
    table.Property("ParentWidth", &T::GetParentWidth, &T::SetParentWidth).Default(false);
    table.Property("ReprintOnOverFlow", &T::GetReprintOnOverFlow, &T::SetReprintOnOverFlow).Default(false);
    table.Property("RowCount", &T::GetRowCount, &T::SetRowCount).Stored(false);
    table.Property("ShiftRelativeTo", &T::GetShiftRelativeTo, &T::SetShiftRelativeTo);
    table.Property("Stretch", &T::GetStretch, &T::SetStretch).Default(false);
    table.Property("Top", &T::GetTop, &T::SetTop).Stored(false);
    table.Property("UserName", &T::GetUserName, &T::SetUserName);
    table.Property("Visible", &T::GetVisible, &T::SetVisible).Default(true);
    table.Property("Width", &T::GetWidth, &T::SetWidth).Stored(false);
}

// The cell attributes start inactive and begin to report once they have been filled from the first
// cell.
TppTableGrid::TppTableGrid(TComponent* aOwner)
    : TppStretchableContainer(aOwner),
      FCellAttributes(NewAttributes([this](TObject* s) { ehCellAttributes_Change(s); }, false)),
      FCols(TppTableColumns::CreateForGrid(this)), FRows(std::make_unique<TppTableRows>(this))
{
    SetDrawCommandClass(nullptr);
    // Must hold the grid's own record field, a four-byte integer at offset 20; see
    // WriteRecordFields.
    SetCacheRecordSize(24);
}

TppTableGrid::~TppTableGrid() = default;

void TppTableGrid::BeforeDestruction()
{
    // Leaves the band's listeners first, so no event reaches a grid being taken apart.
    if (TppBand* band = GetBand())
        band->RemoveEventNotify(this);
    if (!Destroying()) {
        // Rows and columns go while the grid is still whole, because their removal calls back into
        // RemoveChild.
        FreeChildren();
        // Deleting a column takes it out of the list, which is what ends this loop.
        while (FCols->GetCount() > 0)
            delete FCols->GetItems(FCols->GetCount() - 1);
    }
    inherited::BeforeDestruction();
}

TppTableCell* TppTableGrid::GetCells(int32_t aRow, int32_t aCol) const
{
    TppTableRow* row = FRows->GetItems(aRow);
    // The column index is not checked here; TppTableCell::CellAt does that for neighbours.
    return row ? row->GetCells(aCol) : nullptr;
}

void TppTableGrid::SetRowCount(int32_t aValue)
{
    // Ignored while reading, when rows arrive as objects. A count of 0 or less is ignored too, so
    // this setter leaves at least one row.
    if (ReadingOrLoading() || aValue <= 0)
        return;
    BeforePropertyChange(QStringLiteral("RowCount"));
    while (GetRowCount() < aValue)
        FRows->Add();
    // Surplus rows go from the end, with their cells.
    while (GetRowCount() > aValue)
        FRows->Remove(GetRowCount() - 1);
    PropertyChange();
}

void TppTableGrid::SetColCount(int32_t aValue)
{
    if (ReadingOrLoading() || aValue <= 0)
        return;
    // Holds fitting back until the last column is there; otherwise the table would be squeezed to
    // the paper after each one.
    FCols->BeginUpdate();
    try {
        while (GetColCount() < aValue)
            FCols->Add();
    } catch (...) {
        // Takes the counter back before passing the error on, as a counter left standing would
        // switch fitting off for good.
        FCols->EndUpdate();
        throw;
    }
    FCols->EndUpdate();
    // Removing runs outside the update, so the width is fitted after each column.
    while (GetColCount() > aValue)
        FCols->Remove(GetColCount() - 1);
    PropertyChange();
}

float TppTableGrid::GetDefaultColWidth() const
{
    return FromMMThousandths(FDefaultColWidth, GetUnits(), pprtHorizontal);
}

void TppTableGrid::SetDefaultColWidth(float aValue)
{
    // Applies to columns added from now on; existing ones keep their widths. The default row
    // height works the same way.
    FDefaultColWidth = ToMMThousandths(aValue, GetUnits(), pprtHorizontal);
}

float TppTableGrid::GetDefaultRowHeight() const
{
    return FromMMThousandths(FDefaultRowHeight, GetUnits(), pprtVertical);
}

void TppTableGrid::SetDefaultRowHeight(float aValue)
{
    FDefaultRowHeight = ToMMThousandths(aValue, GetUnits(), pprtVertical);
}

void TppTableGrid::AfterDesignerCreate()
{
    // Columns first, so the row is created with three cells at once.
    SetColCount(3);
    SetRowCount(1);
}

TppTableCellAttributes* TppTableGrid::GetCellAttributes()
{
    // The top left cell is the sample for the whole table, and filling the attributes from it is
    // what makes them report later changes.
    ReadAttributes(FCellAttributes.get(), this, this, GetRowCount() > 0 && GetColCount() > 0 ? GetCells(0, 0) : nullptr);
    return FCellAttributes.get();
}

void TppTableGrid::SetCellAttributes(TppTableCellAttributes* aValue)
{
    FCellAttributes->Assign(aValue);
    ehCellAttributes_Change(FCellAttributes.get());
}

void TppTableGrid::ehCellAttributes_Change(TObject*)
{
    std::vector<TppTableCell*> cells;
    // Goes by the cells a row really has, so a row still being built does no harm.
    for (int32_t r = 0; r < GetRowCount(); ++r)
        for (int32_t c = 0; c < FRows->GetItems(r)->GetCellCount(); ++c)
            cells.push_back(GetCells(r, c));
    FanOutAttribute(*FCellAttributes, cells);
}

// ---- Master grid

bool TppTableGrid::FollowsGrid(const TppTableGrid* aGrid) const
{
    // Walks from aGrid up through its masters and looks for this grid. If B follows A and A is to
    // follow B, the walk meets A and the link is refused. A grid following itself is found at the
    // first step.
    for (const TppTableGrid* master = aGrid; master; master = master->FMasterGrid)
        if (master == this)
            return true;
    return false;
}

void TppTableGrid::SetMasterGrid(TppTableGrid* aValue)
{
    // A grid that follows this one (directly or through others) would close
    // a loop of grids each resizing the next.
    if (aValue == FMasterGrid || (aValue && FollowsGrid(aValue)))
        return;
    // A copy of the set, changed step by step and stored again after each change.
    TppEvents events = GetEventNotifies();
    if (FMasterGrid) {
        // Both links to the old master are cut, so neither its bounds nor its removal concerns
        // this grid any more.
        FMasterGrid->RemoveEventNotify(this);
        FMasterGrid->RemoveNotify(this);
        events.Exclude(static_cast<uint8_t>(ppevTableGridBoundsChange));
        SetEventNotifies(events);
    }
    BeforePropertyChange(QStringLiteral("MasterGrid"));
    FMasterGrid = aValue;
    PropertyChange();
    if (!FMasterGrid)
        return;
    events.Include(static_cast<uint8_t>(ppevTableGridBoundsChange));
    // Two links with different tasks: the notify reports the master's removal, so the pointer can
    // be cleared, and the event reports its new bounds.
    SetEventNotifies(events);
    FMasterGrid->AddNotify(this);
    FMasterGrid->AddEventNotify(this);
    // While reading, the link alone is made, with no copying from a master that may itself be
    // incomplete.
    if (!ReadingOrLoading())
        SyncWithMasterGrid();
}

void TppTableGrid::SyncWithMasterGrid()
{
    // Without columns the master has no widths to give, and a column count of 0 would be refused
    // anyway.
    if (!FMasterGrid || FMasterGrid->GetColCount() == 0)
        return;
    // Left and width follow the master; top and height stay this grid's own.
    mmSetBounds(FMasterGrid->GetmmLeft(), GetmmTop(), FMasterGrid->GetmmWidth(), GetmmHeight());
    // The count has to match before the loop, which reads the master's columns by the same index.
    SetColCount(FMasterGrid->GetColCount());
    for (int32_t i = 0; i < GetColCount(); ++i) {
        TppTableColumn* mine = FCols->GetItems(i);
        TppTableColumn* theirs = FMasterGrid->GetCols()->GetItems(i);
        // The design width, not GetmmWidth, which is 0 for a hidden column while printing and
        // would be stored here as the real width.
        mine->SetmmWidth(theirs->GetDesignWidth());
        mine->SetVisible(theirs->GetVisible());
    }
}

void TppTableGrid::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    // The master is being removed, and the pointer must not outlive it.
    if (aOperation == ppopRemove && aCommunicator && aCommunicator == FMasterGrid)
        FMasterGrid = nullptr;
}

void TppTableGrid::EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams)
{
    inherited::EventNotify(aCommunicator, aEventID, aParams);
    // The sender is checked as well as the event. The band's event after its last detail brings
    // the footer rows of a grid in that band.
    if (aEventID == ppevTableGridBoundsChange && aCommunicator == FMasterGrid)
        SyncWithMasterGrid();
    else if (aEventID == ppevAfterGenerateLastDetail && aCommunicator == GetBand())
        GenerateFooterRows();
}

void TppTableGrid::SendBoundsChangeEvent()
{
    // Followers answer with SyncWithMasterGrid, and their own change of bounds goes on to grids
    // that follow them; SetMasterGrid has ruled out a circle.
    SendEventNotify(this, ppevTableGridBoundsChange, nullptr);
}

// ---- Bounds

void TppTableGrid::AdjustBounds()
{
    // FUpdating means the grid is spreading its own new size over rows and columns; measuring them
    // halfway would undo that.
    if (FUpdating || ReadingOrLoading() || Destroying())
        return;
    inherited::AdjustBounds();
    if (GetRowCount() == 0 || GetColCount() == 0)
        return;
    TppTableRow* last = FRows->GetItems(GetRowCount() - 1);
    // A row or column is just being added and its cells are not all there. The layout runs again
    // when the last step sets the height or width.
    if (last->GetCellCount() < GetColCount())
        return;
    // Stops UpdateChildBounds from answering the new size by spreading it over the columns it was
    // measured from.
    FAdjustBounds = true;
    // From the left of the grid to the right of the last column: at 1000 with two columns of 20000
    // the right is 41000 and the width 40000.
    const int32_t width = FCols->GetItems(GetColCount() - 1)->GetmmRight() - GetmmLeft();
    const int32_t height = last->GetmmBottom() - GetmmTop();
    mmSetBounds(GetmmLeft(), GetmmTop(), width, height);
    FAdjustBounds = false;
    // Rows and cells derive their places and have to be told, even if the outer size has stayed
    // the same.
    for (int32_t i = 0; i < GetRowCount(); ++i)
        FRows->GetItems(i)->ParentBoundsChange();
    SendBoundsChangeEvent();
}

// Shares aDelta evenly among the columns. Taking 9000 from 20000, 20000 and 3000 with a floor of
// 800 asks 3000 of each. The third would fall to 0 and keeps its width, and its 3000 are shared
// again as 1000 each, giving 16000, 16000 and 2000.
void TppTableGrid::SpreadWidth(int32_t aDelta)
{
    const int32_t count = GetColCount();
    const int32_t floor = MinimumColumnWidth();
    // Whole division: a rest smaller than the number of columns is dropped, so the columns may
    // differ from the asked width by that much.
    int32_t n = aDelta / count;
    // Five rounds at most. If the columns are all at the floor the share does not shrink, and the
    // limit ends the loop.
    for (int32_t pass = 0; pass < 5 && n != 0; ++pass) {
        int32_t remainder = 0;
        for (int32_t i = 0; i < count; ++i) {
            TppTableColumn* column = FCols->GetItems(i);
            // Widening is free of the floor. The test uses the design width, so hidden columns
            // take their share too.
            if (n > 0 || column->GetDesignWidth() + n >= floor)
                column->SetmmWidth(column->GetDesignWidth() + n);
            else
                remainder += n;
        }
        n = remainder / count;
    }
}

void TppTableGrid::SpreadHeight(int32_t aDelta)
{
    // An even share with the rest dropped: 10000 over 3 rows adds 3333 to each. Called with
    // FUpdating set, so the height setters do not start a layout.
    const int32_t n = aDelta / GetRowCount();
    for (int32_t i = 0; i < GetRowCount(); ++i) {
        TppTableRow* row = FRows->GetItems(i);
        row->SetmmHeight(row->GetmmHeight() + n);
    }
}

void TppTableGrid::UpdateChildBounds()
{
    // Nothing to spread over, or the new size comes from AdjustBounds and already matches the
    // columns.
    if (GetRowCount() == 0 || GetColCount() == 0 || FAdjustBounds || Destroying())
        return;
    // Sizes read from a definition fit together as stored; a pasted grid is spread although it is
    // being read.
    if (ReadingOrLoading() && !GetDesignState().Contains(pppcPasting))
        return;
    inherited::UpdateChildBounds();
    // Holds AdjustBounds back while rows and columns are set. On leaving it clears the flag first
    // and then sends a single bounds event in place of one for each column and row.
    struct TUpdating {
        TppTableGrid& Grid;
        explicit TUpdating(TppTableGrid& aGrid) : Grid(aGrid) { Grid.FUpdating = true; }
        ~TUpdating()
        {
            Grid.FUpdating = false;
            Grid.SendBoundsChangeEvent();
        }
    } updating(*this);
    const TppSizeRect& previous = GetPrevRect();
    const TppTableRow* last = FRows->GetItems(GetRowCount() - 1);
    const int32_t columnsWidth = FCols->GetItems(GetColCount() - 1)->GetmmRight() - GetmmLeft();
    // Spreads a real change that the columns do not match yet. From 60000 to 66000 with three
    // columns each one gets 2000 more.
    if (GetmmWidth() != previous.Width && GetmmWidth() != columnsWidth)
        SpreadWidth(GetmmWidth() - previous.Width);
    // The height is handled like the width, measured against the bottom of the last row.
    const int32_t rowsHeight = last->GetmmBottom() - GetmmTop();
    if (GetmmHeight() != previous.Height && GetmmHeight() != rowsHeight)
        SpreadHeight(GetmmHeight() - previous.Height);
}

// ---- Children

int32_t TppTableGrid::GetAllChildCount() const
{
    // Columns are kept outside the ordinary child list, so the two have to be counted together
    // here.
    return GetColCount() + GetRowCount();
}

TppRelative* TppTableGrid::GetAllChildForIndex(int32_t aIndex) const
{
    // Columns come first: with 3 columns and 2 rows the indexes 0 to 2 are columns, and 3 and 4
    // are rows 0 and 1.
    return aIndex < GetColCount() ? static_cast<TppRelative*>(FCols->GetItems(aIndex))
                                  : GetChildForIndex(aIndex - GetColCount());
}

void TppTableGrid::GetOtherChildren(const TppGetChildProc& aProc, TComponent* aRoot)
{
    inherited::GetOtherChildren(aProc, aRoot);
    // The ordinary child list holds no columns, so they are handed over here, in their order,
    // which is what gives them their index.
    for (int32_t i = 0; i < GetColCount(); ++i)
        aProc(FCols->GetItems(i));
}

void TppTableGrid::AddChild(TppRelative* aChild)
{
    // Columns go to their own list; everything else goes to the inherited child list, where the
    // rows are counted.
    if (auto* column = dynamic_cast<TppTableColumn*>(aChild))
        FCols->Append(column);
    else
        inherited::AddChild(aChild);
    if (ReadingOrLoading())
        return;
    // During the building of a row or column this finds the cells incomplete and changes nothing.
    AdjustBounds();
    SendChildMessage(this, ppDesignMessageObjectAdd, aChild);
}

int32_t TppTableGrid::IndexOfChild(const TppRelative* aChild) const
{
    // The index counts within the child's own kind, so a column and a row can both have index 0.
    if (auto* column = dynamic_cast<const TppTableColumn*>(aChild))
        return FCols->IndexOf(column);
    return inherited::IndexOfChild(aChild);
}

void TppTableGrid::MoveChild(int32_t aCurIndex, int32_t aNewIndex)
{
    // Moves among the rows; a column is moved through TppTableColumns::Move.
    inherited::MoveChild(aCurIndex, aNewIndex);
    SendChildMessage(this, ppDesignMessageOrder, nullptr);
}

int32_t TppTableGrid::RemoveChild(TppRelative* aChild)
{
    if (auto* column = dynamic_cast<TppTableColumn*>(aChild)) {
        // Takes the column out of the list and no more. The cells below it are removed by
        // TppTableColumns::Remove, which comes before this.
        const int32_t index = FCols->Extract(column);
        if (!Destroying())
            SendChildMessage(this, ppDesignMessageObjectRemove, aChild);
        return index;
    }
    const int32_t index = inherited::RemoveChild(aChild);
    // A child that was not there sends no message, nor does a grid being destroyed.
    if (index >= 0 && !Destroying())
        SendChildMessage(this, ppDesignMessageObjectRemove, aChild);
    return index;
}

bool TppTableGrid::IsValidChildType(TppComponent* aComponent)
{
    // Rows are the one kind of component that goes straight into a grid; others belong in a cell.
    return dynamic_cast<TppTableRow*>(aComponent) != nullptr;
}

void TppTableGrid::SetBackgroundColor(TColor aColor, bool aIsClear)
{
    if (ReadingOrLoading())
        return;
    // The grid draws nothing itself, so its colours are those of its cells.
    for (int32_t r = 0; r < GetRowCount(); ++r)
        for (int32_t c = 0; c < FRows->GetItems(r)->GetCellCount(); ++c)
            GetCells(r, c)->SetBackgroundColor(aColor, aIsClear);
}

void TppTableGrid::SetForegroundColor(TColor aColor, bool aIsClear)
{
    if (ReadingOrLoading())
        return;
    for (int32_t r = 0; r < GetRowCount(); ++r)
        for (int32_t c = 0; c < FRows->GetItems(r)->GetCellCount(); ++c)
            GetCells(r, c)->SetForegroundColor(aColor, aIsClear);
}

void TppTableGrid::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    auto* ancestor = dynamic_cast<TppTableGrid*>(aFiler->GetAncestor());
    // Defines one integer field by name through a pointer to member. Both functions hold the
    // pointer by value, as they may run after this lambda has returned, and a value equal to the
    // ancestor's is not written.
    const auto define = [&](const char* aName, int32_t TppTableGrid::*aField) {
        aFiler->DefineProperty(
            QLatin1String(aName), [this, aField](TReader* r) { this->*aField = ppReadRoundedInteger(r); },
            [this, aField](TWriter* w) { w->WriteInteger(this->*aField); },
            !ancestor || ancestor->*aField != this->*aField);
    };
    define("mmDefaultRowHeight", &TppTableGrid::FDefaultRowHeight);
    define("mmDefaultColWidth", &TppTableGrid::FDefaultColWidth);
}

void TppTableGrid::Loaded()
{
    inherited::Loaded();
    for (int32_t r = 0; r < GetRowCount(); ++r) {
        TppTableRow* row = FRows->GetItems(r);
        // Refuses a table whose rows and columns do not match, since cells are found by column
        // index from here on. The message counts rows from 1.
        if (!row || row->GetCellCount() != GetColCount())
            throw EInvalidTemplateError(
                QStringLiteral("A linha %1 da tabela %2 tem %3 células para %4 colunas.")
                    .arg(r + 1)
                    .arg(GetUserName())
                    .arg(row ? row->GetCellCount() : 0)
                    .arg(GetColCount()));
        // The full table is there now, so spans read earlier can be cut to its edges.
        for (int32_t c = 0; c < row->GetCellCount(); ++c)
            if (TppTableCell* cell = row->GetCells(c))
                cell->ClampSpans();
    }
}

// ---- Hit testing

TppTableColumn* TppTableGrid::GetColatPos(int32_t aX) const
{
    // Both edges are excluded: with columns at 0 to 50 and 50 to 100 the position 50 belongs to
    // neither and gives null.
    for (int32_t i = 0; i < GetColCount(); ++i)
        if (TppTableColumn* column = FCols->GetItems(i); column->GetspLeft() < aX && aX < column->GetspRight())
            return column;
    return nullptr;
}

TppTableRow* TppTableGrid::GetRowAtPos(int32_t aY) const
{
    // Works like the search for a column, with the row's top and bottom left out.
    for (int32_t i = 0; i < GetRowCount(); ++i)
        if (TppTableRow* row = FRows->GetItems(i); row->GetspTop() < aY && aY < row->GetSpBottom())
            return row;
    return nullptr;
}

TppTableCell* TppTableGrid::GetCellAtPos(int32_t aX, int32_t aY) const
{
    TppTableColumn* column = GetColatPos(aX);
    TppTableRow* row = GetRowAtPos(aY);
    if (!column || !row)
        return nullptr;
    TppTableCell* cell = row->GetCells(column->GetColIndex());
    // Inside a span the answer is the cell that spans, so a covered cell cannot be picked.
    return cell ? cell->GetSpanOwner() : nullptr;
}

TppRelative* TppTableGrid::GetObjectAtPos(int32_t aX, int32_t aY)
{
    // Strips of 5 pixels along the top and left edge select whole columns and rows; the rest of
    // the table selects cells.
    const bool topStrip = aY <= GetspTop() + 5;
    const bool leftStrip = aX <= GetspLeft() + 5;
    // The corner stands for the grid itself.
    if (topStrip && leftStrip)
        return nullptr;
    if (topStrip)
        return GetColatPos(aX);
    if (leftStrip)
        return GetRowAtPos(aY);
    return GetCellAtPos(aX, aY);
}

// ---- Generation

void TppTableGrid::SetBand(TppBand* aValue)
{
    // The footer rows of a grid in a detail band listen to the band they
    // are in, no other.
    if (TppBand* band = GetBand(); band && band != aValue)
        band->RemoveEventNotify(this);
    inherited::SetBand(aValue);
}

bool TppTableGrid::InDetailBand() const
{
    // False without a band as well. It decides who prints the footers: the grid itself, or the
    // band's event after its last detail.
    return dynamic_cast<TppDetailBand*>(GetBand()) != nullptr;
}

void TppTableGrid::Init()
{
    // Prepares the grid for a new run: rows back to their start, no printed rows, and no record of
    // an earlier saved state.
    inherited::Init();
    for (int32_t i = 0; i < GetRowCount(); ++i)
        FRows->GetItems(i)->Init();
    FRowIndex = 0;
    FRowIndexPrintStart = 0;
    FRowIndexPrintEnd = GetRowCount() - 1;
    FPrintRows.clear();
    FKeepTogetherCache.reset();
    // A grid with footers listens to its band for the end of the details. Hidden footers count
    // here too; GenerateRow passes over them later.
    if (FRows->GetFooterCount() > 0 && GetBand()) {
        TppEvents events = GetEventNotifies();
        events.Include(static_cast<uint8_t>(ppevAfterGenerateLastDetail));
        SetEventNotifies(events);
        GetBand()->AddEventNotify(this);
    }
}

void TppTableGrid::GetCacheables(const TppAddCacheableProc& aProc)
{
    for (int32_t i = 0; i < GetRowCount(); ++i) {
        TppTableRow* row = FRows->GetItems(i);
        // The order is row, cells, components. The cache built in SaveKeepTogetherState goes by
        // this list.
        aProc(row);
        row->GetCacheables(aProc);
    }
}

void TppTableGrid::SaveKeepTogetherState()
{
    // The list of objects is collected once and kept until Init drops it; record 0 is written anew
    // at each call.
    if (!FKeepTogetherCache) {
        FKeepTogetherCache = std::make_unique<TppCacheManager>(nullptr);
        std::vector<TppCacheable*> objects;
        GetCacheables([&objects](TppCacheable* aCacheable) { objects.push_back(aCacheable); });
        FKeepTogetherCache->ResetCacheWithObjectList(objects);
    }
    FKeepTogetherCache->WriteCache(0);
    TppCustomEngine* engine = EngineOf(this);
    // Remembers how much is on the page, or -1 without one, which tells the restoring side to
    // leave the page alone.
    FPageCommandCount = engine && engine->GetPage() ? engine->GetPage()->GetDrawCommandCount() : -1;
}

void TppTableGrid::RestoreKeepTogetherState()
{
    if (!FKeepTogetherCache)
        return;
    // Brings rows, cells and components back to the state before this attempt.
    FKeepTogetherCache->ReadCache(0);
    TppCustomEngine* engine = EngineOf(this);
    TppPage* page = engine ? engine->GetPage() : nullptr;
    // Takes away what was added to the page since the saving, last first: with 12 commands then
    // and 15 now it deletes 3. Deleting a command takes it off the page, which ends the loop.
    while (page && FPageCommandCount >= 0 && page->GetDrawCommandCount() > FPageCommandCount)
        delete page->GetDrawCommandForIndex(page->GetDrawCommandCount() - 1);
}

void TppTableGrid::GenerateRow(TppTableRow* aRow)
{
    // A hidden row takes no space and sets no flag, so the callers go straight on to the next one.
    if (!aRow->GetVisible())
        return;
    // A new row, or one that moved over whole, starts from its beginning. A row that overflowed
    // goes on where it stopped and must keep its state.
    if (!aRow->GetOverFlow() || aRow->GetKeptTogether())
        aRow->ResetObjectGeneration();
    aRow->BeforePrint();
    aRow->Generate();
    if (aRow->GetOutOfSpace())
        SetOutOfSpace(true);
    if (aRow->GetOverFlow())
        FRowOverFlow = true;
    // Out of space is included because a row moved as a whole has reported no overflow.
    if (!aRow->GetAllObjectsPrinted() || aRow->GetOutOfSpace())
        SetAllObjectsPrinted(false);
    // A row that took no space is not printed, and the position stays for the next attempt.
    if (aRow->GetSpaceUsed() <= 0)
        return;
    FRowIndexPrintEnd = aRow->GetRowIndex();
    // Print goes by this list, which holds the rows of the current page in the order they were
    // laid out.
    FPrintRows.push_back(FRowIndexPrintEnd);
    SetSpaceUsed(GetSpaceUsed() + aRow->GetSpaceUsed());
    SetCurrentPosition(GetCurrentPosition() + aRow->GetSpaceUsed());
}

void TppTableGrid::GenerateHeaderRows()
{
    // Stops at the first header that does not fit.
    for (int32_t i = 0; i < FRows->GetHeaderCount() && !FRowOverFlow && !GetOutOfSpace(); ++i)
        GenerateRow(FRows->GetItems(i));
}

void TppTableGrid::GenerateDetailRows()
{
    // A fresh grid starts at its first detail row; after an overflow FRowIndex still points at the
    // row to go on with.
    if (!GetOverFlow())
        FRowIndex = FRows->GetDetailIndexFirst();
    while (FRowIndex <= FRows->GetDetailIndexLast() && !FRowOverFlow && !GetOutOfSpace()) {
        GenerateRow(FRows->GetItems(FRowIndex));
        // The index moves on when a row is through. A split or postponed row keeps it and comes
        // first on the next page.
        if (!FRowOverFlow && !GetOutOfSpace())
            ++FRowIndex;
    }
}

void TppTableGrid::MoveWholeToNextPage()
{
    // Undoes this attempt on the page and in the objects before the counters are set for the next
    // one.
    RestoreKeepTogetherState();
    SetSpaceUsed(0);
    // CalcSpaceUsed reads this on the next page and lets the table split there. Without it a table
    // longer than a page would move on for ever.
    SetKeptTogether(true);
    for (int32_t i = 0; i < GetRowCount(); ++i) {
        TppTableRow* row = FRows->GetItems(i);
        // Rows start over without leftovers: a flag left set would make them go on in the middle
        // or count as moved.
        row->ResetObjectGeneration();
        row->SetOverFlow(false);
        row->SetKeptTogether(false);
    }
    FPrintRows.clear();
    // On the next page the headers come first (the band starts its count
    // again) and the detail rows restart at the first of them.
    FRowIndex = FRows->GetDetailIndexFirst();
    SetObjectIndex(0);
    SetPartialGeneration(false);
    SetPartialAdjustment(GetmmHeight());
}

void TppTableGrid::CalcSpaceUsed()
{
    // Null in a band of another kind; the table then prints no headers here and is moved whole
    // only by its own KeepTogether.
    auto* band = dynamic_cast<TppCustomBand*>(GetBand());
    const bool keep = CanKeepTogether();
    const bool hasRows = FRows->GetHeaderCount() > 0 || FRows->GetFooterCount() > 0;
    // The first time the band comes on the page, where the headers are printed and moving the
    // whole table makes sense.
    const bool first = band && band->GetCount() == 1;
    // A grid moves whole at most once; on the page after, it splits by rows.
    const bool whole = keep || (hasRows && first && !GetKeptTogether());
    // Must come before the first row runs, since it records the state and the page to return to.
    if (whole)
        SaveKeepTogetherState();
    const bool detail = InDetailBand();
    const int32_t footerHeight = FRows->GetFooterHeight();
    // Holds the footers' room back from the details: with the bottom at 280000 and footers of
    // 10000 they stop at 270000. In a detail band the room is kept for the footers that the band's
    // event brings later.
    SetPageBottom(GetPageBottom() - footerHeight);
    SetSpaceUsed(0);
    FRowOverFlow = false;
    SetOutOfSpace(false);
    FRowIndexPrintStart = FRowIndex;
    FPrintRows.clear();
    if (first)
        GenerateHeaderRows();
    // If the headers already overflow, no detail row is begun.
    if (!FRowOverFlow)
        GenerateDetailRows();
    const bool detailsDone = FRowIndex > FRows->GetDetailIndexLast();
    // The full page is given back, so the footers below can use the room held for them.
    SetPageBottom(GetPageBottom() + footerHeight);
    if (!FRowOverFlow && !GetOutOfSpace() && detailsDone && !detail) {
        // Outside a detail band the footers close the grid once, below its
        // last detail row.
        while (FRowIndex < GetRowCount() && !FRowOverFlow && !GetOutOfSpace()) {
            GenerateRow(FRows->GetItems(FRowIndex));
            if (!FRowOverFlow && !GetOutOfSpace())
                ++FRowIndex;
        }
    }
    // The rows went back to their saved state, but FRowIndex and the flags still tell the steps
    // below how this attempt ended.
    if (FRowOverFlow && whole)
        RestoreKeepTogetherState();
    // In a detail band the footers come later and are not missed here.
    const int32_t lastIndex = detail ? FRows->GetDetailIndexLast() : GetRowCount() - 1;
    if (FRowIndex <= lastIndex)
        SetAllObjectsPrinted(false);
    SetOverFlow(FRowOverFlow);
    // Rows are left over without a reported overflow, as when one was moved whole. That becomes an
    // overflow, so the grid is called again on the next page.
    SetPartialGeneration(!(GetAllObjectsPrinted() || GetOverFlow()));
    if (GetPartialGeneration())
        SetOverFlow(true);
    // The first failure of a table to be kept whole moves it. Once it is moved and through, the
    // flag is cleared for the next use.
    if (GetOverFlow() && whole && !GetKeptTogether())
        MoveWholeToNextPage();
    else if (GetKeptTogether() && !GetOverFlow())
        SetKeptTogether(false);
    // Everything is printed, so the next pass begins with the first row again.
    if (GetAllObjectsPrinted() && !GetOverFlow())
        FRowIndex = 0;
    // The outcome is passed on as overflow; out of space served to stop the loops above.
    SetOutOfSpace(false);
}

// Prints the footers at the engine's position after the last detail of the band. The grid's own
// Print has no part in this, so the rows go to the page from here.
void TppTableGrid::GenerateFooterRows()
{
    TppCustomEngine* engine = EngineOf(this);
    TppPage* page = engine ? engine->GetPage() : nullptr;
    if (!page || !GetVisible() || FRows->GetFooterCount() == 0)
        return;
    const TppRect at = engine->GetPrintPosRect();
    SetCurrentPosition(at.Top);
    // Takes the engine's page bottom, as the grid's own belongs to its last detail.
    SetPageBottom(engine->GetPageBottom());
    int32_t height = 0;
    for (int32_t i = FRows->GetFooterIndexFirst(); i < GetRowCount(); ++i) {
        TppTableRow* row = FRows->GetItems(i);
        // Each footer starts afresh with its flags set by hand, whatever state an earlier page has
        // left.
        row->SetOverFlow(false);
        row->SetKeptTogether(true);
        GenerateRow(row);
        // A footer that took no space is neither printed nor counted.
        if (row->GetSpaceUsed() > 0) {
            row->Print(page);
            height += row->GetSpaceUsed();
        }
    }
    // GenerateRow has listed the footers, and they are already on the page; left in the list they
    // could be printed again.
    FPrintRows.clear();
    // Moves the engine below the footers: from 100000 with two of 6000 to 112000, with left and
    // right unchanged. The next line books the same height as used, so the following band does not
    // print over them.
    engine->SetPrintPosition(at.Left, at.Top + height, at.Right, at.Top + height);
    engine->SetSpaceUsed(engine->GetSpaceUsed() + height);
}

void TppTableGrid::Print(TppPage* aPage)
{
    // The rows that found room on this page, by index; those left for the next one are not in the
    // list.
    if (GetDrawComponent() && GetVisible())
        for (const int32_t index : FPrintRows)
            FRows->GetItems(index)->Print(aPage);
    inherited::Print(aPage);
}

void TppTableGrid::WriteRecordFields(uint8_t* aRecord)
{
    inherited::WriteRecordFields(aRecord);
    // Stored behind the inherited fields, so a grid taken back to an earlier state resumes at the
    // same row. The record size of 24 ends just after this integer.
    ppPutRecordInt(aRecord, 20, FRowIndex);
}

void TppTableGrid::ReadRecordFields(const uint8_t* aRecord)
{
    inherited::ReadRecordFields(aRecord);
    // Kept between 0 and the row count; the count itself is allowed and means that no row is left.
    FRowIndex = std::clamp(ppGetRecordInt(aRecord, 20), 0, std::max(GetRowCount(), 0));
}

// ---------------------------------------------------------------------------
// Scripting adapters

namespace {

// These three are passed as function pointers, so the class is asked for when a parameter list is
// made.
TClass RowClass()
{
    return TppTableRow::ClassInfo();
}

TClass ColumnClass()
{
    return TppTableColumn::ClassInfo();
}

TClass CellClass()
{
    return TppTableCell::ClassInfo();
}

// An indexed read answered by a method with these parameters, the result
// last.
std::unique_ptr<TraParamList> IndexParams(std::initializer_list<const char*> aIndexes, TClass (*aResult)())
{
    // For Rows.Items this gives Index at 0 and Result at 1; with a null aResult, as for Move,
    // there is no result. CollectionCall writes its results to the places that follow from this.
    auto params = std::make_unique<TraParamList>();
    for (const char* name : aIndexes)
        params->AddParam(QLatin1String(name), daInteger);
    if (aResult)
        params->AddParam(QStringLiteral("Result"), daClass, false, false, QString(), aResult());
    return params;
}

// Reads a parameter as an ordinal and cuts it to 32 bits.
int32_t IntParam(TraParamList* aParams, int32_t aIndex)
{
    TraValue value;
    aParams->GetParamValue(aIndex, &value);
    return static_cast<int32_t>(value.AsOrdinal());
}

bool IsItems(const QString& aName)
{
    // An empty name is the default property, so a script can write Rows[0] for Rows.Items[0].
    return aName.isEmpty() || ppSameText(aName, QStringLiteral("Items"));
}

bool IsCells(const QString& aName)
{
    // The same for a row or column, whose default property is its cells.
    return aName.isEmpty() || ppSameText(aName, QStringLiteral("Cells"));
}

// The collection methods of rows and columns; aItem reads an item.
template <class C>
bool CollectionCall(C& aCollection, const QString& aName, TraParamList* aParams)
{
    // The result follows the indexes: place 1 after one index, place 0 for Add, which has none. An
    // unknown name returns false, and the caller turns to the inherited adapter.
    if (IsItems(aName))
        aParams->SetParamValue(1, TraValue(static_cast<TObject*>(aCollection.GetItems(IntParam(aParams, 0)))));
    else if (ppSameText(aName, QStringLiteral("Add")))
        aParams->SetParamValue(0, TraValue(static_cast<TObject*>(aCollection.Add())));
    else if (ppSameText(aName, QStringLiteral("Insert")))
        aParams->SetParamValue(1, TraValue(static_cast<TObject*>(aCollection.Insert(IntParam(aParams, 0)))));
    else if (ppSameText(aName, QStringLiteral("Move")))
        aCollection.Move(IntParam(aParams, 0), IntParam(aParams, 1));
    else if (ppSameText(aName, QStringLiteral("Remove")))
        aCollection.Remove(IntParam(aParams, 0));
    else
        return false;
    return true;
}

// Describes the methods CollectionCall runs; names and parameter places have to agree with it.
// Null for an unknown name.
std::unique_ptr<TraParamList> CollectionParams(const QString& aName, TClass (*aItem)())
{
    if (IsItems(aName))
        return IndexParams({"Index"}, aItem);
    if (ppSameText(aName, QStringLiteral("Add")))
        return IndexParams({}, aItem);
    if (ppSameText(aName, QStringLiteral("Insert")))
        return IndexParams({"Index"}, aItem);
    if (ppSameText(aName, QStringLiteral("Move")))
        return IndexParams({"CurIndex", "NewIndex"}, nullptr);
    if (ppSameText(aName, QStringLiteral("Remove")))
        return IndexParams({"Index"}, nullptr);
    return nullptr;
}

bool CollectionRec(const TraRTTI& aAdapter, const QString& aName, TraPropRec& aPropRec)
{
    // Count is a value, the rest are methods. An empty name is described like Items, compared by
    // text and not by the address of the string.
    if (ppSameText(aName, QStringLiteral("Count"))) {
        aPropRec = TraRTTI::PropToRec(aName, daInteger, true);
        return true;
    }
    for (const char* method : {"Items", "Add", "Insert", "Move", "Remove"})
        if (ppSameText(aName, QLatin1String(method)) || (aName.isEmpty() && method == std::string_view("Items"))) {
            aPropRec = aAdapter.MethodToRec(aName, true);
            return true;
        }
    return false;
}

// Describes an integer property that scripts can read but not set, if its name is in the list;
// false leaves the name to the next handler.
bool IntRec(const QString& aName, std::initializer_list<const char*> aNames, TraPropRec& aPropRec)
{
    for (const char* name : aNames)
        if (ppSameText(aName, QLatin1String(name))) {
            aPropRec = TraRTTI::PropToRec(aName, daInteger, true);
            return true;
        }
    return false;
}

// "Border" and "Gradient" of a grid or a row stand for those of all its
// cells: read from its cell attributes and written through them.
TppTableCellAttributes* AttributesOf(TObject* aObject)
{
    // Reading the attributes refreshes them from the first cell, so what a script sees is that
    // cell's look. A cell gives null and is served by its own published properties.
    if (auto* grid = dynamic_cast<TppTableGrid*>(aObject))
        return grid->GetCellAttributes();
    if (auto* row = dynamic_cast<TppTableRow*>(aObject))
        return row->GetCellAttributes();
    return nullptr;
}

bool IsBorder(const QString& aName)
{
    return ppSameText(aName, QStringLiteral("Border"));
}

bool IsGradient(const QString& aName)
{
    return ppSameText(aName, QStringLiteral("Gradient"));
}

bool CellLookRec(const QString& aName, TraPropRec& aPropRec)
{
    if (!IsBorder(aName) && !IsGradient(aName))
        return false;
    // Unlike Rows and Cols these can be written, hence false for read-only.
    aPropRec = TraRTTI::ClassPropToRec(aName, IsBorder(aName) ? TppBorder::ClassInfo() : TppGradient::ClassInfo(),
                                       false);
    return true;
}

bool GetCellLook(TObject* aObject, const QString& aName, TraValueRef& aValue)
{
    TppTableCellAttributes* attributes = IsBorder(aName) || IsGradient(aName) ? AttributesOf(aObject) : nullptr;
    if (!attributes)
        return false;
    // The script gets the attributes' own object. A change inside it, such as a new border colour,
    // is reported by the object and reaches the cells without the property being set.
    aValue.Write(TraValue(IsBorder(aName) ? static_cast<TObject*>(attributes->GetBorder())
                                          : static_cast<TObject*>(attributes->GetGradient())));
    return true;
}

bool SetCellLook(TObject* aObject, const QString& aName, const TraValue& aValue)
{
    TppTableCellAttributes* attributes = IsBorder(aName) || IsGradient(aName) ? AttributesOf(aObject) : nullptr;
    if (!attributes)
        return false;
    // Name and class must agree: a gradient given to Border is refused and left to the inherited
    // adapter. The setter copies and reports, and the report writes to the cells.
    if (auto* border = dynamic_cast<TppBorder*>(aValue.AsObject()); border && IsBorder(aName))
        attributes->SetBorder(border);
    else if (auto* gradient = dynamic_cast<TppGradient*>(aValue.AsObject()); gradient && IsGradient(aName))
        attributes->SetGradient(gradient);
    else
        return false;
    return true;
}

} // namespace

// ---- Grid

VELMIRA_CLASS_INFO(TraTppTableGridRTTI, table) {}

TClass TraTppTableGridRTTI::RefClass() const
{
    return TppTableGrid::ClassInfo();
}

void TraTppTableGridRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    // Cells needs a row and a column and is therefore offered as a method; Cols and Rows are
    // objects.
    aPropList.AddMethod(QStringLiteral("Cells"));
    aPropList.AddProp(QStringLiteral("Cols"));
    aPropList.AddProp(QStringLiteral("Rows"));
}

bool TraTppTableGridRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    if (ppSameText(aPropName, QStringLiteral("Cells"))) {
        aPropRec = MethodToRec(aPropName, true);
        return true;
    }
    if (ppSameText(aPropName, QStringLiteral("Cols"))) {
        aPropRec = ClassPropToRec(aPropName, TppTableColumns::ClassInfo(), true);
        return true;
    }
    if (ppSameText(aPropName, QStringLiteral("Rows"))) {
        aPropRec = ClassPropToRec(aPropName, TppTableRows::ClassInfo(), true);
        return true;
    }
    // Border and Gradient are tried before the inherited properties, so for a grid they mean those
    // of its cells.
    return CellLookRec(aPropName, aPropRec) || inherited::GetPropRec(aClass, aPropName, aPropRec);
}

bool TraTppTableGridRTTI::GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const
{
    auto* grid = dynamic_cast<TppTableGrid*>(aObject);
    if (grid && ppSameText(aPropName, QStringLiteral("Cols"))) {
        aValue.Write(TraValue(static_cast<TObject*>(grid->GetCols())));
        return true;
    }
    if (grid && ppSameText(aPropName, QStringLiteral("Rows"))) {
        aValue.Write(TraValue(static_cast<TObject*>(grid->GetRows())));
        return true;
    }
    // The value reference is handed on only when GetCellLook has declined and so has written
    // nothing to it.
    return GetCellLook(aObject, aPropName, aValue) || inherited::GetPropValue(aObject, aPropName, std::move(aValue));
}

bool TraTppTableGridRTTI::SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const
{
    // Writing to Border or Gradient goes to the cells; the rest is set on the grid.
    return SetCellLook(aObject, aPropName, aValue) || inherited::SetPropValue(aObject, aPropName, aValue);
}

std::unique_ptr<TraParamList> TraTppTableGridRTTI::GetParams(const QString& aMethodName) const
{
    if (ppSameText(aMethodName, QStringLiteral("Cells")))
        return IndexParams({"RowIndex", "ColIndex"}, &CellClass);
    return inherited::GetParams(aMethodName);
}

bool TraTppTableGridRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                                     TraParamList* aParams) const
{
    auto* grid = dynamic_cast<TppTableGrid*>(aObject);
    if (!grid || !aParams || !ppSameText(aMethodName, QStringLiteral("Cells")))
        return inherited::CallMethod(aObject, aMethodName, aGet, aParams);
    // Row index at 0, column index at 1 and the cell at 2, as GetParams declares them.
    TppTableRow* row = grid->GetRows()->GetItems(IntParam(aParams, 0));
    aParams->SetParamValue(2, TraValue(static_cast<TObject*>(row->GetCells(IntParam(aParams, 1)))));
    return true;
}

// ---- Rows

VELMIRA_CLASS_INFO(TraTppTableRowsRTTI, table) {}

TClass TraTppTableRowsRTTI::RefClass() const
{
    return TppTableRows::ClassInfo();
}

bool TraTppTableRowsRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    // The collection's own names first, then those of the base class; for the columns it is the
    // same.
    return CollectionRec(*this, aPropName, aPropRec) || inherited::GetPropRec(aClass, aPropName, aPropRec);
}

bool TraTppTableRowsRTTI::GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const
{
    auto* rows = dynamic_cast<TppTableRows*>(aObject);
    if (rows && ppSameText(aPropName, QStringLiteral("Count"))) {
        // Counted at the moment of reading, since a script may add or remove rows while it runs.
        aValue.Write(TraValue(rows->GetCount()));
        return true;
    }
    return inherited::GetPropValue(aObject, aPropName, std::move(aValue));
}

std::unique_ptr<TraParamList> TraTppTableRowsRTTI::GetParams(const QString& aMethodName) const
{
    auto params = CollectionParams(aMethodName, &RowClass);
    // Null from CollectionParams means a name it does not know.
    return params ? std::move(params) : inherited::GetParams(aMethodName);
}

bool TraTppTableRowsRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                                     TraParamList* aParams) const
{
    auto* rows = dynamic_cast<TppTableRows*>(aObject);
    // The inherited call runs when the object is of another class, the parameters are missing or
    // the name is unknown.
    return (rows && aParams && CollectionCall(*rows, aMethodName, aParams)) ||
           inherited::CallMethod(aObject, aMethodName, aGet, aParams);
}

// ---- Row

VELMIRA_CLASS_INFO(TraTppTableRowRTTI, table) {}

TClass TraTppTableRowRTTI::RefClass() const
{
    return TppTableRow::ClassInfo();
}

bool TraTppTableRowRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    // Tested first because an empty name, the default property, has to mean the cells.
    if (IsCells(aPropName)) {
        aPropRec = MethodToRec(aPropName, true);
        return true;
    }
    return IntRec(aPropName, {"CellCount", "RowIndex"}, aPropRec) || CellLookRec(aPropName, aPropRec) ||
           inherited::GetPropRec(aClass, aPropName, aPropRec);
}

bool TraTppTableRowRTTI::GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const
{
    auto* row = dynamic_cast<TppTableRow*>(aObject);
    if (row && ppSameText(aPropName, QStringLiteral("CellCount"))) {
        aValue.Write(TraValue(row->GetCellCount()));
        return true;
    }
    if (row && ppSameText(aPropName, QStringLiteral("RowIndex"))) {
        // Read-only for scripts, as IntRec describes it; a row is moved through the Move method of
        // the rows.
        aValue.Write(TraValue(row->GetRowIndex()));
        return true;
    }
    return GetCellLook(aObject, aPropName, aValue) || inherited::GetPropValue(aObject, aPropName, std::move(aValue));
}

bool TraTppTableRowRTTI::SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const
{
    return SetCellLook(aObject, aPropName, aValue) || inherited::SetPropValue(aObject, aPropName, aValue);
}

std::unique_ptr<TraParamList> TraTppTableRowRTTI::GetParams(const QString& aMethodName) const
{
    return IsCells(aMethodName) ? IndexParams({"Index"}, &CellClass) : inherited::GetParams(aMethodName);
}

bool TraTppTableRowRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                                    TraParamList* aParams) const
{
    auto* row = dynamic_cast<TppTableRow*>(aObject);
    if (!row || !aParams || !IsCells(aMethodName))
        return inherited::CallMethod(aObject, aMethodName, aGet, aParams);
    // The index picks the column, and the cell goes to place 1 behind it.
    aParams->SetParamValue(1, TraValue(static_cast<TObject*>(row->GetCells(IntParam(aParams, 0)))));
    return true;
}

// ---- Cell

VELMIRA_CLASS_INFO(TraTppTableCellRTTI, table) {}

TClass TraTppTableCellRTTI::RefClass() const
{
    return TppTableCell::ClassInfo();
}

bool TraTppTableCellRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    // A cell adds its two indexes. Its border and gradient are its own published properties and
    // need no special path.
    return IntRec(aPropName, {"ColIndex", "RowIndex"}, aPropRec) || inherited::GetPropRec(aClass, aPropName, aPropRec);
}

bool TraTppTableCellRTTI::GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const
{
    auto* cell = dynamic_cast<TppTableCell*>(aObject);
    if (cell && ppSameText(aPropName, QStringLiteral("ColIndex"))) {
        // Worked out from the cell's place in its row, so it is right after a column has been
        // moved; -1 for a cell without a row.
        aValue.Write(TraValue(cell->GetColIndex()));
        return true;
    }
    if (cell && ppSameText(aPropName, QStringLiteral("RowIndex"))) {
        aValue.Write(TraValue(cell->GetRowIndex()));
        return true;
    }
    return inherited::GetPropValue(aObject, aPropName, std::move(aValue));
}

// ---- Columns

VELMIRA_CLASS_INFO(TraTppTableColsRTTI, table) {}

TClass TraTppTableColsRTTI::RefClass() const
{
    return TppTableColumns::ClassInfo();
}

bool TraTppTableColsRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    return CollectionRec(*this, aPropName, aPropRec) || inherited::GetPropRec(aClass, aPropName, aPropRec);
}

bool TraTppTableColsRTTI::GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const
{
    auto* cols = dynamic_cast<TppTableColumns*>(aObject);
    if (cols && ppSameText(aPropName, QStringLiteral("Count"))) {
        // The columns' own list is counted, which matches the number of cells in a complete row.
        aValue.Write(TraValue(cols->GetCount()));
        return true;
    }
    return inherited::GetPropValue(aObject, aPropName, std::move(aValue));
}

std::unique_ptr<TraParamList> TraTppTableColsRTTI::GetParams(const QString& aMethodName) const
{
    auto params = CollectionParams(aMethodName, &ColumnClass);
    // The same methods as for the rows, with a column as result.
    return params ? std::move(params) : inherited::GetParams(aMethodName);
}

bool TraTppTableColsRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                                     TraParamList* aParams) const
{
    auto* cols = dynamic_cast<TppTableColumns*>(aObject);
    // The shared template works on either collection, as both offer the same five operations.
    return (cols && aParams && CollectionCall(*cols, aMethodName, aParams)) ||
           inherited::CallMethod(aObject, aMethodName, aGet, aParams);
}

// ---- Column

VELMIRA_CLASS_INFO(TraTppTableColRTTI, table) {}

TClass TraTppTableColRTTI::RefClass() const
{
    return TppTableColumn::ClassInfo();
}

bool TraTppTableColRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    if (IsCells(aPropName)) {
        aPropRec = MethodToRec(aPropName, true);
        return true;
    }
    // A column has no Border or Gradient of its cells here, unlike a row or the grid.
    return IntRec(aPropName, {"CellCount", "ColIndex"}, aPropRec) || inherited::GetPropRec(aClass, aPropName, aPropRec);
}

bool TraTppTableColRTTI::GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const
{
    auto* column = dynamic_cast<TppTableColumn*>(aObject);
    if (column && ppSameText(aPropName, QStringLiteral("CellCount"))) {
        // One cell for each row, so this is the grid's row count.
        aValue.Write(TraValue(column->GetCellCount()));
        return true;
    }
    if (column && ppSameText(aPropName, QStringLiteral("ColIndex"))) {
        aValue.Write(TraValue(column->GetColIndex()));
        return true;
    }
    return inherited::GetPropValue(aObject, aPropName, std::move(aValue));
}

std::unique_ptr<TraParamList> TraTppTableColRTTI::GetParams(const QString& aMethodName) const
{
    return IsCells(aMethodName) ? IndexParams({"Index"}, &CellClass) : inherited::GetParams(aMethodName);
}

bool TraTppTableColRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                                    TraParamList* aParams) const
{
    auto* column = dynamic_cast<TppTableColumn*>(aObject);
    if (!column || !aParams || !IsCells(aMethodName))
        return inherited::CallMethod(aObject, aMethodName, aGet, aParams);
    // For a column the index counts rows, the opposite of a row's Cells.
    aParams->SetParamValue(1, TraValue(static_cast<TObject*>(column->GetCells(IntParam(aParams, 0)))));
    return true;
}

// ---------------------------------------------------------------------------

void RegisterTableGridClasses()
{
    // The static's initialiser does the work at the first call; further calls find it done.
    static const bool registered = [] {
        ppRegisterTableGridDrawCommand();
        // Cells, columns and rows are registered as classes, so a definition can create them by
        // name; the grid alone is registered as a component to place in a report.
        RegisterClasses({TppTableCell::ClassInfo(), TppTableColumn::ClassInfo(), TppTableRow::ClassInfo()});
        RegisterComponentClass(TppTableGrid::ClassInfo(), QStringLiteral("Advanced Components"), 4, 0,
                               QStringLiteral("TableGrid"), 0);
        RegisterRTTIClass(RTTIClass<TraTppTableGridRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppTableRowsRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppTableRowRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppTableCellRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppTableColsRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppTableColRTTI>());
        return true;
    }();
    (void)registered;
}
