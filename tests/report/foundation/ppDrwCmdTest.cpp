/*
 * Checks the draw commands that make up a report page: text, lines, shapes, images, page variables
 * and check boxes. Most tests build a command on its own or place it on a TppPage, change its
 * properties and read back what it shows; the page supplies copy and page numbers. Streaming is
 * checked by writing a page to bytes, turning these into text and looking for property names, and
 * by reading a page back from text. Look-ahead totals travel another way, as events from a
 * communicator to the commands that listen to it.
 */
#include "platform/core/ObjectText.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/myDrawCheckBox.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppRTTI.h"
#include "tests/report/foundation/PageFixtures.h"
#include "tests/support/TestOutput.h"

#include <QDir>
#include <cstdint>
#include <gtest/gtest.h>

namespace {

class DrawCommandTest : public ::testing::Test {
protected:
    // Runs before each test, so a test that reads a page from a stream can count on the classes
    // being registered, even when it is run alone.
    void SetUp() override { RegisterReportFoundationClasses(); }
};

// Sends one look-ahead total as the look-ahead component does.
void SendTotal(TppCommunicator& aSender, QString aKey, int32_t aCount, QString aText)
{
    // The parameter indexes below follow the order of these AddParam calls. The pointers refer to
    // the function's own by-value arguments, which stay alive until the event has been sent.
    TraParamList params;
    params.AddParam(QStringLiteral("aLookAheadKey"), daString);
    params.AddParam(QStringLiteral("aTraversalCount"), daInteger);
    params.AddParam(QStringLiteral("aText"), daString);
    params.CreateValuePointer(0, &aKey);
    params.CreateValuePointer(1, &aCount);
    params.CreateValuePointer(2, &aText);
    aSender.SendEventNotify(&aSender, ppevLookAhead, &params);
}

TEST_F(DrawCommandTest, AlignmentAndTextAlignmentMoveTogether)
{
    TppDrawText text(nullptr);
    // The older Alignment has no value for full justification, so taFullJustified reads back as
    // taLeftJustify.
    const struct {
        TppTextAlignment Text;
        TAlignment Old;
    } cases[] = {{taRightJustified, taRightJustify}, {taCentered, taCenter}, {taFullJustified, taLeftJustify},
                 {taLeftJustified, taLeftJustify}};
    for (const auto& entry : cases) {
        text.SetTextAlignment(entry.Text);
        EXPECT_EQ(text.GetAlignment(), entry.Old);
    }
    // The link works in the other direction too: setting the older property changes TextAlignment.
    text.SetAlignment(taCenter);
    EXPECT_EQ(text.GetTextAlignment(), taCentered);
}

TEST_F(DrawCommandTest, AnEmptyTextValueReadsAsTheText)
{
    TppDrawText text(nullptr);
    text.SetText(QStringLiteral("total"));
    // No value has been set, so the text stands in for it. Once there are wrapped lines they take
    // the place of the text, each one ending in CR LF, the last included. A value that has been
    // set comes before both.
    EXPECT_EQ(text.GetValue().AsString(), QStringLiteral("total"));
    text.GetWrappedText()->Add(QStringLiteral("um"));
    text.GetWrappedText()->Add(QStringLiteral("dois"));
    EXPECT_EQ(text.GetValue().AsString(), QStringLiteral("um\r\ndois\r\n"));
    text.SetValue(Variant(QStringLiteral("valor")));
    EXPECT_EQ(text.GetValue().AsString(), QStringLiteral("valor"));
    text.SetValue(Variant());
    text.SetDataType(dtInteger);
    EXPECT_TRUE(VarIsEmpty(text.GetValue()));

    // Written as it is stored, so reading back does not invent a value.
    TppPage page(nullptr);
    auto* onPage = new TppDrawText(nullptr);
    onPage->SetText(QStringLiteral("total"));
    onPage->SetPage(&page);
    // GetValue would answer "total" for this command, so a writer that used it would store a Value
    // that nobody had set.
    EXPECT_FALSE(PageText(PageBytes(&page)).contains(QStringLiteral("Value =")));
}

TEST_F(DrawCommandTest, EqualityLeavesOutWhatDoesNotShow)
{
    TppDrawText a(nullptr), b(nullptr);
    // Font colour, angle and rotated origin all differ here and the commands still count as equal;
    // the font size alone makes them unequal.
    b.GetFont()->SetColor(clRed);
    b.SetAngle(45);
    b.SetRotatedOrigin(QPoint(5, 5));
    EXPECT_TRUE(a.EqualTo(&b));
    b.GetFont()->SetSize(12);
    EXPECT_FALSE(a.EqualTo(&b));

    TppDrawLine thin(nullptr), thick(nullptr);
    thick.SetWeight(3);
    // Weight is ignored in the comparison, while the width of the pen counts.
    EXPECT_TRUE(thin.EqualTo(&thick));
    thick.GetPen()->SetWidth(3);
    EXPECT_FALSE(thin.EqualTo(&thick));

    TppDrawShape plain(nullptr), shaded(nullptr);
    shaded.GetGradient()->SetEndColor(clBlue);
    EXPECT_FALSE(plain.EqualTo(&shaded));

    TppDrawVar date(nullptr), time(nullptr), pageNo(nullptr), otherPageNo(nullptr);
    time.SetVarType(vtTime);
    time.SetLeft(5000);
    // A variable of the default type equals a vtTime one in spite of the different type and a Left
    // that is 5000 off. Page numbers are stricter: two of them are equal until Top differs.
    EXPECT_TRUE(date.EqualTo(&time));
    pageNo.SetVarType(vtPageNo);
    otherPageNo.SetVarType(vtPageNo);
    EXPECT_FALSE(date.EqualTo(&pageNo));
    EXPECT_TRUE(pageNo.EqualTo(&otherPageNo));
    otherPageNo.SetTop(10);
    EXPECT_FALSE(pageNo.EqualTo(&otherPageNo));
}

TEST_F(DrawCommandTest, LookAheadTotalsOnlyGrowAndEndWithAnotherKey)
{
    TppCommunicator total(nullptr);
    TppDrawVariable variable(nullptr);
    variable.SetLookAheadKey(QStringLiteral("A"));
    variable.SetLookAhead(true);
    // From here on the totals sent by the communicator reach the variable, which filters them by
    // its look-ahead key.
    total.AddEventNotify(variable.GetWalkieTalkie());
    ASSERT_TRUE(variable.IsUpdateable());
    SendTotal(total, QStringLiteral("A"), 5, QStringLiteral("10"));
    SendTotal(total, QStringLiteral("A"), 3, QStringLiteral("7"));
    // The total with count 3 came after the one with count 5 and is dropped, so the text stays
    // "10" and does not fall back to "7".
    EXPECT_EQ(variable.GetText(), QStringLiteral("10"));
    // False while totals for key A may still arrive; the same call gives true once a total with
    // another key has been seen.
    EXPECT_FALSE(variable.Update());

    // A copy listens where its source listens.
    TppDrawVariable copy(nullptr);
    copy.Assign(&variable);
    // The copy takes over the listening but not the count. It starts at 0, so the next total, with
    // count 6, is news to the copy and to its source alike.
    EXPECT_EQ(copy.GetTraversalCount(), 0);
    SendTotal(total, QStringLiteral("A"), 6, QStringLiteral("12"));
    EXPECT_EQ(copy.GetText(), QStringLiteral("12"));
    EXPECT_EQ(variable.GetText(), QStringLiteral("12"));

    // Another key closes the total for A. The later one for A is ignored although its count of 20
    // is higher, and the text stays "12".
    SendTotal(total, QStringLiteral("B"), 9, QStringLiteral("99"));
    EXPECT_TRUE(variable.Update());
    SendTotal(total, QStringLiteral("A"), 20, QStringLiteral("50"));
    EXPECT_EQ(variable.GetText(), QStringLiteral("12"));
    variable.SetLookAhead(false);
    // Switching look-ahead off also gives up the listener, so the pointer from GetWalkieTalkie
    // must be asked for again after such a change.
    EXPECT_EQ(variable.GetWalkieTalkie(), nullptr);
}

TEST_F(DrawCommandTest, CopyNumbersComeFromThePage)
{
    TppPage page(nullptr);
    auto* description = new TppDrawVar(nullptr);
    description->SetVarType(vtCopyNoDesc);
    description->SetText(QStringLiteral("guardado"));
    // Without a page the stored text is returned. As soon as the command is on a page the text is
    // worked out from it, and "guardado" no longer shows.
    EXPECT_EQ(description->GetText(), QStringLiteral("guardado"));
    description->SetPage(&page);
    EXPECT_TRUE(description->GetText().isEmpty());
    page.SetCopyNo(2);
    page.GetPrinterSetup()->SetCopies(3);
    EXPECT_EQ(description->GetText(), QStringLiteral("Cópia # 2"));
    // The page still has copy number 2, but with two copies set the description keeps only its
    // label. The plain number further down prints "2" under the same settings.
    page.GetPrinterSetup()->SetCopies(2);
    EXPECT_EQ(description->GetText(), QStringLiteral("Cópia #"));
    auto* number = new TppDrawVar(nullptr);
    number->SetVarType(vtCopyNo);
    number->SetPage(&page);
    EXPECT_EQ(number->GetText(), QStringLiteral("2"));
}

TEST_F(DrawCommandTest, PageNumbersFollowThePageOnUpdate)
{
    TppPage page(nullptr);
    page.SetPageNo(2);
    page.SetPageCount(9);
    auto* pageSet = new TppDrawVar(nullptr);
    pageSet->SetVarType(vtPageSetDesc);
    pageSet->SetPage(&page);
    auto* count = new TppDrawCalc(nullptr);
    count->SetCalcType(ctPageCount);
    count->SetPage(&page);
    auto* date = new TppDrawVar(nullptr);
    date->SetPage(&page);
    // This variable keeps its default type, which does not depend on the page, so its own Update
    // reports false even after the page has been updated.
    EXPECT_FALSE(date->IsUpdateable());
    // The page passes the update on to its commands, and the expected texts come from the page
    // number 2 and page count 9 set above.
    page.Update(nullptr);
    EXPECT_EQ(pageSet->GetText(), QStringLiteral("Página 2 de 9"));
    EXPECT_EQ(count->GetText(), QStringLiteral("9"));
    EXPECT_FALSE(date->Update());
}

TEST_F(DrawCommandTest, ImagesAsBitmaps)
{
    TppDrawImage image(nullptr);
    EXPECT_EQ(image.AsBitmap(), nullptr);
    TPicture png;
    png.LoadFromFile(TestOutput::DataPath(QStringLiteral("images/png/rgba.png")));
    image.SetPicture(&png);
    TBitmap* bitmap = image.AsBitmap();
    ASSERT_NE(bitmap, nullptr);
    // The file is an RGBA image, yet the bitmap has 24 bits per pixel, so no alpha channel is left
    // in it.
    EXPECT_EQ(bitmap->GetPixelFormat(), pf24bit);
    EXPECT_EQ(bitmap->GetWidth(), png.GetWidth());
    EXPECT_EQ(bitmap->GetHeight(), png.GetHeight());
    // A second call returns the same object, so a caller does not get a bitmap of its own.
    EXPECT_EQ(image.AsBitmap(), bitmap);

    TPicture emf;
    // Takes whichever metafile comes first in the folder, so the test is not bound to a file name.
    // If there is none, value(0) is empty and the path is that of the folder itself.
    emf.LoadFromFile(TestOutput::DataPath(QStringLiteral("images/emf/") +
                                          QDir(TestOutput::DataPath(QStringLiteral("images/emf")))
                                              .entryList({QStringLiteral("*.emf")})
                                              .value(0)));
    image.SetPicture(&emf);
    // A metafile has no bitmap to offer, and the one made for the PNG before must not be returned
    // in its place.
    EXPECT_EQ(image.AsBitmap(), nullptr);
}

TEST_F(DrawCommandTest, StreamRulesOfTheConcreteCommands)
{
    TppPage page(nullptr);
    auto* level = new TppDrawText(nullptr);
    level->SetPage(&page);
    auto* rotated = new TppDrawText(nullptr);
    rotated->SetAngle(30);
    rotated->SetRotatedOrigin(QPoint(11, 22));
    rotated->SetPage(&page);
    auto* framedShape = new TppDrawShape(nullptr);
    framedShape->GetBorder()->SetBorderPositions({bpTop});
    framedShape->GetBorder()->SetVisible(true);
    framedShape->GetPen()->SetColor(clRed);
    framedShape->SetPage(&page);
    auto* openShape = new TppDrawShape(nullptr);
    openShape->GetPen()->SetColor(clRed);
    openShape->SetPage(&page);
    auto* unstored = new TppDrawImage(nullptr);
    TPicture png;
    png.LoadFromFile(TestOutput::DataPath(QStringLiteral("images/png/rgb.png")));
    unstored->SetPicture(&png);
    unstored->SetStoreImage(false);
    unstored->SetPage(&page);
    const QString text = PageText(PageBytes(&page));
    // Only the text with an angle writes its origin; the level one leaves both properties out.
    EXPECT_EQ(text.count(QStringLiteral("RotatedOriginLeft = 11")), 1);
    EXPECT_EQ(text.count(QStringLiteral("RotatedOriginTop = 22")), 1);
    // Both shapes have a red pen, but the colour is written once. The visible border is all that
    // sets the two shapes apart.
    EXPECT_EQ(text.count(QStringLiteral("Pen.Color = clRed")), 1);
    // The image does hold a picture; StoreImage set to false is what keeps the data out of the
    // stream.
    EXPECT_FALSE(text.contains(QStringLiteral("Picture.Data")));
    EXPECT_FALSE(text.contains(QStringLiteral("TransparentColor")));
    EXPECT_FALSE(text.contains(QStringLiteral("IsMultiLine")));
    EXPECT_FALSE(text.contains(QStringLiteral("DataType = dtGraphic")));

    // Legacy names are read into their present places.
    const QByteArray legacy = ObjectTextToBinary("object TppPage\r\n"
                                                 "  object TppDrawText\r\n"
                                                 "    Alignment = taRightJustify\r\n"
                                                 "  end\r\n"
                                                 "  object TppDrawImage\r\n"
                                                 "    Center = True\r\n"
                                                 "  end\r\n"
                                                 "end\r\n");
    TBytesStream stream(legacy);
    const std::unique_ptr<TppPage> read = ppReadPage(stream);
    // The casts are unchecked and rely on the order of the objects in the text above: the text
    // command at index 0, the image at index 1.
    EXPECT_EQ(static_cast<TppDrawText*>(read->GetDrawCommandForIndex(0))->GetTextAlignment(), taRightJustified);
    EXPECT_TRUE(static_cast<TppDrawImage*>(read->GetDrawCommandForIndex(1))->GetCenter());
    const QString again = PageText(PageBytes(read.get()));
    EXPECT_FALSE(again.contains(QStringLiteral(" Center =")));
    // The leading space matters: without it the search would also find "TextAlignment =", the name
    // under which the property is written now.
    EXPECT_FALSE(again.contains(QStringLiteral(" Alignment =")));
}

// Twelve points are 16 pixels at 96 dots per inch, hence the height of -16, and 90 degrees are 900
// tenths. The remainder keeps its sign: INT32_MIN leaves -128 after whole turns of 360, which
// gives -1280, and INT32_MAX leaves 127, which gives 1270. Multiplying by ten before taking the
// remainder would overflow for both.
TEST_F(DrawCommandTest, RotatedFontsAreOwnedAndTurned)
{
    TFont font;
    font.SetName(QStringLiteral("Arial"));
    font.SetSize(12);
    font.SetStyle({fsBold, fsUnderline});
    const std::unique_ptr<TFont> rotated = ppCreateRotatedFont(font, 90);
    EXPECT_EQ(rotated->GetName(), QStringLiteral("Arial"));
    EXPECT_EQ(rotated->GetHeight(), -16);
    EXPECT_EQ(rotated->GetOrientation(), 900);
    EXPECT_TRUE(rotated->GetStyle().Contains(fsBold));
    EXPECT_TRUE(rotated->GetStyle().Contains(fsUnderline));

    // A page file can carry any angle: it turns as its remainder of a full
    // turn, and the tenths of a degree never overflow.
    for (const auto& [angle, orientation] : std::initializer_list<std::pair<int32_t, int32_t>>{
             {370, 100}, {-90, -900}, {INT32_MIN, -1280}, {INT32_MAX, 1270}})
        EXPECT_EQ(ppCreateRotatedFont(font, angle)->GetOrientation(), orientation) << angle;

    // 25400 thousandths of a millimetre are 25.4 mm, which is one inch.
    EXPECT_FLOAT_EQ(ppMMThousandthsToInches(25400), 1.0f);
}

TEST_F(DrawCommandTest, CheckBoxCommands)
{
    TmyDrawCheckBox checkBox(nullptr);
    EXPECT_TRUE(checkBox.GetChecked());
    EXPECT_EQ(checkBox.GetBooleanText(), QStringLiteral("True"));
    checkBox.SetChecked(false);
    checkBox.SetBooleanText(QStringLiteral("Sim"));
    TppDrawText plain(nullptr);
    plain.SetText(QStringLiteral("texto"));
    // The source is a plain text command with no checked state or boolean text, so these two keep
    // their values while the shared properties are copied.
    checkBox.Assign(&plain);
    EXPECT_FALSE(checkBox.GetChecked());
    EXPECT_EQ(checkBox.GetBooleanText(), QStringLiteral("Sim"));
    EXPECT_EQ(checkBox.GetText(), QStringLiteral("texto"));

    checkBox.SetLeft(1000);
    const std::unique_ptr<TppDrawText> compatible = checkBox.CreateCompatibleDrawText(nullptr);
    // The result is exactly a TppDrawText, not a descendant. It shows the boolean text "Sim" and
    // not the command's own text "texto", and it keeps the position.
    EXPECT_EQ(compatible->ClassType(), TppDrawText::ClassInfo());
    EXPECT_EQ(compatible->GetText(), QStringLiteral("Sim"));
    EXPECT_EQ(compatible->GetFont()->GetName(), QStringLiteral("Arial"));
    EXPECT_EQ(compatible->GetFont()->GetSize(), 10);
    EXPECT_EQ(compatible->GetLeft(), 1000);
    EXPECT_GT(compatible->GetWidth(), 0);
    checkBox.SetBooleanText(QString());
    // The width follows the boolean text, so an empty one gives a width of 0.
    EXPECT_EQ(checkBox.CreateCompatibleDrawText(nullptr)->GetWidth(), 0);
}

} // namespace
