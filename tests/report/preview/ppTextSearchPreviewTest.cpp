// The preview's search bar driven as a user does: typing a word, Enter,
// stepping through the hits and clearing, on a three-page report whose
// footer prints "Página n de 3" once a page.

#include "report/preview/ppTextSearchPreview.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Dib.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/ComCtrls.h"
#include "report/foundation/ppGraphicsDevice.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/printing/FilePrinter.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppPreviewFormSettings.h"
#include "report/preview/ppPageRenderer.h"
#include "report/preview/ppPreview.h"
#include "report/preview/ppPrvDlg.h"
#include "report/preview/ppScrollableScreenDevice.h"
#include "report/preview/ppTextSearchCustomEngine.h"
#include "report/preview/ppTextSearchRichTextEngine.h"
#include "report/preview/ppViewr.h"
#include "report/toolbar/ppPopupMenuBase.h"
#include "report/toolbar/ppToolbarWKV.h"
#include "report/toolbar/ppWKV.h"
#include "report/toolbar/ppWKVDkPanels.h"
#include "report/toolbar/ppWKVStatusBars.h"
#include "tests/report/foundation/ppPrinterTestSupport.h"
#include "tests/report/preview/PreviewFixture.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/ui/UiHarness.h"

#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Pixels of the highlight's background colour, as near as the viewer's
// 16-bit page pictures hold it.
bool IsHighlight(QRgb aPixel)
{
    const TColor highlight = ColorToRGB(clHighlight);
    return std::abs(qRed(aPixel) - int(highlight & 0xFF)) <= 8 &&
           std::abs(qGreen(aPixel) - int((highlight >> 8) & 0xFF)) <= 8 &&
           std::abs(qBlue(aPixel) - int((highlight >> 16) & 0xFF)) <= 8;
}

int32_t HighlightPixels(const QImage& aImage)
{
    int32_t count = 0;
    for (int32_t y = 0; y < aImage.height(); ++y)
        for (int32_t x = 0; x < aImage.width(); ++x)
            count += IsHighlight(aImage.pixel(x, y));
    return count;
}

struct ppTextSearchPreviewTest : ppPrinterTest {
    UiTest::TUiApp Ui;
    bool SinglePage = false;
    // Behind a single-page viewer: the pages the report keeps, or none.
    bool CachePages = true;
    // The report's search settings beyond enabled and visible.
    std::function<void(TppTextSearchSettings*)> TuneSettings;
    // Told of the preview form as soon as it exists, before any page.
    std::function<void(TppPrintPreview*)> FormCreated;
    std::unique_ptr<PreviewFixture> Report;
    TppPrintPreview* Form = nullptr;

    void TearDown() override
    {
        if (Form)
            Form->Close();
        UiTest::ProcessEvents();
        Report.reset();
        ppPrinterTest::TearDown();
    }

    // A three-page report previewed continuously with the search bar shown.
    // Waits for every page, or for that many (increments of 100) until the
    // viewer is idle; for one page, only until the first final page shows
    // while the rest generates.
    TppTextSearchPreview* Open(int32_t aPages = 3, int32_t aPagesToWaitFor = 0)
    {
        Report = std::make_unique<PreviewFixture>(PreviewFixture::RowsPerPage() * aPages);
        TppTextSearchSettings* settings = Report->Report->GetTextSearchSettings();
        settings->SetEnabled(true);
        settings->SetVisible(true);
        if (TuneSettings)
            TuneSettings(settings);
        if (FormCreated)
            Report->Report->OnPreviewFormCreate = [this](TObject*) {
                FormCreated(dynamic_cast<TppPrintPreview*>(Report->Report->GetPreviewForm()));
            };
        Report->Report->SetModalPreview(false);
        Report->Report->SetDeviceType(QStringLiteral("Screen"));
        Report->Report->GetPreviewFormSettings()->SetPageDisplay(pdContinuous);
        if (SinglePage) {
            // One page at a time, searched in the pages the report keeps.
            Report->Report->SetCachePages(CachePages);
            Report->Report->GetPreviewFormSettings()->SetSinglePageOnly(true);
        }
        Report->Report->Print();
        Form = dynamic_cast<TppPrintPreview*>(Report->Report->GetPreviewForm());
        if (!Form)
            return nullptr;
        Form->SetBounds(40, 40, 900, 700);
        UiTest::ShowForm(Form);
        UiTest::WaitUntil(
            [&] {
                auto* device = dynamic_cast<TppScrollableScreenDevice*>(Viewer()->GetScreenDevice());
                if (!device)
                    return Viewer()->GetAbsolutePageNo() > 0 && !Viewer()->GetBusy();
                if (aPagesToWaitFor == 1) {
                    const auto& shown = device->GetPageRenderer()->GetPagesViewed();
                    return !shown.empty() && shown.front()->GetFinal();
                }
                return (aPagesToWaitFor > 0 ? device->PagesGenerated() >= aPagesToWaitFor
                                            : device->LastPageGenerated()) &&
                       !Viewer()->GetBusy();
            },
            120000);
        return dynamic_cast<TppTextSearchPreview*>(Preview()->GetSearchPreview());
    }

    TppPreview* Preview() const { return dynamic_cast<TppPreview*>(Form->GetPreview()); }
    TppViewer* Viewer() const { return Form->GetPreview()->GetViewer(); }
    QString SearchStatus() const
    {
        TppWKVStatusPanels* panels = Preview()->GetStatusBarWkv()->GetPanels();
        return panels->GetCount() > 1 ? panels->GetItems(1)->GetText() : QString();
    }

    QString PageStatus() const
    {
        TppWKVStatusPanels* panels = Preview()->GetStatusBarWkv()->GetPanels();
        return panels->GetCount() > 0 ? panels->GetItems(0)->GetText() : QString();
    }

    // Runs aAction once, at the first point the search hands the event loop
    // while it is under way, its page progress showing: however fast the
    // pages are searched, the action lands in the middle of the search.
    void WhileSearching(TppTextSearchPreview* aSearch, std::function<void()> aAction)
    {
        Watch = std::make_unique<QTimer>();
        Watch->setInterval(0);
        QObject::connect(Watch.get(), &QTimer::timeout, [this, aSearch, aAction = std::move(aAction)] {
            if (!aSearch->GetActiveSearch() || !PageStatus().startsWith(QStringLiteral("Calculando a página ")))
                return;
            Watch->stop();
            aAction();
        });
        Watch->start();
    }
    std::unique_ptr<QTimer> Watch;

    static void TypeAndEnter(TppTextSearchPreview* aSearch, const QString& aText)
    {
        TEdit* edit = aSearch->GetSearchEdit();
        edit->SetFocus();
        edit->SetText(QString());
        UiTest::TypeText(aText);
        UiTest::Key(Qt::Key_Return);
        UiTest::ProcessEvents();
    }
};

} // namespace

