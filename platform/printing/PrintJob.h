#pragma once
// A print job on one printer: a document of pages drawn on a canvas at the
// printer's resolution, whose origin is the top-left corner of the printable
// area; what lies outside that area is cut off, as a printer cannot print
// there. The canvas answers GetDeviceCaps with the printer's values
// (LOGPIXELSX/Y, HORZRES/VERTRES of the printable area, PHYSICALWIDTH/HEIGHT
// of the sheet and PHYSICALOFFSETX/Y of the printable area on it).
//
// Qt's printer renders the pages to a PDF file written beside its
// destination; only a document ended normally is delivered: handed to the
// spooler with its copies, collation, duplex, bin and colour, or, for the
// file printer and an output file, renamed into place with its copies
// written out. An aborted job leaves nothing behind and prints nothing.

#include "platform/graphics/Canvas.h"
#include "platform/printing/Printers.h"

#include <QString>

#include <memory>
#include <vector>

class TPrintJob {
public:
    // EPrinter when the printer is not installed.
    TPrintJob(const QString& printerName, const TDeviceMode& mode);
    // A document still open is aborted.
    ~TPrintJob();
    TPrintJob(const TPrintJob&) = delete;
    TPrintJob& operator=(const TPrintJob&) = delete;

    const QString& GetPrinterName() const;
    const TPrinterCapabilities& GetCapabilities() const;
    const TDeviceMode& GetDeviceMode() const;
    // Taken at once outside a document; within one, from the next page on.
    void SetDeviceMode(const TDeviceMode& mode);
    // The page being printed, else the one the device mode gives.
    const TPrinterMetrics& GetMetrics() const;

    // Starts a document; with an output file the job goes there instead of
    // to the printer. EPrinter while a document is open or when the file
    // cannot be written.
    void BeginDoc(const QString& documentName, const QString& outputFile = QString());
    // Opens the next page and answers its canvas, which lives until the
    // document ends. EPrinter outside a document or while a page is open.
    TCanvas& StartPage();
    // EPrinter when no page is open.
    void EndPage();
    // Ends an open page and delivers the document; EPrinter outside a
    // document or when the spooler refuses it (the document is dropped).
    void EndDoc();
    // Drops the document: nothing of it prints or stays on disk. Nothing
    // happens outside a document.
    void Abort();

    bool GetPrinting() const;
    bool GetPageOpen() const;
    int32_t GetPageNumber() const;
    // The canvas of the open document; null outside one.
    TCanvas* GetCanvas() const;
    // Where the last document went: the PDF written for the file printer or
    // an output file, else empty; and the PNG pages written with it.
    const QString& GetOutputFileName() const;
    const std::vector<QString>& GetPngFiles() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// A canvas that measures as the printer would while no document is open:
// the printer's resolution and page, nothing drawn anywhere.
std::unique_ptr<TCanvas> CreatePrinterInfoCanvas(const TPrinterMetrics& metrics, bool color);
// What GetDeviceCaps answers on a printer's page.
TDeviceCaps PrinterDeviceCaps(const TPrinterMetrics& metrics, bool color);
