#pragma once
// The draw commands of the ordinary report controls: text (with the three
// kinds whose text can change after the page was made: look-ahead totals,
// system variables and the older calculations), line, shape and image. Each
// is a plain data object a device or renderer draws by its class, without
// the component that made it.

#include "platform/core/Classes.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/ExtCtrls.h"
#include "report/foundation/ppCollectionBase.h"
#include "report/foundation/ppPage.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <memory>

class TBitmap;
class TPicture;
class TppGradient;

class TppDrawText : public TppDrawCommand {
    VELMIRA_CLASS(TppDrawText, TppDrawCommand)

public:
    explicit TppDrawText(TComponent* aOwner);
    ~TppDrawText() override;

    void Assign(TPersistent* aSource) override;
    // The rotated origin only for rotated text; the legacy "Alignment" read.
    void DefineProperties(TFiler* aFiler) override;
    // An empty text-typed value reads as the wrapped lines (each ended by a
    // line break) or the text, except while the command is being written.
    Variant GetValue() const override;
    // Font colour and character set, Angle and RotatedOrigin take no part.
    bool EqualTo(TppDrawCommand* aDrawCommand) override;
    bool HyperlinkPresent() const override { return !FHyperlink.isEmpty(); }
    virtual QString GetText() const;
    void SetText(const QString& aValue) { FText = aValue; }

    // Alignment and TextAlignment stay in step, silently.
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment aValue);
    TppTextAlignment GetTextAlignment() const { return FTextAlignment; }
    void SetTextAlignment(TppTextAlignment aValue);
    int32_t GetAngle() const { return FAngle; }
    void SetAngle(int32_t aValue) { FAngle = aValue; }
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool aValue) { FAutoSize = aValue; }
    TColor GetColor() const { return FColor; }
    void SetColor(TColor aValue) { FColor = aValue; }
    TFont* GetFont() const { return FFont.get(); }
    void SetFont(TFont* aValue) { FFont->Assign(aValue); }
    bool GetForceJustifyLastLine() const { return FForceJustifyLastLine; }
    void SetForceJustifyLastLine(bool aValue) { FForceJustifyLastLine = aValue; }
    const QString& GetHyperlink() const { return FHyperlink; }
    void SetHyperlink(const QString& aValue) { FHyperlink = aValue; }
    bool GetIsMemo() const { return FIsMemo; }
    void SetIsMemo(bool aValue) { FIsMemo = aValue; }
    bool GetIsMultiLine() const;
    int32_t GetLeading() const { return FLeading; }
    void SetLeading(int32_t aValue) { FLeading = aValue; }
    const QPoint& GetRotatedOrigin() const { return FRotatedOrigin; }
    void SetRotatedOrigin(const QPoint& aValue) { FRotatedOrigin = aValue; }
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool aValue) { FTransparent = aValue; }
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool aValue) { FWordWrap = aValue; }
    TStrings* GetWrappedText() const { return FWrappedText.get(); }
    void SetWrappedText(TStrings* aValue) { FWrappedText->Assign(aValue); }
    TppAlignVerticalType GetVerticalAlignment() const { return FVerticalAlignment; }
    void SetVerticalAlignment(TppAlignVerticalType aValue) { FVerticalAlignment = aValue; }
    TStrings* GetTabStopPositions() const { return FTabStopPositions.get(); }
    void SetTabStopPositions(TStrings* aValue) { FTabStopPositions->Assign(aValue); }
    bool GetHasTabStopPositions() const;
    int32_t GetDeviceFontHeight() const { return FDeviceFontHeight; }
    void SetDeviceFontHeight(int32_t aValue) { FDeviceFontHeight = aValue; }
    int32_t GetDeviceLineHeight() const { return FDeviceLineHeight; }
    void SetDeviceLineHeight(int32_t aValue) { FDeviceLineHeight = aValue; }
    int32_t GetDeviceLineWidth() const { return FDeviceLineWidth; }
    void SetDeviceLineWidth(int32_t aValue) { FDeviceLineWidth = aValue; }
    bool GetFormField() const { return FFormField; }
    void SetFormField(bool aValue) { FFormField = aValue; }
    TppPDFFormFieldType GetFormFieldType() const { return FFormFieldType; }
    void SetFormFieldType(TppPDFFormFieldType aValue) { FFormFieldType = aValue; }
    const QString& GetFormFieldTitle() const { return FFormFieldTitle; }
    void SetFormFieldTitle(const QString& aValue) { FFormFieldTitle = aValue; }

