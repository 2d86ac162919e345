#pragma once
// The report controls: TppCustomComponent places a component inside its
// band (or container) on the page; the text controls measure and print
// captions (TppLabel) and field values (TppDBText), and TppDBCalc prints a
// running total over a field. The picture controls print a stored picture
// (TppImage) or one taken from a field (TppDBImage), with the graphic type
// registry and the detector that names image data from its first bytes; the
// graphic controls draw shapes (TppShape) and lines (TppLine) with a pen and
// a brush.

#include "platform/graphics/Graphics.h"
#include "platform/ui/ExtCtrls.h"
#include "report/foundation/ppRTTINames.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/model/ppClass.h"
#include "report/model/ppDB.h"

#include <QPoint>
#include <QStringList>

#include <optional>

class TBrush;
class TPen;
class TPicture;
class TStream;
class TStrings;
class TppGradient;

class TppCustomComponent : public TppComponent {
    VELMIRA_CLASS(TppCustomComponent, TppComponent)

public:
    // Keeps one byte per page: whether it still has to print.
    explicit TppCustomComponent(TComponent* aOwner);

    // Where the component prints on the page, relative to its band's
    // position; marks it out of space in a dynamic band that cannot hold it.
    virtual void CalcPrintPosRect();
    // Measures the space the content takes; nothing here.
    virtual void CalcSpaceUsed() {}

    void Generate() override;
    void SaveToCache(int32_t aCachePageNo) override;
    void RestoreFromCache(int32_t aCachePageNo) override;
    void DefineProperties(TFiler* aFiler) override;
};

// ---------------------------------------------------------------------------
// Texts

using TppGetTextEvent = std::function<void(TObject* Sender, QString& Text)>;

class TppCustomText : public TppCustomComponent {
    VELMIRA_CLASS(TppCustomText, TppCustomComponent)

public:
    // Sizes itself, white, drawn as a TppDrawText; listens to column starts.
    explicit TppCustomText(TComponent* aOwner);
    ~TppCustomText() override;
    void BeforeDestruction() override;

    virtual void ColumnStart();
    // The text before the ellipsis and OnGetText.
    virtual QString GetTextValue();
    // Whether the text is a link of its own ("www.", "http://", an e-mail
    // address); sets the automatic link.
    virtual bool AutoDetectHyperlink(const QString& aText);
    virtual void SetDisplayFormat(const QString& aValue);
    virtual void SetEllipsis(bool aValue);
    virtual void SetVerticalAlignment(TppAlignVerticalType aValue);
    virtual void SetFormField(bool aValue);
    virtual void SetSignatureField(bool aValue);
    virtual void SavePriorValue();

    QString GetText() override;
    void SetCaption(const QString& aValue) override;
    void SetAutoSize(bool aValue) override;
    void SetWordWrap(bool aValue) override;
    void SetTextAlignment(TppTextAlignment aValue) override;
    void CalcSpaceUsed() override;
    void PropertiesToDrawCommand(TppDrawCommand* aDrawCommand) override;
    void Init() override;
    void Clear() override;
    void PageStart() override;
    void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams) override;
    void SaveToCache(int32_t aCachePageNo) override;
    void RestoreFromCache(int32_t aCachePageNo) override;
    void SetName(const QString& aNewName) override;
    void Loaded() override;
    void WriteState(TWriter* aWriter) override;
    void DefineProperties(TFiler* aFiler) override;
    QString GetDescription() override;
    void Convert(int32_t aVersionNo) override;

    void AddBreakFieldForGroup(TppGroup* aGroup);
    void RemoveBreakFieldForGroup(TppGroup* aGroup);

    int32_t GetAngle() const { return FAngle; }
    void SetAngle(int32_t aValue);
    bool GetCharWrap() const { return FCharWrap; }
    void SetCharWrap(bool aValue);
    const QString& GetDisplayFormat() const { return FDisplayFormat; }
    bool GetEllipsis() const { return FEllipsis; }
    QString GetHyperlink() const;
    void SetHyperlink(const QString& aValue);
    TColor GetHyperlinkColor() const { return FHyperlinkColor; }
    void SetHyperlinkColor(TColor aValue);
    bool GetHyperlinkEnabled() const { return FHyperLinkEnabled; }
    void SetHyperlinkEnabled(bool aValue);
    bool GetFormField() const { return FFormField; }
    bool GetSignatureField() const { return FSignatureField; }
    TppAlignVerticalType GetVerticalAlignment() const { return FVerticalAlignment; }
    bool GetSuppressRepeatedValues() const { return FSuppressRepeatedValues; }
    void SetSuppressRepeatedValues(bool aValue);
    bool GetReprintOnSubsequent() const { return FReprintOnSubsequent; }
    void SetReprintOnSubsequent(bool aValue);
    bool GetAlreadyPrinted() const { return FAlreadyPrinted; }
    void SetAlreadyPrinted(bool aValue) { FAlreadyPrinted = aValue; }
    int32_t GetFirstPage() const { return FFirstPage; }
    int32_t GetFirstColumn() const { return FFirstColumn; }
    const QString& GetPriorValue() const { return FPriorValue; }
    void SetPriorValue(const QString& aValue) { FPriorValue = aValue; }
    bool GetPriorValueSame() const { return FPriorValueSame; }
    TStrings* GetWrappedText() const { return FWrappedText.get(); }
    const QPoint& GetRotatedOrigin() const { return FRotatedOrigin; }
    bool GetOnGetTextUsed() const { return FOnGetTextUsed; }

    TppGetTextEvent OnGetText;
    TppFormatEvent OnFormat;

