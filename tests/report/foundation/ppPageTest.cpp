/*
 * Exercises a report page as the holder of its draw commands, from joining and leaving through
 * copying and comparing to scripting and streaming. Commands are made without an owner and handed
 * to a page by SetPage, after which the page frees them, so the tests seldom delete one. A
 * command's flags decide which of the page's extra lists it enters, and those lists must follow it
 * when it moves, dies or is read back. The stream tests write a page to bytes, then look at the
 * bytes as text or rebuild a page from them with ppReadPage.
 */
#include "platform/core/ObjectText.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/myDrawCheckBox.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppEmailSettings.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppRTTI.h"
#include "tests/report/foundation/PageFixtures.h"

#include <gtest/gtest.h>

namespace {

// Registration runs again before each test, so it has to bear being repeated within one process.
class PageTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterReportFoundationClasses(); }

    // Makes a command with no owner and gives it to aPage, so the pointer returned is only
    // borrowed and dies with the page. The text is set only for classes derived from TppDrawText;
    // for others, such as TppDrawLine, aText is dropped at compile time.
    template <class T = TppDrawText> T* Command(TppPage& aPage, const QString& aText = QString())
    {
        auto* drawCommand = new T(nullptr);
        if constexpr (std::is_base_of_v<TppDrawText, T>)
            drawCommand->SetText(aText);
        drawCommand->SetPage(&aPage);
        return drawCommand;
    }
};

TEST_F(PageTest, ClickableListExistsOnlyWhileNotEmpty)
{
    // Asking an empty page for clickable 0 gives null, not an index error.
    TppPage page(nullptr);
    EXPECT_EQ(page.GetClickableCount(), 0);
    EXPECT_EQ(page.GetClickable(0), nullptr);
    auto* clickable = new TppDrawText(nullptr);
    // The flag is set before the page is, so the page has to notice it when the command joins.
    clickable->SetClickable(true);
    clickable->SetPage(&page);
    EXPECT_TRUE(page.HasClickables());
    EXPECT_EQ(page.GetClickable(0), clickable);
    // Deleting a command takes it out of the page's command list and its clickable list; an entry
    // left in either would dangle.
    delete clickable;
    EXPECT_FALSE(page.HasClickables());
    EXPECT_EQ(page.GetDrawCommandCount(), 0);
}

TEST_F(PageTest, SettingThePageMovesACommandWithItsLists)
{
    // Both flags put the command in two extra lists as well as the main one. Moving it must empty
    // all three on the first page and fill them on the second, or the first page would keep a
    // pointer it no longer owns.
    TppPage first(nullptr);
    TppPage second(nullptr);
    auto* total = new TppDrawVariable(nullptr);
    total->SetLookAhead(true);
    total->SetClickable(true);
    total->SetPage(&first);
    ASSERT_TRUE(first.HasUpdateables());
    total->SetPage(&second);
    EXPECT_EQ(first.GetDrawCommandCount(), 0);
    EXPECT_FALSE(first.HasUpdateables());
    EXPECT_FALSE(first.HasClickables());
    EXPECT_EQ(second.GetDrawCommandForIndex(0), total);
    EXPECT_TRUE(second.HasUpdateables());
    EXPECT_EQ(second.GetClickable(0), total);
}

TEST_F(PageTest, ABorrowedCommandStaysItsPagesAndNeverDiesWithTheBorrower)
{
    // SetPage makes a page the command's owner, while AddDrawCommand on another page only lists it
    // there: both counts are 1, and GetPage still names the lender.
    TppPage lender(nullptr);
    auto* text = Command(lender, QStringLiteral("emprestado"));
    {
        TppPage borrower(nullptr);
        borrower.AddDrawCommand(text);
        EXPECT_EQ(borrower.GetDrawCommandCount(), 1);
        EXPECT_EQ(lender.GetDrawCommandCount(), 1);
        EXPECT_EQ(text->GetPage(), &lender);
        borrower.RemoveDrawCommand(text);
        EXPECT_EQ(borrower.GetDrawCommandCount(), 0);
        EXPECT_EQ(text->GetPage(), &lender);
        // Added again so that the borrower is destroyed while it still lists the command.
        borrower.AddDrawCommand(text);
    }
    // The borrower is gone; the command lives on with its own page.
    ASSERT_EQ(lender.GetDrawCommandCount(), 1);
    // Reading the text touches the object itself, which a count on the lender alone would not do.
    EXPECT_EQ(text->GetText(), QStringLiteral("emprestado"));

    TppPage borrower(nullptr);
    borrower.AddDrawCommand(text);
    delete text; // freed by its own side: the borrower forgets it
    EXPECT_EQ(borrower.GetDrawCommandCount(), 0);
}

