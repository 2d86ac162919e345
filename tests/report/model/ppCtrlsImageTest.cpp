// Pictures: the graphic type registry, the detector, stored and data
// pictures (fields, file names, handlers, errors while printing), automatic
// sizing, the draw command, and the corpus of image files read through a
// dataset pipeline.

#include "platform/core/ComponentStream.h"
#include "platform/data/Fields.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppRTTI.h"
#include "report/foundation/ppResourceManager.h"
#include "report/model/ppCtrls.h"
#include "tests/report/model/PipelineFixture.h"
#include "tests/report/model/ReportFixture.h"
#include "tests/support/TestOutput.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Pads with zero bytes up to aSize and never shortens: a list longer than aSize stays whole. The
// values are int because a braced 0xFF would not convert to a signed char.
QByteArray Bytes(std::initializer_list<int> aBytes, int aSize = 0)
{
    QByteArray result;
    for (int byte : aBytes)
        result.append(static_cast<char>(byte));
    if (result.size() < aSize)
        result.append(QByteArray(aSize - result.size(), '\0'));
    return result;
}

// Runs the detector on the bytes from aStart on. The position check sits here so that it holds for
// matches and for unknown data alike.
QString Detect(const QByteArray& aData, int64_t aStart = 0)
{
    TMemoryStream stream;
    if (!aData.isEmpty())
        stream.WriteBuffer(aData.constData(), aData.size());
    stream.SetPosition(aStart);
    const QString type = TppGraphicDetector::GetGraphicType(stream);
    EXPECT_EQ(stream.GetPosition(), aStart) << "the stream is put back";
    return type;
}

