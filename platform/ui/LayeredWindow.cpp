/*
 * Shows a 32-bit picture with per-pixel alpha in a window of its own. CreateWidget decides whether
 * the window is layered and then makes a TLayeredWidget, or else the ordinary control widget.
 * UpdateLayeredWindow converts the pixels into FPicture and asks for a repaint, and the widget's
 * paintEvent later draws from that same picture.
 */
#include "platform/ui/LayeredWindow.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/WidgetBridge.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

// The window's picture put over a transparent background, replacing what
// was there (a compositing manager blends it with what lies below).
class TLayeredWidget : public TControlWidget {
public:
    explicit TLayeredWidget(TLayeredWindow* window) : TControlWidget(window), FWindow(window)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        // Source mode writes the alpha as well; blending over would leave old pixels showing where
        // the new picture is transparent.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(event->rect(), Qt::transparent);
        if (FWindow->FPicture)
            painter.drawImage(event->rect(), *FWindow->FPicture, event->rect());
    }

private:
    TLayeredWindow* FWindow;
};

VELMIRA_CLASS_INFO(TLayeredWindow, table)
{
    (void)table;
}

TLayeredWindow::TLayeredWindow(TComponent* owner) : TCustomControl(owner) {}

TLayeredWindow::~TLayeredWindow() = default;

std::unique_ptr<QWidget> TLayeredWindow::CreateWidget()
{
    TCreateParams params;
    CreateParams(params);
    FLayered = (params.ExStyle & WS_EX_LAYERED) && CompositingManagerRunning();
    if (!FLayered)
        return TCustomControl::CreateWidget();
    return std::make_unique<TLayeredWidget>(this);
}

bool TLayeredWindow::UpdateLayeredWindow(const TDib& pixels, uint8_t opacity)
{
    if (pixels.BitCount() != 32)
        throw EInvalidGraphicOperation(
            QStringLiteral("TLayeredWindow.UpdateLayeredWindow: the picture has %1 bits a pixel, not 32.")
                .arg(pixels.BitCount()));
    // FLayered is settled in CreateWidget, so the window has to be made before the test below.
    HandleNeeded();
    if (!FLayered)
        return false;
    auto picture =
        std::make_unique<QImage>(pixels.Width(), pixels.Height(), QImage::Format_ARGB32_Premultiplied);
    for (int32_t y = 0; y < pixels.Height(); ++y) {
        const uint8_t* from = pixels.ScanLine(y);
        auto* to = reinterpret_cast<QRgb*>(picture->scanLine(y));
        for (int32_t x = 0; x < pixels.Width(); ++x, from += 4) {
            // Pixels are stored as blue, green, red, alpha. A pixel alpha of 128 at opacity 128
            // gives 16384 / 255 = 64, and the colours are then premultiplied by that, as the image
            // format requires.
            const int alpha = from[3] * opacity / 255;
            to[x] = qPremultiply(qRgba(from[2], from[1], from[0], alpha));
        }
    }
    FPicture = std::move(picture);
    Widget()->update();
    return true;
}
