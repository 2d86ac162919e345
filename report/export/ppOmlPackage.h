#pragma once
// The zipped XML workbook as a package of parts: each part keeps its XML as
// a tree, filled while the report is exported and turned into text only when
// the package is saved; the bulk of a part (a worksheet's rows, the shared
// strings, a drawing's shapes) is written as text as it comes, its body. This unit holds the package, the part base, the
// fixed parts (content types, relationships, document properties, workbook)
// and the media part that carries an image file. Styles and shared strings
// are in ppSmlStyles, the worksheet and drawing in ppSmlWorksheet.

#include "platform/rtl/DateTime.h"
#include "report/export/ppXMLNode.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

class THeldTempFile;
#include <vector>

class TStream;
class TppDocSummaryInfo;
class TppOmlPackage;
class TppSmlContentTypes;
class TppSmlSharedStrings;
class TppSmlStyles;
class TppSmlWorksheet;
class TppXlsxPackage;
class TppDeflatedPiece;
class TppZipWriter;

class TppOmlPart {
public:
    explicit TppOmlPart(TppOmlPackage& aPackage);
    virtual ~TppOmlPart();
    TppOmlPart(const TppOmlPart&) = delete;
    TppOmlPart& operator=(const TppOmlPart&) = delete;

    // The entry name in the archive, without a leading "/".
    const QString& GetFileName() const { return FFileName; }
    void SetFileName(const QString& aValue) { FFileName = aValue; }
    TppOmlPackage& GetOmlPackage() const { return FOmlPackage; }
    TppXMLElementNode* GetXmlElement() const { return FXmlElement.get(); }
    // The declaration, then the root's text with the body in its place.
    QString GetXmlText() const;

    virtual void BeforeSave() {}
    // Sets the entry name, the root's name and namespaces and the fixed
    // content; the package calls it once the part is listed.
    virtual void Initialize() = 0;
    // Adds the part's bytes as its entry: the XML as UTF-8 without a
    // byte-order mark.
    virtual void AddToZip(TppZipWriter& aZip);

protected:
    // A part whose bulk is written as text while the report runs, rather
    // than kept as nodes: the UTF-8 text of aElement's children, the root or
    // one of its elements, itself without children in the tree.
    void SetBodyElement(const TppXMLElementNode* aElement) { FBodyElement = aElement; }
    QByteArray& Body() { return FBody; }
    // Deflates the body written so far once it has grown long; call it
    // between whole elements.
    void PackBody();

private:
    // The part's text before and after the body.
    void GetXmlPieces(QString& aHead, QString& aTail) const;

    TppOmlPackage& FOmlPackage;
    QString FFileName;
    std::unique_ptr<TppXMLElementNode> FXmlElement;
    const TppXMLElementNode* FBodyElement = nullptr;
    // The body's text: what was packed, then what was written since.
    std::unique_ptr<TppDeflatedPiece> FPacked;
    QByteArray FBody;
};

class TppOmlPackage {
public:
    TppOmlPackage() = default;
    virtual ~TppOmlPackage();
    TppOmlPackage(const TppOmlPackage&) = delete;
    TppOmlPackage& operator=(const TppOmlPackage&) = delete;

    // A new part of the class, listed after the parts made before it, then
    // initialised.
    template <class TPart> TPart* CreatePart()
    {
        auto part = std::make_unique<TPart>(*this);
        TPart* result = part.get();
        AddPart(std::move(part));
        result->Initialize();
        return result;
    }
    void AddPart(std::unique_ptr<TppOmlPart> aPart);
    int32_t GetPartCount() const { return static_cast<int32_t>(FParts.size()); }
    TppOmlPart* GetParts(int32_t aIndex) const { return FParts[static_cast<size_t>(aIndex)].get(); }

    // The entries' DOS time.
    TDateTime GetTime() const { return FTime; }
    void SetTime(TDateTime aValue) { FTime = aValue; }

    // The archive from the stream's position: every part's BeforeSave, then
    // each part's entry in the order the parts were made. The archive is
    // closed on every path; an error of the archive or the stream raises.
    virtual void SaveToStream(TStream& aStream);
    // Written under a temporary name beside the file and renamed into place.
    void SaveToFile(const QString& aFileName);

private:
    std::vector<std::unique_ptr<TppOmlPart>> FParts;
    TDateTime FTime = Now();
};