// A file that can't be opened gives the same empty array as an empty file.
QByteArray ReadFile(const QString& aFileName)
{
    QFile file(aFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The tests look at the class and the size of the picture, so the content of the pixels doesn't
// matter.
QByteArray PngOf(int aWidth, int aHeight)
{
    TDib dib(aWidth, aHeight, 24);
    return WritePng(dib, TDibAlpha::Ignored);
}

QByteArray BmpOf(int aWidth, int aHeight)
{
    TBitmap bitmap;
    bitmap.SetSize(aWidth, aHeight);
    TMemoryStream stream;
    bitmap.SaveToStream(stream);
    // This constructor copies the bytes, so the result outlives the local stream.
    return QByteArray(static_cast<const char*>(stream.Memory()), static_cast<int>(stream.GetSize()));
}

class ppCtrlsImageTest : public ::testing::Test {
protected:
    // Needs Tables ready for its form, so Tables must stay declared before Report. The band goes
    // on the report made here, which is why it is set in the body.
    ppCtrlsImageTest() : Report(new TTestReport(Tables.Form())) { Band = AddTestBand(Report, 5); }

    // A table of one image column (and a text column naming files), one row
    // per value.
    TPipelineTable ImageTable(TFieldType aType, const std::vector<QByteArray>& aImages,
                              const QStringList& aFileNames = {})
    {
        // The counter gives each table its own name, as one test may add several to the same form.
        TPipelineTable table = Tables.AddTable(QStringLiteral("Images%1").arg(++FTableCount),
                                               {{"IMG", aType}, {"FILE", ftString, 250}}, {});
        // The longer list sets the number of rows. Where the other list has run out the field is
        // left unset, which lets a test fill just the images or just the file names.
        const auto rows = std::max<std::size_t>(aImages.size(), static_cast<std::size_t>(aFileNames.size()));
        for (std::size_t i = 0; i < rows; ++i) {
            table.DataSet->Append();
            // The cast result is used unchecked, so aType has to be a type whose field is a
            // TBlobField, such as ftBlob or ftGraphic.
            if (i < aImages.size())
                dynamic_cast<TBlobField*>(table.DataSet->GetFields(0))->SetAsBytes(aImages[i]);
            if (i < static_cast<std::size_t>(aFileNames.size()))
                table.DataSet->GetFields(1)->SetAsString(aFileNames[static_cast<qsizetype>(i)]);
            table.DataSet->Post();
        }
        // Appending leaves the cursor on the last row, while the tests start reading at the first.
        table.Pipeline->First();
        return table;
    }

    // Only binds the image to the field. The tests get the current row's picture through
    // GetPicture, so they can still change the graphic type or set a handler after this call.
    TppDBImage* DataImage(TppDataPipeline* aPipeline, const QString& aField)
    {
        auto* image = new TppDBImage(Tables.Form());
        image->SetBand(Band);
        image->SetDataPipeline(aPipeline);
        image->SetDataField(aField);
        return image;
    }

    // Sets the state on the engine, not on the report: it decides whether unreadable picture data
    // raises an error or gives an empty picture.
    void SetEnginePrinting(bool aValue) { Report->TestEngine()->SetPrinting(aValue); }

    TTestEngineScope EngineScope;
    TPipelineForm Tables;
    TTestReport* Report;
    TTestBand* Band;

private:
    int FTableCount = 0;
};

} // namespace

TEST(ppGraphicClassListTest, NamesIgnoreCaseAndTiffIsTheImagingComponent)
{
    EXPECT_EQ(ppGetGraphicClass(QStringLiteral("jpeg")), TJPEGImage::ClassInfo());
    EXPECT_EQ(ppGetGraphicClass(QStringLiteral("BITMAP")), TBitmap::ClassInfo());
    EXPECT_EQ(ppGetGraphicClass(QStringLiteral("TIFF")), TWICImage::ClassInfo());
    EXPECT_EQ(ppGetGraphicClass(QStringLiteral("metafile")), TMetafile::ClassInfo());
    // AutoDetect is in the list of names but has no class, so a null result doesn't tell it apart
    // from an unregistered name.
    EXPECT_EQ(ppGetGraphicClass(QStringLiteral("AutoDetect")), nullptr);
    EXPECT_EQ(ppGetGraphicClass(QStringLiteral("Foo")), nullptr);
    const QStringList names = ppGraphicClassList();
    EXPECT_EQ(names, (QStringList{"AutoDetect", "Bitmap", "GIF", "Icon", "JPEG", "MetaFile", "PNG", "TIFF"}));

    // A name registered again keeps one entry with the new class.
    ppRegisterGraphicClass(QStringLiteral("png"), TWICImage::ClassInfo());
    // Found under the other spelling: registration ignores case just as the lookup does, and the
    // later class wins.
    EXPECT_EQ(ppGetGraphicClass(QStringLiteral("PNG")), TWICImage::ClassInfo());
    EXPECT_EQ(ppGraphicClassList().size(), names.size());
    // The registry outlives this test, so PNG gets its own class back. Otherwise later tests in
    // the same process that expect TPngImage would fail.
    ppRegisterGraphicClass(QStringLiteral("PNG"), TPngImage::ClassInfo());
}

TEST(ppGraphicDetectorTest, TheFirstMatchingRuleNamesTheType)
{
    // The smallest header the detector takes for an enhanced metafile: record type 1 in front, the
    // signature at byte 40 and 108 bytes in total. One byte less is unknown, as a case below
    // shows.
    const QByteArray emf = [] {
        QByteArray header = Bytes({1, 0, 0, 0}, 108);
        header.replace(40, 4, QByteArray(" EMF"));
        return header;
    }();
    // Several cases come in pairs around a limit. A placeable metafile needs 22 bytes, and 21 are
    // unknown. The letters BM count wherever both lie in the first 20 bytes: at 18 and 19 they
    // still match, at 19 and 20 they don't.
    const struct {
        const char* Name;
        QByteArray Data;
        const char* Type;
    } cases[] = {
        {"jpeg", Bytes({0xFF, 0xD8, 0xFF, 0xE0}), "JPEG"},
        {"short bitmap", Bytes({'B', 'M'}, 10), "Bitmap"},
        {"png", Bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}), "PNG"},
        {"png signature cut short", Bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A}), "unknown"},
        {"gif", QByteArray("GIF89a"), "GIF"},
        {"big-endian tiff", Bytes({'M', 'M', 0, 0x2A}), "TIFF"},
        {"little-endian tiff", Bytes({'I', 'I', 0x2A, 0}), "TIFF"},
        {"enhanced metafile", emf, "MetaFile"},
        {"metafile header too short", emf.left(107), "unknown"},
        {"thirty bytes of record 1", Bytes({1, 0, 0, 0}, 30), "unknown"},
        {"placeable metafile under 108 bytes", Bytes({0xD7, 0xCD, 0xC6, 0x9A}, 22), "MetaFile"},
        {"placeable key in 21 bytes", Bytes({0xD7, 0xCD, 0xC6, 0x9A}, 21), "unknown"},
        {"icon", Bytes({0, 0, 1, 0, 1, 0}), "Icon"},
        {"BM inside the first 20 bytes", Bytes({0, 0, 0, 0, 0, 0, 0, 0, 'B', 'M'}), "Bitmap"},
        {"BM at bytes 18 and 19", Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'B', 'M'}), "Bitmap"},
        {"BM past the first 20 bytes", Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'B', 'M'}),
         "unknown"},
        {"empty", QByteArray(), "unknown"},
        {"text", QByteArray("plain words"), "unknown"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(Detect(test.Data), QLatin1String(test.Type)) << test.Name;
}

