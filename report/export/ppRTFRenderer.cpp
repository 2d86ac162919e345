/*
 * Turns the draw commands of a page into rich text, written straight to a stream as it is
 * produced. A renderer reads its command through the object set on it, checks the export switches,
 * converts the command's microns to twips and writes nested groups whose closing braces must match
 * the opening ones by count. The text renderer first enters its colours and font in tables shared
 * with other renderers, then writes the indexes it got back. The generic renderer draws its
 * command into a graphic, wraps that in a temporary image command and passes it to the image
 * renderer. Object, stream, tables and settings are borrowed pointers, so the object and the
 * stream must be set before rendering, and the tables too for text.
 */
#include "report/export/ppRTFRenderer.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/FontEngine.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/Streams.h"
#include "report/export/ppFormatStyles.h"
#include "report/export/ppRTFObject.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppFileDeviceUtils.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPlainText.h"
#include "report/foundation/ppRichTxDrwCmd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace {

// English metric units per point.
constexpr double ppEMUPerPoint = 12700;
// Space left below a picture that keeps its own size.
constexpr int32_t ppUnstretchedPictureMargin = 100;
// White, written where a line or a fill has no colour of its own; for shapes the colour alone does
// not hide anything, so a switch property goes with it.
constexpr int32_t ppNoLineColor = 16777215;

// Classes of the libraries above this one are known by name only.
bool IsDrawCommandOf(const TppDrawCommand* aCommand, const QString& aClassName)
{
    // Climbs from the command's own class to the root, so a descendant of the named class matches
    // as well.
    for (TClass c = aCommand->ClassType(); c; c = c->ClassParent())
        if (c->ClassName() == aClassName)
            return true;
    return false;
}

QString Stripped(const QString& aLine)
{
    // The callers add their own breaks between lines. A mark or line feed left in here would come
    // out of EscapeText as a second paragraph end in a text box.
    QString line = aLine;
    return line.remove(TppTextMarkups::EOP()).remove(u'\r').remove(u'\n');
}

int32_t Twips(int32_t aMicrons) { return TppFileDeviceUtils::MicronsToTwips(aMicrons); }

QString Num(int64_t aValue) { return QString::number(aValue); }

// A prefix length that does not end inside a surrogate pair.
qsizetype WholeCharacters(const QString& aText, qsizetype aLength)
{
    // Cutting after unit 3 of a text whose units 2 and 3 form one emoji would not split it, but
    // cutting after unit 2 would, so 2 becomes 1. The full length is returned as it is.
    if (aLength > 0 && aLength < aText.size() && aText[aLength - 1].isHighSurrogate() &&
        aText[aLength].isLowSurrogate())
        return aLength - 1;
    return aLength;
}

// The metafile bytes of a graphic: a metafile as it stands, anything else
// drawn onto a new one of its size.
std::unique_ptr<TMetafile> AsEnhancedMetafile(TGraphic* aGraphic)
{
    auto metafile = std::make_unique<TMetafile>();
    if (auto* source = dynamic_cast<TMetafile*>(aGraphic)) {
        // The image renderer announces its bytes as an enhanced metafile, so the format is
        // switched on here, on the new object and not on the caller's graphic.
        metafile->Assign(source);
        metafile->SetEnhanced(true);
        return metafile;
    }
    metafile->SetSize(aGraphic->GetWidth(), aGraphic->GetHeight());
    {
        // The inner block destroys the canvas before the metafile is returned: as in the VCL, the
        // drawing reaches the metafile when its canvas is freed.
        TMetafileCanvas canvas(metafile.get());
        canvas.Draw(0, 0, aGraphic);
    }
    return metafile;
}

} // namespace

// ---------------------------------------------------------------------------
// TppRTFRenderer

void TppRTFRenderer::TakeReferences(const TppRTFRenderer& aRenderer)
{
    // Goes through the virtual setter so that an override sees the new stream. The object to
    // render is not taken over; the caller sets it.
    SetDocStream(aRenderer.FDocStream);
    FColorTable = aRenderer.FColorTable;
    FFontTable = aRenderer.FFontTable;
    FRTFSettings = aRenderer.FRTFSettings;
}

// The conversion to single bytes loses nothing of text that went through EscapeText, as that
// leaves ASCII.
void TppRTFRenderer::Write(const QString& aText) { WriteBytes(TppFileDeviceUtils::AnsiBytes(aText)); }

