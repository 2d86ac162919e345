// The two-dimensional barcode settings: defaults, lengths in the working
// unit, the change protocol towards the owner, Assign and streaming.

#include "report/components/ppBarCode2DSettings.h"

#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "report/components/ppBarCod.h"
#include "tests/report/foundation/ppPrinterTestSupport.h"

#include <gtest/gtest.h>

// Publishes one settings object of each kind so they stream as a template
// component's do.
class TSettingsHolder : public TComponent {
    VELMIRA_CLASS(TSettingsHolder, TComponent)

public:
    explicit TSettingsHolder(TComponent* aOwner) : TComponent(aOwner) {}

    // The getters hand out the address of the holder's own member, and the setters copy into it
    // with Assign. The holder therefore never takes over the object passed in, and a pointer
    // obtained here is valid only while the holder lives.
    TppPDF417Settings* GetPDF417Settings() { return &PDF417; }
    void SetPDF417Settings(TppPDF417Settings* aValue) { PDF417.Assign(aValue); }
    TppMaxiCodeSettings* GetMaxiCodeSettings() { return &MaxiCode; }
    void SetMaxiCodeSettings(TppMaxiCodeSettings* aValue) { MaxiCode.Assign(aValue); }
    TppQRCodeSettings* GetQRCodeSettings() { return &QRCode; }
    void SetQRCodeSettings(TppQRCodeSettings* aValue) { QRCode.Assign(aValue); }
    TppDataMatrixSettings* GetDataMatrixSettings() { return &DataMatrix; }
    void SetDataMatrixSettings(TppDataMatrixSettings* aValue) { DataMatrix.Assign(aValue); }

    // Held by value and built without an owner, so changes made while streaming are stored without
    // anyone being told.
    TppPDF417Settings PDF417;
    TppMaxiCodeSettings MaxiCode;
    TppQRCodeSettings QRCode;
    TppDataMatrixSettings DataMatrix;
};

VELMIRA_CLASS_INFO(TSettingsHolder, table)
{
    using T = TSettingsHolder;
    // The name given here becomes the prefix of the nested properties in the stream, as in
    // MaxiCodeSettings.Mode, so renaming it would change the stored form.
    table.Property("MaxiCodeSettings", &T::GetMaxiCodeSettings, &T::SetMaxiCodeSettings);
    table.Property("PDF417Settings", &T::GetPDF417Settings, &T::SetPDF417Settings);
    table.Property("QRCodeSettings", &T::GetQRCodeSettings, &T::SetQRCodeSettings);
    table.Property("DataMatrixSettings", &T::GetDataMatrixSettings, &T::SetDataMatrixSettings);
}

