// Enhanced metafiles from outside, replayed by the report library's metafile
// reader into the PDF writer's page content. Whatever the bytes, loading
// fails with EInvalidGraphic, or the replay runs and leaves content whose
// graphics states are balanced and whose numbers are all finite; anything
// else aborts.

#include "fuzz/FuzzApplication.h"
#include "platform/graphics/Metafile.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppMetaFileReader.h"
#include "report/pdf/ppMetaGraphicsPDF.h"
#include "report/pdf/ppPDFCanvas.h"
#include "report/pdf/ppPDFXRef.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Exercise(const QByteArray& bytes)
{
    TMetafile metafile;
    TBytesStream stream(bytes);
    metafile.LoadFromStream(stream);
    TMemoryStream content;
    TBytesStream output;
    TppPDFSettings settings;
    TppPDFXref xref;
    xref.SetOutputStream(&output);
    TppPDFCanvas canvas;
    canvas.SetContentStream(&content);
    canvas.SetPDFSettings(&settings);
    canvas.SetPDFXRef(&xref);
    canvas.SetPageHeight(842);
    canvas.SaveGraphicsState();
    {
        TppMetaGraphicsPDF graphics(&canvas);
        TppMetaFileReader reader;
        reader.SetMetafile(&metafile);
        reader.Execute(&graphics, {0, 0, 300, 200});
        graphics.Finish();
    }
    canvas.RestoreGraphicsState();
    TBytesStream copy;
    copy.CopyFrom(content, 0);
    const QList<QByteArray> lines = copy.GetBytes().split('\n');
    int64_t depth = 0;
    for (const QByteArray& line : lines) {
        const QByteArray operators = line.trimmed();
        if (operators == "q")
            ++depth;
        else if (operators == "Q")
            --depth;
        // Comments, names and strings carry text; everything else numbers.
        const bool text = operators.startsWith('%') || operators.startsWith('/') || operators.startsWith('(') ||
                          operators.startsWith('<');
        if (depth < 0 || (!text && (operators.toLower().contains("nan") || operators.toLower().contains("inf"))))
            std::abort();
    }
    if (depth != 0)
        std::abort();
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
