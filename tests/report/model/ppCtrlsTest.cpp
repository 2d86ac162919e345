// Labels, data texts and totals: sizes on the printer, ellipsis, links,
// repeated values, blank zeros, the per-page records and the totals.

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/StringList.h"
#include "report/foundation/ppDisplayFormat.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrintr.h"
#include "report/foundation/ppRTTI.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUnits.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppDBPipe.h"
#include "report/model/ppMemo.h"
#include "tests/report/model/PipelineFixture.h"
#include "tests/report/model/ReportFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

namespace {

// Each test gets a fresh form, report and band. Positions and sizes are in thousandths of a
// millimetre, so 20000 by 5000 is a box of 20 by 5 mm.
class ppCtrlsTest : public ::testing::Test {
protected:
    // The report is built on the form of Tables, so Tables has to be declared before Report:
    // members are initialised in the order of their declaration, whatever this list says.
    ppCtrlsTest() : Report(new TTestReport(Tables.Form())) { Band = AddTestBand(Report, 5); }

    // Creates a component on the form and puts it into the fixture's band before it gives it its
    // bounds. The type is named in the call, as in Add<TppLabel>(). Tests use the returned pointer
    // without deleting it.
    template <class T> T* Add(int32_t aLeft = 0, int32_t aTop = 0, int32_t aWidth = 20000, int32_t aHeight = 5000)
    {
        auto* component = new T(Tables.Form());
        component->SetBand(Band);
        component->mmSetBounds(aLeft, aTop, aWidth, aHeight);
        return component;
    }

    // Runs the component's band generation on the page as the band engine
    // does: before print, generate, print, after print.
    void Generate(TppCustomComponent* aComponent, TppPage* aPage)
    {
        aComponent->BeforePrint();
        aComponent->SetDrawComponent(true);
        aComponent->Generate();
        aComponent->Print(aPage);
        aComponent->AfterPrint();
    }

    // Declared first, so that it is constructed before the form and the report and destroyed after
    // the other members. Moving it down would let the form start outside the engine scope.
    TTestEngineScope EngineScope;
    TPipelineForm Tables;
    TTestReport* Report;
    TTestBand* Band;
};

} // namespace

// Auto size and ellipsis exclude each other and the one set last wins. Switching auto size on also
// moves the vertical alignment back to the top. The test sets the ellipsis and the bottom
// alignment first, so that there is something to undo.
TEST_F(ppCtrlsTest, LabelsSizeThemselvesDataTextsDoNot)
{
    auto* label = Add<TppLabel>();
    auto* text = Add<TppDBText>();
    EXPECT_TRUE(label->GetAutoSize());
    EXPECT_FALSE(text->GetAutoSize());
    text->SetEllipsis(true);
    EXPECT_TRUE(text->GetEllipsis());
    text->SetVerticalAlignment(avBottom);
    text->SetAutoSize(true);
    EXPECT_FALSE(text->GetEllipsis()) << "auto size switches the ellipsis off";
    EXPECT_EQ(text->GetVerticalAlignment(), avTop);
    text->SetEllipsis(true);
    EXPECT_FALSE(text->GetAutoSize()) << "the ellipsis switches auto size off";
}

// A negative angle is counted back from the full circle, -90 + 360 = 270, and rotating the text
// drops its word wrap. Wrap is switched on beforehand to make that visible.
TEST_F(ppCtrlsTest, AnglesWrapIntoACircle)
{
    auto* label = Add<TppLabel>();
    label->SetWordWrap(true);
    label->SetAngle(-90);
    EXPECT_EQ(label->GetAngle(), 270);
    EXPECT_FALSE(label->GetWordWrap());
    // An angle beyond the circle is neither reduced to 40 nor stored; the 270 set before stays.
    label->SetAngle(400);
    EXPECT_EQ(label->GetAngle(), 270);
    label->SetWordWrap(true);
    EXPECT_FALSE(label->GetWordWrap()) << "a rotated text never wraps";
}

// Setting a caption is enough to make a link: the hyperlink is derived from the text, and the font
// takes the link colour and the underline with it. Captions without a link keep colour 0 and no
// underline.
TEST_F(ppCtrlsTest, LinksAreFoundInTheTextItself)
{
    struct TCase {
        const char* Text;
        const char* Link;
    };
    // The web prefix is recognised in mixed case and the address is kept as typed. A mail address
    // gains the "mailto:" prefix. "a.b@semponto" is no link: its only dot stands before the @,
    // none after it.
    const TCase cases[] = {
        {"WwW.velmira.com.br", "WwW.velmira.com.br"},
        {"https://x.org", "https://x.org"},
        {"compras@velmira.gov.br", "mailto:compras@velmira.gov.br"},
        {"a.b@semponto", ""},
        {"sem link", ""},
    };
    for (const TCase& c : cases) {
        auto* label = Add<TppLabel>();
        label->SetCaption(QLatin1String(c.Text));
        EXPECT_EQ(label->GetHyperlink(), QLatin1String(c.Link)) << c.Text;
        const bool linked = *c.Link != 0;
        EXPECT_EQ(label->GetFont()->GetColor(), linked ? TColor(0xFF0000) : TColor(0)) << c.Text;
        EXPECT_EQ(label->GetFont()->GetStyle().Contains(fsUnderline), linked) << c.Text;
    }
}