protected:
    void ApplyHyperlinkFont();
    // The link found in the text itself, as AutoDetectHyperlink set it.
    const QString& GetHyperlinkAuto() const { return FHyperlinkAuto; }
    void FontChanged() override;
    // A rotated text takes the box its text needs at this angle (the box
    // it has when it is not auto-sized) and, with every change of its box,
    // where its output starts in it. Outside printing an auto-sized text in
    // a band takes the box its text is laid out in on the screen.
    void AdjustBounds() override;
    void BoundsChanged() override;
    // Cuts the text to the component's width with "..." at its end.
    QString ApplyEllipsis(const QString& aText);
    // The report's absolute page and current column, 0 without report.
    int32_t ReportPageNo() const;
    int32_t ReportColumn() const;
    void ResetRepeatedValues();
    // Wraps GetText into the wrapped-text list within the rectangle; the
    // number of lines.
    int32_t WrapLines(const TppRect& aRect);
    void AdjustRotatedBounds();
    void AdjustLaidOutBounds();
    // The design box as tall as its wrapped lines, on the printer or on the
    // screen, whichever is taller; the border's lines narrow the wrap.
    TppRect WrappedDesignRect();
    void RecordNewValue(const QString& aText);

    bool FAlreadyPrinted = false;
    int32_t FFirstPage = -1;
    int32_t FFirstColumn = -1;
    QString FPriorValue;
    bool FPriorValueSame = false;

private:
    int32_t FAngle = 0;
    std::vector<TppGroup*> FBreakFieldForGroups;
    bool FCharWrap = false;
    QString FDisplayFormat;
    bool FEllipsis = false;
    bool FHyperLinkEnabled = true;
    QString FHyperlink;
    QString FHyperlinkAuto;
    TColor FHyperlinkColor = 0xFF0000;
    QPoint FRotatedOrigin;
    TColor FStdFontColor = 0;
    bool FOnGetTextUsed = false;
    TppAlignVerticalType FVerticalAlignment = avTop;
    bool FFormField = false;
    bool FSignatureField = false;
    QString FOnSave;
    bool FReprintOnSubsequent = false;
    bool FSuppressRepeatedValues = false;
    std::unique_ptr<TStrings> FWrappedText;
    bool FApplyingLinkFont = false;
};

class TppLabel : public TppCustomText {
    VELMIRA_CLASS(TppLabel, TppCustomText)

public:
    explicit TppLabel(TComponent* aOwner);

    // A caption that still reads the old user name follows the new one.
    void SetUserName(const QString& aValue) override;
    QString GetDefaultPropHint() const override;
    // Labels take no part in repeated-value suppression.
    void SavePriorValue() override {}
};

class TppDBText : public TppCustomText {
    VELMIRA_CLASS(TppDBText, TppCustomText)

public:
    explicit TppDBText(TComponent* aOwner);

    // Restores the previous total (totals); nothing here.
    virtual void CancelCompute() {}