TEST(ppGraphicDetectorTest, DetectsFromTheCurrentPositionAndPutsItBack)
{
    // The text in front would hide the signature from a detector that went back to the start. With
    // 4 + 40 = 44 bytes, starting at 42 leaves two.
    const QByteArray data = QByteArray("0123") + Bytes({0xFF, 0xD8, 0xFF, 0xE0}, 40);
    EXPECT_EQ(Detect(data, 4), QStringLiteral("JPEG"));
    EXPECT_EQ(Detect(data, 42), QStringLiteral("unknown")) << "two bytes left";
}

TEST(ppGraphicDetectorTest, CreatesAGraphicOfTheDetectedClass)
{
    TMemoryStream png;
    const QByteArray bytes = PngOf(7, 5);
    png.WriteBuffer(bytes.constData(), bytes.size());
    png.SetPosition(0);
    // The caller owns the graphic.
    std::unique_ptr<TGraphic> graphic = TppGraphicDetector::CreateInstance(png);
    ASSERT_NE(graphic, nullptr);
    EXPECT_EQ(graphic->ClassType(), TPngImage::ClassInfo());
    // The width shows that the data was read into the graphic, and not just that an object of the
    // right class was made.
    EXPECT_EQ(graphic->GetWidth(), 7);

    TMemoryStream text;
    text.WriteBuffer("words", 5);
    text.SetPosition(0);
    // Data of no known type gives null and no exception.
    EXPECT_EQ(TppGraphicDetector::CreateInstance(text), nullptr);
}

TEST_F(ppCtrlsImageTest, GraphicTypeTakesRegisteredNamesOnly)
{
    auto* image = new TppDBImage(Tables.Form());
    EXPECT_EQ(image->GetGraphicType(), QStringLiteral("AutoDetect"));
    EXPECT_EQ(image->GetGraphicClass(), nullptr);
    image->SetGraphicType(QStringLiteral("jpeg"));
    // The name stays as it was given, although the list of types spells it JPEG.
    EXPECT_EQ(image->GetGraphicType(), QStringLiteral("jpeg"));
    EXPECT_EQ(image->GetGraphicClass(), TJPEGImage::ClassInfo());
    EXPECT_FALSE(image->GetDirectDraw());
    image->SetGraphicType(QStringLiteral("Foo"));
    // An unregistered name is dropped without an error and the earlier type stays in force.
    EXPECT_EQ(image->GetGraphicType(), QStringLiteral("jpeg"));
    image->SetGraphicType(QStringLiteral("MetaFile"));
    EXPECT_TRUE(image->GetDirectDraw()) << "metafiles draw themselves";
    image->SetGraphicType(QStringLiteral("PNG"));
    // Direct drawing follows the type both ways: leaving MetaFile switches it off again.
    EXPECT_FALSE(image->GetDirectDraw());
}

