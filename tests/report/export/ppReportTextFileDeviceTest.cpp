// The character-grid device over pages of texts built by hand: where each
// text lands, what is cut or kept whole, and the lines of every page.

#include "TextExportTestSupport.h"

#include "report/export/ppReportTextFileDevice.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppFileDeviceUtils.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"


#include <memory>
#include <vector>

namespace {

// Pages 210 mm wide and 100 mm high.
class TGridPages : public TTestPages {
public:
    void NewPage(bool aLast)
    {
        TppPrinterSetup& setup = *TTestPages::NewPage(aLast).GetPrinterSetup();
        setup.SetUnits(utMMThousandths);
        setup.SetPaperWidth(210000);
        setup.SetPaperHeight(100000);
    }

    TppDrawText* AddText(const QString& aText, int32_t aLeft, int32_t aTop, int32_t aWidth,
                         TppTextAlignment aAlignment = taLeftJustified)
    {
        auto* text = new TppDrawText(nullptr);
        text->SetText(aText);
        text->SetLeft(aLeft);
        text->SetTop(aTop);
        text->SetWidth(aWidth);
        text->SetHeight(4000);
        text->SetTextAlignment(aAlignment);
        text->SetBandType(btDetail);
        text->GetFont()->SetName(u"Courier New"_qs);
        text->GetFont()->SetSize(10);
        text->SetPage(&Last());
        return text;
    }
};

QString ExportText(TppReportTextFileDevice& aDevice, const TGridPages& aPages, const QString& aName)
{
    return QString::fromUtf8(ExportBytes(aDevice, aPages, aName));
}

// A grid of 80 by 10: cells 2625 wide and 10000 high.
constexpr int32_t CellWidth = 2625;
constexpr int32_t CellHeight = 10000;

}  // namespace

TEST(ppReportTextFileDevice, IsARegisteredFileDeviceOfTextFiles)
{
    EXPECT_TRUE(TppFileDeviceUtils::IsFileDevice(u"ReportTextFile"_qs));
    TppReportTextFileDevice device(nullptr);
    EXPECT_EQ(device.DefaultExt(), u"txt"_qs);
    EXPECT_EQ(device.DeviceDescription(0), u"Arquivo de Texto Emulando Relatório"_qs);
    EXPECT_EQ(device.GetCharsPerLine(), 80);
    EXPECT_EQ(device.GetLinesPerPage(), 66);
    device.SetOutputFontSize(12);
    EXPECT_TRUE(device.GetCalculateOutputFontSize());
    device.SetOutputFontSize(10);
    EXPECT_FALSE(device.GetCalculateOutputFontSize());
    device.CharacterGrid(0, -3);
    EXPECT_FALSE(device.GetAutoCalcGrid());
    EXPECT_EQ(device.GetCharsPerLine(), 1);
    EXPECT_EQ(device.GetLinesPerPage(), 1);
}

// Where texts land: columns and rows from their position, cut to their
// cells or whole when auto-sized, later texts over earlier ones, trailing
// blanks gone, every page exactly its lines long.
TEST(ppReportTextFileDevice, TextsLandInTheirCells)
{
    TGridPages pages;
    pages.NewPage(false);
    pages.AddText(u"Proposta"_qs, 0, 0, 3 * CellWidth);
    pages.AddText(u"dir"_qs, 10 * CellWidth, 0, 5 * CellWidth, taRightJustified);
    pages.AddText(u"cortado aqui"_qs, 0, 2 * CellHeight, 3 * CellWidth);
    TppDrawText* whole = pages.AddText(u"inteiro e longo"_qs, 20 * CellWidth, 2 * CellHeight, 3 * CellWidth);
    whole->SetAutoSize(true);
    pages.AddText(u"XY"_qs, 22 * CellWidth, 2 * CellHeight + 10, CellWidth);
    pages.AddText(u"fim"_qs, 0, 9 * CellHeight, 2 * CellWidth);
    pages.NewPage(true);
    pages.AddText(u"única"_qs, 78 * CellWidth, 4 * CellHeight, 5 * CellWidth);
    TppReportTextFileDevice device(nullptr);
    device.CharacterGrid(80, 10);
    const QString text = ExportText(device, pages, u"grid.txt"_qs);
    ExportPdf(TestOutput::FilePath(u"grid.pdf"_qs), pages.Pages());
    const QString page1 = u"Prop         dir\r\n\r\ncort                inXYiro e longo\r\n"_qs + u"\r\n"_qs.repeated(6) +
                          u"fim\r\n"_qs;
    const QString page2 = u"\r\n"_qs.repeated(4) + QString(78, u' ') + u"única\r\n"_qs + u"\r\n"_qs.repeated(4);
    EXPECT_EQ(text.toStdString(), (page1 + page2).toStdString());
}

