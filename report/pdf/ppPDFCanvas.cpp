/*
 * Turns drawing calls in top-down points into the operators of a PDF content stream, flipping y
 * against the page height on top of FPageHeights. Numeric lines are built in FLine between NewLine
 * and EndLine, either inside the content buffer or in a line of the canvas's own. Path calls come
 * first and painting calls then consume the path, unless FPathOpen holds the painting back. Text
 * runs through FontRuns, WriteFont, TextPos, WriteText and EndText; WriteFont registers the font
 * with the cross-reference and opens the text object. The content stream must be set before
 * drawing, and font work needs the settings and the cross-reference too.
 */
#include "report/pdf/ppPDFCanvas.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/FontMap.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppTypes.h"
#include "report/pdf/ppPDFEncoding.h"
#include "report/pdf/ppPDFOutput.h"
#include "report/pdf/ppPDFXObject.h"
#include "report/pdf/ppPDFXRef.h"

#include <QRandomGenerator>
#include <QStringView>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// 4/3 · tan(π/8): the control distance of a quarter ellipse of radius 1.
const double ppKappa = 4.0 / 3.0 * std::tan(std::numbers::pi / 8);
// Glyph counts above this need two-byte codes.
constexpr int32_t ppSingleByteGlyphs = 255;
// The platform's baseline text alignment.
constexpr int32_t ppTextAlignBaseline = 24;
// The italic shear of a font whose PDF font cannot slant itself.
constexpr double ppItalicShear = 0.325;
// Fonts are measured at this resolution because metrics come in whole pixels: one pixel here is
// 72/600 = 0.12 point, which keeps the rounding small.
constexpr double ppMeasureResolution = 600;
// The raw name of a face's composite font ends so, beside its simple ones.
const QString ppCompositeSuffix = QStringLiteral("_Unicode");

double Degrees(double aRadians)
{
    return aRadians * 180 / std::numbers::pi;
}

double Radians(double aDegrees)
{
    return aDegrees * std::numbers::pi / 180;
}

// Degrees counter-clockwise as seen on the (y-down) page, 0 to the right.
double PointAngle(double aCX, double aCY, double aPX, double aPY)
{
    // Each quadrant measures from the axis it begins at and adds that axis's angle, so the
    // arguments of atan2 are not negative. From centre (0, 0), the point (0, -5) gives 90 and (-5,
    // 0) gives 180.
    if (aPX >= aCX && aPY < aCY)
        return Degrees(std::atan2(aCY - aPY, aPX - aCX));
    if (aPX < aCX && aPY < aCY)
        return 90 + Degrees(std::atan2(aCX - aPX, aCY - aPY));
    if (aPX < aCX && aPY >= aCY)
        return 180 + Degrees(std::atan2(aPY - aCY, aCX - aPX));
    // A point level with the centre on its right lands here too and gives 270 + 90 = 360, which
    // DrawArc folds to 0.
    return 270 + Degrees(std::atan2(aPX - aCX, aPY - aCY));
}

// A negative argument gives 0 rather than NaN, so a line that just touches the ellipse in Chord
// still yields a point when rounding pushes the difference below zero.
double SafeSqrt(double aValue)
{
    return aValue > 0 ? std::sqrt(aValue) : 0;
}

} // namespace

TppPDFCanvas::TppPDFCanvas() : FCurrentFont(std::make_unique<TFont>()) {}

TppPDFCanvas::~TppPDFCanvas() = default;

QByteArray TppPDFCanvas::FormatValue(double aValue)
{
    // AppendValue passes the same 6, so numbers look alike whether a line is built from strings or
    // in FLine.
    return TppPDFUtils::FormatValue(aValue, 6);
}

// A symbol font's codes are the low bytes of the text, as the ANSI code
// page (1252 here) gives them.
QByteArray TppPDFCanvas::SymbolTextToBytes(const QString& aText)
{
    QByteArray bytes;
    bytes.reserve(aText.size());
    // Symbol text may sit in the private range or at plain codes: U+F041 and U+0041 both become
    // byte 0x41.
    for (const QChar c : aText)
        bytes += static_cast<char>(c.unicode() & 0xFF);
    return bytes;
}

void TppPDFCanvas::WriteCanvasLine(const QByteArray& aLine)
{
    TppPDFUtils::WriteLine(*FContentStream, aLine);
}

// Fixed operators take the line buffer's path, which spares them a temporary QByteArray.
void TppPDFCanvas::WriteCanvasLine(const char* aLine)
{
    NewLine();
    EndLine(aLine);
}

void TppPDFCanvas::WriteCanvasMem(const QByteArray& aText)
{
    TppPDFUtils::WriteMem(*FContentStream, aText);
}

double TppPDFCanvas::GetPageHeight() const
{
    // With no height pushed this is 0, and AppendPoint then writes the negated y.
    return FPageHeights.empty() ? 0 : FPageHeights.back();
}

void TppPDFCanvas::SetContentStream(TStream* aValue)
{
    // Given again before every command: the same stream is of the same kind.
    if (aValue == FContentStream)
        return;
    FContentStream = aValue;
    // Null for a stream of another kind, which makes NewLine build in FOwnLine. The cast is done
    // once per stream rather than once per line.
    FContentBuffer = dynamic_cast<TppPDFContentBuffer*>(aValue);
}

// Opens a line for AppendValue, AppendPoint and EndLine, which use FLine unchecked. Nothing else
// may write to the stream before EndLine: the line may be growing inside the stream's own buffer,
// and other output would land in its middle.
QByteArray& TppPDFCanvas::NewLine()
{
    FLine = FContentBuffer ? FContentBuffer->AppendTarget() : nullptr;
    if (!FLine) {
        // resize(0), unlike clear(), keeps the memory for the next line.
        FOwnLine.resize(0);
        FLine = &FOwnLine;
    }
    return *FLine;
}

void TppPDFCanvas::AppendValue(double aValue)
{
    TppPDFUtils::AppendValue(*FLine, aValue, 6);
}

void TppPDFCanvas::AppendPoint(double aX, double aY)
{
    AppendValue(aX);
    *FLine += ' ';
    // The flip from top-down to PDF's upward y: at a page height of 842, y 100 is written as 742.
    AppendValue(GetPageHeight() - aY);
}

// The operator carries its own leading blank where operands precede it, as in " m"; without it the
// last number and the operator would run together.
void TppPDFCanvas::EndLine(const char* aOperator)
{
    const auto length = static_cast<qsizetype>(std::strlen(aOperator));
    const qsizetype at = FLine->size();
    // Room for the operator and the two bytes of the line end, made in one step.
    FLine->resize(at + length + 2);
    char* end = FLine->data() + at;
    std::memcpy(end, aOperator, static_cast<size_t>(length));
    std::memcpy(end + length, "\r\n", 2);
    // The address tells where the line was built. A line of the canvas's own has yet to be sent;
    // one built in the buffer is already in place and the buffer is just told of it.
    if (FLine == &FOwnLine)
        FContentStream->WriteBuffer(FOwnLine.constData(), FOwnLine.size());
    else
        FContentBuffer->Appended();
}

// ---------------------------------------------------------------------------
// Paths

void TppPDFCanvas::MoveTo(double aX, double aY)
{
    NewLine();
    AppendPoint(aX, aY);
    EndLine(" m");
    // Noted within an open path alone; CloseShape takes it back.
    if (FPathOpen && !FSubPathOpen)
        FSubPathOpen = true;
}

void TppPDFCanvas::LineTo(double aX, double aY)
{
    NewLine();
    AppendPoint(aX, aY);
    EndLine(" l");
}

void TppPDFCanvas::BezierCurve(double aX1, double aY1, double aX2, double aY2, double aX3, double aY3)
{
    NewLine();
    AppendPoint(aX1, aY1);
    *FLine += ' ';
    AppendPoint(aX2, aY2);
    *FLine += ' ';
    AppendPoint(aX3, aY3);
    EndLine(" c");
}

