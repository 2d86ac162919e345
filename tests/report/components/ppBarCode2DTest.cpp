// The two-dimensional barcode components and their draw command: defaults,
// the setters' side effects, natural size, what reaches the page, legacy
// streaming, the metafile and the encoder factory.

#include "report/components/ppBarCode2D.h"

#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Metafile.h"
#include "platform/rtl/Exceptions.h"
#include "report/foundation/ppRTTI.h"
#include "report/foundation/ppUnits.h"
#include "tests/report/foundation/ppPrinterTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using ppBarCode2DTest = ppPrinterTest;

// Covers construction only, without a type change or a stream. The sample text matters later as
// well: a type change puts 2DBarCode back into the component, so a new default here also changes
// what the next test has to expect.
TEST_F(ppBarCode2DTest, StartsAsAPDF417OfTheSampleTextWithBlackModules)
{
    Tpp2DBarCode code(nullptr);
    EXPECT_EQ(code.GetBarCodeType(), bcPDF417);
    EXPECT_EQ(code.GetData(), QStringLiteral("2DBarCode"));
    EXPECT_TRUE(code.GetAutoSize());
    EXPECT_FALSE(code.GetAutoScale());
    EXPECT_EQ(code.GetColor(), TColor(0));
    EXPECT_EQ(code.GetBackgroundColor(), TColor(0xFFFFFF));
    EXPECT_EQ(code.GetCaptionLayout(), tlBottom);
    EXPECT_EQ(code.GetBarCodeUnits(), buReportUnits);
    EXPECT_EQ(code.GetDrawCommandClass(), TppDraw2DBarCode::ClassInfo());
    EXPECT_EQ(code.GetDefaultPropName(), QStringLiteral("Data"));
    TppDB2DBarCode db(nullptr);
    EXPECT_EQ(db.GetData(), QStringLiteral("DB2DBarCode"));
}

// The type can arrive by the setter, which throws the current data away, or from a stream, which
// must end with the stored data. Code that sets both by hand has to set the type first and the
// data second.
TEST_F(ppBarCode2DTest, ATypeChangeBringsTheSampleDataButAStoredTypeKeepsTheStoredData)
{
    Tpp2DBarCode code(nullptr);
    code.SetBarCodeType(bcQRCode);
    code.SetData(QStringLiteral("typed"));
    // The data was typed after the first type change, so only this second change can have replaced
    // it.
    code.SetBarCodeType(bcDataMatrix);
    EXPECT_EQ(code.GetData(), QStringLiteral("2DBarCode"));

    Tpp2DBarCode stored(nullptr);
    // HELLO differs from the sample text, so a reset of the data left over from reading the type
    // would show. The text form is converted first because the reader takes the binary form.
    const QByteArray text = "object Tpp2DBarCode\n  BarCodeType = bcQRCode\n  Data = 'HELLO'\nend\n";
    TBytesStream binary(ObjectTextToBinary(text));
    ReadComponentFromStream(binary, &stored);
    EXPECT_EQ(stored.GetBarCodeType(), bcQRCode);
    EXPECT_EQ(stored.GetData(), QStringLiteral("HELLO"));
}

// Each switch turns the other one off. AutoScale is also passed on to the settings objects, as the
// relative bar height for PDF417 and as AutoScale for MaxiCode, whichever symbology is the current
// one.
TEST_F(ppBarCode2DTest, AutoScaleAndAutoSizeAreNeverBothOn)
{
    Tpp2DBarCode code(nullptr);
    code.SetBarCodeType(bcQRCode);
    // A new component has AutoSize on, so this single call has to change both switches.
    code.SetAutoScale(true);
    EXPECT_FALSE(code.GetAutoSize());
    EXPECT_TRUE(code.GetPDF417Settings()->GetRelativeBarHeight());
    EXPECT_TRUE(code.GetMaxiCodeSettings()->GetAutoScale());
    code.SetAutoSize(true);
    EXPECT_FALSE(code.GetAutoScale());
    EXPECT_FALSE(code.GetMaxiCodeSettings()->GetAutoScale());
    // The MaxiCode settings' auto-scale is the component's.
    code.GetMaxiCodeSettings()->SetAutoScale(true);
    // Here the change travels the other way, from the settings object up to the component, and
    // AutoSize, which was on a moment ago, must go off as it would for the component's own setter.
    EXPECT_TRUE(code.GetAutoScale());
    EXPECT_FALSE(code.GetAutoSize());
}

