/*
 * Turns a draw command into canvas calls. ppRegisterGraphicsRenderers fills a registry shared by
 * the whole process, CreateInstance looks up the renderer class for a command and builds a fresh
 * object, and the base Draw runs the fixed sequence: check the command, lock the canvas, build the
 * draw info, paint, clean up. The subclasses supply only the steps in between, taking positions
 * and sizes from their draw info. A renderer's canvas, context and command pointers are borrowed
 * and set only while Draw runs, so the protected steps must not be called outside it.
 */
#include "report/foundation/ppGraphicsRenderer.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/ExtCtrls.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDeviceCanvas.h"
#include "report/foundation/ppDrawInfo.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppGraphicsContext.h"
#include "report/foundation/ppRotatedText.h"
#include "report/foundation/ppTypes.h"
#include "report/foundation/ppUnits.h"

#include <algorithm>
#include <mutex>

namespace {

// A null context also gives false, because dynamic_cast of a null pointer yields null.
bool IsScreen(const TppGraphicsContext* aContext)
{
    return dynamic_cast<const TppGraphicsContextScreen*>(aContext) != nullptr;
}


// A clip to a rectangle for the life of the object; the canvas's own clip
// comes back afterwards.
class TClipScope {
public:
    // The state is saved in the initializer list, before the body narrows the clip, so RestoreDC
    // brings back the wider clip. FCanvas must stay declared ahead of FSaved, since members are
    // initialized in declaration order.
    TClipScope(TCanvas& aCanvas, const TRect& aRect) : FCanvas(aCanvas), FSaved(aCanvas.SaveDC())
    {
        aCanvas.IntersectClipRect(aRect);
    }
    ~TClipScope() { FCanvas.RestoreDC(FSaved); }
    TClipScope(const TClipScope&) = delete;
    TClipScope& operator=(const TClipScope&) = delete;

private:
    TCanvas& FCanvas;
    int32_t FSaved;
};

} // namespace

// Border lines by the draw info's widths, one-pixel lines whose end pixel
// is left out.
void TppGraphicsRendererBase::DrawBorder(TCanvas& aCanvas, const TppBorder& aBorder, const TppDrawInfoBase& aInfo)
{
    if (!aBorder.GetVisible())
        return;
    TPen* pen = aCanvas.GetPen();
    pen->SetStyle(aBorder.GetStyle());
    pen->SetColor(aBorder.GetColor());
    // Thickness comes from repeating lines side by side, so the pen itself must stay at one pixel.
    pen->SetWidth(1);
    const TRect& r = aInfo.GetBorderRect();
    const TppBorderPositions& sides = aBorder.GetBorderPositions();
    // X counts the vertical lines and Y, below, the horizontal ones, so the two thicknesses may
    // differ. Lines are added inwards: with r.Right = 100 and a width of 2, the right side fills
    // columns 99 and 98. A width of 0 draws nothing.
    for (int32_t i = 0; i < aInfo.GetBorderWidth().X; ++i) {
        if (sides.Contains(bpLeft)) {
            aCanvas.MoveTo(r.Left + i, r.Top);
            aCanvas.LineTo(r.Left + i, r.Bottom);
        }
        if (sides.Contains(bpRight)) {
            aCanvas.MoveTo(r.Right - i - 1, r.Top);
            aCanvas.LineTo(r.Right - i - 1, r.Bottom);
        }
    }
    for (int32_t i = 0; i < aInfo.GetBorderWidth().Y; ++i) {
        if (sides.Contains(bpTop)) {
            aCanvas.MoveTo(r.Left, r.Top + i);
            aCanvas.LineTo(r.Right, r.Top + i);
        }
        if (sides.Contains(bpBottom)) {
            aCanvas.MoveTo(r.Left, r.Bottom - i - 1);
            aCanvas.LineTo(r.Right, r.Bottom - i - 1);
        }
    }
}

// ---------------------------------------------------------------------------
// Base

