/*
 * Keeps a list of images that can be looked up by name. FToolNames runs parallel to the images:
 * Append records a name straight after its image is added, so both have the same index. AddTool
 * and AddIcon go through Load, which adds a glyph only once; AddToolWithMask skips that check.
 */
#include "report/toolbar/ppToolResources.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "report/foundation/ppUtils.h"

#include <memory>

VELMIRA_CLASS_INFO(TppToolImageList, table)
{
    (void)table;
}

TppToolImageList::TppToolImageList(TComponent* owner) : TCustomImageList(owner) {}

int32_t TppToolImageList::IndexOfTool(const QString& aToolName) const { return FToolNames.IndexOf(aToolName); }

int32_t TppToolImageList::AddTool(const QString& aToolName) { return Load(aToolName, std::nullopt, true); }

int32_t TppToolImageList::AddTool(const QString& aToolName, TColor aMaskColor)
{
    return Load(aToolName, aMaskColor, true);
}

int32_t TppToolImageList::AddIcon(const QString& aIconName) { return Load(aIconName, std::nullopt, false); }

int32_t TppToolImageList::AddToolWithMask(const QString& aToolName, const QString& aMaskName)
{
    const std::unique_ptr<TBitmap> image = ppLoadBitmap(aToolName);
    const std::unique_ptr<TBitmap> mask = ppLoadBitmap(aMaskName);
    return Append(aToolName, Add(image.get(), mask.get()));
}

void TppToolImageList::ExtractImageWithMask(int32_t index, TBitmap* image, TBitmap* mask) const
{
    GetBitmap(index, image);
    GetMask(index, mask);
}

int32_t TppToolImageList::Load(const QString& aToolName, std::optional<TColor> aMaskColor, bool useFallback)
{
    const int32_t listed = IndexOfTool(aToolName);
    if (listed >= 0)
        return listed;
    std::unique_ptr<TBitmap> bitmap = ppLoadBitmap(aToolName);
    if (!bitmap) {
        if (!useFallback)
            return -1;
        bitmap = ppLoadBitmap(QStringLiteral("PPNOBITMAP"));
        if (!bitmap)
            bitmap = std::make_unique<TBitmap>();
    }
    // Comes before the corner is read: the blank image has no pixels until it is sized, and on a
    // 16 by 16 list the corner is then pixel (0, 15).
    bitmap->SetSize(GetWidth(), GetHeight());
    const TColor maskColor = aMaskColor ? *aMaskColor : bitmap->GetCanvas()->GetPixel(0, GetHeight() - 1);
    return Append(aToolName, AddMasked(bitmap.get(), maskColor));
}

int32_t TppToolImageList::Append(const QString& aToolName, int32_t index)
{
    FToolNames.Add(aToolName);
    return index;
}

TppToolImageList* GetToolImageList()
{
    // Owned by this static, not by a component: the toolbars share the pointer and must not delete
    // it.
    static const std::unique_ptr<TppToolImageList> list = std::make_unique<TppToolImageList>(nullptr);
    return list.get();
}
