/*
 * Lays out a text draw command and turns it into absolutely placed text runs or a picture for an
 * XHTML page. The writer does its whole layout in its constructor: wrapped lines, justified words,
 * tabbed pieces or one single text all end up as instructions in pixels at the output scale. The
 * renderer builds a writer for each unrotated text, then either copies its pieces into the page or
 * has them drawn into a bitmap. CalcDrawRect and CreateImageFile take no layout of their own but
 * read that shared writer, so it has to exist while a picture is made. Rotated text bypasses the
 * writer and goes through a generic renderer instead.
 */
#include "report/export/ppXHTMLRendererText.h"

#include "platform/core/Classes.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/FontEngine.h"
#include "report/export/ppHTMLDevice.h"
#include "report/export/ppXHTMLRenderers.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPlainText.h"
#include "report/foundation/ppRotatedText.h"
#include "report/foundation/ppUnits.h"
#include "report/foundation/ppUtils.h"

#include <algorithm>

namespace {

// The product is formed in long double, so a large value times the percentage cannot overflow 32
// bits before the division. 80 at 150 percent gives 120.
int32_t Scaled(long double aValue, int32_t aScalePercentage)
{
    return ppRoundToInt32(aValue * aScalePercentage / 100);
}

// Adds in 64 bits and clamps to the 32-bit range, so a piece near the limit ends at the limit
// instead of wrapping round to a negative edge. Callers that subtract widen the value before
// negating it.
int32_t Sum(int64_t aA, int64_t aB)
{
    return SaturatedInt32(aA + aB);
}

// The pieces a line of one word is justified by: its characters, a
// surrogate pair kept whole.
QStringList Characters(const QString& aText)
{
    QStringList characters;
    for (qsizetype i = 0; i < aText.size(); ++i) {
        // A high surrogate takes the following unit with it; one that ends the text has nothing to
        // pair with and stands alone.
        const qsizetype length = aText[i].isHighSurrogate() && i + 1 < aText.size() ? 2 : 1;
        characters.append(aText.mid(i, length));
        i += length - 1;
    }
    return characters;
}

TRect UnionOf(const TppXHTMLRendererTextWriter& aWriter)
{
    // A writer without pieces yields the default rectangle, so callers check InstructionCount
    // first when they need real bounds.
    TRect rect;
    for (int32_t i = 0; i < aWriter.InstructionCount(); ++i) {
        const TppXHTMLInstructionText& piece = *aWriter.GetXHTMLInstruction(i);
        const TRect own{piece.Left, piece.Top, Sum(piece.Left, piece.Width), Sum(piece.Top, piece.Height)};
        // The first piece replaces the default rectangle rather than joining it; otherwise the
        // union would stretch to the page's origin. Pieces spanning 30 to 50 and 60 to 90 give 30
        // to 90, not 0 to 90.
        rect = i == 0 ? own
                      : TRect{std::min(rect.Left, own.Left), std::min(rect.Top, own.Top),
                              std::max(rect.Right, own.Right), std::max(rect.Bottom, own.Bottom)};
    }
    return rect;
}

bool FontsEqual(const TFont& aFont, const TFont& aOther)
{
    return aFont.GetName() == aOther.GetName() && aFont.GetSize() == aOther.GetSize() &&
           aFont.GetColor() == aOther.GetColor() && aFont.GetStyle() == aOther.GetStyle() &&
           aFont.GetCharset() == aOther.GetCharset();
}

} // namespace

// ---------------------------------------------------------------------------
// Writer

TppXHTMLRendererTextWriter::TppXHTMLRendererTextWriter(TppDrawText& aCommand, int32_t aScalePercentage)
    : FCommand(aCommand), FScalePercentage(aScalePercentage)
{
    // The scaled height goes into the writer's own font. The command's font keeps its full size,
    // which LineHeight and the auto-sized width in LayoutSingle still measure with before they
    // scale the result.
    FFont.Assign(aCommand.GetFont());
    FFont.SetHeight(SelectFontHeight(aCommand, aScalePercentage));
    if (aCommand.GetWrappedText()->GetCount() == 0)
        LayoutSingle();
    else
        LayoutLines();
    // Empty pieces may only go once the layout is done: AddTabPieces places each piece after the
    // one before it, and that one can be an empty piece between two tabs.
    std::erase_if(FInstructions, [](const std::unique_ptr<TppXHTMLInstructionText>& aPiece) {
        return aPiece->Text.isEmpty() && !aPiece->GetBorder().GetVisible();
    });
}

