// The rich-text devices driven like a print job over pages of draw commands
// built by hand: the document's structure, its tables and sections, the
// cancelled job, the body cached in a file, the text-box device, and a
// proposal-like report read back by LibreOffice, unrtf and emf2svg-conv
// beside the PDF device's rendering of the same pages.

#include "RtfTestSupport.h"
#include "XlsTestSupport.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "report/export/ppRTFDevice.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppFileDeviceUtils.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppRichTxDrwCmd.h"
#include "tests/support/TestOutput.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

// A command of a kind the writer has no renderer for: it draws itself as a
// stamp, a circle with a cross.
class TppRtfDrawStamp : public TppDrawCommand {
    VELMIRA_CLASS(TppRtfDrawStamp, TppDrawCommand)
public:
    using TppDrawCommand::TppDrawCommand;
    // Returns a fresh metafile that the caller owns. This is how the stamp reaches the document:
    // AProposalReadsBackInAWordProcessor counts it among the pictures, beside the two bitmaps and
    // the drawn metafile.
    std::unique_ptr<TMetafile> AsMetaFile() override
    {
        auto metafile = std::make_unique<TMetafile>();
        metafile->SetSize(100, 100);
        {
            // The inner block ends the canvas before the metafile is handed out, so nothing still
            // holds the raw pointer it draws through once the caller owns the metafile.
            TMetafileCanvas canvas(metafile.get());
            canvas.GetPen()->SetColor(clGreen);
            canvas.GetPen()->SetWidth(4);
            // The box keeps 5 units from each edge of the 100-unit picture. The pen is 4 wide and
            // reaches 2 units outside the outline, so the circle stays inside, at 3 units from the
            // edge.
            canvas.Ellipse(TRect{5, 5, 95, 95});
            canvas.MoveTo(20, 20);
            canvas.LineTo(80, 80);
            canvas.MoveTo(80, 20);
            canvas.LineTo(20, 80);
        }
        return metafile;
    }
};
VELMIRA_CLASS_INFO(TppRtfDrawStamp, table) { Q_UNUSED(table); }

// Positions and sizes in these tests are thousandths of a millimetre, so a value in millimetres
// times RtfMm gives the unit set in NewRtfPage: 20 * RtfMm is 20000, or 20 mm.
constexpr int32_t RtfMm = 1000;

// Builds an empty A4 page that the caller owns, with a 20 mm margin on each side. The text area of
// a portrait page therefore runs from 20 to 190 mm, which is why full-width commands start at 20
// mm and are 170 mm wide.
std::unique_ptr<TppPage> NewRtfPage(int32_t aPageNo, TPrinterOrientation aOrientation = poPortrait)
{
    auto page = std::make_unique<TppPage>(nullptr);
    TppPrinterSetup& setup = *page->GetPrinterSetup();
    setup.SetUnits(utMMThousandths);
    setup.SetOrientation(aOrientation);
    // The paper's sides are given for each orientation: a landscape page is 297 mm wide and 210 mm
    // high. The section test looks for these swapped sizes together with the landscape mark.
    setup.SetPaperWidth(aOrientation == poPortrait ? 210 * RtfMm : 297 * RtfMm);
    setup.SetPaperHeight(aOrientation == poPortrait ? 297 * RtfMm : 210 * RtfMm);
    // The four setters share one signature, so a loop over member pointers gives them the same
    // value. The first text column at 20 mm then lies exactly on the margin and gets tab position
    // 0 in the written file.
    for (auto margin : {&TppPrinterSetup::SetMarginLeft, &TppPrinterSetup::SetMarginRight,
                        &TppPrinterSetup::SetMarginTop, &TppPrinterSetup::SetMarginBottom})
        (setup.*margin)(20 * RtfMm);
    page->SetAbsolutePageNo(aPageNo);
    page->SetPageNo(aPageNo);
    page->SetFinal(true);
    return page;
}

// The pointer returned is for further settings such as style, height or angle; callers never
// delete it. The font's name, size and colour are always set here, so the font and colour tables
// of the written file depend on the test alone and not on a default.
TppDrawText* AddRtfText(TppPage& aPage, int32_t aLeft, int32_t aTop, int32_t aWidth, const QString& aText,
                     int32_t aSize = 10, TAlignment aAlignment = taLeftJustify)
{
    auto* text = new TppDrawText(nullptr);
    text->SetLeft(aLeft);
    text->SetTop(aTop);
    text->SetWidth(aWidth);
    // The height is 6 mm whatever the font size. The item table relies on it: its rows are 7 mm
    // apart and each rule starts 6 mm below the row's top. Callers that need a taller box set the
    // height again afterwards.
    text->SetHeight(6 * RtfMm);
    text->SetText(aText);
    text->SetTransparent(true);
    text->SetAlignment(aAlignment);
    text->GetFont()->SetName(QStringLiteral("Arial"));
    text->GetFont()->SetSize(aSize);
    text->GetFont()->SetColor(clBlack);
    text->SetPage(&aPage);
    return text;
}

// For commands that need only a place and a size before their own settings. T must be
// constructible from a null pointer, which is why TppRtfDrawStamp inherits its base's
// constructors.
template <class T> T* AddRtfCommand(TppPage& aPage, int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight)
{
    auto* command = new T(nullptr);
    command->SetLeft(aLeft);
    command->SetTop(aTop);
    command->SetWidth(aWidth);
    command->SetHeight(aHeight);
    command->SetPage(&aPage);
    return command;
}

std::unique_ptr<TBitmap> RtfCheckers()
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(64, 48);
    for (int y = 0; y < 48; y += 16)
        for (int x = 0; x < 64; x += 16) {
            // x and y are multiples of 16, so the division is exact and the colour changes with
            // each step in either direction: (16, 0) gives 1, navy, while (16, 16) gives 2,
            // yellow. The 64 by 48 picture holds four by three squares.
            bitmap->GetCanvas()->GetBrush()->SetColor(((x + y) / 16) % 2 ? clNavy : clYellow);
            // The right and bottom edges are exclusive, so x + 16 is where the next square starts
            // and the squares neither overlap nor leave a gap.
            bitmap->GetCanvas()->FillRect(TRect{x, y, x + 16, y + 16});
        }
    return bitmap;
}

