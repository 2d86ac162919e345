#pragma once
// Raster routines of the enhanced controls: gradient fills in ten
// directions, the stretched drawing of a bitmap with one transparent colour,
// and a parent's background painted behind a control that looks
// transparent. Free functions without state; main thread only.
//
// Gradients other than the two plain end directions are painted off-screen
// and copied with one transfer, so a face never flickers. Linear gradients
// paint an 8-pixel strip and double it into place; box gradients paint one
// quadrant and mirror it; bands of one colour are one fill. The colour walks
// in 16.16 fixed point per component. The band step sets the shortest band:
// up to 8 it is that many pixels (0 counts as 1), above 8 it is
// 255 div step + 1 (linear and diagonal bands) or 256 div step + 1 (box
// bands); a band also ends where the colour changes once it is long enough.
// Diagonal bands are written straight into the picture's rows.

#include "platform/core/TypInfo.h"
#include "platform/graphics/Canvas.h"

#include <cstdint>

class TBitmap;
class TControl;

VELMIRA_ENUM(TGradientDirection, uint8_t, gdDiagonalUp, gdDiagonalDown, gdHorizontalEnd, gdHorizontalCenter,
             gdHorizontalBox, gdVerticalEnd, gdVerticalCenter, gdVerticalBox, gdSquareBox, gdBigSquareBox)

// Fills rect with the gradient: the two end directions through the canvas's
// own gradient fill, the others through PaintGradientBitmap.
void FillGradient(TCanvas& canvas, const TRect& rect, TGradientDirection direction, TColor startColor,
                  TColor stopColor, uint8_t step);
// Builds the gradient in a bitmap of the rect's size and draws it at the
// rect's top-left corner; nothing for a zero width or height.
void PaintGradientBitmap(TCanvas& canvas, const TRect& rect, TGradientDirection direction, TColor startColor,
                         TColor stopColor, uint8_t step);
// Bands mirrored about a centre: along x in an 8-pixel-high strip when x > 0,
// else along y in an 8-pixel-wide strip. The centre holds the stop colour,
// the far edge the start colour.
void PaintLinearBands(TCanvas& dc, int32_t x, int32_t y, int32_t length, TColor startColor, TColor stopColor,
                      uint8_t step);
// The top-left quadrant of a box gradient of width x height whose flat centre
// reaches xInset / yInset from the middle; solid start colour when the
// colours are equal, width < 5 or height <= 4.
void PaintBoxBands(TCanvas& dc, int32_t width, int32_t height, int32_t xInset, int32_t yInset, TColor startColor,
                   TColor stopColor, uint8_t step);
// A diagonal gradient over width x height of a 32-bit bitmap, written
// straight into its rows: width > 0 from the bottom-left corner (start
// colour) to the top-right; width < 0 mirrored, from the bottom-right corner
// (stop colour) to the top-left.
void PaintDiagonalBands(TBitmap& bitmap, int32_t width, int32_t height, TColor startColor, TColor stopColor,
                        uint8_t step);
// Fills totalWidth x totalHeight at (x, y) by doubling the painted strip
// downward, then rightward.
void ReplicateStripBlit(TCanvas& dc, int32_t x, int32_t y, int32_t totalWidth, int32_t totalHeight, int32_t stripWidth,
                        int32_t stripHeight, uint32_t rop);
// Mirrors the top-left quadrant of width x height at (x, y) into the other three.
void MirrorQuadrantBlit(TCanvas& dc, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop);
// Stretches source's sourceRect onto dest, leaving the canvas where the
// source shows the transparent colour.
void DrawBitmapTransparentStretched(TCanvas& canvas, TBitmap& source, const TRect& dest, const TRect& sourceRect,
                                    TColor transparentColor);
// Has the control's parent paint its background (WM_ERASEBKGND, then
// WM_PRINTCLIENT) into dc, moved so the control's corner is dc's origin.
// With invalidateParent, a parent that is neither a custom control nor a
// form is invalidated too.
void PaintParentBackground(TControl* control, TCanvas& dc, bool invalidateParent);
