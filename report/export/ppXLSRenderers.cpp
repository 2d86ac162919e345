/*
 * Turns the draw commands of a report page into spreadsheet cells and drawing shapes. Renderers
 * first list their commands under sort keys; the manager then finds the renderer of a command
 * through a process-wide registry, and rendering adds a cell to XLSRow or a shape to XLSPage. The
 * public pointers of a renderer must be set before it renders, as they are used unchecked. Cells
 * must come before shapes, because a shape is anchored to rows whose heights the cells have
 * raised; the first letter of the key gives that order. The registry counts its changes so that
 * managers can drop stale lookups.
 */
#include "report/export/ppXLSRenderers.h"

#include "platform/core/TypInfo.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/StringList.h"
#include "report/export/ppXLSRowBuilder.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppFileDeviceUtils.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppRichTxDrwCmd.h"
#include "report/foundation/ppRotatedText.h"
#include "report/foundation/ppUnits.h"

#include <QUuid>

#include <algorithm>
#include <atomic>
#include <mutex>

// The registry and the manager tell renderers apart by the ClassInfo() of these classes, so a new
// renderer class needs its line here too. The table is left untouched.
VELMIRA_CLASS_INFO(TppXLSRenderer, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSRendererCell, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSRendererText, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSRendererDrawing, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSRendererLine, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSRendererShape, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSRendererRichText, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSRendererRichTextLine, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSRendererImage, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSRendererGeneric, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSRendererManager, table) { Q_UNUSED(table); }

namespace {

bool Exported(const TppXLSSettings& aSettings, TppExportComponentType aType)
{
    return aSettings.GetExportComponents().Contains(aType);
}

// A fresh UUID in upper case without braces, 36 characters long, so two pictures practically
// cannot meet under one name.
QString NewImageName()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

}  // namespace

// ------------------------------------------------------------------- base

QString TppXLSRenderer::SortKey(const TppDrawCommand& aDrawCommand, int32_t aIndex,
                                const TppXLSSettings& aXLSSettings) const
{
    // Made whole before it becomes a text: every command of a page gets one.
    char16_t key[1 + 3 * MaxKeyFieldLength];
    // The position comes before top and left, so commands keep their page order. Top and left
    // decide only between entries with the same index, such as the lines split from one text.
    qsizetype length = 0;
    // "A" sorts before "B", which puts cells ahead of the shapes that need the finished row
    // heights. The answer depends on the settings: a rich text changes its letter with them.
    key[length++] = GetRendererType(aXLSSettings) == erDrawing ? u'B' : u'A';
    for (const int32_t field : {aIndex, aDrawCommand.GetTop(), aDrawCommand.GetLeft()})
        length += ppXLSWriteKeyField(key + length, field);
    // Built from pointer and length, as the buffer has no terminating zero.
    return QString(reinterpret_cast<const QChar*>(key), length);
}

void TppXLSRenderer::GetDrawCommandsForExport(TppPage* aPage, const TppXLSSettings& aXLSSettings,
                                              TStringList& aDrawCommands)
{
    // Asked once through the virtual method, so a renderer that serves one class and its
    // descendants needs no loop of its own.
    const TClass served = DrawCommandClass();
    for (int32_t i = 0; i < aPage->GetDrawCommandCount(); ++i) {
        TppDrawCommand* command = aPage->GetDrawCommandForIndex(i);
        if (command && command->InheritsFrom(served))
            aDrawCommands.AddObject(SortKey(*command, i, aXLSSettings), command);
    }
}

// ------------------------------------------------------------------- cells

// A rotated auto-sized text takes the box of its rotated bounds, moved by
// the same amounts in device units as its page position moves.
void TppXLSRendererCell::FitRotatedAutoSize(TppDrawText* aDrawText) const
{
    // Measured from the origin 0, 0, so Right and Bottom of the result are the rotated width and
    // height and can be compared with the text's own size.
    const TRect bounds = TppRotatedText::CalcRotatedTextBounds(
        nullptr, aDrawText->GetText(), *aDrawText->GetFont(), 0, 0, aDrawText->GetWidth(), aDrawText->GetHeight(),
        aDrawText->GetAngle(), true, aDrawText->GetAlignment(), aDrawText->GetBorder());
    if (bounds.Right == aDrawText->GetWidth() && bounds.Bottom == aDrawText->GetHeight())
        return;
    const TRect box = TppRotatedText::AdjustAutoRect(*aDrawText, aDrawText->GetLeft(), aDrawText->GetTop(),
                                                     bounds.Right, bounds.Bottom, aDrawText->GetWidth(),
                                                     aDrawText->GetHeight());
    // Across, positions are in column units, which are twips times this scale; down they are plain
    // twips. Mixing the two would distort the box. With a scale of 2, a width of 25400 microns is
    // 1440 twips and so 2880 column units.
    const double widthScale = WorkBookInfo->GetFormatStyles()->GetDefaultFontWidthScale();
    const auto across = [widthScale](int32_t aMicrons) {
        return ppRoundToInt32(widthScale * TppFileDeviceUtils::MicronsToTwips(aMicrons));
    };
    // Only the difference between the new and the old page position is converted and added, so an
    // offset already contained in the draw position survives.
    const int32_t left = aDrawText->GetDrawLeft() + across(box.Left - aDrawText->GetLeft());
    const int32_t top = aDrawText->GetDrawTop() + TppFileDeviceUtils::MicronsToTwips(box.Top - aDrawText->GetTop());
    aDrawText->SetDrawLeft(left);
    aDrawText->SetDrawRight(left + across(box.Width()));
    aDrawText->SetDrawTop(top);
    aDrawText->SetDrawBottom(top + TppFileDeviceUtils::MicronsToTwips(box.Height()));
}

