/*
 * Turns a report page's draw commands into a layout in twips. Texts become text objects that
 * gather into rows, and the remaining commands, or the texts too in text-box mode, become
 * page-anchored objects. The report page and settings must be set before commands are added,
 * because margins and the default row height feed the positions. After the commands come Sort,
 * AdjustRowPositions, AdjustTabPositions, AllocateTopSpace and AllocateRowSpace, which change the
 * rows in place; RowSpacings then reads the finished rows. Widths and line heights come from fonts
 * measured at one fixed resolution, so results do not depend on a screen.
 */
#include "report/export/ppRTFObject.h"

#include "platform/graphics/FontEngine.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppFileDeviceUtils.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPlainText.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppRichTxDrwCmd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A spacer remainder this small is not worth a row of its own.
constexpr int32_t ppSpacerSlack = 20;

// Markup and line-end characters left in a wrapped line would count in its measured width and
// shift right-aligned and centred lines.
QString StrippedLine(const QString& aLine)
{
    QString line = aLine;
    return line.remove(TppTextMarkups::EOP()).remove(u'\r').remove(u'\n');
}

// Drops the sign, so that sizes compare by magnitude: -12 counts as 12.
int32_t FontSize(const TFont& aFont) { return std::abs(aFont.GetSize()); }

} // namespace

std::shared_ptr<const TFontInstance> ppRTFMeasuredFont(const TFont& aFont)
{
    // Works on a copy, so the caller's font keeps its own resolution. The size is set again after
    // the resolution, so the point size holds whatever the change of resolution did to it.
    TFont font;
    font.Assign(const_cast<TFont*>(&aFont));
    font.SetPixelsPerInch(ppRTFMeasureResolution);
    font.SetSize(aFont.GetSize());
    return font.Instance();
}

// With 600 pixels and 1440 twips to the inch, a pixel is 2.4 twips: 50 pixels come to 120 twips.
int32_t ppRTFMeasuredTwips(int32_t aPixels)
{
    return TppFileDeviceUtils::PixelsToTwips(aPixels, ppRTFMeasureResolution);
}

// ---------------------------------------------------------------------------
// TppRTFTextObject

TppRTFTextObject::TppRTFTextObject() : FFont(std::make_unique<TFont>()) {}

TppRTFTextObject::~TppRTFTextObject() = default;

int32_t TppRTFTextObject::GetRight() const { return TabPosition + TextWidth; }

// ---------------------------------------------------------------------------
// Collections

TppRTFObject* TppRTFObjectCollection::Add(std::unique_ptr<TppRTFObject> aObject)
{
    // The collection owns the object. The returned pointer stays good while the vector grows,
    // since growing moves the owners and not the objects, and ends with Clear.
    FObjects.push_back(std::move(aObject));
    return FObjects.back().get();
}

TppRTFObject* TppRTFObjectCollection::Add() { return Add(std::make_unique<TppRTFObject>()); }

TppRTFRow::TppRTFRow() : FFont(std::make_unique<TFont>()) {}

TppRTFRow::~TppRTFRow() = default;

TppRTFObject* TppRTFRow::Add(std::unique_ptr<TppRTFObject> aObject)
{
    // The count is read before the object goes in, so the first one gets 1. Sort does not
    // renumber, so afterwards the index still tells the order of arrival.
    aObject->ObjectIndex = GetCount() + 1;
    return TppRTFObjectCollection::Add(std::move(aObject));
}

int32_t TppRTFRow::ContainsWrappedText() const
{
    for (int32_t i = 0; i < GetCount(); ++i) {
        const auto* text = dynamic_cast<const TppRTFTextObject*>(GetObjects(i));
        if (text && text->Wrapped)
            return i;
    }
    return -1;
}

void TppRTFRow::Sort()
{
    // Stable, so objects at the same tab position keep their order of arrival. AdjustTabPositions
    // compares neighbours and relies on this left-to-right order.
    std::stable_sort(FObjects.begin(), FObjects.end(),
                     [](const auto& a, const auto& b) { return a->TabPosition < b->TabPosition; });
}