TEST_F(PageTest, AssignCopiesEachCommandAsItsOwnClass)
{
    // The copies are new objects of the same classes, owned by the target. CopyNo is the exception
    // among the numbers set here: it stays 0 in the target although the source has 2, and EqualTo
    // still holds, so that comparison does not take CopyNo into account.
    TppPage source(nullptr);
    Command(source, QStringLiteral("a"));
    Command<TppDrawLine>(source);
    Command<TmyDrawCheckBox>(source, QStringLiteral("b"));
    source.SetAbsolutePageNo(7);
    source.SetCopyNo(2);
    source.GetEmailSettings()->SetSubject(QStringLiteral("Proposta"));
    TppPage target(nullptr);
    // The target starts with five commands and must end with three, which shows that Assign
    // replaces the old ones. Appending would give eight.
    for (int i = 0; i < 5; ++i)
        Command(target, QString::number(i));
    target.Assign(&source);
    ASSERT_EQ(target.GetDrawCommandCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        TppDrawCommand* copy = target.GetDrawCommandForIndex(i);
        // Comparing ClassType catches a copy made as a common base class, which would lose the
        // fields of the line or the check box.
        EXPECT_EQ(copy->ClassType(), source.GetDrawCommandForIndex(i)->ClassType());
        EXPECT_NE(copy, source.GetDrawCommandForIndex(i));
        EXPECT_EQ(copy->GetPage(), &target);
        EXPECT_TRUE(copy->EqualTo(source.GetDrawCommandForIndex(i)));
    }
    EXPECT_TRUE(target.EqualTo(&source));
    EXPECT_EQ(target.GetAbsolutePageNo(), 7);
    EXPECT_EQ(target.GetCopyNo(), 0);
    EXPECT_EQ(target.GetEmailSettings()->GetSubject(), QStringLiteral("Proposta"));
}

TEST_F(PageTest, EqualToNamesTheFirstDifference)
{
    // The pages agree at indexes 0 to 2 and differ at 3, where one has "d" and the other "x". The
    // message gives the class and that zero-based index.
    TppPage first(nullptr);
    TppPage second(nullptr);
    QString message;
    for (const QString& text : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}) {
        Command(first, text);
        Command(second, text == QLatin1String("d") ? QStringLiteral("x") : text);
    }
    EXPECT_FALSE(first.EqualTo(&second, message));
    EXPECT_EQ(message, QStringLiteral("Error: TppDrawText(3)"));
    // Now there are five commands against four. The text at index 3 still differs, yet the message
    // stays empty, so unequal counts end the comparison before any command is looked at.
    Command(first, QStringLiteral("e"));
    message.clear();
    EXPECT_FALSE(first.EqualTo(&second, message));
    EXPECT_TRUE(message.isEmpty());
}

TEST_F(PageTest, OrderIsFiftyThreeCharacters)
{
    // The key is one field of 13 characters and four of 10, 53 in all, each number padded on the
    // left with spaces. A space sorts before the digits, so for non-negative numbers that fit
    // their fields, comparing the strings compares the numbers.
    TppDrawText text(nullptr);
    EXPECT_EQ(text.Order(), QString(12, u' ') + u'0' + (QString(9, u' ') + u'0').repeated(4));
    text.SetReportSaveNo(3000);
    text.SetComponentSaveNo(12);
    EXPECT_EQ(text.Order().size(), 53);
    // The report number fills the first field, nine spaces and "3000"; the component number fills
    // the last, eight spaces and "12".
    EXPECT_TRUE(text.Order().startsWith(QStringLiteral("         3000")));
    EXPECT_TRUE(text.Order().endsWith(QStringLiteral("        12")));
}

