/*
 * Repeats the pages of a finished PDF by appending an incremental update, leaving the original
 * bytes as they are. TDocument finds the last cross-reference table and maps object numbers to
 * offsets; PdfPageCopies then adds page objects for the repeats, a new version of the page list, a
 * table for just these objects and a trailer pointing back to the old table. PdfIsWhole uses the
 * same parser to check that the objects lie where the table says. Parsing is a plain text search,
 * and what it cannot find ends in EPrinter.
 */
#include "platform/printing/PdfPageCopies.h"

#include "platform/rtl/Exceptions.h"

#include <QRegularExpression>
#include <QString>

#include <map>
#include <vector>

namespace {

[[noreturn]] void Unreadable(const char* what)
{
    throw EPrinter(QStringLiteral("o documento PDF não tem %1 legível").arg(QLatin1String(what)));
}

// The first integer at or after pos; -1 when there is none before the end.
qint64 IntegerAt(const QByteArray& text, qsizetype pos, qsizetype* end = nullptr)
{
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\r' || text[pos] == '\n'))
        ++pos;
    const qsizetype start = pos;
    // Twelve digits at most, so the conversion cannot overflow.
    while (pos < text.size() && pos - start < 12 && text[pos] >= '0' && text[pos] <= '9')
        ++pos;
    if (pos == start)
        return -1;
    if (end)
        *end = pos;
    return text.mid(start, pos - start).toLongLong();
}

// The number of the object a key of the dictionary refers to ("/Root 2 0 R").
qint64 Reference(const QByteArray& dict, const char* key)
{
    // The key goes into the pattern as it is, so it must hold no special characters. References of
    // generation 0 alone are matched.
    const QRegularExpression pattern(QStringLiteral("%1\\s+(\\d{1,9})\\s+0\\s+R").arg(QLatin1String(key)));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(dict));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

struct TDocument {
    // Held by reference: the bytes must outlive the document.
    const QByteArray& Pdf;
    qint64 XRef = 0;
    QByteArray Trailer;
    std::map<qint64, qint64> Offsets; // object number -> byte offset

    explicit TDocument(const QByteArray& pdf) : Pdf(pdf)
    {
        // The last one counts, since each update to a PDF appends its own.
        const qsizetype startxref = pdf.lastIndexOf("startxref");
        XRef = startxref < 0 ? -1 : IntegerAt(pdf, startxref + 9);
        const qsizetype trailer = pdf.lastIndexOf("trailer");
        if (XRef < 0 || XRef >= pdf.size() || trailer < 0)
            Unreadable("referência cruzada");
        Trailer = pdf.mid(trailer, startxref - trailer);
        ReadXRef();
    }

    void ReadXRef()
    {
        if (Pdf.mid(XRef, 4) != "xref")
            Unreadable("tabela de referência cruzada");
        qsizetype pos = XRef + 4;
        // Each round takes one subsection, "first count" and its entries, until something other
        // than a number follows, normally "trailer". /Prev is not followed, so an object listed
        // just in an older table counts as unreadable.
        for (;;) {
            qsizetype end = 0;
            const qint64 first = IntegerAt(Pdf, pos, &end);
            if (first < 0)
                return;
            const qint64 count = IntegerAt(Pdf, end, &end);
            if (count < 0)
                Unreadable("tabela de referência cruzada");
            // Without a line break this becomes 0, which the check on pos below catches.
            pos = Pdf.indexOf('\n', end) + 1;
            for (qint64 i = 0; i < count; ++i, pos += 20) {
                if (pos <= 0 || pos + 18 > Pdf.size())
                    Unreadable("tabela de referência cruzada");
                // Ten digits of offset, a space, five of generation and a space put the type at
                // 17. Free entries ("f") are left out of the map.
                if (Pdf[pos + 17] == 'n')
                    Offsets[first + i] = IntegerAt(Pdf, pos);
            }
        }
    }

    // The text between "obj" and "endobj" of an object.
    QByteArray Object(qint64 number) const
    {
        const auto found = Offsets.find(number);
        if (found == Offsets.end() || found->second < 0 || found->second >= Pdf.size())
            Unreadable("objeto referido");
        const qsizetype begin = Pdf.indexOf("obj", found->second);
        const qsizetype end = begin < 0 ? -1 : Pdf.indexOf("endobj", begin);
        if (end < 0)
            Unreadable("fim de objeto");
        return Pdf.mid(begin + 3, end - begin - 3).trimmed();
    }
};

std::vector<qint64> Kids(const QByteArray& pages)
{
    const qsizetype key = pages.indexOf("/Kids");
    const qsizetype open = key < 0 ? -1 : pages.indexOf('[', key);
    const qsizetype close = open < 0 ? -1 : pages.indexOf(']', open);
    if (close < 0)
        Unreadable("lista de páginas");
    // The list is taken as flat: each kid counts as one page, in the order of the array.
    std::vector<qint64> kids;
    const QRegularExpression reference(QStringLiteral("(\\d{1,9})\\s+0\\s+R"));
    auto matches = reference.globalMatch(QString::fromLatin1(pages.mid(open, close - open)));
    while (matches.hasNext())
        kids.push_back(matches.next().captured(1).toLongLong());
    return kids;
}

QByteArray XRefEntry(qint64 offset)
{
    // Exactly 20 bytes, the fixed entry length that ReadXRef also steps by: 123 becomes
    // "0000000123 00000 n" and CR LF.
    return QByteArray::number(offset).rightJustified(10, '0') + " 00000 n\r\n";
}

} // namespace

