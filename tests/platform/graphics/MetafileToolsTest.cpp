// Our metafiles open in other programs: emf2svg converts them to SVG and
// LibreOffice renders them. Each test is skipped when its program is not
// installed.

#include "CanvasTestSupport.h"
#include "MetafileTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Runs a program to its end; its exit code, or -1 when it did not finish.
int RunProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(180000)) {
        process.kill();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// A piece of a report page: coloured blocks, framed text, a hatched box, a
// bitmap and a clipped ellipse, 240 x 160 display pixels.
std::unique_ptr<TMetafile> Page()
{
    return Record(240, 160, [](TCanvas& c) {
        c.GetPen()->SetStyle(psClear);
        for (const auto& [left, color] :
             {std::pair{0, clRed}, std::pair{80, clLime}, std::pair{160, clBlue}}) {
            c.GetBrush()->SetColor(color);
            c.Rectangle(left, 0, left + 81, 61);
        }
        c.GetPen()->SetStyle(psSolid);
        c.GetBrush()->SetColor(clWhite);
        c.Rectangle(5, 70, 120, 100);
        c.GetFont()->SetName(QStringLiteral("Arial"));
        c.GetFont()->SetHeight(-16);
        c.TextOut(10, 76, QStringLiteral("Proposta"));
        c.GetBrush()->SetStyle(bsDiagCross);
        c.Rectangle(130, 70, 235, 100);
        TDib dib(8, 8, 24);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                dib.SetPixel(x, y, (x < 4) == (y < 4) ? clYellow : clFuchsia);
        c.StretchBlt({5, 110, 45, 150}, dib, {0, 0, 8, 8}, SRCCOPY);
        c.IntersectClipRect({60, 110, 235, 135});
        c.GetBrush()->SetColor(clNavy);
        c.Ellipse(60, 110, 235, 160);
    });
}

QString SavedPage(const QString& name)
{
    const QString path = TestOutput::FilePath(name);
    Page()->SaveToFile(path);
    return path;
}

} // namespace

TEST(MetafileTools, Emf2SvgConvertsOurMetafiles)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("emf2svg-conv"));
    if (program.isEmpty())
        GTEST_SKIP() << "emf2svg-conv is not installed";
    const QString emf = SavedPage(QStringLiteral("page.emf"));
    const QString svg = TestOutput::FilePath(QStringLiteral("page.svg"));
    ASSERT_EQ(RunProgram(program, {QStringLiteral("-i"), emf, QStringLiteral("-o"), svg}), 0);
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(file.readAll());
    for (const char* expected :
         {"<svg", "Proposta", "font-family=\"Arial\"", "fill=\"#FF0000\"", "fill=\"#00FF00\"",
          "fill=\"#0000FF\"", "<ellipse", "data:image/png;base64", "clip-path"})
        EXPECT_TRUE(content.contains(QString::fromUtf8(expected))) << expected;
}

TEST(MetafileTools, LibreOfficeRendersOurMetafiles)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (program.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const QString emf = SavedPage(QStringLiteral("libreoffice.emf"));
    const QString folder = QFileInfo(emf).absolutePath();
    // A profile of its own, so a LibreOffice the user has open is not disturbed.
    const QString profile = QUrl::fromLocalFile(TestOutput::FilePath(QStringLiteral("profile"))).toString();
    ASSERT_EQ(RunProgram(program, {QStringLiteral("-env:UserInstallation=") + profile,
                                   QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                   QStringLiteral("png"), QStringLiteral("--outdir"), folder, emf}),
              0);
    QImage page(QFileInfo(emf).path() + QLatin1Char('/') + QFileInfo(emf).completeBaseName() +
                QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    page = page.convertToFormat(QImage::Format_RGB32);
    // LibreOffice puts the picture on a sheet at its size: find it there.
    QRect inked;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if ((page.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                inked |= QRect(x, y, 1, 1);
    EXPECT_NEAR(inked.width(), 240, 4);
    EXPECT_NEAR(inked.height(), 150, 4);
    const auto at = [&](int x, int y) { return page.pixel(inked.left() + x, inked.top() + y) & 0xFFFFFF; };
    EXPECT_EQ(at(40, 30), 0xFF0000u);
    EXPECT_EQ(at(120, 30), 0x00FF00u);
    EXPECT_EQ(at(200, 30), 0x0000FFu);
    EXPECT_EQ(at(15, 120), 0xFFFF00u);
    EXPECT_EQ(at(35, 120), 0xFF00FFu);
    EXPECT_EQ(at(150, 128), 0x000080u);
    EXPECT_EQ(at(150, 140), 0xFFFFFFu); // the ellipse clipped
}
