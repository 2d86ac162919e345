/*
 * Writes report pages as plain text by laying their texts on a grid of equal character cells.
 * SavePageToFile gives the printer the page's setup, sorts the texts by position, settles the cell
 * size and fills one line buffer at a time, which WriteLine trims and writes. FLineNo ties the two
 * together: WriteLine advances it, and the page loops run until it passes FLinesPerPage. The grid
 * is either worked out anew for a page or held fixed by CharacterGrid.
 */
#include "report/export/ppReportTextFileDevice.h"

#include "platform/graphics/Canvas.h"
#include "platform/rtl/StringList.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPlainText.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppPrintr.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUnits.h"
#include "report/foundation/ppUtils.h"

#include <cstdlib>
#include <mutex>

VELMIRA_CLASS_INFO(TppReportTextFileDevice, table)
{
    using D = TppReportTextFileDevice;
    table.Property("AutoCalcGrid", &D::GetAutoCalcGrid, &D::SetAutoCalcGrid).Default(true);
    table.Property("CalculateOutputFontSize", &D::GetCalculateOutputFontSize, &D::SetCalculateOutputFontSize)
        .Default(true);
    // The grid the last page was laid out in; AutoCalcGrid makes it anew per page.
    table.Property("CharsPerLine", &D::GetCharsPerLine);
    // Like CharsPerLine it has no setter: CharacterGrid fixes both together, and SavePageToFile
    // sets them when the grid is automatic.
    table.Property("LinesPerPage", &D::GetLinesPerPage);
    table.Property("IncludeBOM", &D::GetIncludeBOM, &D::SetIncludeBOM).Default(false);
    table.Property("OutputFontSize", &D::GetOutputFontSize, &D::SetOutputFontSize).Default(12);
}

namespace {

struct TZeroSize {
    int32_t Width;
    int32_t Height;
};

// The size of "0" in the font on the printer, in thousandths of a millimetre.
TZeroSize ZeroSize(TppPrinter* aPrinter, TFont* aFont)
{
    const TppMeasuringCanvas measuring(aPrinter, aFont);
    // One digit is enough, as the font measured here is Courier New, whose characters share one
    // width.
    const TSize size = measuring.Canvas().TextExtent(QStringLiteral("0"));
    return {ppToMMThousandths(static_cast<float>(size.cx), measuring.Units(), pprtHorizontal, measuring.Printer()),
            ppToMMThousandths(static_cast<float>(size.cy), measuring.Units(), pprtVertical, measuring.Printer())};
}

std::unique_ptr<TFont> CourierNew(int32_t aSize)
{
    auto font = std::make_unique<TFont>();
    font->SetName(QStringLiteral("Courier New"));
    font->SetSize(aSize);
    return font;
}

}  // namespace

TppReportTextFileDevice::TppReportTextFileDevice(TComponent* aOwner)
    : TppFileDevice(aOwner), FPrinter(std::make_unique<TppPrinter>())
{
    SetEncoding(TppTextEncoding::teUTF8);
}

TppReportTextFileDevice::~TppReportTextFileDevice() = default;

QString TppReportTextFileDevice::DeviceDescription(int32_t) const { return ppLoadStr(12); }

void TppReportTextFileDevice::CharacterGrid(int32_t aCharsPerLine, int32_t aLinesPerPage)
{
    // Left on, the automatic grid would overwrite both counts at the next page. They are kept at 1
    // or more because SavePageToFile divides by them.
    FAutoCalcGrid = false;
    FCharsPerLine = std::max(aCharsPerLine, 1);
    FLinesPerPage = std::max(aLinesPerPage, 1);
}

void TppReportTextFileDevice::SetOutputFontSize(int32_t aValue)
{
    if (aValue == FOutputFontSize)
        return;
    // A new size also ends the calculation, which would otherwise take precedence over it.
    FOutputFontSize = aValue;
    FCalculateOutputFontSize = false;
}

int32_t TppReportTextFileDevice::CalcOutputFontSize(TFont* aReportFont)
{
    // Measures on FPrinter, so the page's printer setup must already be in place.
    const int32_t wf = TppMeasuringCanvas(FPrinter.get(), aReportFont).Canvas().TextWidth(QStringLiteral("0"));
    const int32_t sizes[] = {8, 9, 10, 12};
    int32_t widths[4];
    for (int32_t i = 0; i < 4; ++i)
        widths[i] = TppMeasuringCanvas(FPrinter.get(), CourierNew(sizes[i]).get()).Canvas().TextWidth(QStringLiteral("0"));
    // The loop seeks the smallest size at least as wide as the report's font and tests the first
    // three; 12 remains if none is. With widths 10, 13, 16 and 20 and a report width of 14 it
    // stops at 16, then steps back to 13, which is nearer, giving size 9. A tie keeps the larger
    // size.
    int32_t chosen = 3;
    for (int32_t i = 0; i < 3; ++i)
        if (widths[i] >= wf) {
            chosen = i;
            break;
        }
    // At most one step down, when the smaller size is nearer the report's.
    if (chosen > 0 && std::abs(widths[chosen - 1] - wf) < std::abs(widths[chosen] - wf))
        --chosen;
    return sizes[chosen];
}

