/*
 * Feeds hand-built enhanced metafiles to TppMetaFileReader and checks what comes out. TEmfBuilder
 * assembles the bytes, LoadMetafile turns them into a metafile, and the reader replays it onto a
 * logging target that stands in for a canvas and turns calls into lines of text. Most tests go
 * through Replay, which returns those lines, the reader's error log and the target itself, so that
 * order, arguments and final drawing state can all be compared. Tests that need the InitializeView
 * line, the scales or the command log drive the reader directly. Damaged input has to end as an
 * entry in the error log or, when the record chain itself is broken, as an exception on loading.
 */
#include "report/foundation/ppMetaFileReader.h"

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Exceptions.h"
#include "report/foundation/ppMetaGraphics.h"
#include "tests/platform/graphics/MetafileTestSupport.h"
#include "tests/report/foundation/StringListItems.h"

#include <gtest/gtest.h>

#include <limits>

#include <string>
#include <vector>

namespace {

// A target that writes down every call (with the values that matter) and
// keeps the drawing objects the reader works on.
class TLoggingMetaGraphics : public TppInterfacedObject, public IppMetaGraphics {
public:
    // Tests compare these lines literally and in order, so changing the wording or number format
    // of any Add call below also changes the expected lists.
    std::vector<std::string> Log;
    // GetBrush, GetFont and GetPen hand out pointers to these members, so the reader can change
    // them without a setter call. Such a change leaves no line in Log and shows up only in the
    // object's state, which is why tests look at both.
    TBrush Brush;
    TFont Font;
    TPen Pen;
    int32_t FontAngle = 0;
    uint32_t TextFlags = 0;
    TCopyMode CopyMode = cmSrcCopy;
    // Kept as numbers beside the log because they are compared with a tolerance, which a line of
    // text would not allow.
    float ScaleX = 0, ScaleY = 0;

    void Add(const std::string& call) { Log.push_back(call); }
    static std::string Of(const TRect& r)
    {
        return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
               std::to_string(r.Bottom);
    }
    static std::string Of(const TPoint& p) { return std::to_string(p.X) + "," + std::to_string(p.Y); }
    static std::string Of(const std::vector<TPoint>& points)
    {
        // Points are joined by single blanks with none in front: the points 1,2 and 3,4 give "1,2
        // 3,4", and an empty list gives an empty string.
        std::string s;
        for (const TPoint& p : points)
            s += (s.empty() ? "" : " ") + Of(p);
        return s;
    }

    // This getter returns a constant, as do those for map mode, fill mode, text colour and the
    // like. Their setters just log, so a value set by a record is not seen when it is read back;
    // after SetArcDirection 2 the direction still reads as counterclockwise.
    int32_t GetArcDirection() override { return AD_COUNTERCLOCKWISE; }
    TBrush* GetBrush() override { return &Brush; }
    TCopyMode GetCopyMode() override { return CopyMode; }
    TFont* GetFont() override { return &Font; }
    int32_t GetFontAngle() override { return FontAngle; }
    uint32_t GetFontMapperFlags() override { return 0; }
    int32_t GetMapMode() override { return MM_TEXT; }
    TPen* GetPen() override { return &Pen; }
    int32_t GetPolyFillMode() override { return ALTERNATE; }
    int32_t GetStretchBltMode() override { return BLACKONWHITE; }
    uint32_t GetTextAlignmentFlags() override { return 0; }
    TColor GetTextColor() override { return clBlack; }
    uint32_t GetTextFlags() override { return TextFlags; }