void TppGraphicsRendererBase::Draw(TppDrawCommand* aDrawCommand, TppGraphicsContext* aGraphicsContext)
{
    // Both checks come before any member is set or the canvas is locked, so a rejected command
    // leaves the renderer as it was.
    const TClass commandClass = DrawCommandClass();
    if (!commandClass)
        throw EFolioforgeError(ClassName() + QStringLiteral(".Draw: DrawCommandClass is nil"));
    if (!aDrawCommand || !aDrawCommand->ClassType()->InheritsFrom(commandClass))
        throw EFolioforgeError(ClassName() + QStringLiteral(".Draw: aDrawCommand is not of type ") +
                               commandClass->ClassName());
    FDrawCommand = aDrawCommand;
    FGraphicsContext = aGraphicsContext;
    FCanvas = aGraphicsContext->GetCanvas();
    FCanvas->Lock();
    // Runs on normal return and when CreateDrawInfo or RenderToCanvas throws, so the canvas is
    // never left locked. The draw info goes first, while the context, canvas and command it was
    // built from are still set; FCanvas is cleared only after Unlock has used it.
    struct TCleanup {
        TppGraphicsRendererBase& Renderer;
        ~TCleanup()
        {
            Renderer.FreeDrawInfo();
            Renderer.FScaleFactor = 0;
            Renderer.FGraphicsContext = nullptr;
            Renderer.FCanvas->Unlock();
            Renderer.FCanvas = nullptr;
            Renderer.FDrawCommand = nullptr;
        }
    } cleanup{*this};
    // Must be set before painting, because RenderSingleLine chooses its output call by this
    // factor.
    FScaleFactor = aGraphicsContext->GetScale();
    CreateDrawInfo();
    RenderToCanvas();
}

// ---------------------------------------------------------------------------
// Text

TppGraphicsRendererText::TppGraphicsRendererText() = default;
// Defaulted here rather than in the header, where TppDrawInfoText is only forward-declared:
// unique_ptr needs the complete type to delete it. The other renderers' destructors follow the
// same rule.
TppGraphicsRendererText::~TppGraphicsRendererText() = default;

TClass TppGraphicsRendererText::DrawCommandClass() const
{
    return TppDrawText::ClassInfo();
}

void TppGraphicsRendererText::CreateDrawInfo()
{
    // Draw has already checked the class, so the cast is expected to hold; on a mismatch the
    // reference form throws instead of leaving a null pointer. FDrawText is borrowed, while the
    // draw info is owned.
    FDrawText = &dynamic_cast<TppDrawText&>(*FDrawCommand);
    FDrawInfoText = std::make_unique<TppDrawInfoText>(FDrawCommand, FGraphicsContext);
}

void TppGraphicsRendererText::FreeDrawInfo()
{
    FDrawInfoText.reset();
    FDrawText = nullptr;
}

void TppGraphicsRendererText::RenderToCanvas()
{
    TCanvas& canvas = *FCanvas;
    // The background is filled first, over the border rectangle, so that text and border lie on
    // top of it. A transparent command skips the fill and keeps what is already on the canvas.
    if (!FDrawText->GetTransparent()) {
        canvas.GetBrush()->SetData(TBrush::Solid(FDrawText->GetColor()));
        canvas.FillRect(FDrawInfoText->GetBorderRect());
    }
    // The solid brush has done its work; clearing it keeps the text calls below from painting a
    // background of their own.
    canvas.GetBrush()->SetStyle(bsClear);
    canvas.SetFont(FDrawInfoText->GetFont());
    // Comes after SetFont, which would otherwise overwrite the colour. ColorToRGB turns a system
    // colour into the actual RGB value.
    canvas.GetFont()->SetColor(ColorToRGB(FDrawInfoText->GetFont()->GetColor()));
    // The angle is tested first, so a rotated command goes to TextOutRotate even if it is
    // multi-line.
    if (FDrawText->GetAngle() != 0) {
        const TPoint& origin = FDrawInfoText->GetRotatedOrigin();
        TppRotatedText::TextOutRotate(canvas, *canvas.GetFont(), FDrawInfoText->GetTextRect(), origin.X, origin.Y,
                                      FDrawText->GetAngle(), FDrawText->GetText(), FDrawText->GetAutoSize());
    } else if (FDrawText->GetIsMultiLine()) {
        RenderLines();
    } else {
        RenderSingleLine();
    }
    DrawBorder(canvas, *FDrawText->GetBorder(), *FDrawInfoText);
    // Metrics are converted at screen resolution, so they are recorded only for a screen context.
    // This must follow SetFont, since the font height is read back from the canvas.
    if (IsScreen(FGraphicsContext))
        RecordDeviceMetrics();
}

