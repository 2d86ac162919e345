#pragma once
// How a report is to be printed: printer, paper, orientation, margins, bin,
// duplex, copies and collation and, optionally, the printer's own device
// settings. Every report owns one (streamed with its template), every page
// carries a copy and every TppPrinter holds one. Paper and margins live in a
// TppPageDef in thousandths of a millimetre; the public setters and getters
// speak the setup's Units. A setup lets its owner veto page changes, tells
// it of changes of the page and of the job, and translates between its
// fields and the printer's device mode both ways.

#include "platform/core/Classes.h"
#include "platform/printing/Printers.h"
#include "platform/rtl/Threads.h"
#include "report/foundation/ppRTTI.h"
#include "report/foundation/ppTypes.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class TStream;
class TppCustomPrinter;
class TppPrinterInfo;

class TppPageDef : public TPersistent {
    VELMIRA_CLASS(TppPageDef, TPersistent)

public:
    TppPageDef() = default;

    void Assign(TPersistent* aSource) override;
    bool IsEqual(const TppPageDef& aPageDef) const;

    int32_t GetmmHeight() const { return FHeight; }
    void SetmmHeight(int32_t aValue) { FHeight = aValue; }
    int32_t GetmmWidth() const { return FWidth; }
    void SetmmWidth(int32_t aValue) { FWidth = aValue; }
    int32_t GetmmMarginLeft() const { return FMarginLeft; }
    void SetmmMarginLeft(int32_t aValue) { FMarginLeft = aValue; }
    int32_t GetmmMarginRight() const { return FMarginRight; }
    void SetmmMarginRight(int32_t aValue) { FMarginRight = aValue; }
    int32_t GetmmMarginTop() const { return FMarginTop; }
    void SetmmMarginTop(int32_t aValue) { FMarginTop = aValue; }
    int32_t GetmmMarginBottom() const { return FMarginBottom; }
    void SetmmMarginBottom(int32_t aValue) { FMarginBottom = aValue; }
    int32_t GetmmPrintableHeight() const { return FHeight - FMarginTop - FMarginBottom; }
    int32_t GetmmPrintableWidth() const { return FWidth - FMarginLeft - FMarginRight; }

    // In screen pixels, truncated.
    int32_t GetspHeight() const;
    int32_t GetspWidth() const;
    int32_t GetspMarginLeft() const;
    int32_t GetspMarginRight() const;
    int32_t GetspMarginTop() const;
    int32_t GetspMarginBottom() const;
    int32_t GetspPrintableHeight() const;
    int32_t GetspPrintableWidth() const;
    // The printable rectangle: left and top margin to width and height less
    // the right and bottom margin.
    TppRect PageRect() const;

private:
    int32_t FHeight = 0;
    int32_t FWidth = 0;
    int32_t FMarginLeft = 0;
    int32_t FMarginRight = 0;
    int32_t FMarginTop = 0;
    int32_t FMarginBottom = 0;
};

using TppGetPrinterEvent = std::function<void(TObject* Sender, TppCustomPrinter*& aPrinter)>;

class TppPrinterSetup : public TPersistent {
    VELMIRA_CLASS(TppPrinterSetup, TPersistent)

public:
    // The owner's loading silences the setup's events.
    explicit TppPrinterSetup(TComponent* aOwner);
    ~TppPrinterSetup() override;

    void Assign(TPersistent* aSource) override;
    // Assign, and the pending paper code read from a stream.
    void Transfer(TppPrinterSetup* aSource);
    // Printer, bin, collation, copies, duplex and device settings.
    void AssignJobDef(TppPrinterSetup* aPrinterSetup);
    // Streams older than version 17000 knew no "leave it to the driver" duplex.
    void Convert(int32_t aVersionNo);
    bool IsPrinterDefEqual(TppPrinterSetup* aPrinterSetup);
    bool IsEqual(TppPrinterSetup* aPrinterSetup);