TEST_F(ppCtrlsImageTest, DataPicturesComeFromEveryKindOfBinaryField)
{
    // The three rows are a PNG, a bitmap and an empty value, so one image object has to change the
    // class of its graphic from row to row and end up with none.
    for (TFieldType type : {ftBlob, ftGraphic}) {
        TPipelineTable table = ImageTable(type, {PngOf(12, 8), BmpOf(9, 4), QByteArray()});
        TppDBImage* image = DataImage(table.Pipeline, QStringLiteral("IMG"));
        EXPECT_EQ(image->GetPicture()->GetGraphic()->ClassType(), TPngImage::ClassInfo());
        EXPECT_EQ(image->GetPicture()->GetWidth(), 12);
        // The image isn't told of the move by the test. The next GetPicture has to give the new
        // row's picture by itself.
        table.Pipeline->Next();
        // Stops the test before the next check would go through a null pointer.
        ASSERT_NE(image->GetPicture()->GetGraphic(), nullptr);
        EXPECT_EQ(image->GetPicture()->GetGraphic()->ClassType(), TBitmap::ClassInfo())
            << "bitmaps come through the field's picture";
        EXPECT_EQ(image->GetPicture()->GetHeight(), 4);
        table.Pipeline->Next();
        EXPECT_EQ(image->GetPicture()->GetGraphic(), nullptr) << "an empty value is an empty picture";
    }
}

TEST_F(ppCtrlsImageTest, AGivenGraphicTypeReadsTheDataAsThatType)
{
    TPipelineTable table = ImageTable(ftBlob, {PngOf(3, 3)});
    TppDBImage* image = DataImage(table.Pipeline, QStringLiteral("IMG"));
    // A given type chooses the class without looking at the data. The imaging class for TIFF reads
    // the PNG bytes all the same, whereas the JPEG class below can't.
    image->SetGraphicType(QStringLiteral("TIFF"));
    EXPECT_EQ(image->GetPicture()->GetGraphic()->ClassType(), TWICImage::ClassInfo());
    image->SetGraphicType(QStringLiteral("JPEG"));
    EXPECT_EQ(image->GetPicture()->GetGraphic(), nullptr) << "PNG data read as JPEG fails outside printing";
}

TEST_F(ppCtrlsImageTest, UnreadableDataStopsAPrintAndIsEmptyOtherwise)
{
    // The first 60 bytes still hold the whole signature, so this one is recognised as PNG and
    // fails in the decoder. The plain text fails earlier, at detection. Both have to end the same
    // way.
    const QByteArray truncated = PngOf(30, 30).left(60);
    const struct {
        const char* Name;
        QByteArray Data;
    } cases[] = {{"undetectable", QByteArray("no picture here")}, {"truncated", truncated}};
    for (const auto& test : cases) {
        TPipelineTable table = ImageTable(ftBlob, {test.Data});
        TppDBImage* image = DataImage(table.Pipeline, QStringLiteral("IMG"));
        EXPECT_EQ(image->GetPicture()->GetGraphic(), nullptr) << test.Name;
        // From here on the same data has to raise an error instead of giving an empty picture.
        SetEnginePrinting(true);
        try {
            image->GetPicture();
            ADD_FAILURE() << test.Name << ": no error while printing";
        } catch (const EPrintError& error) {
            // Only the resource text has to be part of the message, so whatever stands around it
            // may change.
            EXPECT_TRUE(error.Message().contains(ppLoadStr(290))) << test.Name;
        }
        SetEnginePrinting(false);
        // The stop request outlasts the exception and the end of printing, so code that catches
        // the error can still see that the print was given up.
        EXPECT_TRUE(Report->TestEngine()->GetStopPrinting()) << test.Name;
        EXPECT_EQ(image->GetPicture()->GetGraphic(), nullptr) << test.Name;
        // Both cases share the fixture's engine, and a stop left set would make the second one
        // pass its check without setting it.
        Report->TestEngine()->SetStopPrinting(false);
    }
}

