// The barcode components: their setters' refusals and side effects, the
// type change, sizing and alignment, streaming, data-aware reading and the
// scripting adapter.

#include "report/components/ppBarCod.h"

#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/ui/Dialogs.h"
#include "report/foundation/ppRTTI.h"
#include "report/foundation/ppRelatv.h"
#include "report/foundation/ppResourceManager.h"
#include "tests/report/foundation/ppPrinterTestSupport.h"
#include "tests/report/model/PipelineFixture.h"

#include <gtest/gtest.h>

namespace {

// Dialogs are answered with OK and their texts collected, so a refusal can be checked as a string
// and no test stops at a dialog.
class ppBarCodTest : public ppPrinterTest {
protected:
    void SetUp() override
    {
        ppPrinterTest::SetUp();
        // The answerer in place until now is kept for TearDown. The new one captures this, so it
        // must not outlive the fixture object.
        FSaved = TDialogSeam::SetAnswerer([this](const TDialogRequest& aRequest) {
            Messages << aRequest.Text;
            return TDialogAnswer(int32_t(mrOk));
        });
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the lambda that writes to Messages goes first,
        // then the base fixture.
        TDialogSeam::SetAnswerer(FSaved);
        ppPrinterTest::TearDown();
    }

    // The messages shown since the last call, one a line.
    std::string Shown() { return std::exchange(Messages, QStringList()).join(u'\n').toStdString(); }

