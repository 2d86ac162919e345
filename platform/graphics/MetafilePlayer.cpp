/*
 * Plays enhanced metafiles onto a canvas, and converts placeable Windows metafiles by playing them
 * onto a canvas that records an enhanced one. A shared base keeps its own copy of the picture's
 * device-context state: state records change that copy, and just before a drawing record the
 * mapping, objects and modes are pushed to the canvas. Clip, path and current-position records go
 * to the canvas directly, so those parts of the state live there. Two derived players decode the
 * record layouts of the two formats and call the shared methods. The base saves the canvas state
 * when constructed and restores it when destroyed, so the canvas must outlive the player.
 */
#include "platform/graphics/MetafilePlayer.h"

#include "platform/graphics/Dib.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <variant>

namespace {

const QString MetafileKind = QStringLiteral("Metafile");

[[noreturn]] void Invalid(const QString& what)
{
    RaiseInvalidGraphic(MetafileKind, what);
}

// ---------------------------------------------------------------------------
// Geometry

// x' = x * M11 + y * M21 + Dx, y' = x * M12 + y * M22 + Dy, in doubles so
// that mappings combine without losing what the float world transform of
// the canvas can still carry.
struct TAffine {
    // The defaults are the identity, so a value-initialised transform leaves points where they
    // are; MWT_IDENTITY relies on this.
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;

    static TAffine Of(const TXForm& m) { return {m.eM11, m.eM12, m.eM21, m.eM22, m.eDx, m.eDy}; }
    // Narrows to float for the canvas. A matrix that is invertible in doubles can become singular
    // here, which is why SyncTransform tests the determinant again afterwards.
    TXForm ToXForm() const { return {float(M11), float(M12), float(M21), float(M22), float(Dx), float(Dy)}; }
    TPointF Map(const TPointF& p) const { return {p.X * M11 + p.Y * M21 + Dx, p.X * M12 + p.Y * M22 + Dy}; }
    TPointF Map(const TPoint& p) const { return Map(TPointF{double(p.X), double(p.Y)}); }
    // This transform, then b.
    TAffine Then(const TAffine& b) const
    {
        // Points are row vectors, so this is the matrix product this * b and the order matters.
        // Scaling by 2 and then moving by 10 sends x = 3 to 16; the other order sends it to 26.
        return {M11 * b.M11 + M12 * b.M21, M11 * b.M12 + M12 * b.M22,      M21 * b.M11 + M22 * b.M21,
                M21 * b.M12 + M22 * b.M22, Dx * b.M11 + Dy * b.M21 + b.Dx, Dx * b.M12 + Dy * b.M22 + b.Dy};
    }
    double Det() const { return M11 * M22 - M12 * M21; }
    double Scale() const { return std::sqrt(std::abs(Det())); }
    // Finite, invertible and within what a float transform holds.
    bool Usable() const
    {
        // The finiteness test comes first, so NaN and infinities are refused whatever the limit.
        // The determinant bound refuses mappings that flatten the picture to a line or a point.
        const auto within = [](double v, double limit) { return std::isfinite(v) && std::abs(v) <= limit; };
        return within(M11, 1e7) && within(M12, 1e7) && within(M21, 1e7) && within(M22, 1e7) &&
               within(Dx, 1e9) && within(Dy, 1e9) && std::abs(Det()) > 1e-12;
    }
};

// The nearest whole number within what coordinates hold (0 for NaN).
int32_t Whole(double v)
{
    // The clamp keeps llround inside the range of its result type, where it would otherwise be
    // undefined, and the saturation then brings the value down to 32 bits. Halves round away from
    // zero: 2.5 gives 3 and -2.5 gives -3.
    return std::isnan(v) ? 0 : SaturatedInt32(std::llround(std::clamp(v, -1e12, 1e12)));
}

// Window origin lands on viewport origin, and one window extent spans one viewport extent. With
// window origin 10, extent 100, viewport origin 0 and extent 200, the scale is 2 and x = 60 lands
// on 100. Extents of opposite sign flip the axis. The window extent is a divisor and must not be
// zero; for the metafile's own state, SetExtent and SetMapMode keep it so.
TAffine WindowToViewport(const TPoint& windowOrg, const TSize& windowExt, const TPoint& viewportOrg,
                         const TSize& viewportExt)
{
    const double sx = double(viewportExt.cx) / windowExt.cx, sy = double(viewportExt.cy) / windowExt.cy;
    return {sx, 0, 0, sy, viewportOrg.X - windowOrg.X * sx, viewportOrg.Y - windowOrg.Y * sy};
}

using TFields = TEmfFields;

// An object-table slot: empty, a pen, a brush, a font, or an object that
// only takes its place (palettes, colour spaces, regions).
struct TPlaceholder {};
using TSlot = std::variant<std::monostate, TPenData, TBrushData, TFontData, TPlaceholder>;

// What the metafile's device context holds and its records change.
struct TMetaState {
    // The mode decides whether extent records count: SetExtent ignores them unless it is
    // MM_ISOTROPIC or MM_ANISOTROPIC.
    int32_t MapMode = MM_TEXT;
    TPoint WindowOrg;
    // Equal, non-zero extents make the starting mapping one unit to one pixel.
    TSize WindowExt{1, 1};
    TPoint ViewportOrg;
    TSize ViewportExt{1, 1};
    // Applied before the window-to-viewport step. SetWorld lets in only usable matrices, so a bad
    // record leaves the previous one in force.
    TAffine World;
    // Set by a right-to-left layout record; MetaToDevice then reflects x about the mirror axis.
    bool Mirrored = false;
    bool Clockwise = false;
    // Selected objects are held by value, so deleting or replacing a table slot leaves the
    // selected pen, brush or font as it was, and a saved state carries its own copies.
    TPenData Pen = *EmfStockPen(BLACK_PEN);
    TBrushData Brush = *EmfStockBrush(WHITE_BRUSH);
    TFontData Font = *EmfStockFont(SYSTEM_FONT);
    int32_t BkMode = OPAQUE;
    TColor BkColor = clWhite;
    TColor TextColor = clBlack;
    uint32_t TextAlign = TA_LEFT | TA_TOP;
    int32_t ROP2 = R2_COPYPEN;
    int32_t PolyFillMode = ALTERNATE;
    int32_t StretchBltMode = BLACKONWHITE;
    // In the picture's device pixels, not its logical units, so the world and window mappings do
    // not apply to it; ApplyModes converts it to the canvas's device pixels.
    TPoint BrushOrg;
};

// ETO_NO_RECT means the record has no usable rectangle, and ETO_SMALL_CHARS that the text is one
// byte per character. Text strips these bits before the options reach the canvas.
constexpr uint32_t ETO_GLYPH_INDEX = 0x10, ETO_NO_RECT = 0x100, ETO_SMALL_CHARS = 0x200;
constexpr uint32_t DIB_PAL_COLORS = 1, LAYOUT_RTL = 1, MWT_SET = 4;

// ---------------------------------------------------------------------------
// Playback: the state and the canvas calls both formats share

class TPlayback {
public:
    // play maps the picture's device pixels to the canvas's logical space;
    // pixelsPerMM is the picture's reference device (for the metric map
    // modes); mirrorAxis is where a right-to-left layout mirrors the picture.
    TPlayback(TCanvas& canvas, const TAffine& play, double pixelsPerMMX, double pixelsPerMMY,
              double mirrorAxis)
        : FCanvas(canvas), FPixelsPerMMX(pixelsPerMMX), FPixelsPerMMY(pixelsPerMMY), FMirrorAxis(mirrorAxis)
    {
        // The level is kept so that the destructor can return to exactly this state, even when the
        // picture saved more often than it restored.
        FLevel = FCanvas.SaveDC();
        const TCanvasState& s = FCanvas.State();
        // The canvas's own world transform is folded into the play mapping, because SyncTransform
        // later replaces it outright. It has to be read here, before any record changes it.
        FPlay = play.Then(TAffine::Of(s.WorldTransform));
        // The canvas still applies its window and viewport itself after the world transform. This
        // copy serves values that must be given in device pixels, such as clip regions and the
        // brush origin.
        FTargetToDevice = WindowToViewport(s.WindowOrg, s.WindowExt, s.ViewportOrg, s.ViewportExt);
        // A world transform takes effect only in the advanced graphics mode, so this must come
        // before the first SyncTransform.
        FCanvas.SetGraphicsMode(GM_ADVANCED);
        // The picture's clips never reach beyond the canvas's clip.
        FCanvas.SetMetaRgn();
    }
    // Runs on an exception too, so a picture that fails halfway still gives the canvas its
    // mapping, clip and objects back.
    ~TPlayback() { FCanvas.RestoreDC(FLevel); }
    TPlayback(const TPlayback&) = delete;
    TPlayback& operator=(const TPlayback&) = delete;

protected:
    // --- Mapping

    // The metafile's logical space to its device pixels.
    TAffine MetaToDevice() const
    {
        // World transform first, then window to viewport, then the mirror, which works on device
        // pixels and therefore has to come last.
        TAffine m = FState.World.Then(
            WindowToViewport(FState.WindowOrg, FState.WindowExt, FState.ViewportOrg, FState.ViewportExt));
        if (FState.Mirrored)
            m = m.Then({-1, 0, 0, 1, FMirrorAxis, 0});
        return m;
    }
    // The metafile's logical space to the canvas's logical space: the world
    // transform the canvas draws with.
    TAffine Full() const { return MetaToDevice().Then(FPlay); }
    // The metafile's logical space to the canvas's device pixels.
    TAffine ToDevice() const { return Full().Then(FTargetToDevice); }