private:
    TAlignment FAlignment = taLeftJustify;
    int32_t FAngle = 0;
    bool FAutoSize = false;
    TColor FColor = 0xFFFFFF;
    std::unique_ptr<TFont> FFont;
    bool FForceJustifyLastLine = false;
    QString FHyperlink;
    bool FIsMemo = false;
    int32_t FLeading = 0;
    QPoint FRotatedOrigin;
    QString FText;
    TppTextAlignment FTextAlignment = taLeftJustified;
    bool FTransparent = false;
    bool FWordWrap = false;
    std::unique_ptr<TStrings> FWrappedText;
    TppAlignVerticalType FVerticalAlignment = avTop;
    std::unique_ptr<TStrings> FTabStopPositions;
    int32_t FDeviceFontHeight = 0;
    int32_t FDeviceLineHeight = 0;
    int32_t FDeviceLineWidth = 0;
    bool FFormField = false;
    TppPDFFormFieldType FFormFieldType = fftNone;
    QString FFormFieldTitle;
};

// A look-ahead total: its text grows as the totals of its key arrive and is
// final once an event of another key comes.
class TppDrawVariable : public TppDrawText {
    VELMIRA_CLASS(TppDrawVariable, TppDrawText)

public:
    explicit TppDrawVariable(TComponent* aOwner);
    ~TppDrawVariable() override;

    // A copy listens where its source listened; TraversalCount stays.
    void Assign(TPersistent* aSource) override;
    bool IsUpdateable() const override { return FLookAhead; }
    // True once the final value has arrived.
    bool Update() override;

    bool GetLookAhead() const { return FLookAhead; }
    // On: listens to ppevLookAhead through its own communicator; off: frees it.
    void SetLookAhead(bool aValue);
    const QString& GetLookAheadKey() const { return FLookAheadKey; }
    void SetLookAheadKey(const QString& aValue) { FLookAheadKey = aValue; }
    int32_t GetTraversalCount() const { return FTraversalCount; }
    void SetTraversalCount(int32_t aValue) { FTraversalCount = aValue; }
    // None while LookAhead is off.
    TppCommunicator* GetWalkieTalkie() const { return FWalkieTalkie.get(); }

private:
    void LookAheadNotify(TraParamList* aParams);

    bool FLookAhead = false;
    QString FLookAheadKey;
    int32_t FTraversalCount = 0;
    std::unique_ptr<TppCommunicator> FWalkieTalkie;
};

// A system variable: date, time, page numbers, copy numbers ...
class TppDrawVar : public TppDrawText {
    VELMIRA_CLASS(TppDrawVar, TppDrawText)

public:
    explicit TppDrawVar(TComponent* aOwner);

    void Assign(TPersistent* aSource) override;
    // The date and time kinds equal each other whatever they show.
    bool EqualTo(TppDrawCommand* aDrawCommand) override;
    // Copy numbers come from the page the command lies on.
    QString GetText() const override;
    bool IsUpdateable() const override;
    bool Update() override;

    TppVarType GetVarType() const { return FVarType; }
    void SetVarType(TppVarType aValue) { FVarType = aValue; }

private:
    QString ComponentDisplayFormat() const;

    TppVarType FVarType = vtDate;
};

// The older calculation component's command.
class TppDrawCalc : public TppDrawText {
    VELMIRA_CLASS(TppDrawCalc, TppDrawText)

public:
    explicit TppDrawCalc(TComponent* aOwner);

    void Assign(TPersistent* aSource) override;
    bool IsUpdateable() const override { return true; }
    bool Update() override;

