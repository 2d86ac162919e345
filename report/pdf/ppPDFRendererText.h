#pragma once
// Text commands: a single line (turned or not) or the engine's wrapped lines,
// each in a saved graphics state with background and clip, then border,
// underline and strike-out. Everything is measured at 600 pixels per inch.

#include "report/pdf/ppPDFRenderer.h"

#include <QStringList>

#include <memory>
#include <optional>

class TppDrawText;

// What both kinds of text share: the box, background, clip, decorations.
class TppPDFRendererCustomText : public TppPDFRenderer {
public:
    static TClass DrawCommandClass();
    void RenderToPDF() override;

protected:
    const TppDrawText& Text() const;
    // The command's font at 600 pixels per inch.
    const TFont& MeasureFont() const { return *FFont; }
    double TextWidthPoints(const QString& aText) const;
    // The command's whole text, measured once a draw: an aligned text is
    // placed by it and its box sized by it.
    double TextWidthPoints() const;
    double Points(double aPixels) const;
    const TTextMetric& Metric() const;
    // The box of background and border, thousandths of a millimetre.
    TppPDFBox Box() const;
    // The box of an auto-sized rotated text: its rotated bounds placed by
    // alignment and angle, or the command's own box when they are its size.
    TRect RotatedAutoSizeRect() const;
    // Underlined or struck out.
    bool IsDecorated() const;
    void DrawTextDecorations(double aX, double aBaseline, double aHeight, double aWidth);
    void FinishText();
    // Whether BeginTextBox stopped at an empty text.
    bool FEmpty = false;

private:
    void FillBackground();

    std::unique_ptr<TFont> FFont;
    // The command font FFont measures.
    TFontData FFontSource;
    mutable std::optional<double> FTextWidth;
};

class TppPDFRendererStandardText : public TppPDFRendererCustomText {
public:
    void RenderToPDF() override;

private:
    void CalcTextPosition();
    void SelectTextRotation(double aX, double aY);
    void AdjustRotatedBorder();

    double FLeftOffset = 0, FBottomOffset = 0, FTextWidthPoints = 0, FTextHeightPoints = 0;
};

class TppPDFRendererWrappedText : public TppPDFRendererCustomText {
public:
    void RenderToPDF() override;

    // The next tab stop beyond x: a listed stop, else the next multiple of
    // the interval (the first stop, or 8 average characters when there is
    // none or it is not positive).
    static double NextTabStop(double aX, double aLeft, const std::vector<double>& aStops, double aAverageWidth);

private:
    double LineHeight() const;
    double FirstBaseline() const;
    void WriteLines();
    void WriteLeftLines();
    void WriteTabbedLine(const QString& aLine, int32_t aIndex);
    void WriteAlignedLines();
    void WriteJustifiedLines();
    void WriteJustifiedLine(const QString& aLine);
    void WriteStrippedLine(const QString& aLine);
    double AlignedLeft(const QString& aLine) const;
    void DrawLineDecorations();

    QStringList FLines;
    std::vector<double> FTabStops;
    double FBottomOffset = 0, FLeftOffset = 0, FDescent = 0, FLineHeight = 0;
};

class TppPDFRendererText : public TppPDFRenderer {
public:
    TppPDFRendererText();
    ~TppPDFRendererText() override;

    static TClass DrawCommandClass();
    void RenderToPDF() override;

private:
    std::unique_ptr<TppPDFRendererStandardText> FStandard;
    std::unique_ptr<TppPDFRendererWrappedText> FWrapped;
};