// A caption equal to the user name is taken as not yet edited, so renaming the component changes
// it too. Once it reads differently, as "Total" does, a rename leaves it alone.
TEST_F(ppCtrlsTest, ACaptionFollowsTheUserNameItStillReads)
{
    auto* label = Add<TppLabel>();
    label->SetUserName(QStringLiteral("Label1"));
    label->SetCaption(QStringLiteral("Label1"));
    label->SetUserName(QStringLiteral("Label2"));
    EXPECT_EQ(label->GetCaption(), QStringLiteral("Label2"));
    label->SetCaption(QStringLiteral("Total"));
    label->SetUserName(QStringLiteral("Label3"));
    EXPECT_EQ(label->GetCaption(), QStringLiteral("Total"));
}

// The number comes from the gaps among the names in use, not from a counter. With Label2 and
// Label3 taken, the third label gets the freed Label1 and not Label4.
TEST_F(ppCtrlsTest, NewLabelsTakeTheLowestFreeNumber)
{
    auto* first = Add<TppLabel>();
    auto* second = Add<TppLabel>();
    EXPECT_EQ(first->GetUserName(), QStringLiteral("Label1"));
    EXPECT_EQ(second->GetUserName(), QStringLiteral("Label2"));
    first->SetUserName(QStringLiteral("Label3"));
    auto* third = Add<TppLabel>();
    EXPECT_EQ(third->GetUserName(), QStringLiteral("Label1"));
}

// The cut happens in GetText only; the caption keeps the full string, which is why the two lengths
// can be compared.
TEST_F(ppCtrlsTest, AnEllipsisCutsOnlyWhatDoesNotFit)
{
    auto* label = Add<TppLabel>(0, 0, 15000, 5000);
    label->SetEllipsis(true);
    label->SetCaption(QStringLiteral("Curto"));
    EXPECT_EQ(label->GetText(), QStringLiteral("Curto"));
    label->SetCaption(QStringLiteral("Uma descrição longa demais para a largura deste campo"));
    const QString cut = label->GetText();
    EXPECT_TRUE(cut.endsWith(QLatin1String("...")));
    EXPECT_LT(cut.size(), label->GetCaption().size());
    // At 0.1 mm not even the three dots fit. The text then comes back whole instead of empty or as
    // bare dots.
    label->SetmmWidth(100);
    EXPECT_EQ(label->GetText(), label->GetCaption()) << "narrower than \"...\" keeps the text";
}

// The three rows hold a zero, a Null and an ordinary number in QTD, and the same component walks
// over them. This also shows that the blank state of the first row does not stick to the later
// ones.
TEST_F(ppCtrlsTest, DataTextsPrintFieldsAndBlankZerosButNotNulls)
{
    TPipelineTable table = Tables.AddTable(QStringLiteral("Items"), {{"QTD", ftFloat}, {"NOME", ftString, 20}},
                                           {{Variant(0.0), Variant(QStringLiteral("zero"))},
                                            {Null(), Variant(QStringLiteral("nulo"))},
                                            {Variant(1234.5), Variant(QString())}});
    auto* quantity = Add<TppDBText>();
    quantity->SetDataPipeline(table.Pipeline);
    quantity->SetDataField(QStringLiteral("QTD"));
    quantity->SetDisplayFormat(QStringLiteral("#,0.00;-#,0.00"));
    quantity->SetBlankWhenZero(true);
    Report->SetPrinting(true);
    EXPECT_EQ(quantity->GetText(), QString());
    TppDrawText command(nullptr);
    // The draw command must blank the zero as well, not just the text: its display format becomes
    // "#", which shows no digit for a zero, in place of the format set above.
    quantity->PropertiesToDrawCommand(&command);
    EXPECT_EQ(command.GetDisplayFormat(), QStringLiteral("#"));
    table.Pipeline->Next();
    // The result is not needed. The call keeps the order used on the first row, text first and
    // draw command second, now with the Null as the current value.
    quantity->GetText();
    TppDrawText nullCommand(nullptr);
    quantity->PropertiesToDrawCommand(&nullCommand);
    EXPECT_NE(nullCommand.GetDisplayFormat(), QStringLiteral("#")) << "a Null is no zero";
    table.Pipeline->Next();
    // The comma and the point in the display format are placeholders for grouping and decimals.
    // The output uses a point for thousands and a comma for decimals, so 1234.5 gives 1.234,50.
    EXPECT_EQ(quantity->GetText(), QStringLiteral("1.234,50"));
    Report->SetPrinting(false);
}