TppRTFRow* TppRTFRowCollection::Add()
{
    FRows.push_back(std::make_unique<TppRTFRow>());
    FRows.back()->RowIndex = GetCount();
    return FRows.back().get();
}

TppRTFRow* TppRTFRowCollection::Insert(int32_t aIndex)
{
    // An index outside the rows is clamped: a negative one inserts at the front, one past the end
    // appends.
    const auto at = FRows.begin() + std::clamp(aIndex, 0, GetCount());
    return FRows.insert(at, std::make_unique<TppRTFRow>())->get();
}

void TppRTFRowCollection::Sort()
{
    // Rows with the same top stay in the order they were made.
    std::stable_sort(FRows.begin(), FRows.end(), [](const auto& a, const auto& b) { return a->Top < b->Top; });
    for (const auto& row : FRows)
        row->Sort();
}

// ---------------------------------------------------------------------------
// TppRTFPage

TppRTFPage::TppRTFPage() : FGraphicObjects(std::make_unique<TppRTFObjectCollection>()) {}

TppRTFPage::~TppRTFPage() = default;

TppRTFRow* TppRTFPage::Add()
{
    TppRTFRow* row = TppRTFRowCollection::Add();
    if (FRTFSettings)
        row->SetFont(FRTFSettings->GetDefaultFont());
    return row;
}

TppRTFRow* TppRTFPage::Insert(int32_t aIndex)
{
    TppRTFRow* row = TppRTFRowCollection::Insert(aIndex);
    if (FRTFSettings)
        row->SetFont(FRTFSettings->GetDefaultFont());
    return row;
}

// The report page, the settings and the measured default row height stay as they are.
void TppRTFPage::Clear()
{
    TppRTFRowCollection::Clear();
    FGraphicObjects->Clear();
}

void TppRTFPage::SetReportPage(TppPage* aPage) { FReportPage = aPage; }

int32_t TppRTFPage::TextWidthTwips(TFont* aFont, const QString& aText) const
{
    return ppRTFMeasuredTwips(ppRTFMeasuredFont(*aFont)->TextWidth(aText));
}

void TppRTFPage::SetRTFSettings(TppRTFSettings* aSettings)
{
    FRTFSettings = aSettings;
    // Without settings the row height measured last remains, or the initial 1.
    if (!aSettings)
        return;
    const TTextMetric metric = ppRTFMeasuredFont(*aSettings->GetDefaultFont())->TextMetric();
    // A row is never less than a twip high: the spacer arithmetic divides by it.
    FDefaultRowHeight = std::max(ppRTFMeasuredTwips(metric.tmExternalLeading + metric.tmHeight), 1);
}

int32_t TppRTFPage::Twips(int32_t aMicrons) const { return TppFileDeviceUtils::MicronsToTwips(aMicrons); }