void TppReportTextFileDevice::WriteLine(QString aLine, bool aLastPage)
{
    qsizetype length = aLine.size();
    while (length > 0 && aLine[length - 1] == u' ')
        --length;
    aLine.truncate(length);
    WriteText(aLine);
    // The last line of the last page gets no line break, so the file does not end with an empty
    // line.
    if (!(aLastPage && FLineNo == FLinesPerPage))
        WriteText(TppTextMarkups::CRLF());
    ++FLineNo;
}

void TppReportTextFileDevice::SavePageToFile(TppPage* aPage)
{
    FPrinter->SetPrinterSetup(aPage->GetPrinterSetup());
    const std::unique_ptr<TppTextCommands> commands = GetTextCommandsByPosition(aPage, FPrinter.get());
    if (!commands)
        return;
    TStringList& list = *commands->List;
    // Plain string comparison, neither numeric nor by locale. The loop below moves down the page
    // and does not go back, so the keys must sort from top to bottom.
    list.CustomSort([](const TStringList& aList, int aIndex1, int aIndex2) {
        return QString::compare(aList.GetStrings(aIndex1), aList.GetStrings(aIndex2));
    });
    const auto entry = [&list](int32_t aIndex) { return static_cast<TppDrawText*>(list.GetObjects(aIndex)); };
    // The font to match is that of the first detail text in sorted order or, on a page without
    // one, of the first text.
    TppDrawText* reportText = entry(0);
    for (int32_t i = 0; i < list.GetCount(); ++i)
        if (entry(i)->GetBandType() == btDetail) {
            reportText = entry(i);
            break;
        }
    const int32_t fontSize = FCalculateOutputFontSize ? CalcOutputFontSize(reportText->GetFont()) : FOutputFontSize;
    const TZeroSize zero = ZeroSize(FPrinter.get(), CourierNew(fontSize).get());
    const TppPageDef& pageDef = *aPage->GetPageDef();
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    if (FAutoCalcGrid) {
        cellWidth = std::max(zero.Width, 1);
        cellHeight = std::max(zero.Height, 1);
        // A page 215900 wide with cells of 2540 holds 85 characters. The lower bounds of 1 keep
        // the divisions here and below from dividing by zero.
        FCharsPerLine = std::max(pageDef.GetmmWidth() / cellWidth, 1);
        FLinesPerPage = std::max(pageDef.GetmmHeight() / cellHeight, 1);
    } else {
        // With a fixed grid the page is divided the other way round: the counts are given and the
        // cell size follows.
        cellWidth = std::max(pageDef.GetmmWidth() / FCharsPerLine, 1);
        cellHeight = std::max(pageDef.GetmmHeight() / FLinesPerPage, 1);
    }
    const bool lastPage = aPage->GetLastPage();
    const QString blankLine(FCharsPerLine, u' ');
    QString line = blankLine;
    FLineNo = 1;
    for (int32_t i = 0; i < list.GetCount() && FLineNo <= FLinesPerPage;) {
        TppDrawText* text = entry(i);
        // A text belonging to another row flushes the current line and is looked at again, as the
        // index moves on only once a text is placed. With a top of 10000 and cells 4233 high the
        // row is 3, so two lines are written first.
        if (text->GetTop() / cellHeight + 1 != FLineNo) {
            WriteLine(line, lastPage);
            line = blankLine;
            continue;
        }
        // Columns count characters as shown: an emoji with its selector is
        // one, as it is one byte in a single-byte file.
        const qsizetype column = text->GetLeft() / cellWidth;
        // The division rounds down, so one cell is added for the part left over. A self-sizing
        // text gets as many cells as it has characters, so that it is not cut.
        int32_t length = text->GetWidth() / cellWidth + 1;
        qsizetype characters = 0;
        ppCharactersEnd(text->GetText(), 0, text->GetText().size(), &characters);
        if (text->GetAutoSize() && characters > length)
            length = static_cast<int32_t>(characters);
        const QString cell = ppAlignToLength(text->GetText(), length, text->GetTextAlignment());
        // Turns a column into a string index, since characters before it may take several UTF-16
        // units. A text starting left of the page is put in column 0.
        const qsizetype at = ppCharactersEnd(line, 0, std::max<qsizetype>(column, 0));
        // Replaces as many shown characters as the cell takes, so the columns to its right stay in
        // place. Where texts overlap, the later one wins.
        line.replace(at, ppCharactersEnd(line, at, length) - at, cell);
        ++i;
    }
    // The first pass writes the line still in the buffer; the others add empty lines, so that the
    // next page starts at its proper line.
    while (FLineNo <= FLinesPerPage) {
        WriteLine(line, lastPage);
        line = blankLine;
    }
}

void RegisterReportTextFileDevices()
{
    static std::once_flag once;
    std::call_once(once, [] { ppRegisterDeviceClass<TppReportTextFileDevice>(); });
}