void TppRTFRenderer::WriteLine(const QString& aText) { Write(aText + QStringLiteral("\r\n")); }

void TppRTFRenderer::WriteBytes(const QByteArray& aBytes)
{
    if (!aBytes.isEmpty())
        FDocStream->WriteBuffer(aBytes.constData(), aBytes.size());
}

QString TppRTFRenderer::EscapeText(const QString& aText, bool aLineFeedAsPar)
{
    QString result;
    result.reserve(aText.size());
    const auto unicode = [&result](char16_t aUnit) {
        result += QStringLiteral("\\u") + Num(static_cast<int16_t>(aUnit)) + u'?';
    };
    for (qsizetype i = 0; i < aText.size(); ++i) {
        const char16_t c = aText[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < aText.size() && aText[i + 1].isLowSurrogate()) {
            unicode(c);
            unicode(aText[++i].unicode());
        } else if (QChar::isSurrogate(c)) {
            unicode(0xFFFD);
        } else if (c == u'\\' || c == u'{' || c == u'}') {
            result += u'\\';
            result += QChar(c);
        } else if (c == u'\t') {
            result += QStringLiteral("\\tab ");
        } else if (c == u'\n') {
            // Rich-text readers ignore a bare line feed in the file, so without the flag the text
            // runs on with no break.
            result += aLineFeedAsPar ? QStringLiteral("\\par ") : QStringLiteral("\n");
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            // Tab and line feed must be tested before this. A carriage return is dropped here, so
            // CR LF yields one paragraph end, not two. The range also takes in 128, which the next
            // test leaves out.
            continue;
        } else if (c > 128) {
            unicode(c);
        } else {
            result += QChar(c);
        }
    }
    return result;
}

QString TppRTFRenderer::EscapeHyperlink(const QString& aHyperlink)
{
    return EscapeText(QString(aHyperlink).replace(u'"', QStringLiteral("%22")), false);
}

// The low byte is red, as in a TColor and as shape properties expect it; the mask drops whatever
// stands above the three colour bytes.
int32_t TppRTFRenderer::RGBValue(TColor aColor) { return ColorToRGB(aColor) & 0xFFFFFF; }

// A font size may be negative, hence the absolute value: 10 and -10 both give 20, and 0 gives 2.
int32_t TppRTFRenderer::HalfPoints(const TFont& aFont) { return 2 * std::max(std::abs(aFont.GetSize()), 1); }

int32_t TppRTFRenderer::Dashing(TPenStyle aStyle)
{
    // A clear pen falls to the default and reads as a solid line, so callers have to leave out the
    // line or switch it off themselves.
    switch (aStyle) {
    case psDash:
        return 1;
    case psDot:
        return 2;
    case psDashDot:
        return 3;
    case psDashDotDot:
        return 4;
    default:
        return 0;
    }
}

TppRTFShapeBox TppRTFRenderer::CommandBox() const
{
    // Right and bottom are converted from the summed microns, not added up from rounded twips. A
    // box that ends where the next one begins therefore shares its edge exactly.
    const TppDrawCommand& command = *FRTFObject->GetDrawCommand();
    return {Twips(command.GetLeft()), Twips(command.GetTop()), Twips(command.GetLeft() + command.GetWidth()),
            Twips(command.GetTop() + command.GetHeight())};
}

void TppRTFRenderer::WriteShapeOpening(const TppRTFShapeBox& aBox)
{
    // Opens two groups, "\shp" and "\shpinst", and leaves them open: the caller adds its
    // properties and ends with "}}". The renderer's ID serves both as the stacking order and as
    // the shape's identifier, so a higher ID lies above a lower one.
    Write(QStringLiteral("{\\shp{\\*\\shpinst\\shpbxpage\\shpbypage\\shpleft") + Num(aBox.Left) +
          QStringLiteral("\\shptop") + Num(aBox.Top) + QStringLiteral("\\shpright") + Num(aBox.Right) +
          QStringLiteral("\\shpbottom") + Num(aBox.Bottom) + QStringLiteral("\\shpwr3\\shpwrk0\\shpfblwtxt0") +
          QStringLiteral("\\shpfhdr0\\shpz") + Num(FID) + QStringLiteral("\\shplid") + Num(FID));
    WriteProperty(QStringLiteral("fBehindDocument"), 1);
}

