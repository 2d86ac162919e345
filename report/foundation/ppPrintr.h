#pragma once
// The reporting library's printers. TppPrinterList knows the installed
// printers by name, with two pseudo-entries: "Screen" (measuring without a
// printer) and "Default" (the system's default printer). TppCustomPrinter
// wraps one printer: its device context (the canvas it measures and prints
// on), its device mode, the document and page calls and the device metrics
// that unit conversion needs. TppPrinter binds it to a TppPrinterSetup and
// keeps the two consistent. One list and one printer exist process-wide,
// created on first use; reports and devices otherwise make their own
// TppPrinter objects.
//
// The device context is the platform's print job (PrintJob.h): while a
// document is open, its page canvas; otherwise a canvas that measures at the
// printer's resolution (or at the screen's, for "Screen").

#include "platform/graphics/Canvas.h"
#include "platform/printing/PrintJob.h"
#include "platform/rtl/Threads.h"
#include "report/foundation/ppRTTI.h"
#include "report/foundation/ppUnits.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TppPrinterCapabilities;
class TppPrinterSetup;
class TppCustomPrinter;

// One installed printer; the platform names it, so its device is its name
// and it has neither driver nor port.
class TppPrinterInfo : public TObject {
    VELMIRA_CLASS(TppPrinterInfo, TObject)

public:
    TppPrinterInfo(const QString& aName, const QString& aDriver, const QString& aDevice, const QString& aPort,
                   bool aIsLocal);
    ~TppPrinterInfo() override;

    // The papers and bins, read on the first call and kept.
    virtual TppPrinterCapabilities* GetCapabilities();
    // The printer's own settings, read on the first call and kept; none for
    // a printer that is not installed.
    virtual std::optional<TDeviceMode> GetDefaultDevMode();

    // All three equal, case-sensitive.
    bool IsEqual(const QString& aDriver, const QString& aDevice, const QString& aPort) const;
    // "<device> on <port>"; empty when either is missing.
    QString GetNameAndPort() const;

    const QString& GetName() const { return FName; }
    const QString& GetDriver() const { return FDriver; }
    const QString& GetDevice() const { return FDevice; }
    const QString& GetPort() const { return FPort; }
    bool GetIsLocal() const { return FIsLocal; }
    bool GetIsValid() const { return FIsValid; }

protected:
    TCriticalSection FLock;
    std::unique_ptr<TppPrinterCapabilities> FCapabilities;

private:
    QString FDriver;
    QString FDevice;
    QString FPort;
    QString FName;
    bool FIsValid = true;
    bool FIsLocal = true;
    std::optional<std::optional<TDeviceMode>> FDefaultDevMode;
};

// The "Screen" pseudo-printer: fixed papers, one bin, no device mode.
class TppScreenPrinterInfo : public TppPrinterInfo {
    VELMIRA_CLASS(TppScreenPrinterInfo, TppPrinterInfo)

public:
    TppScreenPrinterInfo();

    TppPrinterCapabilities* GetCapabilities() override;
    std::optional<TDeviceMode> GetDefaultDevMode() override;
};

class TppPrinterList : public TObject {
    VELMIRA_CLASS(TppPrinterList, TObject)

public:
    // Loads the printers, then reads the system's default printer.
    TppPrinterList();
    ~TppPrinterList() override;

    int32_t GetCount();
    QString GetPrinterName(int32_t aIndex);
    // The names in list order, "Screen" and "Default" first.
    TStringList* GetPrinterNames() { return &FPrinters; }
    const QString& GetDefaultPrinterName() const { return FDefaultPrinterName; }

    // "Default" is the default printer's entry. A name not listed that reads
    // "<device> on <port>" is looked up by its device; any other name not
    // listed gives the default printer's entry (none when even that is
    // missing).
    TppPrinterInfo* GetPrinterInfo(const QString& aPrinterName);
    // The system's default printer, "Screen" when there is none; kept as
    // DefaultPrinterName.
    QString GetSystemDefaultPrinterName();
    // The name of the first entry of that device, ignoring case; empty when none.
    QString GetPrinterNameForDevice(const QString& aDevice);
    // Reads the printers again and makes the process-wide printer drop its
    // device context (unless it is printing).
    void Refresh();

private:
    void LoadPrinters();
    void FreePrinters();
    TppPrinterInfo* Find(const QString& aPrinterName) const;

