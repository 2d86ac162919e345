/*
 * Keeps the process-wide state of the built-in PDF printer: an on/off flag, and a file query and a
 * starting folder that share one lock. The printer is recognised by its name, and only while it is
 * installed. Naming a document's file runs the query in place and aborts when the answer is empty.
 */
#include "platform/printing/PdfPrinter.h"

#include "platform/printing/FilePrinter.h"
#include "platform/rtl/Exceptions.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <mutex>

namespace {

std::atomic<bool> Enabled = true;

struct TQuery {
    std::mutex Lock;
    TPdfFileQuery Query;
    QString Folder;
};

TQuery& Query()
{
    static TQuery query;
    return query;
}

} // namespace

QString PdfPrinterName()
{
    return QStringLiteral("Imprimir em PDF");
}

bool PdfPrinterInstalled()
{
    return Enabled && !SpoolerPrintersHidden();
}

bool IsPdfPrinter(const QString& printerName)
{
    return PdfPrinterInstalled() && printerName == PdfPrinterName();
}

void SetPdfPrinterEnabled(bool enabled)
{
    Enabled = enabled;
}

TPdfFileQuery SetPdfPrinterFileQuery(TPdfFileQuery query)
{
    std::lock_guard guard(Query().Lock);
    std::swap(Query().Query, query);
    return query;
}

QString PdfPrinterFileName(const QString& documentName)
{
    TPdfFileQuery query;
    {
        // The query is copied under the lock and run after its release: it may wait long for the
        // user, and may itself call PdfPrinterFolder, which takes the same non-recursive lock.
        std::lock_guard guard(Query().Lock);
        query = Query().Query;
    }
    const QString fileName = query ? query(documentName) : QString();
    if (fileName.isEmpty())
        Abort();
    return fileName;
}

void SetPdfPrinterFolder(const QString& folder)
{
    std::lock_guard guard(Query().Lock);
    Query().Folder = folder;
}

QString PdfPrinterFolder()
{
    QString folder;
    {
        std::lock_guard guard(Query().Lock);
        folder = Query().Folder;
    }
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

TPrinterCapabilities PdfPrinterCapabilities()
{
    TPrinterCapabilities caps = FilePrinterCapabilities();
    caps.Defaults.DeviceName = PdfPrinterName();
    return caps;
}