    QString GetTextValue() override;
    void SetDataField(const QString& aValue) override;
    void SetUserName(const QString& aValue) override;
    void SetDisplayFormat(const QString& aValue) override;
    void SavePriorValue() override;
    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;
    void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams) override;
    void Init() override;
    void Compute() override;
    void PageStart() override;
    void PropertiesToDrawCommand(TppDrawCommand* aDrawCommand) override;
    void SaveToCache(int32_t aCachePageNo) override;
    void RestoreFromCache(int32_t aCachePageNo) override;
    QString GetDescription() override;
    bool IsCalc() const override { return true; }
    bool IsDataAware() const override { return true; }

    // The field's value; 0 without pipeline or field, or when reading it
    // failed outside printing.
    Variant GetFieldValue();
    bool GetBlankWhenZero() const { return FBlankWhenZero; }
    void SetBlankWhenZero(bool aValue);

protected:
    Variant FFieldDataValue;
    TppDataType FFieldDataType = dtString;
    QString FCurrentValue;

private:
    // The text from the field's value, as GetTextValue answers it; whether
    // it was looked at for a link.
    QString WorkOutTextValue(bool& aLinkDetected);
    QString FormatFieldValue(const QString& aFormat);
    // Whether the text worked out last still stands: the same field and
    // format read at the same version of the pipeline.
    bool TextValueStands(TppDataPipeline* aPipeline, const TppReadVersion& aVersion) const;

    // The text worked out last while printing and what it came from.
    struct TTextValue {
        TppDataPipeline* Pipeline = nullptr;
        QString DataField;
        QString Format;
        bool BlankWhenZero = false;
        TppReadVersion Version;
        QString Text;
        // Whether the text was looked at for a link, and the link it left.
        bool LinkDetected = false;
        QString HyperlinkAuto;
    };
    std::optional<TTextValue> FTextValue;

    struct TFormatted {
        QString Format;
        TppDataType DataType = dtString;
        Variant Value;
        QString Text;
    };
    std::optional<TFormatted> FFormatted;
    bool FBlankWhenZero = false;
    bool FJustRestored = false;
};

// The totals recorded by the first pass of a look-ahead report, one
// updatable draw command per key; the list owns them.
class TppLookAheadList {
public:
    explicit TppLookAheadList(TppCommunicator* aOwner) : FOwner(aOwner) {}
    ~TppLookAheadList();
    TppLookAheadList(const TppLookAheadList&) = delete;
    TppLookAheadList& operator=(const TppLookAheadList&) = delete;

    void Clear();
    void UpdateTotal(const QString& aLookAheadKey, int32_t aTraversalCount, const QString& aText);
    QString RetrieveTotal(const QString& aLookAheadKey, int32_t aTraversalCount, const QString& aDefault);
    // The key's total becomes the command's text; in the first pass the
    // command also listens for the totals still to come.
    void PutTotal(TppDrawVariable* aCommand, const QString& aLookAheadKey, int32_t aTraversalCount,
                  bool aFirstPass);
    void SignOffTotals();
    int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }

private:
    // The item of the key, signing off every item met before it.
    TppDrawVariable* Find(const QString& aLookAheadKey);
    void SignOff(TppDrawVariable* aItem);

    TppCommunicator* FOwner;
    std::vector<std::unique_ptr<TppDrawVariable>> FItems;
};

class TppDBCalc : public TppDBText {
    VELMIRA_CLASS(TppDBCalc, TppDBText)

public:
    explicit TppDBCalc(TComponent* aOwner);
    ~TppDBCalc() override;

    void CancelCompute() override;
    QString GetTextValue() override;
    void SetDisplayFormat(const QString& aValue) override;
    void SetBand(TppBand* aValue) override;
    void Compute() override;
    void Clear() override;
    void Init() override;
    void StartOfMainReport() override;
    void EndOfMainReport() override;
    void SaveToCache(int32_t aCachePageNo) override;
    void RestoreFromCache(int32_t aCachePageNo) override;
    void PropertiesToDrawCommand(TppDrawCommand* aDrawCommand) override;
    QString GetDescription() override;

    void UpdateLookAheadTotal();
    QString GetLookAheadKey();
    QString GetLookAheadValue(const QString& aLookAheadKey);

    TppDBCalcType GetDBCalcType() const { return FDBCalcType; }
    void SetDBCalcType(TppDBCalcType aValue);
    bool GetLookAhead() const { return FLookAhead; }
    void SetLookAhead(bool aValue);
    double GetDivisor() const { return FDivisor; }
    void SetDivisor(double aValue) { FDivisor = aValue; }
    Variant GetValue() const { return Variant(FValue); }
    void SetValue(const Variant& aValue);
    TppLookAheadList* GetLookAheadList() const { return FLookAheadList.get(); }

