/*
 * Records canvas calls as enhanced metafile records and hands the finished picture to a TMetafile.
 * State changes arrive in StateChanged and drawing calls in the Do methods; both append to one
 * TEmfWriter held by TImpl, which also tracks what a player would have selected, where its current
 * position would be and which device pixels were touched. The header needs the final record count,
 * size, bounds and handle count, so it is built last: the destructor calls Finish, puts the header
 * in front and loads the result into the metafile. Until then the metafile keeps its old content,
 * and it has to outlive the canvas.
 */
#include "platform/graphics/MetafileCanvas.h"

#include "platform/graphics/Dib.h"
#include "platform/graphics/Metafile.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

TDeviceCaps ReferenceDisplayCaps()
{
    // These values also serve MetafileCaps as the stand-by for a reference device that reports no
    // resolution or no size of its own.
    return TDeviceCaps{DT_RASDISPLAY, 1920, 1080, 96, 96};
}

namespace {

constexpr uint32_t DIB_RGB_COLORS = 0, RDH_RECTANGLES = 1;

// The nearest whole number within what coordinates hold.
int32_t Whole(double v)
{
    // Clamped before llround, because a double beyond the 64-bit range has no specified result
    // there; SaturatedInt32 then limits the value to 32 bits.
    return SaturatedInt32(std::llround(std::clamp(v, -1e12, 1e12)));
}

// Records as bytes, little-endian, each padded to a multiple of four bytes.
class TEmfWriter {
public:
    // Writes the type and a zero where the size belongs; End fills it in. FStart remembers a
    // single record, so records can't nest: anything that writes a record of its own, such as
    // SyncPosition or Create, has to run before Begin or after End.
    void Begin(uint32_t type)
    {
        FStart = FBytes.size();
        U32(type);
        U32(0);
    }
    void End()
    {
        // Earlier records end on a multiple of four, so padding the whole buffer pads this record
        // too. The size counts the padding: a record with one 32-bit value comes to 4 + 4 + 4 = 12
        // bytes.
        while (FBytes.size() % 4)
            FBytes.append('\0');
        qToLittleEndian(uint32_t(FBytes.size() - FStart), FBytes.data() + FStart + 4);
        ++FCount;
    }
    // A record of 32-bit values.
    void Record(uint32_t type, std::initializer_list<int32_t> values)
    {
        Begin(type);
        for (int32_t v : values)
            I32(v);
        End();
    }
    void U32(uint32_t v)
    {
        char b[4];
        qToLittleEndian(v, b);
        FBytes.append(b, 4);
    }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void U16(uint16_t v)
    {
        char b[2];
        qToLittleEndian(v, b);
        FBytes.append(b, 2);
    }
    // Stored as the bit pattern of the IEEE float, so that it takes the same little-endian path as
    // the integers.
    void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
    void Point(const TPoint& p)
    {
        I32(p.X);
        I32(p.Y);
    }
    void Rect(const TRect& r)
    {
        I32(r.Left);
        I32(r.Top);
        I32(r.Right);
        I32(r.Bottom);
    }
    void Transform(const TXForm& m)
    {
        for (float v : {m.eM11, m.eM12, m.eM21, m.eM22, m.eDx, m.eDy})
            F32(v);
    }
    void Bytes(const QByteArray& bytes) { FBytes.append(bytes); }
    void Text(const QString& text)
    {
        // Appends the UTF-16 units without terminator or padding. Callers that put something
        // behind the text have to align it themselves, as DoExtTextOut does.
        FBytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    }

    const QByteArray& Data() const { return FBytes; }
    uint32_t Count() const { return FCount; }

private:
    QByteArray FBytes;
    qsizetype FStart = 0;
    uint32_t FCount = 0;
};

// A drawing object as the records create it: the creation record's type and
// the bytes after the object index, or a stock object (Type 0, Handle the
// stock index).
struct TGdiObject {
    uint32_t Type = 0;
    QByteArray Body;
    uint32_t Handle = 0;

