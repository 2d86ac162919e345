#pragma once
// Layered windows: a top-level window that shows a 32-bit picture with an
// alpha per pixel over whatever lies below it. Only a compositing manager
// blends windows on X, so a window is layered only while one runs; without
// one it is a plain window that paints itself.

#include "platform/graphics/Dib.h"
#include "platform/ui/Controls.h"

#include <memory>

class QImage;

constexpr uint32_t WS_EX_LAYERED = 0x00080000;

class TLayeredWindow : public TCustomControl {
    VELMIRA_CLASS(TLayeredWindow, TCustomControl)

public:
    explicit TLayeredWindow(TComponent* owner);
    ~TLayeredWindow() override;

    // Made with WS_EX_LAYERED where windows blend (decided when the window
    // is made).
    bool GetLayered() const { return FLayered; }
    // Shows the picture (32 bits, straight alpha, the window's size) with
    // every alpha scaled by opacity. False, showing nothing new, when the
    // window is not layered; EInvalidGraphicOperation for a picture of
    // another depth.
    bool UpdateLayeredWindow(const TDib& pixels, uint8_t opacity);

protected:
    std::unique_ptr<QWidget> CreateWidget() override;

private:
    friend class TLayeredWidget;
    bool FLayered = false;
    std::unique_ptr<QImage> FPicture;
};
