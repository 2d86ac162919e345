// Pages of every symbology, drawn through the canvas for looking at (under
// VELMIRA_TEST_OUTPUT) and read back where a decoder knows the symbology.

#include "report/components/ppBarCodDrwCmd.h"
#include "report/components/ppBarCode2DDataMatrix.h"
#include "report/components/ppBarCode2DQRCode.h"

#include "SymbolImages.h"

#include <gtest/gtest.h>

namespace {

// Draws one element string as a row of bars: "1" bars the full height;
// POSTNET "2" full and "1" half bars; Intelligent Mail "F" full, "A"
// ascender, "D" descender, "T" tracker.
void DrawBars(TCanvas& aCanvas, int aX, int aY, int aHeight, const std::string& aBits, TppBarCodeType aType)
{
    // The same character means different things by symbology, so the type decides how it is read:
    // "1" is a half bar in POSTNET but a full one in the other types.
    const bool postnet = aType == bcPostnet;
    const bool imail = aType == bcIntelligentMail;
    for (size_t i = 0; i < aBits.size(); ++i) {
        const char c = aBits[i];
        int top = 0, bottom = aHeight;
        // A half bar stands on the baseline and takes two fifths of the height: for 90 pixels it
        // runs from 54 to 90.
        if (postnet && c == '1')
            top = aHeight - aHeight * 2 / 5;
        else if (imail && c != '0') {
            // With a height of 90, t is 28: "F" runs from 0 to 90, "A" from 0 to 62, "D" from 28
            // to 90 and "T" from 28 to 62.
            const int t = aHeight * 32 / 100;
            top = c == 'F' || c == 'A' ? 0 : t;
            bottom = c == 'F' || c == 'D' ? aHeight : aHeight - t;
        } else if (c != '1' && c != '2')
            continue;
        // Each element is one pixel wide and keeps its place even when nothing is drawn, so
        // skipped elements become the gaps.
        const int x = aX + int(i);
        aCanvas.FillSolidRect(TRect(x, aY + top, x + 1, aY + bottom), clBlack);
    }
}

// Builds each sample's element string first, because the picture's size depends on the widest one,
// then draws them below one another and has zbarimg read the page once.
TEST(SymbolPages, EveryOneDimensionalSymbologyOnOnePage)
{
    struct Sample {
        TppBarCodeType Type;
        const char16_t* Data;
        const char* AddOn;
    };
    // The order matters: row i of the page is drawn with the type of sample i.
    const Sample samples[] = {
        {bcUPC_A, u"01234567890", "12"},  {bcUPC_E, u"012345", ""},
        {bcEAN_13, u"0012345678905", "52495"}, {bcEAN_8, u"20123451", ""},
        {bcInt2of5, u"0123456789", ""},   {bcCode128, u"\u00D21234\u00CD abcd", ""},
        {bcCode39, u"BarCode", ""},       {bcIntelligentMail, u"0123456709498765432101234567891", ""},
        {bcPostnet, u"012345678", ""},    {bcFIM, u"A", ""},
        {bcCodabar, u"A01234B", ""},      {bcMSI, u"0139725", ""},
    };
    constexpr int rowHeight = 90, margin = 30;
    std::vector<std::string> rows;
    int width = 0;
    for (const Sample& s : samples) {
        TppBarCodeSymbol symbol;
        symbol.BarCodeType = s.Type;
        // The UPC and EAN samples get wider bars than the others, 508 against 381.
        symbol.BarWidth = ppIsUPCEANType(s.Type) ? 508 : 381;
        symbol.AddOnCode = QString::fromLatin1(s.AddOn);
        QString data = QString::fromUtf16(s.Data);
        std::string bits;
        // A failed sample ends the test here; going on without its row would shift the later rows
        // onto the wrong types.
        ASSERT_TRUE(ppCreateDataBits(symbol, data, 100, bits).Ok) << int(s.Type);
        const std::string addOn = ppCreateAddOnDataBits(symbol, 100);
        // The add-on follows after a light gap of nine narrow bars, worked out at the same
        // resolution of 100 as both element strings. A narrow bar of 2 pixels would give 18 zeros.
        if (!addOn.empty())
            bits += std::string(size_t(9 * ppBarCodeNarrowWidth(symbol.BarWidth, 100)), '0') + addOn;
        width = std::max(width, int(bits.size()));
        rows.push_back(bits);
    }
    // Each row takes 90 pixels and a margin of 30, with one more margin at the top: 12 samples
    // make 12 * 120 + 30 = 1470 pixels.
    const QString file = SaveCanvasImage(width + 2 * margin, int(rows.size()) * (rowHeight + margin) + margin,
                                         QStringLiteral("barcodes-all"), [&](TCanvas& canvas) {
                                             for (size_t i = 0; i < rows.size(); ++i)
                                                 DrawBars(canvas, margin, margin + int(i) * (rowHeight + margin),
                                                          rowHeight, rows[i], samples[i].Type);
                                         });
    // The UPC forms, the add-ons and Codabar are switched on explicitly, as the expected lines
    // name them. Intelligent Mail, POSTNET, FIM and MSI have no expected line and are there only
    // to be looked at.
    const auto lines = RunDecoder("zbarimg", {"-q", "-Supca.enable", "-Supce.enable", "-Sean2.enable", "-Sean5.enable", "-Scodabar.enable"}, file);
    // The picture is already saved at this point, so it can be looked at even when the test skips.
    if (!lines)
        GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    // The EAN-13 sample starts with 0, so it reads as the UPC-A it equals.
    for (const char* expected : {"UPC-A:012345678905", "EAN-2:12", "UPC-E:00123457",
                                 "EAN-5:52495", "EAN-8:20123451", "I2/5:0123456789", "CODE-128:1234 abcd",
                                 "CODE-39:BARCODE", "Codabar:A01234B"})
        EXPECT_TRUE(lines->contains(QString::fromLatin1(expected))) << expected << "\n"
                                                                     << lines->join(u'\n').toStdString();
}

// Draws three QR codes in the upper row and three Data Matrix symbols below them, then looks for
// each symbol's data in what the two decoders print.
TEST(SymbolPages, TwoDimensionalSymbolsWithCaptionsInEveryLayout)
{
    constexpr int cell = 260;
    // Layouts and alignments are taken in pairs by the same index: top with left, centre with
    // centre, bottom with right. Each value occurs once for each kind of symbol, not in every
    // combination.
    const TTextLayout layouts[] = {tlTop, tlCenter, tlBottom};
    const TAlignment alignments[] = {taLeftJustify, taCenter, taRightJustify};
    const QString file = SaveCanvasImage(3 * cell, 2 * cell, QStringLiteral("barcodes-2d"), [&](TCanvas& canvas) {
        for (int i = 0; i < 3; ++i) {
            TppQRCode qr(nullptr);
            qr.SetModuleSize(1300);
            qr.SetQuietZone(1300);
            qr.SetCaptionLayout(layouts[i]);
            qr.SetAlignment(alignments[i]);
            qr.SetAlignBarcode(ahCenter);
            // The caption differs from the data, which begins with "Velmira", so finding the data
            // shows that the symbol was decoded.
            qr.SetCaption(QStringLiteral("QR %1").arg(i + 1));
            qr.SetData(QStringLiteral("Velmira QR %1").arg(i + 1));
            // Column i starts at i * 260 pixels; the Data Matrix symbols use the same columns one
            // cell further down.
            qr.PaintToCanvas(canvas, i * cell, 0);
            TppDataMatrix dm(nullptr);
            dm.SetEncodeType(etdmAuto);
            dm.SetModuleSize(1300);
            dm.SetQuietZone(1300);
            dm.SetCaptionLayout(layouts[i]);
            dm.SetAlignment(alignments[i]);
            dm.SetAlignBarcode(ahCenter);
            dm.SetCaption(QStringLiteral("Data Matrix %1").arg(i + 1));
            dm.SetData(QStringLiteral("Velmira DM %1").arg(i + 1));
            dm.PaintToCanvas(canvas, i * cell, cell);
        }
    });
    const auto qr = RunDecoder("ZXingReader", {"-1"}, file);
    // dmtxread stops after three symbols, the number drawn, instead of searching the rest of the
    // picture.
    const auto dm = RunDecoder("dmtxread", {"-N3"}, file);
    if (!qr || !dm)
        GTEST_SKIP() << "ZXingReader (zxing-cpp-tools) or dmtxread (dmtx-utils) is not installed";
    // The outputs are searched as one text, so it does not matter what else a decoder prints
    // around the data or which of the two found it.
    const QString all = qr->join(u'\n') + dm->join(u'\n');
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(all.contains(QStringLiteral("Velmira QR %1").arg(i))) << all.toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("Velmira DM %1").arg(i))) << all.toStdString();
    }
}

} // namespace
