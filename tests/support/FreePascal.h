#pragma once
// Free Pascal's own component streaming as an outside reader and writer of
// our streams: a small converter over Classes.ObjectBinaryToText and
// ObjectTextToBinary, compiled once per test program.

#include <QByteArray>
#include <QString>

#include <optional>

namespace FreePascal {

// The converter's path; empty when fpc is not installed or cannot compile it.
QString Converter();
// The stream converted by Free Pascal; the input and output files stay
// under the test output as "<name>" and "<name>.out". None, with a test
// failure, when the conversion fails.
std::optional<QByteArray> BinaryToText(const QByteArray& aBinary, const QString& aName);
std::optional<QByteArray> TextToBinary(const QByteArray& aText, const QString& aName);

}  // namespace FreePascal
