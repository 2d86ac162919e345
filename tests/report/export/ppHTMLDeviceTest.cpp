// The "HTMLFile" device driven like a print job: its names and refusals,
// a page of every kind of command and a hostile one written as one file and
// as a file per page, each page valid XHTML by xmllint with every picture
// read by ImageMagick, the clean-up of an earlier export, pictures reused
// by a later export into the same folder, and the page as a headless
// browser shows it beside our own graphics device's drawing.

#include "XhtmlTestSupport.h"
#include "XlsTestSupport.h"

#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "report/export/ppXHTMLLinkCreator.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppFileDeviceUtils.h"
#include "report/foundation/ppGraphicsDevice.h"
#include "report/foundation/ppPlainText.h"
#include "report/foundation/ppResourceManager.h"
#include "tests/support/FileMount.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/RenameHook.h"
#include "tests/support/TestAlone.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace {

constexpr int32_t mm = 1000;

TppDrawText* AddLabel(TppPage& aPage, int32_t aLeft, int32_t aTop, int32_t aWidth, const QString& aText,
                      TppTextAlignment aAlignment = taLeftJustified, const QString& aFont = u"Arial"_qs)
{
    auto* text = new TppDrawText(nullptr);
    text->SetLeft(aLeft);
    text->SetTop(aTop);
    text->SetWidth(aWidth);
    text->SetHeight(5 * mm);
    text->SetText(aText);
    text->SetTextAlignment(aAlignment);
    text->SetTransparent(true);
    text->GetFont()->SetName(aFont);
    text->GetFont()->SetSize(10);
    text->SetPage(&aPage);
    return text;
}

template <class T> T* AddCommand(TppPage& aPage, int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight)
{
    T* command = Place<T>(aLeft, aTop, aWidth, aHeight).release();
    command->SetPage(&aPage);
    return command;
}

TppDrawText* AddMemo(TppPage& aPage, int32_t aTop, TppTextAlignment aAlignment, const QStringList& aLines)
{
    TppDrawText* memo = AddLabel(aPage, 110 * mm, aTop, 80 * mm, QString(), aAlignment);
    memo->SetHeight(16 * mm);
    memo->SetIsMemo(true);
    memo->SetWordWrap(true);
    for (const QString& line : aLines)
        memo->GetWrappedText()->Add(line);
    return memo;
}

// Every kind of command on one page: aligned texts, memos, rotated text, a
// font browsers may lack, lines, shapes, a picture, a self-drawn command,
// links and drill-down keys.
std::unique_ptr<TppPage> EveryKindPage(TBitmap& aPicture)
{
    std::unique_ptr<TppPage> page = NewPage(1, false);
    const TppTextAlignment alignments[] = {taLeftJustified, taCentered, taRightJustified, taFullJustified};
    const char* names[] = {"Esquerda", "Centro", "Direita", "Justificado"};
    for (int i = 0; i < 4; ++i) {
        TppDrawText* text = AddLabel(*page, 10 * mm, (12 + 6 * i) * mm, 80 * mm, QLatin1String(names[i]), alignments[i]);
        text->GetBorder()->SetVisible(i == 1);
    }
    AddMemo(*page, 12 * mm, taFullJustified,
            {u"Proposta de preços para a"_qs, u"Prefeitura Municipal."_qs + TppTextMarkups::EOP(), u"Fim"_qs});
    AddMemo(*page, 30 * mm, taLeftJustified, {u"Item\tQtde\tValor"_qs, u"Cadeira\t10\t1.250,00"_qs});
    TppDrawText* rotated = AddLabel(*page, 195 * mm, 12 * mm, 6 * mm, u"Girado"_qs);
    rotated->SetHeight(25 * mm);
    rotated->SetAngle(90);
    AddLabel(*page, 10 * mm, 38 * mm, 60 * mm, u"Tahoma fica imagem"_qs, taLeftJustified, u"Tahoma"_qs);
    TppDrawText* link = AddLabel(*page, 10 * mm, 44 * mm, 60 * mm, u"Portal de compras"_qs);
    link->SetHyperlink(u"www.compras.example.gov.br"_qs);
    link->GetFont()->SetColor(clBlue);
    link->GetFont()->SetStyle(TFontStyles{fsUnderline});
    AddLabel(*page, 10 * mm, 50 * mm, 60 * mm, u"Detalhar"_qs)->SetExpansionKey(u" grupo 1 "_qs);
    AddCommand<TppDrawLine>(*page, 10 * mm, 56 * mm, 180 * mm, 1 * mm);
    TppDrawLine* dotted = AddCommand<TppDrawLine>(*page, 10 * mm, 58 * mm, 180 * mm, 1 * mm);
    dotted->GetPen()->SetStyle(psDot);
    TppDrawShape* box = AddCommand<TppDrawShape>(*page, 10 * mm, 62 * mm, 40 * mm, 20 * mm);
    box->GetBrush()->SetColor(clSilver);
    box->SetShapeType(stRoundRect);
    box->SetXCornerRound(4 * mm);
    box->SetYCornerRound(4 * mm);
    TppDrawShape* shaded = AddCommand<TppDrawShape>(*page, 55 * mm, 62 * mm, 40 * mm, 20 * mm);
    shaded->GetGradient()->SetStyle(gsHorizontal);
    shaded->GetGradient()->SetStartColor(clYellow);
    shaded->GetGradient()->SetEndColor(clRed);
    shaded->SetShapeType(stEllipse);
    TppDrawImage* picture = AddImage(*page, 62 * mm, u"logo.1"_qs, &aPicture, true);
    picture->SetLeft(100 * mm);
    picture->SetHyperlink(u"https://example.com/?a=1&b=2"_qs);
    picture->GetBorder()->SetVisible(true);
    return page;
}

