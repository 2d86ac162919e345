#pragma once
// The canvas every drawing of the system goes through, with the drawing
// objects it holds (font, pen, brush) and the constants of the Windows
// drawing calls it stands in for.
//
// TCanvas is abstract. It keeps everything a device context keeps (the
// selected font, pen and brush, background mode and colour, text colour and
// alignment, the mix mode, the mapping from logical to device coordinates,
// the world transform, the clip region, the current position and the stack
// of saved states) and turns the canvas calls into a small set of drawing
// primitives in logical coordinates that its descendants carry out: the
// painter canvas (PainterCanvas.h) draws them on pixels or a printer, and a
// metafile canvas records each as one metafile record. Before a primitive
// that uses a drawing object, a changed object is announced through
// StateChanged (ccPen, ccBrush, ccFont), so a recorder writes the object and
// its selection exactly when the device context would get a new one; every
// other state change is announced as it happens.
//
// As the platform's canvas does, changing the brush sets the background mode
// and colour (opaque in the brush colour for a solid brush, transparent
// otherwise), changing the pen sets the mix mode from the pen's Mode, and
// changing the font sets the text colour. Text is measured and drawn with the
// same integer advances from the font engine (FontEngine.h).

#include "platform/core/Classes.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/FontEngine.h"
#include "platform/graphics/Region.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class TDib;
class TGraphic;

// ---------------------------------------------------------------------------
// Constants of the drawing calls

// Background modes.
constexpr int32_t TRANSPARENT = 1, OPAQUE = 2;

// Mix modes of pens and fills (SetROP2): result bits from pen P and destination D.
constexpr int32_t R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4, R2_MASKPENNOT = 5,
                  R2_NOT = 6, R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9, R2_NOTXORPEN = 10, R2_NOP = 11,
                  R2_MERGENOTPEN = 12, R2_COPYPEN = 13, R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16;

// Raster operations of block transfers: bits 16..23 are the truth table of
// pattern P, source S and destination D (bit P*4 + S*2 + D).
constexpr uint32_t SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
                   SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008, NOTSRCERASE = 0x001100A6,
                   MERGECOPY = 0x00C000CA, MERGEPAINT = 0x00BB0226, PATCOPY = 0x00F00021, PATPAINT = 0x00FB0A09,
                   PATINVERT = 0x005A0049, DSTINVERT = 0x00550009, BLACKNESS = 0x00000042,
                   WHITENESS = 0x00FF0062;
// Where the source is white take the pattern, elsewhere keep the destination:
// the mask operation of transparent drawing through a monochrome mask.
constexpr uint32_t ROP_DSPDxax = 0x00E20746;

using TCopyMode = int32_t;
constexpr TCopyMode cmBlackness = BLACKNESS, cmDstInvert = DSTINVERT, cmMergeCopy = MERGECOPY,
                    cmMergePaint = MERGEPAINT, cmNotSrcCopy = NOTSRCCOPY, cmNotSrcErase = NOTSRCERASE,
                    cmPatCopy = PATCOPY, cmPatInvert = PATINVERT, cmPatPaint = PATPAINT, cmSrcAnd = SRCAND,
                    cmSrcCopy = SRCCOPY, cmSrcErase = SRCERASE, cmSrcInvert = SRCINVERT, cmSrcPaint = SRCPAINT,
                    cmWhiteness = WHITENESS;

// Text alignment (SetTextAlign).
constexpr uint32_t TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0,
                   TA_BOTTOM = 8, TA_BASELINE = 24;
constexpr uint32_t TA_HORZMASK = 6, TA_VERTMASK = 24;

// ExtTextOut options.
constexpr uint32_t ETO_OPAQUE = 0x0002, ETO_CLIPPED = 0x0004;

// DrawText formats (TextDraw.h).
constexpr uint32_t DT_TOP = 0, DT_LEFT = 0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
                   DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_TABSTOP = 0x80,
                   DT_NOCLIP = 0x100, DT_EXTERNALLEADING = 0x200, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800,
                   DT_EDITCONTROL = 0x2000, DT_PATH_ELLIPSIS = 0x4000, DT_END_ELLIPSIS = 0x8000, DT_RTLREADING = 0x20000,
                   DT_WORD_ELLIPSIS = 0x40000, DT_NOFULLWIDTHCHARBREAK = 0x80000, DT_HIDEPREFIX = 0x100000,
                   DT_PREFIXONLY = 0x200000;

// Stretch modes.
constexpr int32_t BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4;
// Mapping modes: device pixels, the fixed metric and English units (y up),
// and the two scalable ones.
constexpr int32_t MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5,
                  MM_TWIPS = 6, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;
// Arc directions and the font mapper's aspect filtering.
constexpr int32_t AD_COUNTERCLOCKWISE = 1, AD_CLOCKWISE = 2;
constexpr uint32_t ASPECT_FILTERING = 1;
// Graphics modes and world-transform changes.
constexpr int32_t GM_COMPATIBLE = 1, GM_ADVANCED = 2;
constexpr int32_t MWT_IDENTITY = 1, MWT_LEFTMULTIPLY = 2, MWT_RIGHTMULTIPLY = 3;
// Flood fill kinds.
constexpr int32_t FLOODFILLBORDER = 0, FLOODFILLSURFACE = 1;

// Pen styles as the device context knows them.
constexpr uint32_t PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
                   PS_INSIDEFRAME = 6, PS_ALTERNATE = 8, PS_STYLE_MASK = 0x0000000F, PS_ENDCAP_ROUND = 0,
                   PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200, PS_ENDCAP_MASK = 0xF00, PS_JOIN_ROUND = 0,
                   PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000, PS_JOIN_MASK = 0xF000, PS_COSMETIC = 0,
                   PS_GEOMETRIC = 0x10000, PS_TYPE_MASK = 0xF0000;
