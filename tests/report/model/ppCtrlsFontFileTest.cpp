// Text heights and ellipsis cuts of the report's texts at printer
// resolutions, against what the font file itself says: the cell height, the
// external leading and the glyph advances come from the font file through
// python3-fonttools and hb-shape (tests/report/model/scripts/text_metrics.py),
// never from our font engine. Skips without those tools.

#include "platform/graphics/FontEngine.h"
#include "platform/printing/DeviceMode.h"
#include "platform/printing/FilePrinter.h"
#include "platform/printing/Printers.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppPrintr.h"
#include "report/foundation/ppUnits.h"
#include "report/foundation/ppUtils.h"
#include "report/model/ppCtrls.h"
#include "tests/report/model/PipelineFixture.h"
#include "tests/report/model/ReportFixture.h"
#include "tests/support/PythonTools.h"
#include "tests/support/SpoolerQueues.h"
#include "tests/support/TestOutput.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

const QString kLine = QStringLiteral("Proposta de preços");
const QString kLong = QStringLiteral("Fornecimento de material de expediente conforme especificação do edital, "
                                     "com entrega parcelada em até trinta dias após a emissão da nota de empenho");

// What the font file says at one pixel size.
struct TFileMetrics {
    int32_t Height = 0;   // tmHeight
    int32_t External = 0; // tmExternalLeading
    std::map<char16_t, int32_t> Advances;

    int32_t Width(const QString& aText) const
    {
        int32_t width = 0;
        for (const QChar c : aText)
            width += Advances.at(c.unicode());
        return width;
    }
};

// The metrics of the font file at each pixel size, or the reason to skip.
std::optional<std::map<int32_t, TFileMetrics>> ReadFileMetrics(const QString& aFontFile,
                                                                const std::vector<int32_t>& aSizes,
                                                                QString& aSkip)
{
    QStringList arguments{TestOutput::SourcePath(QStringLiteral("tests/report/model/scripts/text_metrics.py")),
                          aFontFile};
    for (int32_t size : aSizes)
        arguments << QString::number(size);
    const QString python = PythonWith(QStringLiteral("fontTools"));
    if (python.isEmpty()) {
        aSkip = QStringLiteral("python3-fonttools is not installed");
        return std::nullopt;
    }
    const std::optional<QString> output =
        RunTool(python, arguments, (kLine + kLong + QStringLiteral("...")).toUtf8());
    if (!output || output->isEmpty()) {
        aSkip = QStringLiteral("the font metrics script gave nothing");
        return std::nullopt;
    }
    if (output->startsWith(QLatin1String("SKIP "))) {
        aSkip = output->mid(5).trimmed();
        return std::nullopt;
    }
    std::map<int32_t, TFileMetrics> metrics;
    TFileMetrics* current = nullptr;
    for (const QString& line : output->split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(u' ');
        if (parts.size() == 6 && parts[0] == QLatin1String("ppem")) {
            current = &metrics[parts[1].toInt()];
            current->Height = parts[3].toInt();
            current->External = parts[5].toInt();
        } else if (parts.size() == 2 && current) {
            current->Advances[static_cast<char16_t>(parts[0].toInt())] = parts[1].toInt();
        }
    }
    return metrics;
}

class ppCtrlsFontFileTest : public ::testing::Test {
protected:
    ppCtrlsFontFileTest() : Report(new TTestReport(Tables.Form())) { Band = AddTestBand(Report, 5); }

    // The file printer stands for the printer; the machine's queues are
    // hidden.
    void SetUp() override
    {
        Queues.emplace(true);
        SetFilePrinterFolder(TestOutput::FilePath(QStringLiteral("font-file-printer")));
        ppGetPrinterList()->Refresh();
    }
    void TearDown() override
    {
        Queues.reset();
        SetFilePrinterFolder(QString());
        ppGetPrinterList()->Refresh();
        ppGetPrinter()->SetPrinterName(QStringLiteral("Default"));
    }

    // The report prints on the file printer at aPpi pixels per inch.
    void PrintAt(int32_t aPpi)
    {
        TppPrinterSetup* setup = Report->GetPrinterSetup();
        setup->SetPrinterName(FilePrinterName());
        TDeviceMode mode = FilePrinterCapabilities().Defaults;
        mode.PrintQuality = static_cast<int16_t>(aPpi);
        mode.YResolution = static_cast<int16_t>(aPpi);
        mode.Set(DM_PRINTQUALITY);
        mode.Set(DM_YRESOLUTION);
        setup->SetDeviceSettings(&mode);
    }

    TppLabel* AddLabel(int32_t aPoints, int32_t aWidth, const QString& aCaption)
    {
        auto* label = new TppLabel(Tables.Form());
        label->SetBand(Band);
        label->GetFont()->SetName(QStringLiteral("Arial"));
        label->GetFont()->SetSize(aPoints);
        label->mmSetBounds(0, 0, aWidth, 5000);
        label->SetCaption(aCaption);
        return label;
    }