    // Puts the canvas under the metafile's mapping; false when that mapping
    // draws nothing (degenerate or beyond any device).
    bool SyncTransform()
    {
        // The mapping is rebuilt from the state here, so mapping records only need to store their
        // values.
        const TAffine full = Full();
        if (!full.Usable())
            return false;
        const TXForm m = full.ToXForm();
        // Doubles can hold what floats cannot. The matrix 1, 1, 1, 1 + 1e-9 has determinant 1e-9
        // and passes Usable, but as floats all four entries are 1 and the determinant is 0.
        if (m.eM11 * m.eM22 - m.eM12 * m.eM21 == 0) // singular once in floats
            return false;
        // The canvas is touched only when the mapping differs from its current one, since drawing
        // records often follow each other under the same mapping.
        if (!(m == FCanvas.GetWorldTransform()))
            FCanvas.SetWorldTransform(m);
        return true;
    }

    // Pushes the plain modes of the state copy to the canvas. Their setters and records only
    // stored them, so nothing reaches the canvas until a drawing record calls Prepare.
    void ApplyModes()
    {
        FCanvas.SetBkMode(FState.BkMode);
        FCanvas.SetBkColor(FState.BkColor);
        FCanvas.SetTextColor(FState.TextColor);
        FCanvas.SetROP2(FState.ROP2);
        FCanvas.SetPolyFillMode(FState.PolyFillMode);
        FCanvas.SetStretchBltMode(FState.StretchBltMode);
        FCanvas.SetTextAlign(FState.TextAlign);
        // The brush origin is a device position on both sides, so it goes from the picture's
        // device pixels through the play mapping to the canvas's device pixels and is rounded
        // there.
        const TPointF origin = FPlay.Then(FTargetToDevice).Map(FState.BrushOrg);
        FCanvas.SetBrushOrg({Whole(origin.X), Whole(origin.Y)});
    }

    // The canvas takes the metafile's mapping, objects and modes before a
    // drawing record; false when nothing can be drawn.
    bool Prepare()
    {
        // The mapping is tried first, so when it draws nothing the method returns before the pen,
        // brush, font or modes of the canvas are changed.
        if (!SyncTransform())
            return false;
        // A copy is changed, not the state: the pen's mode follows from the raster operation in
        // force now and is derived afresh for each drawing record.
        TPenData pen = FState.Pen;
        pen.Mode = PenModeOfROP2(FState.ROP2);
        FCanvas.GetPen()->SetData(pen);
        FCanvas.GetBrush()->SetData(FState.Brush);
        TFontData font = FState.Font;
        // Metafile fonts carry no colour of their own. The text colour is written into the font
        // here and set on the canvas in ApplyModes, so both agree.
        font.Color = FState.TextColor;
        // The resolution stays that of the canvas's font; the metafile's sizes are scaled by the
        // world transform instead.
        font.PixelsPerInch = FCanvas.GetFont()->GetPixelsPerInch();
        FCanvas.GetFont()->SetData(font);
        ApplyModes();
        FCanvas.SetArcDirection(FState.Clockwise ? AD_CLOCKWISE : AD_COUNTERCLOCKWISE);
        return true;
    }

    // The rows and columns regions are computed within.
    TRect Limit() const
    {
        // Two spare pixels on each side keep region edges that lie just outside the device from
        // being cut at its border. A device that reports no size gets the widest limit.
        const TDeviceCaps& caps = FCanvas.DeviceCaps();
        if (caps.HorzRes <= 0 || caps.VertRes <= 0)
            return TRegion::MaxLimit();
        return {-2, -2, caps.HorzRes + 2, caps.VertRes + 2};
    }

    // --- Clipping

    // A region in the picture's device pixels, in the canvas's device pixels.
    TRegion DeviceRegion(const std::vector<TRect>& rects) const
    {
        // Only the play mapping and the canvas's own mapping apply. These rectangles are already
        // in the picture's device pixels, so its world transform and window must not be applied
        // again.
        const TAffine m = FPlay.Then(FTargetToDevice);
        std::vector<std::vector<TPointF>> polygons;
        polygons.reserve(rects.size());
        for (const TRect& r : rects) {
            // Normalising gives all rectangles the same direction round their corners. With the
            // winding rule overlapping rectangles then add up instead of cancelling.
            const TRect n = r.Normalized();
            // All four corners are mapped, as a rotated or sheared rectangle is no longer
            // described by two of them.
            polygons.push_back({m.Map(TPoint{n.Left, n.Top}), m.Map(TPoint{n.Right, n.Top}),
                                m.Map(TPoint{n.Right, n.Bottom}), m.Map(TPoint{n.Left, n.Bottom})});
        }
        // An unusable mapping gives an empty region, not an absent one. SelectClip treats the two
        // differently: empty with RGN_COPY clips everything away, while absent lifts the picture's
        // clip.
        return m.Usable() ? TRegion::FromPolygons(polygons, WINDING, Limit()) : TRegion();
    }

    // Combines a device region into the clip (the canvas keeps it within
    // its clip at the start); no region with RGN_COPY goes back to that clip.
    void SelectClip(const std::optional<TRegion>& region, uint32_t mode)
    {
        if (mode == uint32_t(RGN_COPY)) {
            FCanvas.SelectClipRgn(region ? &*region : nullptr);
            return;
        }
        // RGN_AND to RGN_DIFF are consecutive values. Without a region, or with a mode outside
        // them, the record is ignored and the clip stays.
        if (region && mode >= uint32_t(RGN_AND) && mode <= uint32_t(RGN_DIFF))
            FCanvas.ExtSelectClipRgn(&*region, int32_t(mode));
    }

    // Merges the clip selected so far into the meta region, so a later RGN_COPY can no longer
    // widen beyond it.
    void SetMetaRegion() { FCanvas.SetMetaRgn(); }

    // --- State records

    // States saved beyond a depth no picture needs are not kept (each holds
    // the clip region); restoring them restores nothing.
    static constexpr size_t MaxSaved = 1024;

    void SaveDC()
    {
        // Saves past the limit are only counted, so that the restores belonging to them can be
        // matched and do not undo a kept state.
        if (FSaved.size() >= MaxSaved) {
            ++FUnkeptSaves;
            return;
        }
        // The state copy and the canvas state are saved together. Both stacks must stay the same
        // height, because RestoreDC takes the same number of levels off each.
        FSaved.push_back(FState);
        FCanvas.SaveDC();
    }

    void RestoreDC(int32_t relative)
    {
        // Only relative restores are followed. Zero, a positive number or more levels than were
        // saved leaves everything unchanged. The 64-bit negation keeps the smallest 32-bit value
        // from overflowing.
        if (relative >= 0 || -int64_t(relative) > int64_t(FSaved.size() + FUnkeptSaves))
            return;
        // The newest saves are the unkept ones, so they are used up first. With 1024 kept and 3
        // unkept, a restore of -5 uses the 3 and then takes 2 kept levels: the state comes from
        // entry 1022 and 1022 entries remain.
        const int64_t unkept = std::min<int64_t>(-int64_t(relative), FUnkeptSaves);
        FUnkeptSaves -= size_t(unkept);
        const size_t levels = size_t(-int64_t(relative) - unkept);
        if (levels == 0)
            return;
        FState = FSaved[FSaved.size() - levels];
        FSaved.resize(FSaved.size() - levels);
        FCanvas.RestoreDC(-int32_t(levels));
    }

    void SetMapMode(int32_t mode)
    {
        // Units per millimetre of the metric and English modes.
        static constexpr double kUnits[] = {10, 100, 100 / 25.4, 1000 / 25.4, 1440 / 25.4};
        // The kUnits lookup relies on this range check and on the metric and English modes being
        // consecutive from MM_LOMETRIC to MM_TWIPS.
        if (mode < MM_TEXT || mode > MM_ANISOTROPIC)
            return;
        FState.MapMode = mode;
        if (mode == MM_TEXT) {
            FState.WindowExt = FState.ViewportExt = {1, 1};
        } else if (mode <= MM_TWIPS) {
            // A millimetre's worth of units maps to a millimetre's worth of
            // pixels, y up.
            const double units = kUnits[mode - MM_LOMETRIC];
            // The factor 1000 keeps digits that whole-number extents would lose: 100 units per
            // inch is 3.937 per millimetre, stored as 3937. At 96 pixels per inch MM_LOMETRIC gets
            // a window of 10000 and a viewport of 3780, so 100 units, or 10 mm, cover 37.8 pixels.
            FState.WindowExt = {Whole(units * 1000), Whole(units * 1000)};
            // The negative height turns the y axis upwards, as these modes have it. MM_ANISOTROPIC
            // reaches no branch and keeps the extents it finds.
            FState.ViewportExt = {Whole(FPixelsPerMMX * 1000), -Whole(FPixelsPerMMY * 1000)};
        } else if (mode == MM_ISOTROPIC)
            AdjustIsotropic();
    }

    // Works on either extent of the state, passed by reference. Zero on either axis is refused as
    // a whole: a zero window extent would be a divisor in the mapping and a zero viewport extent
    // would flatten the picture.
    void SetExtent(TSize& extent, const TSize& value)
    {
        if ((FState.MapMode != MM_ISOTROPIC && FState.MapMode != MM_ANISOTROPIC) || value.cx == 0 ||
            value.cy == 0)
            return;
        extent = value;
        AdjustIsotropic();
    }

    void ScaleExtent(TSize& extent, int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom)
    {
        // A zero denominator drops the record. The products are taken in 64 bits and the division
        // truncates: 100 * 3 / 200 gives 1. A result of 0 is then refused by SetExtent, as are
        // modes with fixed extents.
        if (xDenom == 0 || yDenom == 0)
            return;
        SetExtent(extent, {SaturatedInt32(int64_t(extent.cx) * xNum / xDenom),
                           SaturatedInt32(int64_t(extent.cy) * yNum / yDenom)});
    }

