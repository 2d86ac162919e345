#pragma once
// The one-dimensional barcode components: TppBarCode prints the data typed
// into it, TppDBBarCode the value of a field for every record. Both hold the
// settings of one of twelve symbologies, check their data whenever data or
// settings change, size themselves to the symbol with AutoSize, and put a
// TppDrawBarCode on the page, which encodes and draws for every device.

#include "report/components/ppBarCodDrwCmd.h"
#include "report/model/ppCtrls.h"

#include <optional>

class TppCustomBarCode : public TppCustomComponent {
    VELMIRA_CLASS(TppCustomBarCode, TppCustomComponent)

public:
    explicit TppCustomBarCode(TComponent* aOwner);
    ~TppCustomBarCode() override;

    void BeginUpdate() { ++FIsUpdating; }
    // On reaching 0 the component sizes itself (AutoSize) or is redrawn.
    void EndUpdate();
    // Fills the draw command from the component and measures it on a screen
    // device's bitmap or on the printer.
    void CalcSize(TClass aDeviceClass, TppDrawBarCode* aDrawCommand);
    void PropertiesToDrawCommand(TppDrawCommand* aDrawCommand) override;
    virtual QString GetData();
    virtual void SetData(const QString& aValue);
    virtual void SetBarCodeType(TppBarCodeType aValue);
    // An information dialog, unless the component is being read, loaded or
    // printed, or this is not the main thread.
    virtual void DisplayMessage(const QString& aText);
    // The sample data of the current type.
    QString GetDefaultData() const;
    // Whether the data suits the type; the message goes to DisplayMessage.
    bool ValidateData(const QString& aData);
    QString GetDefaultPropHint() const override;

    QString GetCaption() override;
    void SetCaption(const QString& aValue) override;
    void SetAutoSize(bool aValue) override;
    void SetFont(TFont* aValue) override;
    void DefineProperties(TFiler* aFiler) override;
    void PropertyChange() override;
    void Loaded() override;

    const QString& GetAddOnCode() const { return FAddOnCode; }
    void SetAddOnCode(const QString& aValue);
    TppAlignHorizontalType GetAlignBarCode() const { return FAlignBarCode; }
    void SetAlignBarCode(TppAlignHorizontalType aValue);
    bool GetAutoEncode() const { return FAutoEncode; }
    void SetAutoEncode(bool aValue);
    bool GetAutoSizeFont() const { return FAutoSizeFont; }
    void SetAutoSizeFont(bool aValue);
    TppBarCodeType GetBarCodeType() const { return FBarCodeType; }
    TColor GetBarColor() const { return FBarColor; }
    void SetBarColor(TColor aValue);
    // In the component's units.
    float GetBarWidth() const;
    void SetBarWidth(float aValue);
    int32_t GetmmBarWidth() const { return FBarWidth; }
    bool GetBearerBars() const { return FBearerBars; }
    void SetBearerBars(bool aValue);
    bool GetCalcCheckDigit() const { return FCalcCheckDigit; }
    void SetCalcCheckDigit(bool aValue);
    TppBarCodeOrientation GetOrientation() const { return FOrientation; }
    void SetOrientation(TppBarCodeOrientation aValue);
    bool GetPrintHumanReadable() const { return FPrintHumanReadable; }
    void SetPrintHumanReadable(bool aValue);
    // The ratio of a wide to a narrow element; held as if it were inches.
    float GetWideBarRatio() const;
    void SetWideBarRatio(float aValue);
    int32_t GetmmWideBarRatio() const { return FWideBarRatio; }
    int32_t GetAutoWidth() const { return FAutoWidth; }
    int32_t GetAutoHeight() const { return FAutoHeight; }
    bool GetCodeOK() const { return FCodeOk; }
    int32_t GetIsUpdating() const { return FIsUpdating; }

protected:
    void AdjustBounds() override;
    void FontChanged() override;
    // Stores, sizes and announces the change: the common end of a setter.
    void Commit();

    QString FData;
    bool FCodeOk = true;

private:
    QString FAddOnCode;
    TppAlignHorizontalType FAlignBarCode = ahLeft;
    bool FAutoEncode = false;
    bool FAutoSizeFont = true;
    int32_t FAutoWidth = 0;
    int32_t FAutoHeight = 0;
    TppBarCodeType FBarCodeType = bcCode39;
    TColor FBarColor = 0;
    int32_t FBarWidth = 254;
    bool FBearerBars = false;
    bool FCalcCheckDigit = true;
    std::unique_ptr<TppDrawBarCode> FDrawCommand;
    TppBarCodeOrientation FOrientation = orLeftToRight;
    bool FPrintHumanReadable = true;
    int32_t FWideBarRatio = 76200;
    int32_t FIsUpdating = 0;
    // What the measuring command was last measured for: a printed command
    // of the same settings (none changed since), data and printer takes its
    // measurement instead of encoding and measuring once more.
    int32_t FSettingsVersion = 0;
    int32_t FMeasuredVersion = -1;
    QString FMeasuredData;
    TppPrinter* FMeasuredPrinter = nullptr;
};

class TppBarCode : public TppCustomBarCode {
    VELMIRA_CLASS(TppBarCode, TppCustomBarCode)

public:
    explicit TppBarCode(TComponent* aOwner);
};

class TppDBBarCode : public TppCustomBarCode {
    VELMIRA_CLASS(TppDBBarCode, TppCustomBarCode)

public:
    explicit TppDBBarCode(TComponent* aOwner);

    bool IsDataAware() const override { return true; }
    // The field's text; empty while printing without a valid field, the
    // sample while designing.
    QString GetData() override;
    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;
    void SetDataField(const QString& aValue) override;
    void SetCaption(const QString& aValue) override;
    // The record's data decides validity and size.
    void CalcPrintPosRect() override;
};

// The scripting adapter of the barcodes.
class TraTppBarCodeRTTI : public TraTppComponentRTTI {
    VELMIRA_CLASS(TraTppBarCodeRTTI, TraTppComponentRTTI)

public:
    TraTppBarCodeRTTI() = default;

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    bool GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const override;
    bool SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const override;
};

// The text of a data-aware barcode's field for the current record: the
// value formatted for its type, empty for Null or when reading or formatting
// fails; none when the field is not valid.
std::optional<QString> ppDataFieldText(TppPrintable& aComponent);

// Registers the component classes for streaming and the palette, the
// adapter and the draw command; safe to call again.
void RegisterBarCodeClasses();
