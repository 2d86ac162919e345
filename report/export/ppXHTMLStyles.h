#pragma once
// CSS declarations of the web pages: a style is an ordered list of
// declarations, written inline, as a rule of the embedded sheet or as a rule
// of a style-sheet file; the sheet hands out class names and shares one class
// between anonymous styles of equal declarations.

#include <QString>

#include <memory>
#include <utility>
#include <vector>

class TppXMLElementNode;

class TppXHTMLCSSStyle {
public:
    explicit TppXHTMLCSSStyle(const QString& aName = QString()) : FName(aName) {}

    const QString& GetName() const { return FName; }
    void SetName(const QString& aValue) { FName = aValue; }
    // Empty when the style has no such declaration.
    QString GetAttribute(const QString& aName) const;
    // Replaces a declaration in place or appends one; an empty value removes it.
    void SetAttribute(const QString& aName, const QString& aValue);
    void RemoveAttribute(const QString& aName);
    // Appends every declaration of the other style, merging nothing.
    void CombineStyle(const TppXHTMLCSSStyle& aStyle);
    // position "absolute", then left, top, width and height in pixels.
    void SetAbsoluteBox(int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight);
    // The number followed directly by "px".
    static QString Pixels(int32_t aValue);
    int32_t GetAttributeCount() const { return static_cast<int32_t>(FAttributes.size()); }

    // "name: value;" for each declaration, joined by one blank.
    QString GetInlineText() const;
    // ".Name {declarations}" and a line end.
    QString GetEmbeddedText() const;
    // ".Name {", one indented declaration a line, "}".
    QString GetFileText() const;

private:
    QString FName;
    std::vector<std::pair<QString, QString>> FAttributes;
};

class TppXHTMLCSSSheet {
public:
    // The class name under which the style is found; the sheet owns the style
    // (an anonymous style equal to one it holds is freed).
    QString AddStyle(std::unique_ptr<TppXHTMLCSSStyle> aStyle);
    void RemoveStyle(const QString& aName);
    int32_t GetStyleCount() const { return static_cast<int32_t>(FStyles.size()); }
    const TppXHTMLCSSStyle& GetStyles(int32_t aIndex) const { return *FStyles.at(size_t(aIndex)); }

    QString GetEmbeddedText() const;
    QString GetFileText() const;
    // A new "style" element holding the embedded rules; the caller owns it.
    std::unique_ptr<TppXMLElementNode> CreateStyleElement() const;

private:
    bool HasStyle(const QString& aName) const;
    QString NextStyleName();

    std::vector<std::unique_ptr<TppXHTMLCSSStyle>> FStyles;
    int32_t FNextNumber = 0;
};