void TppRTFRenderer::WriteProperty(const QString& aName, const QString& aValue)
{
    // Name and value go in unescaped, so neither may hold a brace or a backslash that is meant as
    // text.
    Write(QStringLiteral("{\\sp{\\sn ") + aName + QStringLiteral("}{\\sv ") + aValue + QStringLiteral("}}"));
}

void TppRTFRenderer::WriteProperty(const QString& aName, int64_t aValue) { WriteProperty(aName, Num(aValue)); }

bool TppRTFRenderer::Exports(TppExportComponentType aComponentType) const
{
    // Without settings everything is exported.
    return !FRTFSettings || FRTFSettings->GetExportComponents().Contains(aComponentType);
}

// ---------------------------------------------------------------------------
// TppRTFRendererText

TClass TppRTFRendererText::DrawCommandClass() { return TppDrawText::ClassInfo(); }

// The unchecked cast holds because the registry hands this renderer commands of the class
// DrawCommandClass names, or of its descendants.
TppDrawText& TppRTFRendererText::Text() const { return static_cast<TppDrawText&>(*GetRTFObject()->GetDrawCommand()); }

bool TppRTFRendererText::TextBoxes() const { return GetRTFSettings() && GetRTFSettings()->GetUseTextBoxes(); }

void TppRTFRendererText::RenderToRTF()
{
    if (TextBoxes())
        RenderTextBox();
    else
        RenderFlowText();
}

void TppRTFRendererText::TakeIndexes(TColor aColor, TFont* aFont)
{
    // Must run before WriteCharacterFormat, which writes the three indexes kept here.
    ColorIndex = GetColorTable()->Add(aColor);
    FontColorIndex = GetColorTable()->Add(aFont->GetColor());
    FontIndex = GetFontTable()->Add(*aFont);
}

QString TppRTFRendererText::ShortenedAndEscaped(const QString& aText)
{
    // Null for an object of another kind, which then counts as not wrapped.
    const auto* object = dynamic_cast<const TppRTFTextObject*>(GetRTFObject());
    QString text = aText;
    // A rotated text does not run along its box's width: it is never cut.
    if (!Text().GetAutoSize() && !(object && object->Wrapped) && Text().GetAngle() == 0) {
        const std::shared_ptr<const TFontInstance> instance = ppRTFMeasuredFont(*Text().GetFont());
        const auto twips = ppRTFMeasuredTwips;
        const int32_t limit = GetRTFObject()->Width;
        // Too wide: the text less its last character, half of which may
        // stand out of the box.
        const auto tooWide = [&](qsizetype aLength) {
            // The last character may be a surrogate pair; both halves are measured together, since
            // half a pair has no width of its own.
            const qsizetype last = aLength >= 2 && text[aLength - 1].isLowSurrogate() ? 2 : 1;
            const int32_t width = instance->TextWidth(text.left(aLength));
            const int32_t lastWidth = instance->TextWidth(text.mid(aLength - last, last));
            // With a limit of 950 twips, a text of 1000 whose last character takes 120 counts as
            // 940 and stays whole.
            return twips(width) - twips(lastWidth) / 2.0 > limit;
        };
        // An empty text has no last character to measure, so it must not reach tooWide.
        if (!text.isEmpty() && tooWide(text.size())) {
            // The longest prefix that fits; widths grow with the prefix.
            qsizetype fits = 0;
            // Throughout the search a prefix of "fits" units fits and one of "wide" units does
            // not. With 10 units of which 6 fit, the pair goes 0/10, 5/10, 5/7, 6/7 and stops. The
            // middle is at least 1, so the empty prefix is never measured.
            qsizetype wide = text.size();
            while (wide - fits > 1) {
                const qsizetype middle = (fits + wide) / 2;
                (tooWide(middle) ? wide : fits) = middle;
            }
            // The search counts UTF-16 units and may stop inside a pair; the half character is
            // then given up.
            text = text.left(WholeCharacters(text, fits));
        }
    }
    return EscapeText(text, TextBoxes());
}

void TppRTFRendererText::WriteHyperlinkOpening()
{
    if (Text().GetHyperlink().isEmpty())
        return;
    // Leaves three groups open: the field, its result and an inner one that holds the formatted
    // text. WriteHyperlinkClosing tests the same condition and closes exactly these three, so the
    // two calls must stay paired around the text.
    WriteLine(QStringLiteral("{\\field{\\*\\fldinst{HYPERLINK \"") + EscapeHyperlink(Text().GetHyperlink()) +
              QStringLiteral("\"}}{\\fldrslt{"));
}