// Auto-sized texts get the width of their text.
void TppXLSRendererCell::FitAutoSize(TppDrawText* aDrawText) const
{
    if (!aDrawText->GetAutoSize())
        return;
    // A rotated text needs the bounds of its turned box; the plain text width below would be wrong
    // for it.
    if (aDrawText->GetAngle() != 0) {
        FitRotatedAutoSize(aDrawText);
        return;
    }
    const double widthScale = WorkBookInfo->GetFormatStyles()->GetDefaultFontWidthScale();
    const int32_t pixels = ppGetTextWidth(*aDrawText->GetFont(), aDrawText->GetText());
    // Pixels become twips, 1440 to the inch, and then column units. At 96 pixels per inch a text
    // 96 pixels wide gives 1440 twips before the scale.
    const int32_t width = ppRoundToInt32(widthScale * (pixels * 1440.0L / ppScreenPixelsPerInch()));
    switch (aDrawText->GetTextAlignment()) {
    // The edge or centre that the alignment holds stays where it is and the rest of the box moves.
    // Here that is the right edge.
    case taRightJustified:
        aDrawText->SetDrawLeft(aDrawText->GetDrawRight() - width);
        break;
    case taCentered:
        // Keeps the centre: with left 1000, draw width 400 and text width 200 the new left is 1000
        // + 200 - 100 = 1100, and the right edge becomes 1300. The left edge must be set first,
        // because the right one is worked out from it.
        aDrawText->SetDrawLeft(aDrawText->GetDrawLeft() + ppRoundToInt32(aDrawText->GetDrawWidth() * 0.5L) -
                               ppRoundToInt32(width * 0.5L));
        aDrawText->SetDrawRight(aDrawText->GetDrawLeft() + width);
        break;
    default:
        aDrawText->SetDrawRight(aDrawText->GetDrawLeft() + width);
        break;
    }
}

// Chooses the first column and the span from the text's draw rectangle and appends the cell to
// XLSRow. An auto-sized text has its draw rectangle changed on the way. Callers must expect null
// when the text gives no cell.
TppXLSCell* TppXLSRendererCell::CreateCell(TppDrawText* aDrawText)
{
    const TppDataType type = aDrawText->GetDataType();
    const bool isText = type == dtString || type == dtMemo;
    if (isText && aDrawText->GetText().isEmpty() && aDrawText->GetWrappedText()->GetCount() == 0 &&
        !aDrawText->GetBorder()->GetVisible())
        return nullptr;  // its column stays free for a merge
    // Worked out before the fitting, so a text without a cell value leaves with its rectangle
    // unchanged.
    const std::optional<TppXLSCellValue> value =
        ppXLSCellValue(aDrawText, *XLSSettings, *WorkBookInfo->GetFormatStyles());
    if (!value)
        return nullptr;
    FitAutoSize(aDrawText);
    // The column is looked up from the edge or centre that the alignment holds, after the fitting,
    // which may have moved the other edges.
    int32_t reference = aDrawText->GetDrawLeft();
    if (aDrawText->GetTextAlignment() == taRightJustified)
        reference = aDrawText->GetDrawRight();
    else if (aDrawText->GetTextAlignment() == taCentered)
        reference = aDrawText->GetDrawLeft() + aDrawText->GetDrawWidth() / 2;
    const int32_t columnWidth = ColumnWidth();
    // A position left of the page counts as 0, so the column is not negative.
    int32_t column = std::max(reference, 0) / columnWidth;
    const long double columns = static_cast<long double>(aDrawText->GetDrawWidth()) / columnWidth;
    // Rounded to the nearest number of columns but at least one: a width of 2.3 columns spans 2, a
    // width of 0.2 spans 1.
    int32_t span = std::max(ppRoundToInt32(columns), 1);
    const long double fraction = columns - static_cast<int64_t>(columns);
    // Rounding down would leave such a value less room than it needs, and spreadsheets show a
    // number that does not fit as a row of # signs. So 2.3 columns become 3 here. Fractions above
    // one half have been rounded up already.
    if (aDrawText->GetAutoSize() && !isText && fraction > 0 && fraction < 0.5L)
        ++span;
    // When cells may be merged, the span is laid out from the reference column according to the
    // alignment. With reference column 5 and span 3, a right-justified text starts at column 2 and
    // a centred one at 5 - 1 = 4; a left-aligned one stays at 5.
    if (XLSSettings->GetMergeAdjacentCells()) {
        if (aDrawText->GetTextAlignment() == taRightJustified)
            column = std::max(column - span, 0);
        else if (aDrawText->GetTextAlignment() == taCentered)
            column = std::max(column - span / 2, 0);
    }
    // Column indexes must rise along the row, so looking at the last cell is enough. If that cell
    // is in column 4 and this text asks for column 3, it goes to column 5. Which text gets the
    // wanted column therefore depends on the order of rendering.
    if (XLSRow->GetCount() > 0 && XLSRow->GetCells(XLSRow->GetCount() - 1)->ColumnIndex >= column)
        column = XLSRow->GetCells(XLSRow->GetCount() - 1)->ColumnIndex + 1;
    TppXLSCell* cell = ppXLSAppendCell(*XLSRow, aDrawText, *value, *WorkBookInfo, column, span);
    // The row grows to its tallest text and does not shrink again. AssignAnchor reads this height
    // later.
    XLSRow->Height = std::max(XLSRow->Height, aDrawText->GetDrawHeight());
    return cell;
}