    // An isotropic mapping gives logical units the same size on both axes:
    // the viewport extent of the axis with the larger scale shrinks.
    void AdjustIsotropic()
    {
        if (FState.MapMode != MM_ISOTROPIC)
            return;
        TSize& view = FState.ViewportExt;
        const TSize& window = FState.WindowExt;
        // Both scales are pixels per unit divided by pixels per millimetre, hence millimetres per
        // unit, so they compare correctly on a device whose pixels are not square.
        const double sx = std::abs(double(view.cx) / window.cx) / FPixelsPerMMX;
        const double sy = std::abs(double(view.cy) / window.cy) / FPixelsPerMMY;
        // Keeps the sign of the old extent, and with it the axis direction, and gives at least 1
        // so that the viewport never shrinks to zero.
        const auto sized = [](double v, int32_t sign) {
            return (sign < 0 ? -1 : 1) * std::max(1, Whole(std::min(v, 1e9)));
        };
        // With square pixels, a window of 100 x 100 and a viewport of 200 x 100, the x scale is
        // twice the y scale, so the viewport width becomes 100 * 1 = 100. Equal scales change
        // nothing.
        if (sx > sy)
            view.cx = sized(std::abs(double(window.cx)) * sy * FPixelsPerMMX, view.cx);
        else if (sy > sx)
            view.cy = sized(std::abs(double(window.cy)) * sx * FPixelsPerMMY, view.cy);
    }

    void SetWorldTransform(const TXForm& transform) { SetWorld(TAffine::Of(transform)); }

    void ModifyWorldTransform(const TXForm& transform, uint32_t mode)
    {
        const TAffine m = TAffine::Of(transform);
        switch (mode) {
        case MWT_IDENTITY:
            FState.World = {};
            break;
        case MWT_LEFTMULTIPLY:
            // The record's matrix is applied before the present one, so it acts on the picture's
            // logical coordinates; the right multiplication below applies it afterwards.
            SetWorld(m.Then(FState.World));
            break;
        case MWT_RIGHTMULTIPLY:
            SetWorld(FState.World.Then(m));
            break;
        case MWT_SET:
            SetWorld(m);
            break;
        default:
            break;
        }
    }

    // As the platform refuses a singular or unusable world transform.
    void SetWorld(const TAffine& m)
    {
        // A refused matrix leaves the previous one in force. The modify forms pass through here as
        // well, so a product that has become unusable is also dropped.
        if (m.Usable())
            FState.World = m;
    }

    void SetBkMode(uint32_t mode)
    {
        // The four mode setters here take the raw unsigned field and check its range before
        // converting, so a value out of range is ignored and the earlier mode stays.
        if (mode == uint32_t(TRANSPARENT) || mode == uint32_t(OPAQUE))
            FState.BkMode = int32_t(mode);
    }
    void SetROP2(uint32_t mode)
    {
        if (mode >= uint32_t(R2_BLACK) && mode <= uint32_t(R2_WHITE))
            FState.ROP2 = int32_t(mode);
    }
    void SetPolyFillMode(uint32_t mode)
    {
        if (mode == uint32_t(ALTERNATE) || mode == uint32_t(WINDING))
            FState.PolyFillMode = int32_t(mode);
    }
    void SetStretchBltMode(uint32_t mode)
    {
        if (mode >= uint32_t(BLACKONWHITE) && mode <= uint32_t(HALFTONE))
            FState.StretchBltMode = int32_t(mode);
    }

    // --- Objects

    static constexpr size_t MaxObjects = 0x10000;

    TSlot* Slot(uint32_t index)
    {
        // Index 0 stands for the metafile itself in enhanced metafiles and cannot be filled. The
        // upper limit keeps a wild index from growing the table without bound.
        if (index == 0 || index >= MaxObjects)
            return nullptr;
        // The table grows up to the index asked for. Growing may move the slots, so the returned
        // pointer holds only until the next call.
        if (index >= FObjects.size())
            FObjects.resize(index + 1);
        return &FObjects[index];
    }

    void CreateObject(uint32_t index, TSlot object)
    {
        // An occupied slot is overwritten. An index that Slot refuses loses the object silently,
        // and a later selection of it changes nothing.
        if (TSlot* slot = Slot(index))
            *slot = std::move(object);
    }

    void DeleteObject(uint32_t index)
    {
        // Only the table entry is emptied; an object already selected lives on as a copy in the
        // state. The index is not sent through Slot, which would grow the table just to clear it.
        if (index < FObjects.size())
            FObjects[index] = std::monostate();
    }

    void SelectSlot(const TSlot& slot)
    {
        // Empty slots and placeholders match none of the three kinds, so selecting them keeps the
        // current objects.
        if (const auto* pen = std::get_if<TPenData>(&slot))
            FState.Pen = *pen;
        else if (const auto* brush = std::get_if<TBrushData>(&slot))
            FState.Brush = *brush;
        else if (const auto* font = std::get_if<TFontData>(&slot))
            FState.Font = *font;
    }

    void SelectObject(uint32_t index)
    {
        // Stock objects are marked by a flag bit and need no table entry. The rest of the index is
        // offered to the pens, brushes and fonts in turn, and a number none of them knows selects
        // nothing.
        if (index & ENHMETA_STOCK_OBJECT) {
            const uint32_t stock = index & ~ENHMETA_STOCK_OBJECT;
            if (const auto pen = EmfStockPen(stock))
                FState.Pen = *pen;
            else if (const auto brush = EmfStockBrush(stock))
                FState.Brush = *brush;
            else if (const auto font = EmfStockFont(stock))
                FState.Font = *font;
            return;
        }
        if (index < FObjects.size())
            SelectSlot(FObjects[index]);
    }

    // A pattern brush; a monochrome one takes the text and background
    // colours for its two colours, as the platform paints such brushes.
    TBrushData PatternBrush(TDib pattern, bool monochrome) const
    {
        // The caller's flag alone is not enough: the pattern must really have one bit per pixel.
        // Bits of 0 then take the text colour and bits of 1 the background colour.
        if (monochrome && pattern.BitCount() == 1) {
            const auto quad = [](TColor c) { return TRGBQuad{GetBValue(c), GetGValue(c), GetRValue(c), 0}; };
            pattern.SetPalette({quad(FState.TextColor), quad(FState.BkColor)});
        }
        // The solid brush supplies the remaining fields; the pattern is attached to it as a shared
        // constant bitmap, so copies of the brush in slots and saved states do not copy the
        // pixels.
        TBrushData brush = TBrush::Solid(clWhite);
        brush.Pattern = std::make_shared<const TDib>(std::move(pattern));
        return brush;
    }

    // --- Shared drawing

    void Arc(TArcKind kind, const TRect& box, const TPoint& start, const TPoint& end)
    {
        if (!Prepare())
            return;
        switch (kind) {
        case TArcKind::Arc:
            FCanvas.Arc(box.Left, box.Top, box.Right, box.Bottom, start.X, start.Y, end.X, end.Y);
            break;
        case TArcKind::Chord:
            FCanvas.Chord(box.Left, box.Top, box.Right, box.Bottom, start.X, start.Y, end.X, end.Y);
            break;
        case TArcKind::Pie:
            FCanvas.Pie(box.Left, box.Top, box.Right, box.Bottom, start.X, start.Y, end.X, end.Y);
            break;
        }
    }

    // Several polygons filled as one (holes by the fill mode), each outlined.
    void PolyPolygon(const std::vector<std::vector<TPoint>>& polygons)
    {
        // The canvas wants all points in one list plus a count for each polygon. Two triangles
        // become six points and the counts 3, 3.
        std::vector<TPoint> points;
        std::vector<int32_t> counts;
        for (const auto& polygon : polygons) {
            points.insert(points.end(), polygon.begin(), polygon.end());
            counts.push_back(int32_t(polygon.size()));
        }
        if (Prepare())
            FCanvas.PolyPolygon(points, counts);
    }

    // Text whose advances run beyond any page is refused, as the platform
    // refuses lengths it cannot measure.
    void Text(const TPoint& reference, uint32_t options, const std::optional<TRect>& rect,
              const QString& text, const std::vector<int32_t>* dx)
    {
        // Advances are summed as absolute values in 64 bits, so negative ones cannot hide a long
        // text and the sum cannot overflow. The limit is 16777216 units; reaching it exactly is
        // still accepted.
        constexpr int64_t limit = int64_t(1) << 24;
        int64_t length = 0;
        for (int32_t advance : dx ? *dx : std::vector<int32_t>())
            length += std::abs(int64_t(advance));
        if (length > limit || !Prepare())
            return;
        // Only the opaque and clipped flags go on to the canvas. The rectangle is passed only when
        // one of them is left, since without them it has no meaning.
        options &= ETO_OPAQUE | ETO_CLIPPED;
        FCanvas.ExtTextOut(reference.X, reference.Y, options, options && rect ? &*rect : nullptr, text, dx);
    }

    TCanvas& FCanvas;
    TMetaState FState;
    std::vector<TMetaState> FSaved;
    // Saves counted but not kept; it grows only while FSaved is at its limit.
    size_t FUnkeptSaves = 0;
    // Enhanced records name their slot in this table, with slot 0 unused; Windows metafile records
    // fill the lowest free slot and do use 0.
    std::vector<TSlot> FObjects;

private:
    double FPixelsPerMMX;
    double FPixelsPerMMY;
    double FMirrorAxis;
    int32_t FLevel = 0;
    TAffine FPlay;
    TAffine FTargetToDevice;
};

// How a picture frame of the given device pixels lands on a rectangle.
TAffine FrameToRect(double left, double top, double width, double height, double destLeft, double destTop,
                    double destWidth, double destHeight)
{
    // The source size is a divisor, so callers rule out zero first. A negative size flips the axis
    // but still puts the left edge on destLeft: from 100 with width -100 to a destination of 0 and
    // 50, the scale is -0.5, so 100 goes to 0 and 0 to 50.
    const double sx = destWidth / width, sy = destHeight / height;
    return {sx, 0, 0, sy, destLeft - left * sx, destTop - top * sy};
}

// ---------------------------------------------------------------------------
// Enhanced metafiles

class TEmfPlayer : public TPlayback {
public:
    TEmfPlayer(TCanvas& canvas, const TEnhMetaHeader& header, const TAffine& play, double mirrorAxis)
        : TPlayback(canvas, play, header.PixelsPerMMX(), header.PixelsPerMMY(), mirrorAxis)
    {
    }

