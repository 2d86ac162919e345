/*
 * Replays an enhanced metafile on an IppMetaGraphics target, scaled to a rectangle. Execute lends
 * the target to the run, ReplayAll walks the records in order, and Dispatch turns them into calls
 * on the target. The header record has to come before the drawing: it sets the view and sizes the
 * table of GDI objects that the create, select and delete records index. A record that is refused
 * or raises is named in the error log and the replay goes on, unless the header gives no usable
 * scale. BuildCommandLog lists record names without a target.
 */
#include "report/foundation/ppMetaFileReader.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Metafile.h"
#include "platform/rtl/Exceptions.h"

#include <cmath>

VELMIRA_CLASS_INFO(TppInterfacedObject, table) {}
VELMIRA_CLASS_INFO(TppMetaGDIObject, table) {}
VELMIRA_CLASS_INFO(TppMetaFileReader, table) {}

// ---------------------------------------------------------------------------

TppMetaGDIObject::TppMetaGDIObject(const TBrushData& aBrush)
    : FBrush(std::make_unique<TBrush>()), FFont(std::make_unique<TFont>()), FGDIObjectType(gdiBrush),
      FPen(std::make_unique<TPen>())
{
    // Each object owns a brush, a font and a pen; the type names the one that was filled, and the
    // other two keep their defaults.
    FBrush->SetData(aBrush);
}

TppMetaGDIObject::TppMetaGDIObject(const TFontData& aFont)
    : FBrush(std::make_unique<TBrush>()), FFont(std::make_unique<TFont>()), FGDIObjectType(gdiFont),
      FPen(std::make_unique<TPen>())
{
    FFont->SetData(aFont);
}

TppMetaGDIObject::TppMetaGDIObject(const TPenData& aPen)
    : FBrush(std::make_unique<TBrush>()), FFont(std::make_unique<TFont>()), FGDIObjectType(gdiPen),
      FPen(std::make_unique<TPen>())
{
    FPen->SetData(aPen);
}

TppMetaGDIObject::~TppMetaGDIObject() = default;

// ---------------------------------------------------------------------------

void TppEmrUtils::InitializeBrushData(TBrush* aBrush, const TBrushData& aHBrush)
{
    aBrush->SetData(aHBrush);
}

void TppEmrUtils::InitializePenData(TPen* aPen, const TPenData& aHPen)
{
    aPen->SetData(aHPen);
}

// The last argument of Points tells the coordinate size: false for 32-bit points, true for those
// of the records whose names end in 16.
std::vector<TPoint> TppEmrUtils::InitializePointArray(const TEmfFields& aRecord, size_t aOffset, uint32_t aCount)
{
    return aRecord.Points(aOffset, aCount, false);
}

std::vector<TPoint> TppEmrUtils::InitializePointArray16(const TEmfFields& aRecord, size_t aOffset, uint32_t aCount)
{
    return aRecord.Points(aOffset, aCount, true);
}

std::vector<int32_t> TppEmrUtils::InitializeCountarray(const TEmfFields& aRecord, size_t aOffset, uint32_t aCount)
{
    return InitializeIntegerArray(aRecord, aOffset, aCount);
}

std::vector<int32_t> TppEmrUtils::InitializeIntegerArray(const TEmfFields& aRecord, size_t aOffset, uint32_t aCount)
{
    // The result is dropped: the call is there to raise when the entries run past the record,
    // before reserve takes a count from the file at its word.
    aRecord.Items(aOffset, aCount, 4);
    std::vector<int32_t> values;
    values.reserve(aCount);
    for (uint32_t i = 0; i < aCount; ++i)
        values.push_back(aRecord.I32(aOffset + size_t(i) * 4));
    return values;
}

// ---------------------------------------------------------------------------

namespace {

// A colour table of this kind holds palette indexes instead of colours; Blit and StretchDIBits
// refuse it.
constexpr uint32_t DIB_PAL_COLORS = 1;

TColor VertexColor(const TTriVertex& v)
{
    // Vertex channels have 16 bits and RGB takes 8, so the high byte is kept: 0xFF00 gives 255.
    return RGB(v.Red >> 8, v.Green >> 8, v.Blue >> 8);
}

TRect DestRect(const TEmfFields& f, size_t xOffset, size_t cxOffset)
{
    const int32_t x = f.I32(xOffset), y = f.I32(xOffset + 4);
    // The record gives a corner and a size. Summed in 64 bits and clamped, x 2147483640 with width
    // 100 ends at 2147483647 instead of overflowing.
    return {x, y, SaturatedInt32(int64_t(x) + f.I32(cxOffset)), SaturatedInt32(int64_t(y) + f.I32(cxOffset + 4))};
}

// The bitmap of a record's device-independent bitmap.
std::unique_ptr<TBitmap> RecordBitmap(const TEmfFields& f, size_t infoField)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->AssignDib(f.Dib(f.U32(infoField), f.U32(infoField + 4), f.U32(infoField + 8), f.U32(infoField + 12)));
    return bitmap;
}