// Adds a rich text whose first paragraph changes to bold and back and whose second paragraph
// follows a \par. The bold part makes the merged form fall into several pieces, which
// DocFormWritesEveryTextAsATextBox counts and searches for.
void AddRichText(TppPage& aPage, int32_t aTop)
{
    auto* richText = AddRtfCommand<TppDrawRichText>(aPage, 20 * RtfMm, aTop, 170 * RtfMm, 12 * RtfMm);
    richText->SetTransparent(true);
    // The source is plain ASCII: \'e7 and \'f5 stand for ç and õ in the Windows code page. \fs20
    // counts half points, so the text is 10 points high, as the test's expected \fs20 has it.
    const QByteArray rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Condi\\'e7\\'f5es: {\\b pagamento em 30 dias}"
                           " e entrega em 10 dias.\\par Validade da proposta: 60 dias.}";
    richText->GetRichTextStream()->WriteBuffer(rtf.constData(), rtf.size());
}

// The proposal's words, each found in every reader's text.
const QStringList& ProposalWords()
{
    // Each word must stand on the page ProposalPage builds: "pagamento" and "Validade" come from
    // the rich text, "€" and "한" from the third item's row. They are looked up as parts of the
    // text read, so a single character may stand in the list too.
    static const QStringList words = {
        QStringLiteral("Proposta"), QStringLiteral("Prefeitura"), QStringLiteral("Cadeira"), QStringLiteral("Mesa"),
        QStringLiteral("Armário"), QStringLiteral("Total"), QStringLiteral("pagamento"), QStringLiteral("Validade"),
        QStringLiteral("€"), QStringLiteral("한"), QStringLiteral("Direita"), QStringLiteral("Centro"),
        QStringLiteral("Justificado")};
    return words;
}