    bool Same(const TGdiObject& other) const
    {
        // Created objects compare by type and body, leaving out the handle: a freshly described
        // pen has no handle yet but still has to match the selected one. A stock object has no
        // body, so there the handle decides.
        return Type == other.Type && (Type == 0 ? Handle == other.Handle : Body == other.Body);
    }
};

TGdiObject Stock(uint32_t index)
{
    // The high bit keeps stock handles apart from table slots: index 7 becomes 0x80000007, which
    // no slot number of the recording reaches.
    return {0, {}, ENHMETA_STOCK_OBJECT | index};
}

// The body of a record, written by a function of the writer.
template <class F> QByteArray BodyOf(F&& write)
{
    // No Begin or End here, so the result has neither type nor size and is not padded. Create adds
    // those and the object index when the object is really written.
    TEmfWriter writer;
    write(writer);
    return writer.Data();
}

TGdiObject PenObject(const TLogPen& pen)
{
    // The null style is checked first, whatever other style bits are set, since a stock object
    // needs no creation record and no table slot.
    if ((pen.Style & PS_STYLE_MASK) == PS_NULL)
        return Stock(NULL_PEN);
    // Keeps the three colour bytes and drops the high byte, which in a TColor can hold more than
    // red, green and blue.
    const uint32_t color = uint32_t(pen.Color) & 0xFFFFFF;
    if (pen.Style & PS_GEOMETRIC)
        return {EMR_EXTCREATEPEN, BodyOf([&](TEmfWriter& w) {
                    for (int i = 0; i < 4; ++i) // no brush bitmap
                        w.U32(0);
                    w.U32(pen.Style);
                    w.I32(pen.Width);
                    w.U32(BS_SOLID);
                    w.U32(color);
                    w.U32(0); // hatch
                    w.U32(0); // style entries
                })};
    return {EMR_CREATEPEN, BodyOf([&](TEmfWriter& w) {
                w.U32(pen.Style);
                // The width field of a LOGPEN is a point of which the x part counts, hence the
                // zero beside the width.
                w.Point({pen.Width, 0});
                w.U32(color);
            })};
}

// The DIB part of the records that carry one: usage, offsets and sizes, the
// offsets counted from the record's start where the info will stand.
void WriteDibRefs(TEmfWriter& w, uint32_t infoOffset, const QByteArray& info, const QByteArray& bits)
{
    // With the info at offset 80 and 40 bytes long, this writes 80, 40, 120 and the size of the
    // bits. The bits follow the info directly, so callers append the two in this order with
    // nothing between them.
    w.U32(infoOffset);
    w.U32(uint32_t(info.size()));
    w.U32(infoOffset + uint32_t(info.size()));
    w.U32(uint32_t(bits.size()));
}

TGdiObject BrushObject(const TLogBrush& brush)
{
    if (brush.Style == BS_NULL)
        return Stock(NULL_BRUSH);
    // A monochrome pattern is written with its own two colours: the
    // metafile's monochrome brush record is one its readers replay poorly.
    if ((brush.Style == BS_DIBPATTERNPT || brush.Style == BS_PATTERN) && brush.Pattern) {
        const QByteArray info = brush.Pattern->PackedInfo(), bits = brush.Pattern->PackedBits();
        return {EMR_CREATEDIBPATTERNBRUSHPT, BodyOf([&](TEmfWriter& w) {
                    w.U32(DIB_RGB_COLORS);
                    // The info stands at 32: type, size and object index take 12 bytes, the usage
                    // 4 and the four values written here 16. The first 12 are not part of this
                    // body but count for the offset.
                    WriteDibRefs(w, 32, info, bits);
                    w.Bytes(info);
                    w.Bytes(bits);
                })};
    }
    return {EMR_CREATEBRUSHINDIRECT, BodyOf([&](TEmfWriter& w) {
                w.U32(brush.Style);
                w.U32(uint32_t(brush.Color) & 0xFFFFFF);
                w.U32(brush.Hatch);
            })};
}

// EXTCREATEFONTINDIRECTW with the 320-byte LOGFONTW-and-PANOSE form that
// Windows writes: the LOGFONTW, then full name, style and the rest zeroed.
TGdiObject FontObject(const TFontData& data, const TLogFont& font)
{
    // Indexed by the canvas's pitch value and giving the LOGFONT pitch bits, in which fixed is 1
    // and variable is 2. The min below keeps a larger value inside the table.
    static constexpr uint8_t kPitch[] = {0, 2, 1}; // fpDefault, fpVariable, fpFixed
    return {EMR_EXTCREATEFONTINDIRECTW, BodyOf([&](TEmfWriter& w) {
                w.I32(font.Height);
                w.I32(0); // width: the face's own
                w.I32(font.Escapement);
                w.I32(font.Escapement); // orientation
                w.I32(font.Weight);
                w.Bytes(QByteArray(1, char(font.Italic)) + char(font.Underline) + char(font.StrikeOut) +
                        char(font.CharSet));
                w.Bytes(QByteArray(3, '\0')); // precisions and quality
                w.Bytes(QByteArray(1, char(kPitch[std::min<size_t>(data.Pitch, 2)])));
                // Cutting at 31 characters leaves room for the terminating zero in the
                // 32-character field.
                const QString face = font.FaceName.left(31);
                w.Text(face);
                // The fields before the face take 28 bytes and the face field 64, which makes the
                // 92 of a LOGFONTW. For "Arial" the name takes 10 bytes and the zeros 54 + 228 =
                // 282, so the body comes to 28 + 10 + 282 = 320.
                w.Bytes(QByteArray((32 - face.size()) * 2 + 320 - 92, '\0'));
            })};
}

// The region as RGNDATA: header, then its rectangles.
QByteArray RegionData(const TRegion& region)
{
    const std::vector<TRect> rects = region.Rects();
    return BodyOf([&](TEmfWriter& w) {
        // The header is 32 bytes long, bounds included, and gives the size of the rectangles
        // separately at 16 bytes apiece. A region of two rectangles therefore takes 32 + 32 = 64
        // bytes.
        w.U32(32);
        w.U32(RDH_RECTANGLES);
        w.U32(uint32_t(rects.size()));
        w.U32(uint32_t(rects.size() * 16));
        w.Rect(region.Bounds());
        for (const TRect& r : rects)
            w.Rect(r);
    });
}

bool FitsInt16(const std::vector<TPoint>& points)
{
    const auto fits = [](int32_t v) {
        return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max();
    };
    // One coordinate outside the range, say 40000, sends the whole record to its 32-bit form, as a
    // record has a single point format. An empty list counts as fitting.
    return std::all_of(points.begin(), points.end(), [&](const TPoint& p) { return fits(p.X) && fits(p.Y); });
}

// Whether a raster operation reads the pattern (P) or the source (S).
bool UsesPattern(uint32_t rop)
{
    // Bits 16 to 23 are the truth table of the operation, with the pattern as its highest input.
    // If both halves agree, the pattern makes no difference: PATCOPY has 0xF0, F against 0, and
    // reads it; SRCCOPY has 0xCC, C against C, and does not.
    const uint32_t code = (rop >> 16) & 0xFF;
    return ((code >> 4) & 0x0F) != (code & 0x0F);
}

bool UsesSource(uint32_t rop)
{
    const uint32_t code = (rop >> 16) & 0xFF;
    // The source is the middle input, so the table entries two bits apart are compared. 0xCC gives
    // 0x33 against 0x00 and reads the source; 0xF0 gives 0x30 twice and does not.
    return ((code >> 2) & 0x33) != (code & 0x33);
}

// The part of a bitmap a transfer reads, in the bitmap's own format.
TDib Crop(const TDib& dib, const TRect& r)
{
    // The rectangle has to lie inside the bitmap, since the rows are copied without a range check;
    // TransferSource tests that before calling. Raw pixel values are copied, so the part needs the
    // same palette or masks to show the same colours.
    TDib part(r.Width(), r.Height(), dib.BitCount());
    if (dib.Indexed())
        part.SetPalette(dib.Palette());
    else if (dib.BitCount() != 24)
        part.SetMasks(dib.Masks());
    part.SetXPelsPerMeter(dib.XPelsPerMeter());
    part.SetYPelsPerMeter(dib.YPelsPerMeter());
    for (int32_t y = 0; y < r.Height(); ++y) {
        if (dib.BitCount() >= 8) {
            const int bytes = dib.BitCount() / 8;
            // From 8 bits up a pixel is a whole number of bytes and a row can be copied at once:
            // at 32 bits, a left edge of 10 starts 40 bytes in. Below that, pixels share bytes and
            // are moved one by one.
            std::memcpy(part.ScanLine(y), dib.ScanLine(r.Top + y) + r.Left * bytes,
                        size_t(r.Width()) * bytes);
            continue;
        }
        for (int32_t x = 0; x < r.Width(); ++x)
            part.SetRawPixel(x, y, dib.RawPixel(r.Left + x, r.Top + y));
    }
    return part;
}

// The pixels of a transfer: the DIB as records carry it and the source
// rectangle within it (top-down), normalised so that only the destination
// mirrors.
struct TTransferSource {
    QByteArray Info;
    QByteArray Bits;
    TRect Src;
    int32_t DibHeight = 0;
};

TTransferSource TransferSource(const TBlitSource& source, TRect src, TRect& dest)
{
    // Swapping both rectangles leaves the mapping as it was. A source from 10 to 0 onto a
    // destination from 0 to 20 becomes 0 to 10 onto 20 to 0; if both were mirrored, the two cancel
    // out. The caller's dest is changed, so it must read dest after this call.
    if (src.Right < src.Left) {
        std::swap(src.Left, src.Right);
        std::swap(dest.Left, dest.Right);
    }
    if (src.Bottom < src.Top) {
        std::swap(src.Top, src.Bottom);
        std::swap(dest.Top, dest.Bottom);
    }
    const auto packed = [](const TDib& dib, const TRect& r) {
        return TTransferSource{dib.PackedInfo(), dib.PackedBits(), r, dib.Height()};
    };
    // The copy holds just the requested area, so the source rectangle moves to the origin.
    if (source.Canvas)
        return packed(source.Canvas->CopyToDib(src), {0, 0, src.Width(), src.Height()});
    const TDib& dib = *source.Dib;
    const bool inside =
        src.Left >= 0 && src.Top >= 0 && src.Right <= dib.Width() && src.Bottom <= dib.Height();
    // A source that reaches outside the bitmap can't be cropped, so the whole bitmap goes out with
    // the rectangle as asked for. The same holds for an empty rectangle and for one that covers
    // the bitmap exactly, where a crop would gain nothing. Otherwise the record carries just the
    // pixels it reads.
    if (!inside || src.IsEmpty() || src == TRect{0, 0, dib.Width(), dib.Height()})
        return packed(dib, src);
    return packed(Crop(dib, src), {0, 0, src.Width(), src.Height()});
}

} // namespace

