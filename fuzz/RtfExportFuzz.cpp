// A page of outside content through the rich-text writer: a text of any
// UTF-16 units, rich-text bytes and metafile bytes. The input starts with
// two 16-bit little-endian lengths: the text's bytes, then the rich text's;
// the rest is the metafile. Whatever the bytes, the document (flow and
// text-box layouts) has balanced groups and only ASCII outside "\bin" data;
// anything else aborts.

#include "fuzz/FuzzApplication.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "report/export/ppRTFDevice.h"
#include "report/export/ppRTFRenderer.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppRichTxDrwCmd.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// Walks the output byte by byte as an RTF reader would, counting open groups. Escaped characters
// and "\bin" payloads are stepped over, so a brace inside them does not count.
void CheckDocument(const QByteArray& aData)
{
    int64_t depth = 0;
    for (qsizetype i = 0; i < aData.size(); ++i) {
        const auto c = static_cast<unsigned char>(aData[i]);
        if (c >= 0x80)
            std::abort();
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            // Checked at each closing brace, because "}{" would come back to zero by the end.
            if (--depth < 0)
                std::abort();
        } else if (c == '\\' && aData.mid(i, 4) == "\\bin") {
            // The number after "\bin" is the payload's length. In "\bin3 abc}" with i at 0, end
            // stops at 5, the space, and i becomes 5 + 3 = 8, the last payload byte; the loop's
            // own increment then lands on the brace.
            qsizetype end = i + 4;
            while (end < aData.size() && aData[end] >= '0' && aData[end] <= '9')
                ++end;
            i = end + aData.mid(i + 4, end - i - 4).toLongLong();
        } else if (c == '\\') {
            // Skips the character after the backslash, so "\{" and "\}" leave the depth alone and
            // the second half of "\\" cannot start a "\bin".
            ++i;
        }
    }
    if (depth != 0)
        std::abort();
}

// Builds a page with a plain text, the same text wrapped, a rich text and, unless aMetafile is
// null, a stretched image. Sizes are in thousandths of a millimetre: 210000 by 297000 is 210 by
// 297 mm.
std::unique_ptr<TppPage> Page(const QString& aText, const QByteArray& aRichText, TMetafile* aMetafile)
{
    auto page = std::make_unique<TppPage>(nullptr);
    TppPrinterSetup& setup = *page->GetPrinterSetup();
    setup.SetUnits(utMMThousandths);
    setup.SetPaperWidth(210000);
    setup.SetPaperHeight(297000);
    auto* text = new TppDrawText(nullptr);
    text->SetLeft(20000);
    text->SetTop(20000);
    text->SetWidth(60000);
    text->SetHeight(5000);
    text->SetText(aText);
    text->SetHyperlink(aText.left(40));
    text->SetPage(page.get());
    auto* wrapped = new TppDrawText(nullptr);
    wrapped->Assign(text);
    wrapped->SetTop(30000);
    // The halves are counted in UTF-16 units, so five units split into two and three, and a
    // surrogate pair may be cut in two.
    wrapped->GetWrappedText()->Add(aText.left(aText.size() / 2));
    wrapped->GetWrappedText()->Add(aText.mid(aText.size() / 2));
    wrapped->SetPage(page.get());
    auto* richText = new TppDrawRichText(nullptr);
    richText->SetLeft(20000);
    richText->SetTop(50000);
    richText->SetWidth(150000);
    richText->SetHeight(40000);
    richText->GetRichTextStream()->WriteBuffer(aRichText.constData(), aRichText.size());
    richText->SetPage(page.get());
    if (aMetafile) {
        auto* image = new TppDrawImage(nullptr);
        image->SetLeft(20000);
        image->SetTop(100000);
        image->SetWidth(40000);
        image->SetHeight(30000);
        image->SetStretch(true);
        image->GetPicture()->SetGraphic(aMetafile);
        image->SetPage(page.get());
    }
    return page;
}

void Exercise(const QByteArray& aBytes)
{
    const auto length = [&aBytes](qsizetype aAt) {
        // Low byte first: 05 01 gives 5 + 256 = 261. An input too short to hold the field counts
        // as length 0.
        return aBytes.size() >= aAt + 2 ? qsizetype(uint8_t(aBytes[aAt]) | uint8_t(aBytes[aAt + 1]) << 8) : 0;
    };
    const qsizetype textLength = length(0);
    const qsizetype richLength = length(2);
    const QByteArray textBytes = aBytes.mid(4, textLength);
    // Lengths may exceed the input, since mid() cuts to what is there. Ten bytes with lengths 4
    // and 100 give four text bytes, two rich-text bytes and an empty metafile.
    const QByteArray richBytes = aBytes.mid(4 + textLength, richLength);
    const QByteArray metafileBytes = aBytes.mid(4 + textLength + richLength);
    // An odd last byte is dropped by the halving.
    const QString text(reinterpret_cast<const QChar*>(textBytes.constData()), textBytes.size() / 2);
    std::unique_ptr<TMetafile> metafile = std::make_unique<TMetafile>();
    try {
        TBytesStream stream(metafileBytes);
        metafile->LoadFromStream(stream);
    } catch (const EInvalidGraphic&) {
        // A refused metafile only removes the image; the texts are still exercised.
        metafile.reset();
    }
    const std::unique_ptr<TppPage> page = Page(text, richBytes, metafile.get());
    for (bool textBoxes : {false, true}) {
        TppRTFSettings settings;
        settings.SetUseTextBoxes(textBoxes);
        TppRTFDocument document;
        document.SetRTFSettings(&settings);
        document.WritePage(page.get());
        TBytesStream output;
        // The tables are generated once the page is written but precede the body in the output,
        // and the check covers all three together.
        document.GenerateFontTable(output);
        document.GenerateColorTable(output);
        document.SaveToStream(output);
        CheckDocument(output.GetBytes());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureGuiApplication();
    static const bool registered = [] {
        RegisterReportFoundationClasses();
        RegisterRTFDevices();
        return true;
    }();
    (void)registered;
    // Any other exception leaves the function and counts as a failure.
    try {
        Exercise(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const EOutOfResources&) { // a picture beyond what we decode
    }
    return 0;
}
