/*
 * Converts bitmaps to and from flat vectors of 0xAARRGGBB pixels, gets bytes to disk or to
 * ImageMagick, and swaps the visual-styles library for a scope. The pixel helpers hold a row-major
 * order, y * width + x, so what SetPixels takes can be compared with what Pixels returns. The
 * scope changes process-wide state, so tests must not overlap two of them.
 */
#include "tests/lookandfeel/LookAndFeelTestTools.h"

#include "lookandfeel/qaLookAndFeels.h"
#include "lookandfeel/qeOffice11.h"
#include "lookandfeel/qeThemeManager.h"
#include "platform/rtl/Streams.h"
#include "tests/support/TestOutput.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace LookAndFeelTest {

TVisualStylesScope::TVisualStylesScope(const TqeLibraryExports* library)
{
    // The manager is stopped before the library under it changes and started again over the new
    // one; the colours and the root's settings are renewed last.
    EndThemeManager();
    LoadUxTheme(library);
    StartThemeManager();
    Office11ColorsRefresh();
    RootLookAndFeel()->Reset();
}

TVisualStylesScope::~TVisualStylesScope()
{
    EndThemeManager();
    // A null library unbinds the one given; the root's reset also drops values a test set there.
    LoadUxTheme(nullptr);
    StartThemeManager();
    Office11ColorsRefresh();
    RootLookAndFeel()->Reset();
}

void SetPixels(TBitmap* bitmap, int32_t width, int32_t height, const std::vector<uint32_t>& argb)
{
    TDib dib(width, height, 32);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = argb[size_t(y * width + x)];
            // A 32-bit row is stored blue first: 0x80FF4020 becomes the bytes 20 40 FF 80.
            uint8_t* q = dib.ScanLine(y) + 4 * x;
            q[0] = uint8_t(p);
            q[1] = uint8_t(p >> 8);
            q[2] = uint8_t(p >> 16);
            q[3] = uint8_t(p >> 24);
        }
    bitmap->AssignDib(std::move(dib));
}

std::vector<uint32_t> Pixels(TBitmap* bitmap)
{
    TRGBColors colors;
    ReadBitmapPixels(bitmap, colors, true);
    std::vector<uint32_t> out;
    for (const TRGBQuad& q : colors)
        out.push_back(uint32_t(q.rgbReserved) << 24 | uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 |
                      q.rgbBlue);
    return out;
}

uint32_t PixelAt(TBitmap* bitmap, int32_t x, int32_t y)
{
    // Each call reads the whole bitmap; at() throws only past the last pixel.
    return Pixels(bitmap).at(size_t(y * bitmap->GetWidth() + x));
}

QString WriteOutput(const QString& name, const QByteArray& bytes)
{
    const QString path = TestOutput::FilePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

bool ImageMagickReads(const QByteArray& bmp, int32_t width, int32_t height, bool& missing, QString& why)
{
    const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
    missing = identify.isEmpty();
    if (missing)
        return false;
    QProcess process;
    process.start(identify, {QStringLiteral("-format"), QStringLiteral("%w %h"), QStringLiteral("bmp:-")});
    process.write(bmp);
    // End of input tells identify that the picture on "bmp:-" is complete.
    process.closeWriteChannel();
    process.waitForFinished(30000);
    const QString answer = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    why = answer + QString::fromUtf8(process.readAllStandardError());
    return process.exitCode() == 0 && answer == QStringLiteral("%1 %2").arg(width).arg(height);
}

QByteArray PlainData(TBitmap* bitmap)
{
    TBytesStream stream;
    // The qualified call bypasses any override in a derived bitmap class.
    bitmap->TBitmap::WriteData(stream);
    return stream.GetBytes();
}

} // namespace LookAndFeelTest