TEST_F(ppCtrlsImageTest, TextFieldsNameImageFilesThatMustBeRegularFiles)
{
    const QString folder = TestOutput::FilePath(QStringLiteral("images"));
    QDir().mkpath(folder);
    const QString png = folder + QStringLiteral("/logo.png");
    const QString broken = folder + QStringLiteral("/broken.png");
    const QString fifo = folder + QStringLiteral("/pipe.png");
    {
        // The block closes both files at its end, so their contents are on disk before an image
        // reads them.
        QFile file(png);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(PngOf(16, 10));
        QFile bad(broken);
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(PngOf(16, 10).left(50));
    }
    // A pipe left by an interrupted run would make mkfifo fail, because it refuses an existing
    // name.
    QFile::remove(fifo);
    // Opening a pipe that has no writer blocks a plain read, so this test would hang if the image
    // opened the path without looking at its kind first.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    QString windowsStyle = png;
    windowsStyle.replace(u'/', u'\\');

    // A width of 0 stands for an empty picture. The folder, the pipe and the endless device exist
    // but are not regular files, while the broken one is a regular file that fails in the decoder.
    const struct {
        QString FileName;
        int32_t Width;
    } cases[] = {
        {png, 16},
        {windowsStyle, 16},
        {folder + QStringLiteral("/missing.png"), 0},
        {folder, 0},
        {fifo, 0},
        {QStringLiteral("/dev/zero"), 0},
        {broken, 0},
        {QString(), 0},
    };
    QStringList names;
    for (const auto& test : cases)
        names << test.FileName;
    // The rows come from the names alone, and the image column stays unset.
    TPipelineTable table = ImageTable(ftBlob, {}, names);
    TppDBImage* image = DataImage(table.Pipeline, QStringLiteral("FILE"));
    for (const auto& test : cases) {
        // The engine isn't printing, so a file that can't be used shows as an empty picture and
        // raises nothing.
        EXPECT_EQ(image->GetPicture()->GetWidth(), test.Width) << test.FileName.toStdString();
        table.Pipeline->Next();
    }
    QFile::remove(fifo);
}

TEST_F(ppCtrlsImageTest, AHandlerOrAListenerSuppliesThePicture)
{
    TPipelineTable table = ImageTable(ftBlob, {PngOf(12, 8)});
    TppDBImage* image = DataImage(table.Pipeline, QStringLiteral("IMG"));
    TBitmap supplied;
    supplied.SetSize(5, 6);
    int calls = 0;
    // The handler has to fill the picture it is given. It gets no field data to start from, so the
    // 12 x 8 picture of the row must not have been loaded before.
    image->OnGetPicture = [&](TObject* Sender, TPicture* aPicture) {
        EXPECT_EQ(Sender, image);
        EXPECT_EQ(aPicture->GetGraphic(), nullptr) << "handed over empty";
        aPicture->SetGraphic(&supplied);
        ++calls;
    };
    EXPECT_EQ(image->GetPicture()->GetWidth(), 5) << "the handler comes before the field";
    EXPECT_EQ(calls, 1);
    // Automatic display is switched off first, so that once the handler is gone nothing is left to
    // supply a picture.
    image->SetAutoDisplay(false);
    image->OnGetPicture = nullptr;
    EXPECT_EQ(image->GetPicture()->GetGraphic(), nullptr) << "nothing loads without display or handler";

    // A listener of the picture event takes the handler's place.
    TppCommunicator listener(nullptr);
    TppEvents events;
    events.Include(static_cast<uint8_t>(ppevGetPicture));
    // The listener hears only the events in this set, so the set is filled before the listener is
    // attached.
    listener.SetEventNotifies(events);
    TPicture* heard = nullptr;
    listener.OnEventNotify = [&](TObject*, TppCommunicator*, int32_t aEventID, TraParamList* aParams) {
        ASSERT_EQ(aEventID, ppevGetPicture);
        TObject* value = nullptr;
        // The picture travels as the first event parameter, as a plain object pointer, hence the
        // cast afterwards.
        aParams->GetParamValue(0, &value);
        heard = dynamic_cast<TPicture*>(value);
        heard->SetGraphic(&supplied);
    };
    image->AddEventNotify(&listener);
    EXPECT_EQ(image->GetPicture()->GetHeight(), 6);
    // The listener was given the image's own picture object, so filling it needs no copying back.
    EXPECT_EQ(heard, image->GetPicture());
    // The listener is a local variable while the image lives on with the form, so it is detached
    // before it goes out of scope.
    image->RemoveEventNotify(&listener);
}

