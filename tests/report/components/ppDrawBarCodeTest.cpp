// The barcode draw command: where it draws in each orientation, how it
// sizes itself and its metafile, when it speaks to the user, and what it
// keeps through a page stream.

#include "report/components/ppBarCodDrwCmd.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Metafile.h"
#include "platform/ui/Dialogs.h"
#include "report/components/ppOneCode.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrintr.h"
#include "report/foundation/ppUnits.h"
#include "tests/platform/graphics/CanvasTestSupport.h"
#include "tests/report/foundation/ppPrinterTestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Puts its own answerer in place of the dialogs, so a test never waits for a user and can check
// which messages would have been shown.
class ppDrawBarCodeTest : public ppPrinterTest {
protected:
    void SetUp() override
    {
        ppPrinterTest::SetUp();
        // SetAnswerer hands back the answerer it replaces, which is kept for TearDown. The new one
        // notes the text and answers OK.
        FSaved = TDialogSeam::SetAnswerer([this](const TDialogRequest& aRequest) {
            Messages << aRequest.Text;
            return TDialogAnswer(int32_t(mrOk));
        });
    }
    void TearDown() override
    {
        // The lambda holds a pointer to this fixture, so it must be taken out before the fixture
        // goes away. It goes first, in the reverse order of SetUp.
        TDialogSeam::SetAnswerer(FSaved);
        ppPrinterTest::TearDown();
    }

    // The texts of the dialogs in the order they came up. A test that expects silence clears the
    // list first.
    QStringList Messages;

private:
    TDialogAnswerer FSaved;
};

// A FIM symbol at one pixel per module: "110010011" with a space after
// each module puts bars at 0, 2, 8, 14 and 16 of 18 pixels, 20 pixels high.
std::unique_ptr<TppDrawBarCode> Fim(TppBarCodeOrientation aOrientation)
{
    auto command = std::make_unique<TppDrawBarCode>(nullptr);
    command->SetBarCodeType(bcFIM);
    command->SetData(QStringLiteral("A"));
    // Without text the height is that of the bars alone, which keeps the expected rectangles
    // simple.
    command->SetPrintHumanReadable(false);
    command->SetTransparent(true);
    command->SetOrientation(aOrientation);
    // The bits must exist before anything is drawn. The 100 is the same resolution that
    // BarRectangles passes to DrawBarCode for both directions.
    command->CreateDataBits(100);
    return command;
}

std::vector<std::string> BarRectangles(TppBarCodeOrientation aOrientation)
{
    const std::unique_ptr<TppDrawBarCode> command = Fim(aOrientation);
    TRecordingCanvas canvas;
    // The symbol's box starts at 10, 20, which is where the expected rectangles begin.
    command->DrawBarCode(&canvas, 10, true, TPoint(100, 100), 20);
    // Nine modules, each followed by a space, make 18 pixels. The portrait size describes the
    // unturned symbol, so it is the same for all four orientations.
    EXPECT_EQ(command->GetPortraitWidth(), 18);
    EXPECT_EQ(command->GetPortraitHeight(), 20);
    std::vector<std::string> rectangles;
    // Only the PatBlt lines are bars. Dropping the first seven characters and everything from the
    // last space on leaves the four coordinates, such as "10 20 11 40".
    for (const std::string& line : canvas.Log)
        if (line.rfind("PatBlt", 0) == 0)
            rectangles.push_back(line.substr(7, line.rfind(' ') - 7));
    return rectangles;
}

TEST_F(ppDrawBarCodeTest, BarsLandOnTheRectanglesOfTheirOrientation)
{
    const int bars[] = {0, 2, 8, 14, 16};
    // Rectangle turns a bar's offset along the unturned symbol into the rectangle expected for
    // that orientation.
    struct Case {
        TppBarCodeOrientation Orientation;
        std::function<std::string(int)> Rectangle;
    };
    auto text = [](int l, int t, int r, int b) {
        return std::to_string(l) + ' ' + std::to_string(t) + ' ' + std::to_string(r) + ' ' + std::to_string(b);
    };
    // For the bar at offset 2, left to right gives 12 to 13 across, and right to left gives 25 to
    // 26 in the same box from 10 to 28. Top to bottom puts the offset on the vertical axis
    // instead: 22 to 23 down, over the full width from 10 to 30.
    const Case cases[] = {
        {orLeftToRight, [&](int x) { return text(10 + x, 20, 11 + x, 40); }},
        // Mirrored along and across: the last pixel column becomes the first.
        {orRightToLeft, [&](int x) { return text(27 - x, 20, 28 - x, 40); }},
        // Turned: extents 20 wide and 18 high.
        {orTopToBottom, [&](int x) { return text(10, 20 + x, 30, 21 + x); }},
        {orBottomToTop, [&](int x) { return text(10, 36 - x, 30, 37 - x); }},
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected;
        for (int x : bars)
            expected.push_back(c.Rectangle(x));
        // Whole lists are compared, so the bars must also be drawn in the order of the data, even
        // where that runs from right to left.
        EXPECT_EQ(BarRectangles(c.Orientation), expected) << int(c.Orientation);
    }
}

