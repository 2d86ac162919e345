#pragma once
// The indirect objects of a PDF file. An object is numbered when the
// document adds it; most write their text at that moment, the rest (page
// tree, fonts, images, annotations) keep it until the job ends. Every line
// ends with CR LF.

#include "report/foundation/ppPDFSettings.h"
#include "report/pdf/ppPDFOutput.h"
#include "report/pdf/ppPDFUtils.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>

class TStream;
class TppPDFXref;

class TppPDFObject {
public:
    TppPDFObject() = default;
    virtual ~TppPDFObject();
    TppPDFObject(const TppPDFObject&) = delete;
    TppPDFObject& operator=(const TppPDFObject&) = delete;

    // Records the stream, the position as the offset and the number; each
    // object then writes (or builds) its text.
    virtual void Write(TStream* aOutputStream, int32_t aReferenceNumber);

    TStream* GetOutputStream() const { return FOutputStream; }
    int64_t GetOffset() const { return FOffset; }
    int32_t GetReferenceNumber() const { return FReferenceNumber; }
    const TppPDFKey& GetKey() const { return FKey; }
    void SetKey(const TppPDFKey& aKey) { FKey = aKey; }

protected:
    // "N 0 obj".
    QByteArray Header() const;
    void WriteLine(const QByteArray& aLine);
    void WriteMem(const QByteArray& aText);
    // An object written later than it was added starts where the output is now.
    void ResetOffset();
    // Copies a text built earlier to the output at the current position.
    void SaveText(const QByteArray& aText);
    QByteArray EncryptString(const QByteArray& aData) const;
    QByteArray EncryptStream(const QByteArray& aData) const;
    // A text as a hexadecimal string, encrypted: hex needs no escapes.
    QByteArray EncryptHex(const QString& aText) const;
    // A text as an escaped literal string, or in an encrypted file as an
    // encrypted hexadecimal string (a reader decrypts every string).
    QByteArray TextString(const QString& aText) const;
    // "<< ... /Length nnn /Filter f >> stream ... endstream endobj" of data
    // already compressed, as one text; the head holds the other entries. An
    // empty filter writes the data as it is, without a /Filter entry.
    QByteArray StreamText(const QByteArray& aDictionaryHead, const QByteArray& aCompressedData,
                          const QByteArray& aFilter = "/FlateDecode") const;

private:
    TStream* FOutputStream = nullptr;
    int64_t FOffset = 0;
    TppPDFKey FKey;
    int32_t FReferenceNumber = 0;
};

class TppPDFProcSet : public TppPDFObject {
public:
    void Write(TStream* aOutputStream, int32_t aReferenceNumber) override;
};

class TppPDFGState : public TppPDFObject {
public:
    void Write(TStream* aOutputStream, int32_t aReferenceNumber) override;
};

class TppPDFInfo : public TppPDFObject {
public:
    void Write(TStream* aOutputStream, int32_t aReferenceNumber) override;

    // "D:yyyymmddhhnnss+hh'mm" with the zone's real offset at that moment,
    // summer time included.
    static QString FormatCreationDate(const QDateTime& aDate);
    // An empty text, the text's ASCII bytes when it is printable ASCII, else
    // FE FF and its UTF-16 big-endian bytes: every character survives.
    static QByteArray TextBytes(const QString& aText);

    QString Author, Creator, Keywords, Subject, Title;
    QDateTime CreationDate;
    bool AddDate = true;
};

class TppPDFCatalog : public TppPDFObject {
public:
    void Write(TStream* aOutputStream, int32_t aReferenceNumber) override;

    bool PDFA = false;
    bool FormPDF = false;
    int32_t PageTreeRef = 0;
    int32_t AcroFormRef = 0;
    int32_t MetadataRef = 0;
    int32_t OutputIntentRef = 0;
};

// The page tree: its kids are gathered in memory and written after the
// last page.
class TppPDFPageTree : public TppPDFObject {
public:
    void StartPageTree();
    void AddPageChild(int32_t aReference);
    void EndPageTree();

private:
    QByteArray FBuffer;
    int32_t FCount = 0;
};

// A page's content stream: its dictionary goes out when the page starts,
// its data (compressed, always) when the page is complete. The data is
// gathered and compressed in the document's content buffer, shared by
// every page.
class TppPDFContent : public TppPDFObject {
public:
    TppPDFContent(TCompressionLevel aCompressionLevel, TppPDFXref& aXref);
    ~TppPDFContent() override;

    void StartContentStream();
    // The page's commands are all drawn: its content compresses on while
    // the next page is made, until the stream is ended.
    void CompleteContentStream() { FBuffer.Complete(); }
    void EndContentStream();

    TStream* GetMemoryStream() const { return &FBuffer; }

private:
    TCompressionLevel FCompressionLevel;
    TppPDFContentBuffer& FBuffer;
    int64_t FLengthPosition = 0;
};

class TppPDFPage : public TppPDFObject {
public:
    // Writes the page dictionary: the images and annotations of the page
    // being written, every font known so far.
    void CreatePage(TppPDFXref& aXref);

    int32_t PageTreeReference = 0;
    int32_t ProcSetReference = 0;
    int32_t GStateReference = 0;
    int32_t ContentReference = 0;
    double PageHeight = 0;
    int32_t PageWidth = 0;
    int32_t PageNo = 0;
};