// ---------------------------------------------------------------------------

VELMIRA_CLASS_INFO(TMetafileCanvas, table) {}

// The recording itself: the records so far and a model of the player's state after them. Selected,
// SavedStates and RecordedPos must change together with the records that change them in the
// player, or later records would leave out a selection or a move that is needed.
struct TMetafileCanvas::TImpl {
    enum TKind { kPen, kBrush, kFont };
    // What a saved state refers to.
    struct TSaved {
        // Saved selections count as references: restoring the state selects these handles again,
        // so Referenced looks here before an object is deleted.
        std::array<TGdiObject, 3> Selected;
        TPoint RecordedPos;
    };

    TImpl(TMetafileCanvas& canvas, TMetafile* metafile, QString createdBy, QString description)
        : Canvas(canvas), Metafile(metafile), CreatedBy(std::move(createdBy)),
          Description(std::move(description))
    {
    }

    TMetafileCanvas& Canvas;
    TMetafile* Metafile;
    QString CreatedBy;
    QString Description;
    TEmfWriter Out;
    // A device context starts with these stock objects, so they need no records.
    std::array<TGdiObject, 3> Selected{Stock(BLACK_PEN), Stock(WHITE_BRUSH), Stock(SYSTEM_FONT)};
    std::vector<TSaved> SavedStates;
    // Index is the handle, value whether it is taken. The list doesn't shrink when an object is
    // deleted, so its length is the handle count the header has to announce.
    std::vector<bool> Used{true}; // slot 0 is the metafile's own
    // Where the player's position stands after the records so far. It may lag behind the canvas's
    // pen position until a record depends on it.
    TPoint RecordedPos;
    std::optional<TRect> Bounds; // device pixels, inclusive

    const TCanvasState& State() const { return Canvas.State(); }

    // --- Objects

    uint32_t Create(const TGdiObject& object)
    {
        // Takes the lowest free slot, so deleted handles are used again: with 1 to 3 taken and 2
        // deleted, the next object gets 2. The handle is worked out before push_back, which can
        // invalidate the iterator.
        const auto free = std::find(Used.begin() + 1, Used.end(), false);
        const uint32_t handle = uint32_t(free - Used.begin());
        if (free == Used.end())
            Used.push_back(true);
        else
            *free = true;
        Out.Begin(object.Type);
        Out.U32(handle);
        Out.Bytes(object.Body);
        Out.End();
        return handle;
    }

    bool Referenced(uint32_t handle) const
    {
        const auto holds = [&](const std::array<TGdiObject, 3>& selected) {
            // Stock handles have the high bit set and can't equal a slot number, so the object's
            // type need not be looked at.
            return std::any_of(selected.begin(), selected.end(),
                               [&](const TGdiObject& o) { return o.Handle == handle; });
        };
        return holds(Selected) || std::any_of(SavedStates.begin(), SavedStates.end(),
                                              [&](const TSaved& s) { return holds(s.Selected); });
    }

    void Delete(uint32_t handle)
    {
        // The player must not have the object selected at this point, nor may a saved state bring
        // it back. Release checks this; the other callers use handles that were not stored in
        // Selected.
        Out.Record(EMR_DELETEOBJECT, {int32_t(handle)});
        Used[handle] = false;
    }

    // Deletes an object of ours that no state refers to any more.
    void Release(const TGdiObject& object)
    {
        if (object.Type != 0 && !Referenced(object.Handle))
            Delete(object.Handle);
    }

    void Select(TKind kind, TGdiObject object)
    {
        // Setting the same pen, brush or font again writes nothing.
        if (object.Same(Selected[kind]))
            return;
        if (object.Type != 0)
            object.Handle = Create(object);
        Out.Record(EMR_SELECTOBJECT, {int32_t(object.Handle)});
        // The order matters: the new object is selected before the old one is deleted, and the
        // exchange has updated Selected by the time Release asks whether the old handle is still
        // referenced. A saved state that holds the old object keeps it alive.
        Release(std::exchange(Selected[kind], std::move(object)));
    }

    // Draws with a brush other than the canvas's: selected for the drawing
    // only, the canvas's brush selected again afterwards.
    template <class F> void WithBrush(const TBrushData& brush, F&& draw)
    {
        // Selected is left alone throughout, as the canvas's own brush hasn't changed. That is why
        // it can be selected again by its handle before the temporary brush is deleted. A brush
        // equal to the current one needs none of this, and draw runs by itself.
        TGdiObject object = BrushObject(TBrush::LogBrushOf(brush));
        if (object.Same(Selected[kBrush])) {
            draw();
            return;
        }
        if (object.Type != 0)
            object.Handle = Create(object);
        Out.Record(EMR_SELECTOBJECT, {int32_t(object.Handle)});
        draw();
        Out.Record(EMR_SELECTOBJECT, {int32_t(Selected[kBrush].Handle)});
        if (object.Type != 0)
            Delete(object.Handle);
    }

    // --- Bounds

    // The device pixels around logical points, widened by extra pixels on
    // every side, as an inclusive rectangle; added to the picture's bounds.
    TRect Touch(const std::vector<TPointF>& points, double extra)
    {
        // The inclusive form of an empty rectangle: right and bottom lie one below left and top.
        // The picture's bounds stay as they are.
        if (points.empty())
            return {0, 0, -1, -1};
        double left = std::numeric_limits<double>::max(), top = left, right = -left, bottom = -left;
        for (const TPointF& p : points) {
            const TPointF d = Canvas.LPtoDPF(p);
            left = std::min(left, d.X);
            right = std::max(right, d.X);
            top = std::min(top, d.Y);
            bottom = std::max(bottom, d.Y);
        }
        // Right and bottom go down by one because the result is inclusive. Corners at 0 and 10
        // with no extra give 0 to 9; with an extra of 0.5 they give -1 to 10.
        const TRect box{Whole(std::floor(left - extra)), Whole(std::floor(top - extra)),
                        Whole(std::ceil(right + extra) - 1), Whole(std::ceil(bottom + extra) - 1)};
        if (!Bounds)
            Bounds = box;
        else
            Bounds = TRect{std::min(Bounds->Left, box.Left), std::min(Bounds->Top, box.Top),
                           std::max(Bounds->Right, box.Right), std::max(Bounds->Bottom, box.Bottom)};
        return box;
    }