TEST_F(ppCtrlsImageTest, AutoSizeFollowsThePictureAndCollapsesWhenPrinting)
{
    auto* image = new TppImage(Tables.Form());
    EXPECT_EQ(image->GetspWidth(), 50);
    EXPECT_EQ(image->GetspHeight(), 50);
    image->SetAutoSize(true);
    TBitmap bitmap;
    bitmap.SetSize(120, 80);
    // Assigning the graphic is what triggers the resize: the size goes from the default 50 x 50 to
    // the bitmap's 120 x 80 with no further call.
    image->GetPicture()->SetGraphic(&bitmap);
    EXPECT_EQ(image->GetspWidth(), 120);
    EXPECT_EQ(image->GetspHeight(), 80);

    image->DSInclude(TppDesignStates{pppcDesigning});
    image->GetPicture()->SetGraphic(nullptr);
    EXPECT_EQ(image->GetspWidth(), 120) << "a designer keeps the size of an empty picture";
    image->DSExclude(TppDesignStates{pppcDesigning});
    // The picture is already empty, but the size is worked out when a graphic is assigned. Leaving
    // the design state alone isn't relied on to collapse the image.
    image->GetPicture()->SetGraphic(nullptr);
    EXPECT_EQ(image->GetmmWidth(), 0);
    EXPECT_EQ(image->GetmmHeight(), 0);
}

TEST_F(ppCtrlsImageTest, TheDrawCommandCarriesThePictureAndAnImageName)
{
    auto* image = new TppImage(Tables.Form());
    image->SetBand(Band);
    image->SetName(QStringLiteral("imgLogo"));
    TBitmap bitmap;
    bitmap.SetSize(4, 3);
    image->GetPicture()->SetGraphic(&bitmap);
    image->SetStretch(true);
    // Switching centring off shows in the command as left and top alignment.
    image->SetCenter(false);
    image->SetHyperlink(QStringLiteral("http://example.com"));
    image->SetPrintPosRect(TppRect{1000, 2000, 11000, 7000});
    TppDrawImage command(nullptr);
    // The bounds come from the printed rectangle, for instance a height of 7000 - 2000 = 5000.
    image->PropertiesToDrawCommand(&command);
    EXPECT_EQ(command.GetLeft(), 1000);
    EXPECT_EQ(command.GetHeight(), 5000);
    EXPECT_TRUE(command.GetStretch());
    EXPECT_EQ(command.GetAlignHorizontal(), ahLeft);
    EXPECT_EQ(command.GetAlignVertical(), avTop);
    EXPECT_EQ(command.GetHyperlink(), QStringLiteral("http://example.com"));
    EXPECT_EQ(command.GetPicture()->GetWidth(), 4);
    // A stored picture is named after the component and its image number.
    EXPECT_EQ(command.GetImageName(), QStringLiteral("imgLogo%1").arg(image->GetImageID()));
    image->SetHyperlinkEnabled(false);
    // A fresh command, because the first one already holds the link and would hide whether a
    // disabled one is left out.
    TppDrawImage unlinked(nullptr);
    image->PropertiesToDrawCommand(&unlinked);
    EXPECT_TRUE(unlinked.GetHyperlink().isEmpty());

    // Every data picture is an image of its own for the exporters.
    TPipelineTable table = ImageTable(ftBlob, {PngOf(2, 2)});
    TppDBImage* data = DataImage(table.Pipeline, QStringLiteral("IMG"));
    TppDrawImage first(nullptr);
    TppDrawImage second(nullptr);
    data->PropertiesToDrawCommand(&first);
    data->PropertiesToDrawCommand(&second);
    // The name is ppImage followed by a GUID in upper case without braces.
    const QRegularExpression guidName(QStringLiteral("^ppImage[0-9A-F]{8}-([0-9A-F]{4}-){3}[0-9A-F]{12}$"));
    EXPECT_TRUE(guidName.match(first.GetImageName()).hasMatch()) << first.GetImageName().toStdString();
    // The same row drawn twice still gets two names, so the name can't serve to recognise equal
    // pictures.
    EXPECT_NE(first.GetImageName(), second.GetImageName());
}