    // Offsets count from the start of the record, whose first 8 bytes are its type and size, so
    // parameters start at 8. Records that draw begin with a 16-byte bounds rectangle in many
    // cases, which moves their own fields to 24.
    void Play(const TEmfRecord& record)
    {
        const TFields f(record.Data, record.Size);
        switch (record.Type) {
        case EMR_POLYBEZIER:
        case EMR_POLYGON:
        case EMR_POLYLINE:
        case EMR_POLYBEZIERTO:
        case EMR_POLYLINETO:
            Poly(record.Type, f.Points(28, f.U32(24), false));
            break;
        case EMR_POLYBEZIER16:
        case EMR_POLYGON16:
        case EMR_POLYLINE16:
        case EMR_POLYBEZIERTO16:
        case EMR_POLYLINETO16:
            // The five 16-bit kinds stand in the same order as the 32-bit ones, so subtracting the
            // base maps each to its counterpart and Poly needs to know only one set.
            Poly(record.Type - EMR_POLYBEZIER16 + EMR_POLYBEZIER, f.Points(28, f.U32(24), true));
            break;
        case EMR_POLYPOLYLINE:
        case EMR_POLYPOLYGON:
        case EMR_POLYPOLYLINE16:
        case EMR_POLYPOLYGON16:
            PolyPoly(f, record.Type == EMR_POLYPOLYGON || record.Type == EMR_POLYPOLYGON16,
                     record.Type >= EMR_POLYPOLYLINE16);
            break;
        case EMR_SETWINDOWEXTEX:
            // Mapping records only change the state; their effect on the canvas comes with the
            // next Prepare or SyncTransform.
            SetExtent(FState.WindowExt, f.Extent(8));
            break;
        case EMR_SETWINDOWORGEX:
            FState.WindowOrg = f.Point(8);
            break;
        case EMR_SETVIEWPORTEXTEX:
            SetExtent(FState.ViewportExt, f.Extent(8));
            break;
        case EMR_SETVIEWPORTORGEX:
            FState.ViewportOrg = f.Point(8);
            break;
        case EMR_SETBRUSHORGEX:
            FState.BrushOrg = f.Point(8);
            break;
        case EMR_SETPIXELV:
            if (Prepare())
                FCanvas.SetPixel(f.I32(8), f.I32(12), EmfColor(f.U32(16)));
            break;
        case EMR_SETMAPMODE:
            SetMapMode(f.I32(8));
            break;
        case EMR_SETBKMODE:
            SetBkMode(f.U32(8));
            break;
        case EMR_SETPOLYFILLMODE:
            SetPolyFillMode(f.U32(8));
            break;
        case EMR_SETROP2:
            SetROP2(f.U32(8));
            break;
        case EMR_SETSTRETCHBLTMODE:
            SetStretchBltMode(f.U32(8));
            break;
        case EMR_SETTEXTALIGN:
            FState.TextAlign = f.U32(8);
            break;
        case EMR_SETTEXTCOLOR:
            FState.TextColor = EmfColor(f.U32(8));
            break;
        case EMR_SETBKCOLOR:
            FState.BkColor = EmfColor(f.U32(8));
            break;
        case EMR_OFFSETCLIPRGN:
            // Clip records act on the canvas at once, so its transform must be brought up to date
            // first. Under a mapping that is not usable they are skipped.
            if (SyncTransform())
                FCanvas.OffsetClipRgn(f.I32(8), f.I32(12));
            break;
        case EMR_MOVETOEX:
            MoveTo(f.Point(8));
            break;
        case EMR_SETMETARGN:
            SetMetaRegion();
            break;
        case EMR_EXCLUDECLIPRECT:
            // Normalised first, because a rectangle in a metafile may have its edges in either
            // order.
            if (SyncTransform())
                FCanvas.ExcludeClipRect(f.Rect(8).Normalized());
            break;
        case EMR_INTERSECTCLIPRECT:
            if (SyncTransform())
                FCanvas.IntersectClipRect(f.Rect(8).Normalized());
            break;
        case EMR_SCALEVIEWPORTEXTEX:
            ScaleExtent(FState.ViewportExt, f.I32(8), f.I32(12), f.I32(16), f.I32(20));
            break;
        case EMR_SCALEWINDOWEXTEX:
            ScaleExtent(FState.WindowExt, f.I32(8), f.I32(12), f.I32(16), f.I32(20));
            break;
        case EMR_SAVEDC:
            SaveDC();
            break;
        case EMR_RESTOREDC:
            RestoreDC(f.I32(8));
            break;
        case EMR_SETWORLDTRANSFORM:
            SetWorldTransform(f.Transform(8));
            break;
        case EMR_MODIFYWORLDTRANSFORM:
            ModifyWorldTransform(f.Transform(8), f.U32(32));
            break;
        case EMR_SELECTOBJECT:
            SelectObject(f.U32(8));
            break;
        case EMR_CREATEPEN:
            // The pen width is stored as a point; its y part at 20 is not used.
            CreateObject(f.U32(8), EmfPen(f.U32(12), f.I32(16), f.U32(24)));
            break;
        case EMR_EXTCREATEPEN:
            CreateObject(f.U32(8), EmfExtPen(f.U32(28), f.U32(32), f.U32(36), f.U32(40)));
            break;
        case EMR_CREATEBRUSHINDIRECT:
            CreateObject(f.U32(8), EmfBrush(f.U32(12), f.U32(16), f.U32(20)));
            break;
        case EMR_CREATEMONOBRUSH:
        case EMR_CREATEDIBPATTERNBRUSHPT:
            // Palette objects are mere placeholders here, so colours given as palette indices
            // could not be resolved. No brush is made then, and the slot keeps what it had.
            if (f.U32(12) != DIB_PAL_COLORS)
                CreateObject(f.U32(8), PatternBrush(f.Dib(f.U32(16), f.U32(20), f.U32(24), f.U32(28)),
                                                    record.Type == EMR_CREATEMONOBRUSH));
            break;
        case EMR_EXTCREATEFONTINDIRECTW:
            CreateObject(f.U32(8), EmfRecordFont(f));
            break;
        case EMR_CREATEPALETTE:
        case EMR_CREATECOLORSPACE:
        case EMR_CREATECOLORSPACEW:
            // Keeps the slot occupied by a kind of object that is not drawn with. Selecting it
            // changes nothing.
            CreateObject(f.U32(8), TPlaceholder());
            break;
        case EMR_DELETEOBJECT:
            DeleteObject(f.U32(8));
            break;
        case EMR_ELLIPSE:
        case EMR_RECTANGLE:
            Shape(record.Type, f.Rect(8), {});
            break;
        case EMR_ROUNDRECT:
            Shape(record.Type, f.Rect(8), f.Extent(24));
            break;
        case EMR_ARC:
        case EMR_CHORD:
        case EMR_PIE:
            ArcRecord(record.Type, f.Rect(8), f.Point(24), f.Point(32));
            break;
        case EMR_EXTFLOODFILL:
            // The fill type is compared as unsigned, so the test also stops values that would be
            // negative as int32_t before they are passed on.
            if (f.U32(20) <= uint32_t(FLOODFILLSURFACE) && Prepare())
                FCanvas.ExtFloodFill(f.I32(8), f.I32(12), EmfColor(f.U32(16)), f.I32(20));
            break;
        case EMR_LINETO:
            LineTo(f.Point(8));
            break;
        case EMR_SETARCDIRECTION:
            FState.Clockwise = f.U32(8) == uint32_t(AD_CLOCKWISE);
            break;
        case EMR_SETLAYOUT:
            FState.Mirrored = (f.U32(8) & LAYOUT_RTL) != 0;
            break;
        case EMR_BEGINPATH:
            // Path brackets go straight to the canvas, which collects the figures drawn in
            // between; no mapping is needed until one is drawn.
            FCanvas.BeginPath();
            break;
        case EMR_ENDPATH:
            FCanvas.EndPath();
            break;
        case EMR_ABORTPATH:
            FCanvas.AbortPath();
            break;
        case EMR_CLOSEFIGURE:
            FCanvas.CloseFigure();
            break;
        case EMR_FILLPATH:
        case EMR_STROKEPATH:
        case EMR_STROKEANDFILLPATH:
            DrawPath(record.Type);
            break;
        case EMR_SELECTCLIPPATH:
            ClipPath(f.U32(8));
            break;
        case EMR_ANGLEARC:
            if (Prepare())
                FCanvas.AngleArc(f.I32(8), f.I32(12), f.U32(16), f.F32(20), f.F32(24));
            break;
        case EMR_FILLRGN:
            // The last two arguments are the brush index and the start of the region data. FILLRGN
            // has the data at 32; FRAMERGN has the frame's width and height at 32 and 36, so its
            // data starts at 40; the other two have no brush and start at 28.
            RegionRecord(record.Type, f, f.U32(28), 32);
            break;
        case EMR_FRAMERGN:
            RegionRecord(record.Type, f, f.U32(28), 40);
            break;
        case EMR_INVERTRGN:
        case EMR_PAINTRGN:
            RegionRecord(record.Type, f, 0, 28);
            break;
        case EMR_EXTSELECTCLIPRGN:
            ClipRegion(f);
            break;
        case EMR_BITBLT:
        case EMR_STRETCHBLT:
        case EMR_TRANSPARENTBLT:
        case EMR_ALPHABLEND:
            Blit(record.Type, f);
            break;
        case EMR_STRETCHDIBITS:
            StretchDIBits(f);
            break;
        case EMR_EXTTEXTOUTA:
        case EMR_EXTTEXTOUTW:
            ExtTextOut(f, record.Type == EMR_EXTTEXTOUTW);
            break;
        case EMR_SMALLTEXTOUT:
            SmallTextOut(f);
            break;
        case EMR_GRADIENTFILL:
            GradientFill(f);
            break;
        default: // nothing for a canvas to do, or a kind we do not draw
            break;
        }
    }

private:
    // --- Current position and paths. Between BEGINPATH and ENDPATH the
    // canvas collects what is drawn as the path's figures.