    static std::vector<TPointF> Corners(const TRect& r)
    {
        // Four corners instead of two, because under a rotating or shearing transform the opposite
        // pair alone would not enclose the rectangle on the device.
        return {{double(r.Left), double(r.Top)},
                {double(r.Right), double(r.Top)},
                {double(r.Right), double(r.Bottom)},
                {double(r.Left), double(r.Bottom)}};
    }

    static std::vector<TPointF> PointsF(const std::vector<TPoint>& points)
    {
        std::vector<TPointF> result;
        result.reserve(points.size());
        for (const TPoint& p : points)
            result.push_back({double(p.X), double(p.Y)});
        return result;
    }

    // Half the pen's device width, for lines and outlines.
    double PenExtra() const
    {
        const TXForm m = Canvas.LogicalToDevice();
        // The root of the determinant is the mean scale of the two axes: 4 across and 1 down give
        // 2, so a pen of width 3 counts as 6 pixels and adds 3 on a side. The minimum of one pixel
        // covers a pen of width 0.
        const double scale = std::sqrt(std::abs(double(m.eM11) * m.eM22 - double(m.eM12) * m.eM21));
        return std::max(1.0, Canvas.GetPen()->GetWidth() * scale) / 2;
    }

    // --- Records

    // The player's current position follows the canvas's before a record
    // that starts from it.
    void SyncPosition()
    {
        // Moves of the canvas's pen write nothing by themselves, so several in a row end up as one
        // record here, and a line that starts where the last one ended needs none.
        if (RecordedPos == State().PenPos)
            return;
        RecordedPos = State().PenPos;
        Out.Record(EMR_MOVETOEX, {RecordedPos.X, RecordedPos.Y});
    }

    // Points in 16 bits when the record's type says so.
    void Points(const std::vector<TPoint>& points, bool small)
    {
        for (const TPoint& p : points) {
            if (small) {
                // The cast keeps the two's complement bits, so -1 goes out as 0xFFFF and reads
                // back as -1 from a signed field.
                Out.U16(uint16_t(p.X));
                Out.U16(uint16_t(p.Y));
            } else
                Out.Point(p);
        }
    }

    void Poly(uint32_t type32, uint32_t type16, const std::vector<TPoint>& points)
    {
        const bool small = FitsInt16(points);
        Out.Begin(small ? type16 : type32);
        // Touch writes no record and may therefore run while this one is open. For curves the
        // points include the control points, and a Bézier curve stays within their hull, so the
        // bounds hold it.
        Out.Rect(Touch(PointsF(points), PenExtra()));
        Out.U32(uint32_t(points.size()));
        Points(points, small);
        Out.End();
    }

    // EMR_POLYPOLYGON(16): bounds, polygon and point counts, the counts,
    // the points.
    void PolyPolygon(const std::vector<std::vector<TPoint>>& polygons)
    {
        std::vector<TPoint> all;
        for (const auto& polygon : polygons)
            all.insert(all.end(), polygon.begin(), polygon.end());
        // The size test covers the points of the polygons together, as they share one array. A
        // triangle and a square write the counts 2 and 7, then 3 and 4, then seven points.
        const bool small = FitsInt16(all);
        Out.Begin(small ? EMR_POLYPOLYGON16 : EMR_POLYPOLYGON);
        Out.Rect(Touch(PointsF(all), PenExtra()));
        Out.U32(uint32_t(polygons.size()));
        Out.U32(uint32_t(all.size()));
        for (const auto& polygon : polygons)
            Out.U32(uint32_t(polygon.size()));
        Points(all, small);
        Out.End();
    }

    void Box(uint32_t type, const TRect& rect)
    {
        // These shapes have no bounds field, so Touch just adds to the picture's bounds. The
        // record stays open: the caller appends what its shape needs beyond the rectangle and
        // calls End.
        Touch(Corners(rect), PenExtra());
        Out.Begin(type);
        Out.Rect(rect);
    }

    void PatBlt(const TRect& rect, uint32_t rop)
    {
        Out.Begin(EMR_BITBLT);
        Out.Rect(Touch(Corners(rect), 0));
        Out.Point(rect.TopLeft());
        Out.Point({rect.Width(), rect.Height()});
        Out.U32(rop);
        Out.Point({0, 0});
        Out.Transform({});
        // Zero offsets and sizes mark a record without source bitmap, which makes it a fill with
        // the selected brush. DoPatBlt therefore has the brush selected before it gets here.
        for (int i = 0; i < 6; ++i) // background colour, usage, no bitmap
            Out.U32(0);
        Out.End();
    }

    void Region(uint32_t type, const TRegion& region, std::optional<uint32_t> brush)
    {
        const QByteArray data = RegionData(region);
        Out.Begin(type);
        Out.Rect(Touch(Corners(region.Bounds()), 0));
        Out.U32(uint32_t(data.size()));
        // The brush index belongs to EMR_FILLRGN; EMR_INVERTRGN has no such field, and its region
        // data follows the size directly. The index must name an object the records have already
        // created.
        if (brush)
            Out.U32(*brush);
        Out.Bytes(data);
        Out.End();
    }

    void ClipRegion(int32_t mode, const std::optional<TRegion>& region)
    {
        // Without a region the data size is 0, which together with RGN_COPY takes the clipping
        // away.
        const QByteArray data = region ? RegionData(*region) : QByteArray();
        Out.Begin(EMR_EXTSELECTCLIPRGN);
        Out.U32(uint32_t(data.size()));
        Out.U32(uint32_t(mode));
        Out.Bytes(data);
        Out.End();
    }

    // A clip region combined into no clip: a rectangle as such where the
    // logical coordinates are the device's moved by whole pixels (readers
    // know that record best), anything else as a region.
    void Clip(const TRegion& region)
    {
        const TXForm m = Canvas.LogicalToDevice();
        const bool moved = m.eM11 == 1 && m.eM22 == 1 && m.eM12 == 0 && m.eM21 == 0 &&
                           m.eDx == std::round(m.eDx) && m.eDy == std::round(m.eDy);
        if (!moved || region.Complexity() != SIMPLEREGION) {
            ClipRegion(RGN_AND, region);
            return;
        }
        TRect r = region.Bounds();
        // The region is in device pixels and the record in logical ones, so the offset is taken
        // off: with eDx at 10, device 10 to 30 becomes logical 0 to 20.
        OffsetRect(r, -int32_t(m.eDx), -int32_t(m.eDy));
        Out.Record(EMR_INTERSECTCLIPRECT, {r.Left, r.Top, r.Right, r.Bottom});
    }

