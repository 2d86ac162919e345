/*
 * Builds the rows of the data export and supplies the steps the row builders share. The free
 * functions write key texts and sort by them, bring a command's position from microns to scaled
 * twips, and turn a text command into a cell value that is then appended to a row. The data
 * builder walks the list once with a running index: neighbouring commands with the same band,
 * report and row numbers become one row, and blank cells are put in front of a text to bring it to
 * its column. Initialize has to hand over the list first.
 */
#include "report/export/ppXLSRowBuilder.h"

#include "platform/core/TypInfo.h"
#include "platform/rtl/StringList.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppFileDeviceUtils.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppUnits.h"

#include <algorithm>
#include <charconv>
#include <vector>

VELMIRA_CLASS_INFO(TppXLSRowBuilderBase, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSDataRowBuilder, table) { Q_UNUSED(table); }

namespace {

// The cell format of blank fillers: the workbook's default cell format.
constexpr int32_t DefaultCellFormat = 15;

// A null value of these types still gives a cell with an empty text; a null of another type needs
// a visible border to give one.
bool KeepsNull(TppDataType aType)
{
    return aType == dtBoolean || aType == dtChar || aType == dtString || aType == dtMemo;
}

}  // namespace

void ppXLSSortDrawCommands(TStringList& aDrawCommands)
{
    // The renderers mostly hand their commands over in order already: the
    // list is read through before anything is made for a sort.
    bool sorted = true;
    // Equal neighbours count as sorted, so a list with repeated keys can be left as it is.
    for (int i = 1; i < aDrawCommands.GetCount() && sorted; ++i)
        sorted = QString::compare(aDrawCommands.GetStrings(i - 1), aDrawCommands.GetStrings(i)) <= 0;
    if (sorted)
        return;
    // The keys are read once: the list hands out a copy of a text at each
    // reading, and the sort reads two for every comparison.
    std::vector<QString> keys(size_t(aDrawCommands.GetCount()));
    for (int i = 0; i < aDrawCommands.GetCount(); ++i)
        keys[size_t(i)] = aDrawCommands.GetStrings(i);
    // The keys stay in place while the list is sorted, so both indexes have to be positions from
    // before the sort.
    aDrawCommands.CustomSort([&keys](const TStringList&, int aIndex1, int aIndex2) {
        return QString::compare(keys[size_t(aIndex1)], keys[size_t(aIndex2)]);
    });
}

