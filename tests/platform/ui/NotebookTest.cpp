// The notebook: a stack of pages of which only the active one shows.

#include "platform/ui/Notebook.h"
#include "platform/ui/Forms.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

namespace {

// The form owns the notebook, so the fixture frees neither itself. The constructor gives the
// notebook a parent and a size, which the page bounds are later compared with.
struct NotebookTest : ::testing::Test {
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();
    TNotebook* Book = new TNotebook(Form);

    NotebookTest()
    {
        Book->SetParent(Form);
        Book->SetBounds(0, 0, 200, 150);
    }

    QStringList Captions() const
    {
        QStringList captions;
        for (int32_t i = 0; i < Book->GetPageCount(); ++i)
            captions << Book->GetPage(i)->GetCaption();
        return captions;
    }
};

} // namespace

TEST_F(NotebookTest, OnlyTheActivePageShowsAndItFillsTheNotebook)
{
    // An empty notebook has index -1 and no active page.
    EXPECT_EQ(Book->GetPageIndex(), -1);
    EXPECT_EQ(Book->GetActivePage(), nullptr);
    TPage* a = Book->AddPage(QStringLiteral("A"));
    TPage* b = Book->AddPage(QStringLiteral("B"));
    EXPECT_EQ(Book->GetPageIndex(), 0) << "the first page becomes active";
    EXPECT_TRUE(a->GetVisible());
    EXPECT_FALSE(b->GetVisible());
    int32_t changes = 0;
    Book->OnPageChanged = [&](TObject*) { ++changes; };
    Book->SetPageIndex(1);
    Book->SetPageIndex(1);
    Book->SetPageIndex(7);
    // The first call changes the page, the second repeats the same index and the third is out of
    // range, so the event fires once.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(a->GetVisible());
    EXPECT_TRUE(b->GetVisible());
    EXPECT_EQ(b->GetBoundsRect(), Book->GetClientRect());
}

TEST_F(NotebookTest, MovingAndFreeingPagesKeepsTheActivePage)
{
    for (const char* caption : {"A", "B", "C"})
        Book->AddPage(QString::fromLatin1(caption));
    Book->SetPageIndex(1);
    // A moves from the front to the end, so B slides from index 1 to 0. The active page follows
    // the page itself and not its old index.
    Book->MovePage(0, 2);
    EXPECT_EQ(Captions(), QStringList({"B", "C", "A"}));
    EXPECT_EQ(Book->GetActivePage()->GetCaption(), QStringLiteral("B"));
    // A page freed from outside leaves the stack; the next one shows.
    delete Book->GetPage(0);
    EXPECT_EQ(Captions(), QStringList({"C", "A"}));
    EXPECT_EQ(Book->GetActivePage()->GetCaption(), QStringLiteral("C"));
    EXPECT_TRUE(Book->GetActivePage()->GetVisible());
    Book->SetPageIndex(1);
    // The active page A is the last in the stack, so with none after it the page before it, C,
    // takes over.
    Book->DeletePage(Book->GetPage(1));
    EXPECT_EQ(Book->GetActivePage()->GetCaption(), QStringLiteral("C"));
    Book->ClearPages();
    EXPECT_EQ(Book->GetPageCount(), 0);
    EXPECT_EQ(Book->GetPageIndex(), -1);
    EXPECT_EQ(Book->GetActivePage(), nullptr);
}
