#pragma once
// The two-dimensional barcode components: Tpp2DBarCode prints the data typed
// into it, TppDB2DBarCode the value of a field for every record. Both carry
// the settings of the four symbologies and put a TppDraw2DBarCode on the
// page; the component never encodes itself: to learn its natural size it
// asks a temporary draw command.

#include "report/components/ppBarCode2DDrawCmd.h"
#include "report/model/ppCtrls.h"

class TppCustom2DBarCode : public TppCustomComponent {
    VELMIRA_CLASS(TppCustom2DBarCode, TppCustomComponent)

public:
    explicit TppCustom2DBarCode(TComponent* aOwner);

    // The text to encode.
    virtual QString GetData();
    void SetData(const QString& aValue);
    // The sample data a new or retyped barcode shows.
    QString GetDefaultData() const;
    // Runs the print-position calculation.
    void Initialize() { CalcPrintPosRect(); }

    // The data when PrintHumanReadable, else empty.
    QString GetCaption() override;
    void PropertiesToDrawCommand(TppDrawCommand* aDrawCommand) override;
    // On also turns AutoScale off.
    void SetAutoSize(bool aValue) override;
    void SetUnits(TppUnitType aValue) override;
    // Templates older than 18000 show their lengths in screen pixels.
    void Convert(int32_t aVersionNo) override;
    void DefineProperties(TFiler* aFiler) override;

    TppAlignHorizontalType GetAlignBarcode() const { return FAlignBarcode; }
    void SetAlignBarcode(TppAlignHorizontalType aValue);
    bool GetAutoScale() const { return FAutoScale; }
    // On turns AutoSize off; the MaxiCode auto-scale and the PDF417 relative
    // bar height follow.
    void SetAutoScale(bool aValue);
    TColor GetBackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TColor aValue);
    // A designer's background colour is the colour behind the modules, not
    // Color, which is the modules' own.
    void GetBackgroundColor(TColor& aColor, bool& aIsClear) const override;
    void SetBackgroundColor(TColor aColor, bool aIsClear) override;
    Tpp2DBarCodeType GetBarCodeType() const { return FBarCodeType; }
    // Resets Data to the sample.
    void SetBarCodeType(Tpp2DBarCodeType aValue);
    Tpp2DBarCodeUnitType GetBarCodeUnits() const { return FBarCodeUnits; }
    void SetBarCodeUnits(Tpp2DBarCodeUnitType aValue);
    TTextLayout GetCaptionLayout() const { return FCaptionLayout; }
    void SetCaptionLayout(TTextLayout aValue);
    bool GetPrintHumanReadable() const { return FPrintHumanReadable; }
    void SetPrintHumanReadable(bool aValue);

    TppMaxiCodeSettings* GetMaxiCodeSettings() const { return FSettings.MaxiCode(); }
    void SetMaxiCodeSettings(TppMaxiCodeSettings* aValue) { FSettings.MaxiCode()->Assign(aValue); }
    TppPDF417Settings* GetPDF417Settings() const { return FSettings.PDF417(); }
    void SetPDF417Settings(TppPDF417Settings* aValue) { FSettings.PDF417()->Assign(aValue); }
    TppQRCodeSettings* GetQRCodeSettings() const { return FSettings.QRCode(); }
    void SetQRCodeSettings(TppQRCodeSettings* aValue) { FSettings.QRCode()->Assign(aValue); }
    TppDataMatrixSettings* GetDataMatrixSettings() const { return FSettings.DataMatrix(); }
    void SetDataMatrixSettings(TppDataMatrixSettings* aValue) { FSettings.DataMatrix()->Assign(aValue); }
    TppBarCode2DSettingsSet& GetSettings() { return FSettings; }

protected:
    void AdjustBounds() override;

    QString FData;

private:
    // Announces, stores (the action), resizes and tells the change.
    void Change(const char* aPropertyName, const std::function<void()>& aStore);
    template <class T> void ChangeField(const char* aPropertyName, T& aField, const T& aValue)
    {
        if (aField != aValue)
            Change(aPropertyName, [&] { aField = aValue; });
    }
    void SettingsChanged(const QString& aPropertyName);

    TppBarCode2DSettingsSet FSettings;
    bool FAutoScale = false;
    Tpp2DBarCodeType FBarCodeType = bcPDF417;
    TppAlignHorizontalType FAlignBarcode = ahLeft;
    TColor FBackgroundColor = 0xFFFFFF;
    TTextLayout FCaptionLayout = tlBottom;
    bool FPrintHumanReadable = true;
    Tpp2DBarCodeUnitType FBarCodeUnits = buReportUnits;
    bool FCreating = true;
};

class Tpp2DBarCode : public TppCustom2DBarCode {
    VELMIRA_CLASS(Tpp2DBarCode, TppCustom2DBarCode)

public:
    explicit Tpp2DBarCode(TComponent* aOwner);

    // "Two" and the component name from its fourth character on.
    QString GetDefaultUserName() override;
};

class TppDB2DBarCode : public TppCustom2DBarCode {
    VELMIRA_CLASS(TppDB2DBarCode, TppCustom2DBarCode)

public:
    explicit TppDB2DBarCode(TComponent* aOwner);

    bool IsDataAware() const override { return true; }
    // The field's text; empty while printing without a valid field, the
    // sample while designing.
    QString GetData() override;
    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;
    void SetDataField(const QString& aValue) override;
    // Ignores the text: the data comes from the field.
    void SetCaption(const QString& aValue) override;
};

// The scripting adapter of the two-dimensional barcodes.
class TraTpp2DBarCodeRTTI : public TraTppComponentRTTI {
    VELMIRA_CLASS(TraTpp2DBarCodeRTTI, TraTppComponentRTTI)

public:
    TraTpp2DBarCodeRTTI() = default;

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    bool GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const override;
    bool SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const override;
};

// Registers the components for streaming and the palette, the adapter and
// the draw command; safe to call again.
void RegisterBarCode2DClasses();