// A view of the picture no device can hold is no view.
bool UsableScale(double scale)
{
    // A negative scale passes, as it only mirrors the picture: -2 is usable, while 0, 20000,
    // infinity and NaN are not.
    return std::isfinite(scale) && scale != 0 && std::abs(scale) <= 1e4;
}

} // namespace

TppMetaFileReader::TppMetaFileReader()
    : FCommandLog(std::make_unique<TStringList>()), FErrorLog(std::make_unique<TStringList>())
{
}

TppMetaFileReader::~TppMetaFileReader() = default;

// aMetaGraphics is borrowed for the run and cleared on both ways out, together with the object
// table; a raised error still reaches the caller. The error log and FCount stay as the run left
// them. The target must not be null when the metafile has records, as Dispatch takes a reference
// to it.
void TppMetaFileReader::Execute(IppMetaGraphics* aMetaGraphics, const TRect& aRect)
{
    FCount = 0;
    FMetaGraphics = aMetaGraphics;
    FErrorLog->Clear();
    FRect = aRect;
    FStopped = false;
    try {
        if (FMetafile && !FMetafile->GetEmpty())
            ReplayAll(EnhMetaFileRecords(FMetafile->GetData()));
    } catch (...) {
        FMetaGraphics = nullptr;
        FGDIObjects.clear();
        throw;
    }
    FMetaGraphics = nullptr;
    FGDIObjects.clear();
}

void TppMetaFileReader::ReplayAll(const std::vector<TEmfRecord>& aRecords)
{
    for (const TEmfRecord& record : aRecords) {
        if (FStopped)
            return;
        // Counted before the dispatch, so refused records count too. An unusable header in first
        // place gives a count of 1 and one log entry, and the next pass returns.
        ++FCount;
        bool replayed = false;
        try {
            replayed = Dispatch(record);
        } catch (const Exception&) {
            // Values that do not fit their record, or that the target refuses.
            replayed = false;
        }
        if (!replayed)
            FErrorLog->Add(EmfRecordName(record.Type));
    }
}

void TppMetaFileReader::BuildCommandLog(bool aUniqueCommandOnly)
{
    FCommandLog->Clear();
    FUniqueCommandsOnly = aUniqueCommandOnly;
    if (!FMetafile || FMetafile->GetEmpty())
        return;
    for (const TEmfRecord& record : EnhMetaFileRecords(FMetafile->GetData())) {
        const QString name = EmfRecordName(record.Type);
        // With the unique setting a name goes in at its first appearance only: two records of one
        // type leave one entry, otherwise two.
        if (!FUniqueCommandsOnly || FCommandLog->IndexOf(name) < 0)
            FCommandLog->Add(name);
    }
}

bool TppMetaFileReader::Header()
{
    FEnhMetaHeader = ReadEnhMetaHeader(FMetafile->GetData());
    FGDIObjects.clear();
    // Slots start empty. Slot 0 counts in Handles, so 5 handles leave 1 to 4 for created objects.
    FGDIObjects.resize(FEnhMetaHeader.Handles);
    const TEnhMetaHeader& h = FEnhMetaHeader;
    const double frameWidth = double(h.Frame.Right) - h.Frame.Left;
    const double frameHeight = double(h.Frame.Bottom) - h.Frame.Top;
    const double px = h.Millimeters.cx ? double(h.Device.cx) / h.Millimeters.cx : 0;
    const double py = h.Millimeters.cy ? double(h.Device.cy) / h.Millimeters.cy : 0;
    // The frame is in hundredths of a millimetre. A rectangle 800 wide over a frame of 10000 (100
    // mm) gives 8 units per millimetre; at 4 device pixels per millimetre the scale is 2. A zero
    // divisor makes infinity or NaN here, caught by the test that follows.
    const double scaleX = (FRect.Width() * 100.0 / frameWidth) / px;
    const double scaleY = (FRect.Height() * 100.0 / frameHeight) / py;
    // No frame or no device: the picture maps nowhere, and nothing of it
    // is replayed.
    if (frameWidth == 0 || frameHeight == 0 || px <= 0 || py <= 0 || !UsableScale(scaleX) || !UsableScale(scaleY)) {
        FStopped = true;
        return false;
    }
    FMetaGraphics->InitializeView(h.Bounds, float(scaleX), float(scaleY));
    return true;
}

