#pragma once
// The one image list the library's toolbars and menus take their glyphs
// from: a glyph is named by a bitmap resource, loaded once on first request
// and answered by its index afterwards.

#include "platform/rtl/StringList.h"
#include "platform/ui/ImgList.h"

#include <optional>

class TppToolImageList : public TCustomImageList {
    VELMIRA_CLASS(TppToolImageList, TCustomImageList)

public:
    explicit TppToolImageList(TComponent* owner);

    // -1 when the glyph is not loaded.
    int32_t IndexOfTool(const QString& aToolName) const;
    // Loads the glyph when absent, the "PPNOBITMAP" glyph (or a blank image)
    // standing in for a missing resource; transparent where the pixels have
    // the colour of the bottom-left one.
    int32_t AddTool(const QString& aToolName);
    int32_t AddTool(const QString& aToolName, TColor aMaskColor);
    // Like AddTool without the stand-in: -1, nothing added, for a missing
    // resource.
    int32_t AddIcon(const QString& aIconName);
    // Adds the bitmap with a separate mask bitmap, whether listed or not.
    int32_t AddToolWithMask(const QString& aToolName, const QString& aMaskName);
    void ExtractImageWithMask(int32_t index, TBitmap* image, TBitmap* mask) const;

private:
    int32_t Load(const QString& aToolName, std::optional<TColor> aMaskColor, bool useFallback);
    int32_t Append(const QString& aToolName, int32_t index);

    // The name of the glyph at each index; names compare in any case.
    TStringList FToolNames;
};

// The shared list, made on first use.
TppToolImageList* GetToolImageList();