    void SetArcDirection(int32_t v) override { Add("SetArcDirection " + std::to_string(v)); }
    void SetBrush(TBrush* v) override
    {
        // Assigning into the member, instead of keeping the pointer v, leaves an address handed
        // out earlier by GetBrush valid and showing the current brush. The font and pen setters
        // work the same way.
        Brush.Assign(v);
        Add("SetBrush");
    }
    void SetCopyMode(TCopyMode v) override
    {
        CopyMode = v;
        Add("SetCopyMode");
    }
    void SetFont(TFont* v) override
    {
        Font.Assign(v);
        Add("SetFont");
    }
    void SetFontAngle(int32_t v) override
    {
        FontAngle = v;
        Add("SetFontAngle " + std::to_string(v));
    }
    void SetFontMapperFlags(uint32_t v) override { Add("SetFontMapperFlags " + std::to_string(v)); }
    void SetMapMode(int32_t v) override { Add("SetMapMode " + std::to_string(v)); }
    void SetPen(TPen* v) override
    {
        Pen.Assign(v);
        Add("SetPen");
    }
    // Here, as in the other setters with unnamed parameters, the argument is left out of the line,
    // so a test can tell that the call came but not with which value.
    void SetPolyFillMode(int32_t) override { Add("SetPolyFillMode"); }
    void SetTextAlignmentFlags(uint32_t) override { Add("SetTextAlignmentFlags"); }
    void SetTextFlags(uint32_t v) override
    {
        TextFlags = v;
        Add("SetTextFlags " + std::to_string(v));
    }
    void SetStretchBltMode(int32_t) override { Add("SetStretchBltMode"); }
    void ExtSelectClipRgn(const TRegion* r, const TppRegionDataHeader&, const std::vector<TRect>& rects,
                          uint32_t mode) override
    {
        // The line tells whether a region object came, how many rectangles came with it, and the
        // combine mode as a number: "none 0 5" is no region, no rectangles and RGN_COPY.
        Add("ExtSelectClipRgn " + std::string(r ? "region " : "none ") + std::to_string(rects.size()) + " " +
            std::to_string(mode));
    }
    void IntersectClipRect(const TRect& r) override { Add("IntersectClipRect " + Of(r)); }
    void ModifyWorldTransform(const TXForm&, uint32_t) override { Add("ModifyWorldTransform"); }
    void OffsetClipRegion(int32_t, int32_t) override { Add("OffsetClipRegion"); }
    void RestoreDC() override { Add("RestoreDC"); }
    void SaveDC() override { Add("SaveDC"); }
    void SetBrushOrg(const TPoint&) override { Add("SetBrushOrg"); }
    void SetBkMode(int32_t) override { Add("SetBkMode"); }
    void SetBkColor(TColor) override { Add("SetBkColor"); }
    void SetMetaRgn() override { Add("SetMetaRgn"); }
    void SetPixelColor(const TPoint& p, TColor) override { Add("SetPixelColor " + Of(p)); }
    void InitializeView(const TRect& r, float sx, float sy) override
    {
        ScaleX = sx;
        ScaleY = sy;
        Add("InitializeView " + Of(r));
    }
    void SelectClipPath(int32_t) override { Add("SelectClipPath"); }
    void SetTextColor(TColor) override { Add("SetTextColor"); }
    void SetViewportExt(const TSize&) override { Add("SetViewportExt"); }
    void SetViewportOrg(const TPoint&) override { Add("SetViewportOrg"); }
    void SetWindowExt(const TSize&) override { Add("SetWindowExt"); }
    void SetWindowOrg(const TPoint&) override { Add("SetWindowOrg"); }
    void ScaleWindowExt(int32_t, int32_t, int32_t, int32_t) override { Add("ScaleWindowExt"); }
    void SetWorldTransform(const TXForm&) override { Add("SetWorldTransform"); }
    void AngleArc(const TPoint& c, uint32_t r, double a, double s) override
    {
        // The angles are cut to whole degrees for stable text, so 90.0 is logged as 90 and a
        // difference in the fraction goes unnoticed.
        Add("AngleArc " + Of(c) + " " + std::to_string(r) + " " + std::to_string(int(a)) + " " +
            std::to_string(int(s)));
    }
    void Arc(const TRect& r, const TPoint& a, const TPoint& b) override { Add("Arc " + Of(r) + " " + Of(a) + " " + Of(b)); }
    void BeginPath() override { Add("BeginPath"); }
    void CloseFigure() override { Add("CloseFigure"); }
    // The two points that bound the chord are not logged, and Pie leaves them out too; Arc is the
    // one of the three that writes them.
    void Chord(const TRect& r, const TPoint&, const TPoint&) override { Add("Chord " + Of(r)); }
    void Draw(int32_t x, int32_t y, TBitmap* b) override
    {
        Add("Draw " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(b->GetWidth()) + "x" +
            std::to_string(b->GetHeight()) + (b->GetTransparent() ? " transparent" : ""));
    }
    void StretchDraw(const TRect& r, TBitmap* b) override
    {
        Add("StretchDraw " + Of(r) + " " + std::to_string(b->GetWidth()) + "x" + std::to_string(b->GetHeight()));
    }
    void EndPath() override { Add("EndPath"); }
    void Ellipse(const TRect& r) override { Add("Ellipse " + Of(r)); }
    void FillPath() override { Add("FillPath"); }
    void StrokePath() override { Add("StrokePath"); }
    void FillRect(const TRect& r) override { Add("FillRect " + Of(r)); }
    void FloodFill(const TPoint&, TColor, uint32_t) override { Add("FloodFill"); }
    void GradientFill(const TRect& r, TColor a, uint32_t mode, TColor b) override
    {
        // Colours are logged as decimal numbers with red in the lowest byte, so pure red reads 255
        // and pure blue 16711680. The mode stands between the two colours.
        Add("GradientFill " + Of(r) + " " + std::to_string(a) + " " + std::to_string(mode) + " " +
            std::to_string(b));
    }
    void LineTo(int32_t x, int32_t y) override { Add("LineTo " + Of(TPoint{x, y})); }
    void MoveTo(int32_t x, int32_t y) override { Add("MoveTo " + Of(TPoint{x, y})); }
    void PatBlt(const TRect& r, uint32_t rop) override { Add("PatBlt " + Of(r) + " " + std::to_string(rop)); }
    void Pie(const TRect& r, const TPoint&, const TPoint&) override { Add("Pie " + Of(r)); }
    void PolyBezier(const std::vector<TPoint>& p) override { Add("PolyBezier " + Of(p)); }
    void PolyBezierTo(const std::vector<TPoint>& p) override { Add("PolyBezierTo " + Of(p)); }
    void Polygon(const std::vector<TPoint>& p) override { Add("Polygon " + Of(p)); }
    void PolyLine(const std::vector<TPoint>& p) override { Add("PolyLine " + Of(p)); }
    void PolyLineTo(const std::vector<TPoint>& p) override { Add("PolyLineTo " + Of(p)); }
    void PolyPolygon(const std::vector<TPoint>& p, const std::vector<int32_t>& counts) override
    {
        // The number of points in each polygon follows a bar after the points, so "| 2 3" says
        // that the first two points form one polygon and the next three another.
        std::string c;
        for (int32_t n : counts)
            c += " " + std::to_string(n);
        Add("PolyPolygon " + Of(p) + " |" + c);
    }
    void Rectangle(const TRect& r) override { Add("Rectangle " + Of(r)); }
    void RoundRect(const TRect& r, const TSize& s) override
    {
        Add("RoundRect " + Of(r) + " " + std::to_string(s.cx) + "," + std::to_string(s.cy));
    }
    void TextRect(const TRect& r, int32_t x, int32_t y, const std::vector<int32_t>& dx, const QString& text) override
    {
        // The number between the position and the text is how many character advances came, not
        // their values.
        Add("TextRect " + Of(r) + " " + Of(TPoint{x, y}) + " " + std::to_string(dx.size()) + " " +
            text.toStdString());
    }
};

// The calls a metafile of the records makes, after InitializeView.
struct TReplay {
    std::vector<std::string> Calls;
    QStringList Errors;
    // Handed back with the result so that a test can still examine the brush, font and pen as the
    // replay left them.
    std::unique_ptr<TLoggingMetaGraphics> Target;
};

// Loads the bytes, runs the reader over them once and gathers the outcome. LoadMetafile throws on
// a broken record chain, so this suits files whose chain is intact, even if single records in it
// are bad.
TReplay Replay(const QByteArray& emf, const TRect& rect = {0, 0, 100, 100})
{
    // Declared ahead of the reader, which is given a plain pointer to it: locals are destroyed in
    // reverse order, so the metafile outlives the reader.
    const std::unique_ptr<TMetafile> metafile = LoadMetafile(emf);
    TppMetaFileReader reader;
    reader.SetMetafile(metafile.get());
    TReplay replay{{}, {}, std::make_unique<TLoggingMetaGraphics>()};
    reader.Execute(replay.Target.get(), rect);
    replay.Calls = replay.Target->Log;
    // rfind with position 0 tests for a prefix. The line is removed only if it is really there, so
    // a replay that stopped at the header does not lose some other call.
    if (!replay.Calls.empty() && replay.Calls.front().rfind("InitializeView", 0) == 0)
        replay.Calls.erase(replay.Calls.begin());
    replay.Errors = Items(*reader.GetErrorLog());
    return replay;
}

// Packs signed values as 16-bit words, keeping their bit pattern, so -1 becomes 0xFFFF. Besides
// x,y pairs it also serves for other 16-bit fields, such as vertex colours and a bitmap's planes
// and bit count.
QByteArray Points16(std::initializer_list<int16_t> values)
{
    QByteArray bytes;
    for (int16_t v : values)
        TEmfBuilder::Append16(bytes, uint16_t(v));
    return bytes;
}

} // namespace

