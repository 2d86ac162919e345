/*
 * Keeps a barcode component's settings, its data and the size of its box consistent, and copies
 * them into the command that encodes and draws the symbol. A setter refuses an unsuitable value or
 * stores it; most then go through Commit, where AdjustBounds fills and measures a private command
 * and fits the box to it. At print time PropertiesToDrawCommand fills the page's command and
 * reuses that measurement if nothing it depends on has changed. The data-aware variant pulls its
 * text from a pipeline field before its position is worked out. The end of the file exposes the
 * settings to scripts and registers the classes.
 */
#include "report/components/ppBarCod.h"

#include "platform/core/ComponentStream.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/Dialogs.h"
#include "report/components/ppOneCode.h"
#include "report/foundation/ppDisplayFormat.h"
#include "report/foundation/ppPrinterDevice.h"
#include "report/foundation/ppPrintr.h"
#include "report/foundation/ppRTTINames.h"
#include "report/foundation/ppRelatv.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUnits.h"
#include "report/foundation/ppUtils.h"
#include "report/model/ppDB.h"

namespace {

// These types must keep AutoSize: SetBarCodeType turns it on for them and SetAutoSize refuses to
// turn it off.
bool IsPostal(TppBarCodeType aType)
{
    return aType == bcIntelligentMail || aType == bcPostnet || aType == bcFIM;
}

// The narrow width a type starts with, in thousandths of a millimetre.
int32_t DefaultBarWidth(TppBarCodeType aType)
{
    // One inch is 25400 units, so 254 is 0.01 inch and 508 is 0.02 inch. The default branch serves
    // the four UPC and EAN types with 330, about 0.013 inch.
    switch (aType) {
    case bcInt2of5: return 381;
    case bcIntelligentMail:
    case bcPostnet: return 508;
    case bcFIM: return 787;
    case bcCode128:
    case bcCode39:
    case bcCodabar:
    case bcMSI: return 254;
    default: return 330;
    }
}

// Accepts only ASCII 0 to 9, not the digits of other scripts. Empty text passes, which lets
// SetAddOnCode clear the supplement.
bool AllDigits(const QString& aText)
{
    for (QChar c : aText)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Whether the device class draws on the screen.
bool IsScreenDeviceClass(TClass aClass)
{
    // Walks up the ancestors so that descendants of the screen device count too; a null class
    // gives false.
    for (TClass cls = aClass; cls; cls = cls->ClassParent())
        if (cls->ClassName() == QLatin1String("TppCustomScreenDevice"))
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// TppCustomBarCode

VELMIRA_CLASS_INFO(TppCustomBarCode, table)
{
    using T = TppCustomBarCode;
    table.Property("AddOnCode", &T::GetAddOnCode, &T::SetAddOnCode);
    table.Property("AlignBarCode", &T::GetAlignBarCode, &T::SetAlignBarCode).Default(ahLeft);
    table.Property("Alignment", &T::GetAlignment, &T::SetAlignment).Default(taLeftJustify);
    table.Property("Anchors", &T::GetAnchors, &T::SetAnchors).Default(TppAnchors{atLeft, atTop});
    table.Property("AutoEncode", &T::GetAutoEncode, &T::SetAutoEncode).Default(false);
    table.Property("AutoSize", &T::GetAutoSize, &T::SetAutoSize).Default(true);
    table.Property("AutoSizeFont", &T::GetAutoSizeFont, &T::SetAutoSizeFont).Default(true);
    table.Property("BarCodeType", &T::GetBarCodeType, &T::SetBarCodeType);
    table.Property("BarColor", &T::GetBarColor, &T::SetBarColor).TypeName("TColor");
    // Not stored here because the value depends on the component's units; DefineProperties streams
    // the held integer as mmBarWidth instead. WideBarRatio is handled the same way.
    table.Property("BarWidth", &T::GetBarWidth, &T::SetBarWidth).Stored(false);
    table.Property("BearerBars", &T::GetBearerBars, &T::SetBearerBars).Default(false);
    table.Property("Border", &T::GetBorder, &T::SetBorder);
    table.Property("CalcCheckDigit", &T::GetCalcCheckDigit, &T::SetCalcCheckDigit).Default(true);
    table.Property("Color", &T::GetColor, &T::SetColor).Default(TColor(0xFFFFFF)).TypeName("TColor");
    table.Property("Font", &T::GetFont, &T::SetFont);
    table.Property("Height", &T::GetHeight, &T::SetHeight).Stored(false);
    table.Property("Left", &T::GetLeft, &T::SetLeft).Stored(false);
    table.Property("Orientation", &T::GetOrientation, &T::SetOrientation).Default(orLeftToRight);
    table.Property("PrintHumanReadable", &T::GetPrintHumanReadable, &T::SetPrintHumanReadable).Default(true);
    table.Property("ReprintOnOverFlow", &T::GetReprintOnOverFlow, &T::SetReprintOnOverFlow).Default(false);
    table.Property("Top", &T::GetTop, &T::SetTop).Stored(false);
    table.Property("Transparent", &T::GetTransparent, &T::SetTransparent).Default(false);
    table.Property("Visible", &T::GetVisible, &T::SetVisible).Default(true);
    table.Property("WideBarRatio", &T::GetWideBarRatio, &T::SetWideBarRatio).Stored(false);
    table.Property("Width", &T::GetWidth, &T::SetWidth).Stored(false);
}

TppCustomBarCode::TppCustomBarCode(TComponent* aOwner) : TppCustomComponent(aOwner)
{
    // Holds off AdjustBounds while the constructor's own setters run, so nothing is encoded or
    // measured for a half-built component.
    FIsUpdating = 1;
    FData = QStringLiteral("Barcode");
    GetFont()->SetName(QStringLiteral("Courier New"));
    SetmmWidth(38862);
    SetmmHeight(12911);
    TppPrintable::SetAutoSize(true);
    SetDrawCommandClass(TppDrawBarCode::ClassInfo());
    // Cleared directly rather than through EndUpdate, so construction ends without a measurement
    // and the size set above stands until the first change.
    FIsUpdating = 0;
}

TppCustomBarCode::~TppCustomBarCode() = default;

void TppCustomBarCode::EndUpdate()
{
    // The count never drops below 0. With two nested BeginUpdate calls the first EndUpdate leaves
    // 1 and returns; the second reaches 0 and sizes or redraws.
    if (FIsUpdating > 0)
        --FIsUpdating;
    if (FIsUpdating > 0)
        return;
    if (GetAutoSize())
        AdjustBounds();
    else
        InvalidateDesignControl();
}

void TppCustomBarCode::Commit()
{
    AdjustBounds();
    PropertyChange();
}

void TppCustomBarCode::DisplayMessage(const QString& aText)
{
    // Never while a template is read or a report prints, and only where a
    // dialog can be shown.
    if (aText.isEmpty() || ReadingOrLoading() || Printing() || !TThread::IsMainThread())
        return;
    MessageDlg(aText, mtInformation, TMsgDlgButtons{mbOK}, 0);
}

QString TppCustomBarCode::GetDefaultData() const
{
    switch (FBarCodeType) {
    // With FCalcCheckDigit the sample leaves the check digit out: 01234567890 sums to 3 * 20 + 25
    // = 85, so the digit is 5, the one that ends the longer sample.
    case bcUPC_A: return FCalcCheckDigit ? QStringLiteral("01234567890") : QStringLiteral("012345678905");
    case bcUPC_E: return FCalcCheckDigit ? QStringLiteral("012345") : QStringLiteral("0123456");
    case bcEAN_13: return QStringLiteral("0012345678905");
    // The EAN samples include their check digit whatever FCalcCheckDigit says. Here 2012345 gives
    // 3 * (2 + 1 + 3 + 5) + (0 + 2 + 4) = 39, so the last digit is 1.
    case bcEAN_8: return QStringLiteral("20123451");
    case bcInt2of5: return FCalcCheckDigit ? QStringLiteral("0123456789") : QStringLiteral("01234567");
    case bcCode128:
        // The code-set characters are part of the data: set C packs 1234 into the two symbols 12
        // and 34, then the switch to set B makes the letters possible.
        return QString(QChar(ppCode128::StartC)) + QStringLiteral("1234") + QChar(ppCode128::CodeB) +
               QStringLiteral(" abcd");
    case bcCode39: return IsDataAware() ? QStringLiteral("DBBarCode") : QStringLiteral("BarCode");
    // Thirty-one digits: a tracking code of twenty followed by a routing code of eleven.
    case bcIntelligentMail: return QStringLiteral("0123456709498765432101234567891");
    case bcPostnet: return QStringLiteral("012345678");
    case bcFIM: return QStringLiteral("A");
    case bcCodabar: return QStringLiteral("A01234B");
    case bcMSI: return QStringLiteral("0139725");
    }
    // Reached only with a value outside the twelve symbologies.
    return {};
}

bool TppCustomBarCode::ValidateData(const QString& aData)
{
    // Judges the data against the current type and check digit setting, so callers must store a
    // new setting before calling. The result is only returned; keeping it in FCodeOk is the
    // caller's job.
    const TppBarCodeCheck check = ppValidateBarCodeData(FBarCodeType, aData, FCalcCheckDigit);
    if (!check.Ok)
        DisplayMessage(check.Message);
    return check.Ok;
}

QString TppCustomBarCode::GetDefaultPropHint() const
{
    return ppLoadStr(694);
}

QString TppCustomBarCode::GetData()
{
    return FData;
}

void TppCustomBarCode::SetData(const QString& aValue)
{
    // For a data-aware barcode, two successive records with the same text stop here and keep the
    // existing size and measurement.
    if (aValue == FData)
        return;
    BeforePropertyChange(QStringLiteral("Data"));
    FData = aValue;
    // Unsuitable data is still stored, with FCodeOk false. During reading neither check nor sizing
    // runs, because the type and check digit setting may not have been read yet.
    if (!ReadingOrLoading()) {
        FCodeOk = ValidateData(aValue);
        AdjustBounds();
    }
    // A new record's text is not a change of settings. Skipping PropertyChange here also avoids
    // raising FSettingsVersion, so that the measurement AdjustBounds has just made can serve the
    // printed command.
    if (!IsDataAware())
        PropertyChange();
}

QString TppCustomBarCode::GetCaption()
{
    return GetData();
}

void TppCustomBarCode::SetCaption(const QString& aValue)
{
    SetData(aValue);
}

void TppCustomBarCode::SetBarCodeType(TppBarCodeType aValue)
{
    if (aValue == FBarCodeType)
        return;
    BeforePropertyChange(QStringLiteral("BarCodeType"));
    // SetAutoSize and SetAutoEncode below may ask for a new size while type, data and bar width do
    // not yet match. The raised count suppresses that until EndUpdate sizes once with everything
    // in place.
    BeginUpdate();
    FBarCodeType = aValue;
    // A stream brings its own data and settings, so the type is stored alone; the defaults below
    // would overwrite values already read.
    if (ReadingOrLoading()) {
        EndUpdate();
        PropertyChange();
        return;
    }
    // The old data rarely suits the new symbology, so it gives way to the type's sample, which is
    // taken as valid without a check.
    FData = GetDefaultData();
    FCodeOk = true;
    if (IsPostal(aValue)) {
        SetAutoSize(true);
        SetPrintHumanReadable(false);
    }
    // SetAutoSizeFont refuses to turn this off for UPC and EAN types, so a component arriving with
    // it off has to be switched on here.
    if (ppIsUPCEANType(aValue))
        FAutoSizeFont = true;
    // Works only because FBarCodeType is already assigned: SetAutoEncode ignores true for any type
    // but bcCode128.
    if (aValue == bcCode128)
        SetAutoEncode(true);
    // A width set by the user is lost with the type: going from bcCode39 to bcUPC_A puts 330 in
    // place of 254.
    FBarWidth = DefaultBarWidth(aValue);
    AdjustBounds();
    EndUpdate();
    PropertyChange();
}

void TppCustomBarCode::SetAddOnCode(const QString& aValue)
{
    if (aValue == FAddOnCode)
        return;
    // While reading, the type may still be the default, so a supplement cannot be judged yet and
    // is taken as it comes.
    if (!ReadingOrLoading()) {
        // Empty text is let through for every type, so a supplement can still be removed after the
        // type has changed. Otherwise "12" and "12345" pass the next check and "123" is refused
        // with the old value kept.
        if (!aValue.isEmpty() && !ppIsUPCEANType(FBarCodeType)) {
            DisplayMessage(ppLoadStr(423));
            return;
        }
        // The supplement's encoders read digits only.
        if ((aValue.size() != 0 && aValue.size() != 2 && aValue.size() != 5) || !AllDigits(aValue)) {
            DisplayMessage(ppLoadStr(424));
            return;
        }
    }
    BeforePropertyChange(QStringLiteral("AddOnCode"));
    FAddOnCode = aValue;
    Commit();
}

void TppCustomBarCode::SetAlignBarCode(TppAlignHorizontalType aValue)
{
    if (aValue == FAlignBarCode)
        return;
    BeforePropertyChange(QStringLiteral("AlignBarcode"));
    FAlignBarCode = aValue;
    Commit();
}

void TppCustomBarCode::SetAutoEncode(bool aValue)
{
    if (aValue == FAutoEncode)
        return;
    // Stored without an announcement; Loaded raises FSettingsVersion for all streamed settings
    // together.
    if (ReadingOrLoading()) {
        FAutoEncode = aValue;
        return;
    }
    // Refused silently, unlike the other setters, which show a message.
    if (aValue && FBarCodeType != bcCode128)
        return;
    BeforePropertyChange(QStringLiteral("AutoEncode"));
    FAutoEncode = aValue;
    Commit();
}

void TppCustomBarCode::SetAutoSize(bool aValue)
{
    // Only the step from on to off is refused, and only outside reading, so SetBarCodeType can
    // always turn AutoSize on.
    if (!aValue && GetAutoSize() && IsPostal(FBarCodeType) && !ReadingOrLoading()) {
        DisplayMessage(ppLoadStr(425));
        return;
    }
    inherited::SetAutoSize(aValue);
}

void TppCustomBarCode::SetAutoSizeFont(bool aValue)
{
    if (aValue == FAutoSizeFont)
        return;
    if (!aValue && ppIsUPCEANType(FBarCodeType) && !ReadingOrLoading()) {
        DisplayMessage(ppLoadStr(426));
        return;
    }
    BeforePropertyChange(QStringLiteral("AutoSizeFont"));
    FAutoSizeFont = aValue;
    Commit();
}

void TppCustomBarCode::SetBarColor(TColor aValue)
{
    if (aValue == FBarColor)
        return;
    BeforePropertyChange(QStringLiteral("BarColor"));
    FBarColor = aValue;
    // FBarColor is assigned first, so if the font reports this change, FontChanged finds the two
    // colours equal and writes nothing back. A colour does not alter the size, hence a redraw here
    // instead of Commit.
    GetFont()->SetColor(aValue);
    InvalidateDesignControl();
    PropertyChange();
}

float TppCustomBarCode::GetBarWidth() const
{
    return FromMMThousandths(FBarWidth, GetUnits(), pprtHorizontal);
}

void TppCustomBarCode::SetBarWidth(float aValue)
{
    // Compared after conversion to the held integer, so a value that differs only by rounding
    // counts as no change.
    const int32_t width = ToMMThousandths(aValue, GetUnits(), pprtHorizontal);
    if (width == FBarWidth)
        return;
    if (!ReadingOrLoading()) {
        // The limit in the component's own units, with the seven digits a
        // single-precision value holds (not "0,00400000018998981").
        auto refusal = [this](int32_t aId, float aInches) {
            const float limit = FromMMThousandths(ppToMMThousandths(aInches, utInches), GetUnits(), pprtHorizontal);
            return ppFormatTags(ppLoadStr(aId), {TVarRec(FloatToStrF(limit, ffGeneral, 7, 0))});
        };
        // The limits apply to the rounded width. 101 units are 0.00398 inch and refused, 102 are
        // 0.00402 inch and accepted; the upper limit of 0.1 inch lies at 2540.
        const float inches = ppMMThousandthsToInches(width);
        QString message;
        if (!(inches >= 0.004f))
            message = refusal(427, 0.004f);
        else if (inches > 0.1f)
            message = refusal(428, 0.1f);
        if (!message.isEmpty()) {
            DisplayMessage(message);
            return;
        }
    }
    BeforePropertyChange(QStringLiteral("BarWidth"));
    FBarWidth = width;
    Commit();
}

void TppCustomBarCode::SetBearerBars(bool aValue)
{
    if (aValue == FBearerBars)
        return;
    if (aValue && FBarCodeType != bcInt2of5 && !ReadingOrLoading()) {
        DisplayMessage(ppLoadStr(429));
        return;
    }
    BeforePropertyChange(QStringLiteral("BearerBars"));
    FBearerBars = aValue;
    Commit();
}

void TppCustomBarCode::SetCalcCheckDigit(bool aValue)
{
    if (aValue == FCalcCheckDigit)
        return;
    BeforePropertyChange(QStringLiteral("CalcCheckDigit"));
    FCalcCheckDigit = aValue;
    // Data read from a stream is not checked here, as it may arrive after this setting.
    if (ReadingOrLoading())
        return;
    // The same text can become valid or invalid with this setting, so it is checked again after
    // the new value is stored.
    FCodeOk = ValidateData(GetData());
    Commit();
}

void TppCustomBarCode::SetOrientation(TppBarCodeOrientation aValue)
{
    if (aValue == FOrientation)
        return;
    BeforePropertyChange(QStringLiteral("Orientation"));
    FOrientation = aValue;
    Commit();
}

void TppCustomBarCode::SetPrintHumanReadable(bool aValue)
{
    if (aValue == FPrintHumanReadable)
        return;
    BeforePropertyChange(QStringLiteral("PrintHumanReadable"));
    FPrintHumanReadable = aValue;
    Commit();
}

float TppCustomBarCode::GetWideBarRatio() const
{
    // Undoes the scaling by 25400 in the setter: the default of 76200 reads as a ratio of 3, and
    // 63500 as 2.5.
    return ppFromMMThousandths(FWideBarRatio, utInches);
}

void TppCustomBarCode::SetWideBarRatio(float aValue)
{
    // Written as a negation so that NaN is dropped along with zero and negative values.
    if (!(aValue > 0))
        return;
    const int32_t held = ppToMMThousandths(aValue, utInches);
    if (held == FWideBarRatio)
        return;
    BeforePropertyChange(QStringLiteral("WideBarRatio"));
    FWideBarRatio = held;
    Commit();
}

void TppCustomBarCode::SetFont(TFont* aValue)
{
    // A font assigned during creation is ignored, which keeps the constructor's Courier New.
    if (GetDesignState().Contains(pppcCreating))
        return;
    inherited::SetFont(aValue);
}

void TppCustomBarCode::PropertyChange()
{
    // Raised before the inherited call, so that whatever the announcement sets off already sees
    // the measurement as outdated.
    ++FSettingsVersion;
    inherited::PropertyChange();
}

void TppCustomBarCode::Loaded()
{
    inherited::Loaded();
    // Settings read from a stream change without announcing themselves.
    ++FSettingsVersion;
}

void TppCustomBarCode::FontChanged()
{
    // The font shapes the readable text and with it the measured size. Its colour is then copied
    // to the bars, as bars and text share one colour.
    ++FSettingsVersion;
    if (GetFont()->GetColor() != FBarColor)
        FBarColor = GetFont()->GetColor();
    inherited::FontChanged();
}

void TppCustomBarCode::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    auto* ancestor = dynamic_cast<TppCustomBarCode*>(aFiler->GetAncestor());
    // These names are part of the stored format; renaming one would make saved templates lose the
    // value. The reader assigns the field directly, past the setter's limits, and the value is
    // written only without an ancestor or where it differs from the ancestor's.
    aFiler->DefineProperty(
        QStringLiteral("mmBarWidth"), [this](TReader* r) { FBarWidth = ppReadRoundedInteger(r); },
        [this](TWriter* w) { w->WriteInteger(FBarWidth); }, !ancestor || ancestor->FBarWidth != FBarWidth);
    aFiler->DefineProperty(
        QStringLiteral("mmWideBarRatio"), [this](TReader* r) { FWideBarRatio = ppReadRoundedInteger(r); },
        [this](TWriter* w) { w->WriteInteger(FWideBarRatio); },
        !ancestor || ancestor->FWideBarRatio != FWideBarRatio);
}

void TppCustomBarCode::AdjustBounds()
{
    if (ReadingOrLoading() || FIsUpdating > 0)
        return;
    if (GetAutoSize()) {
        // Created on first use and kept, because PropertiesToDrawCommand recognises this command
        // by its address and later copies its measurement.
        if (!FDrawCommand)
            FDrawCommand = std::make_unique<TppDrawBarCode>(nullptr);
        CalcSize(TppPrinterDevice::ClassInfo(), FDrawCommand.get());
        // Data that cannot be encoded has no size, so the box keeps its last bounds and is only
        // redrawn.
        if (FDrawCommand->GetCodeOK()) {
            TppPrinter* printer = GetPrinter();
            const int32_t w =
                ppToMMThousandths(float(FDrawCommand->GetPortraitWidth()), utPrinterPixels, pprtHorizontal, printer);
            const int32_t h =
                ppToMMThousandths(float(FDrawCommand->GetPortraitHeight()), utPrinterPixels, pprtVertical, printer);
            // The command reports the size of the upright symbol. Turned by a quarter, a symbol of
            // 40000 by 13000 needs a box of 13000 by 40000.
            const bool vertical = FOrientation == orTopToBottom || FOrientation == orBottomToTop;
            FAutoWidth = vertical ? h : w;
            FAutoHeight = vertical ? w : h;
            // The symbol keeps its alignment inside the old box.
            int32_t left = GetmmLeft();
            // Uses the old width, so it must come before mmSetBounds. With left 10000 and a width
            // shrinking from 40000 to 30000, right alignment moves left to 20000 and keeps the
            // edge at 50000; centring moves it to 15000 and keeps the middle at 30000.
            if (FAlignBarCode == ahRight)
                left += GetmmWidth() - FAutoWidth;
            else if (FAlignBarCode == ahCenter)
                left += (GetmmWidth() - FAutoWidth) / 2;
            mmSetBounds(left, GetmmTop(), FAutoWidth, FAutoHeight);
        }
    }
    InvalidateDesignControl();
}

void TppCustomBarCode::CalcSize(TClass aDeviceClass, TppDrawBarCode* aDrawCommand)
{
    // Measures as if the component stood at the origin. This replaces the print position, so
    // anything that needs the place on the page must compute it afterwards.
    SetPrintPosRect(TppRect{0, 0, GetmmWidth(), GetmmHeight()});
    PropertiesToDrawCommand(aDrawCommand);
    aDrawCommand->SetDrawLeft(0);
    aDrawCommand->SetDrawTop(0);
    aDrawCommand->SetDrawRight(GetspWidth());
    aDrawCommand->SetDrawBottom(GetspHeight());
    // The printer has measured the command already, filling it.
    if (IsScreenDeviceClass(aDeviceClass)) {
        // The bitmap only lends its canvas for measuring, so a single pixel is enough.
        TBitmap bitmap;
        bitmap.SetSize(1, 1);
        aDrawCommand->CalcBarCodeSize(bitmap.GetCanvas());
    }
}

void TppCustomBarCode::PropertiesToDrawCommand(TppDrawCommand* aDrawCommand)
{
    inherited::PropertiesToDrawCommand(aDrawCommand);
    // A command of another class receives the inherited properties only.
    auto* command = dynamic_cast<TppDrawBarCode*>(aDrawCommand);
    if (!command)
        return;
    command->SetAlignment(GetAlignment());
    command->SetAlignBarCode(FAlignBarCode);
    command->SetAddOnCode(FAddOnCode);
    command->SetAutoEncode(FAutoEncode);
    command->SetAutoSize(GetAutoSize());
    command->SetAutoSizeFont(FAutoSizeFont);
    command->SetBarCodeType(FBarCodeType);
    command->SetBarColor(FBarColor);
    command->SetBarWidth(FBarWidth);
    command->SetBearerBars(FBearerBars);
    command->SetCalcCheckDigit(FCalcCheckDigit);
    command->SetColor(GetColor());
    // Goes through the virtual getter, so a data-aware barcode delivers its field's current text
    // and not the stored FData.
    command->SetData(GetData());
    // Every printed record is validated; the setters have told the user
    // already, so this check stays silent.
    command->SetCodeOK(ppValidateBarCodeData(FBarCodeType, command->GetData(), FCalcCheckDigit).Ok);
    command->SetPrinting(Printing());
    command->SetFont(GetFont());
    command->SetOrientation(FOrientation);
    command->SetPrintHumanReadable(FPrintHumanReadable);
    command->SetTransparent(GetTransparent());
    command->SetWideBarRatio(GetWideBarRatio());
    const TppRect& rect = GetPrintPosRect();
    command->SetLeft(rect.Left);
    command->SetTop(rect.Top);
    command->SetHeight(rect.Bottom - rect.Top);
    command->SetWidth(rect.Right - rect.Left);
    TppPrinter* printer = GetPrinter();
    // The component's own measuring command notes the settings version, data and printer it is
    // about to be measured for, then goes on to the measurement at the end.
    if (command == FDrawCommand.get()) {
        FMeasuredVersion = FSettingsVersion;
        FMeasuredData = command->GetData();
        FMeasuredPrinter = printer;
    } else if (FDrawCommand && GetAutoSize() && FMeasuredVersion == FSettingsVersion &&
               FMeasuredData == command->GetData() && FMeasuredPrinter == printer) {
        // Reached by a page's command when all three notes still match. AutoSize is required
        // because AdjustBounds refreshes the measuring command only then.
        command->TakeMeasurement(*FDrawCommand);
        return;
    }
    command->CalcDrawCommandSize(printer);
}

// ---------------------------------------------------------------------------
// TppBarCode

VELMIRA_CLASS_INFO(TppBarCode, table)
{
    table.Property("Data", &TppBarCode::GetData, &TppBarCode::SetData);
}

TppBarCode::TppBarCode(TComponent* aOwner) : TppCustomBarCode(aOwner)
{
    SetDefaultPropName(QStringLiteral("Data"));
    SetDefaultPropEditType(etEdit);
}

// ---------------------------------------------------------------------------
// TppDBBarCode

VELMIRA_CLASS_INFO(TppDBBarCode, table)
{
    using T = TppDBBarCode;
    table.Property("DataField", &T::GetDataField, &T::SetDataField);
    table.Property("DataPipeline", &T::GetDataPipeline, &T::SetDataPipeline);
    table.Property("ParentDataPipeline", &T::GetParentDataPipeline, &T::SetParentDataPipeline).Default(true);
}

TppDBBarCode::TppDBBarCode(TComponent* aOwner) : TppCustomBarCode(aOwner) {}

QString TppDBBarCode::GetData()
{
    // An engaged but empty result, from Null or a failed read, is returned as it is; only an
    // invalid field falls through.
    if (const std::optional<QString> text = ppDataFieldText(*this))
        return *text;
    // Keeps the sample text off printed pages.
    if (Printing())
        return {};
    return GetDefaultData();
}

void TppDBBarCode::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    if (GetComponentState().Contains(csDestroying) || !aCommunicator || aCommunicator != GetDataPipeline())
        return;
    // Pulls the current record into the design view. Printing needs no such push, since
    // CalcPrintPosRect fetches the data for itself.
    if ((aOperation == ppopRemove || aOperation == ppopDataChange) && GetDesignState().Contains(pppcDesigning) &&
        !Printing())
        SetData(GetData());
}

void TppDBBarCode::SetDataField(const QString& aValue)
{
    inherited::SetDataField(aValue);
    if (ReadingOrLoading())
        return;
    // Reuses the refresh in Notify by posing as the pipeline; without a pipeline nothing is
    // refreshed. PropertyChange must follow, because SetData does not announce a change for
    // data-aware barcodes.
    Notify(GetDataPipeline(), ppopDataChange);
    PropertyChange();
}

void TppDBBarCode::SetCaption(const QString&)
{
    // The given caption is ignored, as the text belongs to the field.
    SetData(GetData());
}

void TppDBBarCode::CalcPrintPosRect()
{
    // Must precede the inherited call: sizing to the record may change the bounds, and CalcSize
    // resets the print position to the origin. The inherited call then works from the final size.
    SetData(GetData());
    inherited::CalcPrintPosRect();
}

std::optional<QString> ppDataFieldText(TppPrintable& aComponent)
{
    if (!aComponent.IsDataFieldValid())
        return std::nullopt;
    TppDataPipeline* pipeline = aComponent.GetDataPipeline();
    const QString& field = aComponent.GetDataField();
    TppDataType dataType = dtString;
    // A type that cannot be determined does not lose the value; it is formatted as a string.
    try {
        dataType = pipeline->GetFieldDataType(field);
    } catch (const Exception&) {
        dataType = dtString;
    }
    // Only data, conversion and variant errors turn into empty text; any other exception reaches
    // the caller.
    try {
        const Variant value = pipeline->GetFieldValue(field);
        return VarIsNull(value) ? QString() : ppFormat(QString(), dataType, value);
    } catch (const EDataError&) {
        return QString();
    } catch (const EConvertError&) {
        return QString();
    } catch (const EVariantError&) {
        return QString();
    }
}

// ---------------------------------------------------------------------------
// TraTppBarCodeRTTI

namespace {

const std::vector<TAdapterName<TppCustomBarCode>>& BarCodeNames()
{
    using T = TppCustomBarCode;
    // Builds the entry of a Boolean setting from its getter and setter. The member pointers are
    // captured by value because the entry outlives this call.
    auto flag = [](const char* aName, bool (T::*aGet)() const, void (T::*aSet)(bool)) {
        return TAdapterName<T>{aName, daBoolean, nullptr, nullptr, [aGet](T& t) { return TraValue((t.*aGet)()); },
                               [aSet](T& t, const TraValue& v) { (t.*aSet)(AsBool(v)); }};
    };
    // Built on first use and shared by listing, reading and writing. The entries call the
    // component's own setters, so a script's assignment passes the same checks and sizing as any
    // other.
    static const std::vector<TAdapterName<T>> names = {
        {"AddOnCode", daString, nullptr, nullptr, [](T& t) { return TraValue(t.GetAddOnCode()); },
         [](T& t, const TraValue& v) { t.SetAddOnCode(v.AsString()); }},
        flag("AutoEncode", &T::GetAutoEncode, &T::SetAutoEncode),
        flag("AutoSizeFont", &T::GetAutoSizeFont, &T::SetAutoSizeFont),
        flag("BearerBars", &T::GetBearerBars, &T::SetBearerBars),
        flag("CalcCheckDigit", &T::GetCalcCheckDigit, &T::SetCalcCheckDigit),
        flag("PrintHumanReadable", &T::GetPrintHumanReadable, &T::SetPrintHumanReadable),
        {"BarCodeType", daEnum, "TppBarCodeType", nullptr, [](T& t) { return TraValue(t.GetBarCodeType()); },
         [](T& t, const TraValue& v) { t.SetBarCodeType(static_cast<TppBarCodeType>(v.AsOrdinal())); }},
        {"BarColor", daEnum, "TColor", nullptr, [](T& t) { return TraValue(t.GetBarColor()); },
         [](T& t, const TraValue& v) { t.SetBarColor(static_cast<TColor>(v.AsOrdinal())); }},
        {"BarWidth", daSingle, nullptr, nullptr, [](T& t) { return TraValue(t.GetBarWidth()); },
         [](T& t, const TraValue& v) { t.SetBarWidth(float(v.AsFloat())); }},
        {"WideBarRatio", daSingle, nullptr, nullptr, [](T& t) { return TraValue(t.GetWideBarRatio()); },
         [](T& t, const TraValue& v) { t.SetWideBarRatio(float(v.AsFloat())); }},
        {"Data", daString, nullptr, nullptr, [](T& t) { return TraValue(t.GetData()); },
         [](T& t, const TraValue& v) { t.SetData(v.AsString()); }},
        {"Orientation", daEnum, "TppBarCodeOrientation", nullptr, [](T& t) { return TraValue(t.GetOrientation()); },
         [](T& t, const TraValue& v) { t.SetOrientation(static_cast<TppBarCodeOrientation>(v.AsOrdinal())); }},
    };
    return names;
}

} // namespace

VELMIRA_CLASS_INFO(TraTppBarCodeRTTI, table) {}

void TraTppBarCodeRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    for (const auto& name : BarCodeNames())
        aPropList.AddProp(QLatin1String(name.Name));
}