TppXHTMLRendererTextWriter::~TppXHTMLRendererTextWriter() = default;

int32_t TppXHTMLRendererTextWriter::SelectFontHeight(const TppDrawText& aCommand, int32_t aScalePercentage)
{
    // A height of 0 asks GDI for a default size, which could turn tiny text into large text. A
    // height of -1 at 30 percent rounds to 0 and so becomes -1 again.
    const int32_t height = Scaled(aCommand.GetFont()->GetHeight(), aScalePercentage);
    return height == 0 ? -1 : height;
}

TppXHTMLInstructionText* TppXHTMLRendererTextWriter::GetXHTMLInstruction(int32_t aIndex) const
{
    return aIndex >= 0 && aIndex < InstructionCount() ? FInstructions[size_t(aIndex)].get() : nullptr;
}

int32_t TppXHTMLRendererTextWriter::Px(int32_t aMicrons) const
{
    // Boxes, lines and tab stops pass through this one conversion, so their edges round alike at
    // the writer's scale.
    return TppXHTMLRenderer::MicronsToScreenPixels(aMicrons, FScalePercentage);
}

int32_t TppXHTMLRendererTextWriter::HorizontalPlace(int32_t aWidth) const
{
    // Gives the left edge for a run of the given pixel width. With the box at 10 and 100 wide, a
    // centred run of 60 starts at 10 + 20 = 30; one of 120 starts at 0, hanging over both sides
    // equally. Full justification takes the default branch and starts at the box's left.
    switch (FCommand.GetTextAlignment()) {
    case taRightJustified:
        return Sum(Px(Sum(FCommand.GetLeft(), FCommand.GetWidth())), -int64_t(aWidth));
    case taCentered:
        return Sum(Px(FCommand.GetLeft()), (int64_t(Px(FCommand.GetWidth())) - aWidth) / 2);
    default:
        return Px(FCommand.GetLeft());
    }
}

int32_t TppXHTMLRendererTextWriter::VerticalPlace(int32_t aHeight) const
{
    // The vertical counterpart of HorizontalPlace. In a box at 8 and 25 high, a centred text of 20
    // starts at 10, the odd spare pixel falling below it; a bottom-aligned one starts at 13.
    switch (FCommand.GetVerticalAlignment()) {
    case avCenter:
        return Sum(Px(FCommand.GetTop()), (int64_t(Px(FCommand.GetHeight())) - aHeight) / 2);
    case avBottom:
        return Sum(Px(FCommand.GetTop()), int64_t(Px(FCommand.GetHeight())) - aHeight);
    default:
        return Px(FCommand.GetTop());
    }
}

int32_t TppXHTMLRendererTextWriter::TextWidth(const QString& aText) const
{
    // Measured with the scaled font, the one the pieces are shown in, so widths and alignment
    // belong to the output size.
    return FFont.Instance()->TextWidth(aText);
}

TppXHTMLInstructionText& TppXHTMLRendererTextWriter::AddInstruction(const QString& aText)
{
    // Each instruction has its own allocation, so the returned reference stays valid when the
    // vector grows with later pieces.
    FInstructions.push_back(std::make_unique<TppXHTMLInstructionText>());
    FInstructions.back()->Text = aText;
    return *FInstructions.back();
}

