// Every one-dimensional symbology in its four orientations on one report
// page, printed as barcodes-all.png and barcodes-all.pdf for looking at, and
// read back by zbarimg where it knows the symbology.

#include "BarCodeCases.h"
#include "SymbolImages.h"

#include "report/components/ppBarCod.h"
#include "report/components/ppBarCode2D.h"
#include "report/engine/ppReport.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/model/ppBands.h"
#include "report/foundation/ppPage.h"
#include "tests/report/foundation/ppPrinterTestSupport.h"
#include "tests/report/model/PipelineFixture.h"
#include "tests/support/TestOutput.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class BarCodePage : public ppPrinterTest {};

struct TSample {
    TppBarCodeType Type;
    const char* AddOn;
};

// Lays the components out in rows of two symbologies, each in its four
// orientations, 3 mm apart; the band's height.
int32_t LayOut(TppReport& aReport, TComponent& aOwner, const std::vector<TSample>& aSamples)
{
    constexpr int32_t gap = 3000;
    const TppBarCodeOrientation orientations[] = {orLeftToRight, orRightToLeft, orTopToBottom, orBottomToTop};
    int32_t top = 0, left = 0, rowHeight = 0;
    for (size_t i = 0; i < aSamples.size(); ++i) {
        if (i % 2 == 0 && i > 0) {
            top += rowHeight + gap;
            left = 0;
            rowHeight = 0;
        }
        for (TppBarCodeOrientation orientation : orientations) {
            auto* code = new TppBarCode(&aOwner);
            code->SetUnits(utMMThousandths);
            code->SetBand(aReport.GetDetailBand());
            code->SetBarCodeType(aSamples[i].Type);
            // Narrow enough for one page: 0.0075 inch (two pixels at 300
            // ppi), the postal bars 0.01 inch.
            const bool postal = aSamples[i].Type == bcIntelligentMail || aSamples[i].Type == bcPostnet;
            if (aSamples[i].Type != bcFIM)
                code->SetBarWidth(postal ? 254 : 191);
            code->SetAddOnCode(QLatin1String(aSamples[i].AddOn));
            code->SetBearerBars(aSamples[i].Type == bcInt2of5);
            code->SetOrientation(orientation);
            code->mmSetBounds(left, top, code->GetmmWidth(), code->GetmmHeight());
            left += code->GetmmWidth() + gap;
            rowHeight = std::max(rowHeight, code->GetmmHeight());
        }
        left += gap;
    }
    return top + rowHeight;
}

