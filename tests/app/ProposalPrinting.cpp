/*
 * Gives the proposal tests their hold on a report: it reads a design back as a flat list of
 * objects, sets where a run goes, and works the preview and its dialogs from inside their modal
 * loops. The helpers that wait for a preview or make a run fail only hang a handler on the report,
 * so they must be called before the print they are meant for. Their handlers take themselves off
 * when they fire, and so serve one run. Functions that take a preview form expect it to be open
 * already.
 */
#include "tests/app/ProposalPrinting.h"

#include "report/engine/ppReport.h"
#include "report/foundation/ppForms.h"
#include "report/preview/ppPDlg.h"
#include "report/preview/ppPreview.h"
#include "report/preview/ppPrvDlg.h"
#include "report/preview/ppScrollableScreenDevice.h"
#include "report/preview/ppViewr.h"
#include "report/toolbar/ppToolbarWKV.h"
#include "tests/support/TestOutput.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>
#include "report/model/ppCtrls.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppPrintr.h"
#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/printing/FilePrinter.h"
#include "platform/rtl/Streams.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

// Looks through the owner's direct components and takes the first label with that user name. No
// match gives a null string, which compares equal to an empty caption.
QString ReportLabelCaption(TComponent* aOwner, const QString& aUserName)
{
    for (int32_t i = 0; i < aOwner->GetComponentCount(); ++i)
        if (auto* label = dynamic_cast<TppLabel*>(aOwner->GetComponent(i)))
            if (label->GetUserName() == aUserName)
                return label->GetCaption();
    return QString();
}

// An empty optional means no such component, which a plain false would confuse with a hidden one.
std::optional<bool> ReportComponentVisible(TComponent* aOwner, const QString& aUserName)
{
    for (int32_t i = 0; i < aOwner->GetComponentCount(); ++i)
        if (auto* component = dynamic_cast<TppComponent*>(aOwner->GetComponent(i)))
            if (component->GetUserName() == aUserName)
                return component->GetVisible();
    return std::nullopt;
}

// Goes through the binary component stream, so the text shows what the design would store and not
// what its getters answer.
QString DesignText(TppReport* aReport)
{
    TBytesStream stream;
    WriteComponentToStream(stream, aReport);
    return QString::fromUtf8(ObjectBinaryToText(stream.GetBytes()));
}

namespace {

// 'C'#243'digo' -> Código; anything else as it stands.
QString Decoded(const QString& aValue)
{
    // Numbers, identifiers and sets start with neither a quote nor a number sign and are returned
    // unchanged.
    if (!aValue.startsWith(u'\'') && !aValue.startsWith(u'#'))
        return aValue;
    QString text;
    for (qsizetype i = 0; i < aValue.size();) {
        if (aValue[i] == u'#') {
            // Takes all digits after the sign as one character code: #243 gives ó, and reading
            // goes on at the quote that follows.
            qsizetype j = i + 1;
            while (j < aValue.size() && aValue[j].isDigit())
                ++j;
            text += QChar(aValue.mid(i + 1, j - i - 1).toUShort());
            i = j;
        } else if (aValue[i] == u'\'') {
            const qsizetype end = aValue.indexOf(u'\'', i + 1);
            text += aValue.mid(i + 1, end - i - 1);
            i = end + 1;
        } else {
            // Characters outside quotes and codes, such as a plus sign joining two pieces, add
            // nothing to the text.
            ++i;
        }
    }
    return text;
}

}  // namespace

// Relies on the text form putting an object's properties before its children: each property line
// goes to the object opened last. Objects come out in the order of the text, the report first.
std::vector<TObjetoDesenho> DesignObjects(TppReport* aReport)
{
    std::vector<TObjetoDesenho> objects;
    QString band;
    for (const QString& line : DesignText(aReport).split(u'\n', Qt::SkipEmptyParts)) {
        const QString item = line.trimmed();
        // Each level is indented by two spaces, so four leading spaces give depth 2. The report is
        // at depth 0 and its direct children at depth 1.
        const qsizetype depth = line.indexOf(item) / 2;
        if (item.startsWith(QLatin1String("object "))) {
            // The last word of the line is the type, whether or not the object has a name.
            const QString type = item.section(u' ', -1);
            if (depth == 1)
                band = type;
            // The report and its direct children get no band. Anything deeper gets the type of the
            // latest depth 1 object, even when it sits inside a region.
            objects.push_back({depth <= 1 ? QString() : band, type, {}});
        } else if (item != QLatin1String("end") && !objects.empty()) {
            // Cut at the first " = " only, so a value containing another stays whole. A line
            // without one becomes a key with an empty value.
            objects.back().Props.insert(item.section(QLatin1String(" = "), 0, 0),
                                        Decoded(item.section(QLatin1String(" = "), 1)));
        }
    }
    return objects;
}

void SendToPdf(TppReport* aReport, const QString& aFileName)
{
    SendToFile(aReport, QStringLiteral("PDF"), aFileName);
}