// Texts, titles, links, keys and font names of any content.
std::unique_ptr<TppPage> HostilePage()
{
    std::unique_ptr<TppPage> page = NewPage(2, true);
    const QString texts[] = {u"A & B < C > \"D\" 'E'"_qs, QStringLiteral("bell\x07 vt\x0B nul") + QChar(0),
                             u"]]> <!-- -->"_qs, u"&amp; &nbsp; &#65;"_qs, QString(QChar(0xD800)) + u"x"_qs};
    for (int i = 0; i < 5; ++i) {
        TppDrawText* text = AddLabel(*page, 10 * mm, (12 + 6 * i) * mm, 90 * mm, texts[i]);
        text->SetHyperlink(i % 2 ? u"www.a.example/?q=\"x\"&y=<z>"_qs : u"javascript:alert('x')"_qs);
        text->SetExpansionKey(u"k'\"\\\n</script>"_qs);
        text->GetFont()->SetName(i == 4 ? u"Ar'ial\\\"<x>"_qs : u"Arial"_qs);
    }
    return page;
}

QString ReadText(const QString& aFileName)
{
    QFile file(aFileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << aFileName.toStdString();
    return QString::fromUtf8(file.readAll());
}

// Every page valid by xmllint, every picture it shows present and read by
// ImageMagick.
void ExpectSoundPage(const QString& aFileName)
{
    if (const std::optional<QString> errors = XhtmlErrors(aFileName)) {
        EXPECT_EQ(*errors, QString()) << aFileName.toStdString();
    }
    const QString text = ReadText(aFileName);
    EXPECT_FALSE(text.startsWith(QChar(0xFEFF)));
    static const QRegularExpression source(QStringLiteral("src=\"([^\"]+)\""));
    const QString folder = QFileInfo(aFileName).path() + u'/';
    for (const QRegularExpressionMatch& match : source.globalMatch(text)) {
        const QString picture = folder + match.captured(1);
        EXPECT_TRUE(QFile::exists(picture)) << picture.toStdString();
        if (const std::optional<QString> kind = RunProgram(u"identify"_qs, {u"-format"_qs, u"%m"_qs, picture})) {
            EXPECT_TRUE(*kind == u"GIF"_qs || *kind == u"JPEG"_qs) << picture.toStdString();
        }
    }
}

QStringList Pictures(const QString& aFolder)
{
    return QDir(aFolder).entryList({u"*.gif"_qs, u"*.jpg"_qs}, QDir::Files, QDir::Name);
}

// The page as our own graphics device draws it at the screen's resolution.
void WriteReferencePng(TppPage& aPage, const QString& aFileName)
{
    TppGraphicsDevice device(nullptr);
    device.GetPage()->Assign(&aPage);
    device.RenderPage();
    QFile file(aFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(WritePng(device.GetPageImage()->GetDib(), TDibAlpha::Ignored));
}

std::unique_ptr<TBitmap> Checkers()
{
    auto bitmap = Square(clYellow);
    bitmap->GetCanvas()->GetBrush()->SetColor(clNavy);
    bitmap->GetCanvas()->FillRect(TRect{0, 0, 20, 20});
    bitmap->GetCanvas()->FillRect(TRect{20, 20, 40, 40});
    return bitmap;
}

} // namespace

TEST(ppHTMLDevice, IsRegisteredWithItsNamesAndRefusesBadSettings)
{
    EXPECT_TRUE(TppFileDeviceUtils::IsFileDevice(u"HTMLFile"_qs));
    TppHTMLDevice device(nullptr);
    EXPECT_EQ(device.DefaultExt(), u"htm"_qs);
    EXPECT_EQ(device.DefaultExtFilter(), u"HTML files (*.htm, *.html)|*.htm;*.html|All files|*.*"_qs);
    EXPECT_EQ(device.DeviceDescription(3), u"HTML "_qs + ppLoadStr(1074));
    EXPECT_EQ(device.GetDocumentTitle(), ppLoadStr(186));
    device.SetStyleName(u"pageperfile"_qs);
    EXPECT_TRUE(dynamic_cast<TppXHTMLStylePagePerFile*>(device.GetStyle()));

    const QString fileName = TestOutput::FilePath(u"refused.htm"_qs);
    QFile::remove(fileName);
    const struct {
        const char* Style;
        bool LinkCreator;
        int32_t Scale;
        const char* Message;
    } cases[] = {{"Nenhum", true, 100, "TppHTMLDevice.GetStyle: StyleName is invalid."},
                 {"SingleFile", false, 100, "TppHTMLDevice.GetLinkCreator: LinkCreatorClass is nil."},
                 {"SingleFile", true, 0, "Com a escala de 0 por cento nenhuma página pode ser desenhada."},
                 {"SingleFile", true, -5, "Com a escala de -5 por cento nenhuma página pode ser desenhada."}};
    for (const auto& c : cases) {
        TppHTMLDevice refused(nullptr);
        refused.SetStyleName(QLatin1String(c.Style));
        if (!c.LinkCreator)
            refused.SetLinkCreatorClass({});
        refused.SetScalePercentage(c.Scale);
        refused.SetFileName(fileName);
        try {
            refused.StartJob();
            ADD_FAILURE() << c.Message;
        } catch (const EPrintError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message));
        }
        refused.CancelJob();
        EXPECT_FALSE(QFile::exists(fileName));
    }

    // A scale that would make pages too large to draw stops at the page.
    std::unique_ptr<TppPage> page = NewPage(1, true);
    AddLabel(*page, 10 * mm, 10 * mm, 50 * mm, u"Grande"_qs);
    TppHTMLDevice huge(nullptr);
    huge.SetScalePercentage(1000000);
    EXPECT_THROW(Export(huge, fileName, {page.get()}), EPrintError);
}