TEST_F(ppCtrlsImageTest, StoredPicturesSurviveTheComponentStream)
{
    auto* image = new TppImage(Tables.Form());
    image->SetName(QStringLiteral("imgStored"));
    image->SetBand(Band);
    TBitmap bitmap;
    bitmap.SetSize(6, 2);
    image->GetPicture()->SetGraphic(&bitmap);
    image->SetAlignHorizontal(ahRight);
    TMemoryStream stream;
    WriteComponentToStream(stream, image);
    // Writing leaves the position at the end, so the reader needs it put back.
    stream.SetPosition(0);
    // The copy has neither owner nor band, so what it holds afterwards comes from the stream or
    // from its own defaults.
    TppImage copy(nullptr);
    ReadComponentFromStream(stream, &copy);
    EXPECT_EQ(copy.GetPicture()->GetWidth(), 6);
    EXPECT_EQ(copy.GetAlignHorizontal(), ahRight);
    // The vertical alignment was never set on the original, so this is the default, which must
    // come through beside a changed horizontal one.
    EXPECT_EQ(copy.GetAlignVertical(), avCenter);
}

TEST_F(ppCtrlsImageTest, ScriptsReachPicturesByName)
{
    TPipelineTable table = ImageTable(ftBlob, {PngOf(2, 2)});
    TppDBImage* image = DataImage(table.Pipeline, QStringLiteral("IMG"));
    // Looked up by the object's runtime class. The properties checked below have to be found
    // through this one adapter.
    TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(image->ClassType());
    ASSERT_NE(adapter, nullptr);
    TraPropList props;
    adapter->GetPropList(image->ClassType(), props);
    EXPECT_GE(props.IndexOf(QStringLiteral("Center")), 0);
    EXPECT_GE(props.IndexOf(QStringLiteral("Picture")), 0);
    EXPECT_TRUE(adapter->SetPropValue(image, QStringLiteral("Center"), TraValue(false)));
    // Center has no value apart from the alignment: writing false through the script shows up as
    // left alignment.
    EXPECT_EQ(image->GetAlignHorizontal(), ahLeft);
    // Starts as true, so the check for false also proves that the getter wrote to it.
    bool stretch = true;
    EXPECT_TRUE(adapter->GetPropValue(image, QStringLiteral("Stretch"), &stretch));
    EXPECT_FALSE(stretch);
    TraPropRec rec;
    ASSERT_TRUE(adapter->GetPropRec(image->ClassType(), QStringLiteral("OnGetPicture"), rec));
    const auto params = adapter->GetParams(QStringLiteral("OnGetPicture"));
    // The handler's Sender isn't among the parameters that scripts are told of, so the picture is
    // number 0.
    ASSERT_EQ(params->GetParamCount(), 1);
    EXPECT_EQ(params->GetParam(0)->Name, QStringLiteral("aPicture"));
    EXPECT_EQ(params->GetParam(0)->ParamClassType, TPicture::ClassInfo());
}

// What ImageMagick reads from the file: the detector's type name for its
// format and the sizes of its images (an icon's any of them, other files'
// first); nothing when it cannot read the file whole or has a format the
// detector does not name (cursors, metafiles it has no reader for).
std::optional<std::pair<QString, QStringList>> ImageMagickReading(const QString& aFileName)
{
    // The format prints one line per image in the file, so an icon with several sizes gives
    // several lines.
    const std::optional<QString> output = RunTool(
        QStringLiteral("convert"), {QStringLiteral("-regard-warnings"), aFileName, QStringLiteral("-format"),
                                    QStringLiteral("%m %wx%h\n"), QStringLiteral("info:")});
    const QStringList frames = output ? output->split(u'\n', Qt::SkipEmptyParts) : QStringList();
    // No output means no reference: the caller then leaves out the comparison for this file and
    // doesn't fail.
    if (frames.isEmpty())
        return std::nullopt;
    const QString format = frames[0].section(u' ', 0, 0);
    // The three bitmap names all map to the detector's single type.
    static const QHash<QString, QString> types = {
        {"BMP", "Bitmap"}, {"BMP2", "Bitmap"}, {"BMP3", "Bitmap"}, {"ICO", "Icon"},
        {"JPEG", "JPEG"},  {"PNG", "PNG"},     {"GIF", "GIF"},     {"TIFF", "TIFF"}};
    if (!types.contains(format))
        return std::nullopt;
    QStringList sizes;
    // An icon holds several sizes and the picture may show a different one than the first, so all
    // of them are accepted. Other formats are compared by their first image.
    for (const QString& frame : format == QLatin1String("ICO") ? frames : frames.mid(0, 1))
        sizes << frame.section(u' ', 1, 1);
    return std::pair{types.value(format), sizes};
}