// The "v" form takes the current point as first control point, so a MoveTo, LineTo or curve must
// come before it.
void TppPDFCanvas::BezierCurve(double aX2, double aY2, double aX3, double aY3)
{
    NewLine();
    AppendPoint(aX2, aY2);
    *FLine += ' ';
    AppendPoint(aX3, aY3);
    EndLine(" v");
}

void TppPDFCanvas::Rectangle(double aX, double aY, double aWidth, double aHeight)
{
    NewLine();
    // "re" wants the lower left corner and a height going up: at page height 842, y 100 with
    // height 50 is written as 692 and reaches up to 742.
    AppendPoint(aX, aY + aHeight);
    *FLine += ' ';
    AppendValue(aWidth);
    *FLine += ' ';
    AppendValue(aHeight);
    EndLine(" re");
}

void TppPDFCanvas::RoundRectangle(double aX, double aY, double aWidth, double aHeight)
{
    // The corner radius is an eighth of the shorter side, 5 for a box of 80 by 40. The corner
    // point itself serves as second control point of each corner curve, and the outline ends on
    // its starting point without an "h".
    const double r = std::min(aWidth, aHeight) / 8;
    const double right = aX + aWidth;
    const double bottom = aY + aHeight;
    MoveTo(aX + r, aY);
    LineTo(right - r, aY);
    BezierCurve(right, aY, right, aY + r);
    LineTo(right, bottom - r);
    BezierCurve(right, bottom, right - r, bottom);
    LineTo(aX + r, bottom);
    BezierCurve(aX, bottom, aX, bottom - r);
    LineTo(aX, aY + r);
    BezierCurve(aX, aY, aX + r, aY);
}

void TppPDFCanvas::Ellipse(double aX, double aY, double aWidth, double aHeight)
{
    const double rx = aWidth / 2;
    const double ry = aHeight / 2;
    const double xc = aX + rx;
    const double yc = aY + ry;
    // The distance of the control points from the ends of each quarter, about 0.5523 of the
    // radius: some 27.6 for a radius of 50.
    const double kx = TppPDFUtils::R2(ppKappa * rx);
    const double ky = TppPDFUtils::R2(ppKappa * ry);
    // Starts at the top and runs by the right, bottom and left back to the top, a quarter per
    // curve.
    MoveTo(xc, yc - ry);
    BezierCurve(xc + kx, yc - ry, xc + rx, yc - ky, xc + rx, yc);
    BezierCurve(xc + rx, yc + ky, xc + kx, yc + ry, xc, yc + ry);
    BezierCurve(xc - kx, yc + ry, xc - rx, yc + ky, xc - rx, yc);
    BezierCurve(xc - rx, yc - ky, xc - kx, yc - ry, xc, yc - ry);
}