TEST(ppHTMLDevice, ASingleFileHoldsEveryPageAndItsPictures)
{
    const std::unique_ptr<TBitmap> picture = Checkers();
    std::unique_ptr<TppPage> first = EveryKindPage(*picture);
    std::unique_ptr<TppPage> second = HostilePage();
    const QString folder = FreshFolder(u"single"_qs);
    QDir().mkpath(folder + u"report_htm_images"_qs);
    // An earlier export's picture goes; a file of the user's stays.
    for (const QString& name : {u"report_htm_images/T1_Z100_0001.gif"_qs, u"report_htm_images/mine.txt"_qs}) {
        QFile file(folder + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    TppHTMLDevice device(nullptr);
    device.SetDocumentTitle(u"Proposta <Prefeitura> & \"Cia\""_qs);
    const QString fileName = folder + u"report.htm"_qs;
    Export(device, fileName, {first.get(), second.get()});
    WriteReferencePng(*first, folder + u"report.png"_qs);
    ExpectSoundPage(fileName);
    const QString text = ReadText(fileName);
    EXPECT_TRUE(text.startsWith(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!DOCTYPE html"_qs));
    EXPECT_TRUE(text.contains(u"<style type=\"text/css\">.style0000 {"_qs));
    EXPECT_TRUE(text.contains(u"<title>Proposta &lt;Prefeitura&gt; &amp; &quot;Cia&quot;</title>"_qs));
    EXPECT_TRUE(text.contains(u"href=\"http://www.compras.example.gov.br\" target=\"_blank\""_qs));
    EXPECT_TRUE(text.contains(u"onclick=\"parent.frmNavBar.DrillDownClick('grupo 1'); return false;\""_qs));
    // The second page's divs stand below the first page's paper.
    EXPECT_TRUE(text.contains(u"top: %1px"_qs.arg(first->GetPageDef()->GetspHeight() + 45)));
    const QStringList pictures = Pictures(folder + u"report_htm_images"_qs);
    EXPECT_FALSE(pictures.contains(u"T1_Z100_0001.gif"_qs));
    EXPECT_TRUE(QFile::exists(folder + u"report_htm_images/mine.txt"_qs));
    EXPECT_TRUE(QFile::exists(folder + u"report_htm_images/ImageDirectory.txt"_qs));
    EXPECT_GE(pictures.size(), 8) << pictures.join(u' ').toStdString();

    // Drawn larger, the pages stack by their larger paper.
    TppHTMLDevice larger(nullptr);
    larger.SetScalePercentage(200);
    Export(larger, folder + u"larger.htm"_qs, {first.get(), second.get()});
    const int32_t paper = TppXHTMLRenderer::MicronsToScreenPixels(first->GetPageDef()->GetmmHeight(), 200);
    EXPECT_TRUE(ReadText(folder + u"larger.htm"_qs).contains(u"top: %1px"_qs.arg(paper + 90))) << paper;

    // Without pictures the image folder is not left behind.
    std::unique_ptr<TppPage> plain = NewPage(1, true);
    AddLabel(*plain, 10 * mm, 10 * mm, 50 * mm, u"Só texto"_qs);
    TppHTMLDevice textOnly(nullptr);
    Export(textOnly, folder + u"plain.htm"_qs, {plain.get()});
    EXPECT_FALSE(QDir(folder + u"plain_htm_images"_qs).exists());
    ExpectSoundPage(folder + u"plain.htm"_qs);
}

TEST(ppHTMLDevice, APageAFileBehindARedirectingPage)
{
    const std::unique_ptr<TBitmap> picture = Checkers();
    std::unique_ptr<TppPage> first = EveryKindPage(*picture);
    std::unique_ptr<TppPage> second = HostilePage();
    const QString folder = FreshFolder(u"perfile"_qs);
    QDir().mkpath(folder + u"report"_qs);
    // "report.htm" writes into the folder "report": the user's files stay.
    {
        QFile mine(folder + u"report/notes.txt"_qs);
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
        QFile stale(folder + u"report/0007.htm"_qs);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    const QString fileName = folder + u"report.htm"_qs;
    TppHTMLDevice device(nullptr);
    device.SetStyleName(u"PagePerFile"_qs);
    Export(device, fileName, {first.get(), second.get()});
    for (const QString& name : {fileName, folder + u"report/0001.htm"_qs, folder + u"report/0002.htm"_qs})
        ExpectSoundPage(name);
    EXPECT_TRUE(ReadText(fileName).contains(u"window.location=\"report/0001.htm\";"_qs));
    EXPECT_TRUE(QFile::exists(folder + u"report/notes.txt"_qs));
    EXPECT_FALSE(QFile::exists(folder + u"report/0007.htm"_qs));
    const QString images = folder + u"report/images/"_qs;
    const QStringList pictures = Pictures(images);
    // Inline styles only: no sheet, no class.
    EXPECT_FALSE(ReadText(folder + u"report/0001.htm"_qs).contains(u"class="_qs));

    // Page 1 again, alone: the folder stays, and every picture but the
    // self-drawn ones comes from the first export through its directory.
    TppHTMLDevice again(nullptr);
    again.SetStyleName(u"PagePerFile"_qs);
    again.GetPageRequest()->SetPageSetting(psSinglePage);
    again.GetPageRequest()->SetPageRequested(1);
    Export(again, fileName, {first.get()});
    EXPECT_TRUE(QFile::exists(folder + u"report/0002.htm"_qs));
    const QStringList after = Pictures(images);
    const QString page = ReadText(folder + u"report/0001.htm"_qs);
    int reused = 0;
    for (const QString& name : pictures)
        reused += page.contains(name);
    EXPECT_GE(reused, 6);
    EXPECT_LE(after.size() - pictures.size(), 2) << after.join(u' ').toStdString();
    ExpectSoundPage(folder + u"report/0001.htm"_qs);
    // At another scale nothing is reused.
    again.SetScalePercentage(150);
    Export(again, fileName, {first.get()});
    EXPECT_FALSE(ReadText(folder + u"report/0001.htm"_qs).contains(pictures.first()));

    // A page that cannot be written fails the job (when the new set takes
    // its place), naming the page's file.
    QDir().mkpath(folder + u"blocked/0001.htm"_qs);
    TppHTMLDevice blocked(nullptr);
    blocked.SetStyleName(u"PagePerFile"_qs);
    blocked.GetPageRequest()->SetPageSetting(psSinglePage);
    try {
        Export(blocked, folder + u"blocked.htm"_qs, {first.get()});
        ADD_FAILURE() << "the job reported no failure";
    } catch (const Exception& error) {
        EXPECT_TRUE(error.Message().contains(folder + u"blocked/0001.htm"_qs)) << error.Message().toStdString();
    }
}

// A page a file: an export that fails part way (a full disk at its largest
// file) leaves the earlier export's pages and pictures as they were, with
// nothing beside them; a whole export replaces them and then drops the
// pictures and pages the new pages no longer use.
TEST(ppHTMLDevice, TheNewSetReplacesTheEarlierOneWholeOrNotAtAll)
{
    const std::unique_ptr<TBitmap> picture = Checkers();
    std::unique_ptr<TppPage> first = EveryKindPage(*picture);
    std::unique_ptr<TppPage> second = HostilePage();
    const QString folder = FreshFolder(u"wholeset"_qs);
    const QString fileName = folder + u"report.htm"_qs;
    auto exportPages = [&](const std::vector<TppPage*>& aPages, int aScale) {
        TppHTMLDevice device(nullptr);
        device.SetStyleName(u"PagePerFile"_qs);
        device.SetScalePercentage(aScale);
        Export(device, fileName, aPages);
    };
    exportPages({first.get(), second.get()}, 100);
    const auto before = FolderFiles(folder);
    qsizetype largest = 0;
    for (const auto& [name, bytes] : before)
        largest = std::max(largest, bytes.size());
    {
        const TFileSizeLimit fullDisk(rlim_t(largest / 2));
        EXPECT_THROW(exportPages({first.get(), second.get()}, 150), Exception);
    }
    EXPECT_EQ(FolderFiles(folder), before);

    exportPages({first.get()}, 150);
    EXPECT_FALSE(QFile::exists(folder + u"report/0002.htm"_qs));
    ExpectSoundPage(folder + u"report/0001.htm"_qs);
    const QString page = ReadText(folder + u"report/0001.htm"_qs);
    const QStringList pictures = Pictures(folder + u"report/images"_qs);
    ASSERT_FALSE(pictures.isEmpty());
    for (const QString& name : pictures)
        EXPECT_TRUE(page.contains(name)) << name.toStdString() << " is no longer shown";
}

// A page a file over an earlier export: a page name a plain write refuses
// (a folder there) is refused before anything is replaced, and a page
// whose rename still fails (a file mounted over its name) puts back the
// pages already replaced; the main page goes in with its pages or not at
// all.
TEST(ppHTMLDevice, APageThatCannotGoInLeavesTheEarlierSetAndItsMainPage)
{
    const std::unique_ptr<TBitmap> picture = Checkers();
    std::unique_ptr<TppPage> first = EveryKindPage(*picture);
    std::unique_ptr<TppPage> second = HostilePage();
    for (const bool mounted : {false, true}) {
        SCOPED_TRACE(mounted ? "a file mounted over page 2's name" : "a folder at page 2's name");
        const QString folder = FreshFolder(mounted ? u"mounted"_qs : u"pagefolder"_qs);
        const QString fileName = folder + u"report.htm"_qs;
        auto exportPages = [&](int aScale) {
            TppHTMLDevice device(nullptr);
            device.SetStyleName(u"PagePerFile"_qs);
            device.SetScalePercentage(aScale);
            Export(device, fileName, {first.get(), second.get()});
        };
        exportPages(100);
        const QString secondPage = folder + u"report/0002.htm"_qs;
        QTemporaryDir elsewhere;
        const QString source = elsewhere.filePath(u"0002.htm"_qs);
        if (mounted) {
            ASSERT_TRUE(QFile::copy(secondPage, source));
        } else {
            ASSERT_TRUE(QFile::remove(secondPage));
            ASSERT_TRUE(QDir().mkdir(secondPage));
        }
        const auto before = FolderFiles(folder);
        {
            const TFileMount mount(source, secondPage);
            if (mounted && !mount.Holds())
                GTEST_SKIP() << "only root may mount a file over a name";
            EXPECT_THROW(exportPages(150), Exception);
        }
        EXPECT_EQ(FolderFiles(folder), before);
    }
}

// A file per group, a page a file: the first group's main page, written
// under the original name, takes the group's name with the group's pages,
// so a main page that cannot go in (a folder at its name) leaves every page
// of the earlier export as it was.
TEST(ppHTMLDevice, AGroupsMainPageGoesInWithItsPagesOrNotAtAll)
{
    const std::unique_ptr<TBitmap> picture = Checkers();
    std::unique_ptr<TppPage> first = EveryKindPage(*picture);
    std::unique_ptr<TppPage> second = HostilePage();
    first->SetNewJob(true);
    first->SetFileSuffix(u"Norte"_qs);
    second->SetNewJob(true);
    second->SetFileSuffix(u"Sul"_qs);
    const QString folder = FreshFolder(u"groupmain"_qs);
    auto exportGroups = [&](int aScale) {
        TppHTMLDevice device(nullptr);
        device.SetStyleName(u"PagePerFile"_qs);
        device.SetScalePercentage(aScale);
        Export(device, folder + u"report.htm"_qs, {first.get(), second.get()});
    };
    exportGroups(100);
    const QString mainPage = folder + u"report_Norte.htm"_qs;
    ASSERT_TRUE(QFile::exists(mainPage));
    ASSERT_TRUE(QFile::remove(mainPage));
    ASSERT_TRUE(QDir().mkpath(mainPage));
    ASSERT_TRUE(QFile(mainPage + u"/mine.txt"_qs).open(QIODevice::WriteOnly));
    const auto before = FolderFiles(folder);
    try {
        exportGroups(150);
        ADD_FAILURE() << "the export went in";
    } catch (const Exception& error) {
        EXPECT_TRUE(error.Message().contains(mainPage)) << error.Message().toStdString();
    }
    EXPECT_EQ(FolderFiles(folder), before);
}

// An export killed as its set starts to go in leaves its pages and
// pictures waiting, the pictures under names of their own; the next export
// into the folders removes them all, also when it shows no picture.
TEST(ppHTMLDevice, TheNextExportRemovesEveryFileAKilledExportLeftWaiting)
{
    const std::unique_ptr<TBitmap> picture = Checkers();
    std::unique_ptr<TppPage> first = EveryKindPage(*picture);
    std::unique_ptr<TppPage> second = HostilePage();
    auto exportPages = [&](const QString& aFileName, const std::vector<TppPage*>& aPages, int aScale) {
        TppHTMLDevice device(nullptr);
        device.SetStyleName(u"PagePerFile"_qs);
        device.SetScalePercentage(aScale);
        Export(device, aFileName, aPages);
    };
    const char* killed = "VELMIRA_KILLED_XHTML_EXPORT";
    if (qEnvironmentVariableIsSet(killed)) {
        const TRenameHook commit([](const QString&, const QString&) {
            std::raise(SIGKILL);
            return false;
        });
        exportPages(qEnvironmentVariable(killed), {first.get(), second.get()}, 150);
        return;
    }
    const QString folder = FreshFolder(u"killedset"_qs);
    const QString fileName = folder + u"report.htm"_qs;
    exportPages(fileName, {first.get(), second.get()}, 100);
    auto hidden = [&folder] {
        QStringList names;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            if (const QString name = it.next(); QFileInfo(name).fileName().startsWith(u'.'))
                names << QDir(folder).relativeFilePath(name);
        return names;
    };
    const std::unique_ptr<QProcess> program = StartTestAlone(
        u"ppHTMLDevice.TheNextExportRemovesEveryFileAKilledExportLeftWaiting"_qs, killed, fileName);
    ASSERT_TRUE(program->waitForFinished(120000));
    ASSERT_EQ(program->exitStatus(), QProcess::CrashExit) << program->readAll().toStdString();
    ASSERT_FALSE(hidden().filter(u"images/"_qs).isEmpty()) << hidden().join(u' ').toStdString();
    exportPages(fileName, {second.get()}, 100);
    EXPECT_EQ(hidden(), QStringList());
}

TEST(ppHTMLDevice, TheBrowserShowsWhatOurGraphicsDeviceDraws)
{
    const std::unique_ptr<TBitmap> picture = Checkers();
    std::unique_ptr<TppPage> page = EveryKindPage(*picture);
    page->SetLastPage(true);
    const QString folder = FreshFolder(u"browser"_qs);
    TppHTMLDevice device(nullptr);
    Export(device, folder + u"page.htm"_qs, {page.get()});
    WriteReferencePng(*page, folder + u"page.png"_qs);
    const QString browser = QStandardPaths::findExecutable(u"chromium"_qs);
    if (browser.isEmpty())
        GTEST_SKIP() << "chromium is not installed";
    const TppPageDef& paper = *page->GetPageDef();
    // Headless, as root (no sandbox), offline and with a profile of its own,
    // so neither the machine's browser profile nor the network play a part.
    const std::optional<QString> shot = RunProgram(
        browser, {u"--headless"_qs, u"--no-sandbox"_qs, u"--disable-gpu"_qs, u"--disable-quic"_qs,
                  u"--no-first-run"_qs, u"--disable-background-networking"_qs, u"--disable-component-update"_qs,
                  u"--disable-sync"_qs, u"--user-data-dir=%1"_qs.arg(folder + u"profile"_qs), u"--hide-scrollbars"_qs,
                  u"--screenshot=%1"_qs.arg(folder + u"page.chromium.png"_qs),
                  u"--window-size=%1,%2"_qs.arg(paper.GetspWidth()).arg(paper.GetspHeight()),
                  u"file://"_qs + folder + u"page.htm"_qs});
    ASSERT_TRUE(shot.has_value());
    // Both reduced to a quarter, so glyph rasterising does not count, only
    // what is where.
    for (const QString& name : {u"page"_qs, u"page.chromium"_qs})
        ASSERT_TRUE(RunProgram(u"convert"_qs, {folder + name + u".png"_qs, u"-resize"_qs, u"25%"_qs,
                                               folder + name + u".small.png"_qs}));
    QProcess compare;
    compare.start(u"compare"_qs, {u"-metric"_qs, u"AE"_qs, u"-fuzz"_qs, u"20%"_qs, folder + u"page.small.png"_qs,
                                  folder + u"page.chromium.small.png"_qs, folder + u"page.diff.png"_qs});
    ASSERT_TRUE(compare.waitForFinished());
    const double differing = QString::fromUtf8(compare.readAllStandardError()).trimmed().split(u' ').first().toDouble();
    const double share = differing / ((paper.GetspWidth() / 4) * (paper.GetspHeight() / 4));
    EXPECT_LT(share, 0.02) << share;
}

namespace {

// SingleFile, noting the outline the device kept for it when the job ends.
class TOutlineNotingStyle : public TppXHTMLStyleSingleFile {
public:
    using TppXHTMLStyleSingleFile::TppXHTMLStyleSingleFile;
    static QString StyleName() { return u"OutlineNoting"_qs; }
    void EndJob() override
    {
        for (TppOutlineNode* node = GetOutlineRoot() ? GetOutlineRoot()->GetChildOutlineNode(0) : nullptr; node;
             node = dynamic_cast<TppOutlineNode*>(node->GetNext()))
            Noted << node->GetCaption();
        NotedComplete = GetOutlineComplete();
        TppXHTMLStyleSingleFile::EndJob();
    }
    static inline QStringList Noted;
    static inline bool NotedComplete = false;
};

// An outline of the report node with a page node per page so far, one
// hidden node among them.
void AddOutline(TppPage& aPage, int32_t aPages, bool aCompleted)
{
    auto root = std::make_unique<TppOutlineNode>(nullptr);
    root->SetNodeType(ntRoot);
    auto* report = dynamic_cast<TppOutlineNode*>(root->Add());
    report->SetCaption(u"Principal"_qs);
    report->SetNodeType(ntReport);
    auto* hidden = dynamic_cast<TppOutlineNode*>(report->Add());
    hidden->SetActive(false);
    for (int32_t page = 1; page <= aPages; ++page) {
        auto* node = dynamic_cast<TppOutlineNode*>(hidden->Add());
        node->SetCaption(u"Página %1"_qs.arg(page));
        node->SetNodeType(ntPage);
        node->SetPageReference(page);
    }
    auto* command = new TppOutlineDrawCommand(nullptr);
    command->SetRootNode(std::move(root));
    command->SetCompleted(aCompleted);
    command->SetPage(&aPage);
}

} // namespace

TEST(ppHTMLDevice, TheStyleKeepsTheShownOutlineOfTheLastPageOrOfThePageAskedFor)
{
    TppXHTMLStyleManager::RegisterStyle<TOutlineNotingStyle>();
    std::unique_ptr<TppPage> first = NewPage(1, false);
    std::unique_ptr<TppPage> second = NewPage(2, true);
    AddLabel(*first, 10 * mm, 10 * mm, 50 * mm, u"Um"_qs);
    AddOutline(*first, 1, false);
    AddLabel(*second, 10 * mm, 10 * mm, 50 * mm, u"Dois"_qs);
    AddOutline(*second, 2, true);
    const QString folder = FreshFolder(u"outline"_qs);

    TppHTMLDevice all(nullptr);
    all.SetStyleName(TOutlineNotingStyle::StyleName());
    TOutlineNotingStyle::Noted.clear();
    Export(all, folder + u"all.htm"_qs, {first.get(), second.get()});
    EXPECT_EQ(TOutlineNotingStyle::Noted, (QStringList{u"Principal"_qs, u"Página 1"_qs, u"Página 2"_qs}));
    EXPECT_TRUE(TOutlineNotingStyle::NotedComplete);
    const QString text = ReadText(folder + u"all.htm"_qs);
    EXPECT_FALSE(text.contains(u"Principal"_qs)) << "the outline is not drawn";
    ExpectSoundPage(folder + u"all.htm"_qs);

    TppHTMLDevice one(nullptr);
    one.SetStyleName(TOutlineNotingStyle::StyleName());
    one.GetPageRequest()->SetPageSetting(psSinglePage);
    one.GetPageRequest()->SetPageRequested(1);
    TOutlineNotingStyle::Noted.clear();
    Export(one, folder + u"one.htm"_qs, {first.get()});
    EXPECT_EQ(TOutlineNotingStyle::Noted, (QStringList{u"Principal"_qs, u"Página 1"_qs}));
    EXPECT_FALSE(TOutlineNotingStyle::NotedComplete);
    TppXHTMLStyleManager::UnregisterStyle(TOutlineNotingStyle::StyleName());
}
