/*
 * Builds an xlsx workbook from parts and writes them as the entries of one zip archive.
 * Constructing the xlsx package makes the fixed parts, and the workbook part in turn makes its
 * relationships, styles and shared strings; the package owns them all in one list, whose order is
 * the order of the entries. While the report runs, parts grow as XML trees, or as body text that
 * is deflated in pieces. Saving lets each part finish its content first, then has each write its
 * own entry. Adding a worksheet touches several parts at once: the sheet, the content types, the
 * workbook's relationships and its sheet list must agree on names and ids.
 */
#include "report/export/ppOmlPackage.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "report/export/ppSmlStyles.h"
#include "report/export/ppSmlUtils.h"
#include "report/export/ppSmlWorksheet.h"
#include "report/export/ppXLSWorkbook.h"
#include "report/export/ppZipWriter.h"

#include <QFileInfo>

namespace ns = ppSmlNamespaces;

// ------------------------------------------------------------------- part

TppOmlPart::TppOmlPart(TppOmlPackage& aPackage)
    : FOmlPackage(aPackage), FXmlElement(std::make_unique<TppXMLElementNode>())
{
}

// Defined here because the header only forward-declares TppDeflatedPiece, and a unique_ptr needs
// the complete type to delete it.
TppOmlPart::~TppOmlPart() = default;

// Splits the XML around the body. With root children A, B, C and B as the body element, the head
// holds the declaration, the root's open tag, A and B's open tag; the tail holds B's close tag, C
// and the root's close tag. The body element must be the root or a direct child of it, as the loop
// looks no deeper.
void TppOmlPart::GetXmlPieces(QString& aHead, QString& aTail) const
{
    aHead = TppSmlMarkups::XmlVersion();
    aTail.clear();
    const TppXMLElementNode& root = *FXmlElement;
    // An empty FBody alone does not mean there is no body: its bytes may all have moved to
    // FPacked. With neither, the body element is written as an ordinary node of the tree and the
    // tail stays empty.
    if ((FBody.isEmpty() && !FPacked) || !FBodyElement) {
        root.AppendXMLText(aHead, 0);
        return;
    }
    aHead += root.GetOpenTag();
    // If the root itself is the body element, the body stands directly between the root's tags and
    // there are no siblings to place.
    if (FBodyElement != &root) {
        QString* text = &aHead;
        for (int32_t i = 0; i < root.GetChildNodeCount(); ++i) {
            const TppXMLNode* child = root.GetChildNodes(i);
            if (child != FBodyElement) {
                child->AppendXMLText(*text, 1);
                continue;
            }
            aHead += QLatin1String("  ") + FBodyElement->GetOpenTag();
            aTail += QLatin1String("  ") + FBodyElement->GetCloseTag();
            // Siblings after the body element have to follow the body, so they go to the tail from
            // here on.
            text = &aTail;
        }
    }
    aTail += root.GetCloseTag();
}

QString TppOmlPart::GetXmlText() const
{
    // The packed bytes come first because they were written first. This holds the whole inflated
    // body in memory, which AddToZip avoids by handing over the packed piece.
    QString head;
    QString tail;
    GetXmlPieces(head, tail);
    return head + QString::fromUtf8((FPacked ? FPacked->Inflated() : QByteArray()) + FBody) + tail;
}

void TppOmlPart::PackBody()
{
    // 65536 bytes: a body of 65535 stays as it is, so a small part never gets a packed piece and
    // is passed to the archive as plain text.
    constexpr qsizetype packed = 1 << 16;
    if (FBody.size() < packed)
        return;
    if (!FPacked)
        FPacked = std::make_unique<TppDeflatedPiece>();
    FPacked->Write(FBody);
    // These bytes now live in the packed piece; left here, they would be written a second time by
    // the next pack or by AddToZip.
    FBody.resize(0);
}

void TppOmlPart::AddToZip(TppZipWriter& aZip)
{
    QString head;
    QString tail;
    GetXmlPieces(head, tail);
    if (!FPacked) {
        aZip.Add(FFileName, {head.toUtf8(), FBody, tail.toUtf8()});
        return;
    }
    // Whatever was written since the last PackBody is still plain and has to join the packed piece
    // before the entry is added, or the end of the body would be lost.
    FPacked->Write(FBody);
    FBody.resize(0);
    aZip.Add(FFileName, head.toUtf8(), *FPacked, tail.toUtf8());
}