TEST(ppMetaFileReader, HeaderAloneInitializesTheViewOnly)
{
    const std::unique_ptr<TMetafile> metafile = LoadMetafile(TEmfBuilder(100, 50).Bytes());
    TppMetaFileReader reader;
    reader.SetMetafile(metafile.get());
    TLoggingMetaGraphics target;
    reader.Execute(&target, {0, 0, 200, 100});
    // The bounds in the header include their last pixel, so a picture of 100 by 50 is announced as
    // 0,0,99,49.
    EXPECT_EQ(target.Log, std::vector<std::string>{"InitializeView 0,0,99,49"});
    EXPECT_EQ(reader.GetErrorLog()->GetCount(), 0);
    // Twice the picture's size: the frame's millimetres on the reference
    // device's pixels per millimetre.
    EXPECT_NEAR(target.ScaleX, 2.0, 0.01);
    // The frame is stored in whole hundredths of a millimetre, so the scale worked out from it can
    // miss 2.0 by a rounding error.
    EXPECT_NEAR(target.ScaleY, 2.0, 0.01);
}

// The target's log is read directly here because Replay strips InitializeView, and the point is
// that not even that call is made.
TEST(ppMetaFileReader, HeaderWithoutFrameOrDeviceReplaysNothing)
{
    QByteArray noFrame = TEmfBuilder().Add(EMR_RECTANGLE, {0, 0, 10, 10}).Bytes();
    // These are the four 32-bit edges of the frame; with all of them zero the picture has no
    // physical size to scale from.
    for (int offset : {24, 28, 32, 36}) // rclFrame
        qToLittleEndian(uint32_t(0), noFrame.data() + offset);
    QByteArray noDevice = TEmfBuilder().Add(EMR_RECTANGLE, {0, 0, 10, 10}).Bytes();
    // One zero is enough: without a width in millimetres there is no horizontal number of pixels
    // per millimetre.
    qToLittleEndian(uint32_t(0), noDevice.data() + 80); // szlMillimeters.cx
    for (const QByteArray& bytes : {noFrame, noDevice}) {
        const std::unique_ptr<TMetafile> metafile = LoadMetafile(bytes);
        TppMetaFileReader reader;
        reader.SetMetafile(metafile.get());
        TLoggingMetaGraphics target;
        reader.Execute(&target, {0, 0, 100, 100});
        // The chain of records is intact, so loading succeeds and it is Execute that gives up. The
        // header is the single error logged, and the valid rectangle after it is not drawn.
        EXPECT_TRUE(target.Log.empty());
        EXPECT_EQ(Items(*reader.GetErrorLog()), QStringList{"EMR_HEADER"});
    }
}