void TppGraphicsRendererText::RenderLines()
{
    TCanvas& canvas = *FCanvas;
    const TppTabStopPos& stops = FDrawInfoText->GetTabStops();
    // Clamps the stated count to 0 up to the array's size before the copy: a count of -1 gives no
    // stops, and one beyond the array gives all of its entries.
    const int32_t stopCount = std::min<int32_t>(FDrawInfoText->GetTabStopCount(), static_cast<int32_t>(stops.size()));
    const std::vector<int32_t> tabStops(stops.begin(), stops.begin() + std::max(stopCount, 0));
    for (int32_t i = 0; i < FDrawInfoText->GetTextLinesCount(); ++i) {
        const QString text = FDrawInfoText->GetTextLines(i);
        const TppRect& rect = FDrawInfoText->GetTextRects()[static_cast<size_t>(i)];
        // A line with align info is drawn word by word, each at its own rectangle, and its tabs
        // are not looked at. The loop ends at the shorter of the word list and the rectangle
        // array.
        if (const TppTextAlignInfo* info = FDrawInfoText->GetTextAlignObjects(i)) {
            const TppRectArray& rects = info->GetRectArray();
            for (int j = 0; j < info->GetWordList()->GetCount() && j < static_cast<int>(rects.size()); ++j)
                canvas.TextOut(rects[static_cast<size_t>(j)].Left, rects[static_cast<size_t>(j)].Top,
                               info->GetWordList()->GetStrings(j));
        } else if (!text.contains(u'\t')) {
            canvas.TextOut(rect.Left, rect.Top, text);
        } else {
            // The last argument is the tab origin, so stops are measured from the left edge of the
            // line and not from the canvas's zero.
            canvas.TabbedTextOut(rect.Left, rect.Top, text, tabStops, rect.Left);
        }
    }
}

void TppGraphicsRendererText::RenderSingleLine()
{
    TCanvas& canvas = *FCanvas;
    // The alignment belongs to the canvas, which outlives this command, so it is kept here and put
    // back at the end. The starting x is only meaningful together with the draw info's alignment.
    const uint32_t align = canvas.GetTextAlign();
    canvas.SetTextAlign(FDrawInfoText->GetTextAlign());
    const QString text = FDrawText->GetText();
    const int32_t x = FDrawInfoText->GetStartingHPos();
    // Auto-sized text starts at the top of its rectangle and is not clipped. Other text is clipped
    // to its rectangle by TextRect, except at small scales: a factor of 0.1 takes the unclipped
    // call, 0.15 the clipped one.
    if (FDrawText->GetAutoSize())
        canvas.TextOut(x, FDrawInfoText->GetTextRect().Top, text);
    else if (FScaleFactor < 0.15)
        canvas.TextOut(x, FDrawInfoText->GetStartingVPos(), text);
    else
        canvas.TextRect(FDrawInfoText->GetTextRect(), x, FDrawInfoText->GetStartingVPos(), text);
    canvas.SetTextAlign(align);
}

// Writes the measured sizes back into the draw command, where they remain after this renderer is
// gone. Line height and width are stored in thousandths of a millimetre, converted with the
// vertical and horizontal resolution respectively.
void TppGraphicsRendererText::RecordDeviceMetrics()
{
    FDrawText->SetDeviceFontHeight(FCanvas->GetFont()->GetHeight());
    // Multi-line text reports the height of one line, single-line text the height it was drawn
    // with.
    const int32_t height = FDrawText->GetIsMultiLine() ? FDrawInfoText->GetLineHeight()
                                                       : FDrawInfoText->GetDrawHeight();
    FDrawText->SetDeviceLineHeight(ppToMMThousandths(static_cast<float>(height), utScreenPixels, pprtVertical));
    FDrawText->SetDeviceLineWidth(
        ppToMMThousandths(static_cast<float>(FDrawInfoText->GetDrawWidth()), utScreenPixels, pprtHorizontal));
}

// ---------------------------------------------------------------------------
// Line

