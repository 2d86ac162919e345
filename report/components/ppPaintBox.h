#pragma once
// The paint box: a component painted by user code. In its OnPrint event the
// code draws on Canvas, which records into a metafile of the component's
// size; the recording then prints through an image command. In the designer
// it shows a grey box with its name. Scripts reach the canvas through the
// paint box's adapter and call the canvas's drawing methods by name.

#include "report/foundation/ppRTTI.h"
#include "report/model/ppCtrls.h"

#include <memory>

class TCanvas;
class TMetafile;
class TMetafileCanvas;

class TppPaintBoxBase : public TppCustomComponent {
    VELMIRA_CLASS(TppPaintBoxBase, TppCustomComponent)

public:
    // 75 x 75 screen pixels, printed as a TppDrawImage.
    explicit TppPaintBoxBase(TComponent* aOwner);
    ~TppPaintBoxBase() override;

    QString GetCaption() override { return GetUserName(); }
    // The recording canvas, made on first use with the screen as reference.
    TCanvas* GetCanvas();
    void PropertiesToDrawCommand(TppDrawCommand* aDrawCommand) override;
    // A button-face box with "(name)" centred, as large as the component.
    TMetafile* GetDesignPicture();
    // What user code recorded so far (the recording closes when printed).
    TMetafile* GetMetaFile() const { return FMetaFile.get(); }

protected:
    // A new size discards the recording canvas.
    void BoundsChanged() override;

private:
    void SizeMetafile(TMetafile& aMetafile) const;

    std::unique_ptr<TMetafileCanvas> FCanvas;
    std::unique_ptr<TMetafile> FDesignMetaFile;
    std::unique_ptr<TMetafile> FMetaFile;
};

class TppPaintBox : public TppPaintBoxBase {
    VELMIRA_CLASS(TppPaintBox, TppPaintBoxBase)

public:
    explicit TppPaintBox(TComponent* aOwner) : TppPaintBoxBase(aOwner) {}
};

// The paint box's adapter: "Canvas", read-only.
class TraTppPaintBoxRTTI : public TraTppComponentRTTI {
    VELMIRA_CLASS(TraTppPaintBoxRTTI, TraTppComponentRTTI)

public:
    TraTppPaintBoxRTTI() = default;
    TClass RefClass() const override;
    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    bool GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const override;
};

// The canvas's drawing methods for scripts: Arc, Draw, StretchDraw,
// Ellipse, FillRect, FrameRect, Rectangle, LineTo, MoveTo, TextOut,
// TextRect, and TextHeight and TextWidth with their measure in "Result".
class TraTCanvasRTTI : public TraTPersistentRTTI {
    VELMIRA_CLASS(TraTCanvasRTTI, TraTPersistentRTTI)

public:
    TraTCanvasRTTI() = default;
    TClass RefClass() const override;
    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet, TraParamList* aParams) const override;
};

void RegisterPaintBoxClasses();