bool TppMetaFileReader::CreateObject(uint32_t aIndex, std::unique_ptr<TppMetaGDIObject> aObject)
{
    // Slot 0 is the metafile itself.
    if (aIndex == 0 || aIndex >= FGDIObjects.size())
        return false;
    FGDIObjects[aIndex] = std::move(aObject);
    return true;
}

bool TppMetaFileReader::DeleteObject(uint32_t aIndex)
{
    if (aIndex >= FGDIObjects.size())
        return false;
    // The slot is emptied and not removed, so the other objects keep their indexes. Deleting an
    // empty slot counts as done.
    FGDIObjects[aIndex].reset();
    return true;
}

void TppMetaFileReader::SelectObject(uint32_t aIndex)
{
    if (aIndex & ENHMETA_STOCK_OBJECT) {
        // The flag marks a stock object and the other bits its number: 0x80000007 gives 7, the
        // black pen.
        const uint32_t stock = aIndex & ~ENHMETA_STOCK_OBJECT;
        if (const auto pen = EmfStockPen(stock)) {
            TppEmrUtils::InitializePenData(FMetaGraphics->GetPen(), *pen);
        } else if (const auto brush = EmfStockBrush(stock)) {
            // The clear stock brush is white, and stays clear.
            TBrushData data = *brush;
            if (data.Style == bsClear)
                data.Color = clWhite;
            TppEmrUtils::InitializeBrushData(FMetaGraphics->GetBrush(), data);
        } else if (const auto font = EmfStockFont(stock)) {
            TFontData data = *font;
            // The stock font takes over the target's resolution, set before SetData so that it is
            // not overwritten by the font's own.
            data.PixelsPerInch = FMetaGraphics->GetFont()->GetPixelsPerInch();
            FMetaGraphics->GetFont()->SetData(data);
            // A stock font has no angle of its own; without this the one of the last rotated font
            // would remain.
            FMetaGraphics->SetFontAngle(0);
        }
        return;
    }
    // An index out of range or an empty slot leaves the target's current tools in place, and
    // Dispatch still counts the record as replayed.
    if (aIndex >= FGDIObjects.size() || !FGDIObjects[aIndex])
        return;
    const TppMetaGDIObject& object = *FGDIObjects[aIndex];
    switch (object.GetGDIObjectType()) {
    case gdiBrush:
        FMetaGraphics->SetBrush(object.GetBrush());
        break;
    case gdiPen:
        FMetaGraphics->SetPen(object.GetPen());
        break;
    case gdiFont:
        FMetaGraphics->SetFont(object.GetFont());
        FMetaGraphics->SetFontAngle(object.GetFontAngle());
        break;
    }
}

bool TppMetaFileReader::Blit(uint32_t aType, const TEmfFields& f)
{
    // The four block transfer records share this layout: corner at 24, size at 32, raster
    // operation at 40, bitmap fields from 84.
    const TRect dest = DestRect(f, 24, 32);
    const uint32_t rop = f.U32(40);
    // No bitmap header means no source. Only BITBLT has a meaning then: the current brush painted
    // through the raster operation.
    if (f.U32(88) == 0) {
        if (aType != EMR_BITBLT)
            return false;
        FMetaGraphics->PatBlt(dest, rop);
        return true;
    }
    if (f.U32(80) == DIB_PAL_COLORS)
        return false;
    const std::unique_ptr<TBitmap> bitmap = RecordBitmap(f, 84);
    switch (aType) {
    case EMR_BITBLT:
        FMetaGraphics->SetCopyMode(TCopyMode(rop));
        FMetaGraphics->Draw(dest.Left, dest.Top, bitmap.get());
        break;
    case EMR_STRETCHBLT:
        FMetaGraphics->SetCopyMode(TCopyMode(rop));
        FMetaGraphics->StretchDraw(dest, bitmap.get());
        break;
    default: {
        // MASKBLT keeps its colour among the source's fields; TRANSPARENTBLT
        // in place of the raster operation.
        const bool mask = aType == EMR_MASKBLT;
        bitmap->SetTransparentColor(EmfColor(mask ? f.U32(76) : rop));
        bitmap->SetTransparent(true);
        // TRANSPARENTBLT has no raster operation to give, as that field was read as its colour, so
        // it copies plainly.
        FMetaGraphics->SetCopyMode(mask ? TCopyMode(rop) : cmSrcCopy);
        FMetaGraphics->Draw(dest.Left, dest.Top, bitmap.get());
        break;
    }
    }
    return true;
}