// A price proposal: a linked, bordered title, a memo, a table of items
// with lines, every shape, pictures, a metafile, a stamp and a rich text.
std::unique_ptr<TppPage> ProposalPage(TBitmap* aPicture, TMetafile* aMetafile)
{
    // The page is laid out from top to bottom at fixed places, and later tests repeat some of
    // them: the rules' heights, the words of each row and the number of pictures. Moving or
    // removing a command here means changing those expectations as well.
    std::unique_ptr<TppPage> page = NewRtfPage(1);
    TppDrawText* title = AddRtfText(*page, 20 * RtfMm, 20 * RtfMm, 170 * RtfMm, QStringLiteral("Proposta Comercial nº 42"), 16,
                                 taCenter);
    title->GetFont()->SetStyle(TFontStyles{fsBold});
    // The address holds characters that mean something in RTF itself: braces open and close
    // groups, and quotes enclose a field's argument. Written as they are, they would break the
    // group structure or cut the link short.
    title->SetHyperlink(QStringLiteral("https://compras.example/?a=1&b={2}&c=\"3\""));
    title->GetBorder()->SetAll(true);
    title->GetBorder()->SetVisible(true);
    TppDrawText* memo = AddRtfText(*page, 20 * RtfMm, 30 * RtfMm, 170 * RtfMm, QString());
    // A memo's text is in its wrapped lines, so the text passed to AddRtfText is empty. The height
    // grows from 6 to 15 mm to hold the three lines.
    memo->SetIsMemo(true);
    memo->SetHeight(15 * RtfMm);
    for (const char* line : {"À Prefeitura Municipal de Exemplo: apresentamos nossa proposta",
                             "para o fornecimento dos itens abaixo, conforme o edital nº 7/2026,",
                             "com preços em reais e prazos contados do pedido."})
        memo->GetWrappedText()->Add(QString::fromUtf8(line));
    // Some cells are chosen for their characters: braces that need escaping, the euro sign, a
    // Korean syllable, and an emoji that takes two UTF-16 units. The empty cells of the last row
    // leave "Total" and its value without neighbours in the other columns.
    const std::vector<std::vector<QString>> rows = {
        {QStringLiteral("Item"), QStringLiteral("Descrição"), QStringLiteral("Qtde"), QStringLiteral("Valor")},
        {QStringLiteral("1"), QStringLiteral("Cadeira giratória"), QStringLiteral("10"), QStringLiteral("1.500,00")},
        {QStringLiteral("2"), QStringLiteral("Mesa em L {padrão}"), QStringLiteral("4"), QStringLiteral("2.360,00")},
        {QStringLiteral("3"), QStringLiteral("Armário € 한 😀"), QStringLiteral("2"), QStringLiteral("980,00")},
        {QString(), QStringLiteral("Total"), QString(), QStringLiteral("4.840,00")}};
    for (size_t r = 0; r < rows.size(); ++r) {
        // Rows start at 50 mm and follow every 7 mm: the third row, r = 2, starts at 64 mm and its
        // rule at 70 mm. FlowRowsStandWhereThePageHasThemBetweenItsRules calculates the rules with
        // the same numbers, so both must change together.
        const int32_t top = 50 * RtfMm + int32_t(r) * 7 * RtfMm;
        AddRtfText(*page, 20 * RtfMm, top, 15 * RtfMm, rows[r][0]);
        AddRtfText(*page, 40 * RtfMm, top, 90 * RtfMm, rows[r][1]);
        // Right-aligned cells are fixed by their right edges: the quantity ends at 135 + 15 = 150
        // mm and the value at 155 + 35 = 190 mm, the right margin.
        AddRtfText(*page, 135 * RtfMm, top, 15 * RtfMm, rows[r][2], 10, taRightJustify);
        TppDrawText* value = AddRtfText(*page, 155 * RtfMm, top, 35 * RtfMm, rows[r][3], 10, taRightJustify);
        if (r == 0 || r + 1 == rows.size())
            value->GetFont()->SetStyle(TFontStyles{fsBold});
        // The rule's box fills the millimetre between the bottom of this row's text and the top of
        // the next, so a row in its right place touches no rule.
        auto* rule = AddRtfCommand<TppDrawLine>(*page, 20 * RtfMm, top + 6 * RtfMm, 170 * RtfMm, 1 * RtfMm);
        rule->SetWeight(r == 0 ? 1.5f : 0.5f);
        rule->SetLineStyle(r + 1 == rows.size() ? lsDouble : lsSingle);
    }
    // Texts of every alignment, one with a background.
    AddRtfText(*page, 20 * RtfMm, 90 * RtfMm, 40 * RtfMm, QStringLiteral("Esquerda"));
    AddRtfText(*page, 65 * RtfMm, 90 * RtfMm, 40 * RtfMm, QStringLiteral("Direita"), 10, taRightJustify);
    TppDrawText* centre = AddRtfText(*page, 110 * RtfMm, 90 * RtfMm, 40 * RtfMm, QStringLiteral("Centro"), 10, taCenter);
    centre->SetTransparent(false);
    // The colour has the same first and last byte, so it is the same light green whether red or
    // blue comes first.
    centre->SetColor(0xCCFFCC);
    AddRtfText(*page, 150 * RtfMm, 90 * RtfMm, 40 * RtfMm, QStringLiteral("Justificado"))->SetTextAlignment(taFullJustified);
    // Lines of every position and style.
    const TppLinePositionType positions[] = {lpTop, lpBottom, lpLeft, lpRight, lpDiagLeft, lpDiagRight};
    // The styles run parallel to the positions and share the index i, so both arrays need six
    // entries. The last style is solid again, but that line differs by its weight of 2.
    const TPenStyle styles[] = {psSolid, psDash, psDot, psDashDot, psDashDotDot, psSolid};
    for (int i = 0; i < 6; ++i) {
        // Six boxes of 24 mm in steps of 28 mm: the last starts at 20 + 5 * 28 = 160 mm and ends
        // at 184 mm, still inside the right margin. The shapes below use the same columns.
        auto* line = AddRtfCommand<TppDrawLine>(*page, 20 * RtfMm + i * 28 * RtfMm, 100 * RtfMm, 24 * RtfMm, 12 * RtfMm);
        line->SetLinePosition(positions[i]);
        line->GetPen()->SetStyle(styles[i]);
        line->GetPen()->SetColor(i % 2 ? clRed : clNavy);
        line->SetWeight(i == 5 ? 2 : 1);
        line->SetLineStyle(i == 1 ? lsDouble : lsSingle);
    }
    // Every shape, then a frame without fill over the stretched picture.
    const TShapeType shapes[] = {stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle};
    for (int i = 0; i < 6; ++i) {
        // The box is wider than it is high, so the square, round square and circle cannot come out
        // the same as the rectangle, round rectangle and ellipse they stand beside.
        auto* shape = AddRtfCommand<TppDrawShape>(*page, 20 * RtfMm + i * 28 * RtfMm, 118 * RtfMm, 24 * RtfMm, 14 * RtfMm);
        shape->SetShapeType(shapes[i]);
        shape->GetBrush()->SetColor(i % 2 ? 0xFFCC99 : 0x99CCFF);
        shape->GetPen()->SetStyle(i == 3 ? psDash : psSolid);
    }
    // The same picture goes in twice, first stretched to its box and then at its own size. The box
    // of 40 by 30 mm has the 4 to 3 shape of the 64 by 48 bitmap, so stretching does not distort
    // it.
    for (bool stretch : {true, false}) {
        auto* image = AddRtfCommand<TppDrawImage>(*page, stretch ? 20 * RtfMm : 70 * RtfMm, 140 * RtfMm, 40 * RtfMm, 30 * RtfMm);
        image->SetStretch(stretch);
        image->GetPicture()->SetGraphic(aPicture);
    }
    // The frame has exactly the box of the stretched picture and is added after it, so it lies on
    // top. Its clear brush is what lets the picture show through; a filled shape would cover it.
    auto* frame = AddRtfCommand<TppDrawShape>(*page, 20 * RtfMm, 140 * RtfMm, 40 * RtfMm, 30 * RtfMm);
    frame->GetBrush()->SetStyle(bsClear);
    frame->GetPen()->SetColor(clRed);
    auto* drawing = AddRtfCommand<TppDrawImage>(*page, 120 * RtfMm, 140 * RtfMm, 30 * RtfMm, 30 * RtfMm);
    drawing->SetStretch(true);
    drawing->GetPicture()->SetGraphic(aMetafile);
    drawing->SetHyperlink(QStringLiteral("https://compras.example/logo?x=\"y\""));
    AddRtfCommand<TppRtfDrawStamp>(*page, 160 * RtfMm, 140 * RtfMm, 30 * RtfMm, 30 * RtfMm);
    AddRichText(*page, 180 * RtfMm);
    // A rotated text, and a wrapped one that is not a memo.
    TppDrawText* rotated = AddRtfText(*page, 20 * RtfMm, 200 * RtfMm, 8 * RtfMm, QStringLiteral("Girado"));
    // At 90 degrees the word runs along the box's height, hence a box 8 mm wide and 30 mm high. A
    // reader that ignores the angle has only the 8 mm for it, which is why the proposal test
    // excuses this word in one case.
    rotated->SetAngle(90);
    rotated->SetHeight(30 * RtfMm);
    TppDrawText* wrapped = AddRtfText(*page, 40 * RtfMm, 200 * RtfMm, 60 * RtfMm, QString());
    // The text is given as wrapped lines without the memo flag, so the lines must be read from
    // there in this case too. The row test finds "Observação:" and "linhas." by these two lines.
    wrapped->GetWrappedText()->Add(QStringLiteral("Observação: texto quebrado"));
    wrapped->GetWrappedText()->Add(QStringLiteral("em duas linhas."));
    wrapped->SetHeight(12 * RtfMm);
    return page;
}

// The proposal's pictures: a bitmap and a drawn metafile.
struct TProposalPictures {
    // Tests declare this struct before the page made from it, so the bitmap and the metafile are
    // destroyed after the page whose image commands were given them.
    std::unique_ptr<TBitmap> Picture = RtfCheckers();
    TMetafile Drawing;

    TProposalPictures()
    {
        Drawing.SetSize(120, 120);
        // The canvas ends with the constructor, so the drawing is finished before Page can pass it
        // on.
        TMetafileCanvas canvas(&Drawing);
        canvas.GetBrush()->SetColor(clTeal);
        canvas.Ellipse(TRect{0, 0, 120, 120});
        canvas.GetBrush()->SetColor(clWhite);
        canvas.Rectangle(TRect{30, 30, 90, 90});
    }

    // Each call builds a new page over the same two pictures; the struct must stay alive while the
    // page is used.
    std::unique_ptr<TppPage> Page() { return ProposalPage(Picture.get(), &Drawing); }
};