    TStringList FPrinters;
    std::vector<std::unique_ptr<TppPrinterInfo>> FInfos;
    QString FDefaultPrinterName;
    TCriticalSection FLock;
    bool FUpdating = false;
    // Set once the first load is done: only then is a missing default
    // printer a reason to read the printers again.
    bool FLoaded = false;
};

// What the printer's canvas does to every drawing tool: fonts measure at the
// printer's vertical resolution, keeping their point size, and a printer
// without shades draws every colour but black and white in black.
class TppPrinterCanvas : public TObject {
    VELMIRA_CLASS(TppPrinterCanvas, TObject)

public:
    explicit TppPrinterCanvas(TppCustomPrinter* aPrinter);

    // Makes the canvas of the printer's device context follow these rules
    // before each drawing call.
    void Attach(TCanvas* aCanvas);
    void UpdateDeviceContext(TCanvas& aCanvas) const;

private:
    TppCustomPrinter* FPrinter;
};

class TppCustomPrinter : public TObject, public IppDeviceResolution {
    VELMIRA_CLASS(TppCustomPrinter, TObject)

public:
    TppCustomPrinter();
    ~TppCustomPrinter() override;

    // The device mode the printer prints with (null for "Screen").
    virtual TDeviceMode* GetPDeviceMode() = 0;
    virtual TDeviceMode* GetDeviceSettings() = 0;
    // Ignored while printing. "Default" takes the system's default printer
    // afresh; a name not installed takes "Screen".
    virtual void SetPrinterName(const QString& aPrinterName);

    // Ignored while printing; EPrintError when no printing context can be made.
    virtual void BeginDoc();
    // Ignored while not printing: ends the open page and the document, which
    // is then delivered.
    virtual void EndDoc();
    // Ignored while not printing: drops the document, so that nothing of it
    // prints.
    void AbortDoc();
    // Ignored when not printing or a page is open.
    virtual void StartPage();
    // Only with an open page.
    virtual void EndPage();

    // A copy of the current device mode (none for "Screen").
    virtual std::unique_ptr<TDeviceMode> GetDevMode();
    // While printing from the next page on; otherwise at the next use of the
    // device context.
    virtual void SetDevMode(const TDeviceMode* aDevMode);
    // A copy of the printer's own device mode; none for "Screen" or a
    // printer not installed.
    std::unique_ptr<TDeviceMode> GetDefaultDevMode();

    // The canvas of the device context, made when there is none; EPrintError
    // when a printing context cannot be made.
    TCanvas* GetDC();
    // True while printing; otherwise whether a printing context could be made,
    // with the reason when not. The answer holds until the device context is
    // let go (another printer, device mode or document): every text measured
    // asks, and each attempt queries the print spooler.
    bool CheckDC(QString& aErrorMessage);
    void Initialize();
    // Applies a device mode changed while printing.
    void ResetDC();
    // The canvas to measure and draw on: the device context's canvas, its
    // tools kept as the printer needs them.
    TCanvas* GetCanvas();

    bool HasColor();
    static TppPrinterList* InstalledPrinters();

    // The print-setup dialog on this printer's settings: on OK the printer
    // chosen becomes PrinterName, its settings are taken and OnChange fires.
    bool ShowSetupDialog();
    // The printer's properties dialog on a copy of the current settings;
    // false without an active form (the dialog needs one to stand on) or a
    // device mode. On OK the copy is taken and OnChange fires.
    bool ShowPropertiesDialog();
    // The printer opened on the first call and kept until the printer
    // changes; null for "Screen" or a printer not installed.
    TPrinterHandle* GetPrinterHandle();
    // Driver escapes do not exist for the printers here: SendEscape answers
    // false ("unsupported") and QueryEscapeSupport false.
    bool SendEscape(const QString& aCommandString);
    bool QueryEscapeSupport(const QString& aCommandString);

    bool GetCanGrayScale() const { return FCanGrayScale; }
    void SetCanGrayScale(bool aValue) { FCanGrayScale = aValue; }
    const QString& GetDocumentName() const { return FDocumentName; }
    void SetDocumentName(const QString& aValue) { FDocumentName = aValue; }
    const QString& GetFileName() const { return FFileName; }
    void SetFileName(const QString& aValue) { FFileName = aValue; }
    int32_t GetPageNumber() const { return FPageNumber; }
    bool GetPrinting() const { return FPrinting; }
    const QString& GetPrinterName() const { return FPrinterName; }
    // The printer's name, or the default printer's for "Default".
    QString GetPrinterDescription() const;
    TppPrinterInfo* GetPrinterInfo() const;
    TppPrinterCapabilities* GetPrinterCapabilities() const;
    // The file the last document went to (print to file, or the file
    // printer); empty for a spooler's printer.
    QString GetOutputFileName() const;