    TNotifyEvent OnCalc;
    TNotifyEvent OnGroupBreak;

private:
    bool LookAheadActive();
    int32_t TraversalCount();
    QString CalcName() const;
    void ClearValues();
    void AddToSum(double x);

    TppDBCalcType FDBCalcType = dcSum;
    double FDivisor = 0;
    bool FJustSaved = false;
    bool FLookAhead = false;
    std::unique_ptr<TppLookAheadList> FLookAheadList;
    double FValue = 0;
    // What adding to FValue rounded away: sums of many decimal amounts stay
    // the amount they add up to, to the 15 digits they are shown with.
    double FValueError = 0;
    double FCacheableDivisor = 0;
    double FCacheableValue = 0;
    double FPriorDivisor = 0;
    double FPriorValue = 0;
    double FPriorValueError = 0;
};

// A total's value of a field value: numbers as they are, dates as their day
// number, a text only when all of it is a number (invariant "1234.56" or
// the locale's "1.234,56"); anything else 0.
double ppTotalValueOf(const Variant& aValue);

// The adapters of the texts and totals.
class TraTppCustomTextRTTI : public TraNamedRTTI<TraTppComponentRTTI, TppCustomText> {
    VELMIRA_CLASS(TraTppCustomTextRTTI, TraTppComponentRTTI)

public:
    TraTppCustomTextRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    void GetEventList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
};

class TraTppDBTextRTTI : public TraNamedRTTI<TraTppCustomTextRTTI, TppDBText> {
    VELMIRA_CLASS(TraTppDBTextRTTI, TraTppCustomTextRTTI)

public:
    TraTppDBTextRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
};

class TraTppDBCalcRTTI : public TraNamedRTTI<TraTppDBTextRTTI, TppDBCalc> {
    VELMIRA_CLASS(TraTppDBCalcRTTI, TraTppDBTextRTTI)

public:
    TraTppDBCalcRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet, TraParamList* aParams) const override;
};

// ---------------------------------------------------------------------------
// Pictures

// The graphic type names ("Bitmap", "JPEG" ... and "AutoDetect", which has no
// class), sorted; names compare without regard to letter case.
QStringList ppGraphicClassList();
// Replaces the class of a name that is there, or adds the name.
void ppRegisterGraphicClass(const QString& aName, TGraphicClass aClass);
// None for an unknown name and for "AutoDetect".
TGraphicClass ppGetGraphicClass(const QString& aName);

// Names the type of image data from its first bytes.
class TppGraphicDetector : public TObject {
    VELMIRA_CLASS(TppGraphicDetector, TObject)

public:
    // A registered type name, or "unknown". The stream is left where it was.
    static QString GetGraphicType(TStream& aStream);
    // EFOpenError when the file cannot be opened.
    static QString GetGraphicType(const QString& aFileName);
    static TGraphicClass GetGraphicClass(TStream& aStream);
    // A graphic of the detected class loaded from the stream; none when no
    // class is registered for the type.
    static std::unique_ptr<TGraphic> CreateInstance(TStream& aStream);
};

using TppPictureEvent = std::function<void(TObject* Sender, TPicture* aPicture)>;

class TppCustomImage : public TppCustomComponent {
    VELMIRA_CLASS(TppCustomImage, TppCustomComponent)

public:
    // 50 x 50 screen pixels, opaque, centred, drawn as a TppDrawImage.
    explicit TppCustomImage(TComponent* aOwner);
    ~TppCustomImage() override;

    // Sizes an AutoSize image to its picture and gives a new page's picture
    // a new identifier.
    virtual void PictureChanged();
    virtual TPicture* GetPicture();
    virtual void SetAlignHorizontal(TppAlignHorizontalType aValue);
    virtual void SetAlignVertical(TppAlignVerticalType aValue);
    virtual void SetPicture(TPicture* aValue);
    virtual void SetExportMetafileAsBitmap(bool aValue);
    virtual void SetHyperlinkEnabled(bool aValue);
    virtual void SetHyperlink(const QString& aValue);