    // Shown() empties this list as it reads it. A bare call to Shown() therefore discards what the
    // preparation of a test has produced.
    QStringList Messages;

private:
    TDialogAnswerer FSaved;
};

TEST_F(ppBarCodTest, StartsAsACode39OfTheSampleText)
{
    TppBarCode code(nullptr);
    EXPECT_EQ(code.GetBarCodeType(), bcCode39);
    EXPECT_EQ(code.GetData(), QStringLiteral("Barcode"));
    // Widths are thousandths of a millimetre: 254 is 0.254 mm, a hundredth of an inch.
    EXPECT_EQ(code.GetmmBarWidth(), 254);
    // The ratio is stored as if it were a length in inches: 3.0 * 25400 = 76200.
    EXPECT_EQ(code.GetmmWideBarRatio(), 76200);
    EXPECT_FLOAT_EQ(code.GetWideBarRatio(), 3.0f);
    EXPECT_EQ(code.GetFont()->GetName(), QStringLiteral("Courier New"));
    EXPECT_TRUE(code.GetAutoSize());
    EXPECT_TRUE(code.GetCodeOK());
    EXPECT_EQ(code.GetDefaultPropName(), QStringLiteral("Data"));
    EXPECT_EQ(code.GetIsUpdating(), 0);
    TppDBBarCode db(nullptr);
    EXPECT_EQ(db.GetData(), QStringLiteral("DBBarCode")); // the sample while designing without data
}

TEST_F(ppBarCodTest, ATypeChangeBringsItsSampleAndSettingsButAStoredTypeOnlyItself)
{
    TppBarCode code(nullptr);
    // No data or width is set here, so the values checked next come from the type change itself.
    code.SetBarCodeType(bcPostnet);
    EXPECT_EQ(code.GetData(), QStringLiteral("012345678"));
    EXPECT_TRUE(code.GetAutoSize());
    EXPECT_FALSE(code.GetPrintHumanReadable());
    EXPECT_EQ(code.GetmmBarWidth(), 508);
    code.SetBarCodeType(bcCode128);
    EXPECT_TRUE(code.GetAutoEncode());
    EXPECT_EQ(code.GetmmBarWidth(), 254);

    // Read from a template, the type changes nothing else.
    TppBarCode stored(nullptr);
    // The text below carries the same data after the type, so the width and PrintHumanReadable are
    // the telling checks: the setter would have left 508 and false, as above, while reading leaves
    // 254 and true.
    stored.SetData(QStringLiteral("HELLO"));
    const QByteArray text = "object TppBarCode\n  BarCodeType = bcPostnet\n  Data = 'HELLO'\nend\n";
    TBytesStream binary(ObjectTextToBinary(text));
    ReadComponentFromStream(binary, &stored);
    EXPECT_EQ(stored.GetBarCodeType(), bcPostnet);
    EXPECT_EQ(stored.GetData(), QStringLiteral("HELLO"));
    EXPECT_EQ(stored.GetmmBarWidth(), 254);
    EXPECT_TRUE(stored.GetPrintHumanReadable());
    EXPECT_EQ(Shown(), "");
}

TEST_F(ppBarCodTest, RefusedSettingsKeepTheOldValueAndSayWhy)
{
    // Set tries the refused value, Unchanged tells whether the old one still holds, and Id is the
    // resource string the dialog must show.
    struct Case {
        TppBarCodeType Type;
        std::function<void(TppBarCode&)> Set;
        std::function<bool(TppBarCode&)> Unchanged;
        int32_t Id;
    };
    // EAN-13 takes an add-on but refuses "123" for its length and "1a" for its letter, both with
    // 424. Code 39 takes none at all and answers 423 even to the well-formed "12".
    const Case cases[] = {
        {bcCode39, [](TppBarCode& c) { c.SetAddOnCode("12"); }, [](TppBarCode& c) { return c.GetAddOnCode().isEmpty(); }, 423},
        {bcEAN_13, [](TppBarCode& c) { c.SetAddOnCode("123"); }, [](TppBarCode& c) { return c.GetAddOnCode().isEmpty(); }, 424},
        {bcEAN_13, [](TppBarCode& c) { c.SetAddOnCode("1a"); }, [](TppBarCode& c) { return c.GetAddOnCode().isEmpty(); }, 424},
        {bcPostnet, [](TppBarCode& c) { c.SetAutoSize(false); }, [](TppBarCode& c) { return c.GetAutoSize(); }, 425},
        {bcIntelligentMail, [](TppBarCode& c) { c.SetAutoSize(false); }, [](TppBarCode& c) { return c.GetAutoSize(); }, 425},
        {bcFIM, [](TppBarCode& c) { c.SetAutoSize(false); }, [](TppBarCode& c) { return c.GetAutoSize(); }, 425},
        {bcUPC_A, [](TppBarCode& c) { c.SetAutoSizeFont(false); }, [](TppBarCode& c) { return c.GetAutoSizeFont(); }, 426},
        {bcCode39, [](TppBarCode& c) { c.SetBearerBars(true); }, [](TppBarCode& c) { return !c.GetBearerBars(); }, 429},
    };
    for (const Case& c : cases) {
        TppBarCode code(nullptr);
        code.SetBarCodeType(c.Type);
        // Drops anything the type change may have shown, so that the comparison below sees the
        // refused setter alone.
        Shown();
        c.Set(code);
        EXPECT_TRUE(c.Unchanged(code)) << c.Id;
        EXPECT_EQ(Shown(), ppLoadStr(c.Id).toStdString()) << c.Id;
    }
    // Accepted: an add-on on EAN-13 widens the symbol; AutoEncode off a
    // Code 128 is silently ignored.
    TppBarCode ean(nullptr);
    ean.SetBarCodeType(bcEAN_13);
    const int32_t width = ean.GetmmWidth();
    ean.SetAddOnCode(QStringLiteral("12"));
    // Strictly greater: the add-on must take part in the automatic sizing, not merely be stored.
    EXPECT_GT(ean.GetmmWidth(), width);
    ean.SetAutoEncode(true);
    EXPECT_FALSE(ean.GetAutoEncode());
    EXPECT_EQ(Shown(), "");
}

TEST_F(ppBarCodTest, NarrowWidthsOutsideTheLimitsAreRefusedWithTheLimitInTheComponentsUnits)
{
    TppBarCode code(nullptr);
    code.SetUnits(utInches);
    // 0.003 inch is about 76 thousandths of a millimetre, under the limit of 0.004 inch, about
    // 102. The width stays 254, and the message gives the limit with a decimal comma.
    code.SetBarWidth(0.003f);
    EXPECT_EQ(code.GetmmBarWidth(), 254);
    EXPECT_EQ(Shown(), ppFormatTags(ppLoadStr(427), {TVarRec(QStringLiteral("0,004"))}).toStdString());
    // The upper limit itself is accepted: 0.1 inch is 2540. The 0.11 tried next would be 2794 and
    // leaves 2540 in place.
    code.SetBarWidth(0.1f);
    EXPECT_EQ(code.GetmmBarWidth(), 2540);
    code.SetBarWidth(0.11f);
    EXPECT_EQ(code.GetmmBarWidth(), 2540);
    EXPECT_EQ(Shown(), ppFormatTags(ppLoadStr(428), {TVarRec(QStringLiteral("0,1"))}).toStdString());
    // The same lower limit is now told in millimetres: 0.004 * 25.4 = 0.1016, shown to three
    // decimals as 0,102.
    code.SetUnits(utMillimeters);
    code.SetBarWidth(0.05f);
    EXPECT_EQ(Shown(), ppFormatTags(ppLoadStr(427), {TVarRec(QStringLiteral("0,102"))}).toStdString());
    // NaN fails every ordered comparison, and 2147483648 is one more than an int32_t can hold, so
    // both need refusing before any conversion to an integer. Only the kept width is checked here,
    // not the messages.
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 2147483648.0f})
        code.SetBarWidth(bad);
    EXPECT_EQ(code.GetmmBarWidth(), 2540);
}

