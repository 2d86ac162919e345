#pragma once
// What the file devices share with the rest of the library: a picture of a
// single draw command, for outputs that place a command as an image.

#include "platform/graphics/Colors.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

class TBitmap;
class TppDrawCommand;

class TppFileDeviceUtils {
public:
    // The Windows-1252 bytes of a text for outputs that are single-byte by
    // nature; a character the code page lacks becomes "?", as the system's
    // conversion does.
    static QByteArray AnsiBytes(const QString& aText);

    // The command drawn at the scale (percent) on a background of the
    // colour, cut to exactly the command's own rectangle; the command is
    // left as it was.
    static std::unique_ptr<TBitmap> DrawCommandToBitmap(TppDrawCommand* aDrawCommand, int32_t aScalePercentage,
                                                        TColor aBackgroundColor);
};
