/*
 * Draws one table cell of a finished page to the screen or printer, to PDF and to rich text. A
 * draw command carries the cell's place in the grid, its spans and its selected flag on top of
 * what a shape has; three renderers turn it into output, each laying the background first and the
 * border over it. The canvas and PDF renderers paint directly, while the rich text one breaks the
 * cell into a plain rectangle and lines and hands these to the shape and line renderers. The
 * registration at the end has to run before any of them can be found through their managers.
 */
#include "report/components/ppTableGridDrwCmd.h"

#include "platform/graphics/Canvas.h"
#include "report/export/ppRTFObject.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDrawInfo.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/pdf/ppPDFRenderer.h"
#include "report/pdf/ppPDFUtils.h"

#include <mutex>

// ---------------------------------------------------------------------------
// TppDrawTableGridCell

VELMIRA_CLASS_INFO(TppDrawTableGridCell, table)
{
    using T = TppDrawTableGridCell;
    table.Property("ColIndex", &T::GetColIndex, &T::SetColIndex);
    table.Property("ColSpan", &T::GetColSpan, &T::SetColSpan).Default(1);
    table.Property("RowIndex", &T::GetRowIndex, &T::SetRowIndex);
    table.Property("RowSpan", &T::GetRowSpan, &T::SetRowSpan).Default(1);
    table.Property("Selected", &T::GetSelected, &T::SetSelected).Default(false);
}

TppDrawTableGridCell::TppDrawTableGridCell(TComponent* aOwner) : TppDrawShape(aOwner) {}

TppDrawTableGridCell::~TppDrawTableGridCell() = default;

// A source of another type still gets its inherited part copied; the cell's own fields then keep
// their values.
void TppDrawTableGridCell::Assign(TPersistent* aSource)
{
    inherited::Assign(aSource);
    auto* source = dynamic_cast<TppDrawTableGridCell*>(aSource);
    if (!source)
        return;
    FColIndex = source->FColIndex;
    FColSpan = source->FColSpan;
    FRowIndex = source->FRowIndex;
    FRowSpan = source->FRowSpan;
    FSelected = source->FSelected;
    FTransparent = source->FTransparent;
}

bool TppDrawTableGridCell::EqualTo(TppDrawCommand* aDrawCommand)
{
    // The cast yields null for a null or foreign command, so the comparison ends in false before
    // any field is read.
    auto* other = dynamic_cast<TppDrawTableGridCell*>(aDrawCommand);
    return other && inherited::EqualTo(aDrawCommand) && FColIndex == other->FColIndex &&
           FColSpan == other->FColSpan && FRowIndex == other->FRowIndex && FRowSpan == other->FRowSpan &&
           FTransparent == other->FTransparent && FSelected == other->FSelected;
}

// ---------------------------------------------------------------------------
// Screen and printer

VELMIRA_CLASS_INFO(TppGraphcsRendererTableGridCell, table) {}

TClass TppGraphcsRendererTableGridCell::DrawCommandClass() const
{
    return TppDrawTableGridCell::ClassInfo();
}

void TppGraphcsRendererTableGridCell::CreateDrawInfo()
{
    inherited::CreateDrawInfo();
    // Null when the command is of another type; RenderToCanvas tests for this before drawing.
    FDrawCell = dynamic_cast<TppDrawTableGridCell*>(FDrawCommand);
}