TEST_F(BarCodePage, EverySymbologyInFourOrientationsOnOnePage)
{
    const std::vector<TSample> samples = {
        {bcUPC_A, "12"}, {bcUPC_E, ""},     {bcEAN_13, "52495"},        {bcEAN_8, ""},
        {bcInt2of5, ""}, {bcCode128, ""},   {bcCode39, ""},             {bcIntelligentMail, ""},
        {bcPostnet, ""}, {bcFIM, ""},       {bcCodabar, ""},            {bcMSI, ""},
    };
    TComponent owner(nullptr);
    TppReport report(nullptr);
    report.SetShowPrintDialog(false);
    report.SetShowCancelDialog(false);
    report.SetEnableProcessMessages(false);
    report.SetAutoStop(true);
    TppPrinterSetup* setup = report.GetPrinterSetup();
    setup->SetPaperName(QStringLiteral("A4"));
    setup->SetOrientation(poLandscape);
    setup->SetDocumentName(QStringLiteral("barcodes-all"));
    report.SetUnits(utMMThousandths);
    for (auto margin : {&TppPrinterSetup::SetMarginLeft, &TppPrinterSetup::SetMarginTop,
                        &TppPrinterSetup::SetMarginRight, &TppPrinterSetup::SetMarginBottom})
        (setup->*margin)(10000);
    const int32_t height = LayOut(report, owner, samples);
    ASSERT_LE(height, setup->GetPageDef()->GetmmHeight() - 20000) << "the page cannot hold every symbol";
    report.GetDetailBand()->SetmmHeight(height);

    const QString stem = TestOutput::Folder() + QStringLiteral("/barcodes-all");
    PrintPng(report, stem + QStringLiteral(".png"));
    PrintPdf(report, stem + QStringLiteral(".pdf"));
    const auto read = RunDecoder(QStringLiteral("zbarimg"),
                                 {"-q", "-Supca.enable", "-Supce.enable", "-Sean2.enable", "-Sean5.enable",
                                  "-Scodabar.enable", "-Si25.enable"},
                                 stem + QStringLiteral(".png"));
    if (!read)
        GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    // Each symbology zbar knows (it names a symbol once, however often it
    // stands on the page; the case runner reads each orientation apart):
    // UPC-A (and EAN-13 of number system 0, which it names so), UPC-E,
    // EAN-8, Interleaved 2 of 5, Code 128, Code 39, Codabar, the add-ons.
    QStringList expected = {"UPC-A:012345678905", "EAN-2:12",        "UPC-E:00123457",
                            "EAN-5:52495",        "EAN-8:20123451",  "I2/5:0123456789",
                            "CODE-128:1234 abcd", "CODE-39:BARCODE", "Codabar:A01234B"};
    expected.sort();
    QStringList found = *read;
    found.sort();
    EXPECT_EQ(found.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

// A data-aware barcode measures each record once for its own size; the
// command it prints takes that measurement: the same as measuring afresh.
TEST_F(BarCodePage, PrintedCommandsOfARecordRunAreMeasuredAsIfAfresh)
{
    TPipelineForm tables;
    std::vector<std::vector<Variant>> rows;
    for (const char* code : {"590123412345", "400638133393", "400638133393", "978020137962"})
        rows.push_back({Variant(QLatin1String(code))});
    const TPipelineTable table = tables.AddTable(QStringLiteral("Codigos"), {{"EAN", ftString, 20}}, rows);
    TppReport report(nullptr);
    report.GetPrinterSetup()->SetPaperName(QStringLiteral("A4"));
    report.SetDataPipeline(table.Pipeline);
    report.SetEnableProcessMessages(false);
    report.GetDetailBand()->SetmmHeight(40000);
    auto* code = new TppDBBarCode(tables.Form());
    code->SetBand(report.GetDetailBand());
    code->SetBarCodeType(bcEAN_13);
    code->SetDataPipeline(table.Pipeline);
    code->SetDataField(QStringLiteral("EAN"));
    int32_t compared = 0;
    TppCustomEngine* engine = report.GetEngine();
    engine->AfterSendPage = [&](TObject*) {
        TppPage* page = engine->GetPage();
        for (int32_t i = 0; i < page->GetDrawCommandCount(); ++i) {
            auto* printed = dynamic_cast<TppDrawBarCode*>(page->GetDrawCommandForIndex(i));
            if (!printed)
                continue;
            TppDrawBarCode fresh(nullptr);
            fresh.Assign(printed);
            fresh.CalcDrawCommandSize(nullptr);
            EXPECT_EQ(fresh.GetData(), printed->GetData());
            EXPECT_EQ(fresh.GetDataBits(), printed->GetDataBits());
            EXPECT_EQ(fresh.GetWidth(), printed->GetWidth());
            EXPECT_EQ(fresh.GetHeight(), printed->GetHeight());
            EXPECT_EQ(fresh.GetFont()->GetSize(), printed->GetFont()->GetSize());
            ++compared;
        }
    };
    TppPageRequest request;
    request.SetPageSetting(psAll);
    report.RequestPage(nullptr, &request);
    EXPECT_EQ(compared, 4);
}

// QR Code and Data Matrix with their captions above, across and below the
// symbol, and without one, through the components on one page, printed as
// barcodes-2d-all.png and .pdf for looking at and read back.
TEST_F(BarCodePage, TwoDimensionalSymbolsWithCaptionsInEveryLayoutOnOnePage)
{
    TComponent owner(nullptr);
    TppReport report(nullptr);
    report.SetShowPrintDialog(false);
    report.SetShowCancelDialog(false);
    report.SetEnableProcessMessages(false);
    TppPrinterSetup* setup = report.GetPrinterSetup();
    setup->SetPaperName(QStringLiteral("A4"));
    setup->SetDocumentName(QStringLiteral("barcodes-2d-all"));
    report.SetUnits(utMMThousandths);
    const std::pair<TTextLayout, TAlignment> captions[] = {
        {tlTop, taLeftJustify}, {tlCenter, taCenter}, {tlBottom, taRightJustify}, {tlBottom, taLeftJustify}};
    int32_t top = 0;
    QStringList texts;
    for (Tpp2DBarCodeType type : {bcQRCode, bcDataMatrix}) {
        int32_t left = 0, rowHeight = 0;
        for (size_t i = 0; i < std::size(captions); ++i) {
            auto* code = new Tpp2DBarCode(&owner);
            code->SetUnits(utMMThousandths);
            code->SetBand(report.GetDetailBand());
            code->SetBarCodeType(type);
            code->SetCaptionLayout(captions[i].first);
            code->SetAlignment(captions[i].second);
            code->SetAlignBarcode(ahCenter);
            code->SetPrintHumanReadable(i + 1 < std::size(captions));
            code->GetDataMatrixSettings()->SetEncodeType(etdmAuto);
            texts << QStringLiteral("%1 legenda %2").arg(type == bcQRCode ? "QR" : "DM").arg(i + 1);
            code->SetData(texts.back());
            code->mmSetBounds(left, top, code->GetmmWidth(), code->GetmmHeight());
            left += code->GetmmWidth() + 10000;
            rowHeight = std::max(rowHeight, code->GetmmHeight());
        }
        top += rowHeight + 10000;
    }
    report.GetDetailBand()->SetmmHeight(top);
    const QString stem = TestOutput::Folder() + QStringLiteral("/barcodes-2d-all");
    PrintPng(report, stem + QStringLiteral(".png"));
    PrintPdf(report, stem + QStringLiteral(".pdf"));
    const auto qr = RunDecoder(QStringLiteral("zbarimg"), {QStringLiteral("-q")}, stem + QStringLiteral(".png"));
    const auto dm = RunDecoder(QStringLiteral("dmtxread"), {QStringLiteral("-N4"), QStringLiteral("-n")}, stem + QStringLiteral(".png"));
    if (!qr || !dm)
        GTEST_SKIP() << "zbarimg (zbar-tools) or dmtxread (dmtx-utils) is not installed";
    QStringList found = *dm;
    for (const QString& line : *qr)
        found << line.mid(line.indexOf(u':') + 1);
    for (const QString& text : texts)
        if (!found.contains(text)) {
            // A caption across the symbol covers modules; the decoders
            // may or may not read past it.
            EXPECT_TRUE(text.endsWith(QLatin1String(" 2"))) << text.toStdString() << " not read";
        }
    for (const QString& text : found)
        EXPECT_TRUE(texts.contains(text)) << text.toStdString();
}

} // namespace
