/*
 * Writes a small two-command PDF under different encryption settings and checks the result in two
 * ways: by looking for exact bytes in the file, and by having outside tools open it with and
 * without its passwords. The first two tests share one path, in which a page is built, the
 * settings are filled in, the file is written and its path goes back to the test. The last test
 * writes no file and calls the key, string and password helpers directly. When qpdf or pikepdf is
 * not installed, the test that needs it ends as skipped, after the byte checks it has already
 * made.
 */
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppTypes.h"
#include "report/pdf/ppPDFEncrypt.h"
#include "report/pdf/ppYKRmd5.h"
#include "report/pdf/ppYKRrc4.h"
#include "tests/report/pdf/PdfTestSupport.h"
#include "tests/support/TestOutput.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TppPage> EncryptTextPage()
{
    auto page = MakePdfPage(1);
    auto* text = new TppDrawText(nullptr);
    text->SetLeft(20000);
    text->SetTop(20000);
    text->SetWidth(120000);
    text->SetHeight(8000);
    text->GetFont()->SetName(QStringLiteral("Arial"));
    text->SetText(QStringLiteral("Proposta de preços sigilosa"));
    text->SetParent(page.get());
    auto* field = new TppDrawText(nullptr);
    field->SetLeft(20000);
    field->SetTop(40000);
    field->SetWidth(60000);
    field->SetHeight(6000);
    field->GetFont()->SetName(QStringLiteral("Arial"));
    field->SetText(QStringLiteral("Valor (R$) 1.234,56"));
    field->SetFormField(true);
    field->SetFormFieldType(fftText);
    // SetParent puts the command on the page; until then nothing links the two.
    field->SetParent(page.get());
    return page;
}

// The owner password is "dono" in every file, so callers pass only the user password, which may be
// empty.
QString WriteEncrypted(const QString& aName, TppKeyLengthType aKeyLength, TppEncryptionType aType,
                       const QString& aUser, const std::function<void(TppPDFEncryptSettings&)>& aAllow = {})
{
    TppPDFSettings settings;
    TppPDFEncryptSettings& encrypt = *settings.GetEncryptSettings();
    encrypt.SetEnabled(true);
    encrypt.SetEncryptionType(aType);
    encrypt.SetKeyLength(aKeyLength);
    encrypt.SetUserPassword(aUser);
    encrypt.SetOwnerPassword(QStringLiteral("dono"));
    // Runs after the other encryption settings, so a caller can override them; an empty
    // std::function would throw if called.
    if (aAllow)
        aAllow(encrypt);
    settings.SetAuthor(QStringLiteral("Fornecedor Ltda"));
    // WritePdf gets a bare pointer, so the page has to stay alive here until it returns.
    const auto page = EncryptTextPage();
    const QString fileName = TestOutput::FilePath(aName);
    WritePdf(fileName, {page.get()}, &settings);
    return fileName;
}