void TppXHTMLRendererTextWriter::LayoutSingle()
{
    TppXHTMLInstructionText& piece = AddInstruction(FCommand.GetText());
    piece.SetBorder(*FCommand.GetBorder());
    piece.Top = Px(FCommand.GetTop());
    piece.Height = Px(FCommand.GetHeight());
    if (FCommand.GetAutoSize()) {
        // An auto-sized text shrinks its box to the words: the width is measured at full size and
        // scaled afterwards, and the box itself is then aligned, so no text offset is needed.
        piece.Width = Scaled(FCommand.GetFont()->Instance()->TextWidth(piece.Text), FScalePercentage);
        piece.Left = HorizontalPlace(piece.Width);
    } else {
        piece.Width = Px(FCommand.GetWidth());
        piece.Left = Px(FCommand.GetLeft());
        // A fixed box keeps its place and the alignment moves into the offsets. With the box at 10
        // and 100 wide, a centred text of 60 belongs at 30, so the offset is 20.
        piece.TextOffset = Sum(HorizontalPlace(TextWidth(piece.Text)), -int64_t(piece.Left));
        piece.TextVOffset = Sum(VerticalPlace(FFont.Instance()->TextMetric().tmHeight), -int64_t(piece.Top));
    }
    // The inset comes last because the offsets are relative to the box before it moves; box and
    // text then shift together.
    ApplyBorderInset(piece);
}

int32_t TppXHTMLRendererTextWriter::LineHeight(int32_t aLineCount) const
{
    const TTextMetric& metric = FCommand.GetFont()->Instance()->TextMetric();
    // A memo brings its own leading in microns; other texts use the spacing their font suggests.
    // Both are taken at 100 percent, since the caller applies the scale to the result.
    const int32_t leading = FCommand.GetIsMemo()
                                ? TppXHTMLRenderer::MicronsToScreenPixels(FCommand.GetLeading(), 100)
                                : metric.tmExternalLeading;
    int32_t height = Sum(metric.tmHeight, leading);
    // The lines fit the box: the tallest height that does, but a pixel at
    // least, worked out at once rather than a pixel at a time.
    const int32_t box = TppXHTMLRenderer::MicronsToScreenPixels(FCommand.GetHeight(), 100);
    // Five lines of 16 need 80 pixels; in a box of 70 each gets 70 / 5 = 14. Ten lines in 6 pixels
    // would get 0 and are held at 1. The line count must not be 0, which the constructor ensures
    // by coming here only when there are wrapped lines.
    if (int64_t(aLineCount) * height > box)
        height = std::max(box / aLineCount, 1);
    // Handed back in thousandths of a millimetre so that LayoutLines can pass it through Px like
    // any other measure.
    return ppToMMThousandths(float(height), utScreenPixels);
}

void TppXHTMLRendererTextWriter::LayoutLines()
{
    const TStrings& lines = *FCommand.GetWrappedText();
    const int32_t count = lines.GetCount();
    const int32_t lineHeight = Px(LineHeight(count));
    const int32_t total = SaturatedInt32(int64_t(lineHeight) * count);
    // Moves the block of lines as a whole; top alignment leaves it at 0. Three lines of 20 in a
    // box of 100 move down by 20 when centred and by 40 at the bottom.
    int64_t shift = 0;
    if (FCommand.GetVerticalAlignment() == avCenter)
        shift = (int64_t(Px(FCommand.GetHeight())) - total) / 2;
    else if (FCommand.GetVerticalAlignment() == avBottom)
        shift = int64_t(Px(FCommand.GetHeight())) - total;
    for (int32_t i = 0; i < count; ++i) {
        QString text = lines.GetStrings(i);
        // The marker has to be looked for before it is removed below, and removed before the width
        // is measured. The last line ends a paragraph even without a marker.
        const bool paragraphEnd = text.contains(TppTextMarkups::EOP()) || i == count - 1;
        text.remove(TppTextMarkups::EOP());
        TppXHTMLInstructionText line;
        line.Text = text;
        line.Width = TextWidth(text);
        line.Height = lineHeight;
        line.Left = HorizontalPlace(line.Width);
        // Worked out from the line's index in 64 bits, so many lines cannot overflow on the way.
        // With the top at 50, lines of 20 and a shift of 10, the third line lands at 50 + 40 + 10
        // = 100.
        line.Top = SaturatedInt32(int64_t(Px(FCommand.GetTop())) + int64_t(lineHeight) * i + shift);
        // The last line of a justified paragraph stays at the left unless the command forces it.
        // Justification is tested before tabs, so a justified line is spread by its spaces and not
        // split at tab stops.
        if (FCommand.GetTextAlignment() == taFullJustified &&
            (!paragraphEnd || FCommand.GetForceJustifyLastLine())) {
            AddJustifiedPieces(line);
        } else if (!text.contains(u'\t')) {
            TppXHTMLInstructionText& piece = AddInstruction(text);
            piece.Assign(line);
            ApplyBorderInset(piece);
        } else {
            AddTabPieces(line);
        }
    }
}