// A designer's colour buttons reach a component through the printable's
// two-argument forms: on a 2-D barcode the background is the colour behind
// the modules, and the modules keep their own colour.
TEST_F(ppBarCode2DTest, TheDesignersBackgroundColourIsTheColourBehindTheModules)
{
    Tpp2DBarCode code(nullptr);
    TppPrintable& printable = code;
    // Both variables start with values the getter must not return, so a getter that leaves its
    // arguments untouched fails here.
    TColor color = clNone;
    bool clear = true;
    printable.GetBackgroundColor(color, clear);
    EXPECT_EQ(color, TColor(0xFFFFFF));
    EXPECT_FALSE(clear);
    printable.SetBackgroundColor(clYellow, false);
    EXPECT_EQ(code.GetBackgroundColor(), clYellow);
    EXPECT_EQ(code.GetColor(), TColor(0));
    EXPECT_FALSE(code.GetTransparent());
    // With the second argument true only the transparency changes. The red is dropped and the
    // yellow stays, so the old colour is still there when the background is made opaque again.
    printable.SetBackgroundColor(clRed, true);
    EXPECT_TRUE(code.GetTransparent());
    EXPECT_EQ(code.GetBackgroundColor(), clYellow);
    printable.GetBackgroundColor(color, clear);
    EXPECT_EQ(color, clYellow);
    EXPECT_TRUE(clear);
}

// The setters take no symbology and the getters do. A value set here reaches PDF417 and MaxiCode,
// while QR Code and Data Matrix go on answering fixed values.
TEST_F(ppBarCode2DTest, BarLengthsReadTheBarSymbologysSettingsAndConstantsForTheOthers)
{
    Tpp2DBarCode code(nullptr);
    code.SetBarCodeType(bcQRCode);
    // With screen pixels as the unit, the 12 and the 5 below are pixel counts. The settings keep
    // lengths as whole thousandths of a millimetre, so a value read back can be off by a rounding,
    // which is why the loop further down compares with a tolerance.
    code.SetBarCodeUnits(buScreenPixels);
    TppBarCode2DSettingsSet& settings = code.GetSettings();
    settings.SetBarHeight(12);
    settings.SetQuietZone(5);
    settings.SetExtendedSyntax(false);
    // The constants must survive the three setters above: the bar height stays 2 although 12 was
    // set, the quiet zone 8 although 5 was set, and the extended syntax on although it was
    // switched off.
    EXPECT_FLOAT_EQ(settings.GetBarHeight(bcQRCode), 2);
    EXPECT_FLOAT_EQ(settings.GetBarWidth(bcDataMatrix), 2);
    EXPECT_FLOAT_EQ(settings.GetQuietZone(bcQRCode), 8);
    EXPECT_TRUE(settings.GetExtendedSyntax(bcDataMatrix));
    for (Tpp2DBarCodeType type : {bcPDF417, bcMaxicode}) {
        EXPECT_NEAR(settings.GetBarHeight(type), 12, 0.01);
        EXPECT_NEAR(settings.GetQuietZone(type), 5, 0.01);
        EXPECT_FALSE(settings.GetExtendedSyntax(type));
    }
}