bool TppMetaFileReader::StretchDIBits(const TEmfFields& f)
{
    if (f.U32(52) == 0 || f.U32(64) == DIB_PAL_COLORS)
        return false;
    const TRect dest = DestRect(f, 24, 72);
    const std::unique_ptr<TBitmap> bitmap = RecordBitmap(f, 48);
    FMetaGraphics->SetCopyMode(TCopyMode(f.U32(68)));
    FMetaGraphics->StretchDraw(dest, bitmap.get());
    return true;
}

void TppMetaFileReader::Text(const TEmfFields& f, bool aWide)
{
    const TEmfText text = EmfExtTextOut(f, aWide);
    FMetaGraphics->SetTextFlags(text.Options);
    // ETO_OPAQUE asks for the rectangle behind the text to be filled, which needs a solid brush
    // before TextRect.
    if (text.Options & ETO_OPAQUE)
        FMetaGraphics->GetBrush()->SetStyle(bsSolid);
    FMetaGraphics->TextRect(text.Rect, text.Reference.X, text.Reference.Y, text.Dx, text.Text);
}

void TppMetaFileReader::ClipRegion(const TEmfFields& f)
{
    const uint32_t size = f.U32(8), mode = f.U32(12);
    if (size == 0) {
        // No region data: a null region goes out with the mode, which GDI reads as removing the
        // clip region when the mode is RGN_COPY.
        FMetaGraphics->ExtSelectClipRgn(nullptr, TppRegionDataHeader(), {}, mode);
        return;
    }
    const std::vector<TRect> rects = f.RegionRects(16, size);
    const TppRegionDataHeader header{f.U32(16), f.U32(20), f.U32(24), f.U32(28), f.Rect(32)};
    const TRegion region = EmfRectsRegion(rects);
    // region and rects live only until this method returns, so the target must copy what it keeps.
    FMetaGraphics->ExtSelectClipRgn(&region, header, rects, mode);
}

bool TppMetaFileReader::Gradient(const TEmfFields& f)
{
    const TEmfGradient gradient = EmfGradientFill(f);
    // GradientFill takes one start and one end colour, so shapes with other than two vertices are
    // refused.
    if (gradient.Vertices.size() != 2 || gradient.MeshCount > 2)
        return false;
    FMetaGraphics->GradientFill(f.Rect(8), VertexColor(gradient.Vertices[0]), gradient.Mode,
                                VertexColor(gradient.Vertices[1]));
    return true;
}

