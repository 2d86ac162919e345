/*
 * Turns lines of a tab-separated case file into one-component reports and prints each to a PNG and
 * a PDF. ReadBarCodeCases parses the file; RunBarCodeCase then builds a TCaseReport for one case
 * and passes its report to PrintPng and PrintPdf in turn. A standard exception on the way becomes
 * the case's result, as text in an .err file, so that one failing case does not stop the rest. The
 * file printer's folder and page format are program-wide settings, which PrintPng borrows and puts
 * back.
 */
#include "BarCodeCases.h"

#include "platform/core/TypInfo.h"
#include "platform/graphics/Colors.h"
#include "platform/printing/FilePrinter.h"
#include "platform/rtl/Exceptions.h"
#include "report/engine/ppReport.h"
#include "report/foundation/ppTypes.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppPrintr.h"
#include "report/model/ppBands.h"
#include "report/model/ppCtrls.h"
#include "tests/report/model/PipelineFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

// A line holds name, class, data and then any number of PROPERTY=VALUE fields, parted by tabs. One
// bad line discards the cases read before it. An empty list does not by itself mean failure, as a
// file of comments gives one too; aError is written only on failure, so the caller should pass it
// in empty.
std::vector<TBarCodeCase> ReadBarCodeCases(const QString& aFileName, QString& aError)
{
    std::vector<TBarCodeCase> cases;
    QFile file(aFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        aError = QStringLiteral("cannot read %1").arg(aFileName);
        return cases;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u'\t');
        if (fields.size() < 2 || fields[0].isEmpty() || fields[1].isEmpty()) {
            aError = QStringLiteral("line %1: no name or class").arg(i + 1);
            return {};
        }
        // value(2) gives an empty string when the line ends after the class, where fields[2] would
        // be out of range.
        TBarCodeCase barCase{fields[0], fields[1], fields.value(2), {}};
        for (qsizetype f = 3; f < fields.size(); ++f) {
            const qsizetype equals = fields[f].indexOf(u'=');
            // Catches both a missing equals sign (-1) and an empty property name (0). Only the
            // first sign splits, so "A=b=c" sets A to "b=c".
            if (equals <= 0) {
                aError = QStringLiteral("line %1: \"%2\" is no PROPERTY=VALUE").arg(i + 1).arg(fields[f]);
                return {};
            }
            barCase.Properties.append({fields[f].left(equals), fields[f].mid(equals + 1)});
        }
        cases.push_back(barCase);
    }
    return cases;
}

namespace {

// A colour property takes a colour name first and falls back to a number. "$FF" is read as
// hexadecimal 255; without the dollar, base 0 goes by the prefix, so "0x10" is 16 and "010" is
// octal 8. Text left over after the number makes it throw.
int64_t OrdinalOf(const TPropInfo& aProp, const QString& aValue)
{
    TColor color = 0;
    if (aProp.TypeName() == QLatin1String("TColor") && IdentToColor(aValue, color))
        return color;
    bool ok = false;
    int64_t value = 0;
    if (aValue.startsWith(u'$'))
        value = aValue.mid(1).toLongLong(&ok, 16);
    else
        value = aValue.toLongLong(&ok, 0);
    if (!ok)
        throw EConvertError(QStringLiteral("\"%1\" is no number for %2").arg(aValue, aProp.Name));
    return value;
}

// The demangled name comes from malloc and must be released with free. If demangling fails, the
// raw type name is used, and freeing the null pointer does nothing.
QString ClassNameOf(const std::exception& aError)
{
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(aError).name(), nullptr, nullptr, &status);
    const QString text = QString::fromLatin1(status == 0 && name ? name : typeid(aError).name());
    std::free(name);
    return text;
}

QString MessageOf(const std::exception& aError)
{
    if (const auto* error = dynamic_cast<const Exception*>(&aError))
        return error->Message();
    return QString::fromUtf8(aError.what());
}