TEST_F(PageTest, ExpansionKeysAreTrimmedButKeepTheirCase)
{
    // The other command comes first, so the search has to go past one that does not match. Spaces
    // around the key asked for are ignored, but "grupo 1" does not find "Grupo 1" and gives null.
    TppPage page(nullptr);
    Command(page)->SetExpansionKey(QStringLiteral("outro"));
    auto* wanted = Command(page);
    wanted->SetExpansionKey(QStringLiteral("Grupo 1"));
    EXPECT_EQ(page.GetDrawCommandForExpansionKey(QStringLiteral("  Grupo 1 ")), wanted);
    EXPECT_EQ(page.GetDrawCommandForExpansionKey(QStringLiteral("grupo 1")), nullptr);
}

TEST_F(PageTest, ClearKeepsTheFirstPageFlagAndTheColour)
{
    // Every value is moved off its default first, so each check can tell a value that was kept
    // from one that was reset. Code that reuses a cleared page must set the first page flag itself
    // if it should change.
    TppPage page(nullptr);
    Command(page);
    page.SetFirstPage(true);
    page.SetLastPage(true);
    page.SetColor(0x00ABCDEF);
    page.SetAbsolutePageNo(4);
    page.SetFileSuffix(QStringLiteral("_a"));
    page.Clear();
    EXPECT_EQ(page.GetDrawCommandCount(), 0);
    EXPECT_TRUE(page.GetFirstPage());
    EXPECT_FALSE(page.GetLastPage());
    EXPECT_EQ(page.GetColor(), 0x00ABCDEF);
    EXPECT_EQ(page.GetAbsolutePageNo(), 0);
    EXPECT_TRUE(page.GetFileSuffix().isEmpty());
}

TEST_F(PageTest, ASecondOutlineCommandIsRefusedBeforeAnythingChanges)
{
    // Both ways onto a page, SetPage and AddDrawCommand, must refuse before touching anything. If
    // SetPage left the old page first and threw afterwards, the command would belong to no page.
    TppPage page(nullptr);
    TppPage other(nullptr);
    auto* first = Command<TppOutlineDrawCommand>(page);
    auto* second = Command<TppOutlineDrawCommand>(other);
    EXPECT_THROW(second->SetPage(&page), EOutlineError);
    EXPECT_THROW(page.AddDrawCommand(second), EOutlineError);
    EXPECT_EQ(page.GetDrawCommandCount(), 1);
    EXPECT_EQ(page.GetOutlineDrawCommand(), first);
    EXPECT_EQ(second->GetPage(), &other);
    EXPECT_EQ(other.GetDrawCommandCount(), 1);
}

TEST_F(PageTest, DescriptionsAndScaledSizes)
{
    TppPage page(nullptr);
    page.SetAbsolutePageNo(3);
    page.SetAbsolutePageCount(12);
    EXPECT_EQ(page.GetDescription(), QStringLiteral("Página 3 de 12"));
    EXPECT_EQ(page.GetPageNoDescription(), QStringLiteral("Página 3"));
    // Page sizes are held in thousandths of a millimetre, so 210000 is 210 mm.
    page.GetPageDef()->SetmmWidth(210000);
    page.GetPageDef()->SetmmHeight(297000);
    // 210 mm at 96 dpi is 794 screen pixels; 297 mm 1123.
    EXPECT_EQ(page.GetScaledWidth(100, utScreenPixels), 794);
    // The size is rounded to whole pixels before it is scaled: 1123 halved is 561.5, which gives
    // 562. Scaling the unrounded 1122.52 would give 561.26 and so 561.
    EXPECT_EQ(page.GetScaledHeight(50, utScreenPixels), 562);
}