// In a Windows-1252 grid a character the code page lacks is one "?", its
// selector with it, in one column: the texts after it on its line stay in
// their columns; a letter typed with a combining accent is written composed.
TEST(ppReportTextFileDevice, ACharacterTheCodePageLacksTakesOneColumn)
{
    TGridPages pages;
    pages.NewPage(true);
    pages.AddText(u"ok \u2714\uFE0F \U0001F600"_qs, 0, 0, 8 * CellWidth);
    pages.AddText(u"fim"_qs, 10 * CellWidth, 0, 3 * CellWidth);
    pages.AddText(u"ac\u0327a\u0303o"_qs, 0, CellHeight, 5 * CellWidth);
    pages.AddText(u"x"_qs, 4 * CellWidth, CellHeight, CellWidth);
    TppReportTextFileDevice device(nullptr);
    device.CharacterGrid(80, 10);
    device.SetEncoding(TppTextEncoding::teAnsi);
    EXPECT_EQ(QString::fromLatin1(ExportBytes(device, pages, u"grid-1252.txt"_qs)).toStdString(),
              QString::fromLatin1(QByteArray("ok ? ?    fim\r\na\xE7\xE3ox\r\n") + QByteArray("\r\n").repeated(7))
                  .toStdString());
}

// A text above the current line ends the page's placement; the page still
// has all its lines.
TEST(ppReportTextFileDevice, AnOverlapEndsThePlacement)
{
    TGridPages pages;
    pages.NewPage(true);
    pages.AddText(u"baixo"_qs, 0, 3 * CellHeight, 5 * CellWidth);
    pages.AddText(u"fora"_qs, 0, 12 * CellHeight, 5 * CellWidth);
    TppReportTextFileDevice device(nullptr);
    device.CharacterGrid(80, 10);
    EXPECT_EQ(ExportText(device, pages, u"overlap.txt"_qs), u"\r\n\r\n\r\nbaixo"_qs + u"\r\n"_qs.repeated(6));
}

TEST(ppReportTextFileDevice, WrappedLinesTakeRowsOfTheirOwn)
{
    TGridPages pages;
    pages.NewPage(true);
    TppDrawText* memo = pages.AddText(u"um dois três"_qs, 0, 0, 20 * CellWidth);
    memo->SetWordWrap(true);
    for (const QString& line : {u"um"_qs, u"dois$\u00B6"_qs, u"três"_qs})
        memo->GetWrappedText()->Add(line);
    TppReportTextFileDevice device(nullptr);
    device.CharacterGrid(80, 66);
    const QStringList lines = ExportText(device, pages, u"wrapped.txt"_qs).split(u"\r\n"_qs);
    ASSERT_EQ(lines.size(), 66);
    QStringList written;
    for (const QString& line : lines)
        if (!line.isEmpty())
            written << line;
    EXPECT_EQ(written, (QStringList{u"um"_qs, u"dois"_qs, u"três"_qs}));
}

// A Courier New report font is written in its own size: the grid is the one
// that size gives. (At screen resolution 8 and 9 points have one width of
// "0", and the smaller size wins.)
TEST(ppReportTextFileDevice, TheOutputSizeFollowsTheReportFont)
{
    for (int32_t size : {8, 10, 12}) {
        TGridPages pages;
        pages.NewPage(true);
        pages.AddText(u"x"_qs, 0, 0, CellWidth)->GetFont()->SetSize(size);
        TppReportTextFileDevice calculated(nullptr);
        const QString text = ExportText(calculated, pages, u"auto.txt"_qs);
        TppReportTextFileDevice fixed(nullptr);
        fixed.SetOutputFontSize(size);
        ExportText(fixed, pages, u"fixed.txt"_qs);
        EXPECT_EQ(calculated.GetCharsPerLine(), fixed.GetCharsPerLine()) << size;
        EXPECT_EQ(calculated.GetLinesPerPage(), fixed.GetLinesPerPage()) << size;
        EXPECT_GT(calculated.GetCharsPerLine(), 40);
        EXPECT_EQ(text.count(u"\r\n"_qs), calculated.GetLinesPerPage() - 1);
    }
}