TClass TppXLSRendererText::DrawCommandClass() const { return TppDrawText::ClassInfo(); }

// Splits wrapped texts into one command per line and lists the others as they are. Each call makes
// new line commands that stay with their text, so a second call on the same page would add another
// set.
void TppXLSRendererText::GetDrawCommandsForExport(TppPage* aPage, const TppXLSSettings& aXLSSettings,
                                                  TStringList& aDrawCommands)
{
    const TClass textClass = TppDrawText::ClassInfo();
    for (int32_t i = 0; i < aPage->GetDrawCommandCount(); ++i) {
        TppDrawCommand* command = aPage->GetDrawCommandForIndex(i);
        if (!command || !command->InheritsFrom(textClass))
            continue;
        auto* text = static_cast<TppDrawText*>(command);
        TStrings* lines = text->GetWrappedText();
        if (lines->GetCount() == 0) {
            aDrawCommands.AddObject(SortKey(*text, i, aXLSSettings), text);
            continue;
        }
        // The height of one character, converted from screen pixels to the thousandths of a
        // millimetre in which the text's own height is held.
        const int32_t characterHeight =
            ppToMMThousandths(ppGetTextHeight(*text->GetFont(), QStringLiteral("O")), utScreenPixels, pprtVertical);
        // The smaller of the two heights, so the lines stay close together in a tall text and are
        // squeezed in a low one. A text 12000 high with 4 lines allows 3000 per line; a character
        // height of 4200 is then cut to 3000.
        const int32_t lineHeight =
            std::min(characterHeight, ppRoundToInt32(static_cast<long double>(text->GetHeight()) / lines->GetCount()));
        for (int l = 0; l < lines->GetCount(); ++l) {
            auto* line = new TppDrawText(text);  // owned by the multi-line text
            QString lineText = lines->GetStrings(l);
            // U+2029 is the Unicode paragraph separator, a control mark and not part of the
            // visible text.
            lineText.remove(QChar(0x2029));
            line->SetText(lineText);
            // Text and value both get the single line, so that neither still holds the whole text
            // when the cell value is worked out.
            line->SetValue(lineText);
            line->SetFont(text->GetFont());
            line->SetTransparent(text->GetTransparent());
            line->SetColor(text->GetColor());
            line->SetLeft(text->GetLeft());
            line->SetWidth(text->GetWidth());
            line->SetTextAlignment(text->GetTextAlignment());
            line->SetDataType(text->GetDataType());
            line->SetWordWrap(true);
            line->SetHeight(lineHeight);
            // The extra 1 keeps neighbouring lines from sharing an edge. With a line height of
            // 3000 the lines start 0, 3001 and 6002 below the top of the text.
            line->SetTop(text->GetTop() + (lineHeight + 1) * l);
            // The lines share the index of their text, so they stay at its place among the
            // commands and their tops put them in order.
            aDrawCommands.AddObject(SortKey(*line, i, aXLSSettings), line);
        }
    }
}

// The cast relies on the manager handing over only commands of the served class. XLSRow must be
// set, since CreateCell appends to it.
void TppXLSRendererText::RenderToXLS(TppDrawCommand* aDrawCommand)
{
    if (Exported(*XLSSettings, ecText))
        CreateCell(static_cast<TppDrawText*>(aDrawCommand));
}

// -------------------------------------------------------------- rich text

TppXLSRendererType TppXLSRendererRichText::GetRendererType(const TppXLSSettings& aXLSSettings) const
{
    // Decides the letter of the sort key as well: as pictures, rich texts move behind the cells.
    // The line renderer inherits this answer.
    return aXLSSettings.GetExportRTFAsBitmap() ? erDrawing : erCell;
}