    // The records of the STRETCHBLT family: BITBLT's fields, then the source
    // size, then the bitmap.
    void Transfer(uint32_t type, TRect dest, const TBlitSource& source, const TRect& src, uint32_t rop)
    {
        // Comes first because it may swap the edges of dest, and the bounds and the destination
        // below have to be those after the swap.
        const TTransferSource pixels = TransferSource(source, src, dest);
        // The length of the fixed fields: 100 bytes as in BITBLT, plus 8 for the source size. A
        // field added or removed below shifts the bitmap and has to change this number.
        constexpr uint32_t infoOffset = 108;
        Out.Begin(type);
        Out.Rect(Touch(Corners(dest), 0));
        Out.Point(dest.TopLeft());
        Out.Point({dest.Width(), dest.Height()});
        Out.U32(rop);
        Out.Point(pixels.Src.TopLeft());
        Out.Transform({});
        Out.U32(0);
        Out.U32(DIB_RGB_COLORS);
        WriteDibRefs(Out, infoOffset, pixels.Info, pixels.Bits);
        Out.Point({pixels.Src.Width(), pixels.Src.Height()});
        Out.Bytes(pixels.Info);
        Out.Bytes(pixels.Bits);
        Out.End();
    }

    void StretchDIBits(TRect dest, const TBlitSource& source, const TRect& src, uint32_t rop)
    {
        const TTransferSource pixels = TransferSource(source, src, dest);
        // Shorter than in Transfer: this record has neither transform nor background colour, so
        // the fixed fields end at byte 80.
        constexpr uint32_t infoOffset = 80;
        Out.Begin(EMR_STRETCHDIBITS);
        Out.Rect(Touch(Corners(dest), 0));
        Out.Point(dest.TopLeft());
        // The source's origin is the bitmap's lower-left corner.
        Out.Point({pixels.Src.Left, SaturatedInt32(int64_t(pixels.DibHeight) - pixels.Src.Bottom)});
        Out.Point({pixels.Src.Width(), pixels.Src.Height()});
        WriteDibRefs(Out, infoOffset, pixels.Info, pixels.Bits);
        Out.U32(DIB_RGB_COLORS);
        Out.U32(rop);
        Out.Point({dest.Width(), dest.Height()});
        Out.Bytes(pixels.Info);
        Out.Bytes(pixels.Bits);
        Out.End();
    }

    // The text's box (with the rectangle it clips to or fills).
    TRect TextBounds(int32_t x, int32_t y, const TRect* rect, const std::vector<int32_t>& dx)
    {
        const TTextMetric tm = Canvas.GetFont()->Instance()->TextMetric();
        const double width = std::accumulate(dx.begin(), dx.end(), 0.0);
        const uint32_t horizontal = State().TextAlign & TA_HORZMASK,
                       vertical = State().TextAlign & TA_VERTMASK;
        // The alignment says where the reference point lies in the text, so the box is shifted
        // against it: a width of 40 begins at 0, at -20 when centred and at -40 when aligned
        // right.
        const double left = horizontal == TA_RIGHT ? -width : horizontal == TA_CENTER ? -width / 2 : 0;
        const double top = vertical == TA_BASELINE ? -tm.tmAscent : vertical == TA_BOTTOM ? -tm.tmHeight : 0;
        // The orientation is in tenths of a degree, and acos(-1) is pi.
        const double angle = Canvas.GetFont()->GetOrientation() / 10.0 * std::acos(-1.0) / 180;
        std::vector<TPointF> points;
        for (const auto& [u, v] :
             {std::pair{left, top}, std::pair{left + width, top}, std::pair{left + width, top + tm.tmHeight},
              std::pair{left, top + tm.tmHeight}})
            points.push_back({x + u * std::cos(angle) + v * std::sin(angle),
                              y - u * std::sin(angle) + v * std::cos(angle)});
        if (rect) {
            const std::vector<TPointF> corners = Corners(*rect);
            points.insert(points.end(), corners.begin(), corners.end());
        }
        // The margin of an average character plus one pixel makes room for glyphs that reach
        // beyond their advances, as slanted ones do.
        return Touch(points, tm.tmAveCharWidth + 1.0);
    }

    // The header, the records and the end-of-file record.
    QByteArray Finish()
    {
        // No palette entries, their offset and the record's size again: 8 bytes of type and size
        // and these 12 make 20. It has to be written before the sizes and counts below are read,
        // and since it is appended to Out, Finish is good for one call.
        Out.Record(EMR_EOF, {0, 16, 20});
        const TDeviceCaps& caps = Canvas.DeviceCaps();
        const double pxPerMMX = caps.LogPixelsX / 25.4, pxPerMMY = caps.LogPixelsY / 25.4;
        const TRect bounds = Bounds.value_or(TRect{0, 0, -1, -1});
        const TSize size = Metafile->RecordingFrame(caps.LogPixelsX, caps.LogPixelsY);
        TRect frame{0, 0, size.cx, size.cy};
        // With no size set in both directions the frame is taken from what was drawn. The bounds
        // are inclusive, hence the added pixel: 0 to 95 at 96 dpi gives 96 * 100 / 3.7795 = 2540,
        // one inch.
        if ((size.cx == 0 || size.cy == 0) && Bounds) {
            const auto mm = [](double px, double perMM) { return Whole(px * 100 / perMM); };
            frame = {mm(bounds.Left, pxPerMMX), mm(bounds.Top, pxPerMMY), mm(bounds.Right + 1.0, pxPerMMX),
                     mm(bounds.Bottom + 1.0, pxPerMMY)};
        }
        QString description;
        if (!CreatedBy.isEmpty() || !Description.isEmpty())
            description = CreatedBy + QChar(0) + Description + QChar(0) + QChar(0);
        TEmfWriter header;
        header.Begin(EMR_HEADER);
        header.Rect(bounds);
        header.Rect(frame);
        header.U32(ENHMETA_SIGNATURE);
        header.U32(0x10000);
        // The fixed header is 108 bytes, and the description behind it is rounded up as End will
        // pad it: 11 characters take 22 bytes and count as 24. The file size needs this before the
        // record is finished.
        const uint32_t headerSize = 108 + uint32_t((description.size() * 2 + 3) / 4 * 4);
        header.U32(headerSize + uint32_t(Out.Data().size()));
        // Out has counted the end-of-file record already; the one added is the header.
        header.U32(Out.Count() + 1);
        header.U16(uint16_t(std::min<size_t>(Used.size(), 0xFFFF)));
        header.U16(0);
        header.U32(uint32_t(description.size()));
        header.U32(description.isEmpty() ? 0 : 108);
        header.U32(0); // palette entries
        header.Point({caps.HorzRes, caps.VertRes});
        header.Point({Canvas.GetDeviceCaps(HORZSIZE), Canvas.GetDeviceCaps(VERTSIZE)});
        header.U32(0); // no pixel format
        header.U32(0);
        header.U32(0); // no OpenGL
        // The device size again, in micrometres, which is finer than the whole millimetres above:
        // 1920 pixels at 96 dpi are 508 mm, so 508000.
        header.Point({Whole(caps.HorzRes / pxPerMMX * 1000), Whole(caps.VertRes / pxPerMMY * 1000)});
        header.Text(description);
        header.End();
        return header.Data() + Out.Data();
    }
};