void TppRTFRendererText::WriteHyperlinkClosing()
{
    if (!Text().GetHyperlink().isEmpty())
        Write(QStringLiteral("}}}"));
}

void TppRTFRendererText::WriteCharacterFormat(TFont* aFont)
{
    // Switches formats on and none off. It relies on a "\plain" having cleared the previous run's
    // formats: after each run in flow text, at the start of the content in a text box.
    QString format;
    const TFontStyles& style = aFont->GetStyle();
    if (style.Contains(fsItalic))
        format += QStringLiteral("\\i");
    if (style.Contains(fsBold))
        format += QStringLiteral("\\b");
    if (style.Contains(fsUnderline))
        format += QStringLiteral("\\ul");
    if (style.Contains(fsStrikeOut))
        format += QStringLiteral("\\strike");
    if (TextBoxes()) {
        static const char* const Alignments[] = {"\\ql", "\\qr", "\\qc", "\\qj"};
        // The list follows the order of the alignment values, and the clamp keeps a value outside
        // it from reading past the end. Alignment belongs to a paragraph, so flow text, which
        // writes mere runs, leaves it out.
        format += QString::fromLatin1(Alignments[std::clamp(int(Text().GetTextAlignment()), 0, 3)]);
    }
    // Colour numbers are one above the table index because 0 stands for the reader's automatic
    // colour. Index 0 is thus written as "\cf1", while fonts count from 0.
    format += QStringLiteral("\\cf") + Num(FontColorIndex + 1);
    // In a text box the background is the shape's fill, so highlighting is for flow text alone.
    if (!TextBoxes() && !Text().GetTransparent())
        format += QStringLiteral("\\highlight") + Num(ColorIndex + 1);
    format += QStringLiteral("\\f") + Num(FontIndex) + QStringLiteral("\\fs") + Num(HalfPoints(*aFont));
    Write(format);
}

void TppRTFRendererText::RenderFlowText()
{
    auto* object = dynamic_cast<TppRTFTextObject*>(GetRTFObject());
    TppDrawText& text = Text();
    // A valid line index picks one wrapped line of the command; with any other index the whole
    // text is written.
    const bool line = object && object->LineIndex >= 0 && object->LineIndex < text.GetWrappedText()->GetCount();
    const QString escaped =
        ShortenedAndEscaped(line ? Stripped(text.GetWrappedText()->GetStrings(object->LineIndex)) : text.GetText());
    // Written before the tests below, so that a text which is switched off or empty still moves
    // the texts after it to their columns.
    if (GetRTFObject()->UseTab)
        Write(QStringLiteral("\\tab"));
    if (!Exports(ecText) || escaped.isEmpty())
        return;
    TFont* font = object ? object->GetFont() : text.GetFont();
    TakeIndexes(text.GetColor(), font);
    WriteHyperlinkOpening();
    // The character border has no separate sides, so it appears only when all sides of the
    // command's border are on.
    if (text.GetBorder()->GetAll())
        Write(QStringLiteral("\\chbrdr\\brdrs\\brdrw10"));
    WriteCharacterFormat(font);
    // The space ends the last control word and is swallowed by the reader. Without it, size 20
    // followed by the text "5" would read as "\fs205".
    WriteLine(u' ' + escaped);
    WriteHyperlinkClosing();
    WriteLine(QStringLiteral("\\plain"));
}