TEST_F(PageTest, ScriptsReachPagesAndCommandsThroughTheirAdapters)
{
    TppPage page(nullptr);
    TppPage other(nullptr);
    auto* first = Command(page, QStringLiteral("um"));
    Command(page, QStringLiteral("dois"));
    const TraRTTI* pageAdapter = TraRTTIClassRegistry::GetRTTIClass(TppPage::ClassInfo());
    ASSERT_NE(pageAdapter, nullptr);
    int32_t count = 0;
    EXPECT_TRUE(pageAdapter->GetPropValue(&page, QStringLiteral("DrawCommandCount"), &count));
    EXPECT_EQ(count, 2);
    // The parameter list holds pointers to these locals, slot 0 for the index going in and slot 1
    // for the command coming out, so both variables must outlive the call.
    std::unique_ptr<TraParamList> params = pageAdapter->GetParams(QStringLiteral("DrawCommands"));
    int32_t index = 1;
    TppDrawCommand* found = nullptr;
    params->CreateValuePointer(0, &index);
    params->CreateValuePointer(1, &found);
    EXPECT_TRUE(pageAdapter->CallMethod(&page, QStringLiteral("DrawCommands"), true, params.get()));
    EXPECT_EQ(found, page.GetDrawCommandForIndex(1));

    const TraRTTI* commandAdapter = TraRTTIClassRegistry::GetRTTIClass(TppDrawText::ClassInfo());
    ASSERT_NE(commandAdapter, nullptr);
    TraPropRec rec;
    // Clickable is marked read-only in its property record, and SetPropValue answers false for it
    // instead of throwing.
    ASSERT_TRUE(commandAdapter->GetPropRec(TppDrawText::ClassInfo(), QStringLiteral("Clickable"), rec));
    EXPECT_TRUE(rec.IsReadOnly);
    EXPECT_FALSE(commandAdapter->SetPropValue(first, QStringLiteral("Clickable"), TraValue(true)));
    // Writing Page from a script does the same as SetPage: the command leaves its old page, whose
    // count drops from 2 to 1.
    EXPECT_TRUE(commandAdapter->SetPropValue(first, QStringLiteral("Page"), TraValue(&other)));
    EXPECT_EQ(first->GetPage(), &other);
    EXPECT_EQ(page.GetDrawCommandCount(), 1);
}

// ---- Streams

TEST_F(PageTest, StreamKeepsColourAlwaysBorderAndEmailOnlyWhenUsed)
{
    // Only one of the two commands gets a visible border, so a count of exactly 1 shows that the
    // other writes none. The colour is written although nobody set it.
    TppPage page(nullptr);
    Command(page, QStringLiteral("sem borda"));
    auto* framed = Command(page, QStringLiteral("com borda"));
    framed->GetBorder()->SetBorderPositions({bpTop});
    framed->GetBorder()->SetVisible(true);
    QString text = PageText(PageBytes(&page));
    EXPECT_TRUE(text.contains(QStringLiteral("Color = clWhite")));
    EXPECT_EQ(text.count(QStringLiteral("Border.Visible = True")), 1);
    EXPECT_FALSE(text.contains(QStringLiteral("EmailSettings")));
    EXPECT_FALSE(text.contains(QStringLiteral("OnClick")));
    // One recipient is enough to bring the e-mail settings into the stream.
    page.GetEmailSettings()->GetRecipients()->Add(QStringLiteral("a@b.c"));
    text = PageText(PageBytes(&page));
    EXPECT_TRUE(text.contains(QStringLiteral("EmailSettings.Recipients.Strings")));
}