TEST_F(ppDrawBarCodeTest, TextStandsAtTheBarsFootTurnedWithTheSymbol)
{
    for (TppBarCodeOrientation orientation : {orLeftToRight, orRightToLeft, orTopToBottom, orBottomToTop}) {
        TppDrawBarCode command(nullptr);
        command.SetData(QStringLiteral("AB"));
        command.SetOrientation(orientation);
        command.CreateDataBits(100);
        TRecordingCanvas canvas;
        command.DrawBarCode(&canvas, 0, true, TPoint(100, 100), 0);
        // Stops the test here if there is no text, since the lines below index the first entry.
        ASSERT_EQ(canvas.Texts.size(), 1u);
        EXPECT_EQ(canvas.Texts[0].Text, QStringLiteral("AB"));
        // The bars end where the text band starts: a quarter of its height
        // below it is the symbol's foot.
        const int32_t w = command.GetPortraitWidth(), h = command.GetPortraitHeight();
        const int32_t textHeight = canvas.TextHeight(QStringLiteral("0"));
        // With a text height of 16 and a symbol 100 high this is 100 - 16 - 4 = 80. The quarter is
        // a whole-number division, as the exact comparison below requires.
        const int32_t b = h - textHeight - textHeight / 4;
        // Indexed by the orientation's number, so the points must stay in the order of the
        // enumeration. With the example above they are (0, 80), (w, 20), (20, 0) and (80, w): the
        // same corner of the text, turned with the symbol.
        const TPoint expected[] = {{0, b}, {w, h - b}, {h - b, 0}, {b, w}};
        EXPECT_EQ(canvas.Texts[0].X, expected[int(orientation)].X) << int(orientation);
        EXPECT_EQ(canvas.Texts[0].Y, expected[int(orientation)].Y) << int(orientation);
        EXPECT_EQ(canvas.GetFont()->GetOrientation(), 0); // the canvas's own font comes back
    }
}

// Two commands that differ in orientation alone must come out with width and height exchanged.
TEST_F(ppDrawBarCodeTest, ACommandTurnedUprightIsAsWideAsTheSymbolIsHigh)
{
    TppDrawBarCode across(nullptr), upright(nullptr);
    for (TppDrawBarCode* command : {&across, &upright}) {
        command->SetBarCodeType(bcCode128);
        command->SetAutoEncode(true);
        command->SetData(QStringLiteral("Velmira"));
    }
    upright.SetOrientation(orTopToBottom);
    across.CalcDrawCommandSize(nullptr);
    upright.CalcDrawCommandSize(nullptr);
    EXPECT_GT(across.GetWidth(), across.GetHeight());
    // The sizes are thousandths of a millimetre, so the tolerance is a tenth of a millimetre, room
    // for rounding to whole pixels.
    EXPECT_NEAR(upright.GetWidth(), across.GetHeight(), 100);
    EXPECT_NEAR(upright.GetHeight(), across.GetWidth(), 100);
}