// Example for a box 1440 twips from the margin, 2880 wide, with a text of 1000: left-aligned it
// starts at 1440, right-aligned at 1440 + 2880 - 1000 = 3320, centred at 1440 + 1440 - 500 = 2380.
// Without a report page the left margin counts as 0.
std::unique_ptr<TppRTFTextObject> TppRTFPage::CreateTextObject(TppDrawText* aDrawText, int32_t aLineIndex) const
{
    auto object = std::make_unique<TppRTFTextObject>();
    object->SetDrawCommand(aDrawText);
    object->SetFont(aDrawText->GetFont());
    object->LineIndex = aLineIndex;
    object->Height = Twips(aDrawText->GetHeight());
    object->Width = Twips(aDrawText->GetWidth());
    const QString text =
        aLineIndex < 0 ? aDrawText->GetText() : StrippedLine(aDrawText->GetWrappedText()->GetStrings(aLineIndex));
    const int32_t width = TextWidthTwips(object->GetFont(), text);
    const int32_t marginLeft = FReportPage ? FReportPage->GetPageDef()->GetmmMarginLeft() : 0;
    const int32_t left = Twips(aDrawText->GetLeft() - marginLeft);
    switch (aDrawText->GetAlignment()) {
    case taRightJustify:
        // The right edge is summed in microns and converted once, so boxes sharing a right edge
        // get the same edge in twips whatever their left and width.
        object->TabPosition = Twips(aDrawText->GetLeft() + aDrawText->GetWidth() - marginLeft) - width;
        break;
    case taCenter:
        object->TabPosition = static_cast<int32_t>(
            std::nearbyint(left + Twips(aDrawText->GetWidth()) / 2.0 - width / 2.0));
        break;
    default:
        object->TabPosition = left;
        break;
    }
    // A whole text keeps the command's height and top, its width is capped at the box, and Wrapped
    // stays false for the caller to decide.
    if (aLineIndex < 0) {
        object->TextWidth = std::min(object->Width, width);
        object->Top = Twips(aDrawText->GetTop());
        return object;
    }
    const TTextMetric metric = ppRTFMeasuredFont(*object->GetFont())->TextMetric();
    const int32_t spacing =
        aDrawText->GetIsMemo() ? Twips(aDrawText->GetLeading()) : ppRTFMeasuredTwips(metric.tmExternalLeading);
    // Wrapped lines stack at this height: with 276 twips and a box top of 1000, line index 2
    // starts at 1552. The minimum of one twip keeps the lines' tops apart.
    object->Height = std::max(spacing + ppRTFMeasuredTwips(metric.tmHeight), 1);
    object->Top = Twips(aDrawText->GetTop()) + aLineIndex * object->Height;
    object->TextWidth = width;
    object->Wrapped = true;
    return object;
}

void TppRTFPage::AddDrawCommandToRow(TppDrawCommand* aDrawCommand)
{
    auto* text = dynamic_cast<TppDrawText*>(aDrawCommand);
    const bool textBoxes = FRTFSettings && FRTFSettings->GetUseTextBoxes();
    if (text && !textBoxes) {
        const int32_t lines = text->GetWrappedText()->GetCount();
        // A text with no wrapped lines still has to appear, so it goes in whole as one object.
        if (lines == 0)
            AddTextObjectToRow(CreateTextObject(text, -1));
        for (int32_t i = 0; i < lines; ++i)
            AddTextObjectToRow(CreateTextObject(text, i));
        return;
    }
    std::unique_ptr<TppRTFObject> object;
    if (text) {
        auto textObject = std::make_unique<TppRTFTextObject>();
        textObject->SetFont(text->GetFont());
        textObject->Wrapped = text->GetIsMultiLine();
        object = std::move(textObject);
    } else {
        object = std::make_unique<TppRTFObject>();
    }
    AddToGraphicObjects(std::move(object), aDrawCommand);
}

void TppRTFPage::AddToGraphicObjects(std::unique_ptr<TppRTFObject> aObject, TppDrawCommand* aDrawCommand)
{
    aObject->SetDrawCommand(aDrawCommand);
    // Measured from the paper's edge, without taking off the margin as the row texts do.
    aObject->TabPosition = Twips(aDrawCommand->GetLeft());
    aObject->Top = Twips(aDrawCommand->GetTop());
    aObject->Width = Twips(aDrawCommand->GetWidth());
    aObject->Height = FDefaultRowHeight;
    FGraphicObjects->Add(std::move(aObject));
}

