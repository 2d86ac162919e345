#pragma once
// The web export's picture renderers: lines, shapes, pictures, borders,
// table grid cells and, for every other command, the command drawn by the
// graphics device. Lines, shapes and borders are drawn on a key colour that
// becomes transparent, so what lies below shows through.

#include "report/export/ppXHTMLRenderer.h"

class TppDrawImage;
class TppDrawLine;
class TppDrawShape;

// Every command without a renderer of its own: never equal to another, so
// each gets its own picture.
class TppXHTMLRendererGeneric : public TppXHTMLRenderer {
public:
    static TClass DrawCommandClass() { return TppDrawCommand::ClassInfo(); }
    bool DrawCommandsEqual(TppDrawCommand* aStored, TppDrawCommand* aCommand) override;
    QString CreateImageFile(TppDrawCommand* aCommand, const TRect& aRect) override;
    std::unique_ptr<TppDrawCommand> CloneDrawCommand(TppDrawCommand* aCommand) override;
    void GetInstructionsForDrawCommand(TppDrawCommand* aCommand, TppXHTMLInstructionList& aInstructions) override;
    // The command drawn as one picture, with its expansion key.
    std::unique_ptr<TppXHTMLInstructionImage> CreateCommandImage(TppDrawCommand* aCommand);

protected:
    virtual bool HasBorderInstruction() const { return true; }
};

// The table component's cells, found by class name as the table lives in a
// library above this one; cells of equal fill, pen, border and gradient
// share a picture whatever their size.
class TppXHTMLRendererGridCell : public TppXHTMLRendererGeneric {
public:
    static QString DrawCommandClassName() { return QStringLiteral("TppDrawTableGridCell"); }
    bool DrawCommandsEqual(TppDrawCommand* aStored, TppDrawCommand* aCommand) override;
    std::unique_ptr<TppDrawCommand> CloneDrawCommand(TppDrawCommand* aCommand) override;

protected:
    bool HasBorderInstruction() const override { return false; }
};

class TppXHTMLRendererLine : public TppXHTMLRenderer {
public:
    static TClass DrawCommandClass();
    bool DrawCommandsEqual(TppDrawCommand* aStored, TppDrawCommand* aCommand) override;
    QString CreateImageFile(TppDrawCommand* aCommand, const TRect& aRect) override;
    // Only as thick as the line, along the side it lies on.
    TRect CalcDrawRect(TppDrawCommand* aCommand) override;
    void GetInstructionsForDrawCommand(TppDrawCommand* aCommand, TppXHTMLInstructionList& aInstructions) override;

private:
    int32_t BandWidth(const TppDrawLine& aLine) const;
};

class TppXHTMLRendererShape : public TppXHTMLRenderer {
public:
    static TClass DrawCommandClass();
    bool DrawCommandsEqual(TppDrawCommand* aStored, TppDrawCommand* aCommand) override;
    QString CreateImageFile(TppDrawCommand* aCommand, const TRect& aRect) override;
    // Grown by half the pen on every side.
    TRect CalcDrawRect(TppDrawCommand* aCommand) override;
    void GetInstructionsForDrawCommand(TppDrawCommand* aCommand, TppXHTMLInstructionList& aInstructions) override;
};

class TppXHTMLRendererImage : public TppXHTMLRenderer {
public:
    TppXHTMLRendererImage();
    ~TppXHTMLRendererImage() override;

    static TClass DrawCommandClass();
    bool DrawCommandsEqual(TppDrawCommand* aStored, TppDrawCommand* aCommand) override;
    QString CreateImageFile(TppDrawCommand* aCommand, const TRect& aRect) override;
    // The part of the box the picture covers, by its alignment.
    TRect CalcDrawRect(TppDrawCommand* aCommand) override;
    void GetInstructionsForDrawCommand(TppDrawCommand* aCommand, TppXHTMLInstructionList& aInstructions) override;

private:
    void DrawWorkBitmap(TppDrawImage& aImage, const TRect& aRect);

    // Reused for every picture of the job: the picture at output size and
    // the result at the rectangle's size.
    std::unique_ptr<TBitmap> FWorkBitmap;
    std::unique_ptr<TBitmap> FResultBitmap;
};

class TppXHTMLRendererBorder : public TppXHTMLRenderer {
public:
    static TClass DrawCommandClass() { return TppDrawBorder::ClassInfo(); }
    bool DrawCommandsEqual(TppDrawCommand* aStored, TppDrawCommand* aCommand) override;
    QString CreateImageFile(TppDrawCommand* aCommand, const TRect& aRect) override;
    void GetInstructionsForDrawCommand(TppDrawCommand* aCommand, TppXHTMLInstructionList& aInstructions) override;
};

// The key colour of a picture: olive, or teal when the figure uses olive.
TColor ppXHTMLKeyColor(TColor aFigureColor);

// Registers the directory classes for streaming and every renderer of the
// web export, the text renderer with them.
void ppRegisterXHTMLRenderers();