TEST_F(ppTextSearchPreviewTest, TheToolbarShowsTheSearchBarWithItsControls)
{
    TppTextSearchPreview* search = Open();
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(Preview()->GetTextSearchButton()->GetVisible());
    EXPECT_TRUE(Preview()->GetTextSearchToolbar()->GetVisible());
    EXPECT_EQ(search->GetSearchButton()->GetCaption(), QStringLiteral("Localizar texto"));
    EXPECT_EQ(search->GetSearchDoneButton()->GetCaption(), QStringLiteral("Pronto"));
    EXPECT_FALSE(search->GetSearchDoneButton()->GetEnabled());
    for (TppWKVButton* button :
         {search->GetFirstButton(), search->GetPriorButton(), search->GetNextButton(), search->GetLastButton()})
        EXPECT_FALSE(button->GetEnabled());
    // Stacked: edit, the four step buttons, then the two buttons side by side.
    EXPECT_GT(search->GetFirstButton()->GetTop(), search->GetSearchEdit()->GetTop());
    EXPECT_GT(search->GetSearchButton()->GetTop(), search->GetFirstButton()->GetTop());
    EXPECT_EQ(search->GetSearchDoneButton()->GetLeft(),
              search->GetSearchButton()->GetLeft() + search->GetSearchButton()->GetWidth() + 6);
    EXPECT_EQ(search->GetTranslatedMinWidth(),
              search->GetSearchDoneButton()->GetLeft() + search->GetSearchDoneButton()->GetWidth() + 5);
    UiTest::SaveScreenshot(Form, QStringLiteral("search-panel"));
}

TEST_F(ppTextSearchPreviewTest, EnterSearchesAndTheStepButtonsMoveThePage)
{
    TppTextSearchPreview* search = Open();
    ASSERT_NE(search, nullptr);
    Viewer()->GotoPage(2);
    UiTest::ProcessEvents();
    TypeAndEnter(search, QStringLiteral("página"));
    EXPECT_TRUE(search->GetActiveSearch());
    EXPECT_EQ(search->GetSearchEngine()->GetTotalFound(), 3);
    EXPECT_EQ(Viewer()->GetAbsolutePageNo(), 1);
    EXPECT_EQ(SearchStatus(), QStringLiteral("Encontrado 1 de 3"));
    EXPECT_FALSE(search->GetPriorButton()->GetEnabled());
    EXPECT_TRUE(search->GetNextButton()->GetEnabled());
    EXPECT_TRUE(search->GetSearchDoneButton()->GetEnabled());

    // Paging the viewer changes its status; the hit count stays.
    Viewer()->NextPage();
    UiTest::ProcessEvents();
    EXPECT_EQ(SearchStatus(), QStringLiteral("Encontrado 1 de 3"));
    Viewer()->FirstPage();
    UiTest::ProcessEvents();

    struct Step {
        TppWKVButton* Button;
        int32_t Page;
        QString Status;
        bool Prior;
        bool Next;
    };
    const Step steps[] = {
        {search->GetNextButton(), 2, QStringLiteral("Encontrado 2 de 3"), true, true},
        {search->GetNextButton(), 3, QStringLiteral("Encontrado 3 de 3"), true, false},
        {search->GetPriorButton(), 2, QStringLiteral("Encontrado 2 de 3"), true, true},
        {search->GetFirstButton(), 1, QStringLiteral("Encontrado 1 de 3"), false, true},
        {search->GetLastButton(), 3, QStringLiteral("Encontrado 3 de 3"), true, false},
    };
    for (const Step& step : steps) {
        UiTest::Click(step.Button);
        UiTest::ProcessEvents();
        EXPECT_EQ(Viewer()->GetAbsolutePageNo(), step.Page) << step.Status.toStdString();
        EXPECT_EQ(SearchStatus(), step.Status);
        EXPECT_EQ(search->GetPriorButton()->GetEnabled(), step.Prior) << step.Status.toStdString();
        EXPECT_EQ(search->GetNextButton()->GetEnabled(), step.Next) << step.Status.toStdString();
    }
    UiTest::SaveScreenshot(Form, QStringLiteral("search-hits"));

    // The search button with the same text goes back to the first hit
    // without searching again.
    UiTest::Click(search->GetSearchButton());
    UiTest::ProcessEvents();
    EXPECT_EQ(Viewer()->GetAbsolutePageNo(), 1);
    EXPECT_EQ(search->GetSearchIndex(), 0);

    // "Pronto" clears the search and disables itself.
    UiTest::Click(search->GetSearchDoneButton());
    UiTest::ProcessEvents();
    EXPECT_FALSE(search->GetActiveSearch());
    EXPECT_EQ(SearchStatus(), QString());
    EXPECT_FALSE(search->GetSearchDoneButton()->GetEnabled());
    EXPECT_FALSE(search->GetNextButton()->GetEnabled());
}

TEST_F(ppTextSearchPreviewTest, TheStatusNamesTheOptionsAndAWordNotFound)
{
    TppTextSearchPreview* search = Open();
    ASSERT_NE(search, nullptr);
    search->GetTextSearchSettings()->SetCaseSensitive(true);
    search->GetTextSearchSettings()->SetWholeWord(true);
    TypeAndEnter(search, QStringLiteral("Página"));
    const QString gap(10, QLatin1Char(' '));
    EXPECT_EQ(SearchStatus(), QStringLiteral("Encontrado 1 de 3") + gap +
                                  QStringLiteral("Diferenciar maiúsculas/minúsculas") + gap +
                                  QStringLiteral("Palavras inteiras"));
    // Case matters now: the lower-case word is nowhere.
    TypeAndEnter(search, QStringLiteral("página"));
    EXPECT_EQ(search->GetSearchEngine()->GetTotalFound(), 0);
    EXPECT_TRUE(SearchStatus().startsWith(QStringLiteral("Encontrado 0 de 0")));
    // Nothing to step through and nothing to clear.
    EXPECT_FALSE(search->GetPriorButton()->GetEnabled());
    EXPECT_FALSE(search->GetNextButton()->GetEnabled());
    EXPECT_FALSE(search->GetSearchDoneButton()->GetEnabled());
    // Odd texts are only text.
    for (const QString& text : {QStringLiteral("%1 %s"), QStringLiteral("<page>"), QString(300, QChar(0xD83D))}) {
        TypeAndEnter(search, text);
        EXPECT_EQ(search->GetSearchEngine()->GetTotalFound(), 0);
    }
}