TClass TppXLSRendererRichText::DrawCommandClass() const { return TppDrawRichText::ClassInfo(); }

void TppXLSRendererRichText::GetDrawCommandsForExport(TppPage* aPage, const TppXLSSettings& aXLSSettings,
                                                      TStringList& aDrawCommands)
{
    const TClass richTextClass = TppDrawRichText::ClassInfo();
    for (int32_t i = 0; i < aPage->GetDrawCommandCount(); ++i) {
        TppDrawCommand* command = aPage->GetDrawCommandForIndex(i);
        if (!command || !command->InheritsFrom(richTextClass))
            continue;
        auto* richText = static_cast<TppDrawRichText*>(command);
        if (aXLSSettings.GetExportRTFAsBitmap()) {
            aDrawCommands.AddObject(SortKey(*richText, i, aXLSSettings), richText);
            continue;
        }
        TppDrawRichTextLines& lines = *richText->GetLines();
        // Lines are listed here under the index of their rich text but with their own top and
        // left. Their class has its own renderer, which draws them later.
        for (int32_t l = 0; l < lines.GetCount(); ++l)
            aDrawCommands.AddObject(SortKey(*lines.GetItems(l), i, aXLSSettings), lines.GetItems(l));
    }
}

void TppXLSRendererRichText::RenderToXLS(TppDrawCommand* aDrawCommand)
{
    // In line mode there is nothing to do, because the lines are rendered one by one by
    // TppXLSRendererRichTextLine.
    if (!XLSSettings->GetExportRTFAsBitmap() || !Exported(*XLSSettings, ecRichText))
        return;
    // This class descends from the cell renderers and so has no AssignAnchor. A temporary generic
    // renderer with the same page, book, sheet and settings does the drawing.
    TppXLSRendererGeneric picture;
    picture.XLSPage = XLSPage;
    picture.WorkBookInfo = WorkBookInfo;
    picture.WorkSheetInfo = WorkSheetInfo;
    picture.XLSSettings = XLSSettings;
    picture.RenderToXLS(aDrawCommand);
}

TClass TppXLSRendererRichTextLine::DrawCommandClass() const { return TppDrawRichTextLine::ClassInfo(); }

void TppXLSRendererRichTextLine::RenderToXLS(TppDrawCommand* aDrawCommand)
{
    // The reverse of the test in the rich text renderer, so a rich text comes out either as a
    // picture or as cells, not as both.
    if (XLSSettings->GetExportRTFAsBitmap() || !Exported(*XLSSettings, ecRichText))
        return;
    const TppDrawTextCollection& runs = *static_cast<TppDrawRichTextLine*>(aDrawCommand)->GetItems();
    if (runs.GetCount() == 0)
        return;
    // Joins the runs into one temporary text, so that the line passes through the same column
    // placement as an ordinary text. It has no owner and ends with this method.
    TppDrawText text(nullptr);
    text.Assign(aDrawCommand);
    const TppDrawText& first = *runs.GetItems(0);
    // The first run supplies the font and colours of the whole cell. That is why the loop below
    // starts at run 1 and records fonts only from there on.
    text.SetFont(first.GetFont());
    text.SetTransparent(first.GetTransparent());
    text.SetColor(first.GetColor());
    // As a string, the line is dropped by CreateCell when it is empty and has no border, and its
    // span is not widened.
    text.SetDataType(dtString);
    QString gathered = first.GetText();
    TppStringFormatRuns formatRuns;
    TppXLSFormatStyles& styles = *WorkBookInfo->GetFormatStyles();
    for (int32_t r = 1; r < runs.GetCount(); ++r) {
        const TppDrawText& run = *runs.GetItems(r);
        formatRuns.push_back({static_cast<uint16_t>(std::max<qsizetype>(gathered.size() - 1, 0)),
                              static_cast<uint16_t>(styles.GetFontIndex(*run.GetFont()))});
        gathered += run.GetText();
    }
    text.SetText(gathered);
    text.SetValue(gathered);
    const TppXLSCell* cell = CreateCell(&text);
    // Format runs belong to the entry in the string table and not to the cell, so they need a cell
    // that was really made and that refers to such an entry. A line with a single run has none to
    // store.
    if (cell && cell->StringIndex >= 0 && !formatRuns.empty())
        WorkBookInfo->GetStringTable()->GetItemForIndex(cell->StringIndex)->GetFormatRuns() = formatRuns;
}

// ----------------------------------------------------------------- shapes