TEST(ppMetaFileReader, RecordsMapOntoTheInterface)
{
    // Bounds 0,0,9,9, then 2 figures with 5 points in all, their counts 2 and 3, and the five
    // points. The polyline and the polygon record share this layout, so one body serves both.
    const QByteArray polyPoly = TEmfBuilder::Values({0, 0, 9, 9, 2, 5, 2, 3}) + Points16({0, 0, 5, 5, 1, 1, 2, 2, 3, 3});
    const QByteArray emf = TEmfBuilder()
                               .Add(EMR_RECTANGLE, {1, 2, 30, 40})
                               .Add(EMR_ROUNDRECT, {1, 2, 30, 40, 6, 8})
                               .Add(EMR_POLYLINE16, TEmfBuilder::Values({0, 0, 9, 9, 2}) + Points16({1, 2, 3, 4}))
                               .Add(EMR_POLYPOLYLINE16, polyPoly)
                               .Add(EMR_POLYPOLYGON16, polyPoly)
                               .Add(EMR_ARCTO, {0, 0, 20, 20, 20, 10, 10, 0})
                               .Add(EMR_ANGLEARC,
                                    TEmfBuilder::Values({50, 50, 10}) + TEmfBuilder::Floats({90.0f, 180.0f}))
                               .Add(EMR_SETPIXELV, {3, 4, 0xFF})
                               .Add(EMR_SETARCDIRECTION, {AD_CLOCKWISE})
                               .Add(EMR_BEGINPATH, {})
                               .Add(EMR_CLOSEFIGURE, {})
                               .Add(EMR_ENDPATH, {})
                               .Add(EMR_FILLPATH, {0, 0, 0, 0})
                               .Add(EMR_SAVEDC, {})
                               .Add(EMR_RESTOREDC, {-1})
                               .Add(EMR_EXTSELECTCLIPRGN, {0, RGN_COPY})
                               .Bytes();
    // Some records become several calls. The polypolyline is split into one PolyLine for each
    // figure, while the polypolygon stays one call with its counts. ARCTO turns into a line to the
    // start point 20,10, the arc, and a move to its end 10,0, which leaves the current position
    // where the next record expects it.
    EXPECT_EQ(Replay(emf).Calls, (std::vector<std::string>{
                                     "Rectangle 1,2,30,40",
                                     "RoundRect 1,2,30,40 6,8",
                                     "PolyLine 1,2 3,4",
                                     "PolyLine 0,0 5,5",
                                     "PolyLine 1,1 2,2 3,3",
                                     "PolyPolygon 0,0 5,5 1,1 2,2 3,3 | 2 3",
                                     "LineTo 20,10",
                                     "Arc 0,0,20,20 20,10 10,0",
                                     "MoveTo 10,0",
                                     "AngleArc 50,50 10 90 180",
                                     "SetPixelColor 3,4",
                                     "SetArcDirection 2",
                                     "BeginPath",
                                     "CloseFigure",
                                     "EndPath",
                                     "FillPath",
                                     "SaveDC",
                                     "RestoreDC",
                                     "ExtSelectClipRgn none 0 5",
                                 }));
}