// The second page of the two-page tests. Its other orientation forces a section of its own with
// swapped paper sizes, and its words are checked too: "paisagem" shows that a reader got past the
// first page.
std::unique_ptr<TppPage> LandscapePage()
{
    std::unique_ptr<TppPage> page = NewRtfPage(2, poLandscape);
    AddRtfText(*page, 20 * RtfMm, 20 * RtfMm, 200 * RtfMm, QStringLiteral("Anexo em paisagem"), 14);
    AddRtfText(*page, 20 * RtfMm, 40 * RtfMm, 200 * RtfMm, QStringLiteral("Prefeitura: quadro de preços"));
    return page;
}

QByteArray ReadAll(const QString& aFileName)
{
    // The function returns a value, and an ASSERT macro works only in functions that return
    // nothing. So a file that cannot be opened is recorded with EXPECT and the caller goes on with
    // empty bytes.
    QFile file(aFileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << aFileName.toStdString();
    return file.readAll();
}

// The checks that hold for every file these devices write. Each page is a section and breaks stand
// only between sections, so two pages need two sections and one break, and a single page has none.
void ExpectSound(const QByteArray& aData, int32_t aPages)
{
    const TRtfStructure structure = ReadRtfStructure(aData);
    EXPECT_TRUE(structure.Balanced && structure.Ascii && structure.UnicodeInRange) << structure.Problem.toStdString();
    EXPECT_EQ(structure.Sections, aPages);
    EXPECT_EQ(structure.Breaks, aPages - 1);
}

// The text of a PDF file; nothing without pdftotext.
std::optional<QString> PdfText(const QString& aFileName)
{
    // The option -layout keeps the columns of a row on one line, which the search for an item's
    // name, quantity and value relies on. The final dash sends the text to standard output.
    return RunProgram(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), aFileName, QStringLiteral("-")});
}

// Gives the number after "Pages:" in pdfinfo's report, so a line "Pages:  2" gives 2. The result
// is empty both without the program and when its report has no such line.
std::optional<int> PdfPages(const QString& aFileName)
{
    const std::optional<QString> info = RunProgram(QStringLiteral("pdfinfo"), {aFileName});
    if (!info)
        return std::nullopt;
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(*info);
    return match.hasMatch() ? std::optional<int>(match.captured(1).toInt()) : std::nullopt;
}

// A word as pdftotext places it, in points from the page's top left.
struct TPdfWord {
    QString Text;
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The words of one page of a PDF file; nothing without pdftotext.
std::optional<std::vector<TPdfWord>> PdfWords(const QString& aFileName, int aPage)
{
    // The same number as first and last page limits the output to that page. With -bbox the
    // program writes one element per word, with the corners of its box as attributes.
    const std::optional<QString> html = RunProgram(
        QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(aPage),
                                      QStringLiteral("-l"), QString::number(aPage), aFileName, QStringLiteral("-")});
    if (!html)
        return std::nullopt;
    std::vector<TPdfWord> words;
    // The attributes are matched in the order pdftotext writes them, and the coordinates as digits
    // and points only. The expression is static, so it is compiled once for all calls.
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (QRegularExpressionMatchIterator it = word.globalMatch(*html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString text = match.captured(5);
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        // The ampersand is restored last. If it came first, the escaped text "&amp;lt;" would
        // become "&lt;" and then "<", although the word on the page is "&lt;".
        text.replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        words.push_back({text, match.captured(1).toDouble(), match.captured(2).toDouble(), match.captured(3).toDouble(),
                         match.captured(4).toDouble()});
    }
    return words;
}

// Finds the first word that equals the text as a whole, or gives null. The pointer leads into the
// vector passed in, so it is valid only while that vector lives unchanged.
const TPdfWord* FindWord(const std::vector<TPdfWord>& aWords, const QString& aText)
{
    const auto found = std::find_if(aWords.begin(), aWords.end(), [&](const TPdfWord& w) { return w.Text == aText; });
    return found == aWords.end() ? nullptr : &*found;
}

// The link targets of an ODT file's content.
QSet<QString> OdtLinks(const QString& aFileName)
{
    // An ODT file is a zip archive whose text is in content.xml. The script collects the targets
    // of the links there, undoes the XML escapes so that "&amp;" reads as "&" again, drops
    // duplicates and prints one per line.
    const std::optional<QString> links = RunProgram(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import re,sys,zipfile,html\n"
                        "x=zipfile.ZipFile(sys.argv[1]).read('content.xml').decode()\n"
                        "print('\\n'.join(sorted({html.unescape(h) for h in re.findall(r'xlink:href=\"([^\"]*)\"',x)})))"),
         aFileName});
    QSet<QString> result;
    if (links)
        for (const QString& link : links->split(u'\n', Qt::SkipEmptyParts))
            result.insert(link);
    return result;
}

}  // namespace

TEST(ppRTFDevice, DevicesAreRegisteredInOrderWithTheirNames)
{
    const QStringList names = {QStringLiteral("RTF"), QStringLiteral("DOC"), QStringLiteral("DOCFORM")};
    for (const QString& name : names)
        EXPECT_TRUE(TppFileDeviceUtils::IsFileDevice(name)) << name.toStdString();
    TppDocFormDevice form(nullptr);
    // The extension is Word's but the content is RTF: the doc files written in the tests below
    // pass through the same ExpectSound as the rtf ones.
    EXPECT_EQ(form.DefaultExt(), QStringLiteral("doc"));
    EXPECT_EQ(form.DefaultExtFilter(), QStringLiteral("Word(doc) |*.doc"));
    EXPECT_EQ(TppRTFDevice(nullptr).DefaultExtFilter(), QStringLiteral("RTF |*.rtf"));
}

