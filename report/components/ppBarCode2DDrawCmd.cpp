/*
 * Turns a stored 2D bar code description into a measured or painted symbol. The command keeps the
 * general look in its own fields and the options of each symbology in FSettings, but it keeps no
 * encoder. Measuring and painting each build a fresh one through MakeEncoder, which picks the
 * class from the bar code type and has ConfigureEncoder copy everything across, with the data
 * last. The metafile route converts the command's size to device pixels and then paints through
 * the same DrawBarCode. Configuring can also write a fitted module size back into FSettings, so
 * even a size query may change the command.
 */
#include "report/components/ppBarCode2DDrawCmd.h"

#include "platform/graphics/Metafile.h"
#include "report/components/ppBarCode2DDataMatrix.h"
#include "report/components/ppBarCode2DQRCode.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDeviceCanvas.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppUnits.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// TppBarCode2DEncoderFactory

std::unique_ptr<TppBarCode2DEncode> TppBarCode2DEncoderFactory::CreateInstance(Tpp2DBarCodeType aBarCodeType)
{
    // The encoders get no owner component, so the returned unique_ptr alone decides their
    // lifetime. A type without a case of its own yields a QR code, never null, which is why
    // MakeEncoder can dereference the result unchecked.
    switch (aBarCodeType) {
    case bcDataMatrix: return std::make_unique<TppDataMatrix>(nullptr);
    case bcPDF417: return std::make_unique<TppStPDF417Barcode>(nullptr);
    case bcMaxicode: return std::make_unique<TppStMaxiCodeBarcode>(nullptr);
    default: return std::make_unique<TppQRCode>(nullptr);
    }
}

// ---------------------------------------------------------------------------
// TppDraw2DBarCode

VELMIRA_CLASS_INFO(TppDraw2DBarCode, table)
{
    using T = TppDraw2DBarCode;
    table.Property("AlignBarcode", &T::GetAlignBarcode, &T::SetAlignBarcode);
    table.Property("Alignment", &T::GetAlignment, &T::SetAlignment);
    table.Property("AutoScale", &T::GetAutoScale, &T::SetAutoScale);
    table.Property("AutoSize", &T::GetAutoSize, &T::SetAutoSize);
    table.Property("BackgroundColor", &T::GetBackgroundColor, &T::SetBackgroundColor).TypeName("TColor");
    table.Property("BarCodeUnits", &T::GetBarCodeUnits, &T::SetBarCodeUnits).Default(buScreenPixels);
    table.Property("BarCodeType", &T::GetBarCodeType, &T::SetBarCodeType);
    table.Property("Caption", &T::GetCaption, &T::SetCaption);
    table.Property("CaptionLayout", &T::GetCaptionLayout, &T::SetCaptionLayout);
    table.Property("Color", &T::GetColor, &T::SetColor).TypeName("TColor");
    table.Property("Data", &T::GetData, &T::SetData);
    table.Property("Font", &T::GetFont, &T::SetFont);
    table.Property("ReportUnits", &T::GetReportUnits, &T::SetReportUnits).Default(utScreenPixels);
    table.Property("Transparent", &T::GetTransparent, &T::SetTransparent).Default(false);
    table.Property("MaxiCodeSettings", &T::GetMaxiCodeSettings, &T::SetMaxiCodeSettings);
    table.Property("PDF417Settings", &T::GetPDF417Settings, &T::SetPDF417Settings);
    table.Property("QRCodeSettings", &T::GetQRCodeSettings, &T::SetQRCodeSettings);
    table.Property("DataMatrixSettings", &T::GetDataMatrixSettings, &T::SetDataMatrixSettings);
}

TppDraw2DBarCode::TppDraw2DBarCode(TComponent* aOwner) : TppDrawCommand(aOwner), FFont(std::make_unique<TppFont>())
{
    // FSettings is told the units separately from this object's own fields, so both must start in
    // step; the two unit setters below keep them so afterwards.
    FSettings.SetBarCodeUnits(FBarCodeUnits);
    FSettings.SetReportUnits(FReportUnits);
}

TppDraw2DBarCode::~TppDraw2DBarCode() = default;

void TppDraw2DBarCode::Assign(TPersistent* aSource)
{
    inherited::Assign(aSource);
    auto* source = dynamic_cast<TppDraw2DBarCode*>(aSource);
    // A source of another class contributes only what the inherited Assign takes from it.
    if (!source)
        return;
    // The settings are copied whole and the fields below are written directly, not through their
    // setters. Going through SetAutoScale would overwrite the PDF417 relative height and the
    // MaxiCode scaling flag just copied, which may differ from FAutoScale.
    FSettings.Assign(source->FSettings);
    FBarCodeType = source->FBarCodeType;
    FData = source->FData;
    FAlignBarcode = source->FAlignBarcode;
    FAlignment = source->FAlignment;
    FAutoSize = source->FAutoSize;
    FBackgroundColor = source->FBackgroundColor;
    FCaption = source->FCaption;
    FCaptionLayout = source->FCaptionLayout;
    FColor = source->FColor;
    // The font's contents are copied into this command's own object, so the two commands never
    // share one font.
    FFont->Assign(source->FFont.get());
    FTransparent = source->FTransparent;
    FAutoScale = source->FAutoScale;
    FReportUnits = source->FReportUnits;
    FBarCodeUnits = source->FBarCodeUnits;
}