TEST_F(ppTextSearchPreviewTest, TheHostHearsTheKeysTypedIntoTheSearchBoxFirst)
{
    TppTextSearchPreview* search = Open();
    ASSERT_NE(search, nullptr);
    struct Case {
        const char* Name;
        bool SwallowEnter;
        bool Searched;
    };
    const Case cases[] = {{"passed on", false, true}, {"Enter swallowed", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        search->PerformSearchAction(saClear);
        std::vector<uint16_t> heard;
        search->SetOnKeyDown([&](TObject* Sender, uint16_t& Key, TShiftState) {
            EXPECT_EQ(Sender, search->GetSearchEdit());
            heard.push_back(Key);
            if (c.SwallowEnter && Key == VK_RETURN)
                Key = 0;
        });
        TypeAndEnter(search, QStringLiteral("ab"));
        EXPECT_EQ(heard, (std::vector<uint16_t>{'A', 'B', VK_RETURN}));
        EXPECT_EQ(search->GetActiveSearch(), c.Searched);
    }
    search->SetOnKeyDown(nullptr);
}

// The search on opening, in the one-page viewer, over reports of one and of
// several pages whose word is found first on a later page: the search runs
// to its end without an error and the viewer shows the first hit lit.
// In both viewers: the single-page one searches inside the job of its first
// page, the continuous one once its first page has come from the worker,
// and goes on with the pages still to come.
TEST_F(ppTextSearchPreviewTest, ASearchOnOpeningHighlightsItsFirstHit)
{
    struct Case {
        const char* Name;
        int32_t Pages;
        int32_t HitPage;
        bool SinglePage;
        bool CachePages;
    };
    const Case cases[] = {{"one page", 1, 1, true, true},
                          {"hit on page 2 of 3", 3, 2, true, true},
                          {"hit on page 2 of 3, no page cache", 3, 2, true, false},
                          {"continuous, one page", 1, 1, false, true},
                          {"continuous, hit on page 2 of 3", 3, 2, false, true},
                          {"continuous, hit on page 40 of 42", 42, 40, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SinglePage = c.SinglePage;
        CachePages = c.CachePages;
        // Whole words: "Item n" and "item n," are this item's only hits.
        const QString word = QStringLiteral("Item %1").arg(PreviewFixture::RowsPerPage() * (c.HitPage - 1) + 2);
        TuneSettings = [&](TppTextSearchSettings* aSettings) {
            aSettings->SetSearchWhenPreview(true);
            aSettings->SetWholeWord(true);
            aSettings->SetDefaultString(word);
        };
        // The hit index each time the screen device's job ended while a search was on.
        std::vector<int32_t> endedAt;
        FormCreated = [&](TppPrintPreview* aForm) {
            aForm->GetPreview()->GetViewer()->GetScreenDevice()->OnEndJob = [&, aForm](TObject*) {
                auto* panel = dynamic_cast<TppTextSearchPreview*>(aForm->GetPreview()->GetSearchPreview());
                if (panel && panel->GetActiveSearch())
                    endedAt.push_back(panel->GetSearchIndex());
            };
        };
        QStringList errors;
        Ui.App().OnException = [&](TObject*, const Exception& aError) { errors << aError.Message(); };
        TppTextSearchPreview* search = Open(c.Pages);
        ASSERT_NE(search, nullptr);
        UiTest::WaitUntil(
            [&] { return !errors.isEmpty() || (search->GetSearchIndex() == 0 && !Viewer()->GetBusy()); }, 30000);
        Ui.App().OnException = nullptr;
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QStringLiteral("; ")).toStdString();
        EXPECT_TRUE(search->GetActiveSearch());
        EXPECT_EQ(search->GetSearchIndex(), 0);
        EXPECT_EQ(Viewer()->GetAbsolutePageNo(), c.HitPage);
        EXPECT_EQ(search->GetSearchEngine()->GetCurrentPageNo(), c.HitPage);
        EXPECT_TRUE(SearchStatus().startsWith(QStringLiteral("Encontrado 1 de 2"))) << SearchStatus().toStdString();
        // The hit is lit on the page shown.
        ASSERT_EQ(search->GetSearchEngine()->GetHighlightDrawCommands().size(), 1u);
        auto* device = dynamic_cast<TppGraphicsDevice*>(Viewer()->GetScreenDevice());
        EXPECT_GT(HighlightPixels(device->GetPageImage()->GetDib().ToQImage()), 20);
        if (c.SinglePage) {
            // Searched to the last page: nothing more to come.
            EXPECT_TRUE(search->GetSearchEngine()->GetAllPagesSearched());
            // The search ran inside the job of the first page, which ended
            // before the hit was shown, as did the job that brought the hit's page.
            EXPECT_EQ(endedAt, std::vector<int32_t>(static_cast<size_t>(c.HitPage), -1));
        } else {
            // The continuous device's job ended before any page: ending it
            // again would start the generation anew.
            EXPECT_TRUE(endedAt.empty());
        }
        UiTest::SaveScreenshot(Form, QStringLiteral("search-on-opening-%1%2")
                                         .arg(c.Pages)
                                         .arg(c.SinglePage ? QString() : QStringLiteral("-continuous")));
        // A zoom keeps the hit's page.
        for (const TppZoomSettingType zoom : {zsPageWidth, zsWholePage}) {
            Viewer()->SetZoomSetting(zoom);
            UiTest::ProcessEvents();
            EXPECT_EQ(Viewer()->GetAbsolutePageNo(), c.HitPage);
        }
        // The report still serves every page afterwards.
        for (int32_t page = c.Pages; page >= 1; --page) {
            Viewer()->GotoPage(page);
            UiTest::WaitUntil([&] { return !Viewer()->GetBusy(); }, 30000);
            EXPECT_EQ(Viewer()->GetAbsolutePageNo(), page);
            EXPECT_EQ(PageStatus(), QStringLiteral("Página %1 de %2").arg(page).arg(c.Pages));
        }
        Form->Close();
        Form = nullptr;
        UiTest::ProcessEvents();
        Report.reset();
    }
}

TEST_F(ppTextSearchPreviewTest, OnceTheSearchEndsThePageStatusIsBack)
{
    TppTextSearchPreview* search = Open();
    ASSERT_NE(search, nullptr);
    const QString pageStatus = PageStatus();
    ASSERT_EQ(pageStatus, QStringLiteral("Página 1 de 3"));
    // Found on the page shown, on no page, and stepped through to the last.
    TypeAndEnter(search, QStringLiteral("Item"));
    EXPECT_EQ(PageStatus(), pageStatus);
    TypeAndEnter(search, QStringLiteral("inexistente"));
    EXPECT_EQ(PageStatus(), pageStatus);
    UiTest::SaveScreenshot(Form, QStringLiteral("search-page-status"));
    search->GetTextSearchSettings()->SetWholeWord(true);
    TypeAndEnter(search, QStringLiteral("Página"));
    for (const QString& expected : {QStringLiteral("Página 2 de 3"), QStringLiteral("Página 3 de 3")}) {
        UiTest::Click(search->GetNextButton());
        UiTest::ProcessEvents();
        EXPECT_EQ(PageStatus(), expected);
    }
}

TEST_F(ppTextSearchPreviewTest, APlainStatusBarTakesThePageAndTheSearchTextsAndTheFocusAfterAZoom)
{
    TppTextSearchPreview* search = Open();
    ASSERT_NE(search, nullptr);
    auto* bar = new TStatusBar(Form);
    bar->SetParent(Form);
    Preview()->SetStatusBar(bar);
    const auto plainText = [bar](int32_t aIndex) {
        return bar->GetPanels()->GetCount() > aIndex ? bar->GetPanels()->GetItems(aIndex)->GetText() : QString();
    };
    Viewer()->GotoPage(2);
    UiTest::WaitUntil([&] { return plainText(0) == QStringLiteral("Página 2 de 3"); }, 60000);
    ASSERT_EQ(bar->GetPanels()->GetCount(), 2);
    EXPECT_EQ(plainText(0), QStringLiteral("Página 2 de 3"));
    EXPECT_EQ(bar->GetPanels()->GetItems(0)->GetWidth(), 275);
    search->GetTextSearchSettings()->SetWholeWord(true);
    TypeAndEnter(search, QStringLiteral("Página"));
    EXPECT_TRUE(plainText(1).startsWith(QStringLiteral("Encontrado "))) << plainText(1).toStdString();
    EXPECT_EQ(plainText(1), SearchStatus()) << "both bars show the hit count";
    UiTest::Click(search->GetNextButton());
    UiTest::ProcessEvents();
    EXPECT_EQ(plainText(1), SearchStatus());
    EXPECT_EQ(bar->GetCursor(), crDefault) << "the hourglass only while pages generate";
    UiTest::SaveScreenshot(Form, QStringLiteral("search-plain-status-bar"));

    Preview()->Zoom(zsWholePage);
    UiTest::ProcessEvents();
    EXPECT_TRUE(bar->Focused());
}

TEST_F(ppTextSearchPreviewTest, TheMenuOptionsToggleAndTheStartItemsExcludeEachOther)
{
    TppTextSearchPreview* search = Open();
    ASSERT_NE(search, nullptr);
    TppPopupMenuBase* menu = search->GetPopupMenu();
    ASSERT_EQ(menu->GetItems()->GetCount(), 6);
    TppWKVItem* wholeWord = dynamic_cast<TppWKVItem*>(menu->GetItems()->GetItem(2));
    TppWKVItem* fromCurrent = dynamic_cast<TppWKVItem*>(menu->GetItems()->GetItem(5));
    TppWKVItem* fromFirst = dynamic_cast<TppWKVItem*>(menu->GetItems()->GetItem(4));
    ASSERT_TRUE(wholeWord && fromCurrent && fromFirst);
    EXPECT_EQ(wholeWord->GetCaption(), QStringLiteral("Palavras inteiras"));
    EXPECT_TRUE(fromFirst->GetChecked());
    wholeWord->Click();
    EXPECT_TRUE(wholeWord->GetChecked());
    EXPECT_TRUE(search->GetTextSearchSettings()->GetWholeWord());
    fromCurrent->Click();
    EXPECT_TRUE(fromCurrent->GetChecked());
    EXPECT_FALSE(fromFirst->GetChecked());
    // Searching from page 2 finds the footer of page 2 first.
    Viewer()->GotoPage(2);
    UiTest::ProcessEvents();
    TypeAndEnter(search, QStringLiteral("Página"));
    EXPECT_EQ(Viewer()->GetAbsolutePageNo(), 2);
}

TEST_F(ppTextSearchPreviewTest, ClosingThePreviewDuringASearchLeavesNothingBehind)
{
    TppTextSearchPreview* search = Open();
    ASSERT_NE(search, nullptr);
    TypeAndEnter(search, QStringLiteral("item"));
    ASSERT_TRUE(search->GetActiveSearch());
    Preview()->PerformPreviewAction(paClose);
    UiTest::ProcessEvents();
    Form = nullptr;
}

// The continuous preview's search on opening waits for the message loop.
// A viewer that begins to go first never gets it, although stopping the
// viewer's worker runs what waits for the loop, and the search panel lives on.
TEST_F(ppTextSearchPreviewTest, TheSearchOnOpeningIsDroppedOnceItsViewerBeginsToGo)
{
    Report = std::make_unique<PreviewFixture>(PreviewFixture::RowsPerPage() * 300);
    TppTextSearchSettings* settings = Report->Report->GetTextSearchSettings();
    settings->SetEnabled(true);
    settings->SetVisible(true);
    settings->SetSearchWhenPreview(true);
    settings->SetDefaultString(QStringLiteral("Item 2"));
    TPageHold hold(Report->Report);
    TForm* host = Ui.App().CreateForm<TForm>();
    host->SetClientSize(800, 600);
    std::unique_ptr<TppCustomPreview> preview(TppPreviewPlugIn::CreatePreviewPlugin(host));
    TppViewer* viewer = preview->GetViewer();
    viewer->SetReport(Report->Report);
    preview->BeforePreview();
    auto* search = dynamic_cast<TppTextSearchPreview*>(preview->GetSearchPreview());
    ASSERT_NE(search, nullptr);
    UiTest::ShowForm(host);
    // The worker held at the end of its first page, then of a later one:
    // the first pass's page 1 is on screen and no final page has come.
    hold.Arm();
    Report->Report->PrintToDevices();
    ASSERT_TRUE(UiTest::WaitUntil([&] { return hold.Held(); }));
    hold.Release();
    hold.Arm();
    ASSERT_TRUE(UiTest::WaitUntil([&] { return hold.Held() && viewer->GetAbsolutePageNo() == 1; }));

    // A final page arrives: the search is posted, and after it the worker's release.
    TppPage page(nullptr);
    page.SetFinal(true);
    page.SetAbsolutePageNo(1);
    viewer->DoOnPageReceive(&page);
    TThread::ForceQueue(nullptr, [&] { hold.Release(); });
    delete viewer;
    EXPECT_FALSE(search->GetActiveSearch()) << "the search ran on a viewer being destroyed";
    preview.reset();
    UiTest::ProcessEvents();
}

TEST_F(ppTextSearchPreviewTest, AWordNotFoundYetIsSoughtInThePagesStillToCome)
{
    TppTextSearchPreview* search = Open(130, 100);
    ASSERT_NE(search, nullptr);
    auto* device = dynamic_cast<TppScrollableScreenDevice*>(Viewer()->GetScreenDevice());
    ASSERT_FALSE(device->LastPageGenerated());
    const QString late = QStringLiteral("Item %1").arg(PreviewFixture::RowsPerPage() * 125 + 1);
    search->GetTextSearchSettings()->SetCaseSensitive(true);
    search->GetTextSearchSettings()->SetWholeWord(true);
    TypeAndEnter(search, late);
    ASSERT_TRUE(UiTest::WaitUntil([&] { return Viewer()->GetAbsolutePageNo() == 126 && !Viewer()->GetBusy(); }, 60000))
        << Viewer()->GetAbsolutePageNo();
    EXPECT_EQ(search->GetSearchIndex(), 0);
    EXPECT_TRUE(SearchStatus().startsWith(QStringLiteral("Encontrado 1 de 1")));
}

TEST_F(ppTextSearchPreviewTest, ShowAllHighlightsEveryHitOnScreenPrintsCleanPagesAndProntoTakesThemAway)
{
    TppTextSearchPreview* search = Open();
    ASSERT_NE(search, nullptr);
    Report->Report->GetPrinterSetup()->SetPrinterName(FilePrinterName());
    UiTest::ProcessEvents();
    const QImage plain = UiTest::Grab(Viewer());
    ASSERT_EQ(HighlightPixels(plain), 0);

    search->GetTextSearchSettings()->SetShowAll(true);
    search->GetTextSearchSettings()->SetWholeWord(true);
    TypeAndEnter(search, QStringLiteral("Página"));
    EXPECT_EQ(SearchStatus().left(12), QStringLiteral("Encontrado 3"));
    // One footer a page on screen, each highlight on its own page.
    const std::vector<TppPage*> shown = Viewer()->GetCurrentPages();
    const std::vector<TppDrawCommand*>& highlights = search->GetSearchEngine()->GetHighlightDrawCommands();
    ASSERT_EQ(highlights.size(), shown.size());
    for (TppDrawCommand* highlight : highlights) {
        EXPECT_NE(std::find(shown.begin(), shown.end(), highlight->GetPage()), shown.end());
        EXPECT_EQ(dynamic_cast<TppDrawText*>(highlight)->GetText(), QStringLiteral("Página"));
    }
    const QImage lit = UiTest::Grab(Viewer());
    EXPECT_GT(HighlightPixels(lit), 20 * int32_t(shown.size()));
    UiTest::SaveScreenshot(Form, QStringLiteral("search-showall"));

    // The printer gets the report's own pages: each footer once, unmarked.
    Viewer()->Print();
    UiTest::ProcessEvents();
    const QString pdf = Folder + QStringLiteral("/Proposta.pdf");
    ASSERT_TRUE(QFile::exists(pdf));
    const std::optional<QString> text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (text) {
        EXPECT_EQ(text->count(QStringLiteral("Página")), 3) << text->toStdString();
    }

    UiTest::Click(search->GetSearchDoneButton());
    UiTest::ProcessEvents();
    EXPECT_TRUE(search->GetSearchEngine()->GetHighlightDrawCommands().empty());
    const QImage cleared = UiTest::Grab(Viewer());
    plain.save(TestOutput::FilePath(QStringLiteral("plain.png")));
    cleared.save(TestOutput::FilePath(QStringLiteral("cleared.png")));
    EXPECT_EQ(cleared, plain);
}

TEST_F(ppTextSearchPreviewTest, TheStepsHighlightOneHitAtATime)
{
    TppTextSearchPreview* search = Open();
    ASSERT_NE(search, nullptr);
    search->GetTextSearchSettings()->SetWholeWord(true);
    TypeAndEnter(search, QStringLiteral("Página"));
    for (int32_t page : {1, 2, 3}) {
        const std::vector<TppDrawCommand*>& highlights = search->GetSearchEngine()->GetHighlightDrawCommands();
        ASSERT_EQ(highlights.size(), 1u) << page;
        EXPECT_EQ(highlights.front()->GetPage()->GetAbsolutePageNo(), page);
        EXPECT_GT(HighlightPixels(UiTest::Grab(Viewer())), 20) << page;
        UiTest::Click(search->GetNextButton());
        UiTest::ProcessEvents();
    }
    UiTest::SaveScreenshot(Form, QStringLiteral("search-step"));
}

TEST_F(ppTextSearchPreviewTest, ALongSearchShowsItsProgressAndCancelarStopsIt)
{
    TppTextSearchPreview* search = Open(60);
    ASSERT_NE(search, nullptr);
    QString caption;
    QString progress;
    WhileSearching(search, [&] {
        caption = search->GetSearchDoneButton()->GetCaption();
        progress = PageStatus();
        search->GetSearchDoneButton()->Click();
    });
    TypeAndEnter(search, QStringLiteral("inexistente"));
    EXPECT_EQ(caption, QStringLiteral("Cancelar"));
    EXPECT_TRUE(progress.startsWith(QStringLiteral("Calculando a página "))) << progress.toStdString();
    EXPECT_TRUE(progress.endsWith(QStringLiteral(" para o relatório Proposta"))) << progress.toStdString();
    EXPECT_TRUE(search->GetCancelled());
    EXPECT_FALSE(search->GetActiveSearch());
    EXPECT_EQ(SearchStatus(), QStringLiteral("Busca de texto cancelada"));
    EXPECT_EQ(PageStatus(), QStringLiteral("Página 1 de 60"));
    EXPECT_EQ(search->GetSearchDoneButton()->GetCaption(), QStringLiteral("Pronto"));
    EXPECT_FALSE(search->GetNextButton()->GetEnabled());
}

TEST_F(ppTextSearchPreviewTest, ClosingOrEscapeWhileTheSearchRunsCancelsItFirst)
{
    for (bool escape : {false, true}) {
        TppTextSearchPreview* search = Open(60);
        ASSERT_NE(search, nullptr);
        WhileSearching(search, [&] {
            if (escape)
                UiTest::Key(Qt::Key_Escape);
            else
                Preview()->PerformPreviewAction(paClose);
        });
        TypeAndEnter(search, QStringLiteral("inexistente"));
        UiTest::ProcessEvents();
        Form = nullptr;
        Report.reset();
    }
}

TEST_F(ppTextSearchPreviewTest, OnASinglePageTheHighlightCoversItsHitAndFollowsTheZoom)
{
    SinglePage = true;
    TppTextSearchPreview* search = Open();
    ASSERT_NE(search, nullptr);
    TppGraphicsDevice* device = dynamic_cast<TppGraphicsDevice*>(Viewer()->GetScreenDevice());
    ASSERT_TRUE(Viewer()->GetSinglePageOnly());
    const QImage plain = device->GetPageImage()->GetDib().ToQImage();
    search->GetTextSearchSettings()->SetWholeWord(true);
    TypeAndEnter(search, QStringLiteral("Página"));
    ASSERT_EQ(Viewer()->GetAbsolutePageNo(), 1);
    ASSERT_EQ(search->GetSearchEngine()->GetHighlightDrawCommands().size(), 1u);
    const TppDrawCommand* highlight = search->GetSearchEngine()->GetHighlightDrawCommands().front();
    // Its rectangle as drawn, give or take the pixel the rounding of a
    // scaled text's edges adds.
    const TRect box(highlight->GetDrawLeft() - 1, highlight->GetDrawTop() - 1, highlight->GetDrawRight() + 1,
                    highlight->GetDrawBottom() + 1);
    const QImage lit = device->GetPageImage()->GetDib().ToQImage();
    // Every pixel that changed lies in the highlight, which is mostly its colour.
    int32_t changed = 0;
    for (int32_t y = 0; y < lit.height(); ++y)
        for (int32_t x = 0; x < lit.width(); ++x)
            if (lit.pixel(x, y) != plain.pixel(x, y)) {
                ++changed;
                EXPECT_TRUE(x >= box.Left && x <= box.Right && y >= box.Top && y <= box.Bottom)
                    << x << "," << y << " outside " << box.Left << "," << box.Top << "," << box.Right << "," << box.Bottom;
            }
    EXPECT_GT(changed, box.Width() * box.Height() / 2);
    EXPECT_GT(HighlightPixels(lit), box.Width() * box.Height() / 3);
    const int32_t width = box.Width();

    // Drawn again at another zoom: erased before, put back after.
    Viewer()->SetZoomPercentage(150);
    UiTest::ProcessEvents();
    ASSERT_EQ(search->GetSearchEngine()->GetHighlightDrawCommands().size(), 1u);
    const TppDrawCommand* zoomed = search->GetSearchEngine()->GetHighlightDrawCommands().front();
    EXPECT_GT(zoomed->GetDrawRight() - zoomed->GetDrawLeft(), width * 5 / 4);
    UiTest::SaveScreenshot(Form, QStringLiteral("search-single-page"));
}

// A single-page viewer of a report that keeps no pages: the search asks the
// report for each page through a device of its own, the status bar telling
// of each page it is given, and finds the footer on every page; the viewer
// shows each hit's page and keeps its report.
TEST_F(ppTextSearchPreviewTest, OnASinglePageWithoutThePageCacheEveryPageIsSearched)
{
    SinglePage = true;
    CachePages = false;
    TppTextSearchPreview* search = Open();
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(Viewer()->GetSinglePageOnly());
    ASSERT_FALSE(Viewer()->GetReport()->GetPublisher()->GetCachePages());
    // Heard after the panel: the status as the panel left it for each page.
    std::vector<QString> progress;
    TppCommunicator afterThePanel(nullptr);
    TppEvents events;
    events.Include(static_cast<uint8_t>(ppevDevicePageReceive));
    afterThePanel.SetEventNotifies(events);
    afterThePanel.OnEventNotify = [&](TObject*, TppCommunicator*, int32_t, TraParamList*) {
        progress.push_back(PageStatus());
    };
    search->GetSearchEngine()->GetOffScreenDevice()->AddEventNotify(&afterThePanel);
    search->GetTextSearchSettings()->SetWholeWord(true);
    TypeAndEnter(search, QStringLiteral("Página"));
    EXPECT_EQ(Viewer()->GetAbsolutePageNo(), 1);
    for (const int32_t page : {2, 3}) {
        UiTest::Click(search->GetNextButton());
        UiTest::ProcessEvents();
        EXPECT_EQ(Viewer()->GetAbsolutePageNo(), page);
        EXPECT_EQ(search->GetSearchEngine()->GetCurrentPageNo(), page);
    }
    const QString pageAsked = QStringLiteral("Calculando a página 2 para o relatório ");
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(),
                            [&](const QString& aStatus) { return aStatus.startsWith(pageAsked); }))
        << progress.size();
    EXPECT_EQ(search->GetSearchEngine()->GetTotalFound(), 3);
    EXPECT_TRUE(SearchStatus().startsWith(QStringLiteral("Encontrado 3 de 3"))) << SearchStatus().toStdString();
    EXPECT_EQ(Viewer()->GetScreenDevice()->GetPublisher(), Viewer()->GetReport()->GetPublisher());
    UiTest::SaveScreenshot(Form, QStringLiteral("search-single-page-uncached"));
}

