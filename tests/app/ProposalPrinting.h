#pragma once
// The report side of the proposal tests, kept out of the form's translation
// units: the report library's enumerations share value names with the
// enhanced controls the form includes. Also the outside tools that read the
// printed files back.

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class TComponent;
class TForm;
class TppReport;

// The caption of the first report label of that user name among the owner's
// components; empty when there is none.
QString ReportLabelCaption(TComponent* aOwner, const QString& aUserName);
// Whether the first report component of that user name among the owner's
// components is visible; none when there is no such component.
std::optional<bool> ReportComponentVisible(TComponent* aOwner, const QString& aUserName);

// The design as the form's resource would keep it: the object text of the
// report, its bands and their components.
QString DesignText(TppReport* aReport);

// Each object of that text with the properties it stores (strings decoded)
// and the band it sits in; the report itself first, with no band.
struct TObjetoDesenho {
    QString Band;
    QString Class;
    QMap<QString, QString> Props;
};
std::vector<TObjetoDesenho> DesignObjects(TppReport* aReport);

// Points the design at a PDF file, printed with no dialog.
void SendToPdf(TppReport* aReport, const QString& aFileName);
// Points the design at the file device of that name and at the file (the
// archive's too), printed with no dialog; answers the device type the
// design took.
QString SendToFile(TppReport* aReport, const QString& aDeviceType, const QString& aFileName);
// What a print job left behind after it ended: the publisher busy, the
// report producing, a device or a dialog of the job; empty when nothing.
QStringList JobLeftovers(TppReport* aReport);
// The preview's print button clicked, its print dialog confirmed as it
// opens (on the printer it proposes); a failure goes where a click's goes.
void PrintFromPreview(TForm* aPreview);

// Points the design at that printer (the file printer with its folder set
// by the caller, or the PDF printer), printed with no print dialog.
void SendToPrinter(TppReport* aReport, const QString& aPrinterName);
// The design back to the preview, its print and cancel dialogs shown, the
// printer its print dialog proposes that one.
void PreviewWithPrinter(TppReport* aReport, const QString& aPrinterName);
// The report library reads the printers again, after a test changed them:
// it keeps the list it read first.
void RereadPrinters();
// Whether the design prints on the system's default printer.
bool PrintsOnTheDefaultPrinter(TppReport* aReport);

// Runs action on the design's preview once it shows in its modal loop and
// its first page is ready, then closes it; the form's own preview-creation
// event runs first.
void WhenPreviewShows(TppReport* aReport, std::function<void(TForm* aPreview)> aAction);
// Runs action on the design's preview once it shows in its modal loop and
// its pages are being made; the action ends the loop.
void WhilePreviewGenerates(TppReport* aReport, std::function<void(TForm* aPreview)> aAction);
// Whether the preview is still making its pages.
bool PreviewGenerates(TForm* aPreview);
// Ends the preview's run and closes it, as a user would with the cancel
// button and then the close one.
void CancelAndClose(TForm* aPreview);
// A key pressed in the preview, where it keeps the keyboard.
void PressInPreview(TForm* aPreview, int aQtKey);

// Whether the preview shows its outline pane, the shown page carrying the
// report's outline.
bool OutlineShown(TForm* aPreview);

// The design's next run fails before a page is made, as a broken device or
// printer would fail it.
void FailNextRun(TppReport* aReport, const QString& aMessage);

// VYPrint has files opened after export, as a supplier saving the proposal
// from the preview expects; the tests' files open in nothing. A folder whose
// xdg-open does nothing, for the front of PATH.
QString SemVisualizador();

// What an outside tool wrote and how it ended; nothing when the tool is not
// installed.
struct TToolRun {
    int ExitCode = -1;
    QString Output;
    QString Errors;
};
std::optional<TToolRun> RunTool(const QString& aTool, const QStringList& aArguments);
// The names of the tools that are not installed.
QStringList MissingTools(const QStringList& aTools);