// Only prepares the report; the caller still has to print it. Both file names are set, so the
// caller need not know which one the device reads. The result is the device type the report holds
// afterwards, for comparison with the one asked for.
QString SendToFile(TppReport* aReport, const QString& aDeviceType, const QString& aFileName)
{
    aReport->SetDeviceType(aDeviceType);
    aReport->SetShowPrintDialog(false);
    aReport->SetShowCancelDialog(false);
    aReport->SetTextFileName(aFileName);
    aReport->SetArchiveFileName(aFileName);
    return aReport->GetDeviceType();
}

// Names whatever a finished job should have let go of; an empty list means nothing was left. The
// wording is there to be read in a failing test's output.
QStringList JobLeftovers(TppReport* aReport)
{
    QStringList left;
    if (aReport->GetPublisher()->GetBusy())
        left << QStringLiteral("the publisher busy");
    if (aReport->GetProducing())
        left << QStringLiteral("the report producing");
    if (aReport->GetFileDevice())
        left << QStringLiteral("its file device");
    if (aReport->GetPrinterDevice())
        left << QStringLiteral("its printer device");
    if (aReport->GetCancelDialog())
        left << QStringLiteral("its cancel dialog");
    if (aReport->GetPrintDialog())
        left << QStringLiteral("its print dialog");
    return left;
}

// Prints as a user would, with a click on the toolbar's print button and then OK in the print
// dialog. The dialog only comes into being during the click, so the handler that answers it is set
// first.
void PrintFromPreview(TForm* aPreview)
{
    auto* preview = dynamic_cast<TppPrintPreview*>(aPreview);
    ASSERT_NE(preview, nullptr);
    TppReport* report = dynamic_cast<TppReport*>(preview->GetReport());
    ASSERT_NE(report, nullptr);
    report->OnPrintDialogCreate = [report](TObject*) {
        report->OnPrintDialogCreate = nullptr;
        auto* dialog = dynamic_cast<TppPrintDialog*>(report->GetPrintDialog());
        ASSERT_NE(dialog, nullptr);
        UiTest::RunWhenModal(dialog, [dialog] { UiTest::Click(dialog->btnOK); });
    };
    TppToolbar* toolbar = preview->GetToolbar();
    // The click point is worked out from the button's bounds, so the toolbar's items must be laid
    // out before they are read.
    toolbar->GetView()->ValidatePositions();
    const TRect bounds = toolbar->GetView()->Find(preview->GetPrintButton())->GetBoundsRect();
    const TPoint middle((bounds.Left + bounds.Right) / 2, (bounds.Top + bounds.Bottom) / 2);
    UiTest::MouseMove(toolbar, middle);
    // The press enters the toolbar's own loop, which the release ends.
    UiTest::TLoopScript script({[&] { UiTest::MouseUp(toolbar, middle); }});
    UiTest::MouseDown(toolbar, middle);
    UiTest::ProcessEvents();
}

void SendToPrinter(TppReport* aReport, const QString& aPrinterName)
{
    aReport->SetDeviceType(QStringLiteral("Printer"));
    aReport->SetShowPrintDialog(false);
    aReport->SetShowCancelDialog(false);
    aReport->GetPrinterSetup()->SetPrinterName(aPrinterName);
}

// Leaves both dialogs on, unlike SendToPrinter, since PrintFromPreview answers the print dialog
// that a print from the preview opens.
void PreviewWithPrinter(TppReport* aReport, const QString& aPrinterName)
{
    aReport->SetDeviceType(QStringLiteral("Screen"));
    aReport->SetShowPrintDialog(true);
    aReport->SetShowCancelDialog(true);
    aReport->GetPrinterSetup()->SetPrinterName(aPrinterName);
}

void RereadPrinters()
{
    ppGetPrinterList()->Refresh();
}

// Both sides are names, so this compares the chosen printer with the system's default at the
// moment of the call.
bool PrintsOnTheDefaultPrinter(TppReport* aReport)
{
    return aReport->GetPrinterSetup()->GetPrinterDescription() ==
           ppGetPrinterList()->GetSystemDefaultPrinterName();
}

namespace {

// Runs step on the design's next preview form once its modal loop runs,
// after the form's own preview-creation event.
void OnNextPreview(TppReport* aReport, std::function<void(TppPrintPreview* aPreview)> aStep)
{
    aReport->OnPreviewFormCreate = [aReport, aStep, own = aReport->OnPreviewFormCreate](TObject* aSender) {
        // Copied to locals because the assignment below destroys the closure, and its captures
        // with it; after that only the locals may be used.
        TppReport* report = aReport;
        const std::function<void(TppPrintPreview*)> step = aStep;
        const TNotifyEvent form = own;
        // Puts the form's own event back, which ends this lambda's captures.
        report->OnPreviewFormCreate = form;
        if (form)
            form(aSender);
        auto* preview = dynamic_cast<TppPrintPreview*>(report->GetPreviewForm());
        ASSERT_NE(preview, nullptr);
        // The creation event comes before the modal loop, so the step is queued. It captures by
        // value because this handler has returned by the time it runs.
        UiTest::RunWhenModal(preview, [step, preview] {
            // The offscreen platform has no screen to maximise to.
            preview->SetBounds(0, 0, 1000, 760);
            step(preview);
        }, 90000);
    };
}

} // namespace