void TppGraphcsRendererTableGridCell::RenderToCanvas()
{
    // A span of 0 marks a cell covered by a neighbour's span; drawing it would paint over the cell
    // that covers it.
    if (!FDrawCell || FDrawCell->GetRowSpan() == 0 || FDrawCell->GetColSpan() == 0)
        return;
    const TppDrawInfoShape& info = *GetDrawInfoShape();
    if (info.GetBorderRect().Width() <= 0 || info.GetBorderRect().Height() <= 0)
        return;
    TCanvas& canvas = *FCanvas;
    PreparePen();
    // Must come before the branches below, which read the canvas brush's style or replace it for a
    // selected cell.
    PrepareBrush();
    const TRect& r = info.GetBorderRect();
    // Selection wins over brush and gradient, so even a cell with a clear brush shows it.
    // Otherwise a gradient is painted only if the brush is not clear.
    if (FDrawCell->GetSelected()) {
        canvas.GetBrush()->SetStyle(bsSolid);
        canvas.GetBrush()->SetColor(clGradientInactiveCaption);
        canvas.FillRect(r);
    } else if (canvas.GetBrush()->GetStyle() != bsClear) {
        const TppGradient& gradient = *FDrawCell->GetGradient();
        if (gradient.GetStyle() != gsNone)
            TppGradient::FillGradient(canvas, gradient, info.GetCornerRound(), r, FDrawCell->GetShapeType());
        else
            canvas.FillRect(r);
    }
    // Last, because the fill covers the whole border rectangle and would hide the lines.
    DrawBorder(canvas, *FDrawCell->GetBorder(), info);
}

// ---------------------------------------------------------------------------
// PDF

TClass TppPDFRendererTableCell::DrawCommandClass()
{
    return TppDrawTableGridCell::ClassInfo();
}

void TppPDFRendererTableCell::SetDrawCommand(TppDrawCommand* aDrawCommand)
{
    TppPDFRendererShape::SetDrawCommand(aDrawCommand);
    // Kept beside the base's pointer to reach the spans; null for another kind of command, which
    // makes RenderToPDF return at once.
    FDrawGridCell = dynamic_cast<TppDrawTableGridCell*>(aDrawCommand);
}

void TppPDFRendererTableCell::RenderToPDF()
{
    if (!FDrawGridCell || FDrawGridCell->GetRowSpan() == 0 || FDrawGridCell->GetColSpan() == 0 ||
        FDrawGridCell->GetWidth() <= 0 || FDrawGridCell->GetHeight() <= 0)
        return;
    const TppDrawTableGridCell& cell = *FDrawGridCell;
    if (cell.GetPen()->GetStyle() == psClear && cell.GetBrush()->GetStyle() == bsClear)
        return;
    TppPDFCanvas& canvas = GetPDFCanvas();
    if (cell.GetGradient()->GetStyle() != gsNone) {
        RenderGradient();
    } else if (cell.GetBrush()->GetStyle() != bsClear) {
        canvas.SelectBrush(*cell.GetBrush());
        // The rectangle only adds a path, in points; nothing shows until ExecuteFill paints it
        // with the brush selected before. A width of 25400 microns becomes 72 points.
        canvas.Rectangle(TppPDFUtils::MicronsToPoints(cell.GetLeft()), TppPDFUtils::MicronsToPoints(cell.GetTop()),
                         TppPDFUtils::MicronsToPoints(cell.GetWidth()),
                         TppPDFUtils::MicronsToPoints(cell.GetHeight()));
        canvas.ExecuteFill();
    }
    // Unlike the rectangle above, the box is passed on in the command's own units, without
    // conversion to points.
    const TppPDFBox box{double(cell.GetLeft()), double(cell.GetTop()), double(cell.GetWidth()),
                        double(cell.GetHeight())};
    TppPDFUtils::DrawBorder(*GetMemoryStream(), *cell.GetBorder(), box, canvas);
}

// ---------------------------------------------------------------------------
// Rich text

TClass TppRTFRendererTableCell::DrawCommandClass()
{
    return TppDrawTableGridCell::ClassInfo();
}