QByteArray PdfPageCopies(const QByteArray& pdf, int32_t copies, bool collate)
{
    // Zero and negative counts also give the document back, unparsed.
    if (copies <= 1)
        return pdf;
    const TDocument doc(pdf);
    const qsizetype sizeKey = doc.Trailer.indexOf("/Size");
    const qint64 size = sizeKey < 0 ? -1 : IntegerAt(doc.Trailer, sizeKey + 5);
    const qint64 root = Reference(doc.Trailer, "/Root");
    const qint64 info = Reference(doc.Trailer, "/Info");
    const qint64 pagesNumber = root < 0 ? -1 : Reference(doc.Object(root), "/Pages");
    if (size <= 0 || pagesNumber < 0)
        Unreadable("catálogo de páginas");
    const QByteArray pages = doc.Object(pagesNumber);
    const std::vector<qint64> kids = Kids(pages);

    std::vector<qint64> order;
    const std::size_t n = kids.size();
    // Pages 5 and 8 in two copies: collated i % 2 gives 5 8 5 8, otherwise i / 2 gives 5 5 8 8.
    // With no pages the loop does not run, so n is never a zero divisor.
    for (std::size_t i = 0; i < n * static_cast<std::size_t>(copies); ++i)
        order.push_back(collate ? kids[i % n] : kids[i / static_cast<std::size_t>(copies)]);

    QByteArray update = "\n";
    std::vector<qint64> newOffsets;
    QByteArray kidList;
    std::map<qint64, bool> used;
    qint64 next = size;
    // The first use of a page keeps its object; each further one gets a copy under a new number,
    // as a page tree should not list one object twice. With /Size 9, the collated 5 8 5 8 becomes
    // 5 8 9 10. The copied dictionary keeps its references, so contents and fonts are shared, not
    // doubled.
    for (qint64 page : order) {
        qint64 number = page;
        if (used[page]) {
            number = next++;
            // Offsets count from the start of the whole file, so each is taken just before its
            // object is appended.
            newOffsets.push_back(pdf.size() + update.size());
            update += QByteArray::number(number) + " 0 obj\n" + doc.Object(page) + "\nendobj\n";
        }
        used[page] = true;
        kidList += QByteArray::number(number) + " 0 R ";
    }
    QByteArray newPages = pages;
    const qsizetype open = newPages.indexOf('[', newPages.indexOf("/Kids"));
    newPages.replace(open, newPages.indexOf(']', open) - open + 1, "[" + kidList + "]");
    const qsizetype countKey = newPages.indexOf("/Count");
    qsizetype countEnd = 0;
    if (countKey < 0 || IntegerAt(newPages, countKey + 6, &countEnd) < 0)
        Unreadable("contagem de páginas");
    // /Count has to agree with the new list: 4 in the example above.
    newPages.replace(countKey, countEnd - countKey, "/Count " + QByteArray::number(qint64(order.size())));
    const qint64 pagesOffset = pdf.size() + update.size();
    update += QByteArray::number(pagesNumber) + " 0 obj\n" + newPages + "\nendobj\n";

    const qint64 xref = pdf.size() + update.size();
    // Two subsections: the page list under its old number, which replaces the earlier version,
    // then the copies, numbered without gaps from the old /Size in the order of newOffsets.
    update += "xref\n" + QByteArray::number(pagesNumber) + " 1\n" + XRefEntry(pagesOffset);
    update += QByteArray::number(size) + ' ' + QByteArray::number(qint64(newOffsets.size())) + '\n';
    for (qint64 offset : newOffsets)
        update += XRefEntry(offset);
    // /Size is one past the highest number in use, 11 after copies 9 and 10.
    update +=
        "trailer\n<<\n/Size " + QByteArray::number(next) + "\n/Root " + QByteArray::number(root) + " 0 R\n";
    if (info >= 0)
        update += "/Info " + QByteArray::number(info) + " 0 R\n";
    // /Prev leads readers to the old table for the objects not rewritten here.
    update += "/Prev " + QByteArray::number(doc.XRef) + "\n>>\nstartxref\n" + QByteArray::number(xref) +
              "\n%%EOF\n";
    return pdf + update;
}

bool PdfIsWhole(const QByteArray& pdf)
{
    // White space after the marker is allowed; a file cut short normally lacks the marker.
    if (!pdf.trimmed().endsWith("%%EOF"))
        return false;
    try {
        const TDocument doc(pdf);
        // A block lost on the way shifts every object after it away from the
        // offset the table gives.
        for (const auto& [number, offset] : doc.Offsets)
            if (offset < 0 || !pdf.mid(offset, 24).startsWith(QByteArray::number(number) + " 0 obj"))
                return false;
    } catch (const EPrinter&) {
        return false;
    }
    return true;
}