// ---------------------------------------------------------------- package

TppOmlPackage::~TppOmlPackage() = default;

// Takes ownership. CreatePart lists a part before it initialises it, so parts made inside an
// Initialize come after their maker: the workbook stands ahead of its styles.
void TppOmlPackage::AddPart(std::unique_ptr<TppOmlPart> aPart)
{
    FParts.push_back(std::move(aPart));
}

void TppOmlPackage::SaveToStream(TStream& aStream)
{
    // BeforeSave runs for all parts before the first entry is written, so it may still change
    // another part's content. It must not create parts, since adding to the list while this loop
    // walks it can invalidate the loop.
    TppZipWriter zip(aStream, FTime);
    for (const auto& part : FParts)
        part->BeforeSave();
    for (const auto& part : FParts)
        part->AddToZip(zip);
    // Closed explicitly so that an error in finishing the archive can reach the caller.
    zip.Close();
}

void TppOmlPackage::SaveToFile(const QString& aFileName)
{
    // Written beside the file it replaces (a link's target), which keeps its
    // bytes until the whole package is on disk.
    TFileReplacement file(QString(aFileName).replace(u'\\', u'/'));
    SaveToStream(file);
    // Reached only if SaveToStream did not raise.
    file.Commit();
}

// -------------------------------------------------------------- sml part

TppXlsxPackage& TppSmlPart::GetXlsxPackage() const
{
    // The cast is unchecked: a part of this family may only be created in a TppXlsxPackage. It is
    // also used while that package is still being constructed, when only the pointers set so far
    // can be read.
    return static_cast<TppXlsxPackage&>(GetOmlPackage());
}

TppSmlContentTypes& TppSmlPart::GetContentTypes() const
{
    return *GetXlsxPackage().GetContentTypes();
}

TppXMLElementNode* TppSmlPart::InitializeRoot(const QString& aFileName, const QString& aRootName,
                                              const QString& aNamespace)
{
    SetFileName(aFileName);
    TppXMLElementNode* root = GetXmlElement();
    root->SetElementName(aRootName);
    // An empty namespace leaves xmlns out, for a root whose name carries a prefix declared
    // separately, as in the core properties.
    if (!aNamespace.isEmpty())
        root->AddAttribute(QStringLiteral("xmlns"), aNamespace);
    return root;
}

// ---------------------------------------------------------- content types

void TppSmlContentTypes::Initialize()
{
    InitializeRoot(QStringLiteral("[Content_Types].xml"), QStringLiteral("Types"), ns::ContentTypes);
    AddContentType_Default(QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"),
                           QStringLiteral("rels"));
    AddContentType_Default(QStringLiteral("application/xml"), QStringLiteral("xml"));
    // Part names in an Override start with "/", while the entry names given to SetFileName do not.
    AddContentType_Override(
        QStringLiteral("application/vnd.openxmlformats-officedocument.extended-properties+xml"),
        QStringLiteral("/docProps/app.xml"));
    AddContentType_Override(QStringLiteral("application/vnd.openxmlformats-package.core-properties+xml"),
                            QStringLiteral("/docProps/core.xml"));
    AddContentType_Override(
        QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"),
        QStringLiteral("/xl/workbook.xml"));
}

TppXMLElementNode* TppSmlContentTypes::AddContentType_Default(const QString& aContentType,
                                                              const QString& aExtension)
{
    // The counter is the insert position, which keeps Defaults together at the front. After the
    // two of Initialize, the next one goes in at index 2, ahead of the Overrides already there.
    // Repeated extensions are not checked for, so the caller adds each once.
    TppXMLElementNode* element = GetXmlElement()->InsertChildNode(FDefaultCount++, QStringLiteral("Default"));
    element->AddAttribute(QStringLiteral("Extension"), aExtension);
    element->AddAttribute(QStringLiteral("ContentType"), aContentType);
    return element;
}

TppXMLElementNode* TppSmlContentTypes::AddContentType_Override(const QString& aContentType,
                                                               const QString& aPartName)
{
    TppXMLElementNode* element = GetXmlElement()->AddChildNode(QStringLiteral("Override"));
    element->AddAttribute(QStringLiteral("ContentType"), aContentType);
    element->AddAttribute(QStringLiteral("PartName"), aPartName);
    return element;
}

