#pragma once
// Conversions shared by the web-page writers: fonts and borders as CSS
// declarations, colours as "#RRGGBB", the page that sends the browser on,
// and the small elements several pages use.

#include "platform/graphics/Colors.h"

#include <QString>

#include <memory>

class TFont;
class TppBorder;
class TppStagedFiles;
class TppXHTMLCSSStyle;
class TppXMLElementNode;

// Writes the file through a temporary name (with aStaged, one that waits
// until the whole output is written); EPrintError naming it when it cannot
// be written.
void ppWriteXHTMLFile(const QString& aFileName, const QByteArray& aBytes, TppStagedFiles* aStaged = nullptr);

class TppXHTMLUtilities {
public:
    // New anonymous styles; the caller owns them.
    static std::unique_ptr<TppXHTMLCSSStyle> BorderToCSSStyle(const TppBorder& aBorder);
    static std::unique_ptr<TppXHTMLCSSStyle> FontToCSSStyle(const TFont& aFont);
    static QString ColorToString(TColor aColor);
    // One of the fonts every browser is expected to have.
    static bool IsStandardWebFont(const TFont& aFont);
    static QString GenerateRedirectionPage(const QString& aLink);
    // UTF-8 without byte-order mark; EPrintError when the file cannot be written.
    static void CreateRedirectionPage(const QString& aFileName, const QString& aLink);
    static std::unique_ptr<TppXMLElementNode> CreateRectangle(int32_t aLeft, int32_t aTop, int32_t aWidth,
                                                              int32_t aHeight, int32_t aZIndex,
                                                              const QString& aColor);
    static std::unique_ptr<TppXMLElementNode> CreateLinkElement(const QString& aPath);
    // The program's bitmap resource of that name as a GIF file in the 20
    // colours every Windows palette holds; EPrintError when there is no such
    // resource or the file cannot be written.
    static void ResourceBitmapToGIF(const QString& aResourceName, const QString& aFileName);
};