TppXHTMLInstructionText& TppXHTMLRendererTextWriter::AddPiece(const TppXHTMLInstructionText& aLine,
                                                              const QString& aText, int32_t aLeft)
{
    // A piece shares the line's top and height but is measured by itself, since its width decides
    // where the next piece starts.
    TppXHTMLInstructionText& piece = AddInstruction(aText);
    piece.Left = aLeft;
    piece.Width = TextWidth(aText);
    piece.Top = aLine.Top;
    piece.Height = aLine.Height;
    return piece;
}

void TppXHTMLRendererTextWriter::AddJustifiedPieces(const TppXHTMLInstructionText& aLine)
{
    // Empty parts are skipped, so a run of several spaces counts as one gap. A line of a single
    // word is spread by its characters instead, and a line of spaces alone leaves no piece.
    QStringList words = aLine.Text.split(u' ', Qt::SkipEmptyParts);
    if (words.size() == 1)
        words = Characters(words.front());
    const auto count = static_cast<int32_t>(words.size());
    if (count == 0)
        return;
    QString solid = aLine.Text;
    solid.remove(u' ');
    // The room left to share out between the pieces. In a box of 200, four words of 50, 40, 40 and
    // 40 leave 30, hence gaps of 10, and start at 0, 60, 110 and 160 from the box's left. A lone
    // character has no gap, which also keeps the divisor from being 0.
    const int64_t free = int64_t(Px(FCommand.GetWidth())) - TextWidth(solid);
    const int64_t gap = count > 1 ? ppRoundToInt32(static_cast<long double>(free) / (count - 1)) : 0;
    const int64_t rest = free - (count - 1) * gap;
    int64_t x = Px(FCommand.GetLeft());
    for (int32_t k = 0; k < count; ++k) {
        const TppXHTMLInstructionText& piece = AddPiece(aLine, words[k], SaturatedInt32(x));
        x += piece.Width + gap + (k >= count - rest ? 1 : 0);
    }
}

void TppXHTMLRendererTextWriter::AddTabPieces(const TppXHTMLInstructionText& aLine)
{
    const int64_t start = Px(FCommand.GetLeft());
    std::vector<int64_t> stops;
    const TStrings& positions = *FCommand.GetTabStopPositions();
    for (int32_t i = 0; i < positions.GetCount(); ++i) {
        int32_t stop = 0;
        // An entry that does not parse as a measure is left out. The others become pixel positions
        // counted from the box's left edge.
        if (ppTryStrToThousandths(positions.GetStrings(i), stop))
            stops.push_back(start + Px(stop));
    }
    // The binary search for the next stop below needs them in ascending order.
    std::sort(stops.begin(), stops.end());
    // Beyond the stops, every half inch; a step of at least a pixel, so each
    // piece starts past the end of the one before.
    const int64_t step = std::max(Px(12700), 1);
    int64_t x = start;
    // Empty parts are kept here, unlike in justified lines: each tab must advance by a stop, so
    // two tabs in a row skip one.
    const QStringList pieces = aLine.Text.split(u'\t');
    for (qsizetype k = 0; k < pieces.size(); ++k) {
        if (k > 0) {
            const TppXHTMLInstructionText& before = *FInstructions.back();
            const int64_t end = int64_t(before.Left) + before.Width;
            const auto stop = std::upper_bound(stops.begin(), stops.end(), end);
            // Takes the first stop strictly beyond the end of the piece before. Past the last
            // stop, with a start of 10 and a step of 48, an end of 70 leads to 10 + 2 * 48 = 106;
            // an end of exactly 58 leads to 106 too, never to 58 itself.
            x = stop != stops.end() ? *stop : start + (end < start ? 0 : (end - start) / step + 1) * step;
        }
        AddPiece(aLine, pieces[k], SaturatedInt32(x));
    }
}

