#pragma once
// The file printer: an installed printer that prints to files, so tests and
// CI print real jobs without a spooler. It is installed while it has a
// folder, given by SetFilePrinterFolder or, when no call gave one, by the
// environment variable VELMIRA_FILE_PRINTER_DIR. It offers A4 and Letter
// paper with margins of a quarter of an inch, two bins ("Upper", "Lower"),
// 300 and 600 pixels per inch, duplex, colour, copies and collation.
//
// Each job becomes "<folder>/<document name>.pdf" (characters a file name
// cannot hold become "_"; "-2", "-3" ... are added while a file of that name
// exists), or the output file the job names; copies are written out as the
// pages a printer would give, collated or not. With PNG pages on (the call,
// or VELMIRA_FILE_PRINTER_PNG=1) every page drawn is also saved as
// "<pdf name without .pdf>-p0001.png" and so on.

#include "platform/printing/Printers.h"

#include <QString>

QString FilePrinterName();
void SetFilePrinterFolder(const QString& folder);
// The folder jobs go to; empty while the printer is not installed.
QString FilePrinterFolder();
void SetFilePrinterPngPages(bool on);
bool FilePrinterPngPages();

TPrinterCapabilities FilePrinterCapabilities();
// A document's name as a file name without extension: the characters a file
// name cannot hold become "_".
QString DocumentFileBase(const QString& documentName);
// The next free "<folder>/<document name>.pdf".
QString FilePrinterOutputName(const QString& documentName);