// Writes the number right-aligned in eight places and answers the length; no closing zero is
// written. The blanks make texts follow the numbers, as without them 10 would sort before 9. 42
// gives six blanks and two digits, 123456789 its nine digits and no blank. The caller's field
// needs room for MaxKeyFieldLength characters.
qsizetype ppXLSWriteKeyField(char16_t* aField, int32_t aValue)
{
    // Digits from the right, then the sign, then blanks up to the width.
    constexpr qsizetype width = 8;
    char16_t digits[MaxKeyFieldLength];
    qsizetype count = 0;
    // Negating as unsigned also covers the smallest int32_t, whose magnitude 2147483648 does not
    // fit the signed type.
    uint32_t magnitude = aValue < 0 ? 0u - static_cast<uint32_t>(aValue) : static_cast<uint32_t>(aValue);
    // The loop runs at least once, so 0 is written as one digit.
    do {
        digits[MaxKeyFieldLength - 1 - count++] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (aValue < 0)
        digits[MaxKeyFieldLength - 1 - count++] = u'-';
    const qsizetype blanks = std::max<qsizetype>(width - count, 0);
    std::fill_n(aField, blanks, u' ');
    std::copy_n(digits + MaxKeyFieldLength - count, count, aField + blanks);
    return blanks + count;
}

void ppXLSAppendKeyField(QString& aKey, int32_t aValue)
{
    char16_t field[MaxKeyFieldLength];
    aKey.append(reinterpret_cast<const QChar*>(field), ppXLSWriteKeyField(field, aValue));
}

// Vertical positions stay measured from the paper's top, horizontal ones from the left margin, so
// a command left of the margin gets a negative left. With left at 2000 twips, the margin at 500, a
// width of 1000 and a scale of 1, the edges are 1500 and 2500; shrinking makes them 1395 and 2325.
void ppXLSScaleDrawCommandVertices(TppDrawCommand* aDrawCommand, const TppPageDef& aPageDef, double aWidthScale,
                                   bool aShrinkToPageWidth)
{
    const int32_t top = TppFileDeviceUtils::MicronsToTwips(aDrawCommand->GetTop());
    aDrawCommand->SetDrawTop(top);
    aDrawCommand->SetDrawBottom(top + TppFileDeviceUtils::MicronsToTwips(aDrawCommand->GetHeight()));
    int32_t left = ppRoundToInt32(
        aWidthScale * (TppFileDeviceUtils::MicronsToTwips(aDrawCommand->GetLeft()) - TppFileDeviceUtils::MicronsToTwips(aPageDef.GetmmMarginLeft())));
    int32_t right = left + ppRoundToInt32(aWidthScale * TppFileDeviceUtils::MicronsToTwips(aDrawCommand->GetWidth()));
    if (aShrinkToPageWidth) {
        // Both edges shrink towards the left margin by the same rule, so commands that shared an
        // edge still share it.
        left = ppRoundToInt32(left * 0.93L);
        right = ppRoundToInt32(right * 0.93L);
    }
    aDrawCommand->SetDrawLeft(left);
    aDrawCommand->SetDrawRight(right);
}

// ------------------------------------------------------------------- base

TppXLSRowBuilderBase::TppXLSRowBuilderBase(TppXLSSettings* aXLSSettings, TppXLSWorkbookInfo* aWorkbookInfo)
    : FXLSSettings(aXLSSettings), FWorkbookInfo(aWorkbookInfo), FWorkSheetInfo(aWorkbookInfo->GetWorksheetInfo())
{
}

TppXLSRowBuilderBase::~TppXLSRowBuilderBase() = default;

// The list is not copied and has to live until its last row is built. Reading starts over at the
// first command.
void TppXLSRowBuilderBase::Initialize(TStringList* aDrawCommands)
{
    FDrawCommands = aDrawCommands;
    FDrawCommandIndex = 0;
}

TppDrawCommand* TppXLSRowBuilderBase::CommandAt(int32_t aIndex) const
{
    return static_cast<TppDrawCommand*>(FDrawCommands->GetObjects(aIndex));
}

// Without preserved breaks the wrapped lines are joined by blanks, and an empty line stands for a
// line break: the lines a, b, an empty one and c give "a b", a line feed and "c". With preserved
// breaks each line, the last included, ends in a carriage return and a line feed.
QString TppXLSRowBuilderBase::CellText(TppDrawText* aDrawText, bool aPreserveLineBreaks)
{
    TStrings* lines = aDrawText->GetWrappedText();
    QString text;
    for (int i = 0; i < lines->GetCount(); ++i) {
        const QString line = lines->GetStrings(i);
        if (aPreserveLineBreaks) {
            text += line + QStringLiteral("\r\n");
        } else if (line.isEmpty()) {
            text += u'\n';
        } else {
            if (!text.isEmpty() && !text.endsWith(u'\n'))
                text += u' ';
            text += line;
        }
    }
    return text;
}

// Answers none and leaves the row alone when the command gives no value. FXLSRow has to be set
// before the call.
TppXLSCell* TppXLSRowBuilderBase::AddCell(TppDrawText* aDrawText)
{
    const std::optional<TppXLSCellValue> value =
        ppXLSCellValue(aDrawText, *FXLSSettings, *FWorkbookInfo->GetFormatStyles());
    return value ? ppXLSAppendCell(*FXLSRow, aDrawText, *value, *FWorkbookInfo) : nullptr;
}

std::optional<TppXLSCellValue> ppXLSCellValue(TppDrawText* aDrawText, const TppXLSSettings& aSettings,
                                              TppXLSFormatStyles& aStyles)
{
    TppXLSCellValue cell{aDrawText->GetDataType(), aDrawText->GetValue()};
    const bool null = VarIsNull(cell.Value);
    if (null && !aDrawText->GetBorder()->GetVisible() && !KeepsNull(cell.DataType))
        return std::nullopt;
    // The cell's format is made from the command's own for the time it is
    // read; the page keeps its format for the next export of it.
    struct TFormatKept {
        TppDrawText& Text;
        const QString Format;
        ~TFormatKept() { Text.SetDisplayFormat(Format); }
    } kept{*aDrawText, aDrawText->GetDisplayFormat()};
    // The cell's number format is the spreadsheet's form of the command's.
    aDrawText->SetDisplayFormat(aStyles.GetDefaultDisplayFormat(aDrawText));
    // The text is read under the display format in force at that moment, so the branches that need
    // it unformatted clear the format before GetText.
    if (null) {
        cell.DataType = dtString;
        aDrawText->SetDisplayFormat(QString());
        cell.Value = QString();
    } else if (cell.DataType == dtBoolean || cell.DataType == dtGUID) {
        cell.DataType = dtString;
        aDrawText->SetDisplayFormat(QString());
        cell.Value = aDrawText->GetText();
    } else if (aSettings.GetExportFormattedStrings() && !aDrawText->GetDisplayFormat().isEmpty()) {
        cell.DataType = dtString;
        cell.Value = aDrawText->GetText();
    }
    // Read after the branches above, so that the index belongs to the display format they left,
    // and before the command's own format returns.
    cell.FormatIndex = aStyles.GetElementFormatIndex(aDrawText);
    // Wrapped lines win over the text chosen above, also for booleans and GUIDs turned into
    // strings. A null is left out and keeps its empty text.
    if ((cell.DataType == dtString || cell.DataType == dtMemo) && !null)
        cell.Value = aDrawText->GetWrappedText()->GetCount() > 0
                         ? TppXLSRowBuilderBase::CellText(aDrawText, aSettings.GetPreserveLineBreaks())
                         : cell.Value.AsString();
    return cell;
}

TppXLSCell* ppXLSAppendCell(TppXLSRow& aRow, TppDrawText* aDrawText, const TppXLSCellValue& aValue,
                            TppXLSWorkbookInfo& aWorkbookInfo, int32_t aColumn, int32_t aColumnRange)
{
    TppXLSCell* cell = aRow.Add();
    // A negative column keeps the one the new cell already has.
    if (aColumn >= 0)
        cell->ColumnIndex = aColumn;
    cell->ColumnRange = aColumnRange;
    cell->DataType = aValue.DataType;
    cell->Value = aValue.Value;
    cell->FormatIndex = aValue.FormatIndex;
    cell->HyperLink = aDrawText->GetHyperlink();
    // Texts are also entered in the workbook's string table, and the cell keeps the index it gets
    // there.
    if (cell->DataType == dtChar || cell->DataType == dtString || cell->DataType == dtMemo)
        cell->StringIndex = aWorkbookInfo.GetStringTable()->Add(ppValidText(cell->Value.AsString()));
    if (!cell->HyperLink.isEmpty())
        aWorkbookInfo.GetWorksheetInfo()->GetHyperLinks()->Add(*cell);
    return cell;
}

// ------------------------------------------------------------------- data

std::unique_ptr<TppXLSRow> TppXLSDataRowBuilder::NewRow()
{
    auto row = std::make_unique<TppXLSRow>();
    // The count rises as soon as a row is made, so rows from BuildRow and AddBlankRow are numbered
    // in the order of the calls.
    row->RowIndex = FWorkSheetInfo->GetRowCount();
    row->Height = FWorkSheetInfo->GetDefaultRowHeight();
    FWorkSheetInfo->SetRowCount(row->RowIndex + 1);
    return row;
}

std::unique_ptr<TppXLSRow> TppXLSDataRowBuilder::BuildRow()
{
    if (!FDrawCommands || FDrawCommandIndex >= FDrawCommands->GetCount())
        return nullptr;
    std::unique_ptr<TppXLSRow> row = NewRow();
    FXLSRow = row.get();
    const TppDrawCommand* first = CommandAt(FDrawCommandIndex);
    // The first command's three numbers mark the row, which ends at the first command differing in
    // one of them. The first command itself matches, so a call moves on by at least one.
    FBandSaveNo = first->GetBandSaveNo();
    FReportSaveNo = first->GetReportSaveNo();
    FRowSaveNo = first->GetRowSaveNo();
    while (FDrawCommandIndex < FDrawCommands->GetCount()) {
        TppDrawCommand* command = CommandAt(FDrawCommandIndex);
        if (command->GetBandSaveNo() != FBandSaveNo || command->GetReportSaveNo() != FReportSaveNo ||
            command->GetRowSaveNo() != FRowSaveNo)
            break;
        // Commands that are not texts are passed over without a cell.
        if (auto* text = dynamic_cast<TppDrawText*>(command))
            AddCell(text);
        ++FDrawCommandIndex;
    }
    FXLSRow = nullptr;
    return row;
}

// Leaves the reading position alone, so a blank row can go between two rows from BuildRow.
std::unique_ptr<TppXLSRow> TppXLSDataRowBuilder::AddBlankRow()
{
    std::unique_ptr<TppXLSRow> row = NewRow();
    TppXLSCell* cell = row->Add();
    cell->IsBlank = true;
    cell->FormatIndex = DefaultCellFormat;
    return row;
}

TppXLSCell* TppXLSDataRowBuilder::AddCell(TppDrawText* aDrawText)
{
    // The component number serves as a position counted from 0. With one cell in the row and a
    // number of 3, two fillers are added and the text becomes the fourth cell; a row already that
    // long gets no filler.
    while (FXLSRow->GetCount() < aDrawText->GetComponentSaveNo()) {
        TppXLSCell* filler = FXLSRow->Add();
        filler->IsBlank = true;
        filler->FormatIndex = DefaultCellFormat;
    }
    TppXLSCell* cell = inherited::AddCell(aDrawText);
    if (cell) {
        TppXLSFormatStyles& styles = *FWorkbookInfo->GetFormatStyles();
        // Cell format indexes of elements are 21 ahead of their place in the list: index 23 stands
        // for item 2.
        styles.GetElementFormats()->GetItemForIndex(cell->FormatIndex - 21)->SetVerticalAlignment(avTop);
    }
    // Has to come before the width is looked up below, which needs an entry for the cell's column.
    if (FWorkSheetInfo->GetColCount() < FXLSRow->GetCount())
        FWorkSheetInfo->SetColCount(FXLSRow->GetCount());
    if (cell) {
        int32_t& width = FWorkSheetInfo->GetColWidths()[size_t(cell->ColumnIndex)];
        // A column takes the width of its widest text over the rows, and a row the height of its
        // highest text, but not less than the default.
        width = std::max(width, aDrawText->GetDrawWidth());
        FXLSRow->Height = std::max(FXLSRow->Height, aDrawText->GetDrawHeight());
    }
    return cell;
}
