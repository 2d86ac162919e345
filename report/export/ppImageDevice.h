#pragma once
// The page image devices: each page becomes a picture file of its own,
// named after FileName with the page number added ("BMP", "JPEG", "GIF",
// "PNG"). A graphics device renders the page onto the device's bitmap,
// which is then saved in the device's format.

#include "platform/graphics/Region.h"
#include "report/foundation/ppFileDevice.h"

#include <functional>
#include <memory>

class TBitmap;
class TCanvas;
class TGraphic;
class TGIFImage;
class TJPEGImage;
class TMetafile;
class TMetafileCanvas;
class TPngImage;
class TppGraphicsDevice;
class TRasterImage;

class TppImageDevice : public TppFileDevice {
    VELMIRA_CLASS(TppImageDevice, TppFileDevice)

public:
    explicit TppImageDevice(TComponent* aOwner);
    ~TppImageDevice() override;

    const QString& GetImageFileName() const { return FImageFileName; }
    void SetImageFileName(const QString& aValue) { FImageFileName = aValue; }
    double GetScale() const { return FScale; }
    void SetScale(double aValue) { FScale = aValue; }
    virtual TCanvas* GetCanvas() = 0;

    // After ImageFileName was built; may change it.
    std::function<void(TObject* Sender)> OnAssignFileName;
    // After each page's image was saved: into the caller's stream at once,
    // else once every page's file is in place, in page order.
    TppSaveImageEvent OnSaveImage;

protected:
    // No file at job start: FileName is the pattern of the page files.
    TStream* CreateOutputStream() override { return nullptr; }
    void SavePageToFile(TppPage* aPage) override;
    // FileName with "_" and the page number before the name's extension
    // (in front of a name without one); the folder stays as it is.
    virtual void AssignImageFileName(TppPage* aPage);
    virtual void PrepareImage(TppPage* aPage) = 0;
    virtual void SaveImage(const QString& aFileName) = 0;
    // The page's paper in screen pixels times Scale, truncated; EPrintError
    // for a scale that is not positive or an image too large to draw.
    TSize ScaledPaperSize(TppPage* aPage) const;
    // Onto the caller's stream when one was given, else into the file.
    void SaveGraphic(TGraphic& aGraphic, const QString& aFileName);
    // A page's file, in place once the whole export is written.
    void SaveFile(const QByteArray& aBytes, const QString& aFileName);
    // The picture the graphics device takes as its page image.
    virtual TBitmap* GetPageImage() const = 0;

private:
    class TImageGraphicsDevice;

    std::unique_ptr<TImageGraphicsDevice> FGraphicsDevice;
    QString FImageFileName;
    double FScale = 1.0;
};

class TppBMPDevice : public TppImageDevice {
    VELMIRA_CLASS(TppBMPDevice, TppImageDevice)

public:
    explicit TppBMPDevice(TComponent* aOwner);
    ~TppBMPDevice() override;

    static QString DeviceName() { return QStringLiteral("BMP"); }
    QString DefaultExt() const override { return QStringLiteral("bmp"); }
    QString DefaultExtFilter() const override;
    QString DeviceDescription(int32_t aLanguageIndex) const override;

    TBitmap* GetBitmap() const { return FBitmap.get(); }
    TCanvas* GetCanvas() override;

protected:
    // Filled, then sized to the page.
    void PrepareImage(TppPage* aPage) override;
    void SaveImage(const QString& aFileName) override;
    TBitmap* GetPageImage() const override { return FBitmap.get(); }
    // The bitmap's pixels in the format, saved.
    void SaveAs(TRasterImage& aImage, const QString& aFileName);

private:
    std::unique_ptr<TBitmap> FBitmap;
};

class TppJPGDevice : public TppBMPDevice {
    VELMIRA_CLASS(TppJPGDevice, TppBMPDevice)

public:
    explicit TppJPGDevice(TComponent* aOwner);
    ~TppJPGDevice() override;

    static QString DeviceName() { return QStringLiteral("JPEG"); }
    QString DefaultExt() const override { return QStringLiteral("jpg"); }
    QString DefaultExtFilter() const override;
    QString DeviceDescription(int32_t aLanguageIndex) const override;
    TJPEGImage* GetJPEG() const { return FJPEG.get(); }

protected:
    void SaveImage(const QString& aFileName) override;

private:
    std::unique_ptr<TJPEGImage> FJPEG;
};

class TppGIFDevice : public TppBMPDevice {
    VELMIRA_CLASS(TppGIFDevice, TppBMPDevice)

public:
    explicit TppGIFDevice(TComponent* aOwner);
    ~TppGIFDevice() override;

    static QString DeviceName() { return QStringLiteral("GIF"); }
    QString DefaultExt() const override { return QStringLiteral("gif"); }
    QString DefaultExtFilter() const override { return QStringLiteral("GIF (*.gif)|*.gif"); }
    QString DeviceDescription(int32_t aLanguageIndex) const override;
    TGIFImage* GetGIF() const { return FGIF.get(); }

protected:
    void SaveImage(const QString& aFileName) override;

private:
    std::unique_ptr<TGIFImage> FGIF;
};

class TppPNGDevice : public TppBMPDevice {
    VELMIRA_CLASS(TppPNGDevice, TppBMPDevice)

public:
    explicit TppPNGDevice(TComponent* aOwner);
    ~TppPNGDevice() override;

    static QString DeviceName() { return QStringLiteral("PNG"); }
    QString DefaultExt() const override { return QStringLiteral("png"); }
    QString DefaultExtFilter() const override { return QStringLiteral("PNG (*.png)|*.png"); }
    QString DeviceDescription(int32_t aLanguageIndex) const override;
    TPngImage* GetPNG() const { return FPNG.get(); }

protected:
    void SaveImage(const QString& aFileName) override;

private:
    std::unique_ptr<TPngImage> FPNG;
};

// Each page as a metafile: enhanced for a file named ".emf" (any case),
// else a placeable Windows metafile.
class TppMetafileDevice : public TppImageDevice {
    VELMIRA_CLASS(TppMetafileDevice, TppImageDevice)

public:
    explicit TppMetafileDevice(TComponent* aOwner);
    ~TppMetafileDevice() override;

    static QString DeviceName() { return QStringLiteral("Metafile"); }
    QString DefaultExt() const override { return QStringLiteral("emf"); }
    QString DefaultExtFilter() const override;
    QString DeviceDescription(int32_t) const override { return QStringLiteral("Metafile"); }

    TMetafile* GetMetafile() const { return FMetafile.get(); }
    // A recording canvas over the metafile, made on first use.
    TCanvas* GetCanvas() override;

protected:
    // Cleared and sized to the page.
    void PrepareImage(TppPage* aPage) override;
    // The recording ends (the canvas goes), then the metafile is saved.
    void SaveImage(const QString& aFileName) override;
    TBitmap* GetPageImage() const override { return FFrame.get(); }

private:
    std::unique_ptr<TMetafile> FMetafile;
    std::unique_ptr<TMetafileCanvas> FCanvas;
    // An undrawn 1-bit picture of the page's size: the graphics device
    // centres the page in its page image, and this keeps it at the origin.
    std::unique_ptr<TBitmap> FFrame;
};

void RegisterImageDevices();