void TppRTFPage::AddRTFDrawCommandToRow(TppDrawRichText* aDrawCommand)
{
    const bool textBoxes = FRTFSettings && FRTFSettings->GetUseTextBoxes();
    if (textBoxes && FRTFSettings->GetRichTextAsMemo()) {
        // Layout objects hold their command by plain pointer, so the converted text needs an owner
        // here. Growth of the vector does not move the command itself.
        FOrphans.emplace_back(aDrawCommand->CreateCompatibleDrawText(nullptr));
        AddDrawCommandToRow(FOrphans.back().get());
        return;
    }
    if (textBoxes) {
        TppDrawCommandCollection& graphics = *aDrawCommand->GetGraphics();
        for (int32_t i = 0; i < graphics.GetCount(); ++i)
            AddToGraphicObjects(std::make_unique<TppRTFObject>(), graphics.GetItems(i));
    }
    TppDrawRichTextLines& lines = *aDrawCommand->GetLines();
    for (int32_t i = 0; i < lines.GetCount(); ++i) {
        TppDrawTextCollection& items = *lines.GetItems(i)->GetItems();
        for (int32_t k = 0; k < items.GetCount(); ++k) {
            TppDrawText* item = items.GetItems(k);
            // An empty item would otherwise open a row or take a tab without showing anything.
            if (item->GetText().isEmpty())
                continue;
            std::unique_ptr<TppRTFTextObject> object = CreateTextObject(item, -1);
            // Marks the item as a fixed line, so that in a row the first such item rules the
            // height and font sizes through AdjustRow.
            object->Wrapped = true;
            if (textBoxes)
                FGraphicObjects->Add(std::move(object));
            else
                AddTextObjectToRow(std::move(object));
        }
    }
}

void TppRTFPage::AddTextObjectToRow(std::unique_ptr<TppRTFTextObject> aObject)
{
    // Example with a row at 1000, 240 high, middle 1120: a text at 1100 joins; one at 900, 240
    // high, reaches 140 into the row, more than half its height, and joins too. One at 1150 is
    // pushed to the row's bottom, 1240, and tried against the remaining rows. Rows are tried in
    // order of creation, so the order of the commands matters.
    for (int32_t i = 0; i < GetCount(); ++i) {
        TppRTFRow& row = *GetRows(i);
        // Read anew for each row, since an earlier row may have pushed the text down.
        const double top = aObject->Top;
        const double rowTop = row.Top;
        const double middle = rowTop + row.Height / 2.0;
        const bool joins = (top >= rowTop && top <= middle) ||
                           (top < rowTop && aObject->GetBottom() - rowTop > aObject->Height / 2.0);
        if (joins) {
            AdjustRow(row, *row.Add(std::move(aObject)));
            return;
        }
        if (top > middle && top < row.GetBottom())
            aObject->Top = row.GetBottom();
    }
    TppRTFRow& row = *Add();
    row.Top = aObject->Top;
    row.Height = aObject->Height;
    row.SetFont(aObject->GetFont());
    row.Add(std::move(aObject));
}

void TppRTFPage::AdjustRow(TppRTFRow& aRow, TppRTFObject& aObject)
{
    // The new object is already in the row, so it may itself be the wrapped text found here. The
    // first wrapped text then sets the height for the whole row and larger fonts shrink to its
    // size: a 14-point text joining a 10-point line becomes 10. The fonts are the objects' own
    // copies, so the report's fonts do not change.
    const int32_t wrapped = aRow.ContainsWrappedText();
    if (wrapped >= 0) {
        auto& first = static_cast<TppRTFTextObject&>(*aRow.GetObjects(wrapped));
        aRow.Height = first.Height;
        const int32_t size = FontSize(*first.GetFont());
        for (int32_t i = 0; i < aRow.GetCount(); ++i) {
            TppRTFObject& object = *aRow.GetObjects(i);
            object.Height = first.Height;
            auto* text = dynamic_cast<TppRTFTextObject*>(&object);
            if (text && FontSize(*text->GetFont()) > size)
                text->GetFont()->SetSize(size);
        }
        return;
    }
    // Without wrapped text the row can only grow, downwards from an unchanged top.
    if (aObject.Height <= aRow.Height)
        return;
    aRow.Height = aObject.Height;
    auto* text = dynamic_cast<TppRTFTextObject*>(&aObject);
    if (text && FontSize(*text->GetFont()) > FontSize(*aRow.GetFont()))
        aRow.SetFont(text->GetFont());
}

void TppRTFPage::AdjustRowPositions()
{
    // Needs rows sorted by top. A push carries on downwards: rows 240 high at 1000, 1100 and 1300
    // end up at 1000, 1240 and 1480.
    for (int32_t i = 1; i < GetCount(); ++i) {
        const int32_t bottom = GetRows(i - 1)->GetBottom();
        if (GetRows(i)->Top < bottom)
            GetRows(i)->Top = bottom;
    }
}