void WriteText(const QString& aFileName, const QString& aText)
{
    QFile file(aFileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(aText.toUtf8());
}

// The report of one case: A4 portrait, margins of 10 mm, one record, the
// component at the detail band's top left.
class TCaseReport {
public:
    explicit TCaseReport(const TBarCodeCase& aCase)
    {
        // Counts across all reports of the run, so each table gets a name of its own: Case1, Case2
        // and so on.
        static int32_t tables = 0;
        // Only the exact text "<NULL>" becomes a null field; empty data stays an empty string.
        const Variant value = aCase.Data == QLatin1String("<NULL>") ? Null() : Variant(aCase.Data);
        FTable = FTables.AddTable(QStringLiteral("Case%1").arg(++tables), {{"DADO", ftString, 4000}}, {{value}});
        Report = std::make_unique<TppReport>(nullptr);
        TppPrinterSetup* setup = Report->GetPrinterSetup();
        setup->SetPaperName(QStringLiteral("A4"));
        setup->SetOrientation(poPortrait);
        setup->SetDocumentName(aCase.Name);
        // Lengths below are in thousandths of a millimetre, so 10000 is 10 mm.
        Report->SetUnits(utMMThousandths);
        setup->SetMarginLeft(10000);
        setup->SetMarginTop(10000);
        setup->SetMarginRight(10000);
        setup->SetMarginBottom(10000);
        Report->SetDataPipeline(FTable.Pipeline);
        Report->SetShowPrintDialog(false);
        Report->SetShowCancelDialog(false);
        Report->SetEnableProcessMessages(false);
        // A class outside the report components is turned down here, before an object of it is
        // created.
        TClass cls = FindClass(aCase.ClassName);
        if (!cls->InheritsFrom(TppComponent::ClassInfo()))
            throw EClassNotFound(QStringLiteral("%1 is no report component class").arg(aCase.ClassName));
        Component = dynamic_cast<TppComponent*>(CreateComponent(cls, FTables.Form()));
        Component->SetUnits(utMMThousandths);
        Component->SetBand(Report->GetDetailBand());
        Component->mmSetBounds(0, 0, Component->GetmmWidth(), Component->GetmmHeight());
        Setup(aCase);
        // Has to follow Setup, whose properties may change the component's height. The band is at
        // least 1 mm high: a height of 8500 is kept, while 0 becomes 1000.
        Report->GetDetailBand()->SetmmHeight(std::max(Component->GetmmHeight(), 1000));
    }

    std::unique_ptr<TppReport> Report;
    TppComponent* Component = nullptr;

private:
    // The type first (it replaces data and settings), then the data or
    // field, then the rest in order.
    void Setup(const TBarCodeCase& aCase)
    {
        // The name is compared without regard to case, and the second loop uses the opposite test,
        // so each property is applied in exactly one pass. A property given twice is set twice,
        // and the later value is the last one applied.
        for (const auto& [name, value] : aCase.Properties)
            if (name.compare(QLatin1String("BarCodeType"), Qt::CaseInsensitive) == 0)
                SetPropertyByName(Component, name, value);
        // A data-aware component reads the value through the table's field, where "<NULL>" is a
        // real null. The other kind gets the case's text as it stands, "<NULL>" included.
        if (Component->IsDataAware()) {
            Component->SetDataPipeline(FTable.Pipeline);
            Component->SetDataField(QStringLiteral("DADO"));
        } else {
            SetStrProp(Component, QStringLiteral("Data"), aCase.Data);
        }
        for (const auto& [name, value] : aCase.Properties)
            if (name.compare(QLatin1String("BarCodeType"), Qt::CaseInsensitive) != 0)
                SetPropertyByName(Component, name, value);
    }

    TPipelineForm FTables;
    TPipelineTable FTable;
};

} // namespace

