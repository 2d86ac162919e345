/*
 * Checks the canvas from its drawing objects down to single pixels. State and call order are
 * tested on a recording canvas, whose log and list of texts show what reaches the implementation.
 * Drawing is tested on an image canvas, mostly by comparing rows of characters in which a dot is
 * white, a hash is black and letters stand for other colours. Other tests draw through a QPainter,
 * which cannot be read back. Tests that cap or measure memory, or change the fonts on offer, run
 * in child processes so that the rest of the program keeps its own state.
 */
#include "tests/platform/graphics/CanvasTestSupport.h"

#include "platform/graphics/Dib.h"
#include "platform/rtl/Exceptions.h"
#include "tests/support/AddressSpaceCap.h"
#include "tests/support/FontOffers.h"
#include "tests/support/ResidentPeak.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <thread>

namespace {

// Letters for the colours other than black and white in the expected rows. A test that paints with
// another colour needs an entry here before its rows can name it.
const std::map<TColor, char> kLegend = {{clRed, 'r'}, {clBlue, 'b'}, {clYellow, 'y'}, {clLime, 'g'}};

using TDraw = std::function<void(TCanvas&)>;

// Builds a picture from colours listed left to right and top to bottom. The height is the count
// divided by the width, so four colours at width 2 make a 2 x 2 picture. The width must not be
// zero, and colours that do not fill a last row are dropped.
std::shared_ptr<TDib> SolidDib(std::vector<TColor> colors, int32_t width)
{
    const auto height = int32_t(colors.size()) / width;
    auto dib = std::make_shared<TDib>(width, height, 32);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            dib->SetPixel(x, y, colors[size_t(y * width + x)]);
    return dib;
}

// The smallest rectangle holding every pixel that differs from the background.
TRect InkBounds(const TTestCanvas& canvas, TColor background = clWhite)
{
    // The bounds start inside out, so the first differing pixel sets all four sides. Right and
    // bottom are exclusive: a single pixel at (3, 2) gives 3, 2, 4, 3. Since any ink makes the
    // right side at least 1, a right side still at 0 means that none was found.
    TRect bounds{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), 0, 0};
    for (int y = 0; y < canvas.Image.height(); ++y)
        for (int x = 0; x < canvas.Image.width(); ++x)
            if (canvas.Pixel(x, y) != background)
                bounds = {std::min(bounds.Left, x), std::min(bounds.Top, y), std::max(bounds.Right, x + 1),
                          std::max(bounds.Bottom, y + 1)};
    return bounds.Right == 0 ? TRect{} : bounds;
}

// Gives a canvas a known face and colour so that text measured on one canvas can be compared with
// text drawn on another. A negative height is the height of the characters without the internal
// leading; -13 at 96 pixels per inch is 10 points.
void UseArial(TCanvas& canvas, int32_t height = -13)
{
    canvas.GetFont()->SetName(QStringLiteral("Arial"));
    canvas.GetFont()->SetHeight(height);
    canvas.GetFont()->SetColor(clBlack);
}

} // namespace

// ---------------------------------------------------------------------------
// Drawing objects

TEST(CanvasObjects, MulDivRoundsHalfAwayFromZero)
{
    struct Case {
        int32_t number, numerator, denominator, result;
    };
    // Halves go away from zero on both sides: 7 / 2 = 3.5 gives 4 and -3.5 gives -4, while -11 *
    // 72 / 96 = -8.25 gives -8. A zero denominator and a result too large for 32 bits both give
    // -1, so -1 alone does not tell an error from a real result.
    const Case cases[] = {{7, 1, 2, 4},    {-7, 1, 2, -4},  {-11, 72, 96, -8}, {10, 600, 72, 83},
                          {1, 1, 0, -1},   {std::numeric_limits<int32_t>::max(), 2, 1, -1}, {5, -3, 2, -8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result);
    }
}

TEST(CanvasObjects, FontSizeAndHeightFollowTheSignRule)
{
    struct Case {
        int32_t ppi, height, size;
    };
    // A height from a metafile's font record may be any whole number: the
    // size of the largest saturates.
    constexpr int32_t least = std::numeric_limits<int32_t>::min(), most = std::numeric_limits<int32_t>::max();
    // The size is -height * 72 / pixels per inch, rounded: -11 at 96 gives 8.25, so 8. A positive
    // height gives a negative size. In the last two cases the exact result is 2 to the 31st, one
    // more than an int32_t holds, and the largest value is taken instead.
    for (const Case& c : {Case{96, -11, 8}, Case{96, -16, 12}, Case{96, 16, -12}, Case{120, -20, 12},
                          Case{600, -100, 12}, Case{72, least, most}, Case{36, least / 2, most}}) {
        SCOPED_TRACE(c.height);
        TFont font;
        font.SetPixelsPerInch(c.ppi);
        font.SetHeight(c.height);
        EXPECT_EQ(font.GetSize(), c.size);
    }
    // The same rule the other way: 10 points at 96 pixels per inch is 13.33, so the height is -13.
    // The last case saturates as above, since negating the smallest int32_t does not fit.
    for (const Case& c : {Case{96, -13, 10}, Case{600, -83, 10}, Case{72, -9, 9}, Case{72, most, least}}) {
        SCOPED_TRACE(c.size);
        TFont font;
        font.SetPixelsPerInch(c.ppi);
        font.SetSize(c.size);
        EXPECT_EQ(font.GetHeight(), c.height);
    }
    TFont font;
    // The resolution divides in the height to size conversion, so zero is refused when it is set.
    EXPECT_THROW(font.SetPixelsPerInch(0), EArgumentException);
}

TEST(CanvasObjects, FontAssignKeepsItsResolutionAndTakesThePointSize)
{
    TFont screen, printer;
    screen.SetName(QStringLiteral("Times New Roman"));
    screen.SetSize(12);
    screen.SetStyle({fsBold, fsUnderline});
    screen.SetOrientation(450);
    printer.SetPixelsPerInch(600);
    int changes = 0;
    // Counts the notifications. Assign copies several properties but must report them as one
    // change, and assigning a font to itself must report none.
    printer.OnChange = [&](TObject*) { ++changes; };
    printer.Assign(&screen);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(printer.GetPixelsPerInch(), 600);
    // The point size is what carries over, not the pixel height: 12 points at the printer's 600
    // pixels per inch is 12 * 600 / 72 = 100 pixels. Copying the screen's -16 would print the text
    // at about a sixth of its size.
    EXPECT_EQ(printer.GetHeight(), -100);
    EXPECT_EQ(printer.GetName(), QStringLiteral("Times New Roman"));
    const TLogFont log = printer.GetLogFont();
    EXPECT_EQ(log.Weight, FW_BOLD);
    EXPECT_TRUE(log.Underline);
    EXPECT_FALSE(log.Italic);
    EXPECT_EQ(log.Escapement, 450);
    EXPECT_EQ(log.PixelsPerInch, 600);
    printer.Assign(&printer);
    EXPECT_EQ(changes, 1);
    TPen pen;
    // A source of another class is refused with a conversion error instead of being partly copied.
    EXPECT_THROW(printer.Assign(&pen), EConvertError);
    for (const char* name : {"Charset", "Color", "Height", "Name", "Orientation", "Pitch", "Size", "Style"})
        EXPECT_NE(TFont::ClassInfo()->FindProperty(QString::fromLatin1(name)), nullptr) << name;
}

TEST(CanvasObjects, PenAndBrushDescriptions)
{
    TPen pen;
    EXPECT_EQ(pen.GetLogPen(), (TLogPen{PS_SOLID, 1, clBlack}));
    // A negative width is ignored and the old width of 1 stays.
    pen.SetWidth(-3);
    EXPECT_EQ(pen.GetWidth(), 1);
    pen.SetStyle(psDash);
    pen.SetColor(clBtnShadow);
    // A system colour is resolved to its RGB value in the description, so what reaches the
    // implementation holds no symbolic colour.
    EXPECT_EQ(pen.GetLogPen(), (TLogPen{PS_DASH, 1, ColorToRGB(clBtnShadow)}));
    pen.SetGeometric(true);
    pen.SetEndCap(pecSquare);
    pen.SetJoin(pjMiter);
    pen.SetWidth(3);
    // End cap and join appear in the style only once the pen is geometric, when they are combined
    // with the line style in one number.
    EXPECT_EQ(pen.GetLogPen().Style, PS_GEOMETRIC | PS_DASH | PS_ENDCAP_SQUARE | PS_JOIN_MITER);
    struct ModeCase {
        TPenMode mode;
        int32_t rop2;
    };
    for (const ModeCase& c : {ModeCase{pmBlack, R2_BLACK}, ModeCase{pmNot, R2_NOT}, ModeCase{pmCopy, R2_COPYPEN},
                              ModeCase{pmNop, R2_NOP}, ModeCase{pmXor, R2_XORPEN}, ModeCase{pmNotXor, R2_NOTXORPEN},
                              ModeCase{pmMaskPenNot, R2_MASKPENNOT}, ModeCase{pmWhite, R2_WHITE}})
        EXPECT_EQ(PenModeToROP2(c.mode), c.rop2) << int(c.mode);

    TBrush brush;
    brush.SetStyle(bsClear);
    EXPECT_EQ(brush.GetLogBrush().Style, BS_NULL);
    // Choosing a colour for a clear brush makes it solid again. Tests that want a clear or hatched
    // brush must therefore set the colour first and the style after it.
    brush.SetColor(clRed);
    EXPECT_EQ(brush.GetStyle(), bsSolid);
    brush.SetStyle(bsBDiagonal);
    EXPECT_EQ(brush.GetLogBrush(), (TLogBrush{BS_HATCHED, clRed, HS_BDIAGONAL, nullptr}));
    // Setting a pattern overrides the hatch style chosen above: the description changes to a
    // pattern brush without a call to SetStyle.
    brush.SetPattern(SolidDib({clRed}, 1));
    EXPECT_EQ(brush.GetLogBrush().Style, BS_DIBPATTERNPT);
}

// ---------------------------------------------------------------------------
// What the canvas tells its implementation

TEST(CanvasState, ObjectsAreAnnouncedBeforeTheFirstPrimitiveThatUsesThem)
{
    TRecordingCanvas canvas;
    canvas.Rectangle(0, 0, 10, 10);
    canvas.Rectangle(1, 1, 5, 5);
    canvas.GetPen()->SetColor(clRed);
    canvas.LineTo(5, 5);
    canvas.FillRect(Rect(0, 0, 2, 2));
    canvas.GetFont()->SetColor(clBlue);
    canvas.TextOut(3, 4, QStringLiteral("a"));
    // The log shows lazy selection. Pen and brush are announced once for the first rectangle and
    // not for the second. After its colour changes, the pen is announced again just before the
    // line. FillRect needs no new brush announcement, and TextOut becomes an ExtTextOut followed
    // by a move of the pen position.
    EXPECT_EQ(canvas.Log, (std::vector<std::string>{"Pen", "Brush", "Rectangle 0 0 10 10", "Rectangle 1 1 5 5",
                                                    "Pen", "LineTo 5 5", "PatBlt 0 0 2 2 240", "TextColor", "Font",
                                                    "ExtTextOut 3 4 0 a", "PenPos"}));
}

TEST(CanvasState, BrushPenAndFontSetTheBackgroundMixAndTextColour)
{
    TRecordingCanvas canvas;
    EXPECT_EQ(canvas.GetBkMode(), OPAQUE);
    EXPECT_EQ(canvas.GetBkColor(), clWhite);
    // A change of the brush also sets the canvas's background colour, resolved to RGB. This is why
    // later tests colour the background of text by colouring the brush.
    canvas.GetBrush()->SetColor(clBtnFace);
    EXPECT_EQ(canvas.GetBkColor(), ColorToRGB(clBtnFace));
    // A hatched brush turns the background mix to TRANSPARENT, so the gaps between its lines show
    // what was there before. Tests that want filled gaps have to set OPAQUE after choosing the
    // style.
    canvas.GetBrush()->SetStyle(bsCross);
    EXPECT_EQ(canvas.GetBkMode(), TRANSPARENT);
    canvas.SetBkMode(OPAQUE); // set after the brush, it stays
    canvas.SetBkColor(clWhite);
    EXPECT_EQ(canvas.GetBkMode(), OPAQUE);
    // The next brush change takes the background colour back from the white set by hand: the last
    // call wins, whichever way it came.
    canvas.GetBrush()->SetStyle(bsSolid);
    EXPECT_EQ(canvas.GetBkColor(), ColorToRGB(clBtnFace));
    canvas.GetPen()->SetMode(pmXor);
    EXPECT_EQ(canvas.GetROP2(), R2_XORPEN);
    canvas.GetFont()->SetColor(clHighlight);
    EXPECT_EQ(canvas.GetTextColor(), ColorToRGB(clHighlight));
}

TEST(CanvasState, SaveAndRestoreDC)
{
    TRecordingCanvas canvas;
    // SaveDC returns the depth of the stack after the push, and that number can be handed to
    // RestoreDC as an absolute level.
    EXPECT_EQ(canvas.SaveDC(), 1);
    canvas.GetPen()->SetColor(clRed);
    canvas.SetTextAlign(TA_RIGHT);
    canvas.IntersectClipRect(Rect(0, 0, 10, 10));
    EXPECT_EQ(canvas.SaveDC(), 2);
    canvas.GetPen()->SetColor(clBlue);
    canvas.SelectClipRgn(nullptr);
    // Two levels are saved here. Level 3 does not exist, 0 names no level, and -3 would go back
    // further than the stack is deep. Each is refused, and the state and stack stay as they were
    // for the valid call that follows.
    EXPECT_FALSE(canvas.RestoreDC(3));
    EXPECT_FALSE(canvas.RestoreDC(0));
    EXPECT_FALSE(canvas.RestoreDC(-3));
    EXPECT_TRUE(canvas.RestoreDC(-1));
    EXPECT_EQ(canvas.GetPen()->GetColor(), clRed);
    TRegion clip;
    // The result 1 says that a clip is set. It was removed after the second save, so it can only
    // have come back from the saved state, as did the red pen.
    EXPECT_EQ(canvas.GetClipRgn(clip), 1);
    EXPECT_EQ(clip, TRegion(Rect(0, 0, 10, 10)));
    // The restore popped its level, so the next save is numbered 2 again.
    EXPECT_EQ(canvas.SaveDC(), 2);
    EXPECT_TRUE(canvas.RestoreDC(1)); // back past both levels
    EXPECT_EQ(canvas.GetPen()->GetColor(), clBlack);
    EXPECT_EQ(canvas.GetTextAlign(), TA_LEFT);
    EXPECT_EQ(canvas.GetClipRgn(clip), 0);
    // Going back to level 1 also discarded level 2, which leaves the stack empty.
    EXPECT_FALSE(canvas.RestoreDC(-1));
    canvas.LineTo(1, 1); // the restored pen is selected again
    EXPECT_EQ(canvas.Log.back(), "LineTo 1 1");
    EXPECT_EQ(canvas.Log[canvas.Log.size() - 2], "Pen");
}