void TppRTFPage::AdjustTabPositions()
{
    for (int32_t i = 0; i < GetCount(); ++i) {
        TppRTFRow& row = *GetRows(i);
        if (row.GetCount() == 0)
            continue;
        if (row.GetObjects(0)->TabPosition == 0)
            row.GetObjects(0)->UseTab = false;
        const int32_t blank = TextWidthTwips(row.GetFont(), QStringLiteral(" "));
        // An object needs two blanks of clearance to keep its tab. With a 60-twip blank and the
        // previous text ending at 1800, an object at 1900 follows directly, while one at 2000
        // keeps its tab.
        for (int32_t k = 1; k < row.GetCount(); ++k)
            if (row.GetObjects(k - 1)->GetRight() + 2 * blank >= row.GetObjects(k)->TabPosition)
                row.GetObjects(k)->UseTab = false;
    }
}

bool TppRTFPage::PrecisionRemainder(int32_t aRemainder) const
{
    return FRTFSettings && FRTFSettings->GetUsePrecisionLines() && aRemainder > ppSpacerSlack;
}

// A gap is never taken as larger than the paper, so a command placed far
// off the page cannot ask for endless spacer rows.
int32_t TppRTFPage::SpacerCount(int32_t aGap, int32_t& aRemainder) const
{
    const int32_t paper = FReportPage ? Twips(FReportPage->GetPageDef()->GetmmHeight()) : aGap;
    // The inner maximum keeps the clamp's bounds in order. With rows of 276, a gap of 1000 gives
    // three rows and a remainder of 172, or four rows when precision lines give the remainder its
    // own.
    const int32_t gap = std::clamp(aGap, 0, std::max(paper, 0));
    aRemainder = gap % FDefaultRowHeight;
    return gap / FDefaultRowHeight + (PrecisionRemainder(aRemainder) ? 1 : 0);
}

void TppRTFPage::InsertSpacerRows(int32_t aIndex, int32_t aTop, int32_t aCount, int32_t aRemainder)
{
    for (int32_t j = 0; j < aCount; ++j) {
        TppRTFRow& row = *Insert(aIndex + j);
        row.Top = aTop + j * FDefaultRowHeight;
        row.Height = FDefaultRowHeight;
        // The same test as in SpacerCount, so the row shortened here is the extra one counted
        // there.
        if (j == 0 && PrecisionRemainder(aRemainder)) {
            row.Height = aRemainder;
            SetSpacerFont(row, aRemainder);
        }
    }
}

void TppRTFPage::AllocateTopSpace()
{
    if (GetCount() == 0 || !FReportPage)
        return;
    const int32_t margin = Twips(FReportPage->GetPageDef()->GetmmMarginTop());
    if (GetRows(0)->Top <= margin)
        return;
    int32_t remainder = 0;
    const int32_t count = SpacerCount(GetRows(0)->Top - margin, remainder);
    // Each spacer starts at the previous one's bottom.
    int32_t top = margin;
    for (int32_t j = 0; j < count; ++j) {
        InsertSpacerRows(j, top, 1, j == 0 ? remainder : 0);
        top = GetRows(j)->GetBottom();
    }
    // The former first row now sits after the spacers and moves to where they end. With a margin
    // of 720, a top of 1720 and rows of 276, it stays at 1720 with precision lines and moves up to
    // 1548 without.
    GetRows(count)->Top = top;
}

void TppRTFPage::AllocateRowSpace()
{
    for (int32_t i = 0; i + 1 < GetCount(); ++i) {
        TppRTFRow& row = *GetRows(i);
        const int32_t gap = GetRows(i + 1)->Top - row.GetBottom();
        if (gap <= 0)
            continue;
        int32_t remainder = 0;
        const int32_t count = SpacerCount(gap, remainder);
        if (count == 0) {
            // A gap too small for a spacer is closed. As the next row moves up, the gap below it
            // grows by the same amount, so the distance is carried on.
            GetRows(i + 1)->Top = row.GetBottom();
            continue;
        }
        InsertSpacerRows(i + 1, row.GetBottom(), count, remainder);
        // Skips the new spacers, so the next pass starts at the row after them.
        i += count;
    }
}

