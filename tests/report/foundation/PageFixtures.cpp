/*
 * Builds a page filled with many kinds of draw command, each with settings away from the plain
 * case, and turns pages into bytes and then text for comparison. A test calls MakeFullPage, passes
 * the page to PageBytes and can hand the result to PageText for a readable form. The content is
 * fixed, so two pages built with the same argument are set up alike.
 */
#include "tests/report/foundation/PageFixtures.h"

#include "platform/core/ObjectText.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/myDrawCheckBox.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppEmailSettings.h"
#include "report/foundation/ppFoundationClasses.h"
#include "tests/support/TestOutput.h"

namespace {

// Creates a command without an owner, gives it the shared left edge and size, and attaches it to
// the page. Only the top varies: callers step it by 10000 against a height of 4233, so one spans
// 10000 to 14233 and the next starts at 20000.
template <class T> T* Add(TppPage* aPage, int32_t aTop)
{
    auto* drawCommand = new T(nullptr);
    drawCommand->SetLeft(6350);
    drawCommand->SetTop(aTop);
    drawCommand->SetWidth(50800);
    drawCommand->SetHeight(4233);
    drawCommand->SetPage(aPage);
    return drawCommand;
}

} // namespace

std::unique_ptr<TppPage> MakeFullPage(bool aWithRecipients)
{
    RegisterReportFoundationClasses();
    auto page = std::make_unique<TppPage>(nullptr);
    page->SetAbsolutePageNo(3);
    page->SetAbsolutePageCount(12);
    page->SetPageNo(3);
    page->SetPageCount(12);
    page->SetFinal(true);
    page->SetDocumentName(QStringLiteral("Proposta"));
    // The recipient is the only difference between the two variants of the page.
    if (aWithRecipients)
        page->GetEmailSettings()->GetRecipients()->Add(QStringLiteral("compras@prefeitura.gov.br"));

    auto* plain = Add<TppDrawText>(page.get(), 10000);
    // The accented letters and the en dash go beyond ASCII, and the dash beyond Latin-1, so a
    // wrong text encoding shows up.
    plain->SetText(QStringLiteral("Pregão 12/2026 – ítem"));
    plain->GetFont()->SetName(QStringLiteral("Arial"));
    plain->GetFont()->SetSize(10);

    auto* wrapped = Add<TppDrawText>(page.get(), 20000);
    wrapped->SetWordWrap(true);
    wrapped->SetIsMemo(true);
    // This command takes its content as separate lines instead of through SetText. The tab in the
    // first line gives the tab stops below something to act on.
    wrapped->GetWrappedText()->Add(QStringLiteral("primeira\tlinha"));
    wrapped->GetWrappedText()->Add(QStringLiteral("segunda linha"));
    wrapped->GetTabStopPositions()->Add(QStringLiteral("12700"));
    wrapped->GetTabStopPositions()->Add(QStringLiteral("25400"));
    wrapped->SetTextAlignment(taFullJustified);
    wrapped->GetBorder()->SetBorderPositions({bpLeft, bpBottom});
    wrapped->GetBorder()->SetVisible(true);

    auto* rotated = Add<TppDrawText>(page.get(), 30000);
    rotated->SetText(QStringLiteral("girado"));
    rotated->SetAngle(90);
    rotated->SetRotatedOrigin(QPoint(1200, 3400));

    auto* lookAhead = Add<TppDrawVariable>(page.get(), 40000);
    lookAhead->SetLookAheadKey(QStringLiteral("G1"));
    lookAhead->SetLookAhead(true);
    lookAhead->SetText(QStringLiteral("1.234,56"));
    lookAhead->SetDataType(dtCurrency);
    lookAhead->SetDisplayFormat(QStringLiteral("#,0.00"));

    auto* variable = Add<TppDrawVar>(page.get(), 50000);
    variable->SetVarType(vtPageSetDesc);
    // Matches the page number 3 and page count 12 set on the page above; the text is stored here,
    // not worked out from them.
    variable->SetText(QStringLiteral("Página 3 de 12"));

    auto* calculation = Add<TppDrawCalc>(page.get(), 60000);
    calculation->SetCalcType(ctPageCount);
    calculation->SetText(QStringLiteral("12"));
    // The value is the number 12 while the text is the string "12", so both forms are carried side
    // by side.
    calculation->SetValue(Variant(12));
    calculation->SetDataType(dtInteger);

    auto* checkBox = Add<TmyDrawCheckBox>(page.get(), 70000);
    checkBox->SetChecked(false);
    checkBox->SetBooleanText(QStringLiteral("Não"));
    checkBox->SetClickable(true);

    auto* line = Add<TppDrawLine>(page.get(), 80000);
    line->SetLinePosition(lpBottom);
    line->SetLineStyle(lsDouble);
    line->GetPen()->SetWidth(2);
    // 1.5 has an exact binary form, so it can be compared after conversion without rounding error.
    line->SetWeight(1.5f);

    auto* gradientShape = Add<TppDrawShape>(page.get(), 90000);
    gradientShape->SetShapeType(stRoundRect);
    // The two radii differ, as do the start, end and pen colours below, so swapped values would be
    // noticed.
    gradientShape->SetXCornerRound(2000);
    gradientShape->SetYCornerRound(1500);
    gradientShape->GetGradient()->SetStyle(gsVertical);
    gradientShape->GetGradient()->SetStartColor(0x00FF0000);
    gradientShape->GetGradient()->SetEndColor(0x0000FF00);
    gradientShape->GetPen()->SetColor(0x000000FF);

    auto* borderShape = Add<TppDrawShape>(page.get(), 100000);
    borderShape->GetBorder()->SetBorderPositions({bpLeft, bpTop, bpRight, bpBottom});
    borderShape->GetBorder()->SetVisible(true);
    borderShape->GetBorder()->SetWeight(1.5f);
    borderShape->GetBrush()->SetColor(0x00C0C0C0);

    auto* image = Add<TppDrawImage>(page.get(), 110000);
    // This picture is a local destroyed on return, so the command cannot rely on the pointer after
    // that. Its file is read from the test data folder, which has to be present.
    TPicture picture;
    picture.LoadFromFile(TestOutput::DataPath(QStringLiteral("images/png/rgb.png")));
    image->SetPicture(&picture);
    image->SetImageName(QStringLiteral("logo"));
    image->SetStretch(true);
    image->SetAlignHorizontal(ahCenter);

    // Added with nothing but its position and size, so it covers a command left at its defaults.
    Add<TppOutlineDrawCommand>(page.get(), 0);
    return page;
}

// Writes the page to a stream in memory, so no file is involved and results can be compared byte
// for byte.
QByteArray PageBytes(TppPage* aPage)
{
    TBytesStream stream;
    ppWritePage(stream, aPage);
    return stream.GetBytes();
}

// Expects the binary object format, such as PageBytes returns, and decodes the converted text as
// UTF-8 so that accented letters survive.
QString PageText(const QByteArray& aBytes)
{
    return QString::fromUtf8(ObjectBinaryToText(aBytes));
}
