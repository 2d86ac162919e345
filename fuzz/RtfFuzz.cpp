// Rich text from outside: whatever the bytes, reading gives a document (or
// one of the platform's exceptions), the document written as RTF reads back
// equal, and laying it out and drawing it ends.

#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/richtext/RichTextLayout.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"
#include "platform/rtl/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TRichTextDocument document;
    try {
        document = ReadRichText(bytes);
    } catch (const Exception&) {
        return 0;
    }
    if (!(ReadRtf(WriteRtf(document)) == document)) {
        std::abort(); // the writer lost something
    }
    TMetafile metafile;
    metafile.SetSize(600, 800);
    TMetafileCanvas canvas(&metafile);
    // A page, a narrow column, and the rest after the middle.
    FormatRichTextRange(document, TRichFormatRange{&canvas, &canvas, TRect{0, 0, 9000, 12000}, 0, -1}, true);
    FormatRichTextRange(document, TRichFormatRange{nullptr, &canvas, TRect{0, 0, 300, 12000}, 0, -1}, false);
    FormatRichTextRange(document,
                        TRichFormatRange{&canvas, &canvas, TRect{100, 100, 4000, 2000}, document.Length() / 2, -1},
                        true);
    return 0;
}
