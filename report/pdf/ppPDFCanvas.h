#pragma once
// Drawing calls become the operators of one page's content stream. Callers
// pass points (1/72 inch) in a top-left, y-down page space; the canvas flips
// y against the page height on top of its stack, which moves with the saved
// graphics states. It also picks the PDF font a text needs (making it on
// first use), records what each font shows, and adds the image objects of
// the bitmaps it places.

#include "platform/graphics/Canvas.h"
#include "report/foundation/ppPDFSettings.h"
#include "report/pdf/ppPDFFont.h"

#include <QString>

#include <memory>
#include <set>
#include <vector>

class TBitmap;
class TStream;
class TppPDFContentBuffer;
class TppPDFXref;

// Where a metafile replay put the page space: scales, origin and the state
// depth and page height at that moment.
struct TppTransformInfo {
    double ScaleX = 1, ScaleY = 1, OrgX = 0, OrgY = 0;
    int32_t GraphicsStateIndex = 0;
    int32_t PageHeightPos = 0;
    double PageHeight = 0;
};

class TppPDFCanvas {
public:
    TppPDFCanvas();
    ~TppPDFCanvas();
    TppPDFCanvas(const TppPDFCanvas&) = delete;
    TppPDFCanvas& operator=(const TppPDFCanvas&) = delete;

    // Paths.
    void MoveTo(double aX, double aY);
    void LineTo(double aX, double aY);
    void BezierCurve(double aX1, double aY1, double aX2, double aY2, double aX3, double aY3);
    // The current point is the first control point.
    void BezierCurve(double aX2, double aY2, double aX3, double aY3);
    void Rectangle(double aX, double aY, double aWidth, double aHeight);
    void ClipRegion(double aLeft, double aTop, double aWidth, double aHeight) { Rectangle(aLeft, aTop, aWidth, aHeight); }
    void RoundRectangle(double aX, double aY, double aWidth, double aHeight);
    void Ellipse(double aX, double aY, double aWidth, double aHeight);
    // The arcs answer their start (Left, Top) and end (Right, Bottom) point.
    // The elliptic arc in the box counter-clockwise from the ray through the
    // third point to the ray through the fourth.
    TppDoubleRect Arc(double aX1, double aY1, double aX2, double aY2, double aX3, double aY3, double aX4, double aY4);
    TppDoubleRect AngleArc(double aX, double aY, double aRadius, double aStartAngle, double aSweepAngle);
    void Pie(double aX1, double aY1, double aX2, double aY2, double aX3, double aY3, double aX4, double aY4);
    // A line through the two points that misses the ellipse draws the line
    // and the arc between the points' angles; no value is ever NaN.
    void Chord(double aLeft, double aTop, double aRight, double aBottom, double aX1, double aY1, double aX2,
               double aY2);
    void CloseShape();

    // Painting; nothing while a path bracket is open.
    void ExecuteClip(bool aWinding = true);
    void ExecuteFill(bool aWinding = true);
    void ExecuteStroke();
    void ExecuteStrokeAndFill(bool aWinding = true);

    void SelectBrush(const TBrush& aBrush);
    // The pen's width in screen pixels as points.
    void SelectPen(const TPen& aPen);
    void SelectPen(const TPen& aPen, double aWeight);

    // "q" / "Q" with the page height; a restore without a saved state writes
    // nothing.
    void SaveGraphicsState();
    void RestoreGraphicsState();
    // Closes every open state and cuts the height stack to its first entry.
    void InitialGraphicsState();
    void Clear();
    void SavePageHeight(double aHeight) { FPageHeights.push_back(aHeight); }
    // EFolioforgeError "Stack Fault: ..." on an empty stack.
    void RestorePageHeight();

    // A translation to (aX, aY + aHeight) of the page space.
    void SelectCoordintateSpace(double aX, double aY, double aHeight);
    // Nothing for a zero vertical scale.
    void SelectScaling(double aScaleX, double aScaleY);
    // A metafile's world transform (scales and translation in points),
    // undoing the one in effect first.
    void SelectWorldTransform(double aScaleX, double aScaleY, double aOrgX, double aOrgY);
    // The transform a metafile replay starts from, noted in the content.
    void UpdateInitialTransform(double aScaleX, double aScaleY, double aOrgX, double aOrgY);
    const TppTransformInfo& GetInitialTransform() const { return FInitialTransform; }
    void Comment(const QByteArray& aComment);
    // Moves the origin to (aX, aY), raised by the font's ascent along the
    // turned baseline, and turns the space by aAngle degrees.
    void SelectRotation(int32_t aAngle, double aX, double aY);
    // Moves the origin to (aX, aY) of the page and turns the axes by aAngle.
    void TurnAbout(int32_t aAngle, double aX, double aY);

