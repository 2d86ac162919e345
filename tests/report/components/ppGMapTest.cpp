// The static map: the query it sends for each description (the service's
// own examples, locales, characters that would break the query), its
// markers, and what it prints for each kind of answer of our loopback
// server.

#include "report/components/ppGMap.h"

#include "platform/core/Classes.h"
#include "platform/core/TypInfo.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/FormatSettings.h"
#include "report/engine/ppReport.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppIniStorage.h"
#include "tests/report/foundation/ppPrinterTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestOutput.h"
#include "tests/report/model/PipelineFixture.h"
#include "BarCodeCases.h"
#include "report/model/ppBands.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <utility>

namespace {

// The buffer writes straight into the local array, so the array holds the whole encoded file once
// save returns. Callers recognise the picture by its size alone, so all pixels can share one
// colour.
QByteArray PngBytes(int aWidth, int aHeight)
{
    QImage image(aWidth, aHeight, QImage::Format_RGB32);
    image.fill(qRgb(10, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class ppGMapTest : public ppPrinterTest {
protected:
    void SetUp() override
    {
        ppPrinterTest::SetUp();
        // The storage name is shared by the whole process. It is kept here so that TearDown can
        // put it back; otherwise later tests would go on using an ini file in a temporary folder
        // that is removed with this fixture.
        FStorageName = TppIniStoragePlugIn::GetStorageName();
        TppIniStoragePlugIn::SetStorageName(FSettings.filePath(QStringLiteral("Folvane.ini")));
        Map = new TppGMap(&Owner);
    }
    void TearDown() override
    {
        TppIniStoragePlugIn::SetStorageName(FStorageName);
        ppPrinterTest::TearDown();
    }

    // Points both addresses at the loopback server. Tests call this when Map already exists, and
    // the answer test changes the origin for each case while keeping the same Map, so the address
    // has to be looked up for each request, not remembered from construction.
    void UseService(const QString& aOrigin)
    {
        auto storage = TppIniStoragePlugIn::CreateInstance();
        storage->WriteString(QStringLiteral("GMap"), QStringLiteral("ServiceURL"), aOrigin);
        storage->WriteString(QStringLiteral("GMap"), QStringLiteral("BrowserURL"), aOrigin);
        ppFreeIniStorage(std::move(storage));
    }

    // Gives everything after the first question mark, so "/maps/api/staticmap?center=1&zoom=2"
    // becomes "center=1&zoom=2".
    QString Query() { return Map->MapAddress().section(u'?', 1); }

    TComponent Owner{nullptr};
    TppGMap* Map = nullptr;

private:
    QTemporaryDir FSettings;
    QString FStorageName;
};

TEST_F(ppGMapTest, TheDefaultMapAsksForGreenwichWithFullStopsInAnyLocale)
{
    const TFormatSettings saved = FormatSettings();
    TFormatSettings brazil = saved;
    // A comma as decimal separator would turn the latitude into 51,477222, and the comma already
    // parts latitude from longitude in the query.
    brazil.DecimalSeparator = u',';
    brazil.ThousandSeparator = u'.';
    SetFormatSettings(brazil);
    // The query is built while the swapped separators are in force. The saved settings return
    // before the checks, so nothing after this point runs in the changed locale.
    const QString query = Query();
    SetFormatSettings(saved);
    EXPECT_EQ(query, QStringLiteral("center=51.477222,0.000000&zoom=10&size=200x200&scale=1&maptype=roadmap"));
    EXPECT_TRUE(Map->MapAddress().startsWith(ppGMapDefaultServiceURL() + QStringLiteral("/maps/api/staticmap?")));
}

// Set prepares a new map. Contains must then occur in its query and Lacks must not; a null Lacks
// means that nothing is checked for absence.
struct TQueryCase {
    const char* Name;
    std::function<void(TppGMap&)> Set;
    const char* Contains;
    const char* Lacks;
};

TEST_F(ppGMapTest, TheQueryFollowsTheDescription)
{
    // A raw ampersand would end the parameter and a raw # would start the fragment, so they travel
    // as %26 and %23. Spaces become plus signs, the comma between address parts stays, and other
    // letters go as UTF-8 bytes: ç is %C3%A7.
    const TQueryCase cases[] = {
        {"address parts trimmed", [](TppGMap& m) { m.SetAddress(QStringLiteral("Rua Augusta , Lisboa")); },
         "center=Rua+Augusta,Lisboa&", nullptr},
        {"characters that would break the query",
         [](TppGMap& m) { m.SetAddress(QStringLiteral("Praça & Cia #2, São Paulo")); },
         "center=Pra%C3%A7a+%26+Cia+%232,S%C3%A3o+Paulo&", "#"},
        {"a parameter replaces the built-in one",
         [](TppGMap& m) { m.GetParams()->SetText(QStringLiteral("zoom=3")); }, "&maptype=roadmap&zoom=3", "zoom=10"},
        {"a parameter value cannot inject another",
         [](TppGMap& m) { m.GetParams()->SetText(QStringLiteral("style=a&b=c")); }, "&style=a%26b%3Dc", nullptr},
        {"the key as it is", [](TppGMap& m) { m.SetAPIKey(QStringLiteral("ABC-123")); }, "&key=ABC-123", "{"},
        {"a small red marker labelled Home",
         [](TppGMap& m) { m.AddMarker(QString(), QStringLiteral("Lisboa"), msSmall, clRed, QStringLiteral("Home")); },
         "&markers=size:small%7Ccolor:0xFF0000%7Clabel:H%7CLisboa", nullptr},
        {"one marker keeps centre and zoom",
         [](TppGMap& m) {
             // Auto-centring is on, yet a single marker leaves centre and zoom in the query; it
             // takes two, as in the next case, to drop them.
             m.SetAutoCenter(true);
             m.AddMarker(QString(), QStringLiteral("A"), msDefault, clBlue, QString());
         },
         "center=51.477222,0.000000&zoom=10", nullptr},
        {"two markers and auto-centring send neither",
         [](TppGMap& m) {
             // The first marker has the default size and so sends no size part, while the tiny one
             // does. %7C is the encoded bar between the parts of a marker, and colours are written
             // red first, so clBlue is 0x0000FF.
             m.SetAutoCenter(true);
             m.AddMarker(QString(), QStringLiteral("A"), msDefault, clBlue, QString());
             m.AddMarker(QString(), QStringLiteral("B"), msTiny, clBlue, QString());
         },
         "size=200x200&scale=1&maptype=roadmap&markers=color:0x0000FF%7CA&markers=size:tiny%7Ccolor:0x0000FF%7CB",
         "center"},
    };
    for (const TQueryCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new map for each case keeps a key, marker or parameter set by one case out of the
        // query of the next.
        delete Map;
        Map = new TppGMap(&Owner);
        c.Set(*Map);
        const QString query = Query();
        EXPECT_TRUE(query.contains(QLatin1String(c.Contains))) << query.toStdString();
        if (c.Lacks) {
            EXPECT_FALSE(query.contains(QLatin1String(c.Lacks))) << query.toStdString();
        }
    }
}

TEST_F(ppGMapTest, MarkersAreNamedInTurnAndCoordinatesOutsideTheGlobeAreIgnored)
{
    TppGMapMarkerCollection* markers = Map->GetMarkers();
    // Published by name, read-only.
    const TPropInfo* published = GetPropInfo(Map, QStringLiteral("Markers"));
    ASSERT_NE(published, nullptr);
    EXPECT_EQ(GetObjectProp(Map, published), markers);
    TppGMapMarker* first = markers->Add();
    TppGMapMarker* second = markers->Add();
    EXPECT_EQ(first->GetName(), QStringLiteral("GMapMarker1"));
    EXPECT_EQ(second->GetName(), QStringLiteral("GMapMarker2"));
    // Positions count from 0 but generated names from 1, so GMapMarker2 is found at 1.
    EXPECT_EQ(markers->IndexOf(QStringLiteral("GMapMarker2")), 1);
    TppGMapMarker* added = Map->AddMarker(QStringLiteral("Casa"), QString(), msMid, clGreen, QString());
    EXPECT_EQ(added, markers->GetMarkers(2));
    EXPECT_EQ(added->GetName(), QStringLiteral("Casa"));
    // Only the first marker goes. The one held in added moves from index 2 to 1 and stays valid
    // for the checks below.
    markers->Delete(0);
    EXPECT_EQ(markers->GetCount(), 2);
    // A latitude beyond 90 degrees is refused, not clamped: the old 51.477222 stays instead of
    // becoming 90. Longitude does the same beyond 180, and zoom below zero.
    Map->GetCoordinates()->SetLatitude(95);
    EXPECT_DOUBLE_EQ(Map->GetCoordinates()->GetLatitude(), 51.477222);
    Map->GetCoordinates()->SetLongitude(-181);
    EXPECT_DOUBLE_EQ(Map->GetCoordinates()->GetLongitude(), 0);
    Map->SetZoom(-1);
    EXPECT_EQ(Map->GetZoom(), 10);
    // Ordinals a script may pass that name no size or map type are ignored.
    added->SetSize(static_cast<TppMarkerSizeType>(9));
    EXPECT_EQ(added->GetSize(), msMid);
    Map->SetMapType(static_cast<TppMapType>(7));
    EXPECT_EQ(Map->GetMapType(), mtRoad);
    // The address repeats the defaults, which shows that none of the refused values above got
    // through.
    EXPECT_EQ(Map->GetBrowserURL(), ppGMapDefaultBrowserURL() + QStringLiteral("/maps/@51.477222,0.000000,10z"));
    EXPECT_EQ(TppGMapUtils::TColorToHex(clRed), QStringLiteral("FF0000"));
}

// Map tells whether the served picture itself is expected; false stands for the substitute.
struct TAnswerCase {
    const char* Name;
    TLoopbackAnswer Answer;
    bool Map;
};

TEST_F(ppGMapTest, APngAnswerIsTheMapAndAnyOtherAnswerTheSubstitutePicture)
{
    TLoopbackAnswer png;
    png.Body = PngBytes(40, 30);
    TLoopbackAnswer missing;
    missing.Status = 404;
    TLoopbackAnswer html;
    html.ContentType = "text/html";
    html.Body = "<html>erro</html>";
    TLoopbackAnswer truncated;
    // A PNG opens with 33 bytes of signature and header, so 60 bytes still state the size 40 by 30
    // but stop before the file is complete. Status and content type are those of the good answer,
    // so only the body can give the fault away.
    truncated.Body = PngBytes(40, 30).left(60);
    // 41 bytes whose text chunk claims 2 GB.
    TLoopbackAnswer claiming;
    QFile huge(TestOutput::DataPath(QStringLiteral("images/png/png-huge-text-chunk.png")));
    // Without this stop an unopened file would give an empty body, and the case would pass without
    // ever sending the oversized chunk.
    ASSERT_TRUE(huge.open(QIODevice::ReadOnly));
    claiming.Body = huge.readAll();
    const TAnswerCase cases[] = {{"png", png, true},
                                 {"404", missing, false},
                                 {"html", html, false},
                                 {"cut short", truncated, false},
                                 {"a chunk past the end", claiming, false}};
    for (const TAnswerCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets its own server, so its list of targets starts empty. The handler keeps a
        // reference to c, which outlives the server within one pass of the loop.
        TLoopbackHttpServer server([&c](const QByteArray&) { return c.Answer; });
        UseService(server.Origin());
        TPicture* picture = Map->GetMapImage();
        ASSERT_NE(picture->GetGraphic(), nullptr);
        EXPECT_EQ(picture->GetWidth(), c.Map ? 40 : Map->GetspWidth());
        // Exactly one request for each picture: a failed answer is not retried, and a picture from
        // an earlier case is not reused.
        ASSERT_EQ(server.Targets().size(), 1u);
        EXPECT_TRUE(server.Targets().front().startsWith("/maps/api/staticmap?center="));
    }
}

TEST_F(ppGMapTest, TheImageCommandStretchesTheMapForScalesAboveOne)
{
    TLoopbackAnswer png;
    png.Body = PngBytes(40, 30);
    TLoopbackHttpServer server([&png](const QByteArray&) { return png; });
    UseService(server.Origin());
    // The server sends the same 40 by 30 picture at either scale, so the stretch flag can only
    // follow the scale set here.
    Map->SetScale(2);
    TppDrawImage image(nullptr);
    Map->PropertiesToDrawCommand(&image);
    EXPECT_TRUE(image.GetStretch());
    EXPECT_EQ(image.GetPicture()->GetWidth(), 40);
    Map->SetScale(1);
    // The same command is filled again, so scale 1 has to clear the flag that scale 2 left set.
    // Each filling fetches the map anew, hence the two requests below.
    Map->PropertiesToDrawCommand(&image);
    EXPECT_FALSE(image.GetStretch());
    EXPECT_EQ(server.Targets().size(), 2u);
}

// The served picture reaches the PDF as it was served (pdfimages lists it
// at its own size), at the top of a title band.
TEST_F(ppGMapTest, AMapOnATitleBandPrintsTheServedPictureIntoThePdf)
{
    TLoopbackAnswer png;
    png.Body = PngBytes(40, 30);
    TLoopbackHttpServer server([&png](const QByteArray&) { return png; });
    UseService(server.Origin());
    TppReport report(&Owner);
    // The run is unattended, so no dialog may wait for an answer.
    report.SetShowPrintDialog(false);
    report.SetShowCancelDialog(false);
    report.SetEnableProcessMessages(false);
    report.SetUnits(utMMThousandths);
    auto* title = new TppTitleBand(&Owner);
    title->SetReport(&report);
    // Lengths are in thousandths of a millimetre: the band is 60 mm high and holds the 53 mm map
    // whole.
    title->SetmmHeight(60000);
    report.GetDetailBand()->SetVisible(false);
    Map->SetBand(title);
    Map->mmSetBounds(0, 0, 53000, 53000);
    const QString pdf = TestOutput::Folder() + QStringLiteral("/map.pdf");
    PrintPdf(report, pdf);
    const auto images = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    if (!images)
        GTEST_SKIP() << "pdfimages (poppler-utils) is not installed";
    // The white space around both numbers keeps 140 or 300 from matching; width and height must
    // stand side by side as 40 and 30.
    EXPECT_TRUE(images->contains(QRegularExpression(QStringLiteral("\\s40\\s+30\\s")))) << images->toStdString();
}

} // namespace