TEST_F(ppTextSearchPreviewTest, AJumpPastTheSearchedPagesSearchesThePagesBetweenFirst)
{
    // Still generating: a search from page 3 ends at the first page with
    // hits, page 3 itself, so page 3 is the highest page searched.
    TppTextSearchPreview* search = Open(130, 100);
    ASSERT_NE(search, nullptr);
    ASSERT_FALSE(Viewer()->GetScreenDevice()->LastPageGenerated());
    search->GetTextSearchSettings()->SetSearchFromCurrentPage(true);
    search->GetTextSearchSettings()->SetWholeWord(true);
    Viewer()->GotoPage(3);
    UiTest::ProcessEvents();
    TypeAndEnter(search, QStringLiteral("Página"));
    ASSERT_EQ(search->GetSearchEngine()->GetHighestPageNoSearched(), 3);
    ASSERT_EQ(search->GetSearchEngine()->GetTotalFound(), 1);

    // From before the highest page searched nothing is searched first; from
    // at or after it, the pages up to the one before the target.
    struct Jump {
        int32_t From;
        int32_t To;
        int32_t Found;
        int32_t Highest;
    };
    for (const Jump jump : {Jump{2, 9, 1, 3}, Jump{9, 12, 9, 11}}) {
        Viewer()->GotoPage(jump.From);
        UiTest::ProcessEvents();
        Preview()->GotoPage(jump.To);
        UiTest::ProcessEvents();
        EXPECT_EQ(search->GetSearchEngine()->GetTotalFound(), jump.Found) << jump.From;
        EXPECT_EQ(search->GetSearchEngine()->GetHighestPageNoSearched(), jump.Highest) << jump.From;
        EXPECT_EQ(Viewer()->GetAbsolutePageNo(), jump.To);
    }
}