TClass TraTppBarCodeRTTI::RefClass() const
{
    return TppBarCode::ClassInfo();
}

bool TraTppBarCodeRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    // The barcode names are tried first; the inherited lookup runs only if they do not supply the
    // property. Reading and writing values below follow the same order.
    return NamedRec(*this, {}, BarCodeNames(), aPropName, aPropRec) ||
           inherited::GetPropRec(aClass, aPropName, aPropRec);
}

bool TraTppBarCodeRTTI::GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const
{
    return GetNamedValue(BarCodeNames(), aObject, aPropName, aValue) ||
           inherited::GetPropValue(aObject, aPropName, aValue);
}

bool TraTppBarCodeRTTI::SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const
{
    return SetNamedValue(BarCodeNames(), aObject, aPropName, aValue) ||
           inherited::SetPropValue(aObject, aPropName, aValue);
}

void RegisterBarCodeClasses()
{
    // The initialiser of a local static runs once, even with several threads calling, so repeated
    // calls add no second palette entry.
    static const bool registered = [] {
        ppRegisterBarCodeDrawCommand();
        RegisterClasses({TppBarCode::ClassInfo(), TppDBBarCode::ClassInfo()});
        RegisterRTTIClass(RTTIClass<TraTppBarCodeRTTI>());
        RegisterComponentClass(TppBarCode::ClassInfo(), QStringLiteral("Standard Components"), 8, 460, QString(), 0);
        RegisterComponentClass(TppDBBarCode::ClassInfo(), QStringLiteral("Data Components"), 5, 461, QString(), 0);
        return true;
    }();
    (void)registered;
}