// Sizes are in thousandths of a millimetre. A module and the quiet zone on each side are 1059 by
// default, so a version 1 symbol measures 21 + 2 = 23 times 1059, or 24357, both ways.
TEST_F(ppBarCode2DTest, TheNaturalSizeIsTheSymbolWithItsQuietZoneAndCaption)
{
    Tpp2DBarCode code(nullptr);
    code.SetBarCodeType(bcQRCode);
    // The caption is switched off first so that the symbol can be measured alone.
    code.SetPrintHumanReadable(false);
    code.SetData(QStringLiteral("velmira")); // version 1: 21 modules
    EXPECT_EQ(code.GetmmWidth(), 23 * 1059);
    EXPECT_EQ(code.GetmmHeight(), 23 * 1059);
    // With the default layout the caption stands below the symbol, so the height grows and the
    // width stays. The growth depends on the font, so only its direction is checked.
    code.SetPrintHumanReadable(true);
    EXPECT_EQ(code.GetmmWidth(), 23 * 1059);
    EXPECT_GT(code.GetmmHeight(), 23 * 1059);
    // A centred caption reserves nothing.
    code.SetCaptionLayout(tlCenter);
    EXPECT_EQ(code.GetmmHeight(), 23 * 1059);
    // A caption wider than the symbol widens it.
    code.SetData(QStringLiteral("a caption much wider than its symbol"));
    EXPECT_GT(code.GetmmWidth(), 29 * 1059);
}

// PropertiesToDrawCommand is run twice on the same command, so the second run also shows that
// values from the first are replaced and not left behind.
TEST_F(ppBarCode2DTest, TheDrawCommandCarriesEverySettingAndTheCaptionOnlyWhenHumanReadable)
{
    Tpp2DBarCode code(nullptr);
    code.SetBarCodeType(bcDataMatrix);
    code.SetData(QStringLiteral("123456"));
    code.SetAlignBarcode(ahCenter);
    code.SetBackgroundColor(0x00FFFF);
    code.GetDataMatrixSettings()->SetEncodeType(etdmASCII);
    // The rectangle is left, top, right, bottom, so it is 31000 - 1000 = 30000 wide and 42000 -
    // 2000 = 40000 high.
    code.SetPrintPosRect(TppRect{1000, 2000, 31000, 42000});
    TppDraw2DBarCode command(nullptr);
    code.PropertiesToDrawCommand(&command);
    EXPECT_EQ(command.GetBarCodeType(), bcDataMatrix);
    EXPECT_EQ(command.GetData(), QStringLiteral("123456"));
    EXPECT_EQ(command.GetCaption(), QStringLiteral("123456"));
    EXPECT_EQ(command.GetAlignBarcode(), ahCenter);
    EXPECT_EQ(command.GetBackgroundColor(), TColor(0x00FFFF));
    EXPECT_EQ(command.GetDataMatrixSettings()->GetEncodeType(), etdmASCII);
    EXPECT_EQ(command.GetLeft(), 1000);
    EXPECT_EQ(command.GetTop(), 2000);
    // AutoSize is still on, so the command takes the component's natural width and not the
    // rectangle's 30000. Only the position comes from the rectangle.
    EXPECT_EQ(command.GetWidth(), code.GetmmWidth());
    // Without human-readable text the caption filled by the first run must be emptied, and without
    // AutoSize the rectangle's 30000 by 40000 becomes the command's size.
    code.SetPrintHumanReadable(false);
    code.SetAutoSize(false);
    code.PropertiesToDrawCommand(&command);
    EXPECT_TRUE(command.GetCaption().isEmpty());
    EXPECT_EQ(command.GetWidth(), 30000);
    EXPECT_EQ(command.GetHeight(), 40000);

    TppDraw2DBarCode copy(nullptr);
    // Assign has to reach into the nested settings object too, so the Data Matrix encoding is
    // compared along with the command's own properties.
    copy.Assign(&command);
    EXPECT_EQ(copy.GetData(), command.GetData());
    EXPECT_EQ(copy.GetDataMatrixSettings()->GetEncodeType(), etdmASCII);
    EXPECT_EQ(copy.GetAlignBarcode(), ahCenter);
    EXPECT_FALSE(copy.GetAutoSize());
}