// The steps build on one command. A box wider than the symbol is kept, one too narrow grows, and
// only AutoSize makes the command smaller.
TEST_F(ppDrawBarCodeTest, WithoutAutoSizeTheCommandGrowsToTheSymbolButNeverShrinks)
{
    TppDrawBarCode command(nullptr);
    command.SetData(QStringLiteral("ABC"));
    command.SetAutoSize(false);
    command.SetWidth(200000);
    command.SetHeight(30000);
    command.CalcDrawCommandSize(nullptr);
    EXPECT_EQ(command.GetWidth(), 200000);
    // The box holds bars and text; the symbol's foot below the text (a
    // quarter of its height) comes on top.
    EXPECT_GT(command.GetHeight(), 30000);
    EXPECT_LT(command.GetHeight(), 34000);
    command.SetWidth(1000);
    // The call before has made the command higher, so the height is set again to give this step
    // the same start.
    command.SetHeight(30000);
    command.CalcDrawCommandSize(nullptr);
    EXPECT_GT(command.GetWidth(), 1000);
    // Set again so that the last check measures what AutoSize takes away from 30000, not from a
    // height that had grown.
    command.SetHeight(30000);
    command.SetAutoSize(true);
    command.CalcDrawCommandSize(nullptr);
    EXPECT_LT(command.GetHeight(), 30000);
}

// The first column of the metafile drawn at its own size that holds a dark
// pixel; -1 when none does.
int32_t FirstDarkColumn(TMetafile& aMetafile)
{
    TBitmap bitmap;
    // The bitmap has the metafile's own size, so nothing is scaled and a column found here is a
    // column of the metafile.
    bitmap.SetSize(aMetafile.GetWidth(), aMetafile.GetHeight());
    TCanvas& canvas = *bitmap.GetCanvas();
    // White goes down first, so pixels the metafile leaves alone do not count as dark.
    canvas.FillSolidRect(TRect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()), clWhite);
    canvas.StretchDraw(TRect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()), &aMetafile);
    // Columns form the outer loop, so the first hit is the leftmost dark pixel whatever its row.
    // The low byte of a TColor is red, which is enough to tell black bars from white.
    for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
        for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
            if ((canvas.GetPixel(x, y) & 0xFF) < 128)
                return x;
    return -1;
}

// One command serves all rows, so each row sets the alignment and every border property again.
TEST_F(ppDrawBarCodeTest, TheMetafilePlacesTheSymbolAlongItsBoxAndInsideTheBorder)
{
    const int32_t ppi = ppGetPrinter()->GetPixelsPerInch(pprtHorizontal);
    // The expected columns are worked out for 300 pixels per inch, so at another resolution the
    // test stops here.
    ASSERT_EQ(ppi, 300);
    auto command = Fim(orLeftToRight);
    command->SetTransparent(false);
    // Going through the printer's resolution makes the box exactly 1000 pixels wide, so the
    // expected columns are whole numbers: 500 - 27 = 473 centred and 1000 - 54 = 946 at the right.
    command->SetWidth(ppToMMThousandthsPPI(1000, utPrinterPixels, ppi));
    command->SetHeight(ppToMMThousandthsPPI(200, utPrinterPixels, ppi));
    command->SetBarWidth(ppToMMThousandthsPPI(3, utPrinterPixels, ppi)); // three pixels a module
    struct Case {
        TppAlignHorizontalType Align;
        float BorderWeight;
        int32_t Expected; // the first bar's column
    };
    // The symbol is 18 x 3 = 54 pixels wide; its first bar starts it.
    const Case cases[] = {
        {ahLeft, 0, 0},
        {ahCenter, 0, 1000 / 2 - 54 / 2},
        {ahRight, 0, 1000 - 54},
        // A border of 1 point is Round(300 / 72) = 4 pixels at 300 ppi and
        // moves a symbol whose left edge it draws; 2 points are 8.
        {ahLeft, 2, 8},
    };
    for (const Case& c : cases) {
        command->SetAlignBarCode(c.Align);
        command->GetBorder()->SetBorderPositions(c.BorderWeight > 0 ? TppBorderPositions{bpLeft, bpTop} : TppBorderPositions{});
        command->GetBorder()->SetVisible(c.BorderWeight > 0);
        command->GetBorder()->SetWeight(c.BorderWeight);
        // A white border is not dark, so the column found is that of the first bar and not of the
        // border line.
        command->GetBorder()->SetColor(clWhite);
        std::unique_ptr<TMetafile> metafile = command->AsMetaFile();
        ASSERT_TRUE(metafile);
        EXPECT_EQ(metafile->GetWidth(), 1000);
        EXPECT_EQ(FirstDarkColumn(*metafile), c.Expected) << int(c.Align) << ' ' << c.BorderWeight;
    }
}