void TppXHTMLRendererTextWriter::ApplyBorderInset(TppXHTMLInstructionText& aInstruction) const
{
    const TppBorder& border = *FCommand.GetBorder();
    if (!border.GetVisible())
        return;
    // The text moves in by the border's scaled thickness, at least a pixel, so that it does not
    // touch the line. Only position changes, not size, and sideways only on the edge the text is
    // aligned to; centred text just moves down.
    int32_t inset = Scaled(border.GetSPWeight(), FScalePercentage);
    if (inset == 0)
        inset = 1;
    const TppBorderPositions& sides = border.GetBorderPositions();
    const TppTextAlignment alignment = FCommand.GetTextAlignment();
    if (sides.Contains(bpTop))
        aInstruction.Top = Sum(aInstruction.Top, inset);
    if (sides.Contains(bpLeft) && (alignment == taLeftJustified || alignment == taFullJustified))
        aInstruction.Left = Sum(aInstruction.Left, inset);
    if (sides.Contains(bpRight) && alignment == taRightJustified)
        aInstruction.Left = Sum(aInstruction.Left, -int64_t(inset));
}

// ---------------------------------------------------------------------------
// Renderer

TppXHTMLRendererText::TppXHTMLRendererText() = default;

TppXHTMLRendererText::~TppXHTMLRendererText() = default;

TClass TppXHTMLRendererText::DrawCommandClass()
{
    return TppDrawText::ClassInfo();
}

TppXHTMLRendererGeneric& TppXHTMLRendererText::GenericRenderer()
{
    // Built on first use and kept, since only rotated text needs it. It must be set up with this
    // renderer's manager before it makes a picture.
    if (!FGenericRenderer) {
        FGenericRenderer = std::make_unique<TppXHTMLRendererGeneric>();
        FGenericRenderer->Setup(GetManager());
    }
    return *FGenericRenderer;
}

bool TppXHTMLRendererText::DrawCommandsEqual(TppDrawCommand* aStored, TppDrawCommand* aCommand)
{
    // Both commands must be texts, as the casts are unchecked. Position is not compared, so the
    // same text elsewhere on a page still matches. A text with tab stops never matches, because
    // the stops themselves are not compared.
    const auto& a = static_cast<const TppDrawText&>(*aStored);
    const auto& b = static_cast<const TppDrawText&>(*aCommand);
    // The vertical alignment too: it moves the text inside the picture.
    return a.GetText() == b.GetText() && FontsEqual(*a.GetFont(), *b.GetFont()) && a.GetWidth() == b.GetWidth() &&
           a.GetHeight() == b.GetHeight() && a.GetAutoSize() == b.GetAutoSize() && a.GetColor() == b.GetColor() &&
           a.GetForceJustifyLastLine() == b.GetForceJustifyLastLine() && a.GetIsMemo() == b.GetIsMemo() &&
           a.GetLeading() == b.GetLeading() && a.GetTextAlignment() == b.GetTextAlignment() &&
           a.GetVerticalAlignment() == b.GetVerticalAlignment() && a.GetTransparent() == b.GetTransparent() &&
           a.GetWordWrap() == b.GetWordWrap() && a.GetWrappedText()->GetText() == b.GetWrappedText()->GetText() &&
           !a.GetHasTabStopPositions() && !b.GetHasTabStopPositions();
}

TRect TppXHTMLRendererText::CalcDrawRect(TppDrawCommand* aCommand)
{
    // Without pieces to measure, the command's own box has to do.
    if (!FWriter || FWriter->InstructionCount() == 0)
        return TppXHTMLRenderer::CalcDrawRect(aCommand);
    const TRect rect = UnionOf(*FWriter);
    // The bounds are also stored in the command, so its drawn area follows the laid-out text
    // rather than its nominal box.
    aCommand->SetDrawLeft(rect.Left);
    aCommand->SetDrawTop(rect.Top);
    aCommand->SetDrawRight(rect.Right);
    aCommand->SetDrawBottom(rect.Bottom);
    return rect;
}