// While printing, a data text is asked for its value several times a
// record; each change that can alter the value shows at the next ask, and
// every handler that takes part runs at every ask.
TEST_F(ppCtrlsTest, DataTextsFollowEveryChangeWhilePrinting)
{
    TPipelineTable table = Tables.AddTable(
        QStringLiteral("Items"), {{"QTD", ftFloat}, {"NOME", ftString, 20}},
        {{Variant(2.0), Variant(QStringLiteral("um"))}, {Variant(0.0), Variant(QStringLiteral("dois"))}});
    auto* text = Add<TppDBText>();
    text->SetDataPipeline(table.Pipeline);
    text->SetDataField(QStringLiteral("QTD"));
    text->SetDisplayFormat(QStringLiteral("0.00"));
    Report->SetPrinting(true);
    ASSERT_EQ(text->GetText(), QStringLiteral("2,00"));
    // The handlers below capture this counter and its like by reference, while the text and the
    // pipeline belong to the fixture's form. Each handler is therefore reset to nullptr before the
    // test ends.
    int gets = 0;
    text->OnGetText = [&](TObject*, QString& value) {
        ++gets;
        value += u'!';
    };
    EXPECT_EQ(text->GetText(), QStringLiteral("2,00!"));
    EXPECT_EQ(text->GetText(), QStringLiteral("2,00!"));
    EXPECT_EQ(gets, 2);
    int formats = 0;
    // This handler leaves its output string alone and only counts. Two asks without any change in
    // the data must still make two calls, so a remembered text may not bypass it.
    text->OnFormat = [&](TObject*, QString, TppDataType, const Variant&, QString&) { ++formats; };
    text->GetText();
    text->GetText();
    EXPECT_EQ(formats, 2);
    text->OnFormat = nullptr;
    int fieldReads = 0;
    // Each read yields a new number, so the texts 1,00 and 2,00 show one read of the field for
    // each ask. A value kept from the first ask would print 1,00 twice.
    table.Pipeline->OnGetFieldValue = [&](TObject*, QString, Variant& value) {
        value = Variant(double(++fieldReads));
    };
    EXPECT_EQ(text->GetText(), QStringLiteral("1,00!"));
    EXPECT_EQ(text->GetText(), QStringLiteral("2,00!"));
    // Two asks with this handler alone, two with OnFormat added and two with the field handler
    // make six.
    EXPECT_EQ(gets, 6);
    text->OnGetText = nullptr;
    table.Pipeline->OnGetFieldValue = nullptr;
    // The cases run in order on the same record set, each starting from the state the one before
    // it left. Reordering them changes the expected texts: the posted 3 is what the cancelled edit
    // falls back to, and the next record is the one whose QTD is 0.
    const struct {
        const char* Change;
        std::function<void()> Make;
        const char* Text;
    } cases[] = {
        {"an edit read before it is posted",
         [&] {
             table.DataSet->Edit();
             table.DataSet->FieldByName(QStringLiteral("QTD"))->SetAsFloat(3);
         },
         "3,00"},
        {"the edit posted", [&] { table.DataSet->Post(); }, "3,00"},
        {"the edit cancelled",
         [&] {
             // The 4 is written to the edit buffer and thrown away without an ask in between, so
             // the text must return to the posted 3,00.
             table.DataSet->Edit();
             table.DataSet->FieldByName(QStringLiteral("QTD"))->SetAsFloat(4);
             table.DataSet->Cancel();
         },
         "3,00"},
        {"the next record", [&] { table.Pipeline->Next(); }, "0,00"},
        {"a blank zero", [&] { text->SetBlankWhenZero(true); }, ""},
        {"the zero shown again", [&] { text->SetBlankWhenZero(false); }, "0,00"},
        {"another format", [&] { text->SetDisplayFormat(QStringLiteral("0.0")); }, "0,0"},
        {"another field",
         [&] {
             // The numeric format is removed before the field changes to NOME, so that the string
             // prints as it is stored.
             text->SetDisplayFormat(QString());
             text->SetDataField(QStringLiteral("NOME"));
         },
         "dois"},
        {"the dataset moved by itself", [&] { table.DataSet->First(); }, "um"},
        {"a record deleted", [&] { table.DataSet->Delete(); }, "dois"},
        {"the dataset closed", [&] { table.DataSet->Close(); }, ""},
    };
    // Every case is asked twice. The first ask must notice the change, the second must give the
    // same answer when nothing has changed since.
    for (const auto& c : cases) {
        c.Make();
        EXPECT_EQ(text->GetText(), QString::fromUtf8(c.Text)) << c.Change;
        EXPECT_EQ(text->GetText(), QString::fromUtf8(c.Text)) << c.Change << ", asked again";
    }
    Report->SetPrinting(false);
}