// ---------------------------------------------------------- relationships

void TppSmlRels::Initialize()
{
    TppXMLElementNode* root = InitializeRoot(QStringLiteral("_rels/.rels"), QStringLiteral("Relationships"),
                                             ns::PackageRelationships);
    // These relationships belong to the package as a whole, so the targets are relative to the
    // archive's root. The ids are written out because this part does not number them itself.
    const QString relationships[][3] = {
        {QStringLiteral("xl/workbook.xml"), ns::RelationshipType(QStringLiteral("officeDocument")),
         QStringLiteral("rId1")},
        {QStringLiteral("docProps/core.xml"), ns::CorePropertiesType, QStringLiteral("rId2")},
        {QStringLiteral("docProps/app.xml"), ns::RelationshipType(QStringLiteral("extended-properties")),
         QStringLiteral("rId3")},
    };
    for (const auto& [target, type, id] : relationships) {
        TppXMLElementNode* element = root->AddChildNode(QStringLiteral("Relationship"));
        element->AddAttribute(QStringLiteral("Target"), target);
        element->AddAttribute(QStringLiteral("Type"), type);
        element->AddAttribute(QStringLiteral("Id"), id);
    }
}

void TppSmlRelationships::InitializeRelationships(const QString& aFileName)
{
    InitializeRoot(aFileName, QStringLiteral("Relationships"), ns::PackageRelationships);
}

TppXMLElementNode* TppSmlRelationships::AddRelationship(const QString& aType, const QString& aTarget)
{
    TppXMLElementNode* element = GetXmlElement()->AddChildNode(QStringLiteral("Relationship"));
    // The element is already in the tree when it is counted, so the first one gets "rId1" and the
    // second "rId2". The ids stay unique only while no element is removed.
    element->AddAttribute(QStringLiteral("Id"), QStringLiteral("rId%1").arg(GetCount()));
    element->AddAttribute(QStringLiteral("Type"), aType);
    element->AddAttribute(QStringLiteral("Target"), aTarget);
    return element;
}

// The relationships of xl/workbook.xml. Their targets are relative to the folder "xl", so
// "styles.xml" means the entry xl/styles.xml.
void TppSmlWorkbookRels::Initialize()
{
    InitializeRelationships(QStringLiteral("xl/_rels/workbook.xml.rels"));
}

// ----------------------------------------------------- document properties

void TppSmlDocPropsApp::Initialize()
{
    TppXMLElementNode* root = InitializeRoot(QStringLiteral("docProps/app.xml"), QStringLiteral("Properties"),
                                             ns::ExtendedProperties);
    root->AddAttribute(QStringLiteral("xmlns:vt"), ns::DocPropsVTypes);
}

// Appends its elements without looking for earlier ones, so it is to be called once for each
// package.
void TppSmlDocPropsApp::AddDocInfo(const TppDocSummaryInfo&)
{
    TppXMLElementNode* root = GetXmlElement();
    root->AddChildNode(QStringLiteral("Application"))->AddTextNode(QStringLiteral("Microsoft Excel"));
    root->AddChildNode(QStringLiteral("DocSecurity"))->AddTextNode(QStringLiteral("0"));
    root->AddChildNode(QStringLiteral("ScaleCrop"))->AddTextNode(QStringLiteral("false"));
    TppXMLElementNode* headings =
        root->AddChildNode(QStringLiteral("HeadingPairs"))->AddChildNode(QStringLiteral("vt:vector"));
    // The size counts the vector's entries: the heading's text and its number make 2.
    headings->AddAttribute(QStringLiteral("size"), QStringLiteral("2"));
    headings->AddAttribute(QStringLiteral("baseType"), QStringLiteral("variant"));
    headings->AddChildNode(QStringLiteral("vt:variant"))
        ->AddChildNode(QStringLiteral("vt:lpstr"))
        ->AddTextNode(QStringLiteral("Worksheets"));
    headings->AddChildNode(QStringLiteral("vt:variant"))
        ->AddChildNode(QStringLiteral("vt:i4"))
        ->AddTextNode(QStringLiteral("1"));
    // One title, to match the number 1 given with the heading above; the two have to change
    // together.
    TppXMLElementNode* titles =
        root->AddChildNode(QStringLiteral("TitlesOfParts"))->AddChildNode(QStringLiteral("vt:vector"));
    titles->AddAttribute(QStringLiteral("size"), QStringLiteral("1"));
    titles->AddAttribute(QStringLiteral("baseType"), QStringLiteral("lpstr"));
    titles->AddChildNode(QStringLiteral("vt:lpstr"))->AddTextNode(QStringLiteral("Report"));
    for (const char* name : {"LinksUpToDate", "SharedDoc", "HyperlinksChanged"})
        root->AddChildNode(QString::fromLatin1(name))->AddTextNode(QStringLiteral("false"));
    root->AddChildNode(QStringLiteral("AppVersion"))->AddTextNode(QStringLiteral("15.0300"));
}