// Waits for the finished preview, runs the action and closes the window itself, which lets the
// print call return.
void WhenPreviewShows(TppReport* aReport, std::function<void(TForm* aPreview)> aAction)
{
    OnNextPreview(aReport, [aAction](TppPrintPreview* aPreview) {
        TppViewer* viewer = aPreview->GetPreview()->GetViewer();
        // An EXPECT and not an ASSERT: after a timeout the action and the Close still run, and the
        // modal loop ends.
        EXPECT_TRUE(UiTest::WaitUntil(
            [viewer] {
                // Fetched anew at each poll, so a device that is not there at first is simply
                // waited for.
                auto* device = dynamic_cast<TppScrollableScreenDevice*>(viewer->GetScreenDevice());
                return device && device->LastPageGenerated() && !viewer->GetBusy();
            },
            60000));
        UiTest::ProcessEvents();
        aAction(aPreview);
        aPreview->Close();
    });
}

// Does not close the preview: the action must see to that, or the modal loop runs on.
void WhilePreviewGenerates(TppReport* aReport, std::function<void(TForm* aPreview)> aAction)
{
    OnNextPreview(aReport, [aAction](TppPrintPreview* aPreview) {
        // The run starts a moment after the window shows.
        EXPECT_TRUE(UiTest::WaitUntil([aPreview] { return PreviewGenerates(aPreview); }, 60000))
            << "the pages were made before the window was seen";
        aAction(aPreview);
    });
}

// Also false for null and for a form that is not a print preview.
bool PreviewGenerates(TForm* aPreview)
{
    auto* window = dynamic_cast<TppPrintPreview*>(aPreview);
    return window && window->GetPreview()->GetViewer()->GetBusy();
}

// The key goes to whatever has the focus, so the preview's key catcher is given it first.
void PressInPreview(TForm* aPreview, int aQtKey)
{
    if (auto* preview = dynamic_cast<TppPrintPreview*>(aPreview))
        if (auto* standard = dynamic_cast<TppPreview*>(preview->GetPreview()))
            standard->GetKeyCatcher()->SetFocus();
    UiTest::Key(aQtKey);
}

// The run is cancelled first because a close during generation is expected to end only the run and
// leave the window open.
void CancelAndClose(TForm* aPreview)
{
    if (auto* window = dynamic_cast<TppPrintPreview*>(aPreview))
        window->GetPreview()->Cancel();
    aPreview->Close();
}

// Needs a current page that carries an outline as well as the visible pane. A failed cast leaves
// page null, so preview is not touched in the last line.
bool OutlineShown(TForm* aPreview)
{
    auto* window = dynamic_cast<TppPrintPreview*>(aPreview);
    auto* preview = window ? dynamic_cast<TppPreview*>(window->GetPreview()) : nullptr;
    TppPage* page = preview ? preview->GetViewer()->GetCurrentPage() : nullptr;
    return page && page->GetOutlineDrawCommand() && preview->GetOutlineVisible();
}

void FailNextRun(TppReport* aReport, const QString& aMessage)
{
    aReport->BeforePrint = [aReport, aMessage](TObject*) {
        // Copied before the handler is cleared, since the captured message dies with the closure.
        const QString message = aMessage;
        // Ends this lambda's captures: only the next run fails.
        aReport->BeforePrint = nullptr;
        throw Exception(message);
    };
}

QString SemVisualizador()
{
    const QString folder = TestOutput::FilePath(QStringLiteral("bin"));
    QDir().mkpath(folder);
    QFile script(folder + QStringLiteral("/xdg-open"));
    script.open(QIODevice::WriteOnly | QIODevice::Truncate);
    script.write("#!/bin/sh\nexit 0\n");
    script.close();
    // Without the execute permission a search of the path would pass the script over.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

// An empty optional means the tool is not installed; a tool that ran and failed comes back with
// its exit code and error text.
std::optional<TToolRun> RunTool(const QString& aTool, const QStringList& aArguments)
{
    const QString program = QStandardPaths::findExecutable(aTool);
    if (program.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(program, aArguments);
    process.waitForFinished(300000);
    return TToolRun{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                    QString::fromUtf8(process.readAllStandardError())};
}

// Uses the same lookup as RunTool, so a test can learn beforehand which tools that would not find.
QStringList MissingTools(const QStringList& aTools)
{
    QStringList missing;
    for (const QString& tool : aTools)
        if (QStandardPaths::findExecutable(tool).isEmpty())
            missing << tool;
    return missing;
}