TEST_F(PageTest, ReadingBringsBackAnEqualPageWithItsLists)
{
    // Equality alone would not show that the lists were rebuilt, so the clickable, updateable and
    // outline lookups are checked on the copy too. Each must come from the commands as they are
    // read.
    const std::unique_ptr<TppPage> original = MakeFullPage(true);
    TBytesStream stream(PageBytes(original.get()));
    const std::unique_ptr<TppPage> copy = ppReadPage(stream);
    QString message;
    EXPECT_TRUE(copy->EqualTo(original.get(), message)) << qPrintable(message);
    EXPECT_EQ(copy->GetClickableCount(), 1);
    EXPECT_TRUE(copy->HasUpdateables());
    EXPECT_NE(copy->GetOutlineDrawCommand(), nullptr);
    EXPECT_EQ(copy->GetEmailSettings()->GetRecipients()->GetStrings(0),
              QStringLiteral("compras@prefeitura.gov.br"));
    EXPECT_EQ(copy->GetAbsolutePageCount(), 12);
    auto* image = dynamic_cast<TppDrawImage*>(copy->GetDrawCommandForClass(TppDrawImage::ClassInfo()));
    ASSERT_NE(image, nullptr);
    // A width above zero means that the picture's data was decoded again, not just that an image
    // command exists.
    EXPECT_GT(image->GetPicture()->GetWidth(), 0);
}

TEST_F(PageTest, OldStreamsLoseTheirComponentNameAndClickBytes)
{
    // What an older version wrote: a command with its component's name and
    // the raw bytes of a click handler.
    const QByteArray text = "object TppPage\r\n"
                            "  Color = clWhite\r\n"
                            "  object TppDrawText\r\n"
                            "    Clickable = True\r\n"
                            "    Left = 10\r\n"
                            "    Height = 20\r\n"
                            "    Top = 30\r\n"
                            "    Width = 40\r\n"
                            "    ComponentName = 'ppLabel1'\r\n"
                            "    OnClick = {0102030405060708}\r\n"
                            "  end\r\n"
                            "end\r\n";
    // The old properties must be read past without an error, for the rest of the command still
    // counts: Clickable is kept and puts it in the page's list, while the handler bytes must not
    // turn into something callable.
    TBytesStream stream(ObjectTextToBinary(text));
    const std::unique_ptr<TppPage> page = ppReadPage(stream);
    ASSERT_EQ(page->GetDrawCommandCount(), 1);
    TppDrawCommand* drawCommand = page->GetDrawCommandForIndex(0);
    EXPECT_FALSE(static_cast<bool>(drawCommand->OnClick));
    EXPECT_EQ(page->GetClickable(0), drawCommand);
    // Writing the page again leaves the old name out, so an old stream is brought up to date by
    // reading and saving it.
    EXPECT_FALSE(PageText(PageBytes(page.get())).contains(QStringLiteral("ComponentName")));
}

TEST_F(PageTest, ForeignOrBrokenStreamsBuildNothing)
{
    // PageBytes returns its own array, so the temporary page may die at the end of this statement.
    const QByteArray good = PageBytes(MakeFullPage(false).get());
    const QByteArray foreign =
        ObjectTextToBinary("object TppPage\r\n  object TppPageRequest\r\n  end\r\nend\r\n");
    const QByteArray nested = ObjectTextToBinary(
        "object TppPage\r\n  object TppDrawText\r\n    object TppDrawLine\r\n    end\r\n  end\r\nend\r\n");
    const QByteArray notAPage = ObjectTextToBinary("object TppDrawText\r\nend\r\n");
    const QByteArray twoOutlines = ObjectTextToBinary("object TppPage\r\n  object TppOutlineDrawCommand\r\n  end\r\n"
                                                      "  object TppOutlineDrawCommand\r\n  end\r\nend\r\n");
    // In order: a stream cut in half, one cut just after its four-byte signature, a class that is
    // no draw command, a command inside a command, a root that is not a page, a second outline,
    // and a damaged header. That last array states its length because a zero byte would otherwise
    // end the literal early.
    for (const QByteArray& bytes : {good.left(good.size() / 2), good.left(5), foreign, nested, notAPage,
                                    twoOutlines, QByteArray("TPF0\x06TppPage\x00", 14)}) {
        TBytesStream stream(bytes);
        EXPECT_THROW(ppReadPage(stream), Exception);
    }
}

} // namespace
