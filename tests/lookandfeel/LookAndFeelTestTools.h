#pragma once
// What the look-and-feel tests share: pictures made pixel by pixel, files
// written under the test output folder, and ImageMagick as outside judge of
// the bitmaps written.

#include "lookandfeel/qaGraphics.h"
#include "lookandfeel/qeUxTheme.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace LookAndFeelTest {

// A 32-bit bitmap from 0xAARRGGBB pixels, rows from the top.
void SetPixels(TBitmap* bitmap, int32_t width, int32_t height, const std::vector<uint32_t>& argb);
// 0xAARRGGBB of every pixel, rows from the top.
std::vector<uint32_t> Pixels(TBitmap* bitmap);
uint32_t PixelAt(TBitmap* bitmap, int32_t x, int32_t y);

// The bytes as a file under the test output folder; returns its path.
QString WriteOutput(const QString& name, const QByteArray& bytes);
// ImageMagick's verdict on a BMP file: true when "identify" reads it with
// the expected size. False with the reason when it cannot; skipped (via
// the out parameter) when ImageMagick is not installed.
bool ImageMagickReads(const QByteArray& bmp, int32_t width, int32_t height, bool& missing, QString& why);

// The visual-styles library given (the platform's stand-in by default)
// bound for the scope's life, the theme manager restarted over it; the
// classic road comes back at its end.
class TVisualStylesScope {
public:
    explicit TVisualStylesScope(const TqeLibraryExports* library = &VisualStylesExports());
    ~TVisualStylesScope();
    TVisualStylesScope(const TVisualStylesScope&) = delete;
    TVisualStylesScope& operator=(const TVisualStylesScope&) = delete;
};

// The plain form of a bitmap: its "Data" as the platform writes it.
QByteArray PlainData(TBitmap* bitmap);

} // namespace LookAndFeelTest
