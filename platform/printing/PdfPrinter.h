#pragma once
// The platform's own printer that writes PDF files, listed after every other
// printer as every Windows machine lists one: a user with no printer at all
// still prints to a file. Like that printer it asks for the file's name as
// each document starts, through the query the program installs (the user
// interface's save dialog); a document whose name is not given does not
// start. It can be switched off, and it leaves the list with the spooler's
// printers when tests hide those (SetSpoolerPrintersHidden), so that every
// machine shows tests the same printers.

#include "platform/printing/Printers.h"

#include <QString>

#include <functional>

QString PdfPrinterName();
bool IsPdfPrinter(const QString& printerName);
// Installed unless switched off or hidden with the spooler's printers.
bool PdfPrinterInstalled();
void SetPdfPrinterEnabled(bool enabled);

// Answers the file a document of that name is to be written to; empty when
// the user gave none.
using TPdfFileQuery = std::function<QString(const QString& documentName)>;
// Puts a query in place and gives back the one it replaces.
TPdfFileQuery SetPdfPrinterFileQuery(TPdfFileQuery query);
// The file for the document; EAbort when none was given, so the document
// ends without a message, as a cancelled save dialog ends it.
QString PdfPrinterFileName(const QString& documentName);

// The folder the question for a file starts in: the folder of the document
// the program works on, which the program names before it prints (empty
// names none). Without one, or when it is gone, the user's home.
void SetPdfPrinterFolder(const QString& folder);
QString PdfPrinterFolder();

// The file printer's papers, bins and resolutions under this printer's name.
TPrinterCapabilities PdfPrinterCapabilities();
