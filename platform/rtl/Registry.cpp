/*
 * Keeps registry-style values in an INI file, the kind of each stored as a prefix on its text:
 * "sz:", "dword:" or "hex:". Writers build that text and hand it to WriteValue, which passes it to
 * TIniFile's write-through. Typed readers take the decoded value from ReadValue and convert the
 * kinds they know, falling back when the kind does not fit. Dates travel as floats, and floats as
 * eight raw bytes.
 */
#include "platform/rtl/Registry.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/StrFormat.h"
#include "platform/rtl/Streams.h"

#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// The key's unnamed value.
QString StoredName(const QString& ident)
{
    // The INI file refuses an empty identifier, so "@" takes its place; a caller naming "@"
    // reaches the same value.
    return ident.isEmpty() ? QStringLiteral("@") : ident;
}

// ASCII alone: QChar::isDigit takes every script's digits, which no hex
// value holds and fromHex would drop.
bool IsHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

QString EncodeBinary(const QByteArray& bytes)
{
    return QStringLiteral("hex:") + QString::fromLatin1(bytes.toHex());
}

QByteArray DoubleBytes(double value)
{
    QByteArray bytes(sizeof(double), '\0');
    // A fixed byte order lets machines of either order read the file: 1.0 is stored as
    // hex:000000000000f03f.
    const double little = qToLittleEndian(value);
    std::memcpy(bytes.data(), &little, sizeof(double));
    return bytes;
}

bool BytesDouble(const QByteArray& bytes, double& value)
{
    if (bytes.size() != sizeof(double))
        return false;
    double little;
    std::memcpy(&little, bytes.constData(), sizeof(double));
    value = qFromLittleEndian(little);
    return true;
}

QString ListedValue(const TRegValue& value)
{
    switch (value.Kind) {
    case TRegValue::String: return value.Text;
    case TRegValue::Integer: return QString::number(value.Number);
    case TRegValue::Binary: {
        QString bytes;
        // Bytes 0A and FF list as "0A FF ", the last blank included; the cast keeps a byte above
        // 7F from counting as a negative char.
        for (const char byte : value.Bytes)
            bytes += QStringLiteral("%1 ").arg(static_cast<uint8_t>(byte), 2, 16, QLatin1Char('0')).toUpper();
        return bytes;
    }
    default: return QStringLiteral("Unknown Data Type");
    }
}

// True for the key itself and for what lies below it. The separator test keeps siblings apart:
// Software\Apple starts with Software\App but is not under it. The size test comes first, so the
// index stays in range.
bool IsSubkeyOf(const QString& candidate, const QString& key)
{
    return candidate.compare(key, Qt::CaseInsensitive) == 0 ||
           (candidate.size() > key.size() && candidate.startsWith(key, Qt::CaseInsensitive) &&
            (candidate[key.size()] == u'\\' || candidate[key.size()] == u'/'));
}

} // namespace

QString RegistryKeyFileName(const QString& rootName, const QString& keyPath)
{
    QString relative = keyPath;
    relative.replace(u'\\', u'/');
    while (relative.startsWith(u'/'))
        relative.remove(0, 1);
    // A key path never climbs out of the registry's folder.
    relative.replace(QStringLiteral(".."), QStringLiteral("__"));
    // The suffix lets a key's file stand beside the folder of its subkeys: \Software\App ends in
    // Software/App.ini, its subkey Forms in Software/App/Forms.ini.
    return GetSpecialFolderPath(sfAppData) + QStringLiteral("/velmira-registry/") + rootName + u'/' + relative +
           QStringLiteral(".ini");
}

TRegValue DecodeRegValue(const QString& stored)
{
    TRegValue value;
    // Stands until a prefix matches and the rest converts, so "dword:12x" stays Unknown.
    value.Kind = TRegValue::Unknown;
    if (stored.startsWith(QStringLiteral("sz:"))) {
        value.Kind = TRegValue::String;
        value.Text = stored.mid(3);
    } else if (stored.startsWith(QStringLiteral("dword:"))) {
        bool ok = false;
        value.Number = stored.mid(6).toInt(&ok);
        if (ok)
            value.Kind = TRegValue::Integer;
    } else if (stored.startsWith(QStringLiteral("hex:"))) {
        const QString hex = stored.mid(4);
        // An odd digit is half a byte, so "hex:0af" stays Unknown; a bare "hex:" passes both tests
        // and gives a Binary of no bytes.
        if (hex.size() % 2 == 0 && std::all_of(hex.begin(), hex.end(), IsHexDigit)) {
            value.Kind = TRegValue::Binary;
            value.Bytes = QByteArray::fromHex(hex.toLatin1());
        }
    }
    return value;
}

TRegistryIniFile::TRegistryIniFile(const QString& fileName) : TIniFile(fileName)
{
    // The base has read the file by now, a missing one as empty. The folder must exist before the
    // first write, whose lock is taken on it.
    ForceDirectories(ExtractFilePath(fileName));
}

TRegValue TRegistryIniFile::ReadValue(const QString& section, const QString& ident) const
{
    if (!ValueExists(section, StoredName(ident)))
        return {};
    // The base's ReadString is named outright: the override calls ReadValue, so a virtual call
    // would never end.
    return DecodeRegValue(TIniFile::ReadString(section, StoredName(ident), QString()));
}

// Expects text that already has its kind prefix. A line break in it raises EIniFileException, as
// for any INI value.
void TRegistryIniFile::WriteValue(const QString& section, const QString& ident, const QString& typed)
{
    TIniFile::WriteString(section, StoredName(ident), typed);
}

