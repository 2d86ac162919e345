// The page streams that page caches and archives hold, read by an outside
// reader: Free Pascal's ObjectBinaryToText, through a tiny program of ours.

#include "platform/rtl/Streams.h"
#include "report/foundation/ppEmailSettings.h"
#include "report/foundation/ppPage.h"
#include "tests/report/foundation/PageFixtures.h"
#include "tests/support/TestOutput.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const char* const kReader = R"(program pagetext;
{$mode objfpc}
uses Classes, SysUtils;
var input, output: TFileStream;
begin
  input := TFileStream.Create(ParamStr(1), fmOpenRead);
  output := TFileStream.Create(ParamStr(2), fmCreate);
  try
    ObjectBinaryToText(input, output);
  finally
    output.Free;
    input.Free;
  end;
end.
)";

// The reader compiled once per test program; empty when fpc is missing.
QString FpcReader()
{
    static QTemporaryDir folder;
    static const QString program = [] {
        const QString fpc = QStandardPaths::findExecutable(QStringLiteral("fpc"));
        if (fpc.isEmpty())
            return QString();
        QFile source(folder.filePath(QStringLiteral("pagetext.pas")));
        if (!source.open(QIODevice::WriteOnly))
            return QString();
        source.write(kReader);
        source.close();
        QProcess compile;
        compile.setWorkingDirectory(folder.path());
        compile.start(fpc, {QStringLiteral("-O1"), QStringLiteral("pagetext.pas")});
        if (!compile.waitForFinished(120000) || compile.exitCode() != 0)
            return QString();
        return folder.filePath(QStringLiteral("pagetext"));
    }();
    return program;
}

// Writes the page's stream under the test output and returns Free Pascal's text of it.
QString FpcText(TppPage* aPage, const QString& aName)
{
    const QString binary = TestOutput::FilePath(aName + QStringLiteral(".page"));
    QFile file(binary);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(PageBytes(aPage));
    file.close();
    const QString textFile = binary + QStringLiteral(".txt");
    QProcess run;
    run.start(FpcReader(), {binary, textFile});
    EXPECT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    QFile text(textFile);
    EXPECT_TRUE(text.open(QIODevice::ReadOnly));
    return QString::fromUtf8(text.readAll());
}

TEST(PageStreamFpcTest, FreePascalReadsEveryPageWeWrite)
{
    if (FpcReader().isEmpty())
        GTEST_SKIP() << "Free Pascal (fpc) is not installed";
    const std::unique_ptr<TppPage> withRecipients = MakeFullPage(true);
    const QString full = FpcText(withRecipients.get(), QStringLiteral("with-recipients"));
    for (const char* expected :
         {"object TppPage", "Color = clWhite", "EmailSettings.Recipients.Strings = (", "object TppDrawVariable",
          "object TppDrawVar", "object TppDrawCalc", "object TmyDrawCheckBox", "object TppDrawLine",
          "object TppDrawShape", "Gradient.Style = gsVertical", "object TppDrawImage", "Picture.Data = {",
          "object TppOutlineDrawCommand", "RotatedOriginLeft = 1200", "RotatedOriginTop = 3400",
          "TabStopPositions.Strings = (", "WrappedText.Strings = (", "Border.Visible = True"})
        EXPECT_TRUE(full.contains(QLatin1String(expected))) << expected;
    EXPECT_EQ(full.count(QStringLiteral("RotatedOrigin")), 2);
    EXPECT_FALSE(full.contains(QStringLiteral("OnClick")));
    EXPECT_FALSE(full.contains(QStringLiteral("IsMultiLine")));

    const std::unique_ptr<TppPage> withoutRecipients = MakeFullPage(false);
    const QString plain = FpcText(withoutRecipients.get(), QStringLiteral("without-recipients"));
    EXPECT_FALSE(plain.contains(QStringLiteral("EmailSettings")));
    EXPECT_TRUE(plain.contains(QStringLiteral("Color = clWhite")));

    // Our reader takes both back as they were.
    for (TppPage* page : {withRecipients.get(), withoutRecipients.get()}) {
        TBytesStream stream(PageBytes(page));
        QString message;
        EXPECT_TRUE(ppReadPage(stream)->EqualTo(page, message)) << qPrintable(message);
    }
}

} // namespace