// Brush styles and hatches.
constexpr uint32_t BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2, BS_PATTERN = 3, BS_DIBPATTERNPT = 6;
constexpr uint32_t HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4,
                   HS_DIAGCROSS = 5;

// Gradient fills and alpha blending.
constexpr uint32_t GRADIENT_FILL_RECT_H = 0, GRADIENT_FILL_RECT_V = 1;
constexpr uint8_t AC_SRC_OVER = 0, AC_SRC_ALPHA = 1;

// Device capabilities (GetDeviceCaps) and device technologies.
constexpr int32_t TECHNOLOGY = 2, HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10, BITSPIXEL = 12,
                  PLANES = 14, NUMCOLORS = 24, LOGPIXELSX = 88, LOGPIXELSY = 90, PHYSICALWIDTH = 110,
                  PHYSICALHEIGHT = 111, PHYSICALOFFSETX = 112, PHYSICALOFFSETY = 113;
constexpr int32_t DT_RASDISPLAY = 1, DT_RASPRINTER = 2, DT_METAFILE = 5;

// GetPixel's answer outside the surface or clip, or on a device without pixels.
constexpr TColor CLR_INVALID = static_cast<TColor>(0xFFFFFFFF);

// DrawEdge.
constexpr uint32_t BDR_RAISEDOUTER = 0x1, BDR_SUNKENOUTER = 0x2, BDR_RAISEDINNER = 0x4, BDR_SUNKENINNER = 0x8,
                   BDR_OUTER = 0x3, BDR_INNER = 0xC, BDR_RAISED = 0x5, BDR_SUNKEN = 0xA;
constexpr uint32_t EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER, EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
                   EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER, EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr uint32_t BF_LEFT = 0x1, BF_TOP = 0x2, BF_RIGHT = 0x4, BF_BOTTOM = 0x8, BF_TOPLEFT = 0x3,
                   BF_TOPRIGHT = 0x6, BF_BOTTOMLEFT = 0x9, BF_BOTTOMRIGHT = 0xC, BF_RECT = 0xF,
                   BF_MIDDLE = 0x800, BF_SOFT = 0x1000, BF_ADJUST = 0x2000, BF_FLAT = 0x4000, BF_MONO = 0x8000;

// DrawFrameControl kinds and states.
constexpr uint32_t DFC_CAPTION = 1, DFC_MENU = 2, DFC_SCROLL = 3, DFC_BUTTON = 4;
constexpr uint32_t DFCS_CAPTIONCLOSE = 0x0, DFCS_CAPTIONMIN = 0x1, DFCS_CAPTIONMAX = 0x2,
                   DFCS_CAPTIONRESTORE = 0x3, DFCS_CAPTIONHELP = 0x4, DFCS_MENUARROW = 0x0, DFCS_MENUCHECK = 0x1,
                   DFCS_MENUBULLET = 0x2, DFCS_SCROLLUP = 0x0, DFCS_SCROLLDOWN = 0x1, DFCS_SCROLLLEFT = 0x2,
                   DFCS_SCROLLRIGHT = 0x3, DFCS_SCROLLCOMBOBOX = 0x5, DFCS_SCROLLSIZEGRIP = 0x8,
                   DFCS_BUTTONCHECK = 0x0, DFCS_BUTTONRADIO = 0x4, DFCS_BUTTON3STATE = 0x8,
                   DFCS_BUTTONPUSH = 0x10, DFCS_INACTIVE = 0x100, DFCS_PUSHED = 0x200, DFCS_CHECKED = 0x400,
                   DFCS_TRANSPARENT = 0x800, DFCS_HOT = 0x1000, DFCS_ADJUSTRECT = 0x2000, DFCS_FLAT = 0x4000,
                   DFCS_MONO = 0x8000;

// number * numerator / denominator in 64 bits, rounded half away from zero;
// -1 when the denominator is 0 or the result does not fit, as MulDiv answers.
int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator);

// ---------------------------------------------------------------------------
// Drawing objects

// The base of fonts, pens and brushes: a persistent description whose changes
// are told through OnChange.
class TGraphicsObject : public TPersistent {
    VELMIRA_CLASS(TGraphicsObject, TPersistent)

public:
    std::function<void(TObject*)> OnChange;

protected:
    void Changed();
    // Takes a new description, telling of the change when there is one.
    template <class TData> void Store(TData& data, const TData& value)
    {
        if (value == data)
            return;
        data = value;
        Changed();
    }
};

// Font output qualities.
constexpr uint8_t DEFAULT_QUALITY = 0, NONANTIALIASED_QUALITY = 3, ANTIALIASED_QUALITY = 4;

VELMIRA_ENUM(TFontStyle, uint8_t, fsBold, fsItalic, fsUnderline, fsStrikeOut)
using TFontStyles = TSet<TFontStyle>;
VELMIRA_ENUM(TFontPitch, uint8_t, fpDefault, fpVariable, fpFixed)
using TFontCharset = uint8_t;

struct TFontData {
    QString Name = QStringLiteral("Tahoma");
    int32_t Height = -11; // 8 points at 96 pixels per inch
    TFontStyles Style;
    TFontCharset Charset = DEFAULT_CHARSET;
    int32_t Orientation = 0; // tenths of a degree, counter-clockwise
    TFontPitch Pitch = fpDefault;
    TColor Color = clWindowText;
    int32_t PixelsPerInch = 96;
    uint8_t Quality = DEFAULT_QUALITY;

    friend bool operator==(const TFontData&, const TFontData&) = default;
};

class TFont : public TGraphicsObject {
    VELMIRA_CLASS(TFont, TGraphicsObject)

public:
    TFont() = default;

    // Takes the description of another font; EConvertError for other classes.
    void Assign(TPersistent* source) override;