// Prints on the file printer with PNG pages and moves page 1's picture.
void PrintPng(TppReport& aReport, const QString& aTarget)
{
    QTemporaryDir folder;
    const QString savedFolder = FilePrinterFolder();
    const bool savedPng = FilePrinterPngPages();
    SetFilePrinterFolder(folder.path());
    SetFilePrinterPngPages(true);
    ppGetPrinterList()->Refresh();
    // Puts the settings back even when printing throws. It is declared after the temporary folder
    // and so is destroyed before it: the printer no longer points at the folder when that is
    // deleted.
    struct TRestore {
        QString Folder;
        bool Png;
        ~TRestore()
        {
            SetFilePrinterFolder(Folder);
            SetFilePrinterPngPages(Png);
            ppGetPrinterList()->Refresh();
        }
    } restore{savedFolder, savedPng};
    aReport.GetPrinterSetup()->SetPrinterName(FilePrinterName());
    aReport.SetDeviceType(QStringLiteral("Printer"));
    aReport.Print();
    const QStringList pages = QDir(folder.path()).entryList({QStringLiteral("*-p0001.png")}, QDir::Files);
    if (pages.isEmpty())
        throw EPrintError(QStringLiteral("the printer wrote no page"));
    // QFile::copy does not overwrite an existing file, so the target has to go first. The copy
    // must be made before the function returns, since the temporary folder vanishes then.
    QFile::remove(aTarget);
    QFile::copy(QDir(folder.path()).filePath(pages.front()), aTarget);
}

// The old file is removed first, so that the check after printing cannot be satisfied by one left
// from an earlier run.
void PrintPdf(TppReport& aReport, const QString& aTarget)
{
    QFile::remove(aTarget);
    aReport.SetDeviceType(QStringLiteral("PDF"));
    aReport.SetTextFileName(aTarget);
    aReport.Print();
    if (!QFile::exists(aTarget))
        throw EPrintError(QStringLiteral("the PDF device wrote no file"));
}

// Follows a dotted path: for "A.B.C" it fetches object A, then object B from it, and sets C there.
// A plain name skips the loop and is set on aObject itself. An empty object on the way or an
// unknown last name throws EPropertyError.
void SetPropertyByName(TObject* aObject, const QString& aPath, const QString& aValue)
{
    const QStringList parts = aPath.split(u'.');
    TObject* object = aObject;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        object = GetObjectProp(object, parts[i]);
        if (!object)
            throw EPropertyError(QStringLiteral("%1 is empty").arg(parts[i]));
    }
    const TPropInfo* prop = GetPropInfo(object, parts.back());
    if (!prop)
        throw EPropertyError(QStringLiteral("no property %1").arg(aPath));
    switch (prop->Kind) {
    case tkEnumeration: SetEnumProp(object, parts.back(), aValue); break;
    case tkSet: SetSetProp(object, parts.back(), aValue); break;
    case tkFloat: {
        bool ok = false;
        const double value = aValue.toDouble(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("\"%1\" is no number for %2").arg(aValue, aPath));
        SetFloatProp(object, parts.back(), value);
        break;
    }
    case tkInteger:
    case tkInt64:
    case tkChar:
    case tkWChar: SetOrdProp(object, parts.back(), OrdinalOf(*prop, aValue)); break;
    default: SetStrProp(object, parts.back(), aValue); break;
    }
}

// Gives either both file paths or an error text, never a mixture. An exception not derived from
// std::exception passes through to the caller.
TBarCodeCaseOutput RunBarCodeCase(const TBarCodeCase& aCase, const QString& aFolder)
{
    QDir().mkpath(aFolder);
    TBarCodeCaseOutput output;
    const QString stem = QDir(aFolder).filePath(aCase.Name);
    // Results of an earlier run are cleared first, so an old .err cannot stand beside new pages,
    // nor old pages beside a new error.
    for (const char* extension : {".png", ".pdf", ".err"})
        QFile::remove(stem + QLatin1String(extension));
    try {
        TCaseReport report(aCase);
        PrintPng(*report.Report, stem + QStringLiteral(".png"));
        output.Png = stem + QStringLiteral(".png");
        PrintPdf(*report.Report, stem + QStringLiteral(".pdf"));
        output.Pdf = stem + QStringLiteral(".pdf");
    } catch (const std::exception& error) {
        // The PNG may already be finished when the PDF fails; it is dropped too, so a failed case
        // leaves no picture that looks like a result.
        output.Png.clear();
        output.Pdf.clear();
        QFile::remove(stem + QStringLiteral(".png"));
        QFile::remove(stem + QStringLiteral(".pdf"));
        output.Error = ClassNameOf(error) + QStringLiteral(": ") + MessageOf(error);
        WriteText(stem + QStringLiteral(".err"), output.Error);
    }
    return output;
}
