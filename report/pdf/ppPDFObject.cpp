/*
 * Puts a PDF's indirect objects into the output, from the shared base down to single pages. The
 * base Write comes first for each object, since the header, the output calls and the encryption
 * read what it stores. Some objects put out their text within Write; the page tree gathers its
 * text in memory and saves it at the end under a fresh offset. A content stream goes out in two
 * halves, before and after the page is drawn, with its length patched in last.
 */
#include "report/pdf/ppPDFObject.h"

#include "platform/rtl/Streams.h"
#include "report/pdf/ppPDFAction.h"
#include "report/pdf/ppPDFFont.h"
#include "report/pdf/ppPDFXObject.h"
#include "report/pdf/ppPDFXRef.h"

#include <QSet>

namespace {

// Room for the length of any stream the writer makes, patched in place.
constexpr int32_t ppLengthPlaceholder = 9;

// Spaces fill the right side up to nine characters, so 1234 is followed by five of them. PDF reads
// a run of white space as one separator, so the padding does no harm.
QByteArray PaddedLength(int64_t aLength)
{
    return QByteArray::number(aLength).leftJustified(ppLengthPlaceholder, ' ');
}

} // namespace

// ---------------------------------------------------------------------------
// TppPDFObject

TppPDFObject::~TppPDFObject() = default;

// Overrides call this before they write. A null stream is accepted here and gives offset 0, but
// WriteLine, WriteMem and ResetOffset dereference the stream and need a real one.
void TppPDFObject::Write(TStream* aOutputStream, int32_t aReferenceNumber)
{
    FOutputStream = aOutputStream;
    FOffset = aOutputStream ? aOutputStream->GetPosition() : 0;
    FReferenceNumber = aReferenceNumber;
}

QByteArray TppPDFObject::Header() const
{
    return QByteArray::number(FReferenceNumber) + " 0 obj";
}

void TppPDFObject::WriteLine(const QByteArray& aLine)
{
    TppPDFUtils::WriteLine(*FOutputStream, aLine);
}

void TppPDFObject::WriteMem(const QByteArray& aText)
{
    TppPDFUtils::WriteMem(*FOutputStream, aText);
}

void TppPDFObject::ResetOffset()
{
    FOffset = FOutputStream->GetPosition();
}

// The offset is taken again before the text goes out, so it marks the object's first byte and not
// the place where Write was called.
void TppPDFObject::SaveText(const QByteArray& aText)
{
    ResetOffset();
    WriteMem(aText);
}

QByteArray TppPDFObject::EncryptString(const QByteArray& aData) const
{
    return TppPDFUtils::EncryptString(aData, FKey, FReferenceNumber);
}

QByteArray TppPDFObject::EncryptHex(const QString& aText) const
{
    return '<' + EncryptString(TppPDFUtils::AnsiBytes(aText)).toHex() + '>';
}

QByteArray TppPDFObject::TextString(const QString& aText) const
{
    if (!FKey.EncryptionKey.isEmpty())
        return EncryptHex(aText);
    return '(' + TppPDFUtils::AnsiBytes(TppPDFUtils::ProcessText(aText)) + ')';
}

QByteArray TppPDFObject::EncryptStream(const QByteArray& aData) const
{
    return TppPDFUtils::EncryptStream(aData, FKey, FReferenceNumber);
}

QByteArray TppPDFObject::StreamText(const QByteArray& aDictionaryHead, const QByteArray& aCompressedData,
                                    const QByteArray& aFilter) const
{
    // Encryption comes before the length is taken, because /Length must count the bytes that stand
    // in the file and encrypted data can be longer.
    const QByteArray data = EncryptStream(aCompressedData);
    // The head must open the dictionary with << and end its last line, since /Length is appended
    // straight to it.
    QByteArray text = Header() + "\r\n" + aDictionaryHead;
    text += "/Length " + PaddedLength(data.size()) + "\r\n";
    if (!aFilter.isEmpty())
        text += "/Filter " + aFilter + "\r\n";
    text += ">>\r\nstream\r\n";
    text += data;
    text += "\r\nendstream\r\nendobj\r\n";
    return text;
}

// ---------------------------------------------------------------------------
// Document-level objects

void TppPDFProcSet::Write(TStream* aOutputStream, int32_t aReferenceNumber)
{
    TppPDFObject::Write(aOutputStream, aReferenceNumber);
    WriteLine(Header());
    WriteLine("[/PDF /Text /ImageB /ImageC /ImageI]");
    WriteLine("endobj");
}