TEST(PDFEncrypt, FilesOpenWithTheirPasswordsInEveryCipher)
{
    const struct {
        const char* Name;
        TppKeyLengthType KeyLength;
        TppEncryptionType Type;
        const char* User;
        const char* Dictionary;
        // Pieces split at '|', each of which must occur in qpdf's output. P = -4 is 0xFFFFFFFC
        // read as a signed number: every bit set but the lowest two.
        const char* Shown;
    } cases[] = {
        {"rc4-40.pdf", kl40Bit, etRC4, "leitor", "/V 1\r\n/Length 40\r\n/R 2", "R = 2|P = -4"},
        {"rc4-128.pdf", kl128Bit, etRC4, "leitor", "/V 2\r\n/Length 128\r\n/R 3", "R = 3|P = -4"},
        {"aes-128.pdf", kl128Bit, etAES, "leitor", "/V 4\r\n/Length 128\r\n/R 4",
         "R = 4|P = -4|stream encryption method: AESv2|string encryption method: AESv2"},
        // A 40-bit AES file opens in no reader: it is written with 128 bits.
        {"aes-40.pdf", kl40Bit, etAES, "leitor", "/V 4\r\n/Length 128\r\n/R 4", "R = 4|AESv2"},
        {"rc4-128-open.pdf", kl128Bit, etRC4, "", "/V 2\r\n/Length 128\r\n/R 3", "R = 3|User password = \n"},
    };
    for (const auto& c : cases) {
        const QString user = QString::fromLatin1(c.User);
        const QString fileName = WriteEncrypted(QString::fromLatin1(c.Name), c.KeyLength, c.Type, user);
        const QByteArray file = ReadFile(fileName);
        EXPECT_FALSE(file.contains("Proposta")) << c.Name;
        EXPECT_TRUE(file.contains("/Encrypt 1 0 R")) << c.Name;
        EXPECT_TRUE(file.contains(c.Dictionary)) << c.Name;
        EXPECT_TRUE(file.contains("/ID[  <")) << c.Name;
        const QString password = QStringLiteral("--password=") + user;
        const TToolResult shown = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), password, fileName});
        // GTEST_SKIP returns from the whole test, so without qpdf only the first case gets its
        // byte checks.
        if (!shown.Found)
            GTEST_SKIP() << "qpdf is not installed";
        for (const QString& expected : QString::fromLatin1(c.Shown).split(u'|'))
            EXPECT_TRUE(shown.Output.contains(expected)) << c.Name << ": " << shown.Output.toStdString();
        const QString plain = TestOutput::FilePath(QString::fromLatin1(c.Name).replace(".pdf", "-decrypted.pdf"));
        // Both passwords decrypt to the same path, so each result is checked before the next one
        // overwrites it.
        for (const QString& pw : {user, QStringLiteral("dono")}) {
            const TToolResult decrypted = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--password=") + pw,
                                                                           QStringLiteral("--decrypt"), fileName, plain});
            EXPECT_EQ(decrypted.ExitCode, 0) << c.Name << ' ' << pw.toStdString() << decrypted.Errors.toStdString();
            ExpectQpdfClean(plain);
        }
        const TToolResult text = RunTool(QStringLiteral("pdftotext"),
                                         {QStringLiteral("-upw"), user, fileName, QStringLiteral("-")});
        // Without pdftotext only this check is dropped; the loop goes on.
        if (text.Found) {
            EXPECT_TRUE(text.Output.contains(QStringLiteral("Proposta de preços sigilosa"))) << c.Name;
        }
        // A reader given no password tries the empty one, so a file with an empty user password
        // opens and only the others can be refused.
        if (!user.isEmpty()) {
            const TToolResult refused = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), fileName});
            EXPECT_NE(refused.ExitCode, 0) << c.Name;
        }
    }
}

TEST(PDFEncrypt, EachPermissionIsItsOwnBit)
{
    using TSet = void (TppPDFEncryptSettings::*)(bool);
    const struct {
        const char* Name;
        TSet Set;
        uint32_t Bit;
    } cases[] = {
        {"print", &TppPDFEncryptSettings::SetAllowPrint, 4},
        {"modify", &TppPDFEncryptSettings::SetAllowModify, 8},
        {"copy", &TppPDFEncryptSettings::SetAllowCopy, 16},
        {"interact", &TppPDFEncryptSettings::SetAllowInteract, 32},
        {"extract", &TppPDFEncryptSettings::SetAllowExtract, 512},
        {"assemble", &TppPDFEncryptSettings::SetAllowAssemble, 1024},
        {"quality", &TppPDFEncryptSettings::SetAllowQualityPrint, 2048},
    };
    // Empty when pikepdf is missing. The loop then still checks the bytes of every case, and the
    // skip waits until after it.
    const QString python = PythonWith(QStringLiteral("pikepdf"));
    for (const auto& c : cases) {
        // Everything allowed but the one permission.
        const QString fileName = WriteEncrypted(QStringLiteral("deny-%1.pdf").arg(c.Name), kl128Bit, etAES,
                                                QStringLiteral("leitor"),
                                                [&](TppPDFEncryptSettings& s) { (s.*c.Set)(false); });
        // Starts from all permissions, 0xFFFFFFFC, and clears one bit: for "print", 4294967292
        // becomes 4294967288.
        const uint32_t p = 4294967292u & ~c.Bit;
        // The closing " >>" ties the match to the whole number and to /P being the dictionary's
        // last entry.
        EXPECT_TRUE(ReadFile(fileName).contains("/P " + QByteArray::number(p) + " >>")) << c.Name;
        if (python.isEmpty())
            continue;
        // Reads the file with each password, then with none, which must raise PasswordError. The
        // mask turns a signed P into the unsigned form used above: -8 becomes 4294967288.
        const QString script = QStringLiteral(
            "import pikepdf,sys\n"
            "for pw in ('leitor','dono'):\n"
            "  pdf=pikepdf.open(sys.argv[1],password=pw)\n"
            "  print(pw, pdf.docinfo['/Producer'], pdf.encryption.P & 0xffffffff)\n"
            "try:\n"
            "  pikepdf.open(sys.argv[1]); print('opened')\n"
            "except pikepdf.PasswordError: print('refused')\n");
        const TToolResult run = RunTool(python, {QStringLiteral("-c"), script, fileName});
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        // One arg() call fills both %1 places, so both passwords must show the same permissions
        // and a readable /Producer.
        EXPECT_EQ(run.Output.trimmed(), QStringLiteral("leitor Folioforge %1\ndono Folioforge %1\nrefused").arg(p))
            << c.Name;
    }
    if (python.isEmpty())
        GTEST_SKIP() << "python3-pikepdf is not installed";
}