void TppXLSRendererDrawing::AssignAnchor(const TppDrawCommand& aDrawCommand, TppXLSDrawingShape& aShape) const
{
    const TppXLSRowCollection& rows = *XLSPage->GetRows();
    // Takes the first row whose bottom edge lies below the position, which needs the rows in order
    // from top to bottom. With rows at 0 and 300, heights 300 and 200, position 300 gives the
    // second row with offset 0 and position 350 gives offset 50. Position 900 is past both and
    // gives the second row with offset 200.
    const auto anchor = [&rows](int32_t aPosition, int32_t& aRow, int32_t& aOffset) {
        const TppXLSRow* found = nullptr;
        for (int32_t i = 0; i < rows.GetCount() && !found; ++i)
            if (rows.GetRows(i)->Top + rows.GetRows(i)->Height > aPosition)
                found = rows.GetRows(i);
        // Below the last row: that row, at most its whole height down.
        if (!found && rows.GetCount() > 0)
            found = rows.GetRows(rows.GetCount() - 1);
        // A page without rows gives row 0 and offset 0. The clamp also turns a position above the
        // found row into offset 0.
        aRow = found ? found->RowIndex : 0;
        aOffset = found ? std::clamp(aPosition - found->Top, 0, found->Height) : 0;
    };
    anchor(aDrawCommand.GetDrawTop(), aShape.Row1, aShape.Dy1);
    anchor(aDrawCommand.GetDrawBottom(), aShape.Row2, aShape.Dy2);
    const int32_t columnWidth = ColumnWidth();
    // Columns have equal widths, so a division finds them. With a column width of 2560, a left
    // edge at 3000 falls in column 1 with offset 440. Edges left of the page count as 0.
    aShape.Col1 = std::max(aDrawCommand.GetDrawLeft(), 0) / columnWidth;
    aShape.Col2 = std::max(aDrawCommand.GetDrawRight(), 0) / columnWidth;
    // The offsets across, in column units inside the column.
    aShape.Dx1 = std::max(aDrawCommand.GetDrawLeft(), 0) % columnWidth;
    aShape.Dx2 = std::max(aDrawCommand.GetDrawRight(), 0) % columnWidth;
    // The rectangle is also kept as it came, without the clamping used for the anchor.
    aShape.Bounds = TRect{aDrawCommand.GetDrawLeft(), aDrawCommand.GetDrawTop(), aDrawCommand.GetDrawRight(),
                          aDrawCommand.GetDrawBottom()};
}

TClass TppXLSRendererLine::DrawCommandClass() const { return TppDrawLine::ClassInfo(); }

void TppXLSRendererLine::AddLine(TppDrawLine& aLine, TRect aRect) const
{
    // A point is 20 twips, so this is half the thickness of the line in twips: 10 for a weight of
    // 1.
    const int32_t halfWeight = ppRoundToInt32(aLine.GetWeight() * 20.0L) / 2;
    auto shape = std::make_unique<TppXLSDrawingLine>();
    switch (aLine.GetLinePosition()) {
    // A horizontal line is collapsed to no height and moved inwards by half its weight, so that
    // the stroke lies inside the rectangle. Vertical lines collapse onto their edge without that
    // shift.
    case lpTop:
        aRect.Top += halfWeight;
        aRect.Bottom = aRect.Top;
        break;
    case lpBottom:
        aRect.Bottom -= halfWeight;
        aRect.Top = aRect.Bottom;
        break;
    case lpLeft:
        aRect.Right = aRect.Left;
        break;
    case lpRight:
        aRect.Left = aRect.Right;
        break;
    // Diagonals keep the full rectangle; the quadrant tells which of its two diagonals is meant.
    case lpDiagLeft:
        shape->Quadrant = 0;
        break;
    case lpDiagRight:
        shape->Quadrant = 1;
        break;
    }
    // The anchor is taken from a command holding the collapsed rectangle.
    TppDrawLine collapsed(nullptr);
    // A separate command is used so that aLine keeps its own rectangle.
    collapsed.SetDrawLeft(aRect.Left);
    collapsed.SetDrawTop(aRect.Top);
    collapsed.SetDrawRight(aRect.Right);
    collapsed.SetDrawBottom(aRect.Bottom);
    AssignAnchor(collapsed, *shape);
    shape->LineColor = aLine.GetPen()->GetColor();
    shape->LineColorIndex = WorkBookInfo->GetFormatStyles()->GetColorIndex(shape->LineColor);
    shape->LineStyle = static_cast<int32_t>(aLine.GetPen()->GetStyle());
    shape->LineWeight = ppRoundToInt32(aLine.GetWeight());
    // The shape belongs to the unique_ptr until here; release hands it to the page's collection.
    XLSPage->GetShapes()->Add(shape.release());
}

