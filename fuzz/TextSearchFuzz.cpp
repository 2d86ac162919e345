// The preview's text search over outside text. The first byte chooses the
// options (bit 0 case, bit 1 whole words, bit 2 rich text), the second the
// search text's length in UTF-16 units; the search text and a line follow
// as 16-bit little-endian units, or, for rich text, the rest is the rich
// text's stream. Every hit of a line lies inside it, after the previous
// one, and equals the search text under the fold; highlighting a rich
// text's hit and erasing it gives back the stream as it was.

#include "fuzz/FuzzApplication.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppRichTxDrwCmd.h"
#include "report/preview/ppTextSearchHighlighter.h"
#include "report/preview/ppTextSearchPage.h"
#include "report/preview/ppTextSearchToolbox.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QString Units(const uint8_t* aData, size_t aCount)
{
    QString text;
    for (size_t i = 0; i + 1 < aCount; i += 2)
        text += QChar(char16_t(aData[i] | (aData[i + 1] << 8)));
    return text;
}

void CheckLine(const QString& aLine, const QString& aSearchText, bool aCaseSensitive, bool aWholeWord)
{
    const TppTextSearchToolbox& toolbox = TppTextSearchToolboxRegistry::GetToolboxPlugin();
    const QString wanted = aCaseSensitive ? aSearchText : TppTextSearchToolbox::FoldCase(aSearchText);
    qsizetype consumed = 0;
    int32_t position = 0;
    // As the engine walks a line: on after each hit.
    while (toolbox.SearchLine(aLine.mid(consumed), aSearchText, aCaseSensitive, aWholeWord, position) > 0) {
        const qsizetype start = consumed + position - 1;
        if (start < consumed || start + aSearchText.size() > aLine.size())
            std::abort();
        const QString hit = aLine.mid(start, aSearchText.size());
        if ((aCaseSensitive ? hit : TppTextSearchToolbox::FoldCase(hit)) != wanted)
            std::abort();
        consumed = start + aSearchText.size();
    }
}

void CheckRichText(const QByteArray& aStream, const QString& aSearchText, int32_t aStart)
{
    TppDrawRichText richText(nullptr);
    richText.GetRichTextStream()->WriteBuffer(aStream.constData(), aStream.size());
    auto& highlighter = TppTextSearchDrawCommandHighlightRegistry::GetHighlighterForDrawCommand(richText);
    const auto bytes = [&richText] {
        TMemoryStream* stream = richText.GetRichTextStream();
        return QByteArray(static_cast<const char*>(stream->Memory()), qsizetype(stream->GetSize()));
    };
    TBitmap bitmap(4, 4);
    try {
        // The first pass leaves the stream as the rich edit writes it.
        QByteArray written;
        for (int pass = 0; pass < 2; ++pass) {
            TppTextSearchOccurrence hit;
            hit.SetStartCharPosition(aStart);
            highlighter.CreateHighlight(&richText, &hit, bitmap.GetCanvas(), aSearchText);
            highlighter.EraseHighlight(&richText, &hit, bitmap.GetCanvas(), aSearchText);
            if (pass == 1 && bytes() != written)
                std::abort();
            written = bytes();
        }
    } catch (const ESearchError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    EnsureGuiApplication();
    ppRegisterTextSearchHighlighters();
    const bool caseSensitive = data[0] & 1;
    const bool wholeWord = data[0] & 2;
    const bool rich = data[0] & 4;
    const size_t searchBytes = std::min<size_t>(size - 2, size_t(data[1]) * 2);
    const QString searchText = Units(data + 2, searchBytes);
    const uint8_t* rest = data + 2 + searchBytes;
    const size_t restSize = size - 2 - searchBytes;
    if (rich)
        CheckRichText(QByteArray(reinterpret_cast<const char*>(rest), qsizetype(restSize)), searchText,
                      int32_t(data[1]) % 16);
    else
        CheckLine(Units(rest, restSize), searchText, caseSensitive, wholeWord);
    return 0;
}