// The old properties are read on the component and handed to the settings objects that own them
// now. The stored type is QR Code, so the hand-over does not depend on the current symbology.
TEST_F(ppBarCode2DTest, OldTemplatesKeepTheirSymbologyOptionsOnTheComponentAsScreenPixels)
{
    Tpp2DBarCode code(nullptr);
    const QByteArray text = "object Tpp2DBarCode\n  BarCodeType = bcQRCode\n  BarHeight = 12\n  QuietZone = 4\n"
                            "  ExtendedSyntax = False\n  Mode = cmMode2\n  CarrierPostalCode = '12345'\n"
                            "  ECCLevel = ecLevel3\n  NumColumns = 5\n  Truncated = True\nend\n";
    TBytesStream binary(ObjectTextToBinary(text));
    ReadComponentFromStream(binary, &code);
    // Bar height, quiet zone and extended syntax exist in both symbologies, so one stored value
    // must arrive in both objects. The list names the base pointer type because the two getters
    // return different types, from which a plain braced list could not deduce one.
    for (TppStBarCode2DSettings* settings :
         std::initializer_list<TppStBarCode2DSettings*>{code.GetPDF417Settings(), code.GetMaxiCodeSettings()}) {
        EXPECT_EQ(settings->GetmmBarHeight(), ppToMMThousandths(12, utScreenPixels, pprtHorizontal));
        EXPECT_EQ(settings->GetmmQuietZone(), ppToMMThousandths(4, utScreenPixels, pprtHorizontal));
        EXPECT_FALSE(settings->GetExtendedSyntax());
    }
    // The remaining options belong to one symbology each: mode and postal code go to MaxiCode, the
    // error correction level, columns and truncation to PDF417.
    EXPECT_EQ(code.GetMaxiCodeSettings()->GetMode(), cmMode2);
    EXPECT_EQ(code.GetMaxiCodeSettings()->GetCarrierPostalCode(), QStringLiteral("12345"));
    EXPECT_EQ(code.GetPDF417Settings()->GetECCLevel(), ecLevel3);
    EXPECT_EQ(code.GetPDF417Settings()->GetNumColumns(), 5);
    EXPECT_TRUE(code.GetPDF417Settings()->GetTruncated());
    // Never written again.
    TBytesStream written;
    WriteComponentToStream(written, &code);
    // The two spaces of indent right before the name limit the search to a property of the
    // component itself. A name that follows a settings object's prefix does not match.
    EXPECT_FALSE(ObjectBinaryToText(written.GetBytes()).contains("  BarHeight = "));

    // A new component starts in report units. Convert has to switch it to screen pixels, and the
    // settings objects must follow, which is checked on the QR Code settings.
    code.Convert(17999);
    EXPECT_EQ(code.GetBarCodeUnits(), buScreenPixels);
    EXPECT_EQ(code.GetQRCodeSettings()->GetBarCodeUnits(), buScreenPixels);
}

// The leading pp is dropped and the digit that then comes first is written as a word, so
// pp2DBarCode1 becomes TwoDBarCode1. The number at the end stays a digit.
TEST_F(ppBarCode2DTest, TheDefaultUserNameSpellsOutTheTwo)
{
    Tpp2DBarCode code(nullptr);
    code.SetName(QStringLiteral("pp2DBarCode1"));
    EXPECT_EQ(code.GetDefaultUserName(), QStringLiteral("TwoDBarCode1"));
}

// The cast to the concrete class gives null for the wrong encoder as well as for none. Each
// encoder is a temporary that lives until its whole statement ends, so the raw pointer is still
// valid when it is compared.
TEST_F(ppBarCode2DTest, TheFactoryMakesTheEncoderOfEachSymbology)
{
    EXPECT_NE(dynamic_cast<TppQRCode*>(TppBarCode2DEncoderFactory::CreateInstance(bcQRCode).get()), nullptr);
    EXPECT_NE(dynamic_cast<TppDataMatrix*>(TppBarCode2DEncoderFactory::CreateInstance(bcDataMatrix).get()), nullptr);
    EXPECT_NE(dynamic_cast<TppStPDF417Barcode*>(TppBarCode2DEncoderFactory::CreateInstance(bcPDF417).get()), nullptr);
    EXPECT_NE(dynamic_cast<TppStMaxiCodeBarcode*>(TppBarCode2DEncoderFactory::CreateInstance(bcMaxicode).get()),
              nullptr);
}

