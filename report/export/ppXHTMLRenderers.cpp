/*
 * Turns lines, shapes, images, borders and commands of other kinds into pictures for an XHTML
 * page, and registers the renderers with their manager. Each renderer hands its command to the
 * inherited CreateImageInstruction and supplies what differs by kind: the pixel area, the test
 * whether two commands look alike, and the painting of the bitmap. Figures are mostly painted on a
 * key colour that becomes transparent in the GIF, so that colour must differ from those of the
 * figure. The area from CalcDrawRect and the painting in CreateImageFile have to agree on pen
 * thickness, or strokes are cut off.
 */
#include "report/export/ppXHTMLRenderers.h"

#include "platform/core/TypInfo.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/Picture.h"
#include "platform/core/Classes.h"
#include "report/export/ppXHTMLRendererText.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppFileDeviceUtils.h"
#include "report/foundation/ppUnits.h"

#include <cmath>
#include <mutex>

namespace {

// One step off pure white in each channel, so white parts of a drawing stay opaque while the
// ground turns transparent. The fill, the drawn bitmap and the saved GIF must all use the same
// value.
constexpr TColor GenericKeyColor = 0xFEFEFE;

bool PensEqual(const TPen& aPen, const TPen& aOther)
{
    return aPen.GetColor() == aOther.GetColor() && aPen.GetStyle() == aOther.GetStyle() &&
           aPen.GetWidth() == aOther.GetWidth() && aPen.GetMode() == aOther.GetMode();
}

bool BrushesEqual(const TBrush& aBrush, const TBrush& aOther)
{
    return aBrush.GetColor() == aOther.GetColor() && aBrush.GetStyle() == aOther.GetStyle();
}

// A published object of a command whose class this library cannot name.
template <class T> T* PublishedObject(TppDrawCommand* aCommand, const char* aName)
{
    // The property is looked up first because not every command class publishes it. A missing
    // property and an object of another type both come back as null.
    const QString name = QLatin1String(aName);
    return GetPropInfo(aCommand, name) ? dynamic_cast<T*>(GetObjectProp(aCommand, name)) : nullptr;
}

template <class T, class TEqual> bool PublishedEqual(TppDrawCommand* aA, TppDrawCommand* aB, const char* aName,
                                                      TEqual aEqual)
{
    T* a = PublishedObject<T>(aA, aName);
    T* b = PublishedObject<T>(aB, aName);
    // Two commands that both lack the object agree on it; if only one has it they differ, and the
    // comparison is never called with a null.
    return (!a && !b) || (a && b && aEqual(*a, *b));
}

bool IsVertical(TppLinePositionType aPosition)
{
    return aPosition == lpLeft || aPosition == lpRight;
}

bool IsDiagonal(TppLinePositionType aPosition)
{
    return aPosition == lpDiagLeft || aPosition == lpDiagRight;
}

void AddInstruction(TppXHTMLInstructionList& aInstructions, std::unique_ptr<TppXHTMLInstruction> aInstruction)
{
    // Image creation may yield nothing, for instance for an empty picture; such results are
    // dropped here so that the list holds no null entries.
    if (aInstruction)
        aInstructions.push_back(std::move(aInstruction));
}

} // namespace

TColor ppXHTMLKeyColor(TColor aFigureColor)
{
    // A key equal to the figure's colour would make the figure itself transparent. Olive serves
    // for all colours but olive, which gets teal.
    return aFigureColor == clOlive ? clTeal : clOlive;
}

// ---------------------------------------------------------------------------
// Generic

bool TppXHTMLRendererGeneric::DrawCommandsEqual(TppDrawCommand*, TppDrawCommand*)
{
    // Nothing is known about what such a command draws, so two of them are never taken for the
    // same picture.
    return false;
}

std::unique_ptr<TppDrawCommand> TppXHTMLRendererGeneric::CloneDrawCommand(TppDrawCommand*)
{
    // As no comparison can succeed, there is no use in keeping a copy to compare with.
    return nullptr;
}

