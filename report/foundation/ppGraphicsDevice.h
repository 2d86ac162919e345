#pragma once
// The device that draws pages: it keeps a working copy of each requested
// page, scales its draw commands from thousandths of a millimetre to pixels
// and draws each through the renderer registered for its class on a graphics
// context, by default into a page-sized bitmap. The preview's screen devices
// and the pictures made of single draw commands build on it.

#include "platform/graphics/Colors.h"
#include "platform/graphics/Region.h"
#include "report/foundation/ppDevice.h"

#include <functional>
#include <memory>

class TBitmap;
class TCanvas;
class TppGraphicsContext;
class TppPage;

class TppGraphicsDevice : public TppDevice {
    VELMIRA_CLASS(TppGraphicsDevice, TppDevice)

public:
    explicit TppGraphicsDevice(TComponent* aOwner);
    ~TppGraphicsDevice() override;

    static QString DeviceName() { return QStringLiteral("Graphics"); }

    bool Draw(TppDrawCommand* aDrawCommand) override;
    void ReceivePage(TppPage* aPage) override;

    virtual void AfterRenderPage(TppPage* aPage);
    virtual void UpdatePageImageSize();
    virtual void AfterDrawCommands() {}
    virtual void BeforeRenderPage() {}
    virtual void DoOnPageRendered();
    virtual TBitmap* GetPageImage() const;
    virtual int32_t GetAbsolutePageNo() const;
    virtual TppPage* GetPage() const;
    virtual TppGraphicsContext* GetGraphicsContext();
    virtual void OutputPage(TppPage* aPage);
    virtual void SetCanvas(TCanvas* aValue);
    virtual void SetScale(double aValue);
    virtual void RenderPage();
    virtual void ScaleVertices(TppDrawCommand* aDrawCommand);

    int32_t GetAbsolutePageCount() const;
    TCanvas* GetCanvas() const { return FCanvas; }
    int32_t GetOffsetX() const { return FOffsetX; }
    int32_t GetOffsetY() const { return FOffsetY; }
    TColor GetPageColor() const { return FPageColor; }
    void SetPageColor(TColor aValue) { FPageColor = aValue; }
    double GetScale() const { return FScale; }
    int32_t GetScaledPageHeight() const { return FScaledPageHeight; }
    int32_t GetScaledPageWidth() const { return FScaledPageWidth; }

    TNotifyEvent OnPageRendered;

protected:
    virtual void CreateGraphicsContext();
    void FreeGraphicsContext();
    void SetGraphicsContext(std::unique_ptr<TppGraphicsContext> aContext);
    // The page image takes the scaled page's size; EPrintError when that is
    // more than a page image may hold.
    void SizePageImage();
    // For devices that size the scaled page themselves (the preview's zoom).
    void SetScaledPageSize(int32_t aWidth, int32_t aHeight)
    {
        FScaledPageWidth = aWidth;
        FScaledPageHeight = aHeight;
    }

private:
    void SetStatusForPage(TppPage* aPage);
    void TakeCalculationPage(TppPage* aPage);

    std::unique_ptr<TppGraphicsContext> FGraphicsContext;
    TCanvas* FCanvas = nullptr;
    std::unique_ptr<TppPage> FPage;
    TColor FPageColor = clWhite;
    std::unique_ptr<TBitmap> FPageImage;
    int32_t FOffsetX = 0;
    int32_t FOffsetY = 0;
    int32_t FScaledPageHeight = 0;
    int32_t FScaledPageWidth = 0;
    double FScale = 1.0;
};

// The most pixels a page image may hold (1 GiB at 32 bits a pixel): an A3
// sheet at 1200 pixels per inch fits; a damaged paper size or zoom does not
// take the memory of the machine.
constexpr int64_t ppMaxPageImagePixels = int64_t(1) << 28;

// Registers the graphics device and the renderers; safe to call again.
void ppRegisterGraphicsDeviceClasses();