    const QString& GetName() const { return FData.Name; }
    void SetName(const QString& value) { Set(&TFontData::Name, value); }
    // Negative: the character height in pixels; positive: the cell height.
    int32_t GetHeight() const { return FData.Height; }
    void SetHeight(int32_t value) { Set(&TFontData::Height, value); }
    // Points: -MulDiv(Height, 72, PixelsPerInch); setting it sets Height to
    // -MulDiv(Size, PixelsPerInch, 72).
    int32_t GetSize() const;
    void SetSize(int32_t value);
    const TFontStyles& GetStyle() const { return FData.Style; }
    void SetStyle(const TFontStyles& value) { Set(&TFontData::Style, value); }
    TFontCharset GetCharset() const { return FData.Charset; }
    void SetCharset(TFontCharset value) { Set(&TFontData::Charset, value); }
    int32_t GetOrientation() const { return FData.Orientation; }
    void SetOrientation(int32_t value) { Set(&TFontData::Orientation, value); }
    TFontPitch GetPitch() const { return FData.Pitch; }
    void SetPitch(TFontPitch value) { Set(&TFontData::Pitch, value); }
    TColor GetColor() const { return FData.Color; }
    void SetColor(TColor value) { Set(&TFontData::Color, value); }
    // How glyph edges are drawn: NONANTIALIASED_QUALITY inks whole pixels
    // only; every other value smooths them.
    uint8_t GetQuality() const { return FData.Quality; }
    void SetQuality(uint8_t value) { Set(&TFontData::Quality, value); }
    // The resolution Size is counted in; changing it keeps Height.
    int32_t GetPixelsPerInch() const { return FData.PixelsPerInch; }
    void SetPixelsPerInch(int32_t value);

    const TFontData& GetData() const { return FData; }
    void SetData(const TFontData& value);
    // The request handed to the font engine.
    TLogFont GetLogFont() const;
    // The engine's font for this description, made on first use after a change.
    const std::shared_ptr<const TFontInstance>& Instance() const;

private:
    template <class T> void Set(T TFontData::*field, const T& value)
    {
        TFontData data = FData;
        data.*field = value;
        SetData(data);
    }

    TFontData FData;
    mutable std::shared_ptr<const TFontInstance> FInstance;
};

VELMIRA_ENUM(TPenStyle, uint8_t, psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame)
VELMIRA_ENUM(TPenMode, uint8_t, pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
             pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor)
VELMIRA_ENUM(TPenEndCap, uint8_t, pecRound, pecSquare, pecFlat)
VELMIRA_ENUM(TPenJoin, uint8_t, pjRound, pjBevel, pjMiter)

// The mix mode (R2_*) of a pen mode.
int32_t PenModeToROP2(TPenMode mode);

// A pen as the device context holds it: PS_* style bits, width in logical
// units (0 and 1 make a cosmetic one-pixel pen unless PS_GEOMETRIC is set)
// and an RGB colour.
struct TLogPen {
    uint32_t Style = PS_SOLID;
    int32_t Width = 1;
    TColor Color = clBlack;

    friend bool operator==(const TLogPen&, const TLogPen&) = default;
};

struct TPenData {
    TColor Color = clBlack;
    TPenMode Mode = pmCopy;
    TPenStyle Style = psSolid;
    int32_t Width = 1;
    // A geometric pen keeps its style at any width, scales with the mapping
    // and ends and joins as EndCap and Join say; the plain pen is cosmetic at
    // width 1 and draws solid, round-capped lines when wider.
    bool Geometric = false;
    TPenEndCap EndCap = pecRound;
    TPenJoin Join = pjRound;

    friend bool operator==(const TPenData&, const TPenData&) = default;
};

class TPen : public TGraphicsObject {
    VELMIRA_CLASS(TPen, TGraphicsObject)

public:
    TPen() = default;

    void Assign(TPersistent* source) override;

    TColor GetColor() const { return FData.Color; }
    void SetColor(TColor value) { Set(&TPenData::Color, value); }
    TPenMode GetMode() const { return FData.Mode; }
    void SetMode(TPenMode value) { Set(&TPenData::Mode, value); }
    TPenStyle GetStyle() const { return FData.Style; }
    void SetStyle(TPenStyle value) { Set(&TPenData::Style, value); }
    int32_t GetWidth() const { return FData.Width; }
    // Negative widths are ignored, as the platform's pen does.
    void SetWidth(int32_t value);
    bool GetGeometric() const { return FData.Geometric; }
    void SetGeometric(bool value) { Set(&TPenData::Geometric, value); }
    TPenEndCap GetEndCap() const { return FData.EndCap; }
    void SetEndCap(TPenEndCap value) { Set(&TPenData::EndCap, value); }
    TPenJoin GetJoin() const { return FData.Join; }
    void SetJoin(TPenJoin value) { Set(&TPenData::Join, value); }

    const TPenData& GetData() const { return FData; }
    void SetData(const TPenData& value);
    TLogPen GetLogPen() const { return LogPenOf(FData); }
    static TLogPen LogPenOf(const TPenData& data);

private:
    template <class T> void Set(T TPenData::*field, const T& value)
    {
        TPenData data = FData;
        data.*field = value;
        SetData(data);
    }

    TPenData FData;
};

VELMIRA_ENUM(TBrushStyle, uint8_t, bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross,
             bsDiagCross)

// A brush as the device context holds it. A pattern brush tiles its bitmap
// (any size, its own colours) from the brush origin.
struct TLogBrush {
    uint32_t Style = BS_SOLID;
    TColor Color = clWhite; // RGB
    uint32_t Hatch = 0;
    std::shared_ptr<const TDib> Pattern;

    friend bool operator==(const TLogBrush&, const TLogBrush&) = default;
};