// Draws counter-clockwise from aStart to aEnd with one curve per quadrant touched. The returned
// rectangle is no bounding box: Left and Top hold the first point of the arc, Right and Bottom the
// last.
TppDoubleRect TppPDFCanvas::DrawArc(double aXC, double aYC, double aRX, double aRY, double aStart, double aEnd)
{
    // Angles outside one turn are taken within it.
    aStart = std::fmod(std::fmod(aStart, 360) + 360, 360);
    aEnd = std::fmod(std::fmod(aEnd, 360) + 360, 360);
    const int32_t first = static_cast<int32_t>(aStart / 90);
    // An end at or before the start lies in the next turn. From 350 to 10, first is 3 and last is
    // 0 + 4, so quadrant 3 draws 350 to 360 and quadrant 0 draws 0 to 10. Equal angles give the
    // full ellipse.
    const int32_t last = static_cast<int32_t>(aEnd / 90) + (aStart >= aEnd ? 4 : 0);
    TppDoubleRect result;
    for (int32_t i = first; i <= last; ++i) {
        const int32_t l = i < 4 ? i : i - 4;
        // Angles count from the start of their quadrant: the first piece may begin and the last
        // may end inside one, while pieces between span 0 to 90.
        const double theta1 = Radians(i == first ? aStart - 90 * first : 0);
        const double theta2 = Radians(i == last ? aEnd - 90 * static_cast<int32_t>(aEnd / 90) : 90);
        // In odd quadrants the starting axis is vertical, so the radii trade places here and map()
        // trades the coordinates back.
        const bool even = l % 2 == 0;
        const double a = even ? aRX : aRY;
        const double b = even ? aRY : aRX;
        // Signs of the u and v directions on the y-down page; quadrant 0 goes right (+1) and up
        // (-1).
        static const int32_t signs[4][2] = {{1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
        const int32_t sx = signs[l][0];
        const int32_t sy = signs[l][1];
        // The control distance for any angle up to a quarter turn; for 90 degrees it equals
        // ppKappa.
        const double k = 4.0 / 3.0 * std::tan((theta2 - theta1) / 4);
        const double ka = TppPDFUtils::R2(k * a);
        const double kb = TppPDFUtils::R2(k * b);
        // Turns the angle seen from the centre into the ellipse's parameter. With a 100, b 50 and
        // 45 degrees it gives atan(2), about 63.4 degrees, and the point (44.7, 44.7), which does
        // lie at 45. A zero b would divide by zero and keeps the angle.
        auto parametric = [&](double aTheta) {
            return b == 0 ? aTheta : std::abs(std::atan(a * std::tan(aTheta) / b));
        };
        const double t1 = parametric(theta1);
        const double t2 = parametric(theta2);
        const double p0u = a * std::cos(t1), p0v = b * std::sin(t1);
        const double p3u = a * std::cos(t2), p3v = b * std::sin(t2);
        // Multiplied out, this is a·cos(theta1) - ka·sin(theta1), and p1v is b·sin(theta1) +
        // kb·cos(theta1): at theta1 0 the control point is (a, kb). The second one steps back from
        // theta2 in the same way.
        const double p1u = std::hypot(a, ka) * std::cos(theta1 + std::atan2(ka, a));
        const double p1v = std::hypot(b, kb) * std::sin(theta1 + std::atan2(kb, b));
        const double p2u = std::hypot(a, ka) * std::cos(theta2 - std::atan2(ka, a));
        const double p2v = std::hypot(b, kb) * std::sin(theta2 - std::atan2(kb, b));
        auto map = [&](double aU, double aV) {
            return even ? std::pair{aXC + sx * aU, aYC + sy * aV} : std::pair{aXC + sy * aV, aYC + sx * aU};
        };
        const auto [x0, y0] = map(p0u, p0v);
        const auto [x1, y1] = map(p1u, p1v);
        const auto [x2, y2] = map(p2u, p2v);
        const auto [x3, y3] = map(p3u, p3v);
        // Later pieces continue from the current point, so the arc stays one connected subpath.
        if (i == first) {
            MoveTo(x0, y0);
            result.Left = x0;
            result.Top = y0;
        }
        BezierCurve(x1, y1, x2, y2, x3, y3);
        result.Right = x3;
        result.Bottom = y3;
    }
    return result;
}

TppDoubleRect TppPDFCanvas::Arc(double aX1, double aY1, double aX2, double aY2, double aX3, double aY3, double aX4,
                                double aY4)
{
    const double rx = (aX2 - aX1) / 2;
    const double ry = (aY2 - aY1) / 2;
    const double xc = aX1 + rx;
    const double yc = aY1 + ry;
    // The two points only give directions from the centre and need not lie on the ellipse. Equal
    // points draw it whole, as DrawArc treats equal angles.
    return DrawArc(xc, yc, rx, ry, PointAngle(xc, yc, aX3, aY3), PointAngle(xc, yc, aX4, aY4));
}

TppDoubleRect TppPDFCanvas::AngleArc(double aX, double aY, double aRadius, double aStartAngle, double aSweepAngle)
{
    return DrawArc(aX, aY, aRadius, aRadius, aStartAngle, aStartAngle + aSweepAngle);
}

void TppPDFCanvas::Pie(double aX1, double aY1, double aX2, double aY2, double aX3, double aY3, double aX4, double aY4)
{
    const TppDoubleRect arc = Arc(aX1, aY1, aX2, aY2, aX3, aY3, aX4, aY4);
    LineTo((aX1 + aX2) / 2, (aY1 + aY2) / 2);
    // The arc's Left and Top are its first point, which brings the outline back to where it
    // started.
    LineTo(arc.Left, arc.Top);
}

void TppPDFCanvas::Chord(double aLeft, double aTop, double aRight, double aBottom, double aX1, double aY1, double aX2,
                         double aY2)
{
    const double rx = (aRight - aLeft) / 2;
    const double ry = (aBottom - aTop) / 2;
    const double xc = aLeft + rx;
    const double yc = aTop + ry;
    // Coordinates relative to the centre with y pointing up. Below, d is the cross product of the
    // two points, 0 for a line through the centre, and dr2 their squared distance.
    const double u1 = aX1 - xc, w1 = yc - aY1;
    const double u2 = aX2 - xc, w2 = yc - aY2;
    const double du = u2 - u1, dw = w2 - w1;
    const double dr2 = du * du + dw * dw;
    const double d = u1 * w2 - u2 * w1;
    const double g = dw >= 0 ? 1 : -1;
    // Which point lies lower on the page picks its root. In a circle of radius 5 about the origin,
    // (0, 10) and (0, -10) give s1 = -1 and the intersections (0, 5) and (0, -5).
    const double s1 = aY1 > aY2 ? -1 : 1;
    const double s2 = -s1;
    double px1 = aX1, py1 = aY1, px2 = aX2, py2 = aY2;
    // Coinciding points define no line and would divide by zero; they stay as they are, and Arc
    // then runs a full turn.
    if (dr2 > 0) {
        // Where the line through the points meets the ellipse; a line that
        // misses it keeps the points themselves.
        const double rootX = SafeSqrt(rx * rx * dr2 - d * d);
        const double rootY = SafeSqrt(ry * ry * dr2 - d * d);
        px1 = xc + (d * dw + g * du * s1 * rootX) / dr2;
        py1 = yc - (std::abs(dw) * s1 * rootY - d * du) / dr2;
        px2 = xc + (d * dw + g * du * s2 * rootX) / dr2;
        py2 = yc - (std::abs(dw) * s2 * rootY - d * du) / dr2;
    }
    MoveTo(px1, py1);
    LineTo(px2, py2);
    Arc(aLeft, aTop, aRight, aBottom, px1, py1, px2, py2);
}

void TppPDFCanvas::CloseShape()
{
    // "h" joins the last point to the first with a proper line join, which merely drawing back to
    // the start does not do.
    WriteCanvasLine("h");
    FSubPathOpen = false;
}

// ---------------------------------------------------------------------------
// Painting

void TppPDFCanvas::ExecuteClip(bool aWinding)
{
    // While a path is being collected nothing may be written here, as the "n" below would end it
    // before its remaining shapes arrive.
    if (FPathOpen)
        return;
    // "W" marks the path as clip but takes effect with the next painting operator; "n" is the one
    // that paints nothing. The starred form uses the even-odd rule.
    WriteCanvasLine(aWinding ? "W" : "W*");
    WriteCanvasLine("n");
}

void TppPDFCanvas::ExecuteFill(bool aWinding)
{
    // Filling ends the path, so inside an open path it is held back; the stroke methods do the
    // same.
    if (!FPathOpen)
        WriteCanvasLine(aWinding ? "f" : "f*");
}

void TppPDFCanvas::ExecuteStroke()
{
    if (!FPathOpen)
        WriteCanvasLine("S");
}

void TppPDFCanvas::ExecuteStrokeAndFill(bool aWinding)
{
    if (!FPathOpen)
        WriteCanvasLine(aWinding ? "B" : "B*");
}

void TppPDFCanvas::SelectBrush(const TBrush& aBrush)
{
    // "rg" is the fill colour, which text is painted with as well; WriteFont therefore sets it
    // anew for its font.
    TppPDFUtils::AppendRGB(NewLine(), aBrush.GetColor());
    EndLine(" rg");
}

void TppPDFCanvas::SelectPen(const TPen& aPen)
{
    SelectPen(aPen, TppPDFUtils::ScreenPixelsToPoints(aPen.GetWidth()));
}

// The weight is in points. Colour, width and style are written for every pen, because each stays
// in force until changed and would carry over from the pen before.
void TppPDFCanvas::SelectPen(const TPen& aPen, double aWeight)
{
    TppPDFUtils::AppendRGB(NewLine(), aPen.GetColor());
    EndLine(" RG");
    NewLine();
    AppendValue(aWeight);
    EndLine(" w");
    WriteCanvasLine(TppPDFUtils::PenStyle(aPen.GetStyle()));
}

// ---------------------------------------------------------------------------
// Graphics states and spaces

void TppPDFCanvas::SaveGraphicsState()
{
    // Pushes a copy of the current height along with "q", so that RestoreGraphicsState can take
    // one off with "Q" and leave the outer height on top.
    SavePageHeight(GetPageHeight());
    WriteCanvasLine("q");
    ++FGraphicsStateIndex;
}

void TppPDFCanvas::RestoreGraphicsState()
{
    // A restore without a matching save is ignored: it would write an unbalanced "Q" and take off
    // a height that belongs to the page.
    if (FGraphicsStateIndex <= 0)
        return;
    --FGraphicsStateIndex;
    WriteCanvasLine("Q");
    RestorePageHeight();
}

// Closes the states still open, then lets Clear drop the heights stacked since the first one.
void TppPDFCanvas::InitialGraphicsState()
{
    for (; FGraphicsStateIndex > 0; --FGraphicsStateIndex)
        WriteCanvasLine("Q");
    Clear();
}

void TppPDFCanvas::Clear()
{
    // The first entry is the height set at the bottom of the stack and stays, so flipping goes on
    // working after a reset.
    if (FPageHeights.size() > 1)
        FPageHeights.erase(FPageHeights.begin() + 1, FPageHeights.end());
}

void TppPDFCanvas::RestorePageHeight()
{
    // pop_back on an empty vector is undefined, so an unbalanced call is reported instead.
    if (FPageHeights.empty())
        throw EFolioforgeError(QStringLiteral("Stack Fault: Cannot pop value from empty stack."));
    FPageHeights.pop_back();
}

// Moves the origin to the lower left corner of a box given top-down: at page height 842, y 100 and
// height 50 it moves up by 692. With the page height itself as aHeight only -aY remains, a plain
// shift, and SelectWorldTransform uses it so.
void TppPDFCanvas::SelectCoordintateSpace(double aX, double aY, double aHeight)
{
    WriteCanvasLine("1 0 0 1 " + FormatValue(aX) + ' ' + FormatValue(GetPageHeight() - aY - aHeight) + " cm");
}

void TppPDFCanvas::SelectScaling(double aScaleX, double aScaleY)
{
    // Dividing the height by a zero scale has no meaning, so the call does nothing at all.
    if (aScaleY == 0)
        return;
    // Heights are kept in the units of the scaled space. At scale 2, 842 becomes 421, so y 100 is
    // written as 321 and lands at 642, which is 842 - 200.
    SavePageHeight(GetPageHeight() / aScaleY);
    WriteCanvasLine(FormatValue(aScaleX) + " 0 0 " + FormatValue(aScaleY) + " 0 0 cm");
}

void TppPDFCanvas::SelectWorldTransform(double aScaleX, double aScaleY, double aOrgX, double aOrgY)
{
    // "cm" multiplies onto the matrix in force, so an earlier transform must be undone first, in
    // reverse order. After scale 2 and origin 10 this writes scale 0.5 and then a shift by -10.
    // Neither scale may have been 0, since the quotients divide by it.
    if (FTransformModified) {
        SelectScaling(FInitialTransform.ScaleX / FModifiedTransform.ScaleX,
                      FInitialTransform.ScaleY / FModifiedTransform.ScaleY);
        // SelectScaling has just pushed a height found by division; the stored one replaces it, so
        // that rounding does not build up over many transforms.
        RestorePageHeight();
        SavePageHeight(FInitialTransform.PageHeight);
        SelectCoordintateSpace(FInitialTransform.OrgX - FModifiedTransform.OrgX,
                               FInitialTransform.OrgY - FModifiedTransform.OrgY, GetPageHeight());
    }
    SelectCoordintateSpace(aOrgX, aOrgY, GetPageHeight());
    SelectScaling(aScaleX, aScaleY);
    // Kept as totals including the initial transform, so the quotients and differences above yield
    // the inverse of just this call's part.
    FModifiedTransform = {aScaleX * FInitialTransform.ScaleX,
                          aScaleY * FInitialTransform.ScaleY,
                          aOrgX + FInitialTransform.OrgX,
                          aOrgY + FInitialTransform.OrgY,
                          FGraphicsStateIndex,
                          static_cast<int32_t>(FPageHeights.size()),
                          GetPageHeight()};
    FTransformModified = true;
}

// Records the transform that SelectWorldTransform returns to before it applies a new one. The
// three comment lines in the stream draw nothing.
void TppPDFCanvas::UpdateInitialTransform(double aScaleX, double aScaleY, double aOrgX, double aOrgY)
{
    FInitialTransform = {aScaleX, aScaleY, aOrgX, aOrgY, FGraphicsStateIndex,
                         static_cast<int32_t>(FPageHeights.size()), GetPageHeight()};
    Comment("<- UpdateInitialTransform ->");
    Comment("<- PageHeightPos: " + QByteArray::number(FInitialTransform.PageHeightPos));
    Comment("<- PageHeight: " + FormatValue(FInitialTransform.PageHeight));
}

void TppPDFCanvas::Comment(const QByteArray& aComment)
{
    // A PDF comment runs to the end of its line, so the text must not hold a line break.
    WriteCanvasLine('%' + aComment);
}

// Shifts the turning point by the font's ascent according to the quadrant. With an ascent of 9, an
// angle of 90 moves the origin 9 points left; at 180 the cosine is -1 and it moves 9 down. Angle 0
// shifts nothing.
void TppPDFCanvas::SelectRotation(int32_t aAngle, double aX, double aY)
{
    const float radians = static_cast<float>(Radians(aAngle));
    FTextHeight = AscentPoints(*FCurrentFont);
    double ox = 0;
    double oy = 0;
    if ((aAngle > 0 && aAngle <= 90) || (aAngle > 180 && aAngle <= 270))
        ox = TppPDFUtils::R2(std::sin(radians) * FTextHeight);
    if ((aAngle > 90 && aAngle <= 180) || (aAngle > 270 && aAngle <= 360))
        oy = TppPDFUtils::R2(std::cos(radians) * FTextHeight);
    TurnAbout(aAngle, aX - ox, aY - oy);
}

// Makes the point the origin first and turns the axes counter-clockwise about it second.
// Afterwards y runs up from that point, so callers draw at (0, 0) without flipping. The change
// lasts until the graphics state is restored.
void TppPDFCanvas::TurnAbout(int32_t aAngle, double aX, double aY)
{
    const float radians = static_cast<float>(Radians(aAngle));
    const double c = TppPDFUtils::R2(std::cos(radians));
    const double s = TppPDFUtils::R2(std::sin(radians));
    WriteCanvasLine("1 0 0 1 " + FormatValue(aX) + ' ' + FormatValue(GetPageHeight() - aY) + " cm");
    WriteCanvasLine(FormatValue(c) + ' ' + FormatValue(s) + ' ' + FormatValue(-s) + ' ' + FormatValue(c) +
                    " 0 0 cm");
}

// ---------------------------------------------------------------------------
// Fonts

double TppPDFCanvas::AscentPoints(const TFont& aFont)
{
    TFont measured;
    measured.Assign(const_cast<TFont*>(&aFont));
    measured.SetPixelsPerInch(static_cast<int32_t>(ppMeasureResolution));
    // The size is set again after the resolution, so that the copy has the same point size at 600
    // pixels per inch. An ascent of 75 pixels then gives 9 points.
    measured.SetSize(aFont.GetSize());
    return TppPDFUtils::PixelsToPoints(measured.Instance()->TextMetric().tmAscent, ppMeasureResolution);
}

bool TppPDFCanvas::IsForcedAscii(const TFont& aFont) const
{
    return FPDFSettings->GetForceAsciiFonts()->IndexOf(aFont.GetName()) >= 0;
}

bool TppPDFCanvas::UsesType0() const
{
    return FPDFSettings->GetFontEncoding() == feUnicode;
}

bool TppPDFCanvas::IsUnicodeFont(const TFont& aFont)
{
    // Only families that passed are remembered, by name, so all styles of a family share the
    // answer; one with 255 glyphs or fewer is counted anew each time.
    if (FUnicodeFontList.count(aFont.GetName()))
        return true;
    if (aFont.Instance()->Face().Metrics().GlyphCount <= ppSingleByteGlyphs)
        return false;
    FUnicodeFontList.insert(aFont.GetName());
    return true;
}

namespace {

// The characters of the text the font has no glyph for; line breaks, tabs
// and the byte order mark need none.
std::vector<char32_t> MissingGlyphs(const TFont& aFont, const QString& aText)
{
    const TFontFace& face = aFont.Instance()->Face();
    std::vector<char32_t> missing;
    // Glyph 0 is the face's .notdef. Working on whole code points counts a surrogate pair once,
    // and a character that occurs twice is listed twice, so that SubstituteFont compares how much
    // text is lost.
    for (const char32_t c : QStringView(aText).toUcs4())
        if (c != u'\n' && c != u'\r' && c != u'\t' && c != 0xFEFF && face.GlyphIndex(c) == 0)
            missing.push_back(c);
    return missing;
}

// The PDF name of a font of the kind. A family that is not installed is
// measured, drawn and embedded in the face fontconfig offers instead, so the
// document names that face: a reader told the family's name would look for a
// face whose widths and glyphs the document does not have. A Windows name
// whose installed twin serves it keeps its own name.
QString ShownFacePDFName(const TFont& aFont, TppPDFFontType aFontType)
{
    const bool trueType = aFontType == pfTrueType || aFontType == pfType0;
    const QString& shownFamily = aFont.Instance()->Face().Metrics().FamilyName;
    if (!trueType || shownFamily.isEmpty() || IsFontInstalled(aFont.GetName()))
        return TppPDFUtils::ProcessFontName(aFont, trueType);
    TFont shown;
    shown.Assign(const_cast<TFont*>(&aFont));
    shown.SetName(shownFamily);
    return TppPDFUtils::ProcessFontName(shown, true);
}

} // namespace

void TppPDFCanvas::SubstituteFont(TFont& aFont, const QString& aText) const
{
    // Works on aFont in place and changes the character set even if no other family is needed, so
    // callers pass a copy.
    if (aFont.GetCharset() != SYMBOL_CHARSET)
        aFont.SetCharset(ANSI_CHARSET);
    auto missingGlyphs = [&aText](const TFont& aCandidate) { return MissingGlyphs(aCandidate, aText); };
    auto hasAllGlyphs = [&](const TFont& aCandidate) { return missingGlyphs(aCandidate).empty(); };
    if (hasAllGlyphs(aFont))
        return;
    static const char* const candidates[] = {"MS UI Gothic", "Batang", "PMingLiU", "SimSun", "Arial Unicode MS",
                                             "Arial"};
    TFont candidate;
    candidate.Assign(&aFont);
    for (const char* name : candidates) {
        // A family that is not installed would be drawn in whatever face
        // fontconfig offers instead, and the document named after a face it
        // does not hold.
        candidate.SetName(QString::fromLatin1(name));
        if (IsFontInstalled(candidate.GetName()) && hasAllGlyphs(candidate)) {
            aFont.SetName(candidate.GetName());
            return;
        }
    }
    // Then the installed family fontconfig finds for the characters the font
    // lacks: when no family has them all (Korean beside an emoji), the one that
    // shows more of the text than the font itself still loses less of it.
    const std::vector<char32_t> missing = missingGlyphs(aFont);
    // The name may come back empty. On a tie the font's own name stays, since a switch must show
    // strictly more of the text.
    candidate.SetName(FamilyCoveringCharacters(aFont.GetName(), missing));
    if (!candidate.GetName().isEmpty() && missingGlyphs(candidate).size() < missing.size())
        aFont.SetName(candidate.GetName());
}

bool TppPDFCanvas::KeepsCffFace(const TFont& aFont) const
{
    // Outside an archive a standard font stays a simple font under its standard name even if its
    // face has CFF outlines; other CFF faces go into a composite font.
    return aFont.Instance()->Face().Metrics().CffOutlines &&
           (FPDFSettings->GetPDFA() || !TppPDFUtils::IsStandardFont(aFont));
}

TppPDFFontType TppPDFCanvas::GetFontType(const TFont& aFont)
{
    // The composite test comes first and covers CFF faces whatever the encoding setting. What
    // remains is Type 1 only if it is a standard font without the TrueType flag, as readers supply
    // just those by name.
    if ((UsesType0() && !IsForcedAscii(aFont) && IsUnicodeFont(aFont)) || KeepsCffFace(aFont))
        return pfType0;
    if ((aFont.Instance()->TextMetric().tmPitchAndFamily & TMPF_TRUETYPE) || !TppPDFUtils::IsStandardFont(aFont))
        return pfTrueType;
    return pfType1;
}

bool TppPDFCanvas::IsEmbeddedFont(const TFont& aFont, TppPDFFontType aFontType) const
{
    // A face of CFF outlines goes only into a composite font (CIDFontType0):
    // a simple font of it is a standard Type 1 name, never embedded.
    const TFontOutlineMetric& outlines = aFont.Instance()->Face().Metrics();
    if (!outlines.TrueTypeOutlines && !(outlines.CffOutlines && aFontType == pfType0))
        return false;
    const TppPDFEmbedFontOptions& options = FPDFSettings->GetEmbedFontOptions();
    // A composite font is embedded whatever the options say, because its codes stand for glyphs of
    // that very program and would mean nothing in another.
    if (options.Contains(efAllFonts) || aFontType == pfType0)
        return true;
    return options.Contains(efFontList) && FPDFSettings->GetEmbedFontList()->IndexOf(aFont.GetName()) >= 0;
}

QString TppPDFCanvas::MakeSubsetTag()
{
    QString tag;
    // A subset's name begins with six capitals and a plus sign. bounded(25) yields 0 to 24, so the
    // letters run from A to Y.
    for (int32_t i = 0; i < 6; ++i)
        tag += QChar(u'A' + QRandomGenerator::global()->bounded(25));
    return tag + u'+';
}

void TppPDFCanvas::SelectFont(const TFont& aFont)
{
    // Nothing reaches the stream here; the font operator is written by WriteFont when text is
    // shown.
    FCurrentFont->Assign(const_cast<TFont*>(&aFont));
}

// Repeats the outcome of an earlier WriteFont for the same font data and cross-reference. On
// success the text object is open just as after a full WriteFont, and the caller goes on with
// TextPos.
bool TppPDFCanvas::ReuseFontChoice(const TFont& aFont)
{
    if (!FFontChoice || FFontChoice->XRef != FPDFXRef || !(FFontChoice->Requested == aFont.GetData()))
        return false;
    // The document still has the PDF font under the same resource name (a
    // new job, or another canvas of it, may have made it anew).
    TppPDFFontManager& fonts = FPDFXRef->GetPDFFontManager();
    // A changed list number means that the fonts may be others, so the name is checked once and
    // the new number noted; later calls then pass on the number alone.
    if (FFontChoice->FontList != fonts.GetListNumber()) {
        if (fonts.GetSubNameForFontName(FFontChoice->Name) != FFontChoice->ResourceName)
            return false;
        FFontChoice->FontList = fonts.GetListNumber();
    }
    // Current font, text height and name must be what WriteFont would have left, since measuring
    // and CurrentPDFFont rely on them.
    SelectFont(FFontChoice->Chosen);
    FTextHeight = FFontChoice->TextHeight;
    FCurrentFontName = FFontChoice->Name;
    WriteCanvasMem(FFontChoice->Operators);
    return true;
}

bool TppPDFCanvas::OutsideCodePage(const TFont& aFont, const QString& aText) const
{
    if (AllUnitsBelow(aText, 0x80) || aFont.GetCharset() == SYMBOL_CHARSET)
        return false;
    // An archive's simple fonts are all Western ones.
    const int32_t codePage = FPDFSettings->GetPDFA() ? 1252 : TppPDFEncoding::CodePageOf(aFont.GetCharset());
    // Encoding and decoding again shows whether something got lost: "é" survives on code page
    // 1252, a Greek omega does not.
    return DecodeSingleByte(EncodeSingleByte(aText, codePage), codePage) != aText;
}

// Selects the PDF font for the text and writes colour, "BT" and the font operator. On both ways
// out a text object is open, which the caller must close with EndText.
void TppPDFCanvas::WriteFont(const TFont& aFont, const QString& aText)
{
    // Only the Unicode substitution and a text its font's code page cannot
    // hold look at the text: any other choice is the same for the same
    // font, and a page asks for few fonts many times.
    const bool byText = UsesType0() && !IsForcedAscii(aFont);
    // Such a text goes in a composite font of the same face, so that it
    // prints as typed.
    const bool composite = !byText && OutsideCodePage(aFont, aText);
    if (!byText && !composite && ReuseFontChoice(aFont))
        return;
    TFont font;
    font.Assign(const_cast<TFont*>(&aFont));
    if (byText)
        SubstituteFont(font, aText);
    SelectFont(font);
    const TppPDFFontType fontType = composite ? pfType0 : GetFontType(font);
    FTextHeight = AscentPoints(font);
    // A simple font's encoding serves one code page: the same face in
    // another one, or in a composite font beside simple ones, is another PDF
    // font, under a resource name of its own.
    const int32_t codePage = fontType == pfType0 || FPDFSettings->GetPDFA() ? 1252
                                                                              : TppPDFEncoding::CodePageOf(font.GetCharset());
    // The composite font for a single text ends in "_Unicode", a simple one on code page 1250 in
    // "_1250", and one on 1252 has no suffix.
    const QString codePageSuffix = fontType == pfType0 && !byText ? ppCompositeSuffix
                                   : codePage == 1252             ? QString()
                                                                  : QStringLiteral("_%1").arg(codePage);
    const TppPDFFont& pdfFont = UsePDFFont(font, fontType, codePageSuffix);
    // CurrentPDFFont finds the font by this raw name, and WriteText records the shown characters
    // in it.
    FCurrentFontName = pdfFont.GetRawFontName();
    const QString& resourceName = pdfFont.GetResourceName();
    QByteArray operators = TppPDFUtils::ConvertRGB(font.GetColor()) + " rg\r\nBT\r\n" + FontLine(resourceName);
    WriteCanvasMem(operators);
    // These choices depend on the text, so keeping them would hand the next text a font that may
    // not suit it.
    if (byText || composite)
        return;
    if (!FFontChoice)
        FFontChoice = std::make_unique<TFontChoice>();
    FFontChoice->Requested = aFont.GetData();
    FFontChoice->XRef = FPDFXRef;
    FFontChoice->FontList = 0;
    FFontChoice->Chosen.Assign(&font);
    FFontChoice->TextHeight = FTextHeight;
    FFontChoice->Name = FCurrentFontName;
    FFontChoice->ResourceName = resourceName;
    FFontChoice->Operators = std::move(operators);
}

// Returns the document's PDF font for the face, type and suffix, creating it on first use. Lookup
// goes by the raw name without the subset tag: the tag is random, so a search by the tagged name
// would miss and add the font again.
TppPDFFont& TppPDFCanvas::UsePDFFont(const TFont& aFont, TppPDFFontType aFontType, const QString& aSuffix)
{
    const bool embedded = IsEmbeddedFont(aFont, aFontType);
    QString pdfName = ShownFacePDFName(aFont, aFontType);
    const QString rawName = pdfName + aSuffix;
    TppPDFFontManager& fonts = FPDFXRef->GetPDFFontManager();
    if (TppPDFFont* known = fonts.GetFontForName(rawName))
        return *known;
    if (embedded && FPDFSettings->GetEmbedFontOptions().Contains(efUseSubset))
        pdfName = MakeSubsetTag() + pdfName;
    TFont pdfFontFace;
    pdfFontFace.Assign(const_cast<TFont*>(&aFont));
    // An archive's simple fonts are on code page 1252, so the face is given the matching character
    // set.
    if (FPDFSettings->GetPDFA())
        pdfFontFace.SetCharset(ANSI_CHARSET);
    auto pdfFont = std::make_unique<TppPDFFont>(pdfFontFace, aFontType, *FPDFXRef);
    pdfFont->SetFontName(pdfName);
    // The suffix goes into the resource name and not into the font name, for it tells apart PDF
    // fonts that share one face.
    pdfFont->SetResourceName(pdfName + aSuffix);
    pdfFont->SetRawFontName(rawName);
    pdfFont->SetIsEmbedded(embedded);
    pdfFont->SetArchive(FPDFSettings->GetPDFA());
    pdfFont->SetUseSubset(FPDFSettings->GetEmbedFontOptions().Contains(efUseSubset));
    pdfFont->SetCompressionLevel(FPDFSettings->GetCompressionLevel());
    // The cross-reference takes ownership; the font manager and the caller work with a plain
    // pointer to the same object.
    TppPDFFont* added = FPDFXRef->AddObject(std::move(pdfFont));
    fonts.AddFont(added);
    return *added;
}

QByteArray TppPDFCanvas::FontOperator(const QString& aResourceName) const
{
    // The size is the current font's even if the resource is another one, so a fallback font shows
    // at the size of the text around it.
    return '/' + TppPDFUtils::AnsiBytes(aResourceName) + ' ' + QByteArray::number(std::abs(FCurrentFont->GetSize())) +
           " Tf";
}

QByteArray TppPDFCanvas::FontLine(const QString& aResourceName) const
{
    return FontOperator(aResourceName) + "\r\n";
}

void TppPDFCanvas::AddType1Font(const QString& aFontName)
{
    TppPDFFontManager& fonts = FPDFXRef->GetPDFFontManager();
    // Makes repeated calls for one name harmless. No operator is written; the font is just
    // registered for the document.
    if (fonts.FontExists(aFontName))
        return;
    auto font = std::make_unique<TppPDFFont>(*FCurrentFont, pfType1, *FPDFXRef);
    font->SetFontName(aFontName);
    font->SetRawFontName(aFontName);
    fonts.AddFont(FPDFXRef->AddObject(std::move(font)));
}

TppPDFFont* TppPDFCanvas::CurrentPDFFont() const
{
    // Null without a cross-reference or before WriteFont has chosen a font, so callers test the
    // result.
    return FPDFXRef ? FPDFXRef->GetPDFFontManager().GetFontForName(FCurrentFontName) : nullptr;
}

// True leaves bold and italic to the PDF font. On false, TextPos shears italic text and WriteText
// thickens bold text.
bool TppPDFCanvas::IsFontStylizable(const TFont& aFont)
{
    const TppPDFEmbedFontOptions& options = FPDFSettings->GetEmbedFontOptions();
    const bool embeddedBySettings =
        UsesType0() || options.Contains(efAllFonts) || KeepsCffFace(aFont) ||
        (options.Contains(efFontList) && FPDFSettings->GetEmbedFontList()->IndexOf(aFont.GetName()) >= 0);
    if (!embeddedBySettings || TppPDFUtils::IsStandardFont(aFont))
        return true;
    // An embedded program shows the face as it is: a style the family has
    // no face for must be made on the page.
    const std::shared_ptr<const TFontInstance> instance = aFont.Instance();
    return !(aFont.GetStyle().Contains(fsBold) && instance->SyntheticBold()) &&
           !(aFont.GetStyle().Contains(fsItalic) && instance->SyntheticItalic());
}

// ---------------------------------------------------------------------------
// Text

void TppPDFCanvas::BeginText()
{
    WriteCanvasLine("BT");
}

void TppPDFCanvas::EndText()
{
    WriteCanvasLine("ET");
}

void TppPDFCanvas::TextPos(double aLeft, double aBottom)
{
    const bool shear = FCurrentFont->GetStyle().Contains(fsItalic) && !IsFontStylizable(*FCurrentFont);
    TppPDFUtils::AppendBytes(NewLine(), "1 0 ", 4);
    AppendValue(shear ? ppItalicShear : 0);
    TppPDFUtils::AppendBytes(*FLine, " 1 ", 3);
    AppendValue(aLeft);
    *FLine += ' ';
    AppendValue(aBottom);
    EndLine(" Tm");
    // Remembered for WriteText, which draws bold around this point.
    FCurrentPosX = aLeft;
    FCurrentPosY = aBottom;
}

// Splits the text into pieces that each go to one font; joined, they give the text again. A font
// on the simple path, and a text one font can show, come back as a single piece, even when empty.
std::vector<QString> TppPDFCanvas::FontRuns(const TFont& aFont, const QString& aText) const
{
    if (!UsesType0() || IsForcedAscii(aFont))
        return {aText};
    TFont font;
    font.Assign(const_cast<TFont*>(&aFont));
    SubstituteFont(font, aText);
    if (MissingGlyphs(font, aText).empty())
        return {aText};
    // No family shows it all (Korean beside an emoji): each character goes
    // to the family that shows it, so none is lost.
    std::vector<QString> runs;
    QString family;
    for (const char32_t c : QStringView(aText).toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        // Reset for each character, since SubstituteFont may have renamed the font for the one
        // before.
        font.Assign(const_cast<TFont*>(&aFont));
        SubstituteFont(font, character);
        // Neighbours that end up in the same family share a piece, so two Korean letters and an
        // emoji can give two pieces rather than three.
        if (runs.empty() || font.GetName() != family)
            runs.push_back(QString());
        runs.back() += character;
        family = font.GetName();
    }
    return runs;
}

double TppPDFCanvas::CurrentFontWidthPoints(const QString& aText) const
{
    // The glyphs the screen measures, a character the face lacks with the
    // glyph standing in for it, each at its face's own em.
    const TGlyphRun run = FCurrentFont->Instance()->GlyphRun(aText);
    double ems = 0;
    for (size_t i = 0; i < run.Glyphs.size(); ++i) {
        const TFontFace& face = run.GlyphFont(i).Face();
        // Advance over em, so 1024 units of 2048 at 12 points add 6 points. The lower bound of 1
        // avoids a division by zero.
        ems += double(face.GlyphAdvanceUnits(run.Glyphs[i])) / std::max(face.Metrics().UnitsPerEm, 1);
    }
    return ems * std::abs(FCurrentFont->GetSize());
}

void TppPDFCanvas::DrawText(double aLeft, double aBottom, const QString& aText)
{
    TFont font;
    // WriteFont makes its substitute the current font, so each run must start from a copy of the
    // font asked for.
    font.Assign(FCurrentFont.get());
    const std::vector<QString> runs = FontRuns(font, aText);
    double x = aLeft;
    for (size_t i = 0; i < runs.size(); ++i) {
        // Selects this run's font, which also has to be current when the run's width is measured
        // at the end of the pass.
        WriteFont(font, runs[i]);
        TextPos(x, aBottom);
        WriteText(runs[i]);
        EndText();
        // The next run starts where this one ends.
        if (i + 1 < runs.size())
            x += CurrentFontWidthPoints(runs[i]);
    }
    if (runs.size() > 1)
        SelectFont(font);
}

void TppPDFCanvas::TextOut(double aX, double aY, const QString& aText, int32_t aAlignFlag)
{
    const double ascent = aAlignFlag == ppTextAlignBaseline ? 0 : AscentPoints(*FCurrentFont);
    // aY is the top of the text unless the flag asks for the baseline: page height 842, y 100 and
    // ascent 9 put the baseline at 733.
    DrawText(aX, GetPageHeight() - aY - ascent, aText);
}

void TppPDFCanvas::TextOutRotated(double aX, double aY, const QString& aText, int32_t aAngle)
{
    // After the turn the point is the origin, hence the (0, 0) below.
    SelectRotation(aAngle, aX, aY);
    DrawText(0, 0, aText);
}

void TppPDFCanvas::TextOutTurnedAtBaseline(double aX, double aY, const QString& aText, int32_t aAngle)
{
    // Unlike TextOutRotated, no ascent is taken off: the point given lies on the baseline.
    TurnAbout(aAngle, aX, aY);
    DrawText(0, 0, aText);
}

// Places each character by itself, moving on by the caller's advances in screen pixels. These are
// indexed by UTF-16 unit over the whole text, which is why start carries the offset of the run.
void TppPDFCanvas::TextOut(double aX, double aY, const QString& aText, const std::vector<int32_t>& aAdvances,
                           int32_t aAlignFlag)
{
    TFont font;
    font.Assign(FCurrentFont.get());
    const std::vector<QString> runs = FontRuns(font, aText);
    double baseline = 0;
    double x = aX;
    qsizetype start = 0;
    for (const QString& run : runs) {
        WriteFont(font, run);
        // Every piece stands on the line of the first.
        if (start == 0)
            baseline = GetPageHeight() - aY - (aAlignFlag == ppTextAlignBaseline ? 0 : FTextHeight);
        // WriteFont opened a text object, but every character gets one of its own below. The font
        // stays selected, as it belongs to the graphics state and outlives "ET".
        EndText();
        for (qsizetype i = 0; i < run.size(); ++i) {
            // A surrogate pair is one character.
            const qsizetype length = run[i].isHighSurrogate() && i + 1 < run.size() ? 2 : 1;
            BeginText();
            TextPos(x, baseline);
            WriteText(run.mid(i, length));
            EndText();
            // Both halves of a surrogate pair contribute their advance. Where the list is shorter
            // than the text, nothing is added.
            for (qsizetype k = start + i; k < start + i + length && k < static_cast<qsizetype>(aAdvances.size()); ++k)
                x += TppPDFUtils::ScreenPixelsToPoints(aAdvances[k]);
            i += length - 1;
        }
        start += run.size();
    }
    if (runs.size() > 1)
        SelectFont(font);
}

void TppPDFCanvas::WriteText(const QString& aText, bool aIsMemo)
{
    QString text = aText;
    // Composite fonts are left out because they record glyphs while the show operator is built; a
    // simple font records its characters here.
    if (TppPDFFont* font = CurrentPDFFont(); font && font->GetFontType() != pfType0) {
        // A single-byte font shows characters: glyph ids go back to the
        // characters that reach them.
        if (FGlyphInput) {
            // With glyph input each unit of the string is a glyph id rather than a character.
            std::vector<uint32_t> glyphs;
            for (const QChar c : aText)
                glyphs.push_back(c.unicode());
            const std::u32string characters = font->Face().CharactersOfGlyphs(glyphs);
            text = QString::fromUcs4(characters.data(), static_cast<qsizetype>(characters.size()));
        }
        font->RecordCharacters(text);
    }
    if (FCurrentFont->GetStyle().Contains(fsBold) && !IsFontStylizable(*FCurrentFont) && !aIsMemo) {
        // Bold drawn by showing the text four times, slightly apart.
        const double c = FCurrentFont->GetSize() / 100.0;
        // Read before the loop, because TextPos overwrites the stored position with each shifted
        // one.
        const double x = FCurrentPosX;
        const double y = FCurrentPosY;
        const double offsets[4][2] = {{-c, -c}, {0, -c}, {-c, c}, {0, c}};
        for (const auto& offset : offsets) {
            TextPos(x + offset[0], y + offset[1]);
            WriteShowText(text, false);
        }
        return;
    }
    WriteShowText(text, aIsMemo);
}

// Finds a font and glyph for each character: the font's own glyph, then the fallback the screen
// would use, and at last an invisible .notdef. Meant carries the real character along, and Marked
// asks CompositeShow to write it as replacement text.
std::vector<TppPDFCanvas::TCompositeGlyph> TppPDFCanvas::CompositeGlyphs(TppPDFFont& aFont, const QString& aText)
{
    std::vector<TCompositeGlyph> glyphs;
    const std::shared_ptr<const TFontInstance> instance = FCurrentFont->Instance();
    for (const TppPDFFont::TShownCharacter& c : aFont.ShowGlyphs(aText)) {
        const QString meant = QString::fromUcs4(&c.Meant, 1);
        if (c.Glyph != 0) {
            glyphs.push_back({&aFont, c.Glyph, meant});
            continue;
        }
        if (IsVariationSelector(c.Meant)) {
            // It chose the form of the glyph before it, and copies with it.
            if (!glyphs.empty()) {
                glyphs.back().Meant += meant;
                glyphs.back().Marked = true;
            }
            continue;
        }
        const TFallbackGlyph fallback = instance->FallbackGlyph(c.Shown);
        if (!fallback.Font) {
            // Not even a replacement character: the face's .notdef keeps the
            // width the screen gave the character, drawn invisibly so that
            // no box shows and the text layer still holds the character.
            aFont.RecordGlyph(0, meant);
            glyphs.push_back({&aFont, 0, meant, true, true});
            continue;
        }
        TFont face;
        face.Assign(FCurrentFont.get());
        face.SetName(fallback.Font->LogFont().FaceName);
        TppPDFFont& shownIn = UsePDFFont(face, pfType0, ppCompositeSuffix);
        // A replacement glyph may stand for many characters, so the font records it as U+FFFD; the
        // real character travels in Meant instead.
        shownIn.RecordGlyph(fallback.Glyph, fallback.Replacement ? QString(QChar(0xFFFD)) : meant);
        glyphs.push_back({&shownIn, fallback.Glyph, meant, fallback.Replacement});
    }
    return glyphs;
}

QByteArray TppPDFCanvas::CompositeShow(TppPDFFont& aFont, const QString& aText)
{
    const std::vector<TCompositeGlyph> glyphs = CompositeGlyphs(aFont, aText);
    // An empty show string keeps the line valid, also when WriteShowText appends " T*" to it.
    if (glyphs.empty())
        return "<> Tj";
    QByteArrayList lines;
    TppPDFFont* selected = &aFont;
    for (auto first = glyphs.begin(); first != glyphs.end();) {
        // Groups neighbours that agree in font, marking and visibility, so that each group needs
        // one string and at most one pair of brackets around it.
        const auto last = std::find_if(first, glyphs.end(), [&first](const TCompositeGlyph& aGlyph) {
            return aGlyph.Font != first->Font || aGlyph.Marked != first->Marked || aGlyph.Invisible != first->Invisible;
        });
        if (first->Font != selected) {
            selected = first->Font;
            lines.push_back(FontOperator(selected->GetResourceName()));
        }
        QString meant;
        QByteArray codes;
        for (auto glyph = first; glyph != last; ++glyph) {
            meant += glyph->Meant;
            // Four hex digits make a two-byte code: 0x24 is written as 0024.
            codes += TppPDFUtils::Hex4(glyph->Font->GlyphCode(glyph->Glyph));
        }
        // The text a reader copies in place of the glyphs, as UTF-16 with its byte order mark
        // FEFF.
        if (first->Marked)
            lines.push_back("/Span << /ActualText <FEFF" + TppPDFUtils::Utf16Hex(meant) + "> >> BDC");
        // Rendering mode 3 paints nothing but still advances; mode 0 must follow, or later text
        // would vanish too.
        if (first->Invisible)
            lines.push_back("3 Tr");
        lines.push_back('<' + codes + "> Tj");
        if (first->Invisible)
            lines.push_back("0 Tr");
        if (first->Marked)
            lines.push_back("EMC");
        first = last;
    }
    // Bold text is shown four times in one text object with a single font selection, so each pass
    // has to leave the font it started with.
    if (selected != &aFont)
        lines.push_back(FontOperator(aFont.GetResourceName()));
    return lines.join("\r\n");
}

void TppPDFCanvas::WriteShowText(const QString& aText, bool aIsMemo)
{
    QString text = aText;
    // A line break has no glyph to show; moving to the next line is done by "T*" for memo text.
    text.remove(u'\n').remove(u'\r');
    TppPDFFont* font = CurrentPDFFont();
    if (font && font->GetFontType() == pfType0) {
        QByteArray show;
        if (FGlyphInput) {
            // Glyph ids from a metafile: the program must hold each.
            show = "<";
            for (const QChar c : text) {
                const uint32_t glyph = c.unicode();
                const std::u32string meant = font->Face().CharactersOfGlyphs({glyph});
                // A glyph no character leads to yields 0 here and is recorded with an empty text,
                // so it is kept without a meaning.
                font->RecordGlyph(glyph, meant[0] ? QString::fromUcs4(meant.data(), 1) : QString());
                show += TppPDFUtils::Hex4(font->GlyphCode(glyph));
            }
            show += "> Tj";
        } else {
            show = CompositeShow(*font, text);
        }
        WriteCanvasLine(aIsMemo ? show + " T*" : show);
        return;
    }
    // The bytes are escaped as bytes: a symbol font's low byte may be a
    // parenthesis or a backslash.
    NewLine() += '(';
    // Parentheses and the backslash delimit or escape PDF strings, so "a(b" is written as "a\(b".
    auto append = [this](char aByte) {
        if (aByte == '(' || aByte == ')' || aByte == '\\')
            *FLine += '\\';
        *FLine += aByte;
    };
    // Codes are characters of the code page the font's encoding names
    // glyphs for, so a reader shows the characters meant.
    const bool symbol = FCurrentFont->GetCharset() == SYMBOL_CHARSET;
    // Without a registered font the text is encoded for code page 1252.
    const int32_t codePage = font ? font->CodePage() : 1252;
    // The quick path for characters whose code is also their byte. The euro sign, U+20AC, does not
    // fit one byte and is encoded, to 0x80 on code page 1252.
    if (!symbol && std::all_of(text.begin(), text.end(), [codePage](QChar aChar) {
            return aChar.unicode() < 0x80 || (codePage == 1252 && TppPDFUtils::IsOwnAnsiCode(aChar.unicode()));
        })) {
        for (const QChar c : text)
            append(static_cast<char>(c.unicode()));
    } else {
        for (const char byte : symbol ? SymbolTextToBytes(text) : EncodeSingleByte(text, codePage))
            append(byte);
    }
    EndLine(aIsMemo ? ") Tj T*" : ") Tj");
}

// ---------------------------------------------------------------------------
// Images

void TppPDFCanvas::Draw(double aX, double aY, TBitmap* aBitmap)
{
    const double width = TppPDFUtils::ScreenPixelsToPoints(aBitmap->GetWidth());
    const double height = TppPDFUtils::ScreenPixelsToPoints(aBitmap->GetHeight());
    StretchDraw(aX, aY, aX + width, aY + height, aBitmap);
}

void TppPDFCanvas::StretchDraw(double aLeft, double aTop, double aRight, double aBottom, TBitmap* aBitmap)
{
    TppPDFImage image;
    image.ImagePage = FPDFXRef->GetPageCount();
    image.FirstImage = true;
    // The number the image object will get: DrawImage adds it as the next object, so nothing else
    // may be added in between.
    image.ReferenceNumber = FPDFXRef->GetPDFObjectCount() + 1;
    image.ImageName = QStringLiteral("MetaImage%1").arg(image.ReferenceNumber);
    // The "cm" in DrawImage would otherwise scale everything drawn after the image.
    SaveGraphicsState();
    // min, max and abs accept corners given in either order, so a mirrored rectangle still gets a
    // positive size.
    DrawImage(std::min(aLeft, aRight), GetPageHeight() - std::max(aTop, aBottom), std::abs(aRight - aLeft),
              std::abs(aBottom - aTop), image.ImageName, true, true, false, aBitmap);
    RestoreGraphicsState();
    FPDFXRef->GetPDFImageManager().AddImage(image);
}

void TppPDFCanvas::DrawImage(double aX, double aBottom, double aWidth, double aHeight, const QString& aName,
                             bool aStretch, bool aFirst, bool aTransparent, TBitmap* aBitmap)
{
    // An image fills the unit square, so the matrix stretches it to its size and moves it to its
    // lower left corner. aBottom already counts from the foot of the page and is not flipped.
    WriteCanvasLine(FormatValue(aWidth) + " 0 0 " + FormatValue(aHeight) + ' ' + FormatValue(aX) + ' ' +
                    FormatValue(aBottom) + " cm");
    WriteCanvasLine('/' + TppPDFUtils::AnsiBytes(aName) + " Do");
    // A repeated image refers to the object already in the document by name; just the first use
    // adds it.
    if (!aFirst)
        return;
    auto image = std::make_unique<TppPDFXObjectImage>(FPDFXRef->GetCompressor());
    image->SetPDFSettings(FPDFSettings);
    image->Bitmap = aBitmap;
    image->Name = aName;
    image->Width = aWidth;
    image->Height = aHeight;
    image->Stretch = aStretch;
    image->Transparent = aTransparent;
    FPDFXRef->AddObject(std::move(image));
}

// Adds the mask as an image object and writes nothing to the page. Its name derives from the
// image's, so "Logo" gets "Logo_Mask".
void TppPDFCanvas::DrawMask(double aWidth, double aHeight, const QString& aName, bool aStretch, TBitmap* aBitmap)
{
    auto mask = std::make_unique<TppPDFXObjectImage>(FPDFXRef->GetCompressor());
    mask->SetPDFSettings(FPDFSettings);
    mask->Bitmap = aBitmap;
    mask->Name = aName + QStringLiteral("_Mask");
    mask->Width = aWidth;
    mask->Height = aHeight;
    mask->Stretch = aStretch;
    mask->Mask = true;
    FPDFXRef->AddObject(std::move(mask));
}