TEST(ppRTFDevice, TheDocumentHasItsHeaderTablesAndOneSectionPerPage)
{
    std::unique_ptr<TppPage> first = NewRtfPage(1);
    // Two texts in one face but in sizes 10 and 18 and in different colours: the header must list
    // the face once and the colours apart. The 30 mm between their tops also makes the spacer row
    // that is looked for below.
    TppDrawText* small = AddRtfText(*first, 20 * RtfMm, 30 * RtfMm, 80 * RtfMm, QStringLiteral("Pequeno"));
    small->GetFont()->SetName(QStringLiteral("Courier New"));
    TppDrawText* large = AddRtfText(*first, 20 * RtfMm, 60 * RtfMm, 80 * RtfMm, QStringLiteral("Grande"), 18);
    large->GetFont()->SetName(QStringLiteral("Courier New"));
    large->GetFont()->SetColor(clRed);
    std::unique_ptr<TppPage> second = LandscapePage();
    TppRTFDevice device(nullptr);
    const QString fileName = TestOutput::FilePath(QStringLiteral("sections.rtf"));
    Export(device, fileName, {first.get(), second.get()});
    // The sizes expected below are twips, 1440 to the inch, cut to whole numbers: 210 mm is 210 /
    // 25.4 * 1440 = 11905.5 and is written as 11905. In the same way 297 mm gives 16837 and the 20
    // mm margin 1133.
    const QByteArray data = ReadAll(fileName);
    ExpectSound(data, 2);
    // The default font is font 0 though no text uses it; one Courier New
    // for both sizes; colour 0 automatic, then the colours by first use.
    EXPECT_TRUE(data.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl\r\n{\\f0\\fcharset1 Arial}\r\n"
                                "{\\f1\\fcharset1 Courier New}\r\n}\r\n{\\colortbl;\r\n\\red255\\green255\\blue255;"
                                "\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\r\n"
                                "\\viewkind1\\lnbrkrule\\truncex\\pard\\f0\\fs20\r\n\\sectd\r\n"
                                "\\pgwsxn11905\\pghsxn16837\\marglsxn1133\\margtsxn1133\\margrsxn1133\\margbsxn1133"
                                "\\notvatxbx"))
        << data.left(400).constData();
    // The line end belongs to the search: it tells the section break \sect from \sectd, which
    // starts each section and would otherwise be found first. What lies before the break is the
    // portrait page, what follows is the landscape one.
    const qsizetype breakAt = data.indexOf("\\sect\r\n");
    ASSERT_GT(breakAt, 0);
    EXPECT_FALSE(data.left(breakAt).contains("\\lndscpsxn"));
    EXPECT_TRUE(data.mid(breakAt).contains("\\pgwsxn16837\\pghsxn11905") &&
                data.mid(breakAt).contains("\\notvatxbx\\lndscpsxn"));
    EXPECT_TRUE(data.endsWith("\\par}"));
    // Every line ends in CR LF.
    EXPECT_EQ(data.count("\n"), data.count("\r\n"));
    // Every row at an exact line height, never a multiple of the reader's
    // own line (the header's paragraph before the sections has none).
    EXPECT_FALSE(data.contains("\\slmult"));
    // In RTF a negative \sl value is an exact height and a positive one only a minimum, so the
    // pattern insists on the minus sign. One paragraph is taken off the total for the header's.
    EXPECT_EQ(QString::fromLatin1(data).count(QRegularExpression(QStringLiteral("\\\\pard\\\\f0\\\\fs\\d+\\\\sl-\\d+"))),
              data.count("\\pard\\f0\\fs") - 1);
    // A spacer row stands between the two texts of the first page.
    EXPECT_TRUE(data.contains(" Pequeno\r\n\\plain\r\n\\par\\pard\\f0\\fs"));

    std::unique_ptr<TppPage> only = NewRtfPage(1);
    AddRtfText(*only, 20 * RtfMm, 30 * RtfMm, 80 * RtfMm, QStringLiteral("Só"));
    // Both texts share a row. This one ends at 110 + 80 = 190 mm, the right margin, which is 170
    // mm from the left margin: 170 / 25.4 * 1440 = 9637.8, hence the right tab at 9637. "Só"
    // starts on the left margin and gets the tab at 0.
    AddRtfText(*only, 110 * RtfMm, 30 * RtfMm, 80 * RtfMm, QStringLiteral("Direita"), 10, taRightJustify);
    TppDocDevice doc(nullptr);
    const QString docName = TestOutput::FilePath(QStringLiteral("one.doc"));
    Export(doc, docName, {only.get()});
    const QByteArray one = ReadAll(docName);
    ExpectSound(one, 1);
    // Right-aligned texts end at a right tab stop on the margin.
    EXPECT_TRUE(one.contains("\\tx0\\tqr\\tx9637\r\n")) << one.constData();
}

TEST(ppRTFDevice, ACancelledJobLeavesNoFileAndAnOlderOneAsItWas)
{
    const QString fileName = TestOutput::FilePath(QStringLiteral("cancelled.rtf"));
    // A file left by an earlier run would make the first pass fail, as it expects none afterwards.
    QFile::remove(fileName);
    std::unique_ptr<TppPage> page = NewRtfPage(1);
    AddRtfText(*page, 20 * RtfMm, 30 * RtfMm, 80 * RtfMm, QStringLiteral("Cancelado"));
    // The order matters: the pass without a file comes first, because the second writes the older
    // file under the same name.
    for (bool older : {false, true}) {
        if (older) {
            // The file object ends with this block, so its bytes are on disk and the file is
            // closed before the device is given the same name.
            QFile file(fileName);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("older");
        }
        TppRTFDevice device(nullptr);
        // The job is driven step by step instead of through Export, so that it can be cancelled
        // after a page has been received, when the device already has content to drop.
        device.SetFileName(fileName);
        device.StartJob();
        device.ReceivePage(page.get());
        device.CancelJob();
        EXPECT_EQ(QFile::exists(fileName), older);
        if (older) {
            EXPECT_EQ(ReadAll(fileName), QByteArray("older"));
        }
        // Looks at the whole folder, since a temporary file left behind would stand beside the
        // target under another name.
        EXPECT_EQ(QDir(QFileInfo(fileName).absolutePath()).entryList(QDir::Files).filter(QStringLiteral(".tmp")),
                  QStringList());
    }
}

