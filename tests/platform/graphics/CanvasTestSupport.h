/*
 * Gives tests two ways to check drawing: by the pixels that come out or by the calls that go in.
 * For pixels, TTestCanvas owns an image and a painter canvas on top of it; a test draws through *
 * or -> and then compares Pixel or Rows. For calls, TRecordingCanvas overrides the protected hooks
 * of TCanvas, and the drawing and state hooks append lines to Log in the order they arrive. Text
 * output also goes to Texts, which holds details the log line leaves out.
 */
#pragma once
// Small raster canvases for pixel tests, and a picture of their pixels as
// text rows (one character per pixel) that tables compare.

#include "platform/graphics/PainterCanvas.h"

#include "tests/support/TestOutput.h"

#include <QImage>

#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>
#include "tests/support/QStringPrint.h"

// Readable QStrings in test failures.
struct TTestCanvas {
    explicit TTestCanvas(int width, int height, QImage::Format format = QImage::Format_RGB32,
                         TColor background = clWhite)
        : Image(width, height, format)
    {
        const TColor rgb = ColorToRGB(background);
        // A QImage built from a size starts with uninitialised pixels, so this fill must come
        // before any drawing or the untouched areas would compare at random.
        Image.fill(QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)));
        // The canvas is given the address of this object's own Image, so keep the object in place
        // after construction; a moved copy's canvas would still have been built on the old Image.
        Canvas = std::make_unique<TPainterCanvas>(&Image);
    }

    TCanvas& operator*() { return *Canvas; }
    TCanvas* operator->() { return Canvas.get(); }

    // The pixel as a colour (alpha ignored).
    TColor Pixel(int x, int y) const
    {
        // QRgb and TColor are different packings, so the channels are taken out and repacked one
        // by one; the result can then be compared with constants such as clWhite.
        const QRgb p = Image.pixel(x, y);
        return RGB(qRed(p), qGreen(p), qBlue(p));
    }

    // Rows of the image: '.' white, '#' black, and the characters of legend
    // for other colours ('?' for anything else).
    std::vector<std::string> Rows(const std::map<TColor, char>& legend = {}) const
    {
        std::vector<std::string> rows;
        for (int y = 0; y < Image.height(); ++y) {
            std::string row;
            for (int x = 0; x < Image.width(); ++x) {
                const TColor c = Pixel(x, y);
                const auto found = legend.find(c);
                // The legend is looked up first, so it can also override the characters for white
                // and black. With a legend of red to 'r', a row of white, black, red and blue
                // pixels gives ".#r?".
                row += found != legend.end() ? found->second : c == clWhite ? '.' : c == clBlack ? '#' : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }

    // Keeps the picture under VELMIRA_TEST_OUTPUT for a human to look at.
    void Save(const QString& name) const { Image.save(TestOutput::FilePath(name + QStringLiteral(".png"))); }

    // Must stay declared before Canvas: members are destroyed in reverse order, so the canvas goes
    // while the image it paints on still exists.
    QImage Image;
    std::unique_ptr<TPainterCanvas> Canvas;
};

// A canvas that draws nothing and writes down what it is asked to do: the
// state changes it is told of and its primitives, one line each.
class TRecordingCanvas : public TCanvas {
public:
    // Fixed device values instead of those of a real screen keep the recorded calls independent of
    // the machine running the test.
    TRecordingCanvas() : TCanvas(TDeviceCaps{DT_RASDISPLAY, 800, 600, 96, 96}) {}

    struct TTextCall {
        int32_t X, Y;
        uint32_t Options;
        QString Text;
        std::vector<int32_t> Dx;
    };
    // Nothing in this class empties Log or Texts, so a test interested only in later calls has to
    // clear them after its setup.
    std::vector<std::string> Log;
    std::vector<TTextCall> Texts;

protected:
    void StateChanged(TCanvasChange change) override
    {
        // Indexed by the numeric value of TCanvasChange, so the order here must match the enum,
        // and a new enumerator needs its name at the same position.
        static const char* const kNames[] = {"Pen",      "Brush",      "Font",          "BkMode",         "BkColor",
                                             "TextColor", "TextAlign", "ROP2",          "PolyFillMode",   "StretchBltMode",
                                             "BrushOrg",  "MapMode",   "WindowOrg",     "WindowExt",      "ViewportOrg",
                                             "ViewportExt", "GraphicsMode", "WorldTransform", "Clip", "PenPos",
                                             "TextJustification", "ArcDirection", "MapperFlags", "MetaRgn"};
        Log.push_back(kNames[int(change)]);
    }
    void DoSaveDC() override { Log.push_back("SaveDC"); }
    void DoRestoreDC(int32_t level) override { Log.push_back("RestoreDC " + std::to_string(level)); }
    void DoLineTo(int32_t x, int32_t y) override { Log.push_back(Format("LineTo", {x, y})); }
    void DoPolyline(const std::vector<TPoint>& points) override { Log.push_back(Format("Polyline", Flat(points))); }
    void DoPolyBezier(const std::vector<TPoint>& points) override { Log.push_back(Format("PolyBezier", Flat(points))); }
    void DoPolygon(const std::vector<TPoint>& points) override { Log.push_back(Format("Polygon", Flat(points))); }
    void DoPolyPolygon(const std::vector<std::vector<TPoint>>& polygons) override
    {
        // Each polygon gets its own line, so two polygons log two "PolyPolygon" lines and an empty
        // list logs nothing.
        for (const auto& polygon : polygons)
            Log.push_back(Format("PolyPolygon", Flat(polygon)));
    }
    void DoRectangle(const TRect& r) override { Log.push_back(Format("Rectangle", {r.Left, r.Top, r.Right, r.Bottom})); }
    void DoEllipse(const TRect& r) override { Log.push_back(Format("Ellipse", {r.Left, r.Top, r.Right, r.Bottom})); }
    void DoRoundRect(const TRect& r, int32_t w, int32_t h) override
    {
        Log.push_back(Format("RoundRect", {r.Left, r.Top, r.Right, r.Bottom, w, h}));
    }
    void DoArc(TArcKind kind, const TRect& r, const TPoint& a, const TPoint& b) override
    {
        // The bounding box comes first, then the two points a and b. Any kind other than Arc or
        // Chord is written as "Pie".
        Log.push_back(Format(kind == TArcKind::Arc ? "Arc" : kind == TArcKind::Chord ? "Chord" : "Pie",
                             {r.Left, r.Top, r.Right, r.Bottom, a.X, a.Y, b.X, b.Y}));
    }
    void DoPatBlt(const TRect& r, uint32_t rop, const TBrushData&) override
    {
        // Only the high word of the raster operation is logged, in decimal: PATCOPY, 0x00F00021,
        // appears as 240. The brush is not recorded.
        Log.push_back(Format("PatBlt", {r.Left, r.Top, r.Right, r.Bottom, int32_t(rop >> 16)}));
    }
    void DoFillRgn(const TRegion& region, uint32_t rop, const TBrushData&) override
    {
        // Only the bounding box is written, so regions of different shape with equal bounds give
        // the same line.
        const TRect b = region.Bounds();
        Log.push_back(Format("FillRgn", {b.Left, b.Top, b.Right, b.Bottom, int32_t(rop >> 16)}));
    }
    void DoGradientFill(const std::vector<TTriVertex>& v, const std::vector<TGradientRect>& r, uint32_t mode) override
    {
        // Logs the number of vertices and of rectangles, not their coordinates or colours.
        Log.push_back(Format("GradientFill", {int32_t(v.size()), int32_t(r.size()), int32_t(mode)}));
    }
    bool DoFloodFill(int32_t x, int32_t y, TColor, int32_t type) override
    {
        Log.push_back(Format("FloodFill", {x, y, type}));
        return false;
    }
    // No pixels are stored, so there is no colour to return; the query leaves no line in Log.
    TColor DoGetPixel(int32_t, int32_t) override { return CLR_INVALID; }
    void DoSetPixel(int32_t x, int32_t y, TColor color) override { Log.push_back(Format("SetPixel", {x, y, color})); }
    void DoStretchBlt(const TRect& d, const TBlitSource&, const TRect& s, uint32_t rop) override
    {
        Log.push_back(Format("StretchBlt", {d.Left, d.Top, d.Right, d.Bottom, s.Left, s.Top, s.Right, s.Bottom,
                                            int32_t(rop >> 16)}));
    }
    void DoTransparentBlt(const TRect& d, const TBlitSource&, const TRect&, TColor) override
    {
        Log.push_back(Format("TransparentBlt", {d.Left, d.Top, d.Right, d.Bottom}));
    }
    void DoAlphaBlend(const TRect& d, const TBlitSource&, const TRect&, const TBlendFunction&) override
    {
        Log.push_back(Format("AlphaBlend", {d.Left, d.Top, d.Right, d.Bottom}));
    }
    void DoExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect*, const QString& text,
                      const std::vector<int32_t>& dx) override
    {
        // The text goes last because it may itself contain spaces. The rectangle is not recorded,
        // and the dx values are found only in Texts.
        Log.push_back(Format("ExtTextOut", {x, y, int32_t(options)}) + " " + text.toStdString());
        Texts.push_back({x, y, options, text, dx});
    }

private:
    static std::vector<int32_t> Flat(const std::vector<TPoint>& points)
    {
        // Points become x, y pairs in order: (1,2) and (3,4) give 1 2 3 4.
        std::vector<int32_t> values;
        for (const TPoint& p : points) {
            values.push_back(p.X);
            values.push_back(p.Y);
        }
        return values;
    }
    static std::string Format(const char* name, const std::vector<int32_t>& values)
    {
        // The name is followed by each value after a single space, as in "LineTo 5 7"; with no
        // values the line is the name alone. Expected strings in tests depend on this exact
        // layout.
        std::string line = name;
        for (int32_t v : values)
            line += " " + std::to_string(v);
        return line;
    }
};