void TppPDFGState::Write(TStream* aOutputStream, int32_t aReferenceNumber)
{
    TppPDFObject::Write(aOutputStream, aReferenceNumber);
    WriteLine(Header());
    WriteLine("<< /Type /ExtGState");
    WriteLine("/SA true");
    WriteLine(">>");
    WriteLine("endobj");
}

QString TppPDFInfo::FormatCreationDate(const QDateTime& aDate)
{
    return QStringLiteral("D:") + aDate.toString(QStringLiteral("yyyyMMddHHmmss")) +
           TppPDFUtils::UtcOffset(aDate, u'\'');
}

QByteArray TppPDFInfo::TextBytes(const QString& aText)
{
    bool printable = true;
    for (const QChar c : aText)
        printable = printable && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    // An empty text passes the loop and gives no bytes, not even the FE FF mark. A single
    // character outside 20 to 7E hex, a tab included, sends the whole text to UTF-16: U+00E9 alone
    // becomes FE FF 00 E9.
    if (printable)
        return aText.toLatin1();
    QByteArray bytes("\xFE\xFF", 2);
    for (const QChar c : aText) {
        bytes += static_cast<char>(c.unicode() >> 8);
        bytes += static_cast<char>(c.unicode() & 0xFF);
    }
    return bytes;
}

void TppPDFInfo::Write(TStream* aOutputStream, int32_t aReferenceNumber)
{
    TppPDFObject::Write(aOutputStream, aReferenceNumber);
    auto hex = [this](const QString& aText) {
        const QByteArray bytes = TextBytes(aText);
        const QByteArray digits = EncryptString(bytes).toHex();
        // The mark is looked for in the plain bytes, so the choice of upper-case digits does not
        // depend on encryption.
        return '<' + (bytes.startsWith("\xFE\xFF") ? digits.toUpper() : digits) + '>';
    };
    WriteLine(Header());
    WriteLine("<< /Creator " + hex(Creator));
    if (AddDate)
        WriteLine("/CreationDate " + hex(FormatCreationDate(CreationDate)));
    WriteLine("/Title " + hex(Title));
    WriteLine("/Author " + hex(Author));
    WriteLine("/Producer " + hex(QStringLiteral("Folioforge")));
    WriteLine("/Keywords " + hex(Keywords));
    WriteLine("/Subject " + hex(Subject) + " >>");
    WriteLine("endobj");
}

// The numbers go out as they stand, so they must be set before Write: the page tree's in every
// case, the others only when PDFA or FormPDF is set.
void TppPDFCatalog::Write(TStream* aOutputStream, int32_t aReferenceNumber)
{
    TppPDFObject::Write(aOutputStream, aReferenceNumber);
    WriteLine(Header());
    WriteLine("<< /Type /Catalog");
    if (PDFA) {
        WriteLine("/Metadata " + QByteArray::number(MetadataRef) + " 0 R");
        WriteLine("/OutputIntents [" + QByteArray::number(OutputIntentRef) + " 0 R]");
        WriteLine("/MarkInfo << /Marked true >>");
    }
    if (FormPDF)
        WriteLine("/AcroForm " + QByteArray::number(AcroFormRef) + " 0 R");
    WriteLine("/Pages " + QByteArray::number(PageTreeRef) + " 0 R");
    WriteLine(">>");
    WriteLine("endobj");
}

// ---------------------------------------------------------------------------
// TppPDFPageTree

void TppPDFPageTree::StartPageTree()
{
    // Header needs the object's number, so Write must have run. Pages can then name the tree as
    // their parent before its text is in the file.
    FBuffer = Header() + "\r\n<< /Type /Pages\r\n/Kids[\r\n";
    FCount = 0;
}

void TppPDFPageTree::AddPageChild(int32_t aReference)
{
    FBuffer += QByteArray::number(aReference) + " 0 R\r\n";
    ++FCount;
}

void TppPDFPageTree::EndPageTree()
{
    // The kids hang directly under this one node, so the number of references added serves as
    // /Count: three pages give three kid lines and /Count 3.
    FBuffer += "]\r\n/Count " + QByteArray::number(FCount) + "\r\n>>\r\nendobj\r\n";
    SaveText(FBuffer);
    FBuffer.clear();
}

