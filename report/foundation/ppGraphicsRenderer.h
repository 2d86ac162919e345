#pragma once
// Graphics renderers: each paints one kind of draw command on a graphics
// context, through a draw info that lays the command out for it. A registry
// maps draw-command classes to renderer classes, looked up by the command's
// exact class and then up its ancestry; a command nothing claims is painted
// by the generic renderer as the picture it makes of itself.

#include "platform/core/Classes.h"
#include "report/foundation/ppCollectionBase.h"

#include <map>
#include <memory>

class TCanvas;
class TppBorder;
class TppDrawCommand;
class TppDrawInfoBase;
class TppDrawInfoGeneric;
class TppDrawInfoImage;
class TppDrawInfoLine;
class TppDrawInfoShape;
class TppDrawInfoText;
class TppDrawText;
class TppGraphicsContext;

class TppGraphicsRendererBase : public TObject {
    VELMIRA_CLASS(TppGraphicsRendererBase, TObject)

public:
    TppGraphicsRendererBase() = default;

    // The draw-command class this renderer paints; none in the base.
    virtual TClass DrawCommandClass() const { return nullptr; }
    // Paints one command; the canvas stays locked meanwhile.
    void Draw(TppDrawCommand* aDrawCommand, TppGraphicsContext* aGraphicsContext);

protected:
    virtual void RenderToCanvas() {}
    virtual void FreeDrawInfo() {}
    virtual void CreateDrawInfo() {}
    // The border's sides as one-pixel lines inside the draw info's border
    // rectangle, as wide as its border width.
    static void DrawBorder(TCanvas& aCanvas, const TppBorder& aBorder, const TppDrawInfoBase& aInfo);

    TCanvas* FCanvas = nullptr;
    TppDrawCommand* FDrawCommand = nullptr;
    TppGraphicsContext* FGraphicsContext = nullptr;
    double FScaleFactor = 0;
};

using TppGraphicsRendererClass = TClass;

class TppGraphicsRendererText : public TppGraphicsRendererBase {
    VELMIRA_CLASS(TppGraphicsRendererText, TppGraphicsRendererBase)

public:
    TppGraphicsRendererText();
    ~TppGraphicsRendererText() override;

    TClass DrawCommandClass() const override;

protected:
    void RenderToCanvas() override;
    void FreeDrawInfo() override;
    void CreateDrawInfo() override;

private:
    void RenderLines();
    void RenderSingleLine();
    void RecordDeviceMetrics();

    TppDrawText* FDrawText = nullptr;
    std::unique_ptr<TppDrawInfoText> FDrawInfoText;
};

class TppGraphicsRendererLine : public TppGraphicsRendererBase {
    VELMIRA_CLASS(TppGraphicsRendererLine, TppGraphicsRendererBase)

public:
    TppGraphicsRendererLine();
    ~TppGraphicsRendererLine() override;

    TClass DrawCommandClass() const override;

protected:
    void RenderToCanvas() override;
    void FreeDrawInfo() override;
    void CreateDrawInfo() override;

private:
    std::unique_ptr<TppDrawInfoLine> FDrawInfoLine;
};

class TppGraphicsRendererShape : public TppGraphicsRendererBase {
    VELMIRA_CLASS(TppGraphicsRendererShape, TppGraphicsRendererBase)

public:
    TppGraphicsRendererShape();
    ~TppGraphicsRendererShape() override;

    TClass DrawCommandClass() const override;

protected:
    void RenderToCanvas() override;
    void FreeDrawInfo() override;
    void CreateDrawInfo() override;
    virtual void PrepareBrush();
    virtual void PreparePen();
    TppDrawInfoShape* GetDrawInfoShape() const { return FDrawInfoShape.get(); }

private:
    std::unique_ptr<TppDrawInfoShape> FDrawInfoShape;
};

class TppGraphicsRendererImage : public TppGraphicsRendererBase {
    VELMIRA_CLASS(TppGraphicsRendererImage, TppGraphicsRendererBase)

public:
    TppGraphicsRendererImage();
    ~TppGraphicsRendererImage() override;

    TClass DrawCommandClass() const override;

protected:
    void RenderToCanvas() override;
    void FreeDrawInfo() override;
    void CreateDrawInfo() override;
    virtual void DrawImageDirect();
    virtual void DrawImageThroughBuffer();

private:
    void DrawBitmap();
    uint32_t CopyMode() const;

    std::unique_ptr<TppDrawInfoImage> FDrawInfoImage;
};

class TppGraphicsRendererGeneric : public TppGraphicsRendererBase {
    VELMIRA_CLASS(TppGraphicsRendererGeneric, TppGraphicsRendererBase)

public:
    TppGraphicsRendererGeneric();
    ~TppGraphicsRendererGeneric() override;

    TClass DrawCommandClass() const override;

protected:
    void RenderToCanvas() override;
    void FreeDrawInfo() override;
    void CreateDrawInfo() override;

private:
    std::unique_ptr<TppDrawInfoGeneric> FDrawInfoGeneric;
};

// The registered renderer classes in registration order; classes that are
// no renderers are ignored.
class TppGraphicsRendererPlugins : public TppClassCollectionBase {
    VELMIRA_CLASS(TppGraphicsRendererPlugins, TppClassCollectionBase)

public:
    TppGraphicsRendererPlugins();

    void Add(TClass aClass) override;
    TppGraphicsRendererClass GetItems(int32_t aIndex) const { return FInnerList.GetItem(aIndex); }
    // The renderer for the class: the first registered for the class itself,
    // else for its nearest ancestor below TppDrawCommand, else the generic
    // one. Never none.
    TppGraphicsRendererClass GetClassForDrawCommand(TppDrawCommand* aDrawCommand) const;
    TppGraphicsRendererClass GetClassForDrawCommand(TClass aDrawCommandClass) const;

private:
    // The draw-command class each registered renderer class paints.
    std::map<TClass, TClass> FCommandClasses;
};

class TppGraphicsRendererManager {
public:
    static void RegisterRenderer(TppGraphicsRendererClass aClass);
    static void UnRegisterRenderer(TppGraphicsRendererClass aClass);
    // A new renderer for the command; the caller owns it.
    static std::unique_ptr<TppGraphicsRendererBase> CreateInstance(TppDrawCommand* aDrawCommand);
    static TppGraphicsRendererPlugins& Plugins();
};

// Registers the standard renderers (text, line, shape, image, generic);
// safe to call again.
void ppRegisterGraphicsRenderers();