void TppRTFRendererText::RenderTextBox()
{
    if (!Exports(ecText))
        return;
    TppDrawText& text = Text();
    TakeIndexes(text.GetColor(), text.GetFont());
    QString content = text.GetText();
    if (text.GetIsMultiLine()) {
        QStringList lines;
        for (int32_t i = 0; i < text.GetWrappedText()->GetCount(); ++i)
            lines << Stripped(text.GetWrappedText()->GetStrings(i));
        // The wrapped lines are joined by line feeds, which ShortenedAndEscaped turns into "\par "
        // because text boxes are on.
        content = lines.join(u'\n');
    }
    const QString escaped = ShortenedAndEscaped(content);
    WriteShapeOpening(CommandBox());
    WriteProperty(QStringLiteral("shapeType"), 202);
    // Without these zeros the word processor would apply its own inner margins and shift the text
    // within the box.
    for (const char* inset : {"dxTextLeft", "dyTextTop", "dxTextRight", "dyTextBottom"})
        WriteProperty(QString::fromLatin1(inset), 0);
    // The box grows with its text instead of wrapping it, which is why ShortenedAndEscaped does
    // not cut such a text.
    if (text.GetAutoSize()) {
        WriteProperty(QStringLiteral("WrapText"), 2);
        WriteProperty(QStringLiteral("fFitShapeToText"), 1);
    }
    if (text.GetAngle() != 0) {
        WriteProperty(QStringLiteral("fRotateText"), 1);
        WriteProperty(QStringLiteral("rotation"), text.GetAngle());
    }
    // Top, and whatever is neither centre nor bottom, gives 0.
    const int32_t anchor = text.GetVerticalAlignment() == avCenter ? 1 : text.GetVerticalAlignment() == avBottom ? 2 : 0;
    WriteProperty(QStringLiteral("anchorText"), anchor);
    if (text.GetTransparent())
        WriteProperty(QStringLiteral("fFilled"), 0);
    else
        WriteProperty(QStringLiteral("fillColor"), RGBValue(text.GetColor()));
    const TppBorder& border = *text.GetBorder();
    // A shape gets an outline by default, so having none must be said.
    if (border.GetNone()) {
        WriteProperty(QStringLiteral("fLine"), 0);
    } else {
        WriteProperty(QStringLiteral("lineColor"), RGBValue(border.GetColor()));
        WriteProperty(QStringLiteral("lineDashing"), Dashing(border.GetStyle()));
    }
    Write(QStringLiteral("{\\shptxt \\pard \\plain"));
    WriteHyperlinkOpening();
    WriteCharacterFormat(text.GetFont());
    WriteLine(u' ' + escaped);
    WriteHyperlinkClosing();
    // Closes the text group; the line after it closes the two groups of WriteShapeOpening.
    WriteLine(QStringLiteral("\\par}"));
    WriteLine(QStringLiteral("}}"));
}

// ---------------------------------------------------------------------------
// TppRTFRendererLine

TClass TppRTFRendererLine::DrawCommandClass() { return TppDrawLine::ClassInfo(); }

void TppRTFRendererLine::RenderToRTF()
{
    const auto& line = static_cast<const TppDrawLine&>(*GetRTFObject()->GetDrawCommand());
    if (line.GetPen()->GetStyle() == psClear || !Exports(ecLine))
        return;
    // Horizontal and vertical lines run half their thickness past both ends, so that lines meeting
    // at a corner fill it. At 1 point, or 20 twips, a top line from 0 to 1440 is written from -10
    // to 1450.
    const int32_t half = TppFileDeviceUtils::PointsToTwips(line.GetWeight()) / 2;
    TppRTFShapeBox box = CommandBox();
    // An edge line shrinks the box to that edge, with no height or no width. Diagonals keep the
    // whole box.
    switch (line.GetLinePosition()) {
    case lpTop:
        box = {box.Left - half, box.Top, box.Right + half, box.Top};
        break;
    case lpBottom:
        box = {box.Left - half, box.Bottom, box.Right + half, box.Bottom};
        break;
    case lpLeft:
        box = {box.Left, box.Top - half, box.Left, box.Bottom + half};
        break;
    case lpRight:
        box = {box.Right, box.Top - half, box.Right, box.Bottom + half};
        break;
    default:
        break;
    }
    const bool doubled = line.GetLineStyle() == lsDouble;
    const auto width = static_cast<int64_t>(line.GetWeight() * ppEMUPerPoint);
    WriteShapeOpening(box);
    // A line shape runs from the box's top left to its bottom right; mirroring it gives the other
    // diagonal.
    WriteProperty(QStringLiteral("fFlipH"), line.GetLinePosition() == lpDiagRight ? 1 : 0);
    WriteProperty(QStringLiteral("shapeType"), 20);
    WriteProperty(QStringLiteral("lineStyle"), doubled ? 1 : 0);
    WriteProperty(QStringLiteral("lineDashing"), Dashing(line.GetPen()->GetStyle()));
    WriteProperty(QStringLiteral("lineColor"), RGBValue(line.GetPen()->GetColor()));
    // The width covers both strokes and the gap between them, so a double line of 1 point is
    // written as 38100 instead of 12700.
    WriteProperty(QStringLiteral("lineWidth"), doubled ? 3 * width : width);
    WriteLine(QStringLiteral("}}"));
}