QString TppXHTMLRendererGeneric::CreateImageFile(TppDrawCommand* aCommand, const TRect& aRect)
{
    const std::unique_ptr<TBitmap> bitmap = TransparentBitmap(aRect, GenericKeyColor);
    // A command that can describe itself as a metafile is stretched to the exact area. Otherwise
    // it is drawn to a bitmap already at the output scale, which is then copied to the corner
    // without stretching.
    if (std::unique_ptr<TMetafile> metafile = aCommand->AsMetaFile()) {
        bitmap->GetCanvas()->StretchDraw(TRect{0, 0, aRect.Width(), aRect.Height()}, metafile.get());
    } else {
        const std::unique_ptr<TBitmap> drawn =
            TppFileDeviceUtils::DrawCommandToBitmap(aCommand, GetScalePercentage(), GenericKeyColor);
        // An empty name tells the caller that there is no picture.
        if (drawn->GetEmpty())
            return {};
        bitmap->GetCanvas()->Draw(0, 0, drawn.get());
    }
    return SaveAsGIF(*bitmap, GenericKeyColor);
}

std::unique_ptr<TppXHTMLInstructionImage> TppXHTMLRendererGeneric::CreateCommandImage(TppDrawCommand* aCommand)
{
    // Gives other renderers a way to have a command drawn generically; the text renderer uses it
    // for rotated text.
    return CreateImageInstruction(aCommand);
}

void TppXHTMLRendererGeneric::GetInstructionsForDrawCommand(TppDrawCommand* aCommand,
                                                            TppXHTMLInstructionList& aInstructions)
{
    // The picture goes first and the border after it, so the frame lies over the picture's edge.
    AddInstruction(aInstructions, CreateCommandImage(aCommand));
    if (HasBorderInstruction() && aCommand->GetBorder()->GetVisible())
        AddInstruction(aInstructions, CreateBorderInstruction(aCommand));
}

// ---------------------------------------------------------------------------
// Grid cell

bool TppXHTMLRendererGridCell::DrawCommandsEqual(TppDrawCommand* aStored, TppDrawCommand* aCommand)
{
    // The cell's class is not known here, so its brush, pen and gradient are reached by property
    // name and only the border directly. Size and position are not compared.
    return PublishedEqual<TBrush>(aStored, aCommand, "Brush", BrushesEqual) &&
           PublishedEqual<TPen>(aStored, aCommand, "Pen", PensEqual) &&
           aStored->GetBorder()->EqualTo(*aCommand->GetBorder()) &&
           PublishedEqual<TppGradient>(aStored, aCommand, "Gradient",
                                       [](const TppGradient& a, const TppGradient& b) { return a.IsEqualTo(b); });
}

std::unique_ptr<TppDrawCommand> TppXHTMLRendererGridCell::CloneDrawCommand(TppDrawCommand* aCommand)
{
    // Goes past the generic renderer to the base's copying: cells can be compared, so a copy is
    // needed, while the generic version returns none.
    return TppXHTMLRenderer::CloneDrawCommand(aCommand);
}

// ---------------------------------------------------------------------------
// Line

TClass TppXHTMLRendererLine::DrawCommandClass()
{
    return TppDrawLine::ClassInfo();
}

int32_t TppXHTMLRendererLine::BandWidth(const TppDrawLine& aLine) const
{
    // A thin pen must not vanish at a small scale: a width that scales to 0 still gives a band of
    // one pixel.
    return std::max(ScaledWidth(aLine.GetPen()->GetWidth()), 1);
}

TRect TppXHTMLRendererLine::CalcDrawRect(TppDrawCommand* aCommand)
{
    const auto& line = static_cast<const TppDrawLine&>(*aCommand);
    TRect rect = TppXHTMLRenderer::CalcDrawRect(aCommand);
    // A double line is a band, a gap of the same width and another band. A band of 2 pixels
    // therefore takes 6.
    const int32_t thickness = BandWidth(line) * (line.GetLineStyle() == lsDouble ? 3 : 1);
    switch (line.GetLinePosition()) {
    case lpRight:
        // Only the near edge is moved here; the case below then sets the far edge from it. With a
        // right edge of 100 and a thickness of 6, the left becomes 94 and the right is set to 100
        // again. The bottom and top cases work the same way, and a diagonal keeps the full box.
        rect.Left = rect.Right - thickness;
        [[fallthrough]];
    case lpLeft:
        rect.Right = rect.Left + thickness;
        break;
    case lpBottom:
        rect.Top = rect.Bottom - thickness;
        [[fallthrough]];
    case lpTop:
        rect.Bottom = rect.Top + thickness;
        break;
    default:
        break;
    }
    return rect;
}