    int32_t ToMM(int32_t aPixels, TppResolutionType aResolution) const
    {
        return ppToMMThousandths(static_cast<float>(aPixels), utPrinterPixels, aResolution, Report->GetPrinter());
    }

    // Greedy word wrap over the file's advances: a line takes the next word
    // while it stays within the width (an auto-sized text may overhang its
    // box by three tenths of a space).
    QStringList WrapByFile(const TFileMetrics& aMetrics, const QString& aText, int32_t aWidth) const
    {
        const int32_t overhang = ppRoundToInt32(0.3L * ToMM(aMetrics.Width(QStringLiteral(" ")), pprtVertical));
        QStringList lines;
        QString line;
        for (const QString& word : aText.split(u' ')) {
            const QString candidate = line.isEmpty() ? word : line + u' ' + word;
            if (!line.isEmpty() && ToMM(aMetrics.Width(candidate), pprtHorizontal) > aWidth + overhang) {
                lines << line;
                line = word;
            } else {
                line = candidate;
            }
        }
        lines << line;
        return lines;
    }

    // The longest start of the text that leaves room for "..." within the
    // width, when the text itself (less a quarter of a dot) does not fit.
    QString CutByFile(const TFileMetrics& aMetrics, const QString& aText, int32_t aWidth) const
    {
        const auto mm = [&](const QString& aPart) { return ToMM(aMetrics.Width(aPart), pprtHorizontal); };
        const QString dots = QStringLiteral("...");
        if (mm(aText) - mm(QStringLiteral(".")) / 4 <= aWidth || aWidth <= mm(dots))
            return aText;
        QString text = aText;
        while (!text.isEmpty() && mm(text + dots) >= aWidth)
            text.chop(1);
        return text + dots;
    }

    TTestEngineScope EngineScope;
    TPipelineForm Tables;
    TTestReport* Report;
    TTestBand* Band;
    std::optional<TSpoolerQueues> Queues;
};

TEST_F(ppCtrlsFontFileTest, LineAndWrappedHeightsAndEllipsisFollowTheFontFile)
{
    struct TCase {
        int32_t Ppi, Points;
    };
    const TCase cases[] = {{300, 8}, {300, 10}, {300, 12}, {600, 8}, {600, 10}, {600, 12}};
    const auto ppem = [](const TCase& c) { return (c.Points * c.Ppi + 36) / 72; };
    std::vector<int32_t> sizes;
    for (const TCase& c : cases)
        sizes.push_back(ppem(c));
    const QString fontFile =
        TFontEngine::Font({.FaceName = QStringLiteral("Arial"), .Height = -ppem(cases[0])})->Face().FileName();
    QString skip;
    const auto fileMetrics = ReadFileMetrics(fontFile, sizes, skip);
    if (!fileMetrics)
        GTEST_SKIP() << skip.toStdString();

    for (const TCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 points at %2 ppi").arg(c.Points).arg(c.Ppi).toStdString());
        PrintAt(c.Ppi);
        ASSERT_EQ(Report->GetPrinter()->GetPixelsPerInch(pprtVertical), c.Ppi);
        const TFileMetrics& file = fileMetrics->at(ppem(c));
        const int32_t lineHeight = ToMM(file.Height + file.External, pprtVertical);

        TppLabel* line = AddLabel(c.Points, 80000, kLine);
        line->SetPrintPosRect(TppRect{0, 0, 80000, 5000});
        line->CalcSpaceUsed();
        EXPECT_EQ(line->GetSpaceUsed(), lineHeight) << "one line: cell height and external leading";

        TppLabel* wrapped = AddLabel(c.Points, 40000, kLong);
        wrapped->SetWordWrap(true);
        wrapped->SetPrintPosRect(TppRect{0, 0, 40000, 250000});
        wrapped->CalcSpaceUsed();
        const QStringList lines = WrapByFile(file, kLong, 40000);
        QStringList wrappedLines;
        for (int32_t i = 0; i < wrapped->GetWrappedText()->GetCount(); ++i)
            wrappedLines << wrapped->GetWrappedText()->GetStrings(i);
        EXPECT_EQ(wrappedLines.join(u'|').toStdString(), lines.join(u'|').toStdString());
        EXPECT_EQ(wrapped->GetSpaceUsed(), lineHeight * lines.size());

        for (int32_t width : {25000, 60000}) {
            TppLabel* cut = AddLabel(c.Points, width, kLong.left(60));
            // An auto-sized label took its caption's width: the box is set
            // again once it keeps its size.
            cut->SetAutoSize(false);
            cut->mmSetBounds(0, 0, width, 5000);
            cut->SetEllipsis(true);
            const QString expected = CutByFile(file, kLong.left(60), width);
            EXPECT_EQ(cut->GetText().toStdString(), expected.toStdString()) << width;
            EXPECT_NE(expected, kLong.left(60)) << "the text is cut";
        }
    }
}

} // namespace
