#pragma once
// TppPrintable, the base of everything a band prints. It gives every report
// control in one place: its rectangle in thousandths of a millimetre (with
// the views in the report's unit and in screen pixels), the appearance most
// controls share, the binding to one field of one data pipeline, the
// generation protocol the band engines drive, the making of the control's
// draw command on the page, and the stored form of its bounds.

#include "platform/graphics/Colors.h"
#include "report/foundation/ppRTTINames.h"
#include "report/foundation/ppTypes.h"
#include "report/model/ppCache.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TFont;
class TReader;
class TWriter;
class TppBorder;
class TppDataPipeline;
class TppDataPipelineList;
class TppDrawCommand;
class TppPage;
class TppPrinter;

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TppDrawCommandEvent = std::function<void(TObject* Sender, TObject* aDrawCommand)>;

class TppPrintable : public TppCacheable {
    VELMIRA_CLASS(TppPrintable, TppCacheable)

public:
    // 65 x 17 screen pixels, white, left-aligned, visible, in inches.
    explicit TppPrintable(TComponent* aOwner);
    ~TppPrintable() override;

    // ---- Bounds (thousandths of a millimetre)
    virtual void mmSetBounds(int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight);
    virtual int32_t GetmmLeft() const { return FLeft; }
    virtual int32_t GetmmTop() const { return FTop; }
    virtual int32_t GetmmWidth() const { return FWidth; }
    virtual int32_t GetmmHeight() const { return FHeight; }
    virtual void SetmmLeft(int32_t aValue);
    virtual void SetmmTop(int32_t aValue);
    virtual void SetmmWidth(int32_t aValue);
    virtual void SetmmHeight(int32_t aValue);
    // In Units, all four on the vertical axis; while being read, the
    // truncated value itself is stored without notification.
    float GetLeft() const;
    float GetTop() const;
    float GetWidth() const;
    float GetHeight() const;
    void SetLeft(float aValue);
    void SetTop(float aValue);
    void SetWidth(float aValue);
    void SetHeight(float aValue);
    void SetBounds(float aLeft, float aTop, float aWidth, float aHeight);
    // Screen pixels, truncated.
    int32_t GetspLeft() const;
    int32_t GetspTop() const;
    int32_t GetspWidth() const;
    int32_t GetspHeight() const;
    void SetspLeft(int32_t aValue);
    void SetspTop(int32_t aValue);
    void SetspWidth(int32_t aValue);
    void SetspHeight(int32_t aValue);
    void spSetBounds(int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight);
    TRect GetspBoundsRect() const;
    TRect GetspClientRect() const;
    virtual TRect GetspClipRect() const;
    float FromMMThousandths(int32_t aValue, TppUnitType aUnits, TppResolutionType aResolution) const;
    int32_t ToMMThousandths(float aValue, TppUnitType aUnits, TppResolutionType aResolution) const;
    virtual TppPrinter* GetPrinter() const;
    TppUnitType GetUnits() const { return FUnits; }
    virtual void SetUnits(TppUnitType aValue) { FUnits = aValue; }