TEST_F(ppTextSearchPreviewTest, AWordOnAPageStillToComeIsHighlightedAsSoonAsThatPageArrives)
{
    TppTextSearchPreview* search = Open(120, 1);
    ASSERT_NE(search, nullptr);
    auto* device = dynamic_cast<TppScrollableScreenDevice*>(Viewer()->GetScreenDevice());
    const int32_t atEnter = device->PagesGenerated();
    ASSERT_LT(atEnter, 20);
    search->GetTextSearchSettings()->SetCaseSensitive(true);
    search->GetTextSearchSettings()->SetWholeWord(true);
    TypeAndEnter(search, QStringLiteral("Item %1").arg(PreviewFixture::RowsPerPage() * 24 + 1));
    const std::vector<TppDrawCommand*>& highlights = search->GetSearchEngine()->GetHighlightDrawCommands();
    ASSERT_TRUE(UiTest::WaitUntil([&] { return !highlights.empty(); }, 120000)) << device->PagesGenerated();
    // Found while the first increment of 100 pages still generates.
    EXPECT_LT(device->PagesGenerated(), 90);
    EXPECT_EQ(Viewer()->GetAbsolutePageNo(), 25);
    EXPECT_EQ(highlights.front()->GetPage()->GetAbsolutePageNo(), 25);
    EXPECT_TRUE(SearchStatus().startsWith(QStringLiteral("Encontrado 1 de 1...mais..."))) << SearchStatus().toStdString();
}