void TppDraw2DBarCode::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    FSettings.DefineLegacyProperties(aFiler, true);
}

void TppDraw2DBarCode::SetAutoScale(bool aValue)
{
    // PDF417 and MaxiCode carry their own scaling flag, and ConfigureEncoder reads that flag
    // instead of FAutoScale. QR and Data Matrix get none here; their module size is fitted in
    // ConfigureEncoder.
    FAutoScale = aValue;
    FSettings.PDF417()->SetRelativeBarHeight(aValue);
    FSettings.MaxiCode()->SetAutoScale(aValue);
}

void TppDraw2DBarCode::SetReportUnits(TppUnitType aValue)
{
    FReportUnits = aValue;
    FSettings.SetReportUnits(aValue);
}

void TppDraw2DBarCode::SetBarCodeUnits(Tpp2DBarCodeUnitType aValue)
{
    FBarCodeUnits = aValue;
    FSettings.SetBarCodeUnits(aValue);
}

void TppDraw2DBarCode::ConfigureEncoder(TppBarCode2DEncode& aEncoder)
{
    aEncoder.SetAlignment(FAlignment);
    aEncoder.SetAlignBarcode(FAlignBarcode);
    aEncoder.SetBackgroundColor(FBackgroundColor);
    aEncoder.SetCaptionLayout(FCaptionLayout);
    aEncoder.SetCaption(FCaption);
    aEncoder.SetColor(FColor);
    aEncoder.GetFont()->Assign(FFont.get());
    aEncoder.SetTransparent(FTransparent);
    // Fitting needs a fixed frame, so it applies only while the command does not size itself to
    // the symbol.
    const bool fitModules = FAutoScale && !FAutoSize;
    // The branch follows the encoder's actual class, not FBarCodeType, so the settings always
    // match the object passed in.
    if (auto* pdf = dynamic_cast<TppStPDF417Barcode*>(&aEncoder)) {
        TppPDF417Settings* settings = FSettings.PDF417();
        pdf->SetRowHeight(settings->GetmmBarHeight(), settings->GetBarHeightToWidth(),
                          settings->GetRelativeBarHeight());
        pdf->SetBarWidth(settings->GetmmBarWidth());
        pdf->SetExtendedSyntax(settings->GetExtendedSyntax());
        pdf->SetQuietZone(settings->GetmmQuietZone());
        pdf->SetPDF417ECCLevel(settings->GetECCLevel());
        pdf->SetNumColumns(settings->GetNumColumns());
        pdf->SetNumRows(settings->GetNumRows());
        pdf->SetTruncated(settings->GetTruncated());
    } else if (auto* maxi = dynamic_cast<TppStMaxiCodeBarcode*>(&aEncoder)) {
        TppMaxiCodeSettings* settings = FSettings.MaxiCode();
        maxi->SetBarHeight(settings->GetmmBarHeight());
        maxi->SetBarWidth(settings->GetmmBarWidth());
        maxi->SetExtendedSyntax(settings->GetExtendedSyntax());
        maxi->SetQuietZone(settings->GetmmQuietZone());
        maxi->SetAutoScale(settings->GetAutoScale());
        maxi->SetCarrierCountryCode(settings->GetCarrierCountryCode());
        maxi->SetCarrierPostalCode(settings->GetCarrierPostalCode());
        maxi->SetCarrierServiceClass(settings->GetCarrierServiceClass());
        maxi->SetHorPixelsPerMM(settings->GetHorPixelsPerMM());
        maxi->SetMode(settings->GetMode());
        maxi->SetVerPixelsPerMM(settings->GetVerPixelsPerMM());
    } else if (auto* qr = dynamic_cast<TppQRCode*>(&aEncoder)) {
        TppQRCodeSettings* settings = FSettings.QRCode();
        qr->SetCharEncoding(settings->GetCharEncoding());
        qr->SetCodeVersion(settings->GetCodeVersion());
        qr->SetEncodeType(settings->GetEncodeType());
        qr->SetErrorCorrection(settings->GetErrorCorrection());
        qr->SetQuietZone(settings->GetmmQuietZone());
        // The fit comes after the options that shape the symbol and gets FData explicitly, because
        // the encoder has not received its data yet. The result is stored in the settings,
        // replacing the module size held there, and the next line reads it back.
        if (fitModules)
            settings->SetmmModuleSize(qr->GetModuleSizeForDimensions(GetWidth(), GetHeight(), FData));
        qr->SetModuleSize(settings->GetmmModuleSize());
    } else if (auto* matrix = dynamic_cast<TppDataMatrix*>(&aEncoder)) {
        TppDataMatrixSettings* settings = FSettings.DataMatrix();
        matrix->SetEncodeType(settings->GetEncodeType());
        matrix->SetSquare(settings->GetSquare());
        matrix->SetQuietZone(settings->GetmmQuietZone());
        matrix->SetDimensions(settings->GetDimensions());
        // Encode type, squareness, quiet zone and dimensions are already set at this point, since
        // the number of modules to fit depends on them.
        if (fitModules)
            settings->SetmmModuleSize(matrix->GetModuleSizeForDimensions(GetWidth(), GetHeight(), FData));
        matrix->SetModuleSize(settings->GetmmModuleSize());
    }
    // The data goes in last, so that the symbol is made with all the options above in place.
    aEncoder.SetData(FData);
}

