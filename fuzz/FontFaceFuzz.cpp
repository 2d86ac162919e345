// Font files from outside (any file fontconfig lists may be chosen):
// whatever the bytes, a face either loads and answers every question the
// engine and the PDF writer ask of it, its subset included, or raises one
// of the platform's exceptions.

#include "platform/graphics/FontEngine.h"
#include "platform/rtl/Exceptions.h"

#include <QByteArray>
#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// A loaded file stays mapped for the process's life, as the engine's cache
// keeps every face it loads: only the first inputs go through a file.
constexpr int kInputsLoadedFromFiles = 64;

void Ask(const std::shared_ptr<const TFontFace>& face)
{
    const QString text = QStringLiteral("Aé∀\uFFFD\U0001F600");
    face->GlyphIndices(text, true);
    std::vector<uint32_t> glyphs;
    std::vector<char32_t> characters;
    for (const char32_t c : text.toUcs4()) {
        glyphs.push_back(face->GlyphIndex(c));
        characters.push_back(c);
    }
    glyphs.push_back(static_cast<uint32_t>(face->Metrics().GlyphCount) - 1);
    glyphs.push_back(static_cast<uint32_t>(face->Metrics().GlyphCount) + 5);
    face->CharactersOfGlyphs(glyphs);
    for (const uint32_t glyph : glyphs) {
        face->GlyphAdvanceUnits(glyph);
        face->GlyphCid(glyph);
    }
    for (int32_t size = 8; size <= 20; ++size)
        face->HdmxWidths(size);
    face->UnicodeRanges();
    face->TableData(FontTag("CFF "));
    face->FaceBytes();
    const TFontInstance instance(face, {.FaceName = face->Metrics().FamilyName, .Height = -16});
    instance.GlyphAdvance(glyphs.front());
    for (const bool retainGlyphIds : {true, false}) {
        try {
            face->Subset(glyphs, retainGlyphIds, characters);
        } catch (const EOutOfResources&) {
        }
    }
}

void LoadFromFile(const QByteArray& bytes)
{
    QTemporaryFile file;
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        return;
    try {
        Ask(TFontFace::Load(file.fileName(), 0));
    } catch (const Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The face keeps its bytes: they are copied out of the fuzzer's buffer.
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const int32_t faceIndex : {0, 1}) {
        try {
            Ask(std::make_shared<const TFontFace>(bytes, faceIndex, QStringLiteral("fuzz")));
        } catch (const Exception&) {
        }
    }
    static int loaded = 0;
    if (loaded < kInputsLoadedFromFiles) {
        ++loaded;
        LoadFromFile(bytes);
    }
    return 0;
}