bool TppXHTMLRendererLine::DrawCommandsEqual(TppDrawCommand* aStored, TppDrawCommand* aCommand)
{
    const auto& a = static_cast<const TppDrawLine&>(*aStored);
    const auto& b = static_cast<const TppDrawLine&>(*aCommand);
    // A diagonal's slope depends on its whole box, so diagonals are not matched at all.
    if (IsDiagonal(a.GetLinePosition()) || IsDiagonal(b.GetLinePosition()))
        return false;
    // Only the direction counts, not the side: a left and a right line of the same pen are the
    // same band and can share a picture.
    const bool vertical = IsVertical(a.GetLinePosition());
    if (vertical != IsVertical(b.GetLinePosition()) || a.GetLineStyle() != b.GetLineStyle() ||
        a.GetWeight() != b.GetWeight() || !PensEqual(*a.GetPen(), *b.GetPen()))
        return false;
    // A solid band looks the same at any length. A dashed or dotted one must match in length too,
    // or its pattern would be stretched.
    if (a.GetPen()->GetStyle() == psSolid)
        return true;
    return vertical ? a.GetHeight() == b.GetHeight() : a.GetWidth() == b.GetWidth();
}

QString TppXHTMLRendererLine::CreateImageFile(TppDrawCommand* aCommand, const TRect& aRect)
{
    const auto& line = static_cast<const TppDrawLine&>(*aCommand);
    const TColor key = ppXHTMLKeyColor(line.GetPen()->GetColor());
    const std::unique_ptr<TBitmap> bitmap = TransparentBitmap(aRect, key);
    TCanvas& canvas = *bitmap->GetCanvas();
    canvas.GetPen()->Assign(line.GetPen());
    // GDI draws dash patterns only with pens one pixel wide, so a thick line is built from
    // neighbouring thin ones.
    canvas.GetPen()->SetWidth(1);
    const int32_t band = BandWidth(line);
    const int32_t width = aRect.Width();
    const int32_t height = aRect.Height();
    const TppLinePositionType position = line.GetLinePosition();
    // Index 1 is the gap of a double line. With a band of 2, the strokes fall on 0, 1, 4 and 5,
    // filling the 6 pixels that CalcDrawRect reserved.
    for (const int32_t index : line.GetLineStyle() == lsDouble ? std::vector<int32_t>{0, 2} : std::vector<int32_t>{0})
        for (int32_t k = 0; k < band; ++k) {
            const int32_t at = index * band + k;
            if (IsVertical(position)) {
                canvas.MoveTo(at, 0);
                canvas.LineTo(at, height);
            } else if (position == lpDiagLeft) {
                // LineTo leaves out its end point, so the strokes aim one pixel past the edge to
                // reach the last pixel. That is why the other diagonal runs from width - 1 to -1.
                canvas.MoveTo(0, at);
                canvas.LineTo(width, height + at);
            } else if (position == lpDiagRight) {
                canvas.MoveTo(width - 1, at);
                canvas.LineTo(-1, height + at);
            } else {
                canvas.MoveTo(0, at);
                canvas.LineTo(width, at);
            }
        }
    return SaveAsGIF(*bitmap, key);
}

void TppXHTMLRendererLine::GetInstructionsForDrawCommand(TppDrawCommand* aCommand,
                                                         TppXHTMLInstructionList& aInstructions)
{
    AddInstruction(aInstructions, CreateImageInstruction(aCommand));
}

// ---------------------------------------------------------------------------
// Shape

namespace {

bool IsPlainSolid(const TppDrawShape& aShape)
{
    const TPen& pen = *aShape.GetPen();
    const TBrush& brush = *aShape.GetBrush();
    // Outline and fill form one area of a single colour, so the outline cannot be told from the
    // inside.
    return pen.GetColor() == brush.GetColor() && pen.GetStyle() == psSolid && brush.GetStyle() == bsSolid;
}

bool HasGradient(const TppDrawShape& aShape)
{
    return aShape.GetGradient()->GetStyle() != gsNone;
}

// Two colours to avoid: olive unless one is olive, then navy when the other
// is teal, else teal.
TColor ShapeKeyColor(const TppDrawShape& aShape)
{
    // A key that matched the outline or the fill would leave a hole there. An olive pen with a
    // teal brush gives navy; an olive pen with a black brush gives teal.
    const TColor pen = aShape.GetPen()->GetColor();
    const TColor brush = aShape.GetBrush()->GetColor();
    if (pen != clOlive && brush != clOlive)
        return clOlive;
    return pen == clTeal || brush == clTeal ? clNavy : clTeal;
}

} // namespace