    // The printer's properties dialog on this setup's printer and settings
    // (through a printer of its own); on OK the setup takes what was chosen.
    bool EditDeviceSettings();

    // The device settings as bytes (DeviceMode.h), without a header; nothing
    // when there are none. Loading a stream or file that is no such block
    // raises EReadError.
    void SaveDeviceSettingsToStream(TStream& aStream);
    void SaveDeviceSettingsToFile(const QString& aFileName);
    void LoadDeviceSettingsFromStream(TStream& aStream);
    void LoadDeviceSettingsFromFile(const QString& aFileName);

    // What the setup streams after its published properties, in this order:
    // the integers "mmMarginBottom", "mmMarginLeft", "mmMarginRight",
    // "mmMarginTop", "mmPaperHeight", "mmPaperWidth" and "PaperSize" (each
    // written unless an ancestor setup has the same value), then the binary
    // "DevMode" (only while SaveDeviceSettings): a 32-bit little-endian
    // length N, 0 without device settings, and the N bytes of the block as
    // held.
    void DefineProperties(TFiler* aFiler) override;
    static const QStringList& DefinedIntegerNames();
    bool IsDefinedIntegerStored(const QString& aName, TppPrinterSetup* aAncestor);
    int32_t GetDefinedInteger(const QString& aName);
    // A stored float is truncated; EPropertyError for a name not defined.
    void SetDefinedInteger(const QString& aName, double aValue);
    void WriteDevMode(TStream& aStream);
    void ReadDevMode(TStream& aStream);
    // Turns the paper size of streams of older versions, which kept it in
    // Units, into the page definition.
    void ConvertPrinterSetup();

    // Events fire only while active: not while the owner loads, nor while the
    // setup copies itself or reads device settings.
    bool GetActive() const;
    int32_t GetBin();
    const QString& GetBinName() const { return FBinName; }
    void SetBinName(const QString& aValue);
    // The printer's lists, in lists the setup owns (so scripts can hold them
    // as objects), filled again from the printer on every read.
    TStrings* GetBinNames();
    bool GetCanGrayScale() const { return FCanGrayScale; }
    void SetCanGrayScale(bool aValue) { FCanGrayScale = aValue; }
    bool GetCollation() const { return FCollation; }
    void SetCollation(bool aValue);
    int32_t GetCopies() const { return FCopies; }
    void SetCopies(int32_t aValue);
    int32_t GetDefaultBin() const { return FDefaultBin; }
    QString GetDefaultBinName();
    bool GetDelegateCopies() const { return FDelegateCopies; }
    void SetDelegateCopies(bool aValue);
    // The held device settings, brought up to date with the setup; without
    // any, the printer's own (none for "Screen") are taken and held.
    TDeviceMode* GetDeviceSettings();
    void SetDeviceSettings(const TDeviceMode* aValue);
    TDeviceMode* GetPDeviceMode() { return GetDeviceSettings(); }
    const QString& GetDocumentName() const { return FDocumentName; }
    void SetDocumentName(const QString& aValue);
    TppDuplexType GetDuplex() const { return FDuplex; }
    void SetDuplex(TppDuplexType aValue);
    const QString& GetFileName() const { return FFileName; }
    void SetFileName(const QString& aValue);
    float GetMarginBottom();
    void SetMarginBottom(float aValue);
    float GetMarginLeft();
    void SetMarginLeft(float aValue);
    float GetMarginRight();
    void SetMarginRight(float aValue);
    float GetMarginTop();
    void SetMarginTop(float aValue);
    TPrinterOrientation GetOrientation() const { return FOrientation; }
    void SetOrientation(TPrinterOrientation aValue);
    TppPageDef* GetPageDef() const { return Page(); }
    float GetPaperHeight();
    void SetPaperHeight(float aValue);
    float GetPaperWidth();
    void SetPaperWidth(float aValue);
    QString GetPaperName();
    void SetPaperName(const QString& aValue);
    TStrings* GetPaperNames();
    int32_t GetPaperSize();
    float GetPrintableHeight();
    float GetPrintableWidth();
    QString GetPrinterDescription() const;
    TppPrinterInfo* GetPrinterInfo() const;
    const QString& GetPrinterName() const { return FPrinterName; }
    void SetPrinterName(const QString& aValue);
    TStrings* GetPrinterNames() const;
    bool GetSaveDeviceSettings() const { return FSaveDeviceSettings; }
    void SetSaveDeviceSettings(bool aValue) { FSaveDeviceSettings = aValue; }
    TppUnitType GetUnits() const { return FUnits; }
    void SetUnits(TppUnitType aValue) { FUnits = aValue; }
    TComponent* GetOwnerComponent() const { return FOwner; }