struct TBrushData {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
    std::shared_ptr<const TDib> Pattern;
    // A one-bit pattern painted as a monochrome bitmap is: 0 bits in the
    // device context's text colour, 1 bits in its background colour.
    bool Monochrome = false;

    friend bool operator==(const TBrushData&, const TBrushData&) = default;
};

class TBrush : public TGraphicsObject {
    VELMIRA_CLASS(TBrush, TGraphicsObject)

public:
    TBrush() = default;

    void Assign(TPersistent* source) override;

    TColor GetColor() const { return FData.Color; }
    // Setting a colour makes a clear brush solid, as the platform does.
    void SetColor(TColor value);
    TBrushStyle GetStyle() const { return FData.Style; }
    void SetStyle(TBrushStyle value) { Set(&TBrushData::Style, value); }
    // The pattern bitmap; while one is set the brush paints with it whatever
    // its style (null clears it).
    const std::shared_ptr<const TDib>& GetPattern() const { return FData.Pattern; }
    void SetPattern(const std::shared_ptr<const TDib>& value) { Set(&TBrushData::Pattern, value); }
    // The pattern as a monochrome bitmap (its colours from the device
    // context's text and background colours); a pattern of more bits keeps
    // its own colours.
    void SetMonochromePattern(const std::shared_ptr<const TDib>& value);

    const TBrushData& GetData() const { return FData; }
    void SetData(const TBrushData& value);
    TLogBrush GetLogBrush() const { return LogBrushOf(FData); }
    static TLogBrush LogBrushOf(const TBrushData& data);
    // A solid brush of a colour, for fills that must not touch the canvas's brush.
    static TBrushData Solid(TColor color) { return {color, bsSolid, nullptr, false}; }

private:
    template <class T> void Set(T TBrushData::*field, const T& value)
    {
        TBrushData data = FData;
        data.*field = value;
        SetData(data);
    }

    TBrushData FData;
};

// ---------------------------------------------------------------------------
// Values the canvas calls take

// x' = x * eM11 + y * eM21 + eDx, y' = x * eM12 + y * eM22 + eDy.
struct TXForm {
    float eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;

    friend bool operator==(const TXForm&, const TXForm&) = default;
};
// The transform that applies a, then b.
TXForm CombineTransform(const TXForm& a, const TXForm& b);

// A corner of a gradient: position and colour channels scaled to 0..0xFF00.
struct TTriVertex {
    int32_t x = 0;
    int32_t y = 0;
    uint16_t Red = 0;
    uint16_t Green = 0;
    uint16_t Blue = 0;
    uint16_t Alpha = 0;
};
struct TGradientRect {
    uint32_t UpperLeft = 0;
    uint32_t LowerRight = 0;
};

struct TBlendFunction {
    uint8_t BlendOp = AC_SRC_OVER;
    uint8_t BlendFlags = 0;
    uint8_t SourceConstantAlpha = 255;
    uint8_t AlphaFormat = 0; // AC_SRC_ALPHA: the source carries premultiplied alpha
};

// What GetDeviceCaps answers for a device.
struct TDeviceCaps {
    int32_t Technology = DT_RASDISPLAY;
    int32_t HorzRes = 0; // pixels
    int32_t VertRes = 0;
    int32_t LogPixelsX = 96;
    int32_t LogPixelsY = 96;
    int32_t BitsPixel = 32;
    // Printers: the whole sheet and where the printable area starts on it.
    int32_t PhysicalWidth = 0;
    int32_t PhysicalHeight = 0;
    int32_t PhysicalOffsetX = 0;
    int32_t PhysicalOffsetY = 0;

    friend bool operator==(const TDeviceCaps&, const TDeviceCaps&) = default;
};

class TCanvas;

// The pixels a transfer reads: a device-independent bitmap (rectangles in its
// pixels, row 0 at the top) or another canvas.
struct TBlitSource {
    TBlitSource(const TDib& dib) : Dib(&dib) {}
    TBlitSource(const TCanvas& canvas) : Canvas(&canvas) {}

    const TDib* Dib = nullptr;
    const TCanvas* Canvas = nullptr;
};

// The kinds of elliptic arc.
enum class TArcKind { Arc, Chord, Pie };

// The state items StateChanged announces.
enum class TCanvasChange {
    ccPen,
    ccBrush,
    ccFont,
    ccBkMode,
    ccBkColor,
    ccTextColor,
    ccTextAlign,
    ccROP2,
    ccPolyFillMode,
    ccStretchBltMode,
    ccBrushOrg,
    ccMapMode,
    ccWindowOrg,
    ccWindowExt,
    ccViewportOrg,
    ccViewportExt,
    ccGraphicsMode,
    ccWorldTransform,
    ccClip,
    ccPenPos,
    ccTextJustification,
    ccArcDirection,
    ccMapperFlags,
    ccMetaRgn
};

// The path calls a recording canvas writes down as they come.
enum class TPathCall { pcBegin, pcEnd, pcAbort, pcCloseFigure, pcFill, pcStroke, pcStrokeAndFill, pcSelectClip };

// The state SaveDC saves and RestoreDC brings back.
struct TCanvasState {
    int32_t BkMode = OPAQUE;
    TColor BkColor = clWhite;
    TColor TextColor = clBlack;
    uint32_t TextAlign = TA_LEFT | TA_TOP;
    int32_t ROP2 = R2_COPYPEN;
    int32_t PolyFillMode = ALTERNATE;
    int32_t StretchBltMode = BLACKONWHITE;
    TPoint BrushOrg;
    int32_t MapMode = MM_TEXT;
    TPoint WindowOrg;
    TSize WindowExt{1, 1};
    TPoint ViewportOrg;
    TSize ViewportExt{1, 1};
    int32_t GraphicsMode = GM_COMPATIBLE;
    TXForm WorldTransform;
    std::optional<TRegion> Clip; // device coordinates; none: the whole surface
    // The clip is never wider than the meta region (device coordinates; none:
    // no limit).
    std::optional<TRegion> MetaRgn;
    int32_t ArcDirection = AD_COUNTERCLOCKWISE;
    uint32_t MapperFlags = 0;
    TPoint PenPos;
    int32_t BreakExtra = 0;
    int32_t BreakCount = 0;
    TFontData Font;
    TPenData Pen;
    TBrushData Brush;
};