// The spacer's font is as high as the spacer; the remainders below a row's
// slack add up until the threshold takes a point off.
void TppRTFPage::SetSpacerFont(TppRTFRow& aRow, int32_t aHeight)
{
    // Reached only when PrecisionRemainder holds, which guarantees the settings used below.
    TFont& font = *aRow.GetFont();
    font.SetHeight(std::max(TppFileDeviceUtils::TwipsToPixels(aHeight, font.GetPixelsPerInch()), 1));
    FFontError += aHeight % ppSpacerSlack;
    const int32_t size = std::max(FontSize(font), 1);
    // With a threshold of 30, spacers of 172 add 12 each: the first two keep their size at 12 and
    // 24, the third reaches 36, loses a point and resets the sum.
    if (FRTFSettings->GetShiftThreshold() > FFontError) {
        font.SetSize(size);
        return;
    }
    font.SetSize(std::max(size - 1, 1));
    FFontError = 0;
}

int32_t TppRTFPage::TextLineHeight(const TppRTFRow& aRow) const
{
    const auto height = [](const TFont& aFont) {
        return ppRTFMeasuredTwips(ppRTFMeasuredFont(aFont)->TextMetric().tmHeight);
    };
    int32_t tallest = 0;
    for (int32_t i = 0; i < aRow.GetCount(); ++i)
        if (const auto* text = dynamic_cast<const TppRTFTextObject*>(aRow.GetObjects(i)))
            tallest = std::max(tallest, height(*text->GetFont()));
    return std::max(tallest > 0 ? tallest : height(*aRow.GetFont()), 1);
}

// A reader stacks the rows and puts a line's baseline where its own font
// and line rules say, so rows written at a multiple of the reader's line
// height drift away from the page's lines and pictures. Fixed lines as high
// as the text (ascent plus descent) put the baseline where the report has
// it, with the rest of the row as space below. The rows before a text row,
// spacers or not, end exactly at its top: the last of them takes up the
// remainders the spacers leave out, and a text taller than its row takes
// from the rows below it, each keeping a twip.
std::vector<TppRTFRowSpacing> TppRTFPage::RowSpacings() const
{
    std::vector<TppRTFRowSpacing> spacings;
    spacings.reserve(static_cast<size_t>(GetCount()));
    // Where the rows written so far end, starting at the top margin.
    int32_t top = FReportPage ? Twips(FReportPage->GetPageDef()->GetmmMarginTop()) : 0;
    int32_t nextText = 0;
    for (int32_t i = 0; i < GetCount(); ++i) {
        const TppRTFRow& row = *GetRows(i);
        // Finds the next row with text, searching again only once the previous find is reached.
        if (nextText <= i)
            for (nextText = i + 1; nextText < GetCount() && GetRows(nextText)->GetCount() == 0;)
                ++nextText;
        int32_t advance = row.Height;
        if (nextText < GetCount()) {
            // The distance to the next text row, less one twip for each spacer in between. From a
            // text row at 1000, 240 high, with two spacers of 276 and the next text at 1800, the
            // advances are 240, 276 and 284: the last spacer takes the 8 left over.
            const int32_t room = GetRows(nextText)->Top - top - (nextText - i - 1);
            advance = nextText == i + 1 ? room : std::min(advance, room);
        }
        const bool text = row.GetCount() > 0;
        const int32_t line = text ? TextLineHeight(row) : 1;
        // Room can be too small or negative when texts crowd; the line's height then wins and the
        // rows below give up the difference as far as they can.
        advance = std::max(advance, line);
        spacings.push_back(text ? TppRTFRowSpacing{line, advance - line} : TppRTFRowSpacing{advance, 0});
        top += advance;
    }
    return spacings;
}
