// Enhanced metafiles from outside, read by the report library's metafile
// reader into both meta-graphics: onto a canvas, and into draw commands.
// Whatever the bytes, loading fails with EInvalidGraphic or the metafile
// replays record by record (records that cannot be replayed go to the error
// log); any other exception escapes and is reported.

#include "fuzz/FuzzApplication.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/PainterCanvas.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppMetaGraphics.h"

#include <QImage>

#include <cstddef>
#include <cstdint>

namespace {

void Exercise(const QByteArray& bytes)
{
    TMetafile metafile;
    TBytesStream stream(bytes);
    metafile.LoadFromStream(stream);
    TppMetaFileReader reader;
    reader.SetMetafile(&metafile);
    reader.BuildCommandLog(true);
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        TPainterCanvas canvas(&image);
        TppCanvasMetaGraphics metaGraphics(&canvas);
        reader.Execute(&metaGraphics, {0, 0, 64, 48});
    }
    TppDrawCommandMetaGraphics recorder(TSize{64, 48});
    reader.Execute(&recorder, {0, 0, 64, 48});
    std::vector<std::unique_ptr<TppDrawCommand>> commands;
    TppMetaFileToDrawCommandConverter::Convert(&metafile, commands);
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