TEST(ppMetaFileReader, UnreplayableAndUnknownRecordsAreLogged)
{
    struct TCase {
        uint32_t Type;
        QString Logged; // empty: replayed as nothing
    };
    // Three outcomes are covered: a record logged by its name, one logged by its bare number, and
    // one that leaves no error. Having a constant does not decide it: EMR_POLYDRAW and
    // EMR_SETLAYOUT are logged as 56 and 115.
    const TCase cases[] = {
        {EMR_POLYDRAW, "56"},           {EMR_PLGBLT, "EMR_PLGBLT"},
        {EMR_EXCLUDECLIPRECT, "EMR_EXCLUDECLIPRECT"}, {EMR_SMALLTEXTOUT, "EMR_SMALLTEXTOUT"},
        {EMR_SETLAYOUT, "115"},         {69, "69"},
        {200, "200"},                   {EMR_GDICOMMENT, ""},
        {EMR_FILLRGN, ""},              {EMR_SETSTRETCHBLTMODE, ""},
        {EMR_WIDENPATH, "EMR_WIDENPATH"}, {EMR_SETTEXTJUSTIFICATION, "EMR_SETTEXTJUSTIFICATION"},
    };
    for (const TCase& c : cases) {
        // Each type gets the same body of eight zeros and is followed by a rectangle, which shows
        // whether the replay carries on.
        const TReplay replay = Replay(TEmfBuilder().Add(c.Type, {0, 0, 0, 0, 0, 0, 0, 0}).Add(EMR_RECTANGLE, {0, 0, 5, 5}).Bytes());
        // An empty Logged has to become an empty list, since a list holding one empty string would
        // count as one error.
        EXPECT_EQ(replay.Errors, c.Logged.isEmpty() ? QStringList{} : QStringList{c.Logged})
            << c.Type;
        // The replay goes on past it.
        EXPECT_EQ(replay.Calls.back(), "Rectangle 0,0,5,5") << c.Type;
    }
}