// ---------------------------------------------------------------------------
// TppPDFContent

TppPDFContent::TppPDFContent(TCompressionLevel aCompressionLevel, TppPDFXref& aXref)
    : FCompressionLevel(aCompressionLevel), FBuffer(aXref.GetContentBuffer())
{
}

TppPDFContent::~TppPDFContent() = default;

void TppPDFContent::StartContentStream()
{
    // Start empties the buffer the pages share, so the previous page's stream must be ended first.
    // The length is still unknown here; nine spaces hold its place and FLengthPosition remembers
    // where they begin.
    FBuffer.Start(FCompressionLevel);
    WriteLine(Header());
    WriteMem("<< /Length ");
    FLengthPosition = GetOutputStream()->GetPosition();
    WriteLine(QByteArray(ppLengthPlaceholder, ' '));
    WriteLine("/Filter /FlateDecode");
    WriteLine(">>");
    // Nothing else may go to the output until EndContentStream, as the data must follow this line
    // directly.
    WriteLine("stream");
}

void TppPDFContent::EndContentStream()
{
    const QByteArray data = EncryptStream(FBuffer.Compressed());
    WriteMem(data);
    WriteLine(QByteArray());
    WriteLine("endstream");
    WriteLine("endobj");
    TStream& output = *GetOutputStream();
    // The end is kept so that the output can return to it after the digits are put over the first
    // spaces; otherwise the next object would overwrite this one. A size of 4321 leaves five
    // spaces.
    const int64_t end = output.GetPosition();
    output.SetPosition(FLengthPosition);
    TppPDFUtils::WriteMem(output, QByteArray::number(data.size()));
    output.SetPosition(end);
}

// ---------------------------------------------------------------------------
// TppPDFPage

void TppPDFPage::CreatePage(TppPDFXref& aXref)
{
    // Call this once the page's images, fonts and actions are registered, as the lists are read
    // only here. The page count tells which page is meant: at 3, images and actions marked 3 are
    // listed and those marked 2 are passed over.
    WriteLine(Header());
    WriteLine("<< /Type /Page");
    WriteLine("/Parent " + QByteArray::number(PageTreeReference) + " 0 R");
    WriteLine("/MediaBox [0 0 " + QByteArray::number(PageWidth) + ' ' + TppPDFUtils::FormatValue(PageHeight) + ']');
    WriteLine("/Resources <<");
    WriteLine("/XObject <<");
    TppPDFImageManager& images = aXref.GetPDFImageManager();
    QSet<QString> listed;
    for (int32_t i = 0; i < images.GetPDFImageCount(); ++i) {
        const TppPDFImage& image = images.GetPDFImageForIndex(i);
        // An image painted twice on the page is one resource.
        if (image.ImagePage != aXref.GetPageCount() || listed.contains(image.ImageName))
            continue;
        listed.insert(image.ImageName);
        WriteLine('/' + TppPDFUtils::AnsiBytes(image.ImageName) + ' ' + QByteArray::number(image.ReferenceNumber) +
                  " 0 R");
    }
    WriteLine(">>");
    WriteLine("/Font <<");
    TppPDFFontManager& fonts = aXref.GetPDFFontManager();
    for (int32_t i = 0; i < fonts.GetPDFFontCount(); ++i) {
        TppPDFFont& font = fonts.GetPDFFontForIndex(i);
        WriteLine('/' + TppPDFUtils::AnsiBytes(font.GetResourceName()) + ' ' +
                  QByteArray::number(font.GetReferenceNumber()) + " 0 R");
    }
    WriteLine(">>");
    WriteLine("/ProcSet " + QByteArray::number(ProcSetReference) + " 0 R");
    WriteLine("/ExtGState << /GS1 " + QByteArray::number(GStateReference) + " 0 R >>");
    WriteLine(">>");
    WriteLine("/Annots [");
    for (int32_t i = 0; i < aXref.GetPDFActionCount(); ++i) {
        const TppPDFAction& action = aXref.GetPDFActionForIndex(i);
        if (action.ActionPage == aXref.GetPageCount())
            WriteLine(QByteArray::number(action.GetReferenceNumber()) + " 0 R");
    }
    WriteLine("]");
    WriteLine("/Contents " + QByteArray::number(ContentReference) + " 0 R");
    WriteLine(">>");
    WriteLine("endobj");
}