VELMIRA_ENUM(TFillStyle, uint8_t, fsSurface, fsBorder)

class TCanvas : public TPersistent {
    VELMIRA_CLASS(TCanvas, TPersistent)

public:
    ~TCanvas() override;

    // --- Drawing objects
    TFont* GetFont() const { return FFont.get(); }
    void SetFont(TFont* value) { FFont->Assign(value); }
    TPen* GetPen() const { return FPen.get(); }
    void SetPen(TPen* value) { FPen->Assign(value); }
    TBrush* GetBrush() const { return FBrush.get(); }
    void SetBrush(TBrush* value) { FBrush->Assign(value); }
    TCopyMode GetCopyMode() const { return FCopyMode; }
    void SetCopyMode(TCopyMode value) { FCopyMode = value; }
    // ETO_* options added to every TextOut and TextRect.
    uint32_t GetTextFlags() const { return FTextFlags; }
    void SetTextFlags(uint32_t value) { FTextFlags = value; }
    TPoint GetPenPos() const { return FState.PenPos; }
    void SetPenPos(const TPoint& value) { MoveTo(value.X, value.Y); }

    // --- Lines and shapes (logical coordinates). Lines, polylines and arcs
    // leave out their last pixel; shapes cover their rectangle without its
    // right and bottom edge, pen included (a null pen fills one pixel less on
    // those sides; an inside-frame pen stays within the rectangle however
    // wide).
    void MoveTo(int32_t x, int32_t y);
    void LineTo(int32_t x, int32_t y);
    void Polyline(const std::vector<TPoint>& points);
    // 3n + 1 points: a start, then two control points and an end per curve.
    void PolyBezier(const std::vector<TPoint>& points);
    void Polygon(const std::vector<TPoint>& points);
    void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void Rectangle(const TRect& rect) { Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom); }
    void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void Ellipse(const TRect& rect) { Ellipse(rect.Left, rect.Top, rect.Right, rect.Bottom); }
    void RoundRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3);
    // The part of the ellipse in x1..y2 from the radial through (x3, y3) to
    // the radial through (x4, y4), in the arc direction (counter-clockwise
    // unless set otherwise); the chord closes it with a straight line, the pie
    // with the two radials.
    void Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4);
    void Chord(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4);
    void Pie(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4);
    // A line from the pen position to the start of the arc of the circle
    // around (x, y), then the arc: startAngle degrees from the x axis,
    // sweeping counter-clockwise for a positive sweep whatever the arc
    // direction; the pen ends at the arc's end.
    void AngleArc(int32_t x, int32_t y, uint32_t radius, double startAngle, double sweepAngle);
    // From the pen position through the points, which move it to the last.
    void PolylineTo(const std::vector<TPoint>& points);
    // 3n points: two control points and an end per curve, from the pen position.
    void PolyBezierTo(const std::vector<TPoint>& points);
    // Several polygons filled as one by the fill mode (holes where they
    // overlap under ALTERNATE), each outlined; counts give the points of each.
    void PolyPolygon(const std::vector<TPoint>& points, const std::vector<int32_t>& counts);

    // --- Fills
    // The brush over the rectangle (nothing when it is empty).
    void FillRect(const TRect& rect);
    // A one-unit frame inside the rectangle, painted with the brush.
    void FrameRect(const TRect& rect);
    // A solid colour over the rectangle without touching the brush.
    void FillSolidRect(const TRect& rect, TColor color);
    // The brush over the rectangle through a raster operation (pattern and
    // destination; the source of the operation counts as black).
    void PatBlt(const TRect& rect, uint32_t rop);
    void InvertRect(const TRect& rect) { PatBlt(rect, DSTINVERT); }
    // The focus rectangle: every other pixel of the frame inverted, so a
    // second call takes it away.
    void DrawFocusRect(const TRect& rect);
    // Regions in logical coordinates.
    void FillRgn(const TRegion& region);
    void FillRgn(const TRegion& region, const TBrushData& brush);
    void FrameRgn(const TRegion& region, int32_t width, int32_t height);
    void FrameRgn(const TRegion& region, const TBrushData& brush, int32_t width, int32_t height);
    void InvertRgn(const TRegion& region);
    // Rectangles filled with colours interpolated between their corners.
    void GradientFill(const std::vector<TTriVertex>& vertices, const std::vector<TGradientRect>& rects,
                      uint32_t mode);
    // Fills with the brush from (x, y): the area bordered by the colour
    // (fsBorder) or the area of that colour (fsSurface). False where the
    // device has no pixels to look at.
    bool FloodFill(int32_t x, int32_t y, TColor color, TFillStyle style);
    bool ExtFloodFill(int32_t x, int32_t y, TColor color, int32_t fillType);

    // --- Pixels
    TColor GetPixel(int32_t x, int32_t y);
    void SetPixel(int32_t x, int32_t y, TColor color);

    // --- Block transfers. Destination rectangles are logical; a source
    // rectangle is in the pixels of a bitmap or in the logical coordinates of
    // a source canvas. A negative width or height (Right < Left) mirrors.
    // CopyRect stretches with CopyMode. Draw and StretchDraw have the graphic
    // draw itself (at its size, or stretched to the rectangle); nothing for
    // a null or empty graphic.
    void CopyRect(const TRect& dest, const TCanvas& canvas, const TRect& source);
    void Draw(int32_t x, int32_t y, TGraphic* graphic);
    void StretchDraw(const TRect& rect, TGraphic* graphic);
    void BitBlt(int32_t x, int32_t y, int32_t width, int32_t height, const TBlitSource& source, int32_t sx,
                int32_t sy, uint32_t rop);
    void StretchBlt(const TRect& dest, const TBlitSource& source, const TRect& src, uint32_t rop);
    // Copies leaving out the source pixels of the transparent colour.
    void TransparentBlt(const TRect& dest, const TBlitSource& source, const TRect& src, TColor transparent);
    // Blends the source over the destination (no mirroring).
    void AlphaBlend(const TRect& dest, const TBlitSource& source, const TRect& src, const TBlendFunction& blend);
    // The device pixels of a rectangle as a 32-bit bitmap; EInvalidGraphicOperation
    // on a device whose pixels cannot be read.
    virtual TDib CopyToDib(const TRect& deviceRect) const;

    // --- Text
    // At (x, y) by the text alignment, with the background of OPAQUE mode;
    // the pen position then moves right by the text's width.
    void TextOut(int32_t x, int32_t y, const QString& text);
    // Clipped to the rectangle, which is filled first unless the brush is clear.
    void TextRect(const TRect& rect, int32_t x, int32_t y, const QString& text);
    // dx, when given, holds one advance per UTF-16 character; otherwise the
    // font's advances are used, spread by SetTextJustification.
    void ExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect* rect, const QString& text,
                    const std::vector<int32_t>* dx = nullptr);
    TSize TextExtent(const QString& text);
    int32_t TextWidth(const QString& text) { return TextExtent(text).cx; }
    int32_t TextHeight(const QString& text) { return TextExtent(text).cy; }
    // GetTextExtentExPoint: how many characters fit in maxExtent, and the
    // extent after each character when asked.
    int32_t TextFit(const QString& text, int32_t maxExtent, std::vector<int32_t>* extents = nullptr);
    // The advances TextOut would use.
    std::vector<int32_t> TextAdvances(const QString& text);
    TTextMetric GetTextMetrics();
    // Text with tab stops relative to tabOrigin: no stops means a stop every
    // 8 average character widths, one stop a regular interval, several the
    // given positions (then the default interval past the last). Returns the
    // extent.
    TSize TabbedTextOut(int32_t x, int32_t y, const QString& text, const std::vector<int32_t>& tabStops,
                        int32_t tabOrigin);
    TSize GetTabbedTextExtent(const QString& text, const std::vector<int32_t>& tabStops);
    // The advances of a tabbed text, a tab advancing to its stop.
    std::vector<int32_t> TabbedAdvances(const QString& text, const std::vector<int32_t>& tabStops,
                                        int32_t startX, int32_t tabOrigin);

    // --- Device-context state
    int32_t GetBkMode() const { return FState.BkMode; }
    int32_t SetBkMode(int32_t mode);
    TColor GetBkColor() const { return FState.BkColor; }
    TColor SetBkColor(TColor color);
    TColor GetTextColor() const { return FState.TextColor; }
    TColor SetTextColor(TColor color);
    uint32_t GetTextAlign() const { return FState.TextAlign; }
    uint32_t SetTextAlign(uint32_t align);
    int32_t GetROP2() const { return FState.ROP2; }
    int32_t SetROP2(int32_t mode);
    int32_t GetPolyFillMode() const { return FState.PolyFillMode; }
    int32_t SetPolyFillMode(int32_t mode);
    int32_t GetStretchBltMode() const { return FState.StretchBltMode; }
    int32_t SetStretchBltMode(int32_t mode);
    TPoint GetBrushOrg() const { return FState.BrushOrg; }
    TPoint SetBrushOrg(const TPoint& origin);
    // extra pixels spread over count break characters in the texts that follow.
    void SetTextJustification(int32_t extra, int32_t count);
    int32_t GetArcDirection() const { return FState.ArcDirection; }
    // AD_COUNTERCLOCKWISE or AD_CLOCKWISE; 0 (nothing changes) for others.
    int32_t SetArcDirection(int32_t direction);
    uint32_t GetMapperFlags() const { return FState.MapperFlags; }
    uint32_t SetMapperFlags(uint32_t flags);
    // The aspect ratio fonts are matched for: the device's with
    // ASPECT_FILTERING in the mapper flags, else none (0 x 0).
    TSize GetAspectRatioFilter() const;

    int32_t GetMapMode() const { return FState.MapMode; }
    int32_t SetMapMode(int32_t mode);
    TPoint GetWindowOrg() const { return FState.WindowOrg; }
    TPoint SetWindowOrg(const TPoint& origin);
    TPoint OffsetWindowOrg(int32_t dx, int32_t dy);
    TSize GetWindowExt() const { return FState.WindowExt; }
    TSize SetWindowExt(const TSize& extent);
    TPoint GetViewportOrg() const { return FState.ViewportOrg; }
    TPoint SetViewportOrg(const TPoint& origin);
    TPoint OffsetViewportOrg(int32_t dx, int32_t dy);
    TSize GetViewportExt() const { return FState.ViewportExt; }
    TSize SetViewportExt(const TSize& extent);
    // Multiplies the extent by num / denom on each axis; false (nothing
    // changes) for a zero denominator or result, or a fixed mapping mode.
    bool ScaleWindowExt(int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom);
    bool ScaleViewportExt(int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom);
    int32_t GetGraphicsMode() const { return FState.GraphicsMode; }
    int32_t SetGraphicsMode(int32_t mode);
    const TXForm& GetWorldTransform() const { return FState.WorldTransform; }
    void SetWorldTransform(const TXForm& transform);
    void ModifyWorldTransform(const TXForm& transform, int32_t mode);
    // World, then window-to-viewport: the whole logical-to-device mapping.
    TXForm LogicalToDevice() const;
    TPointF LPtoDPF(const TPointF& point) const;
    TPoint LPtoDP(const TPoint& point) const;
    TPoint DPtoLP(const TPoint& point) const;
    // The device pixels a logical rectangle covers (corners mapped and rounded).
    TRect LPtoDP(const TRect& rect) const;

    // Saves the state; returns the new depth of the stack.
    int32_t SaveDC();
    // A positive level restores the state the level-th SaveDC saved, a
    // negative one counts back from the last. False for a level not on the stack.
    bool RestoreDC(int32_t savedDC);

    // Clipping. Regions given to SelectClipRgn and returned by GetClipRgn are
    // in device coordinates; rectangles are logical. Each call answers the
    // complexity of the new clip region.
    int32_t SelectClipRgn(const TRegion* region);
    int32_t ExtSelectClipRgn(const TRegion* region, int32_t mode);
    int32_t IntersectClipRect(const TRect& rect);
    int32_t ExcludeClipRect(const TRect& rect);
    int32_t OffsetClipRgn(int32_t dx, int32_t dy);
    // The clip as it stands becomes the meta region and the clip goes back
    // to none: later clips never reach beyond it. Answers its complexity.
    int32_t SetMetaRgn();
    // 1 and the region when there is a clip region, 0 when there is none.
    int32_t GetClipRgn(TRegion& region) const;
    // The logical bounds of what can be drawn on.
    int32_t GetClipBox(TRect& rect) const;
    TRect GetClipRect() const;
    bool PtVisible(int32_t x, int32_t y) const;
    bool RectVisible(const TRect& rect) const;
    // The device region drawing is limited to: the clip region within the surface.
    TRegion VisibleRegion() const;
    // The device pixels of a logical rectangle or region.
    TRegion LogicalRectRegion(const TRect& rect) const;
    TRegion LogicalToDeviceRegion(const TRegion& region) const;
    const TCanvasState& State() const { return FState; }

    // --- Paths. Between BeginPath and EndPath the lines and shapes drawn
    // (lines, polylines, Béziers, polygons, rectangles, ellipses, rounded
    // rectangles, arcs, chords, pies) are collected as figures in device
    // coordinates instead of painted; text is not drawn. CloseFigure closes
    // the figure being drawn. WidenPath turns the path into the outline the
    // current pen would paint; PathToRegion gives the pixels the figures
    // cover under the fill mode. FillPath fills that with the brush,
    // StrokePath draws the figures with the pen at its device width,
    // SelectClipPath combines the region into the clip by the mode (RGN_*).
    // Each of these discards the path and answers false / an empty region
    // without a closed path.
    void BeginPath();
    void EndPath();
    void AbortPath();
    bool CloseFigure();
    bool WidenPath();
    TRegion PathToRegion();
    bool FillPath();
    bool StrokePath();
    bool StrokeAndFillPath();
    bool SelectClipPath(int32_t mode);
    bool PathOpen() const { return FPath && FPath->Open; }

    // --- Device
    int32_t GetDeviceCaps(int32_t index) const;
    const TDeviceCaps& DeviceCaps() const { return FDeviceCaps; }

    // --- Locking, for canvases drawn on from more than one thread.
    void Lock();
    void Unlock();
    bool TryLock();
    int32_t GetLockCount() const { return FLockCount; }

    // Told before and after every drawing call.
    std::function<void(TObject*)> OnChanging;
    std::function<void(TObject*)> OnChange;

