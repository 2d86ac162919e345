// The GDI+ binding over the platform's library: every entry point bound and
// GDI+ started, encoders found by MIME type, and a library short of one
// entry point left unavailable.

#include "lookandfeel/qeGDIPlusAPI.h"
#include "lookandfeel/qeGDIPlusClasses.h"

#include <gtest/gtest.h>

namespace {

// The library the loader answers for the scope's life; the switched-off
// platform library after it.
class LibraryScope {
public:
    explicit LibraryScope(const TGdiPlusExports* library)
    {
        GPUnloadLibrary();
        GPSetLibraryLoader([library] { return library; });
    }
    ~LibraryScope()
    {
        GPUnloadLibrary();
        GPSetLibraryLoader({});
    }
};

TEST(qeGDIPlusBinding, ThePlatformsLibraryBindsAndStarts)
{
    LibraryScope scope(&GdiPlusExports());
    EXPECT_EQ(GPEntryNames().size(), 109u);
    ASSERT_TRUE(GPCheckAvailable(false));
    const int32_t attempts = GPLoadAttempts();
    EXPECT_TRUE(GPCheckAvailable(false));
    EXPECT_EQ(GPLoadAttempts(), attempts); // not loaded again while available
    const struct {
        const char* Mime;
        uint32_t Clsid; // first field of the encoder's class
    } encoders[] = {{"image/bmp", 0x557cf400}, {"IMAGE/PNG", 0x557cf406}, {"image/JPEG", 0x557cf401},
                    {"image/tiff", 0x557cf405}, {"image/gif", 0x557cf402}};
    for (const auto& e : encoders) {
        QUuid id;
        EXPECT_EQ(GPFindEncoderByMimeType(QString::fromLatin1(e.Mime), id), Ok) << e.Mime;
        EXPECT_EQ(id.data1, e.Clsid) << e.Mime;
    }
    QUuid none;
    EXPECT_EQ(GPFindEncoderByMimeType(QStringLiteral("image/x-unknown"), none), GenericError);
    EXPECT_TRUE(none.isNull());
    // A call through the binding, status checked.
    GpBitmap* bitmap = GPCreateBitmap(3, 2);
    UINT width = 0;
    GPCheckStatus(GP_CALL(GdipGetImageWidth)(bitmap, &width));
    EXPECT_EQ(width, 3u);
    GPCheckStatus(GP_CALL(GdipDisposeImage)(bitmap));
    try {
        GPCheckStatus(GP_CALL(GdipDisposeImage)(bitmap));
        FAIL() << "disposing twice went through";
    } catch (const EqeGdipException& e) {
        EXPECT_EQ(e.Status(), InvalidParameter);
    }
    EXPECT_THROW(GPCreateBitmap(0, 2), EqeGdipException);
}

TEST(qeGDIPlusBinding, ALibraryShortOfOneEntryPointStaysUnavailable)
{
    TGdiPlusExports shortOne = GdiPlusExports();
    shortOne.erase(QStringLiteral("GdipDrawCachedBitmap"));
    LibraryScope scope(&shortOne);
    EXPECT_FALSE(GPCheckAvailable(false));
    EXPECT_THROW(GPBoundEntry("GdipAlloc"), EqeGdipException);
    EXPECT_THROW(GPCheckAvailable(true), EqeException);
}

} // namespace