    void MoveTo(const TPoint& p) { FCanvas.MoveTo(p.X, p.Y); }

    void LineTo(const TPoint& p)
    {
        // When nothing can be drawn the current position still moves, so a later line starts from
        // the right place.
        if (Prepare())
            FCanvas.LineTo(p.X, p.Y);
        else
            FCanvas.MoveTo(p.X, p.Y);
    }

    void DrawPath(uint32_t type)
    {
        // The record would have consumed the path, so the path is discarded when it cannot be
        // drawn. Otherwise it would remain on the canvas for a later path record.
        if (!Prepare()) {
            FCanvas.AbortPath();
            return;
        }
        if (type == EMR_FILLPATH)
            FCanvas.FillPath();
        else if (type == EMR_STROKEPATH)
            FCanvas.StrokePath();
        else
            FCanvas.StrokeAndFillPath();
    }

    void ClipPath(uint32_t mode)
    {
        // The modes run from RGN_AND to RGN_COPY without gaps. Any other value clips nothing but
        // still discards the path, as the record ends its use.
        if (mode < uint32_t(RGN_AND) || mode > uint32_t(RGN_COPY)) {
            FCanvas.AbortPath();
            return;
        }
        FCanvas.SelectClipPath(int32_t(mode));
    }

    // --- Lines and shapes

    void Poly(uint32_t type, std::vector<TPoint> points)
    {
        // This test must come before the trimming below: for an empty list size() - 1 would wrap
        // round to a huge number.
        if (points.empty())
            return;
        const bool continues = type == EMR_POLYBEZIERTO || type == EMR_POLYLINETO;
        // Each curve takes three points after the current position, so left-over points are cut: 7
        // points become 6, and 2 become none.
        if (type == EMR_POLYBEZIERTO)
            points.resize(points.size() / 3 * 3);
        // Here the list holds its own starting point, so the valid sizes are 1, 4, 7 and so on: 9
        // points become 7. Three points shrink to 1, too few for a curve, and the size test
        // further down skips them.
        if (type == EMR_POLYBEZIER)
            points.resize((points.size() - 1) / 3 * 3 + 1);
        if (points.empty())
            return;
        if (!Prepare()) {
            // Only the kinds that continue from the current position move it. The new position is
            // the last point after trimming, where the drawing would have ended.
            if (continues)
                FCanvas.MoveTo(points.back().X, points.back().Y);
            return;
        }
        switch (type) {
        case EMR_POLYBEZIERTO:
            FCanvas.PolyBezierTo(points);
            break;
        case EMR_POLYLINETO:
            FCanvas.PolylineTo(points);
            break;
        case EMR_POLYGON:
            FCanvas.Polygon(points);
            break;
        case EMR_POLYBEZIER:
            if (points.size() >= 4)
                FCanvas.PolyBezier(points);
            break;
        default:
            FCanvas.Polyline(points);
            break;
        }
    }

    void PolyPoly(const TFields& f, bool polygons, bool small)
    {
        // Decoded before Prepare, so the record's layout is read even when the mapping draws
        // nothing.
        const TEmfPolyPoly poly = EmfPolyPoly(f, small);
        if (!Prepare())
            return;
        if (polygons) {
            FCanvas.PolyPolygon(poly.Points, poly.Counts);
            return;
        }
        // Polylines have no shared fill, so each is drawn on its own; the running offset cuts its
        // points out of the common list. Counts 3 and 4 give points 0 to 2 and then 3 to 6.
        size_t at = 0;
        for (int32_t count : poly.Counts) {
            FCanvas.Polyline(std::vector<TPoint>(poly.Points.begin() + ptrdiff_t(at),
                                                 poly.Points.begin() + ptrdiff_t(at + size_t(count))));
            at += size_t(count);
        }
    }

    void Shape(uint32_t type, const TRect& box, const TSize& corner)
    {
        if (!Prepare())
            return;
        if (type == EMR_ELLIPSE)
            FCanvas.Ellipse(box);
        else if (type == EMR_RECTANGLE)
            FCanvas.Rectangle(box);
        else
            FCanvas.RoundRect(box.Left, box.Top, box.Right, box.Bottom, corner.cx, corner.cy);
    }

    void ArcRecord(uint32_t type, const TRect& box, const TPoint& start, const TPoint& end)
    {
        Arc(type == EMR_ARC     ? TArcKind::Arc
            : type == EMR_CHORD ? TArcKind::Chord
                                : TArcKind::Pie,
            box, start, end);
    }

    // --- Regions

    // Region records hold logical coordinates; the brush of FILLRGN and
    // FRAMERGN comes from the object table.
    void RegionRecord(uint32_t type, const TFields& f, uint32_t brushIndex, size_t dataOffset)
    {
        // The size of the region data stands at 24 in all four records, while the data itself
        // starts at a place the caller knows.
        const TRegion region = EmfRectsRegion(f.RegionRects(dataOffset, f.U32(24)));
        TBrushData brush = FState.Brush;
        if (type == EMR_FILLRGN || type == EMR_FRAMERGN) {
            // The brush is looked up without being selected, so the state's brush stays current.
            // An index that names neither a brush in the table nor a stock brush drops the record.
            const TBrushData* object =
                brushIndex < FObjects.size() ? std::get_if<TBrushData>(&FObjects[brushIndex]) : nullptr;
            const std::optional<TBrushData> stock = (brushIndex & ENHMETA_STOCK_OBJECT)
                                                        ? EmfStockBrush(brushIndex & ~ENHMETA_STOCK_OBJECT)
                                                        : std::nullopt;
            if (!object && !stock)
                return;
            brush = object ? *object : *stock;
        }
        if (!Prepare())
            return;
        // A frame is at least one unit thick each way; zero or negative sizes in the record are
        // raised to 1.
        if (type == EMR_FRAMERGN)
            FCanvas.FrameRgn(region, brush, std::max(1, f.I32(32)), std::max(1, f.I32(36)));
        else if (type == EMR_INVERTRGN)
            FCanvas.InvertRgn(region);
        else
            FCanvas.FillRgn(region, brush);
    }

    void ClipRegion(const TFields& f)
    {
        const uint32_t size = f.U32(8), mode = f.U32(12);
        // No data means no region rather than an empty one: with RGN_COPY that returns to the clip
        // the canvas had at the start, and with the other modes it does nothing.
        if (size == 0) {
            SelectClip(std::nullopt, mode);
            return;
        }
        SelectClip(DeviceRegion(f.RegionRects(16, size)), mode);
    }

    // --- Bitmaps

    // The BITBLT family: destination, raster operation (or transparent
    // colour, or blend function), source origin and size, bitmap.
    void Blit(uint32_t type, const TFields& f)
    {
        const TRect dest = Bounds(f.I32(24), f.I32(28), f.I32(32), f.I32(36));
        // One field with three meanings: the raster operation for the plain copies, the colour to
        // leave out for TRANSPARENTBLT and the packed blend function for ALPHABLEND.
        const uint32_t rop = f.U32(40);
        const uint32_t infoOffset = f.U32(84), infoSize = f.U32(88), bitsOffset = f.U32(92),
                       bitsSize = f.U32(96);
        // A record without a bitmap is a pattern fill, and only BITBLT is taken as one; the other
        // kinds need a source and are skipped.
        if (infoSize == 0) {
            if (type == EMR_BITBLT && Prepare())
                FCanvas.PatBlt(dest, rop);
            return;
        }
        if (f.U32(80) == DIB_PAL_COLORS)
            return;
        const TDib dib = f.Dib(infoOffset, infoSize, bitsOffset, bitsSize);
        const TXForm source = f.Transform(52);
        // The source origin is in the logical units of the source context, so its transform turns
        // it into bitmap pixels. Only scale and offset are used: origin 10 with scale 2 and offset
        // 5 gives 25.
        const TPoint origin{Whole(f.I32(44) * double(source.eM11) + source.eDx),
                            Whole(f.I32(48) * double(source.eM22) + source.eDy)};
        // BITBLT copies one to one and stores no source size, so the destination size serves for
        // both. The stretching kinds have theirs at 100, after the bitmap's offsets and sizes.
        const TSize size = type == EMR_BITBLT ? TSize{f.I32(32), f.I32(36)} : f.Extent(100);
        const TRect src = Bounds(origin.X, origin.Y, size.cx, size.cy);
        if (!Prepare())
            return;
        switch (type) {
        case EMR_TRANSPARENTBLT:
            FCanvas.TransparentBlt(dest, dib, src, EmfColor(rop));
            break;
        case EMR_ALPHABLEND: {
            // The blend function is packed from the low byte up: operation, flags, constant alpha,
            // alpha format. 0x01800000 is operation 0, flags 0, alpha 128 and format 1.
            const TBlendFunction blend{uint8_t(rop), uint8_t(rop >> 8), uint8_t(rop >> 16),
                                       uint8_t(rop >> 24)};
            // Blending cannot mirror, so negative sizes on either side are refused here, while the
            // plain copies accept them.
            if (blend.BlendOp == AC_SRC_OVER && dest.Width() >= 0 && dest.Height() >= 0 && src.Width() >= 0 &&
                src.Height() >= 0)
                FCanvas.AlphaBlend(dest, dib, src, blend);
            break;
        }
        default:
            FCanvas.StretchBlt(dest, dib, src, rop);
            break;
        }
    }