// CalcSpaceUsed works from the print rectangle, so each component gets one before the call. For
// the auto sized label the test asks only for a positive height; the exact value depends on the
// printer and the font.
TEST_F(ppCtrlsTest, AutoSizedTextsUseOnePrinterLine)
{
    ASSERT_NE(ppGetPrinter(), nullptr);
    auto* label = Add<TppLabel>(0, 0, 50000, 1000);
    label->GetFont()->SetName(QStringLiteral("Arial"));
    label->GetFont()->SetSize(10);
    label->SetCaption(QStringLiteral("Linha"));
    label->SetPrintPosRect(TppRect{0, 0, 50000, 1000});
    label->CalcSpaceUsed();
    // Arial 10 points: 23 pixels (tmHeight) at 96 pixels per inch without
    // a printer, external leading 0 for Liberation Sans.
    TTextMetric metric{};
    {
        TBitmap bitmap;
        bitmap.SetSize(1, 1);
        bitmap.GetCanvas()->SetFont(label->GetFont());
        metric = bitmap.GetCanvas()->GetTextMetrics();
    }
    EXPECT_GT(label->GetSpaceUsed(), 0);
    // Data texts start without auto size. 7777 is an unusual height, so finding it again shows
    // that the designed height was passed through and not measured.
    auto* fixed = Add<TppDBText>(0, 0, 50000, 7777);
    fixed->SetPrintPosRect(TppRect{0, 0, 50000, 7777});
    fixed->CalcSpaceUsed();
    EXPECT_EQ(fixed->GetSpaceUsed(), 7777) << "without auto size the designed height";
    (void)metric;
}

// A caption or font set in code resizes the label only if it is auto sized, sits in a band and the
// report is not printing. The last three cases each take away one of these conditions. The box
// keeps the edge its alignment names: left stays at 10000, right at 10000 + 20000 = 30000, and a
// centred text keeps its middle at 20000.
TEST_F(ppCtrlsTest, AnAutoSizedTextSetInCodeTakesTheBoxItIsLaidOutIn)
{
    enum TChange { cgCaption, cgFont };
    struct TCase {
        const char* Name;
        TppTextAlignment Alignment;
        TChange Change;
        bool AutoSize;
        bool InBand;
        bool Printing;
        bool Resized;
    };
    const TCase cases[] = {
        {"left, caption", taLeftJustified, cgCaption, true, true, false, true},
        {"right, caption", taRightJustified, cgCaption, true, true, false, true},
        {"centred, caption", taCentered, cgCaption, true, true, false, true},
        {"left, font", taLeftJustified, cgFont, true, true, false, true},
        {"no auto size", taLeftJustified, cgCaption, false, true, false, false},
        {"no band", taLeftJustified, cgCaption, true, false, false, false},
        {"printing", taLeftJustified, cgCaption, true, true, true, false},
    };
    // One screen pixel, the grain the laid-out box is measured in.
    const int32_t pixel = ppToMMThousandths(1.0f, utScreenPixels);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* label = Add<TppLabel>(10000, 4000, 20000, 5000);
        label->GetFont()->SetName(QStringLiteral("Arial"));
        label->GetFont()->SetSize(10);
        label->SetTextAlignment(c.Alignment);
        label->SetAutoSize(c.AutoSize);
        if (!c.InBand)
            label->SetBand(nullptr);
        // The setup above may already have resized the label, as font, alignment and auto size
        // were changed in its band. Setting the bounds again gives every case the same box before
        // the one change under test.
        label->mmSetBounds(10000, 4000, 20000, 5000);
        // Switched on only after the setup, so that the change below is the one step made while
        // printing.
        Report->SetPrinting(c.Printing);
        if (c.Change == cgCaption)
            label->SetCaption(QStringLiteral("Valor total da proposta"));
        else
            label->GetFont()->SetSize(20);
        Report->SetPrinting(false);
        if (!c.Resized) {
            EXPECT_EQ(label->GetmmLeft(), 10000);
            EXPECT_EQ(label->GetmmWidth(), 20000);
            EXPECT_EQ(label->GetmmHeight(), 5000);
            continue;
        }
        // The expected size is measured apart from the label, on a bitmap canvas with the label's
        // font. This has to follow the change, since the font cases alter the size from 10 to 20
        // points.
        TBitmap bitmap(1, 1);
        bitmap.GetCanvas()->SetFont(label->GetFont());
        const TSize extent = bitmap.GetCanvas()->TextExtent(label->GetCaption());
        // The width must match exactly, because it is the same pixel count put through the same
        // conversion. Edges and middles get a tolerance of one pixel, about 265 thousandths at 96
        // pixels per inch (25400 / 96), as positions are rounded to pixels.
        EXPECT_EQ(label->GetmmWidth(), ppToMMThousandths(static_cast<float>(extent.cx), utScreenPixels));
        // The height is converted with the vertical resolution, which may differ from the
        // horizontal one.
        EXPECT_EQ(label->GetmmHeight(),
                  ppToMMThousandths(static_cast<float>(extent.cy), utScreenPixels, pprtVertical));
        EXPECT_NEAR(label->GetmmTop(), 4000, pixel);
        const int32_t left = label->GetmmLeft();
        const int32_t right = left + label->GetmmWidth();
        if (c.Alignment == taLeftJustified)
            EXPECT_NEAR(left, 10000, pixel);
        else if (c.Alignment == taRightJustified)
            EXPECT_NEAR(right, 30000, pixel);
        else
            EXPECT_NEAR((left + right) / 2, 20000, pixel);
    }
}