// The error is recorded in CodeOK in all cases. What differs is whether the user is told, and that
// depends on the call and on whether the command is printing.
TEST_F(ppDrawBarCodeTest, Code128ErrorsAreToldOnlyOutsidePrintingAndNeverByDevices)
{
    TppDrawBarCode command(nullptr);
    command.SetBarCodeType(bcCode128);
    command.SetData(QStringLiteral("1234")); // no start character
    command.CalcDrawCommandSize(nullptr);
    EXPECT_FALSE(command.GetCodeOK());
    ASSERT_EQ(Messages.size(), 1);
    // The expected text is built from the encoder's own result, so the test follows a change of
    // wording.
    EXPECT_EQ(Messages[0], ppCode128ErrorText(ppCode128Encode(QStringLiteral("1234"))));
    // Drawing, and the metafile devices ask for, stay silent.
    Messages.clear();
    // The flag is set back before each silent call, so the silence cannot come from an error that
    // was already noted.
    command.SetCodeOK(true);
    TRecordingCanvas canvas;
    command.CalcBarCodeSize(&canvas);
    command.SetCodeOK(true);
    command.AsMetaFile();
    EXPECT_TRUE(Messages.isEmpty());
    // A command made while printing, or read back from a page stream.
    for (bool streamed : {false, true}) {
        TppDrawBarCode printing(nullptr);
        printing.SetBarCodeType(bcCode128);
        printing.SetData(QStringLiteral("1234"));
        if (streamed)
            printing.Loaded();
        else
            printing.SetPrinting(true);
        printing.CalcDrawCommandSize(nullptr);
        EXPECT_FALSE(printing.GetCodeOK());
        EXPECT_TRUE(Messages.isEmpty()) << streamed;
    }
}

// Equality looks at the font's name, size and style but not its colour, so the red font must leave
// the two commands equal, while a different wide bar ratio must not.
TEST_F(ppDrawBarCodeTest, EqualCommandsShareSettingsAndFontsNameSizeAndStyle)
{
    TppDrawBarCode a(nullptr), b(nullptr);
    for (TppDrawBarCode* command : {&a, &b}) {
        command->SetData(QStringLiteral("ABC"));
        command->GetFont()->SetName(QStringLiteral("Arial"));
        command->GetFont()->SetSize(9);
    }
    b.GetFont()->SetColor(clRed); // the colour is BarColor's business
    EXPECT_TRUE(a.EqualTo(&b));
    b.SetWideBarRatio(2.5f);
    EXPECT_FALSE(a.EqualTo(&b));
    TppDrawBarCode copy(nullptr);
    copy.Assign(&b);
    EXPECT_TRUE(copy.EqualTo(&b));
    EXPECT_EQ(copy.GetData(), QStringLiteral("ABC"));
}

// Passing means getting through without a crash and with a portrait size of at most 800000 each
// way, however large the stored values are.
TEST_F(ppDrawBarCodeTest, AbsurdStoredSettingsDrawWithinBounds)
{
    struct Case {
        TppBarCodeType Type;
        int32_t BarWidth;
        float Ratio;
        QString Data;
        int32_t Width, Height;
    };
    // The rows try bar widths whose multiples overflow 32 bits, zero and negative widths, a ratio
    // far outside the integer range, a text of 100000 characters, a barcode type of 200 and a box
    // of the largest possible size.
    const Case cases[] = {
        {bcUPC_A, 2147483647, 3, "01234567890", 10000, 10000},
        {bcCode39, 0, 3, "ABC", 10000, 10000},
        {bcCode39, -254, 3, "ABC", -5, -5},
        {bcInt2of5, 254, 1e30f, "1234", 10000, 10000},
        {bcCode128, 254, 3, QString(100000, u'a'), 10000, 10000},
        {TppBarCodeType(200), 254, 3, "ABC", 10000, 10000},
        {bcFIM, 2147483647, 3, "A", 2147483647, 2147483647},
    };
    for (const Case& c : cases) {
        TppDrawBarCode command(nullptr);
        // While printing, errors in the data open no dialog, so the rows can be run for their
        // sizes alone.
        command.SetPrinting(true);
        command.SetBarCodeType(c.Type);
        command.SetBarWidth(c.BarWidth);
        command.SetWideBarRatio(c.Ratio);
        command.SetData(c.Data);
        command.SetAutoSize(false);
        command.SetWidth(c.Width);
        command.SetHeight(c.Height);
        // The 9 is outside the four orientations. The command is kept between rounds, so each one
        // starts from the size the round before left.
        for (TppBarCodeOrientation o : {orLeftToRight, orBottomToTop, TppBarCodeOrientation(9)}) {
            command.SetOrientation(o);
            command.CalcDrawCommandSize(nullptr);
            EXPECT_LE(command.GetPortraitWidth(), 800000);
            EXPECT_LE(command.GetPortraitHeight(), 800000);
            TRecordingCanvas canvas;
            command.DrawBarCode(&canvas, 0, true, TPoint(96, 96), 0);
        }
    }
}