protected:
    explicit TCanvas(const TDeviceCaps& caps);
    void SetDeviceCaps(const TDeviceCaps& caps) { FDeviceCaps = caps; }

    // What a canvas carries out. Coordinates are logical; the current
    // drawing objects are GetPen(), GetBrush() and GetFont(), the rest of the
    // state is State().
    virtual void StateChanged(TCanvasChange change) = 0;
    virtual void DoSaveDC() = 0;
    // After the state was restored; savedDC as the caller gave it.
    virtual void DoRestoreDC(int32_t savedDC) = 0;
    // From the pen position, which moves to (x, y) afterwards.
    virtual void DoLineTo(int32_t x, int32_t y) = 0;
    virtual void DoPolyline(const std::vector<TPoint>& points) = 0;
    virtual void DoPolyBezier(const std::vector<TPoint>& points) = 0;
    // From the pen position through the points (the pen then moves to the
    // last, which the canvas takes care of): the plain primitives with the
    // pen position first, unless a recorder keeps the form.
    virtual void DoPolylineTo(const std::vector<TPoint>& points);
    // A line from the pen position to the arc's start, then the arc: the
    // plain primitives, unless a recorder keeps the form.
    virtual void DoAngleArc(int32_t x, int32_t y, uint32_t radius, double startAngle, double sweepAngle);
    virtual void DoPolyBezierTo(const std::vector<TPoint>& points);
    virtual void DoPolygon(const std::vector<TPoint>& points) = 0;
    virtual void DoPolyPolygon(const std::vector<std::vector<TPoint>>& polygons) = 0;
    virtual void DoRectangle(const TRect& rect) = 0;
    virtual void DoEllipse(const TRect& rect) = 0;
    virtual void DoRoundRect(const TRect& rect, int32_t ellipseWidth, int32_t ellipseHeight) = 0;
    virtual void DoArc(TArcKind kind, const TRect& rect, const TPoint& start, const TPoint& end) = 0;
    virtual void DoPatBlt(const TRect& rect, uint32_t rop, const TBrushData& brush) = 0;
    virtual void DoFillRgn(const TRegion& region, uint32_t rop, const TBrushData& brush) = 0;
    virtual void DoGradientFill(const std::vector<TTriVertex>& vertices, const std::vector<TGradientRect>& rects,
                                uint32_t mode) = 0;
    virtual bool DoFloodFill(int32_t x, int32_t y, TColor color, int32_t fillType) = 0;
    virtual TColor DoGetPixel(int32_t x, int32_t y) = 0;
    virtual void DoSetPixel(int32_t x, int32_t y, TColor color) = 0;
    // Source rectangles in source pixels (a canvas source already mapped to
    // its device coordinates).
    virtual void DoStretchBlt(const TRect& dest, const TBlitSource& source, const TRect& src, uint32_t rop) = 0;
    virtual void DoTransparentBlt(const TRect& dest, const TBlitSource& source, const TRect& src,
                                  TColor transparent) = 0;
    virtual void DoAlphaBlend(const TRect& dest, const TBlitSource& source, const TRect& src,
                              const TBlendFunction& blend) = 0;
    // (x, y) is the reference point the text alignment applies to (the pen
    // position already taken for TA_UPDATECP); dx has one advance per
    // character.
    virtual void DoExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect* rect, const QString& text,
                              const std::vector<int32_t>& dx) = 0;
    // A recorder answers true: the shapes of a path bracket then reach its
    // primitives and every path call reaches DoPathCall (mode: the clip
    // mode of pcSelectClip), while the canvas still follows the path.
    virtual bool RecordsPaths() const { return false; }
    virtual void DoPathCall(TPathCall /*call*/, int32_t /*mode*/) {}

    void Changing();
    void Changed();