TClass TppXHTMLRendererShape::DrawCommandClass()
{
    return TppDrawShape::ClassInfo();
}

TRect TppXHTMLRendererShape::CalcDrawRect(TppDrawCommand* aCommand)
{
    TRect rect = TppXHTMLRenderer::CalcDrawRect(aCommand);
    // A pen is centred on the edge, so half of it lies outside the shape. A scaled pen of 5 widens
    // the area by 2 on each side: 10 to 110 becomes 8 to 112.
    const int32_t d = ScaledWidth(static_cast<const TppDrawShape&>(*aCommand).GetPen()->GetWidth()) / 2;
    return TRect{rect.Left - d, rect.Top - d, rect.Right + d, rect.Bottom + d};
}

bool TppXHTMLRendererShape::DrawCommandsEqual(TppDrawCommand* aStored, TppDrawCommand* aCommand)
{
    const auto& a = static_cast<const TppDrawShape&>(*aStored);
    const auto& b = static_cast<const TppDrawShape&>(*aCommand);
    // The gradient takes part too: shapes of one brush and pen may fill
    // with different gradients.
    if (a.GetShapeType() != b.GetShapeType() || !BrushesEqual(*a.GetBrush(), *b.GetBrush()) ||
        !PensEqual(*a.GetPen(), *b.GetPen()) || !a.GetGradient()->IsEqualTo(*b.GetGradient()))
        return false;
    // Without an outline that stands out, there is no stroke whose thickness would change with the
    // size, so the size is not compared. Testing the stored shape is enough, as pen and brush are
    // already known to be equal.
    if (a.GetPen()->GetStyle() == psClear || IsPlainSolid(a))
        return true;
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight();
}

QString TppXHTMLRendererShape::CreateImageFile(TppDrawCommand* aCommand, const TRect& aRect)
{
    const auto& shape = static_cast<const TppDrawShape&>(*aCommand);
    const TColor key = ShapeKeyColor(shape);
    const std::unique_ptr<TBitmap> bitmap = TransparentBitmap(aRect, key);
    TCanvas& canvas = *bitmap->GetCanvas();
    canvas.GetPen()->Assign(shape.GetPen());
    canvas.GetPen()->SetWidth(ScaledWidth(shape.GetPen()->GetWidth()));
    canvas.GetBrush()->Assign(shape.GetBrush());
    // The same half pen that CalcDrawRect added, now as a margin. With a pen of 5, a shape 100
    // wide is drawn from 2 to 102 in a picture 104 wide.
    const int32_t h = canvas.GetPen()->GetWidth() / 2;
    const TRect box{h, h, h + Pixels(shape.GetWidth()), h + Pixels(shape.GetHeight())};
    const int32_t cornerWidth = Pixels(shape.GetXCornerRound());
    const int32_t cornerHeight = Pixels(shape.GetYCornerRound());
    // The gradient goes in before the figure so that the outline is drawn over its edge.
    if (HasGradient(shape))
        TppGradient::FillGradient(canvas, *shape.GetGradient(), TPoint{cornerWidth, cornerHeight}, box,
                                  shape.GetShapeType());
    switch (shape.GetShapeType()) {
    case stRectangle:
        canvas.Rectangle(box);
        break;
    case stRoundRect:
        canvas.RoundRect(box.Left, box.Top, box.Right, box.Bottom, cornerWidth, cornerHeight);
        break;
    case stEllipse:
        canvas.Ellipse(box);
        break;
    default:
        break;
    }
    // A gradient photographs best as JPEG, which has no transparent colour:
    // only a rectangle covers its whole picture, so rounded figures keep the
    // transparent key.
    return HasGradient(shape) && shape.GetShapeType() == stRectangle ? SaveAsJPEG(*bitmap)
                                                                      : SaveAsGIF(*bitmap, key);
}

void TppXHTMLRendererShape::GetInstructionsForDrawCommand(TppDrawCommand* aCommand,
                                                          TppXHTMLInstructionList& aInstructions)
{
    const auto& shape = static_cast<const TppDrawShape&>(*aCommand);
    // With no outline, fill or gradient there is nothing to see, so no picture is written at all.
    if (shape.GetPen()->GetStyle() == psClear && shape.GetBrush()->GetStyle() == bsClear && !HasGradient(shape))
        return;
    AddInstruction(aInstructions, CreateImageInstruction(aCommand));
}