    // ---- Appearance
    TAlignment GetAlignment() const { return FAlignment; }
    virtual void SetAlignment(TAlignment aValue);
    TppTextAlignment GetTextAlignment() const { return FTextAlignment; }
    virtual void SetTextAlignment(TppTextAlignment aValue);
    bool GetAutoSize() const { return FAutoSize; }
    virtual void SetAutoSize(bool aValue);
    bool GetWordWrap() const { return FWordWrap; }
    virtual void SetWordWrap(bool aValue);
    TColor GetColor() const { return FColor; }
    virtual void SetColor(TColor aValue);
    bool GetTransparent() const { return FTransparent; }
    virtual void SetTransparent(bool aValue);
    bool GetForceJustifyLastLine() const { return FForceJustifyLastLine; }
    virtual void SetForceJustifyLastLine(bool aValue);
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool aValue);
    TFont* GetFont() const { return FFont.get(); }
    virtual void SetFont(TFont* aValue);
    TppBorder* GetBorder() const { return FBorder.get(); }
    virtual void SetBorder(TppBorder* aValue);
    virtual QString GetCaption();
    virtual void SetCaption(const QString& aValue);
    virtual QString GetText();
    virtual void SetText(const QString& aValue);
    const QString& GetStoredText() const { return FText; }
    bool GetParentHeight() const { return FParentHeight; }
    virtual void SetParentHeight(bool aValue) { FParentHeight = aValue; }
    bool GetParentWidth() const { return FParentWidth; }
    virtual void SetParentWidth(bool aValue) { FParentWidth = aValue; }
    bool GetReprintOnOverFlow() const { return FReprintOnOverFlow; }
    virtual void SetReprintOnOverFlow(bool aValue);
    bool GetStretchWithParent() const { return FStretchWithParent; }
    virtual void SetStretchWithParent(bool aValue);
    virtual bool GetShiftWithParent() const;
    virtual void SetShiftWithParent(bool aValue);
    int32_t GetZOrder() const { return FZOrder; }
    void SetZOrder(int32_t aValue) { FZOrder = aValue; }

    // ---- Data binding
    TppDataPipeline* GetDataPipeline() const { return FDataPipeline; }
    virtual void SetDataPipeline(TppDataPipeline* aValue);
    const QString& GetDataField() const { return FDataField; }
    virtual void SetDataField(const QString& aValue);
    const QString& GetDataPipelineName() const { return FDataPipelineName; }
    virtual bool IsDataFieldValid();
    virtual void GetDataPipelines(std::vector<TppDataPipeline*>& aList);
    virtual void ResolvePipelineReferences(TppDataPipelineList* aPipelineList);
    virtual void FixupPipelineReferences(TppDataPipeline* aDataPipeline, const QString& aOldUserName);
    virtual void ConvertDataFieldNames(TppDataPipeline* aDataPipeline, const QString& aOldFieldName,
                                       const QString& aNewFieldName);

    // ---- Generation protocol
    virtual void Init();
    virtual void Clear();
    virtual void BeforePrint();
    virtual void Generate() = 0;
    virtual void Print(TppPage* aPage);
    virtual void AfterPrint();
    virtual void Compute() {}
    virtual void PrepareReprint();
    virtual void DoOnPrint();
    virtual void PageStart() {}
    virtual void StartOfMainReport() {}
    virtual void StartOfParentReport() {}
    virtual void EndOfMainReport() {}
    virtual void LanguageChanged() {}
    virtual void Reset() {}
    virtual bool Printing() const { return false; }
    virtual bool IsCalc() const { return false; }
    virtual bool IsDataAware() const { return false; }
    virtual bool IsClickable() const { return true; }
    virtual bool HasColor() const { return true; }
    virtual bool HasFont() const { return true; }
    virtual bool AllowsJustification() const { return false; }
    // The colour operations a designer's colour buttons use: the background
    // is Color (white without one) and Transparent; the foreground the font
    // colour (clear without a font). Pens exist only in graphic controls.
    virtual void GetBackgroundColor(TColor& aColor, bool& aIsClear) const;
    virtual void GetForegroundColor(TColor& aColor, bool& aIsClear) const;
    virtual void SetBackgroundColor(TColor aColor, bool aIsClear);
    virtual void SetForegroundColor(TColor aColor, bool aIsClear);
    virtual void SetPenWidth(int32_t) {}
    virtual void PropertiesToDrawCommand(TppDrawCommand* aDrawCommand);
    // Stored bounds of older versions (screen pixels before 2097) and the
    // legacy field name.
    virtual void Convert(int32_t aVersionNo);
    virtual QString GetDescription();
    virtual void InvalidateDesignControl();
    virtual void SendBoundsChange();
    virtual int32_t GetLanguageIndex() const = 0;

    TClass GetDrawCommandClass() const { return FDrawCommandClass; }
    void SetDrawCommandClass(TClass aValue) { FDrawCommandClass = aValue; }
    bool GetDrawComponent() const { return FDrawComponent; }
    void SetDrawComponent(bool aValue) { FDrawComponent = aValue; }
    bool GetGenerationComplete() const { return FGenerationComplete; }
    void SetGenerationComplete(bool aValue) { FGenerationComplete = aValue; }
    bool GetOutOfSpace() const { return FOutOfSpace; }
    void SetOutOfSpace(bool aValue) { FOutOfSpace = aValue; }
    bool GetOverFlow() const { return FOverFlow; }
    void SetOverFlow(bool aValue) { FOverFlow = aValue; }
    const TppRect& GetPrintPosRect() const { return FPrintPosRect; }
    void SetPrintPosRect(const TppRect& aValue) { FPrintPosRect = aValue; }
    int32_t GetSpaceUsed() const { return FSpaceUsed; }
    virtual void SetSpaceUsed(int32_t aValue) { FSpaceUsed = aValue; }
    bool GetResetOnCompute() const { return FResetOnCompute; }
    virtual void SetResetOnCompute(bool aValue) { FResetOnCompute = aValue; }
    bool GetCheckOutOfSpace() const { return FCheckOutOfSpace; }
    bool GetLookupPipeline() const { return FLookupPipeline; }
    // Set by the engine for a pipeline that is neither master nor detail.
    void SetLookupPipeline(bool aValue) { FLookupPipeline = aValue; }
    const QString& GetDefaultPropName() const { return FDefaultPropName; }
    void SetDefaultPropName(const QString& aValue) { FDefaultPropName = aValue; }
    // The designer's hint for the default property: the field for a
    // data-aware component, the text for one edited by its caption.
    virtual QString GetDefaultPropHint() const;
    TppPropEditType GetDefaultPropEditType() const { return FDefaultPropEditType; }
    void SetDefaultPropEditType(TppPropEditType aValue) { FDefaultPropEditType = aValue; }
    const QString& GetDataSource() const { return FDataSource; }
    const QString& GetReportField() const { return FReportField; }

    // Handed the clicked command of this component.
    void DrawCommandClickEvent(TObject* Sender);

    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;
    void DefineProperties(TFiler* aFiler) override;
    void ReadState(TReader* aReader) override;
    void Loaded() override;
    void SetName(const QString& aNewName) override;
    void SetUserName(const QString& aValue) override;
    void PropertyChange() override;

    TNotifyEvent OnPrint;
    TppDrawCommandEvent OnDrawCommandClick;
    TppDrawCommandEvent OnDrawCommandCreate;