private:
    enum TRequired : uint8_t { rqPen = 1, rqBrush = 2, rqFont = 4 };
    void Require(uint8_t objects);
    void PenChanged();
    void BrushChanged();
    void FontChanged();
    // The clip within the meta region; announced unless a recorder follows
    // a clip it records otherwise.
    void SetClip(std::optional<TRegion> clip, bool announce = true);
    TRegion ClipOrSurface() const;
    TRect SourceRect(const TBlitSource& source, const TRect& src) const;
    void AdjustIsotropic();
    template <class T> T Update(T& field, T value, TCanvasChange change);
    template <class F> void Paint(uint8_t objects, F&& primitive);
    // f(index, extra) for each break character SetTextJustification widens.
    template <typename F> void ForEachBreakExtra(const QString& text, F&& f) const;

    struct TPath {
        std::vector<std::vector<TPointF>> Figures;
        bool Open = true;
        // The last figure takes the points LineTo adds.
        bool FigureOpen = false;
        // Which figures CloseFigure closed (or were drawn closed).
        std::vector<bool> Closed;
        size_t Points = 0;
    };
    // Adds a figure to an open path; false (draw normally) without one or
    // on a recorder.
    bool AddPathFigure(std::vector<TPoint> points, bool closed);
    bool AddDeviceFigure(std::vector<TPointF> device, bool closed);
    // The closed path, discarded from the canvas; none without one.
    std::optional<TPath> TakePath(TPathCall call, int32_t mode = 0);
    TRegion FiguresRegion(const TPath& path) const;
    void FillFigures(const TPath& path);
    void StrokeFigures(const TPath& path);
    // Appends device points to the open figure, starting one at the pen
    // position when none is open.
    void ExtendFigure(const std::vector<TPointF>& device);
    void DrawArc(TArcKind kind, const TRect& box, const TPoint& start, const TPoint& end, bool clockwise);
    // The device limit regions are computed within.
    TRect DeviceLimit() const;
    // Runs draw in device pixels: no world transform, no mapping.
    template <class F> void InDevice(F&& draw);
    // The device points an arc of the box runs through from the radial
    // through start to the one through end.
    std::vector<TPointF> ArcFigure(const TRect& box, const TPoint& start, const TPoint& end, bool clockwise) const;
    std::vector<TPointF> RoundRectFigure(const TRect& box, int32_t ellipseWidth, int32_t ellipseHeight) const;
    // Béziers from the device point from, flattened.
    static std::vector<TPointF> FlattenBeziers(TPointF from, const std::vector<TPointF>& controls);
    bool ScaleExtent(TSize extent, int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom, bool window);
    std::optional<TPath> FPath;
    TDeviceCaps FDeviceCaps;
    TCanvasState FState;
    std::vector<TCanvasState> FSaved;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TBrush> FBrush;
    uint8_t FSelected = 0;
    bool FRestoring = false;
    TCopyMode FCopyMode = cmSrcCopy;
    uint32_t FTextFlags = 0;
    std::recursive_mutex FLock;
    int32_t FLockCount = 0;
};