// ---------------------------------------------------------------------------
// Image

namespace {

bool IsMetafilePicture(const TppDrawImage& aImage)
{
    // An image without a graphic gives a null pointer, which the cast passes on, so it counts as
    // no metafile.
    return dynamic_cast<const TMetafile*>(aImage.GetPicture()->GetGraphic()) != nullptr;
}

// The picture's width or height at the output scale, at least one pixel.
int32_t ScaledPictureSide(int32_t aSide, int32_t aScalePercentage)
{
    // Even a picture that scales to nothing keeps one pixel, so the work bitmap has a real area to
    // draw on.
    return std::max(ppRoundToInt32(static_cast<long double>(aSide) * aScalePercentage / 100), 1);
}

// The spare space left at the end (place 0: left or top), shared out
// (place 1: centred) or left at the start (place 2: right or bottom).
void AlignSpan(int32_t& aStart, int32_t& aEnd, int32_t aSpare, int aPlace)
{
    if (aPlace == 0) {
        aEnd -= aSpare;
    } else if (aPlace == 1) {
        // Rounding down on one side and up on the other uses up an odd spare exactly: 5 becomes 2
        // at the start and 3 at the end.
        aStart += int32_t(std::floor(aSpare / 2.0));
        aEnd -= int32_t(std::ceil(aSpare / 2.0));
    } else {
        aStart += aSpare;
    }
}

} // namespace

TppXHTMLRendererImage::TppXHTMLRendererImage()
    : FWorkBitmap(std::make_unique<TBitmap>()), FResultBitmap(std::make_unique<TBitmap>())
{
    // Both bitmaps are kept from one image to the next, so every drawing must set their size and
    // fill their ground before it paints.
    FWorkBitmap->SetPixelFormat(pf24bit);
    FResultBitmap->SetPixelFormat(pf24bit);
}

TppXHTMLRendererImage::~TppXHTMLRendererImage() = default;

TClass TppXHTMLRendererImage::DrawCommandClass()
{
    return TppDrawImage::ClassInfo();
}

TRect TppXHTMLRendererImage::CalcDrawRect(TppDrawCommand* aCommand)
{
    const auto& image = static_cast<const TppDrawImage&>(*aCommand);
    TRect rect = TppXHTMLRenderer::CalcDrawRect(aCommand);
    const int32_t width = Pixels(image.GetWidth());
    const int32_t height = Pixels(image.GetHeight());
    const int32_t pictureWidth = image.GetPicture()->GetWidth();
    const int32_t pictureHeight = image.GetPicture()->GetHeight();
    int32_t spareWidth = 0;
    int32_t spareHeight = 0;
    if (image.GetStretch()) {
        // The ratio divides by the picture's height and the box's proportions by its own, so
        // neither may be 0. Without usable sizes the picture simply fills the box.
        if (image.GetMaintainAspectRatio() && pictureWidth > 0 && pictureHeight > 0 && image.GetHeight() > 0) {
            const double ratio = double(pictureWidth) / pictureHeight;
            // A box wider than the picture's proportions has room left at the sides, a narrower
            // one above and below. A picture of 200 by 100 in a box of 400 by 100 leaves 200 in
            // width; in a box of 200 by 200 it leaves 100 in height.
            if (double(image.GetWidth()) / image.GetHeight() > ratio)
                spareWidth = width - ppRoundToInt32(ratio * height);
            else
                spareHeight = height - ppRoundToInt32(width / ratio);
        }
    } else {
        // An unstretched picture smaller than its box shrinks the area to the scaled picture. A
        // larger one leaves no spare, so the area stays the box and cuts the picture off.
        spareWidth = std::max(width - ppRoundToInt32(pictureWidth * (long double)GetScalePercentage() / 100), 0);
        spareHeight = std::max(height - ppRoundToInt32(pictureHeight * (long double)GetScalePercentage() / 100), 0);
    }
    // The alignments are passed as plain numbers, so the order of both enumerations has to match
    // the places 0, 1 and 2 of AlignSpan.
    AlignSpan(rect.Left, rect.Right, spareWidth, int(image.GetAlignHorizontal()));
    AlignSpan(rect.Top, rect.Bottom, spareHeight, int(image.GetAlignVertical()));
    return rect;
}