void TppXLSRendererLine::RenderToXLS(TppDrawCommand* aDrawCommand)
{
    if (!Exported(*XLSSettings, ecLine))
        return;
    auto& line = *static_cast<TppDrawLine*>(aDrawCommand);
    // AddLine takes the rectangle by value, so its collapsing does not affect the copy that is
    // shifted below for the second line.
    TRect rect{line.GetDrawLeft(), line.GetDrawTop(), line.GetDrawRight(), line.GetDrawBottom()};
    AddLine(line, rect);
    if (line.GetLineStyle() != lsDouble)
        return;
    // Twice the weight in twips, so 40 for a weight of 1. A pen of width 0 gets the same 40, as
    // otherwise both lines could coincide.
    int32_t distance = line.GetPen()->GetWidth() == 0 ? 40 : ppRoundToInt32(line.GetWeight() * 2.0L * 20);
    const TppLinePositionType position = line.GetLinePosition();
    // Left and right lines are shifted across, where positions are in column units, so the
    // distance has to be scaled as well.
    if (position == lpLeft || position == lpRight)
        distance = static_cast<int32_t>(WorkBookInfo->GetFormatStyles()->GetDefaultFontWidthScale() * distance);
    // Straight lines end up twice as far apart: 80 twips for a weight of 1.
    if (position != lpDiagLeft && position != lpDiagRight)
        distance *= 2;
    // The second line moves towards the inside of the rectangle: down from the top, up from the
    // bottom, and inwards from the sides.
    switch (position) {
    case lpTop:
        rect.Top += distance;
        rect.Bottom += distance;
        break;
    case lpBottom:
        rect.Top -= distance;
        rect.Bottom -= distance;
        break;
    case lpLeft:
        rect.Left += distance;
        rect.Right += distance;
        break;
    case lpRight:
        rect.Left -= distance;
        rect.Right -= distance;
        break;
    // For a diagonal, one horizontal and one vertical edge are drawn in, which places the second
    // line beside the first one.
    case lpDiagLeft:
        rect.Left += distance;
        rect.Bottom -= distance;
        break;
    case lpDiagRight:
        rect.Right -= distance;
        rect.Top += distance;
        break;
    }
    AddLine(line, rect);
}

TClass TppXLSRendererShape::DrawCommandClass() const { return TppDrawShape::ClassInfo(); }

void TppXLSRendererShape::RenderToXLS(TppDrawCommand* aDrawCommand)
{
    auto& command = *static_cast<TppDrawShape*>(aDrawCommand);
    // With neither fill nor outline there is nothing to see, so no shape is added.
    if (!Exported(*XLSSettings, ecShape) ||
        (command.GetBrush()->GetStyle() == bsClear && command.GetPen()->GetStyle() == psClear))
        return;
    const TShapeType type = command.GetShapeType();
    std::unique_ptr<TppXLSDrawingRectangle> shape;
    if (type == stEllipse || type == stCircle)
        shape = std::make_unique<TppXLSDrawingOval>();
    else
        shape = std::make_unique<TppXLSDrawingRectangle>();
    // These types must come out with equal sides, so the longer side is cut to the shorter one.
    // With a scale of 2, a width of 2000 column units is 1000 twips: a height of 1500 is cut to
    // 1000, while a height of 600 cuts the width to 1200 units. The command itself is changed, and
    // this must happen before AssignAnchor reads it.
    if (type == stSquare || type == stRoundSquare || type == stCircle) {
        // Across is in column units, down in twips: the width in twips is
        // the column units divided by the width scale.
        const double widthScale = WorkBookInfo->GetFormatStyles()->GetDefaultFontWidthScale();
        const int32_t widthTwips = ppRoundToInt32(command.GetDrawWidth() / widthScale);
        if (widthTwips < command.GetDrawHeight())
            command.SetDrawBottom(command.GetDrawTop() + widthTwips);
        else
            command.SetDrawRight(command.GetDrawLeft() + ppRoundToInt32(command.GetDrawHeight() * widthScale));
    }
    AssignAnchor(command, *shape);
    // A white fill is treated as no fill, so the shape does not cover the cells beneath it. It
    // must come before the brush style is read below, and it changes the command's own brush.
    if ((ColorToRGB(command.GetBrush()->GetColor()) & 0xFFFFFF) == 0xFFFFFF)
        command.GetBrush()->SetStyle(bsClear);
    TppXLSFormatStyles& styles = *WorkBookInfo->GetFormatStyles();
    const TBrushStyle brush = command.GetBrush()->GetStyle();
    shape->FillColor = command.GetBrush()->GetColor();
    shape->FillColorIndex = styles.GetColorIndex(shape->FillColor);
    // Clear is pattern 0 and solid is pattern 1; the other brush styles are taken from their enum
    // value plus 9, so this depends on the order of TBrushStyle.
    shape->FillPattern = brush == bsSolid ? 1 : brush == bsClear ? 0 : static_cast<int32_t>(brush) + 9;
    shape->LineColor = command.GetPen()->GetColor();
    shape->LineColorIndex = styles.GetColorIndex(shape->LineColor);
    shape->LineStyle = static_cast<int32_t>(command.GetPen()->GetStyle());
    // Pen pixels become points, 72 to the inch: 4 pixels at 96 per inch give 3.
    shape->LineWeight = ppRoundToInt32(command.GetPen()->GetWidth() * 72.0L / ppScreenPixelsPerInch());
    shape->RoundedCorners = type == stRoundRect || type == stRoundSquare || type == stEllipse || type == stCircle;
    XLSPage->GetShapes()->Add(shape.release());
}