TEST_F(ppBarCodTest, WideBarRatioIsHeldAsInchesAndOnlyPositiveValuesCount)
{
    TppBarCode code(nullptr);
    // 2.5 * 25400 = 63500, with no loss on the way back.
    code.SetWideBarRatio(2.5f);
    EXPECT_EQ(code.GetmmWideBarRatio(), 63500);
    EXPECT_FLOAT_EQ(code.GetWideBarRatio(), 2.5f);
    // NaN would slip past a test for "zero or less", since that comparison is false for it. The
    // setter has to accept only what is greater than zero.
    for (float ignored : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()})
        code.SetWideBarRatio(ignored);
    EXPECT_EQ(code.GetmmWideBarRatio(), 63500);
}

TEST_F(ppBarCodTest, BarColourAndFontColourFollowEachOther)
{
    TppBarCode code(nullptr);
    code.SetBarColor(clNavy);
    EXPECT_EQ(code.GetFont()->GetColor(), clNavy);
    // The colour is changed on the font object, without calling the barcode, and must still show
    // up as its bar colour.
    code.GetFont()->SetColor(clMaroon);
    EXPECT_EQ(code.GetBarColor(), clMaroon);
}

TEST_F(ppBarCodTest, AnAutoSizedSymbolKeepsItsAlignmentInsideTheOldBox)
{
    for (TppAlignHorizontalType align : {ahLeft, ahRight, ahCenter}) {
        TppBarCode code(nullptr);
        code.SetAlignBarCode(align);
        // Moves the symbol without changing its size, so both edges are known before the data
        // grows.
        code.mmSetBounds(10000, 5000, code.GetmmWidth(), code.GetmmHeight());
        const int32_t left = code.GetmmLeft(), right = left + code.GetmmWidth();
        code.SetData(QStringLiteral("BARCODE-LONGER"));
        const int32_t grown = code.GetmmWidth() - (right - left);
        // Without growth the three alignments would give the same position and the checks below
        // would prove nothing.
        ASSERT_GT(grown, 0);
        EXPECT_EQ(code.GetAutoWidth(), code.GetmmWidth());
        EXPECT_EQ(code.GetmmTop(), 5000);
        // Left alignment keeps the left edge and right alignment the right one. Centred, the left
        // edge moves out by half the growth in integer division: a growth of 101 moves it by 50
        // and leaves 51 for the right side.
        if (align == ahLeft)
            EXPECT_EQ(code.GetmmLeft(), left);
        else if (align == ahRight)
            EXPECT_EQ(code.GetmmLeft() + code.GetmmWidth(), right);
        else
            EXPECT_EQ(code.GetmmLeft(), left - grown / 2);
    }
    // A vertical symbol is as wide as the horizontal one is high.
    TppBarCode code(nullptr);
    code.SetData(QStringLiteral("VERTICAL"));
    // Both are read before the turn, because SetOrientation resizes the symbol at once.
    const int32_t width = code.GetmmWidth(), height = code.GetmmHeight();
    code.SetOrientation(orTopToBottom);
    EXPECT_EQ(code.GetmmWidth(), height);
    EXPECT_EQ(code.GetmmHeight(), width);
}

TEST_F(ppBarCodTest, InvalidDataIsToldOnceAndLeavesTheComponentsSize)
{
    TppBarCode code(nullptr);
    code.SetBarCodeType(bcEAN_13);
    Shown();
    const int32_t width = code.GetmmWidth();
    // Five digits are too few for EAN-13. The width must stay that of the sample the type change
    // brought.
    code.SetData(QStringLiteral("12345"));
    EXPECT_FALSE(code.GetCodeOK());
    EXPECT_EQ(code.GetmmWidth(), width);
    // Shown() joins messages with line breaks, so a second dialog for the same data would make
    // this comparison fail.
    EXPECT_EQ(Shown(), ppLoadStr(431).toStdString());
    code.SetData(QString());
    EXPECT_FALSE(code.GetCodeOK());
    EXPECT_EQ(Shown(), ""); // empty data: no message
}