TEST(CanvasState, TextOutMovesThePenPositionAndUpdateCpUsesIt)
{
    TRecordingCanvas canvas;
    UseArial(canvas);
    const int32_t width = canvas.TextWidth(QStringLiteral("abc"));
    canvas.TextOut(10, 20, QStringLiteral("abc"));
    EXPECT_EQ(canvas.GetPenPos(), Point(10 + width, 20));
    // With TA_UPDATECP the coordinates passed to the text call are ignored. The text starts at the
    // pen position, (100, 50), and the pen moves on by the width of the text.
    canvas.SetTextAlign(TA_UPDATECP);
    canvas.MoveTo(100, 50);
    canvas.ExtTextOut(0, 0, 0, nullptr, QStringLiteral("abc"));
    EXPECT_EQ(canvas.Texts.back().X, 100);
    EXPECT_EQ(canvas.Texts.back().Y, 50);
    EXPECT_EQ(canvas.GetPenPos(), Point(100 + width, 50));
    // Right-aligned text ends at the pen, so the pen moves left by the width: from 100 + width
    // back to 100.
    canvas.SetTextAlign(TA_UPDATECP | TA_RIGHT);
    canvas.ExtTextOut(0, 0, 0, nullptr, QStringLiteral("abc"));
    EXPECT_EQ(canvas.GetPenPos(), Point(100, 50));
}

TEST(CanvasState, MappingModesAndWorldTransforms)
{
    TRecordingCanvas canvas;
    canvas.SetWindowOrg({10, 20});
    canvas.SetViewportOrg({5, 5});
    // In MM_TEXT a point moves by viewport origin minus window origin: 10 - 10 + 5 and 20 - 20 + 5
    // both give 5.
    EXPECT_EQ(canvas.LPtoDP(Point(10, 20)), Point(5, 5));
    canvas.SetWindowExt({100, 100}); // ignored in MM_TEXT
    EXPECT_EQ(canvas.GetWindowExt(), (TSize{1, 1}));
    canvas.SetMapMode(MM_ANISOTROPIC);
    canvas.SetWindowExt({100, 100});
    canvas.SetViewportExt({200, 50});
    // Now the extents scale as well: (20 - 10) * 200 / 100 + 5 = 25 across and (40 - 20) * 50 /
    // 100 + 5 = 15 down. DPtoLP must undo exactly this.
    EXPECT_EQ(canvas.LPtoDP(Point(20, 40)), Point(25, 15));
    EXPECT_EQ(canvas.DPtoLP(Point(25, 15)), Point(20, 40));
    canvas.SetMapMode(MM_ISOTROPIC);
    // Isotropic mode needs one scale for both axes. With a window of 100 x 100 and a viewport of
    // 200 x 50, the smaller scale of one half wins and the viewport shrinks to 50 x 50.
    EXPECT_EQ(canvas.GetViewportExt(), (TSize{50, 50}));
    canvas.SetMapMode(MM_TEXT);
    EXPECT_EQ(canvas.GetViewportExt(), (TSize{1, 1}));
    EXPECT_THROW(canvas.SetMapMode(99), EArgumentException);
    canvas.SetMapMode(MM_ANISOTROPIC);
    // The window extent is a divisor in the mapping, so a zero on either axis is refused.
    EXPECT_THROW(canvas.SetWindowExt({0, 5}), EArgumentException);

    TRecordingCanvas world;
    // A world transform needs GM_ADVANCED, and the way back to GM_COMPATIBLE stays closed until
    // the transform is the identity again, as the calls further down check.
    EXPECT_THROW(world.SetWorldTransform({1, 0, 0, 1, 10, 0}), EInvalidGraphicOperation);
    world.SetGraphicsMode(GM_ADVANCED);
    world.SetWorldTransform({1, 0, 0, 1, 10, 0});
    EXPECT_EQ(world.LPtoDP(Point(0, 0)), Point(10, 0));
    // A left multiplication acts before the existing transform: x = 1 is doubled and then moved by
    // 10, giving 12. The other order would give 22.
    world.ModifyWorldTransform({2, 0, 0, 2, 0, 0}, MWT_LEFTMULTIPLY); // scale, then move
    EXPECT_EQ(world.LPtoDP(Point(1, 0)), Point(12, 0));
    // A right multiplication acts after the existing transform. This matrix sends (x, y) to (-y,
    // x), so the point (12, 0) becomes (0, 12).
    world.ModifyWorldTransform({0, 1, -1, 0, 0, 0}, MWT_RIGHTMULTIPLY); // then a quarter turn
    EXPECT_EQ(world.LPtoDP(Point(1, 0)), Point(0, 12));
    EXPECT_EQ(world.DPtoLP(Point(0, 12)), Point(1, 0));
    EXPECT_THROW(world.SetGraphicsMode(GM_COMPATIBLE), EInvalidGraphicOperation);
    world.ModifyWorldTransform({}, MWT_IDENTITY);
    EXPECT_EQ(world.LPtoDP(Point(3, 4)), Point(3, 4));
    // The determinant is 1 * 4 - 2 * 2 = 0. Such a matrix has no inverse, and without one DPtoLP
    // could not work.
    EXPECT_THROW(world.SetWorldTransform({1, 2, 2, 4, 0, 0}), EArgumentException);
    EXPECT_THROW(world.ModifyWorldTransform({}, 9), EArgumentException);
}

TEST(CanvasState, ClipRegionsAreKeptInDeviceCoordinates)
{
    TRecordingCanvas canvas;
    TRegion clip;
    EXPECT_EQ(canvas.GetClipRgn(clip), 0);
    EXPECT_EQ(canvas.GetClipRect(), Rect(0, 0, 800, 600));
    EXPECT_EQ(canvas.IntersectClipRect(Rect(10, 10, 50, 50)), SIMPLEREGION);
    EXPECT_EQ(canvas.ExcludeClipRect(Rect(20, 20, 30, 30)), COMPLEXREGION);
    EXPECT_FALSE(canvas.PtVisible(25, 25));
    EXPECT_TRUE(canvas.PtVisible(15, 25));
    // This rectangle is exactly the hole cut above, so nothing of it shows. The next one shares
    // only the pixel (10, 10) with the clip, and that is enough to count as visible.
    EXPECT_FALSE(canvas.RectVisible(Rect(20, 20, 30, 30)));
    EXPECT_TRUE(canvas.RectVisible(Rect(0, 0, 11, 11)));
    EXPECT_EQ(canvas.GetClipRect(), Rect(10, 10, 50, 50));
    // Moving the window origin leaves the clip where it is on the device. Only its logical
    // description changes, from 10..50 to 110..150.
    canvas.SetWindowOrg({100, 100});
    EXPECT_EQ(canvas.GetClipRect(), Rect(110, 110, 150, 150));
    canvas.SelectClipRgn(nullptr);
    // A new clip is given in logical coordinates and converted at once: with the origin at 100,
    // the corner (100, 100) is kept as (0, 0).
    EXPECT_EQ(canvas.IntersectClipRect(Rect(100, 100, 110, 120)), SIMPLEREGION);
    EXPECT_EQ(canvas.GetClipRgn(clip), 1);
    EXPECT_EQ(clip, TRegion(Rect(0, 0, 10, 20)));
    EXPECT_EQ(canvas.OffsetClipRgn(5, 5), SIMPLEREGION);
    canvas.GetClipRgn(clip);
    EXPECT_EQ(clip.Bounds(), Rect(5, 5, 15, 25));
    // Combining a region with itself by XOR leaves an empty clip. That hides everything and is not
    // the same as having no clip.
    EXPECT_EQ(canvas.ExtSelectClipRgn(&clip, RGN_XOR), NULLREGION);
    EXPECT_THROW(canvas.ExtSelectClipRgn(nullptr, RGN_AND), EArgumentException);
}

TEST(CanvasState, DeviceCapabilities)
{
    TRecordingCanvas canvas;
    struct Case {
        int32_t index, value;
    };
    // The sizes in millimetres follow from pixels and resolution: 800 * 25.4 / 96 = 211.7 rounds
    // to 212, and 600 gives 158.75, so 159. An unknown index gives 0 and no error.
    for (const Case& c : {Case{TECHNOLOGY, DT_RASDISPLAY}, Case{HORZRES, 800}, Case{VERTRES, 600},
                          Case{LOGPIXELSX, 96}, Case{HORZSIZE, 212}, Case{VERTSIZE, 159}, Case{BITSPIXEL, 32},
                          Case{PLANES, 1}, Case{NUMCOLORS, -1}, Case{PHYSICALWIDTH, 0}, Case{1000, 0}})
        EXPECT_EQ(canvas.GetDeviceCaps(c.index), c.value) << c.index;
}

TEST(CanvasState, BadArgumentsRaiseClearErrors)
{
    TRecordingCanvas canvas;
    EXPECT_THROW(canvas.SetBkMode(3), EArgumentException);
    EXPECT_THROW(canvas.SetROP2(0), EArgumentException);
    EXPECT_THROW(canvas.SetROP2(17), EArgumentException);
    EXPECT_THROW(canvas.SetPolyFillMode(0), EArgumentException);
    EXPECT_THROW(canvas.SetStretchBltMode(5), EArgumentException);
    // A curve needs a start and three more points for each segment, so 3 points are one short.
    EXPECT_THROW(canvas.PolyBezier({{0, 0}, {1, 1}, {2, 2}}), EArgumentException);
    const std::vector<int32_t> dx{1};
    // One advance for two characters is refused, since the second would be read past the end of
    // the list.
    EXPECT_THROW(canvas.ExtTextOut(0, 0, 0, nullptr, QStringLiteral("ab"), &dx), EArgumentException);
    // The mesh names vertex 1 but only vertex 0 exists. The next call has valid indices and is
    // refused for its mode alone.
    EXPECT_THROW(canvas.GradientFill({TTriVertex{}}, {{0, 1}}, GRADIENT_FILL_RECT_H), EArgumentException);
    EXPECT_THROW(canvas.GradientFill({TTriVertex{}}, {{0, 0}}, 2), EArgumentException);
    const TDib dib(1, 1, 32);
    // The destination runs from right to left. Unlike StretchBlt, which mirrors such a rectangle,
    // AlphaBlend refuses it.
    EXPECT_THROW(canvas.AlphaBlend(Rect(5, 0, 0, 5), dib, Rect(0, 0, 1, 1), {}), EArgumentException);
    EXPECT_THROW(canvas.ExtFloodFill(0, 0, clRed, 2), EArgumentException);
    EXPECT_THROW(canvas.CopyToDib(Rect(0, 0, 1, 1)), EInvalidGraphicOperation);
    // Arguments are checked before anything is announced or drawn: none of the failed calls may
    // leave an entry in the log.
    EXPECT_TRUE(canvas.Log.empty());
}

TEST(CanvasState, LockingIsPerCanvasAndReentrant)
{
    TRecordingCanvas canvas;
    canvas.Lock();
    EXPECT_TRUE(canvas.TryLock());
    EXPECT_EQ(canvas.GetLockCount(), 2);
    // Starts as true so that the false checked below can only come from the other thread's failed
    // attempt.
    bool other = true;
    std::thread([&] { other = canvas.TryLock(); }).join();
    EXPECT_FALSE(other);
    // The owner took the lock twice and must release it twice before another thread can have it.
    // That thread then unlocks it itself, because the lock belongs to the thread that took it.
    canvas.Unlock();
    canvas.Unlock();
    std::thread([&] {
        other = canvas.TryLock();
        if (other)
            canvas.Unlock();
    }).join();
    EXPECT_TRUE(other);
}

// ---------------------------------------------------------------------------
// Pixels

