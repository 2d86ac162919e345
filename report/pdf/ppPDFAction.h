#pragma once
// Links and form fields on a page: an annotation made while its page is
// rendered (numbered and listed under the page's "/Annots" at once) and
// written when the job ends. A link goes to a web address, launches a file,
// or shows a page of the same document; a widget is a check box, a text box
// or a signature box with its appearances.

#include "report/pdf/ppPDFObject.h"
#include "report/pdf/ppPDFUtils.h"

#include <QString>

#include <memory>

class TppDrawCommand;
class TppDrawText;
class TppPDFSettings;
class TppPDFXref;

class TppPDFAction : public TppPDFObject {
public:
    // The command's box, thousandths of a millimetre, top-down.
    TppPDFBox ActionBounds;
    // The page of the document the link lies on, 1-based.
    int32_t ActionPage = 0;
    double PageHeight = 0;
    // The print flag ("/F 4"), which archive files ask of every annotation.
    bool Printed = false;

    // Writes the annotation at the current end of the output; a widget adds
    // its appearances to the document first.
    void SaveAction(TppPDFXref& aXref);

protected:
    // The lines after "/Rect", up to and including "endobj".
    virtual QByteArray AnnotationLines(TppPDFXref& aXref) = 0;
};

class TppPDFActionURL : public TppPDFAction {
public:
    // A link with a "-" and no known scheme is taken for a web address.
    void SetHyperLink(const QString& aValue);
    const QString& GetHyperLink() const { return FHyperLink; }

protected:
    QByteArray AnnotationLines(TppPDFXref& aXref) override;

private:
    QString FHyperLink;
};

class TppPDFActionPDFFile : public TppPDFAction {
public:
    QString FilePath;

protected:
    QByteArray AnnotationLines(TppPDFXref& aXref) override;
};

class TppPDFActionNav : public TppPDFAction {
public:
    int32_t PageNo = 0;

protected:
    // A page the file does not hold gives a link without destination.
    QByteArray AnnotationLines(TppPDFXref& aXref) override;
};

class TppPDFActionForm : public TppPDFAction {
public:
    TppPDFActionForm();
    ~TppPDFActionForm() override;

    // Copies the command.
    void SetDrawTextCommand(const TppDrawText& aValue);
    const TppDrawText& GetDrawTextCommand() const { return *FDrawTextCommand; }
    // The settings the appearances are drawn with (copied).
    void SetPDFSettings(TppPDFSettings* aValue);
    // "4" for the check kinds, "6" for the cross kinds, empty for others.
    static QString CheckCharacter(TppPDFFormFieldType aFormFieldType);

protected:
    // Names, values and captions are literal strings, escaped.
    QByteArray AnnotationLines(TppPDFXref& aXref) override;

private:
    int32_t AddAppearance(TppPDFXref& aXref, bool aState);

    std::unique_ptr<TppDrawText> FDrawTextCommand;
    std::unique_ptr<TppPDFSettings> FPDFSettings;
};

// The interactive form: every field of the document and the fonts their
// appearances name.
class TppPDFForm : public TppPDFObject {
public:
    explicit TppPDFForm(TppPDFXref& aXref) : FPDFXRef(aXref) {}
    void Write(TStream* aOutputStream, int32_t aReferenceNumber) override;

private:
    TppPDFXref& FPDFXRef;
};

class TppPDFActionUtils {
public:
    // The widget of a form-field text, else the link a command's hyperlink
    // asks for: a page number, "FILE://" and a path (any letter case), or a
    // web address; none without a link. An archive file (PDF/A) gets no
    // widgets and no launch links, and its links are printed.
    static std::unique_ptr<TppPDFAction> CreateAction(const TppDrawCommand& aDrawCommand, bool aPDFA = false);
};