    TppCalcType GetCalcType() const { return FCalcType; }
    void SetCalcType(TppCalcType aValue) { FCalcType = aValue; }

private:
    TppCalcType FCalcType = ctDate;
};

class TppDrawShape : public TppDrawCommand {
    VELMIRA_CLASS(TppDrawShape, TppDrawCommand)

public:
    explicit TppDrawShape(TComponent* aOwner);
    ~TppDrawShape() override;

    void Assign(TPersistent* aSource) override;
    bool EqualTo(TppDrawCommand* aDrawCommand) override;
    // The pen is stored only when the border does not draw the outline.
    virtual bool IsPenStored() const;

    TBrush* GetBrush() const { return FBrush.get(); }
    void SetBrush(TBrush* aValue) { FBrush->Assign(aValue); }
    TppGradient* GetGradient() const { return FGradient.get(); }
    void SetGradient(TppGradient* aValue);
    bool GetOldStyle() const { return FOldStyle; }
    void SetOldStyle(bool aValue) { FOldStyle = aValue; }
    TPen* GetPen() const { return FPen.get(); }
    void SetPen(TPen* aValue) { FPen->Assign(aValue); }
    TShapeType GetShapeType() const { return FShapeType; }
    void SetShapeType(TShapeType aValue) { FShapeType = aValue; }
    int32_t GetXCornerRound() const { return FXCornerRound; }
    void SetXCornerRound(int32_t aValue) { FXCornerRound = aValue; }
    int32_t GetYCornerRound() const { return FYCornerRound; }
    void SetYCornerRound(int32_t aValue) { FYCornerRound = aValue; }

private:
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TppGradient> FGradient;
    bool FOldStyle = true;
    std::unique_ptr<TPen> FPen;
    TShapeType FShapeType = stRectangle;
    int32_t FXCornerRound = 0;
    int32_t FYCornerRound = 0;
};

class TppDrawLine : public TppDrawCommand {
    VELMIRA_CLASS(TppDrawLine, TppDrawCommand)

public:
    explicit TppDrawLine(TComponent* aOwner);
    ~TppDrawLine() override;

    void Assign(TPersistent* aSource) override;
    // Weight takes no part.
    bool EqualTo(TppDrawCommand* aDrawCommand) override;

    TppLinePositionType GetLinePosition() const { return FLinePosition; }
    void SetLinePosition(TppLinePositionType aValue) { FLinePosition = aValue; }
    TppLineStyleType GetLineStyle() const { return FLineStyle; }
    void SetLineStyle(TppLineStyleType aValue) { FLineStyle = aValue; }
    TPen* GetPen() const { return FPen.get(); }
    void SetPen(TPen* aValue) { FPen->Assign(aValue); }
    // Points.
    float GetWeight() const { return FWeight; }
    void SetWeight(float aValue) { FWeight = aValue; }

private:
    TppLinePositionType FLinePosition = lpTop;
    TppLineStyleType FLineStyle = lsSingle;
    std::unique_ptr<TPen> FPen;
    float FWeight = 0;
};

class TppDrawImage : public TppDrawCommand {
    VELMIRA_CLASS(TppDrawImage, TppDrawCommand)

public:
    explicit TppDrawImage(TComponent* aOwner);
    ~TppDrawImage() override;

    void Assign(TPersistent* aSource) override;
    // The legacy "Center" is read, never written.
    void DefineProperties(TFiler* aFiler) override;
    bool HyperlinkPresent() const override { return !FHyperLink.isEmpty(); }
    // The picture's pixels: its bitmap, or one converted once and kept;
    // none for a metafile or an empty picture, or when converting fails.
    TBitmap* AsBitmap();