TEST(CanvasPixels, LinesLeaveOutTheirEndPixel)
{
    struct Case {
        TPoint from, to;
        std::vector<std::string> rows;
    };
    // The pixel at the end point is left out whichever way the line runs, so joined lines do not
    // draw their shared pixel twice. The slope from (0, 0) to (6, 2) rises by a third per column
    // and rounds: column 1 stays in row 0 and column 2 is in row 1. A line of no length draws
    // nothing.
    const Case cases[] = {
        {{1, 1}, {6, 1}, {"........", ".#####..", "........"}},
        {{6, 1}, {1, 1}, {"........", "..#####.", "........"}},
        {{2, 0}, {2, 3}, {"..#.....", "..#.....", "..#....."}},
        {{0, 0}, {3, 3}, {"#.......", ".#......", "..#....."}},
        {{0, 0}, {6, 2}, {"##......", "..###...", ".....#.."}},
        {{4, 1}, {4, 1}, {"........", "........", "........"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows[0] + c.rows[1] + c.rows[2]);
        TTestCanvas canvas(8, 3);
        canvas->MoveTo(c.from.X, c.from.Y);
        canvas->LineTo(c.to.X, c.to.Y);
        EXPECT_EQ(canvas.Rows(), c.rows);
        // The pen still moves to the end point, even though its pixel was not drawn.
        EXPECT_EQ(canvas->GetPenPos(), c.to);
    }
    // A polyline leaves out only its last point.
    TTestCanvas canvas(6, 4);
    canvas->Polyline({{0, 0}, {4, 0}, {4, 3}});
    EXPECT_EQ(canvas.Rows(), (std::vector<std::string>{"#####.", "....#.", "....#.", "......"}));
}

TEST(CanvasPixels, ShapesCoverTheirRectangleWithThePenInside)
{
    struct Case {
        const char* name;
        TDraw draw;
        std::vector<std::string> rows;
    };
    // Letters r in the rows below are brush and hashes are pen, so a shape shows which of the two
    // painted each pixel.
    const auto red = [](TCanvas& c) { c.GetBrush()->SetColor(clRed); };
    // Right and bottom are exclusive, so Rectangle(1, 1, 6, 5) covers columns 1 to 5 and rows 1 to
    // 4. Without a pen the fill loses one more column and row. Pie, chord and arc run
    // counter-clockwise from the first radial to the second: from the right to the top is the
    // upper right quarter, and from the left to the right is the lower half.
    const Case cases[] = {
        {"rectangle", [&](TCanvas& c) { red(c); c.Rectangle(1, 1, 6, 5); },
         {"........", ".#####..", ".#rrr#..", ".#rrr#..", ".#####..", "........"}},
        {"reversed corners", [&](TCanvas& c) { red(c); c.Rectangle(6, 5, 1, 1); },
         {"........", ".#####..", ".#rrr#..", ".#rrr#..", ".#####..", "........"}},
        {"null pen fills a pixel less", [&](TCanvas& c) { red(c); c.GetPen()->SetStyle(psClear); c.Rectangle(1, 1, 6, 5); },
         {"........", ".rrrr...", ".rrrr...", ".rrrr...", "........", "........"}},
        {"clear brush", [&](TCanvas& c) { c.GetBrush()->SetStyle(bsClear); c.Rectangle(0, 0, 4, 3); },
         {"####....", "#..#....", "####....", "........", "........", "........"}},
        {"wide pen inside the frame", [&](TCanvas& c) {
             red(c);
             c.GetPen()->SetWidth(2);
             // With this style the two pixel wide frame lies wholly within the rectangle, columns
             // 0 to 6 and rows 0 to 5.
             c.GetPen()->SetStyle(psInsideFrame);
             c.Rectangle(0, 0, 7, 6);
         },
         {"#######.", "#######.", "##rrr##.", "##rrr##.", "#######.", "#######."}},
        {"ellipse", [&](TCanvas& c) { red(c); c.Ellipse(0, 0, 8, 6); },
         {"..####..", ".#rrrr#.", "#rrrrrr#", "#rrrrrr#", ".#rrrr#.", "..####.."}},
        {"pie quadrant", [&](TCanvas& c) { red(c); c.Pie(0, 0, 8, 8, 8, 4, 4, 0); },
         {"....##..", "....#r#.", "....#rr#", "....####", "........", "........"}},
        {"chord", [&](TCanvas& c) { red(c); c.Chord(0, 0, 8, 6, 8, 3, 0, 3); },
         {"..####..", ".#rrrr#.", "########", "........", "........", "........"}},
        {"arc", [&](TCanvas& c) { c.Arc(0, 0, 8, 6, 0, 3, 8, 3); },
         {"........", "........", "........", "#.......", "##....##", "..####.."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestCanvas canvas(8, 6);
        c.draw(*canvas);
        EXPECT_EQ(canvas.Rows(kLegend), c.rows);
    }
}

TEST(CanvasPixels, PolygonsFillByTheirFillMode)
{
    // A five-pointed star drawn in one stroke goes round its middle twice. ALTERNATE therefore
    // leaves (10, 11) empty and WINDING fills it, while the upper tip at (10, 4) is gone round
    // once and is filled by both.
    const std::vector<TPoint> star{{10, 1}, {16, 19}, {1, 7}, {19, 7}, {4, 19}};
    for (const int32_t mode : {ALTERNATE, WINDING}) {
        SCOPED_TRACE(mode);
        TTestCanvas canvas(20, 20);
        canvas->GetPen()->SetStyle(psClear);
        canvas->GetBrush()->SetColor(clRed);
        canvas->SetPolyFillMode(mode);
        canvas->Polygon(star);
        EXPECT_EQ(canvas.Pixel(10, 11), mode == WINDING ? clRed : clWhite);
        EXPECT_EQ(canvas.Pixel(10, 4), clRed);
    }
}

TEST(CanvasPixels, CosmeticPenStyles)
{
    struct Case {
        TPenStyle style;
        std::string pixels;
    };
    // The patterns in pixels are 18 on and 6 off for dashes, and 3 and 3 for dots. The mixed
    // styles repeat every 24, with a dash of 9. At 50 pixels each line ends within a repeat, so a
    // wrong period shows up at the right edge.
    const Case cases[] = {
        {psDash, "##################......##################......##"},
        {psDot, "###...###...###...###...###...###...###...###...##"},
        {psDashDot, "#########......###......#########......###......##"},
        {psDashDotDot, "#########...###...###...#########...###...###...##"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.style));
        TTestCanvas canvas(50, 1);
        canvas->GetPen()->SetStyle(c.style);
        canvas->MoveTo(0, 0);
        canvas->LineTo(50, 0);
        EXPECT_EQ(canvas.Rows()[0], c.pixels);
    }
    // Gaps take the background colour in OPAQUE mode; a wide pen draws solid.
    TTestCanvas canvas(30, 3);
    canvas->GetPen()->SetStyle(psDot);
    canvas->SetBkColor(clRed);
    canvas->MoveTo(0, 0);
    canvas->LineTo(12, 0);
    // Only the mix mode changes between the two lines. The gaps of the second are left as they
    // were, white, although the background colour is still red.
    canvas->SetBkMode(TRANSPARENT);
    canvas->MoveTo(0, 1);
    canvas->LineTo(12, 1);
    EXPECT_EQ(canvas.Rows(kLegend)[0], "###rrr###rrr..................");
    EXPECT_EQ(canvas.Rows(kLegend)[1], "###...###.....................");
    // A line going on from where the last one ended goes on with its style.
    canvas->SetBkMode(OPAQUE);
    canvas->GetPen()->SetStyle(psDash);
    canvas->MoveTo(0, 2);
    canvas->LineTo(10, 2);
    // The first line used 10 of the dash's 18 pixels and this one draws the other 8. The gap
    // therefore begins at column 18, and not at 28 as it would if the style started afresh.
    canvas->LineTo(30, 2);
    EXPECT_EQ(canvas.Rows(kLegend)[2], "##################rrrrrr######");
}

TEST(CanvasPixels, WidePensCapsAndJoins)
{
    struct Case {
        const char* name;
        TDraw pen;
        std::vector<std::string> rows;
    };
    // The line covers columns 3 to 7 and is 5 wide, so it takes rows 1 to 5. Flat ends stop there.
    // Square ends add half the width on each side, making columns 1 to 10, and round ends reach as
    // far but lose their corners.
    const Case cases[] = {
        {"plain wide pen: round ends",
         [](TCanvas& c) { c.GetPen()->SetWidth(5); },
         {"............", "..########..", ".##########.", ".##########.", ".##########.", "..########..",
          "............"}},
        {"geometric flat ends",
         [](TCanvas& c) { c.GetPen()->SetWidth(5); c.GetPen()->SetGeometric(true); c.GetPen()->SetEndCap(pecFlat); },
         {"............", "...#####....", "...#####....", "...#####....", "...#####....", "...#####....",
          "............"}},
        {"geometric square ends",
         [](TCanvas& c) { c.GetPen()->SetWidth(5); c.GetPen()->SetGeometric(true); c.GetPen()->SetEndCap(pecSquare); },
         {"............", ".##########.", ".##########.", ".##########.", ".##########.", ".##########.",
          "............"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestCanvas canvas(12, 7);
        c.pen(*canvas);
        canvas->MoveTo(3, 3);
        canvas->LineTo(8, 3);
        EXPECT_EQ(canvas.Rows(), c.rows);
    }
    // Mitred corners reach the corner of a rectangle, round ones do not.
    for (const TPenJoin join : {pjMiter, pjRound}) {
        TTestCanvas canvas(12, 12);
        canvas->GetBrush()->SetStyle(bsClear);
        canvas->GetPen()->SetWidth(5);
        canvas->GetPen()->SetGeometric(true);
        canvas->GetPen()->SetJoin(join);
        canvas->Rectangle(3, 3, 10, 10);
        // The pen is 5 wide about the rectangle's edge at 3, so its outer side reaches 3 - 2 = 1.
        // The pixel (1, 1) is the very corner, which a mitre covers and a round join cuts off.
        EXPECT_EQ(canvas.Pixel(1, 1), join == pjMiter ? clBlack : clWhite) << int(join);
    }
}

TEST(CanvasPixels, HatchBrushes)
{
    struct Case {
        TBrushStyle style;
        std::vector<std::string> rows;
    };
    // Each hatch repeats in an 8 x 8 cell, and with the brush origin at (0, 0) the straight lines
    // fall on the last row or column of the cell. The gaps stay white because choosing a hatched
    // style made the background transparent.
    const Case cases[] = {
        {bsHorizontal, {"........", "........", "........", "........", "........", "........", "........", "bbbbbbbb"}},
        {bsVertical, {".......b", ".......b", ".......b", ".......b", ".......b", ".......b", ".......b", ".......b"}},
        {bsFDiagonal, {"b.......", ".b......", "..b.....", "...b....", "....b...", ".....b..", "......b.", ".......b"}},
        {bsBDiagonal, {".......b", "......b.", ".....b..", "....b...", "...b....", "..b.....", ".b......", "b......."}},
        {bsCross, {".......b", ".......b", ".......b", ".......b", ".......b", ".......b", ".......b", "bbbbbbbb"}},
        {bsDiagCross, {"b......b", ".b....b.", "..b..b..", "...bb...", "...bb...", "..b..b..", ".b....b.", "b......b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.style));
        TTestCanvas canvas(8, 8);
        canvas->GetBrush()->SetColor(clBlue);
        canvas->GetBrush()->SetStyle(c.style);
        canvas->FillRect(Rect(0, 0, 8, 8));
        EXPECT_EQ(canvas.Rows(kLegend), c.rows);
    }
    // The background shows in OPAQUE mode; the brush origin moves the pattern.
    TTestCanvas canvas(8, 2);
    canvas->GetBrush()->SetColor(clBlue);
    canvas->GetBrush()->SetStyle(bsVertical);
    canvas->SetBkMode(OPAQUE);
    canvas->SetBkColor(clYellow);
    canvas->FillRect(Rect(0, 0, 8, 1));
    // The line in column 7 of the cell moves by the origin to column 10, which within the repeat
    // of 8 is column 2.
    canvas->SetBrushOrg({3, 0});
    canvas->SetBkMode(TRANSPARENT);
    canvas->FillRect(Rect(0, 1, 8, 2));
    EXPECT_EQ(canvas.Rows(kLegend), (std::vector<std::string>{"yyyyyyyb", "..b....."}));
}

TEST(CanvasPixels, PatternBrushesTileFromTheBrushOrigin)
{
    TTestCanvas canvas(5, 3);
    canvas->GetBrush()->SetPattern(SolidDib({clRed, clBlue, clYellow, clLime}, 2));
    // With the origin at 1, column 0 takes the pattern's column -1, which wraps round to its last.
    // The rows therefore begin with blue and lime, and the third row repeats the first.
    canvas->SetBrushOrg({1, 0});
    canvas->FillRect(Rect(0, 0, 5, 3));
    EXPECT_EQ(canvas.Rows(kLegend), (std::vector<std::string>{"brbrb", "gygyg", "brbrb"}));
}

TEST(CanvasPixels, MixModesCombinePenAndDestination)
{
    // Pen F0 55 0F over destination CC AA 33 (red, green, blue).
    struct Case {
        int32_t rop2;
        TColor result;
    };
    // Each mode works bit by bit on each channel. For R2_XORPEN, F0 with CC gives 3C, 55 with AA
    // gives FF and 0F with 33 gives 3C. The three channels are chosen so that the results of the
    // sixteen modes all differ.
    const Case cases[] = {
        {R2_BLACK, RGB(0x00, 0x00, 0x00)},       {R2_NOTMERGEPEN, RGB(0x03, 0x00, 0xC0)},
        {R2_MASKNOTPEN, RGB(0x0C, 0xAA, 0x30)},  {R2_NOTCOPYPEN, RGB(0x0F, 0xAA, 0xF0)},
        {R2_MASKPENNOT, RGB(0x30, 0x55, 0x0C)},  {R2_NOT, RGB(0x33, 0x55, 0xCC)},
        {R2_XORPEN, RGB(0x3C, 0xFF, 0x3C)},      {R2_NOTMASKPEN, RGB(0x3F, 0xFF, 0xFC)},
        {R2_MASKPEN, RGB(0xC0, 0x00, 0x03)},     {R2_NOTXORPEN, RGB(0xC3, 0x00, 0xC3)},
        {R2_NOP, RGB(0xCC, 0xAA, 0x33)},         {R2_MERGENOTPEN, RGB(0xCF, 0xAA, 0xF3)},
        {R2_COPYPEN, RGB(0xF0, 0x55, 0x0F)},     {R2_MERGEPENNOT, RGB(0xF3, 0x55, 0xCF)},
        {R2_MERGEPEN, RGB(0xFC, 0xFF, 0x3F)},    {R2_WHITE, RGB(0xFF, 0xFF, 0xFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rop2);
        TTestCanvas canvas(2, 2, QImage::Format_RGB32, RGB(0xCC, 0xAA, 0x33));
        canvas->GetPen()->SetColor(RGB(0xF0, 0x55, 0x0F));
        canvas->GetBrush()->SetColor(RGB(0xF0, 0x55, 0x0F));
        canvas->SetROP2(c.rop2);
        canvas->MoveTo(0, 0);
        // Only (0, 0) is drawn, since a line leaves out its end. The pixel (1, 0) is never painted
        // and is checked below to have kept the destination colour.
        canvas->LineTo(1, 0);
        canvas->GetPen()->SetStyle(psClear);
        // Set again after the change of pen, so that the fill uses this mode whatever the new pen
        // style did to the canvas's mix mode.
        canvas->SetROP2(c.rop2);
        canvas->Rectangle(0, 1, 2, 3); // fills the bottom-left pixel with the brush
        EXPECT_EQ(canvas.Pixel(0, 0), c.result);
        EXPECT_EQ(canvas.Pixel(0, 1), c.result);
        EXPECT_EQ(canvas.Pixel(1, 0), RGB(0xCC, 0xAA, 0x33));
    }
    // An XOR pen drawn twice leaves nothing behind.
    TTestCanvas canvas(8, 8, QImage::Format_RGB32, clYellow);
    canvas->GetPen()->SetMode(pmXor);
    canvas->GetPen()->SetColor(clRed);
    // Without a clear brush the ellipse would also be filled, and the test would no longer be
    // about the outline alone.
    canvas->GetBrush()->SetStyle(bsClear);
    for (int i = 0; i < 2; ++i)
        canvas->Ellipse(0, 0, 8, 8);
    EXPECT_EQ(InkBounds(canvas, clYellow), TRect{});
}

TEST(CanvasPixels, BlockTransferRasterOperations)
{
    // Source F0 55 0F, destination CC AA 33, pattern (brush) 3C C3 5A.
    struct Case {
        uint32_t rop;
        TColor result;
    };
    // The operations combine source, destination and pattern bit by bit. ROP_DSPDxax takes the
    // pattern where the source bit is set and the destination elsewhere: in red, CC ^ (F0 & (3C ^
    // CC)) = 3C, and in green, AA ^ (55 & (C3 ^ AA)) = EB.
    const Case cases[] = {
        {SRCCOPY, RGB(0xF0, 0x55, 0x0F)},    {SRCAND, RGB(0xC0, 0x00, 0x03)},
        {SRCINVERT, RGB(0x3C, 0xFF, 0x3C)},  {SRCPAINT, RGB(0xFC, 0xFF, 0x3F)},
        {DSTINVERT, RGB(0x33, 0x55, 0xCC)},  {PATCOPY, RGB(0x3C, 0xC3, 0x5A)},
        {PATINVERT, RGB(0xF0, 0x69, 0x69)},  {ROP_DSPDxax, RGB(0x3C, 0xEB, 0x3A)},
        {NOTSRCCOPY, RGB(0x0F, 0xAA, 0xF0)}, {BLACKNESS, clBlack},
        {WHITENESS, clWhite},
    };
    const auto source = SolidDib({RGB(0xF0, 0x55, 0x0F)}, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rop);
        TTestCanvas canvas(2, 1, QImage::Format_RGB32, RGB(0xCC, 0xAA, 0x33));
        canvas->GetBrush()->SetColor(RGB(0x3C, 0xC3, 0x5A));
        canvas->BitBlt(0, 0, 1, 1, *source, 0, 0, c.rop);
        EXPECT_EQ(canvas.Pixel(0, 0), c.result);
        // The transfer is one pixel wide, so its neighbour must keep the destination colour.
        EXPECT_EQ(canvas.Pixel(1, 0), RGB(0xCC, 0xAA, 0x33));
    }
}

TEST(CanvasPixels, StretchingAndMirroring)
{
    const auto source = SolidDib({clRed, clBlue, clYellow, clBlack}, 2);
    struct Case {
        TRect dest, src;
        std::vector<std::string> rows;
    };
    // A rectangle with its sides swapped mirrors the picture, whether it is the destination or the
    // source, and swapping both cancels out. In the last case, three columns from two, the centres
    // fall at 0.33, 1.0 and 1.67 of the source, which gives red, blue, blue.
    const Case cases[] = {
        {Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), {"rrbb", "rrbb", "yy##", "yy##"}},
        {Rect(4, 0, 0, 4), Rect(0, 0, 2, 2), {"bbrr", "bbrr", "##yy", "##yy"}},
        {Rect(0, 0, 4, 4), Rect(0, 2, 2, 0), {"yy##", "yy##", "rrbb", "rrbb"}},
        {Rect(4, 4, 0, 0), Rect(2, 2, 0, 0), {"rrbb", "rrbb", "yy##", "yy##"}},
        {Rect(0, 0, 3, 1), Rect(0, 0, 2, 1), {"rbb.", "....", "....", "...."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows[0] + c.rows[2]);
        TTestCanvas canvas(4, 4);
        canvas->StretchBlt(c.dest, *source, c.src, SRCCOPY);
        EXPECT_EQ(canvas.Rows(kLegend), c.rows);
    }
    // Shrinking takes the pixel under each destination pixel's centre.
    const auto strip = SolidDib({clRed, clBlue, clYellow}, 3);
    TTestCanvas canvas(2, 1);
    // The centres of the two destination pixels fall at 0.75 and 2.25 of the source, in columns 0
    // and 2. The blue column between them is skipped, not averaged in.
    canvas->StretchBlt(Rect(0, 0, 2, 1), *strip, Rect(0, 0, 3, 1), SRCCOPY);
    EXPECT_EQ(canvas.Rows(kLegend)[0], "ry");
}

namespace {

// A 23 x 17 picture of many colours at the bit count, the 16- and 32-bit
// ones with masks of their own, so that every one converts to draw.
TDib ManyColours(int bitCount)
{
    TDib dib(23, 17, bitCount);
    if (bitCount == 16)
        dib.SetMasks(DibMasks565);
    if (bitCount == 32)
        dib.SetMasks({0x000000FF, 0x0000FF00, 0x00FF0000, 0});
    if (dib.Indexed()) {
        // One entry for each value of an index, 2, 16 or 256. The products wrap round at 256,
        // which spreads the colours so that neighbouring indices look clearly different.
        std::vector<TRGBQuad> palette(size_t(1) << bitCount);
        for (size_t i = 0; i < palette.size(); ++i)
            palette[i] = {uint8_t(i * 37), uint8_t(255 - i * 11), uint8_t(i * 101), 0};
        dib.SetPalette(palette);
    }
    // Indexed pictures take indices modulo the palette's size, so each stays in range even with 1
    // bit. The others vary red across and green down, so a shifted or mirrored transfer cannot
    // match by chance.
    for (int32_t y = 0; y < dib.Height(); ++y)
        for (int32_t x = 0; x < dib.Width(); ++x)
            if (dib.Indexed())
                dib.SetRawPixel(x, y, uint32_t(x * 7 + y * 3) % (1u << bitCount));
            else
                dib.SetPixelArgb(x, y, 0xFF000000u | uint32_t(x * 11) << 16 | uint32_t(y * 15) << 8 | uint32_t(x ^ y) * 9);
    return dib;
}

} // namespace

// A picture that is not of 32-bit words converts to draw only the pixels the
// destination takes: every transfer draws what drawing its whole conversion
// to 32 bits draws.
TEST(CanvasPixels, PicturesConvertedToDrawDrawAsTheirWholeConversionDoes)
{
    using TDraw = std::function<void(TCanvas&, const TDib&)>;
    const auto stretch = [](TRect dest, TRect src, uint32_t rop = SRCCOPY, int32_t mode = BLACKONWHITE) -> TDraw {
        // Captures by value because the drawing function is kept in the table and runs long after
        // the parameters are gone. The stretch mode is set on each run, so one case does not
        // depend on another.
        return [=](TCanvas& canvas, const TDib& dib) {
            canvas.SetStretchBltMode(mode);
            canvas.StretchBlt(dest, dib, src, rop);
        };
    };
    const TRect whole = Rect(0, 0, 23, 17);
    // The cases differ in which source pixels they need: a part, a scaled or mirrored whole, or an
    // area that lies partly or wholly outside the picture. The inverted, patterned and blended
    // ones also mix in the destination or the brush.
    const struct {
        const char* Name;
        TDraw Draw;
    } transfers[] = {
        {"copy", stretch(Rect(5, 4, 28, 21), whole)},
        {"part", stretch(Rect(1, 2, 10, 9), Rect(7, 5, 16, 12))},
        {"scaled down", stretch(Rect(3, 3, 12, 10), whole)},
        {"scaled down, mirrored both ways", stretch(Rect(12, 10, 3, 3), whole)},
        {"scaled down across, up along", stretch(Rect(0, 0, 7, 45), whole)},
        {"scaled up", stretch(Rect(0, 0, 50, 40), whole)},
        {"source beyond the picture", stretch(Rect(2, 2, 37, 24), Rect(-3, -2, 32, 20))},
        {"source wholly beyond the picture", stretch(Rect(2, 2, 10, 10), Rect(30, 0, 40, 9))},
        {"smoothed", stretch(Rect(0, 0, 9, 7), whole, SRCCOPY, HALFTONE)},
        {"smoothed, beyond the picture", stretch(Rect(0, 0, 9, 7), Rect(-2, 0, 23, 17), SRCCOPY, HALFTONE)},
        {"inverted", stretch(Rect(4, 1, 15, 9), whole, SRCINVERT)},
        {"patterned", stretch(Rect(4, 1, 15, 9), whole, MERGECOPY)},
        {"transparent",
         [](TCanvas& canvas, const TDib& dib) {
             // The colour to leave out is taken from the picture itself, so at each bit count at
             // least one pixel matches it.
             canvas.TransparentBlt(Rect(0, 0, 11, 8), dib, Rect(0, 0, 23, 17), dib.Pixel(4, 0));
         }},
        {"blended",
         [](TCanvas& canvas, const TDib& dib) {
             canvas.AlphaBlend(Rect(1, 1, 13, 16), dib, Rect(2, 0, 23, 17), TBlendFunction{AC_SRC_OVER, 0, 128, 0});
         }},
        {"clipped",
         [](TCanvas& canvas, const TDib& dib) {
             canvas.IntersectClipRect(Rect(4, 3, 9, 30));
             canvas.StretchBlt(Rect(0, 0, 17, 12), dib, Rect(0, 0, 23, 17), SRCCOPY);
         }},
    };
    for (int bitCount : {1, 4, 8, 16, 24, 32}) {
        const TDib picture = ManyColours(bitCount);
        // The reference picture converts every pixel beforehand and ignores alpha. Drawing it
        // needs no further conversion, so a difference must come from converting a part.
        const TDib conversion =
            TDib::FromQImage(ConvertedImage(picture.ToQImage(TDibAlpha::Ignored), QImage::Format_RGB32));
        for (const auto& transfer : transfers) {
            SCOPED_TRACE(testing::Message() << bitCount << " bits, " << transfer.Name);
            TTestCanvas drawn(60, 50, QImage::Format_RGB32, RGB(0x30, 0x90, 0xC0));
            TTestCanvas expected(60, 50, QImage::Format_RGB32, RGB(0x30, 0x90, 0xC0));
            // The patterned transfer reads the brush, so both canvases need the same one. The
            // coloured background matters in the same way to the transfers that read the
            // destination.
            for (TTestCanvas* canvas : {&drawn, &expected})
                (*canvas)->GetBrush()->SetColor(RGB(0x5A, 0x3C, 0xC3));
            transfer.Draw(*drawn, picture);
            transfer.Draw(*expected, conversion);
            ASSERT_EQ(drawn.Image, expected.Image);
        }
    }
}

// A 16384 x 16384 picture of 8 bits (256 MiB) drawn at 800 x 600 converts
// what the destination shows, not the 1 GiB of the whole picture at 32 bits.
TEST(CanvasPixels, ALargePictureDrawnSmallConvertsOnlyWhatItShows)
{
    // In this style the child process runs the test program again from the start instead of going
    // on from a fork, so the memory it measures is not mixed with what earlier tests left behind.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TNoQuarantine noQuarantine;
    const auto drawn = [] {
        TDib picture(16384, 16384, 8);
        // The top 64 rows light grey, the rest black.
        for (int32_t y = 0; y < 64; ++y)
            std::memset(picture.ScanLine(y), 200, size_t(picture.Width()));
        TTestCanvas canvas(800, 600);
        // Only the stretch is measured. The picture and the canvas are made beforehand, so their
        // own memory does not count towards the growth.
        const int64_t touched = PeakResidentGrowth(
            [&] { canvas->StretchBlt(Rect(0, 0, 800, 600), picture, Rect(0, 0, 16384, 16384), SRCCOPY); });
        std::fprintf(stderr, "%lld bytes touched\n", static_cast<long long>(touched));
        // Row 1 of the canvas takes source row 1.5 * 16384 / 600 = 40, within the 64 grey rows,
        // and row 5 takes row 150, which is black. A failed measurement, reported as negative,
        // fails the test, and so does growth of 64 MiB or more.
        const bool drawnRight = canvas.Pixel(799, 1) == RGB(200, 200, 200) && canvas.Pixel(5, 5) == clBlack;
        return drawnRight && touched >= 0 && touched < (int64_t(64) << 20) ? 0 : 1;
    };
    // The child ends at once through _Exit, without running destructors or exit handlers, and
    // hands its verdict back as the exit code.
    EXPECT_EXIT(std::_Exit(drawn()), testing::ExitedWithCode(0), "");
}

TEST(CanvasPixels, CopiesBetweenCanvasesAndWithinOne)
{
    TTestCanvas canvas(6, 1);
    for (int x = 0; x < 4; ++x)
        canvas->SetPixel(x, 0, std::vector<TColor>{clRed, clLime, clBlue, clYellow}[size_t(x)]);
    // Source and destination overlap by three columns. The source must be read as it was before
    // the copy: writing column by column would smear the first red over the rest.
    canvas->CopyRect(Rect(1, 0, 5, 1), *canvas, Rect(0, 0, 4, 1));
    EXPECT_EQ(canvas.Rows(kLegend)[0], "rrgby.");
    TTestCanvas other(3, 1);
    // An origin of -1 moves logical column 0 to device column 1, which leaves the first pixel
    // white. The source columns 2 and 3 hold lime and blue after the copy above.
    other->SetWindowOrg({-1, 0}); // the destination is logical
    other->CopyRect(Rect(0, 0, 2, 1), *canvas, Rect(2, 0, 4, 1));
    EXPECT_EQ(other.Rows(kLegend)[0], ".gb");
    // Transparent drawing leaves out one colour.
    TTestCanvas target(3, 1, QImage::Format_RGB32, clBlue);
    target->TransparentBlt(Rect(0, 0, 3, 1), *SolidDib({clRed, clWhite, clYellow}, 3), Rect(0, 0, 3, 1), clWhite);
    EXPECT_EQ(target.Rows(kLegend)[0], "rby");
}

TEST(CanvasPixels, MirrorsAndStretchesWithinOneImage)
{
    struct Case {
        TRect dest, src, clip;
        std::vector<std::string> rows;
    };
    const TRect all = Rect(0, 0, 9, 2);
    // The source rows are rgby and yb#r. In the first case 4 columns fill 5 in reverse. The middle
    // one's centre falls on the border between blue and lime, 2.5 * 4 / 5 = 2.0, and takes lime,
    // the next in the mirrored direction. That is why lime appears twice in the first row and blue
    // twice in the second.
    const Case cases[] = {
        // Mirrored and one column wider, beside the source.
        {Rect(9, 0, 4, 2), Rect(0, 0, 4, 2), all, {"rgbyybggr", "yb#rr#bby"}},
        // Over the source itself: the pixels as they were before.
        {Rect(4, 0, 0, 1), Rect(0, 0, 4, 1), all, {"ybgr.....", "yb#r....."}},
        {Rect(9, 0, 4, 2), Rect(0, 0, 4, 2), Rect(0, 0, 7, 2), {"rgbyybg..", "yb#rr#b.."}},
        // Upside down, one row stretched over two.
        {Rect(5, 2, 9, 0), Rect(0, 0, 4, 1), all, {"rgby.rgby", "yb#r.rgby"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows[0]);
        TTestCanvas canvas(9, 2);
        for (int x = 0; x < 4; ++x) {
            canvas->SetPixel(x, 0, std::vector<TColor>{clRed, clLime, clBlue, clYellow}[size_t(x)]);
            canvas->SetPixel(x, 1, std::vector<TColor>{clYellow, clBlue, clBlack, clRed}[size_t(x)]);
        }
        // The clip is set after the source pixels, so it limits only the stretch and not the
        // picture it reads.
        canvas->IntersectClipRect(c.clip);
        canvas->StretchBlt(c.dest, *canvas, c.src, SRCCOPY);
        EXPECT_EQ(canvas.Rows(kLegend), c.rows);
    }
}

TEST(CanvasPixels, GradientFillInterpolatesToTheLastPixel)
{
    TTestCanvas canvas(5, 5);
    const std::vector<TTriVertex> vertices{{0, 0, 0, 0, 0, 0}, {5, 1, 0xFF00, 0x8000, 0, 0}};
    canvas->GradientFill(vertices, {{0, 1}}, GRADIENT_FILL_RECT_H);
    // Interpolation divides by the width less one, so the last pixel has the full end colour. Red
    // at column 1 is FF00 / 4 = 3FC0, whose upper byte is 63: the lower byte is cut off, not
    // rounded.
    const std::vector<TColor> row{RGB(0, 0, 0), RGB(63, 32, 0), RGB(127, 64, 0), RGB(191, 96, 0), RGB(255, 128, 0)};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(canvas.Pixel(x, 0), row[size_t(x)]) << x;
    // Upside down, each corner keeps its colour.
    const std::vector<TTriVertex> column{{0, 5, 0, 0, 0, 0}, {1, 1, 0xFF00, 0x8000, 0, 0}};
    canvas->GradientFill(column, {{0, 1}}, GRADIENT_FILL_RECT_V);
    EXPECT_EQ(canvas.Pixel(0, 1), RGB(255, 128, 0));
    EXPECT_EQ(canvas.Pixel(0, 4), RGB(0, 0, 0));
    // Here 4 rows are filled, from 1 to 4, and row 2 is two thirds of the way towards the upper
    // vertex: 255 * 2 / 3 = 170 and 128 * 2 / 3 = 85.
    EXPECT_EQ(canvas.Pixel(0, 2), RGB(170, 85, 0));
    // Alpha is interpolated too on an image that keeps it.
    TTestCanvas alpha(3, 1, QImage::Format_ARGB32);
    alpha->GradientFill({{0, 0, 0, 0, 0, 0xFF00}, {3, 1, 0, 0, 0, 0}}, {{0, 1}}, GRADIENT_FILL_RECT_H);
    EXPECT_EQ(qAlpha(alpha.Image.pixel(0, 0)), 255);
    // Halfway between FF00 and 0 is 7F80, whose upper byte is 127.
    EXPECT_EQ(qAlpha(alpha.Image.pixel(1, 0)), 127);
    EXPECT_EQ(qAlpha(alpha.Image.pixel(2, 0)), 0);
}

TEST(CanvasPixels, AlphaBlendFormulas)
{
    // Destination CC AA 33; the source pixel's bytes as a DIB holds them.
    struct Case {
        const char* name;
        uint32_t source; // 0xAARRGGBB
        TBlendFunction blend;
        TColor result;
    };
    // The two terms are rounded separately and then added. With a constant alpha of 128, green is
    // 85 * 128 / 255 = 43 plus 170 * 127 / 255 = 85, so 128. A premultiplied source is added as it
    // stands: 120 + 204 * 127 / 255 = 222. With both, the source and its alpha are first scaled,
    // and an alpha of 64 leaves 191 / 255 of the destination.
    const Case cases[] = {
        {"constant alpha", 0xFFF0550F, {AC_SRC_OVER, 0, 128, 0}, RGB(0xDE, 0x80, 0x21)},
        {"premultiplied source", 0x80782A07, {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}, RGB(222, 127, 32)},
        {"both", 0x80782A07, {AC_SRC_OVER, 0, 128, AC_SRC_ALPHA}, RGB(213, 148, 42)},
        {"transparent source", 0x00000000, {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}, RGB(0xCC, 0xAA, 0x33)},
        {"opaque copy", 0xFF123456, {AC_SRC_OVER, 0, 255, 0}, RGB(0x12, 0x34, 0x56)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDib dib(1, 1, 32);
        dib.SetRawPixel(0, 0, c.source);
        TTestCanvas canvas(1, 1, QImage::Format_RGB32, RGB(0xCC, 0xAA, 0x33));
        canvas->AlphaBlend(Rect(0, 0, 1, 1), dib, Rect(0, 0, 1, 1), c.blend);
        EXPECT_EQ(canvas.Pixel(0, 0), c.result);
        EXPECT_EQ(qAlpha(canvas.Image.pixel(0, 0)), 255);
    }
    // On an image with alpha the destination's alpha is blended too.
    TDib dib(1, 1, 32);
    dib.SetRawPixel(0, 0, 0x80782A07);
    TTestCanvas canvas(1, 1, QImage::Format_ARGB32);
    canvas.Image.setPixel(0, 0, 0x40CCAA33);
    canvas->AlphaBlend(Rect(0, 0, 1, 1), dib, Rect(0, 0, 1, 1), {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
    // The source's alpha of 128 is added to the destination's 64 * 127 / 255, which rounds to 32.
    EXPECT_EQ(canvas.Image.pixel(0, 0) >> 24, 128u + 32u);
}

TEST(CanvasPixels, ThirtyTwoBitImagesKeepTheFourthByteAsThePlatformDoes)
{
    TTestCanvas rgb(2, 1), argb(2, 1, QImage::Format_ARGB32);
    for (TTestCanvas* canvas : {&rgb, &argb}) {
        canvas->Canvas->SetPixel(0, 0, clRed);
        canvas->Canvas->BitBlt(1, 0, 1, 1, *SolidDib({clBlue}, 1), 0, 0, SRCCOPY);
    }
    // The same red has a fourth byte of FF on an RGB32 image and of 0 on one with alpha. Code that
    // shows an ARGB32 image after plain drawing must expect those pixels to count as transparent.
    EXPECT_EQ(rgb.Image.pixel(0, 0), 0xFFFF0000);
    EXPECT_EQ(argb.Image.pixel(0, 0), 0x00FF0000u);
    TDib source(1, 1, 32);
    source.SetRawPixel(0, 0, 0x800000FF);
    argb->BitBlt(1, 0, 1, 1, source, 0, 0, SRCCOPY);
    // A copy from a 32-bit picture keeps the fourth byte of the source, while GetPixel below
    // returns the colour without it.
    EXPECT_EQ(argb.Image.pixel(1, 0), 0x800000FFu);
    EXPECT_EQ(argb->GetPixel(1, 0), clBlue);
    EXPECT_EQ(argb->GetPixel(2, 0), CLR_INVALID);
    EXPECT_THROW(TPainterCanvas(nullptr), EInvalidGraphicOperation);
    QImage indexed(4, 4, QImage::Format_Indexed8);
    // The canvas needs an image whose pixels hold colours, so an indexed one is refused when the
    // canvas is made, as is a null image.
    EXPECT_THROW(TPainterCanvas{&indexed}, EInvalidGraphicOperation);
}

// A bitmap of 8192 x 8192 at 8 bits drawn small where there is no memory
// for its pixels at 32 bits: a transfer that takes some of its pixels
// converts only those and draws; smoothing, which reads them all, fails in
// words, never drawing from a picture that was not made.
TEST(CanvasPixels, ABitmapThereIsNoMemoryToConvertFailsInWords)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TAllocationsMayFail allocationsMayFail;
    const TNoQuarantine noQuarantine;
    const TRect whole = Rect(0, 0, 8192, 8192), corner = Rect(0, 0, 4, 4);
    using TDibs = const std::shared_ptr<TDib>;
    // ReadsAll marks the drawing that has to read the whole picture and so is expected to fail.
    // The others must succeed in the same amount of memory.
    const struct {
        const char* Name;
        bool ReadsAll;
        std::function<void(TCanvas&, TDibs&)> Draw;
    } roads[] = {
        {"copied", false, [](TCanvas& canvas, TDibs& dib) { canvas.BitBlt(0, 0, 4, 4, *dib, 0, 0, SRCCOPY); }},
        {"stretched", false, [&](TCanvas& canvas, TDibs& dib) { canvas.StretchBlt(corner, *dib, whole, SRCCOPY); }},
        {"stretched smoothly", true, [&](TCanvas& canvas, TDibs& dib) {
             canvas.SetStretchBltMode(HALFTONE);
             canvas.StretchBlt(corner, *dib, whole, SRCCOPY);
         }},
        {"blended", false, [&](TCanvas& canvas, TDibs& dib) {
             canvas.AlphaBlend(corner, *dib, whole, {AC_SRC_OVER, 0, 128, 0});
         }},
        {"transparent", false,
         [&](TCanvas& canvas, TDibs& dib) { canvas.TransparentBlt(corner, *dib, whole, clWhite); }},
    };
    for (const auto& road : roads) {
        const auto told = [&road] {
            TTestCanvas canvas(4, 4);
            const auto dib = std::make_shared<TDib>(8192, 8192, 8);
            // The cap comes after the canvas and the picture are made, so only the drawing can run
            // short. The picture takes 64 MiB at 8 bits and would take 256 MiB at 32, which does
            // not fit in the 160 MiB left for growth.
            CapAddressSpaceGrowth(size_t{160} << 20);
            try {
                road.Draw(*canvas, dib);
            } catch (const EOutOfResources& error) {
                std::fprintf(stderr, "%s\n", qPrintable(error.Message()));
                // The exit code tells the outcomes apart: 0 is the expected one, 2 is an error
                // that was not expected or has other words, and 1 is a drawing that went through
                // when it should not have, or that left no mark.
                return road.ReadsAll && error.Message() == u"Não há memória para uma imagem de 8192 x 8192 pixels." ? 0 : 2;
            }
            // The grey ramp's black, wherever the picture was drawn.
            return !road.ReadsAll && canvas.Pixel(1, 1) != clWhite ? 0 : 1;
        };
        // Each road has a process of its own, because the cap stays in force once set and would
        // starve the following cases and tests.
        EXPECT_EXIT(std::_Exit(told()), testing::ExitedWithCode(0), "") << road.Name;
    }
}

TEST(CanvasPixels, ClipRegionsLimitEveryOperation)
{
    TTestCanvas canvas(8, 8);
    const TRegion ellipse = TRegion::FromEllipse(Rect(0, 0, 8, 8));
    canvas->SelectClipRgn(&ellipse);
    canvas->GetBrush()->SetColor(clRed);
    canvas->FillRect(Rect(0, 0, 8, 8));
    canvas->SetPixel(0, 0, clBlue);
    // The corner lies outside the ellipse. Writing it did nothing, and reading it gives
    // CLR_INVALID although the image has a pixel there.
    EXPECT_EQ(canvas->GetPixel(0, 0), CLR_INVALID);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(canvas.Pixel(x, y), ellipse.Contains(x, y) ? clRed : clWhite) << x << "," << y;
    // The clip stack: a saved clip comes back with RestoreDC.
    TTestCanvas stacked(6, 1);
    stacked->IntersectClipRect(Rect(1, 0, 5, 1));
    stacked->SaveDC();
    stacked->ExcludeClipRect(Rect(2, 0, 4, 1));
    stacked->FillSolidRect(Rect(0, 0, 6, 1), clRed);
    stacked->RestoreDC(-1);
    // The red fill reached only columns 1 and 4. With the saved clip back, blue covers columns 1
    // to 4 and hides it. Any red or white left between them would show that the exclusion outlived
    // its level.
    stacked->FillSolidRect(Rect(0, 0, 6, 1), clBlue);
    EXPECT_EQ(stacked.Rows(kLegend)[0], ".bbbb.");
    stacked->SelectClipRgn(nullptr);
    stacked->FillSolidRect(Rect(0, 0, 6, 1), clYellow);
    EXPECT_EQ(stacked.Rows(kLegend)[0], "yyyyyy");
}

TEST(CanvasPixels, MappingMovesScalesAndTurnsTheDrawing)
{
    TTestCanvas moved(6, 5);
    moved->SetViewportOrg({2, 1});
    moved->GetBrush()->SetStyle(bsClear);
    moved->Rectangle(0, 0, 3, 3);
    EXPECT_EQ(moved.Rows(), (std::vector<std::string>{"......", "..###.", "..#.#.", "..###.", "......"}));
    TTestCanvas scaled(6, 4);
    scaled->SetMapMode(MM_ANISOTROPIC);
    scaled->SetWindowExt({1, 1});
    scaled->SetViewportExt({2, 2});
    // Each logical unit is two pixels, so columns 1 to 3 become 2 to 6 and rows 0 to 2 become 0 to
    // 4.
    scaled->FillSolidRect(Rect(1, 0, 3, 2), clRed);
    EXPECT_EQ(scaled.Rows(kLegend), (std::vector<std::string>{"..rrrr", "..rrrr", "..rrrr", "..rrrr"}));
    TTestCanvas turned(6, 6);
    turned->SetGraphicsMode(GM_ADVANCED);
    // The matrix sends (x, y) to (5 - y, x). The 4 x 2 rectangle therefore stands upright in
    // columns 3 and 4 and rows 0 to 3.
    turned->SetWorldTransform({0, 1, -1, 0, 5, 0}); // a quarter turn about the origin, then 5 right
    turned->FillSolidRect(Rect(0, 0, 4, 2), clRed);
    EXPECT_EQ(turned.Rows(kLegend),
              (std::vector<std::string>{"...rr.", "...rr.", "...rr.", "...rr.", "......", "......"}));
}

TEST(CanvasPixels, FocusRectangleInvertsEveryOtherPixelAndUndoesItself)
{
    TTestCanvas canvas(7, 6);
    canvas->DrawFocusRect(Rect(1, 1, 6, 5));
    // Only edge pixels whose x + y is even are inverted. In row 2 both side pixels are odd, so
    // that row stays empty.
    EXPECT_EQ(canvas.Rows(), (std::vector<std::string>{".......", ".#.#.#.", ".......", ".#...#.",
                                                       "..#.#..", "......."}));
    // Inverting the same pixels again restores them, so a caller erases the rectangle by drawing
    // it once more at the same place.
    canvas->DrawFocusRect(Rect(1, 1, 6, 5));
    EXPECT_EQ(InkBounds(canvas), TRect{});
}

TEST(CanvasPixels, FloodFillBySurfaceAndByBorder)
{
    TTestCanvas canvas(8, 6);
    canvas->GetBrush()->SetStyle(bsClear);
    canvas->Rectangle(1, 1, 6, 5);
    // The clear brush kept the inside of the frame white. Setting a colour makes the brush solid
    // again, and the fill needs that to paint anything.
    canvas->GetBrush()->SetColor(clRed);
    EXPECT_TRUE(canvas->FloodFill(3, 2, clBlack, fsBorder));
    EXPECT_FALSE(canvas->FloodFill(1, 1, clBlack, fsBorder)); // starts on the border
    canvas->GetBrush()->SetColor(clBlue);
    // A surface fill spreads over the pixels of the given colour and stops at any other. The black
    // frame keeps it out of the red inside.
    EXPECT_TRUE(canvas->FloodFill(0, 0, clWhite, fsSurface));
    EXPECT_FALSE(canvas->FloodFill(0, 0, clWhite, fsSurface)); // no longer white
    EXPECT_EQ(canvas.Rows(kLegend), (std::vector<std::string>{"bbbbbbbb", "b#####bb", "b#rrr#bb", "b#rrr#bb",
                                                              "b#####bb", "bbbbbbbb"}));
}

TEST(CanvasPixels, HugeCoordinatesOnlyCostTheVisiblePixels)
{
    // The distance from -huge to huge is 2 to the 31st, which does not fit in an int32_t, so code
    // that takes widths or slopes here has to calculate in a wider type.
    constexpr int32_t huge = 1 << 30;
    TTestCanvas canvas(16, 16);
    TCanvas& c = *canvas;
    // What these calls draw is not checked one by one. They have to finish in reasonable time,
    // which a loop over all their pixels would not, and raise no error.
    c.MoveTo(-huge, -huge);
    c.LineTo(huge, huge);
    c.GetPen()->SetStyle(psDash);
    c.LineTo(-huge, 8);
    c.GetPen()->SetStyle(psSolid);
    c.GetPen()->SetWidth(3);
    c.Polyline({{-huge, 3}, {huge, 3}});
    c.Ellipse(-huge, -huge, huge, huge);
    c.RoundRect(-huge, -huge, huge, 12, huge, huge);
    c.Pie(-huge, -huge, huge, huge, 0, -huge, huge, 0);
    c.PolyBezier({{-huge, 0}, {huge, huge}, {-huge, huge}, {huge, 0}});
    c.StretchBlt(Rect(-huge, -huge, huge, huge), *SolidDib({clRed, clBlue}, 2), Rect(0, 0, 2, 1), SRCCOPY);
    c.SetStretchBltMode(HALFTONE);
    c.StretchBlt(Rect(-huge, -huge, huge, huge), *SolidDib({clRed, clBlue}, 2), Rect(0, 0, 2, 1), SRCCOPY);
    c.GradientFill({{-huge, -huge, 0, 0, 0, 0}, {huge, huge, 0xFF00, 0, 0, 0}}, {{0, 1}}, GRADIENT_FILL_RECT_H);
    c.SetGraphicsMode(GM_ADVANCED);
    // A turn without scaling, since 0.6 * 0.6 + 0.8 * 0.8 = 1. The turned square is still far
    // larger than the canvas, so the fill covers it wholly.
    c.SetWorldTransform({0.6f, 0.8f, -0.8f, 0.6f, 0, 0});
    c.FillSolidRect(Rect(-huge, -huge, huge, huge), clLime);
    c.IntersectClipRect(Rect(-huge, -huge, huge, huge));
    EXPECT_EQ(canvas.Pixel(8, 8), clLime);
}

TEST(CanvasPixels, ADeviceLargerThanItsImageOnlyWritesTheImage)
{
    // A printer's information canvas reports the page's size but draws on a
    // tiny image; nothing may land outside that image.
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(Qt::white);
    // The canvas takes its size from the capabilities and not from the image, so the page of 2480
    // x 3508 is its drawing area while the image holds 2 x 2 pixels.
    TPainterCanvas c(&image, TDeviceCaps{DT_RASPRINTER, 2480, 3508, 300, 300});
    c.GetBrush()->SetColor(clRed);
    c.Rectangle(0, 0, 2000, 3000);
    c.FillSolidRect(Rect(100, 100, 2400, 3400), clBlue);
    c.SetPixel(1000, 1000, clLime);
    c.FloodFill(1500, 1500, clRed, fsSurface);
    c.StretchBlt(Rect(0, 0, 2480, 3508), *SolidDib({clRed, clBlue}, 2), Rect(0, 0, 2, 1), SRCCOPY);
    c.GradientFill({{0, 0, 0, 0, 0, 0}, {2480, 3508, 0xFF00, 0, 0, 0}}, {{0, 1}}, GRADIENT_FILL_RECT_V);
    c.TextOut(50, 50, QStringLiteral("Velmira"));
    c.FillSolidRect(Rect(1, 1, 2480, 3508), clLime);
    EXPECT_EQ(c.GetDeviceCaps(HORZRES), 2480);
    // The last fill starts at (1, 1) and so reaches just this one pixel. The mask removes the
    // fourth byte, which plain drawing does not set to opaque on an ARGB32 image.
    EXPECT_EQ(image.pixel(1, 1) & 0xFFFFFF, 0x00FF00u);
}

// ---------------------------------------------------------------------------
// Text

TEST(CanvasText, TextIsDrawnWithTheAdvancesItIsMeasuredWith)
{
    TRecordingCanvas recorder;
    UseArial(recorder);
    // Ending in a space, no glyph's ink reaches past the last advance.
    const QString text = QStringLiteral("Proposta R$ 1.234,56 — Açúcar ");
    const std::vector<int32_t> advances = recorder.TextAdvances(text);
    EXPECT_EQ(recorder.TextWidth(text), std::accumulate(advances.begin(), advances.end(), 0));
    recorder.TextOut(0, 0, text);
    // The text goes to the implementation with its advances written out, so drawing cannot place
    // the glyphs differently from the measurement.
    EXPECT_EQ(recorder.Texts.back().Dx, advances);
    EXPECT_EQ(recorder.TextHeight(text), recorder.GetTextMetrics().tmHeight);
    std::vector<int32_t> extents;
    // The count is of the characters that fit in the width, but the extents run on over the whole
    // text, as the next check shows. A width one pixel short of the first advance fits none.
    EXPECT_EQ(recorder.TextFit(text, advances[0] + advances[1], &extents), 2);
    EXPECT_EQ(extents.back(), recorder.TextWidth(text));
    EXPECT_EQ(recorder.TextFit(text, advances[0] - 1), 0);
    // The opaque background of TextOut covers exactly the measured box.
    TTestCanvas canvas(300, 30);
    UseArial(*canvas);
    canvas->GetBrush()->SetColor(clYellow);
    canvas->TextOut(5, 3, text);
    const TSize extent = canvas->TextExtent(text);
    // Yellow differs from white and so counts as ink. The bounds found are those of the background
    // box, and a glyph reaching outside it would widen them.
    EXPECT_EQ(InkBounds(canvas), Rect(5, 3, 5 + extent.cx, 3 + extent.cy));
}

TEST(CanvasText, AlignmentPlacesTheTextBox)
{
    TRecordingCanvas measure;
    UseArial(measure, -16);
    const TSize extent = measure.TextExtent(QStringLiteral("Total"));
    const int32_t ascent = measure.GetTextMetrics().tmAscent;
    struct Case {
        uint32_t align;
        TRect box;
    };
    // The point (60, 30) is a different spot of the box each time. Centring halves the width with
    // integer division, so for an odd width the box starts a pixel further right than an exact
    // half would put it.
    const Case cases[] = {
        {TA_LEFT | TA_TOP, Bounds(60, 30, extent.cx, extent.cy)},
        {TA_RIGHT | TA_TOP, Bounds(60 - extent.cx, 30, extent.cx, extent.cy)},
        {TA_CENTER | TA_TOP, Bounds(60 - extent.cx / 2, 30, extent.cx, extent.cy)},
        {TA_LEFT | TA_BASELINE, Bounds(60, 30 - ascent, extent.cx, extent.cy)},
        {TA_LEFT | TA_BOTTOM, Bounds(60, 30 - extent.cy, extent.cx, extent.cy)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        TTestCanvas canvas(120, 60);
        UseArial(*canvas, -16);
        canvas->GetBrush()->SetColor(clYellow);
        canvas->SetTextAlign(c.align);
        canvas->TextOut(60, 30, QStringLiteral("Total"));
        EXPECT_EQ(InkBounds(canvas), c.box);
    }
}

TEST(CanvasText, ExtTextOutOptionsAndAdvances)
{
    TTestCanvas canvas(100, 20);
    UseArial(*canvas);
    canvas->SetBkMode(TRANSPARENT);
    canvas->SetBkColor(clYellow);
    const TRect opaque = Rect(2, 2, 10, 10);
    // The option fills the rectangle even though the background mix is TRANSPARENT and there is no
    // text at all.
    canvas->ExtTextOut(0, 0, ETO_OPAQUE, &opaque, QString());
    EXPECT_EQ(InkBounds(canvas), opaque);
    // Advances given place each glyph; clipping keeps the ink in the rectangle.
    TTestCanvas spaced(100, 20);
    UseArial(*spaced);
    spaced->SetBkMode(TRANSPARENT);
    const std::vector<int32_t> dx{40, 10};
    spaced->ExtTextOut(10, 2, 0, nullptr, QStringLiteral("II"), &dx);
    const TRect ink = InkBounds(spaced);
    // The first letter starts at 10 and the second 40 further on, at 50. Its ink must end a little
    // past that, between 51 and 56, and the space between the letters at column 30 stays empty.
    EXPECT_GE(ink.Left, 10);
    EXPECT_GE(ink.Right, 51);
    EXPECT_LE(ink.Right, 56);
    EXPECT_EQ(spaced.Pixel(30, 8), clWhite);
    TTestCanvas clipped(100, 20);
    UseArial(*clipped, -20);
    clipped->SetBkMode(TRANSPARENT);
    const TRect clip = Rect(0, 0, 100, 8);
    clipped->ExtTextOut(2, 0, ETO_CLIPPED, &clip, QStringLiteral("Hello"));
    EXPECT_LE(InkBounds(clipped).Bottom, 8);
    // Advances summing past what an int holds (a metafile's record), in
    // every alignment: the first glyph stands, the rest are out of sight.
    const std::vector<int32_t> huge{INT32_MAX, INT32_MAX, 5};
    for (const uint32_t align : {TA_RIGHT, TA_CENTER, TA_LEFT}) {
        TTestCanvas far(100, 20);
        UseArial(*far);
        far->SetBkMode(TRANSPARENT);
        far->SetTextAlign(align);
        // The sum of these advances is beyond an int32_t, and right and centred text need that sum
        // to find their start. Only the left-aligned text has a known place to check; the other
        // two must just come through.
        far->ExtTextOut(10, 2, 0, nullptr, QStringLiteral("III"), &huge);
        if (align == TA_LEFT) {
            EXPECT_EQ(InkBounds(far).Left, InkBounds(spaced).Left);
        }
    }
}

TEST(CanvasText, JustificationSpreadsExtraPixelsOverTheBreaks)
{
    TRecordingCanvas canvas;
    UseArial(canvas);
    const QString text = QStringLiteral("a b c");
    const std::vector<int32_t> plain = canvas.TextAdvances(text);
    canvas.SetTextJustification(7, 2);
    const std::vector<int32_t> spread = canvas.TextAdvances(text);
    // Seven pixels over two breaks cannot be shared evenly. The first gets 4 and the second 3, so
    // the total is exact.
    EXPECT_EQ(spread[1], plain[1] + 4);
    EXPECT_EQ(spread[3], plain[3] + 3);
    EXPECT_EQ(spread[0], plain[0]);
    EXPECT_EQ(canvas.TextWidth(text), std::accumulate(plain.begin(), plain.end(), 7));
    // A narrowing spread over fewer breaks than the text has: the width is
    // what the advances add up to.
    const QString longer = QStringLiteral("a b c d e");
    canvas.SetTextJustification(0, 0);
    const std::vector<int32_t> wide = canvas.TextAdvances(longer);
    canvas.SetTextJustification(-5, 3);
    const std::vector<int32_t> narrowed = canvas.TextAdvances(longer);
    // Minus five over three breaks gives -2, -2 and -1. The fourth space, at index 7, is past the
    // number of breaks given and keeps its width.
    EXPECT_EQ(narrowed[1], wide[1] - 2);
    EXPECT_EQ(narrowed[5], wide[5] - 1);
    EXPECT_EQ(narrowed[7], wide[7]);
    EXPECT_EQ(canvas.TextWidth(longer), std::accumulate(wide.begin(), wide.end(), -5));
    // Justification stays on the canvas until it is set back to zero, so it has to be cleared
    // before other text is measured.
    canvas.SetTextJustification(0, 0);
    EXPECT_EQ(canvas.TextAdvances(text), plain);
}

TEST(CanvasText, TabbedTextAdvancesToTheStops)
{
    TRecordingCanvas canvas;
    UseArial(canvas);
    const int32_t a = canvas.TextWidth(QStringLiteral("a"));
    const int32_t interval = 8 * canvas.GetTextMetrics().tmAveCharWidth;
    struct Case {
        std::vector<int32_t> stops;
        int32_t width;
    };
    // Past the last of several stops, tabs go on at the default interval.
    for (const Case& c : {Case{{}, 2 * interval + a}, Case{{30}, 60 + a}, Case{{25, 70}, 70 + a},
                          Case{{25, 27}, ((25 + a) / interval + 1) * interval + a}}) {
        SCOPED_TRACE(c.stops.size());
        EXPECT_EQ(canvas.GetTabbedTextExtent(QStringLiteral("a\ta\ta"), c.stops).cx, c.width);
    }
    // Output: tabs become spaces advancing to the stops, counted from the origin.
    const TSize extent = canvas.TabbedTextOut(10, 5, QStringLiteral("a\tb"), {40}, 0);
    EXPECT_EQ(canvas.Texts.back().Text, QStringLiteral("a b"));
    // The stop at 40 is counted from the origin 0 while the text starts at 10, so letter and space
    // together take 30 pixels.
    EXPECT_EQ(canvas.Texts.back().Dx[1], 40 - 10 - a);
    EXPECT_EQ(extent.cx, 30 + canvas.TextWidth(QStringLiteral("b")));
}

// A glyph of 2900 pixels is too large to keep whole: it is drawn only where
// the canvas shows it, with the pixels a canvas showing all of it has there.
TEST(CanvasText, AGlyphTooLargeToKeepIsDrawnOnlyWhereItShows)
{
    const auto drawW = [](TTestCanvas& canvas, int32_t x, int32_t y) {
        UseArial(*canvas, -2900);
        canvas->GetBrush()->SetStyle(bsClear);
        canvas->TextOut(x, y, QStringLiteral("W"));
    };
    TTestCanvas whole(3000, 3000);
    drawW(whole, 0, 0);
    // A place where an edge of the letter passes. Drawing at the negative of this point puts the
    // same part of the glyph on the small canvas, ready to compare with the cut from the large
    // one.
    const QPoint at(1300, 1500);
    TTestCanvas part(300, 200);
    drawW(part, -at.x(), -at.y());
    EXPECT_EQ(part.Image, whole.Image.copy(QRect(at, part.Image.size())));
    // Guards the comparison above, since two empty or two fully black images would match without
    // proving anything about the glyph.
    const TRect ink = InkBounds(part);
    EXPECT_FALSE(ink.IsEmpty());
    EXPECT_NE(ink, Rect(0, 0, 300, 200)) << "the part shows no edge of the glyph";
    part.Save(QStringLiteral("large-glyph-part"));
}

// Stretched a few hundred times one way and squeezed to a thirtieth the
// other, as a metafile's mapping may leave it, text is a sliver of ink: Qt's
// own images of such glyphs come out without rows, so they are filled from
// their outlines.
TEST(CanvasText, TextSqueezedToASliverStillInks)
{
    // With the first transform, text 11 units high comes to about 11 * 0.0296 = 0.3 pixels, less
    // than one row. The moves bring the sliver onto the canvas, where at least one pixel must
    // differ from white.
    const TXForm squeezes[] = {
        {252.7f, 0, 0, 0.0296f, -500, 1},              // along the axes
        {64.55f, -0.0286f, 231.41f, 0.0133f, -3300, 4}, // both axes laid almost flat
    };
    for (const TXForm& squeeze : squeezes) {
        TTestCanvas canvas(64, 8);
        canvas->GetFont()->SetName(QStringLiteral("Tahoma"));
        canvas->GetFont()->SetHeight(-11);
        canvas->SetBkMode(TRANSPARENT);
        canvas->SetGraphicsMode(GM_ADVANCED);
        canvas->SetWorldTransform(squeeze);
        canvas->TextOut(0, 0, QStringLiteral("MMMMMMM"));
        EXPECT_FALSE(InkBounds(canvas).IsEmpty()) << squeeze.eM11;
    }
}

TEST(CanvasText, UnderlineStrikeOutAndEscapement)
{
    TTestCanvas canvas(80, 30);
    UseArial(*canvas, -20);
    canvas->GetFont()->SetStyle({fsUnderline, fsStrikeOut});
    canvas->SetBkMode(TRANSPARENT);
    canvas->TextOut(4, 2, QStringLiteral("mm"));
    const auto font = canvas->GetFont()->Instance();
    const int32_t width = canvas->TextWidth(QStringLiteral("mm"));
    // The bars are placed from the top of the text box, here at row 2. They run over the whole
    // measured width without a gap, through the space beside the letters too.
    for (const TTextBar bar : {UnderlineBar(*font), StrikeOutBar(*font)})
        for (int x = 4; x < 4 + width; ++x)
            EXPECT_EQ(canvas.Pixel(x, 2 + bar.Top), clBlack) << x << " at " << bar.Top;
    // Turned a quarter counter-clockwise, the text runs up from its point.
    TTestCanvas turned(40, 60);
    UseArial(*turned, -16);
    // Orientation is in tenths of a degree, so 900 is a quarter turn. The height of the text now
    // lies across, to the right of 10, and its width runs upwards from 50. The checks allow one
    // pixel at the ends.
    turned->GetFont()->SetOrientation(900);
    turned->SetBkMode(TRANSPARENT);
    turned->TextOut(10, 50, QStringLiteral("Total"));
    const TRect ink = InkBounds(turned);
    EXPECT_GE(ink.Left, 10);
    EXPECT_LE(ink.Right, 10 + turned->GetTextMetrics().tmHeight);
    EXPECT_LE(ink.Bottom, 51);
    EXPECT_GE(ink.Top, 50 - turned->TextWidth(QStringLiteral("Total")) - 1);
}

// A font's escapement comes from a metafile's record too, as any whole
// number of tenths of a degree: the ends of the range turn the text as the
// same angle within one turn does.
TEST(CanvasText, AnEscapementAtEitherEndOfTheRangeTurnsAsWithinOneTurn)
{
    for (const int32_t escapement : {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
        SCOPED_TRACE(escapement);
        std::vector<QImage> images;
        // The remainder keeps the sign of the escapement, so the smallest value becomes -848, or
        // 84.8 degrees clockwise, and the largest becomes 847.
        for (const int32_t angle : {escapement, escapement % 3600}) {
            TTestCanvas canvas(60, 60);
            UseArial(*canvas, -16);
            canvas->GetFont()->SetOrientation(angle);
            canvas->SetBkColor(clYellow);
            canvas->TextOut(30, 30, QStringLiteral("Total"));
            images.push_back(canvas.Image);
            EXPECT_FALSE(InkBounds(canvas).IsEmpty());
        }
        EXPECT_EQ(images[0], images[1]);
    }
}

// ---------------------------------------------------------------------------
// Edges and frame controls

TEST(CanvasEdges, DrawEdgeRings)
{
    struct Case {
        uint32_t edge;
        TColor outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
    };
    // Four colours describe an edge: one for the top and left and one for the bottom and right, on
    // each of two rings. Etched and bump swap the pair between the rings, which gives a groove or
    // a ridge.
    const Case cases[] = {
        {EDGE_RAISED, cl3DLight, cl3DDkShadow, clBtnHighlight, clBtnShadow},
        {EDGE_SUNKEN, clBtnShadow, clBtnHighlight, cl3DDkShadow, cl3DLight},
        {EDGE_ETCHED, clBtnShadow, clBtnHighlight, clBtnHighlight, clBtnShadow},
        {EDGE_BUMP, cl3DLight, cl3DDkShadow, cl3DDkShadow, cl3DLight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        TTestCanvas canvas(6, 6, QImage::Format_RGB32, clLime);
        TRect rect = Rect(0, 0, 6, 6);
        DrawEdge(*canvas, rect, c.edge, BF_RECT | BF_ADJUST);
        // BF_ADJUST takes the two rings off the rectangle, so the caller gets back the area that
        // is left inside.
        EXPECT_EQ(rect, Rect(2, 2, 4, 4));
        EXPECT_EQ(canvas.Pixel(0, 0), ColorToRGB(c.outerTopLeft));
        EXPECT_EQ(canvas.Pixel(5, 5), ColorToRGB(c.outerBottomRight));
        EXPECT_EQ(canvas.Pixel(5, 0), ColorToRGB(c.outerBottomRight)); // the corners go to the dark side
        EXPECT_EQ(canvas.Pixel(0, 5), ColorToRGB(c.outerBottomRight));
        EXPECT_EQ(canvas.Pixel(1, 1), ColorToRGB(c.innerTopLeft));
        EXPECT_EQ(canvas.Pixel(4, 4), ColorToRGB(c.innerBottomRight));
        // The inside is painted only with BF_MIDDLE, which is not given here, so the lime
        // background is still there.
        EXPECT_EQ(canvas.Pixel(2, 2), clLime);
    }
    TTestCanvas canvas(6, 6, QImage::Format_RGB32, clLime);
    TRect rect = Rect(0, 0, 6, 6);
    DrawEdge(*canvas, rect, BDR_SUNKENOUTER, BF_TOPLEFT | BF_MIDDLE | BF_ADJUST);
    // There is one ring, and only on the left and top, so only those two sides move in by 1. With
    // no bottom edge the left one runs down to the last row.
    EXPECT_EQ(rect, Rect(1, 1, 6, 6));
    EXPECT_EQ(canvas.Pixel(0, 5), ColorToRGB(clBtnShadow));
    EXPECT_EQ(canvas.Pixel(5, 5), ColorToRGB(clBtnFace));
}

TEST(CanvasEdges, FrameControls)
{
    TTestCanvas canvas(120, 20, QImage::Format_RGB32, clLime);
    TRect push = Rect(0, 0, 30, 20);
    DrawFrameControl(*canvas, push, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT);
    EXPECT_EQ(push, Rect(2, 2, 28, 18));
    EXPECT_EQ(canvas.Pixel(0, 0), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(canvas.Pixel(29, 19), ColorToRGB(cl3DDkShadow));
    EXPECT_EQ(canvas.Pixel(15, 10), ColorToRGB(clBtnFace));
    TRect check = Rect(40, 0, 53, 13);
    DrawFrameControl(*canvas, check, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    // The box, its inside and its tick are probed at single points measured from the control's
    // corner at (40, 0). They hold for this size of 13 x 13, and another size would need other
    // points.
    EXPECT_EQ(canvas.Pixel(40, 0), ColorToRGB(clBtnShadow));
    EXPECT_EQ(canvas.Pixel(43, 3), ColorToRGB(clWindow));
    EXPECT_EQ(canvas.Pixel(46, 8), ColorToRGB(clWindowText));
    TRect radio = Rect(60, 0, 72, 12);
    DrawFrameControl(*canvas, radio, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED);
    EXPECT_EQ(canvas.Pixel(66, 6), ColorToRGB(clWindowText));
    // The corner lies outside the round button and keeps the background, so the control does not
    // paint its whole rectangle.
    EXPECT_EQ(canvas.Pixel(60, 0), clLime);
    TRect close = Rect(80, 0, 98, 16);
    DrawFrameControl(*canvas, close, DFC_CAPTION, DFCS_CAPTIONCLOSE);
    // The cross is searched for anywhere inside the button, so the test does not depend on the
    // exact pixels of its shape.
    bool glyph = false;
    for (int y = 3; y < 13; ++y)
        for (int x = 83; x < 95; ++x)
            glyph = glyph || canvas.Pixel(x, y) == ColorToRGB(clBtnText);
    EXPECT_TRUE(glyph);
    TRect bad = Rect(0, 0, 5, 5);
    EXPECT_THROW(DrawFrameControl(*canvas, bad, 9, 0), EArgumentException);
    canvas.Save(QStringLiteral("frame-controls"));
}

// ---------------------------------------------------------------------------
// Through a painter

TEST(CanvasPainter, DrawsOnAnyDeviceThroughAPainter)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        TPainterCanvas canvas(&painter, TDeviceCaps{DT_RASPRINTER, 40, 20, 96, 96});
        canvas.GetBrush()->SetColor(clRed);
        canvas.FillRect(Rect(2, 2, 8, 6));
        canvas.GetBrush()->SetStyle(bsClear);
        canvas.Rectangle(10, 2, 16, 8);
        UseArial(canvas);
        canvas.TextOut(20, 2, QStringLiteral("Ab"));
        // A painter can be drawn on but not read, and the calls that need pixels say so in their
        // own ways: an invalid colour, a false result or an exception.
        EXPECT_EQ(canvas.GetPixel(3, 3), CLR_INVALID);
        EXPECT_FALSE(canvas.FloodFill(0, 0, clWhite, fsSurface));
        EXPECT_THROW(canvas.CopyToDib(Rect(0, 0, 1, 1)), EInvalidGraphicOperation);
        EXPECT_EQ(canvas.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
    }
    // The painter went out of scope above, so its drawing is complete before the image is read.
    EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(Qt::red));
    EXPECT_EQ(QColor(image.pixel(7, 5)), QColor(Qt::red));
    EXPECT_EQ(QColor(image.pixel(8, 5)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(10, 2)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(15, 7)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(13, 5)), QColor(Qt::white));
    bool ink = false;
    for (int x = 20; x < 40; ++x)
        ink = ink || image.pixel(x, 8) != 0xFFFFFFFF;
    EXPECT_TRUE(ink);
    QPainter idle;
    // This painter was never begun on a device, and the canvas refuses it at construction rather
    // than at the first drawing.
    EXPECT_THROW(TPainterCanvas(&idle, TDeviceCaps{}), EInvalidGraphicOperation);
}

// Drawings through a painter leave it as they found it: the clip of a
// clipped text and the raster operation of an inversion do not reach the
// drawings after them, and a text within its clip is drawn whole.
TEST(CanvasPainter, AClipOrARasterOperationEndsWithItsDrawing)
{
    QImage image(90, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        TPainterCanvas canvas(&painter, TDeviceCaps{DT_RASPRINTER, 90, 20, 96, 96});
        UseArial(canvas);
        canvas.GetBrush()->SetStyle(bsClear);
        // The three letters are far wider than the 6 pixels of the rectangle. The empty columns 8
        // to 29 checked below show that the clip held them back.
        canvas.TextRect(Rect(2, 0, 8, 20), 2, 2, QStringLiteral("WWW"));
        canvas.TextRect(Rect(60, 0, 90, 20), 62, 2, QStringLiteral("WW"));
        canvas.InvertRect(Rect(30, 2, 40, 18));
        canvas.GetBrush()->SetStyle(bsSolid);
        canvas.GetBrush()->SetColor(clRed);
        // Drawn last, after the clipped texts and the inversion. A clip left behind would hide it
        // and a leftover raster operation would change its colour, so plain red proves that both
        // ended.
        canvas.FillRect(Rect(42, 2, 58, 18));
    }
    // Looks for any pixel that is not white in the columns from the first up to but not including
    // the second, over the full height.
    const auto inkIn = [&](int from, int to) {
        for (int y = 0; y < 20; ++y)
            for (int x = from; x < to; ++x)
                if (image.pixel(x, y) != 0xFFFFFFFF)
                    return true;
        return false;
    };
    EXPECT_TRUE(inkIn(2, 8));
    EXPECT_FALSE(inkIn(8, 30));
    EXPECT_TRUE(inkIn(62, 90));
    EXPECT_EQ(QColor(image.pixel(35, 10)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(50, 10)), QColor(Qt::red));
    EXPECT_EQ(QColor(image.pixel(45, 3)), QColor(Qt::red));
}

// ---------------------------------------------------------------------------
// A picture of the canvas's drawing for a human to look at.

TEST(CanvasGallery, SamplerOfShapesBrushesAndText)
{
    TTestCanvas canvas(360, 200);
    TCanvas& c = *canvas;
    c.GetBrush()->SetColor(clSkyBlue);
    c.Rectangle(10, 10, 60, 50);
    c.Ellipse(70, 10, 130, 50);
    c.RoundRect(140, 10, 200, 50, 16, 16);
    c.Pie(210, 10, 260, 60, 260, 35, 235, 10);
    c.Chord(270, 10, 330, 50, 330, 50, 270, 10);
    const TBrushStyle hatches[] = {bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross};
    for (int i = 0; i < 6; ++i) {
        c.GetBrush()->SetColor(clNavy);
        // The style follows the colour because setting a colour on a clear brush would turn it
        // solid.
        c.GetBrush()->SetStyle(hatches[i]);
        c.Rectangle(10 + i * 55, 70, 60 + i * 55, 100);
    }
    const TPenStyle styles[] = {psSolid, psDash, psDot, psDashDot, psDashDotDot};
    for (int i = 0; i < 5; ++i) {
        c.GetPen()->SetStyle(styles[i]);
        c.MoveTo(10, 110 + i * 4);
        c.LineTo(170, 110 + i * 4);
    }
    c.GetPen()->SetStyle(psSolid);
    c.GetPen()->SetWidth(4);
    c.GetPen()->SetColor(clMaroon);
    c.MoveTo(190, 110);
    c.LineTo(340, 130);
    c.GradientFill({{10, 140, 0xFF00, 0, 0, 0}, {170, 160, 0, 0, 0xFF00, 0}}, {{0, 1}}, GRADIENT_FILL_RECT_H);
    c.GetBrush()->SetStyle(bsClear);
    c.GetFont()->SetName(QStringLiteral("Times New Roman"));
    c.GetFont()->SetHeight(-18);
    c.GetFont()->SetStyle({fsItalic});
    c.TextOut(10, 168, QStringLiteral("Proposta nº 1.234 — R$ 5.678,90"));
    c.GetFont()->SetName(QStringLiteral("Arial"));
    c.GetFont()->SetHeight(-13);
    c.GetFont()->SetStyle({});
    c.GetFont()->SetOrientation(300);
    c.TextOut(250, 192, QStringLiteral("Escapement 30°"));
    c.DrawFocusRect(Rect(195, 140, 350, 195));
    // The saved picture is the point of this test. The two checks after it only make sure that the
    // shapes were filled and outlined at all.
    canvas.Save(QStringLiteral("sampler"));
    EXPECT_EQ(canvas.Pixel(30, 30), ColorToRGB(clSkyBlue));
    EXPECT_EQ(canvas.Pixel(10, 10), clBlack);
}

// A character the font lacks is drawn with the glyph of an installed face
// that has it, at the advance it is measured with; one no installed face has
// shows the replacement character. Upright text is blended from cached
// glyphs, turned text painted by Qt: both ways.
TEST(CanvasText, ACharacterTheFontLacksIsDrawnFromAFaceThatHasIt)
{
    if (!IsFontInstalled(QStringLiteral("WenQuanYi Micro Hei")))
        GTEST_SKIP() << "fonts-wqy-microhei is not installed";
    // The first text is missing from Arial and found in the other face. The second is a private
    // use character, for which the replacement character is expected.
    const struct {
        const char16_t* Text;
        const char* Face;
        const char16_t* Shown; // the same text as that face shows it
    } cases[] = {
        {u"\u4FA1\u683C", "WenQuanYi Micro Hei", u"\u4FA1\u683C"},
        {u"\uE800", "Arial", u"\uFFFD"},
    };
    for (const int32_t orientation : {0, 450}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(QString::fromUtf16(c.Text).toStdString() + " at " + std::to_string(orientation));
            // Both canvases get the same set-up apart from face and text, so their pixels can be
            // compared directly. Aligning on the baseline matters, because faces with different
            // ascents would otherwise sit at different heights.
            auto draw = [&](const char* aFace, const char16_t* aText) {
                auto canvas = std::make_unique<TTestCanvas>(80, 80);
                (*canvas)->GetFont()->SetName(QString::fromLatin1(aFace));
                (*canvas)->GetFont()->SetHeight(-24);
                (*canvas)->GetFont()->SetOrientation(orientation);
                (*canvas)->GetFont()->SetColor(clBlack);
                (*canvas)->SetTextAlign(TA_LEFT | TA_BASELINE);
                (*canvas)->SetBkMode(TRANSPARENT);
                (*canvas)->TextOut(10, 50, QString::fromUtf16(aText));
                return canvas;
            };
            const auto arial = draw("Arial", c.Text);
            const auto shown = draw(c.Face, c.Shown);
            EXPECT_EQ((*arial)->TextWidth(QString::fromUtf16(c.Text)), (*shown)->TextWidth(QString::fromUtf16(c.Shown)));
            // Two blank canvases would also be equal, so the drawing is first shown to have left
            // ink.
            EXPECT_NE(InkBounds(*arial), TRect{}) << "nothing was drawn";
            EXPECT_EQ(arial->Rows(), shown->Rows());
        }
    }
}

namespace {

// Names a child program of the test below by the fonts it is offered.
constexpr char kFontOfferVariable[] = "VELMIRA_TEST_FONT_OFFER";

// How a character Arial's face may be shown.
enum class TShownBy { OwnFace, TrueTypeFace, CffFace, Replacement, Nothing };

// The text drawn in the font on a canvas of the screen, as an image canvas
// draws it or through a painter as a window and the printer draw it.
std::vector<std::string> DrawnRows(bool aThroughPainter, const std::function<void(TCanvas&)>& aDraw)
{
    // The image canvas also serves as the surface for the painter, so both ways are read back by
    // the same Rows and can be compared alike. The painter must end before that, hence the inner
    // block.
    TTestCanvas image(140, 60);
    if (!aThroughPainter) {
        aDraw(*image);
        return image.Rows();
    }
    {
        QPainter painter(&image.Image);
        TPainterCanvas canvas(&painter, TDeviceCaps{DT_RASDISPLAY, 140, 60, 96, 96});
        aDraw(canvas);
    }
    return image.Rows();
}

// What a child program sees: each character of the table is drawn with the
// glyph it was measured with, between two letters of the face's own, at
// the advance it was measured with; one no face shows leaves no ink, never
// the face's .notdef box.
void ExpectEachCharacterDrawnAsMeasured()
{
    // The parent passes the kind of offer in the environment. A value that is neither of the two
    // names below is treated as an offer of no face at all.
    const QString offer = qEnvironmentVariable(kFontOfferVariable);
    const bool trueType = offer == QLatin1String("fonts-truetype"), cff = offer == QLatin1String("fonts-cff");
    // The expected source of each glyph depends on the offer: the first character is in Arial
    // itself, the second needs a fallback face, and the unassigned one can only appear as the
    // replacement character.
    const struct {
        char32_t Character;
        TShownBy ShownBy;
    } cases[] = {
        {U'\u00E7', TShownBy::OwnFace},
        {U'\u2200', trueType ? TShownBy::TrueTypeFace : cff ? TShownBy::CffFace : TShownBy::Nothing},
        {U'\u0378', trueType ? TShownBy::Replacement : TShownBy::Nothing}, // unassigned
    };
    const auto arial = [](TCanvas& aCanvas, const QString& aFace = QStringLiteral("Arial")) {
        aCanvas.GetFont()->SetName(aFace);
        aCanvas.GetFont()->SetHeight(-32);
        aCanvas.GetFont()->SetColor(clBlack);
        aCanvas.SetTextAlign(TA_LEFT | TA_BASELINE);
        aCanvas.SetBkMode(TRANSPARENT);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(uint32_t(c.Character));
        const QString character = QString::fromUcs4(&c.Character, 1);
        const QString text = QStringLiteral("H") + character + QStringLiteral("H");
        TFont font;
        font.SetName(QStringLiteral("Arial"));
        font.SetHeight(-32);
        const std::shared_ptr<const TFontInstance> measured = font.Instance();
        // The face fontconfig offers for the character, or for the
        // replacement character.
        const char32_t shownCharacter = c.ShownBy == TShownBy::Replacement ? U'\uFFFD' : c.Character;
        const QString shownFamily = c.ShownBy == TShownBy::OwnFace ? QStringLiteral("Arial")
                                    : c.ShownBy == TShownBy::Nothing
                                        ? QString()
                                        : FamilyCoveringCharacters(QStringLiteral("Arial"), {shownCharacter});
        // Checks the surroundings before the drawing. If the fonts on offer are not those the
        // table assumes, the test stops here instead of comparing with the wrong face.
        ASSERT_EQ(shownFamily.isEmpty(), c.ShownBy == TShownBy::Nothing) << shownFamily.toStdString();
        TFont shownFont;
        shownFont.SetName(shownFamily.isEmpty() ? QStringLiteral("Arial") : shownFamily);
        shownFont.SetHeight(-32);
        const std::shared_ptr<const TFontInstance> shown = shownFont.Instance();
        if (c.ShownBy == TShownBy::TrueTypeFace || c.ShownBy == TShownBy::CffFace) {
            EXPECT_EQ(shown->Face().Metrics().CffOutlines, c.ShownBy == TShownBy::CffFace);
        }
        const int32_t letter = measured->CharAdvance(U'H');
        // A character that no face shows still takes room: it has the advance of glyph 0 of
        // Arial's own face although nothing of that glyph may be drawn.
        const int32_t advance = c.ShownBy == TShownBy::Nothing ? measured->GlyphAdvance(0)
                                                               : shown->CharAdvance(shownCharacter);
        EXPECT_EQ(measured->TextWidth(text), 2 * letter + advance);
        EXPECT_EQ(measured->CharAdvances(text), (std::vector<int32_t>{letter, advance, letter}));
        for (const bool throughPainter : {false, true}) {
            SCOPED_TRACE(throughPainter ? "through a painter" : "on an image");
            const std::vector<std::string> drawn = DrawnRows(throughPainter, [&](TCanvas& aCanvas) {
                arial(aCanvas);
                aCanvas.TextOut(10, 40, text);
            });
            // The expected picture is put together from separate calls at the measured positions.
            // Both letters are drawn while Arial is selected, then the face changes for the
            // character between them. With nothing to show, the gap is simply left empty.
            const std::vector<std::string> expected = DrawnRows(throughPainter, [&](TCanvas& aCanvas) {
                arial(aCanvas);
                aCanvas.TextOut(10, 40, QStringLiteral("H"));
                aCanvas.TextOut(10 + letter + advance, 40, QStringLiteral("H"));
                if (c.ShownBy == TShownBy::Nothing)
                    return;
                arial(aCanvas, shownFamily);
                aCanvas.TextOut(10 + letter, 40, QString::fromUcs4(&shownCharacter, 1));
            });
            EXPECT_EQ(drawn, expected);
        }
    }
}

} // namespace

// A character Arial's face lacks, under a fontconfig that offers for it a
// TrueType face (and one with the replacement character for a character no
// face has), only CFF faces (and no replacement character), or nothing.
TEST(CanvasText, ACharacterIsDrawnWithTheGlyphItIsMeasuredWithAndNeverAsABox)
{
    // The same test runs as parent and as child. With the variable set it is the child and does
    // the checking; otherwise it starts itself by name under each offer. The name passed below
    // must therefore stay equal to the name of this test.
    if (qEnvironmentVariableIsSet(kFontOfferVariable)) {
        ExpectEachCharacterDrawnAsMeasured();
        return;
    }
    ExpectPassedUnderEachOffer(QStringLiteral("CanvasText.ACharacterIsDrawnWithTheGlyphItIsMeasuredWithAndNeverAsABox"),
                               kFontOfferVariable, FallbackFontOffers());
}
