// A registry key's file is ours, but lives in the user's configuration
// folder, where anything may be edited or copied into it: every value kind,
// malformed or not, reads without a crash, and what reads as a kind is
// written back as the same value.

#include "FuzzInputFile.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/Streams.h"

#include <QStringList>

#include <cstdlib>

namespace {

// A value of a known kind survives being written back and read again.
void CheckRoundTrip(const TRegValue& value)
{
    QString again;
    switch (value.Kind) {
    case TRegValue::String: again = QStringLiteral("sz:") + value.Text; break;
    case TRegValue::Integer: again = QStringLiteral("dword:") + QString::number(value.Number); break;
    case TRegValue::Binary: again = QStringLiteral("hex:") + QString::fromLatin1(value.Bytes.toHex()); break;
    default: return;
    }
    const TRegValue decoded = DecodeRegValue(again);
    if (decoded.Kind != value.Kind || decoded.Text != value.Text || decoded.Number != value.Number ||
        decoded.Bytes != value.Bytes)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& line : text.split(u'\n'))
        CheckRoundTrip(DecodeRegValue(line.mid(line.indexOf(u'=') + 1).trimmed()));
    const QString path = FuzzInputFile(data, size, QStringLiteral("key.ini"));
    if (path.isEmpty())
        return 0;
    try {
        const TRegistryIniFile key(path);
        QStringList sections;
        key.ReadSections(sections);
        for (const QString& section : sections) {
            QStringList names, values;
            key.ReadSection(section, names);
            key.ReadSectionValues(section, values);
            for (const QString& name : names) {
                key.ReadString(section, name, QString());
                key.ReadInteger(section, name, 0);
                key.ReadBool(section, name, false);
                key.ReadFloat(section, name, 0.0);
                key.ReadDateTime(section, name, TDateTime(0));
                TBytesStream bytes;
                key.ReadBinaryStream(section, name, bytes);
            }
        }
    } catch (const Exception&) {
    }
    return 0;
}
