// Settings files are edited by hand and copied between machines: whatever
// bytes they hold, reading and rewriting one must neither crash nor loop.

#include "FuzzInputFile.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Streams.h"

#include <QByteArray>
#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzInputFile(data, size, QStringLiteral("fuzz.ini"));
    if (path.isEmpty())
        return 0;
    try {
        TMemIniFile ini(path);
        QStringList sections;
        ini.ReadSections(sections);
        for (const QString& section : sections) {
            QStringList values;
            ini.ReadSectionValues(section, values);
            ini.ReadBool(section, QStringLiteral("Flag"), false);
            ini.ReadInteger(section, QStringLiteral("Count"), 0);
            ini.ReadFloat(section, QStringLiteral("Ratio"), 0.0);
            TBytesStream blob;
            ini.ReadBinaryStream(section, QStringLiteral("Blob"), blob);
        }
        ini.WriteString(QStringLiteral("Fuzz"), QStringLiteral("Key"), QStringLiteral("Value"));
        // Whatever was read is written back in each encoding and read again.
        for (TIniEncoding encoding : {ieDefault, ieUtf8, ieUtf16}) {
            ini.SetEncoding(encoding);
            ini.UpdateFile();
            TMemIniFile again(path);
            QStringList rereadSections;
            again.ReadSections(rereadSections);
        }
    } catch (const Exception&) {
    }
    return 0;
}