namespace {

// The reference device as a metafile device context answers for it.
TDeviceCaps MetafileCaps(TDeviceCaps caps)
{
    const TDeviceCaps display = ReferenceDisplayCaps();
    // The resolution is settled first because the size below is derived from it. One missing axis
    // replaces both, so the two axes stay a matching pair.
    if (caps.LogPixelsX <= 0 || caps.LogPixelsY <= 0) {
        caps.LogPixelsX = display.LogPixelsX;
        caps.LogPixelsY = display.LogPixelsY;
    }
    if (caps.HorzRes <= 0 || caps.VertRes <= 0) {
        // Keeps the physical size of the reference display: at 300 dpi, 1920 x 1080 pixels become
        // 6000 x 3375.
        caps.HorzRes = MulDiv(display.HorzRes, caps.LogPixelsX, display.LogPixelsX);
        caps.VertRes = MulDiv(display.VertRes, caps.LogPixelsY, display.LogPixelsY);
    }
    caps.Technology = DT_METAFILE;
    return caps;
}

} // namespace

TMetafileCanvas::TMetafileCanvas(TMetafile* metafile, const TDeviceCaps& reference)
    : TMetafileCanvas(metafile, reference, QString(), QString())
{
}

TMetafileCanvas::TMetafileCanvas(TMetafile* metafile, const TDeviceCaps& reference, const QString& createdBy,
                                 const QString& description)
    : TCanvas(MetafileCaps(reference))
{
    // Checked before the implementation exists. When a constructor throws, the destructor does not
    // run, so Finish isn't reached without a metafile to fill.
    if (!metafile)
        throw EArgumentException(QStringLiteral("TMetafileCanvas.Create: metafile ausente"));
    FImpl = std::make_unique<TImpl>(*this, metafile, createdBy, description);
}

TMetafileCanvas::~TMetafileCanvas()
{
    // Finish still reads the size set on the metafile, through RecordingFrame, and only then does
    // loading replace its content. Going through LoadFromStream puts the recording through the
    // same record check as a file.
    TBytesStream stream(FImpl->Finish());
    FImpl->Metafile->LoadFromStream(stream);
}

void TMetafileCanvas::StateChanged(TCanvasChange change)
{
    using enum TCanvasChange;
    // The state already holds the new value when this runs, so the records are written from it.
    // Pen, brush and font go through Select, which manages handles and leaves out repeats; the
    // other changes are written as they come.
    TEmfWriter& out = FImpl->Out;
    const TCanvasState& s = State();
    switch (change) {
    case ccPen:
        FImpl->Select(TImpl::kPen, PenObject(GetPen()->GetLogPen()));
        break;
    case ccBrush:
        FImpl->Select(TImpl::kBrush, BrushObject(GetBrush()->GetLogBrush()));
        break;
    case ccFont:
        FImpl->Select(TImpl::kFont, FontObject(GetFont()->GetData(), GetFont()->GetLogFont()));
        break;
    case ccBkMode:
        out.Record(EMR_SETBKMODE, {s.BkMode});
        break;
    case ccBkColor:
        out.Record(EMR_SETBKCOLOR, {s.BkColor});
        break;
    case ccTextColor:
        out.Record(EMR_SETTEXTCOLOR, {s.TextColor});
        break;
    case ccTextAlign:
        out.Record(EMR_SETTEXTALIGN, {int32_t(s.TextAlign)});
        break;
    case ccROP2:
        out.Record(EMR_SETROP2, {s.ROP2});
        break;
    case ccPolyFillMode:
        out.Record(EMR_SETPOLYFILLMODE, {s.PolyFillMode});
        break;
    case ccStretchBltMode:
        out.Record(EMR_SETSTRETCHBLTMODE, {s.StretchBltMode});
        break;
    case ccBrushOrg:
        out.Record(EMR_SETBRUSHORGEX, {s.BrushOrg.X, s.BrushOrg.Y});
        break;
    case ccMapMode:
        out.Record(EMR_SETMAPMODE, {s.MapMode});
        break;
    case ccWindowOrg:
        out.Record(EMR_SETWINDOWORGEX, {s.WindowOrg.X, s.WindowOrg.Y});
        break;
    case ccWindowExt:
        out.Record(EMR_SETWINDOWEXTEX, {s.WindowExt.cx, s.WindowExt.cy});
        break;
    case ccViewportOrg:
        out.Record(EMR_SETVIEWPORTORGEX, {s.ViewportOrg.X, s.ViewportOrg.Y});
        break;
    case ccViewportExt:
        out.Record(EMR_SETVIEWPORTEXTEX, {s.ViewportExt.cx, s.ViewportExt.cy});
        break;
    case ccWorldTransform:
        // The matrix consists of floats, so it can't go through Record, which takes 32-bit
        // integers.
        out.Begin(EMR_SETWORLDTRANSFORM);
        out.Transform(s.WorldTransform);
        out.End();
        break;
    case ccClip:
        // Back to no clip, then the region combined in: readers that take
        // a copied region for a reset still arrive at the region.
        FImpl->ClipRegion(RGN_COPY, std::nullopt);
        if (s.Clip)
            FImpl->Clip(*s.Clip);
        break;
    case ccArcDirection:
        out.Record(EMR_SETARCDIRECTION, {s.ArcDirection});
        break;
    case ccMapperFlags:
        out.Record(EMR_SETMAPPERFLAGS, {int32_t(s.MapperFlags)});
        break;
    case ccMetaRgn:
        out.Record(EMR_SETMETARGN, {});
        break;
    case ccGraphicsMode:      // no record of its own: the transform records imply it
    case ccPenPos:            // written when a record starts from it
    case ccTextJustification: // the text records carry the justified advances
        break;
    }
}

void TMetafileCanvas::DoSaveDC()
{
    // From here on these objects count as referenced, so selecting others afterwards doesn't
    // delete them.
    FImpl->SavedStates.push_back({FImpl->Selected, FImpl->RecordedPos});
    FImpl->Out.Record(EMR_SAVEDC, {});
}

void TMetafileCanvas::DoRestoreDC(int32_t savedDC)
{
    auto& saved = FImpl->SavedStates;
    // The records count saved states back from the last one.
    const int32_t depth = int32_t(saved.size());
    // A positive number counts from the first saved state: with three saved, 1 becomes 1 - 3 - 1 =
    // -3, while -1 is the last one already. Adding the depth gives the index in the list, here 0.
    const int32_t relative = savedDC < 0 ? savedDC : savedDC - depth - 1;
    FImpl->Out.Record(EMR_RESTOREDC, {relative});
    // Copied, because the resize below destroys this entry together with those saved after it.
    const TImpl::TSaved restored = saved[size_t(depth + relative)];
    saved.resize(size_t(depth + relative));
    const std::array<TGdiObject, 3> previous = std::exchange(FImpl->Selected, restored.Selected);
    FImpl->RecordedPos = restored.RecordedPos;
    // Released last, when neither the dropped states nor the old selection count any more. An
    // object that is also part of the restored state is still referenced and stays.
    for (const TGdiObject& object : previous)
        FImpl->Release(object);
}