bool TppXHTMLRendererImage::DrawCommandsEqual(TppDrawCommand* aStored, TppDrawCommand* aCommand)
{
    // Pictures without a name cannot be told apart.
    const QString& name = static_cast<const TppDrawImage&>(*aStored).GetImageName();
    return !name.isEmpty() && name == static_cast<const TppDrawImage&>(*aCommand).GetImageName();
}

void TppXHTMLRendererImage::DrawWorkBitmap(TppDrawImage& aImage, const TRect& aRect)
{
    TPicture& picture = *aImage.GetPicture();
    // A metafile scales without loss and is drawn at the target size straight away. Pixel pictures
    // are drawn at their own scaled size, and CreateImageFile stretches or cuts them afterwards.
    if (IsMetafilePicture(aImage))
        FWorkBitmap->SetSize(aRect.Width(), aRect.Height());
    else
        FWorkBitmap->SetSize(ScaledPictureSide(picture.GetWidth(), GetScalePercentage()),
                             ScaledPictureSide(picture.GetHeight(), GetScalePercentage()));
    TCanvas& canvas = *FWorkBitmap->GetCanvas();
    const TRect all{0, 0, FWorkBitmap->GetWidth(), FWorkBitmap->GetHeight()};
    canvas.FillSolidRect(all, clWhite);
    // The command's bitmap form is preferred; when there is none, the graphic draws itself.
    TBitmap* pixels = aImage.AsBitmap();
    canvas.StretchDraw(all, pixels ? static_cast<TGraphic*>(pixels) : picture.GetGraphic());
}

QString TppXHTMLRendererImage::CreateImageFile(TppDrawCommand* aCommand, const TRect& aRect)
{
    auto& image = static_cast<TppDrawImage&>(*aCommand);
    TGraphic* graphic = image.GetPicture()->GetGraphic();
    // Without a graphic there is nothing to save, and the empty name says so.
    if (!graphic || graphic->GetEmpty())
        return {};
    // Has to come first, since the steps below read the size and the pixels of the work bitmap.
    DrawWorkBitmap(image, aRect);
    FResultBitmap->SetSize(aRect.Width(), aRect.Height());
    TCanvas& canvas = *FResultBitmap->GetCanvas();
    canvas.FillSolidRect(TRect{0, 0, aRect.Width(), aRect.Height()}, clWhite);
    if (image.GetStretch()) {
        canvas.StretchDraw(TRect{0, 0, aRect.Width(), aRect.Height()}, FWorkBitmap.get());
    } else {
        // A centred picture larger than its area is shifted by half the excess so that its middle
        // shows: 300 pixels in an area of 200 are drawn from -50. One that fits starts at 0, as
        // the area was already aligned.
        const int32_t x = image.GetAlignHorizontal() == ahCenter
                              ? -(std::max(FWorkBitmap->GetWidth() - image.GetDrawWidth(), 0) / 2)
                              : 0;
        const int32_t y = image.GetAlignVertical() == avCenter
                              ? -(std::max(FWorkBitmap->GetHeight() - image.GetDrawHeight(), 0) / 2)
                              : 0;
        canvas.Draw(x, y, FWorkBitmap.get());
    }
    // Bitmaps and JPEG images are saved as photographs, other graphics as GIF. No key colour is
    // passed here, so the white ground remains visible.
    const bool photo = dynamic_cast<TBitmap*>(graphic) || dynamic_cast<TJPEGImage*>(graphic);
    return photo ? SaveAsJPEG(*FResultBitmap) : SaveAsGIF(*FResultBitmap);
}

void TppXHTMLRendererImage::GetInstructionsForDrawCommand(TppDrawCommand* aCommand,
                                                          TppXHTMLInstructionList& aInstructions)
{
    // The link can only be set while the image is still held here and is not null. The border is
    // added even when there is no image.
    std::unique_ptr<TppXHTMLInstructionImage> image = CreateImageInstruction(aCommand);
    if (image)
        image->SetHyperlink(static_cast<const TppDrawImage&>(*aCommand).GetHyperlink());
    AddInstruction(aInstructions, std::move(image));
    if (aCommand->GetBorder()->GetVisible())
        AddInstruction(aInstructions, CreateBorderInstruction(aCommand));
}

// ---------------------------------------------------------------------------
// Border