// ---------------------------------------------------------------------------
// TppRTFRendererShape

TClass TppRTFRendererShape::DrawCommandClass() { return TppDrawShape::ClassInfo(); }

void TppRTFRendererShape::RenderToRTF()
{
    const auto& shape = static_cast<const TppDrawShape&>(*GetRTFObject()->GetDrawCommand());
    const bool clearBrush = shape.GetBrush()->GetStyle() == bsClear;
    const bool clearPen = shape.GetPen()->GetStyle() == psClear;
    // With neither fill nor outline there is nothing to see, so no shape is written.
    if ((clearBrush && clearPen) || !Exports(ecShape))
        return;
    // Rectangles, squares and any shape not named below keep 1.
    int32_t type = 1;
    switch (shape.GetShapeType()) {
    case stRoundRect:
    case stRoundSquare:
        type = 2;
        break;
    case stEllipse:
    case stCircle:
        type = 3;
        break;
    default:
        break;
    }
    WriteShapeOpening(CommandBox());
    WriteProperty(QStringLiteral("shapeType"), type);
    WriteProperty(QStringLiteral("fillType"), 0);
    WriteProperty(QStringLiteral("fillColor"), clearBrush ? ppNoLineColor : RGBValue(shape.GetBrush()->GetColor()));
    // A clear brush or pen is said outright, so that a frame does not cover
    // what lies under it with white.
    if (clearBrush)
        WriteProperty(QStringLiteral("fFilled"), 0);
    WriteProperty(QStringLiteral("lineColor"), clearPen ? ppNoLineColor : RGBValue(shape.GetPen()->GetColor()));
    if (clearPen)
        WriteProperty(QStringLiteral("fLine"), 0);
    WriteProperty(QStringLiteral("lineDashing"), Dashing(shape.GetPen()->GetStyle()));
    WriteLine(QStringLiteral("}}"));
}

// ---------------------------------------------------------------------------
// TppRTFRendererImage

TClass TppRTFRendererImage::DrawCommandClass() { return TppDrawImage::ClassInfo(); }

void TppRTFRendererImage::RenderToRTF()
{
    auto& image = static_cast<TppDrawImage&>(*GetRTFObject()->GetDrawCommand());
    TGraphic* graphic = image.GetPicture()->GetGraphic();
    // ForceRender overrides the export switch but not the test for an empty picture.
    if (!graphic || graphic->GetEmpty() || !(Exports(ecImage) || ForceRender))
        return;
    // Declared out here because "graphic" may point into it until the metafile has been made.
    std::unique_ptr<TBitmap> bitmap;
    // A picture stretched freely goes in as it stands. Otherwise the whole command is drawn first,
    // so that the picture's size and place within the box are already part of the bitmap.
    if (!image.GetStretch() || image.GetMaintainAspectRatio()) {
        bitmap = TppFileDeviceUtils::DrawCommandToBitmap(&image, 400, clWhite);
        graphic = bitmap.get();
    }
    const std::unique_ptr<TMetafile> metafile = AsEnhancedMetafile(graphic);
    // A reference into the metafile, which therefore has to live until the bytes are written.
    const QByteArray& bytes = metafile->GetData();
    TppRTFShapeBox box = CommandBox();
    if (!image.GetStretch())
        box.Bottom += ppUnstretchedPictureMargin;
    const TppBorder& border = *image.GetBorder();
    const bool framed = border.GetVisible() && !border.GetNone();
    // Opens the same two groups as WriteShapeOpening, but in another order and without
    // "\shpfhdr0"; a change to the placement there has to be made here too.
    Write(QStringLiteral("{\\shp{\\*\\shpinst\\shpbxpage\\shpbypage\\shpwr3\\shpwrk0\\shpfblwtxt0\\shpleft") +
          Num(box.Left) + QStringLiteral("\\shptop") + Num(box.Top) + QStringLiteral("\\shpright") + Num(box.Right) +
          QStringLiteral("\\shpbottom") + Num(box.Bottom) + QStringLiteral("\\shpz") + Num(GetID()) +
          QStringLiteral("\\shplid") + Num(GetID()));
    WriteProperty(QStringLiteral("shapeType"), 75);
    WriteProperty(QStringLiteral("fBehindDocument"), 1);
    WriteProperty(QStringLiteral("linecolor"), framed ? RGBValue(border.GetColor()) : ppNoLineColor);
    WriteProperty(QStringLiteral("linewidth"), framed ? static_cast<int64_t>(border.GetWeight() * ppEMUPerPoint) : 0);
    // The link is written twice, as the name shown and as the target, so both come from the same
    // escaped string.
    if (!image.GetHyperlink().isEmpty()) {
        const QString link = EscapeHyperlink(image.GetHyperlink());
        Write(QStringLiteral("{\\sp{\\sn pihlShape}{\\sv{\\*\\hl{\\hlfr ") + link + QStringLiteral("}{\\hlsrc ") + link +
              QStringLiteral("}}}}"));
    }
    WriteLine(QStringLiteral("{\\sp{\\sn pib}{\\sv {\\pict\\emfblip\\picw") +
              Num(TppFileDeviceUtils::MicronsToTwips(metafile->GetMMWidth())) + QStringLiteral("\\pich") +
              Num(TppFileDeviceUtils::MicronsToTwips(metafile->GetMMHeight())) + QStringLiteral("\\picwgoal") +
              Num(Twips(image.GetWidth())) + QStringLiteral("\\pichgoal") + Num(Twips(image.GetHeight())));
    // The reader takes exactly this many raw bytes after the single space, braces and backslashes
    // included. The count must match what WriteBytes sends, or the rest of the document is
    // misread.
    Write(QStringLiteral("\\bin") + Num(bytes.size()) + u' ');
    WriteBytes(bytes);
    // Closes five groups: the picture, the property value, the property and the two of the shape.
    WriteLine(QStringLiteral("}}}}}"));
}