protected:
    void DesignStateChange(const TppDesignStates& aStates) override;
    virtual void AdjustBounds();
    virtual void BoundsChanged();
    virtual void FontChanged();
    virtual void BorderChanged();
    // Adds the command to the page with the click wiring, clip rectangle and
    // the creation events (handler, then event 84).
    virtual void CreateDrawCommand(TppPage* aPage);
    // Event 84 with the command, which the band hears and lists.
    void SendDrawCommandCreate(TppDrawCommand* aDrawCommand);
    bool Designing() const;
    bool Reading() const;
    bool ReadingOrLoading() const;
    void StoreBounds(int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight);

    QString FCaption;
    QString FText;

private:
    void ReadDataPipelineName(TReader* aReader);
    void WriteDataPipelineName(TWriter* aWriter);
    void ReadAlignment(TReader* aReader);

    TAlignment FAlignment = taLeftJustify;
    bool FAutoSize = false;
    std::unique_ptr<TppBorder> FBorder;
    std::unique_ptr<TraParamList> FDrawCommandParams;
    TColor FColor = 0xFFFFFF;
    bool FCheckOutOfSpace = true;
    QString FDataField;
    TppDataPipeline* FDataPipeline = nullptr;
    QString FDataPipelineName;
    TppPropEditType FDefaultPropEditType = etEdit;
    QString FDefaultPropName;
    TClass FDrawCommandClass = nullptr;
    bool FDrawComponent = false;
    bool FForceJustifyLastLine = false;
    bool FGenerationComplete = false;
    int32_t FHeight = 0;
    int32_t FLeft = 0;
    bool FLookupPipeline = false;
    bool FOutOfSpace = false;
    bool FOverFlow = false;
    bool FParentHeight = false;
    bool FParentWidth = false;
    TppRect FPrintPosRect;
    bool FReprintOnOverFlow = false;
    bool FResetOnCompute = false;
    int32_t FSaveHeight = 0;
    int32_t FSaveWidth = 0;
    int32_t FSpaceUsed = 0;
    bool FStretchWithParent = false;
    TppTextAlignment FTextAlignment = taLeftJustified;
    int32_t FTop = 0;
    bool FTransparent = false;
    TppUnitType FUnits = utInches;
    bool FVisible = true;
    int32_t FWidth = 0;
    bool FWordWrap = false;
    int32_t FZOrder = 0;
    QString FDataSource;
    std::unique_ptr<TFont> FFont;
    QString FReportField;
};

// The adapter of TppPrintable: its events, appearance, bounds and binding.
class TraTppPrintableRTTI : public TraNamedRTTI<TraTppCacheableRTTI, TppPrintable> {
    VELMIRA_CLASS(TraTppPrintableRTTI, TraTppCacheableRTTI)

public:
    TraTppPrintableRTTI();

    TClass RefClass() const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
};

void RegisterPrintableClasses();
