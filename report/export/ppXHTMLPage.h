#pragma once
// A web page as an XML tree inside the XHTML 1.0 Transitional skeleton, the
// fixed text snippets of such pages, and the escaping of report text for them.

#include <QString>

#include <memory>

class TppXMLElementNode;

class TppXHTMLTemplateMarkups {
public:
    static QString XMLVersion();
    static QString DoctypeTransitional();
    static QString DoctypeFrameset();
    static QString HTMLOpenTag();
    static QString HeadOpenTag();
    static QString MetaContentType();
    static QString MetaGenerator();
    static QString MetaExpires();
    static QString MetaNoCache();
    // The title is written as given.
    static QString TitleElement(const QString& aTitle);
};

class TppHTMLStringEncoding {
public:
    // "&" first, so entities of the text stay visible; blanks keep their width.
    static QString EncodeHTML(const QString& aText);
    static QString DecodeHTML(const QString& aText);
    // The text without the characters XML forbids in a document.
    static QString ValidXMLText(const QString& aText);
};

class TppXHTMLPage {
public:
    // The html element with its head (the meta elements and the title) and
    // an empty body.
    explicit TppXHTMLPage(const QString& aTitle);
    virtual ~TppXHTMLPage();
    TppXHTMLPage(const TppXHTMLPage&) = delete;
    TppXHTMLPage& operator=(const TppXHTMLPage&) = delete;

    TppXMLElementNode* GetHeadNode() const { return FHeadNode; }
    TppXMLElementNode* GetBodyNode() const { return FBodyNode; }
    // The prolog and the tree's one-line text.
    QString GetXHTMLText() const;

protected:
    virtual QString GetPrologText() const;
    virtual QString GetNamespace() const;
    virtual QString GetXMLLang() const;
    virtual QString GetLang() const;

private:
    void Build(const QString& aTitle);

    std::unique_ptr<TppXMLElementNode> FHTMLNode;
    TppXMLElementNode* FHeadNode = nullptr;
    TppXMLElementNode* FBodyNode = nullptr;
};