TppGraphicsRendererLine::TppGraphicsRendererLine() = default;
TppGraphicsRendererLine::~TppGraphicsRendererLine() = default;

TClass TppGraphicsRendererLine::DrawCommandClass() const
{
    return TppDrawLine::ClassInfo();
}

void TppGraphicsRendererLine::CreateDrawInfo()
{
    FDrawInfoLine = std::make_unique<TppDrawInfoLine>(FDrawCommand, FGraphicsContext);
}

void TppGraphicsRendererLine::FreeDrawInfo()
{
    FDrawInfoLine.reset();
}

void TppGraphicsRendererLine::RenderToCanvas()
{
    TCanvas& canvas = *FCanvas;
    canvas.SetPen(FDrawInfoLine->GetDrawLine()->GetPen());
    // Overrides the width that came with the command's pen, so this must follow SetPen. Each
    // coordinate pair then gives a one-pixel line, and a thicker line has to come as several
    // pairs.
    canvas.GetPen()->SetWidth(1);
    for (const TppLineCoordinatePair& pair : FDrawInfoLine->GetLineCoordinates()) {
        canvas.MoveTo(pair.Origin.X, pair.Origin.Y);
        canvas.LineTo(pair.Destination.X, pair.Destination.Y);
    }
}

// ---------------------------------------------------------------------------
// Shape

TppGraphicsRendererShape::TppGraphicsRendererShape() = default;
TppGraphicsRendererShape::~TppGraphicsRendererShape() = default;

TClass TppGraphicsRendererShape::DrawCommandClass() const
{
    return TppDrawShape::ClassInfo();
}

void TppGraphicsRendererShape::CreateDrawInfo()
{
    FDrawInfoShape = std::make_unique<TppDrawInfoShape>(FDrawCommand, FGraphicsContext);
}

void TppGraphicsRendererShape::FreeDrawInfo()
{
    FDrawInfoShape.reset();
}

// Copies the shape's pen to the canvas and then adjusts it; SetPen has to come before the width
// and cap settings or it would overwrite them.
void TppGraphicsRendererShape::PreparePen()
{
    const TppDrawShape& shape = *FDrawInfoShape->GetDrawShape();
    TPen* pen = FCanvas->GetPen();
    FCanvas->SetPen(shape.GetPen());
    pen->SetWidth(FDrawInfoShape->GetPenWidth());
    // True for a rectangle with neither brush nor gradient, which RenderToCanvas draws as a
    // polyline.
    const bool outlineOnly = shape.GetShapeType() == stRectangle && shape.GetBrush()->GetStyle() == bsClear &&
                             shape.GetGradient()->GetStyle() == gsNone;
    // A plain GDI pen wider than one pixel loses its dash pattern, so wide dashed pens are made
    // geometric. Wide outline-only rectangles are too, with square caps that fill the corner where
    // the outline starts and ends. A solid ellipse pen of width 3 stays plain; a dashed one
    // becomes geometric with round caps.
    if (FDrawInfoShape->GetPenWidth() != 1 && (pen->GetStyle() != psSolid || outlineOnly)) {
        pen->SetGeometric(true);
        pen->SetEndCap(shape.GetShapeType() == stRectangle ? pecSquare : pecRound);
    }
}

void TppGraphicsRendererShape::PrepareBrush()
{
    FCanvas->SetBrush(FDrawInfoShape->GetBrush());
    // Hatches show on white, not on whatever lies below.
    if (FCanvas->GetBrush()->GetStyle() != bsClear) {
        FCanvas->SetBkMode(OPAQUE);
        FCanvas->SetBkColor(clWhite);
    }
}

