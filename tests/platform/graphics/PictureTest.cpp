/*
 * Loads, copies, saves and streams pictures and checks which graphic class each path ends up with.
 * A load picks a class from the extension or the leading bytes of the content, and the tests read
 * that choice back through ClassOf. Fixtures are read from the test data folder, and whatever a
 * test writes goes to the output folder. The table of formats is shared by the whole process, so
 * the registry test, which adds a class of its own and removes the bitmap formats, has to put the
 * bitmap entries back before it ends.
 */
#include "platform/graphics/Picture.h"

#include "platform/graphics/ImageCodecs.h"
#include "platform/rtl/Exceptions.h"
#include "tests/support/TestOutput.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

QString FixturePath(const QString& name) { return TestOutput::DataPath(QStringLiteral("images/") + name); }

// A copy of a fixture under another name, for choosing by extension.
QString CopyAs(const QString& fixture, const QString& name)
{
    const QString path = TestOutput::FilePath(name);
    // QFile::copy refuses to overwrite, so a copy left by an earlier run has to go first. When
    // there is none, remove just returns false, which is ignored.
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(FixturePath(fixture), path));
    return path;
}

QString ClassOf(const TPicture& picture)
{
    // An empty picture has a null graphic; "nil" lets a comparison fail with a readable value
    // instead of dereferencing it.
    return picture.GetGraphic() ? picture.GetGraphic()->ClassName() : QStringLiteral("nil");
}

// A graphic class of the kind a later unit registers: known by
// its extension and by a signature of its own.
class TTestGraphic : public TGraphic {
    VELMIRA_CLASS(TTestGraphic, TGraphic)

public:
    TTestGraphic() = default;
    // The width is the number of bytes read, so a test can tell from it that the content really
    // arrived: "TEST content" gives 12.
    int32_t GetWidth() const override { return int32_t(FData.size()); }
    int32_t GetHeight() const override { return 1; }
    bool GetEmpty() const override { return FData.isEmpty(); }
    void LoadFromStream(TStream& stream) override
    {
        // The bytes are in place before Changed is called, so a listener that asks for the width
        // at that moment gets the new one.
        FData = ReadGraphicBytes(stream);
        Changed(this);
    }
    void SaveToStream(TStream& stream) override { stream.WriteBuffer(FData.constData(), FData.size()); }
    void Draw(TCanvas&, const TRect&) override {}
    void Assign(TPersistent* source) override
    {
        // A source of the same class hands over its bytes. Anything else, a null source included
        // because dynamic_cast then yields null, is left to the base class.
        if (auto* other = dynamic_cast<TTestGraphic*>(source))
            FData = other->FData;
        else
            inherited::Assign(source);
    }

private:
    QByteArray FData;
};

VELMIRA_CLASS_INFO(TTestGraphic, table) {}

// Matches on the first four bytes; content shorter than that is simply not a match.
bool IsTestContent(const QByteArray& head) { return head.startsWith("TEST"); }

} // namespace

TEST(Picture, LoadsByExtensionIgnoringCase)
{
    struct Case {
        const char* Fixture;
        const char* Name;
        const char* Class;
    };
    const Case cases[] = {
        {"bmp/info-24bit.bmp", "a.BMP", "TBitmap"},     {"jpeg/baseline.jpg", "b.JpG", "TJPEGImage"},
        {"jpeg/baseline.jpg", "c.jpeg", "TJPEGImage"},  {"png/rgba.png", "d.Png", "TPngImage"},
        {"gif/opaque.gif", "e.GIF", "TGIFImage"},       {"tiff/rgb.tif", "f.TIFF", "TWICImage"},
        {"tiff/rgb.tif", "g.tif", "TWICImage"},         {"icon/sizes.ico", "h.ico", "TIcon"},
        // The content decides when it plainly is another format, or when
        // the extension is unknown.
        {"png/rgb.png", "i.jpg", "TPngImage"},          {"gif/opaque.gif", "j.dat", "TGIFImage"},
        {"jpeg/gray.jpg", "k", "TJPEGImage"},
    };
    // A new picture for each case, so the class found cannot be left over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPicture picture;
        const QString path = CopyAs(QString::fromLatin1(c.Fixture), QString::fromLatin1(c.Name));
        picture.LoadFromFile(path);
        EXPECT_EQ(ClassOf(picture), QString::fromLatin1(c.Class));
        // A positive width shows that the content was read, not merely that a graphic of the right
        // class was created.
        EXPECT_GT(picture.GetWidth(), 0);
        EXPECT_TRUE(QFile::exists(path)); // the name, case and all, is left alone
    }
}

