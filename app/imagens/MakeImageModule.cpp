// Builds the image module's component stream from the PNG pictures of this
// folder and writes it as a C++ unit that registers the stream as the named
// resource "TDMIMG", which the module reads when the program starts.
//
// The module keeps twelve lists whose sizes and counts the form's buttons
// index into; the slots the program never shows hold a blank transparent
// picture, so every index a button names stays where it is.
//
//   MakeImageModule <picture folder> <output .cpp>

#include "lookandfeel/LookAndFeel.h"
#include "lookandfeel/qaGraphics.h"
#include "platform/core/ComponentStream.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Forms.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct TPictureSlot {
    int32_t Index;
    const char* File;
};

struct TListDef {
    const char* Name;
    int32_t Size;
    int32_t Count;
    std::vector<TPictureSlot> Pictures;
};

const std::vector<TListDef>& Lists()
{
    static const std::vector<TListDef> lists = {
        {"Img16x16", 16, 62, {}},
        {"ImgImpressao", 32, 6, {}},
        {"ImgCadastro32x32", 32, 39, {}},
        {"Img24x24", 24, 18, {{2, "imprimir.png"}, {3, "imprimir-desabilitado.png"}}},
        {"ImgCadastro26x26",
         24,
         20,
         {{0, "confirmar.png"},
          {1, "confirmar-desabilitado.png"},
          {2, "cancelar.png"},
          {3, "cancelar-desabilitado.png"}}},
        {"ImgGeral32x32", 32, 102, {}},
        {"ImgGeral26x26",
         24,
         139,
         {{2, "sair.png"},
          {3, "sair-desabilitado.png"},
          {27, "carregar.png"},
          {28, "carregar-desabilitado.png"}}},
        {"ImgGeral48x48", 48, 2, {}},
        {"imgTCE", 32, 3, {}},
        {"ImgPopMenu", 16, 2, {}},
        {"ImgBan16", 16, 27, {}},
        {"ImgPneu26x26", 26, 6, {}},
    };
    return lists;
}

const TPictureSlot* SlotOf(const TListDef& list, int32_t index)
{
    for (const TPictureSlot& slot : list.Pictures)
        if (slot.Index == index)
            return &slot;
    return nullptr;
}

std::unique_ptr<TBitmap> Picture(const QString& folder, const TListDef& list, const TPictureSlot& slot)
{
    QFile file(folder + u'/' + QString::fromLatin1(slot.File));
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("MakeImageModule: cannot read ") + file.fileName());
    TDib dib = ReadPng(file.readAll());
    if (dib.Width() != list.Size || dib.Height() != list.Size)
        throw EInvalidOperation(
            QStringLiteral("MakeImageModule: %1 is not %2 pixels square").arg(file.fileName()).arg(list.Size));
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->AssignDib(std::move(dib), afDefined);
    return bitmap;
}

// A blank slot: zeroed pixels under a 1-bit mask that hides every one (the
// zeroed 32-bit picture alone would count as one without alpha, that is,
// opaque black).
void AddBlank(TqaImageList* list, int32_t size)
{
    TBitmap image;
    image.AssignDib(TDib(size, size, 32), afDefined);
    TBitmap mask(size, size);
    mask.SetMonochrome(true);
    mask.GetCanvas()->GetBrush()->SetColor(clWhite);
    mask.GetCanvas()->FillRect(TRect(0, 0, size, size));
    list->Add(&image, &mask);
}

QByteArray ModuleStream(const QString& folder)
{
    TDataModule module(nullptr);
    module.SetName(QStringLiteral("DMImg"));
    for (const TListDef& def : Lists()) {
        auto* list = new TqaImageList(&module);
        list->SetName(QString::fromLatin1(def.Name));
        list->SetSize(def.Size, def.Size);
        list->SetColorDepth(cd32Bit);
        list->SetDrawingStyle(dsTransparent);
        // Stored compressed: the stream stays in the program's memory from
        // start-up on, and its blank slots squeeze to almost nothing.
        list->SetCompressData(true);
        for (int32_t i = 0; i < def.Count; ++i) {
            if (const TPictureSlot* slot = SlotOf(def, i))
                list->Add(Picture(folder, def, *slot).get(), nullptr);
            else
                AddBlank(list, def.Size);
        }
        if (list->GetCount() != def.Count)
            throw EInvalidOperation(QStringLiteral("MakeImageModule: %1 took %2 of %3 pictures")
                                        .arg(QString::fromLatin1(def.Name))
                                        .arg(list->GetCount())
                                        .arg(def.Count));
    }
    TMemoryStream stream;
    TWriter(stream).WriteRootComponent(&module);
    return {static_cast<const char*>(stream.Memory()), static_cast<qsizetype>(stream.GetSize())};
}

// The bytes as a string literal of octal escapes, a line at a time.
QByteArray Literal(const QByteArray& bytes)
{
    QByteArray text;
    text.reserve(bytes.size() * 4 + bytes.size() / 16 * 4);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i % 32 == 0)
            text += i == 0 ? "    \"" : "\"\n    \"";
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\%03o", static_cast<uint8_t>(bytes[i]));
        text += escape;
    }
    text += "\"";
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: MakeImageModule <picture folder> <output .cpp>\n");
        return 2;
    }
    try {
        RegisterLookAndFeelClasses();
        const QByteArray stream = ModuleStream(QString::fromLocal8Bit(argv[1]));
        QSaveFile out(QString::fromLocal8Bit(argv[2]));
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        out.write("// Generated by MakeImageModule from the pictures of app/imagens; do not edit.\n"
                  "#include \"platform/graphics/Resources.h\"\n\n"
                  "void RegisterDMImgResource()\n{\n"
                  "    static const char stream[] =\n");
        out.write(Literal(stream));
        out.write(";\n    RegisterResource(QStringLiteral(\"TDMIMG\"), "
                  "QByteArray::fromRawData(stream, sizeof stream - 1));\n}\n");
        return out.commit() ? 0 : 1;
    } catch (const Exception& error) {
        std::fprintf(stderr, "%s\n", error.Message().toLocal8Bit().constData());
        return 1;
    }
}