namespace {

// The rows and columns of the viewer's picture in the highlight's colour.
TRect HighlightBounds(const QImage& aShown)
{
    const QImage image = aShown.convertToFormat(QImage::Format_RGB32);
    TRect bounds(image.width(), image.height(), -1, -1);
    for (int32_t y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int32_t x = 0; x < image.width(); ++x)
            if (IsHighlight(line[x]))
                bounds = TRect(std::min(bounds.Left, x), std::min(bounds.Top, y), std::max(bounds.Right, x),
                               std::max(bounds.Bottom, y));
    }
    return bounds;
}

} // namespace

// A hit far down the report, low on its page, shows whole and clear of the
// edges in every page layout, from the first page, at a zoom that shows the
// page's width and at one that shows less than it.
TEST_F(ppTextSearchPreviewTest, TheHitFoundIsScrolledWhollyIntoView)
{
    TppTextSearchPreview* search = Open(5);
    ASSERT_NE(search, nullptr);
    search->GetTextSearchSettings()->SetCaseSensitive(true);
    search->GetTextSearchSettings()->SetWholeWord(true);
    // The last item of page 4.
    const QString item = QStringLiteral("Item %1").arg(PreviewFixture::RowsPerPage() * 4);
    const struct {
        TppPageDisplayType Display;
        TppZoomSettingType Zoom;
    } cases[] = {{pdSingle, zsPageWidth}, {pdTwoUp, zsPercentage}, {pdContinuous, zsPageWidth},
                 {pdContinuousTwoUp, zsPercentage}};
    for (const auto& c : cases) {
        const std::string where = QStringLiteral("display %1 zoom %2").arg(int(c.Display)).arg(int(c.Zoom)).toStdString();
        Viewer()->SetPageDisplay(c.Display);
        Viewer()->SetZoomSetting(c.Zoom);
        if (c.Zoom == zsPercentage)
            Viewer()->SetZoomPercentage(250);
        Viewer()->FirstPage();
        UiTest::ProcessEvents();
        TypeAndEnter(search, item);
        ASSERT_TRUE(SearchStatus().startsWith(QStringLiteral("Encontrado 1 de 1"))) << where;
        UiTest::ProcessEvents();
        const QImage shown = UiTest::Grab(Viewer());
        const TRect lit = HighlightBounds(shown);
        ASSERT_LE(lit.Left, lit.Right) << where << ": no highlight on screen";
        // Clear of every edge: nothing of it cut off.
        EXPECT_GE(lit.Top, 4) << where;
        EXPECT_LE(lit.Bottom, shown.height() - 5) << where;
        EXPECT_GE(lit.Left, 1) << where;
        EXPECT_LE(lit.Right, shown.width() - 2) << where;
    }
    UiTest::SaveScreenshot(Form, QStringLiteral("search-hit-in-view"));
}