TClass TppXLSRendererImage::DrawCommandClass() const { return TppDrawImage::ClassInfo(); }

void TppXLSRendererImage::RenderToXLS(TppDrawCommand* aDrawCommand)
{
    auto& command = *static_cast<TppDrawImage*>(aDrawCommand);
    if (!Exported(*XLSSettings, ecImage) || !command.GetPicture()->GetGraphic())
        return;
    auto shape = std::make_unique<TppXLSDrawingImage>();
    AssignAnchor(command, *shape);
    // The store knows pictures by name: an unnamed one gets a name of its
    // own, so it is never taken for another unnamed picture.
    shape->ImageName = command.GetImageName().isEmpty() ? NewImageName() : command.GetImageName();
    // A picture shape fills its whole anchor. A picture that is not stretched, or that keeps its
    // aspect, would be distorted by that, so the command is drawn into a bitmap of its own first.
    if (!command.GetStretch() || command.GetMaintainAspectRatio())
        shape->SetGraphic(TppFileDeviceUtils::DrawCommandToBitmap(&command, 100, clWhite).release(), true);
    else
        shape->SetGraphic(command.GetPicture()->GetGraphic(), false);
    XLSPage->GetShapes()->Add(shape.release());
}

// The root class of the commands. As the registry looks from a class up through its parents, this
// renderer is reached only when no closer one is registered.
TClass TppXLSRendererGeneric::DrawCommandClass() const { return TppDrawCommand::ClassInfo(); }

void TppXLSRendererGeneric::GetDrawCommandsForExport(TppPage* aPage, const TppXLSSettings& aXLSSettings,
                                                     TStringList& aDrawCommands)
{
    // Whether this renderer serves a command class, asked once a class: a
    // page holds a few classes in hundreds of commands.
    std::vector<std::pair<TClass, bool>> served;
    for (int32_t i = 0; i < aPage->GetDrawCommandCount(); ++i) {
        TppDrawCommand* command = aPage->GetDrawCommandForIndex(i);
        const TClass commandClass = command->ClassType();
        auto known = std::find_if(served.begin(), served.end(),
                                  [commandClass](const auto& aServed) { return aServed.first == commandClass; });
        if (known == served.end()) {
            // Testing for descent would accept every command here, so the registry is asked
            // instead. A command is taken only if the search for its class ends at this renderer.
            const std::optional<TppXLSRendererClass> rendererClass =
                TppXLSRendererManager::GetRendererClass(commandClass);
            served.emplace_back(commandClass, !dynamic_cast<TppOutlineDrawCommand*>(command) && rendererClass &&
                                                  rendererClass->RendererClass == ClassInfo());
            known = served.end() - 1;
        }
        if (known->second)
            aDrawCommands.AddObject(SortKey(*command, i, aXLSSettings), command);
    }
}

void TppXLSRendererGeneric::RenderToXLS(TppDrawCommand* aDrawCommand)
{
    // The barcode commands live in a library above this one: known by name.
    const QString className = aDrawCommand->ClassType()->ClassName();
    // The names must match exactly, so a descendant of a barcode command is governed by ecOther
    // instead of ecBarCode.
    const bool barCode = className == QStringLiteral("TppDrawBarCode") || className == QStringLiteral("TppDraw2DBarCode");
    if (!Exported(*XLSSettings, barCode ? ecBarCode : ecOther))
        return;
    auto shape = std::make_unique<TppXLSDrawingImage>();
    AssignAnchor(*aDrawCommand, *shape);
    shape->ImageName = NewImageName();
    // A metafile is preferred, as it scales without loss. Commands that offer none are drawn into
    // a bitmap; in both cases the shape owns the result.
    if (std::unique_ptr<TMetafile> metaFile = aDrawCommand->AsMetaFile())
        shape->SetGraphic(metaFile.release(), true);
    else
        shape->SetGraphic(TppFileDeviceUtils::DrawCommandToBitmap(aDrawCommand, 100, clWhite).release(), true);
    XLSPage->GetShapes()->Add(shape.release());
}

// ---------------------------------------------------------------- registry

namespace {

// Lock, registry and version are statics inside functions, so they exist from first use, even when
// a renderer is registered during static initialisation.
std::mutex& RegistryLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<TppXLSRendererClass>& Registry()
{
    static std::vector<TppXLSRendererClass> registry;
    return registry;
}

// Counts the registry's changes, from 1.
std::atomic<uint64_t>& RegistryVersion()
{
    // Starts at 1 because a new manager holds 0, so its first lookup already counts as out of
    // date.
    static std::atomic<uint64_t> version{1};
    return version;
}

template <class TRenderer> TppXLSRendererClass RendererClassOf()
{
    // A temporary renderer is made just to ask which command class it serves, so the constructor
    // must work without any of the pointers set.
    return {TRenderer::ClassInfo(), TRenderer().DrawCommandClass(), [] { return std::make_unique<TRenderer>(); }};
}

}  // namespace