namespace {

using ppBarCode2DSettingsTest = ppPrinterTest;

TEST_F(ppBarCode2DSettingsTest, DefaultsAreHeldInThousandthsAndShownInScreenPixels)
{
    TppPDF417Settings pdf;
    TppMaxiCodeSettings maxi;
    TppQRCodeSettings qr;
    TppDataMatrixSettings dm;
    // Stored is the length in thousandths of a millimetre, Shown the same length in the working
    // unit, here screen pixels.
    struct Case {
        const char* Name;
        int32_t Stored;
        float Shown;
        int32_t Expected;
    } cases[] = {
        {"PDF417 bar height", pdf.GetmmBarHeight(), pdf.GetBarHeight(), 2118},
        {"PDF417 bar width", pdf.GetmmBarWidth(), pdf.GetBarWidth(), 530},
        {"PDF417 quiet zone", pdf.GetmmQuietZone(), pdf.GetQuietZone(), 2118},
        {"MaxiCode bar height", maxi.GetmmBarHeight(), maxi.GetBarHeight(), 1059},
        {"MaxiCode bar width", maxi.GetmmBarWidth(), maxi.GetBarWidth(), 1059},
        {"MaxiCode quiet zone", maxi.GetmmQuietZone(), maxi.GetQuietZone(), 2118},
        {"QR module", qr.GetmmModuleSize(), qr.GetModuleSize(), 1059},
        {"QR quiet zone", qr.GetmmQuietZone(), qr.GetQuietZone(), 1059},
        {"Data Matrix module", dm.GetmmModuleSize(), dm.GetModuleSize(), 1059},
        {"Data Matrix quiet zone", dm.GetmmQuietZone(), dm.GetQuietZone(), 1059},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.Stored, c.Expected) << c.Name;
        // 2118, 1059 and 530 are 8, 4 and 2 pixels at 96 per inch.
        EXPECT_FLOAT_EQ(c.Shown, float(c.Expected == 2118 ? 8 : c.Expected == 1059 ? 4 : 2)) << c.Name;
    }
    // Lengths follow the report unit by default, and that unit starts as screen pixels, which is
    // why the values above read as pixels.
    EXPECT_EQ(pdf.GetBarCodeUnits(), buReportUnits);
    EXPECT_EQ(pdf.GetReportUnits(), utScreenPixels);
    EXPECT_TRUE(pdf.GetExtendedSyntax());
    EXPECT_EQ(pdf.GetECCLevel(), ecAuto);
    EXPECT_EQ(pdf.GetNumColumns() + pdf.GetNumRows() + pdf.GetBarHeightToWidth(), 0);
    EXPECT_FALSE(pdf.GetRelativeBarHeight() || pdf.GetTruncated());
    EXPECT_TRUE(maxi.GetAutoScale());
    EXPECT_EQ(maxi.GetMode(), cmMode4);
    EXPECT_EQ(maxi.GetCarrierPostalCode(), QStringLiteral("000000000"));
    EXPECT_DOUBLE_EQ(maxi.GetHorPixelsPerMM(), 4.0);
    EXPECT_DOUBLE_EQ(maxi.GetVerPixelsPerMM(), 4.0);
    EXPECT_EQ(qr.GetCodeVersion(), 0);
    EXPECT_EQ(qr.GetEncodeType(), etqrByte);
    EXPECT_EQ(qr.GetCharEncoding(), bceANSI);
    EXPECT_EQ(qr.GetErrorCorrection(), ecMedium);
    EXPECT_EQ(dm.GetEncodeType(), etdmBinary);
    EXPECT_EQ(dm.GetDimensions(), dmdAuto);
    EXPECT_FALSE(dm.GetSquare());
}

TEST_F(ppBarCode2DSettingsTest, LengthsFollowTheReportUnitUnlessScreenPixelsAreAskedFor)
{
    TppQRCodeSettings qr;
    qr.SetReportUnits(utMillimeters);
    // Changing the unit converts nothing that is stored; the same 1059 thousandths are just read
    // as millimetres.
    EXPECT_FLOAT_EQ(qr.GetModuleSize(), 1.059f);
    qr.SetModuleSize(2.5f);
    EXPECT_EQ(qr.GetmmModuleSize(), 2500);

    qr.SetBarCodeUnits(buScreenPixels);
    // buScreenPixels takes precedence over the report unit, which is still millimetres. 2500
    // thousandths are 9.45 pixels, shown as 9.
    EXPECT_FLOAT_EQ(qr.GetModuleSize(), 9.0f); // 2.5 mm at 96 per inch, rounded
    qr.SetQuietZone(8.0f);
    // 8 / 96 x 25400 = 2116.67. The default quiet zone of 8 pixels in other settings is 2118, so
    // setting a value that was just read can shift the stored length slightly.
    EXPECT_EQ(qr.GetmmQuietZone(), 2117); // 8/96 inch, rounded

    TppPDF417Settings pdf;
    pdf.SetReportUnits(utInches);
    pdf.SetBarWidth(0.1f);
    // A tenth of an inch is 2.54 mm. Report units other than pixels are not rounded to whole units
    // when read back.
    EXPECT_EQ(pdf.GetmmBarWidth(), 2540);
    EXPECT_FLOAT_EQ(pdf.GetBarWidth(), 0.1f);
}