QString TRegistryIniFile::ReadString(const QString& section, const QString& ident, const QString& defaultValue) const
{
    const TRegValue value = ReadValue(section, ident);
    if (value.Kind == TRegValue::String)
        return value.Text;
    return value.Kind == TRegValue::Integer ? QString::number(value.Number) : defaultValue;
}

void TRegistryIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    // Only the first prefix is cut on reading, so the string "dword:5", stored as "sz:dword:5",
    // comes back as a string.
    WriteValue(section, ident, QStringLiteral("sz:") + value);
}

int32_t TRegistryIniFile::ReadInteger(const QString& section, const QString& ident, int32_t defaultValue) const
{
    const TRegValue value = ReadValue(section, ident);
    if (value.Kind == TRegValue::Integer)
        return value.Number;
    bool ok = false;
    const int32_t number = value.Text.toInt(&ok);
    // A string counts when it is a whole decimal number in range: "42" gives 42, "0x1F" the
    // default.
    return value.Kind == TRegValue::String && ok ? number : defaultValue;
}

void TRegistryIniFile::WriteInteger(const QString& section, const QString& ident, int32_t value)
{
    WriteValue(section, ident, QStringLiteral("dword:") + QString::number(value));
}

void TRegistryIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    WriteInteger(section, ident, value ? 1 : 0);
}

double TRegistryIniFile::ReadFloat(const QString& section, const QString& ident, double defaultValue) const
{
    const TRegValue value = ReadValue(section, ident);
    double number = defaultValue;
    // Binary of a length other than eight bytes ends in the default; so does a string, even "1.5".
    if (value.Kind == TRegValue::Binary && BytesDouble(value.Bytes, number))
        return number;
    return value.Kind == TRegValue::Integer ? value.Number : defaultValue;
}

void TRegistryIniFile::WriteFloat(const QString& section, const QString& ident, double value)
{
    WriteValue(section, ident, EncodeBinary(DoubleBytes(value)));
}

TDateTime TRegistryIniFile::ReadDate(const QString& section, const QString& ident, TDateTime defaultValue) const
{
    return ReadDateTime(section, ident, defaultValue);
}

TDateTime TRegistryIniFile::ReadDateTime(const QString& section, const QString& ident, TDateTime defaultValue) const
{
    // Accepts what ReadFloat does, so a date kept as text reads as the default.
    return TDateTime(ReadFloat(section, ident, static_cast<double>(defaultValue)));
}

TDateTime TRegistryIniFile::ReadTime(const QString& section, const QString& ident, TDateTime defaultValue) const
{
    return ReadDateTime(section, ident, defaultValue);
}

void TRegistryIniFile::WriteDate(const QString& section, const QString& ident, TDateTime value)
{
    WriteDateTime(section, ident, value);
}

void TRegistryIniFile::WriteDateTime(const QString& section, const QString& ident, TDateTime value)
{
    WriteFloat(section, ident, static_cast<double>(value));
}

void TRegistryIniFile::WriteTime(const QString& section, const QString& ident, TDateTime value)
{
    WriteDateTime(section, ident, value);
}

int64_t TRegistryIniFile::ReadBinaryStream(const QString& section, const QString& ident, TStream& value) const
{
    const TRegValue stored = ReadValue(section, ident);
    if (stored.Kind != TRegValue::Binary)
        return 0;
    value.WriteBuffer(stored.Bytes.constData(), stored.Bytes.size());
    return stored.Bytes.size();
}

void TRegistryIniFile::WriteBinaryStream(const QString& section, const QString& ident, TStream& value)
{
    // Takes the bytes from the stream's position to its end: size 10 at position 4 stores six. A
    // position past the end stores an empty value instead of asking for a negative size.
    QByteArray bytes(static_cast<qsizetype>(std::max<int64_t>(value.GetSize() - value.GetPosition(), 0)), '\0');
    value.ReadBuffer(bytes.data(), bytes.size());
    WriteValue(section, ident, EncodeBinary(bytes));
}

void TRegistryIniFile::ReadSectionValues(const QString& section, QStringList& strings) const
{
    strings.clear();
    QStringList names;
    ReadSection(section, names);
    names.sort();
    for (const QString& name : names) {
        // Needs the raw text with its prefix, which the override would strip. The names come from
        // the file, so the unnamed value is already "@" here.
        const TRegValue value = DecodeRegValue(TIniFile::ReadString(section, name, QString()));
        const bool unnamed = name == QStringLiteral("@");
        strings << Format(QStringLiteral("%s=%s"), {unnamed ? QStringLiteral("Default") : name,
                                                    unnamed ? value.Text : ListedValue(value)});
    }
}

// One change, so that the subkeys another writer made meanwhile go too.
void TRegistryIniFile::EraseSection(const QString& section)
{
    // The section is captured by value because the change may be kept and applied again after this
    // call returns, perhaps to another object; hence it works on the file it is given. The names
    // are gathered before the first erasure, so the loop does not walk a list it is changing.
    // TMemIniFile's erasure is named outright, since a virtual call would come back here and start
    // another write.
    WriteThrough([section](TCustomIniFile& file) {
        QStringList sections;
        file.ReadSections(sections);
        for (const QString& name : sections)
            if (IsSubkeyOf(name, section))
                static_cast<TMemIniFile&>(file).TMemIniFile::EraseSection(name);
    });
}

void TRegistryIniFile::DeleteKey(const QString& section, const QString& ident)
{
    TIniFile::DeleteKey(section, StoredName(ident));
}