// Nothing between the encoder and CalcBarCodeSize may swallow the error or reword it, so the
// message is compared in full.
TEST_F(ppBarCode2DTest, EncoderErrorsReachTheCallerOfTheSize)
{
    TppDraw2DBarCode command(nullptr);
    command.SetBarCodeType(bcQRCode);
    command.SetData(QStringLiteral("velmira"));
    command.GetQRCodeSettings()->SetCodeVersion(11);
    try {
        command.CalcBarCodeSize();
        // Reached only when nothing was thrown. FAIL records the failure and returns from the
        // test, so it cannot be mistaken for the expected error.
        FAIL() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("QRCode: Code Version not supported."));
    }
}

// The module size is the smaller of the two quotients: 42000 / 21 = 2000 across and 63000 / 21 =
// 3000 down. Taking 2000 keeps the modules square and the symbol inside the box, and nothing is
// taken off for a quiet zone.
TEST_F(ppBarCode2DTest, AutoScaleFitsTheModulesIntoTheCommandsBox)
{
    TppDraw2DBarCode command(nullptr);
    command.SetBarCodeType(bcQRCode);
    command.SetData(QStringLiteral("velmira")); // 21 modules
    // The box counts only with AutoSize off; otherwise the command would take its size from the
    // symbol.
    command.SetAutoSize(false);
    command.SetAutoScale(true);
    command.SetWidth(42000);
    command.SetHeight(63000);
    command.CalcBarCodeSize();
    EXPECT_EQ(command.GetQRCodeSettings()->GetmmModuleSize(), 2000);

    // No data (a Null field): no symbol, no error.
    command.SetBarCodeType(bcDataMatrix);
    command.SetData(QString());
    command.SetWidth(42000);
    // Only the absence of an exception is checked here, not the size that results.
    EXPECT_NO_THROW(command.CalcBarCodeSize());
}

TEST_F(ppBarCode2DTest, TheMetafileHasTheCommandsSizeAndTheSymbolStartsInsideTheBorder)
{
    TppDraw2DBarCode command(nullptr);
    command.SetBarCodeType(bcQRCode);
    command.SetData(QStringLiteral("velmira"));
    command.CalcBarCodeSize();
    const std::unique_ptr<TMetafile> plain = command.AsMetaFile();
    const int32_t ppi = ppGetPrinter()->GetPixelsPerInch(pprtHorizontal);
    // Converts thousandths of a millimetre to inches and then to pixels: a width of 25400 at 300
    // pixels per inch gives 25.4 x 0.03937 x 300, about 300. One pixel is allowed for rounding.
    EXPECT_NEAR(plain->GetWidth(), command.GetWidth() * 0.03937 / 1000 * ppi, 1);

    // The border has to find its room within the command's box. If it were added outside, the
    // second metafile would be wider than the first.
    command.GetBorder()->SetVisible(true);
    command.GetBorder()->SetWeight(6);
    command.GetBorder()->SetBorderPositions(TppBorderPositions{bpLeft, bpTop});
    const std::unique_ptr<TMetafile> bordered = command.AsMetaFile();
    EXPECT_EQ(bordered->GetWidth(), plain->GetWidth());
}

