// The map runner: each case of VELMIRA_MAP_CASES (UTF-8 lines
// "NAME<tab>PROPERTY=VALUE<tab>...") describes a map by name, printed at the
// top of a title band through the PDF device as NAME.pdf, or NAME.err with
// the error. Besides the published properties a case may set ShowError,
// Width and Height (thousandths of a millimetre), and "Params=" (one line
// each) and "Marker=name|address|latitude|longitude|size|colour|label|icon"
// (empty fields keep their defaults). VELMIRA_MAP_SERVICE names the
// service's scheme, host and port; without these variables the cases are
// our own, against our loopback server.

#include "BarCodeCases.h"

#include "report/components/ppGMap.h"
#include "report/engine/ppReport.h"
#include "report/foundation/ppIniStorage.h"
#include "report/model/ppBands.h"
#include "tests/report/foundation/ppPrinterTestSupport.h"
#include "tests/report/model/PipelineFixture.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestOutput.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>

namespace {

// Each case is one line: its name, then tab-separated settings for Describe. The addresses 404,
// html, lento and sem-fim are the ones OwnAnswer looks for after "center=" in the request, so
// changing one here means changing it there too.
const char* const OwnCases = "roadmap\tZoom=12\n"
                             "lisboa\tAddress=Rua Augusta , Lisboa\tMapType=mtHybrid\n"
                             "marcadores\tAutoCenter=True\tMarker=|Praça & Cia #2, São Paulo||||1|255|Casa|\t"
                             "Marker=|Rio|||msSmall|16711680||\n"
                             "parametros\tParams=zoom=3\tParams=style=a&b\tAPIKey=chave\n"
                             "coordenadas\tCoordinates.Latitude=-23.55\tCoordinates.Longitude=-46.63\tWidth=40000\tHeight=30000\n"
                             "ausente\tAddress=404\n"
                             "html\tAddress=html\tShowError=False\n"
                             "lento\tAddress=lento\n"
                             "sem-fim\tAddress=sem-fim\n";

// Chooses the answer from the request's target alone, and the first match wins. A request with
// none of the special addresses, such as the roadmap case's, gets the PNG picture at once.
TLoopbackAnswer OwnAnswer(const QByteArray& aTarget)
{
    TLoopbackAnswer answer;
    if (aTarget.contains("center=404")) {
        answer.Status = 404;
    } else if (aTarget.contains("center=html")) {
        answer.ContentType = "text/html";
        answer.Body = "<html>erro</html>";
    } else if (aTarget.contains("center=sem-fim")) {
        answer.Endless = true;
    } else {
        // Only the lento case waits, 1500 ms before the same picture the ordinary cases get.
        answer.DelayMs = aTarget.contains("center=lento") ? 1500 : 0;
        // A plain 64 by 48 picture is encoded straight into the answer's body, because the buffer
        // writes into that byte array.
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(qRgb(30, 140, 90));
        QBuffer buffer(&answer.Body);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    return answer;
}

// Adds one marker from the fields after "Marker=". For example "|Rio|||msSmall|16711680||" sets
// the address to Rio, the size to msSmall and the colour to 16711680, and leaves the name and
// coordinates alone.
void AddMarker(TppGMap& aMap, const QString& aFields)
{
    // Empty parts are kept, since a field is known only by its position. value() gives an empty
    // string past the end, so a marker with trailing fields left off is read as if they were
    // empty.
    const QStringList f = aFields.split(u'|');
    TppGMapMarker* marker = aMap.GetMarkers()->Add();
    if (!f.value(0).isEmpty())
        marker->SetMarkerName(f.value(0));
    marker->SetAddress(f.value(1));
    if (!f.value(2).isEmpty())
        marker->GetCoordinates()->SetLatitude(f.value(2).toDouble());
    if (!f.value(3).isEmpty())
        marker->GetCoordinates()->SetLongitude(f.value(3).toDouble());
    // The size goes in by property name because the case spells it as an identifier, not as a
    // number.
    if (!f.value(4).isEmpty())
        SetPropertyByName(marker, QStringLiteral("Size"), f.value(4));
    // The colour must be decimal: toUInt gives 0 for text it cannot read, such as a colour's name.
    if (!f.value(5).isEmpty())
        marker->SetColor(TColor(f.value(5).toUInt()));
    marker->SetMarkerLabel(f.value(6));
    marker->SetIcon(f.value(7));
}

// Applies the settings in the order the case lists them. Names with no branch of their own go to
// SetPropertyByName, which also takes dotted paths such as Coordinates.Latitude.
void Describe(TppGMap& aMap, const QStringList& aSettings)
{
    for (const QString& setting : aSettings) {
        // Only the first equals sign divides name from value, so "Params=zoom=3" adds the line
        // "zoom=3". A setting without one has its whole text as both name and value.
        const qsizetype equals = setting.indexOf(u'=');
        const QString name = setting.left(equals);
        const QString value = setting.mid(equals + 1);
        if (name == u"Params")
            aMap.GetParams()->Add(value);
        else if (name == u"Marker")
            AddMarker(aMap, value);
        else if (name == u"ShowError")
            aMap.SetShowError(value.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0);
        else if (name == u"Width")
            aMap.SetmmWidth(value.toInt());
        else if (name == u"Height")
            aMap.SetmmHeight(value.toInt());
        else
            SetPropertyByName(&aMap, name, value);
    }
}

using MapCasesTest = ppPrinterTest;

// Runs the cases one after another, each with a fresh report. An error in one case is recorded and
// the loop goes on, so a single run shows every failing case.
TEST_F(MapCasesTest, EveryCasePrintsItsMapOrSaysWhy)
{
    QTemporaryDir settings;
    // The storage name is shared by the whole process, so it is kept here and put back after the
    // loop; the tests that follow would otherwise read this temporary file.
    const QString savedStorage = TppIniStoragePlugIn::GetStorageName();
    TppIniStoragePlugIn::SetStorageName(settings.filePath(QStringLiteral("Folvane.ini")));
    // Declared outside the if so that the loopback server outlives it and is still answering while
    // the maps print.
    std::unique_ptr<TLoopbackHttpServer> server;
    QString service = qEnvironmentVariable("VELMIRA_MAP_SERVICE");
    if (service.isEmpty()) {
        server = std::make_unique<TLoopbackHttpServer>(&OwnAnswer, 64, 120);
        service = server->Origin();
    }
    {
        // The service's address reaches the maps through the ini storage, so it has to be written,
        // and the storage released, before the first report prints.
        auto storage = TppIniStoragePlugIn::CreateInstance();
        storage->WriteString(QStringLiteral("GMap"), QStringLiteral("ServiceURL"), service);
        ppFreeIniStorage(std::move(storage));
    }
    QString cases = QString::fromUtf8(OwnCases);
    // A cases file replaces our own cases altogether; the two are not combined.
    if (const QString file = qEnvironmentVariable("VELMIRA_MAP_CASES"); !file.isEmpty()) {
        QFile input(file);
        ASSERT_TRUE(input.open(QIODevice::ReadOnly)) << file.toStdString();
        cases = QString::fromUtf8(input.readAll());
    }
    int32_t printed = 0;
    for (const QString& line : cases.split(u'\n', Qt::SkipEmptyParts)) {
        // takeFirst removes the name, which leaves only the settings in fields for Describe.
        QStringList fields = line.split(u'\t');
        const QString name = fields.takeFirst().trimmed();
        SCOPED_TRACE(name.toStdString());
        const QString stem = TestOutput::Folder() + u'/' + name;
        // The owner is declared before the report, so the report is destroyed first at the end of
        // each turn.
        TComponent owner(nullptr);
        TppReport report(&owner);
        report.SetShowPrintDialog(false);
        report.SetShowCancelDialog(false);
        report.SetEnableProcessMessages(false);
        report.SetUnits(utMMThousandths);
        report.GetDetailBand()->SetVisible(false);
        auto* title = new TppTitleBand(&owner);
        title->SetReport(&report);
        auto* map = new TppGMap(&owner);
        map->SetUnits(utMMThousandths);
        map->SetBand(title);
        try {
            Describe(*map, fields);
            // Taken after Describe because a case may set Height; the band then ends level with
            // the map's bottom edge.
            title->SetmmHeight(map->GetmmHeight());
            PrintPdf(report, stem + QStringLiteral(".pdf"));
            // Reached only when PrintPdf returned without an exception.
            ++printed;
        } catch (const Exception& e) {
            QFile error(stem + QStringLiteral(".err"));
            if (error.open(QIODevice::WriteOnly))
                error.write(e.Message().toUtf8());
            ADD_FAILURE() << e.Message().toStdString();
        }
    }
    TppIniStoragePlugIn::SetStorageName(savedStorage);
    // Without this check a cases file with no lines in it would pass without printing a map.
    EXPECT_GT(printed, 0);
}

} // namespace