class TppSmlPart : public TppOmlPart {
public:
    using TppOmlPart::TppOmlPart;
    TppXlsxPackage& GetXlsxPackage() const;
    TppSmlContentTypes& GetContentTypes() const;

protected:
    // The root element with its name and namespace.
    TppXMLElementNode* InitializeRoot(const QString& aFileName, const QString& aRootName,
                                      const QString& aNamespace);
};

class TppSmlContentTypes : public TppSmlPart {
public:
    using TppSmlPart::TppSmlPart;
    void Initialize() override;
    // Defaults stay in front of every Override.
    TppXMLElementNode* AddContentType_Default(const QString& aContentType, const QString& aExtension);
    TppXMLElementNode* AddContentType_Override(const QString& aContentType, const QString& aPartName);

private:
    int32_t FDefaultCount = 0;
};

class TppSmlRels : public TppSmlPart {
public:
    using TppSmlPart::TppSmlPart;
    void Initialize() override;
};

// A part's relationships: Ids "rId1", "rId2"... in the order they are added.
class TppSmlRelationships : public TppSmlPart {
public:
    using TppSmlPart::TppSmlPart;
    virtual TppXMLElementNode* AddRelationship(const QString& aType, const QString& aTarget);
    int32_t GetCount() const { return GetXmlElement()->GetChildNodeCount(); }

protected:
    void InitializeRelationships(const QString& aFileName);
};

class TppSmlWorkbookRels : public TppSmlRelationships {
public:
    using TppSmlRelationships::TppSmlRelationships;
    void Initialize() override;
};

class TppSmlDocPropsApp : public TppSmlPart {
public:
    using TppSmlPart::TppSmlPart;
    void Initialize() override;
    // The fixed properties; nothing of the summary enters this part.
    void AddDocInfo(const TppDocSummaryInfo& aInfo);
};

class TppSmlDocPropsCore : public TppSmlPart {
public:
    using TppSmlPart::TppSmlPart;
    void Initialize() override;
    void AddDocInfo(const TppDocSummaryInfo& aInfo);
};

class TppSmlWorkbook : public TppSmlPart {
public:
    using TppSmlPart::TppSmlPart;
    // Makes the relationships, styles and shared-strings parts.
    void Initialize() override;
    // A worksheet part named "sheet<n>.xml" with its content type, its
    // relationship and its entry under "sheets".
    TppSmlWorksheet* AddWorkSheet(const QString& aSheetName);
    void SetSheetName(int32_t aIndex, const QString& aName);

    TppSmlSharedStrings* GetSharedStrings() const { return FSharedStrings; }
    TppSmlStyles* GetStyles() const { return FStyles; }
    TppSmlWorksheet* GetWorksheet1() const { return FWorksheet1; }
    TppSmlWorkbookRels* GetWorkbookRels() const { return FWorkbookRels; }

private:
    TppXMLElementNode* FSheets = nullptr;
    TppSmlSharedStrings* FSharedStrings = nullptr;
    TppSmlStyles* FStyles = nullptr;
    TppSmlWorksheet* FWorksheet1 = nullptr;
    TppSmlWorkbookRels* FWorkbookRels = nullptr;
};

// An image file's bytes, kept in a temporary file that goes with the part.
class TppSmlMedia : public TppSmlPart {
public:
    explicit TppSmlMedia(TppOmlPackage& aPackage);
    ~TppSmlMedia() override;
    void Initialize() override {}
    void AddToZip(TppZipWriter& aZip) override;
    TStream& GetMediaStream() const { return *FMediaStream; }

private:
    // Held while the file lives: a later run sweeps it only once this run is gone.
    std::unique_ptr<THeldTempFile> FMediaFileHold;
    std::unique_ptr<TStream> FMediaStream;
};

class TppXlsxPackage : public TppOmlPackage {
public:
    TppXlsxPackage();
    ~TppXlsxPackage() override;

    TppSmlContentTypes* GetContentTypes() const { return FContentTypes; }
    TppSmlDocPropsApp* GetDocPropsApp() const { return FDocPropsApp; }
    TppSmlDocPropsCore* GetDocPropsCore() const { return FDocPropsCore; }
    TppSmlRels* GetRels() const { return FRels; }
    TppSmlWorkbook* GetWorkbook() const { return FWorkbook; }

private:
    TppSmlContentTypes* FContentTypes;
    TppSmlDocPropsApp* FDocPropsApp;
    TppSmlDocPropsCore* FDocPropsCore;
    TppSmlRels* FRels;
    TppSmlWorkbook* FWorkbook;
};