// Writes a command and reads it into a fresh one. The settings object of the current symbology has
// to travel with it, so its module size and dimensions are compared too.
TEST_F(ppBarCode2DTest, ThePageStreamKeepsTheCommandWhole)
{
    ppRegisterBarCode2DDrawCommand();
    TppDraw2DBarCode command(nullptr);
    command.SetBarCodeType(bcDataMatrix);
    command.SetData(QStringLiteral("Lote 7"));
    command.SetCaptionLayout(tlTop);
    command.GetDataMatrixSettings()->SetmmModuleSize(700);
    command.GetDataMatrixSettings()->SetDimensions(dmd32x8);
    command.SetReportUnits(utMillimeters);
    TBytesStream stream;
    WriteComponentToStream(stream, &command);
    // Writing leaves the position at the end of the stream, so it must go back to the start before
    // anything can be read.
    stream.SetPosition(0);
    TppDraw2DBarCode read(nullptr);
    ReadComponentFromStream(stream, &read);
    EXPECT_EQ(read.GetBarCodeType(), bcDataMatrix);
    EXPECT_EQ(read.GetData(), QStringLiteral("Lote 7"));
    EXPECT_EQ(read.GetCaptionLayout(), tlTop);
    EXPECT_EQ(read.GetDataMatrixSettings()->GetmmModuleSize(), 700);
    EXPECT_EQ(read.GetDataMatrixSettings()->GetDimensions(), dmd32x8);
    EXPECT_EQ(read.GetReportUnits(), utMillimeters);
    // The units were set on the command alone. The settings object has to have the same ones after
    // reading, since its lengths are converted with them.
    EXPECT_EQ(read.GetDataMatrixSettings()->GetReportUnits(), utMillimeters);
}

} // namespace

