// Enhanced metafiles from outside, replayed onto a metafile canvas (so the
// records are those our canvas makes) and saved as placeable Windows
// metafiles: every record of the result lies inside the file, the header
// counts the file's words, and our own reader takes the file back.

#include "fuzz/FuzzApplication.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool aCondition)
{
    if (!aCondition)
        std::abort();
}

void CheckRecords(const QByteArray& aWmf)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(aWmf.constData());
    const qsizetype size = aWmf.size();
    Require(size >= 22 + 18 && qFromLittleEndian<uint32_t>(bytes) == PLACEABLE_WMF_KEY);
    Require(qFromLittleEndian<uint32_t>(bytes + 22 + 6) * 2 == uint32_t(size - 22));
    qsizetype at = 22 + 18;
    for (;;) {
        Require(at + 6 <= size);
        const uint32_t words = qFromLittleEndian<uint32_t>(bytes + at);
        Require(words >= 3 && at + qsizetype(words) * 2 <= size);
        if (qFromLittleEndian<uint16_t>(bytes + at + 4) == 0)
            break;
        at += qsizetype(words) * 2;
    }
    Require(at + 6 == size);
}

void Exercise(const QByteArray& bytes)
{
    TMetafile source;
    TBytesStream stream(bytes);
    source.LoadFromStream(stream);
    TMetafile recorded;
    recorded.SetSize(320, 240);
    {
        TMetafileCanvas recorder(&recorded);
        source.Draw(recorder, {0, 0, 320, 240});
    }
    TMemoryStream wmf;
    recorded.SaveToWmfStream(wmf);
    const QByteArray written(static_cast<const char*>(wmf.Memory()), qsizetype(wmf.GetSize()));
    CheckRecords(written);
    TMetafile back;
    TBytesStream again(written);
    back.LoadFromStream(again);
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