namespace {

// Writes a temporary command through a temporary renderer of the kind,
// with the references of the renderer that asked.
template <class TRenderer>
void RenderThrough(const TppRTFRenderer& aOwner, TppDrawCommand& aCommand)
{
    // Object and renderer live only for this call and the command stays the caller's, so nothing
    // may hold on to these pointers after RenderToRTF returns.
    TppRTFObject object;
    object.SetDrawCommand(&aCommand);
    TRenderer renderer;
    renderer.TakeReferences(aOwner);
    renderer.SetRTFObject(&object);
    renderer.RenderToRTF();
}

// Moves the left and top edges inwards while the right and bottom edges stay put: left 1000, width
// 5000 and inset 100 give left 1100 and width 4900, still ending at 6000.
void PlaceInset(TppDrawCommand& aCommand, const TppDrawTableGridCell& aCell, int32_t aInset)
{
    aCommand.SetLeft(aCell.GetLeft() + aInset);
    aCommand.SetTop(aCell.GetTop() + aInset);
    aCommand.SetWidth(aCell.GetWidth() - aInset);
    aCommand.SetHeight(aCell.GetHeight() - aInset);
}

} // namespace

void TppRTFRendererTableCell::RenderToRTF()
{
    auto* cell = GetRTFObject() ? dynamic_cast<TppDrawTableGridCell*>(GetRTFObject()->GetDrawCommand()) : nullptr;
    TppRTFSettings* settings = GetRTFSettings();
    if (!cell || !settings || !settings->GetExportComponents().Contains(ecTable))
        return;
    const TppBorder& border = *cell->GetBorder();
    const TppBorderPositions& sides = border.GetBorderPositions();
    const bool filled = cell->GetBrush()->GetStyle() != bsClear;
    // Nothing to fill and no side to draw, so it leaves before the shared settings are touched.
    if (!filled && sides.Empty())
        return;
    const TppExportComponents saved = settings->GetExportComponents();
    // Puts the caller's export components back on every way out, exceptions included. It is set up
    // before the change below so that no path can leave the settings altered.
    struct TRestore {
        TppRTFSettings& Settings;
        TppExportComponents Components;
        ~TRestore() { Settings.SetExportComponents(Components); }
    } restore{*settings, saved};
    // Shapes and lines are enabled for the borrowed renderers even if the user exports tables
    // without them.
    settings->SetExportComponents(TppExportComponents{ecLine, ecShape});
    const int32_t inset = border.GetMMWeight();
    if (filled) {
        TppDrawShape shape(nullptr);
        shape.SetShapeType(stRectangle);
        shape.SetBrush(cell->GetBrush());
        shape.GetPen()->SetStyle(psSolid);
        // The outline takes the fill's colour so that it does not show as a border; the real sides
        // follow as separate lines.
        shape.GetPen()->SetColor(cell->GetBrush()->GetColor());
        shape.SetGradient(cell->GetGradient());
        PlaceInset(shape, *cell, inset);
        RenderThrough<TppRTFRendererShape>(*this, shape);
    }
    // Pairs each border side with the edge a line is drawn on. A border with only left and bottom
    // set writes two lines.
    const std::pair<TppBorderPositionType, TppLinePositionType> lines[] = {
        {bpLeft, lpLeft}, {bpTop, lpTop}, {bpRight, lpRight}, {bpBottom, lpBottom}};
    for (const auto& [side, position] : lines) {
        if (!sides.Contains(side))
            continue;
        TppDrawLine line(nullptr);
        line.GetPen()->SetStyle(border.GetStyle());
        line.GetPen()->SetColor(border.GetColor());
        line.SetWeight(border.GetWeight());
        line.SetLinePosition(position);
        // Every line gets the same rectangle as the fill; the line position alone decides which
        // edge of it is drawn.
        PlaceInset(line, *cell, inset);
        RenderThrough<TppRTFRendererLine>(*this, line);
    }
}

// ---------------------------------------------------------------------------

void ppRegisterTableGridDrawCommand()
{
    // Repeated or concurrent calls register once. If a registration throws, the flag stays unset
    // and the next call starts again from the first one.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterClass(TppDrawTableGridCell::ClassInfo());
        TppGraphicsRendererManager::RegisterRenderer(TppGraphcsRendererTableGridCell::ClassInfo());
        TppPDFRendererManager::RegisterRenderer<TppPDFRendererTableCell>();
        TppRTFRendererManager::RegisterRenderer<TppRTFRendererTableCell>();
    });
}