bool TppXHTMLRendererBorder::DrawCommandsEqual(TppDrawCommand* aStored, TppDrawCommand* aCommand)
{
    // A border is read from the command's common part, so any kind of command can be compared
    // without a cast. Width and height count because a frame drawn for one size would have its
    // lines distorted at another.
    const TppBorder& a = *aStored->GetBorder();
    const TppBorder& b = *aCommand->GetBorder();
    return aStored->GetWidth() == aCommand->GetWidth() && aStored->GetHeight() == aCommand->GetHeight() &&
           a.GetBorderPositions() == b.GetBorderPositions() && a.GetWeight() == b.GetWeight() &&
           a.GetColor() == b.GetColor() && a.GetStyle() == b.GetStyle();
}

QString TppXHTMLRendererBorder::CreateImageFile(TppDrawCommand* aCommand, const TRect& aRect)
{
    const TppBorder& border = *aCommand->GetBorder();
    const TColor key = ppXHTMLKeyColor(border.GetColor());
    const std::unique_ptr<TBitmap> bitmap = TransparentBitmap(aRect, key);
    TCanvas& canvas = *bitmap->GetCanvas();
    canvas.GetPen()->SetColor(border.GetColor());
    canvas.GetPen()->SetStyle(border.GetStyle());
    canvas.GetPen()->SetWidth(1);
    const int32_t width = aRect.Width();
    const int32_t height = aRect.Height();
    // At least one pixel, so a thin border survives a small scale, and no more than the longer
    // side, beyond which further strokes would miss the picture.
    const int32_t thickness = std::min(std::max(ScaledWidth(border.GetSPWeight()), 1), std::max(width, height));
    const TppBorderPositions& sides = border.GetBorderPositions();
    // Each pass draws the chosen sides one pixel further in. In a picture 100 wide, the right side
    // is drawn at 99 first and at 98 next. Thin strokes again keep the pen's dash pattern.
    for (int32_t i = 0; i < thickness; ++i) {
        const auto line = [&](int32_t aX1, int32_t aY1, int32_t aX2, int32_t aY2) {
            canvas.MoveTo(aX1, aY1);
            canvas.LineTo(aX2, aY2);
        };
        if (sides.Contains(bpLeft))
            line(i, 0, i, height);
        if (sides.Contains(bpTop))
            line(0, i, width, i);
        if (sides.Contains(bpRight))
            line(width - 1 - i, 0, width - 1 - i, height);
        if (sides.Contains(bpBottom))
            line(0, height - 1 - i, width, height - 1 - i);
    }
    return SaveAsGIF(*bitmap, key);
}

void TppXHTMLRendererBorder::GetInstructionsForDrawCommand(TppDrawCommand* aCommand,
                                                           TppXHTMLInstructionList& aInstructions)
{
    AddInstruction(aInstructions, CreateImageInstruction(aCommand));
}

// ---------------------------------------------------------------------------

void ppRegisterXHTMLRenderers()
{
    // However often this is called, and from whichever thread, the registration runs once; a
    // caller that arrives meanwhile waits until it is finished.
    static std::once_flag once;
    std::call_once(once, [] {
        // Makes these classes known to the class registry, where they can be found by name.
        RegisterClasses({TppDrawBorder::ClassInfo(), TppXHTMLImageDirectory::ClassInfo(),
                         TppXHTMLImageDirectoryItem::ClassInfo()});
        TppXHTMLRendererManager::RegisterRenderer<TppXHTMLRendererGeneric>();
        // There is no cell class to refer to here, so the entry leaves that place null and gives
        // the class name as text, together with a function that creates the renderer.
        TppXHTMLRendererManager::RegisterRenderer({typeid(TppXHTMLRendererGridCell), nullptr,
                                                   [] { return std::make_unique<TppXHTMLRendererGridCell>(); },
                                                   TppXHTMLRendererGridCell::DrawCommandClassName()});
        TppXHTMLRendererManager::RegisterRenderer<TppXHTMLRendererLine>();
        TppXHTMLRendererManager::RegisterRenderer<TppXHTMLRendererShape>();
        TppXHTMLRendererManager::RegisterRenderer<TppXHTMLRendererImage>();
        TppXHTMLRendererManager::RegisterRenderer<TppXHTMLRendererBorder>();
        TppXHTMLRendererManager::RegisterRenderer<TppXHTMLRendererText>();
    });
}