namespace {

// A preview that lays the search bar in one row across its top, between the
// toolbar and the pages.
class TSearchBarPreview : public TppPreview {
    VELMIRA_CLASS(TSearchBarPreview, TppPreview)

public:
    explicit TSearchBarPreview(TComponent* aOwner) : TppPreview(aOwner) {}
    using TppPreview::ButtonClickAndRefocus;

protected:
    void ArrangeSearchToolbar() override
    {
        TppCustomSearchPreview* search = GetSearchPreview();
        if (!search)
            return;
        TPanel* bar = GetTextSearchToolbar();
        bar->SetParent(GetParent());
        bar->SetTop(GetTopDock()->GetTop() + GetTopDock()->GetHeight());
        bar->SetAlign(alTop);
        bar->SetHeight(28);
        search->ArrangeControlsHorizontally();
        GetTextSearchButton()->SetChecked(search->GetTextSearchSettings()->GetVisible());
    }
};

VELMIRA_CLASS_INFO(TSearchBarPreview, table) {}

// A search panel whose hooks a test tunes: the engine it names, the words of
// the hit count, and a count of the search errors it met.
class TTunedSearch : public TppTextSearchPreview {
    VELMIRA_CLASS(TTunedSearch, TppTextSearchPreview)

public:
    explicit TTunedSearch(TComponent* aOwner) : TppTextSearchPreview(aOwner) {}

    static QString& Engine()
    {
        static QString value;
        return value;
    }
    static int32_t& Errors()
    {
        static int32_t value = 0;
        return value;
    }

protected:
    QString EngineDescription() const override { return Engine(); }
    void AdjustStatusText(QString& aStatusText) override
    {
        if (!aStatusText.isEmpty())
            aStatusText = QStringLiteral("[%1]").arg(aStatusText);
    }
    void HandleSearchError(std::exception_ptr aError) override
    {
        ++Errors();
        TppTextSearchPreview::HandleSearchError(aError);
    }
};

VELMIRA_CLASS_INFO(TTunedSearch, table) {}

// An engine whose index is never there.
class TRefusingEngine : public TppTextSearchRichTextEngine {
    VELMIRA_CLASS(TRefusingEngine, TppTextSearchRichTextEngine)

public:
    explicit TRefusingEngine(TComponent* aOwner) : TppTextSearchRichTextEngine(aOwner) {}
    bool Search(const QString&, bool) override
    {
        throw ESearchError(QStringLiteral("O índice de busca não está disponível"));
    }
};

VELMIRA_CLASS_INFO(TRefusingEngine, table) {}

// The plug-in classes of the process, back as they were whatever a test did.
struct TRestorePlugIns {
    ~TRestorePlugIns()
    {
        TppPreviewPlugIn::Register(TppPreview::ClassInfo());
        TppPreviewPlugIn::RegisterSearchClass(TppTextSearchPreview::ClassInfo());
        TppTextSearchEngineRegistry::UnRegister(TRefusingEngine::ClassInfo());
    }
};

} // namespace

