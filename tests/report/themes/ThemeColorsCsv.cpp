/*
 * Writes theme colours as text rows to a file in the test output. The constructor opens the file
 * and writes the heading, Row adds one line per colour, and Close ends the file and reports its
 * size. WriteOffice2003Colors runs that whole sequence over one colour cache, single fields first
 * and arrays after them.
 */
#include "ThemeColorsCsv.h"

#include "report/themes/ppWKVOffice2003Theme.h"
#include "report/toolbar/ppWKVUtils.h"
#include "tests/support/TestOutput.h"

#include <utility>
#include <vector>

TThemeColorsCsv::TThemeColorsCsv(const QString& fileName) : FFile(TestOutput::FilePath(fileName))
{
    // If the file does not open, FOut gets no device: the heading and rows are lost, and Close
    // returns 0.
    if (FFile.open(QIODevice::WriteOnly | QIODevice::Text))
        FOut.setDevice(&FFile);
    FOut << "Field,RRGGBB\n";
}

void TThemeColorsCsv::Row(const QString& field, TColor color)
{
    // clNone is tested first because it is no real colour to convert. The rest become six
    // zero-padded digits with red first: TColor 0x123456 holds red in its low byte and is written
    // as 563412.
    const QString value = color == clNone
                              ? QStringLiteral("none")
                              : QStringLiteral("%1")
                                    .arg(SwapRedBlue(ColorToRGB(color)) & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                    .toUpper();
    // The field goes out unquoted, so a name with a comma would split into two columns.
    FOut << field << ',' << value << '\n';
}

qint64 TThemeColorsCsv::Close()
{
    if (!FFile.isOpen())
        return 0;
    // Moves the rows still buffered in FOut into the file, so that the size counts them.
    FOut.flush();
    FFile.close();
    return FFile.size();
}

qint64 WriteOffice2003Colors(const QString& fileName, const TppWKV2003Colors& c)
{
    TThemeColorsCsv csv(fileName);
    // The labels are typed by hand beside the members, so a new or renamed field needs its entry
    // changed here too.
    for (const auto& [name, color] :
         std::vector<std::pair<const char*, TColor>>{{"DockColor", c.DockColor},
                                                     {"ToolbarColor1", c.ToolbarColor1},
                                                     {"ToolbarColor2", c.ToolbarColor2},
                                                     {"ToolbarFrameColor1", c.ToolbarFrameColor1},
                                                     {"ToolbarFrameColor2", c.ToolbarFrameColor2},
                                                     {"SeparatorColor1", c.SeparatorColor1},
                                                     {"SeparatorColor2", c.SeparatorColor2},
                                                     {"DragHandleColor1", c.DragHandleColor1},
                                                     {"DragHandleColor2", c.DragHandleColor2},
                                                     {"EmbeddedColor", c.EmbeddedColor},
                                                     {"EmbeddedFrameColor", c.EmbeddedFrameColor},
                                                     {"EmbeddedDisabledColor", c.EmbeddedDisabledColor},
                                                     {"PopupColor", c.PopupColor},
                                                     {"PopupFrameColor", c.PopupFrameColor},
                                                     {"DockPanelColor", c.DockPanelColor},
                                                     {"StatusPanelFrameColor", c.StatusPanelFrameColor},
                                                     {"MDIAreaColor", c.MDIAreaColor}})
        csv.Row(QString::fromLatin1(name), color);
    // This array has one index, whereas Table expects rows of rows and writes two.
    for (std::size_t i = 0; i < c.WinFrameColors.size(); ++i)
        csv.Row(QStringLiteral("WinFrameColors[%1]").arg(i), c.WinFrameColors[i]);
    csv.Table("MenuItemColors", c.MenuItemColors);
    csv.Table("BtnItemColors", c.BtnItemColors);
    csv.Table("BtnBodyColors", c.BtnBodyColors);
    return csv.Close();
}