    // Text.
    void BeginText();
    void EndText();
    // PDF space; an italic font the PDF font cannot slant is sheared.
    void TextPos(double aLeft, double aBottom);
    void SelectFont(const TFont& aFont);
    // A standard Type 1 font of the name, made unless the document has it.
    void AddType1Font(const QString& aFontName);
    // Picks the PDF font for the text and writes colour, "BT" and "Tf".
    void WriteFont(const TFont& aFont, const QString& aText);
    void DrawText(double aLeft, double aBottom, const QString& aText);
    // At the baseline (aAlignFlag 24) or the top.
    void TextOut(double aX, double aY, const QString& aText, int32_t aAlignFlag);
    // Turned by aAngle degrees about (aX, aY).
    void TextOutRotated(double aX, double aY, const QString& aText, int32_t aAngle);
    // Turned by aAngle degrees about its baseline's start at (aX, aY), as a
    // metafile's text is placed once its cell's corner is made its baseline.
    void TextOutTurnedAtBaseline(double aX, double aY, const QString& aText, int32_t aAngle);
    // One position per character, from advances in screen pixels.
    void TextOut(double aX, double aY, const QString& aText, const std::vector<int32_t>& aAdvances,
                 int32_t aAlignFlag);
    // Shows the text in the current PDF font; a memo line ends with " T*".
    void WriteText(const QString& aText, bool aIsMemo = false);
    // Whether the PDF font can take the font's bold and italic by itself.
    bool IsFontStylizable(const TFont& aFont);

    // Images.
    void Draw(double aX, double aY, TBitmap* aBitmap);
    void StretchDraw(double aLeft, double aTop, double aRight, double aBottom, TBitmap* aBitmap);
    // "w 0 0 h x y cm" and "/name Do"; the first use adds the image object.
    void DrawImage(double aX, double aBottom, double aWidth, double aHeight, const QString& aName, bool aStretch,
                   bool aFirst, bool aTransparent, TBitmap* aBitmap);
    // The 1-bit mask of a transparent image, named after it.
    void DrawMask(double aWidth, double aHeight, const QString& aName, bool aStretch, TBitmap* aBitmap);

    TStream* GetContentStream() const { return FContentStream; }
    void SetContentStream(TStream* aValue);
    bool GetGlyphInput() const { return FGlyphInput; }
    void SetGlyphInput(bool aValue) { FGlyphInput = aValue; }
    int32_t GetGraphicsStateIndex() const { return FGraphicsStateIndex; }
    TppPDFSettings* GetPDFSettings() const { return FPDFSettings; }
    void SetPDFSettings(TppPDFSettings* aValue) { FPDFSettings = aValue; }
    TppPDFXref* GetPDFXRef() const { return FPDFXRef; }
    void SetPDFXRef(TppPDFXref* aValue) { FPDFXRef = aValue; }
    // The top of the stack; setting pushes.
    double GetPageHeight() const;
    void SetPageHeight(double aValue) { SavePageHeight(aValue); }
    bool GetPathOpen() const { return FPathOpen; }
    void SetPathOpen(bool aValue) { FPathOpen = aValue; }
    bool GetSubPathOpen() const { return FSubPathOpen; }
    void SetSubPathOpen(bool aValue) { FSubPathOpen = aValue; }
    const TFont& GetCurrentFont() const { return *FCurrentFont; }
    // The ascent of the last font picked, in points.
    double GetTextHeight() const { return FTextHeight; }