    void StretchDIBits(const TFields& f)
    {
        // The destination origin stands at 24 but its size only at 72, after the fields that
        // describe the source.
        const TRect dest = Bounds(f.I32(24), f.I32(28), f.I32(72), f.I32(76));
        const uint32_t infoOffset = f.U32(48), infoSize = f.U32(52), rop = f.U32(68);
        if (infoSize == 0) {
            if (Prepare())
                FCanvas.PatBlt(dest, rop);
            return;
        }
        if (f.U32(64) == DIB_PAL_COLORS)
            return;
        const TDib dib = f.Dib(infoOffset, infoSize, f.U32(56), f.U32(60));
        const int32_t x = f.I32(32), y = f.I32(36), cx = f.I32(40), cy = f.I32(44);
        // The source's origin is the lower-left corner of a bottom-up bitmap.
        const int32_t top =
            f.TopDown(infoOffset, infoSize) ? y : SaturatedInt32(int64_t(dib.Height()) - y - cy);
        if (Prepare())
            FCanvas.StretchBlt(dest, dib, Bounds(x, top, cx, cy), rop);
    }

    // --- Text

    void ExtTextOut(const TFields& f, bool wide)
    {
        const TEmfText text = EmfExtTextOut(f, wide);
        // Glyph indices are numbers within one particular font and not characters, so they cannot
        // be passed on as text. Text is also skipped while a path is being collected.
        if (FCanvas.PathOpen() || (text.Options & ETO_GLYPH_INDEX))
            return;
        // The flag marks a rectangle field without meaning; it must not be used for clipping or
        // filling.
        const std::optional<TRect> rect = (text.Options & ETO_NO_RECT) ? std::nullopt : std::optional<TRect>(text.Rect);
        // Without stored advances a null pointer leaves the spacing to the canvas.
        Text(text.Reference, text.Options, rect, text.Text, text.Dx.empty() ? nullptr : &text.Dx);
    }

    void SmallTextOut(const TFields& f)
    {
        const uint32_t count = f.U32(16), options = f.U32(20);
        if (FCanvas.PathOpen() || (options & ETO_GLYPH_INDEX))
            return;
        const bool hasRect = !(options & ETO_NO_RECT);
        // The rectangle takes the 16 bytes from 36 to 51 when present and is left out altogether
        // when not, so the text starts at 52 or at 36.
        const size_t textOffset = hasRect ? 52 : 36;
        // The count is in characters either way: one byte each in Windows-1252 for the small form,
        // otherwise two bytes each.
        const QString text = (options & ETO_SMALL_CHARS) ? DecodeWin1252(f.Bytes(textOffset, count))
                                                         : f.Utf16(textOffset, count);
        Text({f.I32(8), f.I32(12)}, options, hasRect ? std::optional<TRect>(f.Rect(36)) : std::nullopt, text,
             nullptr);
    }

    // --- Gradients

    void GradientFill(const TFields& f)
    {
        const TEmfGradient gradient = EmfGradientFill(f);
        // The two rectangle modes are the lowest values, so this comparison lets them through and
        // skips triangle meshes.
        if (gradient.Mode <= GRADIENT_FILL_RECT_V && Prepare())
            FCanvas.GradientFill(gradient.Vertices, gradient.Rects, gradient.Mode);
    }
};

// ---------------------------------------------------------------------------
// Placeable Windows metafiles

constexpr size_t PlaceableHeaderSize = 22, WmfHeaderSize = 18;

// The high byte of a function number gives the record's count of parameter words when it has no
// variable data: 0x0940 has 9. Blit uses this to recognise records without a bitmap.
constexpr uint16_t META_EOF = 0x0000, META_SAVEDC = 0x001E, META_SETBKMODE = 0x0102, META_SETMAPMODE = 0x0103,
                   META_SETROP2 = 0x0104, META_SETPOLYFILLMODE = 0x0106, META_SETSTRETCHBLTMODE = 0x0107,
                   META_RESTOREDC = 0x0127, META_SELECTOBJECT = 0x012D, META_SETTEXTALIGN = 0x012E,
                   META_DIBCREATEPATTERNBRUSH = 0x0142, META_DELETEOBJECT = 0x01F0,
                   META_CREATEPATTERNBRUSH = 0x01F9, META_SETBKCOLOR = 0x0201, META_SETTEXTCOLOR = 0x0209,
                   META_SETWINDOWORG = 0x020B, META_SETWINDOWEXT = 0x020C, META_SETVIEWPORTORG = 0x020D,
                   META_SETVIEWPORTEXT = 0x020E, META_OFFSETWINDOWORG = 0x020F,
                   META_OFFSETVIEWPORTORG = 0x0211, META_LINETO = 0x0213, META_MOVETO = 0x0214,
                   META_OFFSETCLIPRGN = 0x0220, META_CREATEPENINDIRECT = 0x02FA,
                   META_CREATEFONTINDIRECT = 0x02FB, META_CREATEBRUSHINDIRECT = 0x02FC, META_POLYGON = 0x0324,
                   META_POLYLINE = 0x0325, META_SCALEWINDOWEXT = 0x0410, META_SCALEVIEWPORTEXT = 0x0412,
                   META_EXCLUDECLIPRECT = 0x0415, META_INTERSECTCLIPRECT = 0x0416, META_ELLIPSE = 0x0418,
                   META_FLOODFILL = 0x0419, META_RECTANGLE = 0x041B, META_SETPIXEL = 0x041F,
                   META_TEXTOUT = 0x0521, META_POLYPOLYGON = 0x0538, META_ROUNDRECT = 0x061C,
                   META_PATBLT = 0x061D, META_CREATEREGION = 0x06FF, META_ARC = 0x0817, META_PIE = 0x081A,
                   META_CHORD = 0x0830, META_EXTFLOODFILL = 0x0548, META_DIBBITBLT = 0x0940,
                   META_EXTTEXTOUT = 0x0A32, META_DIBSTRETCHBLT = 0x0B41, META_STRETCHDIB = 0x0F43,
                   META_CREATEPALETTE = 0x00F7;

// The fields of a Windows metafile record count in 16-bit words after its
// size and function: parameter i is at byte 6 + 2 * i.
constexpr size_t Param(size_t index)
{
    // The size takes 4 bytes and the function 2, so Param(0) is 6 and Param(3) is 12.
    return 6 + 2 * index;
}

// Decodes Windows metafile records, whose parameters are 16-bit words in mostly reversed order,
// and hands them to the shared playback. Objects carry no slot number in this format, so AddObject
// must see each creation record in file order.
class TWmfPlayer : public TPlayback {
public:
    // The format names no reference device, so the metric map modes assume 96 pixels per inch. The
    // mirror axis of 0 is never used, as no record here sets a right-to-left layout.
    TWmfPlayer(TCanvas& canvas, const TRect& box, const TAffine& play)
        : TPlayback(canvas, play, 96 / 25.4, 96 / 25.4, 0)
    {
        // Placeable metafiles are drawn with their window on their box.
        FState.MapMode = MM_ANISOTROPIC;
        // Window and viewport are the same box, so the mapping starts as the identity and the box
        // keeps its own coordinates, which the play mapping expects. Pictures that set only their
        // window extent are then fitted to the box.
        FState.WindowOrg = FState.ViewportOrg = box.TopLeft();
        FState.WindowExt =
            FState.ViewportExt = {box.Width() ? box.Width() : 1, box.Height() ? box.Height() : 1};
    }

