#pragma once
// The graphics device that prints: it owns a printer, runs the spool
// document and its pages, prints copies (collated copies by asking the
// publisher for the whole job again), reports progress to the cancel dialog
// and announces every step of the job as a communicator event.

#include "report/foundation/ppGraphicsDevice.h"
#include "report/foundation/ppRTTI.h"

#include <memory>

class TppPrinter;

class TppPrinterDevice : public TppGraphicsDevice {
    VELMIRA_CLASS(TppPrinterDevice, TppGraphicsDevice)

public:
    explicit TppPrinterDevice(TComponent* aOwner);
    ~TppPrinterDevice() override;

    static QString DeviceName() { return QStringLiteral("Printer"); }

    void StartJob() override;
    void EndJob() override;
    // Drops the spool document, so that a cancelled job prints nothing.
    void CancelJob() override;
    void BeforeDrawCommand(TppDrawCommand* aDrawCommand) override;
    void AfterDrawCommand() override;
    void OutputPage(TppPage* aPage) override;
    void ScaleVertices(TppDrawCommand* aDrawCommand) override;
    // Starts the next collated copy; true when none is left and the job may
    // end.
    virtual bool NextCollatedCopy();
    void CalcDrawPosition(TppDrawCommand* aDrawCommand) { ScaleVertices(aDrawCommand); }

    // The printer's canvas while a job runs.
    TCanvas* GetCanvas() const { return FCanvas; }
    int32_t GetCurrentCopy() const { return FCurrentCopy; }
    TppDrawCommand* GetCurrentDrawCommand() const { return FCurrentDrawCommand; }
    TppPage* GetCurrentPage() const { return FCurrentPage; }
    bool GetEndPrintJob() const { return FEndPrintJob; }
    void SetEndPrintJob(bool aValue) { FEndPrintJob = aValue; }
    const TPoint& GetOffset() const { return FOffset; }
    TppPrinter* GetPrinter() const { return FPrinter.get(); }
    bool GetStartPrintJob() const { return FStartPrintJob; }
    void SetStartPrintJob(bool aValue) { FStartPrintJob = aValue; }

    TppPageEvent OnEndPage;
    TppPageEvent OnStartPage;

protected:
    void CreateGraphicsContext() override;

private:
    void SendState(TppDeviceStateType aState);
    void UpdateProgress(TppPage* aPage);
    void StartPrintedPage(TppPage* aPage);
    void EndPrintedPage(TppPage* aPage);

    TCanvas* FCanvas = nullptr;
    int32_t FCollatedCopies = 1;
    int32_t FCurrentCopy = 0;
    bool FFirstCopy = true;
    TppDrawCommand* FCurrentDrawCommand = nullptr;
    TppPage* FCurrentPage = nullptr;
    int32_t FReceivedPageNo = 0;
    bool FFirstPage = true;
    bool FEndPrintJob = true;
    TraParamList FEventParams;
    TppDeviceStateType FState = dsBeforeStartJob;
    TPoint FOffset;
    std::unique_ptr<TppPrinter> FPrinter;
    bool FStartPrintJob = true;
    // Set while a collated copy is requested: the end of that copy's cycle
    // returns to the loop in EndJob instead of nesting the next copy.
    bool FRequestingCopy = false;
};

// Registers the printer device under "Printer"; safe to call again.
void ppRegisterPrinterDeviceClasses();