TEST_F(ppBarCodTest, TheStreamKeepsWidthsInThousandthsAndTruncatesStoredFractions)
{
    TComponent module(nullptr);
    auto* code = new TppBarCode(&module);
    code->SetName(QStringLiteral("ppBarCode1"));
    // The type comes first because changing it replaces the data and the bar width. The 381
    // expected in the stream is never set here: it is the width this type brings.
    code->SetBarCodeType(bcInt2of5);
    code->SetData(QStringLiteral("1234"));
    code->SetWideBarRatio(2.5f);
    TBytesStream stream;
    WriteComponentToStream(stream, code);
    const QByteArray text = ObjectBinaryToText(stream.GetBytes());
    EXPECT_TRUE(text.contains("mmBarWidth = 381")) << text.toStdString();
    EXPECT_TRUE(text.contains("mmWideBarRatio = 63500")) << text.toStdString();
    EXPECT_TRUE(text.contains("BarCodeType = bcInt2of5")) << text.toStdString();
    // The two leading spaces matter: "BarWidth =" alone would also be found inside "mmBarWidth =".
    EXPECT_FALSE(text.contains("  BarWidth =")) << text.toStdString();

    QByteArray fractions = text;
    // 508.9 tells truncation from rounding, which would give 509. The replacement finds its text
    // only if the width was written as checked above.
    fractions.replace("mmBarWidth = 381", "mmBarWidth = 508.9");
    TppBarCode read(nullptr);
    TBytesStream binary(ObjectTextToBinary(fractions));
    ReadComponentFromStream(binary, &read);
    EXPECT_EQ(read.GetBarCodeType(), bcInt2of5);
    EXPECT_EQ(read.GetData(), QStringLiteral("1234"));
    EXPECT_EQ(read.GetmmBarWidth(), 508);
    EXPECT_FLOAT_EQ(read.GetWideBarRatio(), 2.5f);
}

TEST_F(ppBarCodTest, ADataAwareBarcodeReadsItsFieldAndPrintsNullAsInvalidSilently)
{
    TPipelineForm tables;
    // Two records, one with a value and one with Null, so a single Next() goes from readable data
    // to none.
    TPipelineTable table = tables.AddTable(QStringLiteral("Codes"), {{"CODIGO", ftString, 40}},
                                           {{Variant(QStringLiteral("ABC"))}, {Null()}});
    auto* code = new TppDBBarCode(tables.Form());
    code->SetDataPipeline(table.Pipeline);
    code->SetDataField(QStringLiteral("CODIGO"));
    EXPECT_EQ(code->GetData(), QStringLiteral("ABC"));
    table.Pipeline->Next();
    EXPECT_EQ(code->GetData(), QString());
    TppDrawBarCode command(nullptr);
    // The check is made on the draw command, where the Null record must arrive as an invalid code
    // without a dialog.
    code->PropertiesToDrawCommand(&command);
    EXPECT_FALSE(command.GetCodeOK());
    EXPECT_EQ(Shown(), "");
    // A field name the table doesn't have gives the sample text again, as for a component with no
    // pipeline, and not the empty text of a Null.
    code->SetDataField(QStringLiteral("NENHUM"));
    EXPECT_EQ(code->GetData(), QStringLiteral("DBBarCode"));
}

TEST_F(ppBarCodTest, ScriptsReachTheSettingsByNameInAnyCase)
{
    TppBarCode code(nullptr);
    const TraRTTI* adapter = TraRTTIClassRegistry::GetRTTIClass(TppBarCode::ClassInfo());
    ASSERT_NE(adapter, nullptr);
    TraPropRec rec;
    ASSERT_TRUE(adapter->GetPropRec(TppBarCode::ClassInfo(), QStringLiteral("barcodetype"), rec));
    // Enumerated properties are passed as their ordinal. The type is set before the data, since a
    // type change would replace the data with its sample.
    EXPECT_TRUE(adapter->SetPropValue(&code, QStringLiteral("BARCODETYPE"), TraValue(int32_t(bcCode128))));
    EXPECT_EQ(code.GetBarCodeType(), bcCode128);
    EXPECT_TRUE(adapter->SetPropValue(&code, QStringLiteral("data"), TraValue(QStringLiteral("abc"))));
    TraValue value;
    EXPECT_TRUE(adapter->GetPropValue(&code, QStringLiteral("Data"), &value));
    EXPECT_EQ(value.AsString(), QStringLiteral("abc"));
    // A script sees the ratio itself, 3.0, and not the stored 76200.
    EXPECT_TRUE(adapter->GetPropValue(&code, QStringLiteral("widebarratio"), &value));
    EXPECT_FLOAT_EQ(float(value.AsFloat()), 3.0f);
    EXPECT_TRUE(adapter->GetPropValue(&code, QStringLiteral("Visible"), &value)); // the component adapter's
}

TEST_F(ppBarCodTest, BothClassesAreOnTheDesignersPalette)
{
    TppRegList& list = ppRegisteredComponents();
    EXPECT_GE(list.IndexOf(QStringLiteral("TppBarCode")), 0);
    EXPECT_GE(list.IndexOf(QStringLiteral("TppDBBarCode")), 0);
    // The draw command is no palette component. It is looked up by name in the class registry
    // instead.
    EXPECT_NE(GetClass(QStringLiteral("TppDrawBarCode")), nullptr);
}

} // namespace