    void Play(uint16_t function, const TFields& f)
    {
        switch (function) {
        case META_SETBKCOLOR:
            FState.BkColor = EmfColor(U32(f, 0));
            break;
        case META_SETTEXTCOLOR:
            FState.TextColor = EmfColor(U32(f, 0));
            break;
        case META_SETBKMODE:
            SetBkMode(f.U16(Param(0)));
            break;
        case META_SETMAPMODE:
            SetMapMode(f.I16(Param(0)));
            break;
        case META_SETROP2:
            SetROP2(f.U16(Param(0)));
            break;
        case META_SETPOLYFILLMODE:
            SetPolyFillMode(f.U16(Param(0)));
            break;
        case META_SETSTRETCHBLTMODE:
            SetStretchBltMode(f.U16(Param(0)));
            break;
        case META_SETTEXTALIGN:
            FState.TextAlign = f.U16(Param(0));
            break;
        case META_SETWINDOWORG:
            FState.WindowOrg = YX(f, 0);
            break;
        case META_SETWINDOWEXT:
            SetExtent(FState.WindowExt, Extent(YX(f, 0)));
            break;
        case META_SETVIEWPORTORG:
            FState.ViewportOrg = YX(f, 0);
            break;
        case META_SETVIEWPORTEXT:
            SetExtent(FState.ViewportExt, Extent(YX(f, 0)));
            break;
        case META_OFFSETWINDOWORG:
            Offset(FState.WindowOrg, YX(f, 0));
            break;
        case META_OFFSETVIEWPORTORG:
            Offset(FState.ViewportOrg, YX(f, 0));
            break;
        case META_SCALEWINDOWEXT:
            // The words are y denominator, y numerator, x denominator, x numerator, hence the
            // falling indices.
            ScaleExtent(FState.WindowExt, f.I16(Param(3)), f.I16(Param(2)), f.I16(Param(1)), f.I16(Param(0)));
            break;
        case META_SCALEVIEWPORTEXT:
            ScaleExtent(FState.ViewportExt, f.I16(Param(3)), f.I16(Param(2)), f.I16(Param(1)),
                        f.I16(Param(0)));
            break;
        case META_MOVETO:
            FCanvas.MoveTo(YX(f, 0).X, YX(f, 0).Y);
            break;
        case META_LINETO:
            if (Prepare())
                FCanvas.LineTo(YX(f, 0).X, YX(f, 0).Y);
            break;
        case META_SAVEDC:
            SaveDC();
            break;
        case META_RESTOREDC:
            RestoreDC(f.I16(Param(0)));
            break;
        case META_EXCLUDECLIPRECT:
            if (SyncTransform())
                FCanvas.ExcludeClipRect(Box(f, 0).Normalized());
            break;
        case META_INTERSECTCLIPRECT:
            if (SyncTransform())
                FCanvas.IntersectClipRect(Box(f, 0).Normalized());
            break;
        case META_OFFSETCLIPRGN:
            if (SyncTransform())
                FCanvas.OffsetClipRgn(YX(f, 0).X, YX(f, 0).Y);
            break;
        case META_RECTANGLE:
            if (Prepare())
                FCanvas.Rectangle(Box(f, 0));
            break;
        case META_ELLIPSE:
            if (Prepare())
                FCanvas.Ellipse(Box(f, 0));
            break;
        case META_ROUNDRECT:
            if (Prepare()) {
                // The corner ellipse comes first in the record, height before width, so the box
                // starts at parameter 2.
                const TRect box = Box(f, 2);
                FCanvas.RoundRect(box.Left, box.Top, box.Right, box.Bottom, f.I16(Param(1)), f.I16(Param(0)));
            }
            break;
        case META_ARC:
        case META_PIE:
        case META_CHORD:
            // The points are stored from the last to the first: end at 0, start at 2, box at 4.
            Arc(function == META_ARC   ? TArcKind::Arc
                : function == META_PIE ? TArcKind::Pie
                                       : TArcKind::Chord,
                Box(f, 4), YX(f, 2), YX(f, 0));
            break;
        case META_SETPIXEL:
            if (Prepare())
                FCanvas.SetPixel(YX(f, 2).X, YX(f, 2).Y, EmfColor(U32(f, 0)));
            break;
        case META_FLOODFILL:
        case META_EXTFLOODFILL: {
            const bool extended = function == META_EXTFLOODFILL;
            // The older record has no type word and always fills up to a border colour. The
            // extended one begins with the type, which moves colour and position on by one word.
            const uint16_t type = extended ? f.U16(Param(0)) : uint16_t(FLOODFILLBORDER);
            const size_t base = extended ? 1 : 0;
            if (type <= FLOODFILLSURFACE && Prepare())
                FCanvas.ExtFloodFill(YX(f, base + 2).X, YX(f, base + 2).Y, EmfColor(U32(f, base)), type);
            break;
        }
        case META_POLYGON:
        case META_POLYLINE: {
            // Unlike single coordinates, point lists are stored x first, so they are read as
            // ordinary 16-bit points.
            const std::vector<TPoint> points = f.Points(Param(1), f.U16(Param(0)), true);
            if (Prepare()) {
                if (function == META_POLYGON)
                    FCanvas.Polygon(points);
                else
                    FCanvas.Polyline(points);
            }
            break;
        }
        case META_POLYPOLYGON:
            PolyPolygonRecord(f);
            break;
        case META_PATBLT:
            if (Prepare())
                FCanvas.PatBlt(Bounds(f.I16(Param(5)), f.I16(Param(4)), f.I16(Param(3)), f.I16(Param(2))),
                               U32(f, 0));
            break;
        case META_TEXTOUT: {
            const uint16_t count = f.U16(Param(0));
            // The position follows the text, which is padded to a whole word: 5 characters take 6
            // bytes, so it is at 8 + 6 = 14, y first.
            const size_t at = Param(1) + (count + 1) / 2 * 2;
            Text({f.I16(at + 2), f.I16(at)}, 0, std::nullopt, DecodeWin1252(f.Bytes(Param(1), count)),
                 nullptr);
            break;
        }
        case META_EXTTEXTOUT:
            ExtTextOut(f);
            break;
        case META_CREATEPENINDIRECT:
            AddObject(EmfPen(f.U16(Param(0)), f.I16(Param(1)), U32(f, 3)));
            break;
        case META_CREATEBRUSHINDIRECT:
            AddObject(EmfBrush(f.U16(Param(0)), U32(f, 1), f.U16(Param(3))));
            break;
        case META_CREATEFONTINDIRECT: {
            // The face name is the last field and may be shorter than its 32 bytes, so only what
            // the record holds is read; a record that ends before it gives an empty name.
            const size_t faceSize = f.Size() > Param(9) ? std::min<size_t>(32, f.Size() - Param(9)) : 0;
            // Several fields are single bytes that share a word, which is why some offsets are a
            // parameter plus 1.
            AddObject(EmfFont(EmfFaceName(DecodeWin1252(f.Bytes(Param(9), faceSize))), f.I16(Param(0)),
                             f.I16(Param(2)), f.I16(Param(4)), f.U8(Param(5)), f.U8(Param(5) + 1),
                             f.U8(Param(6)), f.U8(Param(6) + 1), f.U8(Param(8) + 1)));
            break;
        }
        case META_DIBCREATEPATTERNBRUSH:
            AddObject(PatternBrush(PackedDib(f, Param(2)), false));
            break;
        case META_CREATEPATTERNBRUSH:
        case META_CREATEPALETTE:
        case META_CREATEREGION:
            // Never drawn with, but it must still take a slot. Otherwise the objects created after
            // it would get lower numbers than the file's select and delete records expect.
            AddObject(TPlaceholder());
            break;
        case META_SELECTOBJECT:
            SelectObject(f.U16(Param(0)));
            break;
        case META_DELETEOBJECT:
            DeleteObject(f.U16(Param(0)));
            break;
        case META_DIBBITBLT:
        case META_DIBSTRETCHBLT:
        case META_STRETCHDIB:
            Blit(function, f);
            break;
        default: // nothing for a canvas to do, or a kind we do not draw
            break;
        }
    }

private:
    static uint32_t U32(const TFields& f, size_t index)
    {
        // A 32-bit value spans two words, the low one first: the words 0x1234 and 0x0056 give
        // 0x00561234.
        return uint32_t(f.U16(Param(index))) | uint32_t(f.U16(Param(index + 1))) << 16;
    }
    // Coordinates stand y first.
    static TPoint YX(const TFields& f, size_t index)
    {
        return {f.I16(Param(index + 1)), f.I16(Param(index))};
    }
    static TSize Extent(const TPoint& p) { return {p.X, p.Y}; }
    // Bottom, right, top, left.
    static TRect Box(const TFields& f, size_t index)
    {
        return {f.I16(Param(index + 3)), f.I16(Param(index + 2)), f.I16(Param(index + 1)),
                f.I16(Param(index))};
    }
    static void Offset(TPoint& origin, const TPoint& by)
    {
        origin = {SaturatedInt32(int64_t(origin.X) + by.X), SaturatedInt32(int64_t(origin.Y) + by.Y)};
    }
    // A packed DIB from the offset to the record's end.
    static TDib PackedDib(const TFields& f, size_t offset)
    {
        // An offset at or past the end would make the remaining size below zero or wrap round, so
        // it is refused before the subtraction.
        if (offset >= f.Size())
            Invalid(QStringLiteral("bitmap ausente"));
        const TFields dib(f.Items(offset, f.Size() - offset, 1), f.Size() - offset);
        // A header size of 12 marks the old core header, which has its bit count at 10 instead of
        // 14, has no colour count or compression field, and uses 3-byte colour entries.
        const uint32_t infoSize = dib.U32(0) == 12 ? 12 : dib.U32(0);
        const uint32_t colors = dib.U32(0) == 12 ? 0 : dib.U32(32);
        const uint16_t bitCount = dib.U32(0) == 12 ? dib.U16(10) : dib.U16(14);
        const uint32_t compression = dib.U32(0) == 12 ? 0 : dib.U32(16);
        // A colour count of 0 means the full table for the depth: 8 bits with a 40-byte header
        // give 256 * 4 = 1024 bytes of table, so the pixels start at 1064.
        const uint64_t entries = bitCount <= 8 ? (colors ? colors : 1u << bitCount) : 0;
        // With a 40-byte header the three bit-field masks follow the header and take 12 bytes; the
        // larger headers contain them. The 64-bit arithmetic keeps a huge colour count from
        // wrapping to a small offset.
        const uint64_t tableSize =
            entries * (infoSize == 12 ? 3 : 4) + (compression == BI_BITFIELDS && infoSize == 40 ? 12 : 0);
        const uint64_t bitsOffset = uint64_t(infoSize) + tableSize;
        if (bitsOffset > dib.Size())
            Invalid(QStringLiteral("bitmap truncado"));
        return dib.Dib(0, uint32_t(bitsOffset), uint32_t(bitsOffset), uint32_t(dib.Size() - bitsOffset));
    }

    // Objects take the lowest free slot of the table.
    void AddObject(TSlot object)
    {
        // The slot number is implicit, so this order is part of the format. With slots 0 to 2
        // filled and 1 deleted, the next object takes 1 and the one after it 3.
        size_t index = 0;
        while (index < FObjects.size() && !std::holds_alternative<std::monostate>(FObjects[index]))
            ++index;
        if (index >= MaxObjects)
            return;
        // The search ended past the last entry, so no slot is free and the table grows by exactly
        // one.
        if (index == FObjects.size())
            FObjects.emplace_back();
        FObjects[index] = std::move(object);
    }

    void PolyPolygonRecord(const TFields& f)
    {
        const uint16_t count = f.U16(Param(0));
        f.Items(Param(1), count, 2);
        std::vector<std::vector<TPoint>> polygons;
        // All the counts stand together before the points. For two polygons the counts are at 8
        // and 10 and the points begin at 12; each point takes 4 bytes.
        size_t at = Param(1) + size_t(count) * 2;
        for (uint16_t i = 0; i < count; ++i) {
            const uint16_t n = f.U16(Param(1) + size_t(i) * 2);
            polygons.push_back(f.Points(at, n, true));
            at += size_t(n) * 4;
        }
        PolyPolygon(polygons);
    }