QString TppXHTMLRendererText::CreateImageFile(TppDrawCommand* aCommand, const TRect& aRect)
{
    const auto& text = static_cast<const TppDrawText&>(*aCommand);
    TColor background = text.GetColor();
    // A transparent text needs a ground colour that can be dropped from the picture. White text
    // gets black, or its letters would vanish with the ground.
    if (text.GetTransparent())
        background = text.GetFont()->GetColor() == clWhite ? clBlack : clWhite;
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(aRect.Width(), aRect.Height());
    TCanvas& canvas = *bitmap->GetCanvas();
    canvas.FillSolidRect(TRect{0, 0, aRect.Width(), aRect.Height()}, background);
    canvas.GetFont()->Assign(const_cast<TFont*>(&FWriter->GetFont()));
    // Keeps the letters from painting a ground of their own over neighbouring pieces.
    canvas.SetBkMode(TRANSPARENT);
    for (int32_t i = 0; i < FWriter->InstructionCount(); ++i) {
        const TppXHTMLInstructionText& piece = *FWriter->GetXHTMLInstruction(i);
        // Pieces hold page positions while the bitmap starts at 0: with the picture at 100, a
        // piece at 130 is drawn at 30.
        const TRect box{piece.Left - aRect.Left, piece.Top - aRect.Top, Sum(piece.Left - aRect.Left, piece.Width),
                        Sum(piece.Top - aRect.Top, piece.Height)};
        // The vertical offset too, so a text centred in its box stays there.
        canvas.TextRect(box, box.Left + piece.TextOffset, box.Top + piece.TextVOffset, piece.Text);
    }
    return SaveAsGIF(*bitmap, text.GetTransparent() ? background : clNone);
}

void TppXHTMLRendererText::GetInstructionsForDrawCommand(TppDrawCommand* aCommand,
                                                         TppXHTMLInstructionList& aInstructions)
{
    auto& text = static_cast<TppDrawText&>(*aCommand);
    // Rotation is tested before emptiness, so a rotated command still gets its background and
    // border even when it has no words.
    if (text.GetAngle() != 0) {
        AddRotatedText(text, aInstructions);
        return;
    }
    if (text.GetText().isEmpty() && text.GetWrappedText()->GetCount() == 0)
        return;
    FWriter = std::make_unique<TppXHTMLRendererTextWriter>(text, GetScalePercentage());
    if (GetStyle()->RenderTextAsGraphic(*text.GetFont()))
        AddTextImage(text, aInstructions);
    else
        AddHTMLText(text, aInstructions);
    // The writer keeps a reference to the command, so it must not outlive this call; a leftover
    // one would also give CalcDrawRect the bounds of an earlier text.
    FWriter.reset();
}