    // Device metrics, in device pixels; reading one makes the device context.
    TPoint GetPixelsPerInch();
    int32_t GetPaperWidth();
    int32_t GetPaperHeight();
    int32_t GetPrintableWidth();
    int32_t GetPrintableHeight();
    // Unprintable margins: left, top, right, bottom.
    TRect GetPageGutters();

    int32_t GetPixelsPerInch(TppResolutionType aResolution) const override;

    // Releases the device context, the printer handle and the printer's
    // default device mode (the list calls it when it is refreshed).
    void ReleaseResources();

    // Fired after a printer dialog changed the settings.
    std::function<void(TObject*)> OnChange;

protected:
    void ReleaseDC();
    const TDeviceMode* CurrentDevMode();

private:
    void CreatePrintingDC();
    void CreateInformationDC();
    void TakeDC();
    TPrinterMetrics Metrics() const;
    void ReadMetrics();

    bool FCanGrayScale = true;
    std::unique_ptr<TppPrinterCanvas> FCanvas;
    std::unique_ptr<TPrintJob> FJob;
    std::unique_ptr<TCanvas> FInfoCanvas;
    bool FHasDC = false;
    std::optional<QString> FCheckDCMessage;
    std::unique_ptr<TDeviceMode> FDefaultDevMode;
    std::unique_ptr<TPrinterHandle> FPrinterHandle;
    QString FDocumentName;
    QString FFileName;
    QString FOutputFileName;
    TCriticalSection FLock;
    int32_t FPageNumber = 0;
    bool FPrinting = false;
    bool FResetDC = false;
    bool FStartPage = false;
    TRect FPageGutters;
    TPoint FPixelsPerInch;
    int32_t FPaperWidth = 0;
    int32_t FPaperHeight = 0;
    int32_t FPrintableHeight = 0;
    int32_t FPrintableWidth = 0;
    QString FPrinterName = QStringLiteral("Default");
};

class TppPrinter : public TppCustomPrinter {
    VELMIRA_CLASS(TppPrinter, TppCustomPrinter)

public:
    TppPrinter();
    ~TppPrinter() override;

    TDeviceMode* GetPDeviceMode() override;
    TDeviceMode* GetDeviceSettings() override;
    void SetPrinterName(const QString& aPrinterName) override;
    void BeginDoc() override;
    std::unique_ptr<TDeviceMode> GetDevMode() override;
    void SetDevMode(const TDeviceMode* aDevMode) override;

    TppPrinterSetup* GetPrinterSetup() const { return FPrinterSetup.get(); }
    // Takes a copy of the setup, unless it is equal to the printer's own.
    void SetPrinterSetup(TppPrinterSetup* aValue);
    // The printer's own settings as a setup, built on the first call.
    TppPrinterSetup* GetDefaultPrinterSetup();
    QString GetDefaultBinName() const;

private:
    void ApplySetup();

    std::unique_ptr<TppPrinterSetup> FDefaultPrinterSetup;
    std::unique_ptr<TppPrinterSetup> FPrinterSetup;
};

// The print-setup dialog of a printer.
class TppPrinterSetupDialog : public TComponent {
    VELMIRA_CLASS(TppPrinterSetupDialog, TComponent)

public:
    explicit TppPrinterSetupDialog(TComponent* aOwner);

    TppCustomPrinter* GetPrinter() const { return FPrinter; }
    void SetPrinter(TppCustomPrinter* aValue) { FPrinter = aValue; }

    // Shows the dialog on the printer's name and settings; on OK the printer
    // takes the printer chosen (when another) and the settings, OnChange
    // fires and the answer is true. EInvalidOperation without a printer.
    bool Execute();

private:
    TppCustomPrinter* FPrinter = nullptr;
};

// The process-wide list and printer, and the entry a setup reports when the
// list has none for its printer ("No Printer Installed", driver and device
// "None").
TppPrinterList* ppGetPrinterList();
TppPrinter* ppGetPrinter();
TppPrinterInfo* ppGetNoPrinterInfo();

// The adapter of TppCustomPrinter: the escape methods, each with one
// parameter "aCommandString" (daString).
class TraTppPrinterRTTI : public TraTObjectRTTI {
    VELMIRA_CLASS(TraTppPrinterRTTI, TraTObjectRTTI)

public:
    TraTppPrinterRTTI() = default;

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                    TraParamList* aParams) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
};
