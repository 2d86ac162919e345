/*
 * Produces the metadata, output intent and colour profile objects of an archive PDF. The XMP
 * packet is assembled from the document settings, with their text filtered and escaped for XML.
 * The output intent refers to the profile as the object right after it and adds that object
 * itself. The profile's bytes are computed from the sRGB primaries, white points and tone curve,
 * registered once as a resource and fetched from there when the profile object is written.
 */
#include "report/pdf/ppPDFMetaData.h"

#include "platform/graphics/Resources.h"
#include "report/foundation/ppPDFSettings.h"
#include "report/pdf/ppPDFXRef.h"

#include <QHash>

#include <array>
#include <cmath>
#include <mutex>

// ---------------------------------------------------------------------------
// TppPDFMetaData

namespace {

// Room the packet keeps for editing in place: 20 lines of 100 spaces.
constexpr int32_t ppPaddingLines = 20;

// The characters XML 1.0 allows. Other control characters, surrogates, U+FFFE and U+FFFF are not
// allowed even as references, so escaping could not save them.
bool IsXMLCharacter(char32_t aCode)
{
    return aCode == 0x9 || aCode == 0xA || aCode == 0xD || (aCode >= 0x20 && aCode <= 0xD7FF) ||
           (aCode >= 0xE000 && aCode <= 0xFFFD) || (aCode >= 0x10000 && aCode <= 0x10FFFF);
}

} // namespace

// Drops forbidden characters without a replacement. Going through code points keeps a valid
// surrogate pair together as one character.
QString TppPDFMetaData::XMLCharacters(const QString& aText)
{
    QString result;
    result.reserve(aText.size());
    for (const char32_t code : aText.toUcs4())
        if (IsXMLCharacter(code))
            result += QString::fromUcs4(&code, 1);
    return result;
}

// Escaping byte by byte is sound because every byte of a multi-byte UTF-8 sequence is 0x80 or
// above and cannot equal one of the cases. Quotes stay as they are, so the result suits element
// content but not attribute values.
QByteArray TppPDFMetaData::XMLText(const QString& aText)
{
    QByteArray result;
    for (const char c : XMLCharacters(aText).toUtf8()) {
        switch (c) {
        case '&': result += "&amp;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        // A reader would turn a bare CR into LF; the reference keeps it.
        case '\r': result += "&#xD;"; break;
        default: result += c;
        }
    }
    return result;
}

QString TppPDFMetaData::FormatDate(const QDateTime& aDate)
{
    return aDate.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + TppPDFUtils::UtcOffset(aDate, u':');
}

QByteArray TppPDFMetaData::XMPPacket() const
{
    const TppPDFSettings& settings = *PDFSettings;
    // The bytes in the first line are the UTF-8 byte order mark, which tells a scanner the
    // packet's encoding. The part and conformance entries together declare PDF/A-1b.
    const QByteArray lines[] = {
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>",
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">",
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">",
        "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">",
        "<pdfaid:part>1</pdfaid:part>",
        "<pdfaid:conformance>B</pdfaid:conformance>",
        "</rdf:Description>",
        "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">",
        "<pdf:Producer>Folioforge</pdf:Producer>",
        "<pdf:Keywords>" + XMLText(settings.GetKeywords()) + "</pdf:Keywords>",
        "<pdf:PDFVersion>1.4</pdf:PDFVersion>",
        "</rdf:Description>",
        "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">",
        "<xmp:CreatorTool>" + XMLText(settings.GetCreator()) + "</xmp:CreatorTool>",
        "<xmp:CreateDate>" + FormatDate(CreationDate).toLatin1() + "</xmp:CreateDate>",
        "</rdf:Description>",
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">",
        "<dc:format>application/pdf</dc:format>",
        "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + XMLText(settings.GetTitle()) +
            "</rdf:li></rdf:Alt></dc:title>",
        "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" + XMLText(settings.GetSubject()) +
            "</rdf:li></rdf:Alt></dc:description>",
        "<dc:creator><rdf:Seq><rdf:li>" + XMLText(settings.GetAuthor()) + "</rdf:li></rdf:Seq></dc:creator>",
        "</rdf:Description>",
        "</rdf:RDF>",
        "</x:xmpmeta>",
    };
    QByteArray packet;
    for (const QByteArray& line : lines)
        packet += line + "\r\n";
    // Each line is 102 bytes with its line end, 2040 bytes in all. An editor can use this room to
    // lengthen the metadata without moving anything after it.
    for (int32_t i = 0; i < ppPaddingLines; ++i)
        packet += QByteArray(100, ' ') + "\r\n";
    // The value w marks the packet as writable in place.
    return packet + "<?xpacket end=\"w\"?>\r\n";
}

void TppPDFMetaData::Write(TStream* aOutputStream, int32_t aReferenceNumber)
{
    TppPDFObject::Write(aOutputStream, aReferenceNumber);
    // The packet is passed on uncompressed, so that tools can find it by scanning the file without
    // parsing the PDF.
    WriteMem(StreamText("<<\r\n/Type /Metadata\r\n/Subtype /XML\r\n", XMPPacket(), {}));
}

