/*
 * Loads the picture module from the stream built into the program and publishes it through DMImg.
 * The constructor registers the resource, reads the components from it and then finds each list by
 * name, so a stream lacking one fails at start-up and not at the first drawing.
 */
#include "app/UImg.h"

#include "lookandfeel/qaGraphics.h"
#include "platform/core/ComponentStream.h"
#include "platform/graphics/Resources.h"
#include "platform/rtl/Streams.h"

#include <mutex>

// Made at build time from the pictures in app/imagens.
void RegisterDMImgResource();

TDMImg* DMImg = nullptr;

namespace {

TqaImageList* StoredList(TComponent* module, const char* name)
{
    auto* list = dynamic_cast<TqaImageList*>(module->FindComponent(QString::fromLatin1(name)));
    if (!list)
        throw EReadError(QStringLiteral("TDMImg.Create: the stored module lacks the list ") +
                         QString::fromLatin1(name));
    return list;
}

}  // namespace

TDMImg::TDMImg(TComponent* owner) : TDataModule(owner)
{
    // Registers the resource once, however many modules are made.
    static std::once_flag registered;
    std::call_once(registered, RegisterDMImgResource);
    const std::optional<QByteArray> stored = FindResource(QStringLiteral("TDMIMG"));
    if (!stored)
        throw EReadError(QStringLiteral("TDMImg.Create: the module's stream is not in the program"));
    TBytesStream stream(*stored);
    TReader(stream).ReadRootComponent(this);

    // The lists exist only after the stream has been read, as components of this module.
    Img16x16 = StoredList(this, "Img16x16");
    ImgImpressao = StoredList(this, "ImgImpressao");
    ImgCadastro32x32 = StoredList(this, "ImgCadastro32x32");
    Img24x24 = StoredList(this, "Img24x24");
    ImgCadastro26x26 = StoredList(this, "ImgCadastro26x26");
    ImgGeral32x32 = StoredList(this, "ImgGeral32x32");
    ImgGeral26x26 = StoredList(this, "ImgGeral26x26");
    ImgGeral48x48 = StoredList(this, "ImgGeral48x48");
    imgTCE = StoredList(this, "imgTCE");
    ImgPopMenu = StoredList(this, "ImgPopMenu");
    ImgBan16 = StoredList(this, "ImgBan16");
    ImgPneu26x26 = StoredList(this, "ImgPneu26x26");
    // Set last, so a constructor that throws leaves it alone. The first module keeps the place,
    // and a later one neither takes it nor clears it when destroyed.
    if (!DMImg)
        DMImg = this;
}

TDMImg::~TDMImg()
{
    if (DMImg == this)
        DMImg = nullptr;
}

TCustomImageList* ListaDeImagens(TqaImageList* list)
{
    return list;
}

VELMIRA_CLASS_INFO(TDMImg, table) {}