// True means handled, false puts the record's name in the error log. Offsets count from the start
// of the record, whose type and size fill the first 8 bytes, so the first value is at 8.
bool TppMetaFileReader::Dispatch(const TEmfRecord& aRecord)
{
    const TEmfFields f(aRecord.Data, aRecord.Size);
    IppMetaGraphics& g = *FMetaGraphics;
    // Bounds take 8 to 23, the count is at 24 and the points start at 28.
    const auto points = [&](bool small) { return f.Points(28, f.U32(24), small); };
    switch (aRecord.Type) {
    case EMR_HEADER:
        return Header();
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIER16:
        g.PolyBezier(points(aRecord.Type == EMR_POLYBEZIER16));
        return true;
    case EMR_POLYGON:
    case EMR_POLYGON16:
        g.Polygon(points(aRecord.Type == EMR_POLYGON16));
        return true;
    case EMR_POLYLINE:
    case EMR_POLYLINE16:
        g.PolyLine(points(aRecord.Type == EMR_POLYLINE16));
        return true;
    case EMR_POLYBEZIERTO:
    case EMR_POLYBEZIERTO16:
        g.PolyBezierTo(points(aRecord.Type == EMR_POLYBEZIERTO16));
        return true;
    case EMR_POLYLINETO:
    case EMR_POLYLINETO16:
        g.PolyLineTo(points(aRecord.Type == EMR_POLYLINETO16));
        return true;
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYLINE16: {
        const TEmfPolyPoly poly = EmfPolyPoly(f, aRecord.Type == EMR_POLYPOLYLINE16);
        // The points of all lines lie in one array, cut by the counts: 3 and 2 give points 0 to 2,
        // then 3 and 4. The counts must not add up to more than the points.
        size_t at = 0;
        for (int32_t count : poly.Counts) {
            g.PolyLine(std::vector<TPoint>(poly.Points.begin() + ptrdiff_t(at),
                                           poly.Points.begin() + ptrdiff_t(at + size_t(count))));
            at += size_t(count);
        }
        return true;
    }
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYGON16: {
        const TEmfPolyPoly poly = EmfPolyPoly(f, aRecord.Type == EMR_POLYPOLYGON16);
        // Passed whole, since the fill mode works on all the figures together; drawn one by one,
        // holes would be filled.
        g.PolyPolygon(poly.Points, poly.Counts);
        return true;
    }
    case EMR_SETWINDOWEXTEX:
        g.SetWindowExt(f.Extent(8));
        return true;
    case EMR_SETWINDOWORGEX:
        g.SetWindowOrg(f.Point(8));
        return true;
    case EMR_SETVIEWPORTEXTEX:
        g.SetViewportExt(f.Extent(8));
        return true;
    case EMR_SETVIEWPORTORGEX:
        g.SetViewportOrg(f.Point(8));
        return true;
    case EMR_SETBRUSHORGEX:
        g.SetBrushOrg(f.Point(8));
        return true;
    case EMR_SETPIXELV:
        g.SetPixelColor(f.Point(8), EmfColor(f.U32(16)));
        return true;
    case EMR_SETMAPPERFLAGS:
        g.SetFontMapperFlags(f.U32(8));
        return true;
    case EMR_SETMAPMODE:
        g.SetMapMode(f.I32(8));
        return true;
    case EMR_SETBKMODE:
        g.SetBkMode(f.I32(8));
        return true;
    case EMR_SETPOLYFILLMODE:
        g.SetPolyFillMode(f.I32(8));
        return true;
    case EMR_SETTEXTALIGN:
        g.SetTextAlignmentFlags(f.U32(8));
        return true;
    case EMR_SETTEXTCOLOR:
        g.SetTextColor(EmfColor(f.U32(8)));
        return true;
    case EMR_SETBKCOLOR:
        g.SetBkColor(EmfColor(f.U32(8)));
        return true;
    case EMR_SETARCDIRECTION:
        g.SetArcDirection(f.I32(8));
        return true;
    case EMR_OFFSETCLIPRGN:
        g.OffsetClipRegion(f.I32(8), f.I32(12));
        return true;
    case EMR_MOVETOEX:
        g.MoveTo(f.I32(8), f.I32(12));
        return true;
    case EMR_SETMETARGN:
        g.SetMetaRgn();
        return true;
    case EMR_INTERSECTCLIPRECT:
        g.IntersectClipRect(f.Rect(8));
        return true;
    case EMR_SCALEWINDOWEXTEX:
        g.ScaleWindowExt(f.I32(8), f.I32(12), f.I32(16), f.I32(20));
        return true;
    case EMR_SAVEDC:
        g.SaveDC();
        return true;
    case EMR_RESTOREDC:
        g.RestoreDC();
        return true;
    case EMR_SETWORLDTRANSFORM:
        g.SetWorldTransform(f.Transform(8));
        return true;
    case EMR_MODIFYWORLDTRANSFORM:
        g.ModifyWorldTransform(f.Transform(8), f.U32(32));
        return true;
    case EMR_ANGLEARC:
        // An angle that is no number gives no arc to draw.
        if (!std::isfinite(f.F32(20)) || !std::isfinite(f.F32(24)))
            return false;
        g.AngleArc(f.Point(8), f.U32(16), f.F32(20), f.F32(24));
        return true;
    case EMR_ELLIPSE:
        g.Ellipse(f.Rect(8));
        return true;
    case EMR_RECTANGLE:
        g.Rectangle(f.Rect(8));
        return true;
    case EMR_ROUNDRECT:
        g.RoundRect(f.Rect(8), f.Extent(24));
        return true;
    case EMR_ARC:
        g.Arc(f.Rect(8), f.Point(24), f.Point(32));
        return true;
    case EMR_CHORD:
        g.Chord(f.Rect(8), f.Point(24), f.Point(32));
        return true;
    case EMR_PIE:
        g.Pie(f.Rect(8), f.Point(24), f.Point(32));
        return true;
    case EMR_EXTFLOODFILL:
        g.FloodFill(f.Point(8), EmfColor(f.U32(16)), f.U32(20));
        return true;
    case EMR_LINETO:
        g.LineTo(f.I32(8), f.I32(12));
        return true;
    case EMR_ARCTO:
        g.LineTo(f.I32(24), f.I32(28));
        g.Arc(f.Rect(8), f.Point(24), f.Point(32));
        // GDI's Arc leaves the current position alone and ArcTo moves it, so it is set here for
        // the records that draw on from it.
        g.MoveTo(f.I32(32), f.I32(36));
        return true;
    case EMR_BEGINPATH:
        g.BeginPath();
        return true;
    case EMR_ENDPATH:
        g.EndPath();
        return true;
    case EMR_CLOSEFIGURE:
        g.CloseFigure();
        return true;
    case EMR_FILLPATH:
        g.FillPath();
        return true;
    case EMR_STROKEPATH:
        g.StrokePath();
        return true;
    case EMR_SELECTCLIPPATH:
        g.SelectClipPath(f.I32(8));
        return true;
    case EMR_EXTSELECTCLIPRGN:
        ClipRegion(f);
        return true;
    case EMR_GRADIENTFILL:
        return Gradient(f);
    case EMR_SETROP2:
        g.GetPen()->SetMode(PenModeOfROP2(f.I32(8)));
        return true;
    case EMR_CREATEPEN:
        // The pen width is stored as a point; its x at 16 is the width, the y at 20 is not used,
        // and the colour follows at 24.
        return CreateObject(f.U32(8), std::make_unique<TppMetaGDIObject>(EmfPen(f.U32(12), f.I32(16), f.U32(24))));
    case EMR_CREATEBRUSHINDIRECT:
        return CreateObject(f.U32(8),
                            std::make_unique<TppMetaGDIObject>(EmfBrush(f.U32(12), f.U32(16), f.U32(20))));
    case EMR_EXTCREATEPEN:
        f.Items(52, f.U32(48), 4); // the style entries
        return CreateObject(f.U32(8), std::make_unique<TppMetaGDIObject>(
                                          EmfExtPen(f.U32(28), f.U32(32), f.U32(36), f.U32(40))));
    case EMR_EXTCREATEFONTINDIRECTW: {
        const TFontData font = EmfRecordFont(f);
        auto object = std::make_unique<TppMetaGDIObject>(font);
        // Kept beside the font, so that SelectObject can pass the angle on with it.
        object->SetFontAngle(font.Orientation);
        return CreateObject(f.U32(8), std::move(object));
    }
    case EMR_DELETEOBJECT:
        return DeleteObject(f.U32(8));
    case EMR_SELECTOBJECT:
        SelectObject(f.U32(8));
        return true;
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_MASKBLT:
    case EMR_TRANSPARENTBLT:
        return Blit(aRecord.Type, f);
    case EMR_STRETCHDIBITS:
        return StretchDIBits(f);
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
        Text(f, aRecord.Type == EMR_EXTTEXTOUTW);
        return true;
    // Accepted with nothing done, so they leave no entry in the error log.
    case EMR_EOF:
    case EMR_SETSTRETCHBLTMODE:
    case EMR_GDICOMMENT:
    case EMR_FILLRGN:
        return true;
    case EMR_SETCOLORADJUSTMENT:
    case EMR_EXCLUDECLIPRECT:
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SELECTPALETTE:
    case EMR_CREATEPALETTE:
    case EMR_SETPALETTEENTRIES:
    case EMR_RESIZEPALETTE:
    case EMR_REALIZEPALETTE:
    case EMR_SETMITERLIMIT:
    case EMR_STROKEANDFILLPATH:
    case EMR_FLATTENPATH:
    case EMR_WIDENPATH:
    case EMR_ABORTPATH:
    case EMR_FRAMERGN:
    case EMR_INVERTRGN:
    case EMR_PAINTRGN:
    case EMR_PLGBLT:
    case EMR_SETDIBITSTODEVICE:
    case EMR_POLYDRAW16:
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_POLYTEXTOUTA:
    case EMR_POLYTEXTOUTW:
    case EMR_ALPHABLEND:
    case EMR_TRANSPARENTDIB:
    case EMR_SETLINKEDUFIS:
    case EMR_SETTEXTJUSTIFICATION:
        return false;
    default:
        if (aRecord.Type >= EMR_SETICMMODE && aRecord.Type <= EMR_SETICMPROFILEW)
            return false;
        // An unknown type is logged by number here, and true keeps ReplayAll from adding a second
        // entry by name.
        FErrorLog->Add(QString::number(aRecord.Type));
        return true;
    }
}