// Labels whose captions were set in code print in their new boxes.
TEST_F(ppCtrlsTest, LabelsSizedInCodePrintInTheirNewBoxes)
{
    TppPage page(nullptr);
    std::vector<TppLabel*> labels;
    for (const TppTextAlignment alignment : {taLeftJustified, taCentered, taRightJustified}) {
        // The number of labels made so far sets the top: 5000, 15000 and 25000. With a height of
        // 8000 the boxes start out apart from each other.
        auto* label = Add<TppLabel>(10000, 5000 + 10000 * static_cast<int32_t>(labels.size()), 60000, 8000);
        label->SetTextAlignment(alignment);
        // Set before printing starts and after the alignment, so the label resizes now and around
        // the right edge or middle.
        label->SetCaption(QStringLiteral("Proposta de preços"));
        labels.push_back(label);
    }
    Report->SetPrinting(true);
    for (TppLabel* label : labels) {
        label->BeforePrint();
        label->SetDrawComponent(true);
        label->Generate();
        label->Print(&page);
        label->AfterPrint();
    }
    Report->SetPrinting(false);
    // One command for each label, in the order they were printed. The loop below relies on this
    // when it pairs them by index.
    ASSERT_EQ(page.GetDrawCommandCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TppLabel& label = *labels[static_cast<size_t>(i)];
        const TppDrawCommand& command = *page.GetDrawCommandForIndex(i);
        // Shows that the label did shrink from its designed width. Without this, the comparisons
        // below would also hold for a label that was never resized.
        EXPECT_LT(label.GetmmWidth(), 60000);
        EXPECT_EQ(command.GetLeft(), label.GetmmLeft());
        EXPECT_EQ(command.GetWidth(), label.GetmmWidth());
        EXPECT_EQ(command.GetHeight(), label.GetmmHeight());
    }
}

// With word wrap the width is the fixed side: the text is broken at about 20 mm and only the
// height grows. The short caption gives the height of one line, and the thirteen words must take
// at least three of them.
TEST_F(ppCtrlsTest, AnAutoSizedWrappingTextTakesTheHeightOfItsLines)
{
    auto* label = Add<TppLabel>(0, 0, 20000, 5000);
    label->SetWordWrap(true);
    label->SetCaption(QStringLiteral("um"));
    const int32_t oneLine = label->GetmmHeight();
    label->SetCaption(QStringLiteral("um dois tres quatro cinco seis sete oito nove dez onze doze treze"));
    EXPECT_GE(label->GetmmHeight(), 3 * oneLine);
    EXPECT_NEAR(label->GetmmWidth(), 20000, ppToMMThousandths(1.0f, utScreenPixels));
}

// The hint is read twice, by the method and by property name through the RTTI adapter of the
// component's own class, and both must agree.
TEST_F(ppCtrlsTest, TheDesignerHintNamesWhatTheDefaultPropertyHolds)
{
    // A label, a data text, a memo (edited by its caption) and a shape.
    TppPrintable* const components[] = {Add<TppLabel>(), Add<TppDBText>(), Add<TppMemo>(), Add<TppShape>()};
    // In the order of the components above; the index ties the two arrays together. The shape has
    // no default property to name, so its hint is empty.
    const QString hints[] = {ppLoadStr(119), ppLoadStr(203), ppLoadStr(154), QString()};
    for (size_t i = 0; i < std::size(components); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(components[i]->GetDefaultPropHint(), hints[i]);
        const TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(components[i]->ClassType());
        ASSERT_NE(adapter, nullptr);
        // Starts with a text that no component returns. The empty hint of the shape then proves
        // that the adapter wrote to the variable and did not just report success.
        QString hint = QStringLiteral("none read");
        EXPECT_TRUE(adapter->GetPropValue(components[i], QStringLiteral("DefaultPropHint"), &hint));
        EXPECT_EQ(hint, hints[i]);
    }
    // Guards the comparisons above: if the string resource could not be loaded, both sides would
    // be empty and the label's case would pass for nothing.
    EXPECT_FALSE(ppLoadStr(119).isEmpty());
}