// Every file of the corpus folder goes into a BLOB column and comes back
// through a data image that detects its type. The default corpus was made
// with ImageMagick (BMP v3 and v5, JPEG, PNG, GIF, TIFF in both byte orders,
// an icon) beside broken files (cut short, empty, text, random bytes).
TEST_F(ppCtrlsImageTest, TheImageCorpusReadsThroughADatasetPipeline)
{
    QString folder = qEnvironmentVariable("VELMIRA_IMAGE_CORPUS");
    // Remembers that no folder was given, since the exact list at the end holds for the default
    // corpus only. An empty variable counts as not set.
    const bool ownCorpus = folder.isEmpty();
    if (ownCorpus)
        folder = TestOutput::DataPath(QStringLiteral("images/corpus"));
    // Sorted by name, because the table's rows, the loop below and the expected list all have to
    // run in the same order.
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << folder.toStdString();
    std::vector<QByteArray> images;
    for (const QString& file : files)
        images.push_back(ReadFile(folder + u'/' + file));
    // One row per file, so the loop can step through the files and the pipeline together.
    TPipelineTable table = ImageTable(ftBlob, images);
    TppDBImage* image = DataImage(table.Pipeline, QStringLiteral("IMG"));
    ASSERT_EQ(image->GetGraphicType(), QStringLiteral("AutoDetect"));

    QStringList lines;
    for (const QString& file : files) {
        // The type comes from the raw field bytes and the size from the image, so a line can show
        // a type that was recognised beside a picture that could not be read.
        TMemoryStream stream;
        table.Pipeline->GetFieldAsStream(QStringLiteral("IMG"), stream);
        stream.SetPosition(0);
        const QString type = TppGraphicDetector::GetGraphicType(stream);
        TPicture* picture = image->GetPicture();
        // An empty picture reports 0 x 0, which is how broken files appear in the list.
        const QString size = QStringLiteral("%1x%2").arg(picture->GetWidth()).arg(picture->GetHeight());
        lines << file + u'\t' + type + u'\t' + size;
        if (const auto reference = ImageMagickReading(folder + u'/' + file)) {
            EXPECT_EQ(type, reference->first) << file.toStdString();
            EXPECT_TRUE(reference->second.contains(size))
                << file.toStdString() << ": " << size.toStdString() << " against ImageMagick's "
                << reference->second.join(u',').toStdString();
        }
        // Must run once for every file, whether or not there was a reference. Otherwise the later
        // names would be matched with the wrong rows.
        table.Pipeline->Next();
    }
    // Written before the list is compared, so the result can be looked at when the comparison
    // fails and for a corpus that has no expected list.
    QFile output(TestOutput::FilePath(QStringLiteral("image-corpus.txt")));
    ASSERT_TRUE(output.open(QIODevice::WriteOnly | QIODevice::Truncate));
    output.write((lines.join(u'\n') + u'\n').toUtf8());

    if (ownCorpus) {
        // Cut files keep the type found from their first bytes: truncated.jpg is JPEG with 0x0.
        // Files without a known signature, the empty one among them, are unknown with 0x0.
        EXPECT_EQ(lines, (QStringList{"bitmap-v3.bmp\tBitmap\t40x30", "bitmap-v5.bmp\tBitmap\t41x31",
                                      "chart.gif\tGIF\t44x34", "empty.bin\tunknown\t0x0",
                                      "huge-text-chunk.png\tPNG\t0x0", "icon.ico\tIcon\t32x32",
                                      "logo.png\tPNG\t43x33", "notes.txt\tunknown\t0x0", "photo.jpg\tJPEG\t42x32",
                                      "random.bin\tunknown\t0x0", "scan-ii.tif\tTIFF\t45x35",
                                      "scan-mm.tif\tTIFF\t46x36", "short-header.bmp\tBitmap\t0x0",
                                      "truncated.jpg\tJPEG\t0x0", "truncated.png\tPNG\t0x0"}));
    }
}
