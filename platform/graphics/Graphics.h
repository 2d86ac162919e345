#pragma once
// TGraphic, the common ground of bitmaps, icons, metafiles and the
// compressed image formats, and the registry of graphic file formats that
// TPicture picks a class from: by the file's extension, or by the first bytes
// of its content.

#include "platform/core/Classes.h"
#include "platform/graphics/Dib.h"
#include "platform/graphics/Region.h"
#include "platform/rtl/Streams.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TCanvas;
using TGraphicClass = TClass;

class TGraphic : public TPersistent {
    VELMIRA_CLASS(TGraphic, TPersistent)

public:
    TGraphic() = default;
    ~TGraphic() override;

    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    void SetWidth(int32_t value) { SetSize(value, GetHeight()); }
    void SetHeight(int32_t value) { SetSize(GetWidth(), value); }
    // Graphics whose size follows from their content refuse a new one
    // (EInvalidGraphicOperation); bitmaps and icons override this.
    virtual void SetSize(int32_t width, int32_t height);
    virtual bool GetEmpty() const = 0;
    virtual bool GetTransparent() const { return FTransparent; }
    virtual void SetTransparent(bool value);
    bool GetModified() const { return FModified; }
    // Setting it announces a change (OnChange); clearing it only resets the flag.
    void SetModified(bool value);

    // Reads the file through LoadFromStream; EFOpenError for a file that
    // cannot be opened, EInvalidGraphic for content of another kind.
    void LoadFromFile(const QString& fileName);
    // Writes under a temporary name in the target folder, then renames it
    // into place.
    void SaveToFile(const QString& fileName);
    // Reads the graphic from the stream's position to its end.
    virtual void LoadFromStream(TStream& stream) = 0;
    // Writes the graphic in its own file format; an empty graphic writes nothing.
    virtual void SaveToStream(TStream& stream) = 0;

    // The binary form a picture streams (its "Data" property): by default the
    // file format; bitmaps and JPEG images put a 32-bit length in front.
    virtual void ReadData(TStream& stream);
    virtual void WriteData(TStream& stream);
    // A graphic held by a persistent property streams as "Data" (ReadData
    // and WriteData), written when it is not empty.
    void DefineProperties(TFiler* filer) override;

    // Draws the graphic stretched to the rectangle; the canvas's Draw and
    // StretchDraw call it.
    virtual void Draw(TCanvas& canvas, const TRect& rect) = 0;

    // Called after every change: marks the graphic modified and runs OnChange.
    virtual void Changed(TObject* sender);

    std::function<void(TObject*)> OnChange;

protected:
    // Any graphic converts to a bitmap of its size; the image formats
    // override this with conversions that keep their pixels and alpha.
    void AssignTo(TPersistent* dest) override;
    // Sets Transparent without announcing a change, for assignments that
    // announce one change at the end.
    void SetTransparentFlag(bool value) { FTransparent = value; }

private:
    bool FTransparent = false;
    bool FModified = false;
};

// Draws pixels stretched to the rectangle: blended over the canvas when they
// carry alpha (straight or premultiplied), else copied with the canvas's
// CopyMode.
void DrawDib(TCanvas& canvas, const TRect& rect, const TDib& dib, TDibAlpha alpha);

// The bytes of a graphic from the stream's position: count of them, or all
// the rest when count is negative. EOutOfResources beyond MaxGraphicBytes,
// EReadError when the stream holds fewer.
constexpr int64_t MaxGraphicBytes = int64_t(1) << 30;
QByteArray ReadGraphicBytes(TStream& stream, int64_t count = -1);
// The sized form of the "Data" property: a 32-bit length, then the bytes.
QByteArray ReadSizedData(TStream& stream);
void WriteSizedData(TStream& stream, const QByteArray& bytes);

// ------------------------------------------------------------ file formats

// True when the first bytes of a file (up to GraphicHeadSize of them) are of
// the format.
using TGraphicSignature = bool (*)(const QByteArray& head);
constexpr int GraphicHeadSize = 512;

struct TGraphicFileFormat {
    QString Extension; // lower case, without the dot
    QString Description;
    TGraphicClass GraphicClass = nullptr;
};

// The registry starts with the formats this library reads. Registering an
// extension again gives it the new class and description. Extensions are
// matched ignoring case, with or without a leading dot. Safe from any thread.
void RegisterGraphicFormat(const QString& extension, const QString& description, TGraphicClass graphicClass);
// The class whose files begin as the signature tells; signatures are tried
// in the order they were registered.
void RegisterGraphicSignature(TGraphicClass graphicClass, TGraphicSignature signature);
// Forgets the class's extensions and signatures.
void UnregisterGraphicFormats(TGraphicClass graphicClass);
std::vector<TGraphicFileFormat> GraphicFileFormats();

// Null when nothing matches.
TGraphicClass GraphicClassForExtension(const QString& extension);
TGraphicClass GraphicClassForContent(const QByteArray& head);
// The class registered for a format with that class name, ignoring case.
TGraphicClass GraphicClassByName(const QString& className);
bool ContentMatchesClass(const QByteArray& head, TGraphicClass graphicClass);

// A new, empty graphic of the class; EInvalidGraphic when it is no
// constructible graphic class.
std::unique_ptr<TGraphic> CreateGraphic(TGraphicClass graphicClass);