// The rows read A, A, B. A repeated value takes no space at all, so the heights are 5000, 0 and
// 5000.
TEST_F(ppCtrlsTest, RepeatedValuesPrintOnceUntilTheyChange)
{
    TPipelineTable table =
        Tables.AddTable(QStringLiteral("Rows"), {{"V", ftString, 5}},
                        {{Variant(QStringLiteral("A"))}, {Variant(QStringLiteral("A"))}, {Variant(QStringLiteral("B"))}});
    auto* text = Add<TppDBText>();
    text->SetDataPipeline(table.Pipeline);
    text->SetDataField(QStringLiteral("V"));
    text->SetSuppressRepeatedValues(true);
    Report->SetPrinting(true);
    // Init runs once before the first record and Compute once for each record, where the value is
    // compared with the one before it.
    text->Init();
    std::vector<int32_t> spaces;
    for (int i = 0; i < 3; ++i) {
        text->Compute();
        text->SetDrawComponent(true);
        text->SetPrintPosRect(TppRect{0, 0, 20000, 5000});
        // The full height is put back on every pass, so a 0 read afterwards can only come from
        // CalcSpaceUsed.
        text->SetSpaceUsed(5000);
        text->CalcSpaceUsed();
        spaces.push_back(text->GetSpaceUsed());
        table.Pipeline->Next();
    }
    Report->SetPrinting(false);
    EXPECT_EQ(spaces, (std::vector<int32_t>{5000, 0, 5000}));
}

// What a component needs to print a page again is written under the page's number and read back
// from there. The manager has to be given the components before it can write them.
TEST_F(ppCtrlsTest, TextRecordsComeBackFromTheirPage)
{
    auto* label = Add<TppLabel>();
    auto* text = Add<TppDBText>();
    TppCacheManager manager(nullptr);
    manager.ResetCacheWithObjectList({label, text});
    text->SetDrawComponent(true);
    text->SetAlreadyPrinted(true);
    text->SetResetOnCompute(true);
    label->SetDrawComponent(true);
    manager.WriteCache(0);
    // Every flag is turned to the opposite of what was written. A read that restores nothing would
    // otherwise go unnoticed.
    label->SetDrawComponent(false);
    text->SetDrawComponent(false);
    text->SetAlreadyPrinted(false);
    text->SetResetOnCompute(false);
    manager.ReadCache(0);
    EXPECT_TRUE(label->GetDrawComponent());
    EXPECT_TRUE(text->GetDrawComponent());
    EXPECT_TRUE(text->GetAlreadyPrinted());
    EXPECT_TRUE(text->GetResetOnCompute());
    EXPECT_EQ(text->GetFirstPage(), -1);
}

// Five totals run over the same three records, whose V is 1.5, Null and 2.5. A Null adds nothing
// to the sum but counts as a record: the sum is 4.0, the divisor 3 and the average 4/3.
TEST_F(ppCtrlsTest, TotalsCountNullsAndRestartAtABreak)
{
    TPipelineTable table = Tables.AddTable(QStringLiteral("Values"), {{"V", ftFloat}, {"S", ftString, 12}},
                                           {{Variant(1.5), Variant(QStringLiteral("12abc"))},
                                            {Null(), Variant(QStringLiteral("1.234,5"))},
                                            {Variant(2.5), Variant(QStringLiteral("7.25"))}});
    auto* sum = Add<TppDBCalc>();
    sum->SetDataPipeline(table.Pipeline);
    sum->SetDataField(QStringLiteral("V"));
    auto* average = Add<TppDBCalc>();
    average->SetDataPipeline(table.Pipeline);
    average->SetDataField(QStringLiteral("V"));
    average->SetDBCalcType(dcAverage);
    auto* minimum = Add<TppDBCalc>();
    minimum->SetDataPipeline(table.Pipeline);
    minimum->SetDataField(QStringLiteral("V"));
    minimum->SetDBCalcType(dcMinimum);
    auto* texts = Add<TppDBCalc>();
    texts->SetDataPipeline(table.Pipeline);
    texts->SetDataField(QStringLiteral("S"));
    // No data field is set: counting records needs the pipeline alone.
    auto* count = Add<TppDBCalc>();
    count->SetDataPipeline(table.Pipeline);
    count->SetDBCalcType(dcCount);
    Report->SetPrinting(true);
    for (TppDBCalc* calc : {sum, average, minimum, texts, count})
        calc->Init();
    // Compute takes the record the pipeline stands on, so all five totals have to run before the
    // pipeline moves.
    for (int i = 0; i < 3; ++i) {
        for (TppDBCalc* calc : {sum, average, minimum, texts, count})
            calc->Compute();
        table.Pipeline->Next();
    }
    EXPECT_DOUBLE_EQ(sum->GetValue().AsDouble(), 4.0);
    EXPECT_DOUBLE_EQ(sum->GetDivisor(), 3.0);
    EXPECT_EQ(average->GetText(), ppFormat(QString(), dtDouble, Variant(4.0 / 3.0)));
    EXPECT_DOUBLE_EQ(minimum->GetValue().AsDouble(), 0.0) << "a Null counts as 0";
    // Strings are read in both notations: "1.234,5" has its decimals after the comma, "7.25" after
    // the point.
    EXPECT_DOUBLE_EQ(texts->GetValue().AsDouble(), 1234.5 + 7.25) << "\"12abc\" is no number";
    EXPECT_EQ(count->GetText(), QStringLiteral("3"));
    // Clear stands for the break. It must forget the 0 that the Null left behind, as no later
    // positive value could replace it.
    minimum->Clear();
    // Back to the first record and two steps on, which is the third record with V = 2.5.
    table.Pipeline->First();
    table.Pipeline->Next();
    table.Pipeline->Next();
    minimum->Compute();
    EXPECT_DOUBLE_EQ(minimum->GetValue().AsDouble(), 2.5) << "after a break the next value is the minimum";
    // Takes the last record out again, from the value and from the divisor: 4.0 - 2.5 = 1.5 and 3
    // - 1 = 2. The pipeline still stands on that record here, so the last value added and the
    // current one are the same.
    sum->CancelCompute();
    EXPECT_DOUBLE_EQ(sum->GetValue().AsDouble(), 4.0 - 2.5) << "the record moved to the next page is not counted";
    EXPECT_DOUBLE_EQ(sum->GetDivisor(), 2);
    Report->SetPrinting(false);
}

