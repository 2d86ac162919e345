// Enhanced and placeable Windows metafiles from outside: whatever the bytes,
// loading either fails with EInvalidGraphic or gives a metafile that plays
// onto a bitmap, and onto a metafile canvas whose records play again. A
// broken record met while playing fails with EInvalidGraphic too; any other
// exception escapes and is reported.

#include "fuzz/FuzzApplication.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/graphics/PainterCanvas.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

#include <QImage>

#include <cstddef>
#include <cstdint>

namespace {

void Exercise(const QByteArray& bytes)
{
    TMetafile metafile;
    TBytesStream stream(bytes);
    metafile.LoadFromStream(stream);
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    TPainterCanvas canvas(&image);
    metafile.Draw(canvas, {0, 0, 64, 48});
    TMetafile copy;
    {
        TMetafileCanvas recorder(&copy);
        metafile.Draw(recorder, {0, 0, 64, 48});
    }
    copy.Draw(canvas, {64, 48, 0, 0});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureGuiApplication();
    try {
        Exercise(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const EInvalidGraphic&) {
    } catch (const EOutOfResources&) { // a bitmap beyond what we decode
    }
    return 0;
}