void TMetafileCanvas::DoLineTo(int32_t x, int32_t y)
{
    FImpl->SyncPosition();
    // The canvas still has the old pen position during the call, so this is the start of the line.
    // Both ends go into the bounds.
    const TPoint from = State().PenPos;
    FImpl->Touch({{double(from.X), double(from.Y)}, {double(x), double(y)}}, FImpl->PenExtra());
    FImpl->Out.Record(EMR_LINETO, {x, y});
    // The player ends up here as well, so a following line from this point needs no move record.
    FImpl->RecordedPos = {x, y};
}

void TMetafileCanvas::DoPolyline(const std::vector<TPoint>& points)
{
    FImpl->Poly(EMR_POLYLINE, EMR_POLYLINE16, points);
}

void TMetafileCanvas::DoPolyBezier(const std::vector<TPoint>& points)
{
    FImpl->Poly(EMR_POLYBEZIER, EMR_POLYBEZIER16, points);
}

// The "To" forms run on from the player's current position, and leave it
// at their last point.
void TMetafileCanvas::DoPolylineTo(const std::vector<TPoint>& points)
{
    FImpl->SyncPosition();
    // The start point isn't among the points of the record, so it is added to the picture's bounds
    // by itself.
    FImpl->Touch(FImpl->PointsF({State().PenPos}), FImpl->PenExtra());
    FImpl->Poly(EMR_POLYLINETO, EMR_POLYLINETO16, points);
    // Reads the last point, so the list must not be empty.
    FImpl->RecordedPos = points.back();
}

void TMetafileCanvas::DoAngleArc(int32_t x, int32_t y, uint32_t radius, double startAngle, double sweepAngle)
{
    FImpl->SyncPosition();
    // Worked out in 64 bits, since the centre plus or minus an unsigned radius can leave the
    // 32-bit range.
    const TRect circle{SaturatedInt32(int64_t(x) - radius), SaturatedInt32(int64_t(y) - radius),
                       SaturatedInt32(int64_t(x) + radius), SaturatedInt32(int64_t(y) + radius)};
    std::vector<TPointF> points = FImpl->Corners(circle);
    // The call also draws a line from the current position to the start of the arc, and that
    // position can lie outside the circle.
    points.push_back({double(State().PenPos.X), double(State().PenPos.Y)});
    FImpl->Touch(points, FImpl->PenExtra());
    FImpl->Out.Begin(EMR_ANGLEARC);
    FImpl->Out.Point({x, y});
    FImpl->Out.U32(radius);
    FImpl->Out.F32(float(startAngle));
    FImpl->Out.F32(float(sweepAngle));
    FImpl->Out.End();
    // The arc's end, where the player's position goes, is the canvas's to say.
    FImpl->RecordedPos = {INT32_MIN, INT32_MIN};
}

void TMetafileCanvas::DoPolyBezierTo(const std::vector<TPoint>& points)
{
    FImpl->SyncPosition();
    // As for the polyline, the curve begins at a point that the record doesn't list.
    FImpl->Touch(FImpl->PointsF({State().PenPos}), FImpl->PenExtra());
    FImpl->Poly(EMR_POLYBEZIERTO, EMR_POLYBEZIERTO16, points);
    FImpl->RecordedPos = points.back();
}

void TMetafileCanvas::DoPolygon(const std::vector<TPoint>& points)
{
    FImpl->Poly(EMR_POLYGON, EMR_POLYGON16, points);
}

void TMetafileCanvas::DoRectangle(const TRect& rect)
{
    FImpl->Box(EMR_RECTANGLE, rect);
    FImpl->Out.End();
}

void TMetafileCanvas::DoEllipse(const TRect& rect)
{
    FImpl->Box(EMR_ELLIPSE, rect);
    FImpl->Out.End();
}

void TMetafileCanvas::DoRoundRect(const TRect& rect, int32_t ellipseWidth, int32_t ellipseHeight)
{
    FImpl->Box(EMR_ROUNDRECT, rect);
    FImpl->Out.Point({ellipseWidth, ellipseHeight});
    FImpl->Out.End();
}

void TMetafileCanvas::DoArc(TArcKind kind, const TRect& rect, const TPoint& start, const TPoint& end)
{
    // The radials come counter-clockwise; the record goes in the arc
    // direction it recorded.
    const bool clockwise = State().ArcDirection == AD_CLOCKWISE;
    FImpl->Box(kind == TArcKind::Arc ? EMR_ARC : kind == TArcKind::Chord ? EMR_CHORD : EMR_PIE, rect);
    // Going clockwise from the end to the start covers the same curve as going counter-clockwise
    // from the start to the end, so swapping the two points keeps the shape.
    FImpl->Out.Point(clockwise ? end : start);
    FImpl->Out.Point(clockwise ? start : end);
    FImpl->Out.End();
}

void TMetafileCanvas::DoPolyPolygon(const std::vector<std::vector<TPoint>>& polygons)
{
    FImpl->PolyPolygon(polygons);
}

void TMetafileCanvas::DoPathCall(TPathCall call, int32_t mode)
{
    TEmfWriter& out = FImpl->Out;
    switch (call) {
    case TPathCall::pcBegin:
        out.Record(EMR_BEGINPATH, {});
        break;
    case TPathCall::pcEnd:
        out.Record(EMR_ENDPATH, {});
        break;
    case TPathCall::pcAbort:
        out.Record(EMR_ABORTPATH, {});
        break;
    case TPathCall::pcCloseFigure:
        out.Record(EMR_CLOSEFIGURE, {});
        break;
    case TPathCall::pcFill: // the bounds: the figures' records carried them
        out.Record(EMR_FILLPATH, {0, 0, -1, -1});
        break;
    case TPathCall::pcStroke:
        out.Record(EMR_STROKEPATH, {0, 0, -1, -1});
        break;
    case TPathCall::pcStrokeAndFill:
        out.Record(EMR_STROKEANDFILLPATH, {0, 0, -1, -1});
        break;
    case TPathCall::pcSelectClip:
        out.Record(EMR_SELECTCLIPPATH, {mode});
        break;
    }
}

void TMetafileCanvas::DoPatBlt(const TRect& rect, uint32_t rop, const TBrushData& brush)
{
    // An operation such as DSTINVERT, with code 0x55, doesn't read the brush, so no brush is
    // created or selected for it.
    if (UsesPattern(rop))
        FImpl->WithBrush(brush, [&] { FImpl->PatBlt(rect, rop); });
    else
        FImpl->PatBlt(rect, rop);
}