// ---------------------------------------------------------------------------
// TppPDFOutputIntent, TppPDFOutputProfile

void TppPDFOutputIntent::Write(TStream* aOutputStream, int32_t aReferenceNumber)
{
    TppPDFObject::Write(aOutputStream, aReferenceNumber);
    WriteLine(Header());
    WriteLine("<<");
    WriteLine("/Type /OutputIntent");
    WriteLine("/S /GTS_PDFA1");
    // The profile must get the very next number; no other object may be added between this one and
    // the AddObject call below.
    WriteLine("/DestOutputProfile " + QByteArray::number(aReferenceNumber + 1) + " 0 R");
    WriteLine("/OutputConditionIdentifier (sRGB IEC61966-2.1)");
    WriteLine(">>");
    WriteLine("endobj");
    FPDFXRef.AddObject(std::make_unique<TppPDFOutputProfile>());
}

void TppPDFOutputProfile::Write(TStream* aOutputStream, int32_t aReferenceNumber)
{
    TppPDFObject::Write(aOutputStream, aReferenceNumber);
    // Registration has to come before the lookup; repeated calls do no harm.
    ppRegisterSRGBProfile();
    WriteMem(StreamText("<<\r\n/N 3\r\n", FindResource(QString::fromLatin1(ppSRGBProfileResource)).value(), {}));
}

// ---------------------------------------------------------------------------
// The sRGB profile

namespace {

using TVector = std::array<double, 3>;
using TMatrix = std::array<TVector, 3>;

TMatrix Multiply(const TMatrix& aLeft, const TMatrix& aRight)
{
    TMatrix result{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                result[r][c] += aLeft[r][k] * aRight[k][c];
    return result;
}

TVector Apply(const TMatrix& aMatrix, const TVector& aVector)
{
    TVector result{};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            result[r] += aMatrix[r][k] * aVector[k];
    return result;
}

// The determinant must not be zero, as it is not checked.
TMatrix Inverse(const TMatrix& m)
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    TMatrix result;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // The cofactor of (c, r), transposed into place.
            const int r0 = (c + 1) % 3, r1 = (c + 2) % 3, c0 = (r + 1) % 3, c1 = (r + 2) % 3;
            result[r][c] = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / det;
        }
    return result;
}

// Gives XYZ at a luminance of 1; aY must not be zero. The point (0.3127, 0.3290) becomes about
// (0.9505, 1, 1.0891).
TVector XYZFromChromaticity(double aX, double aY)
{
    return {aX / aY, 1.0, (1.0 - aX - aY) / aY};
}