    // Loads the picture before placing it, so a data image is placed with
    // the size of the picture it prints.
    void CalcPrintPosRect() override;
    void PropertiesToDrawCommand(TppDrawCommand* aDrawCommand) override;
    QString GetCaption() override;
    void SetAutoSize(bool aValue) override;
    void SetTransparent(bool aValue) override;
    bool HasColor() const override { return false; }
    bool HasFont() const override { return false; }
    void Convert(int32_t aVersionNo) override;
    void DefineProperties(TFiler* aFiler) override;

    TppAlignHorizontalType GetAlignHorizontal() const { return FAlignHorizontal; }
    TppAlignVerticalType GetAlignVertical() const { return FAlignVertical; }
    bool GetCenter() const { return FAlignHorizontal == ahCenter && FAlignVertical == avCenter; }
    void SetCenter(bool aValue);
    bool GetMaintainAspectRatio() const { return FMaintainAspectRatio; }
    void SetMaintainAspectRatio(bool aValue);
    bool GetStretch() const { return FStretch; }
    void SetStretch(bool aValue);
    bool GetDirectDraw() const { return FDirectDraw; }
    void SetDirectDraw(bool aValue);
    bool GetExportMetafileAsBitmap() const { return FExportMetafileAsBitmap; }
    bool GetHyperlinkEnabled() const { return FHyperLinkEnabled; }
    const QString& GetHyperlink() const { return FHyperlink; }
    int32_t GetImageID() const { return FImageID; }

protected:
    // The owned picture as it stands, without loading it.
    TPicture* OwnPicture() const { return FPicture.get(); }

private:
    TppAlignHorizontalType FAlignHorizontal = ahCenter;
    TppAlignVerticalType FAlignVertical = avCenter;
    bool FMaintainAspectRatio = false;
    std::unique_ptr<TPicture> FPicture;
    bool FStretch = false;
    bool FDirectDraw = false;
    int32_t FImageID = 0;
    bool FExportMetafileAsBitmap = false;
    bool FHyperLinkEnabled = true;
    QString FHyperlink;
};

// A picture stored with the report.
class TppImage : public TppCustomImage {
    VELMIRA_CLASS(TppImage, TppCustomImage)

public:
    explicit TppImage(TComponent* aOwner);

    void PictureChanged() override;
};

// A picture from a field (image data, or a text naming an image file) or
// from OnGetPicture, loaded again whenever it is read.
class TppDBImage : public TppCustomImage {
    VELMIRA_CLASS(TppDBImage, TppCustomImage)

public:
    explicit TppDBImage(TComponent* aOwner);

    // Lets the handler, then the listeners of the picture event, fill it.
    virtual void DoOnGetPicture(TPicture* aPicture);
    // Empties the picture and fills it again from the handler or the field.
    // Unreadable data stops a print with the picture error and leaves the
    // picture empty otherwise.
    virtual void LoadPicture();

    TPicture* GetPicture() override;
    void SetDataField(const QString& aValue) override;
    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;
    void PropertiesToDrawCommand(TppDrawCommand* aDrawCommand) override;
    QString GetDescription() override;
    bool IsDataAware() const override { return true; }

    bool GetAutoDisplay() const { return FAutoDisplay; }
    void SetAutoDisplay(bool aValue);
    const QString& GetGraphicType() const { return FGraphicType; }
    // "AutoDetect" or a registered name; anything else is ignored.
    void SetGraphicType(const QString& aValue);
    TGraphicClass GetGraphicClass() const;

    TppPictureEvent OnGetPicture;

private:
    void LoadFromField();
    void LoadFromStream(TStream& aStream);
    void LoadFromFileName(const QString& aFileName);
    TGraphicClass GraphicClassFor(TStream& aStream) const;
    // While printing the report stops with the picture error; otherwise the
    // picture stays empty.
    void PictureFailed();

    bool FAutoDisplay = true;
    QString FGraphicType = QStringLiteral("AutoDetect");
};

// ---------------------------------------------------------------------------
// Shapes and lines

class TppCustomGraphic : public TppCustomComponent {
    VELMIRA_CLASS(TppCustomGraphic, TppCustomComponent)

public:
    // 50 x 50 screen pixels; changes of the pen and the brush come to
    // GraphicChanged.
    explicit TppCustomGraphic(TComponent* aOwner);
    ~TppCustomGraphic() override;

    virtual void SetBrush(TBrush* aValue);
    virtual void SetPen(TPen* aValue);
    virtual void GraphicChanged();

