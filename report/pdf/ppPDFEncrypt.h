#pragma once
// The standard security handler: the encryption dictionary, first object of
// an encrypted file, and the document key every later object derives its
// own key from. 40-bit RC4 is revision 2, 128-bit RC4 revision 3 and AES
// always revision 4 with a 128-bit key (no reader opens a 40-bit AES file).

#include "report/pdf/ppPDFObject.h"

#include <memory>

class TppPDFEncrypt : public TppPDFObject {
public:
    TppPDFEncrypt();
    ~TppPDFEncrypt() override;

    void SetEncryptSettings(TppPDFEncryptSettings* aValue);
    // The device's identifier text, which the keys depend on.
    void SetFileID(const QString& aValue) { FFileID = aValue; }
    // Computes /O, the document key and /U, and writes the dictionary
    // unencrypted. The key is then the object's key.
    void Write(TStream* aOutputStream, int32_t aReferenceNumber) override;

    // The permission word, as the unsigned value of its 32 bits.
    uint32_t Permissions() const;
    // The text of a password in the bytes the handler hashes: Windows-1252,
    // at most 32. A character beyond Latin-1, which no reader could type the
    // same, raises EPrintError.
    static QByteArray PasswordBytes(const QString& aPassword);

private:
    QByteArray OwnerKey() const;
    QByteArray DocumentKey(const QByteArray& aOwnerKey) const;
    QByteArray UserKey(const QByteArray& aDocumentKey) const;
    // The password followed by the standard padding, cut to 32 bytes.
    static QByteArray Pad(const QString& aPassword);
    bool Is128Bit() const;

    std::unique_ptr<TppPDFEncryptSettings> FEncryptSettings;
    QString FFileID;
};