TEST(Picture, LoadFailuresNameTheProblem)
{
    // One picture goes through all the failing loads. It starts empty, so the null graphic checked
    // at the end shows that none of them left a half-read graphic behind.
    TPicture picture;
    QFile text(TestOutput::FilePath(QStringLiteral("notes.xyz")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("plain text");
    text.close();
    // Caught by hand because the message matters as well as the type. An exception of another type
    // passes the handler and fails the test.
    try {
        picture.LoadFromFile(text.fileName());
        ADD_FAILURE() << "no exception";
    } catch (const EInvalidGraphic& error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("Extensão de arquivo de imagem desconhecida (.xyz)"));
    }
    EXPECT_THROW(picture.LoadFromFile(TestOutput::FilePath(QStringLiteral("missing.png"))), EFOpenError);

    const QByteArray png = [] {
        QFile file(FixturePath(QStringLiteral("png/rgb.png")));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    QFile cut(TestOutput::FilePath(QStringLiteral("cut.png")));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // The first half keeps the PNG signature, so the file is still taken for a PNG and fails
    // later, while being decoded. That is why the message names the format rather than the
    // extension.
    cut.write(png.left(png.size() / 2));
    cut.close();
    try {
        picture.LoadFromFile(cut.fileName());
        ADD_FAILURE() << "no exception";
    } catch (const EInvalidGraphic& error) {
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("PNG inválido: ")))
            << error.what();
    }
    EXPECT_EQ(picture.GetGraphic(), nullptr);
}

TEST(Picture, RegistryTakesNewFormatsByExtensionAndContent)
{
    // Lookups ignore case and a leading dot, and class names are matched without regard to case
    // too.
    EXPECT_EQ(GraphicClassForExtension(QStringLiteral(".JPG")), TJPEGImage::ClassInfo());
    EXPECT_EQ(GraphicClassForExtension(QStringLiteral("xpic")), nullptr);
    EXPECT_EQ(GraphicClassByName(QStringLiteral("tpngimage")), TPngImage::ClassInfo());

    // Registered in capitals, but found and listed below as "xpic": the table keeps extensions in
    // lower case.
    TPicture::RegisterFileFormat(QStringLiteral("XPIC"), QStringLiteral("Metarquivos"), TTestGraphic::ClassInfo());
    RegisterGraphicSignature(TTestGraphic::ClassInfo(), IsTestContent);
    EXPECT_EQ(GraphicClassForExtension(QStringLiteral("xpic")), TTestGraphic::ClassInfo());
    const auto formats = GraphicFileFormats();
    EXPECT_TRUE(std::any_of(formats.begin(), formats.end(), [](const TGraphicFileFormat& format) {
        return format.Extension == QStringLiteral("xpic") && format.Description == QStringLiteral("Metarquivos");
    }));

    // No class was registered here for "bin", so the choice falls to the content, through
    // IsTestContent.
    QFile file(TestOutput::FilePath(QStringLiteral("drawing.bin")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("TEST content");
    file.close();
    TPicture picture;
    picture.LoadFromFile(file.fileName());
    EXPECT_EQ(ClassOf(picture), QStringLiteral("TTestGraphic"));
    EXPECT_EQ(picture.GetWidth(), 12);
    // Any graphic converts to a bitmap of its size.
    EXPECT_EQ(picture.GetBitmap()->GetWidth(), 12);

    // Registering an extension again gives it the new class.
    TPicture::RegisterFileFormat(QStringLiteral("xpic"), QStringLiteral("Bitmap"), TBitmap::ClassInfo());
    EXPECT_EQ(GraphicClassForExtension(QStringLiteral("xpic")), TBitmap::ClassInfo());
    TPicture::UnregisterGraphicClass(TTestGraphic::ClassInfo());
    // Unregistering a class drops its signature along with its extensions, so the same bytes no
    // longer match.
    EXPECT_EQ(GraphicClassForContent("TEST"), nullptr);
    UnregisterGraphicFormats(TBitmap::ClassInfo());
    EXPECT_EQ(GraphicClassForExtension(QStringLiteral("bmp")), nullptr);
    // Puts back what the line above took away, extension and signature both. Without this, later
    // tests in the same process that load .bmp fixtures would depend on a format that is gone.
    TPicture::RegisterFileFormat(QStringLiteral("bmp"), QStringLiteral("Bitmaps"), TBitmap::ClassInfo());
    RegisterGraphicSignature(TBitmap::ClassInfo(), [](const QByteArray& head) { return head.startsWith("BM"); });
    EXPECT_THROW(TPicture::RegisterFileFormat(QStringLiteral("x"), QStringLiteral("x"), TPicture::ClassInfo()),
                 EInvalidGraphic);
}

TEST(Picture, AnnouncesChangesOfItsGraphic)
{
    TPicture picture;
    int changes = 0;
    // The sender has to be the picture, even when the change began in the graphic it holds.
    picture.OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, &picture);
        ++changes;
    };
    TBitmap bitmap(3, 2);
    picture.SetGraphic(&bitmap);
    EXPECT_EQ(changes, 1);
    EXPECT_NE(picture.GetGraphic(), &bitmap); // a copy
    // Resizing the held bitmap directly still reaches the picture's OnChange, and the picture's
    // width follows its graphic.
    picture.GetBitmap()->SetSize(5, 5);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(picture.GetWidth(), 5);
    picture.SetGraphic(nullptr);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(picture.GetWidth(), 0);

    // Asking a PNG picture for its bitmap converts it, quietly.
    picture.LoadFromFile(FixturePath(QStringLiteral("png/rgba.png")));
    EXPECT_EQ(changes, 4);
    // The conversion replaces the PNG with a bitmap but raises no event, so the count stays at 4.
    // The PNG's alpha survives as afDefined, and a second call returns the same object instead of
    // converting again.
    TBitmap* converted = picture.GetBitmap();
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(ClassOf(picture), QStringLiteral("TBitmap"));
    EXPECT_EQ(converted->GetAlphaFormat(), afDefined);
    EXPECT_EQ(picture.GetBitmap(), converted);
}