// The sRGB primaries' XYZ under D50, the profile connection space's
// illuminant, by the Bradford adaptation from D65: one column a primary.
TMatrix AdaptedColorants(const TVector& aSourceWhite, const TVector& aPCSWhite)
{
    const TMatrix primaries = {XYZFromChromaticity(0.64, 0.33), XYZFromChromaticity(0.30, 0.60),
                               XYZFromChromaticity(0.15, 0.06)};
    TMatrix columns{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            columns[r][c] = primaries[c][r];
    // Scale each primary so that full RGB gives the white point.
    const TVector scale = Apply(Inverse(columns), aSourceWhite);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            columns[r][c] *= scale[c];
    const TMatrix bradford = {TVector{0.8951, 0.2664, -0.1614}, TVector{-0.7502, 1.7135, 0.0367},
                              TVector{0.0389, -0.0685, 1.0296}};
    // Both whites are taken into the Bradford cone space, where the adaptation is a separate gain
    // for each channel.
    const TVector source = Apply(bradford, aSourceWhite);
    const TVector target = Apply(bradford, aPCSWhite);
    const TMatrix gain = {TVector{target[0] / source[0], 0, 0}, TVector{0, target[1] / source[1], 0},
                          TVector{0, 0, target[2] / source[2]}};
    // Read from the right: into cone space, apply the gains, back to XYZ. The three resulting
    // columns add up to aPCSWhite.
    return Multiply(Multiply(Inverse(bradford), Multiply(gain, bradford)), columns);
}

// ICC profiles store numbers with the high byte first, whatever the machine's own order.
void AppendU16(QByteArray& aBytes, uint32_t aValue)
{
    aBytes += static_cast<char>(aValue >> 8);
    aBytes += static_cast<char>(aValue & 0xFF);
}

void AppendU32(QByteArray& aBytes, uint32_t aValue)
{
    AppendU16(aBytes, aValue >> 16);
    AppendU16(aBytes, aValue & 0xFFFF);
}

// A signed number with 16 fraction bits: 0.9642 becomes 63190, or 0x0000F6D6. Negative values come
// out in two's complement.
void AppendS15Fixed16(QByteArray& aBytes, double aValue)
{
    AppendU32(aBytes, static_cast<uint32_t>(static_cast<int32_t>(std::lround(aValue * 65536.0))));
}

QByteArray XYZTag(const TVector& aXYZ)
{
    // The explicit length is needed because the literal contains zero bytes, at which a plain
    // conversion would stop.
    QByteArray tag("XYZ \0\0\0\0", 8);
    for (const double v : aXYZ)
        AppendS15Fixed16(tag, v);
    return tag;
}

QByteArray TextTag(const QByteArray& aText)
{
    return QByteArray("text\0\0\0\0", 8) + aText + '\0';
}

// The description type of version 2: ASCII, then empty Unicode and
// Macintosh script descriptions.
QByteArray DescriptionTag(const QByteArray& aText)
{
    QByteArray tag("desc\0\0\0\0", 8);
    // The count includes the terminating zero.
    AppendU32(tag, static_cast<uint32_t>(aText.size() + 1));
    tag += aText + '\0';
    AppendU32(tag, 0);
    AppendU32(tag, 0);
    AppendU16(tag, 0);
    // One count byte and the fixed field of 67 bytes for the Macintosh description, which is
    // present even when empty.
    tag += QByteArray(1 + 67, '\0');
    return tag;
}

// The sRGB tone curve as a table of 1024 points.
QByteArray CurveTag()
{
    constexpr int32_t points = 1024;
    QByteArray tag("curv\0\0\0\0", 8);
    AppendU32(tag, points);
    for (int32_t i = 0; i < points; ++i) {
        // Dividing by points - 1 makes the table end at exactly 1, so the last entry is 65535 and
        // full white is kept.
        const double v = double(i) / (points - 1);
        const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        AppendU16(tag, static_cast<uint32_t>(std::lround(linear * 65535.0)));
    }
    return tag;
}

QByteArray BuildSRGBProfile()
{
    const TVector d65 = XYZFromChromaticity(0.3127, 0.3290);
    const TVector d50 = {0.9642, 1.0, 0.8249};
    const TMatrix colorants = AdaptedColorants(d65, d50);
    const QByteArray curve = CurveTag();
    struct TTag {
        const char* Signature;
        QByteArray Data;
    };
    const TTag tags[] = {
        {"desc", DescriptionTag("sRGB IEC61966-2.1")},
        {"cprt", TextTag("No copyright, use freely")},
        {"wtpt", XYZTag(d65)},
        {"rXYZ", XYZTag({colorants[0][0], colorants[1][0], colorants[2][0]})},
        {"gXYZ", XYZTag({colorants[0][1], colorants[1][1], colorants[2][1]})},
        {"bXYZ", XYZTag({colorants[0][2], colorants[1][2], colorants[2][2]})},
        {"rTRC", curve},
        {"gTRC", curve},
        {"bTRC", curve},
    };
    constexpr int32_t headerSize = 128;
    const int32_t tagCount = static_cast<int32_t>(std::size(tags));
    // The tag table is a count and 12 bytes per tag. Nine tags take 112 bytes, so the data starts
    // at 240; offsets count from the start of the profile.
    const int32_t dataStart = headerSize + 4 + 12 * tagCount;
    QByteArray table;
    AppendU32(table, tagCount);
    QByteArray data;
    // Tags of equal contents (the three tone curves) share their bytes.
    QHash<QByteArray, int32_t> placed;
    for (const TTag& tag : tags) {
        if (!placed.contains(tag.Data)) {
            placed.insert(tag.Data, dataStart + static_cast<int32_t>(data.size()));
            data += tag.Data + QByteArray((4 - tag.Data.size() % 4) % 4, '\0');
        }
        table += tag.Signature;
        AppendU32(table, placed.value(tag.Data));
        AppendU32(table, static_cast<uint32_t>(tag.Data.size()));
    }
    QByteArray header;
    // The first field is the size of the whole profile, so the header is built after table and
    // data are complete.
    AppendU32(header, static_cast<uint32_t>(headerSize + table.size() + data.size()));
    AppendU32(header, 0);           // preferred colour management module
    AppendU32(header, 0x02100000);  // version 2.1
    header += "mntrRGB XYZ ";
    // The creation time is constant, which keeps the profile's bytes the same from run to run.
    for (const uint32_t part : {1998u, 2u, 9u, 6u, 49u, 0u})
        AppendU16(header, part);
    header += "acsp";
    header += QByteArray(4 + 4 + 4 + 4 + 8 + 4, '\0');  // platform, flags, maker, model, attributes, intent
    for (const double v : d50)
        AppendS15Fixed16(header, v);
    // The fields so far take 80 bytes; 48 zeros fill the header to its fixed 128, on which the tag
    // offsets depend.
    header += QByteArray(headerSize - header.size(), '\0');
    return header + table + data;
}

} // namespace

QByteArray ppSRGBProfile()
{
    // Built on the first call and shared by later ones; initialization of a local static is
    // thread-safe.
    static const QByteArray profile = BuildSRGBProfile();
    return profile;
}

void ppRegisterSRGBProfile()
{
    static std::once_flag once;
    std::call_once(once, [] { RegisterResource(QString::fromLatin1(ppSRGBProfileResource), ppSRGBProfile()); });
}