std::unique_ptr<TppBarCode2DEncode> TppDraw2DBarCode::MakeEncoder()
{
    std::unique_ptr<TppBarCode2DEncode> encoder = TppBarCode2DEncoderFactory::CreateInstance(FBarCodeType);
    ConfigureEncoder(*encoder);
    return encoder;
}

void TppDraw2DBarCode::CalcBarCodeSize()
{
    // With fitting on, the present width and height first choose the module size and are then
    // replaced by the size the encoder reports.
    const std::unique_ptr<TppBarCode2DEncode> encoder = MakeEncoder();
    SetWidth(encoder->GetWidth());
    SetHeight(encoder->GetHeight());
}

int32_t TppDraw2DBarCode::GetBarcodeWidth()
{
    // Builds and configures a complete encoder for each call, so callers that need the width
    // repeatedly should keep it.
    return MakeEncoder()->GetWidth();
}

void TppDraw2DBarCode::DrawBarCode(TCanvas& aCanvas, int32_t aX, int32_t aY)
{
    const std::unique_ptr<TppBarCode2DEncode> encoder = MakeEncoder();
    // Without auto size the encoder takes the command's frame in place of the size it worked out
    // itself. This has to follow MakeEncoder, which leaves the encoder with its own size.
    if (!FAutoSize)
        encoder->SetBounds(encoder->GetLeft(), encoder->GetTop(), GetWidth(), GetHeight());
    encoder->PaintToCanvas(aCanvas, aX, aY);
}

std::unique_ptr<TMetafile> TppDraw2DBarCode::AsMetaFile()
{
    const TppReferenceDevice reference(GetPage());
    const int32_t ppiX = reference.PixelsPerInch(LOGPIXELSX);
    const int32_t ppiY = reference.PixelsPerInch(LOGPIXELSY);
    // Sizes are held in thousandths of a millimetre: 25400 is one inch, or 600 pixels at 600
    // pixels per inch. Negative results become 0.
    const int32_t width = std::max(ppRoundToInt32(ppFromMMThousandthsPPI(GetWidth(), utPrinterPixels, ppiX)), 0);
    const int32_t height = std::max(ppRoundToInt32(ppFromMMThousandthsPPI(GetHeight(), utPrinterPixels, ppiY)), 0);
    auto metafile = std::make_unique<TMetafile>();
    metafile->SetSize(width, height);
    {
        // The inner block ends the canvas before the metafile is returned, because a metafile
        // canvas delivers its recording when it is destroyed.
        TppMetaFileCanvas canvas(metafile.get(), reference.Canvas());
        if (!FTransparent)
            canvas.FillSolidRect(TRect(0, 0, width, height), FBackgroundColor);
        const TppBorder& border = *GetBorder();
        int32_t x = 0, y = 0;
        // Border weight is in points, 72 to the inch, so 3 points at 600 pixels per inch move the
        // symbol by 25 pixels. Only a visible left or top line moves it.
        if (border.GetVisible()) {
            const double weight = border.GetWeight();
            if (border.GetBorderPositions().Contains(bpLeft))
                x = ppRoundToInt32(ppiX * weight / 72);
            if (border.GetBorderPositions().Contains(bpTop))
                y = ppRoundToInt32(ppiY * weight / 72);
        }
        DrawBarCode(canvas, x, y);
        // Drawn last, over the full frame, so that the background and symbol cannot cover the
        // lines.
        if (border.GetVisible())
            TppBorder::DrawBorder(canvas, TRect(0, 0, width, height), border);
    }
    return metafile;
}

void ppRegisterBarCode2DDrawCommand()
{
    // The static initialiser runs once, so repeated calls register the class a single time.
    static const bool registered = [] {
        RegisterClass(TppDraw2DBarCode::ClassInfo());
        return true;
    }();
    (void)registered;
}