    void GetBackgroundColor(TColor& aColor, bool& aIsClear) const override;
    void GetForegroundColor(TColor& aColor, bool& aIsClear) const override;
    void SetBackgroundColor(TColor aColor, bool aIsClear) override;
    void SetForegroundColor(TColor aColor, bool aIsClear) override;
    void SetPenWidth(int32_t aWidth) override;
    bool HasFont() const override { return false; }

    TBrush* GetBrush() const { return FBrush.get(); }
    TPen* GetPen() const { return FPen.get(); }

private:
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TPen> FPen;
};

// The outline and corners of a shape in screen pixels, relative to the
// shape's rectangle.
struct TppShapeDimensions {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    int32_t XCornerRound = 0;
    int32_t YCornerRound = 0;
};

class TppShape : public TppCustomGraphic {
    VELMIRA_CLASS(TppShape, TppCustomGraphic)

public:
    explicit TppShape(TComponent* aOwner);
    ~TppShape() override;

    // The outline runs half a pen inside the rectangle; squares and circles
    // are centred in it; both corner radii are a quarter of the shorter side.
    TppShapeDimensions CalcDimensions();

    void GraphicChanged() override;
    void PropertiesToDrawCommand(TppDrawCommand* aDrawCommand) override;

    TShapeType GetShape() const { return FShapeType; }
    void SetShape(TShapeType aValue);
    TppGradient* GetGradient() const { return FGradient.get(); }
    void SetGradient(TppGradient* aValue);

private:
    TShapeType FShapeType = stRectangle;
    std::unique_ptr<TppGradient> FGradient;
};

// The thickest line, in points (about 35 cm).
constexpr float ppMaxLineWeight = 1000.0F;

// A line along an edge or a diagonal of its rectangle, whose weight in
// points and pen width in screen pixels follow each other.
class TppLine : public TppCustomGraphic {
    VELMIRA_CLASS(TppLine, TppCustomGraphic)

public:
    // 50 x 15 screen pixels, transparent, 0.75 points along the top.
    explicit TppLine(TComponent* aOwner);

    void GraphicChanged() override;
    void Convert(int32_t aVersionNo) override;
    void PropertiesToDrawCommand(TppDrawCommand* aDrawCommand) override;
    bool HasColor() const override { return false; }

    TppLinePositionType GetPosition() const { return FPosition; }
    void SetPosition(TppLinePositionType aValue);
    TppLineStyleType GetStyle() const { return FStyle; }
    void SetStyle(TppLineStyleType aValue);
    float GetWeight() const { return FWeight; }
    // Held within 0 to ppMaxLineWeight points, so that no device's pixel
    // count overflows; a value that is no number is ignored.
    void SetWeight(float aValue);

private:
    void WeightFromPen();

    int32_t FOldPenWidth = 0;
    TppLinePositionType FPosition = lpTop;
    bool FSettingWeight = false;
    TppLineStyleType FStyle = lsSingle;
    float FWeight = 0.75F;
};

// The adapters of the pictures and graphic controls.
class TraTppCustomImageRTTI : public TraNamedRTTI<TraTppComponentRTTI, TppCustomImage> {
    VELMIRA_CLASS(TraTppCustomImageRTTI, TraTppComponentRTTI)

public:
    TraTppCustomImageRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
};

class TraTppDBImageRTTI : public TraNamedRTTI<TraTppCustomImageRTTI, TppDBImage> {
    VELMIRA_CLASS(TraTppDBImageRTTI, TraTppCustomImageRTTI)

public:
    TraTppDBImageRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
};

class TraTppCustomGraphicRTTI : public TraNamedRTTI<TraTppComponentRTTI, TppCustomGraphic> {
    VELMIRA_CLASS(TraTppCustomGraphicRTTI, TraTppComponentRTTI)

public:
    TraTppCustomGraphicRTTI();

    TClass RefClass() const override;
};

class TraTppShapeRTTI : public TraNamedRTTI<TraTppCustomGraphicRTTI, TppShape> {
    VELMIRA_CLASS(TraTppShapeRTTI, TraTppCustomGraphicRTTI)

public:
    TraTppShapeRTTI();

    TClass RefClass() const override;
};

class TraTppLineRTTI : public TraNamedRTTI<TraTppCustomGraphicRTTI, TppLine> {
    VELMIRA_CLASS(TraTppLineRTTI, TraTppCustomGraphicRTTI)

public:
    TraTppLineRTTI();

    TClass RefClass() const override;
    bool GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const override;
};

void RegisterCtrlsClasses();