void TppGraphicsRendererShape::RenderToCanvas()
{
    TCanvas& canvas = *FCanvas;
    const TppDrawShape& shape = *FDrawInfoShape->GetDrawShape();
    // Pen and brush are set before the gradient test, which reads the style of the canvas's brush
    // and not the shape's own.
    PreparePen();
    PrepareBrush();
    const TRect& r = FDrawInfoShape->GetDrawRect();
    const TPoint& corner = FDrawInfoShape->GetCornerRound();
    const bool gradient = shape.GetGradient()->GetStyle() != gsNone && canvas.GetBrush()->GetStyle() != bsClear;
    // The gradient goes down first so that the outline is drawn over it. The flag is computed
    // beforehand, so the rectangle case below still calls Rectangle whatever brush FillGradient
    // leaves behind.
    if (gradient)
        TppGradient::FillGradient(canvas, *shape.GetGradient(), corner, r, shape.GetShapeType());
    switch (shape.GetShapeType()) {
    case stRectangle:
        // With nothing to fill, only the outline is traced, ending at the corner where it began.
        if (gradient || canvas.GetBrush()->GetStyle() != bsClear)
            canvas.Rectangle(r);
        else
            canvas.Polyline({{r.Left, r.Top},
                             {r.Right, r.Top},
                             {r.Right, r.Top},
                             {r.Right, r.Bottom},
                             {r.Left, r.Bottom},
                             {r.Left, r.Top}});
        break;
    case stRoundRect: canvas.RoundRect(r.Left, r.Top, r.Right, r.Bottom, corner.X, corner.Y); break;
    case stEllipse: canvas.Ellipse(r); break;
    // Other shape types get no outline here, though a gradient may already have been painted
    // above.
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Image

TppGraphicsRendererImage::TppGraphicsRendererImage() = default;
TppGraphicsRendererImage::~TppGraphicsRendererImage() = default;

TClass TppGraphicsRendererImage::DrawCommandClass() const
{
    return TppDrawImage::ClassInfo();
}

void TppGraphicsRendererImage::CreateDrawInfo()
{
    FDrawInfoImage = std::make_unique<TppDrawInfoImage>(FDrawCommand, FGraphicsContext);
}

void TppGraphicsRendererImage::FreeDrawInfo()
{
    FDrawInfoImage.reset();
}

// SRCAND combines source and destination bit by bit: a white source byte, 0xFF, over 0x80 leaves
// 0x80, and a black one gives 0. A transparent image therefore lets the page show through its
// white areas.
uint32_t TppGraphicsRendererImage::CopyMode() const
{
    return FDrawInfoImage->GetDrawImage()->GetTransparent() ? SRCAND : SRCCOPY;
}

void TppGraphicsRendererImage::RenderToCanvas()
{
    TppDrawImage& image = *FDrawInfoImage->GetDrawImage();
    TGraphic* graphic = image.GetPicture() ? image.GetPicture()->GetGraphic() : nullptr;
    // Without a picture to draw, the border is left out as well.
    if (!graphic || graphic->GetEmpty())
        return;
    // Sets the flag on the command itself, so it stays set after this draw.
    if (IsScreen(FGraphicsContext))
        image.SetDirectDraw(true);
    // Bitmaps go through DrawBitmap unless they are both monochrome and marked for direct drawing.
    // Other graphics are drawn directly if so marked, else as the bitmap the command can make of
    // itself, and through a buffer only when it makes none.
    if (auto* bitmap = dynamic_cast<TBitmap*>(graphic)) {
        if (bitmap->GetMonochrome() && image.GetDirectDraw())
            DrawImageDirect();
        else
            DrawBitmap();
    } else if (image.GetDirectDraw()) {
        DrawImageDirect();
    } else if (image.AsBitmap()) {
        DrawBitmap();
    } else {
        DrawImageThroughBuffer();
    }
    DrawBorder(*FCanvas, *image.GetBorder(), *FDrawInfoImage);
}

void TppGraphicsRendererImage::DrawImageDirect()
{
    TppDrawImage& image = *FDrawInfoImage->GetDrawImage();
    // StretchDraw takes no raster operation of its own, so the mode has to be set on the canvas
    // first.
    FCanvas->SetCopyMode(static_cast<TCopyMode>(CopyMode()));
    if (image.GetStretch()) {
        FCanvas->StretchDraw(FDrawInfoImage->GetImageRect(), image.GetPicture()->GetGraphic());
        return;
    }
    // An unstretched picture's image rectangle may reach beyond its frame, so it is cut to the
    // clip rectangle. The scope needs a name: an unnamed temporary would undo the clip before the
    // next statement.
    const TClipScope clip(*FCanvas, FDrawInfoImage->GetClipRect());
    FCanvas->StretchDraw(FDrawInfoImage->GetImageRect(), image.GetPicture()->GetGraphic());
}

void TppGraphicsRendererImage::DrawBitmap()
{
    TBitmap* bitmap = FDrawInfoImage->GetDrawImage()->AsBitmap();
    // Returning here skips only the picture; RenderToCanvas still draws the border.
    if (!bitmap)
        return;
    FCanvas->SetCopyMode(static_cast<TCopyMode>(CopyMode()));
    const TClipScope clip(*FCanvas, FDrawInfoImage->GetClipRect());
    const TDib& dib = bitmap->GetDib();
    FCanvas->StretchBlt(FDrawInfoImage->GetImageRect(), TBlitSource(dib), {0, 0, dib.Width(), dib.Height()},
                        CopyMode());
}

void TppGraphicsRendererImage::DrawImageThroughBuffer()
{
    // The buffer covers only what can show: a picture zoomed far beyond the
    // page needs no scratch bitmap of its whole size.
    TRect visible = FDrawInfoImage->GetDrawRect();
    const TRect clip = FCanvas->GetClipRect();
    // Intersects the draw rectangle with the canvas clip. A draw rectangle of {100, 100, 5100,
    // 5100} under a clip of {0, 0, 800, 600} gives {100, 100, 800, 600}, so the buffer is 700 by
    // 500 pixels.
    visible = {std::max(visible.Left, clip.Left), std::max(visible.Top, clip.Top),
               std::min(visible.Right, clip.Right), std::min(visible.Bottom, clip.Bottom)};
    if (visible.IsEmpty())
        return;
    // The constructor takes the height before the width.
    TppDeviceCompatibleCanvas buffer(*FCanvas, visible.Height(), visible.Width());
    TRect target = FDrawInfoImage->GetImageRect();
    // Moves the image into the buffer's coordinates, whose zero is the visible part's top left
    // corner. In the example above, an image rectangle equal to the draw rectangle becomes {0, 0,
    // 5000, 5000}: it keeps its full size, and what falls outside the buffer is lost.
    target = {target.Left - visible.Left, target.Top - visible.Top, target.Right - visible.Left,
              target.Bottom - visible.Top};
    TGraphic* graphic = FDrawInfoImage->GetDrawImage()->GetPicture()->GetGraphic();
    if (auto* bitmap = dynamic_cast<TBitmap*>(graphic)) {
        const TDib& dib = bitmap->GetDib();
        buffer.GetCanvas().StretchBlt(target, TBlitSource(dib), {0, 0, dib.Width(), dib.Height()}, SRCCOPY);
    } else {
        buffer.GetCanvas().StretchDraw(target, graphic);
    }
    // The buffer was filled with the plain picture; the copy mode is applied only now, because a
    // transparent image has to combine with the page and not with the empty buffer.
    buffer.RenderToDevice(visible, static_cast<TCopyMode>(CopyMode()));
}

// ---------------------------------------------------------------------------
// Generic

TppGraphicsRendererGeneric::TppGraphicsRendererGeneric() = default;
TppGraphicsRendererGeneric::~TppGraphicsRendererGeneric() = default;

// Names the root command class, so Draw accepts every kind of command. The registry's search stops
// short of that root and reaches this renderer through its fallback.
TClass TppGraphicsRendererGeneric::DrawCommandClass() const
{
    return TppDrawCommand::ClassInfo();
}

void TppGraphicsRendererGeneric::CreateDrawInfo()
{
    FDrawInfoGeneric = std::make_unique<TppDrawInfoGeneric>(FDrawCommand, FGraphicsContext);
}

void TppGraphicsRendererGeneric::FreeDrawInfo()
{
    FDrawInfoGeneric.reset();
}

// Hands the command's picture to a local image renderer on the same context. Its Draw locks the
// canvas a second time while the outer Draw still holds it, so the lock must allow nesting. The
// draw info has to stay alive until the inner Draw returns.
void TppGraphicsRendererGeneric::RenderToCanvas()
{
    TppGraphicsRendererImage image;
    image.Draw(FDrawInfoGeneric->GetDrawImage(), FGraphicsContext);
}

// ---------------------------------------------------------------------------
// Registry

TppGraphicsRendererPlugins::TppGraphicsRendererPlugins()
{
    FValidClassType = TppGraphicsRendererBase::ClassInfo();
}

// Accepts only classes that can be built without arguments, because CreateInstance builds them
// that way.
void TppGraphicsRendererPlugins::Add(TClass aClass)
{
    if (!IsValidClass(aClass) || !aClass->CanConstruct(typeid(void)))
        return;
    // DrawCommandClass is a virtual method of an instance, so a throwaway renderer is built once
    // to ask it and the answer is kept. Remove does not clear the entry, but the lookup goes
    // through FInnerList, so a leftover entry alone is never matched.
    if (!FCommandClasses.contains(aClass)) {
        const std::unique_ptr<TObject> renderer(aClass->ConstructWith(typeid(void), nullptr));
        FCommandClasses[aClass] = static_cast<TppGraphicsRendererBase&>(*renderer).DrawCommandClass();
    }
    inherited::Add(aClass);
}

TppGraphicsRendererClass TppGraphicsRendererPlugins::GetClassForDrawCommand(TppDrawCommand* aDrawCommand) const
{
    return GetClassForDrawCommand(aDrawCommand->ClassType());
}

TppGraphicsRendererClass TppGraphicsRendererPlugins::GetClassForDrawCommand(TClass aDrawCommandClass) const
{
    // The outer loop climbs the ancestry and the inner one follows registration order, so a nearer
    // class beats an earlier registration. A class derived from TppDrawText with no renderer of
    // its own finds nothing in the first round and TppGraphicsRendererText in the second. For one
    // command class the first registered wins, so a replacement needs the earlier renderer
    // unregistered.
    for (TClass cls = aDrawCommandClass; cls && cls != TppDrawCommand::ClassInfo(); cls = cls->ClassParent()) {
        for (const TClass renderer : FInnerList.Items()) {
            const auto found = FCommandClasses.find(renderer);
            if (found != FCommandClasses.end() && found->second == cls)
                return renderer;
        }
    }
    return TppGraphicsRendererGeneric::ClassInfo();
}

TppGraphicsRendererPlugins& TppGraphicsRendererManager::Plugins()
{
    // Created on first use, so registration works even from another file's static initializers.
    static TppGraphicsRendererPlugins plugins;
    return plugins;
}

void TppGraphicsRendererManager::RegisterRenderer(TppGraphicsRendererClass aClass)
{
    Plugins().Add(aClass);
}

void TppGraphicsRendererManager::UnRegisterRenderer(TppGraphicsRendererClass aClass)
{
    Plugins().Remove(aClass);
}

// The class found is either a registered one, which Add checked for this same construction, or the
// generic renderer, which is returned even if it was never registered.
std::unique_ptr<TppGraphicsRendererBase> TppGraphicsRendererManager::CreateInstance(TppDrawCommand* aDrawCommand)
{
    const TClass cls = Plugins().GetClassForDrawCommand(aDrawCommand);
    return std::unique_ptr<TppGraphicsRendererBase>(
        static_cast<TppGraphicsRendererBase*>(cls->ConstructWith(typeid(void), nullptr)));
}

void ppRegisterGraphicsRenderers()
{
    static std::once_flag once;
    // Later calls do nothing, so a standard renderer that was unregistered does not come back
    // through here.
    std::call_once(once, [] {
        for (TClass cls : {TppGraphicsRendererText::ClassInfo(), TppGraphicsRendererLine::ClassInfo(),
                           TppGraphicsRendererShape::ClassInfo(), TppGraphicsRendererImage::ClassInfo(),
                           TppGraphicsRendererGeneric::ClassInfo()})
            TppGraphicsRendererManager::RegisterRenderer(cls);
    });
}

VELMIRA_CLASS_INFO(TppGraphicsRendererBase, table) {}
VELMIRA_CLASS_INFO(TppGraphicsRendererText, table) {}
VELMIRA_CLASS_INFO(TppGraphicsRendererLine, table) {}
VELMIRA_CLASS_INFO(TppGraphicsRendererShape, table) {}
VELMIRA_CLASS_INFO(TppGraphicsRendererImage, table) {}
VELMIRA_CLASS_INFO(TppGraphicsRendererGeneric, table) {}
VELMIRA_CLASS_INFO(TppGraphicsRendererPlugins, table) {}