TEST(ppRTFDevice, ABodyCachedInAFileWritesTheSameDocumentAndIsDeleted)
{
    // Declared before the devices, so that the folder is in place when the cached body is created
    // and can be checked for leftovers once both devices are gone.
    const TestOutput::TOwnTempFolder temp;
    std::unique_ptr<TppPage> first = NewRtfPage(1);
    AddRtfText(*first, 20 * RtfMm, 30 * RtfMm, 80 * RtfMm, QStringLiteral("Primeira"));
    std::unique_ptr<TppPage> second = NewRtfPage(2);
    AddRtfText(*second, 20 * RtfMm, 30 * RtfMm, 80 * RtfMm, QStringLiteral("Segunda"));
    // Indexed by the loop's flag: entry 0 is the document built in memory, entry 1 the one whose
    // body was cached in a file.
    QByteArray written[2];
    for (bool cached : {false, true}) {
        // The settings are declared before the device that is given their address, so they outlive
        // it.
        TppRTFSettings settings;
        settings.SetCacheToFile(cached);
        TppRTFDevice device(nullptr);
        device.SetRTFSettings(&settings);
        const QString fileName = TestOutput::FilePath(cached ? QStringLiteral("cached.rtf") : QStringLiteral("memory.rtf"));
        device.SetFileName(fileName);
        device.StartJob();
        device.ReceivePage(first.get());
        device.ReceivePage(second.get());
        // The body file can be seen only between StartJob and EndJob: it must exist now, while the
        // pages are in but the document is not yet written, and be gone at the end of the test.
        if (cached) {
            const QString body = device.GetRTFDocument()->GetTempFileName();
            EXPECT_TRUE(QFileInfo(body).fileName().startsWith(QStringLiteral("rtf"))) << body.toStdString();
            EXPECT_TRUE(QFile::exists(body));
        }
        device.EndJob();
        written[cached] = ReadAll(fileName);
    }
    EXPECT_EQ(written[0], written[1]);
    EXPECT_EQ(QDir(temp.Path()).entryList(QDir::Files), QStringList());
}

TEST(ppRTFDevice, DocFormWritesEveryTextAsATextBox)
{
    std::unique_ptr<TppPage> page = NewRtfPage(1);
    AddRtfText(*page, 20 * RtfMm, 30 * RtfMm, 80 * RtfMm, QStringLiteral("Um"));
    AddRtfText(*page, 20 * RtfMm, 40 * RtfMm, 80 * RtfMm, QStringLiteral("Dois"));
    AddRtfCommand<TppDrawLine>(*page, 20 * RtfMm, 50 * RtfMm, 80 * RtfMm, 1 * RtfMm)->SetWeight(1);
    // A rich text merged: each of its pieces a text box of its own.
    AddRichText(*page, 60 * RtfMm);
    TppDocFormDevice device(nullptr);
    const QString fileName = TestOutput::FilePath(QStringLiteral("form.doc"));
    Export(device, fileName, {page.get()});
    const QByteArray data = ReadAll(fileName);
    ExpectSound(data, 1);
    // Shape type 202 is RTF's text box. The two plain texts give one each and the rich text at
    // least three: before, in and after its bold part.
    const qsizetype boxes = data.count("{\\sp{\\sn shapeType}{\\sv 202}}");
    EXPECT_GE(boxes, 2 + 3);
    // The line is the only shape here that is not a text box, hence one more than the boxes.
    EXPECT_EQ(data.count("{\\shp{"), boxes + 1);
    EXPECT_TRUE(QString::fromLatin1(data).contains(
        QRegularExpression(QStringLiteral("\\{\\\\shptxt \\\\pard \\\\plain\\\\b\\\\ql\\\\cf2\\\\f\\d\\\\fs20 pagamento em 30 dias\r\n"))));
    // Shape ids count the page's shapes; no text paragraph is written.
    EXPECT_TRUE(data.contains("\\shpz2\\shplid2"));
    // Tabs, and a \par followed by \pard, are the marks of the flow rows the other devices write.
    // Their absence shows that no text went into the flow as well as into its box.
    EXPECT_FALSE(data.contains("\\tab"));
    EXPECT_FALSE(data.contains("\\par\\pard"));
    // The test never passes settings of its own, so this shows that the device itself turns text
    // boxes on.
    EXPECT_TRUE(device.GetRTFSettings()->GetUseTextBoxes());
    // The shapes' section has a paragraph of its own to hang them on.
    EXPECT_TRUE(data.endsWith("\\pard\\par}"));
}

TEST(ppRTFDevice, OddTextsAndSettingsGiveASoundFile)
{
    std::unique_ptr<TppPage> page = NewRtfPage(1);
    // Braces and the backslash are RTF's own syntax and must come out escaped; the text file read
    // back at the end has to show them unchanged.
    QString odd = QStringLiteral("a{b}c\\d ");
    // Control characters, the zero character among them, are added one at a time. Only tab and
    // line ends have a meaning in a text; the others must not reach the file in a form that upsets
    // its structure.
    for (char16_t c : {u'\0', u'\x01', u'\x1B', u'\x7F', u'\r', u'\t', u'\n'})
        odd += QChar(c);
    // Half of a surrogate pair without its partner, which is no valid character. The writer must
    // still give it a number in RTF's range, as ExpectSound checks.
    odd += QChar(0xDC00);
    odd += QStringLiteral("שלום مرحبا 😀");
    AddRtfText(*page, 20 * RtfMm, 30 * RtfMm, 170 * RtfMm, odd);
    // The page is 297 mm high, so this text starts about 100 mm below its lower edge.
    AddRtfText(*page, 20 * RtfMm, 400 * RtfMm, 170 * RtfMm, QStringLiteral("fora da página"));
    QStringList files;
    // Variant 0 has a default font size of 0, variant 1 a size of 2000 with text boxes, and
    // variant 2 the same size in the flow with no component chosen for export. Each must still
    // give a file of sound structure with one section.
    for (int variant = 0; variant < 3; ++variant) {
        TppRTFSettings settings;
        settings.GetDefaultFont()->SetSize(variant == 0 ? 0 : 2000);
        settings.SetShiftThreshold(-7);
        if (variant == 2)
            settings.SetExportComponents(TppExportComponents{});
        settings.SetUseTextBoxes(variant == 1);
        TppRTFDevice device(nullptr);
        device.SetRTFSettings(&settings);
        const QString fileName = TestOutput::FilePath(QStringLiteral("odd%1.rtf").arg(variant));
        Export(device, fileName, {page.get()});
        const QByteArray data = ReadAll(fileName);
        ExpectSound(data, 1);
        // A size of 0 must not reach the file as it is; this is aimed at variant 0, the one whose
        // default font asks for it.
        EXPECT_FALSE(data.contains("\\fs0"));
        files << fileName;
    }
    // LibreOffice reads all three; the first keeps every odd text.
    const std::optional<QStringList> texts = LibreOfficeConvertAll(files, QStringLiteral("txt:Text (encoded):UTF8"));
    if (texts) {
        // The results come in the order of the files, so the front one is variant 0. The last
        // variant could not serve here, since its set of exported components is empty.
        const QString read = QString::fromUtf8(ReadAll(texts->front()));
        EXPECT_TRUE(read.contains(QStringLiteral("a{b}c\\d")) && read.contains(QStringLiteral("שלום")) &&
                    read.contains(QStringLiteral("😀")))
            << read.toStdString();
    }
}

