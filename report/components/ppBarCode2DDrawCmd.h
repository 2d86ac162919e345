#pragma once
// A two-dimensional barcode on a page. The command carries a copy of every
// setting that shapes the symbol, its own four settings objects included,
// and streams with the page. It has no renderer of its own: devices draw it
// as its metafile. To measure or draw, it makes a short-lived encoder of its
// symbology, configures it and lets it paint; every length handed to the
// encoder is in thousandths of a millimetre.

#include "platform/graphics/Graphics.h"
#include "report/components/ppBarCode2DEncode.h"
#include "report/components/ppBarCode2DPDFMaxi.h"
#include "report/components/ppBarCode2DSettings.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppTypes.h"

#include <memory>

// Makes the encoder of a symbology, without owner; the caller frees it.
class TppBarCode2DEncoderFactory {
public:
    static std::unique_ptr<TppBarCode2DEncode> CreateInstance(Tpp2DBarCodeType aBarCodeType);
};

class TppDraw2DBarCode : public TppDrawCommand {
    VELMIRA_CLASS(TppDraw2DBarCode, TppDrawCommand)

public:
    explicit TppDraw2DBarCode(TComponent* aOwner);
    ~TppDraw2DBarCode() override;

    void Assign(TPersistent* aSource) override;
    void DefineProperties(TFiler* aFiler) override;
    // Drawn for the printer's resolution (a printer of its own off the main
    // thread); the caller owns it.
    std::unique_ptr<TMetafile> AsMetaFile() override;

    // Width and Height become the symbol's natural size.
    void CalcBarCodeSize();
    // Paints the symbol with its top-left corner at (aX, aY); without
    // AutoSize at the command's own Width and Height.
    void DrawBarCode(TCanvas& aCanvas, int32_t aX, int32_t aY);
    // Hands every setting to the encoder, the data last; an encoder refuses
    // a bad combination while it is configured.
    void ConfigureEncoder(TppBarCode2DEncode& aEncoder);
    // The width of the configured encoder.
    int32_t GetBarcodeWidth();

    TppMaxiCodeSettings* GetMaxiCodeSettings() const { return FSettings.MaxiCode(); }
    void SetMaxiCodeSettings(TppMaxiCodeSettings* aValue) { FSettings.MaxiCode()->Assign(aValue); }
    TppPDF417Settings* GetPDF417Settings() const { return FSettings.PDF417(); }
    void SetPDF417Settings(TppPDF417Settings* aValue) { FSettings.PDF417()->Assign(aValue); }
    TppQRCodeSettings* GetQRCodeSettings() const { return FSettings.QRCode(); }
    void SetQRCodeSettings(TppQRCodeSettings* aValue) { FSettings.QRCode()->Assign(aValue); }
    TppDataMatrixSettings* GetDataMatrixSettings() const { return FSettings.DataMatrix(); }
    void SetDataMatrixSettings(TppDataMatrixSettings* aValue) { FSettings.DataMatrix()->Assign(aValue); }
    TppBarCode2DSettingsSet& GetSettings() { return FSettings; }

    TppAlignHorizontalType GetAlignBarcode() const { return FAlignBarcode; }
    void SetAlignBarcode(TppAlignHorizontalType aValue) { FAlignBarcode = aValue; }
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment aValue) { FAlignment = aValue; }
    bool GetAutoScale() const { return FAutoScale; }
    // Also the PDF417 relative bar height and the MaxiCode auto-scale.
    void SetAutoScale(bool aValue);
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool aValue) { FAutoSize = aValue; }
    TColor GetBackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TColor aValue) { FBackgroundColor = aValue; }
    Tpp2DBarCodeType GetBarCodeType() const { return FBarCodeType; }
    void SetBarCodeType(Tpp2DBarCodeType aValue) { FBarCodeType = aValue; }
    const QString& GetCaption() const { return FCaption; }
    void SetCaption(const QString& aValue) { FCaption = aValue; }
    TTextLayout GetCaptionLayout() const { return FCaptionLayout; }
    void SetCaptionLayout(TTextLayout aValue) { FCaptionLayout = aValue; }
    TColor GetColor() const { return FColor; }
    void SetColor(TColor aValue) { FColor = aValue; }
    const QString& GetData() const { return FData; }
    void SetData(const QString& aValue) { FData = aValue; }
    TFont* GetFont() const { return FFont.get(); }
    void SetFont(TFont* aValue) { FFont->Assign(aValue); }
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool aValue) { FTransparent = aValue; }
    // Also in the four settings objects.
    TppUnitType GetReportUnits() const { return FReportUnits; }
    void SetReportUnits(TppUnitType aValue);
    Tpp2DBarCodeUnitType GetBarCodeUnits() const { return FBarCodeUnits; }
    void SetBarCodeUnits(Tpp2DBarCodeUnitType aValue);

private:
    std::unique_ptr<TppBarCode2DEncode> MakeEncoder();

    TppBarCode2DSettingsSet FSettings;
    TppAlignHorizontalType FAlignBarcode = ahLeft;
    TAlignment FAlignment = taLeftJustify;
    bool FAutoScale = false;
    bool FAutoSize = true;
    TColor FBackgroundColor = 0xFFFFFF;
    Tpp2DBarCodeType FBarCodeType = bcPDF417;
    QString FCaption;
    TTextLayout FCaptionLayout = tlBottom;
    TColor FColor = 0;
    QString FData;
    std::unique_ptr<TFont> FFont;
    bool FTransparent = false;
    TppUnitType FReportUnits = utScreenPixels;
    Tpp2DBarCodeUnitType FBarCodeUnits = buScreenPixels;
};

// Registers the draw command for page streams; safe to call again.
void ppRegisterBarCode2DDrawCommand();