// An arc's angles come from the file as they stand: one that is no number
// draws nothing, and the record is logged.
TEST(ppMetaFileReader, AnArcWhoseAnglesAreNoNumberIsLoggedNotDrawn)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Each pair spoils one angle and leaves the other valid, so the start and the sweep are both
    // shown to be checked.
    const std::pair<float, float> angles[] = {{nan, 90}, {90, nan}, {inf, 90}, {90, -inf}};
    for (const auto& [start, sweep] : angles) {
        const TReplay replay = Replay(TEmfBuilder()
                                          .Add(EMR_ANGLEARC, TEmfBuilder::Values({50, 50, 10}) +
                                                                 TEmfBuilder::Floats({start, sweep}))
                                          .Add(EMR_RECTANGLE, {0, 0, 5, 5})
                                          .Bytes());
        EXPECT_EQ(replay.Errors, QStringList{QStringLiteral("EMR_ANGLEARC")}) << start << " " << sweep;
        // Comparing the whole list also rules out a line towards the arc's start, not just the arc
        // itself.
        EXPECT_EQ(replay.Calls, std::vector<std::string>{"Rectangle 0,0,5,5"}) << start << " " << sweep;
    }
}

TEST(ppMetaFileReader, CommandLogListsRecordNames)
{
    TEmfBuilder builder;
    for (int i = 0; i < 100; ++i)
        builder.Add(EMR_RECTANGLE, {i, i, i + 5, i + 5});
    const std::unique_ptr<TMetafile> metafile = LoadMetafile(builder.Bytes());
    TppMetaFileReader reader;
    reader.SetMetafile(metafile.get());
    reader.BuildCommandLog(true);
    // With true, each kind of record is listed once, so the hundred rectangles shrink to one
    // entry.
    EXPECT_EQ(Items(*reader.GetCommandLog()), (QStringList{"EMR_HEADER", "EMR_RECTANGLE", "EMR_EOF"}));
    reader.BuildCommandLog();
    // Without the argument there is an entry for each record: the header, 100 rectangles and the
    // end make 102. The three entries of the previous call are gone, or the count would be 105.
    EXPECT_EQ(reader.GetCommandLog()->GetCount(), 102);
    // 69 lies between named numbers and 121 just past the named 120; both get the placeholder
    // instead of reading outside the table or failing.
    EXPECT_EQ(EmfRecordName(69), "Dunno");
    EXPECT_EQ(EmfRecordName(121), "Dunno");
    EXPECT_EQ(EmfRecordName(120), "EMR_SETTEXTJUSTIFICATION");
    EXPECT_EQ(EmfRecordName(1), "EMR_HEADER");
}

TEST(ppMetaFileReader, ObjectsAreCreatedSelectedAndDeleted)
{
    // Table index 1, height -20, width 0, escapement and orientation 900 (tenths of a degree),
    // weight 700 for bold, then eight single-byte fields left at zero. The face name follows.
    QByteArray font = TEmfBuilder::Values({1, -20, 0, 900, 900, 700}) + QByteArray(8, '\0');
    for (QChar c : QStringLiteral("Arial"))
        TEmfBuilder::Append16(font, c.unicode());
    // The face name is a fixed field of 32 UTF-16 units, 64 bytes. "Arial" takes 10 of them and
    // zeros fill the remaining 54.
    font.append(QByteArray(64 - 10, '\0'));
    // Follows the object table through its life: create at an index, select, delete, select again.
    // The stock brush is selected by a flagged number and needs no table entry.
    const QByteArray emf = TEmfBuilder()
                               .Add(EMR_CREATEBRUSHINDIRECT, {2, 0 /*BS_SOLID*/, 0x0000FF, 0})
                               .Add(EMR_SELECTOBJECT, {2})
                               .Add(EMR_SELECTOBJECT, {int32_t(ENHMETA_STOCK_OBJECT | NULL_BRUSH)})
                               .Add(EMR_EXTCREATEFONTINDIRECTW, font)
                               .Add(EMR_SELECTOBJECT, {1})
                               .Add(EMR_CREATEPEN, {3, int32_t(PS_DASH), 4, 0, 0x00FF00})
                               .Add(EMR_SELECTOBJECT, {3})
                               .Add(EMR_SETROP2, {R2_XORPEN})
                               .Add(EMR_DELETEOBJECT, {3})
                               .Add(EMR_SELECTOBJECT, {3})     // empty: nothing
                               .Add(EMR_SELECTOBJECT, {5000})  // beyond the table: nothing
                               .Add(EMR_CREATEPEN, {5000, 0, 1, 0, 0}) // beyond the table: logged
                               .Bytes();
    const TReplay replay = Replay(emf);
    // There is one SetBrush and one SetPen although more selections and a drawing mode follow. The
    // stock brush and the XOR mode therefore reach the target through the pointers from GetBrush
    // and GetPen.
    EXPECT_EQ(replay.Calls, (std::vector<std::string>{"SetBrush", "SetFont", "SetFontAngle 900", "SetPen"}));
    // Selecting an empty or impossible index passes silently, while creating an object at index
    // 5000 is an error.
    EXPECT_EQ(replay.Errors, QStringList{"EMR_CREATEPEN"});
    // The clear stock brush is white and stays clear.
    EXPECT_EQ(replay.Target->Brush.GetStyle(), bsClear);
    EXPECT_EQ(replay.Target->Brush.GetColor(), clWhite);
    EXPECT_EQ(replay.Target->Font.GetOrientation(), 900);
    EXPECT_EQ(replay.Target->Font.GetName(), "Arial");
    EXPECT_TRUE(replay.Target->Font.GetStyle().Contains(fsBold));
    // The pen was deleted from the table after being selected, yet the target keeps its style,
    // colour and mode, and the failed selections afterwards do not disturb them.
    EXPECT_EQ(replay.Target->Pen.GetStyle(), psDash);
    EXPECT_EQ(replay.Target->Pen.GetColor(), TColor(0x00FF00));
    EXPECT_EQ(replay.Target->Pen.GetMode(), pmXor);
}