void TMetafileCanvas::DoFillRgn(const TRegion& region, uint32_t rop, const TBrushData& brush)
{
    if (region.IsEmpty())
        return;
    if (rop == DSTINVERT) {
        FImpl->Region(EMR_INVERTRGN, region, std::nullopt);
        return;
    }
    // The fill record has no field for a raster operation, so other operations go out as one block
    // fill per rectangle, with the brush selected once around them.
    if (rop != PATCOPY) {
        FImpl->WithBrush(brush, [&] {
            for (const TRect& r : region.Rects())
                FImpl->PatBlt(r, rop);
        });
        return;
    }
    const TGdiObject object = BrushObject(TBrush::LogBrushOf(brush));
    // BrushObject returns a stock object for the null style alone, so type 0 means there is
    // nothing to paint.
    if (object.Type == 0) // a null brush fills nothing
        return;
    if (object.Same(FImpl->Selected[TImpl::kBrush])) {
        FImpl->Region(EMR_FILLRGN, region, FImpl->Selected[TImpl::kBrush].Handle);
        return;
    }
    // The fill record names its brush by index, so the brush needn't be selected: create, use and
    // delete are enough, and the canvas's selection stays.
    const uint32_t handle = FImpl->Create(object);
    FImpl->Region(EMR_FILLRGN, region, handle);
    FImpl->Delete(handle);
}

void TMetafileCanvas::DoGradientFill(const std::vector<TTriVertex>& vertices,
                                     const std::vector<TGradientRect>& rects, uint32_t mode)
{
    std::vector<TPointF> corners;
    for (const TTriVertex& v : vertices)
        corners.push_back({double(v.x), double(v.y)});
    TEmfWriter& out = FImpl->Out;
    out.Begin(EMR_GRADIENTFILL);
    out.Rect(FImpl->Touch(corners, 0));
    out.U32(uint32_t(vertices.size()));
    out.U32(uint32_t(rects.size()));
    out.U32(mode);
    for (const TTriVertex& v : vertices) {
        // A vertex takes 16 bytes: two coordinates and four 16-bit channels. The rectangles that
        // follow refer to vertices by index, so the order of the vertices has to be kept.
        out.Point({v.x, v.y});
        for (uint16_t channel : {v.Red, v.Green, v.Blue, v.Alpha})
            out.U16(channel);
    }
    for (const TGradientRect& r : rects) {
        out.U32(r.UpperLeft);
        out.U32(r.LowerRight);
    }
    out.End();
}

bool TMetafileCanvas::DoFloodFill(int32_t x, int32_t y, TColor color, int32_t fillType)
{
    // What the fill covers shows only on the device that plays it.
    FImpl->Touch(TImpl::Corners(GetClipRect()), 0);
    FImpl->Out.Record(EMR_EXTFLOODFILL, {x, y, color, fillType});
    return true;
}

TColor TMetafileCanvas::DoGetPixel(int32_t, int32_t)
{
    // A recording has no pixels to read back.
    return CLR_INVALID;
}

void TMetafileCanvas::DoSetPixel(int32_t x, int32_t y, TColor color)
{
    // The margin of 1 keeps the box from coming out empty: at pixel 5 it gives 4 to 5, without it
    // 5 to 4.
    FImpl->Touch({{double(x), double(y)}}, 1);
    FImpl->Out.Record(EMR_SETPIXELV, {x, y, color});
}

void TMetafileCanvas::DoStretchBlt(const TRect& dest, const TBlitSource& source, const TRect& src,
                                   uint32_t rop)
{
    // An operation that doesn't read the source needs no bitmap in the file and becomes a plain
    // block fill. Mirroring has no meaning there, so the destination is normalised.
    if (UsesSource(rop))
        FImpl->StretchDIBits(dest, source, src, rop);
    else
        FImpl->PatBlt(dest.Normalized(), rop);
}

void TMetafileCanvas::DoTransparentBlt(const TRect& dest, const TBlitSource& source, const TRect& src,
                                       TColor transparent)
{
    // This record has the transparent colour where the others of the family have the raster
    // operation.
    FImpl->Transfer(EMR_TRANSPARENTBLT, dest, source, src, uint32_t(transparent));
}

void TMetafileCanvas::DoAlphaBlend(const TRect& dest, const TBlitSource& source, const TRect& src,
                                   const TBlendFunction& blend)
{
    // The blend function takes the place of the raster operation, a byte per field from the lowest
    // up. A constant alpha of 128 and an alpha format of 1, with the other two at 0, give
    // 0x01800000.
    FImpl->Transfer(EMR_ALPHABLEND, dest, source, src,
                    uint32_t(blend.BlendOp) | uint32_t(blend.BlendFlags) << 8 |
                        uint32_t(blend.SourceConstantAlpha) << 16 | uint32_t(blend.AlphaFormat) << 24);
}

void TMetafileCanvas::DoExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect* rect,
                                   const QString& text, const std::vector<int32_t>& dx)
{
    // Text that starts at the current position needs the player there, and the move has to be a
    // record of its own before this one begins.
    if (State().TextAlign & TA_UPDATECP)
        FImpl->SyncPosition();
    TEmfWriter& out = FImpl->Out;
    constexpr uint32_t stringOffset = 76;
    // The text starts after 76 bytes of fixed fields, and the advances follow on a multiple of
    // four: three characters take 6 bytes, count as 8 and put the advances at 84.
    const uint32_t dxOffset = stringOffset + uint32_t((text.size() * 2 + 3) / 4 * 4);
    const bool advanced = State().GraphicsMode == GM_ADVANCED;
    out.Begin(EMR_EXTTEXTOUTW);
    out.Rect(FImpl->TextBounds(x, y, rect, dx));
    out.U32(uint32_t(State().GraphicsMode));
    // Compatible-mode text says how big a device pixel is, in 0.01 mm.
    out.F32(advanced ? 0 : float(2540.0 / DeviceCaps().LogPixelsX));
    out.F32(advanced ? 0 : float(2540.0 / DeviceCaps().LogPixelsY));
    out.Point({x, y});
    out.U32(uint32_t(text.size()));
    out.U32(stringOffset);
    out.U32(options);
    out.Rect(rect ? *rect : TRect{0, 0, -1, -1});
    out.U32(dxOffset);
    out.Text(text);
    // An odd number of 2-byte characters leaves the text two bytes short of the offset announced
    // above.
    if (text.size() % 2)
        out.U16(0);
    for (int32_t advance : dx)
        out.I32(advance);
    out.End();
    if (State().TextAlign & TA_UPDATECP) {
        const int64_t width = std::accumulate(dx.begin(), dx.end(), int64_t(0));
        const uint32_t horizontal = State().TextAlign & TA_HORZMASK;
        // Follows the player, which moves by the text's width: forward for left-aligned text, back
        // for right-aligned text and not at all for centred text. If the canvas's pen ends up
        // elsewhere, the next SyncPosition sees the difference and writes a move.
        FImpl->RecordedPos.X = SaturatedInt32(x + (horizontal == TA_LEFT    ? width
                                                   : horizontal == TA_RIGHT ? -width
                                                                            : 0));
    }
}
