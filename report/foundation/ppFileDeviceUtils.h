#pragma once
// What the file devices share with the rest of the library: a picture of a
// single draw command, for outputs that place a command as an image.

#include "platform/graphics/Colors.h"

#include <cstdint>
#include <memory>

class TBitmap;
class TppDrawCommand;

class TppFileDeviceUtils {
public:
    // The command drawn at the scale (percent) on a background of the
    // colour, cut to exactly the command's own rectangle; the command is
    // left as it was.
    static std::unique_ptr<TBitmap> DrawCommandToBitmap(TppDrawCommand* aDrawCommand, int32_t aScalePercentage,
                                                        TColor aBackgroundColor);
};
