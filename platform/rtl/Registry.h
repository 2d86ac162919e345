#pragma once
// The registry has no counterpart here. A key is an INI file of ours under
// the user's configuration folder ("velmira-registry/<root>/<key path>.ini"),
// its subkeys are sections and its values identifiers, each value kept with
// its kind as the registry keeps it: "sz:" text, "dword:" a 32-bit integer,
// "hex:" bytes. Booleans are integers; floating-point numbers, dates and
// times the eight bytes of a double (little-endian), as the registry's
// readers of such values expect. A value of another kind, or a text without
// a known kind, reads as missing where it cannot convert.

#include "platform/rtl/IniFiles.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// The file that stands for the key keyPath ("\" or "/" separated, a leading
// separator or none) under the root named rootName ("hkeyCurrentUser").
QString RegistryKeyFileName(const QString& rootName, const QString& keyPath);

// A stored value, decoded.
struct TRegValue {
    enum TKind { None, String, Integer, Binary, Unknown } Kind = None;
    QString Text;
    int32_t Number = 0;
    QByteArray Bytes;
};

// What a stored text holds; Unknown for a text without a known kind or
// with a malformed value.
TRegValue DecodeRegValue(const QString& stored);

// A key as sections of values: every write reaches the key's file at once,
// under its writers' lock and over what other writers left there (TIniFile).
// The key's folders are made when it is opened. An erased section takes its
// subkeys (the sections below it, "Section\Sub") with it, as a registry key
// does. The key's unnamed value is the empty identifier.
class TRegistryIniFile : public TIniFile {
public:
    explicit TRegistryIniFile(const QString& fileName);

    // Text as it is; an integer as its digits.
    QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const override;
    void WriteString(const QString& section, const QString& ident, const QString& value) override;
    // An integer; a text of digits converts.
    int32_t ReadInteger(const QString& section, const QString& ident, int32_t defaultValue) const override;
    void WriteInteger(const QString& section, const QString& ident, int32_t value) override;
    void WriteBool(const QString& section, const QString& ident, bool value) override;
    // Eight bytes; an integer converts.
    double ReadFloat(const QString& section, const QString& ident, double defaultValue) const override;
    void WriteFloat(const QString& section, const QString& ident, double value) override;
    TDateTime ReadDate(const QString& section, const QString& ident, TDateTime defaultValue) const override;
    TDateTime ReadDateTime(const QString& section, const QString& ident, TDateTime defaultValue) const override;
    TDateTime ReadTime(const QString& section, const QString& ident, TDateTime defaultValue) const override;
    void WriteDate(const QString& section, const QString& ident, TDateTime value) override;
    void WriteDateTime(const QString& section, const QString& ident, TDateTime value) override;
    void WriteTime(const QString& section, const QString& ident, TDateTime value) override;
    int64_t ReadBinaryStream(const QString& section, const QString& ident, TStream& value) const override;
    void WriteBinaryStream(const QString& section, const QString& ident, TStream& value) override;
    // "name=value" in name order as the registry lists them: integers in
    // decimal, bytes as hexadecimal pairs each followed by a space, the
    // unnamed value as "Default", a value of no known kind as "Unknown Data
    // Type".
    void ReadSectionValues(const QString& section, QStringList& strings) const override;
    void EraseSection(const QString& section) override;
    void DeleteKey(const QString& section, const QString& ident) override;

private:
    TRegValue ReadValue(const QString& section, const QString& ident) const;
    void WriteValue(const QString& section, const QString& ident, const QString& typed);
};
