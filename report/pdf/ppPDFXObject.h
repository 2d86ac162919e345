#pragma once
// Pictures are stored once per document as image XObjects and painted on
// pages by name. An XObject builds its whole text (dictionary and compressed
// stream) when it is added, into memory or, with CacheImages off, into a
// temporary file of its own, and is copied into the file when the job ends.
// The image manager keeps one entry per image use per page, for the pages'
// resources and for reusing an image by name.

#include "report/pdf/ppPDFObject.h"

#include <QString>

class THeldTempFile;

#include <memory>
#include <vector>

class TBitmap;
class TppDrawText;
class TppPDFXref;
class TppZLibCompressor;

struct TppPDFImage {
    bool FirstImage = false;
    QString ImageName;
    int32_t ImagePage = 0;
    int32_t ReferenceNumber = 0;
    bool Transparent = false;
};

class TppPDFImageManager {
public:
    void AddImage(const TppPDFImage& aImage) { FImages.push_back(aImage); }
    void Clear() { FImages.clear(); }
    int32_t GetPDFImageCount() const { return static_cast<int32_t>(FImages.size()); }
    const TppPDFImage& GetPDFImageForIndex(int32_t aIndex) const { return FImages[aIndex]; }
    bool ImageExists(const QString& aImageName) const { return ImageReferenceForName(aImageName) != 0; }
    // The number of the last entry of the name, 0 when there is none.
    int32_t ImageReferenceForName(const QString& aImageName) const;

private:
    std::vector<TppPDFImage> FImages;
};

class TppPDFXObject : public TppPDFObject {
public:
    // The data is compressed by the document's compressor.
    explicit TppPDFXObject(TppZLibCompressor& aCompressor);
    // Deletes its own temporary file, and only that.
    ~TppPDFXObject() override;

    // Builds the object's text into its buffer.
    void Write(TStream* aOutputStream, int32_t aReferenceNumber) override;
    // Copies the buffer to the output at the position, the object's offset.
    void SaveXObject();

    void SetPDFSettings(TppPDFSettings* aValue) { FPDFSettings->Assign(aValue); }
    TppPDFSettings* GetPDFSettings() const { return FPDFSettings.get(); }
    // The size the XObject is painted at, in points.
    double Width = 0;
    double Height = 0;

protected:
    // The dictionary lines after "/Type /XObject", each with CR LF.
    virtual QByteArray DictionaryLines() = 0;
    // The stream's data before compression.
    virtual QByteArray RawData() = 0;
    virtual QByteArray Filter() const { return "/FlateDecode"; }

private:
    TppZLibCompressor& FCompressor;
    std::unique_ptr<TppPDFSettings> FPDFSettings;
    std::unique_ptr<TStream> FBuffer;
    // Held while the file lives: a later run sweeps it only once this run is gone.
    std::unique_ptr<THeldTempFile> FTempFileHold;
};

class TppPDFXObjectImage : public TppPDFXObject {
public:
    explicit TppPDFXObjectImage(TppZLibCompressor& aCompressor) : TppPDFXObject(aCompressor) {}

    // Not owned; read (and with ScaleImages possibly replaced by a scaled
    // copy) while the object is added.
    TBitmap* Bitmap = nullptr;
    QString Name;
    bool Stretch = false;
    bool Transparent = false;
    bool Mask = false;

protected:
    QByteArray DictionaryLines() override;
    QByteArray RawData() override;
    // JPEG data is deflated as well.
    QByteArray Filter() const override;

private:
    bool UseJpeg() const;
    // 4-bit bitmaps scaled to screen size are stored as grey bytes.
    bool GreyBytes() const;
    void ScaleToPaintedSize();
};

// The appearance of a form field: the field's text drawn by the text
// renderer into a form XObject of the field's size, built when added.
class TppPDFXObjectForm : public TppPDFXObject {
public:
    TppPDFXObjectForm(const TppDrawText& aDrawText, TppPDFXref& aXref);

    void Write(TStream* aOutputStream, int32_t aReferenceNumber) override;

    // The "on" appearance of a check box.
    bool State = true;

protected:
    QByteArray DictionaryLines() override;
    QByteArray RawData() override { return FAppearance; }

private:
    const TppDrawText& FDrawText;
    TppPDFXref& FPDFXRef;
    QByteArray FAppearance;
};