// The proposal as RTF (rich text merged into the flow), as DOC (rich text
// as a picture) and as DOCFORM (rich text as a memo in a text box), each
// read back by LibreOffice and compared with the PDF device's file.
TEST(ppRTFDevice, AProposalReadsBackInAWordProcessor)
{
    TProposalPictures pictures;
    std::unique_ptr<TppPage> page = pictures.Page();
    std::unique_ptr<TppPage> landscape = LandscapePage();
    // Only pointers are collected here; the two owners above must outlive every export. The same
    // pages go through the PDF device and all three rich-text devices, so differences between the
    // files come from the devices and settings alone.
    const std::vector<TppPage*> pages = {page.get(), landscape.get()};
    const QString pdfName = TestOutput::FilePath(QStringLiteral("proposal.pdf"));
    ExportPdf(pdfName, pages);

    struct TCase {
        QString Name;
        // A function instead of a device, because the three cases need different classes and each
        // turn of the loop starts with a new one.
        std::function<std::unique_ptr<TppRTFDevice>()> Device;
        bool MergeRichText;
        bool RichTextAsMemo;
    };
    const TCase cases[] = {
        {QStringLiteral("proposal.rtf"), [] { return std::make_unique<TppRTFDevice>(nullptr); }, true, false},
        {QStringLiteral("proposal-doc.doc"), [] { return std::make_unique<TppDocDevice>(nullptr); }, false, false},
        {QStringLiteral("proposal-form.doc"), [] { return std::make_unique<TppDocFormDevice>(nullptr); }, true, true},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name.toStdString());
        TppRTFSettings settings;
        settings.SetMergeRichText(test.MergeRichText);
        settings.SetRichTextAsMemo(test.RichTextAsMemo);
        std::unique_ptr<TppRTFDevice> device = test.Device();
        device->SetRTFSettings(&settings);
        const QString fileName = TestOutput::FilePath(test.Name);
        Export(*device, fileName, pages);
        const QByteArray data = ReadAll(fileName);
        ExpectSound(data, 2);
        // Pictures: two bitmaps, the metafile, the stamp, and the rich text
        // when it is a picture.
        EXPECT_EQ(ReadRtfStructure(data).Pictures, test.MergeRichText ? 4 : 5);
    }

    // Each picture's data is a metafile emf2svg-conv reads.
    const QByteArray rtf = ReadAll(TestOutput::FilePath(QStringLiteral("proposal.rtf")));
    // Tools that are not installed are gathered here and reported at the end, so that one absent
    // program does not stop the checks that can do without it.
    QStringList missing;
    if (QStandardPaths::findExecutable(QStringLiteral("emf2svg-conv")).isEmpty()) {
        missing << QStringLiteral("emf2svg-conv");
    } else {
        int index = 0;
        // \bin is followed by a byte count, one blank and the raw data. With "\bin120 " at 50 the
        // blank is at 57, the count is the 3 characters from 54, and the data starts at 58. The
        // loop then moves to the data's last byte, so bytes inside a picture that happen to spell
        // \bin are not taken for a new one.
        for (qsizetype at = rtf.indexOf("\\bin"); at >= 0; at = rtf.indexOf("\\bin", at + 4)) {
            const qsizetype blank = rtf.indexOf(' ', at);
            const qsizetype count = rtf.mid(at + 4, blank - at - 4).toLongLong();
            const QString emf = TestOutput::FilePath(QStringLiteral("picture%1.emf").arg(index++));
            QFile file(emf);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(rtf.mid(blank + 1, count));
            // Closed here because the converter is another program and must find all the bytes on
            // disk.
            file.close();
            RunProgram(QStringLiteral("emf2svg-conv"), {QStringLiteral("-i"), emf, QStringLiteral("-o"), emf + QStringLiteral(".svg")});
            // The converter's own result is not looked at: a missing or almost empty SVG file
            // shows the failure, since the size of a file that does not exist is 0.
            EXPECT_GT(QFileInfo(emf + QStringLiteral(".svg")).size(), 100) << emf.toStdString();
            at = blank + count;
        }
        EXPECT_EQ(index, 4);
    }
    // unrtf reads the flow texts; it knows no binary picture data, so it
    // reads a copy without it.
    QByteArray withoutPictures = rtf;
    // The search goes on from the same place, because removing a piece moves the rest of the file
    // up to it. For the keyword "\bin120 " the piece is 8 characters of keyword, count and blank
    // plus 120 bytes of data, 128 in all.
    for (qsizetype at = withoutPictures.indexOf("\\bin"); at >= 0; at = withoutPictures.indexOf("\\bin", at)) {
        const qsizetype blank = withoutPictures.indexOf(' ', at);
        withoutPictures.remove(at, blank + 1 - at + withoutPictures.mid(at + 4, blank - at - 4).toLongLong());
    }
    const QString flowName = TestOutput::FilePath(QStringLiteral("flow.rtf"));
    QFile flowFile(flowName);
    ASSERT_TRUE(flowFile.open(QIODevice::WriteOnly));
    flowFile.write(withoutPictures);
    flowFile.close();
    if (const std::optional<QString> flow = RunProgram(QStringLiteral("unrtf"), {QStringLiteral("--text"), flowName})) {
        // The words are plain ASCII, so the check does not depend on how unrtf encodes accents.
        // "Validade" comes from the merged rich text and "paisagem" from the second page.
        for (const char* word : {"Prefeitura", "Cadeira", "Total", "Validade", "paisagem"})
            EXPECT_TRUE(flow->contains(QString::fromLatin1(word))) << word;
    } else {
        missing << QStringLiteral("unrtf");
    }

    const std::optional<QString> pdfText = PdfText(pdfName);
    QStringList files;
    for (const TCase& test : cases)
        files << TestOutput::FilePath(test.Name);
    // Converting all files in one call keeps their order, so entry i of the result belongs to
    // entry i of the files and of the cases. The loop below relies on this.
    const std::optional<QStringList> pdfs = LibreOfficeConvertAll(files, QStringLiteral("pdf"));
    // The checks above need neither program and have run by now; without a converter or a text
    // reader nothing is left to compare.
    if (!pdfText || !pdfs)
        GTEST_SKIP() << "pdftotext or LibreOffice is not installed";
    const std::optional<QStringList> odts = LibreOfficeConvertAll(files, QStringLiteral("odt"));
    ASSERT_TRUE(odts);
    const QString unread = missing.join(u' ');
    for (qsizetype i = 0; i < files.size(); ++i) {
        const TCase& test = cases[i];
        SCOPED_TRACE(test.Name.toStdString());
        const QString& pdf = pdfs->at(i);
        ASSERT_TRUE(QFile::exists(pdf));
        const std::optional<QString> read = PdfText(pdf);
        ASSERT_TRUE(read);
        for (const QString& word : ProposalWords())
            EXPECT_TRUE(read->contains(word)) << word.toStdString();
        // Every word of the PDF device's file is read from this one too.
        // LibreOffice lays a rotated text box out unrotated, so a narrow
        // one wraps its word.
        const QStringList words = read->simplified().split(u' ');
        // simplified turns each run of blanks and line ends into one blank, so the split gives
        // whole words and no empty ones, however the page was laid out.
        for (const QString& word : pdfText->simplified().split(u' '))
            if (word != QStringLiteral("Girado") || !test.RichTextAsMemo) {
                EXPECT_TRUE(words.contains(word) || read->contains(word)) << word.toStdString();
            }
        // The values end at a right tab, whole on their row.
        EXPECT_TRUE(read->contains(QRegularExpression(QStringLiteral("Cadeira giratória\\s+10\\s+1.500,00"))))
            << read->toStdString();
        // In this file every text stands in a box at a fixed place. With no flow that could run
        // over to a further page, the two pages must stay two.
        if (test.Name == QStringLiteral("proposal-form.doc")) {
            EXPECT_EQ(PdfPages(pdf), std::optional<int>(2));
        }
        // The links are read from an ODT conversion. The quotes in the title's address come back
        // percent-encoded as %22, while the braces and ampersands come back as they were given.
        const QSet<QString> links = OdtLinks(odts->at(i));
        EXPECT_TRUE(links.contains(QStringLiteral("https://compras.example/?a=1&b={2}&c=%223%22")))
            << QStringList(links.values()).join(u' ').toStdString();
    }
    // Comes last on purpose, so the comparison with the PDF file has run in full before the test
    // is reported as skipped for want of one of the smaller tools.
    if (!unread.isEmpty())
        GTEST_SKIP() << unread.toStdString() << " not installed";
}