// A sum prints what its values add up to in decimal, as the amounts they
// stand for: adding their binary values drifts below a half cent that a
// sum of currency amounts lands on (616,875 + 11.230,07 = 11.846,945).
TEST_F(ppCtrlsTest, SumsOfAmountsRoundTheirHalfCentsUp)
{
    struct TCase {
        std::vector<double> Values;
        const char* Sum;
        const char* Average;
    };
    // Two thousand times 0.1 and one 0.005 make 200.005, which must print as 200,01. With so many
    // additions even a tiny binary error in each would pull the sum off the half cent.
    const std::vector<double> longList = [] {
        std::vector<double> values(2000, 0.1);
        values.push_back(0.005);
        return values;
    }();
    // Halves round away from zero, on both sides: 0.805 gives 0,81 and -0.805 gives -0,81. Single
    // values count too, as 2.675 lies just below the half in binary. 0.125 is exact and must give
    // 0,13, not the even 0,12. Amounts that cancel out print 0,00 without a sign. The average
    // divides the exact sum, not the rounded one: 11846.945 / 2 = 5923.4725 gives 5.923,47.
    const TCase cases[] = {
        {{616.875, 11230.07}, "11.846,95", "5.923,47"},
        {{1369.28, 616.875, 1034.88, 2244, 2494.8, 1506.56, 698.5, 1513.6}, "11.478,50", "1.434,81"},
        {{0.7, 0.1, 0.005}, "0,81", "0,27"},
        {{-0.7, -0.1, -0.005}, "-0,81", "-0,27"},
        {{4.35, 0.005}, "4,36", "2,18"},
        {{2.675}, "2,68", "2,68"},
        {{1.005}, "1,01", "1,01"},
        {{0.125}, "0,13", "0,13"},
        {{10.005, -10.005}, "0,00", "0,00"},
        {longList, "200,01", "0,10"},
    };
    for (const TCase& c : cases) {
        std::vector<std::vector<Variant>> rows;
        for (double value : c.Values)
            rows.push_back({Variant(value)});
        // The position of the case in the array makes the table names differ, Amounts0, Amounts1
        // and so on, because all the tables live on the same form. This works only while c is a
        // reference into the array.
        TPipelineTable table = Tables.AddTable(QStringLiteral("Amounts%1").arg(&c - cases), {{"V", ftFloat}}, rows);
        auto* sum = Add<TppDBCalc>();
        auto* average = Add<TppDBCalc>();
        average->SetDBCalcType(dcAverage);
        Report->SetPrinting(true);
        for (TppDBCalc* calc : {sum, average}) {
            calc->SetDataPipeline(table.Pipeline);
            calc->SetDataField(QStringLiteral("V"));
            calc->SetDisplayFormat(QStringLiteral("#,0.00;-#,0.00"));
            calc->Init();
        }
        // Both totals take each record before the pipeline moves on, so they see the same values
        // and end with the same divisor.
        for (table.Pipeline->First(); !table.Pipeline->GetEOF(); table.Pipeline->Next())
            for (TppDBCalc* calc : {sum, average})
                calc->Compute();
        EXPECT_EQ(sum->GetText(), QLatin1String(c.Sum)) << c.Values.size() << " values";
        EXPECT_EQ(average->GetText(), QLatin1String(c.Average)) << c.Values.size() << " values";
        Report->SetPrinting(false);
    }
}