TppXLSRendererManager::~TppXLSRendererManager() = default;

void TppXLSRendererManager::RegisterRenderer(const TppXLSRendererClass& aRendererClass)
{
    const std::lock_guard<std::mutex> guard(RegistryLock());
    auto& registry = Registry();
    // The old entry goes first, so a command class has at most one entry and the order of
    // registration does not affect the lookup.
    std::erase_if(registry, [&](const TppXLSRendererClass& registered) {
        return registered.DrawCommandClass == aRendererClass.DrawCommandClass;
    });
    registry.push_back(aRendererClass);
    ++RegistryVersion();
}

void TppXLSRendererManager::UnregisterRenderer(TClass aRendererClass)
{
    const std::lock_guard<std::mutex> guard(RegistryLock());
    // Removes every entry of this renderer class, whatever it serves. Its commands then fall to
    // the renderer of a parent class, if there is one.
    std::erase_if(Registry(),
                  [&](const TppXLSRendererClass& registered) { return registered.RendererClass == aRendererClass; });
    // Raised even when nothing was removed; the managers then merely search again.
    ++RegistryVersion();
}

std::vector<TppXLSRendererClass> TppXLSRendererManager::GetRendererClasses()
{
    const std::lock_guard<std::mutex> guard(RegistryLock());
    // Returns a copy, which the caller can walk through without the lock while others register.
    return Registry();
}

std::optional<TppXLSRendererClass> TppXLSRendererManager::GetRendererClass(TClass aDrawCommandClass)
{
    const std::lock_guard<std::mutex> guard(RegistryLock());
    // The class itself is tried first, then its parents, so the closest registration wins. A
    // descendant of TppDrawText without an entry of its own gets the text renderer, even though
    // the generic one would fit too.
    for (TClass wanted = aDrawCommandClass; wanted; wanted = wanted->ClassParent()) {
        for (const TppXLSRendererClass& registered : Registry())
            if (registered.DrawCommandClass == wanted)
                return registered;
        if (wanted == TppDrawCommand::ClassInfo())
            break;
    }
    return std::nullopt;
}

TppXLSRenderer* TppXLSRendererManager::GetRendererForDrawCommand(const TppDrawCommand& aDrawCommand)
{
    // Read before the search. If the registry changes in between, the result is stored under the
    // older version and dropped by the next call. The cache itself has no lock, so a manager must
    // not be used by several threads at once.
    const uint64_t version = RegistryVersion();
    if (version != FFoundForRegistry) {
        FFound.clear();
        FFoundForRegistry = version;
    }
    const TClass commandClass = aDrawCommand.ClassType();
    for (const auto& [served, renderer] : FFound)
        if (served == commandClass)
            return renderer;
    TppXLSRenderer* renderer = FindRenderer(commandClass);
    // A null result is remembered as well, so an unserved class is searched for only once per
    // registry version.
    FFound.emplace_back(commandClass, renderer);
    return renderer;
}

TppXLSRenderer* TppXLSRendererManager::FindRenderer(TClass aDrawCommandClass)
{
    const std::optional<TppXLSRendererClass> rendererClass = GetRendererClass(aDrawCommandClass);
    if (!rendererClass)
        return nullptr;
    // Renderers are kept when the registry changes, so a class registered again with another
    // factory still gets its existing object here. The caller may have set its pointers already.
    for (const auto& renderer : FRenderers)
        if (renderer->ClassType() == rendererClass->RendererClass)
            return renderer.get();
    // The factory must return an object, since the loop above uses each entry unchecked. Growing
    // the vector moves only the unique_ptrs, so renderer pointers handed out earlier stay valid.
    FRenderers.push_back(rendererClass->Create());
    return FRenderers.back().get();
}

// Can be called again: each entry replaces the one for the same command class. It would also
// replace another renderer registered for one of these classes, so such renderers must be
// registered afterwards.
void RegisterXLSRenderers()
{
    TppXLSRendererManager::RegisterRenderer(RendererClassOf<TppXLSRendererText>());
    TppXLSRendererManager::RegisterRenderer(RendererClassOf<TppXLSRendererRichText>());
    TppXLSRendererManager::RegisterRenderer(RendererClassOf<TppXLSRendererRichTextLine>());
    TppXLSRendererManager::RegisterRenderer(RendererClassOf<TppXLSRendererImage>());
    TppXLSRendererManager::RegisterRenderer(RendererClassOf<TppXLSRendererLine>());
    TppXLSRendererManager::RegisterRenderer(RendererClassOf<TppXLSRendererShape>());
    TppXLSRendererManager::RegisterRenderer(RendererClassOf<TppXLSRendererGeneric>());
}