TEST(ppMetaFileReader, TextGradientsAndBitmaps)
{
    // EXTTEXTOUTW: bounds, graphics mode, scales, then the text record.
    QByteArray text = TEmfBuilder::Values({0, 0, 50, 20, 1, 0, 0, 5, 6, 2, 76, int32_t(ETO_OPAQUE), 1, 2, 40, 18, 80});
    // Offsets count from the start of the record, including its 8 bytes of type and size. The 17
    // values above take 68 bytes, so the string begins at 76; its two characters take 4 bytes,
    // which puts the advances at 80.
    TEmfBuilder::Append16(text, 'H');
    TEmfBuilder::Append16(text, 'i');
    text += TEmfBuilder::Values({7, 8});
    QByteArray gradient = TEmfBuilder::Values({0, 0, 10, 10, 2, 1, int32_t(GRADIENT_FILL_RECT_V)});
    // A vertex is a 32-bit x and y followed by 16-bit red, green, blue and alpha. The high byte is
    // what counts, so 0xFF00 in red gives 255 in the log.
    gradient += TEmfBuilder::Values({0, 0}) + Points16({int16_t(0xFF00), 0, 0, 0});
    gradient += TEmfBuilder::Values({10, 10}) + Points16({0, 0, int16_t(0xFF00), 0});
    // The rectangle names its two corners by vertex index, 0 and 1.
    gradient += TEmfBuilder::Values({0, 1});
    // Sized correctly for three vertices and one rectangle, so it is the vertex count that gets it
    // refused, not a short record.
    QByteArray threeVertices = TEmfBuilder::Values({0, 0, 10, 10, 3, 1, 0}) + QByteArray(3 * 16 + 8, '\0');
    // A 2 x 1 24-bit bitmap after the fixed part of STRETCHDIBITS (80 bytes).
    QByteArray dib = TEmfBuilder::Values({0, 0, 9, 9, 5, 6, 0, 0, 2, 1, 80, 40, 120, 8, 0, int32_t(SRCCOPY), 20, 10});
    // A 40-byte bitmap header: 2 wide, 1 high, one plane, 24 bits, uncompressed, 8 bytes of
    // pixels.
    dib += TEmfBuilder::Values({40, 2, 1}) + Points16({1, 24}) + TEmfBuilder::Values({0, 8, 0, 0, 0, 0});
    // Two pixels of 3 bytes make 6, and a bitmap row is padded to a multiple of 4, hence 8.
    dib += QByteArray(8, '\x7f');
    QByteArray hugeDib = dib;
    // The body here lacks the record's 8 bytes of type and size, so offset 80 in the record is 72
    // here; 4 more skips the header's size field. A row of 100000 pixels would need 300000 bytes
    // where 8 are present.
    qToLittleEndian(uint32_t(100000), hugeDib.data() + 80 - 8 + 4); // biWidth far beyond the bits
    const QByteArray emf = TEmfBuilder()
                               .Add(EMR_EXTTEXTOUTW, text)
                               .Add(EMR_GRADIENTFILL, gradient)
                               .Add(EMR_GRADIENTFILL, threeVertices)
                               .Add(EMR_STRETCHDIBITS, dib)
                               .Add(EMR_STRETCHDIBITS, hugeDib)
                               .Add(EMR_BITBLT, TEmfBuilder::Values({0, 0, 9, 9, 1, 2, 3, 4, int32_t(PATCOPY), 0, 0, 1, 0, 0,
                                                                    1, 0, 0, 0, 0, 0, 0, 0, 0}))
                               .Bytes();
    const TReplay replay = Replay(emf);
    // Position and size become edges: 5,6 with 20 by 10 gives 5,6,25,16, and 1,2 with 3 by 4 gives
    // 1,2,4,6. The BITBLT has no source bitmap and so arrives as PatBlt, with PATCOPY in decimal.
    EXPECT_EQ(replay.Calls, (std::vector<std::string>{"SetTextFlags 2", "TextRect 1,2,40,18 5,6 2 Hi",
                                                      "GradientFill 0,0,10,10 255 1 16711680", "SetCopyMode",
                                                      "StretchDraw 5,6,25,16 2x1", "PatBlt 1,2,4,6 15728673"}));
    EXPECT_EQ(replay.Target->Brush.GetStyle(), bsSolid);
    // The two bad records sit between good ones and add no call of their own; the PatBlt after
    // them still arrives.
    EXPECT_EQ(replay.Errors, (QStringList{"EMR_GRADIENTFILL", "EMR_STRETCHDIBITS"}));
}