TEST_F(ppTextSearchPreviewTest, TheSearchBarCanLieAcrossThePreviewInOneRow)
{
    const TRestorePlugIns restore;
    TppPreviewPlugIn::Register(TSearchBarPreview::ClassInfo());
    TppTextSearchPreview* search = Open();
    ASSERT_NE(search, nullptr);
    auto* preview = dynamic_cast<TSearchBarPreview*>(Preview());
    ASSERT_NE(preview, nullptr);
    TPanel* bar = preview->GetTextSearchToolbar();
    EXPECT_EQ(bar->GetParent(), preview->GetParent());
    // One row: every control 2 pixels from the top, 5 right of the one before.
    int32_t right = -3;
    for (TControl* control : std::initializer_list<TControl*>{
             search->GetSearchEdit(), search->GetFirstButton(), search->GetPriorButton(), search->GetNextButton(),
             search->GetLastButton(), search->GetSearchButton(), search->GetSearchDoneButton()}) {
        EXPECT_EQ(control->GetTop(), 2);
        EXPECT_EQ(control->GetLeft(), right + 5);
        right = control->GetLeft() + control->GetWidth();
    }
    EXPECT_EQ(search->GetTranslatedMinWidth(), right);
    // Captions whole: "Localizar texto" needs more than the least width.
    EXPECT_GT(search->GetSearchButton()->GetWidth(), 55);
    EXPECT_GE(search->GetSearchDoneButton()->GetWidth(), search->GetSearchButton()->GetWidth());
    EXPECT_GE(bar->GetTop(), preview->GetTopDock()->GetTop() + preview->GetTopDock()->GetHeight());
    EXPECT_LE(bar->GetTop() + bar->GetHeight(), preview->GetViewerPanel()->GetTop());

    TypeAndEnter(search, QStringLiteral("página"));
    EXPECT_EQ(SearchStatus(), QStringLiteral("Encontrado 1 de 3"));
    UiTest::SaveScreenshot(Form, QStringLiteral("search-bar-across"));

    // A button clicked through the refocusing road acts, and the keyboard
    // goes back to the pages.
    search->GetSearchEdit()->SetFocus();
    UiTest::ProcessEvents();
    ASSERT_FALSE(preview->GetKeyCatcher()->Focused());
    preview->ButtonClickAndRefocus(preview->GetNextButton());
    UiTest::ProcessEvents();
    EXPECT_EQ(Viewer()->GetAbsolutePageNo(), 2);
    EXPECT_TRUE(preview->GetKeyCatcher()->Focused());

    // Hidden, the bar gives its height to the pages.
    const int32_t pagesTop = preview->GetViewerPanel()->GetTop();
    preview->PerformPreviewAction(paTextSearch);
    UiTest::ProcessEvents();
    EXPECT_FALSE(bar->GetVisible());
    EXPECT_LT(preview->GetViewerPanel()->GetTop(), pagesTop);
}

// A screen device that lost its publisher: the search fails, and so does
// the cancel that follows; the user is told of both, once each, and the
// search ends.
TEST_F(ppTextSearchPreviewTest, ASearchAndItsCancelFailingWithoutAPublisherAreEachReportedOnce)
{
    const TRestorePlugIns restore;
    TppPreviewPlugIn::RegisterSearchClass(TTunedSearch::ClassInfo());
    TTunedSearch::Engine() = QStringLiteral("Full Search");
    TppTextSearchPreview* search = Open();
    ASSERT_NE(search, nullptr);
    TppDevice* device = Viewer()->GetScreenDevice();
    TppPublisher* publisher = device->GetPublisher();
    const auto reconnect = qScopeGuard([&] { device->SetPublisher(publisher); });
    device->SetPublisher(nullptr);
    TTunedSearch::Errors() = 0;
    Ui.Dialogs().Answer(IDOK);
    Ui.Dialogs().Answer(IDOK);
    TypeAndEnter(search, QStringLiteral("Proposta"));
    EXPECT_EQ(TTunedSearch::Errors(), 2);
    ASSERT_EQ(Ui.Dialogs().Requests().size(), 2U);
    EXPECT_TRUE(Ui.Dialogs().Requests()[0].Text.startsWith(
        QStringLiteral("TppTextSearchCustomEngine.SetViewer: Publisher cannot be nil")));
    EXPECT_TRUE(Ui.Dialogs().Requests()[1].Text.startsWith(QStringLiteral("TppTextSearchCustomEngine.CancelSearch:")));
    EXPECT_FALSE(search->GetActiveSearch());
    EXPECT_EQ(search->GetSearchEdit()->GetText(), QStringLiteral("Proposta"));
}

TEST_F(ppTextSearchPreviewTest, ThePanelsHooksNameTheEngineWordTheCountAndMeetTheErrors)
{
    const TRestorePlugIns restore;
    TppPreviewPlugIn::RegisterSearchClass(TTunedSearch::ClassInfo());
    TppTextSearchEngineRegistry::Register(TRefusingEngine::ClassInfo(), QStringLiteral("Refusing Search"));

    // An engine nobody registered: the full search answers.
    TTunedSearch::Engine() = QStringLiteral("Nenhuma");
    TppTextSearchPreview* search = Open();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->GetSearchEngine()->ClassType(), TppTextSearchRichTextEngine::ClassInfo());
    search->GetTextSearchSettings()->SetWholeWord(true);
    TypeAndEnter(search, QStringLiteral("Página"));
    EXPECT_EQ(SearchStatus(),
              QStringLiteral("[Encontrado 1 de 3]") + QString(10, QLatin1Char(' ')) + QStringLiteral("Palavras inteiras"));

    // The engine named, whose error the user is told of; the search ends
    // cancelled with its text still in the edit.
    Form->Close();
    UiTest::ProcessEvents();
    Form = nullptr;
    Report.reset();
    TTunedSearch::Engine() = QStringLiteral("Refusing Search");
    search = Open();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->GetSearchEngine()->ClassType(), TRefusingEngine::ClassInfo());
    TTunedSearch::Errors() = 0;
    Ui.Dialogs().Answer(IDOK);
    TypeAndEnter(search, QStringLiteral("Proposta"));
    EXPECT_EQ(TTunedSearch::Errors(), 1);
    ASSERT_FALSE(Ui.Dialogs().Requests().empty());
    EXPECT_EQ(Ui.Dialogs().Requests().back().Text, QStringLiteral("O índice de busca não está disponível."));
    EXPECT_TRUE(search->GetCancelled());
    EXPECT_FALSE(search->GetActiveSearch());
    EXPECT_EQ(SearchStatus(), QStringLiteral("[Busca de texto cancelada]"));
    EXPECT_EQ(search->GetSearchEdit()->GetText(), QStringLiteral("Proposta"));
    EXPECT_EQ(search->GetSearchDoneButton()->GetCaption(), QStringLiteral("Pronto"));
}