TEST(PDFEncrypt, KeysFollowTheHandlersSteps)
{
    // Object keys: the document key's MD5 with the number's three bytes and
    // the generation's two; AES adds "sAlT".
    const QByteArray documentKey = QByteArray::fromHex("0102030405");
    TppPDFKey key{documentKey, kl40Bit, etRC4};
    // Object 2 gives the bytes 02 00 00, then 00 00 for the generation. The 5-byte key plus those
    // five makes a 10-byte object key, hence left(10).
    EXPECT_EQ(TppPDFUtils::ObjectKey(key, 2),
              TppYKR_md5::Digest(documentKey + QByteArray("\x02\x00\x00\x00\x00", 5)).left(10));
    // From here on key is the AES one, which the string checks below reuse. 16 + 5 would exceed
    // the digest, so all 16 bytes of the MD5 are kept.
    key = {QByteArray(16, 'k'), kl128Bit, etAES};
    // The number goes in low byte first, 0x030201 as 01 02 03. The explicit length 9 is needed
    // because the zero bytes would otherwise end the literal.
    EXPECT_EQ(TppPDFUtils::ObjectKey(key, 0x030201),
              TppYKR_md5::Digest(QByteArray(16, 'k') + QByteArray("\x01\x02\x03\x00\x00sAlT", 9)));
    // RC4 keeps the length; AES adds a vector and 1 to 16 bytes of padding,
    // and never repeats a vector.
    EXPECT_EQ(TppPDFUtils::EncryptString("abc", {documentKey, kl40Bit, etRC4}, 2).size(), 3);
    // The sizes sit on both sides of a 16-byte block: 15 gives 16 + 16 = 32 bytes, while 16 needs
    // a full extra block of padding and gives 16 + 32 = 48. Empty input stays empty, without even
    // a vector.
    for (int size : {0, 1, 15, 16, 17}) {
        const QByteArray data(size, 'x');
        const QByteArray out = TppPDFUtils::EncryptString(data, key, 5);
        EXPECT_EQ(out.size(), size == 0 ? 0 : 16 + (size / 16 + 1) * 16) << size;
    }
    EXPECT_NE(TppPDFUtils::EncryptString("abc", key, 5), TppPDFUtils::EncryptString("abc", key, 5));
    // A default-built key means no encryption: the text comes back unchanged.
    EXPECT_EQ(TppPDFUtils::EncryptString("abc", TppPDFKey{}, 5), QByteArray("abc"));
    // Passwords: Windows-1252 bytes, at most 32; beyond Latin-1 refused.
    EXPECT_EQ(TppPDFEncrypt::PasswordBytes(QStringLiteral("ção")), QByteArray("\xE7\xE3o"));
    EXPECT_EQ(TppPDFEncrypt::PasswordBytes(QString(40, u'a')).size(), 32);
    // The euro sign has a Windows-1252 byte, but its code point lies above U+00FF, so it throws
    // instead of being converted.
    EXPECT_THROW(TppPDFEncrypt::PasswordBytes(QStringLiteral("\u20AC")), EPrintError);
}

} // namespace