// LibreOffice lays the flow rows out itself, one below the other, while
// lines and pictures stand where the page has them: each row's words must
// come out where the PDF device puts them, between the item table's rules.
TEST(ppRTFDevice, FlowRowsStandWhereThePageHasThemBetweenItsRules)
{
    TProposalPictures pictures;
    std::unique_ptr<TppPage> page = pictures.Page();
    const QString pdfName = TestOutput::FilePath(QStringLiteral("proposal.pdf"));
    ExportPdf(pdfName, {page.get()});
    TppRTFDevice device(nullptr);
    const QString rtfName = TestOutput::FilePath(QStringLiteral("proposal.rtf"));
    Export(device, rtfName, {page.get()});
    // The PDF device's file is the measure: it places each word where the page has it, and the
    // converted RTF is compared with it word by word.
    const std::optional<std::vector<TPdfWord>> ours = PdfWords(pdfName, 1);
    const std::optional<QString> converted = LibreOfficeConvert(rtfName, QStringLiteral("pdf"));
    if (!ours || !converted)
        GTEST_SKIP() << "pdftotext or LibreOffice is not installed";
    const std::optional<std::vector<TPdfWord>> read = PdfWords(*converted, 1);
    ASSERT_TRUE(read);
    // The two files describe their fonts' boxes a little differently: the
    // middles of a word's boxes lie within about half a point.
    constexpr double tolerance = 2;
    // pdftotext splits at blanks and FindWord compares whole words, so a cell such as "Mesa em L
    // {padrão}" is looked up by its first word. Each row of the table has at least one word here.
    const QStringList table = {QStringLiteral("Item"),     QStringLiteral("Descrição"), QStringLiteral("Qtde"),
                               QStringLiteral("Valor"),    QStringLiteral("Cadeira"),   QStringLiteral("1.500,00"),
                               QStringLiteral("Mesa"),     QStringLiteral("2.360,00"),  QStringLiteral("Armário"),
                               QStringLiteral("980,00"),   QStringLiteral("Total"),     QStringLiteral("4.840,00")};
    const QStringList others = {QStringLiteral("Proposta"), QStringLiteral("Prefeitura"), QStringLiteral("Esquerda"),
                                QStringLiteral("Validade"), QStringLiteral("Observação:"), QStringLiteral("linhas.")};
    // The rules under the table's rows, in points from the paper's top.
    std::vector<double> rules;
    // The same numbers as in ProposalPage, turned into points: the first rule is at 56 mm, or 56 *
    // 72 / 25.4 = 158.7 points, and the last at 84 mm, or 238.1.
    for (int r = 0; r < 5; ++r)
        rules.push_back((50 + 7 * r + 6) * 72 / 25.4);
    for (const QString& text : table + others) {
        SCOPED_TRACE(text.toStdString());
        const TPdfWord* expected = FindWord(*ours, text);
        const TPdfWord* found = FindWord(*read, text);
        ASSERT_TRUE(expected && found);
        // Middles are compared rather than tops, because two files with different font boxes can
        // disagree on top and bottom while the word stands on the same line.
        EXPECT_NEAR((found->Top + found->Bottom) / 2, (expected->Top + expected->Bottom) / 2, tolerance);
        // Left-aligned words start, right-aligned ones end at their place;
        // the widths may differ where the two chose other fallback faces.
        EXPECT_LE(std::min(std::abs(found->Left - expected->Left), std::abs(found->Right - expected->Right)), tolerance);
        if (table.contains(text)) {
            // A word's box may touch a rule but not contain it. The second row has the space
            // between the rules at 158.7 and 178.6 points, so a row pushed down too far in the
            // flow would be caught with the rule running through its words.
            for (double rule : rules)
                EXPECT_FALSE(found->Top < rule && rule < found->Bottom) << "a rule at " << rule << " pt crosses it";
        }
    }
}