void TppSmlDocPropsCore::Initialize()
{
    TppXMLElementNode* root =
        InitializeRoot(QStringLiteral("docProps/core.xml"), QStringLiteral("cp:coreProperties"), {});
    root->AddAttribute(QStringLiteral("xmlns:cp"), ns::CoreProperties);
    root->AddAttribute(QStringLiteral("xmlns:dc"), ns::DublinCore);
    root->AddAttribute(QStringLiteral("xmlns:dcterms"), ns::DcTerms);
    root->AddAttribute(QStringLiteral("xmlns:dcmitype"), ns::DcmiType);
    root->AddAttribute(QStringLiteral("xmlns:xsi"), ns::XmlSchemaInstance);
}

// The properties' dates are date-times in UTC: readers refuse a bare date
// where the schema asks for a date-time.
void TppSmlDocPropsCore::AddDocInfo(const TppDocSummaryInfo& aInfo)
{
    QString created;
    // A date that cannot be converted must not stop the export. The fallback is the day on which
    // TDateTime counts from zero.
    try {
        // ISO text of a UTC time ends in "Z", the same form as the fallback.
        created = DateTimeToQDateTime(aInfo.Created).toUTC().toString(Qt::ISODate);
    } catch (const EConvertError&) {
        created = QStringLiteral("1899-12-30T00:00:00Z");
    }
    TppXMLElementNode* root = GetXmlElement();
    // The summary's author serves as creator and last modifier, and its one date as printed,
    // created and modified.
    const QString author = TppSmlUtils::EncodeText(aInfo.Author);
    root->AddChildNode(QStringLiteral("dc:creator"))->AddTextNode(author);
    root->AddChildNode(QStringLiteral("cp:lastModifiedBy"))->AddTextNode(author);
    root->AddChildNode(QStringLiteral("cp:lastPrinted"))->AddTextNode(created);
    for (const char* name : {"dcterms:created", "dcterms:modified"}) {
        TppXMLElementNode* element = root->AddChildNode(QString::fromLatin1(name));
        // The core-properties schema asks for this type on the dcterms dates; cp:lastPrinted goes
        // without it.
        element->AddAttribute(QStringLiteral("xsi:type"), QStringLiteral("dcterms:W3CDTF"));
        element->AddTextNode(created);
    }
}

// --------------------------------------------------------------- workbook

void TppSmlWorkbook::Initialize()
{
    TppXMLElementNode* root =
        InitializeRoot(QStringLiteral("xl/workbook.xml"), QStringLiteral("workbook"), ns::SpreadsheetML);
    root->AddAttribute(QStringLiteral("xmlns:r"), ns::Relationships);
    TppXMLElementNode* view =
        root->AddChildNode(QStringLiteral("bookViews"))->AddChildNode(QStringLiteral("workbookView"));
    view->AddAttribute(QStringLiteral("xWindow"), QStringLiteral("480"));
    view->AddAttribute(QStringLiteral("yWindow"), QStringLiteral("105"));
    view->AddAttribute(QStringLiteral("windowWidth"), QStringLiteral("21075"));
    view->AddAttribute(QStringLiteral("windowHeight"), QStringLiteral("12585"));
    // Kept because its children are the list of sheets: AddWorkSheet takes the next number from
    // their count, and SetSheetName finds a sheet by its index. The schema wants it after
    // bookViews.
    FSheets = root->AddChildNode(QStringLiteral("sheets"));
    TppOmlPackage& package = GetOmlPackage();
    // The relationships part has to exist before anything is related to the workbook. The package
    // owns all three parts; the members only point to them.
    FWorkbookRels = package.CreatePart<TppSmlWorkbookRels>();
    FStyles = package.CreatePart<TppSmlStyles>();
    FSharedStrings = package.CreatePart<TppSmlSharedStrings>();
    FWorkbookRels->AddRelationship(ns::RelationshipType(QStringLiteral("styles")),
                                   QStringLiteral("styles.xml"));
    FWorkbookRels->AddRelationship(ns::RelationshipType(QStringLiteral("sharedStrings")),
                                   QStringLiteral("sharedStrings.xml"));
}

