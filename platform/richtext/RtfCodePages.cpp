/*
 * Maps font character sets to code pages and decodes bytes of a code page into UTF-16 text. The
 * caller first finds the page from the font's character set and the document's page, then passes
 * it on with the bytes. Decoding runs through iconv in a loop that steps over bad bytes, so one of
 * them does not cost the rest of the text.
 */
#include "platform/richtext/RtfCodePages.h"

#include "platform/rtl/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <utility>

int32_t CodePageOfCharSet(uint8_t charSet, int32_t documentCodePage)
{
    static const std::pair<uint8_t, int32_t> pages[] = {
        {77, 10000},  {128, 932},  {129, 949},  {130, 1361}, {134, 936},  {136, 950},  {161, 1253},
        {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},
        {238, 1250}, {255, 437}};
    for (const auto& [set, page] : pages) {
        if (set == charSet) {
            return page;
        }
    }
    return documentCodePage;
}

namespace {

QByteArray IconvName(int32_t codePage)
{
    switch (codePage) {
    case 10000: return "MACINTOSH";
    case 437: return "CP437";
    case 932: return "CP932";
    case 936: return "GBK";
    case 949: return "CP949";
    case 950: return "BIG5";
    case 1361: return "JOHAB";
    case 874: return "CP874";
    // Most pages follow this pattern, as 1251 gives "CP1251"; the cases above include names that
    // differ from it.
    default: return "CP" + QByteArray::number(codePage);
    }
}

} // namespace

QString DecodeCodePage(const QByteArray& bytes, int32_t codePage)
{
    if (codePage == 1252 || bytes.isEmpty()) {
        return DecodeWin1252(bytes);
    }
    iconv_t cd = iconv_open("UTF-16LE", IconvName(codePage).constData());
    if (cd == iconv_t(-1)) {
        return DecodeWin1252(bytes);
    }
    QString result;
    QByteArray in = bytes;
    char* inPtr = in.data();
    size_t inLeft = size_t(in.size());
    // Three bytes get a buffer of 20; should one still fill up, E2BIG leads to another round with
    // the same buffer.
    QByteArray out(qsizetype(inLeft) * 4 + 8, '\0');
    while (inLeft > 0) {
        char* outPtr = out.data();
        size_t outLeft = size_t(out.size());
        const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // iconv moves inPtr past what it converted, so the good text before an error is kept
        // before the error is handled.
        result.append(QString::fromUtf16(reinterpret_cast<const char16_t*>(out.constData()),
                                         qsizetype(size_t(out.size()) - outLeft) / 2));
        if (done == size_t(-1) && (errno == EILSEQ || errno == EINVAL)) {
            // A byte the code page does not have, or a sequence cut short.
            result.append(QChar(0xFFFD));
            ++inPtr;
            --inLeft;
        } else if (done == size_t(-1) && errno != E2BIG) {
            break;
        }
    }
    iconv_close(cd);
    return result;
}