// The underline and strike-out bars of a font: top (pixels below the top of
// the text) and thickness, from the face's metrics, at least one pixel.
struct TTextBar {
    int32_t Top = 0;
    int32_t Height = 1;
};
TTextBar UnderlineBar(const TFontInstance& font);
TTextBar StrikeOutBar(const TFontInstance& font);

// The corners of a polygon close to the ellipse inscribed in the rectangle.
std::vector<TPoint> EllipsePoints(const TRect& rect);

// The classic three-dimensional edges: rings of one pixel in the system's 3-D
// colours on the sides in flags; BF_ADJUST moves rect inside what was drawn,
// BF_MIDDLE fills the rest with the face colour.
void DrawEdge(TCanvas& canvas, TRect& rect, uint32_t edge, uint32_t flags);
// The classic frame controls in the system colours: push buttons, check
// boxes and radio buttons filling the rectangle, caption buttons and scroll
// arrows (a raised face, sunken when pushed, the glyph shifted one pixel when
// pushed and etched when inactive), size grips (only the ridges with
// DFCS_TRANSPARENT), and menu marks (black on
// white, as masks). DFCS_ADJUSTRECT moves rect inside the edge.
// EArgumentException for an unknown kind.
void DrawFrameControl(TCanvas& canvas, TRect& rect, uint32_t kind, uint32_t state);