    TppAlignHorizontalType GetAlignHorizontal() const { return FAlignHorizontal; }
    void SetAlignHorizontal(TppAlignHorizontalType aValue) { FAlignHorizontal = aValue; }
    TppAlignVerticalType GetAlignVertical() const { return FAlignVertical; }
    void SetAlignVertical(TppAlignVerticalType aValue) { FAlignVertical = aValue; }
    bool GetCenter() const { return FAlignHorizontal == ahCenter && FAlignVertical == avCenter; }
    bool GetMaintainAspectRatio() const { return FMaintainAspectRatio; }
    void SetMaintainAspectRatio(bool aValue) { FMaintainAspectRatio = aValue; }
    TPicture* GetPicture() const { return FPicture.get(); }
    void SetPicture(TPicture* aValue);
    bool GetScale() const { return FScale; }
    void SetScale(bool aValue) { FScale = aValue; }
    bool GetStretch() const { return FStretch; }
    void SetStretch(bool aValue) { FStretch = aValue; }
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool aValue) { FTransparent = aValue; }
    bool GetDirectDraw() const { return FDirectDraw; }
    void SetDirectDraw(bool aValue) { FDirectDraw = aValue; }
    const QString& GetImageName() const { return FImageName; }
    void SetImageName(const QString& aValue) { FImageName = aValue; }
    bool GetStoreImage() const { return FStoreImage; }
    void SetStoreImage(bool aValue) { FStoreImage = aValue; }
    bool GetExportMetafileAsBitmap() const { return FExportMetafileAsBitmap; }
    void SetExportMetafileAsBitmap(bool aValue) { FExportMetafileAsBitmap = aValue; }
    const QString& GetHyperlink() const { return FHyperLink; }
    void SetHyperlink(const QString& aValue) { FHyperLink = aValue; }
    // The bitmap's fixed transparent colour, else 0x20000000.
    TColor GetTransparentColor() const;
    void SetTransparentColor(TColor aValue);

private:
    TBitmap* PictureBitmap() const;
    std::unique_ptr<TBitmap> ConvertPicture(double aScale) const;

    TppAlignHorizontalType FAlignHorizontal = ahLeft;
    TppAlignVerticalType FAlignVertical = avTop;
    bool FMaintainAspectRatio = false;
    std::unique_ptr<TPicture> FPicture;
    bool FScale = false;
    bool FStretch = false;
    bool FTransparent = false;
    bool FDirectDraw = false;
    std::unique_ptr<TBitmap> FBitmap;
    QString FImageName;
    bool FStoreImage = true;
    bool FExportMetafileAsBitmap = false;
    QString FHyperLink;
};

// Lists of text commands; the owned one frees its commands with it.
class TppDrawTextCollection : public TppCollectionBase {
    VELMIRA_CLASS(TppDrawTextCollection, TppCollectionBase)

public:
    TppDrawTextCollection() = default;

    int32_t Add(TppDrawText* aDrawText) { return FInnerList.Add(aDrawText); }
    TppDrawText* GetItems(int32_t aIndex) const;
    int32_t Remove(TppDrawText* aDrawText) { return FInnerList.Remove(aDrawText); }
};

class TppDrawTextOwnedCollection : public TppDrawTextCollection {
    VELMIRA_CLASS(TppDrawTextOwnedCollection, TppDrawTextCollection)

public:
    TppDrawTextOwnedCollection() { FInnerList.SetOwnsObjects(true); }
};

class TraTppDrawTextRTTI : public TraTppDrawCommandRTTI {
    VELMIRA_CLASS(TraTppDrawTextRTTI, TraTppDrawCommandRTTI)

public:
    TraTppDrawTextRTTI() = default;

    TClass RefClass() const override;
};

// Thousandths of a millimetre in inches.
float ppMMThousandthsToInches(int32_t aValue);
// A new font like aFont turned by aAngle degrees, at aFont's size.
std::unique_ptr<TFont> ppCreateRotatedFont(const TFont& aFont, int32_t aAngle);
// Writes the text turned by aAngle degrees at (x, y) without a background,
// clipped to aClip when given; the canvas's font and brush are as before
// afterwards, also on failure.
void ppTextOutRotated(TCanvas& aCanvas, const TFont& aFont, int32_t x, int32_t y, const QString& aText,
                      int32_t aAngle, const TRect* aClip = nullptr);

// Registers the seven command classes and the adapter; safe to call again.
void ppRegisterDrawCommandClasses();
