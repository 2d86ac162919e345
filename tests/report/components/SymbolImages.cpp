#include "SymbolImages.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "tests/support/TestOutput.h"

#include <QProcess>
#include <QStandardPaths>

QString DrawElementString(const std::string& aBits, const QString& aName, int aHeight)
{
    constexpr int margin = 40;
    TBitmap bitmap;
    bitmap.SetSize(int32_t(aBits.size()) + 2 * margin, aHeight + 2 * margin);
    TCanvas* canvas = bitmap.GetCanvas();
    canvas->FillSolidRect(TRect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()), clWhite);
    for (size_t x = 0; x < aBits.size(); ++x)
        if (aBits[x] == '1')
            canvas->FillSolidRect(TRect(margin + int(x), margin, margin + int(x) + 1, margin + aHeight), clBlack);
    const QString path = TestOutput::FilePath(aName + QStringLiteral(".bmp"));
    bitmap.SaveToFile(path);
    return path;
}

std::optional<QStringList> RunDecoder(const QString& aTool, QStringList aArguments, const QString& aFile)
{
    if (QStandardPaths::findExecutable(aTool).isEmpty())
        return std::nullopt;
    QProcess process;
    aArguments << aFile;
    process.start(aTool, aArguments);
    process.waitForFinished(60000);
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    return output.split(u'\n', Qt::SkipEmptyParts);
}
