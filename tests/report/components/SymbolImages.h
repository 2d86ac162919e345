#pragma once
// Symbols drawn through the platform's canvas into image files, and the
// outside decoders that read them back. A decoder that is not installed
// gives no answer, and the test using it skips.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TCanvas;

// Draws a one-dimensional element string ("1" bars) as bars aHeight pixels
// high, with a light quiet zone around it, into a BMP file of the test
// output; returns its path.
QString DrawElementString(const std::string& aBits, const QString& aName, int aHeight = 80);

// Draws a module matrix ([column][row], 1 dark) with aModule pixels per
// module and a quiet zone of four modules; row 0 at the top unless
// aBottomUp. Returns the BMP file's path.
QString DrawModuleMatrix(const std::vector<std::vector<uint8_t>>& aMatrix, const QString& aName, int aModule = 4,
                         bool aBottomUp = false);
// Paints into a white bitmap of the given size through aPaint and saves it.
QString SaveCanvasImage(int aWidth, int aHeight, const QString& aName, const std::function<void(TCanvas&)>& aPaint);

// Runs an outside decoder on a file: its output lines (read as UTF-8, or
// byte for byte with aLatin1; with aDetails its standard error too, where
// some report what they found), or nothing when the tool is not installed.
std::optional<QStringList> RunDecoder(const QString& aTool, QStringList aArguments, const QString& aFile,
                                      bool aLatin1 = false, bool aDetails = false);

// The rows of zint's dump of a symbol as "1" and "0" modules; nothing when
// zint is not installed.
std::optional<std::vector<std::string>> ZintRows(int aSymbology, const QString& aData, QStringList aOptions = {});
// The same for each line of aData, one symbol each (zint's batch mode), all
// symbols' rows in order; nothing when zint is not installed.
std::optional<std::vector<std::string>> ZintBatchRows(int aSymbology, const QStringList& aData);
// The bar letters of a four-state symbol from zint's three rows starting at
// aFirst (ascenders, trackers, descenders): "F" full, "A" ascender, "D"
// descender, "T" tracker.
QString ZintFourState(const std::vector<std::string>& aRows, size_t aFirst = 0);