TEST_F(ppBarCode2DSettingsTest, TheOwnerHearsEveryChangeButLengthsAlwaysCount)
{
    // Declared before the settings that refer to it, so it is destroyed after them.
    TppBarCode owner(nullptr);
    TppQRCodeSettings qr(&owner);
    TppDataMatrixSettings dm(&owner);
    TppMaxiCodeSettings maxi(&owner);
    QStringList heard;
    auto listen = [&heard](const QString& aName) { heard << aName; };
    // All three write to one list, so the test also sees the order of the messages across the
    // objects.
    qr.OnChange = dm.OnChange = maxi.OnChange = listen;

    qr.SetErrorCorrection(ecMedium); // unchanged: silent
    qr.SetErrorCorrection(ecHigh);
    qr.SetModuleSize(4.0f); // the same length is still a change
    // 41 and -1 are dropped without an exception or a message, and only the 40 that follows is
    // heard. The limit here is wider than in TppQRCode, which refuses 11.
    qr.SetCodeVersion(41);
    qr.SetCodeVersion(-1);
    qr.SetCodeVersion(40);
    maxi.SetAutoScale(false);
    // Equal to the default, so nothing is announced.
    maxi.SetCarrierPostalCode(QStringLiteral("000000000"));
    dm.SetDimensions(dmd12x12);
    // Listeners get the plain property name, ModuleSize and not mmModuleSize, once for each
    // accepted change and in the order of the calls.
    EXPECT_EQ(heard.join(u','),
              QStringLiteral("ErrorCorrection,ModuleSize,CodeVersion,AutoScale,Dimensions"));
    EXPECT_EQ(qr.GetCodeVersion(), 40);

    // The callback depends on having an owner: without one the value is still stored, but OnChange
    // is not called.
    TppQRCodeSettings alone;
    alone.OnChange = listen;
    alone.SetCodeVersion(3);
    EXPECT_EQ(heard.size(), 5); // no owner, nobody told
    EXPECT_EQ(alone.GetCodeVersion(), 3);
}

TEST_F(ppBarCode2DSettingsTest, ADataMatrixModuleRaisesASmallerQuietZoneOnly)
{
    TppDataMatrixSettings dm;
    dm.SetReportUnits(utMillimeters);
    dm.SetModuleSize(2.0f);
    // The default quiet zone of 1059 is below the new module of 2000, so it is raised to match.
    EXPECT_EQ(dm.GetmmQuietZone(), 2000);
    dm.SetQuietZone(5.0f);
    // A smaller module does not pull the quiet zone back down; the 5000 set by hand stays.
    dm.SetModuleSize(1.0f);
    EXPECT_EQ(dm.GetmmModuleSize(), 1000);
    EXPECT_EQ(dm.GetmmQuietZone(), 5000);
}

TEST_F(ppBarCode2DSettingsTest, AssignCopiesUnitsAndEveryFieldOfItsKind)
{
    // The values differ from the defaults, so a field that Assign left out would show up in the
    // copy.
    TppMaxiCodeSettings maxi;
    maxi.SetReportUnits(utInches);
    maxi.SetBarCodeUnits(buScreenPixels);
    // The mm setters store thousandths directly, so 777 is kept exactly although the unit is
    // screen pixels.
    maxi.SetmmQuietZone(777);
    maxi.SetExtendedSyntax(false);
    maxi.SetMode(cmMode6);
    maxi.SetCarrierPostalCode(QStringLiteral("ABC123"));
    maxi.SetHorPixelsPerMM(7.5);
    TppMaxiCodeSettings copy;
    copy.Assign(&maxi);
    EXPECT_EQ(copy.GetReportUnits(), utInches);
    EXPECT_EQ(copy.GetBarCodeUnits(), buScreenPixels);
    EXPECT_EQ(copy.GetmmQuietZone(), 777);
    EXPECT_FALSE(copy.GetExtendedSyntax());
    EXPECT_EQ(copy.GetMode(), cmMode6);
    EXPECT_EQ(copy.GetCarrierPostalCode(), QStringLiteral("ABC123"));
    EXPECT_DOUBLE_EQ(copy.GetHorPixelsPerMM(), 7.5);

    TppDataMatrixSettings dm;
    dm.SetSquare(true);
    dm.SetEncodeType(etdmC40);
    dm.SetmmModuleSize(3000);
    TppDataMatrixSettings dmCopy;
    dmCopy.Assign(&dm);
    EXPECT_TRUE(dmCopy.GetSquare());
    EXPECT_EQ(dmCopy.GetEncodeType(), etdmC40);
    EXPECT_EQ(dmCopy.GetmmModuleSize(), 3000);

    // Another kind gives its units only.
    dm.SetReportUnits(utMillimeters);
    TppQRCodeSettings qr;
    // Both kinds have a module size, yet the 3000 of the Data Matrix is not taken over: the QR
    // settings keep their own 1059.
    qr.Assign(&dm);
    EXPECT_EQ(qr.GetReportUnits(), utMillimeters);
    EXPECT_EQ(qr.GetmmModuleSize(), 1059);
}

