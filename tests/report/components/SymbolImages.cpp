/*
 * Turns symbols into BMP files and runs command-line tools whose output the tests compare. The
 * drawing functions go through SaveCanvasImage, which returns the path that can be passed on to
 * RunDecoder. RunDecoder also serves zint, whose hexadecimal dump becomes strings of modules, and
 * ZintFourState reduces three of those rows to bar letters. A missing tool travels up as nullopt,
 * so callers must test the result before using it.
 */
#include "SymbolImages.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "tests/support/TestOutput.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

QString DrawElementString(const std::string& aBits, const QString& aName, int aHeight)
{
    constexpr int margin = 40;
    // One pixel per element and 40 light pixels on each side: 95 elements make a picture 175
    // pixels wide.
    return SaveCanvasImage(int(aBits.size()) + 2 * margin, aHeight + 2 * margin, aName, [&](TCanvas& canvas) {
        for (size_t x = 0; x < aBits.size(); ++x)
            if (aBits[x] == '1')
                canvas.FillSolidRect(TRect(margin + int(x), margin, margin + int(x) + 1, margin + aHeight), clBlack);
    });
}

// The outer vector holds the columns. The row count comes from the first column, so the columns
// must be equally long; an empty matrix leaves just the quiet zone.
QString DrawModuleMatrix(const std::vector<std::vector<uint8_t>>& aMatrix, const QString& aName, int aModule,
                         bool aBottomUp)
{
    const int columns = int(aMatrix.size());
    const int rows = columns > 0 ? int(aMatrix[0].size()) : 0;
    const int quiet = 4 * aModule;
    return SaveCanvasImage(columns * aModule + 2 * quiet, rows * aModule + 2 * quiet, aName, [&](TCanvas& canvas) {
        for (int c = 0; c < columns; ++c)
            for (int r = 0; r < rows; ++r)
                if (aMatrix[size_t(c)][size_t(r)]) {
                    // With 10 rows of 4 pixels, row 0 starts at y = 16, or at 16 + 9 * 4 = 52 when
                    // drawn from the bottom up.
                    const int y = quiet + (aBottomUp ? rows - 1 - r : r) * aModule;
                    const int x = quiet + c * aModule;
                    canvas.FillSolidRect(TRect(x, y, x + aModule, y + aModule), clBlack);
                }
    });
}

QString SaveCanvasImage(int aWidth, int aHeight, const QString& aName, const std::function<void(TCanvas&)>& aPaint)
{
    TBitmap bitmap;
    bitmap.SetSize(aWidth, aHeight);
    TCanvas* canvas = bitmap.GetCanvas();
    // The painters draw only dark areas, so the light ones have to be filled in first.
    canvas->FillSolidRect(TRect(0, 0, aWidth, aHeight), clWhite);
    aPaint(*canvas);
    const QString path = TestOutput::FilePath(aName + QStringLiteral(".bmp"));
    bitmap.SaveToFile(path);
    return path;
}

std::optional<QStringList> RunDecoder(const QString& aTool, QStringList aArguments, const QString& aFile, bool aLatin1,
                                      bool aDetails)
{
    // Only a tool that cannot be found gives nullopt. One that runs and reads nothing gives an
    // empty list, which lets a test tell a skip from a failure.
    if (QStandardPaths::findExecutable(aTool).isEmpty())
        return std::nullopt;
    QProcess process;
    // The channel mode takes effect at the next start, so it is set before it.
    if (aDetails)
        process.setProcessChannelMode(QProcess::MergedChannels);
    aArguments << aFile;
    process.start(aTool, aArguments);
    // The wait lasts at most 60 seconds; whatever output has arrived by then is used.
    process.waitForFinished(60000);
    const QByteArray bytes = process.readAllStandardOutput();
    const QString output = aLatin1 ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
    return output.split(u'\n', Qt::SkipEmptyParts);
}

namespace {

// zint's dumped rows, each hexadecimal digit four modules.
std::vector<std::string> DumpedRows(const QStringList& aLines)
{
    std::vector<std::string> rows;
    for (const QString& line : aLines) {
        // The highest bit comes first, so "A5" becomes "10100101". The spaces between groups add
        // nothing, and a row's length is a multiple of four, including the padding of its last
        // digit.
        std::string bits;
        for (const QString& hex : line.split(u' ', Qt::SkipEmptyParts))
            for (QChar digit : hex)
                for (int bit = 3; bit >= 0; --bit)
                    bits += (QString(digit).toInt(nullptr, 16) >> bit) & 1 ? '1' : '0';
        rows.push_back(bits);
    }
    return rows;
}

} // namespace

std::optional<std::vector<std::string>> ZintRows(int aSymbology, const QString& aData, QStringList aOptions)
{
    // RunDecoder puts its file argument last, so the data passed in that place becomes the value
    // of the closing "-d".
    const auto lines = RunDecoder(QStringLiteral("zint"),
                                  QStringList{QStringLiteral("-b"), QString::number(aSymbology), QStringLiteral("--dump")} +
                                      aOptions + QStringList{QStringLiteral("-d")},
                                  aData);
    if (!lines)
        return std::nullopt;
    return DumpedRows(*lines);
}

std::optional<std::vector<std::string>> ZintBatchRows(int aSymbology, const QStringList& aData)
{
    QTemporaryDir folder;
    QFile input(folder.filePath(QStringLiteral("data.txt")));
    if (!folder.isValid() || !input.open(QIODevice::WriteOnly) || input.write(aData.join(u'\n').toUtf8() + '\n') < 0)
        return std::nullopt;
    // Closing writes out the buffered text before zint opens the file. The folder is deleted when
    // this function returns, by which time RunDecoder has waited for zint.
    input.close();
    const auto lines = RunDecoder(QStringLiteral("zint"),
                                  {QStringLiteral("-b"), QString::number(aSymbology), QStringLiteral("--batch"),
                                   QStringLiteral("--dump"), QStringLiteral("-i")},
                                  input.fileName());
    if (!lines)
        return std::nullopt;
    return DumpedRows(*lines);
}

// Needs rows aFirst to aFirst + 2, the outer two at least as long as the middle one. The middle
// row only gives the length; the letter comes from the rows above and below it.
QString ZintFourState(const std::vector<std::string>& aRows, size_t aFirst)
{
    QString letters;
    // Bars stand in the even columns with a gap after each, hence the step of two.
    for (size_t i = 0; i < aRows[aFirst + 1].size(); i += 2) {
        const bool up = aRows[aFirst][i] == '1', down = aRows[aFirst + 2][i] == '1';
        letters += QChar(up && down ? u'F' : up ? u'A' : down ? u'D' : u'T');
    }
    return letters;
}
