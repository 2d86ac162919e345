#pragma once
// TPicture: holds one graphic of any registered class, loads a file with
// the class its extension (or, failing that, its content) calls for, and
// converts its graphic to a bitmap on request.

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphics.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TPicture : public TPersistent {
    VELMIRA_CLASS(TPicture, TPersistent)

public:
    TPicture();
    ~TPicture() override;

    // Null while the picture is empty.
    TGraphic* GetGraphic() const { return FGraphic.get(); }
    // Keeps a copy: a new graphic of the value's class assigned from it;
    // null empties the picture.
    void SetGraphic(TGraphic* value);
    // The graphic when it is a bitmap; otherwise the graphic is converted
    // into a new bitmap (empty for an empty picture) that takes its place,
    // without a change being announced.
    TBitmap* GetBitmap();
    void SetBitmap(TBitmap* value) { SetGraphic(value); }
    int32_t GetWidth() const { return FGraphic ? FGraphic->GetWidth() : 0; }
    int32_t GetHeight() const { return FGraphic ? FGraphic->GetHeight() : 0; }

    // The class registered for the file's extension, unless the content is
    // recognisably of another registered format; by content alone when the
    // extension is not registered. EInvalidGraphic when neither tells.
    void LoadFromFile(const QString& fileName);
    // The graphic's own file format; nothing for an empty picture.
    void SaveToFile(const QString& fileName);
    // The class recognised from the content.
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream);

    // From a picture (a copy of its graphic), a graphic (a copy of it) or
    // null (empty).
    void Assign(TPersistent* source) override;

    // The "Data" property: the graphic's class name as a short string (one
    // length byte, then the name), then the graphic's own data.
    void ReadData(TStream& stream);
    void WriteData(TStream& stream);
    // Streams "Data" as a binary value while the picture holds a graphic.
    void DefineProperties(TFiler* filer) override;

    static void RegisterFileFormat(const QString& extension, const QString& description, TGraphicClass graphicClass);
    static void UnregisterGraphicClass(TGraphicClass graphicClass);

    std::function<void(TObject*)> OnChange;

protected:
    // Runs OnChange; the graphic's changes come here too.
    virtual void Changed(TObject* sender);
    // To a graphic: assigns the picture's graphic to it.
    void AssignTo(TPersistent* dest) override;

private:
    void TakeGraphic(std::unique_ptr<TGraphic> graphic, bool announce);
    void LoadGraphic(TGraphicClass graphicClass, TStream& stream);

    std::unique_ptr<TGraphic> FGraphic;
};
