#pragma once
// Links on a page: an annotation made while its page is rendered (numbered
// and listed under the page's "/Annots" at once) and written when the job
// ends. A link goes to a web address, launches a file, or shows a page of
// the same document.

#include "report/pdf/ppPDFObject.h"
#include "report/pdf/ppPDFUtils.h"

#include <QString>

#include <memory>

class TppDrawCommand;
class TppPDFXref;

class TppPDFAction : public TppPDFObject {
public:
    // The command's box, thousandths of a millimetre, top-down.
    TppPDFBox ActionBounds;
    // The page of the document the link lies on, 1-based.
    int32_t ActionPage = 0;
    double PageHeight = 0;

    // Writes the annotation at the current end of the output.
    void SaveAction(const TppPDFXref& aXref);

protected:
    // The lines after "/Rect", up to and including "endobj".
    virtual QByteArray AnnotationLines(const TppPDFXref& aXref) const = 0;
};

class TppPDFActionURL : public TppPDFAction {
public:
    // A link with a "-" and no known scheme is taken for a web address.
    void SetHyperLink(const QString& aValue);
    const QString& GetHyperLink() const { return FHyperLink; }

protected:
    QByteArray AnnotationLines(const TppPDFXref& aXref) const override;

private:
    QString FHyperLink;
};

class TppPDFActionPDFFile : public TppPDFAction {
public:
    QString FilePath;

protected:
    QByteArray AnnotationLines(const TppPDFXref& aXref) const override;
};

class TppPDFActionNav : public TppPDFAction {
public:
    int32_t PageNo = 0;

protected:
    // A page the file does not hold gives a link without destination.
    QByteArray AnnotationLines(const TppPDFXref& aXref) const override;
};

class TppPDFActionUtils {
public:
    // The link a command's hyperlink asks for: a page number, "FILE://" and
    // a path (any letter case), or a web address; none without a link.
    static std::unique_ptr<TppPDFAction> CreateAction(const TppDrawCommand& aDrawCommand);
};