    void ExtTextOut(const TFields& f)
    {
        const TPoint at = YX(f, 0);
        const uint16_t count = f.U16(Param(2)), options = f.U16(Param(3));
        const bool hasRect = options & (ETO_OPAQUE | ETO_CLIPPED);
        // The rectangle is stored only when the opaque or clipped option is set, so the text
        // begins at byte 22 with it and at 14 without.
        const size_t textOffset = Param(hasRect ? 8 : 4);
        const std::optional<TRect> rect = hasRect
                                              ? std::optional<TRect>(TRect{f.I16(Param(4)), f.I16(Param(5)),
                                                                           f.I16(Param(6)), f.I16(Param(7))})
                                              : std::nullopt;
        const QString text = DecodeWin1252(f.Bytes(textOffset, count));
        // Advances start on a whole word after the text: 5 characters from 14 end at 18, so the
        // advances begin at 20.
        const size_t dxOffset = textOffset + (count + 1) / 2 * 2;
        std::vector<int32_t> dx;
        // Advances are optional and nothing flags them. They are taken only when the record is
        // long enough for all of them, else the canvas spaces the text itself.
        if (count > 0 && dxOffset + size_t(count) * 2 <= f.Size())
            for (uint16_t i = 0; i < count; ++i)
                dx.push_back(f.I16(dxOffset + size_t(i) * 2));
        Text(at, options, rect, text, dx.empty() ? nullptr : &dx);
    }

    void Blit(uint16_t function, const TFields& f)
    {
        // After the raster operation (and STRETCHDIB's colour usage): the
        // source size (stretching forms), the source origin, a reserved word
        // when there is no bitmap, the destination size and origin, each y
        // first; then the bitmap.
        const uint32_t rop = U32(f, 0);
        const bool stretch = function != META_DIBBITBLT;
        // The record is exactly as long as its fixed parameters plus the 3 header words: for
        // 0x0940 that is (9 + 3) * 2 = 24 bytes. This must be known before the fields are read, as
        // the reserved word shifts those behind it.
        const bool noBitmap = f.Size() == size_t((function >> 8) + 3) * 2;
        size_t i = function == META_STRETCHDIB ? 3 : 2;
        TSize srcSize;
        if (stretch) {
            srcSize = Extent(YX(f, i));
            i += 2;
        }
        const TPoint srcOrigin = YX(f, i);
        // For META_DIBBITBLT the source origin is at 2, so the destination size is at 4 with a
        // bitmap and at 5 without.
        i += noBitmap ? 3 : 2;
        const TSize destSize = Extent(YX(f, i));
        const TPoint destOrigin = YX(f, i + 2);
        const TRect dest = Bounds(destOrigin.X, destOrigin.Y, destSize.cx, destSize.cy);
        // The unstretched form stores one size for both sides.
        if (!stretch)
            srcSize = destSize;
        if (noBitmap) {
            if (Prepare())
                FCanvas.PatBlt(dest, rop);
            return;
        }
        if (function == META_STRETCHDIB && f.U16(Param(2)) == DIB_PAL_COLORS)
            return;
        // Four words of destination size and origin separate this index from the bitmap: 4 + 4 = 8
        // for META_DIBBITBLT and 7 + 4 = 11 for META_STRETCHDIB.
        const TDib dib = PackedDib(f, Param(i + 4));
        // The source origin counts from the lower-left corner of the bitmap.
        const int32_t top = SaturatedInt32(int64_t(dib.Height()) - srcOrigin.Y - srcSize.cy);
        if (Prepare())
            FCanvas.StretchBlt(dest, dib, Bounds(srcOrigin.X, top, srcSize.cx, srcSize.cy), rop);
    }
};

// Runs a record and names it in any failure.
template <class F> void Named(uint32_t number, uint32_t type, F&& play)
{
    try {
        play();
    } catch (const EInvalidGraphic& e) {
        // Only invalid-graphic failures are rethrown with the record's number and hexadecimal
        // type; other exceptions pass through unchanged.
        throw EInvalidGraphic(
            QStringLiteral("%1 (registro nº %2, tipo 0x%3)").arg(e.Message()).arg(number).arg(type, 0, 16));
    }
}

} // namespace

// ---------------------------------------------------------------------------

void PlayEnhMetaFile(TCanvas& canvas, const QByteArray& emf, const TRect& rect)
{
    // Header and records are read before the test for an empty rectangle, so damaged data is
    // reported even when there is nothing to draw on.
    const TEnhMetaHeader header = ReadEnhMetaHeader(emf);
    const std::vector<TEmfRecord> records = EnhMetaFileRecords(emf);
    if (rect.Width() == 0 || rect.Height() == 0)
        return;
    // The frame in whole pixels of the reference device; a picture without
    // one is its bounds.
    const auto px = [](int32_t v, double perMM) { return std::round(v * perMM / 100); };
    // Frame values are hundredths of a millimetre. At 96 pixels per inch 2540 of them are one
    // inch, 2540 * 3.78 / 100, which rounds to 96 pixels.
    double left = px(header.Frame.Left, header.PixelsPerMMX()),
           top = px(header.Frame.Top, header.PixelsPerMMY());
    double width = px(header.Frame.Right, header.PixelsPerMMX()) - left;
    double height = px(header.Frame.Bottom, header.PixelsPerMMY()) - top;
    if (width <= 0 || height <= 0) {
        left = header.Bounds.Left;
        top = header.Bounds.Top;
        // The bounds include their last pixel, hence the added 1: 0 to 99 is 100 pixels wide.
        width = header.Bounds.Right - left + 1.0;
        height = header.Bounds.Bottom - top + 1.0;
    }
    if (width <= 0 || height <= 0)
        return;
    // The last argument is the mirror axis, chosen so that the first and last pixel columns change
    // places. With left 10 and width 100 it is 119, so 10 goes to 109 and 109 to 10.
    TEmfPlayer player(canvas, header,
                      FrameToRect(left, top, width, height, rect.Left, rect.Top, rect.Width(), rect.Height()),
                      2 * left + width - 1);
    // The header is record 1 and was read above, so playback starts with the second; the number
    // reported counts from 1.
    for (size_t i = 1; i < records.size(); ++i)
        Named(uint32_t(i + 1), records[i].Type, [&] { player.Play(records[i]); });
}

void ConvertPlaceableWmf(const QByteArray& wmf, TMetafile& metafile)
{
    const TFields f(reinterpret_cast<const uint8_t*>(wmf.constData()), size_t(wmf.size()));
    // The length test comes first, so the key and the header fields below lie within the data.
    if (f.Size() < PlaceableHeaderSize + WmfHeaderSize || f.U32(0) != PLACEABLE_WMF_KEY)
        Invalid(QStringLiteral("cabeçalho de metafile do Windows ausente"));
    const TRect box{f.I16(6), f.I16(8), f.I16(10), f.I16(12)};
    const uint16_t inch = f.U16(14);
    const uint16_t headerWords = f.U16(PlaceableHeaderSize + 2);
    // All three are divisors further on. A negative width or height is allowed and flips the
    // picture.
    if (inch == 0 || box.Width() == 0 || box.Height() == 0)
        Invalid(QStringLiteral("caixa %1 x %2 a %3 unidades por polegada")
                    .arg(box.Width())
                    .arg(box.Height())
                    .arg(inch));
    if (headerWords * 2 < WmfHeaderSize)
        Invalid(QStringLiteral("cabeçalho de %1 palavras").arg(headerWords));
    // The records must chain to the end-of-file record before any plays.
    std::vector<std::pair<size_t, size_t>> records; // offset, size
    // The placeable header is followed by the standard one, which states its own size in words, so
    // the records start behind the two.
    for (size_t offset = PlaceableHeaderSize + size_t(headerWords) * 2;;) {
        // The offset is limited to the data's size before the subtraction, since a header size
        // beyond the end would otherwise wrap round.
        if (f.Size() - std::min(offset, f.Size()) < 6)
            Invalid(QStringLiteral("os registros terminam sem o registro de fim (%1 registros)")
                        .arg(records.size()));
        const uint64_t size = uint64_t(f.U32(offset)) * 2;
        // A record holds at least its 6 header bytes. The minimum also makes the offset advance
        // each time, so the loop ends, and the end record has to pass the same test.
        if (size < 6 || size > f.Size() - offset)
            Invalid(QStringLiteral("registro nº %1 de %2 bytes na posição %3")
                        .arg(records.size() + 1)
                        .arg(size)
                        .arg(offset));
        if (f.U16(offset + 4) == META_EOF)
            break;
        records.emplace_back(offset, size_t(size));
        offset += size_t(size);
    }
    // The old contents are dropped only now, so a file with a bad header or a broken record chain
    // leaves the metafile as it was.
    metafile.Clear();
    // The box is in units of which inch make an inch, and the size in hundredths of a millimetre:
    // 1440 units at 1440 per inch give 2540. With the size set, the recorded frame follows the box
    // and not the bounds of what was drawn.
    metafile.SetMMWidth(std::abs(MulDiv(box.Width(), 2540, inch)));
    metafile.SetMMHeight(std::abs(MulDiv(box.Height(), 2540, inch)));
    // Pixels of the reference display for each unit of the box: 96 / 1440 lets 1440 units cover 96
    // pixels.
    const double scale = ReferenceDisplayCaps().LogPixelsX / double(inch);
    TMetafileCanvas canvas(&metafile);
    // Declared after the canvas and so destroyed before it: the player restores the saved state
    // while the canvas still exists, and the canvas then hands its records to the metafile.
    TWmfPlayer player(canvas, box,
                      FrameToRect(box.Left, box.Top, box.Width(), box.Height(), 0, 0,
                                  std::abs(box.Width()) * scale, std::abs(box.Height()) * scale));
    for (size_t i = 0; i < records.size(); ++i) {
        const auto [offset, size] = records[i];
        const TFields record(reinterpret_cast<const uint8_t*>(wmf.constData()) + offset, size);
        const uint16_t function = record.U16(4);
        Named(uint32_t(i + 1), function, [&] { player.Play(function, record); });
    }
}