TppSmlWorksheet* TppSmlWorkbook::AddWorkSheet(const QString& aSheetName)
{
    // Numbers start at 1. The third sheet is "worksheets/sheet3.xml" in the relationship,
    // "xl/worksheets/sheet3.xml" as the entry and "/xl/worksheets/sheet3.xml" in the content
    // types.
    const int32_t number = FSheets->GetChildNodeCount() + 1;
    const QString name = QStringLiteral("worksheets/sheet%1.xml").arg(number);
    TppSmlWorksheet* worksheet = GetOmlPackage().CreatePart<TppSmlWorksheet>();
    // CreatePart has already run the worksheet's Initialize, which therefore cannot know this
    // name.
    worksheet->SetFileName(QStringLiteral("xl/") + name);
    if (!FWorksheet1)
        FWorksheet1 = worksheet;
    GetContentTypes().AddContentType_Override(
        QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"),
        u'/' + worksheet->GetFileName());
    TppXMLElementNode* relationship =
        FWorkbookRels->AddRelationship(ns::RelationshipType(QStringLiteral("worksheet")), name);
    TppXMLElementNode* sheet = FSheets->AddChildNode(QStringLiteral("sheet"));
    sheet->AddAttribute(QStringLiteral("sheetId"), QString::number(number));
    sheet->AddAttribute(QStringLiteral("name"), TppSmlUtils::ValidText(aSheetName));
    // Read back from the relationship rather than built from the sheet's number: styles and shared
    // strings take ids ahead of the sheets, so the two numbers differ.
    sheet->AddAttribute(QStringLiteral("r:id"), relationship->GetAttributeValues(QStringLiteral("Id")));
    return worksheet;
}

// The index counts from 0 in the order the sheets were added and is not checked here. Only the
// shown name changes; the sheet's id, relationship and entry name stay.
void TppSmlWorkbook::SetSheetName(int32_t aIndex, const QString& aName)
{
    static_cast<TppXMLElementNode*>(FSheets->GetChildNodes(aIndex))
        ->SetAttributeValues(QStringLiteral("name"), TppSmlUtils::ValidText(aName));
}

// ------------------------------------------------------------------ media

TppSmlMedia::TppSmlMedia(TppOmlPackage& aPackage)
    : TppSmlPart(aPackage),
      FMediaFileHold(std::make_unique<THeldTempFile>(GetTempPath(), QStringLiteral("mdi")))
{
    try {
        FMediaStream = FMediaFileHold->Open();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the file is
        // removed here.
        FMediaFileHold->Remove();
        throw;
    }
}

TppSmlMedia::~TppSmlMedia()
{
    // The stream is closed before the file is removed, since Windows may refuse to delete a file
    // that is still open.
    FMediaStream.reset();
    FMediaFileHold->Remove();
}

// The bytes go from the temporary file straight to the entry, with no XML around them. Initialize
// sets no entry name for a media part, so its maker has to.
void TppSmlMedia::AddToZip(TppZipWriter& aZip)
{
    aZip.Add(GetFileName(), *FMediaStream);
}

// ---------------------------------------------------------- xlsx package

TppXlsxPackage::TppXlsxPackage()
    : FContentTypes(CreatePart<TppSmlContentTypes>()), FDocPropsApp(CreatePart<TppSmlDocPropsApp>()),
      FDocPropsCore(CreatePart<TppSmlDocPropsCore>()), FRels(CreatePart<TppSmlRels>()),
      FWorkbook(CreatePart<TppSmlWorkbook>())
{
}

// Nothing to free: the five pointers refer to parts in the base package's list. The constructor
// sets them in the order the header declares them, content types first, so later parts can
// register there while they initialise.
TppXlsxPackage::~TppXlsxPackage() = default;
