/*
 * Works out the keys of the PDF standard password handler and writes the encryption dictionary.
 * The settings and the file identifier must be set before Write, which derives the owner entry,
 * then the document key from it, then the user entry from that key. A reader repeats the same
 * steps, so the order and the bytes hashed are fixed by the PDF standard.
 */
#include "report/pdf/ppPDFEncrypt.h"

#include "report/foundation/ppTypes.h"
#include "report/pdf/ppYKRmd5.h"
#include "report/pdf/ppYKRrc4.h"

namespace {

const QByteArray& KeyPadding()
{
    static const QByteArray padding =
        QByteArray::fromHex("28bf4e5e4e758a4164004e56fffa01082e2e00b6d0683e802f0ca9fe6453697a");
    return padding;
}

// Fifty more rounds of MD5 over the whole digest.
QByteArray Strengthen(QByteArray aDigest)
{
    for (int i = 0; i < 50; ++i)
        aDigest = TppYKR_md5::Digest(aDigest);
    return aDigest;
}

// RC4 under the key, then nineteen more passes under the key with every
// byte XORed with the pass number.
QByteArray Rc4Passes(const QByteArray& aKey, QByteArray aData)
{
    aData = TppYKR_rc4::Crypt(aKey, aData);
    for (char i = 1; i <= 19; ++i) {
        // Each pass starts from the original key, not the last one: in pass 3 a key byte 0x5A
        // becomes 0x59.
        QByteArray key = aKey;
        for (char& b : key)
            b ^= i;
        aData = TppYKR_rc4::Crypt(key, aData);
    }
    return aData;
}

}  // namespace

TppPDFEncrypt::TppPDFEncrypt() : FEncryptSettings(std::make_unique<TppPDFEncryptSettings>()) {}

TppPDFEncrypt::~TppPDFEncrypt() = default;

void TppPDFEncrypt::SetEncryptSettings(TppPDFEncryptSettings* aValue) { FEncryptSettings->Assign(aValue); }

bool TppPDFEncrypt::Is128Bit() const { return FEncryptSettings->GetKeyLength() == kl128Bit; }

uint32_t TppPDFEncrypt::Permissions() const
{
    const TppPDFEncryptSettings& s = *FEncryptSettings;
    // The constant holds the bits that are always set. Allowing only print and copy gives
    // 0xFFFFF1D4, and allowing everything gives 0xFFFFFFFC.
    return 0xFFFFF1C0u | (s.GetAllowPrint() ? 4u : 0u) | (s.GetAllowModify() ? 8u : 0u) |
           (s.GetAllowCopy() ? 16u : 0u) | (s.GetAllowInteract() ? 32u : 0u) | (s.GetAllowExtract() ? 512u : 0u) |
           (s.GetAllowAssemble() ? 1024u : 0u) | (s.GetAllowQualityPrint() ? 2048u : 0u);
}

QByteArray TppPDFEncrypt::PasswordBytes(const QString& aPassword)
{
    // The whole password is checked, although only 32 bytes are used: a Euro sign in place 35
    // still throws.
    for (const QChar c : aPassword)
        if (c.unicode() > 0xFF)
            throw EPrintError(QStringLiteral("The PDF password holds the character \"%1\", which a reader cannot "
                                             "match: use only Latin-1 characters")
                                  .arg(c));
    return TppPDFUtils::AnsiBytes(aPassword).left(32);
}

// A 5-byte password takes 27 padding bytes, and an empty one becomes the padding itself.
QByteArray TppPDFEncrypt::Pad(const QString& aPassword) { return (PasswordBytes(aPassword) + KeyPadding()).left(32); }

QByteArray TppPDFEncrypt::OwnerKey() const
{
    QByteArray h = TppYKR_md5::Digest(Pad(FEncryptSettings->GetOwnerPassword()));
    const QByteArray user = Pad(FEncryptSettings->GetUserPassword());
    if (!Is128Bit())
        return TppYKR_rc4::Crypt(h.left(5), user);
    return Rc4Passes(Strengthen(h), user);
}

QByteArray TppPDFEncrypt::DocumentKey(const QByteArray& aOwnerKey) const
{
    const uint32_t p = Permissions();
    QByteArray input = Pad(FEncryptSettings->GetUserPassword()) + aOwnerKey;
    // The permissions go in low byte first: 0xFFFFF1D4 adds D4 F1 FF FF. They must equal the /P
    // value written.
    for (int i = 0; i < 4; ++i)
        input += static_cast<char>(p >> (8 * i));
    input += FFileID.toLatin1();
    const QByteArray h = TppYKR_md5::Digest(input);
    return Is128Bit() ? Strengthen(h) : h.left(5);
}

QByteArray TppPDFEncrypt::UserKey(const QByteArray& aDocumentKey) const
{
    if (!Is128Bit())
        return TppYKR_rc4::Crypt(aDocumentKey, KeyPadding());
    // The digest has 16 bytes, so 16 filler bytes bring the entry to 32.
    const QByteArray h = TppYKR_md5::Digest(KeyPadding() + FFileID.toLatin1());
    return Rc4Passes(aDocumentKey, h) + QByteArray(16, '0');
}

void TppPDFEncrypt::Write(TStream* aOutputStream, int32_t aReferenceNumber)
{
    TppPDFObject::Write(aOutputStream, aReferenceNumber);
    const bool aes = FEncryptSettings->GetEncryptionType() == etAES;
    // Must come before the keys are derived, since Is128Bit reads this length.
    if (aes)
        FEncryptSettings->SetKeyLength(kl128Bit);
    // Without an owner password, the user password serves for both.
    if (FEncryptSettings->GetOwnerPassword().isEmpty())
        FEncryptSettings->SetOwnerPassword(FEncryptSettings->GetUserPassword());
    const QByteArray owner = OwnerKey();
    const QByteArray key = DocumentKey(owner);
    const QByteArray user = UserKey(key);
    const QByteArray bits = Is128Bit() ? "128" : "40";
    const QByteArray version = aes ? "4" : Is128Bit() ? "2" : "1";
    const QByteArray revision = aes ? "4" : Is128Bit() ? "3" : "2";
    WriteLine(Header());
    WriteLine("<< /Filter /Standard");
    WriteLine("/V " + version);
    WriteLine("/Length " + bits);
    WriteLine("/R " + revision);
    WriteLine("/O <" + owner.toHex() + '>');
    WriteLine("/U <" + user.toHex() + '>');
    if (aes)
        for (const char* line : {"/CF <<", "/StdCF <<", "/AuthEvent /DocOpen", "/Length 128", "/CFM /AESV2 >>", ">>",
                                 "/StrF /StdCF", "/StmF /StdCF"})
            WriteLine(line);
    WriteLine("/P " + QByteArray::number(Permissions()) + " >>");
    WriteLine("endobj");
    // The standard leaves this dictionary's own strings unencrypted, so the key is set after its
    // lines are written.
    SetKey({key, FEncryptSettings->GetKeyLength(), FEncryptSettings->GetEncryptionType()});
}
