/*
 * Compiles a small Pascal program on first use and runs it as a separate process for each
 * conversion. Both public conversions go through Convert, which passes the bytes in and out by
 * files and differs between them just in the mode word. A failed step there adds a test failure
 * and gives no value, while Converter itself fails silently with an empty path.
 */
#include "tests/support/FreePascal.h"

#include "tests/support/TestOutput.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Takes the mode, the input file and the output file. An exception left unhandled ends the program
// with a nonzero exit code, which Convert takes as failure.
const char* const kConverter = R"(program streamconv;
{$mode objfpc}
uses Classes, SysUtils;
var input, output: TFileStream;
begin
  input := TFileStream.Create(ParamStr(2), fmOpenRead);
  output := TFileStream.Create(ParamStr(3), fmCreate);
  try
    if ParamStr(1) = 't2b' then
      ObjectTextToBinary(input, output)
    else
      ObjectBinaryToText(input, output);
  finally
    output.Free;
    input.Free;
  end;
end.
)";

std::optional<QByteArray> Convert(const char* aMode, const QByteArray& aInput, const QString& aName)
{
    const QString inputFile = TestOutput::FilePath(aName);
    QFile input(inputFile);
    if (!input.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << inputFile.toStdString();
        return std::nullopt;
    }
    input.write(aInput);
    // Closed before the converter starts, so that it finds every byte on disk.
    input.close();
    const QString outputFile = inputFile + QStringLiteral(".out");
    QProcess run;
    run.start(FreePascal::Converter(), {QLatin1String(aMode), inputFile, outputFile});
    // An empty converter path ends here too, as the process does not start and the wait answers
    // false. The exit code means something only after a normal exit.
    if (!run.waitForFinished(60000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
        ADD_FAILURE() << "Free Pascal could not convert " << inputFile.toStdString() << ": "
                      << run.readAllStandardOutput().toStdString() << run.readAllStandardError().toStdString();
        return std::nullopt;
    }
    QFile output(outputFile);
    if (!output.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no output in " << outputFile.toStdString();
        return std::nullopt;
    }
    return output.readAll();
}

} // namespace

namespace FreePascal {

QString Converter()
{
    // Static, as the compiled program must outlive this call; the folder goes when the test
    // program ends.
    static QTemporaryDir folder;
    // Worked out once, on the first call. A failure is kept as well: later calls get the same
    // empty path and do not try again.
    static const QString program = [] {
        const QString fpc = QStandardPaths::findExecutable(QStringLiteral("fpc"));
        if (fpc.isEmpty())
            return QString();
        QFile source(folder.filePath(QStringLiteral("streamconv.pas")));
        if (!source.open(QIODevice::WriteOnly))
            return QString();
        source.write(kConverter);
        source.close();
        QProcess compile;
        compile.setWorkingDirectory(folder.path());
        compile.start(fpc, {QStringLiteral("-O1"), QStringLiteral("streamconv.pas")});
        if (!compile.waitForFinished(120000) || compile.exitCode() != 0)
            return QString();
        return folder.filePath(QStringLiteral("streamconv"));
    }();
    return program;
}

std::optional<QByteArray> BinaryToText(const QByteArray& aBinary, const QString& aName)
{
    return Convert("b2t", aBinary, aName);
}

std::optional<QByteArray> TextToBinary(const QByteArray& aText, const QString& aName)
{
    return Convert("t2b", aText, aName);
}

}  // namespace FreePascal
