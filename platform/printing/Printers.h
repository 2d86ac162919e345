#pragma once
// The installed printers, what each can do, and the page a device mode
// gives on it. Printers come from the CUPS spooler (libcups), from the file
// printer when one is set up (FilePrinter.h), so a machine without any
// spooler still prints to files, and from the platform's PDF printer
// (PdfPrinter.h). With none there are no printers: the list is empty and the
// default printer's name is empty, which the reports take as "no printer
// installed".

#include "platform/core/TypInfo.h"
#include "platform/printing/DeviceMode.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The way pages stand on the sheet, as reports publish it.
VELMIRA_ENUM(TPrinterOrientation, uint8_t, poPortrait, poLandscape)

struct TPrinterEntry {
    QString Name;
    // A queue served by another machine (the spooler's remote flag).
    bool Network = false;
};

// A paper a printer takes. Code is the platform's paper number of the same
// size (PaperSizes.h), or a number above DMPAPER_USER for a size that has
// none; Media is the spooler's name for it.
struct TPrinterPaper {
    QString Name;
    QString Media;
    int16_t Code = 0;
    int32_t Width = 0; // tenths of a millimetre, portrait
    int32_t Height = 0;
    // What the printer cannot print on, hundredths of a millimetre, portrait.
    int32_t MarginLeft = 0;
    int32_t MarginTop = 0;
    int32_t MarginRight = 0;
    int32_t MarginBottom = 0;

    friend bool operator==(const TPrinterPaper&, const TPrinterPaper&) = default;
};

// An input slot: Code is a DMBIN_* value, or one above DMBIN_USER for a slot
// the platform has no number for; Source is the spooler's name for it.
struct TPrinterBin {
    QString Name;
    QString Source;
    int16_t Code = 0;

    friend bool operator==(const TPrinterBin&, const TPrinterBin&) = default;
};

struct TPrinterResolution {
    int32_t X = 0; // pixels per inch
    int32_t Y = 0;

    friend bool operator==(const TPrinterResolution&, const TPrinterResolution&) = default;
};

struct TPrinterCapabilities {
    std::vector<TPrinterPaper> Papers;
    std::vector<TPrinterBin> Bins;
    std::vector<TPrinterResolution> Resolutions;
    bool Duplex = false;
    bool Color = false;
    bool Collate = false;
    int32_t MaxCopies = 1;
    // The printer's own settings, every field of the device mode set.
    TDeviceMode Defaults;

    // The paper or bin of a code; null when the printer has none.
    const TPrinterPaper* FindPaper(int32_t code) const;
    const TPrinterBin* FindBin(int32_t code) const;
};

// The page a device mode gives on a printer, in its pixels: the whole sheet,
// where the printable area starts on it and how large that is.
struct TPrinterMetrics {
    int32_t PixelsPerInchX = 0;
    int32_t PixelsPerInchY = 0;
    int32_t PaperWidth = 0;
    int32_t PaperHeight = 0;
    int32_t PrintableLeft = 0;
    int32_t PrintableTop = 0;
    int32_t PrintableWidth = 0;
    int32_t PrintableHeight = 0;

    friend bool operator==(const TPrinterMetrics&, const TPrinterMetrics&) = default;
};

// Every printer, the spooler's first, in its order, then the file printer,
// then the PDF printer.
std::vector<TPrinterEntry> EnumPrinters();
// The spooler's default printer, else the first printer listed; empty when
// there is none.
QString DefaultPrinterName();
// What the printer can do; none for a name that is not installed.
std::optional<TPrinterCapabilities> PrinterCapabilities(const QString& printerName);

// What a printer is doing now, and what the spooler tells of it.
enum class TPrinterState : uint8_t { Idle, Printing, Stopped };

struct TPrinterStatus {
    TPrinterState State = TPrinterState::Idle;
    // The spooler's message on the state ("media-empty" ...), else empty.
    QString Message;
    // Where it stands, and its make and model; the file printer gives its
    // folder and its own name.
    QString Location;
    QString Model;
};

// An open printer, as the platform's printer handle: it stands for an
// installed destination while it lives, and answers the destination's
// status afresh on every call.
class TPrinterHandle {
public:
    // EPrinter when the printer is not installed.
    explicit TPrinterHandle(const QString& printerName);

    const QString& GetPrinterName() const { return FPrinterName; }
    // A printer removed meanwhile answers Stopped, "não instalada".
    TPrinterStatus GetStatus() const;

private:
    QString FPrinterName;
};

// Leaves the spooler's printers and the PDF printer out of the list (and out
// of every look-up), so that tests and CI see the same printers on every
// machine: the file printer alone, or none.
void SetSpoolerPrintersHidden(bool hidden);
bool SpoolerPrintersHidden();

// The page the device mode asks for on the printer: its resolution (or the
// printer's default), its paper (a listed code, else its own width and
// length of at least 1 mm, else the printer's default paper) with that
// paper's margins (the default paper's for a size of its own; none across a
// sheet too small for them), turned for landscape.
TPrinterMetrics PrinterMetrics(const TPrinterCapabilities& capabilities, const TDeviceMode& mode);

// The paper of the user's settings: Letter for the countries that use it,
// A4 elsewhere. The locale is LC_ALL, else LC_PAPER, else LANG.
int16_t UserPaperCode();
int16_t PaperCodeForLocale(const QString& localeName);

// Driver escapes: Linux printers take no pass-through data and answer no
// escape query, so every escape is unsupported and answers 0, as the
// platform's printers answer for an escape they do not have.
constexpr int32_t QUERYESCSUPPORT = 8, PASSTHROUGH = 19;
int32_t PrinterEscape(const QString& printerName, int32_t escape, const QByteArray& input);