    TppGetPrinterEvent OnGetPrinter;
    TppPageDefChangeQueryEvent OnPageDefChangeQuery;
    std::function<void(TObject*)> OnPageDefChange;
    std::function<void(TObject*)> OnPrintJobChange;

private:
    class TInactive;

    // The page; a new setup's paper is the default printer's, read when the
    // page is first asked for, so that making a setup reads no printers.
    TppPageDef* Page() const;
    TppCustomPrinter* Printer();
    const IppDeviceResolution* Resolution();
    void PrintJobChange();
    // Offers the page prepared in FNewPageDef to the change query; applying
    // takes it and tells of the change.
    bool QueryPageDef();
    void ApplyPageDef();
    bool Loading() const;
    float FromMM(int32_t aValue, TppResolutionType aAxis);
    int32_t ToMM(float aValue, TppResolutionType aAxis);
    void SetMargin(float aValue, TppResolutionType aAxis, void (TppPageDef::*aSetter)(int32_t));
    void SetPaperDimension(float aValue, bool aHeight);
    QString MatchingPaperName();
    // The printer's size for the paper, turned for landscape; false when
    // the printer does not list it.
    bool NamedPaperSize(const QString& aPaperName, TPrinterOrientation aOrientation, int32_t& aWidth,
                        int32_t& aHeight);
    void ApplyReadPaperSize();
    std::unique_ptr<TDeviceMode> LoadDefaultDevMode();
    void ReadDevModeIntoSettings();
    QString StoredSettingsSource() const;
    TDeviceMode ReadStoredSettings(TStream& aStream, int64_t aSize, const QString& aSource) const;
    void WriteSettingsIntoDevMode();

    bool FActive = true;
    QString FBinName = QStringLiteral("Default");
    bool FCanGrayScale = true;
    bool FCollation = true;
    int32_t FCopies = 1;
    QString FDocumentName = QStringLiteral("Report");
    TppDuplexType FDuplex = dpDefault;
    QString FFileName;
    std::unique_ptr<TppPageDef> FNewPageDef;
    TPrinterOrientation FOrientation = poPortrait;
    std::unique_ptr<TppPageDef> FPageDef;
    mutable std::once_flag FDefaultPageRead;
    QString FPaperName = QStringLiteral("Custom");
    QString FPrinterName = QStringLiteral("Default");
    TComponent* FOwner;
    TppUnitType FUnits = utInches;
    bool FDelegateCopies = false;
    std::unique_ptr<TDeviceMode> FDevMode;
    int32_t FDefaultBin = -1;
    uint16_t FReadPaperSize = 0;
    TCriticalSection FLock;
    float FOldPaperHeight = 0;
    float FOldPaperWidth = 0;
    bool FSaveDeviceSettings = false;
    std::unique_ptr<TStrings> FBinNames;
    std::unique_ptr<TStrings> FPaperNames;
    std::unique_ptr<TStrings> FPrinterNames;
};

// The adapter of TppPrinterSetup.
class TraTppPrinterSetupRTTI : public TraTObjectRTTI {
    VELMIRA_CLASS(TraTppPrinterSetupRTTI, TraTObjectRTTI)

public:
    TraTppPrinterSetupRTTI() = default;

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                    TraParamList* aParams) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const override;
    bool SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const override;
};
