#pragma once
// The barcode case runner: each line of a UTF-8 file
//   NAME <tab> CLASS <tab> DATA <tab> PROPERTY=VALUE <tab> ...
// (empty lines and lines starting with "#" skipped) is one report of a
// single record with that component at the detail band's top left, printed
// on the file printer at 300 pixels per inch and through the PDF device.

#include <QList>
#include <QPair>
#include <QString>

#include <vector>

class TObject;
class TppReport;

struct TBarCodeCase {
    QString Name;
    QString ClassName;
    // The data, or for a data-aware class the value of the string field it
    // reads ("<NULL>" for Null).
    QString Data;
    QList<QPair<QString, QString>> Properties;
};

// The cases of the file; a line without a name or class is an error.
std::vector<TBarCodeCase> ReadBarCodeCases(const QString& aFileName, QString& aError);

// Sets a published property by name, or a dotted path into published object
// properties ("Font.Size"): enumerations and Booleans by name, numbers in
// the invariant form (colours also as "$RRGGBB"-style hex or a colour name).
void SetPropertyByName(TObject* aObject, const QString& aPath, const QString& aValue);

// What a case wrote into the folder: NAME.png and NAME.pdf, or NAME.err
// ("class: message") when setting up or printing raised.
struct TBarCodeCaseOutput {
    QString Png;
    QString Pdf;
    QString Error;
};
TBarCodeCaseOutput RunBarCodeCase(const TBarCodeCase& aCase, const QString& aFolder);

// Page 1 of the report printed on the file printer at 300 pixels per inch
// as a PNG file, and the report through the PDF device; EPrintError when
// either wrote nothing.
void PrintPng(TppReport& aReport, const QString& aTarget);
void PrintPdf(TppReport& aReport, const QString& aTarget);
