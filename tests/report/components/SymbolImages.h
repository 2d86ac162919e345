#pragma once
// Symbols drawn through the platform's canvas into image files, and the
// outside decoders that read them back. A decoder that is not installed
// gives no answer, and the test using it skips.

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

class TCanvas;

// Draws a one-dimensional element string ("1" bars) as bars aHeight pixels
// high, with a light quiet zone around it, into a BMP file of the test
// output; returns its path.
QString DrawElementString(const std::string& aBits, const QString& aName, int aHeight = 80);

// Runs an outside decoder on a file: its output lines, or nothing when the
// tool is not installed.
std::optional<QStringList> RunDecoder(const QString& aTool, QStringList aArguments, const QString& aFile);
