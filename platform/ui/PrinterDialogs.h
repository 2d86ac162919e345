#pragma once
// The printer dialogs the dialog seam's real answerer shows: print setup
// (printer with its status, paper size and source, orientation) and the
// printer's properties (copies, collation, duplex, colour, orientation).
// Linux printers bring no dialogs of their own, so both are small forms of
// ours over what the printing layer says each printer can do.
//
// Both open centred across the monitor of the active form (else of the main
// form, else the first monitor), a third of the monitor's free height below
// its top.

#include "platform/printing/Printers.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TLabel;
class TRadioButton;

// Where a dialog of that size goes on a monitor's free area.
TPoint PrinterDialogPlace(const TRect& monitor, int32_t width, int32_t height);

// What both printer forms share: made for one request, they run modally
// where printer dialogs go (Execute) and answer mrOk with the printer and
// the settings chosen, or mrCancel; both offer the orientation.
class TPrinterDialogForm : public TForm {
    VELMIRA_CLASS(TPrinterDialogForm, TForm)

public:
    TDialogAnswer Execute();

    TRadioButton* GetPortraitButton() const { return FPortrait; }
    TRadioButton* GetLandscapeButton() const { return FLandscape; }
    TButton* GetOkButton() const { return FOk; }

protected:
    TPrinterDialogForm(TComponent* owner, const TDialogRequest& request, const QString& caption,
                       int32_t clientWidth, int32_t clientHeight);

    // Portrait and landscape buttons in a group box at that place.
    void AddOrientation(int32_t left, int32_t top, int32_t width);
    // OK and Cancel at the bottom right.
    void AddButtons();
    virtual QString ChosenPrinter() const = 0;
    // The settings with what the form shows taken in.
    virtual TDeviceMode ChosenMode() const = 0;
    // The settings as shown, in the orientation chosen.
    TDeviceMode ModeWithOrientation() const;

    TDeviceMode FMode;
    TPrinterCapabilities FCaps;

private:
    TRadioButton* FPortrait = nullptr;
    TRadioButton* FLandscape = nullptr;
    TButton* FOk = nullptr;
};

// The print-setup form: the printer (another one brings its own settings),
// its status and location, paper size and source.
class TPrinterSetupForm : public TPrinterDialogForm {
    VELMIRA_CLASS(TPrinterSetupForm, TPrinterDialogForm)

public:
    TPrinterSetupForm(TComponent* owner, const TDialogRequest& request);

    TComboBox* GetPrinterCombo() const { return FPrinterCombo; }
    TLabel* GetStatusLabel() const { return FStatusLabel; }
    TLabel* GetWhereLabel() const { return FWhereLabel; }
    TComboBox* GetPaperCombo() const { return FPaperCombo; }
    TComboBox* GetSourceCombo() const { return FSourceCombo; }

protected:
    QString ChosenPrinter() const override;
    TDeviceMode ChosenMode() const override;

private:
    void PrinterChosen();

    QString FModePrinter;
    TComboBox* FPrinterCombo;
    TLabel* FStatusLabel;
    TLabel* FWhereLabel;
    TComboBox* FPaperCombo;
    TComboBox* FSourceCombo;
};

// The printer-properties form: copies, collation, duplex and colour; the
// printer stays the request's.
class TPrinterPropertiesForm : public TPrinterDialogForm {
    VELMIRA_CLASS(TPrinterPropertiesForm, TPrinterDialogForm)

public:
    TPrinterPropertiesForm(TComponent* owner, const TDialogRequest& request);

    TEdit* GetCopiesEdit() const { return FCopiesEdit; }
    TCheckBox* GetCollateCheck() const { return FCollate; }
    TComboBox* GetDuplexCombo() const { return FDuplexCombo; }
    TCheckBox* GetColorCheck() const { return FColor; }

protected:
    QString ChosenPrinter() const override;
    TDeviceMode ChosenMode() const override;

private:
    QString FPrinterName;
    TEdit* FCopiesEdit;
    TCheckBox* FCollate;
    TComboBox* FDuplexCombo;
    TCheckBox* FColor;
};

// What the real answerer does for dkPrinterSetup and dkPrinterProperties.
// Without any printer installed the setup says so and answers mrCancel.
TDialogAnswer ShowPrinterSetupDialog(const TDialogRequest& request);
TDialogAnswer ShowPrinterPropertiesDialog(const TDialogRequest& request);

// The file the PDF printer writes a document to, asked as that printer asks
// it: a save dialog proposing the document's name in the folder the program
// named for it (PdfPrinterFolder); empty when cancelled. The application installs it as the PDF
// printer's query while it lives.
QString AskPdfPrinterFile(const QString& documentName);