    // Numbers with up to six decimals.
    static QByteArray FormatValue(double aValue);
    // Six letters A..Y and "+".
    static QString MakeSubsetTag();
    // Text of a symbol-charset font as its bytes: each code unit's low byte.
    static QByteArray SymbolTextToBytes(const QString& aText);

private:
    void WriteCanvasLine(const QByteArray& aLine);
    void WriteCanvasLine(const char* aLine);
    void WriteCanvasMem(const QByteArray& aText);
    // The line being built: in place at the end of a page's content, else in
    // the canvas's own line, whose memory serves every line of the file.
    QByteArray& NewLine();
    void AppendValue(double aValue);
    // "x y" with y flipped against the page height.
    void AppendPoint(double aX, double aY);
    // Writes the line with its operator and CR LF.
    void EndLine(const char* aOperator);
    TppDoubleRect DrawArc(double aXC, double aYC, double aRX, double aRY, double aStart, double aEnd);
    void WriteShowText(const QString& aText, bool aIsMemo);
    bool IsUnicodeFont(const TFont& aFont);
    bool IsEmbeddedFont(const TFont& aFont, TppPDFFontType aFontType) const;
    // The document's PDF font of the font's face and style of the kind, its
    // raw name the face's PDF name and the suffix; made on first use.
    TppPDFFont& UsePDFFont(const TFont& aFont, TppPDFFontType aFontType, const QString& aSuffix);
    // The operator selecting a font at the current font's size, and that
    // operator as a line of its own.
    QByteArray FontOperator(const QString& aResourceName) const;
    QByteArray FontLine(const QString& aResourceName) const;
    // A glyph of a composite text, in the font that shows it. Marked is set
    // where the font's map cannot tell the text (a replacement glyph, a
    // variation selector joined to its glyph, an invisible glyph): it is
    // marked with the text it stands for. An invisible glyph only keeps its
    // place.
    struct TCompositeGlyph {
        TppPDFFont* Font;
        uint32_t Glyph;
        QString Meant;
        bool Marked = false;
        bool Invisible = false;
    };
    // The glyphs of a text in a composite font, in the order shown. A
    // character the face lacks is shown in the composite font of the face
    // the screen measured it with; one no face shows leaves its gap.
    std::vector<TCompositeGlyph> CompositeGlyphs(TppPDFFont& aFont, const QString& aText);
    // The show operators of a text in a composite font, one a line: each run
    // of glyphs of one font and marking shown together, the font selected
    // where it changes and selected back at the end.
    QByteArray CompositeShow(TppPDFFont& aFont, const QString& aText);
    bool IsForcedAscii(const TFont& aFont) const;
    bool UsesType0() const;
    void SubstituteFont(TFont& aFont, const QString& aText) const;
    // The text in pieces each shown by one font: the whole text unless no
    // single font shows every character of it.
    std::vector<QString> FontRuns(const TFont& aFont, const QString& aText) const;
    // The text's advance in the current font, in points.
    double CurrentFontWidthPoints(const QString& aText) const;
    // A face of CFF outlines can be embedded only in a composite font
    // (CIDFontType0): the report's own such face goes there, embedded
    // whatever the settings, so that the page prints in the face and at the
    // widths the screen measured, not in whatever face a reader puts in
    // place of a named one. A standard Type 1 name stays a named font, which
    // every reader has, except in an archive, which embeds every font.
    bool KeepsCffFace(const TFont& aFont) const;
    TppPDFFontType GetFontType(const TFont& aFont);
    // Whether the text has a character the code page of its font's character
    // set lacks (which a simple font could only show as "?").
    bool OutsideCodePage(const TFont& aFont, const QString& aText) const;
    TppPDFFont* CurrentPDFFont() const;
    // The font's ascent in points, measured at 600 pixels per inch.
    static double AscentPoints(const TFont& aFont);

    // The last font WriteFont picked without looking at the text, and what
    // it wrote for it.
    struct TFontChoice {
        TFontData Requested;
        TppPDFXref* XRef = nullptr;
        // The font list the resource name was last found in, 0 for none.
        uint64_t FontList = 0;
        TFont Chosen;
        double TextHeight = 0;
        QString Name;
        QString ResourceName;
        QByteArray Operators;
    };
    // Picks the last font again when the same font is asked for: false when
    // it must be picked anew.
    bool ReuseFontChoice(const TFont& aFont);

    TStream* FContentStream = nullptr;
    // The content stream when it is a page's content buffer.
    TppPDFContentBuffer* FContentBuffer = nullptr;
    std::unique_ptr<TFontChoice> FFontChoice;
    QByteArray FOwnLine;
    QByteArray* FLine = &FOwnLine;
    std::unique_ptr<TFont> FCurrentFont;
    QString FCurrentFontName;
    double FCurrentPosX = 0;
    double FCurrentPosY = 0;
    bool FGlyphInput = false;
    std::vector<double> FPageHeights;
    bool FPathOpen = false;
    bool FSubPathOpen = false;
    int32_t FGraphicsStateIndex = 0;
    TppPDFXref* FPDFXRef = nullptr;
    TppPDFSettings* FPDFSettings = nullptr;
    double FTextHeight = 0;
    std::set<QString> FUnicodeFontList;
    TppTransformInfo FInitialTransform;
    TppTransformInfo FModifiedTransform;
    bool FTransformModified = false;
};