TEST_F(ppDrawBarCodeTest, AWorkerThreadMeasuresAndRecordsLikeTheMainThreadWithoutAskingAnyone)
{
    // Every command is built afresh by this, so the threads share no command. Without AutoEncode
    // the data is an error, with it the same data is valid.
    auto make = [] {
        auto command = std::make_unique<TppDrawBarCode>(nullptr);
        command->SetBarCodeType(bcCode128);
        command->SetData(QStringLiteral("1234")); // no start character: an error to tell
        return command;
    };
    auto valid = make();
    valid->SetAutoEncode(true);
    valid->CalcDrawCommandSize(nullptr);
    const std::unique_ptr<TMetafile> mainMetafile = valid->AsMetaFile();
    // Cleared so that a message found later can only come from the worker.
    Messages.clear();
    int32_t width = 0, height = 0, metafileWidth = 0;
    bool silent = false;
    std::thread worker([&] {
        auto invalid = make();
        invalid->CalcDrawCommandSize(nullptr);
        // True when the worker did find the error. Together with the empty message list this shows
        // that it was noted but not told.
        silent = !invalid->GetCodeOK();
        auto command = make();
        command->SetAutoEncode(true);
        command->CalcDrawCommandSize(nullptr);
        width = command->GetWidth();
        height = command->GetHeight();
        metafileWidth = command->AsMetaFile()->GetWidth();
    });
    // The sizes and the message list are touched by the worker, so they may be read only after the
    // join.
    worker.join();
    EXPECT_TRUE(silent);
    EXPECT_TRUE(Messages.isEmpty());
    EXPECT_EQ(width, valid->GetWidth());
    EXPECT_EQ(height, valid->GetHeight());
    EXPECT_EQ(metafileWidth, mainMetafile->GetWidth());
}

TEST_F(ppDrawBarCodeTest, APageStreamKeepsTheSettingsAndTheReadCommandCountsAsPrinting)
{
    TppPage page(nullptr);
    auto* command = new TppDrawBarCode(nullptr);
    command->SetBarCodeType(bcEAN_13);
    // Twelve digits: the thirteenth of an EAN-13 is the check digit.
    command->SetData(QStringLiteral("978020137962"));
    command->SetAddOnCode(QStringLiteral("52495"));
    command->SetOrientation(orTopToBottom);
    command->SetWideBarRatio(2.5f);
    command->SetBarColor(clNavy);
    command->SetLeft(1000);
    command->SetWidth(40000);
    command->SetHeight(30000);
    // This ties the command to the page, so that ppWritePage finds it there. The test keeps its
    // pointer for the comparison at the end.
    command->SetPage(&page);
    TBytesStream stream;
    ppWritePage(stream, &page);
    // The page fuzz target starts from this page.
    QFile seed(TestOutput::FilePath(QStringLiteral("barcode.page")));
    // The file is a by-product. If it cannot be opened, the test goes on without it.
    if (seed.open(QIODevice::WriteOnly))
        seed.write(stream.GetBytes());
    // A second stream over the same bytes starts at its beginning, so no position has to be reset.
    TBytesStream again(stream.GetBytes());
    const std::unique_ptr<TppPage> read = ppReadPage(again);
    ASSERT_EQ(read->GetDrawCommandCount(), 1);
    auto* back = dynamic_cast<TppDrawBarCode*>(read->GetDrawCommandForIndex(0));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->EqualTo(command));
    // The written command was not printing, so the flag on the other one comes from being read.
    // The two counted as equal just above, so EqualTo leaves this flag out.
    EXPECT_FALSE(command->GetPrinting());
    EXPECT_TRUE(back->GetPrinting());
}

} // namespace
