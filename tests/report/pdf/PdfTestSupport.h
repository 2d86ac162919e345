#pragma once
// What the PDF tests share: writing pages through the device, reading the
// file back, and the outside tools that check it (a missing tool skips).

#include "report/foundation/ppPDFSettings.h"
#include "tests/support/PythonTools.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TppPage;

struct TToolResult {
    bool Found = false;
    int ExitCode = -1;
    QString Output;
    QString Errors;
};

// Runs the tool with the arguments; Found is false when it is not installed.
TToolResult RunTool(const QString& aTool, const QStringList& aArguments);

// An A4 page numbered aPageNo without commands.
std::unique_ptr<TppPage> MakePdfPage(int32_t aPageNo);

// Writes the pages through a "PDF" device (the "PDFA" device when archived)
// with the settings (default ones when none) into the file; the settings go
// through the device's property as the producer hands them.
void WritePdf(const QString& aFileName, const std::vector<TppPage*>& aPages, TppPDFSettings* aSettings = nullptr,
              bool aArchived = false);

QByteArray ReadFile(const QString& aFileName);

// The file with its streams uncompressed (qpdf --qdf); empty without qpdf.
QByteArray UncompressedFile(const QString& aFileName);

// The page as our own graphics device draws it, at the screen's resolution,
// written as a PNG file; returns the file's name.
QString WriteReferencePng(TppPage& aPage, const QString& aFileName);

// The archive check script's verdict: "ok" or the rules broken; skips
// without its modules.
void ExpectArchiveRulesKept(const QString& aFileName);

// qpdf --check: passes without errors or warnings.
void ExpectQpdfClean(const QString& aFileName);
