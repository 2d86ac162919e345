#pragma once
// What the file devices share with the rest of the library: unit
// conversions to twips and points, single-byte text and its writing,
// compression, the file device classes of the registry, opening a file
// with the desktop, and a picture of a single draw command, for outputs
// that place a command as an image.

#include "platform/core/System.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/Files.h"
#include "report/foundation/ppPDFSettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TBitmap;
class TStream;
class TppDrawCommand;

// Descriptions of file device classes, each with its class.
using TppFileDeviceClasses = std::vector<std::pair<QString, TClass>>;

class TppFileDeviceUtils {
public:
    static constexpr int32_t TwipsPerInch = 1440;
    // Inches per thousandth of a millimetre, as the exporters have always
    // counted it (not 1/25400).
    static constexpr double InchPerMicron = 3.93701e-05;
    // Truncated.
    static int32_t MicronsToTwips(int32_t aMicrons);
    // Rounded.
    static int32_t PixelsToTwips(int32_t aPixels, int32_t aPixelsPerInch);
    static int32_t PointsToTwips(double aPoints);
    // Truncated.
    static int32_t TwipsToPixels(int32_t aTwips, int32_t aPixelsPerInch);
    static double PixelsToPoints(double aPixels, double aPixelsPerInch) { return aPixels / aPixelsPerInch * 72; }
    // The zlib stream (header and Adler-32) of the data at the level; clNone
    // stores. EOutOfResources when zlib fails. A file of many streams keeps
    // a TppZLibCompressor instead.
    static QByteArray CompressStream(const QByteArray& aData, TCompressionLevel aLevel);
    // The device registry knows the name (ignoring case) for a file device.
    static bool IsFileDevice(const QString& aDeviceName);
    // Every file device class of the device registry with its description in
    // the first language, from the last registered class to the first.
    static void GetFileDeviceClasses(TppFileDeviceClasses& aFileDeviceClasses);
    // The first of those whose device name or description is the name
    // exactly (letter case counts); none when no class has it.
    static TClass GetFileDeviceClassForName(const QString& aDeviceName);

    // Opens the file with the desktop's application for it (a program file
    // is started with the parameters) in the folder; true when it started.
    // A desktop here has no show command for the window.
    static bool ShellExec(const QString& aPathStr, const QString& aCmdStr, const QString& aDefaultDir);
    // The same without parameters, in the file's own folder.
    static bool ShellExec(const QString& aFileName);

    // The bytes followed by CR LF / as they are; a short write raises the
    // stream's EWriteError.
    static void WriteLine(TStream& aOutputStream, const QByteArray& aLine);
    static void WriteMem(TStream& aOutputStream, const QByteArray& aBuffer);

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

// The files of a multi-file output (page images, XHTML pages and pictures)
// replace their targets only once the whole output is written, each the way
// a single file is replaced (a TFileSetReplacement of the file layer): until
// Commit each waits, under its lock, beside the file its name stands for;
// Commit puts the whole set in or none of it; Discard (or the end of the
// set) removes them, so an output that fails or is cancelled leaves the
// earlier set whole.
class TppStagedFiles {
public:
    // A second write of one target replaces what waits for it. Raises the
    // file layer's EFCreateError or EWriteError.
    void Write(const QString& aFileName, const QByteArray& aBytes);
    // The device's own output file goes in with the files, last, under
    // aFileName when one is given (a group's first file, written under the
    // original name).
    void Adopt(std::unique_ptr<TFileReplacement> aFile, const QString& aFileName = QString());
    // The waiting files replace their targets together, and are then
    // LastCommitted, in the order written; OnCommitted hears of each once
    // the whole set is in. Raises EFCreateError when the set could not go
    // in: every target then keeps its old file.
    void Commit();
    void Discard();
    const QStringList& LastCommitted() const { return FCommitted; }
    bool IsEmpty() const { return FFiles.IsEmpty(); }

    std::function<void(const QString& aFileName)> OnCommitted;

private:
    TFileSetReplacement FFiles;
    QStringList FCommitted;
};