// ---------------------------------------------------------------------------
// TppRTFRendererGeneric

TClass TppRTFRendererGeneric::DrawCommandClass() { return TppDrawCommand::ClassInfo(); }

void TppRTFRendererGeneric::RenderToRTF()
{
    TppDrawCommand* command = GetRTFObject()->GetDrawCommand();
    // Decides which export switch applies. Bar codes are told by class name, descendants included,
    // and what is neither a bar code nor rich text falls under ecOther.
    TppExportComponentType kind = ecOther;
    if (IsDrawCommandOf(command, QStringLiteral("TppDrawBarCode")) ||
        IsDrawCommandOf(command, QStringLiteral("TppDraw2DBarCode")))
        kind = ecBarCode;
    else if (dynamic_cast<TppDrawRichText*>(command))
        kind = ecRichText;
    if (!Exports(kind))
        return;
    // A metafile is preferred; the bitmap is made only when the command offers none. Both are
    // declared before the image and so outlive it.
    const std::unique_ptr<TMetafile> metafile = command->AsMetaFile();
    std::unique_ptr<TBitmap> bitmap;
    if (!metafile)
        bitmap = TppFileDeviceUtils::DrawCommandToBitmap(command, 100, clWhite);
    TppDrawImage image(nullptr);
    image.GetPicture()->SetGraphic(metafile ? static_cast<TGraphic*>(metafile.get()) : bitmap.get());
    image.SetLeft(command->GetLeft());
    image.SetTop(command->GetTop());
    image.SetWidth(command->GetWidth());
    image.SetHeight(command->GetHeight());
    image.GetBorder()->Assign(command->GetBorder());
    // With stretching on, the image renderer adds no bottom margin and scales the graphic to the
    // command's box.
    image.SetStretch(true);
    TppRTFObject object;
    object.SetDrawCommand(&image);
    TppRTFRendererImage renderer;
    renderer.TakeReferences(*this);
    renderer.SetRTFObject(&object);
    // The switch for this kind of command was tested above; the one for images must not decide
    // again.
    renderer.ForceRender = true;
    renderer.RenderToRTF();
}

// ---------------------------------------------------------------------------

void ppRegisterRTFRenderers()
{
    static std::once_flag once;
    // A repeated call does nothing, so a renderer registered later for one of these classes is not
    // replaced. The five name different command classes; the generic one, at the base class,
    // catches what the others leave.
    std::call_once(once, [] {
        TppRTFRendererManager::RegisterRenderer<TppRTFRendererText>();
        TppRTFRendererManager::RegisterRenderer<TppRTFRendererLine>();
        TppRTFRendererManager::RegisterRenderer<TppRTFRendererShape>();
        TppRTFRendererManager::RegisterRenderer<TppRTFRendererImage>();
        TppRTFRendererManager::RegisterRenderer<TppRTFRendererGeneric>();
    });
}