TEST(Picture, AssignsCopiesAndSavesInTheGraphicsFormat)
{
    TPicture source;
    source.LoadFromFile(FixturePath(QStringLiteral("gif/transparent.gif")));
    TPicture copy;
    copy.Assign(&source);
    EXPECT_EQ(ClassOf(copy), QStringLiteral("TGIFImage"));
    EXPECT_NE(copy.GetGraphic(), source.GetGraphic());
    // A graphic can be assigned from a picture: the PNG takes over the GIF inside it, 6 pixels
    // wide.
    TPngImage png;
    png.Assign(&source);
    EXPECT_EQ(png.GetWidth(), 6);
    copy.Assign(nullptr);
    EXPECT_EQ(copy.GetGraphic(), nullptr);

    const QString saved = TestOutput::FilePath(QStringLiteral("saved.gif"));
    source.SaveToFile(saved);
    TPicture reloaded;
    reloaded.LoadFromFile(saved);
    EXPECT_EQ(ClassOf(reloaded), QStringLiteral("TGIFImage"));

    TBytesStream stream;
    source.SaveToStream(stream);
    // Writing leaves the position at the end, so the stream is rewound before reading. With no
    // file name to go by, LoadFromStream has only the content to choose from.
    stream.SetPosition(0);
    reloaded.LoadFromStream(stream);
    EXPECT_EQ(ClassOf(reloaded), QStringLiteral("TGIFImage"));
    TBytesStream unknown(QByteArray("????"));
    EXPECT_THROW(reloaded.LoadFromStream(unknown), EInvalidGraphic);
}

// The data is one length byte, the class name, then the graphic's own data. For a TBitmap that
// makes 1 + 7 + 4 bytes plus the length of the fixture file, so the image is stored at its
// original size.
TEST(Picture, DataNamesTheClassThenTheGraphicsData)
{
    struct Case {
        const char* Fixture;
        const char* Class;
        // True where four more bytes stand between the name and the image data.
        bool Sized;
    };
    const Case cases[] = {{"bmp/info-24bit.bmp", "TBitmap", true},
                          {"jpeg/baseline.jpg", "TJPEGImage", true},
                          {"png/rgb.png", "TPngImage", false},
                          {"icon/sizes.ico", "TIcon", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Class);
        TPicture picture;
        picture.LoadFromFile(FixturePath(QString::fromLatin1(c.Fixture)));
        TBytesStream data;
        picture.WriteData(data);
        const QByteArray bytes = data.GetBytes();
        const QByteArray name(c.Class);
        EXPECT_EQ(bytes.at(0), char(name.size()));
        EXPECT_EQ(bytes.mid(1, name.size()), name);
        EXPECT_EQ(bytes.size(), 1 + name.size() + (c.Sized ? 4 : 0) + QFile(FixturePath(QString::fromLatin1(c.Fixture))).size());
        data.SetPosition(0);
        TPicture read;
        read.ReadData(data);
        EXPECT_EQ(ClassOf(read), QString::fromLatin1(c.Class));
        EXPECT_EQ(read.GetWidth(), picture.GetWidth());
    }
    TPicture empty;
    TBytesStream data;
    empty.WriteData(data);
    // An empty picture is a name of length zero and nothing after it.
    EXPECT_EQ(data.GetBytes(), QByteArray(1, '\0'));
    // The escape ends at the T, which is no hex digit, so this is a length of 5 and a five-letter
    // name, 6 bytes in all. The name belongs to no registered class.
    TBytesStream unknown(QByteArray("\x05TFoo!", 6));
    EXPECT_THROW(empty.ReadData(unknown), EInvalidGraphic);
}