namespace {

// Extreme settings may give a symbol or an Exception with a message, and either counts as a pass.
// A crash, an endless loop or an error of another type does not.
TEST_F(ppBarCode2DTest, AbsurdSettingsEndInASymbolOrAClearError)
{
    // Size 0 leaves the command to size itself; another value makes a square box with auto scale.
    // The rows try a module of zero, INT32_MAX lengths whose multiples no longer fit 32 bits,
    // negative quiet zones, a large symbol of 1500 digits, and two million characters, far more
    // than either symbology can hold.
    struct TCase {
        Tpp2DBarCodeType Type;
        int32_t ModuleSize;
        int32_t QuietZone;
        int32_t Size;
        QString Data;
    } cases[] = {
        {bcQRCode, 0, 1059, 0, QStringLiteral("zero")},
        {bcQRCode, INT32_MAX, INT32_MAX, 0, QStringLiteral("huge")},
        {bcQRCode, 1059, -50000, 0, QStringLiteral("negative")},
        {bcDataMatrix, INT32_MAX, 0, 0, QString(1500, u'7')},
        {bcDataMatrix, 1, -1, 0, QStringLiteral("negative")},
        {bcDataMatrix, 1059, 1059, INT32_MAX, QStringLiteral("fixed box")},
        {bcQRCode, 1059, 1059, 0, QString(2'000'000, u'x')},
        {bcDataMatrix, 1059, 1059, 0, QString(2'000'000, u'x')},
    };
    for (const TCase& c : cases) {
        // Each row gets a new command, so no size or setting carries over from the row before.
        TppDraw2DBarCode command(nullptr);
        command.SetBarCodeType(c.Type);
        command.SetData(c.Data);
        for (TppBarCode2DSettings* settings :
             std::initializer_list<TppBarCode2DSettings*>{command.GetQRCodeSettings(), command.GetDataMatrixSettings()}) {
            // The module size is set through the concrete classes, so the base pointer is cast to
            // each in turn. Both objects get the values, although only the one for the row's type
            // is used.
            if (auto* qr = dynamic_cast<TppQRCodeSettings*>(settings)) {
                qr->SetmmModuleSize(c.ModuleSize);
                qr->SetmmQuietZone(c.QuietZone);
            } else if (auto* dm = dynamic_cast<TppDataMatrixSettings*>(settings)) {
                dm->SetmmModuleSize(c.ModuleSize);
                dm->SetmmQuietZone(c.QuietZone);
            }
        }
        if (c.Size) {
            command.SetAutoSize(false);
            command.SetAutoScale(true);
            command.SetWidth(c.Size);
            command.SetHeight(c.Size);
        }
        // Measuring comes before drawing and recording. The first error ends the row, so the later
        // steps run only for settings that could be measured.
        try {
            command.CalcBarCodeSize();
            // The canvas is just 16 by 16 pixels, so larger symbols also run over its edges.
            TBitmap bitmap;
            bitmap.SetSize(16, 16);
            command.DrawBarCode(*bitmap.GetCanvas(), 0, 0);
            command.AsMetaFile();
        } catch (const Exception& error) {
            // An exception of another type is not caught here and fails the test.
            EXPECT_FALSE(error.Message().isEmpty());
        }
    }
}


// No size is asked for in between: each change to a settings object must by itself make the owning
// component measure again.
TEST_F(ppBarCode2DTest, SettingsChangesResizeTheComponent)
{
    Tpp2DBarCode code(nullptr);
    // With this unit the 500 given to SetModuleSize is taken as it stands, half a millimetre.
    code.SetUnits(utMMThousandths);
    code.SetPrintHumanReadable(false);
    code.SetBarCodeType(bcQRCode);
    code.SetData(QStringLiteral("velmira")); // 21 modules
    code.GetQRCodeSettings()->SetModuleSize(500);
    // The quiet zone keeps its own 1059 on each side when the module shrinks: 10500 + 2118 =
    // 12618.
    EXPECT_EQ(code.GetmmWidth(), 21 * 500 + 2 * 1059);
    code.GetQRCodeSettings()->SetErrorCorrection(ecHigh);
    // Version 2 has 25 modules a side even though the short text fits version 1, so the width
    // becomes 12500 + 2118 = 14618.
    code.GetQRCodeSettings()->SetCodeVersion(2);
    EXPECT_EQ(code.GetmmWidth(), 25 * 500 + 2 * 1059);
}

// Reads and writes go through the class's adapter by property name, as a script's would, and are
// checked on the component itself.
TEST_F(ppBarCode2DTest, ScriptsReachTheSettingsByName)
{
    Tpp2DBarCode code(nullptr);
    const TraRTTI* adapter = TraRTTIClassRegistry::GetRTTIClass(Tpp2DBarCode::ClassInfo());
    ASSERT_NE(adapter, nullptr);
    EXPECT_TRUE(adapter->SetPropValue(&code, QStringLiteral("BarCodeType"), TraValue(int32_t(bcDataMatrix))));
    EXPECT_EQ(code.GetBarCodeType(), bcDataMatrix);
    // The lower-case name shows that the lookup ignores case. The data is set after the type
    // because a type change would replace it with the sample text.
    EXPECT_TRUE(adapter->SetPropValue(&code, QStringLiteral("data"), TraValue(QStringLiteral("abc"))));
    EXPECT_EQ(code.GetData(), QStringLiteral("abc"));
    TraValue value;
    // The type is Data Matrix by now, so this reads the fixed 8 and not a stored setting.
    EXPECT_TRUE(adapter->GetPropValue(&code, QStringLiteral("QuietZone"), &value));
    EXPECT_FLOAT_EQ(float(value.AsFloat()), 8);
    EXPECT_TRUE(adapter->GetPropValue(&code, QStringLiteral("Visible"), &value)); // the component adapter's
    // The options only PDF417 and MaxiCode have reach their settings.
    EXPECT_TRUE(adapter->SetPropValue(&code, QStringLiteral("ECCLevel"), TraValue(ecLevel5)));
    EXPECT_EQ(code.GetPDF417Settings()->GetECCLevel(), ecLevel5);
    EXPECT_TRUE(adapter->SetPropValue(&code, QStringLiteral("NumColumns"), TraValue(int32_t(4))));
    EXPECT_EQ(code.GetPDF417Settings()->GetNumColumns(), 4);
    EXPECT_TRUE(adapter->SetPropValue(&code, QStringLiteral("Truncated"), TraValue(true)));
    EXPECT_TRUE(code.GetPDF417Settings()->GetTruncated());
    EXPECT_TRUE(adapter->SetPropValue(&code, QStringLiteral("CarrierPostalCode"), TraValue(QStringLiteral("B1050"))));
    EXPECT_EQ(code.GetMaxiCodeSettings()->GetCarrierPostalCode(), QStringLiteral("B1050"));
    EXPECT_TRUE(adapter->SetPropValue(&code, QStringLiteral("Mode"), TraValue(cmMode6)));
    EXPECT_EQ(code.GetMaxiCodeSettings()->GetMode(), cmMode6);
    EXPECT_TRUE(adapter->SetPropValue(&code, QStringLiteral("HorPixelsPerMM"), TraValue(8.0)));
    EXPECT_TRUE(adapter->GetPropValue(&code, QStringLiteral("HorPixelsPerMM"), &value));
    EXPECT_DOUBLE_EQ(double(value.AsFloat()), 8.0);
    // The row count was never set, so this reads its default of 0 through the adapter.
    EXPECT_TRUE(adapter->GetPropValue(&code, QStringLiteral("NumRows"), &value));
    EXPECT_EQ(value.AsOrdinal(), 0);
}

// The main thread's width is the reference, and the same command measured and recorded on another
// thread must give the same one.
TEST_F(ppBarCode2DTest, AWorkerThreadDrawsWithAPrinterOfItsOwn)
{
    TppDraw2DBarCode command(nullptr);
    command.SetBarCodeType(bcDataMatrix);
    command.SetData(QStringLiteral("Lote 7"));
    command.CalcBarCodeSize();
    const int32_t width = command.AsMetaFile()->GetWidth();
    // The -1 is no possible width, so a worker that never gets to its last line fails the
    // comparison.
    int32_t workerWidth = -1;
    std::thread worker([&] {
        TppDraw2DBarCode copy(nullptr);
        // The worker only reads the shared command and works on its own copy. The main thread does
        // nothing but wait meanwhile, so no lock is needed.
        copy.Assign(&command);
        copy.CalcBarCodeSize();
        workerWidth = copy.AsMetaFile()->GetWidth();
    });
    // Only after the join may workerWidth be read.
    worker.join();
    EXPECT_EQ(workerWidth, width);
}


// Differs from the page stream test in that the component itself is written, and the settings of
// all four symbologies are changed while only Data Matrix is current. The three idle objects must
// be stored too, or switching the type after loading would lose their options.
TEST_F(ppBarCode2DTest, ATemplateKeepsTypeDataAndEverySettingsObject)
{
    TComponent module(nullptr);
    auto* code = new Tpp2DBarCode(&module);
    code->SetName(QStringLiteral("pp2DBarCode1"));
    code->SetBarCodeType(bcDataMatrix);
    code->SetData(QStringLiteral("Lote 7"));
    code->SetCaptionLayout(tlTop);
    code->GetDataMatrixSettings()->SetEncodeType(etdmC40);
    code->GetDataMatrixSettings()->SetmmModuleSize(800);
    code->GetQRCodeSettings()->SetErrorCorrection(ecHigh);
    code->GetPDF417Settings()->SetNumColumns(4);
    code->GetMaxiCodeSettings()->SetCarrierPostalCode(QStringLiteral("12345"));
    TBytesStream stream;
    WriteComponentToStream(stream, code);
    stream.SetPosition(0);
    TComponent other(nullptr);
    auto* read = new Tpp2DBarCode(&other);
    ReadComponentFromStream(stream, read);
    EXPECT_EQ(read->GetBarCodeType(), bcDataMatrix);
    // Reading the stored type must not leave the sample text in place of the stored data.
    EXPECT_EQ(read->GetData(), QStringLiteral("Lote 7"));
    EXPECT_EQ(read->GetCaptionLayout(), tlTop);
    EXPECT_EQ(read->GetDataMatrixSettings()->GetEncodeType(), etdmC40);
    EXPECT_EQ(read->GetDataMatrixSettings()->GetmmModuleSize(), 800);
    EXPECT_EQ(read->GetQRCodeSettings()->GetErrorCorrection(), ecHigh);
    EXPECT_EQ(read->GetPDF417Settings()->GetNumColumns(), 4);
    EXPECT_EQ(read->GetMaxiCodeSettings()->GetCarrierPostalCode(), QStringLiteral("12345"));
}

} // namespace