TEST_F(ppBarCode2DSettingsTest, StreamsLengthsAsWholeThousandthsAndChoicesByName)
{
    TSettingsHolder holder(nullptr);
    holder.SetName(QStringLiteral("Holder1"));
    holder.QRCode.SetErrorCorrection(ecHigh);
    holder.QRCode.SetCodeVersion(7);
    holder.DataMatrix.SetDimensions(dmd32x8);
    holder.DataMatrix.SetmmModuleSize(1500);
    holder.PDF417.SetECCLevel(ecLevel5);
    holder.PDF417.SetTruncated(true);
    holder.MaxiCode.SetMode(cmMode2);
    holder.MaxiCode.SetCarrierPostalCode(QStringLiteral("12345"));
    TBytesStream stream;
    WriteComponentToStream(stream, &holder);
    // The binary stream is turned into text so that property names and values can be checked and,
    // further down, edited.
    const QByteArray text = ObjectBinaryToText(stream.GetBytes());
    // The list mixes changed values with untouched ones such as mmBarHeight = 2118, so lengths
    // must be written even when they equal the default.
    for (const char* expected :
         {"QRCodeSettings.ErrorCorrection = ecHigh", "QRCodeSettings.CodeVersion = 7",
          "QRCodeSettings.mmModuleSize = 1059", "DataMatrixSettings.Dimensions = dmd32x8",
          "DataMatrixSettings.mmModuleSize = 1500", "PDF417Settings.ECCLevel = ecLevel5",
          "PDF417Settings.mmBarHeight = 2118", "MaxiCodeSettings.Mode = cmMode2",
          "MaxiCodeSettings.CarrierPostalCode = '12345'", "MaxiCodeSettings.mmBarWidth = 1059"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
    // Only the mm form may be stored, since a length in the working unit would change its meaning
    // with that unit. The dot in the pattern matters: "Settings.mmQuietZone" must not match.
    EXPECT_FALSE(text.contains("Settings.QuietZone")) << text.toStdString();
    EXPECT_FALSE(text.contains("Settings.ModuleSize")) << text.toStdString();
    EXPECT_FALSE(text.contains("ExtendedSyntax")) << text.toStdString();

    QByteArray fractions = text;
    // Puts a fraction where a whole number was written, to show how reading treats it. If the text
    // were not found, the value would stay 1059 and the check for 2000 would fail.
    fractions.replace("QRCodeSettings.mmModuleSize = 1059", "QRCodeSettings.mmModuleSize = 2000.6");
    // A fresh holder starts from the defaults, so the changed values found below can only have
    // come from the stream.
    TSettingsHolder read(nullptr);
    TBytesStream binary(ObjectTextToBinary(fractions));
    ReadComponentFromStream(binary, &read);
    EXPECT_EQ(read.QRCode.GetErrorCorrection(), ecHigh);
    EXPECT_EQ(read.QRCode.GetCodeVersion(), 7);
    // Cutting and rounding differ for this value: 2000.6 would round to 2001.
    EXPECT_EQ(read.QRCode.GetmmModuleSize(), 2000); // a stored fraction is cut
    EXPECT_EQ(read.DataMatrix.GetDimensions(), dmd32x8);
    EXPECT_EQ(read.DataMatrix.GetmmModuleSize(), 1500);
    EXPECT_EQ(read.PDF417.GetECCLevel(), ecLevel5);
    EXPECT_TRUE(read.PDF417.GetTruncated());
    EXPECT_EQ(read.MaxiCode.GetMode(), cmMode2);
    EXPECT_EQ(read.MaxiCode.GetCarrierPostalCode(), QStringLiteral("12345"));
}

} // namespace