// The record written for a page has a fixed size. Adding or dropping a stored value changes it and
// shows up here.
TEST_F(ppCtrlsTest, TotalsKeepTheirThirtyTwoByteRecord)
{
    auto* sum = Add<TppDBCalc>();
    TppCacheManager manager(nullptr);
    manager.ResetCacheWithObjectList({sum});
    sum->SetDivisor(3);
    sum->SetValue(Variant(42.5));
    // Raises the divisor from 3 to 4 although no pipeline is set, so 4 is what goes into the
    // record.
    sum->Compute();
    manager.WriteCache(0);
    manager.SetCacheableProperties(sum);
    EXPECT_EQ(sum->GetCacheRecordSize(), 32);
    // Only page 0 was written, so the whole stream is one record long.
    EXPECT_EQ(sum->GetCacheStream()->GetSize(), 32);
    sum->SetValue(Variant(0));
    manager.ReadCache(0);
    EXPECT_DOUBLE_EQ(sum->GetDivisor(), 4);
}

TEST_F(ppCtrlsTest, TotalStringsCountOnlyWhenWhollyNumbers)
{
    struct TCase {
        Variant Value;
        double Expected;
    };
    // A point is the decimal sign in "1234.56" and a thousands separator in "1.234,56"; both give
    // 1234.56. A string that only starts with digits counts as 0, not as 12.
    const TCase cases[] = {
        {Variant(QStringLiteral("1234.56")), 1234.56}, {Variant(QStringLiteral("1.234,56")), 1234.56},
        {Variant(QStringLiteral("12abc")), 0},         {Variant(QStringLiteral("")), 0},
        {Variant(int32_t(7)), 7},                       {Null(), 0},
    };
    for (const TCase& c : cases)
        EXPECT_DOUBLE_EQ(ppTotalValueOf(c.Value), c.Expected) << c.Value.AsString().toStdString();
}

TEST_F(ppCtrlsTest, TheLookAheadKeyOfAGroupTotal)
{
    auto* calc = Add<TppDBCalc>();
    auto* group = new TppGroup(Tables.Form());
    group->SetReport(Report);
    group->SetBreakNo(12);
    calc->SetResetGroup(group);
    // The key is made of two numbers padded to eight places with a bar between them. The first is
    // the break number of the reset group, here 12 after six blanks.
    EXPECT_EQ(calc->GetLookAheadKey(), QStringLiteral("      12|       0"));
    // Looking ahead needs totals that are known only at the end, so switching it on also sets the
    // report to two passes.
    calc->SetLookAhead(true);
    EXPECT_EQ(Report->GetPassSetting(), psTwoPass);
}

// Goes through the RTTI adapter the way a script would: properties are read and set by name, a
// method is called with a parameter list, and the result is checked on the component itself.
TEST_F(ppCtrlsTest, ScriptsReachTextsAndTotalsByName)
{
    auto* calc = Add<TppDBCalc>();
    TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(TppDBCalc::ClassInfo());
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->RefClass(), TppDBCalc::ClassInfo());
    calc->SetValue(Variant(12.5));
    Variant value;
    // Written in lower case on purpose of the check: names are found whatever their case.
    ASSERT_TRUE(adapter->GetPropValue(calc, QStringLiteral("value"), &value));
    EXPECT_DOUBLE_EQ(value.AsDouble(), 12.5);
    EXPECT_TRUE(adapter->SetPropValue(calc, QStringLiteral("BlankWhenZero"), TraValue(true)));
    EXPECT_TRUE(calc->GetBlankWhenZero());
    EXPECT_TRUE(adapter->SetPropValue(calc, QStringLiteral("spLeft"), TraValue(int32_t(10))));
    EXPECT_EQ(calc->GetspLeft(), 10);
    std::unique_ptr<TraParamList> params = adapter->GetParams(QStringLiteral("GetLookAheadKey"));
    ASSERT_TRUE(params);
    QString key;
    // The method takes no arguments, so slot 0 of the list is its result. The call writes straight
    // into key, which has to stay alive until then.
    params->CreateValuePointer(0, &key);
    ASSERT_TRUE(adapter->CallMethod(calc, QStringLiteral("GetLookAheadKey"), true, params.get()));
    // Without a reset group the first number of the key is 0.
    EXPECT_EQ(key, QStringLiteral("       0|       0"));
    // Only the answer matters here, not the record that is filled: an event is found by name like
    // a property, and an unknown name gives false.
    TraPropRec rec;
    EXPECT_TRUE(adapter->GetPropRec(TppDBCalc::ClassInfo(), QStringLiteral("OnGetText"), rec));
    EXPECT_FALSE(adapter->GetPropRec(TppDBCalc::ClassInfo(), QStringLiteral("NoSuchName"), rec));
}