TEST(ppMetaFileReader, RecordsThatDoNotFitTheirSizeAreLoggedAndSkipped)
{
    // Each bad record claims more than it holds: two polygons of 5 points against a total of 2,
    // 400 characters starting at offset 76 where the record ends, and 64 bytes of region data
    // where 16 follow. The chain stays intact because the record sizes themselves are right.
    const QByteArray emf = TEmfBuilder()
                               .Add(EMR_POLYLINE, {0, 0, 9, 9, 1000, 1, 2})        // 1000 points in 8 bytes
                               .Add(EMR_POLYPOLYGON16, {0, 0, 9, 9, 2, 2, 5, 5})    // counts beyond the points
                               .Add(EMR_EXTTEXTOUTW, {0, 0, 9, 9, 1, 0, 0, 0, 0, 400, 76, 0, 0, 0, 0, 0, 0})
                               .Add(EMR_EXTSELECTCLIPRGN, {64, RGN_AND, 32, 1, 99, 0})
                               .Add(EMR_RECTANGLE, {0, 0, 5, 5})
                               .Bytes();
    const TReplay replay = Replay(emf);
    EXPECT_EQ(replay.Errors, (QStringList{"EMR_POLYLINE", "EMR_POLYPOLYGON16", "EMR_EXTTEXTOUTW",
                                                   "EMR_EXTSELECTCLIPRGN"}));
    EXPECT_EQ(replay.Calls, std::vector<std::string>{"Rectangle 0,0,5,5"});
}

TEST(ppMetaFileReader, BrokenRecordChainsAreRefusedBeforeAnythingPlays)
{
    // A record of size 0, and one running past the end.
    QByteArray zero = TEmfBuilder().Add(EMR_RECTANGLE, {0, 0, 5, 5}).Bytes();
    // The header takes 108 bytes, so the rectangle record starts there and its size field lies 4
    // bytes in. A size of 0 would keep a walk along the chain on the same record forever.
    qToLittleEndian(uint32_t(0), zero.data() + 108 + 4);
    QByteArray past = TEmfBuilder().Add(EMR_RECTANGLE, {0, 0, 5, 5}).Bytes();
    qToLittleEndian(uint32_t(4000), past.data() + 108 + 4);
    for (const QByteArray& bytes : {zero, past}) {
        // The record walk and the loader both refuse the bytes, so no metafile comes into being
        // that a reader could start to play.
        EXPECT_THROW(EnhMetaFileRecords(bytes), EInvalidGraphic);
        EXPECT_THROW(LoadMetafile(bytes), EInvalidGraphic);
    }
}
