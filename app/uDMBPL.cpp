/*
 * Fills the grid's image list from built-in PNG resources: the constructor loads each picture by
 * name through CarregaFigura, which registers the resources on first use and throws when a name is
 * not found.
 */
#include "app/uDMBPL.h"

#include "generated/RegisterAppPictures.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/Resources.h"
#include "platform/rtl/Exceptions.h"

#include <mutex>

namespace {

// The pictures are ours, kept as PNG files in the tree.
constexpr TColor Transparente = 0x00FF00FF;

} // namespace

VELMIRA_CLASS_INFO(TdmBPL, table) {}

TdmBPL::TdmBPL(TComponent* owner) : TDataModule(owner)
{
    SetName(QStringLiteral("dmBPL"));
    ImageListBPL = new TImageList(this);
    ImageListBPL->SetName(QStringLiteral("ImageListBPL"));
    // The order here sets the image indexes, so it must match TFiguraBPL: BPL_CHECK, the third, is
    // fbCheck, 2.
    for (const char* name : {"BPL_ASC", "BPL_DESC", "BPL_CHECK", "BPL_CHECKED", "BPL_RADIO", "BPL_RADIOSET"}) {
        TBitmap bitmap;
        CarregaFigura(bitmap, QString::fromLatin1(name));
        ImageListBPL->AddMasked(&bitmap, Transparente);
    }
}

void CarregaFigura(TBitmap& bitmap, const QString& name)
{
    static std::once_flag registered;
    // Registration has to come before the first lookup; call_once keeps later calls from repeating
    // it.
    std::call_once(registered, RegisterAppPictures);
    const std::optional<QByteArray> bytes = FindResource(name);
    if (!bytes)
        throw EInvalidGraphic(QStringLiteral("CarregaFigura: figura %1 não encontrada").arg(name));
    bitmap.AssignDib(ReadPng(*bytes));
}