void TppXHTMLRendererText::AddRotatedText(TppDrawText& aText, TppXHTMLInstructionList& aInstructions)
{
    if (!aText.GetTransparent()) {
        // The background is a temporary rectangle without an outline, passed to whichever renderer
        // handles shapes. It is added first so that the text picture lies on top.
        TppDrawShape background(nullptr);
        background.SetLeft(aText.GetLeft());
        background.SetTop(aText.GetTop());
        background.SetWidth(aText.GetWidth());
        background.SetHeight(aText.GetHeight());
        background.SetShapeType(stRectangle);
        background.GetBrush()->SetColor(aText.GetColor());
        background.GetPen()->SetStyle(psClear);
        if (TppXHTMLRenderer* renderer = GetManager()->GetRendererForDrawCommand(&background))
            renderer->GetInstructionsForDrawCommand(&background, aInstructions);
    }
    // An auto-sized box grows around its rotated text on a copy: the page's
    // command stays as the report made it.
    std::unique_ptr<TppDrawCommand> copy = CloneDrawCommand(&aText);
    auto& rotated = static_cast<TppDrawText&>(*copy);
    if (rotated.GetAutoSize()) {
        const TRect bounds = TppRotatedText::CalcRotatedTextBounds(
            nullptr, rotated.GetText(), *rotated.GetFont(), 0, 0, rotated.GetWidth(), rotated.GetHeight(),
            rotated.GetAngle(), true, rotated.GetAlignment(), rotated.GetBorder());
        // The copy is resized only if the rotated text needs other bounds. The origin is computed
        // after the new width and height are set, because it depends on them.
        if (bounds.Right != rotated.GetWidth() || bounds.Bottom != rotated.GetHeight()) {
            const TRect box = TppRotatedText::AdjustAutoRect(rotated, rotated.GetLeft(), rotated.GetTop(),
                                                             bounds.Right, bounds.Bottom, rotated.GetWidth(),
                                                             rotated.GetHeight());
            rotated.SetLeft(box.Left);
            rotated.SetTop(box.Top);
            rotated.SetWidth(box.Width());
            rotated.SetHeight(box.Height());
            const TPoint origin = TppRotatedText::CalcRotatedOrigin(
                nullptr, rotated.GetText(), *rotated.GetFont(), rotated.GetWidth(), rotated.GetHeight(),
                rotated.GetAngle(), true, rotated.GetAlignment(), rotated.GetBorder());
            rotated.SetRotatedOrigin(QPoint(origin.X, origin.Y));
        }
    }
    // The generic renderer draws the command itself; this class's CreateImageFile would need a
    // writer, and there is none for rotated text. The border below uses the same copy, so it fits
    // the grown box.
    if (std::unique_ptr<TppXHTMLInstructionImage> image = GenericRenderer().CreateCommandImage(&rotated))
        aInstructions.push_back(std::move(image));
    if (rotated.GetBorder()->GetVisible())
        if (std::unique_ptr<TppXHTMLInstruction> border = CreateBorderInstruction(&rotated))
            aInstructions.push_back(std::move(border));
}

void TppXHTMLRendererText::AddTextImage(TppDrawText& aText, TppXHTMLInstructionList& aInstructions)
{
    std::unique_ptr<TppXHTMLInstructionImage> image = CreateImageInstruction(&aText);
    if (!image)
        return;
    image->SetHyperlink(aText.GetHyperlink());
    aInstructions.push_back(std::move(image));
}

void TppXHTMLRendererText::AddHTMLText(TppDrawText& aText, TppXHTMLInstructionList& aInstructions)
{
    const bool multiLine = aText.GetWrappedText()->GetCount() > 0;
    // Wrapped text gets one empty box around all its lines for the border and background. It goes
    // before the lines so that they show over it.
    if (multiLine && FWriter->InstructionCount() > 0) {
        auto box = std::make_unique<TppXHTMLInstructionText>();
        const TRect rect = UnionOf(*FWriter);
        box->Left = rect.Left;
        box->Top = rect.Top;
        box->Width = rect.Width();
        box->Height = rect.Height();
        box->SetFont(FWriter->GetFont());
        box->SetBorder(*aText.GetBorder());
        if (!aText.GetTransparent())
            box->BGColor = aText.GetColor();
        aInstructions.push_back(std::move(box));
    }
    for (int32_t i = 0; i < FWriter->InstructionCount(); ++i) {
        auto piece = std::make_unique<TppXHTMLInstructionText>();
        // The pieces are copied because the writer and its own instructions are gone once the call
        // ends.
        piece->Assign(*FWriter->GetXHTMLInstruction(i));
        piece->SetFont(FWriter->GetFont());
        piece->AutoSize = multiLine || aText.GetAutoSize();
        piece->SetHyperlink(aText.GetHyperlink());
        piece->ExpansionKey = aText.GetExpansionKey();
        // A single text carries border and colour itself. On wrapped text they belong to the box,
        // or every line would be framed separately.
        if (!multiLine) {
            piece->SetBorder(*aText.GetBorder());
            if (!aText.GetTransparent())
                piece->BGColor = aText.GetColor();
        }
        aInstructions.push_back(std::move(piece));
    }
}
